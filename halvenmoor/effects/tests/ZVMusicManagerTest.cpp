/*
 * Runs the music manager against a fake conductor that logs calls as text and a Scores object that
 * supplies the table, clock and play time. The manager works on its own thread, so a test makes a
 * request and then polls with WaitFor until the state or the log shows the answer. Values the test
 * changes meanwhile are atomics, and the log has a mutex. Each test declares the conductor and the
 * scores before the manager, so that the manager is destroyed first and never outlives what its
 * thread calls.
 */
#include "halvenmoor/effects/ZVMusicManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records every call; the script variable "MusicOn" and the script's
// presence are set by the test.
class FakeConductor : public ZVMusicConductor {
public:
    long SetMusicFolder(const UWideString& folder, bool) override { return Note("folder " + std::string(folder)); }
    long LoadScript(const UWideString& name) override
    {
        mScript = true;
        return Note("script " + std::string(name));
    }
    long UnloadScript() override
    {
        mScript = false;
        return Note("unload script");
    }
    // LoadScript reports success even with mScriptsWork off; the failure shows only here, as a
    // script that is not there after loading.
    bool GetScriptLoaded() const override { return mScript && mScriptsWork; }
    long Play() override { return Note("play"); }
    long Stop() override { return Note("stop"); }
    // The force flag becomes part of the text, so "action 0" and "action 0 forced" count as
    // different calls. The last flag is not recorded.
    long SetAction(uint32_t action, bool force, bool) override
    {
        return Note("action " + std::to_string(action) + (force ? " forced" : ""));
    }
    long SetMood(uint32_t mood, bool) override { return Note("mood " + std::to_string(mood)); }
    // Answers mMusicOn whatever name is asked for, and leaves no entry in the log, so repeated
    // queries do not disturb the expected call lists.
    long GetScriptVariable(const char*, long& value) override
    {
        value = mMusicOn;
        return 0;
    }
    long CallScriptRoutine(const char* name) override { return Note(std::string("routine ") + name); }
    // Logs the volume in percent, 0.5 as "volume 50", and keeps it for GetVolume. That stored
    // value is what makes the conductor audible on resume.
    long SetVolume(float volume, uint32_t fade) override
    {
        mVolume = volume;
        return Note("volume " + std::to_string(int(volume * 100)) + " over " + std::to_string(fade));
    }
    float GetVolume() const override { return mVolume; }

    // Every logged call ends here and returns 0, so the manager sees each of them succeed.
    long Note(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mCalls.push_back(call);
        return 0;
    }
    // Hands out a copy made under the lock, so the caller can walk it while the manager's thread
    // goes on logging.
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mCalls;
    }
    // Counts exact matches only. It must not take mLock itself: Calls does, and a std::mutex
    // cannot be locked twice by one thread.
    size_t Count(const std::string& call)
    {
        size_t n = 0;
        for (const auto& c : Calls()) n += c == call;
        return n;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mLock);
        mCalls.clear();
    }

    std::atomic<long> mMusicOn{1};
    std::atomic<bool> mScriptsWork{true};
    std::atomic<float> mVolume{0.0f};

private:
    bool mScript = false;
    std::mutex mLock;
    std::vector<std::string> mCalls;
};

// The score table and clocks behind the services, with counters for loads and unloads. The clock
// stands still unless a test moves it.
struct Scores {
    std::atomic<uint32_t> clock{0};
    std::atomic<uint32_t> playTime{300000};
    std::atomic<int> loads{0}, unloads{0};
    std::atomic<bool> gameOn{true};
    std::atomic<int> chosen{0};

    // The lambdas hold a pointer to this object, so it must stay in place for as long as a manager
    // uses the services.
    ZVMusicServices Services()
    {
        ZVMusicServices s;
        // Two entries: 0 and 1 are valid scores, 2 is the first index beyond the table.
        s.mCount = [] { return size_t(2); };
        // The table's choice: its entries in turn.
        s.mChooseNext = [this](int32_t) { return int32_t(chosen++ % 2); };
        s.mName = [](int32_t i) { return "score" + std::to_string(i); };
        s.mScript = [](int32_t i) { return "score" + std::to_string(i) + ".spt"; };
        s.mLoad = [this](int32_t) { ++loads; return 0L; };
        s.mUnload = [this](int32_t) { ++unloads; return 0L; };
        s.mGameOn = [this] { return bool(gameOn); };
        s.mGameClock = [this] { return uint32_t(clock); };
        s.mStartupFolder = [] { return std::string("C:\\Game\\"); };
        s.mReverbEnabled = [] { return false; };
        s.mMusicVolume = [] { return 0.5f; };
        s.mPlayTime = [this] { return uint32_t(playTime); };
        return s;
    }
};

// The manager's thread answers in its own time: on a loaded machine that may
// take seconds, so a wait ends as soon as the answer is there, or after 20 s.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 20000)
{
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last look, for an answer that came during the final sleep.
    return done();
}

TEST(MusicManagerTest, StartLoadsTheNextScoreAndPlaysIt)
{
    FakeConductor conductor;
    Scores scores;
    ZVMusicManager music(&conductor, scores.Services(), 7);
    music.Start();
    ASSERT_TRUE(WaitFor([&] { return music.GetState() == ZVMusicManager::kStatePlaying; }));
    EXPECT_EQ(music.GetScore(), 0);
    const auto calls = conductor.Calls();
    // The order matters: the volume is 0 before "play" and rises after it. It rises without a fade
    // (over 0) because the conductor was silent before.
    const std::vector<std::string> expected = {"action 0 forced", "folder C:\\Game\\data\\Music\\score0\\",
                                               "script score0.spt", "volume 0 over 0", "action 0 forced",
                                               "play", "volume 50 over 0"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(scores.loads, 1);
}

TEST(MusicManagerTest, ActionLevelsReachTheConductorOnlyWhenTheyChange)
{
    FakeConductor conductor;
    Scores scores;
    ZVMusicManager music(&conductor, scores.Services(), 7);
    music.SetAction(0);
    music.SetAction(40);
    ASSERT_TRUE(WaitFor([&] { return conductor.Count("action 40") == 1; }));
    music.SetAction(40);
    music.SetMood(0);
    music.SetMood(3);
    // A call that must not come cannot be waited for. The later mood 3 serves as the sign that the
    // earlier requests have been dealt with, and only then are the counts checked.
    ASSERT_TRUE(WaitFor([&] { return conductor.Count("mood 3") == 1; }));
    EXPECT_EQ(conductor.Count("action 40"), 1u);
    EXPECT_EQ(conductor.Count("mood 0"), 0u);
}

TEST(MusicManagerTest, PauseAndResumeKeepTheScoreAndFadeIn)
{
    FakeConductor conductor;
    Scores scores;
    ZVMusicManager music(&conductor, scores.Services(), 7);
    music.Pause(); // not playing: nothing
    music.Start();
    ASSERT_TRUE(WaitFor([&] { return music.GetState() == ZVMusicManager::kStatePlaying; }));
    music.Pause();
    ASSERT_TRUE(WaitFor([&] { return music.GetState() == ZVMusicManager::kStatePaused; }));
    // Drops the calls of the first start, so the count below sees the resume alone.
    conductor.Clear();
    music.Start();
    ASSERT_TRUE(WaitFor([&] { return music.GetState() == ZVMusicManager::kStatePlaying; }));
    EXPECT_EQ(music.GetScore(), 0);
    EXPECT_EQ(scores.loads, 1);
    // The conductor was audible (volume 0.5): the music fades in.
    EXPECT_EQ(conductor.Count("volume 50 over 3000"), 1u);
}

TEST(MusicManagerTest, TheEndingSwitchesWhenTheScriptEndsOrAfterTheLimit)
{
    struct Case {
        const char* what;
        long musicOn;
        uint32_t clockStep;
    } cases[] = {{"MusicOn goes to 0", 0, 0}, {"15000 ms of game clock", 1, 15001}};
    for (const Case& c : cases) {
        FakeConductor conductor;
        Scores scores;
        // The ending is reached while scores.clock still stands at 0, so this play time is not
        // measured on the game clock, unlike the 15000 ms limit of the ending.
        scores.playTime = 50;
        ZVMusicManager music(&conductor, scores.Services(), 7);
        music.Start();
        ASSERT_TRUE(WaitFor([&] { return music.GetState() == ZVMusicManager::kStateEnding; })) << c.what;
        EXPECT_EQ(conductor.Count("routine PlayEnding"), 1u) << c.what;
        // Must come before the ending is allowed to finish; otherwise the next score would also
        // run out after 50 and might leave kStatePlaying before the check.
        scores.playTime = 600000;
        // The first case ends by the script variable with the clock still; the second keeps
        // MusicOn at 1 and moves the clock to 15001, just past the limit.
        conductor.mMusicOn = c.musicOn;
        scores.clock += c.clockStep;
        ASSERT_TRUE(WaitFor([&] { return music.GetScore() == 1; })) << c.what;
        EXPECT_EQ(music.GetState(), uint32_t(ZVMusicManager::kStatePlaying)) << c.what;
        EXPECT_EQ(scores.unloads, 1) << c.what;
    }
}

TEST(MusicManagerTest, ASwitchBeyondTheTableLeavesTheMusicSilent)
{
    FakeConductor conductor;
    Scores scores;
    ZVMusicManager music(&conductor, scores.Services(), 7);
    music.Start();
    ASSERT_TRUE(WaitFor([&] { return music.GetState() == ZVMusicManager::kStatePlaying; }));
    music.SwitchScore(2);
    // The old score is unloaded even though no new one can take its place.
    ASSERT_TRUE(WaitFor([&] { return scores.unloads == 1; }));
    EXPECT_EQ(music.GetScore(), ZVMusicServices::kNone);
    EXPECT_EQ(music.GetState(), uint32_t(ZVMusicManager::kStatePlaying)); // unchanged
    music.SwitchScore(1);
    ASSERT_TRUE(WaitFor([&] { return music.GetScore() == 1; }));
}

TEST(MusicManagerTest, AStoppedManagerSleepsUntilARequestComes)
{
    FakeConductor conductor;
    Scores scores;
    conductor.mScriptsWork = false; // nothing plays: the state stays stopped
    ZVMusicManager music(&conductor, scores.Services(), 7);
    music.Start();
    ASSERT_TRUE(WaitFor([&] { return music.GetWakeCount() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    // Two seconds allow at most one wake beyond the first; a thread that polled would go far past
    // 2.
    EXPECT_LE(music.GetWakeCount(), 2u);
    EXPECT_EQ(music.GetState(), uint32_t(ZVMusicManager::kStateStopped));
}

TEST(MusicManagerTest, PlayTimesLieBetweenFourAndSixMinutes)
{
    // A fixed seed gives the same 5000 draws on every run.
    URandom random(5);
    uint32_t low = UINT32_MAX, high = 0;
    for (int i = 0; i < 5000; ++i) {
        const uint32_t t = ZVMusicManager::RandomPlayTime(random);
        low = std::min(low, t);
        high = std::max(high, t);
    }
    EXPECT_GE(low, 240000u);
    EXPECT_LE(high, 360000u);
    // The bounds above hold the range; these two check that it is used up to its ends. An even
    // draw over 120000 ms puts about 4 percent, some 200 of 5000, into each 5000 ms margin.
    EXPECT_LT(low, 245000u);
    EXPECT_GT(high, 355000u);
}

TEST(MusicManagerTest, AManagerWithoutAConductorKeepsTheRequestsOnly)
{
    ZVMusicManager music;
    music.SetAction(250);
    music.Start();
    // The request is kept but limited: 250 becomes 100.
    EXPECT_EQ(music.GetAction(), 100u);
    EXPECT_EQ(music.GetState(), uint32_t(ZVMusicManager::kStateStopped));
}

} // namespace
