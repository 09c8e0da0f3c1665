#pragma once
// The one way the game replaces a saved file (saved games, game-start files):
// the bytes go to "name.tmp<pid>" in the same folder, which is flushed,
// closed and renamed over the target, and then the folder is flushed. The
// old file is never deleted first: a process killed at any moment leaves the
// old or the new file whole. On failure the temporary is removed.

#include <cstddef>
#include <cstdint>
#include <string>

// The result of a save that could not be written.
inline constexpr long kzvSaveWriteFailed = 10050;

// 0, or kzvSaveWriteFailed with the failing step's error number in
// systemError (when given). The folder must exist.
long ZVReplaceFile(const std::string& nativePath, const uint8_t* data, size_t size, int* systemError = nullptr);
