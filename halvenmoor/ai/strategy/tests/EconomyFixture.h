#pragma once
// The census's small economy in a world: nature (slot 0) with gold, stone
// and forage sites, a human in slot 1 and the computer player in slot 2,
// with a town centre that stores every resource.

#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVCPResourceCenter.h"
#include "halvenmoor/ai/strategy/ZVCPResourceManager.h"
#include "halvenmoor/ai/strategy/tests/CensusFixture.h"
#include "halvenmoor/world/ZVWorld.h"

namespace economy {

// The town centre of the built-in defines, a storage building of the
// player's placed-building define and nature's sites.
constexpr int32_t kStore = 35, kDock = 36, kPlaced = 37, kForage = 55, kMine = 60, kFish = 61;

class Economy : public census::Census {
protected:
    void SetUp() override
    {
        census::Census::SetUp();
        if (HasFatalFailure()) return;
        for (int32_t id : {kStore, kDock, kForage, kMine, kFish}) {
            ZVTableRecord record = MakeClassRecord(id, id == kStore ? 2 : 3, "class");
            ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
            ASSERT_NE(c, nullptr);
            c->mMaxHitPoints = 100;
            ASSERT_TRUE(ZVRegisterUnitClass(c));
            c->Dereference();
        }
        ZVGetUnitClass(kFish)->mTypeCode = 18;
        ZVUnitClass* store = ZVGetUnitClass(kStore);
        if (store->mClassFlags.GetBitCount() < 64) store->mClassFlags.Resize(64, false);
        store->mClassFlags.Set(39);
        store->mResourceType = 1;
        store->mTileSize = 2;
        mNature = new ZVPlayer(UWideString("World"), 0);
        mHuman = new ZVPlayer(UWideString("human"), 1);
        gWorld.SetPlayer(0, mNature);
        gWorld.SetPlayer(1, mHuman);
        gWorld.SetPlayer(2, mPlayer.get());
        gWorld.SetPlayerCount(3);
        mPlayer->GetParameters().mResourceToDropoffMaximumDistance = 10;
    }
    void TearDown() override
    {
        // The world owns its players; the computer player goes first (it
        // holds references on nature's units).
        mPlayer.release();
        for (uint32_t i = krtsPlayerTableSize; i-- > 0;) gWorld.SetPlayer(i, nullptr);
        gWorld.SetPlayerCount(0);
        census::Census::TearDown();
    }

    // A fresh computer player in the same world.
    void NewPlayer()
    {
        mPlayer.release();
        gWorld.SetPlayer(2, nullptr);
        mPlayer = std::make_unique<ZVComputerPlayer>(UWideString("cp"), 2);
        mPlayer->Initialise(mTemplate);
        mPlayer->SetActive(true);
        mPlayer->GetParameters().mResourceToDropoffMaximumDistance = 10;
        gWorld.SetPlayer(2, mPlayer.get());
    }

    ZVCPResourceManager& Resources() { return mPlayer->GetCivilizationManager().GetResourceManager(); }
    ZVCPCivilizationManager& Civilization() { return mPlayer->GetCivilizationManager(); }

    // A site of nature with the resource type and amount at the tile.
    ZVComplexUnit* Site(int32_t classId, int32_t type, int32_t amount, int32_t x, int32_t y)
    {
        GETransformation at;
        at.SetPosition(float(x), float(y), 0.0f);
        ZVComplexUnit* unit = ZVComplexUnit::Create(ZVGetUnitClass(classId), at, mNature, 1);
        unit->mHitPoints = 100;
        unit->mResourceType = type;
        unit->mResourceAmount = amount;
        unit->SetTilePosition(x, y);
        mNature->AddUnit(*unit, false);
        unit->ReleaseReference();
        return unit;
    }

    ZVPlayer* mNature = nullptr;
    ZVPlayer* mHuman = nullptr;
};

} // namespace economy
