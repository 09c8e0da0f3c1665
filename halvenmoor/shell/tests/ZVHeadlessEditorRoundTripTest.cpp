// The sample data set's scenarios opened as the editor opens a file and
// saved as the editor saves one: the save is the data kit's file again,
// chunk for chunk, but for what the units' sight sets on the map; that file
// opened and saved again gives every chunk back byte for byte (the header
// carries the save's time and name).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/util/tests/StormPeer.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/HeadlessScratchSaves.h"
#include "halvenmoor/shell/tests/SavedChunks.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using savedchunks::ChunksOf;
using Chunk = savedchunks::SavedChunk;

// A chunk's record: a packed one unpacked.
std::string Unpacked(const std::string& bytes)
{
    if (bytes.size() <= 12 || bytes.compare(0, 4, "PK01") != 0) return bytes;
    Bytes out;
    if (PeerExplode(Bytes(bytes.begin() + 12, bytes.end()), out) != 0) return "unreadable";
    return std::string(out.begin(), out.end());
}

// The map's record with what follows the units' sight set to 0: every
// tile's sight counts (the low 12 bits of each player's 16-bit cell) and
// every mesh point's reference count (the local player's view of those
// counts). The record holds the sizes and player count; on a grid of the
// width, a presence byte per cell and for each present tile its terrain
// kind, a word per two players and the count of its remembered images; then
// the mesh's two sizes and on the same grid a presence byte per point and
// for each present point 23 bytes, the reference count at 10 and 11.
// Empty when the record does not walk so or a tile keeps images (a
// scenario's tiles keep none).
std::string WithoutSight(std::string map, uint32_t width)
{
    if (map.size() < 12) return {};
    const uint32_t players = savedchunks::U32At(map, 8), words = (players + 1) / 2;
    const uint64_t cells = uint64_t(width) * width;
    size_t at = 12;
    for (uint64_t cell = 0; cell < cells; ++cell) {
        if (at >= map.size()) return {};
        if (map[at++] == 0) continue;
        at += 4;
        for (uint32_t w = 0; w < words; ++w, at += 4) {
            if (at + 4 > map.size()) return {};
            uint32_t word = savedchunks::U32At(map, at) & 0xF000F000u;
            std::memcpy(&map[at], &word, 4);
        }
        if (at + 4 > map.size() || savedchunks::U32At(map, at) != 0) return {};
        at += 4;
    }
    at += 8;
    for (uint64_t point = 0; point < cells; ++point) {
        if (at >= map.size()) return {};
        if (map[at++] == 0) continue;
        if (at + 23 > map.size()) return {};
        map[at + 10] = map[at + 11] = 0;
        at += 23;
    }
    return map;
}

class HeadlessEditorRoundTrip : public HeadlessSampleGame, protected HeadlessScratchSaves {
protected:
    // The file opened into the running game as the editor opens it, then
    // saved under the name as the editor saves.
    void OpenAndSave(const std::string& from, const std::string& to, uint32_t stamp)
    {
        End();
        AttachFreshSimulation();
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
        const uint32_t width = gWorld.GetMap() != nullptr ? gWorld.GetMap()->GetWidth() : 0;
        ASSERT_NO_FATAL_FAILURE(OpenAndSave("once.scn", "twice.scn", 1234));
        // The header names the save and its time; the rest is the kit's.
        ZVPSaveGameHeader kitHeader, onceHeader;
        {
            FSFileSpec kitFile(UWideString(sample.string().c_str()));
            FSFileSpec onceFile(UWideString((Saves() / "once.scn").string().c_str()));
            ASSERT_EQ(ZVLoadSavedGameHeader(kitFile, kitHeader), 0);
            ASSERT_EQ(ZVLoadSavedGameHeader(onceFile, onceHeader), 0);
        }
        EXPECT_EQ(kitHeader.mDescription, onceHeader.mDescription);
        EXPECT_EQ(kitHeader.mPlayerNames, onceHeader.mPlayerNames);
        EXPECT_EQ(kitHeader.mMajor, onceHeader.mMajor);
        EXPECT_EQ(kitHeader.mMinor, onceHeader.mMinor);
        EXPECT_EQ(kitHeader.mPlayerCount, onceHeader.mPlayerCount);
        EXPECT_EQ(kitHeader.mChunkIds, onceHeader.mChunkIds);
        EXPECT_TRUE(kitHeader.mMediaStrings == onceHeader.mMediaStrings);
        const std::vector<Chunk> kit = ChunksOf(ReadBytes(sample)), once = ChunksOf(ReadBytes(Saves() / "once.scn")),
                                 twice = ChunksOf(ReadBytes(Saves() / "twice.scn"));
        ASSERT_GE(once.size(), 10u);
        ASSERT_EQ(once.size(), twice.size());
        ASSERT_EQ(kit.size(), once.size());
        for (size_t i = 0; i < once.size(); ++i) {
            EXPECT_EQ(once[i].tag, twice[i].tag) << "chunk " << i;
            EXPECT_TRUE(once[i].bytes == twice[i].bytes) << "chunk " << i << " (tag " << once[i].tag << ") differs: "
                                                         << once[i].bytes.size() << " and " << twice[i].bytes.size()
                                                         << " bytes";
            // The kit writes its file before any unit has looked about (the
            // units join after the world's start), so every tile holds the
            // sight count 0 for every player and every mesh point the
            // reference count 0; a load lets each unit see, and the editor's
            // save keeps the counts the units give. The rest of the file,
            // the checksum among it, is the kit's.
            ASSERT_EQ(kit[i].tag, once[i].tag) << "chunk " << i;
            std::string fromKit = Unpacked(kit[i].bytes), fromEditor = Unpacked(once[i].bytes);
            if (kit[i].tag == kzvcidMap) {
                fromKit = WithoutSight(fromKit, width);
                fromEditor = WithoutSight(fromEditor, width);
                ASSERT_FALSE(fromKit.empty());
            }
            EXPECT_TRUE(fromKit == fromEditor) << "chunk " << i << " (tag " << kit[i].tag << ") is not the kit's: "
                                               << fromKit.size() << " and " << fromEditor.size() << " bytes";
        }
    }
}
