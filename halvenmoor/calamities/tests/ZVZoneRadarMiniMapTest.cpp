// The radar zone on its owner's minimap: enemy units within the radar's
// range show through the fog while the zone is on the map, and nothing of
// it stays once it leaves the map or goes.

#include <gtest/gtest.h>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "halvenmoor/calamities/tests/ZoneUnitFixture.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorldServices.h"

using namespace zonetest;

namespace {

class RadarMiniMap : public UnitZoneKinds {
protected:
    void SetUp() override
    {
        UnitZoneKinds::SetUp();
        mScreen.SetTextureManager(&mTextures);
        // A colour of its own, told apart from a seen pixel without a mark.
        mOther->SetColor(GEColor(0.9f, 0.2f, 0.1f));
        // The game's facts of the units, as listed in the world.
        ZVMiniMap::SetFactsSource([](const RTSUnit& unit, const RTSPlayer* local, ZVMiniMapUnitFacts& out) {
            if (!ZVMiniMapDefaultFacts(unit, local, out)) return false;
            out.mInWorldList = true;
            return true;
        });
        mMiniMap = std::make_unique<ZVMiniMap>(&mScreen, nullptr, mOwner.get());
        mMiniMap->SetMap(mMap.get());
        mMiniMap->SetBounds({192.0f, 0.0f, 192.0f, 0.0f});
        gMiniMap = mMiniMap.get();
    }
    void TearDown() override
    {
        gMiniMap = nullptr;
        mMiniMap.reset();
        ZVMiniMap::SetFactsSource({});
        UnitZoneKinds::TearDown();
    }
    uint32_t PixelOf(const ZVComplexUnit* u)
    {
        mMiniMap->Flush(true);
        int32_t px = 0, py = 0;
        mMiniMap->TileToPixel(float(u->GetTileX()), float(u->GetTileY()), px, py);
        return mMiniMap->GetPixel(uint32_t(px), uint32_t(py));
    }

    GEStubScreen mScreen;
    GETextureManager mTextures;
    std::unique_ptr<ZVMiniMap> mMiniMap;
};

} // namespace

TEST_F(RadarMiniMap, EnemiesInRangeShowThroughTheFogWhileTheRadarIsOnTheMap)
{
    mStats->mRadarRange = 6.0f;
    ZVComplexUnit* enemy = Place(*mOther, 3, 0);
    const uint32_t fogged = PixelOf(enemy);
    ASSERT_EQ(fogged >> 24, 255u) << "never seen: black";
    ZVComplexUnit* station = Place(*mOwner, 0, 0);
    auto* radar = dynamic_cast<ZVZRadarUnits*>(Carried(station, kzvZoneRadarUnits));
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(PixelOf(enemy), mOther->GetPackedColor()) << "shown through the fog";
    radar->LeaveMap(true, true);
    EXPECT_EQ(PixelOf(enemy), fogged) << "off the map the radar shows nothing";
    radar->ReturnToMap();
    EXPECT_EQ(PixelOf(enemy), mOther->GetPackedColor());
    mMiniMap->RebuildTexture();
    EXPECT_EQ(PixelOf(enemy), mOther->GetPackedColor()) << "a rebuilt minimap draws the circle again";
    radar->ReturnToMap();
    radar->LeaveMap(true, true);
    EXPECT_EQ(PixelOf(enemy), fogged) << "shown twice, one circle";
    radar->ReturnToMap();
    station->RemoveGeneratedZone(radar, true, false, false);
    EXPECT_EQ(PixelOf(enemy), fogged) << "a radar that goes takes its circle";
}

TEST_F(RadarMiniMap, AnotherPlayersRadarShowsNothingOnThisMiniMap)
{
    mStats->mRadarRange = 6.0f;
    ZVComplexUnit* own = Place(*mOwner, 3, 0);
    ZVComplexUnit* enemy = Place(*mOther, 20, 0);
    const uint32_t fogged = PixelOf(enemy);
    ZVComplexUnit* station = Place(*mOther, 0, 0);
    ASSERT_NE(Carried(station, kzvZoneRadarUnits), nullptr);
    Move(enemy, 2.0f, 1.0f);
    EXPECT_EQ(PixelOf(enemy), fogged);
    (void)own;
}

TEST_F(RadarMiniMap, TheCircleFollowsItsCarrierAcrossTheMap)
{
    mStats->mRadarRange = 6.0f;
    ZVComplexUnit* near = Place(*mOther, 3, 0);
    ZVComplexUnit* far = Place(*mOther, 40, 0);
    const uint32_t fogged = PixelOf(far);
    ZVComplexUnit* carrier = Place(*mOwner, 0, 0);
    ASSERT_NE(Carried(carrier, kzvZoneRadarUnits), nullptr);
    ASSERT_EQ(PixelOf(near), mOther->GetPackedColor());
    ASSERT_EQ(PixelOf(far), fogged);
    // Tile by tile, as a walking unit goes, and within a tile.
    for (int32_t x = 1; x <= 37; ++x) Move(carrier, float(x), 0.0f);
    Move(carrier, 37.3f, 0.2f);
    EXPECT_EQ(PixelOf(far), mOther->GetPackedColor()) << "the circle is where its carrier is";
    EXPECT_EQ(PixelOf(near), fogged) << "and no longer where it was";
    // One circle all the way: off the map and back it shows once, and
    // leaving takes it.
    auto* radar = dynamic_cast<ZVZRadarUnits*>(carrier->mZonesGeneratedBy.front());
    ASSERT_NE(radar, nullptr);
    radar->LeaveMap(true, true);
    EXPECT_EQ(PixelOf(far), fogged);
    Move(carrier, 2.0f, 0.0f);
    EXPECT_EQ(PixelOf(near), mOther->GetPackedColor()) << "back on the map at its new place";
    EXPECT_EQ(PixelOf(far), fogged);
}
