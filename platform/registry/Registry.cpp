/*
 * Turns each call on a root, key or value into a read or a rewrite of that root's whole text file.
 * Calls that take a key check the path and names first, so bad arguments never reach the disk.
 * Readers go through RootFile and Load into a RegistryStore that lives for one call. Writers hand
 * Modify a function that edits the loaded store, and Modify does the locking, loading and saving
 * around it. RepairRoot does its own locking and loading, because Modify stops at a damaged file.
 */
#include "platform/registry/Registry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::registry {

namespace {

// Joined to the user's configuration folder, as in ~/.config/velmora/current-user.reg. With
// another name here, settings already saved would no longer be found.
constexpr const char* kFolderName = "velmora";

const char* RootFileName(Root root)
{
    switch (root) {
    case Root::ClassesRoot: return "classes-root.reg";
    case Root::CurrentUser: return "current-user.reg";
    case Root::LocalMachine: return "local-machine.reg";
    case Root::Users: return "users.reg";
    case Root::CurrentConfig: return "current-config.reg";
    case Root::DynamicData: return "dynamic-data.reg";
    }
    // Reached only by a number outside the enum; RootFile refuses those before it asks for a name.
    return "unknown.reg";
}

std::string EnvFolder(const char* name)
{
    const char* value = std::getenv(name);
    // An unset, empty or relative value counts as not set. A relative one would make the files'
    // place depend on the current directory.
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

std::string HomeFolder()
{
    std::string home = EnvFolder("HOME");
    if (!home.empty()) return home;
    // getpwuid_r puts the entry's strings in this buffer, so pw_dir is valid only as long as the
    // buffer; returning a std::string copies it in time. Any failure of the lookup is treated as
    // having no home folder.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

int UserFolder(std::string& folder)
{
    std::string config = EnvFolder("XDG_CONFIG_HOME");
    if (config.empty()) {
        std::string home = HomeFolder();
        if (home.empty()) return ENOENT;
        config = home + "/.config";
    }
    folder = config + "/" + kFolderName;
    return 0;
}

// Creates each missing folder along the path, from the top down: for "/a/b" first "/a", then
// "/a/b". The search starts one past the last slash, so the leading one is never taken as a folder
// of its own. New folders are open to the user alone.
int MakeFolders(const std::string& folder)
{
    std::string prefix;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = folder.find('/', pos + 1);
        prefix = folder.substr(0, pos);
        if (prefix.empty()) continue;
        // EEXIST is also what mkdir gives when a plain file has the name, which is why the
        // finished path is checked with stat below.
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    struct stat st{};
    if (stat(folder.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// The file's bytes; exists tells whether there was a file.
int LoadText(const std::string& path, std::string& text, bool& exists)
{
    text.clear();
    exists = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file is not an error: the result is 0 with exists still false, and callers treat
    // the root as empty.
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    exists = true;
    int result = 0;
    struct stat st{};
    if (fstat(fd, &st) != 0) {
        result = errno;
    } else if (!S_ISREG(st.st_mode)) {
        result = EBADMSG;
    } else if (static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) {
        result = EFBIG;
    } else {
        char buffer[65536];
        while (true) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR) continue;
                result = errno;
                break;
            }
            if (n == 0) break;
            text.append(buffer, static_cast<size_t>(n));
            // The size is checked again while reading, because the file may grow after fstat.
            if (text.size() > kMaxFileBytes) {
                result = EFBIG;
                break;
            }
        }
    }
    close(fd);
    return result;
}

int Load(const std::string& path, RegistryStore& store)
{
    store = RegistryStore();
    std::string text;
    bool exists = false;
    const int result = LoadText(path, text, exists);
    // Parse runs only on a file that was there. Otherwise the fresh store above stands for an
    // empty root, or the read error is passed on.
    return result == 0 && exists ? store.Parse(text) : result;
}

int WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    // write may take only part of the text, so the rest is offered again from where it stopped.
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Writes the text to a temporary file and renames it over the path, so a reader opens either the
// old file or the new one. The temporary name is fixed, so callers must hold the root's lock;
// O_TRUNC clears whatever a broken-off run left in it. On failure the temporary file is removed
// and the file at path stays as it was.
int Replace(const std::string& path, const std::string& text)
{
    std::string temporary = path + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    int result = WriteAll(fd, text);
    // The data must be on disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (result == 0 && fsync(fd) != 0) result = errno;
    // The descriptor is closed whatever happened before, but an earlier error is the one reported.
    if (close(fd) != 0 && result == 0) result = errno;
    if (result == 0 && rename(temporary.c_str(), path.c_str()) != 0) result = errno;
    if (result != 0) {
        unlink(temporary.c_str());
        return result;
    }
    // Make the rename itself durable.
    std::string folder = path.substr(0, path.rfind('/'));
    // A file directly under the root folder gives an empty folder name, hence "/". Failures from
    // here on are not reported, since the new file is already in place.
    int dir = open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return 0;
}

// Takes the file's lock (a file beside it, held while its descriptor is
// open): the descriptor, or -1 with the error in `error`.
int LockFile(const std::string& path, int& error)
{
    // The lock cannot be on the settings file itself: Replace renames a new file over it, and a
    // process waiting on the old one would then hold a lock that no longer excludes anybody.
    // O_CLOEXEC keeps a program started meanwhile from inheriting the lock.
    const std::string lockPath = path + ".lock";
    const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        error = errno;
        return -1;
    }
    // Waits until the holder lets go; a signal only makes it ask again.
    while (flock(lock, LOCK_EX) != 0) {
        if (errno != EINTR) {
            error = errno;
            close(lock);
            return -1;
        }
    }
    return lock;
}

// Applies one change under the root's lock. change returns a result and sets
// its flag when the store must be written back.
int Modify(Root root, const std::function<int(RegistryStore&, bool&)>& change)
{
    std::string path;
    int result = RootFile(root, path);
    if (result != 0) return result;
    // The lock file sits in the same folder, so the folder has to exist before the lock can be
    // taken.
    result = MakeFolders(path.substr(0, path.rfind('/')));
    if (result != 0) return result;

    const int lock = LockFile(path, result);
    if (lock < 0) return result;
    RegistryStore store;
    // Loaded only once the lock is held. Read any earlier, the store could miss another process's
    // change, and writing it back would undo that change.
    result = Load(path, store);
    bool changed = false;
    if (result == 0) result = change(store, changed);
    // An error from change, or a change that altered nothing, leaves the file untouched.
    if (result == 0 && changed) result = Replace(path, store.Serialize());
    close(lock); // releases the lock
    return result;
}

// Takes no lock: Replace swaps whole files, so a reader gets the state before or after a change,
// never half of one.
int Read(Root root, RegistryStore& store)
{
    std::string path;
    int result = RootFile(root, path);
    if (result != 0) return result;
    return Load(path, store);
}

bool Valid(Root root) { return IsRoot(static_cast<uint32_t>(root)); }

} // namespace

// Takes 64 bits so that a wider number is compared whole, not cut down to one that happens to
// match. 0x80000004 is not a root.
bool IsRoot(uint64_t number)
{
    switch (number) {
    case 0x80000000u:
    case 0x80000001u:
    case 0x80000002u:
    case 0x80000003u:
    case 0x80000005u:
    case 0x80000006u: return true;
    default: return false;
    }
}

int RootFile(Root root, std::string& path)
{
    if (!Valid(root)) return EINVAL;
    std::string folder = EnvFolder("CORVANE_REGISTRY_DIR");
    if (folder.empty()) {
        // For the machine-wide roots the first folder found wins: the environment, then the
        // built-in one, then "machine" inside the user's folder. The current user's root goes
        // straight to the user's folder.
        if (root != Root::CurrentUser) folder = EnvFolder("CORVANE_REGISTRY_MACHINE_DIR");
#ifdef PLATFORM_REGISTRY_MACHINE_DIR
        if (root != Root::CurrentUser && folder.empty()) folder = PLATFORM_REGISTRY_MACHINE_DIR;
#endif
        if (folder.empty()) {
            int result = UserFolder(folder);
            if (result != 0) return result;
            if (root != Root::CurrentUser) folder += "/machine";
        }
    }
    path = folder + "/" + RootFileName(root);
    return 0;
}

int RepairRoot(Root root, std::vector<std::string>& skipped, std::string& copy)
{
    skipped.clear();
    copy.clear();
    std::string path;
    int result = RootFile(root, path);
    if (result != 0) return result;
    // Most files are whole: they are read without the lock (which a folder
    // the user cannot write would refuse).
    {
        RegistryStore probe;
        // Only EBADMSG leads to a repair. A whole or missing file, or another read error, ends
        // here with 0.
        if (Load(path, probe) != EBADMSG) return 0;
    }
    // No folder has to be made first: the probe has just found something at this path.
    const int lock = LockFile(path, result);
    if (lock < 0) return result;
    std::string text;
    bool exists = false;
    result = LoadText(path, text, exists);
    RegistryStore store;
    // The file is read again under the lock, as another process may have mended or replaced it
    // since the probe. If it now parses, nothing is written.
    if (result == 0 && exists && store.Parse(text) == EBADMSG) {
        std::vector<std::string> faults;
        store.Salvage(text, faults);
        // The damaged file is kept before the mended one takes its place.
        const std::string kept = path + ".damaged";
        // A copy kept from an earlier repair is replaced. If this write fails, the damaged file
        // stays where it is.
        result = Replace(kept, text);
        if (result == 0) result = Replace(path, store.Serialize());
        // The caller hears of skipped lines and the copy only when both writes succeeded.
        if (result == 0) {
            skipped = std::move(faults);
            copy = kept;
        }
    }
    close(lock);
    return result;
}

int OpenRoot(Root root)
{
    RegistryStore store;
    return Read(root, store);
}

int KeyExists(Root root, std::string_view key)
{
    std::string path;
    int result = NormalizeKeyPath(key, path);
    if (result != 0) return result;
    RegistryStore store;
    result = Read(root, store);
    if (result != 0) return result;
    return store.FindKey(path) ? 0 : ENOENT;
}

int CreateKey(Root root, std::string_view key, bool* created)
{
    std::string path;
    int result = NormalizeKeyPath(key, path);
    if (result != 0) return result;
    bool added = false;
    result = Modify(root, [&](RegistryStore& store, bool& changed) {
        // An existing key gives false for both flags, so finding it costs no write.
        added = changed = store.CreateKey(path);
        return 0;
    });
    // A key added in memory but not saved counts as not created. When the path is refused above,
    // created is not touched.
    if (created != nullptr) *created = result == 0 && added;
    return result;
}

int DeleteKey(Root root, std::string_view key, bool withSubkeys)
{
    std::string path;
    int result = NormalizeKeyPath(key, path);
    if (result != 0) return result;
    // The empty path is the root, and a lone "\" normalizes to it as well.
    if (path.empty()) return EINVAL;
    return Modify(root, [&](RegistryStore& store, bool& changed) {
        if (store.FindKey(path) == nullptr) return ENOENT;
        if (!withSubkeys && store.HasSubkeys(path)) return ENOTEMPTY;
        store.RemoveKey(path, withSubkeys);
        changed = true;
        return 0;
    });
}

int SetValue(Root root, std::string_view key, std::string_view name, Type type, const void* data, size_t size)
{
    std::string path;
    int result = NormalizeKeyPath(key, path);
    if (result == 0) result = CheckValueName(name);
    if (result == 0) result = CheckValueData(type, size);
    // A null pointer is accepted only for an empty value.
    if (result == 0 && size > 0 && data == nullptr) result = EINVAL;
    if (result != 0) return result;
    // Only a view of the caller's bytes, used within this call; the store makes its own copy.
    std::string_view bytes(static_cast<const char*>(data), size);
    return Modify(root, [&](RegistryStore& store, bool& changed) {
        StoredKey* k = store.FindKey(path);
        if (k == nullptr) return ENOENT;
        // Setting the same type and bytes again reports no change, so the file is not rewritten.
        changed = RegistryStore::SetValue(*k, name, type, bytes);
        return 0;
    });
}

int QueryValue(Root root, std::string_view key, std::string_view name, Type* type, void* buffer, size_t* size)
{
    if (size == nullptr || (*size > 0 && buffer == nullptr)) return EINVAL;
    std::string path;
    int result = NormalizeKeyPath(key, path);
    if (result == 0) result = CheckValueName(name);
    if (result != 0) return result;
    RegistryStore store;
    result = Read(root, store);
    if (result != 0) return result;
    const StoredKey* k = store.FindKey(path);
    if (k == nullptr) return ENOENT;
    const StoredValue* v = RegistryStore::FindValue(*k, name);
    if (v == nullptr) return ENOENT;
    // The caller's size is saved before it is overwritten. With a buffer of 4 and a value of 10
    // bytes, *size becomes 10, type is filled in, and EOVERFLOW is returned with the buffer
    // untouched.
    size_t room = *size;
    *size = v->data.size();
    if (type != nullptr) *type = v->type;
    if (v->data.size() > room) return EOVERFLOW;
    // An empty value skips the copy because buffer may be null then.
    if (!v->data.empty()) std::memcpy(buffer, v->data.data(), v->data.size());
    return 0;
}

int DeleteValue(Root root, std::string_view key, std::string_view name)
{
    std::string path;
    int result = NormalizeKeyPath(key, path);
    if (result == 0) result = CheckValueName(name);
    if (result != 0) return result;
    return Modify(root, [&](RegistryStore& store, bool& changed) {
        StoredKey* k = store.FindKey(path);
        if (k == nullptr) return ENOENT;
        if (!RegistryStore::RemoveValue(*k, name)) return ENOENT;
        changed = true;
        return 0;
    });
}

int ListSubkeys(Root root, std::string_view key, std::vector<std::string>& names)
{
    names.clear();
    std::string path;
    int result = NormalizeKeyPath(key, path);
    if (result != 0) return result;
    RegistryStore store;
    result = Read(root, store);
    if (result != 0) return result;
    if (store.FindKey(path) == nullptr) return ENOENT;
    names = store.Subkeys(path);
    return 0;
}

int ListValues(Root root, std::string_view key, std::vector<std::string>& names)
{
    names.clear();
    std::string path;
    int result = NormalizeKeyPath(key, path);
    if (result != 0) return result;
    RegistryStore store;
    result = Read(root, store);
    if (result != 0) return result;
    const StoredKey* k = store.FindKey(path);
    if (k == nullptr) return ENOENT;
    for (const StoredValue& v : k->values) names.push_back(v.name);
    return 0;
}

int ReplaceValues(Root root, std::string_view key, const std::vector<StoredValue>& values)
{
    std::string path;
    int result = NormalizeKeyPath(key, path);
    // The loop stops at the first bad name or value, before the file is opened or locked.
    for (size_t i = 0; result == 0 && i < values.size(); ++i) {
        result = CheckValueName(values[i].name);
        if (result == 0) result = CheckValueData(values[i].type, values[i].data.size());
    }
    if (result != 0) return result;
    return Modify(root, [&](RegistryStore& store, bool& changed) {
        store.CreateKey(path);
        StoredKey* k = store.FindKey(path);
        if (k == nullptr) return ENOENT;
        // Names are unique without regard to case; a later one replaces an
        // earlier one. Indexed so that thousands of values take one pass.
        k->values.clear();
        std::map<std::string, size_t> index;
        for (const StoredValue& v : values) {
            // The size before push_back is the slot the value will take. Given "Name" and then
            // "NAME", the second finds slot 0 and overwrites it, spelling included, so the order
            // of first appearance is kept.
            auto [at, added] = index.emplace(FoldName(v.name), k->values.size());
            if (added) k->values.push_back(v);
            else k->values[at->second] = v;
        }
        changed = true;
        return 0;
    });
}

// Takes all values from one reading of the file, so they belong to the same state; a ListValues
// followed by a QueryValue for each name would read the file every time and could see changes in
// between.
int ReadValues(Root root, std::string_view key, std::vector<StoredValue>& values)
{
    values.clear();
    std::string path;
    int result = NormalizeKeyPath(key, path);
    if (result != 0) return result;
    RegistryStore store;
    result = Read(root, store);
    if (result != 0) return result;
    const StoredKey* k = store.FindKey(path);
    if (k == nullptr) return ENOENT;
    values = k->values;
    return 0;
}

} // namespace platform::registry
