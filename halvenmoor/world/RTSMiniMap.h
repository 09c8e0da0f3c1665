#pragma once
// The engine side of the minimap: its two square textures (the terrain
// image, 128 x 128, and the world image of fog and unit marks, 64, 128 or
// 256 a side), the four transformations between map tiles and image pixels,
// the outline of the camera's view in terrain-image pixels, the battle-flag
// grid and the two locks. The game's minimap derives from it and draws.
//
// The transformations are 2-D: a point (x, y) goes to
// (x m0 + y m4 + m12, x m1 + y m5 + m13) in the engine's row-vector form.

#include <array>
#include <cstdint>
#include <vector>

#include "corvane/graphics/GETransformation.h"

class GEScreen;
class GESurface;
class GETexture;
class RTSPlayer;
class TSCriticalSection;

// Four floats as the HUD gives the world-image rectangle: top is the larger
// vertical value (height = top - bottom).
struct RTSMiniMapBounds {
    float mTop = 0.0f, mLeft = 0.0f, mRight = 0.0f, mBottom = 0.0f;
    bool operator==(const RTSMiniMapBounds& o) const
    {
        return mTop == o.mTop && mLeft == o.mLeft && mRight == o.mRight && mBottom == o.mBottom;
    }
    bool operator!=(const RTSMiniMapBounds& o) const { return !(*this == o); }
    float GetWidth() const { return mRight - mLeft; }
    float GetHeight() const { return mTop - mBottom; }
};

struct RTSMiniMapPoint {
    float x = 0.0f, y = 0.0f;
};

// Applies a 2-D transformation of the minimap to a point.
RTSMiniMapPoint RTSMiniMapApply(const GETransformation& t, float x, float y);

class RTSMiniMap {
public:
    static constexpr uint32_t kTerrainSide = 128;

    struct MapPosition {
        uint8_t x = 0, y = 0;
    };

    RTSMiniMap(RTSPlayer* localPlayer, GEScreen* screen);
    RTSMiniMap(const RTSMiniMap&) = delete;
    RTSMiniMap& operator=(const RTSMiniMap&) = delete;
    virtual ~RTSMiniMap();

    // Redraws all 128 x 128 terrain pixels when the minimap is active.
    virtual void RedrawTerrain() = 0;

    // A hit on one of the local player's units at a map position: the world
    // pixel's cell becomes 8; a pixel enters the cell list once.
    void AddBattleFlag(float x, float y);

    GETexture* GetTerrainTexture() const { return mTerrainTexture; }
    GETexture* GetWorldTexture() const { return mWorldTexture; }
    GESurface* GetWorldSurface() const { return mWorldSurface; }
    // Near-left, near-right, far-left, far-right, in terrain-image pixels.
    const std::array<RTSMiniMapPoint, 4>& GetViewOutline() const { return mViewOutline; }
    const GETransformation& GetTerrainTransformation() const { return mTerrainTransformation; }
    const GETransformation& GetTerrainInverse() const { return mTerrainInverse; }
    const GETransformation& GetWorldTransformation() const { return mWorldTransformation; }
    const GETransformation& GetWorldInverse() const { return mWorldInverse; }
    RTSPlayer* GetShownPlayer() const { return mShownPlayer; }
    void SetShownPlayer(RTSPlayer* player) { mShownPlayer = player; }
    uint32_t GetPixelWidth() const { return mPixelWidth; }
    uint32_t GetPixelHeight() const { return mPixelHeight; }
    const std::vector<MapPosition>& GetBattleFlagCells() const { return mBattleFlagCells; }
    uint8_t GetBattleFlag(uint32_t x, uint32_t y) const;
    bool GetRevealAll() const { return mRevealAll != 0; }
    void SetRevealAll(bool reveal) { mRevealAll = reveal ? 1 : 0; }
    float GetWorldScaleX() const { return mWorldScaleX; }
    float GetWorldScaleY() const { return mWorldScaleY; }

    // A click on the terrain image at pixel (u, v): the tile under it.
    void TerrainPixelToTile(float u, float v, int32_t& x, int32_t& y) const;

protected:
    // Makes the world texture and the plain surface it is copied from (side
    // 64, 128 or 256 by the larger extent of the rectangle), both black;
    // the surface stays locked. False when a surface cannot be made.
    bool CreateWorldTexture(const RTSMiniMapBounds& bounds);
    void ReleaseWorldTexture();
    // Locks the world surface and stores its address and row length.
    void LockWorldSurface();
    void UnlockWorldSurface();

    std::vector<MapPosition> mBattleFlagCells;
    std::array<RTSMiniMapPoint, 4> mViewOutline{};
    GETransformation mTerrainTransformation;
    GETransformation mTerrainInverse;
    GETransformation mWorldTransformation;
    GETransformation mWorldInverse;
    RTSPlayer* mShownPlayer = nullptr;
    GETexture* mTerrainTexture = nullptr;
    GETexture* mWorldTexture = nullptr;
    GESurface* mWorldSurface = nullptr;
    std::vector<uint8_t> mBattleFlags;
    TSCriticalSection* mTerrainCriticalSection = nullptr;
    TSCriticalSection* mUnitCriticalSection = nullptr;
    float mWorldScaleX = 1.0f, mWorldScaleY = 1.0f;
    uint32_t* mWorldPixels = nullptr;
    uint32_t mWorldPixelsPerRow = 0;
    uint32_t mPixelWidth = 0, mPixelHeight = 0;
    uint32_t mBattleFlagWidth = 0, mBattleFlagHeight = 64;
    uint8_t mRevealAll = 0;
    GEScreen* mScreen = nullptr;
};
