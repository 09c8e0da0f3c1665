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

class InstructionsTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        gWorld.SetScenarioManager(new ZVScenarioManager);
        media = &gWorld.GetScenarioManager()->mMediaStrings;
        media->mScenarioName = "Crossing";
        media->mInstructions = "Hold the ford.";
        media->mPicture = "no such picture";
        media->mMovie = "intro";
        page = dynamic_cast<ZVSEInstructions*>(editor->GetPage(6));
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        EditorFixture::TearDown();
        gWorld.SetScenarioManager(nullptr);
    }
    static std::string Text(const UIEditBox* box)
    {
        UWideString text;
        box->GetAllText(text);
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
    editor->SwitchPage(kSEPageTable[0].mGroup, 0);
    EXPECT_EQ(std::string(static_cast<const char*>(media->mScenarioName)), "The Crossing");
    EXPECT_EQ(std::string(static_cast<const char*>(media->mInstructions)), "Hold the ford until dawn.");
    EXPECT_EQ(std::string(static_cast<const char*>(media->mPicture)), "no such picture");
    EXPECT_EQ(std::string(static_cast<const char*>(media->mMovie)), "intro") << "the hidden boxes keep their names";
}

TEST_F(InstructionsTest, AReplacedWorldIsReadAgainAndWithoutAScenarioNothingIsStored)
{
    editor->SwitchPage(kSEPageTable[6].mGroup, 6);
    media->mScenarioName = "Loaded";
    page->Refresh();
    EXPECT_EQ(Text(page->GetScenarioNameBox()), "Loaded");
    gWorld.SetScenarioManager(nullptr);
    page->Refresh();
    EXPECT_EQ(Text(page->GetScenarioNameBox()), "");
    page->Apply(); // nothing to store into: no crash
}

} // namespace
