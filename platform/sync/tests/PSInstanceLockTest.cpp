#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/sync/PSInstanceLock.h"

using platform::sync::PSInstanceLock;

namespace {

std::string LockPath()
{
    char pattern[] = "/tmp/instance-lock-XXXXXX";
    const char* folder = mkdtemp(pattern);
    return folder != nullptr ? std::string(folder) + "/running.lock" : std::string();
}

// Whether another process gets the lock on that file.
bool AnotherProcessGetsIt(const std::string& path)
{
    const pid_t child = fork();
    if (child == 0) {
        PSInstanceLock lock;
        _exit(lock.Acquire(path) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// A second copy finds the lock taken while the first holds it, and gets it
// once the first has let it go.
TEST(PSInstanceLock, OnlyOneHolderAtATime)
{
    const std::string path = LockPath();
    ASSERT_FALSE(path.empty());
    {
        PSInstanceLock first;
        ASSERT_TRUE(first.Acquire(path));
        EXPECT_TRUE(first.GetIsHeld());
        EXPECT_FALSE(AnotherProcessGetsIt(path));
        PSInstanceLock second;
        EXPECT_FALSE(second.Acquire(path)) << "a second holder in the same process";
        EXPECT_FALSE(second.GetIsHeld());
    }
    EXPECT_TRUE(AnotherProcessGetsIt(path)) << "the first holder is gone";
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

// A file that cannot be made does not stop a start.
TEST(PSInstanceLock, AnUnusableFileIsNoObstacle)
{
    PSInstanceLock lock;
    EXPECT_TRUE(lock.Acquire("/nonexistent-folder-of-the-test/running.lock"));
    EXPECT_FALSE(lock.GetIsHeld());
}
