// A campaign made and played as a player does it on screen: Editors →
// Campaign editor, a new campaign of two scenarios of the scenario folder,
// its name and password typed, saved; back to the main menu, Single Player
// → the custom campaign → the campaign's selection → Start → the first
// scenario's briefing → Start; the scenario's trigger wins it, the question
// offers the next, Yes opens its briefing → Start; its win ends the
// campaign and the post-game screen stays. The progress file holds each
// win and the variables carried. Then the campaign editor opens the saved
// campaign read-only, and only its password typed unlocks it. Last, from
// the post-game screen back to the main menu, Single Player → the first
// built-in campaign button → the sample campaign's selection → Start: its
// first scenario is won by its trigger, the question offers the next, Yes
// opens its briefing, which the program's end closes.
//
// The two scenarios are the sample campaign's first two (won by their
// triggers after ten and fifteen seconds, the first setting the campaign
// variable the second reads), laid loose in the scenario folder under
// names of this run's own, and removed again with the campaign and the
// progress at the end.
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PlayHands.h"
#include "corvane/file/FSArchive.h"
#include "corvane/graphics/GEImageFile.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/editor/ZVCampaignEditorBehavior.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUITLObjectives.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVCampaign.h"
#include "halvenmoor/scenario/ZVCampaignProgress.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIInGameMenu.h"
#include "halvenmoor/screens/ZVUICampaign.h"
#include "halvenmoor/screens/ZVUIDecision.h"
#include "halvenmoor/screens/ZVUIMainScreen.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/uishell/ZVUIFileComboBox.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace screenhands;

namespace {

namespace fs = std::filesystem;

constexpr unsigned long kEditorsMenu = 9;
constexpr unsigned long kMainEditorsButton = 4;
constexpr unsigned long kCampaignEditorChoice = 0;
// The post-game screen's way back to the main menu.
constexpr unsigned long kPostGameExit = 41;
// The campaign editor's controls.
constexpr unsigned long kName = 2, kPassword = 35, kPicture = 44, kAvailable = 14, kScenarios = 40, kSaved = 10;
constexpr unsigned long kSaveButton = 17, kAddButton = 19, kMainMenuButton = 24;
// A message box's Yes and No.
constexpr unsigned long kBoxYes = 1, kBoxNo = 2;

// The archive keeps its members' names in small letters.
std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

UIControl* ControlOfCurrentForm(unsigned long index)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    return form != nullptr ? form->GetControl(index) : nullptr;
}

// The ids of the forms on the stack, bottom first.
std::vector<unsigned long> FormStack()
{
    std::vector<unsigned long> ids;
    UIManager* manager = gUIManager;
    if (manager == nullptr) return ids;
    manager->LockUIForCopyData();
    for (UIForm* form : manager->GetFormStack()) ids.push_back(form != nullptr ? form->GetFormID() : 0);
    manager->UnlockUIForCopyData();
    return ids;
}

std::string StackText()
{
    std::string text;
    for (unsigned long id : FormStack()) text += (text.empty() ? "" : " ") + std::to_string(long(id));
    return text;
}

std::string TextOf(unsigned long index)
{
    UIManager* manager = gUIManager;
    if (manager == nullptr) return {};
    manager->LockUIForCopyData();
    std::string text;
    if (auto* box = dynamic_cast<UIEditBox*>(ControlOfCurrentForm(index))) {
        UWideString all;
        box->GetAllText(all);
        text = static_cast<const char*>(all);
    }
    manager->UnlockUIForCopyData();
    return text;
}

// Every text of the current form's labels and boxes, for a failure's
// message.
std::string FormTexts()
{
    UIManager* manager = gUIManager;
    UIForm* form = manager != nullptr ? manager->GetCurrentForm() : nullptr;
    if (form == nullptr) return {};
    manager->LockUIForCopyData();
    std::string text;
    for (unsigned long i = 0; i < form->GetControlCount(); ++i) {
        UWideString all;
        if (auto* label = dynamic_cast<UITextLabel*>(form->GetControl(i)); label != nullptr && label->GetTextObject())
            label->GetTextObject()->GetUnparsedText(all);
        else if (auto* box = dynamic_cast<UIEditBox*>(form->GetControl(i)))
            box->GetAllText(all);
        if (all.GetLength() != 0) text += std::string(" [") + static_cast<const char*>(all) + "]";
    }
    manager->UnlockUIForCopyData();
    return text;
}

std::vector<std::string> LinesOf(unsigned long index)
{
    std::vector<std::string> out;
    UIManager* manager = gUIManager;
    if (manager == nullptr) return out;
    manager->LockUIForCopyData();
    std::vector<UWideString> lines;
    if (auto* list = dynamic_cast<UILBString*>(ControlOfCurrentForm(index))) list->GetDataArray(lines);
    manager->UnlockUIForCopyData();
    for (const UWideString& line : lines) out.push_back(static_cast<const char*>(line));
    return out;
}

long LineOf(unsigned long index, const std::string& text)
{
    const std::vector<std::string> lines = LinesOf(index);
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == text) return long(i);
    return -1;
}

bool SelectedLine(unsigned long index, unsigned long& line)
{
    auto* list = dynamic_cast<UILBString*>(ControlOfCurrentForm(index));
    return list != nullptr && list->GetCurrentSelection(line) == 0;
}

// Clicks the line of a list of the current form that shows the text until
// it is selected.
bool ClickLineOf(const Player& hands, unsigned long index, const std::string& text)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const long line = LineOf(index, text);
        auto* list = dynamic_cast<UILBString*>(ControlOfCurrentForm(index));
        if (line < 0 || list == nullptr) return false;
        const GERectangle r = list->GetTextRectangle();
        const long first = long(list->GetDisplayLine());
        if (line < first || line >= first + long(list->GetNumberLinesDisplayed())) {
            std::fprintf(stderr, "! line %ld of list %lu is not in view\n", line, index);
            return false;
        }
        const float y = r.GetTop() + float(list->GetLineHeight()) * (float(line - first) + 0.5f);
        hands.Focus();
        hands.Click(r.GetLeft() + 20.0f, y);
        unsigned long selected = 0;
        if (WaitFor(2, [&] { return SelectedLine(index, selected) && long(selected) == line; })) return true;
    }
    return false;
}

// Clicks an edit box, takes away what it holds (End, Shift+Home, Backspace)
// and types the text: the box holds exactly that text after.
bool TypeInto(const Player& hands, unsigned long index, const std::string& text)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        hands.Focus();
        if (!ClickControl(hands, index)) return false;
        Sleep(300);
        hands.Key(SDL_SCANCODE_END);
        Chord(hands, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_HOME);
        hands.Key(SDL_SCANCODE_BACKSPACE);
        Sleep(200);
        if (!TextOf(index).empty()) continue;
        hands.Type(text.c_str());
        if (WaitFor(3, [&] { return TextOf(index) == text; })) return true;
    }
    return TextOf(index) == text;
}

// Chooses a line of a combo box of the current form with the keys, as a
// player does it in a box that takes typing: a click into its text, Down
// opens the list, Down moves to the line, Enter takes it. The box shows
// that line after.
bool ChooseLine(const Player& hands, unsigned long control, unsigned long line)
{
    auto* combo = dynamic_cast<UIComboBox*>(ControlOfCurrentForm(control));
    if (combo == nullptr || combo->GetListBox() == nullptr) return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        hands.Focus();
        if (!ClickControl(hands, control)) return false;
        Sleep(300);
        hands.Key(SDL_SCANCODE_DOWN);
        if (!WaitFor(2, [&] { return combo->GetIsListBoxOpen(); })) continue;
        unsigned long at = 0;
        for (int step = 0; step < 20 && (combo->GetListBox()->GetCurrentSelection(at) != 0 || at < line); ++step)
            hands.Key(SDL_SCANCODE_DOWN);
        hands.Key(SDL_SCANCODE_RETURN);
        Sleep(300);
        unsigned long chosen = 0;
        if (combo->GetCurrentSelection(chosen) == 0 && chosen == line && !combo->GetIsListBoxOpen()) return true;
    }
    return false;
}

// The line of the picture box that shows the name; -1 without one.
long PictureLine(const std::string& name)
{
    auto* box = dynamic_cast<ZVUIFileComboBox*>(ControlOfCurrentForm(kPicture));
    if (box == nullptr) return -1;
    const std::vector<UWideString> entries = box->GetEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (Lower(static_cast<const char*>(entries[i])) == Lower(name)) return long(i);
    return -1;
}

// Clicks a control and waits for the form it opens.
bool ClickInto(const Player& hands, unsigned long index, unsigned long form, int seconds)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        hands.Focus();
        if (!ClickControl(hands, index)) return false;
        if (WaitForForm(form, attempt < 2 ? seconds / 3 : seconds)) return true;
    }
    return false;
}

// Whether a group of the campaign editor's controls is shown: 1 the
// editing controls, 2 the read-only view.
bool GroupEnabled(uint32_t id)
{
    UIManager* manager = gUIManager;
    UIForm* form = manager != nullptr ? manager->GetCurrentForm() : nullptr;
    if (form == nullptr || form->GetFormID() != kzvFormCampaignEditor) return false;
    manager->LockUIForCopyData();
    UIEntityGroup* group = form->GetEntityGroup(id);
    const bool enabled = group != nullptr && group->GetIsEnabled();
    manager->UnlockUIForCopyData();
    return enabled;
}
bool EditingEnabled() { return GroupEnabled(1); }

// The text of a label of the current form.
std::string LabelOf(unsigned long index)
{
    UIManager* manager = gUIManager;
    if (manager == nullptr) return {};
    manager->LockUIForCopyData();
    UWideString text;
    if (auto* label = dynamic_cast<UITextLabel*>(ControlOfCurrentForm(index)); label != nullptr && label->GetTextObject())
        label->GetTextObject()->GetUnparsedText(text);
    manager->UnlockUIForCopyData();
    return static_cast<const char*>(text);
}

// Whether the in-game form's objectives list shows the local player's
// objective of that text.
bool ObjectiveListed(const std::string& text)
{
    std::vector<ZVObjectiveEntry> objectives;
    {
        TSReadWriteLock* lock = gWorld.GetLock();
        if (lock != nullptr) lock->ReadLock();
        if (const auto& local = ZVGetObjectiveServices().localObjectives) local(objectives);
        if (lock != nullptr) lock->ReadUnlock();
    }
    int32_t wanted = -1;
    for (const ZVObjectiveEntry& entry : objectives)
        if (static_cast<const char*>(entry.mText) == text) wanted = entry.mObjective;
    UIManager* manager = gUIManager;
    if (wanted < 0 || manager == nullptr) return false;
    manager->LockUIForCopyData();
    bool shown = false;
    UIForm* form = manager->GetFormByID(kInGame);
    if (auto* list = form != nullptr ? dynamic_cast<ZVUITLObjectives*>(form->GetControl(kzvMainGameObjectivesControl)) : nullptr;
        list != nullptr && list->GetDisplayMode() != 0)
        for (unsigned long line = 0; line < list->GetLineCount() && !shown; ++line)
            shown = list->GetLineObjective(line) == wanted;
    manager->UnlockUIForCopyData();
    return shown;
}

uint32_t GameOverState()
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    const ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    const uint32_t state = scenario != nullptr ? scenario->mGameOverState : 0;
    if (lock != nullptr) lock->ReadUnlock();
    return state;
}

UWideString RunningScenarioFile()
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    const UWideString file = gWorld.mGameOptions.mCampaignScenarioFile;
    if (lock != nullptr) lock->ReadUnlock();
    return file;
}

UWideString RunningCampaign()
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    const UWideString name = gWorld.mGameOptions.mCampaignName;
    if (lock != nullptr) lock->ReadUnlock();
    return name;
}

// What the progress file held at a point of the play.
struct Seen {
    std::vector<std::string> completed;
    std::vector<std::vector<uint32_t>> variables;
};

Seen ReadProgress(const UWideString& profile, const UWideString& campaign, std::string* file = nullptr)
{
    Seen seen;
    std::string folder;
    uint32_t checksum = 0;
    if (!ZVFindCampaignProgress(profile, campaign, folder, checksum)) return seen;
    if (file != nullptr) *file = ZVCampaignProgress::GetFilePath(folder, campaign, checksum);
    ZVCampaignProgress progress;
    if (progress.Load(folder, campaign, checksum) != 0) return seen;
    for (const UWideString& s : progress.mCompletedScenarios) seen.completed.push_back(static_cast<const char*>(s));
    seen.variables = progress.mScenarioVariables;
    return seen;
}

// One won scenario of the campaign as the player sees it: the briefing's
// Start, the game, the trigger's win, and the question that follows (the
// next scenario) or the post-game screen (after the last).
struct Played {
    std::string briefingStack, questionStack, endStack;
    uint32_t gameOver = 0;
    std::string file;
    Seen progress;
    std::string progressFile;
};

// shoot, where given, keeps a picture at each step the player looks at
// (the briefing, the game, the question or the post-game screen); during,
// where given, plays the part of the game before its win (false: a step
// failed).
bool PlayScenario(const Player& hands, const StepLog& step, bool briefing, bool last, const UWideString& profile,
                  const UWideString& campaign, Played& played,
                  const std::function<void(const std::string&)>& shoot = nullptr,
                  const std::function<bool()>& during = nullptr)
{
    const auto shot = [&](const char* what) {
        if (shoot) shoot(what);
    };
    // The selection's Start goes into the first scenario at once; the
    // scenarios offered after a win open their briefing first.
    if (briefing) {
        if (!step(WaitFor(120, [] { return CurrentForm() == kzvFormBriefing || CurrentForm() == kMessageBox; }) &&
                      WaitForForm(kzvFormBriefing, 5),
                  "briefing")) {
            std::fprintf(stderr, "! the screen shows:%s\n", FormTexts().c_str());
            return false;
        }
        played.briefingStack = StackText();
        shot("briefing");
        if (!step(ClickInto(hands, kzvBriefingStartButton, kInGame, 150), "in game")) return false;
    } else if (!step(WaitForForm(kInGame, 150), "in game")) {
        return false;
    }
    played.file = static_cast<const char*>(RunningScenarioFile());
    shot("in-game");
    if (during && !during()) return false;
    // The trigger wins the scenario after some seconds of play.
    if (!step(WaitFor(120, [] { return GameOverState() != 0; }), "won by the trigger")) return false;
    played.gameOver = GameOverState();
    if (last) {
        // The last win asks nothing: the player leaves the game from its
        // menu for the post-game screen.
        Sleep(2000);
        played.questionStack = StackText();
        played.progress = ReadProgress(profile, campaign, &played.progressFile);
        if (!step(OpenInGameMenu(hands), "in-game menu")) return false;
        if (!step(ClickInto(hands, kzvMenuLeave, kMessageBox, 30), "leave question")) return false;
        if (!step(ClickControl(hands, kBoxYes) && WaitForForm(kzvFormPostGame, 90), "post-game screen")) return false;
        Sleep(1500);
        played.endStack = StackText();
        if (!step(CurrentForm() == kzvFormPostGame, "the post-game screen stays")) return false;
        shot("post-game");
        return true;
    }
    if (!step(WaitForForm(kMessageBox, 90), "next scenario question")) return false;
    played.questionStack = StackText();
    shot("next-question");
    played.progress = ReadProgress(profile, campaign, &played.progressFile);
    return step(ClickControl(hands, kBoxYes), "yes to the next");
}

fs::path UniqueName(const char* stem) { return std::string(stem) + std::to_string(::getpid() % 100000); }

} // namespace

TEST(CampaignOnScreen, ACampaignMadeInTheEditorIsPlayedFromTheMenuToItsEndAndOpensLockedAgain)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("campaign-on-screen");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [] { return true; };

    // The sample campaign's first two scenarios, loose in the scenario
    // folder under this run's names.
    const fs::path data = fs::path(game) / "data";
    const fs::path unpacked = fs::path(profile) / "unpacked";
    fs::create_directories(unpacked);
    const std::string road = UniqueName("OnScreenRoad").string(), gate = UniqueName("OnScreenGate").string();
    const std::string campaignName = UniqueName("OnScreenCampaign").string();
    const std::string picture = UniqueName("OnScreenPicture").string();
    {
        // The campaign's background: a picture of its own in the scenario
        // folder.
        GEImage image(64, 48, false);
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x) image.At(x, y) = GEImagePixel(40 + 3 * x, 90, 160 - 2 * y, 255);
        std::vector<uint8_t> jpeg;
        ASSERT_EQ(GEImageFile::EncodeJPEG(image, jpeg), 0);
        std::ofstream(data / "Scenarios" / (picture + ".jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    }
    const std::string password = "Brass7";
    const fs::path archivePath = data / "Campaigns" / (campaignName + ".vkd");
    const auto member = [&](const std::string& name) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(unpacked, ec), end; !ec && it != end; it.increment(ec))
            if (Lower(it->path().filename().string()) == Lower(ZVCampaign::kMemberPrefix + name)) return it->path();
        return fs::path();
    };
    fs::remove(archivePath);
    // What the run lays into the shared program folder goes again however
    // the test ends: the scenarios, the campaign, the progress file.
    std::string progressFile, sampleProgressFile;
    struct Cleanup {
        std::function<void()> clean;
        ~Cleanup() { clean(); }
    } cleanup{[&] {
        // A failure shows the notices the program and the steps logged.
        if (::testing::Test::HasFailure()) {
            std::istringstream lines(ReadAll(profile + "/game.log"));
            for (std::string line; std::getline(lines, line);)
                if (line.rfind("! ", 0) == 0) std::printf("%s\n", line.c_str());
        }
        std::error_code ec;
        fs::remove(data / "Scenarios" / (road + ".scn"), ec);
        fs::remove(data / "Scenarios" / (gate + ".scn"), ec);
        fs::remove(archivePath, ec);
        fs::remove(data / "Scenarios" / (picture + ".jpg"), ec);
        if (!progressFile.empty()) fs::remove(progressFile, ec);
        if (!sampleProgressFile.empty()) fs::remove(sampleProgressFile, ec);
        fs::remove_all(profile, ec);
    }};

    std::string failure;
    std::vector<std::string> reached;
    std::vector<std::string> editorLines;
    bool savedThere = false, pictureShown = false, pictureInside = false;
    std::string selectionStack;
    Played first, second;
    UWideString playerName;
    struct {
        std::string name;
        std::vector<std::string> scenarios, scenariosAfterAdd;
        bool lockedOnOpen = false, lockedWithWrong = false, unlocked = false, readOnlyShown = false;
        std::string pictureLabel;
    } reopened;
    std::string pictureEntry;
    unsigned long pictureLineHeight = 0;
    bool pickScreen = false;
    struct {
        std::string selectionStack, campaign, briefingStack, briefingTexts;
        Played first;
        bool nextBriefing = false;
    } sample;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        // The program's file system reads the sample campaign's archive.
        {
            auto* archive = new FSArchive(FSFileSpec(UWideString((data / "Campaigns" / "Brasshelm.vkd").string().c_str())));
            const bool unpackedAll = archive->Open() == 0 &&
                                     archive->ExtractAll(FSFileSpec(UWideString((unpacked.string() + "/").c_str()))) == 0;
            archive->Close();
            archive->Dereference();
            if (!step(unpackedAll, "sample scenarios unpacked")) return;
            std::error_code copied;
            for (const auto& [from, to] : {std::pair{"Brasshelm1.scn", road}, std::pair{"Brasshelm2.scn", gate}}) {
                const fs::path source = member(from);
                if (!source.empty())
                    fs::copy_file(source, data / "Scenarios" / (to + ".scn"), fs::copy_options::overwrite_existing, copied);
                if (!step(!source.empty() && !copied, "a sample scenario laid loose")) return;
            }
        }
        hands.Focus();
        if (!step(ClickInto(hands, kMainEditorsButton, kEditorsMenu, 30), "editors menu")) return;
        if (!step(ClickInto(hands, kCampaignEditorChoice, kzvFormCampaignEditor, 30), "campaign editor")) return;
        // The new campaign: the two scenarios added in play order, a name
        // and a password, saved.
        if (!step(ClickLineOf(hands, kAvailable, road) && ClickInto(hands, kAddButton, kzvFormCampaignEditor, 5),
                  "first scenario added"))
            return;
        if (!step(ClickLineOf(hands, kAvailable, gate) && ClickInto(hands, kAddButton, kzvFormCampaignEditor, 5),
                  "second scenario added"))
            return;
        editorLines = LinesOf(kScenarios);
        if (!step(TypeInto(hands, kName, campaignName), "name typed")) return;
        if (!step(TypeInto(hands, kPassword, password), "password typed")) return;
        if (auto* box = dynamic_cast<ZVUIFileComboBox*>(ControlOfCurrentForm(kPicture)); box != nullptr && PictureLine(picture) > 0) {
            pictureEntry = static_cast<const char*>(box->GetEntries()[size_t(PictureLine(picture))]);
            pictureLineHeight = box->GetListBox() != nullptr ? box->GetListBox()->GetLineHeight() : 0;
        }
        if (!step(PictureLine(picture) > 0 && ChooseLine(hands, kPicture, static_cast<unsigned long>(PictureLine(picture))),
                  "picture chosen")) {
            auto* combo = dynamic_cast<UIComboBox*>(ControlOfCurrentForm(kPicture));
            float x = 0, y = 0;
            ControlCentre(kPicture, x, y);
            std::string shown;
            if (auto* box = dynamic_cast<ZVUIFileComboBox*>(combo))
                for (const UWideString& e : box->GetEntries()) shown += std::string(" [") + static_cast<const char*>(e) + "]";
            std::fprintf(stderr, "! picture line %ld, box %p at %.0f %.0f open %d:%s\n", PictureLine(picture),
                         static_cast<void*>(combo), x, y, combo != nullptr && combo->GetIsListBoxOpen(), shown.c_str());
            return;
        }
        if (!step(ClickControl(hands, kSaveButton), "save")) return;
        savedThere = WaitFor(30, [&] { return fs::exists(archivePath) && LineOf(kSaved, campaignName) >= 0; });
        if (!step(savedThere, "saved")) return;
        {
            auto* archive = new FSArchive(FSFileSpec(UWideString(archivePath.string().c_str())));
            pictureInside = archive->Open() == 0 &&
                            archive->HasFile(UWideString(("Scenarios\\" + std::string(ZVCampaign::kMemberPrefix) + picture + ".jpg").c_str()));
            archive->Close();
            archive->Dereference();
        }
        WaitForForm(kzvFormCampaignEditor, 20);
        if (!step(ClickInto(hands, kMainMenuButton, kEditorsMenu, 30), "back to the editors menu")) return;

        // Opened again, the saved campaign shows read-only until its
        // password is typed; a wrong one leaves it so.
        if (!step(ClickInto(hands, kCampaignEditorChoice, kzvFormCampaignEditor, 30), "campaign editor again")) return;
        if (!step(ClickLineOf(hands, kSaved, campaignName) &&
                      WaitFor(10, [&] { return TextOf(kName) == campaignName; }),
                  "the saved campaign opened"))
            return;
        Sleep(500);
        reopened.name = TextOf(kName);
        reopened.scenarios = LinesOf(kScenarios);
        reopened.lockedOnOpen = !EditingEnabled();
        reopened.readOnlyShown = GroupEnabled(2);
        reopened.pictureLabel = LabelOf(45);
        // The Add button belongs to the editing controls: a click adds
        // nothing while the campaign is locked.
        ClickLineOf(hands, kAvailable, LinesOf(kAvailable).empty() ? std::string() : LinesOf(kAvailable).front());
        ClickControl(hands, kAddButton);
        Sleep(500);
        reopened.scenariosAfterAdd = LinesOf(kScenarios);
        if (!step(TypeInto(hands, kPassword, "brass7"), "a wrong password typed")) return;
        hands.Key(SDL_SCANCODE_RETURN);
        Sleep(800);
        reopened.lockedWithWrong = !EditingEnabled();
        if (!step(TypeInto(hands, kPassword, password), "the password typed")) return;
        hands.Key(SDL_SCANCODE_RETURN);
        reopened.unlocked = WaitFor(5, [] { return EditingEnabled(); });
        if (!step(reopened.unlocked, "unlocked")) return;
        // Leaving asks whether to save the unlocked campaign: No.
        if (!step(ClickInto(hands, kMainMenuButton, kMessageBox, 30), "save question")) return;
        if (!step(ClickInto(hands, kBoxNo, kEditorsMenu, 30), "back to the editors menu again")) return;
        if (!step(ClickInto(hands, 3, kMainMenu, 30), "main menu again")) return;

        // The campaign from the single-player screen.
        if (!step(ClickInto(hands, 0, kSinglePlayer, 30), "single player")) return;
        // The pick-campaign screen opens over it, and its back button leads back.
        pickScreen = ClickInto(hands, kzvSinglePlayerPickCampaign, kzvFormPickCampaign, 30);
        if (!step(pickScreen && ClickInto(hands, 6, kSinglePlayer, 30), "the pick-campaign screen and back")) return;
        if (!step(ClickInto(hands, kzvSinglePlayerCustomCampaign, kzvFormCustomCampaign, 30), "custom campaigns"))
            return;
        if (!step(ClickLineOf(hands, kzvCustomCampaignList, campaignName), "the campaign chosen")) return;
        if (!step(ClickInto(hands, kzvCustomCampaignOk, kzvFormCampaignScenarios, 30), "campaign selection")) return;
        selectionStack = StackText();
        pictureShown = WaitFor(5, [] {
            UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
            return form != nullptr && form->GetBackgroundByID(0xFFFFFFFEul) != nullptr;
        });
        playerName = gRegistrySettings.mPlayerName;
        if (!step(ClickControl(hands, kzvCampaignStart), "start")) return;
        const UWideString campaign(campaignName.c_str());
        if (!PlayScenario(hands, step, false, false, playerName, campaign, first)) return;
        if (!PlayScenario(hands, step, true, true, playerName, campaign, second)) return;

        // The sample campaign from its own button of the single-player
        // screen: its selection, Start, its first scenario in play.
        if (!step(ClickInto(hands, kPostGameExit, kMainMenu, 60), "back to the main menu")) return;
        if (!step(ClickInto(hands, 0, kSinglePlayer, 30), "single player once more")) return;
        if (!step(ClickInto(hands, kzvSinglePlayerCampaignButtons[0], kzvFormCampaignScenarios, 30),
                  "the sample campaign's selection"))
            return;
        sample.selectionStack = StackText();
        if (!step(ClickControl(hands, kzvCampaignStart), "the sample campaign started")) return;
        if (!step(WaitForForm(kInGame, 150), "the sample campaign in game")) return;
        sample.campaign = static_cast<const char*>(RunningCampaign());
        if (!PlayScenario(hands, step, false, false, playerName, UWideString("Brasshelm"), sample.first)) return;
        sample.nextBriefing = step(WaitForForm(kzvFormBriefing, 120), "the sample campaign's second briefing");
        sample.briefingStack = StackText();
        sample.briefingTexts = FormTexts();
    });
    const int result = RunStagedProgram(game, profile + "/game.log", 300, stop, driver);
    progressFile = !second.progressFile.empty() ? second.progressFile : first.progressFile;
    sampleProgressFile = sample.first.progressFile;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    for (const std::string& r : reached) std::fprintf(stderr, "reached: %s\n", r.c_str());
    EXPECT_EQ(editorLines, (std::vector<std::string>{road, gate}));
    EXPECT_TRUE(savedThere);
    // The archive carries the chosen picture, which the campaign's
    // selection shows in place of its scene.
    {
        ZVCampaign saved;
        uint32_t error = 0;
        UWideString missing;
        EXPECT_TRUE(saved.Open(archivePath.string(), error, missing, [](const UWideString&) { return true; })) << error;
        // (The folder's names are listed in small letters.)
        EXPECT_EQ(Lower(static_cast<const char*>(saved.mBackgroundImage)), Lower(picture + ".jpg"));
        EXPECT_FALSE(saved.mPassword.GetLength() == 0) << "saved with its password";
    }
    EXPECT_TRUE(pictureInside) << "the picture travels inside the archive";
    EXPECT_TRUE(pictureShown);
    EXPECT_EQ(reopened.name, campaignName);
    EXPECT_EQ(reopened.scenarios, (std::vector<std::string>{road, gate}));
    EXPECT_TRUE(reopened.lockedOnOpen) << "a campaign with a password opens read-only";
    EXPECT_TRUE(reopened.readOnlyShown);
    EXPECT_EQ(pictureEntry, picture) << "the picture is listed as the folder spells it";
    EXPECT_GT(pictureLineHeight, 8u) << "the picture list's lines are as high as the password box's text";
    EXPECT_EQ(reopened.pictureLabel, picture + ".jpg");
    EXPECT_TRUE(pickScreen);
    EXPECT_EQ(reopened.scenariosAfterAdd, reopened.scenarios) << "nothing is added while locked";
    EXPECT_TRUE(reopened.lockedWithWrong) << "a wrong password never unlocks";
    EXPECT_TRUE(reopened.unlocked);
    // The selection stands over the menus; the question over the won game;
    // the next briefing alone (no ended game under it); the post-game
    // screen stays.
    EXPECT_EQ(selectionStack, "12 6 33");
    EXPECT_EQ(first.gameOver, 1u);
    EXPECT_EQ(first.questionStack.substr(first.questionStack.find_last_of(' ') + 1), std::to_string(long(kMessageBox)));
    ASSERT_EQ(first.progress.completed, (std::vector<std::string>{road}));
    ASSERT_EQ(first.progress.variables.size(), 1u);
    ASSERT_FALSE(first.progress.variables[0].empty());
    EXPECT_EQ(first.progress.variables[0][0], 7u) << "the wagons the first scenario counted";
    EXPECT_EQ(second.briefingStack, "12 6 33 19");
    EXPECT_NE(second.file.find(gate), std::string::npos) << second.file;
    EXPECT_EQ(second.gameOver, 1u);
    EXPECT_EQ(second.questionStack, "12 6 33 11") << "no question after the last scenario";
    EXPECT_EQ(second.progress.completed, (std::vector<std::string>{road, gate}));
    ASSERT_EQ(second.progress.variables.size(), 2u);
    ASSERT_FALSE(second.progress.variables[1].empty());
    EXPECT_EQ(second.progress.variables[1][0], 7u) << "carried through the second scenario";
    EXPECT_EQ(second.endStack.substr(second.endStack.find_last_of(' ') + 1), std::to_string(kzvFormPostGame));
    // The first built-in campaign button plays the sample campaign from its
    // first scenario.
    EXPECT_EQ(sample.selectionStack, "12 6 33");
    EXPECT_EQ(sample.campaign, "Brasshelm");
    EXPECT_NE(Lower(sample.first.file).find("brasshelm1"), std::string::npos) << sample.first.file;
    EXPECT_EQ(sample.first.gameOver, 1u);
    EXPECT_EQ(sample.first.progress.completed.size(), 1u) << "the win is kept";
    EXPECT_TRUE(sample.nextBriefing) << "Yes to the question opens the next scenario's briefing";
    EXPECT_EQ(sample.briefingStack, "12 6 33 19") << sample.briefingTexts;
    ExpectNoErrorInTheLog(profile + "/game.log");

}

// The sample campaign whole, from its own button of the single-player
// screen: its first scenario won by its trigger, Yes to the question, the
// second's briefing and Start, its objective shown once the variable the
// first carried unlocks it, its win, Yes, the third's briefing and
// Start; the third's question put in its decision dialog is answered by a
// click (peace with the hill folk), its count runs out and wins it; the
// player leaves for the post-game screen. The progress file holds the three
// wins. A picture is kept at each step the player looks at
// ("campaign-sample-NAME.bmp" in the build's test folder) and held against
// its reference (made by scripts/make-reference-shots; the third
// scenario's opening flight over the town has none). It runs in the
// Release build of check-builds.
TEST(CampaignOnScreen, TheSampleCampaignsThreeScenariosArePlayedFromItsButtonWithAPictureAtEachStep)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("campaign-sample-on-screen");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [] { return true; };
    const UWideString campaign("Brasshelm");
    std::string progressFile;
    struct Cleanup {
        std::function<void()> clean;
        ~Cleanup() { clean(); }
    } cleanup{[&] {
        if (::testing::Test::HasFailure()) {
            std::istringstream lines(ReadAll(profile + "/game.log"));
            for (std::string line; std::getline(lines, line);)
                if (line.rfind("! ", 0) == 0) std::printf("%s\n", line.c_str());
        }
        std::error_code ec;
        if (!progressFile.empty()) fs::remove(progressFile, ec);
        fs::remove_all(profile, ec);
    }};
    for (const auto& old : fs::directory_iterator(fs::current_path()))
        if (old.path().filename().string().rfind("campaign-sample-", 0) == 0 && old.path().extension() == ".bmp")
            fs::remove(old.path());

    // A picture may differ from its reference in a few lines of text or
    // chat (a line is some 0.3 % of the pixels) and the rasterizer's noise,
    // not in a form over the game (the question over the first scenario's
    // view differs from the view alone in some 9 %).
    constexpr int kLargest = 48;
    constexpr double kShare = 0.05;
    std::vector<std::string> kept, unlike;
    std::string failure;
    std::vector<std::string> reached;
    std::string selectionStack, decisionStack;
    Played played[3];
    bool decisionShown = false, answered = false, objectiveShown = false;
    int32_t stanceAfter = -1;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        ShotsInto(profile);
        int taken = 0;
        const auto shoot = [&](const std::string& name) {
            const fs::path path = fs::current_path() / ("campaign-sample-" + name + ".bmp");
            // A form just opened may still be drawing: one unlike take is
            // taken again.
            for (int take = 0; take < 2; ++take) {
                Sleep(1500);
                const std::vector<char> shot = Screenshot(profile, taken++);
                if (shot.empty()) {
                    unlike.push_back(name + ": no picture");
                    return;
                }
                std::ofstream(path, std::ios::binary).write(shot.data(), std::streamsize(shot.size()));
                if (take == 0) kept.push_back(path.filename().string());
                std::string said;
                if (ShotLikeItsReference(path, kLargest, kShare, said)) return;
                if (take == 1) unlike.push_back(path.filename().string() + " is not like its reference: " + said);
            }
        };
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        // No progress of an earlier run: the campaign starts at its first
        // scenario.
        {
            std::string folder;
            uint32_t checksum = 0;
            if (ZVFindCampaignProgress(gRegistrySettings.mPlayerName, campaign, folder, checksum)) {
                std::error_code ec;
                fs::remove(ZVCampaignProgress::GetFilePath(folder, campaign, checksum), ec);
            }
        }
        shoot("main-menu");
        if (!step(ClickInto(hands, 0, kSinglePlayer, 30), "single player")) return;
        shoot("single-player");
        if (!step(ClickInto(hands, kzvSinglePlayerCampaignButtons[0], kzvFormCampaignScenarios, 30),
                  "the sample campaign's selection"))
            return;
        selectionStack = StackText();
        shoot("selection");
        if (!step(ClickControl(hands, kzvCampaignStart), "the sample campaign started")) return;
        const UWideString playerName = gRegistrySettings.mPlayerName;
        for (int n = 0; n < 3; ++n) {
            const std::string prefix = "scenario" + std::to_string(n + 1) + "-";
            const auto scenarioShot = [&](const std::string& what) { shoot(prefix + what); };
            // The third scenario's question: its decision dialog over the
            // game, answered by a click on its first answer.
            const auto decide = [&] {
                if (!step(WaitForForm(kzvFormDecision, 120), "the decision dialog")) return false;
                decisionShown = true;
                decisionStack = StackText();
                shoot("scenario3-decision");
                answered = step(ClickControl(hands, kzvDecisionFirstOption) && WaitForForm(kInGame, 30), "decision answered");
                // The answer's effect makes peace with the hill folk.
                WaitFor(20, [&] {
                    TSReadWriteLock* lock = gWorld.GetLock();
                    if (lock != nullptr) lock->ReadLock();
                    if (auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1))) stanceAfter = player->GetStance(2);
                    if (lock != nullptr) lock->ReadUnlock();
                    return stanceAfter == 0;
                });
                return answered;
            };
            // The second scenario's objective, which the wagons the first
            // counted (the campaign variable carried) unlock, in the
            // objectives list over the game.
            const auto objective = [&] {
                objectiveShown = WaitFor(30, [] { return ObjectiveListed("Raise the brass gate"); });
                if (!step(objectiveShown, "the objective the wagons unlock")) return false;
                shoot("scenario2-objective");
                return true;
            };
            std::function<bool()> during;
            if (n == 1) during = objective;
            if (n == 2) during = decide;
            if (!PlayScenario(hands, step, n > 0, n == 2, playerName, campaign, played[n], scenarioShot, during))
                return;
        }
    });
    const int result = RunStagedProgram(game, profile + "/game.log", 540, stop, driver);
    for (const Played& p : played)
        if (!p.progressFile.empty()) progressFile = p.progressFile;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    for (const std::string& r : reached) std::fprintf(stderr, "reached: %s\n", r.c_str());
    EXPECT_EQ(selectionStack, "12 6 33");
    const char* files[3] = {"brasshelm1", "brasshelm2", "brasshelm3"};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(files[n]);
        EXPECT_NE(Lower(played[n].file).find(files[n]), std::string::npos) << played[n].file;
        EXPECT_EQ(played[n].gameOver, 1u);
        EXPECT_EQ(played[n].progress.completed.size(), size_t(n + 1)) << "each win is kept";
    }
    EXPECT_EQ(played[1].briefingStack, "12 6 33 19");
    EXPECT_EQ(played[2].briefingStack, "12 6 33 19");
    EXPECT_EQ(played[2].questionStack, "12 6 33 11") << "no question after the last scenario";
    ASSERT_FALSE(played[1].progress.variables.empty());
    ASSERT_FALSE(played[1].progress.variables[0].empty());
    EXPECT_EQ(played[1].progress.variables[0][0], 7u) << "the wagons the first scenario counted";
    EXPECT_TRUE(objectiveShown) << "the carried variable unlocks the second scenario's objective";
    EXPECT_TRUE(decisionShown);
    EXPECT_EQ(decisionStack.substr(decisionStack.find_last_of(' ') + 1), std::to_string(kzvFormDecision));
    EXPECT_TRUE(answered);
    EXPECT_EQ(stanceAfter, 0) << "the answer clicked made peace with the hill folk";
    EXPECT_EQ(played[2].endStack.substr(played[2].endStack.find_last_of(' ') + 1), std::to_string(kzvFormPostGame));
    // A picture at every step looked at, each like its reference.
    const std::vector<std::string> steps{
        "main-menu", "single-player", "selection", "scenario1-in-game", "scenario1-next-question",
        "scenario2-briefing", "scenario2-in-game", "scenario2-objective", "scenario2-next-question", "scenario3-briefing",
        "scenario3-in-game", "scenario3-decision", "scenario3-post-game"};
    for (const std::string& name : steps)
        EXPECT_NE(std::find(kept.begin(), kept.end(), "campaign-sample-" + name + ".bmp"), kept.end()) << name;
    for (const std::string& fault : unlike) ADD_FAILURE() << fault;
    ExpectNoErrorInTheLog(profile + "/game.log");
}
