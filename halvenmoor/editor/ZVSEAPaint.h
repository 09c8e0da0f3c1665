#pragma once
// The editor's painting actions. A stroke records brush rectangles on its
// action (AddRectangle) and queues the action whenever one was recorded;
// the user-interface thread runs Execute under the world write lock, which
// applies every pending rectangle. Each action is one undoable step: it
// remembers every map point it changed (height, vectors, both texture
// layers and their blend formats, the tile's kind and elevation) as they
// were before its first run and after its last one, so Undo puts the map
// back exactly and Redo puts the painting back.
//
// Rectangles are tile rectangles: left, top, right, bottom with top >=
// bottom, inclusive. Terrain types are named by their table position.

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "halvenmoor/editor/ZVSEUnitActions.h"
#include "halvenmoor/uishell/ZVAction.h"

class RTSUnit;
class ZVMap;

// Height levels: the fine step (levels -24 to 40) and the coarse step
// (-6 to 10, four fine steps).
inline constexpr float kzvSEFineStep = 0.20412414f;
inline constexpr float kzvSECoarseStep = 0.8164966f;
inline constexpr int32_t kzvSEMinFineLevel = -24;
inline constexpr int32_t kzvSEMaxFineLevel = 40;
inline constexpr int32_t kzvSEMinCoarseLevel = -6;
inline constexpr int32_t kzvSEMaxCoarseLevel = 10;
int32_t ZVSEFineLevel(float height);
int32_t ZVSECoarseLevel(float height);

// The elevation page's modes.
enum class ZVSEElevationMode : uint8_t { kFine = 0, kCoarse = 1, kSmooth = 2 };

// The steps of a mode: the target height of a level, the slopes inside and
// outside the brush, the foot factor, whether heights are set (not only
// smoothed) and whether cliffs are textured.
struct ZVSEElevationParameters {
    float mHeight = 0.0f;
    float mInnerGrade = 0.0f;
    float mOuterGrade = 0.0f;
    float mFoot = 1.0f;
    bool mSetHeights = false;
    bool mCliffs = false;
};
ZVSEElevationParameters ZVSEElevationParametersFor(ZVSEElevationMode mode, int32_t level);

// The map points an action changed, before its first run and after its
// last. Point state leaves out what the map rebuilds (shore segments).
class ZVSEMapChanges {
public:
    struct PointState {
        float mZ = 0.0f;
        float mTileElevation = 0.0f;
        uint32_t mTileKind = 0;
        uint16_t mSVector = 0, mTVector = 0, mNormal = 0, mReferenceCount = 0;
        uint8_t mTextureSet[2] = {0, 0};
        uint8_t mFormats[8] = {};
        uint8_t mFlags = 0;
        bool mHasTile = false;
        bool operator==(const PointState& other) const;
    };

    // Remembers the map's points in the window (the whole map without one)
    // as they are now, before a run.
    void Begin(const ZVMap& map);
    void Begin(const ZVMap& map, long left, long right, long bottom, long top);
    // Keeps the points of the window that differ from the remembered state.
    void End(const ZVMap& map);
    // Puts every changed point back as it was before (or after) the action.
    void Restore(ZVMap& map, bool before) const;
    size_t GetCount() const { return mChanges.size(); }
    bool IsEmpty() const { return mChanges.empty(); }
    // The bounds of the changed points.
    void GetBounds(long& left, long& right, long& bottom, long& top) const;

    static PointState Read(const ZVMap& map, unsigned long x, unsigned long y);

private:
    static void Write(ZVMap& map, unsigned long x, unsigned long y, const PointState& state);
    std::vector<PointState> mBefore;
    unsigned long mRows = 0;
    // The remembered window, inclusive.
    unsigned long mLeft = 0, mRight = 0, mBottom = 0, mTop = 0;
    // By point index (row-major): the state before the first run, after the last.
    std::map<uint32_t, std::pair<PointState, PointState>> mChanges;
};

struct ZVSETileRectangle {
    int32_t mLeft, mTop, mRight, mBottom;
};

class ZVSEAPaint : public ZVAction {
public:
    ZVSEAPaint() : ZVAction(true) {}
    // Records the rectangle; false when it would change nothing.
    virtual bool AddRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // Applies the pending rectangles, or (after an undo) the painting again.
    long Execute() override;
    long Reverse() override;
    size_t GetPendingCount() const { return mPending.size(); }
    const ZVSEMapChanges& GetChanges() const { return mChanges; }

protected:
    virtual void Apply(ZVMap& map, const ZVSETileRectangle& rectangle) = 0;
    // How far beyond its rectangles a run may change points (-1: anywhere).
    virtual long GetReach() const { return -1; }
    // After the last rectangle of a run.
    virtual void Finish(ZVMap&) {}
    // Whether the action changes the ground's heights.
    virtual bool MovesGround() const { return false; }
    std::deque<ZVSETileRectangle> mPending;

private:
    ZVSEMapChanges mChanges;
    bool mUndone = false;
};

// Sets, raises, lowers or smooths the ground to a level.
class ZVSEAPaintElevation : public ZVSEAPaint {
public:
    ZVSEAPaintElevation(int32_t level, ZVSEElevationMode mode) : mLevel(level), mMode(mode) {}
    // False when every point the brush would set already has the target
    // height (smoothing always records).
    bool AddRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    int32_t GetLevel() const { return mLevel; }
    ZVSEElevationMode GetMode() const { return mMode; }

protected:
    void Apply(ZVMap& map, const ZVSETileRectangle& rectangle) override;
    void Finish(ZVMap& map) override;
    bool MovesGround() const override { return true; }

private:
    int32_t mLevel;
    ZVSEElevationMode mMode;
    long mLastLeft = 0, mLastRight = 0, mLastBottom = 0, mLastTop = 0;
    bool mHasLast = false;
};

// Paints a terrain type (a table position) and scatters its objects.
class ZVSEAPaintTerrain : public ZVSEAPaint {
public:
    explicit ZVSEAPaintTerrain(uint32_t terrain) : mTerrainId(terrain) {}
    // False when no map tile lies in the rectangle.
    bool AddRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    uint32_t GetTerrainId() const { return mTerrainId; }
    // Where the scatter generator starts (tests fix it; the clock otherwise).
    static inline uint32_t (*sSeedSource)() = nullptr;
    // How the objects are placed (installed with the unit classes; unset:
    // no objects): whether the class may stand on the tile for player 0,
    // and the placing itself.
    static inline bool (*sCanPlace)(int32_t classId, int32_t x, int32_t y) = nullptr;
    static inline bool (*sPlace)(int32_t classId, int32_t x, int32_t y) = nullptr;
    // The tiles units stand on (unset: the map's unit lists).
    static inline bool (*sTileHasUnits)(const ZVMap& map, int32_t x, int32_t y) = nullptr;
    // The scatter generator, process-wide and the editor's own.
    static void ResetScatter();

protected:
    void Apply(ZVMap& map, const ZVSETileRectangle& rectangle) override;
    // Edge tiles' outer points, blend formats and the cliff texturing's
    // rim reach a few points beyond the brush.
    long GetReach() const override { return 6; }

private:
    void Scatter(ZVMap& map, const ZVSETileRectangle& rectangle);
    uint32_t mTerrainId;
};

// Clears what stands under the brush: every unit but the camera objects
// (the outermost unit a part is attached to goes with all its parts, each
// unit once however many tiles it covers) and the effects whose position
// lies in a rectangle. Undo makes the removed units again where they
// stood, parts attached again; Redo removes those again.
class ZVSEAPaintMoutains : public ZVSEAPaint {
public:
    ZVSEAPaintMoutains() = default;
    // Always records: what stands there is known only when it runs.
    bool AddRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    long Execute() override;
    long Reverse() override;
    size_t GetRemovedCount() const { return mRemoved.size(); }
    // The units standing on a tile (unset: the tile's unit list).
    static inline void (*sUnitsOnTile)(const ZVMap& map, int32_t x, int32_t y, std::vector<RTSUnit*>& out) = nullptr;

protected:
    void Apply(ZVMap& map, const ZVSETileRectangle& rectangle) override;

private:
    struct Removed {
        ZVSEUnitRecord mRecord;
        int32_t mAttachedTo = -1; // the index of the unit it was a part of, -1: none
    };
    // The units the last run removed (or the undo made again), each owner
    // before its parts, and the records that make them again.
    std::vector<ZVSEUnitRef> mTargets;
    std::vector<Removed> mRemoved;
    bool mUndone = false;
};

// The rectangle of a scenario area drawn by a drag on the map: left and
// right the smaller and larger x, bottom and top the smaller and larger y
// of the two corners. Undoable: the area's old rectangle comes back.
class ZVSEAPaintArea : public ZVAction {
public:
    ZVSEAPaintArea(uint32_t area, int32_t x, int32_t y);
    // A new second corner: the rectangle follows and the action is queued
    // (nothing for the corner already stored).
    void SetSecondCorner(int32_t x, int32_t y);
    long Execute() override;
    long Reverse() override;
    float GetLeft() const { return mLeft; }
    float GetRight() const { return mRight; }
    float GetBottom() const { return mBottom; }
    float GetTop() const { return mTop; }

private:
    uint32_t mArea;
    int32_t mX1, mY1, mX2, mY2;
    float mLeft, mRight, mBottom, mTop;
    float mOld[4] = {};
    bool mHadArea = false;
};
