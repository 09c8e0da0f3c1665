#include "corvane/ui/UIFormRecord.h"

#include <cstring>

#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UITableReader.h"

namespace {

struct Reader {
    const uint8_t* p;
    bool terminated = true;
    bool Text(uint32_t at, uint32_t size, std::string& out)
    {
        terminated = std::memchr(p + at, 0, size) != nullptr;
        out = UIReadFixedString(p + at, size);
        return terminated;
    }
    bool U32(uint32_t at, uint32_t& v) { return v = UIReadUInt32(p + at), true; }
    bool I32(uint32_t at, int32_t& v) { return v = UIReadInt32(p + at), true; }
    bool F32(uint32_t at, float& v) { return v = UIReadFloat(p + at), true; }
    bool Bool(uint32_t at, bool& v) { return v = p[at] != 0, true; }
};

struct Writer {
    std::vector<uint8_t>& out;
    bool Text(uint32_t at, uint32_t size, const std::string& s)
    {
        if (s.size() >= size) return false;
        std::memcpy(out.data() + at, s.data(), s.size());
        return true;
    }
    bool U32(uint32_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) out[at + uint32_t(i)] = static_cast<uint8_t>(v >> (8 * i));
        return true;
    }
    bool I32(uint32_t at, int32_t v) { return U32(at, static_cast<uint32_t>(v)); }
    bool F32(uint32_t at, float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return U32(at, bits);
    }
    bool Bool(uint32_t at, bool v) { return out[at] = v ? 1 : 0, true; }
};

// Hands the const record's fields to a writer through the one field list.
struct ConstWriter {
    Writer w;
    bool Text(uint32_t at, uint32_t size, std::string& s) { return w.Text(at, size, s); }
    bool U32(uint32_t at, uint32_t& v) { return w.U32(at, v); }
    bool I32(uint32_t at, int32_t& v) { return w.I32(at, v); }
    bool F32(uint32_t at, float& v) { return w.F32(at, v); }
    bool Bool(uint32_t at, bool& v) { return w.Bool(at, v); }
};

} // namespace

std::vector<uint8_t> UIDbDataForms::Encode() const
{
    std::vector<uint8_t> out(kRecordSize, 0);
    UIDbDataForms copy = *this;
    ConstWriter w{Writer{out}};
    if (!copy.Fields(w)) return {};
    return out;
}

bool UIDbDataForms::Decode(const uint8_t* bytes, std::string& reason)
{
    Reader r{bytes};
    if (!Fields(r)) {
        reason = "music name not terminated";
        return false;
    }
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
