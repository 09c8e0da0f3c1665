#pragma once
// What the custom hot-keys form's tests read back: a list box's lines and
// every file of the registry folder with its bytes.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/ui/UILBString.h"

namespace hotkeyform {

// The list's lines as text (none without a list).
inline std::vector<std::string> Lines(UILBString* list)
{
    std::vector<std::string> lines;
    if (list == nullptr) return lines;
    std::vector<UWideString> data;
    list->GetDataArray(data);
    for (const UWideString& line : data) lines.emplace_back(static_cast<const char*>(line));
    return lines;
}

// Every file below the folder, by path, with its bytes.
inline std::map<std::string, std::string> FilesBelow(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[entry.path().string()] = bytes.str();
    }
    return files;
}

} // namespace hotkeyform
