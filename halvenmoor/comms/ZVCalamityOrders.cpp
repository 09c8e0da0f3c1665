// The bodies of the orders that spend a player's one-time technologies:
// the immediate one-shots. The player named must be the sender (the
// execution checks ask it) and must hold a charge of the technology; a
// one-shot that does not run keeps its charge.

#include <cstdint>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVUUWorkOrders.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

void ImmediateOneShot(ZVMessage& message, ZVMessageCall& call)
{
    auto& shot = static_cast<ZVMImmediateOneShot&>(message);
    auto* player = dynamic_cast<ZVPlayer*>(call.mWorld.GetPlayer(shot.mPlayerNumber));
    const auto node = static_cast<int32_t>(shot.mNodeID);
    if (player == nullptr || !player->HasCountedItem(node)) return;
    const bool local = call.mExecution.GetIsLocalPlayer(static_cast<int>(shot.mPlayerNumber));
    if (!ZVUUExecuteImmediateOneShot(node, player, player, local)) return;
    player->DecrementCountedItem(node);
}

} // namespace

void ZVRegisterCalamityOrderHandlers() { ZVSetMessageHandler(kzvmtImmediateOneShot, ImmediateOneShot); }
