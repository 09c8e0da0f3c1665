#pragma once
// The rules by which a unit's render record is filled, each over the values
// it reads: brightness smoothing, fade-in of newly seen units, the dimming
// of see-through units, the near-camera fade of buildings, the sinking of
// buildings under construction, rotting away, the shadow mode, and where a
// filled record is filed. The record builders gather the values from the
// unit and the world in the copy step and apply these.

#include <cstdint>

#include <vector>

class GETexture;
class GETransformation;
class RTSUnitParameters;
struct RTSModelParts;
struct ZVROSavedFade;

// Moves current towards target by at most elapsedMs / 1000.
float ZVApproach(float current, float target, uint32_t elapsedMs);

// First-seen time and brightness of a record whose brightness target is
// target. The record starts at the target (a reused record must not keep
// its previous occupant's brightness); with the incremental-frame flag a
// saved state smooths from its brightness and keeps its first-seen time,
// and without one the unit is first seen now. Without the flag the
// first-seen time is 0.
void ZVSmoothRecordBrightness(RTSUnitParameters& record, float target, bool incremental, const ZVROSavedFade* saved,
                              uint32_t frameTime, uint32_t elapsedMs);

// The fade-in factor of a record first seen at firstSeen: age / 500 while
// the age is at most 500 ms, unless the class never fades or a full unit's
// construction was completed within the last 1500 ms of game time; else 1.
float ZVComputeFadeInFactor(uint32_t frameTime, uint32_t firstSeen, bool noFadeClass, bool simple,
                            bool hasCompletionTime, int64_t gameTimeMs, int64_t completionTimeMs);

// Turns a camera-facing unit's transformation to the camera's heading with
// no roll. With tilt (full units) it keeps the climb of its own forward
// direction (0, 1, 0): pitch = arccos(-z) - pi/2, z being the up share of
// that direction; without it the pitch is 0. The position is kept.
void ZVTurnToCamera(GETransformation& transformation, float cameraHeading, bool tilt);

// The alpha of a full unit dimmed for the local player (not visible to
// it): see-through units the local player may not see through fade to
// (opacity - 0.4) / 0.6; rotting, opaque, editor and no-fog cases stay 1.
struct ZVDimmingFacts {
    bool mDimmed = false;
    bool mRotting = false;       // state code 6002
    bool mSeeThrough = false;    // the unit's see-through flag
    bool mEditorView = false;    // editor open and no camera path playing
    bool mFogOff = false;
    bool mConstructionComplete = false;
    float mOpacity = 1.0f;
    bool mSeenByLocal = false;   // own, not hostile to the local player, or see-all
};
float ZVComputeDimmedAlpha(const ZVDimmingFacts& facts);

// The near-camera fade of a building whose bottom lies at view depth
// bottom: below half the way from the near to the far plane the alpha
// falls to 0 at the near plane. Returns 1 (and nearFade false) beyond that.
float ZVComputeNearCameraFade(float bottom, float nearDistance, float farDistance, bool& nearFade);

// The height a building under construction is drawn at: z sunk by the
// missing share of hit points times the model height H, approached from the
// saved lowest height. With H = 0 (a flat model) the height is the target.
float ZVComputeConstructionHeight(float z, float hitPointFraction, float modelHeight, const ZVROSavedFade* saved,
                                  uint32_t elapsedMs);

// Rotting away with remaining of duration ms left: decay mode 1 sinks z by
// up to 1, mode 2 fades the alpha out, both mostly at the end.
void ZVApplyRotting(uint32_t decayMode, int32_t remainingMs, int32_t durationMs, float& z, float& fadeAlpha);

// What the shadow mode depends on.
struct ZVShadowModeFacts {
    uint32_t mShadowQuality = 0; // the setting, 0 to 3
    bool mCanStencil = true;
    bool mSimple = false;
    bool mShadowVolume = true;   // the descriptor's shadow-volume flag
    uint32_t mFamilyCode = 0;
    int32_t mClassKind = 0;
    float mFadeAlpha = 1.0f;
    bool mBuilding = false;
    bool mClassFlag26 = false;
    bool mMovieMode = false;
    bool mHasShadowModel = false; // the animation's entry has one
    float mShadowScale = 1.0f;
    int32_t mClassId = 0;
    uint32_t mAnimation = 0;
};
// 0 none, 1 ground shadow, 2 or 3 shadow volume.
uint32_t ZVChooseShadowMode(const ZVShadowModeFacts& facts);
// The water-borne class kinds (they never cast shadow volumes).
bool ZVIsWaterBorneKind(int32_t kind);
// The class kinds that fly (airplanes, helicopters and their transport and
// priest, air animals): their selection circles hang at their own height.
bool ZVIsFlyingKind(int32_t kind);

// Whether a record is mirrored in water.
struct ZVReflectionFacts {
    bool mRenderReflections = false; // the "Render Reflections" setting
    bool mDescriptorReflects = false;
    bool mClassReflects = false;
    float mBrightness = 1.0f;
    float mWaterLevel = 0.0f;        // the terrain mesh interface's
    float mCameraZoom = 0.0f;        // 0 closest .. 1 farthest
    bool mGridActive = false;        // the water-reflection grid
    bool mCellReflects = false;      // its cell for the unit's tile
    int32_t mClassKind = 0;
    float mZ = 0.0f;
};
// Only fully lit records reflect (a remembered or dimmed one never does),
// and only while water is in view; zoomed far out (0.85 and up) only where
// the reflection grid says so; ambient objects only from z -1 up.
bool ZVIsReflectedInWater(const ZVReflectionFacts& facts);
// The record's reflected flag: it stands in water (terrain kinds 1 and 10)
// and its model reflects, or (for units and placement previews, not trees)
// it is left without hit points.
bool ZVStandsReflected(uint32_t terrainKind, bool modelReflects, bool destroyedCounts, float hitPointFraction);

// Where a filled record goes.
struct ZVRecordFiling {
    int32_t mBucket = -1;        // 0, 1 or 2; -1 none
    bool mSeeThroughList = false;
    bool mReflectionList = false;
    int32_t mShadowBucket = -1;  // 4, 5 or -1
};
ZVRecordFiling ZVChooseRecordFiling(float fadeAlpha, float seeThroughOpacity, bool mainPass, bool reflected,
                                    uint32_t shadowMode);
// Files the record: the bucket with the model texture, the depth lists at
// depth, the shadow bucket with the shadow texture (mode 1) or none.
void ZVFileRecord(RTSUnitParameters& record, const ZVRecordFiling& filing, GETexture* modelTexture,
                  GETexture* shadowTexture, float depth, uint32_t presentedFrames);

// How far a unit at (x, y) facing along (forwardX, forwardY) has gone: the
// saved distance plus the step from the saved place along the facing
// (backwards negative). Without a saved state, or after a step longer than
// kzvLongestPartStep (the unit was placed, not moved), the distance stays.
inline constexpr float kzvLongestPartStep = 4.0f;
double ZVAdvanceTravel(const ZVROSavedFade* saved, float x, float y, float forwardX, float forwardY);

// The record's moving parts from the parts of the model it is drawn with:
// list 0 the turrets at the unit's turret yaws (0 past their end), list 1
// the orbitals at their angular speed (radians a second) times the time,
// list 2 the wheels rolled back by the distance over their radius at the
// drawn scale, list 3 the treads' texture offset in [0, 1): the distance
// times the scroll speed over the drawn length. Angles lie in [-pi, pi);
// a part with no size, or a value that is not finite, stands at 0.
void ZVFillRecordParts(RTSUnitParameters& record, const RTSModelParts& parts, const std::vector<float>& turretYaws,
                       uint32_t timeMs, float drawnScale);
