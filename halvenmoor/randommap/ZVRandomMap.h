#pragma once
// The random-map types the game offers. At start-up the list is built from
// the scripts "*.rmv" of the script folder whose generator line names one of
// the generator plug-ins found in the plug-in folder; the types are sorted
// by display text and followed by the two pseudo-types "Random" and
// "Tourney". Indices into the list are the map-type numbers the game keeps.

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UWideString.h"

class PIMModule;
class UResourceFile;
struct ZVRMAttributes;

struct ZVRandomMapType {
    ZVRandomMapType() = default;
    ZVRandomMapType(const UWideString& name, int32_t stringID, bool selectable = true)
        : mName(name), mStringID(stringID), mSelectable(selectable), mDisplayName(name), mHelpText(name)
    {
    }

    UWideString mName; // the script's file name without ".rmv"
    int32_t mStringID = 0;
    bool mSelectable = true;
    UWideString mDisplayName;
    UWideString mGeneratorName;
    UWideString mHelpText;
    uint8_t mIsTourney = 0;
    // The preview picture is the texture "textures\" + this name:
    // "RandomMap" followed by the type's name.
    UWideString GetPictureName() const { return UWideString("RandomMap") + mName; }
};
// The picture every type without its own shows.
inline constexpr const char* kRMDefaultPictureName = "DefaultRandomMap";

// The entry points every generator plug-in exports, in the driver's order.
inline constexpr const char* kRMGeneratorEntryNames[13] = {
    "ZVRMPIMCreateFlatMap",          "ZVRMPIMCreateHeightMap",         "ZVRMPIMCreateNeutralLandWaterMap",
    "ZVRMPIMCreatePlayerLandWaterMap", "ZVRMPIMCreateTrees",           "ZVRMPIMFilterHeightMap",
    "ZVRMPIMGenerateNeutralPositions", "ZVRMPIMGeneratePlayerPositions", "ZVRMPIMGenerateRamps",
    "ZVRMPIMGenerateResources",      "ZVRMPIMGenerateRiverLandFill",   "ZVRMPIMGenerateShallows",
    "ZVRMPIMSetRandomMapValues",
};

// String ids of the pseudo-types and the help id of a script without one.
inline constexpr int32_t kRMRandomStringID = 27007;
inline constexpr int32_t kRMRandomHelpID = 26914;
inline constexpr int32_t kRMTourneyStringID = 27019;
inline constexpr int32_t kRMTourneyHelpID = 26915;
inline constexpr int32_t kRMDefaultHelpID = 1000000;

// What the driver's set-up of a record reads from the map, the player list,
// the game options and the tables.
struct ZVRMUnitSlot {
    uint32_t mSlot = 0; // the unit class, 0 to 2048
    UWideString mName;
    uint32_t mFootprint = 1;
    bool mRandomMap = false; // the class's random-map flag
};

struct ZVRMSetup {
    uint32_t mSeed = 0;
    uint32_t mSizeX = 0;
    uint32_t mSizeY = 0;
    uint32_t mMeshTileCount = 0;
    uint32_t mPlayerListSize = 0; // with the neutral player at 0
    uint32_t mStartEpoch = 0;
    uint32_t mGameOption = 0;
    std::vector<ZVRMUnitSlot> mUnits;
    std::vector<std::pair<UWideString, uint32_t>> mTerrains; // name and terrain index
    std::vector<std::pair<UWideString, uint32_t>> mCliffs;
};

class ZVRandomMap {
public:
    // Builds the list from the scripts in "Data\Random Map Scripts\" of the
    // start-up folder with the generators of pluginFolder. 0 on success; 3
    // when no generator or no usable script was found (the list then holds
    // what was found, without the pseudo-types when there is no script).
    static long Initialize(const FSFileSpec& pluginFolder, const UResourceFile* strings);
    // The same with the script folder given.
    static long Initialize(const FSFileSpec& pluginFolder, const FSFileSpec& scriptFolder,
                           const UResourceFile* strings);
    // The names of the usable generator plug-ins in the folder, in scan
    // order: a plug-in lacking one of the thirteen entry points is refused.
    static std::vector<UWideString> FindGenerators(const FSFileSpec& pluginFolder);
    // Whether the module exports all thirteen entry points.
    static bool HasAllEntries(const PIMModule& module);

    static size_t GetMapTypeCount();
    static bool GetMapType(size_t index, ZVRandomMapType& out);
    static int32_t GetMapTypeStringID(size_t index);
    static UWideString GetMapTypeDisplayName(size_t index);
    static UWideString GetMapTypeHelpText(size_t index);
    static bool IsTourneyMapType(size_t index);
    // 0 with the index of the first type whose name equals name exactly
    // (letter case counts); 3 when none does.
    static long FindMapType(const UWideString& name, size_t& index);
    // The display text of the type of that name; the name itself when none.
    static UWideString GetDisplayNameOfMapType(const UWideString& name);
    static void SetMapTypes(std::vector<ZVRandomMapType> types);
    static void ClearMapTypes();

    // The plug-in folder the list was built with.
    static FSFileSpec GetPluginFolder();

    // The driver's part of a new record: seeds, sizes, the script folder,
    // the player count, the size class and the name lists (names split at
    // blanks and parentheses and joined; classes 0 to 2048 with the
    // random-map flag). 3 when the map is more than 160 tiles in y.
    static long InitializeAttributes(ZVRMAttributes& record, const ZVRMSetup& setup);

    // The driver's steps over the record, with the map and the players
    // reached through the callers' functions.
    //
    // Teams of players 1..playerCount: each unassigned player starts a team
    // and takes every later unassigned player it is allied with (only its
    // own stances decide); then the teams are merged down to
    // "MaxNumLandClumps" when that is a limit below their number.
    static void BuildTeams(ZVRMAttributes& record, uint32_t playerCount,
                           const std::function<bool(uint32_t player, uint32_t other)>& allied);
    // The first limit teams stay; each surplus team, largest first, joins
    // the smallest kept team.
    static void MergeTeams(ZVRMAttributes& record, uint32_t limit);
    // Every start area (of the entries without the skip mark) lies on tiles
    // of the map at elevation 0 or more, and the starts are at least 6
    // points apart. elevation(x, y, out) is false for a tile off the map.
    // Smooths the height map in place, x then y: a valid point takes the
    // average of its valid neighbours when its elevation is at most the
    // normalised height of elevation 0 or differs from the average by at
    // least "HeightMapSmoothness" units; a point without valid neighbours
    // keeps its height. Then every point where the mesh has a point that is
    // no valid tile (meshPointNotTile) is raised to elevation 0.
    static void SmoothHeightMap(ZVRMAttributes& record, float heightUnit,
                                const std::function<bool(uint32_t x, uint32_t y)>& meshPointNotTile);
    static bool IsPlayable(const ZVRMAttributes& record,
                           const std::function<bool(int32_t x, int32_t y, float& elevation)>& elevation);
};
