#pragma once
// The remembered image of a full unit: a snapshot of what the viewing
// player last saw of it (placed pose, scale, graphic object, animation and
// frame, hit points or a resource's remaining amount, completion, tile,
// disguise), kept while the player does not see the unit. Saved after the
// image base as: 16 f32 pose, u32 graphic object, u32 hit points with the
// completion bit, u32 frame, u32 animation, f32 scale, i32 tile x and y,
// u8 disguise, i32 two effect ids. A saved graphic object that the table
// does not hold drops the image at its repair; a saved frame past the
// descriptor's last is cut to the last.

#include <cstdint>

#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/units/ZVDoppelganger.h"

class ZVComplexDoppelganger : public ZVDoppelganger {
public:
    static constexpr uint32_t kCompleteBit = 0x80000000u;

    ZVComplexDoppelganger() = default;

    // The base's references, then the snapshot of the unit.
    void Initialize(ZVUnit* unit, RTSPlayer* player, ZVTile* anchor) override;
    void Clear() override;
    bool IsComplex() const override { return true; }
    bool IsComplete() const override { return (mHitPointsAndFlag & kCompleteBit) != 0; }
    int32_t GetAnimation() const override { return mAnimation; }
    int32_t GetGraphicObject() const override { return mGraphic; }
    int32_t GetHitPoints() const override { return int32_t(mHitPointsAndFlag & ~kCompleteBit); }
    int32_t GetTileX() const override { return mTileX; }
    int32_t GetTileY() const override { return mTileY; }
    float GetHeading() const override { return mHeading; }
    long Save(FSFile& file) const override;
    long LoadFields(FSFile& file) override;
    long RepairPointers(RTSWorld& world) override;

    // Takes the snapshot of another complex image, for another viewer.
    void CopyFrom(const ZVComplexDoppelganger& image, RTSPlayer* viewer, ZVTile* anchor);

    const GETransformation& GetLocation() const { return mLocation; }
    float GetScale() const { return mScale; }
    uint32_t GetFrame() const { return mFrame; }
    bool IsDisguised() const { return mDisguised != 0; }
    int32_t GetMarkerEffect() const { return mMarkerEffectId; }

private:
    ~ZVComplexDoppelganger() override = default;
    void TakeSnapshot(ZVUnit& unit);
    void ComputeHeading();
    void ResetSnapshot();
    void HoldGraphic();

    GETransformation mLocation;
    int32_t mGraphic = -1;       // graphic-object row (one use held while set)
    bool mGraphicHeld = false;
    int32_t mAnimation = 0;
    int32_t mEffectIdA = -1;
    int32_t mMarkerEffectId = -1;
    float mHeading = 0.0f;
    float mScale = 0.0f;
    uint32_t mHitPointsAndFlag = 0;
    int32_t mTileX = -10000, mTileY = -10000;
    uint32_t mFrame = 0;
    uint8_t mDisguised = 0;
    bool mRepairing = false;
};
