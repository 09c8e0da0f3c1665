/*
 * Turns civilisation attribute ids into stored values and applies them to a player. An id splits
 * into a group, which picks a record of the table, and a slot, which picks a value and a cost
 * inside it. Applying a power's slot goes straight to the powers manager; another slot goes
 * through ApplyUpgrade once for each usable class of the group's unit set. Nothing is kept here
 * between calls: the results land in the player's class upgrades or in the player itself.
 */
#include "halvenmoor/calamities/ZVCivilizationManager.h"

#include <cmath>

#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/orders/ZVUUClassValues.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kCivilizations = 17;

// A missing table counts as no records, which leaves the default group alone at index 0.
size_t StoredCount()
{
    ZVDatabaseTable* table = ZVGetTable(kCivilizations);
    return table != nullptr ? table->GetCount() : 0;
}

} // namespace

void ZVCivilizationManager::SplitAttributeID(uint16_t id, uint32_t* group, uint32_t* slot)
{
    // The low seven bits are the slot and the rest the group: id 389 is 3 * 128 + 5, so group 3,
    // slot 5.
    if (group != nullptr) *group = id >> 7;
    if (slot != nullptr) *slot = id & 127u;
}

uint32_t ZVCivilizationManager::GetGroupCount() { return static_cast<uint32_t>(StoredCount() + 1); }

bool ZVCivilizationManager::GetAttribute(uint32_t group, uint32_t slot, float* value, float* cost)
{
    // Seven bits can carry 0 to 127, so both ends are cut here. Slot 0 has to go: its pair would
    // fall on offsets 112 and 116, where the step cost and the unit set id are read.
    if (slot < 1 || slot > 97) return false;
    const size_t stored = StoredCount();
    if (group > stored) return false;
    float v = 0.0f, c = 0.0f;
    // With 5 records the stored groups are 0 to 4, group 5 is the default and 6 has been refused
    // above.
    if (group == stored) {
        // The default group: powers 38 to 97 at 0.01 each, nothing else.
        if (slot >= 38) v = c = 0.01f;
    } else {
        const ZVTableEntry entry = ZVGetTable(kCivilizations)->Get(group);
        if (!entry) return false;
        // Value and cost lie side by side, 8 bytes a slot: slot 1 reads 120 and 124, slot 97 reads
        // 888 and 892.
        v = entry->GetFloat(112 + 8 * slot);
        c = entry->GetFloat(116 + 8 * slot);
    }
    if (value != nullptr) *value = v;
    if (cost != nullptr) *cost = c;
    return true;
}

bool ZVCivilizationManager::GetAttribute(uint16_t id, float* value, float* cost)
{
    uint32_t group = 0, slot = 0;
    SplitAttributeID(id, &group, &slot);
    return GetAttribute(group, slot, value, cost);
}

int32_t ZVCivilizationManager::GetUnitSetID(uint32_t group)
{
    const size_t stored = StoredCount();
    if (group == stored) return 102;
    const ZVTableEntry entry = group < stored ? ZVGetTable(kCivilizations)->Get(group) : nullptr;
    return entry ? entry->GetInt(116) : 0;
}

uint32_t ZVCivilizationManager::GetStepCost(uint16_t id)
{
    uint32_t group = 0;
    SplitAttributeID(id, &group, nullptr);
    const size_t stored = StoredCount();
    // The default group has no step cost.
    const ZVTableEntry entry = group < stored ? ZVGetTable(kCivilizations)->Get(group) : nullptr;
    return entry ? entry->GetUInt(112) : 0;
}

uint32_t ZVCivilizationManager::CountChosenInGroup(uint16_t id, const std::vector<uint16_t>& chosen)
{
    uint32_t count = 0;
    for (uint16_t other : chosen)
        if ((other >> 7) == (id >> 7)) ++count;
    return count;
}

namespace {

// floor(x + 0.5), in the game's float arithmetic.
int32_t Nearest(float x)
{
    const float shifted = x + 0.5f;
    // Converting a float beyond the range of int32_t is undefined, so a value that large, or one
    // that is not finite, gives 0.
    if (!std::isfinite(shifted) || std::fabs(shifted) > 2.0e9f) return 0;
    return int32_t(std::floor(shifted));
}

// Zero and negative amounts become 1 too, so a raise passed through here is neither rounded away
// nor turned into a loss.
float AtLeastOne(float x) { return x < 1.0f ? 1.0f : x; }
int32_t AtLeastOne(int32_t x) { return x < 1 ? 1 : x; }

constexpr int32_t kNavalCitizenKind = 22;

// The game variant's hit-point bonus of the class (0 without rules).
float VariantHitPointBonus(int32_t unitClass)
{
    const int32_t variant = gWorld.mGameOptions.mGameVariant;
    ZVGameVariantEntry rules;
    if (variant < 0 || !ZVDbGetRulesRecord(size_t(variant), rules)) return 0.0f;
    return ZVGameVariant::GetHitPointBonus(rules, unitClass, [](int32_t set, int32_t id) {
        return set > 0 && gPlayerServices.UnitSetHas(set, id);
    });
}

} // namespace

void ZVCivilizationManager::ApplyUpgrade(ZVUnitClassUpgrade& u, uint32_t k, int32_t c, float v, ZVPlayer& player)
{
    if (k >= uint32_t(ZVCivPowersManager::kFirstPower) && k <= uint32_t(ZVCivPowersManager::kLastPower)) {
        ZVCivPowersManager::GrantCivPower(player, k);
        return;
    }
    const ZVUnitClass* base = ZVGetUnitClass(c);
    if (base == nullptr) return;
    const ZVUnitClass& C = *base;
    // The cut comes from the base cost, not the reduced one, so repeats add up evenly: base 50
    // with v 0.25 takes 13 off each time (12.5 rounded up).
    auto cost = [&](size_t i) { u.mResourceValues[i] -= Nearest(float(C.mResourceValues[i]) * v); };
    switch (k) {
    case 1:
        // A class without an attack is left out, as the minimum of 1 would otherwise give it one.
        if (C.mAttack != 0) u.mAttack += AtLeastOne(float(C.mAttack) * v);
        break;
    case 2:
        ZVUUUpgradeHitPoints(u, c, v, player);
        break;
    case 3:
        u.mReloadTime -= Nearest(float(C.mReloadTimeMs) * v);
        break;
    case 4:
        // All six armour values gain at least 1, even where the base is 0.
        for (size_t i = 0; i < 6; ++i) u.mArmour[i] += float(AtLeastOne(Nearest(float(C.mArmour[i]) * v)));
        break;
    case 5: {
        // The units of the class see by the new reach: their sight is
        // withdrawn first and applied again after.
        ZVUnitList units;
        ZVUUFindPlayerUnitsOfClass(c, player, units, false, false);
        for (ZVComplexUnit* unit : units) unit->ConcealAtOwnTile();
        u.SetRangeBonus(C.mRange * u.mRangeFactor + u.mRangeBonus + AtLeastOne(C.mRange * v));
        u.mLineOfSight += AtLeastOne(C.mLineOfSight * v);
        for (ZVComplexUnit* unit : units) unit->RevealAtOwnTile();
        break;
    }
    case 6:
        u.SetMaxVelocity(C.mMaxVelocity * v + u.mMaxVelocity);
        break;
    case 7:
        u.mFlightTime += AtLeastOne(Nearest(float(C.mFlightTimeMs) * v));
        break;
    case 8:
        u.mAreaEffect += C.mAreaEffect * v;
        break;
    case 9:
        // Upgrade 9 leaves out the unit kind that upgrade 17 is limited to, so no class has cost 4
        // cut by both.
        if (C.mKind != kNavalCitizenKind) {
            cost(5);
            cost(4);
        }
        break;
    case 10: cost(0); break;
    case 11: cost(2); break;
    case 12: cost(6); break;
    case 13: cost(1); break;
    case 14: cost(3); break;
    case 17:
        if (C.mKind == kNavalCitizenKind) cost(4);
        break;
    case 18:
        u.mRepairRate += AtLeastOne(Nearest(float(C.mRepairRate) * v));
        break;
    case 15:
        // Factors multiply, so each repeat works on what is left: two upgrades of 0.1 take 1 down
        // to 0.81.
        u.mClassChanges.mKind15Factor *= 1.0f - v;
        break;
    case 20:
        // This goes to the player and not to u, so ApplyAttribute adds it once for each class it
        // reaches.
        player.mCivUpgradeOffset += v;
        break;
    case 21: {
        // The limit is asked for before and after as well, as its users do.
        (void)player.GetPopulationLimit(false);
        const int32_t limit = player.GetPopulationLimit(false);
        player.mPopulationBonusA += Nearest(float(limit) * v);
        (void)player.GetPopulationLimit(false);
        break;
    }
    case 23:
        u.mClassChanges.mKind23Factor *= 1.0f - v;
        break;
    // Kinds 16, 19, 22 and 24 to 37 end here and change nothing.
    default:
        break;
    }
}

bool ZVCivilizationManager::ApplyAttribute(uint16_t id, uint32_t playerNumber)
{
    // The limit is tested before the number is narrowed to int8_t, so a number too large is
    // refused instead of wrapping round to another player's.
    auto* player = playerNumber <= krtsMaxPlayerIndex
                       ? dynamic_cast<ZVPlayer*>(gWorld.FindPlayerByNumber(int8_t(playerNumber)))
                       : nullptr;
    return player != nullptr && ApplyAttribute(id, *player);
}

bool ZVCivilizationManager::ApplyAttribute(uint16_t id, ZVPlayer& target)
{
    uint32_t group = 0, slot = 0;
    SplitAttributeID(id, &group, &slot);
    float value = 0.0f;
    if (!GetAttribute(id, &value, nullptr)) return false;
    ZVPlayer* player = &target;
    // A power's slot grants the power to the player once, whatever classes
    // the group's set holds (premade civilisations and scenarios grant their
    // powers so).
    if (slot >= uint32_t(ZVCivPowersManager::kFirstPower) && slot <= uint32_t(ZVCivPowersManager::kLastPower)) {
        ZVCivPowersManager::GrantCivPower(*player, slot);
        return true;
    }
    const int32_t set = GetUnitSetID(group);
    const ZVUnitSet* members = set >= 0 ? gUnitSetManager.GetUnitSet(uint32_t(set)) : nullptr;
    std::vector<uint32_t> classes;
    if (members != nullptr) members->GetUnitClasses(classes);
    for (uint32_t c : classes) {
        if (ZVGetUnitClass(int32_t(c)) == nullptr) continue;
        ZVUnitClassUpgrade* upgrade = player->GetUnitClassUpgrade(int32_t(c));
        if (upgrade == nullptr) continue;
        // Only hit points take the variant's bonus, as a share of the value: bonus 0.5 on 0.2
        // applies 0.3.
        const float v = slot == 2 ? (1.0f + VariantHitPointBonus(int32_t(c))) * value : value;
        ApplyUpgrade(*upgrade, slot, int32_t(c), v, *player);
    }
    // True says that the attribute is held, even when the set is missing or no class was changed.
    return true;
}
