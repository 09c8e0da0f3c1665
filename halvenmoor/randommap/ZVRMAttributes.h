#pragma once
// The random-map attribute record: what the random-map driver and a map
// generator share during one generation attempt, and what the script checker
// fills from a script exactly as the generator does. The driver seeds it and
// fills the name tables; the script sets most scalar fields (each named after
// the keyword that sets it); the generator and the driver's passes read and
// write the rest.
//
// The record crosses the boundary to the generator module by address. Both
// sides are built from this header, so the field order and types are the
// interface; the 64-bit layout follows from them and is pinned by the
// static_asserts in ZVRMAttributes.cpp.

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/graphics/U2DPolygon.h"
#include "corvane/util/URandom.h"
#include "corvane/util/UWideString.h"

// A two-dimensional array of cells, indexed (a, b) -> cells[first * a + b].
template <typename T>
class ZVRMGrid {
public:
    ZVRMGrid() = default;
    ZVRMGrid(const ZVRMGrid& other) { *this = other; }
    ZVRMGrid& operator=(const ZVRMGrid& other)
    {
        if (this != &other) {
            Resize(other.mFirst, other.mSecond, T{});
            for (uint64_t i = 0; i < uint64_t(mFirst) * mSecond; ++i) mCells[i] = other.mCells[i];
        }
        return *this;
    }
    ~ZVRMGrid() { delete[] mCells; }

    // Frees the old cells, allocates first x second cells set to fill.
    void Resize(uint32_t first, uint32_t second, T fill)
    {
        delete[] mCells;
        mCells = nullptr;
        mFirst = mSecond = 0;
        const uint64_t count = uint64_t(first) * second;
        if (count == 0) return;
        mCells = new T[count];
        for (uint64_t i = 0; i < count; ++i) mCells[i] = fill;
        mFirst = first;
        mSecond = second;
    }

    T& operator()(uint32_t a, uint32_t b) { return mCells[uint64_t(mFirst) * a + b]; }
    const T& operator()(uint32_t a, uint32_t b) const { return mCells[uint64_t(mFirst) * a + b]; }
    uint32_t GetFirstDimension() const { return mFirst; }
    uint32_t GetSecondDimension() const { return mSecond; }
    bool IsEmpty() const { return mCells == nullptr; }

private:
    T* mCells = nullptr;
    uint32_t mFirst = 0;
    uint32_t mSecond = 0;
};

struct ZVRMDisk {
    float mCenterX = 0.0f;
    float mCenterY = 0.0f;
    float mInnerRadius = 0.0f;
    float mOuterRadius = 0.0f;
};

// Resource kinds, as the scripts' constants name them.
enum ZVRMResourceKind : uint32_t {
    kRMResourceStone = 0,
    kRMResourceGold = 1,
    kRMResourceTree = 2,
    kRMResourceBerry = 3,
    kRMResourceAnimal = 4,
    kRMResourceFish = 5,
    kRMResourceSteel = 6,
    kRMResourceKinds = 7,
};

struct ZVRMPlacementLimit {
    int32_t mMinimum = 0;
    int32_t mMaximum = 0;
    int32_t mMinimumSquared = 0;
    int32_t mMaximumSquared = 0;
};

// A player of the attempt, made by the generator. The driver reads the start
// position, the index into its player list and the skip mark.
struct ZVRMPlayer {
    uint8_t mGenerator[48] = {};
    float mStartX = 0.0f;
    float mStartY = 0.0f;
    int32_t mStartTileX = 0;
    int32_t mStartTileY = 0;
    uint32_t mGenerator2 = 0;
    uint32_t mPlayerIndex = 0;
    uint32_t mGenerator3[2] = {};
    uint8_t mSkip = 0;
    uint8_t mGenerator4[3] = {};
};

// A unit class that scripts may name: its blank-free name, its class and its
// footprint (tiles per side, at least 1).
struct ZVRMUnitData {
    UWideString mName;
    uint32_t mUnitClass = 0;
    uint32_t mFootprint = 1;
};

struct ZVRMTeam {
    std::vector<uint32_t> mMembers;
    std::vector<U2DPoint<float>> mPositions;
};

struct ZVRMResource {
    float mX = 0.0f;
    float mY = 0.0f;
    uint32_t mKind = 0;
    uint32_t mVariant = 0; // a forest index for trees, 500 for any forest
};

struct ZVRMCliffInfo {
    UWideString mName;
    uint32_t mIndex = 0;
};

struct ZVRMTerrainInfo {
    UWideString mName;
    uint32_t mIndex = 0;
};

// "PlaceUnit" and its family: a unit placed around a start position.
struct ZVRMInitialUnit {
    float mAngle = 0.0f;  // radians
    float mValue2 = 0.0f; // dx, or the inner radius in a ring
    float mValue3 = 0.0f; // dy, or the outer radius in a ring
    int32_t mUnit = 0;    // position in mUnitData
    uint32_t mExtra = 0;
    bool mWorldUnit = false; // belongs to the neutral player
    bool mInRing = false;    // random position in a ring
    bool mThirdFlag = false; // the two values are map coordinates
    uint8_t mReserved = 0;
};

struct ZVRMWall {
    int32_t mValue2 = 0; // x1, y1, x2, y2: ends relative to the start tile
    int32_t mValue3 = 0;
    int32_t mValue4 = 0;
    int32_t mValue5 = 0;
    int32_t mUnit = 0; // position in mUnitData
};

// A declared terrain: the terrain type for every elevation from -10 to 20.
struct ZVRMTerrain {
    static constexpr int kElevations = 31;
    int32_t mID = 0;
    int32_t mTerrainAtElevation[kElevations] = {};
};

struct ZVRMTerrainRegion {
    float mMinimum = 0.0f;
    float mMaximum = 0.0f;
    int32_t mTerrain = 0; // position in mTerrains
};

struct ZVRMBoundingSphere {
    float mX = 0.0f;
    float mY = 0.0f;
    float mRadius = 0.0f;
};

struct ZVRMForest {
    std::vector<uint32_t> mUnits; // positions in mUnitData: the tree kinds
    int32_t mID = 0;
    int32_t mValue2 = 0; // ground terrain type
};

struct ZVRMHerd {
    int32_t mValue4 = 0;
    int32_t mValue5 = 0;
    int32_t mValue4Squared = 0;
    int32_t mValue5Squared = 0;
    int32_t mID = 0;
    int32_t mValue2 = 0;
    int32_t mValue3 = 0;
};

struct ZVRMHerdInstance {
    uint32_t mHerdID = 0;
    bool mPerPlayer = false;
    bool mRandomHerd = false;
};

struct ZVRMResourceRing {
    int32_t mResource = 0;
    int32_t mMinimum = 0;
    int32_t mMaximum = 0;
    int32_t mValue4Squared = 0;
    int32_t mValue5Squared = 0;
};

struct ZVRMAttributes {
    // Generators: state 1 at construction; the driver seeds both alike.
    URandom mRandom{1};
    URandomIntegers mRandomIntegers{0};
    FSFileSpec mScriptFolder;
    ZVRMPlacementLimit mResourcePlacementLimit[kRMResourceKinds];

    ZVRMGrid<uint8_t> mGeneratorGrid1;
    ZVRMGrid<uint8_t> mGeneratorGrid2;
    ZVRMGrid<float> mHeightMap;
    ZVRMGrid<uint32_t> mAreaMap;
    ZVRMGrid<uint8_t> mOccupiedMap;
    ZVRMGrid<uint8_t> mValidMap;
    ZVRMGrid<uint8_t> mPlayerGrids[16];
    ZVRMGrid<uint8_t> mPointFlags;

    std::vector<ZVRMPlayer> mPlayers;
    std::vector<ZVRMUnitData> mUnitData;
    std::vector<ZVRMTeam> mTeams;
    std::vector<ZVRMResource> mResources;
    std::vector<U2DPoint<int32_t>> mOpenPoints;
    std::vector<U2DPoint<int32_t>> mShallowPoints;
    std::vector<ZVRMCliffInfo> mCliffInfos;
    std::vector<ZVRMTerrainInfo> mTerrainInfos;
    std::vector<ZVRMInitialUnit> mInitialUnits;
    std::vector<ZVRMWall> mWalls;
    std::vector<ZVRMTerrain> mTerrains;
    std::vector<ZVRMTerrainRegion> mTerrainRegions;
    std::vector<std::vector<ZVRMBoundingSphere>> mBoundingSpheres;
    std::vector<std::vector<std::vector<ZVRMBoundingSphere>>> mBoundingSphereSets;
    std::vector<uint32_t> mRandomResourceUnits; // "AvailableAnimals": unit-data positions
    std::vector<ZVRMForest> mForests;
    std::vector<uint32_t> mAvailableForests;
    std::vector<ZVRMHerd> mHerds;
    std::vector<uint32_t> mRandomHerdSet;
    std::vector<ZVRMHerdInstance> mHerdInstances;
    std::vector<ZVRMHerd> mWaterHerds;
    std::vector<uint32_t> mRandomWaterHerdSet;
    std::vector<ZVRMHerdInstance> mWaterHerdInstances;
    std::vector<ZVRMResourceRing> mResourceRings;

    UWideString mEnvironmentName;
    GERectangle mBorders;
    int32_t mStartArea[4] = {}; // top, left, right, bottom offsets
    ZVRMDisk mPlayerDisk;
    ZVRMDisk mNeutralDisk;

    // Set by the driver; scripts read them as $MapSize, $StartEpoch,
    // $PlayerCount and $ClimateType.
    uint32_t mMapSizeClass = 0; // 0..4
    uint32_t mStartEpoch = 0;
    uint32_t mPlayerCount = 0; // players taking part, without the neutral one
    uint32_t mGameOption = 0;  // the game options' word after the ending epoch

    float mCoastalToDeeperWaterPercentage = 0.0f;
    float mConvergentSampleSize = 0.0f;
    float mConvergentThreshold = 0.0f;
    float mElevationScale = 0.0f;
    uint32_t mUnused1200 = 0;
    float mFlatElevation = 0.0f;
    float mForestChaosLevel = 0.0f;
    float mForestFreeRadius = 0.0f;
    float mForestOuterRadiusMultiplier = 0.0f;
    float mInitialElevation = 0.0f;
    float mInnerNeutralFlatChaos = 0.0f;
    float mInnerNeutralLandChaos = 0.0f;
    float mInnerNeutralPercentFlat = 0.0f;
    float mInnerNeutralPercentLand = 0.0f;
    float mInnerNeutralTreePercentage = 0.0f;
    float mLandElevationThreshold = 0.0f;
    float mMaxAngleBetweenTeamMembers = 0.0f;
    float mMaxResourceElevation = 0.0f;
    float mMaxTreeElevation = 0.0f;
    float mNeutralInnerRadius = 0.0f;
    float mNeutralOuterRadius = 0.0f;
    float mOuterNeutralFlatChaos = 0.0f;
    float mOuterNeutralLandChaos = 0.0f;
    float mOuterNeutralPercentFlat = 0.0f;
    float mOuterNeutralPercentLand = 0.0f;
    float mOuterNeutralTreePercentage = 0.0f;
    float mPercentLand = 0.0f;
    float mPlayerFlatChaos = 0.0f;
    float mPlayerInnerRadius = 0.0f;
    float mPlayerLandChaos = 0.0f;
    float mPlayerOuterRadius = 0.0f;
    float mPlayerPercentFlat = 0.0f;
    float mPlayerTreePercentage = 0.0f;
    float mTerrainChaos = 0.0f;
    float mShallowsElevation = 0.0f;
    float mHeightMapChaos = 0.0f;
    float mHeightMapSmoothness = 0.0f;
    float mLandfillPercentage = 0.0f;
    float mResourceSeperation = 0.0f; // the square of the written distance
    float mPeninsulaKiller = 0.0f;
    float mPathWidthToResources = 0.0f;
    float mTileDistanceBetweenPlayers = 0.0f;
    float mBeachWidth[2] = {};
    float mBeachTransitionWidth[2] = {};
    float mPaintAboveCliffsWidth[2] = {};
    float mPaintBelowCliffsWidth[2] = {};
    int32_t mMaxIntElevation = 0;
    int32_t mMaxIterationsClumpGrowth = 0;
    int32_t mMaximumTreesPerClump = 0;
    int32_t mMinIntElevation = 0;
    int32_t mWaterBorder = 0;
    int32_t mShallowsWidth = 0;
    int32_t mMaxShallowConnectionsPerPlayer = 0;
    int32_t mOuterPushFromMapCenter = 0;
    int32_t mInnerPushFromMapCenter = 0;
    int32_t mMinimumStartPositionToMapEdge = 0;
    int32_t mResourceTerrainTexture[kRMResourceKinds] = {};
    int32_t mResourcePerPlayer[kRMResourceKinds] = {};
    int32_t mResourcePerNeutralLand[kRMResourceKinds] = {};
    int32_t mForestsPerPlayer = 0;
    int32_t mInnerNeutralFlatClumps = 0;
    int32_t mInnerNeutralLandClumps = 0;
    uint32_t mDoubleSizeY = 0;
    uint32_t mGridSize = 0;
    uint32_t mDoubleSizeX = 0; // "PeninsulaKiller" is scaled by its square
    int32_t mMaxClumpsPerForest = 0;
    int32_t mMaxLoopCount = 0;
    int32_t mMaxTreeLoopCount = 0;
    int32_t mNumInnerNeutrals = 0;
    int32_t mNumOuterNeutrals = 0;
    uint32_t mUnused1552 = 0;
    int32_t mOuterNeutralFlatClumps = 0;
    int32_t mOuterNeutralLandClumps = 0;
    int32_t mPlayerFlatClumps = 0;
    int32_t mPlayerLandClumps = 0;
    uint32_t mSeed = 0;
    int32_t mRiverWidth = 0;
    uint32_t mMeshTileCount = 0;
    int32_t mResourceToEdgeDistance = 0;
    int32_t mResourceToWaterDistance = 0;
    int32_t mTreeToEdgeDistance = 0;
    uint32_t mMapCharacteristics = 0; // OR of 1 (island) and 2 (waterless)
    int32_t mCliffTerrain = 0;
    int32_t mClimateType = 0;
    int32_t mWaterInCenterWidth = 0;
    int32_t mLandBorder = 0;
    int32_t mTileDistanceBetweenShallows = 0;
    int32_t mNumTreePathsBetweenPlayers = 0;
    int32_t mTreePathWidth = 0;
    int32_t mTileDistanceBetweenTreePaths = 0;
    int32_t mDefaultTerrain = 0;
    int32_t mBeachTerrain = 0;
    int32_t mBeachTransitionTerrain = 0;
    int32_t mRoadTerrain = 0;
    int32_t mPaintAboveCliffsTerrain = 0;
    int32_t mPaintBelowCliffsTerrain = 0;
    int32_t mNumTreePathsThroughCenter = 0;
    int32_t mMaxRampsPerPlayer = 0;
    int32_t mRampLength = 0;
    int32_t mRampWidth = 0;
    int32_t mRiverLandFillWidth = 0;
    int32_t mUpdateLandWaterSearchRange = 0;
    int32_t mMaxNumLandClumps = 0; // -1: no limit
    int32_t mForestToForestDistance = 0;
    uint32_t mMapTypeStringID = 0;
    int32_t mShallowTerrain = 0;
    bool mTeamGrowth = false;
    bool mFilterHeightMap = false;
    bool mTestingLandDistribution = false;
    bool mGenerateShallows = false;
    bool mRiverLandFill = false;
    bool mTreeFloodFill = false;
    bool mWaterBecomesNeutral = false;
    bool mPaintBeaches = false;
    bool mPaintAboveCliffs = false;
    bool mPaintBelowCliffs = false;
    uint8_t mReserved[2] = {};

    // Seeds both generators alike (0 acts as 1).
    void SeedGenerators(uint32_t seed);
};

// The driver's part of the record after the script was applied, for a
// terrain mesh of pointsPerSide points per side: the grid size N (0 when the
// mesh is 1024 points or more, and then no grid), every grid (N + 1) x
// (N + 1) (the height map at InitialElevation) and the two disks. terrainGrid
// (when given) is the driver's terrain-type grid, filled with -1.
void ZVRMAllocateGrids(ZVRMAttributes& record, uint32_t pointsPerSide, ZVRMGrid<int32_t>* terrainGrid);
// Marks the grid points that are mesh points (hasPoint(x, y) for x, y below
// pointsPerSide); the number of them.
template <typename HasPoint>
uint32_t ZVRMCreateValidMap(ZVRMAttributes& record, uint32_t pointsPerSide, HasPoint hasPoint)
{
    uint32_t count = 0;
    const uint32_t first = record.mValidMap.GetFirstDimension(), second = record.mValidMap.GetSecondDimension();
    for (uint32_t x = 0; x < first; ++x) {
        for (uint32_t y = 0; y < second; ++y) {
            const bool valid = x < pointsPerSide && y < pointsPerSide && hasPoint(x, y);
            record.mValidMap(x, y) = valid ? 1 : 0;
            count += valid ? 1 : 0;
        }
    }
    return count;
}
// The debug dump of a playable attempt: the environment, the disks and the
// ten flags, one line each.
std::string RMUDumpZVRMAttributes(const ZVRMAttributes& record);

// The map size class of a map's y size: below 49 -> 0, 59 -> 1, 77 -> 2,
// 107 -> 3, up to 160 -> 4; -1 above 160.
int ZVRMMapSizeClass(uint32_t sizeY);

// The grid size for a mesh of w points per side: the next power of two above
// w from 64 to 1024; 0 when w is 1024 or more.
uint32_t ZVRMGridSize(uint32_t pointsPerSide);

// A name as scripts write it: the pieces between the delimiters joined
// without separator ("Heavy Tank" -> "HeavyTank"). Empty when nothing is left.
UWideString ZVRMJoinedName(const UWideString& name, const char* delimiters);
