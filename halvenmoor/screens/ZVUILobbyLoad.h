#pragma once
// Loading a saved game or a scenario into a network lobby: the chosen file
// is matched against the lobby, its options and players replace the
// lobby's, and it is sent to every human client. Matching and assigning work
// on copies: only when both succeed are the options changed, the transfers
// started and the records sent; otherwise nothing changes anywhere.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/ui/UIEvent.h"

#include "corvane/util/UWideString.h"
#include "halvenmoor/tables/ZVGameOptions.h"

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
// slots are then not to be used; unplaced gets those humans' names).
long ZVLobbyAssignLoadedPlayers(const ZVGameOptions& file, uint32_t filePlayerCount, int32_t gameType,
                                std::array<ZVPlayerOptions, kzvMaxPlayers>& slots,
                                std::vector<UWideString>* unplaced = nullptr);
// Loads the file of the list's selected line (folder, extension, the new
// game type): 0 when taken over, else the refusal (shown to the user; a
// missing line shows nothing). A refused file changes nothing.
long ZVLobbyLoadFile(const UWideString& folder, const UWideString& extension, const UWideString& line,
                     int32_t gameType);

// The lobby's game-type list (entries new game, saved game, scenario): a
// saved game or a scenario opens the load form over the lobby, nothing is
// sent until a file is taken over; a new game in place of a loaded one is
// sent to every machine at once.
class ZVUIELEGameType : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The load form (form 4) opened from the lobby: its list shows the saved
// games (game type 2) or the scenarios (1), the last one loaded selected,
// and its buttons load or cancel. Cancel puts back the game type the lobby
// had before the form opened.
class ZVUIELEOpenLoadGame : public UIEvent {
public:
    ZVUIELEOpenLoadGame(int32_t gameType, int32_t typeBefore) : mGameType(gameType), mTypeBefore(typeBefore) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    int32_t mGameType;
    int32_t mTypeBefore;
};
class ZVUIELEOpenLoadSavedGame : public ZVUIELEOpenLoadGame {
public:
    explicit ZVUIELEOpenLoadSavedGame(int32_t typeBefore) : ZVUIELEOpenLoadGame(2, typeBefore) {}
};
class ZVUIELEOpenLoadScenarioGame : public ZVUIELEOpenLoadGame {
public:
    explicit ZVUIELEOpenLoadScenarioGame(int32_t typeBefore) : ZVUIELEOpenLoadGame(1, typeBefore) {}
};

// The load form's OK and double click: the selected file is loaded into the
// lobby; once it is taken over the form closes and the lobby is drawn again.
class ZVUIELELoadGame : public UIEvent {
public:
    explicit ZVUIELELoadGame(int32_t gameType) : mGameType(gameType) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    int32_t mGameType;
};
class ZVUIELELoadSavedGame : public ZVUIELELoadGame {
public:
    ZVUIELELoadSavedGame() : ZVUIELELoadGame(2) {}
};
class ZVUIELELoadScenarioGame : public ZVUIELELoadGame {
public:
    ZVUIELELoadScenarioGame() : ZVUIELELoadGame(1) {}
};

// The load form's Cancel: the form closes, the game type kept goes back.
class ZVUIELECancelLoad : public UIEvent {
public:
    explicit ZVUIELECancelLoad(int32_t typeBefore) : mTypeBefore(typeBefore) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    int32_t mTypeBefore;
};

// The load form's title for scenarios, and for saved games.
inline constexpr long kzvLobbyLoadScenarioTitle = 7082;
inline constexpr long kzvLobbyLoadSavedGameTitle = 47082;
