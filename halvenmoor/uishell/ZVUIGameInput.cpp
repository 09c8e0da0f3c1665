/*
 * Hands each message to whichever receiver is set at the moment of the call, the sink before the
 * communications object, and passes actions on to the user interface's own queue.
 */
#include "halvenmoor/uishell/ZVUIGameInput.h"

#include <mutex>
#include <utility>

#include "corvane/network/NEMessage.h"
#include "corvane/network/NESynchronousCommunications.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

extern ZVUserInterface* gUserInterface;

namespace {

std::mutex sLock;
NESynchronousCommunications* sCommunications = nullptr;
ZVUIMessageSink sSink;
ZVClickScene* sScene = nullptr;

} // namespace

void ZVUISetCommunications(NESynchronousCommunications* communications)
{
    std::lock_guard<std::mutex> lock(sLock);
    sCommunications = communications;
}

void ZVUISetMessageSink(ZVUIMessageSink sink)
{
    std::lock_guard<std::mutex> lock(sLock);
    sSink = std::move(sink);
}

long ZVUISendToAll(NEMessage* message)
{
    if (message == nullptr) return 9;
    ZVUIMessageSink sink;
    NESynchronousCommunications* communications = nullptr;
    {
        // The receiver is copied under the lock and called after the lock is released, so a sink
        // may itself call ZVUISetMessageSink or ZVUISendToAll without locking the mutex twice.
        std::lock_guard<std::mutex> lock(sLock);
        sink = sSink;
        communications = sCommunications;
    }
    if (sink) return sink(message, kzvEveryMachine);
    if (communications != nullptr) return communications->ProcessLocalUserInput(message, kzvEveryMachine);
    // Nobody took the message, so the reference that came with it is given up here.
    message->Dereference();
    return 9;
}

void ZVUISetClickScene(ZVClickScene* scene) { sScene = scene; }
ZVClickScene* ZVUIGetClickScene() { return sScene; }

void ZVActionQueue::Add(ZVAction* action)
{
    if (action != nullptr && gUserInterface != nullptr) gUserInterface->AddAction(action);
}
