/*
 * Checks the move goal both on its own and in a unit's goal queue: its saved body, checksum,
 * starting state, script conditions, order comparison, copy and text output. The fixture builds a
 * soldier and a plane class with one upgrade each, and points the global unit services and state
 * handler at functions in this namespace. What Begin does is seen through the state codes that
 * RecordState collects. These globals outlive a single test, so SetUp fills them and TearDown puts
 * them back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/tests/TestGoals.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/tests/TestUnits.h"

namespace {

constexpr float kPi = 3.14159265f;

// Holds borrowed pointers into the fixture's mUpgrades, keyed by class id. TearDown clears this
// map before it destroys the upgrades, so LookUp cannot return a dangling one.
std::map<int32_t, ZVUnitClassUpgrade*> gUpgrades;
// Stands in for the upgrade service and ignores the player, so an upgrade depends on the class id
// alone. An id that MakeClass never registered gives null.
ZVUnitClassUpgrade* LookUp(RTSPlayer*, int32_t classId)
{
    auto it = gUpgrades.find(classId);
    return it != gUpgrades.end() ? it->second : nullptr;
}

std::vector<int32_t> gHandled;
// Runs in place of the real state handling: it notes the code and leaves the unit alone, so a
// state set by a goal leads to no further action here.
void RecordState(ZVComplexUnit& unit) { gHandled.push_back(unit.GetStateCode()); }

// Owns the classes, upgrades, player and units of one test. Units from Make are released in
// TearDown, while goals handed to AssignGoal or AppendGoal are not deleted by the tests.
class MoveGoal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVGetSimulationClock() = ZVSimulationClock();
        // The lookup is installed before MakeClass and Make run, so that it is in place by the
        // time a unit is created.
        ZVGetUnitServices().mGetUpgrade = LookUp;
        ZVUGLocation::Register();
        ZVComplexUnit::SetStateHandler(&RecordState);
        gHandled.clear();
        mSoldier = MakeClass(100, 5, "Soldier");
        mPlane = MakeClass(700, 3, "Plane");
        mPlayer = std::make_unique<TestPlayer>(UWideString("p"), 1);
    }
    void TearDown() override
    {
        // Units go first, while the player, upgrades, classes and services they were created with
        // still exist. The live count of 0 then shows that no test kept an extra reference to a
        // unit.
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
        EXPECT_EQ(ZVComplexUnit::GetLiveUnits().size(), 0u);
        ZVComplexUnit::SetStateHandler(nullptr);
        ZVGetMoveGoalHooks() = ZVMoveGoalHooks();
        ZVGetUnitServices() = ZVUnitServices();
        gUpgrades.clear();
        mUpgrades.clear();
        // The classes are dropped last because each upgrade was constructed from a reference to
        // its class.
        for (ZVUnitClass* c : {mSoldier, mPlane}) c->Dereference();
    }
    // Returns a class whose reference the fixture must drop, so a new class also has to be added
    // to the list in TearDown. The upgrade repeats the 100 hit points of the class, and a second
    // call with the same id would replace the entry that LookUp finds.
    ZVUnitClass* MakeClass(int32_t id, int32_t kind, const char* name)
    {
        ZVTableRecord record = MakeClassRecord(id, kind, name);
        ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
        c->mMaxHitPoints = 100;
        mUpgrades.push_back(std::make_unique<ZVUnitClassUpgrade>(*c));
        mUpgrades.back()->mMaxHitPoints = 100;
        gUpgrades[id] = mUpgrades.back().get();
        return c;
    }
    // The returned unit is borrowed: mUnits keeps it for the release in TearDown, so a test must
    // not release it itself. The yaw is in radians.
    ZVComplexUnit* Make(ZVUnitClass* c, float x, float y, float yaw = 0.0f)
    {
        GETransformation t;
        t.SetOrientationYPR(yaw, 0.0f, 0.0f);
        t.SetPosition(x, y, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, t, mPlayer.get(), ZVComplexUnit::GetGoalQueueCountFor(c));
        mUnits.push_back(u);
        return u;
    }
    // Gives a commanded goal with yaw 0.5 and no auto waypoint, group path state, range or
    // retaliation flag. With forced false it is an attack move. The caller owns the result until
    // it is passed to a unit.
    static ZVUGLocation* Goal(float x, float y, bool face = false, bool patrol = false, bool forced = true)
    {
        return new ZVUGLocation(x, y, 0.0f, true, forced, face, 0.5f, false, 0, patrol, false, false);
    }

    FixtureSources mSources;
    std::vector<std::unique_ptr<ZVUnitClassUpgrade>> mUpgrades;
    std::unique_ptr<TestPlayer> mPlayer;
    std::vector<ZVComplexUnit*> mUnits;
    ZVUnitClass* mSoldier = nullptr;
    ZVUnitClass* mPlane = nullptr;
};

// Saves in the layout of the given version and returns the raw bytes. A failed save is reported
// here, but the bytes written so far are still returned.
std::vector<uint8_t> SaveBody(ZVUGLocation& goal, uint32_t major, uint32_t minor)
{
    std::vector<uint8_t> bytes;
    ZVArchive out = ZVArchive::Writer(bytes);
    EXPECT_EQ(goal.Save(major, minor, out), 0);
    return bytes;
}

} // namespace

TEST_F(MoveGoal, SavedBodyRoundTripsAndOlderGamesLackTheRetaliationByte)
{
    ZVUGLocation goal(3.5f, -2.25f, 0.75f, true, true, true, 1.25f, true, 1, true, true, true);
    goal.mUseGroupMovement = 1;
    const std::vector<uint8_t> current = SaveBody(goal, 2, 26);
    // The sum is 42 bytes. The last two are the retaliation byte and then the group path state,
    // which is why the cases below can imitate older games by cutting the end off.
    EXPECT_EQ(current.size(), 18u + 12u + 1u + 4u + 7u);

    // Games from 2.26 on keep the group path state; older ones end before
    // it (restored as 0), and those before 2.6 before the retaliation byte.
    struct Case {
        uint32_t major, minor;
        size_t bytes;
        uint8_t retaliation, groupPathState;
    };
    // Version 3.0 is there because its minor number is below 26: the major number has to be
    // compared first, or the group path state would be dropped. The lengths come to 42 bytes for
    // 2.26 and 3.0, 41 for 2.25 and 2.6, and 40 for 2.5.
    for (const Case c : {Case{2, 26, current.size(), 1, 1}, Case{3, 0, current.size(), 1, 1},
                         Case{2, 25, current.size() - 1, 1, 0}, Case{2, 6, current.size() - 1, 1, 0},
                         Case{2, 5, current.size() - 2, 0, 0}}) {
        ZVUnitGoal* made = CreateUnitGoal(kzvGoalLocation);
        ASSERT_NE(made, nullptr);
        auto* loaded = static_cast<ZVUGLocation*>(made);
        ZVArchive in = ZVArchive::Reader(current.data(), c.bytes);
        EXPECT_EQ(loaded->Load(c.major, c.minor, in), 0) << c.major << "." << c.minor;
        // Load must use up exactly the bytes of its version. Reading too few would shift whatever
        // follows the goal in a saved game.
        EXPECT_EQ(in.GetPosition(), c.bytes);
        EXPECT_EQ(loaded->mPoint.GetX(), 3.5f);
        EXPECT_EQ(loaded->mPoint.GetZ(), 0.75f);
        EXPECT_EQ(loaded->mYaw, 1.25f);
        EXPECT_EQ(loaded->mIsMovingIntoRange, 1);
        EXPECT_EQ(loaded->mUseGroupMovement, 1);
        EXPECT_EQ(loaded->mIsRetaliation, c.retaliation);
        EXPECT_EQ(loaded->mGroupPathState, c.groupPathState) << c.major << "." << c.minor;
        EXPECT_EQ(loaded->GetSerial(), goal.GetSerial());
        delete made;
    }
    // Each shorter body, from 0 to 41 bytes, must be refused as 2.26. The 41 bytes that are
    // complete for 2.25 fail here because the version promises one more.
    for (size_t cut = 0; cut < current.size(); ++cut) {
        ZVUGLocation scratch;
        ZVArchive in = ZVArchive::Reader(current.data(), cut);
        EXPECT_NE(scratch.Load(2, 26, in), 0) << cut;
    }
}

TEST_F(MoveGoal, ChecksumCountsFlagsThatAreOneAndTheGroupPathState)
{
    ZVUGLocation plain(1.0f, 2.0f, 0.0f, true, false, false, 0.0f, false, 0, false, false, false);
    const uint32_t base = plain.GetChecksum();
    // The coordinates enter as their raw float bits: 1.0 is 0x3F800000, 2.0 is 0x40000000 and 0.0
    // adds nothing. The commanded flag is set here and adds nothing either.
    EXPECT_EQ(base, 0x3F800000u + 0x40000000u);

    ZVUGLocation flagged(1.0f, 2.0f, 0.0f, true, true, true, 0.0f, true, 2, true, true, true);
    flagged.mUseGroupMovement = 1;
    // Seven flags at 1 give 7: forced, facing, auto waypoint, patrol, moving into range,
    // retaliation and group movement. The group path state is added by value, here 2.
    EXPECT_EQ(flagged.GetChecksum(), base + 7u + 2u);
    // A byte that is set but not 1 does not count.
    flagged.mIsPatrol = 2;
    EXPECT_EQ(flagged.GetChecksum(), base + 6u + 2u);
}

// The short cut needs a ground unit, equal coordinates and no patrol flag. Facing then decides
// whether the unit idles or turns.
TEST_F(MoveGoal, BeginShortCutsOnlyAUnitStandingExactlyOnThePoint)
{
    struct Case {
        const char* name;
        bool plane;
        float dx;
        bool face, patrol;
        int32_t state;
    };
    const Case cases[] = {
        {"on the point", false, 0.0f, false, false, kzvStateIdle},
        {"on the point, facing", false, 0.0f, true, false, kzvStateTurnToUnitFacing},
        {"a ten-thousandth away", false, 0.0001f, false, false, kzvStatePrepareToMove},
        {"patrol point", false, 0.0f, false, true, kzvStatePrepareToMove},
        {"aircraft", true, 0.0f, false, false, kzvStatePrepareToMove},
    };
    for (const Case& c : cases) {
        ZVComplexUnit* u = Make(c.plane ? mPlane : mSoldier, 4.0f, 5.0f);
        std::unique_ptr<ZVUGLocation> goal(Goal(4.0f + c.dx, 5.0f, c.face, c.patrol));
        // Cleared after Make, so that the single expected entry can only come from Begin.
        gHandled.clear();
        goal->Begin(u);
        EXPECT_EQ(gHandled, std::vector<int32_t>{c.state}) << c.name;
    }
}

TEST_F(MoveGoal, AnAttackMoveResetsTheTargetSearchAndAForcedMoveDoesNot)
{
    // Static so that the hook needs no capture. It keeps its value if the test is repeated in one
    // process, hence the reset on the next line.
    static int resets;
    resets = 0;
    ZVGetMoveGoalHooks().mResetTargetSearch = [](ZVComplexUnit*) { ++resets; };
    ZVComplexUnit* u = Make(mSoldier, 1.0f, 1.0f);
    std::unique_ptr<ZVUGLocation> forced(Goal(3.0f, 3.0f, false, false, true));
    std::unique_ptr<ZVUGLocation> attackMove(Goal(3.0f, 3.0f, false, false, false));
    std::unique_ptr<ZVUGLocation> atPoint(Goal(1.0f, 1.0f, false, false, false));
    forced->Begin(u);
    EXPECT_EQ(resets, 0);
    attackMove->Begin(u);
    EXPECT_EQ(resets, 1);
    // This is an attack move too, but the unit already stands on (1, 1), so Begin takes the short
    // cut and the count stays at 1.
    atPoint->Begin(u);
    EXPECT_EQ(resets, 1);
}

TEST_F(MoveGoal, FacingConditionsWrapAndIncludeOneDegree)
{
    struct Case {
        float goalYaw, unitYaw;
        bool done;
    };
    // One degree is about 0.01745 radians, so a difference of 0.0170 passes on either side and
    // 0.0180 fails. In the first case the plain difference is about 6.281, and it passes only
    // after wrapping.
    const Case cases[] = {
        {kPi - 0.001f, -kPi + 0.001f, true},  // wraps to about -0.002
        {0.5f, 0.5f + 0.0170f, true},
        {0.5f, 0.5f - 0.0170f, true},
        {0.5f, 0.5f + 0.0180f, false},
        {-1.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        ZVComplexUnit* u = Make(mSoldier, 2.0f, 2.0f, c.unitYaw);
        ZVUGLocation goal(2.0f, 2.0f, 0.0f, true, true, true, c.goalYaw, false, 0, false, false, false);
        EXPECT_EQ(ZVUGLocation::HasCompletedFacing(u, &goal), c.done) << c.goalYaw << " " << c.unitYaw;
        // Without the facing flag the condition holds at once, even for the last case, where the
        // yaws are 2 radians apart.
        goal.mShouldFace = 0;
        EXPECT_TRUE(ZVUGLocation::HasCompletedFacing(u, &goal));
    }
}

TEST_F(MoveGoal, FacingIsNotRequiredWithoutTheFlagOrWithMoreToDo)
{
    ZVComplexUnit* u = Make(mSoldier, 2.0f, 2.0f);
    ZVUGLocation* facing = Goal(5.0f, 5.0f, true);
    u->AssignGoal(facing, false, 0);
    EXPECT_FALSE(ZVUGLocation::IsFacingNotRequired(u, facing));
    // A goal waiting behind this one makes the final facing pointless, so the condition turns true
    // although the flag is still set.
    u->AppendGoal(Goal(6.0f, 6.0f), 0);
    EXPECT_TRUE(ZVUGLocation::IsFacingNotRequired(u, facing));
    facing->mShouldFace = 0;
    EXPECT_TRUE(ZVUGLocation::IsFacingNotRequired(u, facing));
    // The move goal answers the script's condition codes.
    EXPECT_EQ(facing->GetConditionTest(kzvStateUnitFacingNotRequired), &ZVUGLocation::IsFacingNotRequired);
    EXPECT_EQ(facing->GetConditionTest(kzvConditionCompletedUnitFacing), &ZVUGLocation::HasCompletedFacing);
    EXPECT_EQ(facing->GetConditionTest(kzvConditionHasMovedIntoAttackRange), &ZVUGLocation::HasMovedIntoAttackRange);
}

TEST_F(MoveGoal, MovedIntoRangeWithoutAnAttackBehindIsTrue)
{
    ZVComplexUnit* u = Make(mSoldier, 2.0f, 2.0f);
    auto* intoRange = new ZVUGLocation(5.0f, 5.0f, 0.0f, false, true, false, 0.0f, false, 0, false, true, false);
    u->AssignGoal(intoRange, false, 0);
    // Alone in the queue: false.
    EXPECT_FALSE(ZVUGLocation::HasMovedIntoAttackRange(u, intoRange));
    // The goal behind is another move, not an attack, and that is enough for true. The flag on the
    // front goal is needed as well, as the last check shows.
    u->AppendGoal(Goal(9.0f, 9.0f), 0);
    EXPECT_TRUE(ZVUGLocation::HasMovedIntoAttackRange(u, intoRange));
    intoRange->mIsMovingIntoRange = 0;
    EXPECT_FALSE(ZVUGLocation::HasMovedIntoAttackRange(u, intoRange));
}

TEST_F(MoveGoal, SameOrderByGroupOrByEqualPoints)
{
    // A group is identified by the address of the map's value, not by the number stored. Two units
    // that both hold 1 are therefore in different groups, and map entries keep their address when
    // others are added.
    static std::map<const ZVComplexUnit*, int> groups;
    groups.clear();
    ZVGetMoveGoalHooks().mGroupOf = [](const ZVComplexUnit* u) -> const void* {
        auto it = groups.find(u);
        return it == groups.end() ? nullptr : &it->second;
    };
    ZVComplexUnit* a = Make(mSoldier, 1.0f, 1.0f);
    ZVComplexUnit* b = Make(mSoldier, 2.0f, 1.0f);
    std::unique_ptr<ZVUGLocation> here(Goal(5.0f, 5.0f)), there(Goal(7.0f, 5.0f)), same(Goal(5.0f, 5.0f));
    TestGoal other(kzvGoalAttackUnit);
    // A goal of another type is never the same order, whatever the units are.
    EXPECT_FALSE(here->IsSameAs(a, b, &other));
    EXPECT_FALSE(here->IsSameAs(a, b, there.get()));
    EXPECT_TRUE(here->IsSameAs(a, b, same.get()));
    groups[a] = 1;
    EXPECT_FALSE(here->IsSameAs(a, b, same.get())); // only one of them in a group
    groups[b] = 1;
    auto itA = groups.find(a), itB = groups.find(b);
    ASSERT_NE(&itA->second, &itB->second); // two different groups
    // Units in two different groups get no match here, with points (5, 5) and (7, 5).
    EXPECT_FALSE(here->IsSameAs(a, b, there.get()));
    // One unit with itself compares points even inside a group.
    EXPECT_FALSE(here->IsSameAs(a, a, there.get()));
    EXPECT_TRUE(here->IsSameAs(a, a, same.get()));
}

TEST_F(MoveGoal, SameGroupMembersShareTheOrderWhateverTheirPoints)
{
    static int group;
    // Each unit gets the same address and so the same group. The points (5, 5) and (7, 5) differ,
    // yet the order counts as shared.
    ZVGetMoveGoalHooks().mGroupOf = [](const ZVComplexUnit*) -> const void* { return &group; };
    ZVComplexUnit* a = Make(mSoldier, 1.0f, 1.0f);
    ZVComplexUnit* b = Make(mSoldier, 2.0f, 1.0f);
    std::unique_ptr<ZVUGLocation> here(Goal(5.0f, 5.0f)), there(Goal(7.0f, 5.0f));
    EXPECT_TRUE(here->IsSameAs(a, b, there.get()));
}

TEST_F(MoveGoal, CloneKeepsEverythingAndDumpAndTextsFollowTheFields)
{
    ZVUGLocation goal(1.5f, 2.5f, 0.0f, true, false, true, 0.25f, true, 1, true, true, true);
    goal.mUseGroupMovement = 1;
    std::unique_ptr<ZVUnitGoal> copy(goal.Clone());
    auto* c = static_cast<ZVUGLocation*>(copy.get());
    // Equal checksums cover the position, the counted flags and the group path state in one
    // comparison. The commanded flag is not part of the sum, so it is checked separately.
    EXPECT_EQ(c->GetChecksum(), goal.GetChecksum());
    EXPECT_TRUE(c->IsCommanded());

    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    goal.DumpOOSInformation(out);
    // The stream must be closed before text and size are read, since open_memstream settles them
    // on flush or close. The buffer then belongs to the caller and is freed below.
    std::fclose(out);
    EXPECT_EQ(std::string(text, size),
              "OUT OF SYNCH DUMP:  ZVUGLocation - Location is (1.500000, 2.500000, 0.000000)\n"
              "OUT OF SYNCH DUMP:  ZVUGLocation - Yaw is 0.250000\n"
              "OUT OF SYNCH DUMP:  ZVUGLocation - Forced Move Flag is 0\n"
              "OUT OF SYNCH DUMP:  ZVUGLocation - Should Face Flag is 1\n"
              "OUT OF SYNCH DUMP:  ZVUGLocation - Is Auto Waypoint Flag is 1\n"
              "OUT OF SYNCH DUMP:  ZVUGLocation - Use Group Movement Flag is 1\n"
              "OUT OF SYNCH DUMP:  ZVUGLocation - Group Path State is 1\n"
              "OUT OF SYNCH DUMP:  ZVUGLocation - Is A Patrol Goal Flag is 1\n"
              "OUT OF SYNCH DUMP:  ZVUGLocation - Is A Retaliation Goal Flag is 1\n");
    std::free(text);

    UWideString shortText, longText;
    goal.AppendShortDescription(shortText);
    goal.AppendDescription(longText);
    // The texts round coordinates to two decimals where the dump prints six. The forced flag
    // appears inverted in the long text: 0 in the dump is AttackMove:true here.
    EXPECT_STREQ(static_cast<const char*>(shortText), "loc 1.50,2.50,0.00:auto(1) pat(1) mvRng(1), retal(1)");
    EXPECT_STREQ(static_cast<const char*>(longText), "Location: 1.50,2.50,0.00\nAutoWaypoint:true\nYaw:0.2500\nAttackMove:true\n"
                                       "ShouldFace:true\nPatrol:true\nMovingIntoRange:true:Retaliate:true\n");
}
