#pragma once
// The way into the online service: the log-on form (48: the account's
// e-mail address and password), the nickname form (52: one of the
// account's nicknames) and the online message form (61, one for each
// message). The online object is reached only under its lock, held for
// each access alone (never across a push, a pop or a message box), after
// the UI manager's.

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"

#include <string>

// Form ids.
inline constexpr unsigned long kzvFormOnlineLogon = 48;
inline constexpr unsigned long kzvFormOnlineWelcome = 49;
inline constexpr unsigned long kzvFormOnlineNickname = 52;
inline constexpr unsigned long kzvFormOnlineMessage = 61;

// Controls of the log-on form.
inline constexpr unsigned long kzvLogonAccountBox = 0;
inline constexpr unsigned long kzvLogonPasswordBox = 1;
inline constexpr unsigned long kzvLogonRememberCheck = 2;
inline constexpr unsigned long kzvLogonButton = 3;
inline constexpr unsigned long kzvLogonCancelButton = 4;
inline constexpr unsigned long kzvLogonCreateAccountButton = 6;
// Controls of the nickname form.
inline constexpr unsigned long kzvNicknameList = 1;
inline constexpr unsigned long kzvNicknameChooseButton = 2;
inline constexpr unsigned long kzvNicknameCancelButton = 3;
// Controls of the welcome form.
inline constexpr unsigned long kzvWelcomeRoomList = 0;
inline constexpr unsigned long kzvWelcomeChatLine = 1;
inline constexpr unsigned long kzvWelcomeJoinButton = 2;
inline constexpr unsigned long kzvWelcomeRoomsMode = 3;
inline constexpr unsigned long kzvWelcomeBuddiesMode = 4;
inline constexpr unsigned long kzvWelcomeAutomatchButton = 5;
inline constexpr unsigned long kzvWelcomeChatBox = 6;
inline constexpr unsigned long kzvWelcomePlayerList = 7;
inline constexpr unsigned long kzvWelcomeEditAccount = 11;
inline constexpr unsigned long kzvWelcomeCancelButton = 12;
// Controls of the online message form.
inline constexpr unsigned long kzvOnlineMessageClose = 0;
inline constexpr unsigned long kzvOnlineMessageText = 1;

// The log-on form.
class ZVUIEGSLSEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSLSEActivate : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSLSELogon : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSLSECancel : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSLSECreateAccount : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// An account box tabbed to: the caret at the end of its first line, all
// its text selected.
class ZVUIEGSLSETabbedTo : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The nickname form.
class ZVUIEGSNSEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSNSEActivate : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSNSEChooseNick : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The welcome form.
class ZVUIEGSWSEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Leaves the online screens when the chat connection is gone.
class ZVUIEGSWSEActivate : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Enters the selected group room (nothing while Join is hidden or no line
// is selected).
class ZVUIEGSWSEJoin : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSWSESendChat : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The room and buddy modes of the player list.
class ZVUIEGSWSEShowMode : public UIEvent {
public:
    explicit ZVUIEGSWSEShowMode(bool buddies) : mBuddies(buddies) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    bool mBuddies;
};
// Pushes the edit-account form.
class ZVUIEGSWSEEditAccount : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Back to the nickname form, offline.
class ZVUIEGSWSECancel : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The close event every online form shares: the top form goes.
class ZVUIEGSOnlineClose : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The online message form: its text is shown literally.
class ZVUIEGSGIPSEOpen : public UIEvent {
public:
    explicit ZVUIEGSGIPSEOpen(const UWideString& text) : mText(text) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    const UWideString& GetText() const { return mText; }

private:
    UWideString mText;
};

// The welcome form shows the group rooms the online object listed (their
// names literally), the first selected and Join shown.
void ZVFillWelcomeRooms(UIForm* welcome);
// The welcome form's player list: the title room's members or the buddies.
void ZVFillWelcomePlayers(UIForm* welcome);
// A room's line on the visible welcome form's chat box: the nick in yellow,
// then the text, both shown literally.
void ZVShowWelcomeChatLine(const std::string& nick, const std::string& text);
// A private line there: from a nick (its text in red), or this player's own
// (no nick: the welcome form shows it without a prefix, the others after
// the private-to mark).
void ZVShowWelcomePrivateLine(const std::string& nick, const std::string& text);
// A buddy's message there with the date it was sent: the nick in white,
// " [date]: ", then the text in red, all shown literally.
void ZVShowWelcomeDatedLine(const std::string& nick, const std::string& date, const std::string& text);

// An account text is usable when it holds a character that is neither a
// blank nor a tab.
bool ZVOnlineAccountUsable(const UWideString& account);
// Shows a message in a new online message form, pushed on top; nothing when
// an online message form is already the current form.
void ZVShowOnlineMessage(const UWideString& text);
// The text of a string id with its "%s" filled by argument, shown
// literally.
UWideString ZVOnlineMessageText(uint32_t textId, const std::string& argument);
