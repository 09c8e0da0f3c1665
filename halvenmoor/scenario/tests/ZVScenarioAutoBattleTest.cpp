// The auto battle generator's result after each battle: what it reports,
// how it rebalances the two armies and which trigger it switches on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/scenario/ZVSMCounter.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/tests/ZVScenarioUnitsFixture.h"

namespace {

// Stages the end of a battle without fighting one: the test places the survivors, sets up the
// series values and lets an effect record the result. Reports are collected, and of the three
// triggers, all off at first, the one switched on shows how the series goes on.
class AutoBattleTest : public ScenarioUnitsFixture {
protected:
    void SetUp() override
    {
        ScenarioUnitsFixture::SetUp();
        mSwords = Class(20, 5);
        mBows = Class(21, 5);
        ZVGetScenarioGameServices().reportAutoBattle = [this](const ZVSMAutoBattleReport& r) { reports.push_back(r); };
        for (int i = 0; i < 3; ++i) scenario->NewTrigger(uint32_t(i))->mActive = 0; // 0 none, 1 next, 2 end
    }
    void TearDown() override
    {
        // The report hook captures this fixture and must be gone before the fixture is.
        ZVGetScenarioGameServices() = ZVSMGameServices();
        ScenarioUnitsFixture::TearDown();
    }
    // An army object of the class and size.
    uint32_t Army(int32_t classId, const char* size)
    {
        scenario->mObjects.push_back(std::make_unique<ZVSMObject>());
        ZVSMObject& o = *scenario->mObjects.back();
        o.mUnitClass = uint32_t(classId);
        o.mMinimumCount = size;
        o.mMaximumCount = size;
        return uint32_t(scenario->mObjects.size() - 1);
    }
    // Fills the series values kept at player 1: limit of battles, battles done, balance threshold,
    // the two army objects, the triggers for the next battle (1) and for the end (2), and the flag
    // for new report files.
    void Series(uint32_t a, uint32_t b, uint32_t count, uint32_t most, uint32_t threshold)
    {
        auto& v = mOwners[1]->mMatchValues;
        v[0] = most;
        v[1] = count;
        v[2] = threshold;
        v[3] = a;
        v[4] = b;
        v[5] = 1;
        v[6] = 2;
        v[7] = 1;
    }
    // Pending units of both players are added first, so that survivors placed by the test are
    // counted when the effect runs.
    void Record()
    {
        mOwners[1]->AddPendingUnits(false, true);
        mOwners[2]->AddPendingUnits(false, true);
        ZVSMEffect e;
        e.mFamily = ZVSMEffect::kNoEffect;
        // With no effect family set, this flag is what makes Execute record the battle.
        e.mUseAreaA = 1;
        e.Execute(0, *scenario);
    }
    // Flattens all reports into one list in their order; "D " marks a detailed line and "S " a
    // summary line.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> out;
        for (const auto& r : reports)
            for (const auto& [detailed, line] : r.mLines) out.push_back((detailed ? "D " : "S ") + line);
        return out;
    }
    bool Active(uint32_t trigger) const { return scenario->GetTrigger(trigger)->mActive != 0; }

    ZVUnitClass *mSwords = nullptr, *mBows = nullptr;
    std::vector<ZVSMAutoBattleReport> reports;
};

TEST_F(AutoBattleTest, TheSurvivorsRemainderGrowsTheOtherArmyForTheNextBattle)
{
    // The remainder is measured in hit points, not heads: 50 + 100 + 100 of 300 gives the 83.33 %
    // expected below, although all three units are alive.
    for (int i = 0; i < 3; ++i) Unit(1, mSwords, float(i), 0.0f)->mHitPoints = i == 0 ? 50 : 100;
    const uint32_t a = Army(20, "3"), b = Army(21, "2");
    // At threshold 0 any remainder is out of balance, so the series goes on with trigger 1.
    Series(a, b, 0, 10, 0);
    Record();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].mNewFiles);
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "D 3 \"Class20\" versus 2 \"Class21\" took 0 seconds with 83.333328 % \"Class20\" remainder\n"}));
    // Neither side costs anything: the weaker grows by one.
    EXPECT_EQ(scenario->GetObject(b)->mMaximumCount, UWideString("3"));
    EXPECT_EQ(scenario->GetObject(b)->mMinimumCount, UWideString("3"));
    EXPECT_TRUE(Active(1));
    EXPECT_FALSE(Active(2));
    EXPECT_EQ(mOwners[1]->mMatchValues[1], 1u);
    EXPECT_EQ(mOwners[1]->mMatchValues[7], 0u) << "the files are made once";
}

// No units are placed, so both sides have nothing left and the remainder is 0. Each end of a
// series switches on trigger 2 and sets the battle count back to 0.
TEST_F(AutoBattleTest, TheSeriesEndsByBalanceSameClassesAMissingArmyOrItsLastBattle)
{
    struct Case {
        const char* what;
        int32_t classB;
        bool armyB;
        // A count of 9 with a limit of 10 makes the recorded battle the tenth and last.
        uint32_t count, most, threshold;
        std::vector<std::string> lines;
    } cases[] = {
        {"the same class on both sides", 20, true, 0, 10, 0,
         {"D 2 \"Class20\" versus 2 \"Class20\" took 0 seconds with 0.000000 % \"Class20\" remainder\n",
          "S \"Class20\" vs \"Class20\": 0.000000 (0 sec)\n"}},
        {"both wiped out is balanced at threshold 0", 21, true, 0, 10, 0,
         {"D 2 \"Class20\" versus 2 \"Class21\" took 0 seconds with 0.000000 % \"Class21\" remainder\n",
          "S \"Class20\" vs \"Class21\": 0.000000 (0 sec)\n"}},
        {"the last battle", 21, true, 9, 10, 0,
         {"D 2 \"Class20\" versus 2 \"Class21\" took 0 seconds with 0.000000 % \"Class21\" remainder\n",
          "S \"Class20\" vs \"Class21\": 0.000000 (0 sec)\n", "D Max Battles for this match exceeded (10)\n"}},
        {"no army B", 21, false, 3, 10, 0, {}},
    };
    for (const Case& c : cases) {
        reports.clear();
        // The case before has switched the end trigger on; without this the check would pass by
        // itself.
        scenario->GetTrigger(2)->mActive = 0;
        const uint32_t a = Army(20, "2");
        // 999 is no index of any object here, so army B is missing and nothing is reported.
        const uint32_t b = c.armyB ? Army(c.classB, "2") : 999u;
        Series(a, b, c.count, c.most, c.threshold);
        Record();
        EXPECT_EQ(Lines(), c.lines) << c.what;
        EXPECT_TRUE(Active(2)) << c.what << ": the end trigger runs";
        EXPECT_EQ(mOwners[1]->mMatchValues[1], 0u) << c.what;
    }
}

// No units are left on either side, which would otherwise count as balanced and end the series.
// The timeout comes first: it reports only a draw, halves the maxima 40 and 44 to 20 and 22, and
// goes on.
TEST_F(AutoBattleTest, ATimedOutBattleIsADrawAndLargeArmiesAreHalved)
{
    const uint32_t a = Army(20, "40"), b = Army(21, "44");
    Series(a, b, 0, 10, 0);
    scenario->mCounter = std::make_unique<ZVSMCounter>(UWideString("Battle"), 5, false, false);
    // An elapsed time equal to the full length marks the counter as run out; its 5 seconds appear
    // in the report line.
    scenario->mCounter->mElapsed = scenario->mCounter->mLength;
    Record();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"D 40 Class20 versus 44 Class21 ran over 5 seconds - draw\n"}));
    EXPECT_EQ(scenario->GetObject(a)->mMaximumCount, UWideString("20"));
    EXPECT_EQ(scenario->GetObject(b)->mMaximumCount, UWideString("22"));
    EXPECT_EQ(scenario->GetObject(b)->mMinimumCount, UWideString("44")) << "the minimum keeps its value";
    EXPECT_TRUE(Active(1)) << "a draw of two classes goes on";
    // The finished counter is removed, so it cannot make the next battle look timed out.
    EXPECT_EQ(scenario->mCounter, nullptr);
}

} // namespace
