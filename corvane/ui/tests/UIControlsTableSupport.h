#pragma once
// Controls-table records for tests: a record at a place of a form, and the
// records written as a table file and loaded (the entries go with the
// holder).
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UIControlsTable.h"

namespace uitest {

// A control of the kind at (left, top), width × height, index and group.
inline UIDbControl ControlRecord(int32_t id, int32_t formId, uint32_t kind, int32_t index, float left = 10.0f,
                                 float top = 10.0f, float width = 100.0f, float height = 20.0f, int32_t group = 0)
{
    UIDbControl c;
    c.mID = id;
    c.mFormID = formId;
    c.mKind = kind;
    c.mFormIndex = index;
    c.mGroup = group;
    c.mLeftType = 0;
    c.mLayoutLeft = left;
    c.mTopType = 0;
    c.mLayoutTop = top;
    c.mRightType = 5;
    c.mLayoutRight = width;
    c.mBottomType = 5;
    c.mLayoutBottom = height;
    return c;
}

inline std::vector<uint8_t> ControlTableBytes(const std::vector<UIDbControl>& records, uint32_t count)
{
    std::vector<uint8_t> all(4);
    for (int i = 0; i < 4; ++i) all[size_t(i)] = static_cast<uint8_t>(count >> (8 * i));
    for (const UIDbControl& r : records) {
        const std::vector<uint8_t> bytes = r.Encode();
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    return all;
}

struct ControlTableFile {
    std::filesystem::path path;
    ControlTableFile()
    {
        std::string name = (std::filesystem::temp_directory_path() / "corvane-controls-XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        if (fd >= 0) ::close(fd);
        path = name;
    }
    ~ControlTableFile() { std::filesystem::remove(path); }
    ControlTableFile(const ControlTableFile&) = delete;
    ControlTableFile& operator=(const ControlTableFile&) = delete;
    void Write(const std::vector<uint8_t>& bytes) const
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    long Load(UIManager* manager) const
    {
        FSFileSpec spec(path.string().c_str());
        return UIControlsTable::Create(spec, manager);
    }
};

// Loads the records for the manager's forms; the entries are deleted with it.
struct LoadedControls {
    ControlTableFile file;
    long result = 0;
    LoadedControls(const std::vector<UIDbControl>& records, UIManager* manager)
    {
        UIControlsTable::DeleteAll();
        file.Write(ControlTableBytes(records, static_cast<uint32_t>(records.size())));
        result = file.Load(manager);
    }
    ~LoadedControls() { UIControlsTable::DeleteAll(); }
    LoadedControls(const LoadedControls&) = delete;
    LoadedControls& operator=(const LoadedControls&) = delete;
};

} // namespace uitest
