/*
 * Drives sub-group units that win enemy units over instead of only fighting them. Two free checks
 * decide whether a unit may convert or use its power on a target, and the behaviours use them to
 * filter what the base class chooses. A choice then passes to ConvertChosen, which records it as
 * the unit's target and has the sub-group issue the attack. The plain priest needs a convertible
 * target throughout, while the crusader falls back to ordinary attacks and rates targets with its
 * own score.
 */
#include "halvenmoor/ai/tactics/ZVCPASGUPriest.h"

#include <algorithm>
#include <array>

#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

using zvcpsg::SquaredDistance2D;
using zvcpsg::TargetUnit;

namespace {

// The behaviour state of a conversion.
constexpr int32_t kConvertState = 2004;
// Class flags: converters, wall pieces.
constexpr uint32_t kConverterFlag = 23, kWallFlag = 26;
// Families: soft targets, quick attackers, casters.
constexpr uint32_t kSoftFamily = 3, kQuickFamily = 10, kCasterFamily = 20;
// The unit-targeting table's threat normaliser.
constexpr size_t kThreatNormalizer = 9;

bool Favours(const ZVUnitClass& c, uint32_t family)
{
    // Family 0 counts as no family, so it never matches, even if the class's list holds a 0.
    if (family == 0) return false;
    return std::find(c.mFavouredTargetFamilies.begin(), c.mFavouredTargetFamilies.end(), int32_t(family)) !=
           c.mFavouredTargetFamilies.end();
}

float AreaEffectRadius(const ZVComplexUnit& unit)
{
    // Current stats take precedence over the class, whose value serves only when the unit has no
    // stats.
    if (unit.GetStats() != nullptr) return unit.GetStats()->mAreaEffect;
    return unit.GetClass() != nullptr ? unit.GetClass()->mAreaEffect : 0.0f;
}

// The threat normaliser of the range class's row (0 without the table's
// three rows).
float ThreatNormalizer(int32_t rangeClass)
{
    std::array<int32_t, 10> row{};
    // The row count check covers the range classes 0 to 2 that the crusader's score passes in.
    if (ZVAIUnitTargetingTable::GetRowCount() < 3 || !ZVAIUnitTargetingTable::GetRow(size_t(rangeClass), row))
        return 0.0f;
    return float(row[kThreatNormalizer]);
}

} // namespace

// Looser than ZVCPCanConvert: a class with the power ability passes without a conversion rate, and
// ownership is not looked at here. The class's CanConvertUnit has the last word, and its busy
// answer is dropped.
bool ZVCPCanUsePowerOn(const ZVComplexUnit& unit, const ZVComplexUnit* target)
{
    const ZVUnitClass* c = unit.GetClass();
    if (target == nullptr || c == nullptr) return false;
    // The unit's current stats carry its conversion power.
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    const float rate = stats != nullptr ? stats->mConversionRate : 0.0f;
    if (rate == 0.0f && c->mHasPowerAbility == 0) return false;
    bool busy = false;
    return c->CanConvertUnit(unit, *target, busy);
}

// Needs a nonzero conversion rate in the current stats and a target owned by another player
// towards whom the stance is not 0. Unowned targets are refused before CanConvertUnit is asked.
bool ZVCPCanConvert(const ZVComplexUnit& unit, const ZVComplexUnit* target)
{
    const ZVUnitClass* c = unit.GetClass();
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    if (target == nullptr || c == nullptr || stats == nullptr || stats->mConversionRate == 0.0f) return false;
    const RTSPlayer* mine = unit.GetOwner();
    const RTSPlayer* theirs = target->GetOwner();
    if (theirs == nullptr || theirs == mine || ZVGetStance(mine, theirs) == 0) return false;
    bool busy = false;
    return c->CanConvertUnit(unit, *target, busy);
}

// ---- the priest ----

ZVCPASGUPriest::ZVCPASGUPriest(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup)
    : ZVCPASGUPriest(unit, subGroup, kzvcpBehaviourPriest)
{
}

// The derived kinds come through here too, differing only in the constant they pass. It is
// assigned after the base constructor has run, so it replaces any kind set there.
ZVCPASGUPriest::ZVCPASGUPriest(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup, uint32_t kind)
    : ZVCPAttackSubGroupUnit(unit, subGroup)
{
    mBehaviourKind = kind;
}

// Filters the base choice: a conversion that fails ZVCPCanConvert becomes null, while a choice not
// meant as a conversion passes unchanged. Null makes the priest keep its current target and the
// crusader attack normally.
const ZVCPASTargetUnit* ZVCPASGUPriest::ChooseTarget(bool stopEarly, U2DPoint<long>& tile, bool& convert)
{
    const ZVCPASTargetUnit* chosen = ZVCPAttackSubGroupUnit::ChooseTarget(stopEarly, tile, convert);
    if (chosen == nullptr || !convert) return chosen;
    const ZVComplexUnit* unit = GetUnit();
    return unit != nullptr && ZVCPCanConvert(*unit, TargetUnit(*chosen)) ? chosen : nullptr;
}

// Returns false only when the choice, unit or sub-group is missing. True does not prove that an
// order was given: a class without the conversion state, or an order already running, also returns
// true.
bool ZVCPASGUPriest::ConvertChosen(const ZVCPASTargetUnit* chosen, const U2DPoint<long>& tile, bool convert)
{
    ZVComplexUnit* unit = GetUnit();
    ZVCPAttackSubGroup* s = GetSubGroup();
    if (chosen == nullptr || unit == nullptr || s == nullptr) return false;
    const ZVUnitClass* c = unit->GetClass();
    ZVComplexUnit* t = TargetUnit(*chosen);
    if (c == nullptr || c->GetStateByCode(kConvertState) == nullptr || t == nullptr) return true;
    // An attack goal already aimed at this target is left running rather than issued again. If the
    // goal has since changed, the same target is ordered anew.
    if (t == GetTarget()) {
        const auto* goal = dynamic_cast<const ZVUGAttackUnit*>(unit->GetCurrentGoal());
        if (goal != nullptr && goal->GetTarget() == t) return true;
    }
    ClearTarget();
    SetTarget(t);
    s->AttackTarget(*this, t, tile, convert);
    return true;
}

void ZVCPASGUPriest::AttackBestTarget(uint32_t)
{
    // ChooseTarget may rewrite both locals. ConvertChosen takes the tile by reference, so it sees
    // the chosen tile.
    bool convert = true;
    U2DPoint<long> tile(0, 0);
    // Without a conversion choice the current target (if any) stays.
    ConvertChosen(ChooseTarget(false, tile, convert), tile, true);
}

bool ZVCPASGUPriest::CanAttackTarget(const ZVComplexUnit& target, bool whenAssigning, bool counterpartOnly) const
{
    const ZVComplexUnit* unit = GetUnit();
    return ZVCPAttackSubGroupUnit::CanAttackTarget(target, whenAssigning, counterpartOnly) && unit != nullptr &&
           ZVCPCanConvert(*unit, &target);
}

// Gives the share of hit points left, so healthier targets rate higher: 30 of 120 gives 0.25,
// worth 2 points at the crusader's weight of 8.
float ZVCPASGUPriest::GetTargetDamageFactor(const ZVCPASTargetUnit& record) const
{
    const ZVComplexUnit* t = TargetUnit(record);
    if (t == nullptr) return 0.0f;
    const int32_t most = t->GetMaxHitPoints();
    if (most <= 0) return 0.0f;
    return std::min(1.0f, float(t->mHitPoints) / float(most));
}

bool ZVCPASGUPriest::CanConvertTarget(const ZVCPASTargetUnit& record) const
{
    const ZVComplexUnit* unit = GetUnit();
    return unit != nullptr && ZVCPCanConvert(*unit, TargetUnit(record));
}

// ---- the mech priest ----

ZVCPASGUMechPriest::ZVCPASGUMechPriest(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup)
    : ZVCPASGUPriest(unit, subGroup, kzvcpBehaviourMechPriest)
{
}

// ---- the crusader ----

ZVCPASGUCrusader::ZVCPASGUCrusader(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup)
    : ZVCPASGUPriest(unit, subGroup, kzvcpBehaviourCrusader)
{
}

// Converts when the choice is a conversion; otherwise the base attack takes over, so the unit
// still fights when nothing can be won over.
void ZVCPASGUCrusader::AttackBestTarget(uint32_t now)
{
    bool convert = true;
    U2DPoint<long> tile(0, 0);
    const ZVCPASTargetUnit* chosen = ChooseTarget(false, tile, convert);
    if (chosen == nullptr || !convert) {
        ZVCPAttackSubGroupUnit::AttackBestTarget(now);
        return;
    }
    ConvertChosen(chosen, tile, convert);
}

// Either route is enough here, whereas the priest demands both the base check and a possible
// conversion.
bool ZVCPASGUCrusader::CanAttackTarget(const ZVComplexUnit& target, bool whenAssigning, bool counterpartOnly) const
{
    const ZVComplexUnit* unit = GetUnit();
    return ZVCPAttackSubGroupUnit::CanAttackTarget(target, whenAssigning, counterpartOnly) ||
           (unit != nullptr && ZVCPCanUsePowerOn(*unit, &target));
}

// Adds weighted terms into one sum, then scales it for harmless buildings, range and crowding. The
// scaling must come last, as it acts on the whole sum. Rejected targets return 0.
float ZVCPASGUCrusader::ScoreTargetForKind(const ZVCPASTargetUnit& record)
{
    const ZVComplexUnit* tp = TargetUnit(record);
    const ZVComplexUnit* up = GetUnit();
    if (tp == nullptr || up == nullptr || tp->GetClass() == nullptr || up->GetClass() == nullptr) return 0.0f;
    const ZVComplexUnit& t = *tp;
    const ZVComplexUnit& u = *up;
    const ZVUnitClass& tc = *t.GetClass();
    const ZVUnitClass& uc = *u.GetClass();
    const ZVCPAttackSubGroup* group = GetSubGroup();
    const uint32_t ownFamily = ZVCPIClassFacts::AIFamily(uc);
    const uint32_t theirFamily = ZVCPIClassFacts::AIFamily(tc);

    // 1. Only what it can win over, and only what is worth more than itself
    // or of a family it goes after.
    if (!CanConvertTarget(record)) return 0.0f;
    if (ZVCPIClassFacts::CostValue(tc) <= ZVCPIClassFacts::CostValue(uc) && !Favours(uc, theirFamily)) return 0.0f;
    // 2. What its attack does to the armour.
    const float damage = GetToHitAgainst(t);
    if (damage <= 0.0f) return 0.0f;
    float s = 9.0f * damage;
    // 3. Threat, by the range class's row; a row without a positive
    // normaliser adds nothing.
    const float range = u.GetRange();
    int32_t k = 1;
    // Reaches are squared to match the squared distance: 256, 400 and 576 stand for 16, 20 and 24.
    float reach = 400.0f;
    if (uc.mContactWeapon != 0) {
        k = 0;
        reach = 256.0f;
    } else if (range > u.GetLineOfSight() + 0.5f) {
        k = 2;
        reach = 576.0f;
    }
    const float n = ThreatNormalizer(k);
    // Full marks come at three times the normaliser: with 50, a threat of 75 adds 10 and 150 or
    // more adds 20.
    if (n > 0.0f) s += std::min(20.0f, 20.0f * float(ThreatScore(record)) / (3.0f * n));
    // 4. Nearness.
    const float d = SquaredDistance2D(u, t);
    // At distance 10 with reach 400, d is 100 and this adds 15; at or beyond the reach it adds
    // nothing.
    s += 20.0f * (1.0f - std::min(1.0f, d / reach));
    // 5, 6. Value and health.
    s += 8.0f * std::min(1.0f, 0.5f * GetTargetValueRatio(record));
    s += 8.0f * GetTargetDamageFactor(record);
    // 7. Attack ratio.
    const float ourAttack = u.GetAttack(), theirAttack = t.GetAttack();
    // A target with twice our attack is held at 1.5 and adds 13.5. Skipping zero attacks also
    // avoids dividing by zero.
    if (ourAttack != 0.0f && theirAttack != 0.0f) s += 9.0f * std::clamp(theirAttack / ourAttack, 0.01f, 1.5f);
    // 8. Match-up and experience.
    const float v = GetMatchupFactor(record);
    s += 21.0f * v + std::min(1.0f, float(t.mTotalKills) / 12.0f);
    // 9. Splash, conversion, cargo and soft targets.
    if (AreaEffectRadius(t) > 1.0f) s += 5.0f;
    if (tc.mConversionRate != 0.0f || tc.mClassFlags.Test(kConverterFlag)) s += 10.0f;
    s += 5.0f * float(t.mCargo.size());
    if (theirFamily == kSoftFamily) s += 8.0f;
    // 10. The task's target player.
    const uint32_t targetPlayer = group != nullptr ? group->mTask.mTargetPlayer : 0;
    if (targetPlayer != 0 && dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(targetPlayer)) != nullptr) {
        const auto* owner = dynamic_cast<const ZVPlayer*>(t.GetOwner());
        if (owner != nullptr && (owner->GetPlayerNumber() == targetPlayer || owner->GetStance(targetPlayer) == 0))
            s += 10.0f;
    }
    // 11. A building that cannot fight back.
    if (tc.IsBuilding() && float(tc.mAttack) == 0.0f && !Favours(tc, ownFamily)) {
        // The sign decides the factor, so the target always rates worse: 50 drops to 20, while -10
        // drops to -14, or -21 for a wall.
        if (s >= 0.0f)
            s *= 0.4f;
        else
            s *= tc.mClassFlags.Test(kWallFlag) ? 2.1f : 1.4f;
    }
    // 12. Already in range.
    const bool inRange = d <= range * range;
    if (inRange) {
        if (uc.mContactWeapon != 0)
            s *= 1.1f;
        else if (s > 0.0f || (uc.mMovementDomain & kzvDomainWater) != 0)
            s *= ownFamily == kQuickFamily ? 6.75f : 1.4f;
    }
    // 13. Crowding: others of ours already at it.
    const uint32_t aimed = t.mAttackerCount;
    if (s != 0.0f && aimed > 0) {
        // Five attackers take off 34 percent, so 50 becomes 33; halved for quick units and casters
        // in range, it becomes 41.5.
        float f = 0.068f * float(aimed);
        if ((ownFamily == kQuickFamily || ownFamily == kCasterFamily) && inRange) f *= 0.5f;
        // Without the cap, 15 attackers would give 1.02 and turn a positive score negative. It
        // applies after the halving, so those units reach it later.
        f = std::min(f, 0.98f);
        s *= s > 0.0f ? 1.0f - f : 1.0f + f;
        if (s == 0.0f) s = 1.0f;
    }
    return s;
}
