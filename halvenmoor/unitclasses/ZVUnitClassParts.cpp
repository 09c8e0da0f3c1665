// The shared per-tick steps of the mobile kinds beyond animation and combat:
// turrets turning toward the target, the looping sound kept placed, the
// camouflage fade, the healer's search countdown, and the airplane's tick
// with its turn choice and bomb bay.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "corvane/util/UMFastMath.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// Carries the small per-tick steps that units share, together with the airplane's own tick, which
// calls most of them in a fixed order. State lives in the unit: turret yaws, countdowns, opacity
// and the camouflage flag are read, moved by a step scaled to the tick's length, and written back.
// Turret aiming takes its point from the current goal and turns each yaw through the wrapped angle
// helpers. The airplane's tick settles the turn order before movement, and keeps the frame from
// before the animation advances for the attack step that follows.
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;

// Into [-pi, pi).
float Wrapped(float a)
{
    // One turn is added or taken at most, so the input must lie within a turn of the range. The
    // difference of two headings does: 3.0 - (-3.0) = 6.0 becomes about -0.28, the short way
    // round.
    if (a < -kPi) a += kTwoPi;
    if (a >= kPi) a -= kTwoPi;
    return a;
}

// One step of at most `limit` from `yaw` by the wrapped difference `d`.
float Stepped(float yaw, float d, float limit)
{
    // The result is wrapped again because a step may cross the half turn: yaw 3.1 with d 0.2 and
    // limit 0.1 gives 3.2, stored as about -3.08. Capping at the difference keeps a turret from
    // swinging past its target.
    if (d > 0.0f) return Wrapped(yaw + std::min(d, limit));
    if (d < 0.0f) return Wrapped(yaw - std::min(-d, limit));
    return yaw;
}

// Heading 0 looks along +y and grows toward -x, which matches the forward vector (-sin yaw, cos
// yaw) built in AimTurrets. The two must keep the same convention, or the difference taken there
// means nothing.
float HeadingOf(float x, float y) { return UMArcTan2(-x, y); }

// The point the turrets aim at, by the goal; false without one.
bool TurretTarget(const ZVComplexUnit& u, GE3DPoint& out)
{
    ZVUnitGoal* goal = u.GetCurrentGoal();
    if (goal == nullptr) return false;
    switch (goal->GetType()) {
    case kzvGoalAttackUnit: {
        const ZVComplexUnit* t = ZVGetGoalTargetUnit(goal);
        if (t == nullptr) return false;
        // A target at tile -10000 stands off the map, so its position gives no direction to aim
        // in.
        if (t->GetTileX() == -10000) return false;
        out = t->GetPosition3D();
        return true;
    }
    case kzvGoalAttackGround:
    case kzvGoalCastCalamity:
    case kzvGoalHealUnit: goal->GetTargetPoint(out); return true;
    default: return false;
    }
}

// The greatest turn for this tick in radians: 50 ms at a rate of 2 gives 0.1. A unit without stats
// gets 0, and its turrets stand still.
float StepLimit(const ZVComplexUnit& u, uint32_t tickMs)
{
    const ZVUnitClassUpgrade* stats = u.GetStats();
    return float(tickMs) * 0.001f * (stats != nullptr ? stats->mTurretMaxAngularVelocity : 0.0f);
}

// Milliseconds of a countdown's step: the tick times the unit's factor,
// truncated; a countdown never goes below 0.
void CountDown(int32_t& timer, const ZVComplexUnit& u, uint32_t tickMs)
{
    if (timer <= 0) return;
    // The fraction is dropped on each tick and not carried over: 33 ms at factor 0.5 takes 16 ms
    // off. Comparing as double before the cast means a step larger than the timer is never
    // converted to an integer.
    const double step = std::trunc(double(tickMs) * double(u.mCountdownTimeFactor));
    timer = step >= double(timer) ? 0 : int32_t(double(timer) - step);
}

} // namespace

void ZVUnitClass::CountDownCooldown(ZVComplexUnit& unit, uint32_t tickMs)
{
    CountDown(unit.mCombat.mReloadTimer, unit, tickMs);
}

void ZVUCAirplane::CountDownBombBay(ZVComplexUnit& unit, uint32_t tickMs)
{
    CountDown(unit.mBombBayCountdown, unit, tickMs);
}

void ZVUnitClass::CountDownHealSearch(ZVComplexUnit& u, uint32_t tickMs) const
{
    // This countdown runs in seconds and ignores the unit's countdown factor, unlike the
    // millisecond timers that go through CountDown.
    if (!mClassFlags.Test(28)) return;
    u.mCombat.mHealSearchCountdown = std::max(0.0f, u.mCombat.mHealSearchCountdown - float(tickMs) * 0.001f);
}

void ZVUnitClass::AimTurrets(ZVComplexUnit& u, uint32_t tickMs) const
{
    const auto lookup = ZVGetWeaponServices().mGetDescriptor;
    const RTSUnitDescriptor* d = lookup != nullptr ? lookup(u) : nullptr;
    if (d == nullptr || d->mTurretLayout.empty()) return;
    const int32_t state = u.GetStateCode();
    // In these three states an attacking unit keeps its turret yaws exactly as they are; they
    // neither follow the target nor relax.
    const ZVUnitGoal* goal = u.GetCurrentGoal();
    if (goal != nullptr && goal->GetType() == kzvGoalAttackUnit && (state == 2013 || state == 2020 || state == 2025))
        return;
    GE3DPoint target(0.0f, 0.0f, 0.0f);
    if (!TurretTarget(u, target)) {
        // Without a target the turrets swing back to the front only under flag 22; otherwise they
        // hold their last yaw.
        if (u.mFlags.Test(22)) RelaxTurrets(u, tickMs);
        return;
    }
    const std::vector<RTSTurret>& turrets = d->mTurretLayout;
    // A unit aims at most its record's number of turrets; any further ones
    // stand forward.
    const size_t count = std::min<size_t>(turrets.size(), kzvMaxUnitTurrets);
    // Yaws added here start at 0, facing forward, while those already present keep their value
    // from the last tick.
    u.mTurretYaws.resize(count, 0.0f);
    const float limit = StepLimit(u, tickMs);
    const GETransformation& body = u.mLocation;
    for (size_t i = 0; i < count; ++i) {
        const RTSTurret& t = turrets[i];
        // The pivot is scaled with the model before the body's transformation places it, so each
        // turret aims from its own place on the unit and not from the unit's centre.
        GE3DPoint pivot(t.mPivot[0] * u.mModelScale, t.mPivot[1] * u.mModelScale, t.mPivot[2] * u.mModelScale);
        GE3DPoint p(0.0f, 0.0f, 0.0f);
        body.Apply(pivot, p);
        const float wanted = HeadingOf(target.GetX() - p.GetX(), target.GetY() - p.GetY());
        // The turret's forward turned by its yaw, its own placement and the body.
        const float yaw = u.mTurretYaws[i];
        GEVector forward(-std::sin(yaw), std::cos(yaw), 0.0f), inPart(0, 0, 0), world(0, 0, 0);
        t.mTransformation.Apply(forward, inPart);
        body.Apply(inPart, world);
        const float present = HeadingOf(world.GetX(), world.GetY());
        // The error is measured between world headings and then applied to the local yaw, so
        // neither the turret's placement nor the body's turn has to be inverted. With the body
        // turned by 0.5, yaw 0, an unturned placement and a wanted heading of 0.8, the yaw moves
        // toward 0.3.
        u.mTurretYaws[i] = Stepped(yaw, Wrapped(wanted - present), limit);
    }
}

void ZVUnitClass::RelaxTurrets(ZVComplexUnit& u, uint32_t tickMs) const
{
    const float limit = StepLimit(u, tickMs);
    // Rest is yaw 0, approached at the same limit as aiming. Stepped stops exactly there, so a
    // relaxed turret doesn't swing to and fro.
    for (float& yaw : u.mTurretYaws) yaw = Stepped(yaw, Wrapped(-yaw), limit);
}

void ZVUnitClass::UpdateLoopingSound(ZVComplexUnit& u, uint32_t tickMs) const
{
    const ZVWeaponServices& w = ZVGetWeaponServices();
    if (w.mLoopingSoundPlaying == nullptr || w.mPlaceLoopingSound == nullptr || !w.mLoopingSoundPlaying(u)) return;
    // The clock divided by the tick's length serves as a running tick number; the floor of 1
    // avoids dividing by zero on an empty tick.
    const uint32_t tick = ZVGetSimulationClock().mNowMs / std::max<uint32_t>(tickMs, 1);
    if (u.GetID() % 3 != tick % 3) return;
    // Units take turns by ID, one tick in three, and one tick in 21 skips the view test. ID 25 is
    // placed on tick 4 whether in view or not (both leave 4 modulo 21), but on tick 7 only when in
    // view.
    if (u.GetID() % 21 != tick % 21) {
        bool inView = w.mIsInView != nullptr && w.mIsInView(u);
        const ZVComplexUnit* container = u.mHolder.Get();
        // A unit out of view still counts as in view when its holder's class has flag 42 and the
        // holder itself is seen.
        if (!inView && container != nullptr && container->GetClass() != nullptr &&
            container->GetClass()->mClassFlags.Test(42))
            inView = w.mIsInView != nullptr && w.mIsInView(*container);
        if (!inView) return;
    }
    w.mPlaceLoopingSound(u, u.mAnimation == 13 || u.mAnimation == 11);
}

void ZVUnitClass::RefreshCamouflageState(ZVComplexUnit& u) const
{
    if (u.mHitPoints < 1) return;
    const ZVCombatServices& cs = ZVGetCombatServices();
    // The unit starts as hidden and any one test can reveal it. Capability bits 1 and 2 each
    // demand their own area effect, so a capability of 3 needs both kinds 13 and 21 at once. While
    // the game is paused the unit counts as revealed.
    bool hidden = !cs.mPaused;
    if (hidden && ZVUnitHasModifier(u, 12)) hidden = false;
    if (hidden && (u.mCamouflageCapability & 1) != 0 && !u.HasAreaEffectOfKind(13, false)) hidden = false;
    if (hidden && (u.mCamouflageCapability & 2) != 0 && !u.HasAreaEffectOfKind(21, false)) hidden = false;
    if (hidden && cs.mSeenByDetector != nullptr && cs.mSeenByDetector(u)) hidden = false;
    const uint8_t now = hidden ? 1 : 0;
    // The interface hears of changes alone, not of every tick's result.
    if (now == u.mCamouflaged) return;
    u.mCamouflaged = now;
    if (cs.mPostToInterface != nullptr) cs.mPostToInterface(5, u);
}

void ZVUnitClass::UpdateCamouflage(ZVComplexUnit& u, uint32_t tickMs) const
{
    if (u.mCamouflageCapability == 0) return;
    RefreshCamouflageState(u);
    // The whole way between 1.0 and 0.4 takes 750 ms; a 50 ms tick moves the opacity by 0.04.
    const float step = float(tickMs) / 750.0f * 0.6f;
    const float old = u.mOpacity;
    const float next = u.mCamouflaged != 0 ? std::max(0.4f, old - step) : std::min(1.0f, old + step);
    if (next == old) return;
    u.mOpacity = next;
    uint32_t event = 0;
    // The exact comparisons with 1.0 hold because the fade is clamped to that value: 0.97 + 0.04
    // is stored as 1.0 and raises event 129 once. On the next tick next equals old and the method
    // returns earlier.
    if (old == 1.0f && next < 1.0f)
        event = 126;
    else if (old > 0.0f && next == 0.0f)
        event = 127;
    else if (old == 0.0f && next > 0.0f)
        event = 128;
    else if (old < 1.0f && next == 1.0f)
        event = 129;
    if (event != 0) u.CreateEvent(event, 0, nullptr, false, false);
}

int32_t ZVUCAirplane::ChooseTurnOrder(const ZVComplexUnit& u)
{
    const ZVUnitClassUpgrade* stats = u.GetStats();
    const float turnRate = stats != nullptr ? stats->mMaxAngularVelocity : 0.0f;
    // A plane that cannot turn has no turning circle.
    if (!(turnRate > 0.0f)) return 5;
    // The radius of the circle flown at full speed and full turn rate: speed 10 at rate 2 gives 5.
    const float r = u.GetMaxVelocity() / turnRate;
    GE3DPoint point(0.0f, 0.0f, 0.0f);
    // The next waypoint goes before the goal, since it is the point the plane flies to first.
    if (!u.mWaypoints.empty()) {
        point = u.mWaypoints.front().mPoint;
    } else {
        ZVUnitGoal* goal = u.GetCurrentGoal();
        if (goal == nullptr) return 5;
        switch (goal->GetType()) {
        case kzvGoalLocation:
        case kzvGoalAttackGround:
        case kzvGoalExplore: goal->GetTargetPoint(point); break;
        case kzvGoalAttackUnit: {
            const ZVComplexUnit* t = ZVGetGoalTargetUnit(goal);
            if (t == nullptr) return 5;
            point = t->GetPosition3D();
            break;
        }
        default: return 5;
        }
    }
    // Into the plane's frame: the position taken off, then the transpose of
    // its turn.
    const GETransformation& m = u.mLocation;
    const float dx = point.GetX() - m.GetX(), dy = point.GetY() - m.GetY(), dz = point.GetZ() - m.GetZ();
    const float lx = dx * m.GetElement(0, 0) + dy * m.GetElement(1, 0) + dz * m.GetElement(2, 0);
    const float ly = dx * m.GetElement(0, 1) + dy * m.GetElement(1, 1) + dz * m.GetElement(2, 1);
    const float centres[3][2] = {{-r, 0.0f}, {r, 0.0f}, {0.0f, -r}};
    // The circles lie left, right and behind in the plane's frame. With r = 5 the point (-3, 1) is
    // inside the left one (4 + 1 <= 25) and gives 0; (2, -6) is inside only the rear one and gives
    // 1 by the sign of lx. A point outside all three gives 5.
    for (const auto& c : centres) {
        const float ex = lx - c[0], ey = ly - c[1];
        if (ex * ex + ey * ey <= r * r) return lx < 0.0f ? 0 : 1;
    }
    return 5;
}

void ZVUCAirplane::Update(ZVComplexUnit& u, uint32_t tickMs)
{
    const ZVCombatServices& cs = ZVGetCombatServices();
    const int32_t state = u.GetStateCode();
    const bool idle = state == 5000;
    const int32_t oldFlight = u.mFlightTime;
    const int32_t flight = std::max(0, u.mFlightTime - int32_t(tickMs));
    if (!idle && !cs.mPaused && u.GetOwner() != cs.mFirstPlayer) u.mFlightTime = flight;
    if (!idle && state != 1008 && state != 1009 && state != 1022) {
        const int32_t wanted = ChooseTurnOrder(u);
        const int32_t old = u.mCurrentPhysicsOrder;
        // True on the tick that crosses a whole second of flight time and throughout the last
        // second. With 50 ms ticks 3020 to 2970 crosses, 2970 to 2920 does not.
        const bool secondPassed = oldFlight / 1000 > flight / 1000 || flight / 1000 == 0;
        const ZVUnitGoal* goal = u.GetCurrentGoal();
        const bool held = goal != nullptr &&
                          (goal->GetType() == kzvGoalAttackUnit || goal->GetType() == kzvGoalAttackGround) &&
                          state == 2012 && !secondPassed;
        if (old == 5 && wanted != 5) {
            if (!held) u.mCurrentPhysicsOrder = wanted;
        } else if (old != 5 && wanted == 5) {
            if (!held) u.mCurrentPhysicsOrder = 5;
        } else if (old != 5 && wanted != 5 && old != wanted) {
            // Swapping one turn order for another waits for a second to pass and never happens in
            // state 2012, which keeps the plane from flipping between sides tick by tick.
            if (state != 2012 && secondPassed) u.mCurrentPhysicsOrder = wanted;
        }
    }
    if (u.GetTileX() != -10000 && mMovementModel != nullptr) mMovementModel->Update(u);
    CountDownCooldown(u, tickMs);
    if (mClassFlags.Test(9)) CountDownBombBay(u, tickMs);
    UpdateCamouflage(u, tickMs);
    if (const ZVUnitClassUpgrade* stats = u.GetStats(); stats != nullptr && stats->mMaxMana > 0) RegenerateMana(u, tickMs);
    // The frame must be taken before AdvanceAnimation moves it, because the attack step is given
    // both the old frame and the number of steps made.
    const uint32_t before = u.mGraphicsFrame;
    const uint32_t steps = AdvanceAnimation(u, tickMs);
    UpdateLoopingSound(u, tickMs);
    if (state == 2001 || state == 2002 || state == 2021 || state == 2036) FireAttackAtAnimationFrame(u, steps, before);
    // The state is read afresh here, since the steps above may have changed it; the copy from the
    // start of the tick serves the attack test.
    if (u.GetStateCode() == 6002 && u.mRottingAwayTime > 0) {
        u.mRottingAwayTime = std::max(0, u.mRottingAwayTime - int32_t(tickMs));
        u.mCombat.mRottingTimeChanged = 1;
    }
    const ZVUnitClassUpgrade* stats = u.GetStats();
    if (stats != nullptr && stats->mHealingPoints > 0) RegenerateHitPoints(u, tickMs);
}
