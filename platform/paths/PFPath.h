#pragma once
// Paths of the Windows model on a POSIX file system.
//
// The engine names files as volume + directory + file name with backslash
// separators ("C:\GAME\DB\units.dat"), and it spells one folder in several
// cases ("db\" and "DB\"). Here such a path becomes the path of the entries
// that really are on disk: backslashes become slashes, a drive volume names
// the root, and every component is looked up case-insensitively (ASCII
// letters) in its folder, through a cache of folder listings. A component
// that does not exist is kept as written, and so is everything after it, so
// that a path for a file about to be created maps to a usable name.
//
// Wildcard patterns follow the Windows rules: '*' any run of characters, '?'
// one character, letters in any case, and a final ".*" also matching names
// without a dot ("*.*" matches every name).

#include <string>
#include <string_view>
#include <vector>

namespace PFPath {

// The native path for a Windows-model path. Returns false (errno ENOENT)
// for a path that has no place here: a network path (\\server\share).
bool ToNative(std::string_view windowsPath, std::string& native);

// The Windows-model form of a native path: "/a/b" gives "C:\a\b"; a relative
// path only has its separators turned.
std::string ToWindows(std::string_view nativePath);

// Forgets what the cache knows about the folder that holds `nativePath` and
// about `nativePath` itself. Called after creating, removing or renaming it.
void Invalidate(std::string_view nativePath);
void InvalidateAll();

// Windows wildcard match of a single name, letters in any case.
bool MatchesPattern(std::string_view pattern, std::string_view name);

struct Entry {
    std::string name;
    bool isDirectory = false;
};

// The entries of a native folder that match a pattern: "." and ".." first
// (when they match), then the rest ordered by their names ignoring case (ties
// by the exact bytes), so every machine lists a folder in the same order.
// Returns 0, or the errno of a folder that cannot be read.
int ListFolder(const std::string& nativeFolder, std::string_view pattern, std::vector<Entry>& entries);

// The library file for a module name: a name ending in ".dll" (any case)
// ends in ".so" instead; other names stay as they are. Patterns work too:
// "*.dll" gives "*.so".
std::string ModuleFileName(std::string_view name);

// Lower-cases the ASCII letters (the folding used for every comparison here).
std::string Fold(std::string_view text);

} // namespace PFPath
