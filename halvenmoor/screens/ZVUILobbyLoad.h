#pragma once
// Loading a saved game or a scenario into a network lobby: the chosen file
// is matched against the lobby, its options and players replace the
// lobby's, and it is sent to every human client. Matching and assigning work
// on copies: only when both succeed are the options changed, the transfers
// started and the records sent; otherwise nothing changes anywhere.

#include <array>
#include <cstdint>
#include <functional>

#include "corvane/util/UWideString.h"
#include "halvenmoor/shell/ZVGameOptions.h"

class ZVMessage;

struct ZVLobbyLoadServices {
    // Finds and reads the file's header: 0, 10019 (not found) or 10036 (not
    // readable, or its last four bytes differ from the recorded value).
    std::function<long(const UWideString& folder, const UWideString& file, ZVGameOptions& fileOptions,
                       uint32_t& playerCount)>
        loadFile;
    // Whether the file's players fit the lobby's (the names that do not).
    std::function<bool(const ZVGameOptions& fileOptions, const ZVGameOptions& lobby, uint32_t playerCount,
                       std::vector<UWideString>& names)>
        matchPlayers;
    // The file transfers to a lobby slot's machine: abort one, start one
    // (its handle).
    std::function<void(uint32_t handle)> abortTransfer;
    std::function<uint32_t(uint32_t slot)> startTransfer;
    // Guaranteed delivery to every machine.
    std::function<void(const ZVMessage&)> sendGuaranteed;
};
ZVLobbyLoadServices& ZVGetLobbyLoadServices();

// The file's options taken over into the lobby's.
void ZVLobbyApplyLoadedOptions(const ZVGameOptions& file, ZVGameOptions& lobby);
// Assigns the file's players to the lobby's slots (game type 2 a saved
// game, 1 a scenario): 0, or 9 when a human of the lobby found no place (the
// slots are then not to be used).
long ZVLobbyAssignLoadedPlayers(const ZVGameOptions& file, uint32_t filePlayerCount, int32_t gameType,
                                std::array<ZVPlayerOptions, kzvMaxPlayers>& slots);
// Loads the file of the list's selected line (folder, extension, the new
// game type): 0 when taken over, else the refusal (shown to the user).
long ZVLobbyLoadFile(const UWideString& folder, const UWideString& extension, const UWideString& line,
                     int32_t gameType);
