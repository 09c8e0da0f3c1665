#pragma once
// The game camera's motion: a start state and a target state, a progress
// between them and a rate. Each update computes the camera transformation at
// the current progress and hands it to the world and the viewport; every
// request becomes a new target state that the motion reaches from the
// interpolated current one. The world holds one; the 3D menu scenes make
// their own. The motion, the requests and scripted paths come with the camera
// operations.

#include <cstdint>
#include <list>
#include <mutex>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GEQuaternion.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"

class RTSUnit;

// Set while the scenario editor is open: a lower clearance above terrain.
extern bool gInScenarioEditor;

// A camera state: the target of a motion and the element of a scripted path.
struct ZVCCScriptWaypoint {
    GETransformation mLook;         // only its rotation: an extra yaw and pitch applied last
    GETransformation mOrientation;  // the camera's main rotation
    GEVector mOffset{0.0f, 0.0f, 0.0f};  // from the focus, in the orientation's frame
    GEVector mFocus{0.0f, 0.0f, 0.0f};
    GEVector mLookAt{-10000.0f, -10000.0f, -10000.0f};  // -10000: none
    float mFieldOfView = 0.0f;      // radians
    float mTime = 0.0f;             // paths only
    float mSpeed = 1.0f;            // multiplies the motion rate
    uint8_t mInstant = 0;           // jump to the end at the next update
};

// Far clip base distance, field of view (radians) and camera distance at
// full zoom (a negative y offset).
struct ZVCameraViewPreset {
    float mFarClipBase;
    float mFieldOfView;
    float mFullZoomDistance;
};

class ZVCameraControl {
public:
    ZVCameraControl();
    ZVCameraControl(const ZVCameraControl&) = delete;
    ZVCameraControl& operator=(const ZVCameraControl&) = delete;
    // Frees the path and drops the units it holds.
    virtual ~ZVCameraControl();

    // Per-frame step: settles a finished scroll, re-aims, advances the
    // motion and computes the camera transformation at the new progress.
    // Elapsed time in seconds; 0 applies a marked change at once.
    void Update(float elapsed);
    // Applies the next update at once unless a path plays.
    void MarkDirty();
    // The ground's heights changed (the editor's elevation tools): a camera
    // at rest is placed again at the next update, so that it rises out of
    // ground raised around it; a moving one is placed at its next step
    // anyway.
    void GroundChanged();
    void ReleaseTrackedUnit();
    // Also clears the look point and the attachment and levels the target
    // orientation (its yaw and pitch stay, its roll goes).
    void ReleaseLookUnit();
    // A new target state reached from the interpolated current one.
    void StartMotion(const ZVCCScriptWaypoint& state);
    // The interpolated state at the current progress becomes the start state.
    void CaptureCurrentState();
    // The focus at the current progress: what a saved game keeps of the
    // camera and looks at again when it is loaded.
    GEVector GetLookAtPoint() const;
    void ComputeTransformation(GETransformation& out, float s) const;
    // Raises the camera to the clearance above the terrain under it and
    // ahead of it, and above the water line.
    void KeepAboveTerrain(GETransformation& transformation) const;
    // Near and far clipping distances for the current zoom and height.
    void UpdateClipPlanes();
    // The game viewport takes the field of view and the clipping distances.
    void ApplyToViewport(float fieldOfView) const;
    float GetClearance() const;
    // The distance from the eye to where the view ray through a pixel of
    // the game viewport meets the level plane at a height; the default when
    // it meets it behind the eye or not at all; at most 85 either way.
    float GetGroundDistance(const GE2DPoint& pixel, float planeHeight, float fallback) const;
    float InterpolateFieldOfView(float s) const;
    void InterpolateState(float s, GEQuaternion& look, GEQuaternion& orientation, GEVector& offset,
                          GEVector& focus) const;

    // Requests: each becomes a new target state; ignored while a path plays
    // unless said otherwise.
    float PitchForZoom(float zoom) const;
    // Focus and look by points (x -10000: none); a zoom below -1 keeps the
    // zoom and the pitch.
    void Move(const GEVector& focusPoint, float duration, const GEVector& lookPoint, bool attach, float zoom,
              float yawOffset, float pitchOffset);
    // The general request: a focus unit (followed when track is set) or a
    // focus point, a look unit (kept and aimed at, or ridden with when it is
    // also the focus unit, when attach is set) or a look point. A unit
    // without hit points or off the map counts as none; a carried unit
    // stands for its carrier.
    void Move(RTSUnit* focusUnit, GEVector focusPoint, bool track, float duration, RTSUnit* lookUnit,
              GEVector lookPoint, bool attach, float zoom, float yawOffset, float pitchOffset);
    // Follows a unit the local player owns or sees; with ride (not under the
    // wide-view restriction) the camera also turns with it.
    void TrackUnit(RTSUnit* unit, bool ride, float duration, float yawOffset, float pitchOffset);
    // Whether the focus follows a unit, and which (null: none).
    bool FollowsUnit() const;
    RTSUnit* GetTrackedUnit() const;
    // A unit object replaced by another: when the camera follows and rides
    // with the old unit it goes on with the new one (same offsets);
    // otherwise a focus or look role that names the old unit is let go.
    void ReplaceUnit(RTSUnit* oldUnit, RTSUnit* newUnit);
    // The camera at the unit's eye, looking the way it looks, as far back as
    // the ground ahead allows.
    void ViewFromUnit(RTSUnit* unit);
    // The model centre through the unit's transformation, or its tile at the
    // terrain height + 0.3.
    GEVector GetUnitFocusPoint(const RTSUnit& unit) const;
    // The unit's model rotation turned by the stored yaw and pitch offsets,
    // then pitched for the zoom; the target orientation for a unit that
    // cannot be ridden.
    void GetRideOrientation(const RTSUnit& unit, float zoom, GETransformation& out) const;
    // The end of a step from one point towards another, stopped 0.0001
    // inside the first border of the map it would cross.
    GEVector ClipToMapBorders(const GEVector& from, const GEVector& to) const;
    // A point on or outside a border of the map moved onto that border.
    void KeepInsideMapBorders(GEVector& point) const;
    void LookAt(const GEVector& point, bool atOnce, bool onTerrain);
    void SetZoom(float zoom);
    // The zoom at which the view preset in use puts the camera as far from
    // its focus as the target state does now (0..1): the start view, made
    // with the near preset, lies inside the far preset's range of zooms.
    float GetZoomForTargetDistance() const;
    void SetZoomStyle(uint32_t style);
    void SetPitchPreset(uint32_t index);
    void ResetView();
    void ResetOrientation();
    void Rotate(float yawStep, float pitchStep);
    void SetTransformation(const GETransformation& transformation, bool atOnce);
    void Scroll(float dx, float dy);
    // Rectangle: top is the larger y value.
    void EdgeScroll(float mouseX, float mouseY, float top, float left, float right, float bottom, uint32_t elapsedMs,
                    bool enabled);
    void SetFieldOfView(float degrees);
    void AdaptPresetsToFieldOfView(uint32_t preset, float degrees);
    bool IsWideViewRestricted() const { return mWideViewRestricted != 0; }

    // Settings the requests read.
    uint8_t mWideViewRestricted = 0;
    uint32_t mDefaultZoomStyle = 0;
    float mScrollSpeed = 1.0f;

    // Scripted paths: refused with 5 while one plays.
    uint32_t AddPathWaypoint(const ZVCCScriptWaypoint& waypoint);
    void StartPath();
    void AdvanceWaypoint();
    // Ends the path, turning at once to the last waypoint's look-at point.
    void SkipToPathEnd();
    // Spline values between the waypoints around the one approached.
    GEVector InterpolateOffset(float s) const;
    GEVector InterpolateFocus(float s) const;
    void InterpolateOrientation(float s, GETransformation& out) const;
    // The Catmull-Rom point at s between p1 and p2.
    static float CatmullRom(float p0, float p1, float p2, float p3, float s);

    float GetNearClip() const { return mNearClip; }
    float GetFarClip() const { return mFarClip; }
    // The millisecond clock the scroll settling reads; tests replace it.
    uint32_t (*mClock)() = nullptr;
    // Whether the local player sees a unit it does not own (unset: the
    // world's sight rules).
    static inline bool (*sIsVisibleToLocalPlayer)(const RTSUnit& unit) = nullptr;

    std::list<ZVCCScriptWaypoint> mPathWaypoints;
    ZVCameraViewPreset mViewPresets[2];
    GEQuaternion mFromLook{0.0f, 0.0f, 0.0f, 1.0f};
    GEQuaternion mFromOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    GEVector mFromOffset{0.0f, 0.0f, 0.0f};
    GEVector mFromFocus{0.0f, 0.0f, 0.0f};
    GEQuaternion mToLook{0.0f, 0.0f, 0.0f, 1.0f};
    GEQuaternion mToOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    GEVector mToOffset{0.0f, 0.0f, 0.0f};
    GEVector mToFocus{0.0f, 0.0f, 0.0f};
    GETransformation mTransformation;
    GEVector mLookPoint{-10000.0f, 0.0f, 0.0f};  // x -10000: none
    RTSUnit* mTrackedUnit = nullptr;  // counted: the focus follows it
    RTSUnit* mLookUnit = nullptr;     // counted: aimed at or ridden with
    float mProgress = 0.0f;           // 0..1
    float mRate = 0.0f;               // progress per second
    float mZoom = 0.5f;               // 0 closest and level .. 1 farthest and steepest
    float mMotionScratchA = 0.0f;     // cleared at every motion start
    float mMotionScratchB = 0.0f;
    float mYawOffset = 0.0f;          // radians added to a ridden unit's orientation
    float mPitchOffset = 0.0f;
    float mFromFieldOfView = 0.0f;
    float mToFieldOfView = 0.0f;
    float mScrollVelocityX = 0.0f;
    float mScrollVelocityY = 0.0f;
    uint32_t mViewPreset = 0;         // 0 or 1
    uint32_t mZoomStyle = 0;          // 0..3
    uint32_t mPitchPreset = 0;        // 0..2
    int32_t mWaypointIndex = -1;
    uint32_t mScrollTime = 0;         // milliseconds of the last scroll step, 0: none
    uint8_t mDirty = 0;
    uint8_t mLookAttached = 0;
    uint8_t mPlayingPath = 0;
    uint8_t mKeepAboveTerrain = 1;

private:
    uint32_t Now() const;
    // True while a path plays past its first waypoint: the splines apply.
    bool UsesPathSplines() const;
    // The four control waypoints around the approached one.
    void GetControlWaypoints(const ZVCCScriptWaypoint* out[4]) const;
    void UpdatePath(float elapsed, float& s);
    // Alive, on the map, and owned or seen by the local player (the sight
    // test only when asked).
    bool MayFollow(const RTSUnit* unit, bool needSight) const;
    // Riding: a tracked full unit outside the cinematic mode; its speed.
    bool IsRiding(float& speed) const;

    mutable std::recursive_mutex mLock;
    float mNearClip = 0.1f;
    float mFarClip = 26.29f;
};
