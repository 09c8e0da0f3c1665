/*
 * Runs the forms for sending a message, viewing a buddy's details, finding a user, listing reverse
 * buddies and answering a buddy request. An open event wires up each form by binding further
 * events to its controls, and those events read the controls when they fire. Online data is
 * reached through ZVWithOnline, mostly by copying what is needed into locals inside the call and
 * touching the controls after it. List rows double as positions in the online object's own lists,
 * so lines and records have to stay in the same order. The message form also shares one unsent
 * text between its events, which outlives the form.
 */
#include "halvenmoor/screens/ZVUIOnlineBuddies.h"

#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITOParser.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIOnlineGames.h"
#include "halvenmoor/screens/ZVUIOnlineSignIn.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

constexpr unsigned long kReturnKey = 28;
constexpr unsigned long kPadEnterKey = 156;
constexpr unsigned long kNoKey = 0x7FFF;
constexpr const char kValueColour[] = "/r0/g50/b0#";
constexpr long kTextMessageTo = 34420;
// First of ten consecutive texts, 34430 to 34439, addressed as this number plus the value's index.
// A text inserted between them would shift the labels of the details form.
constexpr long kTextFirstInfoLine = 34430;
constexpr long kTextMale = 34440, kTextFemale = 34441, kTextNotAvailable = 34442;
constexpr long kTextRequestFrom = 34494, kTextRequestAsks = 34495;
constexpr long kTextSearching = 34547;
constexpr long kTextBuddyRequest = 34636;
// A set bit in publicMask hides the field. With a mask of 0x24, for example, e-mail and country
// stay hidden while zip, birthday and sex are shown.
constexpr uint32_t kMaskZip = 0x02, kMaskCountry = 0x04, kMaskBirthday = 0x08, kMaskSex = 0x10, kMaskEmail = 0x20;
constexpr int32_t kMale = 0x500, kFemale = 0x501;

// The draft of the message form. The deactivate event stores it, the activate event puts it back,
// and both sending and cancelling empty it.
UWideString sUnsentMessage;

// Prefers the form's own manager and falls back to the global one. The result can still be null,
// so the handlers test it before popping.
UIManager* ManagerOf(UIForm* form) { return form != nullptr && form->GetManager() != nullptr ? form->GetManager() : gUIManager; }

void AddKey(UIForm* form, unsigned long key, UIEvent* event)
{
    form->AddHotKey(key, kNoKey, kNoKey, kNoKey, nullptr, nullptr, event, nullptr, 0, true);
}

// Text from players passes through here before it is joined with markup, so codes typed into a
// name or a message are shown instead of obeyed.
UWideString Literal(const std::string& text) { return ZVLiteralText(UWideString(text.c_str())); }

// Makes a new parser for each label. The caller owns it and passes that ownership on to SetLabel.
UITOParser* TitleParser(UIForm* form)
{
    return new UITOParser(new UITOPBasicGETextParser(ManagerOf(form)), new UITOPSingleLineParser);
}

// Takes ownership of the parser and deletes it even when the form or label is missing, so a caller
// must neither keep it nor use it for a second label.
void SetLabel(UIForm* form, unsigned long index, const UWideString& text, UITOParser* parser)
{
    auto* label = dynamic_cast<UITextLabel*>(form != nullptr ? form->GetControl(index) : nullptr);
    if (label != nullptr) label->SetText(text, parser);
    delete parser;
}

// The first max characters of a text (a character is a UTF-8 sequence).
std::string FirstCharacters(const std::string& text, size_t max)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls
        // only before a lead byte. With max 2, "aéb" (bytes 61 C3 A9 62) is cut at index 3 and
        // gives "aé"; the é is never split.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count == max) return text.substr(0, i);
        ++count;
    }
    return text;
}

// Gives the form only while it is visible and null otherwise. The fill functions accept null, so a
// refresh for a closed form does nothing.
UIForm* Shown(unsigned long id)
{
    UIForm* form = ZVGetForm(id);
    return form != nullptr && gUIManager != nullptr && gUIManager->IsFormVisible(form) ? form : nullptr;
}

// Rebuilds the result list from the online object. The lines are collected first and the list is
// cleared only after the call succeeded, so a failed call leaves the old lines standing.
void FillResults(UIForm* form)
{
    auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvFindUserResults) : nullptr);
    if (list == nullptr) return;
    std::vector<UWideString> lines;
    bool searching = false;
    {
        if (!ZVWithOnline([&](ZVGameSpy* online) {
            searching = online->Searching();
            // Only the layout codes stay outside Literal; the four fields come from other players'
            // profiles.
            for (const platform::online::ProfileMatch& m : online->SearchResults())
                lines.push_back(UWideString("/cw100#") + Literal(m.nick) + UWideString("/co20#") + Literal(m.first) +
                                UWideString("/co37#") + Literal(m.last) + UWideString("/co54#") + Literal(m.email));
            }))
            return;
    }
    list->DeleteAllEntries();
    if (searching) list->AppendLine(ZVScreenText(kTextSearching));
    for (const UWideString& line : lines) list->AppendLine(line);
    // Set on every fill, so the refresh that finds the search finished also puts the control back
    // to mode 1.
    if (UIControl* search = form->GetControl(kzvFindUserSearch)) search->SetDisplayMode(searching ? 0 : 1);
}

void FillReverse(UIForm* form)
{
    auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvReverseBuddyList) : nullptr);
    if (list == nullptr) return;
    std::vector<UWideString> lines;
    {
        // A record without a nick still gets a line, "...". Skipping it would move the later lines
        // up, and the remove event, which uses the row as the record's index, would then hit the
        // wrong player.
        if (!ZVWithOnline([&](ZVGameSpy* online) { for (const std::string& nick : online->ReverseBuddyNicks()) lines.push_back(Literal(nick.empty() ? "..." : nick)); }))
            return;
    }
    list->DeleteAllEntries();
    for (const UWideString& line : lines) list->AppendLine(line);
}

} // namespace

const UWideString& ZVUnsentMessage() { return sUnsentMessage; }

// Fills all ten values, indexed like the labels of the details form. Each starts as the "not
// available" text, except 2 and 5, which stay empty, and is replaced only when the profile is
// known and the field may be shown.
void ZVUserInfoValues(const platform::online::ProfileInfo& info, bool known, UWideString (&values)[10])
{
    const UWideString none = ZVScreenText(kTextNotAvailable);
    for (int n = 0; n < 10; ++n) values[n] = (n == 2 || n == 5) ? UWideString() : none;
    if (!known) return;
    values[0] = Literal(info.first + " \"" + info.nick + "\" " + info.last);
    if (!(info.publicMask & kMaskEmail) && !info.email.empty()) values[1] = Literal(info.email);
    if (!(info.publicMask & kMaskCountry)) values[3] = Literal(info.country);
    if (!(info.publicMask & kMaskZip) && !info.zip.empty()) values[4] = Literal(info.zip);
    // Large enough for the longest case below: three 32-bit numbers of up to 11 characters, two
    // slashes and the terminator make 36.
    char number[40];
    std::snprintf(number, sizeof number, "%d", int(info.icq));
    values[6] = UWideString(number);
    values[7] = Literal(info.homepage);
    // A birth month of 0 counts as no birthday given, so the default text stays.
    if (!(info.publicMask & kMaskBirthday) && info.birthMonth != 0) {
        std::snprintf(number, sizeof number, "%d/%d/%d", int(info.birthMonth), int(info.birthDay), int(info.birthYear));
        values[8] = UWideString(number);
    }
    // Any value other than the two known ones also keeps the default text.
    if (!(info.publicMask & kMaskSex)) {
        if (info.sex == kMale) values[9] = ZVScreenText(kTextMale);
        else if (info.sex == kFemale) values[9] = ZVScreenText(kTextFemale);
    }
}

void ZVShowBuddyRequest(uint32_t profile, const std::string& nick, const std::string& reason)
{
    if (gUIManager == nullptr) return;
    // A new form is made for each request, so one request can be shown while another is still
    // open. The transition settings are copied by hand from the form registered under the same id.
    UIForm* form = gUIManager->CreateNewFormFromID(kzvFormOnlineBuddyRequest);
    if (form == nullptr) return;
    if (const UIForm* pattern = gUIManager->GetFormByID(kzvFormOnlineBuddyRequest)) {
        form->SetSkipTransition(pattern->GetSkipTransition());
        form->SetSkipTransitionAfterTransitioningOnce(pattern->GetSkipTransitionAfterTransitioningOnce());
    }
    {
        if (!ZVWithOnline([&](ZVGameSpy* online) { online->SetPromptedProfile(profile); }))
            return;
    }
    // Bound before the push, so that the open event is in place when the form appears. It carries
    // the profile, nick and reason of this one request.
    ZVBindFormOpenEvent(form, new ZVUIEGSABPSEOpen(profile, nick, reason));
    gUIManager->Push(form, true);
}

void ZVRefreshFindUserResults() { FillResults(Shown(kzvFormOnlineFindUser)); }

void ZVRefreshReverseBuddies() { FillReverse(Shown(kzvFormOnlineReverseBuddies)); }

long ZVUIEGSSMPSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindFormActivateEvent(form, new ZVUIEGSSMPSEActivate);
    auto* deactivate = new ZVUIEGSSMPSEDeactivate;
    form->SetFormDeactivateEvent(deactivate);
    // Gives up the reference from creation. This must come after the form has been handed the
    // event.
    deactivate->Dereference();
    SetLabel(form, kzvSendMessageTitle, ZVScreenText(kTextMessageTo) + UWideString(kValueColour) + ZVLiteralText(mName),
             TitleParser(form));
    ZVBindControlTrigger(form, kzvSendMessageCancel, kzvTriggerReleased, new ZVUIEGSSMPSECancel);
    // The button and both keys each get a send event of their own, all carrying the same name.
    ZVBindControlTrigger(form, kzvSendMessageSend, kzvTriggerReleased, new ZVUIEGSSMPSESend(mName));
    ZVBindControlTrigger(form, kzvSendMessageText, kzvTriggerTextChanged, new ZVUIEGSSMPSEType);
    AddKey(form, kReturnKey, new ZVUIEGSSMPSESend(mName));
    AddKey(form, kPadEnterKey, new ZVUIEGSSMPSESend(mName));
    if (auto* text = dynamic_cast<UIEditBox*>(form->GetControl(kzvSendMessageText))) {
        // Opening starts with an empty box; a draft returns only through the activate event.
        text->DeleteText();
        form->SetTabStop(kzvSendMessageText);
    }
    return 0;
}

long ZVUIEGSSMPSEActivate::ProcessEvent(UIForm* form, UIEntity* entity)
{
    ZVUIEGSOnlineGuard().ProcessEvent(form, entity);
    bool connected = false;
    {
        if (!ZVWithOnline([&](ZVGameSpy* online) { connected = online->ChatConnected(); }))
            return 0;
    }
    auto* text = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(kzvSendMessageText) : nullptr);
    // The draft is put back only while chat is connected, and an empty draft never overwrites what
    // the box holds.
    if (connected && text != nullptr && sUnsentMessage.GetLength() != 0) text->SetText(sUnsentMessage);
    return 0;
}

long ZVUIEGSSMPSEDeactivate::ProcessEvent(UIForm* form, UIEntity*)
{
    if (auto* text = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(kzvSendMessageText) : nullptr))
        text->GetAllText(sUnsentMessage);
    return 0;
}

long ZVUIEGSSMPSEType::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* text = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(kzvSendMessageText) : nullptr);
    // Trims after each change, so typing and pasting are both held to the limit. The send event
    // applies the limit again to the UTF-8 text.
    if (text != nullptr && text->GetCharCount() > kzvMaxMessageCharacters) text->TruncateText(kzvMaxMessageCharacters);
    return 0;
}

// Sends to the name the form was opened for, looked up again at this moment because the lists may
// have changed while the player typed. The index found is used inside the same call, where it
// still fits the list. The first record with that name wins, and without a match nothing is sent.
long ZVUIEGSSMPSESend::ProcessEvent(UIForm* form, UIEntity*)
{
    UWideString all;
    if (auto* text = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(kzvSendMessageText) : nullptr))
        text->GetAllText(all);
    const std::string message = FirstCharacters(static_cast<const char*>(all), kzvMaxMessageCharacters);
    const std::string name = static_cast<const char*>(mName);
    ZVWithOnline([&](ZVGameSpy* online) {
        // The record of that name now, never a line's text.
        if (online->ShowingBuddyList()) {
            const auto& buddies = online->Buddies();
            for (size_t i = 0; i < buddies.size(); ++i)
                if (buddies[i].nick == name) {
                    online->SendBuddyMessageAt(static_cast<int32_t>(i), message);
                    break;
                }
        } else {
            const auto& members = online->RoomMembers();
            for (size_t i = 0; i < members.size(); ++i)
                if (members[i].nick == name) {
                    online->SendPlayerMessageAt(static_cast<int32_t>(i), message);
                    break;
                }
        }
    });
    sUnsentMessage = UWideString();
    if (UIManager* manager = ManagerOf(form)) manager->Pop(true);
    return 0;
}

long ZVUIEGSSMPSECancel::ProcessEvent(UIForm* form, UIEntity*)
{
    if (UIManager* manager = ManagerOf(form)) manager->Pop(true);
    // Cleared after the pop, so a text stored by the deactivate event during the pop is dropped as
    // well.
    sUnsentMessage = UWideString();
    return 0;
}

long ZVUIEGSUIPSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindFormActivateEvent(form, new ZVUIEGSOnlineGuard);
    ZVBindControlTrigger(form, kzvUserInfoCancel, kzvTriggerReleased, new ZVUIEGSOnlineClose);
    platform::online::ProfileInfo info;
    bool known = false;
    // The profile is copied out, so no reference into the buddy list is used after the call. If
    // the name is no longer a buddy, known stays false and the labels show the defaults.
    ZVWithOnline([&](ZVGameSpy* online) {
        const std::string name = static_cast<const char*>(mName);
        for (const ZVGameSpy::Buddy& buddy : online->Buddies())
            if (buddy.nick == name) {
                info = buddy.info;
                known = true;
                break;
            }
    });
    UWideString values[10];
    ZVUserInfoValues(info, known, values);
    // Value n goes to control n + 1 with the caption kTextFirstInfoLine + n: the country, value 3,
    // lands in control 4 under text 34433.
    for (unsigned long n = 0; n < 10; ++n)
        SetLabel(form, n + 1, ZVScreenText(kTextFirstInfoLine + long(n)) + UWideString(kValueColour) + values[n],
                 TitleParser(form));
    return 0;
}

long ZVUIEGSFUPSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindFormActivateEvent(form, new ZVUIEGSOnlineGuard);
    ZVBindControlTrigger(form, kzvFindUserClose, kzvTriggerReleased, new ZVUIEGSOnlineClose);
    ZVBindControlTrigger(form, kzvFindUserSearch, kzvTriggerReleased, new ZVUIEGSFUPSESearch);
    ZVBindControlTrigger(form, kzvFindUserAdd, kzvTriggerReleased, new ZVUIEGSFUPSEAdd);
    form->SetTabStop(kzvFindUserNick);
    FillResults(form);
    return 0;
}

long ZVUIEGSFUPSESearch::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    auto text = [form](unsigned long index) {
        UWideString t;
        if (auto* box = dynamic_cast<UIEditBox*>(form->GetControl(index))) box->GetAllText(t);
        return std::string(static_cast<const char*>(t));
    };
    const std::string nick = text(kzvFindUserNick), email = text(kzvFindUserEmail), first = text(kzvFindUserFirst),
                      last = text(kzvFindUserLast);
    const auto* numberBox = dynamic_cast<UIEditBox*>(form->GetControl(kzvFindUserNumber));
    const long number = numberBox != nullptr ? numberBox->GetTextAsInt(0) : 0;
    // With all four texts empty and a number below 1 no search is started and the old results
    // stay.
    if (nick.empty() && email.empty() && first.empty() && last.empty() && number < 1) return 0;
    {
        if (!ZVWithOnline([&](ZVGameSpy* online) { online->SearchPlayers(nick, email, first, last); }))
            return 0;
    }
    // Redraws at once, so the "searching" line appears without waiting for the first result.
    FillResults(form);
    return 0;
}

long ZVUIEGSFUPSEAdd::ProcessEvent(UIForm* form, UIEntity*)
{
    const auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvFindUserResults) : nullptr);
    unsigned long row = 0;
    // GetCurrentSelection returns 0 on success and writes the row; any other result means there is
    // nothing to add.
    if (list == nullptr || list->GetCurrentSelection(row) != 0) return 0;
    const std::string reason = static_cast<const char*>(ZVScreenText(kTextBuddyRequest));
    ZVWithOnline([&](ZVGameSpy* online) { online->AddBuddyFromSearch(static_cast<int32_t>(row), reason); });
    return 0;
}

long ZVUIEGSGWBSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindFormActivateEvent(form, new ZVUIEGSOnlineGuard);
    ZVBindControlTrigger(form, kzvReverseBuddyOk, kzvTriggerReleased, new ZVUIEGSOnlineClose);
    ZVBindControlTrigger(form, kzvReverseBuddyRemove, kzvTriggerReleased, new ZVUIEGSGWBSERemoveBuddy);
    // Emptied here because the search only starts now; the nicks are filled in later through
    // ZVRefreshReverseBuddies.
    if (auto* list = dynamic_cast<UILBString*>(form->GetControl(kzvReverseBuddyList))) list->DeleteAllEntries();
    ZVWithOnline([&](ZVGameSpy* online) { if (online->ChatConnected()) online->StartReverseBuddySearch(); });
    return 0;
}

long ZVUIEGSGWBSERemoveBuddy::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvReverseBuddyList) : nullptr);
    unsigned long index = 0;
    if (list == nullptr || !list->GetHasSelection() || list->GetLineCount() == 0 || list->GetCurrentSelection(index) != 0)
        return 0;
    {
        if (!ZVWithOnline([&](ZVGameSpy* online) {
            // The profile must be read and revoked before the record is removed, because
            // afterwards the same index belongs to the next player.
            online->RevokeReverseBuddy(online->GetReverseBuddyProfile(static_cast<int32_t>(index)));
            online->RemoveReverseBuddyAt(static_cast<int32_t>(index));
            }))
            return 0;
    }
    // Keeps lines and records in step. Removing index 1 from A, B, C leaves C at index 1 in both,
    // so the next removal still finds the right one.
    if (index < list->GetLineCount()) list->DeleteLine(index);
    return 0;
}

long ZVUIEGSABPSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    // Both buttons share one event class, told apart by the flag. The profile is stored in the
    // event, so the answer goes to this form's requester even if another request has arrived
    // since.
    ZVBindControlTrigger(form, kzvBuddyRequestAuthorize, kzvTriggerReleased, new ZVUIEGSABPSEAnswer(mProfile, true));
    ZVBindControlTrigger(form, kzvBuddyRequestDeny, kzvTriggerReleased, new ZVUIEGSABPSEAnswer(mProfile, false));
    // The nick and the reason are the requester's: shown literally.
    const UWideString text = ZVScreenText(kTextRequestFrom) + UWideString("\"") + Literal(mNick) + UWideString("\"") +
                             ZVScreenText(kTextRequestAsks) + UWideString("\n\n") + Literal(mReason);
    if (auto* label = dynamic_cast<UITextLabel*>(form->GetControl(kzvBuddyRequestText))) label->SetText(text);
    return 0;
}

long ZVUIEGSABPSEAnswer::ProcessEvent(UIForm* form, UIEntity*)
{
    {
        ZVWithOnline([&](ZVGameSpy* online) {
            if (mAuthorize) online->AuthorizeBuddy(mProfile);
            else online->DenyBuddy(mProfile);
        });
    }
    if (UIManager* manager = ManagerOf(form)) manager->Pop(true);
    return 0;
}
