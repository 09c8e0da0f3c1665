/*
 * Grants civilisation powers to players and takes them back. A grant reads the power's record,
 * queues the power if its epoch is still ahead, otherwise researches its technology, sets the
 * player's ability flag and applies what is special to that power; a revoke undoes the research
 * and reverses most of those effects. The flag is what tells both paths whether the power is held,
 * so neither runs twice in a row for one player. Most effects reach units or class values through
 * the power's unit set. The install and remove functions connect these paths to the player and
 * civilisation hooks, through which other code calls them.
 */
#include "halvenmoor/calamities/ZVCivPowersManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "halvenmoor/calamities/ZVCalamityServices.h"
#include "halvenmoor/calamities/ZVCivilizationManager.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"

#include "halvenmoor/players/ZVCustomCivilization.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/world/ZVWorld.h"

bool ZVCivPowersManager::GetPower(int32_t powerId, ZVCivPowerRecord& out)
{
    // The record is cleared first, so a failed lookup hands back defaults and not the values of an
    // earlier power.
    out = ZVCivPowerRecord();
    if (powerId < kFirstPower) return false;
    ZVDatabaseTable* table = ZVGetTable(34);
    // Rows are found by position, with kFirstPower at row 0. The id stored in the row must then
    // match the one asked for, so a blank or misplaced row counts as no power.
    const ZVTableEntry entry = table != nullptr ? table->Get(size_t(powerId - kFirstPower)) : nullptr;
    if (!entry || entry->GetInt(4) <= 0 || entry->GetInt(4) != powerId) return false;
    out.mUnused = entry->GetUInt(0);
    out.mPowerID = entry->GetInt(4);
    out.mNameStringID = entry->GetInt(8);
    out.mUnitSetID = entry->GetInt(12);
    out.mSecondUnitSetID = entry->GetInt(16);
    out.mTechnologyID = entry->GetInt(20);
    out.mValue1 = entry->GetInt(24);
    out.mValue2 = entry->GetInt(28);
    out.mValue3 = entry->GetInt(32);
    out.mFactor1 = entry->GetFloat(36);
    out.mFactor2 = entry->GetFloat(40);
    out.mFactor3 = entry->GetFloat(44);
    out.mEnabled = entry->GetByte(52);
    out.mEditorFlag = entry->GetByte(53);
    return true;
}

void ZVCivPowersManager::ApplyGrantSight(ZVPlayer& player, int32_t powerId)
{
    // A game being loaded or saved skips the reveal, as does every power but the resource finder,
    // so callers may pass any power id.
    if (powerId != kResourceFinderPower || gWorld.mSaveLoadInProgress.load() != 0) return;
    ZVCivPowerRecord power;
    if (!GetPower(powerId, power)) return;
    player.RevealResourcesAroundUnitSet(power.mFactor1, kResourceFinderSet);
}

int32_t ZVCivPowersManager::GetPowerEpoch(const ZVCivPowerRecord& power)
{
    // Ids 0 to 13 are epochs themselves. Larger ids carry the epoch, counted from 1, in their
    // thousands: 5012 / 1000 is 5, which gives epoch 4. Ids from 14 to 999 and negative ones above
    // -1000 give -1.
    const int32_t id = power.mTechnologyID;
    return id >= 0 && id <= 13 ? id : id / 1000 - 1;
}

namespace {

constexpr int32_t kBoobyTrapClass = 670;
constexpr int32_t kMissileBaseClass = 507;
constexpr size_t kFirstBonusResource = 2, kLastBonusResource = 3;

// Flags are numbered from kFirstPower, so that power is bit 0. The subtraction is unsigned and
// would wrap for a smaller id; the grant and the revoke check the range before they call this.
bool Holds(const ZVPlayer& player, uint32_t powerId)
{
    return player.mAbilityFlags.Test(powerId - uint32_t(ZVCivPowersManager::kFirstPower));
}

// The power's unit set when the game has it, else null.
const ZVUnitSet* PowerSet(const ZVCivPowerRecord& power)
{
    return power.mUnitSetID >= 0 ? gUnitSetManager.GetUnitSet(uint32_t(power.mUnitSetID)) : nullptr;
}

// A null set gives an empty list, so the loops over a power's classes simply do nothing for a
// power without a set.
std::vector<uint32_t> SetClasses(const ZVUnitSet* set)
{
    std::vector<uint32_t> classes;
    if (set != nullptr) set->GetUnitClasses(classes);
    return classes;
}

// The player's values of every class of the power's set take (grant) or
// give back (revoke) what the power writes there.
void SetClassValues(ZVPlayer& player, const ZVCivPowerRecord& power, bool grant)
{
    // Runs for every power granted or revoked; powers without a case below change nothing. A
    // revoke writes fixed neutral values (0 for the special values and the second factor, 1.0 for
    // the first factor) and does not restore what stood there before the grant.
    for (uint32_t id : SetClasses(PowerSet(power))) {
        ZVUnitClassUpgrade* upgrade = player.GetUnitClassUpgrade(int32_t(id));
        if (upgrade == nullptr) continue;
        switch (power.mPowerID) {
        case 38:
        case 66:
        case 68:
        case 81:
            upgrade->mSpecialValue1 = grant ? power.mValue1 : 0;
            upgrade->mSpecialValue2 = grant ? power.mValue2 : 0;
            break;
        case 63:
            upgrade->mSpecialFactor1 = grant ? power.mFactor1 : 1.0f;
            break;
        case 80:
            upgrade->mSpecialFactor2 = grant ? power.mFactor1 : 0.0f;
            break;
        default:
            break;
        }
    }
}

// Revoking 67 and 78 switches off the modes they let the set's units take:
// the command mode of ability 94 and the super-siege mode.
void SwitchModesOff(ZVPlayer& player, const ZVCivPowerRecord& power)
{
    for (uint32_t id : SetClasses(PowerSet(power))) {
        ZVUnitList units;
        ZVUUFindPlayerUnitsOfClass(int32_t(id), player, units, false, false);
        for (ZVComplexUnit* unit : units) {
            // Both calls flip a mode, so the test for a mode that is on is essential: without it a
            // unit whose mode is off would have it switched on by the revoke.
            if (power.mPowerID == 67 && unit->mEventEffectOn != 0) unit->ToggleEventEffect94();
            if (power.mPowerID == 78 && unit->mCivPowerBonus != 0) unit->ToggleCivPowerBonus();
        }
    }
}

// Power 90: the population cost of every class outside its set doubles
// (halves back, rounding toward zero), and the player's population and
// housing are counted again (ability 52 doubles the housing meanwhile).
void ScalePopulationCosts(ZVPlayer& player, const ZVCivPowerRecord& power, bool grant)
{
    const ZVUnitSet* set = PowerSet(power);
    // The player's class values are kept by class number.
    for (size_t id = 0; id < player.mUnitClassUpgrades.size(); ++id) {
        ZVUnitClassUpgrade* upgrade = player.mUnitClassUpgrades[id].get();
        // A class number without values is skipped. When the power has no unit set, no class is
        // exempt and all the player's classes are scaled.
        if (upgrade == nullptr || (set != nullptr && set->ContainsUnit(uint32_t(id)))) continue;
        // A cost of 3 becomes 6 and returns to 3. The halving is exact only if the cost is still
        // even: one raised from 6 to 7 while the power is held also returns to 3.
        upgrade->mPopulation = grant ? upgrade->mPopulation * 2 : upgrade->mPopulation / 2;
    }
    // The recounts come after the loop so that they see every changed cost.
    player.RecomputePopulationCapacity();
    player.RecountPopulation();
}

// Power 89: of resources 2 and 3 the player gains what the factor adds to
// the game's starting amount (rounded up), at most the power's first value.
void AddBonusResources(ZVPlayer& player, const ZVCivPowerRecord& power)
{
    ZVStartingResourcesEntry start;
    const int32_t index = gWorld.mGameOptions.mStartingResources;
    if (index < 0 || !ZVStartingResources::GetEntry(size_t(index), start)) return;
    for (size_t k = kFirstBonusResource; k <= kLastBonusResource; ++k) {
        // The starting amounts begin with resource 2, so resource 2 reads entry 0 and resource 3
        // reads entry 1.
        const int32_t base = start.mAmounts[k - 2];
        const double exact = double(base) * double(power.mFactor1);
        // Values that are not finite or are beyond a thousand million are dropped before rounding,
        // because llround has no defined result for a number that does not fit.
        if (!std::isfinite(exact) || std::fabs(exact) > 1.0e9) continue;
        int64_t raised = std::llround(exact);
        // llround goes to the nearest whole number, so a result below the exact value is moved up
        // by one. A base of 250 with factor 1.125 is 281.25, rounds to 281 and becomes 282, a gain
        // of 32 unless the power's first value is lower.
        if (double(raised) < exact) ++raised;
        const int64_t gain = std::min<int64_t>(raised - base, power.mValue1);
        // A factor of 1 leaves no gain and nothing is added; a smaller factor never takes
        // resources away from a positive base.
        if (gain > 0) player.AddResource(int32_t(k), int32_t(gain));
    }
}

// Powers 68 and 81 fill the mana of the set's units of the player to the
// power's second value; revoking 68 empties it, revoking 81 switches their
// third mode off. A loaded game's units hold what they had.
void FillMana(ZVPlayer& player, const ZVCivPowerRecord& power)
{
    for (uint32_t id : SetClasses(PowerSet(power))) {
        ZVUnitList units;
        ZVUUFindPlayerUnitsOfClass(int32_t(id), player, units, false, false);
        // The points are set, not added: a unit holding more than the power's second value is
        // brought down to it.
        for (ZVComplexUnit* unit : units)
            if (unit->mAbilityPoints != power.mValue2) unit->mAbilityPoints = power.mValue2;
    }
}

void EmptyManaOrModeC(ZVPlayer& player, const ZVCivPowerRecord& power)
{
    for (uint32_t id : SetClasses(PowerSet(power))) {
        ZVUnitList units;
        ZVUUFindPlayerUnitsOfClass(int32_t(id), player, units, false, false);
        // The power id in the record picks the effect, so the two powers can share this loop: 68
        // leaves the third mode alone and 81 leaves the mana as it is.
        for (ZVComplexUnit* unit : units) {
            if (power.mPowerID == 68 && unit->mAbilityPoints != 0) unit->mAbilityPoints = 0;
            if (power.mPowerID == 81) unit->mPowerModeC = 0;
        }
    }
}

// Powers 68 and 81 mark the set's classes as power classes while held.
void MarkPowerClasses(const ZVCivPowerRecord& power, bool grant)
{
    for (uint32_t id : SetClasses(PowerSet(power)))
        if (ZVUnitClass* c = ZVGetUnitClass(int32_t(id))) c->mPowerFlag = grant ? 1 : 0;
}

// Power 63 keeps its graphic effect (second value) and sound object (third)
// loaded while it is held.
void KeepMedia(ZVPlayer& player, const ZVCivPowerRecord& power)
{
    ZVGraphicEffectEntry effect;
    // Each item loaded is also noted in the player's mKeptMedia as a pair of kind and row, 0 for a
    // graphic effect and 1 for a sound. ReleaseMedia looks for the same pairs, so the two numbers
    // must agree in both functions.
    if (power.mValue2 >= 0 && ZVGraphicEffect::GetGraphicEffect(size_t(power.mValue2), effect)) {
        ZVGraphicEffectUses::Load(size_t(power.mValue2), true);
        player.mKeptMedia.emplace_back(0, power.mValue2);
    }
    if (ZVSoundObjectMedia* sound = power.mValue3 >= 0 ? ZVSoundObjectMedia::Get(size_t(power.mValue3)) : nullptr) {
        sound->Load();
        player.mKeptMedia.emplace_back(1, power.mValue3);
    }
}

void ReleaseMedia(ZVPlayer& player, const ZVCivPowerRecord& power)
{
    ZVGraphicEffectEntry effect;
    // The order of the tests matters: RemoveMedia changes the player's list, so it is asked last,
    // and the unload follows only when it answers true. That ties each unload to a load noted by
    // KeepMedia.
    if (power.mValue2 >= 0 && ZVGraphicEffect::GetGraphicEffect(size_t(power.mValue2), effect) &&
        player.RemoveMedia(0, power.mValue2))
        ZVGraphicEffectUses::Unload(size_t(power.mValue2));
    if (ZVSoundObjectMedia* sound = power.mValue3 >= 0 ? ZVSoundObjectMedia::Get(size_t(power.mValue3)) : nullptr;
        sound != nullptr && player.RemoveMedia(1, power.mValue3))
        sound->Unload();
}

// With no editor hook installed, the editor counts as closed.
bool EditorOpen() { return ZVScenarioManager::sIsEditorOpen != nullptr && ZVScenarioManager::sIsEditorOpen(); }

void SetComputerMaximum(ZVPlayer& player, int32_t unitClass, int32_t power, bool grant)
{
    auto set = ZVGetCalamityServices().mSetComputerBuildingMaximum;
    // Human players have no computer manager to limit, and without an installed hook the call does
    // nothing.
    if (!player.IsHuman() && set != nullptr) set(player, unitClass, power, grant);
}

} // namespace

int32_t ZVCivPowersManager::GetGameVariantLimit() { return kzvDefaultVariantLimit; }

void ZVCivPowersManager::GrantCivPower(ZVPlayer& player, uint32_t powerId)
{
    ZVCivPowerRecord power;
    if (powerId < uint32_t(kFirstPower) || powerId > uint32_t(kLastPower)) return;
    // A power already held is ignored. This protects effects that build on the present value: a
    // second grant of 90 would double the population costs again.
    if (Holds(player, powerId) || !GetPower(int32_t(powerId), power)) return;
    // A player without a tech tree skips the epoch test and the research, but still receives the
    // flag and the effects below.
    ZVTechTree* tree = player.GetTechTree();
    if (tree != nullptr && GetPowerEpoch(power) > tree->mCurrentEpoch) {
        // The power only waits here: its flag stays clear and none of its effects run. With
        // technology 3005 the power belongs to epoch 2, so a player in epoch 1 gets it queued.
        player.mPendingPowers.push_back(int32_t(powerId));
        return;
    }
    // A loaded game's tree holds the research and its effects already.
    const bool loading = gWorld.mSaveLoadInProgress.load() != 0;
    if (tree != nullptr && !loading) {
        if (ZVTechTreeNode* node = tree->GetNode(power.mTechnologyID)) node->ResetToAvailable();
        tree->ResearchTechnology(power.mTechnologyID, nullptr);
    }
    // From here on Holds answers true for this power.
    player.mAbilityFlags.Set(powerId - uint32_t(kFirstPower));
    switch (powerId) {
    case 44:
        SetComputerMaximum(player, kBoobyTrapClass, 44, true);
        break;
    case 45:
        ApplyGrantSight(player, int32_t(powerId));
        break;
    case 57:
        SetComputerMaximum(player, kMissileBaseClass, 57, true);
        break;
    case 89:
        // Neither a loaded game nor one open in the editor receives the bonus.
        if (!loading && !EditorOpen()) AddBonusResources(player, power);
        break;
    case 90:
        ScalePopulationCosts(player, power, true);
        break;
    case 48:
        // Power 64 takes precedence over 48 in whichever order they come: 48 leaves the limit
        // alone when 64 is held, and a later 64 overwrites it. The maximum keeps a small table
        // value from lowering the limit below the game's own.
        if (!Holds(player, 64)) player.mVariantLimit = std::max(GetGameVariantLimit(), power.mValue1);
        break;
    case 64:
        player.mVariantLimit = std::max(GetGameVariantLimit(), power.mValue1);
        break;
    case 63:
        KeepMedia(player, power);
        break;
    case 68:
        if (!loading && !EditorOpen()) FillMana(player, power);
        break;
    case 81:
        // Unlike 68, this power fills the mana in the editor too; only loading skips it.
        if (!loading) FillMana(player, power);
        break;
    case 95:
        player.mCivPower95Active = 1;
        break;
    default:
        break;
    }
    if (powerId == 68 || powerId == 81) MarkPowerClasses(power, true);
    SetClassValues(player, power, true);
}

void ZVCivPowersManager::RevokeCivPower(ZVPlayer& player, uint32_t powerId)
{
    ZVCivPowerRecord power;
    if (powerId < uint32_t(kFirstPower) || powerId > uint32_t(kLastPower)) return;
    // A power that is not held is left alone, since undoing it would do harm: revoking 90 without
    // a grant would halve costs that were never doubled.
    if (!Holds(player, powerId) || !GetPower(int32_t(powerId), power)) return;
    ZVTechTree* tree = player.GetTechTree();
    if (ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(power.mTechnologyID) : nullptr) {
        node->mResearched = 0;
        // What the research did is undone (running its effects again would
        // apply them twice).
        const int32_t event = node->mData != nullptr ? int32_t(node->Data().mResearchEvent) : 0;
        // A node without data gives event 0, which the range test below rejects, so nothing is
        // undone for a technology without a valid event.
        ZVEvent effects;
        if (event >= 1 && event < int32_t(kzvEventCount) && gTechTables.GetEvent(size_t(event), effects))
            for (uint32_t effect : effects.mEffects)
                ZVTechnologyEffects::UndoEffect(int32_t(effect), player.GetPlayerNumber(), power.mTechnologyID,
                                                &player, nullptr, nullptr);
    }
    player.mAbilityFlags.Clear(powerId - uint32_t(kFirstPower));
    switch (powerId) {
    case 44:
        SetComputerMaximum(player, kBoobyTrapClass, 44, false);
        break;
    case 45:
        // What the finder revealed is withdrawn with all sight and the
        // sight of the units applied again.
        gWorld.RemoveAllSight();
        gWorld.ApplyAllSight();
        break;
    case 57:
        SetComputerMaximum(player, kMissileBaseClass, 57, false);
        break;
    case 67:
    case 78:
        // The modes are switched off on the units that exist now; the power's id in the record
        // decides which of the two modes is meant.
        SwitchModesOff(player, power);
        break;
    case 90:
        ScalePopulationCosts(player, power, false);
        break;
    case 48:
    case 64:
        player.mVariantLimit = GetGameVariantLimit();
        break;
    case 63:
        ReleaseMedia(player, power);
        break;
    case 68:
    case 81:
        EmptyManaOrModeC(player, power);
        break;
    case 95:
        player.mCivPower95Active = 0;
        break;
    default:
        break;
    }
    if (powerId == 68 || powerId == 81) MarkPowerClasses(power, false);
    // Comes after the switch for every power, as in the grant, and puts the class values back to
    // neutral.
    SetClassValues(player, power, false);
}

namespace {

ZVPlayer* PlayerByNumber(uint32_t number)
{
    // The range is checked before the number is narrowed to int8_t; otherwise 256 would become 0
    // and find the wrong player.
    if (number > krtsMaxPlayerIndex) return nullptr;
    return dynamic_cast<ZVPlayer*>(gWorld.FindPlayerByNumber(int8_t(number)));
}

// Takes a position in the world's player table, not a player number. The civilisation hooks use
// this lookup and the two power hooks use PlayerByNumber, so the two must not be exchanged.
ZVPlayer* PlayerByIndex(uint32_t index)
{
    return index < krtsPlayerTableSize ? dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(index)) : nullptr;
}

// A custom civilisation's attribute, for the player at that table index.
bool ApplyAttributeByIndex(uint16_t id, uint32_t index)
{
    ZVPlayer* player = PlayerByIndex(index);
    return player != nullptr && ZVCivilizationManager::ApplyAttribute(id, *player);
}

} // namespace

void ZVCivPowersManager::InstallPowerServices()
{
    // An unknown player number or a negative power is dropped quietly; the caller gets no answer
    // either way.
    gPlayerServices.mGrantPower = [](uint32_t number, int32_t power) {
        if (ZVPlayer* player = PlayerByNumber(number); player != nullptr && power >= 0)
            GrantCivPower(*player, uint32_t(power));
    };
    gPlayerServices.mWithdrawPower = [](uint32_t number, int32_t power) {
        if (ZVPlayer* player = PlayerByNumber(number); player != nullptr && power >= 0)
            RevokeCivPower(*player, uint32_t(power));
    };
    ZVCivilizationServices& civilisations = ZVGetCivilizationServices();
    civilisations.applyPower = &ApplyAttributeByIndex;
    // An attribute is priced by its group's record: its cost, and the
    // group's step for every attribute already taken from it.
    civilisations.getCostValue = [](uint16_t id, float& cost) {
        return ZVCivilizationManager::GetAttribute(id, nullptr, &cost);
    };
    civilisations.getCostStep = [](uint32_t group) {
        // The group sits above the low seven bits of an attribute id, so group 3 asks with id 384.
        // The limit keeps the shifted value within 16 bits: 0x1FF gives 65408, while 0x200 would
        // give 65536 and wrap to 0. A larger group costs no step.
        return group <= 0x1FFu ? ZVCivilizationManager::GetStepCost(uint16_t(group << 7)) : 0u;
    };
    // A player lookup that is already installed stays in place.
    if (civilisations.getPlayer == nullptr) civilisations.getPlayer = &PlayerByIndex;
}

void ZVCivPowersManager::RemovePowerServices()
{
    gPlayerServices.mGrantPower = nullptr;
    gPlayerServices.mWithdrawPower = nullptr;
    ZVCivilizationServices& civilisations = ZVGetCivilizationServices();
    civilisations.applyPower = nullptr;
    civilisations.getCostValue = nullptr;
    civilisations.getCostStep = nullptr;
    // Cleared only if it is the lookup installed above, so one set by other code survives. The
    // other hooks are cleared whoever set them.
    if (civilisations.getPlayer == &PlayerByIndex) civilisations.getPlayer = nullptr;
}
