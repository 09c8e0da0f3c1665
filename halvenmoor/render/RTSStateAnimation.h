#pragma once
// Turns the state a unit is counted down in into a pose or an opacity, each
// time the unit is copied into its render record: cut trees shake, fall,
// bounce, lie and sink; some units fade out before they are removed. Called
// after the record's transformation, scale, state code, remaining time,
// duration and fall direction have been copied fresh from the unit.

#include <cstdint>

class RTSUnitParameters;

// Tree states: struck, falling, settling, lying, sinking; other units: about
// to fade, fading.
inline constexpr uint32_t krtsTreeStruck = 3;
inline constexpr uint32_t krtsTreeFalling = 4;
inline constexpr uint32_t krtsTreeSettling = 5;
inline constexpr uint32_t krtsTreeLying = 6;
inline constexpr uint32_t krtsTreeSinking = 7;
inline constexpr uint32_t krtsUnitFading = 9;

// The tree animation for a tree's record, else the fade.
void RTSApplyStateAnimation(RTSUnitParameters& p, bool animate);
void RTSAnimateTree(RTSUnitParameters& p, bool animate);
// Scale and pitch start at 1 and 0; yaw must be preset (some states keep
// it); the height offset is written only while sinking.
void RTSComputeTreeFallPose(const RTSUnitParameters& p, float& scale, float& yaw, float& pitch, float& offset);
// While fading, the opacity runs from 1 at the start of the state to 0 at
// its end (0 for a state of no length).
void RTSAnimateFade(RTSUnitParameters& p);

// What a unit or a remembered image hands the technique record.
struct RTSTechniqueSource {
    uint32_t mStateCode = 0;     // the phase
    int32_t mRemainingTime = 0;  // the countdown, ms
    int32_t mDuration = 0;       // the length, ms
    float mFallDirection = 0.0f; // radians
    uint16_t mWallMask = 0;
    uint32_t mHighlightStartTime = 0;
    float mGroundHeight = 0.0f;
};
// Fills the technique fields of the record, marks it under water when the
// ground lies below 0, then applies the state animation.
void RTSPrepareTechniqueParameters(RTSUnitParameters& p, const RTSTechniqueSource& source, bool animate);
