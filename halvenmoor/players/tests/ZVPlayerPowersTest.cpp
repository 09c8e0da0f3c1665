// Civilisation powers reaching the players of a running game: the manager's
// hands set and clear their ability flags, the civilisation's record and a
// custom civilisation's bought powers grant them, research that changes the
// civilisation grants them again; and power kind 2's hit points.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/players/ZVCustomCivilization.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerPowers.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace techtest;

namespace {

// Epoch 0 holds a plain node (1005), an advance (1010) and a civilisation
// node (1020), each naming civilisation 2; an advance naming none (1030).
std::vector<ZVTechEpoch> PowerEpochs()
{
    auto epochs = Epochs();
    ZVTechRecord plain = Tech(1005);
    ZVTechRecord advance = Tech(1010, kzvTechKindAdvance);
    ZVTechRecord civilisation = Tech(1020, kzvTechKindCivilisation);
    ZVTechRecord neutral = Tech(1030, kzvTechKindAdvance);
    for (ZVTechRecord* r : {&plain, &advance, &civilisation, &neutral}) r->SetInt(144, 100);
    for (ZVTechRecord* r : {&plain, &advance, &civilisation}) r->SetInt(204, 2);
    epochs[0].mNodes = {plain, advance, civilisation, neutral};
    DeriveDependents(epochs);
    return epochs;
}

// Two players of the world (numbers and indexes 1 and 2) on a small tree of
// civilisation 2, whose record names powers 38 + 1 and 38 + 4.
class Powers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mTemplate.LoadDatabase(PowerEpochs()), 0);
        ZVSetTechTreeTemplate(&mTemplate);
        gPlayerServices.mCivilisationRecord = [](int32_t civ, int32_t& node, std::vector<int32_t>& powers) {
            node = -1;
            powers = {1, 4};
            return civ == 2;
        };
        ASSERT_TRUE(gWorld.SetPlayerCount(3));
        for (uint32_t n = 1; n <= 2; ++n) {
            mPlayers[n] = new ZVPlayer(UWideString("p"), n); // the world's
            mPlayers[n]->Initialise(mTemplate);
            mPlayers[n]->mTechTree->SetEpochRange(0, 13);
            mPlayers[n]->mTechTree->Initialise(false, true, true, false);
            mPlayers[n]->mTechTree->SetCivilisation(2, false, false);
            gWorld.SetPlayer(n, mPlayers[n]);
        }
        // The table holds every power, of the first epoch and no unit set.
        std::vector<ZVTableRecord> powers(60, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
        for (int32_t i = 0; i < 60; ++i) {
            powers[size_t(i)].SetInt(4, 38 + i);
            powers[size_t(i)].SetInt(12, -1);
        }
        ZVGetTable(34)->Assign(powers);
        ZVCivPowersManager::InstallPowerServices();
    }
    void TearDown() override
    {
        ZVCivPowersManager::RemovePowerServices();
        ZVGetTable(34)->Assign({});
        for (uint32_t n = 1; n <= 2; ++n) gWorld.SetPlayer(n, nullptr);
        gWorld.SetPlayerCount(0);
    }
    // The ability flags 0 to 59 the player holds.
    static std::vector<uint32_t> Flags(const ZVPlayer& player)
    {
        std::vector<uint32_t> held;
        for (uint32_t bit = 0; bit < 60; ++bit)
            if (player.HasAbilityFlag(bit)) held.push_back(bit);
        return held;
    }

    Services mServices;
    ZVTechTree mTemplate;
    ZVPlayer* mPlayers[3] = {};
};

TEST_F(Powers, APowerIdSetsAndClearsItsAbilityFlagOnlyInItsRange)
{
    struct Case {
        int32_t power;
        bool applied;
        std::vector<uint32_t> flags;
    };
    const Case cases[] = {
        {37, true, {}}, {38, true, {0}}, {60, true, {22}}, {97, true, {59}}, {98, false, {}}, {-1, false, {}},
    };
    ZVPlayer& one = *mPlayers[1];
    for (const Case& c : cases) {
        gPlayerServices.mGrantPower(1, c.power);
        EXPECT_EQ(Flags(one), c.flags) << c.power;
        EXPECT_TRUE(Flags(*mPlayers[2]).empty()) << c.power;
        gPlayerServices.mWithdrawPower(1, c.power);
        EXPECT_TRUE(Flags(one).empty()) << c.power;
        // The custom civilisations name the player by its table index and
        // apply attributes: the default group's slots 38 to 97 grant their
        // powers; slot 37 is an attribute of that group that gives nothing.
        EXPECT_EQ(ZVGetCivilizationServices().applyPower(uint16_t(c.power), 2), c.applied) << c.power;
        EXPECT_EQ(Flags(*mPlayers[2]), c.flags) << c.power;
        if (c.power >= 0) ZVCivPowersManager::RevokeCivPower(*mPlayers[2], uint32_t(c.power));
    }
    // Numbers and indexes naming no player change nothing.
    gPlayerServices.mGrantPower(5, 40);
    gPlayerServices.mGrantPower(200, 40);
    EXPECT_FALSE(ZVGetCivilizationServices().applyPower(40, 0));
    EXPECT_FALSE(ZVGetCivilizationServices().applyPower(40, 99));
    EXPECT_TRUE(Flags(one).empty());
}

TEST_F(Powers, TheRecordsAndTheBoughtPowersReachThePlayerAndTheRecordsGoBack)
{
    ZVPlayer& one = *mPlayers[1];
    one.ApplyCivilizationPowers();
    EXPECT_EQ(Flags(one), (std::vector<uint32_t>{1, 4}));
    one.RemoveCivilizationPowers();
    EXPECT_TRUE(Flags(one).empty());

    // What a tree set up again grants goes through the custom civilisation
    // without paying for it.
    one.mCustomCivilization.mPointsLeft = 7;
    one.BuyPower(38 + 9);
    EXPECT_EQ(Flags(one), (std::vector<uint32_t>{9}));
    EXPECT_EQ(one.mCustomCivilization.mPointsLeft, 7u);
    EXPECT_TRUE(one.mCustomCivilization.mBoughtPowers.empty());

    // A custom civilisation's bought powers at the start of a game; one
    // outside the powers refuses the start's registration.
    ZVPlayer& two = *mPlayers[2];
    two.mCustomCivilization.mBoughtPowers = {38 + 3, 38 + 30};
    EXPECT_EQ(two.RegisterCivilizationPowers(), 0);
    EXPECT_EQ(Flags(two), (std::vector<uint32_t>{3, 30}));
    two.mCustomCivilization.mBoughtPowers = {120};
    EXPECT_EQ(two.RegisterCivilizationPowers(), 13);
}

TEST_F(Powers, FinishedResearchOfAnAdvanceOrACivilisationGrantsThePowersAgain)
{
    struct Case {
        int32_t tech;
        std::vector<uint32_t> flags;
    };
    const Case cases[] = {{1005, {}}, {1010, {1, 4}}, {1020, {1, 4}}, {1030, {}}};
    for (const Case& c : cases) {
        ZVPlayer& one = *mPlayers[1];
        one.mAbilityFlags = ZVFlagSet(60);
        one.mQuickCompletion = 1;
        one.mResearchQueue = {{100.0f, c.tech}};
        one.UpdateResearchQueue(10.0f);
        EXPECT_TRUE(one.mResearchQueue.empty()) << c.tech;
        EXPECT_EQ(Flags(one), c.flags) << c.tech;
    }
}

// A soldier class (10, 100 hit points) in unit set 5, and a shrine class
// (12) whose power kind 2 raises set 5 by world constant 50 (0.2).
class HitPointPower : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto [id, kind, name] : {std::tuple{10, 5, "soldier"}, std::tuple{12, 2, "shrine"}}) {
            ZVTableRecord record = MakeClassRecord(id, kind, name);
            ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
            ASSERT_NE(c, nullptr);
            c->mMaxHitPoints = 100;
            ASSERT_TRUE(ZVRegisterUnitClass(c));
            c->Dereference();
        }
        std::vector<ZVTableRecord> world(51, ZVTableRecord(ZVFindTableInfo(15)->mLayout));
        world[50].SetFloat(0, 0.2f);
        ZVGetTable(15)->Assign(world);
        gWorld.mGameOptions.mGameVariant = -1; // no rules: no bonus of their own
        gPlayerServices.mUnitSetMembers = [](int32_t set) {
            return set == 5 ? std::vector<int32_t>{10, 11} : std::vector<int32_t>{};
        };
        ZVGetPowerServices().mTraits = [](const ZVUnitClass& c) {
            return c.mId == 12 ? ZVPowerTraits{2, 5, 0} : ZVPowerTraits{};
        };
        ZVGetUnitServices().mGetUpgrade = [](RTSPlayer* owner, int32_t classId) -> ZVUnitClassUpgrade* {
            auto* player = dynamic_cast<ZVPlayer*>(owner);
            return player != nullptr ? player->GetUnitClassUpgrade(classId) : nullptr;
        };
        ASSERT_TRUE(gWorld.SetPlayerCount(2));
        mPlayer = new ZVPlayer(UWideString("p"), 1); // the world's
        mPlayer->CreateUnitClassUpgrades();
        gWorld.SetPlayer(1, mPlayer);
    }
    void TearDown() override
    {
        gWorld.SetPlayer(1, nullptr);
        gWorld.SetPlayerCount(0);
        gWorld.mGameOptions = ZVGameOptions{};
        ZVGetTable(15)->Assign({});
        ZVGetPowerServices() = ZVPowerServices{};
        ZVGetUnitServices().mGetUpgrade = nullptr;
        ZVReleaseUnitClasses();
    }
    ZVComplexUnit* Add(int32_t classId, int32_t hitPoints)
    {
        GETransformation at;
        ZVComplexUnit* u = ZVComplexUnit::Create(ZVGetUnitClass(classId), at, mPlayer, 1);
        mPlayer->AddUnit(*u, false);
        u->ReleaseReference();
        u->mHitPoints = hitPoints;
        return u;
    }

    Services mServices;
    FixtureSources mSources;
    ZVPlayer* mPlayer = nullptr;
};

TEST_F(HitPointPower, TheFirstShrineRaisesTheSetAndTheLastOneLostTakesItBack)
{
    ZVComplexUnit* soldier = Add(10, 50);
    ZVComplexUnit* first = Add(12, 100);
    ZVComplexUnit* second = Add(12, 100);
    const ZVUnitClassUpgrade& values = *mPlayer->GetUnitClassUpgrade(10);

    mPlayer->AddPowerUnit(first, false);
    EXPECT_EQ(values.mMaxHitPoints, 120);
    EXPECT_EQ(soldier->mHitPoints, 60);
    EXPECT_EQ(mPlayer->GetUnitClassUpgrade(12)->mMaxHitPoints, 100); // not of the set
    mPlayer->AddPowerUnit(second, false); // the power is on already
    EXPECT_EQ(values.mMaxHitPoints, 120);
    EXPECT_EQ(mPlayer->mActivePowerKinds, std::vector<int32_t>{2});

    mPlayer->RemovePowerUnit(first);
    EXPECT_EQ(values.mMaxHitPoints, 120);
    mPlayer->RemovePowerUnit(second);
    EXPECT_EQ(values.mMaxHitPoints, 100);
    EXPECT_EQ(soldier->mHitPoints, 50);
    EXPECT_TRUE(mPlayer->mActivePowerKinds.empty());
}

} // namespace
