#pragma once
// The registry: a persistent two-level settings store (keys holding named,
// typed values) under a handful of roots, kept as one text file per root.
//
// Where the files live:
//   - CORVANE_REGISTRY_DIR set: every root's file in that folder (for tests);
//   - the current user: $XDG_CONFIG_HOME/velmora (default ~/.config/velmora);
//   - the machine-wide roots: CORVANE_REGISTRY_MACHINE_DIR when set, else the
//     folder chosen when the program was built, else the "machine" folder
//     inside the user's folder.
//
// Nothing is cached: every call reads the root's file. Every change takes an
// exclusive lock on "<file>.lock", reads the file again, applies the change,
// writes "<file>.tmp", flushes it to disk and renames it over the file. A crash
// at any moment therefore leaves either the old or the new file whole, and two
// processes writing at once never lose each other's changes.
//
// Results are 0 or an errno value: ENOENT (no such key or value), EOVERFLOW
// (the value is larger than the caller's buffer; the size is reported),
// ENOTEMPTY (a key that still has subkeys), EINVAL or ENAMETOOLONG (a bad name
// or value), EBADMSG (the root's file is damaged; it is left as it is), or
// what the file system reported.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryStore.h"

namespace platform::registry {

// The predefined roots, numbered as the settings code passes them around.
enum class Root : uint32_t {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
    Users = 0x80000003u,
    CurrentConfig = 0x80000005u,
    DynamicData = 0x80000006u,
};

// True for the six roots above.
bool IsRoot(uint64_t number);

// The file that holds a root (it need not exist yet). Returns 0, or ENOENT
// when no home folder can be found.
int RootFile(Root root, std::string& path);

// Checks that the root can be reached: its folder is known and its file,
// when there is one, is whole.
int OpenRoot(Root root);

// Mends a damaged root file: what reads well of it is kept and written back
// whole, each line at fault is described in skipped, and the damaged file
// itself is kept beside it as "<file>.damaged" (its path in copy). A whole
// or missing file, or one that cannot be read at all, is left alone (skipped
// and copy empty) for the other calls to report. Returns 0, or what the
// file system reported (the file is then left as it was).
int RepairRoot(Root root, std::vector<std::string>& skipped, std::string& copy);

// 0 when the key exists (the empty path is the root itself).
int KeyExists(Root root, std::string_view key);

// Creates the key and every missing parent, or finds it when it exists;
// created (when given) tells which.
int CreateKey(Root root, std::string_view key, bool* created = nullptr);

// Deletes the key with its values. A key with subkeys is refused with
// ENOTEMPTY unless withSubkeys is set. The root itself cannot be deleted.
int DeleteKey(Root root, std::string_view key, bool withSubkeys = false);

// Writes a value into an existing key, replacing one of the same name and
// any type. Dwords are 4 bytes; texts at most kMaxStringBytes (no terminator).
int SetValue(Root root, std::string_view key, std::string_view name, Type type, const void* data, size_t size);

// Reads a value. On entry *size is the buffer's size (buffer may be null when
// it is 0); on return it is the value's size. A value larger than the buffer
// gives EOVERFLOW and copies nothing. type may be null.
int QueryValue(Root root, std::string_view key, std::string_view name, Type* type, void* buffer, size_t* size);

int DeleteValue(Root root, std::string_view key, std::string_view name);

// Replaces all the values of a key at once: the key (made with its parents
// when missing) ends up holding exactly the given values. Every name and
// value is checked first; the first bad one is the result and nothing
// changes, and a failed write leaves the old values whole.
int ReplaceValues(Root root, std::string_view key, const std::vector<StoredValue>& values);
// Every value of a key, read at once.
int ReadValues(Root root, std::string_view key, std::vector<StoredValue>& values);

// The names of a key's direct subkeys and of its values, as spelled.
int ListSubkeys(Root root, std::string_view key, std::vector<std::string>& names);
int ListValues(Root root, std::string_view key, std::vector<std::string>& names);

} // namespace platform::registry
