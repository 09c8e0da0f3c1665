// List boxes: selection bookkeeping, the scroll bar's coming and going, the
// keyboard and mouse through the input system on the test clock, type-ahead,
// sorted insertion, file listing and the data-string list box.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <strings.h>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/ui/UILBString.h"
#include "UIControlFixture.h"

namespace {

using uitest::ControlFixture;

// Copies the characters into a std::string, so that comparisons go by content and a failing check
// prints readable text.
std::string S(const UWideString& s) { return static_cast<const char*>(s); }

// Lines 20 pixels high: a box 100 high with no borders shows five.
struct ListFixture : ControlFixture {
    uitest::Fonts fonts;
    UIStyledText style;
    uitest::TriggerLog log;
    // Has to run before List, which hands the style to each list box. The style gets the font
    // before this method gives its own reference back, so the font is not released in between.
    void OpenWithFont()
    {
        Open();
        UIFont* font = fonts.FindOrCreateFont(UWideString("Sans"), 20, 0, 0);
        style.SetFont(font);
        font->Dereference();
    }
    // Builds a list box at (10, 10), 199 pixels wide, adds it to the form and watches its events.
    // Every list made here starts at the same spot, so a test that needs two under the mouse must
    // move one. A second or third list passes its own index, 1 or 2.
    UILBString& List(std::vector<std::string> lines, float height = 100.0f, bool autoSelect = false,
                     unsigned long index = 0)
    {
        std::vector<UWideString> strings;
        for (const std::string& l : lines) strings.emplace_back(l.c_str());
        auto& list = Make<UILBString>(1, strings, &style, autoSelect, GERectangle(10.0f, 10.0f, 209.0f, 10.0f + height),
                                      form.get(), index, 0, 0, 0);
        Add(list);
        // As the tests below use them: 1003 reports a changed selection, 1004 a double click, 1007
        // a press, 1008 a release and 1009 the Return key.
        for (unsigned long kind : {1003ul, 1004ul, 1007ul, 1008ul, 1009ul}) log.Watch(list, kind);
        return list;
    }
    // Reads the lines back in display order, which lets the sorting tests compare order as well as
    // content.
    static std::vector<std::string> Texts(const UILBString& list)
    {
        std::vector<UWideString> out;
        list.GetDataArray(out);
        std::vector<std::string> texts;
        for (const UWideString& s : out) texts.push_back(S(s));
        return texts;
    }
};

TEST_F(ListFixture, SelectionOfAnEmptyListAndAcrossInsertsAndDeletes)
{
    OpenWithFont();
    auto& list = List({});
    // 99 is a value no list here would give, so the 0 read below proves that the call wrote to
    // index even though it returned 13.
    unsigned long index = 99;
    EXPECT_TRUE(list.GetHasSelection());
    EXPECT_EQ(list.GetCurrentSelection(index), 13);
    EXPECT_EQ(index, 0u);
    list.AppendLine(UWideString("one"));
    // The first line added becomes the selected one without a call to select it.
    EXPECT_EQ(list.GetCurrentSelection(index), 0);
    EXPECT_EQ(list.GetType(), 5u);

    // Insertion in front of the selection keeps the same line selected.
    for (const char* s : {"two", "three", "four"}) list.AppendLine(UWideString(s));
    // The lines are now one, two, three, four. With index 3 selected, a line inserted at 0 pushes
    // "four" to index 4, and the selection has to move with it.
    list.ChangeSelectionIndex(3, false, false);
    list.InsertLine(UWideString("zero"), 0);
    list.GetCurrentSelection(index);
    EXPECT_EQ(index, 4u);
    UWideString text;
    list.GetData(text, index);
    EXPECT_EQ(S(text), "four");
    // Deleting the selected last line selects the new last line.
    list.DeleteLine(4);
    list.GetCurrentSelection(index);
    EXPECT_EQ(index, 3u);
    list.DeleteLine(0);
    list.GetCurrentSelection(index);
    EXPECT_EQ(index, 2u);
    // Past the end selects the last; the same line again changes nothing.
    Show();
    list.ChangeSelectionIndex(0, false, false);
    log.names.clear();
    // The lines are one, two, three, so index 50 is cut down to 2. The second argument, true, asks
    // for the 1003 event.
    list.ChangeSelectionIndex(50, true, false);
    list.GetCurrentSelection(index);
    EXPECT_EQ(index, 2u) << "three lines remain";
    // The copy clears the dirty flag. Without it the check after the repeated selection could not
    // tell an old change from a new one.
    list.CopyData();
    EXPECT_FALSE(list.GetIsDirty());
    list.ChangeSelectionIndex(2, true, false);
    EXPECT_FALSE(list.GetIsDirty());
    Step();
    EXPECT_EQ(log.Count("1003"), 1u);

    auto& single = List({"only"}, 100.0f, false, 1);
    // A list that already holds a line keeps that line selected: "only" moves from 0 to 1. The
    // empty list below differs, as its first line is inserted at 0 and selection 0 stays.
    single.InsertLine(UWideString("first"), 0);
    single.GetCurrentSelection(index);
    EXPECT_EQ(index, 1u);
    auto& lone = List({}, 100.0f, false, 2);
    lone.InsertLine(UWideString("x"), 0);
    lone.GetCurrentSelection(index);
    EXPECT_EQ(index, 0u) << "a one-line list keeps selection 0";
    lone.DeleteLine(0);
    lone.GetCurrentSelection(index);
    EXPECT_EQ(index, 0u);
    // Strings that parse into no line add none.
    lone.AppendStringArray({UWideString("a"), UWideString(""), UWideString("b")});
    EXPECT_EQ(lone.GetLineCount(), 2u);
    lone.AppendLine(UWideString(""));
    EXPECT_EQ(lone.GetLineCount(), 2u);
}

TEST_F(ListFixture, ScrollBarComesWithTheSixthLineAndGoesAtTheNextCopy)
{
    OpenWithFont();
    auto& list = List({});
    EXPECT_EQ(list.GetNumberLinesDisplayed(), 5u);
    for (int i = 0; i < 5; ++i) list.AppendLine(UWideString(std::to_string(i).c_str()));
    EXPECT_FALSE(list.ScrollBarExists());
    EXPECT_EQ(list.GetTextRectangle().GetRight(), 209.0f);
    list.AppendLine(UWideString("5"));
    ASSERT_TRUE(list.ScrollBarExists());
    // Six lines less the five shown leave a range of 1, and a page is the five shown less one, 4.
    // The text gives up 20 pixels to the bar, from 209 to 189.
    EXPECT_EQ(list.GetScrollBar()->GetSlider()->GetMaxRange(), 1);
    EXPECT_EQ(list.GetScrollBar()->GetSlider()->GetPageSize(), 4u);
    EXPECT_EQ(list.GetTextRectangle().GetRight(), 189.0f);
    list.CopyData();
    EXPECT_EQ(list.GetDrawCount(), 5u);
    // The text takes its full width back at once, but the bar object lives on until CopyData. A
    // pointer from GetScrollBar must not be kept across that copy.
    list.DeleteLine(5);
    EXPECT_TRUE(list.ScrollBarExists()) << "only marked";
    EXPECT_EQ(list.GetTextRectangle().GetRight(), 209.0f);
    list.CopyData();
    EXPECT_FALSE(list.ScrollBarExists());
    EXPECT_EQ(list.GetDrawCount(), 5u);

    // One line shown: page size 1, not 0. A box lower than a line shows none.
    auto& tiny = List({"a", "b"}, 20.0f, false, 1);
    // 20 / 20 gives one line, and one less than that would make a page of 0, which could not
    // scroll; the page size stays at 1. For the box below, 10 / 20 rounds down to no line.
    EXPECT_EQ(tiny.GetNumberLinesDisplayed(), 1u);
    ASSERT_TRUE(tiny.ScrollBarExists());
    EXPECT_EQ(tiny.GetScrollBar()->GetSlider()->GetPageSize(), 1u);
    auto& flat = List({}, 10.0f, false, 2);
    EXPECT_EQ(flat.GetNumberLinesDisplayed(), 0u);
}

TEST_F(ListFixture, LineHeightOfZeroCountsAsOne)
{
    OpenWithFont();
    UIStyledText noFont;
    std::vector<UWideString> none;
    // A style without a font gives no line height to divide by. Counted as 1, it makes 49 lines in
    // a box 49 high instead of a division by zero.
    auto& list = Make<UILBString>(1, none, &noFont, false, GERectangle(0.0f, 0.0f, 99.0f, 49.0f), form.get(), 0, 0, 0, 0);
    EXPECT_EQ(list.GetLineHeight(), 1u);
    EXPECT_EQ(list.GetNumberLinesDisplayed(), 49u);
}

// Follows one held key through 80 steps of 10 milliseconds and notes the time of each move, so the
// first delay and the repeat rate are checked against the test clock and not real time.
TEST_F(ListFixture, HeldDownRepeatsAndHomeGoesToTheTop)
{
    OpenWithFont();
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) lines.push_back("line " + std::to_string(i));
    auto& list = List(lines);
    Show();
    form->SetTabbing(true);
    list.ChangeSelectionIndex(0, false, false);
    unsigned long index = 0;
    std::vector<uint32_t> moves;
    const uint32_t pressedAt = clock.Milliseconds();
    sdl.Key(SDL_SCANCODE_DOWN, true, eventTime += 10);
    // Starts at the index selected above, so the first entry in moves is a real change and not the
    // starting position.
    unsigned long last = 0;
    for (int i = 0; i < 80; ++i) {
        Step(10);
        list.GetCurrentSelection(index);
        if (index != last) {
            last = index;
            moves.push_back(clock.Milliseconds() - pressedAt);
        }
    }
    Key(SDL_SCANCODE_DOWN, false);
    ASSERT_GE(moves.size(), 3u);
    // The bounds allow for the 10 millisecond step: the first move comes within one step, the
    // second after about 500, and later ones at most 110 apart. That makes at least three moves
    // within the 800 milliseconds.
    EXPECT_LE(moves[0], 10u) << "at once";
    EXPECT_GE(moves[1], 500u);
    EXPECT_LE(moves[1], 520u);
    for (size_t i = 2; i < moves.size(); ++i) EXPECT_LE(moves[i] - moves[i - 1], 110u);
    // The selection stays in view: the top line follows it down.
    EXPECT_GE(list.GetDisplayLine() + 4, last);
    EXPECT_LE(list.GetDisplayLine(), last);

    Key(SDL_SCANCODE_HOME, true);
    Key(SDL_SCANCODE_HOME, false);
    list.GetCurrentSelection(index);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(list.GetDisplayLine(), 0u);
    Key(SDL_SCANCODE_END, true);
    Key(SDL_SCANCODE_END, false);
    list.GetCurrentSelection(index);
    EXPECT_EQ(index, 29u);
    // Thirty lines less the five shown put the top line at 25 when the last line is selected.
    EXPECT_EQ(list.GetDisplayLine(), 25u);
    log.names.clear();
    Key(SDL_SCANCODE_RETURN, true);
    Key(SDL_SCANCODE_RETURN, false);
    Step();
    EXPECT_EQ(log.Count("1009"), 1u);
}

TEST_F(ListFixture, MouseSelectsPressesAndAutoSelects)
{
    OpenWithFont();
    auto& list = List({"a", "b", "c"});
    auto& follow = List({"x", "y", "z"}, 100.0f, true, 1);
    // List puts both boxes at the same place. Moved to x = 300, this one is out of the way of the
    // clicks at x = 50.
    follow.SetLocation(GE2DPoint(300.0f, 10.0f));
    Show();
    log.names.clear();
    MoveTo(50, 55); // line 2 of the first list
    Left(true);
    Left(false);
    Step();
    unsigned long index = 0;
    list.GetCurrentSelection(index);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(log.Joined(), "1003 1007 1008");
    EXPECT_FALSE(list.ComputeSelectionIndexFromYScreenPos(5.0f, index)) << "above the text, whatever the mouse";
    EXPECT_TRUE(list.ComputeSelectionIndexFromYScreenPos(55.0f, index));
    EXPECT_EQ(index, 2u);
    // A double click on a line fires 1004.
    log.names.clear();
    list.MouseLButtonDoublePressed();
    Step();
    EXPECT_EQ(log.Count("1004"), 1u);

    // Auto-select: the pointer selects, the press fires nothing, a release over the selection fires 1008.
    log.names.clear();
    MoveTo(350, 15);
    MoveTo(350, 35);
    follow.GetCurrentSelection(index);
    EXPECT_EQ(index, 1u);
    Left(true);
    Left(false);
    Step();
    EXPECT_EQ(log.Count("1007"), 0u);
    EXPECT_EQ(log.Count("1008"), 1u);
    EXPECT_GE(log.Count("1003"), 1u);
}

TEST_F(ListFixture, TypeAheadWrapsAndFindStringMindsCase)
{
    OpenWithFont();
    auto& list = List({"Alpha", "beta", "Bravo", "Maps"});
    Show();
    form->SetTabbing(true);
    list.ChangeSelectionIndex(0, false, false);
    // Inside this test the struct hides the Key helper that the other tests call, so keys go
    // straight to the manager here.
    struct Key {
        const char* key;
        long result;
        unsigned long selected;
    };
    // Each search starts after the selected line and ignores case. From Alpha, "b" finds beta, "B"
    // goes on to Bravo, and the next "b" passes Maps, wraps round and finds beta again. "z" finds
    // nothing: it returns 3 and leaves the selection alone.
    for (const Key k : {Key{"b", 0, 1}, Key{"B", 0, 2}, Key{"b", 0, 1}, Key{"z", 3, 1}, Key{"m", 0, 3}, Key{"a", 0, 0}}) {
        EXPECT_EQ(manager->UpdateTranslatedKey(k.key, 1), k.result) << k.key;
        unsigned long index = 99;
        list.GetCurrentSelection(index);
        EXPECT_EQ(index, k.selected) << k.key;
    }
    unsigned long index = 99;
    EXPECT_TRUE(list.FindString(UWideString("maps"), index, false));
    EXPECT_EQ(index, 3u);
    index = 99;
    // With case minded, "maps" does not match "Maps", and a failed search leaves index as it was.
    EXPECT_FALSE(list.FindString(UWideString("maps"), index, true));
    EXPECT_EQ(index, 99u);
}

TEST_F(ListFixture, SortedInsertionMatchesLowerBound)
{
    OpenWithFont();
    auto& list = List({});
    const char* names[] = {"delta", "Alpha", "charlie", "alpha", "Bravo", "echo", "bravo", "ALPHA", "Delta", "a"};
    std::vector<std::string> expected;
    UWSNoCaseAlphaSort sorter;
    for (const char* n : names) {
        // The sorter decides the place, not the 0. Among names that differ only in case the newest
        // goes first, as with lower_bound: the end result has ALPHA, alpha, Alpha in that order.
        list.InsertLine(UWideString(n), 0, sorter);
        auto at = std::lower_bound(expected.begin(), expected.end(), std::string(n),
                                   [](const std::string& a, const std::string& b) {
                                       return strcasecmp(a.c_str(), b.c_str()) < 0;
                                   });
        expected.insert(at, n);
    }
    EXPECT_EQ(Texts(list), expected);
}

TEST_F(ListFixture, FileListingInBothSortModes)
{
    OpenWithFont();
    const std::filesystem::path saves = folder / "saves";
    std::filesystem::create_directories(saves);
    // Both spellings of game1 must give one entry between them, and my.game.sav loses only its
    // last extension. The files readme and x.bak do not match .sav and stay out.
    for (const char* f : {"game1.sav", "game1.SAV", "my.game.sav", "readme", "b.sav", "A.sav", "c.sav", "x.bak"})
        std::ofstream(saves / f) << "data";
    auto* paths = new FSPath;
    paths->AddDirectory(FSFileSpec(UWideString((saves.string() + "/").c_str())), true);
    auto& files = Make<UIFileListBox>(1, &style, false, GERectangle(0.0f, 0.0f, 199.0f, 99.0f), form.get(), 0, 0, 0);
    files.SetSearchPaths(paths);
    paths->Dereference();
    files.AddValidExtension(UWideString(".sav"));

    files.CreateEntries(0);
    std::vector<std::string> listed = Texts(files);
    // Mode 0 promises no order, so the names are compared as a set. The size check that follows
    // catches a duplicate, which the set would hide.
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
              (std::set<std::string>{"game1", "my.game", "b", "A", "c"}));
    EXPECT_EQ(listed.size(), 5u);
    files.CreateEntries(1);
    EXPECT_EQ(Texts(files), (std::vector<std::string>{"A", "b", "c", "game1", "my.game"}));

    // Deleting tries each extension in turn.
    files.AddValidExtension(UWideString(".bak"));
    files.CreateEntries(1);
    unsigned long x = 0;
    ASSERT_TRUE(files.FindString(UWideString("x"), x, true));
    files.ChangeSelectionIndex(x, false, false);
    // No x.sav exists, so the file is found under the second extension, .bak. The entry leaves the
    // list together with the file.
    EXPECT_EQ(files.DeleteSelectedFile(), 0);
    EXPECT_FALSE(std::filesystem::exists(saves / "x.bak"));
    EXPECT_FALSE(files.FindString(UWideString("x"), x, true));
    files.DeleteAllEntries();
    // With nothing listed the call returns 13, the same result an empty list gives for its
    // selection.
    EXPECT_EQ(files.DeleteSelectedFile(), 13);
}

TEST_F(ListFixture, DataStringLinesAreOnePixelTaller)
{
    OpenWithFont();
    // "seven" and "Six" both begin with s, and their data values are not in line order, so the key
    // press at the end can show what is searched and from where.
    std::vector<UIDataString<unsigned long>> lines = {{7, UWideString("seven")}, {9, UWideString("nine")},
                                                      {3, UWideString("Six")}};
    auto& data = Make<UILBDataString<unsigned long>>(2, lines, &style, false, GERectangle(0.0f, 0.0f, 199.0f, 100.0f),
                                                     form.get(), 0, 0, 0);
    Add(data);
    std::vector<UWideString> none;
    auto& strings = Make<UILBString>(3, none, &style, false, GERectangle(0.0f, 0.0f, 199.0f, 100.0f), form.get(), 1,
                                     0, 0, 0);
    EXPECT_EQ(strings.GetNumberLinesDisplayed(), 5u);
    // A line takes 21 pixels here instead of 20, and 100 / 21 rounds down to 4 where the plain
    // string list shows 5.
    EXPECT_EQ(data.GetNumberLinesDisplayed(), 4u);
    EXPECT_EQ(data.GetData(1).mData, 9u);
    Show();
    form->SetTabbing(true);
    data.ChangeSelectionIndex(0, false, false);
    EXPECT_EQ(manager->UpdateTranslatedKey("s", 1), 0);
    unsigned long index = 0;
    data.GetCurrentSelection(index);
    EXPECT_EQ(index, 2u) << "the strings decide, not the data";
}

} // namespace
