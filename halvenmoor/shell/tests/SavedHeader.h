#pragma once
// The header of a saved game or scenario file in its saved form, with what
// names one save of it blanked: the name it was saved under, the date text
// and the save stamp (which the file's closing word repeats). Two saves of
// one scenario under other names at other times give the same bytes.

#include <cstdint>
#include <cstring>
#include <string>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"

namespace savedheader {

struct SavedHeader {
    bool read = false;       // the header was read whole
    std::string bytes;       // its saved form, the save's own fields blanked
    uint32_t stamp = 0;      // the header's save stamp
    uint32_t closing = 0;    // the file's last four bytes
};

inline SavedHeader HeaderOf(const std::string& file)
{
    SavedHeader out;
    if (file.size() < 8) return out;
    std::memcpy(&out.closing, file.data() + file.size() - 4, 4);
    FSMemoryFile whole;
    if (whole.Write(file.data(), static_cast<unsigned long>(file.size())) != 0) return out;
    whole.SetPosition(0, 0, false);
    FSMemoryFile body;
    if (body.Load(whole) != 0) return out;
    body.SetPosition(0, 0, false);
    ZVPSaveGameHeader header;
    if (header.Load(kzvSaveVersionMajor, kzvSaveVersionMinor, body) != 0) return out;
    out.stamp = header.mSaveStamp;
    header.mName = UWideString("");
    header.mDate = UWideString("");
    header.mSaveStamp = 0;
    FSMemoryFile saved;
    if (header.Save(header.mMajor, header.mMinor, saved) != 0) return out;
    uint32_t length = 0;
    saved.GetLength(length);
    out.bytes.assign(saved.GetData(), length);
    out.read = true;
    return out;
}

// Empty when the two headers hold the same but for the save's own fields
// and each file closes with its stamp; else what differs.
inline std::string HeaderDifferences(const std::string& a, const std::string& b)
{
    const SavedHeader x = HeaderOf(a), y = HeaderOf(b);
    if (!x.read || !y.read) return "a header that cannot be read";
    std::string out;
    if (x.closing != x.stamp || y.closing != y.stamp) out += "a file that does not close with its stamp; ";
    if (x.bytes != y.bytes) {
        size_t at = 0;
        while (at < x.bytes.size() && at < y.bytes.size() && x.bytes[at] == y.bytes[at]) ++at;
        out += "header: " + std::to_string(x.bytes.size()) + " -> " + std::to_string(y.bytes.size()) +
               " bytes, first difference at " + std::to_string(at);
    }
    return out;
}

} // namespace savedheader
