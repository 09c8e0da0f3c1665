/*
 * Drives the game camera as a motion between two states, each made of a look, an orientation, an
 * offset, a focus point and a field of view. Requests such as Move, LookAt, Scroll and Rotate fill
 * in a target and hand it to StartMotion, which takes the current in-between state as the new
 * start. Update advances the progress, turns the state into a transformation and passes it to the
 * world, the clip planes and the viewport. A scripted path runs through the same motion but blends
 * its waypoints with splines, and most requests are ignored while it plays. The lock is recursive
 * because these methods call one another while holding it.
 */
#include "halvenmoor/world/ZVCameraControl.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/units/RTSUnit.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "platform/sync/PSTimer.h"


namespace {
constexpr float kDegrees = 0.017453292f;
constexpr float kHalfPi = 1.5707963f;
// Steepest pitch for each pitch preset. Pitch is negative when looking down.
constexpr float kMaximumPitch[3] = {-40.0f * kDegrees, -50.0f * kDegrees, -60.0f * kDegrees};
constexpr uint32_t kScrollSettleMs = 50;
// Distance covered per unit of elapsed time at speed 1. kMaximumRate limits progress in the same
// way, so a normal motion at speed 1 takes at least 1 / 2.5 = 0.4.
constexpr float kGlideSpeed = 15.0f;
constexpr float kMaximumRate = 2.5f;

float Distance(const GEVector& a, const GEVector& b)
{
    const float dx = a.GetX() - b.GetX();
    const float dy = a.GetY() - b.GetY();
    const float dz = a.GetZ() - b.GetZ();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

GEVector Lerp(const GEVector& a, const GEVector& b, float s)
{
    return GEVector(a.GetX() + (b.GetX() - a.GetX()) * s, a.GetY() + (b.GetY() - a.GetY()) * s,
                    a.GetZ() + (b.GetZ() - a.GetZ()) * s);
}

GEQuaternion Slerp(const GEQuaternion& a, const GEQuaternion& b, float s)
{
    if (a == b) return a;
    GEQuaternion out;
    a.Slerp(b, s, out);
    return out;
}

// Stands for "no point given". HasPoint looks at x alone, so setting x to -10000 is enough to
// clear a point.
const GEVector kNoPoint(-10000.0f, -10000.0f, -10000.0f);
// A zoom that keeps the zoom and the pitch.
constexpr float kKeepZoom = -1.1f;

bool HasPoint(const GEVector& p) { return p.GetX() != -10000.0f; }

// The full unit a unit stands for, or null.
const ZVComplexUnit* FullUnit(const RTSUnit* unit)
{
    // The cast of a null pointer gives null, so callers may pass a unit they do not have.
    const auto* simple = dynamic_cast<const ZVUnit*>(unit);
    return simple != nullptr ? simple->GetComplexUnit() : nullptr;
}

// The outermost unit that carries the unit (the unit itself when none does).
RTSUnit* TopCarrier(RTSUnit* unit)
{
    auto* full = dynamic_cast<ZVComplexUnit*>(unit);
    // The depth limit ends the walk even if holders were to form a ring.
    for (int depth = 0; full != nullptr && full->mHolder.Get() != nullptr && depth < 64; ++depth)
        full = full->mHolder.Get();
    return full != nullptr ? full : unit;
}

// The rotation of a transformation with unit axes and no translation.
GETransformation RotationOf(const GETransformation& t)
{
    GETransformation r = t;
    r.SetPosition(0.0f, 0.0f, 0.0f);
    float* m = r.GetData();
    for (int row = 0; row < 3; ++row) {
        // Dividing each row by its length removes scale, so a scaled model cannot stretch the
        // camera's orientation. A row of length 0 is left alone.
        const float length = std::sqrt(m[4 * row] * m[4 * row] + m[4 * row + 1] * m[4 * row + 1] +
                                       m[4 * row + 2] * m[4 * row + 2]);
        if (length > 0.0f)
            for (int c = 0; c < 3; ++c) m[4 * row + c] /= length;
    }
    return r;
}

// Terrain height at a tile of the world's map; false when the tile is not on it.
bool TerrainHeightAt(const RTSMap* map, float x, float y, float& height)
{
    // Rounds to the nearest tile, so 12.6 reads tile 13. The absolute value keeps the number from
    // turning huge in the unsigned cast when a coordinate is slightly below 0.
    const long tx = (long)std::floor(std::fabs(x) + 0.5f);
    const long ty = (long)std::floor(std::fabs(y) + 0.5f);
    const RTSTile* tile = map->GetTileAt((unsigned long)tx, (unsigned long)ty);
    if (tile == nullptr) return false;
    height = tile->GetElevation();
    return true;
}
}  // namespace

ZVCameraControl::ZVCameraControl()
    : mViewPresets{{26.29f, 55.06f * kDegrees, -10.54f}, {41.57f, 55.09f * kDegrees, -21.56f}}
{
}

ZVCameraControl::~ZVCameraControl()
{
    mPathWaypoints.clear();
    if (mTrackedUnit != nullptr) mTrackedUnit->ReleaseReference();
    if (mLookUnit != nullptr) mLookUnit->ReleaseReference();
    mTrackedUnit = nullptr;
    mLookUnit = nullptr;
}

// A clock set in mClock replaces the system timer, which affects when a scroll settles.
uint32_t ZVCameraControl::Now() const
{
    return mClock != nullptr ? mClock() : PSTimeGetTime();
}

// Makes the next Update jump to the end of the current motion and recompute the view. During a
// path it is ignored, as the jump would cut the running segment short.
void ZVCameraControl::MarkDirty()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mPlayingPath == 0) mDirty = 1;
}

// Just a camera at rest needs the nudge. A moving one samples the terrain again on its next Update
// anyway.
void ZVCameraControl::GroundChanged()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mProgress >= 1.0f) MarkDirty();
}

void ZVCameraControl::ReleaseTrackedUnit()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mTrackedUnit != nullptr) mTrackedUnit->ReleaseReference();
    mTrackedUnit = nullptr;
}

// Beyond giving up the unit, this clears the look point and takes the roll out of the target
// orientation. Riding a banking unit may have left a roll there, and the horizon would stay tilted
// without this.
void ZVCameraControl::ReleaseLookUnit()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mLookUnit != nullptr) mLookUnit->ReleaseReference();
    mLookUnit = nullptr;
    mLookAttached = 0;
    mLookPoint = GEVector(-10000.0f, 0.0f, 0.0f);
    GETransformation orientation;
    mToOrientation.ConvertTo(orientation);
    const float yaw = orientation.GetYaw();
    const float pitch = orientation.GetPitch();
    GETransformation level;
    level.SetOrientationYPR(yaw, pitch, 0.0f);
    mToOrientation = GEQuaternion(level);
}

void ZVCameraControl::InterpolateState(float s, GEQuaternion& look, GEQuaternion& orientation, GEVector& offset,
                                       GEVector& focus) const
{
    look = Slerp(mFromLook, mToLook, s);
    orientation = Slerp(mFromOrientation, mToOrientation, s);
    offset = Lerp(mFromOffset, mToOffset, s);
    focus = Lerp(mFromFocus, mToFocus, s);
}

float ZVCameraControl::InterpolateFieldOfView(float s) const
{
    if (UsesPathSplines()) {
        const ZVCCScriptWaypoint* p[4];
        GetControlWaypoints(p);
        return CatmullRom(p[0]->mFieldOfView, p[1]->mFieldOfView, p[2]->mFieldOfView, p[3]->mFieldOfView, s);
    }
    return mFromFieldOfView + (mToFieldOfView - mFromFieldOfView) * s;
}

// Freezes the present in-between state as the start of the next motion, so a request that
// interrupts a motion continues from what is on screen. It has to run while the old targets and
// the old progress are still in place.
void ZVCameraControl::CaptureCurrentState()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    GEQuaternion look, orientation;
    GEVector offset, focus;
    InterpolateState(mProgress, look, orientation, offset, focus);
    const float fieldOfView = InterpolateFieldOfView(mProgress);
    mFromLook = look;
    mFromOrientation = orientation;
    mFromOffset = offset;
    mFromFocus = focus;
    mFromFieldOfView = fieldOfView;
}

GEVector ZVCameraControl::GetLookAtPoint() const
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    GEQuaternion look, orientation;
    GEVector offset, focus;
    InterpolateState(mProgress, look, orientation, offset, focus);
    return focus;
}

// Starts a motion towards the given state and works out its rate, the share of the way covered per
// unit of time. The slower of offset and focus sets the pace: at speed 1 an offset change of 3
// allows 15 / 3 = 5, a focus change of 30 allows 0.5, so the motion takes 2. Rates are capped at
// 2.5 times the speed unless a unit is ridden.
void ZVCameraControl::StartMotion(const ZVCCScriptWaypoint& state)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    const float k = state.mSpeed;
    // Must come before the targets are overwritten and before progress returns to 0, because it
    // reads both.
    CaptureCurrentState();
    mToLook = GEQuaternion(state.mLook);
    mToOrientation = GEQuaternion(state.mOrientation);
    mToOffset = state.mOffset;
    mToFocus = state.mFocus;
    mToFieldOfView = state.mFieldOfView;
    // Overwrites a jump that was still pending. Callers that want to keep one have to pass it in
    // through mInstant.
    mDirty = state.mInstant;
    mMotionScratchA = 0.0f;
    mMotionScratchB = 0.0f;

    float rate = 0.0f;
    const float d1 = Distance(mFromOffset, mToOffset);
    // Tiny differences are closed at once, which also keeps the division below away from 0.
    if (d1 <= 0.001f)
        mFromOffset = mToOffset;
    else
        rate = kGlideSpeed * k / d1;

    // Riding a unit: the focus keeps up with the unit however fast it goes.
    float unitSpeed = 0.0f;
    const bool riding = IsRiding(unitSpeed);
    const float v = riding ? std::max(kGlideSpeed, unitSpeed) : kGlideSpeed;
    const float d2 = Distance(mFromFocus, mToFocus);
    if (!riding && d2 <= 0.001f) {
        // Reached while riding, when the focus is already on the unit; a fixed rate avoids
        // dividing by nearly 0.
        mFromFocus = mToFocus;
    } else if (std::fabs(d2) <= 0.0001f) {
        rate = kGlideSpeed;
    } else {
        const float r2 = k * v / d2;
        // While riding, the focus rate wins even when it is the faster one, otherwise the camera
        // would fall behind its unit.
        if ((r2 > 0.0f && r2 < rate) || rate == 0.0f || riding) rate = r2;
    }
    if (!riding) {
        rate = std::min(rate, kMaximumRate * k);
        // Still 0 here means neither offset nor focus moves, so a pure turn or a change in field
        // of view runs at the top rate. With a speed of 0 the rate stays 0 and the motion ends
        // through the instant flag.
        if (rate == 0.0f) rate = kMaximumRate * k;
    }
    mProgress = 0.0f;
    mRate = rate;
}

// Builds the camera for position s of the motion. The offset is rotated into the world and added
// to the focus, the result is lifted above the terrain, and the look is then applied as a turn on
// the spot.
void ZVCameraControl::ComputeTransformation(GETransformation& out, float s) const
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    GEQuaternion look, orientation;
    GEVector offset, focus;
    InterpolateState(s, look, orientation, offset, focus);

    GETransformation rotation;
    // On a path the splines replace offset, focus and orientation; the look remains a plain blend.
    if (UsesPathSplines()) {
        offset = InterpolateOffset(s);
        focus = InterpolateFocus(s);
        InterpolateOrientation(s, rotation);
    } else {
        orientation.ConvertTo(rotation);
    }
    GEVector position;
    rotation.Apply(offset, position);
    out = rotation;
    out.SetPosition(position.GetX() + focus.GetX(), position.GetY() + focus.GetY(), position.GetZ() + focus.GetZ());

    // Done before the look turn, so the ground ahead is sampled along the orientation and not
    // along the turned view.
    if (mKeepAboveTerrain != 0) KeepAboveTerrain(out);

    GETransformation lookMatrix;
    look.ConvertTo(lookMatrix);
    const float* m = lookMatrix.GetData();
    const float yaw = std::atan2(m[1], m[0]);
    // Rounding can push the value just past 1, where acos has no result. An identity look gives
    // acos(0) - pi/2 = 0 and so no turn.
    const float viewZ = std::clamp(-m[6], -1.0f, 1.0f);
    const float pitch = std::acos(viewZ) - kHalfPi;
    if (std::fabs(yaw) > 1e-7f || std::fabs(pitch) > 1e-7f) {
        GETransformation turn;
        turn.SetOrientationYPR(yaw, pitch, 0.0f);
        const float x = out.GetX(), y = out.GetY(), z = out.GetZ();
        GETransformation turned;
        out.Apply(turn, turned);
        // Puts the saved position back, so that the turn changes the direction and not the place.
        turned.SetPosition(x, y, z);
        out = turned;
    }
}

float ZVCameraControl::GetClearance() const
{
    return (mZoomStyle == 3 || gInScenarioEditor) ? 0.1f : 0.5f;
}

// Raises the camera where it is too low and leaves x and y alone. Off the map the ground counts as
// 0. The near clip distance used here is the one from the previous UpdateClipPlanes.
void ZVCameraControl::KeepAboveTerrain(GETransformation& transformation) const
{
    const RTSMap* map = gWorld.GetMap();
    if (map == nullptr) return;
    const float c = GetClearance();
    float h = transformation.GetZ();
    float ground = 0.0f;
    if (TerrainHeightAt(map, transformation.GetX(), transformation.GetY(), ground))
        h = std::max(h, ground + c);
    else
        h = std::max(h, c);

    // The terrain just beyond the front clipping distance along the view axis.
    const float* m = transformation.GetData();
    const float ahead = mNearClip + 1.0f;
    const float ax = transformation.GetX() + m[4] * ahead;
    const float ay = transformation.GetY() + m[5] * ahead;
    // Lifts the camera when the ground just ahead is higher than it: at height 2 with ground 3
    // ahead and a clearance of 0.5 it goes to 3.5.
    if (TerrainHeightAt(map, ax, ay, ground) && h < ground) h = ground + c;
    // In the editor the ground may rise around a camera at rest (its
    // elevation tools): the view axis there keeps the clearance above it too,
    // or the near plane would cut into that ground and every pick line
    // through the view would start inside it and meet no tile.
    if (gInScenarioEditor && TerrainHeightAt(map, ax, ay, ground)) {
        const float axisZ = h + m[6] * ahead;
        if (axisZ < ground + c) h += ground + c - axisZ;
    }

    if (mTrackedUnit == nullptr && mLookUnit == nullptr && !gInScenarioEditor && mPlayingPath == 0)
        h = std::max(h, c);
    transformation.SetZ(h);
}

// Follows the line through a pixel down to a horizontal plane and returns the distance, at most
// 85. From height 10 to a plane at -5, a step that sinks 0.5 over a length of 0.7 is taken 30
// times, giving 21. The fallback serves an empty viewport, a line that does not sink and a plane
// that is not below the eye.
float ZVCameraControl::GetGroundDistance(const GE2DPoint& pixel, float planeHeight, float fallback) const
{
    constexpr float kLimit = 85.0f;
    const GERectangle& r = gMainViewport.GetViewRectangle();
    // These tests are written as negations so that a NaN also ends up at the fallback.
    if (!(r.GetRight() > r.GetLeft()) || !(r.GetBottom() > r.GetTop())) return std::min(fallback, kLimit);
    const GETransformation& camera = gMainViewport.GetCamera();
    const GE3DPoint eye(camera.GetX(), camera.GetY(), camera.GetZ());
    GE3DPoint n, through;
    gMainViewport.ConvertPixelToNormalizedXY(pixel, n);
    n.SetZ(0.0f);
    gMainViewport.ConvertNormalizedToWorld(n, gMainViewport.GetFrontClippingDistance(), through);
    const float dx = through.GetX() - eye.GetX(), dy = through.GetY() - eye.GetY(), dz = through.GetZ() - eye.GetZ();
    if (!(dz < 0.0f)) return std::min(fallback, kLimit);
    const float t = (planeHeight - eye.GetZ()) / dz;
    if (!(t > 0.0f)) return std::min(fallback, kLimit);
    const float distance = t * std::sqrt(dx * dx + dy * dy + dz * dz);
    return std::isfinite(distance) ? std::min(distance, kLimit) : std::min(fallback, kLimit);
}

// Sets the near and far distances from the zoom, the view and the camera height. Update calls it
// after computing the transformation, whose height it reads.
void ZVCameraControl::UpdateClipPlanes()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    const float z = std::clamp(mZoom, 0.0f, 1.0f);
    // Runs from 0.1 at zoom 0 to 1 at zoom 1, by the square of the zoom: 0.5 gives 0.25 + 0.75 *
    // 0.1 = 0.325.
    const float m0 = z * z + (1.0f - z * z) * 0.1f;
    mNearClip = m0;
    if (!gInScenarioEditor && gWorld.GetMap() != nullptr) {
        // Three points of the view's vertical centre line: the middle and
        // half the view's height above and below it.
        const GERectangle& r = gMainViewport.GetViewRectangle();
        const float x = (r.GetLeft() + r.GetRight()) * 0.5f, y = (r.GetTop() + r.GetBottom()) * 0.5f;
        const float half = (r.GetBottom() - r.GetTop()) * 0.5f;
        float most = 0.0f, least = 3.4028235e38f;
        for (const float py : {y, y - half, y + half}) {
            most = std::max(most, GetGroundDistance(GE2DPoint(x, py), -5.0f, 85.0f));
            least = std::min(least, GetGroundDistance(GE2DPoint(x, py), 10.0f, m0));
        }
        // The near distance goes out as far as the closest hit on the plane at 10, never below m0
        // for that part, and is then held to the farthest hit on the plane at -5.
        mNearClip = std::min(std::max(least, m0), std::min(most, 85.0f));
    }

    const ZVCameraViewPreset& preset = mViewPresets[mViewPreset == 1 ? 1 : 0];
    const float pitch = kMaximumPitch[mPitchPreset < 3 ? mPitchPreset : 0];
    // Height of the camera over its focus at full zoom. The full zoom distance is negative, as the
    // camera sits behind its focus; -10.54 at a pitch of -40 degrees gives about 6.8.
    const float fullHeight = -std::cos(kHalfPi + pitch) * preset.mFullZoomDistance;
    float ratio = 1.0f;
    if (fullHeight > 0.0f) ratio = std::clamp(mTransformation.GetZ(), 0.0f, fullHeight) / fullHeight;
    // The far distance shrinks to 60 percent of its base at height 0 and reaches the full base at
    // fullHeight; half way up it is 80 percent.
    mFarClip = preset.mFarClipBase * (ratio + (1.0f - ratio) * 0.6f);
}

void ZVCameraControl::ApplyToViewport(float fieldOfView) const
{
    // The rear distance first: a front distance beyond the old rear one
    // would push the rear one.
    gMainViewport.SetFieldOfView(fieldOfView);
    gMainViewport.SetRearClippingDistance(mFarClip);
    gMainViewport.SetFrontClippingDistance(mNearClip);
}

// Steps the camera once: settle a stale scroll, aim again at followed units, advance the progress,
// then publish the view. A camera at rest with nothing to follow returns early and leaves the
// transformation untouched.
void ZVCameraControl::Update(float elapsed)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // A scroll that got no step for a while ends where it was heading; the
    // final position is computed at once rather than left for the next
    // request.
    bool settled = false;
    if (mScrollTime != 0 && Now() - mScrollTime > kScrollSettleMs) {
        mScrollTime = 0;
        settled = mProgress < 1.0f;
        mProgress = 1.0f;
    }

    // Units that died, left the map or went out of sight are let go; the
    // ones still followed are aimed at again.
    if (mTrackedUnit != nullptr && !MayFollow(mTrackedUnit, mZoomStyle != 3)) ReleaseTrackedUnit();
    if (mLookUnit != nullptr && !MayFollow(mLookUnit, mZoomStyle != 3)) ReleaseLookUnit();
    // Restarts the motion towards the followed target on each step, so the camera chases a moving
    // unit. StartMotion overwrites mDirty, so a pending jump is handed over as a duration of 0 and
    // survives.
    if (mTrackedUnit != nullptr || mLookUnit != nullptr || HasPoint(mLookPoint))
        Move(mTrackedUnit, kNoPoint, mTrackedUnit != nullptr, mDirty != 0 ? 0.0f : 1.0f, mLookUnit, mLookPoint,
             HasPoint(mLookPoint) || mLookUnit != nullptr, kKeepZoom, mYawOffset, mPitchOffset);

    float s = mProgress;
    if (mDirty != 0 || settled) {
        mDirty = 0;
        mProgress = 1.0f;
        s = 1.0f;
    } else if (mProgress >= 1.0f) {
        // The next waypoint is set up here, and the view starts moving towards it on the following
        // step.
        if (mPlayingPath != 0) AdvanceWaypoint();
        return;
    } else if (mPlayingPath != 0) {
        // On a path s is the position within the segment and differs from mProgress, which counts
        // along the whole path.
        UpdatePath(elapsed, s);
    } else {
        mProgress += elapsed * mRate;
        if (mProgress >= 1.0f) mProgress = 1.0f;
        s = mProgress;
    }

    ComputeTransformation(mTransformation, s);
    const bool withMap = gWorld.GetMap() != nullptr;
    float fieldOfView = 0.0f;
    if (withMap) {
        gWorld.SetCameraTransformation(mTransformation);
        fieldOfView = InterpolateFieldOfView(s);
        // Stored back into the preset because later requests read their target field of view from
        // there.
        mViewPresets[mViewPreset == 1 ? 1 : 0].mFieldOfView = fieldOfView;
    }
    UpdateClipPlanes();
    if (withMap && fieldOfView > 0.0f) ApplyToViewport(fieldOfView);
}

// Requests.

namespace {
constexpr float kMinimumPitch = -5.0f * kDegrees;
constexpr float kFreePitchRange = -35.0f * kDegrees;
constexpr float kWideViewZoomFloor = 0.667f;

// Yaw and pitch that aim along the normalised vector from a to b.
void AimAngles(const GEVector& a, const GEVector& b, float& yaw, float& pitch)
{
    // A target straight along +y gives yaw 0 and one along +x gives -90 degrees; straight down
    // gives a pitch of -90. Equal points leave a zero vector and yield yaw 0 and a level pitch.
    float dx = b.GetX() - a.GetX(), dy = b.GetY() - a.GetY(), dz = b.GetZ() - a.GetZ();
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
        dz /= length;
    }
    yaw = std::atan2(-dx, dy);
    pitch = std::acos(std::clamp(-dz, -1.0f, 1.0f)) - kHalfPi;
}
}  // namespace

float ZVCameraControl::PitchForZoom(float zoom) const
{
    const float a = kMaximumPitch[mPitchPreset < 3 ? mPitchPreset : 0];
    const float b = kMinimumPitch;
    switch (mZoomStyle) {
    case 0: return b + (a - b) * zoom;
    case 1: return b + (a - b) * (1.0f - std::pow(1.0f - zoom, 0.3f));
    case 2: {
        // The forward vector's angle below the horizon.
        const float* m = mTransformation.GetData();
        return std::atan2(m[6], std::sqrt(m[4] * m[4] + m[5] * m[5]));
    }
    case 3: {
        // Level at zoom 0 and 35 degrees down at zoom 1. A negative zoom mirrors the angle and
        // looks up.
        const float p = kFreePitchRange * (1.0f - std::sqrt(1.0f - std::min(std::fabs(zoom), 1.0f)));
        return zoom < 0.0f ? -p : p;
    }
    default: return 0.0f;
    }
}

void ZVCameraControl::Move(const GEVector& focusPoint, float duration, const GEVector& lookPoint, bool attach,
                           float zoom, float yawOffset, float pitchOffset)
{
    Move(nullptr, focusPoint, false, duration, nullptr, lookPoint, attach, zoom, yawOffset, pitchOffset);
}

// General request behind following, riding and zooming. A unit takes precedence over a point, and
// where neither is given the earlier target stays. A zoom below -1 means keep distance and pitch.
// The look target decides the orientation: none keeps the yaw, another target is aimed at, and the
// same unit as the focus means riding.
void ZVCameraControl::Move(RTSUnit* focusUnit, GEVector focusPoint, bool track, float duration, RTSUnit* lookUnit,
                           GEVector lookPoint, bool attach, float zoom, float yawOffset, float pitchOffset)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (focusUnit != nullptr && !MayFollow(focusUnit, false)) focusUnit = nullptr;
    if (lookUnit != nullptr && !MayFollow(lookUnit, false)) lookUnit = nullptr;
    // The units may be the ones held now: keep them while they are swapped.
    if (focusUnit != nullptr) focusUnit->Reference();
    if (lookUnit != nullptr) lookUnit->Reference();
    mYawOffset = yawOffset;
    mPitchOffset = pitchOffset;
    ZVCCScriptWaypoint state;
    // Begins with the targets of the running motion, not the present position, so parts this
    // request leaves alone still arrive where they were going.
    state.mOffset = mToOffset;
    state.mFocus = mToFocus;
    const bool editorLike = mZoomStyle == 3 || gInScenarioEditor;
    if (zoom >= -1.0f) {
        const float z = std::max(zoom, 0.0f);
        const float c = editorLike ? 0.0f : 0.1f;
        const float d = mViewPresets[mViewPreset == 1 ? 1 : 0].mFullZoomDistance;
        // Blends the offset between zoom 0 and zoom 1: with c = 0.1 and d = -10.54, zoom 0.5 gives
        // -10.64 * 0.5 + 0.1 = -5.22. Negative zooms were raised to 0 above, so they change the
        // pitch but not the distance.
        state.mOffset.SetY((d - c) * z + c);
    }

    RTSUnit* focusCarrier = nullptr;
    if (focusUnit != nullptr) {
        ReleaseTrackedUnit();
        if (zoom >= -1.0f) mZoom = zoom;
        // A unit aboard another is shown by its outermost carrier, and that carrier is what gets
        // tracked.
        focusCarrier = TopCarrier(focusUnit);
        if (track) {
            focusCarrier->Reference();
            mTrackedUnit = focusCarrier;
        }
        state.mFocus = GetUnitFocusPoint(*focusCarrier);
        // The offset is negative when zoomed out, so this lifts the focus: by 1.054 for an offset
        // of -10.54.
        if (editorLike) state.mFocus.SetZ(state.mFocus.GetZ() - 0.1f * state.mOffset.GetY());
    } else if (HasPoint(focusPoint)) {
        ReleaseTrackedUnit();
        state.mFocus = focusPoint;
    }

    RTSUnit* lookCarrier = nullptr;
    bool haveLook = false;
    GEVector look = kNoPoint;
    if (lookUnit != nullptr) {
        ReleaseLookUnit();
        if (zoom >= -1.0f) mZoom = zoom;
        lookCarrier = TopCarrier(lookUnit);
        if (attach) {
            lookCarrier->Reference();
            mLookUnit = lookCarrier;
            mLookAttached = 1;
        } else {
            mLookAttached = 0;
        }
        look = GetUnitFocusPoint(*lookCarrier);
        haveLook = true;
    } else if (HasPoint(lookPoint)) {
        ReleaseLookUnit();
        if (attach) mLookPoint = lookPoint;
        look = lookPoint;
        haveLook = true;
    }

    GETransformation target;
    mToOrientation.ConvertTo(target);
    float yaw = target.GetYaw();
    float pitch = target.GetPitch();
    // Compares carriers, so two units aboard the same transport also count as riding.
    const bool riding = haveLook && focusCarrier != nullptr && focusCarrier == lookCarrier;
    bool aim = false;
    if (!haveLook) {
        if (mZoomStyle != 2 && zoom >= -1.0f) pitch = PitchForZoom(zoom);
        state.mOrientation.SetOrientationYPR(yaw, pitch, 0.0f);
    } else if (!riding) {
        if (focusUnit == nullptr && lookUnit == nullptr && HasPoint(focusPoint) && mZoomStyle != 2 &&
            zoom >= -1.0f) {
            // Takes the yaw from the view in use, as the target yaw may still belong to a motion
            // in progress.
            yaw = gWorld.GetMap() != nullptr ? gWorld.GetCameraTransformation().GetYaw() : yaw;
            pitch = PitchForZoom(zoom);
            if (editorLike) state.mFocus.SetZ(state.mFocus.GetZ() - 0.1f * state.mOffset.GetY());
        }
        state.mOrientation.SetOrientationYPR(yaw, pitch, 0.0f);
        aim = true;
    } else {
        GetRideOrientation(*focusCarrier, zoom >= -1.0f ? zoom : mZoom, state.mOrientation);
    }
    state.mFieldOfView = mViewPresets[mViewPreset == 1 ? 1 : 0].mFieldOfView;
    // The duration sets a speed, not an exact time. 0.3 gives a speed of 3.33 and a rate cap of
    // 8.33, so 0.12 at the shortest, and long distances take more.
    state.mSpeed = duration > 0.0f ? 1.0f / duration : 0.0f;
    state.mInstant = duration == 0.0f ? 1 : 0;
    StartMotion(state);
    if (aim) {
        float aimYaw = 0.0f, aimPitch = 0.0f;
        AimAngles(state.mFocus, look, aimYaw, aimPitch);
        state.mOrientation.SetOrientationYPR(aimYaw, aimPitch, 0.0f);
        // Replaces the orientation with one aimed from the focus at the look target. The first
        // call left progress at 0, so the second starts from the same state.
        StartMotion(state);
    }
    if (focusUnit != nullptr) focusUnit->ReleaseReference();
    if (lookUnit != nullptr) lookUnit->ReleaseReference();
}

// Tells whether the camera may hold on to a unit: it must be alive and on a tile. With needSight
// it must also belong to the local player or be visible to them; with no local player, sight is
// not demanded.
bool ZVCameraControl::MayFollow(const RTSUnit* unit, bool needSight) const
{
    const auto* simple = dynamic_cast<const ZVUnit*>(unit);
    if (simple == nullptr || simple->mHitPoints < 1 || simple->GetTileX() == krtsNoTile ||
        simple->GetTileY() == krtsNoTile)
        return false;
    if (!needSight) return true;
    const RTSPlayer* local = gWorld.GetPlayer(gWorld.mLocalPlayer);
    if (local == nullptr || simple->GetOwner() == local) return true;
    if (sIsVisibleToLocalPlayer != nullptr) return sIsVisibleToLocalPlayer(*unit);
    const ZVComplexUnit* full = FullUnit(unit);
    return full == nullptr || ZVUUIsUnitVisibleToPlayer(*full, local, 0);
}

// True while a full unit is tracked outside cinematic mode, with or without a look unit. The speed
// includes the game speed, so the camera keeps up when the game runs faster.
bool ZVCameraControl::IsRiding(float& speed) const
{
    speed = 0.0f;
    const ZVComplexUnit* full = FullUnit(mTrackedUnit);
    if (full == nullptr || gWorld.mCinematicMode != 0) return false;
    speed = std::fabs(full->mVelocity) * gWorld.GetGameSpeed();
    return true;
}

// Uses the model's centre carried into the world by the unit's location. Without a model it takes
// the tile, 0.3 above the ground, or above 0 when no terrain is found.
GEVector ZVCameraControl::GetUnitFocusPoint(const RTSUnit& unit) const
{
    const ZVComplexUnit* full = FullUnit(&unit);
    if (full != nullptr && full->mModel != nullptr) {
        GE3DPoint centre;
        full->mLocation.Apply(full->mModel->GetCenterPoint(), centre);
        return GEVector(centre.GetX(), centre.GetY(), centre.GetZ());
    }
    const float x = float(unit.GetTileX()), y = float(unit.GetTileY());
    float ground = 0.0f;
    const RTSMap* map = gWorld.GetMap();
    if (map == nullptr || !TerrainHeightAt(map, x, y, ground)) ground = 0.0f;
    return GEVector(x, y, ground + 0.3f);
}

// Combines the body's rotation, the user's yaw and pitch offsets and the pitch for the zoom, in
// that order, so the offsets are relative to the unit. A unit without a full counterpart keeps the
// present target orientation.
void ZVCameraControl::GetRideOrientation(const RTSUnit& unit, float zoom, GETransformation& out) const
{
    const ZVComplexUnit* full = FullUnit(&unit);
    if (full == nullptr) {
        mToOrientation.ConvertTo(out);
        return;
    }
    const GETransformation body = RotationOf(full->mLocation);
    GETransformation turn, turned, pitch;
    turn.SetOrientationYPR(mYawOffset, mPitchOffset, 0.0f);
    body.Apply(turn, turned);
    pitch.SetOrientationYPR(0.0f, PitchForZoom(zoom), 0.0f);
    turned.Apply(pitch, out);
    out.SetPosition(0.0f, 0.0f, 0.0f);
}

// Follows a unit, and with ride also turns with it. While a path plays it just lets go of what was
// held. A unit that may not be followed changes nothing, while null ends the following.
void ZVCameraControl::TrackUnit(RTSUnit* unit, bool ride, float duration, float yawOffset, float pitchOffset)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mPlayingPath != 0) {
        ReleaseTrackedUnit();
        ReleaseLookUnit();
        return;
    }
    if (unit != nullptr && !MayFollow(unit, true)) return;
    // Taken before the releases, because the unit may be the one currently tracked and held by
    // nothing else here.
    if (unit != nullptr) unit->Reference();
    ReleaseTrackedUnit();
    ReleaseLookUnit();
    mYawOffset = yawOffset;
    mPitchOffset = pitchOffset;
    if (IsWideViewRestricted()) ride = false;
    Move(unit, kNoPoint, true, duration, ride ? unit : nullptr, kNoPoint, ride, mZoom, yawOffset, pitchOffset);
    if (unit != nullptr) unit->ReleaseReference();
}

bool ZVCameraControl::FollowsUnit() const
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mTrackedUnit != nullptr;
}

// No reference is added for the caller, and a later request or Update can let the unit go.
RTSUnit* ZVCameraControl::GetTrackedUnit() const
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mTrackedUnit;
}

// A ridden unit passes the camera on to its replacement at once, keeping the offsets. One that was
// merely tracked or looked at is let go.
void ZVCameraControl::ReplaceUnit(RTSUnit* oldUnit, RTSUnit* newUnit)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (oldUnit == nullptr) return;
    if (mTrackedUnit == oldUnit && mLookUnit == oldUnit) {
        TrackUnit(newUnit, true, 0.0f, mYawOffset, mPitchOffset);
        return;
    }
    if (mTrackedUnit == oldUnit) ReleaseTrackedUnit();
    if (mLookUnit == oldUnit) ReleaseLookUnit();
}

// Puts the camera at the unit's position, looking ahead and never upwards. The focus goes to where
// the line of sight meets ground or water and the offset reaches back by the same distance, so the
// two cancel out at the unit.
void ZVCameraControl::ViewFromUnit(RTSUnit* unit)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mPlayingPath != 0) {
        SkipToPathEnd();
        mZoomStyle = 2;
    }
    const ZVComplexUnit* full = FullUnit(unit);
    if (full == nullptr) return;
    const GETransformation& body = full->mLocation;
    const GE3DPoint eye(body.GetX(), body.GetY(), body.GetZ());
    const float yaw = body.GetYaw();
    const float pitch = std::min(body.GetPitch(), 0.0f);
    GETransformation view;
    view.SetOrientationYPR(yaw, pitch, 0.0f);
    const float* m = view.GetData();
    const GEVector ahead(m[4], m[5], m[6]);
    // The line ends 1000 ahead, and its end is held to height 0 or lower so that a level view
    // still comes down to the water.
    GE3DPoint far(eye.GetX() + ahead.GetX() * 1000.0f, eye.GetY() + ahead.GetY() * 1000.0f,
                  std::min(eye.GetZ() + ahead.GetZ() * 1000.0f, 0.0f));
    const GE3DLine line(eye, far);
    float distance = std::sqrt((far.GetX() - eye.GetX()) * (far.GetX() - eye.GetX()) +
                               (far.GetY() - eye.GetY()) * (far.GetY() - eye.GetY()) +
                               (far.GetZ() - eye.GetZ()) * (far.GetZ() - eye.GetZ()));
    float t = 0.0f;
    const RTSMap* map = gWorld.GetMap();
    if (map != nullptr && map->GetTerrainMesh()->Intersects(line, t) && t >= 0.0f && t <= 1.0f) {
        // Back off from the hit so that the camera stays above the ground.
        const float slope = std::fabs(std::cos(kHalfPi - pitch));
        // Moves back along the line far enough to rise by 0.1: at a pitch of -30 degrees the slope
        // is 0.5, so by 0.2. A nearly level line skips this, as the division would blow up.
        distance = std::max(0.0f, distance * t - (slope > 1e-4f ? 0.1f / slope : 0.0f));
    } else {
        GE3DPoint water;
        float u = 0.0f;
        if (line.SolveForZ(0.0f, u, water) && u >= 0.0f && u <= 1.0f) distance *= u;
    }
    mZoom = std::min(distance / 21.56f, 1.0f);
    ZVCCScriptWaypoint state;
    state.mOrientation = view;
    state.mOrientation.SetPosition(0.0f, 0.0f, 0.0f);
    state.mOffset = GEVector(0.0f, -distance, 0.0f);
    state.mFocus = GEVector(eye.GetX() + ahead.GetX() * distance, eye.GetY() + ahead.GetY() * distance,
                            eye.GetZ() + ahead.GetZ() * distance);
    state.mFieldOfView = mViewPresets[mViewPreset == 1 ? 1 : 0].mFieldOfView;
    state.mSpeed = 0.0f;
    state.mInstant = 1;
    StartMotion(state);
    Update(0.0f);
}

// Shortens a move so that it stops at the first map border it crosses. Points inside have a
// positive distance to each border plane.
GEVector ZVCameraControl::ClipToMapBorders(const GEVector& from, const GEVector& to) const
{
    const RTSMap* map = gWorld.GetMap();
    if (map == nullptr) return to;
    const GETerrainMesh* mesh = map->GetTerrainMesh();
    const GE3DPlane* planes[4] = {&mesh->GetFrontPlane(), &mesh->GetBackPlane(), &mesh->GetLeftPlane(),
                                  &mesh->GetRightPlane()};
    const GE3DPoint a(from.GetX(), from.GetY(), 0.0f), b(to.GetX(), to.GetY(), 0.0f);
    float first = 2.0f;
    const GE3DPlane* crossed = nullptr;
    for (const GE3DPlane* plane : planes) {
        const float da = plane->GetSignedDistance(a), db = plane->GetSignedDistance(b);
        // Skips borders the move does not cross from inside to outside, so a start already beyond
        // a border is not stopped by it.
        if (db >= 0.0f || da < 0.0f || da - db <= 0.0f) continue;
        // Share of the way to the border: from 2 inside to 3 outside gives 2 / 5 = 0.4.
        const float t = da / (da - db);
        if (t < first) {
            first = t;
            crossed = plane;
        }
    }
    if (crossed == nullptr) return to;
    const GEVector& n = crossed->GetNormal();
    // The small step along the normal lands just inside, so that the next move does not begin on
    // the far side of the border by rounding.
    return GEVector(from.GetX() + (to.GetX() - from.GetX()) * first + n.GetX() * 0.0001f,
                    from.GetY() + (to.GetY() - from.GetY()) * first + n.GetY() * 0.0001f,
                    from.GetZ() + (to.GetZ() - from.GetZ()) * first);
}

void ZVCameraControl::KeepInsideMapBorders(GEVector& point) const
{
    const RTSMap* map = gWorld.GetMap();
    if (map == nullptr) return;
    const GETerrainMesh* mesh = map->GetTerrainMesh();
    for (const GE3DPlane* plane : {&mesh->GetFrontPlane(), &mesh->GetBackPlane(), &mesh->GetLeftPlane(),
                                   &mesh->GetRightPlane()}) {
        // A point 2 outside has d = -2 and is moved 2 along the inward normal. Points inside are
        // left as they are.
        const float d = plane->GetSignedDistance(GE3DPoint(point.GetX(), point.GetY(), 0.0f));
        if (d > 0.0f) continue;
        const GEVector& n = plane->GetNormal();
        point.SetX(point.GetX() - n.GetX() * d);
        point.SetY(point.GetY() - n.GetY() * d);
    }
}

// Moves the focus to a point and drops followed units; orientation and distance keep their
// targets. With onTerrain the point's own height is replaced by the ground's plus the clearance.
void ZVCameraControl::LookAt(const GEVector& point, bool atOnce, bool onTerrain)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mPlayingPath != 0) return;
    ReleaseTrackedUnit();
    ReleaseLookUnit();
    ZVCCScriptWaypoint state;
    state.mFocus = point;
    if (onTerrain) {
        const float c = GetClearance();
        float z = c;
        float ground = 0.0f;
        const RTSMap* map = gWorld.GetMap();
        if (map != nullptr && TerrainHeightAt(map, point.GetX(), point.GetY(), ground)) {
            z = ground + c;
            // Ground under the water would put the focus below the surface, so outside the editor
            // the clearance above 0 is used: ground -2 gives 0.5 and not -1.5.
            if (z < 0.0f && !gInScenarioEditor) z = c;
        }
        state.mFocus.SetZ(z);
    }
    mToOrientation.ConvertTo(state.mOrientation);
    mToLook.ConvertTo(state.mLook);
    state.mOffset = mToOffset;
    state.mFieldOfView = mViewPresets[mViewPreset == 1 ? 1 : 0].mFieldOfView;
    state.mInstant = mDirty;
    StartMotion(state);
    // Just the focus jumps; an offset or orientation still in motion goes on blending.
    if (atOnce) mFromFocus = mToFocus;
}

void ZVCameraControl::SetZoom(float zoom)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mPlayingPath != 0) return;
    // With the wide view restricted, zooming in stops at 0.667, so a request for 0.3 becomes
    // 0.667. Cinematics, style 3 and the editor are exempt.
    if (IsWideViewRestricted() && zoom < kWideViewZoomFloor && zoom != 1.0f && gWorld.mCinematicMode == 0 &&
        mZoomStyle != 3 && !gInScenarioEditor)
        mZoom = kWideViewZoomFloor;
    else
        mZoom = zoom;
    // Sent with the units and look point held now, so zooming does not end a ride or a follow.
    Move(mTrackedUnit, kNoPoint, mTrackedUnit != nullptr, 0.3f, mLookUnit, HasPoint(mLookPoint) ? mLookPoint : kNoPoint,
         HasPoint(mLookPoint) || mLookUnit != nullptr, mZoom, mYawOffset, mPitchOffset);
}

// Inverse of the blend in Move: with c = 0.1 and d = -10.54, a target offset of -5.22 gives back
// 0.5.
float ZVCameraControl::GetZoomForTargetDistance() const
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    const bool editorLike = mZoomStyle == 3 || gInScenarioEditor;
    const float c = editorLike ? 0.0f : 0.1f;
    const float d = mViewPresets[mViewPreset == 1 ? 1 : 0].mFullZoomDistance;
    if (!(std::fabs(d - c) > 0.0f)) return mZoom;
    return std::clamp((mToOffset.GetY() - c) / (d - c), 0.0f, 1.0f);
}

void ZVCameraControl::SetZoomStyle(uint32_t style)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mZoomStyle = style;
    // Sent again because the same zoom has another pitch in the new style.
    SetZoom(mZoom);
}

void ZVCameraControl::SetPitchPreset(uint32_t index)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mPitchPreset = index < 3 ? index : 0;
    ResetView();
}

void ZVCameraControl::ResetOrientation()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    GETransformation orientation;
    orientation.SetOrientationYPR(45.0f * kDegrees, 0.0f, 0.0f);
    // Must be set before the zoom request, which reads its yaw from the target orientation.
    mToOrientation = GEQuaternion(orientation);
    // The zoom request sets the distance and the pitch that go with it.
    SetZoom(1.0f);
}

// Returns to the default presets and view. The reset runs on view preset 0, and the previous
// preset index is put back at the end.
void ZVCameraControl::ResetView()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    const uint32_t preset = mViewPreset;
    // A playing path has to end first, or SetZoom and MarkDirty below would be ignored.
    SkipToPathEnd();
    const ZVCameraControl initial;
    mViewPresets[0] = initial.mViewPresets[0];
    mViewPresets[1] = initial.mViewPresets[1];
    mViewPreset = 0;
    if (IsWideViewRestricted() && !gInScenarioEditor) mPitchPreset = 2;
    ResetOrientation();
    MarkDirty();
    Update(0.0f);
    // Style 2 keeps whatever pitch it finds, so the pitch is first set through style 0, which
    // derives it from the zoom. The final style is chosen after that.
    mZoomStyle = 0;
    ResetOrientation();
    mZoomStyle = (IsWideViewRestricted() || gInScenarioEditor) ? 2 : mDefaultZoomStyle;
    MarkDirty();
    Update(0.0f);
    mViewPreset = preset;
}

// Turns the target orientation and not the one on screen, so quick steps add up instead of being
// lost to the blend.
void ZVCameraControl::Rotate(float yawStep, float pitchStep)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mPlayingPath != 0) return;
    GETransformation yaw, pitch, current, partial, result;
    yaw.SetOrientationYPR(yawStep, 0.0f, 0.0f);
    pitch.SetOrientationYPR(0.0f, pitchStep, 0.0f);
    mToOrientation.ConvertTo(current);
    // Row vectors: pitch first, then the current orientation, then the yaw.
    current.Apply(pitch, partial);
    yaw.Apply(partial, result);
    ZVCCScriptWaypoint state;
    state.mOrientation = result;
    mToLook.ConvertTo(state.mLook);
    state.mOffset = mToOffset;
    state.mFocus = mToFocus;
    state.mFieldOfView = mToFieldOfView;
    StartMotion(state);
}

// Takes over the rotation alone; the position is ignored. It starts no motion, so a camera at rest
// shows the change at the next motion or after MarkDirty.
void ZVCameraControl::SetTransformation(const GETransformation& transformation, bool atOnce)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mPlayingPath != 0) return;
    ReleaseTrackedUnit();
    ReleaseLookUnit();
    GETransformation rotation = transformation;
    rotation.SetPosition(0.0f, 0.0f, 0.0f);
    mToOrientation = GEQuaternion(rotation);
    if (atOnce) mFromOrientation = mToOrientation;
}

// Moves the focus across the ground relative to the view. The step is turned by the camera,
// stopped at the map borders and set to the height of the ground it reaches.
void ZVCameraControl::Scroll(float dx, float dy)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mPlayingPath != 0) return;
    ReleaseTrackedUnit();
    ReleaseLookUnit();
    mYawOffset = 0.0f;
    mPitchOffset = 0.0f;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float scale = mZoom + 0.5f;
    GEVector turned;
    // If the turned step has no horizontal part, the forward and then the sideways component is
    // tried alone.
    const GEVector tries[3] = {GEVector(scale * dx, scale * dy, 0.0f), GEVector(0.0f, scale * dy, 0.0f),
                               GEVector(scale * dx, 0.0f, 0.0f)};
    float tx = 0.0f, ty = 0.0f;
    for (const GEVector& v : tries) {
        mTransformation.Apply(v, turned);
        tx = turned.GetX();
        ty = turned.GetY();
        if (tx != 0.0f || ty != 0.0f) break;
    }
    const float turnedLength = std::sqrt(tx * tx + ty * ty);
    if (turnedLength == 0.0f || length == 0.0f) return;
    // Stretches the turned step back to the length asked for, so a steep pitch does not slow
    // scrolling: (3, 4) moves the focus by 5.
    tx *= length / turnedLength;
    ty *= length / turnedLength;

    GEQuaternion look, orientation;
    GEVector offset, focus;
    InterpolateState(mProgress, look, orientation, offset, focus);
    GEVector next = ClipToMapBorders(focus, GEVector(focus.GetX() + tx, focus.GetY() + ty, focus.GetZ()));
    const float c = GetClearance();
    float z = c;
    float ground = 0.0f;
    const RTSMap* map = gWorld.GetMap();
    if (map != nullptr && TerrainHeightAt(map, next.GetX(), next.GetY(), ground)) z = std::max(ground, 0.0f) + c;
    next.SetZ(z);
    // A camera close to its focus keeps above the ground its view meets.
    if (map != nullptr && offset.GetX() * offset.GetX() + offset.GetY() * offset.GetY() +
                                  offset.GetZ() * offset.GetZ() <= 100.0f) {
        const float* m = mTransformation.GetData();
        const GE3DPoint eye(mTransformation.GetX(), mTransformation.GetY(), mTransformation.GetZ());
        const GE3DLine ray(eye, GEVector(m[4] * 100.0f, m[5] * 100.0f, m[6] * 100.0f));
        float t = 0.0f;
        if (map->GetTerrainMesh()->Intersects(ray, t) && t >= 0.0f && t <= 1.0f)
            next.SetZ(std::max(next.GetZ(), eye.GetZ() + m[6] * 100.0f * t + c));
    }
    // Follows the clipping because a focus that began outside a border passes ClipToMapBorders
    // unstopped.
    KeepInsideMapBorders(next);

    ZVCCScriptWaypoint state;
    mToOrientation.ConvertTo(state.mOrientation);
    mToLook.ConvertTo(state.mLook);
    state.mOffset = mToOffset;
    state.mFocus = next;
    state.mFieldOfView = mToFieldOfView;
    StartMotion(state);
    // The focus moves without a blend, so scrolling answers directly while zoom or turn continue.
    mFromFocus = next;
    mScrollTime = Now();
    // 0 means no scroll is pending, so a clock reading of 0 is stored as 1.
    if (mScrollTime == 0) mScrollTime = 1;
}

// Scrolls while the pointer is at an edge. The pointer moves the view forward at or under the
// value of bottom and back at or over top, so bottom has to be the smaller number.
void ZVCameraControl::EdgeScroll(float mouseX, float mouseY, float top, float left, float right, float bottom,
                                 uint32_t elapsedMs, bool enabled)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (!enabled) return;
    // A step counts for at most 0.25 seconds, so a long pause does not throw the camera across the
    // map.
    const float f = std::min(elapsedMs * 0.001f, 0.25f);
    const float s = mScrollSpeed * (mZoom + 0.5f);
    const float vx = mouseX <= left ? -s : (mouseX >= right ? s : 0.0f);
    const float vy = mouseY <= bottom ? s : (mouseY >= top ? -s : 0.0f);
    if (vx == 0.0f && vy == 0.0f) return;
    // Ends a motion in progress, so that the step starts from its target.
    mProgress = 1.0f;
    mScrollVelocityX = vx;
    mScrollVelocityY = vy;
    Scroll(f * vx, f * vy);
}

// Changes the field of view while keeping objects at about the same size, by scaling the distance
// with the ratio of the half-angle tangents. From 90 to 53.13 degrees the ratio is 1 / 0.5, so the
// distance doubles and the far base, which follows half way, grows by 1.5.
void ZVCameraControl::AdaptPresetsToFieldOfView(uint32_t preset, float degrees)
{
    ZVCameraViewPreset& p = mViewPresets[preset == 1 ? 1 : 0];
    // Read before the new angle is stored, since the scaling needs the old one.
    const float a = p.mFieldOfView * 0.5f;
    const float b = degrees * kDegrees * 0.5f;
    p.mFarClipBase = (std::tan(a) * p.mFarClipBase / std::tan(b)) * 0.5f + p.mFarClipBase * 0.5f;
    p.mFieldOfView = degrees * kDegrees;
    p.mFullZoomDistance = std::tan(a) * p.mFullZoomDistance / std::tan(b);
}

void ZVCameraControl::SetFieldOfView(float degrees)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mPlayingPath != 0) return;
    // Angles outside 25 to 90 degrees are ignored; both ends are allowed.
    if (degrees < 25.0f || degrees > 90.0f) return;
    AdaptPresetsToFieldOfView(mViewPreset, degrees);
    SetZoom(mZoom);
    MarkDirty();
    Update(0.0f);
}

// Scripted paths.

namespace {
constexpr float kLookAheadDistance = 26.29f;
}  // namespace

// Passes through p1 at s = 0 and p2 at s = 1, with p0 and p3 shaping the slopes. Values 0, 0, 10,
// 10 give 5 at s = 0.5.
float ZVCameraControl::CatmullRom(float p0, float p1, float p2, float p3, float s)
{
    const float s2 = s * s;
    const float s3 = s2 * s;
    return 0.5f * (2.0f * p1 + (p2 - p0) * s + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * s2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * s3);
}

uint32_t ZVCameraControl::AddPathWaypoint(const ZVCCScriptWaypoint& waypoint)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // The list cannot change while it plays.
    if (mPlayingPath != 0) return 5;
    mPathWaypoints.push_back(waypoint);
    return 0;
}

void ZVCameraControl::StartPath()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mPlayingPath != 0) return;
    ReleaseTrackedUnit();
    ReleaseLookUnit();
    // AdvanceWaypoint steps first, so -1 leads to waypoint 0. With no waypoints the path ends at
    // once.
    mWaypointIndex = -1;
    AdvanceWaypoint();
}

void ZVCameraControl::AdvanceWaypoint()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    ++mWaypointIndex;
    if (mWaypointIndex >= 0 && size_t(mWaypointIndex) < mPathWaypoints.size()) {
        StartMotion(*std::next(mPathWaypoints.begin(), mWaypointIndex));
        mPlayingPath = 1;
    } else {
        SkipToPathEnd();
    }
}

// Ends a path and drops its waypoints, also those queued but not started. If the last one has a
// look-at point, the camera is left aimed at it.
void ZVCameraControl::SkipToPathEnd()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // Cleared first, because SetTransformation does nothing while a path plays.
    mPlayingPath = 0;
    if (!mPathWaypoints.empty() && HasPoint(mPathWaypoints.back().mLookAt)) {
        const ZVCCScriptWaypoint& last = mPathWaypoints.back();
        float yaw = 0.0f, pitch = 0.0f;
        AimAngles(last.mFocus, last.mLookAt, yaw, pitch);
        GETransformation aim;
        aim.SetOrientationYPR(yaw, pitch, 0.0f);
        SetTransformation(aim, true);
    }
    mPathWaypoints.clear();
}

// The first segment leads from the free camera to waypoint 0 and has no waypoint behind it, so it
// uses the plain blend.
bool ZVCameraControl::UsesPathSplines() const
{
    return mPlayingPath != 0 && mWaypointIndex > 0 && size_t(mWaypointIndex) < mPathWaypoints.size();
}

void ZVCameraControl::GetControlWaypoints(const ZVCCScriptWaypoint* out[4]) const
{
    const size_t i = size_t(mWaypointIndex);
    const size_t last = mPathWaypoints.size() - 1;
    // The segment runs from i - 1 to i, with a neighbour on either side, and at the ends the
    // nearest waypoint is repeated. With four waypoints, i = 1 gives 0, 0, 1, 2 and i = 3 gives 1,
    // 2, 3, 3. An index of at least 1 is required, which UsesPathSplines ensures.
    const size_t index[4] = {i < 2 ? i - 1 : i - 2, i - 1, i, i < last ? i + 1 : last};
    for (int k = 0; k < 4; ++k) out[k] = &*std::next(mPathWaypoints.begin(), long(index[k]));
}

GEVector ZVCameraControl::InterpolateOffset(float s) const
{
    const ZVCCScriptWaypoint* p[4];
    GetControlWaypoints(p);
    return GEVector(CatmullRom(p[0]->mOffset.GetX(), p[1]->mOffset.GetX(), p[2]->mOffset.GetX(), p[3]->mOffset.GetX(), s),
                    CatmullRom(p[0]->mOffset.GetY(), p[1]->mOffset.GetY(), p[2]->mOffset.GetY(), p[3]->mOffset.GetY(), s),
                    CatmullRom(p[0]->mOffset.GetZ(), p[1]->mOffset.GetZ(), p[2]->mOffset.GetZ(), p[3]->mOffset.GetZ(), s));
}

GEVector ZVCameraControl::InterpolateFocus(float s) const
{
    const ZVCCScriptWaypoint* p[4];
    GetControlWaypoints(p);
    return GEVector(CatmullRom(p[0]->mFocus.GetX(), p[1]->mFocus.GetX(), p[2]->mFocus.GetX(), p[3]->mFocus.GetX(), s),
                    CatmullRom(p[0]->mFocus.GetY(), p[1]->mFocus.GetY(), p[2]->mFocus.GetY(), p[3]->mFocus.GetY(), s),
                    CatmullRom(p[0]->mFocus.GetZ(), p[1]->mFocus.GetZ(), p[2]->mFocus.GetZ(), p[3]->mFocus.GetZ(), s));
}

// Aims from the splined focus at a point that runs along its own spline, so the view swings
// smoothly through the waypoints. Waypoints without a look-at point get one from their view axis.
void ZVCameraControl::InterpolateOrientation(float s, GETransformation& out) const
{
    const ZVCCScriptWaypoint* p[4];
    GetControlWaypoints(p);
    GEVector look[4];
    for (int k = 0; k < 4; ++k) {
        if (HasPoint(p[k]->mLookAt)) {
            look[k] = p[k]->mLookAt;
            continue;
        }
        // The point ahead along the waypoint's view axis, or where the line
        // to it meets the water surface.
        const float* m = p[k]->mOrientation.GetData();
        const GEVector& f = p[k]->mFocus;
        GEVector ahead(f.GetX() + m[4] * kLookAheadDistance, f.GetY() + m[5] * kLookAheadDistance,
                       f.GetZ() + m[6] * kLookAheadDistance);
        if (f.GetZ() > 0.0f && ahead.GetZ() < 0.0f) {
            // Share of the way at which the line reaches height 0: from 6 down to -2 it is 6 / 8 =
            // 0.75.
            const float t = f.GetZ() / (f.GetZ() - ahead.GetZ());
            ahead = Lerp(f, ahead, t);
        }
        look[k] = ahead;
    }
    const GEVector focus = InterpolateFocus(s);
    const GEVector target(CatmullRom(look[0].GetX(), look[1].GetX(), look[2].GetX(), look[3].GetX(), s),
                          CatmullRom(look[0].GetY(), look[1].GetY(), look[2].GetY(), look[3].GetY(), s),
                          CatmullRom(look[0].GetZ(), look[1].GetZ(), look[2].GetZ(), look[3].GetZ(), s));
    float yaw = 0.0f, pitch = 0.0f;
    AimAngles(focus, target, yaw, pitch);
    out.MakeIdentity();
    out.SetOrientationYPR(yaw, pitch, 0.0f);
}

// Advances a playing path. mProgress counts on the scale of the waypoints' mTime, while s returns
// the position within the current segment.
void ZVCameraControl::UpdatePath(float elapsed, float& s)
{
    const auto timeOf = [this](int32_t index) { return std::next(mPathWaypoints.begin(), index)->mTime; };
    s = mProgress;
    if (mWaypointIndex >= 0 && size_t(mWaypointIndex) < mPathWaypoints.size()) {
        float t = mProgress + elapsed * std::next(mPathWaypoints.begin(), mWaypointIndex)->mSpeed;
        mProgress = t;
        // Loops because one long step may pass several waypoints. It also stops when
        // AdvanceWaypoint ends the path and empties the list.
        while (mPlayingPath != 0 && size_t(mWaypointIndex) < mPathWaypoints.size() && t > timeOf(mWaypointIndex)) {
            AdvanceWaypoint();
            // StartMotion has set the progress back to 0, so the path time is restored.
            mProgress = t;
        }
        if (mPlayingPath != 0 && mWaypointIndex > 0 && size_t(mWaypointIndex) < mPathWaypoints.size()) {
            const float t0 = timeOf(mWaypointIndex - 1);
            const float t1 = timeOf(mWaypointIndex);
            // Waypoints at the same time: the later one is reached at once.
            s = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0f;
        } else if (mPlayingPath != 0 && mWaypointIndex == 0) {
            const float t0 = timeOf(0);
            s = t0 > 0.0f ? t / t0 : 1.0f;
        } else {
            s = 1.0f;
        }
    }
    // Path time stops at 1, which makes the next Update move on to the following waypoint or end
    // the path.
    if (mProgress > 1.0f) {
        mProgress = 1.0f;
        s = 1.0f;
    }
    s = std::clamp(s, 0.0f, 1.0f);
}
