// A scenario game saved in the middle goes on as the unbroken one: a game on
// the built data whose scenario has a trigger that holds, looping triggers
// with delayed effects that change the world (one of them replayed by a
// loaded game), a condition that draws random players and items, a running
// counter and queued dialogue. It is saved every ten seconds of
// scenario time; each save is loaded by a fresh process, which must give the
// unbroken game's checksum and generator at every following step and execute
// the same effects at the same times.
//
// make test plays thirty seconds; ZV_SCENARIO_SAVES=long (make check-builds,
// on the Release build) plays sixty.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "platform/tests/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

// What one run records: per step the checksum and the generator's seed, and
// every executed effect with the scenario time it ran at.
struct Record {
    std::vector<std::pair<uint32_t, uint32_t>> steps;
    std::vector<std::pair<uint32_t, uint32_t>> effects;  // (time ms, serial)
};

std::string Describe(const std::vector<std::pair<uint32_t, uint32_t>>& list, size_t from)
{
    std::ostringstream out;
    for (size_t i = from; i < list.size() && i < from + 4; ++i) out << " (" << list[i].first << ", " << list[i].second << ")";
    return out.str();
}

class ScenarioSaves : public HeadlessSampleGame {
protected:
    void TearDown() override
    {
        ZVSMEffect::sExecuteHook = nullptr;
        HeadlessSampleGame::TearDown();
    }

    static uint32_t Seconds()
    {
        const char* which = std::getenv("ZV_SCENARIO_SAVES");
        return which != nullptr && std::string(which) == "long" ? 60u : 30u;
    }
    ZVScenarioManager& Scenario() { return *gWorld.GetScenarioManager(); }
    uint32_t Seed() const { return uint32_t(mPhysics->GetRandomNumberGenerator().GetSeed()); }

    // The scenario over the two towns.
    void Fill()
    {
        ZVScenarioManager& s = Scenario();
        auto condition = [&](uint32_t kind) {
            ZVSMCondition* c = s.NewCondition(uint32_t(s.mConditions.size()));
            c->mKind = kind;
            return uint32_t(s.mConditions.size() - 1);
        };
        const uint32_t early = condition(ZVSMCondition::kGame);
        s.mConditions[early]->mTestTime = 1;
        s.mConditions[early]->mEarliestSecond = 3;
        s.mConditions[early]->mLatestSecond = 100000;
        // A random human's randomly drawn value, compared with 0: true, but
        // it draws at every evaluation.
        const uint32_t drawn = condition(ZVSMCondition::kPlayerValue);
        s.mConditions[drawn]->mPlayersA = 1;
        s.mConditions[drawn]->mItemA = 0;
        s.mConditions[drawn]->mComparison = 3;
        auto effect = [&](const char* name, uint32_t family) {
            ZVSMEffect* e = s.NewEffect(uint32_t(s.mEffects.size()));
            e->mName = UWideString(name);
            e->mFamily = family;
            return e;
        };
        // The time of day, a resource given to a random human, and the
        // population limit raised (an effect a loaded game replays).
        ZVSMEffect* dusk = effect("dusk", ZVSMEffect::kGame);
        dusk->mGameKind = ZVSMEffect::kDayNight;
        dusk->mHour = 20;
        ZVSMEffect* gift = effect("gift", ZVSMEffect::kPlayer);
        gift->mPlayerKind = ZVSMEffect::kResource;
        gift->mPlayer = 1;
        gift->mResourceKind = 0;
        gift->mResourceMode = 1;
        gift->mAmountText = "15";
        ZVSMEffect* room = effect("room", ZVSMEffect::kPlayer);
        room->mPlayerKind = ZVSMEffect::kResource;
        room->mPlayer = 7;
        room->mResourceKind = 8;
        room->mResourceMode = 1;
        room->mAmountText = "2";
        // The first human's villagers made faster, stronger and tougher than
        // their class, and that player's copy of the class given more attack
        // (which a loaded game replays).
        constexpr uint32_t kVillager = 2;
        int32_t x = 0, y = 0;
        Ground(x, y);
        for (int32_t i = 0; i < 2; ++i) ASSERT_NE(Place(mPlayer, int32_t(kVillager), x + 2 * i, y), nullptr);
        s.mObjects.push_back(std::make_unique<ZVSMObject>());
        ZVSMObject& villagers = *s.mObjects.back();
        villagers.mUnitClass = kVillager;
        villagers.mOwners = 6 + mPlayer->GetPlayerNumber();
        villagers.mResolved = 0;
        const uint32_t chosen = uint32_t(s.mObjects.size() - 1);
        std::vector<uint32_t> changes;
        for (const auto& [code, amount] : {std::pair{2u, 10u}, std::pair{0u, 4u}, std::pair{1u, 50u}, std::pair{30u, 3u}}) {
            ZVSMEffect* e = effect("changed", ZVSMEffect::kObject);
            e->mObjectKind = code >= 23 ? ZVSMEffect::kSetObjectClassAttribute : ZVSMEffect::kSetObjectAttribute;
            e->mTargetObject = chosen;
            e->mAttribute = code;
            e->mAmount = amount;
            if (code >= 23) {
                e->mUnitClass = kVillager;
                e->mPlayerIndex = int32_t(mPlayer->GetPlayerNumber());
            }
            changes.push_back(s.GetEffectIndex(e));
        }
        const uint32_t first = s.GetEffectIndex(dusk), second = s.GetEffectIndex(gift), third = s.GetEffectIndex(room);
        ZVSMTrigger* held = s.NewTrigger(0);
        held->mHoldTime = 4;
        held->mLooping = 1;
        held->SetCondition(0, 0, early);
        held->SetEffect(0, 2500, first);
        held->SetEffect(1, 7000, second);
        for (size_t i = 0; i < changes.size(); ++i) held->SetEffect(uint32_t(2 + i), uint32_t(100 + 50 * i), changes[i]);
        ZVSMTrigger* drawing = s.NewTrigger(1);
        drawing->mLooping = 1;
        drawing->SetCondition(0, 0, drawn);
        drawing->SetConditionOperator(0, 1);
        drawing->SetCondition(1, 0, early);
        drawing->SetEffect(0, 1500, third);
        s.StartCounter(UWideString("Watch"), 50, true, false);
        for (uint32_t i = 0; i < 4; ++i) {
            ZVSMDialogMessage m;
            m.mText = UWideString(("Line " + std::to_string(i)).c_str());
            m.mDuration = 3300 + 700 * i;
            m.mRecipients = 1u << 1;
            s.AddDialogMessage(m);
        }
    }

    // Steps until the scenario time reaches the second; records each.
    void RunTo(uint32_t second, Record& run)
    {
        while (Scenario().mScenarioTime < float(second) * 1000.0f) {
            const std::vector<uint32_t> sums = RunUntil([] { return false; }, 1);
            ASSERT_EQ(sums.size(), 1u);
            run.steps.emplace_back(sums[0], Seed());
        }
    }
    void Watch(Record& run)
    {
        ZVSMEffect::sExecuteHook = [&run](const ZVSMEffect& e, uint8_t) {
            run.effects.emplace_back(uint32_t(gWorld.GetScenarioManager()->mScenarioTime), e.mSerialNumber);
        };
    }
};

// The child's half: loads the save named in the environment, plays on to
// the end and writes what it saw.
TEST_F(ScenarioSaves, Continue)
{
    const char* save = std::getenv("ZV_SCENARIO_SAVE");
    const char* folder = std::getenv("ZV_SCENARIO_FOLDER");
    const char* out = std::getenv("ZV_SCENARIO_OUT");
    if (save == nullptr || folder == nullptr || out == nullptr) GTEST_SKIP() << "run by ASaveEveryTenSeconds";
    FSInitialize(UWideString(folder));
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    RTSUnitManager cache(mPath);
    mPhysics = std::make_unique<ZVPhysics>(&mSession->GetServices(), nullptr, nullptr, false);
    mSession->AttachSimulation(mPhysics.get());
    ASSERT_EQ(ZVLoadGame(UWideString(save), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    Record run;
    Watch(run);
    RunTo(Seconds(), run);
    std::ofstream file(out);
    file << Seed() << "\n" << run.steps.size() << "\n";
    for (const auto& [sum, seed] : run.steps) file << sum << " " << seed << "\n";
    file << run.effects.size() << "\n";
    for (const auto& [time, serial] : run.effects) file << time << " " << serial << "\n";
    End();
    gSaveLoadThreadManager.Stop();
    ZVReleaseSimulationDescriptors();
}

TEST_F(ScenarioSaves, ASaveEveryTenSecondsGoesOnAsTheUnbrokenGameInAFreshProcess)
{
    if (std::getenv("ZV_SCENARIO_SAVE") != nullptr) GTEST_SKIP() << "the child runs Continue only";
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    fs::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    RTSUnitManager cache(mPath);
    BeginTwoTowns(24680, {{40.0f, 44.0f}, {60.0f, 60.0f}});
    ASSERT_FALSE(HasFatalFailure());
    Fill();
    Record unbroken;
    Watch(unbroken);
    struct Save {
        uint32_t second;
        size_t steps, effects;
        std::string name;
    };
    std::vector<Save> saves;
    for (uint32_t second = 10; second < Seconds(); second += 10) {
        RunTo(second, unbroken);
        ASSERT_FALSE(HasFatalFailure());
        const std::string name = "scenario-" + std::to_string(second) + ".zvs";
        ASSERT_EQ(ZVSaveGame(UWideString(name.c_str()), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        saves.push_back({second, unbroken.steps.size(), unbroken.effects.size(), name});
    }
    RunTo(Seconds(), unbroken);
    // The game did what the scenario asks: the held trigger's effects, the
    // drawing trigger's (their replay copies kept), the dialogue shown and
    // the counter running.
    EXPECT_GE(unbroken.effects.size(), 3u);
    EXPECT_FALSE(Scenario().mReplayEffects.empty());
    const std::vector<ZVComplexUnit*> villagers = Units(mPlayer, 2);
    ASSERT_FALSE(villagers.empty());
    for (const ZVComplexUnit* v : villagers) {
        EXPECT_FLOAT_EQ(v->mSpeedBonus, 0.5f);
        EXPECT_FLOAT_EQ(v->mAttackBonus, 4.0f);
        EXPECT_GT(v->mExtraHitPoints, 0);
    }
    EXPECT_LT(Scenario().GetDialogMessageCount(), 4u);
    ASSERT_NE(Scenario().mCounter, nullptr);
    EXPECT_GT(Scenario().mCounter->mElapsed, 0);
    End();
    gSaveLoadThreadManager.Stop();

    const std::string self = fs::read_symlink("/proc/self/exe").string();
    for (const Save& save : saves) {
        SCOPED_TRACE("the save at " + std::to_string(save.second) + " s");
        const std::string out = folder.Path() + "/continued-" + std::to_string(save.second) + ".txt";
        const pid_t child = SpawnChildProcess(
            {self, "--gtest_filter=ScenarioSaves.Continue"},
            {{"ZV_SCENARIO_SAVE", save.name}, {"ZV_SCENARIO_FOLDER", folder.Path()}, {"ZV_SCENARIO_OUT", out}},
            folder.Path() + "/child-" + std::to_string(save.second) + ".log", true);
        ASSERT_GT(child, 0);
        ASSERT_EQ(ReapChildProcess(child, 600), 0) << "see the child's log";
        std::ifstream in(out);
        Record continued;
        uint32_t seed = 0;
        size_t n = 0;
        in >> seed >> n;
        continued.steps.resize(n);
        for (auto& [sum, s] : continued.steps) in >> sum >> s;
        in >> n;
        continued.effects.resize(n);
        for (auto& [time, serial] : continued.effects) in >> time >> serial;
        ASSERT_TRUE(in.good() || in.eof());
        const std::vector<std::pair<uint32_t, uint32_t>> steps(unbroken.steps.begin() + long(save.steps), unbroken.steps.end());
        const std::vector<std::pair<uint32_t, uint32_t>> effects(unbroken.effects.begin() + long(save.effects),
                                                                 unbroken.effects.end());
        EXPECT_EQ(continued.steps.size(), steps.size());
        const auto split = std::mismatch(steps.begin(), steps.end(), continued.steps.begin(), continued.steps.end());
        EXPECT_TRUE(split.first == steps.end() && split.second == continued.steps.end())
            << "the checksums and draws part at step " << (split.first - steps.begin()) << ":"
            << Describe(steps, size_t(split.first - steps.begin())) << " against"
            << Describe(continued.steps, size_t(split.second - continued.steps.begin()));
        EXPECT_EQ(continued.effects, effects);
    }
    ZVReleaseSimulationDescriptors();
}

} // namespace
