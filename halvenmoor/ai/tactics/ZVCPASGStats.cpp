/*
 * Sums up the units of a sub-group's member list. A full count clears the record and adds the
 * units one by one; a partial count redoes just the two counters that AddHealerPart keeps, so both
 * ways use the same test. Archive and checksum share one walk over the fields, which keeps the two
 * in step.
 */
#include "halvenmoor/ai/tactics/ZVCPASGStats.h"

#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// A null class, or a flag set with too few bits for the flag, reads as not set. The length test
// comes first so that Test gets an index within the set.
bool ClassFlag(const ZVUnitClass* c, uint32_t flag)
{
    return c != nullptr && c->mClassFlags.GetBitCount() > flag && c->mClassFlags.Test(flag);
}

bool IsHealerCalamity(uint32_t calamity)
{
    return calamity == uint32_t(kzvcpHealerCalamityA) || calamity == uint32_t(kzvcpHealerCalamityB);
}

} // namespace

bool ZVCPASGStats::IsHealer(const ZVComplexUnit& unit)
{
    if (!ClassFlag(unit.GetClass(), 10)) return false;
    if (unit.IsAffectedByCalamity(kzvcpHealerCalamityA) || unit.IsAffectedByCalamity(kzvcpHealerCalamityB))
        return true;
    // Add judges engagement by the current goal, this test by the first real one, so a unit can
    // count as a healer and not as engaged.
    const ZVUnitGoal* goal = unit.GetFirstRealGoal();
    if (goal == nullptr || goal->GetType() != kzvGoalCastCalamity) return false;
    const auto* cast = dynamic_cast<const ZVUGCastCalamity*>(goal);
    return cast != nullptr && IsHealerCalamity(cast->GetCalamityType());
}

void ZVCPASGStats::AddHealerPart(const ZVComplexUnit& unit)
{
    if (ClassFlag(unit.GetClass(), 23)) ++mFlag23Count;
    if (IsHealer(unit)) ++mHealerCount;
}

void ZVCPASGStats::Add(const ZVComplexUnit& unit)
{
    const ZVUnitGoal* goal = unit.GetCurrentGoal();
    if (goal != nullptr) {
        const uint8_t type = goal->GetType();
        if (type == kzvGoalAttackUnit || type == kzvGoalAttackGround || type == kzvGoalCastCalamity) ++mEngagedCount;
    }
    if (unit.GetClass() != nullptr) mClassValueTotal += ZVCPIClassFacts::CostValue(*unit.GetClass());
    mAttackTotal += unit.GetAttack();
    mHitPointsTotal += unit.mHitPoints;
    mMaxHitPointsTotal += unit.GetMaxHitPoints();
    mRangeTotal += unit.GetRange();
    mSpeedTotal += unit.GetMaxVelocity();
    AddHealerPart(unit);
}

void ZVCPASGStats::Recount(const std::vector<ZVCPAttackSubGroupUnit*>& members)
{
    *this = ZVCPASGStats{};
    // Members without a unit are in this count but not in the sums: five members of which two have
    // none give 5 here and sums over three.
    mUnitCount = int32_t(members.size());
    // The test runs before the decrement, so an empty list skips the loop. Float sums can differ
    // in their last bits with the order of adding, so another direction could change the checksum.
    for (size_t i = members.size(); i-- > 0;)
        if (members[i] != nullptr && members[i]->GetUnit() != nullptr) Add(*members[i]->GetUnit());
}

void ZVCPASGStats::RecountHealers(const std::vector<ZVCPAttackSubGroupUnit*>& members)
{
    mFlag23Count = 0;
    mHealerCount = 0;
    for (size_t i = members.size(); i-- > 0;)
        if (members[i] != nullptr && members[i]->GetUnit() != nullptr) AddHealerPart(*members[i]->GetUnit());
}

void ZVCPASGStats::Visit(ZVArchive& a)
{
    // The order is the record's layout, so a field moved here would no longer match records
    // already written. The spare fields take part as well.
    a.F32("mAttackTotal", mAttackTotal);
    a.F32("mRangeTotal", mRangeTotal);
    a.F32("mSpeedTotal", mSpeedTotal);
    a.I32("mClassValueTotal", mClassValueTotal);
    a.I32("mEngagedCount", mEngagedCount);
    a.I32("mHitPointsTotal", mHitPointsTotal);
    a.I32("mSpareA", mSpareA);
    a.I32("mMaxHitPointsTotal", mMaxHitPointsTotal);
    a.I32("mUnitCount", mUnitCount);
    a.I32("mSpareB", mSpareB);
    a.I32("mSpareC", mSpareC);
    a.I32("mFlag23Count", mFlag23Count);
    a.I32("mHealerCount", mHealerCount);
}

void ZVCPASGStats::GetChecksum(ESChecksum& checksum)
{
    ZVArchive summer = ZVArchive::Summer(checksum);
    Visit(summer);
}

bool ZVCPASGStats::operator==(const ZVCPASGStats& o) const
{
    return mAttackTotal == o.mAttackTotal && mRangeTotal == o.mRangeTotal && mSpeedTotal == o.mSpeedTotal &&
           mClassValueTotal == o.mClassValueTotal && mEngagedCount == o.mEngagedCount &&
           mHitPointsTotal == o.mHitPointsTotal && mSpareA == o.mSpareA && mMaxHitPointsTotal == o.mMaxHitPointsTotal &&
           mUnitCount == o.mUnitCount && mSpareB == o.mSpareB && mSpareC == o.mSpareC &&
           mFlag23Count == o.mFlag23Count && mHealerCount == o.mHealerCount;
}
