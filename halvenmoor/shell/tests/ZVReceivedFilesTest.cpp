// Where a joining machine keeps the files its host sends: the start-up
// folder's data folder, whatever folder the program was started in (a
// scenario the lobby sends lands where the joined machine's start reads it).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/shell/ZVPlayWiringNetwork.h"
#include "TestFiles.h"

namespace {

TEST(ReceivedFiles, AReceivedFileLandsInTheStartUpFoldersDataFolderFromAnyWorkingFolder)
{
    namespace fs = std::filesystem;
    ScratchFolder program, elsewhere;
    fs::create_directories(fs::path(program.Path()) / "data" / "Scenarios");
    const fs::path before = fs::current_path();
    fs::current_path(elsewhere.Path());
    FSInitialize(UWideString(program.Path().c_str()));
    // The path a joined machine opens for a scenario it is sent.
    FSFileSpec part((ZVReceivedFilesFolder() + "\\Scenarios\\Sent.scn.part").c_str());
    const long created = part.Create();
    part.Close();
    FSInitialize(UWideString());
    fs::current_path(before);
    EXPECT_EQ(created, 0);
    EXPECT_TRUE(fs::exists(fs::path(program.Path()) / "data" / "Scenarios" / "Sent.scn.part"));
    EXPECT_FALSE(fs::exists(fs::path(elsewhere.Path()) / "data"));
}

} // namespace
