// Cheat words in a headless game on the built data: the chat line turns a
// typed word into the cheat message, the message runs in the game's tick for
// the sending player, and the unit cheats act on that player's units only.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/network/NEMPlayerInput.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVUIChatBox.h"
#include "halvenmoor/shell/ZVCheatCodes.h"
#include "halvenmoor/shell/ZVGameSessionCheats.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kVillagerClass = 2, kSpearmanClass = 20, kHouseClass = 26;

// Words of our own for the string ids the table is built from.
const std::map<long, std::string> kWords = {
    {30622, "wipeout"}, {30625, "clearsky"}, {30626, "goldrush"}, {30633, "quickhands"},
    {30643, "everything"}, {30667, "recharge"}, {30668, "healall"}, {30670, "refill"}, {30901, "tremor"},
};

class HeadlessCheats : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        mCheats = std::make_unique<ZVCheatCodes>([](long id, UWideString& text) {
            const auto found = kWords.find(id);
            if (found == kWords.end()) return false;
            text = UWideString(found->second.c_str());
            return true;
        });
        mCheats->SetWorld(&gWorld);
        mOldCheats = gCheatCodes;
        gCheatCodes = mCheats.get();
        ZVInstallCheatHooks(*mCheats);
        BeginTwoTowns(4242, {{40.0f, 44.0f}, {60.0f, 60.0f}});
        AllowCheats();
    }
    void TearDown() override
    {
        End();
        ZVRemoveCheatHooks(*mCheats);
        gCheatCodes = mOldCheats;
        mCheats.reset();
        HeadlessSampleGame::TearDown();
    }
    static void AllowCheats()
    {
        gWorld.mGameOptions.mCheatCodes = true;
        gWorld.mCheatCodesAllowed = 1;
    }
    // The messages run in one tick, sent from the owner's slot.
    void Cheat(const ZVPlayer& from, uint32_t id, uint32_t argument = 0)
    {
        Send({new ZVMCheatCode(id, argument)}, &from);
    }
    // What the chat line makes of a typed text: the cheat id, 0 for none.
    static int32_t Typed(const char* text, int32_t* argument = nullptr)
    {
        int32_t id = -1, value = -1;
        const auto& test = ZVGetChatBoxServices().cheatCode;
        if (!test) return -1;
        const bool cheat = test(UWideString(text), id, value);
        if (argument != nullptr) *argument = value;
        return cheat ? id : 0;
    }
    static std::vector<ZVComplexUnit*> Living(const ZVPlayer* player)
    {
        std::vector<ZVComplexUnit*> out;
        for (RTSUnit* unit = player->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            auto* full = dynamic_cast<ZVComplexUnit*>(unit);
            if (full != nullptr && full->mHitPoints > 0 && !full->GetIsQueuedForRemoval()) out.push_back(full);
        }
        return out;
    }
    ZVComplexUnit* Centre(const ZVPlayer* player)
    {
        for (ZVComplexUnit* unit : Living(player))
            if (unit->GetClass()->mId == kTownCentreClass) return unit;
        return nullptr;
    }

    std::unique_ptr<ZVCheatCodes> mCheats;
    ZVCheatCodes* mOldCheats = nullptr;
};

} // namespace

TEST_F(HeadlessCheats, TheChatLineFindsCheatWordsOnlyWhileTheGameAllowsThem)
{
    int32_t argument = -1;
    EXPECT_EQ(Typed("GoldRush"), 5);
    EXPECT_EQ(Typed("wipeout 12", &argument), 1);
    EXPECT_EQ(argument, 12);
    EXPECT_EQ(Typed("hello there"), 0);
    gWorld.mCheatCodesAllowed = 0;
    EXPECT_EQ(Typed("goldrush"), 0);
}

TEST_F(HeadlessCheats, AResourceCheatRunsInTheTickForTheSender)
{
    const int32_t before = mPlayer->GetResource(5);
    const int32_t enemyBefore = mEnemy->GetResource(5);
    Cheat(*mPlayer, 5);
    EXPECT_EQ(mPlayer->GetResource(5), before + 1000);
    EXPECT_EQ(mEnemy->GetResource(5), enemyBefore);
    // A cheat message arriving while cheats are off does nothing.
    gWorld.mCheatCodesAllowed = 0;
    Cheat(*mPlayer, 5);
    EXPECT_EQ(mPlayer->GetResource(5), before + 1000);
}

TEST_F(HeadlessCheats, FlagCheatsToggleAndTheComboRunsItsParts)
{
    const bool revealed = mPlayer->mRevealAll;
    Cheat(*mPlayer, 4);
    EXPECT_NE(mPlayer->mRevealAll, revealed);
    Cheat(*mPlayer, 4);
    EXPECT_EQ(mPlayer->mRevealAll, revealed);
    EXPECT_EQ(mPlayer->mInstantBuild, 0);
    Cheat(*mPlayer, 13);
    EXPECT_EQ(mPlayer->mInstantBuild, 1);
    Cheat(*mPlayer, 13);
    EXPECT_EQ(mPlayer->mInstantBuild, 0);
    // 21: resources, the map revealed, quick hands, recharged and healed.
    ZVComplexUnit* centre = Centre(mPlayer);
    ASSERT_NE(centre, nullptr);
    centre->SetHitPoints(centre->GetMaxHitPoints() / 3, true);
    const int32_t wood = mPlayer->GetResource(2);
    Cheat(*mPlayer, 21);
    EXPECT_EQ(mPlayer->GetResource(2), wood + 100000);
    EXPECT_NE(mPlayer->mRevealAll, revealed);
    EXPECT_EQ(mPlayer->mInstantBuild, 1);
    EXPECT_EQ(centre->mHitPoints, centre->GetMaxHitPoints());
    EXPECT_EQ(mEnemy->mInstantBuild, 0);
}

TEST_F(HeadlessCheats, UnitCheatsActOnTheSendersUnits)
{
    int32_t x = Centre(mPlayer)->GetTileX() - 12, y = Centre(mPlayer)->GetTileY() - 10;
    ZVComplexUnit* spearman = Place(mPlayer, kSpearmanClass, x, y);
    ZVComplexUnit* foe = Place(mEnemy, kSpearmanClass, x + 6, y);
    ASSERT_NE(spearman, nullptr);
    ASSERT_NE(foe, nullptr);

    // Healing: the hurt units of the sender only.
    spearman->SetHitPoints(1, true);
    foe->SetHitPoints(1, true);
    Cheat(*mPlayer, 25);
    EXPECT_EQ(spearman->mHitPoints, spearman->GetMaxHitPoints());
    EXPECT_EQ(foe->mHitPoints, 1);

    // Recharging: ability points back to the stats' maximum (no class of
    // the sample data has any: the spearman's stats of this game get some).
    ZVComplexUnit* caster = spearman;
    ASSERT_NE(caster->GetStats(), nullptr);
    caster->GetStats()->mMaxMana = 40;
    caster->mAbilityPoints = 3;
    foe->mAbilityPoints = 3;
    Cheat(*mPlayer, 24);
    EXPECT_EQ(caster->mAbilityPoints, 40);
    EXPECT_EQ(foe->mAbilityPoints, 3);

    // Refilling: the class's full load of ammunition (the classes are
    // loaded afresh for every test; this one is made to carry some).
    ZVUnitClass* spearmen = spearman->GetClass();
    spearmen->mUsesAmmunition = 1;
    spearmen->mAmmunition = 6;
    spearman->mAmmunition = 0;
    foe->mAmmunition = 0;
    Cheat(*mPlayer, 27);
    EXPECT_EQ(spearman->mAmmunition, 6);
    EXPECT_EQ(foe->mAmmunition, 0);

    // The tremor: half the hit points, at least 50, from no attacker.
    const int32_t full = spearman->mHitPoints;
    const int32_t foeHit = foe->mHitPoints;
    Cheat(*mPlayer, 30);
    EXPECT_LT(spearman->mHitPoints, full);
    EXPECT_EQ(foe->mHitPoints, foeHit);
}

TEST_F(HeadlessCheats, DestroyingAPlayersUnitsCanSpareTheSendersSelection)
{
    int32_t x = Centre(mPlayer)->GetTileX() - 12, y = Centre(mPlayer)->GetTileY() - 10;
    ZVComplexUnit* kept = Place(mPlayer, kVillagerClass, x, y);
    ZVComplexUnit* lost = Place(mPlayer, kVillagerClass, x + 2, y);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(lost, nullptr);
    const uint32_t keptId = kept->GetID();
    Send({new ZVMSelectUnits({keptId}, uint8_t(mPlayer->GetPlayerNumber()), 0)}, mPlayer);
    ASSERT_TRUE(mPlayer->GetOrders().GetSelection().ContainsUnit(kept));

    // Argument 10 + own number: every own unit but the selected one.
    Cheat(*mPlayer, 1, 10 + mPlayer->GetPlayerNumber());
    RunUntil([] { return false; }, 2);
    const std::vector<ZVComplexUnit*> left = Living(mPlayer);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front()->GetID(), keptId);
    EXPECT_FALSE(Living(mEnemy).empty());

    // Argument = the enemy's number: all of its units.
    Cheat(*mPlayer, 1, mEnemy->GetPlayerNumber());
    RunUntil([] { return false; }, 2);
    EXPECT_TRUE(Living(mEnemy).empty());
    EXPECT_EQ(Living(mPlayer).size(), 1u);
}

TEST_F(HeadlessCheats, TwoRunsWithCheatsStepAlike)
{
    auto run = [this](uint32_t seed) {
        End();
        BeginTwoTowns(seed, {{40.0f, 44.0f}, {60.0f, 60.0f}});
        AllowCheats();
        const int32_t x = Centre(mPlayer)->GetTileX() - 12, y = Centre(mPlayer)->GetTileY() - 10;
        Place(mPlayer, kSpearmanClass, x, y);
        Place(mEnemy, kSpearmanClass, x + 4, y);
        Cheat(*mPlayer, 30);
        Cheat(*mEnemy, 25);
        Cheat(*mPlayer, 11);
        return RunUntil([] { return false; }, 40);
    };
    const std::vector<uint32_t> first = run(77);
    const std::vector<uint32_t> second = run(77);
    ASSERT_EQ(first.size(), 40u);
    EXPECT_EQ(first, second);
}

TEST_F(HeadlessCheats, AGameEndedByACheatGivesEveryMachineTheSameResults)
{
    struct Case {
        uint32_t cheat;
        int32_t senderResult, otherResult;
    } const cases[] = {{2, 1, 2}, {26, 2, 1}};
    for (const Case& c : cases) {
        End();
        BeginTwoTowns(4242, {{40.0f, 44.0f}, {60.0f, 60.0f}});
        AllowCheats();
        ASSERT_FALSE(mPhysics->GetGameOver());
        Cheat(*mPlayer, c.cheat);
        EXPECT_TRUE(mPhysics->GetGameOver()) << c.cheat;
        EXPECT_EQ(mPlayer->GetQuitState(), c.senderResult) << c.cheat;
        EXPECT_EQ(mEnemy->GetQuitState(), c.otherResult) << c.cheat;
    }
    // The same results whichever machine looks: here the sender is not the
    // local player.
    End();
    BeginTwoTowns(4242, {{40.0f, 44.0f}, {60.0f, 60.0f}});
    AllowCheats();
    Cheat(*mEnemy, 26);
    EXPECT_EQ(mEnemy->GetQuitState(), 2);
    EXPECT_EQ(mPlayer->GetQuitState(), 1);
}

// The unit-placing cheat makes its unit through the class's placement, as
// every unit made in play: a house put on uneven ground has its site
// levelled (every corner of its square at the square's lowest height) and
// stands on it, built, its owner's unit after the tick.
TEST_F(HeadlessCheats, TheUnitPlacingCheatLevelsABuildingsSite)
{
    const int32_t x = Centre(mPlayer)->GetTileX() - 12, y = Centre(mPlayer)->GetTileY() - 10;
    ZVMap* map = gWorld.GetGameMap();
    ASSERT_NE(map, nullptr);
    GETerrainMesh* mesh = map->GetTerrainMesh();
    auto heightAt = [&](int32_t px, int32_t py) { return mesh->GetZ((unsigned long)px, (unsigned long)py); };
    float lowest = heightAt(x, y);
    for (int32_t py = y; py <= y + 2; ++py)
        for (int32_t px = x; px <= x + 2; ++px) lowest = std::min(lowest, heightAt(px, py));
    // A hump in the middle of the square.
    mesh->SetZ((unsigned long)(x + 1), (unsigned long)(y + 1), heightAt(x + 1, y + 1) + 0.8f);
    map->RefreshTilesAroundPoint(x + 1, y + 1);
    const size_t before = Living(mPlayer).size();
    Send({new ZVMHackANewUnit(kHouseClass, float(x), float(y), uint8_t(mPlayer->GetPlayerNumber()))});
    RunUntil([] { return false; }, 1);
    ASSERT_EQ(Living(mPlayer).size(), before + 1);
    ZVComplexUnit* house = nullptr;
    for (ZVComplexUnit* u : Living(mPlayer))
        if (u->GetClass()->mId == kHouseClass) house = u;
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->GetTileX(), x);
    EXPECT_EQ(house->GetTileY(), y);
    EXPECT_EQ(house->mConstructionComplete, 1) << "the cheat's building stands built";
    for (int32_t py = y; py <= y + 2; ++py)
        for (int32_t px = x; px <= x + 2; ++px)
            EXPECT_FLOAT_EQ(heightAt(px, py), lowest) << "corner " << px << ", " << py;
    EXPECT_FLOAT_EQ(house->mLocation.GetZ(), lowest + 0.01f) << "it stands on its levelled site";
}
