// Pruning the automatic saves: the oldest go first, only matching files
// count, and limits of 0 or less end without deleting.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <sys/stat.h>
#include <sys/time.h>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/shell/ZVSavedGameFiles.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

class PruneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Seven automatic saves, written a second apart (AutoSave0 oldest),
        // and a manual save that does not match.
        for (int i = 0; i < 7; ++i) {
            const std::string path = mFolder.Put("AutoSave" + std::to_string(i) + ".zvs", {1, 2, 3});
            const timeval times[2] = {{1000000 + i, 0}, {1000000 + i, 0}};
            ::utimes(path.c_str(), times);
        }
        mFolder.Put("Mine.zvs", {4});
    }
    FSFileSpec Folder() const { return FSFileSpec(UWideString((mFolder.Path() + "/").c_str())); }
    ScratchFolder mFolder;
};

TEST_F(PruneTest, FiveOverSevenLeavesTheFourNewest)
{
    EXPECT_EQ(ZVPruneOldSavedGames(UWideString("AutoSave*.zvs"), Folder(), 5), 0);
    EXPECT_EQ(Names(mFolder.Path()), (std::set<std::string>{"AutoSave3.zvs", "AutoSave4.zvs", "AutoSave5.zvs",
                                                            "AutoSave6.zvs", "Mine.zvs"}));
}

TEST_F(PruneTest, OneLeavesNoneAndLimitsOfZeroOrLessEnd)
{
    for (int32_t limit : {0, -1}) {
        EXPECT_EQ(ZVPruneOldSavedGames(UWideString("AutoSave*.zvs"), Folder(), limit), 0);
        EXPECT_EQ(Names(mFolder.Path()).size(), 8u) << limit;
    }
    EXPECT_EQ(ZVPruneOldSavedGames(UWideString("AutoSave*.zvs"), Folder(), 1), 0);
    EXPECT_EQ(Names(mFolder.Path()), (std::set<std::string>{"Mine.zvs"}));
}

} // namespace
