#pragma once
// The translucent preview of a unit that follows the pointer while a player
// chooses where to build, or the editor places a unit. It is no unit: a
// class, a player, a transformation, a footprint tile and a per-tile
// validity grid that the renderer draws and the commands accept or refuse.
//
// What it reads to decide validity is simulation state only (the map and
// the units on it), so every machine that tests a placement agrees.

#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/graphics/GETransformation.h"
#include "corvane/thread/TSCriticalSection.h"

class ESChecksum;
class FSFile;
class RTSPlayer;
class ZVUnitClass;

class ZVGhostUnit {
public:
    // The grids hold a 12 x 12 rectangle of tiles; a footprint whose tested
    // rectangle is larger makes the ghost invalid.
    static constexpr int32_t kGridSide = 12;
    static constexpr int32_t kResolveFailed = 9;

    // The class from the class table (null when there is none) and the
    // player who places.
    ZVGhostUnit(int32_t classId, RTSPlayer* player);
    virtual ~ZVGhostUnit() = default;

    void Reset();
    virtual void AddToChecksum(ESChecksum& checksum) const;
    // The class id and the player number (u32 each). Load resolves them:
    // a class that is loaded and a player of the world, else 9 and the
    // ghost keeps no class and no player.
    virtual long Load(uint32_t major, uint32_t minor, FSFile& file);
    virtual long Save(uint32_t major, uint32_t minor, FSFile& file) const;

    // The player of a number for Load (the world's list); null: none.
    using PlayerLookup = RTSPlayer* (*)(uint32_t number);
    static void SetPlayerLookup(PlayerLookup lookup);
    // The per-tile placement test (the unit utilities' ghost mode); without
    // it a tile is placeable when no unit stands on it.
    using TileTest = bool (*)(const RTSPlayer* player, const ZVUnitClass& unitClass, int32_t x, int32_t y);
    static void SetTileTest(TileTest test);
    static TileTest GetTileTest();

    // 1.0 below side 2; 0.5 + side / 2 for an even side; ceil(side / 2) for
    // an odd one.
    static float GetCentreOffset(int32_t side);
    // The footprint's reference tile of a point: an even side takes the
    // ceiling tile (the rounded one where the map has no tile there), an
    // odd side the rounded tile.
    void TileOfPoint(float x, float y, int32_t& tileX, int32_t& tileY) const;
    // The point snapped to the grid (an even side to the tile corner, an odd
    // one to the tile centre) at the terrain's height (0 when below).
    void SnapPoint(float x, float y, float& outX, float& outY, float& outZ) const;
    // Places the ghost at a ground point (snapped) and decides its validity.
    void MoveTo(float x, float y);
    // The validity of every tile of the tested rectangle and the result.
    bool UpdatePlacementValidity();
    // A quarter turn: heading + pi/2, less pi/2 twice once it passes pi; the
    // class snaps it.
    void Rotate();

    float GetHeading() const { return mHeading; }
    void SetHeading(float heading);
    bool IsValid() const { return mValid; }
    int32_t GetTileX() const { return mTileX; }
    int32_t GetTileY() const { return mTileY; }
    ZVUnitClass* GetClass() const { return mClass; }
    RTSPlayer* GetPlayer() const { return mPlayer; }
    uint8_t GetCellValidity(int32_t i, int32_t j) const { return mValidity[size_t(i * kGridSide + j)]; }
    float GetCellHeight(int32_t i, int32_t j) const { return mHeights[size_t(i * kGridSide + j)]; }
    const GETransformation& GetTransformation() const { return mTransformation; }

    float mOffsetX = 0.0f, mOffsetY = 0.0f;
    int32_t mDisplayValue = 0, mDisplayMode = 7;
    int32_t mResourceSet = 0;
    int32_t mExtraValue = 0;

private:
    friend class ZVGhostList;
    GETransformation mTransformation;
    float mHeights[kGridSide * kGridSide] = {};
    uint8_t mValidity[kGridSide * kGridSide] = {};
    float mHeading = 0.0f;
    int32_t mTileX = 0, mTileY = 0;
    RTSPlayer* mPlayer = nullptr;
    ZVUnitClass* mClass = nullptr;
    bool mValid = false;
};

// The world's list of ghosts under its ghost lock: made, turned, moved and
// emptied together.
class ZVGhostList {
public:
    // The world's ghost lock (null: none, as before the world made it).
    explicit ZVGhostList(TSCriticalSection* lock = nullptr) : mLock(lock) {}

    // Unless keep, the list is emptied first; the new ghost faces the heading
    // (snapped by its class when not keeping).
    ZVGhostUnit& Create(int32_t classId, RTSPlayer* player, float heading, bool keep);
    void RotateAll();
    // Every ghost at the ground point plus its own offset; the number found
    // invalid.
    uint32_t UpdateAll(float x, float y);
    // The first ghost's height raised by dz (a camera lifted in the editor).
    void RaiseFirst(float dz);
    void Clear();
    size_t GetCount() const;
    // The ghosts themselves for the renderer, which copies them under the
    // same lock.
    template <class F>
    void ForEach(F&& f) const
    {
        TSSectionHold hold(mLock);
        for (const auto& g : mGhosts) f(*g);
    }

private:
    TSCriticalSection* mLock;
    std::vector<std::unique_ptr<ZVGhostUnit>> mGhosts;
    bool mRotationLocked = false;
};
