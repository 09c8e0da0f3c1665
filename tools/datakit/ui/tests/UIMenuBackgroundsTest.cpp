// The menus' panels, animated and picture backgrounds and the main screen's
// animated emblem as the kit writes them: the background table read back
// through the toolkit's reader gives each row the fields of its kind, and
// the art the rows name is drawn at its size and outline.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEImageFile.h"
#include "corvane/ui/UIBackgroundTable.h"
#include "UITableSources.h"
#include "UITableWriters.h"

namespace fs = std::filesystem;

namespace {

// Without CORVANE_SOURCE_DIR the path is relative, ./data/ui, so the tests then have to be started
// from the root of the source tree.
std::string SourceUI()
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    return (fs::path(source != nullptr ? source : ".") / "data" / "ui").string();
}

// Finds the name among the source records and uses its position there as the row number in the
// loaded table, since the table itself is asked by number. That holds as long as the table was
// written from the same records in the same order. The first record of that name wins. Null means
// that no record has the name or that the table holds no row at that place.
const UIBackgroundTable* Named(const std::vector<UIBackgroundRecord>& records, const std::string& name)
{
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].mName == name) return UIBackgroundTable::GetUIBackgroundTable(static_cast<unsigned long>(i));
    return nullptr;
}

// Looks up the name with ".tga" added, because the names in the sources lack it while the keys of
// the built art have it. A missing or undecodable picture is reported with EXPECT, as the ASSERT
// macros cannot be used in a function that returns a value. The caller then gets a default image,
// so it should assert the size before it indexes the pixels.
GEImage Decode(const std::map<std::string, std::vector<uint8_t>>& files, const std::string& name)
{
    GEImage image;
    size_t consumed = 0;
    const auto found = files.find(name + ".tga");
    EXPECT_NE(found, files.end()) << name;
    if (found != files.end()) {
        EXPECT_EQ(GEImageFile::DecodeTGA(found->second.data(), found->second.size(), image, consumed), 0) << name;
    }
    return image;
}

} // namespace

TEST(UIMenuBackgrounds, TheShippedRowsReadBackWithTheFieldsOfTheirKinds)
{
    std::vector<UIBackgroundRecord> records;
    std::string error;
    ASSERT_TRUE(UIReadBackgroundSources((fs::path(SourceUI()) / "backgrounds.toml").string(), records, error))
        << error;
    // The process id keeps test processes that run at the same time out of each other's folders.
    const fs::path folder = fs::temp_directory_path() / ("uimenuback_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string file = (folder / "back.dat").string();
    ASSERT_TRUE(UIWriteBackgroundTable(file, records, error)) << error;
    FSFileSpec spec(file.c_str());
    // From here on the rows live in the table behind UIBackgroundTable's static calls, which is
    // where Named looks them up. The row pointers below are used up to DeleteAll and not after it.
    ASSERT_EQ(UIBackgroundTable::Create(spec), 0);

    const UIBackgroundTable* panel = Named(records, "main menu panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetBackgroundType(), 101u);
    EXPECT_EQ(panel->GetFormID(), 12u);
    EXPECT_EQ(std::string(panel->GetMiddleTextureFile()), "textures\\menupanel");
    EXPECT_EQ(panel->GetMiddleTextureRect(), GERectangle(0, 0, 32, 32));
    EXPECT_TRUE(panel->GetMiddleHasAlpha());
    EXPECT_EQ(panel->GetWidthBorderThickness(), 10u);
    EXPECT_EQ(panel->GetHeightBorderThickness(), 10u);
    EXPECT_FLOAT_EQ(panel->GetOpacity(), 0.0f) << "a textured centre";
    EXPECT_TRUE(panel->GetAttribute1() && panel->GetAttribute2() && panel->GetAttribute3());
    EXPECT_EQ(panel->GetGenericBackType(), 0u);

    // This row has the second ornament flag without the third, so a reader that mixed up the two
    // flags would fail here, while the panel above, with both set, would not show it.
    const UIBackgroundTable* frame = Named(records, "saved-game frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetGenericBackType(), 3u);
    EXPECT_TRUE(frame->GetAttribute2());
    EXPECT_FALSE(frame->GetAttribute3());

    const UIBackgroundTable* ship = Named(records, "saved-game ship");
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->GetBackgroundType(), 102u);
    EXPECT_EQ(ship->GetGraphicObject(), 181u);
    EXPECT_FLOAT_EQ(ship->GetScaleModifier(), 0.35f);

    const UIBackgroundTable* picture = Named(records, "loading picture");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetBackgroundType(), 104u);
    EXPECT_EQ(std::string(picture->GetTextureFile()), "textures\\loadingpicture.tga");
    UIBackgroundTable::DeleteAll();
    fs::remove_all(folder);

    // The main screen's emblem is an animated button of its graphic effect.
    std::vector<UIDbControl> controls;
    std::vector<UIEventRecord> events;
    ASSERT_TRUE(UIReadControlSources((fs::path(SourceUI()) / "controls.toml").string(), controls, events, error))
        << error;
    // Points into the controls vector, which must not grow or shrink while the pointer is in use.
    const UIDbControl* emblem = nullptr;
    for (const UIDbControl& c : controls)
        if (c.mName == "main emblem") emblem = &c;
    ASSERT_NE(emblem, nullptr);
    EXPECT_EQ(emblem->mKind, 1021u);
    EXPECT_EQ(emblem->mFormID, 12u);
    EXPECT_EQ(emblem->mGraphicObject, 180u);
}

TEST(UIMenuBackgrounds, TheArtHasItsSizesAndOutlines)
{
    std::map<std::string, std::vector<uint8_t>> files;
    std::string error;
    ASSERT_TRUE(UIBuildArt((fs::path(SourceUI()) / "art.toml").string(), files, error)) << error;
    const GEImage corner = Decode(files, "textures\\menuframe_corner");
    ASSERT_EQ(corner.width, 24u);
    // Pixels lie row after row, and the top byte of each is its alpha: shifting right by 24 leaves
    // 255 for solid and 0 for clear.
    EXPECT_EQ(corner.pixels[0] >> 24, 255u) << "the corner's own corner is drawn";
    // Row 23, column 23 is index 575, the last pixel of a 24 by 24 picture.
    EXPECT_EQ(corner.pixels[23 * 24 + 23] >> 24, 0u) << "past the diagonal it is clear";
    const GEImage side = Decode(files, "textures\\menuframe_side");
    ASSERT_EQ(side.height, 48u);
    EXPECT_EQ(side.pixels[0] >> 24, 0u);
    // With rows of 12 pixels, 24 * 12 + 6 is row 24, column 6: halfway down the 48 rows and
    // halfway across.
    EXPECT_EQ(side.pixels[24 * 12 + 6] >> 24, 255u) << "the diamond's middle";
    const GEImage picture = Decode(files, "textures\\loadingpicture");
    EXPECT_EQ(picture.width, 1600u);
    EXPECT_EQ(picture.height, 1200u);
    // Blended down and across: no two corners alike.
    ASSERT_EQ(picture.pixels.size(), 1600u * 1200u);
    // Index 1599 is the end of the first row of 1600 pixels, and 1199 * 1600 on the next line is
    // the start of the last row.
    EXPECT_NE(picture.pixels[0], picture.pixels[1599]);
    EXPECT_NE(picture.pixels[0], picture.pixels[1199u * 1600u]);
    // The marks the online screens draw inline, each drawn at its middle.
    for (const char* mark : {"Medieval", "Gunpowder", "Imperial", "WWI", "WWII", "Random", "Action", "Dominion",
                             "ActionDeathmatch", "DominionDeathmatch", "Online", "Offline"}) {
        const GEImage image = Decode(files, std::string("textures\\but_xGamespy_") + mark + "T");
        ASSERT_EQ(image.width, 16u) << mark;
        EXPECT_EQ(image.pixels[16 * 6 + 6] >> 24, 255u) << mark;
    }
    for (const char* name : {"textures\\Password", "textures\\gsSmallIcon"}) {
        const GEImage image = Decode(files, name);
        // These pictures have no fixed size here, so the middle is worked out from the width and
        // height. The width is asserted first because the default image of a failed Decode may
        // have no pixels to index.
        ASSERT_GT(image.width, 0u) << name;
        EXPECT_EQ(image.pixels[image.width * (image.height / 2) + image.width / 2] >> 24, 255u) << name;
    }

    // Outlines and sizes out of range are refused, naming the file.
    const fs::path folder = fs::temp_directory_path() / ("uimenuart_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string art = (folder / "art.toml").string();
    // The first text has an outline that is refused at an ordinary size. The second has a width of
    // 2049, while the 1600 of the loading picture above is accepted.
    for (const char* text : {"[[texture]]\nname = \"a\"\nsize = [4, 4]\nshape = \"circle\"\n",
                             "[[texture]]\nname = \"a\"\nsize = [2049, 4]\n"}) {
        FILE* out = std::fopen(art.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs(text, out);
        // Closing flushes the text to disk, which has to happen before UIBuildArt opens the file
        // by its path.
        std::fclose(out);
        files.clear();
        EXPECT_FALSE(UIBuildArt(art, files, error)) << text;
        EXPECT_NE(error.find(art), std::string::npos) << error;
    }
    fs::remove_all(folder);
}
