/*
 * Runs the in-game chat box, from opening and key bindings to sending a line and closing. Opening
 * clears the old keys, binds fresh events for the asked mode, checks a target button and gives the
 * edit box the keyboard. Enter queues a send action and then asks for the game's form; the action
 * later reads the box, tries cheat codes and online commands, and otherwise shows and sends the
 * line. Target buttons store nothing here: they send a message asking for the new kind. The last
 * line sent lives at file scope and outlasts each opening, and the game is reached through
 * callbacks that may be unset.
 */
#include "halvenmoor/screens/ZVUIChatBox.h"

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIOnlineLobby.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// Written once a chat line has gone out and read by the up-arrow event; the online commands return
// earlier and leave it as it was.
UWideString sLastSent;

void Send(const ZVMessage& message)
{
    // Without a send callback the message is dropped silently, so callers need no check of their
    // own.
    if (ZVGetChatBoxServices().send) ZVGetChatBoxServices().send(message);
}

// Key codes of the chat box's keys; 32767 is no modifier.
constexpr unsigned long kEnterKey = 28;
constexpr unsigned long kPadEnterKey = 156;
constexpr unsigned long kEscapeKey = 1;
constexpr unsigned long kTabKey = 15;
constexpr unsigned long kUpKey = 200;
constexpr unsigned long kShiftKey = 225;
constexpr unsigned long kNoKey = 32767;
constexpr long kTextPrivateMark = 34549;
constexpr uint32_t kReplyShownMs = 12000;

void AddKey(UIForm* form, unsigned long key, unsigned long modifier, UIEvent* event)
{
    form->AddHotKey(key, modifier, kNoKey, kNoKey, event, nullptr, nullptr, nullptr, 0, true);
}

UIRadioButton* TargetButton(UIForm* form, unsigned long index)
{
    // Null stands for no form, no such control, or a control that is not a radio button; callers
    // test for it.
    return dynamic_cast<UIRadioButton*>(form != nullptr ? form->GetControl(index) : nullptr);
}

// Back to the game's form (the chat box over it goes).
void ReturnToGame()
{
    if (gUserInterface != nullptr) gUserInterface->PostPopForm(ZVGetForm(kzvFormInGame), true);
}

} // namespace

unsigned long ZVChatTargetButton(uint32_t kind)
{
    // Buttons 2, 3, 4, 5 carry kinds 1, 0, 2, 3.
    switch (kind) {
    case 0: return 3;
    case 1: return 2;
    case 2: return 4;
    case 3: return 5;
    // Kind 4, the stored kind, lands here: 0 tells the send event that the mode has no button of
    // its own.
    default: return 0;
    }
}

ZVChatBoxServices& ZVGetChatBoxServices()
{
    // Built on the first call and returned by reference, so callbacks set through one call are
    // seen by the others.
    static ZVChatBoxServices services;
    return services;
}

const UWideString& ZVChatLastSent() { return sLastSent; }

long ZVUIECESendMessage::ProcessEvent(UIForm* form, UIEntity*)
{
    // A posted action comes without a form, so the chat box given at construction is used. That
    // pointer is not owned: the form must still exist when the action runs.
    if (form == nullptr) form = mChatBox;
    auto* box = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(kzvChatEdit) : nullptr);
    if (box == nullptr) return 0;
    UWideString text;
    box->GetAllText(text);
    // An empty line sends nothing and keeps the last line sent; Enter on an empty box still
    // returns to the game.
    if (text.GetLength() == 0) return 0;
    ZVChatBoxServices& services = ZVGetChatBoxServices();
    int32_t id = 0;
    int32_t argument = 0;
    // A match sends the cheat message but does not return, so the same text goes on to the
    // commands below and can also go out as chat.
    if (services.cheatCode && services.cheatCode(text, id, argument)) {
        Send(ZVMCheatCode(static_cast<uint32_t>(id), static_cast<uint32_t>(argument)));
    }
    // The online service's commands: a reply to the last private sender
    // (shown here in red) and the private messages' switch.
    const std::string typed = static_cast<const char*>(text);
    std::string reply;
    if (ZVSendOnlineReply(typed, &reply)) {
        const float red[3] = {1.0f, 0.0f, 0.0f};
        if (gUserInterface != nullptr)
            gUserInterface->PostChatLine(red, ZVOnlineSelfName() + ZVScreenText(kTextPrivateMark),
                                         ZVLiteralText(UWideString(reply.c_str())), kReplyShownMs, 0, 0);
        box->SetText(UWideString());
        return 0;
    }
    if (ZVToggleOnlineBuddyChat(typed)) {
        box->SetText(UWideString());
        return 0;
    }
    uint32_t kind = kzvChatStoredKind;
    // Mode 1 gives button 2: if that is still checked, the line goes out as kind 1. If the player
    // has moved to another button, kind 4 leaves the choice to the stored kind, which that
    // button's event has asked to change. Mode 4 gives button 0 and stays 4. The form is not null
    // here, since the edit box was found in it.
    const unsigned long button = ZVChatTargetButton(mMode);
    if (auto* target = dynamic_cast<UIRadioButton*>(button != 0 ? form->GetControl(button) : nullptr);
        target != nullptr && target->GetIsChecked())
        kind = mMode;
    ZVMInGameChat chat;
    chat.mText = text;
    chat.mChatType = kind;
    chat.mTargetPlayer = 0xFFFFFFFFu;
    chat.mTextID = 0;
    chat.mSystem = 0;
    if (services.showHere) services.showHere(chat);
    Send(chat);
    sLastSent = text;
    box->SetText(UWideString());
    return 0;
}

long ZVUIECEChangeSendMessageType::ProcessEvent(UIForm*, UIEntity*)
{
    // The stored kind changes when the message is executed.
    Send(ZVMSelectPlayerChatType(mKind));
    return 0;
}

long ZVUIECEChatHistoryReplaceText::ProcessEvent(UIForm* form, UIEntity*)
{
    if (auto* box = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(kzvChatEdit) : nullptr))
        box->SetText(sLastSent);
    return 0;
}

long ZVUIECEOpenChat::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    // Opened again: the keys of the last opening go first.
    form->RemoveAllHotKeys(true);
    ZVBindFormCloseEvent(form, new ZVUIECECloseChat);
    const ZVChatBoxServices& services = ZVGetChatBoxServices();
    // An observer talks to everyone, whatever the key asked for.
    const bool observer = services.isObserver && services.isObserver();
    // The send events get this mode, so an observer's Enter looks at button 3 and sends kind 0.
    const uint32_t mode = observer ? 0 : mMode;
    for (unsigned long key : {kEnterKey, kPadEnterKey}) AddKey(form, key, kNoKey, new ZVUIECEProcessSendMessage(mode, form));
    ZVBindControlTrigger(form, kzvChatEdit, kzvTriggerEnter, new ZVUIECEProcessSendMessage(mode, form));
    AddKey(form, kEscapeKey, kNoKey, new ZVUIECEEscape);
    AddKey(form, kTabKey, kNoKey, new ZVUIECEChangeUserChatType(false));
    AddKey(form, kTabKey, kShiftKey, new ZVUIECEChangeUserChatType(true));
    AddKey(form, kUpKey, kNoKey, new ZVUIECEChatHistoryReplaceText);

    // The buttons are checked before their events are bound: opening sends
    // nothing.
    for (uint32_t kind = 0; kind < 4; ++kind) ZVBindControlTrigger(form, ZVChatTargetButton(kind), kzvTriggerChecked, nullptr);
    if (observer) {
        if (UIRadioButton* everyone = TargetButton(form, ZVChatTargetButton(0))) everyone->Check();
        for (unsigned long b = kzvChatFirstTarget; b < kzvChatFirstTarget + 4; ++b)
            if (UIRadioButton* button = TargetButton(form, b)) button->SetDisplayMode(0);
    } else {
        // Sets back the display mode 0 that an earlier opening as observer may have left on the
        // buttons.
        for (unsigned long b = kzvChatFirstTarget; b < kzvChatFirstTarget + 4; ++b)
            if (UIRadioButton* button = TargetButton(form, b)) button->SetDisplayMode(1);
        // Modes 0 to 3 are taken as they are; mode 4 asks the storedKind callback, and without one
        // kind 0 is checked.
        uint32_t kind = mMode;
        if (kind == kzvChatStoredKind) kind = services.storedKind ? services.storedKind() : 0;
        if (UIRadioButton* button = TargetButton(form, ZVChatTargetButton(kind))) button->Check();
    }
    if (UIControl* edit = form->GetControl(kzvChatEdit)) edit->TabbedTo();
    for (uint32_t kind = 0; kind < 4; ++kind)
        ZVBindControlTrigger(form, ZVChatTargetButton(kind), kzvTriggerChecked, new ZVUIECEChangeSendMessageType(kind));
    auto* focus = new ZVUIECEChatKeyboardFocus;
    form->SetFormKeyboardCapturedEvent(focus);
    // Gives up the reference held since creation, once the form has been handed the event.
    focus->Dereference();
    return 0;
}

long ZVUIECEChatKeyboardFocus::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form != nullptr && !form->GetIsKeyboardCaptured()) form->SetTabStop(kzvChatEdit);
    return 0;
}

ZVUIECEProcessSendMessage::ZVUIECEProcessSendMessage(uint32_t mode, UIForm* chatBox)
    : mSend(new ZVUIECESendMessage(mode, chatBox))
{
}

ZVUIECEProcessSendMessage::~ZVUIECEProcessSendMessage() { mSend->Dereference(); }

// The action is posted with a null form, so mSend falls back to the chat box it was made with.
// Without an interface it runs at once on the given form.
long ZVUIECEProcessSendMessage::ProcessEvent(UIForm* form, UIEntity*)
{
    // The line is read and sent on the interface thread after this event,
    // while the chat box is still the form it reads.
    if (gUserInterface != nullptr) gUserInterface->PostExecuteAction(mSend, nullptr);
    else mSend->ProcessEvent(form, nullptr);
    // Posted after the send action; the other way round, the box could be closed before its text
    // is read.
    ReturnToGame();
    return 0;
}

long ZVUIECEChangeUserChatType::ProcessEvent(UIForm* form, UIEntity*)
{
    // Buttons in order forward: 3, 4, 5, 2 (kinds 0, 2, 3, 1).
    static constexpr unsigned long kOrder[] = {3, 4, 5, 2};
    for (size_t i = 0; i < 4; ++i) {
        UIRadioButton* button = TargetButton(form, kOrder[i]);
        if (button == nullptr || !button->GetIsChecked()) continue;
        // Adding 3 steps back one place without going below zero in unsigned arithmetic: index 0
        // gives 3, which is button 2. Forward from index 3 wraps to 0, which is button 3.
        const size_t next = mBackward ? (i + 3) % 4 : (i + 1) % 4;
        if (UIRadioButton* target = TargetButton(form, kOrder[next])) target->Check();
        // Going on with the loop would find the newly checked button and move the choice again.
        return 0;
    }
    return 0;
}

long ZVUIECEEscape::ProcessEvent(UIForm*, UIEntity*)
{
    ReturnToGame();
    return 0;
}

long ZVUIECECloseChat::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form != nullptr) form->RemoveAllHotKeys(true);
    return 0;
}

long ZVUIECECancel::ProcessEvent(UIForm* form, UIEntity*)
{
    // A press inside the box's rectangle does nothing here, so clicking its controls does not
    // close it.
    if (form != nullptr && !form->GetRectangle().Contains(form->GetMouseLocation())) ReturnToGame();
    return 0;
}

void ZVEnterChatBoxRows()
{
    ZVEnterFormEvent(4, [](UIManager*, unsigned long) -> UIEvent* { return new ZVUIECECloseChat; });
    for (uint32_t id : {5u, 6u})
        ZVEnterFormEvent(id, [](UIManager*, unsigned long) -> UIEvent* { return new ZVUIECECancel; });
}
