// Pruning the automatic saves: the oldest go first, only matching files
// count, and limits of 0 or less end without deleting; an automatic save's
// name.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include <sys/stat.h>
#include <sys/time.h>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/shell/ZVNetworkSave.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/shell/ZVSavedGameFiles.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

std::set<std::string> Names(const std::string& folder)
{
    // A set makes the comparison independent of the order in which the folder is listed.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// Fixture with eight files whose ages are set by hand, so that the tests can say by name which of
// them pruning must take.
class PruneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Seven automatic saves, written a second apart (AutoSave0 oldest),
        // and a manual save that does not match.
        for (int i = 0; i < 7; ++i) {
            const std::string path = mFolder.Put("AutoSave" + std::to_string(i) + ".zvs", {1, 2, 3});
            // Files written one after another could carry the same time, so the modification times
            // are set outright: AutoSave0 gets second 1000000 and AutoSave6 second 1000006.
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
    // The limit counts the save about to be written, so 5 leaves 4 old ones. Of seven matches the
    // three oldest, 0 to 2, are deleted, and Mine.zvs is outside the pattern.
    EXPECT_EQ(ZVPruneOldSavedGames(UWideString("AutoSave*.zvs"), Folder(), 5), 0);
    EXPECT_EQ(Names(mFolder.Path()), (std::set<std::string>{"AutoSave3.zvs", "AutoSave4.zvs", "AutoSave5.zvs",
                                                            "AutoSave6.zvs", "Mine.zvs"}));
}

TEST_F(PruneTest, OneLeavesNoneAndLimitsOfZeroOrLessEnd)
{
    // These limits come before the limit of 1, which deletes the seven files the count of eight
    // relies on.
    for (int32_t limit : {0, -1}) {
        EXPECT_EQ(ZVPruneOldSavedGames(UWideString("AutoSave*.zvs"), Folder(), limit), 0);
        EXPECT_EQ(Names(mFolder.Path()).size(), 8u) << limit;
    }
    EXPECT_EQ(ZVPruneOldSavedGames(UWideString("AutoSave*.zvs"), Folder(), 1), 0);
    EXPECT_EQ(Names(mFolder.Path()), (std::set<std::string>{"Mine.zvs"}));
}

TEST_F(PruneTest, AnAutomaticSaveMakesRoomAndIsNamedForItsMoment)
{
    std::tm when{};
    when.tm_year = 2026 - 1900;
    // Months count from 0 in std::tm and years from 1900, so 11 is December and comes out as 12 in
    // the name.
    when.tm_mon = 11;
    when.tm_mday = 28;
    when.tm_hour = 18;
    when.tm_min = 43;
    when.tm_sec = 9;
    const UWideString name = ZVPrepareAutosave(Folder(), UWideString("AutoSave"), 5, when);
    EXPECT_STREQ(static_cast<const char*>(name), "AutoSave 2026.12.28 - 18h.43m.09s.zvs");
    EXPECT_TRUE(ZVIsPlainFileName(name));
    // Preparing the save prunes and returns a name but creates no file; otherwise the count would
    // be six.
    EXPECT_EQ(Names(mFolder.Path()).size(), 5u) << "four automatic saves and the manual one";
    // Clearing the struct leaves the month at 0, January. The one-digit fields that follow check
    // the padding to two digits.
    when = std::tm{};
    when.tm_year = 2027 - 1900;
    when.tm_mday = 2;
    when.tm_hour = 3;
    when.tm_min = 4;
    when.tm_sec = 5;
    EXPECT_STREQ(static_cast<const char*>(ZVMakeAutosaveName(UWideString("A"), when)), "A 2027.01.02 - 03h.04m.05s.zvs");
    // Keeping none in the settings prunes nothing.
    EXPECT_STREQ(static_cast<const char*>(ZVPrepareAutosave(Folder(), UWideString("AutoSave"), 0, when)),
                 "AutoSave 2027.01.02 - 03h.04m.05s.zvs");
    EXPECT_EQ(Names(mFolder.Path()).size(), 5u);
}

} // namespace

#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/shell/ZVReplaceFile.h"

namespace {

TEST(QuickSaveNameTest, TheLastThreeCharactersBecomeTxtUnlessKept)
{
    EXPECT_STREQ(static_cast<const char*>(ZVMakeQuickSaveName(UWideString("Quick.zvs"), false)), "Quick.txt");
    EXPECT_STREQ(static_cast<const char*>(ZVMakeQuickSaveName(UWideString("Quick.zvs"), true)), "Quick.zvs");
    // A name with fewer than three characters is replaced whole, instead of counting back past its
    // start.
    EXPECT_STREQ(static_cast<const char*>(ZVMakeQuickSaveName(UWideString("ab"), false)), "txt");
}

TEST(GameStartFileTest, RoundTripsAndAFailedWriteIsNoSuccess)
{
    ScratchFolder folder;
    ZVGameOptions options;
    options.ResetToDefaults();
    options.mAllowCustomCivs = true;
    const std::string path = folder.Path() + "/start.dat";
    ASSERT_EQ(ZVWriteGameStartFile(path, options, 12345u), 0);

    FSFileSpec file(UWideString(path.c_str()));
    ASSERT_EQ(file.Open(1), 0);
    ZVGameOptions read;
    uint32_t seed = 0;
    EXPECT_EQ(ZVReadGameStartRecord(file, read, seed), 0);
    file.Close();
    EXPECT_EQ(seed, 12345u);
    EXPECT_TRUE(read.mAllowCustomCivs);

    // A record cut after the seed fails to read and leaves the seed alone.
    {
        // Two little-endian words, 2 and 22, and nothing after them.
        const std::vector<uint8_t> cut = {2, 0, 0, 0, 22, 0, 0, 0};
        const std::string cutPath = folder.Put("cut.dat", cut);
        FSFileSpec cutFile(UWideString(cutPath.c_str()));
        ASSERT_EQ(cutFile.Open(1), 0);
        // A value unlike the 12345 read before, so that a failing read that touched the seed would
        // show.
        seed = 7;
        EXPECT_NE(ZVReadGameStartRecord(cutFile, read, seed), 0);
        EXPECT_EQ(seed, 7u);
        cutFile.Close();
    }
    // The folder does not exist, so the file cannot be created and the writer has to hand on the
    // failure.
    EXPECT_EQ(ZVWriteGameStartFile(folder.Path() + "/missing/start.dat", options, 1u), kzvSaveWriteFailed);
}

} // namespace
