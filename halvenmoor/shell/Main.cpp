#include <csignal>
#include <cstring>
#include <string>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/shell/ZVScreenStartup.h"
#include "halvenmoor/shell/ZVStartup.h"

#include <unistd.h>

namespace {

// The folder of the program itself (the start-up folder).
std::string ProgramFolder()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) return ".";
    buffer[length] = 0;
    std::string path(buffer);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-headless") == 0) {
            ZVSetStartupProfile(ZVStartupProfile::Headless);
            continue;
        }
        if (!commandLine.empty()) commandLine += ' ';
        // The shell has already split the words; an argument goes back into
        // quotes, as the command words expect it.
        if (argv[i][0] == '-')
            commandLine += argv[i];
        else
            commandLine += std::string("\"") + argv[i] + "\"";
    }
    // A write past the file-size limit fails with an error the save reports
    // instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    UMSetFloatingPointPrecision(kumFPPrecision53);
    ESInitialize(nullptr);
    FSInitialize(UWideString(ProgramFolder().c_str()));
    if (ZVGetStartupProfile() == ZVStartupProfile::Full) ZVInstallScreenSeams();
    return ZVRunProgram(UWideString(commandLine.c_str()));
}
