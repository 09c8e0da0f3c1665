// The status-bar improvement button on the toolkit's recording display,
// driven by SDL input through the engine's mouse.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/hud/ZVUIFMGStatusBar.h"
#include "ZVHUDTestSupport.h"

namespace {

// The upgrade callback copies view whenever it is called, so a test can change what may be bought
// after the button is open.
struct StatusBarFixture : uitest::ControlFixture {
    hudtest::Recorder record;
    uitest::Fonts fonts;
    ZVHUDUpgradeView view;

    // The base Open is called by its qualified name because this overload hides it. pressEnabled
    // goes to the button's constructor and decides whether it reacts to presses at all.
    ZVUIFMGStatusBar& Open(bool pressEnabled)
    {
        ControlFixture::Open();
        ZVGetHUDServices().describeUpgrade = [this](uint32_t, bool, UIForm*, ZVHUDUpgradeView& out) { out = view; };
        auto& b = Make<ZVUIFMGStatusBar>(7, 0, 0, 800, 600, GERectangle(100, 100, 200, 130), form.get(), false,
                                         pressEnabled, 0);
        b.SetCategory(3);
        Add(b);
        Show();
        return b;
    }
    // The icon's top left corner is enough to detect a shift, as the tests compare it with the
    // place it had at rest.
    GE2DPoint IconAt(const ZVUIFMGStatusBar& b) const
    {
        const GERectangle& r = b.GetIcon()->GetRectangle();
        return GE2DPoint(r.GetLeft(), r.GetTop());
    }
};

TEST_F(StatusBarFixture, TheLayoutPutsTheIconBarAndLabelsInTheirPlaces)
{
    auto& b = Open(true);
    // Height 30: icon side 30 less both borders and 0.125; the bar from
    // 0.46 to 0.54 of the height.
    const float side = 30.0f - (2.0f * float(b.GetHeightBorderThickness()) + 0.125f);
    EXPECT_FLOAT_EQ(b.GetIcon()->GetRectangle().GetRight() - b.GetIcon()->GetRectangle().GetLeft(), side);
    EXPECT_FLOAT_EQ(b.GetBar()->GetRectangle().GetLeft(), 100.0f + side);
    // The control's top is 100 and its height 30, so the bar runs from 100 + 0.46 x 30 = 113.8 to
    // 100 + 0.54 x 30 = 116.2. The caption ends where the bar begins, and the value label starts 2
    // below the bar.
    EXPECT_FLOAT_EQ(b.GetBar()->GetRectangle().GetTop(), 113.8f);
    EXPECT_FLOAT_EQ(b.GetBar()->GetRectangle().GetBottom(), 116.2f);
    EXPECT_FLOAT_EQ(b.GetValueLabel()->GetRectangle().GetTop(), 118.2f);
    EXPECT_FLOAT_EQ(b.GetCaption()->GetRectangle().GetBottom(), 113.8f);
    UWideString text;
    b.GetValueLabel()->GetText(text, 0);
    EXPECT_STREQ(static_cast<const char*>(text), "888");
    EXPECT_NE(b.GetSpareBitmap(0), nullptr);
    EXPECT_NE(b.GetSpareBitmap(1), b.GetSpareBitmap(0));
}

TEST_F(StatusBarFixture, TheLevelCountShowsFromOne)
{
    auto& b = Open(true);
    // Level 0 hides the count, so its text is not checked. The other rows cover one digit and two.
    for (auto [level, shown, digits] : {std::tuple{0, false, ""}, {1, true, "1"}, {12, true, "12"}}) {
        b.SetDisplayValue(level);
        b.CopyData();
        EXPECT_EQ(b.GetCountShown(), shown) << level;
        if (shown) {
            EXPECT_STREQ(static_cast<const char*>(b.GetCountText().GetText()), digits);
        }
    }
}

TEST_F(StatusBarFixture, APressShiftsTheIconOnlyWhenTheImprovementCanBeBought)
{
    auto& b = Open(true);
    const GE2DPoint home = IconAt(b);
    // Nothing to buy: the press leaves the icon where it is.
    MoveTo(150, 115);
    Left(true);
    // The pressed state is set even with nothing to buy; only the icon's shift depends on the
    // upgrade.
    EXPECT_TRUE(b.GetPressed());
    EXPECT_EQ(IconAt(b), home);
    Left(false);
    EXPECT_FALSE(b.GetPressed());

    // The view changes without telling the button, so the press has to ask the service again to
    // find that the improvement can now be bought.
    view.mHasTarget = view.mCanImprove = true;
    view.mUnavailable = false;
    Left(true);
    EXPECT_EQ(IconAt(b), GE2DPoint(home.GetX() + 1, home.GetY() + 1));
    // Out of the control and back while held.
    MoveTo(300, 300);
    EXPECT_FALSE(b.GetPressed());
    EXPECT_EQ(IconAt(b), home);
    MoveTo(150, 115);
    EXPECT_TRUE(b.GetPressed());
    // The offset is still 1 after leaving and coming back: the shift is measured from the resting
    // place and does not add up.
    EXPECT_EQ(IconAt(b), GE2DPoint(home.GetX() + 1, home.GetY() + 1));
    Left(false);
    EXPECT_EQ(IconAt(b), home);
}

TEST_F(StatusBarFixture, WithoutPressesItNeitherMovesNorDrawsItsFace)
{
    auto& b = Open(false);
    // The upgrade has a target and can be improved, yet the control is built with presses off, so
    // neither the pressed state nor the icon may change.
    view.mHasTarget = view.mCanImprove = true;
    const GE2DPoint home = IconAt(b);
    MoveTo(150, 115);
    Left(true);
    EXPECT_FALSE(b.GetPressed());
    EXPECT_EQ(IconAt(b), home);
    Left(false);
    b.CopyData();
    EXPECT_FALSE(b.GetFaceShown());
    EXPECT_TRUE(record.actions.empty()) << "the press never reached the improvement button";
}

} // namespace
