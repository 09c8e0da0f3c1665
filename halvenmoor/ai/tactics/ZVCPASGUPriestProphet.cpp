/*
 * Decides for one unit, each time a target is wanted, between converting an enemy, casting a
 * calamity and plain fighting. AttackBestTarget runs the step: its draw fixes the order,
 * ChooseTarget narrows the base choice to units that ZVCPCanConvert accepts, and the subgroup is
 * then told to carry out the conversion. Casting comes from the inherited TryCastCalamity, whose
 * true result ends the step.
 */
#include "halvenmoor/ai/tactics/ZVCPASGUPriestProphet.h"

#include <algorithm>

#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using zvcpsg::Draw;

constexpr int32_t kConvertStateCode = 2004;
constexpr float kCastFirstAbove = 0.6f;

ZVComplexUnit* UnitOf(uint32_t id) { return id != 0 ? dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)) : nullptr; }

} // namespace

ZVCPASGUPriestProphet::ZVCPASGUPriestProphet(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup)
    : ZVCPASGUMilitaryMagician(unit, subGroup)
{
    mBehaviourKind = kzvcpBehaviourPriestProphet;
}

const ZVCPASTargetUnit* ZVCPASGUPriestProphet::ChooseTarget(bool stopEarly, U2DPoint<long>& tile, bool& convert)
{
    const ZVCPASTargetUnit* r = ZVCPAttackSubGroupUnit::ChooseTarget(stopEarly, tile, convert);
    // The flag is read after the base call, so a choice that comes back with convert cleared is
    // passed on without the conversion test.
    if (r == nullptr || !convert) return r;
    const ZVComplexUnit* unit = GetUnit();
    return unit != nullptr && ZVCPCanConvert(*unit, UnitOf(r->mUnitID)) ? r : nullptr;
}

void ZVCPASGUPriestProphet::AttackBestTarget(uint32_t now)
{
    // One draw: a cast first, or a conversion first and the cast after.
    bool castLater = false;
    // A draw of 0.8 tries the cast now and, should it fail, does not try again after the search; a
    // draw of 0.3 keeps the cast for when no conversion is found.
    if (Draw() > kCastFirstAbove) {
        if (TryCastCalamity(now)) return;
    } else {
        castLater = true;
    }
    ZVComplexUnit* unit = GetUnit();
    ZVCPAttackSubGroup* s = GetSubGroup();
    if (unit == nullptr || s == nullptr) return;
    bool convert = true;
    U2DPoint<long> tile(0, 0);
    const ZVCPASTargetUnit* r = ChooseTarget(false, tile, convert);
    if (r == nullptr || !convert) {
        if (castLater && TryCastCalamity(now)) return;
        if (unit->GetAttack() != 0.0f) ZVCPAttackSubGroupUnit::AttackBestTarget(now);
        return;
    }
    if (unit->GetClass() == nullptr || unit->GetClass()->GetStateByCode(kConvertStateCode) == nullptr) return;
    ZVComplexUnit* t = UnitOf(r->mUnitID);
    if (t == nullptr) return;
    // When the current goal already attacks this same unit, target and order are both left as they
    // are.
    if (t == GetTarget()) {
        const auto* goal = dynamic_cast<const ZVUGAttackUnit*>(unit->GetCurrentGoal());
        if (goal != nullptr && goal->GetTarget() == t) return;
    }
    ClearTarget();
    SetTarget(t);
    s->AttackTarget(*this, t, tile, convert);
}

bool ZVCPASGUPriestProphet::CanAttackTarget(const ZVComplexUnit& target, bool whenAssigning, bool counterpartOnly) const
{
    if (ZVCPASGUMilitaryMagician::CanAttackTarget(target, whenAssigning, counterpartOnly)) return true;
    const ZVComplexUnit* unit = GetUnit();
    return unit != nullptr && ZVCPCanUsePowerOn(*unit, &target);
}

float ZVCPASGUPriestProphet::GetTargetDamageFactor(const ZVCPASTargetUnit& record) const
{
    const ZVComplexUnit* t = UnitOf(record.mUnitID);
    if (t == nullptr || t->GetMaxHitPoints() <= 0) return 0.0f;
    // 30 of 40 hit points give 0.75; the cap holds a unit above its maximum at 1.
    return std::min(1.0f, float(t->mHitPoints) / float(t->GetMaxHitPoints()));
}

bool ZVCPASGUPriestProphet::CanConvertTarget(const ZVCPASTargetUnit& record) const
{
    const ZVComplexUnit* unit = GetUnit();
    return unit != nullptr && ZVCPCanConvert(*unit, UnitOf(record.mUnitID));
}
