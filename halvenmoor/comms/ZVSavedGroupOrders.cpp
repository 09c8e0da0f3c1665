// The bodies of the hot-key group messages: a player's ten numbered groups
// filled from, added to and copied into its selection, and emptied. They
// act on the sender's own groups and selection only; a group number outside
// 0..9 changes nothing.

#include <cstdint>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVOrderSupport.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVSavedGroup.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"

namespace {

using namespace zvorders;

ZVSavedGroup* SavedGroupOf(ZVMessageCall& call, uint32_t number)
{
    return number < call.mSender.mSavedGroups.size() ? call.mSender.mSavedGroups[number] : nullptr;
}

// The unit only looked at is let go once the selection holds the player's
// own units.
void DropLookedAt(ZVPlayerOrders& orders)
{
    if (orders.mLookAt) orders.mLookAt(nullptr);
}

void RefreshGroupButtons()
{
    if (ZVGetGroupInterfaceHooks().mPostInvalidateMainGame != nullptr)
        ZVGetGroupInterfaceHooks().mPostInvalidateMainGame();
}

void AddSavedGroupToSelection(ZVMessage& message, ZVMessageCall& call)
{
    ZVPlayerOrders* orders = OrdersOf(call);
    ZVSavedGroup* group = SavedGroupOf(call, static_cast<ZVMSavedGroupAddSelection&>(message).mGroup);
    if (orders == nullptr || group == nullptr) return;
    ZVSelectedGroup& selection = orders->GetSelection();
    for (size_t i = 0; i < group->GetUnitCount(); ++i) {
        ZVComplexUnit* unit = group->GetUnit(i);
        if (!selection.ContainsUnit(unit)) orders->AddToSelection(unit);
    }
    DropLookedAt(*orders);
}

void CreateSavedGroup(ZVMessage& message, ZVMessageCall& call)
{
    ZVPlayerOrders* orders = OrdersOf(call);
    ZVSavedGroup* group = SavedGroupOf(call, static_cast<ZVMSavedGroupCreate&>(message).mGroup);
    if (orders == nullptr || group == nullptr || orders->GetSelection().GetUnitCount() == 0) return;
    group->CreateFromSelection(orders->GetSelection());
}

void SelectSavedGroup(ZVMessage& message, ZVMessageCall& call)
{
    auto& select = static_cast<ZVMSavedGroupSelect&>(message);
    ZVPlayerOrders* orders = OrdersOf(call);
    ZVSavedGroup* group = SavedGroupOf(call, select.mGroup);
    if (orders == nullptr || group == nullptr) return;
    ZVSelectedGroup& selection = orders->GetSelection();
    selection.SelectSavedGroup(group, true);
    if (selection.GetUnitCount() > 0) DropLookedAt(*orders);
    // The camera and the panels follow on the sender's own machine only.
    if (!call.mExecution.GetIsLocalPlayer(static_cast<int>(call.mSenderNumber))) return;
    RefreshGroupButtons();
    if (ZVComplexUnit* first = selection.GetFirstUnit(); first != nullptr && call.mExecution.mSavedGroupSelected)
        call.mExecution.mSavedGroupSelected(call.mSenderNumber, *first, select.mCentreCamera != 0);
}

void ClearSavedGroup(ZVMessage& message, ZVMessageCall& call)
{
    ZVSavedGroup* group = SavedGroupOf(call, static_cast<ZVMSavedGroupClear&>(message).mGroup);
    if (group == nullptr || group->GetUnitCount() == 0) return;
    group->RemoveAllUnits();
    RefreshGroupButtons();
}

} // namespace

ZVMessage* ZVMakeShiftModeExit(const ZVPlayerOrders* local, bool shiftHeld, bool clientPlayback, uint32_t tick)
{
    if (local == nullptr || !local->mShiftMode || shiftHeld || clientPlayback) return nullptr;
    return new ZVMExitShiftMode(tick);
}

void ZVRegisterSavedGroupHandlers()
{
    ZVSetMessageHandler(kzvmtSavedGroupAddSelection, AddSavedGroupToSelection);
    ZVSetMessageHandler(kzvmtSavedGroupCreate, CreateSavedGroup);
    ZVSetMessageHandler(kzvmtSavedGroupSelect, SelectSavedGroup);
    ZVSetMessageHandler(kzvmtSavedGroupClear, ClearSavedGroup);
}
