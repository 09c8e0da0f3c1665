// The objectives list: each objective's paragraph after its icon, its lines
// mapped to the objective, and the help text of the objective under the
// mouse; the seen mark of an objective whose help text shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITOLine.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "corvane/ui/tests/UIControlFixture.h"
#include "halvenmoor/hud/ZVUITLObjectives.h"

namespace {

// Checks the objectives list from the markup of one paragraph up to the help text under the mouse.
// The markup cases call a plain function and need no form. The fixture replaces the shared
// objective services, so that the scenario has three objectives, help texts read "help 0" and so
// on, and seen marks land in a vector. The list test adds paragraphs, asks which objective a
// laid-out line belongs to, and moves the mouse before it asks for help, because the help label is
// filled from the hovered objective.
TEST(ObjectiveMarkup, IconColourAndSlashesByState)
{
    struct Case {
        int32_t objective;
        bool keep, completed;
        std::string expected;
    };
    // Objective -1 is a heading: no icon, and its text passes through unchanged. The others double
    // each slash, since a single one starts a code such as /t or /r. Keep drops only the colour of
    // an open objective; the last row shows that completed wins over keep.
    const Case cases[] = {
        {-1, false, false, "Hold a/b"},
        {0, false, false, "/t[textures\\objective_notcompleted] /r0/g128/b255Hold a//b"},
        {1, true, false, "/t[textures\\objective_notcompleted] Hold a//b"},
        {2, false, true, "/t[textures\\objective_completed] /r128/g128/b128/ftHold a//b"},
        {3, true, true, "/t[textures\\objective_completed] /r128/g128/b128/ftHold a//b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(static_cast<const char*>(
                      ZVObjectiveMarkup(UWideString("Hold a/b"), c.objective, c.keep, c.completed))),
                  c.expected)
            << c.objective;
}

struct ObjectivesFixture : uitest::ControlFixture {
    uitest::Fonts fonts; // 10 pixels a character, 20 a line
    UIFont* font = nullptr;
    std::vector<int32_t> seen;
    void SetUp() override
    {
        ZVObjectiveServices& s = ZVGetObjectiveServices();
        s.objectiveCount = [] { return 3; };
        s.helpText = [](int32_t i) { return UWideString(("help " + std::to_string(i)).c_str()); };
        s.markSeen = [this](int32_t i) { seen.push_back(i); };
    }
    void TearDown() override
    {
        // The services are shared and markSeen captures this fixture, so the hooks must be reset
        // before the fixture goes away.
        ZVGetObjectiveServices() = ZVObjectiveServices();
        uitest::ControlFixture::TearDown();
    }
    ZVUITLObjectives& List()
    {
        font = fonts.FindOrCreateFont(UWideString("Sans"), 20, 0, 0);
        // The reference is given up at once, yet the pointer is used later for the list and the
        // help label, so it relies on another holder.
        font->Dereference();
        auto& list = Make<ZVUITLObjectives>(font, 403, GERectangle(0.0f, 0.0f, 200.0f, 300.0f), form.get(), 0);
        Add(list);
        return list;
    }
};

TEST_F(ObjectivesFixture, EachLineKnowsItsObjectiveAndTheHoverShowsItsHelp)
{
    Open();
    ZVUITLObjectives& list = List();
    Show();
    EXPECT_FLOAT_EQ(list.GetGEText()->GetFgColor().GetGreen(), 1.0f) << "white text";
    list.AddObjective(UWideString("Scenario"), -1, true, false);
    list.AddObjective(UWideString("Build a keep"), 0, false, false);
    list.AddObjective(UWideString("Gather wood"), 2, false, true);
    // At least three, because a paragraph may wrap. The last paragraph is therefore reached
    // through the line count, not through index 2.
    ASSERT_GE(list.GetLineCount(), 3ul);
    EXPECT_EQ(list.GetLineObjective(0), -1);
    EXPECT_EQ(list.GetLineObjective(list.GetLineCount() - 1), 2);
    EXPECT_EQ(list.GetLineObjective(list.GetLineCount()), -1) << "past the last line";
    // Only the completed objective's words are struck through (style 32).
    const UITOLineArray& lines = list.GetTextObject()->GetLineArray();
    // The words are looked for within single pieces; words split over two pieces would end in the
    // failure below.
    auto struck = [&](const char* words) {
        for (const UITOLine& line : lines)
            for (const UITOPiece& piece : line.mTexts)
                if (std::string(static_cast<const char*>(piece.mText.GetText())).find(words) != std::string::npos)
                    return piece.mText.GetFont() != nullptr && (piece.mText.GetFont()->GetStyle() & 32u) != 0;
        ADD_FAILURE() << words << " not laid out";
        return false;
    };
    EXPECT_TRUE(struck("Gather wood"));
    EXPECT_FALSE(struck("Build a keep"));
    EXPECT_FALSE(struck("Scenario"));

    // The mouse over the line of objective 0, then over none.
    const GERectangle& area = list.GetTextRectangle();
    long line = -1;
    float y = area.GetTop();
    // Walking down pixel by pixel finds a height that hits objective 0 without relying on line
    // height or spacing. A negative line has to be ruled out before the cast to unsigned.
    for (; y < area.GetBottom(); y += 1.0f) {
        line = list.LineAt(GE2DPoint(area.GetLeft() + 5.0f, y));
        if (line >= 0 && list.GetLineObjective(static_cast<unsigned long>(line)) == 0) break;
    }
    ASSERT_GE(line, 0);
    list.MouseMove(GE2DPoint(area.GetLeft() + 5.0f, y));
    EXPECT_EQ(list.GetHoverObjective(), 0);
    auto& help = Make<UITextLabel>(font, 9, GERectangle(0.0f, 400.0f, 200.0f, 420.0f), form.get(), 0, 1, 0, 0, 0);
    EXPECT_TRUE(list.SetHelpString(&help));
    UWideString shown;
    help.GetText(shown, 0);
    EXPECT_STREQ(static_cast<const char*>(shown), "help 0");
    EXPECT_EQ(help.GetDisplayMode(), 1u);

    list.MouseMove(GE2DPoint(area.GetRight() + 50.0f, y));
    EXPECT_EQ(list.GetHoverObjective(), -1);
    // Leaving the text does more than return false: the label shown a moment ago goes back to
    // display mode 0.
    EXPECT_FALSE(list.SetHelpString(&help));
    EXPECT_EQ(help.GetDisplayMode(), 0u);

    // Emptied, no line names an objective.
    list.DeleteArray();
    EXPECT_EQ(list.GetLineObjective(0), -1);
    EXPECT_EQ(list.GetHoverObjective(), -1);
}

TEST_F(ObjectivesFixture, TheSeenMarkGoesOnlyToAnObjectiveOfTheScenario)
{
    // With a count of three, 0 and 2 are in range, 3 is the first index past the end and -1 is the
    // heading.
    for (int32_t objective : {0, 2, 3, -1}) ZVAHelpTextDisplayedForObjective(objective).Execute();
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 2}));
}

} // namespace
