/*
 * Plays the collapse of a dying building one step at a time. UpdateDying hands the unit to
 * Collapse, which leans, shakes and lowers a copy of its pose and writes it back. When the unit is
 * the last part of a gate, the first part and the root are collapsed in the same step.
 */
#include "halvenmoor/simulation/ZVPMBuilding.h"

#include <algorithm>
#include <cmath>

#include "corvane/util/UMFastMath.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr int32_t kGateKind = 25;

ZVPMBuilding::RandomSource gRandom = nullptr;

// An installed source comes before the physics thread; with neither, 0.5 makes both tremble
// offsets zero.
double Draw()
{
    if (gRandom != nullptr) return gRandom();
    return gPhysicsThread != nullptr ? gPhysicsThread->GenerateRandom() : 0.5;
}

int32_t TileOf(float v) { return int32_t(std::floor(v + 0.5f)); }

} // namespace

void ZVPMBuilding::SetRandomSource(RandomSource source) { gRandom = source; }

void ZVPMBuilding::UpdateDying(ZVComplexUnit& u)
{
    Collapse(u);
    // The last part of a gate chain brings the first part and the root down
    // with it.
    const ZVUnitClass* c = u.GetClass();
    if (c == nullptr || c->mKind != kGateKind) return;
    ZVComplexUnit* parent = u.mLinkedParent.Get();
    if (parent == nullptr || u.mLinkedChild.Get() != nullptr) return;
    ZVComplexUnit* root = parent;
    // Gives up after 64 links, so a looped chain cannot hang the step.
    for (int i = 0; i < 64 && root->mLinkedParent.Get() != nullptr; ++i) root = root->mLinkedParent.Get();
    // In a chain of two, first is u itself and must not sink twice.
    if (ZVComplexUnit* first = root->mLinkedChild.Get(); first != nullptr && first != &u) Collapse(*first);
    if (root != &u) Collapse(*root);
}

void ZVPMBuilding::Collapse(ZVComplexUnit& u)
{
    const float dt = ZVGetSimulationClock().mStepSeconds;
    const uint32_t id = u.GetID();
    GETransformation t = u.mLocation;
    const ZVUnitClass* c = u.GetClass();
    if (c == nullptr || !c->IsBuildingOfCategory1()) {
        GEVector f;
        t.Apply(GEVector(0.0f, 1.0f, 0.0f), f);
        const float yaw = UMArcTan2(-f.GetX(), f.GetY());
        // The clamp keeps rounding from giving NaN. Id 5 leans 0.025 radians a second in pitch and
        // none in roll; id 4 does not lean.
        const float pitch = std::acos(std::clamp(-f.GetZ(), -1.0f, 1.0f)) - kHalfPi +
                            (float(id % 3u) - 1.0f) * 0.025f * dt;
        // The collapse roll lives in the model angle while the body falls.
        float& roll = u.mAngleB;
        if (roll == 6.2831855f) roll = 0.0f;
        roll += (float((id / 3u) % 3u) - 1.0f) * 0.025f * dt;
        t.SetOrientationYPR(yaw, pitch, roll);
        u.SetOrientation(GEOrientation(yaw, pitch, roll), true);
    }
    const float x = t.GetX(), y = t.GetY();
    // Both numbers are drawn before the tile test, so a dropped move uses up as many as a kept
    // one.
    const float r1 = float(Draw());
    const float r2 = float(Draw());
    const float nx = x + (0.5f - r1) * 0.01f, ny = y + (0.5f - r2) * 0.01f;
    if (TileOf(nx) == TileOf(x) && TileOf(ny) == TileOf(y)) {
        t.SetX(nx);
        t.SetY(ny);
    }
    // The model's frame size is the graphics' business: the unit's scale
    // stands for the size here.
    const float s = std::max(u.mModelScale, 0.0f);
    // Scale 4 sinks by 0.12 * 2 = 0.24 a second.
    t.SetZ(t.GetZ() - 0.12f * std::sqrt(s) * dt);
    u.mLocation = t;
    u.mTransformChanged = 1;
}
