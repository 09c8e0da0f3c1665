#pragma once
// The editor's unit edits: placing, deleting and turning units. The unit
// page fills an action with what the user asked for and queues it; the
// interface's executor runs it under the UI manager's lock and the world
// write lock, and the action changes the editor's local world at once (no
// game message is sent).
//
// Every edit here can be stepped back and forward with the editor's Undo
// and Redo buttons. An edit names the units it touched by owner number and
// unit id, never by pointer, so a history entry that outlives its units
// (they were deleted since, or the world was replaced) finds nothing and
// changes nothing.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GEOrientation.h"
#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/uishell/ZVAction.h"

class RTSUnit;
class ZVComplexUnit;
class ZVGhostList;
class ZVUnit;
class ZVUnitClass;

// The category of the unit page's type buttons (0 land, 1 air, 2 water,
// 3 buildings, 4 heroes, 5 the rest), first rule that matches: unit type 27
// or kind 23 is a hero; then the air domain, a building, the land domain,
// the water domain.
uint32_t ZVSEUnitCategory(const ZVUnitClass& unitClass);

// Where a unit placed from a ghost stands: a building, or a unit of
// footprint 2 or more, on whole tile coordinates at its footprint's corner
// tile (the ghost's tile less half the footprint, rounded down) at that
// tile's height; any other unit at the ghost's own position. The ghost's
// orientation is kept.
GETransformation ZVSEPlacementOf(const ZVUnitClass& unitClass, int32_t tileX, int32_t tileY,
                                 const GETransformation& ghost);

// The yaw, pitch and roll of a transformation made from yaw, pitch and
// roll, on every side: a unit facing away keeps its facing and gets no
// roll (the yaw is read from the forward row, the roll from the up column).
GEOrientation ZVSEOrientationOf(const GETransformation& where);

// A unit named by its owner's number and its id.
struct ZVSEUnitRef {
    uint32_t mPlayer = 0;
    uint32_t mId = 0;
    bool operator==(const ZVSEUnitRef& other) const { return mPlayer == other.mPlayer && mId == other.mId; }
};
// The unit of the world that the reference names, or null.
RTSUnit* ZVSEFindUnit(const ZVSEUnitRef& ref);
ZVSEUnitRef ZVSERefOf(const RTSUnit& unit);

// What it takes to make a unit again: its class, its owner and where it
// stands.
struct ZVSEUnitRecord {
    int32_t mClassId = 0;
    uint32_t mPlayer = 0;
    GETransformation mWhere;
    int32_t mHitPoints = -1; // -1: the class's full hit points
    // The transport or building that carries the unit (mId 0: none).
    ZVSEUnitRef mContainer{0, 0};
};
// Makes a unit from a record and takes it into its owner and the world
// (buildings complete); null when the class or the player is missing or
// the class makes no unit. A record with a container that still takes
// the unit puts it aboard (else it stands where the record says).
ZVUnit* ZVSEMakeUnit(const ZVSEUnitRecord& record);
// Whether units of a class placed for a player may board the unit: a full
// unit of the same owner whose class carries cargo, with room for the
// class, which the class may board.
bool ZVSEMayBoard(const ZVUnitClass& unitClass, uint32_t player, const RTSUnit& container);
// Takes a unit out of the world at once: it leaves the editor's selection,
// its cargo goes with it, and it leaves the container that carries it.
void ZVSERemoveUnit(RTSUnit& unit);
// The record that makes the unit again.
ZVSEUnitRecord ZVSERecordOf(const RTSUnit& unit);
// A camera object (class 359, the world player's) where the view's eye is,
// looking the way the view looks (no roll): its unit id, or -1 when the
// class is missing or makes no unit. The scenario's new cameras are made
// with it.
int32_t ZVSECreateCameraUnit();

// Places units: Execute makes one unit per record (the last record first)
// and remembers them; Undo removes exactly those; Redo makes them again.
class ZVSEAPlaceUnit : public ZVAction {
public:
    explicit ZVSEAPlaceUnit(std::vector<ZVSEUnitRecord> records);
    long Execute() override;
    long Reverse() override;
    const std::vector<ZVSEUnitRecord>& GetRecords() const { return mRecords; }
    const std::vector<ZVSEUnitRef>& GetMade() const { return mMade; }

    // Records the world's valid ghosts for the player and queues a new
    // placement; a building of category 1 stops the walk after its ghost,
    // and an invalid ghost of a class with flag 55 among several ghosts
    // records nothing. A unit under the mouse that every ghost's class may
    // board (ZVSEMayBoard) takes the new units aboard. True when anything
    // was queued.
    static bool CommitGhosts(const ZVGhostList& ghosts, uint32_t player, const ZVSEUnitRef& container = {0, 0});

private:
    std::vector<ZVSEUnitRecord> mRecords;
    std::vector<ZVSEUnitRef> mMade;
};

// Deletes units: the one named, or the editor's selection (every selected
// unit, or only the first). Undo makes each deleted unit again where it
// stood, with the hit points it had; Redo deletes those again.
class ZVSEADeleteUnit : public ZVAction {
public:
    // The selection: all of it, or its first unit.
    explicit ZVSEADeleteUnit(bool allSelected);
    // One unit by owner and id.
    explicit ZVSEADeleteUnit(const ZVSEUnitRef& unit);
    long Execute() override;
    long Reverse() override;
    // Queues a deletion of the selection when the selection is not empty
    // (false otherwise), or of the named unit when it exists. A selected
    // gate's part takes the whole gate away, as a lift does (no step of
    // Undo).
    static bool QueueForSelection(bool allSelected);
    static bool QueueForUnit(const ZVSEUnitRef& unit);
    size_t GetDeletedCount() const { return mDeleted.size(); }

private:
    std::vector<ZVSEUnitRef> mTargets;
    std::vector<ZVSEUnitRecord> mDeleted;
    ZVSEUnitRef mNamed;
    bool mHasNamed = false;
    bool mAllSelected = false;
    bool mGathered = false;
};

// Turns the selected units (buildings of category 1 stay as they are) to
// one facing; Undo gives each its old facing back.
class ZVSEARotateUnits : public ZVAction {
public:
    explicit ZVSEARotateUnits(float facing) : ZVAction(true), mFacing(facing) {}
    // Queues a turn of the selection to the facing; false while nothing is
    // selected.
    static bool RotateTo(float facing);
    long Execute() override;
    long Reverse() override;
    float GetFacing() const { return mFacing; }

private:
    struct Turned {
        ZVSEUnitRef mUnit;
        float mOldFacing;
    };
    std::vector<Turned> mTurned;
    float mFacing = 0.0f;
    bool mGathered = false;
};

// Moves units from where they stood to where the user dropped them, or
// aboard the transport or building they were dropped over; Undo puts each
// back where it stood.
class ZVSEAMoveUnits : public ZVAction {
public:
    struct Step {
        ZVSEUnitRef mUnit;
        GETransformation mFrom, mTo;
        // The unit that takes the moved one aboard (mId 0: none).
        ZVSEUnitRef mInto{0, 0};
    };
    explicit ZVSEAMoveUnits(std::vector<Step> steps) : ZVAction(true), mSteps(std::move(steps)) {}
    long Execute() override;
    long Reverse() override;
    const std::vector<Step>& GetSteps() const { return mSteps; }

private:
    std::vector<Step> mSteps;
};

// Moves a unit (and its tile) to a place at once.
void ZVSEPutUnit(RTSUnit& unit, const GETransformation& where);

// The unit page's move of the selection. The units stay where they stand
// while the user drags their previews (so a save meanwhile writes them
// where they are); the drop queues a move of the units, or for a copy a
// placement of new ones, and a cancel leaves the world as it was.
class ZVSEMoveTool {
public:
    // Takes the selection (gates stay; a building of category 1 moves
    // alone, and only when it comes first) with the clicked unit as the
    // anchor of the previews; false when nothing can move.
    bool BeginMove(const ZVSEUnitRef& clicked, bool copy);
    // The previews follow a ground point; the number found invalid.
    uint32_t Follow(float x, float y);
    // Puts the units down with the anchor at the ground point; nothing
    // while any preview is invalid there (false). Dropped over a unit
    // (container) that takes every one of them aboard (ZVSEMayBoard, with
    // room for them all), they go aboard it instead, wherever the previews
    // stand, and the carrier becomes the selection.
    bool Drop(float x, float y, const ZVSEUnitRef& container = {0, 0});
    // The anchor's height (and its preview's) raised by dz for the drop.
    void RaiseAnchor(float dz);
    void CancelMove();
    bool GetMoving() const { return mMoving; }
    bool GetCopies() const { return mCopies; }
    size_t GetCount() const { return mMoved.size(); }

private:
    struct Moved {
        ZVSEUnitRef mUnit;
        ZVSEUnitRecord mRecord;
        float mOffsetX, mOffsetY;
    };
    std::vector<Moved> mMoved;
    float mAnchorX = 0.0f, mAnchorY = 0.0f;
    size_t mAnchor = 0;
    bool mMoving = false;
    bool mCopies = false;
};

// Gives a player another civilisation: placement ends, the player's tree
// takes the civilisation, and each of the player's units whose class has a
// counterpart in it is replaced by one of that class; the unit page's list
// follows. Nothing for the world (player 0), a player that is missing or
// the civilisation the player has. Undo gives the old civilisation back
// the same way.
class ZVSEAChangeCiv : public ZVAction {
public:
    ZVSEAChangeCiv(uint32_t player, int32_t civilization) : ZVAction(true), mPlayer(player), mCivilization(civilization)
    {
    }
    long Execute() override;
    long Reverse() override;
    bool GetChanged() const { return mChanged; }

private:
    static void Apply(uint32_t player, int32_t civilization);
    uint32_t mPlayer;
    int32_t mCivilization;
    int32_t mOld = 0;
    bool mChanged = false;
};

// Walls and gates. A class lays wall lines when it is a wall segment
// (class flag 26) or when its technology in the player's tree is a wall's
// (node kind 6); a gate class (kind 25) goes into a line of five finished
// wall segments of its owner. The wall class a gate goes into is the
// first class offering the gate's technology that is a wall segment (-1
// when none): its walls show where a gate fits while one is placed.
bool ZVSEIsWallClass(const ZVUnitClass& unitClass, uint32_t player);
bool ZVSEIsGateClass(const ZVUnitClass& unitClass);
int32_t ZVSEGateWallClass(const ZVUnitClass& gate, uint32_t player);
// The line (1 to 4) of the player's walls that a gate centred on the tile
// takes: the tile's gate-site mark when its line still fits, else the
// first direction that fits; 0 when none does.
int32_t ZVSEGateLineAt(int32_t tileX, int32_t tileY, uint32_t player);
// The preview of a wall line from one tile to another (the pieces the line
// would lay, each at its place) and of a gate on a line through a tile.
void ZVSEShowWallLine(float startX, float startY, float endX, float endY, int32_t wallClass, uint32_t player);
void ZVSEShowGate(int32_t gateClass, uint32_t player, int32_t tileX, int32_t tileY, int32_t line);

// Lays a wall line from one tile to another for a player, complete, its
// segments, towers and joins as the game lays them (a piece that may not
// stand joins the player's own wall on its tile). Undo takes the new
// pieces away again; Redo lays the line again.
class ZVSEAPlaceWall : public ZVAction {
public:
    ZVSEAPlaceWall(float startX, float startY, float endX, float endY, uint32_t player, int32_t wallClass)
        : ZVAction(true), mStartX(startX), mStartY(startY), mEndX(endX), mEndY(endY), mPlayer(player),
          mWallClass(wallClass)
    {
    }
    // Queues the line (false for a class or player that is missing).
    static bool Queue(float startX, float startY, float endX, float endY, uint32_t player, int32_t wallClass);
    long Execute() override;
    long Reverse() override;
    const std::vector<ZVSEUnitRef>& GetMade() const { return mMade; }

private:
    float mStartX, mStartY, mEndX, mEndY;
    uint32_t mPlayer;
    int32_t mWallClass;
    std::vector<ZVSEUnitRef> mMade;
};

// Puts a gate of the technology's class into the player's wall line
// through a tile: the five wall segments of the line give way to the
// gate's parts. Nothing changes unless the line takes the gate. A gate is
// no step of Undo (the segments it replaced are gone): it is taken away
// again with Delete, or lifted with a double click and placed anew.
class ZVSEAPlaceGate : public ZVAction {
public:
    ZVSEAPlaceGate(int32_t tileX, int32_t tileY, uint32_t player, int32_t technology, int32_t line)
        : ZVAction(false), mTileX(tileX), mTileY(tileY), mPlayer(player), mTechnology(technology), mLine(line)
    {
    }
    static bool Queue(int32_t tileX, int32_t tileY, uint32_t player, int32_t technology, int32_t line);
    long Execute() override;
    bool GetPlaced() const { return mPlaced; }

private:
    int32_t mTileX, mTileY;
    uint32_t mPlayer;
    int32_t mTechnology, mLine;
    bool mPlaced = false;
};

// The parts of the gate that a part belongs to: the first of the chain its
// parts are linked in, then each linked part in turn (the part alone when
// it is linked to none).
std::vector<ZVComplexUnit*> ZVSEGateParts(ZVComplexUnit& part);

// Takes a gate off the map, every part of it, so that the unit page can
// place it anew (a double click on a gate). Like a gate's placing, it is
// no step of Undo.
class ZVSEALiftGate : public ZVAction {
public:
    explicit ZVSEALiftGate(const ZVSEUnitRef& part) : ZVAction(false), mPart(part) {}
    // Queues the lift of the gate of a part (false when the unit named is
    // no gate's part).
    static bool Queue(const ZVSEUnitRef& part);
    long Execute() override;
    size_t GetLiftedCount() const { return mLifted; }

private:
    ZVSEUnitRef mPart;
    size_t mLifted = 0;
};

// A unit's facing (a full unit's yaw, a simple unit's heading) and the
// turn that keeps its position (a full unit has no tilt afterwards).
float ZVSEFacingOf(const RTSUnit& unit);
void ZVSETurnUnit(RTSUnit& unit, float facing);
