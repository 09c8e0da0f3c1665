// What a herd does when it thinks: its animals wander in the movement
// rectangle, the young grow up and adults give birth, hunters find, stalk and
// attack other herds, sea animals follow boats and circle fishing boats, and
// birds fly off the map. Every order is a unit goal with a behaviour state;
// every draw comes from the simulation's one generator, in the order below.

#include <algorithm>
#include <cmath>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVHerd.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/world/ZVFormation.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

// These are values of mState, the state that Think switches on. The two kzvHerdState values used
// further down belong to the same set, so a new state needs a number clear of both groups and a
// case in Think.
constexpr uint32_t kStateIdle = 0;
constexpr uint32_t kStateStalking = 2;
constexpr uint32_t kStateAttacking = 3;
constexpr uint32_t kStateChasingBoat = 7;
constexpr uint32_t kStateCirclingFisherman = 9;
// Codes of a single unit, not of the herd. The first two are passed to GiveGoal; kUnitIdle and
// kUnitCircle are read back through GetStateCode to see whether an animal is free for a new order.
constexpr int32_t kUnitPrepareToMove = 8000;
constexpr int32_t kUnitInitialAttack = 2016;
constexpr int32_t kUnitIdle = 5000;
constexpr int32_t kUnitCircle = 1008;
constexpr uint32_t kFormationInwardCircle = 6;
constexpr uint32_t kWaterMovementFlag = 2;
constexpr uint32_t kNotChasedFlag = 4;
constexpr uint32_t kDyingStatus = 28;
constexpr int32_t kNavalCitizenKind = 22;

int32_t Draw(int32_t low, int32_t high)
{
    // Swapped bounds are accepted. Draw(0, -1), which UpdateAttacking asks for when the herd is
    // empty, becomes a draw between -1 and 0, so a caller that indexes with the result must rule
    // out an empty list first or check the range. Without a generator the result is the lower
    // bound.
    if (high < low) std::swap(low, high);
    return gPlayerServices.mRandomBetween ? gPlayerServices.mRandomBetween(low, high) : low;
}
int32_t Draw(const std::array<int32_t, 2>& range) { return Draw(range[0], range[1]); }
// An interval of {2000, 5000} at time 10000 gives a time from 12000 to 15000. Each call costs one
// draw, so adding or dropping a call shifts the draws that follow it.
uint32_t Later(uint32_t now, const std::array<int32_t, 2>& range) { return now + uint32_t(Draw(range)); }

// The generator's next value in [0, 1); 0 without a generator.
double Generate()
{
    // The 0 returned without a generator passes every chance test in this file: boats are taken
    // up, hunters flee, and ChooseMother first tries animals that already have young.
    URandom* g = ZVGetUnitServices().mRandom;
    return g != nullptr ? g->Generate() : 0.0;
}
double GenerateInRange(float low, float high)
{
    URandom* g = ZVGetUnitServices().mRandom;
    return g != nullptr ? g->Generate(low, high) : double(low);
}

uint32_t GameTime() { return gPlayerServices.GameTime(); }

// A unit that is off the map has krtsNoTile as its x, so the y is not looked at.
bool OnMap(const ZVComplexUnit& unit) { return unit.GetTileX() != krtsNoTile; }
bool AliveOnMap(const ZVComplexUnit& unit)
{
    return unit.mHitPoints >= 1 && !unit.mFlags.Test(kDyingStatus) && OnMap(unit);
}
bool TileOnMap(long x, long y)
{
    return x >= 0 && y >= 0 && x < gAIContinentManager.GetWidth() && y < gAIContinentManager.GetHeight();
}
ZVAIArea::Point TileOf(const ZVComplexUnit& unit) { return ZVAIArea::Point(unit.GetTileX(), unit.GetTileY()); }
uint16_t RegionAt(const ZVAIArea::Point& p) { return gAIContinentManager.GetRegionIDAt(p.x, p.y); }
size_t WaypointCount(const ZVComplexUnit& unit) { return unit.mWaypoints.size(); }
bool HasWaterMovement(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr && c->mClassFlags.Test(kWaterMovementFlag);
}

// A move goal with the herd's options: goal byte 1 (commanded), the first
// option a forced move, the second whether to face, the float the yaw.
ZVUGLocation* MoveTo(float x, float y, float z, bool forced, bool face, float yaw)
{
    // The goal is the caller's until GiveGoal accepts it, so each use pairs this with Give or with
    // a delete on refusal.
    return new ZVUGLocation(x, y, z, true, forced, face, yaw, false, 0, false, false, false);
}

void Give(ZVComplexUnit* unit, ZVUnitGoal* goal, bool append)
{
    // GiveGoal refuses before it touches the goal, so a refused goal is still owned here and must
    // be deleted. After an accepted one the pointer must not be used again.
    if (!ZVHerd::GiveGoal(unit, goal, append, kUnitPrepareToMove)) delete goal;
}

// The end points of an inward circle round the centre for the units; the
// drawn radius is the circle's least.
std::vector<ZVFormationEndPoint> CirclePositions(const GE3DPoint& centre, float radius,
                                                 const std::vector<ZVComplexUnit*>& units)
{
    std::vector<ZVFormationEndPoint> points;
    ZVFormation* formation = ZVFormation::Create(kFormationInwardCircle);
    // An empty result means that no circle could be made. Callers have to allow for it, and also
    // for a number of points that differs from the number of units.
    if (formation == nullptr) return points;
    formation->mPosition = centre;
    if (auto* circle = dynamic_cast<ZVFCircle*>(formation)) circle->mMinimumRadius = radius;
    std::vector<ZVFormationUnit> list;
    list.reserve(units.size());
    for (ZVComplexUnit* u : units) {
        ZVFormationUnit f;
        f.mUnit = u;
        list.push_back(f);
    }
    formation->ComputeEndPoints(list, points, false);
    // The formation is let go only after its end points are in the caller's own vector, so the
    // result does not depend on it.
    formation->Dereference();
    return points;
}

float Distance2DSquared(const ZVComplexUnit& a, const ZVComplexUnit& b)
{
    // Height is left out, so an animal under or above a boat counts as being at it. The result is
    // squared: compare it with 9 for a distance of 3.
    const GE3DPoint& p = a.GetPosition3D();
    const GE3DPoint& q = b.GetPosition3D();
    const float dx = p.GetX() - q.GetX(), dy = p.GetY() - q.GetY();
    return dx * dx + dy * dy;
}

} // namespace

// ---- orders ----

bool ZVHerd::GiveGoal(ZVComplexUnit* unit, ZVUnitGoal* goal, bool append, int32_t state)
{
    // This is the one gate for herd orders: a missing, dead, dying or off-map unit is turned down
    // with nothing changed. False therefore means that the goal still belongs to the caller.
    if (unit == nullptr || goal == nullptr || !AliveOnMap(*unit)) return false;
    if (append)
        unit->AppendGoal(goal, 0);
    else
        unit->AssignGoal(goal, false, 0);
    // The goal goes in before the state, because the handler is run at once and has to find the
    // new goal in place.
    unit->SetState(state);
    unit->RunStateHandler();
    return true;
}

void ZVHerd::OrderAttack(ZVComplexUnit* target, const std::vector<ZVComplexUnit*>& units)
{
    // Callers pass mAnimals itself, and each order runs a unit's state handler. The copy keeps the
    // indices of this loop valid whatever happens to the herd's list meanwhile.
    const std::vector<ZVComplexUnit*> list = units;
    for (size_t i = list.size(); i-- > 0;) {
        auto* goal = new ZVUGAttackUnit(list[i], target, true);
        if (!GiveGoal(list[i], goal, false, kUnitInitialAttack)) delete goal;
    }
}

// ---- thinking ----

void ZVHerd::Think(uint32_t now)
{
    // 0 stands for a continent not yet known. The search repeats on each think until some member
    // stands in a region, going from the last member to the first, and the first nonzero region
    // found is kept. Prey and boats are later matched against it.
    if (mPrimaryContinent == 0)
        for (size_t i = mAnimals.size(); i-- > 0;) {
            if (!OnMap(*mAnimals[i])) continue;
            mPrimaryContinent = gAIContinentManager.GetRegionIDAtUnit(*mAnimals[i]);
            if (mPrimaryContinent != 0) break;
        }
    // A nonzero count is rebuilt from the members on each think, so it corrects itself when young
    // have died. GrowYoung takes one off again for a young animal that grows up during this pass,
    // which is why the increment comes before the call.
    if (mBabyCount != 0) {
        mBabyCount = 0;
        // The loops in this file that give orders or change members walk a copy of mAnimals from
        // back to front. The direction is part of the behaviour, because it settles which animal
        // gets which draw.
        const std::vector<ZVComplexUnit*> members = mAnimals;
        for (size_t i = members.size(); i-- > 0;) {
            if (members[i]->mGrowthRate >= 1.0f) continue;
            ++mBabyCount;
            if (members[i]->mNextGrowthTime <= now) GrowYoung(*members[i]);
        }
    }
    // A state without a case, such as kzvHerdStateLeavingMap, changes nothing and just thinks
    // again 1000 later.
    uint32_t delay = 1000;
    switch (mState) {
        case kStateIdle: delay = UpdateIdle(now); break;
        case kStateStalking: delay = UpdateStalking(now); break;
        case kStateAttacking: delay = UpdateAttacking(now); break;
        case kStateChasingBoat: delay = UpdateChasingBoat(now); break;
        case kStateCirclingFisherman: delay = UpdateCirclingFisherman(now); break;
        case kzvHerdStateStartLeaving: delay = UpdateLeavingMap(now); break;
        default: break;
    }
    mNextThinkTime = now + delay;
}

void ZVHerd::GrowYoung(ZVComplexUnit& member)
{
    if (mAnimalRecord == nullptr) return;
    // With a step of 0.3 a newborn at 0.5 goes to 0.8 and then to 1.0, not 1.1. The cap matters
    // beyond looks, since ChooseMother accepts as an adult only a growth rate of exactly 1.0.
    const float growth = std::min(member.mGrowthRate + mAnimalRecord->mGrowthStep, 1.0f);
    member.SetGrowthRate(growth);
    member.mNextGrowthTime = GameTime() + mAnimalRecord->mGrowthInterval;
    // A grown animal leaves its mother: it comes off her list, loses its link to her and from then
    // on wanders by itself.
    if (growth >= 1.0f && member.mMother.Get() != nullptr) {
        if (mBabyCount > 0) --mBabyCount;
        ZVComplexUnit* mother = member.mMother.Get();
        auto at = std::find(mother->mYoung.begin(), mother->mYoung.end(), &member);
        const bool listed = at != mother->mYoung.end();
        if (listed) mother->mYoung.erase(at);
        member.mMother.Set(nullptr);
        // This gives back the reference that Reproduce took for the entry in mYoung, hence only if
        // the entry was there. It comes last because the member may not outlive it.
        if (listed) member.ReleaseReference();
    }
}

uint32_t ZVHerd::UpdateIdle(uint32_t now)
{
    // A herd that does not roam skips everything below, births and hunting included.
    if (mRoams == 0 || mAnimalRecord == nullptr) return 1000;
    const std::vector<ZVComplexUnit*> members = mAnimals;
    for (size_t i = members.size(); i-- > 0;) {
        ZVComplexUnit& m = *members[i];
        if (!AliveOnMap(m)) continue;
        const int32_t code = m.GetStateCode();
        // An animal is free when it stands idle or circles. One that moves in water is also free
        // with two waypoints or fewer left, so it can get its next destination before it has
        // stopped.
        if (!(code == kUnitIdle || code == kUnitCircle || (HasWaterMovement(m) && WaypointCount(m) <= 2))) continue;
        const ZVUnitClassUpgrade* stats = m.GetStats();
        const bool roaming = stats == nullptr || stats->mRoaming != 0;
        // Young that still have a mother are passed over, because Wander sends them along with
        // her. The time test is strict, and a timer reset to 0 is due as soon as the clock is past
        // 0.
        if (mState == kStateIdle && roaming && m.mNextWanderTime < now && m.mMother.Get() == nullptr) Wander(m, now);
    }
    if (mReproduces != 0 && mAnimals.size() < mMaxHerdSize && mNextReproductionTime < now) {
        // A limit of -1 means no limit. With a limit of 12 and 12 animals of this type already
        // with the player, the birth is put off by a fresh interval, so the count is not repeated
        // on every think; with 11 it goes ahead. A herd without a player is not held to the limit.
        if (mAnimalRecord->mPopulationLimit <= -1)
            Reproduce(now);
        else if (mPlayer != nullptr && mPlayer->CountHerdAnimals(mHerdType) >= uint32_t(mAnimalRecord->mPopulationLimit))
            mNextReproductionTime = Later(now, mAnimalRecord->mReproductionInterval);
        else
            Reproduce(now);
    }
    if (mState == kStateIdle) {
        if ((mAnimalRecord->mFlags & 1u) != 0 && mNextChaseBoatTime <= now) {
            if (Generate() <= 0.7 && ChaseBoat() && mStalkingUnit != nullptr) {
                mLastLocation = TileOf(*mStalkingUnit);
                mState = kStateChasingBoat;
            }
            // The time is set whether or not a chase began. After a failure it is the next
            // attempt; after a success it is the moment at which UpdateChasingBoat ends the chase.
            // The circling timer below has the same two uses.
            mNextChaseBoatTime = Later(now, mAnimalRecord->mBoatInterestInterval);
        }
        // The state is tested again because the step above may just have started a chase, and both
        // pursuits share mStalkingUnit and mLastLocation.
        if (mState == kStateIdle && (mAnimalRecord->mFlags & 2u) != 0 && mNextCircleFishermanTime <= now) {
            if (Generate() <= 0.7 && FindFishermanToCircle() && mStalkingUnit != nullptr) {
                mLastLocation = TileOf(*mStalkingUnit);
                mState = kStateCirclingFisherman;
            }
            mNextCircleFishermanTime = Later(now, mAnimalRecord->mBoatInterestInterval);
        }
    }
    if (mAnimalRecord->mHunter != 0 && mNextHuntTime <= now) {
        if (FindPrey()) mState = kStateStalking;
        // For a herd that has just found prey this is also how long it stalks: UpdateStalking
        // orders the attack once this time has come.
        mNextHuntTime = Later(now, mAnimalRecord->mHuntSearchInterval);
    }
    return 1000;
}

ZVAIArea::Point ZVHerd::RandomPointInMovementRectangle() const
{
    const U2DRectangle<long>& r = mMovementRectangle;
    // The offset is drawn up to the full width, so left 10 and right 14 give an x from 10 to 14.
    // The x is drawn before the y, and the order has to stay for the draws to come out the same.
    const long x = r.left + Draw(0, int32_t(r.right - r.left));
    const long y = r.bottom + Draw(0, int32_t(r.top - r.bottom));
    return Point(x, y);
}

bool ZVHerd::CanStandAt(const ZVComplexUnit& member, const Point& tile) const
{
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || tile.x < 0 || tile.y < 0) return false;
    const RTSTile* t = map->GetTileAt((unsigned long)tile.x, (unsigned long)tile.y);
    if (t == nullptr) return false;
    const ZVUnitClass* c = member.GetClass();
    // The terrain is tested for this member and its class, so the same tile can suit one animal
    // and not another. A tile without a record, or an animal without a class, counts as
    // unsuitable.
    if (c == nullptr || !c->CanTraverseTerrainType(&member, int32_t(t->GetTerrainKind()))) return false;
    for (const RTSTUnitList* n = t->GetUnitList(); n != nullptr; n = n->mNext) {
        ZVComplexUnit* other = n->mUnit != nullptr ? static_cast<ZVUnit*>(n->mUnit)->GetComplexUnit() : nullptr;
        if (other == nullptr || other == &member) continue;
        // One unit that the member cannot pass is enough to rule out the tile; the rest of the
        // list is then not looked at.
        if (!other->IsPassableFor(&member)) return false;
        // A herd fellow blocks the tile, unless it is the animal's mother or
        // one of its young.
        if (ContainsAnimal(other) && member.mMother.Get() != other && other->mMother.Get() != &member) return false;
    }
    return true;
}

void ZVHerd::Wander(ZVComplexUnit& member, uint32_t now)
{
    if (member.mMother.Get() != nullptr || mAnimalRecord == nullptr) return;
    const uint16_t r = gAIContinentManager.GetRegionIDAtUnit(member);
    Point p;
    bool found = false;
    URandom* g = ZVGetUnitServices().mRandom;
    // A seek area, if one is set, gets the first 15 tries and the movement rectangle up to 15
    // more. The area is looked up by number on each call, so one that no longer exists simply
    // leads to the rectangle.
    const ZVAIArea* seek = mCurrentSeekArea != 0 ? gAIContinentManager.FindArea(uint32_t(mCurrentSeekArea)) : nullptr;
    if (seek != nullptr && g != nullptr)
        for (int i = 0; i < 15 && !found; ++i) {
            p = seek->GetRandomTile(*g);
            found = CanStandAt(member, p);
        }
    for (int i = 0; i < 15 && !found; ++i) {
        p = RandomPointInMovementRectangle();
        found = CanStandAt(member, p);
    }
    // The flag found only stops the drawing. If no try succeeded, the last tile drawn is still
    // used, provided it is on the map and in the member's own region. A return here leaves the
    // wander timer as it was, so the animal tries again at a later think.
    if (!(p.x >= 0 && p.y >= 0 && p.x < gAIContinentManager.GetWidth() && TileOnMap(p.x, p.y)) || RegionAt(p) != r)
        return;
    // The offset keeps the goal off the tile's edges: tile 12 gives an x between 12.01 and 12.99.
    const float x = float(p.x) + float(GenerateInRange(0.01f, 0.99f));
    const float y = float(p.y) + float(GenerateInRange(0.01f, 0.99f));
    // The move is forced for animals that do not hunt; hunters get an unforced one.
    auto* goal = MoveTo(x, y, 0.0f, mAnimalRecord->mHunter == 0, false, 0.0f);
    const bool taken = GiveGoal(&member, goal, false, kUnitPrepareToMove);
    if (!taken) delete goal;
    member.mNextWanderTime = Later(now, mAnimalRecord->mWanderInterval);
    if (!taken || member.mYoung.empty()) return;
    const long last = gAIContinentManager.GetWidth() - 1;
    // The young are spread over the mother's tile and its neighbours, cut off at the map's edge:
    // for p.x = 0 the columns are 0 and 1.
    const long left = std::max(0L, p.x - 1), right = std::min(last, p.x + 1);
    const long bottom = std::max(0L, p.y - 1), top = std::min(last, p.y + 1);
    std::vector<Point> used;
    const std::vector<ZVComplexUnit*> young = member.mYoung;
    for (size_t i = young.size(); i-- > 0;) {
        Point q = p;
        // Young above 0.79 get up to five tries for a tile that no sibling has taken. Smaller
        // ones, and those whose tries all fail, share the mother's tile p.
        if (young[i]->mGrowthRate > 0.79f)
            for (int k = 0; k < 5; ++k) {
                const long tx = left + Draw(0, int32_t(right - left));
                const long ty = bottom + Draw(0, int32_t(top - bottom));
                const Point t(tx, ty);
                // The tile is tested for the mother, not for the young animal. Her own young do
                // not block it for her as herd fellows.
                if (std::find(used.begin(), used.end(), t) != used.end() || !CanStandAt(member, t)) continue;
                q = t;
                used.push_back(t);
                break;
            }
        const float qx = float(q.x) + 0.98f * float(Generate()) + 0.01f;
        const float qy = float(q.y) + 0.98f * float(Generate()) + 0.01f;
        Give(young[i], MoveTo(qx, qy, 0.0f, mAnimalRecord->mHunter == 0, false, 0.0f), false);
        // The timer is drawn again for each young animal and the last draw stands. The number of
        // draws depends on the number of young, so moving this out of the loop would change every
        // later draw.
        member.mNextWanderTime = Later(now, mAnimalRecord->mWanderInterval);
    }
}

// ---- births ----

ZVComplexUnit* ZVHerd::ChooseMother() const
{
    ZVComplexUnit* mother = nullptr;
    // In about 6.5 of 100 cases an animal that already has one or two young is preferred, the last
    // such one in the list. Otherwise, or if there is none, the search below looks for an adult
    // without young.
    if (Generate() <= 0.065)
        for (size_t i = mAnimals.size(); i-- > 0 && mother == nullptr;) {
            ZVComplexUnit* m = mAnimals[i];
            if (AliveOnMap(*m) && !m->mYoung.empty() && m->mYoung.size() < 3) mother = m;
        }
    if (mother == nullptr)
        for (size_t i = mAnimals.size(); i-- > 0;) {
            ZVComplexUnit* m = mAnimals[i];
            if (m->mGrowthRate != 1.0f || !AliveOnMap(*m)) continue;
            if (m->mYoung.empty()) {
                mother = m;
                break;
            }
            // Without a childless adult, the one with the fewest young is taken, and on a tie the
            // one nearer the front of the list. Adults with 2, 1 and 1 young are walked from the
            // back, and the middle one is chosen.
            if (mother == nullptr || m->mYoung.size() <= mother->mYoung.size()) mother = m;
        }
    // Three young are the most a mother may have; if even the best choice has that many, there is
    // no birth.
    return mother != nullptr && mother->mYoung.size() > 2 ? nullptr : mother;
}

bool ZVHerd::Reproduce(uint32_t now)
{
    ZVComplexUnit* mother = ChooseMother();
    if (mother != nullptr && mAnimalRecord != nullptr) {
        ZVUnitClass* c = ZVGetUnitClass(mAnimalRecord->mUnitClassId);
        const uint32_t owner = mother->GetOwner() != nullptr ? mother->GetOwner()->GetPlayerNumber() : 0;
        // The newborn starts on its mother's tile and belongs to her owner, or to player 0 if she
        // has none.
        ZVUnit* made = c != nullptr ? c->CreateUnit(mother->GetTileX(), mother->GetTileY(), owner, false, nullptr, 0.0f)
                                    : nullptr;
        if (ZVComplexUnit* baby = made != nullptr ? made->GetComplexUnit() : nullptr) {
            baby->SetGrowthRate(mAnimalRecord->mNewbornGrowth);
            // The first growth step comes 4000 after birth whatever the animal; GrowYoung then
            // goes by the record's growth interval.
            baby->mNextGrowthTime = GameTime() + 4000;
            baby->mBirthTimer = GameTime();
            // This reference belongs to the entry in mYoung. Whoever removes the entry has to
            // release it, as GrowYoung does.
            baby->Reference();
            mother->mYoung.push_back(baby);
            baby->mMother.Set(mother);
        }
    }
    // The next birth is scheduled even if no mother was found or no unit was made. The result
    // tells only that there was a mother, not that a young animal was born.
    if (mAnimalRecord != nullptr) mNextReproductionTime = Later(now, mAnimalRecord->mReproductionInterval);
    return mother != nullptr;
}

// ---- hunting ----

bool ZVHerd::FindPrey()
{
    // The old target is dropped first, so that after a failed search mStalkingUnit is null and the
    // return value can be read from it.
    Hold(mStalkingUnit, nullptr);
    if (mPlayer == nullptr) return false;
    std::vector<ZVHerd*> candidates;
    const auto& herds = mPlayer->GetHerds();
    for (size_t i = herds.size(); i-- > 0;) {
        ZVHerd* h = herds[i].get();
        // Prey is a herd of another type that does not hunt itself and has the same primary
        // continent. Herds without a record are left out because their kind cannot be told.
        if (h == nullptr || h == this || h->mHerdType == mHerdType || h->mAnimalRecord == nullptr ||
            h->mAnimalRecord->mHunter != 0 || h->mPrimaryContinent != mPrimaryContinent)
            continue;
        candidates.push_back(h);
    }
    ZVHerd* prey = nullptr;
    double best = 0.0;
    // The candidates were gathered from back to front and are walked from back to front again, so
    // they are compared in the order of the player's list. Of two equal distances the later herd
    // wins.
    for (size_t i = candidates.size(); i-- > 0;) {
        const double d = GetHullDistanceSquared(*candidates[i]);
        if (prey == nullptr || best == 0.0 || d <= best) {
            prey = candidates[i];
            best = d;
        }
    }
    if (prey != nullptr && !prey->mAnimals.empty()) Stalk(*prey->mAnimals.front());
    return mStalkingUnit != nullptr;
}

void ZVHerd::Stalk(ZVComplexUnit& prey)
{
    // UpdateStalking passes the very unit that mStalkingUnit holds. The extra reference keeps it
    // alive while the orders run and the held unit is replaced.
    prey.Reference();
    std::vector<ZVComplexUnit*> members = mAnimals;
    std::vector<ZVFormationEndPoint> points =
        CirclePositions(prey.GetPosition3D(), float(GenerateInRange(1.25f, 2.75f)), members);
    // Each place on the circle, from the last one on, goes to the nearest member still without a
    // place. This is not the shortest total way, since an early place may take a member that suits
    // a later one better. If places run out first, the remaining members keep what they were
    // doing.
    while (!members.empty() && !points.empty()) {
        const ZVFormationEndPoint at = points.back();
        points.pop_back();
        size_t pick = members.size() - 1;
        float best = members[pick]->GetPosition3D().DistanceToSquared(at.mPosition);
        for (size_t i = members.size() - 1; i-- > 0;) {
            const float d = members[i]->GetPosition3D().DistanceToSquared(at.mPosition);
            if (d < best) {
                best = d;
                pick = i;
            }
        }
        const GE3DPoint& p = at.mPosition;
        Give(members[pick], MoveTo(p.GetX(), p.GetY(), p.GetZ(), false, true, at.mFacing), false);
        members.erase(members.begin() + long(pick));
    }
    Hold(mStalkingUnit, &prey);
    prey.ReleaseReference();
    mLastLocation = TileOf(prey);
}

uint32_t ZVHerd::UpdateStalking(uint32_t now)
{
    ZVComplexUnit* prey = mStalkingUnit;
    const ZVUnitGoal* goal = prey != nullptr ? prey->GetCurrentGoal() : nullptr;
    // The stalk goes on only while the prey lives and has no attack of its own as its current
    // goal. Otherwise the herd lets go and wanders again.
    if (prey != nullptr && prey->mHitPoints > 0 && !(goal != nullptr && goal->GetType() == kzvGoalAttackUnit)) {
        // The circle is laid out anew only when the prey has changed tile, so that animals already
        // on their way are not sent off again at each think.
        if (!(TileOf(*prey) == mLastLocation)) Stalk(*prey);
        if (mNextHuntTime > now) return 2000;
        OrderAttack(mStalkingUnit, mAnimals);
        mState = kStateAttacking;
        return 2000;
    }
    Hold(mStalkingUnit, nullptr);
    ResetWanderTimers(-1, true);
    mState = kStateIdle;
    return 2000;
}

uint32_t ZVHerd::UpdateAttacking(uint32_t now)
{
    ZVComplexUnit* prey = mStalkingUnit;
    if (prey != nullptr && prey->mHitPoints >= 1) {
        const std::vector<ZVComplexUnit*> members = mAnimals;
        for (size_t i = members.size(); i-- > 0;) {
            const ZVUnitGoal* current = members[i]->GetCurrentGoal();
            // A member that is already attacking keeps its goal. Only those that have lost it or
            // have not yet got it are sent in, which also brings in animals that joined the herd
            // during the attack.
            if (current != nullptr && current->GetType() == kzvGoalAttackUnit) continue;
            auto* attack = new ZVUGAttackUnit(members[i], prey, true);
            if (!GiveGoal(members[i], attack, false, kUnitInitialAttack)) delete attack;
        }
        return 1000;
    }
    // When the prey is gone, one member chosen at random keeps its wander timer while the others
    // may leave at once. An empty herd gives -1 or 0 here, and ResetWanderTimers ignores both.
    const long excluded = Draw(0, int32_t(mAnimals.size()) - 1);
    ResetWanderTimers(excluded, true);
    // This replaces the search interval set at the start of the hunt, so the herd rests before it
    // looks for prey again.
    if (mAnimalRecord != nullptr) mNextHuntTime = Later(now, mAnimalRecord->mHuntRest);
    mState = kStateIdle;
    return 1000;
}

void ZVHerd::ResetWanderTimers(long excludedIndex, bool shuffle)
{
    std::vector<ZVComplexUnit*> copy = mAnimals;
    // The excluded index counts in the shuffled copy, not in mAnimals. With an excluded index of
    // -1 the shuffle does not change which timers are reset, yet it still uses up one draw for
    // each member after the first.
    if (shuffle)
        for (size_t i = 1; i < copy.size(); ++i) std::swap(copy[i], copy[size_t(Draw(0, int32_t(i)))]);
    if (excludedIndex >= 0 && size_t(excludedIndex) < copy.size()) copy.erase(copy.begin() + excludedIndex);
    for (ZVComplexUnit* m : copy) m->mNextWanderTime = 0;
}

// ---- boats ----

std::vector<ZVComplexUnit*> ZVHerd::CollectWaterUnits(const U2DRectangle<long>& rectangle, uint32_t continentId,
                                                      bool fishingBoatsOnly, bool movingOnly) const
{
    std::vector<ZVComplexUnit*> found;
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr) return found;
    // Only three sides are cut to the map here; rows above it are dropped by the tile test in the
    // loop.
    const long left = std::max(0L, rectangle.left), bottom = std::max(0L, rectangle.bottom);
    const long right = std::min(gAIContinentManager.GetWidth() - 1, rectangle.right);
    for (long y = bottom; y <= rectangle.top; ++y)
        for (long x = left; x <= right; ++x) {
            if (!TileOnMap(x, y)) continue;
            const RTSTile* t = map->GetTileAt((unsigned long)x, (unsigned long)y);
            std::vector<ZVComplexUnit*> cell;
            for (const RTSTUnitList* n = t != nullptr ? t->GetUnitList() : nullptr; n != nullptr; n = n->mNext)
                if (n->mUnit != nullptr)
                    if (ZVComplexUnit* u = static_cast<ZVUnit*>(n->mUnit)->GetComplexUnit()) cell.push_back(u);
            for (size_t i = cell.size(); i-- > 0;) {
                ZVComplexUnit* u = cell[i];
                const ZVUnitClass* c = u->GetClass();
                if (c == nullptr || !c->mClassFlags.Test(kWaterMovementFlag) || !TileOnMap(u->GetTileX(), u->GetTileY()))
                    continue;
                // Fishing boats are chosen by class kind alone, whoever owns them. Boats to chase
                // may be of other kinds, but must belong to a player other than 0 and must not
                // carry the flag that exempts them.
                if (fishingBoatsOnly) {
                    if (c->mKind != kNavalCitizenKind) continue;
                } else {
                    const uint32_t owner = u->GetOwner() != nullptr ? u->GetOwner()->GetPlayerNumber() : 0;
                    if (c->mClassFlags.Test(kNotChasedFlag) || owner == 0) continue;
                }
                // A continent of 0 takes boats of any region. The test is needed besides the
                // rectangle, because the bounds of one sea can also cover parts of another.
                if (continentId != 0 && gAIContinentManager.GetRegionIDAtUnit(*u) != continentId) continue;
                if (movingOnly && WaypointCount(*u) < 2) continue;
                if (u->mHitPoints <= 0) continue;
                // A unit listed on several tiles is entered once; otherwise it would be more
                // likely to be picked, as callers draw an index into this list.
                if (std::find(found.begin(), found.end(), u) == found.end()) found.push_back(u);
            }
        }
    return found;
}

bool ZVHerd::ChaseBoat()
{
    // A boat is worth chasing while it has at least two waypoints, that is, while it is under way.
    // The same test decides whether to keep the held boat and whether a new one was found.
    auto valid = [](const ZVComplexUnit* u) {
        return u != nullptr && OnMap(*u) && WaypointCount(*u) >= 2 && u->mHitPoints >= 1;
    };
    const ZVAIContinent* sea = gAIContinentManager.GetContinent(mPrimaryContinent);
    if (sea != nullptr && sea->GetContinentKind() == kzvContinentWater && !valid(mStalkingUnit)) {
        Hold(mStalkingUnit, nullptr);
        const std::vector<ZVComplexUnit*> boats = CollectWaterUnits(sea->GetBounds(), mPrimaryContinent, false, true);
        if (!boats.empty()) {
            Hold(mStalkingUnit, boats[size_t(Draw(0, int32_t(boats.size()) - 1))]);
            mLastLocation = TileOf(*mStalkingUnit);
        }
    }
    // This second test catches a herd whose continent is not water as well as a sea without a
    // suitable boat. Past it, mStalkingUnit is a living boat on the map.
    if (!valid(mStalkingUnit)) {
        Hold(mStalkingUnit, nullptr);
        return false;
    }
    ZVComplexUnit& boat = *mStalkingUnit;
    const std::vector<ZVFormationEndPoint> points =
        CirclePositions(boat.GetPosition3D(), float(GenerateInRange(1.25f, 2.75f)), mAnimals);
    const std::vector<ZVComplexUnit*> members = mAnimals;
    for (size_t i = members.size(); i-- > 0;) {
        ZVComplexUnit* m = members[i];
        if (!AliveOnMap(*m)) continue;
        GE3DPoint to;
        bool face = false;
        float yaw = 0.0f;
        if (Distance2DSquared(*m, boat) > 9.0f && !points.empty()) {
            // Each animal draws its own place, so two may get the same one, unlike in Stalk, where
            // a place is used once.
            const ZVFormationEndPoint& at = points[size_t(Draw(0, int32_t(points.size()) - 1))];
            to = at.mPosition;
            face = true;
            yaw = at.mFacing;
        } else {
            // Animals within 3 tiles of the boat go for a point on its route instead of the boat
            // itself. A draw of 5 with 4 waypoints is cut to index 3, the last one.
            const int32_t k = std::min(Draw(1, 7), int32_t(WaypointCount(boat)) - 1);
            to = boat.mWaypoints[size_t(std::max(0, k))].mPoint;
        }
        Give(m, MoveTo(to.GetX(), to.GetY(), to.GetZ(), true, face, yaw), false);
    }
    return true;
}

uint32_t ZVHerd::UpdateChasingBoat(uint32_t now)
{
    ZVComplexUnit* boat = mStalkingUnit;
    bool keep = boat != nullptr && boat->mHitPoints >= 1 && mNextChaseBoatTime > now;
    if (keep) {
        bool idle = false;
        for (ZVComplexUnit* m : mAnimals) idle = idle || m->GetStateCode() == kUnitIdle;
        const Point at = TileOf(*boat);
        const long dx = at.x - mLastLocation.x, dy = at.y - mLastLocation.y;
        // The orders stand while the boat is within 3 tiles of where they were given and no member
        // is idle. One idle animal is enough to give the whole herd new orders.
        if (dx * dx + dy * dy <= 9 && !idle) return 1000;
        keep = ChaseBoat();
        mLastLocation = at;
    }
    if (keep) return 1000;
    Hold(mStalkingUnit, nullptr);
    ResetWanderTimers(-1, true);
    mState = kStateIdle;
    if (mAnimalRecord != nullptr) mNextChaseBoatTime = Later(now, mAnimalRecord->mBoatInterestInterval);
    return 1000;
}

bool ZVHerd::FindFishermanToCircle()
{
    const ZVAIContinent* sea = gAIContinentManager.GetContinent(mPrimaryContinent);
    if (sea == nullptr || sea->GetContinentKind() != kzvContinentWater) return false;
    Hold(mStalkingUnit, nullptr);
    const std::vector<ZVComplexUnit*> boats = CollectWaterUnits(sea->GetBounds(), mPrimaryContinent, true, false);
    if (boats.empty()) return false;
    Hold(mStalkingUnit, boats[size_t(Draw(0, int32_t(boats.size()) - 1))]);
    mLastLocation = TileOf(*mStalkingUnit);
    const int32_t laps = Draw(1, 3);
    // A failure here leaves the boat held, but UpdateIdle enters the circling state only on true.
    return CircleTarget(mLastLocation, laps);
}

bool ZVHerd::CircleTarget(const Point& tile, int32_t laps)
{
    // Only a tile of the herd's own sea, and only with members: the circle is
    // made of positions for them.
    if (!TileOnMap(tile.x, tile.y) || RegionAt(tile) != mPrimaryContinent || mAnimals.empty() || laps < 1)
        return false;
    float z = 0.0f;
    if (ZVMap* map = ZVGetUnitServices().mMap)
        if (const RTSTile* t = map->GetTileAt((unsigned long)tile.x, (unsigned long)tile.y))
            if (t->GetElevation() < 0.0f) z = t->GetElevation() * 0.5f;
    // The formation makes places for the units it is given, so a small herd is padded with repeats
    // of its last member. Two laps need 16 entries, and a herd of 3 gets 13 repeats. The lap
    // number also serves as the circle's least radius.
    std::vector<ZVComplexUnit*> list = mAnimals;
    while (list.size() < size_t(8 * laps)) list.push_back(mAnimals.back());
    const std::vector<ZVFormationEndPoint> points =
        CirclePositions(GE3DPoint(float(tile.x), float(tile.y), z), float(laps), list);
    if (points.empty()) return false;
    bool result = false;
    const std::vector<ZVComplexUnit*> members = mAnimals;
    for (size_t i = members.size(); i-- > 0;) {
        ZVComplexUnit* m = members[i];
        if (!AliveOnMap(*m)) continue;
        result = true;
        // The places are appended one after another below, so earlier goals have to go first or
        // the animal would finish them before it starts to circle.
        m->StopAllGoals();
        for (size_t k = 0; k < points.size(); ++k) {
            // Each member starts at the place of its own index and goes once round. With 16
            // places, member 3 visits 3 to 15 and then 0 to 2, which keeps the animals apart on
            // the circle.
            const ZVFormationEndPoint& at = points[(i + k) % points.size()];
            const GE3DPoint& p = at.mPosition;
            Give(m, MoveTo(p.GetX(), p.GetY(), p.GetZ(), false, true, at.mFacing), true);
        }
    }
    return result;
}

uint32_t ZVHerd::UpdateCirclingFisherman(uint32_t now)
{
    ZVComplexUnit* boat = mStalkingUnit;
    bool keep = boat != nullptr && boat->mHitPoints >= 1 && mNextCircleFishermanTime > now;
    if (keep) {
        bool idle = false;
        for (ZVComplexUnit* m : mAnimals) idle = idle || m->GetStateCode() == kUnitIdle;
        const Point at = TileOf(*boat);
        const long dx = at.x - mLastLocation.x, dy = at.y - mLastLocation.y;
        // The squared distance is a whole number, so 4.5 separates 4 from 5: a boat that moved two
        // tiles straight keeps the circle, while one that moved two across and one up gets a new
        // one.
        if (float(dx * dx + dy * dy) <= 4.5f && !idle) return 1000;
        keep = CircleTarget(at, Draw(1, 3));
        mLastLocation = at;
    }
    if (keep) return 1000;
    Hold(mStalkingUnit, nullptr);
    ResetWanderTimers(-1, true);
    mState = kStateIdle;
    if (mAnimalRecord != nullptr) mNextCircleFishermanTime = Later(now, mAnimalRecord->mBoatInterestInterval);
    return 1000;
}

// ---- leaving the map ----

uint32_t ZVHerd::UpdateLeavingMap(uint32_t)
{
    bool allGone = true;
    URandom* g = ZVGetUnitServices().mRandom;
    const std::vector<ZVComplexUnit*> members = mAnimals;
    for (size_t i = members.size(); i-- > 0;) {
        ZVComplexUnit* m = members[i];
        const GE3DPoint& at = m->GetPosition3D();
        // The position is rounded to the nearest tile: an x of -0.4 still counts as tile 0, and
        // -0.6 is off the map. Members that are out need no more orders.
        if (!TileOnMap(long(std::floor(at.GetX() + 0.5f)), long(std::floor(at.GetY() + 0.5f)))) continue;
        allGone = false;
        if (const ZVUnitGoal* goal = m->GetFrontGoal(0); goal != nullptr && goal->GetType() == kzvGoalLocation) {
            GE3DPoint to;
            goal->GetTargetPoint(to);
            // An animal whose first goal already leads off the map is left alone, so that it does
            // not get a new way out at every think.
            if (!TileOnMap(long(std::floor(to.GetX())), long(std::floor(to.GetY())))) continue;
        }
        Point target(krtsNoTile, krtsNoTile);
        const ZVAIContinent* edge = g != nullptr ? gAIContinentManager.GetRandomContinentOfKind(kzvContinentEdge, *g, 0) : nullptr;
        if (edge != nullptr) {
            const Point c = edge->GetRandomTile(*g);
            // The corners lie 10 tiles away diagonally from a random edge tile, and the first one
            // off the map is taken. From tile (3, 50) that is (-7, 40).
            for (const Point corner : {Point(c.x - 10, c.y - 10), Point(c.x + 10, c.y - 10), Point(c.x + 10, c.y + 10),
                                       Point(c.x - 10, c.y + 10)})
                if (!TileOnMap(corner.x, corner.y)) {
                    target = corner;
                    break;
                }
        }
        Give(m, MoveTo(float(target.x), float(target.y), 0.0f, true, false, 0.0f), false);
    }
    // The state changes only when a whole pass found no member on the map; an empty herd gets
    // there at once.
    if (allGone) mState = kzvHerdStateLeavingMap;
    return 1000;
}

// ---- retaliation ----

bool ZVHerd::CanRetaliateAgainst(const ZVComplexUnit& animal, const ZVComplexUnit* attacker)
{
    const ZVUnitClass* mine = animal.GetClass();
    const ZVUnitClass* theirs = attacker != nullptr ? attacker->GetClass() : nullptr;
    if (mine == nullptr || theirs == nullptr || mine->mAttack <= 0 || !theirs->IsTargetable()) return false;
    // Negative codes are turned away before the casts below, where they would become huge indices
    // into the table.
    if (theirs->mTypeCode < 0 || mine->mAmmunitionType < 0) return false;
    // The table is read by the attacker's type and the animal's ammunition. A factor of 0 means
    // that the animal could do it no harm, so it does not strike back.
    return ZVFamilyTable::Get(size_t(theirs->mTypeCode), size_t(mine->mAmmunitionType)) > 0.0f;
}

void ZVHerd::AnimalRetaliation(ZVComplexUnit& animal)
{
    ZVComplexUnit* a = ZVLastAttacker(animal);
    ZVUnitClass* c = animal.GetClass();
    if (mAnimalRecord != nullptr && mAnimalRecord->mHunter != 0) {
        // Hunters flee in three cases out of four. In the fourth they attack, or do nothing if
        // they cannot hurt the attacker. The draw is made for hunters only, so other animals do
        // not advance the generator here.
        if (Generate() < 0.75) {
            if (c != nullptr) c->FleeDanger(animal);
        } else if (a != nullptr && CanRetaliateAgainst(animal, a)) {
            OrderAttack(a, {&animal});
        }
    } else if (c != nullptr) {
        c->FleeDanger(animal);
    }
    // The attacker is cleared after every outcome, so one attack is answered once.
    animal.mAttacker.Set(nullptr);
}

void ZVHerd::AnimalParentalVengeance(ZVComplexUnit& animal, bool wholeHerd)
{
    ZVComplexUnit* a = ZVLastAttacker(animal);
    // Only the given animal is tested, even when the whole herd is sent. Unlike AnimalRetaliation,
    // this leaves the record of the attacker in place.
    if (a == nullptr || !CanRetaliateAgainst(animal, a)) return;
    if (wholeHerd)
        OrderAttack(a, mAnimals);
    else
        OrderAttack(a, {&animal});
}
