// Combo boxes of every form: opening heights and direction, the opening
// click, commits and their events, AddString, through injected mouse events.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include <vector>

#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "UIControlFixture.h"

namespace {

using uitest::ControlFixture;

// Goes through the string's const char* conversion, so that expectations compare and print plain
// std::string values.
std::string S(const UWideString& s) { return static_cast<const char*>(s); }

// Lines 20 high; the text box is 20 high.
struct ComboFixture : ControlFixture {
    // The base TearDown destroys the controls while these members still live, so a combo box can
    // use the style and hold the recorded events up to its end.
    uitest::Fonts fonts;
    UIStyledText style;
    uitest::TriggerLog log;
    void SetUp() override
    {
        ControlFixture::SetUp();
        Open();
        UIFont* font = fonts.FindOrCreateFont(UWideString("Sans"), 20, 0, 0);
        style.SetFont(font);
        // Drops the reference that FindOrCreateFont handed out; the style goes on using the font,
        // and the drawing test below reads it back from there.
        font->Dereference();
    }
    static std::vector<UWideString> Lines(int n)
    {
        std::vector<UWideString> out;
        for (int i = 0; i < n; ++i) out.emplace_back(("line " + std::to_string(i)).c_str());
        return out;
    }
    // Type 1 shows the selection in a label, type 0 in an edit box. The box spans x 10 to 209;
    // with the default top its bottom edge is at 30 and its list opens from y 31.
    UIComboBox& Combo(unsigned long type, int lines, float top = 10.0f, unsigned long listHeight = 200)
    {
        std::vector<UWideString> strings = Lines(lines);
        auto& c = Make<UIComboBox>(1, type, strings, &style, GERectangle(10.0f, top, 209.0f, top + 20.0f), listHeight,
                                   form.get(), 0, 20, 0, 0, 0);
        return Shown(c);
    }
    UIComboBox& Shown(UIComboBox& c)
    {
        Add(c);
        // The recorders go in before the form is shown, so triggers of the opening step are logged
        // too; tests clear log.names before the part they count.
        for (unsigned long kind : {1003ul, 1005ul, 1006ul}) log.Watch(c, kind);
        Show();
        return c;
    }
    void Click(float x, float y)
    {
        // Each of the three calls runs a step of its own. An event queued by the release runs only
        // in the next UpdateUI, so a test calls Step() after a click before it counts triggers.
        MoveTo(x, y);
        Left(true);
        Left(false);
    }
};

TEST_F(ComboFixture, OpensAsHighAsItsLinesUpToTheLimitAndAboveNearTheBottom)
{
    struct Case {
        int lines;
        float top;
        unsigned long limit;
        bool above;
        float height;
    };
    // Read from the manager so that the third case stays near the bottom whatever the window's
    // height: its text box ends 40 pixels above the edge, too little for a list of 200.
    const float windowHeight = static_cast<float>(manager->GetWindowHeight());
    const Case cases[] = {
        {30, 10.0f, 200, false, 200.0f},  // cut to the limit
        {2, 10.0f, 200, false, 41.0f},    // two lines, borders 0, one more pixel
        {30, windowHeight - 60.0f, 200, true, 200.0f},
        {30, 10.0f, 53, false, 53.0f},
    };
    for (const Case& c : cases) {
        std::vector<UWideString> strings = Lines(c.lines);
        // The box is never added to the form: its list is opened and closed by direct calls, and
        // each case starts from a fresh control.
        UIComboBox box(1, 1, strings, &style, GERectangle(10.0f, c.top, 209.0f, c.top + 20.0f), c.limit, form.get(),
                       0, 20, 0, 0, 0);
        box.OpenListBox();
        const GERectangle& list = box.GetListBox()->GetRectangle();
        EXPECT_FLOAT_EQ(list.GetBottom() - list.GetTop(), c.height) << c.lines << " " << c.limit;
        if (c.above) {
            // With H as the window height, the text box starts at H - 60, so the list runs from H
            // - 261 to H - 61. The control's own rectangle grows upwards to take it in.
            EXPECT_FLOAT_EQ(list.GetBottom(), c.top - 1.0f);
            EXPECT_FLOAT_EQ(box.GetRectangle().GetTop(), list.GetTop());
        } else {
            EXPECT_FLOAT_EQ(list.GetTop(), c.top + 20.0f + 1.0f);
            EXPECT_FLOAT_EQ(box.GetRectangle().GetBottom(), list.GetBottom());
        }
        box.CloseListBox();
        // Closing must give back the text box's bounds; a rectangle left at its open size would
        // still cover the controls beneath.
        EXPECT_FLOAT_EQ(box.GetRectangle().GetBottom(), c.top + 20.0f);
    }
}

TEST_F(ComboFixture, OpeningClickStaysOpenAndAPickCommitsOnce)
{
    auto& box = Combo(1, 5);
    EXPECT_EQ(S(box.GetShownText()), "line 0");
    // Press on the label, release outside the list: it stays open.
    MoveTo(50.0f, 15.0f);
    Left(true);
    EXPECT_TRUE(box.GetIsListBoxOpen());
    MoveTo(300.0f, 300.0f);
    Left(false);
    EXPECT_TRUE(box.GetIsListBoxOpen());
    log.names.clear();
    // The third line lies from 31 + 40 to 31 + 60.
    Click(50.0f, 31.0f + 45.0f);
    // The pick itself is done in the release's step; this further step runs the events it queued.
    Step();
    EXPECT_FALSE(box.GetIsListBoxOpen());
    EXPECT_EQ(S(box.GetShownText()), "line 2");
    EXPECT_EQ(log.Count("1003"), 1u);
    EXPECT_EQ(log.Count("1006"), 1u);
    unsigned long index = 0;
    // The result 0 reports success and the index comes back through the argument. With no entries
    // the result is 9, as the bitmap test shows.
    EXPECT_EQ(box.GetCurrentSelection(index), 0);
    EXPECT_EQ(index, 2u);

    // A press outside an open list closes it without a commit.
    Click(50.0f, 15.0f);
    Step();
    ASSERT_TRUE(box.GetIsListBoxOpen());
    log.names.clear();
    MoveTo(400.0f, 400.0f);
    Left(true);
    EXPECT_FALSE(box.GetIsListBoxOpen());
    Left(false);
    // Lets a commit event run if the closing press or its release had queued one; without this
    // step the count of 0 would prove little.
    Step();
    EXPECT_EQ(log.Count("1003"), 0u);
    EXPECT_EQ(S(box.GetShownText()), "line 2");
}

TEST_F(ComboFixture, BitmapFormShowsTheStringOnItsButton)
{
    std::vector<UWideString> strings = Lines(3);
    auto& box = Make<UIComboBox>(1, nullptr, nullptr, nullptr, strings, &style, GERectangle(10, 10, 209, 29), 200,
                                 form.get(), 0, 0, 0, 0);
    Shown(box);
    EXPECT_EQ(box.GetTextBoxType(), 1u);
    // This form has neither a label nor an edit box although its type reads 1, so GetShownText is
    // the way to see its string.
    EXPECT_EQ(box.GetTextLabel(), nullptr);
    EXPECT_EQ(box.GetEditBox(), nullptr);
    EXPECT_EQ(S(box.GetShownText()), "line 0");
    box.SetCurrentSelection(2);
    EXPECT_EQ(S(box.GetShownText()), "line 2");
    box.DeleteAllEntries();
    EXPECT_EQ(S(box.GetShownText()), "");
    unsigned long index = 0;
    EXPECT_EQ(box.GetCurrentSelection(index), 9);
}

// A new rectangle resizes the parts a player sees and clicks, not the
// control's bounds alone: a narrowed box draws and opens narrow, and its
// arrow is where the pointer finds it.
TEST_F(ComboFixture, ANewRectangleMovesAndSizesTheTextBoxArrowAndList)
{
    UIComboBox& box = Combo(1, 30);
    box.SetRectangle(GERectangle(50.0f, 40.0f, 124.0f, 60.0f));
    const auto right = [](const UIControl* c) { return c->GetRectangle().GetRight(); };
    EXPECT_EQ(box.GetRectangle(), GERectangle(50.0f, 40.0f, 124.0f, 60.0f));
    EXPECT_EQ(box.GetTextBox()->GetRectangle(), GERectangle(50.0f, 40.0f, 124.0f, 60.0f));
    EXPECT_FLOAT_EQ(right(box.GetButton()), 124.0f);
    // The arrow button is 20 wide and keeps to the right edge: 124 - 20 = 104. The click at x 114
    // below hits its middle.
    EXPECT_FLOAT_EQ(box.GetButton()->GetRectangle().GetLeft(), 104.0f);
    EXPECT_FLOAT_EQ(box.GetListBox()->GetRectangle().GetLeft(), 50.0f);
    EXPECT_FLOAT_EQ(right(box.GetListBox()), 124.0f);
    Click(114.0f, 50.0f);
    ASSERT_TRUE(box.GetIsListBoxOpen());
    EXPECT_FLOAT_EQ(right(box.GetListBox()), 124.0f);
    EXPECT_FLOAT_EQ(box.GetListBox()->GetRectangle().GetTop(), 61.0f);
    // Given while the list is open: the new rectangle also closes it, so the bounds set here are
    // those of the closed control.
    box.SetRectangle(GERectangle(10.0f, 10.0f, 209.0f, 30.0f));
    EXPECT_FALSE(box.GetIsListBoxOpen());
    EXPECT_FLOAT_EQ(right(box.GetTextBox()), 209.0f);
}

TEST_F(ComboFixture, EditBoxTextIsAddedOnceThenFound)
{
    auto& box = Combo(0, 2);
    ASSERT_NE(box.GetEditBox(), nullptr);
    box.GetEditBox()->SetText(UWideString(""));
    // Empty text is refused with 9 and adds no line; the count of 3 further down is the two first
    // lines and "new" alone.
    EXPECT_EQ(box.AddString(), 9);
    box.GetEditBox()->SetText(UWideString("new"));
    EXPECT_EQ(box.AddString(), 3);
    EXPECT_EQ(box.GetListBox()->GetLineCount(), 3u);
    UWideString first;
    box.GetListBox()->GetData(first, 0);
    EXPECT_EQ(S(first), "new");
    // The same text again gives 0 instead of 3 and leaves the list as it was. The first call had
    // put the line at the top, at index 0.
    EXPECT_EQ(box.AddString(), 0);
    EXPECT_EQ(box.GetListBox()->GetLineCount(), 3u);
    // Pressing inside the edit box edits, it does not open the list.
    MoveTo(50.0f, 15.0f);
    Left(true);
    Left(false);
    EXPECT_FALSE(box.GetIsListBoxOpen());
    // The button opens it.
    Click(200.0f, 15.0f);
    EXPECT_TRUE(box.GetIsListBoxOpen());
}

} // namespace

namespace {

// Files of a temporary folder listed with their extension; the chosen one is
// deleted by the name it is listed under.
TEST_F(ComboFixture, FileComboListsAndDeletesByTheListedName)
{
    // mkdtemp writes the final name over the six X characters in place, so the string must be
    // writable.
    std::string name = (std::filesystem::temp_directory_path() / "corvane-combo-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    const std::filesystem::path folder(name);
    // "ab" is shorter than the extension ".sav" itself. The files are not created in the order in
    // which the list is expected to show them.
    for (const char* f : {"game2.sav", "Game1.sav", "ab", "readme.txt"}) std::ofstream(folder / f) << "x";
    auto& box = Make<UIFileComboBox>(1, 1, std::vector<UWideString>{}, &style, GERectangle(10, 10, 209, 29), 200,
                                     form.get(), 0, 20, 0, 0);
    Shown(box);
    auto* paths = new FSPath;
    paths->AddDirectory(FSFileSpec(UWideString((folder.string() + "/").c_str())), true);
    box.SetSearchPaths(paths);
    // The box still searches these paths in CreateEntries, after the test has let go of its own
    // reference.
    paths->Dereference();
    box.AddValidExtension(UWideString(".sav"));
    unsigned long index = 0;
    // Nothing is listed or selected yet, so there is no file to delete and the result is 9.
    EXPECT_EQ(box.DeleteSelectedFile(), 9);
    box.CreateEntries(1);
    std::vector<UWideString> lines;
    box.GetListBox()->GetDataArray(lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(S(lines[0]), "Game1.sav");
    EXPECT_EQ(S(lines[1]), "game2.sav");
    box.SetCurrentSelection(1);
    ASSERT_EQ(box.GetCurrentSelection(index), 0);
    EXPECT_EQ(box.DeleteSelectedFile(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "game2.sav"));
    EXPECT_EQ(box.GetListBox()->GetLineCount(), 1u);
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

// The text of an open combo box's parts is its own: drawn whole, while the
// text of a control under the list is cut around it.
TEST_F(ComboFixture, AnOpenListDrawsItsLinesAndTheTextUnderItIsCutAround)
{
    UIComboBox& c = Combo(1, 3);
    c.SetCurrentSelection(1);
    // The open list covers y 31 to 92 (three lines of 20 and one pixel), so the label from 40 to
    // 59 lies wholly under it.
    auto& below = Make<UITextLabel>(style.GetFont(), 2, GERectangle(10.0f, 40.0f, 209.0f, 59.0f), form.get(), 0, 1, 0,
                                    0, 0);
    below.SetText(UWideString("hidden"));
    Add(below);
    c.OpenListBox();
    ASSERT_TRUE(c.GetIsListBoxOpen());
    manager->RedrawAll();
    // Runs one drawing pass by hand: data is copied under the lock, then polygons and text are
    // drawn. Clearing the recorded texts first makes the result that of this pass alone.
    auto draw = [&] {
        display.texts.clear();
        manager->LockUIForCopyData();
        manager->CopyData();
        manager->UnlockUIForCopyData();
        manager->DrawPolygons();
        manager->DrawTextA();
        return display.texts;
    };
    const std::vector<std::string> texts = draw();
    auto count = [&](const std::string& s) { return std::count(texts.begin(), texts.end(), s); };
    EXPECT_EQ(count("line 0"), 1);
    EXPECT_EQ(count("line 2"), 1);
    EXPECT_GE(count("line 1"), 1) << "the text box shows the selection too";
    EXPECT_EQ(count("hidden"), 0) << "the label lies wholly under the list";
    c.CloseListBox();
    // Everything is marked for drawing again, so the second pass can be compared with the first.
    manager->RedrawAll();
    const std::vector<std::string> closed = draw();
    EXPECT_EQ(std::count(closed.begin(), closed.end(), std::string("hidden")), 1);
}

} // namespace
