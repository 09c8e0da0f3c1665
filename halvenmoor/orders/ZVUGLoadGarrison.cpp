// The garrison load goal: a building takes units in for their garrison cost.

#include <algorithm>
#include <cstdio>

#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUUReplace.h"
#include "halvenmoor/orders/ZVUUWorkHelpers.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"

namespace {

// Unexported constants and condition callbacks. The callbacks get a bare goal pointer from the
// condition machinery, so each one has to cope with null.
constexpr uint32_t kGarrisonSound = 134;
constexpr uint32_t kUpgradeUnitSet = 257;
constexpr int32_t kAlwaysUpgradingClass = 698;
constexpr uint32_t kConditionNoMoreWaypoints = 9006, kConditionFacingNotRequired = 9014,
                   kConditionCompletedFacing = 9015, kConditionGoalIsLoadContainer = 12000,
                   kConditionGoalIsLoadGarrison = 12010, kConditionContainerInRange = 12002,
                   kConditionGarrisonUpgrade = 12007, kConditionGarrisonCostMet = 12009;

bool Lives(const ZVComplexUnit* u) { return u != nullptr && u->mHitPoints > 0; }

// The checked cast turns null and every other goal type into null, so callers need one test before
// they use the result.
const ZVUGLoadGarrison* GarrisonOf(const ZVUnitGoal* g) { return dynamic_cast<const ZVUGLoadGarrison*>(g); }

// A missing building counts as holding 0 points, which lets the capacity methods below skip their
// own null check.
int32_t Garrisoned(const ZVComplexUnit* building) { return building != nullptr ? building->mGarrisonPoints : 0; }

// A unit whose class has a maximum velocity of 0 passes even with waypoints left, since it could
// never walk them off and would wait forever.
bool NoMoreWaypoints(ZVComplexUnit* u, ZVUnitGoal*)
{
    return u != nullptr && (u->mWaypoints.empty() || (u->GetClass() != nullptr && u->GetClass()->mMaxVelocity == 0.0f));
}
bool Always(ZVComplexUnit*, ZVUnitGoal*) { return true; }
bool IsLoadGarrison(ZVComplexUnit*, ZVUnitGoal* g) { return g != nullptr && g->GetType() == kzvGoalLoadGarrison; }
// The container must not be the unit itself, must be alive and must not be in its upgrade state.
// Boarding is therefore closed while the building is being turned into another class, even for
// units that stand close enough.
bool GarrisonInRange(ZVComplexUnit* u, ZVUnitGoal* g)
{
    const ZVUGLoadGarrison* l = GarrisonOf(g);
    if (l == nullptr || u == nullptr) return false;
    ZVComplexUnit* c = l->GetContainer();
    return u != c && Lives(c) && l->CanLoadNow(u) && ZVUGLoadGarrison::MayGarrison(*u) &&
           c->GetStateCode() != int32_t(kzvStateGarrisonUpgrade);
}
bool GarrisonUpgradeDue(ZVComplexUnit* u, ZVUnitGoal* g)
{
    const ZVUGLoadGarrison* l = GarrisonOf(g);
    return l != nullptr && u != nullptr && Lives(l->GetContainer()) && u->mHitPoints <= 0;
}
// The test is for equality, not for at least: cost 10 is met by 10 points, not by 9 or 11. Both
// sides are widened to 64 bits because the cost is unsigned and the points are signed; compared
// directly, -1 points would equal a cost of 4294967295.
bool GarrisonCostMet(ZVComplexUnit*, ZVUnitGoal* g)
{
    const ZVUGLoadGarrison* l = GarrisonOf(g);
    return l != nullptr && int64_t(l->GetGarrisonCost()) == int64_t(Garrisoned(l->GetContainer()));
}

void AppendText(UWideString& text, const char* line) { text = text + line; }

} // namespace

// One set of rules is shared by all garrison goals. Both pointers start null, and ComputeUpgrade
// checks each before calling it.
ZVUGLoadGarrison::Rules& ZVUGLoadGarrison::GetRules()
{
    static Rules rules;
    return rules;
}

// The container must be set before Refresh, which derives the meeting tiles, the distance and the
// upgrade from it.
ZVUGLoadGarrison::ZVUGLoadGarrison(ZVComplexUnit* container, std::vector<ZVComplexUnit*> units, bool commanded)
    : ZVUGLoadContainer(kzvGoalLoadGarrison, commanded)
{
    SetContainer(container);
    AddUnitsInIdOrder(std::move(units));
    Refresh();
}

// Nothing is computed here: the tiles, distance, cost, upgrade and flag stay as given, because
// Refresh is not called and would overwrite them.
ZVUGLoadGarrison::ZVUGLoadGarrison(ZVComplexUnit* container, const std::vector<ZVComplexUnit*>& units,
                                   Tile containerTile, Tile unitTile, float loadingDistanceSquared, bool commanded,
                                   uint32_t upgrade, uint32_t cost, bool valid)
    : ZVUGLoadContainer(kzvGoalLoadGarrison, commanded), mGarrisonUpgrade(upgrade), mGarrisonCost(cost),
      mIsGarrisonValid(valid ? 1 : 0)
{
    SetContainer(container);
    for (ZVComplexUnit* u : units) AddUnit(u);
    mContainerRendezvous = containerTile;
    mLoadableUnitRendezvous = unitTile;
    mMinLoadingDistanceSquared = loadingDistanceSquared;
    mDestination = GE3DPoint(float(containerTile.x), float(containerTile.y), 0.0f);
}

bool ZVUGLoadGarrison::MayGarrison(const ZVComplexUnit& unit)
{
    return unit.GetClass() != nullptr && unit.GetClass()->mCanBoardCategory1Buildings != 0;
}

int32_t ZVUGLoadGarrison::GetUsedCapacity() const { return Garrisoned(mContainer); }

int32_t ZVUGLoadGarrison::GetCapacity() const
{
    return mContainer != nullptr && mContainer->GetClass() != nullptr ? mContainer->GetClass()->mGarrisonCapacity : 0;
}

// Points still needed until the goal's cost is reached. With cost 10 and 4 points inside this
// gives 6; GetFreeCapacity measures against the class's capacity instead, which can differ from
// the cost.
int32_t ZVUGLoadGarrison::GetPendingLoad() const { return int32_t(mGarrisonCost) - Garrisoned(mContainer); }

int32_t ZVUGLoadGarrison::GetFreeCapacity() const { return GetCapacity() - Garrisoned(mContainer); }

// Returns true when the unit has been dealt with and is off the list. On false it has been sent to
// idle, because the cost was already met or the building refused it. A unit that is not listed is
// turned away before anything changes.
bool ZVUGLoadGarrison::LoadUnit(ZVComplexUnit* unit)
{
    if (unit == nullptr || mContainer == nullptr || !IsListed(unit)) return false;
    // The building's current goal may be a separate object with its own list, so the unit is taken
    // off there as well. When that goal is this one, removal waits until the outcome is known.
    if (ZVUGLoadContainer* front = dynamic_cast<ZVUGLoadContainer*>(mContainer->GetFrontGoal(0));
        front != nullptr && front != this && front->GetType() == GetType())
        front->RemoveUnit(unit);
    // The dead have nothing to give: they count as taken, sound and all.
    if (unit->mHitPoints <= 0) {
        RemoveUnit(unit);
        PlaySound(*mContainer, kGarrisonSound);
        return true;
    }
    // Carried resources are handed over first, since a garrisoned unit leaves the game and its
    // load would go with it.
    if (unit->mResourceAmount > 0 && ZVUUAcceptsResourceType(*mContainer, unit->mResourceType))
        ZVUUDropOffResources(*unit, *mContainer);
    if (int64_t(mGarrisonCost) != int64_t(Garrisoned(mContainer))) {
        // RemoveUnit gives up the list's reference, which may be the last one. This extra
        // reference keeps the unit alive until the end of the block.
        unit->Reference();
        const bool taken = mContainer->LoadIntoGarrison(unit);
        if (taken) {
            RemoveUnit(unit);
            PlaySound(*mContainer, kGarrisonSound);
        }
        unit->ReleaseReference();
        if (taken) return true;
    }
    unit->SetState(int32_t(kzvStateIdle));
    unit->RunStateHandler();
    return false;
}

// The reach is 1.2 times the building's tile size but at least 2, stored squared so that distances
// need no square root. Size 3 gives 3.6 and stores 12.96; size 1 gives 1.2, is raised to 2 and
// stores 4.
void ZVUGLoadGarrison::UpdateMinLoadingDistance()
{
    const ZVUnitClass* c = mContainer != nullptr ? mContainer->GetClass() : nullptr;
    const float v = c != nullptr ? float(c->mTileSize) * 1.2f : 0.0f;
    const float r = std::max(v, 2.0f);
    mMinLoadingDistanceSquared = r * r;
}

// Building and units share one meeting tile, the building's own. The destination keeps its old
// height, as only x and y are taken from the building.
void ZVUGLoadGarrison::UpdateRendezvous()
{
    if (mContainer == nullptr) return;
    mDestination = GE3DPoint(mContainer->mLocation.GetX(), mContainer->mLocation.GetY(), mDestination.GetZ());
    mContainerRendezvous = {mContainer->GetTileX(), mContainer->GetTileY()};
    mLoadableUnitRendezvous = mContainerRendezvous;
}

void ZVUGLoadGarrison::Refresh()
{
    UpdateRendezvous();
    UpdateMinLoadingDistance();
    ComputeUpgrade();
}

// Works out the valid flag, the cost and the upgrade class. The flag is cleared first, so each
// early return leaves the garrison invalid, while the cost and upgrade may keep earlier values;
// read them together with the flag.
void ZVUGLoadGarrison::ComputeUpgrade()
{
    mIsGarrisonValid = 0;
    const ZVUnitClass* c = mContainer != nullptr ? mContainer->GetClass() : nullptr;
    auto* owner = mContainer != nullptr ? dynamic_cast<ZVPlayer*>(mContainer->GetOwner()) : nullptr;
    if (c == nullptr || owner == nullptr || owner->mTechTree == nullptr) return;
    const ZVTechTree& tree = *owner->mTechTree;
    const Rules& rules = GetRules();
    const int32_t wait = rules.mEpochsBeforeUpgrade != nullptr ? rules.mEpochsBeforeUpgrade() : 0;
    // With start epoch 2 and a wait of 1, epoch 2 is too early and epoch 3 passes. A tree that
    // starts and ends in the same epoch could never get past the wait, so it is exempt.
    if (tree.mCurrentEpoch < tree.mStartEpoch + wait && tree.mStartEpoch != tree.mEndEpoch) return;
    // A building with a node in the owner's tree is decided here alone. If its upgrade is absent
    // or not available, it stays invalid and does not fall through to the unit set test below.
    if (owner->mTechTree->GetNode(c->mTechNodeId) != nullptr) {
        mGarrisonUpgrade = rules.mUpgradeClassForNode != nullptr ? rules.mUpgradeClassForNode(c->mTechNodeId) : 0;
        const ZVUnitClass* upgrade = mGarrisonUpgrade != 0 ? ZVGetUnitClass(int32_t(mGarrisonUpgrade)) : nullptr;
        const ZVTechTreeNode* node = upgrade != nullptr ? owner->mTechTree->GetNode(upgrade->mTechNodeId) : nullptr;
        if (node != nullptr && node->IsAvailable()) {
            mGarrisonCost = uint32_t(std::max(c->mGarrisonCapacity, 0));
            mIsGarrisonValid = 1;
        }
        return;
    }
    // Classes outside the tree may still fill their garrison, but with upgrade 0, for which
    // ApplyUpgrade does nothing.
    if (ZVIsUnitInUnitSet(uint32_t(c->mId), kUpgradeUnitSet) || c->mId == kAlwaysUpgradingClass) {
        mGarrisonUpgrade = 0;
        mGarrisonCost = uint32_t(std::max(c->mGarrisonCapacity, 0));
        mIsGarrisonValid = 1;
    }
}

void ZVUGLoadGarrison::ApplyUpgrade()
{
    if (mGarrisonUpgrade == 0 || mContainer == nullptr || mContainer->GetOwner() == nullptr) return;
    if (ZVUnitClass* upgrade = ZVGetUnitClass(int32_t(mGarrisonUpgrade)))
        ZVUUReplaceUnit(mContainer, mContainer->GetOwner()->GetPlayerNumber(), upgrade);
}

void ZVUGLoadGarrison::Begin(ZVComplexUnit* unit)
{
    if (!Lives(unit)) return;
    unit->SetState(int32_t(kzvStatePrepareToMove));
    unit->RunStateHandler();
}

void ZVUGLoadGarrison::PerformState(ZVComplexUnit* unit)
{
    if (unit == nullptr) return;
    switch (uint32_t(unit->GetStateCode())) {
    case kzvStateGarrisonUpgrade: ApplyUpgrade(); break;
    case kzvStateWaitForGarrisonCost: break;
    default: ZVUGLoadContainer::PerformState(unit); break;
    }
}

// The base class may swap the container for its replacement. Tiles, distance, cost and upgrade all
// come from the container's class and place, so they are derived again, but only when it really
// changed.
void ZVUGLoadGarrison::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool flag)
{
    ZVComplexUnit* before = mContainer;
    ZVUGLoadContainer::ReplaceUnit(oldUnit, newUnit, flag);
    if (mContainer != before) Refresh();
}

// Codes handled here come first, then the tests shared by load goals, then the base goal. A code
// added to the switch hides a shared test with the same number.
ZVUnitGoal::ConditionTest ZVUGLoadGarrison::GetConditionTest(uint32_t code) const
{
    switch (code) {
    case kConditionNoMoreWaypoints: return &NoMoreWaypoints;
    case kConditionFacingNotRequired:
    case kConditionCompletedFacing: return &Always;
    case kConditionGoalIsLoadContainer:
    case kConditionGoalIsLoadGarrison: return &IsLoadGarrison;
    case kConditionContainerInRange: return &GarrisonInRange;
    case kConditionGarrisonUpgrade: return &GarrisonUpgradeDue;
    case kConditionGarrisonCostMet: return &GarrisonCostMet;
    default: break;
    }
    if (ConditionTest test = FindCommonConditionTest(code)) return test;
    return ZVUnitGoal::GetConditionTest(code);
}

// The sum wraps at 32 bits. The flag counts only when it is exactly 1, in step with
// IsGarrisonValid and the dump.
uint32_t ZVUGLoadGarrison::GetChecksum() const
{
    return ZVUGLoadContainer::GetChecksum() + mGarrisonUpgrade + mGarrisonCost + (mIsGarrisonValid == 1 ? 1u : 0u);
}

void ZVUGLoadGarrison::DumpOOSInformation(std::FILE* out) const
{
    if (out == nullptr) return;
    const char* p = "OUT OF SYNCH DUMP:  ZVUGLoadGarrison - ";
    std::fprintf(out, "%sGarrison upgrade is %d\n", p, int(mGarrisonUpgrade));
    std::fprintf(out, "%sGarrison Cost is %d\n", p, int(mGarrisonCost));
    std::fprintf(out, "%sIs Valid is %d\n", p, mIsGarrisonValid == 1 ? 1 : 0);
    ZVUGLoadContainer::DumpOOSInformation(out);
}

void ZVUGLoadGarrison::AppendShortDescription(UWideString& text) const { AppendText(text, "Load Garrison"); }

void ZVUGLoadGarrison::AppendDescription(UWideString& text) const
{
    AppendText(text, "Load Garrison - Part of:");
    AppendCommonDescription(text);
}

// A nonzero result from the base stops the visit before the garrison fields. The order of the
// three calls is the order in the saved body, so it must stay.
long ZVUGLoadGarrison::VisitFields(ZVArchive& a, uint32_t major, uint32_t minor)
{
    if (const long result = ZVUGLoadContainer::VisitFields(a, major, minor); result != 0) return result;
    a.U32("Garrison Cost", mGarrisonCost);
    a.U32("Garrison Upgrade", mGarrisonUpgrade);
    a.U8("Is Garrison Valid", mIsGarrisonValid);
    return a.Result();
}

void ZVUGLoadGarrison::Register() { ZVRegisterGoalType(kzvGoalLoadGarrison, &ZVUGLoadGarrison::MakeDefault); }
