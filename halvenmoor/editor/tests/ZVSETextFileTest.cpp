// The scenario's texts as a text file of the scenarios folder, through the
// instructions page's Export and Import buttons: a round trip, the
// questions before replacing and importing, the names that are refused, the
// damaged files that change nothing, and an export that fails without
// leaving half a file.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIEditBox.h"
#include "halvenmoor/editor/ZVSEInstructions.h"
#include "halvenmoor/editor/ZVSETextFile.h"
#include "halvenmoor/editor/ZVSETriggersOnly.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/uishell/ZVUIFError.h"
#include "halvenmoor/world/ZVWorld.h"

namespace fs = std::filesystem;

namespace {

// Every message of the text files, as "<id>[<file>][<line>]".
constexpr long kMessageIds[] = {10018, 10024, 10025, 10026, 10027, 10031, 10032, 10033, 10057,
                                61040, 61041, 61042, 61043, 61044, 61045, 61046, 61047, 61048};

// Each test runs on a temporary folder tree of its own, with a string table that turns a message
// into its id, file and line. A test presses a button with Press, then calls Answer once for each
// box it expects, so the compared strings pin down both which messages appear and in what order.
class TextFileTest : public EditorFixture {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X's, so the pattern has to be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/lcl-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        mFolder = mRoot / "data" / "Scenarios";
        fs::create_directories(mFolder);
        // Both startup values are kept before FSInitialize is given the temporary root, so that
        // TearDown can put them back for the tests that follow.
        mOldVolume = gStartupVolume;
        mOldDirectory = gStartupDirectory;
        FSInitialize(UWideString(mRoot.string().c_str()));
        EditorFixture::SetUp();
        std::string table = "language\t9\ncodepage\t65001\n";
        for (long id : kMessageIds) table += std::to_string(id) + "\t" + std::to_string(id) + "[%s][%d]\n";
        platform::strings::StringTable parsed;
        ASSERT_EQ(parsed.Parse(table), 0);
        mModule = platform::strings::StringModule::Adopt(std::move(parsed));
        mStrings = new UResourceFile(mModule);
        // The swap comes after EditorFixture::SetUp, so the pointer kept here is the one in force
        // once the fixture is up, and TearDown hands that same one back before the fixture takes
        // itself down.
        mFixtureStrings = gResource;
        gResource = mStrings;

        gWorld.SetScenarioManager(new ZVScenarioManager);
        scenario = gWorld.GetScenarioManager();
        ZVSMMediaStrings& media = scenario->mMediaStrings;
        media.mScenarioName = "Crossing";
        media.mInstructions = "Hold the ford.\nUntil dawn.";
        media.mHints = "Wall it.";
        // The one effect with texts in the scenario: a question and two answers, which gives the
        // export several numbered entries under a single serial number (see Key).
        question = scenario->NewEffect(1);
        question->mName = "Ask";
        question->mFamily = ZVSMEffect::kMedia;
        question->mMediaKind = 4;
        question->mText = "Cross?";
        question->mAnswers = {{"Yes", 0}, {"No", 0}};
        manager->Push(editor, false);
        editor->SwitchPage(kSEPageTable[6].mGroup, 6);
        // The editor as large as a screen, so that a message box stands over
        // it without closing it (the headless manager has no screen size).
        editor->SetRectangle(GERectangle(0L, 0L, 799L, 599L));
        // The cast yields null when page 6 is some other page, and the assertion then ends the
        // set-up before a test can use the pointer.
        page = dynamic_cast<ZVSEInstructions*>(editor->GetPage(6));
        ASSERT_NE(page, nullptr);
    }
    // The order matters: the fixture's strings go back into gResource before the fixture is torn
    // down, and mStrings is deleted before the module it was built on is released. The module is
    // still null if SetUp stopped before adopting it, hence the check.
    void TearDown() override
    {
        gResource = mFixtureStrings;
        EditorFixture::TearDown();
        delete mStrings;
        if (mModule != nullptr) mModule->Release();
        gWorld.SetScenarioManager(nullptr);
        gStartupVolume = mOldVolume;
        gStartupDirectory = mOldDirectory;
        fs::remove_all(mRoot);
    }

    // The button pressed with the name typed, then the interface run until
    // the queued actions and the boxes they open are done.
    void Press(UIButton* button, const char* name)
    {
        page->GetTextFileBox()->SetText(UWideString(name));
        button->FireTriggerEvent(1008);
        Cycles(6);
    }
    // Null when the current form is not a message box, which the tests also use to show that no
    // further question is open.
    ZVUIFError* Box() const { return dynamic_cast<ZVUIFError*>(manager->GetCurrentForm()); }
    // The shown box's message; answered yes (or OK) or no.
    std::string Answer(bool yes)
    {
        // A missing box comes back as a text that matches no expected message, so the comparison
        // in the test fails readably instead of following a null pointer.
        ZVUIFError* box = Box();
        if (box == nullptr) return "(no message)";
        // The message is copied before a button is pressed, because the box may be gone
        // afterwards. The cycles that follow let the next box open, so consecutive calls walk
        // through a chain of questions.
        const std::string text(static_cast<const char*>(box->GetMessage()));
        if (yes)
            box->GetOkButton()->ButtonUp();
        else
            box->GetNoButton()->ButtonUp();
        Cycles(6);
        return text;
    }
    // Binary mode keeps line ends and odd bytes as they are on disk. A file that can't be opened
    // reads as an empty string.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(mFolder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const std::string& name, const std::string& bytes) const
    {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the next button press. An existing file of that name is overwritten.
        std::ofstream(mFolder / name, std::ios::binary) << bytes;
    }
    // The scenario in its saved form. Comparing two of these catches a change in any part the save
    // covers, not just in the texts a test thinks to look at.
    std::string Saved() const
    {
        std::string bytes;
        EXPECT_TRUE(ZVSESaveTriggersBytes(*scenario, bytes));
        return bytes;
    }
    static std::string Text(const UIEditBox* box)
    {
        UWideString text;
        box->GetAllText(text);
        return static_cast<const char*>(text);
    }
    // The heading line of one of the question's entries: serial number, entry number, then the
    // effect's name. Number 0 is the question's own text and number 2 its second answer, so Key(2)
    // stands above "No".
    std::string Key(uint32_t number) const
    {
        return "{" + std::to_string(question->mSerialNumber) + "_" + std::to_string(number) + "_Effect:Ask}\n";
    }

    fs::path mRoot, mFolder;
    ZVScenarioManager* scenario = nullptr;
    ZVSMEffect* question = nullptr;
    ZVSEInstructions* page = nullptr;

private:
    UWideString mOldVolume, mOldDirectory;
    platform::strings::StringModule* mModule = nullptr;
    UResourceFile* mStrings = nullptr;
    UResourceFile* mFixtureStrings = nullptr;
};

TEST_F(TextFileTest, ExportedTextsComeBackThroughTheButtons)
{
    Press(page->GetExportButton(), "Ford");
    EXPECT_EQ(Answer(true), "10025[Ford.lcl][0]\n10026[Ford.lcl][0]") << "a new name: written without a question";
    const std::string file = Read("Ford.lcl");
    // Thirteen characters are the eleven of "{Version_0}" and the two line feeds that end the
    // header line and leave a blank one.
    EXPECT_EQ(file.substr(0, 13), "{Version_0}\n\n");
    // An entry is its heading, its text and a blank line; the line feed inside the instructions
    // stays a plain line break in the file.
    EXPECT_NE(file.find("{3_Instructions}\nHold the ford.\nUntil dawn.\n\n"), std::string::npos) << file;
    EXPECT_NE(file.find(Key(2) + "No\n\n"), std::string::npos) << file;
    EXPECT_EQ(std::string(scenario->mTextFileName), "Ford.lcl");

    // The texts change in the scenario and on the page; a picture name typed
    // on the page, which the file does not hold, survives the import.
    question->mText = "Changed";
    question->mAnswers[1].mText = "Changed";
    scenario->mMediaStrings.mHints = "Changed";
    page->GetInstructionsBox()->SetText(UWideString("Changed"));
    page->GetPictureBox()->SetText(UWideString("ford picture"));
    Press(page->GetImportButton(), "Ford");
    // The import takes two boxes: the question before anything is read in, then the report that it
    // is done.
    EXPECT_EQ(Answer(true), "10032[Ford.lcl][0]");
    EXPECT_EQ(Answer(true), "10031[Ford.lcl][0]");
    EXPECT_EQ(std::string(question->mText), "Cross?");
    EXPECT_EQ(std::string(question->mAnswers[1].mText), "No");
    EXPECT_EQ(std::string(scenario->mMediaStrings.mHints), "Wall it.");
    EXPECT_EQ(Text(page->GetInstructionsBox()), "Hold the ford.\nUntil dawn.") << "the page shows the imported text";
    EXPECT_EQ(Text(page->GetPictureBox()), "ford picture");
    EXPECT_EQ(Text(page->GetTextFileBox()), "Ford");
}

TEST_F(TextFileTest, ReplacingAFileAndImportingOneAreAskedFirst)
{
    Press(page->GetExportButton(), "Ford");
    // Closes the report of the first export, so that the next press meets the page with no box
    // open.
    Answer(true);
    Write("Ford.lcl", "old");
    // Declined: the old file stays; confirmed: replaced, and the same name
    // says nothing of becoming the text file.
    Press(page->GetExportButton(), "Ford");
    EXPECT_EQ(Answer(false), "10018[Ford.lcl][0]");
    EXPECT_EQ(Read("Ford.lcl"), "old");
    Press(page->GetExportButton(), "Ford");
    EXPECT_EQ(Answer(true), "10018[Ford.lcl][0]");
    EXPECT_EQ(Answer(true), "10025[Ford.lcl][0]");
    EXPECT_EQ(Read("Ford.lcl").substr(0, 11), "{Version_0}");

    // An import declined changes nothing.
    question->mText = "Changed";
    // Taken after the text was changed, so the declined import has to leave "Changed" standing,
    // although the file holds the older text.
    const std::string before = Saved();
    Press(page->GetImportButton(), "Ford");
    EXPECT_EQ(Answer(false), "10032[Ford.lcl][0]");
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(Saved(), before);
}

TEST_F(TextFileTest, NamesOutsideTheScenariosFolderAndMissingFilesAreRefused)
{
    // The typed names are refused for being empty, for separators, a drive colon, a wildcard or a
    // control character, for length, and for bytes that are not UTF-8: \xC3 opens a two-byte
    // character whose second byte is missing. The refused name isn't repeated in the message, so
    // its file field is empty.
    const struct {
        std::string typed;
        const char* message;
    } cases[] = {
        {"", "61040[][0]"},
        {"..\\Ford", "61044[][0]"},
        {"..", "61044[][0]"},
        {"sub\\Ford", "61044[][0]"},
        {"sub/Ford", "61044[][0]"},
        {"C:Ford", "61044[][0]"},
        {"Ford*", "61044[][0]"},
        {"Ford\tFord", "61044[][0]"},
        {"Fo\xC3", "61044[][0]"},
        {std::string(65, 'F'), "61044[][0]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Both buttons must refuse the name in their very first box, before any question about
        // replacing or importing.
        for (UIButton* button : {page->GetExportButton(), page->GetImportButton()}) {
            Press(button, c.typed.c_str());
            EXPECT_EQ(Answer(true), c.message);
        }
    }
    // Checked before the import below, and together with the next line: "..\Ford" taken literally
    // would have landed one folder up, in data.
    EXPECT_TRUE(fs::is_empty(mFolder));
    EXPECT_FALSE(fs::exists(mRoot / "data" / "Ford.lcl"));
    Press(page->GetImportButton(), "Nowhere");
    // A well-formed name with no file behind it is reported at once, without the import question,
    // and by its full name with the extension.
    EXPECT_EQ(Answer(true), "61041[Nowhere.lcl][0]");
    // A plain name lies in the scenarios folder.
    FSFileSpec file;
    UWideString name;
    ASSERT_EQ(ZVSETextFileOf(UWideString("Ford"), file, name), 0);
    EXPECT_EQ(std::string(file.GetDirectory()), std::string(gStartupDirectory) + "data\\Scenarios\\");
    EXPECT_EQ(std::string(name), "Ford.lcl");
}

TEST_F(TextFileTest, DamagedFilesAreRefusedByNameAndChangeNothing)
{
    const std::string hints = "{0_Hints}\nNew hint\n\n";
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"an empty file", "", "10057[Bad.lcl][1]"},
        {"no header", hints, "10057[Bad.lcl][1]"},
        {"a later version", "{Version_1}\n\n" + hints, "10057[Bad.lcl][1]"},
        {"a negative version", "{Version_-1}\n\n" + hints, "10057[Bad.lcl][1]"},
        {"a version past any number", "{Version_99999999999999999999999}\n\n" + hints, "10057[Bad.lcl][1]"},
        {"an unclosed header", "{Version_0\n\n" + hints, "10057[Bad.lcl][1]"},
        {"a header past the first 511 characters", std::string(511, ' ') + "{Version_0}\n\n" + hints,
         "10057[Bad.lcl][1]"},
        {"too long a line", "{Version_0}\n\n{0_Hints}\n" + std::string(kzvSETextLineLimit + 1, 'a') + "\n\n",
         "61042[Bad.lcl][4]"},
        {"no UTF-8", "{Version_0}\n\n{0_Hints}\nbad \xC3\x28 text\n\n", "61043[Bad.lcl][4]"},
        {"a null character", "{Version_0}\n\n{0_Hints}\nbad " + std::string(1, '\0') + " text\n\n",
         "61043[Bad.lcl][4]"},
        {"too big", "{Version_0}\n\n{0_Hints}\n" + std::string(kzvSMTextFileLimit, '\n'), "61045[Bad.lcl][0]"},
    };
    // One snapshot serves all rows, since none of them may change the scenario; a row that did
    // would also show up in the rows after it.
    const std::string before = Saved();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("Bad.lcl", c.bytes);
        Press(page->GetImportButton(), "Bad");
        // The question comes even for a damaged file, so the contents are only judged once the
        // user has agreed to the import.
        EXPECT_EQ(Answer(true), "10032[Bad.lcl][0]");
        EXPECT_EQ(Answer(true), c.message);
        EXPECT_EQ(Saved(), before);
    }
}

TEST_F(TextFileTest, FilesFromOtherEditorsAreRead)
{
    // The expected hints are compared over their first 20 characters only, which is why the
    // 2000-character row lists just 20 of its letters. The row with 600 spaces shows that a first
    // line may run past 511 characters as long as the header itself lies at its start.
    const struct {
        const char* what;
        std::string bytes;
        const char* hints;
    } cases[] = {
        {"Windows line ends", "{Version_0}\r\n\r\n{0_Hints}\r\nLine\r\nTwo\r\n\r\n", "Line\nTwo"},
        {"a byte-order mark", "\xEF\xBB\xBF{Version_0}\n\n{0_Hints}\nMarked\n\n", "Marked"},
        {"a header without digits", "{Version_}\n\n{0_Hints}\nNone\n\n", "None"},
        {"a long first line", "{Version_0}" + std::string(600, ' ') + "\n\n{0_Hints}\nLong\n\n", "Long"},
        {"a long text line", "{Version_0}\n\n{0_Hints}\n" + std::string(2000, 'w') + "\n\n",
         "wwwwwwwwwwwwwwwwwwww"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("Other.lcl", c.bytes);
        Press(page->GetImportButton(), "Other");
        Answer(true);
        EXPECT_EQ(Answer(true), "10031[Other.lcl][0]");
        EXPECT_EQ(std::string(scenario->mMediaStrings.mHints).substr(0, 20), c.hints);
    }
    // The scenario still holds the hints of the last row here, so the full length can be checked
    // after the loop; a new row has to go before that one.
    EXPECT_EQ(scenario->mMediaStrings.mHints.GetLength(), 2000u) << "a line past 511 characters comes in whole";
}

TEST_F(TextFileTest, ListedProblemsAreImportedOnlyWhenTheUserLetsThemThrough)
{
    // Three entries: one for an effect serial number the test expects not to be found, then the
    // question's text, then the hints. The faulty one stands first, so the later checks show that
    // reading goes on past it.
    Write("Odd.lcl", "{Version_0}\n\n{77_0_Effect:Gone}\nLost\n\n" + Key(0) + "Ford?\n\n{0_Hints}\nNew hint\n\n");
    const std::string before = Saved();
    Press(page->GetImportButton(), "Odd");
    Answer(true);
    const std::string problems = Answer(false);
    // "10033[Odd.lcl][0]" is 17 characters, and the two line feeds before the list of problems
    // make 19.
    EXPECT_EQ(problems.substr(0, 19), "10033[Odd.lcl][0]\n\n");
    EXPECT_NE(problems.find("10028"), std::string::npos) << problems;
    EXPECT_EQ(Saved(), before) << "declined: nothing imported";
    Press(page->GetImportButton(), "Odd");
    Answer(true);
    // The first yes starts the import, this second one accepts the listed problems.
    Answer(true);
    EXPECT_EQ(Box(), nullptr) << "an import without the check ends silently";
    // Every entry that applies came in, those after the problem too.
    EXPECT_EQ(std::string(question->mText), "Ford?");
    EXPECT_EQ(std::string(scenario->mMediaStrings.mHints), "New hint");
}

TEST_F(TextFileTest, AFailedExportLeavesNoHalfFileAndKeepsTheTextFileName)
{
    scenario->mTextFileName = "Kept.lcl";
    // The name is taken by a folder: the rename fails.
    fs::create_directory(mFolder / "Taken.lcl");
    Press(page->GetExportButton(), "Taken");
    EXPECT_EQ(Answer(true), "10024[Taken.lcl][0]");
    // A text the import would refuse is not written.
    scenario->mMediaStrings.mHistory = UWideString(std::string(kzvSETextLineLimit + 1, 'h').c_str());
    Press(page->GetExportButton(), "Long");
    // The line is counted in the text that was about to be written, since no Long.lcl reaches the
    // folder.
    EXPECT_EQ(Answer(true), "61046[Long.lcl][14]");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(mFolder)) left.push_back(entry.path().filename().string());
    // Only the folder made above may remain: neither a temporary file from the failed rename nor
    // any part of Long.lcl.
    EXPECT_EQ(left, std::vector<std::string>{"Taken.lcl"});
    EXPECT_EQ(std::string(scenario->mTextFileName), "Kept.lcl");
}

TEST_F(TextFileTest, AnExportMakesAMissingScenariosFolder)
{
    // Takes away the parent as well, so the export has to create both data and Scenarios.
    fs::remove_all(mRoot / "data");
    Press(page->GetExportButton(), "Ford");
    EXPECT_EQ(Answer(true), "10025[Ford.lcl][0]\n10026[Ford.lcl][0]");
    EXPECT_EQ(Read("Ford.lcl").substr(0, 13), "{Version_0}\n\n");
}

TEST_F(TextFileTest, TheNameBoxShowsTheTextFileWhileItIsThere)
{
    scenario->mTextFileName = "Ford.lcl";
    page->Refresh();
    EXPECT_EQ(Text(page->GetTextFileBox()), "") << "no such file";
    Write("Ford.lcl", "{Version_0}\n\n");
    page->Refresh();
    EXPECT_EQ(Text(page->GetTextFileBox()), "Ford");
    // A stored name that leaves the folder is not looked for.
    Write("x.lcl", "");
    // The path leads back to the x.lcl just written, so the empty box below comes from the form of
    // the name and not from a missing file.
    scenario->mTextFileName = "..\\Scenarios\\x.lcl";
    page->Refresh();
    EXPECT_EQ(Text(page->GetTextFileBox()), "");
}

} // namespace
