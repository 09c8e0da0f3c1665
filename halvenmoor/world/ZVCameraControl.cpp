#include "halvenmoor/world/ZVCameraControl.h"

#include "halvenmoor/units/RTSUnit.h"

namespace {
constexpr float kDegrees = 0.017453292f;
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
