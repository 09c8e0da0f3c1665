#pragma once
// The game's messages as the simulation meets them. The message layer
// defines them and knows its host and client; through these the simulation
// carries the messages out, answers a load-or-save request, learns of its
// own removal and sends the orders it gives itself. The shell installs the
// message layer's (ZVGlobals.cpp); each is tested before use, and one left
// unset does nothing (answers no).

#include <cstdint>
#include <functional>

class NEMessage;
class NESynchronousCommunications;
class ZVExecutionContext;

struct ZVSimulationMessageHooks {
    // Carries out a game or selection message through the execution context
    // (a message of no game type: nothing).
    std::function<void(NEMessage& message, ZVExecutionContext& execution)> mExecute;
    // The request id of a load-or-save request (false: the message is none).
    std::function<bool(const NEMessage& message, uint32_t& requestId)> mLoadOrSaveRequest;
    // A new answer to the load-or-save request of that id.
    std::function<NEMessage*(uint32_t requestId)> mLoadOrSaveResponse;
    // Whether the communications object is a client the host removed from
    // the game; the game of such a client has ended.
    std::function<bool(const NESynchronousCommunications& communications)> mIsRemovedClient;
    std::function<void(NESynchronousCommunications& communications)> mMarkClientGameEnded;
    // An order the simulation itself gives (a computer player's answer to a
    // question): handed with its reference to this machine's communications
    // object for every machine (none: the message is released). Its result,
    // or 9 when nothing took it.
    std::function<long(NEMessage* message)> mSendOrder;
};
ZVSimulationMessageHooks& ZVGetSimulationMessageHooks();
