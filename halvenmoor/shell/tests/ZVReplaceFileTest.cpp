// Replacing a saved file: success replaces whole, failure keeps the old file,
// and a writer killed at any moment leaves the old or the new file.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "halvenmoor/shell/ZVReplaceFile.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t FileCount(const std::string& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

// A content that shows whether it is whole: a size word, then every byte the
// generation number.
std::vector<uint8_t> Generation(uint8_t number, size_t size)
{
    // The size must be at least 4, since the first four bytes are overwritten without a check. A
    // size of 5000 is 0x1388, so the content begins 0x88, 0x13, 0, 0 and goes on with the number.
    std::vector<uint8_t> bytes(size, number);
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = uint8_t(size >> (8 * i));
    return bytes;
}

bool IsWhole(const std::vector<uint8_t>& bytes)
{
    // Eight bytes cover the size word and the read of bytes[4] below, so shorter or empty
    // contents, such as those of a file that could not be opened, count as broken.
    if (bytes.size() < 8) return false;
    const size_t size = size_t(bytes[0]) | size_t(bytes[1]) << 8 | size_t(bytes[2]) << 16 | size_t(bytes[3]) << 24;
    if (size != bytes.size()) return false;
    // The byte after the size word stands for the generation, so bytes of two generations in one
    // file are found even when the length fits.
    for (size_t i = 4; i < bytes.size(); ++i)
        if (bytes[i] != bytes[4]) return false;
    return true;
}

TEST(ReplaceFileTest, ReplacesTheOldFileWholeAndLeavesNoTemporary)
{
    ScratchFolder folder;
    const std::string target = folder.Put("game.zvs", Generation(1, 64));
    const std::vector<uint8_t> next = Generation(2, 5000);
    // A start value other than 0 shows that a successful call writes 0 here itself.
    int error = -1;
    EXPECT_EQ(ZVReplaceFile(target, next.data(), next.size(), &error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReadAll(target), next);
    EXPECT_EQ(FileCount(folder.Path()), 1u);

    // An empty content is a valid (empty) file.
    EXPECT_EQ(ZVReplaceFile(target, nullptr, 0), 0);
    EXPECT_TRUE(ReadAll(target).empty());
}

TEST(ReplaceFileTest, AMissingFolderFailsAndCreatesNothing)
{
    ScratchFolder folder;
    const std::vector<uint8_t> bytes = Generation(3, 100);
    int error = 0;
    EXPECT_EQ(ZVReplaceFile(folder.Path() + "/no such folder/game.zvs", bytes.data(), bytes.size(), &error),
              kzvSaveWriteFailed);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(FileCount(folder.Path()), 0u);
}

TEST(ReplaceFileTest, AFileSizeLimitFailsTheSaveAndKeepsTheOldFile)
{
    ScratchFolder folder;
    const std::vector<uint8_t> old = Generation(1, 1000);
    const std::string target = folder.Put("game.zvs", old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going past the file size limit raises SIGXFSZ, which ends the process by default.
        // Ignored, it lets the write fail with EFBIG, which the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit is set after the fork and so binds the child alone. The 100000 bytes cannot
        // fit in 4096, while the old 1000 bytes were written before it.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::vector<uint8_t> big = Generation(2, 100000);
        int error = 0;
        const long result = ZVReplaceFile(target, big.data(), big.size(), &error);
        ::_exit(result == kzvSaveWriteFailed && error == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save claimed success or failed for another reason";
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(FileCount(folder.Path()), 1u) << "the temporary was left behind";
}

TEST(ReplaceFileTest, AWriterKilledAtAnyMomentLeavesAWholeFile)
{
    ScratchFolder folder(true);
    const std::string target = folder.Put("game.zvs", Generation(0, 20000));
    // The fixed seed gives the same row of pauses in each run, from 200 to 5199 microseconds
    // before the kill.
    std::mt19937 pick(12345);
    for (int round = 0; round < 50; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (uint32_t n = 1;; ++n) {
                // The sizes run from 20000 to 24753 (n % 50 from 0 to 49), so successive
                // generations differ in length as well as in their byte. The number wraps after
                // 255, which does no harm because IsWhole compares bytes within one file.
                const std::vector<uint8_t> bytes = Generation(uint8_t(n), 20000 + 97 * (n % 50));
                ZVReplaceFile(target, bytes.data(), bytes.size());
            }
        }
        ::usleep(200 + pick() % 5000);
        ::kill(child, SIGKILL);
        int status = 0;
        // The child must be gone before the file is read and the folder is swept, or it could
        // still be writing there.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(IsWhole(ReadAll(target))) << "round " << round;
        // A killed writer may leave its own temporary; the target is never it.
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            if (entry.path().filename() != "game.zvs") std::filesystem::remove(entry.path());
    }
}

} // namespace
