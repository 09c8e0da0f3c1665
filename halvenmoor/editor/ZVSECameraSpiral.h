#pragma once
// A spiral of camera objects around a unit, made into a camera path: the
// cameras' places and aims, and the action that replaces the path's
// cameras with them.
//
// Camera k of N (k = 0 to N) stands at the angle a0 + k * da around the
// centre, at the height and distance reached after k steps, looking at the
// centre's focus point raised by the target height. The first angle puts
// the first camera between the current view and the centre; the angle step
// is T turns over N steps, turned the other way when reversed. Each angle
// is computed from k, never summed, so every count ends.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/editor/ZVSEUnitActions.h"
#include "halvenmoor/uishell/ZVAction.h"

inline constexpr int32_t kzvSEMaxSpiralSteps = 1000;

struct ZVSESpiralInput {
    float mStartHeight = 1.0f;  // world height of the first camera, above 0
    float mEndHeight = 1.0f;
    float mStartRadius = 2.0f;  // distance of the first camera from the centre, above 0
    float mEndRadius = 2.0f;
    float mTargetHeight = 0.0f; // added to the centre's focus point
    float mTurns = 1.0f;        // above 0
    int32_t mSteps = 10;        // N, 1 to 1000
    bool mReverse = false;
};

struct ZVSESpiralCamera {
    GETransformation mWhere; // the centre's transformation moved and turned to look at the target
    GE3DPoint mTarget;
};

// Whether the input makes a spiral (heights, radius, turns and steps in
// their ranges, every number finite).
bool ZVSEIsSpiralInput(const ZVSESpiralInput& input);

// The N + 1 cameras of the spiral around a centre (its transformation and
// focus point) seen from an eye point; none for an input that makes no
// spiral.
std::vector<ZVSESpiralCamera> ZVSESpiralPlacements(const ZVSESpiralInput& input, const GETransformation& centre,
                                                   const GE3DPoint& focus, const GE3DPoint& eye);

// Replaces the cameras of a camera path with a spiral around a unit: the
// path's camera objects are deleted and the new ones, named after the path
// with their number ("<n>", counting on from the path's old camera count),
// join the global camera list after the old count and the path in order.
// The centre's place and focus are read before anything is deleted (the
// centre may be one of the path's cameras). Nothing changes without the
// path or the unit, or for an input that makes no spiral. Not undoable.
class ZVSEAGenerateSpiral : public ZVAction {
public:
    ZVSEAGenerateSpiral(uint32_t path, const ZVSEUnitRef& centre, const ZVSESpiralInput& input);
    long Execute() override;
    uint32_t GetMadeCount() const { return mMade; }

private:
    uint32_t mPath;
    ZVSEUnitRef mCentre;
    ZVSESpiralInput mInput;
    uint32_t mMade = 0;
};
