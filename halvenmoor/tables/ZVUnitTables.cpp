/*
 * Decodes rows of the unit and combat tables into plain values and structs. A typical getter
 * fetches a row by table number and position, gives false or 0 when the entry tests false, and
 * otherwise reads fields at fixed byte offsets. The FromRecord functions work on a record alone,
 * so they need no loaded table. Nothing is cached here. The offsets must match the stored layout,
 * since a wrong one inside the block still yields a value.
 */
#include "halvenmoor/tables/ZVUnitTables.h"

#include <utility>

namespace {

ZVTableEntry Entry(int32_t taskId, size_t index) { return ZVGetTableEntry(taskId, index); }
size_t Count(int32_t taskId) { return ZVGetTableCount(taskId); }

constexpr int32_t kUnits = 2;
constexpr int32_t kFamily = 9;
constexpr int32_t kTargeting = 11;
constexpr int32_t kToHit = 20;
constexpr int32_t kUpgrades = 25;
constexpr int32_t kAnimals = 28;
constexpr int32_t kBehavior = 29;
constexpr int32_t kCivDefines = 40;

} // namespace

float ZVToHitTable::Get(size_t row, size_t column)
{
    if (row >= 6 || column >= 6) return 0.0f;
    const ZVTableEntry entry = Entry(kToHit, row);
    // The columns are consecutive 4-byte integers from 108: column 5 is at 128, and a stored 75
    // there gives 0.75.
    return entry ? float(entry->GetInt(uint32_t(108 + 4 * column))) * 0.01f : 0.0f;
}

// Loaded means exactly six rows, the same bound that Get puts on its row.
bool ZVToHitTable::IsLoaded() { return Count(kToHit) == 6; }

size_t ZVFamilyTable::GetRowCount() { return Count(kFamily); }

float ZVFamilyTable::Get(size_t row, size_t column)
{
    // Only the column is bounded here, which ends the matrix at offset 408 (108 + 4 * 75). The row
    // is left to the entry test below.
    if (column >= kColumns) return 0.0f;
    const ZVTableEntry entry = Entry(kFamily, row);
    return entry ? float(entry->GetInt(uint32_t(108 + 4 * column))) * 0.01f : 0.0f;
}

size_t ZVAIUnitTargetingTable::GetRowCount() { return Count(kTargeting); }

bool ZVAIUnitTargetingTable::GetRow(size_t row, std::array<int32_t, 10>& out)
{
    const ZVTableEntry entry = Entry(kTargeting, row);
    if (!entry) return false;
    for (size_t i = 0; i < 9; ++i) out[i] = entry->GetInt(uint32_t(108 + 4 * i));
    // The tenth value does not follow the other nine, so the loop cannot simply run one step
    // further to 144.
    out[9] = entry->GetInt(156);
    return true;
}

size_t ZVUCUpgradeTable::GetCount() { return Count(kUpgrades); }

ZVUCUpgradeEntry ZVUCUpgradeTable::FromRecord(const ZVTableRecord& record)
{
    // Pair: factor offset, addend offset (0: see below).
    static constexpr std::pair<uint32_t, uint32_t> kPairs[17] = {
        {0, 0},     {208, 148}, {156, 100}, {176, 120}, {184, 128}, {188, 132}, {192, 136}, {180, 124}, {172, 116},
        {196, 140}, {160, 104}, {200, 144}, {168, 112}, {204, 0},   {0, 0},     {164, 108}, {212, 152},
    };
    ZVUCUpgradeEntry entry;
    for (size_t p = 1; p <= 16; ++p) {
        // Pair 14 has no stored fields, so it keeps the defaults of factor 1 and addend 0.
        if (p == 14) continue;
        entry.mPairs[p].mFactor = record.GetFloat(kPairs[p].first);
        // The addend of pair 13 is a byte rather than a float: exactly 1 gives 1.0 and any other
        // value gives 0. Its zero offset in kPairs is therefore not read.
        if (p == 13)
            entry.mPairs[p].mAddend = record.GetByte(236) == 1 ? 1.0f : 0.0f;
        else
            entry.mPairs[p].mAddend = record.GetFloat(kPairs[p].second);
    }
    entry.mValue = record.GetInt(216);
    return entry;
}

bool ZVUCUpgradeTable::GetEntry(size_t index, ZVUCUpgradeEntry& out)
{
    const ZVTableEntry entry = Entry(kUpgrades, index);
    if (!entry) return false;
    out = FromRecord(*entry);
    return true;
}

size_t ZVAnimal::GetCount() { return Count(kAnimals); }

ZVAnimalEntry ZVAnimal::FromRecord(const ZVTableRecord& record)
{
    ZVAnimalEntry entry;
    entry.mKind = record.GetInt(104);
    if (entry.mKind == 10) entry.mFlags |= 1u << 2;
    if (entry.mKind == 11) entry.mFlags |= 1u << 1;
    entry.mUnitClassId = record.GetInt(108);
    // Four id slots are packed into a list without their gaps, so a position in mIds does not tell
    // the slot: 5, 0, 7, -1 becomes 5, 7.
    for (uint32_t offset = 136; offset <= 148; offset += 4)
        if (record.GetInt(offset) > 0) entry.mIds.push_back(record.GetInt(offset));
    static constexpr std::pair<size_t, uint32_t> kDurations[] = {{1, 124}, {2, 128}, {3, 160},  {4, 164},
                                                                 {5, 176}, {6, 180}, {7, 200},  {8, 208},
                                                                 {9, 212}, {10, 220}, {11, 224}};
    // Stored seconds become milliseconds, so 30 gives 30000. The product is unsigned 32-bit, which
    // holds stored values from 0 to 4294967.
    for (const auto& [n, offset] : kDurations)
        entry.mDurations[n] = static_cast<uint32_t>(record.GetInt(offset)) * 1000u;
    static constexpr std::pair<size_t, uint32_t> kValues[] = {{1, 112}, {2, 116}, {3, 156},  {4, 168},
                                                              {5, 172}, {6, 192}, {7, 196},  {8, 204},
                                                              {9, 216}, {10, 244}, {11, 248}};
    for (const auto& [n, offset] : kValues) entry.mValues[n] = record.GetInt(offset);
    static constexpr std::pair<size_t, uint32_t> kFlagBytes[] = {{1, 187}, {2, 188}, {3, 189}, {4, 186}, {5, 184},
                                                                 {6, 120}, {7, 185}, {8, 132}, {9, 133}, {10, 152}};
    // The flag numbers do not follow the byte order (flag 1 is at 187, flag 6 at 120), hence the
    // explicit pairs.
    for (const auto& [n, offset] : kFlagBytes) entry.mFlagBytes[n] = record.GetByte(offset);
    // Graphic 0 is valid here, unlike id 0 above; a negative value leaves mGraphic at -1.
    if (record.GetInt(228) >= 0) entry.mGraphic = record.GetInt(228);
    for (uint32_t offset = 232; offset <= 240; offset += 4)
        if (record.GetInt(offset) >= 0) entry.mExtraGraphics.push_back(record.GetInt(offset));
    return entry;
}

bool ZVAnimal::GetEntry(size_t index, ZVAnimalEntry& out)
{
    const ZVTableEntry entry = Entry(kAnimals, index);
    if (!entry) return false;
    out = FromRecord(*entry);
    return true;
}

bool ZVFindAnimalByClassId(int32_t classId, ZVAnimalEntry& out)
{
    // The decrement inside the test lets an unsigned index run from the last row down to 0 and
    // skips the loop for an empty table. When several rows share a class, the highest row wins.
    // The raw field is compared first, so only the matching row is decoded in full.
    for (size_t i = ZVAnimal::GetCount(); i-- > 0;) {
        const ZVTableEntry entry = Entry(kAnimals, i);
        if (entry && entry->GetInt(108) == classId) {
            out = ZVAnimal::FromRecord(*entry);
            return true;
        }
    }
    return false;
}

bool ZVUnitBehavior::GetEntry(size_t index, ZVUnitBehaviorEntry& out)
{
    const ZVTableEntry entry = Entry(kBehavior, index);
    if (!entry) return false;
    out.mIndex = static_cast<int32_t>(index);
    // Flags 1, 4, 5, 6, 7, 2, 3 at 108 to 114.
    static constexpr size_t kOrder[7] = {1, 4, 5, 6, 7, 2, 3};
    // The order matters to AppliesTo, which reads flags 1, 2 and 3: these come from bytes 108, 113
    // and 114, not from three neighbours.
    for (size_t i = 0; i < 7; ++i) out.mFlags[kOrder[i]] = entry->GetByte(uint32_t(108 + i));
    return true;
}

size_t ZVUnitObjects::GetCount() { return Count(kUnits); }

ZVTableEntry ZVUnitObjects::GetObject(size_t index) { return Entry(kUnits, index); }

bool ZVUnitObjects::MakesUnitClass(const ZVTableRecord& record)
{
    // A record with class id 2048 passes when byte 232 is set; ids -1 and 2049 do not.
    return record.GetByte(232) != 0 && record.GetInt(116) != -1 && record.GetInt(116) < 2049;
}

bool ZVCivSpecificUnitDefinesEntry::Covers(int32_t classId, int32_t category,
                                           const std::set<int32_t>& setsHoldingClass) const
{
    // Value slots default to 0, so class 0 would otherwise match every empty one.
    if (classId == 0) return false;
    auto one = [&](size_t c) {
        // A category holds a class either by naming it directly or through a unit set; a set
        // number of 0 or less means no set.
        return mValues[c] == classId || (mUnitSets[c] > 0 && setsHoldingClass.count(mUnitSets[c]) != 0);
    };
    if (category == 0) {
        for (size_t c = 1; c <= 11; ++c)
            if (one(c)) return true;
        return false;
    }
    // Each of the eleven categories must match by itself, so one empty category makes this false.
    if (category == 12) {
        for (size_t c = 1; c <= 11; ++c)
            if (!one(c)) return false;
        return true;
    }
    // The range tests come first so that one() is not called with an index outside the arrays.
    return category >= 1 && category <= 11 && one(size_t(category));
}

size_t ZVCivSpecificUnitDefines::GetCount() { return Count(kCivDefines); }

ZVCivSpecificUnitDefinesEntry ZVCivSpecificUnitDefines::FromRecord(const ZVTableRecord& record)
{
    ZVCivSpecificUnitDefinesEntry entry;
    entry.mId = record.GetInt(4);
    // Each offset is a value with its unit set 4 bytes later: category 1 uses 108 and 112.
    // Categories 10 and 11 are stored in reverse, at 188 and 180, so the offsets must not be
    // sorted.
    static constexpr uint32_t kPairs[12] = {0, 108, 116, 124, 132, 140, 148, 156, 164, 172, 188, 180};
    for (size_t c = 1; c <= 11; ++c) {
        entry.mValues[c] = record.GetInt(kPairs[c]);
        entry.mUnitSets[c] = record.GetInt(kPairs[c] + 4);
    }
    entry.mFlag1 = record.GetByte(196);
    entry.mFlag2 = record.GetByte(212);
    return entry;
}

bool ZVCivSpecificUnitDefines::GetEntry(size_t index, ZVCivSpecificUnitDefinesEntry& out)
{
    const ZVTableEntry entry = Entry(kCivDefines, index);
    if (!entry) return false;
    out = FromRecord(*entry);
    return true;
}
