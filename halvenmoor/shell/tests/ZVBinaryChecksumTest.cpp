// The data checksum over the program's files and the version text it marks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/shell/ZVBinaryChecksum.h"
#include "TestFiles.h"

namespace {

// Checks the checksum manager against files written into a scratch folder and against fixed
// version texts. FolderOf names a subfolder of the scratch folder, and the first two tests pass
// that to ComputeFileChecksum or, wrapped in nodes, to ComputeChecksum. The last test needs no
// files and only formats given checksums.
FSFileSpec FolderOf(const ScratchFolder& folder, const std::string& sub)
{
    return FSFileSpec(UWideString((folder.Path() + "/" + sub + "/").c_str()));
}

TEST(BinaryChecksumTest, SumsEveryByteOfTheMatchingFiles)
{
    ScratchFolder folder;
    std::vector<uint8_t> big(5000);
    // The cast wraps at 256, so i = 37 stores 259 - 256 = 3; the expected sum is therefore taken
    // from the stored bytes.
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
    uint32_t expected = 0;
    for (uint8_t b : big) expected += b;
    folder.Put("db/a.dat", big);
    folder.Put("db/b.dat", {255, 255, 1});
    folder.Put("db/c.txt", {100});
    // b.dat adds 255 + 255 + 1 = 511; the 100 in c.txt stays out because its name does not match
    // *.dat.
    expected += 511;

    const uint32_t sum = ZVBinaryChecksumManager::ComputeFileChecksum(FolderOf(folder, "db"), UWideString("*.dat"),
                                                                      false, true);
    EXPECT_EQ(sum, expected);
    // The nodes are summed together; an empty pattern adds nothing.
    std::vector<ZVBinaryChecksumNode> nodes = {{FolderOf(folder, "db"), UWideString("*.dat"), false},
                                               {FolderOf(folder, "db"), UWideString("*.txt"), false},
                                               {FolderOf(folder, "db"), UWideString("*.none"), false}};
    EXPECT_EQ(ZVBinaryChecksumManager::ComputeChecksum(nodes, true, nullptr), expected + 100);
}

TEST(BinaryChecksumTest, AttributesOnlyFollowTheSizeAndTheWriteTime)
{
    ScratchFolder folder;
    folder.Put("m/a.cem", std::vector<uint8_t>(300, 9));
    const FSFileSpec models = FolderOf(folder, "m");
    const uint32_t first = ZVBinaryChecksumManager::ComputeFileChecksum(models, UWideString("*.cem"), true, true);
    // Same bytes, another write time long ago: another sum.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, (folder.Path() + "/m/a.cem").c_str(), times, 0);
    const uint32_t older = ZVBinaryChecksumManager::ComputeFileChecksum(models, UWideString("*.cem"), true, true);
    EXPECT_NE(first, older);
    // With the attribute flag off the sum comes from the contents, 300 * 9 = 2700, and must not
    // equal the attribute sum.
    EXPECT_NE(ZVBinaryChecksumManager::ComputeFileChecksum(models, UWideString("*.cem"), false, true), older);
}

TEST(BinaryChecksumTest, TheVersionTextCarriesTheChecksumsLow13Bits)
{
    // 0x2345 is 9029, whose low 13 bits are 9029 - 8192 = 837, padded to 0837. Text before the v
    // is dropped; without a v the whole text stays.
    struct Case {
        const char* version;
        uint32_t checksum;
        const char* expected;
    } const cases[] = {
        {"2003.09.17.v1.0", 0x2345, "v1.0.0837"},
        {"v1.0", 0, "v1.0.0000"},
        {"v1.0", 0xFFFFFFFFu, "v1.0.8191"},
        {"no letter", 5, "no letter.0005"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(static_cast<const char*>(ZVBinaryChecksumManager::MakeVersionText(UWideString(c.version), c.checksum)),
                     c.expected)
            << c.version;
    ZVBinaryChecksumManager manager;
    EXPECT_EQ(manager.GetChecksum(true), 0u);  // no nodes: nothing computed
    EXPECT_FALSE(manager.GetIsComputed());
}

} // namespace
