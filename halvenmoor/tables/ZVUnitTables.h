#pragma once
// Typed views of the unit and combat tables: the to-hit matrix, the family
// matrix, the unit-targeting rows, the upgrade lines, animals, unit
// behaviour and the civilisation-specific unit defines. Each reads its loaded
// table (ZVGetTable) and converts fields as the table's layout gives them.

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "halvenmoor/tables/ZVDatabaseTable.h"

class ZVToHitTable {
public:
    // The factor of row and column (0 to 5): the stored percentage x 0.01;
    // 0 when the table is empty or the index out of range.
    static float Get(size_t row, size_t column);
    static bool IsLoaded();
};

class ZVFamilyTable {
public:
    static size_t GetRowCount();
    static constexpr size_t kColumns = 76;
    static float Get(size_t row, size_t column);
};

class ZVAIUnitTargetingTable {
public:
    static size_t GetRowCount();
    // Ten values: the nine at 108 to 140 and the one at 156.
    static bool GetRow(size_t row, std::array<int32_t, 10>& out);
};

struct ZVUpgradePair {
    float mFactor = 1.0f;
    float mAddend = 0.0f;
};

struct ZVUCUpgradeEntry {
    std::array<ZVUpgradePair, 17> mPairs{}; // pairs 1 to 16 (0 unused)
    int32_t mValue = 0;
};

class ZVUCUpgradeTable {
public:
    static size_t GetCount();
    static bool GetEntry(size_t index, ZVUCUpgradeEntry& out);
    static ZVUCUpgradeEntry FromRecord(const ZVTableRecord& record);
};

struct ZVAnimalEntry {
    int32_t mKind = 0;
    uint32_t mFlags = 0; // bit 2 for kind 10, bit 1 for kind 11
    int32_t mUnitClassId = 0;
    std::vector<int32_t> mIds;
    std::array<uint32_t, 12> mDurations{}; // durations 1 to 11 in milliseconds (0 unused)
    std::array<int32_t, 12> mValues{};     // values 1 to 11 (0 unused)
    std::array<uint8_t, 11> mFlagBytes{};  // flag bytes 1 to 10 (0 unused)
    int32_t mGraphic = -1;
    std::vector<int32_t> mExtraGraphics;
};

class ZVAnimal {
public:
    static size_t GetCount();
    static bool GetEntry(size_t index, ZVAnimalEntry& out);
    static ZVAnimalEntry FromRecord(const ZVTableRecord& record);
    // The loaded unit class the row names, or null (the class table's).
    static class ZVUnitClass* GetUnitClass(const ZVAnimalEntry& animal);
};
// The last animal (from the end) of the class, or false.
bool ZVFindAnimalByClassId(int32_t classId, ZVAnimalEntry& out);

struct ZVUnitBehaviorEntry {
    int32_t mIndex = 0;
    std::array<uint8_t, 8> mFlags{}; // flags 1 to 7 (0 unused)
    // Flag 1 allows every unit; else the unit's marker picks flag 2 or 3.
    bool AppliesTo(bool unitHasMarker) const { return mFlags[1] != 0 || (unitHasMarker ? mFlags[2] : mFlags[3]) != 0; }
};

class ZVUnitBehavior {
public:
    static bool GetEntry(size_t index, ZVUnitBehaviorEntry& out);
};

// Unit objects: the 1936-byte records, by position. Their name text, unit
// class and the byte that lets random maps place the class.
inline constexpr uint32_t kzvObjectNameWidth = 104;
inline constexpr uint32_t kzvObjectUnitClass = 116;
inline constexpr uint32_t kzvObjectRandomMapFlag = 232;
// The cliff-terrain table's records begin with a name text of this width.
inline constexpr uint32_t kzvCliffNameWidth = 100;

class ZVUnitObjects {
public:
    static size_t GetCount();
    static ZVTableEntry GetObject(size_t index);
    // Whether a record makes a unit class: in use and with a class id.
    static bool MakesUnitClass(const ZVTableRecord& record);
};

struct ZVCivSpecificUnitDefinesEntry {
    int32_t mId = -1;
    std::array<int32_t, 12> mValues{};   // categories 1 to 11 (0 unused)
    std::array<int32_t, 12> mUnitSets{}; // categories 1 to 11
    uint8_t mFlag1 = 0;
    uint8_t mFlag2 = 0;
    // Whether the category (1 to 11) holds the class, given which unit sets
    // contain it. Category 0: any of 1 to 11; 12: all of them.
    bool Covers(int32_t classId, int32_t category, const std::set<int32_t>& setsHoldingClass) const;
};

class ZVCivSpecificUnitDefines {
public:
    static size_t GetCount();
    static bool GetEntry(size_t index, ZVCivSpecificUnitDefinesEntry& out);
    static ZVCivSpecificUnitDefinesEntry FromRecord(const ZVTableRecord& record);
};
