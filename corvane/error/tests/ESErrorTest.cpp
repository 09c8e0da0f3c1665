/*
 * Exercises the error slot, the verification that ends the process, and the error log, using real
 * child processes and real files. The state under test is static and outlives a single test, so
 * the stored code, the log counter and the recording flag carry over from one test to the next.
 * The log tests therefore start from a fixture that ends a leftover recording, and they compare
 * log indices relative to the first one seen instead of expecting a fixed number. Open logs are
 * detected from outside, through the process's descriptor table.
 */
#include <gtest/gtest.h>

#include "corvane/error/ESError.h"

TEST(ESError, NativeErrorKeepsLastNonZeroCode)
{
    EXPECT_EQ(ESRecordNativeError(5), 5ul);
    EXPECT_EQ(ESGetNativeError(), 5ul);
    EXPECT_EQ(ESRecordNativeError(0), 0ul);
    EXPECT_EQ(ESGetNativeError(), 5ul);
    ESRecordNativeError(7);
    EXPECT_EQ(ESGetNativeError(), 7ul);
}

TEST(ESErrorDeathTest, VerifyWritesItsTextAndAborts)
{
    // The pattern is not anchored at the front, because __FILE__ may carry folders before the file
    // name.
    EXPECT_DEATH(ES_VERIFY(1 + 1 == 3), "ESErrorTest.cpp \\([0-9]+\\) : Verification failure \\(1 \\+ 1 == 3\\)");
}

// ---------------------------------------------------------------------------

#include <csetjmp>
#include <csignal>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UShutdown.h"

namespace {

sigjmp_buf gAbortJump;

// Leaving the handler by a jump keeps abort from finishing, so the child process survives its
// first failure and can attempt a second one.
void JumpBack(int) { siglongjmp(gAbortJump, 1); }

} // namespace

TEST(ESErrorDeathTest, ASecondFailureWritesNothingMore)
{
    // Runs in the death test's child process. The anchors at both ends make a second message fail
    // the match. sigsetjmp gets 1 so that the signal mask is saved: SIGABRT is blocked while its
    // handler runs, and the jump must restore it.
    EXPECT_DEATH(
        {
            struct sigaction action {};
            action.sa_handler = JumpBack;
            sigaction(SIGABRT, &action, nullptr);
            if (sigsetjmp(gAbortJump, 1) == 0) ESVerify("first.cpp", 1, "first");
            signal(SIGABRT, SIG_DFL); // the first ending was intercepted; let the second one end
            ESVerify("second.cpp", 2, "second");
        },
        "^first\\.cpp \\(1\\) : Verification failure \\(first\\)\n$");
}

TEST(ESErrorDeathTest, TheTextIsCutAt2048Bytes)
{
    const std::string expression(3000, 'x');
    const std::string prefix = "long.cpp (7) : Verification failure (";
    // The prefix takes 37 characters, so 2047 - 37 = 2010 of the 3000 x's remain and the closing
    // parenthesis is cut off. The newline still appears because ESVerify appends it outside the
    // text buffer.
    const std::string kept = std::to_string(2047 - prefix.size()); // the buffer's 2048th byte ends the text
    EXPECT_DEATH(ESVerify("long.cpp", 7, expression.c_str()),
                 "^long\\.cpp \\(7\\) : Verification failure \\(x{" + kept + "}\n$");
}

namespace {

namespace fs = std::filesystem;

class ESErrorLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "eslog-XXXXXX").string();
        mRoot = mkdtemp(pattern.data());
        // Returns at once when the error system already runs; it does real work for the first test
        // and after a shutdown.
        ESInitialize(nullptr);
        ESEndRecording();
    }
    void TearDown() override
    {
        ESEndRecording();
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    FSFileSpec Folder(const std::string& relative)
    {
        fs::create_directories(mRoot + "/" + relative);
        // The closing slash makes the last component part of the directory, leaving the spec's
        // file name for ESBeginRecording to set.
        return FSFileSpec(UWideString((mRoot + "/" + relative + "/").c_str()));
    }
    // Names of the files in a folder.
    std::vector<std::string> Files(const std::string& relative) const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(mRoot + "/" + relative))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static bool HeldOpen(const std::string& native)
    {
        // On Linux each entry here is a link to what the descriptor refers to. A link that can't
        // be read yields an empty path, which doesn't match.
        for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            if (fs::read_symlink(e.path(), error) == fs::path(native)) return true;
        }
        return false;
    }

    std::string mRoot;
};

// One digit is enough, since the counter wraps at three.
int IndexOf(const std::string& name) { return name[0] - '0'; }

} // namespace

TEST_F(ESErrorLog, EndWithoutBeginIsAlreadySo) { EXPECT_EQ(ESEndRecording(), 2); }

TEST_F(ESErrorLog, LogsTakeThreeNamesInTurn)
{
    std::vector<int> indices;
    for (int i = 0; i < 4; ++i) {
        const std::string sub = "run" + std::to_string(i);
        ASSERT_EQ(ESBeginRecording(Folder(sub)), 0);
        const std::vector<std::string> names = Files(sub);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].substr(1), "_Error.log");
        EXPECT_TRUE(HeldOpen(mRoot + "/" + sub + "/" + names[0]));
        EXPECT_EQ(ESEndRecording(), 0);
        EXPECT_FALSE(HeldOpen(mRoot + "/" + sub + "/" + names[0]));
        EXPECT_EQ(fs::file_size(mRoot + "/" + sub + "/" + names[0]), 0u);
        indices.push_back(IndexOf(names[0]));
    }
    // 0, 1, 2, 0 in a fresh run; wherever an earlier test left the counter, the turn is the same.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(indices[i], (indices[0] + i) % 3);
    EXPECT_EQ(ESEndRecording(), 2);
}

TEST_F(ESErrorLog, AnEarlierLogIsEmptied)
{
    FSFileSpec folder = Folder("logs");
    // Which index comes next depends on earlier tests, so all three names are prepared and exactly
    // one must end up empty.
    for (int i = 0; i < 3; ++i) std::ofstream(mRoot + "/logs/" + std::to_string(i) + "_Error.log") << "old text";
    ASSERT_EQ(ESBeginRecording(folder), 0);
    int emptied = 0;
    for (int i = 0; i < 3; ++i) emptied += fs::file_size(mRoot + "/logs/" + std::to_string(i) + "_Error.log") == 0;
    EXPECT_EQ(emptied, 1);
    EXPECT_EQ(ESEndRecording(), 0);
}

TEST_F(ESErrorLog, AFolderThatCannotHoldTheLogStartsNothing)
{
    FSFileSpec tooLong(UWideString(("C:\\" + std::string(300, 'd') + "\\").c_str()));
    // 14 and 1 are results of creating the file, returned before the recording flag is set, which
    // is why the following end reports 2.
    EXPECT_EQ(ESBeginRecording(tooLong), 14);
    EXPECT_EQ(ESEndRecording(), 2);

    FSFileSpec missing(UWideString((mRoot + "/no/such/").c_str()));
    EXPECT_EQ(ESBeginRecording(missing), 1);
    EXPECT_EQ(ESGetNativeError(), static_cast<unsigned long>(ENOENT));
    EXPECT_EQ(ESEndRecording(), 2);

    // A failed begin leaves a running log running.
    ASSERT_EQ(ESBeginRecording(Folder("ok")), 0);
    EXPECT_EQ(ESBeginRecording(missing), 1);
    EXPECT_EQ(ESEndRecording(), 0);
}

TEST_F(ESErrorLog, BeginsFromSeveralThreadsShareTheTurn)
{
    std::vector<FSFileSpec> folders;
    // One folder per begin, so equal log names can't overwrite each other and the files can be
    // counted afterwards.
    for (int i = 0; i < 9; ++i) folders.push_back(Folder("t" + std::to_string(i)));
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3; ++i) {
                ESBeginRecording(folders[t * 3 + i]);
                // The result is ignored: another thread may already have ended the recording,
                // which gives 2 here.
                ESEndRecording();
            }
        });
    for (auto& th : threads) th.join();
    std::map<std::string, int> uses;
    for (int i = 0; i < 9; ++i)
        for (const auto& name : Files("t" + std::to_string(i))) ++uses[name];
    // Nine begins are three full turns of the counter, so each name occurs three times whatever
    // index came first.
    EXPECT_EQ(uses, (std::map<std::string, int>{{"0_Error.log", 3}, {"1_Error.log", 3}, {"2_Error.log", 3}}));
}

TEST_F(ESErrorLog, ShutdownClosesTheLog)
{
    ASSERT_EQ(ESBeginRecording(Folder("end")), 0);
    const std::string log = mRoot + "/end/" + Files("end")[0];
    EXPECT_TRUE(HeldOpen(log));
    UShutdown(true, false);
    EXPECT_FALSE(HeldOpen(log));
    EXPECT_EQ(ESEndRecording(), 2);
    // Shutdown destroyed the lock and cleared the initialized flag, so this call builds both anew.
    ESInitialize(nullptr); // the error system starts again
    ASSERT_EQ(ESBeginRecording(Folder("again")), 0);
    EXPECT_EQ(ESEndRecording(), 0);
}
