/*
 * Checks the data kit's tables in both directions: records written to disk must come back with
 * their fields through the toolkit's readers, and TOML sources must compile into records or fail
 * with an error that names the fault. One test goes the whole way, from the source tree's data
 * through the sample tables into a UIManager with a pushed form, and the last one checks that the
 * art covers the textures the sources name. Font and background rows sit behind static calls, so
 * the round-trip tests end with DeleteAll to leave nothing for the next test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEImageFile.h"
#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIBackgroundKinds.h"
#include "corvane/ui/UIBackgroundTable.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIFontTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "UITableSources.h"
#include "UITableWriters.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder that lives as long as the variable. The destructor also runs when a failed
// ASSERT returns early from a test, so the files go then too. The name depends on the process id
// alone, so two of these alive at once in one process would share a folder, and the first to be
// destroyed would empty it for the other.
struct Folder {
    fs::path path = fs::temp_directory_path() / ("uiwriters_" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
    // Joins the path without creating or checking anything, so it also serves for files that
    // should not exist.
    std::string File(const char* name) const { return (path / name).string(); }
};

// The data folder of the source tree.
std::string SourceData()
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    return source != nullptr ? (fs::path(source) / "data").string() : std::string("data");
}

TEST(UITableWriters, FontTableRoundTrips)
{
    Folder folder;
    // Record 1 is left as constructed and stands for a free place. The reader must give null for
    // it and still keep record 2 at index 2, because fonts are found by their position.
    std::vector<UIFontRecord> records(3);
    records[0] = {"plain", 5, 10, 0, false, false, false, false, false};
    records[2] = {"everything", 6, 20, 2, true, true, true, true, true};
    std::string error;
    ASSERT_TRUE(UIWriteFontTable(folder.File("fonts.dat"), records, error)) << error;
    FSFileSpec spec(folder.File("fonts.dat").c_str());
    ASSERT_EQ(UIFontTable::Create(spec, nullptr), 0);
    ASSERT_EQ(UIFontTable::GetArraySize(), 3u);
    EXPECT_EQ(UIFontTable::GetFontTable(1), nullptr);
    EXPECT_EQ(UIFontTable::GetFontTable(0)->GetSize(), 10u);
    EXPECT_EQ(UIFontTable::GetFontTable(0)->GetStyle(), 0u);
    // The five flags of the record become one bit each of the style, 31 when all are set, and 0
    // for the plain font above.
    EXPECT_EQ(UIFontTable::GetFontTable(2)->GetStyle(), 1u | 2u | 4u | 8u | 16u);
    EXPECT_EQ(UIFontTable::GetFontTable(2)->GetQuality(), 2u);
    UIFontTable::DeleteAll();
}

TEST(UITableWriters, BackgroundTableRoundTrips)
{
    Folder folder;
    // Record 0 stays as constructed, so the table has to keep an empty place in front of the row
    // under test.
    std::vector<UIBackgroundRecord> records(2);
    // A reference into the vector, valid because the vector does not change its size afterwards.
    UIBackgroundRecord& b = records[1];
    b.mName = "frame";
    b.mTexture = "textures\\frame";
    b.mMiddleTexture = "m";
    b.mRightTexture = "r";
    // An edge is a pair of offset type and offset. The four edges differ, so a writer that swapped
    // two of them would show up in the checks below.
    b.mLeft = {4, 0.25f};
    b.mTop = {0, 12.0f};
    b.mRight = {5, 100.0f};
    b.mBottom = {3, 8.0f};
    b.mOpacity = 0.75f;
    b.mID = 4;
    b.mBackgroundID = 9;
    b.mFormID = 33;
    // The record holds top, left, bottom, right, but the rectangle read back is built as left,
    // top, right, bottom: 1, 2, 30, 40 here becomes (2, 1, 40, 30).
    b.mTextureTop = 1;
    b.mTextureLeft = 2;
    b.mTextureBottom = 30;
    b.mTextureRight = 40;
    b.mType = 2;
    b.mColumns = 3;
    b.mRows = 2;
    b.mDrawPriority = 6;
    b.mRed = 51;
    b.mGreen = 102;
    b.mBlue = 255;
    b.mStringTableID = 17;
    b.mHasAlpha = true;
    b.mNotAffectedByTransition = true;
    std::string error;
    ASSERT_TRUE(UIWriteBackgroundTable(folder.File("back.dat"), records, error)) << error;
    FSFileSpec spec(folder.File("back.dat").c_str());
    ASSERT_EQ(UIBackgroundTable::Create(spec), 0);
    ASSERT_EQ(UIBackgroundTable::GetArraySize(), 2u);
    // The untouched record 0 reads back as no row, yet still counts in the array size of 2.
    EXPECT_EQ(UIBackgroundTable::GetUIBackgroundTable(0), nullptr);
    const UIBackgroundTable* r = UIBackgroundTable::GetUIBackgroundTable(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->GetTextureFile()), "textures\\frame");
    EXPECT_EQ(std::string(r->GetMiddleTextureFile()), "m");
    EXPECT_EQ(std::string(r->GetRightTextureFile()), "r");
    EXPECT_EQ(r->GetLayout().GetLeftOffsetType(), 4u);
    EXPECT_FLOAT_EQ(r->GetLayout().GetLeftOffset(), 0.25f);
    EXPECT_EQ(r->GetLayout().GetRightOffsetType(), 5u);
    EXPECT_FLOAT_EQ(r->GetLayout().GetBottomOffset(), 8.0f);
    EXPECT_FLOAT_EQ(r->GetOpacity(), 0.75f);
    EXPECT_EQ(r->GetID(), 4);
    EXPECT_EQ(r->GetBackgroundID(), 9u);
    EXPECT_EQ(r->GetFormID(), 33u);
    EXPECT_EQ(r->GetTextureRect(), GERectangle(2.0f, 1.0f, 40.0f, 30.0f));
    EXPECT_EQ(r->GetBackgroundType(), 2u);
    EXPECT_EQ(r->GetNumCols(), 3);
    EXPECT_EQ(r->GetNumRows(), 2);
    EXPECT_EQ(r->GetDrawPriority(), 6u);
    // Colours go in as whole numbers up to 255 and come out as fractions: 102 / 255 is 0.4. The
    // tolerance allows for the rounding of the float.
    EXPECT_NEAR(r->GetColor().GetGreen(), 0.4f, 1e-6);
    EXPECT_EQ(r->GetStringTableID(), 17u);
    EXPECT_TRUE(r->GetHasAlpha());
    EXPECT_TRUE(r->GetIsNotAffectedByTransition());
    UIBackgroundTable::DeleteAll();
}

TEST(UITableWriters, TextsTooLongAndUnwritableFoldersFailAndLeaveTheOldFile)
{
    Folder folder;
    std::string error;
    // A good file has to be there first, so that the failed write after it has something it could
    // damage.
    ASSERT_TRUE(UIWriteFontTable(folder.File("fonts.dat"), {UIFontRecord{"kept", 1, 9, 0}}, error));
    const auto size = fs::file_size(folder.File("fonts.dat"));
    UIFontRecord tooLong;
    // 108 characters are more than the name's place in a record takes. The write must fail as a
    // whole, with the record's number in the error, and not cut the name short.
    tooLong.mName = std::string(108, 'x');
    EXPECT_FALSE(UIWriteFontTable(folder.File("fonts.dat"), {tooLong}, error));
    EXPECT_NE(error.find("record 0"), std::string::npos) << error;
    EXPECT_EQ(fs::file_size(folder.File("fonts.dat")), size);
    // A refused write must not leave its temporary file beside the table either.
    EXPECT_FALSE(fs::exists(folder.File("fonts.dat.tmp")));
    // The list is empty, so no record can be at fault and the missing folder is the reason for the
    // failure.
    EXPECT_FALSE(UIWriteFontTable(folder.File("no/such/folder/fonts.dat"), {}, error));
}

// A fixed window size, so that the rectangle checked after the push does not depend on the
// machine.
struct Display : UIDisplay {
    unsigned long GetWindowWidth() const override { return 800; }
    unsigned long GetWindowHeight() const override { return 600; }
};

// Does nothing but exist: the test needs it to tell an event that was made from one that was not.
class Counted : public UIEvent {
public:
    long ProcessEvent(UIForm*, UIEntity*) override { return 0; }
};

TEST(UITableWriters, SampleTablesLoadIntoTheManagerAndGiveTheSampleFormItsBackgrounds)
{
    Folder folder;
    std::string error;
    ASSERT_TRUE(UIWriteSampleTables(SourceData(), folder.path.string(), error)) << error;
    // Declared before the manager, which is given its address, and so destroyed after it.
    Display display;
    UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    // Answers id 1 and gives null for the rest. The sample form names the events 1 and 2, so one
    // test covers both a made event and one that nobody makes.
    manager.RegisterFormEventCallback([](UIManager*, unsigned long id) -> UIEvent* { return id == 1 ? new Counted() : nullptr; });
    FSFileSpec root((folder.path.string() + "/").c_str());
    ASSERT_EQ(manager.LoadDatabase(root, ""), 0);
    // Four fonts, then free places up to the message box's font at 28.
    EXPECT_EQ(UIFontTable::GetArraySize(), 29u);
    // The last font stands at 28, which makes the size of 29 above, counted from 0.
    EXPECT_NE(UIFontTable::GetFontTable(28), nullptr);
    // Index 195 needs at least 196 places. The check leaves room for rows added behind it.
    EXPECT_GE(UIBackgroundTable::GetArraySize(), 196u) << "the message box's background at 195";
    UIForm* form = manager.GetFormByID(10);
    ASSERT_NE(form, nullptr);
    // Both event rows are listed with the form, including event 2, for which the callback has no
    // event to give.
    EXPECT_EQ(form->GetEventList().size(), 2u);
    // The form's backgrounds are looked at after this call, which makes them from the loaded
    // table.
    manager.CreateBackgrounds();
    ASSERT_EQ(form->GetBackgrounds().size(), 2u);
    EXPECT_NE(dynamic_cast<UIStretchedTiledBackground*>(form->GetBackgrounds()[0]), nullptr);
    EXPECT_EQ(form->GetBackgrounds()[1]->GetBackgroundID(), 2u);
    manager.Push(form, false);
    EXPECT_NE(form->GetFormOpenEvent(), nullptr); // event 1 under code 0
    EXPECT_EQ(form->GetFormCloseEvent(), nullptr); // no factory answers event 2
    // Read after the push, as left, top, right, bottom: a background 200 wide and 100 high with
    // its corner at 40, 40.
    EXPECT_EQ(form->GetBackgrounds()[1]->GetRectangle(), GERectangle(40.0f, 40.0f, 240.0f, 140.0f));
    manager.PopAll();

    // A damaged table stops the load with its result and names the file.
    std::ofstream(folder.File("DB/dbuiback.dat"), std::ios::binary | std::ios::trunc) << "\x09\x00\x00\x00";
    // The stream that cut the file short was a temporary and closed at the end of its statement,
    // so the second load reads the damaged file.
    EXPECT_NE(manager.LoadDatabase(root, ""), 0);
}

} // namespace

namespace {

// The form reader fills vectors that the caller passes in, so this test has no shared table to
// empty at the end.
TEST(UITableWriters, FormTableRoundTripsAndRefusesALongMusicName)
{
    Folder folder;
    std::vector<UIDbDataForms> records(3);
    records[0].mFormId = 10;
    records[0].mMusic = "music\\menu";
    records[0].mDesignedWidth = 800;
    records[0].mDesignedHeight = 600;
    records[0].mGroupCount = 2;
    records[0].mOpenTransition = 1;
    records[0].mCloseTransition = 3;
    records[0].mTransitionDuration = 300;
    records[0].mLayoutBottom = 7.0f;
    records[0].mTabbing = true;
    records[1].mFormId = 1; // makes no form
    records[2].mFormId = 11;
    records[2].mCreateNewForm = true;
    std::string error;
    ASSERT_TRUE(UIWriteFormTable(folder.File("forms.dat"), records, error)) << error;
    FSFileSpec spec(folder.File("forms.dat").c_str());
    std::vector<UIDbDataForms> forms;
    std::vector<std::string> skipped;
    ASSERT_EQ(UIReadFormsTable(spec, forms, skipped), 0);
    // Three records go in and two forms come out. The record with id 1 lands in the skipped list,
    // so forms[1] is records[2].
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(skipped.size(), 1u);
    // Comparing the encoded records covers the encoded fields at once, including those this test
    // does not set. The single fields below make a failure easier to read.
    EXPECT_EQ(forms[0].Encode(), records[0].Encode());
    EXPECT_EQ(forms[1].Encode(), records[2].Encode());
    EXPECT_EQ(forms[0].mMusic, "music\\menu");
    EXPECT_EQ(forms[0].mLayoutBottom, 7.0f);
    EXPECT_TRUE(forms[1].mCreateNewForm);

    // The name is now 200 characters long, and the write has to refuse it before the table on disk
    // is touched.
    records[0].mMusic.assign(200, 'm');
    EXPECT_FALSE(UIWriteFormTable(folder.File("forms.dat"), records, error));
    EXPECT_NE(error.find("forms.dat"), std::string::npos);
    // The old file is still whole.
    FSFileSpec again(folder.File("forms.dat").c_str());
    // Emptied so that the two forms counted below come from this second read.
    forms.clear();
    ASSERT_EQ(UIReadFormsTable(again, forms, skipped), 0);
    EXPECT_EQ(forms.size(), 2u);
}

} // namespace

namespace {

// The readable sources: faults name the file and line; a good source gives
// records in file order with their events and menus by position.
TEST(UITableSources, ControlsAndFormsCompileOrNameTheirFault)
{
    Folder folder;
    const std::string file = folder.File("controls.toml");
    // Writes the text over the one file the cases share and compiles it. The temporary stream
    // closes at the end of its statement, so the text is on disk before the reader opens it. The
    // vectors are emptied so that a case does not count records of the one before.
    auto compile = [&](const std::string& text, std::vector<UIDbControl>& out, std::vector<UIEventRecord>& events,
                       std::string& error) {
        std::ofstream(file, std::ios::trunc) << text;
        out.clear();
        events.clear();
        return UIReadControlSources(file, out, events, error);
    };
    std::vector<UIDbControl> controls;
    std::vector<UIEventRecord> events;
    std::string error;
    // The first control names the menu "b" before "b" is defined, so names can be resolved only
    // once the whole list has been read.
    ASSERT_TRUE(compile("[[control]]\nname = \"a\"\nid = 5\nkind = 1\nat = [1, 2, 30, 40]\n"
                        "normal_rect = [1, 2, 3, 4]\nevents = [{ id = 10, trigger = 1008 }]\nmenu = \"b\"\n"
                        "[[control]]\nname = \"b\"\nid = -1\n",
                        controls, events, error))
        << error;
    ASSERT_EQ(controls.size(), 2u);
    // The menu's name has become the position of control "b" in the list, counted from 0.
    EXPECT_EQ(controls[0].mRightClickMenu, 1u);
    EXPECT_EQ(controls[0].mNormalRect[1], 3); // stored left, right, top, bottom
    EXPECT_EQ(controls[0].mRightType, 5u);
    // An id of -1 is accepted and kept as it is.
    EXPECT_EQ(controls[1].mID, -1);
    ASSERT_EQ(events.size(), 1u);
    // The event belongs to the control at position 0, and the trigger of the source is stored as
    // the event's kind.
    EXPECT_EQ(events[0].mOwner, 0u);
    EXPECT_EQ(events[0].mKind, 1008u);

    // Each case is one bad source and a part of the error it must give. Line numbers count from 1:
    // in the first case the unknown key stands on the third line. 4294967296 is 2 to the power of
    // 32, one more than 32 bits can hold.
    struct Case {
        std::string text;
        const char* fault;
    } cases[] = {
        {"[[control]]\nid = 1\ncolour = 3\n", ":3: unknown key 'colour'"},
        {"[[control]]\nmenu = \"nobody\"\n", ":2: menu names no control"},
        {"[[control]]\nid = 4294967296\n", ":2: id must be a whole number"},
        {"[[control]]\ntext_colour = [1, 2, 300]\n", "values lie from 0 to 255"},
        {"[[control]]\nnormal = \"" + std::string(120, 'x') + "\"\n", "too long"},
        {"[[control]]\nname = \"a\"\n[[control]]\nname = \"a\"\n", "a second control named 'a'"},
        {"control = 3\n", "needs a list [[control]]"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(compile(c.text, controls, events, error)) << c.text;
        // The path is checked apart from the fault, since the fault texts alone would not tell the
        // user which source to open.
        EXPECT_NE(error.find(file), std::string::npos) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }

    // A scaled form's controls placed by `at` keep their places as fractions
    // of its designed size; edges written out and other forms' controls stay
    // as written.
    ASSERT_TRUE(compile("scaled_forms = [{ form = 11, designed = [800, 600] }]\n"
                        "[[control]]\nform = 11\nat = [400, 300, 80, 60]\n"
                        "[[control]]\nform = 11\nleft = [3, 10]\ntop = [0, 4]\nright = [5, 8]\nbottom = [5, 8]\n"
                        "[[control]]\nform = 10\nat = [400, 300, 80, 60]\n",
                        controls, events, error))
        << error;
    ASSERT_EQ(controls.size(), 3u);
    // Type 4 marks a fraction of the designed size. With 800 by 600 and at = [400, 300, 80, 60],
    // left is 400 / 800 = 0.5, top 300 / 600 = 0.5, right (400 + 80) / 800 = 0.6 and bottom (300 +
    // 60) / 600 = 0.6.
    EXPECT_EQ(controls[0].mLeftType, 4u);
    EXPECT_EQ(controls[0].mBottomType, 4u);
    EXPECT_FLOAT_EQ(controls[0].mLayoutLeft, 0.5f);
    EXPECT_FLOAT_EQ(controls[0].mLayoutTop, 0.5f);
    EXPECT_FLOAT_EQ(controls[0].mLayoutRight, 0.6f);
    EXPECT_FLOAT_EQ(controls[0].mLayoutBottom, 0.6f);
    // This control is on the scaled form too, but its edges are written out, so type 3 and offset
    // 10 pass through without being divided.
    EXPECT_EQ(controls[1].mLeftType, 3u);
    EXPECT_FLOAT_EQ(controls[1].mLayoutLeft, 10.0f);
    EXPECT_EQ(controls[1].mRightType, 5u);
    EXPECT_EQ(controls[2].mLeftType, 0u);
    // Form 10 is not in scaled_forms, so the right edge holds the width of 80 from the source and
    // not a fraction or the sum of 480.
    EXPECT_FLOAT_EQ(controls[2].mLayoutRight, 80.0f);
    // A value that is not a list, an entry without its designed size, and a designed width of 0,
    // by which no fraction could be worked out.
    for (const char* text : {"scaled_forms = 3\n[[control]]\n", "scaled_forms = [{ form = 11 }]\n[[control]]\n",
                             "scaled_forms = [{ form = 11, designed = [0, 600] }]\n[[control]]\n"}) {
        EXPECT_FALSE(compile(text, controls, events, error)) << text;
        EXPECT_NE(error.find("scaled"), std::string::npos) << error;
    }

    // Backgrounds and fonts the program finds by number say where they lie:
    // the places before are free (no form, no face); a place already taken
    // is refused.
    const std::string backs = folder.File("backgrounds.toml");
    std::vector<UIBackgroundRecord> placed;
    std::ofstream(backs, std::ios::trunc) << "[[background]]\nname = \"a\"\nform = 10\n"
                                             "[[background]]\nname = \"b\"\nposition = 3\nform = 1\n"
                                             "[[background]]\nname = \"c\"\n";
    ASSERT_TRUE(UIReadBackgroundSources(backs, placed, error)) << error;
    // "a" takes place 0, "b" asks for 3, so 1 and 2 are filled in, and "c", which asks for
    // nothing, follows at 4.
    ASSERT_EQ(placed.size(), 5u);
    // A filled-in row carries form id 1, the id that makes no form, as the form sources further
    // down show.
    EXPECT_EQ(placed[1].mFormID, 1u);
    EXPECT_EQ(placed[2].mFormID, 1u);
    EXPECT_EQ(placed[3].mName, "b");
    EXPECT_EQ(placed[4].mName, "c");
    for (const char* text : {"[[background]]\n[[background]]\nposition = 1\n[[background]]\nposition = 1\n",
                             "[[background]]\nposition = 5000\n", "[[background]]\nposition = -2\n"}) {
        EXPECT_FALSE(UIReadBackgroundSources(backs, placed, error)) << text;
        EXPECT_NE(error.find(backs), std::string::npos) << error;
    }
    const std::string fontFile = folder.File("fonts.toml");
    std::vector<UIFontRecord> fonts;
    std::ofstream(fontFile, std::ios::trunc) << "[[font]]\nname = \"body\"\n[[font]]\nposition = 4\nname = \"box\"\n";
    ASSERT_TRUE(UIReadFontSources(fontFile, fonts, error)) << error;
    // "body" is at 0 and "box" at 4, with three nameless places between them.
    ASSERT_EQ(fonts.size(), 5u);
    EXPECT_TRUE(fonts[2].mName.empty()) << "a free place";
    EXPECT_EQ(fonts[4].mName, "box");

    const std::string forms = folder.File("forms.toml");
    std::vector<UIDbDataForms> read;
    std::ofstream(forms, std::ios::trunc) << "[[form]]\nid = 1\n";
    // The source reader refuses id 1 outright, while the table writer above accepts it and the
    // table reader skips it.
    EXPECT_FALSE(UIReadFormSources(forms, read, error));
    EXPECT_NE(error.find("form id 1 makes no form"), std::string::npos) << error;
    std::ofstream(forms, std::ios::trunc) << "[[form]]\nid = 12\ndesigned = [800, 600]\ntabbing = true\n";
    ASSERT_TRUE(UIReadFormSources(forms, read, error)) << error;
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].mDesignedHeight, 600u);
    EXPECT_TRUE(read[0].mTabbing);
    // The source does not set this, so -1 is the value a form gets by default.
    EXPECT_EQ(read[0].mTabStart, -1);
}

} // namespace

namespace {

// The art the sample tables name: every texture the backgrounds and the
// control records of the sources name is drawn, at its size.
TEST(UITableSources, ArtCoversEveryTextureTheSampleTablesName)
{
    std::map<std::string, std::vector<uint8_t>> files;
    std::string error;
    const fs::path ui = fs::path(SourceData()) / "ui";
    // Fills the map with encoded pictures under their names with the extension, which is how the
    // loop below looks them up.
    ASSERT_TRUE(UIBuildArt((ui / "art.toml").string(), files, error)) << error;
    std::vector<UIBackgroundRecord> backs;
    std::vector<UIDbControl> controls;
    std::vector<UIEventRecord> events;
    ASSERT_TRUE(UIReadBackgroundSources((ui / "backgrounds.toml").string(), backs, error)) << error;
    ASSERT_TRUE(UIReadControlSources((ui / "controls.toml").string(), controls, events, error)) << error;
    // Collects names without an extension. A name used several times stays in the list several
    // times and is simply checked again.
    std::vector<std::string> named;
    for (const UIBackgroundRecord& b : backs) {
        // A menu scene (kind 103) names its scene file, not a picture.
        if (b.mType == 103) {
            EXPECT_TRUE(fs::exists(ui / "scenes" / (b.mTexture + ".xml"))) << b.mTexture;
            continue;
        }
        if (b.mTexture.empty()) continue;
        // A picture background (kind 104) names its file with the extension.
        const std::string tga = ".tga";
        // The extension is taken off because the lookup adds it again:
        // "textures\loadingpicture.tga" would otherwise be searched with ".tga" twice. The size
        // test comes first so that the subtraction cannot wrap below zero. A name without the
        // extension goes on to the plain case.
        if (b.mType == 104 && b.mTexture.size() > tga.size() &&
            b.mTexture.compare(b.mTexture.size() - tga.size(), tga.size(), tga) == 0) {
            named.push_back(b.mTexture.substr(0, b.mTexture.size() - tga.size()));
            continue;
        }
        named.push_back(b.mTexture);
        // A panel (kind 101) also names its centre and its ornaments.
        if (b.mType == 101) {
            if (!b.mMiddleTexture.empty()) named.push_back(b.mMiddleTexture);
            // The ornaments are not named in the row. Their files follow from the panel's own
            // texture name and the two flags, so a panel with a flag set needs that extra picture
            // drawn.
            if (b.mAttribute2) named.push_back(b.mTexture + "_corner");
            if (b.mAttribute3) named.push_back(b.mTexture + "_side");
        }
    }
    // A control has up to five pictures, one per state, and the empty ones are left out. Pointers
    // are used so that the strings are not copied on the way.
    for (const UIDbControl& c : controls)
        for (const std::string* n : {&c.mNormalFile, &c.mPressedFile, &c.mFocusedFile, &c.mSecondNormalFile,
                                     &c.mSecondPressedFile})
            if (!n->empty()) named.push_back(*n);
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(named.empty());
    for (const std::string& name : named) {
        const auto found = files.find(name + ".tga");
        // ASSERT and not EXPECT, because the entry is read through the iterator right after.
        ASSERT_NE(found, files.end()) << name;
        GEImage image;
        size_t consumed = 0;
        EXPECT_EQ(GEImageFile::DecodeTGA(found->second.data(), found->second.size(), image, consumed), 0) << name;
        EXPECT_GT(image.width, 0u) << name;
    }
    GEImage frame;
    size_t consumed = 0;
    const std::vector<uint8_t>& bytes = files.at("textures\\sampleframe.tga");
    ASSERT_EQ(GEImageFile::DecodeTGA(bytes.data(), bytes.size(), frame, consumed), 0);
    EXPECT_EQ(frame.width, 64u);
    EXPECT_EQ(frame.height, 32u);
    EXPECT_EQ(frame.pixels[0], 0xFFC8B88Au);            // the frame
    // Row 16, column 32 is the middle of the 64 by 32 picture. Its alpha of 96 out of 255 lets
    // what lies behind show through, while the frame's pixel above has the full alpha of FF.
    EXPECT_EQ(frame.pixels[16 * 64 + 32] >> 24, 96u); // the see-through inside
}

} // namespace
