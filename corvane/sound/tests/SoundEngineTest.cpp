// The sound engine end to end: the real sound plug-in found in the program
// folder, SDL's "disk" audio driver writing the mixed output to a file, and
// test waves made here.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/sound/SEMixer.h"
#include "corvane/sound/SESoundManager.h"
#include "platform/paths/PFPath.h"
#include "platform/sound/tests/ToneFiles.h"

using soundtest::Tone;
namespace fs = std::filesystem;

namespace {

// Engine time in milliseconds, moved only by the tests. It is atomic because the scavenger thread
// reads it for the fades while a test changes it. It is not reset between tests, so they work with
// differences and not with absolute values.
std::atomic<uint32_t> gNow{100000};
uint32_t FakeClock() { return gNow.load(); }

fs::path gFolder;
SEMixer* gMixer = nullptr;

// The engine and its mixer start once for the whole suite, while each test gets its own folder,
// search path and manager. Sound is played in real time by the audio device, but fades and
// housekeeping follow gNow, so tests wait for the former and step the latter by hand.
class SoundEngine : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        char name[] = "/tmp/corvane-sound-XXXXXX";
        // mkdtemp writes the final name over the X characters, so the template has to be a
        // writable array and not a literal.
        gFolder = mkdtemp(name);
        // Both variables must be set before SEInitialize, since SDL reads them when audio is
        // opened.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (gFolder / "out.raw").c_str(), 1);
        const char* game = std::getenv("CORVANE_GAME_DIR");
        FSFileSpec folder(UWideString((std::string(game ? game : ".") + "/").c_str()));
        // A failed ASSERT only leaves this function; gMixer then stays null, which SetUp checks
        // before each test.
        ASSERT_EQ(SEInitialize(folder, nullptr, false), 0);
        ASSERT_EQ(SEMixer::GetCount(), 1u);
        ASSERT_EQ(SEMixer::GetMixer(0, gMixer), 0);
        EXPECT_STREQ(gMixer->GetName(), "SDL software mixer");
        ASSERT_EQ(SEMixer::UseMixer(gMixer), 0);
        // Clock and housekeeping switch are static, shared by every manager, and are set before
        // the first manager starts its thread. With automatic housekeeping off, passes happen only
        // where a test calls RunHousekeepingPass, which makes channel and reference counts
        // predictable.
        SESoundManager::SetClock(FakeClock);
        SESoundManager::SetAutomaticHousekeeping(false);
    }
    static void TearDownTestSuite()
    {
        SEMixer::UseMixer(nullptr);
        SEShutdown(true);
        SESoundManager::CleanupMemoryPoolAndDestroyCriticalSections();
        SESoundManager::SetClock(nullptr);
        // The folder goes last because out.raw lies in it and is written while the audio device is
        // open.
        fs::remove_all(gFolder);
    }

protected:
    void SetUp() override
    {
        ASSERT_NE(gMixer, nullptr);
        // A folder named after the test lets several tests use the same file name, such as
        // sine.wav, without meeting each other's waves.
        data = gFolder / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(data);
        // Files made behind the engine's back: its folder cache forgets.
        PFPath::InvalidateAll();
        path = new FSPath;
        path->AddDirectory(FSFileSpec(UWideString((data.string() + "/").c_str())), true);
        // Two categories, 0 and 1, are valid here; channel count 0 takes the mixer's own number
        // until a test calls SetMaxChannels.
        manager = new SESoundManager(path, gMixer, 2, 0);
    }
    void TearDown() override
    {
        // The manager was given the path and has a running thread, so it is destroyed before the
        // path's reference is dropped.
        delete manager;
        path->Dereference();
    }
    // Writes a wave into the test's folder and makes the engine's folder cache forget, so that a
    // Load right afterwards can find it. A failed write ends only this helper, and the test itself
    // runs on.
    void MakeTone(const char* name, const Tone& t, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
    {
        ASSERT_TRUE(soundtest::WriteTone((data / name).string(), t, format));
        PFPath::InvalidateAll();
    }
    uint32_t LoadTone(const char* name, const Tone& t, uint32_t category = 0, uint32_t instances = 4)
    {
        MakeTone(name, t);
        return manager->Load(name, category, instances);
    }
    // Waits (bounded) until the instance has stopped sounding.
    bool WaitUntilSilent(uint32_t id)
    {
        // Gives up after 400 waits of 10 ms, about 4 seconds, and then reports the state found.
        // The wait is in real time because moving gNow does not make the device play faster.
        for (int i = 0; i < 400 && manager->GetIsPlaying(id); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !manager->GetIsPlaying(id);
    }
    // The output's RMS per channel over 0.2 s of what the device wrote after
    // this call.
    void MeasureOutput(double& left, double& right)
    {
        const fs::path out = gFolder / "out.raw";
        const uintmax_t start = fs::exists(out) ? fs::file_size(out) : 0;
        // A frame is 4 bytes, two 16-bit channels. The 8192 bytes skipped are 2048 frames, about
        // 46 ms, and leave out sound mixed before the call; the window is 8820 frames or 35280
        // bytes, 0.2 s at 44100 Hz.
        const uintmax_t skip = 8192, window = 44100 / 5 * 4;
        for (int i = 0; i < 500 && (!fs::exists(out) || fs::file_size(out) < start + skip + window); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto bytes = soundtest::ReadBytes(out.string());
        // If the device wrote too little within about 5 seconds, this leaves the helper with the
        // caller's left and right untouched.
        ASSERT_GE(bytes.size(), start + skip + window);
        const auto* frames = reinterpret_cast<const int16_t*>(bytes.data() + start + skip);
        left = soundtest::Rms(frames, window / 4, 0);
        right = soundtest::Rms(frames, window / 4, 1);
    }

    fs::path data;
    FSPath* path = nullptr;
    SESoundManager* manager = nullptr;
};

TEST_F(SoundEngine, VolumeAndPanReachTheOutput)
{
    const uint32_t sine = LoadTone("sine.wav", Tone{440.0, 0.8, 44100, 1, 1.0});
    ASSERT_NE(sine, kseNone);
    // A sine of peak 0.8 has an RMS of 0.566; volume 0.5 makes it 0.283, and the centre position
    // passes the square root of a half to each side, giving 0.2. Panned fully to one side, that
    // side gets the whole 0.283 and the other nothing.
    const double centre = 0.8 / std::sqrt(2.0) * 0.5 * std::sqrt(0.5);
    struct Case {
        float pan;
        double left, right;
    } cases[] = {{0.0f, centre, centre}, {-1.0f, centre * std::sqrt(2.0), 0.0}, {1.0f, 0.0, centre * std::sqrt(2.0)}};
    for (const Case& c : cases) {
        SESoundDescription d(sine);
        d.mVolume = 0.5f;
        d.mPan = c.pan;
        // Looping keeps the one-second wave sounding however long the measurement has to wait for
        // the output file to grow.
        d.mLooping = true;
        const uint32_t id = manager->Play(d);
        ASSERT_NE(id, kseNone);
        EXPECT_TRUE(manager->GetIsPlaying(id));
        double left = 0, right = 0;
        MeasureOutput(left, right);
        EXPECT_NEAR(left, c.left, 0.01) << c.pan;
        EXPECT_NEAR(right, c.right, 0.01) << c.pan;
        // The tolerance above would let a faint leak through, so a side that should be silent is
        // also checked for exact zero.
        if (c.right == 0.0) {
            EXPECT_EQ(right, 0.0);
        }
        manager->Stop(id, false);
        EXPECT_FALSE(manager->GetIsPlaying(id));
    }
}

TEST_F(SoundEngine, FadesInAndOutOverHalfASecond)
{
    const uint32_t sine = LoadTone("sine.wav", Tone{440.0, 0.8, 44100, 1, 1.0});
    SESoundDescription d(sine);
    d.mVolume = 0.8f;
    d.mLooping = true;
    d.mFadeIn = true;
    const uint32_t start = gNow;
    const uint32_t id = manager->Play(d);
    ASSERT_NE(id, kseNone);
    EXPECT_FLOAT_EQ(manager->GetVolume(id), 0.01f);
    const struct {
        uint32_t at;
        float volume;
    } fadeIn[] = {{250, 0.4f}, {100, 0.16f}, {500, 0.8f}, {900, 0.8f}};
    // The fade is linear over 500 ms: 250 ms gives 0.8 * 250 / 500 = 0.4, and 100 ms gives 0.16.
    // The step back from 250 to 100 shows that the volume is worked out from the time elapsed and
    // not added up call by call; past 500 ms it stays at the target.
    for (const auto& step : fadeIn) {
        gNow = start + step.at;
        manager->UpdateFades();
        EXPECT_NEAR(manager->GetVolume(id), step.volume, 1e-4) << step.at;
    }
    // A stop during a fade fades out instead; at its end the loop is off.
    manager->Stop(id, false);
    EXPECT_TRUE(manager->GetIsPlaying(id));
    // Half of the 500 ms fade-out leaves half of 0.8; the second 250 ms brings it to exactly zero.
    // The fade only silences the sound and turns its loop off, and the pass below is what frees
    // the channel and the category's count.
    gNow += 250;
    manager->UpdateFades();
    EXPECT_NEAR(manager->GetVolume(id), 0.4f, 1e-4);
    gNow += 250;
    manager->UpdateFades();
    EXPECT_EQ(manager->GetVolume(id), 0.0f);
    EXPECT_FALSE(manager->GetIsLooping(id));
    manager->RunHousekeepingPass();
    EXPECT_EQ(manager->GetChannelNode(0), nullptr) << "the silent sound's channel is freed";
    EXPECT_FALSE(manager->GetIsPlaying(id));
    EXPECT_EQ(manager->GetCategoryInstanceCount(0), 0u);
}

TEST_F(SoundEngine, LessImportantSoundsGiveWayWhenChannelsRunOut)
{
    // With just two channels, the two ambience sounds fill them and every further Play has to
    // displace something, wait or fail.
    ASSERT_EQ(manager->SetMaxChannels(2), 0);
    ASSERT_EQ(manager->GetAvailableChannels(), 2u);
    manager->SetCategoryPriority(0, 1); // effects
    manager->SetCategoryPriority(1, 5); // ambience, less important
    // These lengths matter: the checks run while the sounds play in real time, so a much shorter
    // wave could end by itself and free a channel too early.
    const uint32_t longTone = LoadTone("long.wav", Tone{300.0, 0.5, 44100, 1, 3.0}, 1);
    const uint32_t loop = LoadTone("loop.wav", Tone{200.0, 0.5, 44100, 1, 1.0}, 1);
    const uint32_t effect = LoadTone("effect.wav", Tone{600.0, 0.5, 44100, 1, 2.0}, 0);
    ASSERT_NE(effect, kseNone);
    SESoundDescription once(longTone), looped(loop);
    looped.mLooping = true;
    const uint32_t a = manager->Play(once);
    const uint32_t b = manager->Play(looped);
    ASSERT_NE(a, kseNone);
    ASSERT_NE(b, kseNone);

    // The one that does not loop goes first.
    const uint32_t c = manager->Play(SESoundDescription(effect));
    ASSERT_NE(c, kseNone);
    EXPECT_FALSE(manager->GetIsPlaying(a));
    EXPECT_TRUE(manager->GetIsPlaying(b));
    EXPECT_TRUE(manager->GetIsPlaying(c));
    // Then the looping one is paused, not stopped.
    const uint32_t d = manager->Play(SESoundDescription(effect));
    ASSERT_NE(d, kseNone);
    EXPECT_FALSE(manager->GetIsPlaying(b));
    EXPECT_EQ(manager->GetPausedCount(), 1u);
    // Nothing less important is left: an equal sound with more time left
    // does not push out one with less.
    EXPECT_EQ(manager->Play(SESoundDescription(longTone)), kseNone);
    const uint32_t e = manager->Play(SESoundDescription(effect));
    EXPECT_EQ(e, kseNone) << "an equal sound that is not longer than what is left waits";

    // A looping sound that cannot play waits with an id, and starts when a
    // channel frees up.
    const uint32_t waiting = manager->Play(looped);
    // A valid id does not mean that the sound is heard: this one joins b in the paused queue. A
    // sound that does not loop gets kseNone in the same position, as the two calls before show.
    ASSERT_NE(waiting, kseNone);
    EXPECT_EQ(manager->GetPausedCount(), 2u);
    // Two sounds are waiting, so both channels must be emptied before one pass can bring both back
    // under their old ids.
    manager->Stop(c, false);
    manager->Stop(d, false);
    manager->RunHousekeepingPass();
    EXPECT_EQ(manager->GetPausedCount(), 0u);
    EXPECT_TRUE(manager->GetIsPlaying(b));
    EXPECT_TRUE(manager->GetIsPlaying(waiting));
}

TEST_F(SoundEngine, CategoryLimitsAndInstanceCounts)
{
    ASSERT_EQ(manager->SetMaxChannels(10), 0);
    // The percentage is a fraction of the 10 channels. 0.0 would give no instance at all but is
    // raised to 1, and 0.35 gives 3.5, which rounds to the even 4.
    EXPECT_EQ(manager->SetCategoryPercentage(0, 0.25f), 2u) << "2.5 rounds to even";
    EXPECT_EQ(manager->SetCategoryPercentage(1, 0.0f), 1u);
    EXPECT_EQ(manager->SetCategoryPercentage(1, 0.35f), 4u);
    const uint32_t s = LoadTone("s.wav", Tone{500.0, 0.5, 44100, 1, 2.0}, 0, 50);
    ASSERT_NE(s, kseNone);
    EXPECT_EQ(manager->GetSampleInstanceCount(s), 10u) << "no more instances than channels";
    uint32_t ids[3];
    // The limit of two is reached after the second call, so the third has to replace an instance
    // although channels are still free.
    for (uint32_t& id : ids) id = manager->Play(SESoundDescription(s));
    EXPECT_NE(ids[0], kseNone);
    EXPECT_NE(ids[1], kseNone);
    EXPECT_EQ(manager->GetCategoryInstanceCount(0), 2u) << "the category holds two at most";
    EXPECT_NE(ids[2], kseNone) << "a third takes the place of the one with least time left";
    EXPECT_EQ(manager->GetCategoryInstanceCount(0), 2u);

    SESoundDescription silent(s);
    silent.mVolume = 0.0f;
    EXPECT_EQ(manager->Play(silent), kseNone) << "a silent one-shot plays nothing";
    // A silent loop still gets an id, through which its volume can be raised later; a silent sound
    // that plays once would end unheard.
    silent.mLooping = true;
    EXPECT_NE(manager->Play(silent), kseNone);
}

TEST_F(SoundEngine, LoadingTwiceSharesTheSampleUntilBothUnloads)
{
    const uint32_t a = LoadTone("a.wav", Tone{440.0, 0.5, 8000, 1, 1.0});
    ASSERT_NE(a, kseNone);
    EXPECT_EQ(manager->Load("a.wav", 0, 4), a);
    EXPECT_EQ(manager->GetSampleReferenceCount(a), 2u);
    // The wave has 8000 samples at 8000 Hz, hence 1000 ms, and at two bytes a sample 16000 bytes.
    EXPECT_EQ(manager->GetTotalPlayTimeInMilli(a), 1000);

    // 500 ms into a 1000 ms wave of 16000 bytes starts at byte 8000.
    SESoundDescription d(a);
    d.mStartOffset = 500;
    SESMInstanceNode* node = manager->PlayAndReturnReferencedNode(d);
    ASSERT_NE(node, nullptr);
    // The 64 bytes allowed are 32 samples, or 4 ms. The count below is 3: two loads and this
    // playback.
    EXPECT_NEAR(static_cast<double>(gMixer->GetSampleOffset(node->mSample)), 8000.0, 64.0);
    EXPECT_EQ(manager->GetSampleReferenceCount(a), 3u);
    // An offset equal to the whole length lies past the last sample, and the sound then starts
    // from the beginning.
    d.mStartOffset = 1000;
    const uint32_t fromStart = manager->Play(d);
    SESMInstanceNode* second = manager->GetAndReferenceSoundInstance(fromStart);
    ASSERT_NE(second, nullptr);
    EXPECT_LT(gMixer->GetSampleOffset(second->mSample), 64u);
    second->Dereference();

    // References stand at 4 here, two loads and two playbacks. The unloads take two of them, and
    // each Stop below takes one more; only the last frees the sample's four instances, after which
    // the id counts as unknown and Unload answers 9.
    EXPECT_EQ(manager->Unload(a), 0);
    EXPECT_EQ(manager->Unload(a), 0);
    EXPECT_EQ(manager->GetSampleInstanceCount(a), 4u) << "two playbacks still hold it";
    manager->Stop(node, false);
    manager->Stop(fromStart, false);
    EXPECT_EQ(manager->GetSampleInstanceCount(a), 0u);
    EXPECT_EQ(manager->Unload(a), 9);
    // The node taken by PlayAndReturnReferencedNode stays valid after the sample is gone, until
    // this reference is given back.
    node->Dereference();
    EXPECT_EQ(manager->Play(SESoundDescription(a)), kseNone);
}

TEST_F(SoundEngine, ScavengerReclaimsFinishedSounds)
{
    const uint32_t blip = LoadTone("blip.wav", Tone{880.0, 0.5, 44100, 1, 0.05});
    ASSERT_NE(blip, kseNone);
    const uint32_t id = manager->Play(SESoundDescription(blip));
    ASSERT_NE(id, kseNone);
    EXPECT_EQ(manager->RegisterOneShotSound(blip, id), 0);
    // One reference each for the load, the playback and the one-shot registration.
    EXPECT_EQ(manager->GetSampleReferenceCount(blip), 3u);
    ASSERT_TRUE(WaitUntilSilent(id));
    EXPECT_NE(manager->GetChannelNode(0), nullptr) << "an ended channel keeps its sound until the pass";
    // The registration and the finished playback each hold a reference, and these two calls
    // together give both back. Leaving either holder in place would keep the count above 1.
    manager->UpdateOneShotSounds();
    manager->RunHousekeepingPass();
    EXPECT_EQ(manager->GetChannelNode(0), nullptr);
    EXPECT_EQ(manager->GetCategoryInstanceCount(0), 0u);
    EXPECT_EQ(manager->GetSampleReferenceCount(blip), 1u) << "only the load's reference is left";
}

TEST_F(SoundEngine, MutedLoopsPauseAndComeBackWithAFadeIn)
{
    const uint32_t loop = LoadTone("loop.wav", Tone{220.0, 0.5, 44100, 1, 0.5});
    SESoundDescription d(loop);
    d.mLooping = true;
    d.mVolume = 0.6f;
    const uint32_t id = manager->Play(d);
    manager->SetIsMuted(true);
    // SetIsMuted only sets a flag; it is the next pass that moves the loop to the paused queue and
    // the first pass after unmuting that restarts it.
    manager->RunHousekeepingPass();
    EXPECT_FALSE(manager->GetIsPlaying(id));
    EXPECT_EQ(manager->GetPausedCount(), 1u);
    manager->RunHousekeepingPass();
    EXPECT_EQ(manager->GetPausedCount(), 1u) << "nothing comes back while muted";
    manager->SetIsMuted(false);
    manager->RunHousekeepingPass();
    EXPECT_TRUE(manager->GetIsPlaying(id));
    // The sound was started without a fade, yet it returns at 0.01 and climbs to its own 0.6 over
    // 500 ms.
    EXPECT_FLOAT_EQ(manager->GetVolume(id), 0.01f);
    gNow += 500;
    manager->UpdateFades();
    EXPECT_FLOAT_EQ(manager->GetVolume(id), 0.6f);

    // Turned below the silence threshold it gives its copy back; raised again
    // it takes an idle copy of its sample.
    manager->SetSoundParameters(id, 0.005f, 0.0f, 1.0f, false);
    // Two passes are needed: after the first the sound waits in the paused queue, and after the
    // second its node no longer has a sample copy.
    manager->RunHousekeepingPass();
    EXPECT_EQ(manager->GetPausedCount(), 1u);
    manager->RunHousekeepingPass();
    SESMInstanceNode* node = manager->GetAndReferenceSoundInstance(id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->mSample, nullptr);
    // The node and its id outlive the lost copy, so the volume can be raised while it waits; the
    // pass then finds it a copy and a channel.
    manager->SetSoundParameters(node, 0.7f, 0.0f, 1.0f, false);
    manager->RunHousekeepingPass();
    EXPECT_NE(node->mSample, nullptr);
    EXPECT_TRUE(manager->GetIsPlaying(id));
    node->Dereference();
}

TEST_F(SoundEngine, BadFilesFailAndTheOthersPlayOn)
{
    MakeTone("good.wav", Tone{});
    MakeTone("good.mp3", Tone{}, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    auto wav = soundtest::ReadBytes((data / "good.wav").string());
    auto mp3 = soundtest::ReadBytes((data / "good.mp3").string());
    // Thirty bytes end inside the WAV header, while the half file below has its header but less
    // sound data than the header announces.
    soundtest::WriteBytes((data / "cut.wav").string(), {wav.begin(), wav.begin() + 30});
    soundtest::WriteBytes((data / "half.wav").string(), {wav.begin(), wav.begin() + static_cast<long>(wav.size() / 2)});
    soundtest::WriteBytes((data / "text.wav").string(), std::vector<unsigned char>(300, 'a'));
    // Eight genuine bytes open the file and a fixed pattern follows, so a check of the beginning
    // alone would accept it. As 31 is odd, the pattern runs through all 256 byte values before it
    // repeats, and it is the same on each run.
    std::vector<unsigned char> garbage(mp3.begin(), mp3.begin() + 8);
    for (int i = 0; i < 3000; ++i) garbage.push_back(static_cast<unsigned char>(i * 31 + 7));
    soundtest::WriteBytes((data / "garbage.mp3").string(), garbage);
    // WriteBytes does not go through MakeTone, so the cache has to be cleared by hand before these
    // files are loaded.
    PFPath::InvalidateAll();

    const uint32_t good = manager->Load("good.wav", 0, 2);
    const uint32_t goodMp3 = manager->Load("good.mp3", 0, 2);
    ASSERT_NE(good, kseNone);
    ASSERT_NE(goodMp3, kseNone);
    for (const char* bad : {"cut.wav", "half.wav", "text.wav", "garbage.mp3", "missing.wav"})
        EXPECT_EQ(manager->Load(bad, 0, 2), kseNone) << bad;
    EXPECT_EQ(manager->Load("good.wav", 5, 2), kseNone) << "no such category";
    EXPECT_EQ(manager->Load("good.wav", 0, 0), kseNone);
    EXPECT_EQ(manager->Play(SESoundDescription(999)), kseNone) << "a description naming no sample";
    EXPECT_EQ(manager->Play(SESoundDescription()), kseNone);
    EXPECT_NE(manager->Play(SESoundDescription(good)), kseNone);
    EXPECT_NE(manager->Play(SESoundDescription(goodMp3)), kseNone);
}

TEST_F(SoundEngine, MixerChoiceAndMasterVolume)
{
    EXPECT_EQ(SEMixer::UseMixer(gMixer), 0) << "using the active mixer again restarts it";
    EXPECT_EQ(SEMixer::GetActiveMixer(), gMixer);
    SEMixer* none = nullptr;
    EXPECT_EQ(SEMixer::GetMixer(1, none), 10);
    FSFileSpec nowhere(UWideString((gFolder.string() + "/no-such-folder/").c_str()));
    // A failed start in an empty place must leave the mixer list as it was, with the one mixer
    // still there.
    EXPECT_EQ(SEInitialize(nowhere, nullptr, false), 9);
    EXPECT_EQ(SEMixer::GetCount(), 1u);

    EXPECT_EQ(manager->SetMasterVolume(0.5f), 0);
    EXPECT_FLOAT_EQ(manager->GetMasterVolume(), 0.5f);
    manager->Suspend();
    EXPECT_TRUE(manager->GetIsSuspended());
    EXPECT_FLOAT_EQ(manager->GetMasterVolume(), 0.0f);
    // While suspended the audible volume stays 0 and the new value is only kept; Resume then
    // applies 0.75 and not the earlier 0.5.
    manager->SetMasterVolume(0.75f);
    EXPECT_FLOAT_EQ(manager->GetMasterVolume(), 0.0f);
    manager->Resume();
    EXPECT_FLOAT_EQ(manager->GetMasterVolume(), 0.75f);
    // gMixer is shared by the whole suite, so full volume is put back for the tests that follow.
    manager->SetMasterVolume(1.0f);
}

} // namespace

namespace {

// The order of the rules matters, as the first one that fits decides: with MusicOn=0 and Action=1
// the result is silence, not battle. The last rule has no condition and catches everything else.
const char* kMusicScript = R"(track calm calm.wav
track battle battle.wav
variable MusicOn 1
rule none MusicOn=0
rule battle Action=1
rule calm
routine Init
  choose 0
end
routine MoodTransition
  choose 0
end
routine ActionTransition
  choose 0
end
routine Stop
  stop 0
end
)";

TEST_F(SoundEngine, TheMusicScriptChoosesTheTracks)
{
    SEConductor& music = gMixer->GetConductor();
    const fs::path low = data / "Low";
    fs::create_directories(low);
    ASSERT_TRUE(soundtest::WriteTone((low / "calm.wav").string(), Tone{220.0, 0.3, 22050, 1, 0.5}));
    ASSERT_TRUE(soundtest::WriteTone((low / "battle.wav").string(), Tone{330.0, 0.3, 22050, 2, 0.5}));
    soundtest::WriteBytes((low / "music.txt").string(),
                          std::vector<unsigned char>(kMusicScript, kMusicScript + std::strlen(kMusicScript)));
    // This script is refused because its rule names a track, x, that it never declares.
    soundtest::WriteBytes((low / "broken.txt").string(), {'r', 'u', 'l', 'e', ' ', 'x', '\n'});
    PFPath::InvalidateAll();

    EXPECT_EQ(music.LoadScript("music.txt"), 5) << "not while uninitialised";
    ASSERT_EQ(music.SetConductorState(1), 0);
    ASSERT_EQ(music.SetMusicFolder(UWideString((data.string() + "/").c_str()), false), 0);
    ASSERT_EQ(music.LoadScript("music.txt"), 0);
    EXPECT_EQ(music.LoadScript("broken.txt"), 1);
    EXPECT_EQ(music.LoadScript("absent.txt"), 1);
    ASSERT_TRUE(music.GetScriptLoaded()) << "a bad script leaves the good one";

    ASSERT_EQ(music.Play(), 0);
    EXPECT_EQ(music.GetCurrentTrack(), "calm");
    // A track may sound on either of these two channels, so playing is checked as one or the other
    // and silence as neither.
    const uint32_t first = kseFirstMusicChannel, second = kseFirstMusicChannel + 1;
    EXPECT_TRUE(gMixer->IsChannelBusyPlaying(first) == kseChannelPlaying ||
                gMixer->IsChannelBusyPlaying(second) == kseChannelPlaying);

    // Without a transition the script hears the action but the music and
    // the conductor's action stay.
    EXPECT_EQ(music.SetAction(1, false, false), 0);
    EXPECT_EQ(music.GetAction(), 0u);
    long action = 0;
    EXPECT_EQ(music.GetScriptVariable("Action", action), 0);
    EXPECT_EQ(action, 1);
    EXPECT_EQ(music.GetCurrentTrack(), "calm");
    EXPECT_EQ(music.SetAction(1, true, true), 0);
    EXPECT_EQ(music.GetAction(), 1u);
    EXPECT_EQ(music.GetCurrentTrack(), "battle");

    EXPECT_EQ(music.SetMood(3, false), 0);
    EXPECT_EQ(music.GetMood(), 3u);
    EXPECT_EQ(music.SetScriptVariable("MusicOn", 0), 0);
    EXPECT_EQ(music.SetMood(3, true), 0) << "forced: the transition runs again";
    EXPECT_EQ(music.GetCurrentTrack(), "");
    EXPECT_NE(gMixer->IsChannelBusyPlaying(first), kseChannelPlaying);
    EXPECT_NE(gMixer->IsChannelBusyPlaying(second), kseChannelPlaying);

    // The sound manager's channels do not take the music's.
    music.SetScriptVariable("MusicOn", 1);
    // The mood really changes from 3 to 1, so the transition runs without being forced. Action is
    // still 1, hence battle and not calm.
    music.SetMood(1, false);
    EXPECT_EQ(music.GetCurrentTrack(), "battle");
    manager->SetMaxChannels(4);
    EXPECT_TRUE(gMixer->IsChannelBusyPlaying(first) == kseChannelPlaying ||
                gMixer->IsChannelBusyPlaying(second) == kseChannelPlaying);
    EXPECT_EQ(music.Stop(), 0);
    EXPECT_EQ(music.GetCurrentTrack(), "");
    // The group count can be changed only while the conductor is uninitialised. Going back to
    // state 0 also drops the script; a count of 5000 is then accepted but held at 1000.
    EXPECT_EQ(music.SetChannelGroupCount(10), 5);
    EXPECT_EQ(music.SetConductorState(0), 0);
    EXPECT_FALSE(music.GetScriptLoaded());
    EXPECT_EQ(music.SetChannelGroupCount(5000), 0);
    EXPECT_EQ(music.GetChannelGroupCount(), 1000u);
}

TEST_F(SoundEngine, MusicVolumeInHundredthsOfADecibel)
{
    SEConductor& music = gMixer->GetConductor();
    const struct {
        float volume;
        int32_t millibels;
    } rows[] = {{1.0f, 0}, {0.5f, -693}, {0.1f, -2303}, {0.011f, -4510}, {0.01f, -9600}, {0.0f, -9600}};
    for (const auto& r : rows) {
        EXPECT_EQ(music.SetVolume(r.volume), 0);
        EXPECT_EQ(music.GetMasterVolumeMillibels(), r.millibels) << r.volume;
    }
    music.SetVolume(0.5f);
    music.Suspend();
    EXPECT_EQ(music.GetMasterVolumeMillibels(), -9600);
    music.SetVolume(1.0f);
    EXPECT_EQ(music.GetMasterVolumeMillibels(), -9600) << "a suspended conductor only keeps the value";
    music.Resume();
    EXPECT_EQ(music.GetMasterVolumeMillibels(), 0);
}

} // namespace

namespace {

TEST_F(SoundEngine, TheScavengerThreadDoesItsPassOnItsOwn)
{
    const uint32_t blip = LoadTone("blip.wav", Tone{880.0, 0.5, 44100, 1, 0.03});
    const uint32_t id = manager->Play(SESoundDescription(blip));
    ASSERT_NE(id, kseNone);
    manager->RegisterOneShotSound(blip, id);
    ASSERT_TRUE(WaitUntilSilent(id));
    // Housekeeping is switched on only once the blip has ended, so the thread alone has to free
    // the channel and both extra references.
    SESoundManager::SetAutomaticHousekeeping(true);
    gNow += 5000; // the next timed-out wait sees a pass due
    bool freed = false;
    // The thread waits in real time, so the result is polled for up to about 10 seconds instead of
    // being expected at once.
    for (int i = 0; i < 1000 && !freed; ++i) {
        freed = manager->GetChannelNode(0) == nullptr && manager->GetSampleReferenceCount(blip) == 1;
        if (!freed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The switch is static and would otherwise stay on for later tests, whose counts rely on
    // passes run by hand. That is why it is turned off before the result is checked.
    SESoundManager::SetAutomaticHousekeeping(false);
    EXPECT_TRUE(freed);
}

} // namespace

#include "corvane/file/FSArchive.h"

namespace {

TEST_F(SoundEngine, SoundsLoadFromArchiveMembers)
{
    const fs::path packed = data / "packed";
    fs::create_directories(packed);
    ASSERT_TRUE(soundtest::WriteTone((packed / "packed.wav").string(), Tone{440.0, 0.5, 22050, 1, 0.3}));
    PFPath::InvalidateAll();
    FSArchive* writer = new FSArchive(FSFileSpec(UWideString((data.string() + "/sounds.vkd").c_str())));
    ASSERT_EQ(writer->Create(FSFileSpec(UWideString((packed.string() + "/").c_str())), "*.*", 4096, true), 0);
    writer->Dereference();
    // With the loose wave deleted and the cache cleared, only the archive can still supply
    // packed.wav, so a successful Load proves that it was read from there.
    fs::remove_all(packed);
    PFPath::InvalidateAll();

    FSArchive* archive = new FSArchive(FSFileSpec(UWideString((data.string() + "/sounds.vkd").c_str())));
    path->AddArchive(archive, true);
    const uint32_t id = manager->Load("packed.wav", 0, 2);
    ASSERT_NE(id, kseNone);
    // 0.3 s at 22050 Hz is 6615 samples, which comes to 300 ms.
    EXPECT_EQ(manager->GetTotalPlayTimeInMilli(id), 300);
    EXPECT_NE(manager->Play(SESoundDescription(id)), kseNone);
    archive->Dereference();
}

} // namespace
