// The Object family's kinds that make units or change them in place, and
// the Player family's sight sharing and flares: a trigger of the
// always-true condition fires the effect, each row checks the world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <functional>
#include <memory>
#include <vector>

#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUPatrolRoute.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/scenario/ZVSMArea.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/scenario/tests/ZVScenarioUnitsFixture.h"

namespace {

// Every tile takes a new unit: where exactly is the placement's business.
struct OpenGround : ZVScenarioManager {
    void GetMapSize(uint32_t& w, uint32_t& h) const override { w = h = 8; }
    bool HasTile(int32_t x, int32_t y) const override { return x >= 0 && y >= 0 && x < 8 && y < 8; }
    bool IsPlaceable(int32_t, int32_t x, int32_t y, int32_t) const override { return HasTile(x, y); }
};

class ObjectStateTest : public ScenarioUnitsFixture {
protected:
    void SetUp() override
    {
        ScenarioUnitsFixture::SetUp();
        scenario = std::make_unique<OpenGround>();
        scenario->mDraw = [](int32_t low, int32_t) { return low; };
        mSoldier = Class(20, 5);
        mSoldier->mClassFlags.Set(8);
        for (int i = 0; i < 3; ++i) mUnits.push_back(Unit(1, mSoldier, float(i) + 2.0f, 2.0f));
        mOwners[1]->AddPendingUnits(false, true);
    }
    // A resolved object of the three units.
    uint32_t Listed()
    {
        scenario->mObjects.push_back(std::make_unique<ZVSMObject>());
        std::vector<uint32_t> ids;
        for (ZVComplexUnit* u : mUnits) ids.push_back(u->GetID());
        scenario->mObjects.back()->SetUnits(ids);
        return uint32_t(scenario->mObjects.size() - 1);
    }
    // An object of soldiers built from its template.
    ZVSMObject& Template(uint32_t owners, const char* minimum, const char* maximum)
    {
        scenario->mObjects.push_back(std::make_unique<ZVSMObject>());
        ZVSMObject& o = *scenario->mObjects.back();
        o.mResolved = 0;
        o.mOwners = owners;
        o.mUnitClass = 20;
        o.mMinimumCount = minimum;
        o.mMaximumCount = maximum;
        scenario->mAreas.push_back(std::make_unique<ZVSMArea>());
        scenario->mAreas.back()->mKind = ZVSMArea::kRectangle;
        scenario->mAreas.back()->SetRectangle(0.0f, 0.0f, 7.0f, 7.0f);
        o.mArea = uint32_t(scenario->mAreas.size() - 1);
        o.mAreaTest = ZVSMObject::kInside;
        return o;
    }
    void Fire(uint32_t family, const std::function<void(ZVSMEffect&)>& setUp)
    {
        ZVSMEffect* e = scenario->NewEffect(uint32_t(scenario->mEffects.size()));
        e->mFamily = family;
        setUp(*e);
        ZVSMTrigger* t = scenario->NewTrigger(0);
        t->SetCondition(0, 0, 0);
        t->SetEffect(0, 0, uint32_t(scenario->mEffects.size() - 1));
        if (scenario->mScenarioTime == 0.0f) scenario->Start();
        for (int i = 0; i < 5; ++i) scenario->Update(100.0f);
    }
    size_t UnitsOf(uint32_t player)
    {
        mOwners[player]->AddPendingUnits(false, true);
        size_t n = 0;
        for (RTSUnit* u = mOwners[player]->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (!u->GetIsQueuedForRemoval()) ++n;
        return n;
    }

    ZVUnitClass* mSoldier = nullptr;
    std::vector<ZVComplexUnit*> mUnits;
};

TEST_F(ObjectStateTest, TemplatesMakeADrawnCountForEachPlayerAndCopiesFollowTheFirstOwner)
{
    struct Case {
        const char* what;
        uint32_t owners;
        const char* minimum;
        const char* maximum;
        size_t forOne, forTwo;
    } cases[] = {
        // The fixture's draw takes the low end of the range.
        {"the range is taken either way round", 7, "5", "2", 2, 0},
        {"another player", 8, "3", "3", 0, 3},
        {"a negative count makes nothing", 7, "-4", "-1", 0, 0},
        {"a huge count is bounded", 8, "100000", "100000", 0, 256},
    };
    for (const Case& c : cases) {
        const size_t before1 = UnitsOf(1), before2 = UnitsOf(2);
        ZVSMObject& o = Template(c.owners, c.minimum, c.maximum);
        const uint32_t index = uint32_t(scenario->mObjects.size() - 1);
        Fire(ZVSMEffect::kObject, [&](ZVSMEffect& e) {
            e.mObjectKind = ZVSMEffect::kCreateObject;
            e.mTargetObject = index;
        });
        const size_t made1 = UnitsOf(1) - before1, made2 = UnitsOf(2) - before2;
        EXPECT_EQ(made1, c.forOne) << c.what;
        EXPECT_EQ(made2, c.forTwo) << c.what;
        if (made1 + made2 > 0) {
            EXPECT_EQ(o.mUnits.size(), made1 + made2) << c.what << ": the object lists what it made";
        }
        // What it made joins the world's list, which the steps update.
        gWorld.ProcessNewUnits();
        for (uint32_t id : o.mUnits) {
            const RTSUnit* made = gWorld.GetUnit(id);
            ASSERT_NE(made, nullptr) << c.what;
            EXPECT_TRUE(made->IsInWorldList()) << c.what << ": unit " << id;
        }
    }
    // Copies: one for each listed unit, all for the first unit's owner.
    const uint32_t copies = Listed();
    scenario->GetObject(copies)->mArea = scenario->GetObject(copies - 1)->mArea;
    scenario->GetObject(copies)->mAreaTest = ZVSMObject::kInside;
    Fire(ZVSMEffect::kObject, [&](ZVSMEffect& e) {
        e.mObjectKind = ZVSMEffect::kCreateObject;
        e.mTargetObject = copies;
    });
    EXPECT_EQ(UnitsOf(1), 3u + 2u + 3u);
}

TEST_F(ObjectStateTest, StancesGiveOrdersAndBehaviours)
{
    struct Case {
        uint32_t code;
        int32_t behaviour; // expected afterwards
        bool exploring;
    } cases[] = {
        {7, 2, false},  // behaviour entry code - 5
        {10, 5, false},
        {13, 5, false}, // unknown code: nothing
        {0, 5, true},   // explore
        {1, 5, false},  // stop: the explorers stand again
    };
    for (ZVComplexUnit* u : mUnits) u->mBehaviorIndex = 5;
    for (const Case& c : cases) {
        const uint32_t object = Listed();
        Fire(ZVSMEffect::kObject, [&](ZVSMEffect& e) {
            e.mObjectKind = ZVSMEffect::kSetObjectStance;
            e.mTargetObject = object;
            e.mCode = c.code;
        });
        for (ZVComplexUnit* u : mUnits) {
            EXPECT_EQ(u->mBehaviorIndex, c.behaviour) << "code " << c.code;
            EXPECT_EQ(u->GetStateCode() == 11002, c.exploring) << "code " << c.code;
        }
    }
}

// A gate is locked and unlocked with its two further parts; a unit that is
// no gate keeps its switch.
TEST_F(ObjectStateTest, AGateIsLockedAndUnlockedWithItsParts)
{
    ZVUnitClass* gateClass = Class(30, 25);
    ZVComplexUnit* parts[3];
    for (int i = 0; i < 3; ++i) parts[i] = Unit(1, gateClass, 5.0f, float(i) + 4.0f);
    mOwners[1]->AddPendingUnits(false, true);
    parts[0]->mLinkedChild.Set(parts[1]);
    parts[1]->mLinkedChild.Set(parts[2]);
    const struct Case {
        uint32_t code;
        uint8_t locked;
    } cases[] = {{2, 1}, {3, 0}, {2, 1}};
    for (const Case& c : cases) {
        scenario->mObjects.push_back(std::make_unique<ZVSMObject>());
        scenario->mObjects.back()->SetUnits({parts[0]->GetID(), mUnits[0]->GetID()});
        const uint32_t object = uint32_t(scenario->mObjects.size() - 1);
        Fire(ZVSMEffect::kObject, [&](ZVSMEffect& e) {
            e.mObjectKind = ZVSMEffect::kSetObjectStance;
            e.mTargetObject = object;
            e.mCode = c.code;
        });
        for (ZVComplexUnit* part : parts) EXPECT_EQ(part->mGateLocked, c.locked) << "code " << c.code;
        EXPECT_EQ(mUnits[0]->mGateLocked, 0) << "no gate";
    }
    parts[0]->mLinkedChild.Set(nullptr);
    parts[1]->mLinkedChild.Set(nullptr);
}

// A unit in its owner's town walks round the town's patrol points from the
// nearest one; a unit outside every town keeps what it does.
TEST_F(ObjectStateTest, PatrollingTheTownWalksItsPointsFromTheNearest)
{
    mOwners[1]->mTowns.push_back(std::make_unique<ZVTown>(mOwners[1], 1));
    ZVTown& town = *mOwners[1]->mTowns.back();
    std::vector<ZVAIArea::Point> tiles;
    for (long x = 0; x < 4; ++x)
        for (long y = 0; y < 4; ++y) tiles.emplace_back(mUnits[0]->GetTileX() + x, mUnits[0]->GetTileY() + y);
    town.SetTiles(tiles);
    std::vector<std::unique_ptr<ZVUGLocation>> goals;
    const int32_t x0 = mUnits[0]->GetTileX(), y0 = mUnits[0]->GetTileY();
    for (const auto& [dx, dy] : {std::pair{6, 0}, std::pair{0, 1}, std::pair{3, 3}}) {
        goals.push_back(std::make_unique<ZVUGLocation>(float(x0 + dx) + 0.4f, float(y0 + dy) + 0.6f, 0.0f, false, false,
                                                       false, 0.0f, false, uint8_t(0), true, false, false));
        town.GetPatrolGoals().push_back(goals.back().get());
    }
    ZVComplexUnit* outside = Unit(1, mSoldier, 12.0f, 12.0f);
    mOwners[1]->AddPendingUnits(false, true);
    scenario->mObjects.push_back(std::make_unique<ZVSMObject>());
    scenario->mObjects.back()->SetUnits({mUnits[0]->GetID(), outside->GetID()});
    const uint32_t object = uint32_t(scenario->mObjects.size() - 1);
    Fire(ZVSMEffect::kObject, [&](ZVSMEffect& e) {
        e.mObjectKind = ZVSMEffect::kSetObjectStance;
        e.mTargetObject = object;
        e.mCode = 4;
    });
    const std::vector<ZVRouteTile> route = ZVUUGetGoalRoute(*mUnits[0], 0);
    // The goals' targets round to their tiles; the nearest (0, 1) comes first.
    EXPECT_EQ(route, (std::vector<ZVRouteTile>{{x0, y0 + 2}, {x0 + 3, y0 + 4}, {x0 + 6, y0 + 1}}));
    EXPECT_TRUE(ZVUUGetGoalRoute(*outside, 0).empty());
    town.GetPatrolGoals().clear();
    mOwners[1]->mTowns.clear();
}

TEST_F(ObjectStateTest, HitPointsAreSetAddedOrTakenAndNoneLeftKills)
{
    const int32_t most = mUnits[0]->GetMaxHitPoints();
    ASSERT_GT(most, 10);
    struct Case {
        uint32_t operation, amount;
        uint8_t percent;
        int32_t expected; // -1: dead
    } cases[] = {
        {2, 7, 0, 7},
        {0, 2, 0, 9},
        {1, 4, 0, 5},
        {2, 50, 1, most / 2},
        {1, 100000, 0, -1},
    };
    for (const Case& c : cases) {
        const uint32_t object = Listed();
        Fire(ZVSMEffect::kObject, [&](ZVSMEffect& e) {
            e.mObjectKind = ZVSMEffect::kSetObjectAttribute;
            e.mTargetObject = object;
            e.mAttribute = 3;
            e.mAmount = c.amount;
            e.mValue2 = c.operation;
            e.mOption5 = c.percent;
        });
        if (c.expected < 0) {
            EXPECT_LE(mUnits[0]->mHitPoints, 0);
        } else {
            EXPECT_EQ(mUnits[0]->mHitPoints, c.expected) << "operation " << c.operation;
        }
    }
}

// The unit attributes other than the hit points change the unit's own
// values, one row after the other on the first unit, and read back as the
// object filters and markers see them.
TEST_F(ObjectStateTest, UnitAttributesChangeTheUnitsOwnValuesAndReadBack)
{
    mSoldier->mAttack = 10;
    mSoldier->mMaxHitPoints = 200;
    mSoldier->mMaxVelocity = 2.0f;
    mSoldier->mCarryAmount = 20;
    mOwners[1]->CreateUnitClassUpgrades();
    ZVComplexUnit& unit = *mUnits[0];
    unit.SetStats(mOwners[1]->GetUnitClassUpgrade(20));
    ASSERT_NE(unit.GetStats(), nullptr);
    unit.mHitPoints = 100;
    const auto shown = [&] {
        char text[160];
        std::snprintf(text, sizeof text, "attack %.1f hp %d/%d speed %.2f carries %d of %d built %d", unit.GetAttack(),
                      unit.mHitPoints, unit.GetMaxHitPoints(), unit.GetMaxVelocity(), unit.mResourceAmount,
                      unit.mResourceType, int(unit.mConstructionComplete));
        return std::string(text) + (unit.mAnimationLoop != 0 ? " loops 1" : "");
    };
    ASSERT_EQ(shown(), "attack 10.0 hp 100/200 speed 2.00 carries 0 of 0 built 1");
    struct Case {
        uint32_t code, amount, operation;
        uint8_t percent;
        uint32_t state; // the unit's state code while the effect runs
        const char* after;
        uint32_t read, readPercent; // the code's value and its share of its base
    } cases[] = {
        // The maximum doubles and the hit points keep their half of it.
        {1, 100, 0, 1, 0, "attack 10.0 hp 200/400 speed 2.00 carries 0 of 0 built 1", 400, 200},
        {1, 150, 2, 0, 0, "attack 10.0 hp 75/150 speed 2.00 carries 0 of 0 built 1", 150, 75},
        // Never below 1; the hit points never below 1 either.
        {1, 0, 2, 0, 0, "attack 10.0 hp 1/1 speed 2.00 carries 0 of 0 built 1", 1, 0},
        {1, 200, 2, 0, 0, "attack 10.0 hp 200/200 speed 2.00 carries 0 of 0 built 1", 200, 100},
        {0, 5, 0, 0, 0, "attack 15.0 hp 200/200 speed 2.00 carries 0 of 0 built 1", 15, 150},
        // Set to half the class's attack.
        {0, 50, 2, 1, 0, "attack 5.0 hp 200/200 speed 2.00 carries 0 of 0 built 1", 5, 50},
        // Twentieths of a speed unit.
        {2, 20, 0, 0, 0, "attack 5.0 hp 200/200 speed 3.00 carries 0 of 0 built 1", 3, 150},
        {8, 7, 0, 0, 0, "attack 5.0 hp 200/200 speed 3.00 carries 7 of 2 built 1", 7, 35},
        // Another kind: the amount carried is taken down to 0 and changes kind.
        {5, 10, 1, 0, 0, "attack 5.0 hp 200/200 speed 3.00 carries 0 of 4 built 1", 0, 0},
        // Any kind: half the carrying capacity, the kind drawn (2 here).
        {4, 50, 2, 1, 0, "attack 5.0 hp 200/200 speed 3.00 carries 10 of 2 built 1", 10, 50},
        // A gatherer carrying another kind keeps what it carries.
        {6, 5, 0, 0, 4004, "attack 5.0 hp 200/200 speed 3.00 carries 10 of 2 built 1", 0, 0},
        // A gatherer: any kind is the kind of code 5, which it does not carry.
        {4, 5, 0, 0, 4004, "attack 5.0 hp 200/200 speed 3.00 carries 10 of 2 built 1", 10, 50},
        {19, 0, 2, 0, 0, "attack 5.0 hp 200/200 speed 3.00 carries 10 of 2 built 0", 0, 100},
        // The animation goes round, and stops going round.
        {14, 1, 2, 0, 0, "attack 5.0 hp 200/200 speed 3.00 carries 10 of 2 built 0 loops 1", 1, 100},
        {14, 0, 2, 0, 0, "attack 5.0 hp 200/200 speed 3.00 carries 10 of 2 built 0", 0, 100},
        {19, 1, 2, 0, 0, "attack 5.0 hp 200/200 speed 3.00 carries 10 of 2 built 1", 1, 100},
        // The loaded units are counted, never set.
        {11, 3, 2, 0, 0, "attack 5.0 hp 200/200 speed 3.00 carries 10 of 2 built 1", 0, 100},
        // A speed beyond what a saved game's unit may hold is cut to it.
        {2, 100000, 2, 0, 0, "attack 5.0 hp 200/200 speed 1002.00 carries 10 of 2 built 1", 1002, 50100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " amount " << c.amount);
        unit.mStateCode = c.state;
        const uint32_t object = Listed();
        Fire(ZVSMEffect::kObject, [&](ZVSMEffect& e) {
            e.mObjectKind = ZVSMEffect::kSetObjectAttribute;
            e.mTargetObject = object;
            e.mAttribute = c.code;
            e.mAmount = c.amount;
            e.mValue2 = c.operation;
            e.mOption5 = c.percent;
        });
        unit.mStateCode = 0;
        EXPECT_EQ(shown(), c.after);
        EXPECT_EQ(scenario->GetUnitAttribute(c.code, false, unit), c.read);
        EXPECT_EQ(scenario->GetUnitAttribute(c.code, true, unit), c.readPercent);
    }
    // The class copy's values: what it adds to the class's (codes 23 to
    // 41) and the value itself (code + 22).
    unit.GetStats()->mMaxHitPoints = 260;
    EXPECT_EQ(scenario->GetUnitAttribute(36, false, unit), 60u);
    EXPECT_EQ(scenario->GetUnitAttribute(58, false, unit), 260u);
    EXPECT_EQ(int32_t(scenario->GetUnitAttribute(39, false, unit)), 0);
    EXPECT_EQ(scenario->GetUnitAttribute(34, false, unit), 0u) << "a code that names no value";
}

// A building's garrison (code 12) within its class's capacity; filled up,
// the building waits for what its garrison pays for, as a settlement its
// citizens fill does.
TEST_F(ObjectStateTest, AGarrisonFilledToTheCapacityMakesTheBuildingWaitForItsUpgrade)
{
    mSoldier->mGarrisonCapacity = 10;
    ZVComplexUnit& unit = *mUnits[0];
    struct Case {
        uint32_t amount, operation;
        uint8_t percent;
        int32_t garrison;
        bool waits;
        uint32_t readPercent;
    } cases[] = {
        {4, 0, 0, 4, false, 40},
        {50, 2, 1, 5, false, 50},
        {9, 1, 0, 0, false, 0},
        {99, 0, 0, 10, true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "amount " << c.amount << " operation " << c.operation);
        const uint32_t object = Listed();
        Fire(ZVSMEffect::kObject, [&](ZVSMEffect& e) {
            e.mObjectKind = ZVSMEffect::kSetObjectAttribute;
            e.mTargetObject = object;
            e.mAttribute = 12;
            e.mAmount = c.amount;
            e.mValue2 = c.operation;
            e.mOption5 = c.percent;
        });
        EXPECT_EQ(unit.mGarrisonPoints, c.garrison);
        EXPECT_EQ(unit.GetStateCode() == int32_t(kzvStateWaitForGarrisonCost), c.waits);
        const bool garrisoning = unit.GetCurrentGoal() != nullptr && unit.GetCurrentGoal()->GetType() == kzvGoalLoadGarrison;
        EXPECT_EQ(garrisoning, c.waits);
        EXPECT_EQ(scenario->GetUnitAttribute(12, true, unit), c.readPercent);
    }
    // A class that takes no garrison takes none.
    ZVComplexUnit& other = *mUnits[1];
    mSoldier->mGarrisonCapacity = 0;
    other.mGarrisonPoints = 0;
    const uint32_t object = Listed();
    Fire(ZVSMEffect::kObject, [&](ZVSMEffect& e) {
        e.mObjectKind = ZVSMEffect::kSetObjectAttribute;
        e.mTargetObject = object;
        e.mAttribute = 12;
        e.mAmount = 3;
    });
    EXPECT_EQ(other.mGarrisonPoints, 0);
}

// The unit's mana (code 10) and the time left of its timed reserve (code
// 15) against the maxima of its class copy, within them; a unit of no
// maximum has neither.
TEST_F(ObjectStateTest, ManaAndReserveAreTheUnitsOwnWithinTheMaximaOfItsClass)
{
    mSoldier->mMaxMana = 200;
    mSoldier->mFlightTimeMs = 10000;
    mOwners[1]->CreateUnitClassUpgrades();
    ZVComplexUnit& unit = *mUnits[0];
    unit.SetStats(mOwners[1]->GetUnitClassUpgrade(20));
    ASSERT_NE(unit.GetStats(), nullptr);
    unit.mAbilityPoints = 50;
    unit.mFlightTime = 4000;
    const auto shown = [&] {
        char text[64];
        std::snprintf(text, sizeof text, "mana %d reserve %d", unit.mAbilityPoints, unit.mFlightTime);
        return std::string(text);
    };
    struct Case {
        uint32_t code, amount, operation;
        uint8_t percent;
        const char* after;
        uint32_t read, readPercent;
    } cases[] = {
        {10, 30, 0, 0, "mana 80 reserve 4000", 80, 40},
        // A quarter of the most taken away.
        {10, 25, 1, 1, "mana 30 reserve 4000", 30, 15},
        {10, 100, 1, 0, "mana 0 reserve 4000", 0, 0},
        // Never beyond the most.
        {10, 250, 0, 0, "mana 200 reserve 4000", 200, 100},
        {15, 2500, 0, 0, "mana 200 reserve 6500", 6500, 65},
        {15, 50, 2, 1, "mana 200 reserve 5000", 5000, 50},
        {15, 99999, 0, 0, "mana 200 reserve 10000", 10000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " amount " << c.amount);
        const uint32_t object = Listed();
        Fire(ZVSMEffect::kObject, [&](ZVSMEffect& e) {
            e.mObjectKind = ZVSMEffect::kSetObjectAttribute;
            e.mTargetObject = object;
            e.mAttribute = c.code;
            e.mAmount = c.amount;
            e.mValue2 = c.operation;
            e.mOption5 = c.percent;
        });
        EXPECT_EQ(shown(), c.after);
        EXPECT_EQ(scenario->GetUnitAttribute(c.code, false, unit), c.read);
        EXPECT_EQ(scenario->GetUnitAttribute(c.code, true, unit), c.readPercent);
    }
    // Without a most: nothing held, nothing given.
    unit.GetStats()->mMaxMana = 0;
    const uint32_t object = Listed();
    Fire(ZVSMEffect::kObject, [&](ZVSMEffect& e) {
        e.mObjectKind = ZVSMEffect::kSetObjectAttribute;
        e.mTargetObject = object;
        e.mAttribute = 10;
        e.mAmount = 5;
    });
    EXPECT_EQ(unit.mAbilityPoints, 200);
}

TEST_F(ObjectStateTest, AHeadingTurnsTheUnitsAtOnceOrByAnOrder)
{
    const uint32_t object = Listed();
    Fire(ZVSMEffect::kObject, [&](ZVSMEffect& e) {
        e.mObjectKind = ZVSMEffect::kSetHeading;
        e.mTargetObject = object;
        e.mAmount = 90;
        e.mOption5 = 1;
    });
    for (ZVComplexUnit* u : mUnits) EXPECT_NEAR(std::remainder(u->mLocation.GetYaw() - 1.5707963f, 6.2831853f), 0.0f, 1e-3f);
    // Within a degree: nothing to do, no order given.
    Fire(ZVSMEffect::kObject, [&](ZVSMEffect& e) {
        e.mObjectKind = ZVSMEffect::kSetHeading;
        e.mTargetObject = object;
        e.mAmount = 90;
    });
    for (ZVComplexUnit* u : mUnits) EXPECT_EQ(u->GetCurrentGoal(), nullptr);
}

TEST_F(ObjectStateTest, SharedSightIsMadeAgainWhenALoadedGameStarts)
{
    Fire(ZVSMEffect::kPlayer, [](ZVSMEffect& e) {
        e.mPlayerKind = ZVSMEffect::kVisibility;
        e.mPlayer = 7;       // player 1
        e.mOtherPlayers = 8; // shares with player 2
        e.mValueA = 1;
        e.mUseAreaB = 1;
    });
    ASSERT_EQ(mOwners[1]->mVisionSharers.size(), 1u);
    EXPECT_EQ(mOwners[1]->mVisionSharers[0], mOwners[2]);
    ASSERT_EQ(scenario->mReplayEffects.size(), 1u);
    EXPECT_EQ(scenario->mReplayEffects[0]->mPlayer, 7u) << "a copy for player 1 alone";
    // A loaded game has no sharers until its start replays the effect.
    mOwners[1]->RemoveVisionSharer(mOwners[2]);
    scenario->Start();
    ASSERT_EQ(mOwners[1]->mVisionSharers.size(), 1u);
    EXPECT_EQ(scenario->mReplayEffects.size(), 1u) << "the replay records nothing new";
}

TEST_F(ObjectStateTest, FlaresMarkAnObjectsUnitAndPersistentOnesAreTakenAway)
{
    mOwners[1]->SetHuman(true);
    const uint32_t object = Listed();
    auto flare = [&](uint8_t place, uint8_t persistent) {
        Fire(ZVSMEffect::kPlayer, [&](ZVSMEffect& e) {
            e.mPlayerKind = ZVSMEffect::kMiniMapFlare;
            e.mPlayer = 7;
            e.mGrant = place;
            e.mUseAreaB = 0;
            e.mObjectB = object;
            e.mPersistent = persistent;
        });
    };
    auto count = [&](int32_t type) {
        size_t n = 0;
        for (const ZVPPlayerEvent* e : mOwners[1]->mEvents.mLocatedEvents) n += e->mType == type ? 1 : 0;
        return n;
    };
    flare(1, 0);
    flare(1, 1);
    ASSERT_EQ(count(3), 1u);
    ASSERT_EQ(count(16), 1u);
    const ZVPPlayerEvent* first = mOwners[1]->mEvents.mLocatedEvents.back();
    float x = 0.0f, y = 0.0f;
    mUnits[0]->GetPosition2D(x, y);
    EXPECT_EQ(first->mTile1.x, int32_t(std::floor(x + 0.5f)));
    EXPECT_EQ(first->mTile1.y, int32_t(std::floor(y + 0.5f)));
    flare(0, 1);
    EXPECT_EQ(count(16), 0u);
    EXPECT_EQ(count(3), 1u) << "a normal flare stays";
}

} // namespace

#include "halvenmoor/scenario/ZVSMServices.h"

namespace {

// A visual effect runs on each unit of the object beside the next one, at
// the attach point its list names; stopping names the same units.
TEST_F(ObjectStateTest, AGraphicEffectStartsOnEachUnitBesideTheNextAndStopsThere)
{
    struct Started {
        uint32_t unit, second;
        int32_t list, point;
    };
    std::vector<Started> started;
    std::vector<uint32_t> stopped;
    ZVSMGameServices& g = ZVGetScenarioGameServices();
    g.startUnitEffect = [&](const UWideString& name, uint32_t unit, uint32_t second, float seconds, int32_t list,
                            int32_t point) {
        EXPECT_EQ(name, UWideString("glow"));
        EXPECT_GT(seconds, 0.0f) << "a duration of 0 is a very short one";
        started.push_back({unit, second, list, point});
    };
    g.stopUnitEffects = [&](const UWideString&, const std::vector<uint32_t>& units) { stopped = units; };
    const uint32_t object = Listed();
    for (uint8_t stop : {0, 1})
        Fire(ZVSMEffect::kGame, [&](ZVSMEffect& e) {
            e.mGameKind = ZVSMEffect::kGraphicEffect;
            e.mText = "glow";
            e.mObject = object;
            e.mUseArea = 0;
            e.mFlag = stop;
            e.mValueA = 2; // list 1
            e.mValueB = 4;
        });
    ZVGetScenarioGameServices() = ZVSMGameServices();
    ASSERT_EQ(started.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(started[i].unit, mUnits[i]->GetID());
        EXPECT_EQ(started[i].second, i < 2 ? mUnits[i + 1]->GetID() : 0xFFFFFFFFu);
        EXPECT_EQ(started[i].list, 1);
        EXPECT_EQ(started[i].point, 4);
    }
    EXPECT_EQ(stopped.size(), 3u);
}

} // namespace

#include "halvenmoor/players/ZVTechTree.h"

namespace {

// Researching an epoch opens the tree up to it; the tree is saved with its
// player, so the replay at a loaded game's start changes nothing more.
TEST_F(ObjectStateTest, AnEpochResearchedOpensTheTreeAndIsNotReplayedOverTheSavedTree)
{
    mOwners[1]->mTechTree = std::make_unique<ZVTechTree>();
    ZVTechTree& tree = *mOwners[1]->mTechTree;
    tree.mStartEpoch = 1;
    tree.mEndEpoch = 3;
    Fire(ZVSMEffect::kPlayer, [](ZVSMEffect& e) {
        e.mPlayerKind = ZVSMEffect::kTechnology;
        e.mPlayer = 7;
        e.mTechnologyMode = 2;
        e.mGrant = 1;
        e.mTechnology = 6;
    });
    EXPECT_EQ(tree.mEndEpoch, 6);
    EXPECT_EQ(tree.mStartEpoch, 1);
    ASSERT_EQ(scenario->mReplayEffects.size(), 1u);
    EXPECT_EQ(scenario->mReplayEffects[0]->mPlayer, 7u);
    // What a loaded tree says stands.
    tree.mEndEpoch = 4;
    scenario->Start();
    EXPECT_EQ(tree.mEndEpoch, 4);
    // A mode outside the four records nothing.
    Fire(ZVSMEffect::kPlayer, [](ZVSMEffect& e) {
        e.mPlayerKind = ZVSMEffect::kTechnology;
        e.mPlayer = 7;
        e.mTechnologyMode = 9;
    });
    EXPECT_EQ(scenario->mReplayEffects.size(), 1u);
}

} // namespace
