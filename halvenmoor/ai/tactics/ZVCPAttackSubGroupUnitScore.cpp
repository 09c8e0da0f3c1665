// How a sub-group member rates a candidate target: the desirability score
// its target choice ranks by, the threat figure from the unit-targeting
// table and the small match-up, damage and value factors. Everything is
// float arithmetic in the order written, so every machine rates alike.

#include <algorithm>
#include <array>
#include <cmath>

#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsHelpers.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUUPackUnpack.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace zvcpsg;

namespace {

// Class flags read here.
constexpr uint32_t kWallFlag = 26, kConverterFlag = 23, kMinorTargetFlag = 64;
constexpr int32_t kGateKind = 25;
// The unit set of the key buildings (town centres and the like).
constexpr uint32_t kKeyBuildingSet = 108;
// The tech-tree node kind of a key objective.
constexpr int32_t kObjectiveNodeKind = 4;
// The early game (ms) in which walls draw every attacker.
constexpr uint32_t kEarlyGame = 720000;
// The sub-group mode of a breach.
constexpr int32_t kBreachMode = 2002;
// Families with quick or magic attacks.
constexpr uint32_t kQuickFamily = 10, kCasterFamily = 20, kSoftFamily = 3;

// The unit-targeting row of the range class (all zero unless the table
// has its three rows).
std::array<int32_t, 10> TargetingRow(int32_t rangeClass)
{
    std::array<int32_t, 10> row{};
    // While a read scope is active the rows come from it and not from the table, and FamilyFactor
    // follows the same rule. One rating thus draws both figures from the same source.
    if (ZVCPTableReadScope* scope = ZVCPTableReadScope::Active()) {
        // The row is cleared again after a failed read, because the read may have written part of
        // it.
        if (scope->TargetingRowCount() < 3 || !scope->TargetingRow(size_t(rangeClass), row)) row.fill(0);
        return row;
    }
    if (ZVAIUnitTargetingTable::GetRowCount() < 3 || !ZVAIUnitTargetingTable::GetRow(size_t(rangeClass), row))
        row.fill(0);
    return row;
}

// Column positions in a targeting row. They must match the table's layout; columns 1 and 5 are not
// read by this code.
enum TargetingValue { kAttackerBonus = 0, kInRangeBonus = 2, kFasterBonus = 3, kStrongerBonus = 4,
                      kToHitWeight = 6, kProximityWeight = 7, kImmobileBonus = 8, kThreatNormalizer = 9 };

// The armour picks the row and the ammunition the column. Negative types are turned away first, as
// they would become huge indexes when made unsigned.
float FamilyFactor(int32_t armour, int32_t ammunition)
{
    if (armour < 0 || ammunition < 0) return 0.0f;
    if (ZVCPTableReadScope* scope = ZVCPTableReadScope::Active()) return scope->Family(size_t(armour), size_t(ammunition));
    if (size_t(armour) >= ZVFamilyTable::GetRowCount() || size_t(ammunition) >= ZVFamilyTable::kColumns) return 0.0f;
    return ZVFamilyTable::Get(size_t(armour), size_t(ammunition));
}

// The record holds an id and not a pointer, so the unit is looked up again each time. One that has
// left the world comes back as null, and every caller tests for it.
ZVComplexUnit* RecordUnit(const ZVCPASTargetUnit& record)
{
    return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(record.mUnitID));
}

// The unit an attached part belongs to; the unit itself otherwise.
const ZVComplexUnit* ParentOf(const ZVComplexUnit* unit)
{
    if (unit == nullptr) return nullptr;
    const ZVComplexUnit* parent = unit->mAttachedTo.Get();
    return parent != nullptr ? parent : unit;
}

bool HasBonusAgainst(const ZVUnitClass& own, const ZVUnitClass& other)
{
    const int32_t family = int32_t(ZVCPIClassFacts::AIFamily(other));
    // Family 0 stands for no family here. Without this test a 0 in the counter list would match
    // every class that has none.
    if (family == 0) return false;
    return std::find(own.mCounterFamilies.begin(), own.mCounterFamilies.end(), family) != own.mCounterFamilies.end();
}

float AreaEffectRadius(const ZVComplexUnit& unit)
{
    // The unit's own stats come before the class value, so a radius changed for this unit is the
    // one that counts.
    if (unit.GetStats() != nullptr) return unit.GetStats()->mAreaEffect;
    return unit.GetClass() != nullptr ? unit.GetClass()->mAreaEffect : 0.0f;
}

// The moving form of a class that deploys to fight.
bool IsPackedForm(const ZVUnitClass& c)
{
    return c.mPackUnpackClass != nullptr && ZVUUGetPackUnpackRecord(c).mSwitchMode == 0;
}

// The water bit is enough here, so a class that also moves on land is a ship for the range bonus.
bool IsShip(const ZVUnitClass& c) { return (c.mMovementDomain & kzvDomainWater) != 0; }

// Whether the class's own tech-tree node (in the owner's tree) is of the kind.
bool HasNodeOfKind(const ZVComplexUnit& unit, int32_t kind)
{
    const ZVUnitClass* c = unit.GetClass();
    // The owner's tree is only read.
    auto* owner = dynamic_cast<ZVPlayer*>(const_cast<RTSPlayer*>(unit.GetOwner()));
    if (c == nullptr || owner == nullptr || owner->GetTechTree() == nullptr) return false;
    const ZVTechTreeNode* node = owner->GetTechTree()->GetNode(c->mTechNodeId);
    return node != nullptr && node->mData != nullptr && node->Data().mKind == kind;
}

bool StandsInTownOf(const ZVPlayer* player, const ZVComplexUnit& unit)
{
    // A unit off the map has no valid tile to look up, so it stands in no town.
    if (player == nullptr || unit.GetTileX() == krtsNoTile) return false;
    return player->FindTownContaining(U2DPoint<long>(unit.GetTileX(), unit.GetTileY())) != nullptr;
}

} // namespace

// The target's armour type against this unit's ammunition. A class that cannot be targeted gives
// 0, and ScoreTarget then stops with 0.
float ZVCPAttackSubGroupUnit::GetToHitAgainst(const ZVComplexUnit& target) const
{
    const ZVUnitClass* t = target.GetClass();
    const ZVUnitClass* own = mUnit != nullptr ? mUnit->GetClass() : nullptr;
    if (t == nullptr || own == nullptr || !t->IsTargetable()) return 0.0f;
    return FamilyFactor(t->mUnitType, own->mAmmunitionType);
}

float ZVCPAttackSubGroupUnit::GetMatchupFactor(const ZVCPASTargetUnit& record) const
{
    const ZVComplexUnit* t = RecordUnit(record);
    const ZVUnitClass* own = mUnit != nullptr ? mUnit->GetClass() : nullptr;
    if (t == nullptr || t->GetClass() == nullptr || own == nullptr) return 0.5f;
    // The own bonus is tested first, so when each class counters the other the result is 0 and not
    // 1.
    if (HasBonusAgainst(*own, *t->GetClass())) return 0.0f;
    if (HasBonusAgainst(*t->GetClass(), *own)) return 1.0f;
    return 0.5f;
}

// 0 for a whole target, close to 1 for one nearly dead: 30 of 120 hit points give 0.75. The cap
// keeps a unit above its maximum from going negative.
float ZVCPAttackSubGroupUnit::GetTargetDamageFactor(const ZVCPASTargetUnit& record) const
{
    const ZVComplexUnit* t = RecordUnit(record);
    if (t == nullptr) return 0.0f;
    const int32_t most = t->GetMaxHitPoints();
    if (most <= 0) return 0.0f;
    return 1.0f - std::min(1.0f, float(t->mHitPoints) / float(most));
}

// Cost of the target over the cost of this unit: 300 against 150 gives 2. A cost of 0 or less on
// either side gives 0, which also keeps the division valid.
float ZVCPAttackSubGroupUnit::GetTargetValueRatio(const ZVCPASTargetUnit& record) const
{
    const ZVComplexUnit* t = RecordUnit(record);
    const ZVUnitClass* own = mUnit != nullptr ? mUnit->GetClass() : nullptr;
    if (t == nullptr || t->GetClass() == nullptr || own == nullptr) return 0.0f;
    const int32_t theirs = ZVCPIClassFacts::CostValue(*t->GetClass()), ours = ZVCPIClassFacts::CostValue(*own);
    if (theirs <= 0 || ours <= 0) return 0.0f;
    return float(theirs) / float(ours);
}

// Adds whole-number bonuses from one targeting row to a base of 5. With an all-zero row nothing is
// added and the result is 5.
int32_t ZVCPAttackSubGroupUnit::ThreatScore(const ZVCPASTargetUnit& record) const
{
    const ZVComplexUnit* t = RecordUnit(record);
    if (t == nullptr || mUnit == nullptr || mUnit->GetClass() == nullptr || t->GetClass() == nullptr) return 0;
    const ZVComplexUnit& u = *mUnit;
    const float range = u.GetRange();
    // Row 0 is for short reach, row 1 for a range within sight plus half a tile, row 2 for units
    // that shoot farther than they see. A range of 8 needs a sight of at least 7.5 for row 1.
    const int32_t k = range <= 2.0f ? 0 : (u.GetLineOfSight() + 0.5f >= range ? 1 : 2);
    const std::array<int32_t, 10> row = TargetingRow(k);
    int32_t x = 0, y = 0;
    float d = float(u.GetDistanceToUnit(*t, x, y));
    // Keeps the proximity term from dividing by zero when both units share a spot.
    if (d == 0.0f) d = 1.0f;
    int32_t s = 5;
    // An attack aimed at a part attached to this unit counts as an attack on the unit itself.
    if (const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(t->mFirstRealGoal))
        if (ParentOf(attack->GetTarget()) == &u) s = row[kAttackerBonus] + 5;
    if (d <= range * range) s += row[kInRangeBonus];
    if (t->GetAttack() > u.GetAttack()) s += row[kStrongerBonus];
    const float theirSpeed = t->GetMaxVelocity(), ourSpeed = u.GetMaxVelocity();
    if (theirSpeed > ourSpeed) s += row[kFasterBonus];
    if (theirSpeed == 0.0f) s += row[kImmobileBonus];
    // The quotient loses its fraction, so far targets earn nothing: a weight of 30 gives 4 at a
    // distance of 7 and 0 at 31. Buildings are left out.
    if (!t->GetClass()->IsBuilding()) s += int32_t(float(row[kProximityWeight]) / d);
    // The own armour against the own ammunition: how exposed the unit is
    // to its own kind.
    const ZVUnitClass& own = *u.GetClass();
    const float h = own.IsTargetable() ? FamilyFactor(own.mUnitType, own.mAmmunitionType) : 0.0f;
    s += int32_t(float(row[kToHitWeight]) * h);
    return s;
}

// Sums the weighted terms first and then scales the running total. A factor acts on everything
// added before it, so moving a step changes the ranking even if its numbers stay the same. The
// total can be negative, which is why many steps treat the two signs apart.
float ZVCPAttackSubGroupUnit::ScoreTarget(const ZVCPASTargetUnit& record, bool useKindScore)
{
    if (useKindScore) return ScoreTargetForKind(record);
    const ZVComplexUnit* tp = RecordUnit(record);
    if (tp == nullptr || mUnit == nullptr || tp->GetClass() == nullptr || mUnit->GetClass() == nullptr) return 0.0f;
    const ZVComplexUnit& t = *tp;
    const ZVComplexUnit& u = *mUnit;
    const ZVUnitClass& tc = *t.GetClass();
    const ZVUnitClass& uc = *u.GetClass();
    const ZVCPAttackSubGroup* group = mSubGroup;
    const ZVPlayer* player = group != nullptr ? group->GetPlayer() : nullptr;

    // 1, 2. What the weapon does to the armour.
    const float p = GetToHitAgainst(t);
    const float ourAttack = u.GetAttack();
    // A weapon that does nothing to the armour, or a unit without attack, ends the rating at 0
    // before any bonus can lift it.
    if (p <= 0.0f || ourAttack == 0.0f) return 0.0f;
    float s = 9.0f * p;
    // 3. Threat.
    const float range = u.GetRange();
    const int32_t k = uc.mContactWeapon != 0 ? 0 : (u.GetLineOfSight() + 0.5f >= range ? 1 : 2);
    const float w = float(TargetingRow(k)[kThreatNormalizer]);
    // Scaled to at most 20 points: a threat of 60 with a normalizer of 40 gives 60 / 120 * 20 =
    // 10. The test on w skips the term when the row is empty and avoids a division by zero.
    if (w > 0.0f) s += std::min(20.0f, float(ThreatScore(record)) / (3.0f * w) * 20.0f);
    // 4. Nearness.
    static constexpr float kReach[3] = {256.0f, 400.0f, 576.0f};
    // Squared reaches of 16, 20 and 24 tiles, picked by the same index as the targeting row. In
    // row 0 a target 8 tiles away has 64 / 256 = 0.25 and earns 15; at 16 tiles or more it earns
    // nothing.
    const float d2 = SquaredDistance2D(u, t);
    const float q = std::min(1.0f, d2 / kReach[k]);
    s += 20.0f * (1.0f - q);
    // 5, 6. Value and damage.
    s += 8.0f * std::min(1.0f, 0.5f * GetTargetValueRatio(record));
    s += 8.0f * GetTargetDamageFactor(record);
    // 7. Attack ratio.
    const float theirAttack = t.GetAttack();
    // The clamp keeps the term between 0.09 and 13.5, so a very strong target cannot drown the
    // other terms.
    if (ourAttack != 0.0f && theirAttack != 0.0f) s += 9.0f * std::clamp(theirAttack / ourAttack, 0.01f, 1.5f);
    // 8. Match-up and experience.
    const float m = GetMatchupFactor(record);
    // The match-up adds 21 points when the target counters this unit, 10.5 when neither has the
    // edge and 0 when this unit counters the target. Kills add a twelfth each, up to 1 point at
    // 12.
    s += 12.0f * m + 9.0f * m + std::min(1.0f, float(t.mTotalKills) * 0.083333336f);
    // 9. A key building inside our own town.
    const bool keyBuilding = tc.IsInUnitSet(kKeyBuildingSet);
    // The absolute value makes the score positive, so the factor of 15 lifts the building in any
    // case.
    if (keyBuilding && StandsInTownOf(player, t)) s = 15.0f * std::fabs(s);
    // 10 to 12. Splash and conversion.
    if (AreaEffectRadius(t) > 1.0f) s += 5.0f;
    if (tc.mConversionRate != 0.0f || tc.mClassFlags.Test(kConverterFlag)) s += 10.0f;
    if (AreaEffectRadius(u) > 1.0f) s += 10.0f;
    // 13. Walls.
    if (tc.mClassFlags.Test(kWallFlag)) {
        const bool early = Now() < kEarlyGame;
        if ((group != nullptr && group->mMode == kBreachMode) || early) {
            U2DPoint<long> obstacle;
            // A breach favours just the structure on the obstacle tile. Early in the game any wall
            // qualifies, as long as the group has an obstacle at all.
            if (group != nullptr && group->GetObstacleTile(obstacle) &&
                ((obstacle.x == t.GetTileX() && obstacle.y == t.GetTileY()) || early)) {
                // Both factors raise the rank: 40 becomes 70, and -40 becomes -10.
                s *= s >= 0.0f ? 1.75f : 0.25f;
                const ZVUnitClassUpgrade* stats = t.GetStats();
                if (early && stats != nullptr && stats->mHasClassFlag41 != 0 && t.mConstructionComplete == 0 &&
                    StandsInTownOf(dynamic_cast<const ZVPlayer*>(u.GetOwner()), t))
                    s *= 2.5f;
            }
        } else if (group != nullptr && group->mTargetCensus.mBuildingCount > 0) {
            // Subtracting a share of the absolute value lowers either sign: 50 becomes 40 and -50
            // becomes -60.
            s -= 0.2f * std::fabs(s);
        }
    }
    // 14. A structure already under a light attack.
    const uint32_t aimed = t.mAttackerCount;
    // One to three attackers draw others to help, and 40 becomes 70. From the fourth on the bonus
    // is gone, and the crowding step below still takes its share.
    if ((tc.mClassFlags.Test(kWallFlag) || tc.IsBuilding() || tc.mKind == kGateKind) && aimed >= 1 && aimed <= 3)
        s += 0.75f * std::fabs(s);
    // 15 to 17.
    if (ZVCPIClassFacts::AIFamily(uc) == kCasterFamily && keyBuilding && !tc.mClassFlags.Test(kMinorTargetFlag))
        s += 40.0f;
    s += 5.0f * float(t.mCargo.size());
    if (ZVCPIClassFacts::AIFamily(tc) == kSoftFamily) s += 8.0f;
    // 18. The task's target player.
    const uint32_t targetPlayer = group != nullptr ? group->mTask.mTargetPlayer : 0;
    // An id of 0 means that the task names no player, and an id whose player cannot be found is
    // treated the same way.
    const bool hasTargetPlayer = targetPlayer != 0 && dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(targetPlayer)) != nullptr;
    const auto* owner = dynamic_cast<const ZVPlayer*>(t.GetOwner());
    const bool ofTargetPlayer =
        hasTargetPlayer && owner != nullptr &&
        (owner->GetPlayerNumber() == targetPlayer || owner->GetStance(targetPlayer) == 0);
    if (ofTargetPlayer) s += 10.0f;
    // 19, 20.
    if (tc.mClassFlags.Test(kMinorTargetFlag)) s *= 0.25f;
    // An unarmed building with no bonus against this unit is pushed down. A positive score is cut
    // to 0.4 of itself, while a negative one is multiplied by more than 1 to sink further.
    if (tc.IsBuilding() && float(tc.mAttack) == 0.0f && !HasBonusAgainst(tc, uc)) {
        if (s >= 0.0f)
            s *= 0.4f;
        else
            s *= tc.mClassFlags.Test(kWallFlag) ? 2.1f : 1.4f;
    }
    // 21. Already in range.
    const bool inRange = d2 <= range * range;
    if (inRange) {
        // The bonuses multiply: 40 becomes 100 here, then 110 for a contact weapon, 140 for other
        // weapons or 675 for the quick family. A unit in its packed form goes without the 2.5.
        if (!IsPackedForm(uc)) s *= 2.5f;
        if (uc.mContactWeapon != 0) {
            s *= 1.1f;
        } else if (s > 0.0f || IsShip(uc)) {
            s *= ZVCPIClassFacts::AIFamily(uc) == kQuickFamily ? 6.75f : 1.4f;
        }
    }
    // 22. The task's objective.
    if (group != nullptr && group->mTask.mValid != 0) {
        const ZVComplexUnit* objective = group->mTask.GetTargetUnit();
        if (objective != nullptr && HasNodeOfKind(*objective, kObjectiveNodeKind)) {
            if (HasNodeOfKind(t, kObjectiveNodeKind)) {
                // The factor comes before the absolute value, so a negative score of -10 ends as
                // 30.
                s *= 3.0f;
                s = std::fabs(s);
            }
            // Each pair moves both signs the same way. Targets of the task's player rise, 20 to
            // 100 or -20 to -2, and the others fall, 20 to 5 or -20 to -25.
            if (ofTargetPlayer)
                s *= s > 0.0f ? 5.0f : 0.1f;
            else
                s *= s > 0.0f ? 0.25f : 1.25f;
        }
    }
    // 23. Crowding.
    if (s != 0.0f && aimed > 0) {
        // Each attacker already on the target takes 6.8 percent: with five of them 100 falls to
        // 66. For the quick and caster families in range the loss is halved, leaving 83. The cap
        // of 0.98 stops a crowd of 15 or more from turning the sign.
        float f = 0.068f * float(aimed);
        const uint32_t family = ZVCPIClassFacts::AIFamily(uc);
        if (f != 0.0f && (family == kQuickFamily || family == kCasterFamily) && inRange) f *= 0.5f;
        f = std::min(f, 0.98f);
        s *= s > 0.0f ? 1.0f - f : 1.0f + f;
        if (s == 0.0f) s = 1.0f;
    }
    return s;
}
