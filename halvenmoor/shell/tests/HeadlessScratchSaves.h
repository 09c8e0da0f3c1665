#pragma once
// Saved games of a headless game test go into a scratch folder of the
// test's own: the engine's file system rooted there, with its saved-games
// folder, and the saved classes registered.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/tests/TestFiles.h"

class HeadlessScratchSaves {
protected:
    void UseScratchSaves()
    {
        mFolder = std::make_unique<ScratchFolder>();
        FSInitialize(UWideString(mFolder->Path().c_str()));
        std::filesystem::create_directories(mFolder->Path() + "/data/Saved Games");
        ASSERT_TRUE(ZVRegisterPersistentClasses());
    }
    std::unique_ptr<ScratchFolder> mFolder;
};
