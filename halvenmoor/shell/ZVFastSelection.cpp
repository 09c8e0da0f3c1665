#include "halvenmoor/shell/ZVFastSelection.h"

#include "corvane/network/NEMessage.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVGameSetup.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

ZVPlayer* PlayerOf(ZVWorldExecution& execution, int number)
{
    if (number < 0) return nullptr;
    return dynamic_cast<ZVPlayer*>(execution.GetWorld().GetPlayer(static_cast<uint32_t>(number)));
}

// The fast-selection group becomes a copy of the lock-step selection.
void Follow(ZVWorldExecution& execution, uint32_t number)
{
    ZVPlayer* player = PlayerOf(execution, static_cast<int>(number));
    if (player == nullptr || player->GetLocalSelection() == nullptr) return;
    player->GetLocalSelection()->CopyFrom(player->GetOrders().GetSelection());
}

} // namespace

ZVFastSelectionHold::ZVFastSelectionHold(const NEMessage* message)
{
    if (message == nullptr || message->GetType() < knemtFirstGameMessage ||
        !ZVMessage::IsSelectionType(message->GetType()))
        return;
    mLock = gWorld.GetLock();
    if (mLock != nullptr) mLock->WriteLock();
}

ZVFastSelectionHold::~ZVFastSelectionHold()
{
    if (mLock != nullptr) mLock->WriteUnlock();
}

void ZVApplyFastSelection(ZVWorldExecution& execution, ZVMessage& message)
{
    const int number = execution.FindPlayerNumberBySlot(message.GetOriginatingSlot());
    if (number < 0 || !execution.GetIsLocalPlayer(number)) return;
    ZVPlayer* player = PlayerOf(execution, number);
    if (player == nullptr || !message.CheckExecution(execution, number)) return;
    player->ExecuteLocally([&] { execution.Execute(message); });
    // When the simulation executes this command's echo the fast-selection
    // group follows what the lock-step made of it (unless a later command
    // has been applied here by then).
    execution.GetSelectionSequence().SetCurrent(message.GetSelectionSequence());
}

void ZVApplyFastSelection(ZVMessage& message)
{
    if (ZVGameSession* session = ZVGetPlaySession()) ZVApplyFastSelection(session->GetExecution(), message);
}

void ZVInstallSelectionFollowing(ZVWorldExecution& execution)
{
    execution.mClearSelection = [&execution](uint32_t number) { Follow(execution, number); };
    execution.mFollowSelection = [&execution](uint32_t number) { Follow(execution, number); };
}
