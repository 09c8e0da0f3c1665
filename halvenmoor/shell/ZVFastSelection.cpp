/*
 * Carries a selection command from the thread that sends it to the interface's action pass.
 * ZVQueueFastSelection clones the command and wraps the clone in an action; when that runs,
 * ZVApplyFastSelection executes it for the sending player and records its selection number as
 * current. The callbacks installed on the execution later copy the lock-step group back over the
 * fast one.
 */
#include "halvenmoor/shell/ZVFastSelection.h"

#include <vector>

#include "corvane/network/NEMessage.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVGameSetup.h"
#include "halvenmoor/uishell/ZVAction.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

ZVPlayer* PlayerOf(ZVWorldExecution& execution, int number)
{
    // Tested before the cast, since -1 would turn into player number 4294967295.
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

// The interface's action that applies one queued command.
class FastSelectionAction : public ZVAction {
public:
    explicit FastSelectionAction(ZVMessage* message) : ZVAction(false), mMessage(message) {}
    long Execute() override
    {
        // The session is looked up when the action runs, not when it is queued: if it has ended
        // meanwhile, the command is dropped.
        if (ZVGameSession* session = ZVGetPlaySession()) ZVApplyFastSelection(session->GetExecution(), *mMessage);
        return 0;
    }

protected:
    // Gives back the copy's reference even if Execute never ran.
    ~FastSelectionAction() override { mMessage->Dereference(); }

private:
    ZVMessage* mMessage; // one reference
};

} // namespace

void ZVApplyFastSelection(ZVWorldExecution& execution, ZVMessage& message)
{
    const int number = execution.FindPlayerNumberBySlot(message.GetOriginatingSlot());
    if (number < 0 || !execution.GetIsLocalPlayer(number)) return;
    ZVPlayer* player = PlayerOf(execution, number);
    // A refused command returns before SetCurrent, so the current selection number stays as it
    // was.
    if (player == nullptr || !message.CheckExecution(execution, number)) return;
    player->ExecuteLocally([&] { execution.Execute(message); });
    // When the simulation executes this command's echo the fast-selection
    // group follows what the lock-step made of it (unless a later command
    // has been applied here by then).
    execution.GetSelectionSequence().SetCurrent(message.GetSelectionSequence());
}

ZVMessage* ZVCopySelectionCommand(const ZVMessage& message)
{
    std::vector<unsigned char> bytes(message.ExportSize());
    const uint32_t size = message.ExportTo(bytes.data(), uint32_t(bytes.size()));
    if (size == 0) return nullptr;
    uint32_t used = 0;
    auto* copy = static_cast<ZVMessage*>(ZVMessage::BuildZVMessage(bytes.data(), size, used));
    // Set separately on the rebuilt message, because ZVApplyFastSelection passes this number to
    // SetCurrent.
    if (copy != nullptr) copy->SetSelectionSequence(message.GetSelectionSequence());
    return copy;
}

void ZVQueueFastSelection(const ZVMessage& message)
{
    if (gUserInterface == nullptr || ZVGetPlaySession() == nullptr) return;
    ZVMessage* copy = ZVCopySelectionCommand(message);
    if (copy == nullptr) return;
    auto* action = new FastSelectionAction(copy);
    gUserInterface->AddAction(action);
    // Drops the creating reference; action must not be used after this.
    action->Dereference();
}

void ZVInstallSelectionFollowing(ZVWorldExecution& execution)
{
    // Clearing is also a copy, so the fast group ends up empty only if the lock-step selection is
    // already empty when this is called.
    execution.mClearSelection = [&execution](uint32_t number) { Follow(execution, number); };
    execution.mFollowSelection = [&execution](uint32_t number) { Follow(execution, number); };
}
