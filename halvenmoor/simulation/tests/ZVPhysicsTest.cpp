/*
 * Runs the lock-step simulation against services that record its calls, and checks its clocks,
 * random numbers, saved state and out-of-sync reports. A tick message carries a number of steps,
 * the number of inputs queued behind it, a rate and two flags; executing it runs those inputs and
 * releases the steps. RunReleasedSteps works through the queue in one go, while Tick goes step by
 * step. Results are read from counters and from the recorded calls, so many expectations hang on
 * the order of inputs, world and unit updates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/thread/TMTimer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/tests/PhysicsFixture.h"

namespace {

// ---- the lock-step generator (values from random_reference.py) ----

TEST(PhysicsRandom, SequenceMatchesTheReference)
{
    PhysicsFixture f;
    const uint32_t expected[] = {2745024u, 1210316419u, 415139642u, 1736732949u,
                                 1256316804u, 1030492215u, 752224798u, 1924036713u};
    for (uint32_t value : expected) {
        // The draw is the new seed divided by 2^31, which a double holds exactly, so the
        // comparison needs no margin.
        const double r = f.physics.GenerateRandom();
        EXPECT_EQ(f.physics.GetRandomNumberGenerator().GetSeed(), value);
        EXPECT_EQ(r, value / 2147483648.0);
    }
}

TEST(PhysicsRandom, WholeNumbersTakeOneDrawEach)
{
    struct Case {
        uint32_t seed;
        int32_t low, high, result;
        uint32_t seedAfter;
    };
    // The results fit low plus the draw times the count of values, rounded to nearest. For -100 to
    // 100 the draw is 497037848 / 2^31 = 0.23145; times 201 that is 46.52, so 47 and a result of
    // -53. For 0 to 1 the change therefore comes at a draw of 0.25, where 0.25 x 2 = 0.5 rounds
    // up. Equal bounds still use up a draw, so the seed moves on whatever the range.
    const Case cases[] = {
        {1u, 5, 5, 5, 2745024u},
        {1u, 0, 1, 0, 2745024u},
        {2386534721u, 0, 1, 0, 536870656u},  // a draw just below 0.25
        {2277360876u, 0, 1, 1, 536870911u},  // closer than single precision: rounds to 0.5
        {1097922113u, 0, 1, 1, 536870912u},  // exactly 0.25
        {1u, 0, 2147483647, 2745024, 2745024u},
        {12345u, -100, 100, -53, 497037848u},
        {777u, 0, 2147483647, 168819112, 168819112u},
        {99u, INT32_MIN, INT32_MAX, -2100047052, 23718298u},
    };
    for (const Case& c : cases) {
        PhysicsFixture f;
        f.physics.GetRandomNumberGenerator().SetSeed(c.seed);
        EXPECT_EQ(f.physics.GetRandomIntegerBetween(c.low, c.high), c.result) << c.seed << " " << c.low;
        EXPECT_EQ(f.physics.GetRandomNumberGenerator().GetSeed(), c.seedAfter) << c.seed;
    }
}

TEST(PhysicsRandom, WideRangesStayInsideTheirBounds)
{
    PhysicsFixture f;
    for (int i = 0; i < 2000; ++i) {
        // This range has 2^32 - 1 values, a count that does not fit an int32_t. Checking the low
        // bound is enough: an int32_t cannot exceed INT32_MAX, and a sum that wrapped past it
        // would come back below the bound.
        const int32_t v = f.physics.GetRandomIntegerBetween(INT32_MIN + 1, INT32_MAX);
        EXPECT_GE(v, INT32_MIN + 1);
        const int32_t w = f.physics.GetRandomIntegerBetween(-1, INT32_MAX);
        EXPECT_GE(w, -1);
    }
}

TEST(PhysicsRandom, PermuteListIsTheStandardShuffleOfItsOwnGenerator)
{
    struct Case {
        uint32_t seed;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0, {1, 3, 2, 7, 5, 4, 0, 6, 9, 8}},  // seed 0 acts as 1
        {200, {1, 9, 7, 3, 4, 0, 2, 6, 5, 8}},
    };
    PhysicsFixture f;
    for (const Case& c : cases) {
        std::vector<int> list = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        ZVPhysics::PermuteList(list, c.seed);
        EXPECT_EQ(list, c.expected) << c.seed;
    }
    std::vector<int> empty, one = {7};
    // Lists with no or one element have nothing to swap and must come back as they were.
    ZVPhysics::PermuteList(empty, 5);
    ZVPhysics::PermuteList(one, 5);
    EXPECT_EQ(one, std::vector<int>{7});
    EXPECT_EQ(f.physics.GetRandomNumberGenerator().GetSeed(), 1u);  // the lock-step sequence is untouched
}

// ---- steps released by the tick stream ----

TEST(PhysicsStep, ScriptedTickStreamWithoutTheTimer)
{
    PhysicsFixture f;
    f.Queue(MakeTick(0, 1, 4));  // releases nothing, still runs its input
    f.Queue(new TestInput("a", 255));
    f.Queue(MakeTick(2, 0, 4));
    f.Queue(MakeTick(1, 1, 10));  // a rate change
    f.Queue(new TestInput("b", 3));
    // A tick's rate applies to its own steps, and a 0 keeps the length set before it, which is why
    // the fourth step also takes 100 ms.
    f.Queue(MakeTick(1, 0, 0));  // rate 0: the step length stays
    f.physics.RunReleasedSteps();

    EXPECT_EQ(f.physics.GetStepsReleased(), 4u);
    EXPECT_EQ(f.physics.GetStepCount(), 4u);
    EXPECT_EQ(f.physics.GetStepsToProcess(), 0u);
    EXPECT_EQ(f.physics.GetTicksPerSecond(), 10u);
    EXPECT_FLOAT_EQ(f.physics.GetStepMilliseconds(), 100.0f);
    // 250 + 250 + 100 + 100 ms
    EXPECT_EQ(f.physics.GetGameTimeMs(), 700u);
    EXPECT_EQ(f.physics.GetUserInputsProcessed(), 1u);  // only slot 255 counts
    // Unit updates carry the game time at the end of their step, and an input runs ahead of the
    // steps its tick releases: b comes before the step that ends at 600.
    const std::vector<std::string> expected = {"exec a",       "world", "units@250", "world", "units@500",
                                               "exec b",       "world", "units@600", "world", "units@700"};
    EXPECT_EQ(f.services.calls, expected);
    EXPECT_EQ(f.physics.GetMessageQueueSize(), 0u);
    // Four steps drew four values.
    URandom reference(1);
    for (int i = 0; i < 4; ++i) reference.NextInSeries();
    EXPECT_EQ(f.physics.GetRandomNumberGenerator().GetSeed(), reference.GetSeed());
}

TEST(PhysicsStep, InputsWaitWhileStepsAreReleased)
{
    PhysicsFixture f;
    // A Tick runs one step here and reads the queue when no released step is left. A step records
    // two calls and an input one, so the list grows to 2, 4 and then 7.
    f.Start();
    f.Queue(MakeTick(2, 0, 4));
    f.physics.Tick();  // executes the tick, runs step 1
    f.Queue(MakeTick(1, 1, 4));
    f.Queue(new TestInput("late", 1));
    f.physics.Tick();  // step 2: the queue is not read
    EXPECT_EQ(f.services.calls.size(), 4u);
    EXPECT_EQ(f.physics.GetMessageQueueSize(), 2u);
    f.physics.Tick();  // now the input runs, then step 3
    ASSERT_EQ(f.services.calls.size(), 7u);
    EXPECT_EQ(f.services.calls[4], "exec late");
    EXPECT_EQ(f.physics.GetStepCount(), 3u);
}

TEST(PhysicsStep, MalformedQueueFrontIsDroppedAndEmptyQueueIsSafe)
{
    PhysicsFixture f;
    f.physics.Tick();  // nothing queued: nothing happens
    EXPECT_EQ(f.physics.GetStepCount(), 0u);
    // An input at the front with no tick before it is dropped without being run or counted. A tick
    // that announces three inputs but has one behind it runs that one and still releases its step.
    f.Queue(new TestInput("stray", 255));  // no tick before it
    f.Queue(MakeTick(1, 3, 4));            // announces more inputs than exist
    f.Queue(new TestInput("only", 255));
    f.physics.RunReleasedSteps();
    const std::vector<std::string> expected = {"exec only", "world", "units@250"};
    EXPECT_EQ(f.services.calls, expected);
    EXPECT_EQ(f.physics.GetUserInputsProcessed(), 1u);
}

TEST(PhysicsStep, SaveRequestWaitsForTheEndOfTheCommunicationsTick)
{
    PhysicsFixture f;
    f.Start();
    f.Queue(MakeTick(2, 0, 4));
    f.physics.Tick();
    // The request arrives with one of the two steps still to run. It waits through the second Tick
    // and runs in the third, so its calls follow the four recorded by the steps, at places 4 and
    // 5.
    NEMessage* request = new TestInput("request", 1);
    f.physics.Post(kphLoadOrSave, request);  // the posted reference passes on
    f.physics.Tick();
    EXPECT_EQ(f.physics.GetLoadOrSaveRequestCount(), 1u);
    f.physics.Tick();  // no step released: the request runs
    EXPECT_EQ(f.physics.GetLoadOrSaveRequestCount(), 0u);
    ASSERT_GE(f.services.calls.size(), 6u);
    EXPECT_EQ(f.services.calls[4], "save request");
    EXPECT_EQ(f.services.calls[5], "response 0");
}

// A request posted by its holder: the simulation takes its own reference,
// so the holder's stays good after the save ran.
TEST(PhysicsStep, APostedSaveRequestLeavesTheHoldersReference)
{
    PhysicsFixture f;
    f.Start();
    NEMessageRef<> held(new TestInput("request", 1));
    f.physics.PostLoadOrSave(held.Get());
    // A null request is turned away, not queued, so the count below stays at 1.
    f.physics.PostLoadOrSave(nullptr);
    EXPECT_EQ(f.physics.GetLoadOrSaveRequestCount(), 1u);
    f.physics.Tick();
    EXPECT_EQ(f.physics.GetLoadOrSaveRequestCount(), 0u);
    EXPECT_STREQ(held->GetMessageLabel(), "request");
    ASSERT_FALSE(f.services.calls.empty());
    EXPECT_EQ(f.services.calls.back(), "response 0");
}

TEST(PhysicsStep, AfterTheGameIsOverOnlyClocksAndTheGeneratorAdvance)
{
    PhysicsFixture f;
    // The first step finds the victory and still updates world and units. The two after it bring
    // game time to 3 x 250 = 750 ms and draw from the generator but do not count as steps, so step
    // count and game time part here.
    f.services.victory = 1;
    f.Queue(MakeTick(3, 0, 4));
    f.physics.RunReleasedSteps();
    EXPECT_TRUE(f.physics.GetGameOver());
    EXPECT_EQ(f.services.calls.size(), 2u);  // only the first step updated the world
    EXPECT_EQ(f.physics.GetGameTimeMs(), 750u);
    EXPECT_EQ(f.physics.GetStepCount(), 1u);
    URandom reference(1);
    for (int i = 0; i < 3; ++i) reference.NextInSeries();
    EXPECT_EQ(f.physics.GetRandomNumberGenerator().GetSeed(), reference.GetSeed());
}

// The scenario's end may be set between steps (the skip of a scenario that
// is one cinematic arrives as a message): the next step ends the game, once,
// as a win for code 1 and a defeat otherwise.
class EndCountingServices : public RecordingServices {
public:
    std::vector<bool> ends;
    uint32_t codeOnExecute = 0;
    void OnEndGame(bool won) override { ends.push_back(won); }
    void ExecuteMessage(NEMessage& message) override
    {
        // The base records the call first, then the code is set. This happens while inputs run,
        // between steps and not inside one.
        RecordingServices::ExecuteMessage(message);
        if (std::string(message.GetMessageLabel()) == "end") gameOverCode = codeOnExecute;
    }
};

TEST(PhysicsStep, AGameOverCodeSetBetweenStepsEndsTheGameOnce)
{
    for (const uint32_t code : {1u, 2u}) {
        EndCountingServices services;
        services.codeOnExecute = code;
        ZVPhysics physics{&services, nullptr, nullptr, false};
        // The end message runs ahead of the one step its tick releases, so that step sees the
        // code. The three steps of the next tick must neither update the world nor end the game
        // again.
        physics.QueueMessageLocked(MakeTick(1, 1, 4));
        physics.QueueMessageLocked(new TestInput("end", 255));
        physics.QueueMessageLocked(MakeTick(3, 0, 4));
        physics.RunReleasedSteps();
        EXPECT_TRUE(physics.GetGameOver()) << code;
        EXPECT_EQ(services.ends, std::vector<bool>{code == 1}) << code;
        // The step after the message ended the game: the world was updated
        // in it and in none after.
        EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "world"), 1) << code;
    }
}

TEST(PhysicsStep, UnitsReadTheStepClock)
{
    PhysicsFixture f;
    f.physics.SetGameStarted(true);
    EXPECT_EQ(ZVGetSimulationClock().mGameStarted, 1);
    f.Queue(MakeTick(2, 0, 4));
    f.physics.RunReleasedSteps();
    const ZVSimulationClock& clock = ZVGetSimulationClock();
    EXPECT_EQ(clock.mNowMs, 500u);
    EXPECT_EQ(clock.mGameStarted, 0);  // cleared at the end of every step
    // The clock points at the generator instead of holding a copy, so a draw through the clock
    // moves the lock-step sequence.
    ASSERT_EQ(clock.mRandom, &f.physics.GetRandomNumberGenerator());
}

TEST(PhysicsStep, GameClockText)
{
    PhysicsFixture f;
    EXPECT_EQ(f.physics.GetGameClockText(), "1.00 00:00:00");
    f.Queue(MakeTick(250, 0, 1));  // 250 steps of a second
    f.physics.RunReleasedSteps();
    f.Queue(MakeTick(250, 0, 1));
    f.physics.RunReleasedSteps();
    EXPECT_EQ(f.physics.GetGameClockText(), "1.00 00:08:20");
    uint32_t minutes, seconds;
    f.physics.GetGameTimeMinutesSeconds(minutes, seconds);
    EXPECT_EQ(minutes, 8u);
    EXPECT_EQ(seconds, 20u);
    // A time passed in takes the place of the game time: 3723 s are 62 min 3 s, as the minutes run
    // on past 59.
    f.physics.GetGameTimeMinutesSeconds(minutes, seconds, 3723000);
    EXPECT_EQ(minutes, 62u);
    EXPECT_EQ(seconds, 3u);
}

TEST(PhysicsStep, DayNightWrapsToZero)
{
    PhysicsFixture f;
    f.physics.Post(kphToggleDayNight);
    f.services.timeOfDay = 0.9999f;
    f.Queue(MakeTick(1, 0, 1));  // one second of a 600-second day
    f.physics.RunReleasedSteps();
    // One second adds 1/600 = 0.00167 and takes 0.9999 to 1.00157. The wrap gives 0 itself, not
    // the 0.00157 left over.
    EXPECT_EQ(f.services.timeOfDay, 0.0f);
}

TEST(PhysicsTiming, TickLengthAndSpeed)
{
    PhysicsFixture f;
    f.physics.SetTickLength(0.25f);
    EXPECT_EQ(f.physics.GetTickPeriod(), 250u);
    EXPECT_EQ(f.physics.GetTicksPerSecond(), 4u);
    // Lengths made from a rate give that rate back, though 1 / 0.1f is 9.99999985.
    for (uint32_t rate : {3u, 10u, 30u, 120u}) {
        f.physics.SetTickLength(1.0f / static_cast<float>(rate));
        EXPECT_EQ(f.physics.GetTicksPerSecond(), rate);
    }
    // 1 / 0.3 is 3.33 and becomes 3 steps a second, yet the period is 300 ms: it follows from the
    // length and is not worked back from the rate, which would give 333.
    f.physics.SetTickLength(0.3f);
    EXPECT_EQ(f.physics.GetTicksPerSecond(), 3u);
    EXPECT_EQ(f.physics.GetTickPeriod(), 300u);
    f.physics.SetTickLength(0.25f);
    f.physics.SetTickLength(0.0f);  // no period: nothing changes
    EXPECT_EQ(f.physics.GetTickPeriod(), 250u);
    EXPECT_FLOAT_EQ(f.physics.GetStepMilliseconds(), 250.0f);
    // The argument is a mode, not a percentage: 0 gives 25 percent and 7 gives 100.
    f.physics.SetPlaybackSpeed(0);
    EXPECT_EQ(f.physics.GetSpeedPercent(), 25u);
    f.physics.SetPlaybackSpeed(7);
    EXPECT_EQ(f.physics.GetSpeedPercent(), 100u);
    EXPECT_EQ(f.physics.GetSpeedMode(), 7u);
    f.physics.Post(kphStopAndResetTickLength);
    EXPECT_EQ(f.physics.GetTickPeriod(), 1000u);
    EXPECT_FALSE(f.physics.GetIsRunning());
}

TEST(PhysicsTiming, RealTimerRunsAtMostTwoStepsPerWakeUp)
{
    RecordingServices services;
    TMTimer timer(10, false, true);
    {
        ZVPhysics physics(&services, nullptr, &timer, true);
        physics.QueueMessageLocked(MakeTick(50, 0, 100));
        physics.Post(kphStart);
        // The wait ends at six steps or after five seconds, so a timer that does not fire fails
        // the step count instead of holding this loop forever.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (physics.GetStepCount() < 6 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The stop is waited for, and the end of the block destroys physics before the counters in
        // services are read, so the checks see their final values.
        physics.Post(kphStop);
        while (physics.GetIsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GE(physics.GetStepCount(), 6u);
    }
    EXPECT_LE(services.maxTicksInTurn, 2);
    EXPECT_GT(services.locks, 0);
}

// ---- saved state ----

TEST(PhysicsSave, BlockRoundTripsAndTruncationFails)
{
    PhysicsFixture f;
    f.Queue(MakeTick(3, 0, 4));
    f.physics.RunReleasedSteps();
    f.physics.Post(kphToggleDayNight);
    FSMemoryFile file;
    ASSERT_EQ(f.physics.Save(file), 0);
    uint32_t length = 0;
    file.GetLength(length);
    ASSERT_EQ(length, kphSaveSize);

    PhysicsFixture g;
    // Writing leaves the position at the end of the file, so it is set back to the start before
    // Load reads.
    file.SetPosition(0, 0, false);
    ASSERT_EQ(g.physics.Load(file), 0);
    EXPECT_EQ(g.physics.GetStepCount(), 3u);
    EXPECT_EQ(g.physics.GetGameTimeMs(), 750u);
    EXPECT_EQ(g.physics.GetStepsReleased(), 3u);
    EXPECT_TRUE(g.physics.GetDayNightCycle());
    EXPECT_EQ(g.physics.GetTickPeriod(), 250u);
    EXPECT_EQ(g.physics.GetRandomNumberGenerator().GetSeed(), f.physics.GetRandomNumberGenerator().GetSeed());
    EXPECT_FALSE(g.physics.GetIsRunning());  // a load never starts the simulation
    FSMemoryFile again;
    ASSERT_EQ(g.physics.Save(again), 0);
    // Saving what was loaded and comparing the bytes also covers stored fields that have no check
    // of their own above.
    EXPECT_EQ(std::string(again.GetData(), kphSaveSize), std::string(file.GetData(), kphSaveSize));

    // A debt of more steps than one tick can release, or a step length that
    // is not a positive number, is refused and runs nothing.
    for (auto [offset, value] : {std::pair{67u, 0x01000000u}, {9u, 0u}, {9u, 0x7FC00000u}}) {
        // The loop writes the value low byte first, as the file stores it. 0x01000000 is a debt of
        // 16777216 steps, and 0x7FC00000 is a float NaN, which a test for zero or less would let
        // through because comparisons with NaN are false.
        std::string damaged(file.GetData(), kphSaveSize);
        for (int i = 0; i < 4; ++i) damaged[offset + i] = static_cast<char>(value >> (8 * i));
        FSMemoryFile bad;
        bad.Write(damaged.data(), kphSaveSize);
        bad.SetPosition(0, 0, false);
        PhysicsFixture h;
        EXPECT_NE(h.physics.Load(bad), 0) << offset;
        // Running after the refusal shows that the bad debt was not taken over: the count stays
        // within the 3 steps of the file, and the tick length is still positive.
        h.physics.RunReleasedSteps();
        EXPECT_LE(h.physics.GetStepCount(), 3u);
        EXPECT_GT(h.physics.GetTickLengthSeconds(), 0.0f);
    }
    // Timing counts at their largest wrap in the next step without dividing by 0.
    {
        std::string worn(file.GetData(), kphSaveSize);
        for (uint32_t offset : {75u, 83u})
            for (int i = 0; i < 4; ++i) worn[offset + i] = static_cast<char>(0xFF);
        // The bytes 0xD0, 0x07, 0, 0 are 2000, low byte first. The counts at 75 and 83 are
        // 0xFFFFFFFF, so adding 1 brings them to 0, which must not end up as the divisor of an
        // average.
        for (uint32_t offset : {71u, 79u}) {  // sums past the averaging point
            worn[offset] = static_cast<char>(0xD0);
            worn[offset + 1] = static_cast<char>(0x07);
            worn[offset + 2] = worn[offset + 3] = 0;
        }
        FSMemoryFile wornFile;
        wornFile.Write(worn.data(), kphSaveSize);
        wornFile.SetPosition(0, 0, false);
        PhysicsFixture h;
        ASSERT_EQ(h.physics.Load(wornFile), 0);
        h.Queue(MakeTick(2, 0, 4));
        h.physics.RunReleasedSteps();
        EXPECT_EQ(h.physics.GetStepCount(), 5u);
    }
    for (uint32_t cut : {0u, 5u, 30u, 31u, 60u, 112u}) {
        FSMemoryFile shortFile;
        // These lengths are all short of kphSaveSize, down to an empty file, and Load has to
        // report failure for them.
        shortFile.Write(file.GetData(), cut);
        shortFile.SetPosition(0, 0, false);
        PhysicsFixture h;
        EXPECT_NE(h.physics.Load(shortFile), 0) << cut;
    }
}

// ---- out-of-sync detection ----

TEST(PhysicsOutOfSync, ChecksumSumsTheStateUnderTheMask)
{
    PhysicsFixture f;
    // The fourth argument asks for a checksum. It adds up the fixed 20 and 1000, the steps
    // released, the seed and the inputs processed, which is 20 + 1000 + 0 + 1 + 0 = 1021 when the
    // tick is taken up.
    f.Queue(MakeTick(2, 1, 4, true));
    f.Queue(new TestInput("x", 255));
    f.physics.RunReleasedSteps();
    // Checked before the tick's inputs and steps: nothing released yet.
    EXPECT_EQ(f.services.reports, 1u);
    EXPECT_EQ(f.services.reportedSum, 20u + 1000u + 1u);
    const uint32_t seed = static_cast<uint32_t>(f.physics.GetRandomNumberGenerator().GetSeed());
    EXPECT_EQ(f.physics.GenerateChecksum(false, 1), 20u + 1000u + 2u + seed + 1u);
    // The map adds 300000 and the continents 4000000. This sum also becomes the last checksum,
    // which is read back below.
    EXPECT_EQ(f.physics.GenerateChecksum(false, kphMaskMap | kphMaskContinents),
              20u + 1000u + 2u + seed + 1u + 300000u + 4000000u);
    f.Queue(MakeTick(1, 0, 4));  // no request: the last checksum stays
    f.physics.RunReleasedSteps();
    EXPECT_EQ(f.physics.GetLastChecksum(), 20u + 1000u + 2u + seed + 1u + 300000u + 4000000u);
    EXPECT_EQ(f.services.reports, 1u);
}

TEST(PhysicsOutOfSync, RemovedClientNeitherComputesNorReports)
{
    PhysicsFixture f;
    f.services.host = false;
    f.services.removed = true;
    // The tick does ask for a checksum; being removed is what keeps the last one at 0.
    f.Queue(MakeTick(1, 0, 4, true));
    f.physics.RunReleasedSteps();
    EXPECT_EQ(f.services.reports, 0u);
    EXPECT_EQ(f.physics.GetLastChecksum(), 0u);
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PhysicsOutOfSync, FlagWritesOneDumpAndReportsNothing)
{
    // The process id keeps test processes running side by side from sharing a folder. Removing it
    // first clears what an earlier run may have left, which would spoil the count of files.
    const auto folder = std::filesystem::temp_directory_path() / ("oos_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    PhysicsFixture f;
    f.physics.SetDumpFolder(folder.string());
    // The fifth argument marks the tick as out of sync, and a dump is written in place of the
    // report.
    f.Queue(MakeTick(1, 0, 4, true, true));
    f.physics.RunReleasedSteps();
    EXPECT_EQ(f.services.reports, 0u);
    EXPECT_EQ(f.services.outOfSyncs, 1u);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().rfind("OOS ", 0), 0u);
    // The dump is made ahead of the tick's own step, so its counters are still 0 and the seed is
    // 1, giving 20 + 1000 + 1 = 1021. The continents' 4000000 is listed but is not part of that
    // sum.
    const std::string golden =
        "ZVPhysics::GenerateChecksum-Opened OOS File\n"
        "\nOUT OF SYNCH DUMP:   ***************** Game Setting Diffs - Will cause OOS. ****************\n\n"
        "OUT OF SYNCH DUMP: Computer Player Active 0.\n"
        "OUT OF SYNCH DUMP: Physics Time Threshold.\n"
        "\nOUT OF SYNCH DUMP:   ***************** Game Setting Diffs - Shouldn't cause OOS but good to know. "
        "****************\n\n"
        "OUT OF SYNCH DUMP: HiResAnimations 0.\n"
        "OUT OF SYNCH DUMP: ModelDetail 0.\n"
        "OUT OF SYNCH DUMP: ShowBlood 0.\n"
        "OUT OF SYNCH DUMP: world\n"
        "\nOUT OF SYNCH DUMP:  **************  Player Number: 0  *************\n"
        "OUT OF SYNCH DUMP: player 0\n"
        "\nOUT OF SYNCH DUMP:  **************  Player Number: 1  *************\n"
        "OUT OF SYNCH DUMP: player 1\n"
        "OUT OF SYNCH DUMP: ******* Dumped on PT 0 *******\n"
        "OUT OF SYNCH DUMP: ******* Current PT 0 *******\n"
        "OUT OF SYNCH DUMP: ******* Continent Manager Checksum: 4000000 *******\n"
        "OUT OF SYNCH DUMP: ******* Overall Checksum: 1021 *******\n"
        "OUT OF SYNCH DUMP: ******* this->mRandomNumberGenerator.GetSeed(): 1 *******\n"
        "OUT OF SYNCH DUMP: ******* Number of user-input messages processed: 0 *******\n"
        "OUT OF SYNCH DUMP: ******* Number of Messages in Server Queue: 0 *******\n"
        "OUT OF SYNCH DUMP: ******* Number of CT Physics Ticks To Process: 0 *******\n";
    EXPECT_EQ(ReadAll(files[0]), golden);
    std::filesystem::remove_all(folder);
}

TEST(PhysicsOutOfSync, UnwritableFolderWritesNoDumpAndPlaysOn)
{
    PhysicsFixture f;
    // Neither the folder nor its parent exists. The loss of sync is still announced and the step
    // still runs, but the missing folders are not created.
    f.physics.SetDumpFolder("/nonexistent-folder-for-dumps/none");
    f.Queue(MakeTick(1, 0, 4, true, true));
    f.physics.RunReleasedSteps();
    EXPECT_EQ(f.services.outOfSyncs, 1u);
    EXPECT_EQ(f.physics.GetStepCount(), 1u);
    EXPECT_FALSE(std::filesystem::exists("/nonexistent-folder-for-dumps"));
}

TEST(PhysicsOutOfSync, DumpNameCarriesTheDate)
{
    // Single digits are padded with a zero, so the names in a folder sort by time.
    EXPECT_EQ(ZVPhysics::FormatDumpName(2026, 3, 7, 9, 5, 1), "OOS 2026.03.07 - 09h.05m.01s.log");
}

}  // namespace

// The shift-mode check comes every 4000 ms of simulation time, whatever the
// step length, the remainder carried over.
TEST(PhysicsStep, ShiftModeIsCheckedEveryFourSecondsOfGameTime)
{
    struct Counting : RecordingServices {
        std::vector<uint32_t> checks;
        void OnShiftModeInterval(uint32_t tick) override { checks.push_back(tick); }
    };
    // Each check names the steps completed before the one that made it.
    struct Case {
        uint8_t rate;  // steps a second
        uint8_t steps;
        std::vector<uint32_t> checks;
    };
    // At 4 steps a second the second check falls on 8000 ms, in the 32nd step, and so names 31.
    const Case cases[] = {
        {4, 15, {}},         // 3750 ms
        {4, 16, {15}},       // 4000 ms in the 16th step
        {4, 33, {15, 31}},   // 8250 ms
        {3, 13, {12}},       // 333.3 ms steps: the 13th passes 4000 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.steps));
        Counting services;
        ZVPhysics physics(&services, nullptr, nullptr, false);
        for (uint8_t n = 0; n < c.steps; ++n) physics.QueueMessageLocked(MakeTick(1, 0, c.rate));
        physics.RunReleasedSteps();
        ASSERT_EQ(physics.GetStepCount(), c.steps);
        EXPECT_EQ(services.checks, c.checks);
    }
}// The host counts each step's real length at normal speed towards the
// autosave interval and, past it, asks for one save (through the thread
// message) and starts counting again; a joining machine, a game without
// autosaves, a cinematic and a scenario holding saves back ask for none.
TEST(PhysicsStep, TheHostAsksForAnAutosaveOnceEachIntervalHasPassed)
{
    struct Saving : RecordingServices {
        uint32_t interval = 0;
        bool cinematic = false, held = false;
        uint32_t saves = 0;
        uint32_t GetAutosaveInterval() const override { return interval; }
        bool GetIsCinematic() const override { return cinematic; }
        bool GetAutosaveHeld() const override { return held; }
        void Autosave() override { ++saves; }
    };
    struct Case {
        const char* name;
        bool host, cinematic, held;
        uint32_t interval;
        uint8_t steps;  // of 250 ms at 4 a second
        uint32_t saves, left;
    };
    // Four steps of 250 ms give exactly 1000, which is not yet past the interval; the fifth gives
    // 1250, saves and sets the count to 0. The extra 250 is dropped, unlike the remainder of the
    // shift-mode check. So 11 steps save at the 5th and 10th and leave 250. While saves are held
    // back the count runs on to 11 x 250 = 2750.
    const Case cases[] = {
        {"not yet past the interval", true, false, false, 1000, 4, 0, 1000},
        {"past it once", true, false, false, 1000, 5, 1, 0},
        {"twice", true, false, false, 1000, 11, 2, 250},
        {"no autosaves", true, false, false, 0, 11, 0, 0},
        {"a joining machine", false, false, false, 1000, 11, 0, 0},
        {"a cinematic neither counts nor saves", true, true, false, 1000, 11, 0, 0},
        {"held back: counting goes on", true, false, true, 1000, 11, 0, 2750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Saving services;
        services.host = c.host;
        services.cinematic = c.cinematic;
        services.held = c.held;
        services.interval = c.interval;
        ZVPhysics physics(&services, nullptr, nullptr, false);
        for (uint8_t n = 0; n < c.steps; ++n) physics.QueueMessageLocked(MakeTick(1, 0, 4));
        physics.RunReleasedSteps();
        ASSERT_EQ(physics.GetStepCount(), c.steps);
        EXPECT_EQ(services.saves, c.saves);
        EXPECT_EQ(physics.GetAutosaveAccumulator(), c.left);
    }
}

// The local player's statistics 20 and 21 go out after each interval of
// 2500 to 4999 ms (drawn once per run), only when they changed since the
// last report, and never without a local player; the lock-step generator
// is not touched.
TEST(PhysicsStep, StatisticsAreReportedAfterEachIntervalWhenTheyChanged)
{
    struct Reporting : RecordingServices {
        bool local = true;
        uint32_t twenty = 7, twentyOne = 9;
        std::vector<std::pair<uint32_t, uint32_t>> sent;
        bool GetLocalStatistics(uint32_t& a, uint32_t& b) const override
        {
            a = twenty;
            b = twentyOne;
            return local;
        }
        void SendStatisticsReport(uint32_t a, uint32_t b) override { sent.emplace_back(a, b); }
    };
    Reporting services;
    ZVPhysics physics(&services, nullptr, nullptr, false);
    const uint32_t seed = physics.GetRandomNumberGenerator().GetSeed();
    // This is 4096 ms before the 32-bit clock starts again at 0. Unsigned arithmetic keeps the
    // time differences right across the wrap.
    const uint32_t start = 0xFFFFF000u;  // the clock wraps on the way
    physics.ReportStatistics(start);
    const uint32_t interval = physics.GetStatisticsInterval();
    ASSERT_GE(interval, 2500u);
    ASSERT_LT(interval, 5000u);
    using Sent = std::vector<std::pair<uint32_t, uint32_t>>;
    // Exactly one interval is not enough: the report goes out once the time is at least 1 ms past
    // it.
    physics.ReportStatistics(start + interval);
    EXPECT_EQ(services.sent, Sent{});
    uint32_t at = start + interval + 1;
    physics.ReportStatistics(at);
    EXPECT_EQ(services.sent, (Sent{{7, 9}}));
    at += interval + 1;
    physics.ReportStatistics(at);  // unchanged
    EXPECT_EQ(services.sent.size(), 1u);
    services.twentyOne = 10;
    // The unchanged call above sent nothing but still began a new interval. Counted from the last
    // report sent, 2 x interval + 1 ms have gone by here, and the changed value would already go
    // out.
    physics.ReportStatistics(at + interval);  // not yet
    EXPECT_EQ(services.sent.size(), 1u);
    at += interval + 1;
    physics.ReportStatistics(at);
    EXPECT_EQ(services.sent, (Sent{{7, 9}, {7, 10}}));
    services.local = false;
    // The value has changed and a full interval passes, so the missing local player is what holds
    // the report back.
    services.twenty = 1;
    at += interval + 1;
    physics.ReportStatistics(at);
    EXPECT_EQ(services.sent.size(), 2u);
    EXPECT_EQ(physics.GetRandomNumberGenerator().GetSeed(), seed);
}


