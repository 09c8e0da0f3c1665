// The controls table: records through their one field list, loading and
// registration with the forms, damaged files, the build of every kind, the
// scaling of design values, bad places on a form, events and menus, and
// relayout.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIFontTable.h"
#include "corvane/ui/UIGraph.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITableReader.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "UIControlsTableSupport.h"
#include "UITestSupport.h"

using namespace uitest;

namespace {

// A record whose every field holds a value of its own.
UIDbControl Distinct()
{
    // The last arguments are left, top, width, height and group. Width and height land in the
    // right and bottom fields, whose type 5 marks them as sizes, so mLayoutBottom holds 40 and not
    // an edge position.
    UIDbControl c = ControlRecord(77, 12, 15, 3, 1.5f, 2.5f, 30.0f, 40.0f, 1);
    c.mName = "label";
    c.mNormalFile = "textures\\a";
    c.mPressedFile = "textures\\b";
    c.mFocusedFile = "textures\\c";
    c.mSecondNormalFile = "textures\\d";
    c.mSecondPressedFile = "textures\\e";
    c.mBackgroundOpacity = 0.5f, c.mTextBoxOpacity = 0.25f, c.mScrollBarBgOpacity = 0.75f;
    c.mYaw = 1.25f;
    c.mComboListMaxHeight = 200;
    c.mWidthBorder = 2, c.mHeightBorder = 3;
    c.mBackground[0] = 10, c.mBackground[1] = 20, c.mBackground[2] = 30;
    c.mStringBegin = 100, c.mStringEnd = 104;
    c.mFontIndex = 2;
    c.mTextAlignment = 18;
    for (int i = 0; i < 4; ++i) {
        // The five rectangles get the runs 1 to 4, 5 to 8, 9 to 12, 13 to 16 and 17 to 20, so that
        // a rectangle stored in another's place, or with its numbers in another order, changes the
        // bytes.
        c.mNormalRect[i] = 1 + i, c.mPressedRect[i] = 5 + i, c.mFocusedRect[i] = 9 + i;
        c.mSecondNormalRect[i] = 13 + i, c.mSecondPressedRect[i] = 17 + i;
    }
    c.mMaxChars = 16, c.mStartSelection = 2, c.mStartRange = -5, c.mEndRange = 50, c.mCurrentRange = 7;
    c.mPageSize = 9, c.mBasicHelp = 300, c.mBlinkPeriod = 500, c.mGraphicObject = 4, c.mParserType = 2;
    c.mMouseOverEffect = 6, c.mAdvancedHelp = 301, c.mBackgroundID = 5, c.mListBoxBackground = 6;
    c.mRightClickMenu = 8, c.mPrimarySound = 11, c.mSecondarySound = 12, c.mMaxFontHeight = 18;
    c.mStartChecked = 1, c.mScaleWithWindow = 1, c.mNotAffectedByTransition = 1;
    return c;
}

// Reads four bytes of an encoded record as an unsigned integer, through the same helper the table
// code offers for its files.
uint32_t At(const std::vector<uint8_t>& b, size_t at) { return UIReadUInt32(b.data() + at); }

TEST(UIControlsTableRecord, RoundTripKeepsEveryFieldAtItsOffset)
{
    const UIDbControl original = Distinct();
    const std::vector<uint8_t> bytes = original.Encode();
    ASSERT_EQ(bytes.size(), UIDbControl::kRecordSize);
    // A few fields at their stored places and in their stored orders.
    EXPECT_EQ(UIReadFixedString(bytes.data() + 200, 100), "textures\\b");
    EXPECT_EQ(UIReadFloat(bytes.data() + 640), 40.0f); // bottom before top
    EXPECT_EQ(UIReadFloat(bytes.data() + 644), 2.5f);
    EXPECT_EQ(At(bytes, 660), 77u);
    EXPECT_EQ(At(bytes, 672), 15u);
    // The types are stored top before bottom, the opposite of the two values above, so the orders
    // cannot be taken from one another.
    EXPECT_EQ(At(bytes, 700), 0u); // top type
    EXPECT_EQ(At(bytes, 704), 5u); // bottom type
    // This is mBackground[2]. The record's width is 30 as well, but it is a float and its bytes
    // would not read as the integer 30.
    EXPECT_EQ(At(bytes, 716), 30u);
    // The fourth number of the rectangle at 812: three integers of four bytes come before it, and
    // the second pressed rectangle holds 17 to 20.
    EXPECT_EQ(At(bytes, 812 + 12), 20u);
    EXPECT_EQ(At(bytes, 924), 18u);
    EXPECT_EQ(bytes[929], 1u);
    EXPECT_EQ(bytes[939], 1u);

    UIDbControl back;
    std::string reason;
    ASSERT_TRUE(back.Decode(bytes.data(), reason)) << reason;
    // Encoding the decoded record again and comparing bytes covers the stored fields at once, so a
    // field added to the record's list needs no line of its own here.
    EXPECT_EQ(back.Encode(), bytes);
    EXPECT_EQ(back.mName, "label");

    // The entry converts: texture rectangles from left, right, top, bottom,
    // colours over 255, the advanced help from the basic one when it is 0.
    UIControlsTable entry(back);
    // The stored numbers 1, 2, 3, 4 are left, right, top, bottom, while GERectangle takes left,
    // top, right, bottom; hence 1, 3, 2, 4.
    EXPECT_EQ(entry.GetNormalTextureRect(), GERectangle(1.0f, 3.0f, 2.0f, 4.0f));
    EXPECT_FLOAT_EQ(entry.GetBackground().GetGreen(), 20.0f / 255.0f);
    EXPECT_EQ(entry.GetAdvancedStringTableID(), 301u);
    back.mAdvancedHelp = 0;
    EXPECT_EQ(UIControlsTable(back).GetAdvancedStringTableID(), 300u);

    UIDbControl tooLong = original;
    // A hundred characters fill the 100-byte field and leave no room for the terminator, so Encode
    // gives back nothing instead of a shortened name.
    tooLong.mFocusedFile.assign(100, 'x');
    EXPECT_TRUE(tooLong.Encode().empty());
}

TEST(UIControlsTableRecord, FlagsThatMustBeOneCountOnlyWhenOne)
{
    UIDbControl c = ControlRecord(1, 1, 0, 0);
    // The value 2 tells the two kinds of flag apart: visibility and scaling ask for exactly 1,
    // while always-dirty accepts 2 as set.
    c.mVisible = 2, c.mScaleWithWindow = 2, c.mAlwaysDirty = 2;
    UIControlsTable entry(c);
    EXPECT_FALSE(entry.GetIsVisible());
    EXPECT_FALSE(entry.GetScaleWithWindow());
    EXPECT_TRUE(entry.GetAlwaysDirty());
}

// The table's entries are static and would outlast a test. The destructor deletes them before the
// members go, so this happens while the manager and display still exist.
struct TableFixture : ::testing::Test {
    Display display;
    Devices devices;
    Fonts fonts;
    UIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    ~TableFixture() override { UIControlsTable::DeleteAll(); }
};

using UIControlsTableLoad = TableFixture;

TEST_F(UIControlsTableLoad, EntriesGoToEveryFormOfTheirIdInRecordOrder)
{
    auto* a = new UIForm(4, 1, &manager, 5, false);
    auto* b = new UIForm(4, 1, &manager, 5, false);
    auto* other = new UIForm(4, 1, &manager, 6, false);
    for (UIForm* f : {a, b, other}) manager.AddForm(f);
    // The second record has id -1 and is left empty, and the fourth names a form nobody has. Both
    // still take up a place in the array, so its size is 4 and later records keep their numbers.
    LoadedControls table({ControlRecord(1, 5, 0, 0), ControlRecord(-1, 5, 0, 1), ControlRecord(3, 5, 0, 2),
                          ControlRecord(4, 99, 0, 3)},
                         &manager);
    EXPECT_EQ(table.result, 0);
    EXPECT_EQ(UIControlsTable::GetUIControlArraySize(), 4u);
    EXPECT_EQ(UIControlsTable::GetUIControlsTable(1), nullptr);
    for (UIForm* f : {a, b}) {
        ASSERT_EQ(f->GetDatabaseControls().size(), 2u);
        // mTableId is the record's number in the file, not the control's id: the controls 1 and 3
        // are records 0 and 2.
        EXPECT_EQ(f->GetDatabaseControls()[0].mTableId, 0u);
        EXPECT_EQ(f->GetDatabaseControls()[1].mTableId, 2u);
    }
    EXPECT_TRUE(other->GetDatabaseControls().empty());
    // Empties the table ahead of the holder's destructor, which then deletes from an already empty
    // table.
    UIManager::RemoveDatabase();
    EXPECT_EQ(UIControlsTable::GetUIControlArraySize(), 0u);
}

TEST_F(UIControlsTableLoad, DamagedFilesAreRefusedOrTheirRecordsSkipped)
{
    const std::vector<uint8_t> one = ControlTableBytes({ControlRecord(1, 5, 0, 0)}, 1);
    std::vector<uint8_t> unterminated = ControlTableBytes({ControlRecord(1, 5, 0, 0), ControlRecord(2, 5, 0, 1)}, 2);
    // Skips the 4-byte count and the whole first record, then fills the 100-byte file name at
    // offset 300 of the second, leaving it without a terminator.
    std::memset(unterminated.data() + 4 + UIDbControl::kRecordSize + 300, 'x', 100);
    // A file whose size does not fit its count is refused whole and leaves no entries. A bad field
    // inside a record of the right size costs only that record: the load succeeds, and a report
    // names the record by its number from 0.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool refused;
        uint32_t entries;
        const char* report;
    } cases[] = {
        {"empty", ControlTableBytes({}, 0), false, 0, nullptr},
        {"count of 2^31", ControlTableBytes({ControlRecord(1, 5, 0, 0)}, 0x80000000u), true, 0, nullptr},
        {"count past the file", ControlTableBytes({ControlRecord(1, 5, 0, 0)}, 2), true, 0, nullptr},
        {"truncated record", std::vector<uint8_t>(one.begin(), one.end() - 10), true, 0, nullptr},
        {"no count", std::vector<uint8_t>(one.begin(), one.begin() + 3), true, 0, nullptr},
        {"unterminated file name", unterminated, false, 1, "record 1: file name not terminated"},
    };
    for (const Case& c : cases) {
        // Entries and reports are static, so those of the case before must go; otherwise the
        // counts below would add up over the cases.
        UIControlsTable::DeleteAll();
        ControlTableFile file;
        file.Write(c.bytes);
        const long result = file.Load(&manager);
        EXPECT_EQ(result != 0, c.refused) << c.name;
        if (c.refused) {
            EXPECT_NE(UIGetLastTableError().find(file.path.filename().string()), std::string::npos) << c.name;
        }
        uint32_t entries = 0;
        // A skipped record leaves a null entry in its place, so the array's size says nothing
        // about how many records were usable.
        for (unsigned long i = 0; i < UIControlsTable::GetUIControlArraySize(); ++i)
            entries += UIControlsTable::GetUIControlsTable(i) != nullptr;
        EXPECT_EQ(entries, c.entries) << c.name;
        if (c.report != nullptr) {
            ASSERT_EQ(UIControlsTable::GetReports().size(), 1u) << c.name;
            EXPECT_NE(UIControlsTable::GetReports()[0].find(c.report), std::string::npos) << c.name;
            EXPECT_NE(UIControlsTable::GetReports()[0].find(file.path.filename().string()), std::string::npos);
        }
    }
}

TEST_F(UIControlsTableLoad, StringSpansAreBoundedAndEmptyWhenBackwards)
{
    struct Case {
        int32_t begin, end;
        // Both ends belong to the span: 5 to 5 is one string. A begin of 0 or below means no
        // strings at all, and the span from 1 to 0x7FFFFFFF is cut to kMaxStrings.
        size_t count;
    } cases[] = {{0, 5, 0}, {5, 4, 0}, {5, 5, 1}, {1, 0x7FFFFFFF, UIDbControl::kMaxStrings}, {-3, 2, 0}};
    for (const Case& c : cases) {
        UIDbControl r = ControlRecord(1, 5, 9, 0);
        r.mStringBegin = c.begin, r.mStringEnd = c.end;
        // The call must replace what the vector held. With the old string left in, the empty spans
        // would give 1 instead of 0.
        std::vector<UWideString> out{UWideString("stale")};
        UIControlsTable(r).SetupStringArray(&manager, out);
        EXPECT_EQ(out.size(), c.count) << c.begin << ".." << c.end;
    }
}

// Builds one record's control on a form of 40 places in two groups.
struct BuildFixture : TableFixture {
    std::unique_ptr<UIForm> form;
    // Declared after the form and so destroyed before it; the manager in the base outlives both.
    std::unique_ptr<UIControl> control;
    BuildFixture() { form = std::make_unique<UIForm>(40, 2, &manager, 5, false); }
    UIControl* Build(const UIDbControl& record)
    {
        UIControlsTable entry(record);
        // The new control is made before reset deletes the one before it, so a pointer from an
        // earlier Build is dead once this returns. The control is not added to the form and needs
        // no removal, and it is used after its entry is gone.
        control.reset(entry.CreateControl(form.get()));
        return control.get();
    }
};

using UIControlFactories = BuildFixture;

TEST_F(UIControlFactories, EveryKindBuildsItsControlOrNone)
{
    using Check = std::function<bool(UIControl*)>;
    // The argument is a null pointer that only carries the type and is never followed. The check
    // uses dynamic_cast, so an object of a derived class passes as well.
    auto is = [](auto* probe) {
        using T = std::remove_pointer_t<decltype(probe)>;
        return Check([](UIControl* c) { return dynamic_cast<T*>(c) != nullptr; });
    };
    // For kinds that must give no control: gaps in the numbering, and high kinds that a program's
    // own factory would have to build.
    const Check none = [](UIControl* c) { return c == nullptr; };
    struct Case {
        uint32_t kind;
        Check check;
    } cases[] = {
        {0, is((UIBitmap*)nullptr)},          {1, is((UIButton*)nullptr)},
        {2, is((UICheckBox*)nullptr)},        {3, is((UIComboBox*)nullptr)},
        {4, is((UIComboBox*)nullptr)},        {5, is((UIEditBox*)nullptr)},
        {6, is((UIEditBox*)nullptr)},         {7, is((UIEditBox*)nullptr)},
        {8, is((UIEditBox*)nullptr)},         {9, is((UILBString*)nullptr)},
        {10, is((UILBString*)nullptr)},       {11, is((UIRadioButton*)nullptr)},
        {12, is((UIRadioButton*)nullptr)},    {13, is((UIStatusBar*)nullptr)},
        {14, is((UIScrollBar*)nullptr)},      {15, is((UITextLabel*)nullptr)},
        {16, is((UITextLabel*)nullptr)},      {17, is((UISlider*)nullptr)},
        {18, is((UISlider*)nullptr)},         {19, is((UIScrollBar*)nullptr)},
        {20, is((UITextLabel*)nullptr)},      {21, is((UITextLabel*)nullptr)},
        {22, is((UIFileListBox*)nullptr)},    {23, none},
        {24, is((UITextLabel*)nullptr)},      {25, is((UITextLabel*)nullptr)},
        {26, is((UITLScrolling*)nullptr)},    {27, is((UIBlinkingButton*)nullptr)},
        {28, is((UIScalableButton*)nullptr)}, {29, none},
        {30, is((UILineGraph*)nullptr)},      {31, is((UIDualButton*)nullptr)},
        {32, is((UIFileComboBox*)nullptr)},   {33, none},
        {34, is((UIOverlayButton*)nullptr)},  {35, is((UITextLabel*)nullptr)},
        {36, is((UIComboBox*)nullptr)},       {37, is((UICheckBox*)nullptr)},
        {38, is((UITexturedStatusBar*)nullptr)}, {39, none},
        {999, none},                          {5000, none}, // no program factory
    };
    for (const Case& c : cases) {
        // The id is made from the kind, so a control kept from the previous round would fail the
        // id check. Index 7 fits into the form's 40 places.
        UIDbControl r = ControlRecord(100 + int32_t(c.kind), 5, c.kind, 7, 10, 20, 120, 30);
        r.mBasicHelp = 55;
        r.mAlwaysDirty = 1;
        UIControl* built = Build(r);
        // A wrong type is reported without ending the loop, so that one run shows every kind that
        // fails. The null test after it covers both the expected and the unexpected missing
        // control.
        EXPECT_TRUE(c.check(built)) << "kind " << c.kind;
        if (built == nullptr) continue;
        EXPECT_EQ(built->GetId(), 100u + c.kind) << c.kind;
        EXPECT_EQ(built->GetIndex(), 7u) << c.kind;
        // The basic help number of the record arrives as the control's string table id.
        EXPECT_EQ(built->GetStringTableID(), 55u) << c.kind;
        EXPECT_TRUE(built->GetAlwaysDirty()) << c.kind;
    }
}

TEST_F(UIControlFactories, BordersScaleWithTheWindowAndDesignedSizeZeroIsRatioOne)
{
    // With a designed size of 800 x 600 this gives a ratio of 2 both ways, so borders 3 and 2
    // become 6 and 4. Against 3200 x 2400 the ratio is 0.5, and a border of 1 still stays 1
    // instead of vanishing.
    display.width = 1600, display.height = 1200;
    struct Case {
        uint32_t designedW, designedH;
        uint8_t scale;
        int32_t width, height;
        unsigned long expectW, expectH;
    } cases[] = {
        {800, 600, 1, 3, 2, 6, 4},   {800, 600, 1, 0, 1, 0, 2},     {800, 600, 1, -1, -7, 0, 0},
        {800, 600, 0, 3, 2, 3, 2},   {0, 0, 1, 3, 2, 3, 2},         {3200, 2400, 1, 1, 1, 1, 1},
        {800, 600, 2, 3, 2, 3, 2}, // a flag that must be 1
    };
    for (const Case& c : cases) {
        form->SetFormDesignedWidth(c.designedW);
        form->SetFormDesignedHeight(c.designedH);
        UIDbControl r = ControlRecord(1, 5, 13, 0);
        r.mScaleWithWindow = c.scale, r.mWidthBorder = c.width, r.mHeightBorder = c.height;
        // Kept in a variable, unlike in Build, because the entry itself is looked at again after
        // the control has been made.
        UIControlsTable entry(r);
        control.reset(entry.CreateControl(form.get()));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetWidthBorderThickness(), c.expectW) << c.width << " on " << c.designedW;
        EXPECT_EQ(control->GetHeightBorderThickness(), c.expectH) << c.height << " on " << c.designedH;
        // The entry keeps its own values for the next build.
        EXPECT_EQ(entry.GetWidthBorderThickness(), static_cast<unsigned long>(c.width > 0 ? c.width : 0));
    }
}

// A layout from the table that puts an edge far off any screen (or the far
// edges before the near ones) builds nothing: lists size their line arrays
// by their rectangles.
TEST_F(UIControlFactories, LayoutsFarOffTheScreenBuildNothing)
{
    // A left edge of -60000 still lies within the bound and builds, and so does a size of 0 x 0. A
    // width of -5 puts the right edge before the left one and does not.
    struct Case {
        float left, top, width, height;
        bool builds;
    } cases[] = {{10, 10, 100, 50, true},     {-60000, 10, 100, 50, true}, {10, 10, 1e30f, 50, false},
                 {10, 10, 100, 1e9f, false},  {10, 10, -5, 50, false},     {10, 10, 0, 0, true}};
    for (const Case& c : cases) {
        // Kind 9 is a list box, the sort of control that takes its number of lines from its
        // height.
        UIControl* built = Build(ControlRecord(1, 5, 9, 0, c.left, c.top, c.width, c.height));
        EXPECT_EQ(built != nullptr, c.builds) << c.left << " " << c.width << " x " << c.height;
    }
    // The last case builds and adds no report, so the last one in the list is that of the width of
    // -5.
    EXPECT_NE(UIControlsTable::GetReports().back().find("no usable rectangle"), std::string::npos);
}

// A combo box's list height from the table is cut to the layout bound: the
// list keeps a line per visible row, so the largest stored height asked for
// billions of lines.
TEST_F(UIControlFactories, ComboListsTallerThanAnyScreenAreCut)
{
    // The bound is 65536: 70000 and the largest 32-bit value both end there, with or without
    // scaling, while 200 passes unchanged.
    struct Case {
        uint32_t stored;
        uint8_t scale;
        float expectHeight;
    } cases[] = {{200, 0, 200}, {0xFFFFFFFFu, 0, 65536}, {0xFFFFFFFFu, 1, 65536}, {70000, 0, 65536}};
    for (const Case& c : cases) {
        // Both kinds make a UIComboBox, so the limit has to hold on each of the two ways to one.
        for (uint32_t kind : {3u, 36u}) {
            UIDbControl r = ControlRecord(1, 5, kind, 0);
            r.mComboListMaxHeight = c.stored, r.mScaleWithWindow = c.scale;
            auto* combo = dynamic_cast<UIComboBox*>(Build(r));
            ASSERT_NE(combo, nullptr) << kind;
            const GERectangle& list = combo->GetListBox()->GetRectangle();
            // The pair of checks allows one pixel either way, for the edge pixel that a list's
            // rectangle may count or leave out.
            EXPECT_LE(list.GetBottom() - list.GetTop(), c.expectHeight + 1.0f) << c.stored << " kind " << kind;
            EXPECT_GE(list.GetBottom() - list.GetTop(), c.expectHeight - 1.0f) << c.stored << " kind " << kind;
        }
    }
}

// Fonts, backgrounds and menus that name nothing leave the control without
// them.
TEST_F(UIControlFactories, ReferencesPastTheirTablesAreLeftOut)
{
    for (uint32_t kind : {1u, 3u, 15u, 36u}) {
        UIDbControl r = ControlRecord(1, 5, kind, 0);
        r.mFontIndex = 99, r.mBackgroundID = 99, r.mListBoxBackground = 99, r.mRightClickMenu = 77;
        // Sixteen strings at the very top of the 32-bit range, both ends included. No table holds
        // them, and the end leaves no larger signed number for a counter to step to.
        r.mStringBegin = 0x7FFFFFF0, r.mStringEnd = 0x7FFFFFFF;
        UIControl* built = Build(r);
        // The control itself must still be built; a reference that leads nowhere costs only the
        // thing it refers to.
        ASSERT_NE(built, nullptr) << kind;
        EXPECT_EQ(built->GetUIBackground(), nullptr) << kind;
        EXPECT_EQ(built->GetMouseRButtonMenuControl(), nullptr) << kind;
    }
}

TEST_F(UIControlFactories, RecordValuesReachTheControls)
{
    // Slider: a page at least end - start becomes end - start - 1.
    UIDbControl slider = ControlRecord(1, 5, 17, 0);
    slider.mStartRange = 0, slider.mEndRange = 10, slider.mCurrentRange = 4, slider.mPageSize = 10;
    // The page of 10 is not smaller than 10 - 0, so it becomes 10 - 0 - 1 = 9. The page of 3 below
    // is in range and stays.
    EXPECT_EQ(static_cast<UISlider*>(Build(slider))->GetPageSize(), 9u);
    slider.mPageSize = 3;
    EXPECT_EQ(static_cast<UISlider*>(Build(slider))->GetPageSize(), 3u);
    // Looks at the slider of the last Build; the one before it has been deleted.
    EXPECT_EQ(static_cast<UISlider*>(control.get())->GetCurrentRangeValue(), 4);

    // Scroll bars count both end pixels of their rectangle (a bar of length
    // L spans L - 2 pixels past its top).
    UIDbControl bar = ControlRecord(2, 5, 19, 0, 10, 20, 16, 200);
    auto* scroll = static_cast<UIScrollBar*>(Build(bar));
    // The rectangle's edges are 199 apart for a height of 200, because both end pixels belong to
    // it. Adding the 2 pixels gives a bar length of 201.
    EXPECT_EQ(scroll->GetRectangle().GetBottom() - scroll->GetRectangle().GetTop() + 2.0f, 201.0f);

    // Numeric edit boxes and number labels show the string begin itself.
    UIDbControl numeric = ControlRecord(3, 5, 6, 0);
    numeric.mStringBegin = 42;
    numeric.mMaxChars = 8;
    EXPECT_STREQ(static_cast<UIEditBox*>(Build(numeric))->GetText(0), "42");
    // A begin of 0 means "no strings" for other controls, but here it is a number like any other
    // and must show as "0", not as empty text.
    numeric.mStringBegin = 0;
    EXPECT_STREQ(static_cast<UIEditBox*>(Build(numeric))->GetText(0), "0");
    UIDbControl number = ControlRecord(4, 5, 20, 0);
    number.mStringBegin = 1234;
    EXPECT_EQ(static_cast<UITextLabel*>(Build(number))->GetTextAsInt(0), 1234);

    // A button with neither strings nor font has no text; with a font, an
    // empty one.
    UIDbControl button = ControlRecord(5, 5, 1, 0);
    EXPECT_EQ(static_cast<UIButton*>(Build(button))->GetTextObject(), nullptr);

    // Edit-box insets follow the window ratio even without the scale flag.
    display.width = 1600, display.height = 1200;
    form->SetFormDesignedWidth(800);
    form->SetFormDesignedHeight(600);
    UIDbControl edit = ControlRecord(6, 5, 8, 0, 10, 10, 100, 30);
    // Only the left and top numbers are filled in, yet the insets apply on the opposite sides as
    // well: 4 becomes 8 and 2 becomes 4. With the exclusive far edges the right side moves in by 8
    // - 1 = 7 and the bottom by 4 - 1 = 3.
    edit.mPressedRect[0] = 4, edit.mPressedRect[2] = 2; // left 4, top 2
    UIControl* box = Build(edit);
    const GERectangle& r = box->GetRectangle();
    // (The background rectangle keeps its right and bottom edges exclusive.)
    EXPECT_EQ(box->GetBgRectangle(), GERectangle(r.GetLeft() + 8.0f, r.GetTop() + 4.0f, r.GetRight() - 7.0f,
                                                 r.GetBottom() - 3.0f));
}

using UIControlsTableForms = TableFixture;

// Global because the event callback below captures nothing. While it is null, the callback answers
// no id.
UIEvent* gClicked = nullptr;

// Records placed badly on their form build nothing and are reported; the
// others are built, given their events and their menus.
TEST_F(UIControlsTableForms, BadPlacesBuildNothingAndEventsAndMenusAttach)
{
    std::vector<std::string> log;
    Held clicked(&log, "clicked");
    manager.RegisterControlEventCallback([](UIForm*, unsigned long id) -> UIEvent* {
        if (id != 10 || gClicked == nullptr) return nullptr;
        // The caller receives a reference of its own, so the Held's stays untouched when the
        // control lets go of the event.
        gClicked->Reference();
        return gClicked;
    });
    auto* form = new UIForm(4, 2, &manager, 5, false);
    manager.AddForm(form);
    form->GetEntityGroup(0)->Enable();
    UIDbControl button = ControlRecord(1, 5, 1, 0);
    // A menu is named by its record number, not by its id or form index: record 4 is the list box
    // with id 9 at index 3.
    button.mRightClickMenu = 4;
    UIDbControl menu = ControlRecord(9, 5, 9, 3);
    menu.mVisible = 0;
    // The form has 4 places and 2 groups, numbered from 0. Records 1 and 2 miss the places on
    // either side, record 3 wants place 0 after the button took it, and record 5 names group 2.
    // Record 6 is good and shows that building goes on after the bad ones.
    LoadedControls table({button, ControlRecord(2, 5, 15, -1), ControlRecord(3, 5, 15, 4),
                          ControlRecord(4, 5, 15, 0), menu, ControlRecord(5, 5, 15, 1, 0, 0, 9, 9, 2),
                          ControlRecord(6, 5, 15, 2, 0, 0, 9, 9, 1)},
                         &manager);
    // The pair is an event id for the callback and the trigger kind that the event is set on. Both
    // are added before the form is pushed, since the push builds the controls.
    UIControlsTable::GetUIControlsTable(0)->AddEvent({10, 1008});
    UIControlsTable::GetUIControlsTable(0)->AddEvent({11, 1007}); // no factory answers
    // Set only around the push: the controls are built during that call, and that is when the
    // callback is asked.
    gClicked = clicked.event;
    manager.Push(form, false);
    gClicked = nullptr;
    ASSERT_NE(form->GetControl(0), nullptr);
    EXPECT_EQ(form->GetControl(0)->GetId(), 1u);
    // Place 1 was meant for record 5; its bad group kept it from being built, so the place stays
    // empty.
    EXPECT_EQ(form->GetControl(1), nullptr);
    EXPECT_EQ(form->GetControl(2)->GetId(), 6u);
    // The menu's record is not visible, so it is built with display mode 0 and waits for the right
    // click.
    EXPECT_EQ(form->GetControl(3)->GetDisplayMode(), 0u);
    EXPECT_EQ(form->GetEntityGroup(1)->GetEntityCount(), 1u);
    EXPECT_EQ(form->GetControl(0)->GetTriggerEvent(1008), clicked.event);
    EXPECT_EQ(form->GetControl(0)->GetTriggerEvent(1007), nullptr);
    EXPECT_EQ(form->GetControl(0)->GetMouseRButtonMenuControl(), form->GetControl(3));
    const std::vector<std::string>& reports = UIControlsTable::GetReports();
    // One report for each bad place, in record order. The event id that nobody answered adds none.
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_NE(reports[0].find("record 1 (index -1"), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("record 2 (index 4"), std::string::npos) << reports[1];
    EXPECT_NE(reports[2].find("record 3 (index 0, group 0): form index already taken"), std::string::npos)
        << reports[2];
    EXPECT_NE(reports[3].find("group outside"), std::string::npos) << reports[3];
    manager.PopAll();
    // Popping the form deletes the controls built from the table, so the next push can build them
    // again.
    EXPECT_EQ(form->GetControl(0), nullptr);
    EXPECT_EQ(clicked->runs, 0);
}

TEST_F(UIControlsTableForms, RelayoutPlacesTableControlsAgain)
{
    auto* form = new UIForm(2, 1, &manager, 5, false);
    manager.AddForm(form);
    UIDbControl right = ControlRecord(1, 5, 15, 0);
    // Type 3 measures from the far edge of the screen: 799 - 10 = 789 at first, and 1023 - 10 =
    // 1013 after the change to a width of 1024.
    right.mRightType = 3, right.mLayoutRight = 10.0f; // 10 from the right edge
    right.mNotAffectedByTransition = 1;
    LoadedControls table({right}, &manager);
    manager.Push(form, false);
    EXPECT_EQ(form->GetControl(0)->GetRectangle().GetRight(), 789.0f);
    // The flag on the record matters only while the second argument is true; the same rectangle
    // with false moves the control.
    form->RelayoutForm(GERectangle(0L, 0L, 1024L, 768L), true); // transition only: skipped
    EXPECT_EQ(form->GetControl(0)->GetRectangle().GetRight(), 789.0f);
    form->RelayoutForm(GERectangle(0L, 0L, 1024L, 768L), false);
    EXPECT_EQ(form->GetControl(0)->GetRectangle().GetRight(), 1013.0f);
    manager.PopAll();
}

// A screen of another size (a display-mode change) stretches the pictures
// of the table's buttons and picture controls over their new rectangles, as
// a control built at that size has them; a picture the program gave a
// control at a size of its own keeps it.
TEST_F(UIControlsTableForms, RelayoutStretchesTheControlsPicturesOverTheirNewSize)
{
    GEStubScreen screen;
    GETextureManager textures;
    auto* surface = new GEStubSurface(&screen, 64, 32, 0, true);
    GETexture* texture = textures.MakeTexture(surface);
    surface->Dereference();
    // A reference for the test itself, dropped by `release`. That object is declared after the
    // texture manager, so it goes while the manager still exists.
    texture->Reference();
    struct Release {
        GETexture* texture;
        ~Release() { texture->Dereference(); }
    } release{texture};
    // Every picture file named in the records below leads to this one texture of 64 x 32.
    display.engineTextures["textures\\art"] = texture;
    auto scaled = [](int32_t id, uint32_t kind, int32_t index, float left, float top, float right, float bottom) {
        UIDbControl c = ControlRecord(id, 5, kind, index);
        // Edges given as fractions make the rectangles change with the screen size; with fixed
        // pixel places there would be nothing to stretch.
        c.mLeftType = c.mTopType = c.mRightType = c.mBottomType = 4; // fractions of the screen
        c.mLayoutLeft = left, c.mLayoutTop = top, c.mLayoutRight = right, c.mLayoutBottom = bottom;
        c.mNormalFile = "textures\\art";
        const int32_t rect[4] = {0, 0, 64, 32};
        for (int i = 0; i < 4; ++i) c.mNormalRect[i] = rect[i];
        return c;
    };
    UIDbControl button = scaled(1, 1, 0, 0.74f, 0.72f, 0.785f, 0.75f);
    button.mPressedFile = "textures\\art";
    for (int i = 0; i < 4; ++i) button.mPressedRect[i] = button.mNormalRect[i];
    // Two-state pictures: a picture check box and a radio button with their
    // checked pairs (the pictures of the state not shown), and an overlay
    // button's overlay (its record's third picture).
    auto twoState = [&](int32_t id, uint32_t kind, int32_t index, float left) {
        // Each of these is 0.08 of the screen wide and 0.06 high. They differ in their left edge
        // alone, so the row does not overlap.
        UIDbControl c = scaled(id, kind, index, left, 0.3f, left + 0.08f, 0.36f);
        c.mPressedFile = c.mSecondNormalFile = c.mSecondPressedFile = "textures\\art";
        for (int i = 0; i < 4; ++i)
            c.mPressedRect[i] = c.mSecondNormalRect[i] = c.mSecondPressedRect[i] = c.mNormalRect[i];
        return c;
    };
    UIDbControl overlay = scaled(6, 34, 5, 0.7f, 0.1f, 0.8f, 0.16f);
    overlay.mFocusedFile = "textures\\art";
    for (int i = 0; i < 4; ++i) overlay.mFocusedRect[i] = overlay.mNormalRect[i];
    // A manager of the test's own, gone (its forms' pictures with it)
    // before the textures.
    UIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    auto* form = new UIForm(8, 1, &manager, 5, false);
    manager.AddForm(form);
    // A check box and a radio button without pictures of their own show
    // the UI manager's shared box pictures.
    UIDbControl plainBox = scaled(7, 2, 6, 0.2f, 0.5f, 0.3f, 0.55f), plainRadio = scaled(8, 11, 7, 0.2f, 0.6f, 0.3f, 0.65f);
    plainBox.mNormalFile.clear();
    plainRadio.mNormalFile.clear();
    LoadedControls table({button, scaled(2, 0, 1, 0.1f, 0.1f, 0.3f, 0.2f), scaled(3, 1, 2, 0.5f, 0.5f, 0.6f, 0.6f),
                          twoState(4, 37, 3, 0.1f), twoState(5, 11, 4, 0.4f), overlay, plainBox, plainRadio},
                         &manager);
    manager.Push(form, false);
    auto* own = dynamic_cast<UIButton*>(form->GetControl(2));
    ASSERT_NE(own, nullptr);
    // Half of 64 x 32. The factor no longer fits the control's rectangle, which is what tells a
    // picture set by the program from one that follows its control.
    own->GetNormalBitmap()->SetXYScale(0.5f, 0.5f); // 32 x 16, whatever the control's size
    auto pictures = [&](unsigned long index) {
        std::vector<GEBitmap*> all;
        UIControl* c = form->GetControl(index);
        // A later match replaces the list of an earlier one, so the more special types must come
        // last: a control that is also a UIButton would otherwise show only its normal and pressed
        // pictures, and the hidden pairs would go unchecked.
        if (auto* b = dynamic_cast<UIButton*>(c)) all = {b->GetNormalBitmap(), b->GetPressedBitmap()};
        if (auto* p = dynamic_cast<UIBitmap*>(c)) all = {p->GetBitmap()};
        if (auto* box = dynamic_cast<UICheckBox*>(c)) all = {box->GetNormalBitmap(), box->GetPressedBitmap(),
                                                              box->GetOtherNormalBitmap(), box->GetOtherPressedBitmap()};
        if (auto* radio = dynamic_cast<UIRadioButton*>(c))
            all = {radio->GetNormalBitmap(), radio->GetPressedBitmap(), radio->GetOtherNormalBitmap(),
                   radio->GetOtherPressedBitmap()};
        if (auto* o = dynamic_cast<UIOverlayButton*>(c)) all = {o->GetNormalBitmap(), o->GetOverlayBitmap()};
        return all;
    };
    ASSERT_NE(dynamic_cast<UICheckBox*>(form->GetControl(3)), nullptr);
    ASSERT_NE(dynamic_cast<UIRadioButton*>(form->GetControl(4)), nullptr);
    ASSERT_NE(dynamic_cast<UIOverlayButton*>(form->GetControl(5)), nullptr);
    // The scales are noted before the first relayout, because the loop at the end compares against
    // them. Places without a picture are left out.
    std::vector<std::pair<GEBitmap*, std::pair<float, float>>> shared;
    for (uint32_t i = 0; i < UIManager::kControlBitmapCount; ++i)
        if (GEBitmap* b = manager.GetControlBitmap(static_cast<UIManager::ControlBitmap>(i)))
            shared.push_back({b, {b->GetXScale(), b->GetYScale()}});
    for (const auto& [w, h] : {std::pair{1280L, 1024L}, std::pair{1024L, 768L}, std::pair{800L, 600L}}) {
        // The display must have its new size before RelayoutAllForms, which works the rectangles
        // out again from it.
        display.width = static_cast<unsigned long>(w);
        display.height = static_cast<unsigned long>(h);
        manager.RelayoutAllForms();
        // Left out are index 2, whose picture keeps its own size, and 6 and 7, which have only
        // shared pictures.
        for (unsigned long index : {0ul, 1ul, 3ul, 4ul, 5ul}) {
            const GERectangle& r = form->GetControl(index)->GetRectangle();
            ASSERT_GT(r.GetRight(), r.GetLeft());
            for (GEBitmap* b : pictures(index)) {
                ASSERT_NE(b, nullptr) << index;
                // Rectangles include their last pixel, so the width is right - left + 1. The
                // tolerance takes up the rounding of a float scale multiplied back to pixels.
                EXPECT_NEAR(b->GetWidth(), r.GetRight() - r.GetLeft() + 1.0f, 0.01f) << index << " at " << w;
                EXPECT_NEAR(b->GetHeight(), r.GetBottom() - r.GetTop() + 1.0f, 0.01f) << index << " at " << w;
            }
        }
        EXPECT_FLOAT_EQ(own->GetNormalBitmap()->GetWidth(), 32.0f) << w;
        EXPECT_FLOAT_EQ(own->GetNormalBitmap()->GetHeight(), 16.0f) << w;
        // One shared picture serves many controls. Stretching it for the plain check box would
        // change it for the others as well, so its scale must be exactly what it was.
        for (const auto& [bitmap, scale] : shared) {
            EXPECT_EQ(bitmap->GetXScale(), scale.first) << "a shared box picture at " << w;
            EXPECT_EQ(bitmap->GetYScale(), scale.second) << "a shared box picture at " << w;
        }
    }
    // Closes the form while the texture and the table entries are still there.
    manager.PopAll();
}

} // namespace
