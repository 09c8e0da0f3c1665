// The running game's answers that reach the minimap and the owner's queue
// of state changes, in a headless game on the built data started as the
// program starts one: the local player's shown selection marks its members
// on the minimap and takes the mark back when they leave it; a missile's
// marks leave the minimap when it strikes; and a player's queued state
// changes can be applied at once (the editor's gate).
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <memory>

#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/players/ZVPUnitStateChange.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

constexpr int32_t kVillagerClass = 2;

class HeadlessSeamMarks : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        BeginTwoTownsApart(&mCentre);
        mScreen.SetTextureManager(&mTextures);
        ZVMiniMap::SetFactsSource([](const RTSUnit& unit, const RTSPlayer* local, ZVMiniMapUnitFacts& out) {
            if (!ZVMiniMapDefaultFacts(unit, local, out)) return false;
            out.mInWorldList = true;
            return true;
        });
        mMiniMap = std::make_unique<ZVMiniMap>(&mScreen, nullptr, mPlayer);
        mMiniMap->SetMap(dynamic_cast<ZVMap*>(gWorld.GetMap()));
        mMiniMap->SetBounds({192.0f, 0.0f, 192.0f, 0.0f});
        gMiniMap = mMiniMap.get();
    }
    void TearDown() override
    {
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
        for (size_t i = 0; i < mMiniMap->GetMarkCount(uint32_t(px), uint32_t(py)); ++i) {
            const MMMapUnit* mark = mMiniMap->GetMark(uint32_t(px), uint32_t(py), i);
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
        gMiniMap->UpdateUnitPosition(*villager, krtsOffMap, krtsOffMap, villager->GetTileX(), villager->GetTileY(),
                                     true);
        return villager;
    }

    ZVComplexUnit* mCentre = nullptr;
    GEStubScreen mScreen;
    GETextureManager mTextures;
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
    ASSERT_NE(ownColor, 0xffffffffu);
    ASSERT_NE(mark->GetLayer(), 3u);

    ZVSelectedGroup* selection = mPlayer->GetLocalSelection();
    ASSERT_NE(selection, nullptr);
    selection->AddUnit(own);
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
    selection->AddUnit(own);
    selection->AddUnit(second);
    selection->RemoveAllUnits();
    for (const ZVComplexUnit* u : {own, second}) {
        const MMMapUnit* m = MarkOf(*u);
        ASSERT_NE(m, nullptr);
        EXPECT_NE(m->mColor, 0xffffffffu);
    }
}

TEST_F(HeadlessSeamMarks, AStrikingMissileLeavesTheMinimapAtOnce)
{
    const auto erase = ZVGetMissileServices().mEraseFromMinimap;
    ASSERT_NE(erase, nullptr);
    ZVComplexUnit* villager = MarkedVillager(mPlayer, -6, -6);
    ASSERT_NE(villager, nullptr);
    ASSERT_NE(MarkOf(*villager), nullptr);
    erase(*villager);
    EXPECT_EQ(MarkOf(*villager), nullptr) << "its mark is gone from its tile";
    EXPECT_EQ(villager->GetTileX(), mCentre->GetTileX() - 6) << "the unit itself stays where it is";
}

TEST_F(HeadlessSeamMarks, AnOwnersQueuedStateChangesCanBeAppliedAtOnce)
{
    const auto apply = ZVGetEconomyServices().mApplyQueuedChanges;
    ASSERT_NE(apply, nullptr);
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, mCentre->GetTileX() - 6, mCentre->GetTileY() - 6);
    ASSERT_NE(villager, nullptr);
    RunUntil([] { return false; }, 2);
    mPlayer->ApplyUnitStateChanges();
    const int32_t before = villager->GetStateCode();
    mPlayer->AddUnitStateChange(
        ZVPUnitStateChange(ZVPUnitStateChange::kSetState, villager, int32_t(kzvStateNotifyWaitingCitizen)));
    ASSERT_EQ(mPlayer->mUnitStateChanges.size(), 1u);
    EXPECT_EQ(villager->GetStateCode(), before) << "queued, not yet applied";
    apply(mPlayer);
    EXPECT_TRUE(mPlayer->mUnitStateChanges.empty()) << "applied at once, without a tick";
    apply(nullptr); // no owner: nothing to apply
}

} // namespace
