/*
 * Checks a web address and hands it to an opener program as a single argument. A refused address
 * starts no process; a started one is waited for on its own thread, so the caller returns at once.
 */
#include "platform/window/DesktopOpen.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <thread>

extern char** environ;

namespace platform::window {

namespace {
constexpr size_t kMaxAddressBytes = 2048;
}

bool IsOpenableAddress(const std::string& address)
{
    if (address.empty() || address.size() > kMaxAddressBytes) return false;
    // Bytes above 0x7E fail whether char is signed or not, and so do spaces and control
    // characters.
    if (!std::all_of(address.begin(), address.end(), [](char c) { return c > 0x20 && c < 0x7F; })) return false;
    std::string scheme = address.substr(0, std::min<size_t>(address.size(), 8));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const size_t prefix = scheme.starts_with("https://") ? 8 : scheme.starts_with("http://") ? 7 : 0;
    // Something must follow the scheme, and it may not start an option.
    return prefix != 0 && address.size() > prefix;
}

long OpenWithDesktop(const std::string& address, const char* program)
{
    if (!IsOpenableAddress(address) || program == nullptr) return kDesktopRefused;
    std::string name = program, argument = address;
    char* argv[] = {name.data(), argument.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return kDesktopSpawnFailed;
    // The wait keeps the ended child from staying a zombie; a signal only restarts it.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return kDesktopOpened;
}

}  // namespace platform::window
