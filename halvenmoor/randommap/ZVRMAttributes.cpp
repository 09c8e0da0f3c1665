/*
 * Pins the memory layout of the attribute record at compile time and prepares the record for a
 * generation attempt. Seeding restarts both random generators, from which the script's random
 * values are later drawn. Grid allocation turns the mesh size into a grid size, replaces the
 * record's grids and derives the player and neutral disks from the borders and radii. It reads the
 * initial elevation, borders and radii at that moment, so these must be set beforehand. The
 * remaining functions classify map sizes, join names and write the record's debug text.
 */
#include "halvenmoor/randommap/ZVRMAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <type_traits>

// The generator module is built from the same header; these pin the record's
// shape so that a change to it is a deliberate one. The record holds strings
// and lists, so it is not standard-layout; GCC and Clang still give exact
// offsets for a class without virtual bases.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(std::is_standard_layout_v<ZVRMDisk> && sizeof(ZVRMDisk) == 16);
static_assert(sizeof(ZVRMPlacementLimit) == 16);
// 48 generator bytes, four 4-byte start fields, 4 + 4 + 8 bytes, then the skip byte with 3 bytes
// of filling: 84 in all.
static_assert(sizeof(ZVRMPlayer) == 84);
static_assert(offsetof(ZVRMPlayer, mStartX) == 48 && offsetof(ZVRMPlayer, mStartTileY) == 60);
static_assert(offsetof(ZVRMPlayer, mPlayerIndex) == 68 && offsetof(ZVRMPlayer, mSkip) == 80);
static_assert(sizeof(ZVRMResource) == 16);
static_assert(sizeof(ZVRMInitialUnit) == 24 && offsetof(ZVRMInitialUnit, mWorldUnit) == 20);
static_assert(sizeof(ZVRMWall) == 20);
// One id and 31 elevations of 4 bytes each: 4 + 124 = 128.
static_assert(sizeof(ZVRMTerrain) == 128);
static_assert(sizeof(ZVRMTerrainRegion) == 12);
static_assert(sizeof(ZVRMHerd) == 28);
static_assert(sizeof(ZVRMResourceRing) == 20);
// An 8-byte pointer and two 4-byte dimensions, so this holds only in a 64-bit build.
static_assert(sizeof(ZVRMGrid<float>) == 16);
static_assert(offsetof(ZVRMAttributes, mRandomIntegers) == 16);
// The checks with > guard the order alone, because the sizes of the lists and strings between
// these fields depend on the standard library.
static_assert(offsetof(ZVRMAttributes, mGeneratorGrid1) > offsetof(ZVRMAttributes, mResourcePlacementLimit));
static_assert(offsetof(ZVRMAttributes, mPlayers) > offsetof(ZVRMAttributes, mPointFlags));
static_assert(offsetof(ZVRMAttributes, mResourceRings) > offsetof(ZVRMAttributes, mWaterHerdInstances));
static_assert(offsetof(ZVRMAttributes, mEnvironmentName) > offsetof(ZVRMAttributes, mResourceRings));
static_assert(offsetof(ZVRMAttributes, mMapSizeClass) > offsetof(ZVRMAttributes, mNeutralDisk));
// The scalar block keeps the order and the 4-byte steps of its interface.
static_assert(offsetof(ZVRMAttributes, mMaxIntElevation) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1384 - 1184);
// Distances are taken from the first scalar field, so they hold wherever the block starts. Here
// 1424 - 1184 = 240 bytes, or sixty 4-byte fields; inserting, removing or widening a field before
// this one breaks the build.
static_assert(offsetof(ZVRMAttributes, mResourceTerrainTexture) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1424 - 1184);
static_assert(offsetof(ZVRMAttributes, mDoubleSizeX) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1528 - 1184);
static_assert(offsetof(ZVRMAttributes, mSeed) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1572 - 1184);
static_assert(offsetof(ZVRMAttributes, mMapCharacteristics) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1596 - 1184);
static_assert(offsetof(ZVRMAttributes, mTileDistanceBetweenShallows) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1616 - 1184);
static_assert(offsetof(ZVRMAttributes, mMapTypeStringID) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1688 - 1184);
static_assert(offsetof(ZVRMAttributes, mShallowTerrain) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1692 - 1184);
static_assert(offsetof(ZVRMAttributes, mTeamGrowth) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1696 - 1184);
// The flags take one byte each: the first is at 1696 and the tenth at 1705.
static_assert(offsetof(ZVRMAttributes, mPaintBelowCliffs) - offsetof(ZVRMAttributes, mCoastalToDeeperWaterPercentage) == 1705 - 1184);
#pragma GCC diagnostic pop

// mSeed keeps the number as given. Reseeding with the same number restarts both sequences, so the
// same draws in the same order repeat.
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
    // The last limit is inclusive, unlike the ones above: 106 gives 3, 107 and 160 give 4, 161
    // gives -1. Test for -1 before storing the result in the unsigned mMapSizeClass.
    if (sizeY <= 160) return 4;
    return -1;
}

uint32_t ZVRMGridSize(uint32_t pointsPerSide)
{
    // The comparison is strict, so a mesh of exactly 64 points moves up to 128, while 63 still
    // gets 64.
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

// Resize frees the old cells first, so a further call discards all grid contents and leaves
// pointers or references to old cells dangling.
void ZVRMAllocateGrids(ZVRMAttributes& record, uint32_t pointsPerSide, ZVRMGrid<int32_t>* terrainGrid)
{
    const uint32_t n = ZVRMGridSize(pointsPerSide);
    record.mGridSize = n;
    // A mesh of 200 points gives N = 256 and 257 cells per side. N = 0 has to stay 0 here: adding
    // one would allocate 1 x 1 grids instead of leaving them empty.
    const uint32_t side = n == 0 ? 0 : n + 1;
    record.mOccupiedMap.Resize(side, side, 0);
    record.mAreaMap.Resize(side, side, 0);
    record.mHeightMap.Resize(side, side, record.mInitialElevation);
    record.mGeneratorGrid1.Resize(side, side, 0);
    record.mValidMap.Resize(side, side, 0);
    record.mGeneratorGrid2.Resize(side, side, 0);
    record.mPointFlags.Resize(side, side, 0);
    if (terrainGrid != nullptr) terrainGrid->Resize(side, side, -1);
    for (ZVRMGrid<uint8_t>& grid : record.mPlayerGrids) grid.Resize(side, side, 0);

    const GERectangle& b = record.mBorders;
    float m = 0.0f;
    // The largest border counts by its absolute value, whichever side it is on. Both disks are
    // centred on the mesh, so one wide border shrinks them all round.
    for (float v : {b.GetTop(), b.GetLeft(), b.GetRight(), b.GetBottom()}) m = std::max(m, std::fabs(v));
    const float w = static_cast<float>(pointsPerSide);
    // Example: w = 200 and m = 20 give s = 180 * 0.35355338, about 63.6; a radius setting of 0.5
    // then becomes about 31.8, around the centre (100, 100).
    const float s = (w - m) * 0.35355338f;
    record.mPlayerDisk = {w * 0.5f, w * 0.5f, s * record.mPlayerInnerRadius, s * record.mPlayerOuterRadius};
    record.mNeutralDisk = {w * 0.5f, w * 0.5f, s * record.mNeutralInnerRadius, s * record.mNeutralOuterRadius};
}

std::string RMUDumpZVRMAttributes(const ZVRMAttributes& record)
{
    std::string out = "RMUDumpZVRMAttributes::inAttributes.mEnvironmentName: ";
    out += static_cast<const char*>(record.mEnvironmentName);
    out += "\n";
    // Holds one formatted line at a time; snprintf cuts a longer one. The environment name is
    // appended directly to out, so its length is not bound by this buffer.
    char line[256];
    for (const auto& [name, disk] : {std::pair{"mPlayerDisk", &record.mPlayerDisk}, std::pair{"mNeutralDisk", &record.mNeutralDisk}}) {
        std::snprintf(line, sizeof line, "RMUDumpZVRMAttributes::inAttributes.%s: center:%d  innerRadius:  outerRadius\n", name,
                      static_cast<int>(disk->mCenterX));
        out += line;
    }
    // The names are written by hand beside the fields, so a flag added to the record appears in
    // the dump only once it is entered here.
    const std::pair<const char*, bool> flags[] = {
        {"mTeamGrowth", record.mTeamGrowth},         {"mFilterHeightMap", record.mFilterHeightMap},
        {"mTestingLandDistribution", record.mTestingLandDistribution}, {"mGenerateShallows", record.mGenerateShallows},
        {"mRiverLandFill", record.mRiverLandFill},   {"mTreeFloodFill", record.mTreeFloodFill},
        {"mWaterBecomesNeutral", record.mWaterBecomesNeutral}, {"mPaintBeaches", record.mPaintBeaches},
        {"mPaintAboveCliffs", record.mPaintAboveCliffs}, {"mPaintBelowCliffs", record.mPaintBelowCliffs},
    };
    for (const auto& [name, value] : flags) {
        std::snprintf(line, sizeof line, "RMUDumpZVRMAttributes::inAttributes.%s: %s\n", name, value ? "true" : "false");
        out += line;
    }
    return out;
}
