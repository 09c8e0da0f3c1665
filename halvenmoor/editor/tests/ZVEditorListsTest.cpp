// The lists the program gives the trigger page: files of a data folder by
// extension, the calamity classes flagged for scenario effects, and the
// technology effect's counted items and technologies, and the behaviour
// values offered with their ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/editor/ZVSETSCondition.h"
#include "halvenmoor/editor/ZVSETSEffect.h"
#include "halvenmoor/editor/ZVSETSObject.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"
#include "halvenmoor/shell/ZVPlayWiringEditor.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "platform/strings/StringTable.h"

// The resource that names read from the database tables come from. The placeholder test below puts
// its own in and must put the old one back.
extern UResourceFile* gDBResource;

namespace {

// Turns the offered names into plain strings, which compare by content and stay valid after the
// archive or folder they came from is gone.
std::vector<std::string> Names(const std::vector<UWideString>& names)
{
    std::vector<std::string> out;
    for (const UWideString& name : names) out.emplace_back(static_cast<const char*>(name));
    return out;
}

// Gives each test a small data folder and points the file system's startup location at it. That
// location is global, so it is saved before the change and restored afterwards.
class EditorFileListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X's, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/edlists-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        // Both have to be saved before FSInitialize below, which replaces them.
        mOldVolume = gStartupVolume;
        mOldDirectory = gStartupDirectory;
        // Besides the files to be found there are decoys: a wrong extension, a file called "wav"
        // without a dot, one in an inner folder, an .mp3 among the effects and a wave directly in
        // the data folder.
        for (const char* name : {"data/sounds/b.mp3", "data/sounds/a.wav", "data/sounds/c.txt", "data/sounds/wav",
                                 "data/sounds/inner/d.wav", "data/Effects/rain.edf", "data/Effects/b.mp3",
                                 "data/secret.wav"}) {
            std::filesystem::create_directories((mFolder / name).parent_path());
            std::ofstream(mFolder / name) << "x";
        }
        FSInitialize(UWideString(mFolder.string().c_str()));
    }
    void TearDown() override
    {
        // The startup location goes back before the folder is deleted, so it is not left naming a
        // folder that no longer exists.
        gStartupVolume = mOldVolume;
        gStartupDirectory = mOldDirectory;
        std::filesystem::remove_all(mFolder);
    }
    std::filesystem::path mFolder;
    UWideString mOldVolume, mOldDirectory;
};

TEST_F(EditorFileListTest, ListsTheFolderByExtensionWithoutIt)
{
    struct Case {
        const char* folder;
        const char* extensions;
        std::vector<std::string> names;
    };
    // Extensions come as one list parted by commas. With ".wav,.mp3" the sounds folder gives "a"
    // from a.wav and "b" from b.mp3, while an empty list offers nothing at all, not even the file
    // without an extension.
    const Case cases[] = {
        {"sounds\\", ".wav,.mp3", {"a", "b"}},
        {"sounds\\", ".wav", {"a"}},
        {"Effects\\", ".edf", {"rain"}},
        {"sounds\\", "", {}},
        {"missing\\", ".wav", {}},
        // Names from data never reach out of the data folder.
        {"..\\", ".wav", {}},
        {"\\tmp\\", ".wav", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(ZVEditorFileChoices(c.folder, c.extensions)), c.names) << c.folder << " " << c.extensions;
}

// The data archive holds the effect sounds in the sound folder's quality
// folders and the music tracks in folders of their own: a sound list offers
// the sounds (archive and loose, each once) and never a music track.
TEST_F(EditorFileListTest, ArchiveSoundsComeFromTheSoundFoldersOnly)
{
    // The tree to be packed lies beside the "data" folder, so its files can reach the lists only
    // through the archive.
    const std::filesystem::path packed = mFolder / "packed";
    // "horn" is in two quality folders and must be listed once. "gone" lies two folders deep and
    // "loose" in no sound folder, so neither may appear.
    for (const char* name : {"Sounds/High/horn.wav", "Sounds/Low/horn.wav", "Sounds/Low/drum.wav", "Sounds/bell.mp3",
                             "Sounds/Old/Deep/gone.wav", "Music/Dawn/calm.wav", "Music/Dawn/battle.mp3",
                             "Music/coda.wav", "Effects/smoke.edf", "loose.wav"}) {
        std::filesystem::create_directories((packed / name).parent_path());
        std::ofstream(packed / name) << "x";
    }
    // Loose files may lie in a quality folder as well. "a" is now both in the sound folder and in
    // High, while "e" is in High alone.
    std::filesystem::create_directories(mFolder / "data/sounds/High");
    std::ofstream(mFolder / "data/sounds/High/a.wav") << "x";
    std::ofstream(mFolder / "data/sounds/High/e.wav") << "x";
    // The archive is counted by references: it is given up with Dereference at the end and not
    // deleted.
    auto* archive = new FSArchive(FSFileSpec(UWideString((mFolder / "data.vkd").string().c_str())));
    // Create packs the tree into the file and Open then makes it readable; both answer 0 on
    // success.
    ASSERT_EQ(archive->Create(FSFileSpec(UWideString((packed.string() + "/").c_str())), "*.*", 4096, true), 0);
    ASSERT_EQ(archive->Open(), 0);
    FSArchive* const oldArchive = gDataArchive;
    // The global archive is swapped only around the two queries and put back before this one is
    // closed, so nothing is left pointing at a closed archive.
    gDataArchive = archive;
    const std::vector<std::string> sounds = Names(ZVEditorFileChoices("sounds\\", ".wav,.mp3"));
    const std::vector<std::string> effects = Names(ZVEditorFileChoices("Effects\\", ".edf"));
    gDataArchive = oldArchive;
    archive->Close();
    archive->Dereference();
    // "a", "b" and "e" are the loose sounds and "bell", "drum" and "horn" the packed ones, merged
    // into one sorted list. "d" from the inner folder is missing, since that is not a quality
    // folder.
    EXPECT_EQ(sounds, (std::vector<std::string>{"a", "b", "bell", "drum", "e", "horn"}));
    // "rain" is a loose file and "smoke" comes from the archive.
    EXPECT_EQ(effects, (std::vector<std::string>{"rain", "smoke"}));
}

// The built data set's sounds as the sound lists offer them: the
// synthesised waves and the sample written as MPEG layer III, each once.
TEST(EditorFileListBuilt, TheBuiltSoundsListTheirWavesAndTheirMp3)
{
    const char* dir = std::getenv("CORVANE_GAME_DIR");
    // Has to come before the string is built, since making a std::string from a null pointer is
    // undefined.
    ASSERT_NE(dir, nullptr);
    const std::string game = std::string(dir) + "/";
    // Checked before opening so that a data set not yet built is reported as such and not as an
    // archive error.
    ASSERT_TRUE(std::filesystem::exists(game + "data/data.vkd")) << "the data set is not built";
    // Copies, not references: FSInitialize changes the globals, and this test has no fixture to
    // restore them.
    const UWideString oldVolume = gStartupVolume, oldDirectory = gStartupDirectory;
    FSInitialize(UWideString(game.c_str()));
    auto* archive = new FSArchive(FSFileSpec(UWideString((game + "data/data.vkd").c_str())));
    ASSERT_EQ(archive->Open(), 0);
    FSArchive* const oldArchive = gDataArchive;
    gDataArchive = archive;
    const std::vector<std::string> sounds = Names(ZVEditorFileChoices("sounds\\", ".wav,.mp3"));
    // The second query leaves out .mp3, which shows that "herald" comes from an MPEG file and
    // "war_horn" from a wave.
    const std::vector<std::string> wavesOnly = Names(ZVEditorFileChoices("sounds\\", ".wav"));
    gDataArchive = oldArchive;
    archive->Close();
    archive->Dereference();
    gStartupVolume = oldVolume;
    gStartupDirectory = oldDirectory;
    // Counting, unlike searching, also catches a name that is listed twice.
    const auto count = [](const std::vector<std::string>& names, const char* name) {
        return std::count(names.begin(), names.end(), std::string(name));
    };
    EXPECT_EQ(count(sounds, "herald"), 1) << "the MPEG layer III sample";
    EXPECT_EQ(count(sounds, "war_horn"), 1) << "a wave";
    EXPECT_EQ(count(wavesOnly, "herald"), 0);
    EXPECT_EQ(count(wavesOnly, "war_horn"), 1);
}

TEST(EditorListsTest, CalamitiesFlaggedForScenarioEffectsInTableOrder)
{
    // The manager is one object for the whole program, so the classes are cleared before the test,
    // and again after it for the tests that follow.
    ZVCalamityManager& calamities = ZVCalamityManager::GetSingleton();
    calamities.ClearCalamityClasses();
    // The classes are set as 9, 2, 4, 30 but must come back as 4, 9: the order follows the type
    // number and not the order of setting. Unflagged classes lie below, and above, the flagged
    // ones.
    for (const auto& [type, offered] : std::vector<std::pair<uint32_t, bool>>{{9, true}, {2, false}, {4, true}, {30, false}}) {
        ZVCalamityClass c(type, 1.0f, 0);
        c.mInScenarioEffects = offered;
        calamities.SetCalamityClass(c);
    }
    std::vector<uint32_t> ids;
    for (const auto& [id, name] : ZVEditorCalamityChoices()) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{4, 9}));
    calamities.ClearCalamityClasses();
    EXPECT_TRUE(ZVEditorCalamityChoices().empty());
}

TEST(EditorListsTest, InstalledAndRemovedTogether)
{
    // The lists reach the editor's pages through static hooks. Installing must fill every one of
    // them, and removing must empty every one.
    ZVInstallEditorLists();
    EXPECT_NE(ZVSETSCondition::sResearchChoices, nullptr);
    EXPECT_NE(ZVSETSEffect::sMedalChoices, nullptr);
    EXPECT_NE(ZVSETSEffect::sCalamityChoices, nullptr);
    EXPECT_NE(ZVSETSEffect::sFileChoices, nullptr);
    EXPECT_NE(ZVSETSObject::sUnitSetChoices, nullptr);
    // Without loaded tables the lists are empty, not a fault.
    EXPECT_TRUE(ZVSETSObject::sUnitSetChoices().empty());
    // The hooks are static and would otherwise stay set for later tests.
    ZVRemoveEditorLists();
    EXPECT_EQ(ZVSETSCondition::sResearchChoices, nullptr);
    EXPECT_EQ(ZVSETSEffect::sMedalChoices, nullptr);
    EXPECT_EQ(ZVSETSEffect::sCalamityChoices, nullptr);
    EXPECT_EQ(ZVSETSEffect::sFileChoices, nullptr);
    EXPECT_EQ(ZVSETSObject::sUnitSetChoices, nullptr);
}

} // namespace

namespace {

// The lists are read from the technology tree set as the template, so the test builds a small
// tree, sets it and asks for the lists by kind.
TEST(EditorTechnologyListTest, OffersTheMarkedTechnologiesAndCountedItemsInNameOrder)
{
    using namespace techtest;
    Services services;
    // A technology named by its key ("Tech_<id>"), marked for the editor.
    const auto marked = [](int32_t id, int32_t kind) {
        ZVTechRecord record = Tech(id, kind);
        record.SetInt(200, 0);
        record.SetInt(220, 0);
        // The byte at 260 is the mark that gets a record offered. Technology 1030 below is built
        // without this step and is therefore left out.
        record.mBlock[260] = 1;
        return record;
    };
    auto epochs = Epochs();
    // The nodes are deliberately out of order, so the sorted result cannot be just the order of
    // loading.
    epochs[0].mNodes = {marked(1020, 0), marked(1010, kzvTechKindCounted), Tech(1030), marked(1005, 0)};
    ZVTechTree tree;
    ASSERT_EQ(tree.LoadDatabase(epochs), 0);
    // The template is a plain pointer to a local object, so it has to be taken away again before
    // the tree is destroyed.
    ZVSetTechTreeTemplate(&tree);
    const auto ids = [](const std::vector<std::pair<uint32_t, UWideString>>& list) {
        std::vector<uint32_t> out;
        for (const auto& [id, name] : list) out.push_back(id);
        return out;
    };
    // The unmarked technology is in neither list; the epochs carry no mark.
    EXPECT_EQ(ids(ZVEditorTechnologyChoices(2)), (std::vector<uint32_t>{1005, 1010, 1020}));
    // Kind 1 takes only the counted item, while kind 2 above takes every marked node, the counted
    // one included.
    EXPECT_EQ(ids(ZVEditorTechnologyChoices(1)), (std::vector<uint32_t>{1010}));
    const auto technologies = ZVEditorTechnologyChoices(2);
    EXPECT_STREQ(static_cast<const char*>(technologies[0].second), "Tech_1005");
    // A kind without a list gives an empty one.
    EXPECT_TRUE(ZVEditorTechnologyChoices(3).empty());
    // With no template set the lists have to be empty and must not reach through the null pointer.
    ZVSetTechTreeTemplate(nullptr);
    EXPECT_TRUE(ZVEditorTechnologyChoices(2).empty());
}

// A node whose name text is the placeholder "FONTS" is listed by its id;
// a node of another name keeps it, and the sort still goes by the names.
TEST(EditorTechnologyListTest, ANodeNamedByThePlaceholderTextIsListedByItsId)
{
    using namespace techtest;
    Services services;
    platform::strings::StringTable table;
    // Each line is a key, a tab and its text. The text of 61003 ends in a blank, which makes it a
    // different name from the placeholder.
    ASSERT_EQ(table.Parse("language\t9\ncodepage\t65001\n61001\tFONTS\n61002\tArchery\n61003\tFONTS \n"), 0);
    // The table is moved into the module and must not be used afterwards.
    platform::strings::StringModule* module = platform::strings::StringModule::Adopt(std::move(table));
    auto* strings = new UResourceFile(module);
    UResourceFile* const before = gDBResource;
    // The names are looked up through this global, so it has to be in place before the tree is
    // loaded and the list is asked for.
    gDBResource = strings;
    const auto named = [](int32_t id, int32_t text) {
        ZVTechRecord record = Tech(id, 0);
        // The number at 176 is the id of the name's text in the string table, so node 1040 reads
        // 61001 and gets "FONTS".
        record.SetInt(176, text);
        record.SetInt(200, 0);
        record.SetInt(220, 0);
        record.mBlock[260] = 1;
        return record;
    };
    auto epochs = Epochs();
    epochs[0].mNodes = {named(1040, 61001), named(1050, 61002), named(1060, 61003)};
    ZVTechTree tree;
    ASSERT_EQ(tree.LoadDatabase(epochs), 0);
    ZVSetTechTreeTemplate(&tree);
    // The lines are copied into strings of their own, since the strings and their module are
    // released before the result is compared.
    std::vector<std::pair<uint32_t, std::string>> lines;
    for (const auto& [id, line] : ZVEditorTechnologyChoices(2)) lines.emplace_back(id, static_cast<const char*>(line));
    // Taken down from the user to the source: first the template and the global stop pointing at
    // the test's objects, then the resource file goes, and last the module it read from.
    ZVSetTechTreeTemplate(nullptr);
    gDBResource = before;
    delete strings;
    module->Release();
    // Sorted by the names ("Archery" < "FONTS" < "FONTS "); only the exact
    // placeholder is replaced.
    EXPECT_EQ(lines, (std::vector<std::pair<uint32_t, std::string>>{
                         {1050, "Archery"}, {1040, "BAD Node 1040 - (name not available in release)"}, {1060, "FONTS "}}));
}

} // namespace

namespace {

TEST(EditorBehaviorListTest, OffersTheRecordsMarkedForTheEditorWithTheirRanges)
{
    // Builds a record whose values all differ by its index, so a field taken from the wrong record
    // or the wrong place shows up in the checks.
    const auto row = [](int32_t index, int32_t mark) {
        ZVTableRecord r(ZVFindTableInfo(26)->mLayout);
        r.SetInt(4, index);
        const int32_t words[][2] = {{2, -10}, {3, 10}, {5, 4}, {6, 4}, {9, 0}, {10, 100}, {11, 100}};
        // The pairs count in words of four bytes: word 2 is byte 8, and for index 3 it holds -10 +
        // 3 = -7.
        for (const auto& [word, value] : words) r.SetInt(size_t(word) * 4, value + index);
        r.SetInt(52, mark);
        return r;
    };
    // Only a low byte of exactly 1 offers the record.
    ZVGetTable(26)->Assign({row(3, 1), row(5, 0), row(7, 0x101), row(9, 2)});
    // Records 3 and 7 are offered: 0x101 has a low byte of 1. A mark of 0 or of 2 leaves records 5
    // and 9 out.
    const std::vector<ZVSETSEffect::BehaviorChoice> choices = ZVEditorBehaviorChoices();
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].mIndex, 3u);
    EXPECT_EQ(choices[0].mFirstMinimum, -7);
    EXPECT_EQ(choices[0].mFirstMaximum, 13);
    // Words 5 and 6 both hold 4 + 3 = 7, so a range of a single value must come through unchanged.
    EXPECT_EQ(choices[0].mSecondMinimum, choices[0].mSecondMaximum);
    EXPECT_EQ(choices[0].mRealMaximum, 103);
    EXPECT_EQ(choices[0].mRealSteps, 103);
    EXPECT_EQ(choices[1].mIndex, 7u);
    // The tables are shared by the program; clearing them both tidies up and shows that an empty
    // table gives an empty list.
    ZVClearAllTables();
    EXPECT_TRUE(ZVEditorBehaviorChoices().empty());
}

} // namespace

#include "corvane/util/UResourceFile.h"
#include "halvenmoor/scenario/ZVSMArea.h"
#include "halvenmoor/scenario/ZVSMCameraPath.h"
#include "halvenmoor/scenario/ZVSMCondition.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "platform/strings/StringTable.h"

// The resource that the scenario's own texts are read from, swapped by the second test below.
extern UResourceFile* gResource;

namespace {

// Every text the editor's unit and player pages, the camera tab and the
// names the scenario gives ask for is in the built string table (a missing
// one shows its number: copies were named "..._13002").
TEST(EditorTexts, ThePagesTextsAreInTheBuiltStringTable)
{
    const char* dir = std::getenv("CORVANE_GAME_DIR");
    ASSERT_NE(dir, nullptr);
    platform::strings::StringTable table;
    std::string why;
    ASSERT_EQ(table.Load(std::string(dir) + "/Language.str", &why), 0) << why;
    // The ids asked for by number in those pages. One that is added to a page has to be added here
    // to be covered.
    const uint32_t ids[] = {13002, 13003, 13004, 13005, 13006, 13007, 13010, 13018, 13031, 20518, 20519, 20536,
                            20537, 20538, 20541, 20546, 20553, 30675, 8500,  8501,  8502,  8503,  8504,  8505,
                            8600,  8601,  10014, 30288, 30289, 30225};
    for (uint32_t id : ids) {
        // Find answers null for an id that is not in the table, which is a different failure from
        // a text that is there but empty.
        const std::string* text = table.Find(id);
        ASSERT_NE(text, nullptr) << id;
        EXPECT_FALSE(text->empty()) << id;
    }
    // The text itself must be free of digits, or the name of a copy could still look like a bare
    // number.
    EXPECT_EQ(table.Find(13002)->find_first_of("0123456789"), std::string::npos);
}

// Under the built strings the scenario's built-in entries and the names it
// makes read as words, not as string numbers ("13004", "<... 13003>",
// "<130101>").
TEST(EditorTexts, TheScenarioNamesItsEntriesInWords)
{
    const char* dir = std::getenv("CORVANE_GAME_DIR");
    ASSERT_NE(dir, nullptr);
    UResourceFile strings(FSFileSpec(UWideString((std::string(dir) + "/Language.str").c_str())));
    UResourceFile* const previous = gResource;
    // Points at a local object, so the old value must be back before the test ends.
    gResource = &strings;
    {
        // Made after the swap, because its built-in entries already have their names once it is
        // constructed. The inner block ends its life before the old resource returns.
        ZVScenarioManager manager;
        const auto text = [](const UWideString& name) { return std::string(static_cast<const char*>(name)); };
        EXPECT_EQ(text(manager.GetCondition(0)->mName), "Always true");
        EXPECT_EQ(text(manager.GetEffect(0)->mName), "No effect");
        EXPECT_EQ(text(manager.GetObject(0)->mName), "(none)");
        EXPECT_EQ(text(manager.GetArea(0)->mName), "Not on the map");
        EXPECT_EQ(text(manager.GetArea(1)->mName), "Anywhere on the map");
        ZVSMObject* object = manager.NewObject(1);
        ASSERT_NE(object, nullptr);
        // Naming the object is enough to give its condition a name made from it, which the loop
        // below looks for.
        object->SetName(manager, UWideString("Ford"));
        std::vector<std::string> conditions;
        // GetCondition answers null past the last entry, which ends the loop. Keeping only object
        // conditions drops the built-in ones.
        for (uint32_t i = 0; manager.GetCondition(i) != nullptr; ++i)
            if (manager.GetCondition(i)->mKind == ZVSMCondition::kObject) conditions.push_back(text(manager.GetCondition(i)->mName));
        EXPECT_EQ(conditions, (std::vector<std::string>{"<Ford present>"}));
        // Paths are counted from 0 but named from 1.
        EXPECT_EQ(text(manager.NewCameraPath(0)->mName), "<Path 1>");
        EXPECT_EQ(text(manager.NewCameraPath(1)->mName), "<Path 2>");
    }
    gResource = previous;
}

} // namespace
