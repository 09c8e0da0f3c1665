// Citizens: the working units. The goals do the work (walking, cutting,
// carrying, building); the citizen classes decide when a work step runs and
// answer the searches the goals and scripts ask for: the next resource, the
// place to stand at a target, the drop-off building and a building site.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUnitScript.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

using U = ZVComplexUnit;
using G = ZVUnitGoal;

// The codes from 4002 to 16001 are unit states. The last three are other numbers: a class kind
// compared with mKind, a path area kind, and a penalty that FindResource adds to squared tile
// distances.
enum : int32_t {
    kStateIdle = 5000,
    kStateWaitForOpenPosition = 4026,
    kStateDying = 6000,
    kStateResourcesRotting = 6001,
    kStateUnitRotting = 6002,
    kStateRepairBuilding = 4002,
    kStateGatherResource = 4004,
    kStateFindNewStorage = 4007,
    kStateFindStorage = 4021,
    kStateTaskSmartCitizen = 4028,
    kStateHealUnit = 16001,
    kStatePrepareToMove = 8000,
    kStateMoveToRepairSite = 8017,
    kLandCitizenKind = 6,
    kForestArea = 4,
    kAreaPenalty = 400,
};

// Hooks that other code fills in through ZVGetCitizenServices. A hook may be null, so each use
// here tests it first and has a fallback.
ZVCitizenServices gCitizenServices;

const ZVMap* Map() { return ZVGetUnitServices().mMap; }

// A citizen waiting for a free place counts as idle for its owner, although HandedToGoal also
// lists 4026 and its goal goes on handling that state.
bool IsIdle(int32_t code) { return code == kStateIdle || code == kStateWaitForOpenPosition; }

// States whose entry work belongs to the current goal. EnterState returns after this test, so
// without a goal nothing happens and the base class is not asked.
bool HandedToGoal(int32_t code)
{
    switch (code) {
    case 4002: case 4004: case 4005: case 4006: case 4012: case 4019: case 4023: case 4024: case 4025:
    case 4026: case 4029: case 8008: case 8009: case 8017:
        return true;
    default: return false;
    }
}

// Null when there is no goal or the goal is of another type, so callers can use the result as the
// test for gathering.
ZVUGGather* GatherGoal(const U& u) { return dynamic_cast<ZVUGGather*>(u.GetCurrentGoal()); }

bool IsAnimal(const ZVUnitClass* c) { return c != nullptr && (c->mUnitType == 17 || c->mUnitType == 18); }

// Negative coordinates must be refused before the cast, because -1 as an unsigned long becomes a
// huge index. The ring searches do produce such coordinates at the map's edge.
const RTSTile* TileAt(int32_t x, int32_t y)
{
    const ZVMap* map = Map();
    if (map == nullptr || x < 0 || y < 0) return nullptr;
    return map->GetTileAt((unsigned long)x, (unsigned long)y);
}

// Calls f for the units on a tile until f returns false. A null tile has no units. The next node
// is read after f returns, so f must not take the current unit off the tile.
template <class F>
void ForEachUnitOn(const RTSTile* tile, F&& f)
{
    if (tile == nullptr) return;
    for (const RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext) {
        auto* unit = static_cast<ZVUnit*>(node->mUnit);
        if (unit != nullptr && !f(*unit)) return;
    }
}

// The owner's units in list order.
template <class F>
void ForEachOwnUnit(const U& u, F&& f)
{
    const RTSPlayer* owner = u.GetOwner();
    if (owner == nullptr) return;
    for (RTSUnit* r = owner->GetFirstUnit(); r != nullptr; r = r->GetNextInPlayer()) {
        // Entries without a full unit are skipped. The next unit is read only after f returns, so
        // f must not remove the one it was given from the owner's list.
        ZVComplexUnit* full = static_cast<ZVUnit*>(r)->GetComplexUnit();
        if (full != nullptr) f(*full);
    }
}

// Without a hook everything counts as reachable.
bool CanReach(const U& u, int32_t x, int32_t y)
{
    return gCitizenServices.mCanReach == nullptr || gCitizenServices.mCanReach(u, x, y);
}

// Without a hook each tile is in area 0 of kind 0, so FindResource sees no difference between
// areas and adds no penalty.
int32_t PathArea(int32_t x, int32_t y, int32_t& kind)
{
    kind = 0;
    return gCitizenServices.mPathArea != nullptr ? gCitizenServices.mPathArea(x, y, kind) : 0;
}

// A drop-off takes the resource type of its class (1: every type).
bool Accepts(const U& storage, int32_t type)
{
    // The hook replaces the class rule completely; the two are not combined.
    if (gCitizenServices.mAcceptsResource != nullptr) return gCitizenServices.mAcceptsResource(storage, type);
    const ZVUnitClass* c = storage.GetClass();
    return c != nullptr && (c->mResourceType == 1 || c->mResourceType == type);
}

// Without a hook each player is treated as human.
bool IsComputer(const RTSPlayer* p) { return gCitizenServices.mIsComputer != nullptr && gCitizenServices.mIsComputer(p); }

// A missing class or a size below 1 counts as one tile, so rings and footprints are not empty.
int32_t Side(const ZVUnitClass* c) { return c != nullptr && c->mTileSize > 1 ? c->mTileSize : 1; }

// The tiles around the rectangle (x, y, w, h), corners included.
void RingAround(int32_t x, int32_t y, int32_t w, int32_t h, std::vector<std::pair<int32_t, int32_t>>& out)
{
    // Row by row from the lowest y, which makes the order of the result fixed. For x = y = 5 and w
    // = h = 1 it gives the 8 tiles from (4,4) to (6,6) without (5,5). Tiles are appended, so a
    // caller that reuses the vector clears it first, and they may lie off the map.
    for (int32_t ty = y - 1; ty <= y + h; ++ty)
        for (int32_t tx = x - 1; tx <= x + w; ++tx)
            if (tx == x - 1 || tx == x + w || ty == y - 1 || ty == y + h) out.emplace_back(tx, ty);
}

// A unit on a tile that keeps a worker off it.
bool Blocks(const ZVUnit& other)
{
    const ZVUnitClass* c = other.GetClass();
    if (c == nullptr || c->mClassFlags.Test(53) || c->mKind == 0) return false;
    // Wood with nothing left does not keep a worker off its tile.
    if (c->mIsWood != 0 && other.mResourceAmount <= 0) return false;
    const ZVComplexUnit* full = other.GetComplexUnit();
    // A simple unit blocks; a full unit blocks only while IsDisguised holds, so other full units
    // do not close a work tile.
    return full == nullptr || full->IsDisguised();
}

// One blocking unit is enough, so the walk over the tile stops at the first. Tiles off the map and
// terrain kind 9 are refused outright.
bool UsableWorkTile(int32_t x, int32_t y)
{
    const RTSTile* tile = TileAt(x, y);
    if (tile == nullptr || tile->GetTerrainKind() == 9) return false;
    bool blocked = false;
    ForEachUnitOn(tile, [&](ZVUnit& other) {
        blocked = Blocks(other);
        return !blocked;
    });
    return !blocked;
}

bool IsWaterTile(const RTSTile* tile) { return tile != nullptr && (tile->GetTerrainKind() == 1 || tile->GetTerrainKind() == 10); }

// Gives 0 when there is no map or the tile has no point, so callers get a usable height in any
// case.
float TileHeight(int32_t x, int32_t y)
{
    GE3DPoint p(0, 0, 0);
    const ZVMap* map = Map();
    if (map != nullptr && x >= 0 && y >= 0 && map->GetTilePoint((unsigned long)x, (unsigned long)y, p)) return p.GetZ();
    return 0.0f;
}

// Looks for a different unit of class kind 24 on the object's own tile. Land citizens pass over
// such resources in FindResource.
bool OnMiningBuilding(const ZVUnit& object)
{
    bool found = false;
    ForEachUnitOn(object.GetTile(), [&](ZVUnit& other) {
        found = &other != &object && other.GetClass() != nullptr && other.GetClass()->mKind == 24;
        return !found;
    });
    return found;
}

// Whether the citizen may take from the object: a resource with something
// left, or a living animal or standing tree it can bring down first.
bool CanGatherFrom(const U& unit, const ZVUnit& object)
{
    const ZVUnitClass* c = object.GetClass();
    if (c == nullptr || &object == &unit) return false;
    return object.mResourceAmount > 0;
}

int64_t SquaredTileDistance(int32_t ax, int32_t ay, int32_t bx, int32_t by)
{
    // The differences are widened to 64 bits before they are multiplied, so the squares do not
    // overflow.
    const int64_t dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

bool Excluded(const ZVUnit* u, const std::vector<const ZVUnit*>& exclusions)
{
    return std::find(exclusions.begin(), exclusions.end(), u) != exclusions.end();
}

} // namespace

// Returns the table itself, so a hook set through it takes effect at the next call.
ZVCitizenServices& ZVGetCitizenServices() { return gCitizenServices; }

// ---- state changes ----

void ZVUCBasicCitizen::OnStateChanging(ZVComplexUnit& unit, int32_t newCode) const
{
    // Keeps the owner's number of idle citizens by counting changes, not units. It compares the
    // unit's present code with the new one, so it must run before the new code is stored. Going
    // from 5000 to 4026 leaves the count alone because both are idle; 4026 to 4004 lowers it by
    // one. Classes with flag 61 are not counted.
    if (!mClassFlags.Test(61) && unit.GetOwner() != nullptr) {
        const bool was = IsIdle(unit.GetStateCode()), will = IsIdle(newCode);
        int32_t& count = unit.GetOwner()->mIdleCitizenCount;
        if (!was && will) ++count;
        // The lower bound keeps the count from going negative if a unit leaves idle without having
        // been counted.
        if (was && !will && count > 0) --count;
    }
    ZVUnitClass::OnStateChanging(unit, newCode);
}

void ZVUCBasicCitizen::EnterState(ZVComplexUnit& u)
{
    const int32_t code = u.GetStateCode();
    if (code == kStateDying || code == kStateResourcesRotting) {
        // A dying citizen loses its load before the base class handles the state, so the base
        // class already sees an empty carrier.
        u.mResourceAmount = 0;
        ZVUnitClass::EnterState(u);
        return;
    }
    if (HandedToGoal(code)) {
        if (G* goal = u.GetCurrentGoal()) goal->PerformState(&u);
        return;
    }
    // A citizen can look for a storage with no goal at all, for instance while still holding a
    // load. It then gets a gather goal with a storage and no resource. With an empty load, or no
    // storage found, it gets no goal.
    if (code == kStateFindNewStorage || code == kStateFindStorage) {
        if (G* goal = u.GetCurrentGoal()) {
            goal->PerformState(&u);
        } else if (u.mResourceAmount >= 1) {
            if (ZVComplexUnit* storage = FindNextWorkTarget(u, code == kStateFindNewStorage))
                u.AssignGoal(new ZVUGGather(nullptr, storage, false, false), false, 0);
        }
        return;
    }
    // For a human player the goal handles this state. For a computer player only a build goal
    // whose target has class flag 53 counts: the first other full unit on the ring around the
    // target is handed to mTaskCitizen, and with none there nothing is done.
    if (code == kStateTaskSmartCitizen) {
        G* goal = u.GetCurrentGoal();
        if (goal == nullptr) return;
        if (!IsComputer(u.GetOwner())) {
            goal->PerformState(&u);
            return;
        }
        ZVComplexUnit* target = goal->GetType() == kzvGoalBuildRepair ? goal->GetWorkTarget() : nullptr;
        if (target == nullptr || target->GetClass() == nullptr || !target->GetClass()->mClassFlags.Test(53)) return;
        std::vector<std::pair<int32_t, int32_t>> ring;
        RingAround(target->GetTileX(), target->GetTileY(), Side(target->GetClass()), Side(target->GetClass()), ring);
        ZVComplexUnit* first = nullptr;
        for (const auto& [x, y] : ring) {
            ForEachUnitOn(TileAt(x, y), [&](ZVUnit& other) {
                // Any full unit except the target is taken, whoever owns it; the walk ends as soon
                // as one is found.
                if (other.GetComplexUnit() != nullptr && other.GetComplexUnit() != target) first = other.GetComplexUnit();
                return first == nullptr;
            });
            if (first != nullptr) break;
        }
        if (first != nullptr && gCitizenServices.mTaskCitizen != nullptr) gCitizenServices.mTaskCitizen(u, *target, first);
        return;
    }
    ZVUnitClass::EnterState(u);
}

int32_t ZVUCBasicCitizen::HasReachedWaypoint(const ZVComplexUnit& u, float d) const
{
    // Collision state 8 ends the waypoint whatever the distance is.
    if (u.mCollisionState == 8) return 1;
    if (u.mWaypoints.size() < 2) {
        const G* goal = u.GetCurrentGoal();
        bool intermediate = false;
        if (goal != nullptr) {
            // The queue is only read here; the cast is there because this method holds a const
            // unit.
            const ZVGoalQueueContainer* q = const_cast<U&>(u).GetGoalQueue(0);
            // A move with another goal queued behind it is not the end of the way, so its last
            // point gets the looser test too.
            const bool moveBehind = q != nullptr && q->GetGoals().size() > 1 && goal->GetType() == kzvGoalLocation;
            const auto* gather = dynamic_cast<const ZVUGGather*>(goal);
            intermediate = moveBehind || (gather != nullptr && gather->IsWaiting()) || goal->GetType() == kzvGoalExplore;
        }
        if (!intermediate) return u.mWaypoints.size() == 1 && d < 0.05f ? 1 : 0;
    }
    // From here on the point is an intermediate one: beyond the radius it is not reached, within
    // it the tile decides.
    if (GetRadius() < d) return 0;
    if (d < 0.05f) return 1;
    if (u.mWaypoints.empty()) return 0;
    const GE3DPoint& w = u.mWaypoints.front().mPoint;
    return ZVComplexUnit::TileOf(w.GetX()) == u.GetTileX() && ZVComplexUnit::TileOf(w.GetY()) == u.GetTileY() ? 1 : 0;
}

// ---- the per-tick update ----

void ZVUCLandCitizen::Update(ZVComplexUnit& u, uint32_t tickMs)
{
    // The unit update runs first, so the work step below acts on the state and position that this
    // tick has produced.
    UpdateLandUnit(u, tickMs);
    UpdateCitizenWork(u, tickMs);
}

void ZVUCNavalCitizen::Update(ZVComplexUnit& u, uint32_t tickMs)
{
    // Stored before anything in this tick can change the hit points, so it holds the value from
    // the tick's start.
    u.mPreviousHitPoints = u.mHitPoints;
    // A unit that is not on the map is not moved, but its animation, rotting and work still run.
    if (u.GetTileX() != krtsNoTile && mMovementModel != nullptr) {
        FollowPreparedPath(u, false);
        mMovementModel->Update(u);
        FollowPreparedPath(u, true);
    }
    AdvanceAnimation(u, tickMs);
    if (u.GetStateCode() == kStateUnitRotting && u.mRottingAwayTime > 0) {
        // Clamped at 0, so a long tick cannot push the remaining time below zero.
        u.mRottingAwayTime = std::max(0, u.mRottingAwayTime - int32_t(tickMs));
        u.mCombat.mRottingTimeChanged = 1;
    }
    UpdateCitizenWork(u, tickMs);
    if (u.GetStats() != nullptr && u.GetStats()->mHealingPoints > 0) {
        // Only state 5000 heals. Waiting for an open position does not, although IsIdle counts it
        // as idle.
        if (u.GetStateCode() == kStateIdle)
            RegenerateHitPoints(u, tickMs);
        else
            u.mCombat.mLastHealAmount = 0;
    }
}

// Runs the work step of the current goal whenever the pause has run out. DoWork may set a new
// pause in mWorkPauseTimer, which sets the rhythm of the work.
void ZVUCBasicCitizen::UpdateCitizenWork(ZVComplexUnit& u, uint32_t tickMs)
{
    // A tick of 0 ms counts as 1, so a pause still runs down.
    const int32_t tick = tickMs == 0 ? 1 : int32_t(tickMs);
    int32_t& pause = u.mCombat.mWorkPauseTimer;
    pause -= tick;
    if (pause < 1) pause = 0;
    // Read before DoWork. The tests after the step use this copy, so they refer to the state in
    // which the step was made even if DoWork changes it.
    const int32_t state = u.GetStateCode();
    if (pause == 0 && (state == kStateRepairBuilding || state == kStateGatherResource || state == kStateHealUnit)) {
        if (G* goal = u.GetCurrentGoal()) {
            ZVUGGather* gather = GatherGoal(u);
            ZVUnit* resource = gather != nullptr ? gather->GetResource() : nullptr;
            // The resource is used again after DoWork, so a reference is held across the call and
            // given back at the end. Without it the step could leave a dangling pointer.
            if (resource != nullptr) resource->Reference();
            // For the pause rule below: if the step sets 1000 and the tick is 50, the timer is
            // stored as 1050 and the next tick of 50 brings it to the full 1000.
            goal->DoWork(&u);
            // A work step that starts a pause does not count this tick.
            if (pause > 0) pause += tick;
            // The first cut of a tree starts its fall.
            if (resource != nullptr && state == kStateGatherResource && resource->GetClass() != nullptr &&
                resource->GetClass()->mResourceType == kzvResourceWood && resource->mDecayState == 0) {
                // Leaving decay state 0 also makes this a one-time step: later cuts of the same
                // tree fail the test above and raise no event.
                resource->mDecayState = 3;
                resource->mDecayDuration = 1000;
                resource->mDecayTimeLeft = 1000;
                resource->CreateEvent(18, 0, &u, false, false);
            } else if (resource != nullptr && state == kStateGatherResource && resource->GetClass() != nullptr &&
                       resource->GetClass()->mResourceType != kzvResourceWood) {
                // Resources other than wood raise the event at each work step.
                resource->CreateEvent(18, 0, &u, false, false);
            }
            if (resource != nullptr) resource->ReleaseReference();
        }
    }
    // Classes with flag 28 work a heal goal in each tick, independent of the pause and the state
    // tested above.
    if (mClassFlags.Test(28)) {
        if (G* goal = u.GetCurrentGoal(); goal != nullptr && goal->GetType() == kzvGoalHealUnit) goal->DoWork(&u);
    }
}

// ---- searches ----

bool ZVUCBasicCitizen::IsMatchingResource(const ZVUnit& candidate, const ZVUnit* previous, int32_t type,
                                          bool allowDangerous)
{
    const ZVUnitClass* c = candidate.GetClass();
    if (c == nullptr) return false;
    const ZVUnitClass* p = previous != nullptr ? previous->GetClass() : nullptr;
    // Type 1 accepts any class. Otherwise likeness to the previous resource is tried first: flag
    // 53 follows flag 53 for type 2, animals follow animals, class 55 follows class 55. The last
    // two ignore the type asked for.
    bool match = type == 1;
    if (!match && p != nullptr) {
        match = (type == 2 && c->mClassFlags.Test(53) && p->mClassFlags.Test(53)) || (IsAnimal(c) && IsAnimal(p)) ||
                (c->mId == 55 && p->mId == 55);
    }
    // Type 2 is not matched by resource type alone. Without a previous resource a search for type
    // 2 therefore finds nothing here.
    if (!match) match = type != 2 && c->mResourceType == type;
    if (!match) return false;
    // A class with an attack value is taken only when the caller allows it, even if it matched.
    return c->mAttack == 0 || allowDangerous;
}

// Searches twice: first around the resource of the present gather goal, so that the citizen stays
// in the same area, then around the citizen itself if that resource is missing, unreachable or has
// nothing near it.
ZVUnit* ZVUCBasicCitizen::FindNextResource(ZVComplexUnit& u, const ZVUnit* previous, int32_t type,
                                           const std::vector<const ZVUnit*>& exclusions)
{
    const float sight = u.GetLineOfSight();
    const bool animal = previous != nullptr && IsAnimal(previous->GetClass());
    // Rounded to the nearest whole ring. With a sight of 4 the search covers 20 rings, but only 4
    // when the previous resource was an animal.
    const int32_t rings = int32_t(std::floor((animal ? sight : sight * 5.0f) + 0.5f));
    if (const ZVUGGather* gather = GatherGoal(u)) {
        ZVUnit* around = gather->GetResource();
        // A simple resource does not move: the way is asked from the unit.
        const ZVComplexUnit* moving = around != nullptr ? around->GetComplexUnit() : nullptr;
        // For a full unit the way is asked in the other direction, from the resource to the
        // citizen.
        const bool reachable = around != nullptr && (moving != nullptr ? CanReach(*moving, u.GetTileX(), u.GetTileY())
                                                                       : CanReach(u, around->GetTileX(), around->GetTileY()));
        if (reachable) {
            if (ZVUnit* found = FindResource(u, *around, previous, rings, type, exclusions, true)) return found;
        }
    }
    return FindResource(u, u, previous, rings, type, exclusions, true);
}

// Walks square rings outwards from the centre and keeps the candidate with the smallest score: the
// squared distance to the centre, not to the citizen, corrected for path areas. The centre's own
// tiles are not searched.
ZVUnit* ZVUCBasicCitizen::FindResource(ZVComplexUnit& u, const ZVUnit& centre, const ZVUnit* previous, int32_t rings,
                                       int32_t type, const std::vector<const ZVUnit*>& exclusions, bool allowDangerous)
{
    const ZVMap* map = Map();
    if (map == nullptr || rings <= 0) return nullptr;
    const bool land = u.GetClass() != nullptr && u.GetClass()->mKind == kLandCitizenKind;
    // The starting limit is the squared diagonal of the search square, and a candidate must be
    // below it. With 5 rings it is 50, so a resource carrying the penalty of 400 is refused; with
    // 20 rings it is 800, and one at squared distance 10 passes with 410.
    int64_t best = 2 * int64_t(rings) * rings;
    ZVUnit* chosen = nullptr;
    ZVUnit* deadAnimal = nullptr;
    int64_t deadDistance = 0;
    const GE3DPoint ref = centre.GetPosition3D();
    int32_t x0 = centre.GetTileX(), y0 = centre.GetTileY();
    int32_t side = Side(centre.GetClass());
    int32_t unitAreaKind = 0;
    const int32_t unitArea = PathArea(u.GetTileX(), u.GetTileY(), unitAreaKind);
    const ZVUnitClassUpgrade* stats = u.GetStats();
    // Either the unit's own flag or bit 0x40 of its movement mask is enough.
    const bool crossesForest = u.mTraverseFlagA != 0 || (stats != nullptr && (stats->mMovementMask & 0x40) != 0);
    std::vector<std::pair<int32_t, int32_t>> ring;
    std::vector<int32_t> order;
    // A hit does not end the search, because a nearer resource may carry the area penalty and lose
    // to one farther out. Only a score of exactly 0 stops it early.
    for (int32_t r = 0; r < rings && !(chosen != nullptr && best == 0); ++r) {
        ring.clear();
        RingAround(x0, y0, side, side, ring);
        order.resize(ring.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
        // The tiles are visited in random order. Since only a smaller score replaces the choice,
        // the first of several equal candidates wins, and the shuffle varies which one that is.
        for (size_t i = 1; i < order.size(); ++i) std::swap(order[i], order[size_t(RandomBetween(0, int32_t(i)))]);
        for (int32_t index : order) {
            const auto [tx, ty] = ring[size_t(index)];
            const RTSTile* tile = TileAt(tx, ty);
            if (tile == nullptr) continue;
            ForEachUnitOn(tile, [&](ZVUnit& object) {
                // A full unit's parts stand for it; a simple unit is itself.
                ZVUnit* full = object.GetComplexUnit() != nullptr ? static_cast<ZVUnit*>(object.GetComplexUnit()) : &object;
                // Returning true here means going on to the next unit on the tile; a rejected
                // object does not hide the others.
                if (full == &centre || full == &u) return true;
                const ZVUnitClass* oc = full->GetClass();
                if (oc == nullptr || Excluded(full, exclusions)) return true;
                if (land) {
                    if (OnMiningBuilding(*full) || !IsMatchingResource(*full, previous, type, allowDangerous)) return true;
                } else {
                    // Citizens of other kinds take only class kind 4 and match by type alone; the
                    // previous resource plays no part.
                    const bool typed = type == 1 || oc->mResourceType == type;
                    if (!typed || oc->mKind != 4 || (oc->mAttack != 0 && !allowDangerous)) return true;
                }
                if (!CanGatherFrom(u, *full) || !CanReach(u, full->GetTileX(), full->GetTileY())) return true;
                GE3DPoint spot;
                // The place found is needed below to learn in which path area the citizen would
                // stand.
                GetWorkPosition(u, full->GetTileX(), full->GetTileY(), Side(oc), Side(oc), spot);
                if (!HasFreeWorkPosition(u, *full)) return true;
                const float dx = full->GetPosition3D().GetX() - ref.GetX(), dy = full->GetPosition3D().GetY() - ref.GetY();
                int64_t d = int64_t(std::floor(dx * dx + dy * dy + 0.5f));
                if (land) {
                    int32_t kind = 0;
                    const int32_t sx = ZVComplexUnit::TileOf(spot.GetX()), sy = ZVComplexUnit::TileOf(spot.GetY());
                    const int32_t area = PathArea(sx, sy, kind);
                    // A work place in another path area scores as if it were much farther away,
                    // since the way there is likely to be a detour. A citizen in forest that can
                    // cross forest is spared this.
                    if (area != unitArea) {
                        if (!(unitAreaKind == kForestArea && crossesForest)) d += kAreaPenalty;
                        bool felled = false;
                        ForEachUnitOn(TileAt(sx, sy), [&](ZVUnit& o) {
                            felled = o.GetClass() != nullptr && o.GetClass()->mIsWood != 0 && o.mResourceAmount <= 0;
                            return !felled;
                        });
                        // If the place lies in a forest area but on the tile of an emptied tree,
                        // 400 is taken off again, because the gap cut there opens the way.
                        if (kind == kForestArea && felled) d -= kAreaPenalty;
                    }
                    // The nearest dead animal of unit type 17 is remembered separately, even if
                    // its score does not beat the best one.
                    if (oc->mUnitType == 17 && full->mHitPoints == 0 &&
                        (deadAnimal == nullptr || d < deadDistance)) {
                        deadAnimal = full;
                        deadDistance = d;
                    }
                }
                if (d < best) {
                    best = d;
                    chosen = full;
                }
                return true;
            });
        }
        // After each ring a living animal of type 17 gives way to a dead one already seen, so
        // existing carcasses are used up before another is killed. The score is left as it was, so
        // a later candidate must still beat the living animal's.
        if (land && chosen != nullptr && chosen->GetClass()->mUnitType == 17 && chosen->mHitPoints > 0 &&
            deadAnimal != nullptr)
            chosen = deadAnimal;
        // Grows the rectangle by one tile on each side. For a centre at (10,10) of size 1 the
        // first ring spans 9 to 11, the next 8 to 12.
        --x0;
        --y0;
        side += 2;
    }
    return chosen;
}

// Gives the usable tile nearest to the citizen. If none is left, the result is (x, y) itself, and
// HasFreeWorkPosition relies on exactly that.
void ZVUCBasicCitizen::GetWorkPosition(const ZVComplexUnit& u, int32_t x, int32_t y, int32_t w, int32_t h,
                                       GE3DPoint& out)
{
    std::vector<std::pair<int32_t, int32_t>> candidates;
    const ZVUGGather* gather = GatherGoal(u);
    const ZVUnit* resource = gather != nullptr ? gather->GetResource() : nullptr;
    // A resource with class flag 53 is worked from its own tiles, not from around it. In that case
    // x and y serve only as the fallback.
    if (gather != nullptr && gather->IsGathering() && resource != nullptr && resource->GetClass() != nullptr &&
        resource->GetClass()->mClassFlags.Test(53)) {
        const int32_t side = Side(resource->GetClass());
        for (int32_t ty = resource->GetTileY(); ty < resource->GetTileY() + side; ++ty)
            for (int32_t tx = resource->GetTileX(); tx < resource->GetTileX() + side; ++tx) candidates.emplace_back(tx, ty);
    } else {
        RingAround(x, y, w, h, candidates);
    }
    const auto filter = [](std::vector<std::pair<int32_t, int32_t>>& list, bool dropWater) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::pair<int32_t, int32_t>& t) {
                                      return !UsableWorkTile(t.first, t.second) ||
                                             (dropWater && IsWaterTile(TileAt(t.first, t.second)));
                                  }),
                   list.end());
    };
    filter(candidates, false);
    const bool waterTarget = IsWaterTile(TileAt(x, y));
    // Without a gather goal, a target on water must be worked from land, so the ring is built
    // again with the water tiles dropped. A gathering citizen keeps them.
    if (gather == nullptr && (waterTarget || candidates.empty())) {
        candidates.clear();
        RingAround(x, y, w, h, candidates);
        filter(candidates, waterTarget);
    }
    if (const G* goal = u.GetCurrentGoal(); goal != nullptr && goal->GetType() == kzvGoalBuildRepair) {
        const ZVComplexUnit* target = goal->GetWorkTarget();
        // For a build target with flag 26, tiles holding a unit of the same class are dropped, so
        // the citizen does not choose to stand on a neighbouring piece.
        if (target != nullptr && target->GetClass() != nullptr && target->GetClass()->mClassFlags.Test(26)) {
            const ZVUnitClass* built = target->GetClass();
            candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                            [&](const std::pair<int32_t, int32_t>& t) {
                                                bool same = false;
                                                ForEachUnitOn(TileAt(t.first, t.second), [&](ZVUnit& o) {
                                                    same = o.GetClass() == built;
                                                    return !same;
                                                });
                                                return same;
                                            }),
                             candidates.end());
        }
    }
    int32_t bx = x, by = y;
    // -1 marks that nothing has been chosen yet. On equal distances the first tile in list order
    // stays: a citizen at (3,3) working at (5,5) gets (4,4), with squared distance 2.
    int64_t best = -1;
    for (const auto& [tx, ty] : candidates) {
        const int64_t d = SquaredTileDistance(tx, ty, u.GetTileX(), u.GetTileY());
        if (best < 0 || d < best) {
            best = d;
            bx = tx;
            by = ty;
        }
    }
    out = GE3DPoint(float(bx), float(by), TileHeight(bx, by));
}

bool ZVUCBasicCitizen::HasFreeWorkPosition(const ZVComplexUnit& u, const ZVUnit& target)
{
    GE3DPoint spot;
    const int32_t side = Side(target.GetClass());
    GetWorkPosition(u, target.GetTileX(), target.GetTileY(), side, side, spot);
    // The target's own tile as the answer means that no candidate was left.
    return ZVComplexUnit::TileOf(spot.GetX()) != target.GetTileX() || ZVComplexUnit::TileOf(spot.GetY()) != target.GetTileY();
}

// Chooses a drop-off in three steps: the storage the gather goal remembers, unless excluded; a
// building beside a flag 53 resource; and the nearest fitting one of the owner. It is not a pure
// query, since it can change the citizen's load.
ZVComplexUnit* ZVUCBasicCitizen::FindNextWorkTarget(ZVComplexUnit& u, bool exclude)
{
    ZVComplexUnit* choice = nullptr;
    ZVComplexUnit* remembered = nullptr;
    bool satisfied = false;
    // Squared distances on the ground plane; height is ignored.
    const auto distance2 = [&](const ZVUnit& a, const ZVUnit& b) {
        const float dx = a.GetPosition3D().GetX() - b.GetPosition3D().GetX();
        const float dy = a.GetPosition3D().GetY() - b.GetPosition3D().GetY();
        return dx * dx + dy * dy;
    };
    if (ZVUGGather* gather = GatherGoal(u)) {
        if (!exclude) {
            remembered = gather->GetStorage();
            if (remembered != nullptr && remembered->mHitPoints >= 1) choice = remembered;
        }
        ZVUnit* resource = gather->GetResource();
        if (resource != nullptr && resource->GetClass() != nullptr && resource->GetClass()->mClassFlags.Test(53)) {
            std::vector<std::pair<int32_t, int32_t>> ring;
            const int32_t side = Side(resource->GetClass());
            RingAround(resource->GetTileX(), resource->GetTileY(), side, side, ring);
            for (const auto& [x, y] : ring) {
                ForEachUnitOn(TileAt(x, y), [&](ZVUnit& o) {
                    ZVComplexUnit* found = o.GetComplexUnit();
                    if (found == nullptr || found == &u || found == resource || found->GetOwner() != u.GetOwner())
                        return true;
                    // An own neighbour that does not take the carried type empties the load and
                    // sets the citizen's type to that of its class. Calling this search can
                    // therefore cost the citizen what it carries.
                    if (!Accepts(*found, u.mResourceType)) {
                        u.mResourceAmount = 0;
                        u.mResourceType = found->GetClass() != nullptr ? found->GetClass()->mResourceType : 0;
                    }
                    // The limit is a squared distance, so 20 means about 4.5 tiles from the
                    // resource. Among the finished buildings within it, the one nearest to the
                    // citizen wins.
                    if (found->mHitPoints >= 1 && found->mConstructionComplete != 0 && distance2(*found, *resource) <= 20.0f &&
                        (choice == nullptr || distance2(*found, u) < distance2(*choice, u))) {
                        choice = found;
                        satisfied = true;
                    }
                    return true;
                });
            }
        }
    }
    const bool land = u.GetClass() != nullptr && u.GetClass()->mKind == kLandCitizenKind;
    // A land citizen that found a building beside its resource stays with it. Other citizens
    // search all of the owner's buildings in any case.
    if (!land || !satisfied) {
        // Drop-offs are marked by class flag: 39 for land citizens, 40 for the others.
        const uint32_t flag = land ? 39 : 40;
        float best = 0.0f;
        ZVComplexUnit* nearest = nullptr;
        ForEachOwnUnit(u, [&](ZVComplexUnit& s) {
            const ZVUnitClass* c = s.GetClass();
            if (c == nullptr || s.mHitPoints < 1 || !c->mClassFlags.Test(flag) || s.mConstructionComplete == 0 ||
                !Accepts(s, u.mResourceType) || &s == remembered)
                return;
            const float d = distance2(s, u);
            if (nearest == nullptr || d < best) {
                nearest = &s;
                best = d;
            }
        });
        // The earlier choice is kept unless the one found here is strictly nearer.
        if (nearest != nullptr && (choice == nullptr || best < distance2(*choice, u))) choice = nearest;
    }
    return choice;
}

// Takes the first tile that fits, not the best one: rings from the inside out, and within a ring
// the lowest y first. The result is the lowest corner of the building's footprint, and out is left
// untouched when nothing fits.
bool ZVUCBasicCitizen::FindBuildSite(ZVComplexUnit& u, int32_t classIndex, GE3DPoint& out)
{
    const ZVMap* map = Map();
    if (map == nullptr || classIndex < 0 || classIndex > kzvMaxUnitClassId) return false;
    const ZVUnitClass* built = gUnitClassTable[size_t(classIndex)];
    const int32_t side = Side(built);
    const auto continent = [](int32_t x, int32_t y) {
        return gCitizenServices.mContinent != nullptr ? gCitizenServices.mContinent(x, y) : 0;
    };
    // Only tiles on the citizen's own continent are considered. Without a hook each tile is on
    // continent 0, so the test lets them all pass.
    const int32_t home = continent(u.GetTileX(), u.GetTileY());
    const bool human = !IsComputer(u.GetOwner());
    for (int32_t r = 2; r <= 9; ++r) {
        std::vector<std::pair<int32_t, int32_t>> ring;
        // The rectangle is chosen so that its ring lies r tiles from the citizen. For r = 2 and a
        // citizen at (10,10) it starts at (9,9) with size 3, and the ring runs from 8 to 12.
        RingAround(u.GetTileX() - r + 1, u.GetTileY() - r + 1, 2 * r - 1, 2 * r - 1, ring);
        for (const auto& [x, y] : ring) {
            if (TileAt(x, y) == nullptr || continent(x, y) != home) continue;
            bool free = true;
            // The hook decides alone when it is set. Otherwise each tile of the footprint must
            // exist and hold no unit, the citizen included.
            if (gCitizenServices.mCanPlaceBuilding != nullptr) {
                free = gCitizenServices.mCanPlaceBuilding(u, classIndex, x, y, side, side, human);
            } else {
                for (int32_t ty = y; ty < y + side && free; ++ty)
                    for (int32_t tx = x; tx < x + side && free; ++tx) {
                        const RTSTile* tile = TileAt(tx, ty);
                        free = tile != nullptr && tile->GetUnitList() == nullptr;
                    }
            }
            if (free) {
                out = GE3DPoint(float(x), float(y), 0.0f);
                return true;
            }
        }
    }
    return false;
}

// ---- conditions ----

namespace {

// Whether a listed building still wants work: alive, on the map, and
// unfinished or damaged.
bool WantsWork(const ZVComplexUnit* building)
{
    if (building == nullptr || !building->GetIsValid() || building->mHitPoints <= 0) return false;
    if (building->GetTileX() == krtsNoTile) return false;
    return building->mConstructionComplete == 0 || building->mHitPoints < building->GetMaxHitPoints();
}

// A condition with side effects: it cleans the list and, if a building remains, gives the citizen
// the goals for it and answers true. The building stays at the front of the list while it is being
// worked on and leaves it at a later test.
bool BuildingInBuildQueue(U* u, G*)
{
    // Finished, destroyed and removed buildings leave the list; otherwise
    // the citizen would be sent to its first building for ever.
    while (!u->mBuilderQueue.empty() && !WantsWork(u->mBuilderQueue.front())) {
        ZVComplexUnit* done = u->mBuilderQueue.front();
        // The entry leaves the list before its reference is released, so the list does not hold a
        // pointer that may already be gone.
        u->mBuilderQueue.pop_front();
        done->ReleaseReference();
    }
    if (u->mBuilderQueue.empty()) return false;
    ZVComplexUnit* building = u->mBuilderQueue.front();
    if (building == nullptr || building->GetTileX() == krtsNoTile || building->GetClass() == nullptr) return false;
    const ZVUnitClass* c = building->GetClass();
    RTSPlayer* owner = u->GetOwner();
    // Ordinary buildings need no separate place to stand: the build goal is given directly and the
    // citizen sets out.
    if (!c->mClassFlags.Test(26) && c->mInUnitSet108 == 0) {
        u->AssignGoal(new ZVUGBuildRepair(owner, building, true), false, 0);
        u->SetState(kStateMoveToRepairSite);
        return true;
    }
    GE3DPoint spot;
    bool hasSpot = false;
    const bool complete = building->mConstructionComplete != 0;
    const bool needsSpot = complete ? building->mHitPoints > 0 && building->mHitPoints < building->GetMaxHitPoints()
                                    : !(building->GetStats() != nullptr &&
                                        building->IsDisguised());
    // Without the hook there is no spot, and the citizen goes straight to the building.
    if (needsSpot && gCitizenServices.mFindWorkSpot != nullptr)
        hasSpot = gCitizenServices.mFindWorkSpot(*u, *building, spot, !IsComputer(owner));
    const ZVGoalQueueContainer* q = u->GetGoalQueue(0);
    const size_t goals = q != nullptr ? q->GetGoals().size() : 0;
    const auto moveGoal = [&]() {
        return new ZVUGLocation(spot, true, false, false, 0.0f, false, 0, false, false, false);
    };
    // With at most one goal queued, the move comes first and the build goal is appended behind it.
    // Without a spot the build goal takes the place of the current one.
    if (goals <= 1) {
        if (hasSpot) {
            u->AssignGoal(moveGoal(), false, 0);
            ZVUnitClass::GoToState(*u, kStatePrepareToMove);
        }
        if (u->GetCurrentGoal() != nullptr && hasSpot) {
            u->AppendGoal(new ZVUGBuildRepair(owner, building, true), 0);
        } else {
            u->AssignGoal(new ZVUGBuildRepair(owner, building, true), false, 0);
            u->SetState(kStateMoveToRepairSite);
        }
    } else {
        // With more goals queued, the build goal is given first and the move after it, so the
        // state set last is the one that starts the move.
        u->AssignGoal(new ZVUGBuildRepair(owner, building, true), false, 0);
        u->SetState(kStateMoveToRepairSite);
        if (hasSpot) {
            u->AssignGoal(moveGoal(), true, 0);
            ZVUnitClass::GoToState(*u, kStatePrepareToMove);
        }
    }
    return true;
}

bool BuildQueueEmpty(U* u, G*) { return u->mBuilderQueue.empty(); }
bool SmartTaskNotAssigned(U* u, G*) { return u->GetCurrentGoal() != nullptr; }
bool GoalIsRepairSite(U* u, G*)
{
    const G* order = u->GetFirstRealGoal();
    return order != nullptr && order->GetType() == kzvGoalBuildRepair;
}

// The wreck has sunk a quarter of its height below its tile.
bool NavalDyingFinished(U* u, G*)
{
    // A missing or zero radius counts as 1. With a radius of 2 and a tile height of 3, dying ends
    // once the wreck is below 2.5.
    const ZVUnitClass* c = u->GetClass();
    const float size = c != nullptr && c->mOuterRadius > 0.0f ? c->mOuterRadius : 1.0f;
    const float bottom = u->mLocation.GetZ();
    return bottom < TileHeight(u->GetTileX(), u->GetTileY()) - 0.25f * size;
}

} // namespace

// Finds the test behind a condition code. Codes without a citizen rule go to the base class, so
// new ones must be added before the default.
ZVUnitClass::ConditionTest ZVUCBasicCitizen::GetCitizenConditionTest(uint32_t code)
{
    switch (code) {
    case 4024: return &BuildingInBuildQueue;
    case 4032: return &BuildQueueEmpty;
    case 4033: return &SmartTaskNotAssigned;
    case 5011: return &GoalIsRepairSite;
    default: return ZVUnitClass::GetConditionTest(int32_t(code));
    }
}

// Ships replace only code 6000 and share the other conditions with the land citizens.
ZVUnitClass::ConditionTest ZVUCNavalCitizen::GetNavalCitizenConditionTest(uint32_t code)
{
    return code == 6000 ? &NavalDyingFinished : GetCitizenConditionTest(code);
}

// Connects the citizen searches to the condition lookup, the build goal and the gather goal, which
// reach them through function pointers.
void ZVRegisterCitizenServices()
{
    // Class kind 6 is the land citizen, 22 the naval one.
    ZVSetKindConditionFinder(6, [](uint32_t code) -> ZVConditionTest { return ZVUCBasicCitizen::GetCitizenConditionTest(code); });
    ZVSetKindConditionFinder(22, [](uint32_t code) -> ZVConditionTest {
        return ZVUCNavalCitizen::GetNavalCitizenConditionTest(code);
    });
    // One instant-build switch for production and the build goal.
    ZVBuildRepairServices& bs = ZVGetBuildRepairServices();
    // A hook that is already set is kept, unlike the gather hooks below, which are overwritten.
    if (bs.mInstantBuild == nullptr)
        bs.mInstantBuild = [](const RTSPlayer* player) {
            // Looked up at each call, so a switch installed after this registration still takes
            // effect.
            const auto hook = ZVGetEconomyServices().mInstantBuild;
            return hook != nullptr && hook(player);
        };
    ZVGatherServices& gs = ZVGetGatherServices();
    gs.mFindApproachPoint = [](const ZVComplexUnit& unit, const ZVUnit& target, GE3DPoint& out) {
        const int32_t side = Side(target.GetClass());
        ZVUCBasicCitizen::GetWorkPosition(unit, target.GetTileX(), target.GetTileY(), side, side, out);
        // Reports success even when no tile was free; the point is then the target's own tile.
        return true;
    };
    gs.mFindNewResource = [](ZVComplexUnit& unit, const ZVUnit* near, int32_t type) {
        // The old resource is both the model for the search and its only exclusion, so it is not
        // found again.
        return ZVUCBasicCitizen::FindNextResource(unit, near, type, {near});
    };
    gs.mNextStorage = [](ZVComplexUnit& unit, const ZVComplexUnit* storage) -> ZVComplexUnit* {
        ZVComplexUnit* next = ZVUCBasicCitizen::FindNextWorkTarget(unit, true);
        // If the search comes back with the storage the citizen already has, the answer is null:
        // there is no other one to go to.
        return next != storage ? next : nullptr;
    };
}
