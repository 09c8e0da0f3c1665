/*
 * Turns a calamity's membership into effects on units: a joining unit gets its first damage, mark
 * or factor, later advances deal step damage, and leaving undoes what can be undone. The stepping
 * functors take whole steps from time gathered on the calamity, and UpdateUnit multiplies damage
 * by that count, so Update must run before the members. The one-time functor instead switches on
 * the calamity id and keeps what it gave in marks on the full unit. Those marks are shared by
 * overlapping calamities, so its joining and leaving cases must stay paired.
 */
#include "halvenmoor/calamities/ZVContagionFunctor.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUUAttackGeometry.h"
#include "halvenmoor/players/ZVPUnitStateChange.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// False for a unit without a class, so code behind a true answer may use GetClass() without a test
// of its own.
bool IsResourceClass(const ZVComplexUnit& unit) { return unit.GetClass() != nullptr && unit.GetClass()->mIsGatherable != 0; }

// Picks the class whose attack the damage rule uses. A unit class tied to the calamity class wins
// over the caster's; an id of 0, or one the table does not know, falls back to the caster's class.
// Null when there is neither, which callers must test.
const ZVUnitClass* AttackerClass(const ZVCalamity& calamity)
{
    const ZVCalamityClass* c = calamity.GetCalamityClass();
    if (c != nullptr && c->mCalamityUnitClassId != 0)
        if (const ZVUnitClass* tied = ZVGetUnitClass(c->mCalamityUnitClassId)) return tied;
    return calamity.GetCasterUnit() != nullptr ? calamity.GetCasterUnit()->GetClass() : nullptr;
}

} // namespace

// Works on the full unit only and does nothing when there is none. The derived functors below
// replace this method and do not call it.
void ZVContagionFunctor::ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    if (ZVComplexUnit* full = unit.GetComplexUnit()) full->AddCalamityIcon(int32_t(calamity.GetCalamityClass()->mType));
}

void ZVContagionFunctor::RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    if (ZVComplexUnit* full = unit.GetComplexUnit())
        full->RemoveCalamityIcon(int32_t(calamity.GetCalamityClass()->mType));
}

bool ZVContagionFunctor::IsTargetUnit(const ZVContagionFunctor& functor, const ZVComplexUnit& unit)
{
    // The calamity is passed as null, so a functor whose choice depends on the calamity, as the
    // fire's does for id 84, answers here by unit class alone.
    if (!functor.CanAffect(nullptr, unit)) return false;
    if (unit.mHitPoints > 0) return true;
    // Reached with no hit points left: a resource may still count by what it holds, except for
    // class kinds 1 and 2. IsResourceClass must come first, since it proves the class is there
    // before mKind is read.
    return IsResourceClass(unit) && unit.GetClass()->mKind != 1 && unit.GetClass()->mKind != 2 &&
           unit.mResourceAmount >= 1;
}

bool ZVContagionFunctor::PassesAreaEffectTest(const ZVComplexUnit& unit) const
{
    const int32_t set = GetAreaEffectID();
    // The sign test must precede the cast: a negative id would turn into a huge unsigned set
    // number. Set 0 is looked up like any other.
    return unit.GetClass() != nullptr && set >= 0 && ZVIsUnitInUnitSet(uint32_t(unit.GetClass()->mId), uint32_t(set));
}

// The gathered time lives in the calamity, not in the functor, because one functor serves several
// running calamities and their times must not mix. The step time is written before the steps are
// taken, as TakeDiscreteUpdates gets no argument of its own.
uint32_t ZVContagionFunctor::TakeSteps(ZVCalamity& calamity, float dt, uint32_t stepTime)
{
    calamity.mDiscreteUpdateTime = float(stepTime);
    calamity.mTimeSinceLastUpdate += dt;
    return calamity.TakeDiscreteUpdates();
}

namespace {

// A unit a plague or a fire holds may not be deleted by its owner (it
// cannot be thrown away to stop the contagion); on leaving, the class's
// value comes back (every class lets its units be deleted).
void HoldFromDeletion(ZVComplexUnit& unit, bool hold)
{
    if (ZVComplexUnit* full = unit.GetComplexUnit()) full->mDeletable = hold ? 0 : 1;
}

// The fires that hold their units so.
bool FireHoldsUnits(const ZVCalamity& calamity)
{
    const uint32_t id = calamity.GetCalamityClass() != nullptr ? calamity.GetCalamityClass()->mType : 0;
    // A calamity without a class has id 0 here and so holds nothing.
    return id == 10 || id == 62 || id == 88 || id == 104;
}

} // namespace

// The event kind is looked up from the calamity id; an id without one shows nothing.
// RemoveAffectedStatus makes the same lookup, so the status taken off matches the event put on.
void ZVContagionFunctor::ShowAffectedEffect(ZVComplexUnit& unit, const ZVCalamity& calamity)
{
    uint32_t kind = 0;
    ZVComplexUnit* full = unit.GetComplexUnit();
    if (full == nullptr || !ZVCalamity::GetAffectedEventKind(calamity.GetCalamityClass()->mType, kind)) return;
    full->CreateEvent(kind, 0, full->mAttachedTo.Get(), false, true);
}

void ZVContagionFunctor::RemoveAffectedStatus(ZVComplexUnit& unit, const ZVCalamity& calamity)
{
    uint32_t kind = 0;
    ZVComplexUnit* full = unit.GetComplexUnit();
    if (full == nullptr || !ZVCalamity::GetAffectedEventKind(calamity.GetCalamityClass()->mType, kind)) return;
    full->RemoveStatus(int32_t(kind));
}

// Only mode 2 sets the fourth argument of TakeDamage; mode 3 and the rest pass false. The damage
// is counted for the calamity's own player number, which is there even when the caster is gone.
void ZVContagionFunctor::Damage(ZVComplexUnit& unit, int32_t amount, const ZVCalamity& calamity, int32_t mode)
{
    unit.TakeDamage(calamity.GetCasterUnit(), amount, uint32_t(calamity.mPlayerNumber), mode == 2, false);
}

bool ZVContagionFunctor::IsCarried(const ZVComplexUnit& unit)
{
    // The chain of carriers is followed to its end; a chain that comes back
    // to the unit is no carrier.
    const ZVComplexUnit* at = &unit;
    // The limit ends a walk into a loop that does not contain the unit itself, such as A held by
    // B, B by C and C by B. Such a unit counts as carried after 64 hops.
    for (int guard = 0; guard < 64; ++guard) {
        const ZVComplexUnit* holder = at->mHolder.Get();
        // At the end of the chain the unit is carried if at least one hop was made. A unit with no
        // holder is still at itself and gives false; one inside a ship stops at the ship and gives
        // true.
        if (holder == nullptr) return at != &unit;
        if (holder == &unit) return false;
        at = holder;
    }
    return true;
}

// ---- area effect ----

void ZVAreaEffectFunctor::ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    ShowAffectedEffect(unit, calamity);
}

void ZVAreaEffectFunctor::RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    RemoveAffectedStatus(unit, calamity);
}

// Steps gathered in one advance are dealt as one hit: 5 a step over 3 steps gives a base of 15.
// The base then goes through one of three ways: scaled by attack, left plain, or put through the
// attacking class's damage rule.
int32_t ZVAreaEffectFunctor::GetStepDamage(const ZVComplexUnit& unit, const ZVCalamity& calamity) const
{
    if (mSteps == 0) return 0;
    const int32_t base = mAmountPerStep * int32_t(mSteps);
    // The attack is that of the unit being hurt, not the caster's, and the result is rounded to
    // the nearest: a base of 10 at attack 1.25 gives 13. Factor and armour play no part on this
    // way.
    if (mScaleByAttack) return int32_t(std::floor(float(base) * unit.GetAttack() + 0.5f));
    const uint32_t id = calamity.GetCalamityClass()->mType;
    // Ids 56, 57 and 107, and calamities without a caster, deal the plain base even if a tied unit
    // class could be found.
    if (calamity.GetCasterUnit() == nullptr || id == 56 || id == 57 || id == 107) return base;
    const ZVUnitClass* attacker = AttackerClass(calamity);
    if (attacker == nullptr || base <= 0 || unit.GetClass() == nullptr) return base;
    // The damage rule of a hit of the attacking class: its factor against
    // the unit's class, less the unit's armour against its attack type.
    const float m = ZVUnitClass::GetDamageFactor(*unit.GetClass(), attacker->mAmmunitionType, attacker->mDamageType);
    // Written as a negated comparison so that a factor that is not a number also falls back to the
    // base, as zero and negative ones do.
    if (!(m > 0.0f)) return base;
    // Rounded down, unlike the attack scaling: a base of 10, factor 1.5 and armour 2 give 13.
    // Armour can bring the result to zero or below, which UpdateUnit then drops.
    return int32_t(std::floor(float(base) * m - ZVUnitClass::GetArmour(unit, attacker->mDamageType)));
}

void ZVAreaEffectFunctor::UpdateUnit(ZVComplexUnit& unit, float, ZVCalamity& calamity)
{
    const int32_t amount = GetStepDamage(unit, calamity);
    // A result of exactly 1 is dropped as well, not only zero and negative ones.
    if (amount <= 1) return;
    const int32_t before = unit.mHitPoints;
    Damage(unit, amount, calamity, mDamageMode);
    const uint32_t id = calamity.GetCalamityClass()->mType;
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    // A kill is counted only when this very hit took the unit from above 0 to 0 or less, so a
    // member that stays in the group with no hit points is not counted again. Units of the
    // caster's own owner do not count.
    if (before > 0 && unit.mHitPoints <= 0 && caster != nullptr && (id == 56 || id == 57 || id == 107) &&
        unit.GetOwner() != caster->GetOwner())
        caster->mKillCount = uint16_t(caster->mKillCount + 1);
}

// ---- one-time area effect ----

namespace {

// The player a strike is counted for: the caster's owner, or 0.
uint32_t CasterPlayerNumber(const ZVCalamity& calamity)
{
    const ZVComplexUnit* caster = calamity.GetCasterUnit();
    // The cast gives null both for a missing owner and for an owner that is not a ZVPlayer; either
    // way the strike is counted for player 0.
    const auto* owner = caster != nullptr ? dynamic_cast<const ZVPlayer*>(caster->GetOwner()) : nullptr;
    return owner != nullptr ? uint32_t(owner->GetPlayerNumber()) : 0u;
}

} // namespace

// Strikes repeat because one strike may take less than its nominal amount. If a unit of 100 hit
// points loses 40 a strike, it goes 60, 20, -20 and the result is 3.
uint32_t ZVAEOneTimeFunctor::StrikeDown(ZVComplexUnit& unit, ZVComplexUnit* attacker, uint32_t playerNumber,
                                        int64_t strike)
{
    // A strike above the largest 32-bit damage is the largest.
    const int32_t amount = int32_t(std::clamp<int64_t>(strike, 0, INT32_MAX));
    uint32_t strikes = 0;
    while (unit.mHitPoints > 0) {
        const int32_t before = unit.mHitPoints;
        unit.TakeDamage(attacker, amount, playerNumber, false, false);
        ++strikes;
        // Without this the loop would never end for a unit that takes no damage, or for a strike
        // clamped to 0. The strike without effect is still in the count returned.
        if (unit.mHitPoints == before) break;
    }
    return strikes;
}

namespace {

// The variant entry of the harvest calamities' resource factor.
constexpr size_t kHarvestFactorEntry = 63;
// The class flag (unit set) of units a strike of id 65 pushes away.
constexpr uint32_t kPushedBySet = 331;
// The state a halting calamity puts its units in.
constexpr int32_t kHaltedState = 5000;
// The state a unit's mana may not be taken in.
constexpr int32_t kManaKeptState = 2017;

// The game variant's resource factor of the harvest calamities (0 without
// rules).
float HarvestFactor() { return ZVDbGetRulesFloat(gWorld.mGameOptions.mGameVariant, kHarvestFactorEntry, 0.0f); }

// The caster class's speed value, or 0 without a caster.
float CasterSpeedValue(const ZVCalamity& calamity)
{
    const ZVComplexUnit* caster = calamity.GetCasterUnit();
    return caster != nullptr && caster->GetClass() != nullptr ? caster->GetClass()->mCalamitySpeedValue : 0.0f;
}

// Ids 86 and 98 are one family: they set the same status bit.
uint32_t FamilyOf(uint32_t id) { return id == 98 ? 86u : id; }

// Whether another running calamity of the same id (or family) holds the
// unit: of the calamities that change a factor, only one at a time does.
bool HeldByAnotherOfItsId(const ZVCalamity& calamity, const ZVComplexUnit& unit)
{
    // The family is compared instead of the id, so a running 98 counts as another holder for an 86
    // and the other way round.
    const uint32_t family = FamilyOf(calamity.GetCalamityClass()->mType);
    for (const auto& other : ZVCalamityManager::GetSingleton().GetActiveCalamities()) {
        const ZVCalamityClass* c = other != nullptr ? other->GetCalamityClass() : nullptr;
        // The asking calamity is left out, so the answer is the same whether or not its own group
        // already, or still, lists the unit. That lets both joining and leaving use this test.
        if (other.get() == &calamity || c == nullptr || FamilyOf(c->mType) != family) continue;
        if (c->IsAffectingUnit(*other, unit)) return true;
    }
    return false;
}

// The owner's record of a unit state change.
void RecordStateChange(ZVComplexUnit& unit, int32_t kind)
{
    // Nothing is recorded for a unit whose owner is not a ZVPlayer. Both kinds of record, halting
    // and release, carry the halted state.
    if (auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner()))
        owner->AddUnitStateChange(ZVPUnitStateChange(kind, &unit, kHaltedState));
}

// The strike of id 65 pushes the unit away from the caster by the caster
// class's push.
void PushAway(ZVComplexUnit& unit, const ZVComplexUnit& caster)
{
    const GE3DPoint from = caster.GetPosition3D(), at = unit.GetPosition3D();
    const float dx = at.GetX() - from.GetX(), dy = at.GetY() - from.GetY();
    const float length = std::sqrt(dx * dx + dy * dy);
    // A unit at the caster's own point has no way to be pushed.
    if (!(length > 0.0f) || caster.GetClass() == nullptr) return;
    // Dividing by the distance makes the impulse as strong as the class's value however far away
    // the unit stands. With an offset of (3, 4) and a strength of 10 the length is 5, the push 2
    // and the impulse (6, 8). Height plays no part.
    const float push = caster.GetClass()->mKnockBackStrength / length;
    const uint32_t kinds[4] = {1, 3, 2, 0};
    unit.ApplyImpulse(GEVector(dx * push, dy * push, 0.0f), GEVector(0.0f, 0.0f, 0.0f), at, kinds, true, true);
}

} // namespace

// A case that breaks early leaves the unit's values alone but still reaches the event at the end,
// as show stays true. Only the mana case hides the event; lasting is turned off for changes that
// are done in one go and have nothing to hold.
void ZVAEOneTimeFunctor::ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    const uint32_t id = calamity.GetCalamityClass()->mType;
    ZVComplexUnit* full = unit.GetComplexUnit();
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    bool show = true, lasting = true;
    switch (id) {
    case 6:
    case 100:
        // No attacking unit is named, but the strikes are still counted for the caster's player.
        // Maximum hit points are used as the strike, not the present ones.
        StrikeDown(unit, nullptr, CasterPlayerNumber(calamity), unit.GetMaxHitPoints());
        lasting = false;
        break;
    case 12:
        if (full != nullptr) full->mCalamityMarks.mMark12 = 1;
        break;
    case 14:
    case 20:
    case 21:
    case 22:
    case 89:
        // A count and not a flag, since several of these ids may hold the unit together and each
        // takes off only its own share.
        if (full != nullptr) ++full->mCalamityMarks.mAfflictions;
        break;
    case 34:
    case 82:
        if (full != nullptr) full->SetFlagR(true);
        break;
    case 40:
        if (full != nullptr) full->SetCalamityMark(true);
        break;
    case 41:
    case 94: {
        const ZVUnitClassUpgrade* stats = full != nullptr ? full->GetStats() : nullptr;
        // Needs the unit's own stats to show a mana pool; otherwise the event stays hidden, so a
        // unit that had nothing to lose shows no effect.
        if (stats != nullptr && stats->mMaxMana > 0 && full->GetStateCode() != kManaKeptState) {
            full->mAbilityPoints = 0;
            lasting = false;
        } else {
            show = false;
        }
        break;
    }
    case 43:
        // The mark lets the primary value in once. A second calamity 43 that joins while it is set
        // changes neither the count nor the factor.
        if (full != nullptr && full->mCalamityMarks.mMark43 == 0) {
            full->mCalamityMarks.mMark43 = 1;
            ++full->mCalamityMarks.mCount43;
            full->mCountdownTimeFactor += mPrimaryValue;
        }
        break;
    case 53:
        if (full != nullptr) {
            full->mCalamityMarks.mMark53 = 1;
            full->mFlags.Set(13);
        }
        break;
    case 55:
    case 87:
        if (full != nullptr) {
            full->StopAllGoals();
            // The state is set before the handler runs, so the handler already finds the unit in
            // state 5000.
            full->SetState(kHaltedState);
            full->RunStateHandler();
            ++full->mCalamityMarks.mHaltCount;
            RecordStateChange(*full, ZVPUnitStateChange::kNotify);
        }
        break;
    case 65: {
        ZVUnit* wall = nullptr;
        int32_t x = 0, y = 0;
        // The test needs a caster to draw the line from; without one the damage is dealt directly,
        // with no attacker and for player 0, and nothing is pushed. A blocked strike neither hurts
        // nor pushes.
        if (caster != nullptr && ZVUUFindLineOfFireBlock(*caster, unit, wall, x, y)) break;
        unit.TakeDamage(caster, mCalamityValue, CasterPlayerNumber(calamity), false, false);
        if (caster != nullptr && full != nullptr && unit.GetClass() != nullptr &&
            unit.GetClass()->IsInUnitSet(kPushedBySet))
            PushAway(*full, *caster);
        break;
    }
    case 68:
    case 106:
        if (full != nullptr) full->SetFlagM(true);
        break;
    case 69:
        if (full == nullptr) break;
        // A unit already slowed keeps the speed it has, whatever this caster's value; its effect
        // is taken off and shown anew.
        if (full->mCalamityMarks.mSlowCount > 0) {
            RemoveAffectedStatus(unit, calamity);
            ShowAffectedEffect(unit, calamity);
        } else if (caster != nullptr) {
            // Without a caster there is no speed value to give: it only
            // counts.
            full->mSpeedFactorD = CasterSpeedValue(calamity);
        }
        // Counted even when no speed was given, so that the matching step down in RemoveFromUnit
        // stays balanced.
        ++full->mCalamityMarks.mSlowCount;
        break;
    case 70:
        if (full != nullptr) full->SetHaltB(true);
        break;
    case 73:
        if (full == nullptr) break;
        // The pace is shared with the noble charge (the first sets it, the
        // last gives it back); the blows are the war cry's own: strengthened
        // unless another war cry holds the unit, so that a noble charge
        // under way neither keeps them from it nor leaves them weakened.
        if (!HeldByAnotherOfItsId(calamity, unit)) full->mAttackFactor *= float(mCalamityValue) * 0.01f;
        if (full->mCalamityMarks.mSlowCount == 0)
            full->mSpeedFactorD = full->GetClass() != nullptr ? full->GetClass()->mCalamitySpeedValue : 1.0f;
        ++full->mCalamityMarks.mSlowCount;
        break;
    case 77:
    case 91: {
        const ZVUnitClass* c = unit.GetClass();
        if (c != nullptr) {
            // Share of the class's full amount, not of what the resource still holds, rounded to
            // the nearest: a harvest factor of 0.25, a full amount of 300 and a resource factor of
            // 1 give 75.
            const float n = std::floor(HarvestFactor() * float(c->mResourceAmount) * mResourceFactor + 0.5f);
            // Below 1 nothing is added. The float is capped before the cast, as one too large for
            // the integer has no defined result, and the sum is made in 64 bits: 1,000,000,000
            // plus 2,000,000,000 is then held to the largest 32-bit value instead of overflowing.
            if (n >= 1.0f) unit.mResourceAmount = int32_t(std::min<int64_t>(int64_t(unit.mResourceAmount) +
                                                                               int64_t(std::min(n, 2.0e9f)),
                                                                           INT32_MAX));
        }
        lasting = false;
        break;
    }
    case 78: {
        // Without a caster, or while another calamity 78 holds the unit,
        // nothing changes; the factor given is kept so that it is taken
        // back exactly once.
        const float v = CasterSpeedValue(calamity);
        // A kept factor other than 0 means the unit already has its change. The speed value must
        // be above 0 because leaving multiplies by its inverse.
        if (full == nullptr || caster == nullptr || !(v > 0.0f) || full->mCalamityMarks.mAttackRateFactor != 0.0f ||
            HeldByAnotherOfItsId(calamity, unit))
            break;
        // An attack factor that already equals the value is left as it is; the kept factor then
        // stays 0, and leaving takes nothing back.
        if (full->mAttackFactor != v) {
            full->mAttackFactor *= v;
            full->mCalamityMarks.mAttackRateFactor = v;
        }
        break;
    }
    case 86:
    case 98:
        // Bit 21 says that the change is in force. A calamity value of 0 is refused, since it
        // would wipe out the attack factor and could not be divided out again.
        if (full == nullptr || full->mFlags.Test(21) || mCalamityValue == 0 || HeldByAnotherOfItsId(calamity, unit))
            break;
        full->mFlags.Set(21);
        full->mAttackFactor *= float(mCalamityValue) * 0.01f;
        full->mSpeedFactorC += mSecondaryValue;
        // What was given is kept on the unit because another calamity of the family, with other
        // values, may be the last to leave. If an 86 gave 150 percent and a 98 leaves last, 150 is
        // still what is divided out.
        full->mCalamityMarks.mFrenzyValue = mCalamityValue;
        full->mCalamityMarks.mFrenzySpeed = mSecondaryValue;
        break;
    default:
        break;
    }
    uint32_t kind = 0;
    if (!ZVCalamity::GetAffectedEventKind(id, kind)) return;
    if (full != nullptr) {
        if (show) full->CreateEvent(kind, 0, full->mAttachedTo.Get(), false, lasting);
    } else {
        unit.CreateEvent(kind, 0, nullptr, false, lasting);
    }
}

// Undoes the held changes id by id, then takes the status off. Strikes, lost mana and harvested
// amounts have no case here, as they are final.
void ZVAEOneTimeFunctor::RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    const uint32_t id = calamity.GetCalamityClass()->mType;
    ZVComplexUnit* full = unit.GetComplexUnit();
    if (full != nullptr) {
        ZVUnitCalamityMarks& marks = full->mCalamityMarks;
        switch (id) {
        case 12:
            marks.mMark12 = 0;
            break;
        case 14:
        case 20:
        case 21:
        case 22:
        case 89:
            // The test keeps the count from going below zero on a removal without a matching join.
            if (marks.mAfflictions > 0) --marks.mAfflictions;
            break;
        case 40:
            full->SetCalamityMark(false);
            break;
        case 43:
            if (marks.mMark43 != 0) {
                marks.mMark43 = 0;
                if (marks.mCount43 > 0) --marks.mCount43;
                full->mCountdownTimeFactor -= mPrimaryValue;
            }
            break;
        case 53: {
            ZVCalamity* other = nullptr;
            // While the manager finds another calamity on the unit, the mark and both flags stay
            // as they are; only the status below is removed.
            if (ZVCalamityManager::GetSingleton().FindOtherCalamityAffectingUnit(&calamity, unit, other)) break;
            const ZVUnitClassUpgrade* stats = full->GetStats();
            // The shift binds before the mask, so this reads one bit of the movement mask. A unit
            // without stats counts as no forest walker and gets flag 3.
            const bool forestWalker = stats != nullptr && (stats->mMovementMask >> kzvForestWalkingBit & 1u) != 0;
            if (!forestWalker) full->mFlags.Set(3);
            full->mFlags.Clear(13);
            marks.mMark53 = 0;
            break;
        }
        case 55:
        case 87:
            // Leaving lowers the count and tells the owner; the unit's state itself is not changed
            // here.
            if (marks.mHaltCount > 0) --marks.mHaltCount;
            RecordStateChange(*full, ZVPUnitStateChange::kSetState);
            break;
        case 65:
            full->mFlags.Clear(6);
            break;
        case 69:
            if (marks.mSlowCount <= 0) break;
            // Ids 69 and 73 share this count, so whichever leaves last gives the speed back. With
            // two holders the first to go takes it from 2 to 1 and the unit stays at its pace.
            if (--marks.mSlowCount == 0) full->mSpeedFactorD = 1.0f;
            break;
        case 73:
            if (marks.mSlowCount <= 0) break;
            // The blows come back with the last war cry even if the shared count is still above
            // zero, because a calamity 69 may still hold the pace. At 150 percent a factor of 1.5
            // returns to 1.
            if (!HeldByAnotherOfItsId(calamity, unit))
                full->mAttackFactor = full->mAttackFactor * 100.0f / float(mCalamityValue);
            if (--marks.mSlowCount == 0) full->mSpeedFactorD = 1.0f;
            break;
        case 78: {
            const float v = marks.mAttackRateFactor;
            // While another 78 holds the unit, the factor and its kept copy stay, and the later
            // one to leave takes them back. A factor doubled by a value of 2 is halved again.
            if (!(v > 0.0f) || HeldByAnotherOfItsId(calamity, unit)) break;
            full->mAttackFactor = full->mAttackFactor * (1.0f / v);
            marks.mAttackRateFactor = 0.0f;
            break;
        }
        case 86:
        case 98:
            if (!full->mFlags.Test(21) || HeldByAnotherOfItsId(calamity, unit)) break;
            if (marks.mFrenzyValue != 0) {
                full->mAttackFactor = full->mAttackFactor * (100.0f / float(marks.mFrenzyValue));
                full->mSpeedFactorC -= marks.mFrenzySpeed;
            }
            // Cleared together with bit 21, so the next calamity of the family finds the unit free
            // and stores its own values.
            marks.mFrenzyValue = 0;
            marks.mFrenzySpeed = 0.0f;
            full->mFlags.Clear(21);
            break;
        default:
            break;
        }
    }
    uint32_t kind = 0;
    if (!ZVCalamity::GetAffectedEventKind(id, kind)) return;
    if (full != nullptr)
        full->RemoveStatus(int32_t(kind));
    else
        unit.RemoveStatus(int32_t(kind));
}

// ---- leprosy ----

void ZVLeprosyFunctor::ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    ShowAffectedEffect(unit, calamity);
}

void ZVLeprosyFunctor::RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    RemoveAffectedStatus(unit, calamity);
}

void ZVLeprosyFunctor::UpdateUnit(ZVComplexUnit& unit, float, ZVCalamity& calamity)
{
    if (mSteps == 0) return;
    // Capped at one less than the present hit points: 5 a step over 3 steps asks for 15, but a
    // unit with 10 gets 9. With 2 or fewer left the amount is at most 1 and the next line deals
    // nothing.
    const int32_t amount = std::min(mDamagePerStep * int32_t(mSteps), unit.mHitPoints - 1);
    if (amount > 1) Damage(unit, amount, calamity, mDamageMode);
}

// ---- fire ----

bool ZVFireFunctor::CanAffect(const ZVCalamity* calamity, const ZVComplexUnit& unit) const
{
    if (!PassesAreaEffectTest(unit)) return false;
    // Only id 84 asks more than the unit set. With a null calamity the id is not known, and the
    // unit set alone decides.
    if (calamity == nullptr || calamity->GetCalamityClass() == nullptr || calamity->GetCalamityClass()->mType != 84)
        return true;
    // The class needs no test here, because PassesAreaEffectTest has already refused units without
    // one.
    return (unit.GetClass()->mMovementDomain & kzvDomainWater) != 0 || unit.IsSubmerged();
}

void ZVFireFunctor::ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    // Rounded to the nearest: 25 percent of 75 maximum hit points is 18.75 and gives 19.
    const int32_t amount =
        int32_t(std::floor(float(mIgnitionDamagePercent) * 0.01f * float(unit.GetMaxHitPoints()) + 0.5f));
    if (FireHoldsUnits(calamity)) HoldFromDeletion(unit, true);
    // The hold comes before this test, so a carried unit is held from deletion though it does not
    // ignite. Ignition happens only on joining; if the unit gets out later, UpdateUnit deals it
    // the step damage alone.
    if (ZVComplexUnit* full = unit.GetComplexUnit(); full != nullptr && IsCarried(*full)) return;
    Damage(unit, amount, calamity, mDamageMode);
    ShowAffectedEffect(unit, calamity);
}

void ZVFireFunctor::RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    if (FireHoldsUnits(calamity)) HoldFromDeletion(unit, false);
    RemoveAffectedStatus(unit, calamity);
}

void ZVFireFunctor::UpdateUnit(ZVComplexUnit& unit, float, ZVCalamity& calamity)
{
    // Renewed before the step test, so it happens in advances without a step too.
    if (FireHoldsUnits(calamity)) HoldFromDeletion(unit, true);
    if (mSteps == 0) return;
    if (ZVComplexUnit* full = unit.GetComplexUnit(); full != nullptr && IsCarried(*full)) return;
    Damage(unit, mDamagePerStep * int32_t(mSteps), calamity, mDamageMode);
}

// ---- plague ----

bool ZVPlagueFunctor::CanAffect(const ZVCalamity*, const ZVComplexUnit& unit) const
{
    // Trees still planted or growing (ids 63 and 90) have no growth state
    // on a unit here: every tree is grown.
    return PassesAreaEffectTest(unit);
}

void ZVPlagueFunctor::ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    HoldFromDeletion(unit, true);
    // A resource gets its event straight on the unit and with its own kind; other units get the
    // kind of the calamity id through their full unit. RemoveFromUnit must make the same choice to
    // take off the right status.
    if (IsResourceClass(unit))
        unit.CreateEvent(kzvPlagueResourceEvent, 0, nullptr, false, true);
    else
        ShowAffectedEffect(unit, calamity);
}

void ZVPlagueFunctor::RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    HoldFromDeletion(unit, false);
    // An empty resource is passed over at the end, because UpdateUnit already took its status off
    // in the step that used it up.
    if (!IsResourceClass(unit))
        RemoveAffectedStatus(unit, calamity);
    else if (unit.mResourceAmount != 0)
        unit.RemoveStatus(int32_t(kzvPlagueResourceEvent));
}

void ZVPlagueFunctor::UpdateUnit(ZVComplexUnit& unit, float, ZVCalamity& calamity)
{
    // Held at every step, whatever the step did (a unit taken over or
    // unfrozen while plagued is held again).
    HoldFromDeletion(unit, true);
    if (mSteps == 0) return;
    const int32_t amount = mDamagePerStep * int32_t(mSteps);
    if (!IsResourceClass(unit)) {
        Damage(unit, amount, calamity, mDamageMode);
        return;
    }
    // A class with a duration of exactly 0 leaves resources untouched, while other units are hurt
    // whatever the duration.
    if (calamity.GetCalamityClass()->mDurationMs == 0.0f || unit.mResourceAmount == 0) return;
    // True in the step that uses the resource up: with 10 left and 10 taken, 0 remains. The turn
    // and the removal of the status therefore happen before the amount is consumed.
    if (unit.mResourceAmount - amount < 1) {
        // The exhausted resource turns away from the calamity.
        const GE3DPoint& from = calamity.mTargetLocation;
        const GE3DPoint& to = unit.GetPosition3D();
        // The angle from atan2 lies between minus and plus half a turn, so adding kPi brings it to
        // between 0 and a full turn. A unit straight along +y from the target location gets 0 plus
        // kPi.
        float heading = std::atan2(-(to.GetX() - from.GetX()), to.GetY() - from.GetY()) + kPi;
        if (heading < 0.0f) heading += kTwoPi;
        // A full turn is folded to 0, which keeps the heading at 0 or above and below kTwoPi.
        if (heading >= kTwoPi) heading -= kTwoPi;
        unit.mHeading = heading;
        unit.RemoveStatus(int32_t(kzvPlagueResourceEvent));
    }
    unit.ConsumeResource(amount);
}

// ---- player effect ----

namespace {

// Joining and leaving both ask this, so a begin is made for the same ids as an end and the owner's
// count can balance.
bool CountsInstantConversion(const ZVCalamity& calamity)
{
    const uint32_t id = calamity.GetCalamityClass()->mType;
    return id == 66 || id == 92;
}

} // namespace

void ZVPlayerEffectFunctor::ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    if (!CountsInstantConversion(calamity)) return;
    // A member whose owner is not a ZVPlayer is counted for no one.
    if (auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner())) owner->BeginInstantConversion();
}

void ZVPlayerEffectFunctor::RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity)
{
    if (!CountsInstantConversion(calamity)) return;
    if (auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner())) owner->EndInstantConversion();
}
