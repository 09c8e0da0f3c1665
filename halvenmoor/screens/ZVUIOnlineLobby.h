#pragma once
// The chat lobby (form 50): one group room's chat, its players or the
// player's buddies, the pop-up menu on them, the room's listed games with
// their six sort buttons and tool-tips, and the ways to host, join, change
// rooms and open the ladder page. The online object is reached under its
// lock for each access alone, after the UI manager's.

#include "corvane/graphics/GEColor.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"

#include <cstdint>
#include <string>

class UILBString;
struct ZVGameSpyListedGame;

inline constexpr unsigned long kzvFormOnlineLobby = 50;

// Controls of the chat lobby.
inline constexpr unsigned long kzvLobbyJoinButton = 0;
inline constexpr unsigned long kzvLobbyHostButton = 1;
inline constexpr unsigned long kzvLobbyLadderButton = 2;
inline constexpr unsigned long kzvLobbyRoomsMode = 4;
inline constexpr unsigned long kzvLobbyBuddiesMode = 5;
inline constexpr unsigned long kzvLobbyCancelButton = 6;
inline constexpr unsigned long kzvLobbyRoomChooser = 7;
inline constexpr unsigned long kzvLobbyChatBox = 8;
inline constexpr unsigned long kzvLobbyPlayerList = 9;
inline constexpr unsigned long kzvLobbyChatLine = 10;
inline constexpr unsigned long kzvLobbyPlayerMenu = 11;
inline constexpr unsigned long kzvLobbyGameList = 12;
inline constexpr unsigned long kzvLobbyFirstSortButton = 14;  // to 19

// The text colour of a chosen mode button and of the other one.
extern const GEColor kzvOnlineChosenColour;
extern const GEColor kzvOnlineOtherColour;
// Sets a button's text colour on every line of its text and for texts set
// later.
void ZVSetButtonTextColour(UIForm* form, unsigned long index, const GEColor& colour);

// What a chat line typed in the lobby asks for.
struct ZVLobbyChatCommand {
    enum Kind { kNothing, kSay, kWhisper, kBuddyMessage };
    Kind kind = kNothing;
    std::string nick;      // kWhisper
    uint32_t profile = 0;  // kBuddyMessage
    std::string text;
};
// "/r text" replies to the reply target (a buddy's profile first, else a
// nick; with neither the whole line is said), "/w nick text" whispers,
// anything else is said in the room. A "/w" line without a nick and a
// blank after it asks for nothing.
ZVLobbyChatCommand ZVParseLobbyChat(const std::string& line, const std::string& replyNick, uint32_t replyProfile);
// The chat line (control index of the form) read as above and sent, the
// room's lines to the room of that kind; the line is emptied after.
void ZVSendOnlineChatLine(UIForm* form, unsigned long index, int roomKind);
// A chat line (control index of the form) that reads "/r " or "/R " takes
// the reply target, as the line's shortcut.
void ZVTakeOnlineReplyShortcut(UIForm* form, unsigned long index);

// A "/r " line typed in a game's lobby or chat box goes privately to the
// player to reply to (a buddy's profile first, else a nick; with no one
// to reply to the last private sender is taken). False when the line is
// not one or no one can be answered; message is the text sent.
bool ZVSendOnlineReply(const std::string& line, std::string* message);
// This player's name at the online service, drawn literally (empty when
// offline).
UWideString ZVOnlineSelfName();
// "/i" (the whole line): online private messages shown during a game or
// not, the change told as a system line. False for any other line.
bool ZVToggleOnlineBuddyChat(const std::string& line);

// A listed game's line of the game list, in six columns: a lock for a
// password and the name (literally), the players of the limit, the ping in
// its colour ("..." for none), the epoch's and the game type's marks, the
// map's name.
UWideString ZVOnlineGameLine(const ZVGameSpyListedGame& game);

// The lines of a player list: the room's members (kind 1 the group room,
// 0 the title room), or the buddies with their states. Names are drawn
// literally.
void ZVFillOnlinePlayerList(UILBString* list, bool buddies, int roomKind);
// The chat lobby's lists drawn again from the online object (nothing when
// it is not shown).
void ZVRefreshLobbyGames();
void ZVRefreshLobbyPlayers();
// The text of a sort button: its caption, with the arrow of the order when
// it is the sorted column.
UWideString ZVLobbySortButtonText(int column, bool sorted, bool ascending);
// The sort column of a sort button (by its index 14 to 19).
int ZVLobbySortColumnOfButton(unsigned long index);

class ZVUIEGSCLSEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSCLSEActivate : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSCLSEClose : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSCLSESendChat : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The reply target is fixed as "/r " is typed.
class ZVUIEGSCLSECheckForChatShortcut : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSCLSEShowMode : public UIEvent {
public:
    explicit ZVUIEGSCLSEShowMode(bool buddies) : mBuddies(buddies) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    bool mBuddies;
};
class ZVUIEGSCLSEHostGame : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSCLSEJoinGame : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSCLSEJumpToChannelEvent : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSCLSEShowLadder : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSCLSESort : public UIEvent {
public:
    explicit ZVUIEGSCLSESort(unsigned long button) : mButton(button) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    unsigned long mButton;
};
// The pop-up menu's choice; it carries the name of the player line the
// menu was opened on (empty: none).
class ZVUIEGSCLSEBuddyListEvent : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    const UWideString& GetName() const { return mName; }
    void SetName(const UWideString& name) { mName = name; }
    // The menu shows the buddy lines (else the room's).
    bool mBuddyMenu = false;

private:
    UWideString mName;
};
class ZVUIEGSCLSEBuddyListOpenEvent : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSCLSESendMessageOnDoubleClick : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSCLSEMouseMove : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The player named by the lobby's menu (empty: none).
UWideString ZVLobbyMenuName();
