/*
 * Computes camera positions on a spiral around a unit and rebuilds a camera path from them.
 * ZVSESpiralPlacements is pure geometry, while the action's Execute reads the world, asks for the
 * placements, removes the path's old camera units and creates the new ones. The reads have to come
 * before the removal, and the path's lengths are recomputed last because they depend on the
 * finished unit list.
 */
#include "halvenmoor/editor/ZVSECameraSpiral.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/scenario/ZVSMCameraPath.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr float kTurn = 6.2831855f;
constexpr float kQuarterTurn = 1.5707964f;

bool Finite(float v) { return std::isfinite(v); }

} // namespace

bool ZVSEIsSpiralInput(const ZVSESpiralInput& in)
{
    // The end height, end radius and target height have no range test below, so this is the only
    // check they get.
    for (float v : {in.mStartHeight, in.mEndHeight, in.mStartRadius, in.mEndRadius, in.mTargetHeight, in.mTurns})
        if (!Finite(v)) return false;
    return in.mStartHeight > 0.0f && in.mStartRadius > 0.0f && in.mTurns > 0.0f && in.mSteps >= 1 &&
           in.mSteps <= kzvSEMaxSpiralSteps;
}

std::vector<ZVSESpiralCamera> ZVSESpiralPlacements(const ZVSESpiralInput& in, const GETransformation& centre,
                                                   const GE3DPoint& focus, const GE3DPoint& eye)
{
    std::vector<ZVSESpiralCamera> out;
    if (!ZVSEIsSpiralInput(in)) return out;
    const float n = float(in.mSteps);
    // One turn in 4 steps gives 1.5708 a step and 5 cameras, the last back at the first one's
    // angle.
    const float da = (in.mReverse ? -1.0f : 1.0f) * in.mTurns * kTurn / n;
    const float dh = (in.mEndHeight - in.mStartHeight) / n;
    const float dr = (in.mEndRadius - in.mStartRadius) / n;
    // From the eye towards the centre: the first camera stands between.
    float vx = focus.GetX() - eye.GetX(), vy = focus.GetY() - eye.GetY();
    const float v = std::sqrt(vx * vx + vy * vy + (focus.GetZ() - eye.GetZ()) * (focus.GetZ() - eye.GetZ()));
    if (v > 0.0f) {
        vx /= v;
        vy /= v;
    }
    // With the eye at (0, -10) and the centre and focus at (0, 0) the direction is (0, 1), so a0
    // is -1.5708 and the first camera stands at (0, -r), on the eye's side. An eye exactly at the
    // focus gives the same angle.
    const float a0 = std::atan2(-vx, vy) - kQuarterTurn;
    const float cx = centre.GetX(), cy = centre.GetY();
    const GE3DPoint target(focus.GetX(), focus.GetY(), focus.GetZ() + in.mTargetHeight);
    out.reserve(size_t(in.mSteps) + 1);
    for (int32_t k = 0; k <= in.mSteps; ++k) {
        const float a = a0 + float(k) * da;
        const float r = in.mStartRadius + float(k) * dr;
        const float h = in.mStartHeight + float(k) * dh;
        // h is a world height and is not added to the centre's own z.
        const GE3DPoint at(cx + r * std::cos(a), cy + r * std::sin(a), h);
        float dx = target.GetX() - at.GetX(), dy = target.GetY() - at.GetY(), dz = target.GetZ() - at.GetZ();
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d > 0.0f) {
            dx /= d;
            dy /= d;
            dz /= d;
        }
        ZVSESpiralCamera camera;
        camera.mWhere = centre;
        // Yaw 0 looks along +y; a level view has dz = 0 and pitch 0, straight down has dz = -1 and
        // pitch -1.5708. The clamp keeps rounding from pushing the argument out of the range of
        // acos, which would give NaN.
        camera.mWhere.SetOrientationYPR(std::atan2(-dx, dy), std::acos(std::clamp(-dz, -1.0f, 1.0f)) - kQuarterTurn,
                                        0.0f);
        camera.mWhere.SetPosition(at);
        camera.mTarget = target;
        out.push_back(camera);
    }
    return out;
}

ZVSEAGenerateSpiral::ZVSEAGenerateSpiral(uint32_t path, const ZVSEUnitRef& centre, const ZVSESpiralInput& input)
    : ZVAction(false), mPath(path), mCentre(centre), mInput(input)
{
}

long ZVSEAGenerateSpiral::Execute()
{
    // The count stays 0 when nothing is done, which the return value, 0 either way, does not tell.
    mMade = 0;
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    ZVSMCameraPath* path = scenario != nullptr ? scenario->GetCameraPath(mPath) : nullptr;
    auto* centre = dynamic_cast<ZVUnit*>(ZVSEFindUnit(mCentre));
    ZVComplexUnit* full = centre != nullptr ? centre->GetComplexUnit() : nullptr;
    if (path == nullptr || full == nullptr || !ZVSEIsSpiralInput(mInput)) return 0;
    // Read before the path's cameras go: the centre may be one of them.
    const GETransformation where = full->mLocation;
    const GEVector focusVector = gWorld.mCameraControl.GetUnitFocusPoint(*centre);
    const GE3DPoint focus(focusVector.GetX(), focusVector.GetY(), focusVector.GetZ());
    const GE3DPoint eye = gWorld.mCameraControl.mTransformation.GetPosition();
    const std::vector<ZVSESpiralCamera> cameras = ZVSESpiralPlacements(mInput, where, focus, eye);

    const std::vector<uint32_t> old = path->mUnits;
    std::vector<RTSPlayer*> owners;
    for (uint32_t id : old) {
        if (RTSUnit* unit = gWorld.GetUnit(id))
            if (RTSPlayer* owner = unit->GetOwner(); std::find(owners.begin(), owners.end(), owner) == owners.end())
                owners.push_back(owner);
        // Each id is searched for again because a removal can shift the places behind it.
        const std::vector<uint32_t>& global = scenario->mGlobalCameras;
        const auto at = std::find(global.begin(), global.end(), id);
        if (at != global.end()) scenario->RemoveGlobalCamera(uint32_t(at - global.begin()));
    }
    // The editor's world does not run: the removals happen now.
    for (RTSPlayer* owner : owners)
        if (owner != nullptr) owner->RemoveQueuedUnits();
    path->mUnits.clear();
    // With 4 old cameras the new ones are created with 5, 6, 7 and named <4>, <5>, <6>.
    const uint32_t first = uint32_t(old.size());
    for (size_t k = 0; k < cameras.size(); ++k) {
        const int32_t id = scenario->CreateGlobalCamera(first + 1 + uint32_t(k));
        // A failed creation ends the loop but keeps the cameras made so far, so the path may be
        // shorter than N + 1.
        if (id < 0) break;
        RTSUnit* unit = gWorld.GetUnit(uint32_t(id));
        if (unit == nullptr) break;
        ZVSEPutUnit(*unit, cameras[k].mWhere);
        auto* simple = dynamic_cast<ZVUnit*>(unit);
        if (ZVComplexUnit* camera = simple != nullptr ? simple->GetComplexUnit() : nullptr) {
            char number[16];
            std::snprintf(number, sizeof number, "<%u>", first + uint32_t(k));
            UWideString name = path->mName;
            name += UWideString(number);
            delete camera->mCustomName;
            camera->mCustomName = new UWideString(name);
        }
        path->mUnits.push_back(uint32_t(id));
        ++mMade;
    }
    path->ComputeLengths(*scenario);
    return 0;
}
