/*
 * Creates a random map by running a generator plug-in and applying its results to the game's map.
 * Create looks up the map type and loads its plug-in; Attempt then runs one driver object after
 * another, with a new seed each time, until a map is playable or the attempts run out. Each driver
 * owns one ZVRMAttributes record, which the plug-in's entry points and the driver's own steps
 * share. Prepare has to come before RunGenerators, since it fills the record and makes the grids.
 * The map itself is shared by the attempts, so each one writes over the heights of the one before.
 */
#include "halvenmoor/randommap/ZVRandomMapDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "corvane/error/ESError.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/util/PIMModule.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// The plug-in type of random-map generators ('rmap').
constexpr uint32_t kGeneratorType = 0x726D6170;
constexpr uint32_t kTerrainKindCliff = 9;
// The cliff-terrain table.
constexpr int32_t kCliffTable = 33;
constexpr uint32_t kFlipFlagStringID = 22012;

// The cast cannot check the signature: the type of the member passed as entry has to match the
// function the plug-in exports under that name. entry becomes null when the name is missing.
template <class T>
bool Find(const PIMModule& module, const char* name, T& entry)
{
    entry = reinterpret_cast<T>(module.GetEntry(name));
    return entry != nullptr;
}

} // namespace

// Stops at the first missing entry and leaves the members after it unset, so a Generator is usable
// only after a result of true.
bool ZVRandomMapDriver::Generator::From(const PIMModule& module)
{
    return Find(module, "ZVRMPIMSetRandomMapValues", mSetRandomMapValues) &&
           Find(module, "ZVRMPIMGeneratePlayerPositions", mGeneratePlayerPositions) &&
           Find(module, "ZVRMPIMGenerateNeutralPositions", mGenerateNeutralPositions) &&
           Find(module, "ZVRMPIMCreatePlayerLandWaterMap", mCreatePlayerLandWaterMap) &&
           Find(module, "ZVRMPIMCreateNeutralLandWaterMap", mCreateNeutralLandWaterMap) &&
           Find(module, "ZVRMPIMCreateFlatMap", mCreateFlatMap) && Find(module, "ZVRMPIMCreateHeightMap", mCreateHeightMap) &&
           Find(module, "ZVRMPIMFilterHeightMap", mFilterHeightMap) &&
           Find(module, "ZVRMPIMGenerateRiverLandFill", mGenerateRiverLandFill) &&
           Find(module, "ZVRMPIMGenerateShallows", mGenerateShallows) &&
           Find(module, "ZVRMPIMGenerateRamps", mGenerateRamps) &&
           Find(module, "ZVRMPIMGenerateResources", mGenerateResources) &&
           Find(module, "ZVRMPIMCreateTrees", mCreateTrees);
}

ZVRandomMapDriver::ZVRandomMapDriver(const Generator& generator, const ZVGameOptions& options,
                                     std::vector<RTSPlayer*> players)
    : mGenerator(generator), mOptions(options), mPlayers(std::move(players)), mRecord(new ZVRMAttributes)
{
}

ZVRandomMapDriver::~ZVRandomMapDriver() = default;

// The plug-in must stay loaded as long as the attempts call its functions, so it is unloaded only
// after Attempt has returned. When no plug-in has the wanted name, the result with which the scan
// ended is returned.
long ZVRandomMapDriver::Create(const ZVGameOptions& options, const std::vector<RTSPlayer*>& players,
                               uint32_t localPlayer, const UWideString& typeName, uint32_t seed, ZVMap& map,
                               float cameraPoint[3])
{
    // The name comes from the options, the network or a saved game: one
    // that is not in the list is an error the game start reports.
    size_t typeIndex = ZVRandomMap::GetMapTypeCount();
    ZVRandomMapType type;
    for (size_t i = 0; i < ZVRandomMap::GetMapTypeCount(); ++i) {
        // Letter case does not count here, unlike in ZVRandomMap::FindMapType. After the break
        // type still holds the matching entry, whose generator name is needed for the plug-in
        // search.
        if (ZVRandomMap::GetMapType(i, type) && type.mName.EqualsIgnoreCase(typeName)) {
            typeIndex = i;
            break;
        }
    }
    // typeIndex started at the number of types, so it is still out of range when no name matched.
    if (typeIndex >= ZVRandomMap::GetMapTypeCount()) {
        ESReportMessage("ZVRandomMapDriver::Create: \"%s\" is not a random-map type.\n",
                        static_cast<const char*>(typeName));
        return 3;
    }

    PIMModule::Directory() = ZVRandomMap::GetPluginFolder();
    PIMModule::sType = kGeneratorType;
    PIMModule* module = nullptr;
    bool first = true;
    for (;;) {
        const long result = PIMModule::GetModule(first, module);
        first = false;
        if (result != 0) return result;
        if (module != nullptr && module->GetName().EqualsIgnoreCase(type.mGeneratorName)) break;
        // Plug-ins passed over are unloaded at once; the one that matches leaves the loop still
        // loaded.
        if (module != nullptr) module->Unload();
    }
    Generator generator;
    if (!generator.From(*module)) {
        module->Unload();
        return 3;
    }
    const uint32_t attempts = Attempt(generator, options, players, localPlayer, typeIndex, seed, map, cameraPoint);
    ESReportMessage("!Playable random map created after %d attempts.\n", static_cast<int>(attempts));
    module->Unload();
    return 0;
}

// Runs at least one and at most eleven attempts and returns how many there were.
uint32_t ZVRandomMapDriver::Attempt(const Generator& generator, const ZVGameOptions& options,
                                    const std::vector<RTSPlayer*>& players, uint32_t localPlayer, size_t typeIndex,
                                    uint32_t seed, ZVMap& map, float cameraPoint[3])
{
    uint32_t attempts = 0;
    bool playable = false;
    // localPlayer is this method's own copy. The call renumbers it to the player's place in the
    // shorter list, and Generate needs that new number.
    const std::vector<RTSPlayer*> taking = PlayersTakingAStart(players, localPlayer);
    // Counting the tiles and reading the tables is done once for all attempts. The drivers keep a
    // pointer to setup, so it has to be declared outside the loop and outlive them.
    const ZVRMSetup setup = DescribeGame(map, taking.size(), options);
    do {
        // A new driver brings a new record, so no teams, grids or positions of a failed attempt
        // reach the next one.
        ZVRandomMapDriver driver(generator, options, taking);
        driver.mSetup = &setup;
        driver.Generate(localPlayer, typeIndex, seed, map, cameraPoint);
        playable = driver.IsPlayable();
        if (playable) ESReportMessage("%s", RMUDumpZVRMAttributes(driver.GetAttributes()).c_str());
        // The next seed is drawn from the record's own generator and not from a clock, so the
        // later attempts follow from the earlier ones. It has to be drawn while the driver still
        // exists.
        seed = static_cast<uint32_t>(driver.GetAttributes().mRandomIntegers.Generate(0, 2000000));
        ++attempts;
    } while (!playable && attempts <= 10);
    return attempts;
}

// With the neutral player, A, an observer and B in the list and localPlayer 3, the result is
// neutral, A, B and localPlayer becomes 2. A local player who observes gets 0, which Generate
// takes as having no start. Null entries stay in the list.
std::vector<RTSPlayer*> ZVRandomMapDriver::PlayersTakingAStart(const std::vector<RTSPlayer*>& players,
                                                               uint32_t& localPlayer)
{
    std::vector<RTSPlayer*> taking;
    uint32_t local = 0;
    for (size_t i = 0; i < players.size(); ++i) {
        RTSPlayer* player = players[i];
        // The neutral player stays first whatever it is.
        if (i > 0 && player != nullptr && player->GetIsObserver()) continue;
        // Read before the push, when the size is the place the player is about to get.
        if (i == localPlayer && i > 0) local = static_cast<uint32_t>(taking.size());
        taking.push_back(player);
    }
    localPlayer = local;
    return taking;
}

// The results of the two steps are not passed on; the caller asks IsPlayable afterwards. The
// camera goes to the local player's start, or to the middle of the map when that player has none.
void ZVRandomMapDriver::Generate(uint32_t localPlayer, size_t typeIndex, uint32_t seed, ZVMap& map,
                                 float cameraPoint[3])
{
    Prepare(typeIndex, map, seed);
    RunGenerators();
    // Rounds to the nearest tile: 12.6 gives 13. fabs comes first because converting a negative
    // float to an unsigned number is undefined. A place without a tile counts as elevation 0.
    auto elevation = [&](float x, float y) {
        const RTSTile* tile = map.GetTileAt(static_cast<unsigned long>(std::floor(std::fabs(x) + 0.5f)),
                                            static_cast<unsigned long>(std::floor(std::fabs(y) + 0.5f)));
        return tile != nullptr ? tile->GetElevation() : 0.0f;
    };
    const ZVRMAttributes& record = *mRecord;
    // mPlayers has no entry for the neutral player, so player 1 is at index 0. The test for 0
    // comes first because localPlayer - 1 would wrap.
    if (localPlayer > 0 && localPlayer - 1 < record.mPlayers.size()) {
        const ZVRMPlayer& start = record.mPlayers[localPlayer - 1];
        cameraPoint[0] = start.mStartX;
        cameraPoint[1] = start.mStartY;
        cameraPoint[2] = elevation(start.mStartX, start.mStartY);
    } else {
        const float half = static_cast<float>(map.GetWidth()) * 0.5f;
        cameraPoint[0] = half;
        cameraPoint[1] = half;
        const unsigned long centre = map.GetWidth() / 2;
        const RTSTile* tile = map.GetTileAt(centre, centre);
        cameraPoint[2] = tile != nullptr ? tile->GetElevation() : 0.0f;
    }
}

// Reads what InitializeAttributes needs from the map, the options and the tables. The seed stays 0
// here; Prepare sets it for each attempt.
ZVRMSetup ZVRandomMapDriver::DescribeGame(const ZVMap& map, size_t playerListSize, const ZVGameOptions& options)
{
    ZVRMSetup setup;
    setup.mSizeX = map.GetSizeX();
    setup.mSizeY = map.GetSizeY();
    const GETerrainMesh& mesh = *map.GetTerrainMesh();
    const uint32_t w = map.GetWidth();
    for (uint32_t y = 0; y < w; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (mesh.GetIsValidTile(x, y)) ++setup.mMeshTileCount;
    setup.mPlayerListSize = static_cast<uint32_t>(playerListSize);
    setup.mStartEpoch = static_cast<uint32_t>(options.mStartingEpoch);
    setup.mGameOption = static_cast<uint32_t>(options.mGameVariant);
    for (size_t i = 0; i < ZVUnitObjects::GetCount(); ++i) {
        const ZVTableEntry record = ZVUnitObjects::GetObject(i);
        if (record == nullptr || record->GetByte(kzvObjectRandomMapFlag) == 0) continue;
        const uint32_t unitClass = record->GetUInt(kzvObjectUnitClass);
        const ZVUnitClass* theClass = ZVGetUnitClass(static_cast<int32_t>(unitClass));
        if (theClass == nullptr) continue;
        ZVRMUnitSlot slot;
        slot.mSlot = unitClass;
        // The class's own name goes first; the text of the table entry serves only when the class
        // has none.
        slot.mName = theClass->GetName().GetLength() > 0 ? theClass->GetName()
                                                          : UWideString(record->GetText(0, kzvObjectNameWidth).c_str());
        // The maximum is taken while the size is still signed: a negative size becomes 1, where a
        // cast first would make it a huge number.
        slot.mFootprint = static_cast<uint32_t>(std::max(1, theClass->mTileSize));
        slot.mRandomMap = true;
        setup.mUnits.push_back(slot);
    }
    for (size_t i = 0; i < ZVTerrainTable::GetCount(); ++i) {
        ZVTerrainEntry terrain;
        // i is the terrain's place in the table and goes along with the name, so a terrain that
        // cannot be read leaves a gap and does not shift the later ones.
        if (ZVTerrainTable::GetTerrain(i, terrain))
            setup.mTerrains.emplace_back(UWideString(terrain.mName.c_str()), static_cast<uint32_t>(i));
    }
    // Cliffs go by the cliff entry's own name.
    if (const ZVDatabaseTable* cliffs = ZVGetTable(kCliffTable)) {
        for (size_t i = 0; i < cliffs->GetCount(); ++i) {
            const ZVTableEntry cliff = cliffs->Get(i);
            if (cliff != nullptr)
                setup.mCliffs.emplace_back(UWideString(cliff->GetText(0, kzvCliffNameWidth).c_str()),
                                           static_cast<uint32_t>(i));
        }
    }
    return setup;
}

long ZVRandomMapDriver::Prepare(size_t typeIndex, ZVMap& map, uint32_t seed)
{
    mMap = &map;
    // The attempts of one map share one description of the game.
    ZVRMSetup setup = mSetup != nullptr ? *mSetup : DescribeGame(map, mPlayers.size(), mOptions);
    // The seed goes into this driver's copy; the shared description stays the same for the next
    // attempt.
    setup.mSeed = seed;
    const GETerrainMesh& mesh = *map.GetTerrainMesh();
    const uint32_t w = map.GetWidth();
    ZVRMAttributes& record = *mRecord;
    if (ZVRandomMap::InitializeAttributes(record, setup) != 0) return 3;
    record.mMapTypeStringID = static_cast<uint32_t>(ZVRandomMap::GetMapTypeStringID(typeIndex));
    ZVRandomMapType type;
    ZVRandomMap::GetMapType(typeIndex, type);
    // The script's values have to be in the record before the steps below: BuildTeams, for one,
    // reads the limit mMaxNumLandClumps, which InitializeAttributes does not set.
    const long result = mGenerator.mSetRandomMapValues ? mGenerator.mSetRandomMapValues(&record, type.mName) : 3;
    if (result == 0) {
        ZVRMAllocateGrids(record, w, &mTerrainGrid);
        ZVRMCreateValidMap(record, w, [&](uint32_t x, uint32_t y) { return mesh.GetIsValidPoint(x, y); });
        ZVRandomMap::BuildTeams(record, record.mPlayerCount,
                                [this](uint32_t player, uint32_t other) { return Allied(player, other); });
        // The mark that lets RunGenerators and IsPlayable go on. It is not set when the script
        // failed or the grid size is 0.
        mValuesApplied = record.mGridSize > 0;
    }
    return result;
}

// Asks only for the stance of player towards other; the opposite direction may differ. Both
// arguments are places in mPlayers, but the stance is asked by player number, because leaving out
// observers can make the two differ. An entry that is null, or a first player that is no ZVPlayer,
// is not allied.
bool ZVRandomMapDriver::Allied(uint32_t player, uint32_t other) const
{
    if (player >= mPlayers.size() || other >= mPlayers.size()) return false;
    const auto* first = dynamic_cast<const ZVPlayer*>(mPlayers[player]);
    const RTSPlayer* second = mPlayers[other];
    return first != nullptr && second != nullptr && first->GetStance(second->GetPlayerNumber()) == 0;
}

// A script that does not ask for the filter gets 0, the same as a filter that succeeded.
long ZVRandomMapDriver::FilterHeightMap()
{
    return mRecord->mFilterHeightMap ? mGenerator.mFilterHeightMap(mRecord.get()) : 0;
}

// Runs the plug-in and the driver's own steps in a fixed order: first the record is shaped, then
// its heights go to the map, then the map is judged, painted and filled. 0 is success, 9 an
// attempt that is not playable, and another value comes from a plug-in entry that failed.
long ZVRandomMapDriver::RunGenerators()
{
    // An attempt whose script did not apply has no grids: it makes nothing
    // and counts as not playable.
    if (!mValuesApplied) return 9;
    ZVRMAttributes* record = mRecord.get();
    // The order of this table is the order of the calls. The number beside an entry is the
    // progress posted once it has returned, also when it failed.
    const std::pair<Entry, float> first[] = {
        {mGenerator.mGeneratePlayerPositions, 0.10f}, {mGenerator.mGenerateNeutralPositions, 0.14f},
        {mGenerator.mCreatePlayerLandWaterMap, 0.18f}, {mGenerator.mCreateNeutralLandWaterMap, 0.22f},
        {mGenerator.mCreateFlatMap, 0.26f}, {mGenerator.mCreateHeightMap, 0.30f}};
    for (const auto& [entry, progress] : first) {
        const long result = entry(record);
        Post(progress);
        if (result != 0) return result;
    }
    Post(0.34f);
    long result = FilterHeightMap();
    Post(0.38f);
    if (result != 0) return result;
    SmoothHeightMap();
    // Up to four passes let area numbers spread further than the search range, since land numbered
    // in one pass is a neighbour in the next. A pass that changes nothing ends the loop early.
    if (record->mUpdateLandWaterSearchRange > 0) {
        for (int pass = 0; pass < 4; ++pass)
            if (GrowAreas(record->mUpdateLandWaterSearchRange) == 0) break;
    }
    mGenerator.mGenerateRiverLandFill(record);
    CollectOpenPoints();
    // Either ramps or shallows are enough to call both entries. The heights are then filtered and
    // smoothed a second time, so that the new shapes are evened out too.
    const bool reshape = record->mMaxRampsPerPlayer > 0 ||
                         (record->mGenerateShallows && record->mMaxShallowConnectionsPerPlayer > 0);
    if (reshape) {
        mGenerator.mGenerateShallows(record);
        mGenerator.mGenerateRamps(record);
        FilterHeightMap();
        SmoothHeightMap();
    }
    // Has to be set before PaintCliffs below. A negative number means that the script chose none
    // and the map keeps its own; the default and the road terrain follow the same rule.
    if (record->mCliffTerrain >= 0) mMap->SetCliffTerrain(static_cast<uint32_t>(record->mCliffTerrain));
    // Must come before IsPlayable, which reads the elevations of the tiles and not the height map
    // of the record.
    ApplyHeightMap();
    if (reshape) CollectOpenPoints();
    // Leaves before painting and placing, so an attempt refused here has put no units or resources
    // on the map.
    if (!IsPlayable()) return 9;
    // Ramps set the two lowest bits and shallows the third. Starting from 0, a map with both has
    // 7, and the flip for the one map type makes it 6.
    if (record->mMaxRampsPerPlayer > 0) record->mMapCharacteristics |= 3;
    if (record->mGenerateShallows) record->mMapCharacteristics |= 4;
    if (record->mMapTypeStringID == kFlipFlagStringID) record->mMapCharacteristics ^= 1;
    const long w = static_cast<long>(mMap->GetWidth());
    mMap->PaintCliffs(0, w, 0, w, true);
    if (record->mMaxRampsPerPlayer == 0) RemoveStrayCliffs();
    PaintTiles();
    PaintCliffSurroundings();
    ReserveFootprints();
    result = mGenerator.mGenerateResources(record);
    Post(0.42f);
    if (result != 0) return result;
    result = mGenerator.mCreateTrees(record);
    Post(0.46f);
    if (result != 0) return result;
    mMap->SetMapFlags(record->mMapCharacteristics);
    // A negative climate becomes 0; the cast alone would turn it into a huge setting.
    mMap->SetMapSetting(static_cast<uint32_t>(std::max(0, record->mClimateType)));
    if (record->mDefaultTerrain >= 0) mMap->SetDefaultTerrain(static_cast<uint32_t>(record->mDefaultTerrain));
    mMap->SetEnvironmentName(record->mEnvironmentName);
    if (record->mRoadTerrain >= 0) mMap->SetKind2Terrain(static_cast<uint32_t>(record->mRoadTerrain), false);
    // The start units and resources go before the shores, the decorations
    // last.
    PlaceInitialUnits();
    PlaceResources();
    PaintShores();
    PlaceDecorations();
    return 0;
}

bool ZVRandomMapDriver::IsPlayable() const
{
    // An attempt whose script did not apply made nothing worth playing.
    if (mMap == nullptr || !mValuesApplied) return false;
    return ZVRandomMap::IsPlayable(*mRecord, [this](int32_t x, int32_t y, float& elevation) {
        // Refused before the casts, which would turn -1 into a huge tile number.
        if (x < 0 || y < 0) return false;
        const RTSTile* tile = mMap->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
        if (tile == nullptr) return false;
        elevation = tile->GetElevation();
        return true;
    });
}

bool ZVRandomMapDriver::MeshPointNotTile(uint32_t x, uint32_t y) const
{
    const GETerrainMesh& mesh = *mMap->GetTerrainMesh();
    return mesh.GetIsValidPoint(x, y) && !mesh.GetIsValidTile(x, y);
}

void ZVRandomMapDriver::SmoothHeightMap()
{
    ZVRandomMap::SmoothHeightMap(*mRecord, mMap->GetHeightUnit(),
                                 [this](uint32_t x, uint32_t y) { return MeshPointNotTile(x, y); });
}

// 0 is a cell without an area. From 1 to 1023 the cell is the area number plus 1, and from 1024 on
// it is a wall cell, the number plus 1024: 6 is area 5, and 1029 is area 5 with a wall. Cells 0
// and 1 both give 0, which FindNeighbourArea does not accept as an area.
uint32_t ZVRandomMapDriver::DecodeAreaCell(uint32_t cell, bool& wall)
{
    wall = cell >= 1024;
    if (cell == 0) return 0;
    return wall ? cell - 1024 : cell - 1;
}

// Gives the last area found in the square, walked x then y, and its raw cell, so a copied cell
// keeps the wall mark. number stays 1000 when nothing was found; mixed tells that different areas
// were met.
void ZVRandomMapDriver::FindNeighbourArea(int32_t x, int32_t y, int32_t range, uint32_t& number, uint32_t& cell,
                                          bool& mixed) const
{
    const ZVRMAttributes& record = *mRecord;
    const GETerrainMesh& mesh = *mMap->GetTerrainMesh();
    const uint32_t first = record.mAreaMap.GetFirstDimension(), second = record.mAreaMap.GetSecondDimension();
    number = 1000;
    cell = 0;
    mixed = false;
    // The square is walked only where it meets the grid: the range comes
    // from the script.
    const int64_t a0 = std::max<int64_t>(0, int64_t(x) - range), a1 = std::min<int64_t>(first, int64_t(x) + range);
    // The upper end is not included: y 10 with range 3 covers 7 to 12. Clamping in 64 bits keeps a
    // large range from wrapping.
    const int64_t b0 = std::max<int64_t>(0, int64_t(y) - range), b1 = std::min<int64_t>(second, int64_t(y) + range);
    for (int64_t a = a0; a < a1; ++a) {
        for (int64_t b = b0; b < b1; ++b) {
            if (!mesh.GetIsValidTile(static_cast<unsigned long>(a), static_cast<unsigned long>(b))) continue;
            if (mesh.GetZ(static_cast<unsigned long>(a), static_cast<unsigned long>(b)) < 0.0f) continue;
            const uint32_t value = record.mAreaMap(uint32_t(a), uint32_t(b));
            bool wall = false;
            const uint32_t area = DecodeAreaCell(value, wall);
            if (area < 1 || area > 99) continue;
            if (number != 1000 && number != area) mixed = true;
            number = area;
            cell = value;
        }
    }
}

// Brings the area map into line with the heights: water loses its area, and land without one takes
// the cell of a neighbouring area. Land that already has an area keeps it. The count of changed
// cells tells the caller whether another pass can help.
uint32_t ZVRandomMapDriver::GrowAreas(int32_t range)
{
    ZVRMAttributes& record = *mRecord;
    const GETerrainMesh& mesh = *mMap->GetTerrainMesh();
    // A plug-in may have resized the grids: only points inside all of them.
    const uint32_t first = std::min({record.mAreaMap.GetFirstDimension(), record.mValidMap.GetFirstDimension(),
                                     record.mHeightMap.GetFirstDimension()});
    const uint32_t second = std::min({record.mAreaMap.GetSecondDimension(), record.mValidMap.GetSecondDimension(),
                                      record.mHeightMap.GetSecondDimension()});
    const uint32_t last = std::min(record.mDoubleSizeY + 1, std::min(first, second));
    uint32_t changed = 0;
    for (uint32_t x = 0; x < last; ++x) {
        for (uint32_t y = 0; y < last; ++y) {
            const bool tile = mesh.GetIsValidTile(x, y);
            const bool valid = record.mValidMap(x, y) != 0;
            bool water;
            // A tile under elevation 0 in the mesh is water whatever the record says. Otherwise
            // the record's height decides, for valid points only; a point that is neither a tile
            // nor valid is skipped.
            if (tile && mesh.GetZ(x, y) < 0.0f)
                water = true;
            else if (tile || valid)
                water = valid && record.mHeightMap(x, y) < record.mLandElevationThreshold;
            else
                continue;
            // A reference into the grid: a cell filled here is already seen as a neighbour by the
            // points that follow in the same pass.
            uint32_t& cell = record.mAreaMap(x, y);
            if (water) {
                if (cell != 0) {
                    cell = 0;
                    ++changed;
                }
            } else if (cell == 0) {
                uint32_t number = 0, found = 0;
                bool mixed = false;
                FindNeighbourArea(int32_t(x), int32_t(y), range, number, found, mixed);
                if (number != 1000) {
                    cell = found;
                    ++changed;
                }
            }
        }
    }
    return changed;
}

// Lists the valid points that belong to no area and marks them with flag 8. The list is rebuilt
// each time, so it has to be collected again after a step that may change the area map.
void ZVRandomMapDriver::CollectOpenPoints()
{
    ZVRMAttributes& record = *mRecord;
    record.mOpenPoints.clear();
    const uint32_t n = std::min({record.mGridSize, record.mValidMap.GetFirstDimension(),
                                 record.mValidMap.GetSecondDimension(), record.mAreaMap.GetFirstDimension(),
                                 record.mAreaMap.GetSecondDimension(), record.mPointFlags.GetFirstDimension(),
                                 record.mPointFlags.GetSecondDimension()});
    for (uint32_t x = 0; x < n; ++x) {
        for (uint32_t y = 0; y < n; ++y) {
            if (record.mValidMap(x, y) == 0) continue;
            if (record.mAreaMap(x, y) == 0) {
                record.mOpenPoints.push_back({int32_t(x), int32_t(y)});
                record.mPointFlags(x, y) |= 8;
            } else {
                // Clears only this flag, so a point that has gained an area since the last run
                // loses the mark and keeps its other bits.
                record.mPointFlags(x, y) &= static_cast<uint8_t>(~8u);
            }
        }
    }
}

// Turns normalised heights into elevations. With a minimum of -4, a maximum of 12 and a height
// unit of 0.5, a height of 0.5 gives 4 * 0.5 = 2. With an initial elevation of 2 the threshold t
// is 1, and a scale of 1.5 lifts the result to (2 - 1) * 1.5 + 1 = 2.5.
void ZVRandomMapDriver::ApplyHeightMap()
{
    ZVRMAttributes& record = *mRecord;
    GETerrainMesh& mesh = *mMap->GetTerrainMesh();
    const float unit = mMap->GetHeightUnit();
    const float minimum = static_cast<float>(record.mMinIntElevation);
    const float maximum = static_cast<float>(record.mMaxIntElevation);
    const float range = maximum - minimum;
    const float t = unit * record.mInitialElevation;
    const uint32_t n = std::min({record.mGridSize, record.mHeightMap.GetFirstDimension(),
                                 record.mHeightMap.GetSecondDimension(), mMap->GetWidth()});
    for (uint32_t x = 0; x < n; ++x) {
        for (uint32_t y = 0; y < n; ++y) {
            if (!mesh.GetIsValidPoint(x, y)) continue;
            float e = std::clamp(range * record.mHeightMap(x, y) + minimum, minimum, maximum) * unit;
            // A height that is not a number passes the clamp unchanged, because its comparisons
            // are false; it is set to 0 before it can reach the mesh.
            if (!std::isfinite(e)) e = 0.0f;
            // Comes after the clamp, so a scale above 1 may lift a point over the maximum
            // elevation.
            if (e > t) e = (e - t) * record.mElevationScale + t;
            mesh.SetZ(x, y, e);
        }
    }
    // A walk of its own, because a vertex normal depends on the heights around the point and these
    // must all be set first. The tiles take their elevation from the finished mesh.
    for (uint32_t x = 0; x < n; ++x) {
        for (uint32_t y = 0; y < n; ++y) {
            if (!mesh.GetIsValidPoint(x, y)) continue;
            mesh.ComputeVertexNormal(x, y);
            if (!mesh.GetIsValidTile(x, y)) continue;
            if (RTSTile* tile = mMap->GetTileAt(x, y)) tile->SetElevation(mesh.GetZ(x, y));
        }
    }
    mesh.ComputeTextureSpaceVectors(0, 0, n, n);
}

// True with at most two cliffs among the eight neighbours; the search ends at the third.
// Neighbours off the map count as no cliff. The two lowest rows and columns are answered without
// looking, which also keeps x - 1 and y - 1 from wrapping at 0.
bool ZVRandomMapDriver::HasFewCliffNeighbours(uint32_t x, uint32_t y) const
{
    if (x < 2 || y < 2) return true;
    int cliffs = 0;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx == 0 && dy == 0) continue;
            const RTSTile* tile = mMap->GetTileAt(x + dx, y + dy);
            if (tile != nullptr && tile->GetTerrainKind() == kTerrainKindCliff && ++cliffs > 2) return false;
        }
    }
    return true;
}

// Removes thin cliffs at elevation 0.5 or lower. The tiles change during the walk, so a removed
// cliff no longer counts for those after it. A line one tile wide disappears completely, while in
// a block of two by two tiles away from the low edges each cliff has three neighbours and stays.
void ZVRandomMapDriver::RemoveStrayCliffs()
{
    ZVRMAttributes& record = *mRecord;
    const uint32_t n = std::min({record.mGridSize, record.mPointFlags.GetFirstDimension(),
                                 record.mPointFlags.GetSecondDimension()});
    for (uint32_t x = 0; x < n; ++x) {
        for (uint32_t y = 0; y < n; ++y) {
            RTSTile* tile = mMap->GetTileAt(x, y);
            if (tile == nullptr || tile->GetTerrainKind() != kTerrainKindCliff || tile->GetElevation() > 0.5f) continue;
            if (!HasFewCliffNeighbours(x, y)) continue;
            tile->SetTerrainKind(0, int32_t(x), int32_t(y), mMap);
            // An assignment, not an added bit: the point loses its other flags, among them the 8
            // set by CollectOpenPoints.
            record.mPointFlags(x, y) = 4;
        }
    }
}
