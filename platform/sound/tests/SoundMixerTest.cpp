/*
 * Renders sine tones of known level and length through a mixer in memory and compares the 16-bit
 * stereo output with figures worked out by hand, then feeds real and damaged WAV and MP3 bytes to
 * the decoder. The mixer tests follow one order: set the channel count, attach a voice by pointer,
 * play the channel, render. The decoder tests write their sounds into a temporary folder that goes
 * away with the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/sound/SoundMixer.h"
#include "platform/sound/tests/ToneFiles.h"

using namespace platform::sound;
using soundtest::Tone;

namespace {

struct TempDir {
    std::filesystem::path path;
    TempDir()
    {
        // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer
        // to a literal.
        char name[] = "/tmp/corvane-mixer-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string operator/(const char* file) const { return (path / file).string(); }
};

// The samples are interleaved, so the channel count and rate must come from the same tone that
// produced them.
std::shared_ptr<const Wave> MakeWave(const Tone& t)
{
    auto w = std::make_shared<Wave>();
    w->samples = soundtest::ToneSamples(t);
    w->channels = t.channels;
    w->rate = t.rate;
    return w;
}

std::vector<int16_t> Render(Mixer& m, size_t frames)
{
    std::vector<int16_t> out(frames * 2);
    m.Render(out.data(), frames);
    return out;
}

TEST(SoundMixer, VolumeAndConstantPowerPanSetTheChannelLevels)
{
    const Tone tone{440.0, 0.8, 44100, 1, 1.0};
    // A sine's RMS is its peak over the square root of two: 0.8 gives about 0.566.
    const double sineRms = 0.8 / std::sqrt(2.0);
    struct Case {
        float volume, pan, master;
        double left, right; // expected RMS
    };
    // Constant power means the squares of the two gains add up to one, so a centred voice has
    // 0.707 on each side. The first case then expects 0.566 * 0.5 * 0.707, about 0.2.
    const double half = std::sqrt(0.5);
    const Case cases[] = {
        {0.5f, 0.0f, 1.0f, sineRms * 0.5 * half, sineRms * 0.5 * half},
        {0.5f, -1.0f, 1.0f, sineRms * 0.5, 0.0},
        {1.0f, 1.0f, 1.0f, 0.0, sineRms},
        {1.0f, 0.0f, 0.25f, sineRms * 0.25 * half, sineRms * 0.25 * half},
        {0.0f, 0.0f, 1.0f, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        Mixer m;
        m.SetChannelCount(4);
        m.SetMasterVolume(c.master);
        Voice v;
        v.wave = MakeWave(tone);
        v.volume = c.volume;
        v.pan = c.pan;
        ASSERT_TRUE(m.Attach(2, &v));
        ASSERT_TRUE(m.Play(2));
        // Half a second holds 220 whole cycles of 440 Hz, so no partial cycle skews the RMS, and
        // the one-second wave does not run out.
        const auto out = Render(m, 22050);
        EXPECT_NEAR(soundtest::Rms(out.data(), 22050, 0), c.left, 0.003) << c.volume << " " << c.pan;
        EXPECT_NEAR(soundtest::Rms(out.data(), 22050, 1), c.right, 0.003) << c.volume << " " << c.pan;
        // A silent right side must be exactly zero; the tolerance above would let a faint leak
        // pass.
        if (c.right == 0.0) {
            for (size_t i = 0; i < 22050; ++i) ASSERT_EQ(out[2 * i + 1], 0) << i;
        }
    }
}

TEST(SoundMixer, WaveRateAndPitchSetThePlaybackLength)
{
    // 0.1 s of wave at different rates and pitches, rendered until it ends.
    struct Case {
        unsigned rate;
        float pitch;
    };
    const Case cases[] = {{44100, 1.0f}, {22050, 1.0f}, {44100, 2.0f}, {11025, 0.5f}, {8000, 3.0f}};
    for (const Case& c : cases) {
        Mixer m;
        m.SetChannelCount(1);
        Voice v;
        v.wave = MakeWave(Tone{100.0, 0.5, c.rate, 1, 0.1});
        v.pitch = c.pitch;
        m.Attach(0, &v);
        m.Play(0);
        size_t played = 0;
        // Rendering one frame at a time finds the end to the frame. The cap stops a voice that
        // never ends; the longest case needs only about 8,800 frames.
        while (m.IsPlaying(0) && played < 100000) {
            Render(m, 1);
            ++played;
        }
        // For example, 800 frames at 8000 Hz and pitch 3 last 800 * 44100 / 24000 = 1470 output
        // frames.
        const double expected = static_cast<double>(v.wave->FrameCount()) * 44100.0 / (c.rate * c.pitch);
        EXPECT_NEAR(static_cast<double>(played), expected, 2.0) << c.rate << " " << c.pitch;
    }
}

TEST(SoundMixer, LoopingWrapsAndLoudSumsClamp)
{
    Mixer m;
    m.SetChannelCount(8);
    Voice voices[8];
    for (unsigned i = 0; i < 8; ++i) {
        // The wave is 441 frames, exactly one cycle of 100 Hz, so its end joins its start
        // smoothly. Eight equal tones in phase add up to more than 16 bits can hold.
        voices[i].wave = MakeWave(Tone{100.0, 1.0, 44100, 2, 0.01});
        voices[i].looping = true;
        m.Attach(i, &voices[i]);
        m.Play(i);
    }
    const auto out = Render(m, 44100);
    EXPECT_TRUE(m.IsPlaying(0)) << "a looping voice never ends";
    int16_t lo = 0, hi = 0;
    for (int16_t s : out) {
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    EXPECT_EQ(hi, 32767);
    // The lower limit is -32767, not -32768, so clamping is symmetric.
    EXPECT_EQ(lo, -32767);

    // Moving a voice to another channel takes it off the first.
    m.Attach(7, &voices[0]);
    EXPECT_EQ(m.GetAttached(0), nullptr);
    EXPECT_FALSE(m.IsPlaying(7)) << "a new attachment starts stopped";
    m.Detach(&voices[1]);
    EXPECT_EQ(m.GetAttached(1), nullptr);
    // Channel 1 has just lost its voice, so there is nothing to play.
    EXPECT_FALSE(m.Play(1));
    // Eight channels are numbered 0 to 7.
    EXPECT_FALSE(m.Attach(8, &voices[2]));
}

TEST(WaveDecoding, ReadsWavAndMp3)
{
    TempDir dir;
    struct Case {
        const char* name;
        int format;
        unsigned channels;
        unsigned rate;
    };
    const Case cases[] = {
        {"mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050},
        {"stereo.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100},
        {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 44100},
    };
    for (const Case& c : cases) {
        const Tone t{440.0, 0.5, c.rate, c.channels, 0.5};
        ASSERT_TRUE(soundtest::WriteTone(dir / c.name, t, c.format)) << c.name;
        const auto bytes = soundtest::ReadBytes(dir / c.name);
        std::shared_ptr<const Wave> w;
        std::string why;
        ASSERT_TRUE(DecodeWave(bytes.data(), bytes.size(), w, why)) << c.name << ": " << why;
        EXPECT_EQ(w->channels, c.channels) << c.name;
        EXPECT_EQ(w->rate, c.rate) << c.name;
        // An MP3 carries encoder padding; the length is close, not exact.
        EXPECT_NEAR(static_cast<double>(w->FrameCount()) / c.rate, 0.5, 0.06) << c.name;
        // The peak shows that 16-bit, float and MP3 sources all decode to the same float scale.
        double peak = 0;
        for (float s : w->samples) peak = std::max(peak, std::fabs(static_cast<double>(s)));
        EXPECT_NEAR(peak, 0.5, 0.05) << c.name;
    }
}

TEST(WaveDecoding, BadFilesAreRefusedWithAReason)
{
    TempDir dir;
    ASSERT_TRUE(soundtest::WriteTone(dir / "good.wav", Tone{}));
    ASSERT_TRUE(soundtest::WriteTone(dir / "good.mp3", Tone{}, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III));
    const auto wav = soundtest::ReadBytes(dir / "good.wav");
    const auto mp3 = soundtest::ReadBytes(dir / "good.mp3");

    std::vector<unsigned char> text(400, 'x');
    // Thirty bytes end inside the format chunk, before any data chunk.
    std::vector<unsigned char> headerOnly(wav.begin(), wav.begin() + 30);
    // The header still declares the full length, but half the bytes are gone.
    std::vector<unsigned char> cutData(wav.begin(), wav.begin() + static_cast<std::ptrdiff_t>(wav.size() / 2));
    // A genuine MP3 start followed by repeatable noise, so that the first bytes alone cannot make
    // the file acceptable.
    std::vector<unsigned char> garbageMp3(mp3.begin(), mp3.begin() + 16);
    for (int i = 0; i < 4000; ++i) garbageMp3.push_back(static_cast<unsigned char>((i * 7919) >> 3));
    // The 44 bytes are the whole header of a plain PCM WAV, with no sample after it.
    std::vector<unsigned char> noFrames(wav.begin(), wav.begin() + 44);
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"text", text}, {"header cut", headerOnly}, {"data cut", cutData},
        {"mp3 garbage", garbageMp3}, {"no frames", noFrames}, {"empty", {}},
    };
    for (const auto& c : cases) {
        std::shared_ptr<const Wave> w;
        std::string why;
        EXPECT_FALSE(DecodeWave(c.bytes.data(), c.bytes.size(), w, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(w, nullptr) << c.what;
    }
}

} // namespace
