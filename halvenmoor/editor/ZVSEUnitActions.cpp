#include "halvenmoor/editor/ZVSEUnitActions.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GEOrientation.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/editor/ZVSEUnit.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/orders/ZVUUReplace.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/editor/ZVSETriggersOnly.h"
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

GEOrientation ZVSEOrientationOf(const GETransformation& where)
{
    // Rows: the roll turns the first and third, so the second (forward)
    // row gives the yaw and pitch, the third column the roll.
    const float sinePitch = std::clamp(where.GetElement(2, 1), -1.0f, 1.0f);
    const float yaw = UMArcTan2(-where.GetElement(0, 1), where.GetElement(1, 1));
    const float roll = UMArcTan2(where.GetElement(2, 0), where.GetElement(2, 2));
    return GEOrientation(yaw, UMArcCos(-sinePitch) - 1.5707964f, roll);
}

ZVUnit* ZVSEMakeUnit(const ZVSEUnitRecord& record)
{
    ZVUnitClass* c = ZVGetUnitClass(record.mClassId);
    RTSPlayer* owner = gWorld.GetPlayer(record.mPlayer);
    if (c == nullptr || owner == nullptr) return nullptr;
    // A camera object is a full unit, whose record keeps its view and
    // height, whatever its class's kind (the sample data's is scenery).
    ZVUnit* unit = c->mId == kzvSECameraClass && c->mHasMovementModel == 0
                       ? c->CreateFullUnitAtTransformation(record.mWhere, record.mPlayer)
                       : c->CreateUnitAtTransformation(record.mWhere, record.mPlayer, false, nullptr);
    if (unit == nullptr) return nullptr;
    // The editor's world does not run: the new unit joins its owner (and
    // gets its id) and the world's tiles now.
    owner->AddPendingUnits(false, true);
    gWorld.ProcessNewUnits();
    if (ZVComplexUnit* full = unit->GetComplexUnit()) {
        if (c->IsBuilding()) full->SetConstructionComplete(1, true);
        full->SetOrientation(ZVSEOrientationOf(record.mWhere), false);
    }
    if (record.mHitPoints > 0) unit->mHitPoints = record.mHitPoints;
    return unit;
}

int32_t ZVSECreateCameraUnit()
{
    const GETransformation& view = gWorld.mCameraControl.mTransformation;
    const GEOrientation look = ZVSEOrientationOf(view);
    ZVSEUnitRecord record;
    record.mClassId = kzvSECameraClass;
    record.mPlayer = 0;
    record.mWhere.SetOrientationYPR(look.GetYaw(), look.GetPitch(), 0.0f);
    record.mWhere.SetPosition(view.GetPosition());
    ZVUnit* unit = ZVSEMakeUnit(record);
    return unit != nullptr ? int32_t(unit->GetID()) : -1;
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

// ---- moving ----------------------------------------------------------------------

namespace {

int32_t TileOf(float c) { return static_cast<int32_t>(std::floor(c + 0.5f)); }

// Buildings and large units stand on whole tile coordinates.
bool StandsOnWholeTiles(const ZVUnitClass& c) { return c.mTileSize >= 2 || c.IsBuilding(); }

} // namespace

void ZVSEPutUnit(RTSUnit& unit, const GETransformation& where)
{
    auto* simple = dynamic_cast<ZVUnit*>(&unit);
    if (simple == nullptr) return;
    const float x = where.GetX(), y = where.GetY(), z = where.GetZ();
    simple->MoveOnMap(TileOf(x), TileOf(y), x, y, z, true);
    if (ZVComplexUnit* full = simple->GetComplexUnit()) {
        full->SetTransformation(where, false);
        full->SetOrientation(ZVSEOrientationOf(where), false);
    } else {
        simple->mHeading = where.GetYaw();
    }
}

long ZVSEAMoveUnits::Execute()
{
    for (const Step& step : mSteps)
        if (RTSUnit* unit = ZVSEFindUnit(step.mUnit)) ZVSEPutUnit(*unit, step.mTo);
    return 0;
}

long ZVSEAMoveUnits::Reverse()
{
    for (const Step& step : mSteps)
        if (RTSUnit* unit = ZVSEFindUnit(step.mUnit)) ZVSEPutUnit(*unit, step.mFrom);
    return 0;
}

bool ZVSEMoveTool::BeginMove(const ZVSEUnitRef& clicked, bool copy)
{
    CancelMove();
    const ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    if (editor == nullptr) return false;
    constexpr int32_t kGateKind = 25;
    for (RTSUnit* unit : editor->GetSelectedUnits()) {
        const auto* simple = dynamic_cast<const ZVUnit*>(unit);
        const ZVUnitClass* c = simple != nullptr ? simple->GetClass() : nullptr;
        if (c == nullptr || c->mKind == kGateKind || ZVSEFindUnit(ZVSERefOf(*unit)) == nullptr) continue;
        // Decided before anything is recorded: a building of category 1
        // moves only as the first and then the only unit.
        if (c->IsBuildingOfCategory1() && !mMoved.empty()) continue;
        mMoved.push_back({ZVSERefOf(*unit), ZVSERecordOf(*unit), 0.0f, 0.0f});
        if (c->IsBuildingOfCategory1()) break;
    }
    if (mMoved.empty()) return false;
    const Moved* anchor = &mMoved.front();
    for (const Moved& m : mMoved)
        if (m.mUnit == clicked) anchor = &m;
    mAnchorX = anchor->mRecord.mWhere.GetX();
    mAnchorY = anchor->mRecord.mWhere.GetY();
    mAnchor = size_t(anchor - mMoved.data());
    ZVGhostList& ghosts = gWorld.GetGhosts();
    ghosts.Clear();
    for (Moved& m : mMoved) {
        m.mOffsetX = m.mRecord.mWhere.GetX() - mAnchorX;
        m.mOffsetY = m.mRecord.mWhere.GetY() - mAnchorY;
        ZVGhostUnit& ghost =
            ghosts.Create(m.mRecord.mClassId, gWorld.GetPlayer(m.mRecord.mPlayer), m.mRecord.mWhere.GetYaw(), true);
        ghost.mOffsetX = m.mOffsetX;
        ghost.mOffsetY = m.mOffsetY;
    }
    mMoving = true;
    mCopies = copy;
    Follow(mAnchorX, mAnchorY);
    return true;
}

uint32_t ZVSEMoveTool::Follow(float x, float y)
{
    if (!mMoving) return 0;
    return gWorld.GetGhosts().UpdateAll(x, y);
}

bool ZVSEMoveTool::Drop(float x, float y)
{
    if (!mMoving) return false;
    // Every preview must be placeable there (the moved units still stand
    // where they were, so a drop over their own tiles is refused too).
    if (Follow(x, y) != 0) return false;
    std::vector<ZVSEUnitRecord> copies;
    std::vector<ZVSEAMoveUnits::Step> steps;
    for (const Moved& m : mMoved) {
        GETransformation to = m.mRecord.mWhere;
        float nx = x + m.mOffsetX, ny = y + m.mOffsetY;
        const ZVUnitClass* c = ZVGetUnitClass(m.mRecord.mClassId);
        if (c != nullptr && StandsOnWholeTiles(*c)) {
            nx = std::floor(nx + 0.5f);
            ny = std::floor(ny + 0.5f);
        }
        to.SetPosition(nx, ny, m.mRecord.mWhere.GetZ());
        if (mCopies) {
            ZVSEUnitRecord copy = m.mRecord;
            copy.mWhere = to;
            copies.push_back(copy);
        } else {
            steps.push_back({m.mUnit, m.mRecord.mWhere, to});
        }
    }
    if (mCopies)
        Queue(new ZVSEAPlaceUnit(std::move(copies)));
    else
        Queue(new ZVSEAMoveUnits(std::move(steps)));
    mMoved.clear();
    mMoving = false;
    mCopies = false;
    gWorld.GetGhosts().Clear();
    return true;
}

void ZVSEMoveTool::RaiseAnchor(float dz)
{
    if (!mMoving || mAnchor >= mMoved.size() || !std::isfinite(dz)) return;
    GETransformation& where = mMoved[mAnchor].mRecord.mWhere;
    where.SetPosition(where.GetX(), where.GetY(), where.GetZ() + dz);
    // The previews are made in the records' order.
    if (mAnchor == 0) gWorld.GetGhosts().RaiseFirst(dz);
}

void ZVSEMoveTool::CancelMove()
{
    if (mMoving) gWorld.GetGhosts().Clear();
    mMoved.clear();
    mMoving = false;
    mCopies = false;
}

// ---- civilisations ------------------------------------------------------------------

namespace {

ZVSEUnit* UnitPage()
{
    ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    return editor != nullptr ? dynamic_cast<ZVSEUnit*>(editor->GetUnitPage()) : nullptr;
}

ZVPlayer* EditedPlayer(uint32_t player)
{
    auto* owner = player != 0 ? dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(player)) : nullptr;
    return owner != nullptr && owner->GetTechTree() != nullptr ? owner : nullptr;
}

} // namespace

void ZVSEAChangeCiv::Apply(uint32_t player, int32_t civilization)
{
    ZVPlayer* owner = EditedPlayer(player);
    if (owner == nullptr) return;
    owner->ChangeCivilization(civilization, 1, true, true);
    // The units are replaced from a list made first: a replacement changes
    // the player's own list.
    std::vector<ZVSEUnitRef> units;
    for (RTSUnit* unit = owner->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
        units.push_back(ZVSERefOf(*unit));
    for (const ZVSEUnitRef& ref : units) {
        ZVComplexUnit* full = FullOf(ZVSEFindUnit(ref));
        ZVUnitClass* c = full != nullptr ? full->GetClass() : nullptr;
        ZVUnitClass* other = c != nullptr ? c->GetClassForCivilization(civilization) : nullptr;
        if (other == nullptr || other == c || full->mHitPoints < 1) continue;
        ZVUUReplaceUnit(full, player, other);
    }
    gWorld.RefreshForEditor();
    if (ZVSEUnit* page = UnitPage()) page->UpdateUnitList(true, false);
}

long ZVSEAChangeCiv::Execute()
{
    mChanged = false;
    ZVPlayer* owner = EditedPlayer(mPlayer);
    if (owner == nullptr) return 0;
    if (ZVSEUnit* page = UnitPage()) page->CancelPlacement();
    mOld = owner->GetTechTree()->mCivilisation;
    if (mOld == mCivilization) return 0;
    Apply(mPlayer, mCivilization);
    mChanged = true;
    return 0;
}

long ZVSEAChangeCiv::Reverse()
{
    if (!mChanged) return 0;
    if (ZVSEUnit* page = UnitPage()) page->CancelPlacement();
    Apply(mPlayer, mOld);
    mChanged = false;
    return 0;
}
