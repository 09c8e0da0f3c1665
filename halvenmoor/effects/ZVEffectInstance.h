#pragma once
// The game's effect instance: an instance of the world, made and queued by
// the game's effect manager. Its children go back through the manager's
// admission and join its package; it is in view while its tile is in the
// manager's visible area.

#include "halvenmoor/effects/RTSEffectInstance.h"

class ZVFXManager;
class ZVUnit;

class ZVEffectInstance : public RTSEffectInstance {
public:
    explicit ZVEffectInstance(ZVFXManager& manager);

    void EmitChild(uint32_t childIndex, float scaleFactor, const GEVector& velocity) override;
    bool IsInViewArea() override;
    // Map-wide classes stay out of the region table.
    void UpdatePlacement() override;
    // The class's live count, the tile count of tile-limited classes (on
    // the tile counted, whatever the instance does later) and the manager's
    // active count.
    void OnAddedToPackage() override;
    void OnRemovedFromPackage() override;
    void ReleaseResources() override;
    // The class's sound through the program's sound engine (looping while
    // the class says so); nothing without an engine or a loaded sample.
    void PlaySound(uint32_t soundIndex) override;
    // A world effect's one-shot is heard from where it happens.
    virtual bool IsHeardFromItsPosition() const { return true; }
    void StopSound() override;
    // Sounds effects started since the program began.
    static uint32_t GetSoundsStarted();
    // The view of the world's effects: the game view installs the frame's
    // (null: none, and no effect thins out).
    const GEViewport* GetViewport() override;
    static inline const GEViewport* (*sViewport)() = nullptr;

    // ---- the units an effect belongs to ----
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // The source (a burning building, a firing soldier) and the second unit
    // (the target of a shot) are kept by id and looked up in the world each
    // time they are asked for: a unit that is gone is simply not found, and
    // no thread that ends an effect touches a unit's reference count.
    void SetUnits(uint32_t primaryUnitID, uint32_t secondaryUnitID, uint32_t tagPointIndex, uint32_t attachPartKey,
                  uint32_t attachPointIndex);
    // 0: the source, 1: the second unit; null without one or once it is gone.
    ZVUnit* GetUnit(uint32_t which) const;
    // Where the unit's effects sit: its position (the attachment values
    // choose a point on its model once the unit's model data can answer).
    // Nothing without the unit or while it is off the map.
    void GetUnitAttachmentPoint(uint32_t which, GE3DPoint& out) override;
    // The world's terrain and wind: a point kept on the ground (at that
    // height above it; over no valid tile the height itself), a collision
    // with the ground that bounces the velocity off the slope, and the wind
    // of the point's cell.
    void SnapToGround(GE3DPoint& point, float height) override;
    bool CollideWithTerrain(GE3DPoint& point, float height) override;
    const GEVector* GetWind() override;
    // The map's terrain under a ground patch: the tiles of a square about a
    // point (from tile 0 up), the mesh height and normal at a point (false,
    // the point unchanged and straight up where the mesh has no height),
    // and the height and normal of a corner of the tile grid (false, and
    // straight up, off the grid).
    void CollectTiles(const GE3DPoint& point, float radius, std::vector<std::pair<int32_t, int32_t>>& tiles) override;
    bool GetGroundPoint(const GE3DPoint& point, GE3DPoint& out) override;
    void GetTerrainNormal(const GE3DPoint& point, GEVector& out) override;
    bool GetTileHeight(int32_t x, int32_t y, float& height) override;
    void GetTileNormal(int32_t x, int32_t y, GEVector& out) override;
    // Drawn from back to front: for the ground layers 0 to 2 by height, else
    // by the squared distance from the camera of the view.
    float GetSortDistance(uint32_t kind) override;
    // The orientation modes that follow a unit read its placement: a full
    // unit's location, a simple unit's position (without turn); the
    // direction aims at the unit's position.
    void GetUnitTransformation(uint32_t which, GETransformation& out) override;
    void GetDirectionToUnit(uint32_t which, const GE3DPoint& from, float& yaw, float& pitch) override;
    void ToWorldTransformation(uint32_t which, const GETransformation& in, GETransformation& out) override;
    void ToWorldVector(uint32_t which, const GEVector& in, GEVector& out) override;
    void ToWorldDirection(uint32_t which, const GE3DPoint& in, GE3DPoint& out) override;
    // A unit named and no longer found, at no hit points or no longer valid.
    bool IsUnitDestroyed(uint32_t which) override;
    // Hit points at or above the class's threshold of the maximum.
    bool IsUnitHealed(uint32_t which) override;
    // The draw pass's fog-of-war test: an attached effect whose unit is off
    // the map (garrisoned, carried) or gone is not drawn; unless its class is
    // always visible, neither is one on a tile the local player does not see
    // now, nor one of a chain whose unit is stealthed from the local player.
    bool IsVisible() override;
    // Whether the local player sees a tile now (the game view installs it;
    // unset: every tile), and whether a unit is hidden from the local player
    // by stealth (unset: none is).
    static inline bool (*sTileSeen)(int32_t tileX, int32_t tileY) = nullptr;
    static inline bool (*sStealthedFromLocalPlayer)(const ZVUnit& unit) = nullptr;
    // The base record, then the two unit ids and the three attachment values.
    long Save(FSFile& file) const override;
    long Load(uint32_t major, uint32_t minor, FSFile& file) override;
    // A unit by id (null for none or one that is gone).
    static ZVUnit* FindUnit(uint32_t id);
    // How the instance finds a unit by id (tests install their own; without
    // one the world's units are asked).
    static inline ZVUnit* (*sFindUnit)(uint32_t id) = nullptr;

    uint32_t mPrimaryUnitID = kNone;
    uint32_t mSecondaryUnitID = kNone;
    uint32_t mTagPointIndex = kNone;
    uint32_t mAttachPartKey = kNone;
    uint32_t mAttachPointIndex = kNone;

    // The region cell the instance is filed in (-1, -1: none yet).
    int32_t mCellColumn = -1;
    int32_t mCellRow = -1;
    bool mCounted = false;
    int32_t mCountedTileX = 0;
    int32_t mCountedTileY = 0;

protected:
    ~ZVEffectInstance() override;

private:
    ZVFXManager& mManager;
    GEVector mWind{0.0f, 0.0f, 0.0f}; // what GetWind answers
};
