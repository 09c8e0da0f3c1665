// Sea herds on a small map with a lake and a strip of shallows apart from
// it: dolphins (the animal record that circles fishing boats) circle a
// fishing boat on their lake and go back to idle when it sinks; a boat on
// the shallows is not theirs, and a circle there orders nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

} // namespace
