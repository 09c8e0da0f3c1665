#include <gtest/gtest.h>

#include <limits>

#include <array>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>
#include <set>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "corvane/file/tests/FloatBytes.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/tests/TestGoals.h"
#include "halvenmoor/players/ZVPlayerResources.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/tests/TestUnits.h"
#include "halvenmoor/world/ZVAirTrafficControl.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

std::map<int32_t, ZVUnitClassUpgrade*> gUpgrades;
ZVUnitClassUpgrade* LookUp(RTSPlayer*, int32_t classId)
{
    auto it = gUpgrades.find(classId);
    return it != gUpgrades.end() ? it->second : nullptr;
}

std::map<uint32_t, ZVComplexUnit*> gById;
ZVComplexUnit* FindById(uint32_t id, void*)
{
    auto it = gById.find(id);
    return it != gById.end() ? it->second : nullptr;
}

// A class ability record whose factor (block offset 108) is the given one.
std::array<uint8_t, kzvSpecialAbilitySize> AbilityWithFactor(float factor)
{
    std::array<uint8_t, kzvSpecialAbilitySize> block{};
    std::memcpy(block.data() + 108, &factor, 4);
    return block;
}

class FullUnits : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestGoal::RegisterTypes();
        ZVGetSimulationClock() = ZVSimulationClock();
        ZVGetUnitServices().mGetUpgrade = LookUp;
        mSoldier = MakeClass(100, 5, "Soldier");
        mSoldier->mMaxHitPoints = 120;
        mBuilding = MakeClass(200, 2, "Barracks");
        mBuilding->mMovementDomain = 1;
        mBuilding->mTileSize = 2;
        mBuilding->mGarrisonCapacity = 10;
        mHover = MakeClass(300, 8, "Hovercraft");
        mFortress = MakeClass(400, 29, "Fortress");
        for (uint32_t i = 0; i < 3; ++i)
            mPlayers.push_back(std::make_unique<TestPlayer>(UWideString("p"), i + 1));
    }
    void TearDown() override
    {
        EXPECT_EQ(ZVComplexUnit::GetLiveUnits().size(), 0u);
        ZVGetUnitServices() = ZVUnitServices();
        ZVGetSimulationClock() = ZVSimulationClock();
        gUpgrades.clear();
        gById.clear();
        mUpgrades.clear();
        for (ZVUnitClass* c : {mSoldier, mBuilding, mHover, mFortress}) c->Dereference();
    }
    ZVUnitClass* MakeClass(int32_t id, int32_t kind, const char* name)
    {
        ZVTableRecord record = MakeClassRecord(id, kind, name);
        ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
        c->mMaxHitPoints = 120;
        mUpgrades.push_back(std::make_unique<ZVUnitClassUpgrade>(*c));
        mUpgrades.back()->mMaxHitPoints = 120;
        gUpgrades[id] = mUpgrades.back().get();
        return c;
    }
    static GETransformation At(float x, float y)
    {
        GETransformation t;
        t.SetPosition(x, y, 0.0f);
        return t;
    }
    ZVComplexUnit* Make(ZVUnitClass* c, float x, float y, uint32_t player, uint32_t id)
    {
        ZVComplexUnit* u =
            ZVComplexUnit::Create(c, At(x, y), mPlayers[player].get(), ZVComplexUnit::GetGoalQueueCountFor(c));
        u->SetID((player << 24) | id);
        gById[u->GetID()] = u;
        return u;
    }

    FixtureSources mSources;
    std::vector<std::unique_ptr<ZVUnitClassUpgrade>> mUpgrades;
    std::vector<std::unique_ptr<TestPlayer>> mPlayers;
    ZVUnitClass* mSoldier = nullptr;
    ZVUnitClass* mBuilding = nullptr;
    ZVUnitClass* mHover = nullptr;
    ZVUnitClass* mFortress = nullptr;
};

} // namespace

TEST(FullUnitPool, NewBlockAt501AndHeapAt20001)
{
    ASSERT_TRUE(ZVComplexUnit::InitializePool(500, 40));
    UMemoryPool<ZVComplexUnit>& pool = ZVComplexUnit::GetPool();
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    std::vector<ZVComplexUnit*> units;
    for (int i = 0; i < 500; ++i) units.push_back(ZVComplexUnit::CreateBlank());
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    units.push_back(ZVComplexUnit::CreateBlank());
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    // While units are out the pool keeps its blocks and refuses new sizes.
    EXPECT_FALSE(ZVComplexUnit::InitializePool(100, 2));
    EXPECT_EQ(pool.GetBlockSize(), 500u);
    while (units.size() < 20000) units.push_back(ZVComplexUnit::CreateBlank());
    EXPECT_EQ(pool.GetOverflowAllocations(), 0u);
    ZVComplexUnit* heap = ZVComplexUnit::CreateBlank();
    EXPECT_EQ(pool.GetOverflowAllocations(), 1u);
    EXPECT_EQ(ZVComplexUnit::GetLiveUnits().size(), 20000u); // block units only
    heap->ReleaseReference();
    EXPECT_EQ(pool.GetOverflowFrees(), 1u);
    EXPECT_FALSE(ZVComplexUnit::ReleasePool());
    for (ZVComplexUnit* u : units) u->ReleaseReference();
    EXPECT_EQ(pool.GetLiveCount(), 0u);
    EXPECT_TRUE(ZVComplexUnit::ReleasePool());
}

TEST(FullUnitRecord, StatusBitSetWords)
{
    EXPECT_EQ(ZVFlagSet(29).GetWordCount(), 1u);
    EXPECT_EQ(ZVFlagSet(33).GetWordCount(), 2u);
    ZVComplexUnit fresh;
    EXPECT_EQ(fresh.mFlags.GetBitCount(), 29u);
    EXPECT_TRUE(fresh.mFlags.Test(24));
    EXPECT_EQ(fresh.mFlags.CountSet(), 1u);
    EXPECT_EQ(fresh.GetGoalQueueCount(), 1u);
    EXPECT_EQ(fresh.mEventTimes.size(), 170u);
    EXPECT_EQ(fresh.mIntListA, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(fresh.mSkipClassUpdate, 1); // no owner
    EXPECT_EQ(fresh.GetReferenceCount(), 0u);
}

TEST_F(FullUnits, ReleasedUnitComesBackAsAFreshOne)
{
    ZVComplexUnit* first = Make(mSoldier, 3, 4, 0, 1);
    const std::string freshDump = first->DumpFields();
    first->mVelocity = 2.5f;
    first->mProductionQueue.push_back({7, {1, 2, 3}});
    first->mWaypoints.push_back({GE3DPoint(1, 2, 3), 4, 5});
    first->mFlags.Set(5);
    first->ResizeWeaponNodeArray(3);
    first->AssignGoal(new TestGoal(1, 1), false, 0);
    first->mCustomName = new UWideString("Hero");
    // A model shown in place of the descriptor's: the physical model shows
    // it too, and the unit holds it until it goes.
    struct ShownModel : GEModel {
        ShownModel() : GEModel(nullptr) {}
    };
    GEModel* shown = new ShownModel();
    const unsigned long held = shown->GetReferenceCount();
    first->SetModelOverride(shown);
    EXPECT_EQ(first->mModel, shown);
    EXPECT_EQ(shown->GetReferenceCount(), held + 1);
    first->SetModelOverride(shown);
    EXPECT_EQ(shown->GetReferenceCount(), held + 1);
    ZVComplexUnit* other = Make(mSoldier, 1, 1, 0, 2);
    first->AddCargo(other);
    first->SetFollowedUnit(other);
    EXPECT_EQ(other->GetReferenceCount(), 3u);
    // Its cargo's holder reference and its leader's follower entry.
    EXPECT_EQ(first->GetReferenceCount(), 3u);
    first->RemoveCargo(other);
    first->SetFollowedUnit(nullptr);
    EXPECT_EQ(first->GetReferenceCount(), 1u);
    first->ReleaseReference();
    EXPECT_EQ(first->GetReferenceCount(), 0u);
    EXPECT_EQ(other->GetReferenceCount(), 1u); // the references went with it
    EXPECT_TRUE(other->mFollowers.empty());
    EXPECT_EQ(shown->GetReferenceCount(), held);
    for (unsigned long n = held; n > 0; --n) shown->Dereference();
    ZVComplexUnit* again = Make(mSoldier, 3, 4, 0, 1);
    EXPECT_EQ(again, first); // the free stack gives the last released back
    EXPECT_EQ(again->DumpFields(), freshDump);
    EXPECT_EQ(again->GetReferenceCount(), 1u);
    again->ReleaseReference();
    other->ReleaseReference();
}

TEST_F(FullUnits, FacingIsDrawnExceptForHovercraftAndTheConstructor)
{
    URandom random(77), mirror(77);
    ZVGetSimulationClock().mRandom = &random;
    ZVComplexUnit* soldier = Make(mSoldier, 0, 0, 0, 1);
    EXPECT_FLOAT_EQ(soldier->mAngleA, float(mirror.Generate()) * 6.2831855f);
    EXPECT_EQ(soldier->mAngleA, soldier->mAngleB);
    ZVComplexUnit* hover = Make(mHover, 0, 0, 0, 2);
    EXPECT_FLOAT_EQ(hover->mAngleA, 6.2831855f);
    {
        ZVComplexUnit plain;
        EXPECT_FLOAT_EQ(plain.mAngleA, 6.2831855f);
    }
    ZVGetSimulationClock().mFixedFacing = 1;
    ZVComplexUnit* fixed = Make(mSoldier, 0, 0, 0, 3);
    EXPECT_FLOAT_EQ(fixed->mAngleA, 6.2831855f);
    // Neither the hovercraft, the plain unit nor the fixed facing drew.
    EXPECT_EQ(random.Generate(), mirror.Generate());
    for (ZVComplexUnit* u : {soldier, hover, fixed}) u->ReleaseReference();
}

TEST_F(FullUnits, GoalQueueCountsAndFootprintOffset)
{
    EXPECT_EQ(ZVComplexUnit::GetGoalQueueCountFor(mBuilding), 5u); // a moving building
    EXPECT_EQ(ZVComplexUnit::GetGoalQueueCountFor(mFortress), 2u);
    EXPECT_EQ(ZVComplexUnit::GetGoalQueueCountFor(mSoldier), 1u);
    EXPECT_EQ(ZVComplexUnit::GetGoalQueueCountFor(nullptr), 1u);
    ZVComplexUnit* building = Make(mBuilding, 10, 20, 1, 1);
    ZVComplexUnit* soldier = Make(mSoldier, 10, 20, 1, 2);
    EXPECT_EQ(building->GetGoalQueueCount(), 5u);
    EXPECT_FLOAT_EQ(building->mLocation.GetX(), 10.5f);
    EXPECT_FLOAT_EQ(building->mLocation.GetY(), 20.5f);
    EXPECT_FLOAT_EQ(soldier->mLocation.GetX(), 10.0f);
    EXPECT_EQ(building->mFreeCapacity, 10);
    EXPECT_EQ(building->mCompletionCounted, 0);
    EXPECT_EQ(soldier->mCompletionCounted, 1);
    EXPECT_TRUE(soldier->mFlags.Test(22));
    ZVComplexUnit* blank = ZVComplexUnit::CreateBlank();
    EXPECT_EQ(blank->GetGoalQueueCount(), 1u);
    for (ZVComplexUnit* u : {building, soldier, blank}) u->ReleaseReference();
}

TEST_F(FullUnits, NavalClassFromTheClassAlone)
{
    struct Case {
        bool flag2;
        int32_t value;
        int32_t expected;
    };
    const Case cases[] = {{false, 1, 0}, {true, 0, 0}, {true, 1, 2}, {true, 2, 3}, {true, 7, 0}};
    for (const Case& c : cases) {
        mSoldier->mClassFlags.Resize(64, false);
        mSoldier->mClassFlags.Assign(2, c.flag2);
        mSoldier->mWaterTravelMode = c.value;
        ZVComplexUnit* u = Make(mSoldier, 0, 0, 0, 1);
        EXPECT_EQ(u->mNavalClass, c.expected) << c.flag2 << " " << c.value;
        // With no current tile the by-tile form leaves the value alone.
        u->SetNavalClass(true);
        EXPECT_EQ(u->mNavalClass, c.expected);
        u->ReleaseReference();
    }
}

TEST_F(FullUnits, ClassUpdateFlagForOwnerlessAndPlayerZeroUnits)
{
    mPlayers.push_back(std::make_unique<TestPlayer>(UWideString("nature"), 0));
    ZVComplexUnit* ownerless = ZVComplexUnit::Create(mSoldier, At(0, 0), nullptr, 1);
    ZVComplexUnit* nature = Make(mSoldier, 0, 0, 3, 1);
    ZVComplexUnit* player = Make(mSoldier, 0, 0, 0, 2);
    EXPECT_EQ(ownerless->mSkipClassUpdate, 1);
    EXPECT_EQ(nature->mSkipClassUpdate, 1);
    EXPECT_EQ(player->mSkipClassUpdate, 0);
    for (ZVComplexUnit* u : {ownerless, nature, player}) u->ReleaseReference();
}

namespace {

// Saves every unit through its file record, loads each into a blank unit
// with the same id, class and owner, repairs and finishes them.
std::vector<ZVComplexUnit*> SaveAndReload(const std::vector<ZVComplexUnit*>& units, uint32_t minor = 22)
{
    FSMemoryFile file;
    for (ZVComplexUnit* u : units) EXPECT_EQ(u->Save(2, minor, file), 0);
    file.SetPosition(0, 0, false);
    std::vector<ZVComplexUnit*> loaded;
    std::map<uint32_t, ZVComplexUnit*> byId;
    for (size_t i = 0; i < units.size(); ++i) {
        // The player's load: a blank unit, its class and owner, the record.
        ZVComplexUnit* blank = ZVComplexUnit::CreateBlank();
        blank->Initialize(units[i]->mClass, GETransformation(), units[i]->GetOwner(), 1);
        blank->ResetFields(1, false);
        EXPECT_EQ(blank->Load(2, minor, file), 0) << i;
        byId[blank->GetID()] = blank;
        loaded.push_back(blank);
    }
    uint32_t length = 0;
    int32_t position = 0;
    file.GetLength(length);
    file.GetPosition(position);
    EXPECT_EQ(uint32_t(position), length);
    auto lookup = [](uint32_t id, void* context) -> ZVComplexUnit* {
        auto& map = *static_cast<std::map<uint32_t, ZVComplexUnit*>*>(context);
        auto it = map.find(id);
        return it != map.end() ? it->second : nullptr;
    };
    for (ZVComplexUnit* u : loaded) u->RepairUnitPointers(lookup, &byId);
    for (ZVComplexUnit* u : loaded) u->FinishLoad();
    return loaded;
}

void ReleaseAll(std::vector<ZVComplexUnit*>& units)
{
    // Drop the cross references first so that the units can go.
    for (ZVComplexUnit* u : units) u->ReleaseUnitReferences();
    for (ZVComplexUnit* u : units) u->ReleaseReference();
    units.clear();
}

} // namespace

TEST_F(FullUnits, ProofSavedLoadedRepairedUnitsDumpAndSumTheSame)
{
    URandom random(5);
    ZVGetSimulationClock().mRandom = &random;
    std::vector<ZVComplexUnit*> units;
    for (uint32_t i = 0; i < 40; ++i) {
        ZVUnitClass* c = i % 10 == 0 ? mBuilding : mSoldier;
        units.push_back(Make(c, float(i % 7), float(i / 7), i % 3, i + 1));
    }
    for (uint32_t i = 0; i < 40; ++i) {
        ZVComplexUnit* u = units[i];
        u->mVelocity = 0.25f * float(i);
        u->mPreviousHitPoints = 60;
        u->mHitPoints = 30 + int32_t(i);
        u->mWordBM = int32_t(i); // a negative value comes back as 0
        u->mFlags.Set(i % 28);
        u->mWaypoints.push_back({GE3DPoint(float(i), 1, 2), 3, 4});
        u->AssignGoal(new TestGoal(kzvGoalLocation, i), false, 0);
        u->AssignGoal(new TestGoal(kzvGoalAttackUnit, 100 + i), true, 0);
        if (u->GetGoalQueueCount() == 5) u->AssignGoal(new TestGoal(kzvGoalLocation, 200 + i), false, 3);
        u->mProductionQueue.push_back({i, {1, 2, 3, 4, 5}});
        u->SetState(int32_t(2000 + i));
    }
    units[0]->AddCargo(units[1]);
    units[0]->AddCargo(units[2]);
    units[0]->AddCargo(units[3]);
    units[4]->SetFollowedUnit(units[5]);
    units[6]->SetFollowedUnit(units[5]);
    units[7]->SetLinkedChild(units[8]);
    // A parent listed after its child: the child is mended first.
    units[17]->SetLinkedChild(units[16]);
    units[16]->SetLinkedChild(units[18]);
    // A shot's clock (its stats give no flight time) comes back as it was.
    units[19]->mFlightTime = 1234;
    units[9]->AddAttachedUnit(units[11]);
    units[12]->mAttacker.Set(units[13]);
    units[16]->SetRefJ(units[17]); // a gather goal's work object, saved by id
    units[14]->mCustomName = new UWideString("Named");
    units[15]->ResizeWeaponNodeArray(3);
    units[15]->mNodeArrays[2][1] = 0.5f;

    std::vector<ZVComplexUnit*> loaded = SaveAndReload(units);
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(loaded[i]->DumpFields(), units[i]->DumpFields()) << i;
        EXPECT_EQ(loaded[i]->GetChecksum(1 | 2 | 8 | 32), units[i]->GetChecksum(1 | 2 | 8 | 32)) << i;
        EXPECT_EQ(loaded[i]->GetReferenceCount(), units[i]->GetReferenceCount()) << i;
    }
    EXPECT_EQ(loaded[0]->mCargo.size(), 3u);
    EXPECT_EQ(loaded[1]->mHolder.Get(), loaded[0]);
    EXPECT_EQ(loaded[5]->mFollowers.size(), 2u);
    EXPECT_EQ(loaded[8]->mLinkedParent.Get(), loaded[7]);
    EXPECT_EQ(loaded[16]->mLinkedParent.Get(), loaded[17]);
    EXPECT_EQ(loaded[17]->mLinkedChild.Get(), loaded[16]);
    EXPECT_EQ(loaded[18]->mLinkedParent.Get(), loaded[16]);
    EXPECT_EQ(loaded[19]->mFlightTime, 1234);
    EXPECT_EQ(loaded[11]->mAttachedTo.Get(), loaded[9]);
    EXPECT_EQ(loaded[16]->mRefJ.Get(), loaded[17]);
    EXPECT_EQ(loaded[10]->GetGoalQueueCount(), 5u); // the building kept its rally queues
    EXPECT_EQ(loaded[10]->GetFrontGoal(3)->GetType(), kzvGoalLocation);
    EXPECT_EQ(loaded[20]->GetFrontGoal(0)->GetType(), kzvGoalAttackUnit);
    EXPECT_EQ(loaded[20]->mPreviousHitPoints, 60);
    ReleaseAll(loaded);
    ReleaseAll(units);
}

// A unit that never set its value keeps -1 through a load; any other
// negative value read becomes 0.
// A unit loads with the goal queues it was saved with, whatever its class
// would make, so that a loaded game saves the same record again: a
// building made with one queue (a fortress makes two) does not come back
// with an empty second one. Queues the class does not have still go.
TEST_F(FullUnits, AUnitLoadsWithItsSavedGoalQueuesAndSavesTheSameRecordAgain)
{
    struct Case {
        const char* name;
        ZVUnitClass* unitClass;
        uint32_t made, loaded;
    };
    const Case cases[] = {
        {"a fortress made with one queue", mFortress, 1, 1},
        {"a fortress with its own two", mFortress, 2, 2},
        {"a soldier", mSoldier, 1, 1},
        {"a moving building with five", mBuilding, 5, 5},
        {"a soldier saved with two", mSoldier, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVComplexUnit* u = ZVComplexUnit::Create(c.unitClass, At(3, 4), mPlayers[0].get(), c.made);
        u->SetID(77);
        // A goal in the last queue: the load keeps it where it was.
        u->AssignGoal(new TestGoal(kzvGoalLocation, 9), false, c.made - 1);
        std::vector<uint8_t> first;
        ASSERT_EQ(u->SaveRecord(2, kzvUnitRecordMinor, first), 0);

        // As the player's load makes it: the class's own queue count first.
        const uint32_t own = ZVComplexUnit::GetGoalQueueCountFor(c.unitClass);
        ZVComplexUnit* blank = ZVComplexUnit::CreateBlank();
        blank->Initialize(c.unitClass, GETransformation(), mPlayers[0].get(), own);
        blank->ResetFields(own, false);
        ASSERT_EQ(blank->LoadRecord(2, kzvUnitRecordMinor, first.data(), first.size()), 0);
        EXPECT_EQ(blank->GetGoalQueueCount(), std::min(c.made, 5u));
        auto none = [](uint32_t, void*) -> ZVComplexUnit* { return nullptr; };
        blank->RepairUnitPointers(none, nullptr);
        blank->FinishLoad();
        EXPECT_EQ(blank->GetGoalQueueCount(), c.loaded);
        if (c.loaded == c.made) {
            std::vector<uint8_t> second;
            ASSERT_EQ(blank->SaveRecord(2, kzvUnitRecordMinor, second), 0);
            EXPECT_EQ(second, first);
        }
        for (ZVComplexUnit* x : {u, blank}) {
            x->ReleaseUnitReferences();
            x->ReleaseReference();
        }
    }
}

// The counts a unit keeps as shares of their maximum come back whole: every
// previous hit-point count of a soldier, however its share rounds as a
// float (63 of 120 is 0.524999976, which times 120 is 62.999996), reads
// back as saved.
TEST_F(FullUnits, CountsSavedAsSharesOfTheirMaximumComeBackAsSaved)
{
    std::vector<ZVComplexUnit*> units;
    const int32_t most = mSoldier->mMaxHitPoints;
    for (int32_t hp = 0; hp <= most; ++hp) {
        units.push_back(Make(mSoldier, float(hp % 10), float(hp / 10), 0, uint32_t(hp + 1)));
        units.back()->mPreviousHitPoints = hp;
    }
    std::vector<ZVComplexUnit*> loaded = SaveAndReload(units);
    ASSERT_EQ(loaded.size(), units.size());
    int32_t wrong = 0;
    for (size_t i = 0; i < units.size(); ++i)
        if (loaded[i]->mPreviousHitPoints != units[i]->mPreviousHitPoints) {
            if (++wrong <= 3) ADD_FAILURE() << units[i]->mPreviousHitPoints << " came back as " << loaded[i]->mPreviousHitPoints;
        }
    EXPECT_EQ(wrong, 0);
    ReleaseAll(loaded);
    ReleaseAll(units);
}

TEST_F(FullUnits, TheUnsetWordComesBackUnsetAndOtherNegativesAsZero)
{
    const struct {
        int32_t saved, loaded;
    } cases[] = {{-1, -1}, {-2, 0}, {-700, 0}, {0, 0}, {12, 12}};
    std::vector<ZVComplexUnit*> units;
    for (const auto& c : cases) {
        units.push_back(Make(mSoldier, float(units.size()), 0, 0, uint32_t(units.size() + 1)));
        units.back()->mWordBM = c.saved;
    }
    std::vector<ZVComplexUnit*> loaded = SaveAndReload(units);
    for (size_t i = 0; i < units.size(); ++i) EXPECT_EQ(loaded[i]->mWordBM, cases[i].loaded) << cases[i].saved;
    ReleaseAll(loaded);
    ReleaseAll(units);
}

// Units come from a pool: one made again in the place of a released one
// (whose class and behaviour states may be gone) holds no state of it.
TEST_F(FullUnits, AUnitMadeAgainFromThePoolHoldsNoStateOfAnEarlierOne)
{
    static const int kEarlierState = 0;
    std::vector<ZVComplexUnit*> units;
    for (uint32_t i = 0; i < 8; ++i) {
        units.push_back(Make(mSoldier, float(i), 0, 0, i + 1));
        units.back()->mStateRecord = reinterpret_cast<const ZVBehaviorState*>(&kEarlierState);
        // It found a unit of the id it will have again out of reach.
        units.back()->mUnreachableTargets.push_back({0, 0, 1, 1, i + 1, 0xFFFFFFFFu});
        // It was showing a kept event (a halt's), and released without
        // leaving the world.
        units.back()->AddEventEffect({}, 49);
    }
    std::set<const ZVComplexUnit*> places(units.begin(), units.end());
    for (ZVComplexUnit* u : units) gById.erase(u->GetID());
    ReleaseAll(units);
    size_t reused = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        units.push_back(i % 2 == 0 ? Make(mSoldier, float(i), 1, 0, i + 1) : ZVComplexUnit::CreateBlank());
        reused += places.count(units.back());
        EXPECT_EQ(units.back()->mStateRecord, nullptr) << i;
        EXPECT_TRUE(units.back()->mUnreachableTargets.empty()) << i;
        EXPECT_TRUE(units.back()->mEventEffects.empty()) << i;
    }
    EXPECT_GT(reused, 0u) << "the pool gave back the released places";
    ReleaseAll(units);
}

TEST_F(FullUnits, DeterministicFromOneSeed)
{
    auto run = [this]() {
        URandom random(99);
        ZVGetSimulationClock().mRandom = &random;
        std::vector<ZVComplexUnit*> units;
        for (uint32_t i = 0; i < 10; ++i) units.push_back(Make(mSoldier, float(i), 0, 0, i + 1));
        std::string dumps;
        for (ZVComplexUnit* u : units) dumps += u->DumpFields() + std::to_string(u->GetChecksum(0xff));
        ReleaseAll(units);
        ZVGetSimulationClock().mRandom = nullptr;
        return dumps;
    };
    EXPECT_EQ(run(), run());
}

// A unit record's places, speeds and speed factors are checked where they
// are read: a value that is not finite or lies outside what its field can
// take (beyond the world, a factor over eightfold) fails the record, so that
// no step after a load moves a unit by it.
TEST_F(FullUnits, FloatsOutsideTheirRangeFailTheUnitRecord)
{
    constexpr float kX = 12.375f, kVelocity = 1.71875f, kFactor = 1.40625f, kBonus = 2.59375f, kWaypoint = 9.15625f;
    ZVComplexUnit* unit = Make(mSoldier, kX, 4.0f, 0, 1);
    unit->mVelocity = kVelocity;
    unit->mSpeedFactorC = kFactor;
    unit->mSpeedBonus = kBonus;
    ZVWaypoint waypoint;
    waypoint.mPoint = GE3DPoint(kWaypoint, 6.0f, 0.0f);
    unit->mWaypoints.push_back(waypoint);
    std::vector<uint8_t> good;
    ASSERT_EQ(unit->SaveRecord(2, kzvUnitRecordMinor, good), 0);

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float from, to;
        bool loads;
    };
    const Case cases[] = {
        {"a place on the map", kX, 300.0f, true},
        {"a place of 1.5e11", kX, 1.5e11f, false},
        {"a place that is not a number", kX, nan, false},
        {"a velocity of 1e30", kVelocity, 1e30f, false},
        {"a velocity at infinity", kVelocity, -inf, false},
        {"a waypoint beyond the world", kWaypoint, 1e9f, false},
        {"a speed factor of 4", kFactor, 4.0f, true},
        {"a speed factor of 1e20", kFactor, 1e20f, false},
        {"a negative speed factor", kFactor, -2.0f, false},
        {"a speed bonus of 1e30", kBonus, 1e30f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        ASSERT_GE(floatbytes::Replace(bytes, c.from, c.to), 1u);
        ZVComplexUnit* blank = ZVComplexUnit::CreateBlank();
        const long result = blank->LoadRecord(2, kzvUnitRecordMinor, bytes.data(), bytes.size());
        if (c.loads)
            EXPECT_EQ(result, 0);
        else
            EXPECT_EQ(result, kzvArchiveBadData);
        blank->RepairUnitPointers(FindById, nullptr);
        blank->ReleaseUnitReferences();
        blank->ReleaseReference();
    }
    unit->ReleaseUnitReferences();
    unit->ReleaseReference();
    gById.clear();
}

TEST_F(FullUnits, HostileRecordsFailOrRepairWithoutLoops)
{
    ZVComplexUnit* a = Make(mBuilding, 0, 0, 0, 1);
    ZVComplexUnit* b = Make(mBuilding, 1, 0, 0, 2);
    a->AssignGoal(new TestGoal(kzvGoalLocation, 1), false, 0);
    a->mProductionQueue.push_back({3, {1, 2}});
    a->AddCargo(b);
    std::vector<uint8_t> good;
    ASSERT_EQ(a->SaveRecord(2, 22, good), 0);

    // Truncated at every byte: the load fails and leaves nothing held.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        ZVComplexUnit* blank = ZVComplexUnit::CreateBlank();
        EXPECT_NE(blank->LoadRecord(2, 22, good.data(), cut), 0) << cut;
        blank->RepairUnitPointers(FindById, nullptr);
        blank->ReleaseReference();
    }
    // A huge production count and a force object of no known type.
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
        ZVComplexUnit* blank = ZVComplexUnit::CreateBlank();
        const long result = blank->LoadRecord(2, 22, bytes.data(), bytes.size());
        blank->ReleaseReference();
        return result;
    };
    EXPECT_NE(patched(0, 0xFFFFFFFFu), 0);
    EXPECT_NE(patched(0, 1000000u), 0);
    a->ReleaseUnitReferences();
    a->ReleaseReference();
    b->ReleaseReference();
    gById.clear();

    // Two-sided relations that disagree or loop: mutual holders, a looping
    // linked pair, a unit that follows itself.
    std::vector<ZVComplexUnit*> units;
    for (uint32_t i = 0; i < 4; ++i) units.push_back(Make(mBuilding, float(i), 0, 0, i + 1));
    units[0]->AddCargo(units[1]);
    units[1]->AddCargo(units[0]); // refused live: units[0] already holds units[1]? it takes it
    units[2]->SetLinkedChild(units[3]);
    units[3]->SetLinkedChild(units[2]);
    units[2]->mFollowedUnit.Set(units[2]);
    units[2]->Reference();
    units[2]->mFollowers.push_back(units[2]);
    std::vector<ZVComplexUnit*> loaded = SaveAndReload(units);
    // No holder chain and no linked chain loops after the repair.
    for (ZVComplexUnit* u : loaded) {
        int steps = 0;
        for (ZVComplexUnit* h = u->mHolder.Get(); h != nullptr && steps < 10; h = h->mHolder.Get()) ++steps;
        EXPECT_LT(steps, 10);
        steps = 0;
        for (ZVComplexUnit* c = u->mLinkedChild.Get(); c != nullptr && steps < 10; c = c->mLinkedChild.Get()) ++steps;
        EXPECT_LT(steps, 10);
        EXPECT_NE(u->mFollowedUnit.Get(), u);
    }
    ReleaseAll(loaded);
    // The crafted originals hold themselves: drop those by hand.
    units[2]->mFollowedUnit.Set(nullptr);
    ReleaseAll(units);
}

TEST_F(FullUnits, DeathOfATransportKillsItsCargoAndDropsEveryReference)
{
    ZVComplexUnit* transport = Make(mBuilding, 0, 0, 0, 1);
    std::vector<ZVComplexUnit*> cargo;
    for (uint32_t i = 0; i < 3; ++i) {
        cargo.push_back(Make(mSoldier, 0, 0, 0, 10 + i));
        transport->AddCargo(cargo.back());
    }
    ZVComplexUnit* child = Make(mSoldier, 1, 0, 0, 20);
    ZVComplexUnit* escort = Make(mSoldier, 1, 0, 0, 21);
    ZVComplexUnit* attached = Make(mSoldier, 1, 0, 0, 22);
    transport->SetLinkedChild(child);
    transport->SetFollowedUnit(escort);
    transport->AddAttachedUnit(attached);
    transport->mAttacker.Set(escort);
    transport->SetRefJ(attached);
    transport->SetObjectRef(escort);
    transport->mProductionQueue.push_back({5, {1}});
    transport->AssignGoal(new TestGoal(kzvGoalLocation, 1), false, 0);
    transport->AssignGoal(new TestGoal(kzvGoalLocation, 2), false, 2);
    transport->mSpeedFactorA = transport->mSpeedFactorE = 0.5f;

    transport->Die(true, false, false, false, 0);
    EXPECT_EQ(transport->GetStateCode(), 6000);
    EXPECT_EQ(transport->mHitPoints, 0);
    EXPECT_FALSE(transport->mFlags.Test(28));
    EXPECT_TRUE(transport->mCargo.empty());
    EXPECT_EQ(transport->mRefJ.Get(), nullptr);
    EXPECT_EQ(transport->mObjectRef.Get(), nullptr);
    EXPECT_TRUE(transport->mProductionQueue.empty());
    EXPECT_EQ(transport->GetFrontGoal(0), nullptr);
    EXPECT_EQ(transport->GetFrontGoal(2), nullptr);
    EXPECT_FLOAT_EQ(transport->mSpeedFactorA, 1.0f);
    EXPECT_FLOAT_EQ(transport->mSpeedFactorE, 0.5f);
    for (ZVComplexUnit* u : cargo) {
        EXPECT_EQ(u->mHitPoints, 0);
        EXPECT_EQ(u->GetStateCode(), 6003); // killed without a cause of its own
        EXPECT_EQ(u->mHolder.Get(), nullptr);
    }
    EXPECT_EQ(child->mHitPoints, 0);
    EXPECT_EQ(child->GetStateCode(), 6000);
    // A second death changes nothing.
    transport->SetState(1);
    transport->Die(true, false, false, false, 0);
    EXPECT_EQ(transport->GetStateCode(), 1);

    transport->RemoveFromMap();
    child->RemoveFromMap();
    // Only the owners' references are left.
    for (ZVComplexUnit* u : {transport, child, escort, attached, cargo[0], cargo[1], cargo[2]})
        EXPECT_EQ(u->GetReferenceCount(), 1u);
    for (ZVComplexUnit* u : {transport, child, escort, attached, cargo[0], cargo[1], cargo[2]})
        u->ReleaseReference();
}

// The timed damage status (zone type 27) scales the damage a unit takes by
// civilisation power 68's factor; without the power's record it does not.
TEST_F(FullUnits, TheTimedDamageStatusTakesPowerSixtyEightsFactor)
{
    ZVComplexUnit* u = Make(mSoldier, 0, 0, 0, 1);
    struct Case {
        const char* what;
        bool record, status;
        float factor;
        int32_t damage, want;
    } cases[] = {
        {"no record", false, true, 0.5f, 10, 10},
        {"status off", true, false, 0.5f, 10, 10},
        {"halved, rounded", true, true, 0.5f, 11, 6},
        {"raised", true, true, 1.5f, 10, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ZVTableRecord> powers(31, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
        if (c.record) {
            powers[30].SetInt(4, 68);
            powers[30].SetFloat(36, c.factor);
        }
        ZVGetTable(34)->Assign(powers);
        u->mFlagR = c.status ? 1 : 0;
        EXPECT_EQ(u->ModifyIncomingDamage(c.damage), c.want);
    }
    ZVGetTable(34)->Assign({});
    u->mFlagR = 0;
    u->ReleaseReference();
}

TEST_F(FullUnits, MutualCargoDiesOnceAndDamageCountersApply)
{
    ZVComplexUnit* a = Make(mBuilding, 0, 0, 0, 1);
    ZVComplexUnit* b = Make(mBuilding, 0, 0, 0, 2);
    a->AddCargo(b);
    b->AddCargo(a);
    a->Die(true, false, false, false, 0);
    EXPECT_EQ(a->mHitPoints, 0);
    EXPECT_EQ(b->mHitPoints, 0);
    EXPECT_TRUE(a->mCargo.empty() && b->mCargo.empty());
    a->mWordAC = 1;
    a->mWordAD = 1;
    EXPECT_EQ(a->ModifyIncomingDamage(10), 15);
    a->mWordAC = 0;
    EXPECT_EQ(a->ModifyIncomingDamage(10), 16);
    for (ZVComplexUnit* u : {a, b}) {
        u->RemoveFromMap();
        EXPECT_EQ(u->GetReferenceCount(), 1u);
    }
    a->ReleaseReference();
    b->ReleaseReference();
}

namespace {

template <typename F>
std::string Captured(F write)
{
    char* data = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&data, &size);
    write(out);
    std::fclose(out);
    std::string text(data, size);
    std::free(data);
    return text;
}

} // namespace

TEST_F(FullUnits, LeakedUnitReportAndOutOfSyncDump)
{
    const std::string header = "\n\n**********LEAKED UNITS*********\n\n";
    EXPECT_EQ(Captured([](std::FILE* f) { ZVComplexUnit::ReportLeakedUnits(f); }), header);
    ZVComplexUnit* u = Make(mSoldier, 3, 4, 1, 9);
    u->SetState(5000);
    ZVComplexUnit::SetStateNamer([](int32_t code) -> const char* { return code == 5000 ? "Idle" : nullptr; });
    EXPECT_EQ(Captured([](std::FILE* f) { ZVComplexUnit::ReportLeakedUnits(f); }),
              header + "Leaking Unit: Soldier at (3,4). UnitID: 16777225 with action:Idle, with 1.000000 growth rate\n");
    ZVComplexUnit::SetStateNamer(nullptr);

    u->AssignGoal(new TestGoal(kzvGoalLocation, 1), false, 0);
    u->mWaypoints.push_back({GE3DPoint(1, 2, 3), 0, 0});
    ZVComplexUnit* striker = Make(mSoldier, 5, 4, 2, 10);
    u->mAttacker.Set(striker);
    u->mUnreachableTargets.push_back({3, 4, 5, 4, striker->GetID(), 31000});
    const std::string dump = Captured([u](std::FILE* f) { u->DumpOutOfSyncInformation(f); });
    // The units it names: its attacker, no creator, no holder, and what it
    // remembers as out of reach.
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP:  Attacker:           0200000a\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP:  Creator:            ffffffff\n"), std::string::npos);
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP:  Holder:             ffffffff\n"), std::string::npos);
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP:  Unreachable Target: 0200000a until 31000\n"), std::string::npos);
    u->mAttacker.Set(nullptr);
    u->mUnreachableTargets.clear();
    striker->ReleaseReference();
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP:  **************  Unit ID: 01000009  *************\n"), std::string::npos);
    EXPECT_NE(dump.find("GOAL Queue(     0) Number Of Goals(     1)"), std::string::npos);
    EXPECT_NE(dump.find("Location Goal Is Not An AutoWaypoint\n"), std::string::npos);
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP:  MLTrans (0,3):        3.000000\n"), std::string::npos);
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP:  Waypoint[0]: X:1.000000, Y:2.000000, Z:3.000000\n"), std::string::npos);
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP:  This unit has no active group\n"), std::string::npos);
    // A unit in a moving group names the group's action.
    auto* group = new ZVActiveGroup(nullptr);
    group->SetAction(2001);
    u->mActiveGroup = group;
    const std::string grouped = Captured([u](std::FILE* f) { u->DumpOutOfSyncInformation(f); });
    u->mActiveGroup = nullptr;
    group->Dereference();
    EXPECT_NE(grouped.find("OUT OF SYNCH DUMP:  This unit has an active group with an action of 2001\n"),
              std::string::npos)
        << grouped;
    EXPECT_EQ(grouped.find("has no active group"), std::string::npos);
    u->ReleaseReference();
}

TEST_F(FullUnits, GatesPassOwnersAndAlliesUnlessLockedAndDeadBuildingsStopBlocking)
{
    ZVUnitClass* gateClass = MakeClass(500, 25, "Gate");
    ZVComplexUnit* gate = Make(gateClass, 0, 0, 0, 1);
    ZVComplexUnit* friendUnit = Make(mSoldier, 0, 0, 0, 2);
    ZVComplexUnit* foe = Make(mSoldier, 0, 0, 1, 3);
    struct Case {
        uint32_t state;
        uint8_t locked;
        const ZVComplexUnit* asker;
        bool passes;
    };
    const Case cases[] = {{15000, 0, nullptr, true}, {15000, 1, foe, true},     {15001, 0, nullptr, false},
                          {15001, 0, friendUnit, true}, {15001, 0, foe, false}, {15001, 1, friendUnit, false}};
    for (const Case& c : cases) {
        gate->SetState(int32_t(c.state));
        gate->mGateLocked = c.locked;
        EXPECT_EQ(gate->IsPassableFor(c.asker), c.passes) << c.state << " " << int(c.locked);
    }
    gate->SetState(15000);
    gate->mHeld = 1;
    EXPECT_FALSE(gate->IsPassableFor(friendUnit));

    ZVComplexUnit* barracks = Make(mBuilding, 0, 0, 0, 4);
    EXPECT_FALSE(barracks->IsPassableFor(friendUnit));
    barracks->mHitPoints = 0;
    EXPECT_TRUE(barracks->IsPassableFor(friendUnit));
    EXPECT_TRUE(friendUnit->IsPassableFor(foe));
    for (ZVComplexUnit* u : {gate, friendUnit, foe, barracks}) u->ReleaseReference();
    gateClass->Dereference();
}

TEST_F(FullUnits, ChecksumPartsUnreachableMemoryAndDebugLine)
{
    ZVComplexUnit* u = Make(mSoldier, 3, 4, 0, 1);
    ZVComplexUnit* target = Make(mSoldier, 9, 9, 1, 2);
    EXPECT_EQ(u->GetChecksum(0), 0u);
    EXPECT_EQ(u->GetChecksum(1), uint32_t(120 + 4 + 3));
    const uint32_t physics = u->GetChecksum(2);
    u->mGraphicsFrame += 5;
    EXPECT_EQ(u->GetChecksum(2), physics + 5);
    u->mFlagA = 1; // not a checksummed field
    EXPECT_EQ(u->GetChecksum(0xffffffffu), u->GetChecksum(1) + u->GetChecksum(2) + u->GetChecksum(32));

    ZVGetSimulationClock().mNowMs = 1000;
    u->RememberUnreachable(*target);
    ZVGetSimulationClock().mNowMs = 30999;
    EXPECT_TRUE(u->IsRememberedUnreachable(*target, true));
    target->SetTilePosition(10, 9);
    EXPECT_TRUE(u->IsRememberedUnreachable(*target, false));
    EXPECT_FALSE(u->IsRememberedUnreachable(*target, true)); // it moved: the record goes
    EXPECT_TRUE(u->mUnreachableTargets.empty());
    u->RememberUnreachable(*target);
    ZVGetSimulationClock().mNowMs = 61000;
    EXPECT_FALSE(u->IsRememberedUnreachable(*target, false));

    u->mCollisionState = 2;
    u->mCollisionTileX = 5;
    u->mCollisionTileY = 6;
    u->mVelocity = 1.5f;
    UWideString text;
    u->AppendDebugText(text);
    const std::string line = static_cast<const char*>(text);
    EXPECT_NE(line.find("coll 2 / tile(5,6):vel 1.5000:"), std::string::npos) << line;
    u->ReleaseReference();
    target->ReleaseReference();
}

namespace {

class ClearedWorld : public ZVWorld {
public:
    ~ClearedWorld() override { ReleaseActiveUnits(); }
};

} // namespace

TEST_F(FullUnits, WorldRebuildsItsActiveUnitsAndReadsChangeNoCheckValue)
{
    ClearedWorld world;
    ZVComplexUnit* soldier = Make(mSoldier, 3, 0, 0, 1);
    ZVComplexUnit* barracks = Make(mFortress, 5, 0, 0, 2); // a static building
    ZVComplexUnit* unfinished = Make(mFortress, 7, 0, 0, 3);
    unfinished->mConstructionComplete = 0;
    ZVComplexUnit* ruin = Make(mFortress, 8, 0, 0, 4);
    ruin->mHitPoints = 0;
    ZVComplexUnit* child = Make(mSoldier, 9, 0, 0, 5);
    soldier->SetLinkedChild(child);
    ZVComplexUnit* offMap = Make(mSoldier, 0, 0, 0, 6);
    offMap->SetTilePosition(krtsNoTile, krtsNoTile);
    std::vector<ZVComplexUnit*> all{soldier, barracks, unfinished, ruin, child, offMap};
    RTSUnit* previous = nullptr;
    for (ZVComplexUnit* u : all) {
        if (previous == nullptr)
            u->InsertIntoWorldListAfter(world.GetUnitListHead());
        else
            u->InsertIntoWorldListAfter(*previous);
        previous = u;
    }
    world.RebuildActiveUnits();
    std::vector<RTSUnit*> active(world.GetActiveUnits().begin(), world.GetActiveUnits().end());
    EXPECT_EQ(active, (std::vector<RTSUnit*>{soldier, unfinished, ruin}));
    EXPECT_EQ(soldier->GetReferenceCount(), 4u); // owner, its child's parent link, list and index
    world.RebuildActiveUnits();                  // again: the same, no extra references
    EXPECT_EQ(soldier->GetReferenceCount(), 4u);

    const uint32_t check = world.GetResourceCheckValue(2);
    EXPECT_EQ(world.GetGathererCount(soldier), 0);
    EXPECT_EQ(world.GetRubbleAmount(barracks), 0);
    EXPECT_EQ(world.GetResourceCheckValue(2), check);
    int removed = 0;
    static int* sRemoved = nullptr;
    sRemoved = &removed;
    ZVGetUnitServices().mRemoveUnitStatus = [](ZVUnit&, int32_t status) { *sRemoved += status == 76 ? 1 : 0; };
    world.SetRubbleAmount(ruin, 30);
    world.SetRubbleAmount(ruin, 0);
    EXPECT_EQ(removed, 1);

    soldier->RemoveFromMap();
    world.ReleaseActiveUnits();
    for (ZVComplexUnit* u : all) u->ReleaseReference();
    EXPECT_EQ(world.GetFirstUnit(), nullptr); // released units left the list
}

TEST_F(FullUnits, WaypointsFromPathsAndTheirLengths)
{
    ZVComplexUnit* u = Make(mSoldier, 2, 2, 0, 1);
    u->mPosition = GE3DPoint(2, 2, 0);
    u->mCollisionResolutionCount = 3;
    GE3DPoint p;
    EXPECT_EQ(u->PopWaypoint(), 7);
    EXPECT_EQ(u->mCollisionResolutionCount, 0.0f);
    EXPECT_EQ(u->GetFrontWaypoint(p), 7);

    struct Case {
        std::vector<GE3DPoint> path; // destination first
        std::vector<GE3DPoint> waypoints;
    };
    const Case cases[] = {
        {{GE3DPoint(2, 2, 0)}, {GE3DPoint(2, 2, 0)}},                       // one point, on the unit's tile
        {{GE3DPoint(6, 5, 0), GE3DPoint(2.2f, 1.9f, 0)}, {GE3DPoint(6, 5, 0)}}, // start on the tile: dropped
        {{GE3DPoint(6, 5, 0), GE3DPoint(4, 4, 0)}, {GE3DPoint(4, 4, 0), GE3DPoint(6, 5, 0)}},
    };
    for (const Case& c : cases) {
        u->ClearWaypoints();
        u->SetWaypointsFromPath(c.path);
        ASSERT_EQ(u->mWaypoints.size(), c.waypoints.size());
        for (size_t i = 0; i < c.waypoints.size(); ++i) EXPECT_EQ(u->mWaypoints[i].mPoint, c.waypoints[i]);
    }
    u->ClearWaypoints();
    u->AddWaypoint(GE3DPoint(5, 6, 0), true);  // 5 from the unit
    u->AddWaypoint(GE3DPoint(5, 6, 12), true); // 12 further
    EXPECT_FLOAT_EQ(u->mWaypoints[1].mPreviousPathLength, 5.0f);
    EXPECT_FLOAT_EQ(u->mWaypoints[1].mPathLength, 17.0f);
    u->InsertWaypointFront(GE3DPoint(2, 6, 0)); // 4 from the unit, 3 to the next
    EXPECT_FLOAT_EQ(u->mWaypoints[0].mPathLength, 4.0f);
    EXPECT_FLOAT_EQ(u->mWaypoints[1].mPreviousPathLength, 4.0f);
    EXPECT_FLOAT_EQ(u->mWaypoints[1].mPathLength, 7.0f);
    EXPECT_FLOAT_EQ(u->mWaypoints[2].mPathLength, 19.0f);
    EXPECT_EQ(u->GetSecondWaypoint(p), 0);
    EXPECT_EQ(p, GE3DPoint(5, 6, 0));
    EXPECT_EQ(u->PopWaypoint(), 0);
    u->ReleaseReference();
}

TEST_F(FullUnits, WorkSitesCountGatherersAndBuilderQueuesSkipGoneBuildings)
{
    ZVComplexUnit* citizen = Make(mSoldier, 0, 0, 0, 1);
    ZVComplexUnit* mine = Make(mBuilding, 4, 4, 0, 2);
    ZVComplexUnit* other = Make(mBuilding, 8, 4, 0, 3);
    const int32_t before = gWorld.GetGathererCount(mine);
    citizen->SetWorkTarget(mine);
    EXPECT_EQ(gWorld.GetGathererCount(mine), before + 1);
    citizen->SetWorkTarget(other);
    EXPECT_EQ(gWorld.GetGathererCount(mine), before);
    EXPECT_EQ(gWorld.GetGathererCount(other), 1);
    citizen->Die(true, false, false, false, 0);
    EXPECT_EQ(gWorld.GetGathererCount(other), 0);

    ZVComplexUnit* builder = Make(mSoldier, 0, 0, 0, 4);
    builder->QueueBuilding(mine);
    builder->QueueBuilding(mine);
    builder->QueueBuilding(other);
    EXPECT_EQ(builder->mBuilderQueue.size(), 2u);
    mine->RemoveFromWorld(0); // no longer valid
    EXPECT_EQ(builder->PopBuilderQueue(), other);
    EXPECT_EQ(builder->PopBuilderQueue(), nullptr);
    for (ZVComplexUnit* u : {citizen, mine, other, builder}) {
        EXPECT_EQ(u->GetReferenceCount(), 1u);
        u->ReleaseReference();
    }
}

namespace {

class AirTraffic : public FullUnits {
protected:
    void SetUp() override
    {
        FullUnits::SetUp();
        mAirportClass = MakeClass(600, 2, "Airfield");
        mAirportClass->mCategory = 1;
        mAirportClass->mGarrisonCapacity = 4;
        mPlaneClass = MakeClass(700, 3, "Plane");
        mPlaneClass->mCategory = 1;
        mPlaneClass->mOccupancy = 2;
        mPlaneClass->mCruiseHeight = 10.0f;
    }
    void TearDown() override
    {
        mAirportClass->Dereference();
        mPlaneClass->Dereference();
        FullUnits::TearDown();
    }
    ZVComplexUnit* Airport(float x, uint32_t id)
    {
        ZVComplexUnit* a = Make(mAirportClass, x, 0, 0, id);
        a->mPosition = GE3DPoint(x, 0, 0);
        return a;
    }
    ZVComplexUnit* Plane(uint32_t id, float z = 0)
    {
        ZVComplexUnit* p = Make(mPlaneClass, 0, 0, 0, id);
        p->mPosition = GE3DPoint(0, 0, z);
        return p;
    }
    ZVUnitClass* mAirportClass = nullptr;
    ZVUnitClass* mPlaneClass = nullptr;
};

std::vector<uint32_t> TakeoffIds(const ZVAirTrafficControl::Airport& a)
{
    std::vector<uint32_t> ids;
    for (const auto& r : a.mTakeoffRequests) ids.push_back(r.mUnit->GetID() & 0xffffff);
    return ids;
}

} // namespace

TEST_F(AirTraffic, RequestsRoomAndWeightLimits)
{
    ZVComplexUnit* field = Airport(0, 1);
    ZVComplexUnit* p1 = Plane(11);
    ZVComplexUnit* p2 = Plane(12);
    ZVComplexUnit* p3 = Plane(13);
    {
        ZVAirTrafficControl control;
        control.AddAirport(field);
        EXPECT_EQ(control.mMaxCargoWeight, 4);
        EXPECT_EQ(control.AddRequest(p1, p2, 1), kzvAirNoAirport); // not an airport
        EXPECT_EQ(control.AddRequest(field, p1, 1), 0);
        EXPECT_EQ(control.AddRequest(field, p2, 1), 0);
        EXPECT_EQ(control.AddRequest(field, p3, 1), kzvAirNoRoom); // 4 - 2 - 2 - 2 < 0
        // A second request replaces the first and goes to the back.
        EXPECT_EQ(control.AddRequest(field, p1, 1), 0);
        EXPECT_EQ(control.GetAirports()[0].mLandingRequests.back().mUnit, p1);
        EXPECT_EQ(control.GetAirports()[0].mLandingRequests.size(), 2u);
        control.mUsedCargoWeight = 5;
        EXPECT_EQ(control.AddRequest(field, p3, 1), kzvAirNoAirport);
        EXPECT_EQ(control.AddRequest(field, p3, 0), 0); // takeoffs still go
        EXPECT_EQ(p1->GetReferenceCount(), 2u);
        const uint32_t sum = control.ComputeChecksum();
        EXPECT_EQ(sum, 4u + 5u + field->GetID() + p2->GetID() + 1 + p1->GetID() + 1 + p3->GetID() + 0);
    }
    for (ZVComplexUnit* u : {field, p1, p2, p3}) {
        EXPECT_EQ(u->GetReferenceCount(), 1u);
        u->ReleaseReference();
    }
}

TEST_F(AirTraffic, TakeoffsLeaveInOrderAndSixIsNotClear)
{
    mPlaneClass->mCategory = 2; // cleared by distance
    ZVComplexUnit* field = Airport(0, 1);
    ZVComplexUnit* first = Plane(11);
    ZVComplexUnit* second = Plane(12);
    ZVAirTrafficControl control;
    control.AddAirport(field);
    ASSERT_EQ(control.AddRequest(field, first, 0), 0);
    ASSERT_EQ(control.AddRequest(field, second, 0), 0);
    first->mPosition = GE3DPoint(2, 1, 1);                // 4 + 1 + 1 = 6 exactly
    second->mPosition = GE3DPoint(10, 0, 0);
    control.Update();
    EXPECT_EQ(TakeoffIds(control.GetAirports()[0]), (std::vector<uint32_t>{11, 12}));
    EXPECT_EQ(first->mClearanceGranted, 1);
    first->mPosition = GE3DPoint(2, 1, 1.1f);
    control.Update();
    EXPECT_TRUE(control.GetAirports()[0].mTakeoffRequests.empty());
    EXPECT_EQ(first->mClearanceGranted, 0);
    control.RemoveAirport(field);
    for (ZVComplexUnit* u : {field, first, second}) {
        EXPECT_EQ(u->GetReferenceCount(), 1u);
        u->ReleaseReference();
    }
}

TEST_F(AirTraffic, OverfullAirportReroutesAndADeadAirportGoesAtTheNextUpdate)
{
    ZVComplexUnit* near = Airport(0, 1);
    ZVComplexUnit* far = Airport(50, 2);
    ZVComplexUnit* plane = Plane(11, 5);
    ZVComplexUnit* holder = Plane(12);
    ZVAirTrafficControl control;
    control.AddAirport(near);
    control.AddAirport(far);
    ASSERT_EQ(control.AddRequest(near, plane, 1), 0);
    plane->SetState(1000); // still flying
    near->mFreeCapacity = -1; // its room was taken meanwhile
    control.Update();
    EXPECT_EQ(plane->mRefC.Get(), far);
    EXPECT_EQ(plane->GetStateCode(), 1021);
    EXPECT_EQ(control.GetQueuePosition(plane, true), 0);

    // The far airport dies: the landing plane has nowhere to go and is destroyed.
    far->mHitPoints = 0;
    near->mFreeCapacity = 0;
    control.Update();
    EXPECT_EQ(control.GetAirports().size(), 1u);
    EXPECT_EQ(plane->mHitPoints, 0);
    control.Update(); // the dead plane's request at the near airport goes
    EXPECT_TRUE(control.GetAirports()[0].mLandingRequests.empty());
    control.RemoveAirport(near);
    plane->RemoveFromMap();
    for (ZVComplexUnit* u : {near, far, plane, holder}) {
        EXPECT_EQ(u->GetReferenceCount(), 1u);
        u->ReleaseReference();
    }
}

TEST_F(AirTraffic, SavedControlResolvesAndDropsAGoneAirport)
{
    ZVComplexUnit* kept = Airport(0, 1);
    ZVComplexUnit* gone = Airport(9, 2);
    ZVComplexUnit* plane = Plane(11);
    ZVComplexUnit* other = Plane(12);
    std::vector<uint8_t> bytes;
    {
        ZVAirTrafficControl control;
        control.AddAirport(kept);
        control.AddAirport(gone);
        ASSERT_EQ(control.AddRequest(kept, plane, 1), 0);
        ASSERT_EQ(control.AddRequest(kept, other, 3), 0);
        ASSERT_EQ(control.AddRequest(gone, other, 1), 0);
        ZVArchive w = ZVArchive::Writer(bytes);
        ASSERT_EQ(control.Save(2, 22, w), 0);
    }
    gById.erase(gone->GetID());
    ZVAirTrafficControl loaded;
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ZVArchive r = ZVArchive::Reader(bytes.data(), cut);
        EXPECT_NE(loaded.Load(2, 22, r), 0) << cut;
    }
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(loaded.Load(2, 22, r), 0);
    ASSERT_EQ(loaded.ResolveUnitIds(FindById, nullptr), 0);
    ASSERT_EQ(loaded.GetAirports().size(), 1u);
    EXPECT_EQ(loaded.GetAirports()[0].mUnit, kept);
    EXPECT_EQ(loaded.GetAirports()[0].mLandingRequests.size(), 1u);
    EXPECT_EQ(loaded.GetAirports()[0].mTakeoffRequests.front().mRequest, 3u);
    EXPECT_EQ(loaded.mMaxCargoWeight, 8); // saved as it was
    loaded.RemoveAirport(kept);
    for (ZVComplexUnit* u : {kept, gone, plane, other}) {
        EXPECT_EQ(u->GetReferenceCount(), 1u);
        u->ReleaseReference();
    }
}

TEST_F(FullUnits, StateChangesKeepTheDyingAndCircleAirborneAirplanes)
{
    ZVComplexUnit* soldier = Make(mSoldier, 0, 0, 0, 1);
    ZVComplexUnit* barracks = Make(mBuilding, 0, 0, 0, 2);
    struct Case {
        ZVComplexUnit* unit;
        int32_t from, to, expected;
    };
    const Case cases[] = {{soldier, 6000, 5000, 6000}, {soldier, 6001, 6003, 6003}, {soldier, 5000, 6000, 6000},
                          {soldier, 6005, 6006, 6005}, {barracks, 6000, 5000, 5000}};
    for (const Case& c : cases) {
        c.unit->mStateCode = uint32_t(c.from);
        c.unit->SetState(c.to);
        EXPECT_EQ(c.unit->GetStateCode(), c.expected) << c.from << " -> " << c.to;
    }

    ZVUnitClass* planeClass = MakeClass(700, 3, "Plane");
    ZVComplexUnit* plane = Make(planeClass, 2, 2, 0, 3);
    plane->mCruiseAltitude = 8.0f;
    plane->SetState(5000);
    EXPECT_EQ(plane->GetStateCode(), 5000); // the game is not in play yet
    ZVGetSimulationClock().mGameStarted = 1;
    plane->SetState(5000);
    EXPECT_EQ(plane->GetStateCode(), 1008);
    plane->mCruiseAltitude = 0.0f; // landed
    plane->SetState(5000);
    EXPECT_EQ(plane->GetStateCode(), 5000);
    for (ZVComplexUnit* u : {soldier, barracks, plane}) u->ReleaseReference();
    planeClass->Dereference();
}

TEST_F(FullUnits, IdleUnitsAreEvaluatedEvery350Milliseconds)
{
    static int sCalls = 0;
    sCalls = 0;
    ZVComplexUnit::SetTransitionTest([](ZVComplexUnit&, int32_t&) {
        ++sCalls;
        return 0;
    });
    ZVComplexUnit* u = Make(mSoldier, 0, 0, 0, 1);
    u->SetState(5000);
    ZVGetSimulationClock().mNowMs = 1000;
    u->EvaluateState(1000);
    EXPECT_EQ(sCalls, 1);
    EXPECT_EQ(u->mNextIdleEvaluation, 1350u);
    u->EvaluateState(1349);
    EXPECT_EQ(sCalls, 1);
    u->EvaluateState(1350);
    EXPECT_EQ(sCalls, 2);
    // A transition to a named state takes it and runs the class's handler.
    ZVComplexUnit::SetTransitionTest([](ZVComplexUnit&, int32_t& next) {
        next = 8000;
        return 1;
    });
    u->EvaluateState(5000);
    EXPECT_EQ(u->GetStateCode(), 8000);
    ZVComplexUnit::SetTransitionTest(nullptr);
    u->ReleaseReference();
}

TEST_F(FullUnits, SpeedSightAndAttackAttributes)
{
    mSoldier->mMaxVelocity = 3.0f;
    mUpgrades[0]->mMaxVelocity = 4.0f; // the soldier's upgraded speed
    mUpgrades[0]->mLineOfSight = 12.0f;
    mUpgrades[0]->mAttack = 10.0f;
    ZVComplexUnit* u = Make(mSoldier, 0, 0, 0, 1);
    EXPECT_FLOAT_EQ(u->GetMaxVelocity(), 4.0f);
    u->mSpeedBonus = -1.0f; // any bonus selects the class speed plus the bonus
    EXPECT_FLOAT_EQ(u->GetMaxVelocity(), 2.0f);
    u->mSpeedBonus = 0.0f;
    u->mSpeedFactorC = 0.3f;
    u->mSpeedBoost = 1;
    EXPECT_FLOAT_EQ(u->GetMaxVelocity(), 1.2f) << "a class without an ability record sets no floor";
    mSoldier->mSpecialAbility = AbilityWithFactor(0.8f);
    EXPECT_FLOAT_EQ(u->GetMaxVelocity(), 3.2f);
    EXPECT_FLOAT_EQ(u->GetDisplayedMaxVelocity(), 1.2f);
    mSoldier->mSpecialAbility.reset();
    u->mSpeedBoost = 0;
    u->mSpeedFactorC = 1.0f;
    for (uint8_t* stop : {&u->mImmobilised, &u->mHaltA, &u->mHaltB}) {
        *stop = 1;
        EXPECT_EQ(u->GetMaxVelocity(), 0.0f);
        *stop = 0;
    }
    // An escort keeps a slower citizen's pace, not a soldier's.
    ZVComplexUnit* charge = Make(mSoldier, 0, 0, 0, 2);
    charge->mSpeedFactorA = 0.5f;
    u->SetFollowedUnit(charge);
    EXPECT_FLOAT_EQ(u->GetMaxVelocity(), 4.0f);
    charge->mIsCitizen = 1;
    EXPECT_FLOAT_EQ(u->GetMaxVelocity(), 2.0f);
    u->SetFollowedUnit(nullptr);
    u->mSpeedLimitUnit.Set(charge);
    charge->mVelocity = 1.5f;
    EXPECT_FLOAT_EQ(u->GetMaxVelocity(), 1.5f);
    u->mSpeedLimitUnit.Set(nullptr);

    EXPECT_FLOAT_EQ(u->GetLineOfSight(), 12.0f);
    u->mCivPowerBonus = 1; // no power table loaded: the plain values
    EXPECT_FLOAT_EQ(u->GetLineOfSight(), 12.0f);
    u->mBlinded = 1;
    EXPECT_FLOAT_EQ(u->GetLineOfSight(), 1.0f);
    u->mAttackFactor = 2.0f;
    EXPECT_FLOAT_EQ(u->GetAttack(), 20.0f);

    ZVUnitClass* mobile = MakeClass(800, 31, "Wagon");
    ZVComplexUnit* wagon = Make(mobile, 0, 0, 0, 3);
    mUpgrades.back()->mMaxVelocity = 2.0f;
    EXPECT_FLOAT_EQ(wagon->GetMaxVelocity(), 2.0f);
    wagon->mConstructionComplete = 0;
    EXPECT_EQ(wagon->GetMaxVelocity(), 0.0f);

    ZVUnitClass* towerClass = MakeClass(900, 30, "Tower");
    towerClass->mGarrisonCapacity = 4;
    ZVComplexUnit* tower = Make(towerClass, 0, 0, 0, 4);
    mUpgrades.back()->mAttack = 10.0f;
    towerClass->mGarrisonAttackFactor = 0.5f;
    EXPECT_FLOAT_EQ(tower->GetAttack(), 10.0f); // empty
    tower->mFreeCapacity = 0;
    EXPECT_FLOAT_EQ(tower->GetAttack(), 15.0f); // full
    towerClass->mGarrisonCapacity = 0;
    EXPECT_FLOAT_EQ(tower->GetAttack(), 10.0f); // no capacity: factor 1
    for (ZVComplexUnit* x : {u, charge, wagon, tower}) x->ReleaseReference();
    mobile->Dereference();
    towerClass->Dereference();
}

TEST_F(FullUnits, CargoLoadsWithinCapacityAndUnloadsWhereAsked)
{
    mBuilding->mGarrisonCapacity = 3;
    mSoldier->mOccupancy = 2;
    ZVComplexUnit* transport = Make(mBuilding, 5, 5, 0, 1);
    ZVComplexUnit* a = Make(mSoldier, 1, 1, 0, 2);
    ZVComplexUnit* b = Make(mSoldier, 2, 1, 0, 3);
    EXPECT_EQ(transport->LoadUnit(a, false, false), 0);
    EXPECT_EQ(transport->mFreeCapacity, 1);
    EXPECT_EQ(a->GetTileX(), krtsNoTile);
    EXPECT_EQ(a->mHolder.Get(), transport);
    EXPECT_EQ(transport->LoadUnit(b, false, false), 7);       // no room
    EXPECT_EQ(transport->LoadUnit(a, true, false), 7);        // already aboard
    EXPECT_EQ(a->LoadUnit(transport, true, false), 7);        // its own holder
    EXPECT_EQ(transport->LoadUnit(b, true, false), 0);        // room ignored
    EXPECT_EQ(transport->mFreeCapacity, -1);
    GE3DPoint p;
    b->GetPositionInHolder(p);
    EXPECT_EQ(p, GE3DPoint(5.125f, 5.125f, 0));
    EXPECT_EQ(transport->GetCargoUnitById(b->GetID()), b);

    GETransformation where;
    where.SetPosition(7, 8, 0);
    EXPECT_EQ(transport->UnloadCargoUnit(0, where, GEOrientation(1, 0, 0)), a); // its owner still holds it
    EXPECT_EQ(a->GetTileX(), 7);
    EXPECT_EQ(a->GetTileY(), 8);
    EXPECT_EQ(a->mHolder.Get(), nullptr);
    EXPECT_EQ(transport->mFreeCapacity, 1);
    ZVComplexUnit* other = Make(mBuilding, 0, 0, 0, 4);
    EXPECT_TRUE(transport->TransferCargoUnit(other, b));
    EXPECT_EQ(b->mHolder.Get(), other);
    // Let out by itself a unit needs a free place around its holder: with no
    // ground here there is none, and it stays in.
    EXPECT_FALSE(other->UnloadCargoUnitByPointer(b));
    EXPECT_EQ(b->mHolder.Get(), other);
    EXPECT_EQ(other->UnloadCargoUnit(0, where, GEOrientation(1, 0, 0)), b);
    EXPECT_FALSE(other->UnloadCargoUnitByPointer(b)); // no longer inside
    for (ZVComplexUnit* u : {transport, a, b, other}) {
        EXPECT_EQ(u->GetReferenceCount(), 1u);
        u->ReleaseReference();
    }
}

// A unit taken aboard leaves the map as TakeOffMap lets one go: the
// off-map hook hears of it (with the caller's removal byte), its waypoints
// and speed go; coming out onto a tile it is idle and updated again.
TEST_F(FullUnits, ALoadedUnitLeavesTheMapThroughTheHookAndIsUpdatedAgainWhenOut)
{
    static std::vector<std::pair<ZVComplexUnit*, bool>> left;
    static std::vector<ZVComplexUnit*> started;
    left.clear();
    started.clear();
    ZVComplexUnit::SetOffMapHook([](ZVComplexUnit& u, bool queueRemoval) { left.emplace_back(&u, queueRemoval); });
    ZVCombatServices& services = ZVGetCombatServices();
    auto* const savedStart = services.mStartUpdating;
    services.mStartUpdating = [](ZVComplexUnit& u) { started.push_back(&u); };

    mBuilding->mGarrisonCapacity = 4;
    ZVComplexUnit* holder = Make(mBuilding, 5, 5, 0, 1);
    ZVComplexUnit* a = Make(mSoldier, 1, 1, 0, 2);
    ZVComplexUnit* b = Make(mSoldier, 2, 1, 0, 3);
    a->AddWaypoint(GE3DPoint(3, 3, 0), true);
    a->SetVelocity(1.5f);
    a->SetState(8000);
    ASSERT_EQ(holder->LoadUnit(a, false, true), 0);
    ASSERT_EQ(holder->LoadUnit(b, false, false), 0);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], std::make_pair(a, true));
    EXPECT_EQ(left[1], std::make_pair(b, false));
    EXPECT_TRUE(a->mWaypoints.empty());
    EXPECT_EQ(a->mVelocity, 0.0f);
    // Refused loads tell nobody.
    EXPECT_EQ(holder->LoadUnit(a, true, true), 7);
    EXPECT_EQ(left.size(), 2u);

    GETransformation where;
    where.SetPosition(7, 8, 0);
    holder->UnloadCargoUnit(0, where, GEOrientation(1, 0, 0));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], a);
    EXPECT_EQ(a->GetStateCode(), 5000) << "out on the ground, the unit is idle";
    // One let out nowhere is not updated again.
    GETransformation nowhere;
    nowhere.SetPosition(float(krtsNoTile), float(krtsNoTile), 0);
    holder->UnloadCargoUnit(0, nowhere, GEOrientation(1, 0, 0));
    EXPECT_EQ(started.size(), 1u);

    ZVComplexUnit::SetOffMapHook(nullptr);
    services.mStartUpdating = savedStart;
    for (ZVComplexUnit* u : {holder, a, b}) u->ReleaseReference();
}

// A dying unit's pending path requests are cancelled (a route is not
// searched for a body); a unit already dead is left alone.
TEST_F(FullUnits, DeathCancelsThePathRequestsOfTheUnit)
{
    static std::vector<ZVComplexUnit*> cancelled;
    cancelled.clear();
    ZVCombatServices& services = ZVGetCombatServices();
    auto* const saved = services.mCancelPathRequests;
    services.mCancelPathRequests = [](ZVComplexUnit& u) { cancelled.push_back(&u); };
    ZVComplexUnit* u = Make(mSoldier, 2, 2, 0, 5);
    u->Die(true, false, false, true, 0);
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_EQ(cancelled[0], u);
    u->Die(true, false, false, true, 0);
    EXPECT_EQ(cancelled.size(), 1u);
    services.mCancelPathRequests = saved;
    u->ReleaseReference();
}

TEST_F(FullUnits, AttackRangeWeaponNodesAndMeleeReach)
{
    ZVUnitClass* shell = MakeClass(950, 9, "Shell");
    mSoldier->mProjectileClass = shell;
    mSoldier->mRange = 4.0f;
    mUpgrades[0]->mRangeFactor = 1.0f;
    ZVComplexUnit* gun = Make(mSoldier, 0, 0, 0, 1);
    ZVComplexUnit* target = Make(mBuilding, 5, 0, 1, 2);
    gun->mInnerCollisionRadius = 1.0f;
    // The reach is measured to the building's model location (the middle of
    // its footprint), not to the point it was placed at.
    target->mPosition = GE3DPoint(0, 0, 0);
    target->mLocation.SetPosition(5, 0, 0); // exactly range + inner radius
    EXPECT_TRUE(gun->IsInAttackRange(*target, false));
    target->mLocation.SetPosition(5.01f, 0, 0);
    EXPECT_FALSE(gun->IsInAttackRange(*target, false));
    target->mLocation.SetPosition(3, 0, 0);

    // Three weapon nodes: the second is blocked, the third free.
    static std::vector<int32_t> sTried;
    sTried.clear();
    ZVComplexUnit::SetLineOfFireTest([](const ZVComplexUnit&, int32_t node, const ZVComplexUnit&) {
        sTried.push_back(node);
        return node == 2;
    });
    gun->ResizeWeaponNodeArray(3);
    gun->mWordAO = 1;
    EXPECT_FALSE(gun->IsInAttackRange(*target, true));
    EXPECT_EQ(sTried, (std::vector<int32_t>{1}));
    EXPECT_TRUE(gun->IsInAttackRange(*target, false));
    EXPECT_EQ(gun->mWordAO, 2u);
    // A node index beyond a shrunk list starts within it.
    gun->mWordAO = 7; // 7 mod 3 = 1
    sTried.clear();
    EXPECT_TRUE(gun->IsInAttackRange(*target, false));
    EXPECT_EQ(sTried, (std::vector<int32_t>{1, 2}));
    // No node can hit: every node tried once, the answer false.
    ZVComplexUnit::SetLineOfFireTest([](const ZVComplexUnit&, int32_t, const ZVComplexUnit&) { return false; });
    EXPECT_FALSE(gun->IsInAttackRange(*target, false));
    ZVComplexUnit::SetLineOfFireTest(nullptr);
    gun->ResizeWeaponNodeArray(0);
    EXPECT_TRUE(gun->IsInAttackRange(*target, false)); // the launch offset
    mUpgrades[0]->mRangeFactor = 0.0f;
    EXPECT_FALSE(gun->IsInAttackRange(*target, false)); // range 0

    mSoldier->mProjectileClass = nullptr;
    mSoldier->mRange = 1.0f;
    mUpgrades[0]->mRangeFactor = 1.0f;
    ZVComplexUnit* one = Make(mSoldier, 4, 4, 1, 3); // a one-tile target
    struct Case {
        int32_t x, y;
        bool reach;
    };
    const Case cases[] = {{5, 5, true}, {4, 4, true}, {3, 5, true}, {6, 4, false}, {4, 2, false}};
    for (const Case& c : cases) {
        gun->SetTilePosition(c.x, c.y);
        EXPECT_EQ(gun->IsInMeleeReach(*one), c.reach) << c.x << "," << c.y;
    }
    gun->SetTilePosition(5, 4);
    mSoldier->mRange = 1.5f;
    EXPECT_FALSE(gun->IsInMeleeReach(*one));
    for (ZVComplexUnit* u : {gun, target, one}) u->ReleaseReference();
    shell->Dereference();
}

// The tiles next to a unit's footprint are its own tile and the ring
// around the footprint, sides and corners; the rest of a larger footprint
// and anything farther are not.
TEST_F(FullUnits, TheTilesNextToAFootprintAreItsOwnTileAndTheRingAroundIt)
{
    ZVComplexUnit* barracks = Make(mBuilding, 10, 10, 0, 1); // two by two, tiles 10 and 11
    ZVComplexUnit* soldier = Make(mSoldier, 4, 4, 0, 2);
    const struct Case {
        const ZVComplexUnit* unit;
        int32_t x, y;
        bool next;
    } cases[] = {
        {barracks, 10, 10, true},  {barracks, 11, 11, false}, {barracks, 11, 10, false}, {barracks, 9, 10, true},
        {barracks, 12, 11, true},  {barracks, 10, 12, true},  {barracks, 11, 9, true},   {barracks, 9, 9, true},
        {barracks, 12, 12, true},  {barracks, 9, 12, true},   {barracks, 13, 10, false}, {barracks, 10, 13, false},
        {barracks, 8, 8, false},   {soldier, 4, 4, true},     {soldier, 5, 5, true},     {soldier, 3, 4, true},
        {soldier, 6, 4, false},    {soldier, 4, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.unit->IsTileNextToFootprint(c.x, c.y), c.next)
            << c.unit->GetClass()->GetName() << " " << c.x << ", " << c.y;
    for (ZVComplexUnit* u : {barracks, soldier}) u->ReleaseReference();
}

// Whom a unit may guard or escort: a living unit of its own side that is
// neither itself, a wall piece, a naval citizen nor a standing building.
TEST_F(FullUnits, AUnitGuardsOrEscortsOnlyLivingFriendsThatMove)
{
    ZVUnitClass* cart = MakeClass(310, 31, "Mobile Hall");
    ZVUnitClass* wall = MakeClass(320, 5, "Wall Piece");
    wall->mClassFlags.Set(26);
    ZVUnitClass* boat = MakeClass(330, 22, "Fishing Boat");
    ZVUnitClass* loner = MakeClass(340, 5, "Loner");
    loner->mOptions = 1;
    ZVComplexUnit* guard = Make(mSoldier, 1, 1, 0, 1);
    const struct Case {
        const char* what;
        ZVUnitClass* unitClass;
        uint32_t player;
        bool dead;
        bool may;
    } cases[] = {
        {"a soldier of its own", mSoldier, 0, false, true},
        {"a mobile building of its own", cart, 0, false, true},
        {"an enemy soldier", mSoldier, 1, false, false},
        {"a fallen soldier of its own", mSoldier, 0, true, false},
        {"a building of its own", mBuilding, 0, false, false},
        {"a wall piece of its own", wall, 0, false, false},
        {"a naval citizen of its own", boat, 0, false, false},
        {"a unit whose class keeps to itself", loner, 0, false, false},
    };
    uint32_t id = 10;
    for (const Case& c : cases) {
        ZVComplexUnit* target = Make(c.unitClass, 3, 3, c.player, id++);
        if (c.dead) target->mHitPoints = 0;
        EXPECT_EQ(guard->CanGuardOrEscort(*target), c.may) << c.what;
        target->ReleaseReference();
    }
    EXPECT_FALSE(guard->CanGuardOrEscort(*guard)) << "itself";
    mSoldier->mOptions = 1;
    ZVComplexUnit* friendly = Make(mSoldier, 2, 2, 0, 2);
    EXPECT_FALSE(guard->CanGuardOrEscort(*friendly)) << "its own class keeps to itself";
    mSoldier->mOptions = 0;
    for (ZVComplexUnit* u : {guard, friendly}) u->ReleaseReference();
    for (ZVUnitClass* c : {cart, wall, boat, loner}) c->Dereference();
}

TEST_F(FullUnits, PromotionAtTheThresholdOnce)
{
    ZVComplexUnit::sPromotionThreshold = 3;
    mUpgrades[0]->mPromotionHitPointFactor = 1.25f;
    ZVComplexUnit::sPromotionScaleFactor = 1.1f;
    ZVComplexUnit* u = Make(mSoldier, 0, 0, 0, 1);
    u->mHitPoints = 100;
    u->SetKillCount(2);
    EXPECT_EQ(u->mPromoted, 0);
    u->SetKillCount(3);
    EXPECT_EQ(u->mPromoted, 1);
    EXPECT_EQ(u->mHitPoints, 130);          // 100 + 120 x 0.25
    EXPECT_EQ(u->GetMaxHitPoints(), 150);   // 120 x 1.25
    EXPECT_FLOAT_EQ(u->mModelScale, 1.1f);
    u->SetKillCount(4);                     // once only
    EXPECT_EQ(u->mHitPoints, 130);
    EXPECT_EQ(u->mKillCount, 4);
    u->mHitPoints = 0;
    u->SetKillCount(9); // no hit points: not even stored
    EXPECT_EQ(u->mKillCount, 4);
    ZVComplexUnit::sPromotionThreshold = 0xFFFFFFFFu;
    mUpgrades[0]->mPromotionHitPointFactor = 1.0f;
    ZVComplexUnit::sPromotionScaleFactor = 1.0f;
    u->ReleaseReference();
}

TEST_F(FullUnits, MovementBlockKeepsContactOrderAndDropsOneSidedContacts)
{
    std::vector<ZVComplexUnit*> units;
    for (uint32_t i = 0; i < 4; ++i) {
        units.push_back(Make(mSoldier, float(i), 0, 0, i + 1));
        units.back()->mWordBM = 0;
    }
    // Contacts both ways, in an order the tiles would not rebuild.
    for (uint32_t i : {3u, 1u, 2u}) {
        units[0]->AddContact(units[i]);
        units[i]->AddContact(units[0]);
    }
    units[1]->SetBlockingUnit(units[2]);
    units[1]->mCollisionPush[0] = 0.25f;
    units[1]->mCollisionPush[1] = -1.5f;
    units[1]->mSavedCollisionResolutionCount = 3.0f;
    units[1]->mReachedWaypoint = 1;
    units[1]->mTrampleFlag = 1;
    // A crafted one-sided contact: unit 3 lists unit 2, which does not.
    units[3]->AddContact(units[2]);

    std::vector<ZVComplexUnit*> loaded = SaveAndReload(units, kzvUnitRecordMinor);
    auto ids = [](const ZVComplexUnit& u) {
        std::vector<uint32_t> out;
        for (const ZVComplexUnit* c : u.GetContacts()) out.push_back(c->GetID());
        return out;
    };
    EXPECT_EQ(ids(*loaded[0]), ids(*units[0]));
    EXPECT_EQ(ids(*loaded[3]), std::vector<uint32_t>{1});
    EXPECT_TRUE(loaded[2]->GetContacts().size() == 1u);
    EXPECT_EQ(loaded[1]->GetBlockingUnit(), loaded[2]);
    EXPECT_EQ(loaded[1]->mCollisionPush[1], -1.5f);
    EXPECT_EQ(loaded[1]->mSavedCollisionResolutionCount, 3.0f);
    EXPECT_EQ(loaded[1]->mReachedWaypoint, 1);
    EXPECT_EQ(loaded[1]->mTrampleFlag, 1);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(loaded[i]->DumpFields(), units[i]->DumpFields()) << i;
    // Cut anywhere in the movement block, the record fails to load.
    std::vector<uint8_t> record;
    ASSERT_EQ(units[0]->SaveRecord(2, kzvUnitRecordMinor, record), 0);
    for (size_t cut = record.size() - 40; cut < record.size(); ++cut) {
        ZVComplexUnit* blank = ZVComplexUnit::CreateBlank();
        EXPECT_NE(blank->LoadRecord(2, kzvUnitRecordMinor, record.data(), cut), 0) << cut;
        blank->ReleaseReference();
    }
    // An older record carries no movement block and still loads whole.
    std::vector<ZVComplexUnit*> older = SaveAndReload(units, 23);
    EXPECT_TRUE(older[0]->GetContacts().empty());
    EXPECT_EQ(older[1]->GetBlockingUnit(), nullptr);
    ReleaseAll(older);
    ReleaseAll(loaded);
    ReleaseAll(units);
}

// A unit's place in its group's formation is part of its state: from 2.28
// the record keeps it (an older record reads none), and the checksum follows
// it while a unit out of any formation sums as before.
TEST_F(FullUnits, TheFormationPlaceIsSavedAndChecked)
{
    std::vector<ZVComplexUnit*> units;
    for (uint32_t i = 0; i < 2; ++i) units.push_back(Make(mSoldier, float(i), 0, 0, i + 1));
    const uint32_t outOfFormation = units[1]->GetChecksum(2);
    units[1]->mFormationPlaceIndex = 3;
    units[1]->mFormationFacing = 1.5f;
    units[1]->mFormationQuarter = 2;
    EXPECT_NE(units[1]->GetChecksum(2), outOfFormation);
    struct Case {
        uint32_t minor;
        bool kept;
    } cases[] = {{28, true}, {27, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minor);
        std::vector<ZVComplexUnit*> loaded = SaveAndReload(units, c.minor);
        EXPECT_EQ(loaded[1]->mFormationPlaceIndex, c.kept ? 3u : 0u);
        EXPECT_EQ(loaded[1]->mFormationFacing, c.kept ? 1.5f : 0.0f);
        EXPECT_EQ(loaded[1]->mFormationQuarter, c.kept ? 2u : 0u);
        if (c.kept) {
            EXPECT_EQ(loaded[1]->GetChecksum(2), units[1]->GetChecksum(2));
        }
        ReleaseAll(loaded);
    }
    ReleaseAll(units);
}

TEST(UnitTakeOver, ValuesScaleToTheNewMaximum)
{
    struct Case {
        int32_t value, oldMaximum, newMaximum, expected;
    };
    for (const Case& c : {Case{50, 100, 120, 60}, Case{1, 3, 2, 1}, Case{7, 0, 10, 0}, Case{0, 5, 9, 0},
                          Case{120, 120, 60, 60}})
        EXPECT_EQ(ZVComplexUnit::ScaleToMaximum(c.value, c.oldMaximum, c.newMaximum), c.expected) << c.value;
}

TEST_F(FullUnits, ANewUnitTakesOverGoalsCargoEscortsAndProduction)
{
    ZVComplexUnit* holder = Make(mBuilding, 0, 0, 0, 1);
    ZVComplexUnit* old = Make(mSoldier, 2, 2, 0, 2);
    ZVComplexUnit* follower = Make(mSoldier, 3, 2, 0, 3);
    ZVComplexUnit* carried = Make(mSoldier, 4, 2, 0, 4);
    holder->AddCargo(old);
    old->mHolder.Set(holder);
    old->AddCargo(carried);
    carried->mHolder.Set(old);
    follower->SetFollowedUnit(old);
    old->AppendGoal(new TestGoal(kzvGoalLocation, 11), 0);
    old->AppendGoal(new TestGoal(kzvGoalLocation, 12), 0);
    old->AddWaypoint(GE3DPoint(5, 5, 0), true);
    old->mProductionQueue.push_back({77, {1, 2, 3, 4, 5}});
    old->mPreviousHitPoints = 60;
    old->mStateCode = 5100;
    old->mFlags.Set(12);
    old->mFlags.Set(7);
    ZVComplexUnit* fresh = Make(mHover, 2, 2, 0, 5);
    fresh->TakeOverUnit(old, 0);

    ASSERT_EQ(fresh->GetGoalQueue(0)->GetGoals().size(), 2u);
    EXPECT_EQ(static_cast<TestGoal*>(fresh->GetFrontGoal(0))->mTag, 11u);
    EXPECT_NE(fresh->GetFrontGoal(0), old->GetFrontGoal(0)); // a clone
    EXPECT_EQ(fresh->mWaypoints.size(), 1u);
    EXPECT_EQ(fresh->mProductionQueue.size(), 1u);
    EXPECT_EQ(fresh->mPreviousHitPoints, 60); // both maxima are 120
    EXPECT_TRUE(fresh->mFlags.Test(7));
    EXPECT_FALSE(fresh->mFlags.Test(12));
    EXPECT_TRUE(old->mFlags.Test(4));
    EXPECT_EQ(fresh->GetStateCode(), 5000); // no script state 5100 in the new class
    EXPECT_EQ(follower->mFollowedUnit.Get(), fresh);
    EXPECT_TRUE(old->mFollowers.empty());
    ASSERT_EQ(fresh->mCargo.size(), 1u);
    EXPECT_EQ(carried->mHolder.Get(), fresh);
    EXPECT_TRUE(old->mCargo.empty());
    EXPECT_EQ(fresh->mHolder.Get(), holder);
    EXPECT_EQ(std::count(holder->mCargo.begin(), holder->mCargo.end(), fresh), 1);
    EXPECT_EQ(std::count(holder->mCargo.begin(), holder->mCargo.end(), old), 0);

    // Another owner: the state is not carried over.
    ZVComplexUnit* other = Make(mSoldier, 6, 6, 1, 6);
    const int32_t before = other->GetStateCode();
    old->mStateCode = 5100;
    other->TakeOverUnit(old, 0);
    EXPECT_EQ(other->GetStateCode(), before);

    std::vector<ZVComplexUnit*> all = {holder, old, follower, carried, fresh, other};
    ReleaseAll(all);
}

// Timed modifiers: one entry per kind, renewed with the longer time and the
// new value, gone when their time runs out; a lasting one stays. They weigh
// in the checksum and travel with the unit from 2.33; an older record has
// none, and a malformed entry refuses the record.
TEST_F(FullUnits, TimedModifiersRenewExpireAndTravelWithTheUnitFrom233)
{
    ZVComplexUnit* u = Make(mSoldier, 1, 1, 0, 1);
    const uint32_t plain = u->GetChecksum(2);
    u->AddModifier(4, 0.0f, 1000);
    u->AddModifier(8, 6.5f, kzvModifierLasting);
    u->AddModifier(3, 1.0f, 0);    // no time: nothing
    u->AddModifier(12, 1.0f, -7);  // a time that is neither: nothing
    EXPECT_TRUE(u->HasModifier(4));
    EXPECT_FALSE(u->HasModifier(3));
    EXPECT_FALSE(u->HasModifier(12));
    EXPECT_EQ(u->GetModifierValue(8, 0.0f), 6.5f);
    EXPECT_EQ(u->GetModifierValue(5, -1.0f), -1.0f);
    EXPECT_NE(u->GetChecksum(2), plain);
    u->AddModifier(4, 2.0f, 500);  // renewed: new value, the longer time
    ASSERT_EQ(u->mModifiers.size(), 2u);
    EXPECT_EQ(u->FindModifier(4)->mValue, 2.0f);
    EXPECT_EQ(u->FindModifier(4)->mRemaining, 1000);

    // The game's hook answers when installed, else the unit's own list.
    EXPECT_TRUE(ZVUnitHasModifier(*u, 4));
    ZVGetCombatServices().mHasModifier = [](const ZVComplexUnit&, int32_t) { return false; };
    EXPECT_FALSE(ZVUnitHasModifier(*u, 4));
    ZVGetCombatServices().mHasModifier = nullptr;

    std::vector<ZVComplexUnit*> units = {u};
    std::vector<ZVComplexUnit*> loaded = SaveAndReload(units, kzvUnitRecordMinor);
    ASSERT_EQ(loaded[0]->mModifiers.size(), 2u);
    EXPECT_EQ(loaded[0]->FindModifier(4)->mRemaining, 1000);
    EXPECT_EQ(loaded[0]->FindModifier(8)->mRemaining, kzvModifierLasting);
    EXPECT_EQ(loaded[0]->DumpFields(), u->DumpFields());
    EXPECT_EQ(loaded[0]->GetChecksum(2), u->GetChecksum(2));
    std::vector<ZVComplexUnit*> older = SaveAndReload(units, 31);
    EXPECT_TRUE(older[0]->mModifiers.empty());
    ReleaseAll(older);
    ReleaseAll(loaded);

    u->UpdateModifiers(600);
    EXPECT_EQ(u->FindModifier(4)->mRemaining, 400);
    u->UpdateModifiers(400);
    EXPECT_FALSE(u->HasModifier(4));
    u->UpdateModifiers(0xFFFFFFFFu);
    EXPECT_TRUE(u->HasModifier(8));
    u->RemoveModifier(8);
    EXPECT_TRUE(u->mModifiers.empty());

    // A kind held twice, a time of 0, or a value that is no number.
    u->AddModifier(4, 0.0f, 1000);
    u->AddModifier(8, 6.5f, 2000);
    // (At 2.33 the modifiers end the record.)
    constexpr uint32_t kModifiersMinor = 33;
    std::vector<uint8_t> record;
    ASSERT_EQ(u->SaveRecord(2, kModifiersMinor, record), 0);
    const size_t second = record.size() - 12;
    for (int bad = 0; bad < 3; ++bad) {
        std::vector<uint8_t> odd = record;
        if (bad == 0) odd[second] = 4;
        if (bad == 1) std::fill(odd.begin() + long(second) + 8, odd.end(), uint8_t(0));
        if (bad == 2) std::fill(odd.begin() + long(second) + 4, odd.begin() + long(second) + 8, uint8_t(0xFF));
        ZVComplexUnit* blank = ZVComplexUnit::CreateBlank();
        EXPECT_NE(blank->LoadRecord(2, kModifiersMinor, odd.data(), odd.size()), 0) << bad;
        EXPECT_TRUE(blank->mModifiers.empty()) << bad;
        blank->ReleaseReference();
    }
    // A pooled unit starts again without them.
    u->ResetFields(1, false);
    EXPECT_TRUE(u->mModifiers.empty());
    ReleaseAll(units);
}

// The commanded modes: the special mode flips only when paid for, a new
// working mode shows in the work animation; the modes weigh in the checksum
// and travel with the unit from 2.42 (an older record has none of them).
TEST_F(FullUnits, CommandedModesArePaidForShowAndTravelWithTheUnitFrom242)
{
    ZVComplexUnit* u = Make(mSoldier, 1, 1, 0, 1);
    u->mAbilityPoints = 7;
    EXPECT_FALSE(u->ToggleSpecialMode(8));
    EXPECT_EQ(u->mModes.mSpecialMode, 0);
    EXPECT_EQ(u->mAbilityPoints, 7);
    EXPECT_TRUE(u->ToggleSpecialMode(5));
    EXPECT_EQ(u->mModes.mSpecialMode, 1);
    EXPECT_EQ(u->mAbilityPoints, 2);

    u->SetAnimation(7, -1, 1, true);
    u->SetWorkingMode(1);
    EXPECT_EQ(u->mModes.mWorkingMode, 1);
    EXPECT_EQ(u->mAnimation, 1);
    u->SetWorkingMode(0);
    EXPECT_EQ(u->mAnimation, 7);
    u->SetAnimation(3, -1, 1, true);
    u->SetWorkingMode(0); // no change: the animation stays
    EXPECT_EQ(u->mAnimation, 3);

    const uint32_t before = u->GetChecksum(2);
    u->SetModeOn(true);
    u->SetWorkingMode(1);
    EXPECT_NE(u->GetChecksum(2), before);
    std::vector<ZVComplexUnit*> units = {u};
    std::vector<ZVComplexUnit*> loaded = SaveAndReload(units, kzvUnitRecordMinor);
    EXPECT_EQ(loaded[0]->mModes.mModeOn, 1);
    EXPECT_EQ(loaded[0]->mModes.mSpecialMode, 1);
    EXPECT_EQ(loaded[0]->mModes.mWorkingMode, 1);
    EXPECT_EQ(loaded[0]->DumpFields(), u->DumpFields());
    EXPECT_NE(u->DumpFields().find("Working Mode 1"), std::string::npos);
    EXPECT_EQ(loaded[0]->GetChecksum(2), u->GetChecksum(2));
    std::vector<ZVComplexUnit*> older = SaveAndReload(units, 33);
    EXPECT_EQ(older[0]->mModes.mModeOn, 0);
    EXPECT_EQ(older[0]->mModes.mWorkingMode, 0);
    ReleaseAll(older);
    ReleaseAll(loaded);

    // A mode byte other than 0 or 1 refuses the record (at 2.42 the modes
    // end it).
    constexpr uint32_t kModesMinor = 42;
    std::vector<uint8_t> record;
    ASSERT_EQ(u->SaveRecord(2, kModesMinor, record), 0);
    record.back() = 2;
    ZVComplexUnit* blank = ZVComplexUnit::CreateBlank();
    EXPECT_NE(blank->LoadRecord(2, kModesMinor, record.data(), record.size()), 0);
    blank->ReleaseReference();
    // A pooled unit starts again without them.
    u->ResetFields(1, false);
    EXPECT_EQ(u->mModes.mSpecialMode, 0);
    EXPECT_EQ(u->mModes.mWorkingMode, 0);
    ReleaseAll(units);
}

// The turrets' yaws weigh in the checksum and travel with the unit from
// 2.43 (an older record has none: its turrets stand forward); a count above
// the most turrets or a yaw outside [-pi, pi) refuses the record.
TEST_F(FullUnits, TurretYawsWeighInTheChecksumAndTravelWithTheUnitFrom243)
{
    ZVComplexUnit* u = Make(mSoldier, 1, 1, 0, 1);
    const uint32_t plain = u->GetChecksum(2);
    u->mTurretYaws = {0.5f, -3.14159265f, 3.1f};
    EXPECT_NE(u->GetChecksum(2), plain);
    std::vector<ZVComplexUnit*> units = {u};
    std::vector<ZVComplexUnit*> loaded = SaveAndReload(units, kzvUnitRecordMinor);
    EXPECT_EQ(loaded[0]->mTurretYaws, u->mTurretYaws);
    EXPECT_EQ(loaded[0]->GetChecksum(2), u->GetChecksum(2));
    EXPECT_EQ(loaded[0]->DumpFields(), u->DumpFields());
    EXPECT_NE(u->DumpFields().find("Turret Yaw"), std::string::npos);
    std::vector<ZVComplexUnit*> older = SaveAndReload(units, 42);
    EXPECT_TRUE(older[0]->mTurretYaws.empty());
    ReleaseAll(older);
    ReleaseAll(loaded);

    // The yaws end the 2.43 record: the count, then one f32 each.
    std::vector<uint8_t> record;
    ASSERT_EQ(u->SaveRecord(2, 43, record), 0);
    const size_t count = record.size() - 16;
    const float outside[] = {3.14159265f, -3.2f, std::nanf(""), INFINITY};
    for (size_t bad = 0; bad < 5; ++bad) {
        std::vector<uint8_t> odd = record;
        if (bad == 0) {
            odd[count] = uint8_t(kzvMaxUnitTurrets + 1);
        } else {
            std::memcpy(odd.data() + count + 4, &outside[bad - 1], 4);
        }
        ZVComplexUnit* blank = ZVComplexUnit::CreateBlank();
        EXPECT_NE(blank->LoadRecord(2, 43, odd.data(), odd.size()), 0) << bad;
        EXPECT_TRUE(blank->mTurretYaws.empty()) << bad;
        blank->ReleaseReference();
    }
    // A pooled unit starts again without them.
    u->ResetFields(1, false);
    EXPECT_TRUE(u->mTurretYaws.empty());
    ReleaseAll(units);
}

// A unit takes the game time at which its construction is set complete;
// one made finished has none, one set unfinished loses it, and the unit of
// another class that replaces it keeps it. The time weighs in the checksum
// and travels with the unit from 2.44 (an older record has none).
TEST_F(FullUnits, TheCompletionTimeIsTheGameTimeTheBuildingWasFinished)
{
    ZVComplexUnit* u = Make(mBuilding, 4, 4, 0, 1);
    EXPECT_EQ(u->mHasCompletionTime, 0);
    const uint32_t plain = u->GetChecksum(2);
    u->SetConstructionComplete(0, false);
    ZVGetSimulationClock().mNowMs = 41250;
    u->SetConstructionComplete(1, false);
    EXPECT_EQ(u->mHasCompletionTime, 1);
    EXPECT_EQ(u->mCompletionTime, 41250u);
    EXPECT_NE(u->GetChecksum(2), plain);
    // Completing a finished unit again keeps the first time.
    ZVGetSimulationClock().mNowMs = 50000;
    u->SetConstructionComplete(1, false);
    EXPECT_EQ(u->mCompletionTime, 41250u);

    std::vector<ZVComplexUnit*> units = {u};
    std::vector<ZVComplexUnit*> loaded = SaveAndReload(units, kzvUnitRecordMinor);
    EXPECT_EQ(loaded[0]->mHasCompletionTime, 1);
    EXPECT_EQ(loaded[0]->mCompletionTime, 41250u);
    EXPECT_EQ(loaded[0]->GetChecksum(2), u->GetChecksum(2));
    EXPECT_EQ(loaded[0]->DumpFields(), u->DumpFields());
    EXPECT_NE(u->DumpFields().find("Completion Time"), std::string::npos);
    std::vector<ZVComplexUnit*> older = SaveAndReload(units, 43);
    EXPECT_EQ(older[0]->mHasCompletionTime, 0);
    EXPECT_EQ(older[0]->mCompletionTime, 0u);
    ReleaseAll(older);
    ReleaseAll(loaded);

    // The unit that takes its place (another class) keeps the time.
    ZVComplexUnit* next = Make(mFortress, 4, 4, 0, 2);
    next->TakeOverUnit(u, 0);
    EXPECT_EQ(next->mHasCompletionTime, 1);
    EXPECT_EQ(next->mCompletionTime, 41250u);
    std::vector<ZVComplexUnit*> taken = {next};
    ReleaseAll(taken);

    u->SetConstructionComplete(0, false);
    EXPECT_EQ(u->mHasCompletionTime, 0);
    EXPECT_EQ(u->mCompletionTime, 0u);
    u->mHasCompletionTime = 1;
    u->mCompletionTime = 7;
    u->ResetFields(1, false);
    EXPECT_EQ(u->mHasCompletionTime, 0);
    ReleaseAll(units);
}

// A gate-site mark travels with the unit from 2.44 and shows in the dump,
// but stays out of the checksum: only this machine's interface marks walls.
// A direction outside 0 to 4, a colour outside [0, 1] or a time without its
// flag refuses the record.
TEST_F(FullUnits, GateSiteMarksTravelWithTheUnitButNotInTheChecksum)
{
    ZVComplexUnit* u = Make(mBuilding, 4, 4, 0, 1);
    const uint32_t plain = u->GetChecksum(2);
    const std::string plainDump = u->DumpFields();
    u->mGateSiteMark.mSite = 1;
    u->mGateSiteMark.mDirection = 3;
    u->mGateSiteMark.mHighlight = GEColor(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(u->GetChecksum(2), plain);
    EXPECT_NE(u->DumpFields(), plainDump);
    std::vector<ZVComplexUnit*> units = {u};
    std::vector<ZVComplexUnit*> loaded = SaveAndReload(units, kzvUnitRecordMinor);
    EXPECT_EQ(loaded[0]->mGateSiteMark.mSite, 1);
    EXPECT_EQ(loaded[0]->mGateSiteMark.mDirection, 3);
    EXPECT_TRUE(loaded[0]->mGateSiteMark.mHighlight == GEColor(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(loaded[0]->DumpFields(), u->DumpFields());
    std::vector<ZVComplexUnit*> older = SaveAndReload(units, 43);
    EXPECT_EQ(older[0]->mGateSiteMark.mSite, 0);
    EXPECT_EQ(older[0]->mGateSiteMark.mDirection, 0);
    ReleaseAll(older);
    ReleaseAll(loaded);

    // The 2.44 record ends: has-time u8, time u32, site u8, direction i32,
    // three f32.
    std::vector<uint8_t> record;
    ASSERT_EQ(u->SaveRecord(2, 44, record), 0);
    const size_t tail = record.size() - 22;
    const float outside = 1.5f;
    struct Bad {
        size_t at;
        std::vector<uint8_t> bytes;
    } const cases[] = {
        {tail + 1, {7, 0, 0, 0}},                 // a time without its flag
        {tail, {2}},                              // a flag that is no bool
        {tail + 5, {2}},                          // the site flag, likewise
        {tail + 6, {5, 0, 0, 0}},                 // direction 5
        {tail + 6, {0xFF, 0xFF, 0xFF, 0xFF}},     // direction -1
        {tail + 14, {0, 0, 0, 0}},                // (in range: loads)
    };
    for (const Bad& c : cases) {
        std::vector<uint8_t> odd = record;
        std::memcpy(odd.data() + c.at, c.bytes.data(), c.bytes.size());
        ZVComplexUnit* blank = ZVComplexUnit::CreateBlank();
        const bool good = c.at == tail + 14;
        EXPECT_EQ(blank->LoadRecord(2, 44, odd.data(), odd.size()) == 0, good) << c.at;
        blank->ReleaseReference();
    }
    std::vector<uint8_t> odd = record;
    std::memcpy(odd.data() + tail + 18, &outside, 4);
    ZVComplexUnit* blank = ZVComplexUnit::CreateBlank();
    EXPECT_NE(blank->LoadRecord(2, 44, odd.data(), odd.size()), 0);
    blank->ReleaseReference();
    ReleaseAll(units);
}

// The activity code the unit's orders set, and the place it holds at a
// simple resource (by the resource's id), travel with the unit and weigh in
// the checksum from 2.45; an older record has neither, and a fresh start of
// the unit's fields clears them.
TEST_F(FullUnits, TheActivityCodeAndASimpleGatherPlaceTravelWithTheUnitFrom245)
{
    ZVComplexUnit* u = Make(mBuilding, 4, 4, 0, 1);
    const uint32_t plain = u->GetChecksum(2);
    u->mActivityCode = 6;
    EXPECT_NE(u->GetChecksum(2), plain);
    const uint32_t working = u->GetChecksum(2);
    u->mSimpleWorkTargetId = 77;
    EXPECT_NE(u->GetChecksum(2), working);
    std::vector<ZVComplexUnit*> units = {u};
    std::vector<ZVComplexUnit*> loaded = SaveAndReload(units, kzvUnitRecordMinor);
    EXPECT_EQ(loaded[0]->mActivityCode, 6);
    EXPECT_EQ(loaded[0]->mSimpleWorkTargetId, 77u);
    EXPECT_EQ(loaded[0]->GetChecksum(2), u->GetChecksum(2));
    EXPECT_EQ(loaded[0]->DumpFields(), u->DumpFields());
    std::vector<ZVComplexUnit*> older = SaveAndReload(units, 44);
    EXPECT_EQ(older[0]->mActivityCode, 0);
    EXPECT_EQ(older[0]->mSimpleWorkTargetId, krtsNoUnitID);
    ReleaseAll(older);
    ReleaseAll(loaded);
    // The two end the record; one cut short is refused.
    std::vector<uint8_t> record;
    ASSERT_EQ(u->SaveRecord(2, kzvUnitRecordMinor, record), 0);
    ZVComplexUnit* blank = ZVComplexUnit::CreateBlank();
    EXPECT_NE(blank->LoadRecord(2, kzvUnitRecordMinor, record.data(), record.size() - 2), 0);
    blank->ReleaseReference();
    u->mSimpleWorkTargetId = krtsNoUnitID;
    u->ResetFields(1, false);
    EXPECT_EQ(u->mActivityCode, 0);
    ReleaseAll(units);
}

namespace {

// An owner whose technology flags are all set (the halving flag among them).
class FlaggedPlayer : public TestPlayer, public ZVPlayerResources {
public:
    using TestPlayer::TestPlayer;
    bool HasAbilityFlag(uint32_t) const override { return true; }
};

} // namespace

// A fortress counts a unit's garrison size, halved for a non-citizen whose
// owner has the halving flag; other holders count the class's room. What
// goes in comes out again: the free room is back where it started.
TEST_F(FullUnits, AFortressHalvesTheRoomOfFlaggedNonCitizensOnly)
{
    ZVUnitClass* villager = MakeClass(500, 6, "Villager");
    FlaggedPlayer flagged(UWideString("f"), 4);
    mSoldier->mOccupancy = 3;
    villager->mOccupancy = 3;
    mFortress->mGarrisonCapacity = 10;
    struct Case {
        ZVUnitClass* holder;
        ZVUnitClass* rider;
        bool flag;
        int32_t size;
    } const cases[] = {
        {mFortress, mSoldier, true, 1},  {mFortress, mSoldier, false, 3}, {mFortress, villager, true, 3},
        {mBuilding, mSoldier, true, 3},  {mBuilding, villager, false, 3},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        ZVComplexUnit* holder = Make(c.holder, 5, 5, 0, id++);
        RTSPlayer* owner = c.flag ? static_cast<RTSPlayer*>(&flagged) : mPlayers[0].get();
        ZVComplexUnit* rider = ZVComplexUnit::Create(c.rider, At(1, 1), owner, 1);
        rider->SetID(id++);
        SCOPED_TRACE(std::string(c.holder == mFortress ? "fortress " : "barracks ") + (c.flag ? "flagged" : "plain"));
        EXPECT_EQ(holder->GetCargoSizeIn(*rider), c.size);
        const int32_t before = holder->mFreeCapacity;
        ASSERT_EQ(holder->LoadUnit(rider, false, false), 0);
        EXPECT_EQ(holder->mFreeCapacity, before - c.size);
        GETransformation where = At(2, 2);
        holder->UnloadCargoUnit(0, where, GEOrientation(1, 0, 0));
        EXPECT_EQ(holder->mFreeCapacity, before);
        rider->ReleaseReference();
        holder->ReleaseReference();
    }
    villager->Dereference();
}

// The targets a unit found out of reach are kept from 2.51 on, so that a
// reloaded unit passes over the same targets; an older game holds none,
// and a count the record cannot hold fails it.
TEST_F(FullUnits, RememberedUnreachableTargetsAreSavedFrom251)
{
    ZVComplexUnit* unit = Make(mSoldier, 3.0f, 4.0f, 0, 1);
    unit->mUnreachableTargets.push_back({3, 4, 9, 8, 77, 41000});
    unit->mUnreachableTargets.push_back({3, 4, 12, 2, 78, 52000});
    auto saved = [&](uint32_t minor) {
        std::vector<uint8_t> bytes;
        ZVArchive w = ZVArchive::Writer(bytes);
        EXPECT_EQ(unit->VisitSaved(w, 2, minor), 0);
        return bytes;
    };
    const std::vector<uint8_t> now = saved(51), before = saved(50);
    // The countdown factor and banzai mark (5), the meteorology count and
    // factor (8), the two targets with their count, the herd family and
    // timers after them (20), and the scenario's switches and remembered
    // position (15).
    EXPECT_EQ(now.size(), before.size() + 5 + 8 + 4 + 2 * 24 + 20 + 15);
    const auto kept = unit->mUnreachableTargets;
    unit->mUnreachableTargets.clear();
    ZVArchive r = ZVArchive::Reader(now.data(), now.size());
    ASSERT_EQ(unit->VisitSaved(r, 2, 51), 0);
    ASSERT_EQ(unit->mUnreachableTargets.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(unit->mUnreachableTargets[i].mTargetId, kept[i].mTargetId);
        EXPECT_EQ(unit->mUnreachableTargets[i].mExpiry, kept[i].mExpiry);
        EXPECT_EQ(unit->mUnreachableTargets[i].mTargetTileX, kept[i].mTargetTileX);
        EXPECT_EQ(unit->mUnreachableTargets[i].mTileY, kept[i].mTileY);
    }
    ZVArchive older = ZVArchive::Reader(before.data(), before.size());
    ASSERT_EQ(unit->VisitSaved(older, 2, 50), 0);
    EXPECT_TRUE(unit->mUnreachableTargets.empty());
    // The count sits before the two targets, the herd's 20 bytes and the
    // scenario's 15: one beyond what is left.
    std::vector<uint8_t> bad = now;
    const size_t at = bad.size() - 15 - 20 - 2 * 24 - 4;
    bad[at] = 3;
    ZVArchive damaged = ZVArchive::Reader(bad.data(), bad.size());
    EXPECT_NE(unit->VisitSaved(damaged, 2, 51), 0);
    bad[at] = 0xFF;
    bad[at + 1] = bad[at + 2] = bad[at + 3] = 0xFF;
    ZVArchive huge = ZVArchive::Reader(bad.data(), bad.size());
    EXPECT_NE(unit->VisitSaved(huge, 2, 51), 0);
    unit->mUnreachableTargets.clear();
    unit->ReleaseReference();
}

// What the scenario holds of a unit is kept from 2.51 on and counts in its
// checksum while any of it is set; an older record loads it cleared, and a
// switch byte other than 0 or 1 or a remembered place beyond the world fails
// the record.
TEST_F(FullUnits, TheScenariosSwitchesAndRememberedPlaceAreSavedFrom251)
{
    ZVComplexUnit* unit = Make(mSoldier, 3.0f, 4.0f, 0, 1);
    const uint32_t plain = unit->GetChecksum(2);
    unit->mScenarioHidden = 1;
    unit->mScenarioControlled = 1;
    unit->mRememberedPosition = GE3DPoint(7.5f, 9.0f, 0.25f);
    EXPECT_NE(unit->GetChecksum(2), plain);
    auto saved = [&](uint32_t minor) {
        std::vector<uint8_t> bytes;
        ZVArchive w = ZVArchive::Writer(bytes);
        EXPECT_EQ(unit->VisitSaved(w, 2, minor), 0);
        return bytes;
    };
    const std::vector<uint8_t> now = saved(51), before = saved(50);
    unit->mScenarioHidden = unit->mScenarioControlled = 0;
    unit->mPlacedByScenario = 1;
    unit->mRememberedPosition = GE3DPoint();
    ZVArchive r = ZVArchive::Reader(now.data(), now.size());
    ASSERT_EQ(unit->VisitSaved(r, 2, 51), 0);
    EXPECT_EQ(unit->mScenarioHidden, 1);
    EXPECT_EQ(unit->mPlacedByScenario, 0);
    EXPECT_EQ(unit->mScenarioControlled, 1);
    EXPECT_EQ(unit->mRememberedPosition.GetX(), 7.5f);
    EXPECT_EQ(unit->mRememberedPosition.GetZ(), 0.25f);
    ZVArchive older = ZVArchive::Reader(before.data(), before.size());
    ASSERT_EQ(unit->VisitSaved(older, 2, 50), 0);
    EXPECT_EQ(unit->mScenarioHidden, 0);
    EXPECT_EQ(unit->mScenarioControlled, 0);
    EXPECT_EQ(unit->GetChecksum(2), plain);
    // The three switches and the remembered place end the record.
    std::vector<uint8_t> bad = now;
    bad[bad.size() - 15] = 2;
    ZVArchive badSwitch = ZVArchive::Reader(bad.data(), bad.size());
    EXPECT_NE(unit->VisitSaved(badSwitch, 2, 51), 0);
    bad = now;
    const float far = 1.0e30f;
    std::memcpy(&bad[bad.size() - 12], &far, 4);
    ZVArchive badPlace = ZVArchive::Reader(bad.data(), bad.size());
    EXPECT_NE(unit->VisitSaved(badPlace, 2, 51), 0);
    unit->ReleaseReference();
}

// The active byte: every unit starts active and a reset makes it so again;
// an inactive unit sums and dumps apart from an active one (its state
// parts name it); the byte is
// saved from 2.64, and an older record's unit loads active.
TEST_F(FullUnits, TheActiveByteIsSavedFrom264AndAnOlderUnitLoadsActive)
{
    ZVComplexUnit* unit = Make(mSoldier, 3.0f, 4.0f, 0, 1);
    EXPECT_EQ(unit->mIsActive, 1);
    const uint32_t plain = unit->GetChecksum(2);
    auto named = [&] {
        for (const auto& part : unit->GetStateChecksumParts())
            if (std::string(part.first) == "inactive") return true;
        return false;
    };
    EXPECT_FALSE(named());
    unit->mIsActive = 0;
    EXPECT_NE(unit->GetChecksum(2), plain);
    EXPECT_TRUE(named()) << "the out-of-sync dump lists the state parts";
    auto saved = [&](uint32_t minor) {
        std::vector<uint8_t> bytes;
        ZVArchive w = ZVArchive::Writer(bytes);
        EXPECT_EQ(unit->VisitSaved(w, 2, minor), 0);
        return bytes;
    };
    const std::vector<uint8_t> now = saved(64), before = saved(63);
    EXPECT_EQ(now.size(), before.size() + 1);
    EXPECT_EQ(now.back(), 0);
    for (const auto& [minor, bytes, active] :
         {std::tuple{64u, now, uint8_t(0)}, std::tuple{63u, before, uint8_t(1)}}) {
        SCOPED_TRACE(minor);
        unit->mIsActive = active == 0 ? 1 : 0;
        ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
        ASSERT_EQ(unit->VisitSaved(r, 2, minor), 0);
        EXPECT_EQ(unit->mIsActive, active);
    }
    EXPECT_EQ(unit->GetChecksum(2), plain);
    EXPECT_FALSE(named());
    std::vector<uint8_t> bad = now;
    bad.back() = 2;
    ZVArchive badByte = ZVArchive::Reader(bad.data(), bad.size());
    EXPECT_NE(unit->VisitSaved(badByte, 2, 64), 0);
    unit->mIsActive = 0;
    unit->ResetFields(1, false);
    EXPECT_EQ(unit->mIsActive, 1);
    unit->ReleaseReference();
}

// The mounted byte: a unit starts unmounted and a reset makes it so again;
// a mounted unit sums apart from an unmounted one (its state parts name
// it); the byte is saved from 2.65, and an older record's unit loads
// unmounted.
TEST_F(FullUnits, TheMountedByteIsSavedFrom265AndAnOlderUnitLoadsUnmounted)
{
    ZVComplexUnit* unit = Make(mSoldier, 3.0f, 4.0f, 0, 1);
    EXPECT_EQ(unit->mMounted, 0);
    const uint32_t plain = unit->GetChecksum(2);
    auto named = [&] {
        for (const auto& part : unit->GetStateChecksumParts())
            if (std::string(part.first) == "mounted") return true;
        return false;
    };
    EXPECT_FALSE(named());
    unit->mMounted = 1;
    EXPECT_NE(unit->GetChecksum(2), plain);
    EXPECT_TRUE(named());
    auto saved = [&](uint32_t minor) {
        std::vector<uint8_t> bytes;
        ZVArchive w = ZVArchive::Writer(bytes);
        EXPECT_EQ(unit->VisitSaved(w, 2, minor), 0);
        return bytes;
    };
    const std::vector<uint8_t> now = saved(kzvUnitMountedMinor), before = saved(64);
    EXPECT_EQ(now.size(), before.size() + 1);
    EXPECT_EQ(now.back(), 1);
    for (const auto& [minor, bytes, mounted] :
         {std::tuple{kzvUnitMountedMinor, now, uint8_t(1)}, std::tuple{64u, before, uint8_t(0)}}) {
        SCOPED_TRACE(minor);
        unit->mMounted = mounted == 0 ? 1 : 0;
        ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
        ASSERT_EQ(unit->VisitSaved(r, 2, minor), 0);
        EXPECT_EQ(unit->mMounted, mounted);
    }
    EXPECT_EQ(unit->GetChecksum(2), plain);
    EXPECT_FALSE(named());
    std::vector<uint8_t> bad = now;
    bad.back() = 2;
    ZVArchive badByte = ZVArchive::Reader(bad.data(), bad.size());
    EXPECT_NE(unit->VisitSaved(badByte, 2, kzvUnitMountedMinor), 0);
    unit->mMounted = 1;
    unit->ResetFields(1, false);
    EXPECT_EQ(unit->mMounted, 0);
    unit->ReleaseReference();
}

namespace {

// Each unit's own record saved, the bytes changed by `patch`, loaded into a
// blank of the same id, class and owner, then repaired among the blanks
// (with `oneByOne`, each repaired and finished in turn, as a player's units
// are).
std::vector<ZVComplexUnit*> ReloadFamily(const std::vector<ZVComplexUnit*>& units,
                                         const std::function<void(size_t, std::vector<uint8_t>&)>& patch,
                                         bool oneByOne = false)
{
    std::vector<ZVComplexUnit*> loaded;
    std::map<uint32_t, ZVComplexUnit*> byId;
    for (size_t i = 0; i < units.size(); ++i) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(units[i]->SaveRecord(2, 51, bytes), 0);
        patch(i, bytes);
        ZVComplexUnit* blank = ZVComplexUnit::CreateBlank();
        blank->Initialize(units[i]->mClass, GETransformation(), units[i]->GetOwner(), 1);
        blank->ResetFields(1, false);
        blank->SetID(units[i]->GetID());
        if (blank->LoadRecord(2, 51, bytes.data(), bytes.size()) != 0) {
            blank->ReleaseReference();
            loaded.push_back(nullptr);
            continue;
        }
        blank->mHitPoints = 50;
        byId[blank->GetID()] = blank;
        loaded.push_back(blank);
    }
    auto lookup = [](uint32_t id, void* context) -> ZVComplexUnit* {
        auto& map = *static_cast<std::map<uint32_t, ZVComplexUnit*>*>(context);
        auto it = map.find(id);
        return it != map.end() ? it->second : nullptr;
    };
    if (oneByOne) {
        for (ZVComplexUnit* u : loaded)
            if (u != nullptr) {
                u->RepairUnitPointers(lookup, &byId);
                u->FinishLoad();
            }
        return loaded;
    }
    for (ZVComplexUnit* u : loaded)
        if (u != nullptr) u->RepairUnitPointers(lookup, &byId);
    for (ZVComplexUnit* u : loaded)
        if (u != nullptr) u->FinishLoad();
    return loaded;
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

} // namespace

// A player's units are repaired and finished one by one in the player's
// order: the family comes back whoever of it is listed first, the young in
// the mother's order.
TEST_F(FullUnits, AnAnimalsFamilyReloadsWhenHerYoungAreListedBeforeHer)
{
    mSoldier->mTypeCode = 17;
    ZVComplexUnit* mother = Make(mSoldier, 0, 0, 0, 1);
    ZVComplexUnit* first = Make(mSoldier, 1, 0, 0, 2);
    ZVComplexUnit* second = Make(mSoldier, 2, 0, 0, 3);
    for (ZVComplexUnit* u : {mother, first, second}) u->mHitPoints = 50;
    for (ZVComplexUnit* young : {second, first}) {
        young->Reference();
        mother->mYoung.push_back(young);
        young->mMother.Set(mother);
    }
    const std::vector<std::vector<ZVComplexUnit*>> orders = {
        {mother, first, second}, {first, mother, second}, {second, first, mother}, {first, second, mother}};
    std::map<uint32_t, unsigned long> held;
    for (const auto& order : orders) {
        std::string names;
        for (ZVComplexUnit* u : order) names += std::to_string(u->GetID()) + " ";
        SCOPED_TRACE(names);
        std::vector<ZVComplexUnit*> loaded = ReloadFamily(order, [](size_t, std::vector<uint8_t>&) {}, true);
        ASSERT_EQ(loaded.size(), 3u);
        std::map<uint32_t, ZVComplexUnit*> byId;
        for (ZVComplexUnit* u : loaded) {
            ASSERT_NE(u, nullptr);
            byId[u->GetID()] = u;
        }
        ZVComplexUnit* back = byId.at(mother->GetID());
        std::vector<uint32_t> got;
        for (ZVComplexUnit* y : back->mYoung) got.push_back(y->GetID());
        EXPECT_EQ(got, (std::vector<uint32_t>{second->GetID(), first->GetID()}));
        EXPECT_EQ(byId.at(first->GetID())->mMother.Get(), back);
        EXPECT_EQ(byId.at(second->GetID())->mMother.Get(), back);
        EXPECT_EQ(back->mMother.Get(), nullptr);
        // The references held are those of the mother listed first.
        std::map<uint32_t, unsigned long> counts;
        for (ZVComplexUnit* u : loaded) counts[u->GetID()] = u->GetReferenceCount();
        if (&order == &orders.front()) held = counts;
        EXPECT_EQ(counts, held);
        for (ZVComplexUnit* u : loaded) u->ReleaseUnitReferences();
        for (ZVComplexUnit* u : loaded) u->ReleaseReference();
    }
    for (ZVComplexUnit* u : {mother, first, second}) u->ReleaseUnitReferences();
    for (ZVComplexUnit* u : {mother, first, second}) u->ReleaseReference();
}

// An animal's mother, young (in order) and timers come back from the record;
// damaged records keep no wrong link: a young count beyond what the record
// holds fails the load, a unit is never its own mother, unknown ids and
// one-sided links drop.
TEST_F(FullUnits, AnAnimalsFamilyAndTimersReloadAndDamagedLinksDrop)
{
    mSoldier->mTypeCode = 17;
    ZVComplexUnit* mother = Make(mSoldier, 0, 0, 0, 1);
    ZVComplexUnit* first = Make(mSoldier, 1, 0, 0, 2);
    ZVComplexUnit* second = Make(mSoldier, 2, 0, 0, 3);
    std::vector<ZVComplexUnit*> units{mother, first, second};
    for (ZVComplexUnit* u : units) u->mHitPoints = 50;
    for (ZVComplexUnit* young : {second, first}) { // born second first
        young->Reference();
        mother->mYoung.push_back(young);
        young->mMother.Set(mother);
    }
    mother->mNextWanderTime = 1200;
    mother->mNextGrowthTime = 3400;
    mother->mBirthTimer = 5600;
    // The mother's record ends: mother id, young count, two ids, three
    // timers, then the scenario's switches and remembered place (15).
    const size_t scenarioTail = 15;
    const size_t motherTail = 4 + 4 + 8 + 12 + scenarioTail;

    struct Case {
        const char* name;
        std::function<void(size_t, std::vector<uint8_t>&)> patch;
        bool motherLoads;
        std::vector<ZVComplexUnit*> young; // of the loaded mother, as originals
    } const cases[] = {
        {"as saved", [](size_t, std::vector<uint8_t>&) {}, true, {second, first}},
        {"a young count of 0xFFFFFFFF",
         [&](size_t i, std::vector<uint8_t>& b) {
             if (i == 0) Put32(b, b.size() - motherTail + 4, 0xFFFFFFFFu);
         },
         false, {}},
        {"the mother lists herself",
         [&](size_t i, std::vector<uint8_t>& b) {
             if (i == 0) Put32(b, b.size() - motherTail + 8, mother->GetID());
         },
         true, {first}},
        {"an unknown young id",
         [&](size_t i, std::vector<uint8_t>& b) {
             if (i == 0) Put32(b, b.size() - motherTail + 12, 0x00FFFFFFu);
         },
         true, {second}},
        {"a young one names no mother",
         [&](size_t i, std::vector<uint8_t>& b) {
             if (i == 2) Put32(b, b.size() - scenarioTail - 4 - 4 - 12, krtsNoUnitID);
         },
         true, {first}},
        {"a young one names itself",
         [&](size_t i, std::vector<uint8_t>& b) {
             if (i == 1) Put32(b, b.size() - scenarioTail - 4 - 4 - 12, first->GetID());
         },
         true, {second}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ZVComplexUnit*> loaded = ReloadFamily(units, c.patch);
        ASSERT_EQ(loaded.size(), 3u);
        ASSERT_EQ(loaded[0] != nullptr, c.motherLoads);
        for (size_t i = 1; i < 3; ++i) {
            if (loaded[i] == nullptr) continue;
            EXPECT_NE(loaded[i]->mMother.Get(), loaded[i]);
            EXPECT_TRUE(loaded[i]->mYoung.empty());
        }
        if (loaded[0] != nullptr) {
            std::vector<uint32_t> want, got;
            for (ZVComplexUnit* y : c.young) want.push_back(y->GetID());
            for (ZVComplexUnit* y : loaded[0]->mYoung) {
                got.push_back(y->GetID());
                EXPECT_EQ(y->mMother.Get(), loaded[0]);
            }
            EXPECT_EQ(got, want);
            EXPECT_EQ(loaded[0]->mMother.Get(), nullptr);
            EXPECT_EQ(loaded[0]->mNextWanderTime, 1200u);
            EXPECT_EQ(loaded[0]->mNextGrowthTime, 3400u);
            EXPECT_EQ(loaded[0]->mBirthTimer, 5600u);
        }
        // A young one nobody lists keeps no mother.
        for (size_t i = 1; i < 3; ++i) {
            if (loaded[i] == nullptr || loaded[i]->mMother.Get() == nullptr) continue;
            EXPECT_NE(std::find(loaded[0]->mYoung.begin(), loaded[0]->mYoung.end(), loaded[i]),
                          loaded[0]->mYoung.end());
        }
        for (ZVComplexUnit* u : loaded)
            if (u != nullptr) u->ReleaseUnitReferences();
        for (ZVComplexUnit* u : loaded)
            if (u != nullptr) u->ReleaseReference();
    }
    // An older record brings no family and no timers.
    std::vector<uint8_t> old;
    ASSERT_EQ(mother->SaveRecord(2, 50, old), 0);
    ZVComplexUnit* blank = ZVComplexUnit::CreateBlank();
    ASSERT_EQ(blank->LoadRecord(2, 50, old.data(), old.size()), 0);
    EXPECT_EQ(blank->mNextWanderTime, 0u);
    EXPECT_TRUE(blank->mYoung.empty());
    blank->ReleaseReference();
    for (ZVComplexUnit* u : units) u->ReleaseUnitReferences();
    for (ZVComplexUnit* u : units) u->ReleaseReference();
}

// A building that leaves the world takes the build and repair orders on it
// along, as a loaded game drops a goal whose building it cannot find: the
// worker's queue with the order on it is cleared, another worker's order on
// a building that stays is kept, and a unit that is no building leaves the
// orders on it alone.
TEST_F(FullUnits, ABuildingLeavingTheWorldTakesTheOrdersToBuildItAlong)
{
    ASSERT_TRUE(gWorld.SetPlayerCount(2));
    gWorld.SetPlayer(1, mPlayers[0].get());
    ZVComplexUnit* site = Make(mBuilding, 10, 10, 0, 1);
    ZVComplexUnit* other = Make(mBuilding, 20, 10, 0, 2);
    ZVComplexUnit* worker = Make(mSoldier, 12, 10, 0, 3);
    ZVComplexUnit* neighbour = Make(mSoldier, 22, 10, 0, 4);
    ZVComplexUnit* escort = Make(mSoldier, 14, 10, 0, 5);
    ZVComplexUnit* helper = Make(mSoldier, 16, 10, 0, 6);
    for (ZVComplexUnit* u : {site, other, worker, neighbour, escort, helper}) mPlayers[0]->AddUnit(*u, true);
    worker->AssignGoal(new ZVUGBuildRepair(mPlayers[0].get(), site, true), false, 0);
    neighbour->AssignGoal(new ZVUGBuildRepair(mPlayers[0].get(), other, true), false, 0);
    // An order on a unit that is no building is not a building's to take.
    auto* onSoldier = new ZVUGBuildRepair(mPlayers[0].get(), escort, true);
    helper->AssignGoal(onSoldier, false, 0);

    mPlayers[0]->QueueUnitRemoval(*site, true);
    mPlayers[0]->QueueUnitRemoval(*escort, true);
    mPlayers[0]->RemoveQueuedUnits();
    EXPECT_EQ(worker->GetFrontGoal(0), nullptr) << "the order on the building that left";
    EXPECT_NE(neighbour->GetFrontGoal(0), nullptr) << "the order on the building that stays";
    EXPECT_EQ(helper->GetFrontGoal(0), onSoldier) << "a unit that is no building";

    for (ZVComplexUnit* u : {worker, neighbour, helper}) u->StopAllGoals();
    for (ZVComplexUnit* u : {other, worker, neighbour, helper}) mPlayers[0]->QueueUnitRemoval(*u, true);
    mPlayers[0]->RemoveQueuedUnits();
    for (ZVComplexUnit* u : {site, other, worker, neighbour, escort, helper}) u->ReleaseReference();
    // The world's table owns its players: it deletes this one.
    mPlayers[0].release();
    gWorld.SetPlayer(1, nullptr);
    gWorld.SetPlayerCount(0);
}
