// The test program's main thread, known to the scheduler for the whole run
// (the interface loop runs on it), and a program folder of the run's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "platform/sync/PSThread.h"

namespace {

class MainThread : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(TSScheduler::CreateThread(mSelf, PSOpenCurrentThread(), PSGetCurrentThreadId(), false), 0);
        char pattern[] = "/tmp/editor-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        setenv("CORVANE_REGISTRY_DIR", mFolder.c_str(), 1);
    }
    void TearDown() override
    {
        TSScheduler::DestroyThread(mSelf);
        std::filesystem::remove_all(mFolder);
    }

private:
    TSThread* mSelf = nullptr;
    std::string mFolder;
};
const auto* const kMainThread = ::testing::AddGlobalTestEnvironment(new MainThread);

} // namespace
