#pragma once
// The database tables of the game: what each table file holds (its record
// shape, how records are placed, which records make entries) and the global
// table objects that the start-up tasks fill.
//
// A table is loaded whole or not at all: the file is read and checked first,
// then the entries replace the old ones under the table's lock. Readers on
// other threads take shared references to entries, so an entry they hold
// stays valid while the table is reloaded or cleared.

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "halvenmoor/tables/ZVTableFile.h"

class FSFile;

// How the records of a file become entries.
enum class ZVTablePlacement : uint8_t {
    Position, // entry i is record i; a record that makes no entry leaves null
    Append,   // entries in file order, records that make no entry left out
    Keyed,    // entry at the index held in the record (mKeyOffset); out of range left out
};

struct ZVTableInfo {
    int32_t mTaskId;
    const char* mFile; // the name on the data search path ("db\dbobjects.dat")
    ZVTableLayout mLayout;
    ZVTablePlacement mPlacement;
    // Whether a record makes an entry; null: every record does.
    bool (*mMakesEntry)(const ZVTableRecord& record);
    int32_t mExactCount = -1; // a file with another count loads nothing (and succeeds)
    int32_t mMaxCount = -1;   // a file with more records loads nothing (and succeeds)
    // Keyed tables: the 32-bit index at this offset, accepted from mKeyMin
    // to mKeyMax; the table has mKeyMax + 1 slots.
    uint32_t mKeyOffset = 0;
    int32_t mKeyMin = 0;
    int32_t mKeyMax = -1;
    // A damaged file still gives the whole records before the damage (the
    // load reports the damage all the same).
    bool mKeepWholeRecords = false;
};

// Every table of the task list that is a plain table file, by task id.
const std::vector<ZVTableInfo>& ZVTableInfos();
const ZVTableInfo* ZVFindTableInfo(int32_t taskId);
// The record offsets of a table's float fields that must hold finite numbers
// (a load refuses a record where one does not); empty for most tables.
std::vector<uint32_t> ZVTableFloatOffsets(int32_t taskId);

using ZVTableEntry = std::shared_ptr<const ZVTableRecord>;

class ZVDatabaseTable {
public:
    explicit ZVDatabaseTable(const ZVTableInfo& info);
    ZVDatabaseTable(const ZVDatabaseTable&) = delete;
    ZVDatabaseTable& operator=(const ZVDatabaseTable&) = delete;

    const ZVTableInfo& GetInfo() const { return mInfo; }

    // Reads the file. 0 on success; otherwise the table keeps what it held
    // before and GetLastError names the file and the fault.
    long Load(FSFile& file);
    // Places already parsed records (the same rules as Load).
    void Assign(std::vector<ZVTableRecord> records);
    void Clear();

    size_t GetCount() const;
    // The entry at the index, or null (out of range or no entry there).
    ZVTableEntry Get(size_t index) const;
    std::vector<ZVTableEntry> GetAll() const;
    std::string GetLastError() const;

private:
    const ZVTableInfo& mInfo;
    mutable std::shared_mutex mLock;
    std::vector<ZVTableEntry> mEntries;
    std::string mLastError;
};

// The global table of a task id, or null when the id names no table file.
ZVDatabaseTable* ZVGetTable(int32_t taskId);
// Entry index of that table, null when the table or the entry does not exist.
ZVTableEntry ZVGetTableEntry(int32_t taskId, size_t index);
// The table's number of entries, 0 when there is no such table.
size_t ZVGetTableCount(int32_t taskId);
// Empties every table (the database shutdown).
void ZVClearAllTables();
