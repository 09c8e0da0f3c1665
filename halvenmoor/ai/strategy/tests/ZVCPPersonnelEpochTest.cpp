// On a new epoch the personnel lets the units of the removal set that a
// human player has not explored die.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"
#include "halvenmoor/ai/strategy/tests/MilitaryFixture.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVTile.h"
#include "halvenmoor/world/tests/FoggedMap.h"

namespace {

using census::kArcher;
using census::kArcherNode;
using census::kSoldier;
using census::kSoldierNode;

// Bit index in a unit class's mUnitSetBits; the fixture sets it on soldiers and archers.
constexpr uint32_t kRemovalSet = 356;

class UnexploredUnits : public military::Military {
protected:
    void SetUp() override
    {
        military::Military::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so this one has to
        // stop by itself before it touches the player or the classes.
        if (HasFatalFailure()) return;
        mMap = std::make_unique<FoggedMap>();
        ZVGetUnitServices().mMap = mMap.get();
        // Soldiers and archers are in the removal set; only the soldiers'
        // technology is researched.
        for (int32_t id : {kSoldier, kArcher}) {
            ZVUnitClass* c = ZVGetUnitClass(id);
            // Bit 356 needs a set of at least 357 bits; a shorter one is grown, and the new bits
            // start false so that no other membership changes.
            if (c->mUnitSetBits.GetBitCount() <= kRemovalSet) c->mUnitSetBits.Resize(kRemovalSet + 1, false);
            c->mUnitSetBits.Set(kRemovalSet);
        }
        Node(kSoldierNode)->mResearched = 1;
        Node(kArcherNode)->mResearched = 0;
        mEnemy->SetHuman(true);
        mPlayer->GetTechTree()->mCurrentEpoch = 8;
    }
    void TearDown() override
    {
        // The bit was set on the class objects themselves, so it is cleared for later tests. The
        // null and size checks cover a SetUp that stopped early.
        for (int32_t id : {kSoldier, kArcher})
            if (ZVUnitClass* c = ZVGetUnitClass(id); c != nullptr && c->mUnitSetBits.GetBitCount() > kRemovalSet)
                c->mUnitSetBits.Clear(kRemovalSet);
        military::Military::TearDown();
        // The service holds a raw pointer, so it is cleared before the map is destroyed.
        ZVGetUnitServices().mMap = nullptr;
        mMap.reset();
    }
    static bool Gone(const ZVComplexUnit& u) { return u.mHitPoints <= 0 || u.GetIsQueuedForRemoval(); }
    void Remove() { mPlayer->GetCombatManager().GetPersonnel().RemoveUnitsUnexploredByHumans(); }
    std::unique_ptr<FoggedMap> mMap;
};

TEST_F(UnexploredUnits, ResearchedUnitsOfTheSetThatNoHumanHasSeenDieFromTheEighthEpoch)
{
    ZVComplexUnit* unseen = Add(kSoldier, 5.0f, 5.0f);
    ZVComplexUnit* seen = Add(kSoldier, 9.0f, 9.0f);
    ZVComplexUnit* unresearched = Add(kArcher, 6.0f, 6.0f);
    ZVComplexUnit* outside = Add(military::kScout, 7.0f, 7.0f);
    // The references keep all four objects readable after Remove() has killed one.
    for (ZVComplexUnit* u : {unseen, seen, unresearched, outside}) u->Reference();
    // Marks the tile under `seen` for the enemy's slot; the tiles of the other three stay
    // unexplored.
    static_cast<RTSTile*>(mMap->GetTileAt(9, 9))->SetCell(RTSPlayerSlot(mEnemy.get()), 2);
    struct Case {
        const char* what;
        int32_t epoch;
        bool human, revealed;
    } kept[] = {{"the seventh epoch", 7, true, false},
                {"no human player", 8, false, false},
                {"a human who sees the whole map", 8, true, true}};
    for (const Case& c : kept) {
        SCOPED_TRACE(c.what);
        mPlayer->GetTechTree()->mCurrentEpoch = c.epoch;
        mEnemy->SetHuman(c.human);
        mEnemy->SetRevealMap(c.revealed);
        Remove();
        for (ZVComplexUnit* u : {unseen, seen, unresearched, outside}) EXPECT_FALSE(Gone(*u));
    }
    mPlayer->GetTechTree()->mCurrentEpoch = 8;
    mEnemy->SetHuman(true);
    mEnemy->SetRevealMap(false);
    // Now epoch, human and fog all hold. The soldier at (5, 5) dies; the others are spared by an
    // explored tile, an unresearched technology and a class outside the set.
    Remove();
    EXPECT_TRUE(Gone(*unseen));
    EXPECT_FALSE(Gone(*seen)) << "the human has seen its tile";
    EXPECT_FALSE(Gone(*unresearched));
    EXPECT_FALSE(Gone(*outside));
    for (ZVComplexUnit* u : {unseen, seen, unresearched, outside}) u->ReleaseReference();
}

} // namespace
