#include "corvane/error/ESError.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<bool> sVerificationFailed{false};
std::atomic<unsigned long> sNativeError{0};
}

void ESVerify(const char* file, unsigned long line, const char* expression)
{
    if (!sVerificationFailed.exchange(true)) {
        char text[2048];
        std::snprintf(text, sizeof text, "%s (%d) : Verification failure (%s)", file,
                      static_cast<int>(line), expression);
        // The user learns why the program ends.
        std::fprintf(stderr, "%s\n", text);
        std::fflush(stderr);
    }
    std::abort();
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
