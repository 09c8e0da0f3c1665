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
    // drew. cameraPoint gets the local player's start (the map's centre for
    // 0). 0 when attempts were made; 3 for a type that is not in the list;
    // the plug-in loader's result when no module of its generator exists.
    static long Create(const ZVGameOptions& options, const std::vector<RTSPlayer*>& players, uint32_t localPlayer,
                       const UWideString& typeName, uint32_t seed, ZVMap& map, float cameraPoint[3]);
    // The attempts of Create with a generator already at hand; the number of
    // attempts made.
    static uint32_t Attempt(const Generator& generator, const ZVGameOptions& options,
                            const std::vector<RTSPlayer*>& players, uint32_t localPlayer, size_t typeIndex,
                            uint32_t seed, ZVMap& map, float cameraPoint[3]);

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

    // Progress of the steps, posted to the interface (0 to 1).
    std::function<void(float)> mProgress;

    ZVRMAttributes& GetAttributes() { return *mRecord; }
    const ZVRMAttributes& GetAttributes() const { return *mRecord; }
    ZVRMGrid<int32_t>& GetTerrainGrid() { return mTerrainGrid; }

private:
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
