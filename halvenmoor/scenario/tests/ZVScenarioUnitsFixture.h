#pragma once
// A scenario manager over the game's world with two players (1 and 2)
// whose units are real units on a small map; the unit classes made are
// registered, so objects find them by id.

#include <gtest/gtest.h>

#include <memory>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/world/ZVWorld.h"

class ScenarioUnitsFixture : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        gWorld.SetMap(mMap.release());
        ASSERT_TRUE(gWorld.SetPlayerCount(3));
        for (uint32_t p = 1; p <= 2; ++p) {
            mOwners[p] = new ZVPlayer(UWideString("p"), p);
            gWorld.SetPlayer(p, mOwners[p]);
        }
        scenario = std::make_unique<ZVScenarioManager>();
        scenario->mDraw = [](int32_t low, int32_t) { return low; };
    }
    void TearDown() override
    {
        scenario.reset();
        // Units the scenario made wait to join the world's list.
        gWorld.ProcessNewUnits();
        for (uint32_t p = 1; p <= 2; ++p) {
            ZVPlayer* owner = mOwners[p];
            owner->AddPendingUnits(false, true);
            for (RTSUnit* u = owner->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) owner->QueueUnitRemoval(*u, false);
            owner->RemoveQueuedUnits();
            gWorld.SetPlayer(p, nullptr);
        }
        gWorld.SetPlayerCount(0);
        ZVReleaseUnitClasses();
        CombatFixture::TearDown();
        gWorld.SetMap(nullptr);
    }
    ZVUnitClass* Class(int32_t id, int32_t kind)
    {
        ZVUnitClass* c = MakeClass(id, kind);
        ZVRegisterUnitClass(c);
        return c;
    }
    // A unit of player 1 or 2 at a tile near the fixture's origin.
    ZVComplexUnit* Unit(uint32_t player, ZVUnitClass* c, float x, float y)
    {
        ZVComplexUnit* u = Make(c, x, y, player - 1);
        mOwners[player]->AddUnit(*u, false);
        return u;
    }

    std::unique_ptr<ZVScenarioManager> scenario;
    ZVPlayer* mOwners[3] = {nullptr, nullptr, nullptr};
};
