// The campaign editor's screen as the built data set makes it: a new
// campaign shown, scenarios added and ordered, the campaign saved, a new
// one started, the saved one chosen from the list and shown again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/editor/ZVCampaignEditorBehavior.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVUICampaignEditor.h"
#include "halvenmoor/screens/ZVUIMainScreen.h"
#include "halvenmoor/screens/tests/BuiltFormsFixture.h"
#include "halvenmoor/uishell/ZVUIFError.h"
#include "halvenmoor/uishell/ZVUIFileComboBox.h"
#include "halvenmoor/scenario/ZVCampaign.h"

namespace {

namespace fs = std::filesystem;

class CampaignEditorScreen : public BuiltFormsFixture {
protected:
    void SetUp() override
    {
        mRoot = fs::temp_directory_path() / ("zv_campaign_screen_" + std::to_string(::getpid()));
        fs::remove_all(mRoot);
        fs::create_directories(mRoot / "Scenarios");
        for (const char* name : {"ford.scn", "Bridge.SCN", "hill.scn"})
            std::ofstream(mRoot / "Scenarios" / name, std::ios::binary) << "scenario " << name;
        ZVCampaignEditorBehavior::Get().SetDataFolder(mRoot.string() + "/");
        ASSERT_NO_FATAL_FAILURE(LoadBuiltForms({kzvFormCampaignEditor}, false, true));
        form = manager->GetFormByID(kzvFormCampaignEditor);
        ASSERT_NE(form, nullptr) << "form 24 is in the data";
        manager->Push(form, false);
        Cycles(3);
    }
    void TearDown() override
    {
        // A closed message box frees itself through the interface loop.
        if (manager != nullptr) manager->PopAll();
        if (ui != nullptr) Cycles(2);
        UnloadBuiltForms();
        ZVCampaignEditorBehavior::Get().SetDataFolder(std::string());
        fs::remove_all(mRoot);
    }
    UIEditBox* Box(unsigned long index) { return dynamic_cast<UIEditBox*>(form->GetControl(index)); }
    UILBString* List(unsigned long index) { return dynamic_cast<UILBString*>(form->GetControl(index)); }
    std::vector<std::string> Lines(unsigned long index)
    {
        std::vector<std::string> out;
        if (UILBString* list = List(index))
            for (unsigned long i = 0; i < list->GetNumLines(); ++i) {
                UWideString text;
                list->GetData(text, i);
                out.push_back(static_cast<const char*>(text));
            }
        return out;
    }
    void Pick(unsigned long index, unsigned long line) { List(index)->ChangeSelectionIndex(line, false, false); }
    // The button whose control event is the id.
    void Press(uint32_t eventId)
    {
        for (unsigned long i = 0; i < form->GetControlCount(); ++i) {
            UIControl* c = form->GetControl(i);
            if (c != nullptr && c->GetTriggerEvent(1008) != nullptr && c->GetId() == 2400 + i &&
                ButtonEvent(i) == eventId) {
                Trigger(form, i, 1008);
                return;
            }
        }
        ADD_FAILURE() << "no button for event " << eventId;
    }
    static uint32_t ButtonEvent(unsigned long index)
    {
        const uint32_t events[] = {202, 193, 191, 190, 197, 195, 196, 199, 198};
        return index >= 16 && index <= 24 ? events[index - 16] : 0;
    }
    fs::path mRoot;
    UIForm* form = nullptr;
};

TEST_F(CampaignEditorScreen, ACampaignMadeOnTheScreenIsSavedAndChosenAgainFromTheList)
{
    // Opening shows a new campaign and the folder's scenarios, no extension.
    EXPECT_EQ(std::string(static_cast<const char*>(ZVSETSEditLine(Box(2)))),
              std::string(static_cast<const char*>(ZVSETSText(7121))));
    EXPECT_EQ(Lines(14), (std::vector<std::string>{"Bridge", "ford", "hill"}));
    EXPECT_TRUE(Lines(10).empty());
    // Saving without scenarios saves nothing.
    Press(193);
    EXPECT_FALSE(fs::exists(mRoot / "Campaigns"));
    Pick(14, 2);
    Press(190);
    Pick(14, 0);
    Press(190);
    EXPECT_EQ(Lines(40), (std::vector<std::string>{"hill", "Bridge"}));
    EXPECT_EQ(Lines(14), (std::vector<std::string>{"ford"}));
    // The first up changes nothing; the second down swaps.
    Pick(40, 1);
    Press(196);
    EXPECT_EQ(Lines(40), (std::vector<std::string>{"hill", "Bridge"}));
    Press(195);
    EXPECT_EQ(Lines(40), (std::vector<std::string>{"Bridge", "hill"}));
    Box(2)->SetText(UWideString("Riverlands"));
    Box(3)->SetText(UWideString("Someone"));
    Box(11)->SetText(UWideString("Two battles"));
    Press(193);
    EXPECT_TRUE(fs::exists(mRoot / "Campaigns" / "Riverlands.vkd"));
    EXPECT_EQ(Lines(10), (std::vector<std::string>{"Riverlands"}));

    Press(202);
    EXPECT_TRUE(Lines(40).empty());
    EXPECT_EQ(Lines(14).size(), 3u);
    List(10)->ChangeSelectionIndex(0, false, false);
    Trigger(form, 10, 1003);
    EXPECT_EQ(std::string(static_cast<const char*>(ZVSETSEditLine(Box(2)))), "Riverlands");
    EXPECT_EQ(std::string(static_cast<const char*>(ZVSETSEditLine(Box(3)))), "Someone");
    EXPECT_EQ(Lines(40), (std::vector<std::string>{"Bridge", "hill"}));
    EXPECT_EQ(Lines(14), (std::vector<std::string>{"ford"}));
    // Removing gives the scenario back to the ones that can join.
    Pick(40, 0);
    Press(197);
    EXPECT_EQ(Lines(40), (std::vector<std::string>{"hill"}));
    EXPECT_EQ(Lines(14), (std::vector<std::string>{"Bridge", "ford"}));
}

TEST_F(CampaignEditorScreen, ALockedCampaignOpensDisabledUntilItsPasswordIsTyped)
{
    Pick(14, 0);
    Press(190);
    Box(2)->SetText(UWideString("Locked"));
    Box(35)->SetText(UWideString("sesame"));
    Press(193);
    ASSERT_EQ(Lines(10), (std::vector<std::string>{"Locked"}));
    Press(202);
    List(10)->ChangeSelectionIndex(0, false, false);
    Trigger(form, 10, 1003);
    UIEntityGroup* editing = form->GetEntityGroup(1);
    ASSERT_NE(editing, nullptr);
    EXPECT_FALSE(editing->GetIsEnabled());
    Box(35)->SetText(UWideString("Sesame"));
    Trigger(form, 35, 1009);
    EXPECT_FALSE(editing->GetIsEnabled()) << "a wrong password never unlocks";
    Box(35)->SetText(UWideString("sesame"));
    Trigger(form, 35, 1009);
    EXPECT_TRUE(editing->GetIsEnabled());
}

// A cut campaign archive chosen from the list: a message names it and why,
// and a new campaign is shown; the saved list stays.
TEST_F(CampaignEditorScreen, ACutArchiveChosenFromTheListIsRefusedByName)
{
    Pick(14, 0);
    Press(190);
    Box(2)->SetText(UWideString("Whole"));
    Press(193);
    Cycles(6);
    manager->PopAll();
    manager->Push(form, false);
    Cycles(3);
    const fs::path whole = mRoot / "Campaigns" / "Whole.vkd";
    ASSERT_TRUE(fs::exists(whole));
    std::string bytes;
    {
        std::ifstream in(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::ofstream(mRoot / "Campaigns" / "Cut.vkd", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    Press(202);
    Cycles(3);
    ASSERT_EQ(Lines(10), (std::vector<std::string>{"Cut", "Whole"}));
    Pick(10, 0);
    Trigger(form, 10, 1003);
    Cycles(3);
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    const std::string text(static_cast<const char*>(box->GetMessage()));
    EXPECT_NE(text.find("Cut"), std::string::npos) << text;
    box->GetOkButton()->ButtonUp();
    Cycles(6);
    ASSERT_EQ(manager->GetCurrentForm(), form);
    EXPECT_EQ(std::string(static_cast<const char*>(ZVSETSEditLine(Box(2)))),
              std::string(static_cast<const char*>(ZVSETSText(7121))));
    EXPECT_EQ(Lines(10), (std::vector<std::string>{"Cut", "Whole"}));
    EXPECT_TRUE(Lines(40).empty());
}

TEST_F(CampaignEditorScreen, ChangesAreOfferedASaveBeforeANewCampaignReplacesThem)
{
    // Nothing typed: New asks nothing.
    Press(202);
    EXPECT_EQ(manager->GetCurrentForm(), form);
    Pick(14, 0);
    Press(190);
    Box(2)->SetText(UWideString("Kept"));
    EXPECT_TRUE(ZVUIECEHasUnsavedChanges(form));
    // No: the changes go.
    Press(202);
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Text(box->GetMessageLabel()), static_cast<const char*>(ZVSETSText(7155)));
    box->GetNoButton()->ButtonUp();
    Cycles(6);
    ASSERT_EQ(manager->GetCurrentForm(), form);
    EXPECT_TRUE(Lines(40).empty());
    EXPECT_TRUE(Lines(10).empty());
    // Yes: saved first, then the new campaign.
    Pick(14, 0);
    Press(190);
    Box(2)->SetText(UWideString("Kept"));
    Press(202);
    box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    box->GetOkButton()->ButtonUp();
    Cycles(6);
    ASSERT_EQ(manager->GetCurrentForm(), form);
    EXPECT_EQ(Lines(10), (std::vector<std::string>{"Kept"}));
    EXPECT_TRUE(Lines(40).empty());
    EXPECT_FALSE(ZVUIECEHasUnsavedChanges(form));
    // A yes whose save fails (no scenarios) keeps the campaign shown.
    Box(2)->SetText(UWideString("Empty"));
    Press(202);
    box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    box->GetOkButton()->ButtonUp();
    Cycles(6);
    box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr) << "the save's failure is shown";
    EXPECT_EQ(Text(box->GetMessageLabel()), static_cast<const char*>(ZVSETSText(7114)));
    box->GetOkButton()->ButtonUp();
    Cycles(6);
    EXPECT_EQ(std::string(static_cast<const char*>(ZVSETSEditLine(Box(2)))), "Empty");
}

} // namespace

// The background picture is chosen from the scenario folder's pictures,
// saved into the campaign's archive with it, and shown again when the
// campaign is chosen.
TEST_F(CampaignEditorScreen, TheChosenBackgroundPictureIsSavedInsideTheArchiveAndShownAgain)
{
    manager->Pop(false);
    Cycles(2);
    // The folder's listing gives names in small letters; the file keeps its own.
    std::ofstream(mRoot / "Scenarios" / "Dawn.jpg", std::ios::binary) << "picture";
    manager->Push(form, false);
    Cycles(3);
    auto* pictures = dynamic_cast<ZVUIFileComboBox*>(form->GetControl(44));
    ASSERT_NE(pictures, nullptr);
    EXPECT_NE(pictures->GetDisplayMode(), 0u) << "shown, so that it takes the mouse";
    const std::vector<UWideString> entries = pictures->GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(ZVLowerCase(entries[1]), UWideString("dawn"));
    unsigned long line = 99;
    ASSERT_EQ(pictures->GetCurrentSelection(line), 0);
    EXPECT_EQ(line, 0u) << "no picture first";
    Pick(14, 0);
    Press(190);
    Box(2)->SetText(UWideString("Pictured"));
    pictures->SetCurrentSelection(1);
    Press(193);
    ASSERT_TRUE(fs::exists(mRoot / "Campaigns" / "Pictured.vkd"));
    // The archive carries the picture under its member name.
    ZVCampaign opened;
    uint32_t error = 0;
    UWideString missing;
    ASSERT_TRUE(opened.Open((mRoot / "Campaigns" / "Pictured.vkd").string(), error, missing,
                            [](const UWideString&) { return true; }));
    EXPECT_EQ(ZVLowerCase(opened.mBackgroundImage), UWideString("dawn.jpg"));
    auto* archive = new FSArchive(FSFileSpec(UWideString((mRoot / "Campaigns" / "Pictured.vkd").string().c_str())));
    ASSERT_EQ(archive->Open(), 0);
    EXPECT_TRUE(archive->HasFile(UWideString("Scenarios\\zvn1ve1s_dawn.jpg")));
    archive->Close();
    archive->Dereference();
    // Chosen again after another picture was picked, it shows its own.
    pictures->SetCurrentSelection(0);
    List(10)->ChangeSelectionIndex(0, false, false);
    Trigger(form, 10, 1003);
    ASSERT_EQ(pictures->GetCurrentSelection(line), 0);
    EXPECT_EQ(line, 1u);
}
