// Playing a sound file once by name: which names are tried, in which order,
// and what a sound that does not play leaves behind.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "halvenmoor/shell/ZVStartupHelpers.h"

namespace {

struct FakeSounds {
    std::set<std::string> files;  // the names that load
    bool plays = true;
    std::vector<std::string> tried, unloaded, registered;
    ZVOneShotSoundCalls Calls()
    {
        ZVOneShotSoundCalls c;
        c.load = [this](const UWideString& name, uint32_t) {
            tried.emplace_back(static_cast<const char*>(name));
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
            EXPECT_EQ(play % 100, 7u) << c.name;
        }
        EXPECT_EQ(sounds.registered.size(), c.played ? 1u : 0u) << c.name;
    }
}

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
    EXPECT_EQ(sounds.unloaded, (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(sounds.registered.empty());
}

} // namespace
