#pragma once
// Saving a network game on every machine. The host sends the load-or-save
// message to every machine (itself included) and waits for their answers,
// holding the simulation meanwhile; each machine, as the message arrives,
// hands it to its simulation, which saves the game between two ticks, once
// every tick released before the message has run. Every machine thus saves
// the same state into its own saved-games folder and then answers the host.
//
// A single-player game asked to save on its host saves at once instead.

#include <cstdint>
#include <ctime>
#include <functional>

#include "corvane/util/UWideString.h"

class FSFileSpec;
class NEMessage;
class NESynchronousCommunications;
class NESynchronousServer;
class ZVMLoadOrSaveGame;

// Texts of the network save.
inline constexpr long kzvTextSavingOnEveryMachine = 30661;
inline constexpr long kzvTextSavingHere = 30663;
inline constexpr long kzvTextPreSaveName = 30679;

// What the screens install (each may be empty).
struct ZVNetworkSaveSeams {
    // A system chat line: the string-table text with the file name in it.
    std::function<void(const UWideString& line)> showChatLine;
    // A save failed on this machine: the error form.
    std::function<void(long result)> showError;
    // The host's own save failed and the message's flag B is clear.
    std::function<void()> popTopForm;
};
ZVNetworkSaveSeams& ZVGetNetworkSaveSeams();

enum class ZVLoadOrSaveRoute {
    kSaveHere,    // the host of a single-player game saves at once
    kSimulation,  // the simulation saves between ticks and answers
    kNone,        // the host playing a recording back: nothing
};
ZVLoadOrSaveRoute ZVRouteLoadOrSave(const ZVMLoadOrSaveGame& message, bool isHost, bool singlePlayer,
                                    bool hostPlayingBack);

// The string-table text `stringId` with its "%s" replaced by the file name
// (the text alone when it has none; the id's digits without a table).
UWideString ZVFormatSaveText(long stringId, const UWideString& fileName);

// A load-or-save message as it arrives at this machine (the communications
// objects' seam; the receive thread). The message keeps the caller's
// reference; what goes to the simulation carries a new one. `toSimulation`
// takes that reference (empty: thread message 1291 to the running
// simulation, or nothing without one).
void ZVExecuteLoadOrSaveGame(NEMessage& message, NESynchronousCommunications& communications,
                             const std::function<void(NEMessage*)>& toSimulation = {});

// The simulation's save between ticks (its load-or-save hook, on the
// simulation's thread, which holds the world for its step): with the
// pre-save flag 1 first the game under the pre-save name, then under the
// message's file name, both into the saved-games folder, written before
// this returns. The first failure's result; 0 on success. `fileName`
// replaces the message's name when it is not empty (a test's machines that
// share one folder keep their files apart).
long ZVPerformLoadOrSave(const ZVMLoadOrSaveGame& message, bool isHost, const UWideString& fileName = UWideString());

// The host's side: every machine saves the running game under `fileName`
// (a plain base name). Sent at the next tick; 0 when it was queued.
long ZVSaveNetworkGame(NESynchronousServer& host, const UWideString& fileName, uint32_t stamp, bool preSave,
                       uint32_t requestID);

// ---- the host's automatic saves --------------------------------------------

// The automatic saves' name: the text of string 30679 (the pre-save name's),
// the local date and time and the saved-game extension, as in
// "Autosave 2026.12.28 - 18h.43m.09s.zvs".
UWideString ZVMakeAutosaveName(const UWideString& prefix, const std::tm& when);

// Before an automatic save: the folder's older automatic saves of that
// prefix are pruned to leave room for `keep` of them (the configured number;
// 0 or less keeps all); the new save's name for that moment.
UWideString ZVPrepareAutosave(const FSFileSpec& folder, const UWideString& prefix, int32_t keep, const std::tm& when);
