// Mines (buildings that produce a resource by themselves, from a deposit or
// from nothing), mobile buildings (they drive like land units) and naval
// buildings (on the water, complete from the start; carriers launch
// aircraft).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGExplore.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUnitScript.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayerResources.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

using U = ZVComplexUnit;
using G = ZVUnitGoal;

constexpr int32_t kStateGatherResource = 4004;
constexpr int32_t kStatePrepareToMove = 8000;
constexpr int32_t kStateUnitRotting = 6002;
// Marks a unit that is on no tile; the movement models below are not run for it.
constexpr int32_t kNoTileLocal = -10000;

// The hooks are optional. Without them the time factor is 1, resources go straight to the owner
// and a deposit's entry reads as 0.
ZVMiningServices gMining;

// Deposit mines need a resource unit beneath them, plain mines yield from nothing. GetYield,
// AttachDeposit and ResourceDepleted must agree on this split.
bool IsDepositMine(int32_t id) { return id == 264 || id == 1511; }
bool IsPlainMine(int32_t id) { return id == 1558 || id == 1559; }

int32_t AbilityKind(const ZVUnitClass& c) { return c.mSpecialAbility ? int32_t((*c.mSpecialAbility)[104]) : 0; }

int32_t GatherRate(const U& u, int32_t index)
{
    const ZVUnitClassUpgrade* stats = u.GetStats();
    // An index outside the table gives rate 0, hence work time 0, and Update then works on each
    // tick without a pause.
    if (stats == nullptr || index < 0 || index >= int32_t(stats->mResourceValues.size())) return 0;
    return stats->mResourceValues[size_t(index)];
}

void Deliver(U& u, int32_t type, int32_t amount)
{
    // Empty loads are dropped here, so callers need not check. An owner that is no
    // ZVPlayerResources receives nothing unless the hook is set.
    if (amount <= 0) return;
    if (gMining.mAddResource != nullptr)
        gMining.mAddResource(u.GetOwner(), type, amount);
    else if (auto* owner = dynamic_cast<ZVPlayerResources*>(u.GetOwner()))
        owner->AddResource(type, amount);
}

// Asking this also pays out: a partly filled load is delivered when the deposit is empty or gone.
bool ResourceDepleted(U* u, G*)
{
    const ZVUnitClass* c = u->GetClass();
    if (c == nullptr || !IsDepositMine(c->mId)) return false;
    const U* deposit = ZVWorkTarget(*u);
    if (deposit != nullptr && deposit->mResourceAmount > 0) return false;
    const int32_t held = u->mResourceAmount;
    // Cleared before delivery, so a second evaluation of the condition finds 0 and pays nothing
    // more.
    u->mResourceAmount = 0;
    Deliver(*u, u->mResourceType, held);
    return true;
}

bool IsLaunchGoal(const G* g)
{
    // These three goal types can send an aircraft off the carrier; a null goal counts as no order.
    return g != nullptr && (g->GetType() == kzvGoalLocation || g->GetType() == kzvGoalAttackUnit ||
                            g->GetType() == kzvGoalExplore);
}

} // namespace

ZVMiningServices& ZVGetMiningServices() { return gMining; }

// ---- mines ----

ZVUCMiningBuilding::Yield ZVUCMiningBuilding::GetYield(const ZVComplexUnit& u) const
{
    Yield y;
    y.mType = u.mResourceType;
    // The ability is tested first and so wins over the class id. Fields a branch does not set keep
    // the values they start with, as the rate index does for deposit class 50.
    if (AbilityKind(*this) == 33) {
        y.mType = 5;
        y.mFromNothing = true;
    } else if (IsDepositMine(mId)) {
        y.mFromDeposit = true;
        const U* deposit = ZVWorkTarget(u);
        // With no deposit attached the class reads as -1 and matches none of the cases, so the
        // yield keeps the unit's present resource type.
        const int32_t depositClass = deposit != nullptr && deposit->GetClass() != nullptr ? deposit->GetClass()->mId : -1;
        if (depositClass == 38) {
            y.mRateIndex = 1;
            y.mType = 4;
        } else if (depositClass == 50) {
            y.mType = 5;
        } else if (depositClass == 224) {
            y.mRateIndex = 3;
            y.mType = 6;
        }
    } else if (IsPlainMine(mId)) {
        y.mType = 2;
        y.mRateIndex = 6;
        y.mFromNothing = true;
    }
    return y;
}

void ZVUCMiningBuilding::AttachDeposit(ZVComplexUnit& u) const
{
    if (IsDepositMine(mId)) {
        const ZVMap* map = ZVGetUnitServices().mMap;
        // The scan covers the footprint from its low corner: size 3 at tile (10, 20) looks at x 10
        // to 12 and y 20 to 22. The first kind-1 unit with resources left is taken, and the loops
        // stop on it.
        const int32_t x0 = ZVComplexUnit::TileOf(u.mLocation.GetX()), y0 = ZVComplexUnit::TileOf(u.mLocation.GetY());
        const int32_t side = mTileSize > 1 ? mTileSize : 1;
        U* found = nullptr;
        for (int32_t x = x0; x < x0 + side && found == nullptr && map != nullptr; ++x)
            for (int32_t y = y0; y < y0 + side && found == nullptr; ++y) {
                if (x < 0 || y < 0) continue;
                const RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
                for (const RTSTUnitList* n = tile != nullptr ? tile->GetUnitList() : nullptr; n != nullptr; n = n->mNext) {
                    U* other = static_cast<ZVUnit*>(n->mUnit)->GetComplexUnit();
                    if (other != nullptr && other != &u && other->mResourceAmount > 0 && other->GetClass() != nullptr &&
                        other->GetClass()->mKind == 1) {
                        found = other;
                        break;
                    }
                }
            }
        // With nothing found the earlier work target stays. The load is reset either way, so the
        // mine starts empty.
        if (found != nullptr) u.mWorkTarget.Set(found);
    }
    u.mResourceAmount = 0;
}

void ZVUCMiningBuilding::StartWork(ZVComplexUnit& u) { GoToState(u, kStateGatherResource); }

int32_t ZVGetGatherWorkTime(int32_t resourceType, int32_t rate)
{
    const float factor = gMining.mTimeFactor != nullptr ? gMining.mTimeFactor(resourceType) : 1.0f;
    const float t = std::fabs(factor * float(rate));
    // NaN is caught first, because converting it to an integer is undefined. Results round to the
    // nearest whole number and stop at 2000000000: factor 1.5 with rate 333 gives 499.5 and so
    // 500.
    if (std::isnan(t)) return 0;
    return t < 2.0e9f ? int32_t(std::floor(t + 0.5f)) : 2000000000;
}

int32_t ZVUCMiningBuilding::GetWorkTime(const ZVComplexUnit& u, const Yield& y) const
{
    return ZVGetGatherWorkTime(y.mType, GatherRate(u, y.mRateIndex));
}

void ZVUCMiningBuilding::EnterState(ZVComplexUnit& u)
{
    if (u.GetStateCode() != kStateGatherResource) {
        ZVUCBuilding::EnterState(u);
        return;
    }
    const Yield y = GetYield(u);
    // The type is stored on the unit because ResourceDepleted later delivers under it, without
    // working out the yield again.
    u.mResourceType = y.mType;
    u.mCombat.mWorkPauseTimer = GetWorkTime(u, y);
}

void ZVUCMiningBuilding::Update(ZVComplexUnit& u, uint32_t tickMs)
{
    // The building's update runs first and may change the state, so the state is read after it.
    ZVUCBuilding::Update(u, tickMs);
    if (u.GetStateCode() != kStateGatherResource) return;
    int32_t& timer = u.mCombat.mWorkPauseTimer;
    // Taken before the countdown, so the tick that brings the timer to 0 still waits and the work
    // is done on the next one. A timer of 100 with ticks of 60 goes to 40, then 0, and yields on
    // the third tick. A negative timer neither counts down nor yields.
    const bool running = timer != 0;
    if (timer > 0) timer = std::max(0, timer - std::max<int32_t>(1, int32_t(tickMs)));
    if (running) return;
    const Yield y = GetYield(u);
    bool added = false;
    if (y.mFromNothing) {
        added = true;
    } else if (y.mFromDeposit) {
        if (U* deposit = ZVWorkTarget(u)) {
            // A deposit's entry is worked off before its resource. An entry of 3 takes three work
            // cycles that add nothing, the last of which also removes status 76; the fourth cycle
            // consumes the resource.
            const int32_t entry = gMining.mGetUnitEntry != nullptr ? gMining.mGetUnitEntry(*deposit) : 0;
            if (entry == 0) {
                if (deposit->mResourceAmount > 0) {
                    deposit->ConsumeResource(1);
                    added = true;
                }
            } else {
                if (gMining.mSetUnitEntry != nullptr) gMining.mSetUnitEntry(*deposit, entry - 1);
                if (entry - 1 == 0) ZVUnitClass::RemoveUnitStatus(76, *deposit);
            }
        }
    }
    if (added) {
        ++u.mResourceAmount;
        // The load is delivered in one piece once it reaches the class's amount. The type comes
        // from the deposit's class where there is one, and is kept on the unit for the next load.
        if (u.mResourceAmount >= mResourceAmount) {
            const U* deposit = ZVWorkTarget(u);
            const int32_t type = y.mFromDeposit && deposit != nullptr && deposit->GetClass() != nullptr
                                     ? deposit->GetClass()->mResourceType
                                     : y.mType;
            Deliver(u, type, u.mResourceAmount);
            u.mResourceAmount = 0;
            u.mResourceType = type;
            u.CreateEvent(145, 0, nullptr, false, false);
        }
    }
    // The pause restarts even when nothing was added, so an exhausted mine keeps checking at the
    // same pace.
    timer = GetWorkTime(u, y);
}

ZVUnitClass::ConditionTest ZVUCMiningBuilding::GetMiningConditionTest(uint32_t code)
{
    // Only the depletion test differs from an ordinary building; other codes fall through to the
    // building's own tests.
    return code == 4008 ? &ResourceDepleted : GetBuildingConditionTest(code);
}

// ---- mobile buildings ----

void ZVUCMobileBuilding::EnterState(ZVComplexUnit& u)
{
    // Preparing to move is a unit state, so it goes to the base unit class and bypasses the
    // building's handling.
    if (u.GetStateCode() == kStatePrepareToMove)
        ZVUnitClass::EnterState(u);
    else
        ZVUCBuilding::EnterState(u);
}

void ZVUCMobileBuilding::Update(ZVComplexUnit& u, uint32_t tickMs)
{
    // An unfinished building stays put, but a destroyed one is moved by its model whether it was
    // finished or not.
    if (mMovementModel != nullptr && u.GetTileX() != kNoTileLocal && (u.mConstructionComplete != 0 || u.mHitPoints < 1))
        mMovementModel->Update(u);
    AdvanceAnimation(u, tickMs);
    ZVUCBuilding::Update(u, tickMs);
    if (u.GetStateCode() == kStateUnitRotting) {
        // The countdown stops at 0, and the changed flag is raised on each rotting tick.
        u.mRottingAwayTime = std::max(0, u.mRottingAwayTime - int32_t(tickMs));
        u.mCombat.mRottingTimeChanged = 1;
    }
}

bool ZVUCMobileBuilding::IsSunkBelowGround(const ZVComplexUnit& u)
{
    // The model's box: as tall as the class's outer diameter at the unit's
    // scale, standing on the unit's position.
    const ZVUnitClass* c = u.GetClass();
    // With outer radius 1.5 and scale 1 the box is 3 high, so the unit counts as sunk once its
    // position lies below -3. Without a class the height is 0.
    const float height = c != nullptr ? 2.0f * c->mOuterRadius * u.mModelScale : 0.0f;
    return u.mLocation.GetZ() + height < 0.0f;
}

ZVUnitClass::ConditionTest ZVUCMobileBuilding::GetMobileConditionTest(uint32_t code)
{
    // Dying ends at once for a mobile building. The naval buildings use IsSunkBelowGround for the
    // same code instead.
    if (code == 6000) return [](U*, G*) { return true; };
    return GetBuildingConditionTest(code);
}

// ---- naval buildings ----

void ZVUCNavalBuilding::InitializeNewUnit(ZVComplexUnit& unit)
{
    ZVUCBuilding::InitializeNewUnit(unit);
    // Set after the base initialisation, so that this value is the one that stays.
    unit.mConstructionComplete = 1;
    GETransformation t = unit.mLocation;
    GE3DPoint p;
    t.GetPosition(p);
    // The height is set to the water level in both the transformation and mPosition, which keeps
    // the two in agreement.
    t.SetPosition(p.GetX(), p.GetY(), 0.0f);
    unit.mLocation = t;
    unit.mPosition = GE3DPoint(unit.mPosition.GetX(), unit.mPosition.GetY(), 0.0f);
}

int32_t ZVUCNavalBuilding::HasReachedWaypoint(const ZVComplexUnit& u, float d) const
{
    // Collision state 8 counts as arrival, so a blocked building does not press on towards its
    // waypoint.
    if (u.mCollisionState == 8 || d <= 0.05f) return 1;
    GE3DPoint w;
    if (u.GetFrontWaypoint(w) != 0) return 0;
    // Being on the waypoint's tile is enough: a distance of 0.4 still counts as reached when both
    // lie on one tile.
    return ZVComplexUnit::TileOf(w.GetX()) == u.GetTileX() && ZVComplexUnit::TileOf(w.GetY()) == u.GetTileY() ? 1 : 0;
}

void ZVUCNavalBuilding::Update(ZVComplexUnit& u, uint32_t tickMs)
{
    // Movement does not depend on construction or hit points here, so a destroyed naval building
    // is still driven by its model.
    if (mMovementModel != nullptr && u.GetTileX() != kNoTileLocal) mMovementModel->Update(u);
    ZVUCBuilding::Update(u, tickMs);
}

// Picks the first fitting aircraft in cargo order and records its id for the launch. When it
// returns false, mNextLaunchId keeps its earlier value, so callers must go by the result.
bool ZVUCNavalBuilding::SelectNextAirplaneToLaunch(ZVComplexUnit& u)
{
    const auto computer = ZVGetCitizenServices().mIsComputer;
    const bool computerOwner = computer != nullptr && computer(u.GetOwner());
    for (U* aircraft : u.mCargo) {
        // A damaged aircraft is passed over, whatever its orders.
        if (aircraft->mHitPoints < aircraft->GetMaxHitPoints()) continue;
        const bool aircraftComputer = computer != nullptr && computer(aircraft->GetOwner());
        const G* candidate = nullptr;
        if (aircraftComputer && aircraft->GetCurrentGoal() != nullptr) {
            candidate = aircraft->GetCurrentGoal();
        } else if (IsLaunchGoal(aircraft->GetFrontGoal(1))) {
            u.mEconomy.mNextLaunchId = aircraft->GetID();
            return true;
        } else if (IsLaunchGoal(u.GetFrontGoal(1))) {
            candidate = u.GetFrontGoal(1);
        }
        // A computer-owned carrier also launches an aircraft that merely has a current goal, of
        // whatever type.
        if (candidate != nullptr || (computerOwner && aircraft->GetCurrentGoal() != nullptr)) {
            u.mEconomy.mNextLaunchId = aircraft->GetID();
            return true;
        }
    }
    return false;
}

ZVUnitClass::ConditionTest ZVUCNavalBuilding::GetNavalBuildingConditionTest(uint32_t code)
{
    switch (code) {
    // The wreck stays in the dying state until its whole box is under the surface.
    case 6000: return [](U* u, G*) { return ZVUCMobileBuilding::IsSunkBelowGround(*u); };
    case 13000: return [](U* u, G*) { return SelectNextAirplaneToLaunch(*u); };
    case 16000: return [](U* u, G*) { return u->GetFrontGoal(1) != nullptr; };
    default: return GetBuildingConditionTest(code);
    }
}

void ZVRegisterSpecialBuildingConditions()
{
    // Each kind number ties one class of building to its tests. The finders fall back to the
    // building tests themselves, so one registration per kind is enough.
    ZVSetKindConditionFinder(24, [](uint32_t code) -> ZVConditionTest { return ZVUCMiningBuilding::GetMiningConditionTest(code); });
    ZVSetKindConditionFinder(31, [](uint32_t code) -> ZVConditionTest { return ZVUCMobileBuilding::GetMobileConditionTest(code); });
    ZVSetKindConditionFinder(21, [](uint32_t code) -> ZVConditionTest {
        return ZVUCNavalBuilding::GetNavalBuildingConditionTest(code);
    });
}
