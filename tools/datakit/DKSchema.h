#pragma once
// What the data kit knows of each table file: where its source is, the shape
// of its records and the names of the fields a source row may set. Adding a
// field to a table is one line of its schema.

#include <cstdint>
#include <string>
#include <vector>

#include "halvenmoor/tables/ZVTableFile.h"

enum class DKType : uint8_t {
    Int,    // 32-bit signed (a TOML integer or boolean)
    UInt,   // 32-bit unsigned
    Float,  // 32-bit float (a TOML float or integer)
    Byte,   // one byte, 0 to 255 (or a boolean)
    Text,   // NUL-terminated text in a field of width bytes
    Ints,   // width 32-bit signed values, 4 apart (a TOML array)
    Floats, // width floats, 4 apart
    Bytes,  // width bytes (a TOML array)
};

struct DKField {
    const char* mName;
    uint32_t mOffset;
    DKType mType;
    uint32_t mWidth = 0;      // Text: bytes; Ints, Floats, Bytes: elements
    double mDefault = 0;      // what the kit puts into every record (and every element) first
    int32_t mRefTable = 0;    // a task id: the value is the name of a row of that table
};

struct DKSchema {
    int32_t mTaskId;            // the reader's table (ZVFindTableInfo); 0 for the kit's own forms
    const char* mSource;        // below the source folder ("db/dbobjects.toml")
    const char* mOutput;        // below the output folder ("db\dbobjects.dat")
    ZVTableLayout mLayout;
    std::vector<const char*> mStrings; // names of the leading wide strings
    std::vector<DKField> mFields;
    // Placement of rows in the file. Position tables place a row at its
    // "index" (or after the previous row); with mPositionField the index is
    // also stored in that field, offset by mPositionBase.
    bool mByPosition = true;
    int32_t mPositionField = -1;
    int32_t mPositionBase = 0;
    int32_t mFixedCount = -1;  // the file holds exactly this many records (pads added)
    int32_t mMaxCount = -1;
    // Keyed tables: every key from mFillKeyMin to mFillKeyMax gets a record
    // (the key stored at mPositionField).
    int32_t mFillKeyMin = 0;
    int32_t mFillKeyMax = -1;
    // What a reference to a row of this table stands for: the row's position
    // (-1) or the value of the field at this offset.
    int32_t mIdField = -1;
    bool mWithCount = true; // false: records back to back with no count in front
};

const std::vector<DKSchema>& DKSchemas();
const DKSchema* DKFindSchema(int32_t taskId);
