// The player's references on its classes' media, the media set of its
// units, the upgrade values technologies set, and the brief reveal of the
// resources around its units.

#include <gtest/gtest.h>

#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// A soldier (50) that changes form into a second class (51), and a class
// (52) nothing refers to. Graphic effects and buttons 0 to 3 exist.
struct PlayerClassMedia : ::testing::Test {
    std::unique_ptr<ZVPlayer> mPlayer;
    void SetUp() override
    {
        ZVTableRecord soldier = MakeClassRecord(50, 5, "Soldier");
        soldier.SetInt(304, 1); // graphic effect
        soldier.SetInt(300, 2); // button
        soldier.SetInt(912, 51);
        ZVTableRecord other = MakeClassRecord(51, 5, "Other form");
        other.SetInt(304, 3);
        ZVTableRecord alone = MakeClassRecord(52, 5, "Alone");
        ASSERT_EQ(ZVLoadUnitClassesFrom({&soldier, &other, &alone}, FixtureSources()), 3u);
        mPlayer = std::make_unique<ZVPlayer>(UWideString("Media"), 1);
        mPlayer->CreateUnitClassUpgrades();
    }
    void TearDown() override
    {
        mPlayer->mUnitClassUpgrades.clear();
        mPlayer.reset();
        ZVReleaseUnitClasses();
    }
    int32_t Media(int32_t id) const { return mPlayer->GetUnitClassUpgrade(id)->GetMediaCount(); }
};

TEST_F(PlayerClassMedia, ReferencesReachTheLinkedFormAndAreGivenBackInPairs)
{
    ASSERT_EQ(ZVGetUnitClass(50)->mAlternativeClass, ZVGetUnitClass(51));
    mPlayer->AcquireUnitClassMedia(50);
    EXPECT_EQ(Media(50), 1);
    EXPECT_GE(Media(51), 1); // the other form, through the class's own links too
    EXPECT_EQ(Media(52), 0);
    mPlayer->AcquireUnitClassMedia(50);
    EXPECT_EQ(Media(50), 2);
    mPlayer->ReleaseUnitClassMedia(50);
    mPlayer->ReleaseUnitClassMedia(50);
    EXPECT_EQ(Media(50), 0);
    EXPECT_EQ(Media(51), 0);
    // Outside the table, or without upgraded values: nothing.
    for (int32_t id : {-1, 60, 2049, 100000}) {
        mPlayer->AcquireUnitClassMedia(id);
        mPlayer->AcquireUnitClassData(id);
    }
    for (int32_t id : {50, 51, 52}) EXPECT_EQ(Media(id), 0) << id;

    mPlayer->AcquireUnitClassData(52);
    mPlayer->AcquireUnitClassData(52);
    EXPECT_EQ(mPlayer->GetUnitClassUpgrade(52)->GetDataCount(), 2);
    mPlayer->ReleaseUnitClassData(52);
    mPlayer->ReleaseUnitClassData(52);
    EXPECT_EQ(mPlayer->GetUnitClassUpgrade(52)->GetDataCount(), 0);
}

TEST_F(PlayerClassMedia, MediaSetListsWhatHeldClassesUse)
{
    ZVUnitClassUpgrade* soldier = mPlayer->GetUnitClassUpgrade(50);
    soldier->mAreaEffects = {{12, 7}, {13, 0}, {14, -2}};
    ZVMediaUsage set;
    mPlayer->AddClassMediaToPreload(50, set);
    mPlayer->AddClassAbilityMediaToPreload(50, set);
    EXPECT_TRUE(set.mGraphicEffects.empty() && set.mButtons.empty() && set.mAreaEffects.empty())
        << "nothing while the player holds no media of the class";

    mPlayer->AcquireUnitClassMedia(50);
    mPlayer->AddClassMediaToPreload(50, set);
    // Its own effect and button, the other form's effect, area effects above 0.
    EXPECT_EQ(set.mGraphicEffects, (std::set<int32_t>{1, 3}));
    EXPECT_EQ(set.mButtons, (std::set<int32_t>{2}));
    EXPECT_EQ(set.mAreaEffects, (std::set<int32_t>{7}));
    mPlayer->AddClassMediaToPreload(2049, set);
    mPlayer->AddClassMediaToPreload(52, set);
    EXPECT_EQ(set.mGraphicEffects, (std::set<int32_t>{1, 3}));
    mPlayer->ReleaseUnitClassMedia(50);
    ZVPlayer::ReleaseMediaSet(set);
}

TEST_F(PlayerClassMedia, TechnologiesSetTheGraphicEffectAndButtonOfClassesThePlayerHas)
{
    struct Case {
        int32_t unitClass;
        bool applied;
    };
    for (const Case& c : {Case{50, true}, Case{52, true}, Case{60, false}, Case{2049, false}, Case{-3, false}}) {
        EXPECT_EQ(mPlayer->ApplyClassGraphicEffect(c.unitClass, 3), c.applied) << c.unitClass;
        EXPECT_EQ(mPlayer->ApplyClassButton(c.unitClass, 1), c.applied) << c.unitClass;
        if (!c.applied) continue;
        EXPECT_EQ(mPlayer->GetUnitClassUpgrade(c.unitClass)->mGraphicEffect, 3);
        EXPECT_EQ(mPlayer->GetUnitClassUpgrade(c.unitClass)->mButton, 1);
    }
    // The class's own values stay.
    EXPECT_EQ(ZVGetUnitClass(50)->mGraphicEffect, 1);
    EXPECT_EQ(ZVGetUnitClass(50)->mButton, 2);
}

TEST_F(PlayerClassMedia, LoadedUpgradeSlotsTakeTheirEffectsOnceAgain)
{
    ZVUnitClassUpgrade* soldier = mPlayer->GetUnitClassUpgrade(50);
    ZVUnitClassUpgrade* alone = mPlayer->GetUnitClassUpgrade(52);
    // As a load leaves them: every stored slot marked negative.
    soldier->mUpgradeSlots = {-10177, -kzvEmptyTechSlot};
    alone->mUpgradeSlots = {9407, kzvEmptyTechSlot}; // applied already (its flag was cleared by hand)
    mPlayer->ReapplyUnitClassUpgrades();
    EXPECT_EQ(soldier->mUpgradeSlots, (std::vector<int32_t>{10177, kzvEmptyTechSlot}));
    EXPECT_EQ(soldier->mSlotFlag10177, 1);
    EXPECT_EQ(alone->mSlotFlag9407, 0);
    // A second pass finds nothing marked.
    soldier->mSlotFlag10177 = 0;
    mPlayer->ReapplyUnitClassUpgrades();
    EXPECT_EQ(soldier->mSlotFlag10177, 0);
}

// Resources around the player's units on a small map.
class ResourceReveal : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        mWorldMap = mMap.get();
        gWorld.SetMap(mMap.release()); // the world's now: it goes last
        // The world's player, so that its units are found by id.
        ASSERT_TRUE(gWorld.SetPlayerCount(2));
        mPlayer = new ZVPlayer(UWideString("Scout"), 1);
        gWorld.SetPlayer(1, mPlayer);
        mScout = MakeClass(20, 5);
        mTree = MakeClass(21, 1);
    }
    void TearDown() override
    {
        mPlayer->AddPendingUnits(false, true);
        for (RTSUnit* u = mPlayer->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            mPlayer->QueueUnitRemoval(*u, false);
        mPlayer->RemoveQueuedUnits();
        gWorld.SetPlayer(1, nullptr);
        gWorld.SetPlayerCount(0);
        CombatFixture::TearDown();
        gWorld.SetMap(nullptr);
    }
    ZVComplexUnit* Own(float x, float y)
    {
        ZVComplexUnit* u = Make(mScout, x, y, 0);
        mPlayer->AddUnit(*u, false);
        return u;
    }
    ZVComplexUnit* Resource(ZVUnitClass* c, float x, float y)
    {
        ZVComplexUnit* u = Make(c, x, y, 1);
        u->mResourceType = 1;
        return u;
    }
    uint32_t Explored() const { return mPlayer->mStatistics.GetStatistic(24); }
    uint16_t Sight(const ZVComplexUnit* u) const { return u->GetTile()->GetVisibilityCount(RTSPlayerSlot(mPlayer)); }
    ZVPlayer* mPlayer = nullptr; // the world's
    ZVUnitClass* mScout = nullptr;
    ZVUnitClass* mTree = nullptr;
    ZVMap* mWorldMap = nullptr;
};

TEST_F(ResourceReveal, TilesHoldingResourcesAreExploredAndSightEndsAsItBegan)
{
    Own(0.0f, 0.0f);
    ZVComplexUnit* nearTree = Resource(mTree, 3.0f, 0.0f);
    ZVComplexUnit* farTree = Resource(mTree, 9.0f, 0.0f);
    ZVComplexUnit* hidden = Resource(MakeClass(22, 6), 0.0f, 3.0f);  // a citizen carrying wood
    ZVComplexUnit* store = Resource(MakeClass(23, 2), -3.0f, 0.0f); // a building
    ZVComplexUnit* bare = Make(mTree, 0.0f, -3.0f, 1);               // holds no resource
    ASSERT_NE(nearTree->GetTile(), nullptr);

    mPlayer->RevealResourcesAround(0, 5.0f, 20);
    EXPECT_EQ(Explored(), 1u) << "only the near tree's tile";
    EXPECT_EQ(Sight(nearTree), 1) << "explored, not seen";
    for (const ZVComplexUnit* u : {farTree, hidden, store, bare}) EXPECT_EQ(Sight(u), 0) << u->GetID();

    // A tile in sight stays as much in sight; two scouts 3 tiles apart both
    // reach the near tree, and the second reaches the far one.
    nearTree->GetTile()->SetVisibilityCount(3, mPlayer);
    Own(6.0f, 0.0f);
    mPlayer->RevealResourcesAround(0, 5.0f, 20);
    EXPECT_EQ(Sight(nearTree), 3);
    EXPECT_EQ(Sight(farTree), 1);
    EXPECT_EQ(Explored(), 2u);
    // A class nobody has, a unit id that names no unit and a unit set
    // beyond the sets reveal nothing.
    mPlayer->RevealResourcesAround(0, 9.0f, 77);
    mPlayer->RevealResourcesAround(1, 9.0f, 12345);
    mPlayer->RevealResourcesAroundUnitSet(9.0f, 100000);
    EXPECT_EQ(Sight(hidden), 0);
    EXPECT_EQ(Explored(), 2u);
}

// The resource finder's power: a grant shows the resources around the
// finder set's units as far as the power's radius; a save or load, another
// power or a power the table lacks shows nothing.
class FinderClasses : public ZVUnitSetClassTable {
public:
    bool HasClass(uint32_t c) const override { return c == 20 || c == 21; }
    uint32_t GetUnitType(uint32_t) const override { return 1; }
    bool GetSetBit(uint32_t, uint32_t) const override { return false; }
};

TEST_F(ResourceReveal, GrantingTheResourceFinderShowsResourcesAroundTheFinderSet)
{
    FinderClasses classes;
    std::vector<ZVTableRecord> sets(258, ZVTableRecord(ZVFindTableInfo(22)->mLayout));
    sets[257].SetInt(104, 257);
    sets[257].SetInt(168, 20); // the scouts
    ZVGetTable(22)->Assign(sets);
    gUnitSetManager.SetClassTable(&classes);
    ASSERT_EQ(gUnitSetManager.Load(), 0);
    gUnitSetManager.SetBitsReady(false);
    std::vector<ZVTableRecord> powers(46 - 38, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
    powers[45 - 38].SetInt(4, 45);
    powers[45 - 38].SetFloat(36, 5.0f);
    powers[44 - 38].SetInt(4, 44);
    powers[44 - 38].SetFloat(36, 50.0f);
    ZVGetTable(34)->Assign(powers);

    Own(0.0f, 0.0f);
    ZVComplexUnit* nearTree = Resource(mTree, 3.0f, 0.0f);
    ZVComplexUnit* farTree = Resource(mTree, 7.0f, 0.0f);
    mPlayer->AddPendingUnits(false, true);
    {
        ZVWorld::SaveLoadScope saving(gWorld);
        ZVCivPowersManager::ApplyGrantSight(*mPlayer, 45);
    }
    ZVCivPowersManager::ApplyGrantSight(*mPlayer, 44);
    ZVCivPowersManager::ApplyGrantSight(*mPlayer, 46);
    EXPECT_EQ(Explored(), 0u);
    ZVCivPowersManager::ApplyGrantSight(*mPlayer, 45);
    EXPECT_EQ(Explored(), 1u) << "the near tree";
    EXPECT_EQ(Sight(nearTree), 1) << "explored, not seen";
    EXPECT_EQ(Sight(farTree), 0) << "beyond the power's radius";

    gUnitSetManager.Clear();
    gUnitSetManager.SetClassTable(nullptr);
    ZVGetTable(22)->Assign({});
    ZVGetTable(34)->Assign({});
}


// A stance change that involves this machine's player puts that player's
// sight counts on the drawn map (the terrain points' fog counts); one
// between two other players leaves the map as it is.
TEST_F(ResourceReveal, AStanceChangeOfTheLocalPlayerPutsItsSightOnTheDrawnMap)
{
    GETerrainMesh* mesh = mWorldMap->GetTerrainMesh();
    struct Mark {
        uint32_t x, y;
        uint16_t count;
    };
    // Four tiles of the map, each with its own count.
    std::vector<Mark> marks;
    const uint16_t counts[] = {3, 1, 2, 0};
    for (uint32_t y = 0; y < mWorldMap->GetWidth() && marks.size() < 4; ++y)
        for (uint32_t x = 0; x < mWorldMap->GetWidth() && marks.size() < 4; x += 5)
            if (mWorldMap->GetTileAt(x, y) != nullptr && mesh->GetIsValidPoint(x, y))
                marks.push_back({x, y, counts[marks.size()]});
    ASSERT_EQ(marks.size(), 4u);
    for (const Mark& m : marks) {
        mWorldMap->GetTileAt(m.x, m.y)->SetVisibilityCount(m.count, mPlayer);
        mesh->SetVertexReferenceCount(m.x, m.y, m.count == 0 ? 2 : 0);
    }
    ZVPlayer other(UWideString("Other"), 2);
    ZVPlayer third(UWideString("Third"), 3);
    other.SetStance(&third, 2, 0);
    for (const Mark& m : marks) EXPECT_NE(mesh->GetVertexReferenceCount(m.x, m.y), m.count) << "no local player";

    mPlayer->SetLocal(true);
    mPlayer->SetStance(&other, 2, 0);
    for (const Mark& m : marks) EXPECT_EQ(mesh->GetVertexReferenceCount(m.x, m.y), m.count) << m.x << "," << m.y;
    EXPECT_TRUE(mesh->GetUpdateFOW());

    // The other side's change copies the local player's counts too.
    for (const Mark& m : marks) mesh->SetVertexReferenceCount(m.x, m.y, 7);
    other.SetStance(mPlayer, 2, 0);
    for (const Mark& m : marks) EXPECT_EQ(mesh->GetVertexReferenceCount(m.x, m.y), m.count) << m.x << "," << m.y;
    mPlayer->SetLocal(false);
}

} // namespace
