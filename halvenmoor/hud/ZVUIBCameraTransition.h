#pragma once
// The form transition that flies a menu scene's camera along a polyline of
// keys at constant speed and fades the form's controls in over its last
// tenth.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/ui/UIFTransition.h"

class ZVCameraControl;
class ZVUIB3DScene;

struct ZVUIBCameraKey {
    GE3DPoint mPoint;        // where the camera passes
    GE3DPoint mLookAt;       // the point it looks at there
    float mFieldOfView = 0.0f;
    float mSpeed = 1.0f;
    float mTime = 0.0f;      // 0 to 1 along the path, set when the flight starts
    float mRate = 0.0f;      // path fraction a millisecond
};

class ZVUIBCameraTransition : public UIFTransition {
public:
    ZVUIBCameraTransition(UIForm* form, uint32_t duration, ZVUIB3DScene* scene);

    // Appends a key; the path length grows by its distance from the last.
    void AddKey(const ZVUIBCameraKey& key);
    // The camera control the flight drives (null: none; the keys are only
    // timed).
    void SetCameraControl(ZVCameraControl* control) { mCameraControl = control; }
    // Times the keys by their share of the path length, hands them to the
    // camera control as its path (a waypoint stands at its key's point) and
    // starts the path there, then starts the clock.
    void StartTransition(unsigned long elapsed) override;
    // The clock, then the controls' fade: 0 until 90 %, then up to 1.
    long CopyData() override;
    bool GetIsFinished() const override;
    void FinishTransition() override;

    // The fade of the controls at a fraction of the transition.
    static float FadeAt(float percentageComplete);
    const std::vector<ZVUIBCameraKey>& GetKeys() const { return mKeys; }
    float GetPathLength() const { return mPathLength; }

private:
    ZVUIB3DScene* mScene;
    ZVCameraControl* mCameraControl = nullptr;
    std::vector<ZVUIBCameraKey> mKeys;
    float mPathLength = 0.0f;
};
