// In-game chat executed as every machine runs it: the audience of each
// chat target, the chosen target, the local echo and refused values.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/network/NEEngineMessages.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPPlayerEventList.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/tests/MapFixture.h"

namespace {

// Nature and players 1 to 4; player p plays from slot p - 1, player 1
// hosts. Players 1 and 2 are allies, 3 and 4 their enemies.
class ChatWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVMessage::RegisterGameMessages();
        for (uint32_t i = 0; i < 5; ++i) {
            auto* player = new ZVPlayer("p", i);
            player->SetName(UWideString(("player" + std::to_string(i)).c_str()));
            player->SetColor(GEColor(0.1f * float(i), 0.5f, 1.0f));
            player->SetControllingSlot(static_cast<uint8_t>(i == 1 ? kneSlotHost : i - 1));
            for (uint32_t j = 0; j < 17; ++j) player->SetDiplomaticStance(j, (i <= 2 && j <= 2) ? 0 : 1);
            world.SetPlayer(i, player);
        }
        world.SetPlayerCount(5);
        execution.mString = [](long id, UWideString& text) {
            text = UWideString(("<" + std::to_string(id) + ">").c_str());
            return true;
        };
        execution.mShowChatLine = [this](const UWideString& text, const GEColor&, float) {
            lines.push_back("system|" + std::string(static_cast<const char*>(text)));
        };
        execution.mShowPlayerChatLine = [this](const UWideString& sender, const GEColor& color,
                                               const UWideString& text, float) {
            lines.push_back(std::string(static_cast<const char*>(sender)) + "|" + static_cast<const char*>(text));
            colors.push_back(color);
        };
        execution.mPlaySound = [this](int32_t sound) { sounds.push_back(sound); };
        execution.mKeepChatHistory = [this](uint32_t entry, const UWideString&, const UWideString&) {
            history.push_back(entry);
        };
    }
    ZVPlayer& P(uint32_t i) { return *static_cast<ZVPlayer*>(world.GetPlayer(i)); }
    uint8_t Slot(uint32_t player) const { return static_cast<uint8_t>(player == 1 ? kneSlotHost : player - 1); }
    // Runs the message sent from player `from` on the machine of player `on`.
    bool RunOn(ZVMessage& message, uint32_t from, uint32_t on)
    {
        world.mLocalPlayer = on;
        message.SetOriginatingSlot(Slot(from));
        return ZVMessage::ExecuteGameMessage(message, execution);
    }
    static void Fill(ZVMInGameChat& chat, const char* text, uint32_t type)
    {
        chat.mText = UWideString(text);
        chat.mChatType = type;
    }
    // The machines (players 1 to 4) on which the line shows.
    std::vector<uint32_t> ShownOn(ZVMessage& message, uint32_t from)
    {
        std::vector<uint32_t> shown;
        for (uint32_t on = 1; on <= 4; ++on) {
            lines.clear();
            RunOn(message, from, on);
            if (!lines.empty()) shown.push_back(on);
        }
        return shown;
    }

    struct World : ZVWorld {
        ~World() override { Clear(); }
    } world;
    ZVSelectionSequence sequence;
    ZVWorldExecution execution{world, sequence};
    std::vector<std::string> lines;
    std::vector<GEColor> colors;
    std::vector<int32_t> sounds;
    std::vector<uint32_t> history;
};

TEST_F(ChatWorld, AlliesLineReachesTheAllyWithNameColourAndPrefix)
{
    ZVMInGameChat chat;
    Fill(chat, "attack at %s%n dawn", 1);
    EXPECT_TRUE(RunOn(chat, 1, 2));
    ASSERT_EQ(lines.size(), 1u);
    // The text is carried as it is, never used as a format.
    EXPECT_EQ(lines[0], "player1|<7171>: attack at %s%n dawn");
    ASSERT_EQ(colors.size(), 1u);
    EXPECT_EQ(colors[0], P(1).GetColor());
    EXPECT_EQ(sounds, std::vector<int32_t>{942});
    EXPECT_EQ(history, std::vector<uint32_t>{3});

    lines.clear();
    RunOn(chat, 1, 3);
    EXPECT_TRUE(lines.empty());
}

TEST_F(ChatWorld, EachTargetReachesItsAudience)
{
    P(1).mChatRecipients[4] = 1;
    struct Case {
        uint32_t type;
        std::vector<uint32_t> shownOn;
    };
    // The sender's own machine never shows the executed line (the echo does).
    const Case cases[] = {
        {0, {2, 3, 4}},
        {1, {2}},
        {2, {3, 4}},
        {3, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ZVMInGameChat chat;
        Fill(chat, "hi", c.type);
        EXPECT_EQ(ShownOn(chat, 1), c.shownOn);
    }
}

TEST_F(ChatWorld, EveryMachineKeepsTheLineInItsSendersHistoryWhoeverSeesIt)
{
    // Each target, executed on the four machines the sender's included:
    // the scenario's chat conditions read the history in lock step.
    for (uint32_t type = 0; type <= 3; ++type) {
        SCOPED_TRACE(type);
        ZVMInGameChat chat;
        Fill(chat, "hi", type);
        history.clear();
        ShownOn(chat, 1);
        EXPECT_EQ(history, (std::vector<uint32_t>{3, 3, 3, 3}));
    }
}

TEST_F(ChatWorld, ChosenTargetIsReadWhenTheLineExecutes)
{
    ZVMInGameChat chat;
    Fill(chat, "hi", 4);
    EXPECT_EQ(ShownOn(chat, 1), (std::vector<uint32_t>{2}));  // stored kind starts at allies
    ZVMSelectPlayerChatType enemies(2);
    EXPECT_TRUE(RunOn(enemies, 1, 3));
    EXPECT_EQ(P(1).mChatType, 2u);
    EXPECT_EQ(ShownOn(chat, 1), (std::vector<uint32_t>{3, 4}));
}

TEST_F(ChatWorld, LocalEchoShowsOnTheSenderOnlyAndKeepsNoHistory)
{
    world.mLocalPlayer = 1;
    ZVMInGameChat chat;
    Fill(chat, "hi", 2);
    ZVShowInGameChat(chat, execution, &P(1), true);
    EXPECT_EQ(lines, std::vector<std::string>{"player1|<7172>: hi"});
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(history.empty());
}

TEST_F(ChatWorld, SystemLinesGoToTheirTargetOnly)
{
    ZVMInGameChat chat;
    chat.mSystem = 1;
    chat.mTextID = 5000;
    chat.mTargetPlayer = 3;
    EXPECT_EQ(ShownOn(chat, 1), (std::vector<uint32_t>{3}));
    lines.clear();
    RunOn(chat, 1, 3);
    EXPECT_EQ(lines, std::vector<std::string>{"system|<5000>"});
    chat.mTargetPlayer = 0xFFFFFFFFu;
    EXPECT_EQ(ShownOn(chat, 1), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST_F(ChatWorld, LeftPlayersTalkOnlyToLeftPlayers)
{
    P(3).SetHasLeftGame(true);
    ZVMInGameChat chat;
    Fill(chat, "bye", 0);
    EXPECT_TRUE(ShownOn(chat, 3).empty());
    P(4).SetHasLeftGame(true);
    EXPECT_EQ(ShownOn(chat, 3), (std::vector<uint32_t>{4}));
    // Machine 4 ran last.
    EXPECT_EQ(lines, std::vector<std::string>{"player3|<7202>: bye"});
}

TEST_F(ChatWorld, BadValuesAreRefused)
{
    // A chat type past the stored kind, a chosen type past custom, a custom
    // recipient past the player records, and a slot that names no player.
    ZVMInGameChat chat;
    Fill(chat, "x", 9);
    EXPECT_TRUE(ShownOn(chat, 1).empty());
    ZVMSelectPlayerChatType type(7);
    RunOn(type, 1, 1);
    EXPECT_EQ(P(1).mChatType, 1u);
    ZVMSelectCustomPlayerForChat custom(16, 1);
    RunOn(custom, 1, 1);
    ZVMSelectCustomPlayerForChat good(3, 1);
    RunOn(good, 1, 1);
    EXPECT_EQ(P(1).mChatRecipients[3], 1u);
    ZVMSelectPlayerChatType stranger(3);
    world.mLocalPlayer = 1;
    stranger.SetOriginatingSlot(40);
    EXPECT_FALSE(ZVMessage::ExecuteGameMessage(stranger, execution));
    EXPECT_EQ(P(1).mChatType, 1u);
    // Out-of-range values do not survive the wire either.
    uint8_t bytes[64] = {};
    ZVMSelectPlayerChatType wire(3);
    const uint32_t size = wire.ExportTo(bytes, sizeof bytes);
    ASSERT_GT(size, 5u);
    bytes[size - 4] = 9;
    uint32_t used = 0;
    NEMessage* built = ZVMessage::BuildZVMessage(bytes, size, used);
    EXPECT_EQ(built, nullptr);
    if (built != nullptr) built->Dereference();
}

} // namespace

namespace {

// Located events of a type a player's list holds, by tile.
std::vector<std::pair<int32_t, int32_t>> EventTiles(const ZVPlayer& player, int32_t type)
{
    std::vector<std::pair<int32_t, int32_t>> tiles;
    for (const ZVPPlayerEvent* e : player.mEvents.mLocatedEvents)
        if (e->mType == type) tiles.emplace_back(e->mTile1.x, e->mTile1.y);
    return tiles;
}

} // namespace

// A flare reaches the sender and its allies, every machine alike; an enemy
// and nature get none, and a tile off the map is refused.
TEST_F(ChatWorld, AFlareReachesTheSenderAndItsAlliesOnly)
{
    maptest::InstallTables();
    ZVPPlayerEventList::InitializeEventPool();
    world.SetMap(new ZVMap(32, 32, 3, maptest::kMeadow)); // the world's own
    // The map is a diamond around its centre (32, 32).
    ZVMSendFlare flare(30, 35);
    for (uint32_t on = 1; on <= 2; ++on) {
        for (uint32_t i = 0; i < 5; ++i) P(i).mEvents.Clear();
        EXPECT_TRUE(RunOn(flare, 1, on));
        using Tiles = std::vector<std::pair<int32_t, int32_t>>;
        EXPECT_EQ(EventTiles(P(1), 3), (Tiles{{30, 35}}));
        EXPECT_EQ(EventTiles(P(2), 3), (Tiles{{30, 35}}));
        EXPECT_TRUE(EventTiles(P(3), 3).empty());
        EXPECT_TRUE(EventTiles(P(4), 3).empty());
        EXPECT_TRUE(EventTiles(P(0), 3).empty());
    }
    ZVMSendFlare offMap(2, 2);
    EXPECT_FALSE(RunOn(offMap, 1, 1));
    for (uint32_t i = 0; i < 5; ++i) P(i).mEvents.Clear();
}
