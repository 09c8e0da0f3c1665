/*
 * Describes the database table files and turns their records into entries that are looked up by
 * task id and index. Load reads the records, checks their float fields and passes them to Place,
 * which applies the table's row of kInfos; Assign enters at Place. Both do this work before taking
 * the table's lock, so readers wait only while the entries are replaced. The table objects are
 * made once, on first use, and stay in place when they are cleared.
 */
#include "halvenmoor/tables/ZVDatabaseTable.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "corvane/file/FSFile.h"

namespace {

// The offset is a template argument so that each use is a plain function, which is what the
// mMakesEntry pointer can hold.
template <uint32_t kOffset>
bool NotMinusOne(const ZVTableRecord& r) { return r.GetInt(kOffset) != -1; }
template <uint32_t kOffset>
bool NotNegative(const ZVTableRecord& r) { return r.GetInt(kOffset) >= 0; }
// Stricter than NotNegative: a field of 0 makes no entry here.
template <uint32_t kOffset>
bool Positive(const ZVTableRecord& r) { return r.GetInt(kOffset) > 0; }
template <uint32_t kOffset>
bool NotZero(const ZVTableRecord& r) { return r.GetInt(kOffset) != 0; }

// A default hot key needs a command name and a key.
bool HotKeyBound(const ZVTableRecord& r) { return r.GetInt(120) >= 0 && !r.GetText(8, 100).empty(); }

using P = ZVTablePlacement;

// The numbers after the predicate are exact count, maximum count, key offset, lowest key and
// highest key. Row 11 wants exactly 3 records, row 9 at most 81, and row 26 reads its key at
// offset 4 and accepts 1 to 148. Tables keep a reference to their row, so the rows must stay where
// they are.
const std::vector<ZVTableInfo> kInfos = {
    {1, "db\\dbmusic.dat", {0, 208}, P::Append, NotMinusOne<4>},
    {2, "db\\dbobjects.dat", {0, 1936}, P::Position, nullptr},
    {3, "db\\dbgraphics.dat", {33, 816}, P::Position, NotZero<204>},
    {4, "db\\dbsounds.dat", {1, 232}, P::Position, nullptr},
    {5, "db\\dbButtons.dat", {0, 228}, P::Position, nullptr},
    {9, "db\\dbfamily.dat", {0, 412}, P::Position, nullptr, -1, 81},
    {10, "db\\dbcolortable.dat", {0, 168}, P::Position, nullptr},
    {11, "db\\dbaiunittargeting.dat", {0, 160}, P::Position, nullptr, 3},
    {12, "db\\dbterrain.dat", {1, 304}, P::Position, nullptr},
    {14, "db\\dbterrainType.dat", {0, 128}, P::Position, nullptr},
    {15, "db\\dbworld.dat", {0, 32}, P::Position, nullptr},
    {16, "db\\dbrandommap.dat", {0, 132}, P::Position, nullptr},
    {17, "db\\dbcivilization.dat", {0, 896}, P::Append, Positive<4>},
    {18, "db\\dbgfxeffects.dat", {0, 232}, P::Position, Positive<104>},
    {20, "db\\dbweapontohit.dat", {0, 132}, P::Position, nullptr, 6},
    {21, "db\\dbcalamity.dat", {0, 264}, P::Position, NotNegative<128>},
    {22, "db\\dbunitset.dat", {0, 272}, P::Position, Positive<104>},
    {23, "db\\dbareaeffect.dat", {0, 200}, P::Position, Positive<104>},
    {25, "db\\dbupgrade.dat", {0, 240}, P::Position, NotNegative<224>},
    {26, "db\\dbcpbehavior.dat", {0, 56}, P::Keyed, nullptr, -1, -1, 4, 1, 148},
    {27, "db\\dbambientsounds.dat", {0, 152}, P::Keyed, nullptr, -1, -1, 104, 0, -1},
    {28, "db\\dbAnimals.dat", {0, 272}, P::Position, nullptr},
    {29, "db\\dbUnitBehavior.dat", {0, 124}, P::Position, NotNegative<104>},
    {30, "db\\dbStartingResources.dat", {0, 136}, P::Append, NotNegative<104>},
    {31, "db\\dbGameVariant.dat", {0, 332}, P::Append, NotNegative<104>},
    {32, "db\\dbpremadecivs.dat", {0, 124}, P::Position, nullptr},
    {33, "db\\dbcliffterrain.dat", {0, 124}, P::Position, NotNegative<104>},
    {34, "db\\dbcivpowers.dat", {0, 56}, P::Position, nullptr},
    {35, "db\\dbterraineffects.dat", {0, 72}, P::Position, nullptr},
    {38, "db\\dbnewgfxeffecttable.dat", {0, 208}, P::Append, NotNegative<204>},
    {39, "db\\dbtessalinecivtable.dat", {0, 344}, P::Position, NotNegative<4>},
    {40, "db\\dbcivspecificunitdefines.dat", {0, 216}, P::Append, nullptr},
    {41, "DB\\dbuihotkey.dat", {0, 136}, P::Append, HotKeyBound, -1, -1, 0, 0, -1, true},
    {51, "db\\dbmousepointer.dat", {0, 224}, P::Position, NotNegative<204>},
    {52, "DB\\dbcivspecai.dat", {0, 196}, P::Keyed, nullptr, -1, -1, 108, 1, 148},
};

std::map<int32_t, std::unique_ptr<ZVDatabaseTable>>& Tables()
{
    // Built on the first call, which must come after kInfos is initialised; a static initialiser
    // in another source file could run too early.
    static std::map<int32_t, std::unique_ptr<ZVDatabaseTable>> tables = [] {
        std::map<int32_t, std::unique_ptr<ZVDatabaseTable>> made;
        // If an id were listed twice, emplace would keep the first row, the same one
        // ZVFindTableInfo returns.
        for (const ZVTableInfo& info : kInfos) made.emplace(info.mTaskId, std::make_unique<ZVDatabaseTable>(info));
        return made;
    }();
    return tables;
}

std::vector<ZVTableEntry> Place(const ZVTableInfo& info, std::vector<ZVTableRecord> records)
{
    std::vector<ZVTableEntry> entries;
    const auto count = static_cast<int64_t>(records.size());
    // A count that does not fit returns no entries, and Load then replaces the old ones with that
    // empty list and answers 0. For row 9, 81 records are placed and 82 leave the table empty.
    if (info.mExactCount >= 0 && count != info.mExactCount) return entries;
    if (info.mMaxCount >= 0 && count > info.mMaxCount) return entries;
    if (info.mPlacement == P::Keyed) {
        // Row 26 gets 149 slots however many records the file has. Row 27 has no highest key, so
        // 10 records give a top of 9 and 10 slots, and an empty file gives none.
        const int64_t top = info.mKeyMax >= 0 ? info.mKeyMax : count - 1;
        entries.resize(static_cast<size_t>(std::max<int64_t>(top + 1, 0)));
        for (ZVTableRecord& record : records) {
            const int32_t key = record.GetInt(info.mKeyOffset);
            // Has to come before the cast to an index below, which a negative key would turn into
            // a huge number. With a lowest key of 1, slot 0 stays null.
            if (key < info.mKeyMin || key > top) continue;
            if (info.mMakesEntry != nullptr && !info.mMakesEntry(record)) continue;
            // When two records hold the same key, the later one in the file replaces the earlier.
            entries[static_cast<size_t>(key)] = std::make_shared<const ZVTableRecord>(std::move(record));
        }
        return entries;
    }
    for (ZVTableRecord& record : records) {
        const bool makes = info.mMakesEntry == nullptr || info.mMakesEntry(record);
        // If the second of three records makes no entry, Position gives first, null, third, while
        // Append gives first, third, and the third record moves to index 1.
        if (makes)
            entries.push_back(std::make_shared<const ZVTableRecord>(std::move(record)));
        else if (info.mPlacement == P::Position)
            entries.push_back(nullptr);
    }
    return entries;
}

} // namespace

std::vector<uint32_t> ZVTableFloatOffsets(int32_t taskId)
{
    switch (taskId) {
    case 39: return {312, 316, 320, 324, 328}; // the civilisation choices' resource factors
    case 31: {
        // Every float of a game variant: the hit-point bonuses, the resource
        // and speed factors and the attack and flight factors.
        std::vector<uint32_t> offsets;
        // The upper bounds are included: this loop gives the ten offsets 108, 116 and so on to
        // 180, leaving out the four bytes between each pair. The whole list comes to 10 + 6 + 3 +
        // 10 + 3 = 32 offsets.
        for (uint32_t o = 108; o <= 180; o += 8) offsets.push_back(o);
        for (uint32_t o = 188; o <= 208; o += 4) offsets.push_back(o);
        for (uint32_t o = 224; o <= 232; o += 4) offsets.push_back(o);
        for (uint32_t o = 240; o <= 276; o += 4) offsets.push_back(o);
        for (const uint32_t o : {284u, 296u, 300u}) offsets.push_back(o);
        return offsets;
    }
    default: return {};
    }
}

namespace {

bool CheckFloats(const ZVTableInfo& info, const std::vector<ZVTableRecord>& records, std::string& error)
{
    const std::vector<uint32_t> offsets = ZVTableFloatOffsets(info.mTaskId);
    for (size_t i = 0; i < records.size(); ++i) {
        for (const uint32_t offset : offsets) {
            // Infinities are refused as well as NaN. The first bad field ends the check, and the
            // message counts records from 0; a table without listed offsets passes at once.
            if (!std::isfinite(records[i].GetFloat(offset))) {
                error = std::string(info.mFile) + ": record " + std::to_string(i) + " holds a value that is not a number at offset " +
                        std::to_string(offset);
                return false;
            }
        }
    }
    return true;
}

} // namespace

const std::vector<ZVTableInfo>& ZVTableInfos() { return kInfos; }

const ZVTableInfo* ZVFindTableInfo(int32_t taskId)
{
    for (const ZVTableInfo& info : kInfos)
        if (info.mTaskId == taskId) return &info;
    return nullptr;
}

ZVDatabaseTable::ZVDatabaseTable(const ZVTableInfo& info) : mInfo(info) {}

long ZVDatabaseTable::Load(FSFile& file)
{
    std::vector<ZVTableRecord> records;
    std::string error;
    // Kept apart from result because the failure branch must tell a read fault, after which whole
    // records may be used, from a bad float, after which the records are dropped.
    const long read = ZVReadTable(file, mInfo.mLayout, records, error, mInfo.mKeepWholeRecords);
    long result = read;
    if (result == 0 && !CheckFloats(mInfo, records, error)) result = kzvTableDamaged;
    if (result != 0) {
        // The whole records of a damaged file, for the tables that keep them.
        std::vector<ZVTableEntry> kept;
        if (read != 0 && mInfo.mKeepWholeRecords && !records.empty()) kept = Place(mInfo, std::move(records));
        std::unique_lock lock(mLock);
        // When nothing could be kept, for instance because the damage is in the first record, the
        // old entries stay.
        if (!kept.empty()) mEntries = std::move(kept);
        mLastError = error;
        return result;
    }
    std::vector<ZVTableEntry> entries = Place(mInfo, std::move(records));
    std::unique_lock lock(mLock);
    mEntries = std::move(entries);
    // GetLastError thus speaks of the latest load only; a success wipes an earlier fault.
    mLastError.clear();
    return 0;
}

// Applies the count, key and predicate rules of Place; the float check belongs to Load.
void ZVDatabaseTable::Assign(std::vector<ZVTableRecord> records)
{
    std::vector<ZVTableEntry> entries = Place(mInfo, std::move(records));
    std::unique_lock lock(mLock);
    mEntries = std::move(entries);
    mLastError.clear();
}

void ZVDatabaseTable::Clear()
{
    // Declared before the lock so that the records are freed after it is released. The last error
    // text is left as it was.
    std::vector<ZVTableEntry> old;
    std::unique_lock lock(mLock);
    old.swap(mEntries);
}

size_t ZVDatabaseTable::GetCount() const
{
    std::shared_lock lock(mLock);
    return mEntries.size();
}

ZVTableEntry ZVDatabaseTable::Get(size_t index) const
{
    std::shared_lock lock(mLock);
    // The shared reference is copied while the lock is held, so a reload cannot free the record
    // between the lookup and the copy.
    return index < mEntries.size() ? mEntries[index] : nullptr;
}

std::vector<ZVTableEntry> ZVDatabaseTable::GetAll() const
{
    std::shared_lock lock(mLock);
    // A snapshot of the references, not of the records: later loads do not change the returned
    // list.
    return mEntries;
}

std::string ZVDatabaseTable::GetLastError() const
{
    std::shared_lock lock(mLock);
    return mLastError;
}

ZVDatabaseTable* ZVGetTable(int32_t taskId)
{
    auto& tables = Tables();
    const auto found = tables.find(taskId);
    // The map does not change once it is built, so the pointer stays good until the program's
    // statics are destroyed.
    return found != tables.end() ? found->second.get() : nullptr;
}

ZVTableEntry ZVGetTableEntry(int32_t taskId, size_t index)
{
    ZVDatabaseTable* table = ZVGetTable(taskId);
    return table != nullptr ? table->Get(index) : nullptr;
}

size_t ZVGetTableCount(int32_t taskId)
{
    ZVDatabaseTable* table = ZVGetTable(taskId);
    // Another thread may reload the table after this answer; an index that has gone out of range
    // then gives null from ZVGetTableEntry.
    return table != nullptr ? table->GetCount() : 0;
}

void ZVClearAllTables()
{
    // Tables are emptied one after another, each under its own lock, so a reader may see some
    // cleared and others still full.
    for (auto& [id, table] : Tables()) table->Clear();
}
