// A player's outcome notices and its civilisation changing during a game.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Checks what a player reports when its outcome or civilisation changes, and how its preload lists
// are edited. The fixture swaps the global player services for lambdas that record chat lines, UI
// messages and power changes in its own vectors, in call order, so a test acts on a player and
// then compares those vectors. Services and world options are shared by the whole process, so
// TearDown has to undo what SetUp and the tests changed. The preload test works on a bare player
// without the fixture.
class PlayerCivilisation : public ::testing::Test {
protected:
    void SetUp() override
    {
        gPlayerServices.mText = [](int32_t id) {
            return UWideString(id == 31815 ? "%s has won." : id == 31814 ? "%s has lost." : "?");
        };
        gPlayerServices.mPostChatLine = [this](const UWideString& text, uint32_t) { mLines.emplace_back(text); };
        gPlayerServices.mPostToUI = [this](uint32_t message, int32_t) { mPosts.push_back(message); };
        // Civilisation 2 yields powers 0 and 3, and every other number yields power 1, but the
        // result is true for 1 and 2 alone. The powers are offsets, which reach the grant and
        // withdraw hooks as ids counted from 38.
        gPlayerServices.mCivilisationRecord = [](int32_t civ, int32_t& node, std::vector<int32_t>& powers) {
            node = -1;
            powers = civ == 2 ? std::vector<int32_t>{0, 3} : std::vector<int32_t>{1};
            return civ == 1 || civ == 2;
        };
        gPlayerServices.mGrantPower = [this](uint32_t, int32_t power) { mPowers.emplace_back("grant", power); };
        gPlayerServices.mWithdrawPower = [this](uint32_t, int32_t power) { mPowers.emplace_back("withdraw", power); };
        mOptions = gWorld.mGameOptions;
    }
    void TearDown() override
    {
        // Several of these lambdas capture the fixture, so they must not outlive it; a later call
        // would write into destroyed vectors.
        gPlayerServices.mText = nullptr;
        gPlayerServices.mPostChatLine = nullptr;
        gPlayerServices.mPostToUI = nullptr;
        gPlayerServices.mCivilisationRecord = nullptr;
        gPlayerServices.mGrantPower = nullptr;
        gPlayerServices.mWithdrawPower = nullptr;
        gWorld.mGameOptions = mOptions;
    }
    std::vector<std::string> mLines;
    std::vector<uint32_t> mPosts;
    std::vector<std::pair<std::string, int32_t>> mPowers;
    ZVGameOptions mOptions;
};

TEST_F(PlayerCivilisation, AnOutcomeIsAnnouncedOnceAndNeverToTheLocalPlayer)
{
    ZVPlayer player(UWideString("Bertha"), 2);
    player.SetQuitState(2);
    player.SetQuitState(2);
    EXPECT_EQ(mLines, (std::vector<std::string>{"Bertha has lost."}));
    // The repeated state posts to the UI again, although its chat line appeared once.
    EXPECT_EQ(mPosts, (std::vector<uint32_t>{1114, 1114}));
    player.SetQuitState(1);
    EXPECT_EQ(mLines.back(), "Bertha has won.");
    EXPECT_EQ(player.GetQuitState(), 1);

    struct Case {
        bool local, scenario, multiplayer;
        int32_t state;
        bool announced;
    };
    // A scenario silences the notice in single player but not in multiplayer, and states 3 and 0
    // have no line to announce. The state itself is stored in each case.
    const Case cases[] = {
        {true, false, false, 2, false},  {false, true, false, 2, false}, {false, true, true, 2, true},
        {false, false, false, 3, false}, {false, false, false, 0, false},
    };
    for (const Case& c : cases) {
        mLines.clear();
        gWorld.mGameOptions.mScenarioGame = c.scenario;
        gWorld.mGameOptions.mMultiplayer = c.multiplayer;
        ZVPlayer other(UWideString("Carl"), 3);
        other.mLocal = c.local;
        other.SetQuitState(c.state);
        EXPECT_EQ(mLines.size(), c.announced ? 1u : 0u) << c.local << c.scenario << c.multiplayer << c.state;
        EXPECT_EQ(other.GetQuitState(), c.state);
    }
}

TEST_F(PlayerCivilisation, AChangeWithdrawsTheOldPowersAndGrantsTheNew)
{
    ZVPlayer player(UWideString("Dora"), 1);
    player.mTechTree = std::make_unique<ZVTechTree>();
    player.mTechTree->SetOwner(&player);
    player.mTechTree->SetPlayerNumber(1);
    // With both flags false this records no power, which is why the list compared below can start
    // with the withdrawal.
    player.mTechTree->SetCivilisation(1, false, false);
    player.ChangeCivilization(2, 1, true, true);
    // Civilisation 1 gives back 38 + 1 = 39 before civilisation 2 brings 38 + 0 = 38 and 38 + 3 =
    // 41.
    EXPECT_EQ(mPowers, (std::vector<std::pair<std::string, int32_t>>{{"withdraw", 39}, {"grant", 38}, {"grant", 41}}));
    EXPECT_EQ(player.mTechTree->mCivilisation, 2);

    // The same civilisation without withdrawing or granting touches no power.
    mPowers.clear();
    player.ChangeCivilization(2, 1, false, false);
    EXPECT_TRUE(mPowers.empty());
    EXPECT_EQ(player.mTechTree->mCivilisation, 2);

    player.SetDisplayedUnitClass(40);
    EXPECT_EQ(player.GetDisplayedUnitClass(), 40);
    player.SetCustomCivilizationPoints(12);
    EXPECT_EQ(player.mCustomCivilization.mPointsLeft, 12u);
}

} // namespace

namespace {

TEST(PlayerPreloads, ListsMoveAClassAndGoFromEitherEnd)
{
    ZVPlayer player(UWideString("Emil"), 4);
    player.mPreloadGroups = {{10, 11, 10}, {12}, {10, 13}};
    // Replacing a class by itself must end and leave the lists as they were.
    player.ReplacePreloadedUnitClass(10, 10);
    EXPECT_EQ(player.mPreloadGroups, (std::vector<std::vector<int32_t>>{{10, 11, 10}, {12}, {10, 13}}));
    // Each occurrence changes, including both 10s in the first group.
    player.ReplacePreloadedUnitClass(10, 20);
    EXPECT_EQ(player.mPreloadGroups, (std::vector<std::vector<int32_t>>{{20, 11, 20}, {12}, {20, 13}}));
    // True drops the group at the front, false the one at the back.
    player.ReleasePreloadGroups(true);
    EXPECT_EQ(player.mPreloadGroups, (std::vector<std::vector<int32_t>>{{12}, {20, 13}}));
    player.ReleasePreloadGroups(false);
    EXPECT_EQ(player.mPreloadGroups, (std::vector<std::vector<int32_t>>{{12}}));
    player.ReleasePreloadGroups(true);
    // The list is already empty here, so this call must do nothing.
    player.ReleasePreloadGroups(true);
    EXPECT_TRUE(player.mPreloadGroups.empty());
    // Classes the player holds no values of give no warning and release
    // nothing.
    player.CheckUnitClassPreloaded(5);
    player.ReleaseUnitClassMedia(5);
    player.ReleaseUnitClassMedia(-1);
    player.ReleaseUnitClassData(999999);
    EXPECT_TRUE(player.mWarnings.empty());
}

} // namespace
