#pragma once
// The single-instance lock: an exclusive lock on a file, held while the
// object lives, so that a second copy of a program (with the same file)
// can tell that the first one runs. The lock goes with the process.

#include <string>

namespace platform::sync {

class PSInstanceLock {
public:
    PSInstanceLock() = default;
    ~PSInstanceLock() { Release(); }
    PSInstanceLock(const PSInstanceLock&) = delete;
    PSInstanceLock& operator=(const PSInstanceLock&) = delete;

    // Creates the file when needed and takes its lock without waiting.
    // False when another holder has it; a file that cannot be made at all
    // gives true (nothing then tells two copies apart).
    bool Acquire(const std::string& path);
    void Release();
    bool GetIsHeld() const { return mFile >= 0; }

private:
    int mFile = -1;
};

} // namespace platform::sync
