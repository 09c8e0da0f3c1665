// A saved game or scenario read for a network lobby: found in the data
// path by one plain name, its header read, and its last four bytes checked
// against the header's recorded value (a file cut short or changed at its
// end is refused). A joined machine's lobby learns a saved game's
// random-map type from its own copy of the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/FSPath.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/shell/ZVPlayWiring.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/screens/ZVUILobbyLoad.h"

namespace {

namespace fs = std::filesystem;

class LobbyGameFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* game = std::getenv("CORVANE_GAME_DIR");
        ASSERT_NE(game, nullptr) << "CORVANE_GAME_DIR is not set";
        const fs::path scenario = fs::path(game) / "data" / "Scenarios" / "Ford.scn";
        ASSERT_TRUE(fs::exists(scenario)) << "the data set is not built";
        root = fs::temp_directory_path() / ("lobby-file-" + std::to_string(::getpid()));
        const fs::path folder = root / "data" / "Saved Games";
        fs::create_directories(folder);
        std::ifstream in(scenario, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 8u);
        auto write = [&](const char* name, std::vector<char> content) {
            std::ofstream(folder / name, std::ios::binary).write(content.data(), std::streamsize(content.size()));
        };
        write("whole.zvs", bytes);
        write("short.zvs", std::vector<char>(bytes.begin(), bytes.end() - 1));
        std::vector<char> bent = bytes;
        bent.back() = static_cast<char>(bent.back() ^ 0x5a);
        write("bent.zvs", bent);
        write("tiny.zvs", std::vector<char>(bytes.begin(), bytes.begin() + 3));
        std::ifstream two(fs::path(game) / "data" / "Scenarios" / "Twofold.scn", std::ios::binary);
        write("twofold.zvs", std::vector<char>((std::istreambuf_iterator<char>(two)), std::istreambuf_iterator<char>()));
        FSInitialize(UWideString(root.string().c_str()));
        path = new FSPath();
        path->AddDirectory(FSFileSpec(UWideString((root.string() + "/data/").c_str())), true);
        before = gDataPath;
        gDataPath = path;
    }
    void TearDown() override
    {
        gDataPath = before;
        if (path != nullptr) path->Dereference();
        FSInitialize(UWideString());
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path root;
    FSPath* path = nullptr;
    FSPath* before = nullptr;
};

TEST_F(LobbyGameFile, OnlyAWholeFileOfThePathIsTakenOver)
{
    struct Case {
        const char* name;
        long result;
    };
    const Case cases[] = {
        {"whole.zvs", 0},
        {"short.zvs", 10036},      // cut short by one byte
        {"bent.zvs", 10036},       // its last bytes are not its recorded value
        {"tiny.zvs", 10036},       // no header at all
        {"gone.zvs", 10019},       // not in the path
        {"..\\whole.zvs", 10019},  // not one plain name
    };
    for (const Case& c : cases) {
        ZVPSaveGameHeader header;
        FSFileSpec found;
        EXPECT_EQ(ZVReadLobbyGameFile(UWideString("Saved Games\\"), UWideString(c.name), header, found), c.result)
            << c.name;
        if (c.result == 0) {
            EXPECT_EQ(std::string(found.GetFile()), "whole.zvs");
            EXPECT_GT(header.mPlayerCount, 0u);
        }
    }
}

// The sample scenario, read as the network lobby reads it, has one human
// place: its computer is the scenario's own and its other entries are
// nobody. One lobby human fits; a second is refused for want of a place.
TEST_F(LobbyGameFile, TheSampleScenarioFitsOneLobbyHuman)
{
    ZVPSaveGameHeader header;
    FSFileSpec found;
    ASSERT_EQ(ZVReadLobbyGameFile(UWideString("Saved Games\\"), UWideString("whole.zvs"), header, found), 0);
    ASSERT_GT(header.mPlayerCount, 1u);
    for (const size_t humans : {size_t(1), size_t(2)}) {
        ZVGameOptions lobby;
        lobby.mGameKind = 1;
        for (ZVPlayerOptions& entry : lobby.mPlayerOptions) entry.mPlayerType = 3;
        for (size_t i = 0; i < humans; ++i) {
            lobby.mPlayerOptions[i].mPlayerType = 1;
            lobby.mPlayerOptions[i].mPlayerName = UWideString(i == 0 ? "Host" : "Brisk");
        }
        std::vector<UWideString> why;
        const bool fits = ZVCheckSavedGamePlayers(header.mGameOptions.mPlayerOptions.data(), lobby, true, why,
                                                  header.mPlayerCount - 1);
        EXPECT_EQ(fits, humans == 1) << humans;
        ASSERT_EQ(why.size(), humans == 1 ? 0u : 1u) << humans;
        // Without the string table the text is the id and its argument.
        if (humans == 2) {
            EXPECT_STREQ(static_cast<const char*>(why[0]), "10039 1");
        }
    }
}

// The sample scenario of two human holds has two human places: the host
// takes the first, one who joins the second; a third lobby human is refused
// for want of a place. Taken over, each lobby human holds one hold's entry.
// The second hold's entry may be flagged (a place for a person only): it is
// a human place all the same, the joined human's, else open.
TEST_F(LobbyGameFile, TheScenarioOfTwoHoldsFitsTwoLobbyHumans)
{
    ZVPSaveGameHeader header;
    FSFileSpec found;
    ASSERT_EQ(ZVReadLobbyGameFile(UWideString("Saved Games\\"), UWideString("twofold.zvs"), header, found), 0);
    ASSERT_EQ(header.mGameOptions.mPlayerOptions[0].mPlayerType, 1u);
    ASSERT_EQ(header.mGameOptions.mPlayerOptions[1].mPlayerType, 1u);
    const char* names[] = {"Host", "Brisk", "Third"};
    for (const uint32_t secondKind : {1u, 2u}) {
        ZVGameOptions file = header.mGameOptions;
        file.mPlayerOptions[1].mPlayerType = secondKind;
        const size_t places = 2;
        for (const size_t humans : {size_t(1), size_t(2), size_t(3)}) {
            SCOPED_TRACE(std::to_string(secondKind) + " " + std::to_string(humans));
            ZVGameOptions lobby;
            lobby.mGameKind = 1;
            for (ZVPlayerOptions& entry : lobby.mPlayerOptions) entry.mPlayerType = 3;
            for (size_t i = 0; i < humans; ++i) {
                lobby.mPlayerOptions[i].mPlayerType = 1;
                lobby.mPlayerOptions[i].mPlayerName = UWideString(names[i]);
            }
            std::vector<UWideString> why;
            const bool fits =
                ZVCheckSavedGamePlayers(file.mPlayerOptions.data(), lobby, true, why, header.mPlayerCount - 1);
            EXPECT_EQ(fits, humans <= places);
            if (humans > places) {
                ASSERT_EQ(why.size(), 1u);
                EXPECT_EQ(std::string(static_cast<const char*>(why[0])), "10039 " + std::to_string(places));
                continue;
            }
            // The places as the lobby gives them: the second hold open when
            // nobody has joined yet, else the joined human's.
            std::array<ZVPlayerOptions, kzvMaxPlayers> slots = lobby.mPlayerOptions;
            std::vector<UWideString> unplaced;
            ASSERT_EQ(ZVLobbyAssignLoadedPlayers(file, header.mPlayerCount, 1, slots, &unplaced), 0);
            EXPECT_TRUE(unplaced.empty());
            EXPECT_EQ(slots[0].mPlayerType, 1u);
            EXPECT_STREQ(static_cast<const char*>(slots[0].mPlayerName), "Host");
            EXPECT_EQ(slots[1].mPlayerType, humans == 2 ? 1u : 3u);
            EXPECT_STREQ(static_cast<const char*>(slots[1].mPlayerName), humans == 2 ? "Brisk" : "South Hold");
            EXPECT_EQ(slots[1].mOpenFlag, 0u);
            for (size_t i = 2; i < kzvMaxPlayers; ++i) EXPECT_EQ(slots[i].mPlayerType, 4u) << i;
        }
    }
}

// Writes a copy of the sample scenario's header under another name, its
// game options' map type text changed: a file of one header, which ends
// with its recorded value as a whole file does.
void WriteHeaderFile(const fs::path& root, const char* name, const char* mapType)
{
    ZVPSaveGameHeader header;
    FSFileSpec found;
    ASSERT_EQ(ZVReadLobbyGameFile(UWideString("Saved Games\\"), UWideString("whole.zvs"), header, found), 0);
    header.mGameOptions.mMapType = UWideString(mapType);
    header.mSaveStamp = 0x5eed1234u;
    FSMemoryFile body;
    ASSERT_EQ(header.Save(header.mMajor, header.mMinor, body), 0);
    uint32_t length = 0;
    ASSERT_EQ(body.GetLength(length), 0);
    std::vector<char> bytes;
    auto put = [&](uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
    };
    put(length);
    bytes.insert(bytes.end(), body.GetData(), body.GetData() + length);
    put(header.mSaveStamp);
    std::ofstream(root / "data" / "Saved Games" / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The full options message carries no saved game's random-map type: the
// host's options go over the wire (exported and built again, as a joined
// machine receives them) and the machine that runs them learns the type
// from its copy of the file: none before the file is there, the file's
// once it has arrived; a file played on no random-map type, or a game that
// is no saved game, gives none (an earlier one is forgotten).
TEST_F(LobbyGameFile, AJoinedLobbyLearnsASavedGamesMapTypeFromItsCopyOfTheFile)
{
    ZVRandomMap::SetMapTypes({ZVRandomMapType("Islands", 27001), ZVRandomMapType("Random", 27007)});
    NEMessage::RegisterKnownMessages();
    ZVMessage::RegisterGameMessages();
    const fs::path saved = root / "data" / "Saved Games";
    WriteHeaderFile(root, "scenario.zvs", "Ford");
    auto arrive = [](const ZVGameOptions& host) {
        ZVMFullGameOptions* sent = ZVMakeFullGameOptions(host);
        unsigned char* buffer = nullptr;
        uint32_t size = 0;
        sent->ExportMessage(buffer, size);
        sent->Dereference();
        uint32_t used = 0;
        NEMessage* received = ZVMessage::BuildZVMessage(buffer, size, used);
        delete[] buffer;
        ASSERT_NE(received, nullptr);
        EXPECT_EQ(used, size);
        ZVExecutePreGameInput(*received);
        received->Dereference();
    };
    auto learned = [] { return std::string(static_cast<const char*>(gGameOptions.mSavedMapType)); };
    gGameOptions.mSavedMapType = UWideString("Random");
    ZVGameOptions host;
    host.mGameKind = 2;
    host.mMapType = UWideString("islands.zvs");
    host.mSavedMapType = UWideString("Islands");
    // The file is not there yet.
    arrive(host);
    EXPECT_EQ(gGameOptions.mGameKind, 2);
    EXPECT_EQ(learned(), "");
    // It has arrived.
    WriteHeaderFile(root, "islands.zvs", "Islands");
    ZVLearnSavedMapType(gGameOptions);
    EXPECT_EQ(learned(), "Islands");
    EXPECT_EQ(std::string(static_cast<const char*>(ZVSavedGameMapType(UWideString("islands.zvs")))), "Islands");
    // The options arrive again with the file in place.
    gGameOptions.mSavedMapType = UWideString();
    arrive(host);
    EXPECT_EQ(learned(), "Islands");
    // A saved scenario game, and a file cut short.
    host.mMapType = UWideString("scenario.zvs");
    arrive(host);
    EXPECT_EQ(learned(), "");
    gGameOptions.mSavedMapType = UWideString("Islands");
    host.mMapType = UWideString("short.zvs");
    arrive(host);
    EXPECT_EQ(learned(), "");
    // Back to a new game.
    host.mMapType = UWideString("islands.zvs");
    arrive(host);
    host.mGameKind = 0;
    host.mMapType = UWideString("Islands");
    arrive(host);
    EXPECT_EQ(learned(), "");
    gGameOptions = ZVGameOptions();
    ZVRandomMap::ClearMapTypes();
}

} // namespace
