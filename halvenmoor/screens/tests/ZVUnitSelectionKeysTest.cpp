// The unit-selection keys: which units each key takes (idle citizens, idle
// soldiers, a building kind, a unit set), a held unit standing for its
// holder, and the messages and camera of a press on a world of units.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVUIHotKeys.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

ZVHKUnitFilter Citizens(bool all = false)
{
    ZVHKUnitFilter f;
    f.mIdleCitizens = true;
    f.mSelectAll = all;
    return f;
}

ZVHKUnitFilter Military()
{
    ZVHKUnitFilter f;
    f.mIdleMilitary = true;
    return f;
}

// Without a second argument the filter names no unit set, as for the kind 4 and 6 keys; the hero
// cases pass kind 42 with set 380.
ZVHKUnitFilter Kind(uint32_t kind, uint32_t unitSet = 0)
{
    ZVHKUnitFilter f;
    f.mKind = kind;
    f.mUnitSet = unitSet;
    return f;
}

// Gives a living unit with the facts each case needs; everything else stays at the struct's
// defaults, and the cases change single facts from there.
ZVHKUnitFacts Unit(uint32_t id, int32_t kind, int32_t state)
{
    ZVHKUnitFacts u;
    u.mUnitId = id;
    u.mHitPoints = 10;
    u.mClassKind = kind;
    u.mState = state;
    return u;
}

// Each unit differs from an accepted one in a fact or two, so a failing case points at the rule
// that broke.
TEST(UnitSelectionKeys, EachKeyTakesItsUnits)
{
    ZVHKUnitFacts idleCitizen = Unit(7, 6, kzvIdleState);
    // Waiting for an open position counts as idle too, so the citizen key takes this unit as well.
    ZVHKUnitFacts waitingBoat = Unit(8, 22, kzvWaitForOpenPositionState);
    ZVHKUnitFacts workingCitizen = Unit(9, 6, 3000);
    ZVHKUnitFacts flaggedCitizen = Unit(10, 6, kzvIdleState);
    flaggedCitizen.mClassFlag61 = true;
    ZVHKUnitFacts deadCitizen = Unit(11, 6, kzvIdleState);
    deadCitizen.mHitPoints = 0;
    ZVHKUnitFacts carried = Unit(12, 6, kzvIdleState);
    // Off the map but with a holder: the idle key answers with the holder's id, 40, instead of the
    // unit's own 12.
    carried.mOnMap = false;
    carried.mHolderId = 40;
    ZVHKUnitFacts lost = Unit(13, 6, kzvIdleState);
    lost.mOnMap = false; // off the map without a holder
    ZVHKUnitFacts soldier = Unit(20, 5, kzvIdleState);
    ZVHKUnitFacts marching = Unit(21, 5, 3000);
    ZVHKUnitFacts priest = Unit(22, 13, kzvIdleState);
    // Idle and alive like the soldier, yet membership of this set keeps it from the military key.
    priest.mInNonMilitarySet = true;
    ZVHKUnitFacts town = Unit(30, 2, kzvIdleState);
    town.mIsBuilding = true;
    town.mDefines = {4};
    ZVHKUnitFacts outpost = Unit(31, 2, kzvIdleState);
    outpost.mIsBuilding = true;
    // The kind 4 key takes define 3 as well as define 4, and for define 3 the unit need not be a
    // building: the wagon below is chosen too.
    outpost.mDefines = {3};
    ZVHKUnitFacts wagon = Unit(32, 31, kzvIdleState);
    wagon.mDefines = {3};
    ZVHKUnitFacts barracks = Unit(33, 2, kzvIdleState);
    barracks.mIsBuilding = true;
    barracks.mDefines = {6};
    ZVHKUnitFacts barracksWagon = Unit(34, 31, kzvIdleState);
    barracksWagon.mDefines = {6}; // not a building: no barracks
    // State 3000 is not idle, yet the hero is chosen: a key that goes by unit set does not ask for
    // idleness.
    ZVHKUnitFacts hero = Unit(35, 23, 3000);
    hero.mInKeysUnitSet = true;
    ZVHKUnitFacts carriedHero = hero;
    carriedHero.mUnitId = 36;
    carriedHero.mOnMap = false;
    // The holder stands in for its unit with the idle keys only, so the hero key gives nothing
    // here, neither 36 nor 41.
    carriedHero.mHolderId = 41;

    struct Case {
        const char* name;
        // Refers to the units above without copying them, so they have to live as long as the
        // table.
        const ZVHKUnitFacts& unit;
        ZVHKUnitFilter filter;
        // Wider than an id and signed, so -1 cannot clash with any uint32_t id.
        int64_t chosen; // -1 none
    };
    const Case cases[] = {
        {"idle citizen", idleCitizen, Citizens(), 7},
        {"waiting boat", waitingBoat, Citizens(), 8},
        {"working citizen", workingCitizen, Citizens(), -1},
        {"flag 61", flaggedCitizen, Citizens(), -1},
        {"dead", deadCitizen, Citizens(true), -1},
        {"in a transport: the transport", carried, Citizens(), 40},
        {"off the map alone", lost, Citizens(), -1},
        {"a citizen is no soldier", idleCitizen, Military(), -1},
        {"idle soldier", soldier, Military(), 20},
        {"marching soldier", marching, Military(), -1},
        {"set 469", priest, Military(), -1},
        {"a building is no soldier", town, Military(), -1},
        {"soldier not a citizen", soldier, Citizens(), -1},
        {"town centre", town, Kind(4), 30},
        {"outpost under define 3", outpost, Kind(4), 31},
        {"mobile define 3", wagon, Kind(4), 32},
        {"barracks", barracks, Kind(6), 33},
        {"barracks key wants a building", barracksWagon, Kind(6), -1},
        {"town is no barracks", town, Kind(6), -1},
        {"hero by set", hero, Kind(42, 380), 35},
        {"held hero: no idle key", carriedHero, Kind(42, 380), -1},
        {"soldier not in the set", soldier, Kind(42, 380), -1},
    };
    for (const Case& c : cases) {
        const std::optional<uint32_t> chosen = ZVHKCandidateOf(c.unit, c.filter);
        // Where a unit is expected, a missing choice becomes 0, which no case expects, so it fails
        // as a wrong id would.
        if (c.chosen < 0)
            EXPECT_FALSE(chosen.has_value()) << c.name;
        else
            EXPECT_EQ(chosen.value_or(0), uint32_t(c.chosen)) << c.name;
    }
}

// A world of the local player's units on the global world (player 1).
class UnitSelectionWorld : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        ASSERT_TRUE(gWorld.SetPlayerCount(2));
        local = new ZVPlayer(UWideString("Anna"), 1);
        gWorld.SetPlayer(1, local);
        gWorld.mLocalPlayer = 1;
        citizen = ZVCreateUnitClass(MakeClassRecord(1540, 6, "Citizen"), sources);
        soldier = ZVCreateUnitClass(MakeClassRecord(1541, 5, "Soldier"), sources);
        ZVHotKeyServices& s = ZVGetHotKeyServices();
        // The services write into one log, so a test can compare the order of messages, camera
        // moves and the selection notice. The lambdas capture this fixture and must not outlive
        // it.
        s.send = [this](const ZVMessage& m) {
            if (auto* one = dynamic_cast<const ZVMSelectUnit*>(&m)) log.push_back("select " + std::to_string(one->mUnitID));
            if (auto* more = dynamic_cast<const ZVMAddUnitsToSelectedGroup*>(&m)) {
                std::string text = "add";
                // The ids are written in message order, so the comparisons also check the order in
                // which units were added.
                for (uint32_t id : more->GetUnitIDs()) text += " " + std::to_string(id);
                log.push_back(text);
            }
        };
        // Reads a list the tests fill by hand. Sending a select message does not change it, so a
        // test sets it between presses to play the game's part.
        s.inSelection = [this](uint32_t id) { return std::find(selected.begin(), selected.end(), id) != selected.end(); };
        s.centreOnUnit = [this](uint32_t id) { log.push_back("camera " + std::to_string(id)); };
        s.idleSelectionMade = [this] { log.push_back("changed"); };
        s.addKeyDown = [this] { return adding; };
    }
    void TearDown() override
    {
        // Puts default services back first, so no lambda pointing into this fixture remains after
        // the test.
        ZVGetHotKeyServices() = ZVHotKeyServices();
        gWorld.Clear();
        gWorld.mLocalPlayer = 0;
        // Gives up the references kept in the list after the world has been cleared; the classes
        // follow last, as units refer to them.
        for (ZVComplexUnit* u : units) u->ReleaseReference();
        citizen->Dereference();
        soldier->Dereference();
        // A test's own classes outlive the units the world lets go of.
        for (ZVUnitClass* c : ownClasses) c->Dereference();
        ScreenFixture::TearDown();
    }
    // Places the unit at (4, 4), adds it to the local player and writes its hit points and state
    // directly, so a key sees them without any game update. Units join the player in the order of
    // these calls.
    ZVComplexUnit* Add(ZVUnitClass* c, int32_t state)
    {
        GETransformation at;
        at.SetPosition(4.0f, 4.0f, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, at, local, ZVComplexUnit::GetGoalQueueCountFor(c));
        local->AddUnit(*u, false);
        u->mHitPoints = 50;
        u->mStateCode = uint32_t(state);
        units.push_back(u);
        return u;
    }
    void Press(const ZVHKUnitFilter& filter)
    {
        // Called with neither form nor entity: the press works from the world and the hot key
        // services alone.
        ZVUIEHKUnitSelection event(filter);
        EXPECT_EQ(event.ProcessEvent(nullptr, nullptr), 0);
    }

    FixtureSources sources;
    ZVPlayer* local = nullptr;
    ZVUnitClass* citizen = nullptr;
    ZVUnitClass* soldier = nullptr;
    std::vector<ZVUnitClass*> ownClasses;
    std::vector<ZVComplexUnit*> units;
    std::vector<uint32_t> selected;
    std::vector<std::string> log;
    bool adding = false;
};

// Walks one world through four presses: single, single with the first already selected, all at
// once, and single with the add key down. Only a and b qualify; the working citizen and the
// soldier must never show up.
TEST_F(UnitSelectionWorld, IdleCitizensOneAtATimeAllAtOnceAndAdded)
{
    const uint32_t a = Add(citizen, kzvIdleState)->GetID();
    Add(citizen, 3000); // at work
    const uint32_t b = Add(citizen, kzvWaitForOpenPositionState)->GetID();
    Add(soldier, kzvIdleState);
    // Taken after the units are added, so only the presses can move the count.
    const uint32_t before = local->mStatistics.GetStatistic(20);

    Press(Citizens());
    // With nothing selected the lowest id wins. The message goes first, then the camera, then the
    // notice.
    EXPECT_EQ(log, (std::vector<std::string>{"select " + std::to_string(std::min(a, b)),
                                             "camera " + std::to_string(std::min(a, b)), "changed"}));
    // The next press, with the first selected, goes on to the other one.
    log.clear();
    // Marks the first unit as selected, so the search has to pass over it and reach the higher id.
    selected = {std::min(a, b)};
    Press(Citizens());
    EXPECT_EQ(log.front(), "select " + std::to_string(std::max(a, b)));

    log.clear();
    Press(Citizens(true));
    // A select message starts a new selection with the first unit and one add message carries the
    // rest. The unit selected earlier is taken again, as this mode does not skip it.
    EXPECT_EQ(log, (std::vector<std::string>{"select " + std::to_string(units[0]->GetID()), "add " + std::to_string(b),
                                             "changed"}))
        << "all of them, in the player's order, no camera";

    log.clear();
    adding = true;
    Press(Citizens());
    ASSERT_FALSE(log.empty());
    // The lower id is still in the selection, so the other one is taken, and by an add message
    // where the same press earlier sent a select.
    EXPECT_EQ(log.front(), "add " + std::to_string(std::max(a, b))) << "added, and the camera stays";
    // Each of the four presses counts once, however many units it took.
    EXPECT_EQ(local->mStatistics.GetStatistic(20), before + 4);
}

// Each unit fails one half of the rule: the citizen is idle but no soldier, the soldier is busy.
TEST_F(UnitSelectionWorld, NoIdleSoldierSendsNothingAndCountsNothing)
{
    Add(citizen, kzvIdleState);
    Add(soldier, 3000);
    const uint32_t before = local->mStatistics.GetStatistic(20);
    Press(Military());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(local->mStatistics.GetStatistic(20), before);
}

// The aircraft keys: which planes each kind takes, and in closest mode the
// one nearest the camera's focus that is not yet selected.
ZVHKAircraftFacts Plane(uint32_t id, int32_t category, int32_t sub, bool flag32 = false)
{
    ZVHKAircraftFacts f;
    f.mUnitId = id;
    f.mClassKind = 3;
    f.mCategory = category;
    f.mSubCategory = sub;
    f.mAttributeFlag32 = flag32;
    // Full health, which matters for held planes: they qualify only when nothing is missing.
    f.mHitPoints = f.mMaxHitPoints = 100;
    return f;
}

TEST(AircraftKeys, EachKindTakesItsPlanesAndOnlyFreeOnes)
{
    // The paratrooper transport shares the bomber's category and subcategory; flag 32 alone tells
    // them apart.
    const ZVHKAircraftFacts bomber = Plane(1, 20, 31), atomic = Plane(2, 42, 31), fighter = Plane(3, 24, 68),
                            paratroops = Plane(4, 20, 31, true);
    struct Case {
        const char* name;
        ZVHKAircraftFacts unit;
        uint32_t kind;
        bool all;
        bool takes;
    };
    // Takes the plane by value and returns the changed copy, so the shared bomber stays intact for
    // the other cases.
    auto with = [](ZVHKAircraftFacts f, auto change) {
        change(f);
        return f;
    };
    // Goal type 1 leaves a plane free and type 2 does not, unless it has a mission counter and all
    // planes are asked for. A held plane needs full hit points: 99 of 100 is refused.
    const Case cases[] = {
        {"bomber", bomber, 0, false, true},
        {"a paratrooper transport is no bomber", paratroops, 0, false, false},
        {"atomic bomber", atomic, 1, false, true},
        {"fighter of type 24", fighter, 2, false, true},
        {"fighter of type 5, category 40", Plane(5, 5, 40), 2, false, true},
        {"fighter category 31 is none", Plane(6, 5, 31), 2, false, false},
        {"paratrooper transport", paratroops, 3, false, true},
        {"not an airplane", with(bomber, [](auto& f) { f.mClassKind = 4; }), 0, false, false},
        {"dead", with(bomber, [](auto& f) { f.mHitPoints = 0; }), 0, false, false},
        {"first state flag clear", with(bomber, [](auto& f) { f.mFirstStateFlag = false; }), 0, false, false},
        {"second state flag set", with(bomber, [](auto& f) { f.mSecondStateFlag = true; }), 0, false, false},
        {"on a carrier", with(bomber, [](auto& f) { f.mCarrierId = 9; }), 0, false, false},
        {"moving", with(bomber, [](auto& f) { f.mCurrentGoalType = 1; }), 0, false, true},
        {"attacking", with(bomber, [](auto& f) { f.mCurrentGoalType = 2; }), 0, false, false},
        {"attacking on a mission, all",
         with(bomber, [](auto& f) { f.mCurrentGoalType = 2, f.mMissionCounter = 1; }), 0, true, true},
        {"attacking on a mission, closest",
         with(bomber, [](auto& f) { f.mCurrentGoalType = 2, f.mMissionCounter = 1; }), 0, false, false},
        {"held and damaged", with(bomber, [](auto& f) { f.mHeld = true, f.mHitPoints = 99; }), 0, false, false},
        {"held and repaired", with(bomber, [](auto& f) { f.mHeld = true; }), 0, false, true},
        {"a kind past the four", bomber, 4, false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ZVHKAircraftQualifies(c.unit, c.kind, c.all), c.takes) << c.name;
}

TEST(AircraftKeys, ClosestTakesTheNearestUnselectedAndAllTakesEveryOne)
{
    auto at = [](ZVHKAircraftFacts f, float x, float y, bool selected = false) {
        f.mX = x, f.mY = y, f.mInSelection = selected;
        return f;
    };
    // From the focus at (0, 0) the bombers lie at about 14.1, 5, 10 and 10. The one at 5 is
    // already selected, so 3 and 4 tie and 3 comes first. Plane 5 is nearest of all at 1, but it
    // is of another kind.
    const std::vector<ZVHKAircraftFacts> planes = {at(Plane(1, 20, 31), 10, 10), at(Plane(2, 20, 31), 3, 4, true),
                                                   at(Plane(3, 20, 31), 6, 8), at(Plane(4, 20, 31), -6, -8),
                                                   at(Plane(5, 42, 31), 0, 1)};
    EXPECT_EQ(ZVHKChooseAircraft(planes, 0, false, 0, 0), (std::vector<uint32_t>{3})) << "ties: the first";
    // Asking for all ignores distance and selection, so plane 2 is listed again, and the list's
    // order is kept.
    EXPECT_EQ(ZVHKChooseAircraft(planes, 0, true, 0, 0), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(ZVHKChooseAircraft(planes, 1, false, 0, 0), (std::vector<uint32_t>{5}));
    EXPECT_TRUE(ZVHKChooseAircraft(planes, 2, false, 0, 0).empty());
    std::vector<ZVHKAircraftFacts> allSelected = planes;
    for (auto& p : allSelected) p.mInSelection = true;
    EXPECT_TRUE(ZVHKChooseAircraft(allSelected, 0, false, 0, 0).empty()) << "every bomber selected: none";
}

// A fighter key on the world: the fighter nearest the camera's focus is
// added to the selection, the next press takes the other one, and with
// both selected (or for bombers) the refusal sounds and nothing is sent.
TEST_F(UnitSelectionWorld, TheClosestFighterIsAddedAndNoneLeftPlaysTheRefusal)
{
    ZVUnitClass* plane = ZVCreateUnitClass(MakeClassRecord(1542, 3, "Fighter"), sources);
    std::vector<int32_t> sounds;
    // Captures a local of this test, so the key presses that may sound have to happen before the
    // test body ends.
    ZVGetHotKeyServices().playSound = [&](int32_t entry) { sounds.push_back(entry); };
    // From (20, 20) the unmoved fighter at (4, 4) is about 22.6 away and the other, at (18, 19),
    // about 2.2.
    ZVGetHotKeyServices().cameraFocus = [] { return std::pair{20.0f, 20.0f}; };
    ZVComplexUnit* far = Add(plane, kzvIdleState);
    ZVComplexUnit* near = Add(plane, kzvIdleState);
    near->mPosition.SetX(18.0f);
    near->mPosition.SetY(19.0f);
    for (ZVComplexUnit* u : {far, near}) {
        // A fighter: unit type 24, category 68 (on the class the unit plays).
        auto* c = const_cast<ZVUnitClass*>(u->GetClass());
        ASSERT_NE(c, nullptr);
        c->mUnitType = 24;
        c->mCategory = 68;
        const ZVUnitGoal* goal = u->GetCurrentGoal();
        // Goal type 2 would bar the plane from the key, so this is settled before any press. The
        // goal is read for the message only on failure, and then it cannot be null.
        ASSERT_TRUE(goal == nullptr || goal->GetType() <= 1) << int(goal->GetType());
    }
    // Kind 2 in closest mode. One event object serves three presses, since what is selected is
    // asked for anew each time.
    ZVUIESelectClosestAircraft fighters(2, false);
    EXPECT_EQ(fighters.ProcessEvent(nullptr, nullptr), 0);
    // The plane is added although the add key is not down, and no camera move is logged.
    EXPECT_EQ(log, (std::vector<std::string>{"add " + std::to_string(near->GetID())}));
    log.clear();
    selected = {near->GetID()};
    fighters.ProcessEvent(nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"add " + std::to_string(far->GetID())}));
    log.clear();
    selected = {near->GetID(), far->GetID()};
    fighters.ProcessEvent(nullptr, nullptr);
    // There are no bombers here, so the all mode is refused as well; with the press before it that
    // makes two sounds.
    ZVUIESelectClosestAircraft(0, true).ProcessEvent(nullptr, nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(sounds, (std::vector<int32_t>{kzvNoAircraftSound, kzvNoAircraftSound}));
    log.clear();
    // Both fighters are still selected, yet the all mode sends them in a single add message; only
    // its start is checked, not the ids.
    ZVUIESelectClosestAircraft(2, true).ProcessEvent(nullptr, nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("add ", 0), 0u);
    // Leaves the class to TearDown, which dereferences it after the units are released.
    ownClasses.push_back(plane);
}

} // namespace
