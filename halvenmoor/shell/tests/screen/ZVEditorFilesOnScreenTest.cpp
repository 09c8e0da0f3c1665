// Damaged files opened through the editor's own screens and keys: a cut,
// an overlong and an out-of-range player kind's scenario through the load
// screen, a garbage "ScenarioTriggers.scn" through Ctrl+L and the sample's
// damaged elevation maps (0 by 0, a negative size, a cut height file)
// through the map page's Create Map, two text files with
// bad headers through the instructions page's Import. Each shows a message
// that names what it could not read; the editor keeps its world and its
// page, and a quick save made after them all holds what the one made
// before them held. A cut campaign archive is refused the same way in the
// campaign editor.
// The files are made from good ones (the editor's own first quick save, the
// sample campaign) in a copy of the program folder inside the test's
// profile; the staged folder is left as it was. Needs a display (Xvfb in
// the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "OnScreenTest.h"
#include "PlayHands.h"
#include "EditorHands.h"
#include "ScreenHands.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIEditBox.h"
#include "halvenmoor/editor/ZVSEInstructions.h"
#include "halvenmoor/editor/ZVUIFSEMap.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/shell/tests/SavedChunks.h"
#include "halvenmoor/shell/tests/SavedHeader.h"
#include "halvenmoor/uishell/ZVUIFError.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"

using namespace screenhands;

namespace {

namespace fs = std::filesystem;

constexpr unsigned long kEditorsMenu = 9;
constexpr unsigned long kMainEditorsButton = 4;
constexpr unsigned long kScenarioEditorChoice = 1;
constexpr unsigned long kBoxNo = 2;
// The load screen, its load and cancel buttons (by id).
constexpr unsigned long kLoadScreen = 4;
constexpr unsigned long kLoadButton = 413;
constexpr unsigned long kLoadCancel = 415;

using savedchunks::ChunksOf;
using savedchunks::SavedChunk;

ZVUIFScenarioEditor* Editor()
{
    return gUIManager != nullptr ? dynamic_cast<ZVUIFScenarioEditor*>(gUIManager->mEditorForm) : nullptr;
}

ZVUIFError* MessageBox()
{
    return gUIManager != nullptr ? dynamic_cast<ZVUIFError*>(gUIManager->GetCurrentForm()) : nullptr;
}

bool CentreOfId(unsigned long id, float& x, float& y)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    UIControl* control = form != nullptr ? form->GetControlById(id) : nullptr;
    if (control == nullptr) return false;
    const GERectangle& r = control->GetRectangle();
    x = (r.GetLeft() + r.GetRight()) * 0.5f;
    y = (r.GetTop() + r.GetBottom()) * 0.5f;
    return true;
}

bool ClickId(const Player& hands, unsigned long id)
{
    float x = 0, y = 0;
    return CentreOfId(id, x, y) && hands.Click(x, y);
}

// Opens a combo box of the current form (by id) and clicks its line of
// that name; true once the line is chosen.
bool PickComboLine(const Player& hands, unsigned long id, const std::string& name)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    auto* combo = dynamic_cast<UIComboBox*>(form != nullptr ? form->GetControlById(id) : nullptr);
    UILBString* list = combo != nullptr ? combo->GetListBox() : nullptr;
    if (list == nullptr) return false;
    long wanted = -1;
    for (unsigned long line = 0; line < list->GetNumLines() && wanted < 0; ++line) {
        UWideString text;
        list->GetData(text, line);
        if (name == static_cast<const char*>(text)) wanted = long(line);
    }
    if (wanted < 0) return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!ClickId(hands, id) || !WaitFor(5, [&] { return combo->GetIsListBoxOpen(); })) continue;
        const long shown = wanted - long(list->GetDisplayLine());
        if (shown < 0 || shown >= long(list->GetNumberLinesDisplayed())) return false;
        const GERectangle& r = list->GetTextRectangle();
        const float h = float(list->GetLineHeight());
        if (!hands.Click((r.GetLeft() + r.GetRight()) * 0.5f, r.GetTop() + float(shown) * h + h * 0.5f)) return false;
        unsigned long chosen = 0;
        if (WaitFor(5, [&] { return combo->GetCurrentSelection(chosen) == 0 && long(chosen) == wanted; })) return true;
    }
    return false;
}

// A copy of the program folder that the test may write into: every entry
// a link to the staged one but the scenarios' and campaigns' folders,
// whose files are copied (the elevation maps stay linked).
std::string ProgramCopy(const char* game, const std::string& profile)
{
    std::error_code error;
    const fs::path from(game), to = fs::path(profile) / "game";
    fs::create_directories(to / "data" / "Scenarios", error);
    for (const auto& entry : fs::directory_iterator(from, error))
        if (entry.path().filename() != "data") fs::create_symlink(entry.path(), to / entry.path().filename(), error);
    const auto copied = [](const fs::path& name) { return name == "Scenarios" || name == "Campaigns"; };
    for (const auto& entry : fs::directory_iterator(from / "data", error))
        if (!copied(entry.path().filename()))
            fs::create_symlink(entry.path(), to / "data" / entry.path().filename(), error);
    for (const char* folder : {"Scenarios", "Campaigns"}) {
        fs::create_directories(to / "data" / folder, error);
        for (const auto& entry : fs::directory_iterator(from / "data" / folder, error)) {
            const fs::path target = to / "data" / folder / entry.path().filename();
            if (entry.is_directory()) fs::create_directory_symlink(entry.path(), target, error);
            else fs::copy_file(entry.path(), target, error);
        }
    }
    return fs::exists(to / "data" / "db" / "dbuiforms.dat") ? to.string() : std::string();
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string WaitForFile(const fs::path& path, int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (fs::exists(path)) {
            const std::string bytes = ReadAll(path);
            Sleep(300);
            if (!bytes.empty() && ReadAll(path) == bytes) return bytes;
        }
        Sleep(100);
    }
    return {};
}

// The file with its players' record (chunk 5, packed or not) holding an
// out-of-range kind for its first player: the record unpacked, its fourth
// word (the first player's kind) set, stored unpacked; the chunk's size and
// the body's length follow. Empty when the file's chunks are not found.
std::string WithOutOfRangePlayerKind(const std::string& file)
{
    const auto u32 = [](const std::string& b, size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    const auto put = [](std::string& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    const std::vector<SavedChunk> chunks = ChunksOf(file);
    if (chunks.empty()) return {};
    // The chunks run back from the closing word.
    size_t end = file.size() - 4, at = end;
    for (size_t i = chunks.size(); i-- > 0;) at -= 16 + chunks[i].bytes.size();
    for (const SavedChunk& chunk : chunks) {
        if (chunk.tag != 5) {
            at += 16 + chunk.bytes.size();
            continue;
        }
        FSMemoryFile packed;
        packed.Write(chunk.bytes.data(), (unsigned long)chunk.bytes.size());
        unsigned long length = 0;
        if (packed.Decompress(length) != 0) return {};
        std::string record(packed.GetData(), packed.GetData() + length);
        if (record.size() < 16) return {};
        put(record, 12, 99);
        std::string out = file.substr(0, at + 12);
        std::string size(4, '\0');
        put(size, 0, uint32_t(record.size()));
        out += size + record + file.substr(at + 16 + chunk.bytes.size());
        put(out, 0, u32(file, 0) + uint32_t(record.size()) - uint32_t(chunk.bytes.size()));
        return out;
    }
    return {};
}

// What a damaged file showed: the message's text, and whether the editor
// came back over the world it had, on the page it showed.
struct Shown {
    std::string what;
    std::string message;
    bool back = false;
    bool sameWorld = false;
    bool samePage = false;
};

class EditorFiles : public OnScreenTest {
protected:
    EditorFiles() : OnScreenTest("editor-files-on-screen") {}
};

TEST_F(EditorFiles, DamagedFilesShowTheirMessageAndTheEditorKeepsItsScenario)
{
    const std::string copy = ProgramCopy(game, profile);
    ASSERT_NE(copy, "");
    const fs::path root(copy), scenarios = root / "data" / "Scenarios";
    const fs::path quickSave = root / "ZVQuickSave.scn";

    std::string failure;
    std::vector<std::string> reached;
    std::string before, after;
    std::vector<Shown> shown;
    // The text files with bad headers: the import's question, then the
    // message that names the file.
    struct TextFile {
        std::string name, bytes, question, message;
        bool back = false, sameWorld = false;
    };
    std::vector<TextFile> textFiles = {{"NoHeader", "{0_Hints}\nA hint\n\n", "", "", false, false},
                                       {"LaterVersion", "{Version_1}\n\n{0_Hints}\nA hint\n\n", "", "", false, false}};
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        hands.Focus();
        if (!step(ClickControl(hands, kMainEditorsButton) && WaitForForm(kEditorsMenu, 30), "editors menu")) return;
        if (!step(ChooseEditor(hands, kScenarioEditorChoice, kEditorsMenu, kzvSEFormID, 90), "scenario editor"))
            return;
        // The camera's point is saved: each save waits until the opening's
        // move has ended.
        WaitForSteadyCamera();
        hands.Key(SDL_SCANCODE_SEMICOLON);
        before = WaitForFile(quickSave, 25);
        if (!step(!before.empty(), "first quick save")) return;
        fs::remove(quickSave);
        // The corpus, made from that save.
        WriteBytes(scenarios / "Cut.scn", before.substr(0, before.size() / 2));
        WriteBytes(scenarios / "Overlong.scn", before + std::string(4096, '\x5A'));
        const std::string kinds = WithOutOfRangePlayerKind(before);
        if (!step(!kinds.empty(), "out-of-range kinds file")) return;
        WriteBytes(scenarios / "Kinds.scn", kinds);
        WriteBytes(root / "ScenarioTriggers.scn", std::string(600, '\x5A'));

        const ZVMap* map = gWorld.GetGameMap();
        const uint32_t page = Editor() != nullptr ? Editor()->GetCurrentRow() : 99;
        // The message the box shows, dismissed by its OK; then the editor
        // again (through the load screen's cancel when it is under the box).
        const auto readMessage = [&](const std::string& what) {
            Shown s;
            s.what = what;
            if (!step(WaitForForm(kMessageBox, 30) && MessageBox() != nullptr, (what + " message").c_str())) return;
            s.message = static_cast<const char*>(MessageBox()->GetMessage());
            if (!step(ClickControl(hands, ZVUIFError::kOkButton), (what + " OK").c_str())) return;
            WaitFor(20, [] { return CurrentForm() != kMessageBox; });
            std::fprintf(stderr, "! %s: \"%s\"; after OK: form %lu, blocked %d\n", what.c_str(), s.message.c_str(), CurrentForm(),
                         Editor() != nullptr && Editor()->GetInputBlocked());
            if (CurrentForm() == kLoadScreen) ClickId(hands, kLoadCancel);
            s.back = WaitForForm(kzvSEFormID, 30) && WaitFor(20, [] { return Editor() && !Editor()->GetInputBlocked(); });
            s.sameWorld = gWorld.GetGameMap() == map;
            s.samePage = Editor() != nullptr && Editor()->GetCurrentRow() == page;
            step(s.back, (what + " back in the editor").c_str());
            shown.push_back(s);
        };
        for (const char* name : {"Cut", "Overlong", "Kinds"}) {
            const std::string what = std::string(name) + ".scn";
            if (!step(ClickId(hands, kzvSELoadButton) && WaitForForm(kLoadScreen, 30), (what + " load screen").c_str()))
                return;
            if (!step(ClickLoadScreenLine(hands, name), (what + " line").c_str())) return;
            if (!step(ClickId(hands, kLoadButton), (what + " load").c_str())) return;
            readMessage(what);
            if (!failure.empty()) return;
        }
        Chord(hands, SDL_SCANCODE_LCTRL, SDL_SCANCODE_L);
        readMessage("ScenarioTriggers.scn");
        if (!failure.empty()) return;
        // The map page (the editor's first): a blank map from each of the
        // sample's damaged elevation maps (a size of 0 by 0, a negative
        // size, a cut height file).
        if (!step(ClickId(hands, kzvSEMBlankMode), "blank map mode")) return;
        Sleep(500);
        for (const char* pair : {"empty", "negative", "truncated"}) {
            if (!step(PickComboLine(hands, kzvSEMElevationFile, pair), (std::string(pair) + " elevation map chosen").c_str()))
                return;
            Sleep(300);
            if (!step(ClickId(hands, kzvSEMCreateMap), (std::string(pair) + " create map").c_str())) return;
            readMessage(pair);
            if (!failure.empty()) return;
        }

        // The instructions page's Import of each text file with a bad
        // header, named in the page's text file box; the map page again.
        if (!step(ShowEditorPage(hands, 6), "instructions page")) return;
        Sleep(500);
        for (TextFile& t : textFiles) {
            WriteBytes(scenarios / (t.name + ".lcl"), t.bytes);
            if (!step(EditorTypeInto(hands, kzvSEITextFileBox, t.name), (t.name + " named").c_str())) return;
            if (!step(EditorClick(hands, kzvSEIImportButton) && WaitForForm(kMessageBox, 30) && MessageBox() != nullptr,
                      (t.name + " question").c_str()))
                return;
            t.question = static_cast<const char*>(MessageBox()->GetMessage());
            if (!step(ClickControl(hands, ZVUIFError::kOkButton), (t.name + " yes").c_str())) return;
            if (!step(WaitFor(20,
                              [&] {
                                  return CurrentForm() == kMessageBox && MessageBox() != nullptr &&
                                         t.question != static_cast<const char*>(MessageBox()->GetMessage());
                              }),
                      (t.name + " message").c_str()))
                return;
            t.message = static_cast<const char*>(MessageBox()->GetMessage());
            std::fprintf(stderr, "! %s.lcl: \"%s\"\n", t.name.c_str(), t.message.c_str());
            if (!step(ClickControl(hands, ZVUIFError::kOkButton), (t.name + " OK").c_str())) return;
            t.back = WaitForForm(kzvSEFormID, 30) && WaitFor(20, [] { return Editor() && !Editor()->GetInputBlocked(); });
            t.sameWorld = gWorld.GetGameMap() == map;
            if (!step(t.back, (t.name + " back in the editor").c_str())) return;
        }
        if (!step(ShowEditorPage(hands, page), "the first page again")) return;
        Sleep(500);

        WaitForSteadyCamera();
        hands.Key(SDL_SCANCODE_SEMICOLON);
        after = WaitForFile(quickSave, 25);
        if (!step(!after.empty(), "quick save after the corpus")) return;
        if (!step(ClickId(hands, kzvSEExitButton) && WaitForForm(kMessageBox, 30), "exit question")) return;
        step(ClickControl(hands, kBoxNo) && WaitForForm(kEditorsMenu, 90), "back to the editors menu");
    });
    const int result = RunStagedProgram(copy.c_str(), "", kzvEditorPathSeconds, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    for (const std::string& r : reached) std::fprintf(stderr, "reached: %s\n", r.c_str());
    ASSERT_EQ(shown.size(), 7u);
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.what);
        std::fprintf(stderr, "%s: %s\n", s.what.c_str(), s.message.c_str());
        EXPECT_NE(s.message.find(s.what), std::string::npos) << s.message;
        EXPECT_TRUE(s.back);
        EXPECT_TRUE(s.sameWorld);
        EXPECT_TRUE(s.samePage);
    }
    for (const TextFile& t : textFiles) {
        SCOPED_TRACE(t.name);
        EXPECT_NE(t.question.find(t.name + ".lcl"), std::string::npos) << t.question;
        EXPECT_NE(t.message.find(t.name + ".lcl"), std::string::npos) << t.message;
        EXPECT_NE(t.message, t.question);
        EXPECT_TRUE(t.back);
        EXPECT_TRUE(t.sameWorld);
    }
    // Every chunk after the header is as it was before the damaged files,
    // and the header too but for the save's time.
    EXPECT_EQ(savedheader::HeaderDifferences(before, after), "");
    const std::vector<SavedChunk> was = ChunksOf(before), now = ChunksOf(after);
    ASSERT_FALSE(was.empty());
    ASSERT_EQ(now.size(), was.size());
    for (size_t i = 0; i < was.size(); ++i) {
        SCOPED_TRACE("chunk " + std::to_string(was[i].tag));
        EXPECT_EQ(now[i].tag, was[i].tag);
        EXPECT_EQ(now[i].bytes, was[i].bytes);
    }
    std::filesystem::remove_all(profile);
}

// A cut campaign archive chosen in the campaign editor's list of saved
// campaigns: a message names it, the editor shows a new campaign and lists
// the saved ones as before, and no archive on disk changes.
TEST_F(EditorFiles, ACutCampaignArchiveIsRefusedByNameInTheCampaignEditor)
{
    constexpr unsigned long kCampaignEditorChoice = 0;
    constexpr unsigned long kCampaignEditor = 24;
    constexpr unsigned long kSavedCampaigns = 10;
    const std::string copy = ProgramCopy(game, profile);
    ASSERT_NE(copy, "");
    const fs::path campaigns = fs::path(copy) / "data" / "Campaigns";
    std::string sample;
    for (const auto& entry : fs::directory_iterator(campaigns))
        if (entry.path().extension() == ".vkd") sample = entry.path().stem().string();
    ASSERT_NE(sample, "");
    const std::string whole = ReadAll(campaigns / (sample + ".vkd"));
    WriteBytes(campaigns / "Cut.vkd", whole.substr(0, whole.size() / 2));

    std::string failure, message, nameAfter;
    std::vector<std::string> reached, linesBefore, linesAfter;
    std::atomic<bool> stop{false};
    const auto lines = [] {
        std::vector<std::string> out;
        UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
        if (auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kSavedCampaigns) : nullptr))
            for (unsigned long i = 0; i < list->GetNumLines(); ++i) {
                UWideString text;
                list->GetData(text, i);
                out.push_back(static_cast<const char*>(text));
            }
        return out;
    };
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        hands.Focus();
        if (!step(ClickControl(hands, kMainEditorsButton) && WaitForForm(kEditorsMenu, 30), "editors menu")) return;
        if (!step(ClickControl(hands, kCampaignEditorChoice) && WaitForForm(kCampaignEditor, 30), "campaign editor"))
            return;
        linesBefore = lines();
        // The cut archive's line in the saved campaigns' list.
        UIForm* form = gUIManager->GetCurrentForm();
        auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kSavedCampaigns) : nullptr);
        if (!step(list != nullptr, "saved campaigns")) return;
        long line = -1;
        for (size_t i = 0; i < linesBefore.size(); ++i)
            if (linesBefore[i] == "Cut") line = long(i);
        if (!step(line >= 0 && line < long(list->GetNumberLinesDisplayed()), "cut archive listed")) return;
        const GERectangle& r = list->GetTextRectangle();
        const float h = float(list->GetLineHeight());
        if (!step(hands.Click(r.GetLeft() + 30.0f, r.GetTop() + float(line) * h + h * 0.5f), "cut archive clicked")) return;
        if (!step(WaitForForm(kMessageBox, 30) && MessageBox() != nullptr, "cut archive message")) return;
        message = static_cast<const char*>(MessageBox()->GetMessage());
        std::fprintf(stderr, "! Cut.vkd: \"%s\"\n", message.c_str());
        if (!step(ClickControl(hands, ZVUIFError::kOkButton) && WaitForForm(kCampaignEditor, 30), "back in the editor"))
            return;
        linesAfter = lines();
    });
    const int result = RunStagedProgram(copy.c_str(), "", kzvEditorPathSeconds, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    for (const std::string& r : reached) std::fprintf(stderr, "reached: %s\n", r.c_str());
    EXPECT_NE(message.find("Cut"), std::string::npos) << message;
    EXPECT_FALSE(linesBefore.empty());
    EXPECT_EQ(linesAfter, linesBefore);
    EXPECT_EQ(ReadAll(campaigns / (sample + ".vkd")), whole);
    std::filesystem::remove_all(profile);
}

}  // namespace

namespace {

// The data kit's sample scenarios, each loaded in the editor through its
// load screen and saved under another name through its save screen: every
// chunk after the header is as the sample holds it, the header too but for
// the name and the save's time, and the game logs no error.
TEST_F(EditorFiles, TheSampleScenariosLoadedAndSavedInTheEditorKeepEveryChunk)
{
    const std::string copy = ProgramCopy(game, profile);
    ASSERT_NE(copy, "");
    const fs::path scenarios = fs::path(copy) / "data" / "Scenarios";
    // The scenarios the data kit builds from data/scenarios (other tests
    // write theirs into the staged folder for a while).
    const std::vector<std::string> names = {"Ford", "Twofold"};
    std::vector<std::string> samples, saved;
    for (const std::string& name : names) samples.push_back(ReadAll(scenarios / (name + ".scn")));

    std::string failure;
    std::vector<std::string> reached;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        hands.Focus();
        if (!step(ClickControl(hands, kMainEditorsButton) && WaitForForm(kEditorsMenu, 30), "editors menu")) return;
        if (!step(ChooseEditor(hands, kScenarioEditorChoice, kEditorsMenu, kzvSEFormID, 90), "scenario editor"))
            return;
        WaitForSteadyCamera();
        for (const std::string& name : names) {
            if (!EditorLoadScenario(hands, step, name)) return;
            saved.push_back(EditorSaveScenarioAs(hands, step, scenarios, name + " 2"));
            if (saved.back().empty()) return;
        }
    });
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(copy.c_str(), log, kzvEditorPathSeconds, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    for (const std::string& r : reached) std::fprintf(stderr, "reached: %s\n", r.c_str());
    ExpectNoErrorInTheLog(log);
    ASSERT_EQ(saved.size(), names.size());
    for (size_t n = 0; n < names.size(); ++n) {
        SCOPED_TRACE(names[n]);
        EXPECT_EQ(savedheader::HeaderDifferences(samples[n], saved[n]), "");
        const std::vector<SavedChunk> was = ChunksOf(samples[n]), now = ChunksOf(saved[n]);
        ASSERT_FALSE(was.empty());
        ASSERT_EQ(now.size(), was.size());
        for (size_t i = 0; i < was.size(); ++i) {
            SCOPED_TRACE("chunk " + std::to_string(was[i].tag));
            EXPECT_EQ(now[i].tag, was[i].tag);
            EXPECT_TRUE(now[i].bytes == was[i].bytes) << "sizes " << was[i].bytes.size() << " -> " << now[i].bytes.size();
        }
    }
    std::filesystem::remove_all(profile);
}

}  // namespace
