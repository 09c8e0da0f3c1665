// The terrain-analysis overlay: the world map's coloured rectangles over the
// choke points (label mode 6) and hills (9), replaced rather than doubled,
// gone with a mode that shows none and with Clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/tests/UnitTerrain.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/tests/MapFixture.h"

using namespace maptest;

namespace {

using P = U2DPoint<long>;
using pathtest::UnitTerrain;

// Lakes with a pass between them, and a plateau (heights) in the bottom
// right corner.
class HillyTerrain : public UnitTerrain {
public:
    explicit HillyTerrain(const UnitTerrain& t) : UnitTerrain(t) {}
    float GetTileHeight(std::uint32_t x, std::uint32_t y) const override { return x >= 14 && y <= 4 ? 9.0f : 0.0f; }
    float GetTileSize() const override { return 4.0f; }
};

HillyTerrain Fixture()
{
    std::vector<std::string> rows(20, std::string(20, '.'));
    for (int r = 2; r <= 8; ++r)
        for (int x = 2; x <= 17; ++x)
            if (x <= 8 || x >= 11) rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(x)] = '~';
    return HillyTerrain(UnitTerrain::FromRows(rows));
}

class ZVAIOverlayTest : public MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        // The world's map from here on: it goes with the world's next one.
        mMap = new ZVMap(20, 20, 2, kMeadow);
        gWorld.SetMap(mMap);
        ZVAIContinentManager::sTerrainLabelMode = [this] { return mMode; };
    }
    void TearDown() override
    {
        ZVAIContinentManager::sTerrainLabelMode = nullptr;
        gWorld.SetMap(nullptr);
        MapTest::TearDown();
    }
    // The map's rectangles as (x, y) tiles.
    std::multiset<std::pair<long, long>> Marked() const
    {
        std::multiset<std::pair<long, long>> tiles;
        for (const RTSColoredRectangle& r : mMap->GetColoredRectangles()) {
            EXPECT_EQ(r.mLeft, r.mRight);
            EXPECT_EQ(r.mTop, r.mBottom);
            EXPECT_FLOAT_EQ(r.mColor[0], 0.98f);
            EXPECT_FLOAT_EQ(r.mColor[1], 1.0f);
            EXPECT_FLOAT_EQ(r.mColor[2], 0.53f);
            EXPECT_FLOAT_EQ(r.mColor[3], 0.3f);
            tiles.insert({r.mLeft, r.mTop});
        }
        return tiles;
    }
    static std::multiset<std::pair<long, long>> TilesOf(const ZVAIArea& a)
    {
        std::vector<P> list;
        a.GetTiles().BuildPointList(list, 1);
        std::multiset<std::pair<long, long>> tiles;
        for (const P& p : list) tiles.insert({p.x, p.y});
        return tiles;
    }

    ZVMap* mMap = nullptr;
    std::uint32_t mMode = 0;
};

TEST_F(ZVAIOverlayTest, ModesMarkTheirRegions)
{
    const HillyTerrain t = Fixture();
    ZVAIContinentManager m;
    m.AnalyzeTerrainOnly(t);
    m.Analyze(t);
    ASSERT_NE(m.GetChokePoint(1), nullptr);
    ASSERT_EQ(m.GetHillCount(), 1u);

    // Mode 6: one rectangle on every choke tile.
    mMode = 6;
    m.BuildTerrainDebugOverlay();
    std::multiset<std::pair<long, long>> chokes;
    for (std::size_t n = 0; n < m.GetChokePointTableSize(); ++n)
        if (const ZVAIChokePoint* c = m.GetChokePoint(static_cast<std::uint32_t>(n)))
            for (const auto& p : TilesOf(*c)) chokes.insert(p);
    EXPECT_EQ(Marked(), chokes);

    // Mode 9: the hill's tiles instead.
    mMode = 9;
    m.BuildTerrainDebugOverlay();
    EXPECT_EQ(Marked(), TilesOf(*m.GetHill(1)));
    // Mode 10 shows none.
    mMode = 10;
    m.BuildTerrainDebugOverlay();
    EXPECT_TRUE(mMap->GetColoredRectangles().empty());
    EXPECT_EQ(m.GetOverlayAreaCount(), 0u);
}

TEST_F(ZVAIOverlayTest, MarksAreReplacedAndClearedWithTheAnalysis)
{
    const HillyTerrain t = Fixture();
    ZVAIContinentManager m;
    m.AnalyzeTerrainOnly(t);
    m.Analyze(t);
    const ZVAIChokePoint* c = m.GetChokePoint(1);
    ASSERT_NE(c, nullptr);
    m.AddAreaOverlay(c, {P(1, 1), P(2, 1)});
    m.AddAreaOverlay(c, {P(1, 1), P(2, 1), P(3, 1)});
    EXPECT_EQ(mMap->GetColoredRectangles().size(), 3u);
    EXPECT_EQ(m.GetAreaOverlayIDs(c).size(), 3u);
    m.RemoveAreaOverlay(c);
    EXPECT_TRUE(mMap->GetColoredRectangles().empty());

    // A new analysis deletes the choke points: their marks go first.
    mMode = 6;
    m.BuildTerrainDebugOverlay();
    ASSERT_FALSE(mMap->GetColoredRectangles().empty());
    m.Analyze(t);
    EXPECT_TRUE(mMap->GetColoredRectangles().empty());
    m.BuildTerrainDebugOverlay();
    ASSERT_FALSE(mMap->GetColoredRectangles().empty());
    m.Clear();
    EXPECT_TRUE(mMap->GetColoredRectangles().empty());
    EXPECT_EQ(m.GetOverlayAreaCount(), 0u);

    // Without a terrain display there is no overlay.
    m.AnalyzeTerrainOnly(t);
    m.Analyze(t);
    ZVAIContinentManager::sTerrainLabelMode = nullptr;
    m.BuildTerrainDebugOverlay();
    EXPECT_TRUE(mMap->GetColoredRectangles().empty());
}

} // namespace

// The map of a running game analysed again: the overlay shown is drawn
// again over the new choke points, once.
TEST_F(ZVAIOverlayTest, TheOverlayShownStaysWhenTheMapIsAnalysedAgain)
{
    const HillyTerrain t = Fixture();
    ZVAIContinentManager m;
    m.AnalyzeTerrainOnly(t);
    m.Analyze(t);
    mMode = 6;
    m.BuildTerrainDebugOverlay();
    const std::multiset<std::pair<long, long>> before = Marked();
    ASSERT_FALSE(before.empty());
    m.AnalyzeAgain(t);
    EXPECT_EQ(Marked(), before);
    EXPECT_EQ(m.GetOverlayAreaCount(), m.GetChokePointTableSize() - 1);
    // Not shown: none drawn after it either.
    mMode = 10;
    m.BuildTerrainDebugOverlay();
    m.AnalyzeAgain(t);
    EXPECT_TRUE(mMap->GetColoredRectangles().empty());
}
