#pragma once
// Pruneth runs when the game is uninstalled. It removes what the uninstaller
// does not know about:
//   - the data archive "Data\Data.vkd" of the installation folder named by
//     the installer's "InstallPath" value;
//   - the machine-wide "Software\Tavik" key when the last installation goes;
//     installations sharing the key count themselves in its "Velmora" value,
//     and "VelmoraPrev" holds the count to restore when this one goes.
//
// Only the restore step tells the user about a failure ("failed"); every
// other failure is silent.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pruneth {

inline constexpr std::string_view kInstallKey = "Software\\Morrowgate\\Velmora Orrinmar";
inline constexpr std::string_view kInstallPathValue = "InstallPath";
inline constexpr std::string_view kMakerKey = "Software\\Tavik";
inline constexpr std::string_view kCounterValue = "Velmora";
inline constexpr std::string_view kPreviousValue = "VelmoraPrev";
inline constexpr std::string_view kArchiveSuffix = "\\Data\\Data.vkd";
inline constexpr size_t kMaxPath = 260; // with its terminator

// The archive to delete for an installation folder, as a native path, or
// nothing when the folder cannot name it safely: empty, relative, with "."
// or ".." components, or too long for the path limit together with the
// archive's name.
std::optional<std::string> ArchivePath(std::string_view installPath);

// Deletes the archive when it is a regular file (a symbolic link is removed
// itself, never followed). A missing archive is no error. Returns true when
// nothing named by the path exists afterwards.
bool RemoveArchive(const std::string& nativePath);

// A value of the machine root as a 32-bit DWORD: nothing when the key or the
// value is missing, or the value is not a 4-byte DWORD.
std::optional<uint32_t> ReadDword(std::string_view key, std::string_view name);

using MessageBoxFn = std::function<void(std::string_view text)>;

// The whole clean-up; returns the exit code (1 when the install counter
// cannot be read, else 0).
int Run(const MessageBoxFn& messageBox);

} // namespace pruneth
