// The unit portrait (its bars, count and the clicks that cancel what a bar
// shows) and the chat line (cutting, showing for its time, fading, hiding).
#include <gtest/gtest.h>

#include <string>

#include "corvane/graphics/GERhombus.h"
#include "corvane/ui/UIFont.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVUICChatLine.h"
#include "halvenmoor/hud/ZVUICPortrait.h"
#include "halvenmoor/units/RTSUnit.h"
#include "ZVHUDTestSupport.h"

namespace {

// Copies the text into a std::string, so that comparisons go by content and not by pointer.
std::string S(const UWideString& s) { return static_cast<const char*>(s); }

// A unit that can exist without a player: the two player callbacks do nothing. Its ID, 77, matches
// the mUnitId that the portrait views report.
struct HeldUnit : RTSUnit {
    HeldUnit() { SetID(77); }
    void OnAddedToPlayer() override {}
    void OnRemovedFromPlayer() override {}
};

// With both bars shown they split the control at its middle, y 40; a bar shown alone takes the
// whole height.
TEST(PortraitBars, FillTheirHalvesOrTheWholeHeight)
{
    const GERectangle control(10.0f, 20.0f, 110.0f, 60.0f); // w 100, mid 40
    struct Case {
        const char* label;
        bool production, improvement;
        GERectangle productionBar, improvementBar;
    };
    // The control is 100 wide from x 10, so 0.75 ends the production bar at 85. The improvement
    // bar reaches one further than its share, 10 + 20 + 1 = 31. When both show, the upper bar also
    // ends one below the middle, at 41.
    const Case cases[] = {
        {"both", true, true, {10.0f, 20.0f, 85.0f, 41.0f}, {10.0f, 40.0f, 31.0f, 61.0f}},
        {"production only", true, false, {10.0f, 20.0f, 85.0f, 60.0f}, {}},
        {"improvement only", false, true, {}, {10.0f, 20.0f, 31.0f, 61.0f}},
    };
    for (const Case& c : cases) {
        const auto bars = ZVUICPortrait::ComputeBars(control, c.production, c.improvement, 0.75f, 0.2f);
        EXPECT_EQ(bars.production, c.productionBar) << c.label;
        EXPECT_EQ(bars.improvement, c.improvementBar) << c.label;
    }
}

TEST(PortraitBars, ProgressAndRemainderNeverDivideByZero)
{
    // Progress is the part already done, (100 - 25) / 100 = 0.75. A total of 0 gives 0, and so
    // does a remainder larger than the total, which would otherwise come out negative.
    EXPECT_FLOAT_EQ(ZVUICPortrait::ProductionProgress(100.0f, 25.0f), 0.75f);
    EXPECT_FLOAT_EQ(ZVUICPortrait::ProductionProgress(0.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(ZVUICPortrait::ProductionProgress(50.0f, 60.0f), 0.0f) << "more left than the whole";

    // Level 2 reads constant 59 and level 3 reads 60. With 50 points the remainder is 1 - 50 / 200
    // = 0.75 from the first integer or 1 - 50 / 400 = 0.875 from the second; the flag picks which.
    hudtest::SetWorldConstants({{59, {200, 400}}, {60, {0, 0}}});
    EXPECT_FLOAT_EQ(ZVUICPortrait::ImprovementRemainder(2, 50.0f, true), 0.75f) << "the first integer";
    EXPECT_FLOAT_EQ(ZVUICPortrait::ImprovementRemainder(2, 50.0f, false), 0.875f) << "the second integer";
    EXPECT_FLOAT_EQ(ZVUICPortrait::ImprovementRemainder(3, 50.0f, true), 0.0f) << "a level needing 0 points";
    EXPECT_FLOAT_EQ(ZVUICPortrait::ImprovementRemainder(16, 50.0f, true), 0.0f);
    // The table is shared, so it is emptied to keep these constants from later tests.
    ZVGetTable(15)->Clear();
}

// The half under the mouse decides only when both bars show; with one bar the click goes to that
// bar. A failed production test blocks the production message and does not fall back to the
// improvement.
TEST(PortraitClicks, CancelWhatTheBarUnderTheMouseShows)
{
    auto unit = [](int32_t item, int32_t level, bool test) {
        ZVHUDPortraitView v;
        v.mAlive = true;
        v.mLocal = true;
        v.mUnitId = 77;
        v.mItem = item;
        v.mLevel = level;
        v.mProductionTest = test;
        return v;
    };
    struct Case {
        const char* label;
        ZVHUDPortraitView unit;
        bool production, improvement, upper;
        int type; // -1 nothing
    };
    // The dead unit is a default view with both bars claimed as shown, so it is the view's state
    // that stops the message.
    const Case cases[] = {
        {"both bars, upper half: the production", unit(500, 3, true), true, true, true, kzvmtRemoveTechnology},
        {"both bars, upper half, test fails: nothing", unit(500, 3, false), true, true, true, -1},
        {"both bars, lower half: the improvement", unit(500, 3, true), true, true, false, kzvmtRemoveImprovement},
        {"producing only", unit(500, 16, true), true, false, true, kzvmtRemoveTechnology},
        {"producing only, test fails", unit(500, 16, false), true, false, true, -1},
        {"improving only", unit(kzvNoTechnology, 3, true), false, true, true, kzvmtRemoveImprovement},
        {"neither", unit(kzvNoTechnology, 16, true), false, false, true, -1},
        {"a dead unit", ZVHUDPortraitView{}, true, true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZVMessage* m = ZVUICPortrait::ClickMessage(c.unit, c.production, c.improvement, c.upper);
        if (c.type < 0) {
            EXPECT_EQ(m, nullptr);
            continue;
        }
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetType(), c.type);
        if (c.type == kzvmtRemoveTechnology) {
            auto* r = static_cast<ZVMRemoveTechnology*>(m);
            EXPECT_EQ(r->mUnitID, 77u);
            EXPECT_EQ(r->mItemID, 500u);
            EXPECT_EQ(r->mCancelAll, 1) << "the item in progress";
        } else {
            auto* r = static_cast<ZVMRemoveImprovement*>(m);
            EXPECT_EQ(r->mUnitID, 77u);
            EXPECT_EQ(r->mImprovement, 3u);
        }
        // ClickMessage hands its caller a reference, which is given back here.
        m->Dereference();
    }
}

// The portrait learns about its unit only through describePortrait, which copies out view as it is
// at that moment. A test therefore changes view and calls SetUnit or Update to make the change
// visible.
struct PortraitFixture : uitest::ControlFixture {
    hudtest::Recorder record;
    ZVHUDPortraitView view;
    RTSUnit* unit = nullptr;

    void SetUp() override
    {
        ControlFixture::SetUp();
        unit = new HeldUnit();
        ZVGetHUDServices().describePortrait = [this](RTSUnit*, ZVHUDPortraitView& out) { out = view; };
        // Both integers of constant 60 are 100, so level 3 needs 100 points whichever of the two
        // is picked.
        hudtest::SetWorldConstants({{47, {9, 0}}, {60, {100, 100}}});
        view.mAlive = true;
        view.mLocal = true;
        view.mUnitId = 77;
    }
    void TearDown() override
    {
        record.Clear();
        ControlFixture::TearDown();
        // The fixture's own reference goes last, so the unit outlives a portrait that still holds
        // it while the form is torn down.
        unit->Dereference();
        ZVGetTable(15)->Clear();
    }
};

TEST_F(PortraitFixture, BarsAndCountFollowTheUnitAndClicksSendTheirMessage)
{
    Open();
    auto& portrait = Make<ZVUICPortrait>(form.get(), GERectangle(10.0f, 20.0f, 110.0f, 60.0f), 5, 0);
    Add(portrait);
    Show();

    view.mItem = 500;
    view.mProductionTest = true;
    view.mProductionTime = 100.0f;
    view.mRemainingTime = 25.0f;
    view.mLevel = 3;
    view.mPoints = 40.0f;
    view.mCount = 0;
    // Takes a second reference and reads view at once, so view must be filled before. Production
    // is (100 - 25) / 100 = 0.75 and ends at 85; improvement is 1 - 40 / 100 = 0.6 and ends at 10
    // + 60 + 1 = 71.
    portrait.SetUnit(unit);
    EXPECT_EQ(unit->GetReferenceCount(), 2u);
    EXPECT_TRUE(portrait.GetShowProduction());
    EXPECT_TRUE(portrait.GetShowImprovement());
    EXPECT_EQ(portrait.GetProductionBar().GetRectangle(), GERectangle(10.0f, 20.0f, 85.0f, 41.0f));
    EXPECT_EQ(portrait.GetImprovementBar().GetRectangle(), GERectangle(10.0f, 40.0f, 71.0f, 61.0f));
    EXPECT_EQ(portrait.GetCount(), 0u);

    display.ClearDrawn();
    portrait.DrawPolygons();
    ASSERT_EQ(display.rhombuses.size(), 4u) << "each bar with its red remainder";
    // Bars are drawn in pairs, the filled part and then its remainder. The remainder starts where
    // the filled part ends and runs to 111, one past the control's right side.
    EXPECT_EQ(display.rhombuses[1], GERectangle(85.0f, 20.0f, 111.0f, 41.0f));
    EXPECT_EQ(display.rhombuses[3], GERectangle(71.0f, 40.0f, 111.0f, 61.0f));

    // A count of 30 is shown as 9, and a count of 0 leaves the text empty instead of showing a
    // zero.
    for (auto [count, shown] : {std::pair{4u, 4u}, {30u, 9u}, {0u, 0u}}) {
        view.mCount = count;
        portrait.Update();
        EXPECT_EQ(portrait.GetCount(), shown) << count;
        EXPECT_EQ(S(portrait.GetCountText().GetText()), shown == 0 ? "" : std::to_string(shown));
    }

    // The middle is at y 40, so y 25 hits the production bar and y 55 the improvement bar. Each
    // accepted click sends one message and plays one sound.
    MoveTo(50.0f, 25.0f);
    Left(true);
    Left(false);
    MoveTo(50.0f, 55.0f);
    Left(true);
    Left(false);
    EXPECT_EQ(record.SentTypes(), (std::vector<int>{kzvmtRemoveTechnology, kzvmtRemoveImprovement}));
    EXPECT_EQ(record.sounds, (std::vector<uint32_t>{kzvAcceptedCommandSound, kzvAcceptedCommandSound}));
    EXPECT_EQ(form->GetMouseCaptured(), nullptr) << "the button-up released the mouse";

    view.mLevel = 4; // world constant 61 is 0: a level needing no points
    portrait.Update();
    EXPECT_FALSE(portrait.GetShowImprovement()) << "no points needed: no bar";
    EXPECT_TRUE(portrait.GetShowProduction());

    // No time left hides the production bar although the view still names item 500.
    view.mRemainingTime = 0.0f;
    view.mLevel = 16;
    portrait.Update();
    EXPECT_FALSE(portrait.GetShowProduction());
    EXPECT_FALSE(portrait.GetShowImprovement()) << "level 16 never shows the yellow bar";

    portrait.SetUnit(nullptr);
    EXPECT_EQ(unit->GetReferenceCount(), 1u);
}

struct ChatFixture : uitest::ControlFixture {
    uitest::Fonts fonts; // 10 pixels a character
    UIFont* font = nullptr;
    // The first call makes the font and later lines share it. The reference is given back at once,
    // so the lines rely on fonts to keep the font alive.
    ZVUICChatLine& Line(float fullOpacity, float width = 300.0f)
    {
        if (font == nullptr) {
            font = fonts.FindOrCreateFont(UWideString("Sans"), 20, 0, 0);
            font->Dereference();
        }
        auto& line = Make<ZVUICChatLine>(font, 1, GERectangle(0.0f, 0.0f, width, 20.0f), form.get(), 0,
                                         GEColor(0.0f, 0.0f, 0.0f), fullOpacity);
        Add(line);
        return line;
    }
};

// For 3000 milliseconds the fade covers the time from 2000 to 3000. At 2500 half of it is left,
// which gives 0.5 for the full line and 0.6 * 0.5 = 0.3 for the partial one. Before the fade both
// read 1.0, so the 0.6 counts only during it.
TEST_F(ChatFixture, ALineStaysOpaqueThenFadesForItsLastSecondAndHides)
{
    Open();
    auto& full = Line(1.0f);
    auto& partial = Line(0.6f);
    Show();
    full.SetMessage(GEColor(1.0f, 0.0f, 0.0f), "Ann: ", "", "hello", 3000);
    partial.SetMessage(GEColor(1.0f, 0.0f, 0.0f), "Ann: ", "", "hello", 3000);
    struct Sample {
        int64_t at;
        bool visible;
        float full, partial;
    };
    const Sample samples[] = {{10, true, 1.0f, 1.0f}, {2000, true, 1.0f, 1.0f}, {2500, true, 0.5f, 0.3f},
                              {3100, false, 0.5f, 0.3f}};
    int64_t now = 0;
    for (const Sample& s : samples) {
        // Sample times count from the message, while the clock moves by differences.
        clock.Advance(s.at - now);
        now = s.at;
        full.CopyData();
        partial.CopyData();
        EXPECT_EQ(full.GetVisible(), s.visible) << s.at;
        // A hidden line's opacity is not compared, so the last sample's two numbers have no
        // effect.
        if (!s.visible) continue;
        EXPECT_NEAR(full.GetBgOpacity(), s.full, 0.002f) << s.at;
        EXPECT_NEAR(partial.GetBgOpacity(), s.partial, 0.002f) << s.at;
    }
    EXPECT_EQ(full.GetDisplayMode(), 0u);
    // Cleared first, so the empty lists show that a hidden line draws nothing even when it is told
    // to draw.
    display.ClearDrawn();
    full.DrawPolygons();
    full.DrawTextA();
    EXPECT_TRUE(display.texts.empty());
    EXPECT_TRUE(display.quads.empty());
}

// A time of 0 is raised to 1, so the line is still visible in a CopyData made before the clock
// moves. With no text at all the background opacity is 0.
TEST_F(ChatFixture, AnEmptyLineDrawsNoBackgroundAndZeroTimeIsOneMillisecond)
{
    Open();
    auto& line = Line(1.0f);
    Show();
    line.SetMessage(GEColor(1.0f, 1.0f, 1.0f), "", "", "", 0);
    EXPECT_EQ(line.GetTimeLeft(), 1u);
    line.CopyData();
    EXPECT_TRUE(line.GetVisible());
    EXPECT_EQ(line.GetBgOpacity(), 0.0f);
}

TEST_F(ChatFixture, ALongMessageIsCutAndTheRestCarriesOn)
{
    Open();
    auto& line = Line(1.0f, 200.0f);
    Show();
    const UWideString message("aaaaaaaaaabbbbbbbbbbccccccccccdddddddddd");
    line.SetRectangle(line.GetCreatedRectangle()); // the rectangle a line measures on
    const GERectangle text = line.GetTextRectangle();
    // Returns how many characters of the message were taken, so the caller can go on with the rest
    // from that index.
    const unsigned long cut = line.SetMessage(GEColor(1.0f, 1.0f, 1.0f), "Bo: ", "", message, 1000);
    ASSERT_GT(cut, 0u);
    ASSERT_LT(cut, message.GetLength());
    EXPECT_EQ(S(line.GetMessage()), S(message.GetSubstring(0, cut)));
    // The sender's four characters at 10 pixels each and 6 pixels more come off the width. The two
    // checks below pin the cut from both sides: it fits, and one more character would not.
    const float room = text.GetRight() - text.GetLeft() - (4 * 10.0f + 6.0f);
    EXPECT_LE(cut * 10.0f, room);
    EXPECT_GT((cut + 1) * 10.0f, room) << "as many characters as fit";

    struct Case {
        unsigned long fitted, length, taken;
    };
    // At least one character is taken from a message that has any, so that showing the rest line
    // by line moves on even when nothing fits. More than the length is cut back to it, 9 of 5
    // giving 5, and an empty message gives 0.
    for (const Case& c : {Case{0, 5, 1}, Case{3, 5, 3}, Case{9, 5, 5}, Case{0, 0, 0}})
        EXPECT_EQ(ZVUICChatLine::CharactersTaken(c.fitted, c.length), c.taken) << c.fitted << "/" << c.length;
}

TEST_F(ChatFixture, CopyFromTakesTheTextsAndTheTimeLeft)
{
    Open();
    auto& a = Line(1.0f);
    auto& b = Line(1.0f);
    Show();
    a.SetMessage(GEColor(0.0f, 1.0f, 0.0f), "Cy: ", "/r255/g0/b0#!", "go", 3000);
    clock.Advance(1000);
    // The copy takes over the time left, 3000 - 1000 = 2000, and does not start a new period, so
    // both lines run out together.
    b.CopyFrom(a);
    EXPECT_EQ(S(b.GetSender()), "Cy: ");
    EXPECT_EQ(S(b.GetMarkupText()), "/r255/g0/b0#!");
    EXPECT_EQ(S(b.GetMessage()), "go");
    EXPECT_EQ(b.GetSenderColor(), GEColor(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(b.GetTimeLeft(), 2000u);
}

} // namespace
