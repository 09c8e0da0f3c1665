/*
 * Tests the computer player on its own: set-up from tables 26 and 52, the difficulty slider,
 * spending decisions, combat timers, the saved record, the dump with its checksum, and the map
 * type rules. The fixture swaps the global services for lambdas over its own fields, so a test
 * sets the options and the random unit by hand and can read which ranges were drawn. Because
 * services and tables are shared beyond a single test, TearDown resets both. Players come from
 * Make, which must follow the filling of the tables if they are to start with those values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/util/UResourceFile.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/strategy/tests/ComputerPlayerDump.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/units/ZVArchive.h"

namespace {

// An empty record laid out for the given table. The task must be one that ZVFindTableInfo knows,
// as its result is used at once.
ZVTableRecord Record(int32_t task) { return ZVTableRecord(ZVFindTableInfo(task)->mLayout); }

ZVTableRecord Behavior(int32_t id, int32_t first, int32_t second, float real)
{
    // The numbers are offsets in the record's layout: the id at 4, two integers at 16 and 28, the
    // real value at 48. How a row's values are converted depends on its id.
    ZVTableRecord r = Record(26);
    r.SetInt(4, id);
    r.SetInt(16, first);
    r.SetInt(28, second);
    r.SetFloat(48, real);
    return r;
}

// A civilisation-specific record that changes nothing in any column but
// those the test sets.
struct CivRecord {
    ZVTableRecord mRecord = Record(52);
    explicit CivRecord(int32_t id)
    {
        mRecord.SetInt(108, id);
        // Eight pairs of a multiplier and an override start at 112, 120 and so on up to 168. A
        // multiplier of 1 and a negative override together leave a value alone, while an override
        // of 0 counts as a real one.
        for (uint32_t offset = 112; offset <= 172; offset += 8) {
            mRecord.SetFloat(offset, 1.0f);
            mRecord.SetFloat(offset + 4, -1.0f);
        }
    }
    // Columns 5 (and 9, which shares its pair) and 6.
    CivRecord& Column5(float multiplier, float override)
    {
        mRecord.SetFloat(128, multiplier);
        mRecord.SetFloat(132, override);
        return *this;
    }
    CivRecord& Column6(float multiplier, float override)
    {
        mRecord.SetFloat(144, multiplier);
        mRecord.SetFloat(148, override);
        return *this;
    }
};

std::string Dump(ZVComputerPlayer& player) { return DumpOf(player); }

class ComputerPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVCPServices& services = ZVGetComputerPlayerServices();
        services.mGameOptions = [this] { return mOptions; };
        services.mGameTime = [this] { return mTime; };
        services.mRandomBetween = [this](int32_t low, int32_t high) {
            // Each requested range is kept for the tests to check, and the low end is returned,
            // which makes the draws predictable.
            mDraws.emplace_back(low, high);
            return low;
        };
        services.mRandomUnit = [this] { return mUnit; };
    }
    void TearDown() override
    {
        // The lambdas hold this fixture's address and must not outlive it.
        ZVGetComputerPlayerServices() = ZVCPServices{};
        ZVClearAllTables();
    }
    std::unique_ptr<ZVComputerPlayer> Make(uint32_t number = 3)
    {
        return std::make_unique<ZVComputerPlayer>(UWideString("cp"), number);
    }

    ZVCPGameOptions mOptions;
    uint32_t mTime = 0;
    double mUnit = 0.5;
    std::vector<std::pair<int32_t, int32_t>> mDraws;
};

TEST_F(ComputerPlayer, ParametersComeFromTheTableThroughConversionsAndTheCivilisationsModifier)
{
    // The rows cover different conversions: row 14 gives the root of 900 as 30, row 48 the square
    // of 3 as 9, row 12 turns 50 and 25 into 0.5 and 0.25, and row 105 turns 2 minutes into 120000
    // milliseconds.
    ZVGetTable(26)->Assign({Behavior(1, 3, 7, 0.0f), Behavior(4, 2, 3, 4.7f), Behavior(12, 50, 25, 0.0f),
                            Behavior(14, 900, 0, 0.0f), Behavior(30, 3, 0, 4.9f), Behavior(48, 0, 0, 3.0f),
                            Behavior(105, 150, 2, 0.0f), Behavior(119, 0, 0, 40.0f), Behavior(128, 30, 20, 1.5f),
                            Behavior(141, 5, 20, 2.6f)});
    ZVGetTable(52)->Assign({CivRecord(30).Column5(2.0f, -1.0f).Column6(3.0f, 0.0f).mRecord});
    auto player = Make();
    struct Case {
        int32_t civilization;
        int32_t barracksTarget, barracksMaximum;
    };
    // Column 5 doubles, column 6's override of 0 wins over its multiplier,
    // column 0 and 7 change nothing.
    for (const Case c : {Case{0, 3, 4}, Case{5, 6, 8}, Case{6, 0, 0}, Case{7, 3, 4}, Case{12, 3, 4}}) {
        // The same player is set up again for each civilisation, so the values must start from the
        // table every time: after 6 and 8 for civilisation 5 and zeros for 6, civilisation 7 is
        // back at 3 and 4. The real 4.9 is truncated to 4 before the factor of 2 applies, giving 8
        // and not 9.
        player->SetUpParameters(c.civilization);
        const ZVCPParameters& p = player->GetParameters();
        SCOPED_TRACE(c.civilization);
        EXPECT_EQ(p.mTargetBarracksCount, c.barracksTarget);
        EXPECT_EQ(p.mMaximumBarracksCount, c.barracksMaximum);
        EXPECT_EQ(p.mAttackDelayStartingMinimum, 3);
        EXPECT_EQ(p.mAttackDelayStartingMaximum, 7);
        EXPECT_EQ(p.mAllyTimerEasy, 120000);
        EXPECT_EQ(p.mAllyTimerMedium, 180000);
        EXPECT_EQ(p.mAllyTimerHard, 240000); // the real value truncated, then minutes
        EXPECT_FLOAT_EQ(p.mStrengthFormulaSoldiers, 0.5f);
        EXPECT_FLOAT_EQ(p.mStrengthFormulaCitizens, 0.25f);
        EXPECT_EQ(p.mResourceToDropoffMaximumDistance, 30);
        EXPECT_FLOAT_EQ(p.mMaxRetaliationRangeSquared, 9.0f);
        EXPECT_FLOAT_EQ(p.mDeathMatchAttackForceSizeBonusMultiplier, 1.5f);
        EXPECT_EQ(p.mDeathMatchAttackForceSizeBonusEndTimeInMilliseconds, 120000);
        EXPECT_FLOAT_EQ(p.mMaxSiegePercentForAttackGroup, 0.4f);
        EXPECT_FLOAT_EQ(p.mSpecialUnitInformation[5].mSecondFraction, 0.3f);
        EXPECT_FLOAT_EQ(p.mSpecialUnitInformation[5].mFraction, 0.2f);
        EXPECT_FLOAT_EQ(p.mSpecialUnitInformation[5].mValue, 1.5f);
        EXPECT_EQ(p.mSpecialUnitInformation[13].mCount, 5);
        // Rounded, so 2.6 becomes 3, unlike row 4, where 4.7 is cut to 4.
        EXPECT_EQ(p.mSpecialUnitInformation[13].mRoundedValue, 3);
        EXPECT_FLOAT_EQ(p.mSpecialUnitInformation[13].mValue, 0.0f);
        // Records the table lacks leave their parameters alone.
        EXPECT_EQ(p.mTargetDockCount, 0);
        EXPECT_EQ(p.mMilitaryAirPercent, -1);
    }
    // A new player's set-up takes the root once.
    EXPECT_EQ(Make()->GetParameters().mResourceToDropoffMaximumDistance, 30);
}

TEST_F(ComputerPlayer, TheSliderInterpolatesBetweenTheThreePoints)
{
    struct Case {
        int32_t slider;
        float increasing, decreasing;
    };
    // Points 10, 20, 40.
    const Case cases[] = {{0, 0, 0},           {1, 6, 14},          {2, 8, 12},     {3, 10, 10},
                          {4, 13.333333f, 13.333333f}, {5, 16.666667f, 16.666667f}, {6, 20, 20},
                          {7, 26.666667f, 26.666667f}, {8, 33.333333f, 33.333333f}, {9, 40, 40},
                          {10, 50, 30}};
    // From 3 to 9 both forms agree and move in thirds between the points, so 4 gives 10 + 10 / 3.
    // Below 3 they part by a fifth of the easy point a step: 1 gives 6 rising and 14 falling. At
    // 10 the hard point changes by a quarter, to 50 or 30, and 0 means no slider and gives 0.
    for (const Case& c : cases) {
        EXPECT_NEAR(ZVComputerPlayer::InterpolateIncreasing(c.slider, 10.0f, 20.0f, 40.0f), c.increasing, 1e-4)
            << c.slider;
        EXPECT_NEAR(ZVComputerPlayer::InterpolateDecreasing(c.slider, 10.0f, 20.0f, 40.0f), c.decreasing, 1e-4)
            << c.slider;
        // The integer arguments pick the overload that rounds to the nearest whole number: slider
        // 4 gives 13 and slider 5 gives 17.
        EXPECT_EQ(ZVComputerPlayer::InterpolateIncreasing(c.slider, 10, 20, 40), int32_t(std::floor(c.increasing + 0.5f)))
            << c.slider;
    }
    auto player = Make();
    ZVCPParameters& p = player->GetParameters();
    // The slider names the level; 0 keeps the level given.
    for (const auto& [slider, level] : std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {4, 0}, {5, 1}, {7, 1}, {8, 2}, {10, 2}}) {
        // The pairs are the edges of the three bands: 1 to 4, 5 to 7 and 8 to 10.
        player->SetDifficultySlider(slider);
        EXPECT_EQ(p.mDifficultyLevel, level) << slider;
    }
    player->SetDifficultyLevel(1);
    player->SetDifficultySlider(0);
    EXPECT_EQ(p.mDifficultyLevel, 1);
    // Without a slider the attack delay factor is 0; the tower target never
    // falls below 1 with one.
    p.mAttackDelayLevelOfDifficultyEasyModifier = 50;
    p.mAttackDelayLevelOfDifficultyHardModifier = 150;
    EXPECT_FLOAT_EQ(player->GetAttackDelayFactor(), 0.0f);
    player->SetDifficultySlider(3);
    EXPECT_FLOAT_EQ(player->GetAttackDelayFactor(), 0.5f);
    p.mTargetTowerCount = 1;
    player->SetDifficultySlider(1);
    EXPECT_EQ(player->GetTargetTowerCount(), 1);
    // By level: easy, medium and hard points, the named value otherwise.
    p.mExpansionIntervalEasy = 300;
    p.mExpansionIntervalMedium = 200;
    p.mExpansionIntervalHard = 100;
    // With the slider back at 0 the level set by hand decides. Level 7 has no value of its own and
    // reads the hard one, 100.
    player->SetDifficultySlider(0);
    for (const auto& [level, interval] : std::vector<std::pair<int32_t, int32_t>>{{0, 300}, {1, 200}, {2, 100}, {7, 100}}) {
        player->SetDifficultyLevel(level);
        EXPECT_EQ(player->GetExpansionInterval(), interval) << level;
    }
}

TEST_F(ComputerPlayer, SpendingDecisionsFollowTheCombatStateTheStockAndTheAllowance)
{
    struct Case {
        const char* name;
        uint32_t state;
        int32_t food, wood, gold;
        int32_t allowedExtra; // SpendingAllowedDecisions
        bool underAttack, deathMatch;
        int32_t civilization;
        std::vector<int32_t> on;
    };
    // Levels: guard 100 food and gold, dropoff and housing 50 wood, explorers
    // 200 food and gold, research 300 gold.
    const Case cases[] = {
        {"in contact research comes first", 1, 0, 100, 300, 0, false, false, 0, {2}},
        {"in contact two of them", 1, 0, 100, 300, 1, false, false, 0, {2, 1}},
        {"no contact research only through the optional list", 0, 0, 0, 300, 5, false, false, 0, {}},
        {"no contact dropoff then research", 0, 0, 100, 300, 5, false, false, 0, {1, 2, 4}},
        {"at war a guard under attack", 2, 0, 0, 0, 0, true, false, 0, {6}},
        {"a state past 2 allows nothing", 3, 500, 500, 500, 5, false, false, 0, {}},
        {"a death match starts with research", 0, 0, 100, 0, 0, false, true, 0, {2}},
        {"civilisation 7 always builds dropoffs", 0, 0, 0, 0, 5, false, false, 7, {1}},
        {"civilisation 7 does not decide dropoffs", 0, 0, 100, 0, 0, false, false, 7, {1, 4}},
        // The optional guard and explorers are shuffled (draws give the low
        // end: the two swap) behind the sure research.
        {"in contact the optional ones shuffled", 1, 500, 0, 500, 1, false, false, 0, {2, 7}},
    };
    // The first two cases show the allowance at work: with 100 wood and 300 gold both decisions
    // are affordable, yet an allowance of 0 leaves only research, decision 2, and an allowance of
    // 1 adds the dropoff, decision 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mOptions.mStartingResources = c.deathMatch ? 1 : 0;
        auto player = Make();
        ZVCPParameters& p = player->GetParameters();
        p.mSpendingLevelGuardTroops = 100;
        p.mSpendingLevelDropoffBuildings = 50;
        p.mSpendingLevelPopulationBuildings = 50;
        p.mSpendingLevelExplorers = 200;
        p.mSpendingLevelTechResearch = 300;
        p.mSpendingLevelCitizenPopulation = 0;
        p.mSpendingAllowedDecisions = c.allowedExtra;
        p.mBuildingsUnderAttack = c.underAttack ? 1 : 0;
        // The qualified call goes to the base class and skips the computer player's own version,
        // which also resets the time of the next spending adjustment.
        player->ZVPlayer::SetCombatState(c.state);
        player->SetResource(2, c.food);
        player->SetResource(3, c.wood);
        player->SetResource(5, c.gold);
        if (c.civilization != 0) {
            player->mTechTree = std::make_unique<ZVTechTree>();
            player->mTechTree->mCivilisation = c.civilization;
        }
        player->AdjustSpendingDecisions(0);
        // A decision missing from the case's list must be off, and the order of the list doesn't
        // matter here. Decision 5 is not looked at, and 3 is expected off in every case.
        for (int32_t d : {1, 2, 3, 4, 6, 7}) {
            const bool expected = std::find(c.on.begin(), c.on.end(), d) != c.on.end();
            EXPECT_EQ(player->IsSpendingAllowed(ZVCPSpendingDecision(d)), expected) << "decision " << d;
        }
        player->mTechTree.reset();
    }
}

TEST_F(ComputerPlayer, TheFirstAttackComesNoSoonerThanTheOverallMinimum)
{
    auto player = Make();
    ZVCPParameters& p = player->GetParameters();
    p.mAttackDelayStartingMinimum = 0;
    p.mAttackDelayStartingMaximum = 4;
    p.mAttackDelayOverallMinimum = 6;
    p.mAttackDelayOverallMaximum = 30;
    // The starting draw from 0 to 4 gives its low end, 0 minutes, which the overall minimum lifts
    // to 6, so the time is 360000 plus the 1000 passed in.
    player->SetNextCombatTime(1000);
    EXPECT_EQ(p.mNextTimeForCombat, 6u * 60000u + 1000u);
    EXPECT_EQ(player->GetResignationCheckTime(), p.mNextTimeForCombat);
    ASSERT_EQ(mDraws.size(), 1u);
    EXPECT_EQ(mDraws[0], std::make_pair(0, 4));
    // A death match asks before ten minutes are up at the earliest.
    mOptions.mStartingResources = 1;
    player->SetNextCombatTime(1000);
    EXPECT_EQ(player->GetResignationCheckTime(), 601000u);
    // Later attacks: the frequency, and the first attack is done.
    p.mInitialTimerSet = 1;
    p.mAttackFrequencyOverallMinimum = 2;
    p.mAttackFrequencyOverallMaximum = 3;
    // With the initial timer set, the range of 2 to 3 minutes is used in place of the starting
    // one, and its low end gives 120000 + 5000.
    player->SetNextCombatTime(5000);
    EXPECT_EQ(p.mNextTimeForCombat, 2u * 60000u + 5000u);
    EXPECT_EQ(p.mFirstAttackComplete, 1);
}

TEST_F(ComputerPlayer, TheFirstThinkDrawsItsFactorsAndAddsTheBonusOutsideADeathMatch)
{
    for (const bool deathMatch : {false, true}) {
        SCOPED_TRACE(deathMatch);
        mOptions.mStartingResources = deathMatch ? 1 : 0;
        auto player = Make();
        player->GetParameters().mResourceBonus = 25;
        // The stock is filled before the first update, because the bonus is added on top of it:
        // resource 2 goes from 200 to 225, or stays at 200 in a death match.
        for (int32_t r = 2; r <= 5; ++r) player->SetResource(r, 100 * r);
        mUnit = 0.5;
        player->Update(0);
        EXPECT_NEAR(player->GetRandomFactorA(), 0.75f, 1e-6);
        EXPECT_NEAR(player->GetRandomFactorB(), 0.975f, 1e-6);
        EXPECT_EQ(player->GetParameters().mInitialTimerSet, 1);
        for (int32_t r = 2; r <= 5; ++r) EXPECT_EQ(player->GetResource(r), 100 * r + (deathMatch ? 0 : 25)) << r;
        // No second opening: the factors stay.
        mUnit = 0.0;
        // The random unit was changed to 0, so a second draw would show as a different factor.
        player->Update(1000);
        EXPECT_NEAR(player->GetRandomFactorA(), 0.75f, 1e-6);
    }
}

TEST_F(ComputerPlayer, APopulationLimitWithoutWeightsIsTheFullLimit)
{
    auto player = Make();
    // The flag that a first Update sets is set by hand, so the adjustment runs without an opening.
    // No table is loaded, so the weights keep their defaults.
    player->GetParameters().mInitialTimerSet = 1;
    player->mBasePopulationLimit = 75;
    player->AdjustPopulationLimit();
    EXPECT_EQ(player->GetParameters().mAdjustedPopulationLimit, 75);
}

TEST_F(ComputerPlayer, ACombatStateChangeCallsForNewSpendingDecisions)
{
    auto player = Make();
    ZVCPParameters& p = player->GetParameters();
    p.mNextTimeForAdjustingSpendingDecisions = 5000;
    // Setting state 0 on a new player counts as no change, so the planned time must stay. Only the
    // move to state 2 below may reset it.
    player->SetCombatState(0);
    EXPECT_EQ(p.mNextTimeForAdjustingSpendingDecisions, 5000u);
    player->SetCombatState(2);
    EXPECT_EQ(p.mNextTimeForAdjustingSpendingDecisions, 0u);
    EXPECT_EQ(player->GetCombatState(), 2u);
}

// A player whose record holds a value in every field.
void Fill(ZVComputerPlayer& player)
{
    // The values include a negative 64-bit number, one with bits only in its upper word, an
    // unsigned value with the top bit set and array entries at two places, so a field cut short or
    // read with the wrong sign shows up.
    ZVCPParameters& p = player.GetParameters();
    p.mDifficultyLevel = 2;
    p.mDifficultySlider = 9;
    p.mAICostPercentage = 0.5f;
    p.mUpdateTimeElapsed = -3;
    p.mMaxUpdateTime = int64_t(1) << 40;
    p.mTargetTowerCount = 4;
    p.mNextTimeForCombat = 123456;
    p.mNextTimeForIslandExpansion = 0xFFFFFFF0u;
    p.mFirstAttackComplete = 1;
    p.mSpecialUnitInformation[3].mCount = 7;
    p.mSpecialUnitInformation[13].mRoundedValue = 2;
    player.SetMapTypeStringID(27004);
}

std::vector<uint8_t> Record(ZVComputerPlayer& player)
{
    std::vector<uint8_t> bytes;
    // VisitRecord serves writing and reading alike; the archive decides the direction. These bytes
    // are the computer player's own part only, without the base player that Save puts before it.
    ZVArchive writer = ZVArchive::Writer(bytes);
    player.VisitRecord(writer);
    EXPECT_EQ(writer.Result(), 0);
    return bytes;
}

TEST_F(ComputerPlayer, TheRecordReadsBackWhole)
{
    auto saved = Make();
    Fill(*saved);
    const std::vector<uint8_t> bytes = Record(*saved);
    auto loaded = Make();
    ZVArchive reader = ZVArchive::Reader(bytes.data(), bytes.size());
    loaded->VisitRecord(reader);
    ASSERT_EQ(reader.Result(), 0);
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(Dump(*loaded), Dump(*saved));
    EXPECT_EQ(loaded->GetOwnChecksum(), saved->GetOwnChecksum());
    // Writing the loaded player again also catches fields that the dump doesn't print.
    EXPECT_EQ(Record(*loaded), bytes);
    EXPECT_TRUE(loaded->IsIslandMapType());
}

TEST_F(ComputerPlayer, ACutOrMalformedRecordIsRefusedAndChangesNothing)
{
    auto saved = Make();
    Fill(*saved);
    FSMemoryFile whole;
    ASSERT_EQ(saved->Save(2, kzvComputerPlayerRecordMinor, whole), 0);
    uint32_t length = 0;
    whole.GetLength(length);
    const std::vector<uint8_t> bytes(whole.GetData(), whole.GetData() + length);
    // Save puts the computer player's own record last, so its size gives the place where it
    // starts: bytes.size() - own.
    const size_t own = Record(*saved).size();
    ASSERT_GT(bytes.size(), own);
    const auto load = [](ZVComputerPlayer& player, std::vector<uint8_t> data) {
        char* block = FSMemoryFile::AllocateBlock(data.empty() ? 1 : data.size());
        if (!data.empty()) std::memcpy(block, data.data(), data.size());
        FSMemoryFile file(block, data.size(), 64, true);
        return player.Load(2, kzvComputerPlayerRecordMinor, file);
    };
    auto fresh = Make();
    const std::string before = Dump(*fresh);
    // Every cut inside the computer player's own record.
    for (size_t cut = bytes.size() - own; cut < bytes.size(); ++cut) {
        // A new player each time, since the dump must still match that of an untouched one. The
        // first cut ends right before the own record, so a record missing altogether is refused
        // too.
        auto player = Make();
        EXPECT_EQ(load(*player, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut))), kzvArchiveBadData)
            << cut;
        EXPECT_EQ(Dump(*player), before) << cut;
    }
    // A slider past 10.
    std::vector<uint8_t> badSlider = bytes;
    // DifficultySlider is the record's sixth word.
    badSlider[bytes.size() - own + 5 * 4] = 11;
    // The length is still right and only the slider differs, 11 where Fill wrote 9, so the refusal
    // has to come from the value and not from the size.
    auto player = Make();
    EXPECT_EQ(load(*player, badSlider), kzvArchiveBadData);
    EXPECT_EQ(Dump(*player), before);
    // The whole record loads.
    auto whole2 = Make();
    EXPECT_EQ(load(*whole2, bytes), 0);
    EXPECT_EQ(Dump(*whole2), Dump(*saved));
}

TEST_F(ComputerPlayer, AGameOlderThanTheRecordLoadsTheBasePlayerOnly)
{
    auto saved = Make();
    Fill(*saved);
    FSMemoryFile older, current;
    ASSERT_EQ(saved->Save(2, kzvComputerPlayerRecordMinor - 1, older), 0);
    ASSERT_EQ(saved->Save(2, kzvComputerPlayerRecordMinor, current), 0);
    uint32_t olderLength = 0, currentLength = 0;
    older.GetLength(olderLength);
    current.GetLength(currentLength);
    EXPECT_EQ(currentLength - olderLength, Record(*saved).size());
    older.SetPosition(0, 0, false);
    auto loaded = Make();
    ASSERT_EQ(loaded->Load(2, kzvComputerPlayerRecordMinor - 1, older), 0);
    // The values from Fill must not reach the loaded player, which keeps those of a new one.
    EXPECT_EQ(Dump(*loaded), Dump(*Make()));
}

TEST_F(ComputerPlayer, TheDumpListsEveryParameterAndItsSumIsTheChecksum)
{
    auto player = Make();
    Fill(*player);
    const std::string dump = Dump(*player);
    std::istringstream lines(dump);
    std::string line, first, last;
    uint32_t sum = 0;
    size_t count = 0;
    while (std::getline(lines, line)) {
        ASSERT_EQ(line.rfind("OUT OF SYNCH DUMP: ", 0), 0u) << line;
        if (count++ == 0) first = line;
        last = line;
        const std::string name = line.substr(19, line.find(": ", 19) - 19);
        const std::string value = line.substr(line.find(": ", 19) + 2);
        if (value.find('.') != std::string::npos) {
            ASSERT_EQ(value.size() - value.find('.'), 7u) << line; // six decimals
            // Reading back the printed text gives the same bits only if six decimals hold the
            // value exactly, as they do for the 0.5 set by Fill.
            const float real = std::strtof(value.c_str(), nullptr);
            uint32_t bits;
            std::memcpy(&bits, &real, 4);
            sum += bits;
        } else if (name == "UpdateTimeElapsed" || name == "MaxUpdateTime") {
            // These two 64-bit fields add both halves. For 1 << 40 the low word is 0 and the high
            // word 256, so cutting to 32 bits would lose the value.
            const uint64_t bits = uint64_t(std::strtoll(value.c_str(), nullptr, 10));
            sum += uint32_t(bits) + uint32_t(bits >> 32);
        } else {
            sum += uint32_t(std::strtol(value.c_str(), nullptr, 10));
        }
    }
    EXPECT_EQ(first, "OUT OF SYNCH DUMP: VictoryCondition: 0");
    EXPECT_EQ(last, "OUT OF SYNCH DUMP: ResignationCheckEnabled: 0");
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP: AICostPercentage: 0.500000\n"), std::string::npos);
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP: MaxUpdateTime: 1099511627776\n"), std::string::npos);
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP: NextTimeForIslandExpansion: -16\n"), std::string::npos);
    EXPECT_EQ(sum, player->GetOwnChecksum());
    ESChecksum checksum(true);
    player->GetChecksum(checksum);
    bool found = false;
    for (const ESChecksumEntry& entry : checksum.GetEntries())
        if (std::string(static_cast<const char*>(entry.GetDescription())) == "ZVComputerPlayer") {
            EXPECT_EQ(uint32_t(entry.GetChecksum()), sum);
            found = true;
        }
    // Without this a checksum with no such entry would pass, as the loop would compare nothing.
    EXPECT_TRUE(found);
}

// The sample maps as the program lists them from its own folder: the map
// chosen in the game options reaches the computer player's first update, and
// its map rules see each map for what it is (the islands a water map of
// islands with docks, the large land mass and the plains land maps without
// docks), while the map list keeps showing their names.
TEST_F(ComputerPlayer, TheSampleMapsTypesReachItsMapRules)
{
    const char* game = std::getenv("CORVANE_GAME_DIR");
    ASSERT_NE(game, nullptr);
    const std::string folder = std::string(game) + "/";
    UResourceFile strings(FSFileSpec(UWideString((folder + "Language.dll").c_str())));
    ASSERT_EQ(ZVRandomMap::Initialize(FSFileSpec(UWideString(folder.c_str())),
                                      FSFileSpec(UWideString((folder + "Data/Random Map Scripts/").c_str())), &strings),
              0);
    struct Row {
        const char* map;
        bool water;
        bool islands;
        bool docks;
        bool walls;
    };
    const Row rows[] = {
        {"Islands", true, true, true, false},
        {"Continental", false, false, false, true},
        {"Plains", false, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.map);
        size_t index = 99;
        ASSERT_EQ(ZVRandomMap::FindMapType(UWideString(row.map), index), 0);
        EXPECT_EQ(std::string(ZVRandomMap::GetMapTypeDisplayName(index)), row.map);
        ZVGameOptions chosen;
        chosen.mMapType = row.map;
        ZVGameOptions game;
        game = chosen;
        // Only the map's name was set above, so the string ID read here must have been found
        // through it. The option has to be in place before the player finishes its start of game,
        // after which the map rules are asked.
        mOptions.mMapTypeStringID = game.mMapTypeStringID;
        auto player = Make();
        player->FinishStartOfGame();
        EXPECT_EQ(player->IsWaterMapType(), row.water) << player->GetMapTypeStringID();
        EXPECT_EQ(player->IsIslandMapType(), row.islands);
        EXPECT_EQ(player->MapTypeAllowsDocks(), row.docks);
        EXPECT_EQ(player->MapTypeAllowsWalls(), row.walls);
    }
    // The list of map types is static and outlives the fixture, whose TearDown doesn't clear it.
    ZVRandomMap::ClearMapTypes();
}

} // namespace
