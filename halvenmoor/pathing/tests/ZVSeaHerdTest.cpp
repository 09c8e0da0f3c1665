// Sea herds on a small map with a lake and a strip of shallows apart from
// it: dolphins (the animal record that circles fishing boats) circle a
// fishing boat on their lake and go back to idle when it sinks; a boat on
// the shallows is not theirs, and a circle there orders nothing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvane/util/URandom.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/units/ZVUnit.h"

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIMapTerrainView.h"
#include "halvenmoor/pathing/ZVHerd.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/tests/MapFixture.h"
#include "TwoPlayerMapFixture.h"

using namespace maptest;

namespace {

constexpr int32_t kDolphin = 44;
constexpr int32_t kFishingBoat = 19;
constexpr int32_t kCirclingRecord = 10;  // the record that circles fishing boats
constexpr int32_t kStateCirclingFisherman = 9;

// The herd's own steps, reached from the test.
class ProbeHerd : public ZVHerd {
public:
    using ZVHerd::ZVHerd;
    using ZVHerd::CircleTarget;
    using ZVHerd::FindFishermanToCircle;
};

class SeaHerds : public TwoPlayerMapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        struct Class {
            int32_t id, kind, typeCode;
        } const classes[] = {{kDolphin, 5, 17}, {kFishingBoat, 22, 0}};
        for (const Class& k : classes) {
            ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(k.id, k.kind, "c" + std::to_string(k.id)), mSources);
            ASSERT_NE(c, nullptr);
            c->mClassFlags.Resize(64, false);
            c->mClassFlags.Set(2);  // moves on water
            c->mMaxHitPoints = 100;
            c->mTypeCode = k.typeCode;
            ASSERT_TRUE(ZVRegisterUnitClass(c));
            c->Dereference();
        }
        std::vector<ZVHerdAnimalRecord> records(size_t(kCirclingRecord) + 1);
        for (size_t i = 0; i < records.size(); ++i) records[i].mId = int32_t(i);
        ZVHerdAnimalRecord& dolphin = records[size_t(kCirclingRecord)];
        dolphin.mUnitClassId = kDolphin;
        dolphin.mKind = 2;
        dolphin.mFlags = 1u << 1;
        dolphin.mHerdSize = {3, 3};
        dolphin.mBoatInterestInterval = {30000, 30000};
        dolphin.mWanderInterval = {600000, 600000};
        ZVHerdAnimalTable::Set(records);

        // The map is a diamond round (20, 20): a lake in its middle and,
        // across a land strip, shallows.
        mMap = new ZVMap(20, 20, 2, kMeadow);
        gWorld.SetMap(mMap);
        ZVGetUnitServices().mMap = mMap;
        mMap->PaintTerrainRect(14, 22, 24, 16, kDeep, true, 0);
        mMap->PaintTerrainRect(25, 27, 22, 18, kShallow, true, 0);
        AnalyzeMap();
        ASSERT_NO_FATAL_FAILURE(AddPlayers());
        ASSERT_NE(gAIContinentManager.GetRegionIDAt(18, 20), 0);
        ASSERT_NE(gAIContinentManager.GetRegionIDAt(26, 20), 0);
        ASSERT_NE(gAIContinentManager.GetRegionIDAt(18, 20), gAIContinentManager.GetRegionIDAt(26, 20));
    }
    void TearDown() override
    {
        mHerd.reset();
        for (ZVPlayer* p : mPlayers) p->ClearHerds();
        ZVHerdAnimalTable::Clear();
        ReleaseWorld();
        MapTest::TearDown();
    }

    ZVComplexUnit* Unit(ZVPlayer& owner, int32_t classId, long x, long y) { return PlaceUnit(owner, classId, x, y); }
    // Three dolphins of the nature player in the lake.
    ProbeHerd& Dolphins()
    {
        mHerd = std::make_unique<ProbeHerd>(mPlayers[0], kCirclingRecord, uint16_t(1));
        for (long x = 16; x <= 18; ++x) {
            ZVComplexUnit* d = Unit(*mPlayers[0], kDolphin, x, 18);
            EXPECT_TRUE(mHerd->AddAnimal(*d));
        }
        return *mHerd;
    }
    static size_t MembersWithGoals(const ZVHerd& herd)
    {
        size_t n = 0;
        for (const ZVComplexUnit* m : herd.GetAnimals()) n += m->GetCurrentGoal() != nullptr;
        return n;
    }

    std::unique_ptr<ProbeHerd> mHerd;
};

TEST_F(SeaHerds, DolphinsCircleAFishingBoatOnTheirLakeUntilItSinks)
{
    ProbeHerd& herd = Dolphins();
    ZVComplexUnit* boat = Unit(*mPlayers[1], kFishingBoat, 20, 20);
    ASSERT_EQ(herd.GetAnimals().size(), 3u);
    herd.Think(1000);
    EXPECT_EQ(herd.GetPrimaryContinent(), gAIContinentManager.GetRegionIDAt(18, 20));
    EXPECT_EQ(herd.GetState(), kStateCirclingFisherman);
    EXPECT_EQ(herd.GetStalkingUnit(), boat);
    EXPECT_EQ(MembersWithGoals(herd), 3u);

    // The boat sinks: back to idle, the next look at boats a boat-interest
    // interval away.
    boat->mHitPoints = 0;
    herd.Think(herd.GetNextThinkTime());
    EXPECT_EQ(herd.GetState(), 0);
    EXPECT_EQ(herd.GetStalkingUnit(), nullptr);
}

TEST_F(SeaHerds, ABoatThatSailsOntoTheShallowsIsLeftThere)
{
    ProbeHerd& herd = Dolphins();
    ZVComplexUnit* boat = Unit(*mPlayers[1], kFishingBoat, 20, 20);
    herd.Think(1000);
    ASSERT_EQ(herd.GetState(), kStateCirclingFisherman);
    mMap->GetTileAt(20, 20)->RemoveUnit(boat);
    boat->SetTilePosition(26, 20);
    boat->RepairTilePointer(*mMap);
    boat->mPosition = GE3DPoint(26.0f, 20.0f, 0.0f);
    mMap->GetTileAt(26, 20)->AddUnit(boat);
    for (ZVComplexUnit* m : herd.GetAnimals()) m->StopAllGoals();
    herd.Think(herd.GetNextThinkTime());
    EXPECT_EQ(herd.GetState(), 0);
    EXPECT_EQ(herd.GetStalkingUnit(), nullptr);
    EXPECT_EQ(MembersWithGoals(herd), 0u);
}

TEST_F(SeaHerds, ABoatOnTheShallowsIsNotTheirsAndACircleThereOrdersNothing)
{
    ProbeHerd& herd = Dolphins();
    Unit(*mPlayers[1], kFishingBoat, 26, 20);
    herd.Think(1000);
    EXPECT_EQ(herd.GetState(), 0);
    EXPECT_EQ(herd.GetStalkingUnit(), nullptr);
    EXPECT_EQ(MembersWithGoals(herd), 0u);
    EXPECT_FALSE(herd.FindFishermanToCircle());
    // A circle on the shallows, off the map, or with no laps: no goals.
    EXPECT_FALSE(herd.CircleTarget(ZVAIArea::Point(26, 20), 2));
    EXPECT_FALSE(herd.CircleTarget(ZVAIArea::Point(-1, 20), 2));
    EXPECT_FALSE(herd.CircleTarget(ZVAIArea::Point(20, 20), 0));
    EXPECT_EQ(MembersWithGoals(herd), 0u);
    // On their own lake it orders every member.
    EXPECT_TRUE(herd.CircleTarget(ZVAIArea::Point(20, 20), 1));
    EXPECT_EQ(MembersWithGoals(herd), 3u);
}

// A sea herd that follows ships and circles fishing boats, a ship under
// way and a fishing boat on its lake, and a flock of birds of which one
// carries the mark that makes a herd leave the map, run for two minutes of
// game time on the simulation's generator for three seeds. The table holds
// the tick of every state change of the two herds and the tick at which the
// birds are gone from their owner. The test flies the birds: a bird whose
// move goal leads off the map is put at its target four seconds after it got
// the goal.
namespace {

constexpr int32_t kShip = 47;
constexpr int32_t kBird = 48;
constexpr int32_t kSeaRecord = 11; // follows ships and circles fishing boats
constexpr int32_t kBirdRecord = 12;

std::vector<std::string> WaterAndAirTable(ZVMap& map, ZVPlayer& nature, const std::vector<ZVComplexUnit*>& dolphins,
                                          const std::vector<ZVComplexUnit*>& birds, uint32_t seed)
{
    URandomIntegers generator(seed);
    gPlayerServices.mRandomBetween = [&generator](int32_t low, int32_t high) {
        return int32_t(generator.Generate(long(low), long(high)));
    };
    ZVGetUnitServices().mRandom = &generator;
    uint32_t now = 0;
    gPlayerServices.mGameTime = [&now] { return now; };
    nature.ClearHerds();
    for (ZVComplexUnit* d : dolphins) nature.AddAnimalToHerd(*d);
    for (ZVComplexUnit* b : birds) nature.AddAnimalToHerd(*b);
    std::vector<std::string> table;
    std::map<int32_t, std::vector<size_t>> herds; // members of each herd, by type
    for (const auto& herd : nature.GetHerds()) herds[herd->GetHerdType()].push_back(herd->GetAnimals().size());
    for (const auto& [type, sizes] : herds) {
        std::string row = type == kSeaRecord ? "sea herds of" : "flocks of";
        for (size_t n : sizes) row += " " + std::to_string(n);
        table.push_back(row);
    }
    std::map<int32_t, int32_t> states; // by herd type
    std::map<ZVComplexUnit*, uint32_t> flying; // a bird's goal off the map, since
    bool birdsGone = false;
    for (; now <= 120000; now += 100) {
        for (ZVComplexUnit* b : birds) {
            const ZVUnitGoal* goal = b->GetFrontGoal(0);
            if (goal == nullptr || b->GetTileX() == krtsNoTile) continue;
            GE3DPoint to;
            goal->GetTargetPoint(to);
            if (to.GetX() >= 0.0f && to.GetY() >= 0.0f && to.GetX() < float(gAIContinentManager.GetWidth()) &&
                to.GetY() < float(gAIContinentManager.GetHeight()))
                continue;
            const auto since = flying.emplace(b, now).first->second;
            if (now < since + 4000) continue;
            if (RTSTile* tile = map.GetTileAt(uint32_t(b->GetTileX()), uint32_t(b->GetTileY()))) tile->RemoveUnit(b);
            b->SetPosition2D(to.GetX(), to.GetY(), false);
        }
        nature.UpdateHerds(now);
        std::map<int32_t, int32_t> seen;
        for (const auto& herd : nature.GetHerds()) seen[herd->GetHerdType()] = herd->GetState();
        for (int32_t type : {kSeaRecord, kBirdRecord}) {
            const int32_t before = states.count(type) ? states[type] : 0;
            if (seen.count(type) && seen[type] != before)
                table.push_back(std::to_string(now) + (type == kSeaRecord ? " sea herd " : " birds ") +
                                std::to_string(before) + " -> " + std::to_string(seen[type]));
            if (seen.count(type)) states[type] = seen[type];
        }
        size_t living = 0;
        for (ZVComplexUnit* b : birds) living += b->GetIsValid() ? 1 : 0;
        if (!birdsGone && living == 0) {
            table.push_back(std::to_string(now) + " birds destroyed");
            birdsGone = true;
        }
    }
    for (ZVComplexUnit* d : dolphins) d->StopAllGoals();
    nature.ClearHerds();
    ZVGetUnitServices().mRandom = nullptr;
    gPlayerServices.mRandomBetween = nullptr;
    gPlayerServices.mGameTime = nullptr;
    return table;
}

} // namespace

TEST_F(SeaHerds, ASeaHerdFollowsAShipAndCirclesAFishingBoatAndBirdsLeaveTheMapOnTheirOwnTablesForThreeSeeds)
{
    struct Class {
        int32_t id, kind, typeCode;
        bool water;
    } const classes[] = {{kShip, 4, 0, true}, {kBird, 28, 17, false}};
    for (const Class& k : classes) {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(k.id, k.kind, "c" + std::to_string(k.id)), mSources);
        ASSERT_NE(c, nullptr);
        c->mClassFlags.Resize(64, false);
        if (k.water) c->mClassFlags.Set(2);
        c->mMaxHitPoints = 100;
        c->mTypeCode = k.typeCode;
        ASSERT_TRUE(ZVRegisterUnitClass(c));
        c->Dereference();
    }
    std::vector<ZVHerdAnimalRecord> records(size_t(kBirdRecord) + 1);
    for (size_t i = 0; i < records.size(); ++i) records[i].mId = int32_t(i);
    ZVHerdAnimalRecord& sea = records[size_t(kSeaRecord)];
    sea.mUnitClassId = kDolphin;
    sea.mKind = 2;
    sea.mFlags = 1u | (1u << 1);
    sea.mHerdSize = {3, 3};
    sea.mBoatInterestInterval = {30000, 30000};
    sea.mWanderInterval = {600000, 600000};
    ZVHerdAnimalRecord& bird = records[size_t(kBirdRecord)];
    bird.mUnitClassId = kBird;
    bird.mKind = 3;
    bird.mHerdSize = {3, 3};
    bird.mWanderInterval = {600000, 600000};
    ZVHerdAnimalTable::Set(records);

    ZVPlayer& nature = *mPlayers[0];
    Unit(*mPlayers[1], kFishingBoat, 20, 20);
    // The ship is under way: two waypoints ahead of it across the lake.
    ZVComplexUnit* ship = Unit(*mPlayers[1], kShip, 20, 23);
    for (float x : {19.0f, 16.0f}) {
        ZVWaypoint w;
        w.mPoint = GE3DPoint(x, 23.0f, 0.0f);
        ship->mWaypoints.push_back(w);
    }
    // Each run has animals of its own; the dolphins of a run leave the map
    // after it.
    auto run = [&](uint32_t seed) {
        std::vector<ZVComplexUnit*> dolphins, birds;
        for (long x = 16; x <= 18; ++x) dolphins.push_back(Unit(nature, kDolphin, x, 18));
        for (long x = 10; x <= 12; ++x) birds.push_back(Unit(nature, kBird, x, 20));
        // The last bird's unit record carries the mark.
        birds.back()->mFlags.Set(1);
        std::vector<std::string> t = WaterAndAirTable(*mMap, nature, dolphins, birds, seed);
        for (ZVComplexUnit* d : dolphins) {
            mMap->GetTileAt(uint32_t(d->GetTileX()), uint32_t(d->GetTileY()))->RemoveUnit(d);
            d->SetTilePosition(krtsNoTile, krtsNoTile);
        }
        return t;
    };
    std::vector<std::vector<std::string>> tables;
    for (uint32_t seed : {1u, 2u, 3u}) {
        tables.push_back(run(seed));
        EXPECT_EQ(run(seed), tables.back()) << seed;
    }
    // Every seed: the dolphins make one herd of three, the birds (air
    // animals join a herd whatever their place) one flock of three. The
    // marked bird's joining puts the flock into state 10 at once. The flock
    // thinks once a second from 0; its think at 0 sends every bird off the
    // map, the test sees the goals at 100 and puts the birds beyond the
    // edge at 4100, so the think at 5000 finds none on the map: state 11,
    // and the owner destroys all three in the same tick.
    // The sea herd looks for a ship (bit 0) and then, still idle, for a
    // fishing boat (bit 1) whenever the look is due; a look takes the boat
    // when the generator's value is at most 0.7, and each look, taken or
    // not, puts the next one of its kind the boat-interest interval (30 s)
    // later. A boat holds the herd until that time, so every 7 -> 0 and
    // 9 -> 0 is 30 s after its 0 -> 7 or 0 -> 9, and the next idle think is
    // a second after it. Which looks take their boat is the seed's.
    const std::vector<std::vector<std::string>> golden = {
        // Seed 1: the ship at 0 (no look at the fishing boat while it
        // chases); 30000 time up; 31000 the fishing boat's first look takes
        // it; 61000 up; 62000 the ship's look (due since 60000) declines,
        // 91000 the fishing boat's declines, 92000 the ship's takes it.
        {"sea herds of 3", "flocks of 3", "0 sea herd 0 -> 7", "0 birds 0 -> 10", "5000 birds 10 -> 11",
         "5000 birds destroyed", "30000 sea herd 7 -> 0", "31000 sea herd 0 -> 9", "61000 sea herd 9 -> 0",
         "92000 sea herd 0 -> 7"},
        // Seed 2: as seed 1 up to 61000; 62000 the ship's look takes it;
        // 92000 up.
        {"sea herds of 3", "flocks of 3", "0 sea herd 0 -> 7", "0 birds 0 -> 10", "5000 birds 10 -> 11",
         "5000 birds destroyed", "30000 sea herd 7 -> 0", "31000 sea herd 0 -> 9", "61000 sea herd 9 -> 0",
         "62000 sea herd 0 -> 7", "92000 sea herd 7 -> 0"},
        // Seed 3: at 0 the ship's look declines and the fishing boat's takes
        // it; 30000 up; 31000 the ship's look (due since 30000) takes it;
        // 61000 up; 62000 the fishing boat's (due since 60000); 92000 up.
        {"sea herds of 3", "flocks of 3", "0 sea herd 0 -> 9", "0 birds 0 -> 10", "5000 birds 10 -> 11",
         "5000 birds destroyed", "30000 sea herd 9 -> 0", "31000 sea herd 0 -> 7", "61000 sea herd 7 -> 0",
         "62000 sea herd 0 -> 9", "92000 sea herd 9 -> 0"},
    };
    ASSERT_EQ(tables.size(), golden.size());
    for (size_t i = 0; i < tables.size(); ++i) EXPECT_EQ(tables[i], golden[i]) << "seed " << i + 1;
    EXPECT_NE(tables[0], tables[1]);
    EXPECT_NE(tables[1], tables[2]);
}

} // namespace
