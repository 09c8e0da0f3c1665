#pragma once
// The game's minimap. It draws the terrain image (ground colour, water by
// depth, a slope shade) and keeps the world image: per pixel either the
// colour of the front unit mark or black whose alpha is the local player's
// fog (255 never seen, 128 explored, 0 seen now).
//
// Changes to the world image queue the pixels they touch; a flush draws the
// queued pixels at most every 2250 ms unless forced, and always when the HUD
// uploads the image (UpdateTexture). A rebuild draws everything again from
// the map's tiles. Marks are pooled and shared by reference count across
// the pixels they cover.
//
// What the minimap needs to know of a unit (class colour index, layer rule,
// stealth, selection, stance …) it asks through a facts source; the world
// installs one that reads its units, tests install their own.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "halvenmoor/world/RTSMiniMap.h"

class GEViewport;
class RTSUnit;
class ZVDoppelganger;
class ZVMap;

// What the minimap reads of one unit, as seen by the local player.
struct ZVMiniMapUnitFacts {
    int32_t mId = -1;
    int32_t mTileX = -10000, mTileY = -10000; // current tile (-10000: off the map)
    bool mOnTile = false;                     // stands on a map tile
    bool mInWorldList = false;
    int32_t mHitPoints = 0;
    uint32_t mOwnerIndex = 0; // 0: nature
    bool mOwnedByLocal = false;
    uint32_t mOwnerMapColor = 0xffffffffu;    // packed A8R8G8B8
    uint32_t mOwnerDimMapColor = 0xff999999u; // 60 percent of it
    bool mLocalStanceTowardOwner = false;     // the local player's stance entry is not 0
    int32_t mClassId = 0, mClassKind = 0, mCategory = 0, mClassCategory = 0;
    int32_t mColorIndex = 68;                 // 68: never marked
    bool mPerTileMark = false;
    bool mKeptOutOfRevealCircles = false;
    bool mIsBuilding = false;
    bool mIsBuildingOfCategory1 = false;
    uint32_t mFootprint = 1;                  // tiles a side
    float mCentreX = 0.0f, mCentreY = 0.0f;   // centre offset from the tile
    bool mHasRepresentedUnit = false;
    bool mRepresentedDisguised = false;
    bool mRepresentedSelectedByLocal = false;
    bool mStealthedFromLocal = false;
    bool mShownByVisionMode = false;          // the local player's vision modes show it
    bool mResourceWithAmount = false;
    float mRadarRadius = 0.0f;
    float mPower55Radius = 0.0f;              // the reveal radius of class 742
    // Tiles the represented unit occupies (remembered images with footprint).
    std::vector<std::pair<int32_t, int32_t>> mOccupiedTiles;
};

// The map's diagonal in tiles, published by the minimap for the effects.
extern float gMiniMapDiagonal;

using ZVMiniMapFactsSource =
    std::function<bool(const RTSUnit& unit, const RTSPlayer* localPlayer, ZVMiniMapUnitFacts& out)>;

// The facts of the game's units (the source used while none is set).
bool ZVMiniMapDefaultFacts(const RTSUnit& unit, const RTSPlayer* localPlayer, ZVMiniMapUnitFacts& out);

// Colours of the colour table's minimap entries: the second colour of an
// entry, and that times 0.6; an index outside the table gives the default.
uint32_t ZVMiniMapColorFromTable(int32_t index, bool dim);

// A unit mark: shared by the pixel lists it lies in.
struct MMMapUnit {
    uint32_t mReferenceCount = 0;
    RTSUnit* mUnit = nullptr; // one reference
    uint32_t mFlags = 0;      // bits 8-11 layer; 0x2000 reveal circles; 0x4000 remembered; 0x8000 stealthed
    uint32_t mColor = 0;

    uint32_t GetLayer() const { return (mFlags >> 8) & 0xf; }
};

class ZVMiniMap : public RTSMiniMap {
public:
    static constexpr uint32_t kRedrawQueueSize = 8192;
    static constexpr uint32_t kFlushInterval = 2250;
    static constexpr uint32_t kFlagRevealCircle = 0x2000;
    static constexpr uint32_t kFlagRemembered = 0x4000;
    static constexpr uint32_t kFlagStealthed = 0x8000;

    struct EventFlag {
        float mX = 0.0f, mY = 0.0f;
        int32_t mInstance = -1;
    };

    // A tile where the local player or an ally is under attack, with how
    // many notices hold its mark.
    struct BattleMark {
        int32_t mX = 0, mY = 0;
        uint32_t mCount = 0;
        bool operator==(const BattleMark&) const = default;
    };

    ZVMiniMap(GEScreen* screen, ZVMap* map, RTSPlayer* localPlayer);
    ~ZVMiniMap() override;

    // The source of unit facts (empty: the game units' own).
    static void SetFactsSource(ZVMiniMapFactsSource source);
    // The effect started for an event flag at a tile (-1: none); the default
    // starts none. Removing a flag hands its instance back.
    static void SetEventEffectHooks(std::function<int32_t(int32_t x, int32_t y, uint32_t kind)> start,
                                    std::function<void(int32_t instance)> remove);

    void SetMap(ZVMap* map);
    ZVMap* GetMap() const { return mMap; }
    void SetBounds(const RTSMiniMapBounds& bounds);
    const RTSMiniMapBounds& GetBounds() const { return mBounds; }
    bool IsActive() const { return mBounds.mRight - mBounds.mLeft > 0.0f; }

    void RedrawTerrain() override;
    virtual void RedrawTerrainArea(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
    // Flushes, then copies the world surface into the world texture.
    void UpdateTexture();
    void UpdateViewRectangle(const GEViewport& viewport);
    // Where the line through a pixel of the viewport meets the ground plane
    // z = 0 (the line's own point when it runs parallel to the plane).
    static GE3DPoint ProjectScreenPointToGround(const GEViewport& viewport, const GE2DPoint& pixel);
    void RefreshViewRectangle(const GEViewport& viewport);

    int32_t AddEventFlag(int32_t x, int32_t y, uint32_t kind);
    bool RemoveEventFlag(int32_t x, int32_t y);
    const std::vector<EventFlag>& GetEventFlags() const { return mEventFlags; }
    std::vector<std::array<int32_t, 2>>& GetHudMarkers() { return mHudMarkers; }

    // Battle marks around a tile, raised and lowered by the player events
    // (the simulation's thread) and drawn by the HUD (the interface's): a
    // tile stays marked while one raise outnumbers its lowers; a tile off
    // the map, or a lower without a raise, changes nothing. In the order
    // first raised.
    void RaiseBattleMarks(int32_t x, int32_t y);
    void LowerBattleMarks(int32_t x, int32_t y);
    std::vector<BattleMark> GetBattleMarks() const;

    // Units and sight.
    void UpdateUnitPosition(RTSUnit& unit, int32_t ox, int32_t oy, int32_t nx, int32_t ny, bool force);
    void AddRevealCircle(RTSUnit& unit, float radius);
    void RemoveRevealCircle(RTSUnit& unit, float radius);
    // The unit's first circle goes to the unit's tile when its centre pixel
    // is no longer there (a unit without a circle keeps none).
    void MoveRevealCircle(RTSUnit& unit, float radius);
    void ShowDoppelganger(ZVDoppelganger& image, int32_t x, int32_t y, bool withFootprint);
    void HideDoppelganger(ZVDoppelganger& image, int32_t x, int32_t y, bool withFootprint);
    void RevealTile(int32_t x, int32_t y);
    void ConcealTile(int32_t x, int32_t y);
    void SetTileVisibility(int32_t x, int32_t y, uint32_t level);
    void SelectUnit(RTSUnit& unit);
    void DeselectUnit(RTSUnit& unit);
    void RefreshPlayerColors();
    void RebuildTexture();
    void Flush(bool force);
    void RequestImmediateFlush() { mNextFlushTime = 0; }

    // Reading the state (HUD, tests).
    uint32_t GetPixel(uint32_t x, uint32_t y) const;
    uint32_t GetVisibility(uint32_t x, uint32_t y) const;
    float GetBrightness(uint32_t x, uint32_t y) const;
    size_t GetMarkCount(uint32_t x, uint32_t y) const;
    const MMMapUnit* GetMark(uint32_t x, uint32_t y, size_t index) const;
    uint32_t GetRedrawCount() const { return mRedrawCount; }
    uint32_t GetMarkSize() const { return mMarkSize; }
    uint32_t GetTilesPerPixelX() const { return mTilesPerPixelX; }
    uint32_t GetTilesPerPixelY() const { return mTilesPerPixelY; }
    bool IsRebuildRequested() const { return mRebuildRequested != 0; }
    void SetDisplayWidth(uint32_t pixels) { mDisplayWidth = pixels; }
    uint32_t GetTerrainPixel(uint32_t x, uint32_t y) const;

    // Pixel of a tile and of a unit's centre at a tile (negative parts 0).
    void TileToPixel(float x, float y, int32_t& px, int32_t& py) const;

    // The colour of a terrain-image pixel (r, g, b in 0..1).
    std::array<float, 3> ComputeTerrainColor(int32_t px, int32_t py) const;

    // Process-wide: the fog of war is switched off.
    static bool sFogDisabled;

private:
    struct RevealCircle {
        RTSUnit* mUnit = nullptr; // one reference
        int32_t mUnitId = -1;
        float mX = 0.0f, mY = 0.0f, mRadius = 0.0f;
    };

    struct PixelRect {
        int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    };

    void BuildTerrainTransformations();
    void BuildWorldTransformations();
    void DrawTerrainRect(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
    std::array<float, 3> ShadedPointColor(int32_t x, int32_t y) const;

    bool Facts(const RTSUnit& unit, ZVMiniMapUnitFacts& out) const;
    uint32_t LiveLayer(const ZVMiniMapUnitFacts& facts) const;
    uint32_t RememberedLayer(const ZVMiniMapUnitFacts& facts) const;
    void UnitToPixel(const ZVMiniMapUnitFacts& facts, int32_t x, int32_t y, int32_t& px, int32_t& py) const;
    PixelRect TileFootprint(int32_t x, int32_t y) const;
    PixelRect MarkSquare(int32_t px, int32_t py, uint32_t side) const;
    PixelRect TileSpanRect(int32_t x, int32_t y) const;

    void QueuePixel(uint32_t x, uint32_t y, bool withNeighbours);
    void QueueMarkSquareAroundTile(int32_t x, int32_t y);
    void DrawPixel(uint32_t x, uint32_t y);
    void AddMark(RTSUnit& unit, uint32_t flags, uint32_t color, const PixelRect& rect, bool ownedByLocal);
    void RemoveMark(const RTSUnit& unit, bool remembered, const PixelRect& rect);
    void ReleaseMark(MMMapUnit* mark);
    void ReleaseAllMarks(bool toQueue);
    void DoRebuild();
    void RebuildTileVisibility(int32_t x, int32_t y);
    void RebuildTileMarks(int32_t x, int32_t y);
    void RevealTileLocked(int32_t x, int32_t y);
    void ConcealTileLocked(int32_t x, int32_t y);
    void AddRevealCircleLocked(RTSUnit& unit, const ZVMiniMapUnitFacts& facts, float radius);
    void RemoveRevealCircleLocked(int32_t unitId);
    void QueueSquare(float cx, float cy, float radius);
    void ShowOrHideImage(ZVDoppelganger& image, int32_t x, int32_t y, bool withFootprint, bool show);
    void FreePixelBuffers();
    size_t Index(uint32_t x, uint32_t y) const { return size_t(y) * mPixelWidth + x; }
    uint32_t LocalSlot() const;
    uint32_t LocalCounterOnUnit(const ZVMiniMapUnitFacts& facts) const;

    std::array<int32_t, 21> mEventEffects{};
    std::vector<std::array<uint32_t, 2>> mRedrawQueue;
    std::deque<RevealCircle> mRevealCircles;
    std::vector<EventFlag> mEventFlags;
    std::vector<std::array<int32_t, 2>> mHudMarkers;
    std::vector<BattleMark> mBattleMarks; // under mUnitCriticalSection
    std::vector<MMMapUnit*> mReleaseQueue;
    RTSMiniMapBounds mBounds;
    std::vector<std::deque<MMMapUnit*>> mMarkCells;
    ZVMap* mMap = nullptr;
    std::vector<float> mBrightness;
    std::vector<uint32_t> mVisibility;
    std::vector<uint8_t> mQueued;
    std::vector<uint8_t> mChanged;
    uint32_t mNextFlushTime = 0;
    uint32_t mRedrawCount = 0;
    uint32_t mTilesPerPixelX = 1, mTilesPerPixelY = 1;
    uint32_t mMarkSize = 2;
    uint32_t mDisplayWidth = 1024;
    uint8_t mFullRedraw = 0, mRebuildRequested = 1, mRebuilding = 1;
    // The shown player's vision modes at the last flush: a change redraws
    // every pixel.
    bool mVisionModesShown = false;
};
