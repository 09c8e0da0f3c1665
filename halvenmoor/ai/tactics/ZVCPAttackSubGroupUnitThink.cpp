// A sub-group member's action machine: the conditions it tests, the
// actions it moves between and their entry steps.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/calamities/ZVAreaEffectQueries.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace zvcpsg;

namespace {

// Action codes.
constexpr uint32_t kIdle = 0, kFollowPartner = 101, kRegroup = 105, kAttack = 300, kSpreadContagion = 301,
                   kDeploy = 303, kMoveToObjectiveArea = 601, kOffMap = 700, kSearchTargets = 800,
                   kAvoidContagion = 901, kEvadeAttackers = 905;
// The family whose attacks come quickly one after another.
constexpr uint32_t kQuickFamily = 10;

// The area effect that shields a tile against a player's contagions.
constexpr int32_t kShieldEffect = 3;

// The goal state of a move.
constexpr int32_t kMoveState = 8000;

// The sub-group's attack state, the only one the modes are wanted in.
constexpr int32_t kAttackMode = 3000;

} // namespace

// With decide false the caller's value is applied as it stands, which is how the idle action
// switches the mode off. With decide true the value is ignored and the answer is worked out
// afresh, starting from off.
void ZVCPAttackSubGroupUnit::UpdateEngageMode(bool decide, bool value)
{
    bool wanted = value;
    if (decide) {
        ReadClassModes();
        wanted = false;
        const ZVCPAttackSubGroup* s = mSubGroup;
        // The emptiness test must come before the division further down, which uses the number of
        // primary targets as its divisor.
        if (s != nullptr && s->mMode == kAttackMode && !s->mPrimaryTargets.empty() && mSupportsEngage != 0) {
            // Search state 1 means the search found no primary target this unit can attack; the
            // mode is then wanted without a draw.
            if (mSearchState == 1) {
                wanted = true;
            } else {
                const float r = Draw();
                // 1 only when every primary target is ranged.
                const uint32_t a = s->mTargetCensus.mRangedCount / uint32_t(s->mPrimaryTargets.size());
                // Courage works against the mode and ranged targets for it. With a = 0 and courage
                // 0 the draw must reach about 0.84; with a = 1 and courage 1 the sum is already
                // 0.30, so any draw from 0 up passes.
                wanted = 0.55f * float(a) + (0.3f * r - 0.25f * mCourage) >= 0.25f;
            }
        }
    }
    // The setter is called only when the unit's present state differs from the wanted one, so
    // repeated updates with the same answer do nothing.
    if (mUnit != nullptr && (mUnit->mAlternateAnimations != 0) != wanted) mUnit->SetAlternateAnimations(wanted);
}

// Built like UpdateEngageMode, but it needs a live pointer to both unit and target and is ruled
// out in search state 1, the state in which the engage mode is wanted without a draw.
void ZVCPAttackSubGroupUnit::UpdateSuperSiege(bool decide, bool value)
{
    bool wanted = value;
    if (decide) {
        ReadClassModes();
        wanted = false;
        const ZVCPAttackSubGroup* s = mSubGroup;
        if (s != nullptr && s->mMode == kAttackMode && !s->mPrimaryTargets.empty() && mSupportsSuperSiege != 0 &&
            mSearchState != 1 && mTarget != nullptr && mUnit != nullptr) {
            // The unit's range without the power's factor.
            const ZVUnitClass* c = mUnit->GetClass();
            const ZVUnitClassUpgrade* stats = mUnit->GetStats();
            const float base = c != nullptr ? c->mRange : 0.0f;
            // Without stats the class range stands alone. A base of 10 with factor 1.2 and bonus 2
            // gives 14, compared below as 196 because the distance is squared too.
            const float range = stats != nullptr ? base * stats->mRangeFactor + stats->mRangeBonus : base;
            // A target already inside the plain range leaves the power off; no number is drawn for
            // it.
            if (SquaredDistance2D(*mUnit, *mTarget) >= range * range) {
                const float r = Draw();
                // The draw must reach about 0.36 for the power to be wanted.
                wanted = 0.7f * r >= 0.25f;
            }
        }
    }
    // The call flips the state instead of setting it, so the comparison is essential: without it,
    // a second update with the same answer would undo the first.
    if (mUnit != nullptr && (mUnit->mCivPowerBonus != 0) != wanted) mUnit->ToggleCivPowerBonus();
}

// Answers the numbered questions that Think asks. The codes are separate from the action codes
// even where the numbers agree, and an unknown code is false.
bool ZVCPAttackSubGroupUnit::TestCondition(int32_t code, uint32_t now)
{
    const ZVCPAttackSubGroup* s = mSubGroup;
    switch (code) {
    case 0: return true;
    case 1: return mTarget != nullptr && mTarget->mHitPoints > 0;
    case 2:
    case 101: return mPartner != nullptr && mPartner->GetUnit() != nullptr && mPartner->GetUnit()->mHitPoints > 0;
    case 3: return s != nullptr && s->GetPrimaryTargetCount() > 0;
    case 5: return now >= mAttackTimer;
    // The threshold depends on the current action: 0.75 while idle, 0.25 in every other one.
    // Entering the regroup action therefore changes the threshold used on the next pass.
    case 6: return IsWoundedUnderAttack(mAction == kIdle ? 0.75f : 0.25f);
    case 105: return IsTooFarFromPartner();
    case 301: return FindSpreadTarget(false) != nullptr;
    case 302: return IsTargetFinished();
    case 303: return ShouldDeploy();
    case 304: return ShouldUndeploy();
    case 601: return PickObjectiveRegion(now);
    case 604: return IsMoveOutsideObjectiveArea();
    case 700: return mUnit != nullptr && mUnit->GetTileX() != krtsNoTile;
    case 800: return mSearchState == 2;
    case 801: return mSearchState == 1;
    // Fewer than three waypoints left counts as nearly arrived, so the next order can be given
    // before the unit comes to a stop. A unit with no path passes as well.
    case 900: return mUnit != nullptr && mUnit->mWaypoints.size() < 3;
    case 901: return mUnit != nullptr && mUnit->mAfflictionFlags != 0;
    case 902: {
        // Bolder units let a threat come closer: courage 0.4 gives 15, and courage 1 gives 0. A
        // courage outside 0 to 1 falls back to the full 25.
        const float d = mCourage > 1.0f || mCourage < 0.0f ? 25.0f : (1.0f - mCourage) * 25.0f;
        return IsContagionThreatNear(d);
    }
    case 904: return IsEnergyUnitUnderAttack();
    default: return false;
    }
}

// Runs the entry steps even when the code equals the current action. Think relies on this to
// repeat a retreat or to choose a target again.
void ZVCPAttackSubGroupUnit::SetAction(uint32_t code, uint32_t now)
{
    mAction = code;
    switch (code) {
    case kIdle:
        // Going idle dissolves the pairing and forgets the target, so any route through idle
        // starts again without either.
        SetPartner(nullptr);
        ClearTarget();
        mSearchState = 0;
        UpdateEngageMode(false, false);
        UpdateSuperSiege(false, false);
        break;
    case kFollowPartner: MoveToUnit(mPartner != nullptr ? mPartner->GetUnit() : nullptr, true, false); break;
    case kRegroup:
    case kAvoidContagion: Retreat(now); break;
    case kAttack: {
        AttackBestTarget(now);
        const ZVUnitClass* c = mUnit != nullptr ? mUnit->GetClass() : nullptr;
        // This family waits a drawn 2000 to 4000 before condition 5 holds again; the others take
        // the longer, load-dependent wait below.
        if (c != nullptr && ZVCPIClassFacts::AIFamily(*c) == kQuickFamily) {
            mAttackTimer = now + uint32_t(DrawBetween(2000, 4000));
        } else {
            const uint32_t r = uint32_t(DrawBetween(4000, 8000));
            const ZVCPAttackGroup* group = mSubGroup != nullptr ? mSubGroup->GetGroup() : nullptr;
            const uint32_t work = group != nullptr ? uint32_t(group->GetCommander().mPathRequestsThisUpdate) : 0;
            // The wait grows with the path requests of this update and with the number of players,
            // spreading the attack orders when there is much to do. A draw of 5000 with 3 requests
            // and 4 players gives 5000 + 100 * (3 + 20) = 7300.
            mAttackTimer = now + r + 100 * (work + 5 * gWorld.GetPlayerCount());
        }
        break;
    }
    case kSpreadContagion: ApproachSpreadTarget(now); break;
    case kDeploy: SetDeployed(true); break;
    case kMoveToObjectiveArea: MoveToObjective(now); break;
    case kSearchTargets:
        ClearTarget();
        // Counting stops at the first attackable target, since only none or some matters here.
        // When mChooseResult is not -1 the count is skipped and the state becomes 2. Think reads
        // the state on its next pass: 1 leads to regrouping, 2 to attacking.
        if (mChooseResult == -1 && CountAttackableTargets(true, true, false) == 0) {
            mChooseResult = 0;
            mSearchState = 1;
        } else {
            mSearchState = 2;
        }
        break;
    case kEvadeAttackers: RetreatFromAttackers(now); break;
    default: break;
    }
}

// Makes at most one transition by condition per call. In each chain the first condition that holds
// wins, so the order of the tests is the order of priority.
void ZVCPAttackSubGroupUnit::Think(uint32_t now)
{
    const auto C = [&](int32_t code) { return TestCondition(code, now); };
    const auto S = [&](uint32_t code) { SetAction(code, now); };
    // A unit without a tile is taken off the map before anything else is tested. Its case below
    // then waits for condition 700 and returns to idle once the unit has a tile again.
    if (mUnit != nullptr && mUnit->GetTileX() == krtsNoTile && mAction != kOffMap) mAction = kOffMap;
    switch (mAction) {
    case kIdle:
        if (C(3))
            S(kSearchTargets);
        else if (C(6))
            S(kRegroup);
        break;
    case kFollowPartner:
        if (!C(3) || !C(101))
            S(kIdle);
        else if (!C(101))
            S(kIdle);
        break;
    case kRegroup:
        if (!C(3))
            S(kIdle);
        else if (C(6))
            S(kRegroup);
        else if (C(900))
            S(kIdle);
        break;
    // Dangers and duties come before the attack itself: the attack is ordered again only when none
    // of the earlier conditions holds and the timer has run out.
    case kAttack:
        if (!C(3))
            S(kIdle);
        else if (C(105))
            S(kFollowPartner);
        else if (C(901) && C(301))
            S(kSpreadContagion);
        else if (C(902))
            S(kAvoidContagion);
        else if (C(904))
            S(kEvadeAttackers);
        else if (C(601))
            S(kMoveToObjectiveArea);
        else if (C(303))
            S(kDeploy);
        else if (C(5))
            S(kAttack);
        break;
    case kSpreadContagion:
        if (!C(3))
            S(kIdle);
        else if (!C(302))
            break;
        else if (!C(901))
            S(kIdle);
        else if (C(301))
            S(kSpreadContagion);
        else
            S(kIdle);
        break;
    case kDeploy:
        if (!C(3))
            S(kIdle);
        else if (C(304))
            S(kAttack);
        break;
    case kMoveToObjectiveArea:
        if (!C(3))
            S(kIdle);
        else if (C(604))
            S(kSearchTargets);
        break;
    case kOffMap:
        if (C(700)) S(kIdle);
        break;
    case kSearchTargets:
        if (!C(3)) {
            S(kIdle);
            break;
        }
        switch (mSearchState) {
        case 1: S(kRegroup); break;
        case 2: S(kAttack); break;
        case 5: S(kOffMap); break;
        // State 0 or any other state leaves the search standing, except that an attacked energy
        // unit breaks off to evade.
        default:
            if (C(904)) S(kEvadeAttackers);
            break;
        }
        break;
    case kAvoidContagion:
        if (!C(3)) {
            S(kIdle);
            break;
        }
        // An afflicted unit need not finish its retreat: it turns to a spread target if there is
        // one, or goes idle as soon as the threat is gone. Any other unit first gets near the end
        // of its path.
        if (C(901)) {
            if (C(301)) {
                S(kSpreadContagion);
                break;
            }
            if (!C(902)) {
                S(kIdle);
                break;
            }
        }
        if (!C(900)) break;
        if (C(902))
            S(kAvoidContagion);
        else
            S(kIdle);
        break;
    case kEvadeAttackers:
        if (!C(3))
            S(kIdle);
        else if (!C(904))
            S(kSearchTargets);
        else if (C(900))
            S(kEvadeAttackers);
        break;
    default: break;
    }
    // A unit with another form that is not a ship packs up again outside
    // the fight.
    const ZVUnitClass* c = mUnit != nullptr ? mUnit->GetClass() : nullptr;
    // Tested after the switch, so it sees the action just entered. Deploying, searching and
    // attacking are exempt; otherwise a deployed unit would be packed up while moving between
    // those actions.
    if (c != nullptr && c->mPackUnpackClass != nullptr && (c->mMovementDomain & kzvDomainWater) == 0 &&
        mAction != kDeploy && mAction != kSearchTargets && mAction != kAttack)
        SetDeployed(false);
    // The cases leave by break and not by return, so that every pass reaches this line and sets
    // the next time.
    mNextThinkTime = now + 1000;
}

// With stopAtFirst the result is only 0 or 1. Entries whose unit can no longer be found are
// skipped, and without a sub-group the count is 0.
int32_t ZVCPAttackSubGroupUnit::CountAttackableTargets(bool stopAtFirst, bool whenAssigning, bool counterpartOnly) const
{
    if (mSubGroup == nullptr) return 0;
    int32_t count = 0;
    const std::vector<ZVCPASTargetUnit>& targets = mSubGroup->mPrimaryTargets;
    for (size_t i = targets.size(); i-- > 0;) {
        const ZVComplexUnit* t = TargetUnit(targets[i]);
        if (t == nullptr || !CanAttackTarget(*t, whenAssigning, counterpartOnly)) continue;
        ++count;
        if (stopAtFirst) break;
    }
    return count;
}

// Although const, this test can have an effect: it may hand the unit to the player's own-action
// list, and does so again each time it is asked under those conditions.
bool ZVCPAttackSubGroupUnit::IsTargetFinished() const
{
    // A target carried by another unit counts as finished, because its carrier is then not itself.
    // A missing target counts too, which lets the caller move on.
    if (mTarget == nullptr || mTarget->mHitPoints <= 0 || &ZVCPICarrierOf(*mTarget) != mTarget) return true;
    // A carrier of a contagion is done with a target that stands shielded
    // against its owner.
    if (mUnit != nullptr && mUnit->mAfflictionFlags != 0 && mUnit->GetOwner() != nullptr)
        return ZVIsAreaEffectOfTypeOpposedAtTile(kShieldEffect, mTarget->GetTileX(), mTarget->GetTileY(),
                                                 mUnit->GetOwner()->GetPlayerIndex());
    // A carrier of a payload next to its target leaves it to its own
    // command.
    if (mUnit != nullptr && mUnit->GetClass() != nullptr && mUnit->GetClass()->mProjectileClass != nullptr &&
        std::abs(mTarget->GetTileX() - mUnit->GetTileX()) <= 1 &&
        std::abs(mTarget->GetTileY() - mUnit->GetTileY()) <= 1 && mSubGroup != nullptr &&
        mSubGroup->GetPlayer() != nullptr)
        mSubGroup->GetPlayer()->AddOwnActionUnit(*mUnit);
    return false;
}

void ZVCPAttackSubGroupUnit::MoveToUnit(ZVComplexUnit* unit, bool flag, bool usePathEnd)
{
    if (unit == nullptr || mSubGroup == nullptr || &ZVCPICarrierOf(*unit) != unit) return;
    GE3DPoint to(float(unit->GetTileX()), float(unit->GetTileY()), 0.0f);
    if (usePathEnd && !unit->mWaypoints.empty()) {
        const GE3DPoint& end = unit->mWaypoints.back().mPoint;
        // Rounds to the nearest whole tile, so 7.6 becomes 8 and 7.4 becomes 7.
        to = GE3DPoint(std::floor(end.GetX() + 0.5f), std::floor(end.GetY() + 0.5f), 0.0f);
    }
    auto* goal = new ZVUGLocation(to, !flag, false, false, 0.0f, false, 0, false, false, false);
    // An accepted goal passes out of this method's hands; a refused one is still ours and has to
    // be deleted here.
    if (!mSubGroup->GiveGoal(mUnit, goal, 0, kMoveState)) delete goal;
}

// All distances are squared, so the factors are too. With r2 = 100 and no targets, the limit is
// 225, or 1.5 times the range. With targets, below 100 is near enough and above 150 is too far; in
// between, it is too far only if an enemy stands within 185 of the partner.
bool ZVCPAttackSubGroupUnit::IsTooFarFromPartner() const
{
    if (mPartner == nullptr || mPartner->GetUnit() == nullptr || mUnit == nullptr || mPairingState != 2) return false;
    const ZVComplexUnit& partner = *mPartner->GetUnit();
    const float r2 = GetPairingRangeSquared();
    const float d = SquaredDistance2D(*mUnit, partner);
    const std::vector<ZVCPASTargetUnit>& targets = mSubGroup->mPrimaryTargets;
    if (targets.empty()) return d > 2.25f * r2;
    if (d < r2) return false;
    if (d > 1.5f * r2) return true;
    for (size_t i = targets.size(); i-- > 0;) {
        const ZVComplexUnit* enemy = TargetUnit(targets[i]);
        if (enemy != nullptr && SquaredDistance2D(*enemy, partner) < 1.85f * r2) return true;
    }
    return false;
}

bool ZVCPAttackSubGroupUnit::IsFartherFromPartnerThan(float squared) const
{
    if (mPartner == nullptr || mPartner->GetUnit() == nullptr || mUnit == nullptr) return false;
    // A moving unit is measured from the end of its path, so one already on its way back to the
    // partner is judged by where it will arrive.
    const GE3DPoint from = mUnit->mWaypoints.empty() ? mUnit->GetPosition3D() : mUnit->mWaypoints.back().mPoint;
    return mPartner->GetUnit()->GetPosition3D().DistanceToSquared(from) > squared;
}

namespace {

// The player's ability that lets its members pair.
constexpr uint32_t kPairingAbility = 32;

bool MayPair(const ZVCPAttackSubGroup* s)
{
    return s != nullptr && s->GetPlayer() != nullptr && s->GetPlayer()->HasAbilityFlag(kPairingAbility);
}

} // namespace

bool ZVCPAttackSubGroupUnit::FindPartner()
{
    // An existing partner is kept only while it is alive and in the same sub-group; otherwise the
    // search below may replace it.
    if (mPartner != nullptr && mPartner->GetUnit() != nullptr && mPartner->GetUnit()->mHitPoints >= 1 &&
        mPartner->GetSubGroup() == mSubGroup)
        return true;
    if (mFrontLine != 0 || mSubGroup == nullptr || !MayPair(mSubGroup)) return false;
    const std::vector<ZVCPAttackSubGroupUnit*>& members = mSubGroup->GetMembers();
    // Walks from the last member to the first and takes the first that fits. The test comes before
    // the decrement, so the unsigned index never wraps inside the loop and an empty list is
    // skipped.
    for (size_t i = members.size(); i-- > 0;) {
        ZVCPAttackSubGroupUnit* m = members[i];
        if (m == this || m->GetPartner() != nullptr || !CanPairWith(*m)) continue;
        // Both sides are linked, so that the other member is passed over when a third one
        // searches.
        m->SetPartner(this);
        SetPartner(m);
        mPairingState = 2;
        return true;
    }
    return false;
}

// Asks for the ability first, so without it not even an existing partner is checked. The result is
// dropped.
void ZVCPAttackSubGroupUnit::TryFindPartner()
{
    if (MayPair(mSubGroup)) FindPartner();
}
