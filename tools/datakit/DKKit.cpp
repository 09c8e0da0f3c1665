/*
 * Turns a folder of TOML sources into a map of named byte buffers, and writes such a map to disk
 * and into an archive. DKBuildFiles runs Kit first and then the separate builders, all adding to
 * one local map that reaches the caller once every step has succeeded. Kit collects the rows of
 * all schema tables before it encodes one, since a row may name a row of a later table; events
 * come next and the technology tree after them, because its rows name events and unit classes.
 * Faults in Kit travel as exceptions, those of the other builders as a false result with an error
 * text.
 */
#include "tools/datakit/DKKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <toml++/toml.h>

#include "corvane/error/ESError.h"
#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEImageFile.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/tables/ZVTerrainColorTable.h"
#include "tools/datakit/DKButtonArt.h"
#include "tools/datakit/DKPointerArt.h"
#include "tools/datakit/DKEffects.h"
#include "tools/datakit/DKEnvironments.h"
#include "tools/datakit/DKUnitLooks.h"
#include "tools/datakit/DKModels.h"
#include "tools/datakit/DKMovies.h"
#include "tools/datakit/DKMusic.h"
#include "tools/datakit/DKScenes.h"
#include "tools/datakit/DKSchema.h"
#include "tools/datakit/DKUnitDescriptors.h"
#include "tools/datakit/ui/UITableSources.h"
#include "tools/datakit/ui/UITableWriters.h"

namespace {

namespace fs = std::filesystem;

// A fault with the source file and row it was found in.
struct Fault {
    // The complete message: DKBuildFiles copies it unchanged into its error string, so the thrower
    // has to name the source itself.
    std::string text;
};

// Because it does not return, a check such as "if (!value) Fail(...)" may be followed at once by a
// dereference of value, and Resolve may end without a return. The throw leaves Kit altogether, so
// no step goes on with a half-read row.
[[noreturn]] void Fail(const std::string& text) { throw Fault{text}; }

// The unit-class bytes that say on which kinds of tile a class may stand
// (land, deep water, road, kind 4, cliff, shallow water, kind 14), and the
// technology value of a class no technology makes.
constexpr uint32_t kTerrainFlags[] = {744u, 745u, 746u, 750u, 755u, 756u, 952u};
constexpr int32_t kNoTechNode = 100000;

// Gives the "file:line" prefix of the messages, such as "db/dbobjects.toml:12", from the position
// the parser stored in the node. It is meant for nodes of a parsed document, as a node made in
// code has no such position.
std::string Where(const std::string& file, const toml::node& node)
{
    return file + ":" + std::to_string(node.source().begin.line);
}

// One named entry of an array of tables. The table pointer is not owned: it points into the parsed
// document, which has to outlive the row and stay unchanged while the row is in use.
struct Row {
    std::string name;
    const toml::table* table;
    int64_t position; // file position (position tables) or list order
};

// One source file with its rows and what the rows' names stand for.
struct Source {
    // Points at the entry of DKSchemas() and is no copy, so that list has to live as long as the
    // Kit that reads it.
    const DKSchema* schema = nullptr;
    std::string file;
    // Owns the nodes that rows points to. It is therefore assigned before the rows are collected
    // and not replaced afterwards.
    toml::table document;
    std::vector<Row> rows;
    // Lets Resolve find a name without walking the rows. Rows refuses repeated names, so no entry
    // here overwrites another.
    std::map<std::string, int64_t> positions; // row name to position
};

// Here path is the file to open and name the relative path that messages show. A missing file is
// reported apart from a syntax fault, because it has no line to point at.
toml::table ParseFile(const fs::path& path, const std::string& name)
{
    if (!fs::is_regular_file(path)) Fail(name + ": the source file is missing");
    try {
        // The parser reports a syntax fault by exception. It is turned into a Fault, with the
        // parser's own line and description, because DKBuildFiles catches that type alone.
        return toml::parse_file(path.string());
    } catch (const toml::parse_error& e) {
        std::ostringstream text;
        text << name << ":" << e.source().begin.line << ": " << e.description();
        Fail(text.str());
    }
}

// The rows of an array of tables.
std::vector<Row> Rows(const toml::table& document, const char* key, const std::string& file, bool byPosition)
{
    std::vector<Row> rows;
    const toml::node* node = document.get(key);
    // A document without the key simply has no rows; a key that holds something other than an
    // array is a fault.
    if (node == nullptr) return rows;
    const toml::array* array = node->as_array();
    if (array == nullptr) Fail(Where(file, *node) + ": \"" + key + "\" must be an array of tables ([[" + key + "]])");
    std::set<std::string> names;
    int64_t next = 0;
    for (const toml::node& element : *array) {
        const toml::table* table = element.as_table();
        if (table == nullptr) Fail(Where(file, element) + ": each " + key + " must be a table");
        const std::optional<std::string> name = (*table)["name"].value<std::string>();
        if (!name || name->empty()) Fail(Where(file, element) + ": a " + key + " needs a name");
        // insert() reports false when the name is already there. Lookups by name, in Resolve and
        // in the technology tree, rely on this uniqueness.
        if (!names.insert(*name).second) Fail(Where(file, element) + ": row '" + *name + "' is named twice");
        // A row without an index follows the row before it. With rows A, B (index 10) and C, the
        // positions are 0, 10 and 11. An index may also go backwards, so two rows can arrive at
        // one position; for the schema tables Encode refuses that.
        int64_t position = next;
        if (const toml::node* index = table->get("index")) {
            const std::optional<int64_t> value = index->value<int64_t>();
            if (!value || *value < 0 || *value > 100000)
                Fail(Where(file, *index) + ": row '" + *name + "': index must be a whole number from 0 to 100000");
            // In a table kept in list order the position is the row's place in the file, and an
            // index would suggest an effect it does not have.
            if (!byPosition)
                Fail(Where(file, *index) + ": row '" + *name + "': this table keeps its rows in order, no index");
            position = *value;
        }
        rows.push_back({*name, table, position});
        next = position + 1;
    }
    return rows;
}

// Returns null for an unknown name, which Fill reports together with the source file. The pointer
// refers into the schema and is not owned.
const DKField* FindField(const DKSchema& schema, const std::string& name)
{
    for (const DKField& field : schema.mFields)
        if (name == field.mName) return &field;
    return nullptr;
}

// The name of the field at an offset (for messages).
std::string FieldName(const DKSchema& schema, uint32_t offset)
{
    // The first field at the offset gives the name. An offset that no field starts at still yields
    // a usable text, so a message can be built for any offset.
    for (const DKField& field : schema.mFields)
        if (field.mOffset == offset) return field.mName;
    return "the field at " + std::to_string(offset);
}

// Holds what the build steps share: the parsed tables with their name lookups, and the event
// numbers. The steps fill this state in a fixed order and read what earlier steps left, so one
// instance serves one Build call.
class Kit {
public:
    explicit Kit(const std::string& folder) : mFolder(folder) {}

    // Adds the outputs to files one after another. A Fault can leave the map partly filled, which
    // is why the caller passes a local one and discards it on failure.
    void Build(DKFiles& files)
    {
        // First every table's rows, so that references between tables resolve.
        for (const DKSchema& schema : DKSchemas()) {
            // The entry is created in place and filled through the reference. A std::map keeps
            // references to its entries valid while others are added, so the row pointers into
            // this document stay good as further tables are read.
            Source& source = mSources[schema.mTaskId];
            source.schema = &schema;
            source.file = schema.mSource;
            source.document = ParseFile(fs::path(mFolder) / schema.mSource, schema.mSource);
            source.rows = Rows(source.document, "row", source.file, schema.mByPosition);
            for (const Row& row : source.rows) source.positions[row.name] = row.position;
        }
        // Encoding waits until all names are known, so a row may refer to a later table or to a
        // later row of its own table. The map is walked in order of table id, which decides which
        // fault is met first when there are several.
        for (const auto& [id, source] : mSources) files[source.schema->mOutput] = Encode(source);
        // This must run before BuildTechTree, which turns event names into numbers through the map
        // filled here. It must itself follow the loading of the tables, because events name
        // effects by their rows.
        BuildEvents(files);
        BuildTechTree(files);
        BuildPalette(files);
        BuildControlTexture(files);
        BuildEditorButtonTexture(files);
        BuildTerrainTextures(files);
        BuildMapPictures(files);
    }

private:
    // The number a reference stands for.
    int64_t Resolve(int32_t table, const std::string& name, const std::string& where)
    {
        // The table number comes from a schema or from a fixed call such as Resolve(2, ...), and
        // find() is used so that an unknown number is reported and does not create an empty
        // source.
        const auto source = mSources.find(table);
        if (source == mSources.end()) Fail(where + ": refers to a table the kit does not know");
        const auto found = source->second.positions.find(name);
        if (found == source->second.positions.end())
            Fail(where + " names '" + name + "', which is not a row of " + source->second.file);
        const DKSchema& schema = *source->second.schema;
        // Without an id field, a reference is stored as the row's position, which the positions
        // map already holds.
        if (schema.mIdField < 0) return found->second;
        // The referenced row's own id field (or its position-derived value).
        for (const Row& row : source->second.rows) {
            // Names are unique, so at most one row passes this test and the rest of the loop body
            // runs for it alone.
            if (row.name != name) continue;
            for (const DKField& field : schema.mFields) {
                if (field.mOffset != uint32_t(schema.mIdField)) continue;
                // An id written in the row wins over one derived from the position. The raw source
                // is read here, not an encoded record, because the table referred to may not have
                // been encoded yet.
                if (const toml::node* node = row.table->get(field.mName)) {
                    if (const auto value = node->value<int64_t>()) return *value;
                }
            }
            // This is the same sum that Fill writes for a table kept by position, so the reference
            // and the record agree. With a base of 1, the row at position 4 is referred to as 5.
            if (schema.mPositionField == schema.mIdField) return row.position + schema.mPositionBase;
        }
        // Reached when the row writes no id and the schema derives none. The field's default is
        // not used for a reference, since all such rows would share it.
        Fail(where + " names '" + name + "', whose row in " + source->second.file + " has no id");
    }

    // Reads one whole number for a field, or for one element of a list field. A field that refers
    // to a table takes a row name and nothing else, so a bare number there is refused even if it
    // would be a valid id.
    int64_t Integer(const toml::node& node, const DKField& field, const std::string& where)
    {
        if (field.mRefTable != 0) {
            const std::optional<std::string> name = node.value<std::string>();
            if (!name) Fail(where + ": field '" + field.mName + "' takes the name of a row");
            return Resolve(field.mRefTable, *name, where + ": field '" + field.mName + "'");
        }
        // Booleans are tested first because value_exact<int64_t> does not accept them. So true is
        // stored as 1 and false as 0 in any whole-number field.
        if (const auto flag = node.value_exact<bool>()) return *flag ? 1 : 0;
        // The exact form refuses a float such as 3.0, where the converting form would quietly take
        // it as 3.
        const std::optional<int64_t> value = node.value_exact<int64_t>();
        if (!value) Fail(where + ": field '" + field.mName + "' takes a whole number");
        return *value;
    }

    // Stores one value at offset, checked against the range of its type. The offset is passed
    // apart from the field because Fill calls this once for each element of a list, each time
    // further along than field.mOffset.
    void Put(ZVTableRecord& record, const DKField& field, uint32_t offset, DKType type, const toml::node& node,
             const std::string& where)
    {
        switch (type) {
        case DKType::Int:
        case DKType::Ints: {
            const int64_t v = Integer(node, field, where);
            // The check is made in 64 bits before the cast. Without it a value such as 4294967296
            // would be cut down to 0 and stored without a word.
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                Fail(where + ": field '" + field.mName + "' is out of range");
            record.SetInt(offset, static_cast<int32_t>(v));
            break;
        }
        case DKType::UInt: {
            const int64_t v = Integer(node, field, where);
            if (v < 0 || v > std::numeric_limits<uint32_t>::max())
                Fail(where + ": field '" + field.mName + "' is out of range");
            record.SetUInt(offset, static_cast<uint32_t>(v));
            break;
        }
        case DKType::Byte:
        case DKType::Bytes: {
            const int64_t v = Integer(node, field, where);
            if (v < 0 || v > 255) Fail(where + ": field '" + field.mName + "' must be 0 to 255");
            record.SetByte(offset, static_cast<uint8_t>(v));
            break;
        }
        case DKType::Float:
        case DKType::Floats: {
            // The converting form is wanted here, so that a row may write 2 as well as 2.0. TOML
            // can also spell inf and nan, which the finite test refuses.
            const std::optional<double> v = node.value<double>();
            if (!v || !std::isfinite(*v)) Fail(where + ": field '" + field.mName + "' takes a number");
            record.SetFloat(offset, static_cast<float>(*v));
            break;
        }
        case DKType::Text: {
            const std::optional<std::string> v = node.value<std::string>();
            if (!v) Fail(where + ": field '" + field.mName + "' takes a text");
            // SetText reports false for a text that does not fit. The limit given in the message
            // is one byte below the field's width, so a field of 52 bytes holds 51.
            if (!record.SetText(offset, field.mWidth, *v))
                Fail(where + ": field '" + field.mName + "' holds at most " + std::to_string(field.mWidth - 1) +
                     " bytes");
            break;
        }
        }
    }

    // Writes the schema's defaults into a new record. It has to run before any value of the row is
    // stored, as it would overwrite them; it also fills records that no source row stands for.
    void Defaults(const DKSchema& schema, ZVTableRecord& record)
    {
        for (const DKField& field : schema.mFields) {
            // For the list types mWidth is the number of elements, while for a text it is a size
            // in bytes. Counting it as elements for the other types would write past the field.
            const uint32_t count = field.mType == DKType::Ints || field.mType == DKType::Floats ||
                                           field.mType == DKType::Bytes
                                       ? field.mWidth
                                       : 1;
            for (uint32_t i = 0; i < count; ++i) {
                switch (field.mType) {
                case DKType::Int:
                case DKType::Ints:
                    // List elements lie four bytes apart, so four Ints at offset 148 fill 148,
                    // 152, 156 and 160. For a single Int i stays 0 and the field's own offset is
                    // used. Byte lists below step by one.
                    record.SetInt(field.mOffset + 4 * i, static_cast<int32_t>(field.mDefault));
                    break;
                case DKType::UInt:
                    record.SetUInt(field.mOffset, static_cast<uint32_t>(field.mDefault));
                    break;
                case DKType::Float:
                case DKType::Floats:
                    record.SetFloat(field.mOffset + 4 * i, static_cast<float>(field.mDefault));
                    break;
                case DKType::Byte:
                case DKType::Bytes:
                    record.SetByte(field.mOffset + i, static_cast<uint8_t>(field.mDefault));
                    break;
                // Texts have no default in the schema and stay as the record's constructor left
                // them.
                case DKType::Text:
                    break;
                }
            }
        }
    }

    // Builds one record from one row in three layers, each overriding the one before: the schema's
    // defaults, the number derived from the position, then the keys written in the row. An unknown
    // key is a fault, so a misspelt field cannot silently leave its default in place.
    ZVTableRecord Fill(const Source& source, const Row& row)
    {
        const DKSchema& schema = *source.schema;
        ZVTableRecord record(schema.mLayout);
        Defaults(schema, record);
        const std::string where = Where(source.file, *row.table) + ": row '" + row.name + "'";
        // Stored before the row's keys are read, so a row that writes this field itself keeps its
        // own value. Tables with stricter rules compare the two afterwards, as CheckUnitObjects
        // does for class_id.
        if (schema.mPositionField >= 0 && schema.mByPosition)
            record.SetInt(uint32_t(schema.mPositionField), static_cast<int32_t>(row.position + schema.mPositionBase));
        for (const auto& [key, node] : *row.table) {
            const std::string name(key.str());
            // These two keys were used up by Rows and belong to no field. The schema cannot
            // therefore offer a field called "name" or "index" to a source.
            if (name == "name" || name == "index") continue;
            bool isString = false;
            for (size_t s = 0; s < schema.mStrings.size(); ++s) {
                if (name != schema.mStrings[s]) continue;
                const std::optional<std::string> text = node.value<std::string>();
                // A zero byte inside the text is refused because the assignment below goes through
                // c_str(), which would end the text there.
                if (!text || text->size() > 1000 || text->find('\0') != std::string::npos)
                    Fail(where + ": field '" + name + "' takes a text of at most 1000 bytes");
                // The index of the string in the schema is also its index in the record, so the
                // order of mStrings in the schema fixes the order in which the strings are stored.
                record.mStrings[s] = text->c_str();
                isString = true;
            }
            if (isString) continue;
            const DKField* field = FindField(schema, name);
            if (field == nullptr) Fail(where + ": " + schema.mSource + " has no field '" + name + "'");
            if (field->mType == DKType::Ints || field->mType == DKType::Floats || field->mType == DKType::Bytes) {
                const toml::array* array = node.as_array();
                if (array == nullptr) Fail(where + ": field '" + name + "' takes a list");
                // A list may be shorter than the field, and the elements it leaves out keep their
                // defaults. A longer one would run into the fields behind it.
                if (array->size() > field->mWidth)
                    Fail(where + ": field '" + name + "' holds at most " + std::to_string(field->mWidth) + " values");
                // Byte lists are packed and the other lists use four bytes an element; this has to
                // match the strides in Defaults.
                const uint32_t step = field->mType == DKType::Bytes ? 1 : 4;
                for (size_t i = 0; i < array->size(); ++i)
                    Put(record, *field, field->mOffset + step * uint32_t(i), field->mType, (*array)[i], where);
            } else {
                Put(record, *field, field->mOffset, field->mType, node, where);
            }
        }
        return record;
    }

    // Turns the rows of one table into the bytes of its output file. A table kept by position gets
    // a record for every position up to the highest, used or not, while the other kind gets its
    // rows in file order plus any keys the schema wants filled in. The table's own checks run on
    // the finished records, just before they are encoded.
    std::vector<uint8_t> Encode(const Source& source)
    {
        const DKSchema& schema = *source.schema;
        std::vector<ZVTableRecord> records;
        if (schema.mByPosition) {
            int64_t count = 0;
            // The highest position decides the size, whatever the number of rows. One row with
            // index 100000 makes 100001 records, which at 672 bytes each already passes the 64 MiB
            // limit checked below.
            for (const Row& row : source.rows) count = std::max(count, row.position + 1);
            if (schema.mFixedCount >= 0) {
                if (count > schema.mFixedCount)
                    Fail(source.file + ": the table holds exactly " + std::to_string(schema.mFixedCount) +
                         " records; a row lies beyond them");
                // A table of fixed size is padded with default records up to that size, so its
                // length does not depend on the rows present.
                count = schema.mFixedCount;
            }
            // The reader takes files of at most 64 MiB.
            if (uint64_t(count) * (schema.mLayout.mBlockSize + 6u * schema.mLayout.mStrings) > (64u << 20))
                Fail(source.file + ": " + std::to_string(count) + " records would make a file too large to load");
            // Every position gets a record first, so the gaps between rows are valid records too
            // and not uninitialised places.
            records.resize(size_t(count), ZVTableRecord(schema.mLayout));
            std::vector<bool> used(size_t(count), false);
            for (size_t i = 0; i < records.size(); ++i) {
                Defaults(schema, records[i]);
                // Records that no row replaces keep this number. In a table of fixed size they are
                // numbered like the rest; otherwise they carry -1, which tells them from a row at
                // that position.
                if (schema.mPositionField >= 0)
                    records[i].SetInt(uint32_t(schema.mPositionField),
                                      schema.mFixedCount >= 0 ? static_cast<int32_t>(i + schema.mPositionBase) : -1);
            }
            for (const Row& row : source.rows) {
                // The positions were not compared when the rows were read, so this is where two
                // rows with one index are caught. The later row would otherwise replace the
                // earlier without notice.
                if (used[size_t(row.position)])
                    Fail(Where(source.file, *row.table) + ": row '" + row.name + "' takes a position already taken");
                used[size_t(row.position)] = true;
                // The whole record is replaced, not merged: Fill starts from the defaults again,
                // so nothing of the padding record survives.
                records[size_t(row.position)] = Fill(source, row);
            }
        } else {
            std::set<int32_t> keys;
            for (const Row& row : source.rows) {
                records.push_back(Fill(source, row));
                // The key is read back from the finished record, so a value that came from a
                // default counts as present as well.
                if (schema.mPositionField >= 0) keys.insert(records.back().GetInt(uint32_t(schema.mPositionField)));
            }
            // Adds a default record for each key of the range that no row has, after the rows.
            // With a range of 0 to 3 and rows for 1 and 3, records for 0 and 2 follow them. A
            // schema that sets a range must also name a position field, since the key is stored
            // there.
            for (int32_t key = schema.mFillKeyMin; key <= schema.mFillKeyMax; ++key) {
                if (keys.count(key) != 0) continue;
                ZVTableRecord record(schema.mLayout);
                Defaults(schema, record);
                record.SetInt(uint32_t(schema.mPositionField), key);
                records.push_back(record);
            }
        }
        // The checks are tied to table ids. The one for unit classes also writes the command count
        // into the records, so it has to come before the encoding.
        if (schema.mTaskId == 2) CheckUnitObjects(source, records);
        if (schema.mTaskId == 26) CheckBehaviorShares(source);
        if (schema.mTaskId == 23) CheckAreaEffectIds(source, records);
        // Counted after the fill, so the default records added for absent keys take up room as
        // well.
        if (schema.mMaxCount >= 0 && records.size() > size_t(schema.mMaxCount))
            Fail(source.file + ": the table holds at most " + std::to_string(schema.mMaxCount) + " records");
        std::vector<uint8_t> bytes;
        std::string error;
        if (!ZVEncodeTable(schema.mLayout, records, bytes, error)) Fail(source.file + ": " + error);
        // The encoder puts four bytes in front of the records. They are cut off for a table whose
        // schema does not ask for them.
        if (!schema.mWithCount) bytes.erase(bytes.begin(), bytes.begin() + 4);
        return bytes;
    }

    // Behaviour rows whose real value the computer player takes as a chance
    // (compared with a draw from 0 to 1), as a share of a count or as a
    // town's jeopardy (which runs from 0 to 1): a value
    // written as a percentage would make every draw pass and multiply the
    // count, so it is refused here.
    void CheckBehaviorShares(const Source& source)
    {
        static const std::set<int32_t> kShares = {3,  20, 53, 54, 69, 70, 71, 72, 73,  74,  75,  76,  77,
                                                  78, 79, 80, 81, 82, 83, 84, 85, 90, 110, 111, 112};
        for (const Row& row : source.rows) {
            // The source row is read rather than the record, so only values that were written are
            // judged. A row that leaves out attribute or real is passed over and keeps its
            // defaults.
            const std::optional<int64_t> attribute = (*row.table)["attribute"].value<int64_t>();
            const std::optional<double> real = (*row.table)["real"].value<double>();
            if (!attribute || !real || kShares.count(int32_t(*attribute)) == 0) continue;
            // Written as a negated range so that a NaN, for which both comparisons are false, is
            // refused too. For attribute 20, a real of 0.35 passes and 35 does not.
            if (!(*real >= 0.0 && *real <= 1.0))
                Fail(Where(source.file, *row.table) + ": row '" + row.name + "': the real value of attribute " +
                     std::to_string(*attribute) + " is a chance or a share from 0 to 1, not " + std::to_string(*real));
        }
    }

    // Unit-class rows: the class id is the row's position, the command count
    // follows the commands listed, and values the game cannot use are
    // refused here rather than met at start-up.
    // An area-effect template's id is its position: units, classes and saved
    // zones name templates by either, and must find the same one.
    void CheckAreaEffectIds(const Source& source, const std::vector<ZVTableRecord>& records)
    {
        for (const Row& row : source.rows) {
            // The position finds the record in both kinds of table: in one kept by position it is
            // the index, and in one kept in order it counts the rows from 0.
            const int32_t id = records[size_t(row.position)].GetInt(104);
            // An id of 0 or less counts as not given and passes. A row at position 4 may leave its
            // id out or write 4, but not 5.
            if (id >= 1 && id != row.position)
                Fail(Where(source.file, *row.table) + ": row '" + row.name + "' has id " + std::to_string(id) +
                     " at position " + std::to_string(row.position) + "; a template's id is its position");
        }
    }

    // Refuses unit classes whose values contradict each other or the other sources. It runs after
    // all records are filled, so a class may link to one that stands further down in the file.
    void CheckUnitObjects(const Source& source, std::vector<ZVTableRecord>& records)
    {
        // The family table is optional here: if it is absent or has no rows, the unit_type test
        // further down is left out instead of failing every class.
        const Source* family = mSources.count(9) != 0 ? &mSources.at(9) : nullptr;
        const size_t familyRows = family != nullptr ? family->rows.size() : 0;
        for (const Row& row : source.rows) {
            ZVTableRecord& r = records[size_t(row.position)];
            const std::string where = Where(source.file, *row.table) + ": row '" + row.name + "'";
            // Class ids are used directly as record numbers, as the link test at the end of this
            // method does, so an id written in the row may not differ from the row's index.
            if (r.GetInt(116) != int32_t(row.position))
                Fail(where + ": class_id must equal the row's index " + std::to_string(row.position));
            if (row.position > 2048) Fail(where + ": class ids are 0 to 2048");
            // The count is derived from the list, so the two cannot drift apart. A row without a
            // list keeps whatever count its record already has.
            if (const toml::array* commands = (*row.table)["commands"].as_array())
                r.SetInt(896, int32_t(commands->size()));
            if (r.GetInt(408) > 11) Fail(where + ": tile_size is at most 11");
            if (r.GetFloat(136) > 32.0f) Fail(where + ": line_of_sight is at most 32");
            // Offset 148 above 0 marks a class that moves. Such a class with no turning speed is
            // refused, while one that stands still may leave it at 0.
            if (r.GetFloat(148) > 0.0f && r.GetFloat(160) <= 0.0f)
                Fail(where + ": a class that moves needs a maximum_angular_velocity");
            if (r.GetInt(192) < 0 || r.GetInt(192) > 5) Fail(where + ": damage_type is 0 to 5");
            if (familyRows != 0 && (r.GetInt(104) < 0 || size_t(r.GetInt(104)) >= familyRows))
                Fail(where + ": unit_type names no row of the family table");
            if (r.GetInt(228) < 0 || r.GetInt(228) >= 76) Fail(where + ": ammunition_type is 0 to 75");
            // The negated form also catches a NaN, as in the other range tests on floats here.
            if (!(r.GetFloat(600) >= 0.0f && r.GetFloat(600) <= 1.0f))
                Fail(where + ": conversion_resistance is 0.0 to 1.0");
            if (r.GetInt(340) < -1 || r.GetInt(340) > 5) Fail(where + ": selection_circle is -1 to 5");
            if (const int32_t zone = r.GetInt(720); zone != 0 && zone != 12 && zone != 13)
                Fail(where + ": carried_zone is 0, 12 (capturable) or 13 (camouflage)");
            if (const float speed = r.GetFloat(464); !(speed >= 0.0f && speed <= 10.0f))
                Fail(where + ": calamity_speed is 0 (none) to 10");
            for (uint32_t flag :
                 {344u, 345u, 346u, 347u, 348u, 349u, 350u, 351u, 593u, 604u, 605u, 606u, 660u, 688u, 704u})
                if (r.GetByte(flag) > 1) Fail(where + ": " + FieldName(*source.schema, flag) + " is 0 or 1");
            // The terrain a class may stand on: a technology's building that
            // stands on none could never be placed.
            bool standsSomewhere = false;
            for (uint32_t terrain : kTerrainFlags) {
                if (r.GetByte(terrain) > 1) Fail(where + ": " + FieldName(*source.schema, terrain) + " is 0 or 1");
                standsSomewhere = standsSomewhere || r.GetByte(terrain) != 0;
            }
            // Three conditions together: no terrain byte is set, the class has a technology, and
            // the row is in use (byte 232). A class no technology makes may leave its terrain out,
            // and so may a row that is out of use.
            if (!standsSomewhere && r.GetInt(900) != kNoTechNode && r.GetByte(232) != 0)
                Fail(where + ": a class that a technology makes names the terrain it stands on (terrain_land, "
                             "terrain_shallow, terrain_1, ...)");
            if (!(r.GetFloat(652) >= 0.0f && r.GetFloat(652) <= 10.0f))
                Fail(where + ": garrison_attack_factor is 0.0 to 10.0");
            if (!(r.GetFloat(656) >= 1.0f && r.GetFloat(656) <= 10.0f))
                Fail(where + ": promotion_hit_points is 1.0 to 10.0");
            if (r.GetInt(628) < 0) Fail(where + ": ranged_attacks is not below 0");
            if (!(r.GetFloat(636) >= 0.0f && r.GetFloat(636) <= 100.0f))
                Fail(where + ": model_height is 0.0 to 100.0");
            const std::string script = r.GetText(240, 52);
            // The row gives the script's name without its ending, so "guard" needs
            // unitai/guard.tai. AddUnitScripts later copies the folder without looking at who
            // names what, which makes this the place where an absent script is noticed.
            if (!script.empty() && !fs::exists(fs::path(mFolder) / "unitai" / (script + ".tai")))
                Fail(where + ": script '" + script + "' is not in unitai/ (as " + script + ".tai)");
            for (uint32_t link : {224u, 684u, 716u, 816u, 820u, 912u, 964u, 968u}) {
                const int32_t id = r.GetInt(link);
                // Zero and negative values mean that there is no link.
                if (id <= 0) continue;
                // The size test comes first because it guards the two lookups after it. A padding
                // record fails on its number when it carries -1, and a row marked out of use fails
                // on byte 232.
                if (size_t(id) >= records.size() || records[size_t(id)].GetInt(116) != id ||
                    records[size_t(id)].GetByte(232) == 0)
                    Fail(where + ": links to class " + std::to_string(id) + ", which is no row in use");
            }
        }
    }

    // Writes the fixed-size event table and remembers each event's number for the technology tree.
    // Numbers without a row are written as default events, so the numbers of the others do not
    // shift when an event is removed from the source.
    void BuildEvents(DKFiles& files)
    {
        const std::string file = "db/dbevents.toml";
        mEvents = ParseFile(fs::path(mFolder) / file, file);
        std::vector<ZVEvent> events(kzvEventCount);
        for (const Row& row : Rows(mEvents, "event", file, true)) {
            const std::string where = Where(file, *row.table) + ": event '" + row.name + "'";
            if (row.position >= int64_t(kzvEventCount)) Fail(where + ": events are numbered 0 to 1499");
            ZVEvent& event = events[size_t(row.position)];
            // The stored name is cut to the room it has, but the lookup map below keeps the full
            // name. Sources therefore go on referring to an event by its uncut name.
            event.mName = row.name.substr(0, kzvEventNameSize - 1);
            for (const auto& [key, node] : *row.table) {
                const std::string name(key.str());
                if (name == "name" || name == "index") continue;
                if (name == "value") {
                    const auto v = node.value_exact<int64_t>();
                    // The value is unsigned 32-bit. It is compared in 64 bits, so -1 is refused
                    // and not stored as 4294967295.
                    if (!v || *v < 0 || *v > 0xFFFFFFFFll) Fail(where + ": value must be 0 to 4294967295");
                    event.mValue = uint32_t(*v);
                } else if (name == "effects") {
                    const toml::array* array = node.as_array();
                    if (array == nullptr) Fail(where + ": effects takes a list of effect names");
                    for (const toml::node& effect : *array) {
                        const auto effectName = effect.value<std::string>();
                        if (!effectName) Fail(where + ": effects takes a list of effect names");
                        // Effects are stored as the numbers that their names resolve to in table
                        // 1007, in the order of the list.
                        event.mEffects.push_back(
                            uint32_t(Resolve(1007, *effectName, where + ": effect")));
                    }
                } else {
                    Fail(where + ": an event has no field '" + name + "'");
                }
            }
            mEventPositions[row.name] = row.position;
        }
        files["db\\dbevents.dat"] = ZVEncodeEvents(events);
    }

    // A whole number of a row (or a boolean as 0 or 1).
    static int64_t Whole(const toml::node& node, const std::string& where, const std::string& name,
                         int64_t low = INT32_MIN, int64_t high = INT32_MAX)
    {
        // The default limits are those of int32_t, so callers that pass none may cast the result
        // without losing anything. Callers with narrower limits get the range into the message as
        // well.
        std::optional<int64_t> v = node.value_exact<int64_t>();
        if (!v)
            if (const auto flag = node.value_exact<bool>()) v = *flag ? 1 : 0;
        if (!v || *v < low || *v > high)
            Fail(where + ": " + name + " takes a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high));
        return *v;
    }

    static const toml::array& List(const toml::node& node, const std::string& where, const std::string& name,
                                   size_t most)
    {
        // Returns a reference into the parsed document, valid as long as that document. The upper
        // bound protects fixed slots in the record, so callers pass the number of slots they have.
        const toml::array* array = node.as_array();
        if (array == nullptr) Fail(where + ": " + name + " takes a list");
        if (array->size() > most) Fail(where + ": " + name + " takes at most " + std::to_string(most) + " entries");
        return *array;
    }

    // A unit class: a row name of db/dbobjects.toml or its class id.
    int32_t UnitClass(const toml::node& node, const std::string& where)
    {
        // A name must be a row of the unit table. A number is checked for its range alone, so it
        // may stand for a class that has no row.
        if (const auto name = node.value<std::string>()) return int32_t(Resolve(2, *name, where + ": unit class"));
        return int32_t(Whole(node, where, "a unit class", 0, 2048));
    }

    int32_t Event(const toml::node& node, const std::string& where, const std::string& name)
    {
        const auto event = node.value<std::string>();
        // A node that is not a text and a name that is not an event both end up at end(), so one
        // test covers the two; the message then shows "?" for the missing text.
        const auto found = event ? mEventPositions.find(*event) : mEventPositions.end();
        if (found == mEventPositions.end())
            Fail(where + ": " + name + " names '" + event.value_or("?") + "', which is not an event of db/dbevents.toml");
        return int32_t(found->second);
    }

    // The technology tree. A row sets the fields of its 436-byte block by
    // name; prerequisites, chains, classes and events are named rows; the
    // dependents of every technology are derived from the prerequisites.
    void BuildTechTree(DKFiles& files)
    {
        const std::string file = "db/dbtechtree.toml";
        const toml::table document = ParseFile(fs::path(mFolder) / file, file);
        std::vector<ZVTechEpoch> epochs(kzvTechEpochCount);
        for (size_t e = 0; e < epochs.size(); ++e) {
            // Every epoch starts as a complete record, whether or not the source has a row for it:
            // its own number is its id as well as its first and last epoch. A row may override the
            // last two.
            ZVTechRecord& record = epochs[e].mRecord;
            record.SetInt(104, int32_t(e));
            record.SetInt(108, int32_t(e));
            record.SetInt(112, int32_t(e));
            record.SetInt(180, 11);
        }
        struct Named {
            // The row's message prefix, its source table and the record it fills. The pointers
            // refer into the document and into the two vectors, so neither vector may grow once
            // these entries exist.
            std::string where;
            const toml::table* table;
            ZVTechRecord* record;
        };
        // Epochs and technologies share this map, so a prerequisite may name either. That is also
        // why a technology may not have the name of an epoch.
        std::map<std::string, int32_t> ids;  // row name to technology or epoch id
        // Holds technologies alone. It serves to find repeated ids, to check ids given as numbers,
        // and to name the members of a cycle.
        std::map<int32_t, std::string> names; // technology id to row name
        std::vector<Named> rows;
        for (const Row& row : Rows(document, "epoch", file, true)) {
            const std::string where = Where(file, *row.table) + ": epoch '" + row.name + "'";
            if (row.position >= int64_t(kzvTechEpochCount)) Fail(where + ": epochs are numbered 0 to 13");
            ids[row.name] = int32_t(row.position);
            rows.push_back({where, row.table, &epochs[size_t(row.position)].mRecord});
        }
        // Kept apart from the epochs until the dependents are known; the number beside each record
        // is the epoch it will be filed under.
        std::vector<std::pair<size_t, ZVTechRecord>> technologies;
        for (const Row& row : Rows(document, "technology", file, false)) {
            const std::string where = Where(file, *row.table) + ": technology '" + row.name + "'";
            const toml::node* epochNode = row.table->get("epoch");
            const toml::node* idNode = row.table->get("id");
            if (epochNode == nullptr) Fail(where + ": needs an epoch from 0 to 13");
            if (idNode == nullptr) Fail(where + ": needs an id");
            const int64_t epoch = Whole(*epochNode, where, "epoch", 0, 13);
            const int64_t id = Whole(*idNode, where, "id", 15, 14999);
            // The id decides the epoch: 3042 / 1000 - 1 is 2, so the row must say epoch 2. Ids
            // from 15 to 999 pass the range above but give -1 here and are refused as well.
            if (id / 1000 - 1 != epoch)
                Fail(where + ": id " + std::to_string(id) + " belongs to epoch " + std::to_string(id / 1000 - 1) +
                     ", not " + std::to_string(epoch) + " (epoch e holds ids (e + 1) × 1000 to (e + 1) × 1000 + 999)");
            if (names.count(int32_t(id)) != 0)
                Fail(where + ": id " + std::to_string(id) + " is taken by '" + names[int32_t(id)] + "'");
            if (ids.count(row.name) != 0) Fail(where + ": an epoch has the same name");
            names[int32_t(id)] = row.name;
            ids[row.name] = int32_t(id);
            ZVTechRecord record;
            record.SetInt(104, int32_t(id));
            // Unless the row sets last_epoch, a technology stays available up to the last epoch,
            // 13.
            record.SetInt(112, 13);
            technologies.emplace_back(size_t(epoch), record);
        }
        {
            // A second pass, because pointers into the vector are taken here and the appending
            // above could have moved its records. Both passes read the same array in the same
            // order, so k pairs each row with its own record.
            size_t k = 0;
            for (const Row& row : Rows(document, "technology", file, false))
                rows.push_back({Where(file, *row.table) + ": technology '" + row.name + "'", row.table,
                                &technologies[k++].second});
        }
        // Technologies by name or id (epochs by name or 0 to 13).
        auto technology = [&](const toml::node& node, const std::string& where, const std::string& field) {
            // The names of all rows are in the map before any field is read, so a technology may
            // refer to one that stands below it.
            if (const auto name = node.value<std::string>()) {
                const auto found = ids.find(*name);
                if (found == ids.end())
                    Fail(where + ": " + field + " names '" + *name + "', which is not a technology or epoch of " + file);
                return found->second;
            }
            const int32_t id = int32_t(Whole(node, where, field, 0, 14999));
            // Numbers 0 to 13 are epochs and need no row. From 14 on the number must be the id of
            // a technology in the file, and 14 itself is none, as ids start higher.
            if (id >= 14 && names.count(id) == 0)
                Fail(where + ": " + field + " " + std::to_string(id) + " is not a technology of " + file);
            return id;
        };
        // Whole numbers that are copied to an offset without further meaning here. Some offsets
        // have two names, as 232 has block_232 and help_id, so a row should use one of them and
        // not both.
        static const std::pair<const char*, size_t> plain[] = {
            {"first_epoch", 108}, {"last_epoch", 112}, {"research_time", 144}, {"button", 168},
            {"name_id", 176},     {"kind", 180},       {"block_184", 184},     {"block_188", 188},
            {"block_192", 192},   {"item_value", 196}, {"block_200", 200},     {"civilisation", 204},
            {"sub_kind", 208},    {"count_factor", 212}, {"block_216", 216},   {"block_220", 220},
            {"block_228", 228},   {"block_232", 232},  {"block_236", 236},     {"block_240", 240},
            {"block_276", 276},   {"max_level", 280},  {"block_412", 412},     {"block_420", 420},
            {"block_424", 424},   {"block_428", 428},  {"block_432", 432},     {"food", 140},
            {"wood", 124},        {"stone", 128},      {"gold", 132},          {"iron", 136},
            {"help_id", 232},     {"advanced_help_id", 236}};
        // The byte that each flag bit is stored in: bit 0 goes to 172 and bit 9 to 267. The entry
        // for bit 8 is no offset, and the flags branch refuses that bit before the array is used.
        static const size_t flagOffsets[12] = {172, 173, 260, 261, 262, 263, 265, 266, 0, 267, 268, 269};
        std::map<int32_t, std::vector<int32_t>> prerequisites;
        for (const Named& row : rows) {
            ZVTechRecord& record = *row.record;
            const std::string& where = row.where;
            // Read before the row's keys are applied. For an epoch it is 0 to 13, which later
            // keeps epochs out of the search for cycles.
            const int32_t own = record.GetInt(104);
            for (const auto& [key, node] : *row.table) {
                const std::string name(key.str());
                if (name == "name" || name == "index" || name == "epoch") continue;
                bool done = false;
                for (const auto& [fieldName, offset] : plain) {
                    if (name != fieldName) continue;
                    record.SetInt(offset, int32_t(Whole(node, where, name)));
                    done = true;
                }
                if (done) continue;
                if (name == "id") {
                    record.SetInt(104, int32_t(Whole(node, where, name)));
                } else if (name == "research_event") {
                    record.SetInt(116, Event(node, where, name));
                } else if (name == "obsolete_event") {
                    record.SetInt(120, Event(node, where, name));
                } else if (name == "unit_class") {
                    record.SetInt(164, UnitClass(node, where));
                } else if (name == "upgrade_target") {
                    record.SetInt(308, UnitClass(node, where));
                } else if (name == "upgraded_classes") {
                    size_t k = 0;
                    // The five slots run from 284 to 300 in steps of four. A sixth entry would
                    // land on 304, outside the list's slots, so List is given the limit 5.
                    for (const toml::node& v : List(node, where, name, 5)) record.SetInt(284 + 4 * k++, UnitClass(v, where));
                } else if (name == "offerings") {
                    for (const toml::node& v : List(node, where, name, 2049))
                        record.mOfferings.push_back(uint32_t(UnitClass(v, where)));
                } else if (name == "prerequisites") {
                    size_t k = 0;
                    // Four slots at 148, 152, 156 and 160; the next offset, 164, is the unit
                    // class. Unused slots keep their value from the new record.
                    for (const toml::node& v : List(node, where, name, 4)) {
                        const int32_t id = technology(v, where, name);
                        record.SetInt(148 + 4 * k++, id);
                    }
                } else if (name == "chain") {
                    record.SetInt(224, technology(node, where, name));
                } else if (name == "class_factors") {
                    size_t k = 0;
                    for (const toml::node& v : List(node, where, name, 4)) {
                        const auto f = v.value<double>();
                        if (!f) Fail(where + ": class_factors takes numbers");
                        const float value = float(*f);
                        // The record has a setter for whole numbers, so the float's bits are
                        // copied into one unchanged. 1.0 is stored as 0x3F800000, whereas a cast
                        // would have stored 1.
                        uint32_t bits;
                        std::memcpy(&bits, &value, 4);
                        record.SetInt(244 + 4 * k++, int32_t(bits));
                    }
                } else if (name == "flags") {
                    for (const toml::node& v : List(node, where, name, 12)) {
                        const int64_t bit = Whole(v, where, "a flag bit", 0, 11);
                        // Refused aloud instead of being ignored, because the bit has no byte of
                        // its own in the record.
                        if (bit == 8) Fail(where + ": flag bit 8 is not stored (every technology but three has it)");
                        record.mBlock[flagOffsets[bit]] = 1;
                    }
                } else if (name == "any_of_first_two") {
                    record.mBlock[264] = uint8_t(Whole(node, where, name, 0, 255));
                } else if (name == "civilisations") {
                    // The text "all" sets the one byte at 312 and goes on with the next key. Any
                    // other text falls through to List, which refuses it for not being a list.
                    if (const auto all = node.value<std::string>(); all && *all == "all") {
                        record.mBlock[312] = 1;
                        continue;
                    }
                    for (const toml::node& v : List(node, where, name, 11))
                        record.mBlock[312 + size_t(Whole(v, where, "a civilisation", 1, 11))] = 1;
                } else if (name == "civ_positions") {
                    // [civilisation, position] or [civilisation, position, second value]
                    for (const toml::node& v : List(node, where, name, 11)) {
                        const toml::array& pair = List(v, where, "a civ_positions entry", 3);
                        if (pair.size() < 2) Fail(where + ": a civ_positions entry is [civilisation, position]");
                        const size_t c = size_t(Whole(pair[0], where, "a civilisation", 1, 11));
                        // Each civilisation has a pair of numbers, eight bytes together.
                        // Civilisation 3 uses 340 and 344, and civilisation 11 uses 404 and 408,
                        // the last before the field at 412. Without a third entry the second
                        // number is set to 0.
                        record.SetInt(324 + 8 * (c - 1), int32_t(Whole(pair[1], where, "a position")));
                        record.SetInt(328 + 8 * (c - 1), pair.size() > 2 ? int32_t(Whole(pair[2], where, "a value")) : 0);
                    }
                } else if (name == "dependents") {
                    // Accepting this key would allow a list that contradicts the prerequisites of
                    // the other rows.
                    Fail(where + ": dependents are derived from the prerequisites; name the prerequisites instead");
                } else {
                    Fail(where + ": a technology has no field '" + name + "'");
                }
            }
            // Collected after all keys of the row are stored, from the record itself, so names and
            // numbers have become ids by then. Epochs are left out, since they cannot take part in
            // a cycle of technologies.
            if (own >= 15)
                for (size_t k = 0; k < 4; ++k)
                    if (const int32_t p = record.GetInt(148 + 4 * k); p >= 15) prerequisites[own].push_back(p);
        }
        // A prerequisite cycle would leave its technologies closed for ever.
        std::map<int32_t, int> state; // 1 on the walk, 2 done
        std::vector<int32_t> path;
        // Walks depth first from a technology to what it needs. Meeting one that is still on the
        // walk means that it needs itself through the others. A std::function is used because the
        // lambda has to call itself.
        std::function<void(int32_t)> visit = [&](int32_t id) {
            if (state[id] == 2) return;
            if (state[id] == 1) {
                std::string cycle;
                // The walk may have entered the cycle from outside, so the text starts at the
                // first place of id in the path. If A needs B and B needs A, it reads 'A' needs
                // 'B' needs 'A'.
                for (auto it = std::find(path.begin(), path.end(), id); it != path.end(); ++it) cycle += "'" + names[*it] + "' needs ";
                Fail(file + ": the prerequisites form a cycle: " + cycle + "'" + names[id] + "'");
            }
            state[id] = 1;
            path.push_back(id);
            // Indexing adds an empty list for a technology that needs nothing. References into a
            // std::map survive such additions, so the list being walked stays valid through the
            // deeper calls.
            for (int32_t p : prerequisites[id]) visit(p);
            path.pop_back();
            state[id] = 2;
        };
        for (const auto& entry : names) visit(entry.first);
        // Dependents: every technology that names another, or an epoch,
        // among its prerequisites, in file order.
        std::map<int32_t, ZVTechRecord*> byID;
        // Epochs are entered too, since an epoch named as a prerequisite records its dependents as
        // a technology does. The stored pointers hold because neither vector changes size after
        // this.
        for (size_t e = 0; e < epochs.size(); ++e) byID[int32_t(e)] = &epochs[e].mRecord;
        for (auto& [epoch, record] : technologies) byID[record.GetInt(104)] = &record;
        for (auto& [epoch, record] : technologies) {
            // A technology that names the same prerequisite twice is listed once among its
            // dependents.
            std::set<int32_t> seen;
            for (size_t k = 0; k < 4; ++k) {
                const int32_t p = record.GetInt(148 + 4 * k);
                const auto found = byID.find(p);
                // 0 is no prerequisite (epoch 0 is reached by every game).
                if (p == 0 || found == byID.end() || !seen.insert(p).second) continue;
                // If technology 2010 needs epoch 1 and technology 1005, then 2010 is added to the
                // dependents of both.
                found->second->mDependents.push_back(uint32_t(record.GetInt(104)));
            }
        }
        // This copies the records, so it must wait until the dependents are complete; additions
        // made afterwards would not reach the copies. File order is kept within each epoch.
        for (auto& [epoch, record] : technologies) epochs[epoch].mNodes.push_back(record);
        files["db\\dbtechtree.dat"] = ZVEncodeTechTree(epochs);
    }

    void BuildPalette(DKFiles& files)
    {
        const std::string file = "textures/ColorPalette.toml";
        const toml::table document = ParseFile(fs::path(mFolder) / file, file);
        // All 256 entries exist from the start, so a shorter list leaves the rest black. They fill
        // the 16 by 16 picture exactly, one pixel for each colour.
        std::vector<uint32_t> pixels(256, 0);
        const toml::array* colours = document["colours"].as_array();
        if (colours == nullptr) Fail(file + ": needs a list \"colours\" of \"#rrggbb\" texts");
        if (colours->size() > pixels.size()) Fail(file + ": at most 256 colours");
        for (size_t i = 0; i < colours->size(); ++i) {
            const auto text = (*colours)[i].value<std::string>();
            if (!text || text->size() != 7 || (*text)[0] != '#' ||
                text->find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
                Fail(Where(file, (*colours)[i]) + ": colour " + std::to_string(i) + " must be \"#rrggbb\"");
            // The characters were checked above, so stoul cannot fail or stop early. "#ff8000"
            // becomes 0xFF8000, with the top byte left at 0.
            pixels[i] = uint32_t(std::stoul(text->substr(1), nullptr, 16));
        }
        files["textures\\ColorPalette.tga"] = ZVEncodeTrueColorImage(16, 16, pixels);
    }

    // The toolkit's control pictures, drawn cell by cell from their shapes.
    void BuildControlTexture(DKFiles& files) { BuildCellTexture(files, "textures/UIControls.toml", "UIControls"); }

    // The scenario editor's page, file and diplomacy buttons, the same way.
    void BuildEditorButtonTexture(DKFiles& files)
    {
        BuildCellTexture(files, "textures/SEButtons.toml", "SE Buttons");
    }

    // A texture of cells, each a shape with a mark, from file (see
    // data/textures/UIControls.toml), written as "textures\<output>.tga".
    void BuildCellTexture(DKFiles& files, const std::string& file, const std::string& output)
    {
        const toml::table document = ParseFile(fs::path(mFolder) / file, file);
        const auto width = document["width"].value<int64_t>();
        const auto height = document["height"].value<int64_t>();
        if (!width || !height || *width <= 0 || *height <= 0 || *width > 4096 || *height > 4096)
            Fail(file + ": needs a width and a height from 1 to 4096");
        const uint32_t W = uint32_t(*width), H = uint32_t(*height);
        auto colour = [&](const char* name) {
            // All four colours are fetched before a cell is drawn, so each must be present even if
            // no cell happens to use it.
            const auto text = document["colours"][name].value<std::string>();
            if (!text || text->size() != 7 || (*text)[0] != '#' ||
                text->find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
                Fail(file + ": colours." + name + " must be \"#rrggbb\"");
            return 0xFF000000u | uint32_t(std::stoul(text->substr(1), nullptr, 16));
        };
        const uint32_t frame = colour("frame"), face = colour("face"), pressedFace = colour("pressed"),
                       mark = colour("mark");
        std::vector<uint32_t> pixels(size_t(W) * H, 0); // transparent outside the shapes
        const toml::array* cells = document["cells"].as_array();
        if (cells == nullptr) Fail(file + ": needs a list of cells");
        for (const toml::node& node : *cells) {
            const toml::table* cell = node.as_table();
            if (cell == nullptr) Fail(Where(file, node) + ": a cell is a table");
            const toml::array* at = (*cell)["at"].as_array();
            int64_t box[4] = {};
            if (at == nullptr || at->size() != 4) Fail(Where(file, node) + ": a cell needs at = [left, top, right, bottom]");
            for (size_t i = 0; i < 4; ++i) {
                const auto v = (*at)[i].value_exact<int64_t>();
                // Even places are left and right and are held against the width; odd ones are top
                // and bottom and are held against the height. An edge may equal the full size,
                // because the right and bottom edges are not drawn themselves.
                if (!v || *v < 0 || *v > int64_t(i % 2 == 0 ? W : H)) Fail(Where(file, node) + ": cell edges lie in the texture");
                box[i] = *v;
            }
            // Beyond ruling out reversed edges, this keeps w and h above zero, which the marks
            // divide by. It also means that every cell has a pixel, so an unknown shape or mark is
            // met while drawing.
            if (box[2] <= box[0] || box[3] <= box[1]) Fail(Where(file, node) + ": a cell has a size");
            const std::string shape = (*cell)["shape"].value_or(std::string("box"));
            const std::string symbol = (*cell)["mark"].value_or(std::string("none"));
            const uint32_t fill = (*cell)["pressed"].value_or(false) ? pressedFace : face;
            const double x0 = double(box[0]), y0 = double(box[1]);
            const double w = double(box[2] - box[0]), h = double(box[3] - box[1]);
            // The radius comes from the shorter side, so round shapes stay circles in a cell that
            // is not square.
            const double cx = x0 + w / 2, cy = y0 + h / 2, r = std::min(w, h) / 2;
            auto inside = [&](const std::string& what, double px, double py) {
                // Most marks are tested in these cell fractions and stretch with the cell. The dot
                // is measured in pixels instead and stays round: in a cell of 20 by 20 its radius
                // is 3.5.
                const double u = (px - x0) / w, v = (py - y0) / h; // 0..1 in the cell
                const double dx = px - cx, dy = py - cy;
                if (what == "check")
                    return (std::abs((v - 0.72) + (u - 0.42)) < 0.09 && u > 0.22 && u < 0.44) ||
                           (std::abs((v - 0.72) - (u - 0.42) * 1.4) < 0.09 && u >= 0.40 && u < 0.80);
                if (what == "cross") return (std::abs(u - v) < 0.08 || std::abs(u + v - 1) < 0.08) && u > 0.25 && u < 0.75;
                if (what == "dot") return dx * dx + dy * dy < (r * 0.35) * (r * 0.35);
                // A triangle with its tip at v = 0.3 that widens to v = 0.7. The other three
                // arrows are the same test turned round.
                if (what == "up") return v > 0.3 && v < 0.7 && std::abs(u - 0.5) < (v - 0.3);
                if (what == "down") return v > 0.3 && v < 0.7 && std::abs(u - 0.5) < (0.7 - v);
                if (what == "left") return u > 0.3 && u < 0.7 && std::abs(v - 0.5) < (u - 0.3);
                if (what == "right") return u > 0.3 && u < 0.7 && std::abs(v - 0.5) < (0.7 - u);
                // The editor's signs.
                const bool inner = u > 0.2 && u < 0.8 && v > 0.2 && v < 0.8;
                auto figure = [&](double at, double scale) {
                    // One person: a round head centred at v = 0.32 and a body below it that widens
                    // downwards. At scale 1 the body's half width grows from 0.07 at the top to
                    // about 0.21 at v = 0.78. The mark "pair" draws two of them, narrower and
                    // moved apart.
                    const double hx = (u - at) / scale, hy = (v - 0.32) / scale;
                    const bool head = hx * hx + hy * hy < 0.011;
                    const double below = v - 0.44;
                    return head || (below > 0 && v < 0.78 && std::abs(u - at) < scale * (0.07 + below * 0.4));
                };
                if (what == "grid")
                    return inner && (std::abs(u - 0.4) < 0.04 || std::abs(u - 0.6) < 0.04 || std::abs(v - 0.4) < 0.04 ||
                                     std::abs(v - 0.6) < 0.04);
                if (what == "hill")
                    return v < 0.75 && (std::abs(u - 0.38) < (v - 0.3) * 0.7 || std::abs(u - 0.66) < (v - 0.45) * 0.7);
                if (what == "tiles")
                    return inner && (int((u - 0.2) / 0.2) + int((v - 0.2) / 0.2)) % 2 == 0;
                if (what == "figure") return figure(0.5, 1.0);
                if (what == "pair") return figure(0.36, 0.8) || figure(0.64, 0.8);
                if (what == "bolt")
                    return (v > 0.2 && v < 0.52 && std::abs(u - (0.62 - (v - 0.2) * 0.6)) < 0.07) ||
                           (v >= 0.48 && v < 0.8 && std::abs(u - (0.58 - (v - 0.48) * 0.6)) < 0.07) ||
                           (std::abs(v - 0.5) < 0.04 && u > 0.4 && u < 0.62);
                if (what == "lines") {
                    for (const double line : {0.3, 0.45, 0.6})
                        if (std::abs(v - line) < 0.035 && u > 0.22 && u < 0.78) return true;
                    return std::abs(v - 0.75) < 0.035 && u > 0.22 && u < 0.6;
                }
                if (what == "disk")
                    return u > 0.22 && u < 0.78 && v > 0.22 && v < 0.78 &&
                           !(u > 0.36 && u < 0.64 && v < 0.42) && !(u > 0.32 && u < 0.68 && v > 0.56 && v < 0.72);
                if (what == "folder")
                    return (u > 0.2 && u < 0.8 && v > 0.36 && v < 0.74) || (u > 0.2 && u < 0.46 && v > 0.28 && v <= 0.36);
                if (what == "none") return false;
                Fail(Where(file, node) + ": unknown mark '" + what + "'");
                return false;
            };
            for (int64_t y = box[1]; y < box[3]; ++y)
                for (int64_t x = box[0]; x < box[2]; ++x) {
                    // Tested at the pixel's centre, which keeps shapes symmetrical in their cell.
                    const double px = double(x) + 0.5, py = double(y) + 0.5;
                    const double dx = px - cx, dy = py - cy, d = std::sqrt(dx * dx + dy * dy);
                    uint32_t c = 0;
                    // Distance to the nearest side of the cell. Centres lie at 0.5, 1.5 and 2.5
                    // from the side, so the test "edge < 3" gives a frame of exactly three pixels.
                    const double edge = std::min({px - x0, py - y0, x0 + w - px, y0 + h - py});
                    // The shape "none" matches no branch and leaves the pixel transparent, so a
                    // cell may consist of its mark alone.
                    if (shape == "box") c = edge < 3 ? frame : fill;
                    else if (shape == "round") c = d < r - 3 ? fill : d < r ? frame : 0;
                    else if (shape == "bar") c = edge < 3 ? frame : std::abs(py - cy) < 2 ? frame : fill;
                    else if (shape != "none") Fail(Where(file, node) + ": unknown shape '" + shape + "'");
                    if (inside(symbol, px, py)) c = mark;
                    pixels[size_t(y) * W + size_t(x)] = c;
                }
        }
        GEImage image(W, H, true);
        image.pixels = std::move(pixels);
        std::vector<uint8_t> bytes;
        if (GEImageFile::EncodeTGA(image, bytes) != 0) Fail(file + ": the texture cannot be encoded");
        files["textures\\" + output + ".tga"] = std::move(bytes);
    }

    // The random-map types' preview pictures, drawn from a value noise of
    // each picture's seed.
    void BuildMapPictures(DKFiles& files)
    {
        const std::string file = "textures/MapPictures.toml";
        const toml::table document = ParseFile(fs::path(mFolder) / file, file);
        const auto width = document["width"].value<int64_t>();
        const auto height = document["height"].value<int64_t>();
        if (!width || !height || *width < 8 || *height < 8 || *width > 1024 || *height > 1024)
            Fail(file + ": needs a width and a height from 8 to 1024");
        const uint32_t W = uint32_t(*width), H = uint32_t(*height);
        const toml::array* pictures = document["picture"].as_array();
        if (pictures == nullptr || pictures->empty()) Fail(file + ": needs [[picture]] rows");
        std::set<std::string> made;
        for (const toml::node& node : *pictures) {
            const toml::table* row = node.as_table();
            if (row == nullptr) Fail(Where(file, node) + ": a picture is a table");
            const auto name = (*row)["name"].value<std::string>();
            // The name becomes part of an output path, so separators, colons and dots are refused.
            if (!name || name->empty() || name->find_first_of("\\/:.") != std::string::npos)
                Fail(Where(file, node) + ": a picture needs a plain name");
            if (!made.insert(*name).second) Fail(Where(file, node) + ": picture '" + *name + "' twice");
            const std::string style = (*row)["style"].value_or(std::string("continent"));
            if (style != "continent" && style != "islands" && style != "mark")
                Fail(Where(file, node) + ": style is continent, islands or mark");
            const toml::array* list = (*row)["colours"].as_array();
            uint32_t colour[3] = {};
            for (size_t i = 0; i < 3; ++i) {
                const auto text = list != nullptr && i < list->size() ? (*list)[i].value<std::string>() : std::nullopt;
                if (!text || text->size() != 7 || (*text)[0] != '#' ||
                    text->find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
                    Fail(Where(file, node) + ": colours are three \"#rrggbb\" texts (water, low, high)");
                colour[i] = uint32_t(std::stoul(text->substr(1), nullptr, 16));
            }
            const uint32_t seed = uint32_t((*row)["seed"].value_or(int64_t(1)));
            // Sea level as a height from 0 to 1: heights below it are drawn as water. At 1.0 the
            // land's range has no width, and the division for the land colour is kept from zero by
            // its lower bound of 1e-6.
            const double sea = std::clamp((*row)["sea"].value_or(0.5), 0.0, 1.0);
            // Value noise: a lattice of hashed values, smoothly blended, two
            // octaves; the islands' lattice is finer.
            const auto hash = [seed](int64_t x, int64_t y) {
                // Seed and lattice point alone decide the value, so a picture comes out the same
                // on each build.
                uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
                h ^= h >> 15;
                h *= 0x2C1B3C6Du;
                h ^= h >> 12;
                return double(h & 0xFFFFu) / 65535.0;
            };
            const auto noise = [&](double x, double y) {
                const double fx = std::floor(x), fy = std::floor(y);
                // The smoothstep 3t² - 2t³ has no slope at either end, so neighbouring lattice
                // squares join without a crease. At a quarter of the way it gives 0.156 and
                // halfway 0.5.
                const double u = (x - fx) * (x - fx) * (3 - 2 * (x - fx)), v = (y - fy) * (y - fy) * (3 - 2 * (y - fy));
                const auto ix = int64_t(fx), iy = int64_t(fy);
                const double a = hash(ix, iy), b = hash(ix + 1, iy), c = hash(ix, iy + 1), d = hash(ix + 1, iy + 1);
                return (a * (1 - u) + b * u) * (1 - v) + (c * (1 - u) + d * u) * v;
            };
            const double cells = style == "islands" ? 9.0 : 4.0;
            // The blend factor is clamped, so callers may pass steep values such as the depth
            // times 1.5 and simply reach the end colour.
            const auto mix = [](uint32_t p, uint32_t q, double t) {
                uint32_t out = 0xFF000000u;
                for (int shift : {16, 8, 0}) {
                    const double a = double((p >> shift) & 0xFF), b = double((q >> shift) & 0xFF);
                    out |= uint32_t(std::lround(a + (b - a) * std::clamp(t, 0.0, 1.0))) << shift;
                }
                return out;
            };
            GEImage image(W, H, false);
            for (uint32_t y = 0; y < H; ++y)
                for (uint32_t x = 0; x < W; ++x) {
                    const double u = (double(x) + 0.5) / W, v = (double(y) + 0.5) / H;
                    // The two weights add up to 1, so the height stays within 0 to 1 before the
                    // style changes it.
                    double h = 0.65 * noise(u * cells, v * cells * H / W) + 0.35 * noise(u * cells * 2.3, v * cells * 2.3);
                    if (style == "continent") {
                        const double dx = u - 0.5, dy = v - 0.5;
                        // Lowers the land with the distance from the middle. The centre gets 0.55
                        // to 1.15 and a corner at most about 0.3, so at a sea level of 0.5 the
                        // middle is land and the corners are water whatever the noise says.
                        h = h * 0.6 + 0.55 - 1.2 * std::sqrt(dx * dx + dy * dy);
                    }
                    // Deeper water darker, higher land towards the high colour.
                    uint32_t c = h < sea ? mix(colour[0], 0u, (sea - h) * 1.5)
                                         : mix(colour[1], colour[2], (h - sea) / std::max(1e-6, 1.0 - sea) * 1.6);
                    if (style == "mark") {
                        // A plain field with a question mark of the high colour.
                        c = mix(colour[0], colour[1], h);
                        // Scaling by W / H measures both directions in picture heights, so the
                        // hook and the dot stay round in a wide picture.
                        const double px = (u - 0.5) * W / H, py = v - 0.42;
                        const double r = std::sqrt(px * px + py * py);
                        // A ring between two radii with its lower left quarter left out, which
                        // makes the bow of the question mark.
                        const bool hook = r > 0.17 && r < 0.25 && (py < 0.0 || px > 0.0);
                        // The hook's lower right quarter ends at the top of the stem.
                        const bool stem = std::abs(px) < 0.04 && py >= 0.2 && py <= 0.32;
                        const bool dot = px * px + (v - 0.83) * (v - 0.83) < 0.045 * 0.045;
                        if (hook || stem || dot) c = 0xFF000000u | colour[2];
                    }
                    // A two-pixel frame of the high colour: the margin the map
                    // chooser's pressed image moves the picture into.
                    if (x < 2 || y < 2 || x + 2 >= W || y + 2 >= H) c = 0xFF000000u | colour[2];
                    image.At(x, y) = c;
                }
            std::vector<uint8_t> bytes;
            if (GEImageFile::EncodeTGA(image, bytes) != 0) Fail(Where(file, node) + ": " + *name + " cannot be encoded");
            files["textures\\" + *name + ".tga"] = std::move(bytes);
        }
    }

    // The ground atlases, their normal maps and the terrain techniques'
    // pictures, drawn from a value noise of each entry's seed.
    void BuildTerrainTextures(DKFiles& files)
    {
        const std::string file = "textures/terrain.toml";
        const toml::table document = ParseFile(fs::path(mFolder) / file, file);
        const auto colourOf = [&](const toml::node& where, const toml::array* list, size_t i) {
            const auto text = list != nullptr && i < list->size() ? (*list)[i].value<std::string>() : std::nullopt;
            if (!text || text->size() != 7 || (*text)[0] != '#' ||
                text->find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
                Fail(Where(file, where) + ": colours are two \"#rrggbb\" texts");
            return uint32_t(std::stoul(text->substr(1), nullptr, 16));
        };
        const auto sizeOf = [&](const toml::node& where, std::optional<int64_t> v) {
            // A power of two shares no bit with the number below it: 64 & 63 is 0, while 48 & 47
            // is 32 and is refused. It also guarantees that an atlas divides evenly into four
            // cells a side, down to 2 pixels a cell for the smallest.
            if (!v || *v < 8 || *v > 1024 || (*v & (*v - 1)) != 0) Fail(Where(file, where) + ": size is a power of two from 8 to 1024");
            return uint32_t(*v);
        };
        const auto put = [&](const std::string& name, const GEImage& image, const toml::node& where) {
            std::vector<uint8_t> bytes;
            if (GEImageFile::EncodeTGA(image, bytes) != 0) Fail(Where(file, where) + ": " + name + " cannot be encoded");
            files[name + ".tga"] = std::move(bytes);
        };
        const uint32_t atlas = sizeOf(document, document["size"].value<int64_t>());
        // Names of the grounds that have been drawn, held against the terrain table once all of
        // them are done.
        std::set<std::string> made;
        const toml::array* grounds = document["grounds"].as_array();
        if (grounds == nullptr) Fail(file + ": needs a list of grounds");
        for (const toml::node& node : *grounds) {
            const toml::table* g = node.as_table();
            if (g == nullptr) Fail(Where(file, node) + ": a ground is a table");
            const auto name = (*g)["texture"].value<std::string>();
            if (!name || name->empty()) Fail(Where(file, node) + ": a ground needs a texture name");
            const uint32_t a = colourOf(node, (*g)["colours"].as_array(), 0), b = colourOf(node, (*g)["colours"].as_array(), 1);
            const uint32_t seed = uint32_t((*g)["seed"].value_or(int64_t(1)));
            const double rough = std::clamp((*g)["roughness"].value_or(0.5), 0.0, 1.0);
            GEImage base(atlas, atlas, false), border(atlas, atlas, true), baseBump(atlas, atlas, false),
                borderBump(atlas, atlas, false);
            // Each atlas is a grid of four by four cells. In the base picture these are 16
            // variants of one ground, and in the border picture the 16 combinations of tile
            // corners.
            const uint32_t cell = atlas / 4;
            // The noise of every pixel, once; the normal maps take its slopes
            // between neighbours of the same cell (wrapping, as the noise does).
            std::vector<double> height(size_t(atlas) * atlas);
            for (uint32_t y = 0; y < atlas; ++y)
                for (uint32_t x = 0; x < atlas; ++x) {
                    const uint32_t k = (y / cell) * 4 + x / cell;
                    // v runs against the row number, so it is largest in a cell's first row. The
                    // corner weights and the sign of the vertical slope below depend on this
                    // direction.
                    const double u = (double(x % cell) + 0.5) / cell, v = 1.0 - (double(y % cell) + 0.5) / cell;
                    // Each cell has a seed of its own and so a different pattern. It covers four
                    // noise units, one full period, which makes opposite edges of a cell meet
                    // without a seam.
                    height[size_t(y) * atlas + x] = Fractal(seed + 977 * k, u * 4.0, v * 4.0);
                }
            const auto h = [&](uint32_t x, uint32_t y) { return height[size_t(y) * atlas + x]; };
            for (uint32_t y = 0; y < atlas; ++y)
                for (uint32_t x = 0; x < atlas; ++x) {
                    const uint32_t k = (y / cell) * 4 + x / cell; // cell k: column k mod 4, row k div 4
                    const double u = (double(x % cell) + 0.5) / cell, v = 1.0 - (double(y % cell) + 0.5) / cell;
                    const double n = h(x, y);
                    // Mix returns a colour with an empty top byte, so the alpha has to be added
                    // here.
                    base.pixels[size_t(y) * atlas + x] = 0xFF000000u | Mix(a, b, n);
                    // Transition cell k: its bits mark the tile corners that
                    // are this ground's (1 lower left, 2 lower right, 4 upper
                    // left, 8 upper right); alpha follows them, ragged by the noise.
                    const double c00 = k & 1, c10 = (k >> 1) & 1, c01 = (k >> 2) & 1, c11 = (k >> 3) & 1;
                    // Blends the four corner bits across the cell. Cell 3 has both lower corners
                    // set, which gives w = 1 - v: full at the lower edge and nothing at the upper.
                    const double w = c00 * (1 - u) * (1 - v) + c10 * u * (1 - v) + c01 * (1 - u) * v + c11 * u * v;
                    // Steepens the blend into a border about a quarter of a cell wide and lets the
                    // noise shift it. The shift is at most 0.175, too little to matter where w is
                    // 0 or 1, so cell 0 stays fully clear and cell 15 fully opaque.
                    const double edge = std::clamp((w - 0.5 + (n - 0.5) * 0.35) * 4.0 + 0.5, 0.0, 1.0);
                    border.pixels[size_t(y) * atlas + x] = (uint32_t(std::lround(edge * 255.0)) << 24) | Mix(a, b, n);
                    const uint32_t x0 = x - x % cell, y0 = y - y % cell;
                    // The neighbours wrap within the cell, in step with the noise. Two pixels span
                    // 8 / cell noise units, so multiplying by cell / 8 gives the slope for one
                    // unit; for a cell of 64 pixels the factor is 8.
                    const double dx = (h(x0 + (x % cell + 1) % cell, y) - h(x0 + (x % cell + cell - 1) % cell, y)) * cell / 8.0;
                    // Previous row minus next row, the other way round than for x, because v grows
                    // as the row number falls.
                    const double dy = (h(x, y0 + (y % cell + cell - 1) % cell) - h(x, y0 + (y % cell + 1) % cell)) * cell / 8.0;
                    // The normal of a height surface leans against its slope, hence the minus
                    // signs. A roughness of 0 gives a flat map.
                    baseBump.pixels[size_t(y) * atlas + x] = PackNormal(-dx * rough, -dy * rough);
                    // The border picture shows the same surface, so its normal map is the same;
                    // only the colour picture differs, through its alpha.
                    borderBump.pixels[size_t(y) * atlas + x] = baseBump.pixels[size_t(y) * atlas + x];
                }
            // The editor's list picture: the atlas's first plain cell, the
            // ground as one tile shows it.
            GEImage swatch(cell, cell, false);
            for (uint32_t y = 0; y < cell; ++y)
                for (uint32_t x = 0; x < cell; ++x) swatch.pixels[size_t(y) * cell + x] = base.pixels[size_t(y) * atlas + x];
            put(*name, base, node);
            put(*name + " Swatch", swatch, node);
            put(*name + " Border", border, node);
            put(*name + " Bump", baseBump, node);
            put(*name + " Border Bump", borderBump, node);
            made.insert(*name);
        }
        // Every ground of the terrain table needs its textures, and every
        // list picture it names is a ground's swatch.
        const toml::table terrain = ParseFile(fs::path(mFolder) / "db/dbterrain.toml", "db/dbterrain.toml");
        if (const toml::array* rows = terrain["row"].as_array())
            for (const toml::node& row : *rows) {
                if (const auto name = row.as_table() ? (*row.as_table())["texture"].value<std::string>() : std::nullopt)
                    if (!made.count(*name)) Fail(file + ": no ground draws \"" + *name + "\" of db/dbterrain.toml");
                if (const auto list = row.as_table() ? (*row.as_table())["list_texture"].value<std::string>() : std::nullopt) {
                    const std::string suffix = " Swatch";
                    // The length test comes first so that the subtraction cannot wrap, and it
                    // demands at least one character before the suffix. What stands before it must
                    // be the name of a ground drawn above.
                    const bool swatch = list->size() > suffix.size() &&
                                        list->compare(list->size() - suffix.size(), suffix.size(), suffix) == 0 &&
                                        made.count(list->substr(0, list->size() - suffix.size())) != 0;
                    if (!swatch)
                        Fail("db/dbterrain.toml: the list picture \"" + *list + "\" is no ground's \"... Swatch\" of " + file);
                }
            }

        const auto backup = document["backup_normal_map"].value<std::string>();
        if (!backup) Fail(file + ": needs backup_normal_map");
        GEImage flat(8, 8, false);
        // The same value that PackNormal gives for a level surface, so this picture changes no
        // lighting direction. It is 8 by 8 pixels, the smallest size accepted for the others.
        for (uint32_t& px : flat.pixels) px = 0xFF8080FFu;
        put(*backup, flat, document);

        const toml::array* techniques = document["techniques"].as_array();
        if (techniques == nullptr) Fail(file + ": needs a list of techniques");
        for (const toml::node& node : *techniques) {
            const toml::table* t = node.as_table();
            if (t == nullptr) Fail(Where(file, node) + ": a technique texture is a table");
            const auto name = (*t)["texture"].value<std::string>();
            const std::string kind = (*t)["kind"].value_or(std::string());
            if (!name || name->empty()) Fail(Where(file, node) + ": needs a texture name");
            const uint32_t size = sizeOf(node, (*t)["size"].value<int64_t>());
            const uint32_t seed = uint32_t((*t)["seed"].value_or(int64_t(1)));
            const double rough = std::clamp((*t)["roughness"].value_or(0.5), 0.0, 1.0);
            const double alpha = std::clamp((*t)["alpha"].value_or(1.0), 0.0, 1.0);
            const int64_t caps = (*t)["caps"].value_or(int64_t(0));
            // The two caps may meet in the middle but not overlap. A lower bound of 1 is needed as
            // well, because the drawing divides by the cap width.
            if (kind == "banner" && (caps < 1 || caps * 2 > int64_t(size)))
                Fail(Where(file, node) + ": a banner's caps are 1 pixel to half its size");
            uint32_t a = 0, b = 0;
            // A normal map takes its pixels from slopes alone, so its row may leave the colours
            // out. Every other kind needs both of them.
            if (kind != "bump") {
                a = colourOf(node, (*t)["colours"].as_array(), 0);
                b = colourOf(node, (*t)["colours"].as_array(), 1);
            }
            // Draws one picture of the kind. The seed and the phase are parameters so that the
            // same code can draw a single picture or one frame of a series.
            const auto draw = [&](uint32_t frameSeed, double phase) {
                GEImage image(size, size, kind != "sky" && kind != "bump");
                for (uint32_t y = 0; y < size; ++y)
                    for (uint32_t x = 0; x < size; ++x) {
                        const double u = (double(x) + 0.5) / size, v = 1.0 - (double(y) + 0.5) / size;
                        uint32_t px = 0;
                        if (kind == "noise") {
                            px = (uint32_t(std::lround(alpha * 255.0)) << 24) | Mix(a, b, Fractal(frameSeed, u * 4, v * 4));
                        } else if (kind == "fog") {
                            const double d = std::min(1.0, 2.0 * std::hypot(u - 0.5, v - 0.5));
                            // The colours are swapped in the call, so the middle shows the second
                            // colour and the rim the first. Squaring the distance keeps the middle
                            // broad, and the corners, which lie beyond 1, are cut to the rim's
                            // colour.
                            px = 0xFF000000u | Mix(b, a, d * d);
                        } else if (kind == "wave") {
                            // The opacity follows v from top to bottom, while the colour runs
                            // along u.
                            px = (uint32_t(std::lround(std::clamp(1.0 - v, 0.0, 1.0) * 255.0)) << 24) | Mix(a, b, u);
                        } else if (kind == "bump") {
                            px = NormalPixel(frameSeed, u * 4, v * 4, rough);
                        } else if (kind == "caustic") {
                            const double n = Fractal(frameSeed, u * 3 + phase, v * 3 - phase * 0.5);
                            // Bright lines appear where the noise passes through 0.5. They fade to
                            // nothing once the noise is a twelfth, about 0.083, away from it.
                            const double line = std::max(0.0, 1.0 - std::fabs(n - 0.5) * 12.0);
                            px = (uint32_t(std::lround(line * 255.0)) << 24) | Mix(a, b, line);
                        } else if (kind == "sky") {
                            px = 0xFF000000u | Mix(a, b, v);
                        } else if (kind == "dots") {
                            // Four dashes along u, clear between them.
                            px = (int(u * 8.0) % 2 == 0 ? 0xFF000000u : 0u) | Mix(a, b, v);
                        } else if (kind == "banner") {
                            // A name plate: rounded caps of "caps" pixels at
                            // both ends, clear outside them; the middle rows
                            // are the name band (second colour) inside a
                            // rim of the first.
                            const double cap = double(caps), dy = std::fabs(v - 0.5) * 2.0;
                            // How far the pixel lies inside the left or the right cap. Both are
                            // negative between the caps, where the maximum with 0 makes dx zero
                            // and the rounded outline becomes a straight edge.
                            const double left = cap - (double(x) + 0.5), right = (double(x) + 0.5) - (size - cap);
                            const double dx = std::max({left, right, 0.0}) / cap;
                            const bool inside = dx * dx + dy * dy <= 1.0;
                            // Pixels outside the outline keep a colour and lose only their
                            // opacity.
                            px = (inside ? 0xFF000000u : 0u) | (dy < 0.6 && dx < 0.8 ? b : a);
                        } else {
                            Fail(Where(file, node) + ": unknown kind '" + kind + "'");
                        }
                        image.pixels[size_t(y) * size + x] = px;
                    }
                return image;
            };
            if (kind == "caustic") {
                const int64_t count = (*t)["count"].value_or(int64_t(0));
                // A row without a count gets 0 and is refused. The upper limit keeps the frame
                // numbers at two digits, 00 to 99.
                if (count < 1 || count > 100) Fail(Where(file, node) + ": count is 1 to 100 frames");
                for (int64_t i = 0; i < count; ++i) {
                    char suffix[8];
                    std::snprintf(suffix, sizeof(suffix), "%02d", int(i));
                    // The frames loop: the phase goes once round the noise's period.
                    put(*name + suffix, draw(seed, 4.0 * double(i) / double(count)), node);
                }
            } else {
                put(*name, draw(seed, 0.0), node);
            }
        }
    }

    // A hash of a lattice point, 0 to 1.
    static double Lattice(uint32_t seed, int64_t x, int64_t y)
    {
        // The conversions to 32 bits wrap around, which is defined for unsigned numbers, so
        // negative coordinates also give a repeatable value. The shifts and products spread each
        // input bit over the result.
        uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        h *= 0x297A2D39u;
        h ^= h >> 15;
        // Uses 24 bits of the hash, and dividing by their largest value makes both 0 and 1
        // reachable.
        return double(h & 0xFFFFFF) / double(0xFFFFFF);
    }
    // Smooth value noise that repeats every 4 units in x and y, so that
    // the textures tile.
    static double Noise(uint32_t seed, double x, double y, int period)
    {
        const double fx = std::floor(x), fy = std::floor(y);
        const double tx = x - fx, ty = y - fy;
        const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
        const auto at = [&](int64_t i, int64_t j) {
            // The remainder is negative for a negative coordinate, so the period is added and the
            // remainder taken again: -1 with a period of 4 becomes 3. NormalPixel needs this, as
            // it samples slightly to the left of 0.
            return Lattice(seed, ((i % period) + period) % period, ((j % period) + period) % period);
        };
        const int64_t ix = int64_t(fx), iy = int64_t(fy);
        // Blends along x on the lower and then on the upper lattice line, and finally between the
        // two along y.
        const double a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
        const double b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
        return a + (b - a) * sy;
    }
    // Adds four octaves of noise, each twice as fine and half as strong as the one before. The
    // period grows with the scale, 4, 8, 16 and 32, so every octave repeats after 4 units of the
    // input and the sum does too.
    static double Fractal(uint32_t seed, double x, double y)
    {
        double sum = 0, weight = 0.5, total = 0;
        for (int octave = 0; octave < 4; ++octave) {
            const int scale = 1 << octave;
            sum += weight * Noise(seed + uint32_t(octave), x * scale, y * scale, 4 * scale);
            total += weight;
            weight *= 0.5;
        }
        // The weights add up to 0.9375, and dividing by them brings the result back to the full
        // range of 0 to 1.
        return sum / total;
    }
    // Blends the three colour bytes and leaves the top byte 0, whatever the inputs have there.
    // Callers add their own alpha with an "or", which would go wrong if a blended alpha were
    // already present.
    static uint32_t Mix(uint32_t a, uint32_t b, double t)
    {
        t = std::clamp(t, 0.0, 1.0);
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const double ca = double((a >> shift) & 0xFF), cb = double((b >> shift) & 0xFF);
            out |= uint32_t(std::lround(ca + (cb - ca) * t)) << shift;
        }
        return out;
    }
    // The normal of the noise surface, packed as (x, y, z) * 127.5 + 127.5.
    static uint32_t NormalPixel(uint32_t seed, double x, double y, double roughness)
    {
        const double e = 1.0 / 64.0;
        // Central difference: the change over two small steps, divided by their length. Sampling
        // the noise directly lets this work at any picture size, unlike the atlas maps, which
        // compare neighbouring pixels.
        const double dx = (Fractal(seed, x + e, y) - Fractal(seed, x - e, y)) / (2 * e);
        const double dy = (Fractal(seed, x, y + e) - Fractal(seed, x, y - e)) / (2 * e);
        return PackNormal(-dx * roughness, -dy * roughness);
    }
    // The unit normal (sx, sy, 1) normalised, packed as (x, y, z) * 127.5 + 127.5.
    static uint32_t PackNormal(double sx, double sy)
    {
        double nx = sx, ny = sy, nz = 1.0;
        const double m = std::sqrt(nx * nx + ny * ny + nz * nz);
        nx /= m, ny /= m, nz /= m;
        // Maps -1..1 to 0..255. A level normal (0, 0, 1) becomes 128, 128, 255, and a slope of (1,
        // 0) becomes 218, 128, 218.
        const auto c = [](double v) { return uint32_t(std::lround(std::clamp(v * 127.5 + 127.5, 0.0, 255.0))); };
        return 0xFF000000u | (c(nx) << 16) | (c(ny) << 8) | c(nz);
    }

    std::string mFolder;
    // Keyed by the schema's id. Rows and references point into these entries, so they stay in
    // place for the life of the Kit.
    std::map<int32_t, Source> mSources;
    toml::table mEvents;
    // Full event name to event number; filled by BuildEvents and read by Event.
    std::map<std::string, int64_t> mEventPositions;
};

} // namespace

namespace {

// The toolkit's own tables, made by its writers into a scratch folder and
// taken from there under "DB\" names.
bool AddToolkitTables(const std::string& sources, DKFiles& files, std::string& error)
{
    std::string pattern = (fs::temp_directory_path() / "datakit-ui.XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer;
    // afterwards pattern holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a scratch folder for the toolkit tables";
        return false;
    }
    const fs::path scratch(pattern);
    // The art is built only if the tables were written. A failure of either falls through to the
    // clean-up at the end instead of returning here.
    bool ok = UIWriteSampleTables(sources, scratch.string(), error) &&
              UIBuildArt((fs::path(sources) / "ui" / "art.toml").string(), files, error);
    std::error_code code;
    if (ok) {
        for (const auto& entry : fs::directory_iterator(scratch / "DB", code)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A file that could not be opened has its fail bit set and not its end bit, which is
            // what this test picks out.
            if (!in.good() && !in.eof()) {
                error = entry.path().string() + ": cannot be read back";
                ok = false;
                break;
            }
            files["DB\\" + entry.path().filename().string()] = std::move(bytes);
        }
        // Set when the folder could not be listed; without this test the loop would run zero times
        // and pass for success.
        if (code) {
            error = (scratch / "DB").string() + ": " + code.message();
            ok = false;
        }
    }
    // Runs on success and on a reported failure alike. Its own result is ignored, since a scratch
    // folder left behind does not affect the files already read.
    fs::remove_all(scratch, code);
    return ok;
}

} // namespace

namespace {

// The behaviour scripts (unitai/*.tai) go into "Unit AI Scripts" as they are,
// in name order.
bool AddUnitScripts(const std::string& sourceFolder, DKFiles& files, std::string& error)
{
    const fs::path folder = fs::path(sourceFolder) / "unitai";
    std::error_code failure;
    // A source tree without this folder is accepted and adds nothing. If a unit class does name a
    // script, CheckUnitObjects has already refused the build.
    if (!fs::is_directory(folder, failure)) return true;
    std::vector<fs::path> scripts;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure))
        if (entry.is_regular_file() && entry.path().extension() == ".tai") scripts.push_back(entry.path());
    // A folder is listed in no particular order; sorting makes the first script to fail the same
    // one on each run.
    std::sort(scripts.begin(), scripts.end());
    for (const fs::path& script : scripts) {
        std::ifstream in(script, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            error = script.string() + ": the script could not be read";
            return false;
        }
        files["Unit AI Scripts\\" + script.filename().string()] = std::move(bytes);
    }
    return true;
}

} // namespace

// Builds everything into a local map and hands it over at the very end, so on failure files is as
// the caller left it and error says why. Kit has to come first, since its checks vouch for the
// tables that the sources share.
bool DKBuildFiles(const std::string& sourceFolder, DKFiles& files, std::string& error)
{
    DKFiles built;
    try {
        Kit kit(sourceFolder);
        kit.Build(built);
    } catch (const Fault& fault) {
        error = fault.text;
        return false;
    }
    if (!DKBuildUnitDescriptors(sourceFolder, built, error)) return false;
    if (!AddToolkitTables(sourceFolder, built, error)) return false;
    if (!DKBuildModels(sourceFolder, built, error)) return false;
    if (!AddUnitScripts(sourceFolder, built, error)) return false;
    if (!DKBuildMovies(sourceFolder, built, error)) return false;
    if (!DKBuildEnvironments(sourceFolder, built, error)) return false;
    // The scenes name effect classes: these are built first.
    if (!DKBuildEffects(sourceFolder, built, error)) return false;
    if (!DKBuildButtonArt(sourceFolder, built, error)) return false;
    if (!DKBuildPanelSheets(sourceFolder, built, error)) return false;
    if (!DKBuildPointerArt(sourceFolder, built, error)) return false;
    if (!DKBuildMusic(sourceFolder, built, error)) return false;
    // The units' own models and textures, once every other source is in.
    if (!DKBuildUnitLooks(sourceFolder, built, error)) return false;
    if (!DKBuildScenes(sourceFolder, built, error)) return false;
    // Replaces what the caller's map held before; nothing is merged into it.
    files = std::move(built);
    return true;
}

// Writes each file below outputFolder and then, unless archiveName is empty, packs the same names
// into an archive in that folder. Files written before a failure stay on disk.
bool DKWriteFiles(const DKFiles& files, const std::string& outputFolder, const std::string& archiveName,
                  std::string& error)
{
    std::vector<UWideString> names;
    for (const auto& [name, bytes] : files) {
        // Folders are written in lower case ("DB\x.dat" and "db\y.dat" share
        // one folder; the game finds names in any case), file names as spelled.
        std::string native = name;
        // The last separator divides the folders from the file name. "Unit AI Scripts\Guard.tai"
        // is written as "unit ai scripts/Guard.tai", and a name without a separator keeps its
        // spelling throughout.
        const size_t slash = native.find_last_of('\\');
        for (size_t i = 0; i < native.size(); ++i) {
            if (native[i] == '\\')
                native[i] = '/';
            else if (slash != std::string::npos && i < slash)
                native[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(native[i])));
        }
        if (!ZVWriteFileAtomically((fs::path(outputFolder) / native).string(), bytes, error)) return false;
        // The archive gets the name as it was built, with its backslashes and capitals, not the
        // form used on disk.
        names.push_back(name.c_str());
    }
    if (archiveName.empty()) return true;
    // Made absolute so that the source folder and the archive's path do not depend on the current
    // directory.
    const fs::path folder = fs::absolute(outputFolder);
    // A folder specification: the path with a final separator.
    FSFileSpec source{UWideString((folder.string() + "/").c_str())};
    FSFileSpec target{UWideString((folder / archiveName).string().c_str())};
    // The archive is reference-counted, so it is created with new and given up through
    // Dereference(), not deleted. The result is kept first, so that the release happens on both
    // outcomes.
    auto* archive = new FSArchive(target);
    const long result = archive->Create(source, names, 4096);
    archive->Dereference();
    if (result != 0) {
        error = (folder / archiveName).string() + ": the archive could not be written (result " +
                std::to_string(result) + ", system error " + std::to_string(ESGetNativeError()) + ")";
        return false;
    }
    return true;
}
