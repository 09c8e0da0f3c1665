/*
 * Holds one root's keys and values in memory and converts them to and from the text of its file.
 * Keys are found by their folded full path, while each StoredKey keeps the path as it was spelled.
 * Serialize writes a header, a line for each key followed by its values, and an end line with the
 * counts; Parse and Salvage both go through Read, which checks all of this. Text is escaped so
 * that tabs and line ends can only be separators. Most methods take paths as given, so callers
 * pass them through NormalizeKeyPath first.
 */
#include "platform/registry/RegistryStore.h"

#include <cerrno>
#include <set>

namespace platform::registry {

namespace {

constexpr std::string_view kHeader = "velmora-registry";
constexpr std::string_view kVersion = "1";

// Tabs and line breaks would split a line in the wrong place, and a bare "%" would read as the
// start of an escape. Bytes from 0x80 up pass as they are, so UTF-8 text stays readable in the
// file.
bool NeedsEscape(unsigned char c) { return c == '%' || c < 0x20 || c == 0x7F; }

void AppendEscaped(std::string& out, std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (NeedsEscape(c)) {
            out += '%';
            // The high half of the byte comes first: a tab, 0x09, becomes "%09" and a percent sign
            // becomes "%25".
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += ch;
        }
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Unescape(std::string_view text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return false; // raw control characters are never written
        if (c != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: "%4" at the end of the text is refused instead of being read
        // past its end.
        if (i + 2 >= text.size()) return false;
        int hi = HexDigit(text[i + 1]);
        int lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Splits a line at tabs.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            // The rest after the last tab is always added, even when empty, so there is at least
            // one field and f[0] can be read without a check. Two tabs in a row give an empty
            // field, which is how an empty name or text is stored.
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

// Reads plain decimal digits, with no sign or spaces. The limit is checked after each digit, so
// with the UINT32_MAX used here the next multiplication cannot overflow 64 bits: "4294967296"
// fails at its last digit. The length bound also stops long runs of zeros.
bool ParseUnsigned(std::string_view text, uint64_t limit, uint64_t& value)
{
    if (text.empty() || text.size() > 20) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > limit) return false;
    }
    return true;
}

// The lowest byte comes first whatever the machine's own order: 258, which is 0x102, gives 02 01
// 00 00. DwordValue is the reverse.
std::string DwordBytes(uint32_t v)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

uint32_t DwordValue(std::string_view bytes)
{
    uint32_t v = 0;
    // Bytes that are not there count as zero.
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return v;
}

// Both paths must be folded already. The check for a backslash keeps "ab" from passing as a subkey
// of "a", while "a\b" does pass. Everything but the root itself is below the root.
bool IsBelow(std::string_view folded, std::string_view parentFolded)
{
    if (parentFolded.empty()) return !folded.empty();
    return folded.size() > parentFolded.size() && folded.substr(0, parentFolded.size()) == parentFolded &&
           folded[parentFolded.size()] == '\\';
}

} // namespace

// Folds ASCII letters only, byte by byte, whatever the locale. Names that differ in the case of
// other letters, such as "É" and "é", are therefore different names. The length never changes, and
// Subkeys relies on that.
std::string FoldName(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

int NormalizeKeyPath(std::string_view path, std::string& normalized)
{
    // One trailing backslash is forgiven: "A\B\" becomes "A\B" and "\" becomes the root. It goes
    // before the length check, so it does not count towards the limit.
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    if (path.size() > kMaxKeyPathBytes) return ENAMETOOLONG;
    size_t start = 0;
    // The bound is <= so that an empty last part is looked at too: "A\\" loses one backslash, and
    // the part after the other is found empty and refused. A leading or doubled backslash fails in
    // the same way. The empty path skips the loop and is valid.
    while (start <= path.size() && !path.empty()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view component = path.substr(start, end - start);
        if (component.empty()) return EINVAL;
        if (component.size() > kMaxKeyComponentBytes) return ENAMETOOLONG;
        for (char ch : component) {
            auto c = static_cast<unsigned char>(ch);
            if (c < 0x20 || c == 0x7F) return EINVAL;
        }
        start = end + 1;
    }
    // The spelling is kept; folding is left to the lookups.
    normalized.assign(path);
    return 0;
}

int CheckValueName(std::string_view name)
{
    if (name.size() > kMaxValueNameBytes) return ENAMETOOLONG;
    // Other control characters are allowed in value names, since they are escaped in the file.
    if (name.find('\0') != std::string_view::npos) return EINVAL;
    return 0;
}

int CheckValueData(Type type, size_t size)
{
    switch (type) {
    case Type::Dword: return size == 4 ? 0 : EINVAL;
    case Type::String: return size <= kMaxStringBytes ? 0 : EINVAL;
    case Type::Binary: return size <= kMaxBinaryBytes ? 0 : EINVAL;
    }
    // Reached when type holds a number outside the enum.
    return EINVAL;
}

// The root is a key like the others, stored under the empty path. It is there from the start and
// RemoveKey never erases it, so values can be set on it without creating anything.
RegistryStore::RegistryStore() { mKeys.emplace(std::string(), StoredKey{}); }

const StoredKey* RegistryStore::FindKey(std::string_view path) const
{
    auto it = mKeys.find(FoldName(path));
    return it == mKeys.end() ? nullptr : &it->second;
}

StoredKey* RegistryStore::FindKey(std::string_view path)
{
    auto it = mKeys.find(FoldName(path));
    return it == mKeys.end() ? nullptr : &it->second;
}

bool RegistryStore::HasSubkeys(std::string_view path) const
{
    std::string folded = FoldName(path);
    auto it = mKeys.upper_bound(folded);
    return it != mKeys.end() && IsBelow(it->first, folded);
}

// Walks the path from the top and adds each part that is missing: "Soft\App" tries "Soft", then
// "Soft\App". Returns true when at least one key was added. The empty path adds nothing, since the
// root exists.
bool RegistryStore::CreateKey(std::string_view path)
{
    bool added = false;
    size_t end = 0;
    while (!path.empty()) {
        end = path.find('\\', end);
        std::string_view prefix = path.substr(0, end);
        std::string folded = FoldName(prefix);
        if (mKeys.find(folded) == mKeys.end()) {
            // A new component takes the caller's spelling; existing parents keep theirs.
            std::string spelled;
            size_t slash = prefix.rfind('\\');
            if (slash != std::string_view::npos) {
                // The parent was found or added one step earlier, so at() finds it. With "soft"
                // stored, creating "SOFT\App" gives the path "soft\App".
                spelled = mKeys.at(FoldName(prefix.substr(0, slash))).path;
                spelled += prefix.substr(slash);
            } else {
                spelled.assign(prefix);
            }
            mKeys.emplace(std::move(folded), StoredKey{std::move(spelled), {}});
            added = true;
        }
        if (end == std::string_view::npos) break;
        ++end;
    }
    return added;
}

void RegistryStore::RemoveKey(std::string_view path, bool withSubkeys)
{
    std::string folded = FoldName(path);
    if (withSubkeys) {
        auto it = mKeys.upper_bound(folded);
        while (it != mKeys.end() && IsBelow(it->first, folded)) it = mKeys.erase(it);
    }
    // The root's own entry stays, even when everything below it is removed.
    if (!folded.empty()) mKeys.erase(folded);
}

std::vector<std::string> RegistryStore::Subkeys(std::string_view path) const
{
    std::vector<std::string> names;
    std::string folded = FoldName(path);
    // Where the last name starts, past the parent and its backslash: 5 for "soft". The same offset
    // fits the spelled path, because folding keeps lengths.
    size_t skip = folded.empty() ? 0 : folded.size() + 1;
    for (auto it = mKeys.upper_bound(folded); it != mKeys.end() && IsBelow(it->first, folded); ++it) {
        // A further backslash means a key deeper down, not a direct subkey.
        if (it->first.find('\\', skip) != std::string::npos) continue;
        names.push_back(it->second.path.substr(skip));
    }
    return names;
}

const StoredValue* RegistryStore::FindValue(const StoredKey& key, std::string_view name)
{
    std::string folded = FoldName(name);
    for (const StoredValue& v : key.values)
        if (FoldName(v.name) == folded) return &v;
    return nullptr;
}

StoredValue* RegistryStore::FindValue(StoredKey& key, std::string_view name)
{
    // The cast is sound because key itself is not const here; it lets both versions share one
    // search.
    return const_cast<StoredValue*>(FindValue(static_cast<const StoredKey&>(key), name));
}

// Returns whether anything changed, which lets the caller skip a write. An existing value keeps
// its place and the spelling of its name; a new one goes to the end.
bool RegistryStore::SetValue(StoredKey& key, std::string_view name, Type type, std::string_view data)
{
    if (StoredValue* v = FindValue(key, name)) {
        if (v->type == type && v->data == data) return false;
        v->type = type;
        v->data.assign(data);
        return true;
    }
    key.values.push_back(StoredValue{std::string(name), type, std::string(data)});
    return true;
}

bool RegistryStore::RemoveValue(StoredKey& key, std::string_view name)
{
    std::string folded = FoldName(name);
    for (auto it = key.values.begin(); it != key.values.end(); ++it) {
        if (FoldName(it->name) == folded) {
            key.values.erase(it);
            return true;
        }
    }
    return false;
}

std::string RegistryStore::Serialize() const
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "# Settings of Velmora, one registry root. Written by the program.\n";
    out += kHeader;
    out += '\t';
    out += kVersion;
    out += '\n';
    size_t keyLines = 0;
    size_t valueLines = 0;
    for (const auto& [folded, key] : mKeys) {
        // A root without values needs no line, as a new store has it anyway. With values it is
        // written as "key" and an empty path.
        if (folded.empty() && key.values.empty()) continue;
        out += "key\t";
        AppendEscaped(out, key.path);
        out += '\n';
        ++keyLines;
        for (const StoredValue& v : key.values) {
            switch (v.type) {
            case Type::Dword: out += "dword\t"; break;
            case Type::String: out += "string\t"; break;
            case Type::Binary: out += "binary\t"; break;
            }
            AppendEscaped(out, v.name);
            out += '\t';
            switch (v.type) {
            // Dwords are written in decimal, so the stored bytes are first put back together into
            // a number.
            case Type::Dword: out += std::to_string(DwordValue(v.data)); break;
            case Type::String: AppendEscaped(out, v.data); break;
            case Type::Binary:
                for (char ch : v.data) {
                    auto c = static_cast<unsigned char>(ch);
                    out += hex[c >> 4];
                    out += hex[c & 15];
                }
                break;
            }
            out += '\n';
            ++valueLines;
        }
    }
    // The counts let Read notice missing lines. A file cut short has no end line at all; one that
    // lost a line in the middle has counts that do not agree.
    out += "end\t" + std::to_string(keyLines) + "\t" + std::to_string(valueLines) + "\n";
    return out;
}

int RegistryStore::Parse(std::string_view text) { return Read(text, nullptr); }

int RegistryStore::Salvage(std::string_view text, std::vector<std::string>& skipped)
{
    skipped.clear();
    return Read(text, &skipped);
}

// Strict (skipped null): any fault empties the store and gives EBADMSG.
// Salvaging: a line at fault is described in skipped and passed over, and
// whatever reads well is kept.
int RegistryStore::Read(std::string_view text, std::vector<std::string>* skipped)
{
    // Everything is built here and moved into the store only at the end, so nothing of its earlier
    // contents is mixed in.
    RegistryStore parsed;
    // Kept apart from the keys in the store because CreateKey also adds parents. A line for "a"
    // may follow one for "a\b", which already made "a", and must not count as a repeat.
    std::set<std::string> declared; // folded key paths that had a key line
    std::set<std::string> currentNames; // folded value names of the current key
    StoredKey* current = nullptr;
    bool header = false;
    bool ended = false;
    size_t keyLines = 0;
    size_t valueLines = 0;
    size_t lineNumber = 0;

    // One line; null when it was taken, else what is wrong with it.
    auto readLine = [&](std::string_view line) -> const char* {
        std::vector<std::string_view> f = Fields(line);
        if (!header) {
            // Set whether or not the line is a good header, so only the first line that is neither
            // empty nor a comment is tested as one.
            header = true;
            if (f.size() == 2 && f[0] == kHeader && f[1] == kVersion) return nullptr;
            if (skipped == nullptr) return "no header line";
            // The line is passed over, but the lines after it are still read.
            if (f[0] == kHeader) return "a header of another version";
            // Salvaging: the line is read as one of the body.
            skipped->push_back("line " + std::to_string(lineNumber) + ": no header line");
        }
        if (f[0] == kHeader) return "a second header line";
        if (ended) return "a line after the end line";
        if (f[0] == "end") {
            uint64_t keys = 0;
            uint64_t values = 0;
            if (f.size() != 3 || !ParseUnsigned(f[1], UINT32_MAX, keys) || !ParseUnsigned(f[2], UINT32_MAX, values))
                return "a damaged end line";
            ended = true;
            // Once a line has been skipped the counts cannot agree, so they are compared only
            // while nothing was. In strict reading they are always compared.
            const bool counted = skipped == nullptr || skipped->empty();
            if (counted && (keys != keyLines || values != valueLines)) return "lines missing before the end line";
            return nullptr;
        }
        if (f[0] == "key") {
            std::string raw;
            std::string path;
            // The path is unescaped before it is checked, so an escape cannot bring in a control
            // character that key paths may not hold.
            if (f.size() != 2 || !Unescape(f[1], raw) || NormalizeKeyPath(raw, path) != 0) return "a damaged key line";
            if (!declared.insert(FoldName(path)).second) return "a key named twice";
            parsed.CreateKey(path);
            // Fetched after CreateKey, and no key is added again until the next key line sets
            // current anew.
            current = parsed.FindKey(path);
            currentNames.clear();
            ++keyLines;
            return nullptr;
        }
        Type type;
        if (f[0] == "dword") type = Type::Dword;
        else if (f[0] == "string") type = Type::String;
        else if (f[0] == "binary") type = Type::Binary;
        else return "not a line of the settings";
        if (current == nullptr) return "a value before any key";
        if (f.size() != 3) return "a damaged value line";
        std::string name;
        if (!Unescape(f[1], name) || CheckValueName(name) != 0) return "a damaged value name";
        std::string data;
        switch (type) {
        case Type::Dword: {
            uint64_t v = 0;
            if (!ParseUnsigned(f[2], UINT32_MAX, v)) return "a damaged number";
            data = DwordBytes(static_cast<uint32_t>(v));
            break;
        }
        case Type::String:
            if (!Unescape(f[2], data)) return "a damaged text";
            break;
        case Type::Binary: {
            std::string_view hexText = f[2];
            // Two digits make one byte, so an odd count means that something is missing. The check
            // also keeps the i + 1 below inside the text.
            if (hexText.size() % 2 != 0) return "damaged binary data";
            for (size_t i = 0; i < hexText.size(); i += 2) {
                int hi = HexDigit(hexText[i]);
                int lo = HexDigit(hexText[i + 1]);
                if (hi < 0 || lo < 0) return "damaged binary data";
                data += static_cast<char>(hi * 16 + lo);
            }
            break;
        }
        }
        // A dword always has its 4 bytes by now, so only texts and binary data can fail here.
        if (CheckValueData(type, data.size()) != 0) return "a value too large for its type";
        // One set of the key's names: a key of thousands of values parses
        // in one pass.
        if (!currentNames.insert(FoldName(name)).second) return "a value named twice";
        current->values.push_back(StoredValue{std::move(name), type, std::move(data)});
        ++valueLines;
        return nullptr;
    };

    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        pos = eol == std::string_view::npos ? text.size() : eol + 1;
        ++lineNumber;
        // Accepts files saved with Windows line ends; left in place, the carriage return would
        // make the last field of the line invalid.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Empty lines and comments are passed over but still counted, so reported line numbers
        // match what an editor shows.
        if (line.empty() || line.front() == '#') continue;
        const char* fault = readLine(line);
        if (fault == nullptr) continue;
        if (skipped == nullptr) {
            *this = RegistryStore();
            return EBADMSG;
        }
        skipped->push_back("line " + std::to_string(lineNumber) + ": " + fault);
    }
    // Reading to the end is not enough: a text without a header or an end line is refused too. An
    // empty file is therefore damaged, unlike a missing one, which Load takes as an empty root.
    if (!header || !ended) {
        if (skipped == nullptr) {
            *this = RegistryStore();
            return EBADMSG;
        }
        skipped->push_back(!header ? std::string("the file is empty") : std::string("the file ends early (no end line)"));
    }
    *this = std::move(parsed);
    // Salvaging gets here whatever it had to skip, so its result is 0 and the list of skipped
    // lines is what tells of damage.
    return 0;
}

} // namespace platform::registry
