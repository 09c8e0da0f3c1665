#pragma once
// String tables: the texts the program shows, by numeric id, in UTF-8 text
// files that stand where a string-resource library would be ("Language.dll"
// is read from "Language.str" in the same folder).
//
// The file:
//
//   # comment lines and blank lines are ignored
//   language<TAB>0x0409
//   codepage<TAB>65001
//   20<TAB>Velmora
//   10093<TAB>The display could not be started.\nCheck the drivers.
//
// The two header lines come first, once each; the language is the 16-bit
// language identifier of the texts (hexadecimal with 0x, or decimal) and the
// code page must be 65001, since the texts are always UTF-8. Every other line
// is an id (0 to 65535), a tab, and the text: the rest of the line, with the
// escapes \n, \t, \\ and \xNN (two hex digits). A text must be valid UTF-8
// and hold no zero byte. An id given twice, a malformed line or a text that is
// not UTF-8 makes the whole file fail to load.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace platform::strings {

inline constexpr uint32_t kUtf8CodePage = 65001;
inline constexpr size_t kMaxTableFileBytes = 64u << 20;

class StringTable {
public:
    // Replaces the contents with the table in text; on a fault returns EBADMSG,
    // leaves the table empty and tells why (with the line number).
    int Parse(std::string_view text, std::string* why = nullptr);
    // Reads and parses a file: 0, EBADMSG, EFBIG or the file system's error.
    int Load(const std::string& path, std::string* why = nullptr);

    uint16_t Language() const { return mLanguage; }
    uint32_t CodePage() const { return mCodePage; }
    // The text of an id, or null when the table has none.
    const std::string* Find(uint32_t id) const;
    size_t Count() const { return mTexts.size(); }

private:
    uint16_t mLanguage = 0;
    uint32_t mCodePage = 0;
    std::map<uint32_t, std::string> mTexts;
};

// True when text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// The table file that stands for a library path: a final ".dll" (in any case)
// becomes ".str"; other names stay as they are.
std::string TablePathFor(std::string_view libraryPath);

// A loaded table shared by reference count: the module handle of the string
// resources. OpenModule gives a module with one reference, or null (with the
// error and the reason) when the table does not load.
class StringModule {
public:
    static StringModule* Open(const std::string& libraryPath, int* error = nullptr, std::string* why = nullptr);
    // Wraps a table that is already loaded (one reference).
    static StringModule* Adopt(StringTable table);

    void Retain();
    void Release(); // the last release frees the module

    const StringTable& Table() const { return mTable; }
    unsigned long References() const { return mReferences.load(); }

private:
    explicit StringModule(StringTable table) : mTable(std::move(table)) {}
    ~StringModule() = default;

    StringTable mTable;
    std::atomic<unsigned long> mReferences{1};
};

} // namespace platform::strings
