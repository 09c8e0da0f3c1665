/*
 * Carries out scenario effects that steer computer players. The entry function at the end chooses
 * by the effect's AI kind: kinds 0 to 2 go through the players themselves, while 4 to 6 share one
 * loop that calls a handler per player. Humans and numbers without a player are passed over. Kinds
 * 1 and 2 fill in a task and a strategy and hand them to the attack commander if the combat
 * manager accepts them. Kind 5 looks its attribute number up in a series of tables that point at
 * parameter fields, with a switch for the remaining ones.
 */
#include "halvenmoor/scenario/ZVSMComputerPlayerEffects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPCombatStrategy.h"
#include "halvenmoor/ai/strategy/ZVCPIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAGTask.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/pathing/ZVAIChokePoint.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/scenario/ZVSMArea.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Stands for no target unit. A task holds 0 for the same thing, and CreateGroupIfAccepted turns
// that 0 into this value.
constexpr uint32_t kNoUnit = 0xFFFFFFFFu;
// Requests the personnel may hold before a scenario asks for no more groups.
constexpr std::size_t kMostPersonnelRequests = 500;
// The class-group ranges of a template object (those of an object's class
// test): its own class, the player's favourite land class (the epochs'
// groups), a class of the group's category, a second category (the unit
// selector's family).
constexpr uint32_t kLastFavoriteGroup = 14, kLastCategoryGroup = 95, kLastFamilyGroup = 136;
// The class flag of a class a template may ask for by itself.
constexpr int32_t kRequestableClassFlag = 8;
// A requirement of predefined units.
constexpr int32_t kPredefinedUnits = 3;

// Null for a negative number, a number the world has no player for, and a human; the callers pass
// over a null and go on with the next player.
ZVComputerPlayer* ComputerPlayerOf(ZVScenarioManager& manager, int32_t number)
{
    if (number < 0) return nullptr;
    auto* player = dynamic_cast<ZVPlayer*>(manager.GetWorld().GetPlayer(uint32_t(number)));
    if (player == nullptr || player->IsHuman()) return nullptr;
    return player->GetComputerPlayer();
}

// Kinds 0 to 2 walk the list from its end and kinds 4 to 6 from its start. In kinds 1 and 2 the
// walk also fixes the order in which random counts and enemies are drawn, so turning it round
// could change who gets which result.
std::vector<int32_t> Players(ZVScenarioManager& manager, uint32_t selector)
{
    std::vector<int32_t> players;
    manager.GetPlayersOfSelector(selector, &players, true);
    return players;
}

ZVComplexUnit* LivingFullUnit(ZVScenarioManager& manager, uint32_t id)
{
    auto* unit = dynamic_cast<ZVComplexUnit*>(manager.GetWorld().GetUnit(id));
    return unit != nullptr && unit->mHitPoints > 0 ? unit : nullptr;
}

// The map analysis's rectangle area made for the scenario area (the last
// one first), else the continent under its anchor; its serial is the place
// the combat layer names. Kind 0: no place.
struct Place {
    uint32_t mRegion = 0;
    uint32_t mKind = 0;
};

Place PlaceOfArea(const ZVSMArea* area)
{
    Place place;
    // The built-in areas and others with a negative anchor name no single spot, so they leave the
    // kind at 0.
    if (area == nullptr || area->IsOffMap() || area->IsAnywhere()) return place;
    for (std::size_t i = gAIContinentManager.GetRectangleAreaTableSize(); i-- > 0;) {
        const ZVAIRectangleArea* r = gAIContinentManager.GetRectangleArea(uint32_t(i));
        if (r != nullptr && r->mScenarioAreaID == area->mSerialNumber) return {r->GetSerial(), kzvAreaRectangle};
    }
    if (area->mAnchorX >= 0 && area->mAnchorY >= 0)
        if (const ZVAIContinent* c = gAIContinentManager.GetContinentAt(area->mAnchorX, area->mAnchorY))
            return {c->GetSerial(), kzvAreaContinent};
    return place;
}

// The first living full unit the object lists, or its first id when none
// lives (kNoUnit for an object without units).
uint32_t TargetUnitOf(ZVScenarioManager& manager, const ZVSMObject* object)
{
    if (object == nullptr || object->mUnits.empty()) return kNoUnit;
    // The fallback for an object whose units have all died. The loop runs backwards and overwrites
    // it, so the earliest living unit stays: for 4, 7, 9 with 4 dead, 9 is set and then 7. A
    // caller can still get a dead unit's id and has to test for it.
    uint32_t target = object->mUnits.front();
    for (std::size_t i = object->mUnits.size(); i-- > 0;)
        if (LivingFullUnit(manager, object->mUnits[i]) != nullptr) target = object->mUnits[i];
    return target;
}

ZVCPILocation LocationOf(const Place& place)
{
    ZVCPILocation location;
    location.mRegionID = place.mRegion;
    location.mRegionKind = place.mKind;
    location.SetPointFromRegion();
    return location;
}

uint32_t RandomEnemyOf(const ZVComputerPlayer& player)
{
    const ZVPlayer* enemy = ZVCPIntelligence::PickRandomEnemyPlayer(player);
    return enemy != nullptr ? enemy->GetPlayerNumber() : 0;
}

// What a template object adds to a request: a count drawn from its count
// texts for the requirement and the group sizes (once counts of 0 or below
// were met, the sizes stay 0 for the rest of the effect), and the unit its
// class group names: the requirement's class, or its family.
void AddTemplate(ZVScenarioManager& manager, ZVSMObject& object, const ZVComputerPlayer& player,
                 ZVCPCombatStrategy& strategy, bool& sizesZeroed)
{
    ZVCPUnitRequirement requirement;
    requirement.mMinimumCount = requirement.mMaximumCount = requirement.mCount = requirement.mCountCopy = 0;
    const auto a = int32_t(object.GetMinimumCount(manager));
    const auto b = int32_t(object.GetMaximumCount(manager));
    if (a < 0 || b < 0 || (a == 0 && b == 0)) {
        strategy.mUnitTotal = strategy.mUnitTotalUpper = 0;
        sizesZeroed = true;
    } else {
        // Minimum and maximum are sorted first, since the texts may give them in either order: 6
        // and 2 draw between 2 and 6.
        const int32_t n = manager.DrawBetween(std::min(a, b), std::max(a, b));
        // The unit selector reads the count it is to fill from these two.
        requirement.mCount = requirement.mCountCopy = n;
        if (!sizesZeroed) {
            // The upper total is the running total plus the latest count. From 0, counts of 3 and
            // 5 give totals of 3 and 8, and uppers of 6 and 13.
            strategy.mUnitTotal += n;
            strategy.mUnitTotalUpper = strategy.mUnitTotal + n;
        }
    }
    // The group picks how the unit is named: 0 the object's own class, 1 to 14 the land favourite,
    // 15 to 95 a drawn class, 96 to 136 a family. A return from here on adds no requirement, but
    // the sizes added above remain.
    const uint32_t group = object.mClassGroup;
    if (group == 0) {
        const ZVUnitClass* c = ZVGetUnitClass(int32_t(object.mUnitClass));
        if (c == nullptr || !c->mClassFlags.Test(kRequestableClassFlag)) return;
        requirement.mUnitClassID = c->mId;
    } else if (group <= kLastFavoriteGroup) {
        requirement.mUnitClassID = player.GetParameters().mLandFavorite;
    } else if (group <= kLastCategoryGroup) {
        // A class of the group's category, as the object draws one.
        const int32_t c = object.ChooseUnitClass(manager);
        if (c <= 0) return;
        requirement.mUnitClassID = c;
    } else if (group <= kLastFamilyGroup) {
        // Families count from 0: group 96 is family 0 and group 136 is family 40.
        requirement.mFamily = int32_t(group - kLastCategoryGroup - 1);
    } else {
        return;
    }
    requirement.mRequirementKind = kPredefinedUnits;
    strategy.AddRequirement(requirement);
}

void CreateGroupIfAccepted(ZVComputerPlayer& player, const ZVCPAGTask& task, const ZVCPCombatStrategy& strategy,
                           const std::vector<uint32_t>& units, bool capRequests)
{
    ZVCPCombatManager& combat = player.GetCombatManager();
    const uint32_t target = task.mTargetUnitID != 0 ? task.mTargetUnitID : kNoUnit;
    // The manager is asked before a group is made, and it is told whether the request brings a
    // template, existing units or both.
    if (!combat.AcceptsScenarioTask(task.mLocation.mRegionID, target, task.mCode, !strategy.mRequirements.empty(),
                                    !units.empty()))
        return;
    // BuildObject asks for this limit: at 500 waiting requests the effect is dropped, so one that
    // fires again and again cannot pile them up without end.
    if (capRequests && combat.GetPersonnel().GetRequests().size() >= kMostPersonnelRequests) return;
    combat.GetAttackCommander().CreateAttackGroup(task, strategy, units);
}

// ---- AI kind 0 ----

void ModifyMilitaryTarget(const ZVSMEffect& e, ZVScenarioManager& manager)
{
    // Place and unit are worked out once, as neither depends on the players the effect reaches.
    const Place place = PlaceOfArea(manager.GetArea(e.mAreaA));
    const uint32_t unit = TargetUnitOf(manager, manager.GetObject(e.mObjectA));
    const bool attack = e.mOption1 != 0;
    const std::vector<int32_t> players = Players(manager, e.mPlayer);
    for (std::size_t i = players.size(); i-- > 0;) {
        ZVComputerPlayer* player = ComputerPlayerOf(manager, players[i]);
        if (player == nullptr) continue;
        ZVCPCombatManager& combat = player->GetCombatManager();
        if (e.mOption3 == 1) {
            // A target on the wrong side for the order is left out for this player, while the
            // other players are still tried.
            if (!combat.IsTaskTargetOnSide(place.mRegion, unit, attack)) continue;
            if (attack)
                combat.AddAttackTask(unit, place.mRegion);
            else
                combat.AddDefendTask(unit, place.mRegion);
        } else if (unit != kNoUnit) {
            // A unit takes precedence over the place in a removal: the place counts only when the
            // object gave no unit.
            if (attack)
                combat.RemoveAttackTaskByUnit(unit, true);
            else
                combat.RemoveDefendTaskByUnit(unit, true);
        } else if (attack) {
            combat.RemoveAttackTaskByArea(place.mRegion, false);
        } else {
            combat.RemoveDefendTaskByArea(place.mRegion, false);
        }
    }
}

// ---- AI kind 1 ----

void CreateMilitaryGroup(const ZVSMEffect& e, ZVScenarioManager& manager)
{
    const std::vector<int32_t> players = Players(manager, e.mPlayer);
    // Kept outside the player loop, so that counts of 0 met for one player hold for the players
    // after it too.
    bool sizesZeroed = false;
    for (std::size_t i = players.size(); i-- > 0;) {
        ZVComputerPlayer* player = ComputerPlayerOf(manager, players[i]);
        if (player == nullptr) continue;
        const uint32_t self = player->GetPlayerNumber();
        ZVCPAGTask task;
        task.mSubCode = 2;
        task.mValid = 1;
        Place place;
        uint32_t unitId = kNoUnit;
        if (e.mUseAreaA != 0)
            place = PlaceOfArea(manager.GetArea(e.mAreaA));
        else
            unitId = TargetUnitOf(manager, manager.GetObject(e.mObjectA));
        // A dead unit is not set as the task's target, but its id stays in unitId, so the branches
        // below still treat the order as one about a unit.
        if (const ZVComplexUnit* unit = unitId != kNoUnit ? LivingFullUnit(manager, unitId) : nullptr)
            task.SetTargetUnit(unit);
        uint32_t owner = 0;
        bool hasOwner = false;
        if (place.mKind != 0) {
            task.mLocation = LocationOf(place);
            owner = RandomEnemyOf(*player);
            hasOwner = true;
        } else if (unitId != kNoUnit) {
            // Looked up again without the hit point test: a dead unit that the world still holds
            // can go on giving its owner and position.
            const auto* unit = dynamic_cast<const ZVComplexUnit*>(manager.GetWorld().GetUnit(unitId));
            if (unit != nullptr && unit->GetOwner() != nullptr) {
                owner = unit->GetOwner()->GetPlayerNumber();
                const ZVComplexUnit& at = ZVCPICarrierOf(*unit);
                task.mLocation = ZVCPILocation(U2DPoint<long>(at.GetTileX(), at.GetTileY()));
            } else {
                // A unit that is gone or has no owner leaves the location untouched, and a random
                // enemy is the target player.
                owner = RandomEnemyOf(*player);
            }
            hasOwner = true;
        }
        // The group's own player is not a target: an order about one of its own units gives 0.
        task.mTargetPlayer = hasOwner && owner != self ? owner : 0;
        // Going there is the default. With the attack option a place, or no unit, becomes an
        // attack on the location; a unit is attacked only if it lives, belongs to somebody else
        // and the stance towards its owner is not 0. Otherwise the group just goes to it.
        task.mCode = kzvcpTaskGoTo;
        if (e.mOption1 != 0) {
            const ZVComplexUnit* held = task.GetTargetUnit();
            if (unitId == kNoUnit)
                task.mCode = kzvcpTaskAttackLocation;
            else if (held != nullptr && held->GetOwner() != nullptr && held->GetOwner() != player &&
                     player->GetStance(held->GetOwner()->GetPlayerNumber()) != 0)
                task.mCode = kzvcpTaskAttackUnit;
        }
        ZVCPCombatStrategy strategy;
        strategy.Reset();
        strategy.mKindCode = e.mOption1 != 0 ? 4 : 5;
        strategy.mFlag = e.mOption2;
        std::vector<uint32_t> units;
        for (std::size_t k = e.mObjectIndices.size(); k-- > 0;) {
            ZVSMObject* object = manager.GetObject(e.mObjectIndices[k]);
            if (object == nullptr) continue;
            // An object that has units contributes them as they are; one that ends up with none is
            // a template, whose counts and class become a request for new units.
            if (object->UpdateUnits(manager, false, true) && !object->mUnits.empty())
                units.insert(units.end(), object->mUnits.begin(), object->mUnits.end());
            else
                AddTemplate(manager, *object, *player, strategy, sizesZeroed);
        }
        // A rejected entry is overwritten by the last one and the list shortened. Going backwards,
        // the entry moved in has already been tested, so none is missed: with 5, 6, 7 and 6
        // rejected, 7 takes its slot and 5 comes next.
        for (std::size_t k = units.size(); k-- > 0;) {
            ZVComplexUnit* unit = LivingFullUnit(manager, units[k]);
            if (unit == nullptr || unit->GetOwner() != player || !ZVCPCombatManager::IsCombatUnit(unit)) {
                units[k] = units.back();
                units.pop_back();
                continue;
            }
            unit->mScenarioControlled = 0;
        }
        CreateGroupIfAccepted(*player, task, strategy, units, false);
    }
}

// ---- AI kind 2 ----

void BuildObject(const ZVSMEffect& e, ZVScenarioManager& manager)
{
    const std::vector<int32_t> players = Players(manager, e.mPlayer);
    bool sizesZeroed = false;
    for (std::size_t i = players.size(); i-- > 0;) {
        ZVComputerPlayer* player = ComputerPlayerOf(manager, players[i]);
        if (player == nullptr) continue;
        Place place;
        // The player's first town is the place of the task. Without a town the largest continent
        // for argument 1 is tried, then for argument 0, and a player for whom neither exists is
        // passed over.
        if (const ZVTown* town = player->GetTownAt(0)) {
            place = {town->GetSerial(), kzvAreaTown};
        } else {
            const ZVAIContinent* c = gAIContinentManager.GetContinent(gAIContinentManager.GetLargestContinentID(1));
            if (c == nullptr) c = gAIContinentManager.GetContinent(gAIContinentManager.GetLargestContinentID(0));
            if (c == nullptr) continue;
            place = {c->GetSerial(), kzvAreaContinent};
        }
        ZVCPAGTask task;
        task.mLocation = LocationOf(place);
        task.mTargetPlayer = RandomEnemyOf(*player);
        task.mCode = kzvcpTaskGoTo;
        task.mSubCode = 2;
        task.mValid = 1;
        ZVCPCombatStrategy strategy;
        strategy.Reset();
        strategy.mKindCode = 1;
        strategy.mFlag = 0;
        ZVSMObject* object = manager.GetObject(e.mObjectA);
        if (object == nullptr) continue;
        // The object serves purely as a template here: units it already holds are not looked at,
        // unlike in CreateMilitaryGroup.
        AddTemplate(manager, *object, *player, strategy, sizesZeroed);
        CreateGroupIfAccepted(*player, task, strategy, {}, true);
    }
}

// ---- AI kind 4 ----

void ToggleBehaviour(const ZVSMEffect& e, ZVComputerPlayer& player)
{
    ZVCPParameters& p = player.GetParameters();
    const uint8_t on = e.mFlag;
    // Toggle 0 goes through the player itself, the others are switches in its parameters, and an
    // unknown number changes nothing.
    switch (e.mAIToggle) {
    case 0: player.SetActive(on != 0); break;
    case 1: p.mDropoffBonusApplies = on; break;
    case 2: p.mTimedAttacksEnabled = on; break;
    case 3: p.mDefenseEnabled = on; break;
    case 4: p.mBuildRepairEnabled = on; break;
    case 5: p.mExplorationEnabled = on; break;
    case 6: p.mIgnoreHumanPlayers = on; break;
    case 7: p.mGatheringEnabled = on; break;
    default: break;
    }
}

// ---- AI kind 6 ----

bool IsFlying(const ZVUnitClass& c) { return (c.GetMovementDomainMask() & kzvDomainAir) != 0; }
bool IsWater(const ZVUnitClass& c) { return (c.GetMovementDomainMask() & kzvDomainWater) != 0; }
bool IsProjectile(const ZVUnitClass& c) { return c.mIsProjectileKind != 0; }

// The land kinds a favourite may be of.
bool IsLandFavoriteKind(int32_t kind)
{
    // Kinds from 26 up are accepted as a block, so a new kind with such a number needs no change
    // here; a lower one has to be listed.
    return kind == 5 || kind == 6 || kind == 7 || kind == 8 || kind == 13 || kind == 15 || kind == 16 || kind == 23 ||
           kind >= 26;
}

// The effect's target object, first value and second value hold the ids of the air, land and sea
// classes here. The three are judged apart, and a class that fails its test leaves the former
// favourite in place.
void SetFavorites(const ZVSMEffect& e, ZVComputerPlayer& player)
{
    ZVCPParameters& p = player.GetParameters();
    if (const ZVUnitClass* c = ZVGetUnitClass(int32_t(e.mTargetObject));
        c != nullptr && IsFlying(*c) && !IsProjectile(*c) && !c->IsBuildingOfCategory1() && c->mAttack > 0 &&
        c->mMaxVelocity > 0.0f)
        p.mAirFavorite = c->mId;
    // A helicopter may be a land favourite although it flies. Land classes need speed but, unlike
    // air and sea ones, no attack.
    if (const ZVUnitClass* c = ZVGetUnitClass(int32_t(e.mValueA));
        c != nullptr && !IsWater(*c) && (!IsFlying(*c) || c->IsHelicopter()) && !IsProjectile(*c) &&
        !c->IsBuildingOfCategory1() && c->mMaxVelocity > 0.0f && IsLandFavoriteKind(c->mKind))
        p.mLandFavorite = c->mId;
    if (const ZVUnitClass* c = ZVGetUnitClass(int32_t(e.mValueB));
        c != nullptr && IsWater(*c) && !IsProjectile(*c) && c->mMaxVelocity > 0.0f && c->mAttack > 0)
        p.mSeaFavorite = c->mId;
}

// ---- AI kind 5 ----

// A building parameter pair and the key of the civilisation manager's
// tables.
struct BuildingAttribute {
    uint32_t mAttribute;
    int32_t ZVCPParameters::*mTarget;
    int32_t ZVCPParameters::*mMaximum;
    int32_t mKey;
    // Whether the effect leaves a copy that fills the manager's tables again when a saved game is
    // loaded.
    bool mReplayed;
};

using P = ZVCPParameters;
// The lookup goes by number, so the order of the rows is free. The last three rows leave no replay
// copy behind.
constexpr BuildingAttribute kBuildingAttributes[] = {
    {30, &P::mTargetBarracksCount, &P::mMaximumBarracksCount, 6, true},
    {32, &P::mTargetStableCount, &P::mMaximumStableCount, 7, true},
    {33, &P::mTargetDockCount, &P::mMaximumDockCount, 11, true},
    {34, &P::mTargetSiegeFactoryCount, &P::mMaximumSiegeFactoryCount, 8, true},
    {36, &P::mTargetAirportCount, &P::mMaximumAirportCount, 12, true},
    {37, &P::mTargetMiningCampCount, &P::mMaximumMiningCampCount, 38, true},
    {39, &P::mTargetTempleCount, &P::mMaximumTempleCount, 10, true},
    {40, &P::mTargetHospitalCount, &P::mMaximumHospitalCount, 20, true},
    {41, &P::mTargetFarmCount, &P::mMaximumFarmCount, 21, true},
    {42, &P::mTargetFoodCampCount, &P::mMaximumFoodCampCount, 37, true},
    {95, &P::mTargetTowerCount, &P::mMaximumTowerCount, 16, false},
    {108, &P::mTargetTankFactoryCount, &P::mMaximumTankFactoryCount, 9, false},
    {134, &P::mTargetBoobyTrapCount, &P::mMaximumBoobyTrapCount, 33, false},
};

const BuildingAttribute* FindBuildingAttribute(uint32_t attribute)
{
    for (const BuildingAttribute& b : kBuildingAttributes)
        if (b.mAttribute == attribute) return &b;
    return nullptr;
}

// The parameters one value sets, in the attribute's order.
struct IntAttribute {
    uint32_t mAttribute;
    int32_t P::*mField;
};
// These take the first value unchanged. SetAttribute tries the tables in a fixed order and stops
// at the first hit, so a number entered in two tables would act through the earlier one alone.
constexpr IntAttribute kFirstValueAttributes[] = {
    {8, &P::mLandExplorerTargetCount}, {9, &P::mSeaExplorerTargetCount}, {10, &P::mAirExplorerTargetCount},
    {14, &P::mResourceToDropoffMaximumDistance}, {15, &P::mRandomResearchFrequency},
    {18, &P::mAttackDelayGameLengthModifier}, {25, &P::mAttackChoiceProbabilityClose},
    {26, &P::mAttackChoiceProbabilityResource}, {27, &P::mAttackChoiceProbabilityRevenge},
    {46, &P::mImprovementClassesPerAttack}, {47, &P::mImprovementAttributesPerClass},
    {55, &P::mSpendingLevelEpochBuildings}, {56, &P::mSpendingLevelDropoffBuildings},
    {57, &P::mSpendingLevelTechResearch}, {58, &P::mSpendingLevelCitizenPopulation},
    {59, &P::mSpendingLevelPopulationBuildings}, {60, &P::mSpendingLevelStandingArmy},
    {61, &P::mSpendingLevelGuardTroops}, {62, &P::mSpendingLevelExplorers},
    {63, &P::mSpendingLevelTroopImprovements}, {64, &P::mSpendingEpochTimerLimit},
    {65, &P::mSpendingAttackTimerLimit}, {66, &P::mSpendingAllowedDecisions},
    {86, &P::mLowChokePointCountForContinent}, {99, &P::mSettlementUpgradeInterval},
    {100, &P::mTownCenterUpgradeInterval}, {103, &P::mMilitaryBuildingBonusEasy},
    {104, &P::mMilitaryBuildingBonusHard}, {106, &P::mMilitaryBuildingBonusMedium}, {113, &P::mMaxFlamethrowers},
    {118, &P::mNavalMaintenanceTimer}, {120, &P::mBuildingsForBonzaiAttack},
};

struct FloatAttribute {
    uint32_t mAttribute;
    float P::*mField;
};
// Values go in unscaled, so a percentage must be given in the unit its field uses. 54 and 110
// point at the same field, and the later effect wins.
constexpr FloatAttribute kRealValueAttributes[] = {
    {20, &P::mMaxMilitaryUnitsOnDefensePercent}, {22, &P::mAttackFrequencyGameLengthModifier},
    {43, &P::mMilitaryUnitTrainingPercentage}, {45, &P::mAttackGroupSizePercentage},
    {48, &P::mMaxRetaliationRangeSquared}, {53, &P::mAttackGroupPercentageToBeRPSUnits},
    {54, &P::mAttackGroupPercentageToBeRPSUnitsOnIslands}, {110, &P::mAttackGroupPercentageToBeRPSUnitsOnIslands},
    {68, &P::mSpendingUpdateInterval}, {69, &P::mMinimumJeopardyLevelOfTown},
    {70, &P::mGuardChokePointsLandPercentChance}, {71, &P::mGuardAnythingLandPercentChanceForeignContinent},
    {72, &P::mGuardCliffLandPercentChance}, {73, &P::mGuardTownLandPercentChance},
    {74, &P::mGuardPlaceholder2LandPercentChance}, {75, &P::mGuardPlaceholder3LandPercentChance},
    {76, &P::mGuardPlaceholder4LandPercentChance}, {77, &P::mGuardChokePointsAirPercentChance},
    {78, &P::mGuardTownAirPercentChance}, {79, &P::mGuardPlaceholder1AirPercentChance},
    {80, &P::mGuardPlaceholder2AirPercentChance}, {81, &P::mGuardPlaceholder3AirPercentChance},
    {82, &P::mGuardWaterwayChokePointsSeaPercentChance}, {83, &P::mGuardPlaceholder1SeaPercentChance},
    {84, &P::mGuardPlaceholder2SeaPercentChance}, {85, &P::mGuardPlaceholder3SeaPercentChance},
    {90, &P::mChanceDefendingBuildUpTroopsWillBeTownGuard}, {91, &P::mAIvsAIPercentage},
    {111, &P::mAIUnitChoosingAirUnitsDifferencePercent}, {112, &P::mAIUnitChoosingSeaUnitsDifferencePercent},
    {119, &P::mMaxSiegePercentForAttackGroup},
};

// Pairs set to the smaller and the larger of the two values.
struct RangeAttribute {
    uint32_t mAttribute;
    int32_t P::*mMinimum;
    int32_t P::*mMaximum;
};
// The two values may come in either order: 90 and 30 set a minimum of 30 and a maximum of 90.
constexpr RangeAttribute kRangeAttributes[] = {
    {1, &P::mAttackDelayStartingMinimum, &P::mAttackDelayStartingMaximum},
    {6, &P::mAttackFrequencyStartingMinimum, &P::mAttackFrequencyStartingMaximum},
    {13, &P::mAttackForceMinimum, &P::mAttackForceMaximum},
    {16, &P::mCitizenTargetCountMinimum, &P::mCitizenTargetCountMaximum},
    {19, &P::mAttackDelayOverallMinimum, &P::mAttackDelayOverallMaximum},
    {21, &P::mAttackFrequencyOverallMinimum, &P::mAttackFrequencyOverallMaximum},
    {28, &P::mEpochAdvanceFrequencyMinimum, &P::mEpochAdvanceFrequencyMaximum},
    {87, &P::mDefenseForceMin, &P::mDefenseForceMax},
    {89, &P::mInitialDefensiveUpdateDelayMin, &P::mInitialDefensiveUpdateDelayMax},
};

// Easy, medium and hard from the first value, the second value and the real
// value (truncated, or rounded).
struct LevelAttribute {
    uint32_t mAttribute;
    int32_t P::*mEasy;
    int32_t P::*mMedium;
    int32_t P::*mHard;
    // Decides how the hard level's real value becomes whole: 2.7 gives 3 when rounded and 2 when
    // not.
    bool mRounded;
};
constexpr LevelAttribute kLevelAttributes[] = {
    {5, &P::mShipsToMaintainEasy, &P::mShipsToMaintainMedium, &P::mShipsToMaintainHard, false},
    {44, &P::mShipsToMaintainDeathMatchEasy, &P::mShipsToMaintainDeathMatchMedium,
     &P::mShipsToMaintainDeathMatchHard, false},
    {88, &P::mDefenseTimerEasy, &P::mDefenseTimerMedium, &P::mDefenseTimerHard, false},
    {97, &P::mExpansionIntervalEasy, &P::mExpansionIntervalMedium, &P::mExpansionIntervalHard, true},
    {98, &P::mPopLimitAdjustLevelOfDifficultyEasyModifier, &P::mPopLimitAdjustLevelOfDifficultyMediumModifier,
     &P::mPopLimitAdjustLevelOfDifficultyHardModifier, true},
    {114, &P::mTownGuardUpdateTimeEasy, &P::mTownGuardUpdateTimeMedium, &P::mTownGuardUpdateTimeHard, false},
    {115, &P::mTownGuardUpdateTimeDeathMatchEasy, &P::mTownGuardUpdateTimeDeathMatchMedium,
     &P::mTownGuardUpdateTimeDeathMatchHard, false},
    {116, &P::mDefenseTimerDeathMatchEasy, &P::mDefenseTimerDeathMatchMedium, &P::mDefenseTimerDeathMatchHard, false},
};

// The one field of the player's current difficulty level.
struct ByLevelIntAttribute {
    uint32_t mAttribute;
    // Indexed by the difficulty level: 0 easy, 1 medium, 2 hard. The writer has to test the level
    // against this range first.
    int32_t P::*mFields[3];
};
// Unlike the level rows above, an effect here changes the field of the level the player has at
// that moment, and the other two keep their values.
constexpr ByLevelIntAttribute kByLevelIntAttributes[] = {
    {121, {&P::mIslandExpansionIntervalEasy, &P::mIslandExpansionIntervalMedium, &P::mIslandExpansionIntervalHard}},
    {132, {&P::mBoobyTrapRangeEasy, &P::mBoobyTrapRangeMedium, &P::mBoobyTrapRangeHard}},
    {133, {&P::mBoobyTrapClumpFactorEasy, &P::mBoobyTrapClumpFactorMedium, &P::mBoobyTrapClumpFactorHard}},
};
struct ByLevelFloatAttribute {
    uint32_t mAttribute;
    float P::*mFields[3];
};
constexpr ByLevelFloatAttribute kByLevelFloatAttributes[] = {
    {122, {&P::mDeathMatchAttackFrequencyModifierEasy, &P::mDeathMatchAttackFrequencyModifierMedium,
           &P::mDeathMatchAttackFrequencyModifierHard}},
    {123, {&P::mDeathMatchInitialAttackModifierEasy, &P::mDeathMatchInitialAttackModifierMedium,
           &P::mDeathMatchInitialAttackModifierHard}},
    {131, {&P::mPriestTowerPercentEasy, &P::mPriestTowerPercentMedium, &P::mPriestTowerPercentHard}},
};

// Special-unit records by attribute: the record and whether the first value
// is its second fraction (else its count).
struct SpecialUnitAttribute {
    uint32_t mAttribute;
    // Index into mSpecialUnitInformation; a new row must name a record that exists there.
    std::size_t mRecord;
    bool mFirstIsSecondFraction;
};
constexpr SpecialUnitAttribute kSpecialUnitAttributes[] = {
    {49, 0, false}, {50, 1, false}, {51, 2, false}, {52, 3, false}, {128, 5, true},  {129, 6, false},
    {130, 7, false}, {136, 8, true}, {137, 9, false}, {138, 10, false}, {139, 11, false}, {140, 12, false},
    {141, 13, false},
};

template <class T, std::size_t N> const T* Find(const T (&table)[N], uint32_t attribute)
{
    for (const T& row : table)
        if (row.mAttribute == attribute) return &row;
    return nullptr;
}

float Percent(int32_t value) { return float(value) * 0.01f; }

void SetAttribute(const ZVSMEffect& e, ZVScenarioManager& manager, ZVComputerPlayer& player)
{
    ZVCPParameters& p = player.GetParameters();
    const auto a = int32_t(e.mValueA);
    const auto b = int32_t(e.mValueB);
    const float f = e.mFloatValue;
    const auto truncated = int32_t(f);
    // Truncation and rounding part ways below zero too: -2.7 is cut to -2 and rounded to -3.
    const auto rounded = int32_t(std::floor(f + 0.5f));
    const uint32_t attribute = e.mAIAttribute;
    // While this holds, a building attribute writes the civilisation manager's tables and any
    // other attribute does nothing.
    const bool replaying = manager.mBeforeStart != 0;

    if (const BuildingAttribute* row = FindBuildingAttribute(attribute)) {
        // A loaded game holds the parameters: its copy writes the tables.
        if (!replaying) {
            p.*(row->mTarget) = a;
            p.*(row->mMaximum) = rounded;
        }
        ZVCPCivilizationManager& civ = player.GetCivilizationManager();
        civ.GetBuildingMap()[row->mKey] = a;
        civ.GetMaximumBuildingMap()[row->mKey] = rounded;
        // The copy is made for this one player, since the effect's selector may cover several. A
        // replay makes no further copy, or their number would grow with every load.
        if (row->mReplayed && !replaying) e.AddReplayCopyFor(manager, int32_t(player.GetPlayerNumber()));
        return;
    }
    if (replaying) return;
    if (const IntAttribute* row = Find(kFirstValueAttributes, attribute)) {
        p.*(row->mField) = a;
    } else if (const FloatAttribute* row = Find(kRealValueAttributes, attribute)) {
        p.*(row->mField) = f;
    } else if (const RangeAttribute* row = Find(kRangeAttributes, attribute)) {
        p.*(row->mMinimum) = std::min(a, b);
        p.*(row->mMaximum) = std::max(a, b);
        // Attribute 6 changes the attack frequency, and the next combat time is put at the present
        // so that a wait begun under the old range does not run on.
        if (attribute == 6) player.SetNextCombatTime(ZVGetComputerPlayerServices().GameTime());
    } else if (const LevelAttribute* row = Find(kLevelAttributes, attribute)) {
        p.*(row->mEasy) = a;
        p.*(row->mMedium) = b;
        p.*(row->mHard) = row->mRounded ? rounded : truncated;
    } else if (const ByLevelIntAttribute* row = Find(kByLevelIntAttributes, attribute)) {
        // A level outside 0 to 2 has no field, and the value is dropped instead of indexing past
        // the array.
        if (p.mDifficultyLevel >= 0 && p.mDifficultyLevel <= 2) p.*(row->mFields[p.mDifficultyLevel]) = a;
    } else if (const ByLevelFloatAttribute* row = Find(kByLevelFloatAttributes, attribute)) {
        if (p.mDifficultyLevel >= 0 && p.mDifficultyLevel <= 2) p.*(row->mFields[p.mDifficultyLevel]) = f;
    } else if (const SpecialUnitAttribute* row = Find(kSpecialUnitAttributes, attribute)) {
        // With values 40, 25 and 1.5, attribute 49 sets record 0 to count 40, fraction 0.25 and
        // value 1.5; attribute 128 sets record 5's second fraction to 0.4 and leaves its count
        // alone.
        ZVCPSpecialUnitInformation& s = p.mSpecialUnitInformation[row->mRecord];
        if (row->mFirstIsSecondFraction)
            s.mSecondFraction = Percent(a);
        else
            s.mCount = a;
        s.mFraction = Percent(b);
        s.mValue = f;
    } else {
        switch (attribute) {
        case 2: {
            // Levels 0, 1 and 2 put the slider at 3, 6 and 9; other values put it at 1.
            const int32_t slider = a == 0 ? 3 : a == 1 ? 6 : a == 2 ? 9 : 1;
            player.SetDifficultyLevel(a);
            player.SetDifficultySlider(slider);
            break;
        }
        case 4:
            p.mAllyTimerEasy = p.mAllyTimerMedium = a * 60000;
            // Multiplied before the cut to a whole number, so fractions count: 1.5 gives 90000.
            // The first value serves both easy and medium.
            p.mAllyTimerHard = int32_t(f * 60000.0f);
            break;
        case 7:
            p.mAttackFrequencyLevelOfDifficultyEasyModifier = a;
            p.mAttackFrequencyLevelOfDifficultyHardModifier = b;
            break;
        case 11:
            p.mAttackGroupSizeLevelOfDifficultyEasyModifier = p.mAttackGroupSizeLevelOfDifficultyMediumModifier = a;
            p.mAttackGroupSizeLevelOfDifficultyHardModifier = truncated;
            break;
        // The first value is read and has no effect: the soldiers' weight
        // alone is a scenario's to set.
        case 12: p.mStrengthFormulaSoldiers = Percent(b); break;
        case 23:
            p.mRandomResearchLevelOfDifficultyEasyModifier = a;
            p.mRandomResearchLevelOfDifficultyHardModifier = b;
            break;
        case 29:
        case 96:
            p.mEpochAdvanceFrequencyLevelOfDifficultyEasyModifier = a;
            p.mEpochAdvanceFrequencyLevelOfDifficultyHardModifier = b;
            break;
        case 67: p.mAICostPercentage = f * 0.01f; break;
        case 102:
            p.mEpochCatchUpMinimum = a;
            p.mEpochCatchUpMaximum = b;
            break;
        case 105: p.mDeathMatchAttackForceSizeBonusMultiplier = Percent(a); break;
        // 101, one past a full percentage, is stored as -1; other numbers go in as given.
        case 124: p.mMilitaryAirPercent = a == 101 ? -1 : a; break;
        case 125: p.mMilitaryLandPercent = a == 101 ? -1 : a; break;
        case 126: p.mMilitarySeaPercent = a == 101 ? -1 : a; break;
        case 142:
            // Stored as whole percentages, unlike the attributes that pass through Percent: 35
            // stays 35, not 0.35.
            p.mResignationPercentEasy = float(a);
            p.mResignationPercentMedium = float(b);
            p.mResignationPercentHard = f;
            break;
        default: break;
        }
    }
}

} // namespace

// Kinds 0 to 2 return at once because their handlers find the players themselves; 4, 5 and 6 leave
// the switch for the shared loop. Kind 3 and numbers above 6 do nothing.
void ZVSMExecuteComputerPlayerEffect(const ZVSMEffect& effect, ZVScenarioManager& manager)
{
    switch (effect.mAIKind) {
    case 0: ModifyMilitaryTarget(effect, manager); return;
    case 1: CreateMilitaryGroup(effect, manager); return;
    case 2: BuildObject(effect, manager); return;
    case 4:
    case 5:
    case 6: break;
    default: return;
    }
    for (int32_t number : Players(manager, effect.mPlayer)) {
        ZVComputerPlayer* player = ComputerPlayerOf(manager, number);
        if (player == nullptr) continue;
        if (effect.mAIKind == 4)
            ToggleBehaviour(effect, *player);
        else if (effect.mAIKind == 5)
            SetAttribute(effect, manager, *player);
        else
            SetFavorites(effect, *player);
    }
}
