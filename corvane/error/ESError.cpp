#include "corvane/error/ESError.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "corvane/file/FSFileSpec.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/util/UShutdown.h"

namespace {

std::atomic<bool> sVerificationFailed{false};
std::atomic<unsigned long> sNativeError{0};

bool sInitialized = false;
ESInstanceHandle sInstance = nullptr;
TSCriticalSection* sLock = nullptr;
bool sRecording = false;
unsigned sLogCounter = 0;

constexpr unsigned kLogCount = 3;
const char kLogName[] = "Error.log";

// Made on first use, after the start-up folder and the strings exist.
FSFileSpec& LogFile()
{
    static FSFileSpec* log = new FSFileSpec;
    return *log;
}

// Holds the error-system lock when there is one (before ESInitialize and
// after shutdown there is only the main thread).
class Hold : public TSSectionHold {
public:
    Hold() : TSSectionHold(sLock) {}
};

void ESShutdown(bool)
{
    {
        Hold hold;
        FSFileSpec& log = LogFile();
        if (log.GetIsOpen() && log.Close() != 0) ESDebugOut("!::ESReport: error closing error log file.\n");
        sRecording = false;
    }
    TSScheduler::DestroyCriticalSection(sLock);
    sLock = nullptr;
    sInitialized = false;
    sInstance = nullptr;
}

} // namespace

void ESInitialize(ESInstanceHandle instance)
{
    if (sInitialized) return;
    sInitialized = true;
    sInstance = instance;
    URegisterShutdown(ESShutdown);
    // The standard library here has no assertion or usage hooks to switch off.
    const long theResult = TSScheduler::CreateCriticalSection(sLock);
    if (theResult != keseOK) ESVerify(__FILE__, __LINE__, "theResult == keseOK");
}

void ESVerify(const char* file, unsigned long line, const char* expression)
{
    if (!sVerificationFailed.exchange(true)) {
        char text[2048];
        std::snprintf(text, sizeof text, "%s (%d) : Verification failure (%s)", file, static_cast<int>(line),
                      expression);
        // The user learns why the program ends. Written straight to the
        // descriptor: no stream lock that the failing thread might hold.
        char out[sizeof text + 1];
        const size_t length = std::strlen(text);
        std::memcpy(out, text, length);
        out[length] = '\n';
        for (size_t done = 0; done < length + 1;) {
            const ssize_t n = write(STDERR_FILENO, out + done, length + 1 - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    std::abort();
}

long ESBeginRecording(const FSFileSpec& folder)
{
    Hold hold;
    UWideString name;
    sprintf(name, "%d_%s", static_cast<int>(sLogCounter), kLogName);
    sLogCounter = (sLogCounter + 1) % kLogCount;

    FSFileSpec& log = LogFile();
    log = folder; // closes a log still open from a begin without an end
    log.SetFile(name);
    const long created = log.Create();
    if (created != keseOK && created != keseAlready) return created;
    sRecording = true;
    if (!log.GetIsOpen() && log.FOpen("w") != keseOK) {
        ESDebugOut("!::ESReport: error opening error log with write access.\n");
        sRecording = false;
    }
    return keseOK;
}

long ESEndRecording()
{
    Hold hold;
    if (!sRecording) return keseAlready;
    long result = keseOK;
    FSFileSpec& log = LogFile();
    if (log.GetIsOpen()) {
        result = log.Close();
        if (result != keseOK) ESDebugOut("!::ESReport: error closing error log file.\n");
    }
    sRecording = false;
    return result;
}

unsigned long ESRecordNativeError(unsigned long code)
{
    if (code != 0) sNativeError.store(code);
    return code;
}

unsigned long ESGetNativeError() { return sNativeError.load(); }

void ESDebugOut(const char*, ...) {}
void ESDebugOutNoFilter(const char*, ...) {}
void ESReportMessage(const char*, ...) {}
