#pragma once
// The contents of one registry root in memory, and its text form.
//
// A root is a tree of keys; every key holds named values of three types.
// Key and value names compare without regard to ASCII case and keep the
// spelling they were created with. The text form, one file per root:
//
//   # comment lines and blank lines are ignored
//   velmora-registry<TAB>1
//   key<TAB>Software\Tavik\Velmora
//   dword<TAB>Game Window Width<TAB>1024
//   string<TAB>Player Name<TAB>Ann
//   binary<TAB>Blob<TAB>00ff7f
//   end<TAB><keys><TAB><values>
//
// Names and texts escape '%', the control characters and DEL as %XX.
// Values belong to the key line above them; the key with the empty path is
// the root itself. The end line counts what came before it, so a cut-off
// file is refused rather than read in part.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

enum class Type : uint32_t {
    String = 1,
    Binary = 3,
    Dword = 4,
};

// Limits, in bytes.
inline constexpr size_t kMaxStringBytes = 1023;      // a text value, no terminator
inline constexpr size_t kMaxBinaryBytes = 65536;     // a binary value
inline constexpr size_t kMaxKeyComponentBytes = 255; // one name of a key path
inline constexpr size_t kMaxKeyPathBytes = 1023;     // a whole key path
inline constexpr size_t kMaxValueNameBytes = 16383;  // a value name
inline constexpr size_t kMaxFileBytes = 16u << 20;   // the text form of one root

struct StoredValue {
    std::string name; // as created
    Type type = Type::String;
    std::string data; // the value's bytes (4 little-endian bytes for a dword)
};

struct StoredKey {
    std::string path; // as created, components joined by '\'
    std::vector<StoredValue> values;
};

// Folds ASCII letters to lower case; other bytes stay.
std::string FoldName(std::string_view name);

// Checks a key path and gives it without a trailing '\' (which is allowed and
// ignored). An empty path names the root. Returns 0 or EINVAL / ENAMETOOLONG.
int NormalizeKeyPath(std::string_view path, std::string& normalized);

// Checks a value name (any bytes but NUL, at most kMaxValueNameBytes).
int CheckValueName(std::string_view name);

// Checks a value's data against its type's limits.
int CheckValueData(Type type, size_t size);

class RegistryStore {
public:
    RegistryStore();

    // Replaces the contents with the text form; on any fault returns EBADMSG
    // and leaves the store empty.
    int Parse(std::string_view text);
    // Keeps what reads well of a damaged text form: each line at fault is
    // passed over and described in skipped ("line 12: a damaged number").
    // Always 0.
    int Salvage(std::string_view text, std::vector<std::string>& skipped);
    std::string Serialize() const;

    // Paths must have been normalized.
    const StoredKey* FindKey(std::string_view path) const;
    StoredKey* FindKey(std::string_view path);
    bool HasSubkeys(std::string_view path) const;
    // Creates the key and every missing parent; true when anything was added.
    bool CreateKey(std::string_view path);
    // Removes the key, its values and (when asked) every key below it.
    void RemoveKey(std::string_view path, bool withSubkeys);
    // Direct children's names.
    std::vector<std::string> Subkeys(std::string_view path) const;

    static const StoredValue* FindValue(const StoredKey& key, std::string_view name);
    static StoredValue* FindValue(StoredKey& key, std::string_view name);
    // True when the value was added or its type or data changed.
    static bool SetValue(StoredKey& key, std::string_view name, Type type, std::string_view data);
    static bool RemoveValue(StoredKey& key, std::string_view name);

    size_t KeyCount() const { return mKeys.size(); }

private:
    int Read(std::string_view text, std::vector<std::string>* skipped);
    std::map<std::string, StoredKey> mKeys; // by folded path; "" is the root and always there
};

} // namespace platform::registry
