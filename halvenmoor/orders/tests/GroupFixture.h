/*
 * Gives each group test a fresh small world and takes it down again. SetUp resets the global
 * clock, path services and interface hooks before installing its own answers, and TearDown resets
 * them once more so nothing reaches the next test. Tests call MakeClass and then Make, which
 * enters the unit both in the list that owns it and in the id map the path services search.
 * Derived fixtures must call the base SetUp first and the base TearDown last, because their groups
 * and goals point at units released here.
 */
#pragma once
// Classes, players and placed units for the group tests, with the path
// services answering from small tables instead of the map analysis.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/tests/TestGoals.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/tests/TestUnits.h"
#include "halvenmoor/world/ZVTile.h"

class GroupFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestGoal::RegisterTypes();
        ZVGetSimulationClock() = ZVSimulationClock();
        ZVResetGroupPathServices();
        ZVGetGroupPathServices().mFindUnit = &FindById;
        ZVGetGroupPathServices().mMapSize = [](uint32_t& w, uint32_t& h) { w = h = 64; };
        ZVGetGroupPathServices().mPathAreaIdAt = [](int32_t, int32_t) -> uint16_t { return 1; };
        // Splits the 64 x 64 map into two regions at x = 32: column 31 answers 1, column 32
        // answers 2. The path area is 1 everywhere.
        ZVGetGroupPathServices().mRegionIdAt = [](int32_t x, int32_t) -> uint16_t { return x < 32 ? 1 : 2; };
        ZVGetGroupPathServices().mSubSectorCentreAt = nullptr;
        ZVGetGroupInterfaceHooks() = ZVGroupInterfaceHooks();
        sRefreshes = 0;
        for (uint32_t i = 0; i < 3; ++i)
            mPlayers.push_back(std::make_unique<TestPlayer>(UWideString("p"), i));
    }
    void TearDown() override
    {
        // Units are released before the classes they were created from. The id map is static and
        // would otherwise carry dead pointers into the next test.
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
        mUnits.clear();
        sById().clear();
        for (ZVUnitClass* c : mClasses) c->Dereference();
        ZVResetGroupPathServices();
        ZVGetGroupInterfaceHooks() = ZVGroupInterfaceHooks();
        ZVGetSimulationClock() = ZVSimulationClock();
    }

    ZVUnitClass* MakeClass(int32_t id, int32_t kind, std::vector<uint32_t> categories = {})
    {
        ZVTableRecord record = MakeClassRecord(id, kind, "class" + std::to_string(id));
        ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
        c->mMaxHitPoints = 100;
        // The flags are sized before any bit is set.
        c->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
        for (uint32_t bit : categories) c->mCategoryFlags.Set(bit);
        mClasses.push_back(c);
        return c;
    }
    // A unit of the player at (x, y), on a tile, with the hit points.
    ZVComplexUnit* Make(ZVUnitClass* c, float x, float y, uint32_t player = 1, int32_t hitPoints = 100)
    {
        GETransformation at;
        at.SetPosition(x, y, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, at, mPlayers[player].get(), 1);
        // The owner's index fills the top byte and a counter shared by all players the lower 24
        // bits. The second unit made, for player 1, gets 0x01000002, and Ids shows it as 2.
        u->SetID((player << 24) | ++mNextId);
        u->SetTile(&mTile);
        u->SetTilePosition(int32_t(x), int32_t(y));
        u->mHitPoints = hitPoints;
        sById()[u->GetID()] = u;
        mUnits.push_back(u);
        return u;
    }
    static ZVComplexUnit* FindById(uint32_t id)
    {
        auto it = sById().find(id);
        return it != sById().end() ? it->second : nullptr;
    }
    // Static because FindById is installed as a hook and has no fixture object to ask.
    static std::map<uint32_t, ZVComplexUnit*>& sById()
    {
        static std::map<uint32_t, ZVComplexUnit*> map;
        return map;
    }
    static std::vector<uint32_t> Ids(const ZVGroup& g)
    {
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < g.GetUnitCount(); ++i) ids.push_back(g.GetUnit(i)->GetID() & 0xFFFFFF);
        return ids;
    }

    // The valid flag is the world's to change; tests reach it through a
    // pointer to the member.
    struct ValidAccess : RTSUnit {
        using RTSUnit::SetIsValid;
    };
    static void SetValid(ZVComplexUnit* u, bool valid)
    {
        // The using declaration opens access, yet the member still belongs to RTSUnit, so the
        // pointer has RTSUnit's type and can be applied to a unit that is no ValidAccess.
        void (RTSUnit::*set)(bool) = &ValidAccess::SetIsValid;
        (u->*set)(valid);
    }

    static inline int sRefreshes = 0;
    FixtureSources mSources;
    ZVTile mTile;
    std::vector<std::unique_ptr<TestPlayer>> mPlayers;
    std::vector<ZVUnitClass*> mClasses;
    std::vector<ZVComplexUnit*> mUnits;
    uint32_t mNextId = 0;
};
