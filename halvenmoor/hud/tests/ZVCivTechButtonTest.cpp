// The civilisation technology button: its icon rectangle, progress without
// a research time, the green and red halves at 40 %, the queued "1", the
// researched and unavailable looks, cost and name lines, the advance that
// disappears after the last epoch, and the right click that cancels.
#include <gtest/gtest.h>

#include <string>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVUIFMGCivTechButton.h"
#include "ZVHUDTestSupport.h"

namespace {

// The tests feed a made-up technology description to the button through the HUD's describeCivTech
// service and read back what it shows, draws and sends. CopyData is the step that takes the
// description over, so a change to the fixture's view has no effect on the button until it is
// called. Drawing is observed through the test display's lists of rhombuses and texts, and clicks
// through the recorded messages. The static geometry and progress functions are checked first,
// without a form.
std::string S(const UWideString& s) { return static_cast<const char*>(s); }

TEST(CivTechButton, IconRectangleAndProgressHalves)
{
    const GERectangle control(100.0f, 200.0f, 300.0f, 280.0f); // height 80
    // The icon is a square in the lower left corner: left 100 + 2 = 102, bottom 280 - 2 = 278, top
    // at half the height, 200 + 40 = 240, which gives a side of 38.
    EXPECT_EQ(ZVUIFMGCivTechButton::IconRectangle(control, 2, 2), GERectangle(102.0f, 240.0f, 140.0f, 278.0f));
    // Progress is the part already done: (50 - 30) / 50 = 0.4.
    EXPECT_FLOAT_EQ(ZVUIFMGCivTechButton::Progress(50.0f, 30.0f), 0.4f);
    EXPECT_FLOAT_EQ(ZVUIFMGCivTechButton::Progress(0.0f, 0.0f), 0.0f) << "no research time: no progress";
    // A negative total counts as no research time as well; plain division would give -5 / -5 = 1,
    // a finished bar.
    EXPECT_FLOAT_EQ(ZVUIFMGCivTechButton::Progress(-5.0f, 0.0f), 0.0f);
    GERectangle green, red;
    // The bar is 50 wide, so 40 % puts the split at 100 + 20 = 120. Green runs one pixel past it
    // to 121, and red starts at 120 and runs one pixel past the bar's end to 151.
    ZVUIFMGCivTechButton::ProgressSpans(GERectangle(100.0f, 0.0f, 150.0f, 20.0f), 0.4f, green, red);
    EXPECT_EQ(green, GERectangle(100.0f, 0.0f, 121.0f, 20.0f));
    EXPECT_EQ(red, GERectangle(120.0f, 0.0f, 151.0f, 20.0f)) << "the halves overlap by one pixel";
}

struct CivTechFixture : uitest::ControlFixture {
    hudtest::Recorder record;
    uitest::Fonts fonts; // 10 pixels a character
    ZVHUDCivTechView view;
    void SetUp() override
    {
        ControlFixture::SetUp();
        // The service copies the fixture's view at the time of the call, so a test sets fields in
        // view first and then calls CopyData.
        ZVGetHUDServices().describeCivTech = [this](int32_t, ZVHUDCivTechView& out) { out = view; };
        view.mExists = true;
    }
    void TearDown() override
    {
        record.Clear();
        ControlFixture::TearDown();
    }
    ZVUIFMGCivTechButton& Button()
    {
        UIFont* font = fonts.FindOrCreateFont(UWideString("Sans"), 16, 0, 0);
        // Drops the reference that FindOrCreateFont handed out; the font is still used below, so
        // the fonts member must outlive the buttons.
        font->Dereference();
        auto& b = Make<ZVUIFMGCivTechButton>(7, GERectangle(100.0f, 200.0f, 300.0f, 280.0f), form.get(), 0, 2, 2,
                                             font, font);
        Add(b);
        return b;
    }
};

TEST_F(CivTechFixture, LooksFollowTheResearchState)
{
    Open();
    auto& b = Button();
    Show();
    struct Case {
        const char* label;
        bool inList;
        float total, remaining;
        bool available, researched, atEnd;
        float progress;
        bool queued, isAvailable, visible;
        unsigned long border;
    };
    // The queued mark needs a place in the list and no progress: 50 of 50 remaining gives 0 and
    // shows it, 30 remaining gives 0.4 and removes it. Progress also makes the button count as
    // available, although the description's own flag is false in that row.
    const Case cases[] = {
        {"queued, not started", true, 50.0f, 50.0f, false, false, false, 0.0f, true, false, true, 2},
        {"at 40 %", true, 50.0f, 30.0f, false, false, false, 0.4f, false, true, true, 2},
        {"in the list without a research time", true, 0.0f, 0.0f, false, false, false, 0.0f, true, false, true, 2},
        {"available", false, 0.0f, 0.0f, true, false, false, 0.0f, false, true, true, 2},
        {"researched", false, 0.0f, 0.0f, false, true, false, 0.0f, false, false, true, 0},
        {"an advance after the last epoch", false, 0.0f, 0.0f, true, false, true, 0.0f, false, true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        view.mInResearchList = c.inList;
        view.mTotalTime = c.total;
        view.mRemainingTime = c.remaining;
        view.mAvailable = c.available;
        view.mResearched = c.researched;
        view.mAdvanceAtEnd = c.atEnd;
        b.CopyData();
        EXPECT_FLOAT_EQ(b.GetProgress(), c.progress);
        EXPECT_EQ(b.GetShowQueueText(), c.queued);
        EXPECT_EQ(b.GetIsAvailable(), c.isAvailable);
        EXPECT_EQ(b.GetIsVisible(), c.visible);
        EXPECT_EQ(b.GetWidthBorderThickness(), c.border);
        // Cleared for each case, so that the counts below belong to this drawing alone.
        display.ClearDrawn();
        b.DrawPolygons();
        b.DrawTextA();
        if (!c.visible) {
            EXPECT_TRUE(display.rhombuses.empty());
            EXPECT_TRUE(display.texts.empty());
        }
        // The two rhombuses are the green and the red part; without progress neither is drawn.
        EXPECT_EQ(display.rhombuses.size(), c.progress > 0.0f && c.visible ? 2u : 0u);
    }
}

TEST_F(CivTechFixture, AShortNameSitsHighAndAShortCostLow)
{
    Open();
    auto& b = Button();
    Show();
    view.mName = "Fire";
    view.mCosts[0] = 50;
    b.CopyData();
    EXPECT_EQ(S(b.GetNameText(0).GetText()), "Fire");
    EXPECT_EQ(b.GetNameText(1).GetText().GetLength(), 0u);
    EXPECT_EQ(b.GetCostText(0).GetText().GetLength(), 0u);
    EXPECT_EQ(S(b.GetCostText(1).GetText()), "50 ");

    // At 10 pixels a character these 43 characters need 430 pixels, more than the 200 of the whole
    // button, so the name has to break.
    view.mName = "A very long technology name that cannot fit";
    b.CopyData();
    EXPECT_GT(b.GetNameText(1).GetText().GetLength(), 0u);
    // Joined again, the two lines must give the full name, so the break may not drop even a space.
    EXPECT_EQ(S(b.GetNameText(0).GetText()) + S(b.GetNameText(1).GetText()), S(view.mName));
}

TEST_F(CivTechFixture, ARightClickTakesItOutOfTheResearchList)
{
    Open();
    auto& b = Button();
    Show();
    b.SetTechnology(4321);
    // Inside the button, which spans 100 to 300 across and 200 to 280 down.
    MoveTo(150.0f, 250.0f);
    Right(true);
    Right(false);
    // Fatal, since the first recorded message is read and cast to its type next.
    ASSERT_EQ(record.SentTypes(), std::vector<int>{kzvmtRemoveTechnology});
    auto* m = static_cast<ZVMRemoveTechnology*>(record.sent[0]);
    EXPECT_EQ(m->mUnitID, 0xFFFFFFFFu);
    EXPECT_EQ(m->mItemID, 4321u);
    EXPECT_EQ(m->mCancelAll, 1);
    record.Clear();
    Right(true);
    // Pressed on the button but released outside it: the click is abandoned and nothing is sent.
    MoveTo(10.0f, 10.0f);
    Right(false);
    EXPECT_TRUE(record.sent.empty());
}

} // namespace
