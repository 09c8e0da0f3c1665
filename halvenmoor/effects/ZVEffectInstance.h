#pragma once
// The game's effect instance: an instance of the world, made and queued by
// the game's effect manager. Its children go back through the manager's
// admission and join its package; it is in view while its tile is in the
// manager's visible area.

#include "halvenmoor/effects/RTSEffectInstance.h"

class ZVFXManager;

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
    void StopSound() override;
    // Sounds effects started since the program began.
    static uint32_t GetSoundsStarted();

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
};
