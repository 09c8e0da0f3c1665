/*
 * Counts each message in Emit, then appends it to the list or prints it to the stream. The tops of
 * the two stacks give the location that RMULineMessage puts before its text.
 */
#include "halvenmoor/randommap/RMUOutput.h"

#include <cstdarg>

FILE* gRMUOutput = stdout;
std::vector<std::string>* gRMUMessageList = nullptr;
size_t gRMUMessageCount = 0;
std::vector<std::string> gFileNameStack;
std::vector<int32_t> gLineNumberStack;

namespace {

std::string Format(const char* format, va_list args)
{
    va_list copy;
    // Formatting uses up an argument list, so the measuring pass gets a copy and the original is
    // still unread for the second pass.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return std::string();
    // The extra byte takes the terminator that vsnprintf writes. Five characters need a buffer of
    // 6, and the resize brings the string back to 5.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

void Emit(const std::string& prefix, const char* format, va_list args)
{
    ++gRMUMessageCount;
    if (gRMUMessageList != nullptr) {
        gRMUMessageList->push_back(prefix + Format(format, args));
        return;
    }
    std::fputs(prefix.c_str(), gRMUOutput);
    std::vfprintf(gRMUOutput, format, args);
}

} // namespace

const char* RMUCurrentFile()
{
    return gFileNameStack.empty() ? "" : gFileNameStack.back().c_str();
}

int32_t RMUCurrentLine()
{
    return gLineNumberStack.empty() ? 0 : gLineNumberStack.back();
}

void RMULineMessage(const char* format, ...)
{
    const std::string prefix = std::string(RMUCurrentFile()) + " (" + std::to_string(RMUCurrentLine()) + ") : ";
    va_list args;
    va_start(args, format);
    Emit(prefix, format, args);
    va_end(args);
}

void RMUPrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Emit(std::string(), format, args);
    va_end(args);
}
