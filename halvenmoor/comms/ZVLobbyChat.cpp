/*
 * Narrows a received message to a chat line worth showing; the result points into the caller's
 * message and lives no longer than it does.
 */
#include "halvenmoor/comms/ZVLobbyChat.h"

#include "halvenmoor/comms/ZVGameMessages.h"

const ZVMChat* ZVLobbyChatFromAnotherMachine(const NEMessage& message, bool haveCommunications,
                                             uint8_t thisMachineSlot)
{
    if (!haveCommunications || message.GetType() != kzvmtChat) return nullptr;
    const auto* chat = dynamic_cast<const ZVMChat*>(&message);
    if (chat == nullptr || chat->mSenderName.GetLength() == 0) return nullptr;
    if (message.GetOriginatingSlot() == thisMachineSlot) return nullptr;
    return chat;
}
