/*
 * Implements the goal that walks a unit to a point, optionally turns it to a yaw there, and can
 * serve as the approach to an attack. Begin puts the unit into its first state; from then on the
 * static condition tests, handed out by code through GetConditionTest, tell whether it has
 * arrived, has finished facing or may stop early because its target is in reach. Groups and attack
 * goals are reached only through one shared set of hooks, each of which may be null and is checked
 * before use. The goal registers itself with the goal factory during static initialization.
 */
#include "halvenmoor/orders/ZVUGLocation.h"

#include <cstring>

#include "corvane/util/UMFastMath.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/pathing/ZVPathQueries.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kOneDegree = 0.017453292f;
// The attack goal's in-reach test.
constexpr uint32_t kConditionUnitInWeaponRange = 2013;

// Gives the raw bit pattern, so the checksum notices the smallest difference between two floats:
// 1.0 gives 0x3F800000. Zero and negative zero compare equal but have different bits.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Only the value 1 counts as set; a flag byte of 2 read from an archive would add 0 here, though
// tests against 0 elsewhere treat it as set.
uint32_t One(uint8_t flag) { return flag == 1 ? 1u : 0u; }
const char* TrueFalse(bool b) { return b ? "true" : "false"; }

void AppendText(UWideString& text, const char* line) { text = text + line; }

} // namespace

// A function-local static is built on first use, so the hooks can be installed from other static
// initializers whatever their order.
ZVMoveGoalHooks& ZVGetMoveGoalHooks()
{
    static ZVMoveGoalHooks hooks;
    return hooks;
}

ZVUGLocation::ZVUGLocation() : ZVUnitGoal(kzvGoalLocation, false) {}

// Flags are kept as bytes of 0 or 1, the form the archive and the checksum work with. Group
// movement is not a parameter; whoever needs it sets it afterwards, as Clone does.
ZVUGLocation::ZVUGLocation(float x, float y, float z, bool commanded, bool forcedMove, bool shouldFace, float yaw,
                           bool autoWaypoint, uint8_t groupPathState, bool patrol, bool movingIntoRange,
                           bool retaliation)
    : ZVUnitGoal(kzvGoalLocation, commanded), mPoint(x, y, z), mYaw(yaw), mIsForcedMove(forcedMove ? 1 : 0),
      mShouldFace(shouldFace ? 1 : 0), mIsAutoWaypoint(autoWaypoint ? 1 : 0), mGroupPathState(groupPathState),
      mIsPatrol(patrol ? 1 : 0), mIsMovingIntoRange(movingIntoRange ? 1 : 0), mIsRetaliation(retaliation ? 1 : 0)
{
}

ZVUGLocation::ZVUGLocation(const GE3DPoint& point, bool commanded, bool forcedMove, bool shouldFace, float yaw,
                           bool autoWaypoint, uint8_t groupPathState, bool patrol, bool movingIntoRange,
                           bool retaliation)
    : ZVUGLocation(point.GetX(), point.GetY(), point.GetZ(), commanded, forcedMove, shouldFace, yaw, autoWaypoint,
                   groupPathState, patrol, movingIntoRange, retaliation)
{
}

ZVUnitGoal* ZVUGLocation::Clone() const
{
    auto* copy = new ZVUGLocation(mPoint, IsCommanded(), mIsForcedMove != 0, mShouldFace != 0, mYaw,
                                  mIsAutoWaypoint != 0, mGroupPathState, mIsPatrol != 0, mIsMovingIntoRange != 0,
                                  mIsRetaliation != 0);
    // The constructor takes no argument for this flag, so it is copied by hand. A new field needs
    // the same care, or clones lose it.
    copy->mUseGroupMovement = mUseGroupMovement;
    return copy;
}

// Decides whether two orders are the same move. For two different units groups go first: members
// of one group match even if their points differ, and a grouped unit never matches an ungrouped
// one. Otherwise the points must be exactly equal, without tolerance.
bool ZVUGLocation::IsSameAs(const ZVComplexUnit* unit, const ZVComplexUnit* other, const ZVUnitGoal* otherGoal) const
{
    if (otherGoal == nullptr || otherGoal->GetType() != GetType()) return false;
    const ZVMoveGoalHooks& hooks = ZVGetMoveGoalHooks();
    if (unit != other && hooks.mGroupOf != nullptr) {
        const void* a = unit != nullptr ? hooks.mGroupOf(unit) : nullptr;
        const void* b = other != nullptr ? hooks.mGroupOf(other) : nullptr;
        if (a != nullptr || b != nullptr) return a == b;
    }
    GE3DPoint p;
    otherGoal->GetTargetPoint(p);
    return p.GetX() == mPoint.GetX() && p.GetY() == mPoint.GetY() && p.GetZ() == mPoint.GetZ();
}

void ZVUGLocation::Begin(ZVComplexUnit* unit)
{
    if (unit == nullptr) return;
    const bool airplane = unit->GetClass() != nullptr && unit->GetClass()->mKind == 3;
    // Patrols and units of kind 3 always start moving: they skip both the already-there shortcut
    // and the reset of the target search.
    if (mIsPatrol == 0 && !airplane) {
        const GETransformation& at = unit->mLocation;
        // The unit stands exactly on the point, height included, so no path is needed. It only
        // turns if a facing was asked for, else it goes idle. A unit a tiny step away takes the
        // normal route through PrepareToMove.
        if (at.GetX() == mPoint.GetX() && at.GetY() == mPoint.GetY() && at.GetZ() == mPoint.GetZ()) {
            unit->SetState(mShouldFace != 0 ? int32_t(kzvStateTurnToUnitFacing) : int32_t(kzvStateIdle));
            unit->RunStateHandler();
            return;
        }
        // A forced move leaves the target search alone; the description calls an unforced one an
        // attack move.
        if (mIsForcedMove == 0 && ZVGetMoveGoalHooks().mResetTargetSearch != nullptr)
            ZVGetMoveGoalHooks().mResetTargetSearch(unit);
    }
    unit->SetState(int32_t(kzvStatePrepareToMove));
    unit->RunStateHandler();
}

// Acts in a single state, the group's final repath, and only for a unit that still belongs to a
// group. In other states the call does nothing.
void ZVUGLocation::PerformState(ZVComplexUnit* unit)
{
    if (unit == nullptr || unit->GetStateCode() != int32_t(kzvStateGroupFinalRepath)) return;
    const ZVMoveGoalHooks& hooks = ZVGetMoveGoalHooks();
    if (hooks.mGroupOf != nullptr && hooks.mGroupOf(unit) != nullptr && hooks.mGroupFinalRepath != nullptr)
        hooks.mGroupFinalRepath(unit);
}

// The tests are static functions that receive the goal as a base pointer and cast it without a
// check, so they must be called with the goal that handed them out.
ZVUnitGoal::ConditionTest ZVUGLocation::GetConditionTest(uint32_t code) const
{
    switch (code) {
    case kzvConditionHasMovedIntoAttackRange: return &HasMovedIntoAttackRange;
    case kzvStateUnitFacingNotRequired: return &IsFacingNotRequired;
    case kzvConditionCompletedUnitFacing: return &HasCompletedFacing;
    case kzvConditionArrivedAtPoint: return &HasArrived;
    default: return ZVUnitGoal::GetConditionTest(code);
    }
}

// Every field the goal adds goes into the sum, then the base's checksum, with wrap-around at 32
// bits. Being a plain sum it ignores order: swapping x and y gives the same value.
uint32_t ZVUGLocation::GetChecksum() const
{
    uint32_t sum = Bits(mPoint.GetX()) + Bits(mPoint.GetY()) + Bits(mPoint.GetZ()) + Bits(mYaw);
    sum += mGroupPathState;
    sum += One(mIsForcedMove) + One(mShouldFace) + One(mIsAutoWaypoint) + One(mUseGroupMovement) + One(mIsPatrol) +
           One(mIsMovingIntoRange) + One(mIsRetaliation);
    return sum + ZVUnitGoal::GetChecksum();
}

void ZVUGLocation::DumpOOSInformation(std::FILE* out) const
{
    if (out == nullptr) return;
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGLocation - Location is (%6.6f, %6.6f, %6.6f)\n", double(mPoint.GetX()),
                 double(mPoint.GetY()), double(mPoint.GetZ()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGLocation - Yaw is %6.6f\n", double(mYaw));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGLocation - Forced Move Flag is %d\n", int(One(mIsForcedMove)));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGLocation - Should Face Flag is %d\n", int(One(mShouldFace)));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGLocation - Is Auto Waypoint Flag is %d\n", int(One(mIsAutoWaypoint)));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGLocation - Use Group Movement Flag is %d\n",
                 int(One(mUseGroupMovement)));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGLocation - Group Path State is %d\n", int(mGroupPathState));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGLocation - Is A Patrol Goal Flag is %d\n", int(One(mIsPatrol)));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGLocation - Is A Retaliation Goal Flag is %d\n",
                 int(One(mIsRetaliation)));
}

void ZVUGLocation::AppendShortDescription(UWideString& text) const
{
    char line[256];
    std::snprintf(line, sizeof line, "loc %.2f,%.2f,%.2f:auto(%d) pat(%d) mvRng(%d), retal(%d)",
                  double(mPoint.GetX()), double(mPoint.GetY()), double(mPoint.GetZ()), int(mIsAutoWaypoint),
                  int(mIsPatrol), int(mIsMovingIntoRange), int(mIsRetaliation));
    AppendText(text, line);
}

void ZVUGLocation::AppendDescription(UWideString& text) const
{
    char line[512];
    // AttackMove is printed as the opposite of the forced move flag. snprintf cuts the text off at
    // the buffer's size rather than overrunning it.
    std::snprintf(line, sizeof line,
                  "Location: %.2f,%.2f,%.2f\nAutoWaypoint:%s\nYaw:%.4f\nAttackMove:%s\nShouldFace:%s\nPatrol:%s\n"
                  "MovingIntoRange:%s:Retaliate:%s\n",
                  double(mPoint.GetX()), double(mPoint.GetY()), double(mPoint.GetZ()), TrueFalse(mIsAutoWaypoint != 0),
                  double(mYaw), TrueFalse(mIsForcedMove == 0), TrueFalse(mShouldFace != 0), TrueFalse(mIsPatrol != 0),
                  TrueFalse(mIsMovingIntoRange != 0), TrueFalse(mIsRetaliation != 0));
    AppendText(text, line);
}

long ZVUGLocation::VisitFields(ZVArchive& a, uint32_t major, uint32_t minor)
{
    if (const long result = ZVUnitGoal::VisitFields(a, major, minor); result != 0) return result;
    // The coordinates pass through locals because the archive reads or writes through a reference.
    // When writing, setting the point again just puts the same values back.
    float x = mPoint.GetX(), y = mPoint.GetY(), z = mPoint.GetZ();
    a.F32("Location X", x);
    a.F32("Location Y", y);
    a.F32("Location Z", z);
    mPoint.SetXYZ(x, y, z);
    a.U8("Forced Move", mIsForcedMove);
    a.F32("Yaw", mYaw);
    a.U8("Should Face", mShouldFace);
    a.U8("Auto Waypoint", mIsAutoWaypoint);
    a.U8("Use Group Movement", mUseGroupMovement);
    a.U8("Patrol", mIsPatrol);
    a.U8("Moving Into Range", mIsMovingIntoRange);
    // Games before 2.6 end the body here; the flag stays 0. (A writer of an
    // older version writes that version's fields only.)
    const bool hasRetaliation = major > 2 || (major == 2 && minor >= 6);
    if (hasRetaliation) a.U8("Retaliation", mIsRetaliation);
    // From 2.26 the group path state goes with the goal: a member whose
    // group path was not asked for yet still asks for it after a load.
    // Older games restore it as 0.
    if (major > 2 || (major == 2 && minor >= 26))
        a.U8("Group Path State", mGroupPathState);
    else if (a.IsReading())
        mGroupPathState = 0;
    return a.Result();
}

// Arrival needs all three: no waypoints left, no prepared move outstanding and no path search
// pending.
bool ZVUGLocation::HasArrived(ZVComplexUnit* unit, ZVUnitGoal*)
{
    // A unit that walked the short path of its request while the whole
    // path is still being searched waits for it: it has not arrived.
    return unit != nullptr && unit->mWaypoints.empty() && unit->mCombat.mMovePrepared == 0 && !ZVIsUnitPathPending(unit);
}

// Without a requested facing there is nothing to turn to. With one, the turn is still skipped if
// another goal waits behind this one, as the unit is about to move on; a queue of exactly one goal
// means it must turn.
bool ZVUGLocation::IsFacingNotRequired(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    auto* move = static_cast<ZVUGLocation*>(goal);
    if (move == nullptr || move->mShouldFace == 0) return true;
    const ZVGoalQueueContainer* queue = unit != nullptr ? unit->GetGoalQueue(0) : nullptr;
    return queue != nullptr && queue->GetSize() > 1;
}

// Turns the unit's local forward axis, +y, into the world without its position, takes the heading
// from that and accepts it within one degree of the wanted yaw.
bool ZVUGLocation::HasCompletedFacing(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    auto* move = static_cast<ZVUGLocation*>(goal);
    if (move == nullptr || move->mShouldFace == 0) return true;
    if (unit == nullptr) return false;
    GE3DPoint forward;
    unit->mLocation.ApplyWithoutTranslation(GE3DPoint(0.0f, 1.0f, 0.0f), forward);
    const float heading = UMArcTan2(-forward.GetX(), forward.GetY());
    float d = heading - move->mYaw;
    // The difference is brought back to the short way round. Heading 3.1 and yaw -3.1 differ by
    // 6.2, which becomes about -0.083, or nearly 5 degrees, so the unit has not finished turning.
    // One correction is enough while both angles lie between -pi and pi.
    if (d < -kPi) d += 2.0f * kPi;
    else if (d > kPi) d -= 2.0f * kPi;
    return d >= -kOneDegree && d <= kOneDegree;
}

// Tells whether an approach move may end before its point is reached. It applies only to moves
// flagged as moving into range with further goals queued. True means the target can be struck from
// here, is gone or has changed tile, or that no attack is left to approach for.
bool ZVUGLocation::HasMovedIntoAttackRange(ZVComplexUnit* unit, ZVUnitGoal* goal)
{
    auto* move = static_cast<ZVUGLocation*>(goal);
    if (move == nullptr || unit == nullptr || move->mIsMovingIntoRange == 0) return false;
    const ZVGoalQueueContainer* queue = unit->GetGoalQueue(0);
    if (queue == nullptr || queue->GetSize() <= 1) return false;
    ZVUnitGoal* attack = nullptr;
    // Looks for the attack this move serves. Automatic waypoints and other approach moves are
    // passed over; the first goal of another kind ends the search, so an attack queued behind an
    // unrelated order is not picked up. Of several attacks in the run, the last one is used.
    for (ZVUnitGoal* g : queue->GetGoals()) {
        if (g == nullptr) break;
        if (g->GetType() == kzvGoalAttackUnit) {
            attack = g;
            continue;
        }
        if (g->GetType() == kzvGoalLocation) {
            auto* m = static_cast<ZVUGLocation*>(g);
            if (m->mIsAutoWaypoint != 0 || m->mIsMovingIntoRange != 0) continue;
        }
        break;
    }
    // No attack follows, so there is nothing to get into range of and the approach is over.
    if (attack == nullptr) return true;
    const ZVMoveGoalHooks& hooks = ZVGetMoveGoalHooks();
    ZVComplexUnit* target = hooks.mAttackTarget != nullptr ? hooks.mAttackTarget(attack) : nullptr;
    if (target != nullptr) {
        const float r = unit->GetRange();
        const float dx = target->mLocation.GetX() - unit->mLocation.GetX();
        const float dy = target->mLocation.GetY() - unit->mLocation.GetY();
        const float d2 = dx * dx + dy * dy;
        // Ranged case, in squared distances: with range 5, a target 3 and 4 away gives 25 against
        // 25 and is in reach. The range must be at least about 1.73, which keeps melee units out.
        // Distance alone does not decide; the attack goal's own test must agree.
        if (d2 <= r * r && r * r >= 3.0f) {
            if (ConditionTest test = attack->GetConditionTest(kzvConditionCheckRangeShouldFaceEnemyUnit);
                test != nullptr && test(unit, attack))
                return true;
        }
        // A melee attacker walks to where its target stood: one that reaches
        // a target on the move before that (a unit backing away from it)
        // stops there and strikes, rather than walking on and finding the
        // target gone again each time it stops.
        if (r > 0.0f && r <= 1.0f && d2 <= 3.0f) {
            if (ConditionTest test = attack->GetConditionTest(kConditionUnitInWeaponRange);
                test != nullptr && test(unit, attack))
                return true;
        }
    }
    if (hooks.mAttackTargetGone != nullptr && hooks.mAttackTargetGone(attack)) return true;
    // Without a target the move ends only if no hook exists to say whether it is gone; if the hook
    // exists and has just said no, the unit walks on.
    if (target == nullptr) return hooks.mAttackTargetGone == nullptr;
    // The attack's tile for its target is compared with where the target stands now. If they
    // differ, this move leads to an outdated place and ends.
    if (hooks.mAttackTargetTile != nullptr) {
        int32_t x = 0, y = 0;
        hooks.mAttackTargetTile(attack, x, y);
        if (x != target->GetTileX() || y != target->GetTileY()) return true;
    }
    return false;
}

void ZVUGLocation::Register()
{
    ZVRegisterGoalType(kzvGoalLocation, &ZVUGLocation::MakeDefault);
}

namespace {
// The goal factory knows the move goal from the start.
const bool sRegistered = (ZVUGLocation::Register(), true);
} // namespace
