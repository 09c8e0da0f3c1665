#include "halvenmoor/editor/ZVSEUnitActions.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GEOrientation.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kHeroUnitType = 27;
constexpr int32_t kHeroKind = 23;
constexpr uint32_t kAllOrNothingFlag = 55;

ZVComplexUnit* FullOf(RTSUnit* unit)
{
    auto* simple = dynamic_cast<ZVUnit*>(unit);
    return simple != nullptr ? simple->GetComplexUnit() : nullptr;
}

void Queue(ZVAction* action)
{
    ZVActionQueue::Add(action);
    action->Dereference();
}

// The units of the references that still exist.
std::vector<RTSUnit*> Existing(const std::vector<ZVSEUnitRef>& refs)
{
    std::vector<RTSUnit*> units;
    for (const ZVSEUnitRef& ref : refs)
        if (RTSUnit* unit = ZVSEFindUnit(ref)) units.push_back(unit);
    return units;
}

} // namespace

uint32_t ZVSEUnitCategory(const ZVUnitClass& c)
{
    if (c.mUnitType == kHeroUnitType || c.mKind == kHeroKind) return 4;
    if ((c.mMovementDomain & kzvDomainAir) != 0) return 1;
    if (c.IsBuilding()) return 3;
    if ((c.mMovementDomain & kzvDomainLand) != 0) return 0;
    if ((c.mMovementDomain & kzvDomainWater) != 0) return 2;
    return 5;
}

GETransformation ZVSEPlacementOf(const ZVUnitClass& c, int32_t tileX, int32_t tileY, const GETransformation& ghost)
{
    GETransformation where = ghost;
    if (c.mTileSize < 2 && !c.IsBuilding()) return where;
    const int32_t half = static_cast<int32_t>(std::floor(static_cast<float>(c.mTileSize) * 0.5f));
    const float x = static_cast<float>(tileX - half), y = static_cast<float>(tileY - half);
    float z = 0.0f;
    if (RTSMap* map = gWorld.GetMap()) {
        const long tx = static_cast<long>(std::floor(x + 0.5f)), ty = static_cast<long>(std::floor(y + 0.5f));
        if (tx >= 0 && ty >= 0)
            if (RTSTile* tile = map->GetTileAt(static_cast<unsigned long>(tx), static_cast<unsigned long>(ty)))
                z = tile->GetElevation();
    }
    where.SetPosition(x, y, z);
    return where;
}

RTSUnit* ZVSEFindUnit(const ZVSEUnitRef& ref)
{
    RTSPlayer* owner = gWorld.GetPlayer(ref.mPlayer);
    if (owner == nullptr) return nullptr;
    RTSUnit* unit = owner->FindUnit(ref.mId);
    return unit != nullptr && !unit->GetIsQueuedForRemoval() ? unit : nullptr;
}

ZVSEUnitRef ZVSERefOf(const RTSUnit& unit)
{
    ZVSEUnitRef ref;
    ref.mId = unit.GetID();
    ref.mPlayer = unit.GetOwner() != nullptr ? unit.GetOwner()->GetPlayerIndex() : 0;
    return ref;
}

ZVSEUnitRecord ZVSERecordOf(const RTSUnit& unit)
{
    ZVSEUnitRecord record;
    record.mPlayer = ZVSERefOf(unit).mPlayer;
    const auto* simple = dynamic_cast<const ZVUnit*>(&unit);
    if (simple == nullptr) return record;
    record.mClassId = simple->GetClass() != nullptr ? simple->GetClass()->mId : -1;
    record.mHitPoints = simple->mHitPoints;
    if (const ZVComplexUnit* full = simple->GetComplexUnit()) {
        record.mWhere = full->mLocation;
        record.mWhere.SetOrientationYPR(full->mOrientation);
    } else {
        record.mWhere.SetPosition(simple->GetPosition3D());
        record.mWhere.SetOrientationYPR(simple->mHeading, 0.0f, 0.0f);
    }
    return record;
}

ZVUnit* ZVSEMakeUnit(const ZVSEUnitRecord& record)
{
    ZVUnitClass* c = ZVGetUnitClass(record.mClassId);
    RTSPlayer* owner = gWorld.GetPlayer(record.mPlayer);
    if (c == nullptr || owner == nullptr) return nullptr;
    ZVUnit* unit = c->CreateUnitAtTransformation(record.mWhere, record.mPlayer, false, nullptr);
    if (unit == nullptr) return nullptr;
    // The editor's world does not run: the new unit joins its owner (and
    // gets its id) and the world's tiles now.
    owner->AddPendingUnits(false, true);
    gWorld.ProcessNewUnits();
    if (ZVComplexUnit* full = unit->GetComplexUnit()) {
        if (c->IsBuilding()) full->SetConstructionComplete(1, true);
        GEOrientation facing;
        record.mWhere.ConvertToOrientation(facing);
        full->SetOrientation(facing, false);
    }
    if (record.mHitPoints > 0) unit->mHitPoints = record.mHitPoints;
    return unit;
}

void ZVSERemoveUnit(RTSUnit& unit)
{
    RTSPlayer* owner = unit.GetOwner();
    if (owner == nullptr) return;
    unit.Reference();
    if (ZVUIFScenarioEditor* editor = ZVGetScenarioEditor()) editor->RemoveSelectedUnit(&unit);
    if (ZVComplexUnit* full = FullOf(&unit)) {
        // The cargo goes with its carrier.
        std::vector<ZVComplexUnit*> cargo = full->mCargo;
        for (ZVComplexUnit* held : cargo) {
            if (held == nullptr) continue;
            held->Reference();
            full->RemoveCargo(held);
            if (RTSPlayer* heldOwner = held->GetOwner()) {
                heldOwner->QueueUnitRemoval(*held, false);
                heldOwner->RemoveQueuedUnits();
            }
            held->ReleaseReference();
        }
        // A carried unit leaves its carrier first.
        if (ZVComplexUnit* holder = full->mHolder.Get()) holder->RemoveCargo(full);
    }
    owner->QueueUnitRemoval(unit, false);
    owner->RemoveQueuedUnits();
    unit.ReleaseReference();
}

// ---- placing ---------------------------------------------------------------------

ZVSEAPlaceUnit::ZVSEAPlaceUnit(std::vector<ZVSEUnitRecord> records) : ZVAction(true), mRecords(std::move(records)) {}

long ZVSEAPlaceUnit::Execute()
{
    mMade.clear();
    for (size_t i = mRecords.size(); i-- > 0;)
        if (ZVUnit* unit = ZVSEMakeUnit(mRecords[i])) mMade.push_back(ZVSERefOf(*unit));
    return 0;
}

long ZVSEAPlaceUnit::Reverse()
{
    for (RTSUnit* unit : Existing(mMade)) ZVSERemoveUnit(*unit);
    mMade.clear();
    return 0;
}

bool ZVSEAPlaceUnit::CommitGhosts(const ZVGhostList& ghosts, uint32_t player)
{
    std::vector<ZVSEUnitRecord> records;
    const size_t count = ghosts.GetCount();
    bool refused = false, stopped = false;
    ghosts.ForEach([&](const ZVGhostUnit& ghost) {
        const ZVUnitClass* c = ghost.GetClass();
        if (refused || stopped || c == nullptr) return;
        if (!ghost.IsValid()) {
            if (c->mClassFlags.Test(kAllOrNothingFlag) && count > 1) refused = true;
            return;
        }
        ZVSEUnitRecord record;
        record.mClassId = c->mId;
        record.mPlayer = player;
        record.mWhere = ZVSEPlacementOf(*c, ghost.GetTileX(), ghost.GetTileY(), ghost.GetTransformation());
        records.push_back(record);
        if (c->IsBuildingOfCategory1()) stopped = true;
    });
    if (refused || records.empty()) return false;
    Queue(new ZVSEAPlaceUnit(std::move(records)));
    return true;
}

// ---- deleting --------------------------------------------------------------------

ZVSEADeleteUnit::ZVSEADeleteUnit(bool allSelected) : ZVAction(true), mAllSelected(allSelected) {}

ZVSEADeleteUnit::ZVSEADeleteUnit(const ZVSEUnitRef& unit) : ZVAction(true), mNamed(unit), mHasNamed(true) {}

bool ZVSEADeleteUnit::QueueForSelection(bool allSelected)
{
    const ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    if (editor == nullptr || editor->GetSelectedUnits().empty()) return false;
    Queue(new ZVSEADeleteUnit(allSelected));
    return true;
}

bool ZVSEADeleteUnit::QueueForUnit(const ZVSEUnitRef& unit)
{
    if (ZVSEFindUnit(unit) == nullptr) return false;
    Queue(new ZVSEADeleteUnit(unit));
    return true;
}

long ZVSEADeleteUnit::Execute()
{
    if (!mGathered) {
        // The first run decides which units go; a redo deletes the same
        // units again (as the undo made them).
        mGathered = true;
        if (mHasNamed) {
            mTargets.push_back(mNamed);
        } else if (const ZVUIFScenarioEditor* editor = ZVGetScenarioEditor()) {
            for (RTSUnit* unit : editor->GetSelectedUnits()) {
                mTargets.push_back(ZVSERefOf(*unit));
                if (!mAllSelected) break;
            }
        }
    }
    mDeleted.clear();
    for (RTSUnit* unit : Existing(mTargets)) {
        mDeleted.push_back(ZVSERecordOf(*unit));
        ZVSERemoveUnit(*unit);
    }
    return 0;
}

long ZVSEADeleteUnit::Reverse()
{
    mTargets.clear();
    for (size_t i = mDeleted.size(); i-- > 0;)
        if (ZVUnit* unit = ZVSEMakeUnit(mDeleted[i])) mTargets.push_back(ZVSERefOf(*unit));
    std::reverse(mTargets.begin(), mTargets.end());
    mDeleted.clear();
    return 0;
}

// ---- turning ---------------------------------------------------------------------

float ZVSEFacingOf(const RTSUnit& unit)
{
    const auto* simple = dynamic_cast<const ZVUnit*>(&unit);
    if (simple == nullptr) return 0.0f;
    if (const ZVComplexUnit* full = simple->GetComplexUnit()) return full->mOrientation.GetYaw();
    return simple->mHeading;
}

void ZVSETurnUnit(RTSUnit& unit, float facing)
{
    auto* simple = dynamic_cast<ZVUnit*>(&unit);
    if (simple == nullptr) return;
    simple->mHeading = facing;
    if (ZVComplexUnit* full = simple->GetComplexUnit()) {
        GETransformation where = full->mLocation;
        where.SetOrientationYPR(facing, 0.0f, 0.0f);
        full->SetTransformation(where, false);
        full->SetOrientation(GEOrientation(facing, 0.0f, 0.0f), false);
    }
}

bool ZVSEARotateUnits::RotateTo(float facing)
{
    const ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    if (editor == nullptr || editor->GetSelectedUnits().empty()) return false;
    Queue(new ZVSEARotateUnits(facing));
    return true;
}

long ZVSEARotateUnits::Execute()
{
    if (!mGathered) {
        mGathered = true;
        if (const ZVUIFScenarioEditor* editor = ZVGetScenarioEditor())
            for (RTSUnit* unit : editor->GetSelectedUnits()) {
                const auto* simple = dynamic_cast<const ZVUnit*>(unit);
                if (simple == nullptr || simple->GetClass() == nullptr) continue;
                if (simple->GetClass()->IsBuildingOfCategory1()) continue;
                mTurned.push_back({ZVSERefOf(*unit), ZVSEFacingOf(*unit)});
            }
    }
    for (const Turned& t : mTurned)
        if (RTSUnit* unit = ZVSEFindUnit(t.mUnit)) ZVSETurnUnit(*unit, mFacing);
    return 0;
}

long ZVSEARotateUnits::Reverse()
{
    for (const Turned& t : mTurned)
        if (RTSUnit* unit = ZVSEFindUnit(t.mUnit)) ZVSETurnUnit(*unit, t.mOldFacing);
    return 0;
}
