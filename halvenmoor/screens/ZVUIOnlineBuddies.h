#pragma once
// The small online forms around the buddy list: send a message (54), a
// buddy's details (55), find a player (56), answer a buddy request (57, a
// form of its own for each request) and the players who list this one as
// a buddy (73). The online object is reached under its lock for each
// access alone.

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"

#include <cstdint>
#include <string>

namespace platform::online {
struct ProfileInfo;
}

inline constexpr unsigned long kzvFormOnlineSendMessage = 54;
inline constexpr unsigned long kzvFormOnlineUserInfo = 55;
inline constexpr unsigned long kzvFormOnlineFindUser = 56;
inline constexpr unsigned long kzvFormOnlineBuddyRequest = 57;
inline constexpr unsigned long kzvFormOnlineReverseBuddies = 73;

// Send message.
inline constexpr unsigned long kzvSendMessageText = 0;
inline constexpr unsigned long kzvSendMessageSend = 1;
inline constexpr unsigned long kzvSendMessageCancel = 2;
inline constexpr unsigned long kzvSendMessageTitle = 3;
// User info: Cancel, then the ten lines 1 to 10.
inline constexpr unsigned long kzvUserInfoCancel = 0;
// Find user.
inline constexpr unsigned long kzvFindUserClose = 0;
inline constexpr unsigned long kzvFindUserNick = 6;
inline constexpr unsigned long kzvFindUserFirst = 7;
inline constexpr unsigned long kzvFindUserLast = 8;
inline constexpr unsigned long kzvFindUserEmail = 9;
inline constexpr unsigned long kzvFindUserNumber = 10;
inline constexpr unsigned long kzvFindUserResults = 11;
inline constexpr unsigned long kzvFindUserSearch = 12;
inline constexpr unsigned long kzvFindUserAdd = 14;
// Buddy request.
inline constexpr unsigned long kzvBuddyRequestAuthorize = 0;
inline constexpr unsigned long kzvBuddyRequestDeny = 1;
inline constexpr unsigned long kzvBuddyRequestText = 2;
// Reverse buddies.
inline constexpr unsigned long kzvReverseBuddyList = 0;
inline constexpr unsigned long kzvReverseBuddyRemove = 1;
inline constexpr unsigned long kzvReverseBuddyOk = 2;

// The longest message the send form keeps, in characters.
inline constexpr unsigned long kzvMaxMessageCharacters = 255;

// The ten value texts of the user-info form for a buddy's details (the
// not-available text where a value is hidden or not given; lines 2 and 5
// empty). known: the name is among the buddies.
void ZVUserInfoValues(const platform::online::ProfileInfo& info, bool known, UWideString (&values)[10]);
// The text the send form keeps while another form covers it.
const UWideString& ZVUnsentMessage();
// A buddy request's prompt: a new form 57 pushed on top.
void ZVShowBuddyRequest(uint32_t profile, const std::string& nick, const std::string& reason);
// The find-user form's result lines and the reverse-buddy form's lines
// drawn again (nothing when not shown).
void ZVRefreshFindUserResults();
void ZVRefreshReverseBuddies();

class ZVUIEGSSMPSEOpen : public UIEvent {
public:
    explicit ZVUIEGSSMPSEOpen(const UWideString& name) : mName(name) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    UWideString mName;
};
class ZVUIEGSSMPSEActivate : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSSMPSEDeactivate : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSSMPSEType : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSSMPSESend : public UIEvent {
public:
    explicit ZVUIEGSSMPSESend(const UWideString& name) : mName(name) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    UWideString mName;
};
class ZVUIEGSSMPSECancel : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSUIPSEOpen : public UIEvent {
public:
    explicit ZVUIEGSUIPSEOpen(const UWideString& name) : mName(name) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    UWideString mName;
};
class ZVUIEGSFUPSEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSFUPSESearch : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSFUPSEAdd : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGWBSEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGWBSERemoveBuddy : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The buddy request's prompt: it holds the requester.
class ZVUIEGSABPSEOpen : public UIEvent {
public:
    ZVUIEGSABPSEOpen(uint32_t profile, const std::string& nick, const std::string& reason)
        : mProfile(profile), mNick(nick), mReason(reason)
    {
    }
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    uint32_t GetProfile() const { return mProfile; }

private:
    uint32_t mProfile;
    std::string mNick, mReason;
};
class ZVUIEGSABPSEAnswer : public UIEvent {
public:
    ZVUIEGSABPSEAnswer(uint32_t profile, bool authorize) : mProfile(profile), mAuthorize(authorize) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    uint32_t mProfile;
    bool mAuthorize;
};
