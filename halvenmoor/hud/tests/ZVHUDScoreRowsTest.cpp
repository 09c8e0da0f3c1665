// The score rows, the scenario timer's row and the notice over the world
// view: which rows show, where and in which colour, the timer's texts, and
// the waiting notice's and the result's effect on the sound.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/hud/ZVHUDPanelRefresh.h"

namespace {

// Checks the HUD's score texts first as plain functions, then drives ZVHUDPanels against a real
// form and reads the outcome back from its labels. The fixture builds that form with hidden
// labels, and its helpers report which rows show and with what text. Each form test keeps one
// ZVHUDPanels across several refreshes, because what it remembers between them, such as the write
// count and the muted state, is part of what is checked. The steps inside such a test therefore
// depend on their order.
std::string Text(const UWideString& text) { return static_cast<const char*>(text); }

TEST(HUDScoreTexts, RowAndTimerTexts)
{
    EXPECT_EQ(Text(ZVScoreRowText("%s: %d", UWideString("Ada"), 1500)), "Ada: 1500");
    EXPECT_EQ(Text(ZVScoreRowText("%s: %d", UWideString("100%d"), 7)), "100%d: 7") << "a name is never a format";
    EXPECT_EQ(Text(ZVScoreRowText("%s: %d", UWideString("Big"), 0xFFFFFFFFu)), "Big: -1")
        << "the value is the 32-bit number the format reads";

    const ZVScoreFormats formats;
    // Times are in milliseconds. A count-down shows limit minus elapsed: 90000 - 31500 = 58500,
    // cut to whole seconds and written as "58", with no minutes part below one minute. A count-up
    // shows the elapsed time, so 605000 gives "10:05".
    struct Case {
        const char* label;
        bool textOnly, countsDown;
        uint32_t elapsed, limit;
        const char* text; // null: no row
    };
    // Elapsed equal to the limit gives no text, yet a timer already past it still gives "0" and
    // not a negative time. A text-only timer ignores both numbers, so 5000 of 5000 still shows its
    // words.
    const Case cases[] = {
        {"Hold", false, true, 0, 90000, "Hold : 1:30"},
        {"Hold", false, true, 31500, 90000, "Hold : 58"},
        {"Up", false, false, 605000, 900000, "Up : 10:05"},
        {"Done", false, true, 90000, 90000, nullptr},
        {"Only words", true, false, 5000, 5000, "Only words"},
        {"Over", false, true, 95000, 90000, "Over : 0"},
    };
    for (const Case& c : cases) {
        const ZVScenarioTimer timer{UWideString(c.label), c.textOnly, c.countsDown, c.elapsed, c.limit};
        const std::optional<UWideString> text = ZVScenarioTimerText(timer, formats);
        // Has to be an ASSERT: if a text came back where none is expected, the comparison below
        // would read a null pointer as a string.
        ASSERT_EQ(text.has_value(), c.text != nullptr) << c.label;
        if (text) {
            EXPECT_EQ(Text(*text), c.text);
        }
    }
}

TEST(HUDScoreTexts, NoticeChoice)
{
    // The arguments are the waiting flag, the number of players waited for and the result code,
    // where 0 means no result yet. Waiting needs both the flag and a count above 0, as the cases
    // with only one of them show.
    EXPECT_EQ(ZVChooseNotice(true, 2, 0), ZVNoticeKind::kWaiting);
    EXPECT_EQ(ZVChooseNotice(true, 2, 1), ZVNoticeKind::kWaiting) << "the wait goes before the result";
    EXPECT_EQ(ZVChooseNotice(true, 0, 2), ZVNoticeKind::kResult) << "waiting for nobody";
    EXPECT_EQ(ZVChooseNotice(false, 3, 0), ZVNoticeKind::kNone);
    EXPECT_EQ(ZVChooseNotice(false, 0, 0), ZVNoticeKind::kNone);
}

struct ScoreRowsFixture : ::testing::Test {
    uitest::Display display;
    uitest::Fonts fonts;
    std::unique_ptr<UIManager> manager;
    std::unique_ptr<UIForm> form;
    // Owns the labels. The form works with the plain pointers, so a label must leave the form
    // before it is destroyed here.
    std::vector<std::unique_ptr<UIControl>> controls;

    void SetUp() override
    {
        manager = std::make_unique<UIManager>(&display, nullptr, 2, 32, nullptr, 0);
        form = std::make_unique<UIForm>(210, 1, manager.get(), 11, false);
        form->SetRectangle(GERectangle(0.0f, 0.0f, 799.0f, 599.0f));
        UIFont* font = fonts.FindOrCreateFont(UWideString("Sans"), 12, 0, 0);
        font->Dereference();
        // Makes eleven labels, ids 13 to 23, which have to cover the ten score rows and the notice
        // label that the tests look up. Each is 120 wide and starts at the left, away from the
        // form's right edge at 799, so a test can tell that a row was moved.
        for (unsigned long i = 13; i <= 23; ++i) {
            auto* label = new UITextLabel(font, i, GERectangle(10.0f, float(i) * 14.0f, 130.0f, float(i) * 14.0f + 12.0f),
                                          form.get(), 0, i, 0, 0, 0);
            // Hidden from the start, so a row found showing later was shown by a refresh.
            label->SetDisplayMode(0);
            controls.emplace_back(label);
            form->AddControl(label, 0);
        }
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the labels leave the form, then are destroyed, then the form
        // goes, and last the manager the form was built with.
        for (auto& c : controls) form->RemoveControl(c.get(), 0);
        controls.clear();
        form.reset();
        manager.reset();
    }
    // The cast holds because SetUp puts nothing but text labels on the form.
    UITextLabel* Row(uint32_t i) const { return static_cast<UITextLabel*>(form->GetControl(kzvScoreRows + i)); }
    std::string RowText(uint32_t i) const
    {
        UWideString text;
        if (Row(i)->GetLineCount() > 0) Row(i)->GetText(text, 0);
        return Text(text);
    }
    std::vector<uint32_t> Shown() const
    {
        std::vector<uint32_t> shown;
        for (uint32_t i = 0; i < 10; ++i)
            if (Row(i)->GetDisplayMode() != 0) shown.push_back(i);
        return shown;
    }
};

TEST_F(ScoreRowsFixture, RowsGoRightInTheirPlayersColours)
{
    ZVScoreDisplay scores;
    scores.mEnabled = true;
    scores.mPlayers = {{UWideString("Nature"), GEColor(1.0f, 1.0f, 1.0f)},
                       {UWideString("Ada"), GEColor(1.0f, 0.0f, 0.0f)},
                       {UWideString("Bo"), GEColor(0.0f, 0.0f, 1.0f)}};
    // Listed as 300, 120, 50 but expected from row 0 down as 50, 120, 300, so the place in the
    // list alone does not decide the row. Player 7 is beyond the three players and must not be
    // looked up in their list.
    scores.mRows = {{1, 0, 300}, {2, 1, 120}, {7, 2, 50}};
    ZVHUDPanels panels;
    EXPECT_EQ(panels.RefreshScoreRows(form.get(), scores, std::nullopt, ZVScoreFormats{}), 3u);
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(RowText(0), ": 50") << "a player outside the game: no name";
    EXPECT_EQ(RowText(1), "Bo: 120");
    EXPECT_EQ(RowText(2), "Ada: 300");
    EXPECT_EQ(Row(2)->GetGEText()->GetFgColor(), GEColor(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(Row(1)->GetGEText()->GetFgColor(), GEColor(0.0f, 0.0f, 1.0f));
    for (uint32_t i = 0; i < 3; ++i) {
        const GERectangle& at = Row(i)->GetCreatedRectangle();
        EXPECT_EQ(at.GetRight(), 799.0f) << "on the form's right edge";
        EXPECT_EQ(at.GetWidth(), 120.0f) << "its width kept";
    }

    // Unchanged: nothing written again.
    panels.ClearWrites();
    // Same input as before, and the count was just cleared, so a single label written again would
    // show up here.
    panels.RefreshScoreRows(form.get(), scores, std::nullopt, ZVScoreFormats{});
    EXPECT_EQ(panels.GetWrites(), 0u);

    // Fewer rows: the rest hide; the option off hides them all.
    scores.mRows.pop_back();
    panels.RefreshScoreRows(form.get(), scores, std::nullopt, ZVScoreFormats{});
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{0, 1}));
    scores.mEnabled = false;
    // Two rows are still listed; the option alone brings the count to 0.
    EXPECT_EQ(panels.RefreshScoreRows(form.get(), scores, std::nullopt, ZVScoreFormats{}), 0u);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ScoreRowsFixture, TheTimerTakesTheRowAfterTheScoresAndRowNineAfterTen)
{
    ZVScoreDisplay scores;
    scores.mEnabled = true;
    // Twelve scores for ten labels. With the timer in row 9, P0 to P8 keep rows 0 to 8 and the
    // last three players get none.
    for (int32_t i = 0; i < 12; ++i) {
        scores.mPlayers.push_back({UWideString(("P" + std::to_string(i)).c_str()), GEColor(0.5f, 0.5f, 0.5f)});
        scores.mRows.push_back({i, 0, uint32_t(10 * i)});
    }
    const ZVScenarioTimer timer{UWideString("Hold"), false, true, 0, 90000};
    ZVHUDPanels panels;
    EXPECT_EQ(panels.RefreshScoreRows(form.get(), scores, timer, ZVScoreFormats{}), 10u);
    EXPECT_EQ(Shown().size(), 10u);
    EXPECT_EQ(RowText(8), "P8: 80");
    EXPECT_EQ(RowText(9), "Hold : 1:30") << "the timer in place of the tenth score row";
    EXPECT_EQ(Row(9)->GetGEText()->GetFgColor(), GEColor(0.0f, 0.0f, 0.0f)) << "the timer in black";
    EXPECT_EQ(Row(9)->GetCreatedRectangle().GetRight(), 799.0f);

    scores.mRows.resize(2);
    // The timer follows the two scores into row 2, and row 9, where it stood before, has to hide.
    panels.RefreshScoreRows(form.get(), scores, timer, ZVScoreFormats{});
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(RowText(2), "Hold : 1:30");

    // A timer at its limit leaves its row.
    panels.RefreshScoreRows(form.get(), scores, ZVScenarioTimer{UWideString("Hold"), false, true, 90000, 90000},
                            ZVScoreFormats{});
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{0, 1}));

    // No scores: a timer alone takes row 0.
    scores.mEnabled = false;
    // Elapsed and limit are both 0, which would end a timed row, but a text-only timer stays.
    panels.RefreshScoreRows(form.get(), scores, ZVScenarioTimer{UWideString("Find the relic"), true, false, 0, 0},
                            ZVScoreFormats{});
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{0}));
    EXPECT_EQ(RowText(0), "Find the relic");
}

TEST_F(ScoreRowsFixture, TheWaitingNoticeMutesAndItsEndUnmutes)
{
    ZVHUDPanels panels;
    std::vector<bool> mutes;
    std::vector<bool> results;
    // Records each call, so the vectors below check how often the sound was switched as well as to
    // what.
    auto setMuted = [&](bool muted) { mutes.push_back(muted); };
    auto showResult = [&](bool won) { results.push_back(won); };
    UIControl* notice = form->GetControl(kzvNoticeLabel);
    const UWideString waiting("Waiting for other players...");

    EXPECT_EQ(panels.RefreshNotice(form.get(), false, 0, 0, waiting, setMuted, showResult), ZVNoticeKind::kNone);
    EXPECT_TRUE(mutes.empty()) << "never muted: nothing to unmute";
    EXPECT_EQ(notice->GetDisplayMode(), 0u);

    EXPECT_EQ(panels.RefreshNotice(form.get(), true, 2, 0, waiting, setMuted, showResult), ZVNoticeKind::kWaiting);
    // The count falls from 2 to 1 but the wait goes on, so the sound must not be muted a second
    // time.
    panels.RefreshNotice(form.get(), true, 1, 0, waiting, setMuted, showResult);
    EXPECT_EQ(mutes, (std::vector<bool>{true})) << "muted once while the wait lasts";
    EXPECT_EQ(notice->GetDisplayMode(), 1u);
    UWideString text;
    static_cast<UITextLabel*>(notice)->GetText(text, 0);
    EXPECT_EQ(Text(text), "Waiting for other players...");

    panels.RefreshNotice(form.get(), false, 0, 0, waiting, setMuted, showResult);
    EXPECT_EQ(mutes, (std::vector<bool>{true, false}));
    EXPECT_EQ(notice->GetDisplayMode(), 0u);

    // A result mutes and is shown (won for 1, lost for any other value).
    panels.RefreshNotice(form.get(), false, 0, 1, waiting, setMuted, showResult);
    // The second result finds the sound already muted by the first, so only one more true is added
    // to the mutes.
    panels.RefreshNotice(form.get(), false, 0, 2, waiting, setMuted, showResult);
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    EXPECT_EQ(mutes, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(panels.GetMuted()) << "for the form's owner to unmute as the form goes";
}

} // namespace
