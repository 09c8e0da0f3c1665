#pragma once
// A small map of the world's with its analysis and two players of the
// world's, for the pathing tests that place units on it: the test makes
// its classes and paints the map, the fixture analyses it, places the
// units and gives all of it back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIMapTerrainView.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/tests/MapFixture.h"

class TwoPlayerMapTest : public maptest::MapTest {
protected:
    // The terrain view of the painted map, analysed from the terrain alone
    // and then whole.
    void AnalyzeMap()
    {
        mView = std::make_unique<ZVAIMapTerrainView>(*mMap);
        gAIContinentManager.Clear();
        gAIContinentManager.AnalyzeTerrainOnly(*mView);
        gAIContinentManager.Analyze(*mView);
    }
    // Players 0 and 1, the world's.
    void AddPlayers()
    {
        ASSERT_TRUE(gWorld.SetPlayerCount(2));
        for (uint32_t n = 0; n <= 1; ++n) {
            auto* player = new ZVPlayer(UWideString("player"), n);  // the world's
            gWorld.SetPlayer(n, player);
            mPlayers.push_back(player);
        }
    }
    // A unit of the class on the tile, listed there and by its owner, at 50
    // hit points (finished when complete).
    ZVComplexUnit* PlaceUnit(ZVPlayer& owner, int32_t classId, long x, long y, bool complete = false)
    {
        GETransformation at;
        at.SetPosition(float(x), float(y), 0.0f);
        ZVComplexUnit* unit = ZVComplexUnit::Create(ZVGetUnitClass(classId), at, &owner, 1);
        EXPECT_NE(unit, nullptr);
        unit->SetTilePosition(int32_t(x), int32_t(y));
        unit->RepairTilePointer(*mMap);
        unit->mHitPoints = 50;
        if (complete) unit->mConstructionComplete = 1;
        mMap->GetTileAt(uint32_t(x), uint32_t(y))->AddUnit(unit);
        owner.AddUnit(*unit, false);
        mUnits.push_back(unit);
        return unit;
    }
    // The players, the units, the analysis, the map and the classes given
    // back.
    void ReleaseWorld()
    {
        for (uint32_t n = 0; n <= 1; ++n) gWorld.SetPlayer(n, nullptr);
        gWorld.SetPlayerCount(0);
        for (ZVComplexUnit* u : mUnits) {
            if (RTSTile* tile = mMap->GetTileAt(uint32_t(u->GetTileX()), uint32_t(u->GetTileY()))) tile->RemoveUnit(u);
            u->ReleaseReference();
        }
        gAIContinentManager.Clear();
        ZVGetUnitServices().mMap = nullptr;
        gWorld.SetMap(nullptr);
        ZVReleaseUnitClasses();
    }

    techtest::Services mServices;
    FixtureSources mSources;
    ZVMap* mMap = nullptr;
    std::unique_ptr<ZVAIMapTerrainView> mView;
    std::vector<ZVPlayer*> mPlayers;
    std::vector<ZVComplexUnit*> mUnits;
};
