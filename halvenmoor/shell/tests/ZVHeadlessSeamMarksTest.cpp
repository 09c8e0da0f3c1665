// The running game's answers to the simulation's questions, in a headless
// game on the built data started as the program starts one: the local
// player's shown selection marks its members on the minimap and takes the
// marks back when they leave it; a striking missile's marks leave the
// minimap; the auto-cast handlers judge their candidates' owners, the
// caster's behaviour record and the world's entries; a citizen's building
// site passes the full tile test; the local player hears only the tiles it
// sees; and what the players' units use stays loaded while a load replaces
// the game.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <memory>

#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/orders/ZVAutoCastHandler.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUUBallistics.h"
#include "halvenmoor/shell/ZVPlayWiringEffects.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

constexpr int32_t kVillagerClass = 2;

// Adds a real minimap on a stub screen to the two-town game and makes it the global one, so that
// the game's own hooks draw their marks where the tests can read them.
class HeadlessSeamMarks : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        BeginTwoTownsApart(&mCentre);
        mScreen.SetTextureManager(&mTextures);
        // The default facts decide whether a unit is shown at all; for those that are, the source
        // also says that they are in the world's list.
        ZVMiniMap::SetFactsSource([](const RTSUnit& unit, const RTSPlayer* local, ZVMiniMapUnitFacts& out) {
            if (!ZVMiniMapDefaultFacts(unit, local, out)) return false;
            out.mInWorldList = true;
            return true;
        });
        mMiniMap = std::make_unique<ZVMiniMap>(&mScreen, nullptr, mPlayer);
        // The map has to be set before the tests turn tiles into pixels and ask for marks.
        mMiniMap->SetMap(dynamic_cast<ZVMap*>(gWorld.GetMap()));
        mMiniMap->SetBounds({192.0f, 0.0f, 192.0f, 0.0f});
        gMiniMap = mMiniMap.get();
    }
    void TearDown() override
    {
        // The global is cleared before the minimap is destroyed, so that nothing in the ending
        // game reaches a dead one. The facts source is static and would otherwise stay for the
        // next test.
        gMiniMap = nullptr;
        mMiniMap.reset();
        ZVMiniMap::SetFactsSource({});
        HeadlessSampleGame::TearDown();
    }
    // The unit's own live mark at its tile's pixel, or null.
    const MMMapUnit* MarkOf(const ZVComplexUnit& unit) const
    {
        int32_t px = 0, py = 0;
        mMiniMap->TileToPixel(float(unit.GetTileX()), float(unit.GetTileY()), px, py);
        // Several tiles can fall on one pixel and one pixel can hold several marks, so the unit is
        // looked for among all of them.
        for (size_t i = 0; i < mMiniMap->GetMarkCount(uint32_t(px), uint32_t(py)); ++i) {
            const MMMapUnit* mark = mMiniMap->GetMark(uint32_t(px), uint32_t(py), i);
            // A remembered image of the unit may lie on the same pixel and does not count as its
            // live mark.
            if (mark != nullptr && mark->mUnit == &unit && (mark->mFlags & ZVMiniMap::kFlagRemembered) == 0)
                return mark;
        }
        return nullptr;
    }
    // A villager placed after the minimap was made, so that it has a mark.
    ZVComplexUnit* MarkedVillager(ZVPlayer* owner, int32_t dx, int32_t dy)
    {
        ZVComplexUnit* villager = Place(owner, kVillagerClass, mCentre->GetTileX() + dx, mCentre->GetTileY() + dy);
        if (villager == nullptr) return nullptr;
        // The old position is off the map, so the unit counts as just arrived and there is no
        // earlier mark to move.
        gMiniMap->UpdateUnitPosition(*villager, krtsOffMap, krtsOffMap, villager->GetTileX(), villager->GetTileY(),
                                     true);
        return villager;
    }

    ZVComplexUnit* mCentre = nullptr;
    GEStubScreen mScreen;
    GETextureManager mTextures;
    // Made with the address of the screen, so it must go before the screen does. TearDown resets
    // it, and the order of the members gives the same.
    std::unique_ptr<ZVMiniMap> mMiniMap;
};

TEST_F(HeadlessSeamMarks, TheShownSelectionMarksItsMembersOnTheMinimapAndTakesTheMarkBack)
{
    ASSERT_TRUE(mPlayer->IsLocalPlayer());
    ZVComplexUnit* own = MarkedVillager(mPlayer, -6, -6);
    ASSERT_NE(own, nullptr);
    const MMMapUnit* mark = MarkOf(*own);
    ASSERT_NE(mark, nullptr) << "the villager has a mark of its own";
    const uint32_t ownColor = mark->mColor;
    // The colour must not be white to begin with, nor the layer 3, or the change made by the
    // selection could not be seen.
    ASSERT_NE(ownColor, 0xffffffffu);
    ASSERT_NE(mark->GetLayer(), 3u);

    ZVSelectedGroup* selection = mPlayer->GetLocalSelection();
    ASSERT_NE(selection, nullptr);
    selection->AddUnit(own);
    // The mark is looked up again after each change, because an update may replace it and leave
    // the old pointer stale.
    mark = MarkOf(*own);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->mColor, 0xffffffffu) << "a selected member shows white";
    EXPECT_EQ(mark->GetLayer(), 3u) << "on the selection's layer";

    selection->RemoveUnit(own);
    mark = MarkOf(*own);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->mColor, ownColor) << "a member that leaves takes its owner's colour again";
    EXPECT_NE(mark->GetLayer(), 3u);

    // Another player's selection is not shown on this machine: its
    // members' marks stay as they are.
    ZVComplexUnit* other = MarkedVillager(mEnemy, -9, -6);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(mEnemy->GetLocalSelection(), nullptr);
    const MMMapUnit* otherMark = MarkOf(*other);
    // The other player's villager may have no live mark here. The colour is then 0 and is not
    // compared, since the test is about a mark that exists staying the same.
    const uint32_t otherColor = otherMark != nullptr ? otherMark->mColor : 0u;
    mEnemy->GetLocalSelection()->AddUnit(other);
    otherMark = MarkOf(*other);
    if (otherMark != nullptr) {
        EXPECT_EQ(otherMark->mColor, otherColor);
    }
    mEnemy->GetLocalSelection()->RemoveAllUnits();

    // Emptying the shown selection takes every member's mark back.
    ZVComplexUnit* second = MarkedVillager(mPlayer, -6, -9);
    ASSERT_NE(second, nullptr);
    // The first villager joins again together with a second one, so that emptying the selection
    // has more than one mark to give back.
    selection->AddUnit(own);
    selection->AddUnit(second);
    selection->RemoveAllUnits();
    for (const ZVComplexUnit* u : {own, second}) {
        const MMMapUnit* m = MarkOf(*u);
        ASSERT_NE(m, nullptr);
        EXPECT_NE(m->mColor, 0xffffffffu);
    }
}

// The sample data has no missile class: a villager stands in for the unit
// whose marks the missile kinds erase when they strike or fall.
TEST_F(HeadlessSeamMarks, TheMissilesEraseTakesAUnitsMarkOffTheMinimapAndLeavesTheUnitWhereItIs)
{
    const auto erase = ZVGetMissileServices().mEraseFromMinimap;
    ASSERT_NE(erase, nullptr);
    ZVComplexUnit* villager = MarkedVillager(mPlayer, -6, -6);
    ASSERT_NE(villager, nullptr);
    ASSERT_NE(MarkOf(*villager), nullptr);
    erase(*villager);
    // The lookup goes by the unit's present tile, so this shows the mark gone only because the
    // next check finds the unit has not moved.
    EXPECT_EQ(MarkOf(*villager), nullptr) << "its mark is gone from its tile";
    EXPECT_EQ(villager->GetTileX(), mCentre->GetTileX() - 6) << "the unit itself stays where it is";
}

TEST_F(HeadlessSeamMarks, AutoCastCandidatesAreJudgedByTheirOwnersRelationTheCastersBehaviourAndTheWorldsEntry)
{
    const ZVAutoCastServices& services = ZVGetAutoCastServices();
    ASSERT_NE(services.mMatchesRelation, nullptr);
    ASSERT_NE(services.mBehaviourApplies, nullptr);
    ASSERT_NE(services.mHasWorldEntry, nullptr);
    ZVComplexUnit* caster = Place(mPlayer, kVillagerClass, mCentre->GetTileX() - 6, mCentre->GetTileY() - 6);
    ZVComplexUnit* friendUnit = Place(mPlayer, kVillagerClass, mCentre->GetTileX() - 7, mCentre->GetTileY() - 6);
    ZVComplexUnit* foe = Place(mEnemy, kVillagerClass, mCentre->GetTileX() - 8, mCentre->GetTileY() - 6);
    ASSERT_NE(caster, nullptr);
    ASSERT_NE(friendUnit, nullptr);
    ASSERT_NE(foe, nullptr);
    // The relation cases need war in both directions, as it is not said here which side's stance
    // the hook reads.
    ASSERT_NE(mEnemy->GetStance(mPlayer->GetPlayerNumber()), 0) << "the two players are at war";
    ASSERT_NE(mPlayer->GetStance(mEnemy->GetPlayerNumber()), 0);

    ZVCalamityClass calamity(23, 0.0f, 0);
    // The code passed in decides first: 3 asks for enemies even though the class says 0. With code
    // 0 the class's own relation is used, where 1 takes the owner's own units and 3 takes enemies.
    // If both are 0 nothing matches, not even an enemy.
    const struct {
        const char* what;
        int32_t classRelation;
        int32_t code;
        const ZVComplexUnit* unit;
        bool matches;
    } relations[] = {
        {"an enemy asked for as an enemy", 0, 3, foe, true},
        {"one's own asked for as an enemy", 0, 3, friendUnit, false},
        {"the class's relation: its own owner's", 1, 0, friendUnit, true},
        {"the class's relation: its own owner's, of an enemy", 1, 0, foe, false},
        {"the class's relation: enemies", 3, 0, foe, true},
        {"the class's relation: enemies, of one's own", 3, 0, friendUnit, false},
        {"a class without a relation", 0, 0, foe, false},
    };
    for (const auto& c : relations) {
        SCOPED_TRACE(c.what);
        calamity.mTargetRelation = c.classRelation;
        EXPECT_EQ(services.mMatchesRelation(calamity, *caster, *c.unit, c.code), c.matches);
    }

    ZVUnitBehaviorEntry behaviour;
    // The caster's own record is kept and put back below, because the one lent to it is local to
    // this test.
    const ZVUnitBehaviorEntry* own = caster->mBehavior;
    caster->mBehavior = &behaviour;
    const struct {
        const char* what;
        int flag;
        bool applies;
    } behaviours[] = {
        {"a record for every unit", 1, true},
        {"a record for units of the marked classes only", 2, false},
        {"a record for the other units", 3, true},
        {"a record for no unit", 0, false},
    };
    for (const auto& c : behaviours) {
        SCOPED_TRACE(c.what);
        // Cleared in each pass, so that a flag set for an earlier case does not decide a later
        // one.
        behaviour.mFlags = {};
        // The number is the place in the flag array. Case 0 sets nothing, so the record applies to
        // no unit. Place 2 gives false and place 3 true because the villager is not of a marked
        // class.
        if (c.flag != 0) behaviour.mFlags[size_t(c.flag)] = 1;
        EXPECT_EQ(services.mBehaviourApplies(*caster), c.applies);
    }
    // With no record on the unit the hook must fall back on its class. The expected value is
    // worked out from the class, so the check holds whatever the data says.
    caster->mBehavior = nullptr;
    EXPECT_EQ(services.mBehaviourApplies(*caster), caster->GetClass()->mBehaviour.AppliesTo(false))
        << "without its own record the class's applies";
    caster->mBehavior = own;

    EXPECT_FALSE(services.mHasWorldEntry(*foe));
    gWorld.SetRubbleAmount(foe, 40);
    EXPECT_TRUE(services.mHasWorldEntry(*foe)) << "rubble over the unit";
    // An amount of 0 must take the entry away again and not leave an empty one behind.
    gWorld.SetRubbleAmount(foe, 0);
    EXPECT_FALSE(services.mHasWorldEntry(*foe));
}

// A citizen takes a site for a building only where the full tile test lets
// the class stand: on ground its owner has explored, out of the water, off
// a cliff and clear of other buildings' footprints.
TEST_F(HeadlessSeamMarks, ACitizensBuildingSiteIsOneTheFullTileTestLetsTheClassStandOn)
{
    constexpr int32_t kWallClass = 469;
    const auto canPlace = ZVGetCitizenServices().mCanPlaceBuilding;
    ASSERT_NE(canPlace, nullptr);
    ZVMap* map = gWorld.GetGameMap();
    ASSERT_NE(map, nullptr);
    const int32_t cx = mCentre->GetTileX(), cy = mCentre->GetTileY();
    enum class Ground { Open, DeepWater, Cliff, Unexplored, TownCentre };
    const struct {
        const char* what;
        Ground ground;
        bool placeable;
    } cases[] = {
        {"open ground", Ground::Open, true},
        {"deep water", Ground::DeepWater, false},
        {"a cliff", Ground::Cliff, false},
        {"ground never seen", Ground::Unexplored, false},
        {"the far corner of the town centre", Ground::TownCentre, false},
    };
    int32_t row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case moves three tiles further west: cx - 5, cx - 8, cx - 11 and cx - 14. Ground
        // changed for one case therefore does not lie under the next.
        int32_t x = cx - 5 - 3 * row++, y = cy - 6;
        // The last case overrides both coordinates, so the site lies over the centre's own
        // footprint.
        if (c.ground == Ground::TownCentre) x = cx + 3, y = cy + 3;
        // The builder stands one tile east of the site, so that it does not block the site itself.
        ZVComplexUnit* builder = Place(mPlayer, kVillagerClass, x + 1, y);
        ASSERT_NE(builder, nullptr);
        RunUntil([] { return false; }, 2);
        RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
        ASSERT_NE(tile, nullptr);
        // The tile is known to be explored before it is changed, so a refusal comes from the
        // change the case makes and not from darkness.
        ASSERT_GE(tile->GetVisibilityCount(RTSPlayerSlot(mPlayer)), 1) << "the builder sees the tile";
        // The ground is altered after the ticks have run and the hook is asked straight away, so
        // that no later update of sight or terrain comes between.
        if (c.ground == Ground::DeepWater) tile->SetTerrainKind(krtsKindDeepWater, x, y, map);
        if (c.ground == Ground::Cliff) tile->SetTerrainKind(krtsKindCliff, x, y, map);
        if (c.ground == Ground::Unexplored) tile->SetVisibilityCount(0, mPlayer);
        EXPECT_EQ(canPlace(*builder, kWallClass, x, y, 1, 1, true), c.placeable);
    }
}

TEST_F(HeadlessSeamMarks, TheLocalPlayerHearsTheWorldOnlyOnTilesItSeesNow)
{
    ZVInstallLocalSoundSight();
    const ZVLocalSoundView& view = ZVGetLocalSoundView();
    ASSERT_TRUE(view.mTileVisible);
    ZVMap* map = gWorld.GetGameMap();
    ASSERT_NE(map, nullptr);
    // Reads sight straight from the tile, apart from the hook under test. A count of at least 2
    // means seen at this moment; a count of 1 is not enough to hear anything.
    const auto seenNow = [&](int32_t x, int32_t y) {
        const RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
        return tile != nullptr && tile->GetVisibilityCount(gWorld.mLocalPlayer) >= 2;
    };
    // Beside the town centre, and far off in the other town's corner of
    // the map.
    const int32_t nearX = mCentre->GetTileX() - 3, nearY = mCentre->GetTileY() - 3;
    const std::vector<ZVComplexUnit*> theirs = Units(mEnemy, kTownCentreClass);
    ASSERT_FALSE(theirs.empty());
    const int32_t farX = theirs.front()->GetTileX() + 3, farY = theirs.front()->GetTileY() + 3;
    // Both tiles are checked first, so that a hook with a fixed answer cannot pass.
    ASSERT_TRUE(seenNow(nearX, nearY));
    ASSERT_FALSE(seenNow(farX, farY));
    EXPECT_TRUE(view.mTileVisible(nearX, nearY));
    EXPECT_FALSE(view.mTileVisible(farX, farY));
    EXPECT_FALSE(view.mTileVisible(-1, 4)) << "off the map";
    // The value does not fit in 32 bits and its low half is zero. A hook that narrowed it would
    // ask about tile 0, 4, so the range must be tested on the full number.
    EXPECT_FALSE(view.mTileVisible(long(1) << 40, 4)) << "far off the map";
    const bool revealed = gWorld.mGameOptions.mRevealMap;
    // The same far tile that was silent a moment ago must now be heard, so the option alone makes
    // the difference.
    gWorld.mGameOptions.mRevealMap = true;
    EXPECT_TRUE(view.mTileVisible(farX, farY)) << "a revealed map lets every tile be heard";
    gWorld.mGameOptions.mRevealMap = revealed;

    // The installed view is a global, so it is removed here, and both of its parts must be empty
    // afterwards.
    ZVRemoveLocalSoundSight();
    EXPECT_FALSE(view.mTileVisible);
    EXPECT_EQ(view.mViewport, nullptr) << "nothing is heard once the sound is gone";
}

TEST_F(HeadlessSeamMarks, WhatThePlayersUnitsUseStaysLoadedUntilTheLoadThatReplacesTheGameIsOver)
{
    ASSERT_NE(ZVWorld::sPlayerMediaUsage, nullptr);
    const ZVUnitClass* centreClass = mCentre->GetClass();
    ASSERT_NE(centreClass, nullptr);
    const int32_t effect = centreClass->mGraphicEffect;
    ASSERT_GE(effect, 0) << "the town centre's class has a graphic effect";
    // Others may already use the effect, so the checks below count from this value and not from
    // zero.
    const int32_t before = ZVGraphicEffectUses::GetUseCount(size_t(effect));

    ZVMediaUsageList usage;
    gWorld.CollectMediaUsage(usage);
    // The list is indexed by player index, so it must reach at least that far before the entry is
    // read.
    ASSERT_GT(usage.size(), size_t(mPlayer->GetPlayerIndex()));
    const ZVMediaUsage& own = usage[mPlayer->GetPlayerIndex()];
    EXPECT_TRUE(own.mHeld);
    // The player's own entry lists the effect once, while the use count is shared and rises for
    // each player.
    EXPECT_EQ(own.mGraphicEffects.count(effect), 1u);
    // Both players' town centres hold it once each.
    EXPECT_EQ(ZVGraphicEffectUses::GetUseCount(size_t(effect)), before + 2);

    // Giving back empties the list, and that is what makes a second release harmless.
    gWorld.ReleaseMediaUsage(usage);
    EXPECT_TRUE(usage.empty());
    EXPECT_EQ(ZVGraphicEffectUses::GetUseCount(size_t(effect)), before) << "each given back once";
    // Released twice on purpose: with the list empty nothing is given back, so the count stays at
    // its first value and does not fall below it.
    gWorld.ReleaseMediaUsage(usage);
    EXPECT_EQ(ZVGraphicEffectUses::GetUseCount(size_t(effect)), before);
}

} // namespace
