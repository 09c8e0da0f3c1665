// The displayed selection's area-effect overlay, in a headless game started
// as the program starts one: a selected finished building that generates
// an area effect marks, around every finished building of its class of the
// local player, the tiles within its radius (its area value times the
// effect's radius); a selection without such a building clears the marks.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <cmath>
#include <vector>

#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/world/RTSMap.h"

namespace {

constexpr int32_t kBarracksClass = 27, kVillagerClass = 2;

class HeadlessAreaEffectOverlay : public HeadlessSampleGame {};

TEST_F(HeadlessAreaEffectOverlay, ASelectedBuildingWithAnAreaEffectMarksTheTilesAroundItsKind)
{
    ZVComplexUnit* centre = nullptr;
    BeginTwoTownsApart(&centre);
    ASSERT_NE(centre, nullptr);
    const ZVUnitClass* barracksClass = ZVGetUnitClass(kBarracksClass);
    ASSERT_NE(barracksClass, nullptr);
    ASSERT_EQ(barracksClass->mKind, 2);
    ASSERT_FALSE(barracksClass->IsBuildingOfCategory1());
    const int32_t x = centre->GetTileX(), y = centre->GetTileY();
    ZVComplexUnit* first = Place(mPlayer, kBarracksClass, x + 10, y);
    ZVComplexUnit* second = Place(mPlayer, kBarracksClass, x - 10, y);
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x, y + 8);
    ASSERT_TRUE(first != nullptr && second != nullptr && villager != nullptr);
    ASSERT_TRUE(first->mConstructionComplete != 0 && second->mConstructionComplete != 0);

    // The first barracks generates an area effect of the table's first
    // template with a radius.
    ZVAreaEffectTemplate effect;
    bool found = false;
    for (size_t i = 0; i < ZVAEManager::GetCount() && !found; ++i)
        found = ZVAEManager::GetTemplate(i, effect) && effect.mID > 0 && effect.mRadius > 0.0f;
    ASSERT_TRUE(found) << "the sample's area-effect table has a template with a radius";
    auto* zone = new ZVZoneAreaEffect(1, effect, first, 1, mPlayer->GetPlayerNumber());
    first->AddAreaEffect(zone);

    gWorld.mLocalPlayer = 1;
    ASSERT_EQ(gWorld.GetPlayer(gWorld.mLocalPlayer), mPlayer);
    ZVSelectedGroup* selection = mPlayer->GetLocalSelection();
    ASSERT_NE(selection, nullptr);
    RTSMap* map = gWorld.GetMap();
    ASSERT_NE(map, nullptr);

    selection->RemoveAllUnits();
    selection->AddUnit(villager);
    EXPECT_TRUE(map->GetTileOverlay().empty()) << "a villager marks nothing";

    selection->AddUnit(first);
    const std::vector<RTSOutlineRectangle> marks = map->GetTileOverlay();
    ASSERT_EQ(marks.size(), 2u) << "one mark around each barracks";
    const float r = first->GetStats()->mAreaEffect * effect.mRadius;
    for (const ZVComplexUnit* b : {first, second}) {
        float bx = 0.0f, by = 0.0f;
        b->GetPosition2D(bx, by);
        bool marked = false;
        for (const RTSOutlineRectangle& m : marks)
            marked = marked || (m.mLeft == long(std::floor(bx - r + 0.5f)) && m.mTop == long(std::floor(by - r + 0.5f)) &&
                                m.mRight == long(std::floor(bx + r + 0.5f)) &&
                                m.mBottom == long(std::floor(by + r + 0.5f)));
        EXPECT_TRUE(marked) << "barracks " << b->GetID();
    }

    // Without the building the marks go.
    selection->RemoveUnit(first);
    EXPECT_TRUE(map->GetTileOverlay().empty());

    selection->RemoveAllUnits();
    first->RemoveGeneratedZone(zone, false, false, false);
    zone->Dereference();
}

} // namespace
