// The minimap over an in-memory screen: its geometry, terrain colours, the
// fog of the local player's sight and the unit marks with their rules.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/units/RTSUnit.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "halvenmoor/world/tests/MapFixture.h"

namespace {

// The player callbacks do nothing, so a unit here has no behaviour of its own. What the minimap
// learns about it comes from the fixture's facts, looked up by the unit's address.
class MarkedUnit : public RTSUnit {
public:
    void OnAddedToPlayer() override {}
    void OnRemovedFromPlayer() override {}
};

// Alpha sits in the top eight bits of a packed pixel. The tests read 255 as never seen, 128 as
// explored and 0 as in sight. An opaque mark such as 0xff00ff00 also gives 255, so a pixel check
// for a present mark compares the whole value.
uint32_t Alpha(uint32_t pixel) { return pixel >> 24; }

class MiniMapTest : public maptest::MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        mScreen.SetTextureManager(&mTextures);
        mMap = std::make_unique<ZVMap>(16, 16, 3, maptest::kMeadow);
        mLocal = std::make_unique<ZVPlayer>(UWideString("local"), 1);
        mEnemy = std::make_unique<ZVPlayer>(UWideString("enemy"), 2);
        mEnemy->SetColor(GEColor(1.0f, 0.0f, 0.0f));
        // The source is static and captures this fixture, so TearDown must clear it before the
        // fixture dies. It looks the unit up on every call, so a later change to mFacts takes
        // effect. A unit without an entry returns false and leaves out untouched.
        ZVMiniMap::SetFactsSource([this](const RTSUnit& unit, const RTSPlayer*, ZVMiniMapUnitFacts& out) {
            auto it = mFacts.find(&unit);
            if (it == mFacts.end()) return false;
            out = it->second;
            return true;
        });
        // The minimap gets raw pointers to the screen, the local player and the map, which the
        // fixture owns. No bounds are set yet, so it stays inactive until a test calls Activate or
        // SetBounds.
        mMiniMap = std::make_unique<ZVMiniMap>(&mScreen, nullptr, mLocal.get());
        mMiniMap->SetMap(mMap.get());
    }
    void TearDown() override
    {
        // The minimap goes first, while the units, the facts source and the map it was given still
        // exist.
        mMiniMap.reset();
        for (MarkedUnit* unit : mUnits) unit->ReleaseReference();
        // The source and the fog switch are static and would otherwise carry over into the next
        // test.
        ZVMiniMap::SetFactsSource({});
        ZVMiniMap::sFogDisabled = false;
        mMap.reset();
        MapTest::TearDown();
    }

    void Activate(float side = 64.0f) { mMiniMap->SetBounds({side, 0.0f, side, 0.0f}); }

    // An enemy unit at a tile, visible where the local player sees.
    MarkedUnit& AddUnit(int32_t x, int32_t y, ZVMiniMapUnitFacts facts = {})
    {
        // This only records the unit and its facts. The minimap hears of the unit when a test
        // calls UpdateUnitPosition with the same tile.
        auto* unit = new MarkedUnit();
        mUnits.push_back(unit);
        // Taken after the push, so ids start at 1 and no unit gets 0.
        facts.mId = int32_t(mUnits.size());
        facts.mTileX = x;
        facts.mTileY = y;
        facts.mOnTile = true;
        facts.mInWorldList = true;
        facts.mHitPoints = 10;
        // Owner 0 with colour index 68 is what facts hold when the caller set neither, and such a
        // unit is handed to the enemy, player 2. A caller who wants another owner must change at
        // least one of the two: owner 1 with index 0 is kept as given.
        if (facts.mOwnerIndex == 0 && facts.mColorIndex == 68) {
            facts.mOwnerIndex = 2;
            facts.mColorIndex = 0;
            facts.mOwnerMapColor = mEnemy->GetPackedColor();
            facts.mOwnerDimMapColor = mEnemy->GetPackedShadeColor();
        }
        mFacts[unit] = facts;
        return *unit;
    }

    // The local player's counter on a tile, as the sight code keeps it.
    void SetTileCounter(int32_t x, int32_t y, uint16_t counter)
    {
        // The 1u is the local player's index. GetTileAt gives null for grid positions that have no
        // tile, so x and y must name a real one.
        mMap->GetTileAt((unsigned long)x, (unsigned long)y)->SetVisibilityCount(counter, 1u);
    }

    // The position comes from the minimap's own mapping, so tests name tiles and stay independent
    // of the bounds. Changes are painted by Flush, so flush before reading.
    uint32_t PixelOfTile(int32_t x, int32_t y)
    {
        int32_t px = 0, py = 0;
        mMiniMap->TileToPixel(float(x), float(y), px, py);
        return mMiniMap->GetPixel(uint32_t(px), uint32_t(py));
    }

    GEStubScreen mScreen;
    GETextureManager mTextures;
    std::unique_ptr<ZVMap> mMap;
    std::unique_ptr<ZVPlayer> mLocal, mEnemy;
    // Declared after the screen, textures, map and players, so it is also destroyed before them if
    // TearDown did not get that far.
    std::unique_ptr<ZVMiniMap> mMiniMap;
    std::map<const RTSUnit*, ZVMiniMapUnitFacts> mFacts;
    // Holds the reference each unit was created with; TearDown releases it.
    std::vector<MarkedUnit*> mUnits;
};

TEST_F(MiniMapTest, TerrainTransformationsAreInversesAndSpanTheImage)
{
    const GETransformation& forward = mMiniMap->GetTerrainTransformation();
    const GETransformation& inverse = mMiniMap->GetTerrainInverse();
    // Two opposite corners pin the mapping: tile (2, SizeY) lands on pixel (0, 0) and tile (Width
    // - 3, SizeX) on (127, 127).
    const RTSMiniMapPoint origin = RTSMiniMapApply(forward, 2.0f, float(mMap->GetSizeY()));
    EXPECT_NEAR(origin.x, 0.0f, 1e-3f);
    EXPECT_NEAR(origin.y, 0.0f, 1e-3f);
    const RTSMiniMapPoint far = RTSMiniMapApply(forward, float(mMap->GetWidth()) - 3.0f, float(mMap->GetSizeX()));
    EXPECT_NEAR(far.x, 127.0f, 1e-2f);
    EXPECT_NEAR(far.y, 127.0f, 1e-2f);
    for (const auto& tile : {std::pair{5.0f, 12.0f}, {16.0f, 16.0f}, {20.0f, 9.0f}, {3.5f, 17.25f}}) {
        const RTSMiniMapPoint p = RTSMiniMapApply(forward, tile.first, tile.second);
        const RTSMiniMapPoint back = RTSMiniMapApply(inverse, p.x, p.y);
        EXPECT_NEAR(back.x, tile.first, 1e-3f);
        EXPECT_NEAR(back.y, tile.second, 1e-3f);
        int32_t tx = 0, ty = 0;
        mMiniMap->TerrainPixelToTile(p.x, p.y, tx, ty);
        // The expected tile is the nearest one with halves rounded up: 3.5 becomes 4 and 17.25
        // becomes 17.
        EXPECT_EQ(tx, int32_t(std::floor(tile.first + 0.5f)));
        EXPECT_EQ(ty, int32_t(std::floor(tile.second + 0.5f)));
    }
    EXPECT_GE(mMiniMap->GetTilesPerPixelX(), 1u);
    EXPECT_NEAR(gMiniMapDiagonal, 14.0f * 1.4142135f, 1e-4f);
}

TEST_F(MiniMapTest, WorldTextureSideFollowsTheBoundsAndEqualBoundsRebuildNothing)
{
    const struct {
        float extent;
        unsigned long side;
    } cases[] = {{64.0f, 64}, {64.5f, 128}, {128.0f, 128}, {200.0f, 256}};
    // The texture side is the smallest power of two that holds the extent, so 64 stays 64 while
    // 64.5 already needs 128. The used pixel width may be smaller than the side.
    for (const auto& c : cases) {
        mMiniMap->SetBounds({c.extent, 0.0f, c.extent, 0.0f});
        ASSERT_NE(mMiniMap->GetWorldTexture(), nullptr) << c.extent;
        EXPECT_EQ(mMiniMap->GetWorldSurface()->GetWidth(), c.side) << c.extent;
        EXPECT_LE(mMiniMap->GetPixelWidth(), c.side);
    }
    // The last case left the bounds at 200, so the next call repeats them and must not create
    // another surface.
    const unsigned long made = mScreen.createdSurfaces;
    mMiniMap->SetBounds({200.0f, 0.0f, 200.0f, 0.0f});
    EXPECT_EQ(mScreen.createdSurfaces, made);
    // Zero bounds: inactive, every operation a no-op.
    mMiniMap->SetBounds({});
    EXPECT_FALSE(mMiniMap->IsActive());
    mMiniMap->RevealTile(8, 8);
    EXPECT_EQ(mMiniMap->GetRedrawCount(), 0u);
}

TEST_F(MiniMapTest, WaterColourFollowsDepth)
{
    Activate();
    const struct {
        float height;
        std::array<float, 3> color;
    } cases[] = {{-0.306f, {0.165f, 0.957f, 0.914f}},
                 {-3.0f, {0.147f, 0.297f, 0.55f}},
                 {-5.0f, {0.147f, 0.297f, 0.55f}},
                 {-1.653f, {(0.147f + 0.186f) / 2, (0.297f + 0.786f) / 2, (0.55f + 0.95f) / 2}}};
    const GETerrainMesh* mesh = mMap->GetTerrainMesh();
    // From -3 down the colour stays at the deep value. The height -1.653 is halfway between -3 and
    // -0.306, so it expects the mean of the deep colour and (0.186, 0.786, 0.95), for example red
    // 0.1665. The row at -0.306 expects a colour of its own, not that upper end of the blend.
    for (const auto& c : cases) {
        // Every existing vertex gets the same height, so the result does not depend on which pixel
        // is sampled below.
        for (unsigned long y = 0; y < mesh->GetNumberOfPointRows(); ++y)
            for (unsigned long x = 0; x < mesh->GetNumberOfPointRows(); ++x)
                if (GETMVertex* v = mesh->GetVertex(x, y)) v->mZ = c.height;
        const std::array<float, 3> got = mMiniMap->ComputeTerrainColor(64, 64);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[size_t(i)], c.color[size_t(i)], 2e-3f) << c.height;
    }
}

TEST_F(MiniMapTest, FogCountsSightSources)
{
    Activate();
    // Revealing and concealing only queue the pixels, so the flush must come before the read.
    const auto alphaAfterFlush = [&] {
        mMiniMap->Flush(true);
        return Alpha(PixelOfTile(16, 16));
    };
    EXPECT_EQ(alphaAfterFlush(), 255u);
    mMiniMap->RevealTile(16, 16);
    mMiniMap->RevealTile(16, 16);
    EXPECT_EQ(alphaAfterFlush(), 0u);
    mMiniMap->ConcealTile(16, 16);
    EXPECT_EQ(alphaAfterFlush(), 0u) << "one source still sees it";
    mMiniMap->ConcealTile(16, 16);
    EXPECT_EQ(alphaAfterFlush(), 128u) << "explored";
    // Four conceals now stand against two reveals. The count must stop at 0, which is never seen,
    // and not wrap round.
    mMiniMap->ConcealTile(16, 16);
    mMiniMap->ConcealTile(16, 16);
    EXPECT_EQ(alphaAfterFlush(), 255u);
    int32_t px = 0, py = 0;
    mMiniMap->TileToPixel(16.0f, 16.0f, px, py);
    EXPECT_EQ(mMiniMap->GetVisibility(uint32_t(px), uint32_t(py)), 0u);
    EXPECT_FLOAT_EQ(mMiniMap->GetBrightness(uint32_t(px), uint32_t(py)), 0.0f);
}

TEST_F(MiniMapTest, MarksFollowTheirRules)
{
    Activate();
    // Seen enemy: its colour. A stealthed one on a seen pixel: fog.
    SetTileCounter(14, 14, 2);
    SetTileCounter(18, 18, 2);
    MarkedUnit& seen = AddUnit(14, 14);
    ZVMiniMapUnitFacts stealth;
    stealth.mStealthedFromLocal = true;
    MarkedUnit& hidden = AddUnit(18, 18, stealth);
    for (int32_t t : {14, 18}) mMiniMap->RevealTile(t, t);
    // An old position of krtsOffMap means the unit enters the map; the same value as the new
    // position takes it off again.
    mMiniMap->UpdateUnitPosition(seen, krtsOffMap, krtsOffMap, 14, 14, false);
    mMiniMap->UpdateUnitPosition(hidden, krtsOffMap, krtsOffMap, 18, 18, false);
    mMiniMap->Flush(true);
    EXPECT_EQ(PixelOfTile(14, 14), mEnemy->GetPackedColor());
    EXPECT_EQ(PixelOfTile(18, 18), 0u) << "seen ground, no mark";

    // Moving off the map takes the mark away.
    mMiniMap->UpdateUnitPosition(seen, 14, 14, krtsOffMap, krtsOffMap, false);
    mMiniMap->Flush(true);
    // The ground is still in sight, so without the mark the pixel is fully transparent rather than
    // fogged.
    EXPECT_EQ(PixelOfTile(14, 14), 0u);
}

TEST_F(MiniMapTest, RevealCirclesShowEnemiesButNotBuildingsThroughTheFog)
{
    Activate();
    ZVMiniMapUnitFacts enemy;
    enemy.mLocalStanceTowardOwner = true;
    // The building copies the soldier's facts, so the two differ only in the building flag and
    // their tile.
    ZVMiniMapUnitFacts building = enemy;
    building.mIsBuilding = true;
    MarkedUnit& soldier = AddUnit(14, 17, enemy);
    MarkedUnit& tower = AddUnit(19, 19, building);
    ZVMiniMapUnitFacts radar;
    radar.mOwnerIndex = 1;
    radar.mOwnedByLocal = true;
    radar.mColorIndex = 0;
    // The station is never passed to UpdateUnitPosition, so only its circle plays a part here.
    MarkedUnit& station = AddUnit(16, 16, radar);
    mMiniMap->UpdateUnitPosition(soldier, krtsOffMap, krtsOffMap, 14, 17, false);
    mMiniMap->UpdateUnitPosition(tower, krtsOffMap, krtsOffMap, 19, 19, false);
    mMiniMap->Flush(true);
    EXPECT_EQ(Alpha(PixelOfTile(14, 17)), 255u) << "never seen, no circle";
    // Both enemies lie inside the circle: from (16, 16) the soldier is about 2.2 tiles away and
    // the tower about 4.2, against a radius of 6. The tower therefore stays hidden because it is a
    // building, not because of distance.
    mMiniMap->AddRevealCircle(station, 6.0f);
    mMiniMap->Flush(true);
    EXPECT_EQ(PixelOfTile(14, 17), mEnemy->GetPackedColor());
    EXPECT_EQ(Alpha(PixelOfTile(19, 19)), 255u) << "buildings never show in circles";
    mMiniMap->RemoveRevealCircle(station, 6.0f);
    mMiniMap->Flush(true);
    EXPECT_EQ(Alpha(PixelOfTile(14, 17)), 255u);
}

TEST_F(MiniMapTest, TheVisionModesShowTheirUnitsOnGroundNeverSeenAndTakeThemAwayAgain)
{
    Activate();
    ZVMiniMapUnitFacts shown;
    // The flag alone shows nothing; the first check runs with it set and finds fog. The local
    // player must also hold a vision mode.
    shown.mShownByVisionMode = true;
    MarkedUnit& spied = AddUnit(14, 17, shown);
    MarkedUnit& other = AddUnit(19, 19);
    mMiniMap->UpdateUnitPosition(spied, krtsOffMap, krtsOffMap, 14, 17, false);
    mMiniMap->UpdateUnitPosition(other, krtsOffMap, krtsOffMap, 19, 19, false);
    mMiniMap->Flush(true);
    EXPECT_EQ(Alpha(PixelOfTile(14, 17)), 255u) << "no mode holds";
    // The mode switched on redraws the map: the unit it shows is marked,
    // the other stays in the fog.
    mLocal->AddVisionMode(ZVPlayer::kEnemyUnitsVision);
    mMiniMap->Flush(true);
    EXPECT_EQ(PixelOfTile(14, 17), mEnemy->GetPackedColor());
    EXPECT_EQ(Alpha(PixelOfTile(19, 19)), 255u);
    mLocal->RemoveVisionMode(ZVPlayer::kEnemyUnitsVision);
    mMiniMap->Flush(true);
    EXPECT_EQ(Alpha(PixelOfTile(14, 17)), 255u) << "gone with the mode";
}

TEST_F(MiniMapTest, NatureUnitsNeedAColourIndexAboveThirtyOne)
{
    Activate();
    // With the fog off, sight cannot decide whether a mark appears.
    ZVMiniMap::sFogDisabled = true;
    const struct {
        int32_t index;
        bool marked;
    } cases[] = {{31, false}, {32, true}, {68, false}};
    // The units stand at 12, 16 and 20, so an earlier mark does not count on a later unit's tile.
    int32_t x = 12;
    for (const auto& c : cases) {
        ZVMiniMapUnitFacts nature;
        nature.mOwnerIndex = 0;
        nature.mColorIndex = c.index;
        MarkedUnit& unit = AddUnit(x, x, nature);
        mFacts[&unit].mColorIndex = c.index;
        mMiniMap->UpdateUnitPosition(unit, krtsOffMap, krtsOffMap, x, x, false);
        int32_t px = 0, py = 0;
        mMiniMap->TileToPixel(float(x), float(x), px, py);
        // The mark count changes within UpdateUnitPosition, so no flush is needed before reading
        // it.
        EXPECT_EQ(mMiniMap->GetMarkCount(uint32_t(px), uint32_t(py)) > 0, c.marked) << c.index;
        x += 4;
    }
}

TEST_F(MiniMapTest, SelectionPaintsMarksWhiteUntilDeselected)
{
    Activate();
    // No tile is revealed in this test, so the fog would otherwise cover the mark.
    ZVMiniMap::sFogDisabled = true;
    ZVMiniMapUnitFacts own;
    own.mOwnerIndex = 1;
    own.mOwnedByLocal = true;
    own.mColorIndex = 0;
    own.mOwnerMapColor = 0xff00ff00u;
    MarkedUnit& unit = AddUnit(17, 15, own);
    mMiniMap->UpdateUnitPosition(unit, krtsOffMap, krtsOffMap, 17, 15, false);
    mMiniMap->Flush(true);
    EXPECT_EQ(PixelOfTile(17, 15), 0xff00ff00u);
    mMiniMap->SelectUnit(unit);
    mMiniMap->Flush(true);
    EXPECT_EQ(PixelOfTile(17, 15), 0xffffffffu);
    mMiniMap->DeselectUnit(unit);
    mMiniMap->Flush(true);
    EXPECT_EQ(PixelOfTile(17, 15), 0xff00ff00u);
}

TEST_F(MiniMapTest, RebuildTakesTheFogFromTheTiles)
{
    Activate();
    SetTileCounter(13, 17, 1);
    SetTileCounter(19, 15, 3);
    // The counters were set after Activate had built the texture, so the fog must be read from the
    // tiles again. Counter 1 gives explored, 3 gives in sight, and the untouched tile stays
    // unseen.
    mMiniMap->RebuildTexture();
    mMiniMap->Flush(true);
    EXPECT_EQ(Alpha(PixelOfTile(13, 17)), 128u);
    EXPECT_EQ(Alpha(PixelOfTile(19, 15)), 0u);
    EXPECT_EQ(Alpha(PixelOfTile(22, 18)), 255u);
}

TEST_F(MiniMapTest, AStanceChangeRedrawsTheWholeMap)
{
    Activate();
    // The flush clears what Activate left pending, so a later request can only come from a stance
    // change.
    mMiniMap->Flush(true);
    ASSERT_FALSE(mMiniMap->IsRebuildRequested());
    ZVMiniMap* shown = gMiniMap;
    // SetStance reaches the minimap through this global, so the test puts its own there and
    // restores the old pointer at the end. The ASSERT stands before the swap, and the checks after
    // it do not leave the test early.
    gMiniMap = mMiniMap.get();
    mLocal->SetStance(mEnemy.get(), 1, 1); // already the stance: nothing
    EXPECT_FALSE(mMiniMap->IsRebuildRequested());
    mLocal->SetStance(mEnemy.get(), 0, 1);
    EXPECT_TRUE(mMiniMap->IsRebuildRequested());
    // Clears the first request, so the second change has to raise its own.
    mMiniMap->Flush(true);
    mLocal->SetStance(mEnemy.get(), 2, 1);
    EXPECT_TRUE(mMiniMap->IsRebuildRequested());
    gMiniMap = shown;
}

TEST_F(MiniMapTest, TheRedrawQueueNeverOverflows)
{
    Activate(200.0f);
    // Every tile revealed queues its pixels and their neighbours: far more
    // than the queue holds.
    for (int32_t y = 0; y < int32_t(mMap->GetWidth()); ++y)
        for (int32_t x = 0; x < int32_t(mMap->GetWidth()); ++x)
            if (mMap->GetTileAt((unsigned long)x, (unsigned long)y) != nullptr) {
                mMiniMap->RevealTile(x, y);
                ASSERT_LE(mMiniMap->GetRedrawCount(), ZVMiniMap::kRedrawQueueSize);
            }
    mMiniMap->Flush(true);
    // A full queue must not lose redraws: this tile shows as seen although far more pixels were
    // queued than fit.
    EXPECT_EQ(Alpha(PixelOfTile(16, 16)), 0u);
}

TEST_F(MiniMapTest, BattleAndEventFlags)
{
    Activate();
    mMiniMap->AddBattleFlag(16.0f, 16.0f);
    mMiniMap->AddBattleFlag(16.0f, 16.0f);
    // Two flags at the same place share one cell instead of listing it twice.
    ASSERT_EQ(mMiniMap->GetBattleFlagCells().size(), 1u);
    const auto cell = mMiniMap->GetBattleFlagCells()[0];
    EXPECT_EQ(mMiniMap->GetBattleFlag(cell.x, cell.y), 8u);

    int32_t started = 0, removed = 0;
    // The hooks are static and refer to local counters, so they are cleared before the test ends.
    // The start hook numbers its effects from 1, and AddEventFlag returns that number.
    ZVMiniMap::SetEventEffectHooks([&](int32_t, int32_t, uint32_t) { return ++started; },
                                   [&](int32_t) { ++removed; });
    EXPECT_EQ(mMiniMap->AddEventFlag(3, 4, 1), 1);
    EXPECT_EQ(mMiniMap->AddEventFlag(3, 4, 16), 2);
    EXPECT_EQ(mMiniMap->AddEventFlag(3, 4, 0), -1) << "kind 0 has no minimap effect";
    // The result is 3, not 4, which shows that the rejected kind 0 never called the start hook.
    EXPECT_EQ(mMiniMap->AddEventFlag(5, 4, 3), 3);
    EXPECT_TRUE(mMiniMap->RemoveEventFlag(3, 4));
    // Removing a position ends both effects on it, and the flag at (5, 4) remains.
    EXPECT_EQ(removed, 2);
    ASSERT_EQ(mMiniMap->GetEventFlags().size(), 1u);
    EXPECT_FALSE(mMiniMap->RemoveEventFlag(3, 4));
    ZVMiniMap::SetEventEffectHooks({}, {});
}

// The battle marks count their raises per tile, in the order first raised,
// whether the minimap is active or not; a tile off the map and a lower with
// nothing raised change nothing.
TEST_F(MiniMapTest, BattleMarksCountTheirRaisesPerTile)
{
    using Mark = ZVMiniMap::BattleMark;
    EXPECT_TRUE(mMiniMap->GetBattleMarks().empty());
    const int32_t width = int32_t(mMap->GetWidth());
    mMiniMap->RaiseBattleMarks(width - 1, 2);
    mMiniMap->RaiseBattleMarks(1, width - 1);
    mMiniMap->RaiseBattleMarks(width - 1, 2);
    // One step outside the grid on either side, and one far outside.
    for (const auto& [x, y] : {std::pair{-1, 3}, std::pair{3, -10000}, std::pair{width, 3}, std::pair{3, width}})
        mMiniMap->RaiseBattleMarks(x, y);
    mMiniMap->LowerBattleMarks(3, 3);
    EXPECT_EQ(mMiniMap->GetBattleMarks(), (std::vector<Mark>{{width - 1, 2, 2}, {1, width - 1, 1}}));
    mMiniMap->LowerBattleMarks(width - 1, 2);
    mMiniMap->LowerBattleMarks(1, width - 1);
    // The mark was already gone after the previous call, so this lower must do nothing.
    mMiniMap->LowerBattleMarks(1, width - 1);
    EXPECT_EQ(mMiniMap->GetBattleMarks(), (std::vector<Mark>{{width - 1, 2, 1}}));
    Activate();
    EXPECT_EQ(mMiniMap->GetBattleMarks(), (std::vector<Mark>{{width - 1, 2, 1}})) << "kept across new bounds";
    // The last lower brings the count to 0, which drops the entry instead of keeping it with a
    // zero.
    mMiniMap->LowerBattleMarks(width - 1, 2);
    EXPECT_TRUE(mMiniMap->GetBattleMarks().empty());
}

} // namespace
