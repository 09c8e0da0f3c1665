/*
 * Turns the text of a string table into a map from id to text, and wraps loaded tables in
 * reference-counted modules. Opening a module derives the table's path, loads the file under a
 * size limit and parses it line by line. Parsing fills a separate table that replaces the current
 * one only when every line is good, so a failed parse or load leaves an empty table, never a
 * partial one.
 */
#include "platform/strings/StringTable.h"

#include <cerrno>
#include <fstream>
#include <utility>

#include <sys/stat.h>

namespace platform::strings {

namespace {

// Gives -1 for anything that is not a hexadecimal digit, which callers test for.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads decimal, or hexadecimal after 0x, and writes value only on success. A bare "0x" stays
// decimal and fails on the x.
bool ParseNumber(std::string_view text, uint32_t limit, uint32_t& value)
{
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Ten digits are enough for 4294967295, the largest 32-bit value; leading zeros count towards
    // the ten.
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        int d = HexDigit(c);
        // HexDigit also accepts letters, so the base check is what refuses "1a" as a decimal
        // number.
        if (d < 0 || static_cast<unsigned>(d) >= base) return false;
        v = v * base + static_cast<unsigned>(d);
        // Checking after each digit keeps v within 32 bits, so the next multiplication cannot
        // overflow 64.
        if (v > limit) return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}

// Resolves the escapes of a text; false with the reason on a bad one.
bool Unescape(std::string_view text, std::string& out, std::string& why)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 >= text.size()) {
            why = "a backslash ends the line";
            return false;
        }
        char e = text[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case 'x': {
            // A digit past the end of the text counts as a bad one, so "\x4" at the end is
            // refused. "\x41" gives 4 * 16 + 1 = 65, the letter A.
            int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
            int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                why = "\\x needs two hexadecimal digits";
                return false;
            }
            if (hi == 0 && lo == 0) {
                why = "a text cannot hold a zero byte";
                return false;
            }
            out += static_cast<char>(hi * 16 + lo);
            // Skips the two digits; the loop's own step then moves past the last of them.
            i += 2;
            break;
        }
        default: why = std::string("unknown escape \\") + e; return false;
        }
    }
    return true;
}

} // namespace

bool IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp;
        // C0 and C1 are left out because they could only start overlong forms of ASCII.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the last byte of the sequence, so it must lie inside the text.
        if (i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes 2, 130, 8364, which is U+20AC.
            cp = (cp << 6) | (t & 0x3F);
        }
        // The lead byte alone cannot rule out overlong three- and four-byte forms, surrogates, or
        // values past U+10FFFF such as those starting F4 90. Two-byte forms need no check, since
        // C2 already gives at least 0x80.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

const std::string* StringTable::Find(uint32_t id) const
{
    auto it = mTexts.find(id);
    return it == mTexts.end() ? nullptr : &it->second;
}

int StringTable::Parse(std::string_view text, std::string* why)
{
    StringTable parsed;
    bool haveLanguage = false;
    bool haveCodePage = false;
    // Maps each id to the line that gave it, for the duplicate message; being non-empty also shows
    // that the texts have begun.
    std::map<uint32_t, size_t> lineOf;
    std::string reason;
    size_t lineNumber = 0;

    auto fail = [&](const std::string& what) {
        *this = StringTable();
        if (why != nullptr) *why = "line " + std::to_string(lineNumber) + ": " + what;
        return EBADMSG;
    };

    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3); // a byte-order mark
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        // A last line without a newline is still read, and a final newline does not add an empty
        // line.
        pos = eol == std::string_view::npos ? text.size() : eol + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!IsValidUtf8(line)) return fail("not UTF-8");
        if (line.empty() || line.front() == '#') continue;

        // Only the first tab separates; later ones belong to the text.
        size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return fail("no tab after the id");
        std::string_view head = line.substr(0, tab);
        std::string_view rest = line.substr(tab + 1);

        if (head == "language" || head == "codepage") {
            if (!lineOf.empty()) return fail("the header must come before the texts");
            uint32_t value = 0;
            if (head == "language") {
                if (haveLanguage) return fail("a second language line");
                if (!ParseNumber(rest, 0xFFFF, value)) return fail("bad language identifier");
                parsed.mLanguage = static_cast<uint16_t>(value);
                haveLanguage = true;
            } else {
                if (haveCodePage) return fail("a second codepage line");
                // The full 32-bit range is let through so that the next message can name the wrong
                // code page.
                if (!ParseNumber(rest, UINT32_MAX, value)) return fail("bad code page");
                if (value != kUtf8CodePage) return fail("code page " + std::to_string(value) + " (tables are UTF-8, 65001)");
                parsed.mCodePage = value;
                haveCodePage = true;
            }
            continue;
        }

        if (!haveLanguage || !haveCodePage) return fail("the language and codepage lines must come first");
        uint32_t id = 0;
        // The digits-only test keeps ParseNumber's 0x form out of ids. Up to five digits pass, so
        // "00020" is id 20.
        if (head.empty() || head.size() > 5 || head.find_first_not_of("0123456789") != std::string_view::npos ||
            !ParseNumber(head, 0xFFFF, id))
            return fail("bad string id '" + std::string(head) + "' (0 to 65535)");
        std::string value;
        if (!Unescape(rest, value, reason)) return fail(reason);
        // The line was checked before its escapes were resolved, and these can add any non-zero
        // byte: \xC3\xA9 is a valid character, \xC3 alone is not.
        if (!IsValidUtf8(value)) return fail("the escapes do not give UTF-8");
        // The key is the number, so "20" and "020" count as the same id.
        auto [it, inserted] = lineOf.emplace(id, lineNumber);
        if (!inserted) return fail("string " + std::to_string(id) + " is already given on line " + std::to_string(it->second));
        parsed.mTexts.emplace(id, std::move(value));
    }
    if (!haveLanguage || !haveCodePage) {
        ++lineNumber;
        return fail("the language and codepage lines are missing");
    }
    *this = std::move(parsed);
    return 0;
}

int StringTable::Load(const std::string& path, std::string* why)
{
    *this = StringTable();
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) {
        // Saved first, because building the message could change errno.
        int error = errno;
        if (why != nullptr) *why = path + ": cannot be opened";
        return error;
    }
    if (!S_ISREG(st.st_mode)) {
        if (why != nullptr) *why = path + ": not a file";
        return EISDIR;
    }
    // Checked before the buffer is allocated, so the file's size cannot demand more memory than
    // the limit.
    if (static_cast<unsigned long long>(st.st_size) > kMaxTableFileBytes) {
        if (why != nullptr) *why = path + ": too large";
        return EFBIG;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (why != nullptr) *why = path + ": cannot be opened";
        // Zero would mean success to the caller, so EIO stands in when errno was not set.
        return errno != 0 ? errno : EIO;
    }
    std::string text(static_cast<size_t>(st.st_size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Keeps only the bytes actually read, in case the file shrank after stat.
    text.resize(static_cast<size_t>(in.gcount()));
    std::string reason;
    int result = Parse(text, &reason);
    if (result != 0 && why != nullptr) *why = path + ": " + reason;
    return result;
}

std::string TablePathFor(std::string_view libraryPath)
{
    std::string path(libraryPath);
    if (path.size() >= 4) {
        std::string_view ext = std::string_view(path).substr(path.size() - 4);
        // Setting bit 0x20 turns an ASCII capital into its small letter, so ".DLL" and ".Dll"
        // match as well. Only the three letters are replaced; the dot stays.
        if (ext[0] == '.' && (ext[1] | 0x20) == 'd' && (ext[2] | 0x20) == 'l' && (ext[3] | 0x20) == 'l')
            path.replace(path.size() - 3, 3, "str");
    }
    return path;
}

// The caller owns the one reference of the returned module and must give it up with Release. error
// is also set on success, to 0.
StringModule* StringModule::Open(const std::string& libraryPath, int* error, std::string* why)
{
    StringTable table;
    int result = table.Load(TablePathFor(libraryPath), why);
    if (error != nullptr) *error = result;
    if (result != 0) return nullptr;
    return new StringModule(std::move(table));
}

StringModule* StringModule::Adopt(StringTable table) { return new StringModule(std::move(table)); }

// Relaxed order is enough, since the caller must already hold a reference that keeps the module
// alive.
void StringModule::Retain() { mReferences.fetch_add(1, std::memory_order_relaxed); }

void StringModule::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes the other holders' earlier work visible before the delete.
    if (mReferences.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

} // namespace platform::strings
