// The options screen (form 5) and the post-game summary (form 25) are in the
// built tables with the controls their events address, of the kinds the
// events expect, and their texts are in the string table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITextLabel.h"
#include "UITableWriters.h"

namespace fs = std::filesystem;

namespace {

// Gives the manager a window size without a real window.
struct Display : UIDisplay {
    unsigned long GetWindowWidth() const override { return 1024; }
    unsigned long GetWindowHeight() const override { return 768; }
};

// The events the rows name are answered by a plain event; the ids are kept.
class Named : public UIEvent {
public:
    // The event itself holds no id: the callbacks in SetUp put the ids into the fixture's two
    // sets.
    long ProcessEvent(UIForm*, UIEntity*) override { return 0; }
};

// Builds the sample tables afresh for each test and loads them into a manager whose callbacks
// write down the event ids they are asked for. A test opens a form and then compares those ids
// with the ones it expects.
class OptionsAndPostGameForms : public ::testing::Test {
protected:
    // The tables have to be on disk and both callbacks registered before LoadDatabase runs. A
    // failed ASSERT here makes the test framework skip the test's body but still call TearDown.
    void SetUp() override
    {
        fs::create_directories(folder);
        const char* source = std::getenv("CORVANE_SOURCE_DIR");
        data = source != nullptr ? (fs::path(source) / "data").string() : std::string("data");
        std::string error;
        ASSERT_TRUE(UIWriteSampleTables(data, folder.string(), error)) << error;
        // The callback captures nothing, so it cannot reach the fixture object and records through
        // a static member instead.
        manager.RegisterFormEventCallback([](UIManager*, unsigned long id) -> UIEvent* {
            sFormEvents.insert(id);
            return new Named;
        });
        manager.RegisterControlEventCallback([](UIForm*, unsigned long id) -> UIEvent* {
            sControlEvents.insert(id);
            return new Named;
        });
        FSFileSpec root((folder.string() + "/").c_str());
        ASSERT_EQ(manager.LoadDatabase(root, ""), 0);
        // Drops the ids asked for while loading or left by an earlier test, so that what the sets
        // hold later comes from the form a test opens.
        sFormEvents.clear();
        sControlEvents.clear();
    }
    void TearDown() override
    {
        // The open forms are closed before their files go. The manager itself is destroyed later,
        // together with the fixture.
        manager.PopAll();
        fs::remove_all(folder);
    }
    // Returns null for an id that has no form and pushes nothing then, so the tests assert the
    // result before they use it.
    UIForm* Open(unsigned long id)
    {
        UIForm* form = manager.GetFormByID(id);
        if (form != nullptr) manager.Push(form, false);
        return form;
    }
    // An index without a control gives false, since a dynamic_cast of null is null. A class
    // derived from Kind passes as well.
    template <class Kind>
    static bool Is(UIForm* form, unsigned long index)
    {
        return dynamic_cast<Kind*>(form->GetControl(index)) != nullptr;
    }

    static inline std::set<unsigned long> sFormEvents;
    static inline std::set<unsigned long> sControlEvents;
    std::string data;
    fs::path folder = fs::temp_directory_path() / ("uioptions_" + std::to_string(::getpid()));
    Display display;
    // Declared after display because members are built in order of declaration and destroyed in
    // reverse: the display whose address is passed here outlives the manager.
    UIManager manager{&display, nullptr, 2, 32, nullptr, 0};
};

TEST_F(OptionsAndPostGameForms, OptionsHasItsThreePagesAndTheirControls)
{
    UIForm* options = Open(5);
    ASSERT_NE(options, nullptr);
    for (unsigned long i : {1ul, 2ul, 3ul, 6ul, 7ul, 8ul, 26ul}) EXPECT_TRUE(Is<UIButton>(options, i)) << i;
    for (unsigned long i : {13ul, 19ul, 20ul, 22ul, 23ul, 30ul, 31ul, 32ul, 35ul, 37ul}) EXPECT_TRUE(Is<UISlider>(options, i)) << i;
    for (unsigned long i : {11ul, 14ul, 15ul, 21ul, 24ul, 33ul, 34ul, 40ul, 41ul}) EXPECT_TRUE(Is<UIComboBox>(options, i)) << i;
    for (unsigned long i : {10ul, 12ul}) EXPECT_TRUE(Is<UILBString>(options, i)) << i;
    for (unsigned long i : {16ul, 17ul, 18ul, 25ul, 39ul, 42ul}) EXPECT_TRUE(Is<UICheckBox>(options, i)) << i;
    for (unsigned long i : {36ul, 38ul}) EXPECT_TRUE(Is<UITextLabel>(options, i)) << i;
    // Each page is a group of its own.
    for (unsigned long group = 1; group <= 3; ++group) EXPECT_NE(options->GetEntityGroup(group), nullptr) << group;
    // Cancel, restore defaults, the pages, the lists, the volumes, the music,
    // the test sound and the sound quality.
    EXPECT_EQ(sControlEvents, (std::set<unsigned long>{46, 47, 48, 49, 50, 72, 73, 74, 75, 76, 84, 260}));
    // Opening this form asks for no form event, unlike the summary below.
    EXPECT_TRUE(sFormEvents.empty());
}

TEST_F(OptionsAndPostGameForms, PostGameHasItsTabsBarsAndTimeLine)
{
    UIForm* summary = Open(25);
    ASSERT_NE(summary, nullptr);
    // Its open and close events.
    EXPECT_EQ(sFormEvents, (std::set<unsigned long>{13, 14}));
    // The rows count from 1, so the four families lie at 1 to 8, 17 to 24, 1516 to 1523 and 1468
    // to 1475.
    for (unsigned long row = 1; row <= 8; ++row) {
        EXPECT_TRUE(Is<UITextLabel>(summary, row)) << row;
        EXPECT_TRUE(Is<UITextLabel>(summary, 16 + row)) << row;
        EXPECT_TRUE(Is<UITextLabel>(summary, 1515 + row)) << row;
        EXPECT_TRUE(Is<UICheckBox>(summary, 1467 + row)) << row;
    }
    for (unsigned long tab = 34; tab <= 40; ++tab) EXPECT_TRUE(Is<UIRadioButton>(summary, tab)) << tab;
    EXPECT_TRUE(Is<UIButton>(summary, 41));
    EXPECT_TRUE(Is<UIButton>(summary, 42));
    EXPECT_TRUE(Is<UITextLabel>(summary, 43));
    for (unsigned long templ : {440ul, 456ul, 472ul, 488ul, 50ul, 66ul, 82ul, 98ul, 114ul, 130ul, 153ul, 169ul, 185ul,
                                201ul, 233ul, 249ul, 271ul, 303ul, 319ul, 335ul, 351ul, 371ul, 387ul, 403ul, 419ul})
        EXPECT_TRUE(Is<UIStatusBar>(summary, templ)) << templ;
    // Fourteen bars stand 16 apart, from 534 to 742, and their labels fill 520 to 533, right
    // before the first bar.
    for (unsigned long e = 0; e <= 13; ++e) {
        EXPECT_TRUE(Is<UIStatusBar>(summary, 534 + 16 * e)) << e;
        EXPECT_TRUE(Is<UITextLabel>(summary, 520 + e)) << e;
    }
    // Kind 1016 (the game's line graph) is not the toolkit's: no control.
    EXPECT_EQ(summary->GetControl(0), nullptr);
    // The tabs, Exit, the eight rows' boxes both ways and Next Graph.
    std::set<unsigned long> expected = {144, 145, 146, 147, 148, 149, 150, 151, 184};
    // Adds 152 to 159 and 168 to 175. The ids between the two runs are not expected.
    for (unsigned long row = 0; row < 8; ++row) {
        expected.insert(152 + row);
        expected.insert(168 + row);
    }
    // The whole sets are compared, so an id too many fails just as a missing one does. An id asked
    // for twice counts once.
    EXPECT_EQ(sControlEvents, expected);
}

TEST_F(OptionsAndPostGameForms, TheInGameMenuHasItsOptionsButton)
{
    UIForm* menu = Open(28);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(Is<UIButton>(menu, 10));
}

TEST_F(OptionsAndPostGameForms, TheTextsTheFormsNameAreInTheStringTable)
{
    std::ifstream in(fs::path(data) / "strings" / "Language.str");
    ASSERT_TRUE(in);
    std::set<long> ids;
    // A line counts when it starts with a digit, and stol reads the number up to the first
    // character that is not one. The digit test also keeps stol from throwing on lines that hold
    // no number.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] >= '0' && line[0] <= '9') ids.insert(std::stol(line));
    for (long id : {7024l, 7025l, 7026l, 7049l, 7050l, 8534l, 8624l, 8626l, 31297l, 31300l, 34020l, 34021l, 32813l, 6997l,
                    31232l, 31233l, 31234l, 31280l, 31281l, 47300l, 47342l, 47350l, 47351l})
        EXPECT_EQ(ids.count(id), 1u) << id;
    // Thirty ids in a row, both ends included.
    for (long id = 31201; id <= 31230; ++id) EXPECT_EQ(ids.count(id), 1u) << id;
}

} // namespace
