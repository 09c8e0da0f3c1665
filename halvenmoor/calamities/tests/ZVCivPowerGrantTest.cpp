// Granting and revoking civilisation powers: the pending list by epoch, the
// power's technology and its undone research, and what single powers do
// to the player's classes, resources and units.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "halvenmoor/calamities/ZVCalamityServices.h"
#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/calamities/ZVCivilizationManager.h"
#include "halvenmoor/players/ZVCustomCivilization.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace techtest;

namespace {

// The soldier (10) is in unit set 5, the scout (11) is not.
constexpr int32_t kSoldier = 10, kScout = 11, kSet = 5;
// Technology 1005 (epoch 0) raises the soldiers' attack by 2 when
// researched; 2005 belongs to epoch 1.
constexpr int32_t kAttackTech = 1005, kLaterTech = 2005;
// The position in mEvents of the event that researching kAttackTech sets off.
constexpr int32_t kAttackEvent = 20;
constexpr int32_t kStartingResourcesTable = 30;

// The class table the unit set manager asks. It knows the two classes and says that neither
// carries a set bit of its own, so the soldier belongs to set 5 through the table row alone.
class TwoClasses : public ZVUnitSetClassTable {
public:
    bool HasClass(uint32_t c) const override { return c == uint32_t(kSoldier) || c == uint32_t(kScout); }
    uint32_t GetUnitType(uint32_t) const override { return 1; }
    bool GetSetBit(uint32_t, uint32_t) const override { return false; }
};

// One row of the power table in short form. The defaults give a power without a unit set that
// belongs to epoch 0, so a test names just the columns it needs.
struct PowerRow {
    int32_t id;
    // Either a technology's id, whose epoch then counts, or a small number that is itself the
    // epoch: 2005 and 1 both make a power wait for epoch 1.
    int32_t technology = 0;
    int32_t set = -1;
    int32_t value1 = 0, value2 = 0;
    float factor1 = 0.0f;
};

// Builds a small world: a tree with one technology in each of the first two epochs, two unit
// classes, one unit set and player 1 at epoch 0. The order matters, since the player's tree comes
// from the template and its class values from the registered classes. Nearly everything is global,
// so TearDown has to take it out again.
class CivPowerGrant : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tree.
        auto epochs = Epochs();
        ZVTechRecord attack = Tech(kAttackTech);
        // Column 116 names the event that runs when the technology is researched.
        attack.SetInt(116, kAttackEvent);
        epochs[0].mNodes = {attack};
        epochs[1].mNodes = {Tech(kLaterTech)};
        DeriveDependents(epochs);
        ASSERT_EQ(mTemplate.LoadDatabase(epochs), 0);
        ZVSetTechTreeTemplate(&mTemplate);
        // Its research event: attack (class attribute 1) + 2 for the soldier.
        ZVEffectRecord raise;
        // Kind 2 adds mAddition's column to an attribute of a class; the -1 entries leave unit set
        // and technology unused.
        raise.SetInt(ZVEffectField::kKind, 2);
        raise.SetInt(ZVEffectField::kAttribute, 1);
        raise.SetInt(ZVEffectField::kClass, kSoldier);
        raise.SetInt(ZVEffectField::kUnitSet, -1);
        raise.SetInt(ZVEffectField::kTechnology, -1);
        raise.SetFloat(ZVEffectField::kAddition, 2.0f);
        // Event 20 lists effect 1, so the effect has to stand at that position. Together they make
        // one research worth +2 attack for the soldier.
        mEffects[1] = raise;
        mEvents[kAttackEvent].mEffects = {1};
        gTechTables.SetEffectTables(mEvents, mEffects);

        // The classes and the unit set.
        for (auto [id, name] : {std::tuple{kSoldier, "soldier"}, std::tuple{kScout, "scout"}}) {
            ZVTableRecord record = MakeClassRecord(id, 5, name);
            ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
            ASSERT_NE(c, nullptr);
            c->mMaxHitPoints = 100;
            ASSERT_TRUE(ZVRegisterUnitClass(c));
            // The registry keeps its own reference, so the class lives on after this one is given
            // up, until TearDown releases the classes.
            c->Dereference();
        }
        std::vector<ZVTableRecord> sets(size_t(kSet + 1), ZVTableRecord(ZVFindTableInfo(22)->mLayout));
        // Position and stored id have to agree; column 168 holds the set's member.
        sets[size_t(kSet)].SetInt(104, kSet);
        sets[size_t(kSet)].SetInt(168, kSoldier);
        ZVGetTable(22)->Assign(sets);
        // Points at a member of this fixture, hence the reset to null in TearDown.
        gUnitSetManager.SetClassTable(&mClasses);
        ASSERT_EQ(gUnitSetManager.Load(), 0);

        ASSERT_TRUE(gWorld.SetPlayerCount(2));
        mPlayer = new ZVPlayer(UWideString("p"), 1); // the world's
        mPlayer->Initialise(mTemplate);
        mPlayer->mTechTree->SetEpochRange(0, 13);
        mPlayer->mTechTree->Initialise(false, true, true, false);
        // Makes the player's own copy of the class values, which Values dereferences. A class
        // registered after this call has none.
        mPlayer->CreateUnitClassUpgrades();
        gWorld.SetPlayer(1, mPlayer);
        // Player 1 is found by number and other numbers give null, as the "no such player" cases
        // need.
        gPlayerServices.mPlayer = [this](uint32_t number) -> ZVTechTreeOwner* {
            return number == 1 ? mPlayer : nullptr;
        };
        // The classes the effects may name.
        gPlayerServices.mClassNode = [](int32_t unitClass) {
            return unitClass == kSoldier || unitClass == kScout ? 1 : kzvNoTechnology;
        };
        ZVCivPowersManager::InstallPowerServices();
    }
    void TearDown() override
    {
        // The services go first, while the player, the tables and the classes they work on still
        // exist.
        ZVCivPowersManager::RemovePowerServices();
        ZVGetCalamityServices().mSetComputerBuildingMaximum = nullptr;
        // Emptying the slot gives up the player, which belongs to the world; mPlayer must not be
        // used after this.
        gWorld.SetPlayer(1, nullptr);
        gWorld.SetPlayerCount(0);
        gWorld.mGameOptions = ZVGameOptions{};
        gUnitSetManager.Clear();
        gUnitSetManager.SetClassTable(nullptr);
        for (int32_t table : {22, 34}) ZVGetTable(table)->Assign({});
        ZVGetTable(kStartingResourcesTable)->Assign({});
        gTechTables.Clear();
        // Last, because the player's class values and units were made from these classes.
        ZVReleaseUnitClasses();
    }
    void Powers(const std::vector<PowerRow>& rows)
    {
        // One row for each power from 38 to 97, at position id - 38, so power 40 stands in row 2.
        // The whole table is replaced, so powers of an earlier call are gone; a test revokes them
        // first if their row is needed for it.
        std::vector<ZVTableRecord> powers(60, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
        for (const PowerRow& row : rows) {
            ZVTableRecord& r = powers[size_t(row.id - 38)];
            // A row without an id counts as a power the table lacks, even though its position
            // exists.
            r.SetInt(4, row.id);
            r.SetInt(12, row.set);
            r.SetInt(20, row.technology);
            r.SetInt(24, row.value1);
            r.SetInt(28, row.value2);
            r.SetFloat(36, row.factor1);
        }
        ZVGetTable(34)->Assign(powers);
    }
    // Flags are numbered from power 38. Below 38 the unsigned subtraction wraps to a huge index,
    // so callers stay within 38 to 97.
    bool Holds(uint32_t power) const { return mPlayer->HasAbilityFlag(power - 38); }
    // Precondition: the class was registered before CreateUnitClassUpgrades ran, or there is
    // nothing to dereference.
    ZVUnitClassUpgrade& Values(int32_t unitClass) { return *mPlayer->GetUnitClassUpgrade(unitClass); }
    ZVTechTreeNode& Node(int32_t id) { return *mPlayer->mTechTree->GetNode(id); }

    Services mServices;
    FixtureSources mSources;
    TwoClasses mClasses;
    ZVTechTree mTemplate;
    // Large enough for the positions used here: event 20 and effect 1.
    std::vector<ZVEvent> mEvents = std::vector<ZVEvent>(1500);
    std::vector<ZVEffectRecord> mEffects = std::vector<ZVEffectRecord>(10);
    ZVPlayer* mPlayer = nullptr;
};

TEST_F(CivPowerGrant, ALaterEpochsPowerWaitsAndIsHeldOnceThePlayerReachesIt)
{
    Powers({{40, kLaterTech}, {41, 1}, {42, 0}});
    ZVCivPowersManager::GrantCivPower(*mPlayer, 40);
    ZVCivPowersManager::GrantCivPower(*mPlayer, 41); // epoch 1 given as an epoch
    EXPECT_FALSE(Holds(40));
    EXPECT_FALSE(Holds(41));
    // The pending list keeps the order in which the powers were granted.
    EXPECT_EQ(mPlayer->mPendingPowers, (std::vector<int32_t>{40, 41}));
    // The technology waits with its power; researching it early would give its effects in the
    // wrong epoch.
    EXPECT_EQ(Node(kLaterTech).mResearched, 0);
    // Revoking a power only pending changes nothing.
    ZVCivPowersManager::RevokeCivPower(*mPlayer, 40);
    EXPECT_EQ(mPlayer->mPendingPowers, (std::vector<int32_t>{40, 41}));
    // A power of the player's epoch is held at once.
    ZVCivPowersManager::GrantCivPower(*mPlayer, 42);
    EXPECT_TRUE(Holds(42));

    mPlayer->mTechTree->AdvanceToEpoch(1);
    ASSERT_EQ(mPlayer->mTechTree->mCurrentEpoch, 1);
    // Reaching the epoch does not hand out the powers by itself here; this call goes through the
    // list, grants what is due and empties it.
    mPlayer->ApplyPendingPowerGrants();
    EXPECT_TRUE(Holds(40));
    EXPECT_TRUE(Holds(41));
    EXPECT_TRUE(mPlayer->mPendingPowers.empty());
    EXPECT_EQ(Node(kLaterTech).mResearched, 1);
}

TEST_F(CivPowerGrant, TwiceIsOnceAndAPowerTheTableLacksDoesNothing)
{
    Powers({{38, kAttackTech, kSet, 7, 9}});
    // The class's own attack is not set by this fixture, so the test compares against the value
    // before the grant.
    const float attack = Values(kSoldier).mAttack;
    ZVCivPowersManager::GrantCivPower(*mPlayer, 38);
    ZVCivPowersManager::GrantCivPower(*mPlayer, 38);
    EXPECT_TRUE(Holds(38));
    // A second research would show as +4. The grant has to stop at a power already held, because
    // the research effect adds and does not set.
    EXPECT_FLOAT_EQ(Values(kSoldier).mAttack, attack + 2.0f) << "researched once";
    EXPECT_EQ(Values(kSoldier).mSpecialValue1, 7);
    EXPECT_EQ(Values(kSoldier).mSpecialValue2, 9);
    EXPECT_EQ(Values(kScout).mSpecialValue1, 0) << "not of the set";
    // 39 has a row but no id in it; 37, 98 and 0 lie outside the table's range.
    for (uint32_t missing : {39u, 37u, 98u, 0u}) {
        ZVCivPowersManager::GrantCivPower(*mPlayer, missing);
        // Outside this range Holds would ask for a flag that does not exist.
        if (missing >= 38 && missing <= 97) {
            EXPECT_FALSE(Holds(missing));
        }
    }
    EXPECT_TRUE(mPlayer->mPendingPowers.empty());
}

TEST_F(CivPowerGrant, RevokingUndoesTheTechnologysResearchOnce)
{
    Powers({{38, kAttackTech, kSet, 7, 9}});
    const float attack = Values(kSoldier).mAttack;
    ZVCivPowersManager::GrantCivPower(*mPlayer, 38);
    ASSERT_EQ(Node(kAttackTech).mResearched, 1);
    ZVCivPowersManager::RevokeCivPower(*mPlayer, 38);
    EXPECT_FALSE(Holds(38));
    // The technology itself counts as not researched again, which is what lets the later grant
    // research it anew and add the 2 once more.
    EXPECT_EQ(Node(kAttackTech).mResearched, 0);
    EXPECT_FLOAT_EQ(Values(kSoldier).mAttack, attack) << "raised, then lowered back";
    EXPECT_EQ(Values(kSoldier).mSpecialValue1, 0);
    EXPECT_EQ(Values(kSoldier).mSpecialValue2, 0);
    // A second revoke and a grant again come to the same values.
    ZVCivPowersManager::RevokeCivPower(*mPlayer, 38);
    // The undo subtracts, so without the check that the power is held this would give attack - 2.
    EXPECT_FLOAT_EQ(Values(kSoldier).mAttack, attack);
    ZVCivPowersManager::GrantCivPower(*mPlayer, 38);
    EXPECT_FLOAT_EQ(Values(kSoldier).mAttack, attack + 2.0f);
}

TEST_F(CivPowerGrant, TheFactorPowersSetAndRestoreTheirClassFactors)
{
    struct Case {
        uint32_t power;
        // A pointer to member lets one loop check both fields.
        float ZVUnitClassUpgrade::*field;
        // The neutral values differ: the first factor goes back to 1 and the second to 0. A class
        // outside the set has the neutral value all along, so the scout is compared with it even
        // while the power is held.
        float granted, revoked;
    };
    const Case cases[] = {
        {63, &ZVUnitClassUpgrade::mSpecialFactor1, 1.5f, 1.0f},
        {80, &ZVUnitClassUpgrade::mSpecialFactor2, 1.5f, 0.0f},
    };
    for (const Case& c : cases) {
        Powers({{int32_t(c.power), 0, kSet, 0, 0, 1.5f}});
        ZVCivPowersManager::GrantCivPower(*mPlayer, c.power);
        EXPECT_FLOAT_EQ(Values(kSoldier).*c.field, c.granted) << c.power;
        EXPECT_FLOAT_EQ(Values(kScout).*c.field, c.revoked) << c.power;
        ZVCivPowersManager::RevokeCivPower(*mPlayer, c.power);
        EXPECT_FLOAT_EQ(Values(kSoldier).*c.field, c.revoked) << c.power;
    }
}

TEST_F(CivPowerGrant, TheBonusResourcesAreTheRaisedStartAtMostTheFirstValue)
{
    // Starting amounts of 200 food and 200 wood; 1.5 raises them to 300.
    std::vector<ZVTableRecord> starts(1, ZVTableRecord(ZVFindTableInfo(kStartingResourcesTable)->mLayout));
    // Columns 112 and 116 arrive as resources 2 and 3, the food and the wood.
    starts[0].SetInt(112, 200);
    starts[0].SetInt(116, 200);
    ZVGetTable(kStartingResourcesTable)->Assign(starts);
    gWorld.mGameOptions.mStartingResources = 0;
    // The gain is the raised start less the start, 200 x 1.5 - 200 = 100, and at most the power's
    // first value: a limit of 50 gives 50, one of 500 leaves the 100.
    struct Case {
        int32_t limit, gain;
    };
    for (const Case& c : {Case{50, 50}, Case{500, 100}}) {
        Powers({{89, 0, -1, c.limit, 0, 1.5f}});
        const int32_t food = mPlayer->GetResource(2), wood = mPlayer->GetResource(3);
        ZVCivPowersManager::GrantCivPower(*mPlayer, 89);
        EXPECT_EQ(mPlayer->GetResource(2) - food, c.gain) << c.limit;
        EXPECT_EQ(mPlayer->GetResource(3) - wood, c.gain) << c.limit;
        // Revoking gives nothing back; a loaded game's grant gives nothing.
        ZVCivPowersManager::RevokeCivPower(*mPlayer, 89);
        EXPECT_EQ(mPlayer->GetResource(2) - food, c.gain) << c.limit;
        {
            // Marks the world as loading until the closing brace. The saved resources already
            // contain the bonus, so a grant in this state sets the flag but must not pay again.
            ZVWorld::SaveLoadScope loading(gWorld);
            ZVCivPowersManager::GrantCivPower(*mPlayer, 89);
        }
        EXPECT_TRUE(Holds(89));
        EXPECT_EQ(mPlayer->GetResource(2) - food, c.gain) << c.limit;
        // Given up so that the next pass can grant it: a held power would give nothing.
        ZVCivPowersManager::RevokeCivPower(*mPlayer, 89);
    }
}

TEST_F(CivPowerGrant, PowerNinetyDoublesThePopulationCostsOutsideItsSetAndHalvesThemBack)
{
    Powers({{90, 0, kSet}});
    struct Case {
        int32_t cost, granted;
    };
    // Doubling whole numbers loses nothing, so even the odd 3 goes to 6 and comes back as 3.
    for (const Case& c : {Case{3, 6}, Case{1, 2}}) {
        Values(kScout).mPopulation = c.cost;
        Values(kSoldier).mPopulation = c.cost;
        ZVCivPowersManager::GrantCivPower(*mPlayer, 90);
        EXPECT_EQ(Values(kScout).mPopulation, c.granted);
        EXPECT_EQ(Values(kSoldier).mPopulation, c.cost) << "the set's classes keep theirs";
        // 52 is 90 - 38, the flag of the power itself: the housing follows from the flag and needs
        // no value of its own to restore.
        EXPECT_TRUE(mPlayer->HasAbilityFlag(52)) << "the housing doubles meanwhile";
        ZVCivPowersManager::RevokeCivPower(*mPlayer, 90);
        EXPECT_EQ(Values(kScout).mPopulation, c.cost);
        EXPECT_FALSE(mPlayer->HasAbilityFlag(52));
    }
}

TEST_F(CivPowerGrant, TheBuildingMaximaAreAComputerPlayersOnly)
{
    Powers({{44}, {57}});
    std::vector<std::tuple<int32_t, int32_t, bool>> calls;
    // The lambda below captures nothing and reaches the list through this static pointer. It is
    // valid while calls lives, so it is cleared at the end; the service stays in place until
    // TearDown.
    static std::vector<std::tuple<int32_t, int32_t, bool>>* sCalls = nullptr;
    sCalls = &calls;
    ZVGetCalamityServices().mSetComputerBuildingMaximum = [](ZVPlayer&, int32_t unitClass, int32_t power, bool grant) {
        sCalls->emplace_back(unitClass, power, grant);
    };
    // The same two calls that report for a computer player below must report nothing for a human.
    mPlayer->SetHuman(true);
    ZVCivPowersManager::GrantCivPower(*mPlayer, 44);
    ZVCivPowersManager::RevokeCivPower(*mPlayer, 44);
    EXPECT_TRUE(calls.empty());
    mPlayer->SetHuman(false);
    for (uint32_t power : {44u, 57u}) {
        ZVCivPowersManager::GrantCivPower(*mPlayer, power);
        ZVCivPowersManager::RevokeCivPower(*mPlayer, power);
    }
    using Call = std::tuple<int32_t, int32_t, bool>;
    // Power 44 names unit class 670 and power 57 names 507. Grant and revoke are told apart by the
    // flag, and each gives one call.
    EXPECT_EQ(calls, (std::vector<Call>{{670, 44, true}, {670, 44, false}, {507, 57, true}, {507, 57, false}}));
    sCalls = nullptr;
}

TEST_F(CivPowerGrant, RevokingTheModePowersSwitchesTheSetsUnitsOutOfTheirModes)
{
    Powers({{67, 0, kSet}, {78, 0, kSet}});
    GETransformation at;
    auto add = [&](int32_t unitClass) {
        ZVComplexUnit* u = ZVComplexUnit::Create(ZVGetUnitClass(unitClass), at, mPlayer, uint32_t(unitClass));
        mPlayer->AddUnit(*u, false);
        // The player holds the unit after AddUnit, so the creating reference is given up and the
        // plain pointer stays usable while the player keeps it.
        u->ReleaseReference();
        // Both modes are switched on by hand before the grants, for the soldier of the set and for
        // the scout outside it.
        u->mEventEffectOn = 1;
        u->mCivPowerBonus = 1;
        return u;
    };
    ZVComplexUnit* soldier = add(kSoldier);
    ZVComplexUnit* scout = add(kScout);
    ZVCivPowersManager::GrantCivPower(*mPlayer, 67);
    ZVCivPowersManager::GrantCivPower(*mPlayer, 78);
    EXPECT_EQ(soldier->mEventEffectOn, 1) << "a grant leaves the modes";
    ZVCivPowersManager::RevokeCivPower(*mPlayer, 67);
    // Power 67 ends the one mode and 78 the other. Checking both after each revoke shows that
    // neither power touches the other's.
    EXPECT_EQ(soldier->mEventEffectOn, 0);
    EXPECT_EQ(soldier->mCivPowerBonus, 1);
    ZVCivPowersManager::RevokeCivPower(*mPlayer, 78);
    EXPECT_EQ(soldier->mCivPowerBonus, 0);
    EXPECT_EQ(scout->mEventEffectOn, 1) << "not of the set";
    EXPECT_EQ(scout->mCivPowerBonus, 1);
    // Revoked again (no longer held): nothing switches.
    soldier->mCivPowerBonus = 1;
    // The mode was set again by hand above. Since the power is not held, the revoke ends before it
    // gets to the units.
    ZVCivPowersManager::RevokeCivPower(*mPlayer, 78);
    EXPECT_EQ(soldier->mCivPowerBonus, 1);
}

TEST_F(CivPowerGrant, UpgradeKindsRaiseAndLowerTheClassValuesByTheirBase)
{
    struct Case {
        uint32_t kind;
        int32_t base;     // the class's base value the kind reads
        int32_t classKind;
        float v;
        float change;     // what the player's value gains (negative: loses)
    };
    // The base value each kind reads, and the player's value it changes.
    auto base = [](ZVUnitClass& c, uint32_t kind) -> int32_t& {
        switch (kind) {
        case 1: return c.mAttack;
        case 3: return c.mReloadTimeMs;
        case 7: return c.mFlightTimeMs;
        case 18: return c.mRepairRate;
        case 10: return c.mResourceValues[0];
        case 9: return c.mResourceValues[5];
        default: return c.mResourceValues[4];
        }
    };
    auto value = [](const ZVUnitClassUpgrade& u, uint32_t kind) -> float {
        switch (kind) {
        case 1: return u.mAttack;
        case 3: return float(u.mReloadTime);
        case 7: return float(u.mFlightTime);
        case 18: return float(u.mRepairRate);
        case 10: return float(u.mResourceValues[0]);
        case 9: return float(u.mResourceValues[5]);
        default: return float(u.mResourceValues[4]);
        }
    };
    // The change is the base value times v, rounded to nearest. For kinds 1 and 7 a result under
    // one is raised to one: 4 x 0.1 = 0.4 still gives 1, but a base of 0 gives nothing. Kinds 3,
    // 9, 10 and 17 subtract. Class kind 22 is the naval citizen: 9 spares it, while 17 is for it
    // alone, 40 x 0.5 = 20 off.
    const Case cases[] = {
        {1, 4, 5, 0.1f, 1.0f},    // 0.4 is raised to one
        {1, 30, 5, 0.1f, 3.0f},
        {1, 0, 5, 0.1f, 0.0f},    // no attack of its own: nothing
        {3, 25, 5, 0.1f, -3.0f},  // 2.5 + 0.5 = 3
        {7, 3, 5, 0.1f, 1.0f},    // nearest gives 0, raised to one
        {18, 10, 5, 0.5f, 5.0f},
        {10, 50, 5, 0.1f, -5.0f},
        {9, 40, 22, 0.5f, 0.0f},  // a naval citizen keeps its costs
        {9, 40, 5, 0.5f, -20.0f},
        {17, 40, 5, 0.5f, 0.0f},  // only a naval citizen's
        {17, 40, 22, 0.5f, -20.0f},
        {30, 40, 5, 0.5f, 0.0f},  // kinds 24 to 37 change nothing
    };
    ZVUnitClass& soldier = *ZVGetUnitClass(kSoldier);
    for (const Case& c : cases) {
        base(soldier, c.kind) = c.base;
        soldier.mKind = c.classKind;
        ZVUnitClassUpgrade& u = Values(kSoldier);
        // Copies the class's values afresh, so a case does not build on the one before it.
        u.ResetFromClass();
        const float before = value(u, c.kind);
        ZVCivilizationManager::ApplyUpgrade(u, c.kind, kSoldier, c.v, *mPlayer);
        EXPECT_FLOAT_EQ(value(u, c.kind) - before, c.change) << c.kind << " on " << c.base;
    }
}

TEST_F(CivPowerGrant, AnUpgradeKindOfAPowerGrantsItAndTouchesNoClassValue)
{
    Powers({{40, 0, kSet, 3, 4}, {41, kLaterTech}});
    ZVUnitClassUpgrade& scout = Values(kScout);
    const float attack = scout.mAttack;
    // Kinds 40 and 41 are powers, so ApplyUpgrade turns to the grant of the power of that number.
    // The class and the 0.5 passed in play no part: the values go to the classes of the power's
    // set, not to the scout.
    ZVCivilizationManager::ApplyUpgrade(scout, 40, kScout, 0.5f, *mPlayer);
    EXPECT_TRUE(Holds(40));
    EXPECT_FLOAT_EQ(scout.mAttack, attack);
    EXPECT_EQ(scout.mSpecialValue1, 0) << "the scout is not of the power's set";
    // A power of a later epoch waits.
    ZVCivilizationManager::ApplyUpgrade(scout, 41, kScout, 0.5f, *mPlayer);
    EXPECT_FALSE(Holds(41));
    EXPECT_EQ(mPlayer->mPendingPowers, std::vector<int32_t>{41});
}

TEST_F(CivPowerGrant, AttributesAreSplitCountedAndPricedByTheirGroups)
{
    // Two stored groups: group 1's step is 25 and slot 1 costs 0.3.
    std::vector<ZVTableRecord> groups(2, ZVTableRecord(ZVFindTableInfo(17)->mLayout));
    // Both groups give their attributes to unit set 5; the row's position is the group number,
    // while column 4 holds one more.
    for (int32_t g = 0; g < 2; ++g) {
        groups[size_t(g)].SetInt(4, g + 1);
        groups[size_t(g)].SetInt(116, kSet);
    }
    groups[1].SetInt(112, 25);
    // A slot takes 8 bytes, its value at 112 + 8 x slot and its cost at 116 + 8 x slot. Slot 1 so
    // uses 120 and 124, and the place slot 0 would have is taken by the group's step and its unit
    // set.
    groups[1].SetFloat(112 + 8 * 1, 0.1f);
    groups[1].SetFloat(116 + 8 * 1, 0.3f);
    ZVGetTable(17)->Assign(groups);

    uint32_t group = 0, slot = 0;
    // The low seven bits are the slot and the rest is the group: 0x0105 is 261 = 2 x 128 + 5.
    // Splitting at the byte would give group 1.
    ZVCivilizationManager::SplitAttributeID(0x0105, &group, &slot);
    EXPECT_EQ(group, 2u);
    EXPECT_EQ(slot, 5u);
    // 0x0101 and 0x0102 are in group 2. 0x0180 is 3 x 128 and so already in group 3, and 0x0201 is
    // in group 4.
    EXPECT_EQ(ZVCivilizationManager::CountChosenInGroup(0x0105, {0x0101, 0x0102, 0x0180, 0x0201}), 2u);
    // 0x0081 is 128 + 1, group 1 and slot 1, the attribute that the rest of this test uses.
    EXPECT_EQ(ZVCivilizationManager::GetStepCost(0x0081), 25u);
    EXPECT_EQ(ZVCivilizationManager::GetStepCost(0x0105), 0u) << "the default group";
    EXPECT_EQ(ZVCivilizationManager::GetStepCost(0x0305), 0u) << "no such group";

    // The civilisation builder prices with the installed services: 0.3 is
    // 30 points, and 25 more for each attribute already taken from group 1.
    ZVCustomCivilization record;
    // Plenty of points, so the price is what is looked at and the record's means do not matter.
    record.mPointsLeft = 1000;
    uint32_t cost = 0;
    record.CanBuyPower(0x0081, &cost, nullptr);
    EXPECT_EQ(cost, 30u);
    // 0x0082 is slot 2 of group 1 and counts; 0x0001 is in group 0 and does not. That is one step:
    // 30 + 25 = 55.
    record.mBoughtPowers = {0x0082, 0x0001};
    record.CanBuyPower(0x0081, &cost, nullptr);
    EXPECT_EQ(cost, 55u);

    // Applying attribute 0x0081 (kind 1, v = 0.1) raises attack 30 by 3.0
    // for the soldier of the group's set only.
    ZVGetUnitClass(kSoldier)->mAttack = 30;
    ZVGetUnitClass(kScout)->mAttack = 30;
    // The class values were changed after the player's copies were made, so the copies have to be
    // taken again before the attribute reads them.
    Values(kSoldier).ResetFromClass();
    Values(kScout).ResetFromClass();
    const float soldier = Values(kSoldier).mAttack, scout = Values(kScout).mAttack;
    EXPECT_TRUE(ZVCivilizationManager::ApplyAttribute(0x0081, 1));
    EXPECT_FLOAT_EQ(Values(kSoldier).mAttack, soldier + 3.0f);
    EXPECT_FLOAT_EQ(Values(kScout).mAttack, scout);
    // 0x0181 is 3 x 128 + 1, and the table has groups 0 and 1.
    EXPECT_FALSE(ZVCivilizationManager::ApplyAttribute(0x0181, 1)) << "no such group";
    EXPECT_FALSE(ZVCivilizationManager::ApplyAttribute(0x0081, 7)) << "no such player";
    // The civilisation builder's services apply the attribute (not a power
    // of that id) for the player at the table index.
    auto apply = ZVGetCivilizationServices().applyPower;
    EXPECT_TRUE(apply(0x0081, 1));
    // The second application adds to the first, 3 + 3. An attribute is not held like a power, so
    // applying it again is not ignored.
    EXPECT_FLOAT_EQ(Values(kSoldier).mAttack, soldier + 6.0f);
    EXPECT_FLOAT_EQ(Values(kScout).mAttack, scout);
    EXPECT_FALSE(apply(0x0081, 5)) << "no player at that index";
    EXPECT_FALSE(apply(0x0181, 1)) << "no such group";
    // TearDown does not empty table 17, so it is done here.
    ZVGetTable(17)->Assign({});
}

TEST_F(CivPowerGrant, TheVisionModesShowAnEnemysUnitsOrItsBuildingsOnly)
{
    ZVTableRecord record = MakeClassRecord(30, 19, "tower"); // kind 19: a building
    ZVUnitClass* tower = ZVCreateUnitClass(record, mSources);
    ASSERT_TRUE(tower->IsBuilding());
    ASSERT_TRUE(ZVRegisterUnitClass(tower));
    // As in SetUp, the registry's reference keeps the class alive.
    tower->Dereference();
    // These two players live on this function's stack and not in the world, so their units have to
    // be released before the function ends.
    ZVPlayer enemy(UWideString("enemy"), 2), ally(UWideString("ally"), 3);
    // The index is the other player's number and 1 is the hostile stance.
    mPlayer->mStance[2] = 1;
    mPlayer->mStance[3] = 0;
    ZVUnit* soldier = ZVUnit::CreateSimpleUnit(ZVGetUnitClass(kSoldier), 1.0f, 1.0f, &enemy);
    ZVUnit* building = ZVUnit::CreateSimpleUnit(ZVGetUnitClass(30), 1.0f, 1.0f, &enemy);
    ZVUnit* friendly = ZVUnit::CreateSimpleUnit(ZVGetUnitClass(30), 1.0f, 1.0f, &ally);
    ZVUnit* own = ZVUnit::CreateSimpleUnit(ZVGetUnitClass(kSoldier), 1.0f, 1.0f, mPlayer);
    struct Case {
        std::vector<uint32_t> modes;
        bool soldier, building, friendly, own;
    };
    // Mode 5 shows an enemy's buildings, mode 7 its buildings and its other units, so 5 adds
    // nothing to 7. Mode 3 shows nothing here. The ally's building and the player's own soldier
    // are false throughout: these modes answer for enemies alone.
    const Case cases[] = {
        {{}, false, false, false, false},
        {{5}, false, true, false, false},
        {{7}, true, true, false, false},
        {{5, 7}, true, true, false, false},
        {{3}, false, false, false, false},
    };
    for (const Case& c : cases) {
        // Modes are added and not replaced, so those of the previous case have to go first.
        mPlayer->mVisionModes.fill(0);
        for (uint32_t mode : c.modes) mPlayer->AddVisionMode(mode);
        EXPECT_EQ(mPlayer->SeesByVisionMode(*soldier), c.soldier) << c.modes.size();
        EXPECT_EQ(mPlayer->SeesByVisionMode(*building), c.building) << c.modes.size();
        EXPECT_EQ(mPlayer->SeesByVisionMode(*friendly), c.friendly) << c.modes.size();
        EXPECT_EQ(mPlayer->SeesByVisionMode(*own), c.own) << c.modes.size();
    }
    // CreateSimpleUnit leaves the reference with the caller, and these units were not added to a
    // player.
    for (ZVUnit* u : {soldier, building, friendly, own}) u->ReleaseReference();
}

} // namespace

// The kinds that scale a class factor, add to the player's upgrade offset
// or raise its population limit by a share of it; each application adds
// to the last.
TEST_F(CivPowerGrant, UpgradeKindsScaleFactorsAndRaiseThePlayersValues)
{
    ZVUnitClassUpgrade& u = Values(kSoldier);
    ZVCivilizationManager::ApplyUpgrade(u, 15, kSoldier, 0.2f, *mPlayer);
    // Kind 15 multiplies by 1 - v: 1 x 0.8 here, then 0.8 x 0.5 = 0.4 for the second. Adding the
    // shares instead would give 0.3.
    EXPECT_FLOAT_EQ(u.mClassChanges.mKind15Factor, 0.8f);
    ZVCivilizationManager::ApplyUpgrade(u, 15, kSoldier, 0.5f, *mPlayer);
    EXPECT_FLOAT_EQ(u.mClassChanges.mKind15Factor, 0.4f) << "twice is twice";
    ZVCivilizationManager::ApplyUpgrade(u, 23, kSoldier, 0.25f, *mPlayer);
    EXPECT_FLOAT_EQ(u.mClassChanges.mKind23Factor, 0.75f);
    EXPECT_FLOAT_EQ(Values(kScout).mClassChanges.mKind15Factor, 1.0f) << "another class";

    ZVCivilizationManager::ApplyUpgrade(u, 20, kSoldier, 1.5f, *mPlayer);
    ZVCivilizationManager::ApplyUpgrade(u, 20, kSoldier, 0.25f, *mPlayer);
    // Kind 20 adds v as it stands, 1.5 + 0.25, to one value of the player; the class passed in
    // does not matter to it.
    EXPECT_FLOAT_EQ(mPlayer->mCivUpgradeOffset, 1.75f);

    struct Case {
        int32_t base;
        float v;
        int32_t gain;
    };
    // The share of the limit is rounded to nearest with halves going up: 50 x 0.05 = 2.5 gives 3
    // and 25 x 0.01 = 0.25 gives 0. Unlike kinds 1 and 7, a small share is not raised to one.
    for (const Case c : {Case{50, 0.1f, 5}, Case{50, 0.05f, 3}, Case{50, 0.0f, 0}, Case{25, 0.01f, 0}}) {
        mPlayer->mBasePopulationLimit = c.base;
        // The kind adds to the bonus, so it starts from zero in each case.
        mPlayer->mPopulationBonusA = 0;
        ZVCivilizationManager::ApplyUpgrade(u, 21, kSoldier, c.v, *mPlayer);
        EXPECT_EQ(mPlayer->mPopulationBonusA, c.gain) << c.base << " x " << c.v;
    }
}

// Powers 48 and 64 raise one variant limit (48 only while 64 is not held,
// a value below the variant's own changes nothing) and revoking either sets
// it back; 95 is a mark while held.
TEST_F(CivPowerGrant, TheVariantLimitPowersShareOneValueAndNinetyFiveIsAMark)
{
    Powers({{48, 0, -1, 9}, {64, 0, -1, 12}, {95}});
    // The default is the starting point and also the value that revoking returns to; there is no
    // memory of an earlier limit.
    EXPECT_EQ(mPlayer->mVariantLimit, kzvDefaultVariantLimit);
    ZVCivPowersManager::GrantCivPower(*mPlayer, 64);
    EXPECT_EQ(mPlayer->mVariantLimit, 12);
    ZVCivPowersManager::GrantCivPower(*mPlayer, 48);
    EXPECT_EQ(mPlayer->mVariantLimit, 12) << "48 while 64 is held";
    ZVCivPowersManager::RevokeCivPower(*mPlayer, 48);
    // Power 64 is still held at this point, and its 12 is not put back.
    EXPECT_EQ(mPlayer->mVariantLimit, kzvDefaultVariantLimit) << "either revoke sets it back";
    // Needed before the next grant, because 48 does nothing while 64 is held.
    ZVCivPowersManager::RevokeCivPower(*mPlayer, 64);
    ZVCivPowersManager::GrantCivPower(*mPlayer, 48);
    EXPECT_EQ(mPlayer->mVariantLimit, 9);
    // Revoked while its row is still there; the next call replaces the table with one that has no
    // power 48.
    ZVCivPowersManager::RevokeCivPower(*mPlayer, 48);
    Powers({{64, 0, -1, 2}, {95}});
    ZVCivPowersManager::GrantCivPower(*mPlayer, 64);
    // The value 2 is under the default, and a grant may raise the limit but not lower it.
    EXPECT_EQ(mPlayer->mVariantLimit, kzvDefaultVariantLimit) << "below the variant's own";

    ZVCivPowersManager::GrantCivPower(*mPlayer, 95);
    EXPECT_EQ(mPlayer->mCivPower95Active, 1);
    ZVCivPowersManager::RevokeCivPower(*mPlayer, 95);
    EXPECT_EQ(mPlayer->mCivPower95Active, 0);
}

// Powers 68 and 81 fill the mana of the set's units and mark the set's
// classes; revoking 68 empties the mana, revoking 81 switches the third
// mode off and leaves the mana.
TEST_F(CivPowerGrant, TheManaPowersFillAndRevokingEmptiesOrEndsTheThirdMode)
{
    // The second value is the mana that a grant gives, 40 or 25. It also goes to the class's
    // mSpecialValue2.
    Powers({{68, 0, kSet, 3, 40}, {81, 0, kSet, 2, 25}});
    GETransformation at;
    auto add = [&](int32_t unitClass) {
        ZVComplexUnit* u = ZVComplexUnit::Create(ZVGetUnitClass(unitClass), at, mPlayer, uint32_t(unitClass));
        mPlayer->AddUnit(*u, false);
        u->ReleaseReference();
        // Starting from 5 shows whether a grant sets the mana or adds to it: 40 is expected, not
        // 45.
        u->mAbilityPoints = 5;
        u->mPowerModeC = 1;
        return u;
    };
    ZVComplexUnit* soldier = add(kSoldier);
    ZVComplexUnit* scout = add(kScout);
    ZVCivPowersManager::GrantCivPower(*mPlayer, 68);
    EXPECT_EQ(soldier->mAbilityPoints, 40);
    EXPECT_EQ(scout->mAbilityPoints, 5) << "not of the set";
    // This flag is on the unit class itself, which players share, and not on the player's copy of
    // its values; the revoke has to take it back.
    EXPECT_EQ(ZVGetUnitClass(kSoldier)->mPowerFlag, 1);
    EXPECT_EQ(ZVGetUnitClass(kScout)->mPowerFlag, 0);
    EXPECT_EQ(Values(kSoldier).mSpecialValue2, 40);
    ZVCivPowersManager::RevokeCivPower(*mPlayer, 68);
    EXPECT_EQ(soldier->mAbilityPoints, 0);
    // Left on for the second half, where power 81 is the one that must end it.
    EXPECT_EQ(soldier->mPowerModeC, 1) << "68 leaves the third mode";
    EXPECT_EQ(ZVGetUnitClass(kSoldier)->mPowerFlag, 0);
    EXPECT_EQ(Values(kSoldier).mSpecialValue2, 0);

    ZVCivPowersManager::GrantCivPower(*mPlayer, 81);
    // Filled from the 0 that revoking 68 left.
    EXPECT_EQ(soldier->mAbilityPoints, 25);
    ZVCivPowersManager::RevokeCivPower(*mPlayer, 81);
    EXPECT_EQ(soldier->mPowerModeC, 0);
    EXPECT_EQ(soldier->mAbilityPoints, 25) << "81 leaves the mana";
    EXPECT_EQ(scout->mPowerModeC, 1);
}

// The kept media list: an entry comes out once.
TEST_F(CivPowerGrant, TheKeptMediaListGivesAnEntryBackOnce)
{
    // An entry is a pair and both numbers have to match: (0, 5) shares its first number with an
    // entry and is still not found.
    mPlayer->mKeptMedia = {{0, 4}, {1, 4}};
    EXPECT_TRUE(mPlayer->RemoveMedia(1, 4));
    EXPECT_FALSE(mPlayer->RemoveMedia(1, 4));
    EXPECT_FALSE(mPlayer->RemoveMedia(0, 5));
    // One entry came out, and the two failed calls took nothing.
    EXPECT_EQ(mPlayer->mKeptMedia.size(), 1u);
    // Power 63 without media of the table keeps nothing and releases nothing.
    Powers({{63, 0, kSet, 0, 100000, 1.5f}});
    mPlayer->mKeptMedia.clear();
    ZVCivPowersManager::GrantCivPower(*mPlayer, 63);
    EXPECT_TRUE(mPlayer->mKeptMedia.empty());
    // Finding no media does not stop the grant: the factor is set all the same, and the revoke
    // puts it back to 1.
    EXPECT_FLOAT_EQ(Values(kSoldier).mSpecialFactor1, 1.5f);
    ZVCivPowersManager::RevokeCivPower(*mPlayer, 63);
    EXPECT_FLOAT_EQ(Values(kSoldier).mSpecialFactor1, 1.0f);
}

// The player's record of its class changes reads back as written, and a
// damaged one (cut short, a flag of 2, a class the player lacks, a factor
// that is not a number, a count past the bytes) fails.
TEST_F(CivPowerGrant, TheClassChangesRecordReadsBackAndRefusesDamage)
{
    ZVUnitClassUpgrade& soldier = Values(kSoldier);
    soldier.mClassChanges.mFlag46 = 1;
    soldier.mClassChanges.mHitPointFlag = 1;
    soldier.mClassChanges.mHitPointFactor = 1.5f;
    soldier.mClassChanges.mKind15Factor = 0.8f;
    mPlayer->mCivUpgradeOffset = 2.0f;
    mPlayer->mPopulationBonusA = 3;
    std::vector<uint8_t> bytes;
    ZVArchive writer = ZVArchive::Writer(bytes);
    mPlayer->VisitClassChanges(writer);
    ASSERT_EQ(writer.Result(), 0);
    // 12 bytes hold the upgrade offset, the population bonus and the count of classes; a changed
    // class takes 28 more. The scout has no changes and is not written, so the count is 1.
    ASSERT_EQ(bytes.size(), 12u + 28u) << "the player's values, one changed class";

    // The values are put out of step with the record before reading, so a read that did nothing
    // would be noticed. The scout gets a change the record does not list.
    soldier.mClassChanges = ZVUnitClassUpgrade::ClassChanges();
    Values(kScout).mClassChanges.mFlag54 = 1;
    mPlayer->mCivUpgradeOffset = 0.0f;
    mPlayer->mPopulationBonusA = 0;
    ZVArchive reader = ZVArchive::Reader(bytes.data(), bytes.size());
    // The same function writes or reads, depending on the archive it is given, so both directions
    // share one order of fields.
    mPlayer->VisitClassChanges(reader);
    EXPECT_EQ(reader.Result(), 0);
    EXPECT_EQ(soldier.mClassChanges.mFlag46, 1);
    EXPECT_FLOAT_EQ(soldier.mClassChanges.mHitPointFactor, 1.5f);
    EXPECT_FLOAT_EQ(soldier.mClassChanges.mKind15Factor, 0.8f);
    EXPECT_TRUE(Values(kScout).mClassChanges.IsEmpty()) << "what the record does not list is cleared";
    EXPECT_FLOAT_EQ(mPlayer->mCivUpgradeOffset, 2.0f);
    EXPECT_EQ(mPlayer->mPopulationBonusA, 3);

    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
        size_t cut = 0;
    };
    const uint32_t nan = 0x7FC00000u;
    // Offsets into the 40 bytes: 8 is the count of classes, 12 the class id of the one entry, 28
    // one of its flags and 34 a factor. A count of 5 would need 5 x 28 bytes where 28 are left.
    for (const Damage d : {Damage{"cut short", 0, 0, 1}, Damage{"a flag of 2", 28, 2}, Damage{"no such class", 12, 2000},
                           Damage{"a factor not a number", 34, nan}, Damage{"a count past the bytes", 8, 5}}) {
        std::vector<uint8_t> damaged(bytes.begin(), bytes.end() - ptrdiff_t(d.cut));
        if (d.cut == 0) {
            // A flag is one byte wide. Writing four would also change the bytes behind it, and the
            // refusal could then come from one of those.
            if (d.at == 28)
                damaged[d.at] = uint8_t(d.value);
            else
                std::memcpy(damaged.data() + d.at, &d.value, 4);
        }
        ZVArchive bad = ZVArchive::Reader(damaged.data(), damaged.size());
        mPlayer->VisitClassChanges(bad);
        // The failure is read from the archive afterwards, since VisitClassChanges is called here
        // without using a result.
        EXPECT_NE(bad.Result(), 0) << d.what;
    }
}
