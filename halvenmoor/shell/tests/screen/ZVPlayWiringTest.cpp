// The host machine's lobby messages before the game: one option, every
// option and one field of a player-setup record change the set-up options;
// the countdown's tick reaches the interface with its first-tick flag, a
// file transfer's progress reaches its lobby row, and the start's count of
// humans reaches the communications object.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NEFileTransfer.h"
#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "corvane/network/NEMessage.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "platform/sync/PSThread.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/shell/ZVPlayWiring.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

class PreGameInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The interface's posts go to this thread's queue.
        ASSERT_EQ(TSScheduler::CreateThread(mSelf, PSOpenCurrentThread(), PSGetCurrentThreadId(), false), 0);
        // Posts an earlier test left stay out of this one.
        uint32_t left;
        void* a;
        void* b;
        while (mSelf->Receive(left, a, b) == 0) {
        }
        gGameOptions.ResetToDefaults();
        mUI = std::make_unique<ZVUserInterface>();
        gUserInterface = mUI.get();
        for (uint32_t id : {kzvuiLobbyCountdownTick, kzvuiLobbyCountdownCancelled, kzvuiLobbyRefreshSlot,
                            kzvuiLobbyApplyRoles, kzvuiLobbyStatus})
            mUI->RegisterHandler(id, [this](ZVUserInterface&, const ZVUIMessage& m) { mPosts.push_back(m); });
    }
    void TearDown() override
    {
        gUserInterface = nullptr;
        mUI.reset();
        gGameOptions.ResetToDefaults();
        TSScheduler::DestroyThread(mSelf);
    }
    std::vector<ZVUIMessage> Run(NEMessage&& message)
    {
        ZVExecutePreGameInput(message);
        mPosts.clear();
        mUI->RunCycle();
        return mPosts;
    }

    TSThread* mSelf = nullptr;
    std::unique_ptr<ZVUserInterface> mUI;
    std::vector<ZVUIMessage> mPosts;
};

TEST_F(PreGameInput, OneOptionChangesTheSetUpOptions)
{
    struct Case {
        uint32_t id;
        uint32_t value;
        const char* text;
        std::function<bool(const ZVGameOptions&)> holds;
    };
    const Case cases[] = {
        {1, 3, "", [](const ZVGameOptions& o) { return o.mMapSize == 3; }},
        {2, 0, "Highlands", [](const ZVGameOptions& o) { return o.mMapType == UWideString("Highlands"); }},
        {4, 12, "", [](const ZVGameOptions& o) { return o.mStartingEpoch == 10; }},
        {6, 80000, "", [](const ZVGameOptions& o) { return o.mUnitLimit == 80000; }},
        {13, 1, "", [](const ZVGameOptions& o) { return o.mRevealMap; }},
        {16, 0, "", [](const ZVGameOptions& o) { return !o.mCheatCodes; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        gGameOptions.ResetToDefaults();
        gGameOptions.mCheatCodes = true;
        const std::vector<ZVUIMessage> posts = Run(ZVMGameOptions(c.id, c.value, UWideString(c.text)));
        EXPECT_TRUE(c.holds(gGameOptions));
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].mId, kzvuiLobbyApplyRoles);
    }
}

TEST_F(PreGameInput, OneFieldOfARecordChangesThatRecordOnly)
{
    struct Case {
        uint32_t item;
        uint32_t value;
        float floatValue;
        std::function<bool(const ZVPlayerOptions&)> holds;
    };
    const Case cases[] = {
        {0, 0, 0, [](const ZVPlayerOptions& r) { return r.mPlayerType == 0; }},
        {1, 0, 42.5f, [](const ZVPlayerOptions& r) { return r.mPing == 42.5f; }},
        {2, 7, 0, [](const ZVPlayerOptions& r) { return r.mColor == 7; }},
        {3, 2, 0, [](const ZVPlayerOptions& r) { return r.mTeam == 2; }},
        {5, 9, 0, [](const ZVPlayerOptions& r) { return r.mKind5Flag == 1; }},
        {7, 4, 0, [](const ZVPlayerOptions& r) { return r.mCivilization == 4; }},
        {8, 77, 0, [](const ZVPlayerOptions& r) { return r.mSessionValue == 77; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        gGameOptions.ResetToDefaults();
        const ZVPlayerOptions before = gGameOptions.mPlayerOptions[3];
        const std::vector<ZVUIMessage> posts = Run(ZVMPlayerInformation(c.value, c.item, c.floatValue, 3));
        EXPECT_TRUE(c.holds(gGameOptions.mPlayerOptions[3]));
        EXPECT_EQ(gGameOptions.mPlayerOptions[2].mColor, before.mColor);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].mId, kzvuiLobbyRefreshSlot);
        EXPECT_EQ(posts[0].mParameter1, 3u);
        EXPECT_EQ(posts[0].mParameter2, c.item);
    }
    // An item of no field, and a record past the sixteen, change nothing.
    gGameOptions.ResetToDefaults();
    const ZVPlayerOptions before = gGameOptions.mPlayerOptions[3];
    Run(ZVMPlayerInformation(5, 6, 0, 3));
    ZVMPlayerInformation outside(5, 2, 0, 3);
    outside.mSlot = 99;
    EXPECT_TRUE(Run(std::move(outside)).empty());
    const ZVPlayerOptions& after = gGameOptions.mPlayerOptions[3];
    EXPECT_EQ(after.mPlayerType, before.mPlayerType);
    EXPECT_EQ(after.mColor, before.mColor);
    EXPECT_EQ(after.mTeam, before.mTeam);
    EXPECT_EQ(after.mCivilization, before.mCivilization);
}

TEST_F(PreGameInput, EveryOptionArrivesWhole)
{
    ZVGameOptions host;
    host.mMapSize = 4;
    host.SetMapType(UWideString("Islands"));
    host.mStartingResources = 2;
    host.SetStartingEpoch(6, true);
    host.SetEndingEpoch(8);
    host.mUnitLimit = 300;
    host.mGameSpeed = 2;
    host.mRevealMap = true;
    host.mLockTeams = true;
    host.mCheatCodes = true;
    ZVMFullGameOptions* message = ZVMakeFullGameOptions(host);
    ZVExecutePreGameInput(*message);
    message->Dereference();
    EXPECT_EQ(gGameOptions.mMapSize, 4);
    EXPECT_EQ(gGameOptions.mMapType, UWideString("Islands"));
    EXPECT_EQ(gGameOptions.mStartingResources, 2);
    EXPECT_EQ(gGameOptions.mStartingEpoch, host.mStartingEpoch);
    EXPECT_EQ(gGameOptions.mEndingEpoch, host.mEndingEpoch);
    EXPECT_EQ(gGameOptions.mUnitLimit, 300);
    EXPECT_EQ(gGameOptions.mGameSpeed, 2);
    EXPECT_TRUE(gGameOptions.mRevealMap);
    EXPECT_TRUE(gGameOptions.mLockTeams);
    EXPECT_TRUE(gGameOptions.mCheatCodes);
    EXPECT_FALSE(gGameOptions.mLockSpeed);
}

TEST_F(PreGameInput, TheCountdownTickCarriesItsFirstTickFlag)
{
    for (uint8_t first : {uint8_t(1), uint8_t(0)}) {
        const std::vector<ZVUIMessage> posts = Run(ZVMUpdateCountdownTimer(4, first));
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].mId, kzvuiLobbyCountdownTick);
        EXPECT_EQ(posts[0].mParameter1, 4u);
        EXPECT_EQ(posts[0].mParameter2 > 0, first != 0);
    }
    const std::vector<ZVUIMessage> cancelled = Run(ZVMCancelCountdownTimer());
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_EQ(cancelled[0].mId, kzvuiLobbyCountdownCancelled);
}

// A loaded game's file on its way to a lobby slot: its progress reaches the
// lobby's row (at 100 the host's record forgets the transfer, so the start
// may go on); a failed transfer only hides the bar, the start still waits.
TEST_F(PreGameInput, AFileTransfersProgressReachesItsLobbyRow)
{
    struct Case {
        uint8_t percent;
        uint8_t status;
        uint32_t shown;
    };
    const Case cases[] = {
        {0, knexsStarted, 0}, {40, knexsStarted, 40}, {100, knexsComplete, 100},
        {100, knexsClientFailed, 0}, {100, knexsHostFailed, 0},
    };
    for (const Case& c : cases) {
        const std::vector<ZVUIMessage> posts = Run(NEMXferStatus(3, c.percent, 7, c.status));
        ASSERT_EQ(posts.size(), 1u) << int(c.status);
        EXPECT_EQ(posts[0].mId, kzvuiLobbyStatus);
        EXPECT_EQ(posts[0].mParameter1, 3u);
        EXPECT_EQ(posts[0].mParameter2, c.shown) << int(c.percent) << " " << int(c.status);
    }
}

// The start's count of humans reaches the communications object on every
// machine: the host tells the machines which slot controls each human only
// when there are two or more, and compares their checksums by it; without
// it no machine ran a joined machine's orders.
TEST_F(PreGameInput, TheStartTellsTheCommunicationsItsHumans)
{
    // A client needs a transport to be made; it sends nothing here.
    NEMemoryNetwork network;
    const bool ownProtocol = NEProtocol::GetCount() == 0;
    long activation = -1;
    if (ownProtocol) {
        ASSERT_NE(NEMemoryNetwork::CreateProtocol(activation), nullptr);
    }
    ZVClientGame game;
    for (uint8_t humans : {uint8_t(2), uint8_t(3), uint8_t(1)}) {
        ZVClient client(game);
        ZVGetCommunications().mObject = &client;
        Run(ZVMStartLoading(humans, 7, nullptr));
        ZVGetCommunications().mObject = nullptr;
        EXPECT_EQ(unsigned(client.GetNumHumanPlayers()), unsigned(humans));
        EXPECT_EQ(client.GetIsMultiplayerSession(), humans > 1) << int(humans);
    }
    if (ownProtocol) NEDeleteAllProtocols();
}

// The draws of the pseudo map types, modelled here from their rule: a
// generator x -> (214013 x + 2531011) mod 2^31 seeded with 0 (taken as 1),
// each draw over n choices floor(x / 2^31 * n + 0.5), n itself taken as n - 1.
class MapTypeDraws {
public:
    size_t Draw(size_t n)
    {
        mX = (214013u * mX + 2531011u) % 0x80000000u;
        const auto k = static_cast<size_t>(std::floor(double(mX) / 2147483648.0 * double(n) + 0.5));
        return k >= n ? n - 1 : k;
    }

private:
    uint64_t mX = 1;
};

TEST(MapTypeChoice, ThePseudoTypesDrawARealTypeAlikeOnEveryMachine)
{
    auto type = [](const char* name, int32_t id, bool tourney) {
        ZVRandomMapType t(UWideString(name), id);
        t.mIsTourney = tourney ? 1 : 0;
        return t;
    };
    const std::vector<ZVRandomMapType> types = {type("Highlands", 27101, true), type("Marsh", 27102, false),
                                                type("Plain", 27001, false), type("Coast", 27103, true),
                                                type("Random", 27007, false), type("Tourney", 27019, false)};
    ZVRandomMap::SetMapTypes(types);
    const std::vector<std::string> real = {"Highlands", "Marsh", "Plain", "Coast"};
    const std::vector<std::string> tourneys = {"Highlands", "Coast"};

    MapTypeDraws random;
    const std::string expectedRandom = real[random.Draw(real.size())];
    MapTypeDraws tourney;
    std::string expectedTourney = tourneys[tourney.Draw(tourneys.size())];
    if (tourney.Draw(tourneys.size() + 1) == 0) expectedTourney = "Plain";

    struct Case {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"Random", expectedRandom},   {"Any Map", expectedRandom}, {"Tourney", expectedTourney},
        {"Tourney Map", expectedTourney}, {"Marsh", "Marsh"},      {"Atlantis", "Atlantis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UWideString first = ZVResolveMapType(UWideString(c.name), UWideString("Any Map"), UWideString("Tourney Map"));
        EXPECT_EQ(std::string(static_cast<const char*>(first)), c.expected);
        // The same name gives the same type again.
        EXPECT_EQ(ZVResolveMapType(UWideString(c.name), UWideString("Any Map"), UWideString("Tourney Map")), first);
    }
    ZVRandomMap::ClearMapTypes();
}

} // namespace
