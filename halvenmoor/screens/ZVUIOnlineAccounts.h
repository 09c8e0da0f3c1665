#pragma once
// The online account forms: create an account (66), edit it (67: its
// nicknames, the buddy-chat choice), change the password (65), delete a
// nickname (68), add one (69) and update the public profile (72). The
// forms check what was typed; the online object does the rest, reached
// under its lock for each access alone.

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"

#include <ctime>
#include <string>

namespace platform::online {
struct ProfileInfo;
}

inline constexpr unsigned long kzvFormOnlineChangePassword = 65;
inline constexpr unsigned long kzvFormOnlineCreateAccount = 66;
inline constexpr unsigned long kzvFormOnlineEditAccount = 67;
inline constexpr unsigned long kzvFormOnlineDeleteNickname = 68;
inline constexpr unsigned long kzvFormOnlineAddNickname = 69;
inline constexpr unsigned long kzvFormOnlineUpdateAccount = 72;

// Change password.
inline constexpr unsigned long kzvPasswordCurrent = 0;
inline constexpr unsigned long kzvPasswordNew = 2;
inline constexpr unsigned long kzvPasswordConfirm = 4;
inline constexpr unsigned long kzvPasswordOk = 6;
inline constexpr unsigned long kzvPasswordCancel = 7;
// Create account.
inline constexpr unsigned long kzvAccountEmail = 7;
inline constexpr unsigned long kzvAccountPassword = 8;
inline constexpr unsigned long kzvAccountConfirm = 9;
inline constexpr unsigned long kzvAccountNick = 10;
inline constexpr unsigned long kzvAccountOk = 18;
inline constexpr unsigned long kzvAccountCancel = 19;
inline constexpr unsigned long kzvAccountAgreement = 24;
// The profile controls of forms 66 and 72.
inline constexpr unsigned long kzvProfileFirst = 11;
inline constexpr unsigned long kzvProfileLast = 12;
inline constexpr unsigned long kzvProfileMonth = 13;
inline constexpr unsigned long kzvProfileDay = 14;
inline constexpr unsigned long kzvProfileYear = 15;
inline constexpr unsigned long kzvProfileSex = 16;
inline constexpr unsigned long kzvProfileZip = 17;
inline constexpr unsigned long kzvProfileUpdate = 18;
inline constexpr unsigned long kzvProfileCancel = 19;
// Edit account.
inline constexpr unsigned long kzvEditUpdateAccount = 0;
inline constexpr unsigned long kzvEditChangePassword = 1;
inline constexpr unsigned long kzvEditNicknames = 2;
inline constexpr unsigned long kzvEditAddNickname = 3;
inline constexpr unsigned long kzvEditDeleteNickname = 4;
inline constexpr unsigned long kzvEditBuddyChat = 5;
inline constexpr unsigned long kzvEditOk = 8;
// Delete nickname.
inline constexpr unsigned long kzvDeleteNickYes = 0;
inline constexpr unsigned long kzvDeleteNickNo = 1;
inline constexpr unsigned long kzvDeleteNickText = 4;
// Add nickname.
inline constexpr unsigned long kzvAddNickBox = 0;
inline constexpr unsigned long kzvAddNickOk = 1;
inline constexpr unsigned long kzvAddNickCancel = 2;

// The e-mail scan: a letter or digit (ASCII, or any character beyond
// ASCII), later an at sign, later a letter or digit, later a full stop.
bool ZVEmailLooksValid(const std::string& email);
// Days the day box offers for a month position (0 none, 1 January) and a
// year position (0 none, p the year 1899 + p); leap years count only when
// asked (the update form).
int ZVDaysInMonth(unsigned long monthPosition, unsigned long yearPosition, bool leapYears);
// Whether a chosen birthday (positions; any 0: not checked) is more than
// 4748.25 days before a date.
bool ZVOldEnoughOn(unsigned long day, unsigned long month, unsigned long year, const std::tm& today);
// The date the age check reads: the local date, or the one a test set
// (a null pointer goes back to the clock).
void ZVSetAccountDateForTesting(const std::tm* today);
// A form's profile controls as the service's fields.
platform::online::ProfileInfo ZVProfileFromForm(UIForm* form);
// Fills a form's profile controls (the combo boxes' lines, position 0).
void ZVFillProfileControls(UIForm* form);
// The update form's controls from the player's own profile.
void ZVShowOwnProfile();
// The edit-account form's nickname list drawn again.
void ZVRefreshNicknames();

class ZVUIEGSGAAEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGAAEChangeMonth : public UIEvent {
public:
    explicit ZVUIEGSGAAEChangeMonth(bool leapYears) : mLeapYears(leapYears) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    bool mLeapYears;
};
class ZVUIEGSGAAEOk : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGEAEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGEAEPush : public UIEvent {
public:
    explicit ZVUIEGSGEAEPush(unsigned long formId) : mFormId(formId) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    unsigned long mFormId;
};
class ZVUIEGSGEAEDeleteNickname : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGEAEBuddyMessage : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGEANAEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGEANAEOk : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGEANDEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGEANDEYes : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGMPPEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGMPPETab : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGMPPEOk : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGUAEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSGUAEUpdate : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
