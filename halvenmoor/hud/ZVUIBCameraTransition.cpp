/*
 * Flies a scene's camera through a list of keys while the form's controls stay hidden until near
 * the end. Keys and the camera control have to be set before StartTransition, which fixes the key
 * times from the total path length; CopyData then sets the fade and FinishTransition leaves the
 * controls fully shown.
 */
#include "halvenmoor/hud/ZVUIBCameraTransition.h"

#include <algorithm>
#include <cmath>

#include "corvane/ui/UIForm.h"
#include "halvenmoor/uishell/ZVUIB3DScene.h"
#include "halvenmoor/world/ZVCameraControl.h"

namespace {

float Distance(const GE3DPoint& a, const GE3DPoint& b)
{
    float dx = a.GetX() - b.GetX(), dy = a.GetY() - b.GetY(), dz = a.GetZ() - b.GetZ();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

ZVUIBCameraTransition::ZVUIBCameraTransition(UIForm* form, uint32_t duration, ZVUIB3DScene* scene)
    : UIFTransition(form, duration), mScene(scene)
{
}

void ZVUIBCameraTransition::AddKey(const ZVUIBCameraKey& key)
{
    if (!mKeys.empty()) {
        mPathLength += Distance(mKeys.back().mPoint, key.mPoint);
    }
    mKeys.push_back(key);
}

void ZVUIBCameraTransition::StartTransition(unsigned long elapsed)
{
    // Keys at x 0, 30 and 100 get the times 0, 0.3 and 1. With no path length all times stay 0,
    // and a zero duration gives rate 0 instead of a division by zero.
    float t = 0.0f;
    const float rate = mDuration > 0 ? 1.0f / static_cast<float>(mDuration) : 0.0f;
    for (size_t i = 0; i < mKeys.size(); ++i) {
        if (i > 0 && mPathLength > 0.0f) {
            t += Distance(mKeys[i - 1].mPoint, mKeys[i].mPoint) / mPathLength;
        }
        mKeys[i].mTime = t;
        mKeys[i].mRate = rate;
        if (mCameraControl != nullptr) {
            // Refused (and left out) while the camera's input is locked.
            ZVCCScriptWaypoint waypoint;
            waypoint.mFocus = GEVector(mKeys[i].mPoint.GetX(), mKeys[i].mPoint.GetY(), mKeys[i].mPoint.GetZ());
            waypoint.mLookAt = GEVector(mKeys[i].mLookAt.GetX(), mKeys[i].mLookAt.GetY(), mKeys[i].mLookAt.GetZ());
            waypoint.mFieldOfView = mKeys[i].mFieldOfView;
            waypoint.mTime = t;
            waypoint.mSpeed = rate;
            mCameraControl->AddPathWaypoint(waypoint);
        }
    }
    if (mCameraControl != nullptr) {
        // Stops the camera's other scripted motion and plays the path from
        // its first waypoint.
        mCameraControl->StartPath();
    }
    UIFTransition::StartTransition(elapsed);
}

float ZVUIBCameraTransition::FadeAt(float p)
{
    // At 0.95 the fade is about 0.5; the minimum holds it at 1 once p passes 1.
    return p > 0.9f ? std::min((p - 0.9f) * 10.0f, 1.0f) : 0.0f;
}

long ZVUIBCameraTransition::CopyData()
{
    long result = UIFTransition::CopyData();
    if (mForm != nullptr) {
        float f = FadeAt(GetPercentageComplete());
        mForm->SetOpacityModifier(f, 0);
        mForm->SetOpacityModifier(f, 1);
    }
    return result;
}

bool ZVUIBCameraTransition::GetIsFinished() const
{
    return mElapsed > mDuration || (mScene != nullptr && !mScene->GetIsVisible());
}

void ZVUIBCameraTransition::FinishTransition()
{
    // Needed because a hidden scene can end the flight before 90 %, when the fade is still 0.
    if (mForm != nullptr) {
        mForm->SetOpacityModifier(1.0f, 0);
        mForm->SetOpacityModifier(1.0f, 1);
    }
}
