#pragma once
// The error system: result codes, the verification that guards the engine's
// own invariants, the slot for the last operating-system error, and the error
// log that start-up and each game's loading begin.

class FSFileSpec;

// Result codes: every operation returns a long, 0 meaning success.
inline constexpr long keseOK = 0;
inline constexpr long keseAlready = 2;

// The module instance the program hands to ESInitialize.
using ESInstanceHandle = void*;

// Starts the error system: registers its shutdown callback and creates its
// lock. The program's start-up calls it before anything else of the engine.
void ESInitialize(ESInstanceHandle instance);

// Ends the program after a failed check. Callers test the condition themselves
// and pass the source file, the line and the text of the failed expression.
// The first failure writes "file (line) : Verification failure (expression)"
// to standard error; a failure while another is ending the program writes
// nothing more.
[[noreturn]] void ESVerify(const char* file, unsigned long line, const char* expression);

// Checks an engine invariant: on failure, ESVerify with this place and the
// expression's text. Never for anything read from outside the program.
#define ES_VERIFY(expression)                                   \
    do {                                                        \
        if (!(expression)) ESVerify(__FILE__, __LINE__, #expression); \
    } while (0)

// Starts the next error log in the folder: 0_Error.log, 1_Error.log,
// 2_Error.log, then 0_Error.log again; the file is created when missing and
// held open, empty. 0, or the creation's result (1 with the error recorded;
// 14 for a path over 260 characters), which leaves recording as it was.
long ESBeginRecording(const FSFileSpec& folder);
// Closes the error log: 0, 1 when closing failed, 2 when not recording.
long ESEndRecording();

// Stores a non-zero code as the last native error; returns the code given.
unsigned long ESRecordNativeError(unsigned long code);
unsigned long ESGetNativeError();

// Diagnostic texts: accepted and dropped.
void ESDebugOut(const char* format, ...);
void ESDebugOutNoFilter(const char* format, ...);
void ESReportMessage(const char* format, ...);
