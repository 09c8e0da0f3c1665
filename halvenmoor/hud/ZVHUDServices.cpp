/*
 * Keeps one set of HUD hooks for the whole program and wraps many of them in free functions.
 * Sounds, actions and chat lines go to gUIManager or gUserInterface when their hook is unset.
 * Calls that read units or players test the hook first and then hold a ZVHUDWorldRead while it
 * runs, so an unset hook takes no lock. The caller's view then stays as it was, or the result is
 * null or -1, so a view should come in with its defaults set.
 */
#include "halvenmoor/hud/ZVHUDServices.h"

#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/uishell/ZVAction.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "corvane/thread/TSReadWriteLock.h"

namespace {
ZVHUDServices sServices;
}

ZVHUDServices& ZVGetHUDServices() { return sServices; }

// Assigns over the same object, so references from ZVGetHUDServices stay valid and see the hooks
// become empty.
void ZVResetHUDServices() { sServices = ZVHUDServices{}; }

// Uses up the caller's reference on either path: the hook takes it over, or Dereference gives it
// back here. The caller must not touch the message afterwards unless it holds another reference.
void ZVHUDSend(ZVMessage* message)
{
    if (message == nullptr) return;
    if (sServices.sendMessage) {
        sServices.sendMessage(message);
        return;
    }
    message->Dereference();
}

void ZVHUDPlaySound(uint32_t soundEntry)
{
    if (sServices.playSound)
        sServices.playSound(soundEntry);
    else if (gUIManager != nullptr)
        gUIManager->PlayOneShotSoundFromDatabaseIndex(static_cast<long>(soundEntry));
}

void ZVHUDQueueAction(ZVAction* action)
{
    if (action == nullptr) return;
    if (sServices.queueAction) {
        sServices.queueAction(action);
        return;
    }
    // The reference is still this function's to give up, so Dereference runs even when
    // gUserInterface is null and the action is queued nowhere.
    if (gUserInterface != nullptr) gUserInterface->AddAction(action);
    action->Dereference();
}

void ZVHUDPostSystemChatLine(const UWideString& text)
{
    if (sServices.postSystemChatLine)
        sServices.postSystemChatLine(text);
    else if (gUserInterface != nullptr)
        gUserInterface->PostSystemChatLine(text, 0);
}

void ZVHUDInvalidate(UIForm* form)
{
    if (sServices.invalidateForm) sServices.invalidateForm(form);
}

// The lock pointer is read once and kept, so the destructor unlocks the very lock taken here; with
// a null lock both ends do nothing.
ZVHUDWorldRead::ZVHUDWorldRead() : mLock(gWorld.GetLock())
{
    if (mLock != nullptr) mLock->ReadLock();
}

ZVHUDWorldRead::~ZVHUDWorldRead()
{
    if (mLock != nullptr) mLock->ReadUnlock();
}

void ZVHUDDescribeTechnology(int32_t technologyId, ZVHUDTechnologyView& out)
{
    if (!sServices.describeTechnology) return;
    ZVHUDWorldRead read;
    sServices.describeTechnology(technologyId, out);
}

void ZVHUDDescribeCommand(int32_t technologyId, uint32_t commandCode, ZVHUDCommandView& out)
{
    if (!sServices.describeCommand) return;
    ZVHUDWorldRead read;
    sServices.describeCommand(technologyId, commandCode, out);
}

void ZVHUDDescribeUpgrade(uint32_t category, bool objectMode, UIForm* form, ZVHUDUpgradeView& out)
{
    if (!sServices.describeUpgrade) return;
    ZVHUDWorldRead read;
    sServices.describeUpgrade(category, objectMode, form, out);
}

RTSUnit* ZVHUDUpgradeTarget(bool objectMode, UIForm* form)
{
    if (!sServices.upgradeTarget) return nullptr;
    // The guard lives until the return value is formed, so the whole hook call runs under the
    // lock.
    ZVHUDWorldRead read;
    return sServices.upgradeTarget(objectMode, form);
}

void ZVHUDDescribePortrait(RTSUnit* unit, ZVHUDPortraitView& out)
{
    if (!sServices.describePortrait || unit == nullptr) return;
    ZVHUDWorldRead read;
    sServices.describePortrait(unit, out);
}

void ZVHUDDescribeSelection(int32_t technologyId, ZVHUDSelection& out)
{
    if (!sServices.describeSelection) return;
    ZVHUDWorldRead read;
    sServices.describeSelection(technologyId, out);
}

int32_t ZVHUDFindUnitForCommand(uint32_t commandCode)
{
    if (!sServices.findUnitForCommand) return -1;
    ZVHUDWorldRead read;
    return sServices.findUnitForCommand(commandCode);
}

int32_t ZVHUDFindUnitForAbility(int32_t technologyId)
{
    if (!sServices.findUnitForAbility) return -1;
    ZVHUDWorldRead read;
    return sServices.findUnitForAbility(technologyId);
}

void ZVHUDDescribeProductionNode(int32_t technologyId, ZVHUDProductionNode& out)
{
    if (!sServices.describeProductionNode) return;
    ZVHUDWorldRead read;
    sServices.describeProductionNode(technologyId, out);
}

void ZVHUDDescribeCivTech(int32_t technologyId, ZVHUDCivTechView& out)
{
    if (!sServices.describeCivTech) return;
    ZVHUDWorldRead read;
    sServices.describeCivTech(technologyId, out);
}
