#pragma once
// The census's small economy with an observed second player (number 3) in
// the world's player table next to the computer player (number 2), and a
// few military classes: a ship, a hovercraft, a tower and a scout that does
// not fight. Every class of the fixture has a cost value of 10 times its
// population plus 10.

#include <gtest/gtest.h>

#include <memory>

#include "halvenmoor/ai/strategy/tests/CensusFixture.h"
#include "halvenmoor/world/ZVWorld.h"

namespace military {

constexpr int32_t kShip = 60, kHovercraft = 61, kTower = 62, kScout = 63;
// The military AI category the fixture's fighting classes carry.
constexpr int32_t kMilitaryCategory = 4;

class Military : public census::Census {
protected:
    void SetUp() override
    {
        census::Census::SetUp();
        if (HasFatalFailure()) return;
        struct Row {
            int32_t id, kind;
            uint8_t domain;
            int32_t attack;
        };
        const Row rows[] = {{kShip, 4, kzvDomainWater, 4},
                            {kHovercraft, 5, kzvDomainLand | kzvDomainWater, 3},
                            {kTower, 2, kzvDomainLand, 6},
                            {kScout, 5, kzvDomainLand, 0}};
        for (const Row& row : rows) {
            ZVTableRecord record = MakeClassRecord(row.id, row.kind, "class");
            ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
            ASSERT_NE(c, nullptr);
            c->mMaxHitPoints = 100;
            c->mMovementDomain = row.domain;
            c->mAttack = row.attack;
            c->mMaxVelocity = row.kind == 2 ? 0.0f : 1.0f;
            c->mHasMovementModel = row.kind == 2 ? 0 : 1;
            ASSERT_TRUE(ZVRegisterUnitClass(c));
            c->Dereference();
        }
        for (int32_t id : {census::kSoldier, census::kArcher, kShip, kHovercraft, kScout}) {
            ZVGetUnitClass(id)->mCategory = kMilitaryCategory;
            ZVGetUnitClass(id)->mCostValue = 10 + 10 * ZVGetUnitClass(id)->mPopulation;
        }
        ZVGetUnitClass(census::kSoldier)->mMovementDomain = kzvDomainLand;
        ZVGetUnitClass(census::kArcher)->mMovementDomain = kzvDomainLand;
        mEnemy = std::make_unique<ZVPlayer>(UWideString("enemy"), 3);
        ASSERT_TRUE(gWorld.SetPlayerCount(4));
        gWorld.SetPlayer(2, mPlayer.get());
        gWorld.SetPlayer(3, mEnemy.get());
    }
    void TearDown() override
    {
        for (ZVPlayer* p : {static_cast<ZVPlayer*>(mEnemy.get()), static_cast<ZVPlayer*>(mPlayer.get())}) {
            p->AddPendingUnits(false, true);
            for (RTSUnit* u = p->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) p->QueueUnitRemoval(*u, false);
            p->RemoveQueuedUnits();
        }
        // The world's table owns its players: it deletes both.
        mEnemy.release();
        mPlayer.release();
        gWorld.SetPlayer(2, nullptr);
        gWorld.SetPlayer(3, nullptr);
        gWorld.SetPlayerCount(0);
        census::Census::TearDown();
    }

    // A unit of the class for the enemy at the tile.
    ZVComplexUnit* AddEnemy(int32_t classId, int32_t x, int32_t y)
    {
        GETransformation at;
        at.SetPosition(float(x), float(y), 0.0f);
        ZVComplexUnit* unit = ZVComplexUnit::Create(ZVGetUnitClass(classId), at, mEnemy.get(), 1);
        unit->mHitPoints = 100;
        unit->SetTilePosition(x, y);
        mEnemy->AddUnit(*unit, false);
        unit->ReleaseReference();
        return unit;
    }

    std::unique_ptr<ZVPlayer> mEnemy;
};

} // namespace military
