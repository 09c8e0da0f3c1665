/*
 * Cleans up after an uninstalled game: Run deletes the data archive, then settles the shared
 * registry key by its install counter. ReadString and ReadDword turn a missing value and one of
 * the wrong type alike into "nothing", so Run has one case to handle for both. ArchivePath decides
 * whether a folder from the registry may be used at all, and RemoveArchive touches only the path
 * it returned.
 */
#include "tools/pruneth/Pruneth.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths/PFPath.h"
#include "platform/registry/Registry.h"

namespace reg = platform::registry;

namespace pruneth {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "C:\..." or "/...": the installer always writes an absolute folder.
bool IsAbsolute(std::string_view path)
{
    if (!path.empty() && IsSeparator(path[0])) return path.size() < 2 || !IsSeparator(path[1]); // no network paths
    return path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' && IsSeparator(path[2]);
}

bool HasDotComponent(std::string_view path)
{
    size_t start = 0;
    // The bound is <= so that an empty last part is visited too; start then becomes size + 1 and
    // ends the loop. Only whole parts count: "/a/.." is caught, "/a..b" is not.
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        std::string_view part = path.substr(start, end - start);
        if (part == "." || part == "..") return true;
        start = end + 1;
    }
    return false;
}

std::optional<std::string> ReadString(std::string_view key, std::string_view name)
{
    char buffer[reg::kMaxStringBytes];
    size_t size = sizeof buffer;
    reg::Type type{};
    if (reg::QueryValue(reg::Root::LocalMachine, key, name, &type, buffer, &size) != 0) return std::nullopt;
    if (type != reg::Type::String) return std::nullopt;
    // Built from the returned size, since the text may be stored without a terminator.
    std::string text(buffer, size);
    // A terminator written with the text ends it.
    if (size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return text;
}

} // namespace

std::optional<std::string> ArchivePath(std::string_view installPath)
{
    while (!installPath.empty() && IsSeparator(installPath.back()) && installPath.size() > 1) installPath.remove_suffix(1);
    if (installPath.empty() || !IsAbsolute(installPath) || HasDotComponent(installPath)) return std::nullopt;
    // The file calls stop at a NUL, so they would act on a shorter path than the one checked here.
    if (installPath.find('\0') != std::string_view::npos) return std::nullopt;
    std::string full(installPath);
    if (IsSeparator(full.back())) full.pop_back(); // a bare root
    full += kArchiveSuffix;
    // The suffix has 14 characters and the terminator takes one, which leaves at most 245 for the
    // folder.
    if (full.size() + 1 > kMaxPath) return std::nullopt;
    std::string native;
    if (!PFPath::ToNative(full, native)) return std::nullopt;
    return native;
}

bool RemoveArchive(const std::string& nativePath)
{
    struct stat info {};
    // lstat looks at a link itself, not at its target. ENOENT and ENOTDIR both mean that nothing
    // exists under this path, which counts as success; after other errors that is not known.
    if (lstat(nativePath.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR;
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return false; // a folder or a device is not the archive
    if (unlink(nativePath.c_str()) != 0) return false;
    PFPath::Invalidate(nativePath);
    return true;
}

std::optional<uint32_t> ReadDword(std::string_view key, std::string_view name)
{
    uint32_t value = 0;
    size_t size = sizeof value;
    reg::Type type{};
    if (reg::QueryValue(reg::Root::LocalMachine, key, name, &type, &value, &size) != 0) return std::nullopt;
    if (type != reg::Type::Dword || size != sizeof value) return std::nullopt;
    return value;
}

int Run(const MessageBoxFn& messageBox)
{
    // The archive goes first, whatever the registry says about the counter.
    if (std::optional<std::string> installPath = ReadString(kInstallKey, kInstallPathValue)) {
        if (std::optional<std::string> archive = ArchivePath(*installPath)) (void)RemoveArchive(*archive);
    }

    std::optional<uint32_t> counter = ReadDword(kMakerKey, kCounterValue);
    if (!counter) return 1;
    std::optional<uint32_t> previous = ReadDword(kMakerKey, kPreviousValue);

    if (*counter == 1) {
        // The last installation: one delete of the key with its values. A key
        // that still has subkeys is refused and stays.
        (void)reg::DeleteKey(reg::Root::LocalMachine, kMakerKey, false);
        return 0;
    }
    // With counter 3 and saved count 2, the counter becomes 2 and the saved value goes. A counter
    // of 0, or no saved count, changes nothing.
    if (*counter > 1 && previous) {
        const uint32_t restored = *previous;
        const int result = reg::SetValue(reg::Root::LocalMachine, kMakerKey, kCounterValue, reg::Type::Dword, &restored, sizeof restored);
        if (result == ENOENT || result == EACCES || result == EPERM || result == EROFS) {
            // The key could not be opened for writing.
            if (messageBox) messageBox("failed");
            return 0;
        }
        // The saved count is deleted only after it has been written back, or a failed write would
        // lose it.
        if (result != 0) return 0;
        (void)reg::DeleteValue(reg::Root::LocalMachine, kMakerKey, kPreviousValue);
    }
    return 0;
}

} // namespace pruneth
