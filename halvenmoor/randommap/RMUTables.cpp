/*
 * Holds the three name tables behind script reading: keywords with id and value type, operators
 * with id, and constants with their replacement text. RMUCheckScript rebuilds them for each
 * script, and the parser then looks words up by exact, case-sensitive name. The keyword and
 * operator tables are filled from fixed rows, while the constant table also takes values from the
 * record and grows with each #define. The Add functions all keep an entry that already exists, so
 * the order of adding decides which of two equal names counts.
 */
#include "halvenmoor/randommap/RMUTables.h"

#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "halvenmoor/randommap/RMUOutput.h"

// Filled by RMUBuildKeywordTable; until then each word is unknown.
std::map<std::string, RMUKeyword> gKeywordTable;
std::map<std::string, uint32_t> gOperatorTable;
// Values are kept as text, not numbers, because a constant may stand for a number, a word or a
// whole expression such as NOT(Y). Whoever uses the word interprets the text.
std::map<std::string, std::string> gConstantTable;

namespace {

struct KeywordRow {
    const char* mName;
    // The id decides the path through RMUParseLine: values below 100 are directives handled in its
    // switch, and those from 100 up go to RMUApplyAttribute, apart from 1104, 1106 and 1109. A new
    // row must keep to that split.
    uint32_t mID;
    // Handed on to the attribute step with the id. Directives carry kRMValueNone, as do a few
    // attributes such as EnvironmentName.
    uint32_t mValueType;
};

// The six directives and the 135 attributes.
const KeywordRow kKeywords[] = {
    {"#define", 10, kRMValueNone},
    {"#if", 11, kRMValueNone},
    {"#elif", 12, kRMValueNone},
    {"#else", 13, kRMValueNone},
    {"#endif", 14, kRMValueNone},
    {"#include", 15, kRMValueNone},
    {"MaxIntElevation", 100, kRMValueInteger},
    {"MinIntElevation", 101, kRMValueInteger},
    {"InitialElevation", 102, kRMValueInteger},
    {"FlatElevation", 103, kRMValueInteger},
    {"ElevationScale", 104, kRMValueReal},
    {"HeightMapChaos", 105, kRMValueReal},
    {"HeightMapSmoothness", 106, kRMValueReal},
    {"PercentLand", 200, kRMValueReal},
    {"LandElevationThreshold", 201, kRMValueInteger},
    {"WaterBorder", 202, kRMValueInteger},
    {"RiverWidth", 203, kRMValueInteger},
    {"CoastalToDeeperWaterPercentage", 204, kRMValueReal},
    {"TeamGrowth", 205, kRMValueInteger},
    {"ShallowsWidth", 206, kRMValueInteger},
    {"MaxShallowConnectionsPerPlayer", 207, kRMValueInteger},
    {"GenerateShallows", 208, kRMValueInteger},
    {"ShallowsElevation", 209, kRMValueReal},
    {"LandfillPercentage", 210, kRMValueReal},
    {"WaterInCenterWidth", 211, kRMValueInteger},
    {"LandBorder", 212, kRMValueInteger},
    {"RiverLandFill", 213, kRMValueInteger},
    {"PeninsulaKiller", 214, kRMValueReal},
    {"TileDistanceBetweenShallows", 215, kRMValueInteger},
    {"MaxRampsPerPlayer", 216, kRMValueInteger},
    {"RampLength", 217, kRMValueInteger},
    {"RampWidth", 218, kRMValueInteger},
    {"WaterBecomesNeutral", 219, kRMValueInteger},
    {"RiverLandFillWidth", 220, kRMValueInteger},
    {"UpdateLandWaterSearchRange", 221, kRMValueInteger},
    {"MaxNumLandClumps", 222, kRMValueInteger},
    {"PlayerInnerRadius", 300, kRMValueReal},
    {"PlayerOuterRadius", 301, kRMValueReal},
    {"PlayerPercentFlat", 303, kRMValueReal},
    {"PlayerTreePercentage", 304, kRMValueReal},
    {"PlayerFlatChaos", 305, kRMValueReal},
    {"PlayerFlatClumps", 306, kRMValueInteger},
    {"PlayerLandChaos", 307, kRMValueReal},
    {"PlayerLandClumps", 308, kRMValueInteger},
    {"MaxAngleBetweenTeamMembers", 309, kRMValueReal},
    {"OuterPushFromMapCenter", 310, kRMValueInteger},
    {"InnerPushFromMapCenter", 311, kRMValueInteger},
    {"MinimumStartPositionToMapEdge", 312, kRMValueInteger},
    {"TileDistanceBetweenPlayers", 313, kRMValueReal},
    {"NeutralInnerRadius", 400, kRMValueReal},
    {"NeutralOuterRadius", 401, kRMValueReal},
    {"NumOuterNeutrals", 500, kRMValueInteger},
    {"OuterNeutralPercentLand", 501, kRMValueReal},
    {"OuterNeutralPercentFlat", 502, kRMValueReal},
    {"OuterNeutralTreePercentage", 503, kRMValueReal},
    {"OuterNeutralLandChaos", 504, kRMValueReal},
    {"OuterNeutralLandClumps", 505, kRMValueInteger},
    {"OuterNeutralFlatChaos", 506, kRMValueReal},
    {"OuterNeutralFlatClumps", 507, kRMValueInteger},
    {"NumInnerNeutrals", 600, kRMValueInteger},
    {"InnerNeutralPercentLand", 601, kRMValueReal},
    {"InnerNeutralPercentFlat", 602, kRMValueReal},
    {"InnerNeutralTreePercentage", 603, kRMValueReal},
    {"InnerNeutralLandChaos", 604, kRMValueReal},
    {"InnerNeutralLandClumps", 605, kRMValueInteger},
    {"InnerNeutralFlatChaos", 606, kRMValueReal},
    {"InnerNeutralFlatClumps", 607, kRMValueInteger},
    {"ForestFreeRadius", 700, kRMValueReal},
    {"ForestsPerPlayer", 701, kRMValueInteger},
    {"ForestChaosLevel", 702, kRMValueReal},
    {"MaxClumpsPerForest", 703, kRMValueInteger},
    {"MaxTreeLoopCount", 704, kRMValueInteger},
    {"MaximumTreesPerClump", 705, kRMValueInteger},
    {"DefineForest", 706, kRMValueInteger},
    {"AvailableForests", 707, kRMValueInteger},
    {"ForestOuterRadiusMultiplier", 708, kRMValueReal},
    {"TreeFloodFill", 709, kRMValueInteger},
    {"NumTreePathsBetweenPlayers", 710, kRMValueInteger},
    {"TreePathWidth", 711, kRMValueInteger},
    {"TileDistanceBetweenTreePaths", 712, kRMValueInteger},
    {"TreeToEdgeDistance", 713, kRMValueInteger},
    {"NumTreePathsThroughCenter", 714, kRMValueInteger},
    {"ForestToForestDistance", 715, kRMValueInteger},
    {"ResourcePerPlayer", 800, kRMValueInteger},
    {"ResourcePerNeutralLand", 801, kRMValueInteger},
    {"MaxResourceElevation", 802, kRMValueInteger},
    {"ResourceToEdgeDistance", 803, kRMValueInteger},
    {"ResourceToWaterDistance", 804, kRMValueInteger},
    {"AvailableAnimals", 805, kRMValueInteger},
    {"ResourcePlacementLimit", 806, kRMValueInteger},
    {"DefineHerd", 807, kRMValueInteger},
    {"DefineRandomHerdSet", 808, kRMValueInteger},
    {"HerdPerPlayer", 809, kRMValueInteger},
    {"HerdPerNeutral", 810, kRMValueInteger},
    {"RandomHerdPerPlayer", 811, kRMValueInteger},
    {"RandomHerdPerNeutral", 812, kRMValueInteger},
    {"MaxTreeElevation", 813, kRMValueInteger},
    {"ResourceSeperation", 814, kRMValueReal},
    {"ResourceTerrainTexture", 815, kRMValueInteger},
    {"PlaceResourceInRing", 816, kRMValueInteger},
    {"PathWidthToResources", 817, kRMValueReal},
    {"DefineWaterHerd", 818, kRMValueInteger},
    {"DefineRandomWaterHerdSet", 819, kRMValueInteger},
    {"RandomWaterHerdPerPlayer", 820, kRMValueInteger},
    {"RandomWaterHerdPerNeutral", 821, kRMValueInteger},
    {"PlaceUnit", 900, kRMValueReal},
    {"PlaceWall", 901, kRMValueInteger},
    {"PlaceWorldUnit", 902, kRMValueReal},
    {"PlaceUnitInRing", 903, kRMValueReal},
    {"PlaceWorldUnitInRing", 904, kRMValueReal},
    {"TerrainRegion", 1000, kRMValueInteger},
    {"TerrainChaos", 1001, kRMValueReal},
    {"CliffTerrain", 1002, kRMValueInteger},
    {"DeclareRandomMapTerrain", 1003, kRMValueInteger},
    {"RandomMapTerrainRange", 1004, kRMValueInteger},
    {"DefaultTerrain", 1005, kRMValueInteger},
    {"BeachTerrain", 1006, kRMValueInteger},
    {"BeachTransitionTerrain", 1007, kRMValueInteger},
    {"PaintBeaches", 1008, kRMValueInteger},
    {"BeachWidth", 1009, kRMValueReal},
    {"BeachTransitionWidth", 1010, kRMValueReal},
    {"RoadTerrain", 1011, kRMValueInteger},
    {"PaintAboveCliffs", 1012, kRMValueInteger},
    {"PaintBelowCliffs", 1013, kRMValueInteger},
    {"PaintAboveCliffsTerrain", 1014, kRMValueInteger},
    {"PaintBelowCliffsTerrain", 1015, kRMValueInteger},
    {"PaintAboveCliffsWidth", 1016, kRMValueReal},
    {"PaintBelowCliffsWidth", 1017, kRMValueReal},
    {"ShallowTerrain", 1018, kRMValueInteger},
    {"ConvergentSampleSize", 1100, kRMValueReal},
    {"ConvergentThreshold", 1101, kRMValueReal},
    {"MaxLoopCount", 1102, kRMValueInteger},
    {"MaxIterationsClumpGrowth", 1103, kRMValueInteger},
    {"UseMapGenerator", 1104, kRMValueNone},
    {"MapCharacteristics", 1105, kRMValueInteger},
    {"StringTableID", 1106, kRMValueNone},
    {"ClimateType", 1107, kRMValueInteger},
    {"EnvironmentName", 1108, kRMValueNone},
    {"StringHelpID", 1109, kRMValueNone},
    {"FilterHeightMap", 10000, kRMValueInteger},
    {"TestingLandDistribution", 10001, kRMValueInteger},
};
// The array takes its size from its rows, so a lost or extra row would otherwise compile
// unnoticed. 6 directives and 135 attributes make 141; change this number together with the table.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == 141);

struct OperatorRow {
    const char* mName;
    uint32_t mID;
};

// Operators are spelled as scripts must write them: AND is found, "and" is not. Between and OneOf
// share the table, though EvaluateCondition has no case of its own for them.
const OperatorRow kOperators[] = {
    {"Between", kRMOpBetween}, {"OneOf", kRMOpOneOf}, {"AND", kRMOpAnd}, {"OR", kRMOpOr},
    {"XOR", kRMOpXor}, {"NOT", kRMOpNot}, {"EQ", kRMOpEq}, {"NEQ", kRMOpNeq},
    {"LT", kRMOpLt}, {"LTEQ", kRMOpLtEq}, {"GT", kRMOpGt}, {"GTEQ", kRMOpGtEq},
    {"PERCENT", kRMOpPercent}, {"DEFINED", kRMOpDefined}, {"NOTDEFINED", kRMOpNotDefined},
};

} // namespace

// A name already present keeps its first id and type, since emplace does not overwrite.
void RMUAddKeyword(const std::string& name, uint32_t id, uint32_t valueType)
{
    gKeywordTable.emplace(name, RMUKeyword{id, valueType});
}

void RMUBuildKeywordTable()
{
    // Clearing first makes the function repeatable: each call leaves the same rows, whatever was
    // added in between.
    gKeywordTable.clear();
    for (const KeywordRow& row : kKeywords) RMUAddKeyword(row.mName, row.mID, row.mValueType);
}

// Reports an unknown word itself and returns 0, an id that no row uses, so RMUParseLine ends in
// its default case and goes on with the next line. The message takes its location from the file
// and line stacks, so the call belongs inside the reading of a file.
uint32_t RMUGetKeywordID(const std::string& word)
{
    auto found = gKeywordTable.find(word);
    if (found == gKeywordTable.end()) {
        RMULineMessage("ERROR, unknown attribute \"%s\" detected.\n", word.c_str());
        return 0;
    }
    return found->second.mID;
}

// Stays silent for an unknown word. RMUParseLine asks for the id of the same word just before, and
// that call has already given the message.
uint32_t RMUGetKeywordType(const std::string& word)
{
    auto found = gKeywordTable.find(word);
    return found == gKeywordTable.end() ? kRMValueNone : found->second.mValueType;
}

void RMUAddOperator(const std::string& name, uint32_t id)
{
    gOperatorTable.emplace(name, id);
}

void RMUBuildOperatorTable()
{
    gOperatorTable.clear();
    for (const OperatorRow& row : kOperators) RMUAddOperator(row.mName, row.mID);
}

// Unlike the keyword lookup this gives no message. EvaluateCondition matches the 0 to no operator
// and reports the unknown keyword with the word it was given.
uint32_t RMULookUpOperator(const std::string& word)
{
    auto found = gOperatorTable.find(word);
    return found == gOperatorTable.end() ? 0 : found->second;
}

// The first definition wins without a message. With Gold built in as "1", a script's #define
// (Gold, 9) changes nothing, and a second #define of the same name is likewise ignored.
void RMUAddConstant(const std::string& name, const std::string& value)
{
    gConstantTable.emplace(name, value);
}

// Must run after the record has its settings, units, terrains and cliffs, and before the first
// line is read. The values are copied as text, so later changes to the record do not reach the
// constants. Names are added in the order built-in, units, terrains, cliffs, and on a clash the
// earlier group keeps the name.
void RMUBuildConstantTable(const ZVRMAttributes& record)
{
    gConstantTable.clear();
    // Narrows to a signed 32-bit value before writing the text, the width in which conditions are
    // computed. A value of 4294967295 is thus stored as "-1".
    auto number = [](long long value) { return std::to_string(static_cast<int32_t>(value)); };
    // Names beginning with $ take their value from the record; the others are fixed. Both end up
    // as plain text, so with mMapSizeClass 3 the condition EQ($MapSize, LargeMap) compares 3 with
    // 3 and holds. Two names may share a value, as Steel and Iron do with 6.
    const std::pair<const char*, std::string> builtIn[] = {
        {"IslandMap", "1"}, {"WaterlessMap", "2"}, {"GrassClimate", "0"}, {"ArticClimate", "1"},
        {"DesertClimate", "2"}, {"JungleClimate", "3"}, {"RandomClimate", "4"}, {"true", "1"},
        {"false", "0"}, {"Infinity", "0xFFFFFFFF"},
        {"$StartEpoch", number(record.mStartEpoch)}, {"$PlayerCount", number(record.mPlayerCount)},
        {"$MapSize", number(record.mMapSizeClass)}, {"$ClimateType", number(record.mGameOption)},
        {"TinyMap", "0"}, {"SmallMap", "1"}, {"MediumMap", "2"}, {"LargeMap", "3"}, {"HugeMap", "4"},
        {"Stone", "0"}, {"Gold", "1"}, {"Tree", "2"}, {"Berry", "3"}, {"Animal", "4"}, {"Fish", "5"},
        {"Steel", "6"}, {"Iron", "6"}, {"PaleoEpoch", "0"}, {"StoneEpoch", "1"}, {"CopperEpoch", "2"},
        {"BronzeEpoch", "3"}, {"DarkEpoch", "4"}, {"MiddleEpoch", "5"}, {"RenaissanceEpoch", "6"},
        {"ImperialEpoch", "7"}, {"IndustrialEpoch", "8"}, {"WW1Epoch", "9"}, {"WW2Epoch", "10"},
        {"ModernEpoch", "11"}, {"InformationEpoch", "12"}, {"NanoEpoch", "13"},
    };
    // Guards the list against a lost or doubled row, as for the keywords; a new built-in constant
    // needs this count raised as well.
    static_assert(sizeof(builtIn) / sizeof(builtIn[0]) == 41);
    for (const auto& [name, value] : builtIn) RMUAddConstant(name, value);

    // A unit stands for its position in the unit list; terrains and cliff
    // terrains for their table index.
    for (size_t i = 0; i < record.mUnitData.size(); ++i)
        RMUAddConstant(static_cast<const char*>(record.mUnitData[i].mName), number(static_cast<long long>(i)));
    // The number comes from the entry's own mIndex, not from its place in the list as for units,
    // so reordering mTerrainInfos does not change what a script's terrain name means.
    for (const ZVRMTerrainInfo& terrain : record.mTerrainInfos)
        RMUAddConstant(static_cast<const char*>(terrain.mName), number(terrain.mIndex));
    // Cliffs come last, so a cliff that shares its name with a terrain adds nothing and the name
    // keeps the terrain's index.
    for (const ZVRMCliffInfo& cliff : record.mCliffInfos)
        RMUAddConstant(static_cast<const char*>(cliff.mName), number(cliff.mIndex));
}

// Returns 0 when the word is found and 3 when it is not, so callers compare with 0 and must not
// read the result as a truth value. On a miss the caller's value is left as it was. Just one step
// is taken: if A holds "NOT(B)", that text comes back with B unresolved.
long RMULookUpConstant(const std::string& word, std::string& value)
{
    auto found = gConstantTable.find(word);
    if (found == gConstantTable.end()) return 3;
    value = found->second;
    return 0;
}
