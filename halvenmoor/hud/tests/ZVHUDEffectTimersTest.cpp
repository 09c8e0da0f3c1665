// The timed effects on the HUD: the local player's two lists with their
// causing players, the lines of both labels against the C library's
// formatting, hiding and showing, and the interface thread's refresh.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/hud/ZVHUDPanelRefresh.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIMainGameEvents.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/tests/ZVClickSceneFixture.h"

namespace {

// An effect's way to the screen is followed in three stages: the player's lists are gathered into
// ZVEffectTimers, the entries become coloured lines, and ZVHUDPanels puts those lines on two
// labels, writing text only when it changed. A last test sends the refresh message and counts the
// calls that reach the form's panels. This format takes red, green, blue, the causing player's
// name and the effect's name, in that order.
constexpr const char* kSecondFormat = "/r%d/g%d/b%d# %s: %s";

TEST(EffectTimers, TheListsNameTheirCausingPlayers)
{
    ZVPlayer local(UWideString("Ada"), 1);
    ZVPlayer other(UWideString("Brann"), 2);
    other.SetColor(GEColor(0.0f, 0.5f, 1.0f));
    // The causer number in a message is a position in this list, so 2 means Brann; position 0
    // holds no player.
    const std::vector<const RTSPlayer*> players = {nullptr, &local, &other};
    local.mTimedMessages.push_front({UWideString("Drought"), 9, 500.0f}); // no such player
    // Added at the front, so Plague comes out before Drought, which was added earlier.
    local.mTimedMessages.push_front({UWideString("Plague"), 2, 12999.0f});
    // The history list supplies the second set of timers, the timed messages the first.
    local.mMessageHistory.push_front({UWideString("Raid"), 2, 10000.0f});
    const ZVEffectTimers timers = ZVGatherEffectTimers(local, players);
    ASSERT_EQ(timers.mFirst.size(), 2u);
    EXPECT_EQ(std::string(static_cast<const char*>(timers.mFirst[0].mName)), "Plague");
    EXPECT_EQ(std::string(static_cast<const char*>(timers.mFirst[0].mCauser)), "Brann");
    EXPECT_EQ(timers.mFirst[0].mColour, GEColor(0.0f, 0.5f, 1.0f));
    EXPECT_EQ(timers.mFirst[0].mRemainingMs, 12999.0f);
    EXPECT_EQ(timers.mFirst[1].mColour, GEColor(1.0f, 1.0f, 1.0f)) << "an unknown causer shows white";
    EXPECT_EQ(timers.mFirst[1].mCauser.GetLength(), 0u);
    ASSERT_EQ(timers.mSecond.size(), 1u);
    EXPECT_EQ(std::string(static_cast<const char*>(timers.mSecond[0].mName)), "Raid");
    // Goes to the front again, so it is entry 0 that must come back without a causer.
    local.mTimedMessages.push_front({UWideString("Bad"), -1, 1.0f});
    EXPECT_EQ(ZVGatherEffectTimers(local, players).mFirst[0].mCauser.GetLength(), 0u) << "a negative index";
}

TEST(EffectTimers, SecondLinesMatchTheCLibraryAndNamesStayText)
{
    struct Case {
        float r, g, b;
        const char* causer;
        const char* name;
    };
    // Colour parts are cut, not rounded: 0.5 * 255 = 127.5 gives 127, and 0.999 * 255 = 254.7
    // gives 254. The percent signs in the last case must come through as text; a line formatted in
    // two passes would read them as placeholders.
    const Case cases[] = {{1.0f, 0.5f, 0.0f, "Brann", "Raid"}, {0.2f, 0.999f, 1.0f, "", "Storm"},
                          {0.0f, 0.0f, 0.0f, "Odd %d", "%s name"}};
    for (const Case& c : cases) {
        ZVEffectTimerEntry e;
        e.mColour = GEColor(c.r, c.g, c.b);
        e.mCauser = UWideString(c.causer);
        e.mName = UWideString(c.name);
        char expected[256];
        std::snprintf(expected, sizeof expected, kSecondFormat, int(c.r * 255.0f), int(c.g * 255.0f),
                      int(c.b * 255.0f), c.causer, c.name);
        EXPECT_EQ(ZVSecondEffectLine(kSecondFormat, e), expected) << c.name;
    }
}

// A form with the two effect labels, both hidden at the start, so a label that shows has been
// switched on by the refresh. The form holds plain pointers to the labels, which the fixture owns.
struct EffectLabelsFixture : ::testing::Test {
    uitest::Display display;
    uitest::Fonts fonts;
    std::unique_ptr<UIManager> manager;
    std::unique_ptr<UIForm> form;
    std::vector<std::unique_ptr<UITextLabel>> labels;

    void SetUp() override
    {
        manager = std::make_unique<UIManager>(&display, nullptr, 2, 32, nullptr, 0);
        form = std::make_unique<UIForm>(410, 1, manager.get(), 11, false);
        UIFont* font = fonts.FindOrCreateFont(UWideString("Sans"), 12, 0, 0);
        font->Dereference();
        // The order fixes the positions used by the tests: labels[0] is the first list's label,
        // labels[1] the second's.
        for (unsigned long i : {kzvEffectLabel, kzvSecondEffectLabel}) {
            labels.push_back(
                std::make_unique<UITextLabel>(font, i, GERectangle(0.0f, 0.0f, 300.0f, 40.0f), form.get(), 0, i, 0, 0, 0));
            labels.back()->SetDisplayMode(0);
            form->AddControl(labels.back().get(), 0);
        }
    }
    void TearDown() override
    {
        // Each label is taken off the form before it is destroyed, and the form goes before its
        // manager.
        for (auto& l : labels) form->RemoveControl(l.get(), 0);
        labels.clear();
        form.reset();
        manager.reset();
    }
    // Joins the label's lines with "|", so a break into separate label lines can be told from a
    // newline inside the text.
    std::string Text(size_t label) const
    {
        std::string out;
        for (unsigned long line = 0; line < labels[label]->GetLineCount(); ++line) {
            UWideString text;
            labels[label]->GetText(text, line);
            if (line > 0) out += "|";
            out += static_cast<const char*>(text);
        }
        return out;
    }
    static ZVEffectTimerEntry Entry(const char* name, float ms, GEColor colour = GEColor(1.0f, 1.0f, 1.0f))
    {
        ZVEffectTimerEntry e;
        e.mName = UWideString(name);
        e.mRemainingMs = ms;
        e.mColour = colour;
        e.mCauser = UWideString("Brann");
        return e;
    }
};

TEST_F(EffectLabelsFixture, EachListShowsOneLineAnEntryAndHidesWhenEmpty)
{
    ZVHUDPanels panels;
    ZVEffectTimers timers;
    // 12999 ms is shown as 12, whole seconds without rounding up, and -5 ms as 0.
    timers.mFirst = {Entry("Plague", 12999.0f, GEColor(1.0f, 0.5f, 0.0f)), Entry("Drought", -5.0f)};
    timers.mSecond = {Entry("Raid", 10000.0f)};
    panels.RefreshEffectTimers(form.get(), timers, kSecondFormat);
    EXPECT_EQ(labels[0]->GetDisplayMode(), 1u);
    EXPECT_EQ(labels[1]->GetDisplayMode(), 1u);
    // Both entries stand in one text with a newline between them. The first list shows the time
    // left and no causer; the second shows the causer and no time.
    EXPECT_EQ(Text(0), "/r255/g127/b0# Plague: 12/fd\n/r255/g255/b255# Drought: 0/fd") << "time left never below 0";
    EXPECT_EQ(Text(1), "/r255/g255/b255# Brann: Raid");
    // One write for each label, however many entries it shows.
    EXPECT_EQ(panels.GetWrites(), 2u);

    panels.ClearWrites();
    panels.RefreshEffectTimers(form.get(), timers, kSecondFormat);
    EXPECT_EQ(panels.GetWrites(), 0u) << "unchanged: no text set";

    const ZVEffectTimers none;
    // An empty list hides its label, and the next refresh must show it again without relying on a
    // text write.
    panels.RefreshEffectTimers(form.get(), none, kSecondFormat);
    EXPECT_EQ(labels[0]->GetDisplayMode(), 0u);
    EXPECT_EQ(labels[1]->GetDisplayMode(), 0u);
    // The same effects again: shown again, though their text did not change.
    panels.RefreshEffectTimers(form.get(), timers, kSecondFormat);
    EXPECT_EQ(labels[0]->GetDisplayMode(), 1u);
    EXPECT_EQ(labels[1]->GetDisplayMode(), 1u);
    // No form at all is accepted; the call only has to return.
    panels.RefreshEffectTimers(nullptr, timers, kSecondFormat);
}

// Message 1108 on the interface thread reaches the in-game form's panels.
TEST(EffectTimersMessage, TheRefreshReachesThePanels)
{
    struct Panels : ZVUIMainGamePanels {
        // The count lives outside the object, so the test can read it without touching the panels
        // after handing them to the form.
        int* refreshed;
        void RefreshEffectTimers() override { ++*refreshed; }
    };
    uitest::Display display;
    clicktest::MessageRecorder recorder;
    ZVUIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    ZVRegisterMainGameHandlers(*recorder.ui);
    // The global has to be set before a message is processed, so that the handler can look for the
    // in-game form.
    gUIManager = &manager;
    recorder.ui->ProcessMessage(ZVUIMessage{kzvuiRefreshEffectTimers, 0, 0}); // no in-game form yet
    ZVUIFMainGame form(&manager, 400, 12);
    manager.mInGameForm = &form;
    int refreshed = 0;
    auto* panels = new Panels;
    panels->refreshed = &refreshed;
    form.SetPanels(panels);
    recorder.ui->ProcessMessage(ZVUIMessage{kzvuiRefreshEffectTimers, 0, 0});
    EXPECT_EQ(refreshed, 1);
    // Both pointers refer to objects on this test's stack and would dangle for later tests if they
    // were left set.
    manager.mInGameForm = nullptr;
    gUIManager = nullptr;
}

} // namespace
