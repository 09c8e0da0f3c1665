/*
 * Checks the kit's music from the note text up to the playing game. The first tests read note
 * lists and build scores in memory, looking into the scripts and the wave bytes; the next load the
 * sample music table and ask which score suits a level and stage; the last writes the scores to
 * disk and runs the music manager over the real conductor and mixer. The sample data set is built
 * once and shared. The music table, the play list and the player's progress are global state, so
 * the tests that load them reset them at their end.
 */
#include "tools/datakit/DKMusic.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "corvane/file/FSFileSpec.h"
#include "corvane/sound/SEConductor.h"
#include "corvane/sound/SEMixer.h"
#include "corvane/sound/SESoundManager.h"
#include "halvenmoor/effects/ZVMusicManager.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "platform/music/MusicScript.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kMusicTable = 1;

std::string SourceFolder()
{
    // Without the variable the working directory stands in, so a wrong setup shows as a failed
    // build rather than a crash on a null pointer.
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/data";
}

struct TempFolder {
    fs::path path;
    TempFolder()
    {
        // An array and not a pointer to the literal, because mkdtemp writes the final name into
        // it.
        char name[] = "/tmp/datakit-music-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempFolder() { fs::remove_all(path); }
};

// Reads a little-endian number as wave headers store it: the bytes 11 2B 00 00 give 0x2B11, which
// is 11025. There is no bounds check, so the caller makes sure that at + 3 is inside the vector.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The whole sample data set, built once.
const DKFiles& SampleFiles()
{
    static DKFiles files;
    static bool built = false;
    if (!built) {
        std::string error;
        EXPECT_TRUE(DKBuildFiles(SourceFolder(), files, error)) << error;
        // Set even after a failed build, so the failure is reported once and not again by each
        // test that asks for the files.
        built = true;
    }
    return files;
}

// The music table of the sample data in the game's table.
void LoadMusicTable()
{
    const ZVTableInfo* info = ZVFindTableInfo(kMusicTable);
    ASSERT_NE(info, nullptr);
    std::vector<ZVTableRecord> records;
    std::string error;
    ASSERT_EQ(ZVParseTable(SampleFiles().at(info->mFile), info->mLayout, records, error, info->mFile), 0) << error;
    ZVGetTable(kMusicTable)->Assign(std::move(records));
    // Comes after Assign, since the media list is made from the rows that are in the table at this
    // moment.
    ZVMusicObjectMedia::LoadTable();
}

std::string Title(const ZVMusicObjectMedia* media)
{
    // The media list and the music objects share their indexes, so the position of a media entry
    // leads to the name in its table row.
    for (size_t i = 0; i < ZVMusicObjectMedia::GetCount(); ++i) {
        ZVMusicObjectEntry entry;
        if (ZVMusicObjectMedia::Get(i) == media && ZVMusicObject::GetMusicObject(i, entry)) return entry.mName;
    }
    return "(none)";
}

bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last look after the deadline: the thread may have slept past it while the condition came
    // true.
    return done();
}

TEST(DataKitMusicTest, NoteListsReadAsPitchesAndBeats)
{
    std::vector<DKMusicNote> notes;
    std::string error;
    ASSERT_TRUE(DKParseNotes("A4 1 | C4 0.5 F#3 2 Bb2 1 | R 1.5 X 0.25 Cb5 1", notes, error)) << error;
    // The bars between measures are not counted; seven notes remain from the pitches, the rest and
    // the drum.
    ASSERT_EQ(notes.size(), 7u);
    EXPECT_DOUBLE_EQ(notes[0].mFrequency, 440.0);
    // Pitches are in equal temperament, a factor of 2^(1/12) for each semitone from A4 = 440. C4
    // is 9 semitones below, 440 x 2^(-9/12) = 261.6256; F#3 is 15 below and Bb2 is 23 below.
    EXPECT_NEAR(notes[1].mFrequency, 261.6256, 1e-3);
    EXPECT_DOUBLE_EQ(notes[1].mBeats, 0.5);
    EXPECT_NEAR(notes[2].mFrequency, 184.9972, 1e-3);
    EXPECT_NEAR(notes[3].mFrequency, 116.5409, 1e-3);
    // A rest and a drum differ by the flag and not by the length: R has frequency 0 with mDrum
    // unset, X has mDrum set.
    EXPECT_EQ(notes[4].mFrequency, 0.0);
    EXPECT_FALSE(notes[4].mDrum);
    EXPECT_TRUE(notes[5].mDrum);
    EXPECT_NEAR(notes[6].mFrequency, 493.8833, 1e-3) << "C flat is the B below";
}

TEST(DataKitMusicTest, BadNoteListsAreRefused)
{
    // A bar cannot stand between a pitch and its length, as "A4 | 1" shows. 65 beats are too many,
    // while the 64 in the score test further down get past the note reader and fail on the track's
    // length instead.
    const struct {
        const char* notes;
        const char* says;
    } cases[] = {
        {"", "no notes"},
        {"A4", "has no length"},
        {"A4 | 1", "has no length"},
        {"H4 1", "is not a pitch"},
        {"A9 1", "is not a pitch"},
        {"A#44 1", "is not a pitch"},
        {"A4 0", "is not a number of beats"},
        {"A4 -1", "is not a number of beats"},
        {"A4 nan", "is not a number of beats"},
        {"A4 inf", "is not a number of beats"},
        {"A4 1x", "is not a number of beats"},
        {"A4 65", "is not a number of beats"},
    };
    for (const auto& c : cases) {
        std::vector<DKMusicNote> notes;
        std::string error;
        EXPECT_FALSE(DKParseNotes(c.notes, notes, error)) << c.notes;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.notes << ": " << error;
    }
}

TEST(DataKitMusicTest, TheSampleScoresAreWrittenTheSameEveryTime)
{
    DKFiles first, second;
    std::string error;
    ASSERT_TRUE(DKBuildMusic(SourceFolder(), first, error)) << error;
    ASSERT_TRUE(DKBuildMusic(SourceFolder(), second, error)) << error;
    EXPECT_EQ(first, second);
    for (const char* score : {"Dawn", "Iron"}) {
        for (const auto& [quality, rate, bits] :
             {std::tuple<const char*, uint32_t, uint32_t>{"High", 11025, 16}, {"Low", 8000, 8}}) {
            // Keys of the built files use backslashes, with one folder for each score and quality.
            // The script and its tracks lie side by side in it, so a track's file name can be
            // appended directly.
            const std::string folder = std::string("Music\\") + score + "\\" + quality + "\\";
            ASSERT_TRUE(first.count(folder + kDKMusicScript)) << folder;
            const std::vector<uint8_t>& text = first.at(folder + kDKMusicScript);
            platform::music::Script script;
            ASSERT_TRUE(script.Parse(std::string(text.begin(), text.end()), error)) << folder << ": " << error;
            for (const char* routine : {"Init", "Stop", "PlayEnding", "ActionTransition", "MoodTransition"})
                EXPECT_TRUE(script.HasRoutine(routine)) << folder << routine;
            // Calm music without fighting, the battle track with it.
            std::vector<platform::music::Command> commands;
            ASSERT_TRUE(script.CallRoutine("Init", commands));
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0].track, "calm");
            int32_t on = 0;
            EXPECT_TRUE(script.GetVariable("MusicOn", on));
            EXPECT_EQ(on, 1);
            // With Action at 40 the script's rules must leave the calm track; Choose only names
            // the track and needs no playing music.
            script.SetVariable("Action", 40);
            EXPECT_EQ(script.Choose(), "battle");
            commands.clear();
            ASSERT_TRUE(script.CallRoutine("PlayEnding", commands));
            EXPECT_TRUE(script.GetVariable("MusicOn", on));
            EXPECT_EQ(on, 0) << "the next score follows its ending";
            for (const char* track : {"calm", "battle"}) {
                const std::string* file = script.TrackFile(track);
                ASSERT_NE(file, nullptr) << track;
                ASSERT_TRUE(first.count(folder + *file)) << folder << *file;
                const std::vector<uint8_t>& wave = first.at(folder + *file);
                // A plain PCM wave has a 44-byte header, with the sample rate at offset 24, the
                // bits per sample at 34 and the size of the data at 40. This check has to come
                // first, as the reads below go straight to those offsets.
                ASSERT_GT(wave.size(), 44u);
                EXPECT_EQ(std::memcmp(wave.data(), "RIFF", 4), 0);
                EXPECT_EQ(U32(wave, 24), rate);
                EXPECT_EQ(wave[34], bits);
                EXPECT_EQ(U32(wave, 40), wave.size() - 44);
                // One channel, so the divisor is bytes per second: 11025 x 16 / 8 = 22050 for High
                // and 8000 for Low. At Low, 40000 bytes of data are 5 seconds.
                const double seconds = double(U32(wave, 40)) / (rate * bits / 8);
                EXPECT_GT(seconds, 2.0) << folder << track;
                EXPECT_LE(seconds, 20.0) << folder << track;
                // Not silent, and not clipped to the rails throughout.
                size_t loud = 0, rails = 0;
                for (size_t i = 44; i + bits / 8 <= wave.size(); i += bits / 8) {
                    // Eight-bit waves are unsigned around 128 and sixteen-bit ones signed, low
                    // byte first. Both are brought to the sixteen-bit scale: 128 becomes 0, 0
                    // becomes -32768 and 255 becomes 32512.
                    const int v = bits == 8 ? (int(wave[i]) - 128) * 256 : int(int16_t(uint16_t(wave[i] | wave[i + 1] << 8)));
                    loud += std::abs(v) > 2000;
                    rails += std::abs(v) >= 32767 || v == -32768 ? 1 : 0;
                }
                // More than a tenth of the samples must exceed 2000 in size. The data length is
                // divided by the bytes per sample to get their number.
                EXPECT_GT(loud, (wave.size() - 44) / (bits / 8) / 10) << folder << track;
                EXPECT_LT(rails, 10u) << folder << track;
            }
        }
    }
}

TEST(DataKitMusicTest, BadScoresAreRefusedWithTheirFile)
{
    const std::string good = "[[track]]\nname = \"calm\"\n[[track.voice]]\nnotes = \"A4 1 B4 1\"\n";
    const std::string script = "script = \"rule calm\\nroutine Init\\n  choose 0\\nend\\n\"\n";
    // A null in says marks the one case that has to build. The others add or leave out a single
    // thing, so the message can be tied to it.
    const struct {
        const char* file;
        std::string text;
        const char* says;
    } cases[] = {
        {"ok.toml", script + good, nullptr},
        {"ok.toml", good, "script needs a text"},
        {"ok.toml", script, "needs at least one [[track]]"},
        {"ok.toml", script + "[[track]]\nname = \"../up\"\n[[track.voice]]\nnotes = \"A4 1\"\n", "not letters"},
        {"ok.toml", script + good + good, "is there twice"},
        {"ok.toml", script + "[[track]]\nname = \"calm\"\n[[track.voice]]\nnotes = \"A4 64\"\n", "0.1 to 20 seconds"},
        {"ok.toml", script + "[[track]]\nname = \"calm\"\n[[track.voice]]\nvolume = nan\nnotes = \"A4 1\"\n",
         "volume is not a number"},
        {"ok.toml", script + "[[track]]\nname = \"calm\"\n[[track.voice]]\nwave = \"saw\"\nnotes = \"A4 1\"\n",
         "wave is one of"},
        {"ok.toml", script + "[[track]]\nname = \"calm\"\n[[track.voice]]\nnotes = \"A4\"\n", "has no length"},
        {"ok.toml", "script = \"rule battle\\n\"\n" + good, "unknown track 'battle'"},
        {"ok.toml", "speed = 3\n" + script + good, "speed is not a field"},
        {"a-b.toml", script + good, "a score's file name"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, because the build reads the music folder and a score left by
        // an earlier case would be built along.
        TempFolder folder;
        fs::create_directories(folder.path / "music");
        std::ofstream(folder.path / "music" / c.file) << c.text;
        DKFiles files;
        std::string error;
        const bool built = DKBuildMusic(folder.path.string(), files, error);
        if (c.says == nullptr) {
            EXPECT_TRUE(built) << error;
            // One track makes four files: a script and a wave for High, and the same for Low.
            EXPECT_EQ(files.size(), 4u);
            continue;
        }
        EXPECT_FALSE(built) << c.text;
        EXPECT_NE(error.find(std::string("music/") + c.file), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << "\n" << error;
    }
}

TEST(DataKitMusicTest, TheMusicTableChoosesTheScoresByStageAndLevel)
{
    LoadMusicTable();
    ASSERT_EQ(ZVMusicObject::GetCount(), 2u);
    std::set<std::string> titles;
    for (size_t i = 0; i < 2; ++i) {
        ZVMusicObjectEntry entry;
        ASSERT_TRUE(ZVMusicObject::GetMusicObject(i, entry));
        titles.insert(entry.mName);
        EXPECT_EQ(entry.mScript, kDKMusicScript);
        // Every row names a score the kit built.
        EXPECT_TRUE(SampleFiles().count("Music\\" + entry.mName + "\\High\\" + entry.mScript)) << entry.mName;
        EXPECT_TRUE(SampleFiles().count("Music\\" + entry.mName + "\\Low\\" + entry.mScript)) << entry.mName;
    }
    EXPECT_EQ(titles, (std::set<std::string>{"Dawn", "Iron"}));

    // The cases fit Dawn up to stage 7 and Iron from stage 6 to 13, both for levels 1 to 11.
    // Stages 6 and 7 therefore allow both, while level 0, level 12 and stage 14 allow neither.
    const struct {
        int32_t level, stage;
        std::set<std::string> plays;
    } cases[] = {
        {1, 0, {"Dawn"}},          {11, 5, {"Dawn"}},         {1, 6, {"Dawn", "Iron"}},
        {5, 7, {"Dawn", "Iron"}},  {1, 8, {"Iron"}},          {11, 13, {"Iron"}},
        {0, 13, {}},               {12, 0, {}},               {1, 14, {}},
    };
    for (const auto& c : cases) {
        ZVMusicObjectMedia::LoadTable(); // a fresh play list
        std::set<std::string> played;
        // Two draws for two rows: where both scores fit, each must come up once, as the play list
        // does not repeat one before the other has had its turn. A null means nothing fits, and
        // the set swallows a repeat.
        for (int i = 0; i < 2; ++i) {
            const ZVMusicObjectMedia* next = ZVMusicObjectMedia::ChooseNext(nullptr, c.level, c.stage);
            if (next != nullptr) played.insert(Title(next));
        }
        EXPECT_EQ(played, c.plays) << "level " << c.level << " stage " << c.stage;
    }
    // Leaves the shared table and the list made from it empty for the tests that follow.
    ZVMusicObjectMedia::ClearTable();
    ZVGetTable(kMusicTable)->Assign({});
}

// The program's music choice reads the local player's level and stage as the
// game gives them; emptying the play list starts a cycle for new ones.
TEST(DataKitMusicTest, TheGamesChoiceFollowsTheLocalPlayersStage)
{
    LoadMusicTable();
    const ZVMusicServices services = ZVMusicServices::Game();
    // ChooseNext may answer kNone, so a negative index gives an empty name instead of a lookup.
    const auto name = [&services](int32_t index) { return index >= 0 ? services.mName(index) : std::string(); };
    ZVSetMusicProgress(3, 2);
    EXPECT_EQ(name(services.mChooseNext(ZVMusicServices::kNone)), "Dawn");
    ZVSetMusicProgress(3, 10);
    ZVMusicObjectMedia::ClearPlayList();
    EXPECT_EQ(name(services.mChooseNext(ZVMusicServices::kNone)), "Iron");
    // A civilisation beyond the table's levels hears nothing.
    ZVSetMusicProgress(12, 10);
    ZVMusicObjectMedia::ClearPlayList();
    EXPECT_EQ(services.mChooseNext(ZVMusicServices::kNone), ZVMusicServices::kNone);
    // Back to level 1 and stage 0. The manager test below also chooses through the game's services
    // and expects Dawn, which stage 10 would not give.
    ZVSetMusicProgress(1, 0);
    ZVMusicObjectMedia::ClearTable();
    ZVGetTable(kMusicTable)->Assign({});
}

// The music manager over the engine's conductor and the sound plug-in (on
// SDL's dummy output), reading the sample data as the kit writes it.
TEST(MusicManagerTest, TheSampleDataPlaysItsScores)
{
    TempFolder folder;
    DKFiles music;
    // Only the music goes to disk; the manager needs no other part of the sample set.
    for (const auto& [name, bytes] : SampleFiles())
        if (name.rfind("Music\\", 0) == 0) music.emplace(name, bytes);
    ASSERT_FALSE(music.empty());
    std::string error;
    ASSERT_TRUE(DKWriteFiles(music, (folder.path / "data").string(), "", error)) << error;
    LoadMusicTable();

    // SDL picks its driver when audio starts, so this has to precede SEInitialize.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* game = std::getenv("CORVANE_GAME_DIR");
    FSFileSpec plugins(UWideString((std::string(game ? game : ".") + "/").c_str()));
    ASSERT_EQ(SEInitialize(plugins, nullptr, false), 0);
    SEMixer* mixer = nullptr;
    ASSERT_EQ(SEMixer::GetMixer(0, mixer), 0);
    ASSERT_EQ(SEMixer::UseMixer(mixer), 0);
    SEConductor& conductor = mixer->GetConductor();
    ASSERT_EQ(conductor.SetConductorState(1), 0);
    // "Reverb Enabled" plays the High folder, else the Low one.
    for (const bool high : {true, false}) {
        SCOPED_TRACE(high ? "High" : "Low");
        ZVMusicObjectMedia::LoadTable(); // a fresh play list
        ZVEngineConductor engine(conductor);
        ZVMusicServices services = ZVMusicServices::Game();
        // Ends in a slash and is the parent of the data folder written above. The lambda holds a
        // copy of the text. Only three services are replaced; the choice of score still runs
        // through the game's own.
        const std::string startup = folder.path.string() + "/";
        services.mStartupFolder = [startup] { return startup; };
        services.mReverbEnabled = [high] { return high; };
        services.mMusicVolume = [] { return 1.0f; };
        // Declared after the engine it points to, and so destroyed before it.
        ZVMusicManager manager(&engine, services, 5);
        manager.Start();
        ASSERT_TRUE(WaitFor([&] { return manager.GetState() == ZVMusicManager::kStatePlaying; }));
        EXPECT_TRUE(conductor.GetScriptLoaded());
        const std::string playing(conductor.GetMusicFolder());
        EXPECT_NE(playing.find("Dawn"), std::string::npos) << "the first epochs play the early score: " << playing;
        EXPECT_NE(playing.find(high ? "High" : "Low"), std::string::npos) << playing;
        EXPECT_EQ(conductor.GetCurrentTrack(), "calm");
        // The track may be on either of the two music channels, so one of them playing is enough.
        const uint32_t first = kseFirstMusicChannel, second = kseFirstMusicChannel + 1;
        EXPECT_TRUE(mixer->IsChannelBusyPlaying(first) == kseChannelPlaying ||
                    mixer->IsChannelBusyPlaying(second) == kseChannelPlaying);
        // Full volume is no attenuation: 2000 x log10(1.0) = 0 millibels.
        EXPECT_EQ(conductor.GetMasterVolumeMillibels(), 0);

        // Goes through the whole chain: the manager passes the action on, the script's rules pick
        // the battle track and the conductor changes to it. Back at 0 the calm track returns.
        manager.SetAction(60);
        EXPECT_TRUE(WaitFor([&] { return conductor.GetCurrentTrack() == "battle"; }));
        manager.SetAction(0);
        EXPECT_TRUE(WaitFor([&] { return conductor.GetCurrentTrack() == "calm"; }));

        manager.Stop();
        // Stopping takes time, so the state and the unloading of the script are waited for. Only
        // then is the track name checked, and the next round starts on an idle conductor.
        EXPECT_TRUE(WaitFor([&] { return manager.GetState() == ZVMusicManager::kStateStopped; }));
        EXPECT_TRUE(WaitFor([&] { return !conductor.GetScriptLoaded(); }));
        EXPECT_EQ(conductor.GetCurrentTrack(), "");
    }
    // Taken down in the reverse order of the set-up: the conductor, the mixer in use, then the
    // sound system, and the memory pool with its critical sections last, when no sound is left to
    // use them.
    EXPECT_EQ(conductor.SetConductorState(0), 0);
    SEMixer::UseMixer(nullptr);
    SEShutdown(true);
    SESoundManager::CleanupMemoryPoolAndDestroyCriticalSections();
    ZVMusicObjectMedia::ClearTable();
    ZVGetTable(kMusicTable)->Assign({});
}

} // namespace
