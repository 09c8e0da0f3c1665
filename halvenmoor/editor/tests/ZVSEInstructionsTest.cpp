// The instructions page: the scenario's name, instructions and media names
// are read from the world's scenario and written back when the page
// applies or is left; a media name without a file is kept as it is.

#include <string>

#include "EditorFixture.h"
#include "corvane/ui/UIEditBox.h"
#include "halvenmoor/editor/ZVSEInstructions.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Puts a scenario with known texts into the global world and hands the tests page 6 of the editor,
// so they can compare the page's boxes with the stored strings.
class InstructionsTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        gWorld.SetScenarioManager(new ZVScenarioManager);
        // Points into the manager set just above, so it is good only while that manager is the
        // world's.
        media = &gWorld.GetScenarioManager()->mMediaStrings;
        media->mScenarioName = "Crossing";
        media->mInstructions = "Hold the ford.";
        media->mPicture = "no such picture";
        media->mMovie = "intro";
        page = dynamic_cast<ZVSEInstructions*>(editor->GetPage(6));
        // A fatal failure in SetUp keeps the test body from running, so the tests use page without
        // checking it.
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        EditorFixture::TearDown();
        // gWorld outlives the fixture, so it is cleared for the next test, after the editor has
        // been torn down with the scenario still in place.
        gWorld.SetScenarioManager(nullptr);
    }
    static std::string Text(const UIEditBox* box)
    {
        UWideString text;
        box->GetAllText(text);
        // The std::string is built before the local text goes, so the caller never holds a pointer
        // into it.
        return static_cast<const char*>(text);
    }
    ZVSMMediaStrings* media = nullptr;
    ZVSEInstructions* page = nullptr;
};

TEST_F(InstructionsTest, ShowingThePageReadsTheScenarioAndLeavingItStoresTheEdits)
{
    editor->SwitchPage(kSEPageTable[6].mGroup, 6);
    EXPECT_EQ(Text(page->GetScenarioNameBox()), "Crossing");
    EXPECT_EQ(Text(page->GetInstructionsBox()), "Hold the ford.");
    EXPECT_EQ(Text(page->GetPictureBox()), "no such picture");
    page->GetScenarioNameBox()->SetText(UWideString("The Crossing"));
    page->GetInstructionsBox()->SetText(UWideString("Hold the ford until dawn."));
    EXPECT_EQ(std::string(static_cast<const char*>(media->mScenarioName)), "Crossing") << "nothing is stored before";
    // Switching to another page is what stores the edits; the test makes no call to Apply.
    editor->SwitchPage(kSEPageTable[0].mGroup, 0);
    EXPECT_EQ(std::string(static_cast<const char*>(media->mScenarioName)), "The Crossing");
    EXPECT_EQ(std::string(static_cast<const char*>(media->mInstructions)), "Hold the ford until dawn.");
    EXPECT_EQ(std::string(static_cast<const char*>(media->mPicture)), "no such picture");
    EXPECT_EQ(std::string(static_cast<const char*>(media->mMovie)), "intro") << "the hidden boxes keep their names";
}

TEST_F(InstructionsTest, AReplacedWorldIsReadAgainAndWithoutAScenarioNothingIsStored)
{
    editor->SwitchPage(kSEPageTable[6].mGroup, 6);
    // Changes the stored name behind the page's back, as a load would; the box takes it up at the
    // Refresh.
    media->mScenarioName = "Loaded";
    page->Refresh();
    EXPECT_EQ(Text(page->GetScenarioNameBox()), "Loaded");
    gWorld.SetScenarioManager(nullptr);
    // With no scenario the boxes are emptied instead of keeping "Loaded". media must not be used
    // from here on.
    page->Refresh();
    EXPECT_EQ(Text(page->GetScenarioNameBox()), "");
    page->Apply(); // nothing to store into: no crash
}

// "///" names string ids whose texts replace the instructions box's text
// when its trigger fires (the rig knows "text N %s" for a few ids).
TEST_F(InstructionsTest, ThreeSlashesNameStringIdsWhoseTextsReplaceTheBox)
{
    // shown is what the box must hold afterwards; where no id yields a text it equals typed. Texts
    // are joined with nothing between them. An id counts once a comma or the end of the text
    // closes it: in "///20500,20501x" the comma closes 20500, but the x cuts 20501 off, so just
    // the first text appears.
    struct Case {
        const char* name;
        const char* typed;
        const char* shown;
    } const cases[] = {
        {"two ids", "///20500,20501", "text 20500 %stext 20501 %s"},
        {"a letter ends the reading", "///20500,x20501", "text 20500 %s"},
        {"digits cut by a letter are dropped", "///20500,20501x", "text 20500 %s"},
        {"the ids run on across lines", "///20500,\n20501", "text 20500 %stext 20501 %s"},
        {"an empty id names nothing", "///20500,,20501,", "text 20500 %stext 20501 %s"},
        {"no leading slashes: untouched", "20500,20501", "20500,20501"},
        {"two slashes: untouched", "//20500", "//20500"},
        {"an unknown id: untouched", "///123", "///123"},
        {"nothing after the slashes: untouched", "///", "///"},
        {"a letter first: untouched", "///x20500", "///x20500"},
        {"an id too long to be one: untouched", "///99999999999999999999", "///99999999999999999999"},
    };
    editor->SwitchPage(kSEPageTable[6].mGroup, 6);
    UIEditBox* box = page->GetInstructionsBox();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->SetText(UWideString(c.typed));
        box->FireTriggerEvent(1009);
        // One cycle runs before the box is read, so a replacement that was queued has taken place
        // by then.
        Cycles(1);
        EXPECT_EQ(Text(box), c.shown);
    }
    // The name box is not the instructions box: it keeps its "///".
    page->GetScenarioNameBox()->SetText(UWideString("///20500"));
    // The same event and an id that gave a text above, so the box is the one thing that differs.
    page->GetScenarioNameBox()->FireTriggerEvent(1009);
    Cycles(1);
    EXPECT_EQ(Text(page->GetScenarioNameBox()), "///20500");
}

} // namespace
