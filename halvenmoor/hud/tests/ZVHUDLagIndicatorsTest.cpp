// The lag indicators: the mask of the last lag-status message as it
// arrives, the players' colours by number, and the eight pictures that show
// the players whose machines hold the game back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVLagStatus.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/hud/ZVHUDPanelRefresh.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVHUDTextParsers.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIMainGameEvents.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/tests/ZVClickSceneFixture.h"

namespace {

// Lag information is followed from a network message to the pictures on the form. ZVNoteLagStatus
// stores the message's mask and tells a listener, the interface thread's handler posts a chat
// notice, and ZVHUDPanels turns mask and player colours into visible indicators. Bit 0 of the mask
// stands for player 1, and the colours are stored by player number less one. The mask and the
// listener are process-wide, so this fixture resets both after each test.
struct LagStatusTest : ::testing::Test {
    void TearDown() override
    {
        ZVClearLaggingPlayers();
        ZVSetLagStatusListener(nullptr);
    }
    static std::vector<std::pair<uint16_t, bool>>& Heard()
    {
        // Static, so that the listener can reach the list without capturing anything; it therefore
        // keeps its content between tests and is cleared before use.
        static std::vector<std::pair<uint16_t, bool>> heard;
        return heard;
    }
};

TEST_F(LagStatusTest, TheLastLagStatusMessageGivesTheMask)
{
    EXPECT_EQ(ZVGetLaggingPlayers(), 0u);
    NEMessageRef<> first(new ZVMLagStatus(0b101, 1));
    ZVNoteLagStatus(*first.Get());
    EXPECT_EQ(ZVGetLaggingPlayers(), 0b101u);
    NEMessageRef<> later(new ZVMLagStatus(0b1000, 0));
    ZVNoteLagStatus(*later.Get());
    // Replaced, not combined: merging the two masks would give 0b1101.
    EXPECT_EQ(ZVGetLaggingPlayers(), 0b1000u) << "each message replaces the mask";
    NEMessageRef<> other(new ZVMKillUnit(1));
    ZVNoteLagStatus(*other.Get());
    EXPECT_EQ(ZVGetLaggingPlayers(), 0b1000u) << "another message is not a lag status";
    ZVClearLaggingPlayers();
    EXPECT_EQ(ZVGetLaggingPlayers(), 0u);
}

TEST_F(LagStatusTest, TheListenerHearsEachLagStatusWithItsFlag)
{
    Heard().clear();
    ZVSetLagStatusListener([](uint16_t lag, bool flag) { Heard().push_back({lag, flag}); });
    NEMessageRef<> flagged(new ZVMLagStatus(0b10, 1));
    NEMessageRef<> plain(new ZVMLagStatus(0, 0));
    NEMessageRef<> other(new ZVMKillUnit(0));
    // Three messages go in and two are heard: a lag status with an empty mask still counts, a
    // message of another type does not.
    for (NEMessage* m : {flagged.Get(), plain.Get(), other.Get()}) ZVNoteLagStatus(*m);
    EXPECT_EQ(Heard(), (std::vector<std::pair<uint16_t, bool>>{{0b10, true}, {0, false}}));
    ZVSetLagStatusListener(nullptr);
    ZVNoteLagStatus(*flagged.Get());
    // Still two after the listener was removed, although another lag status was noted.
    EXPECT_EQ(Heard().size(), 2u);
}

// The interface thread's lag status (1090): a flagged one while the
// in-game form shows puts the notice on the chat lines; none otherwise.
TEST(LagNotice, AFlaggedLagStatusOnTheInGameFormPostsTheNotice)
{
    uitest::Display display;
    clicktest::MessageRecorder recorder;
    ZVUIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    ZVUIFMainGame form(&manager, 400, 12);
    UIForm cover(1, 1, &manager, 40, false);
    gUIManager = &manager;
    manager.mInGameForm = &form;
    std::vector<std::string> lines;
    // The service holds a reference to the local list, so it has to be reset before the test
    // returns.
    ZVGetHUDServices().postSystemChatLine = [&lines](const UWideString& t) {
        lines.push_back(static_cast<const char*>(t));
    };
    // Answers only for the notice's own file and id, so "slow" on the chat line also proves that
    // the right text was asked for.
    ZVGetHUDTextServices().stringText = [](int32_t file, int32_t id) {
        return file == 0 && id == kzvLagNoticeText ? std::string("slow") : std::string();
    };
    ZVRegisterMainGameHandlers(*recorder.ui);
    // The message carries the mask and then the flag. The flag is set here, but the form has not
    // been pushed yet; being registered as the in-game form is not enough.
    recorder.ui->ProcessMessage(ZVUIMessage{kzvuiLagStatus, 0b1, 1});
    EXPECT_TRUE(lines.empty()) << "the in-game form is not showing";
    manager.Push(&form, false);
    recorder.ui->ProcessMessage(ZVUIMessage{kzvuiLagStatus, 0b1, 0});
    EXPECT_TRUE(lines.empty()) << "no flag, no notice";
    recorder.ui->ProcessMessage(ZVUIMessage{kzvuiLagStatus, 0b1, 1});
    EXPECT_EQ(lines, std::vector<std::string>{"slow"});
    // The game's form is still on the stack but no longer on top, and that suppresses the notice.
    manager.Push(&cover, false);
    recorder.ui->ProcessMessage(ZVUIMessage{kzvuiLagStatus, 0b1, 1});
    EXPECT_EQ(lines.size(), 1u) << "another form covers the game";
    // The stack lets go of the two local forms before they are destroyed.
    manager.PopAll();
    ZVResetHUDServices();
    ZVResetHUDTextServices();
    manager.mInGameForm = nullptr;
    gUIManager = nullptr;
}

// As a client receives it: the host's bytes decoded into the message the
// factory makes for type 168.
TEST_F(LagStatusTest, AMessageDecodedFromTheWireKeepsItsMask)
{
    // Bits 0, 1 and 15 are set, so a mask cut to eight bits would arrive as 0x03 and one with
    // swapped bytes as 0x0380.
    ZVMLagStatus sent(0x8003, 1);
    unsigned char* bytes = nullptr;
    uint32_t size = 0;
    sent.ExportMessage(bytes, size);
    ASSERT_NE(bytes, nullptr);
    NEMessageRef<ZVMessage> received(ZVMessage::CreateGameMessage(kzvmtLagStatus));
    ASSERT_NE(received.Get(), nullptr);
    uint32_t consumed = 0;
    EXPECT_EQ(received->ImportMessage(bytes, size, consumed), 0);
    // ExportMessage allocated the buffer and the caller frees it. This happens before the decoded
    // message is read, so that message may not point into the bytes.
    delete[] bytes;
    ZVNoteLagStatus(*received.Get());
    EXPECT_EQ(ZVGetLaggingPlayers(), 0x8003u);
}

TEST(LagIndicators, PlayersColoursGoByNumber)
{
    // Keeps the players alive while the list below refers to them by plain pointer.
    std::vector<std::unique_ptr<ZVPlayer>> owned;
    auto player = [&owned](uint32_t number, GEColor colour) {
        owned.push_back(std::make_unique<ZVPlayer>(UWideString("P"), number));
        owned.back()->SetPlayerNumber(number);
        owned.back()->SetColor(colour);
        return owned.back().get();
    };
    // Player n goes to slot n - 1. Number 3 appears twice, blue before green, so slot 2 stays
    // blue; numbers 0 and 9 have no slot, and the empty entry is passed over.
    const std::vector<const RTSPlayer*> players = {
        player(0, GEColor(0.5f, 0.5f, 0.5f)), // nature: no indicator
        player(3, GEColor(0.0f, 0.0f, 1.0f)), nullptr,
        player(1, GEColor(1.0f, 0.0f, 0.0f)), player(3, GEColor(0.0f, 1.0f, 0.0f)), // the first of a number counts
        player(9, GEColor(1.0f, 1.0f, 0.0f)), // past the eight indicators
    };
    const auto colours = ZVGatherPlayerColours(players);
    ASSERT_TRUE(colours[0].has_value());
    EXPECT_EQ(*colours[0], GEColor(1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(colours[2].has_value());
    EXPECT_EQ(*colours[2], GEColor(0.0f, 0.0f, 1.0f));
    // The remaining slots must be empty rather than hold a default colour, since an empty slot is
    // what keeps an indicator hidden.
    for (size_t i : {1u, 3u, 4u, 5u, 6u, 7u}) EXPECT_FALSE(colours[i].has_value()) << i;
}

// Eight hidden pictures on a form, placed at the control indices that the panels look up. The
// fixture owns the pictures and the form only points to them, so TearDown removes each one before
// destroying it.
struct LagFixture : ::testing::Test {
    uitest::Display display;
    std::unique_ptr<UIManager> manager;
    std::unique_ptr<UIForm> form;
    std::vector<std::unique_ptr<UIBitmap>> pictures;

    void SetUp() override
    {
        manager = std::make_unique<UIManager>(&display, nullptr, 2, 32, nullptr, 0);
        form = std::make_unique<UIForm>(260, 1, manager.get(), 11, false);
        for (unsigned long i = 0; i < kzvLagIndicators; ++i) {
            const unsigned long index = kzvFirstLagIndicator + i;
            auto* bitmap = new GEBitmap();
            pictures.push_back(std::make_unique<UIBitmap>(index, bitmap, GERectangle(0.0f, 0.0f, 16.0f, 16.0f),
                                                          form.get(), index));
            // The picture goes on using the bitmap, so the test gives up its own reference only
            // after the picture has been built with it.
            bitmap->Dereference();
            pictures.back()->SetDisplayMode(0);
            form->AddControl(pictures.back().get(), 0);
        }
    }
    void TearDown() override
    {
        for (auto& p : pictures) form->RemoveControl(p.get(), 0);
        pictures.clear();
        form.reset();
        manager.reset();
    }
    // The indicator of player p (1 to 8).
    UIBitmap& Of(uint32_t player) { return *pictures[kzvLagIndicators - player]; }
    static GEColor Colour(const UIBitmap& picture)
    {
        GEColor c0, c1, c2, c3;
        picture.GetBitmap()->GetColorPerVertex(c0, c1, c2, c3);
        // Reads the first vertex only, which is enough for a picture tinted in a single colour.
        return c0;
    }
};

TEST_F(LagFixture, ALaggingPlayerShowsInItsColourAndTheOthersStayHidden)
{
    ZVHUDPanelState state;
    state.mPlayerColours[0] = GEColor(1.0f, 0.0f, 0.0f);
    state.mPlayerColours[2] = GEColor(0.0f, 0.0f, 1.0f);
    state.mPlayerColours[7] = GEColor(0.0f, 1.0f, 0.0f);
    // Players 1, 3 and 8 lag, and player 5, who is not in the game.
    state.mLaggingPlayers = 0b10010101;
    ZVHUDPanels panels;
    panels.Refresh(form.get(), state);
    for (uint32_t p = 1; p <= kzvLagIndicators; ++p) {
        const bool shown = p == 1 || p == 3 || p == 8;
        EXPECT_EQ(Of(p).GetDisplayMode(), shown ? 1u : 0u) << "player " << p;
        if (shown) {
            EXPECT_EQ(Colour(Of(p)), *state.mPlayerColours[p - 1]) << "player " << p;
        }
    }
    EXPECT_EQ(Of(1).GetIndex(), 252u) << "player 1 on control 252";
    EXPECT_EQ(Of(8).GetIndex(), 245u) << "player 8 on control 245";
    EXPECT_EQ(panels.GetWrites(), 0u) << "the indicators set no text";

    // Player 3 catches up, player 1 changes colour; then nobody lags.
    state.mLaggingPlayers = 0b1;
    state.mPlayerColours[0] = GEColor(1.0f, 1.0f, 0.0f);
    // The same panels object is used again, so pictures shown by the first refresh must be hidden
    // when their bit clears, and a changed colour must reach one that is already visible.
    panels.Refresh(form.get(), state);
    EXPECT_EQ(Of(3).GetDisplayMode(), 0u);
    EXPECT_EQ(Of(8).GetDisplayMode(), 0u);
    EXPECT_EQ(Of(1).GetDisplayMode(), 1u);
    EXPECT_EQ(Colour(Of(1)), GEColor(1.0f, 1.0f, 0.0f));
    state.mLaggingPlayers = 0;
    panels.Refresh(form.get(), state);
    for (uint32_t p = 1; p <= kzvLagIndicators; ++p) EXPECT_EQ(Of(p).GetDisplayMode(), 0u) << "player " << p;
}

TEST_F(LagFixture, MissingIndicatorsAreSkipped)
{
    // Player 2's picture still exists but is no longer on the form, so the refresh cannot find it
    // and its mode stays 0.
    form->RemoveControl(&Of(2), 0);
    std::array<std::optional<GEColor>, kzvLagIndicators> colours{};
    colours.fill(GEColor(1.0f, 1.0f, 1.0f));
    // All sixteen bits are set, though there are only eight indicators; the upper bits must have
    // no effect.
    ZVHUDPanels::RefreshLagIndicators(form.get(), 0xFFFF, colours);
    ZVHUDPanels::RefreshLagIndicators(nullptr, 0xFFFF, colours);
    for (uint32_t p = 1; p <= kzvLagIndicators; ++p)
        EXPECT_EQ(Of(p).GetDisplayMode(), p == 2 ? 0u : 1u) << "player " << p;
    // Put back because TearDown removes every picture from the form.
    form->AddControl(&Of(2), 0);
}

} // namespace
