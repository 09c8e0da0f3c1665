// The in-game chat box: the line's target kind, cheat words, the last line
// brought back, and the target buttons' messages.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "corvane/ui/UICheckBox.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/screens/ZVUIChatBox.h"

namespace {

// Runs the chat box's own events straight against a form and records what they hand to the shared
// services, so nothing leaves the process. The form has a line to type in and four target buttons;
// an event reads the line and the buttons, then calls send and showHere. Each message is turned
// into a short text such as "chat 1 hello allies", which lets a test compare both content and
// order. The services are global, so they are filled in SetUp and emptied in TearDown.
class ChatBoxTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        form = AddForm(kzvFormChat, 8);
        edit = AddEditBox(form, kzvChatEdit);
        for (unsigned long b = 2; b <= 5; ++b)
            buttons[b] = Put(form, b, new UIRadioButton(b, GERectangle(0L, 0L, 10L, 10L), form, b, 0, 0, false, false, false, 0));
        ZVChatBoxServices& services = ZVGetChatBoxServices();
        services.send = [this](const ZVMessage& m) {
            if (auto* chat = dynamic_cast<const ZVMInGameChat*>(&m))
                log.push_back("chat " + std::to_string(chat->mChatType) + " " + std::string(chat->mText));
            if (auto* cheat = dynamic_cast<const ZVMCheatCode*>(&m)) log.push_back("cheat " + std::to_string(cheat->mCommand));
            if (auto* type = dynamic_cast<const ZVMSelectPlayerChatType*>(&m)) log.push_back("kind " + std::to_string(type->mChatType));
        };
        services.showHere = [this](const ZVMessage&) { ++shown; };
    }
    void TearDown() override
    {
        // The functions set above hold a pointer to this fixture, so they must not outlive it.
        ZVGetChatBoxServices() = ZVChatBoxServices();
        ScreenFixture::TearDown();
    }
    void Send(const char* text, uint32_t mode)
    {
        edit->SetText(UWideString(text));
        UIEvent* send = new ZVUIECESendMessage(mode);
        send->ProcessEvent(form, nullptr);
        send->Dereference();
    }

    UIForm* form = nullptr;
    UIEditBox* edit = nullptr;
    // Indexed by control index, so the result of ZVChatTargetButton can be used directly; slots 0
    // and 1 stay null.
    UIRadioButton* buttons[6] = {};
    std::vector<std::string> log;
    int shown = 0;
};

TEST_F(ChatBoxTest, TheModesKindWhileItsButtonIsCheckedElseTheStoredKind)
{
    buttons[ZVChatTargetButton(1)]->Check();
    Send("hello allies", 1);
    Send("to the stored kind", 2); // its button is not checked
    Send("", 1);                   // nothing
    // The empty line adds neither a message nor a shown line, and it does not replace the line
    // that is brought back below.
    EXPECT_EQ(log, (std::vector<std::string>{"chat 1 hello allies", "chat 4 to the stored kind"}));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(std::string(edit->GetText(0)), "");
    UIEvent* back = new ZVUIECEChatHistoryReplaceText;
    back->ProcessEvent(form, nullptr);
    back->Dereference();
    EXPECT_EQ(std::string(edit->GetText(0)), "to the stored kind");
}

TEST_F(ChatBoxTest, CheatWordsAlsoSendTheirCodeAndButtonsTheKind)
{
    ZVGetChatBoxServices().cheatCode = [](const UWideString& text, int32_t& id, int32_t& argument) {
        if (text != "gold rush") return false;
        id = 12;
        argument = 0;
        return true;
    };
    Send("gold rush", 0);
    // The code goes out first and the words still follow as ordinary chat.
    EXPECT_EQ(log, (std::vector<std::string>{"cheat 12", "chat 4 gold rush"}));
    UIEvent* kind = new ZVUIECEChangeSendMessageType(3);
    kind->ProcessEvent(form, nullptr);
    kind->Dereference();
    EXPECT_EQ(log.back(), "kind 3");
    for (uint32_t k = 0; k < 4; ++k) EXPECT_NE(ZVChatTargetButton(k), 0u);
    // Kinds 0 to 3 have a button; 4 is the first without one and gives 0.
    EXPECT_EQ(ZVChatTargetButton(4), 0u);
}

} // namespace
