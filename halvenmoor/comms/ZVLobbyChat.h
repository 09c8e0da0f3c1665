#pragma once
// A chat line of the game-setup lobby as a machine receives it back from the
// host: every machine gets every line, also its own; the sender's machine
// showed its own line when it was typed.

#include <cstdint>

class NEMessage;
class ZVMChat;

// The line to show here, or null: not a chat message, no communications
// object, an empty sender name, or the line came from this machine's slot
// (its client slot, or the host's slot on the host).
const ZVMChat* ZVLobbyChatFromAnotherMachine(const NEMessage& message, bool haveCommunications,
                                             uint8_t thisMachineSlot);
