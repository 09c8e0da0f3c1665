#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Players without units: a think step runs only the opening block, which
// marks the player (InitialTimerSet) and stamps its spending time with the
// step's time (no table: interval 0). The test clears the mark again to see
// the next think.
class Scheduler : public ::testing::Test {
protected:
    void MakePlayers(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            mPlayers.push_back(std::make_unique<ZVComputerPlayer>(UWideString("cp"), uint32_t(i + 1)));
    }
    std::vector<ZVComputerPlayer*> Pointers() const
    {
        std::vector<ZVComputerPlayer*> out;
        for (const auto& p : mPlayers) out.push_back(p.get());
        return out;
    }
    // Which player thought in the call at t (-1: none).
    int Thinker(uint32_t t)
    {
        for (auto& p : mPlayers) p->GetParameters().mInitialTimerSet = 0;
        mScheduler.Update(t);
        int found = -1;
        for (size_t i = 0; i < mPlayers.size(); ++i)
            if (mPlayers[i]->GetParameters().mInitialTimerSet != 0) {
                EXPECT_EQ(found, -1) << "two players thought at " << t;
                EXPECT_EQ(mPlayers[i]->GetParameters().mNextTimeForAdjustingSpendingDecisions, t);
                found = int(i);
            }
        return found;
    }

    std::vector<std::unique_ptr<ZVComputerPlayer>> mPlayers;
    ZVArtificialIntelligence mScheduler;
};

TEST_F(Scheduler, WithoutComputerPlayersNothingIsDueAndNothingChanges)
{
    for (uint32_t t : {0u, 1u, 1000u, 5000u}) {
        mScheduler.Update(t);
        EXPECT_EQ(mScheduler.GetNextUpdateTime(), 0u);
        EXPECT_EQ(mScheduler.GetNextPlayerIndex(), 0u);
        EXPECT_EQ(mScheduler.GetUpdateInterval(), 1000u);
    }
}

TEST_F(Scheduler, ThreePlayersThinkInTurnEvery333Milliseconds)
{
    MakePlayers(3);
    mScheduler.SetPlayerList(Pointers());
    EXPECT_EQ(mScheduler.GetUpdateInterval(), 333u);
    struct Step {
        uint32_t t;
        int thinker;
    };
    // Ticks every 100 ms: the turn falls on the first tick at or past the due
    // time, and the next is due 333 ms after that tick.
    const Step steps[] = {{0, 0},   {100, -1}, {300, -1}, {333, 1}, {400, -1},
                          {666, 2}, {998, -1}, {999, 0},  {1332, 1}, {1700, 2}};
    for (const Step& s : steps) EXPECT_EQ(Thinker(s.t), s.thinker) << s.t;
    EXPECT_EQ(mScheduler.GetNextUpdateTime(), 2033u);
}

TEST_F(Scheduler, AnInactivePlayerUsesItsTurnWithoutShiftingTheOthers)
{
    MakePlayers(3);
    mPlayers[1]->SetActive(false);
    mScheduler.SetPlayerList(Pointers());
    EXPECT_EQ(mScheduler.GetActiveComputerPlayerCount(), 2u);
    EXPECT_EQ(Thinker(0), 0);
    EXPECT_EQ(Thinker(333), -1);
    EXPECT_EQ(Thinker(666), 2);
    EXPECT_EQ(Thinker(999), 0);
}

// Only listed players count, and of them only those that think: a player
// about to become human is not listed, an inactive one is listed but idle.
TEST_F(Scheduler, TheActiveCountIsOfListedPlayersThatThink)
{
    struct Case {
        size_t players;
        std::vector<size_t> inactive, converting;
        unsigned long active;
    };
    const Case cases[] = {{0, {}, {}, 0},        {3, {}, {}, 3},     {3, {1}, {}, 2},
                          {3, {}, {0}, 2},       {4, {0, 2}, {3}, 1}, {2, {0, 1}, {}, 0},
                          {2, {1}, {1}, 1}};
    for (const Case& c : cases) {
        mPlayers.clear();
        MakePlayers(c.players);
        for (size_t i : c.inactive) mPlayers[i]->SetActive(false);
        for (size_t i : c.converting) mPlayers[i]->SetConvertToHuman(true);
        mScheduler.SetPlayerList(Pointers());
        EXPECT_EQ(mScheduler.CountActivePlayers(), c.active) << c.players << " players";
        EXPECT_EQ(mScheduler.GetActiveComputerPlayerCount(), uint32_t(c.active));
        // A player switched off during the game stops counting at once.
        if (c.active > 0) {
            for (ZVComputerPlayer* p : mScheduler.GetComputerPlayers())
                if (p->IsActive()) {
                    p->SetActive(false);
                    break;
                }
            EXPECT_EQ(mScheduler.CountActivePlayers(), c.active - 1);
        }
    }
    mScheduler.SetPlayerList({});
}

TEST_F(Scheduler, APlayerAboutToBecomeHumanIsNotListedAndTheRebuildStartsAtOnce)
{
    MakePlayers(4);
    mPlayers[2]->SetConvertToHuman(true);
    mScheduler.SetPlayerList(Pointers());
    EXPECT_EQ(mScheduler.GetComputerPlayers().size(), 3u);
    EXPECT_EQ(mScheduler.GetUpdateInterval(), 333u);
    EXPECT_EQ(mScheduler.FindComputerPlayer(3), nullptr);
    EXPECT_EQ(mScheduler.FindComputerPlayer(4), mPlayers[3].get());
    mScheduler.Update(0);
    mScheduler.Update(500);
    EXPECT_EQ(mScheduler.GetNextPlayerIndex(), 2u);
    // A rebuild starts the turns over; an empty list keeps the interval.
    mScheduler.SetPlayerList(Pointers());
    EXPECT_EQ(mScheduler.GetNextPlayerIndex(), 0u);
    EXPECT_EQ(mScheduler.GetNextUpdateTime(), 0u);
    mScheduler.SetPlayerList({});
    EXPECT_EQ(mScheduler.GetUpdateInterval(), 333u);
    mScheduler.Update(0);
}

TEST_F(Scheduler, MoreThanAThousandPlayersThinkOnePerTick)
{
    MakePlayers(1);
    mScheduler.SetPlayerList(std::vector<ZVComputerPlayer*>(1001, mPlayers[0].get()));
    EXPECT_EQ(mScheduler.GetUpdateInterval(), 0u);
    for (uint32_t t = 0; t < 5; ++t) EXPECT_EQ(Thinker(t), 0) << t;
    EXPECT_EQ(mScheduler.GetNextPlayerIndex(), 5u);
}

TEST_F(Scheduler, TheWorldsComputerPlayersAreListedInSlotOrder)
{
    ZVWorld& world = gWorld;
    auto* human = new ZVPlayer(UWideString("human"), 1);
    auto* second = new ZVComputerPlayer(UWideString("cp2"), 2);
    auto* first = new ZVComputerPlayer(UWideString("cp4"), 4);
    ASSERT_TRUE(world.SetPlayer(1, human));
    ASSERT_TRUE(world.SetPlayer(4, first));
    ASSERT_TRUE(world.SetPlayer(2, second));
    mScheduler.RebuildPlayerList(world);
    EXPECT_EQ(mScheduler.GetComputerPlayers(), (std::vector<ZVComputerPlayer*>{second, first}));
    EXPECT_EQ(mScheduler.GetUpdateInterval(), 500u);
    EXPECT_EQ(human->GetComputerPlayer(), nullptr);
    EXPECT_FALSE(human->IsComputerPlayer());
    EXPECT_TRUE(second->IsComputerPlayer());
    EXPECT_FALSE(second->IsHuman());
    for (uint32_t i = 0; i < krtsPlayerTableSize; ++i) world.SetPlayer(i, nullptr);
}

} // namespace

TEST_F(Scheduler, ALoadedGamesTurnsGoOnAfterThePlayerWhoseTurnCameLast)
{
    MakePlayers(3);
    mScheduler.SetPlayerList(Pointers());
    mScheduler.ResumeTurns();
    EXPECT_EQ(mScheduler.GetNextUpdateTime(), 0u) << "a new game: no turn yet";
    EXPECT_EQ(mScheduler.GetNextPlayerIndex(), 0u);
    for (uint32_t t : {0u, 333u, 666u, 999u}) mScheduler.Update(t);
    const uint32_t nextTime = mScheduler.GetNextUpdateTime(), nextIndex = mScheduler.GetNextPlayerIndex();
    // The same players listed again (as a loaded game lists its players)
    // take the turns where they stopped.
    mScheduler.SetPlayerList(Pointers());
    mScheduler.ResumeTurns();
    EXPECT_EQ(mScheduler.GetNextUpdateTime(), nextTime);
    EXPECT_EQ(mScheduler.GetNextPlayerIndex(), nextIndex);
    EXPECT_EQ(nextIndex, 1u);
    EXPECT_EQ(Thinker(nextTime - 1), -1);
    EXPECT_EQ(Thinker(nextTime), 1);
}
