/*
 * Opens the form for a joined game's room, keeps its member list current, passes its chat on and
 * takes the player out again. ZVOpenStagingForm binds a fresh open event and pushes the form; when
 * that event runs it checks the chat connection, binds the leave, chat and member controls, and
 * fills the list. Later refreshes use the same list filler and do nothing unless the form is
 * visible. Room data is reached inside ZVWithOnline callbacks, which copy out what the controls
 * need.
 */
#include "halvenmoor/screens/ZVUIOnlineStaging.h"

#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIOnlineLobby.h"
#include "halvenmoor/screens/ZVUIOnlineSignIn.h"
#include "halvenmoor/uishell/ZVUIManager.h"

#include <mutex>

namespace {

constexpr unsigned long kEscapeKey = 1;
constexpr unsigned long kNoKey = 0x7FFF;
constexpr unsigned long kTriggerMenuOpened = 1017;
constexpr int kStagingRoomKind = 2;
constexpr const char kReadyMark[] = "/t[textures\\Ready]";
constexpr const char kNotReadyMark[] = "/t[textures\\NotReady]";

// Falls back to the global manager for a form that has none; the result can still be null, so
// callers test it.
UIManager* ManagerOf(UIForm* form) { return form != nullptr && form->GetManager() != nullptr ? form->GetManager() : gUIManager; }

// The list is rebuilt whole rather than patched, so that line n keeps standing for member n. A
// form without this list box is left alone.
void FillMembers(UIForm* form)
{
    auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvStagingMemberList) : nullptr);
    if (list == nullptr) return;
    const std::vector<UWideString> lines = ZVStagingMemberLines();
    list->DeleteAllEntries();
    for (const UWideString& line : lines) list->AppendLine(line);
}

}  // namespace

std::vector<UWideString> ZVStagingMemberLines()
{
    std::vector<UWideString> lines;
    ZVWithOnline([&](ZVGameSpy* online) {
        // The member records may belong to another kind of room, so the kind and the room's name
        // are both tested. If either fails the result is empty, and FillMembers then clears the
        // list.
        if (online->RoomMembersKind() != kStagingRoomKind || online->StagingRoom().empty()) return;
        for (const ZVGameSpyRoomMember& member : online->RoomMembers())
            lines.push_back(UWideString(online->IsReady(member.nick) ? kReadyMark : kNotReadyMark) +
                            ZVLiteralText(UWideString(member.nick.c_str())));
    });
    return lines;
}

void ZVRefreshStagingMembers()
{
    UIForm* form = ZVGetForm(kzvFormOnlineStaging);
    if (form != nullptr && gUIManager != nullptr && gUIManager->IsFormVisible(form)) FillMembers(form);
}

void ZVOpenStagingForm()
{
    if (gUIManager == nullptr) return;
    UIForm* form = ZVGetForm(kzvFormOnlineStaging);
    // A second call while the form is already on the stack ends here, so it is not pushed twice.
    if (form == nullptr || gUIManager->IsFormOnStack(form)) return;
    // The game's lobby may already be open: the room waits under it.
    UIForm* setup = ZVGetForm(26);
    if (setup != nullptr && gUIManager->IsFormOnStack(setup)) return;
    // Bound before the push, so that the form has its event when it opens.
    ZVBindFormOpenEvent(form, new ZVUIEGSSRSEOpen);
    gUIManager->Push(form, true);
}

long ZVUIEGSSRSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    std::string name;
    bool connected = false;
    // When ZVWithOnline reports false, or the chat is not connected, nothing below is bound or
    // filled.
    if (!ZVWithOnline([&](ZVGameSpy* online) {
        connected = online->ChatConnected();
        if (!connected) return;
        name = online->GameName();
        // The room's people are listed (the other rooms' lists wait).
        online->RefreshRoomMembers(2);
        }) || !connected)
        return 0;
    ZVBindControlTrigger(form, kzvStagingLeaveButton, kzvTriggerReleased, new ZVUIEGSSRSELeave);
    // The form keeps the hot key's event.
    form->AddHotKey(kEscapeKey, kNoKey, kNoKey, kNoKey, nullptr, nullptr, new ZVUIEGSSRSELeave, nullptr, 0, true);
    ZVBindControlTrigger(form, kzvStagingChatLine, kzvTriggerEnterKey, new ZVUIEGSSRSESendChat);
    ZVBindControlTrigger(form, kzvStagingChatLine, kzvTriggerTextChanged, new ZVUIEGSSRSECheckForChatShortcut);
    // The chat lobby's player menu, in its room mode.
    ZVBindControlTrigger(form, kzvStagingMemberMenu, kzvTriggerReleased, new ZVUIEGSCLSEBuddyListEvent);
    ZVBindControlTrigger(form, kzvStagingMemberList, kTriggerMenuOpened, new ZVUIEGSCLSEBuddyListOpenEvent);
    if (auto* title = dynamic_cast<UITextLabel*>(form->GetControl(kzvStagingTitle)))
        title->SetText(ZVLiteralText(UWideString(name.c_str())));
    // Chat text left from an earlier opening is dropped before this room's lines are shown.
    if (auto* chat = dynamic_cast<UITextLabel*>(form->GetControl(kzvStagingChatBox))) chat->DeleteArray();
    FillMembers(form);
    form->SetTabStop(kzvStagingChatLine);
    return 0;
}

long ZVUIEGSSRSESendChat::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVSendOnlineChatLine(form, kzvStagingChatLine, kStagingRoomKind);
    return 0;
}

long ZVUIEGSSRSECheckForChatShortcut::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVTakeOnlineReplyShortcut(form, kzvStagingChatLine);
    return 0;
}

long ZVUIEGSSRSELeave::ProcessEvent(UIForm* form, UIEntity*)
{
    {
        ZVWithOnline([&](ZVGameSpy* online) {
            online->LeaveGame();
            online->SetSelectedServer(ZVGameSpyListedGame());
            // The group room's people are listed again.
            online->RefreshRoomMembers(1);
        });
    }
    UIManager* manager = ManagerOf(form);
    if (manager == nullptr) return 0;
    UIForm* lobby = ZVGetForm(manager, kzvFormOnlineLobby);
    // With the chat lobby on the stack, whatever lies above it goes too; without it only the top
    // form is popped.
    if (lobby != nullptr && manager->IsFormOnStack(lobby)) manager->PopTo(lobby, true);
    else manager->Pop(true);
    return 0;
}
