#pragma once
// The staging form (53): the room of a joined online game while its game
// lobby is not open over it. It shows the game's name, the room's people
// with their ready marks (names drawn literally, each line standing for
// the member record at its index), the room's chat and a chat line whose
// lines go to the room ("/w" and "/r" as in the chat lobby), and the
// player menu of the chat lobby on its member list. Leave quits the room
// and goes back to the chat lobby.

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"

#include <string>
#include <vector>

class UIForm;

inline constexpr unsigned long kzvFormOnlineStaging = 53;

inline constexpr unsigned long kzvStagingLeaveButton = 0;
inline constexpr unsigned long kzvStagingTitle = 1;
inline constexpr unsigned long kzvStagingChatLine = 7;
inline constexpr unsigned long kzvStagingChatBox = 8;
inline constexpr unsigned long kzvStagingMemberList = 9;
inline constexpr unsigned long kzvStagingMemberMenu = 10;

// The member list's lines: a ready or not-ready mark, then the nick
// literally; empty unless the members listed are the staging room's.
std::vector<UWideString> ZVStagingMemberLines();
// The staging form's member list drawn again (nothing when not shown).
void ZVRefreshStagingMembers();
// Pushes the staging form with its open event (the interface thread).
void ZVOpenStagingForm();

class ZVUIEGSSRSEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSSRSESendChat : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSSRSECheckForChatShortcut : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSSRSELeave : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
