/*
 * Keeps the callbacks in one vector used as a stack: registration pushes at the end, and UShutdown
 * pops from the end until nothing is left.
 */
#include "corvane/util/UShutdown.h"

#include <atomic>
#include <cstdlib>
#include <vector>

#include "corvane/error/ESError.h"
#include "platform/sync/PSThread.h"

namespace {

std::vector<UShutdownCallback>& Callbacks()
{
    // Never destroyed: callbacks may be registered from static initialisers
    // and the list read after other statics are gone.
    static auto* callbacks = new std::vector<UShutdownCallback>;
    return *callbacks;
}

std::atomic<bool> sShutdownInProgress{false};

} // namespace

long URegisterShutdown(UShutdownCallback callback)
{
    Callbacks().push_back(callback);
    return keseOK;
}

void UShutdown(bool normal, bool endProcess)
{
    // Set before the first callback, so each callback sees the shutdown in progress. Nothing sets
    // it back.
    sShutdownInProgress.store(true);
    std::vector<UShutdownCallback>& callbacks = Callbacks();
    while (!callbacks.empty()) {
        UShutdownCallback callback = callbacks.back();
        // Removed before it is called, so a callback that registers another, or calls UShutdown
        // itself, is not run twice.
        callbacks.pop_back();
        if (callback != nullptr) callback(normal);
    }
    if (endProcess) {
        PSCoUninitialize();
        if (normal) std::exit(0);
        std::abort();
    }
}

bool UShutdownInProgress() { return sShutdownInProgress.load(); }
