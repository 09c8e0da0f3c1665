// The picture window: reads a BMP, opens borderless at the given place with
// the picture's size, paints it, and never becomes the main window.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/window/EventPump.h"
#include "platform/window/PictureWindow.h"

namespace {

using namespace platform::window;

// Writes a solid-colour 24-bit BMP into the temporary directory and returns its path. A failing
// step is recorded as a test failure but does not stop the helper, and the caller has to remove
// the file.
std::string WritePicture(const std::string& name, int width, int height)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_BGR24);
    EXPECT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 40, 60, 120));
    EXPECT_EQ(SDL_SaveBMP(s, path.c_str()), 0);
    SDL_FreeSurface(s);
    return path;
}

// SDL's display-less driver, for the tests of this file only: X11's shared
// memory pictures leave allocations behind in libraries SDL unloads.
class PictureWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("SDL_VIDEODRIVER");
        mHadOld = old != nullptr;
        // Copied into a string because the pointer from getenv may stop being valid once setenv
        // changes the variable.
        if (mHadOld) mOld = old;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    void TearDown() override
    {
        // A variable that was unset is removed again rather than set to an empty string, since SDL
        // and later tests can tell the two apart.
        if (mHadOld)
            setenv("SDL_VIDEODRIVER", mOld.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }
    bool mHadOld = false;
    std::string mOld;
};

TEST_F(PictureWindowTest, ShowsThePictureAtItsSizeAndLeavesTheMainWindowAlone)
{
    const std::string path = WritePicture("picturewindow-test.bmp", 40, 30);
    PictureWindow window;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(window.LoadPicture(path, width, height));
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
    int32_t desktopWidth = 0, desktopHeight = 0;
    window.GetDesktopSize(desktopWidth, desktopHeight);
    EXPECT_GT(desktopWidth, 0);
    EXPECT_GT(desktopHeight, 0);
    // Half of 40 by 30 is 20 by 15, so the picture's centre lies on the desktop's centre.
    ASSERT_TRUE(window.Open(desktopWidth / 2 - 20, desktopHeight / 2 - 15));
    // The picture window is open here, yet the main window must still read as null.
    EXPECT_EQ(GetMainWindow(), nullptr);
    // Painting twice shows that the first call does not use the picture up.
    EXPECT_TRUE(window.Paint());
    EXPECT_TRUE(window.Paint());
    window.Close();
    EXPECT_FALSE(window.GetIsOpen());
    EXPECT_FALSE(window.Paint());
    std::filesystem::remove(path);
}

TEST_F(PictureWindowTest, NoPictureNoWindow)
{
    const std::string broken = (std::filesystem::temp_directory_path() / "picturewindow-broken.bmp").string();
    {
        // The file starts with the BMP signature but has no valid header after it, so opening it
        // succeeds and the refusal has to come from decoding. It is closed before loading so that
        // its bytes are on disk.
        FILE* f = std::fopen(broken.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("BM not a picture", f);
        std::fclose(f);
    }
    for (const std::string& path : {broken, std::string("/nonexistent/loadscreen.bmp")}) {
        PictureWindow window;
        // Starting at 7 makes the later zero prove that a failed load resets the width.
        int32_t width = 7, height = 7;
        EXPECT_FALSE(window.LoadPicture(path, width, height)) << path;
        EXPECT_EQ(width, 0);
        EXPECT_FALSE(window.Open(0, 0)) << path;
        EXPECT_FALSE(window.Paint());
    }
    std::filesystem::remove(broken);
}

} // namespace
