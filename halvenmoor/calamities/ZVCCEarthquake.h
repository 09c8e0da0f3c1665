#pragma once
// The earthquake, aimed at a location: a wave leaves the caster at 30
// tiles a second and, once it arrives, the ground shakes for 70 seconds.
// A circle around the target grows from nothing to the row's radius over
// that time; every damage interval the buildings inside it take the row's
// damage (times the game variant's quake factor). A chain of linked
// buildings (a wall) takes one hit a pass, on the first of its segments met.
//
// The shake of the view (its intensity and the camera's jolts) is local view
// state: it is never summed and nothing of the simulation reads it. The
// jolt's random angle is drawn on every machine, shown or not, so that the
// lock-step generator stays in step.
//
// A row whose shake falloff (180), jolt period (192) or damage interval
// (196) is 0, or whose square spans more than 256 tiles, builds no class.

#include <cstdint>

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"

class ZVCCEarthquake : public ZVLocationCalamityClass {
public:
    static constexpr int32_t kKind = 3;
    // A building of this class key is never shaken down.
    static constexpr int32_t kSparedClass = 366;
    static constexpr float kWaveSpeed = 30.0f;  // tiles a second
    static constexpr float kQuakeLength = 70.0f; // seconds after the arrival

    ZVCalamityClass* Clone() const override { return new ZVCCEarthquake(*this); }
    // Record: shake least and base before (floats 100, 104) and after (108,
    // 112), radius (116), falloff divisor (180), damage a pass (184), jolt
    // strength (188), jolt period divisor (192), damage interval (196, ms).
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    const char* RefuseRecord(const ZVCalamityTableRecord& record) const override;
    bool Start(ZVCalamity& calamity) override;
    // Its rumble stops.
    void Finish(ZVCalamity& calamity) override;
    void RestoreMedia(ZVCalamity& calamity) override;
    float GetAreaRadius() const override { return mMaxRadius; }
    void InitializeCalamity(ZVCalamity& calamity) override { calamity.mFloatPlaceHolder1 = 0.0f; }
    void ReplaceUnit(ZVCalamity& calamity, ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit) override
    {
        calamity.ReplaceUnit(oldUnit, newUnit);
    }
    int32_t Update(ZVCalamity& calamity, float dt) override;
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* target, int32_t x,
                       int32_t y) const override;

    // The wave's delay (s) from the caster to the target; 0 without one.
    void ComputeWaveDelay(ZVCalamity& calamity) const;
    // One damage pass of the damage over the circle of radius r.
    void DamagePass(ZVCalamity& calamity, float r, int32_t damage) const;
    // The shake's intensity where the local view stands (view state).
    void UpdateShakeIntensity(ZVCalamity& calamity) const;
    // The jolt's time and draw (every machine) and the local view's jolt.
    void ShakeCamera(ZVCalamity& calamity, float seconds) const;

    float mMaxRadius = 0.0f;
    float mShakeMinBefore = 0.0f;
    float mShakeBaseBefore = 0.0f;
    float mShakeMinAfter = 0.0f;
    float mShakeBaseAfter = 0.0f;
    float mShakeFalloff = 0.0f;
    int32_t mDamagePerInterval = 0;
    int32_t mShakeAmplitude = 0;
    float mShakePeriod = 0.0f;
    int32_t mDamageInterval = 0;
    float mGrowthRate = 0.0f;
};
