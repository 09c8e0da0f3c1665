// The sample data set's scenarios opened as the editor opens a file and
// saved as the editor saves one; that file opened and saved again gives
// every chunk after the header back byte for byte (the header carries the
// save's time and name).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "halvenmoor/shell/tests/SavedChunks.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/HeadlessScratchSaves.h"

namespace {

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using savedchunks::ChunksOf;
using Chunk = savedchunks::SavedChunk;

class HeadlessEditorRoundTrip : public HeadlessSampleGame, protected HeadlessScratchSaves {
protected:
    // The file opened into the running game as the editor opens it, then
    // saved under the name as the editor saves.
    void OpenAndSave(const std::string& from, const std::string& to, uint32_t stamp)
    {
        End();
        mPhysics = std::make_unique<ZVPhysics>(&mSession->GetServices(), nullptr, nullptr, false);
        mSession->AttachSimulation(mPhysics.get());
        ASSERT_EQ(ZVLoadGame(UWideString(from.c_str()), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << from << ": " << static_cast<const char*>(gLoadSaveErrorMessage);
        ASSERT_EQ(ZVSaveGame(UWideString(to.c_str()), stamp, true, UWideString(kzvSavedGamesFolder), true), 0)
            << to << ": " << static_cast<const char*>(gLoadSaveErrorMessage);
    }
    std::filesystem::path Saves() const { return std::filesystem::path(mFolder->Path()) / "data" / "Saved Games"; }
};

} // namespace

TEST_F(HeadlessEditorRoundTrip, ASampleScenarioSavedByTheEditorComesBackChunkForChunk)
{
    UseScratchSaves();
    ASSERT_FALSE(HasFatalFailure());
    const std::filesystem::path samples = std::filesystem::path(GameFolder()) / "data" / "Scenarios";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(samples))
        if (entry.path().extension() == ".scn") files.push_back(entry.path());
    ASSERT_GE(files.size(), 2u) << samples;
    for (const std::filesystem::path& sample : files) {
        SCOPED_TRACE(sample.filename().string());
        std::filesystem::copy_file(sample, Saves() / sample.filename(), std::filesystem::copy_options::overwrite_existing);
        ASSERT_NO_FATAL_FAILURE(OpenAndSave(sample.filename().string(), "once.scn", 1234));
        ASSERT_NO_FATAL_FAILURE(OpenAndSave("once.scn", "twice.scn", 1234));
        const std::vector<Chunk> once = ChunksOf(ReadBytes(Saves() / "once.scn")),
                                 twice = ChunksOf(ReadBytes(Saves() / "twice.scn"));
        ASSERT_GE(once.size(), 10u);
        ASSERT_EQ(once.size(), twice.size());
        for (size_t i = 0; i < once.size(); ++i) {
            EXPECT_EQ(once[i].tag, twice[i].tag) << "chunk " << i;
            EXPECT_TRUE(once[i].bytes == twice[i].bytes) << "chunk " << i << " (tag " << once[i].tag << ") differs: "
                                                         << once[i].bytes.size() << " and " << twice[i].bytes.size()
                                                         << " bytes";
        }
    }
}
