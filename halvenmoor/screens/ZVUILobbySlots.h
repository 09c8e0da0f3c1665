#pragma once
// The lobby's player rows: who may change a row's type, team, colour and
// civilisation, what the type list offers, and the row events that send the
// changes to every machine.

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"

class UIForm;
class ZVGameOptions;
class ZVPlayerOptions;

// Row controls of slot i: type list, team list, colour button, civilisation list.
inline constexpr unsigned long kzvLobbyFirstTypeList = 30;
inline constexpr unsigned long kzvLobbyFirstTeamList = 62;
inline constexpr unsigned long kzvLobbyFirstColour = 78;
inline constexpr unsigned long kzvLobbyFirstCivilisationList = 126;
inline constexpr uint32_t kzvLobbyColours = 8;
// The last starting epoch whose civilisations a row chooses from.
inline constexpr int32_t kzvLobbyLastCivilizationEpoch = 9;

// The type list's mode for a row (1 to 6).
struct ZVLobbyRowFacts {
    bool mHost = false;
    bool mNetwork = true;
    int32_t mGameType = 0;
    bool mOwnRow = false;
    uint32_t mSlotType = 3;
    bool mComputerOnly = false;
};
uint32_t ZVLobbyTypeListMode(const ZVLobbyRowFacts& row);
// The entries of a mode, as string ids (0 stands for the player's name).
std::vector<long> ZVLobbyTypeEntries(uint32_t mode);
// A ping as the row shows it: whole milliseconds in steps of 25, coloured.
std::string ZVLobbyPingText(float ping);
// The next or previous of the eight colours.
uint32_t ZVLobbyNextColour(uint32_t colour, bool forward);

// The type list of a row (host: any other row; own row: player or observer).
class ZVUIELEChangePlayerType : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIELEChangeTeam : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The colour button: left click the next colour, right click the previous.
class ZVUIELEChangeColor : public UIEvent {
public:
    ZVUIELEChangeColor(bool forward, uint32_t colour) : mForward(forward), mColour(colour) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    uint32_t GetColour() const { return mColour; }
    void SetColour(uint32_t colour) { mColour = colour; }

private:
    bool mForward;
    uint32_t mColour;
};

// The civilisation list of a row: the chosen entry's civilisation shows in
// the row's label, is sent to every machine and set in the record at once.
class ZVUIELEChooseCivilization : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// Binds the events of the rows this machine may change: its own row's type,
// team, colour and civilisation, and on the host every other row's type and
// the options panel.
void ZVLobbyApplyRoles(UIForm* form, bool host);

// Row labels of slot i.
inline constexpr unsigned long kzvLobbyFirstTypeLabel = 46;
inline constexpr unsigned long kzvLobbyFirstTeamLabel = 94;
inline constexpr unsigned long kzvLobbyFirstSwatch = 110;
inline constexpr unsigned long kzvLobbyFirstCivilisationLabel = 142;
inline constexpr unsigned long kzvLobbyFirstPing = 158;
inline constexpr unsigned long kzvLobbyShownRows = 8;
// What a refresh redraws: 0 type, 1 ping, 2 colour, 3 team, 7 civilisation,
// 8 the online number, 10 everything.
inline constexpr uint32_t kzvLobbyRefreshNumber = 8;
inline constexpr uint32_t kzvLobbyRefreshAll = 10;
inline constexpr unsigned long kzvLobbyFirstNumber = 233;
// The colour button's right click released.
inline constexpr unsigned long kzvTriggerRightReleased = 1014;

// How a row shows its team, colour, online number and civilisation: the
// label (or swatch), the editable control with its event, or nothing.
inline constexpr uint32_t kzvLobbyRowLabel = 0;
inline constexpr uint32_t kzvLobbyRowEditable = 1;
inline constexpr uint32_t kzvLobbyRowNothing = 2;
struct ZVLobbyRowModes {
    uint32_t mTeam = kzvLobbyRowNothing;
    uint32_t mColour = kzvLobbyRowNothing;
    uint32_t mNumber = kzvLobbyRowNothing;
    uint32_t mCivilization = kzvLobbyRowNothing;
    bool operator==(const ZVLobbyRowModes&) const = default;
};
// What this machine may change on a row (the caller holds the options' read
// lock): players' rows of a new game, the own row, and on the host the
// computers' (their colour excepted); no team or colour during the countdown,
// no civilisation from starting epoch 10; observers, open and closed slots
// show none of it.
ZVLobbyRowModes ZVLobbyRowModesOf(uint32_t slot);
// Shows a row's controls by their modes (rows 8 to 15 never show).
void ZVLobbyShowSlotControls(UIForm* form, uint32_t slot, const ZVLobbyRowModes& modes);
// Forgets the type lists' modes (the lobby opening): every list is refilled.
void ZVLobbyResetRowModes();

// The type label's text of a slot record and its colour (observers green).
UWideString ZVLobbyTypeLabel(const ZVPlayerOptions& record, int32_t gameType, bool hostFrozen);
// The team label's text.
UWideString ZVLobbyTeamLabel(uint32_t team);
// Redraws one row (the caller holds the options' read lock); rows 8 to 15
// stay hidden.
void ZVLobbyRefreshSlot(UIForm* form, uint32_t slot, uint32_t kind);
// A row's civilisation (the caller holds the options' read lock): from
// starting epoch 10 the label shows civilisation record 0's name and no
// list; otherwise the list holds the epoch's civilisations with the slot's
// selected (no event fired), or entry 0 and string 31717 when the slot's is
// not among them.
void ZVLobbyShowCivilization(UIForm* form, uint32_t slot);
// Every row, under the options' read lock (message 1078 redraws one).
void ZVLobbyRefreshRows(UIForm* form);
// The warning that the machine has too little memory for the game: shown
// in a network game on a machine of less than this much memory when at
// least three slots are played (by the computer or a human player); every
// row refresh decides it again.
inline constexpr unsigned long kzvLobbyLowMemoryWarning = 275;
inline constexpr uint64_t kzvLobbyLowMemoryBytes = 241591904;
bool ZVLobbyWarnsOfLowMemory(const ZVGameOptions& options, uint64_t physicalMemory);
void ZVLobbyShowLowMemoryWarning(UIForm* form);
