#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "tools/datakit/DKKit.h"

// The conversion and melee columns of the unit objects: the sample classes
// carry them, and bad values are refused naming the file and the row.

namespace {

namespace fs = std::filesystem;

class ClassFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* source = std::getenv("CORVANE_SOURCE_DIR");
        ASSERT_NE(source, nullptr) << "CORVANE_SOURCE_DIR is not set";
        std::string pattern = (fs::temp_directory_path() / "datakit-fields.XXXXXX").string();
        mFolder = ::mkdtemp(pattern.data());
        fs::copy(fs::path(source) / "data", mFolder, fs::copy_options::recursive);
    }
    void TearDown() override
    {
        std::error_code code;
        fs::remove_all(mFolder, code);
    }
    void Append(const std::string& text)
    {
        std::ofstream out(fs::path(mFolder) / "db/dbobjects.toml", std::ios::app);
        out << "\n" << text << "\n";
    }
    // The unit objects' rows as the data kit builds them from the folder.
    void BuildObjects(std::vector<ZVTableRecord>& objects)
    {
        DKFiles files;
        std::string error;
        ASSERT_TRUE(DKBuildFiles(mFolder, files, error)) << error;
        const ZVTableInfo* info = ZVFindTableInfo(2);
        ASSERT_EQ(ZVParseTable(files.at(info->mFile), info->mLayout, objects, error, info->mFile), 0) << error;
    }
    std::string mFolder;
};

} // namespace

TEST_F(ClassFieldsTest, TheSampleClassesCarryTheirResistanceAndHeights)
{
    Append("[[row]]\nname = \"tester\"\nindex = 60\nclass_id = 60\nconversion_resistance = 0.75\n"
           "conversion_immune = 1\ncontact_weapon = 1\nheight_check = 1\nmodel_height = 2.5");
    std::vector<ZVTableRecord> objects;
    BuildObjects(objects);
    if (HasFatalFailure()) return;
    ASSERT_GT(objects.size(), 60u);
    const ZVTableRecord& t = objects[60];
    EXPECT_EQ(t.GetFloat(600), 0.75f);
    EXPECT_EQ(t.GetByte(604), 1);
    EXPECT_EQ(t.GetByte(605), 1);
    EXPECT_EQ(t.GetByte(606), 1);
    EXPECT_EQ(t.GetFloat(636), 2.5f);
    // The sample priest resists half a converter's power; the town centre
    // cannot be converted; soldiers check heights in melee.
    EXPECT_EQ(objects[36].GetFloat(600), 0.5f);
    EXPECT_EQ(objects[3].GetByte(604), 1);
    EXPECT_EQ(objects[20].GetByte(606), 1);
    EXPECT_GT(objects[20].GetFloat(636), 1.0f);
    // A row that sets none of them leaves them 0.
    EXPECT_EQ(objects[6].GetFloat(600), 0.0f);
    EXPECT_EQ(objects[6].GetByte(604), 0);
    // Soldiers gain from promotion without technology; a villager does not
    // (its factor is the default 1.0).
    EXPECT_EQ(objects[20].GetFloat(656), 1.25f);
    EXPECT_EQ(objects[20].GetByte(660), 1);
    EXPECT_EQ(objects[2].GetFloat(656), 1.0f);
    EXPECT_EQ(objects[2].GetByte(660), 0);
}

TEST_F(ClassFieldsTest, TheSampleClassesCarryTheirCirclesAndPasses)
{
    std::vector<ZVTableRecord> objects;
    BuildObjects(objects);
    if (HasFatalFailure()) return;
    ASSERT_GT(objects.size(), 28u);
    struct Case {
        size_t row;
        const char* name;
        int32_t circle;
        uint8_t elongated, keepHeight, silhouette, separatePass, reflects;
    };
    const Case cases[] = {
        {2, "villager", 2, 0, 0, 1, 0, 0},    {20, "spearman", 1, 0, 0, 1, 0, 0},
        {3, "town centre", 0, 0, 0, 0, 1, 0}, {27, "barracks", 3, 0, 0, 0, 1, 0},
        {28, "dock", 3, 0, 0, 0, 1, 0},       {26, "house", 4, 0, 0, 0, 0, 0},
        {24, "war galley", 1, 1, 0, 0, 0, 1}, {19, "fishing boat", 2, 1, 0, 0, 0, 1},
        {6, "oak tree", 0, 0, 0, 0, 0, 1},    {13, "herring shoal", 1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const ZVTableRecord& r = objects[c.row];
        EXPECT_EQ(r.GetInt(340), c.circle) << c.name;
        EXPECT_EQ(r.GetByte(344), c.elongated) << c.name;
        EXPECT_EQ(r.GetByte(345), c.keepHeight) << c.name;
        EXPECT_EQ(r.GetByte(346), c.silhouette) << c.name;
        EXPECT_EQ(r.GetByte(347), c.separatePass) << c.name;
        EXPECT_EQ(r.GetByte(348), c.reflects) << c.name;
    }
}

// The shots appear at once; no sample class faces the camera or is small
// clutter kept at high detail.
TEST_F(ClassFieldsTest, TheSampleShotsAppearAtOnceAndNoClassFacesTheCamera)
{
    std::vector<ZVTableRecord> objects;
    BuildObjects(objects);
    if (HasFatalFailure()) return;
    ASSERT_GT(objects.size(), 31u);
    for (size_t row = 0; row < objects.size(); ++row) {
        const ZVTableRecord& r = objects[row];
        const bool shot = row == 30 || row == 31 || row == 41; // arrow, stone shot, lava bomb
        EXPECT_EQ(r.GetByte(349), shot ? 1 : 0) << row;
        EXPECT_EQ(r.GetByte(350), 0) << row;
        EXPECT_EQ(r.GetByte(351), 0) << row;
    }
}

// The scenario editor offers the sample's units, buildings, trees, animals
// and resources for placing, and neither shots nor remains.
TEST_F(ClassFieldsTest, TheEditorOffersThePlaceableSampleClasses)
{
    std::vector<ZVTableRecord> objects;
    BuildObjects(objects);
    if (HasFatalFailure()) return;
    struct Case {
        size_t row;
        uint8_t listed;
    };
    // villager, town centre, oak tree, gold mine, gate, arrow, stone shot,
    // stump, rubble
    const Case cases[] = {{2, 1}, {3, 1}, {6, 1}, {16, 1}, {444, 1}, {30, 0}, {31, 0}, {33, 0}, {34, 0}};
    for (const Case& c : cases) {
        ASSERT_LT(c.row, objects.size());
        EXPECT_EQ(objects[c.row].GetByte(804), c.listed) << c.row;
    }
}

// The classes for scenarios that carry zones, as the kit writes them: the
// captain's aura (area effect 6, kind 6, the hero's morale from the class's
// hero_morale) with the button its status box shows, the shadow's stealth
// (area effect 52, kind 13, found by the towers' unit set) and the outpost's
// capturable zone (type 12); no technology stands for any of them, and no
// other class carries a zone.
TEST_F(ClassFieldsTest, TheScenarioClassesCarryTheirZones)
{
    std::vector<ZVTableRecord> objects;
    BuildObjects(objects);
    if (HasFatalFailure()) return;
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildFiles(mFolder, files, error)) << error;
    const ZVTableInfo* info = ZVFindTableInfo(23);
    std::vector<ZVTableRecord> areaEffects;
    ASSERT_EQ(ZVParseTable(files.at(info->mFile), info->mLayout, areaEffects, error, info->mFile), 0) << error;
    ASSERT_GT(areaEffects.size(), 52u);
    constexpr int32_t kTowersSet = 108, kAuraButton = 77, kNoTechNode = 100000;
    struct Case {
        size_t row;
        const char* name;
        int32_t areaEffect, areaEffectKind, carriedZone;
        float heroMorale;
    };
    const Case cases[] = {
        {51, "captain", 6, 6, 0, 3.0f},
        {52, "shadow", 52, 13, 0, 0.0f},
        {53, "outpost", 0, 0, 12, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.row, objects.size());
        const ZVTableRecord& r = objects[c.row];
        EXPECT_EQ(r.GetByte(232), 1) << "in use";
        EXPECT_EQ(r.GetByte(804), 1) << "on the editor's unit page";
        EXPECT_EQ(r.GetInt(900), kNoTechNode) << "no technology makes it";
        EXPECT_EQ(r.GetInt(764), c.areaEffect);
        EXPECT_EQ(r.GetInt(720), c.carriedZone);
        EXPECT_EQ(r.GetFloat(356), c.heroMorale);
        if (c.areaEffect == 0) continue;
        const ZVTableRecord& t = areaEffects[size_t(c.areaEffect)];
        EXPECT_EQ(t.GetInt(104), c.areaEffect) << "the template's id is its place";
        EXPECT_EQ(t.GetInt(108), c.areaEffectKind);
    }
    EXPECT_EQ(areaEffects[6].GetInt(132), kAuraButton) << "the aura's icon";
    EXPECT_EQ(areaEffects[52].GetInt(120), kTowersSet) << "the stealth's detectors";
    for (size_t row = 0; row < objects.size(); ++row) {
        if (row >= 51 && row <= 53) continue;
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(objects[row].GetInt(764 + 4 * i), 0) << row;
        EXPECT_EQ(objects[row].GetInt(720), 0) << row;
        EXPECT_EQ(objects[row].GetFloat(356), 0.0f) << row;
    }
}

// Only the captain carries a calamity speed (his war cry quickens him by a
// quarter): a float at 464, which every other class leaves at 0 (none).
TEST_F(ClassFieldsTest, OnlyTheCaptainCarriesACalamitySpeed)
{
    std::vector<ZVTableRecord> objects;
    BuildObjects(objects);
    if (HasFatalFailure()) return;
    constexpr size_t kCaptain = 51;
    ASSERT_GT(objects.size(), kCaptain);
    for (size_t row = 0; row < objects.size(); ++row)
        EXPECT_EQ(objects[row].GetFloat(464), row == kCaptain ? 1.25f : 0.0f) << row;
}

// Every sample building stands on land and roads and never in the water,
// but for the dock, which reaches out over both waters and stands on their
// sloping bed.
TEST_F(ClassFieldsTest, TheSampleBuildingsNameTheTerrainTheyStandOn)
{
    std::vector<ZVTableRecord> objects;
    BuildObjects(objects);
    if (HasFatalFailure()) return;
    ASSERT_GT(objects.size(), 1597u);
    struct Case {
        size_t row;
        const char* name;
        uint8_t land, road, deep, shallow, cliff;
    };
    const Case cases[] = {
        {3, "town centre", 1, 1, 0, 0, 0}, {4, "watch tower", 1, 1, 0, 0, 0}, {39, "garrison tower", 1, 1, 0, 0, 0},
        {469, "stone wall", 1, 1, 0, 0, 0}, {444, "gate", 1, 1, 0, 0, 0},     {26, "house", 1, 1, 0, 0, 0},
        {27, "barracks", 1, 1, 0, 0, 0},   {35, "shrine", 1, 1, 0, 0, 0},     {1597, "farm", 1, 1, 0, 0, 0},
        {28, "dock", 1, 1, 1, 1, 0},       {19, "fishing boat", 0, 0, 1, 1, 0}, {2, "villager", 1, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        const ZVTableRecord& r = objects[c.row];
        EXPECT_EQ(r.GetByte(744), c.land) << c.name;
        EXPECT_EQ(r.GetByte(746), c.road) << c.name;
        EXPECT_EQ(r.GetByte(745), c.deep) << c.name;
        EXPECT_EQ(r.GetByte(756), c.shallow) << c.name;
        EXPECT_EQ(r.GetByte(755), c.cliff) << c.name;
        // Only the dock stands on ground however it slopes.
        EXPECT_EQ(r.GetByte(593), c.row == 28 ? 1 : 0) << c.name;
    }
}

TEST_F(ClassFieldsTest, BadValuesAreRefusedNamingTheFileAndTheRow)
{
    struct Case {
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"conversion_resistance = 1.5", "conversion_resistance is 0.0 to 1.0"},
        {"conversion_resistance = -0.1", "conversion_resistance is 0.0 to 1.0"},
        {"conversion_resistance = nan", "takes a number"},
        {"conversion_immune = 2", "conversion_immune is 0 or 1"},
        {"contact_weapon = 7", "contact_weapon is 0 or 1"},
        {"height_check = 255", "height_check is 0 or 1"},
        {"ignores_slope = 2", "ignores_slope is 0 or 1"},
        {"model_height = -1.0", "model_height is 0.0 to 100.0"},
        {"model_height = inf", "takes a number"},
        {"conversion_resistance = \"high\"", "'conversion_resistance'"},
        {"promotable = 2", "promotable is 0 or 1"},
        {"no_death_spawn = 3", "no_death_spawn is 0 or 1"},
        {"promotion_hit_points = 0.5", "promotion_hit_points is 1.0 to 10.0"},
        {"garrison_attack_factor = -0.5", "garrison_attack_factor is 0.0 to 10.0"},
        {"death_spawn = 12", "takes the name of a row"},
        {"selection_circle = 6", "selection_circle is -1 to 5"},
        {"selection_circle = -2", "selection_circle is -1 to 5"},
        {"carried_zone = 15", "carried_zone is 0, 12 (capturable) or 13 (camouflage)"},
        {"calamity_speed = -0.5", "calamity_speed is 0 (none) to 10"},
        {"calamity_speed = 10.5", "calamity_speed is 0 (none) to 10"},
        {"calamity_speed = nan", "takes a number"},
        {"elongated_circle = 2", "elongated_circle is 0 or 1"},
        {"keep_circle_height = 9", "keep_circle_height is 0 or 1"},
        {"silhouette = 2", "silhouette is 0 or 1"},
        {"separate_pass = 255", "separate_pass is 0 or 1"},
        {"reflects = 3", "reflects is 0 or 1"},
        {"no_fade = 2", "no_fade is 0 or 1"},
        {"faces_camera = 255", "faces_camera is 0 or 1"},
        {"keep_at_high_detail = 9", "keep_at_high_detail is 0 or 1"},
        {"terrain_land = 2", "terrain_land is 0 or 1"},
        {"terrain_shallow = 1\nterrain_1 = 9", "terrain_1 is 0 or 1"},
        {"terrain_water = 1", "has no field 'terrain_water'"},
        {"in_use = 1\ntech_node = 6110", "names the terrain it stands on"},
        {"in_use = 1\ntech_node = 6110\nterrain_land = 0\nterrain_shallow = 0", "names the terrain it stands on"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Append(std::string("[[row]]\nname = \"odd\"\nindex = 60\nclass_id = 60\n") + c.value);
        DKFiles files;
        std::string error;
        EXPECT_FALSE(DKBuildFiles(mFolder, files, error)) << c.value;
        EXPECT_NE(error.find("db/dbobjects.toml"), std::string::npos) << error;
        EXPECT_NE(error.find("'odd'"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_TRUE(files.empty());
    }
}

// The scenario classes: a biplane (airplane kind 3 of air-traffic kind 1,
// with its cruise height, flight time and weight), its airfield (a
// building of category 1 with an airport index and room in its hold) and
// an amphibian (land-and-sea kind 8 on land and both waters). The editor
// offers them, and no technology stands for any of them, so no
// civilisation trains or builds them.
TEST_F(ClassFieldsTest, TheScenarioClassesFlyAndSwimAndNoTechnologyMakesThem)
{
    std::vector<ZVTableRecord> objects;
    BuildObjects(objects);
    if (HasFatalFailure()) return;
    ASSERT_GT(objects.size(), 202u);
    struct Case {
        size_t row;
        const char* name;
        int32_t kind, category;
        uint8_t land, deep, shallow;
    } const cases[] = {
        {200, "biplane", 3, 1, 1, 1, 1},
        {201, "airfield", 2, 1, 1, 0, 0},
        {202, "amphibian", 8, 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZVTableRecord& r = objects[c.row];
        EXPECT_EQ(r.GetInt(116), int32_t(c.row)) << "its class id";
        EXPECT_EQ(r.GetInt(292), c.kind);
        EXPECT_EQ(r.GetInt(848), c.category);
        EXPECT_EQ(r.GetByte(744), c.land);
        EXPECT_EQ(r.GetByte(745), c.deep);
        EXPECT_EQ(r.GetByte(756), c.shallow);
        EXPECT_EQ(r.GetByte(804), 1) << "the editor offers it";
        EXPECT_EQ(r.GetInt(900), 100000) << "no technology stands for it (the empty slot)";
        EXPECT_GT(r.GetInt(120), 0) << "hit points";
    }
    const ZVTableRecord& plane = objects[200];
    EXPECT_FLOAT_EQ(plane.GetFloat(472), 6.0f);
    EXPECT_EQ(plane.GetInt(176), 20) << "seconds of flight";
    EXPECT_EQ(plane.GetInt(432), 1);
    EXPECT_GT(plane.GetFloat(148), 0.0f);
    EXPECT_GT(plane.GetFloat(160), 0.0f) << "it turns, so it can circle";
    const ZVTableRecord& field = objects[201];
    EXPECT_EQ(field.GetByte(984), 1) << "an airport";
    EXPECT_GE(field.GetInt(836), plane.GetInt(432)) << "room for the biplane";
}
