/*
 * Turns the raw records of the set-up tables into typed values, using fixed table numbers and byte
 * offsets. Lookups go through Entry, and its result is tested before a field is read, so a missing
 * record ends as 0, false or a stated fallback. Functions that fill an out structure leave it
 * alone when they return false. Above these sit the calculations on the values (bonuses, amounts,
 * packed colours) and the searches, which walk the civilization choices in index order.
 */
#include "halvenmoor/tables/ZVGameSetupTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "corvane/util/UResourceFile.h"

namespace {

ZVTableEntry Entry(int32_t taskId, size_t index) { return ZVGetTableEntry(taskId, index); }
size_t Count(int32_t taskId) { return ZVGetTableCount(taskId); }

// Table numbers as ZVGetTableEntry and ZVGetTableCount take them; tables 10, 16 and 52 are named
// by plain numbers further down.
constexpr int32_t kWorld = 15;
constexpr int32_t kStartingResources = 30;
constexpr int32_t kGameVariant = 31;
constexpr int32_t kCivilizationChoices = 39;

// Record offset to entry position of a game variant.
constexpr std::pair<uint32_t, uint8_t> kVariantFields[] = {
    {104, 57}, {108, 1}, {116, 2}, {124, 3}, {132, 4}, {140, 5}, {148, 6}, {156, 7}, {164, 8},
    {172, 9}, {180, 10}, {112, 47}, {120, 48}, {128, 49}, {136, 50}, {144, 51}, {152, 52},
    {160, 53}, {168, 54}, {176, 55}, {184, 56}, {188, 11}, {192, 12}, {196, 30}, {200, 31},
    {204, 33}, {208, 32}, {216, 58}, {220, 59}, {224, 13}, {228, 14}, {232, 15}, {236, 60},
    {240, 16}, {244, 17}, {248, 19}, {252, 20}, {256, 18}, {260, 23}, {264, 24}, {268, 26},
    {272, 25}, {276, 42}, {280, 61}, {284, 43}, {288, 62}, {292, 44}, {296, 38}, {300, 40},
    {304, 45}, {308, 46}, {72, 63},
};

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

} // namespace

size_t ZVWorldTable::GetCount() { return Count(kWorld); }

bool ZVWorldTable::HasEntry(size_t index) { return Entry(kWorld, index) != nullptr; }

float ZVWorldTable::GetFloat(size_t index)
{
    const ZVTableEntry entry = Entry(kWorld, index);
    return entry ? entry->GetFloat(0) : 0.0f;
}

float ZVWorldTable::GetSecondFloat(size_t index)
{
    const ZVTableEntry entry = Entry(kWorld, index);
    return entry ? entry->GetFloat(4) : 0.0f;
}

// The integer is the record's sixth four-byte value, hence offset 20. A missing record also gives
// 0, and HasEntry tells the two cases apart.
int32_t ZVWorldTable::GetInteger(size_t index)
{
    const ZVTableEntry entry = Entry(kWorld, index);
    return entry ? entry->GetInt(20) : 0;
}

int32_t ZVWorldTable::GetIntegerUpperBound(size_t index)
{
    const ZVTableEntry entry = Entry(kWorld, index);
    return entry ? entry->GetInt(24) : 0;
}

// The slot holds raw bits, so the caller must know the type at each position: 1 to 10 are read as
// floats, 47 to 56 as integers.
float ZVGameVariantEntry::GetFloat(size_t position) const
{
    if (position >= mValues.size()) return 0.0f;
    float value;
    std::memcpy(&value, &mValues[position], 4);
    return value;
}

int32_t ZVGameVariantEntry::GetInt(size_t position) const
{
    return position < mValues.size() ? static_cast<int32_t>(mValues[position]) : 0;
}

// Zero, negative, infinite and not-a-number values all become 1, so a variant without a usable
// factor leaves amounts unscaled.
float ZVGameVariantEntry::GetResourceScale() const
{
    const float f = GetFloat(18);
    return std::isfinite(f) && f > 0.0f ? f : 1.0f;
}

int32_t ZVGameVariantEntry::GetResourceSpread() const { return std::max(0, GetInt(45)); }

size_t ZVGameVariant::GetCount() { return Count(kGameVariant); }

bool ZVDbGetRulesRecord(size_t index, ZVGameVariantEntry& out) { return ZVGameVariant::GetEntry(index, out); }

// The fallback covers a missing variant only; a position past the end of an existing one gives 0.
// The sign is tested before the cast, which would turn -1 into a huge index.
float ZVDbGetRulesFloat(int32_t variant, size_t position, float fallback)
{
    ZVGameVariantEntry rules;
    if (variant < 0 || !ZVDbGetRulesRecord(size_t(variant), rules)) return fallback;
    return rules.GetFloat(position);
}

ZVGameVariantEntry ZVGameVariant::FromRecord(const ZVTableRecord& record)
{
    ZVGameVariantEntry entry;
    // No record offset feeds positions 37 and 39, so they keep this 1.0, while other unfed
    // positions such as 21 stay 0.
    entry.mValues[37] = FloatBits(1.0f);
    entry.mValues[39] = FloatBits(1.0f);
    // Bits are copied without conversion, so one loop serves floats and integers. The record
    // alternates bonus and unit set, which are separated here: offset 108 goes to position 1 and
    // 112 to 47, then 116 to 2 and 120 to 48.
    for (const auto& [offset, position] : kVariantFields) entry.mValues[position] = record.GetUInt(offset);
    entry.mFlag = record.GetByte(324);
    entry.mMoraleBuildingLimit = record.GetInt(312);
    return entry;
}

bool ZVGameVariant::GetEntry(size_t index, ZVGameVariantEntry& out)
{
    const ZVTableEntry entry = Entry(kGameVariant, index);
    if (!entry) return false;
    out = FromRecord(*entry);
    return true;
}

// Position 47 + k holds a unit set and 1 + k its bonus, so the set at 49 pays the bonus at 3. The
// first matching set wins and bonuses are not added up, which makes the order of the sets matter.
// The contains function is tested because calling an empty std::function throws.
float ZVGameVariant::GetHitPointBonus(const ZVGameVariantEntry& entry, int32_t unitClass,
                                      const ZVUnitSetContains& contains)
{
    for (size_t k = 0; k < 10; ++k) {
        const int32_t set = entry.GetInt(47 + k);
        if (set > 0 && contains && contains(set, unitClass)) return entry.GetFloat(1 + k);
    }
    return 0.0f;
}

// Unit set 61 guards factor 42, and GetFlightTimeFactor pairs 62 with 43 in the same way; 1 leaves
// a multiplied value unchanged.
float ZVGameVariant::GetAttackFactor(const ZVGameVariantEntry& entry, int32_t unitClass, const ZVUnitSetContains& contains)
{
    const int32_t set = entry.GetInt(61);
    return set >= 1 && contains && contains(set, unitClass) ? entry.GetFloat(42) : 1.0f;
}

float ZVGameVariant::GetFlightTimeFactor(const ZVGameVariantEntry& entry, int32_t unitClass,
                                         const ZVUnitSetContains& contains)
{
    const int32_t set = entry.GetInt(62);
    return set >= 1 && contains && contains(set, unitClass) ? entry.GetFloat(43) : 1.0f;
}

size_t ZVRandomMapTable::GetCount() { return Count(16); }

bool ZVRandomMapTable::GetEntry(size_t index, ZVRandomMapTableEntry& out)
{
    if (!Entry(16, index)) return false;
    out = ZVRandomMapTableEntry{};
    return true;
}

size_t ZVColorTable::GetCount() { return Count(10); }

namespace {
// Clamping comes before packing so that a channel above 1 cannot spill into its neighbour. Red 1,
// green 0 and blue 0.6 give 255, 0 and 153, packed as 0xffff0099.
uint32_t PackOpaque(float r, float g, float b)
{
    const auto c = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return 0xff000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

// A bad index falls back to entry 0, and without that entry to a grey of the factor itself: white
// at 1, 0xff999999 at 0.6.
uint32_t MapColor(int32_t index, float factor)
{
    ZVPlayerColors colors;
    if (index < 0 || !ZVColorTable::GetEntry(size_t(index), colors)) {
        if (!ZVColorTable::GetEntry(0, colors)) return PackOpaque(factor, factor, factor);
    }
    const auto& c = colors.mColors[1];
    return PackOpaque(c[0] * factor, c[1] * factor, c[2] * factor);
}
} // namespace

uint32_t ZVColorTable::GetMapColor(int32_t index) { return MapColor(index, 1.0f); }
uint32_t ZVColorTable::GetDimMapColor(int32_t index) { return MapColor(index, 0.6f); }

bool ZVColorTable::GetEntry(size_t index, ZVPlayerColors& out)
{
    const ZVTableEntry entry = Entry(10, index);
    if (!entry) return false;
    for (size_t c = 0; c < 3; ++c) {
        out.mColors[0][c] = entry->GetFloat(uint32_t(108 + 4 * c));
        out.mColors[1][c] = entry->GetFloat(uint32_t(120 + 4 * c));
        // Computed from the second colour, so it must follow the line that reads it.
        out.mColors[2][c] = out.mColors[1][c] * 0.6f;
        out.mColors[3][c] = entry->GetFloat(uint32_t(132 + 4 * c));
    }
    return true;
}

bool ZVCivSpecificAI::GetEntry(size_t index, ZVCivSpecificAIEntry& out)
{
    if (index < 1 || index > 148) return false;
    const ZVTableEntry entry = Entry(52, index);
    if (!entry) return false;
    // The loop below writes pairs 3 to 11 only; filling first keeps the caller's old values out of
    // pairs 0 to 2.
    out.mFactors.fill(1.0f);
    out.mLimits.fill(-1.0f);
    out.mValue = entry->GetInt(104);
    out.mIndex = entry->GetInt(108);
    // Pairs 3 to 11: (factor, limit) offsets; pair 9 repeats pair 5's.
    static constexpr std::pair<uint32_t, uint32_t> kPairs[9] = {
        {112, 116}, {120, 124}, {128, 132}, {144, 148}, {152, 156}, {160, 164}, {128, 132}, {136, 140}, {168, 172},
    };
    // The offsets do not rise evenly, so they cannot be replaced by a formula: p = 3 fills pair 6
    // from 144 and 148, while p = 7 fills pair 10 from 136 and 140.
    for (size_t p = 0; p < 9; ++p) {
        out.mFactors[3 + p] = entry->GetFloat(kPairs[p].first);
        out.mLimits[3 + p] = entry->GetFloat(kPairs[p].second);
    }
    return true;
}

size_t ZVStartingResources::GetCount() { return Count(kStartingResources); }

bool ZVStartingResources::GetEntry(size_t index, ZVStartingResourcesEntry& out)
{
    const ZVTableEntry entry = Entry(kStartingResources, index);
    if (!entry) return false;
    out.mId = entry->GetInt(104);
    for (size_t k = 0; k < 5; ++k) out.mAmounts[k] = entry->GetInt(static_cast<uint32_t>(112 + 4 * k));
    out.mSixth = entry->GetInt(108);
    out.mScaleByCivilization = entry->GetByte(132);
    return true;
}

int32_t ZVStartingResources::GetAmount(const ZVStartingResourcesEntry& entry, int32_t kind, size_t civilizationChoice)
{
    if (kind < 2 || kind > 6) return 0;
    const int32_t amount = entry.mAmounts[static_cast<size_t>(kind - 2)];
    ZVCivilizationChoice choice;
    // Only a flag of exactly 1 asks for scaling, and a civilization choice that does not exist
    // leaves the amount as it is.
    if (entry.mScaleByCivilization != 1 || !ZVTessalineCivilizationTable::GetByIndex(civilizationChoice, choice))
        return amount;
    // Adding 0.5 before floor rounds halves upward: 15 times 1.5 is 22.5 and gives 23, while -2.5
    // gives -2.
    const double scaled = std::floor(double(amount) * double(choice.mFactors[static_cast<size_t>(kind - 2)]) + 0.5);
    // Limits the result before the cast, since converting a double outside the int32_t range is
    // undefined.
    if (scaled >= 2147483647.0) return 2147483647;
    if (scaled <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(scaled);
}

size_t ZVTessalineCivilizationTable::GetCount() { return Count(kCivilizationChoices); }

ZVCivilizationChoice ZVTessalineCivilizationTable::FromRecord(const ZVTableRecord& record)
{
    ZVCivilizationChoice choice;
    choice.mValueP = record.GetInt(0);
    choice.mCivilization = record.GetInt(4);
    choice.mName = record.GetText(108, 100);
    choice.mNameStringId = record.GetInt(208);
    choice.mFirstEpoch = record.GetInt(212);
    choice.mLastEpoch = record.GetInt(216);
    // Reads twenty slots and drops negative ids, so a position in mIds is not a slot number: 7,
    // -1, 9 becomes 7, 9.
    for (uint32_t offset = 220; offset <= 296; offset += 4) {
        const int32_t id = record.GetInt(offset);
        if (id >= 0) choice.mIds.push_back(id);
    }
    choice.mValueQ = record.GetInt(300);
    choice.mValueR = record.GetInt(304);
    choice.mValueS = record.GetInt(308);
    // Kinds 2, 3, 4, 5, 6 from offsets 312, 316, 328, 320, 324.
    const uint32_t factorOffsets[5] = {312, 316, 328, 320, 324};
    for (size_t k = 0; k < 5; ++k) choice.mFactors[k] = record.GetFloat(factorOffsets[k]);
    choice.mValueT = record.GetInt(332);
    choice.mValueU = record.GetInt(336);
    choice.mFlag = record.GetByte(340);
    return choice;
}

bool ZVTessalineCivilizationTable::GetByIndex(size_t index, ZVCivilizationChoice& out)
{
    const ZVTableEntry entry = Entry(kCivilizationChoices, index);
    if (!entry) return false;
    out = FromRecord(*entry);
    return true;
}

bool ZVTessalineCivilizationTable::HasFlag(size_t index)
{
    const ZVTableEntry entry = Entry(kCivilizationChoices, index);
    return entry && entry->GetByte(340) != 0;
}

// Adds to the list without clearing it. Skipped choices leave no gap, so a position in the list is
// not a table index; ZVFindCivilizationByName leads from a name back to an index.
void ZVTessalineCivilizationTable::ListNamesForEpoch(int32_t epoch, std::vector<std::string>& out,
                                                     bool includeFirst, const UResourceFile& strings)
{
    const size_t count = GetCount();
    for (size_t i = includeFirst ? 0 : 1; i < count; ++i) {
        ZVCivilizationChoice choice;
        if (!GetByIndex(i, choice) || !choice.Offers(epoch)) continue;
        UWideString text;
        strings.GetString(choice.mNameStringId, text);
        out.push_back(static_cast<const char*>(text));
    }
}

// The comparison is exact, including case, so the text must come from the same language's strings.
// When two choices share a name, the lower index wins.
size_t ZVFindCivilizationByName(const std::string& text, const UResourceFile& strings)
{
    const size_t count = ZVTessalineCivilizationTable::GetCount();
    for (size_t i = 0; i < count; ++i) {
        ZVCivilizationChoice choice;
        if (!ZVTessalineCivilizationTable::GetByIndex(i, choice)) continue;
        UWideString name;
        if (strings.GetString(choice.mNameStringId, name) == 0 && text == static_cast<const char*>(name)) return i;
    }
    return count;
}

void ZVCollectCivilizationIds(int32_t epoch, std::set<int32_t>& out, bool includeFirst)
{
    const size_t count = ZVTessalineCivilizationTable::GetCount();
    for (size_t i = includeFirst ? 0 : 1; i < count; ++i) {
        ZVCivilizationChoice choice;
        if (!ZVTessalineCivilizationTable::GetByIndex(i, choice) || !choice.Offers(epoch)) continue;
        // Numbers outside 1 to 11 are left out, and the set merges choices that share a
        // civilization.
        if (choice.mCivilization >= 1 && choice.mCivilization <= 11) out.insert(choice.mCivilization);
    }
}

size_t ZVFindCivilizationForEpoch(int32_t epoch, size_t current, bool includeFirst)
{
    const size_t count = ZVTessalineCivilizationTable::GetCount();
    // Index 0 is refused here, so both the test of the current choice and the search below obey
    // includeFirst.
    auto fits = [&](size_t index) {
        if (index == 0 && !includeFirst) return false;
        ZVCivilizationChoice choice;
        return ZVTessalineCivilizationTable::GetByIndex(index, choice) && choice.Offers(epoch);
    };
    // The current choice is tried before the search so that a valid selection does not jump to a
    // lower index. The range test also rejects the huge index that SetStartingEpoch passes for a
    // negative civilization.
    if (current < count && fits(current)) return current;
    for (size_t i = 0; i < count; ++i)
        if (fits(i)) return i;
    return count;
}
