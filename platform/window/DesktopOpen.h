#pragma once
// The shell's "open" of a web address: the desktop's opener (xdg-open) is
// started with the address as its one argument, never through a shell.
// Only http and https addresses of at most 2,048 printable ASCII bytes are
// opened.

#include <string>

namespace platform::window {

enum DesktopOpenResult : long {
    kDesktopOpened = 0,
    kDesktopRefused = 1,      // not an address that may be opened
    kDesktopSpawnFailed = 2,  // the opener could not be started
};

bool IsOpenableAddress(const std::string& address);
// Starts program (looked up in PATH) with the address; the child is reaped
// in the background. The result says whether it started, not what it did.
long OpenWithDesktop(const std::string& address, const char* program = "xdg-open");

}  // namespace platform::window
