#include "halvenmoor/randommap/RMUOutput.h"

#include <cstdarg>

FILE* gRMUOutput = stdout;
std::vector<std::string> gFileNameStack;
std::vector<int32_t> gLineNumberStack;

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
    std::fprintf(gRMUOutput, "%s (%d) : ", RMUCurrentFile(), RMUCurrentLine());
    va_list args;
    va_start(args, format);
    std::vfprintf(gRMUOutput, format, args);
    va_end(args);
}

void RMUPrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(gRMUOutput, format, args);
    va_end(args);
}
