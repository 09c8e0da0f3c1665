#pragma once
// A small world for fights: a flat map, classes built from records, each
// with one upgrade record shared by every owner, the combat tables, and hooks
// that write down the events units show and what owners are told.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUUTargetSearch.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/unitclasses/ZVEventEffects.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/tests/TestUnits.h"
#include "halvenmoor/world/ZVMap.h"

struct CombatLog {
    std::vector<std::pair<const ZVUnit*, uint32_t>> mEvents;
    std::vector<std::string> mTold;
    std::vector<int32_t> mDeferred;
    bool Shown(const ZVUnit* u, uint32_t event) const
    {
        for (const auto& e : mEvents)
            if (e.first == u && e.second == event) return true;
        return false;
    }
};
inline CombatLog gCombatLog;
inline std::map<int32_t, ZVUnitClassUpgrade*> gCombatUpgrades;

class CombatFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        gCombatLog = CombatLog();
        mMap = std::make_unique<ZVMap>(32, 32, 2, 0);
        // The units' grid, which the automatic target search reads.
        mMap->GetUnitGrid().Reset(32, 32, 8);
        ZVUnitServices& us = ZVGetUnitServices();
        us.mMap = mMap.get();
        // The search's ranking: one weight set for every mode (no table
        // here), every hit at full strength, and a clear line of fire (the
        // flat map has no terrain mesh to trace it over).
        ZVTargetSearchServices& search = ZVGetTargetSearchServices();
        search.mGetWeights = [](std::array<ZVTargetingWeights, 3>& out) {
            for (ZVTargetingWeights& w : out) w = ZVTargetingWeights{0, 0, 100, 5, 10, -1, 50, 400, 1, 1000000};
            return true;
        };
        search.mToHitFactor = [](const ZVComplexUnit&, const ZVComplexUnit&) { return 1.0f; };
        search.mLineOfFireClear = [](const ZVComplexUnit&, const ZVComplexUnit&) { return true; };
        us.mRandom = &mRandom;
        us.mGetUpgrade = [](RTSPlayer*, int32_t id) -> ZVUnitClassUpgrade* {
            auto it = gCombatUpgrades.find(id);
            return it != gCombatUpgrades.end() ? it->second : nullptr;
        };
        ZVCombatServices& cs = ZVGetCombatServices();
        cs.mCreateEvent = [](ZVUnit& unit, const ZVEventCall& call) {
            gCombatLog.mEvents.emplace_back(&unit, call.mEvent);
            return std::vector<uint32_t>{};
        };
        cs.mUnitDied = [](RTSPlayer*, ZVUnit& unit, bool, bool, ZVUnit*) {
            gCombatLog.mTold.push_back("died " + std::to_string(unit.GetID()));
        };
        cs.mDeferStateChange = [](RTSPlayer*, ZVComplexUnit&, int32_t code, ZVUnitGoal* order) {
            gCombatLog.mDeferred.push_back(code);
            delete order;
        };
        for (uint32_t i = 0; i < 3; ++i) mPlayers.push_back(std::make_unique<TestPlayer>(UWideString("p"), i + 1));
        SetTables(100, 100);
        SetWorldConstants({});
    }
    void TearDown() override
    {
        for (ZVComplexUnit* u : mUnits) {
            u->RemoveFromWorld(0);
            u->ReleaseReference();
        }
        mUnits.clear();
        EXPECT_EQ(ZVComplexUnit::GetLiveUnits().size(), 0u);
        ZVGetUnitServices() = ZVUnitServices();
        ZVResetTargetSearchServices();
        ZVGetCombatServices() = ZVCombatServices();
        ZVGetWeaponServices() = ZVWeaponServices();
        gCombatUpgrades.clear();
        mUpgrades.clear();
        for (ZVUnitClass* c : mClasses) c->Dereference();
        ZVClearAllTables();
    }

    ZVUnitClass* MakeClass(int32_t id, int32_t kind, int32_t hitPoints = 100, float attack = 10.0f)
    {
        ZVTableRecord record = MakeClassRecord(id, kind, "Class" + std::to_string(id));
        ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
        c->mMaxHitPoints = hitPoints;
        c->mUnitSetBits.Resize(512, false);
        c->mClassFlags.Resize(kzvClassFlagCount, false);
        mUpgrades.push_back(std::make_unique<ZVUnitClassUpgrade>(*c));
        mUpgrades.back()->mMaxHitPoints = hitPoints;
        mUpgrades.back()->mAttack = attack;
        gCombatUpgrades[id] = mUpgrades.back().get();
        mClasses.push_back(c);
        return c;
    }
    ZVUnitClassUpgrade& Stats(const ZVUnitClass* c) { return *gCombatUpgrades[c->mId]; }
    // A unit of the class for player p at (x, y, z) from the map's middle
    // region (the map is a diamond of tiles), on its tile.
    static constexpr float kOrigin = 20.0f;
    ZVComplexUnit* Make(ZVUnitClass* c, float x, float y, uint32_t p, float z = 0.0f)
    {
        x += kOrigin;
        y += kOrigin;
        GETransformation t;
        t.SetPosition(x, y, z);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, t, mPlayers[p].get(), ZVComplexUnit::GetGoalQueueCountFor(c));
        u->SetID((p + 1) << 24 | uint32_t(mUnits.size() + 1));
        u->mPosition = GE3DPoint(x, y, z);
        if (u->GetTile() != nullptr) {
            c->AddToTile(*u);
            // Listed in the map's regions and grid as the world lists a unit
            // it takes in (the unit leaves them when it dies or goes).
            if (mListInGrid)
                ZVEnterUnitRegions(*u, *mMap, u->GetTileX(), u->GetTileY(), c->IsBuilding() ? c->mTileSize : 1);
        }
        mUnits.push_back(u);
        return u;
    }
    // Every entry of both combat tables gets the percentages given.
    void SetTables(int32_t familyPercent, int32_t toHitPercent)
    {
        std::vector<ZVTableRecord> family(81, ZVTableRecord(ZVFindTableInfo(9)->mLayout));
        for (auto& r : family)
            for (uint32_t c = 0; c < 76; ++c) r.SetInt(108 + 4 * c, familyPercent);
        ZVGetTable(9)->Assign(family);
        std::vector<ZVTableRecord> hits(6, ZVTableRecord(ZVFindTableInfo(20)->mLayout));
        for (auto& r : hits)
            for (uint32_t c = 0; c < 6; ++c) r.SetInt(108 + 4 * c, toHitPercent);
        ZVGetTable(20)->Assign(hits);
    }
    // World constants (index -> float, and integers for entry 94's set).
    void SetWorldConstants(const std::map<int, float>& floats, int32_t set94 = 0)
    {
        std::map<int, float> values{{53, 1.0f}, {54, 1.0f}, {55, 1.25f}, {56, 0.8f},
                                    {90, 1.0f}, {91, 1.0f}, {92, 1.0f}, {94, 1.0f}};
        for (const auto& [k, v] : floats) values[k] = v;
        std::vector<ZVTableRecord> world(100, ZVTableRecord(ZVFindTableInfo(15)->mLayout));
        for (const auto& [k, v] : values) world[size_t(k)].SetFloat(0, v);
        world[94].SetInt(20, set94);
        ZVGetTable(15)->Assign(world);
    }
    static void SetAbility(ZVUnitClass& c, int32_t kind, float factor, float second = 0.0f, int32_t unitSet = -1)
    {
        std::array<uint8_t, kzvSpecialAbilitySize> block{};
        auto put = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) block[at + size_t(i)] = uint8_t(v >> (8 * i));
        };
        auto putF = [&](size_t at, float f) {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            put(at, bits);
        };
        put(104, uint32_t(kind));
        putF(108, factor);
        putF(112, second);
        put(132, uint32_t(unitSet));
        c.mSpecialAbility = block;
    }
    // The hit points a hit of attacker on target takes away.
    int32_t HitLoss(ZVComplexUnit& attacker, ZVComplexUnit* target)
    {
        const int32_t before = target->mHitPoints;
        attacker.GetClass()->ApplyHit(attacker, target);
        return before - target->mHitPoints;
    }

    FixtureSources mSources;
    URandom mRandom{12345};
    std::unique_ptr<ZVMap> mMap;
    // Whether Make lists its units in the map's regions and unit grid (the
    // automatic target search reads the grid).
    bool mListInGrid = false;
    std::vector<std::unique_ptr<ZVUnitClassUpgrade>> mUpgrades;
    std::vector<std::unique_ptr<TestPlayer>> mPlayers;
    std::vector<ZVUnitClass*> mClasses;
    std::vector<ZVComplexUnit*> mUnits;
};
