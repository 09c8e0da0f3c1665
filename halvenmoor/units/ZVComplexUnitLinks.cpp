// How full units point at each other besides cargo: escorts and their
// followers, linked pairs, attached units, single counted references, the
// hold that freezes a unit, and the replacement of one unit by another in
// all of these.

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GEModel.h"

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUUPatrolRoute.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/orders/ZVUUWorkOrders.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVWUnitsOffMapInfo.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVUnitSet.h"

namespace {

// The sound of a held unit let out when its time is up.
constexpr size_t kEjectSound = 388;

} // namespace

// ---- escorts ----

bool ZVComplexUnit::IsFollower(const ZVComplexUnit* unit) const
{
    return unit != nullptr && std::find(mFollowers.begin(), mFollowers.end(), unit) != mFollowers.end();
}

void ZVComplexUnit::AddFollower(ZVComplexUnit* unit)
{
    if (unit == nullptr || IsFollower(unit)) return;
    unit->Reference();
    mFollowers.push_back(unit);
}

void ZVComplexUnit::RemoveFollower(ZVComplexUnit* unit)
{
    auto it = std::find(mFollowers.begin(), mFollowers.end(), unit);
    if (it == mFollowers.end()) return;
    mFollowers.erase(it);
    unit->ReleaseReference();
}

void ZVComplexUnit::SetFollowedUnit(ZVComplexUnit* leader)
{
    if (leader == this) leader = nullptr; // a unit never escorts itself
    // Hold this unit while it leaves: the old leader's list may hold the
    // last reference.
    Reference();
    if (ZVComplexUnit* old = mFollowedUnit.Get()) old->RemoveFollower(this);
    if (leader != nullptr) leader->AddFollower(this);
    mFollowedUnit.Set(leader);
    ReleaseReference();
}

void ZVComplexUnit::MoveFollowersTo(ZVComplexUnit* leader)
{
    if (leader == this) return;
    while (!mFollowers.empty()) {
        ZVComplexUnit* follower = mFollowers.front();
        follower->SetFollowedUnit(leader);
        // A follower that did not name this unit as its leader (a crafted
        // saved game) still leaves the list.
        if (!mFollowers.empty() && mFollowers.front() == follower) RemoveFollower(follower);
    }
}

// ---- linked pairs and attachment ----

void ZVComplexUnit::SetLinkedParent(ZVComplexUnit* parent)
{
    if (parent == this) parent = nullptr;
    if (ZVComplexUnit* old = mLinkedParent.Get(); old != nullptr && old->mLinkedChild.Get() == this)
        old->mLinkedChild.Set(nullptr);
    mLinkedParent.Set(parent);
    if (parent != nullptr) parent->mLinkedChild.Set(this);
}

void ZVComplexUnit::SetAttachedTo(ZVComplexUnit* parent)
{
    if (parent == nullptr || mAttachedTo.Get() == parent) return;
    mAttachedTo.Set(parent);
}

void ZVComplexUnit::AttachUnit(ZVComplexUnit* unit)
{
    if (unit == nullptr || unit == this) return;
    unit->SetAttachedTo(this);
    if (std::find(mAttachedUnits.begin(), mAttachedUnits.end(), unit) != mAttachedUnits.end()) return;
    unit->Reference();
    mAttachedUnits.push_back(unit);
    std::stable_sort(mAttachedUnits.begin(), mAttachedUnits.end(),
                     [](const ZVComplexUnit* a, const ZVComplexUnit* b) { return a->mGrowthRate < b->mGrowthRate; });
}

void ZVComplexUnit::AddAttachedUnit(ZVComplexUnit* unit) { AttachUnit(unit); }

bool ZVComplexUnit::DetachUnit(ZVComplexUnit* unit)
{
    auto it = std::find(mAttachedUnits.begin(), mAttachedUnits.end(), unit);
    if (it == mAttachedUnits.end()) return false;
    mAttachedUnits.erase(it);
    unit->ReleaseReference();
    return true;
}

// ---- single references ----

void ZVComplexUnit::SetHomeAirport(ZVComplexUnit* airport) { mRefC.Set(airport); }

void ZVComplexUnit::SetProducedUnit(ZVComplexUnit* unit)
{
    if (unit == nullptr || unit == mProducedUnit.Get()) return;
    mProducedUnit.Set(unit);
}

void ZVComplexUnit::SetRefL(ZVComplexUnit* unit) { mRefL.Set(unit); }

void ZVComplexUnit::SetRefJ(ZVComplexUnit* unit) { mRefJ.Set(unit); }

void ZVComplexUnit::SetObjectRef(ZVComplexUnit* unit) { mObjectRef.Set(unit); }

void ZVComplexUnit::SetModelOverride(GEModel* model)
{
    if (model != nullptr) model->Reference();
    if (mModelOverride != nullptr) mModelOverride->Dereference();
    mModelOverride = model;
    mModel = model;
}

// ---- hold ----

size_t ZVComplexUnit::CollectAttackersInRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                              std::vector<ZVComplexUnit*>& attackers, const ZVComplexUnit* target,
                                              bool unique)
{
    ZVMap* map = ZVGetUnitServices().mMap;
    const RTSRegionTable<ZVComplexUnit*>* regions = map != nullptr ? map->GetUnitRegions() : nullptr;
    if (regions == nullptr || target == nullptr) return attackers.size();
    const int32_t low = std::min(top, bottom), high = std::max(top, bottom);
    if (right < 0 || high < 0 || left > right) return attackers.size();
    const int32_t size = regions->GetRegionSize();
    // The regions the rectangle meets, each walked from its last unit to its
    // first; a unit counts when its tile, or for a wide class any tile of
    // its footprint, lies in the rectangle.
    bool large = false;
    for (int32_t rx = std::max(left, 0) / size; rx <= right / size; ++rx)
        for (int32_t ry = std::max(low, 0) / size; ry <= high / size; ++ry) {
            const RTSRegion<ZVComplexUnit*>* cell = regions->GetRegionAt(U2DPoint<long>(rx, ry));
            if (cell == nullptr) continue;
            for (size_t i = cell->size(); i-- > 0;) {
                ZVComplexUnit* u = (*cell)[i];
                if (u == nullptr || u->mHitPoints <= 0) continue;
                const int32_t side = u->mClass != nullptr ? std::max(u->mClass->mTileSize, 1) : 1;
                const int32_t x = u->GetTileX(), y = u->GetTileY();
                if (x + side - 1 < left || x > right || y + side - 1 < low || y > high) continue;
                const ZVUnitGoal* goal = u->GetFirstRealGoal();
                if (goal == nullptr || goal->GetType() != kzvGoalAttackUnit) continue;
                if (static_cast<const ZVUGAttackUnit*>(goal)->GetTarget() != target) continue;
                if (side >= 2) large = true;
                attackers.push_back(u);
            }
        }
    if (unique && large) {
        std::vector<ZVComplexUnit*> once;
        for (ZVComplexUnit* u : attackers)
            if (std::find(once.begin(), once.end(), u) == once.end()) once.push_back(u);
        attackers.swap(once);
    }
    return attackers.size();
}

void ZVComplexUnit::SetHeld(bool held)
{
    const uint8_t h = held ? 1 : 0;
    if (mHeld != h) {
        mHeld = h;
        // A held airport takes no aircraft until it is released.
        if (auto* owner = dynamic_cast<ZVPlayer*>(GetOwner())) {
            if (h != 0)
                owner->LeaveAirTrafficControl(*this);
            else
                owner->JoinAirTrafficControl(*this);
        }
    }
    if (h != 0 && GetTileX() != krtsOffMap) {
        // Whoever was attacking the unit stops and looks for something else.
        std::vector<ZVComplexUnit*> attackers;
        const int32_t x = GetTileX(), y = GetTileY();
        CollectAttackersInRect(std::max(x - 12, 0), std::max(y - 12, 0), x + 12, y + 12, attackers, this, true);
        for (size_t i = attackers.size(); i-- > 0;)
            if (auto* owner = dynamic_cast<ZVPlayer*>(attackers[i]->GetOwner()))
                owner->AddUnitStateChange(ZVPUnitStateChange(ZVPUnitStateChange::kSetState, attackers[i], 5000));
    }
    mStateEvaluationOn = (mHeld == 0 && !mFlags.Test(12)) ? 1 : 0;
}

void ZVComplexUnit::Unfreeze()
{
    mDeletable = 1;
    SetHeld(false);
    mSelectable = 1;
}

// ---- cargo by id, replacement, ejection and garrison points ----

int32_t ZVComplexUnit::GetCargoSizeIn(const ZVComplexUnit& unit) const
{
    // The town building that shelters the owner's citizens is no fortress
    // here, whatever its kind.
    constexpr uint32_t kTownBuildingDefine = 28;
    constexpr uint32_t kHalvedGarrisonFlag = 52;
    const RTSPlayer* owner = unit.GetOwner();
    if (mClass == nullptr || mClass->mKind != 29) return GetCargoSize(unit);
    if (const auto* player = dynamic_cast<const ZVPlayer*>(owner);
        player != nullptr && player->GetCivSpecificUnitClassID(kTownBuildingDefine) == mClass->mId)
        return GetCargoSize(unit);
    const int32_t size = unit.mClass != nullptr ? std::max(unit.mClass->mOccupancy, 0) : 0;
    const bool citizen = unit.mClass != nullptr && (unit.mClass->mKind == 6 || unit.mClass->mKind == 22);
    const auto* resources = dynamic_cast<const ZVPlayerResources*>(owner);
    if (!citizen && resources != nullptr && resources->HasAbilityFlag(kHalvedGarrisonFlag)) return size / 2;
    return size;
}

ZVComplexUnit* ZVComplexUnit::UnloadCargoUnitById(uint32_t id, const GETransformation& where, const GEOrientation& facing)
{
    for (size_t i = 0; i < mCargo.size(); ++i)
        if (mCargo[i]->GetID() == id) return UnloadCargoUnit(i, where, facing);
    return nullptr;
}

void ZVComplexUnit::ReplaceCargoUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    if (oldUnit == nullptr || newUnit == nullptr || oldUnit == newUnit) return;
    auto it = std::find(mCargo.begin(), mCargo.end(), oldUnit);
    if (it == mCargo.end()) return;
    mFreeCapacity += GetCargoSizeIn(*oldUnit);
    if (oldUnit->mHolder.Get() == this) oldUnit->mHolder.Set(nullptr);
    newUnit->Reference();
    *it = newUnit;
    oldUnit->ReleaseReference();
    mFreeCapacity = std::max(mFreeCapacity - GetCargoSizeIn(*newUnit), 0);
    if (newUnit->mHolder.Get() != this) newUnit->mHolder.Set(this);
    if (mClass != nullptr && mClass->mClassFlags.Test(kzvSharedGarrisonFlag))
        if (auto* owner = dynamic_cast<ZVPlayer*>(GetOwner())) owner->ReplaceInUnitsC(oldUnit, newUnit);
}

bool ZVComplexUnit::UpdateEjectTimer(uint32_t tickMs)
{
    if (mCargoEjectTimer < 0) return false;
    mCargoEjectTimer = std::max(mCargoEjectTimer - int32_t(std::min<uint32_t>(tickMs, 0x7FFFFFFFu)), 0);
    if (mCargoEjectTimer != 0) return false;
    ZVComplexUnit* holder = mHolder.Get();
    // No place to come out: the next tick tries again.
    if (holder == nullptr || !holder->UnloadCargoUnitByPointer(this)) return false;
    // The holder's door sounds where the holder stands, through the holders'
    // sound seam (heard only; the simulation draws nothing for it).
    ZVUGLoadContainer::PlaySound(*holder, kEjectSound);
    mCargoEjectTimer = -1;
    return true;
}

size_t ZVComplexUnit::UnloadAll(int32_t tileX, int32_t tileY)
{
    const size_t before = mCargo.size();
    // A transport puts its passengers down by its own rules.
    if (const auto* transport = dynamic_cast<const ZVUCTransport*>(mClass)) {
        transport->UnloadAll(*this, tileX, tileY);
        return before - mCargo.size();
    }
    // Any other holder lets every unit out, the last first, within its
    // range of the tile.
    size_t out = 0;
    const int32_t ring = std::max(int32_t(std::floor(GetRange() + 0.5f)), 1);
    for (size_t i = mCargo.size(); i-- > 0;) {
        if (i >= mCargo.size()) continue;
        ZVComplexUnit* unit = mCargo[i];
        if (unit == nullptr) continue;
        if (unit->mHitPoints <= 0) {
            UnloadDeadCargoUnit(unit);
            continue;
        }
        GETransformation where;
        GEOrientation facing;
        if (!ZVUUFindPlacementForUnit(GetPosition3D(), unit, unit->GetClass(), tileX, tileY, 1, ring, true, true, false,
                                      false, where, facing, this, nullptr))
            continue;
        UnloadCargoUnit(i, where, facing);
        ++out;
    }
    if (const ZVTransportServices& services = ZVGetTransportServices(); out > 0 && services.mAddLocatedEvent != nullptr)
        services.mAddLocatedEvent(GetOwner(), 2, -1, GetTileX(), GetTileY());
    return out;
}

void ZVComplexUnit::NoteBoardingReason(const ZVComplexUnit& unit) const
{
    constexpr uint32_t kReasonTransport = 1, kReasonBuilding = 5, kReasonSetTransport = 6;
    constexpr uint32_t kReasonTransportSet = 305;
    const auto* player = dynamic_cast<const ZVPlayer*>(unit.GetOwner());
    ZVWUnitsOffMapInfo* entry = player != nullptr && mClass != nullptr ? player->FindUnitEntry(&unit) : nullptr;
    if (entry == nullptr) return;
    if (dynamic_cast<const ZVUCTransport*>(mClass) != nullptr)
        entry->mReason =
            ZVIsUnitInUnitSet(uint32_t(mClass->mId), kReasonTransportSet) ? kReasonSetTransport : kReasonTransport;
    else if (mClass->IsBuildingOfCategory1())
        entry->mReason = kReasonBuilding;
}

namespace {

// A citizen given the work goal for the site it worked at last, when it may
// still work there: it sets out at once. False when there is no such work.
bool ResumeLastWork(ZVComplexUnit& unit)
{
    constexpr int32_t kStatePrepareToMove = 8000, kStateMoveToWaitingArea = 4023;
    ZVComplexUnit* site = ZVLastWorkSite(unit);
    if (site == nullptr || !ZVUUCanWorkAt(unit, *site)) return false;
    ZVUnitGoal* goal = ZVUUCreateWorkGoal(unit, *site);
    if (goal == nullptr) return false;
    const uint32_t type = goal->GetType();
    unit.AssignGoal(goal, false, 0);
    if (type == kzvGoalBuildRepair)
        unit.SetState(kStatePrepareToMove);
    else if (type == kzvGoalGather)
        unit.SetState(kStateMoveToWaitingArea);
    unit.RunStateHandler();
    return true;
}

} // namespace

bool ZVComplexUnit::SendBackToWork(ZVComplexUnit& unit) const
{
    constexpr uint32_t kTownBuildingDefine = 28;
    const auto* player = dynamic_cast<const ZVPlayer*>(unit.GetOwner());
    if (player == nullptr || mClass == nullptr || unit.mIsCitizen == 0 || unit.mHitPoints <= 0 || mHitPoints <= 0)
        return false;
    if (player->GetCivSpecificUnitClassID(kTownBuildingDefine) != mClass->mId) return false;
    return ResumeLastWork(unit);
}

bool ZVComplexUnit::AddGarrisonPoints(int32_t points, uint32_t strength)
{
    const int32_t maximum = mClass != nullptr ? mClass->mGarrisonCapacity : 0;
    if (maximum - mGarrisonPoints < points) return false;
    mGarrisonPoints = std::max(mGarrisonPoints + points, 0);
    mWordS = strength;
    return true;
}

bool ZVComplexUnit::LoadIntoGarrison(ZVComplexUnit* unit)
{
    if (unit == nullptr || unit == this || mClass == nullptr || unit->mClass == nullptr) return false;
    // A dead or leaving unit has nothing left to give (it would pay twice).
    if (unit->mHitPoints <= 0 || unit->GetIsQueuedForRemoval()) return false;
    const ZVUnitClass& kind = *unit->mClass;
    const int32_t cost = std::max(kind.mOccupancy, 0);
    if (mClass->mGarrisonCapacity - mGarrisonPoints < cost) return false;
    mGarrisonPoints += cost;
    // The strength the unit brings: its class's garrison size (no
    // technology improves it).
    mWordS += uint32_t(cost);
    unit->Reference();
    unit->TakeOffMap(true);
    // Gone into a garrison: the owner's off-map entry says so.
    if (auto* player = dynamic_cast<ZVPlayer*>(unit->GetOwner()))
        if (ZVWUnitsOffMapInfo* entry = player->FindUnitEntry(unit)) entry->mReason = 7;
    unit->Die(false, true, false, false, 0);
    if (auto* owner = dynamic_cast<ZVPlayer*>(unit->GetOwner())) {
        ZVUnitStatisticFacts facts;
        facts.mClassKind = kind.mKind;
        facts.mTypeCode = kind.mTypeCode;
        facts.mMoves = kind.mMovementDomain != 0;
        facts.mInOwnerList = true;
        if (const uint32_t stat = ZVGetUnitStatisticID(facts); stat != 0) owner->mStatistics.DecreaseStatistic(stat, 1);
    }
    unit->ReleaseReference();
    return true;
}

// ---- replacement ----

void ZVComplexUnit::ReplaceUnitReference(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    if (oldUnit == nullptr || oldUnit == newUnit) return;
    // Cargo: the last place the old unit held.
    for (size_t i = mCargo.size(); i-- > 0;) {
        if (mCargo[i] != oldUnit) continue;
        if (newUnit != nullptr) {
            newUnit->Reference();
            mCargo[i] = newUnit;
            if (newUnit->mHolder.Get() != this) newUnit->mHolder.Set(this);
        } else {
            // Replaced by nothing: its room comes back.
            mCargo.erase(mCargo.begin() + std::ptrdiff_t(i));
            mFreeCapacity += GetCargoSizeIn(*oldUnit);
        }
        oldUnit->ReleaseReference();
        break;
    }
    if (mLinkedParent.Get() == oldUnit) SetLinkedParent(newUnit);
    if (IsFollower(oldUnit)) {
        RemoveFollower(oldUnit);
        AddFollower(newUnit);
    }
    if (mFollowedUnit.Get() == oldUnit) SetFollowedUnit(newUnit);
    if (newUnit == this && mHolder.Get() != nullptr && mHolder->mClass != nullptr &&
        mHolder->mClass->mClassFlags.Test(42) && mClass != nullptr && mClass->mClassFlags.Test(23)) {
        GE3DPoint place(0, 0, 0);
        GetPositionInHolder(place);
        SetPosition(place, false);
    }
}

void ZVComplexUnit::ReplaceUnitReferences(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs)
{
    for (ZVGoalQueueContainer& queue : mGoalQueues) {
        const std::vector<ZVUnitGoal*> goals(queue.GetGoals().begin(), queue.GetGoals().end());
        for (ZVUnitGoal* goal : goals)
            for (const auto& [oldUnit, newUnit] : pairs) {
                const auto& now = queue.GetGoals();
                // A goal that left its queue hears no more pairs.
                if (std::find(now.begin(), now.end(), goal) == now.end()) break;
                goal->ReplaceUnitReference(oldUnit, newUnit, this);
            }
    }
    if (!mCargo.empty() || mHolder.Get() != nullptr)
        for (const auto& [oldUnit, newUnit] : pairs) ReplaceUnitReference(oldUnit, newUnit);
    std::vector<ZVComplexUnit*> buildings;
    while (ZVComplexUnit* building = PopBuilderQueue()) {
        for (const auto& [oldUnit, newUnit] : pairs)
            if (building == oldUnit) {
                building = newUnit;
                break;
            }
        buildings.push_back(building);
    }
    for (ZVComplexUnit* building : buildings)
        if (building != nullptr) QueueBuilding(building);
}

// ---- the town bell ----

namespace {

constexpr uint32_t kCitizenDefine = 0;
constexpr int32_t kStateIdle = 5000, kStatePrepareToMove = 8000, kStatePickedUpLoadableUnits = 12003;

// A citizen back to the work it left: the work goal for its last site, or
// idle without one.
void BackToWorkOrIdle(ZVComplexUnit& unit)
{
    if (ResumeLastWork(unit)) return;
    unit.SetState(kStateIdle);
    unit.RunStateHandler();
}

} // namespace

void ZVComplexUnit::RingTownBell(bool on)
{
    mTownBellRung = on ? 1 : 0;
    const auto* owner = dynamic_cast<const ZVPlayer*>(GetOwner());
    if (!on) {
        UnloadAll(GetTileX(), GetTileY());
        // Those still walking in turn back.
        if (auto* load = dynamic_cast<ZVUGLoadTransport*>(GetCurrentGoal())) {
            std::vector<ZVComplexUnit*> walking = load->GetLoadableUnits();
            for (ZVComplexUnit* u : walking) u->Reference();
            for (ZVComplexUnit* u : walking)
                if (u->mHitPoints > 0) BackToWorkOrIdle(*u);
            for (ZVComplexUnit* u : walking) u->ReleaseReference();
        }
        SetState(kStateIdle);
        RunStateHandler();
        return;
    }
    if (owner == nullptr || mClass == nullptr || mHitPoints <= 0 || GetTileX() == krtsNoTile) return;

    // The free citizens.
    ZVUnitList citizens;
    ZVUUFindPlayerUnitsOfClass(owner->GetCivSpecificUnitClassID(kCitizenDefine), *owner, citizens, false, false);
    std::erase_if(citizens, [](const ZVComplexUnit* u) {
        return u->mHitPoints <= 0 || u->mHolder.Get() != nullptr || u->GetTileX() == krtsNoTile ||
               (u->GetCurrentGoal() != nullptr && u->GetCurrentGoal()->GetType() == kzvGoalLoadTransport);
    });
    // Only those on ground that reaches the building: the path areas of the
    // ring around its tile (every one before the map is analysed).
    ZVTileList ring;
    ZVUUCollectTileRing(GetTileX(), GetTileY(), 1, ring);
    std::vector<const ZVAIPathArea*> areas;
    for (const ZVTilePoint& t : ring)
        if (const ZVAIPathArea* a = gAIContinentManager.GetPathAreaAt(t.x, t.y)) areas.push_back(a);
    if (!areas.empty())
        std::erase_if(citizens, [&](const ZVComplexUnit* u) {
            const ZVAIPathArea* a = gAIContinentManager.GetPathAreaAt(u->GetTileX(), u->GetTileY());
            return std::find(areas.begin(), areas.end(), a) == areas.end();
        });
    // The nearest first (by id between equals), while there is room and
    // they are within the bell's reach.
    const auto distance = [&](const ZVComplexUnit* u) {
        const int64_t dx = u->GetTileX() - GetTileX(), dy = u->GetTileY() - GetTileY();
        return dx * dx + dy * dy;
    };
    std::sort(citizens.begin(), citizens.end(), [&](const ZVComplexUnit* a, const ZVComplexUnit* b) {
        const int64_t da = distance(a), db = distance(b);
        return da != db ? da < db : a->GetID() < b->GetID();
    });
    const float reach = mClass->GetTownBellReach();
    int32_t room = mFreeCapacity;
    std::vector<ZVComplexUnit*> chosen;
    for (ZVComplexUnit* u : citizens) {
        if (room < 1 || float(distance(u)) > reach * reach) break;
        const int32_t size = GetCargoSizeIn(*u);
        if (size > room) continue;
        chosen.push_back(u);
        room -= size;
    }
    if (chosen.empty()) return;
    auto* load = dynamic_cast<ZVUGLoadTransport*>(GetCurrentGoal());
    if (load == nullptr) {
        load = new ZVUGLoadTransport(this, chosen, false);
        AssignGoal(load, false, 0);
        SetState(kStatePickedUpLoadableUnits);
        RunStateHandler();
    } else {
        for (ZVComplexUnit* u : chosen) load->AddUnit(u);
    }
    for (ZVComplexUnit* u : chosen) {
        u->AssignGoal(load->Clone(), false, 0);
        u->SetState(kStatePrepareToMove);
        u->RunStateHandler();
    }
}

ZVTown* ZVComplexUnit::FindOwnTown() const
{
    const auto* owner = dynamic_cast<const ZVPlayer*>(GetOwner());
    return owner != nullptr ? owner->FindTownAtUnit(*this) : nullptr;
}

void ZVComplexUnit::PatrolPoints(const std::vector<ZVRouteTile>& points, bool queued)
{
    ZVUUJoinPatrolRoute(*this, points, queued ? 1u : 0u);
}
