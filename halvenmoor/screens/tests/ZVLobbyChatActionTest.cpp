// A lobby chat line handed to the interface: it shows on the lobby's chat
// label while the lobby or the form over it is current, the sender first;
// the label follows the newest line unless the reader scrolled back and the
// line does not force it.
#include <gtest/gtest.h>

#include <string>

#include "ScreenFixture.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/uishell/ZVGameActions.h"

namespace {

class LobbyChatAction : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        font = fonts.FindOrCreateFont(UWideString("Sans"), 20, 0, 0);
        font->Dereference(); // the font service keeps it
        lobby = AddForm(kzvLobbyChatForm, 16);
        over = AddForm(kzvLobbyOverlayForm, 1);
        other = AddForm(27, 1);
        // Five lines of 20 pixels show at once.
        label = Put(lobby, kzvLobbyChatLabelIndex,
                    new UITextLabel(font, kzvLobbyChatLabelIndex, GERectangle(0L, 0L, 199L, 100L), lobby, 1,
                                    kzvLobbyChatLabelIndex, 0, 0, 0));
    }
    void Add(const char* sender, const char* text, bool force = false)
    {
        auto* action = new ZVAAddChatMessage(UWideString(sender), UWideString(text), force);
        EXPECT_EQ(action->Execute(), 0);
        action->Dereference();
    }
    std::string Line(unsigned long n) const
    {
        UWideString text;
        label->GetText(text, n);
        return static_cast<const char*>(text);
    }
    UISlider* Slider() const { return label->GetScrollBar()->GetSlider(); }

    uitest::Fonts fonts;
    UIFont* font = nullptr;
    UIForm* lobby = nullptr;
    UIForm* over = nullptr;
    UIForm* other = nullptr;
    UITextLabel* label = nullptr;
};

TEST_F(LobbyChatAction, ShowsOnTheLobbysLabelWhileTheLobbyOrTheFormOverItIsCurrent)
{
    Add("Ann: ", "before any form");
    EXPECT_EQ(label->GetLineCount(), 0ul);
    manager->Push(lobby, false);
    Add("Ann: ", "hello");
    ASSERT_EQ(label->GetLineCount(), 1ul);
    EXPECT_EQ(Line(0), "Ann: hello");
    manager->Push(over, false);
    Add("Bo: ", "hi");
    ASSERT_EQ(label->GetLineCount(), 2ul);
    EXPECT_EQ(Line(1), "Bo: hi");
    manager->Push(other, false);
    Add("Cy: ", "lost");
    EXPECT_EQ(label->GetLineCount(), 2ul) << "another form is current";
}

TEST_F(LobbyChatAction, FollowsTheNewestLineUnlessScrolledBack)
{
    manager->Push(lobby, false);
    ASSERT_TRUE(label->ScrollBarExists());
    // Each line, then the interface's pass (the label's text follows its
    // scroll bar there).
    auto line = [this](const std::string& text, bool force = false) {
        Add("A: ", text.c_str(), force);
        Cycles(1);
    };
    for (int i = 0; i < 8; ++i) line(std::to_string(i));
    EXPECT_EQ(Slider()->GetMaxRange(), 3);
    EXPECT_EQ(Slider()->GetCurrentRangeValue(), 3) << "at the end: the newest line shows";
    EXPECT_EQ(label->GetTextObject()->GetDrawLineNum(), 3ul);
    label->SetStartingDisplayLine(1); // the reader scrolls back
    Cycles(1);
    line("8");
    EXPECT_EQ(Slider()->GetMaxRange(), 4);
    EXPECT_EQ(Slider()->GetCurrentRangeValue(), 1) << "stays where the reader is";
    EXPECT_EQ(label->GetTextObject()->GetDrawLineNum(), 1ul);
    line("9", true);
    EXPECT_EQ(Slider()->GetCurrentRangeValue(), 5) << "a forced line shows";
    line("10");
    EXPECT_EQ(Slider()->GetCurrentRangeValue(), 6) << "at the end again: it follows";
    EXPECT_EQ(label->GetTextObject()->GetDrawLineNum(), 6ul);
}

TEST_F(LobbyChatAction, ALobbyWithoutItsChatLabelShowsNothing)
{
    UIForm* bare = AddForm(kzvLobbyChatForm, 4);
    ASSERT_EQ(manager->GetFormByID(kzvLobbyChatForm), lobby) << "the first form of the id";
    manager->Push(bare, false);
    Add("Ann: ", "nowhere"); // form 26 current, no label at index 8 on it
    EXPECT_EQ(label->GetLineCount(), 0ul);
}

} // namespace
