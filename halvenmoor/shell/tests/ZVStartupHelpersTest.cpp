// Playing a sound file once by name: which names are tried, in which order,
// and what a sound that does not play leaves behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/shell/ZVStartupHelpers.h"

namespace {

// Stands in for the sound engine and notes what is asked of it. A sample's number is its place
// among the names tried, from 1, and a play's number is the sample times 100 plus the offset, so a
// test can read from a handle which try it came from.
struct FakeSounds {
    std::set<std::string> files;  // the names that load
    bool plays = true;
    std::vector<std::string> tried, unloaded, registered;
    // The calls hold a pointer to this object, so it must outlive them and stay where it is.
    // Changes to files or plays made afterwards still take effect.
    ZVOneShotSoundCalls Calls()
    {
        ZVOneShotSoundCalls c;
        c.load = [this](const UWideString& name, uint32_t) {
            tried.emplace_back(static_cast<const char*>(name));
            // The name is noted before the lookup, so a failed try counts too: if "horn.wav" is
            // missing and "horn.mp3" loads, the latter is sample 2.
            return files.count(tried.back()) != 0 ? uint32_t(tried.size()) : kzvNoSound;
        };
        c.play = [this](uint32_t sample, uint32_t offset) { return plays ? sample * 100 + offset : kzvNoSound; };
        c.unload = [this](uint32_t sample) { unloaded.push_back(std::to_string(sample)); };
        c.registerOneShot = [this](uint32_t sample, uint32_t play) {
            registered.push_back(std::to_string(sample) + "/" + std::to_string(play));
        };
        return c;
    }
};

// A name that already ends in .wav or .mp3, in either case of letters, is tried only as it stands.
// Other names get both endings, .wav first unless mp3 is preferred, and the search stops at the
// first one that plays.
TEST(OneShotSound, NamesTriedInOrder)
{
    struct Case {
        const char* name;
        bool preferMp3;
        std::set<std::string> files;
        std::vector<std::string> tried;
        bool played;
    } const cases[] = {
        {"horn", false, {"horn.mp3"}, {"horn.wav", "horn.mp3"}, true},
        {"horn", true, {"horn.mp3"}, {"horn.mp3"}, true},
        {"horn", true, {"horn.wav"}, {"horn.mp3", "horn.wav"}, true},
        {"Horn.WAV", false, {"Horn.WAV"}, {"Horn.WAV"}, true},
        {"a.Mp3", true, {}, {"a.Mp3"}, false},
        // Too short to carry an ending of its own.
        {".wav", false, {}, {".wav.wav", ".wav.mp3"}, false},
        {"hornwav", false, {}, {"hornwav.wav", "hornwav.mp3"}, false},
    };
    for (const Case& c : cases) {
        FakeSounds sounds;
        sounds.files = c.files;
        uint32_t sound = 0, play = 0;
        ZVPlayOneShotSoundFile(sounds.Calls(), UWideString(c.name), 2, sound, play, true, 7, c.preferMp3);
        EXPECT_EQ(sounds.tried, c.tried) << c.name;
        EXPECT_EQ(sound != kzvNoSound, c.played) << c.name;
        EXPECT_EQ(play != kzvNoSound, c.played) << c.name;
        if (c.played) {
            // The offset of 7 must reach the play call: sample 2 gives 2 * 100 + 7 = 207, whose
            // remainder is 7.
            EXPECT_EQ(play % 100, 7u) << c.name;
        }
        EXPECT_EQ(sounds.registered.size(), c.played ? 1u : 0u) << c.name;
    }
}

// Both files load but neither plays. A failed play counts like a failed load, so the next ending
// is tried, and each loaded sample has to be given back.
TEST(OneShotSound, ASoundThatDoesNotPlayIsUnloaded)
{
    FakeSounds sounds;
    sounds.files = {"bell.wav", "bell.mp3"};
    sounds.plays = false;
    uint32_t sound = 0, play = 0;
    ZVPlayOneShotSoundFile(sounds.Calls(), UWideString("bell"), 0, sound, play, true, 0, false);
    EXPECT_EQ(sound, kzvNoSound);
    EXPECT_EQ(play, kzvNoSound);
    EXPECT_EQ(sounds.tried, (std::vector<std::string>{"bell.wav", "bell.mp3"}));
    // Samples 1 and 2 are the .wav and the .mp3, each unloaded once and in the order they were
    // loaded.
    EXPECT_EQ(sounds.unloaded, (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(sounds.registered.empty());
}

// The briefing's narration: found by its file's name in the briefing's
// category, registered as a one-shot sound; a file that does not play
// gives no handle.
TEST(OneShotSound, TheNarrationPlaysOnceByItsFileName)
{
    FakeSounds sounds;
    sounds.files = {"ford.mp3"};
    std::vector<uint32_t> categories;
    ZVOneShotSoundCalls calls = sounds.Calls();
    // The wrapper notes the category, which the fake itself ignores. It captures its own copy of
    // the old call, because calling calls.load from inside would call the wrapper again without
    // end.
    calls.load = [&, load = calls.load](const UWideString& name, uint32_t category) {
        categories.push_back(category);
        return load(name, category);
    };
    // The path mixes both kinds of separator; only what follows the last one, "ford.mp3", may
    // reach the loader.
    const long handle = ZVPlayNarration(calls, UWideString("/game/data/Sounds\\ford.mp3"));
    // The first name tried is sample 1 and it starts at offset 0, so the handle is 1 * 100 + 0.
    EXPECT_EQ(handle, 100);
    EXPECT_EQ(sounds.tried, (std::vector<std::string>{"ford.mp3"}));
    EXPECT_EQ(categories, (std::vector<uint32_t>{kzvNarrationCategory}));
    EXPECT_EQ(sounds.registered, (std::vector<std::string>{"1/100"}));
    // The calls made earlier still point at this object, so the same ones now fail to play.
    sounds.plays = false;
    EXPECT_EQ(ZVPlayNarration(calls, UWideString("ford.mp3")), -1);
    EXPECT_EQ(ZVPlayNarration(calls, UWideString("Sounds/")), -1);
}

} // namespace

// The end of a scenario's game: which of its three ways it takes and what
// each sends, by the interface's mode, the network and the campaign.
TEST(MediaDump, AppendsOrStartsANewFileInTheFolder)
{
    // The process number in the name keeps test runs that go on at the same time out of each
    // other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("media-dump-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const FSFileSpec spec(UWideString((folder.string() + "/").c_str()));
    // Reads the file afresh on each call and counts the pool headings, one for each detailed dump
    // it holds. A file that is not there counts as 0.
    auto pools = [&] {
        std::ifstream in(folder / kzvMediaDumpFile);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t count = 0;
        for (size_t at = text.find("Unit pool:"); at != std::string::npos; at = text.find("Unit pool:", at + 1)) ++count;
        return count;
    };
    // The detailed list carries the pool's counts; each key press adds one,
    // the new-file key starts again; the plain list has none.
    const struct {
        bool newFile;
        bool detailed;
        size_t pools;
    } presses[] = {{true, true, 1}, {false, true, 2}, {false, false, 2}, {true, true, 1}, {true, false, 0}};
    // The rows depend on their order, as each dump works on the file the last one left: the count
    // goes 1, 2, stays 2 after an appended plain list, returns to 1, and drops to 0 when a plain
    // list replaces the file.
    for (const auto& press : presses) {
        EXPECT_EQ(ZVDumpLoadedMedia(spec, press.newFile, press.detailed), 0);
        EXPECT_EQ(pools(), press.pools) << press.newFile << press.detailed;
    }
    std::filesystem::remove_all(folder);
}

// The game's dump writes the media tables after the players, in their order,
// and nothing of them once the game objects are gone.
TEST(MediaDump, TheMediaTablesFollowInTheirOrder)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("media-tables-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const FSFileSpec spec(UWideString((folder.string() + "/").c_str()));
    auto text = [&] {
        std::ifstream in(folder / kzvMediaDumpFile);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // These are searched for letter by letter, so they must keep the spelling that the writers
    // use, and their order here is the order required in the file.
    const char* const headers[] = {"Button Database Table", "GRAPHIC EFFECTS THAT WERE NOT LOADED CORRECTLY",
                                   "Graphic Object Table REFERNECES", "Sound Object Table", "Terrain Table"};
    ZVInstallMediaDumpWriters();
    ASSERT_EQ(ZVDumpLoadedMedia(spec, true, false), 0);
    const std::string written = text();
    size_t at = 0;
    for (const char* header : headers) {
        const size_t found = written.find(header);
        ASSERT_NE(found, std::string::npos) << header;
        // Each header must stand further on than the one before. The first is compared with 0, so
        // it may not open the file: something has to be written ahead of the tables.
        EXPECT_GT(found, at) << header;
        at = found;
    }
    ZVRemoveMediaDumpWriters();
    // The dump starts a new file, so no header from the first dump can be left over in the text
    // searched below.
    ASSERT_EQ(ZVDumpLoadedMedia(spec, true, false), 0);
    for (const char* header : headers) EXPECT_EQ(text().find(header), std::string::npos) << header;
    std::filesystem::remove_all(folder);
}

// The network way needs both the interface's mode and a network game; the second and third rows
// have only one of them and take the campaign's way. That way needs a campaign name and a number
// other than 0; a row that lacks either ends as an ordinary game.
TEST(EndScenarioGame, ANetworkGameACampaignOrAnOrdinaryEnd)
{
    struct Case {
        bool mode, network;
        const char* campaign;
        int32_t number;
        int32_t result;
        bool progressRead;
        std::vector<std::string> expected;
    } cases[] = {
        {true, true, "Isles", 3, 1, true, {"stop", "post 1041 0 0", "post 1063 1 0"}},
        // A campaign's win is recorded into the progress that reads.
        {false, true, "Isles", 3, 1, true,
         {"read default Isles 3", "write default Isles Landing 3", "post 1050 1 1"}},
        // An unreadable progress file is not overwritten.
        {true, false, "Isles", 3, 1, false, {"read default Isles 3", "post 1050 1 1"}},
        // A defeat records nothing and asks to play again.
        {false, false, "Isles", 3, 2, true, {"post 1050 2 1"}},
        {false, false, "Isles", 0, 1, true, {"ordinary"}},
        {false, false, "", 2, 1, true, {"ordinary"}},
        {true, false, "", 0, 1, true, {"ordinary"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.campaign) + " " + std::to_string(c.number) + " " + std::to_string(c.mode) +
                     std::to_string(c.network));
        std::vector<std::string> log;
        // This is a reference to the shared table, not a copy, so what is set here is what
        // ZVEndScenarioGame calls. The functions refer to this pass's log and case, and so must
        // not stay installed after it.
        ZVEndScenarioGameCalls& calls = ZVGetEndScenarioGameCalls();
        calls.interfaceModeSet = [&] { return c.mode; };
        calls.networkGameOn = [&] { return c.network; };
        calls.stopSimulation = [&] { log.push_back("stop"); };
        calls.postToInterface = [&](uint32_t id, uintptr_t a, uintptr_t b) {
            log.push_back("post " + std::to_string(id) + " " + std::to_string(a) + " " + std::to_string(b));
        };
        calls.loadProgress = [&](const UWideString& profile, const UWideString& campaign, int32_t number) {
            log.push_back(std::string("read ") + static_cast<const char*>(profile) + " " +
                          static_cast<const char*>(campaign) + " " + std::to_string(number));
            // The answer decides whether the win is written: with false, the log goes from the
            // read straight to the post.
            return c.progressRead;
        };
        calls.writeProgress = [&](const UWideString& profile, const UWideString& campaign,
                                  const UWideString& scenario, int32_t number) {
            log.push_back(std::string("write ") + static_cast<const char*>(profile) + " " +
                          static_cast<const char*>(campaign) + " " + static_cast<const char*>(scenario) + " " +
                          std::to_string(number));
        };
        calls.endOrdinaryGame = [&] { log.push_back("ordinary"); };
        ZVGameOptions options;
        options.mCampaignName = UWideString(c.campaign);
        options.mCampaignScenarioName = UWideString("Landing");
        options.mCampaignScenarioNumber = c.number;
        ZVEndScenarioGame(options, UWideString("default"), c.result);
        // The whole log is compared, so a call too many or in the wrong order fails as well as a
        // missing one.
        EXPECT_EQ(log, c.expected);
        // Empties the table before the log goes out of scope. After the last case this also leaves
        // it empty for the call that follows the loop.
        calls = ZVEndScenarioGameCalls();
    }
    // Nothing installed: nothing happens, nothing breaks.
    ZVGameOptions options;
    ZVEndScenarioGame(options, UWideString("default"), 1);
}
