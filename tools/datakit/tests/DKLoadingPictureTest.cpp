/*
 * Runs DKWriteLoadingPicture against a throwaway folder tree and checks the bitmap it leaves
 * behind. Each test writes a description under source/ui, calls the writer with the source and
 * game folders, then looks at the result in game. One test decodes the bitmap through SDL and
 * probes single pixels; the other feeds in broken descriptions, then none at all, and expects no
 * bitmap.
 */
#include "tools/datakit/DKLoadingPicture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <SDL.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class LoadingPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "dkpicture.XXXXXX").string();
        // mkdtemp fills in the X's in place, so it needs the string's own writable buffer; mFolder
        // keeps a copy of the resulting path.
        mFolder = ::mkdtemp(pattern.data());
        fs::create_directories(mFolder / "source" / "ui");
        fs::create_directories(mFolder / "game");
    }
    void TearDown() override
    {
        // With an error code, remove_all reports a failed cleanup there instead of throwing out of
        // TearDown.
        std::error_code code;
        fs::remove_all(mFolder, code);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // writer runs. Each call replaces the former description.
    void Describe(const std::string& text) const { std::ofstream(mFolder / "source" / "ui" / "loadscreen.toml") << text; }
    std::string Source() const { return (mFolder / "source").string(); }
    std::string Game() const { return (mFolder / "game").string(); }

    fs::path mFolder;
};

const char* const kPicture = "width = 41\nheight = 21\ntop = [0, 0, 0]\nbottom = [200, 100, 40]\n"
                             "border = [255, 255, 255]\nborder_width = 2\nemblem = [10, 250, 10]\nemblem_size = 4\n";

// The picture read back by an independent reader of the format.
std::array<uint8_t, 3> PixelAt(SDL_Surface* surface, int x, int y)
{
    const auto* pixels = static_cast<const uint8_t*>(surface->pixels);
    uint32_t value = 0;
    // Steps rows by pitch because they may be padded: 41 pixels of 3 bytes take 123 bytes, which a
    // bitmap rounds up to 124.
    std::memcpy(&value, pixels + y * surface->pitch + x * surface->format->BytesPerPixel,
                surface->format->BytesPerPixel);
    std::array<uint8_t, 3> c{};
    SDL_GetRGB(value, surface->format, &c[0], &c[1], &c[2]);
    return c;
}

TEST_F(LoadingPictureTest, ThePictureReadsBackWithItsFrameBlendAndEmblem)
{
    Describe(kPicture);
    std::string error;
    ASSERT_TRUE(DKWriteLoadingPicture(Source(), Game(), error)) << error;
    EXPECT_FALSE(fs::exists(mFolder / "game" / "loadscreen.bmp.tmp"));
    SDL_Surface* surface = SDL_LoadBMP((Game() + "/loadscreen.bmp").c_str());
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    EXPECT_EQ(surface->w, 41);
    EXPECT_EQ(surface->h, 21);
    using C = std::array<uint8_t, 3>;
    EXPECT_EQ(PixelAt(surface, 0, 0), (C{255, 255, 255}));
    EXPECT_EQ(PixelAt(surface, 40, 20), (C{255, 255, 255}));
    EXPECT_EQ(PixelAt(surface, 20, 10), (C{10, 250, 10}));
    // The centre is (20, 10), so emblem_size 4 reaches x = 24 and stops short of 25.
    EXPECT_EQ(PixelAt(surface, 24, 10), (C{10, 250, 10}));  // the diamond's tip
    EXPECT_NE(PixelAt(surface, 25, 10), (C{10, 250, 10}));
    // The blend: row 2 is near the top's colour, row 18 near the bottom's.
    EXPECT_EQ(PixelAt(surface, 3, 2), (C{20, 10, 4}));
    // The blend spans the full height, border included: 200 * 18 / 20 = 180, and row 2 gives 200 *
    // 2 / 20 = 20.
    EXPECT_EQ(PixelAt(surface, 3, 18), (C{180, 90, 36}));
    SDL_FreeSurface(surface);
}

TEST_F(LoadingPictureTest, ABadDescriptionNamesItsKeyAndWritesNothing)
{
    const struct {
        const char* replace;
        const char* with;
        const char* key;
    } cases[] = {
        {"width = 41", "width = 8", "width"},
        {"height = 21", "height = 9000", "height"},
        {"top = [0, 0, 0]", "top = [0, 0]", "top"},
        {"bottom = [200, 100, 40]", "bottom = [200, 300, 40]", "bottom"},
        {"border_width = 2", "border_width = 6", "border_width"},
        {"emblem_size = 4", "emblem_size = -1", "emblem_size"},
        {"width = 41", "width = ", "loadscreen.toml"},
    };
    for (const auto& c : cases) {
        std::string text = kPicture;
        // The replaced text must occur in kPicture, or find returns npos and replace throws.
        text.replace(text.find(c.replace), std::string(c.replace).size(), c.with);
        Describe(text);
        std::string error;
        EXPECT_FALSE(DKWriteLoadingPicture(Source(), Game(), error)) << c.with;
        EXPECT_NE(error.find(c.key), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(mFolder / "game" / "loadscreen.bmp")) << c.with;
    }
    // No description is no failure and writes nothing.
    fs::remove(mFolder / "source" / "ui" / "loadscreen.toml");
    std::string error;
    EXPECT_TRUE(DKWriteLoadingPicture(Source(), Game(), error)) << error;
    EXPECT_FALSE(fs::exists(mFolder / "game" / "loadscreen.bmp"));
}

} // namespace
