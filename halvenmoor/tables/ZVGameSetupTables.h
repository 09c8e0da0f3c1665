#pragma once
// Typed views of the tables a game's set-up reads: world constants, game
// variants, starting resources and the premade civilisation choices. Each
// reads the entries of its loaded table (ZVGetTable) and converts the record
// fields as the table's layout gives them.

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "halvenmoor/tables/ZVDatabaseTable.h"

// World constants: 32-byte entries; the first value is the constant as a
// float, the sixth as an integer, the seventh the integer's upper bound.
class ZVWorldTable {
public:
    static size_t GetCount();
    // Whether the table holds a record at the position.
    static bool HasEntry(size_t index);
    static float GetFloat(size_t index);
    // The record's second float (in the place of its first value).
    static float GetSecondFloat(size_t index);
    static int32_t GetInteger(size_t index);
    static int32_t GetIntegerUpperBound(size_t index);
};

// A game variant: 63 values by entry position (1 to 63) and a flag byte.
struct ZVGameVariantEntry {
    std::array<uint32_t, 64> mValues{}; // index 0 unused; floats stored as their bits
    uint8_t mFlag = 0;
    // How many of its owner's morale buildings a morale-from-buildings zone
    // counts beyond its template's own limit (record byte 312).
    int32_t mMoraleBuildingLimit = 0;
    float GetFloat(size_t position) const;
    int32_t GetInt(size_t position) const;
    // The factor and the spread a new game's resource amounts take (an
    // amount becomes amount x factor, rounded, plus a draw from -spread to
    // spread). A factor that is no positive number counts as 1, a spread
    // below 0 as 0.
    float GetResourceScale() const;
    int32_t GetResourceSpread() const;
};

// Whether the unit set (by id) holds the unit class (by id).
using ZVUnitSetContains = std::function<bool(int32_t unitSet, int32_t unitClass)>;

class UResourceFile;

class ZVGameVariant {
public:
    // The bonus of the first of the ten unit sets (id above 0) that holds the
    // class; 0 when none does.
    static float GetHitPointBonus(const ZVGameVariantEntry& entry, int32_t unitClass, const ZVUnitSetContains& contains);
    // Factor A (B) when its unit set is 1 or more and holds the class, else 1.
    static float GetAttackFactor(const ZVGameVariantEntry& entry, int32_t unitClass, const ZVUnitSetContains& contains);
    static float GetFlightTimeFactor(const ZVGameVariantEntry& entry, int32_t unitClass,
                                     const ZVUnitSetContains& contains);
    static size_t GetCount();
    // False when the index is out of range.
    static bool GetEntry(size_t index, ZVGameVariantEntry& out);
    static ZVGameVariantEntry FromRecord(const ZVTableRecord& record);
};

// The rules of a game: the game-variant entry of that index (the game
// options' "Game Variant"); false when the table has no such entry.
bool ZVDbGetRulesRecord(size_t index, ZVGameVariantEntry& out);
// The float at a position of the rules of the game-variant entry of that
// index; the fallback for a negative index or one the table does not hold.
float ZVDbGetRulesFloat(int32_t variant, size_t position, float fallback);

struct ZVStartingResourcesEntry {
    int32_t mId = 0;
    std::array<int32_t, 5> mAmounts{}; // resource kinds 2 to 6
    int32_t mSixth = 0;
    uint8_t mScaleByCivilization = 0;
};

class ZVStartingResources {
public:
    static size_t GetCount();
    static bool GetEntry(size_t index, ZVStartingResourcesEntry& out);
    // The amount of resource kind 2 to 6; scaled by the civilisation
    // choice's factor (rounded half up) when the entry asks for it and the
    // choice exists. 0 for a kind out of range.
    static int32_t GetAmount(const ZVStartingResourcesEntry& entry, int32_t kind, size_t civilizationChoice);
};

struct ZVCivilizationChoice {
    int32_t mValueP = 0;
    int32_t mCivilization = 0;
    std::string mName;
    int32_t mNameStringId = 0;
    int32_t mFirstEpoch = 0;
    int32_t mLastEpoch = 0;
    std::vector<int32_t> mIds;
    int32_t mValueQ = 100000;
    int32_t mValueR = 0;
    int32_t mValueS = 0;
    std::array<float, 5> mFactors{1.0f, 1.0f, 1.0f, 1.0f, 1.0f}; // resource kinds 2 to 6
    int32_t mValueT = 5;
    int32_t mValueU = 0;
    uint8_t mFlag = 0;
    bool Offers(int32_t epoch) const { return mFirstEpoch <= epoch && epoch <= mLastEpoch; }
};

class ZVTessalineCivilizationTable {
public:
    // Appends the display names (from the string table) of the choices
    // offered in the epoch; entry 0 only with includeFirst.
    static void ListNamesForEpoch(int32_t epoch, std::vector<std::string>& out, bool includeFirst,
                                  const UResourceFile& strings);
    static size_t GetCount();
    static bool GetByIndex(size_t index, ZVCivilizationChoice& out);
    // The choice's flag byte (its people live within their houses' room)
    // without building the whole choice; false where there is none.
    static bool HasFlag(size_t index);
    static ZVCivilizationChoice FromRecord(const ZVTableRecord& record);
};

// The index of the first choice whose name text equals the text; the
// table's length when none does.
size_t ZVFindCivilizationByName(const std::string& text, const UResourceFile& strings);

// Player colours: four colours each (red, green, blue, 0 to 1); colour 3 is
// colour 2 times 0.6.
struct ZVPlayerColors {
    std::array<std::array<float, 3>, 4> mColors{};
};

class ZVColorTable {
public:
    static size_t GetCount();
    static bool GetEntry(size_t index, ZVPlayerColors& out);
    // The packed map colour (A8R8G8B8, alpha 1) of an entry: its second
    // colour; the dim one is that colour x 0.6. An index outside the table
    // gives the table's default (its first entry; white without a table).
    static uint32_t GetMapColor(int32_t index);
    static uint32_t GetDimMapColor(int32_t index);
};

// The random-map table: one entry per record, by file position. The records
// are read but their contents are not used yet, so every entry holds zeros.
struct ZVRandomMapTableEntry {
    std::array<int32_t, 2> mValues{};
    std::array<float, 3> mFactors{};
    std::array<float, 15> mWeights{};
    std::array<int32_t, 3> mCounts{};
};

class ZVRandomMapTable {
public:
    static size_t GetCount();
    static bool GetEntry(size_t index, ZVRandomMapTableEntry& out);
};

// Civilisation-specific computer-player settings by index 1 to 148: twelve
// factor and limit pairs (pairs 0 to 2 keep 1.0 and -1.0).
struct ZVCivSpecificAIEntry {
    int32_t mValue = 0;
    int32_t mIndex = 0;
    std::array<float, 12> mFactors{};
    std::array<float, 12> mLimits{};
};

class ZVCivSpecificAI {
public:
    static bool GetEntry(size_t index, ZVCivSpecificAIEntry& out);
};

// The civilisation numbers (1 to 11) of the choices offered in the epoch;
// entry 0 only with includeFirst.
void ZVCollectCivilizationIds(int32_t epoch, std::set<int32_t>& out, bool includeFirst);
// The current choice when it is offered in the epoch (entry 0 counting only
// with includeFirst), else the lowest index that is; the table's length when
// none is.
size_t ZVFindCivilizationForEpoch(int32_t epoch, size_t current, bool includeFirst);
