// Two query slots of the unit class: the item of civilisation power 78 and
// where a unit's sounds are heard from.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

// A player whose tree knows a few nodes: their effect codes and the items
// they list.
class NodePlayer : public TestPlayer, public ZVUpgradePlayer {
public:
    NodePlayer() : TestPlayer(UWideString("nodes"), 9) {}
    bool GetTechNode(int32_t id, int32_t& kind, int32_t& effectCode) const override
    {
        kind = 3;
        const auto it = mEffects.find(id);
        effectCode = it != mEffects.end() ? it->second : 0;
        return it != mEffects.end();
    }
    bool NodeListsItem(int32_t node, int32_t item) const override { return mItems.count({node, item}) != 0; }
    std::map<int32_t, int32_t> mEffects;
    std::set<std::pair<int32_t, int32_t>> mItems;
};

struct Heard {
    GE3DPoint mPoint{0, 0, 0};
    int mCalls = 0;
};
Heard gHeard;

class ClassSlots : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        gHeard = Heard();
        ZVUnitClass::sProjectForLocalView = nullptr;
    }
    void TearDown() override
    {
        ZVUnitClass::sProjectForLocalView = nullptr;
        for (ZVComplexUnit* u : mOwned) {
            u->RemoveFromWorld(0);
            u->ReleaseReference();
        }
        mOwned.clear();
        CombatFixture::TearDown();
    }
    // Civilisation power 78 names unit set `set` and item `item`.
    static void SetPower78(int32_t set, int32_t item)
    {
        std::vector<ZVTableRecord> powers(41, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
        powers[40].SetInt(4, 78);
        powers[40].SetInt(12, set);
        powers[40].SetInt(20, item);
        ZVGetTable(34)->Assign(powers);
    }
    ZVComplexUnit* MakeFor(ZVUnitClass* c, RTSPlayer* owner)
    {
        GETransformation t;
        t.SetPosition(kOrigin, kOrigin, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, t, owner, ZVComplexUnit::GetGoalQueueCountFor(c));
        mOwned.push_back(u);
        return u;
    }
    std::vector<ZVComplexUnit*> mOwned;
};

TEST_F(ClassSlots, ThePowersItemComesFromAnAbilityOrACommandItemOfTheClassInItsSet)
{
    SetPower78(200, 4321);
    NodePlayer player;
    player.mEffects = {{10, 54}, {11, 54}, {12, 7}};
    player.mItems = {{10, 4321}, {11, 4321}, {12, 4321}};
    ZVUnitClass* inSet = MakeClass(400, 5);
    ZVUnitClass* packed = MakeClass(401, 5);
    ZVUnitClass* outside = MakeClass(402, 5);
    inSet->mUnitSetBits.Set(200);
    packed->mPackUnpackClass = inSet;
    inSet->Reference(); // a link holds a reference

    // No unit: no item.
    EXPECT_FALSE(inSet->HasCivPowerItem(nullptr));
    ZVComplexUnit* unit = MakeFor(inSet, &player);
    ZVUnitClassUpgrade& stats = Stats(inSet);
    // An ability of effect code 54 whose node lists the item.
    stats.mAbilityIds.fill(kzvEmptyTechSlot);
    stats.mAbilityIds[4] = 10;
    EXPECT_TRUE(inSet->HasCivPowerItem(unit));
    // A node of another effect code does not count, even listing the item.
    stats.mAbilityIds[4] = 12;
    EXPECT_FALSE(inSet->HasCivPowerItem(unit));
    // A command item of the class's own.
    inSet->mCommandItemIds = {12, 11};
    EXPECT_TRUE(inSet->HasCivPowerItem(unit));
    // Another item of the power: nothing lists it.
    SetPower78(200, 999);
    EXPECT_FALSE(inSet->HasCivPowerItem(unit));
    SetPower78(200, 4321);
    // A class outside the set is considered through its counterpart only.
    EXPECT_TRUE(packed->HasCivPowerItem(MakeFor(packed, &player)));
    EXPECT_FALSE(outside->HasCivPowerItem(MakeFor(outside, &player)));
    // Without the power's record, none.
    ZVGetTable(34)->Assign({});
    EXPECT_FALSE(inSet->HasCivPowerItem(unit));
}

TEST_F(ClassSlots, AUnitsSoundsAreHeardFromItsPlaceOrItsContainer)
{
    ZVUnitClass* walker = MakeClass(410, 5);
    ZVUnitClass* tower = MakeClass(411, 2);
    ZVComplexUnit* u = Make(walker, 3, 4, 0);
    float volume = -1.0f, pan = -1.0f, pitch = -1.0f;
    // Without a listener: the base volume, the middle, the plain pitch.
    walker->GetViewPlacement(*u, 0.7f, volume, pan, pitch);
    EXPECT_EQ(volume, 0.7f);
    EXPECT_EQ(pan, 0.0f);
    EXPECT_EQ(pitch, 1.0f);

    ZVUnitClass::sProjectForLocalView = [](const GE3DPoint& point, float base, float& v, float& p, float& q) {
        gHeard.mPoint = point;
        ++gHeard.mCalls;
        v = base - 1.0f;
        p = 0.25f;
        q = 1.5f;
    };
    walker->GetViewPlacement(*u, 0.7f, volume, pan, pitch);
    EXPECT_FLOAT_EQ(gHeard.mPoint.GetX(), u->GetPosition3D().GetX());
    EXPECT_FLOAT_EQ(gHeard.mPoint.GetY(), u->GetPosition3D().GetY());
    EXPECT_FLOAT_EQ(volume, 0.7f - 1.0f);
    EXPECT_EQ(pitch, 1.5f);
    // The clamped form: never below silence, always the plain pitch.
    walker->GetViewPlacementClamped(*u, 0.7f, volume, pan, pitch);
    EXPECT_EQ(volume, 0.0f);
    EXPECT_EQ(pan, 0.25f);
    EXPECT_EQ(pitch, 1.0f);

    // Inside a container of class flag 42 the unit is heard at the container.
    ZVComplexUnit* building = Make(tower, 9, 1, 0);
    u->mHolder.Set(building);
    walker->GetViewPlacement(*u, 1.0f, volume, pan, pitch);
    EXPECT_FLOAT_EQ(gHeard.mPoint.GetX(), u->GetPosition3D().GetX());
    tower->mClassFlags.Set(42);
    walker->GetViewPlacement(*u, 1.0f, volume, pan, pitch);
    EXPECT_FLOAT_EQ(gHeard.mPoint.GetX(), building->GetPosition3D().GetX());
    EXPECT_FLOAT_EQ(gHeard.mPoint.GetY(), building->GetPosition3D().GetY());
    u->mHolder.Set(nullptr);
}

} // namespace
