// The campaign editor's screen as the built data set makes it: a new
// campaign shown, scenarios added and ordered, the campaign saved, a new
// one started, the saved one chosen from the list and shown again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/editor/ZVCampaignEditorBehavior.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVUICampaignEditor.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIMainScreen.h"
#include "halvenmoor/screens/tests/BuiltFormsFixture.h"
#include "halvenmoor/uishell/ZVUIFError.h"
#include "halvenmoor/uishell/ZVUIFileComboBox.h"
#include "halvenmoor/scenario/ZVCampaign.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"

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
        // A scenario here is a file that starts with "scenario"; its media
        // and effect sounds are the test's.
        ZVCampaignEditorBehavior::Services().readScenario =
            [this](const std::string& path, ZVSMMediaStrings& media, std::unique_ptr<ZVScenarioManager>& scenario) {
                std::ifstream in(path, std::ios::binary);
                std::string word;
                if (!(in >> word) || word != "scenario") return false;
                const std::string name = fs::path(path).filename().string();
                if (const auto it = mMedia.find(name); it != mMedia.end()) media = it->second;
                if (const auto it = mEffectSounds.find(name); it != mEffectSounds.end()) {
                    scenario = std::make_unique<ZVScenarioManager>();
                    ZVSMEffect& e = *scenario->NewEffect(0);
                    e.mFamily = ZVSMEffect::kMedia;
                    e.mMediaKind = ZVSMEffect::kPlaySound;
                    e.mMediaName = it->second.c_str();
                }
                return true;
            };
        ZVCampaignEditorBehavior::Services().inGameArchive = [](const std::string& relative) {
            return relative == "Sounds\\shipped.mp3";
        };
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
        ZVCampaignEditorBehavior::Services() = ZVCampaignEditorServices();
        fs::remove_all(mRoot);
    }
    std::string LabelText(unsigned long index)
    {
        auto* label = dynamic_cast<UITextLabel*>(form->GetControl(index));
        UWideString text;
        if (label != nullptr && label->GetTextObject() != nullptr) label->GetTextObject()->GetUnparsedText(text);
        return label != nullptr ? std::string(static_cast<const char*>(text)) : std::string("no label");
    }
    void Lay(const std::string& relative)
    {
        fs::create_directories((mRoot / relative).parent_path());
        std::ofstream(mRoot / relative, std::ios::binary) << "bytes of " << relative;
    }
    // The message box on top, or null.
    ZVUIFError* TopMessage() { return dynamic_cast<ZVUIFError*>(manager->GetCurrentForm()); }
    void CloseMessage()
    {
        if (ZVUIFError* box = TopMessage()) box->GetOkButton()->ButtonUp();
        Cycles(6);
    }
    std::map<std::string, ZVSMMediaStrings> mMedia;
    std::map<std::string, std::string> mEffectSounds;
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

TEST_F(CampaignEditorScreen, ALockedCampaignOpensReadOnlyUntilItsPasswordIsTyped)
{
    manager->Pop(false);
    Cycles(2);
    Lay("Scenarios/Harbour.jpg");
    manager->Push(form, false);
    Cycles(3);
    Pick(14, 0);
    Press(190);
    Box(2)->SetText(UWideString("Locked"));
    Box(3)->SetText(UWideString("Ann/Bo"));
    Box(7)->SetText(UWideString("ann@example.org"));
    Box(11)->SetText(UWideString("Three days\nof rain"));
    Box(47)->SetText(UWideString("Brass"));
    dynamic_cast<ZVUIFileComboBox*>(form->GetControl(44))->SetCurrentSelection(1);
    Box(35)->SetText(UWideString("sesame"));
    Press(193);
    ASSERT_EQ(Lines(10), (std::vector<std::string>{"Locked"}));
    Press(202);
    UIEntityGroup* editing = form->GetEntityGroup(1);
    UIEntityGroup* readOnly = form->GetEntityGroup(2);
    ASSERT_NE(editing, nullptr);
    ASSERT_NE(readOnly, nullptr);
    EXPECT_TRUE(editing->GetIsEnabled());
    EXPECT_FALSE(readOnly->GetIsEnabled()) << "a new campaign shows no read-only view";
    List(10)->ChangeSelectionIndex(0, false, false);
    Trigger(form, 10, 1003);
    EXPECT_FALSE(editing->GetIsEnabled());
    EXPECT_TRUE(readOnly->GetIsEnabled());
    // The read-only view shows the campaign's texts as they are.
    EXPECT_EQ(LabelText(25), "Ann//Bo") << "the label's markup character is doubled";
    EXPECT_EQ(LabelText(26), "ann@example.org");
    EXPECT_EQ(LabelText(27), "Three days\nof rain") << "a line break is kept once";
    EXPECT_EQ(LabelText(45), "Harbour.jpg");
    EXPECT_EQ(LabelText(48), "Brass");
    std::vector<UIEntity*> inView;
    for (unsigned long i = 0; i < readOnly->GetEntityCount(); ++i) inView.push_back(readOnly->GetEntity(i));
    for (unsigned long label : {25ul, 26ul, 27ul, 45ul, 48ul})
        EXPECT_NE(std::find(inView.begin(), inView.end(), form->GetControl(label)), inView.end()) << label;
    Box(35)->SetText(UWideString("Sesame"));
    Trigger(form, 35, 1009);
    EXPECT_FALSE(editing->GetIsEnabled()) << "a wrong password never unlocks";
    EXPECT_TRUE(readOnly->GetIsEnabled());
    Box(35)->SetText(UWideString("sesame"));
    Trigger(form, 35, 1009);
    EXPECT_TRUE(editing->GetIsEnabled());
    EXPECT_FALSE(readOnly->GetIsEnabled());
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
    // Pictures of either case of the extension, each named as the folder
    // spells it; other files are not pictures.
    for (const char* name : {"Dawn.jpg", "river.JPG", "Notes.txt"})
        std::ofstream(mRoot / "Scenarios" / name, std::ios::binary) << "picture";
    manager->Push(form, false);
    Cycles(3);
    auto* pictures = dynamic_cast<ZVUIFileComboBox*>(form->GetControl(44));
    ASSERT_NE(pictures, nullptr);
    EXPECT_NE(pictures->GetDisplayMode(), 0u) << "shown, so that it takes the mouse";
    const std::vector<UWideString> entries = pictures->GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], ZVSETSText(20009));
    EXPECT_EQ(std::string(static_cast<const char*>(entries[1])), "Dawn");
    EXPECT_EQ(std::string(static_cast<const char*>(entries[2])), "river");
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
    EXPECT_EQ(std::string(static_cast<const char*>(opened.mBackgroundImage)), "Dawn.jpg");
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

// The files a campaign carries besides its scenarios: listed as scenarios
// join and leave (a file found nowhere named in a message when a scenario
// joins), and packed into its archive on saving, the game's own files and
// the missing ones left out.
TEST_F(CampaignEditorScreen, TheCampaignsFilesAreListedAndPackedIntoItsArchive)
{
    for (const char* f : {"Sounds/horn.mp3", "Scenarios/map.jpg", "Sounds/High/bell.wav", "Sounds/Low/bell.wav"}) Lay(f);
    auto media = [](const char* sound, const char* picture) {
        ZVSMMediaStrings m;
        m.mSound = sound;
        m.mPicture = picture;
        return m;
    };
    mMedia["ford.scn"] = media("horn", "map");
    mMedia["hill.scn"] = media("shipped", "gone"); // one of the game's own, and one found nowhere
    mEffectSounds["ford.scn"] = "bell";
    mEffectSounds["hill.scn"] = "shipped"; // the game's own: listed, not packed
    // "Bridge", "ford", "hill": ford joins first.
    Pick(14, 1);
    Press(190);
    EXPECT_EQ(manager->GetCurrentForm(), form) << "nothing is missing";
    // An effect's sound is listed as the effect names it, once for all its
    // files (both are packed); the scenarios themselves are in list 40.
    const std::vector<std::string> fordFiles = {"Sounds\\horn.mp3", "Scenarios\\map.jpg", "bell"};
    EXPECT_EQ(Lines(15), fordFiles);
    // hill joins: its picture is found nowhere, which the message names.
    Pick(14, 1);
    Press(190);
    ASSERT_EQ(Lines(40), (std::vector<std::string>{"ford", "hill"}));
    ZVUIFError* box = TopMessage();
    ASSERT_NE(box, nullptr);
    const std::string text = Text(box->GetMessageLabel());
    EXPECT_NE(text.find("Scenarios\\hill.scn"), std::string::npos) << text;
    EXPECT_NE(text.find("Scenarios\\gone.jpg"), std::string::npos) << text;
    EXPECT_EQ(text.find("shipped"), std::string::npos) << text;
    CloseMessage();
    std::vector<std::string> bothFiles = fordFiles;
    bothFiles.push_back("shipped");
    EXPECT_EQ(Lines(15), bothFiles);

    Box(2)->SetText(UWideString("Packed"));
    Press(193);
    Cycles(3);
    const fs::path archivePath = mRoot / "Campaigns" / "Packed.vkd";
    ASSERT_TRUE(fs::exists(archivePath)) << "what is missing does not stop the save";
    auto* archive = new FSArchive(FSFileSpec(UWideString(archivePath.string().c_str())));
    ASSERT_EQ(archive->Open(), 0);
    for (const char* member : {"Sounds\\zvn1ve1s_horn.mp3", "Scenarios\\zvn1ve1s_map.jpg", "Sounds\\High\\zvn1ve1s_bell.wav",
                               "Sounds\\Low\\zvn1ve1s_bell.wav", "Scenarios\\zvn1ve1s_ford.scn", "Scenarios\\zvn1ve1s_hill.scn"})
        EXPECT_TRUE(archive->HasFile(UWideString(member))) << member;
    for (const char* member : {"Sounds\\zvn1ve1s_shipped.mp3", "Scenarios\\zvn1ve1s_gone.jpg"})
        EXPECT_FALSE(archive->HasFile(UWideString(member))) << member;
    archive->Close();
    archive->Dereference();
    // Nothing made on the way stays in the data folder.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(mRoot / "Campaigns")) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, (std::vector<std::string>{"Packed.vkd"}));

    // Removing ford leaves hill's files: the sound the game ships.
    Pick(40, 0);
    Press(197);
    EXPECT_EQ(Lines(15), (std::vector<std::string>{"shipped"}));
}

// A campaign chosen from the list whose archive holds an older copy of a
// scenario than its file: one message names the campaign and the first
// such scenario by file name; an unchanged campaign opens without one.
TEST_F(CampaignEditorScreen, AScenarioChangedSinceItWasPackedIsNamedOnceWhenTheCampaignIsChosen)
{
    // "Bridge", "ford", "hill": hill joins first, then Bridge.
    Pick(14, 2);
    Press(190);
    Pick(14, 0);
    Press(190);
    ASSERT_EQ(Lines(40), (std::vector<std::string>{"hill", "Bridge"}));
    Box(2)->SetText(UWideString("Changed"));
    Press(193);
    Cycles(3);
    ASSERT_TRUE(fs::exists(mRoot / "Campaigns" / "Changed.vkd"));
    EXPECT_EQ(manager->GetCurrentForm(), form) << "a save just packed agrees with its files";
    Pick(10, 0);
    Trigger(form, 10, 1003);
    Cycles(3);
    EXPECT_EQ(manager->GetCurrentForm(), form) << "nothing changed";
    // The same length, other bytes: only the sum tells them apart.
    for (const char* name : {"hill.scn", "Bridge.SCN"})
        std::ofstream(mRoot / "Scenarios" / name, std::ios::binary | std::ios::trunc) << "scenario " << name << "!";
    std::ofstream(mRoot / "Scenarios" / "ford.scn", std::ios::binary | std::ios::trunc) << "scenario changed";
    Pick(10, 0);
    Trigger(form, 10, 1003);
    Cycles(3);
    ZVUIFError* box = TopMessage();
    ASSERT_NE(box, nullptr);
    const std::string text = Text(box->GetMessageLabel());
    EXPECT_EQ(text, static_cast<const char*>(
                        ZVTextNaming(ZVTextNaming(ZVSETSText(31847), "Changed"), "Bridge.SCN")))
        << text;
    CloseMessage();
    EXPECT_EQ(manager->GetCurrentForm(), form) << "one message for the campaign";
    EXPECT_EQ(Lines(40), (std::vector<std::string>{"hill", "Bridge"})) << "the campaign is shown all the same";
}

// A scenario that cannot be read saves nothing: the message names the
// campaign and the scenario, and the archive saved before stays as it was.
TEST_F(CampaignEditorScreen, ACampaignWhoseScenarioCannotBeReadIsNotSaved)
{
    Pick(14, 1);
    Press(190);
    Box(2)->SetText(UWideString("Kept"));
    Press(193);
    Cycles(3);
    const fs::path archivePath = mRoot / "Campaigns" / "Kept.vkd";
    ASSERT_TRUE(fs::exists(archivePath));
    const auto before = fs::file_size(archivePath);
    std::ofstream(mRoot / "Scenarios" / "ford.scn", std::ios::binary | std::ios::trunc) << "damaged";
    Box(11)->SetText(UWideString("Changed"));
    Press(193);
    ZVUIFError* box = TopMessage();
    ASSERT_NE(box, nullptr);
    const std::string text = Text(box->GetMessageLabel());
    EXPECT_NE(text.find("Kept"), std::string::npos) << text;
    EXPECT_NE(text.find("Scenarios\\ford.scn"), std::string::npos) << text;
    CloseMessage();
    EXPECT_EQ(fs::file_size(archivePath), before);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(mRoot / "Campaigns")) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, (std::vector<std::string>{"Kept.vkd"}));
}
