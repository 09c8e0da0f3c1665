/*
 * Checks what the build, calamity, save and band-select actions send or call when a gesture
 * reaches them. A test arms an action and its stub callbacks, calls the gesture, runs Pass() and
 * then reads the messages in the fixture's sent list. An action with a message still waiting drops
 * a further request, so tests run a pass between requests that should both go out and leave it out
 * to prove the drop. Refusals are seen as an empty list, with the reason in the recorded events or
 * in a false return value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "halvenmoor/uishell/ZVAMouseClick.h"
#include "halvenmoor/uishell/ZVGameActions.h"
#include "halvenmoor/uishell/tests/ZVClickSceneFixture.h"

using namespace clicktest;

namespace {

// Owns the reference that comes with new and gives it up through Dereference instead of deleting,
// because actions are reference counted. Do not copy a Held: both copies would give up the same
// single reference.
template <class A> struct Held {
    A* action = new A;
    ~Held() { action->Dereference(); }
    A* operator->() { return action; }
};

// Building placement.

class BuildTest : public ClickFixture {
protected:
    // The rule callbacks read the fixture's members when they are called, so a test can change
    // allowed, failure or side between two placements without installing them again.
    void SetUp() override
    {
        ClickFixture::SetUp();
        build->mClassID = 77;
        auto& rules = build->GetRules();
        rules.mLocalPlayer = 3;
        rules.canPlace = [this](uint32_t, uint32_t& code, UWideString&) {
            code = failure;
            return allowed;
        };
        rules.footprint = [this](uint32_t) { return side; };
        rules.unitForAbility = [this](uint32_t) { return abilityUnit; };
        rules.addEvent = [this](uint32_t type, const UWideString&, uint32_t text, uint32_t unit) {
            events.push_back({type, text, unit});
        };
    }
    Held<ZVABuild> build;
    bool allowed = true;
    // With abilityUnit at 0xFFFFFFFF no selected unit offers the building; any other value is the
    // unit that the refusal event names.
    uint32_t failure = 0, side = 1, abilityUnit = 0xFFFFFFFFu;
    struct Event {
        uint32_t type, text, unit;
    };
    std::vector<Event> events;
};

// The corner is the point less half the side, rounded down: side 3 gives 10 - 1 = 9 and side 5
// gives 10 - 2 = 8. Side 0 shifts nothing, just like side 1.
TEST_F(BuildTest, AFootprintIsPlacedByItsCornerAndTwoPlacementsInOnePassSendOne)
{
    const struct {
        uint32_t side;
        float sentAt;
    } cases[] = {{1, 10}, {2, 9}, {3, 9}, {4, 8}, {5, 8}, {0, 10}};
    const float point[2] = {10, 10};
    for (const auto& c : cases) {
        side = c.side;
        sent.clear();
        build->BuildUnitAt(point, 1.5f);
        build->BuildUnitAt(point, 0.0f); // dropped: one is pending
        Pass();
        ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtBuildUnit}) << c.side;
        const auto& m = sent[0].As<ZVMBuildUnit>();
        EXPECT_EQ(m.mX, c.sentAt) << c.side;
        EXPECT_EQ(m.mY, c.sentAt) << c.side;
        EXPECT_EQ(m.mNodeID, 77u);
        // The dropped call passed yaw 0, so 1.5 shows that the first request was kept and not
        // overwritten by the second.
        EXPECT_EQ(m.mYaw, 1.5f);
    }
}

TEST_F(BuildTest, RefusalsTellThePlayerOnlyWhereTheyShould)
{
    allowed = false;
    const float a[2] = {1, 1}, b[2] = {4, 1};
    // A refused building says why only when a selected unit offers it.
    failure = 3;
    build->BuildUnitAt(a, 0);
    EXPECT_TRUE(events.empty());
    // The same refusal with code 3 is now reported, as event type 13 for unit 42; the only
    // difference from the silent call is that a unit offers the building.
    abilityUnit = 42;
    build->BuildUnitAt(a, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, 13u);
    EXPECT_EQ(events[0].unit, 42u);
    // A refused wall names text 10042; a refused gate says nothing.
    failure = 8;
    build->BuildWallAt(a, b);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].type, 14u);
    EXPECT_EQ(events[1].text, 10042u);
    build->BuildGateAt(a, 7);
    EXPECT_EQ(events.size(), 2u);
    // The pass shows that the refused requests left nothing behind to be sent later.
    Pass();
    EXPECT_TRUE(sent.empty());

    // Codes 0 and 9 both fall to type 8, the general answer. Take care with the number 8, which is
    // also a code of its own and gives type 14.
    for (auto [code, type] : {std::pair{2u, 9u}, {3u, 13u}, {4u, 12u}, {5u, 10u}, {8u, 14u}, {0u, 8u}, {9u, 8u}})
        EXPECT_EQ(ZVPlacementEventType(code), type) << code;
}

TEST_F(BuildTest, WallsAndGatesCarryTheLocalPlayer)
{
    const float a[2] = {1, 2}, b[2] = {6, 2};
    build->BuildWallAt(a, b);
    // Each request gets its own pass, so the gate does not meet a wall message that is still
    // pending.
    Pass();
    build->BuildGateAt(b, 12);
    Pass();
    ASSERT_EQ(Types(), (std::vector<uint8_t>{kzvmtBuildWall, kzvmtBuildGate}));
    const auto& wall = sent[0].As<ZVMBuildWall>();
    EXPECT_EQ(wall.mStartX, 1.0f);
    EXPECT_EQ(wall.mEndX, 6.0f);
    // The 3 comes from mLocalPlayer in the rules set by SetUp; the calls themselves name no
    // player.
    EXPECT_EQ(wall.mPlayerNumber, 3u);
    const auto& gate = sent[1].As<ZVMBuildGate>();
    EXPECT_EQ(gate.mWallLineID, 12u);
    EXPECT_EQ(gate.mPlayerNumber, 3u);
}

// Calamities.

struct Cursor : ZVCalamityCursor {
    // The answers are chosen to be recognisable: a pointer of 100 plus the state shows both that
    // the cursor was asked and which state it was given.
    bool IsValidTarget(uint32_t a, uint32_t) const override { return a < 10; }
    uint32_t GetPointer(uint32_t state) const override { return 100 + state; }
    float GetRadius() const override { return 4; }
};

// Differs from Cursor only in asking for a unit, so a changed target or point in a message comes
// from that answer alone.
struct UnitCursor : Cursor {
    bool TakesTargetUnit() const override { return true; }
};

// Runs one action through a row of casts, so the state left by each cast matters to the next one.
TEST_F(ClickFixture, ACastNeedsALivingCasterAndDisarmsAfterItIsSent)
{
    Held<ZVACalamity> cast;
    Cursor cursor;
    // Casters 5 and 6 live and 9 does not. The class numbers differ because class 1463 attacks the
    // target where class 300 casts.
    std::map<uint32_t, uint32_t> living{{5, 300}, {6, 1463}};
    cast->livingUnitClass = [&](uint32_t id, uint32_t& classID) {
        auto it = living.find(id);
        if (it == living.end()) return false;
        classID = it->second;
        return true;
    };
    EXPECT_EQ(cast->GetMousePointer(0), 13u); // no cursor
    EXPECT_FALSE(cast->IsValidTarget(1, 1));
    cast->mCursor = &cursor;
    cast->mCalamityID = 55;
    EXPECT_EQ(cast->GetMousePointer(1), 101u);
    // State 4 gives 45 and not the cursor's 104, so the action answers this state itself.
    EXPECT_EQ(cast->GetMousePointer(4), 45u);
    EXPECT_TRUE(cast->IsValidTarget(1, 1));
    EXPECT_EQ(cast->GetAreaRadius(), 4.0f);

    // A caster that died: no message.
    cast->SetCaster(9);
    cast->CastAt(1, 2, 3, 0);
    Pass();
    EXPECT_TRUE(sent.empty());

    // The refused cast left the cursor and the calamity armed; the same pair serves caster 5
    // without being set again.
    cast->SetCaster(5);
    cast->CastAt(1, 2, 3, 0);
    Pass();
    ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtCastCalamity});
    const auto& m = sent[0].As<ZVMCastCalamity>();
    EXPECT_EQ(m.mCasterID, 5u);
    EXPECT_EQ(m.mNodeID, 55u);
    EXPECT_EQ(m.mPoint[2], 3.0f);
    // A sent cast clears the cursor and the calamity ID, so both have to be set before the next
    // power is cast.
    EXPECT_EQ(cast->mCursor, nullptr);
    EXPECT_EQ(cast->mCalamityID, kzvNoTechnologyID);

    // No caster stored: the player casts a power of its own.
    cast->mCursor = &cursor;
    cast->mCalamityID = 56;
    // This ID is not in the living map either, yet the message goes out: the check for life
    // applies only to a stored caster.
    cast->SetCaster(0xFFFFFFFFu);
    cast->CastAt(4, 5, 6, 0);
    Pass();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].As<ZVMCastCalamity>().mCasterID, 0xFFFFFFFFu);
    EXPECT_EQ(sent[1].As<ZVMCastCalamity>().mNodeID, 56u);

    // A cursor that takes a target unit aims at the unit under the mouse
    // and its position; the attacking caster class attacks it.
    UnitCursor aimed;
    ZVClickUnit under;
    under.mID = 77;
    under.mX = 8.0f;
    under.mY = 9.0f;
    under.mZ = 1.0f;
    scene.target = under;
    cast->mCursor = &aimed;
    cast->SetCaster(5);
    cast->CastAt(1, 2, 3, 0);
    Pass();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].As<ZVMCastCalamity>().mTargetID, 77u);
    // The point is the unit's position, 8 and not the 1 passed to CastAt, so the cast lands on the
    // unit and not where the ground was hit.
    EXPECT_EQ(sent[2].As<ZVMCastCalamity>().mPoint[0], 8.0f);
    EXPECT_EQ(sent[2].As<ZVMCastCalamity>().mPoint[2], 1.0f);
    cast->mCursor = &cursor;
    cast->CastAt(1, 2, 3, 0);
    Pass();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[3].As<ZVMCastCalamity>().mTargetID, 0xFFFFFFFFu) << "a cursor of the ground takes no unit";
    cast->mCursor = &aimed;
    // Caster 6 has class 1463, so the same cursor and target now produce an attack message instead
    // of a cast.
    cast->SetCaster(6);
    cast->CastAt(0, 0, 0, 0);
    Pass();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[4].As<ZVMAttackUnit>().mTargetID, 77u);
}

// A unit calamity aimed only at targetable units does not take an
// untargetable unit under the mouse (the cast goes to the point with no
// target); the other unit calamities take it.
TEST_F(ClickFixture, ACastThatLeavesOutUntargetableUnitsAimsPastThem)
{
    struct TargetableOnly : UnitCursor {
        bool LeavesOutUntargetable() const override { return true; }
    };
    Held<ZVACalamity> cast;
    cast->livingUnitClass = [](uint32_t, uint32_t& classID) {
        classID = 300;
        return true;
    };
    UnitCursor any;
    TargetableOnly targetable;
    struct Case {
        const char* what;
        ZVCalamityCursor* cursor;
        bool unitTargetable;
        uint32_t targetID;
        float x;
    };
    // The unit stands at x 8 and the cast is made at x 1, so the x in the message shows whether
    // the unit was taken or passed over.
    const Case cases[] = {
        {"takes an untargetable unit", &any, false, 77, 8.0f},
        {"leaves the untargetable unit out", &targetable, false, 0xFFFFFFFFu, 1.0f},
        {"takes a targetable unit", &targetable, true, 77, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        ZVClickUnit under;
        under.mID = 77;
        under.mX = 8.0f;
        under.mIsValidTargetClass = c.unitTargetable;
        scene.target = under;
        // The cast of the previous round disarmed the action, so the cursor and the ID are set
        // again for each case.
        cast->mCursor = c.cursor;
        cast->mCalamityID = 55;
        cast->SetCaster(5);
        cast->CastAt(1, 2, 3, 0);
        Pass();
        ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtCastCalamity});
        EXPECT_EQ(sent[0].As<ZVMCastCalamity>().mTargetID, c.targetID);
        EXPECT_EQ(sent[0].As<ZVMCastCalamity>().mPoint[0], c.x);
    }
}

// A cast at a screen point lands on the ground under it; without ground,
// a cursor or while a message waits nothing is cast.
TEST_F(ClickFixture, ACastAtAScreenPointTakesTheGroundUnderIt)
{
    Held<ZVACalamity> cast;
    Cursor cursor;
    cast->livingUnitClass = [](uint32_t, uint32_t& classID) {
        classID = 300;
        return true;
    };
    bool ground = true;
    // Screen points are divided by ten, so (40, 60) becomes (4, 6). The coordinates are written
    // even when ground is false; only the return value says whether they count.
    cast->groundUnder = [&](const GE2DPoint& p, float& x, float& y, float& z) {
        x = p.GetX() / 10.0f;
        y = p.GetY() / 10.0f;
        z = 1.5f;
        return ground;
    };
    cast->SetCaster(5);
    cast->mCalamityID = 55;
    EXPECT_FALSE(cast->CastAtScreenPoint(GE2DPoint(40, 60), 1)) << "no cursor";
    cast->mCursor = &cursor;
    ground = false;
    EXPECT_FALSE(cast->CastAtScreenPoint(GE2DPoint(40, 60), 1)) << "no ground";
    Pass();
    EXPECT_TRUE(sent.empty());
    // Neither refusal cleared the armed state, so making the ground available is enough for the
    // next cast to succeed.
    ground = true;
    EXPECT_TRUE(cast->CastAtScreenPoint(GE2DPoint(40, 60), 1));
    // Had this second cast replaced the waiting one, the message would carry (8, 9) and not the
    // (4, 6) checked below.
    EXPECT_FALSE(cast->CastAtScreenPoint(GE2DPoint(80, 90), 1)) << "a message waits";
    Pass();
    ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtCastCalamity});
    const auto& m = sent[0].As<ZVMCastCalamity>();
    EXPECT_FLOAT_EQ(m.mPoint[0], 4.0f);
    EXPECT_FLOAT_EQ(m.mPoint[1], 6.0f);
    EXPECT_FLOAT_EQ(m.mPoint[2], 1.5f);
}

// Saving.

TEST_F(ClickFixture, AFailedSaveKeepsTheScreenAndShowsTheError)
{
    // Result 0 is success and closes the screen; 5 is an example of any failure, which must not
    // close it.
    for (long result : {0L, 5L}) {
        std::vector<std::string> log;
        auto* save = new ZVASaveGame(UWideString("a.sav"), UWideString("desc"), false);
        save->save = [&](const UWideString& name, const UWideString&, bool) {
            log.push_back(static_cast<const char*>(name));
            return result;
        };
        save->closeScreen = [&] { log.push_back("close"); };
        save->showError = [&] { log.push_back("error"); };
        // The local reference is given up before the pass that runs the save, so the queue has to
        // hold one of its own.
        ZVActionQueue::Add(save);
        save->Dereference();
        Pass();
        EXPECT_EQ(log, (std::vector<std::string>{"a.sav", result == 0 ? "close" : "error"}));
    }
}

// Band selection.

TEST_F(ClickFixture, BandGesturesFollowTheModifiersAndTheClassFilter)
{
    scene.inBand = {(1u << 24) | 3, (1u << 24) | 4};
    scene.enemiesInBand = {(2u << 24) | 9};
    const float band[4] = {10, 10, 50, 40};
    // Modifier 2 attacks when attack is set. Otherwise it gathers under filter 2048 and toggles
    // under filter 12. Modifier 1 adds to the selection, and a plain band under filter 12 sets
    // keep.
    const struct {
        uint32_t modifiers, filter;
        bool attack;
        uint8_t type, keep, gather;
    } cases[] = {
        {2, 2048, true, kzvmtAttackUnits, 0, 0},
        {3, 2048, true, kzvmtAttackUnits, 0, 0},
        {0, 2048, true, kzvmtSelectUnits, 0, 0},
        {0, 2048, false, kzvmtSelectUnits, 0, 0},
        {2, 2048, false, kzvmtSelectUnits, 0, 1},
        {3, 2048, false, kzvmtAddUnitsToSelectedGroup, 0, 1},
        {1, 2048, false, kzvmtAddUnitsToSelectedGroup, 0, 0},
        {0, 12, false, kzvmtSelectUnits, 1, 0},
        {2, 12, false, kzvmtAddAndRemoveUnitsFromSelectedGroup, 0, 0},
        {1, 12, false, kzvmtAddUnitsToSelectedGroup, 0, 0},
        {4, 12, false, kzvmtSelectUnits, 1, 0},
        {0, 0xFFFFFFFF, false, kzvmtSelectUnits, 0, 0},
    };
    Held<ZVALasso> lasso;
    for (const auto& c : cases) {
        sent.clear();
        lasso->ApplyBandSelection(band, nullptr, c.modifiers, c.filter, 0, c.attack, 1);
        lasso->ApplyBandSelection(band, nullptr, 0, 2048, 0, false, 0); // dropped while pending
        Pass();
        ASSERT_EQ(Types(), std::vector<uint8_t>{c.type}) << c.modifiers << " " << c.filter;
        if (c.type == kzvmtAttackUnits) {
            const auto& m = sent[0].As<ZVMAttackUnits>();
            EXPECT_EQ(m.mCount, 1u);
            EXPECT_EQ(m.mTargets[0], scene.enemiesInBand[0]);
            // Bit 1 of the modifiers queues the attack: 3 & 1 is 1, while 2 & 1 is 0.
            EXPECT_EQ(m.mQueue, c.modifiers & 1);
            continue;
        }
        const auto& m = sent[0].As<ZVMSelectUnits>();
        EXPECT_EQ(m.GetUnitIDs(), scene.inBand);
        EXPECT_EQ(m.mFilterA, c.keep) << c.modifiers << " " << c.filter;
        EXPECT_EQ(m.mFilterB, c.gather) << c.modifiers << " " << c.filter;
        // Filter 12 reaches the scene unchanged and 0xFFFFFFFF is cut to 2048. In the filter 12
        // cases this also shows that the dropped call, made with 2048, did not search the band.
        EXPECT_EQ(scene.lastClassFilter, c.filter < 2048 ? c.filter : 2048u);
    }
}

} // namespace
