/*
 * Runs the forms that create an online account and edit one: its nicknames, password and profile.
 * An Open handler binds the buttons and keys and prepares the controls; the OK handlers read the
 * controls, check them and pass the values to the online service inside ZVWithOnline. In the
 * profile's lists position 0 means nothing chosen, and other positions are converted to and from
 * real values. The nickname list is always rebuilt from the service, and a selection is turned
 * back into text by its position in a freshly built copy, so both must keep the same order.
 */
#include "halvenmoor/screens/ZVUIOnlineAccounts.h"

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIOnlineSignIn.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

namespace {

constexpr unsigned long kEscapeKey = 1;
// 0x7FFF is 32767, the same value as the main screen's kzvNoModifier; it fills the modifier places
// of a key used alone.
constexpr unsigned long kNoKey = 0x7FFF;
// The month names are twelve consecutive ids, 34621 to 34632, just before the text for male.
constexpr long kTextFirstMonth = 34621, kTextMale = 34633, kTextFemale = 34634;
constexpr long kTextEmailEmpty = 34598, kTextEmailMalformed = 34599, kTextPasswordEmpty = 34608,
               kTextConfirmDiffers = 34649, kTextNickEmpty = 34609, kTextAgreement = 34652, kTextTooYoung = 34654;
constexpr long kTextNickInUse = 34640, kTextLastNick = 34614, kTextDeletingNickInUse = 34639;
constexpr long kTextNewNickEmpty = 34606, kTextNewNickListed = 34607, kTextNewNickBackslash = 34650;
constexpr long kTextWrongPassword = 34645, kTextNewPasswordEmpty = 34643, kTextNewPasswordDiffers = 34576;
constexpr int kFirstYear = 1899;  // year position p is 1899 + p
// Positions 1 to 104 cover the years 1900 to 2003.
constexpr unsigned long kYears = 104;
constexpr int32_t kMale = 0x500, kFemale = 0x501;
constexpr uint32_t kBirthdayHidden = 0x08;

// When set, replaces the system date in the age check of ZVUIEGSGAAEOk.
std::optional<std::tm> sTestDate;

// Falls back to the global manager both for a null form and for a form that has no manager yet.
UIManager* ManagerOf(UIForm* form) { return form != nullptr && form->GetManager() != nullptr ? form->GetManager() : gUIManager; }

void AddKey(UIForm* form, unsigned long key, UIEvent* event)
{
    form->AddHotKey(key, kNoKey, kNoKey, kNoKey, nullptr, nullptr, event, nullptr, 0, true);
}

// A missing box, or a control of another type, reads as empty text, so the checks treat it like a
// field left blank.
std::string BoxText(UIForm* form, unsigned long index)
{
    UWideString text;
    if (auto* box = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(index) : nullptr)) box->GetAllText(text);
    return static_cast<const char*>(text);
}

void SetBoxText(UIForm* form, unsigned long index, const std::string& text)
{
    if (auto* box = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(index) : nullptr)) box->SetText(UWideString(text.c_str()));
}

// A missing list or a failed selection query gives 0, the same as the dashes entry, so callers
// need no separate error case.
unsigned long Position(UIForm* form, unsigned long index)
{
    const auto* combo = dynamic_cast<UIComboBox*>(form != nullptr ? form->GetControl(index) : nullptr);
    unsigned long position = 0;
    if (combo == nullptr || combo->GetCurrentSelection(position) != 0) return 0;
    return position;
}

void Select(UIForm* form, unsigned long index, unsigned long position)
{
    if (auto* combo = dynamic_cast<UIComboBox*>(form != nullptr ? form->GetControl(index) : nullptr))
        combo->SetCurrentSelection(position);
}

void Message(long id) { ZVShowOnlineMessage(ZVScreenText(id)); }

// Rebuilds the day box for the chosen month (and year), the chosen day
// kept, lowered to the month's last.
void RebuildDays(UIForm* form, bool leapYears)
{
    auto* days = dynamic_cast<UIComboBox*>(form != nullptr ? form->GetControl(kzvProfileDay) : nullptr);
    if (days == nullptr) return;
    // Read before the entries are deleted, as the selection would be lost with them.
    const unsigned long chosen = Position(form, kzvProfileDay);
    const int count = ZVDaysInMonth(Position(form, kzvProfileMonth), Position(form, kzvProfileYear), leapYears);
    days->DeleteAllEntries();
    days->AppendLine(UWideString("--"));
    for (int d = 1; d <= count; ++d) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", d);
        days->AppendLine(UWideString(text));
    }
    // Entry 0 is the dashes, so a position is the day itself: with 31 chosen and the month changed
    // to position 4, count is 30 and day 30 is selected.
    days->SetCurrentSelection(std::min<unsigned long>(chosen, static_cast<unsigned long>(count)));
}

// The line of a nickname: the one in use marked.
std::vector<UWideString> NicknameLines()
{
    std::vector<UWideString> lines;
    // If the callback does not run, the lines stay empty and the list is shown empty.
    ZVWithOnline([&](ZVGameSpy* online) {
        for (const std::string& nick : online->Nicknames()) {
            UWideString line = UWideString(nick.c_str());
            // The marker becomes part of the line, so the line of the nickname in use is not the
            // bare nickname. ZVUIEGSGEAEDeleteNickname recognises it by this ending.
            if (nick == online->LogonNick()) line += ZVScreenText(kTextNickInUse);
            lines.push_back(line);
        }
    });
    return lines;
}

void FillNicknames(UIForm* form)
{
    auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvEditNicknames) : nullptr);
    // Accepts a null form, so callers can pass EditForm() unchecked.
    if (list == nullptr) return;
    const std::vector<UWideString> lines = NicknameLines();
    list->DeleteAllEntries();
    // Nicknames are the account's, drawn literally.
    for (const UWideString& line : lines) list->AppendLine(ZVLiteralText(line));
}

// The nickname list's lines as their texts (literal, not drawn).
std::vector<std::string> ListedNicknames()
{
    // Built from the service again instead of being read from the list, which holds the text
    // converted for drawing.
    std::vector<std::string> texts;
    for (const UWideString& line : NicknameLines()) texts.emplace_back(static_cast<const char*>(line));
    return texts;
}

UIForm* EditForm() { return ZVGetForm(kzvFormOnlineEditAccount); }

// Gives empty text when the form, the list or a selection is missing. It always looks at the edit
// form, so it also works from the confirmation form on top of it.
std::string SelectedNicknameLine()
{
    UIForm* edit = EditForm();
    const auto* list = dynamic_cast<UILBString*>(edit != nullptr ? edit->GetControl(kzvEditNicknames) : nullptr);
    unsigned long index = 0;
    if (list == nullptr || list->GetCurrentSelection(index) != 0) return {};
    const std::vector<std::string> texts = ListedNicknames();
    // The nicknames may have become fewer since the list was filled, so the position is checked
    // against the fresh copy.
    return index < texts.size() ? texts[index] : std::string();
}

// Lowers only A to Z; other bytes are kept, so accented letters that differ in case still count as
// different.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

void PushWith(UIForm* form, unsigned long id, UIEvent* open)
{
    UIForm* target = ZVGetForm(ManagerOf(form), id);
    if (target == nullptr) {
        // The event was created by the caller for this form; with no form to take it, its
        // reference is dropped here.
        open->Dereference();
        return;
    }
    ZVBindFormOpenEvent(target, open);
    ManagerOf(form)->Push(target, true);
}

} // namespace

bool ZVEmailLooksValid(const std::string& email)
{
    int stage = 0;
    for (size_t i = 0; i < email.size() && stage < 4; ++i) {
        const auto c = static_cast<unsigned char>(email[i]);
        // UTF-8 continuation bytes are 0x80 to 0xBF; skipping them makes a multi-byte character
        // count once, through its first byte, which passes as alphanumeric below.
        if ((c & 0xC0) == 0x80) continue;  // inside a character
        const bool alphanumeric = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        switch (stage) {
        case 0:
        case 2:
            if (alphanumeric) ++stage;
            break;
        case 1:
            if (c == '@') ++stage;
            break;
        case 3:
            if (c == '.') ++stage;
            break;
        default: break;
        }
    }
    return stage == 4;
}

// Takes list positions, not calendar values, for the year. Position 101 is 2000, a leap year as it
// divides by 400; position 1 is 1900, which is not. Month 0, none chosen, gives 31, so every day
// can be picked before the month.
int ZVDaysInMonth(unsigned long month, unsigned long year, bool leapYears)
{
    if (month == 2) {
        const int y = kFirstYear + int(year);
        const bool leap = leapYears && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0);
        return leap ? 29 : 28;
    }
    if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
    return 31;
}

bool ZVOldEnoughOn(unsigned long day, unsigned long month, unsigned long year, const std::tm& today)
{
    // An incomplete date passes: the birthday is optional, and only a full one is checked.
    if (day == 0 || month == 0 || year == 0) return true;
    // Both years count from 1900: tm_year does so already, and position p is 1899 + p, hence the
    // minus 1. tm_mon starts at 0, so the month is lowered by 1 too. A month counts as 31 days,
    // which makes the age an approximation.
    const double age = (today.tm_year - (double(year) - 1)) * 365.25 + (today.tm_mon - (double(month) - 1)) * 31 +
                       (today.tm_mday - double(day));
    // The limit is 13 times 365.25 and must be exceeded. For 15 June 1990 (year position 91) the
    // sum is exactly 4748.25 on 15 June 2003, which is refused, and 4749.25 a day later, which
    // passes.
    return age > 4748.25;
}

void ZVSetAccountDateForTesting(const std::tm* today)
{
    // The date is copied, so the caller's may go away; null returns to the system clock.
    if (today != nullptr) sTestDate = *today;
    else sTestDate.reset();
}

platform::online::ProfileInfo ZVProfileFromForm(UIForm* form)
{
    platform::online::ProfileInfo info;
    info.first = BoxText(form, kzvProfileFirst);
    info.last = BoxText(form, kzvProfileLast);
    info.zip = BoxText(form, kzvProfileZip);
    const unsigned long sex = Position(form, kzvProfileSex);
    // The list holds the dashes, male and female in that order; the dashes give 0.
    info.sex = sex == 1 ? kMale : sex == 2 ? kFemale : 0;
    const unsigned long day = Position(form, kzvProfileDay), month = Position(form, kzvProfileMonth),
                        year = Position(form, kzvProfileYear);
    // The birthday is taken only when all three lists are set; year position 91 becomes 1990.
    // Otherwise the date fields are left as they were and the birthday is marked hidden.
    if (day != 0 && month != 0 && year != 0) {
        info.birthDay = int32_t(day);
        info.birthMonth = int32_t(month);
        info.birthYear = kFirstYear + int32_t(year);
        info.publicMask = 0;
    } else {
        info.publicMask = kBirthdayHidden;
    }
    return info;
}

void ZVFillProfileControls(UIForm* form)
{
    if (form == nullptr) return;
    if (auto* months = dynamic_cast<UIComboBox*>(form->GetControl(kzvProfileMonth))) {
        months->DeleteAllEntries();
        months->AppendLine(UWideString("-------"));
        for (long m = 0; m < 12; ++m) months->AppendLine(ZVScreenText(kTextFirstMonth + m));
        months->SetCurrentSelection(0);
    }
    if (auto* years = dynamic_cast<UIComboBox*>(form->GetControl(kzvProfileYear))) {
        years->DeleteAllEntries();
        years->AppendLine(UWideString("----"));
        for (unsigned long p = 1; p <= kYears; ++p) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", kFirstYear + int(p));
            years->AppendLine(UWideString(text));
        }
        years->SetCurrentSelection(0);
    }
    if (auto* sex = dynamic_cast<UIComboBox*>(form->GetControl(kzvProfileSex))) {
        sex->DeleteAllEntries();
        sex->AppendLine(UWideString("----"));
        sex->AppendLine(ZVScreenText(kTextMale));
        sex->AppendLine(ZVScreenText(kTextFemale));
        sex->SetCurrentSelection(0);
    }
    // RebuildDays keeps the chosen day, so it is cleared first; otherwise a day from an earlier
    // opening would come back.
    Select(form, kzvProfileDay, 0);
    RebuildDays(form, false);
    Select(form, kzvProfileDay, 0);
}

void ZVShowOwnProfile()
{
    UIForm* form = ZVGetForm(kzvFormOnlineUpdateAccount);
    // Nothing is written unless the update form is open on the stack.
    if (form == nullptr || gUIManager == nullptr || !gUIManager->IsFormOnStack(form)) return;
    platform::online::ProfileInfo info;
    {
        // The profile is copied out inside the callback, and the controls are filled after it has
        // returned.
        if (!ZVWithOnline([&](ZVGameSpy* online) { info = online->OwnProfile(); }))
            return;
    }
    SetBoxText(form, kzvProfileFirst, info.first);
    SetBoxText(form, kzvProfileLast, info.last);
    SetBoxText(form, kzvProfileZip, info.zip);
    Select(form, kzvProfileSex, info.sex == kMale ? 1 : info.sex == kFemale ? 2 : 0);
    const int year = info.birthYear - kFirstYear;
    // All three parts must be in range or none is shown: a year of 1899 or earlier, or after 2003,
    // resets day and month as well.
    const bool dated = info.birthMonth >= 1 && info.birthMonth <= 12 && year >= 1 && year <= int(kYears) &&
                       info.birthDay >= 1 && info.birthDay <= 31;
    Select(form, kzvProfileMonth, dated ? static_cast<unsigned long>(info.birthMonth) : 0);
    Select(form, kzvProfileYear, dated ? static_cast<unsigned long>(year) : 0);
    // Month and year are selected first, because the rebuild reads them to decide how many days
    // the list gets.
    RebuildDays(form, true);
    // A day beyond the month's end is lowered to its last, such as 31 in April to 30, since the
    // list has no such entry.
    Select(form, kzvProfileDay,
           dated ? std::min<unsigned long>(static_cast<unsigned long>(info.birthDay),
                                           static_cast<unsigned long>(ZVDaysInMonth(info.birthMonth, year, true)))
                 : 0);
}

void ZVRefreshNicknames() { FillNicknames(EditForm()); }

long ZVUIEGSGAAEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindControlTrigger(form, kzvAccountCancel, kzvTriggerReleased, new ZVUIEGSOnlineClose);
    AddKey(form, kEscapeKey, new ZVUIEGSOnlineClose);
    ZVBindControlTrigger(form, kzvAccountOk, kzvTriggerReleased, new ZVUIEGSGAAEOk);
    // Only the month is bound: with leap years off, the year does not change the number of days.
    ZVBindControlTrigger(form, kzvProfileMonth, kzvTriggerSelectionChanged, new ZVUIEGSGAAEChangeMonth(false));
    ZVFillProfileControls(form);
    return 0;
}

long ZVUIEGSGAAEChangeMonth::ProcessEvent(UIForm* form, UIEntity*)
{
    RebuildDays(form, mLeapYears);
    return 0;
}

long ZVUIEGSGAAEOk::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    const std::string email = BoxText(form, kzvAccountEmail), password = BoxText(form, kzvAccountPassword),
                      confirm = BoxText(form, kzvAccountConfirm), nick = BoxText(form, kzvAccountNick);
    // The checks run in a fixed order and the first failure shows its message and ends the
    // handler, so the player sees one message at a time and nothing is sent.
    if (email.empty()) return Message(kTextEmailEmpty), 0;
    if (!ZVEmailLooksValid(email)) return Message(kTextEmailMalformed), 0;
    if (password.empty()) return Message(kTextPasswordEmpty), 0;
    if (confirm != password) return Message(kTextConfirmDiffers), 0;
    if (nick.empty()) return Message(kTextNickEmpty), 0;
    const auto* agreement = dynamic_cast<UICheckBox*>(form->GetControl(kzvAccountAgreement));
    // A form without the agreement box is not refused.
    if (agreement != nullptr && !agreement->GetIsChecked()) return Message(kTextAgreement), 0;
    std::tm today{};
    if (sTestDate) {
        today = *sTestDate;
    } else {
        const std::time_t now = std::time(nullptr);
        localtime_r(&now, &today);
    }
    if (!ZVOldEnoughOn(Position(form, kzvProfileDay), Position(form, kzvProfileMonth), Position(form, kzvProfileYear), today))
        return Message(kTextTooYoung), 0;
    const platform::online::ProfileInfo profile = ZVProfileFromForm(form);
    // The form is not closed here, so the entered values stay in it after the request.
    ZVWithOnline([&](ZVGameSpy* online) { online->CreateAccount(email, password, nick, profile); });
    return 0;
}

long ZVUIEGSGEAEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindControlTrigger(form, kzvEditOk, kzvTriggerReleased, new ZVUIEGSOnlineClose);
    AddKey(form, kEscapeKey, new ZVUIEGSOnlineClose);
    // One event class serves the three buttons; the form id it carries decides which form and open
    // event follow.
    ZVBindControlTrigger(form, kzvEditUpdateAccount, kzvTriggerReleased, new ZVUIEGSGEAEPush(kzvFormOnlineUpdateAccount));
    ZVBindControlTrigger(form, kzvEditChangePassword, kzvTriggerReleased, new ZVUIEGSGEAEPush(kzvFormOnlineChangePassword));
    ZVBindControlTrigger(form, kzvEditAddNickname, kzvTriggerReleased, new ZVUIEGSGEAEPush(kzvFormOnlineAddNickname));
    ZVBindControlTrigger(form, kzvEditDeleteNickname, kzvTriggerReleased, new ZVUIEGSGEAEDeleteNickname);
    ZVBindControlTrigger(form, kzvEditBuddyChat, kzvTriggerReleased, new ZVUIEGSGEAEBuddyMessage);
    FillNicknames(form);
    // Set without firing the box's own event, which would write the value straight back into the
    // settings.
    if (auto* chat = dynamic_cast<UICheckBox*>(form->GetControl(kzvEditBuddyChat)))
        chat->SetCheckedWithoutEventTrigger(gRegistrySettings.mOnlineAllowBuddyChat);
    return 0;
}

long ZVUIEGSGEAEPush::ProcessEvent(UIForm* form, UIEntity*)
{
    // Each form needs its own open event, so a new form id also needs a case here; an unknown id
    // does nothing.
    switch (mFormId) {
    case kzvFormOnlineUpdateAccount: PushWith(form, mFormId, new ZVUIEGSGUAEOpen); break;
    case kzvFormOnlineChangePassword: PushWith(form, mFormId, new ZVUIEGSGMPPEOpen); break;
    case kzvFormOnlineAddNickname: PushWith(form, mFormId, new ZVUIEGSGEANAEOpen); break;
    default: break;
    }
    return 0;
}

long ZVUIEGSGEAEDeleteNickname::ProcessEvent(UIForm* form, UIEntity*)
{
    const auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvEditNicknames) : nullptr);
    if (list == nullptr) return 0;
    // An account keeps at least one nickname, so with a single line nothing can be deleted.
    if (list->GetLineCount() < 2) return Message(kTextLastNick), 0;
    const std::string line = SelectedNicknameLine();
    if (line.empty()) return 0;
    const std::string marker = static_cast<const char*>(ZVScreenText(kTextNickInUse));
    // The nickname in use is known by the marker at the end of its line, taken from the same
    // string that NicknameLines appends. The size test keeps the subtraction from going below
    // zero.
    if (line.size() > marker.size() && line.compare(line.size() - marker.size(), marker.size(), marker) == 0)
        return Message(kTextDeletingNickInUse), 0;
    // The nickname is not handed over: the confirmation form reads the edit form's selection
    // again, both for its text and on Yes.
    PushWith(form, kzvFormOnlineDeleteNickname, new ZVUIEGSGEANDEOpen);
    return 0;
}

long ZVUIEGSGEAEBuddyMessage::ProcessEvent(UIForm* form, UIEntity*)
{
    // Changes the setting in memory; it is not written out here.
    if (const auto* chat = dynamic_cast<UICheckBox*>(form != nullptr ? form->GetControl(kzvEditBuddyChat) : nullptr))
        gRegistrySettings.mOnlineAllowBuddyChat = chat->GetIsChecked();
    return 0;
}

long ZVUIEGSGEANAEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindControlTrigger(form, kzvAddNickCancel, kzvTriggerReleased, new ZVUIEGSOnlineClose);
    AddKey(form, kEscapeKey, new ZVUIEGSOnlineClose);
    ZVBindControlTrigger(form, kzvAddNickOk, kzvTriggerReleased, new ZVUIEGSGEANAEOk);
    // Enter in the box does the same as the OK button.
    ZVBindControlTrigger(form, kzvAddNickBox, kzvTriggerEnterKey, new ZVUIEGSGEANAEOk);
    if (auto* box = dynamic_cast<UIEditBox*>(form->GetControl(kzvAddNickBox))) {
        // The form is reused, so the name typed at an earlier opening is removed.
        box->DeleteText();
        form->SetTabStop(kzvAddNickBox);
    }
    return 0;
}

long ZVUIEGSGEANAEOk::ProcessEvent(UIForm* form, UIEntity*)
{
    const std::string nick = BoxText(form, kzvAddNickBox);
    if (nick.empty()) return Message(kTextNewNickEmpty), 0;
    // Compared without regard to the case of A to Z, so ann is refused when Ann is listed.
    for (const std::string& line : ListedNicknames())
        if (Lower(line) == Lower(nick)) return Message(kTextNewNickListed), 0;
    if (nick.find('\\') != std::string::npos) return Message(kTextNewNickBackslash), 0;
    {
        // If the service could not be reached, the form stays open with the typed name still in
        // it.
        if (!ZVWithOnline([&](ZVGameSpy* online) { online->AddNickname(nick); }))
            return 0;
    }
    if (UIManager* manager = ManagerOf(form)) manager->Pop(true);
    // The edit form below still shows the old list, so it is filled again after this form has
    // closed.
    FillNicknames(EditForm());
    return 0;
}

long ZVUIEGSGEANDEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindControlTrigger(form, kzvDeleteNickNo, kzvTriggerReleased, new ZVUIEGSOnlineClose);
    AddKey(form, kEscapeKey, new ZVUIEGSOnlineClose);
    ZVBindControlTrigger(form, kzvDeleteNickYes, kzvTriggerReleased, new ZVUIEGSGEANDEYes);
    if (auto* label = dynamic_cast<UITextLabel*>(form->GetControl(kzvDeleteNickText)))
        label->SetText(ZVLiteralText(UWideString(SelectedNicknameLine().c_str())));
    return 0;
}

long ZVUIEGSGEANDEYes::ProcessEvent(UIForm* form, UIEntity*)
{
    // Must be read before the list is refilled, which deletes its entries. With nothing selected
    // no request is made, but the form still closes.
    const std::string nick = SelectedNicknameLine();
    if (!nick.empty()) {
        ZVWithOnline([&](ZVGameSpy* online) { online->DeleteNickname(nick); });
    }
    if (UIManager* manager = ManagerOf(form)) manager->Pop(true);
    FillNicknames(EditForm());
    return 0;
}

long ZVUIEGSGMPPEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindControlTrigger(form, kzvPasswordCancel, kzvTriggerReleased, new ZVUIEGSOnlineClose);
    AddKey(form, kEscapeKey, new ZVUIEGSOnlineClose);
    ZVBindControlTrigger(form, kzvPasswordOk, kzvTriggerReleased, new ZVUIEGSGMPPEOk);
    ZVBindControlTrigger(form, kzvPasswordConfirm, kzvTriggerEnterKey, new ZVUIEGSGMPPEOk);
    // Enter in the first two boxes moves to the next control; in the last one it submits.
    ZVBindControlTrigger(form, kzvPasswordCurrent, kzvTriggerEnterKey, new ZVUIEGSGMPPETab);
    ZVBindControlTrigger(form, kzvPasswordNew, kzvTriggerEnterKey, new ZVUIEGSGMPPETab);
    // Empties all three boxes, so passwords typed at an earlier opening do not remain.
    for (unsigned long index : {kzvPasswordCurrent, kzvPasswordNew, kzvPasswordConfirm})
        if (auto* box = dynamic_cast<UIEditBox*>(form->GetControl(index))) box->DeleteText();
    form->SetTabStop(kzvPasswordCurrent);
    return 0;
}

long ZVUIEGSGMPPETab::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form != nullptr) form->Tab();
    return 0;
}

long ZVUIEGSGMPPEOk::ProcessEvent(UIForm* form, UIEntity*)
{
    const std::string current = BoxText(form, kzvPasswordCurrent), next = BoxText(form, kzvPasswordNew),
                      confirm = BoxText(form, kzvPasswordConfirm);
    // The callback only records which text to show; the message appears after it has returned. The
    // current password is checked first, so a wrong one is reported before any problem with the
    // new one. Nothing is sent unless all three checks pass.
    long refusal = 0;
    {
        if (!ZVWithOnline([&](ZVGameSpy* online) {
            if (current != online->LogonPassword()) refusal = kTextWrongPassword;
            else if (next.empty()) refusal = kTextNewPasswordEmpty;
            else if (next != confirm) refusal = kTextNewPasswordDiffers;
            else online->ChangePassword(next);
            }))
            return 0;
    }
    if (refusal != 0) Message(refusal);
    return 0;
}

long ZVUIEGSGUAEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindControlTrigger(form, kzvProfileCancel, kzvTriggerReleased, new ZVUIEGSOnlineClose);
    AddKey(form, kEscapeKey, new ZVUIEGSOnlineClose);
    ZVBindControlTrigger(form, kzvProfileUpdate, kzvTriggerReleased, new ZVUIEGSGUAEUpdate);
    // Here leap years count, so the year is bound as well: changing 2000 to 2001 with February
    // chosen shortens the list from 29 days to 28.
    ZVBindControlTrigger(form, kzvProfileMonth, kzvTriggerSelectionChanged, new ZVUIEGSGAAEChangeMonth(true));
    ZVBindControlTrigger(form, kzvProfileYear, kzvTriggerSelectionChanged, new ZVUIEGSGAAEChangeMonth(true));
    ZVFillProfileControls(form);
    form->SetTabStop(kzvProfileFirst);
    // Asked for last, after the controls have been reset; the other way round, the reset would
    // wipe any values the request had filled in.
    ZVWithOnline([&](ZVGameSpy* online) { online->ShowAccountInfo(); });
    return 0;
}

long ZVUIEGSGUAEUpdate::ProcessEvent(UIForm* form, UIEntity*)
{
    // Read while the form is still open. The form then closes whether or not the service took the
    // update.
    const platform::online::ProfileInfo profile = ZVProfileFromForm(form);
    {
        ZVWithOnline([&](ZVGameSpy* online) { online->UpdateAccountInfo(profile); });
    }
    if (UIManager* manager = ManagerOf(form)) manager->Pop(true);
    return 0;
}
