#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <toml++/toml.h>

#include "corvane/graphics/GEImageFile.h"
#include "tools/datakit/DKButtonArt.h"
#include "tools/datakit/DKEffects.h"

namespace fs = std::filesystem;

namespace {

std::string SourceFolder()
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/data";
}

std::vector<const toml::table*> Rows(const toml::table& table, const char* key = "row")
{
    std::vector<const toml::table*> rows;
    if (const toml::array* list = table[key].as_array())
        for (const toml::node& row : *list) rows.push_back(row.as_table());
    return rows;
}

// The output name of a button row's picture ("textures\\x" draws as
// "textures\\x.tga").
std::string PictureOf(const toml::table& button)
{
    return button["icon"].value_or(std::string()) + ".tga";
}

GEImage Decode(const DKFiles& files, const std::string& name)
{
    GEImage image;
    const auto found = files.find(name);
    EXPECT_NE(found, files.end()) << name;
    if (found == files.end()) return image;
    size_t consumed = 0;
    EXPECT_EQ(GEImageFile::DecodeTGA(found->second.data(), found->second.size(), image, consumed), 0) << name;
    return image;
}

class DataKitButtonArtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(DKBuildEffects(SourceFolder(), mFiles, error)) << error;
        ASSERT_TRUE(DKBuildButtonArt(SourceFolder(), mFiles, error)) << error;
        mButtons = Rows(mButtonTable = toml::parse_file(SourceFolder() + "/db/dbButtons.toml"));
    }

    const toml::table* ButtonNamed(const std::string& name) const
    {
        for (const toml::table* b : mButtons)
            if ((*b)["name"].value_or(std::string()) == name) return b;
        return nullptr;
    }

    DKFiles mFiles;
    toml::table mButtonTable;
    std::vector<const toml::table*> mButtons;
};

// Every button row names a picture the kit draws; every class a technology
// trains or places has its button's picture, and its own portrait (a row of
// its own, apart from the button's).
TEST_F(DataKitButtonArtTest, EveryButtonAndEveryTrainableOrPlaceableClassHasItsPicture)
{
    for (const toml::table* b : mButtons)
        EXPECT_EQ(mFiles.count(PictureOf(*b)), 1u) << (*b)["name"].value_or(std::string()) << " names no picture";

    const toml::table tree = toml::parse_file(SourceFolder() + "/db/dbtechtree.toml");
    const toml::table objects = toml::parse_file(SourceFolder() + "/db/dbobjects.toml");
    std::map<std::string, const toml::table*> classes;
    for (const toml::table* row : Rows(objects)) classes[(*row)["name"].value_or(std::string())] = row;
    size_t checked = 0;
    for (const toml::table* node : Rows(tree, "technology")) {
        const std::string made = (*node)["unit_class"].value_or(std::string());
        const int64_t kind = (*node)["kind"].value_or(int64_t(-1));
        if (made.empty() || (kind != 0 && kind != 4)) continue;
        SCOPED_TRACE(made);
        ++checked;
        const int64_t button = (*node)["button"].value_or(int64_t(-1));
        ASSERT_GE(button, 0);
        ASSERT_LT(size_t(button), mButtons.size());
        EXPECT_EQ(mFiles.count(PictureOf(*mButtons[size_t(button)])), 1u);
        ASSERT_EQ(classes.count(made), 1u);
        const std::string portrait = (*classes[made])["button"].value_or(std::string());
        const toml::table* row = ButtonNamed(portrait);
        ASSERT_NE(row, nullptr) << "the class names no portrait";
        EXPECT_NE(row, mButtons[size_t(button)]) << "the portrait is the training button";
        EXPECT_EQ(mFiles.count(PictureOf(*row)), 1u);
    }
    EXPECT_GE(checked, 15u);
}

// Every command of the tree (a kind-8 node giving a command) has its
// button's picture, is placed by its slot, and is on the panel of a class
// that lists it; no class lists more commands than the panel's nine slots,
// nor one command twice. The commands of the in-game form's targeting
// modes are all offered.
TEST_F(DataKitButtonArtTest, EveryCommandOfTheTreeHasItsPictureAndIsOnAPanel)
{
    const toml::table tree = toml::parse_file(SourceFolder() + "/db/dbtechtree.toml");
    const toml::table objects = toml::parse_file(SourceFolder() + "/db/dbobjects.toml");
    std::map<int64_t, int64_t> commandOf; // node id -> the command it gives
    for (const toml::table* node : Rows(tree, "technology")) {
        const int64_t subKind = (*node)["sub_kind"].value_or(int64_t(0));
        if ((*node)["kind"].value_or(int64_t(-1)) != 8 || subKind <= 0) continue;
        const std::string name = (*node)["name"].value_or(std::string());
        SCOPED_TRACE(name);
        commandOf[(*node)["id"].value_or(int64_t(-1))] = subKind;
        const int64_t button = (*node)["button"].value_or(int64_t(-1));
        ASSERT_GE(button, 0);
        ASSERT_LT(size_t(button), mButtons.size());
        const toml::table& row = *mButtons[size_t(button)];
        EXPECT_EQ(mFiles.count(PictureOf(row)), 1u) << "its button has its picture";
        // The improvement is bought on the grid; every other command sits
        // on a slot.
        if (subKind != 51) {
            EXPECT_EQ(row["position"].value_or(int64_t(0)), -1) << "placed by its slot";
        }
        EXPECT_GT((*node)["help_id"].value_or(int64_t(0)), 0) << "it has its help";
    }

    std::map<int64_t, size_t> listed; // command node -> classes listing it
    for (const toml::table* row : Rows(objects)) {
        const toml::array* commands = (*row)["commands"].as_array();
        if (commands == nullptr) continue;
        SCOPED_TRACE((*row)["name"].value_or(std::string()));
        std::vector<int64_t> given;
        for (const toml::node& id : *commands) {
            const auto found = commandOf.find(id.value_or(int64_t(-1)));
            if (found == commandOf.end()) continue;
            ++listed[found->first];
            EXPECT_EQ(std::count(given.begin(), given.end(), found->second), 0) << "command " << found->second << " twice";
            given.push_back(found->second);
        }
        EXPECT_LE(given.size(), 9u) << "more commands than the panel's slots";
    }
    for (const auto& [id, command] : commandOf) EXPECT_GT(listed[id], 0u) << "node " << id << " is on no panel";

    // Stop, move, patrol, stance, formation; unload, repair, rally point,
    // convert, garrison, heal.
    for (const int64_t command : {3, 59, 18, 29, 30, 2, 4, 7, 20, 24, 27}) {
        const bool offered = std::any_of(commandOf.begin(), commandOf.end(),
                                         [command](const auto& c) { return c.second == command; });
        EXPECT_TRUE(offered) << "command " << command;
    }
}

// The portraits of the named classes, 64 by 64 and opaque, each told apart
// from the others at a glance: over a ground they share, their silhouettes
// cover different pixels.
std::map<std::string, GEImage> PortraitsLookApart(const DKFiles& files, const std::vector<std::string>& names)
{
    std::map<std::string, GEImage> pictures;
    for (const std::string& n : names) {
        pictures[n] = Decode(files, "textures\\portrait_" + n + ".tga");
        EXPECT_EQ(pictures[n].width, 64u) << n;
        EXPECT_EQ(pictures[n].height, 64u) << n;
        if (pictures[n].pixels.size() != 64u * 64u) return pictures;
        EXPECT_TRUE(std::all_of(pictures[n].pixels.begin(), pictures[n].pixels.end(),
                                [](uint32_t p) { return p >> 24 == 0xFFu; }))
            << n << " is opaque";
    }
    const auto channel = [](uint32_t p, int shift) { return int((p >> shift) & 0xFF); };
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j) {
            const GEImage& a = pictures[names[i]];
            const GEImage& b = pictures[names[j]];
            size_t apart = 0;
            for (size_t k = 0; k < a.pixels.size(); ++k) {
                int d = 0;
                for (const int shift : {0, 8, 16}) d = std::max(d, std::abs(channel(a.pixels[k], shift) - channel(b.pixels[k], shift)));
                if (d > 32) ++apart;
            }
            EXPECT_GT(apart, a.pixels.size() / 6) << names[i] << " and " << names[j] << " look alike";
        }
    return pictures;
}

// The portraits of classes of different kinds are told apart at a glance.
TEST_F(DataKitButtonArtTest, ClassesOfDifferentKindsLookApart)
{
    std::map<std::string, GEImage> pictures =
        PortraitsLookApart(mFiles, {"villager", "spearman", "horseman", "house", "barracks", "war_galley"});
    ASSERT_FALSE(HasFailure());
    // A training button and the portrait of its class show the same figure
    // on different grounds.
    const GEImage button = Decode(mFiles, "textures\\button_train_villager.tga");
    ASSERT_EQ(button.pixels.size(), pictures["villager"].pixels.size());
    EXPECT_NE(button.pixels, pictures["villager"].pixels);
}

// Every class the scenario editor offers for placing (the trees, animals
// and resources among them) names a portrait of its own that the kit draws,
// and so do the groves a calamity plants and the pieces a resource leaves;
// nature's portraits over one ground are told apart at a glance.
TEST_F(DataKitButtonArtTest, EveryPlaceableClassAndNaturesOthersHaveTheirPortrait)
{
    const toml::table objects = toml::parse_file(SourceFolder() + "/db/dbobjects.toml");
    const std::vector<std::string> others = {"grove_oak", "grove_pine", "quarry_stone", "mine_gold", "bush_berries", "fish"};
    size_t checked = 0;
    for (const toml::table* row : Rows(objects)) {
        const std::string name = (*row)["name"].value_or(std::string());
        if ((*row)["editor_listed"].value_or(int64_t(0)) != 1 &&
            std::find(others.begin(), others.end(), name) == others.end())
            continue;
        ++checked;
        const toml::table* portrait = ButtonNamed((*row)["button"].value_or(std::string()));
        ASSERT_NE(portrait, nullptr) << name << " names no portrait";
        EXPECT_EQ((*portrait)["position"].value_or(int64_t(0)), -1) << name << ": no technology shows a portrait";
        EXPECT_EQ(mFiles.count(PictureOf(*portrait)), 1u) << name;
    }
    EXPECT_GE(checked, 40u);
    PortraitsLookApart(mFiles, {"oak_tree", "pine_tree", "birch_tree"});
    PortraitsLookApart(mFiles, {"red_deer", "wild_boar", "mountain_goat", "wolf", "forest_creature", "berry_bush",
                                "gold_mine", "stone_quarry", "iron_seam"});
    PortraitsLookApart(mFiles, {"whale", "dolphin", "shark", "herring_shoal", "gull"});
}

// Two runs of the kit draw the same bytes.
TEST_F(DataKitButtonArtTest, TheKitDrawsTheSameBytesEveryRun)
{
    DKFiles again;
    std::string error;
    ASSERT_TRUE(DKBuildButtonArt(SourceFolder(), again, error)) << error;
    ASSERT_GE(again.size(), 50u);
    for (const auto& [name, bytes] : again) {
        const auto first = mFiles.find(name);
        ASSERT_NE(first, mFiles.end()) << name;
        EXPECT_EQ(first->second, bytes) << name << " differs between two runs";
    }
}

// A description the kit cannot draw is refused with what is wrong, and
// nothing is drawn from it.
TEST(DataKitButtonArtFaults, BadDescriptionsAreRefusedByName)
{
    const fs::path folder = fs::temp_directory_path() / ("dk-art-" + std::to_string(getpid()));
    struct Case {
        const char* text;
        const char* said;
    };
    const std::string good = "silhouette = \"house\"\nbody = \"#c0b080\"\ntrim = \"#a03020\"\n";
    const Case cases[] = {
        {"silhouette = \"dragon\"\n[[picture]]\nname = \"a\"\n", "dragon"},
        {"silhouette = \"house\"\nbody = \"red\"\n[[picture]]\nname = \"a\"\n", "body"},
        {"silhouette = \"house\"\n", "[[picture]]"},
        {"silhouette = \"house\"\nshadow = 1\n[[picture]]\nname = \"a\"\n", "shadow"},
        {"silhouette = \"house\"\n[[picture]]\nground = \"#000000\"\n", "name"},
        {"silhouette = \"house\"\n[[picture]]\nname = \"..\\\\a\"\n", "name"},
        {"silhouette = \"house\"\n[[picture]]\nname = \"a\"\nemblem = \"skull\"\n", "skull"},
        {"silhouette = \"house\"\n[[picture]]\nname = \"a\"\nemblem = \"pips\"\ncount = 9\n", "count"},
        {"silhouette = \"house\"\n[[picture]]\nname = \"a\"\n[[picture]]\nname = \"a\"\n", "drawn twice"},
        {"silhouette = \"house\"\n[[picture\n", "textures/art/x.toml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fs::remove_all(folder);
        fs::create_directories(folder / "textures" / "art");
        std::ofstream(folder / "textures" / "art" / "x.toml") << c.text;
        DKFiles files;
        std::string error;
        EXPECT_FALSE(DKBuildButtonArt(folder.string(), files, error));
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        EXPECT_NE(error.find("textures/art/x.toml"), std::string::npos) << error;
    }
    // A picture another source has drawn already is refused too.
    fs::remove_all(folder);
    fs::create_directories(folder / "textures" / "art");
    std::ofstream(folder / "textures" / "art" / "x.toml") << good << "[[picture]]\nname = \"Flare\"\n";
    DKFiles files{{"textures\\Flare.tga", {1, 2, 3}}};
    std::string error;
    EXPECT_FALSE(DKBuildButtonArt(folder.string(), files, error));
    EXPECT_NE(error.find("drawn twice"), std::string::npos) << error;
    EXPECT_EQ(files.at("textures\\Flare.tga"), (std::vector<uint8_t>{1, 2, 3}));
    fs::remove_all(folder);
}

// Every silhouette and emblem draws at every size the kit allows; an
// unknown one or a size out of range is refused.
TEST(DataKitButtonArtFaults, EverySilhouetteDraws)
{
    for (const std::string& s : DKArtSilhouettes())
        for (const std::string& e : DKArtEmblems()) {
            DKArtSubject subject{s, 0x806040u, 0x4060A0u};
            DKArtPicture picture;
            picture.mEmblem = e;
            std::vector<uint32_t> pixels;
            std::string error;
            ASSERT_TRUE(DKDrawArt(subject, picture, 32, pixels, error)) << s << " " << e << ": " << error;
            ASSERT_EQ(pixels.size(), 32u * 32u);
        }
    std::vector<uint32_t> pixels;
    std::string error;
    EXPECT_FALSE(DKDrawArt(DKArtSubject{"house"}, DKArtPicture{}, 4, pixels, error));
    EXPECT_FALSE(DKDrawArt(DKArtSubject{"house"}, DKArtPicture{}, 1024, pixels, error));
    EXPECT_FALSE(DKDrawArt(DKArtSubject{"nothing"}, DKArtPicture{}, 64, pixels, error));
}

// The editor unit page's sheet: the panel behind its column opaque over
// its part, each type button's two cells opaque, the checked cell unlike
// the unchecked one, the six buttons unlike each other, and the sheet clear
// outside its parts; two runs draw the same bytes.
TEST(DataKitPanelSheets, TheUnitPageSheetHasItsPanelAndEveryTypeButtonsCells)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildPanelSheets(SourceFolder(), files, error)) << error;
    const GEImage image = Decode(files, "textures\\scenunit.tga");
    ASSERT_EQ(image.width, 512u);
    ASSERT_EQ(image.height, 512u);
    const auto opaque = [&](uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
        for (uint32_t y = top; y < top + height; ++y)
            for (uint32_t x = left; x < left + width; ++x)
                if ((image.At(x, y) >> 24) != 0xFF) return false;
        return true;
    };
    const auto pixels = [&](uint32_t left, uint32_t top) {
        std::vector<uint32_t> out;
        for (uint32_t y = top; y < top + 25; ++y)
            for (uint32_t x = left; x < left + 35; ++x) out.push_back(image.At(x, y));
        return out;
    };
    EXPECT_TRUE(opaque(256, 0, 225, 438)) << "the panel";
    // The panel reads as one plain ground: its middle is neither black nor
    // the frame's colour, and it changes little across a row.
    const uint32_t middle = image.At(368, 219), side = image.At(300, 219);
    EXPECT_NE(middle & 0xFFFFFFu, 0u);
    EXPECT_EQ(middle, side);
    const uint32_t cells[6][4] = {{0, 146, 37, 146},  {74, 146, 111, 146}, {148, 146, 185, 146},
                                  {0, 171, 37, 171},  {74, 171, 111, 171}, {148, 171, 185, 171}};
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(opaque(cells[i][0], cells[i][1], 35, 25)) << "button " << i;
        EXPECT_TRUE(opaque(cells[i][2], cells[i][3], 35, 25)) << "button " << i << " checked";
        EXPECT_NE(pixels(cells[i][0], cells[i][1]), pixels(cells[i][2], cells[i][3])) << "button " << i;
        for (uint32_t j = 0; j < i; ++j)
            EXPECT_NE(pixels(cells[i][0], cells[i][1]), pixels(cells[j][0], cells[j][1])) << i << " and " << j;
    }
    for (const auto& [x, y] : {std::pair<uint32_t, uint32_t>{35, 150}, {10, 10}, {10, 300}, {500, 10}, {300, 480}})
        EXPECT_EQ(image.At(x, y) >> 24, 0u) << x << ", " << y << " lies outside every part";
    DKFiles again;
    ASSERT_TRUE(DKBuildPanelSheets(SourceFolder(), again, error)) << error;
    EXPECT_EQ(again.at("textures\\scenunit.tga"), files.at("textures\\scenunit.tga"));
}

// A sheet the kit cannot draw is refused with what is wrong and where.
TEST(DataKitPanelSheets, BadSheetsAreRefusedByName)
{
    const fs::path folder = fs::temp_directory_path() / ("dk-sheet-" + std::to_string(getpid()));
    struct Case {
        const char* text;
        const char* said;
    };
    const std::string head = "name = \"s\"\nwidth = 64\nheight = 64\n";
    const std::string cell = "[[cell]]\nat = [0, 0, 20, 10]\nsilhouette = \"house\"\n";
    const Case cases[] = {
        {"width = 64\nheight = 64\n", "name"},
        {"name = \"s\"\nwidth = 4\nheight = 64\n", "width"},
        {"name = \"s\"\nwidth = 64\nheight = 64\n", "[[cell]]"},
        {"name = \"s\"\nwidth = 64\nheight = 64\n[[cell]]\nat = [50, 0, 20, 10]\nsilhouette = \"house\"\n", "inside"},
        {"name = \"s\"\nwidth = 64\nheight = 64\n[[cell]]\nat = [0, 0, 20]\nsilhouette = \"house\"\n", "at is"},
        {"name = \"s\"\nwidth = 64\nheight = 64\n[[cell]]\nat = [0, 0, 20, 10]\nsilhouette = \"dragon\"\n",
         "dragon"},
        {"name = \"s\"\nwidth = 64\nheight = 64\n[panel]\nat = [0, 0, 30, 30]\n[[cell]]\nat = [10, 10, 20, 10]\n"
         "silhouette = \"house\"\n",
         "overlaps"},
        {"name = \"s\"\nwidth = 64\nheight = 64\nglow = 1\n[[cell]]\nat = [0, 0, 20, 10]\nsilhouette = \"house\"\n",
         "glow"},
        {"name = \"s\"\nwidth = 64\nheight = 64\n[[cell]]\nat = [0, 0, 20, 10]\nsilhouette = \"house\"\nbody = \"red\"\n",
         "body"},
        {"name = \"s\"\n[[cell\n", "textures/sheets/x.toml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fs::remove_all(folder);
        fs::create_directories(folder / "textures" / "sheets");
        std::ofstream(folder / "textures" / "sheets" / "x.toml") << c.text;
        DKFiles files;
        std::string error;
        EXPECT_FALSE(DKBuildPanelSheets(folder.string(), files, error));
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        EXPECT_NE(error.find("textures/sheets/x.toml"), std::string::npos) << error;
        EXPECT_TRUE(files.empty());
    }
    // A good sheet draws; one whose picture another source drew is refused
    // and leaves that picture alone.
    fs::remove_all(folder);
    fs::create_directories(folder / "textures" / "sheets");
    std::ofstream(folder / "textures" / "sheets" / "x.toml") << head << cell;
    DKFiles files;
    std::string error;
    EXPECT_TRUE(DKBuildPanelSheets(folder.string(), files, error)) << error;
    EXPECT_EQ(files.count("textures\\s.tga"), 1u);
    DKFiles taken{{"textures\\s.tga", {1, 2, 3}}};
    EXPECT_FALSE(DKBuildPanelSheets(folder.string(), taken, error));
    EXPECT_NE(error.find("drawn twice"), std::string::npos) << error;
    EXPECT_EQ(taken.at("textures\\s.tga"), (std::vector<uint8_t>{1, 2, 3}));
    fs::remove_all(folder);
}

} // namespace
