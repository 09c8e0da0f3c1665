#pragma once
// The shutdown list: every engine service and the game register a callback
// when they initialise; UShutdown calls them, last registered first, with the
// normal flag. Registration and shutdown run on the main thread.

using UShutdownCallback = void (*)(bool normal);

// Appends the callback; always 0.
long URegisterShutdown(UShutdownCallback callback);

// Runs the callbacks (one registered during shutdown runs next). With
// endProcess set the process then ends: exit code 0 when normal, else
// abnormally. Without it, returns.
void UShutdown(bool normal, bool endProcess);

// True from the moment UShutdown began.
bool UShutdownInProgress();
