/*
 * Carries a save request through its stages on one machine. ZVSaveNetworkGame sends it from the
 * host, ZVExecuteLoadOrSaveGame takes it on arrival and lets ZVRouteLoadOrSave choose between
 * saving on the spot, passing it to the simulation and dropping it, and ZVPerformLoadOrSave writes
 * the files. The screens are reached through the shared seams, each tested before its call, so
 * saving works with none installed.
 */
#include "halvenmoor/shell/ZVNetworkSave.h"

#include <cstdio>
#include <string>

#include "corvane/network/NEMessage.h"
#include "corvane/network/NESynchronousCommunications.h"
#include "corvane/network/NESynchronousServer.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGameFiles.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/uishell/ZVUIEMGMenuEvents.h"

extern UResourceFile* gResource;

namespace {

// The wait of the host for every machine's answer.
constexpr uint32_t kAnswerWaitMs = 15000;
constexpr uint32_t kAnswerResends = 12;

void ShowLine(long stringId, const UWideString& fileName)
{
    const ZVNetworkSaveSeams& seams = ZVGetNetworkSaveSeams();
    if (seams.showChatLine) seams.showChatLine(ZVFormatSaveText(stringId, fileName));
}

void ShowError(long result)
{
    const ZVNetworkSaveSeams& seams = ZVGetNetworkSaveSeams();
    // Zero means success and opens no form, so callers pass on their result without testing it.
    if (result != 0 && seams.showError) seams.showError(result);
}

} // namespace

ZVNetworkSaveSeams& ZVGetNetworkSaveSeams()
{
    static ZVNetworkSaveSeams seams;
    return seams;
}

ZVLoadOrSaveRoute ZVRouteLoadOrSave(const ZVMLoadOrSaveGame& message, bool isHost, bool singlePlayer,
                                    bool hostPlayingBack)
{
    // Tested before the playback rule: a single-player host with mSaveHere set saves even while it
    // plays a recording back. With mSaveHere at 0 the same host gets kNone.
    if (message.mSaveHere != 0 && isHost && singlePlayer) return ZVLoadOrSaveRoute::kSaveHere;
    if (isHost && hostPlayingBack) return ZVLoadOrSaveRoute::kNone;
    return ZVLoadOrSaveRoute::kSimulation;
}

UWideString ZVFormatSaveText(long stringId, const UWideString& fileName)
{
    UWideString text;
    // Without a table, or when the lookup fails, id 30663 becomes the text "30663"; that has no
    // "%s", so the file name does not appear.
    if (gResource == nullptr || gResource->GetString(stringId, text) != 0) text = UWideString(std::to_string(stringId).c_str());
    std::string line = static_cast<const char*>(text);
    const size_t at = line.find("%s");
    // Replaces the first "%s" as plain text, not through a printf call, so other percent signs in
    // the text or the file name stay as they are.
    if (at != std::string::npos) line.replace(at, 2, static_cast<const char*>(fileName));
    return UWideString(line.c_str());
}

void ZVExecuteLoadOrSaveGame(NEMessage& message, NESynchronousCommunications& communications,
                             const std::function<void(NEMessage*)>& toSimulation)
{
    if (message.GetType() != kzvmtLoadOrSaveGame) return;
    // The cast relies on the type test above.
    auto& request = static_cast<ZVMLoadOrSaveGame&>(message);
    // The name came from the wire: a plain base name or nothing happens.
    if (!request.GetHasPlainFileName()) return;
    // Null on a client, so the pointer also serves as the isHost answer below. kSaveHere is only
    // returned for a host, which is why that case uses it untested.
    auto* host = communications.IsServer() ? dynamic_cast<NESynchronousServer*>(&communications) : nullptr;
    const auto* gameHost = dynamic_cast<const ZVServer*>(host);
    const bool playingBack = gameHost != nullptr && gameHost->GetIsHostPlayingBack();
    switch (ZVRouteLoadOrSave(request, host != nullptr, !communications.GetIsMultiplayerSession(), playingBack)) {
    case ZVLoadOrSaveRoute::kNone: return;
    case ZVLoadOrSaveRoute::kSaveHere: {
        gSaveLoadThreadManager.WaitUntilIdle();
        ShowLine(kzvTextSavingHere, request.mFileName);
        const long result =
            ZVSaveGame(request.mFileName, request.mTimeStamp, true, UWideString(kzvSavedGamesFolder), true);
        // The answer is built from the request's id alone and logged whatever the result was; a
        // failure shows only through ShowError.
        NEMessageRef<> answer(new ZVMLoadOrSaveGameResponse(request.mRequestID));
        answer->SetOriginatingSlot(kneSlotHost);
        host->LogResponse(answer.Get());
        ShowError(result);
        return;
    }
    case ZVLoadOrSaveRoute::kSimulation: {
        ShowLine(kzvTextSavingOnEveryMachine, request.mFileName);
        // This extra reference must be given up on each path: the callback or the simulation's
        // thread takes it over, and with neither present it is dropped here.
        message.Reference();
        if (toSimulation) {
            toSimulation(&message);
        } else if (gPhysicsThread != nullptr) {
            gPhysicsThread->Post(kphLoadOrSave, &message);
        } else {
            message.Dereference();
        }
        return;
    }
    }
}

long ZVPerformLoadOrSave(const ZVMLoadOrSaveGame& message, bool isHost, const UWideString& fileName)
{
    const UWideString folder(kzvSavedGamesFolder);
    long result = 0;
    if (message.mPreSave == 1) {
        UWideString preSave;
        if (gResource == nullptr || gResource->GetString(kzvTextPreSaveName, preSave) != 0 || preSave.GetLength() == 0)
            preSave = UWideString("Before the save");
        result = ZVSaveGame(preSave, message.mTimeStamp, true, folder, true, true);
    }
    const UWideString& name = fileName.GetLength() != 0 ? fileName : message.mFileName;
    // A failed pre-save skips the main save, and its result is the one shown and returned.
    if (result == 0) result = ZVSaveGame(name, message.mTimeStamp, true, folder, true, true);
    if (result != 0 && isHost && message.mFlagB == 0) {
        const ZVNetworkSaveSeams& seams = ZVGetNetworkSaveSeams();
        if (seams.popTopForm) seams.popTopForm();
    }
    ShowError(result);
    return result;
}

long ZVSaveNetworkGame(NESynchronousServer& host, const UWideString& fileName, uint32_t stamp, bool preSave,
                       uint32_t requestID)
{
    NEMessageRef<> request(new ZVMLoadOrSaveGame(fileName, stamp, 0, 0, requestID, preSave ? 1 : 0));
    request->SetOriginatingSlot(kneSlotHost);
    return host.SendToAllAndWait(request.Get(), kAnswerWaitMs, kAnswerResends);
}

UWideString ZVMakeAutosaveName(const UWideString& prefix, const std::tm& when)
{
    return UWideString(ZVQuickSaveName(static_cast<const char*>(prefix), when, ".zvs").c_str());
}

UWideString ZVPrepareAutosave(const FSFileSpec& folder, const UWideString& prefix, int32_t keep, const std::tm& when)
{
    // The pattern finds earlier saves by prefix and extension, so both must match what
    // ZVMakeAutosaveName produces: "Autosave" gives "Autosave*.zvs".
    ZVPruneOldSavedGames(UWideString((std::string(static_cast<const char*>(prefix)) + "*.zvs").c_str()), folder, keep);
    return ZVMakeAutosaveName(prefix, when);
}
