#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "corvane/graphics/GEImageFile.h"
#include "tools/datakit/DKPointerArt.h"

namespace fs = std::filesystem;

namespace {

std::string PointerSources()
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/data";
}

std::vector<uint8_t> PointerFileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t PointerU32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Whether a drawn (whole) pixel is on (x, y) or one of its eight neighbours.
bool DrawnNear(const GEImage& image, int64_t x, int64_t y)
{
    for (int64_t v = y - 1; v <= y + 1; ++v)
        for (int64_t u = x - 1; u <= x + 1; ++u)
            if (u >= 0 && v >= 0 && u < int64_t(image.width) && v < int64_t(image.height) &&
                image.At(uint32_t(u), uint32_t(v)) >> 24 == 255)
                return true;
    return false;
}

// The staged table, read as the game reads it (a count, then 224-byte
// records): every pointer number from 0 to 45 has a picture the game can
// show, 32 by 32, 32-bit with alpha, its alpha clear or whole, and its hot
// spot inside it on a drawn pixel or beside one; only the movie's pointer
// is wholly clear, and the move pointer is named for its cursor effect.
TEST(DataKitPointers, EveryNumberOfTheStagedTableHasItsPicture)
{
    const char* game = std::getenv("CORVANE_GAME_DIR");
    ASSERT_NE(game, nullptr) << "CORVANE_GAME_DIR is not set";
    const fs::path data = fs::path(game) / "data";
    const std::vector<uint8_t> table = PointerFileBytes(data / "db" / "dbmousepointer.dat");
    ASSERT_GE(table.size(), 4u);
    const uint32_t count = PointerU32(table, 0);
    ASSERT_EQ(count, 46u);
    ASSERT_EQ(table.size(), 4u + size_t(count) * 224u);
    for (uint32_t n = 0; n < count; ++n) {
        SCOPED_TRACE("pointer " + std::to_string(n));
        const size_t at = 4 + size_t(n) * 224;
        const std::string name(reinterpret_cast<const char*>(table.data() + at + 100),
                               strnlen(reinterpret_cast<const char*>(table.data() + at + 100), 104));
        EXPECT_EQ(int32_t(PointerU32(table, at + 204)), int32_t(n)) << "the slot is set";
        ASSERT_EQ(name.rfind("textures\\", 0), 0u) << name;
        const uint32_t hotX = PointerU32(table, at + 208), hotY = PointerU32(table, at + 212);
        const std::vector<uint8_t> tga = PointerFileBytes(data / "textures" / (name.substr(9) + ".tga"));
        ASSERT_GE(tga.size(), 18u) << name << ".tga is staged";
        EXPECT_EQ(tga[2], 2u) << "uncompressed true colour";
        EXPECT_EQ(tga[16], 32u) << "32 bits a pixel";
        GEImage image;
        size_t consumed = 0;
        ASSERT_EQ(GEImageFile::DecodeTGA(tga.data(), tga.size(), image, consumed), 0) << name;
        ASSERT_EQ(image.width, kDKPointerSize);
        ASSERT_EQ(image.height, kDKPointerSize);
        size_t whole = 0;
        for (const uint32_t p : image.pixels) {
            const uint32_t alpha = p >> 24;
            EXPECT_TRUE(alpha == 0 || alpha == 255) << name << ": alpha " << alpha;
            whole += alpha == 255;
        }
        ASSERT_LT(hotX, kDKPointerSize) << name;
        ASSERT_LT(hotY, kDKPointerSize) << name;
        if (n == 6) {
            EXPECT_EQ(whole, 0u) << "the movie's pointer shows nothing";
            continue;
        }
        EXPECT_GT(whole, 40u) << name;
        EXPECT_TRUE(DrawnNear(image, hotX, hotY)) << name << " at (" << hotX << ", " << hotY << ")";
    }
    // The cursor effect "cursor_move" is found by the name's last part.
    const std::string move(reinterpret_cast<const char*>(table.data() + 4 + 43 * 224 + 100));
    EXPECT_EQ(move.substr(move.find_last_of('\\') + 1), "move");
}

// The same bytes every run; the picture follows its hot spot; the inside of
// a shape keeps its own colour (cairo's premultiplied words undone).
TEST(DataKitPointers, PicturesAreTheSameEveryRunAndFollowTheirHotSpot)
{
    DKFiles first, second;
    std::string error;
    ASSERT_TRUE(DKBuildPointerArt(PointerSources(), first, error)) << error;
    ASSERT_TRUE(DKBuildPointerArt(PointerSources(), second, error)) << error;
    EXPECT_EQ(first.size(), 46u);
    EXPECT_EQ(first, second);

    DKPointer heal;
    heal.mName = "h";
    heal.mShape = "heal";
    heal.mBody = 0x40C040u;
    DKPointerShapeHotSpot(heal.mShape, heal.mHotSpotX, heal.mHotSpotY);
    EXPECT_EQ(heal.mHotSpotX, 15);
    EXPECT_EQ(heal.mHotSpotY, 15);
    std::vector<uint32_t> middle, moved;
    ASSERT_TRUE(DKDrawPointer(heal, middle, error)) << error;
    EXPECT_EQ(middle[15 * kDKPointerSize + 15], 0xFF40C040u);
    heal.mHotSpotX = 10;
    heal.mHotSpotY = 12;
    ASSERT_TRUE(DKDrawPointer(heal, moved, error)) << error;
    for (uint32_t y = 3; y < kDKPointerSize; ++y)
        for (uint32_t x = 5; x < kDKPointerSize; ++x)
            ASSERT_EQ(moved[(y - 3) * kDKPointerSize + (x - 5)], middle[y * kDKPointerSize + x]) << x << ", " << y;
}

// A description the kit cannot draw is refused with what is wrong and
// where, and no picture of it is added.
TEST(DataKitPointers, BadDescriptionsAreRefusedByName)
{
    const fs::path folder = fs::temp_directory_path() / ("dk-pointer-" + std::to_string(getpid()));
    struct Case {
        const char* text;
        const char* said;
    };
    const Case cases[] = {
        {"[[pointer]]\nname = \"a\"\nshape = \"arrow\"\n[[pointer]]\nname = \"a\"\nshape = \"hammer\"\n",
         "drawn twice"},
        {"[[pointer]]\nname = \"a\"\nshape = \"arrow\"\nhot_spot = [32, 0]\n", "outside"},
        {"[[pointer]]\nname = \"a\"\nshape = \"crosshair\"\nhot_spot = [15, -1]\n", "outside"},
        {"[[pointer]]\nname = \"a\"\nshape = \"blank\"\nhot_spot = [40, 40]\n", "outside"},
        {"[[pointer]]\nname = \"a\"\nshape = \"arrow\"\nhot_spot = [1]\n", "hot_spot is"},
        {"[[pointer]]\nname = \"a\"\nshape = \"arrow\"\nhot_spot = [1.5, 1]\n", "hot_spot is"},
        {"[[pointer]]\nname = \"a\"\nshape = \"dragon\"\n", "dragon"},
        {"[[pointer]]\nname = \"a\"\nshape = \"arrow\"\nemblem = \"skull\"\n", "skull"},
        {"[[pointer]]\nname = \"a\"\nshape = \"arrow\"\nbody = \"white\"\n", "body"},
        {"[[pointer]]\nname = \"a\"\nshape = \"arrow\"\nsize = 48\n", "size"},
        {"[[pointer]]\nshape = \"arrow\"\n", "name"},
        {"[[pointer]]\nname = \"a\\\\b\"\nshape = \"arrow\"\n", "slash"},
        {"title = \"x\"\n", "title"},
        {"[[pointer\n", "textures/pointers/x.toml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fs::remove_all(folder);
        fs::create_directories(folder / "textures" / "pointers");
        std::ofstream(folder / "textures" / "pointers" / "x.toml") << c.text;
        DKFiles files;
        std::string error;
        EXPECT_FALSE(DKBuildPointerArt(folder.string(), files, error));
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        EXPECT_NE(error.find("textures/pointers/x.toml"), std::string::npos) << error;
        EXPECT_TRUE(files.empty());
    }
    // A name another source file gives, or whose picture another part of
    // the kit drew, is refused and leaves that picture alone.
    fs::remove_all(folder);
    fs::create_directories(folder / "textures" / "pointers");
    std::ofstream(folder / "textures" / "pointers" / "x.toml") << "[[pointer]]\nname = \"a\"\nshape = \"arrow\"\n";
    DKFiles files;
    std::string error;
    EXPECT_TRUE(DKBuildPointerArt(folder.string(), files, error)) << error;
    EXPECT_EQ(files.count("textures\\a.tga"), 1u);
    DKFiles taken{{"textures\\a.tga", {1, 2, 3}}};
    EXPECT_FALSE(DKBuildPointerArt(folder.string(), taken, error));
    EXPECT_NE(error.find("drawn twice"), std::string::npos) << error;
    EXPECT_EQ(taken.at("textures\\a.tga"), (std::vector<uint8_t>{1, 2, 3}));
    std::ofstream(folder / "textures" / "pointers" / "y.toml") << "[[pointer]]\nname = \"a\"\nshape = \"hand\"\n";
    DKFiles twice;
    EXPECT_FALSE(DKBuildPointerArt(folder.string(), twice, error));
    EXPECT_NE(error.find("textures/pointers/y.toml"), std::string::npos) << error;
    EXPECT_TRUE(twice.empty());
    fs::remove_all(folder);
}

} // namespace
