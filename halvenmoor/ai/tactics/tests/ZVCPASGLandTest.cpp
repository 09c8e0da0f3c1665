// The land attack sub-group: its decision table, its targets, its route and
// obstacles, and its saved record.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVCPCombatStrategy.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/strategy/ZVCPSpecialPowersManager.h"
#include "halvenmoor/ai/strategy/tests/MilitaryFixture.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPASGHelicopter.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/pathing/tests/PathField.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"

namespace tactics {
namespace {

using census::kSoldier;
using military::kTower;

// Save and LoadLand default to this minor number for the record that holds the land fields. The
// round-trip test also saves at 50, which leaves those fields out, and the kept-search test uses
// kzvcpLandRouteKeptMinor. A record must be read back with the minor it was written with, since
// the number alone decides which fields are expected.
constexpr uint32_t kLandMinor = 51;
// The pseudo condition code the scripted group answers for the task's
// arrival step.
constexpr int32_t kArrival = -1;

// A land group whose conditions answer from a set and whose mode entries
// are only recorded.
class ScriptedLand : public ZVCPASGLand {
public:
    using ZVCPASGLand::ZVCPASGLand;
    // The code is noted before the answer is looked up, so mTested keeps the order of the
    // questions, including those answered false. A test can therefore check which line of the
    // table was tried first, not just which one won.
    bool TestCondition(int32_t code, uint32_t) override
    {
        mTested.push_back(code);
        return mTrue.count(code) != 0;
    }
    // mMode still changes, so whatever reads it later in the same think sees the new mode. The
    // entry work of the real SetMode does not run: entering 2002 here leaves mSupportBlockedUntil
    // alone, while the real one sets it to 0.
    void SetMode(int32_t mode, uint32_t) override
    {
        mEntered.push_back(mode);
        mMode = mode;
    }
    // Going through TestCondition puts the task step into mTested among the ordinary codes, so its
    // place in the order can be checked, and a case can script its answer by listing kArrival in
    // mTrue.
    bool AdvanceTask(uint32_t) override { return TestCondition(kArrival, 0); }

    std::set<int32_t> mTrue;
    std::vector<int32_t> mEntered;
    std::vector<int32_t> mTested;
};

// Adds real terrain to the base fixture: a 48-tile field analysed by the global continent manager
// and handed to the global path manager, plus the global unit grid. All of these outlive a test,
// so whatever SetUp fills, TearDown must empty again.
class Land : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, not this one, so without
        // this check the lines below would go on to use an mPlayer that may not have been made.
        if (HasFatalFailure()) return;
        gAIContinentManager.Clear();
        gAIContinentManager.AnalyzeTerrainOnly(mField);
        gAIContinentManager.Analyze(mField);
        // The path manager is given the address of mField, a member that dies with the fixture.
        // TearDown must set the view back to null, or the global would point at a dead field in
        // the next test.
        gPathManager.SetTerrainView(&mField);
        gPathManager.SetAnalysis(&gAIContinentManager);
        mPlayer->GetParameters().mDifficultyLevel = 2;
        // The first two sizes match the 48 of mField, so a unit on any tile of the field has a
        // place in the grid. Change them together.
        ZVGetUnitGrid().Reset(48, 48, 8);
    }
    // The test framework calls this even when SetUp gave up early, so nothing here may rely on the
    // analysis having been built.
    void TearDown() override
    {
        ZVGetUnitGrid().Clear();
        // Pending searches are dropped first, then both pointers are cleared, and only then is the
        // analysis itself emptied. In another order the path manager could still hold a search or
        // a pointer into sub-sectors that are gone.
        gPathManager.Reset();
        gPathManager.SetTerrainView(nullptr);
        gPathManager.SetAnalysis(nullptr);
        gAIContinentManager.Clear();
        Tactics::TearDown();
    }
    template <class T = ZVCPASGLand>
    T& NewLand(int soldiers = 0, float x = 10.0f, float y = 10.0f)
    {
        // The group is made with no parent group and goes straight into mSubGroups, the fixture's
        // list. The soldiers stand in one row to the right of x: NewLand(3) puts them at (10,10),
        // (11,10) and (12,10). With the default of 0 the group has no members, which several tests
        // use as the empty case.
        auto* s = new T(mPlayer.get(), nullptr, kzvcpSubGroupLand);
        mSubGroups.push_back(s);
        for (int i = 0; i < soldiers; ++i) s->AddUnit(Add(kSoldier, x + float(i), y));
        return *s;
    }
    // A fresh land group of the type read from the bytes; null when the read
    // fails (its result goes to `result`).
    template <class T = ZVCPASGLand>
    T* LoadLand(const std::vector<uint8_t>& bytes, size_t size, long& result, uint32_t minor = kLandMinor)
    {
        auto* s = new T(mPlayer.get(), nullptr, kzvcpSubGroupLand);
        // The size is passed apart from the vector, so a test can offer the first part of a full
        // record as if the rest had been cut off, without copying the bytes.
        ZVArchive a = ZVArchive::Reader(bytes.data(), size);
        s->Visit(a, kMajor, minor);
        result = a.Result();
        // A group whose read failed is discarded here and never joins mSubGroups. Callers get null
        // and must look at `result` for the reason; a successful read leaves `result` at 0.
        if (result != 0) {
            Discard(s);
            return nullptr;
        }
        mSubGroups.push_back(s);
        return s;
    }
    // Only the place varies: the target player is always 3 and the task is already marked valid,
    // so StartTask gets a complete order. The timed attack tests build their task by hand because
    // they need one that is not valid.
    static ZVCPAGTask AttackTask(long x, long y)
    {
        ZVCPAGTask task;
        task.mCode = kzvcpTaskAttackLocation;
        task.mLocation.mPoint = {x, y};
        task.mTargetPlayer = 3;
        task.mValid = 1;
        return task;
    }

    pathtest::Field mField{48};
};

// ---- the decision table ----

TEST_F(Land, TheDecisionTableTakesTheFirstMatchingLineOfEachMode)
{
    // `mode` is where the think starts, `yes` holds the codes that answer true, and `entered`
    // lists the SetMode calls expected, in order. An empty `entered` means that the group stays in
    // its mode.
    struct Case {
        int32_t mode;
        std::set<int32_t> yes;
        std::vector<int32_t> entered;
    };
    // Rows that differ by one code fix the order of the lines. In mode 2001, {1002, 1006} leads to
    // 2003 but {1002, 1006, 1007} to 2002, so 1007 outranks 1006. In mode 2000, 4005 alone gives
    // 8000 although 1002 is false, which by itself would give 0. The last row uses a mode without
    // lines of its own, which falls back to 0 even with common codes true.
    const Case cases[] = {
        {0, {}, {1000}},
        {0, {1015, 1008}, {3000}},
        {0, {1015, 1018}, {1004}},
        {0, {1015, 3009}, {6007}},
        {0, {1015, 1002}, {}},  // the task's step runs instead
        {0, {1015}, {0}},
        {1000, {1021}, {1002}},
        {1000, {1000}, {1001}},
        {1000, {}, {}},
        {1001, {}, {6007}},
        {1001, {1015, 1020}, {0}},
        {1001, {1015, 1001}, {0}},
        {1001, {1015}, {}},
        {1002, {1002, 1008, 1015}, {}},
        {1004, {1002}, {0}},
        {1004, {1013}, {0}},
        {1004, {1002, 1013}, {2000}},
        {1006, {}, {0}},
        {1007, {}, {0, 0}},  // both lines to 0 fire
        {1007, {4005}, {0, 2005}},
        {1007, {1002, 4005}, {2005}},
        {1007, {4004, 4005, 5004}, {0}},
        {2000, {4005}, {8000}},
        {2000, {}, {0}},
        {2000, {1002, 1004}, {2003}},
        {2000, {1002, 1008}, {3000}},
        {2000, {1002}, {}},
        {2001, {kArrival, 1008}, {}},
        {2001, {1008}, {3000}},
        {2001, {}, {0}},
        {2001, {1002, 5006, 1007}, {2002}},
        {2001, {1002, 1006}, {2003}},
        {2001, {1002, 1006, 1007}, {2002}},
        {2001, {1002, 3009}, {6007}},
        {2001, {1002}, {}},
        {2002, {}, {0}},
        {2002, {1007, kArrival}, {}},
        {2002, {1007}, {0}},
        {2002, {1007, 5002}, {0}},
        {2002, {1007, 5002, 5007}, {}},
        {2003, {kArrival}, {}},
        {2003, {1008}, {3000}},
        {2003, {}, {0}},
        {2003, {1002, 1005}, {2001}},
        {2003, {1002, 3009}, {6007}},
        {2003, {1002}, {2004}},
        {2004, {4005}, {8000}},
        {2004, {kArrival}, {}},
        {2004, {1008}, {3000}},
        {2004, {}, {0}},
        {2005, {}, {0}},
        {2005, {4005}, {0}},
        {2005, {4005, 4004}, {1007}},
        {2005, {4005, 1002, 4007, 4000}, {2006}},
        {2005, {4005, 1002, 4007, 5006, 1007}, {2002}},
        {2005, {4005, 1002, 4007, 4009}, {2005}},
        {2005, {4005, 1002, 4007, 1008}, {3003}},
        {2005, {4005, 1002, 4007}, {}},
        {2006, {4002}, {0}},
        {2006, {4010}, {2007}},
        {2006, {5001}, {2007}},
        {2006, {4000}, {}},
        {2006, {}, {9002}},
        {2007, {4000}, {2006}},
        {2007, {4002}, {0}},
        {2007, {}, {9002}},
        {3000, {}, {0}},
        {3000, {1008, 1023}, {3004}},
        {3000, {1008}, {}},
        {3003, {}, {0}},
        {3003, {4005}, {2005}},
        {3003, {4005, 1008}, {0}},
        {3003, {4005, 1008, 1002, 4009}, {2005}},
        {3003, {4005, 1008, 1002}, {}},
        {3004, {1006}, {0}},
        {3004, {}, {}},
        {6000, {}, {0}},
        {6000, {1008}, {3000}},
        {6002, {1008}, {3000}},
        {6002, {}, {0}},
        {6002, {1002, 3010}, {6008}},
        {6002, {1002}, {}},
        {6006, {1008}, {3000}},
        {6006, {}, {0}},
        {6006, {1002, 1018}, {1004}},
        {6006, {1002}, {}},
        {6007, {1003, 1008}, {1002}},
        {6007, {1008}, {3000}},
        {6007, {}, {}},
        {6008, {1002}, {6002}},
        {6008, {}, {0}},
        {8000, {}, {0}},
        {8000, {4005, 4008}, {2005}},
        {8000, {4005, 1008}, {3003}},
        {8000, {4005}, {0}},
        {8000, {4005, 1002}, {}},
        {9001, {}, {0}},
        {9001, {5003}, {}},
        {9002, {4002}, {0}},
        {9002, {}, {2006}},
        {10000, {1008}, {3000}},
        {10000, {3011}, {0}},
        {10000, {}, {}},
        {4321, {1002, 1008, 1015}, {0}},
    };
    for (const Case& c : cases) {
        // Every row gets a new group, so the entries of one case cannot leak into the next. It
        // needs no soldiers, because the conditions are scripted. The mode is written directly
        // rather than through SetMode, which would add an entry of its own to mEntered.
        ScriptedLand& s = NewLand<ScriptedLand>();
        s.mMode = c.mode;
        s.mTrue = c.yes;
        s.SetShortDelay(1000);
        // Comparing the whole list catches an extra entry as well as a wrong one. That matters for
        // rows such as mode 1007 with nothing true, where two entries of 0 in one think are
        // expected.
        EXPECT_EQ(s.mEntered, c.entered) << "mode " << c.mode << " with " << c.yes.size() << " conditions true";
    }
}

TEST_F(Land, TheTableTestsTheTaskInMode2004EvenThoughItGoesTo0AndSplitsWhileGathering)
{
    ScriptedLand& s = NewLand<ScriptedLand>();
    s.mMode = 2004;
    s.SetShortDelay(1000);
    // Nothing is true, so the group ends in 0, yet kArrival is asked before 1002. With the real
    // AdvanceTask the task's step has thus already run by the time the group finds that it must
    // leave, and moving the 1002 test to the front would change that.
    EXPECT_EQ(s.mTested, (std::vector<int32_t>{4005, kArrival, 1008, 1002}));
    ScriptedLand& g = NewLand<ScriptedLand>();
    g.mMode = 1001;
    g.mTrue = {1015};
    g.SetShortDelay(1000);
    // With 1015 alone the table shows no mode change for 1001, so the visible effect of that think
    // is the split mode. It is 10 here, not the 11 that the split test below uses for leaving one
    // unit behind.
    EXPECT_EQ(g.mSplitMode, 10);
}

// The times are absolute: a think at 1000 gives 1000 + 2500 = 3500 or 1000 + 500 = 1500. Starting
// in 2000 gives the short wait whether or not the group leaves, while 2003 going on to 2001 gets
// the long one.
TEST_F(Land, TheNextThinkComesAfter2500MsAndAfter500MsOnceTheRouteWasPlanned)
{
    struct Case {
        int32_t mode;
        std::set<int32_t> yes;
        uint32_t next;
    };
    const Case cases[] = {
        {2000, {1002}, 1500},        // stays
        {2000, {1002, 1004}, 1500},  // left for 2003, still half a second
        {2003, {1002, 1005}, 3500},
        {0, {}, 3500},
    };
    for (const Case& c : cases) {
        ScriptedLand& s = NewLand<ScriptedLand>();
        s.mMode = c.mode;
        s.mTrue = c.yes;
        s.SetShortDelay(1000);
        EXPECT_EQ(s.mShortDelayEnd, c.next) << "mode " << c.mode;
    }
}

// ---- conditions and measures ----

TEST_F(Land, OneUnitIsOutnumberedByTwentySixTargetsNotByTwentyFive)
{
    struct Case {
        int units;
        uint32_t targets;
        bool outnumbered;
    };
    // The limit is more than 25 targets per unit. One unit holds against 25 and not against 26;
    // two hold against 50 and not against 51. Both sides of the limit are listed, so a change from
    // "more than" to "at least" would fail.
    const Case cases[] = {{1, 0, false}, {1, 25, false}, {1, 26, true}, {2, 51, true}, {2, 50, false}};
    for (const Case& c : cases) {
        ZVCPASGLand& s = NewLand(c.units);
        // The entries are filled in by hand with ids from 1000 up instead of being scanned from
        // enemies on the map, so the result turns on how many entries there are.
        for (uint32_t i = 0; i < c.targets; ++i) s.mPrimaryTargets.push_back({1000 + i, 0, 0});
        EXPECT_EQ(s.IsOutnumbered(), c.outnumbered) << c.units << " against " << c.targets;
        // Condition 1023 must give the same answer as the method, since the decision table sees
        // the odds through that code: in mode 3000 with 1008 true it sends the group to 3004.
        EXPECT_EQ(s.TestCondition(1023, 0), c.outnumbered);
    }
}

TEST_F(Land, MostlyIdleNeedsSeventyPercentOfMoreThanFourUnitsAndEveryOneOfFewer)
{
    struct Case {
        int units;
        int busy;
        bool idle;
    };
    // With 10 units, 3 busy leave 7 idle, exactly 70 percent, which is enough; 4 busy leave 60
    // percent, which is not. With 5 units, 1 busy leaves 80 percent and 2 leave 60. With 4 units,
    // 1 busy leaves 75 percent and still fails, because so small a group needs all of them idle.
    const Case cases[] = {{4, 0, true}, {4, 1, false}, {10, 3, true}, {10, 4, false}, {5, 1, true}, {5, 2, false}};
    for (const Case& c : cases) {
        ZVCPASGLand& s = NewLand(c.units);
        // A unit with a long queue of waypoints is on its way.
        for (int i = 0; i < c.busy; ++i) s.GetMembers()[size_t(i)]->GetUnit()->mWaypoints.resize(7);
        EXPECT_EQ(s.IsMostlyIdle(), c.idle) << c.busy << " of " << c.units << " busy";
    }
}

TEST_F(Land, ASplitOfEveryUnitLeavesTheLastListedOneAndTheProfileCrossesWallsAndGates)
{
    ZVCPASGLand& s = NewLand(3);
    std::vector<ZVComplexUnit*> split;
    // Other split modes take the base's choice (here the first half).
    s.ChooseSplitUnits(split);
    // Half of three rounds down to one, so the base's choice is the first member alone.
    EXPECT_EQ(split, std::vector<ZVComplexUnit*>{s.GetMembers()[0]->GetUnit()});
    // Mode 11 hands over everyone but the last member, so the group that splits is never left
    // without a unit: of three, the first two go.
    s.mSplitMode = 11;
    s.SelectUnitsToSplit(split);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0], s.GetMembers()[0]->GetUnit());
    EXPECT_EQ(split[1], s.GetMembers()[1]->GetUnit());
    ZVCPASGLand& one = NewLand(1);
    one.mSplitMode = 11;
    // The sole unit is also the last one, so nobody goes. The vector still holds two units from
    // the call above, so the method must empty it rather than append to it.
    one.SelectUnitsToSplit(split);
    EXPECT_TRUE(split.empty());

    // Cleared first so that the 1s checked below can only come from the recomputation and not from
    // an earlier one.
    s.mPassability.fill(0);
    s.RecomputeMovementProfile();
    EXPECT_EQ(s.mPassability[kzvPathWalls], 1);
    EXPECT_EQ(s.mPassability[kzvPathGate], 1);
    EXPECT_EQ(s.mPassabilityPlayer, mPlayer->GetPlayerNumber());
}

TEST_F(Land, TheSupportTimeAdvancesBy8000MsOnceReachedInEveryMode)
{
    // These groups have no target, so even 2002 gets the plain 8000 ms here. With a target, the
    // test of the player's powers below expects 90000 ms for that mode.
    for (int32_t mode : {0, 2001, 3000, 2002}) {
        ZVCPASGLand& s = NewLand(1);
        s.mMode = mode;
        s.mSupportBlockedUntil = 0;
        // The new time counts from now, not from the old limit: 1000 + 8000 = 9000. At 8999
        // nothing changes, and at 9000 itself the time counts as reached and moves on to 17000.
        s.UseSpecialSupport(1000);
        EXPECT_EQ(s.mSupportBlockedUntil, 9000u) << mode;
        s.UseSpecialSupport(8999);
        EXPECT_EQ(s.mSupportBlockedUntil, 9000u) << mode;
        s.UseSpecialSupport(9000);
        EXPECT_EQ(s.mSupportBlockedUntil, 17000u) << mode;
    }
    // Entering 2002 asks for support at the next think.
    ZVCPASGLand& s = NewLand(1);
    // The limit lies far beyond the 1000 at which the mode is entered, so a 0 afterwards can only
    // come from SetMode.
    s.mSupportBlockedUntil = 50000;
    s.SetMode(2002, 1000);
    EXPECT_EQ(s.mSupportBlockedUntil, 0u);
}

namespace {

// The analyzers a land group's asks reach: each records the sub-group it
// was asked about, by kind.
std::vector<std::pair<int32_t, uint32_t>> gAsked;
// Scores 0 and refuses to execute, so being asked leaves a trace in gAsked and no power is ever
// used. mKind and the serial of the asking sub-group are what the test compares.
class AskedAnalyzer : public ZVCPOneTimeObjectAnalyzerBase {
public:
    using ZVCPOneTimeObjectAnalyzerBase::ZVCPOneTimeObjectAnalyzerBase;
    float Score(const ZVCPMilitaryAidPackage*, uint32_t subGroup, uint32_t) override
    {
        gAsked.emplace_back(mKind, subGroup);
        return 0.0f;
    }
    bool Execute() override { return false; }
    void Update(uint32_t) override {}
    ZVCPOTOFamily GetFamily() const override { return ZVCPOTOFamily::Calamity; }
};

} // namespace

// A land group that attacks a target asks the player's one-time powers for
// help at its support time: for every kind in the attack modes (3000,
// 2004, 10000), for the lightning rod alone at a breach (2002, the next
// support 90 seconds on), in no other mode, and never without a target.
TEST_F(Land, AnAttackingGroupAsksThePlayersPowersAtItsSupportTime)
{
    // Both hooks are globals shared with other tests, so they are kept here and put back at the
    // end. The test uses EXPECT checks throughout: an ASSERT in between would return early and
    // leave the scripted hooks in place.
    const auto factory = gZVCPOneTimeAnalyzerFactory;
    const auto kindOf = gZVCPOneTimeKindOfNode;
    gZVCPOneTimeAnalyzerFactory = [](ZVComputerPlayer& player, int32_t kind, uint32_t node,
                                     uint32_t) -> std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase> {
        return std::make_unique<AskedAnalyzer>(&player, kind, node);
    };
    // One node maps to 34 and any other to 3, so the two counted items below yield one analyzer of
    // each kind. These are the numbers in the expected lists.
    gZVCPOneTimeKindOfNode = [](ZVComputerPlayer&, int32_t node) { return node == census::kDrillNode ? 34 : 3; };
    mPlayer->GetParameters().mDifficultySlider = 6;
    mPlayer->mCountedItems = {{census::kDrillNode, 0}, {census::kCraftNode, 0}};
    // This has to follow the hooks and the counted items, because the analyzers are built from
    // both.
    mPlayer->GetSpecialPowersManager().RefreshAnalyzers();
    mTime = 1000;
    ZVComplexUnit* enemy = AddEnemy(kSoldier, 20, 20);
    struct Case {
        int32_t mode;
        bool target;
        std::vector<int32_t> kinds;
        uint32_t next;
    } cases[] = {{3000, true, {3, 34}, 9000},  {2004, true, {3, 34}, 9000}, {10000, true, {3, 34}, 9000},
                 {2002, true, {34}, 91000},    {2001, true, {}, 9000},       {3000, false, {}, 9000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.target ? "" : " without a target"));
        ZVCPASGLand& s = NewLand(2);
        s.mSerial = 41;
        s.mMode = c.mode;
        // The task stays valid in the case without a target as well, so the missing target alone
        // is what keeps the group from asking.
        s.mTask.mValid = 1;
        if (c.target) s.mTask.SetTargetUnit(enemy);
        s.mSupportBlockedUntil = 0;
        gAsked.clear();
        s.UseSpecialSupport(1000);
        std::vector<int32_t> kinds;
        for (const auto& [kind, subGroup] : gAsked) {
            EXPECT_EQ(subGroup, 41u);
            kinds.push_back(kind);
        }
        // The order in which the kinds are asked is left open, but a kind asked twice would still
        // show up as an extra entry. With now at 1000, the expected next times are 1000 + 8000 =
        // 9000 and, for a breach, 1000 + 90000 = 91000.
        std::sort(kinds.begin(), kinds.end());
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(s.mSupportBlockedUntil, c.next);
    }
    gZVCPOneTimeAnalyzerFactory = factory;
    gZVCPOneTimeKindOfNode = kindOf;
}

TEST_F(Land, ALandGroupReachesItsOwnLandOnly)
{
    ZVCPASGLand& none = NewLand();
    ZVCPILocation far;
    far.mPoint = {-3, 4};
    // Without members there is no land to compare with, so the answer is yes even for a point off
    // the field. The same point is refused as soon as the group has soldiers, and (40, 40) is
    // accepted because the open field is one piece of land.
    EXPECT_TRUE(none.CanReachLocation(far));
    ZVCPASGLand& s = NewLand(2);
    EXPECT_FALSE(s.CanReachLocation(far));
    ZVCPILocation there;
    there.mPoint = {40, 40};
    EXPECT_TRUE(s.CanReachLocation(there));
}

// ---- targets ----

TEST_F(Land, TargetsAreTheEnemiesAroundTheGroupOnceEachWallsOnlySecondary)
{
    ZVCPASGLand& s = NewLand(2);
    s.StartTask(AttackTask(30, 10));
    ZVComplexUnit* a = AddEnemy(kSoldier, 14, 11);
    ZVComplexUnit* b = AddEnemy(kSoldier, 12, 9);
    ZVComplexUnit* tower = AddEnemy(kTower, 15, 10);
    ZVComplexUnit* far = AddEnemy(kSoldier, 45, 45);
    // The tower twice: its footprint of two tiles over two cells lists it
    // in both.
    ZVGetUnitClass(kTower)->mTileSize = 2;
    // The grid files a unit under the cells its footprint covers, so the tile size has to be set
    // before the units are added. Set later, the tower would not be found twice and the check for
    // duplicates would prove nothing.
    for (ZVComplexUnit* u : {a, b, tower, far}) ZVGetUnitGrid().AddUnit(*u);
    ZVUnitClass* wallClass = ZVGetUnitClass(kTower);
    // The first scan must see an ordinary building. With flag 26 already set, the tower would
    // count as a wall and be missing from the primary list.
    ASSERT_FALSE(wallClass->mClassFlags.Test(26));
    s.ScanForTargets(1);
    // From the highest id down.
    std::vector<uint32_t> primary, secondary;
    for (const ZVCPASTargetUnit& t : s.mPrimaryTargets) primary.push_back(t.mUnitID);
    for (const ZVCPASTargetUnit& t : s.mSecondaryTargets) secondary.push_back(t.mUnitID);
    // The units were made in the order a, b, tower, so their ids rise in that order and the list
    // runs backwards. The soldier at (45, 45) is too far off to appear in either list.
    EXPECT_EQ(primary, (std::vector<uint32_t>{tower->GetID(), b->GetID(), a->GetID()}));
    EXPECT_EQ(secondary, (std::vector<uint32_t>{tower->GetID()}));

    // A wall piece is only a secondary target away from the attack point.
    wallClass->mClassFlags.Set(26);
    // A scan replaces both lists: if it added to them, the tower would still be among the primary
    // targets from the first scan.
    s.ScanForTargets(1);
    primary.clear();
    secondary.clear();
    for (const ZVCPASTargetUnit& t : s.mPrimaryTargets) primary.push_back(t.mUnitID);
    for (const ZVCPASTargetUnit& t : s.mSecondaryTargets) secondary.push_back(t.mUnitID);
    EXPECT_EQ(primary, (std::vector<uint32_t>{b->GetID(), a->GetID()}));
    EXPECT_EQ(secondary, (std::vector<uint32_t>{tower->GetID()}));
    // In mode 2002 next to the attack point it is a primary one too.
    s.mMode = 2002;
    // One tile from the tower at (15, 10) in both directions, so it counts as being at the attack
    // point. With the highest id of the three, it comes first once it is allowed in.
    s.mAttackPoint = {16, 11};
    s.ScanForTargets(1);
    ASSERT_FALSE(s.mPrimaryTargets.empty());
    EXPECT_EQ(s.mPrimaryTargets.front().mUnitID, tower->GetID());
    wallClass->mClassFlags.Clear(26);
}

// ---- route and obstacles ----

TEST_F(Land, AGroupPlansItsRouteOverOpenLandAndWalksItWithoutATransport)
{
    ZVCPASGLand& s = NewLand(4);
    s.RecomputeMovementProfile();
    s.StartTask(AttackTask(40, 12));
    std::vector<int32_t> modes;
    uint32_t now = 1000;
    // Each round thinks at the moment the group asked for, then gives the path manager 50 updates
    // so that a search asked for in that think can end before the next one. The limit of 12 ends
    // the test if the group never reaches 2001.
    for (int step = 0; step < 12 && s.mMode != 2001; ++step) {
        s.SetShortDelay(now);
        modes.push_back(s.mMode);
        for (int i = 0; i < 50; ++i) gPathManager.Update();
        now = s.mShortDelayEnd;
    }
    ASSERT_GE(modes.size(), 4u);
    // The modes are noted after each think. The way matches the table: 0 goes to 1004 to gather,
    // 1004 to 2000 to plan, 2000 to 2003 once there is a route, and 2003 to 2001 to walk.
    EXPECT_EQ(modes[0], 1004);
    EXPECT_EQ(modes[1], 2000);
    EXPECT_NE(std::find(modes.begin(), modes.end(), 2003), modes.end());
    EXPECT_EQ(modes.back(), 2001);
    EXPECT_EQ(s.mCrossingPoint, U2DPoint<long>());
    EXPECT_TRUE(s.mTask.mValid);
    // Every member walks to the route point taken.
    EXPECT_NE(s.mStagingLocation.mPoint, U2DPoint<long>());
    for (const ZVCPAttackSubGroupUnit* m : s.GetMembers())
        EXPECT_NE(dynamic_cast<const ZVUGLocation*>(m->GetUnit()->GetCurrentGoal()), nullptr);
}

TEST_F(Land, AnAttackPointInTheGroupsOwnSubSectorNeverStopsIt)
{
    ZVCPASGLand& s = NewLand(2);
    s.RecomputeMovementProfile();
    // The route point is placed by hand, one tile from the first soldier. The check below makes
    // sure that both tiles share a sub-sector, without which the test would cover another case.
    s.mRoute.push_back({11, 10, kzvPathOpenLand});
    ASSERT_EQ(gAIContinentManager.GetPathSubSectorAt(11, 10), gAIContinentManager.GetPathSubSectorAt(10, 10));
    // True means that the group may go on. The point is still stored in mAttackPoint, so a stored
    // point alone does not stop the group; condition 1007 stays false.
    EXPECT_TRUE(s.PlanAttackPoint());
    EXPECT_EQ(s.mAttackPoint, U2DPoint<long>(11, 10));
    EXPECT_FALSE(s.TestCondition(1007, 0));
    // Without any candidate the group goes on as well.
    ZVCPASGLand& t = NewLand(1);
    EXPECT_TRUE(t.PlanAttackPoint());
    EXPECT_EQ(t.mAttackPoint, U2DPoint<long>());
}

TEST_F(Land, TheWallAndGateWeightsAreDrawnOnlyBesideAWallAndWater)
{
    ZVCPASGLand& s = NewLand(2);
    s.RecomputeMovementProfile();
    ZVAIPathSubSector* here = gAIContinentManager.GetPathSubSectorAt(10, 10);
    ASSERT_NE(here, nullptr);
    ASSERT_GE(here->mNeighbours.size(), 2u);
    ZVAIPathSubSector* first = here->mNeighbours[0];
    ZVAIPathSubSector* second = here->mNeighbours[1];
    // The neighbours belong to the shared analysis and are changed in place below, so their kinds
    // are kept and put back at the end. The fatal checks stand above this line, and from here on
    // nothing returns early.
    const int32_t kinds[2] = {first->mKind, second->mKind};
    struct Case {
        int32_t first, second;
        int draws;
    };
    // The first neighbour is the wall side and the second the water side. Two draws are expected
    // when both are present, with shallow water counting as water; a wall beside land, or water
    // without a wall, draws nothing and leaves both weights at 1.
    const Case cases[] = {{kzvPathWalls, kzvPathOpenWater, 2},
                          {kzvPathWalls, kzvPathShallow, 2},
                          {kzvPathWalls, kzvPathOpenLand, 0},
                          {kzvPathOpenLand, kzvPathOpenWater, 0}};
    for (const Case& c : cases) {
        first->mKind = c.first;
        second->mKind = c.second;
        // The scripted draws are the two ends of the range, 0.0 and 1.0, which makes the drawn
        // weights exact numbers. mUnitDraws goes back to 0 so that each case counts its own draws.
        mScript = {0.0, 1.0};
        mUnitDraws = 0;
        float w[ZVCPASGLand::kWeightCount];
        s.GetRouteCostWeights({10, 10}, {20, 10}, w);
        EXPECT_EQ(mUnitDraws, c.draws) << c.first << ", " << c.second;
        if (c.draws == 2) {
            EXPECT_FLOAT_EQ(w[3], 0.02f);
            EXPECT_FLOAT_EQ(w[2], 0.15f);
        } else {
            EXPECT_EQ(w[3], 1.0f);
            EXPECT_EQ(w[2], 1.0f);
        }
        EXPECT_EQ(w[6], 0.0f);
        EXPECT_EQ(w[1], 1.0f);  // one region: no crossing
    }
    first->mKind = kinds[0];
    second->mKind = kinds[1];
}

TEST_F(Land, TheWallRecheckRunsOncePerFiveSeconds)
{
    ZVCPASGLand& s = NewLand(2);
    s.RecomputeMovementProfile();
    s.StartTask(AttackTask(40, 12));
    EXPECT_FALSE(s.RecheckWall(1000));  // no attack point
    s.mAttackPoint = {20, 10};
    // The check runs strictly after this time. At 6000 the answer is true without a look and the
    // time stays; at 6001 the look happens and sets 6001 + 5000 = 11001, at which the group again
    // waits. UseSpecialSupport differs: it already acts at its time.
    s.mNextWallCheckTime = 6000;
    EXPECT_TRUE(s.RecheckWall(6000));
    EXPECT_EQ(s.mNextWallCheckTime, 6000u);
    // Past it: open land to the task, nothing blocks the way.
    EXPECT_FALSE(s.RecheckWall(6001));
    EXPECT_EQ(s.mNextWallCheckTime, 11001u);
    EXPECT_TRUE(s.RecheckWall(11001));
}

// ---- saved record ----

TEST_F(Land, TheLandRecordRoundTripsAndAnOlderRecordLoadsWithoutIt)
{
    ZVCPASGLand& s = NewLand(3);
    s.StartTask(AttackTask(40, 12));
    // The fields get values that differ from one another and from their defaults, so a field that
    // is skipped, or read in the wrong order, shows up in the comparisons.
    s.mMode = 2001;
    s.mBoardingLocation.mPoint = {4, 5};
    s.mUnloadLocation.mPoint = {30, 31};
    s.mTransportState = 2;
    s.mCrossingPoint = {7, 8};
    s.mLandingPoint = {9, 10};
    s.mAttackPoint = {11, 12};
    s.mNextWallCheckTime = 123456;
    s.mKeepAirLiftable = 1;
    s.mBadUnloadPoints = {{1, 2, 3000}, {4, 5, 6000}};
    const std::vector<uint8_t> bytes = Save(s, kLandMinor);
    long result = 0;
    ZVCPASGLand* back = LoadLand(bytes, bytes.size(), result);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mBoardingLocation.mPoint, U2DPoint<long>(4, 5));
    EXPECT_EQ(back->mUnloadLocation.mPoint, U2DPoint<long>(30, 31));
    EXPECT_EQ(back->mTransportState, 2);
    EXPECT_EQ(back->mCrossingPoint, U2DPoint<long>(7, 8));
    EXPECT_EQ(back->mLandingPoint, U2DPoint<long>(9, 10));
    EXPECT_EQ(back->mAttackPoint, U2DPoint<long>(11, 12));
    EXPECT_EQ(back->mNextWallCheckTime, 123456u);
    EXPECT_EQ(back->mKeepAirLiftable, 1);
    EXPECT_EQ(back->mBadUnloadPoints, s.mBadUnloadPoints);
    EXPECT_EQ(back->mRouteWasPending, 0);
    // The pointers are repaired before the group is used or summed. The checksum that follows also
    // covers the fields that are not compared one by one above.
    EXPECT_EQ(back->RepairPointers(), 0);
    EXPECT_EQ(Checksum(*back), Checksum(s));

    // The 2.50 record has none of it.
    const std::vector<uint8_t> older = Save(s, 50);
    EXPECT_LT(older.size(), bytes.size());
    ZVCPASGLand* old = LoadLand(older, older.size(), result, 50);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->mAttackPoint, U2DPoint<long>());
    EXPECT_TRUE(old->mBadUnloadPoints.empty());
    // The land fields count in the checksum.
    ZVCPASGLand& other = NewLand(0);
    const uint32_t before = Checksum(other);
    other.mNextWallCheckTime = 1;
    EXPECT_NE(Checksum(other), before);
}

TEST_F(Land, DamagedLandRecordsFailWithoutCrashing)
{
    ZVCPASGLand& s = NewLand(1);
    s.mBadUnloadPoints.assign(kzvcpMaxBadUnloadPoints, {1, 1, 1});
    // A list exactly at the cap must still load. These bytes are used again at the end, cut short
    // by 1, 5 and 36 bytes.
    const std::vector<uint8_t> bytes = Save(s, kLandMinor);
    long result = 0;
    ASSERT_NE(LoadLand(bytes, bytes.size(), result), nullptr);
    // 257 points: over the cap.
    s.mBadUnloadPoints.push_back({2, 2, 2});
    // Writing does not refuse the extra point; the limit is enforced by the reader, which reports
    // bad data instead of taking the count from the record as it stands.
    const std::vector<uint8_t> over = Save(s, kLandMinor);
    EXPECT_EQ(LoadLand(over, over.size(), result), nullptr);
    EXPECT_EQ(result, kzvArchiveBadData);
    // Every cut of the record fails.
    for (size_t cut : {bytes.size() - 1, bytes.size() - 5, bytes.size() - 12 * 3})
        EXPECT_EQ(LoadLand(bytes, cut, result), nullptr) << cut;
}

TEST_F(Land, AGroupSavedWithItsRouteSearchRunningAsksAgainAtItsFirstThinkAfterTheLoad)
{
    ZVCPASGLand& s = NewLand(3);
    s.RecomputeMovementProfile();
    s.StartTask(AttackTask(40, 12));
    s.mMode = 2000;
    // A search still running at the save (the small map's searches end at
    // once): a group read that way saves the same way until it thinks.
    s.mRouteWasPending = 1;
    const uint32_t atSave = Checksum(s);
    const std::vector<uint8_t> bytes = Save(s, kLandMinor);
    long result = 0;
    ScriptedLand* back = LoadLand<ScriptedLand>(bytes, bytes.size(), result);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->RepairPointers(), 0);
    EXPECT_EQ(back->mMode, 2000);
    EXPECT_EQ(Checksum(*back), atSave);
    // With 1002 true the group does not fall back to 0 from mode 2000, and 1002 with 1013 is what
    // leads from 1004 to 2000. Going back to 1004 first is how it asks for its route again, so
    // only the front entry is compared: later ones in the same think are allowed.
    back->mTrue = {1002, 1013};
    back->SetShortDelay(5000);
    ASSERT_FALSE(back->mEntered.empty());
    EXPECT_EQ(back->mEntered.front(), 1004);
    EXPECT_EQ(back->mRouteWasPending, 0);
    // Without units the saved mode stays.
    ZVCPASGLand& empty = NewLand(0);
    empty.mMode = 2000;
    empty.mRouteWasPending = 1;
    const std::vector<uint8_t> none = Save(empty, kLandMinor);
    ScriptedLand* idle = LoadLand<ScriptedLand>(none, none.size(), result);
    ASSERT_NE(idle, nullptr);
    idle->RepairPointers();
    idle->SetShortDelay(5000);
    // Either nothing is entered or something other than 1004 comes first; with no units there is
    // no route to ask for, so the pending flag must not send the group back.
    EXPECT_TRUE(idle->mEntered.empty() || idle->mEntered.front() != 1004);
}

// From 2.72 the running search's request is named in the record: a group
// read that way takes the request back from the path manager's restored
// queue (at a checksum or at its first think) and goes on waiting for it;
// when the search did not come back, it asks again at its first think.
TEST_F(Land, AGroupSavedWithItsRouteSearchKeptTakesTheSearchBackAfterTheLoad)
{
    ZVCPASGLand& s = NewLand(3);
    s.RecomputeMovementProfile();
    s.StartTask(AttackTask(40, 12));
    s.mMode = 2000;
    s.mRouteWasPending = 1;
    // These two fields name the search in the record as request 7. The queued route built below
    // must carry the same id and this player as its owner, or the loaded group could not find it.
    s.mLoadedRouteID = 7;
    s.mLoadedRouteKept = 1;
    const std::vector<uint8_t> bytes = Save(s, kzvcpLandRouteKeptMinor);
    // The search as the path manager's saved queue keeps it, one step in.
    const ZVAIPathSubSector* from = gAIContinentManager.GetPathSubSectorAt(10, 10);
    const ZVAIPathSubSector* to = gAIContinentManager.GetPathSubSectorAt(40, 12);
    ASSERT_TRUE(from != nullptr && to != nullptr && from->mSector != nullptr && to->mSector != nullptr);
    // Describes by hand a search from the soldiers' sub-sector to that of the task's place. The
    // start and destination ids and sector keys come from the live analysis, so they stay right if
    // the field is divided differently.
    ZVAIQueuedRoute route;
    route.mHasRequest = 1;
    route.mRequestID = 7;
    route.mRequestOwner = int32_t(mPlayer->GetPlayerIndex());
    route.mRequestDestinationX = 40;
    route.mRequestDestinationY = 12;
    route.mRequestKinds[kzvPathOpenLand] = route.mAllowedKinds[kzvPathOpenLand] = 1;
    route.mObjectCount = uint32_t(gAIContinentManager.GetPathSubSectorTableSize()) + 1;
    route.mStartIndex = int32_t(from->mID);
    route.mDestinationIndex = route.mMachineDestinationIndex = int32_t(to->mID);
    route.mStartKeyX = int32_t(from->mSector->mXIndex);
    route.mStartKeyY = int32_t(from->mSector->mYIndex);
    route.mDestinationKeyX = route.mMachineDestinationKeyX = route.mDestinationSectorX = int32_t(to->mSector->mXIndex);
    route.mDestinationKeyY = route.mMachineDestinationKeyY = route.mDestinationSectorY = int32_t(to->mSector->mYIndex);
    route.mRevsPerUpdate = 16;
    route.mTileCap = 100000;
    route.mRevsCompleted = route.mUpdates = 1;
    ZVAIQueuedRouteNode start;
    start.mIndex = route.mStartIndex;
    start.mKeyX = route.mStartKeyX;
    start.mKeyY = route.mStartKeyY;
    route.mNodes.push_back(start);
    route.mChains.assign(ZVAIQueuedRoute::kChainCount, {});
    route.mChains[0] = {0};

    for (const bool restored : {true, false}) {
        SCOPED_TRACE(restored ? "its search came back" : "its search did not come back");
        // Empties the queue left by the previous round. Otherwise the round without a restored
        // search could find the one from the round before it.
        gPathManager.Reset();
        long result = 0;
        ScriptedLand* back = LoadLand<ScriptedLand>(bytes, bytes.size(), result, kzvcpLandRouteKeptMinor);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->RepairPointers(), 0);
        EXPECT_EQ(back->mLoadedRouteID, 7u);
        EXPECT_EQ(back->mLoadedRouteKept, 1);
        if (restored) {
            // The queue comes back after the group was read, so the group cannot have found its
            // search while loading. It still holds just the id, and has to look the request up
            // later.
            ASSERT_EQ(gPathManager.RestoreQueuedRoutes({route}), 1u);
        }
        // Called for its effect, and the sum is ignored: computing it makes the group claim its
        // restored request. In the second round there is nothing to claim and no search is
        // pending.
        Checksum(*back);
        EXPECT_EQ(back->IsRoutePending(), restored) << "taken back at the checksum";
        back->mTrue = {1002, 1013};
        back->SetShortDelay(5000);
        EXPECT_EQ(back->mRouteWasPending, 0);
        EXPECT_EQ(back->mLoadedRouteKept, 0);
        // Entering 1004 first marks a new request. A group that got its search back must not do
        // so, or it would throw away the progress already made and run differently from the game
        // that was saved.
        const bool askedAgain = !back->mEntered.empty() && back->mEntered.front() == 1004;
        EXPECT_EQ(askedAgain, !restored);
        if (!restored) continue;
        for (int tick = 0; tick < 50 && back->IsRoutePending(); ++tick) gPathManager.Update();
        EXPECT_FALSE(back->IsRoutePending()) << "the search ends";
        // The group took the request at its checksum, so a second taker with the same id and owner
        // gets null. Two groups can therefore never wait on one restored search.
        EXPECT_EQ(gPathManager.TakeRestoredRouteRequest(7, route.mRequestOwner), nullptr) << "taken once";
    }
}

TEST_F(Land, TheFactoryMakesLandSubGroupsOnceRegistered)
{
    ZVCPRegisterLandSubGroups();
    ZVCPAttackSubGroup* made = ZVCPCreateSubGroup(mPlayer.get(), nullptr, kzvcpSubGroupLand);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<ZVCPASGLand*>(made), nullptr);
    // The factory returns a plain pointer, so the group joins the fixture's list like those made
    // by NewLand.
    mSubGroups.push_back(made);
    // An empty maker takes the registration back. The table of makers is global, and a maker left
    // behind would change what later tests get for this kind.
    ZVCPSetSubGroupMaker(kzvcpSubGroupLand, {});
}

// ---- helicopters ----

TEST_F(Land, HelicoptersReachEverywhereAreNeverOutnumberedAndWeighNoTerrain)
{
    ZVCPASGHelicopter& none = NewLand<ZVCPASGHelicopter>();
    ZVCPILocation nowhere;
    nowhere.mPoint = {-5, -5};
    EXPECT_TRUE(none.CanReachLocation(nowhere));
    mPlayer->GetParameters().mGuardCliffLandPercentChance = 0.4f;
    EXPECT_FLOAT_EQ(none.GetGuardCliffChance(), 0.46f);
    EXPECT_EQ(none.GetGuardAnythingForeignContinentChance(), 1.0f);
    ZVCPASGHelicopter& s = NewLand<ZVCPASGHelicopter>(1);
    // One unit against 26 targets is just over the limit at which a land group counts as
    // outnumbered, so the false below comes from the helicopter class.
    for (uint32_t i = 0; i < 26; ++i) s.mPrimaryTargets.push_back({1000 + i, 0, 0});
    EXPECT_FALSE(s.IsOutnumbered());
    float w[ZVCPASGLand::kWeightCount];
    s.GetRouteCostWeights({10, 10}, {20, 10}, w);
    for (float f : w) EXPECT_EQ(f, 0.0f);
    std::vector<ZVComplexUnit*> split;
    s.ChooseSplitUnits(split);
    EXPECT_TRUE(split.empty());
    EXPECT_FALSE(s.ConsiderSplit());
}

TEST_F(Land, HelicoptersLeaveWallsAloneAndKeepEveryRoutePoint)
{
    ZVCPASGHelicopter& s = NewLand<ZVCPASGHelicopter>(2);
    ZVComplexUnit* wall = AddEnemy(kTower, 15, 10);
    ZVComplexUnit* soldier = AddEnemy(kSoldier, 12, 10);
    for (ZVComplexUnit* u : {wall, soldier}) ZVGetUnitGrid().AddUnit(*u);
    ZVUnitClass* wallClass = ZVGetUnitClass(kTower);
    wallClass->mClassFlags.Set(26);
    s.ScanForTargets(1);
    // The flag sits on the class that all towers share, so it is cleared right after the scan and
    // before the checks.
    wallClass->mClassFlags.Clear(26);
    std::vector<uint32_t> primary;
    for (const ZVCPASTargetUnit& t : s.mPrimaryTargets) primary.push_back(t.mUnitID);
    // As aircraft do, they take no wall but an always attackable one.
    EXPECT_EQ(primary, (std::vector<uint32_t>{soldier->GetID()}));
    EXPECT_TRUE(s.mSecondaryTargets.empty());
    // Three points in a straight line, where the middle one adds nothing to the way, and the group
    // must still keep all three.
    s.mRoute = {{11, 10, kzvPathOpenLand}, {12, 10, kzvPathOpenLand}, {13, 10, kzvPathOpenLand}};
    s.SimplifyRoute();
    EXPECT_EQ(s.mRoute.size(), 3u);
}

TEST_F(Land, HelicoptersPlanTheirRouteAndWalkIt)
{
    ZVCPASGHelicopter& s = NewLand<ZVCPASGHelicopter>(2);
    s.RecomputeMovementProfile();
    s.StartTask(AttackTask(40, 30));
    uint32_t now = 1000;
    for (int step = 0; step < 12 && s.mMode != 2001; ++step) {
        s.SetShortDelay(now);
        for (int i = 0; i < 50; ++i) gPathManager.Update();
        now = s.mShortDelayEnd;
    }
    EXPECT_EQ(s.mMode, 2001);
    EXPECT_TRUE(s.mTask.mValid);
}

TEST_F(Land, TheFactoryMakesHelicopterSubGroupsOfBothKindsOnceRegistered)
{
    ZVCPRegisterHelicopterSubGroups();
    for (int32_t kind : {kzvcpSubGroupHelicopter, kzvcpSubGroupSecondHelicopter}) {
        ZVCPAttackSubGroup* made = ZVCPCreateSubGroup(mPlayer.get(), nullptr, kind);
        ASSERT_NE(made, nullptr);
        EXPECT_NE(dynamic_cast<ZVCPASGHelicopter*>(made), nullptr);
        // Both kinds are made as the same class, so the kind code is what tells them apart
        // afterwards and has to be the one that was asked for.
        EXPECT_EQ(made->mKindCode, kind);
        mSubGroups.push_back(made);
        ZVCPSetSubGroupMaker(kind, {});
    }
}

// ---- obstacles on the way ----

// A wall piece of the enemy standing on the centre of a sub-sector the test
// makes a wall sub-sector.
class LandWall : public Land {
protected:
    void SetUp() override
    {
        Land::SetUp();
        if (HasFatalFailure()) return;
        mWallSector = gAIContinentManager.GetPathSubSectorAt(30, 10);
        ASSERT_NE(mWallSector, nullptr);
        // The wall must stand outside the group's own sub-sector, because an attack point in there
        // never stops the group.
        ASSERT_NE(mWallSector, gAIContinentManager.GetPathSubSectorAt(10, 10));
        mKind = mWallSector->mKind;
        mWallSector->mKind = kzvPathWalls;
        ZVGetUnitClass(kTower)->mClassFlags.Set(26);
        mWall = AddEnemy(kTower, int32_t(mWallSector->mCentre.x), int32_t(mWallSector->mCentre.y));
        ZVGetUnitGrid().AddUnit(*mWall);
    }
    void TearDown() override
    {
        // The kind goes back before the base clears the analysis that holds this sub-sector;
        // afterwards the pointer would be dead. It is null when SetUp stopped early.
        if (mWallSector != nullptr) mWallSector->mKind = mKind;
        ZVGetUnitClass(kTower)->mClassFlags.Clear(26);
        Land::TearDown();
    }
    ZVAIPathSubSector* mWallSector = nullptr;
    int32_t mKind = 0;
    ZVComplexUnit* mWall = nullptr;
};

TEST_F(LandWall, AHostileWallOnTheWayStopsTheGroupAtItUntilItFalls)
{
    ZVCPASGLand& s = NewLand(3, 10.0f, 10.0f);
    s.RecomputeMovementProfile();
    s.StartTask(AttackTask(40, 10));
    EXPECT_TRUE(s.IsSubSectorBlocked(mWallSector));
    s.mRoute.push_back({int32_t(mWallSector->mCentre.x), int32_t(mWallSector->mCentre.y), kzvPathWalls});
    // Far from the group (beyond its sight range of 13): it goes on.
    EXPECT_TRUE(s.PlanAttackPoint());
    EXPECT_EQ(s.mAttackPoint, mWallSector->mCentre);
    // Near enough: it stops to attack the wall.
    s.mScanRadius = 20;
    EXPECT_FALSE(s.PlanAttackPoint());
    EXPECT_TRUE(s.TestCondition(1007, 0));
    // The wall is the attack point's target and a member can attack it.
    s.mMode = 2002;
    s.ScanForTargets(1);
    ASSERT_FALSE(s.mPrimaryTargets.empty());
    EXPECT_EQ(s.mPrimaryTargets.front().mUnitID, mWall->GetID());
    EXPECT_TRUE(s.CheckAttackPoint());
    // A friend's wall blocks nothing.
    const int32_t stance = mPlayer->GetStance(mEnemy->GetPlayerNumber());
    // If the stance were already 0, the change below would do nothing and the check after it would
    // not show that the stance matters.
    ASSERT_NE(stance, 0);
    mPlayer->SetDiplomaticStance(mEnemy->GetPlayerNumber(), 0);
    EXPECT_FALSE(s.IsSubSectorBlocked(mWallSector));
    mPlayer->SetDiplomaticStance(mEnemy->GetPlayerNumber(), stance);
    // Once it falls the group goes on.
    mWall->mHitPoints = 0;
    EXPECT_FALSE(s.IsSubSectorBlocked(mWallSector));
    // The stored point is cleared so that the next plan starts fresh and does not repeat the
    // earlier choice.
    s.mAttackPoint = U2DPoint<long>();
    EXPECT_TRUE(s.PlanAttackPoint());
    // Puts the group back at the fallen wall. The new scan finds nothing left to attack there, so
    // CheckAttackPoint turns false and the group can leave.
    s.mAttackPoint = mWallSector->mCentre;
    s.ScanForTargets(1);
    EXPECT_FALSE(s.CheckAttackPoint());
}

// ---- in the computer player's attack group ----

class LandInGroup : public Land {
protected:
    void SetUp() override
    {
        Land::SetUp();
        if (HasFatalFailure()) return;
        // The maker must be known before Launch, since the commander creates its sub-groups
        // through the factory.
        ZVCPRegisterLandSubGroups();
        for (int i = 0; i < 4; ++i) mOwn.push_back(Add(kSoldier, float(8 + i), 10.0f)->GetID());
        for (int i = 0; i < 3; ++i) ZVGetUnitGrid().AddUnit(*AddEnemy(kSoldier, 38 + i, 30));
    }
    void TearDown() override
    {
        // The groups go while the player and the terrain still exist; the base TearDown takes both
        // away.
        Cmd().DiscardAllGroups();
        ZVCPSetSubGroupMaker(kzvcpSubGroupLand, {});
        Land::TearDown();
    }
    ZVCPAttackCommander& Cmd() { return mPlayer->GetCombatManager().GetAttackCommander(); }
    ZVCPAttackGroup* Launch()
    {
        // Replaces the choice of units by the four soldiers made in SetUp, so that the group does
        // not depend on how units are scored. The function holds a pointer to this fixture and
        // must not be called after it is gone.
        Cmd().GetPeers().mSelectUnits = [this](ZVCPUnitSelectionGroup& s) { s.mSelectedUnitIDs = mOwn; };
        return Cmd().CreateAttackGroup(AttackTask(40, 30), 0);
    }
    uint32_t Sum()
    {
        ESChecksum sum(false);
        Cmd().GetChecksum(sum);
        return uint32_t(sum.GetTotalChecksum());
    }
    std::vector<uint8_t> SaveAll()
    {
        std::vector<uint8_t> bytes;
        ZVArchive w = ZVArchive::Writer(bytes);
        Cmd().Visit(w, kMajor, kLandMinor);
        EXPECT_EQ(w.Result(), 0);
        return bytes;
    }
    // The checksums and land modes of the steps from..to.
    std::vector<std::pair<uint32_t, int32_t>> Run(uint32_t from, uint32_t to)
    {
        std::vector<std::pair<uint32_t, int32_t>> out;
        // The end is included, so Run(1000, 12000) gives 23 entries and entry i belongs to time
        // 1000 + 500 * i. The save test relies on this to turn an entry back into a time. The path
        // manager moves once per step, after the groups, so a search asked for in a step starts in
        // that same step.
        for (mTime = from; mTime <= to; mTime += 500) {
            Cmd().Update(mTime);
            gPathManager.Update();
            const ZVCPAttackGroup* g = Cmd().GetGroups().empty() ? nullptr : Cmd().GetGroups()[0].get();
            // A mode of -1 stands for no group or no sub-group left, so a run that disbands gives
            // a list of normal length rather than failing.
            const int32_t mode = g != nullptr && !g->GetSubGroups().empty() ? g->GetSubGroups()[0]->mMode : -1;
            out.push_back({Sum(), mode});
        }
        return out;
    }
    std::vector<uint32_t> mOwn;
};

TEST_F(LandInGroup, TheGroupsLandUnitsFormALandSubGroupThatSetsOutForTheTask)
{
    ZVCPAttackGroup* group = Launch();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetSubGroups().size(), 1u);
    const auto* land = dynamic_cast<const ZVCPASGLand*>(group->GetSubGroups()[0]);
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(land->GetMembers().size(), 4u);
    const auto steps = Run(1000, 12000);
    std::vector<int32_t> modes;
    for (const auto& [sum, mode] : steps)
        if (modes.empty() || modes.back() != mode) modes.push_back(mode);
    ASSERT_GE(modes.size(), 3u);
    EXPECT_NE(std::find(modes.begin(), modes.end(), 2000), modes.end());
    EXPECT_NE(std::find(modes.begin(), modes.end(), 2001), modes.end());
}

// A timed attack's task names only the target player (no place, not
// valid). The land sub-group does not take it (taken, it became a hold at
// home, and the group assembled and disbanded without setting out): with
// its units there it asks its group for a task, which is an attack on a
// place of the enemy that it can reach, and it sets out for it.
TEST_F(LandInGroup, ATimedAttackNamingOnlyThePlayerSetsOutForAPlaceOfTheEnemy)
{
    // The code, the place and the valid mark keep their defaults; only the player and the flag are
    // filled in.
    ZVCPAGTask timed;
    timed.mTargetPlayer = mEnemy->GetPlayerNumber();
    timed.mFlag = 1;
    Cmd().GetPeers().mSelectUnits = [this](ZVCPUnitSelectionGroup& s) { s.mSelectedUnitIDs = mOwn; };
    ZVCPAttackGroup* group = Cmd().CreateAttackGroup(timed, 0);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetSubGroups().size(), 1u);
    const ZVCPAttackSubGroup& s = *group->GetSubGroups()[0];
    EXPECT_EQ(s.mTask.mValid, 0) << "the task that names only the player is not taken";
    std::vector<int32_t> modes;
    for (const auto& [sum, mode] : Run(1000, 12000))
        if (modes.empty() || modes.back() != mode) modes.push_back(mode);
    // These checks come before s is read again. Had the group disbanded during the run, both
    // `group` and s would refer to memory that is gone.
    ASSERT_EQ(Cmd().GetGroups().size(), 1u);
    ASSERT_EQ(group->GetSubGroups().size(), 1u);
    EXPECT_EQ(s.mTask.mCode, kzvcpTaskAttackLocation);
    EXPECT_EQ(s.mTask.mValid, 1);
    EXPECT_EQ(s.mTask.mTargetPlayer, timed.mTargetPlayer);
    // The enemies stand at (38, 30), (39, 30) and (40, 30), so this accepts any of their tiles
    // without fixing which one is chosen.
    EXPECT_EQ(s.mTask.mLocation.mPoint.y, 30);
    EXPECT_GE(s.mTask.mLocation.mPoint.x, 38);
    EXPECT_LE(s.mTask.mLocation.mPoint.x, 40);
    EXPECT_EQ(Cmd().GetSubGroupMode(s.mSerial), 2u) << "the attacking role";
    EXPECT_NE(std::find(modes.begin(), modes.end(), 2000), modes.end()) << "it plans its route";
    EXPECT_EQ(std::find(modes.begin(), modes.end(), 6007), modes.end()) << "it never turns home";
}

// Without a place of the enemy (the target player has no unit on the map)
// a timed attack forms no sub-group: no group is queued and nothing is
// asked of the personnel.
TEST_F(LandInGroup, ATimedAttackWithNoPlaceOfTheEnemyFormsNoGroup)
{
    for (RTSUnit* u = mEnemy->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
        if (auto* unit = dynamic_cast<ZVComplexUnit*>(u)) unit->SetTilePosition(krtsNoTile, krtsNoTile);
    ZVCPAGTask timed;
    timed.mTargetPlayer = mEnemy->GetPlayerNumber();
    Cmd().GetPeers().mSelectUnits = [this](ZVCPUnitSelectionGroup& s) {
        s.mSelectedUnitIDs = mOwn;
        // A class is selected too, so there would be something to request if the commander got
        // that far. The count of 0 below shows that it gives up before that step.
        s.mSelectedClassIDs = {uint32_t(kSoldier)};
    };
    int requests = 0;
    Cmd().GetPeers().mRequestUnits = [&requests](const std::vector<uint32_t>&, const std::vector<uint32_t>&,
                                                 uint16_t) {
        ++requests;
        return 5u;
    };
    EXPECT_EQ(Cmd().CreateAttackGroup(timed, 0), nullptr);
    EXPECT_TRUE(Cmd().GetGroups().empty());
    EXPECT_EQ(requests, 0);
    for (uint32_t id : mOwn) EXPECT_EQ(Cmd().FindSubGroupOfUnit(dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id))), nullptr);
    // An order to go to a place needs no place of the enemy.
    ZVCPAGTask go = timed;
    go.mCode = kzvcpTaskGoTo;
    go.mLocation.mPoint = {20, 20};
    EXPECT_NE(Cmd().CreateAttackGroup(go, 0), nullptr);
}

TEST_F(LandInGroup, ASaveAtEachModeOfTheWayGoesOnAsTheUnbrokenRun)
{
    ASSERT_NE(Launch(), nullptr);
    const auto steps = Run(1000, 12000);
    // Every step whose mode is new is a save point.
    std::vector<uint32_t> savePoints;
    // Starts at 1 because each entry is compared with the one before it. A new mode at entry 4,
    // for example, gives the save time 1000 + 4 * 500 = 3000.
    for (size_t i = 1; i < steps.size(); ++i)
        if (steps[i].second != steps[i - 1].second) savePoints.push_back(1000 + uint32_t(i) * 500);
    ASSERT_FALSE(savePoints.empty());
    for (uint32_t at : savePoints) {
        SCOPED_TRACE(at);
        // Each save point is reached by playing again from a clean start, so a save does not
        // depend on the ones tried before it.
        Cmd().DiscardAllGroups();
        gPathManager.Reset();
        ASSERT_NE(Launch(), nullptr);
        Run(1000, at);
        const auto* land = dynamic_cast<const ZVCPASGLand*>(Cmd().GetGroups()[0]->GetSubGroups()[0]);
        ASSERT_NE(land, nullptr);
        const bool searching = land->IsRoutePending();
        const uint32_t atSave = Sum();
        const std::vector<uint8_t> saved = SaveAll();
        // The same commander plays on for eight steps after saving, and its results are the
        // measure. The record is then read over it, which takes it back to the time of the save.
        const auto unbroken = Run(at + 500, at + 4000);
        ZVArchive r = ZVArchive::Reader(saved.data(), saved.size());
        Cmd().Visit(r, kMajor, kLandMinor);
        ASSERT_EQ(r.Result(), 0);
        // Reading restores ids and Relink turns them back into pointers, so it has to come before
        // the checksum, the second save and any update.
        ASSERT_EQ(Cmd().Relink(), 0);
        EXPECT_EQ(Sum(), atSave);
        EXPECT_EQ(SaveAll(), saved);
        // Fetched again because the read replaced the groups, and the earlier pointer refers to
        // one that no longer exists.
        land = dynamic_cast<const ZVCPASGLand*>(Cmd().GetGroups()[0]->GetSubGroups()[0]);
        ASSERT_NE(land, nullptr);
        EXPECT_EQ(land->mRouteWasPending, searching ? 1 : 0);
        const auto again = Run(at + 500, at + 4000);
        // Minor 51 is older than the record that names a running search, so the search is lost and
        // asked for again. The steps then differ from the unbroken run, and just the last mode is
        // compared. Without a search, every checksum and mode must match.
        if (searching) {
            // The route is asked for again: the group sets out all the same.
            EXPECT_EQ(again.back().second, 2001) << "search at the save";
        } else {
            EXPECT_EQ(again, unbroken);
        }
    }
}

} // namespace
} // namespace tactics
