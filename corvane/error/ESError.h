#pragma once
// The error system: result codes, the verification that guards the engine's
// own invariants, and the slot for the last operating-system error.

// Result codes: every operation returns a long, 0 meaning success.
inline constexpr long keseOK = 0;
inline constexpr long keseAlready = 2;

// Ends the program after a failed check. Callers test the condition themselves
// and pass the source file, the line and the text of the failed expression.
[[noreturn]] void ESVerify(const char* file, unsigned long line, const char* expression);

// Checks an engine invariant: on failure, ESVerify with this place and the
// expression's text. Never for anything read from outside the program.
#define ES_VERIFY(expression)                                   \
    do {                                                        \
        if (!(expression)) ESVerify(__FILE__, __LINE__, #expression); \
    } while (0)

unsigned long ESRecordNativeError(unsigned long code);
unsigned long ESGetNativeError();

void ESDebugOut(const char* format, ...);
void ESDebugOutNoFilter(const char* format, ...);
void ESReportMessage(const char* format, ...);
