#include "tools/datakit/DKKit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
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
#include "halvenmoor/shell/ZVTableFile.h"
#include "halvenmoor/shell/ZVTerrainColorTable.h"
#include "tools/datakit/DKSchema.h"
#include "tools/datakit/ui/UITableWriters.h"

namespace {

namespace fs = std::filesystem;

// A fault with the source file and row it was found in.
struct Fault {
    std::string text;
};

[[noreturn]] void Fail(const std::string& text) { throw Fault{text}; }

std::string Where(const std::string& file, const toml::node& node)
{
    return file + ":" + std::to_string(node.source().begin.line);
}

struct Row {
    std::string name;
    const toml::table* table;
    int64_t position; // file position (position tables) or list order
};

// One source file with its rows and what the rows' names stand for.
struct Source {
    const DKSchema* schema = nullptr;
    std::string file;
    toml::table document;
    std::vector<Row> rows;
    std::map<std::string, int64_t> positions; // row name to position
};

toml::table ParseFile(const fs::path& path, const std::string& name)
{
    if (!fs::is_regular_file(path)) Fail(name + ": the source file is missing");
    try {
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
        if (!names.insert(*name).second) Fail(Where(file, element) + ": row '" + *name + "' is named twice");
        int64_t position = next;
        if (const toml::node* index = table->get("index")) {
            const std::optional<int64_t> value = index->value<int64_t>();
            if (!value || *value < 0 || *value > 100000)
                Fail(Where(file, *index) + ": row '" + *name + "': index must be a whole number from 0 to 100000");
            if (!byPosition)
                Fail(Where(file, *index) + ": row '" + *name + "': this table keeps its rows in order, no index");
            position = *value;
        }
        rows.push_back({*name, table, position});
        next = position + 1;
    }
    return rows;
}

const DKField* FindField(const DKSchema& schema, const std::string& name)
{
    for (const DKField& field : schema.mFields)
        if (name == field.mName) return &field;
    return nullptr;
}

class Kit {
public:
    explicit Kit(const std::string& folder) : mFolder(folder) {}

    void Build(DKFiles& files)
    {
        // First every table's rows, so that references between tables resolve.
        for (const DKSchema& schema : DKSchemas()) {
            Source& source = mSources[schema.mTaskId];
            source.schema = &schema;
            source.file = schema.mSource;
            source.document = ParseFile(fs::path(mFolder) / schema.mSource, schema.mSource);
            source.rows = Rows(source.document, "row", source.file, schema.mByPosition);
            for (const Row& row : source.rows) source.positions[row.name] = row.position;
        }
        for (const auto& [id, source] : mSources) files[source.schema->mOutput] = Encode(source);
        BuildEvents(files);
        BuildTechTree(files);
        BuildPalette(files);
        BuildControlTexture(files);
    }

private:
    // The number a reference stands for.
    int64_t Resolve(int32_t table, const std::string& name, const std::string& where)
    {
        const auto source = mSources.find(table);
        if (source == mSources.end()) Fail(where + ": refers to a table the kit does not know");
        const auto found = source->second.positions.find(name);
        if (found == source->second.positions.end())
            Fail(where + " names '" + name + "', which is not a row of " + source->second.file);
        const DKSchema& schema = *source->second.schema;
        if (schema.mIdField < 0) return found->second;
        // The referenced row's own id field (or its position-derived value).
        for (const Row& row : source->second.rows) {
            if (row.name != name) continue;
            for (const DKField& field : schema.mFields) {
                if (field.mOffset != uint32_t(schema.mIdField)) continue;
                if (const toml::node* node = row.table->get(field.mName)) {
                    if (const auto value = node->value<int64_t>()) return *value;
                }
            }
            if (schema.mPositionField == schema.mIdField) return row.position + schema.mPositionBase;
        }
        Fail(where + " names '" + name + "', whose row in " + source->second.file + " has no id");
    }

    int64_t Integer(const toml::node& node, const DKField& field, const std::string& where)
    {
        if (field.mRefTable != 0) {
            const std::optional<std::string> name = node.value<std::string>();
            if (!name) Fail(where + ": field '" + field.mName + "' takes the name of a row");
            return Resolve(field.mRefTable, *name, where + ": field '" + field.mName + "'");
        }
        if (const auto flag = node.value_exact<bool>()) return *flag ? 1 : 0;
        const std::optional<int64_t> value = node.value_exact<int64_t>();
        if (!value) Fail(where + ": field '" + field.mName + "' takes a whole number");
        return *value;
    }

    void Put(ZVTableRecord& record, const DKField& field, uint32_t offset, DKType type, const toml::node& node,
             const std::string& where)
    {
        switch (type) {
        case DKType::Int:
        case DKType::Ints: {
            const int64_t v = Integer(node, field, where);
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
            const std::optional<double> v = node.value<double>();
            if (!v || !std::isfinite(*v)) Fail(where + ": field '" + field.mName + "' takes a number");
            record.SetFloat(offset, static_cast<float>(*v));
            break;
        }
        case DKType::Text: {
            const std::optional<std::string> v = node.value<std::string>();
            if (!v) Fail(where + ": field '" + field.mName + "' takes a text");
            if (!record.SetText(offset, field.mWidth, *v))
                Fail(where + ": field '" + field.mName + "' holds at most " + std::to_string(field.mWidth - 1) +
                     " bytes");
            break;
        }
        }
    }

    void Defaults(const DKSchema& schema, ZVTableRecord& record)
    {
        for (const DKField& field : schema.mFields) {
            const uint32_t count = field.mType == DKType::Ints || field.mType == DKType::Floats ||
                                           field.mType == DKType::Bytes
                                       ? field.mWidth
                                       : 1;
            for (uint32_t i = 0; i < count; ++i) {
                switch (field.mType) {
                case DKType::Int:
                case DKType::Ints:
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
                case DKType::Text:
                    break;
                }
            }
        }
    }

    ZVTableRecord Fill(const Source& source, const Row& row)
    {
        const DKSchema& schema = *source.schema;
        ZVTableRecord record(schema.mLayout);
        Defaults(schema, record);
        const std::string where = Where(source.file, *row.table) + ": row '" + row.name + "'";
        if (schema.mPositionField >= 0 && schema.mByPosition)
            record.SetInt(uint32_t(schema.mPositionField), static_cast<int32_t>(row.position + schema.mPositionBase));
        for (const auto& [key, node] : *row.table) {
            const std::string name(key.str());
            if (name == "name" || name == "index") continue;
            bool isString = false;
            for (size_t s = 0; s < schema.mStrings.size(); ++s) {
                if (name != schema.mStrings[s]) continue;
                const std::optional<std::string> text = node.value<std::string>();
                if (!text || text->size() > 1000 || text->find('\0') != std::string::npos)
                    Fail(where + ": field '" + name + "' takes a text of at most 1000 bytes");
                record.mStrings[s] = text->c_str();
                isString = true;
            }
            if (isString) continue;
            const DKField* field = FindField(schema, name);
            if (field == nullptr) Fail(where + ": " + schema.mSource + " has no field '" + name + "'");
            if (field->mType == DKType::Ints || field->mType == DKType::Floats || field->mType == DKType::Bytes) {
                const toml::array* array = node.as_array();
                if (array == nullptr) Fail(where + ": field '" + name + "' takes a list");
                if (array->size() > field->mWidth)
                    Fail(where + ": field '" + name + "' holds at most " + std::to_string(field->mWidth) + " values");
                const uint32_t step = field->mType == DKType::Bytes ? 1 : 4;
                for (size_t i = 0; i < array->size(); ++i)
                    Put(record, *field, field->mOffset + step * uint32_t(i), field->mType, (*array)[i], where);
            } else {
                Put(record, *field, field->mOffset, field->mType, node, where);
            }
        }
        return record;
    }

    std::vector<uint8_t> Encode(const Source& source)
    {
        const DKSchema& schema = *source.schema;
        std::vector<ZVTableRecord> records;
        if (schema.mByPosition) {
            int64_t count = 0;
            for (const Row& row : source.rows) count = std::max(count, row.position + 1);
            if (schema.mFixedCount >= 0) {
                if (count > schema.mFixedCount)
                    Fail(source.file + ": the table holds exactly " + std::to_string(schema.mFixedCount) +
                         " records; a row lies beyond them");
                count = schema.mFixedCount;
            }
            // The reader takes files of at most 64 MiB.
            if (uint64_t(count) * (schema.mLayout.mBlockSize + 6u * schema.mLayout.mStrings) > (64u << 20))
                Fail(source.file + ": " + std::to_string(count) + " records would make a file too large to load");
            records.resize(size_t(count), ZVTableRecord(schema.mLayout));
            std::vector<bool> used(size_t(count), false);
            for (size_t i = 0; i < records.size(); ++i) {
                Defaults(schema, records[i]);
                if (schema.mPositionField >= 0)
                    records[i].SetInt(uint32_t(schema.mPositionField),
                                      schema.mFixedCount >= 0 ? static_cast<int32_t>(i + schema.mPositionBase) : -1);
            }
            for (const Row& row : source.rows) {
                if (used[size_t(row.position)])
                    Fail(Where(source.file, *row.table) + ": row '" + row.name + "' takes a position already taken");
                used[size_t(row.position)] = true;
                records[size_t(row.position)] = Fill(source, row);
            }
        } else {
            std::set<int32_t> keys;
            for (const Row& row : source.rows) {
                records.push_back(Fill(source, row));
                if (schema.mPositionField >= 0) keys.insert(records.back().GetInt(uint32_t(schema.mPositionField)));
            }
            for (int32_t key = schema.mFillKeyMin; key <= schema.mFillKeyMax; ++key) {
                if (keys.count(key) != 0) continue;
                ZVTableRecord record(schema.mLayout);
                Defaults(schema, record);
                record.SetInt(uint32_t(schema.mPositionField), key);
                records.push_back(record);
            }
        }
        if (schema.mMaxCount >= 0 && records.size() > size_t(schema.mMaxCount))
            Fail(source.file + ": the table holds at most " + std::to_string(schema.mMaxCount) + " records");
        std::vector<uint8_t> bytes;
        std::string error;
        if (!ZVEncodeTable(schema.mLayout, records, bytes, error)) Fail(source.file + ": " + error);
        if (!schema.mWithCount) bytes.erase(bytes.begin(), bytes.begin() + 4);
        return bytes;
    }

    void BuildEvents(DKFiles& files)
    {
        const std::string file = "db/dbevents.toml";
        mEvents = ParseFile(fs::path(mFolder) / file, file);
        std::vector<ZVEvent> events(kzvEventCount);
        for (const Row& row : Rows(mEvents, "event", file, true)) {
            const std::string where = Where(file, *row.table) + ": event '" + row.name + "'";
            if (row.position >= int64_t(kzvEventCount)) Fail(where + ": events are numbered 0 to 1499");
            ZVEvent& event = events[size_t(row.position)];
            event.mName = row.name.substr(0, kzvEventNameSize - 1);
            for (const auto& [key, node] : *row.table) {
                const std::string name(key.str());
                if (name == "name" || name == "index") continue;
                if (name == "value") {
                    const auto v = node.value_exact<int64_t>();
                    if (!v || *v < 0 || *v > 0xFFFFFFFFll) Fail(where + ": value must be 0 to 4294967295");
                    event.mValue = uint32_t(*v);
                } else if (name == "effects") {
                    const toml::array* array = node.as_array();
                    if (array == nullptr) Fail(where + ": effects takes a list of effect names");
                    for (const toml::node& effect : *array) {
                        const auto effectName = effect.value<std::string>();
                        if (!effectName) Fail(where + ": effects takes a list of effect names");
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

    void BuildTechTree(DKFiles& files)
    {
        const std::string file = "db/dbtechtree.toml";
        const toml::table document = ParseFile(fs::path(mFolder) / file, file);
        std::vector<ZVTechEpoch> epochs(kzvTechEpochCount);
        for (size_t e = 0; e < epochs.size(); ++e) {
            epochs[e].mRecord.SetInt(104, int32_t(e));
            epochs[e].mRecord.SetInt(108, int32_t(e));
            epochs[e].mRecord.SetInt(112, int32_t(e));
        }
        auto fill = [&](const Row& row, ZVTechRecord& record, const char* what) {
            const std::string where = Where(file, *row.table) + ": " + what + " '" + row.name + "'";
            for (const auto& [key, node] : *row.table) {
                const std::string name(key.str());
                if (name == "name" || name == "index" || name == "epoch") continue;
                const std::pair<const char*, size_t> fields[] = {{"id", 104},       {"first_epoch", 108},
                                                                 {"last_epoch", 112}, {"name_id", 176}};
                bool done = false;
                for (const auto& [fieldName, offset] : fields) {
                    if (name != fieldName) continue;
                    const auto v = node.value_exact<int64_t>();
                    if (!v || *v < INT32_MIN || *v > INT32_MAX) Fail(where + ": " + name + " takes a whole number");
                    record.SetInt(offset, int32_t(*v));
                    done = true;
                }
                if (done) continue;
                if (name == "research_event") {
                    const auto event = node.value<std::string>();
                    const auto found = event ? mEventPositions.find(*event) : mEventPositions.end();
                    if (found == mEventPositions.end())
                        Fail(where + ": research_event names '" + event.value_or("?") +
                             "', which is not an event of db/dbevents.toml");
                    record.SetInt(116, int32_t(found->second));
                } else if (name == "offerings" || name == "dependents") {
                    const toml::array* array = node.as_array();
                    if (array == nullptr) Fail(where + ": " + name + " takes a list of whole numbers");
                    auto& list = name == "offerings" ? record.mOfferings : record.mDependents;
                    for (const toml::node& v : *array) {
                        const auto n = v.value_exact<int64_t>();
                        if (!n || *n < 0 || *n > UINT32_MAX) Fail(where + ": " + name + " takes whole numbers");
                        list.push_back(uint32_t(*n));
                    }
                } else {
                    Fail(where + ": a " + what + " has no field '" + name + "'");
                }
            }
        };
        for (const Row& row : Rows(document, "epoch", file, true)) {
            if (row.position >= int64_t(kzvTechEpochCount))
                Fail(Where(file, *row.table) + ": epoch '" + row.name + "': epochs are numbered 0 to 13");
            fill(row, epochs[size_t(row.position)].mRecord, "epoch");
        }
        for (const Row& row : Rows(document, "technology", file, false)) {
            const auto epoch = (*row.table)["epoch"].value<int64_t>();
            if (!epoch || *epoch < 0 || *epoch >= int64_t(kzvTechEpochCount))
                Fail(Where(file, *row.table) + ": technology '" + row.name + "' needs an epoch from 0 to 13");
            ZVTechRecord record;
            fill(row, record, "technology");
            epochs[size_t(*epoch)].mNodes.push_back(record);
        }
        files["db\\dbtechtree.dat"] = ZVEncodeTechTree(epochs);
    }

    void BuildPalette(DKFiles& files)
    {
        const std::string file = "textures/ColorPalette.toml";
        const toml::table document = ParseFile(fs::path(mFolder) / file, file);
        std::vector<uint32_t> pixels(256, 0);
        const toml::array* colours = document["colours"].as_array();
        if (colours == nullptr) Fail(file + ": needs a list \"colours\" of \"#rrggbb\" texts");
        if (colours->size() > pixels.size()) Fail(file + ": at most 256 colours");
        for (size_t i = 0; i < colours->size(); ++i) {
            const auto text = (*colours)[i].value<std::string>();
            if (!text || text->size() != 7 || (*text)[0] != '#' ||
                text->find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
                Fail(Where(file, (*colours)[i]) + ": colour " + std::to_string(i) + " must be \"#rrggbb\"");
            pixels[i] = uint32_t(std::stoul(text->substr(1), nullptr, 16));
        }
        files["textures\\ColorPalette.tga"] = ZVEncodeTrueColorImage(16, 16, pixels);
    }

    // The toolkit's control pictures, drawn cell by cell from their shapes.
    void BuildControlTexture(DKFiles& files)
    {
        const std::string file = "textures/UIControls.toml";
        const toml::table document = ParseFile(fs::path(mFolder) / file, file);
        const auto width = document["width"].value<int64_t>();
        const auto height = document["height"].value<int64_t>();
        if (!width || !height || *width <= 0 || *height <= 0 || *width > 4096 || *height > 4096)
            Fail(file + ": needs a width and a height from 1 to 4096");
        const uint32_t W = uint32_t(*width), H = uint32_t(*height);
        auto colour = [&](const char* name) {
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
                if (!v || *v < 0 || *v > int64_t(i % 2 == 0 ? W : H)) Fail(Where(file, node) + ": cell edges lie in the texture");
                box[i] = *v;
            }
            if (box[2] <= box[0] || box[3] <= box[1]) Fail(Where(file, node) + ": a cell has a size");
            const std::string shape = (*cell)["shape"].value_or(std::string("box"));
            const std::string symbol = (*cell)["mark"].value_or(std::string("none"));
            const uint32_t fill = (*cell)["pressed"].value_or(false) ? pressedFace : face;
            const double x0 = double(box[0]), y0 = double(box[1]);
            const double w = double(box[2] - box[0]), h = double(box[3] - box[1]);
            const double cx = x0 + w / 2, cy = y0 + h / 2, r = std::min(w, h) / 2;
            auto inside = [&](const std::string& what, double px, double py) {
                const double u = (px - x0) / w, v = (py - y0) / h; // 0..1 in the cell
                const double dx = px - cx, dy = py - cy;
                if (what == "check")
                    return (std::abs((v - 0.72) + (u - 0.42)) < 0.09 && u > 0.22 && u < 0.44) ||
                           (std::abs((v - 0.72) - (u - 0.42) * 1.4) < 0.09 && u >= 0.40 && u < 0.80);
                if (what == "cross") return (std::abs(u - v) < 0.08 || std::abs(u + v - 1) < 0.08) && u > 0.25 && u < 0.75;
                if (what == "dot") return dx * dx + dy * dy < (r * 0.35) * (r * 0.35);
                if (what == "up") return v > 0.3 && v < 0.7 && std::abs(u - 0.5) < (v - 0.3);
                if (what == "down") return v > 0.3 && v < 0.7 && std::abs(u - 0.5) < (0.7 - v);
                if (what == "left") return u > 0.3 && u < 0.7 && std::abs(v - 0.5) < (u - 0.3);
                if (what == "right") return u > 0.3 && u < 0.7 && std::abs(v - 0.5) < (0.7 - u);
                if (what == "none") return false;
                Fail(Where(file, node) + ": unknown mark '" + what + "'");
                return false;
            };
            for (int64_t y = box[1]; y < box[3]; ++y)
                for (int64_t x = box[0]; x < box[2]; ++x) {
                    const double px = double(x) + 0.5, py = double(y) + 0.5;
                    const double dx = px - cx, dy = py - cy, d = std::sqrt(dx * dx + dy * dy);
                    uint32_t c = 0;
                    const double edge = std::min({px - x0, py - y0, x0 + w - px, y0 + h - py});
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
        files["textures\\UIControls.tga"] = std::move(bytes);
    }

    std::string mFolder;
    std::map<int32_t, Source> mSources;
    toml::table mEvents;
    std::map<std::string, int64_t> mEventPositions;
};

} // namespace

namespace {

// The toolkit's own tables, made by its writers into a scratch folder and
// taken from there under "DB\" names.
bool AddToolkitTables(DKFiles& files, std::string& error)
{
    std::string pattern = (fs::temp_directory_path() / "datakit-ui.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a scratch folder for the toolkit tables";
        return false;
    }
    const fs::path scratch(pattern);
    bool ok = UIWriteSampleTables(scratch.string(), error);
    std::error_code code;
    if (ok) {
        for (const auto& entry : fs::directory_iterator(scratch / "DB", code)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!in.good() && !in.eof()) {
                error = entry.path().string() + ": cannot be read back";
                ok = false;
                break;
            }
            files["DB\\" + entry.path().filename().string()] = std::move(bytes);
        }
        if (code) {
            error = (scratch / "DB").string() + ": " + code.message();
            ok = false;
        }
    }
    fs::remove_all(scratch, code);
    return ok;
}

} // namespace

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
    if (!AddToolkitTables(built, error)) return false;
    files = std::move(built);
    return true;
}

bool DKWriteFiles(const DKFiles& files, const std::string& outputFolder, const std::string& archiveName,
                  std::string& error)
{
    std::vector<UWideString> names;
    for (const auto& [name, bytes] : files) {
        // Folders are written in lower case ("DB\x.dat" and "db\y.dat" share
        // one folder; the game finds names in any case), file names as spelled.
        std::string native = name;
        const size_t slash = native.find_last_of('\\');
        for (size_t i = 0; i < native.size(); ++i) {
            if (native[i] == '\\')
                native[i] = '/';
            else if (slash != std::string::npos && i < slash)
                native[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(native[i])));
        }
        if (!ZVWriteFileAtomically((fs::path(outputFolder) / native).string(), bytes, error)) return false;
        names.push_back(name.c_str());
    }
    if (archiveName.empty()) return true;
    const fs::path folder = fs::absolute(outputFolder);
    // A folder specification: the path with a final separator.
    FSFileSpec source{UWideString((folder.string() + "/").c_str())};
    FSFileSpec target{UWideString((folder / archiveName).string().c_str())};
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
