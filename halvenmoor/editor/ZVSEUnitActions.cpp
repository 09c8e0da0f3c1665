/*
 * Carries out the scenario editor's changes to units: placing, deleting, turning, moving,
 * boarding, switching civilisation, and laying walls and gates. The static entry points check the
 * request and queue an action, whose Execute makes the change and whose Reverse, where one is
 * defined here, takes it back. Between runs the actions hold references (id and player) and
 * records instead of pointers, because a unit that is deleted and made again is a new object.
 * Creation and removal go through ZVSEMakeUnit and ZVSERemoveUnit, or through SettleUnits for
 * walls and gates, which settle the world at once. The previews share the world's single ghost
 * list, so each tool clears it before filling it.
 */
#include "halvenmoor/editor/ZVSEUnitActions.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GEOrientation.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/editor/ZVSEUnit.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/orders/ZVUUReplace.h"
#include "halvenmoor/orders/ZVUUWalls.h"
#include "corvane/thread/TSCriticalSection.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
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
// A blocked preview of a class with this flag makes CommitGhosts refuse the whole batch when it
// holds more than one.
constexpr uint32_t kAllOrNothingFlag = 55;

// Null passes through, since a dynamic_cast of null gives null, so the result of ZVSEFindUnit can
// be handed in unchecked. A unit without a complex part also gives null.
ZVComplexUnit* FullOf(RTSUnit* unit)
{
    auto* simple = dynamic_cast<ZVUnit*>(unit);
    return simple != nullptr ? simple->GetComplexUnit() : nullptr;
}

// Takes over the new action: the creator's reference is dropped once the queue has it, so a caller
// must not use the pointer afterwards.
void Queue(ZVAction* action)
{
    ZVActionQueue::Add(action);
    action->Dereference();
}

// The units of the references that still exist.
std::vector<RTSUnit*> Existing(const std::vector<ZVSEUnitRef>& refs)
{
    // Keeps the order of the references but leaves out the missing units, so positions in the
    // result need not match those in the list.
    std::vector<RTSUnit*> units;
    for (const ZVSEUnitRef& ref : refs)
        if (RTSUnit* unit = ZVSEFindUnit(ref)) units.push_back(unit);
    return units;
}

// Units put aboard: their carrier becomes the selection (its cargo list
// shows them).
void SelectCarrier(const ZVSEUnitRef& carrier)
{
    // An id of 0 stands for no carrier; the selection is then left as it is.
    RTSUnit* holder = carrier.mId != 0 ? ZVSEFindUnit(carrier) : nullptr;
    ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    if (holder == nullptr || editor == nullptr) return;
    const auto& selected = editor->GetSelectedUnits();
    // A carrier that is already selected keeps the whole selection, including the other units in
    // it.
    if (std::find(selected.begin(), selected.end(), holder) != selected.end()) return;
    editor->ZVClearSelectedUnits();
    editor->AddSelectedUnit(holder);
}

} // namespace

// The order of the tests decides for a class that fits several. A hero that flies gives 4, an air
// class that is also a building gives 1, and a class with both land and water movement gives 0.
uint32_t ZVSEUnitCategory(const ZVUnitClass& c)
{
    if (c.mUnitType == kHeroUnitType || c.mKind == kHeroKind) return 4;
    if ((c.mMovementDomain & kzvDomainAir) != 0) return 1;
    if (c.IsBuilding()) return 3;
    if ((c.mMovementDomain & kzvDomainLand) != 0) return 0;
    if ((c.mMovementDomain & kzvDomainWater) != 0) return 2;
    return 5;
}

// Gives the spot where a previewed unit will really stand, keeping the preview's rotation. A
// non-building smaller than two tiles keeps the preview's exact position. Others go to whole
// coordinates, half their size (rounded down) before the tile: at tile 10, size 4 gives 10 - 2 = 8
// and size 3 gives 10 - 1 = 9.
GETransformation ZVSEPlacementOf(const ZVUnitClass& c, int32_t tileX, int32_t tileY, const GETransformation& ghost)
{
    GETransformation where = ghost;
    if (c.mTileSize < 2 && !c.IsBuilding()) return where;
    const int32_t half = static_cast<int32_t>(std::floor(static_cast<float>(c.mTileSize) * 0.5f));
    const float x = static_cast<float>(tileX - half), y = static_cast<float>(tileY - half);
    float z = 0.0f;
    if (RTSMap* map = gWorld.GetMap()) {
        const long tx = static_cast<long>(std::floor(x + 0.5f)), ty = static_cast<long>(std::floor(y + 0.5f));
        // A negative tile cast to unsigned would become a huge index, so it is not looked up. The
        // height then stays 0, as it does without a map or a tile.
        if (tx >= 0 && ty >= 0)
            if (RTSTile* tile = map->GetTileAt(static_cast<unsigned long>(tx), static_cast<unsigned long>(ty)))
                z = tile->GetElevation();
    }
    where.SetPosition(x, y, z);
    return where;
}

// Turns a reference back into a unit. One already queued for removal counts as gone, so no action
// works on a unit that is about to disappear.
RTSUnit* ZVSEFindUnit(const ZVSEUnitRef& ref)
{
    RTSPlayer* owner = gWorld.GetPlayer(ref.mPlayer);
    if (owner == nullptr) return nullptr;
    RTSUnit* unit = owner->FindUnit(ref.mId);
    return unit != nullptr && !unit->GetIsQueuedForRemoval() ? unit : nullptr;
}

// The id is only useful once the unit has joined its owner, which is when it gets one. A unit
// without an owner is filed under player 0.
ZVSEUnitRef ZVSERefOf(const RTSUnit& unit)
{
    ZVSEUnitRef ref;
    ref.mId = unit.GetID();
    ref.mPlayer = unit.GetOwner() != nullptr ? unit.GetOwner()->GetPlayerIndex() : 0;
    return ref;
}

// Saves what ZVSEMakeUnit needs to make the unit again: class, owner, hit points, place and
// carrier. The carrier is kept as a reference, so it must still be found under that id when the
// unit is remade, or the unit stays on the map.
ZVSEUnitRecord ZVSERecordOf(const RTSUnit& unit)
{
    ZVSEUnitRecord record;
    record.mPlayer = ZVSERefOf(unit).mPlayer;
    const auto* simple = dynamic_cast<const ZVUnit*>(&unit);
    if (simple == nullptr) return record;
    // With no class the id is -1.
    record.mClassId = simple->GetClass() != nullptr ? simple->GetClass()->mId : -1;
    record.mHitPoints = simple->mHitPoints;
    if (const ZVComplexUnit* full = simple->GetComplexUnit()) {
        record.mWhere = full->mLocation;
        // A full unit's orientation is held apart from its location, so it is written over the
        // rotation that came with the location.
        record.mWhere.SetOrientationYPR(full->mOrientation);
        if (const ZVComplexUnit* holder = full->mHolder.Get()) record.mContainer = ZVSERefOf(*holder);
    } else {
        // A simple unit has only a heading, so pitch and roll are recorded as 0.
        record.mWhere.SetPosition(simple->GetPosition3D());
        record.mWhere.SetOrientationYPR(simple->mHeading, 0.0f, 0.0f);
    }
    return record;
}

// Reads the three angles back out of a rotation matrix. Unrotated, all three come out as 0.
GEOrientation ZVSEOrientationOf(const GETransformation& where)
{
    // Rows: the roll turns the first and third, so the second (forward)
    // row gives the yaw and pitch, the third column the roll.
    const float sinePitch = std::clamp(where.GetElement(2, 1), -1.0f, 1.0f);
    const float yaw = UMArcTan2(-where.GetElement(0, 1), where.GetElement(1, 1));
    const float roll = UMArcTan2(where.GetElement(2, 0), where.GetElement(2, 2));
    return GEOrientation(yaw, UMArcCos(-sinePitch) - 1.5707964f, roll);
}

// Makes a unit from a record and brings it into the world at once, so that the caller can take a
// reference to it straight away. Returns null when the class or player does not exist or the
// creation fails. The steps after creation depend on the unit having joined the world first.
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
        // A record holds no construction progress, so a remade building is put up complete.
        if (c->IsBuilding()) full->SetConstructionComplete(1, true);
        full->SetOrientation(ZVSEOrientationOf(record.mWhere), false);
    }
    // Set after the construction step, so the recorded value is the one that stays. A record with
    // 0 hit points, such as a fresh placement, leaves the unit with those it was created with.
    if (record.mHitPoints > 0) unit->mHitPoints = record.mHitPoints;
    // Boarding comes last, when the unit is already in the world. If the carrier is gone or either
    // unit has no complex part, the unit stays where it was made.
    if (record.mContainer.mId != 0)
        if (ZVComplexUnit* holder = FullOf(ZVSEFindUnit(record.mContainer)))
            if (ZVComplexUnit* full = unit->GetComplexUnit()) holder->LoadUnit(full, false, false);
    return unit;
}

// Tells whether one unit of the class could go aboard now: the carrier must belong to the same
// player, be alive, be able to garrison, and accept the class. It weighs a single unit against the
// present free room; ZVSEMoveTool::Drop adds up the room for a group itself.
bool ZVSEMayBoard(const ZVUnitClass& c, uint32_t player, const RTSUnit& container)
{
    const ZVComplexUnit* holder = FullOf(const_cast<RTSUnit*>(&container));
    const ZVUnitClass* holderClass = holder != nullptr ? holder->GetClass() : nullptr;
    if (holderClass == nullptr || ZVSERefOf(container).mPlayer != player || holder->mHitPoints <= 0) return false;
    if (holderClass->mGarrisonCapacity <= 0) return false;
    // Each unit takes at least one place, so a class with an occupancy of 0 still needs a carrier
    // with one place free.
    return holder->mFreeCapacity >= std::max<int32_t>(1, c.mOccupancy) && c.CanBoard(*holderClass);
}

// Stores the present view as a camera object of player 0, leaving out any roll. It is made
// directly and not through the action queue. Returns the new unit's id, or -1 when none could be
// made.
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

namespace {

// A carried unit comes out onto its carrier's place, giving its room back,
// so that it leaves the world as any unit on the map does.
void TakeOut(ZVComplexUnit& holder, ZVComplexUnit& held)
{
    const auto it = std::find(holder.mCargo.begin(), holder.mCargo.end(), &held);
    // A unit that is not in the cargo list is left alone.
    if (it == holder.mCargo.end()) return;
    // One taken in while it still stands on the map only leaves the list.
    if (held.GetTileX() != krtsNoTile) {
        holder.RemoveCargo(&held);
        return;
    }
    holder.UnloadCargoUnit(size_t(it - holder.mCargo.begin()), holder.mLocation, holder.mOrientation);
}

} // namespace

// Takes a unit out of the selection, its carrier and the world at once, together with the cargo it
// holds. A unit without an owner is left untouched, since removal runs through the owner's queue.
void ZVSERemoveUnit(RTSUnit& unit)
{
    RTSPlayer* owner = unit.GetOwner();
    if (owner == nullptr) return;
    // This reference keeps the object alive until the last line, as the owner may drop its own
    // when the queue is emptied.
    unit.Reference();
    // The selection lets go first, so the editor does not keep a pointer to a unit that is being
    // removed.
    if (ZVUIFScenarioEditor* editor = ZVGetScenarioEditor()) editor->RemoveSelectedUnit(&unit);
    if (ZVComplexUnit* full = FullOf(&unit)) {
        // The cargo goes with its carrier.
        std::vector<ZVComplexUnit*> cargo = full->mCargo;
        // Runs over a copy of the cargo list, because TakeOut changes the carrier's own list on
        // each pass.
        for (ZVComplexUnit* held : cargo) {
            if (held == nullptr) continue;
            held->Reference();
            TakeOut(*full, *held);
            // Cargo is removed through its own owner, which need not be the carrier's. Without an
            // owner it is only put out.
            if (RTSPlayer* heldOwner = held->GetOwner()) {
                heldOwner->QueueUnitRemoval(*held, false);
                heldOwner->RemoveQueuedUnits();
            }
            held->ReleaseReference();
        }
        // A carried unit leaves its carrier first, giving back its room.
        if (ZVComplexUnit* holder = full->mHolder.Get()) TakeOut(*holder, *full);
    }
    owner->QueueUnitRemoval(unit, false);
    owner->RemoveQueuedUnits();
    unit.ReleaseReference();
}

// ---- placing ---------------------------------------------------------------------

ZVSEAPlaceUnit::ZVSEAPlaceUnit(std::vector<ZVSEUnitRecord> records) : ZVAction(true), mRecords(std::move(records)) {}

long ZVSEAPlaceUnit::Execute()
{
    // A redo makes new units with new ids, so the references of the last run are dropped first.
    mMade.clear();
    // The records are made from last to first, so mMade lists the units in the opposite order to
    // mRecords.
    for (size_t i = mRecords.size(); i-- > 0;)
        if (ZVUnit* unit = ZVSEMakeUnit(mRecords[i])) mMade.push_back(ZVSERefOf(*unit));
    // CommitGhosts and Drop give all records of one action the same carrier, so the first record
    // speaks for the rest.
    if (!mRecords.empty()) SelectCarrier(mRecords.front().mContainer);
    return 0;
}

long ZVSEAPlaceUnit::Reverse()
{
    for (RTSUnit* unit : Existing(mMade)) ZVSERemoveUnit(*unit);
    mMade.clear();
    return 0;
}

// Turns the previews into one queued placement and returns false when nothing is to be placed. All
// units go aboard the container or none do; if one preview cannot board, each must find room on
// the map.
bool ZVSEAPlaceUnit::CommitGhosts(const ZVGhostList& ghosts, uint32_t player, const ZVSEUnitRef& container)
{
    // The unit under the mouse takes the new units when it takes every one.
    const RTSUnit* holder = container.mId != 0 ? ZVSEFindUnit(container) : nullptr;
    bool aboard = holder != nullptr && ghosts.GetCount() != 0;
    ghosts.ForEach([&](const ZVGhostUnit& ghost) {
        if (aboard && (ghost.GetClass() == nullptr || !ZVSEMayBoard(*ghost.GetClass(), player, *holder))) aboard = false;
    });
    std::vector<ZVSEUnitRecord> records;
    const size_t count = ghosts.GetCount();
    bool refused = false, stopped = false;
    ghosts.ForEach([&](const ZVGhostUnit& ghost) {
        const ZVUnitClass* c = ghost.GetClass();
        if (refused || stopped || c == nullptr) return;
        // A unit that goes aboard needs no room on the map.
        if (!aboard && !ghost.IsValid()) {
            // Without the flag a blocked preview is just passed over: of five with one blocked,
            // four are placed. With the flag none of the five is. A single preview needs no such
            // rule, as it leaves no record anyway.
            if (c->mClassFlags.Test(kAllOrNothingFlag) && count > 1) refused = true;
            return;
        }
        ZVSEUnitRecord record;
        record.mClassId = c->mId;
        record.mPlayer = player;
        record.mWhere = ZVSEPlacementOf(*c, ghost.GetTileX(), ghost.GetTileY(), ghost.GetTransformation());
        if (aboard) record.mContainer = container;
        records.push_back(record);
        // Only one building of this category is placed at a time: the previews after it are
        // ignored, while records made before it stay.
        if (c->IsBuildingOfCategory1()) stopped = true;
    });
    if (refused || records.empty()) return false;
    Queue(new ZVSEAPlaceUnit(std::move(records)));
    return true;
}

// ---- deleting --------------------------------------------------------------------

ZVSEADeleteUnit::ZVSEADeleteUnit(bool allSelected) : ZVAction(true), mAllSelected(allSelected) {}

ZVSEADeleteUnit::ZVSEADeleteUnit(const ZVSEUnitRef& unit) : ZVAction(true), mNamed(unit), mHasNamed(true) {}

// Returns true when anything was selected, even if that was only gates and no deletion was queued.
// Several parts of one gate may each queue a lift; once the first has removed the gate, the others
// find no part and do nothing.
bool ZVSEADeleteUnit::QueueForSelection(bool allSelected)
{
    const ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    if (editor == nullptr || editor->GetSelectedUnits().empty()) return false;
    // A gate goes whole, every part of it, and like its placing is no step
    // of Undo (its parts cannot be made again as the gate they were); its
    // removal runs first and takes it out of the selection, so the deletion
    // that follows takes what else is selected.
    bool others = false;
    for (RTSUnit* unit : editor->GetSelectedUnits()) {
        const auto* simple = dynamic_cast<const ZVUnit*>(unit);
        if (simple != nullptr && simple->GetClass() != nullptr && ZVSEIsGateClass(*simple->GetClass()))
            ZVSEALiftGate::Queue(ZVSERefOf(*unit));
        else
            others = true;
        // Without allSelected only the first selected unit is dealt with, the same one Execute
        // would take.
        if (!allSelected) break;
    }
    if (others) Queue(new ZVSEADeleteUnit(allSelected));
    return true;
}

// Deletes one given unit whatever is selected. Returns false, queuing nothing, when the unit is
// already gone.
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
        // The record must be taken before the removal, while the unit still has its place, hit
        // points and carrier.
        mDeleted.push_back(ZVSERecordOf(*unit));
        ZVSERemoveUnit(*unit);
    }
    return 0;
}

long ZVSEADeleteUnit::Reverse()
{
    // The remade units have new ids, so the targets are replaced by references to them; otherwise
    // a redo would look for units that no longer exist.
    mTargets.clear();
    for (size_t i = mDeleted.size(); i-- > 0;)
        if (ZVUnit* unit = ZVSEMakeUnit(mDeleted[i])) mTargets.push_back(ZVSERefOf(*unit));
    // With A, B, C deleted, the loop makes C, B, A. Turning the list round gives A, B, C again, so
    // a redo deletes and records in the first run's order.
    std::reverse(mTargets.begin(), mTargets.end());
    mDeleted.clear();
    return 0;
}

// ---- turning ---------------------------------------------------------------------

float ZVSEFacingOf(const RTSUnit& unit)
{
    const auto* simple = dynamic_cast<const ZVUnit*>(&unit);
    if (simple == nullptr) return 0.0f;
    // A full unit's yaw comes from its orientation, which is also what ZVSETurnUnit sets.
    if (const ZVComplexUnit* full = simple->GetComplexUnit()) return full->mOrientation.GetYaw();
    return simple->mHeading;
}

// Sets the facing in radians, with pitch and roll at 0. The heading, the location's rotation and
// the orientation are all written, because different code reads different ones: ZVSEFacingOf reads
// the orientation of a full unit but the heading of a simple one.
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

// Facing is an absolute direction that all the turned units will share, not an amount added to
// each.
bool ZVSEARotateUnits::RotateTo(float facing)
{
    const ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    if (editor == nullptr || editor->GetSelectedUnits().empty()) return false;
    Queue(new ZVSEARotateUnits(facing));
    return true;
}

long ZVSEARotateUnits::Execute()
{
    // The units and their old facings are noted on the first run only. A redo turns the same
    // units, whatever is selected by then.
    if (!mGathered) {
        mGathered = true;
        if (const ZVUIFScenarioEditor* editor = ZVGetScenarioEditor())
            for (RTSUnit* unit : editor->GetSelectedUnits()) {
                const auto* simple = dynamic_cast<const ZVUnit*>(unit);
                if (simple == nullptr || simple->GetClass() == nullptr) continue;
                // Buildings of this category keep their facing, so they are not recorded and an
                // undo does not touch them either.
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

// Rounds to the nearest tile, halves upwards: 3.4 gives 3 and 4.5 gives 5. The floor matters below
// zero, where a bare cast would cut towards zero: -0.7 gives -1, not 0.
int32_t TileOf(float c) { return static_cast<int32_t>(std::floor(c + 0.5f)); }

// Buildings and large units stand on whole tile coordinates.
bool StandsOnWholeTiles(const ZVUnitClass& c) { return c.mTileSize >= 2 || c.IsBuilding(); }

} // namespace

// Moves a unit to a place and takes on its rotation. MoveOnMap is given both the tile and the
// exact position; a full unit then gets the whole transformation, while a simple one can hold only
// the yaw.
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
    // Remembers the last carrier that took a unit. If none did, the id stays 0 and SelectCarrier
    // changes nothing.
    ZVSEUnitRef boarded{0, 0};
    for (const Step& step : mSteps) {
        RTSUnit* unit = ZVSEFindUnit(step.mUnit);
        if (unit == nullptr) continue;
        ZVComplexUnit* holder = step.mInto.mId != 0 ? FullOf(ZVSEFindUnit(step.mInto)) : nullptr;
        ZVComplexUnit* full = FullOf(unit);
        // A carrier that has gone or no longer takes the unit leaves it to
        // stand where it was dropped.
        if (holder != nullptr && full != nullptr && full->mHolder.Get() == nullptr &&
            holder->LoadUnit(full, false, false) == 0) {
            boarded = step.mInto;
            continue;
        }
        ZVSEPutUnit(*unit, step.mTo);
    }
    SelectCarrier(boarded);
    return 0;
}

long ZVSEAMoveUnits::Reverse()
{
    for (const Step& step : mSteps) {
        RTSUnit* unit = ZVSEFindUnit(step.mUnit);
        if (unit == nullptr) continue;
        // A unit put aboard comes out again where it stood.
        if (ZVComplexUnit* full = FullOf(unit))
            if (ZVComplexUnit* holder = full->mHolder.Get()) {
                const auto it = std::find(holder->mCargo.begin(), holder->mCargo.end(), full);
                // The unit must leave the carrier's list before it is put back on the map, or it
                // would be in both places.
                if (it != holder->mCargo.end())
                    holder->UnloadCargoUnit(size_t(it - holder->mCargo.begin()), step.mFrom,
                                            ZVSEOrientationOf(step.mFrom));
            }
        ZVSEPutUnit(*unit, step.mFrom);
    }
    return 0;
}

// Starts dragging the selection, or copies of it, with the clicked unit as the anchor under the
// mouse. The real units do not move before Drop; only previews follow the mouse. Returns false
// when nothing in the selection can be moved.
bool ZVSEMoveTool::BeginMove(const ZVSEUnitRef& clicked, bool copy)
{
    // Ends any move still running, so its units and previews do not mix with the new ones.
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
    // Without a clicked unit among the moved ones, the first is the anchor. The pointer is taken
    // only once mMoved is complete, because adding to a vector may shift its elements; the index
    // is what is kept.
    const Moved* anchor = &mMoved.front();
    for (const Moved& m : mMoved)
        if (m.mUnit == clicked) anchor = &m;
    mAnchorX = anchor->mRecord.mWhere.GetX();
    mAnchorY = anchor->mRecord.mWhere.GetY();
    mAnchor = size_t(anchor - mMoved.data());
    ZVGhostList& ghosts = gWorld.GetGhosts();
    ghosts.Clear();
    for (Moved& m : mMoved) {
        // Offsets are measured from the anchor: with it at (10, 12), a unit at (13, 11) gets (3,
        // -1) and lands at (23, 19) when the anchor is dropped at (20, 20).
        m.mOffsetX = m.mRecord.mWhere.GetX() - mAnchorX;
        m.mOffsetY = m.mRecord.mWhere.GetY() - mAnchorY;
        ZVGhostUnit& ghost =
            ghosts.Create(m.mRecord.mClassId, gWorld.GetPlayer(m.mRecord.mPlayer), m.mRecord.mWhere.GetYaw(), true);
        ghost.mOffsetX = m.mOffsetX;
        ghost.mOffsetY = m.mOffsetY;
    }
    mMoving = true;
    mCopies = copy;
    // Starts the previews at the anchor's own position, so they first appear where the units
    // stand.
    Follow(mAnchorX, mAnchorY);
    return true;
}

// A result of 0 is taken by Drop to mean that every preview can be placed. It is also returned
// when no move is running, so a caller must know that one is.
uint32_t ZVSEMoveTool::Follow(float x, float y)
{
    if (!mMoving) return 0;
    return gWorld.GetGhosts().UpdateAll(x, y);
}

// Ends the move by queuing one action, a placement for copies or a move otherwise. On a refusal it
// returns false with the move still running, so the user can try another spot.
bool ZVSEMoveTool::Drop(float x, float y, const ZVSEUnitRef& container)
{
    if (!mMoving) return false;
    // Over a unit that takes every moved unit (none of them itself), they
    // go aboard: they need no room on the map.
    const RTSUnit* holder = container.mId != 0 ? ZVSEFindUnit(container) : nullptr;
    const ZVComplexUnit* holderFull = FullOf(const_cast<RTSUnit*>(holder));
    bool aboard = holderFull != nullptr;
    int32_t room = aboard ? holderFull->mFreeCapacity : 0;
    for (const Moved& m : mMoved) {
        const ZVUnitClass* c = ZVGetUnitClass(m.mRecord.mClassId);
        if (!aboard) break;
        if (m.mUnit == container || c == nullptr || !ZVSEMayBoard(*c, m.mRecord.mPlayer, *holder)) {
            aboard = false;
            break;
        }
        // Counts the room down over the whole group, which ZVSEMayBoard does not do. With 5 places
        // free and three units of occupancy 2 it goes 3, 1, -1, so none of them goes aboard.
        room -= std::max<int32_t>(1, c->mOccupancy);
        if (room < 0) aboard = false;
    }
    // Else every preview must be placeable there (the moved units still
    // stand where they were, so a drop over their own tiles is refused too).
    if (Follow(x, y) != 0 && !aboard) return false;
    std::vector<ZVSEUnitRecord> copies;
    std::vector<ZVSEAMoveUnits::Step> steps;
    for (const Moved& m : mMoved) {
        GETransformation to = m.mRecord.mWhere;
        float nx = x + m.mOffsetX, ny = y + m.mOffsetY;
        const ZVUnitClass* c = ZVGetUnitClass(m.mRecord.mClassId);
        // Each such unit is rounded by itself after its offset is added, so its distance to the
        // anchor can change by a fraction of a tile.
        if (c != nullptr && StandsOnWholeTiles(*c)) {
            nx = std::floor(nx + 0.5f);
            ny = std::floor(ny + 0.5f);
        }
        // The height comes from the record, where RaiseAnchor adds its changes, not from the
        // ground at the new place.
        to.SetPosition(nx, ny, m.mRecord.mWhere.GetZ());
        if (mCopies) {
            ZVSEUnitRecord copy = m.mRecord;
            copy.mWhere = to;
            // Replaces the carrier copied from the original, so that a copy of a carried unit does
            // not go into that unit's carrier.
            copy.mContainer = aboard ? container : ZVSEUnitRef{0, 0};
            copies.push_back(copy);
        } else {
            steps.push_back({m.mUnit, m.mRecord.mWhere, to, aboard ? container : ZVSEUnitRef{0, 0}});
        }
    }
    if (mCopies)
        Queue(new ZVSEAPlaceUnit(std::move(copies)));
    else
        Queue(new ZVSEAMoveUnits(std::move(steps)));
    // The lists have been handed to the action, so the tool goes back to rest and its previews
    // disappear.
    mMoved.clear();
    mMoving = false;
    mCopies = false;
    gWorld.GetGhosts().Clear();
    return true;
}

// Raises the anchor in its record, which Drop reads for the height. A change that is not finite is
// ignored, as it would spoil the height for good.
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
    // The ghost list is shared with the other tools, so it is cleared only when this tool is the
    // one using it.
    if (mMoving) gWorld.GetGhosts().Clear();
    mMoved.clear();
    mMoving = false;
    mCopies = false;
}

// ---- civilisations ------------------------------------------------------------------

namespace {

// Null when there is no editor or its unit page is of another type; callers then skip the page's
// updates.
ZVSEUnit* UnitPage()
{
    ZVUIFScenarioEditor* editor = ZVGetScenarioEditor();
    return editor != nullptr ? dynamic_cast<ZVSEUnit*>(editor->GetUnitPage()) : nullptr;
}

// Gives only players whose civilisation can be changed: not player 0, and with a tech tree.
// Execute relies on this when it reads the tree without a check.
ZVPlayer* EditedPlayer(uint32_t player)
{
    auto* owner = player != 0 ? dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(player)) : nullptr;
    return owner != nullptr && owner->GetTechTree() != nullptr ? owner : nullptr;
}

} // namespace

// Switches the player and then swaps each unit for its counterpart in that civilisation. Both
// Execute and Reverse use it, so an undo is a second conversion, back to the old civilisation.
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
        // Each unit is looked up again just before its turn, so one that went away during an
        // earlier replacement is passed over.
        ZVComplexUnit* full = FullOf(ZVSEFindUnit(ref));
        ZVUnitClass* c = full != nullptr ? full->GetClass() : nullptr;
        ZVUnitClass* other = c != nullptr ? c->GetClassForCivilization(civilization) : nullptr;
        // Units with no counterpart, with the same class in both civilisations, or without hit
        // points stay as they are.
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
    // Read again on each run, before Apply changes it, so that Reverse knows what to go back to.
    mOld = owner->GetTechTree()->mCivilisation;
    if (mOld == mCivilization) return 0;
    Apply(mPlayer, mCivilization);
    // Set only after a real change. If the player already had this civilisation, an undo must not
    // convert anything.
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

// ---- walls and gates -------------------------------------------------------------

namespace {

constexpr uint32_t kWallSegmentFlag = 26;
constexpr int32_t kWallNodeKind = 6;
constexpr int32_t kGateClassKind = 25;
constexpr float kPi = 3.14159265f;

// A node without data counts as no node, so callers may use Data() on any result that is not null.
const ZVTechTreeNode* NodeOf(const ZVUnitClass& c, uint32_t player)
{
    auto* owner = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(player));
    ZVTechTree* tree = owner != nullptr ? owner->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(c.mTechNodeId) : nullptr;
    return node != nullptr && node->mData != nullptr ? node : nullptr;
}

// The new units the world has not taken in yet join it, and the ones
// queued for removal go (the editor's world does not run).
void SettleUnits(RTSPlayer& owner)
{
    owner.AddPendingUnits(false, true);
    gWorld.ProcessNewUnits();
    owner.RemoveQueuedUnits();
}

} // namespace

// A gate is ruled out before the other tests, so it is not taken for a wall even if its flag or
// tech node would match.
bool ZVSEIsWallClass(const ZVUnitClass& c, uint32_t player)
{
    if (c.mKind == kGateClassKind) return false;
    if (c.mClassFlags.Test(kWallSegmentFlag)) return true;
    const ZVTechTreeNode* node = NodeOf(c, player);
    return node != nullptr && node->Data().mKind == kWallNodeKind;
}

bool ZVSEIsGateClass(const ZVUnitClass& c) { return c.mKind == kGateClassKind; }

// Finds the wall that goes with a gate: the first class offered by the gate's tech node that has
// the wall segment flag. Returns -1 when there is no node or no such class.
int32_t ZVSEGateWallClass(const ZVUnitClass& gate, uint32_t player)
{
    const ZVTechTreeNode* node = NodeOf(gate, player);
    if (node == nullptr) return -1;
    for (int32_t offering : node->Data().mOfferingClasses) {
        const ZVUnitClass* c = ZVGetUnitClass(offering);
        if (c != nullptr && c->mClassFlags.Test(kWallSegmentFlag)) return offering;
    }
    return -1;
}

// Picks the direction, 1 to 4, in which a gate can stand here, or 0 for none. The line found by
// FindWallAt wins if a gate fits along it. Otherwise the lowest fitting direction is taken, so
// where 2 and 4 both fit the answer is 2.
int32_t ZVSEGateLineAt(int32_t tileX, int32_t tileY, uint32_t player)
{
    const RTSPlayer* owner = gWorld.GetPlayer(player);
    if (owner == nullptr) return 0;
    if (int32_t marked = 0;
        ZVUCGate::FindWallAt(tileX, tileY, marked) && ZVUCGate::CanPlaceGateAt(tileX, tileY, marked, owner))
        return marked;
    for (int32_t direction = 1; direction <= 4; ++direction)
        if (ZVUCGate::CanPlaceGateAt(tileX, tileY, direction, owner)) return direction;
    return 0;
}

void ZVSEShowWallLine(float startX, float startY, float endX, float endY, int32_t wallClass, uint32_t player)
{
    ZVGhostList& ghosts = gWorld.GetGhosts();
    const ZVUnitClass* c = ZVGetUnitClass(wallClass);
    RTSPlayer* owner = gWorld.GetPlayer(player);
    // Held until the function returns, so the clearing and refilling of the ghost list happen
    // under one lock.
    TSSectionHold hold(gWorld.GetDeletionLock());
    // Cleared before the checks, so a class or player that does not exist shows no preview instead
    // of the previous one.
    ghosts.Clear();
    if (c == nullptr || owner == nullptr) return;
    std::vector<ZVWallPiece> pieces;
    ZVUUComputeWallPieces(GE3DPoint(startX, startY, 0.0f), GE3DPoint(endX, endY, 0.0f), ZVUUGetMapWallTerrain(),
                          c->mClassFlags.Test(kWallSegmentFlag), true, pieces);
    for (const ZVWallPiece& piece : pieces) {
        // Kept as laid out: the class does not snap the pieces' headings.
        ZVGhostUnit& ghost = ghosts.Create(c->mId, owner, piece.mHeading, true);
        // Offsets run from the first piece, which UpdateAll then puts in place: with the first at
        // (4, 6), a piece at (8, 6) gets (4, 0).
        ghost.mOffsetX = piece.mX - pieces[0].mX;
        ghost.mOffsetY = piece.mY - pieces[0].mY;
    }
    if (!pieces.empty()) ghosts.UpdateAll(pieces[0].mX, pieces[0].mY);
}

void ZVSEShowGate(int32_t gateClass, uint32_t player, int32_t tileX, int32_t tileY, int32_t line)
{
    // Along the line: the first end post's heading turned a quarter.
    static constexpr float kAlong[4] = {0.0f, kPi / 2, 3 * kPi / 4, kPi / 4};
    ZVGhostList& ghosts = gWorld.GetGhosts();
    RTSPlayer* owner = gWorld.GetPlayer(player);
    TSSectionHold hold(gWorld.GetDeletionLock());
    ghosts.Clear();
    // The range check must come before the table is read, as line - 1 is used as its index.
    if (owner == nullptr || ZVGetUnitClass(gateClass) == nullptr || line < 1 || line > 4) return;
    ghosts.Create(gateClass, owner, kAlong[line - 1], true);
    ghosts.UpdateAll(static_cast<float>(tileX), static_cast<float>(tileY));
}

// The :: is needed in the call below, because inside this class the plain name would mean this
// method and not the helper that queues an action.
bool ZVSEAPlaceWall::Queue(float startX, float startY, float endX, float endY, uint32_t player, int32_t wallClass)
{
    if (ZVGetUnitClass(wallClass) == nullptr || gWorld.GetPlayer(player) == nullptr) return false;
    ::Queue(new ZVSEAPlaceWall(startX, startY, endX, endY, player, wallClass));
    return true;
}

long ZVSEAPlaceWall::Execute()
{
    mMade.clear();
    ZVUnitClass* c = ZVGetUnitClass(mWallClass);
    RTSPlayer* owner = gWorld.GetPlayer(mPlayer);
    // Checked again although Queue did so, because the action runs apart from that call and can be
    // run again by a redo.
    if (c == nullptr || owner == nullptr) return 0;
    std::vector<ZVComplexUnit*> laid;
    // No cost, the building test of a placement, no statistics, complete.
    ZVUUPlaceWall(GE3DPoint(mStartX, mStartY, 0.0f), GE3DPoint(mEndX, mEndY, 0.0f), *c, owner, false, 1, false, false,
                  laid);
    // The pieces get their ids when they join their owner, so this must come before the references
    // are taken.
    SettleUnits(*owner);
    for (ZVComplexUnit* piece : laid)
        if (piece != nullptr) mMade.push_back(ZVSERefOf(*piece));
    return 0;
}

long ZVSEAPlaceWall::Reverse()
{
    // Pieces that have gone since are skipped, and the rest are removed.
    for (RTSUnit* unit : Existing(mMade)) ZVSERemoveUnit(*unit);
    mMade.clear();
    return 0;
}

// Lines run from 1 to 4, so the 0 that ZVSEGateLineAt returns for no place is refused here.
bool ZVSEAPlaceGate::Queue(int32_t tileX, int32_t tileY, uint32_t player, int32_t technology, int32_t line)
{
    if (gWorld.GetPlayer(player) == nullptr || line < 1 || line > 4) return false;
    ::Queue(new ZVSEAPlaceGate(tileX, tileY, player, technology, line));
    return true;
}

long ZVSEAPlaceGate::Execute()
{
    RTSPlayer* owner = gWorld.GetPlayer(mPlayer);
    if (owner == nullptr) return 0;
    // Only the result is kept, with no references to the parts; lifting a gate finds them through
    // their links instead.
    mPlaced = ZVUCGate::PlaceGate(mTileX, mTileY, owner->GetPlayerNumber(), mTechnology, mLine);
    SettleUnits(*owner);
    return 0;
}

// Returns the whole gate from any of its parts, in order from the first. Starting at the third of
// five, it climbs two parents to the first and then follows the children down through all five.
std::vector<ZVComplexUnit*> ZVSEGateParts(ZVComplexUnit& part)
{
    // A gate has five parts; the walk is bounded so that a damaged link
    // (a loop) cannot hold it.
    constexpr size_t kMostParts = 8;
    ZVComplexUnit* first = &part;
    for (size_t i = 0; i < kMostParts; ++i) {
        ZVComplexUnit* up = first->mLinkedParent.Get();
        // Coming back to the starting part means the links form a loop, so the climb ends there.
        if (up == nullptr || up == &part) break;
        first = up;
    }
    std::vector<ZVComplexUnit*> parts;
    for (ZVComplexUnit* p = first; p != nullptr && parts.size() < kMostParts; p = p->mLinkedChild.Get()) {
        if (std::find(parts.begin(), parts.end(), p) != parts.end()) break;
        parts.push_back(p);
    }
    // If the way down does not meet the starting part, the links do not agree, and only that part
    // is returned.
    if (std::find(parts.begin(), parts.end(), &part) == parts.end()) parts.assign(1, &part);
    return parts;
}

// Accepts any part of a gate and returns false for other units or one that has gone.
bool ZVSEALiftGate::Queue(const ZVSEUnitRef& part)
{
    const auto* unit = dynamic_cast<const ZVUnit*>(ZVSEFindUnit(part));
    if (unit == nullptr || unit->GetClass() == nullptr || !ZVSEIsGateClass(*unit->GetClass())) return false;
    ::Queue(new ZVSEALiftGate(part));
    return true;
}

long ZVSEALiftGate::Execute()
{
    mLifted = 0;
    ZVComplexUnit* part = FullOf(ZVSEFindUnit(mPart));
    // The gate may have gone since the action was queued, for instance through another of its
    // parts; then nothing is lifted and the count stays 0.
    if (part == nullptr) return 0;
    // Named first, removed after: a part's removal may unlink the others.
    std::vector<ZVSEUnitRef> refs;
    for (ZVComplexUnit* p : ZVSEGateParts(*part))
        if (p->GetClass() != nullptr && ZVSEIsGateClass(*p->GetClass())) refs.push_back(ZVSERefOf(*p));
    for (RTSUnit* unit : Existing(refs)) {
        ZVSERemoveUnit(*unit);
        ++mLifted;
    }
    return 0;
}
