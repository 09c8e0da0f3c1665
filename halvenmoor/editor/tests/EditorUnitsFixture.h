#pragma once
// The editor form over a small world: the economy fixture's flat map and
// three players in the world's table (0 the world, 1 and 2), unit classes
// registered by id, and the toolkit's fake keyboard and mouse.

#include <cmath>

#include "EditorFixture.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/editor/ZVSEUnit.h"
#include "halvenmoor/editor/ZVSEUnitActions.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/world/ZVWorld.h"

class EditorUnitsFixture : public EconomyFixture, protected EditorRig {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        ASSERT_TRUE(gWorld.SetPlayerCount(uint32_t(mPlayers.size())));
        for (uint32_t i = 0; i < mPlayers.size(); ++i) gWorld.SetPlayer(i, mPlayers[i].get());
        StartEditor();
        UISetKeyboard(&keys);
        UISetMouse(&mouse);
    }
    void TearDown() override
    {
        UISetMouse(nullptr);
        gWorld.GetGhosts().Clear();
        StopEditor();
        gWorld.ProcessNewUnits();
        for (auto& p : mPlayers) {
            p->AddPendingUnits(false, true);
            for (RTSUnit* u = p->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) p->QueueUnitRemoval(*u, false);
            p->RemoveQueuedUnits();
        }
        EconomyFixture::TearDown();
        // The world's table deletes the players it holds.
        for (uint32_t i = 0; i < mPlayers.size(); ++i) {
            (void)mPlayers[i].release();
            gWorld.SetPlayer(i, nullptr);
        }
        gWorld.SetPlayerCount(0);
    }
    // A listed class (flag 8) of a kind, domain and footprint.
    ZVUnitClass* Listed(int32_t id, int32_t kind, uint8_t domain, int32_t tileSize = 1)
    {
        ZVUnitClass* c = MakeRegistered(id, kind);
        c->mClassFlags.Set(8);
        c->mMovementDomain = domain;
        c->mTileSize = tileSize;
        c->mTerrainPassable.fill(1); // it may stand on every kind of ground
        return c;
    }
    // A unit made as the editor makes one, at a tile of the map.
    ZVUnit* Place(ZVUnitClass* c, uint32_t player, float x, float y, float yaw = 0.0f)
    {
        ZVSEUnitRecord r;
        r.mClassId = c->mId;
        r.mPlayer = player;
        r.mWhere.SetPosition(x, y, 0.0f);
        r.mWhere.SetOrientationYPR(yaw, 0.0f, 0.0f);
        return ZVSEMakeUnit(r);
    }
    uint32_t Count(uint32_t player) const { return mPlayers[player]->GetUnitCount(); }
    // A preview of the class for the player at a ground point.
    void Ghost(ZVUnitClass* c, uint32_t player, float x, float y, bool keep = false)
    {
        gWorld.GetGhosts().Create(c->mId, mPlayers[player].get(), 0.0f, keep).MoveTo(x, y);
    }

    uitest::Keyboard keys;
    uitest::Mouse mouse;
};
