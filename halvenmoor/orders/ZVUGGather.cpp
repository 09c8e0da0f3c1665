#include "halvenmoor/orders/ZVUGGather.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUUAttackGeometry.h"
#include "halvenmoor/orders/ZVUUBallistics.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/orders/ZVUUWorkOrders.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUUWorkHelpers.h"
#include "halvenmoor/pathing/ZVAIAStarGraphGoals.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIForest.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerResources.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr uint32_t kNoUnit = 0xFFFFFFFFu;
constexpr float kPi = 3.14159265f;
constexpr int32_t kLandCitizenKind = 6, kNavalCitizenKind = 22, kMiningBuildingKind = 24;
constexpr int32_t kHuntedAnimalCategory = 17, kHerdAnimalCategory = 18;
constexpr uint32_t kFarmAttribute = 53, kDropOffAttribute = 39, kStorageAttribute = 40;
// The unit's activity codes this goal sets (0 on the way to or from work).
constexpr int32_t kWorkingActivity = 6, kWaitingActivity = 4;
// The event whose effects a naval gatherer shows while it works.
constexpr uint32_t kNetsOutEvent = 161;
// The gathering power: power 64 sets ability flag 26; power 48 (flag 10)
// brings its own base count.
constexpr uint32_t kGatheringPowerFlag = 26, kGatheringBasePowerFlag = 10;
constexpr int32_t kGatheringPower = 64, kGatheringBasePower = 48;
// The civilisation's two storage classes (its unit defines).
constexpr uint32_t kStorageDefineA = 5, kStorageDefineB = 4;
// Beyond this squared distance (six tiles) from its resource a gatherer is
// far off.
constexpr float kFarFromResource = 36.0f;

bool IsFarm(const ZVUnit& u) { return u.GetClass() != nullptr && u.GetClass()->mClassFlags.Test(kFarmAttribute); }

int32_t CategoryOf(const ZVUnit& u) { return u.GetClass() != nullptr ? u.GetClass()->mUnitType : 0; }

int32_t FootprintOf(const ZVUnit& u) { return std::max(u.GetClass() != nullptr ? u.GetClass()->mTileSize : 1, 1); }

const RTSTile* TileAt(int32_t x, int32_t y)
{
    const ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || x < 0 || y < 0) return nullptr;
    return map->GetTileAt((unsigned long)x, (unsigned long)y);
}

// The id of the forest a tile belongs to (0 outside forests).
uint32_t ZVGetForestIdAt(int32_t x, int32_t y)
{
    const ZVAIForest* forest = gAIContinentManager.GetForestAt(x, y);
    return forest != nullptr ? forest->mForestID : 0;
}

// Whether the two units' tiles lie in the same map region.
bool ZVIsInSameRegion(const ZVUnit& a, const ZVUnit& b)
{
    return gAIContinentManager.GetRegionIDAt(a.GetTileX(), a.GetTileY()) ==
           gAIContinentManager.GetRegionIDAt(b.GetTileX(), b.GetTileY());
}

// Animals hunted (category 17) or herded (18) for their food.
bool IsGameAnimal(const ZVUnit& u)
{
    const int32_t category = CategoryOf(u);
    return category == kHuntedAnimalCategory || category == kHerdAnimalCategory;
}

bool IsCitizenClass(const ZVUnitClass* c)
{
    return c != nullptr && (c->mKind == kLandCitizenKind || c->mKind == kNavalCitizenKind);
}

ZVGatherServices gServices;

// The stand-ins made by the load under way, each with the reference the
// list holds.
std::map<uint32_t, ZVUnit*>& StandIns()
{
    static std::map<uint32_t, ZVUnit*> standIns;
    return standIns;
}

ZVUGGather* Of(ZVUnitGoal* goal) { return dynamic_cast<ZVUGGather*>(goal); }

int32_t ResourceTypeOf(const ZVUnit& u) { return u.GetClass() != nullptr ? u.GetClass()->mResourceType : 0; }

int32_t Capacity(const ZVComplexUnit& u) { return u.GetStats() != nullptr ? u.GetStats()->mCarryAmount : 0; }

GE3DPoint TilePointOf(const ZVUnit& u)
{
    GE3DPoint p(0, 0, 0);
    const ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || !map->GetTilePoint((unsigned long)u.GetTileX(), (unsigned long)u.GetTileY(), p))
        p = GE3DPoint(float(u.GetTileX()), float(u.GetTileY()), 0.0f);
    return p;
}

void QueueState(ZVComplexUnit& u, uint32_t state)
{
    if (gServices.mQueueState != nullptr) {
        gServices.mQueueState(u, state);
        return;
    }
    // Entered at once, its action run as the script's own changes run it
    // (a full gatherer leaves its place at the resource there).
    u.SetState(int32_t(state));
    u.RunStateHandler();
}

uint32_t IdOf(const ZVUnit* u) { return u != nullptr ? u->GetID() : kNoUnit; }

// The unit walks to the goal's destination (its class prepares the move
// and asks for the path).
void WalkToDestination(ZVComplexUnit& u)
{
    if (ZVUnitClass* c = u.GetClass()) c->PrepareToMove(u);
}

// The walk is over: no waypoints left, and the move finished or the unit
// already stands at the place it was sent to.
bool WalkDone(const ZVComplexUnit& u, const GE3DPoint& destination)
{
    if (!u.mWaypoints.empty()) return false;
    if (u.mCombat.mMovePrepared == 0) return true;
    const float dx = u.mLocation.GetX() - destination.GetX(), dy = u.mLocation.GetY() - destination.GetY();
    return dx * dx + dy * dy < 0.25f;
}

// Whether the gatherer may work at the resource: an own building to finish
// or mend, else something with its resource left.
bool MayWorkAt(const ZVComplexUnit& unit, const ZVUnit& resource)
{
    if (const ZVComplexUnit* full = resource.GetComplexUnit()) return ZVUUCanWorkAt(unit, *full);
    return resource.mResourceAmount > 0;
}

// A working point at the resource: the class's search found one off the
// resource's own tile (a point on it means every place around is taken).
// Without the search every resource has one.
bool HasWorkingPoint(const ZVComplexUnit& unit, const ZVUnit& resource)
{
    if (gServices.mFindApproachPoint == nullptr) return true;
    GE3DPoint point;
    if (!gServices.mFindApproachPoint(unit, resource, point)) return false;
    return ZVComplexUnit::TileOf(point.GetX()) != resource.GetTileX() ||
           ZVComplexUnit::TileOf(point.GetY()) != resource.GetTileY();
}

bool AcceptsWood(const ZVComplexUnit& storage)
{
    const ZVUnitClass* c = storage.GetClass();
    return c != nullptr && c->mClassFlags.Test(kDropOffAttribute) &&
           (c->mResourceType == 1 || c->mResourceType == kzvResourceWood);
}

// A tree of the forest on the way from the resource toward the unit's
// nearest wood store (or toward the unit), that the unit sees and may cut:
// the first one along the line, or null.
ZVUnit* FindTreeOfTheSameForest(const ZVComplexUnit& unit, const ZVUnit& resource)
{
    const int32_t rx = resource.GetTileX(), ry = resource.GetTileY();
    const ZVAIForest* forest = gAIContinentManager.GetForestAt(rx, ry);
    if (forest == nullptr || forest->mForestID == 0) return nullptr;
    const uint32_t forestId = forest->mForestID;
    const uint32_t trees = forest->mKindCounts[0] + forest->mKindCounts[1] + forest->mKindCounts[2];
    if (trees <= 1 && forest->GetTileCount() <= 1) return nullptr;
    const float sight = unit.GetLineOfSight();
    ZVUnitList around;
    ZVUUCollectUnitsInArea(float(ry) + sight, float(rx) - sight, float(rx) + sight, float(ry) - sight, around);
    int32_t tx = unit.GetTileX(), ty = unit.GetTileY();
    for (auto it = around.rbegin(); it != around.rend(); ++it) {
        const ZVComplexUnit* s = *it;
        if (s != nullptr && s->GetOwner() == unit.GetOwner() && AcceptsWood(*s)) {
            tx = s->GetTileX();
            ty = s->GetTileY();
            break;
        }
    }
    if (tx == rx && ty == ry) return nullptr;
    ZVTileList line;
    ZVUUCollectTilesOnLine(rx, ry, tx, ty, line, true, true);
    const uint32_t slot = RTSPlayerSlot(unit.GetOwner());
    for (const ZVTilePoint& t : line) {
        const RTSTile* tile = TileAt(t.x, t.y);
        if (tile == nullptr || unit.GetOwner() == nullptr || tile->GetVisibilityCount(slot) == 0) continue;
        if (ZVGetForestIdAt(t.x, t.y) != forestId) continue;
        for (const RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext) {
            auto* tree = static_cast<ZVUnit*>(node->mUnit);
            if (tree == nullptr || tree == &resource || ResourceTypeOf(*tree) != kzvResourceWood) continue;
            if (MayWorkAt(unit, *tree)) return tree;
        }
    }
    return nullptr;
}

// The goal's way to hand the unit another goal in front of itself (kept
// behind it) and enter that goal's first state.
void HandBuildGoal(ZVComplexUnit& unit, ZVComplexUnit& storage, bool commanded)
{
    ZVUnitGoal* build = new ZVUGBuildRepair(unit.GetOwner(), &storage, commanded);
    const uint32_t state = build->GetInitialState();
    unit.AssignGoal(build, true, 0);
    unit.SetState(int32_t(state));
    unit.RunStateHandler();
}

bool UnderConstruction(const ZVComplexUnit& u) { return u.mHitPoints > 0 && u.mConstructionComplete == 0; }

// A dead animal's remains are gathered by classes of these kinds.
bool IsCarcassClass(const ZVUnit& u)
{
    const ZVUnitClass* c = u.GetClass();
    return c != nullptr && (c->mKind == 5 || c->mKind == 6);
}

// Plays the work animation unless the unit plays it already.
void PlayWorkAnimation(ZVComplexUnit& u, int32_t kind)
{
    if (u.mAnimation != kind || u.mAnimationRecordKind != kind) u.SetAnimation(kind, -1, 1, false);
}

// The animation a land gatherer works a resource with, -1 for none.
int32_t WorkAnimationFor(const ZVUnit& r)
{
    if (IsCarcassClass(r)) return r.mHitPoints < 1 ? 10 : 11;
    switch (ResourceTypeOf(r)) {
    case kzvResourceFood: return IsFarm(r) ? 6 : 10;
    case kzvResourceWood: return 3;
    case 4:
    case 5:
    case 6: return 9;
    default: return -1;
    }
}

void Face(ZVComplexUnit& u, const ZVUnit& r)
{
    if (const ZVComplexUnit* full = r.GetComplexUnit()) {
        u.FaceUnit(*full);
        return;
    }
    const GE3DPoint& p = r.GetPosition3D();
    u.FacePoint(p.GetX(), p.GetY(), p.GetZ());
}

// The index of the resource's gather rate in a gatherer's current stats:
// food by a building (a farm) 6, by another full unit 4, else 5; wood 0;
// the minerals 1 to 3; -1 for anything else.
int32_t GatherClassOf(const ZVUnit& r)
{
    const int32_t type = ResourceTypeOf(r);
    if (type == kzvResourceFood) {
        const ZVUnitClass* c = r.GetClass();
        if (c != nullptr && c->IsBuilding()) return 6;
        return r.GetComplexUnit() != nullptr ? 4 : 5;
    }
    if (type == kzvResourceWood) return 0;
    if (type >= 4 && type <= 6) return type - 3;
    return -1;
}

// The gatherer's gather rate, for the carried type at the resource, as the
// pause between two units; the pause starts now.
void UpdateGatherRate(ZVComplexUnit& u, const ZVUnit& r)
{
    const int32_t index = GatherClassOf(r);
    const ZVUnitClassUpgrade* stats = u.GetStats();
    if (stats == nullptr || index < 0 || size_t(index) >= stats->mResourceValues.size()) return;
    const int32_t pause = ZVGetGatherWorkTime(u.mResourceType, stats->mResourceValues[size_t(index)]);
    if (pause > 0) u.mCombat.mWorkPauseTimer = pause;
}

// The extra units a crowded resource loses under the gathering power (the
// owner's power 64; power 48 gives its own base count and thresholds): the
// gatherers at it beyond the base count drain 1 to 4 more, by the power's
// three thresholds. Trees and herd animals lose nothing more.
int32_t GatheringPowerDrain(const ZVComplexUnit& u, const ZVUnit& r)
{
    const auto* player = dynamic_cast<const ZVPlayerResources*>(u.GetOwner());
    if (player == nullptr || !player->HasAbilityFlag(kGatheringPowerFlag)) return 0;
    if (ResourceTypeOf(r) == kzvResourceWood || CategoryOf(r) == kHerdAnimalCategory) return 0;
    const bool ownBase = player->HasAbilityFlag(kGatheringBasePowerFlag);
    ZVCivPowerRecord thresholds;
    ZVCivPowersManager::GetPower(ownBase ? kGatheringBasePower : kGatheringPower, thresholds);
    const int32_t b = ownBase ? thresholds.mValue1 : gServices.mGatheringPowerBaseCount;
    const int32_t n = gWorld.GetGathererCount(&r);
    if (n <= b) return 0;
    const int64_t e = int64_t(n) - b;
    // The table's thresholds may be anything: no number counts as 0.
    const auto round = [](float v) {
        return std::isfinite(v) ? int64_t(std::floor(std::clamp(v, -1.0e9f, 1.0e9f) + 0.5f)) : int64_t(0);
    };
    const int64_t t1 = round(thresholds.mFactor1), t2 = round(thresholds.mFactor2), t3 = round(thresholds.mFactor3);
    if (e <= t1) return 1;
    if (e <= t1 + t2) return 2;
    if (e <= t1 + t2 + t3) return 3;
    return 4;
}

} // namespace

ZVGatherServices& ZVGetGatherServices() { return gServices; }

ZVUGGather::ZVUGGather() : ZVUnitGoal(kzvGoalGather, false) {}

ZVUGGather::ZVUGGather(ZVUnit* resource, ZVComplexUnit* storage, bool commanded, bool dropoffOnly)
    : ZVUnitGoal(kzvGoalGather, commanded), mIsDropoffOnly(dropoffOnly ? 1 : 0)
{
    SetResource(resource);
    SetStorage(storage);
    if (resource != nullptr)
        mWaitingArea = TilePointOf(*resource);
    else if (storage != nullptr)
        mWaitingArea = TilePointOf(*storage);
    mDestination = mWaitingArea;
}

ZVUGGather::~ZVUGGather()
{
    SetResource(nullptr);
    SetStorage(nullptr);
}

void ZVUGGather::SetResource(ZVUnit* resource)
{
    if (resource != nullptr) resource->Reference();
    if (mResource != nullptr) mResource->ReleaseReference();
    mResource = resource;
}

ZVComplexUnit* ZVUGGather::GetWorkTarget() const
{
    // A gatherer waiting for a place works at the resource it waits for.
    const bool atResource = mIsGathering != 0 || mIsWaiting != 0;
    return atResource ? (mResource != nullptr ? mResource->GetComplexUnit() : nullptr) : mStorage;
}

void ZVUGGather::SetStorage(ZVComplexUnit* storage)
{
    if (storage != nullptr) storage->Reference();
    if (mStorage != nullptr) mStorage->ReleaseReference();
    mStorage = storage;
}

ZVUnitGoal* ZVUGGather::Clone() const
{
    auto* g = new ZVUGGather(mResource, mStorage, IsCommanded(), mIsDropoffOnly != 0);
    g->mIsGathering = mIsGathering;
    g->mIsWaiting = mIsWaiting;
    g->mWaitingArea = mWaitingArea;
    g->mDestination = mDestination;
    return g;
}

uint32_t ZVUGGather::GetInitialState() const
{
    if (mResource != nullptr) return kzvStateMoveToWaitingArea;
    return mStorage != nullptr ? uint32_t(kzvStateMoveToStorage) : uint32_t(kzvStateFindNewResource);
}

void ZVUGGather::Begin(ZVComplexUnit* unit)
{
    if (unit == nullptr) return;
    unit->SetState(mResource != nullptr ? int32_t(kzvStateMoveToWaitingArea) : int32_t(kzvStateIdle));
    unit->RunStateHandler();
}

void ZVUGGather::GetDestination(ZVComplexUnit* unit, GE3DPoint& point)
{
    if (unit == nullptr) return;
    if (mIsWaiting != 0) {
        point = mWaitingArea;
        return;
    }
    bool found = false;
    // A target is never tried twice: two trees (or two storages) without
    // a free point would otherwise hand the search back and forth for ever.
    std::vector<const ZVUnit*> tried;
    const auto fresh = [&](const ZVUnit* u) {
        return u != nullptr && std::find(tried.begin(), tried.end(), u) == tried.end();
    };
    if (mIsGathering != 0) {
        while (fresh(mResource)) {
            tried.push_back(mResource);
            if (gServices.mFindApproachPoint != nullptr && gServices.mFindApproachPoint(*unit, *mResource, point)) {
                found = true;
                break;
            }
            const ZVUnitClass* c = mResource->GetClass();
            const bool moves = c != nullptr && c->mMaxVelocity > 0.0f;
            if (ResourceTypeOf(*mResource) != kzvResourceWood && !moves) break;
            ZVUnit* next = gServices.mFindNewResource != nullptr
                               ? gServices.mFindNewResource(*unit, mResource, ResourceTypeOf(*mResource))
                               : nullptr;
            if (next == nullptr) break;
            SetResource(next);
        }
    } else {
        while (fresh(mStorage)) {
            tried.push_back(mStorage);
            if (gServices.mFindApproachPoint != nullptr && gServices.mFindApproachPoint(*unit, *mStorage, point)) {
                found = true;
                break;
            }
            ZVComplexUnit* next = gServices.mNextStorage != nullptr ? gServices.mNextStorage(*unit, mStorage) : nullptr;
            if (next == nullptr) break;
            SetStorage(next);
        }
    }
    if (!found) point = GE3DPoint(float(unit->GetTileX()), float(unit->GetTileY()), unit->mLocation.GetZ());
    mDestination = point;
}

void ZVUGGather::GetTargetPoint(GE3DPoint& point) const
{
    const ZVUnit* target = mIsGathering != 0 ? mResource : static_cast<const ZVUnit*>(mStorage);
    point = mIsWaiting != 0 && target == nullptr ? mWaitingArea : mDestination;
}

bool ZVUGGather::IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const
{
    const auto* o = dynamic_cast<const ZVUGGather*>(other);
    return o != nullptr && o->mResource == mResource && o->mStorage == mStorage && o->mIsGathering == mIsGathering &&
           o->mIsWaiting == mIsWaiting;
}

bool ZVUGGather::CanStart(ZVComplexUnit* unit)
{
    const ZVUnitClass* c = unit != nullptr ? unit->GetClass() : nullptr;
    return c != nullptr && (c->mKind == kLandCitizenKind || c->mKind == kNavalCitizenKind ||
                            c->mKind == kMiningBuildingKind);
}

void ZVUGGather::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool)
{
    if (oldUnit == nullptr) return;
    const bool samePlayer = newUnit != nullptr && newUnit->GetOwner() == oldUnit->GetOwner();
    if (oldUnit == mStorage) {
        // A storage hands the goal on only to one of its own sort: both drop
        // -off sites, or both of attribute 40.
        const ZVUnitClass* was = oldUnit->GetClass();
        const ZVUnitClass* now = samePlayer ? newUnit->GetClass() : nullptr;
        const auto both = [&](uint32_t flag) { return was->mClassFlags.Test(flag) && now->mClassFlags.Test(flag); };
        const bool alike = was != nullptr && now != nullptr && (both(kDropOffAttribute) || both(kStorageAttribute));
        SetStorage(alike ? newUnit : nullptr);
    }
    if (oldUnit == static_cast<ZVUnit*>(mResource)) SetResource(samePlayer ? newUnit : nullptr);
}

long ZVUGGather::ResolveUnitReferences(uint32_t major, uint32_t minor)
{
    ZVUnitGoal::ResolveUnitReferences(major, minor);
    const auto find = ZVGetGroupPathServices().mFindUnit;
    SetResource(nullptr);
    SetStorage(nullptr);
    if (mSavedResourceId == kNoUnit) {
        // The stand-in of a resource gone from the world: never in it, on no
        // tile's list and invalid, as the one the unbroken game still holds.
        ZVUnitClass* c = mGone.mClass >= 0 ? ZVGetUnitClass(mGone.mClass) : nullptr;
        const auto made = c != nullptr ? StandIns().find(mGone.mId) : StandIns().end();
        if (c == nullptr) {
            // Without a resource the flags stay as saved from 2.58 on.
            if (major < 2 || (major == 2 && minor < kzvGatherFlagsAloneMinor)) mIsGathering = mIsWaiting = 0;
        } else if (made != StandIns().end()) {
            // Another goal held the same resource: the one stand-in serves both.
            SetResource(made->second);
        } else if (mGone.mFull == 0) {
            ZVUnit* standIn = ZVUnit::Create();
            standIn->SetID(mGone.mId);
            standIn->mClass = c;
            standIn->SetTilePosition(mGone.mTileX, mGone.mTileY);
            standIn->mPosition = GE3DPoint(mGone.mPlace[0], mGone.mPlace[1], mGone.mPlace[2]);
            SetResource(standIn);
        } else if (ZVComplexUnit* standIn = ZVComplexUnit::CreateBlank()) {
            RTSPlayer* owner = mGone.mOwner >= 0 ? gWorld.GetPlayer(uint32_t(mGone.mOwner)) : nullptr;
            standIn->SetID(mGone.mId);
            standIn->mClass = c;
            standIn->SetOwner(owner);
            if (const auto upgrade = ZVGetUnitServices().mGetUpgrade; upgrade != nullptr && owner != nullptr)
                standIn->SetStats(upgrade(owner, c->mId));
            standIn->SetTilePosition(mGone.mTileX, mGone.mTileY);
            standIn->mPosition = GE3DPoint(mGone.mPlace[0], mGone.mPlace[1], mGone.mPlace[2]);
            standIn->mLocation.SetX(mGone.mLocation[0]);
            standIn->mLocation.SetY(mGone.mLocation[1]);
            standIn->mLocation.SetZ(mGone.mLocation[2]);
            standIn->mHeading = mGone.mHeading;
            standIn->mHitPoints = mGone.mHitPoints;
            standIn->mResourceAmount = mGone.mAmount;
            SetResource(standIn);
            standIn->ReleaseReference(); // the blank's own: the goal holds it now
        }
        if (mResource != nullptr && made == StandIns().end()) {
            // Only a unit removed from its player's list leaves the world:
            // the one the unbroken game holds is queued for removal still.
            mResource->SetIsQueuedForRemoval(true);
            mResource->Reference();
            StandIns().emplace(mGone.mId, mResource);
        }
    } else {
        // A full unit through the group's look-up; a simple one (a tree, a
        // mine) from the world.
        ZVUnit* r = find != nullptr ? find(mSavedResourceId) : nullptr;
        if (r == nullptr) r = dynamic_cast<ZVUnit*>(gWorld.GetUnit(mSavedResourceId));
        if (r == nullptr) return 3;
        SetResource(r);
    }
    if (mSavedStorageId == kNoUnit) return 0;
    ZVComplexUnit* s = find != nullptr ? find(mSavedStorageId) : nullptr;
    if (s == nullptr) return 3;
    SetStorage(s);
    return 0;
}

void ZVUGGather::ForgetStandIns()
{
    // Each is taken off the list before it is let go, so a release that
    // reaches back here finds the list without it.
    std::map<uint32_t, ZVUnit*>& kept = StandIns();
    while (!kept.empty()) {
        ZVUnit* standIn = kept.begin()->second;
        kept.erase(kept.begin());
        standIn->ReleaseReference();
    }
}

void ZVUGGather::DoWork(ZVComplexUnit* unit)
{
    if (unit == nullptr || mResource == nullptr) return;
    ZVUnit& r = *mResource;
    bool full = false;
    if (r.mHitPoints > 0 && !IsFarm(r)) {
        // A living resource (an animal, a standing tree) is brought down
        // first, blow by blow, as any hit would.
        const RTSPlayer* owner = unit->GetOwner();
        r.TakeDamage(unit, int32_t(std::floor(unit->GetAttack() + 0.5f)),
                     owner != nullptr ? uint32_t(owner->GetPlayerNumber()) : 0u, false, false);
        // A death that took the resource from the goal ends the step.
        if (mResource != &r) return;
    } else {
        // A resource the world holds back (a sabotaged mine) gives nothing
        // for as many work steps as its delay count says.
        const int32_t delay = gWorld.GetRubbleAmount(&r);
        if (delay > 0) {
            gWorld.SetRubbleAmount(&r, delay - 1);
        } else if (r.mResourceAmount > 0) {
            if (r.mResourceAmount <= 1) {
                // The last of a tree falls away from its cutter.
                float h = ZVUUHeadingToTile(unit->GetTileX(), unit->GetTileY(), r.GetTileX(), r.GetTileY()) + kPi * 0.5f;
                if (h < 0.0f) h += 2.0f * kPi;
                if (h > 2.0f * kPi) h -= 2.0f * kPi;
                r.mHeading = h;
            }
            unit->mResourceType = ResourceTypeOf(r);
            unit->mResourceAmount += 1;
            const int32_t extra = GatheringPowerDrain(*unit, r);
            r.ConsumeResource(1 + extra);
            full = unit->mResourceAmount >= Capacity(*unit);
        }
    }
    // An animal's remains are worked as it lives or lies dead.
    if (IsCarcassClass(r)) PlayWorkAnimation(*unit, WorkAnimationFor(r));
    unit->SetGatherPlace(&r);
    // Cutting wood may startle creatures out of the forest.
    if (ResourceTypeOf(r) == kzvResourceWood) r.UpdateForestAfterGathering(*unit);
    UpdateGatherRate(*unit, r);
    // The full gatherer leaves its place in that state, which may be entered
    // at once: nothing may take the place again after.
    if (full) QueueState(*unit, kzvStateNotifyWaitingCitizen);
}

void ZVUGGather::PerformState(ZVComplexUnit* unit)
{
    if (unit == nullptr) return;
    switch (unit->GetStateCode()) {
    case kzvStateGatherResource: {
        const ZVUnitClass* own = unit->GetClass();
        const bool naval = own != nullptr && own->mKind == kNavalCitizenKind;
        if (naval) {
            PlayWorkAnimation(*unit, 11);
            unit->CreateEvent(kNetsOutEvent, 0, mResource, false, true);
        } else if (mResource != nullptr) {
            if (const int32_t kind = WorkAnimationFor(*mResource); kind >= 0) PlayWorkAnimation(*unit, kind);
        }
        if (mResource != nullptr) {
            unit->mResourceType = ResourceTypeOf(*mResource);
            if (!naval) Face(*unit, *mResource);
            UpdateGatherRate(*unit, *mResource);
        }
        unit->ClearWaypoints();
        SetRetryCount(0);
        unit->mActivityCode = kWorkingActivity;
        unit->SetVelocity(0.0f);
        break;
    }
    case kzvStateAddResourceToStorage:
        if (mStorage != nullptr && unit->mResourceAmount > 0) {
            if (gServices.mDeliver != nullptr) {
                const int32_t type = unit->mResourceType, amount = unit->mResourceAmount;
                unit->mResourceAmount = 0;
                gServices.mDeliver(*unit, *mStorage, type, amount);
            } else {
                ZVUUDropOffResources(*unit, *mStorage);
            }
        }
        SetRetryCount(0);
        break;
    case kzvStateFindNewResource: {
        const int32_t type = mResource != nullptr ? ResourceTypeOf(*mResource) : unit->mResourceType;
        SetResource(gServices.mFindNewResource != nullptr ? gServices.mFindNewResource(*unit, mResource, type)
                                                          : nullptr);
        break;
    }
    case kzvStateNotifyWaitingCitizen:
        // Leaving the resource lets a gatherer waiting for a place in;
        // trees and hunted animals take everyone who comes.
        if (mResource != nullptr && ResourceTypeOf(*mResource) != kzvResourceWood &&
            CategoryOf(*mResource) != kHuntedAnimalCategory)
            unit->SetGatherPlace(nullptr);
        SetRetryCount(0);
        mIsGathering = 0;
        break;
    case kzvStateMoveToWaitingArea: {
        // Trees and animals killed for food take everyone who comes; at any
        // other resource a gatherer waits beside it while every place is
        // taken, and one from far off goes to its waiting place first when
        // that lies on its way (no farther from the resource than itself).
        unit->mActivityCode = 0;
        int32_t next = int32_t(kzvStateMoveToResource);
        if (mResource == nullptr) {
            next = int32_t(kzvStateIdle);
        } else if (IsGameAnimal(*mResource)) {
            // A live hunted or herd animal is killed first, by a gatherer
            // that can fight; this goal resumes here once it lies dead. The
            // attack begins as an attack order does, in its first attack
            // state: the walk there is the attack's own.
            ZVComplexUnit* prey = mResource->GetComplexUnit();
            const ZVUnitClass* own = unit->GetClass();
            if (prey != nullptr && prey->mHitPoints > 0 && own != nullptr &&
                own->GetStateByCode(int32_t(kzvStateInitialAttackState)) != nullptr) {
                auto* attack = new ZVUGAttackUnit(unit, prey, IsCommanded());
                unit->AssignGoal(attack, true, 0);
                attack->Begin(unit);
                return; // the goal waits beneath the attack
            }
        } else if (ResourceTypeOf(*mResource) != kzvResourceWood) {
            if (!FindWaitingArea(*unit)) {
                next = int32_t(kzvStateIdle);
            } else if (!IsOpenPositionAvailable(*unit) || IsFarAndTheWaitingAreaOnTheWay(*unit)) {
                mIsGathering = 0;
                mIsWaiting = 1;
                WalkToDestination(*unit);
                break;
            }
        }
        unit->SetState(next);
        unit->RunStateHandler();
        break;
    }
    case kzvStateWaitForOpenPosition: {
        // A computer player's farmer does not wait for a farm another one
        // works: idle, it is given other work by its player.
        const auto computer = ZVGetDropOffHooks().mIsComputerPlayer;
        if (mResource == nullptr || (IsFarm(*mResource) && computer != nullptr && computer(unit->GetOwner()))) {
            unit->SetState(int32_t(kzvStateIdle));
            unit->RunStateHandler();
            break;
        }
        mIsGathering = 0;
        if (unit->mAnimation != 7 && unit->mAnimation != 8) {
            unit->mActivityCode = kWaitingActivity;
            Face(*unit, *mResource);
            unit->ClearWaypoints();
            unit->SetVelocity(0.0f);
        }
        break;
    }
    case kzvStateMoveToResource:
        if (mResource != nullptr && unit->mResourceAmount > 0 && unit->mResourceType != ResourceTypeOf(*mResource))
            unit->mResourceAmount = 0;
        if (mResource != nullptr && ResourceTypeOf(*mResource) == kzvResourceWood && !HasWorkingPoint(*unit, *mResource)) {
            // Every place at the tree is taken: a tree of the same forest on
            // the way home is cut instead.
            if (ZVUnit* tree = FindTreeOfTheSameForest(*unit, *mResource)) SetResource(tree);
        } else if (mResource != nullptr && CategoryOf(*mResource) != kHuntedAnimalCategory) {
            // The place at the resource is taken from here on, so that
            // those who come after wait while it is walked to.
            unit->SetGatherPlace(mResource);
        }
        unit->mActivityCode = 0;
        mIsWaiting = 0;
        mIsGathering = 1;
        if (mResource != nullptr && !ZVUUIsWithinGatherReach(*unit, *mResource)) WalkToDestination(*unit);
        break;
    case kzvStateFindFarm: {
        // The farm-growing buildings the spent farm belongs to (nearest
        // first) are asked in turn for a free farm of the player around
        // them, and then the rings around the spent farm itself. The first
        // farm found becomes the farmer's work (this goal ends there).
        if (mResource == nullptr || mResource->GetComplexUnit() == nullptr) break;
        ZVComplexUnit* spent = mResource->GetComplexUnit();
        std::vector<ZVComplexUnit*> around;
        ZVUUScanSurroundingTiles(*spent, around);
        around.push_back(spent);
        ZVComplexUnit* found = nullptr;
        for (size_t i = 0; i < around.size() && found == nullptr; ++i)
            for (int32_t ring = 1; found == nullptr && ring <= ZVUUGetSearchStepCount();) {
                ZVComplexUnit* farm = ZVUUFindFarmNear(*around[i], true, ring);
                if (farm == nullptr) break;
                if (farm != spent) found = farm;
            }
        if (found != nullptr) ZVUUSendToWork(found, unit, false);
        return; // the goal may be gone
    }
    case kzvStateFindStorage:
        if (mStorage == nullptr || mStorage->mHitPoints <= 0)
            SetStorage(gServices.mNextStorage != nullptr ? gServices.mNextStorage(*unit, nullptr) : nullptr);
        break;
    case kzvStateMoveToStorage: {
        unit->mActivityCode = 0;
        mIsGathering = 0;
        mIsWaiting = 0;
        // On the way home a gatherer helps finish a storage of its own
        // player going up near by (the nearest it sees, when nearer than the
        // present storage); it carries its load there once it stands.
        const ZVUnitClass* own = unit->GetClass();
        const bool naval = own != nullptr && own->mKind == kNavalCitizenKind;
        auto* player = dynamic_cast<ZVPlayer*>(unit->GetOwner());
        if (!naval && player != nullptr && (mResource == nullptr || !IsFarm(*mResource))) {
            const int32_t classA = player->GetCivSpecificUnitClassID(kStorageDefineA);
            const int32_t classB = player->GetCivSpecificUnitClassID(kStorageDefineB);
            const GE3DPoint here(unit->mLocation.GetX(), unit->mLocation.GetY(), 0.0f);
            const auto distance = [&](const ZVComplexUnit& s) {
                const float dx = s.GetPosition3D().GetX() - here.GetX(), dy = s.GetPosition3D().GetY() - here.GetY();
                return dx * dx + dy * dy;
            };
            ZVUnitList seen;
            ZVUUCollectUnitsInRadiusByTiles(here.GetX(), here.GetY(), unit->GetLineOfSight(), seen);
            for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
                ZVComplexUnit* s = *it;
                const ZVUnitClass* c = s != nullptr ? s->GetClass() : nullptr;
                if (c == nullptr || (c->mId != classA && c->mId != classB) || s->GetOwner() != unit->GetOwner() ||
                    !UnderConstruction(*s))
                    continue;
                if (mStorage != nullptr && s != mStorage && distance(*s) >= distance(*mStorage)) continue;
                SetStorage(s);
                HandBuildGoal(*unit, *s, IsCommanded());
                return;
            }
        }
        if (mStorage != nullptr && UnderConstruction(*mStorage)) {
            HandBuildGoal(*unit, *mStorage, IsCommanded());
            return;
        }
        if (mStorage != nullptr && !ZVUUIsWithinWorkReach(*unit, *mStorage)) WalkToDestination(*unit);
        break;
    }
    default: break;
    }
}

bool ZVUGGather::IsFarAndTheWaitingAreaOnTheWay(const ZVComplexUnit& unit) const
{
    if (mResource == nullptr) return false;
    const GE3DPoint& at = mResource->GetPosition3D();
    const GE3DPoint here(unit.mLocation.GetX(), unit.mLocation.GetY(), unit.mLocation.GetZ());
    const float far = here.DistanceToSquared(at);
    return far > kFarFromResource && mWaitingArea.DistanceToSquared(at) <= far;
}

bool ZVUGGather::IsOpenPositionAvailable(const ZVComplexUnit& unit) const
{
    if (mResource == nullptr) return false;
    int32_t limit = 1;
    if (!IsFarm(*mResource)) {
        const ZVUnitClass* c = unit.GetClass();
        const float radius = c != nullptr ? std::fabs(c->GetRadius()) : 0.0f;
        // A gatherer without a size takes a tile of its own.
        const int32_t perTile = radius > 0.0f ? std::max(int32_t(std::floor(1.0f / radius + 0.5f)), 1) : 1;
        const int32_t x = mResource->GetTileX(), y = mResource->GetTileY(), size = FootprintOf(*mResource);
        ZVTileList sides, corners;
        ZVUUCollectTilesAroundSquare(x, y, size, sides);
        ZVUUListTilesAroundSquareWithCorners(true, x, y, size, corners);
        limit = int32_t(sides.size()) * perTile + int32_t(corners.size());
        const ZVMap* map = ZVGetUnitServices().mMap;
        for (const ZVTileList* list : {&sides, &corners})
            for (const ZVTilePoint& t : *list) {
                if (map == nullptr || t.x < 0 || t.y < 0 || map->GetGameTileAt((unsigned long)t.x, (unsigned long)t.y) == nullptr) {
                    --limit;
                    continue;
                }
                ZVUnitList on;
                ZVUUCollectUnitsOnTile(t.x, t.y, on, true);
                // A unit that is not a gatherer and bars the way takes a place.
                for (const ZVComplexUnit* u : on)
                    if (u != nullptr && u != &unit && !IsCitizenClass(u->GetClass()) && !u->IsPassableFor(&unit)) --limit;
            }
    }
    if (const auto most = ZVGetWaitingGathererHooks().mGatherersPerResource) limit = std::min(limit, most(unit.GetOwner()));
    // A gatherer that holds a place there already keeps it.
    const int32_t others = gWorld.GetGathererCount(mResource) - (unit.HoldsGatherPlaceAt(*mResource) ? 1 : 0);
    return others < limit;
}

bool ZVUGGather::FindWaitingArea(ZVComplexUnit& unit)
{
    if (mResource == nullptr || unit.GetClass() == nullptr) return false;
    ZVTileList tiles;
    ZVUUAppendTilesAroundSquareWithCorners(true, mResource->GetTileX(), mResource->GetTileY(), FootprintOf(*mResource),
                                           tiles, false);
    const float ux = unit.mLocation.GetX(), uy = unit.mLocation.GetY();
    const auto far = [&](const ZVTilePoint& t) {
        const float dx = float(t.x) - ux, dy = float(t.y) - uy;
        return dx * dx + dy * dy;
    };
    std::stable_sort(tiles.begin(), tiles.end(),
                     [&](const ZVTilePoint& a, const ZVTilePoint& b) { return far(a) < far(b); });
    // A tile is taken first when it lies on the resource's side of the map
    // analysis: in its sub-sector, under the gatherer, or in a neighbouring
    // sub-sector of a kind the gatherer may cross. The others (beyond a
    // cliff, a wall or water) are tried only when none of these has room.
    const ZVAIPathSubSector* home = gAIContinentManager.GetPathSubSectorAt(mResource->GetTileX(), mResource->GetTileY());
    uint8_t kinds[ZVAIAStarPathGraphGoal::kKindCount] = {};
    ZVAIAStarPathGraphGoal::sFillAllowedKinds(unit, kinds);
    const auto candidate = [&](const ZVTilePoint& t) {
        if (t.x == unit.GetTileX() && t.y == unit.GetTileY()) return true;
        const ZVAIPathSubSector* sub = gAIContinentManager.GetPathSubSectorAt(t.x, t.y);
        if (sub == home) return true;
        return sub != nullptr && home != nullptr && home->IsNeighbour(sub) && sub->mKind >= 0 &&
               sub->mKind < int32_t(ZVAIAStarPathGraphGoal::kKindCount) && kinds[sub->mKind] != 0;
    };
    const ZVMap* map = ZVGetUnitServices().mMap;
    const auto tryTile = [&](const ZVTilePoint& t) {
        if (map == nullptr || t.x < 0 || t.y < 0 || map->GetGameTileAt((unsigned long)t.x, (unsigned long)t.y) == nullptr)
            return false;
        GE3DPoint spot;
        if (!ZVUUFindFreeSpotInTile(&unit, *unit.GetClass(), unit.GetTileX(), unit.GetTileY(), 1, t.x, t.y, true, spot,
                                    nullptr, 0.0f))
            return false;
        GE3DPoint ground;
        if (map->GetTilePoint((unsigned long)t.x, (unsigned long)t.y, ground)) spot.SetZ(ground.GetZ());
        mWaitingArea = spot;
        return true;
    };
    ZVTileList setAside;
    for (const ZVTilePoint& t : tiles) {
        if (!candidate(t)) {
            setAside.push_back(t);
            continue;
        }
        if (tryTile(t)) return true;
    }
    for (const ZVTilePoint& t : setAside)
        if (tryTile(t)) return true;
    return false;
}

namespace {

bool Filled(ZVComplexUnit* u, ZVUnitGoal*) { return u != nullptr && u->mResourceAmount >= Capacity(*u); }
bool Empty(ZVComplexUnit* u, ZVUnitGoal*) { return u != nullptr && u->mResourceAmount == 0; }
bool HasResource(ZVComplexUnit*, ZVUnitGoal* g) { return Of(g) != nullptr && Of(g)->GetResource() != nullptr; }
bool HasStorage(ZVComplexUnit*, ZVUnitGoal* g) { return Of(g) != nullptr && Of(g)->GetStorage() != nullptr; }
bool Depleted(ZVComplexUnit*, ZVUnitGoal* g)
{
    const ZVUnit* r = Of(g) != nullptr ? Of(g)->GetResource() : nullptr;
    return r == nullptr || r->mResourceAmount <= 0;
}
bool StorageGone(ZVComplexUnit*, ZVUnitGoal* g)
{
    const ZVComplexUnit* s = Of(g) != nullptr ? Of(g)->GetStorage() : nullptr;
    return s == nullptr || s->mHitPoints <= 0;
}
bool IsTree(ZVComplexUnit*, ZVUnitGoal* g)
{
    const ZVUnit* r = Of(g) != nullptr ? Of(g)->GetResource() : nullptr;
    return r != nullptr && ResourceTypeOf(*r) == kzvResourceWood;
}
// Within four tiles of its resource a gatherer may wait where it stands.
bool NearTheResource(const ZVComplexUnit& u, const ZVUnit& r)
{
    const float dx = u.mLocation.GetX() - r.GetPosition3D().GetX(), dy = u.mLocation.GetY() - r.GetPosition3D().GetY();
    return dx * dx + dy * dy < 16.0f;
}
bool AtResource(ZVComplexUnit* u, ZVUnitGoal* g)
{
    const ZVUGGather* gather = Of(g);
    const ZVUnit* r = gather != nullptr ? gather->GetResource() : nullptr;
    return u != nullptr && r != nullptr && (ZVUUIsWithinGatherReach(*u, *r) || WalkDone(*u, gather->GetActualDestination()));
}
// On contact a land gatherer turns to the resource.
bool ResourceInReach(ZVComplexUnit* u, ZVUnitGoal* g)
{
    const ZVUnit* r = Of(g) != nullptr ? Of(g)->GetResource() : nullptr;
    if (u == nullptr || r == nullptr || !ZVUUIsWithinGatherReach(*u, *r)) return false;
    if (u->GetClass() == nullptr || u->GetClass()->mKind != kNavalCitizenKind) Face(*u, *r);
    return true;
}
bool AtStorage(ZVComplexUnit* u, ZVUnitGoal* g)
{
    const ZVUGGather* gather = Of(g);
    const ZVComplexUnit* s = gather != nullptr ? gather->GetStorage() : nullptr;
    return u != nullptr && s != nullptr && (ZVUUIsWithinWorkReach(*u, *s) || WalkDone(*u, gather->GetActualDestination()));
}
bool StorageInReach(ZVComplexUnit* u, ZVUnitGoal* g)
{
    const ZVComplexUnit* s = Of(g) != nullptr ? Of(g)->GetStorage() : nullptr;
    return u != nullptr && s != nullptr && ZVUUIsWithinWorkReach(*u, *s);
}
bool ToResource(ZVComplexUnit*, ZVUnitGoal* g) { return Of(g) != nullptr && Of(g)->IsGathering(); }
bool ToStorage(ZVComplexUnit*, ZVUnitGoal* g) { return Of(g) != nullptr && !Of(g)->IsGathering() && !Of(g)->IsWaiting(); }
bool ToWaitingArea(ZVComplexUnit*, ZVUnitGoal* g) { return Of(g) != nullptr && Of(g)->IsWaiting(); }
// On the waiting place's tile, or at the end of the walk there close to
// the resource: the place may lie on the edge of its tile, where a walk
// from that side ends just short of it, or other gatherers waiting there
// may hold the walk off it. Either would leave the gatherer standing beside
// the place for ever, never asking for a free place at the resource. (A
// walk not yet given its way has no waypoints either: far off, the
// gatherer is still on its way.)
bool AtWaitingArea(ZVComplexUnit* u, ZVUnitGoal* g)
{
    const ZVUGGather* gather = Of(g);
    if (u == nullptr || gather == nullptr) return false;
    const GE3DPoint& place = gather->GetWaitingArea();
    if (u->GetTileX() == int32_t(std::floor(place.GetX() + 0.5f)) &&
        u->GetTileY() == int32_t(std::floor(place.GetY() + 0.5f)))
        return true;
    const ZVUnit* r = gather->GetResource();
    return gather->IsWaiting() && r != nullptr && WalkDone(*u, place) && NearTheResource(*u, *r);
}
bool OpenPosition(ZVComplexUnit* u, ZVUnitGoal* g) { return u != nullptr && Of(g) != nullptr && Of(g)->IsOpenPositionAvailable(*u); }
// No way leads to the goal's target: the resource while gathering, else the
// storage, else the waiting place while waiting. The script then gives the
// target up (a gatherer would otherwise stand before it for ever).
bool CannotPath(ZVComplexUnit* u, ZVUnitGoal* g)
{
    const ZVUGGather* gather = Of(g);
    if (u == nullptr || gather == nullptr || gServices.mCanReach == nullptr) return false;
    const ZVUnit* target = gather->IsGathering() ? gather->GetResource() : gather->GetStorage();
    int32_t x = 0, y = 0;
    if (target != nullptr) {
        x = target->GetTileX();
        y = target->GetTileY();
    } else if (gather->IsWaiting()) {
        const GE3DPoint& place = gather->GetWaitingArea();
        x = int32_t(std::floor(place.GetX() + 0.5f));
        y = int32_t(std::floor(place.GetY() + 0.5f));
    } else {
        return false;
    }
    return !gServices.mCanReach(*u, x, y);
}

// The target of the leg: the resource while gathering, else the storage.
const ZVUnit* LegTarget(const ZVUGGather& g)
{
    return g.IsGathering() ? g.GetResource() : static_cast<const ZVUnit*>(g.GetStorage());
}
bool WallInTheWay(ZVComplexUnit* u, ZVUnitGoal* g)
{
    const ZVUnit* target = u != nullptr && Of(g) != nullptr ? LegTarget(*Of(g)) : nullptr;
    if (target == nullptr) return false;
    ZVUnit* wall = nullptr;
    int32_t x = 0, y = 0;
    return ZVUUFindWallBetweenTiles(u->GetTileX(), u->GetTileY(), target->GetTileX(), target->GetTileY(), wall, x, y);
}
// A land citizen's resource stands on land, a naval citizen's on deep
// water; either way in the citizen's region and still to be worked at.
bool Accessible(ZVComplexUnit* u, ZVUnitGoal* g)
{
    const ZVUnit* r = Of(g) != nullptr ? Of(g)->GetResource() : nullptr;
    const ZVUnitClass* c = u != nullptr ? u->GetClass() : nullptr;
    if (r == nullptr || c == nullptr || (c->mKind != kLandCitizenKind && c->mKind != kNavalCitizenKind)) return false;
    const RTSTile* tile = TileAt(r->GetTileX(), r->GetTileY());
    if (tile == nullptr) return false;
    const bool water = tile->GetTerrainKind() == krtsKindDeepWater;
    if (water != (c->mKind == kNavalCitizenKind)) return false;
    return ZVIsInSameRegion(*u, *r) && MayWorkAt(*u, *r);
}
bool Farmer(ZVComplexUnit*, ZVUnitGoal* g)
{
    const ZVUnit* r = Of(g) != nullptr ? Of(g)->GetResource() : nullptr;
    return r != nullptr && IsFarm(*r);
}
// Where the unit stands will do to wait: near the resource, on a tile
// beside it, with room for the unit on its tile.
bool CanWaitHere(ZVComplexUnit* u, ZVUnitGoal* g)
{
    const ZVUnit* r = Of(g) != nullptr ? Of(g)->GetResource() : nullptr;
    if (u == nullptr || r == nullptr || u->GetClass() == nullptr) return false;
    if (!NearTheResource(*u, *r)) return false;
    ZVTileList around;
    ZVUUAppendTilesAroundSquareWithCorners(true, r->GetTileX(), r->GetTileY(), FootprintOf(*r), around, false);
    const auto beside = std::find_if(around.begin(), around.end(), [&](const ZVTilePoint& t) {
        return t.x == u->GetTileX() && t.y == u->GetTileY();
    });
    if (beside == around.end()) return false;
    GE3DPoint spot;
    return ZVUUFindFreeSpotInTile(u, *u->GetClass(), u->GetTileX(), u->GetTileY(), 1, u->GetTileX(), u->GetTileY(), true,
                                  spot, nullptr, 0.0f);
}
// Whether a spent resource is replaced by another of its kind near by:
// trees, moving resources and herd animals are; farms, mines and bushes are
// not (none, too: there is nothing to go on from).
bool SearchAgain(ZVComplexUnit*, ZVUnitGoal* g)
{
    const ZVUnit* r = Of(g) != nullptr ? Of(g)->GetResource() : nullptr;
    if (r == nullptr) return true;
    const ZVUnitClass* c = r->GetClass();
    return ResourceTypeOf(*r) == kzvResourceWood ||
           (c != nullptr && (c->mMaxVelocity > 0.0f || c->mUnitType == kHerdAnimalCategory));
}

} // namespace

ZVUnitGoal::ConditionTest ZVUGGather::GetConditionTest(uint32_t code) const
{
    switch (code) {
    case kzvConditionArrivedAtResource: return &AtResource;
    case kzvConditionResourceInRange: return &ResourceInReach;
    case kzvConditionArrivedAtStorage: return &AtStorage;
    case kzvConditionStorageInRange: return &StorageInReach;
    case kzvConditionResourceCapacityFilled: return &Filled;
    case kzvConditionResourceCapacityEmpty: return &Empty;
    case kzvConditionNewResourceFound: return &HasResource;
    case kzvConditionResourceDepleted: return &Depleted;
    case kzvConditionStorageFound: return &HasStorage;
    case kzvConditionStorageDestroyed: return &StorageGone;
    case kzvConditionResourceTargetIsTree: return &IsTree;
    case kzvConditionGoalIsDropoffOnly:
        return [](ZVComplexUnit*, ZVUnitGoal* g) { return Of(g) != nullptr && Of(g)->mIsDropoffOnly != 0; };
    case kzvConditionGoalIsResource: return &ToResource;
    case kzvConditionGoalIsStorage: return &ToStorage;
    case kzvConditionGoalIsWaitingArea: return &ToWaitingArea;
    case kzvConditionWaitingAreaInRange: return &AtWaitingArea;
    case kzvConditionOpenPositionAvailable: return &OpenPosition;
    case kzvConditionCannotPathToTarget: return &CannotPath;
    case kzvConditionGatherBlockedByWall: return &WallInTheWay;
    case kzvConditionResourceAccessible: return &Accessible;
    case kzvConditionImAFarmer: return &Farmer;
    // Asked only after the farm search: one that found a farm gave the
    // farmer its new work, and this goal with it, so any goal still asking
    // found none.
    case kzvConditionFarmNotFound: return [](ZVComplexUnit*, ZVUnitGoal*) { return true; };
    case kzvConditionCanUseThisTileAsWaitingArea: return &CanWaitHere;
    case kzvConditionSearchForNewSourceOfCurrentResource: return &SearchAgain;
    default: return ZVUnitGoal::GetConditionTest(code);
    }
}

uint32_t ZVUGGather::GetChecksum() const
{
    const auto bits = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    };
    uint32_t sum = bits(mWaitingArea.GetX()) + bits(mWaitingArea.GetY()) + bits(mWaitingArea.GetZ()) +
                   bits(mDestination.GetX()) + bits(mDestination.GetY()) + bits(mDestination.GetZ());
    // As the saved record holds it: a resource or storage that has left the
    // game counts as none, and without a resource the unit neither gathers
    // nor waits; a loaded game, whose goal is made from that record, sums
    // alike.
    const bool resource = mResource != nullptr && mResource->GetIsValid();
    sum += resource ? mResource->GetID() : 0;
    sum += mStorage != nullptr && mStorage->GetIsValid() ? mStorage->GetID() : 0;
    if (resource) sum += uint32_t(mIsWaiting == 1) + uint32_t(mIsGathering == 1);
    return sum;
}

void ZVUGGather::DumpOOSInformation(std::FILE* out) const
{
    if (out == nullptr) return;
    const char* axes[] = {"X", "Y", "Z"};
    const float waiting[] = {mWaitingArea.GetX(), mWaitingArea.GetY(), mWaitingArea.GetZ()};
    const float destination[] = {mDestination.GetX(), mDestination.GetY(), mDestination.GetZ()};
    for (int i = 0; i < 3; ++i)
        std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGGather - Waiting Area %s: %6.6f\n", axes[i], double(waiting[i]));
    for (int i = 0; i < 3; ++i)
        std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGGather - Actual Destination %s: %6.6f\n", axes[i],
                     double(destination[i]));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGGather - Resource Target ID: #%08x\n", IdOf(mResource));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGGather - Storage Target ID: #%08x\n", IdOf(mStorage));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGGather - Gathering Flag %d\n", int(mIsGathering == 1));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGGather - Waiting Flag %d\n", int(mIsWaiting == 1));
}

long ZVUGGather::VisitFields(ZVArchive& a, uint32_t major, uint32_t minor)
{
    ZVUnitGoal::VisitFields(a, major, minor);
    uint8_t gathering = mIsGathering, waiting = mIsWaiting;
    if (!a.IsReading()) {
        const bool resource = mResource != nullptr && mResource->GetIsValid();
        mSavedResourceId = resource ? mResource->GetID() : kNoUnit;
        mSavedStorageId = mStorage != nullptr && mStorage->GetIsValid() ? mStorage->GetID() : kNoUnit;
        // A gone resource kept as a stand-in keeps the goal's flags too; from
        // 2.58 on a goal whose resource has left it keeps them as well (a
        // waiting gatherer works at no storage, and its moves end apart).
        const bool kept = (mResource != nullptr && mResource->GetClass() != nullptr && major == 2 && minor >= 51) ||
                          (mResource == nullptr && (major > 2 || (major == 2 && minor >= kzvGatherFlagsAloneMinor)));
        if (!resource && !kept) gathering = waiting = 0;
    }
    a.U32("Resource", mSavedResourceId);
    a.U32("Storage", mSavedStorageId);
    a.Bool("Gathering", gathering);
    float w[3] = {mWaitingArea.GetX(), mWaitingArea.GetY(), mWaitingArea.GetZ()};
    for (float& v : w) a.F32("Waiting Area", v);
    a.Bool("Waiting", waiting);
    float d[3] = {mDestination.GetX(), mDestination.GetY(), mDestination.GetZ()};
    for (float& v : d) a.F32("Destination", v);
    a.Bool("Dropoff Only", mIsDropoffOnly);
    if (major > 2 || (major == 2 && minor >= 51)) {
        GoneResource gone;
        if (!a.IsReading() && mResource != nullptr && !mResource->GetIsValid() && mResource->GetClass() != nullptr) {
            gone.mId = mResource->GetID();
            gone.mClass = mResource->GetClass()->mId;
            gone.mTileX = mResource->GetTileX();
            gone.mTileY = mResource->GetTileY();
            const GE3DPoint& p = mResource->GetPosition3D();
            gone.mPlace[0] = p.GetX();
            gone.mPlace[1] = p.GetY();
            gone.mPlace[2] = p.GetZ();
            if (const ZVComplexUnit* full = mResource->GetComplexUnit()) {
                gone.mFull = 1;
                const RTSPlayer* owner = full->GetOwner();
                gone.mOwner = owner != nullptr ? int32_t(owner->GetPlayerNumber()) : -1;
                gone.mHitPoints = full->mHitPoints;
                gone.mAmount = full->mResourceAmount;
                gone.mHeading = full->mHeading;
                gone.mLocation[0] = full->mLocation.GetX();
                gone.mLocation[1] = full->mLocation.GetY();
                gone.mLocation[2] = full->mLocation.GetZ();
            }
        }
        a.I32("Gone Resource Class", gone.mClass);
        if (gone.mClass >= 0) {
            a.U32("Gone Resource", gone.mId);
            a.I32("Gone Resource Tile X", gone.mTileX);
            a.I32("Gone Resource Tile Y", gone.mTileY);
            for (float& v : gone.mPlace) a.F32("Gone Resource Place", v);
            a.Bool("Gone Resource Full", gone.mFull);
            if (gone.mFull != 0) {
                a.I32("Gone Resource Owner", gone.mOwner);
                a.I32("Gone Resource Hit Points", gone.mHitPoints);
                a.I32("Gone Resource Amount", gone.mAmount);
                a.F32("Gone Resource Heading", gone.mHeading);
                for (float& v : gone.mLocation) a.F32("Gone Resource Location", v);
            }
        }
        if (a.IsReading() && !a.Failed()) {
            // A place off any map a game can have is damage.
            constexpr int32_t kFarthestTile = 65536;
            constexpr int32_t kMostPlayers = 16;
            const auto offAnyMap = [](float v) { return !std::isfinite(v) || std::fabs(v) > float(kFarthestTile); };
            for (float v : gone.mPlace)
                if (offAnyMap(v)) a.Fail();
            for (float v : gone.mLocation)
                if (offAnyMap(v)) a.Fail();
            if (gone.mClass >= 0 && (gone.mTileX < 0 || gone.mTileY < 0 || gone.mTileX >= kFarthestTile ||
                                     gone.mTileY >= kFarthestTile))
                a.Fail();
            if (gone.mOwner < -1 || gone.mOwner >= kMostPlayers || gone.mHitPoints < 0 || gone.mAmount < 0 ||
                !std::isfinite(gone.mHeading))
                a.Fail();
            if (!a.Failed()) mGone = gone;
        }
    }
    if (a.IsReading() && !a.Failed()) {
        mIsGathering = gathering;
        mIsWaiting = waiting;
        mWaitingArea = GE3DPoint(w[0], w[1], w[2]);
        mDestination = GE3DPoint(d[0], d[1], d[2]);
    }
    return a.Result();
}

void ZVUGGather::Register() { ZVRegisterGoalType(kzvGoalGather, &ZVUGGather::MakeDefault); }
