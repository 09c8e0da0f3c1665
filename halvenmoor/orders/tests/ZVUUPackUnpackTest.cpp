/*
 * Drives ZVUUPackUnpackUnit and its helpers on a small walk scene to check how units change
 * between packed and deployed forms. A switch does not alter the unit: a new one of the partner
 * class takes its place, and the old one is queued for removal but stays in the owner's list. The
 * tests therefore look up the result afresh with OnlyLiving or Living. The clock, hooks, services
 * and zone manager are globals, so the fixture sets them back for each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUPackUnpack.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The scene's two land classes as the packed form (class 0, 60 hit points)
// and the deployed form (class 1, 90 hit points) of one another; both may
// switch, and the deployed form carries the switch-mode byte.
class PackUnpack : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVGetSimulationClock() = ZVSimulationClock();
        ZVGetCreationHooks() = ZVCreationHooks();
        ZVGetPackUnpackServices() = ZVPackUnpackServices();
        mScene = std::make_unique<ZVWalkScene>(ZVWalkSceneOptions{24, 0, false});
        mX = mScene->GetOrigin() + 8;
        mY = mScene->GetOrigin() + 8;
        for (uint32_t i = 0; i < 2; ++i) {
            ZVUnitClass* c = mScene->GetClass(i);
            ZVRegisterUnitClass(c);
            c->mUnitSetBits.Resize(512, false);
            c->mUnitSetBits.Set(kzvClassBitSwitchAllowed);
        }
        Packed().mPackUnpackClass = &Deployed();
        Deployed().mPackUnpackClass = &Packed();
        // The hook reads the fixture's fields when it is called, so a test may change flags or
        // zones after SetUp and before the switch. It holds a bare this, so TearDown has to
        // replace the services before the fixture goes. Classes other than these two get false.
        ZVGetPackUnpackServices().mRecord = [this](const ZVUnitClass& c, ZVPackUnpackRecord& out) {
            if (&c == &Packed()) {
                out.mPackedZone = mPackedZone;
                return true;
            }
            if (&c != &Deployed()) return false;
            out.mSwitchMode = 1;
            out.mSwitchFlags = mDeployedFlags;
            out.mDeployedZone = mDeployedZone;
            out.mZoneMode = mZoneMode;
            return true;
        };
    }
    void TearDown() override
    {
        // The zones let go of their units first.
        gWorld.SetZoneManager(nullptr);
        Packed().mPackUnpackClass = nullptr;
        Deployed().mPackUnpackClass = nullptr;
        // Units leave their tiles and drop their references while the classes and the map still
        // exist. The next unit is read after the body has run, so the body must keep the current
        // one in the player's list.
        for (RTSUnit* u = Owner()->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            auto* full = static_cast<ZVComplexUnit*>(u);
            if (full->GetTile() != nullptr) full->GetClass()->RemoveFromTile(*full);
            full->ReleaseUnitReferences();
            // Pooled units come back without the effects they showed.
            full->ClearEventEffects();
        }
        ZVGetPackUnpackServices() = ZVPackUnpackServices();
        ZVReleaseUnitClasses();
        ZVGetCreationHooks() = ZVCreationHooks();
        mScene.reset();
    }
    ZVUnitClass& Packed() const { return *mScene->GetClass(0); }
    ZVUnitClass& Deployed() const { return *mScene->GetClass(1); }
    RTSPlayer* Owner() const { return mScene->GetPlayer(0); }
    ZVComplexUnit* Place(ZVUnitClass& c, float x, float y)
    {
        ZVComplexUnit* u = ZVUUPlaceNewUnit(c, GE3DPoint(x, y, 0.0f), 0.0f, Owner());
        if (u != nullptr) u->SetHitPoints(c.mMaxHitPoints, false);
        return u;
    }
    // The owner's units that are not leaving, in list order.
    std::vector<ZVComplexUnit*> Living() const
    {
        std::vector<ZVComplexUnit*> units;
        for (RTSUnit* u = Owner()->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (!u->GetIsQueuedForRemoval()) units.push_back(static_cast<ZVComplexUnit*>(u));
        return units;
    }
    // Null both for no unit and for several, so a switch that left the old form alive beside the
    // new one fails the caller's null check.
    ZVComplexUnit* OnlyLiving() const
    {
        const std::vector<ZVComplexUnit*> units = Living();
        return units.size() == 1 ? units.front() : nullptr;
    }
    // A pack value of 0 unpacks and 1 packs; the tests pass class id 0 to switch without a filter.
    // The group serves this one call and is let go through its reference count, not deleted.
    bool Switch(const std::vector<ZVComplexUnit*>& units, int32_t classId, uint8_t pack)
    {
        auto* group = new ZVGroup(Owner());
        for (ZVComplexUnit* u : units) group->AddUnit(u);
        const bool result = ZVUUPackUnpackUnit(group, classId, pack);
        group->Dereference();
        return result;
    }
    void Flood(int32_t x, int32_t y)
    {
        mScene->GetMap().GetTileAt((unsigned long)x, (unsigned long)y)->SetTerrainKind(krtsKindDeepWater, x, y,
                                                                                    &mScene->GetMap());
    }

    std::unique_ptr<ZVWalkScene> mScene;
    int32_t mX = 0, mY = 0;
    // gtest builds a new fixture for each test, so these start at zero there. The SetUp and
    // TearDown calls inside the table test do not reset them, so each case sets the flags itself.
    uint8_t mDeployedFlags = 0;
    int32_t mDeployedZone = 0, mPackedZone = 0, mZoneMode = 0;
};

// The area-effect ids of the unit's deploy zones (kind 14), in carried order.
std::vector<int32_t> DeployZonesOf(const ZVComplexUnit& unit)
{
    std::vector<int32_t> ids;
    for (const ZVZoneBase* zone : unit.mZonesGeneratedBy)
        if (const auto* ae = dynamic_cast<const ZVZoneAreaEffect*>(zone); ae != nullptr && ae->GetTemplate().mKind == 14)
            ids.push_back(ae->GetTemplate().mID);
    return ids;
}

} // namespace

TEST_F(PackUnpack, PackThenUnpackRestoresTheClass)
{
    struct Case {
        const char* name;
        bool water;            // the unit's tile is flooded before unpacking
        uint8_t deployedFlags; // bit 2: the deployed form refuses switching
        int32_t hitPoints;     // of 60 in the packed form
        bool saveBetween;      // the deployed unit goes through its saved record
        bool unpacks;
        int32_t deployedHitPoints;
    };
    // Hit points keep their share of the maximum: 30 of 60 becomes 45 of 90, and 40 becomes 60. A
    // zero in the last column is not compared, as those cases end before that check.
    const Case cases[] = {
        {"land", false, 0, 60, false, true, 90},
        {"land, wounded", false, 0, 30, false, true, 45},
        {"land, saved and loaded", false, 0, 40, true, true, 60},
        {"water", true, 0, 60, false, false, 0},
        {"switching refused", false, 4, 60, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has already run SetUp once, so each case first clears the scene before it and then
        // builds its own; gtest's closing TearDown clears the last one.
        TearDown();
        SetUp();
        mDeployedFlags = c.deployedFlags;
        if (c.water) Flood(mX, mY);
        ZVComplexUnit* unit = Place(Packed(), float(mX), float(mY));
        ASSERT_NE(unit, nullptr);
        unit->SetHitPoints(c.hitPoints, false);
        // A refused switch still returns true: flag value 4 (bit 2) on the deployed form leaves
        // the unit alone without counting as a failure. The return value alone therefore does not
        // show that a unit changed.
        const bool refused = c.deployedFlags != 0;

        EXPECT_EQ(Switch({unit}, 0, 0), c.unpacks);
        ZVComplexUnit* now = OnlyLiving();
        ASSERT_NE(now, nullptr);
        if (!c.unpacks || refused) {
            // Left as it was.
            EXPECT_EQ(now, unit);
            EXPECT_EQ(now->GetClass(), &Packed());
            EXPECT_EQ(now->mDeployed, 0);
            EXPECT_EQ(now->mHitPoints, c.hitPoints);
            continue;
        }
        EXPECT_NE(now, unit);
        EXPECT_EQ(now->GetClass(), &Deployed());
        EXPECT_EQ(now->mDeployed, 1);
        EXPECT_EQ(now->GetTileX(), mX);
        EXPECT_EQ(now->GetTileY(), mY);
        EXPECT_EQ(now->mHitPoints, c.deployedHitPoints);
        EXPECT_EQ(now->mAnimation, 13);

        if (c.saveBetween) {
            std::vector<uint8_t> record;
            ASSERT_EQ(now->SaveRecord(kzvSaveVersionMajor, kzvSaveVersionMinor, record), 0);
            // Cleared by hand so that the 1 after loading can only have come from the record.
            now->mDeployed = 0;
            ASSERT_EQ(now->LoadRecord(kzvSaveVersionMajor, kzvSaveVersionMinor, record.data(), record.size()), 0);
            EXPECT_EQ(now->mDeployed, 1);
        }

        // Unpacking again does nothing to a deployed unit.
        EXPECT_TRUE(Switch({now}, 0, 0));
        EXPECT_EQ(OnlyLiving(), now);

        EXPECT_TRUE(Switch({now}, 0, 1));
        ZVComplexUnit* back = OnlyLiving();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetClass(), &Packed());
        EXPECT_EQ(back->mDeployed, 0);
        // The scaling runs back exactly: 45 of 90 gives 30 of 60, and 60 of 90 gives 40.
        EXPECT_EQ(back->mHitPoints, c.hitPoints);
        EXPECT_EQ(back->GetTileX(), mX);
        // Packing again does nothing to a packed unit (it would unpack it
        // without looking for room).
        EXPECT_TRUE(Switch({back}, 0, 1));
        EXPECT_EQ(OnlyLiving(), back);
    }
}

TEST_F(PackUnpack, OfTwoCrowdedUnitsOnlyTheFirstByIdUnpacks)
{
    ZVComplexUnit* first = Place(Packed(), float(mX), float(mY));
    ZVComplexUnit* second = Place(Packed(), float(mX) + 0.3f, float(mY));
    ZVComplexUnit* apart = Place(Packed(), float(mX) + 4.0f, float(mY));
    ASSERT_LT(first->GetID(), second->GetID());
    // Handed over in another order, the ids decide.
    EXPECT_FALSE(Switch({second, apart, first}, 0, 0));
    int32_t deployed = 0;
    for (ZVComplexUnit* u : Living())
        if (u->GetClass() == &Deployed()) ++deployed;
    // False from the switch did not mean that nothing happened: the first unit and the one 4 tiles
    // off both deployed, and just the second, 0.3 tiles from the first, stayed packed.
    EXPECT_EQ(deployed, 2);
    EXPECT_FALSE(second->GetIsQueuedForRemoval());
    EXPECT_EQ(second->GetClass(), &Packed());
    EXPECT_TRUE(first->GetIsQueuedForRemoval());
    EXPECT_TRUE(apart->GetIsQueuedForRemoval());
}

TEST_F(PackUnpack, AClassFilterSwitchesOnlyThatClass)
{
    ZVComplexUnit* packed = Place(Packed(), float(mX), float(mY));
    // Filtering by the deployed class leaves packed units alone.
    EXPECT_TRUE(Switch({packed}, Deployed().mId, 0));
    EXPECT_EQ(OnlyLiving(), packed);
    // The filter names the class a unit has before the switch, not the one it turns into. A unit
    // passed over by the filter is no failure, so the call above returned true as well.
    EXPECT_TRUE(Switch({packed}, Packed().mId, 0));
    ASSERT_NE(OnlyLiving(), nullptr);
    EXPECT_EQ(OnlyLiving()->GetClass(), &Deployed());
}

TEST_F(PackUnpack, DeployedUnitsPackBeforeAnOrderAndOthersStay)
{
    ZVComplexUnit* mobile = Place(Packed(), float(mX), float(mY));
    ZVComplexUnit* settled = Place(Packed(), float(mX) + 5.0f, float(mY));
    ASSERT_TRUE(Switch({settled}, 0, 0));
    // Switch gives back only a bool, and settled still points at the replaced unit, so the new
    // form is searched for by its class.
    ZVComplexUnit* deployed = nullptr;
    for (ZVComplexUnit* u : Living())
        if (u->GetClass() == &Deployed()) deployed = u;
    ASSERT_NE(deployed, nullptr);

    auto* group = new ZVGroup(Owner());
    group->AddUnit(mobile);
    ZVUUPackDeployedUnits(Owner()->GetPlayerNumber(), group);
    EXPECT_EQ(Living().size(), 2u);
    EXPECT_FALSE(mobile->GetIsQueuedForRemoval());
    group->AddUnit(deployed);
    ZVUUPackDeployedUnits(Owner()->GetPlayerNumber(), group);
    group->Dereference();
    EXPECT_FALSE(mobile->GetIsQueuedForRemoval());
    EXPECT_EQ(mobile->GetClass(), &Packed());
    EXPECT_TRUE(deployed->GetIsQueuedForRemoval());
    for (ZVComplexUnit* u : Living()) EXPECT_EQ(u->GetClass(), &Packed());
    EXPECT_EQ(Living().size(), 2u);
}

TEST_F(PackUnpack, TheDeployZoneMovesToEachNewForm)
{
    auto* zones = new ZVZoneManager();
    gWorld.SetZoneManager(zones);
    zones->Start();
    for (int32_t id : {7, 8}) {
        // The two templates differ only in id, so the id found on a unit tells which form's record
        // its zone came from: 7 for deployed, 8 for packed.
        ZVAreaEffectTemplate t;
        t.mID = id;
        t.mKind = 14;
        t.mShape = 2;
        t.mRadius = 2.0f;
        t.mRelation = 4;
        t.mUnitSet = -1;
        t.mFloats = {1.5f, 0, 0, 0, 0};
        zones->AddAreaEffectTemplate(t);
    }
    mDeployedZone = 7;
    mPackedZone = 8;
    mZoneMode = 2;
    ZVComplexUnit* unit = Place(Packed(), float(mX), float(mY));
    ASSERT_TRUE(Switch({unit}, 0, 0));
    ZVComplexUnit* deployed = OnlyLiving();
    ASSERT_NE(deployed, nullptr);
    EXPECT_EQ(DeployZonesOf(*deployed), (std::vector<int32_t>{7}));
    EXPECT_TRUE(deployed->HasEffect(kzvEventFormChanged));

    ASSERT_TRUE(Switch({deployed}, 0, 1));
    ZVComplexUnit* packed = OnlyLiving();
    ASSERT_NE(packed, nullptr);
    // The replaced unit is still readable while it waits for removal. Its zone 7 must be gone by
    // now, with the new packed form carrying zone 8 instead.
    EXPECT_TRUE(DeployZonesOf(*deployed).empty());
    EXPECT_EQ(DeployZonesOf(*packed), (std::vector<int32_t>{8}));
    EXPECT_EQ(packed->mPackedState, 1);
    EXPECT_EQ(packed->mAnimation, 2);
    // The deployed form's effects ended with it; the packing effects show.
    EXPECT_FALSE(packed->HasEffect(kzvEventFormChanged));
    EXPECT_FALSE(deployed->HasEffect(kzvEventFormChanged));
    EXPECT_TRUE(packed->HasEffect(kzvEventPacking));

    ZVUURemoveDeployEffects(*packed);
    EXPECT_TRUE(DeployZonesOf(*packed).empty());
}

// The rows fit the rule 4 x d2 < (a + b - tolerance)^2, with d2 the squared distance. For two
// 3-tile buildings the right side is 4.58^2, about 21: at 2 apart 16 is below it, while 36 and 32
// are not. Without the tolerance the corner row would overlap, as 32 < 36. In the last row the sum
// is 1 - 1.42 = -0.42, whose square is above 0, so under this rule a negative sum has to be ruled
// out before squaring.
TEST(UnitsOverlap, RadiiAndToleranceDecide)
{
    struct Case {
        float d2, a, b, tolerance;
        bool overlap;
    };
    const Case cases[] = {
        {0.35f, 0.6f, 0.6f, 0.0f, true},   // 4 x 0.35 < 1.44
        {0.36f, 0.6f, 0.6f, 0.0f, false},  // the boundary leaves room
        {4.0f, 3.0f, 3.0f, 1.42f, true},   // two 3-tile buildings 2 apart
        {9.0f, 3.0f, 3.0f, 1.42f, false},  // side by side
        {8.0f, 3.0f, 3.0f, 1.42f, false},  // corner to corner
        {0.0f, 0.5f, 0.5f, 1.42f, false},  // the tolerance takes up both radii
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVUUUnitsOverlap(c.d2, c.a, c.b, c.tolerance), c.overlap) << c.d2 << " " << c.a << " " << c.b;
}
