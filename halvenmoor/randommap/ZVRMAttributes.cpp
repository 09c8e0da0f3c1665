#include "halvenmoor/randommap/ZVRMAttributes.h"

#include <cstddef>
#include <type_traits>

// The generator module is built from the same header; these pin the record's
// shape so that a change to it is a deliberate one. The record holds strings
// and lists, so it is not standard-layout; GCC and Clang still give exact
// offsets for a class without virtual bases.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(std::is_standard_layout_v<ZVRMDisk> && sizeof(ZVRMDisk) == 16);
static_assert(sizeof(ZVRMPlacementLimit) == 16);
static_assert(sizeof(ZVRMPlayer) == 84);
static_assert(offsetof(ZVRMPlayer, mStartX) == 48 && offsetof(ZVRMPlayer, mStartTileY) == 60);
static_assert(offsetof(ZVRMPlayer, mPlayerIndex) == 68 && offsetof(ZVRMPlayer, mSkip) == 80);
static_assert(sizeof(ZVRMResource) == 16);
static_assert(sizeof(ZVRMInitialUnit) == 24 && offsetof(ZVRMInitialUnit, mWorldUnit) == 20);
static_assert(sizeof(ZVRMWall) == 20);
static_assert(sizeof(ZVRMTerrain) == 128);
static_assert(sizeof(ZVRMTerrainRegion) == 12);
static_assert(sizeof(ZVRMHerd) == 28);
static_assert(sizeof(ZVRMResourceRing) == 20);
static_assert(sizeof(ZVRMGrid<float>) == 16);
static_assert(offsetof(ZVRMAttributes, mRandomIntegers) == 16);
static_assert(offsetof(ZVRMAttributes, mGeneratorGrid1) > offsetof(ZVRMAttributes, mResourcePlacementLimit));
static_assert(offsetof(ZVRMAttributes, mPlayers) > offsetof(ZVRMAttributes, mPointFlags));
static_assert(offsetof(ZVRMAttributes, mResourceRings) > offsetof(ZVRMAttributes, mWaterHerdInstances));
static_assert(offsetof(ZVRMAttributes, mEnvironmentName) > offsetof(ZVRMAttributes, mResourceRings));
static_assert(offsetof(ZVRMAttributes, mMapSizeClass) > offsetof(ZVRMAttributes, mNeutralDisk));
// The scalar block keeps the order and the 4-byte steps of its interface.
static_assert(offsetof(ZVRMAttributes, mMaxIntElevation) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1384 - 1184);
static_assert(offsetof(ZVRMAttributes, mResourceTerrainTexture) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1424 - 1184);
static_assert(offsetof(ZVRMAttributes, mDoubleSizeX) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1528 - 1184);
static_assert(offsetof(ZVRMAttributes, mSeed) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1572 - 1184);
static_assert(offsetof(ZVRMAttributes, mMapCharacteristics) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1596 - 1184);
static_assert(offsetof(ZVRMAttributes, mTileDistanceBetweenShallows) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1616 - 1184);
static_assert(offsetof(ZVRMAttributes, mMapTypeStringID) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1688 - 1184);
static_assert(offsetof(ZVRMAttributes, mShallowTerrain) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1692 - 1184);
static_assert(offsetof(ZVRMAttributes, mTeamGrowth) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1696 - 1184);
static_assert(offsetof(ZVRMAttributes, mPaintBelowCliffs) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1705 - 1184);
#pragma GCC diagnostic pop

void ZVRMAttributes::SeedGenerators(uint32_t seed)
{
    mSeed = seed;
    mRandom.SetSeed(seed);
    mRandomIntegers.SetSeed(seed);
}

int ZVRMMapSizeClass(uint32_t sizeY)
{
    if (sizeY < 49) return 0;
    if (sizeY < 59) return 1;
    if (sizeY < 77) return 2;
    if (sizeY < 107) return 3;
    if (sizeY <= 160) return 4;
    return -1;
}

uint32_t ZVRMGridSize(uint32_t pointsPerSide)
{
    for (uint32_t n = 64; n <= 1024; n *= 2)
        if (pointsPerSide < n) return n;
    return 0;
}

UWideString ZVRMJoinedName(const UWideString& name, const char* delimiters)
{
    std::vector<UWideString> pieces;
    name.Tokenize(UWideString(delimiters), pieces);
    UWideString joined;
    for (const UWideString& piece : pieces) joined += piece;
    return joined;
}
