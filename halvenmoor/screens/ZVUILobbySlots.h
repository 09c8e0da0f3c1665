#pragma once
// The lobby's player rows: who may change a row's type, team, colour and
// civilisation, what the type list offers, and the row events that send the
// changes to every machine.

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"

// Row controls of slot i: type list, team list, colour button, civilisation list.
inline constexpr unsigned long kzvLobbyFirstTypeList = 30;
inline constexpr unsigned long kzvLobbyFirstTeamList = 62;
inline constexpr unsigned long kzvLobbyFirstColour = 78;
inline constexpr unsigned long kzvLobbyFirstCivilisationList = 126;
inline constexpr uint32_t kzvLobbyColours = 8;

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

// Binds the events of the rows this machine may change: its own row's type,
// team, colour and civilisation, and on the host every other row's type and
// the options panel.
void ZVLobbyApplyRoles(UIForm* form, bool host);
