// The data set's elevation maps: written beside the scenarios, the good
// pair is read by the editor and the damaged ones are refused.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/editor/ZVSENewMap.h"
#include "tools/datakit/DKElevationMaps.h"

namespace fs = std::filesystem;

TEST(DKElevationMaps, TheShippedPairsReadAsTheEditorExpects)
{
    char pattern[] = "/tmp/dk-elevation-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path game = pattern;
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "CORVANE_SOURCE_DIR is not set";
    std::string error;
    ASSERT_TRUE(DKWriteElevationMaps((fs::path(source) / "data").string(), game.string(), error)) << error;
    const UWideString volume = gStartupVolume, directory = gStartupDirectory;
    FSInitialize(UWideString(game.string().c_str()));
    ZVSEElevationMap map;
    EXPECT_TRUE(ZVSEReadElevationMap("Ridge", map));
    EXPECT_EQ(map.mColumns, 256u);
    EXPECT_EQ(map.mRows, 128u);
    EXPECT_EQ(ZVSEElevationSecondSide(100, map.mColumns, map.mRows), 50u);
    // Sea at both ends, land in the middle.
    EXPECT_LT(map.At(64, 0), 0);
    EXPECT_GT(map.At(64, 128), 0);
    for (const char* damaged : {"Truncated", "Empty", "Negative"}) {
        ZVSEElevationMap out;
        EXPECT_FALSE(ZVSEReadElevationMap(damaged, out)) << damaged;
    }
    gStartupVolume = volume;
    gStartupDirectory = directory;
    fs::remove_all(game);
}
