/*
 * Builds the whole data set with DKBuildFiles and reads the result back through the game's own
 * parsers and image decoder, so the byte offsets are checked from the reader's side. The fixture
 * gives each test a temporary copy of the sources, to which it may append rows or in which it may
 * rewrite files before building. The built files travel as a map from file name to bytes, and the
 * names keep their backslashes and letter case. Tests of faults expect the build to return false
 * with a message that names the culprit. One test also fills the game's global tables and clears
 * them at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/hud/ZVInterfaceSkinTable.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "corvane/graphics/GEImageFile.h"
#include "tools/datakit/DKKit.h"
#include "tools/datakit/DKSchema.h"

namespace {

namespace fs = std::filesystem;

// A copy of the shipped sources that a test may change.
class DataKitTest : public ::testing::Test {
protected:
    // The new folder already exists, so the copy puts the contents of "data" straight into it, and
    // paths such as "db/dbworld.toml" are relative to mFolder. A failed assertion here keeps the
    // test body from running.
    void SetUp() override
    {
        const char* source = std::getenv("CORVANE_SOURCE_DIR");
        ASSERT_NE(source, nullptr) << "CORVANE_SOURCE_DIR is not set";
        std::string pattern = (fs::temp_directory_path() / "datakit.XXXXXX").string();
        mFolder = ::mkdtemp(pattern.data());
        fs::copy(fs::path(source) / "data", mFolder, fs::copy_options::recursive);
    }
    // The overload with an error code does not throw, so this also works when SetUp stopped early
    // and mFolder is still empty.
    void TearDown() override
    {
        std::error_code code;
        fs::remove_all(mFolder, code);
    }
    // The newline in front starts the added text on a line of its own, even when the file does not
    // end with one. A file that does not exist is created, but its folder must be there. The
    // stream closes on return, so a build that follows sees the text.
    void Append(const std::string& file, const std::string& text)
    {
        std::ofstream out(fs::path(mFolder) / file, std::ios::app);
        out << "\n" << text << "\n";
    }
    // Finds the file name and record layout of a table by its task number and parses the built
    // bytes. The number must be a known one, since the info is used unchecked, and at() throws if
    // the file was not built. A parse error is reported but does not end the test, so the result
    // can be shorter than the caller expects.
    std::vector<ZVTableRecord> Records(const DKFiles& files, int32_t task)
    {
        const ZVTableInfo* info = ZVFindTableInfo(task);
        std::vector<ZVTableRecord> records;
        std::string error;
        EXPECT_EQ(ZVParseTable(files.at(info->mFile), info->mLayout, records, error, info->mFile), 0) << error;
        return records;
    }
    std::string mFolder;
};

// Goes through every table the game registers, so a newly registered table that the kit does not
// write fails here without a change to the test.
TEST_F(DataKitTest, TheShippedSourcesBuildEveryFile)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles(mFolder, files, error)) << error;
    for (const ZVTableInfo& info : ZVTableInfos()) {
        // This must come before at() below, which would throw on a missing name and hide which
        // table it was.
        ASSERT_EQ(files.count(info.mFile), 1u) << info.mFile;
        std::vector<ZVTableRecord> records;
        EXPECT_EQ(ZVParseTable(files.at(info.mFile), info.mLayout, records, error, info.mFile), 0) << error;
    }
    for (const char* name : {"db\\dbevents.dat", "db\\dbeffects.dat", "db\\dbtechtree.dat", "textures\\ColorPalette.tga",
                             "DB\\dbuifonts.dat", "DB\\dbuiback.dat"})
        EXPECT_EQ(files.count(name), 1u) << name;
}

// Every shipped interface skin makes an entry, and the art draws both of
// its textures.
TEST_F(DataKitTest, TheInterfaceSkinsNameTexturesTheArtDraws)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles(mFolder, files, error)) << error;
    // The skin table brings its own info instead of being looked up by task number.
    const ZVTableInfo& info = ZVInterfaceSkinTableInfo();
    ASSERT_EQ(files.count(info.mFile), 1u);
    std::vector<ZVTableRecord> records;
    ASSERT_EQ(ZVParseTable(files.at(info.mFile), info.mLayout, records, error, info.mFile), 0) << error;
    ASSERT_GE(records.size(), 2u);
    for (const ZVTableRecord& record : records) {
        // The record keeps the folder and the stem only; adding "a.tga" or "b.tga" to it gives the
        // exact key of each half.
        const std::string base = record.GetText(kzvSkinTextureOffset, kzvSkinTextureWidth);
        EXPECT_TRUE(info.mMakesEntry(record)) << base;
        for (const char* part : {"a.tga", "b.tga"}) EXPECT_EQ(files.count(base + part), 1u) << base << part;
    }
}

TEST_F(DataKitTest, FixedSizeTablesAreFilled)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles(mFolder, files, error)) << error;
    // The file has its full size however few rows the source gives: 2000 records of 88 bytes are
    // 176000 bytes.
    EXPECT_EQ(files.at("db\\dbeffects.dat").size(), 2000u * 88u);
    std::vector<ZVEvent> events;
    EXPECT_EQ(ZVParseEvents(files.at("db\\dbevents.dat"), events, error, "events"), 0);
    EXPECT_EQ(events.size(), 1500u);
    EXPECT_EQ(Records(files, 20).size(), 6u);
    EXPECT_EQ(Records(files, 11).size(), 3u);
    const auto powers = Records(files, 34);
    ASSERT_EQ(powers.size(), 60u);
    // Offset 4 holds the power's number, which is its position plus 38, so the 60 records run from
    // 38 to 97.
    for (size_t i = 0; i < powers.size(); ++i) EXPECT_EQ(powers[i].GetInt(4), int32_t(38 + i));
    const auto behaviour = Records(files, 26);
    // Being 148 different whole numbers with 1 as the smallest and 148 as the largest, the ids can
    // have no gap. The order of the records does not matter.
    std::set<int32_t> ids;
    for (const auto& record : behaviour) ids.insert(record.GetInt(4));
    EXPECT_EQ(ids.size(), 148u);
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), 148);
    // Unit objects: the position is the class id; the holes are unused.
    const auto objects = Records(files, 2);
    ASSERT_GE(objects.size(), 2u);
    // Offset 116 holds the class id. Position 0 is such a hole and carries -1, so class numbers
    // start at 1.
    EXPECT_EQ(objects[0].GetInt(116), -1);
    EXPECT_EQ(objects[1].GetInt(116), 1);
    EXPECT_EQ(objects[1].GetText(0, 104), "Scout");
    // No sample class destroys itself on its owner's order.
    for (const auto& object : objects) EXPECT_EQ(object.GetInt(680), 0) << object.GetText(0, 104);
}

// The sample templates: the one of kind k stands at k (its id), kind 11
// making no zone; 49 is the morale aura that marks nothing and 51 the
// marking detection. The meteorology calamity carries its weather's.
TEST_F(DataKitTest, AreaEffectTemplatesStandAtTheirKindsAndPowersCarryTheirFields)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles(mFolder, files, error)) << error;
    const auto templates = Records(files, 23);
    ASSERT_EQ(templates.size(), 53u);
    // Maps a position to the kind expected there. With 1 to 14 except 11, and the three added
    // below, 16 of the 53 positions hold a template; the loop wants each of the others to be
    // unused.
    std::map<size_t, int32_t> kinds;
    for (size_t k = 1; k <= 14; ++k)
        if (k != 11) kinds[k] = int32_t(k);
    kinds[49] = 2;
    kinds[51] = 12;
    kinds[52] = 13; // the shadow's stealth
    for (size_t i = 0; i < templates.size(); ++i) {
        const auto kind = kinds.find(i);
        if (kind == kinds.end()) {
            EXPECT_LT(templates[i].GetInt(104), 1) << i; // no template
            continue;
        }
        // Offset 104 is the template's id. It must equal the position, also for 49, 51 and 52,
        // where the kind is a different number.
        EXPECT_EQ(templates[i].GetInt(104), int32_t(i));
        EXPECT_EQ(templates[i].GetInt(108), kind->second) << i;
        EXPECT_GT(templates[i].GetFloat(156), 0.0f) << i;
    }
    EXPECT_FLOAT_EQ(templates[10].GetFloat(164), 0.5f); // the weather's factor
    const auto calamities = Records(files, 21);
    ASSERT_GT(calamities.size(), 42u);
    // Calamity 42 points to template 10, the one whose factor was read just above.
    EXPECT_EQ(calamities[42].GetInt(192), 10);
    // Camouflage (50), the shared spirit (68) and capture (70).
    const auto powers = Records(files, 34);
    // Positions are the power's number less 38: 50 stands at 12, 68 at 30 and 70 at 32.
    const ZVTableRecord& camouflage = powers[50 - 38];
    EXPECT_EQ(camouflage.GetInt(24), 10000);
    EXPECT_FLOAT_EQ(camouflage.GetFloat(36), 4.0f);
    EXPECT_GT(camouflage.GetInt(12), 0);
    const ZVTableRecord& spirit = powers[68 - 38];
    EXPECT_EQ(spirit.GetByte(52), 1);
    EXPECT_EQ(spirit.GetInt(24), 1);
    EXPECT_EQ(spirit.GetInt(32), 20000);
    EXPECT_FLOAT_EQ(spirit.GetFloat(36), 1.0f);
    EXPECT_EQ(spirit.GetInt(12), 301) << "the captains and the seers share their spirit";
    const ZVTableRecord& capture = powers[70 - 38];
    EXPECT_FLOAT_EQ(capture.GetFloat(36), 3.0f);
    for (const ZVTableRecord* power : {&camouflage, &spirit, &capture}) EXPECT_NE(power->GetInt(8), 0);
}

// Adds one row to each of five sources, tied together by name: the technology names the event
// "dawn", which names the effect "brighter", which names the graphic effect "spark". In the built
// files each name must have become the position of its row, so the chain reads 3, 12, 200.
TEST_F(DataKitTest, RowsAndReferencesBecomeFields)
{
    // The index 200 and the id 500 differ on purpose of the checks below: a reference resolved to
    // the id instead of the position would show. The row also names itself as its next one, which
    // is allowed.
    Append("db/dbgfxeffects.toml", R"([[row]]
name = "spark"
index = 200
id = 500
graphic = "standin"
next = "spark"
parameters = [1, 2, 3]
flags = [1, 0, 1])");
    Append("db/dbeffects.toml", R"([[row]]
name = "brighter"
index = 12
effect_kind = 6
graphic_effect = "spark"
value = 1.5)");
    Append("db/dbevents.toml", R"([[event]]
name = "dawn"
index = 3
value = 9
effects = ["brighter"])");
    // The class gives its index as its class_id as well, since the two must agree.
    Append("db/dbobjects.toml", R"([[row]]
name = "powder_keg"
index = 60
class_id = 60
self_destruct = "scout")");
    Append("db/dbtechtree.toml", R"([[technology]]
name = "lanterns"
epoch = 2
id = 3040
research_event = "dawn"
offerings = [7, 8])");
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles(mFolder, files, error)) << error;
    const auto effects = Records(files, 18);
    // A row at index 200 stretches the table to 201 records; the positions that no row claims are
    // filled.
    ASSERT_EQ(effects.size(), 201u);
    EXPECT_EQ(effects[200].GetInt(104), 500);
    EXPECT_EQ(effects[200].GetInt(116), 0);  // the graphic object's position
    EXPECT_EQ(effects[200].GetInt(164), 200); // its own position
    EXPECT_EQ(effects[200].GetInt(156), -1); // default: no child
    // The last of the three parameters.
    EXPECT_EQ(effects[200].GetInt(180), 3);
    EXPECT_EQ(effects[200].GetByte(222), 1);

    std::vector<ZVEffectRecord> table;
    ASSERT_EQ(ZVParseEffects(files.at("db\\dbeffects.dat"), table, error, "effects"), 0);
    // Offset 32 is the kind as given, while offset 36 below comes from the name "spark".
    EXPECT_EQ(table[12].GetInt(32), 6);
    EXPECT_EQ(table[12].GetInt(36), 200); // the graphic effect's position
    EXPECT_FLOAT_EQ(table[12].GetFloat(8), 1.5f);
    std::vector<ZVEvent> events;
    ASSERT_EQ(ZVParseEvents(files.at("db\\dbevents.dat"), events, error, "events"), 0);
    EXPECT_EQ(events[3].mValue, 9u);
    // The name "brighter" was turned into that row's index, 12.
    EXPECT_EQ(events[3].mEffects, (std::vector<uint32_t>{12}));
    std::vector<ZVTechEpoch> epochs;
    ASSERT_EQ(ZVParseTechTree(files.at("db\\dbtechtree.dat"), epochs, error, "tree"), 0);
    // The appended technology is the only one in epoch 2, so node 0 can be used below without a
    // search.
    ASSERT_EQ(epochs[2].mNodes.size(), 1u);
    EXPECT_EQ(epochs[2].mNodes[0].GetInt(104), 3040);
    // The position of the event "dawn".
    EXPECT_EQ(epochs[2].mNodes[0].GetInt(116), 3);
    EXPECT_EQ(epochs[2].mNodes[0].mOfferings, (std::vector<uint32_t>{7, 8}));
    // A class names the class it destroys itself into by its row.
    const auto objects = Records(files, 2);
    ASSERT_GT(objects.size(), 60u);
    // The name "scout" became class 1, the same record that an earlier test reads as "Scout".
    EXPECT_EQ(objects[60].GetInt(680), 1);
}

// The values the media tables keep of a graphic effect and a music row, as
// the game's table views read what the kit wrote from them.
TEST_F(DataKitTest, EffectAndMusicValuesComeBackThroughTheTableViews)
{
    // Nearly every number is different, so two fields swapped on the way would be noticed. The
    // list values_bac is stored in the order B, A, C: its 22, 11, 33 must come back as B = 22, A =
    // 11 and C = 33.
    Append("db/dbgfxeffects.toml", R"([[row]]
name = "glow"
index = 210
id = 510
effect_kind = 7
value_d = 4
values_bac = [22, 11, 33]
values_f = [61, 62, 63]
values_e = [51, 52, 53]
value_g = 70
value_i = 90
flags = [1, 2, 4, 5, 3])");
    Append("db/dbmusic.toml", R"([[row]]
name = "music_test"
id = 7
title = "Test"
script = "music.txt"
values = [5, 6, 7, 8])");
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles(mFolder, files, error)) << error;
    // The views read the game's global tables, not a local vector, so the parsed records have to
    // be put there first.
    ZVGetTable(18)->Assign(Records(files, 18));
    ZVGetTable(1)->Assign(Records(files, 1));
    ZVGraphicEffectEntry e;
    // The lookup goes by position, 210; the id 510 is only a value in the entry.
    ASSERT_TRUE(ZVGraphicEffect::GetGraphicEffect(210, e));
    EXPECT_EQ(e.mId, 510);
    EXPECT_EQ(e.mEffectKind, 7);
    EXPECT_EQ(e.mValueA, 11);
    EXPECT_EQ(e.mValueB, 22);
    EXPECT_EQ(e.mValueC, 33);
    EXPECT_EQ(e.mValueD, 4);
    EXPECT_EQ(e.mValuesE, (std::array<int32_t, 3>{51, 52, 53}));
    EXPECT_EQ(e.mValuesF, (std::array<int32_t, 3>{61, 62, 63}));
    EXPECT_EQ(e.mValueG, 70);
    EXPECT_EQ(e.mValueI, 90);
    // The flag bytes lie as flags 1, 2, 4, 5, 3.
    EXPECT_EQ(e.mFlags, (std::array<uint8_t, 5>{1, 2, 3, 4, 5}));
    // The music row gave no index, so its position depends on how many rows the shipped file has.
    // It is found by its id instead, and the flag catches a loop that never met it.
    bool found = false;
    for (size_t i = 0; i < ZVMusicObject::GetCount(); ++i) {
        ZVMusicObjectEntry m;
        if (!ZVMusicObject::GetMusicObject(i, m) || m.mId != 7) continue;
        found = true;
        EXPECT_EQ(m.mName, "Test");
        EXPECT_EQ(m.mValues, (std::array<int32_t, 4>{5, 6, 7, 8}));
    }
    EXPECT_TRUE(found);
    // The global tables outlive this test; leaving them filled would let its rows show up in a
    // later one.
    ZVClearAllTables();
}

// Runs a list of faults, each made by appending text to one source file. The build must return
// false, its message must contain the expected part, and no files may be left in the map.
TEST_F(DataKitTest, FaultsAreRefusedNamingTheFileAndTheRow)
{
    struct Case {
        // Relative to the copied data folder. For "units/bad.toml" the text makes up the whole
        // file, since Append creates what is missing.
        const char* file;
        // A std::string and not a pointer, because one case puts its text together at run time
        // from 120 letters.
        std::string text;
        const char* expected; // part of the message
    };
    // The first three cases share one text and check the file, the row and the failed reference in
    // turn. The numbers lie just past a limit or well beyond it: 3000000000 exceeds the 2147483647
    // of a signed 32-bit field, and index 6 would be a seventh row where exactly 6 are allowed. A
    // technology's id fixes its epoch: the thousands digit less one, so 7990 belongs to epoch 6
    // and is refused in epoch 5, while 6990 fits there.
    const Case cases[] = {
        {"db/dbgfxeffects.toml", "[[row]]\nname = \"smoke\"\nid = 2\ngraphic = \"nothing\"",
         "db/dbgfxeffects.toml:"},
        {"db/dbgfxeffects.toml", "[[row]]\nname = \"smoke\"\nid = 2\ngraphic = \"nothing\"", "'smoke'"},
        {"db/dbgfxeffects.toml", "[[row]]\nname = \"smoke\"\nid = 2\ngraphic = \"nothing\"",
         "'nothing', which is not a row of db/dbgraphics.toml"},
        {"db/dbevents.toml", "[[event]]\nname = \"dusk\"\neffects = [\"missing\"]", "'dusk'"},
        {"db/dbtechtree.toml", "[[technology]]\nname = \"x\"\nepoch = 1\nid = 2990\nresearch_event = \"none\"",
         "not an event of db/dbevents.toml"},
        {"db/dbworld.toml", "[[row]]\nname = \"odd\"\nwidth = 3", "has no field 'width'"},
        {"db/dbworld.toml", "[[row]]\nname = \"gravity\"", "named twice"},
        {"db/dbworld.toml", "[[row]]\nname = \"big\"\ninteger = 3000000000", "out of range"},
        {"db/dbworld.toml", "[[row]]\nname = \"text\"\ninteger = \"seven\"", "whole number"},
        {"db/dbworld.toml", "[[row]]\nname = \"clash\"\nindex = 26", "position already taken"},
        {"db/dbterrain.toml", "[[row]]\nname = \"long\"\ntitle = \"" + std::string(120, 'x') + "\"",
         "at most 99 bytes"},
        {"db/dbweapontohit.toml", "[[row]]\nname = \"seventh\"\nindex = 6", "exactly 6"},
        {"db/dbgraphics.toml", "[[row]\nname = ", "db/dbgraphics.toml:"},
        {"db/dbGameVariant.toml", "[[row]]\nname = \"v\"\nindex = 4", "no index"},
        {"db/dbobjects.toml", "[[row]]\nname = \"far\"\nindex = 99999", "too large to load"},
        {"db/dbworld.toml", "[[row]]\nname = \"neg\"\nindex = -1", "index must be"},
        {"db/dbtechtree.toml", "[[technology]]\nname = \"x\"\nepoch = 5\nid = 6990\nprerequisites = [\"nowhere\"]",
         "'nowhere', which is not a technology or epoch"},
        {"db/dbtechtree.toml", "[[technology]]\nname = \"x\"\nepoch = 5\nid = 6990\nprerequisites = [6991]",
         "6991 is not a technology"},
        {"db/dbtechtree.toml", "[[technology]]\nname = \"x\"\nepoch = 5\nid = 6990\nunit_class = \"dragon\"",
         "'dragon', which is not a row of db/dbobjects.toml"},
        {"db/dbtechtree.toml", "[[technology]]\nname = \"x\"\nepoch = 5\nid = 7990", "belongs to epoch 6"},
        {"db/dbtechtree.toml", "[[technology]]\nname = \"x\"\nepoch = 5\nid = 6101", "taken by 'train_villager'"},
        {"db/dbtechtree.toml", "[[technology]]\nname = \"x\"\nepoch = 5\nid = 6990\ndependents = [6101]",
         "derived"},
        {"db/dbtechtree.toml", "[[technology]]\nname = \"x\"\nepoch = 5\nid = 6990\nflags = [8]", "bit 8"},
        {"db/dbtechtree.toml",
         "[[technology]]\nname = \"a\"\nepoch = 5\nid = 6990\nprerequisites = [\"c\"]\n"
         "[[technology]]\nname = \"b\"\nepoch = 5\nid = 6991\nprerequisites = [\"a\"]\n"
         "[[technology]]\nname = \"c\"\nepoch = 6\nid = 7990\nprerequisites = [\"build_house\", \"b\"]",
         "cycle: 'a' needs 'c' needs 'b' needs 'a'"},
        // A behaviour's chance or share written as a percentage, or below 0.
        {"db/dbcpbehavior.toml", "[[row]]\nname = \"guard_percent\"\nattribute = 90\nreal = 30.0",
         "attribute 90 is a chance or a share from 0 to 1"},
        {"db/dbcpbehavior.toml", "[[row]]\nname = \"town_guard_percent\"\nattribute = 73\nreal = 40",
         "attribute 73 is a chance"},
        {"db/dbcpbehavior.toml", "[[row]]\nname = \"rps_negative\"\nattribute = 53\nreal = -0.1", "'rps_negative'"},
        // Unit-class rows and unit descriptors.
        {"db/dbobjects.toml", "[[row]]\nname = \"odd\"\nindex = 60\nclass_id = 61", "class_id must equal"},
        {"db/dbobjects.toml", "[[row]]\nname = \"wide\"\nindex = 60\ntile_size = 12", "tile_size is at most 11"},
        {"db/dbobjects.toml", "[[row]]\nname = \"eye\"\nindex = 60\nline_of_sight = 32.5", "at most 32"},
        {"db/dbobjects.toml", "[[row]]\nname = \"stiff\"\nindex = 60\nmaximum_velocity = 1.0",
         "needs a maximum_angular_velocity"},
        {"db/dbobjects.toml", "[[row]]\nname = \"hurt\"\nindex = 60\ndamage_type = 6", "damage_type is 0 to 5"},
        {"db/dbobjects.toml", "[[row]]\nname = \"kind\"\nindex = 60\nunit_type = 40", "no row of the family table"},
        {"db/dbobjects.toml", "[[row]]\nname = \"mind\"\nindex = 60\nscript = \"none\"", "not in unitai/"},
        {"db/dbobjects.toml", "[[row]]\nname = \"shot\"\nindex = 60\nprojectile = \"dragon\"",
         "'dragon', which is not a row of db/dbobjects.toml"},
        {"db/dbobjects.toml", "[[row]]\nname = \"ghost\"\nindex = 61\n[[row]]\nname = \"shot\"\nindex = 60\nremains = \"ghost\"",
         "links to class 61, which is no row in use"},
        // An area-effect template whose id is not its position.
        {"db/dbareaeffect.toml", "[[row]]\nname = \"astray\"\nindex = 11\nid = 12\nkind = 12",
         "row 'astray' has id 12 at position 11"},
        {"units/bad.toml", "name = \"..\\\\up\"", "would leave the data folders"},
        {"units/bad.toml", "name = \"bad\"\n[[animation]]\nindex = 34", "index takes a whole number from 0 to 33"},
        {"units/bad.toml", "name = \"bad\"\nspeed = 3", "unknown key 'speed'"},
    };
    for (const Case& c : cases) {
        // A fresh copy of the sources for every case.
        TearDown();
        // SetUp overwrites mFolder, so the old folder has to be removed before it, or nothing
        // would remember its name. Without the fresh copy the faults would pile up and the first
        // one would answer for all that follow. The last copy goes with the fixture's own
        // TearDown.
        SetUp();
        Append(c.file, c.text);
        DKFiles files;
        std::string error;
        EXPECT_FALSE(DKBuildFiles(mFolder, files, error)) << c.text;
        // The cycle case wants the chain spelled out: 'a' needs 'c', 'c' needs 'b', 'b' needs 'a'.
        // The row 'c' lists "build_house" first, so the search has to get past a prerequisite that
        // leads nowhere, and across from epoch 5 to epoch 6.
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // A refused build leaves nothing behind that a caller could write out as half a data set.
        EXPECT_TRUE(files.empty());
    }
}

TEST_F(DataKitTest, TechnologiesNameTheirRowsAndGetTheirDependents)
{
    // The prerequisites come in the three accepted forms: a technology's name, an epoch's name and
    // a bare id. The upgraded classes likewise mix a name with a number.
    Append("db/dbtechtree.toml", R"([[technology]]
name = "either_way"
epoch = 6
id = 7500
prerequisites = ["train_spearman", "epoch_5", 6101]
flags = [1, 5, 10]
any_of_first_two = 1
civilisations = [2, 7]
civ_positions = [[7, 22, 4]]
class_factors = [0.5, 2.0]
upgrade_target = "catapult"
upgraded_classes = ["spearman", 41]
chain = "sharper_spears")");
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles(mFolder, files, error)) << error;
    std::vector<ZVTechEpoch> epochs;
    ASSERT_EQ(ZVParseTechTree(files.at("db\\dbtechtree.dat"), epochs, error, "tree"), 0);
    // Holds pointers into the parsed epochs, so the vector must not change while the map is in
    // use.
    std::map<int32_t, const ZVTechRecord*> byID;
    for (const ZVTechEpoch& epoch : epochs)
        for (const ZVTechRecord& node : epoch.mNodes) byID[node.GetInt(104)] = &node;
    const ZVTechRecord& node = *byID.at(7500);
    // Offsets 148, 152 and 156 hold the three prerequisites in the order written: "train_spearman"
    // became 6102, "epoch_5" became 5, and 6101 stayed as it was.
    EXPECT_EQ(node.GetInt(148), 6102);
    EXPECT_EQ(node.GetInt(152), 5);
    EXPECT_EQ(node.GetInt(156), 6101);
    EXPECT_EQ(node.GetInt(112), 13);
    // Each flag has a byte of its own, and these do not lie side by side: flags 1, 5 and 10 are at
    // 173, 263 and 268, and the neighbour at 172 stays 0.
    EXPECT_EQ(node.mBlock[173], 1);
    EXPECT_EQ(node.mBlock[263], 1);
    EXPECT_EQ(node.mBlock[268], 1);
    EXPECT_EQ(node.mBlock[172], 0);
    EXPECT_EQ(node.mBlock[264], 1);
    // One byte per civilisation, at 312 plus its number: 2 and 7 set the bytes 314 and 319, and
    // 312 itself stays clear.
    EXPECT_EQ(node.mBlock[312], 0);
    EXPECT_EQ(node.mBlock[314], 1);
    EXPECT_EQ(node.mBlock[319], 1);
    // Each civilisation has a pair of integers, 8 bytes in all, counted from civilisation 1.
    // Civilisation 7 is therefore the pair with index 6, at 324 + 48 = 372 and 328 + 48 = 376.
    EXPECT_EQ(node.GetInt(324 + 8 * 6), 22);
    EXPECT_EQ(node.GetInt(328 + 8 * 6), 4);
    EXPECT_EQ(node.GetInt(308), 23); // the catapult's class id
    EXPECT_EQ(node.GetInt(284), 20); // the spearman's
    // A class given by number is written unchanged, next to the one resolved from its name.
    EXPECT_EQ(node.GetInt(288), 41);
    // The id of "sharper_spears", which the chain names.
    EXPECT_EQ(node.GetInt(224), 6151);
    // Dependents: in file order, each once.
    EXPECT_EQ(byID.at(6111)->mDependents, (std::vector<uint32_t>{6102, 6103, 6104, 7190}));
    // Dependents are the prerequisites turned round. The new technology named 6102, so it joins
    // 6151, which the sample already had there.
    EXPECT_EQ(byID.at(6102)->mDependents, (std::vector<uint32_t>{6151, 7500}));
    // The prerequisite was given here as a bare number, and it is turned round just like a named
    // one.
    EXPECT_EQ(byID.at(6101)->mDependents, (std::vector<uint32_t>{7500}));
    // An epoch named as a prerequisite has the technology as a dependent;
    // an empty prerequisite (0) names no epoch.
    EXPECT_EQ(epochs[5].mRecord.mDependents, (std::vector<uint32_t>{7500}));
    EXPECT_TRUE(epochs[0].mRecord.mDependents.empty());
    EXPECT_EQ(byID.at(6101)->mOfferings, (std::vector<uint32_t>{3}));
    // Every epoch is written, with its own record.
    for (int32_t e = 0; e < 14; ++e) EXPECT_EQ(epochs[size_t(e)].mRecord.GetInt(104), e);
}

// A source that is gone must stop the build; it does not count as a table without rows.
TEST_F(DataKitTest, AMissingSourceIsNamed)
{
    fs::remove(fs::path(mFolder) / "db/dbcalamity.toml");
    DKFiles files;
    std::string error;
    EXPECT_FALSE(DKBuildFiles(mFolder, files, error));
    EXPECT_NE(error.find("db/dbcalamity.toml"), std::string::npos) << error;
}

TEST_F(DataKitTest, WritesLooseFilesAndTheArchive)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles(mFolder, files, error)) << error;
    // Inside the fixture's folder, so TearDown removes the output together with the sources.
    const std::string out = mFolder + "/out";
    ASSERT_TRUE(DKWriteFiles(files, out, "data.vkd", error)) << error;
    // The backslashes of the map's names have become folders on disk.
    EXPECT_TRUE(fs::is_regular_file(out + "/db/dbuihotkey.dat"));
    EXPECT_TRUE(fs::is_regular_file(out + "/db/dbobjects.dat"));
    EXPECT_TRUE(fs::is_regular_file(out + "/textures/ColorPalette.tga"));
    // The map has names that start with "db\" and others that start with "DB\". On disk they share
    // one folder in lower case, or a file system that tells case apart would end up with two.
    EXPECT_FALSE(fs::exists(out + "/DB"));
    EXPECT_GT(fs::file_size(out + "/data.vkd"), 16u);
}

} // namespace

namespace {

// The toolkit's control texture: its 21 cells drawn opaque, transparent
// between them, readable by the engine's image reader.
TEST_F(DataKitTest, ControlTextureCells)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles(mFolder, files, error)) << error;
    const std::vector<uint8_t>& bytes = files.at("textures\\UIControls.tga");
    GEImage image;
    size_t consumed = 0;
    ASSERT_EQ(GEImageFile::DecodeTGA(bytes.data(), bytes.size(), image, consumed), 0);
    EXPECT_EQ(image.width, 252u);
    EXPECT_EQ(image.height, 168u);
    // The reader used every byte, so nothing trails the image.
    EXPECT_EQ(consumed, bytes.size());
    // The points below fit cells of 42 pixels, 6 across and 4 down in 252 x 168: 21 and 63 are the
    // centres of the first two columns, 168 is the left edge of the fifth and 189 its centre.
    auto alpha = [&](uint32_t x, uint32_t y) { return image.At(x, y) >> 24; };
    EXPECT_EQ(alpha(21, 21), 255u) << "inside the check-on cell";
    EXPECT_EQ(alpha(168, 0), 0u) << "the corner of a round cell";
    EXPECT_EQ(alpha(189, 20), 255u) << "the middle of the radio-on cell";
    EXPECT_EQ(alpha(251, 84), 0u) << "the margin beside the drag bar";
    EXPECT_NE(image.At(21, 21), image.At(63, 21)) << "pressed cells have their own face";
    // An unknown mark is refused with the cell's place.
    std::string text;
    {
        // The inner block closes the file before it is opened again for writing.
        std::ifstream in(fs::path(mFolder) / "textures/UIControls.toml");
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t at = text.find("mark = \"check\"");
    // replace() throws when given npos, so a changed source file has to be caught here.
    ASSERT_NE(at, std::string::npos);
    // The text mark = "check" is 14 characters long with its quotes. Only the first one found is
    // changed, which is enough for a refusal.
    text.replace(at, 14, "mark = \"star\"");
    std::ofstream(fs::path(mFolder) / "textures/UIControls.toml", std::ios::trunc) << text;
    DKFiles broken;
    EXPECT_FALSE(DKBuildFiles(mFolder, broken, error));
    EXPECT_NE(error.find("unknown mark 'star'"), std::string::npos) << error;
}

} // namespace

namespace {

// The scenario editor's button texture: square, every cell the editor cuts
// (page buttons, file buttons, diplomacy cells) drawn opaque with a mark,
// a pressed cell unlike its button, different buttons unlike each other.
TEST_F(DataKitTest, EditorButtonTextureHasEveryCellTheEditorCuts)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles(mFolder, files, error)) << error;
    ASSERT_EQ(files.count("textures\\SE Buttons.tga"), 1u);
    const std::vector<uint8_t>& bytes = files.at("textures\\SE Buttons.tga");
    GEImage image;
    size_t consumed = 0;
    ASSERT_EQ(GEImageFile::DecodeTGA(bytes.data(), bytes.size(), image, consumed), 0);
    EXPECT_EQ(image.width, 256u);
    EXPECT_EQ(image.height, 256u);
    // Opaque, with the alpha in the top byte. The comparison below is exact, so at least one pixel
    // of the mark must have this colour unblended.
    const uint32_t mark = 0xFFF2DC8Cu;
    // The pixels of a cell, and whether it is opaque with the mark in it.
    auto cell = [&](uint32_t u, uint32_t v, uint32_t size) {
        // The pixels are gathered row by row, so two cells of one size can be compared as plain
        // vectors.
        std::vector<uint32_t> pixels;
        for (uint32_t y = v; y < v + size; ++y)
            for (uint32_t x = u; x < u + size; ++x) pixels.push_back(image.At(x, y));
        return pixels;
    };
    auto drawn = [&](const std::vector<uint32_t>& pixels) {
        // Opaque must hold for all of the pixels, marked for just one of them.
        bool opaque = true, marked = false;
        for (uint32_t p : pixels) {
            opaque = opaque && (p >> 24) == 255u;
            marked = marked || p == mark;
        }
        return opaque && marked;
    };
    // The corner of the normal cell, the corner of its pressed one, then the side of both. The row
    // {0, 50, 32, 50, 32} means 32 x 32 pixels at (0, 50), with the pressed cell right beside it
    // at (32, 50).
    struct Button {
        uint32_t u, v, pressedU, pressedV, size;
    } const buttons[] = {
        // The seven pages: the button, then the page shown.
        {0, 50, 32, 50, 32}, {128, 50, 160, 50, 32}, {64, 50, 96, 50, 32}, {0, 82, 32, 82, 32},
        {192, 50, 224, 50, 32}, {64, 82, 96, 82, 32}, {128, 82, 160, 82, 32},
        // The six file buttons.
        {128, 114, 160, 114, 32}, {0, 196, 32, 196, 32}, {64, 114, 96, 114, 32}, {0, 114, 32, 114, 32},
        {64, 196, 96, 196, 32}, {128, 196, 160, 196, 32},
        // The two diplomacy states.
        {0, 230, 23, 230, 23}, {46, 230, 69, 230, 23},
    };
    // Keeps the pixels of the normal cells met so far; insert reports false when an equal cell is
    // already in it.
    std::set<std::vector<uint32_t>> seen;
    for (const Button& b : buttons) {
        SCOPED_TRACE(std::to_string(b.u) + ", " + std::to_string(b.v));
        const std::vector<uint32_t> normal = cell(b.u, b.v, b.size), pressed = cell(b.pressedU, b.pressedV, b.size);
        EXPECT_TRUE(drawn(normal));
        EXPECT_TRUE(drawn(pressed));
        EXPECT_NE(normal, pressed);
        EXPECT_TRUE(seen.insert(normal).second) << "two buttons look alike";
    }
    // The lowest cells start at 230 and are 23 high, so they end before row 253, and this corner
    // belongs to none.
    EXPECT_EQ(image.At(255, 255) >> 24, 0u) << "transparent outside the cells";
}

} // namespace

namespace {

// The random-map types' pictures: one for every map type a shipped script
// makes ("RandomMap" + the script's name) and for the pseudo-types and the
// default, each 213 x 161 (the size the screens cut from), readable, land
// and water both drawn, not dark, and distinct; a second row of one name is
// refused.
TEST_F(DataKitTest, MapPicturesOfTheRandomMapTypes)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles(mFolder, files, error)) << error;
    // These three have no script that would bring them into the list, so they are named here.
    std::vector<std::string> names = {"RandomMapRandom", "RandomMapTourney", "DefaultRandomMap"};
    for (const auto& entry : fs::directory_iterator(fs::path(mFolder) / "randommaps")) {
        // Other kinds of file in the folder are passed over.
        if (entry.path().extension() != ".rmv") continue;
        std::ifstream in(entry.path());
        std::string line;
        // Set when a line starts with the word at its very first column; the same word further
        // along a line does not count.
        bool generator = false;
        while (std::getline(in, line))
            if (line.rfind("UseMapGenerator", 0) == 0) generator = true;
        // A script without a generator line (a shared include) is no map type.
        if (generator) names.push_back("RandomMap" + entry.path().stem().string());
    }
    // The three fixed names plus at least three scripts. This also keeps an empty script folder
    // from passing unnoticed.
    ASSERT_GE(names.size(), 6u) << "the shipped scripts make three map types and more";
    std::vector<std::vector<uint32_t>> seen;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string file = "textures\\" + name + ".tga";
        ASSERT_EQ(files.count(file), 1u);
        const std::vector<uint8_t>& bytes = files.at(file);
        GEImage image;
        size_t consumed = 0;
        ASSERT_EQ(GEImageFile::DecodeTGA(bytes.data(), bytes.size(), image, consumed), 0);
        EXPECT_EQ(image.width, 213u);
        EXPECT_EQ(image.height, 161u);
        // A set keeps each colour once, so its size is the number of different colours.
        std::set<uint32_t> colours(image.pixels.begin(), image.pixels.end());
        EXPECT_GT(colours.size(), 8u) << "a picture, not a plain field";
        double brightness = 0.0;
        for (uint32_t pixel : image.pixels)
            brightness += double((pixel >> 16) & 0xFF) + double((pixel >> 8) & 0xFF) + double(pixel & 0xFF);
        // The sum took in red, green and blue but not alpha, so dividing by three times the 213 *
        // 161 = 34293 pixels gives a mean on the scale from 0 to 255.
        brightness /= 3.0 * double(image.pixels.size());
        EXPECT_GT(brightness, 40.0) << "a picture a player sees, not a black field";
        // Each picture is compared with those before it, so every pair is compared once.
        for (const std::vector<uint32_t>& other : seen) EXPECT_NE(image.pixels, other);
        seen.push_back(image.pixels);
    }
    // The shipped file already has a picture of this name, so the appended one is the second.
    Append("textures/MapPictures.toml", "[[picture]]\nname = \"RandomMapIslands\"\nstyle = \"islands\"\n"
                                        "colours = [\"#000000\", \"#111111\", \"#222222\"]");
    DKFiles broken;
    EXPECT_FALSE(DKBuildFiles(mFolder, broken, error));
    EXPECT_NE(error.find("twice"), std::string::npos) << error;
}

} // namespace

namespace {

// The ground textures: four per terrain row, readable, tiling cell atlases
// whose transition cells follow their corner bits; the techniques' pictures;
// a terrain row without a ground is refused by name.
TEST_F(DataKitTest, TerrainTextures)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles(mFolder, files, error)) << error;
    // Finds and decodes one texture. It uses EXPECT because a fatal assertion can only stand in a
    // function that returns void; for a missing file it reports the failure and returns an empty
    // image, and the caller's check of the width then ends the test.
    const auto decode = [&](const std::string& name) {
        GEImage image;
        size_t consumed = 0;
        const auto found = files.find(name);
        EXPECT_NE(found, files.end()) << name;
        if (found != files.end()) {
            EXPECT_EQ(GEImageFile::DecodeTGA(found->second.data(), found->second.size(), image, consumed), 0) << name;
        }
        return image;
    };
    for (const char* ground : {"Textures\\Meadow", "Textures\\DeepWater", "Textures\\SandstoneCliffLedge"}) {
        SCOPED_TRACE(ground);
        const GEImage base = decode(std::string(ground) + ".tga");
        const GEImage border = decode(std::string(ground) + " Border.tga");
        const GEImage bump = decode(std::string(ground) + " Bump.tga");
        decode(std::string(ground) + " Border Bump.tga");
        // Four cells of 32 pixels along each side.
        ASSERT_EQ(base.width, 128u);
        // The editor list's picture is the atlas's first plain cell.
        const GEImage swatch = decode(std::string(ground) + " Swatch.tga");
        ASSERT_EQ(swatch.width, 32u);
        ASSERT_EQ(swatch.height, 32u);
        for (uint32_t y = 0; y < 32; y += 5)
            for (uint32_t x = 0; x < 32; x += 5) ASSERT_EQ(swatch.At(x, y), base.At(x, y)) << x << "," << y;
        ASSERT_EQ(border.width, 128u);
        // Transition cell 0 (no corner of this ground) is clear, cell 15
        // (all four) opaque, at their centres.
        const uint32_t c = 16;
        // Cells are counted along the rows, four to a row, so cell 0 is at the top left and cell
        // 15 at column 3, row 3. Its centre is 3 * 32 + 16 = 112 both ways.
        EXPECT_EQ(border.At(c, c) >> 24, 0u);
        EXPECT_EQ(border.At(3 * 32 + c, 3 * 32 + c) >> 24, 255u);
        EXPECT_EQ(base.At(c, c) >> 24, 255u);
        // Normals point out of the surface.
        for (uint32_t y = 0; y < bump.height; y += 7)
            for (uint32_t x = 0; x < bump.width; x += 7) ASSERT_GT(bump.At(x, y) & 0xFF, 128u);
    }
    // The flat normal: 0x80 is the middle of the range for x and y, and 0xFF is the full length
    // straight out of the surface.
    EXPECT_EQ(decode("Textures\\BackupNormalMap.tga").At(0, 0), 0xFF8080FFu);
    for (const char* name : {"Textures\\AdvancedFogOfWar.tga", "Textures\\Water1.tga", "Textures\\AdvancedWaterEMBM.tga",
                             "Textures\\AdvancedShoreWave.tga", "Textures\\caust00.tga", "Textures\\caust31.tga",
                             "Textures\\sfx_xskybox_hazyT.tga"})
        EXPECT_EQ(decode(name).width, 64u) << name;
    // The frames are numbered from 00 to 31, so there must be no thirty-third.
    EXPECT_EQ(files.count("Textures\\caust32.tga"), 0u);
    // The name plates: clear outside their rounded caps, the band's colour
    // in the middle (light on the single-player plate, dark on the other).
    struct Plate {
        const char* name;
        // The band is a colour without alpha; the check of the middle pixel adds the 0xFF on top.
        uint32_t size, caps, band;
    };
    for (const Plate p : {Plate{"textures\\spbanner.tga", 64, 30, 0xF0E6C8u},
                          Plate{"textures\\UI_xplayerbanner.tga", 32, 16, 0x2A2420u}}) {
        SCOPED_TRACE(p.name);
        const GEImage plate = decode(p.name);
        ASSERT_EQ(plate.width, p.size);
        ASSERT_EQ(plate.height, p.size);
        EXPECT_EQ(plate.At(0, 0) >> 24, 0u) << "a corner is outside the cap";
        EXPECT_EQ(plate.At(p.size - 1, p.size - 1) >> 24, 0u);
        EXPECT_EQ(plate.At(p.size / 2, p.size / 2), 0xFF000000u | p.band);
        EXPECT_EQ(plate.At(p.size / 2, 0) >> 24, 255u) << "the middle is opaque to its edge";
        // The pixel at the top edge is opaque like the band but must have another colour.
        EXPECT_NE(plate.At(p.size / 2, 0) & 0xFFFFFFu, p.band) << "the rim";
    }

    std::string text;
    {
        std::ifstream in(fs::path(mFolder) / "textures/terrain.toml");
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The source file writes the backslash doubled, as TOML needs it inside quotes, so the text
    // searched for has two.
    const size_t at = text.find("\"Textures\\\\Sand\"");
    ASSERT_NE(at, std::string::npos);
    // With its quotes and both backslashes the old text is 16 characters long, and so is the new
    // one. That is why the same position and length can put it back later. The row for Sand in
    // db/dbterrain.toml now has no ground.
    text.replace(at, 16, "\"Textures\\\\Dune\"");
    std::ofstream(fs::path(mFolder) / "textures/terrain.toml", std::ios::trunc) << text;
    DKFiles broken;
    EXPECT_FALSE(DKBuildFiles(mFolder, broken, error));
    EXPECT_NE(error.find("Textures\\Sand\" of db/dbterrain.toml"), std::string::npos) << error;

    // A list picture that is no ground's swatch is refused by name.
    text.replace(at, 16, "\"Textures\\\\Sand\"");
    // The ground file is whole again, so the next refusal can only come from the table changed
    // below.
    std::ofstream(fs::path(mFolder) / "textures/terrain.toml", std::ios::trunc) << text;
    {
        std::ifstream in(fs::path(mFolder) / "db/dbterrain.toml");
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t list = text.find("\"Textures\\\\Meadow Swatch\"");
    ASSERT_NE(list, std::string::npos);
    // Both texts are 25 characters long. The new name follows the path of a swatch but matches no
    // ground.
    text.replace(list, 25, "\"Textures\\\\Meadow Pictur\"");
    std::ofstream(fs::path(mFolder) / "db/dbterrain.toml", std::ios::trunc) << text;
    EXPECT_FALSE(DKBuildFiles(mFolder, broken, error));
    EXPECT_NE(error.find("\"Textures\\Meadow Pictur\" is no ground's"), std::string::npos) << error;
}

} // namespace

namespace {

// The texts of Language.str by id.
std::map<int32_t, std::string> Texts(const fs::path& file)
{
    std::map<int32_t, std::string> texts;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        // Keeps a line only if everything before its first tab is digits: in "6101" and a tab, the
        // first character that is no digit is the tab itself, at 4. Lines without a tab, with
        // nothing before it or with other characters there are skipped, which also keeps std::stoi
        // from throwing on them.
        if (tab == std::string::npos || tab == 0 || line.find_first_not_of("0123456789") != tab) continue;
        // The text is all that follows the first tab, later tabs included. If an id comes twice,
        // the later line wins.
        texts[std::stoi(line.substr(0, tab))] = line.substr(tab + 1);
    }
    return texts;
}

} // namespace

// Every technology of the sample tree shows a panel button: a button row
// whose icon and square frame the art draws, a help text that exists, and,
// for what is trained, built or researched, a grid position no other
// technology of the same offering class takes (the advances share theirs:
// one is open at a time).
TEST_F(DataKitTest, EveryTechnologyHasItsPictureItsHelpAndItsPlace)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles(mFolder, files, error)) << error;
    std::vector<ZVTechEpoch> epochs;
    ASSERT_EQ(ZVParseTechTree(files.at("db\\dbtechtree.dat"), epochs, error, "tree"), 0);
    // Table 5 holds the button rows; a technology points into it by position.
    const auto buttons = Records(files, 5);
    const auto texts = Texts(fs::path(mFolder) / "strings" / "Language.str");
    for (const char* part : {"_up", "_down", "_dither", "_Embargo"})
        EXPECT_EQ(files.count(std::string("textures\\square_xborder") + part + ".tga"), 1u) << part;
    std::map<std::pair<uint32_t, int32_t>, std::set<int32_t>> places; // (class, position) -> technologies
    size_t seen = 0;
    for (const ZVTechEpoch& epoch : epochs)
        for (const ZVTechRecord& node : epoch.mNodes) {
            const int32_t id = node.GetInt(104);
            const int32_t button = node.GetInt(168);
            ++seen;
            // The position is used as an index right below, so one out of range must end the test.
            // The sign is checked before the cast, which would turn -1 into a huge number.
            ASSERT_TRUE(button >= 0 && size_t(button) < buttons.size()) << "technology " << id;
            const ZVTableRecord& row = buttons[size_t(button)];
            // The row keeps the icon's folder and name without the extension.
            const std::string icon = row.GetText(100, 104);
            EXPECT_EQ(files.count(icon + ".tga"), 1u) << "technology " << id << " icon " << icon;
            EXPECT_EQ(row.GetInt(224), 0) << "technology " << id << ": the square frame";
            for (size_t offset : {size_t(232), size_t(236)})
                EXPECT_EQ(texts.count(node.GetInt(offset)), 1u) << "technology " << id << " help " << offset;
            const bool command = node.GetInt(180) == 8;
            // A position of the technology's own, at 276, goes before the one of its button row,
            // at 216. With 0 at 276 and 5 at 216 the position is 5.
            const int32_t position = node.GetInt(276) > 0 ? node.GetInt(276) : row.GetInt(216);
            // A command has no grid place, but an improvement aimed at a
            // unit (command 51) is bought on the grid as well.
            if (command && node.GetInt(208) != 51) {
                EXPECT_EQ(position, -1) << "technology " << id;
                continue;
            }
            EXPECT_TRUE(position >= 1 && position <= 41) << "technology " << id << " position " << position;
            // Advances still need a valid position, checked above, but are left out of the search
            // for clashes.
            const bool advance = node.GetInt(180) == 2;
            for (uint32_t offerer : node.mOfferings)
                if (!advance) places[{offerer, position}].insert(id);
        }
    // With an empty tree all the checks in the loop would be skipped; this bound makes that a
    // failure.
    EXPECT_GE(seen, 30u);
    for (const auto& [place, ids] : places)
        EXPECT_EQ(ids.size(), 1u) << "class " << place.first << " position " << place.second << " is taken "
                                  << ids.size() << " times";
    // The farm: offered by the town centre and the villager, on both grids.
    std::set<uint32_t> farm;
    // Technology 6117 is the farm. The places it takes give the classes that offer it, and the set
    // counts a class once even if it appeared at several positions.
    for (const auto& [place, ids] : places)
        if (ids.count(6117) != 0) farm.insert(place.first);
    EXPECT_EQ(farm.size(), 2u);
}

// A class offers on its panel what the tree says it offers in the epoch a
// game starts in: every technology of epoch 5 whose offerings name a class
// is on that class's list. The villager builds every building of it.
TEST_F(DataKitTest, EveryClassListsTheFirstEpochsTechnologiesTheTreeSaysItOffers)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles(mFolder, files, error)) << error;
    std::vector<ZVTechEpoch> epochs;
    ASSERT_EQ(ZVParseTechTree(files.at("db\\dbtechtree.dat"), epochs, error, "tree"), 0);
    const auto objects = Records(files, 2);
    // Reads a class's list from its record: the count is at 896 and the ids follow from 1136 in
    // steps of 4 bytes, so the third is at 1144. A class past the end of the table gives an empty
    // list, and the count below then fails instead of reading out of range.
    auto listOf = [&](uint32_t unitClass) {
        std::vector<int32_t> list;
        if (unitClass >= objects.size()) return list;
        for (int32_t k = 0; k < objects[unitClass].GetInt(896); ++k)
            list.push_back(objects[unitClass].GetInt(1136 + 4 * uint32_t(k)));
        return list;
    };
    ASSERT_GT(epochs.size(), 5u);
    size_t offers = 0;
    for (const ZVTechRecord& node : epochs[5].mNodes)
        for (uint32_t offerer : node.mOfferings) {
            ++offers;
            const auto list = listOf(offerer);
            // Exactly once: a missing technology fails, and so does one that is listed twice.
            EXPECT_EQ(std::count(list.begin(), list.end(), node.GetInt(104)), 1)
                << "class " << offerer << " and technology " << node.GetInt(104);
        }
    EXPECT_GE(offers, 15u);
    // 0 can stand for "not found" because position 0 of this table is an unused hole.
    uint32_t villager = 0;
    for (uint32_t c = 0; c < objects.size(); ++c)
        if (objects[c].GetInt(900) == 6101) villager = c;
    ASSERT_NE(villager, 0u);
    const auto list = listOf(villager);
    for (int32_t building : {6110, 6111, 6112, 6113, 6114, 6115, 6116, 6117})
        EXPECT_EQ(std::count(list.begin(), list.end(), building), 1) << "the villager builds " << building;
}
