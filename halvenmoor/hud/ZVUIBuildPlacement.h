#pragma once
// The wall and gate placement objects of the in-game form. The wall one
// lets the player click a chain of wall segments, tile to tile, with a ghost
// preview; the gate one snaps a ghost gate onto the wall line under the
// cursor and places it with one click. Neither sends anything itself: the
// placements go through the form's build action, which checks the player's
// means and queues the game message.

#include <cstdint>
#include <functional>

#include "corvane/graphics/GE2DPoint.h"

class ZVUIFMainGame;

// What placing walls and gates reads of and shows in the world.
struct ZVUIPlacementWorld {
    // The tile under a screen point; false off the map.
    std::function<bool(const GE2DPoint& point, int32_t& tileX, int32_t& tileY)> tileUnder;
    // The tile of the wall segment under the point, if one is picked there.
    std::function<bool(const GE2DPoint& point, int32_t& tileX, int32_t& tileY)> wallSegmentUnder;
    // The wall line of the player's walls at a tile (false: none).
    std::function<bool(uint32_t player, int32_t tileX, int32_t tileY, uint32_t& line)> findWallAt;
    std::function<void(uint32_t player, uint32_t wallClassID)> markWallLines;
    std::function<void(uint32_t player, uint32_t wallClassID)> resetWallLines;
    // The ghosts: a wall from tile to tile; a gate fitted onto the wall line
    // under the point (the line it reports).
    std::function<void(float sx, float sy, float ex, float ey, uint32_t technology, uint32_t player)> wallGhosts;
    std::function<uint32_t(uint32_t gateClass, uint32_t player, const GE2DPoint& point)> gateGhosts;
    // Pending ghost objects deleted under the world's deletion lock.
    std::function<void()> deleteGhosts;
    // The player's media reference on a unit class.
    std::function<void(uint32_t player, uint32_t classID)> acquireMedia;
    std::function<void(uint32_t player, uint32_t classID)> releaseMedia;
    // The local player's selection is empty; the scenario editor is open.
    std::function<bool()> selectionEmpty;
    std::function<bool()> inEditor;
};

ZVUIPlacementWorld& ZVGetPlacementWorld();

class ZVUIBuildPlacement {
public:
    explicit ZVUIBuildPlacement(ZVUIFMainGame& form) : mForm(form) {}
    virtual ~ZVUIBuildPlacement() = default;
    // Back to the form's normal mode, which deactivates this object.
    virtual void Exit();
    virtual void Activate(uint32_t player) = 0;
    virtual void Deactivate() = 0;
    virtual void Update(const GE2DPoint& point) = 0;

protected:
    ZVUIFMainGame& mForm;
};

class ZVUIBuildGate : public ZVUIBuildPlacement {
public:
    using ZVUIBuildPlacement::ZVUIBuildPlacement;
    void Activate(uint32_t player) override;
    void Deactivate() override;
    void Update(const GE2DPoint& point) override;
    virtual void Commit(const float* point, uint32_t wallLineID);
    void Cleanup();
    bool IsActive() const { return mActive; }

    uint32_t mGateClass = 0;
    int32_t mLastTileX = -99, mLastTileY = -99;
    uint32_t mTechnologyID = 100000;
    uint32_t mWallClassID = 0;
    uint32_t mWallLineID = 2;
    uint32_t mPlayerIndex = 0;

private:
    bool mActive = false;
};

class ZVUIBuildWall : public ZVUIBuildPlacement {
public:
    using ZVUIBuildPlacement::ZVUIBuildPlacement;
    void Activate(uint32_t player) override;
    void Deactivate() override;
    void Update(const GE2DPoint& point) override;
    virtual void Commit();
    bool IsActive() const { return mActive; }

    uint32_t mState = 0;
    float mStartX = -99, mStartY = -99;
    float mEndX = -99, mEndY = -99;
    uint32_t mWallTechnologyID = 100000;
    // The wall's unit class (the media reference is taken on it).
    uint32_t mWallClassID = 0;
    uint32_t mPlayerIndex = 0;

private:
    bool mActive = false;
};
