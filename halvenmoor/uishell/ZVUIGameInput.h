#pragma once
// Where the interface's orders leave it and where its deferred actions
// wait. Every order of the interface is handed to the communications
// object's ProcessLocalUserInput (message, 255): the interface itself
// changes no game state. Actions wait in the user-interface thread's action
// queue until its next pass.

#include <cstdint>
#include <functional>

class NEMessage;
class NESynchronousCommunications;
class ZVAction;
class ZVClickScene;

// The slot that addresses every machine.
inline constexpr uint8_t kzvEveryMachine = 255;

// The communications object the orders go to (not owned; null: none).
void ZVUISetCommunications(NESynchronousCommunications* communications);
// Replaces the communications object (tests, recordings): it receives the
// message and its reference.
using ZVUIMessageSink = std::function<long(NEMessage* message, uint8_t slot)>;
void ZVUISetMessageSink(ZVUIMessageSink sink);
// Hands the message over with its reference; with no receiver the message
// is released. A null message sends nothing. The receiver's result, or 9.
long ZVUISendToAll(NEMessage* message);

// The world as the click and band interpreters read it (not owned).
void ZVUISetClickScene(ZVClickScene* scene);
ZVClickScene* ZVUIGetClickScene();

class ZVActionQueue {
public:
    // Takes one reference and appends the action to the user-interface
    // thread's queue (any thread). Without a user-interface thread the
    // action is not queued.
    static void Add(ZVAction* action);
};
