#include "halvenmoor/screens/ZVUIChatBox.h"

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/comms/ZVGameMessages.h"

namespace {

UWideString sLastSent;

void Send(const ZVMessage& message)
{
    if (ZVGetChatBoxServices().send) ZVGetChatBoxServices().send(message);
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
    default: return 0;
    }
}

ZVChatBoxServices& ZVGetChatBoxServices()
{
    static ZVChatBoxServices services;
    return services;
}

const UWideString& ZVChatLastSent() { return sLastSent; }

long ZVUIECESendMessage::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* box = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(kzvChatEdit) : nullptr);
    if (box == nullptr) return 0;
    UWideString text;
    box->GetAllText(text);
    if (text.GetLength() == 0) return 0;
    ZVChatBoxServices& services = ZVGetChatBoxServices();
    int32_t id = 0;
    int32_t argument = 0;
    if (services.cheatCode && services.cheatCode(text, id, argument)) {
        Send(ZVMCheatCode(static_cast<uint32_t>(id), static_cast<uint32_t>(argument)));
    }
    uint32_t kind = kzvChatStoredKind;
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
