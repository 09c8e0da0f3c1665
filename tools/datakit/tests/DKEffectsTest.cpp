/*
 * Builds the sample effects and sounds in memory with DKBuildEffects, which fills a map from file
 * name to bytes, and hands those bytes to the engine's own readers: the Load methods of effects
 * and sounds, the image decoder, the wave decoder and the sound manager. Two tests instead go from
 * the names in the database tables to the keys of that map, one gives the builder faulty sources
 * in temporary folders, and one has Python read synthesised waves. Each test makes its own data,
 * so they may run in any order. The playback test also starts the global sound system, and has to
 * take it down again in reverse order.
 */
#include "tools/datakit/DKEffects.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <toml++/toml.h>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/FSPath.h"
#include "corvane/sound/SEMixer.h"
#include "corvane/sound/SESoundManager.h"
#include "corvane/graphics/GEImageFile.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/shell/ZVStartupHelpers.h"
#include "halvenmoor/tables/RTSSound.h"
#include "platform/sound/SoundMixer.h"

namespace fs = std::filesystem;

namespace {

std::string SourceFolder()
{
    // getenv returns null for an unset variable and a std::string cannot be made from null, hence
    // the fallback to the working folder.
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/data";
}

// Copies the bytes into a block from FSMemoryFile's own allocator and wraps it in a named file,
// which the caller must delete. The block is one byte longer than the contents, so even an empty
// vector asks for a block of nonzero size; the file is told the true length and the extra byte
// stays unset.
FSMemoryFile* Memory(const std::vector<uint8_t>& bytes, const std::string& name)
{
    char* block = FSMemoryFile::AllocateBlock(bytes.size() + 1);
    std::memcpy(block, bytes.data(), bytes.size());
    auto* file = new FSMemoryFile(block, bytes.size(), 1000, true);
    file->SetFile(UWideString(name.c_str()));
    return file;
}

// Sorts the built files by the start of their names. Case matters here: "sounds\" in lower case
// holds definitions, while "Sounds\High\" and "Sounds\Low\" hold the samples, so the samples never
// reach the definition reader.
TEST(DataKitEffectsTest, TheSampleEffectsAndSoundsReadBack)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildEffects(SourceFolder(), files, error)) << error;
    size_t effects = 0, sounds = 0, mp3s = 0;
    for (const auto& [name, bytes] : files) {
        // A search from the end that may start only at position 0 is a test for a prefix.
        if (name.rfind("effects\\", 0) == 0) {
            ++effects;
            RTSEffect* e = new RTSEffect();
            FSMemoryFile* file = Memory(bytes, name);
            EXPECT_EQ(e->Load(*file), 0) << name;
            EXPECT_EQ(e->mVersion, RTSEffect::kNewestVersion);
            delete file;
            if (name == "effects\\fire.edf") {
                EXPECT_EQ(e->mChildren.size(), 2u);
                EXPECT_EQ(e->mTotalDuration, RTSEffect::kEndless);
                EXPECT_EQ(e->mLoopingSound, 1);
                EXPECT_EQ(e->mChildren[0]->mAttachedInChain, 1);
            }
            e->Release();
        } else if (name.rfind("sounds\\", 0) == 0) {
            ++sounds;
            RTSSound* s = new RTSSound();
            FSMemoryFile* file = Memory(bytes, name);
            EXPECT_EQ(s->Load(*file), 0) << name;
            delete file;
            // The prefix "sounds\" has 7 characters and ".sdf" has 4, so 11 come off the length:
            // "sounds\Booted.sdf" has 17 and leaves the 6 of "Booted".
            const std::string stem = name.substr(7, name.size() - 11);
            // The sample the definition names, in both quality folders.
            const std::string sample(static_cast<const char*>(s->mSampleName));
            const bool mp3 = sample == stem + ".mp3";
            EXPECT_TRUE(mp3 || sample == stem + ".wav") << sample;
            mp3s += mp3 ? 1 : 0;
            EXPECT_EQ(files.count("Sounds\\High\\" + sample), 1u) << stem;
            EXPECT_EQ(files.count("Sounds\\Low\\" + sample), 1u) << stem;
            // A sample exists in one format only. With both present, the lookup that asks for
            // ".wav" first would never reach the MPEG one.
            EXPECT_EQ(files.count("Sounds\\High\\" + stem + (mp3 ? ".wav" : ".mp3")), 0u) << stem;
            s->Release();
        }
    }
    // Lower bounds, so the sample data can grow without a change here, while an empty build, for
    // which the loop checks nothing, still fails.
    EXPECT_GE(effects, 14u);
    EXPECT_GE(sounds, 5u);
    EXPECT_GE(mp3s, 1u) << "a sample sound written as MPEG layer III";
    for (const char* texture :
         {"puff", "spark", "flame", "dust", "scorch", "splash", "glow", "flag", "marker", "Flare", "Unit Facing Arrow"})
        EXPECT_EQ(files.count(std::string("textures\\") + texture + ".tga"), 1u) << texture;
    // The status box's icon sheets, drawn from their shape lists: opaque
    // where a cell's tile lies, clear outside every tile.
    for (const char* sheet : {"unit improvements_01", "unit improvements_02", "unit upgrades_03"}) {
        const auto it = files.find(std::string("textures\\") + sheet + ".tga");
        // The iterator is used below, so a missing sheet has to end the test here.
        ASSERT_NE(it, files.end()) << sheet;
        GEImage image;
        size_t consumed = 0;
        ASSERT_EQ(GEImageFile::DecodeTGA(it->second.data(), it->second.size(), image, consumed), 0) << sheet;
        ASSERT_EQ(image.width, 256u);
        ASSERT_EQ(image.height, 256u);
        // Pixels lie row by row, so the index is y * 256 + x: (40, 40) is 10280. The shift by 24
        // leaves the alpha byte.
        EXPECT_EQ(image.pixels[size_t(40) * 256 + 40] >> 24, 0xFFu) << sheet;
        EXPECT_EQ(image.pixels[size_t(250) * 256 + 250] >> 24, 0u) << sheet;
    }
}

// Every row of the sound table that names a definition names one the kit
// writes, with its samples; the interface's clicks and the command answers
// stand at the positions the interface plays.
TEST(DataKitEffectsTest, TheSoundTablesDefinitionsAreWritten)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildEffects(SourceFolder(), files, error)) << error;
    const toml::table table = toml::parse_file(SourceFolder() + "/db/dbsounds.toml");
    const toml::array* rows = table["row"].as_array();
    ASSERT_NE(rows, nullptr);
    std::map<int64_t, std::string> byPosition;
    int64_t next = 0;
    for (const toml::node& row : *rows) {
        const toml::table& t = *row.as_table();
        // A row without an index takes the position after the row before it: after one at 519
        // comes 520. The counter moves on before rows without a definition are skipped, so those
        // still use up a position and the later ones keep theirs.
        const int64_t position = t["index"].value<int64_t>().value_or(next);
        next = position + 1;
        const std::string definition = t["definition"].value<std::string>().value_or("");
        if (definition.empty()) continue;
        byPosition[position] = definition;
        EXPECT_EQ(files.count("sounds\\" + definition + ".sdf"), 1u) << definition;
        // Only a ".wav" is accepted for a definition in the table; a row that named an MPEG sample
        // would fail here.
        EXPECT_EQ(files.count("Sounds\\High\\" + definition + ".wav"), 1u) << definition;
    }
    // The clicks and command answers; the working-mode switch (134, 1082),
    // the chat line's arrival (942), a computer player's attack (957), the
    // aircraft key finding none (962), the volume test's four (600, 1126,
    // 1178, 1180) and automatch's partner found (1313).
    for (int64_t position : {134, 519, 520, 600, 942, 957, 962, 1082, 1126, 1158, 1159, 1178, 1180, 1313})
        EXPECT_EQ(byPosition.count(position), 1u) << position;
    // The host's alert and removal sounds are played by their file names.
    for (const char* byName : {"OutOfSynch", "Resending", "Booted"}) {
        // These need no row in the table, so the loop above does not cover them.
        EXPECT_EQ(files.count(std::string("sounds\\") + byName + ".sdf"), 1u) << byName;
        EXPECT_EQ(files.count(std::string("Sounds\\Low\\") + byName + ".wav"), 1u) << byName;
    }
}

// Each case writes a single faulty file into an otherwise empty root. The message must name both
// that file and the key at fault, so a refusal for some other reason, such as a missing folder,
// does not pass.
TEST(DataKitEffectsTest, BadSourcesAreRefusedWithTheirFileName)
{
    struct Case {
        const char* folder;
        const char* text;
        const char* mentions;
    } cases[] = {
        {"effects", "sise = 0.5\n", "sise"},
        {"effects", "size = nan\n", "size"},
        {"sounds", "looping = 3\n", "looping"},
        {"textures/effects", "kind = \"star\"\n", "kind"},
        {"textures/hud", "kind = \"glow\"\nsize = 30\n", "size"},
        {"textures/hud", "kind = \"shapes\"\n", "shape"},
        {"textures/hud", "kind = \"shapes\"\n[[shape]]\nkind = \"star\"\nat = [0, 0, 8, 8]\n", "kind"},
        {"textures/hud", "kind = \"shapes\"\n[[shape]]\nkind = \"box\"\nat = [0, 0, 8]\n", "at"},
        {"textures/hud", "kind = \"shapes\"\n[[shape]]\nkind = \"box\"\nat = [0, 0, 8, nan]\n", "at"},
    };
    for (const Case& c : cases) {
        // mkdtemp writes the final name over the X characters, so it needs a buffer it may change,
        // not a literal.
        std::string pattern = (fs::temp_directory_path() / "dkfx-XXXXXX").string();
        const std::string root = mkdtemp(pattern.data());
        fs::create_directories(root + "/" + c.folder);
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the builder reads it.
        std::ofstream(root + "/" + c.folder + "/bad.toml") << c.text;
        DKFiles files;
        std::string error;
        EXPECT_FALSE(DKBuildEffects(root, files, error)) << c.text;
        EXPECT_NE(error.find("bad.toml"), std::string::npos) << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        fs::remove_all(root);
    }
}

// The synthesised samples against an independent reader of wave files.
TEST(DataKitEffectsTest, SynthesisedSamplesAreWaveFiles)
{
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
    DKSoundSynthesis synthesis;
    synthesis.mMilliseconds = 400;
    for (uint32_t bits : {8u, 16u}) {
        // The sample width and the rate change together, so the two passes differ in both header
        // fields.
        const uint32_t rate = bits == 8 ? 11025 : 22050;
        const std::vector<uint8_t> bytes = DKSynthesizeWave(synthesis, rate, bits);
        const std::string path = (fs::temp_directory_path() / ("dkfx-" + std::to_string(bits) + ".wav")).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        const std::string command = "/usr/bin/python3 -c \"import wave; w = wave.open('" + path +
                                    "'); print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\"";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[128] = {};
        ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
        ::pclose(pipe);
        // For 400 ms this gives 11025 * 400 / 1000 = 4410 frames and the line "1 1 11025 4410",
        // then 8820 frames and "1 2 22050 8820". The width is printed in bytes, hence bits / 8,
        // and the newline is there because fgets keeps it.
        const std::string expected = "1 " + std::to_string(bits / 8) + " " + std::to_string(rate) + " " +
                                     std::to_string(rate * 400 / 1000) + "\n";
        EXPECT_EQ(std::string(line), expected);
        fs::remove(path);
    }
}

// The sample written as MPEG layer III: the same bytes on every build,
// read by the sound plug-in's decoder at its rate and length, and played by
// the game's sound manager from its bare name, as a scenario's sound
// effect plays one (".wav" asked for first, then ".mp3").
TEST(DataKitEffectsTest, TheMp3SampleDecodesAndPlaysByItsName)
{
    DKFiles files, again;
    std::string error;
    ASSERT_TRUE(DKBuildEffects(SourceFolder(), files, error)) << error;
    ASSERT_TRUE(DKBuildEffects(SourceFolder(), again, error)) << error;
    // The length may be off by 2400 frames at either rate: 15435 are expected at 22050 Hz and
    // about 7718 at 11025 Hz.
    for (const auto& [folder, rate] : {std::pair{"High", 22050u}, std::pair{"Low", 11025u}}) {
        const std::string name = std::string("Sounds\\") + folder + "\\herald.mp3";
        ASSERT_EQ(files.count(name), 1u) << name;
        EXPECT_EQ(files[name], again[name]) << name;
        std::shared_ptr<const platform::sound::Wave> wave;
        ASSERT_TRUE(platform::sound::DecodeWave(files[name].data(), files[name].size(), wave, error)) << error;
        EXPECT_EQ(wave->channels, 1u) << name;
        EXPECT_EQ(wave->rate, rate) << name;
        // 700 ms, give or take the encoder's padding.
        EXPECT_NEAR(double(wave->FrameCount()), rate * 0.7, 2400.0) << name;
        // A silent wave would have the right rate and length too; the peak shows that there is a
        // signal in it.
        float peak = 0.0f;
        for (float v : wave->samples) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.3f) << name;
    }

    // The folder gets the ".mp3" and no ".wav", so playing the bare name works only if the lookup
    // goes on to the second extension.
    std::string pattern = (fs::temp_directory_path() / "dkmp3-XXXXXX").string();
    const fs::path root = mkdtemp(pattern.data());
    const auto& bytes = files["Sounds\\High\\herald.mp3"];
    std::ofstream(root / "herald.mp3", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    // SDL's dummy driver needs no sound device. It has to be chosen before SEInitialize starts the
    // sound system.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* game = std::getenv("CORVANE_GAME_DIR");
    FSFileSpec plugins(UWideString((std::string(game ? game : ".") + "/").c_str()));
    ASSERT_EQ(SEInitialize(plugins, nullptr, false), 0);
    SEMixer* mixer = nullptr;
    ASSERT_EQ(SEMixer::GetMixer(0, mixer), 0);
    ASSERT_EQ(SEMixer::UseMixer(mixer), 0);
    {
        // The inner block ends the manager's life before the mixer is deselected and the sound
        // system shut down below. The path is given up with Dereference, not delete.
        auto* path = new FSPath;
        path->AddDirectory(FSFileSpec(UWideString((root.string() + "/").c_str())), true);
        SESoundManager manager(path, mixer, kzvNarrationCategory + 1, 0);
        // Both handles start as "no sound", so a call that leaves them alone is seen as a failure.
        uint32_t sound = kzvNoSound, play = kzvNoSound;
        ZVPlayOneShotSoundFile(ZVOneShotSoundCallsOf(manager), UWideString("herald"), kzvNarrationCategory, sound, play,
                               false, 0, false);
        ASSERT_NE(play, kzvNoSound) << "the sample plays";
        EXPECT_TRUE(manager.GetIsPlaying(play));
        // The tolerance allows 590 to 810 ms.
        EXPECT_NEAR(double(manager.GetTotalPlayTimeInMilli(sound)), 700.0, 110.0);
        // The playing instance is stopped before the sound it plays is unloaded.
        manager.Stop(play, false);
        manager.Unload(sound);
        path->Dereference();
    }
    // The reverse of the setup: first no mixer is in use, then the sound system goes, and the
    // manager's static pool last, when no manager is left.
    SEMixer::UseMixer(nullptr);
    SEShutdown(true);
    SESoundManager::CleanupMemoryPoolAndDestroyCriticalSections();
    fs::remove_all(root);
}

} // namespace

// Every effect the effect names table names is written, so the classes the
// game looks up by entry (the click markers 20 and 21, the goal marker 25)
// are found.
TEST(DataKitEffectsTest, TheEffectNamesTablesEffectsAreWritten)
{
    DKFiles files;
    std::string error;
    ASSERT_TRUE(DKBuildEffects(SourceFolder(), files, error)) << error;
    const toml::table table = toml::parse_file(SourceFolder() + "/db/dbnewgfxeffecttable.toml");
    const toml::array* rows = table["row"].as_array();
    ASSERT_NE(rows, nullptr);
    std::map<int64_t, std::string> byEntry;
    for (const toml::node& row : *rows) {
        const toml::table& t = *row.as_table();
        const std::string name = t["effect_name"].value<std::string>().value_or("");
        if (name.empty()) continue;
        // Keyed by the row's own id, not by its position. A row without an id lands at -1 and
        // cannot stand in for one of the entries asked for below.
        byEntry[t["id"].value<int64_t>().value_or(-1)] = name;
        EXPECT_EQ(files.count("effects\\" + name + ".edf"), 1u) << name;
    }
    for (int64_t entry : {20, 21, 25}) EXPECT_EQ(byEntry.count(entry), 1u) << entry;
}
