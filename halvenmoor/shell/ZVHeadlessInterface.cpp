/*
 * Posts are logged and counted under the lock, then handled by id on the posting thread: a load
 * goes to the pre-loading thread, and a main-screen post calls mSendToHost with the local slot and
 * player. Install routes gPlayerServices' posts here, with the second value 0.
 */
#include "halvenmoor/shell/ZVHeadlessInterface.h"

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"

void ZVHeadlessInterface::PostMessage(uint32_t id, intptr_t value1, intptr_t value2)
{
    std::function<void(const ZVMLoadMainScreenResponse&)> send;
    {
        // The callback is copied under the lock but called after its release, so a send that posts
        // again does not deadlock on mLock.
        std::lock_guard lock(mLock);
        // A full log drops further entries until TakeLog empties it; counting and handling go on.
        if (mLog.size() < 100000) mLog.push_back({id, value1, value2});
        if (id == kzvuiStartLoading || id == kzvuiStartLoadingForEditor) ++mLoadsStarted;
        if (id == kzvuiShowMainScreen || id == kzvuiLoadingFinished) ++mMainScreens;
        send = mSendToHost;
    }
    switch (id) {
    case kzvuiStartLoading:
    case kzvuiStartLoadingForEditor:
        // The pending media list travels in the first value.
        if (gDataPreLoading != nullptr)
            gDataPreLoading->PostPreload(reinterpret_cast<ZVMediaUsageList*>(value1), false);
        else
            delete reinterpret_cast<ZVMediaUsageList*>(value1);
        break;
    case kzvuiShowMainScreen:
    case kzvuiLoadingFinished:
        if (send) send(ZVMLoadMainScreenResponse(mLocalSlot, mLocalPlayer));
        break;
    default:
        break;
    }
}

void ZVHeadlessInterface::Install()
{
    gPlayerServices.mPostToUI = [this](uint32_t message, int32_t value) { PostMessage(message, value, 0); };
}

void ZVHeadlessInterface::Uninstall() { gPlayerServices.mPostToUI = nullptr; }

std::vector<ZVHeadlessInterface::Post> ZVHeadlessInterface::TakeLog()
{
    std::lock_guard lock(mLock);
    std::vector<Post> log;
    log.swap(mLog);
    return log;
}
