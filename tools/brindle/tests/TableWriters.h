/*
 * Turns plain rows of test data into table files laid out as the loaders expect.
 * BrindleWriteTables builds the records for one table after another and passes them to
 * BrindleWriteTable, which encodes them and writes the file. They share one error text, which must
 * be empty on entry, because a text already there stops the work before the first file.
 */
#pragma once
// Writes the three tables the checker reads (objects, terrains, cliff
// terrains) in the game's record layouts, with the shell's table writer.

#include <cstdint>
#include <string>
#include <vector>

#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVTableFile.h"

struct BrindleObjectRow {
    std::string mName;
    uint32_t mUnitClass = 0;
    // 0 makes the unit loader skip the row.
    uint8_t mFlag = 1;
};

struct BrindleNamedRow {
    std::string mName;
    int32_t mId = 0; // negative: the record stands for nothing
};

inline bool BrindleWriteTable(const std::string& path, int32_t taskId, const std::vector<ZVTableRecord>& records,
                              std::string& error)
{
    std::vector<uint8_t> bytes;
    // A failed encoding stops here, so no file is written from it.
    return ZVEncodeTable(ZVFindTableInfo(taskId)->mLayout, records, bytes, error) &&
           ZVWriteFileAtomically(path, bytes, error);
}

// root/db/dbobjects.dat, root/db/dbterrain.dat, root/db/dbcliffterrain.dat.
inline bool BrindleWriteTables(const std::string& root, const std::vector<BrindleObjectRow>& objects,
                               const std::vector<BrindleNamedRow>& terrains, const std::vector<BrindleNamedRow>& cliffs,
                               std::string& error)
{
    std::vector<ZVTableRecord> records;
    for (const BrindleObjectRow& row : objects) {
        ZVTableRecord record(ZVFindTableInfo(2)->mLayout);
        // A name that does not fit only sets error; the loop runs on, and the check after it
        // returns before this table is written.
        if (!record.SetText(0, 104, row.mName)) error = "object name too long: " + row.mName;
        record.SetUInt(116, row.mUnitClass);
        record.SetByte(232, row.mFlag);
        records.push_back(record);
    }
    if (!error.empty() || !BrindleWriteTable(root + "/db/dbobjects.dat", 2, records, error)) return false;

    records.clear();
    for (const BrindleNamedRow& row : terrains) {
        ZVTableRecord record(ZVFindTableInfo(12)->mLayout);
        record.mStrings[0] = UWideString(("textures\\" + row.mName).c_str());
        if (!record.SetText(0, 100, row.mName)) error = "terrain name too long: " + row.mName;
        record.SetInt(204, row.mId);
        records.push_back(record);
    }
    if (!error.empty() || !BrindleWriteTable(root + "/db/dbterrain.dat", 12, records, error)) return false;

    records.clear();
    for (const BrindleNamedRow& row : cliffs) {
        ZVTableRecord record(ZVFindTableInfo(33)->mLayout);
        if (!record.SetText(0, 100, row.mName)) error = "cliff name too long: " + row.mName;
        record.SetInt(104, row.mId);
        records.push_back(record);
    }
    // A false result here can leave the object and terrain files already written.
    return error.empty() && BrindleWriteTable(root + "/db/dbcliffterrain.dat", 33, records, error);
}
