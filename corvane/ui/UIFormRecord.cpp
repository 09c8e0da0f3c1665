/*
 * Converts forms-table records between their fixed byte layout and UIDbDataForms, and reads a
 * whole table. UIReadFormsTable runs Decode on each record it is given and sorts the outcome into
 * usable forms or a line saying why it was skipped.
 */
#include "corvane/ui/UIFormRecord.h"

#include <cstring>

#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UIRecordCodec.h"


std::vector<uint8_t> UIDbDataForms::Encode() const
{
    // Zero-filled so that bytes no field covers, such as 276 to 279, are written as 0.
    std::vector<uint8_t> out(kRecordSize, 0);
    // Fields takes its members by non-const reference, so this const method works on a copy.
    UIDbDataForms copy = *this;
    UIRecordWriter w{out};
    if (!copy.Fields(w)) return {};
    return out;
}

bool UIDbDataForms::Decode(const uint8_t* bytes, std::string& reason)
{
    UIRecordReader r{bytes};
    if (!Fields(r)) {
        reason = "music name not terminated";
        return false;
    }
    // Compared as signed: a stored 0xFFFFFFFF becomes -1 and is refused.
    const int32_t id = static_cast<int32_t>(mFormId);
    if (id <= 1) {
        reason = "form id " + std::to_string(id) + " makes no form";
        return false;
    }
    if (mControlCount > kMaxControls) {
        reason = std::to_string(mControlCount) + " controls (at most " + std::to_string(kMaxControls) + ")";
        return false;
    }
    if (mGroupCount > kMaxGroups) {
        reason = std::to_string(mGroupCount) + " groups (at most " + std::to_string(kMaxGroups) + ")";
        return false;
    }
    return true;
}

long UIReadFormsTable(FSFileSpec& file, std::vector<UIDbDataForms>& forms, std::vector<std::string>& skipped)
{
    std::string name(static_cast<const char*>(file.GetDirectory()));
    if (!name.empty() && name.back() != '\\') name += '\\';
    name += static_cast<const char*>(file.GetFile());
    return UIReadTable(file, UIDbDataForms::kRecordSize, [&](uint32_t index, const uint8_t* bytes) {
        UIDbDataForms record;
        std::string reason;
        if (record.Decode(bytes, reason))
            forms.push_back(record);
        else
            skipped.push_back(name + ": record " + std::to_string(index) + ": " + reason);
    });
}
