#pragma once
// The test program's main thread, known to the scheduler for the whole run
// (the interface loop runs on it and posts to it); the hot keys the loop saves
// when it ends go to a folder of the run's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "platform/sync/PSThread.h"

namespace uishelltest {

class MainThread : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(TSScheduler::CreateThread(mSelf, PSOpenCurrentThread(), PSGetCurrentThreadId(), false), 0);
        // The loop saves the hot keys when it ends: into a folder of the run's own.
        char pattern[] = "/tmp/uishell-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRegistry = pattern;
        setenv("CORVANE_REGISTRY_DIR", mRegistry.c_str(), 1);
    }
    void TearDown() override
    {
        TSScheduler::DestroyThread(mSelf);
        std::filesystem::remove_all(mRegistry);
    }

private:
    TSThread* mSelf = nullptr;
    std::string mRegistry;
};

} // namespace uishelltest
