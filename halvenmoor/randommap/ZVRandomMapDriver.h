#pragma once
// Making a random map into a game map: the attempts, one attempt's steps in
// their fixed order (the generator plug-in's entry points and the driver's
// own passes), the playability test, and what is written into the map.
//
// Everything an attempt draws comes from its record's generators, seeded
// with the attempt's seed, so the same seed, type, size and players give the
// same map on every machine of a game.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "halvenmoor/randommap/ZVRandomMap.h"

class PIMModule;
class RTSPlayer;
class U2DFractal;
class ZVGameOptions;
class ZVMap;
class ZVUnit;
class ZVUnitClass;

// What the placement passes need of the players, the unit classes and the
// wall planner; each owner installs its entry. Without them: the substitute
// of a class is its civilisation's class for the player's first define of
// it, a player takes any number of citizens, units are made as full units
// on the map, no class places with jitter and walls plan no pieces.
struct ZVRandomMapUnitServices {
    int32_t (*mSubstitute)(RTSPlayer* player, int32_t classId) = nullptr;
    int32_t (*mCitizenLimit)(RTSPlayer* player) = nullptr;
    ZVUnit* (*mCreateUnit)(RTSPlayer* player, ZVUnitClass& unitClass, float x, float y, float angle) = nullptr;
    bool (*mPlacesWithJitter)(const ZVUnitClass& unitClass) = nullptr;
    // Drops the points of a wall line that the planner would not build on.
    void (*mPruneWallLine)(std::vector<U2DPoint<int32_t>>& points) = nullptr;
    struct WallPiece {
        float mX = 0, mY = 0, mZ = 0, mYaw = 0;
        int32_t mAnimation = 0;
        uint32_t mConnections = 0;
    };
    void (*mPlanWall)(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, RTSPlayer* player,
                      const ZVUnitClass& wallClass, std::vector<WallPiece>& pieces) = nullptr;
};
ZVRandomMapUnitServices& ZVGetRandomMapUnitServices();

class ZVRandomMapDriver {
public:
    using Entry = long (*)(ZVRMAttributes*);
    using ValuesEntry = long (*)(ZVRMAttributes*, const UWideString&);

    // The generator's entry points (a module the map-type list accepted
    // exports all thirteen).
    struct Generator {
        ValuesEntry mSetRandomMapValues = nullptr;
        Entry mGeneratePlayerPositions = nullptr;
        Entry mGenerateNeutralPositions = nullptr;
        Entry mCreatePlayerLandWaterMap = nullptr;
        Entry mCreateNeutralLandWaterMap = nullptr;
        Entry mCreateFlatMap = nullptr;
        Entry mCreateHeightMap = nullptr;
        Entry mFilterHeightMap = nullptr;
        Entry mGenerateRiverLandFill = nullptr;
        Entry mGenerateShallows = nullptr;
        Entry mGenerateRamps = nullptr;
        Entry mGenerateResources = nullptr;
        Entry mCreateTrees = nullptr;

        // The entry points of a loaded module; false when one is missing.
        bool From(const PIMModule& module);
    };

    // players: the game's players, the neutral player first.
    ZVRandomMapDriver(const Generator& generator, const ZVGameOptions& options, std::vector<RTSPlayer*> players);
    ~ZVRandomMapDriver();

    // Makes a map of the named type (letter case aside) into map: attempts
    // until one is playable, at most 11, each with the seed the previous one
    // drew. Only the players who play get a start (an observer only
    // watches): the map is the one the players alone would get. cameraPoint
    // gets the local player's start (the map's centre for 0 or an
    // observer). 0 when attempts were made; 3 for a type that is not in the
    // list; the plug-in loader's result when no module of its generator
    // exists.
    static long Create(const ZVGameOptions& options, const std::vector<RTSPlayer*>& players, uint32_t localPlayer,
                       const UWideString& typeName, uint32_t seed, ZVMap& map, float cameraPoint[3]);
    // The attempts of Create with a generator already at hand; the number of
    // attempts made.
    static uint32_t Attempt(const Generator& generator, const ZVGameOptions& options,
                            const std::vector<RTSPlayer*>& players, uint32_t localPlayer, size_t typeIndex,
                            uint32_t seed, ZVMap& map, float cameraPoint[3]);

    // The players who take a start, the neutral player first, in the order
    // of players: everyone but the observers. localPlayer, an index into
    // players, becomes the index of that player in the list, or 0 when it
    // is an observer or names no player.
    static std::vector<RTSPlayer*> PlayersTakingAStart(const std::vector<RTSPlayer*>& players,
                                                       uint32_t& localPlayer);

    // What the record's set-up reads of the map, the players, the options and
    // the tables (the seed aside).
    static ZVRMSetup DescribeGame(const ZVMap& map, size_t playerListSize, const ZVGameOptions& options);

    // One attempt: prepare, run the steps, find the camera point.
    void Generate(uint32_t localPlayer, size_t typeIndex, uint32_t seed, ZVMap& map, float cameraPoint[3]);
    // The record seeded and named, the script applied; the grids made when
    // it applied. The result of applying the script.
    long Prepare(size_t typeIndex, ZVMap& map, uint32_t seed);
    // 0, the first failing result of a step that stops the attempt, or 9
    // when the map is not playable.
    long RunGenerators();
    bool IsPlayable() const;

    // The driver's passes over the record and the map.
    void SmoothHeightMap();
    // One growth pass of the area numbers over land; the points changed.
    uint32_t GrowAreas(int32_t range);
    // The last point of the 2R square around (x, y) that holds an area
    // number 1..99 on a valid tile at or above 0: its number and cell
    // (number 1000 and cell 0 when none); mixed tells whether two numbers
    // were met.
    void FindNeighbourArea(int32_t x, int32_t y, int32_t range, uint32_t& number, uint32_t& cell, bool& mixed) const;
    // 0 none; 1..1023 area cell - 1; 1024 and more a wall cell (cell - 1024).
    static uint32_t DecodeAreaCell(uint32_t cell, bool& wall);
    void CollectOpenPoints();
    void ApplyHeightMap();
    void RemoveStrayCliffs();
    bool HasFewCliffNeighbours(uint32_t x, uint32_t y) const;

    // Terrain painting.
    //
    // The band of a height in height units: |floor(h) + 10|, at most 30.
    static int32_t GetHeightBand(float h);
    // A cell that already holds a terrain takes -1 when the new one has no
    // decorations; otherwise the cell takes the new terrain.
    void RecordTerrainType(uint32_t x, uint32_t y, int32_t terrain);
    void PaintTiles();
    void PaintCliffSurroundings();
    void PaintShores();
    bool IsNextToCliff(int32_t x, int32_t y);
    bool IsShoreWater(int32_t x, int32_t y) const;

    // Units on the finished map.
    //
    // Before the resources are chosen: the start units' footprints and the
    // walls of every player, cliffs and the mesh's edge are marked occupied.
    void ReserveFootprints();
    // The tiles of a wall line (one tile when the ends are equal) become
    // wall cells and occupied.
    void ReserveWallLine(float fromX, float fromY, float toX, float toY);
    // Every player's start units and walls, then the units placed at map
    // coordinates, for the neutral player.
    void PlaceInitialUnits();
    void PlaceWall(ZVUnitClass& wallClass, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, RTSPlayer* player);
    // The resources and trees the generator listed.
    void PlaceResources();
    // Small objects by terrain (not on the two largest map sizes).
    void PlaceDecorations();
    void PlaceDecorationsAt(int32_t x, int32_t y, int32_t terrain);
    // Every cell of the square x - f .. x + f, y - f .. y + f (clipped to
    // the grid) is valid and not occupied.
    static bool IsFootprintFree(const ZVRMGrid<uint8_t>& valid, const ZVRMGrid<uint8_t>& occupied, int32_t x,
                                int32_t y, int32_t footprint);
    // False only when the four corners of the square around (x, y) at
    // distance r lie inside the grid and are valid.
    static bool TouchesInvalidArea(const ZVRMGrid<uint8_t>& valid, int32_t x, int32_t y, int32_t r);
    // Sets the cells x .. x + f - 1, y .. y + f - 1 that lie in the grid.
    static void MarkFootprint(ZVRMGrid<uint8_t>& grid, int32_t x, int32_t y, int32_t footprint);

    // Progress of the steps, posted to the interface (0 to 1).
    std::function<void(float)> mProgress;

    // The map the passes work on (Prepare sets it).
    void SetMap(ZVMap& map) { mMap = &map; }
    ZVRMAttributes& GetAttributes() { return *mRecord; }
    const ZVRMAttributes& GetAttributes() const { return *mRecord; }
    ZVRMGrid<int32_t>& GetTerrainGrid() { return mTerrainGrid; }

private:
    // A unit made by the placement passes is finished: a full unit is
    // complete and counted; a resource paints its ground.
    void FinishPlacedUnit(ZVUnit* unit);
    // The class that stands for a unit-data entry for the player (0: none).
    int32_t SubstituteOf(RTSPlayer* player, int32_t unitDataIndex) const;
    bool PlaceableTile(int32_t x, int32_t y) const;
    bool Allied(uint32_t player, uint32_t other) const;
    void Post(float progress) const
    {
        if (mProgress) mProgress(progress);
    }
    long FilterHeightMap();
    bool MeshPointNotTile(uint32_t x, uint32_t y) const;
    bool ChooseTerrain(const U2DFractal& fractal, uint32_t x, uint32_t y, float height, int32_t& terrain) const;
    // Paints and records a terrain that exists.
    void Paint(uint32_t x, uint32_t y, int32_t terrain);

    Generator mGenerator;
    const ZVGameOptions& mOptions;
    std::vector<RTSPlayer*> mPlayers;
    std::unique_ptr<ZVRMAttributes> mRecord;
    ZVRMGrid<int32_t> mTerrainGrid;
    ZVMap* mMap = nullptr;
    // The description the attempts share; null: Prepare makes its own.
    const ZVRMSetup* mSetup = nullptr;
    bool mValuesApplied = false;
};
