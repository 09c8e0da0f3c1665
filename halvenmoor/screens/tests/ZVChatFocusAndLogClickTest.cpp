// The chat box takes the keyboard back for its line whenever no control
// holds it, and a press outside the chat log closes the log (after the
// event); a press inside keeps it.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "halvenmoor/screens/ZVUIChatBox.h"
#include "halvenmoor/screens/ZVUIChatLog.h"
#include "halvenmoor/uishell/ZVChatLog.h"

namespace {

class ChatBoxFocusTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        in = AddForm(kzvFormInGame, 1);
        chat = AddForm(kzvFormChat, 7);
        edit = AddEditBox(chat, kzvChatEdit);
        other = AddEditBox(chat, 6);
        manager->Push(in, false);
        ZVBindFormOpenEvent(chat, new ZVUIECEOpenChat(0));
        ui->PostPushForm(chat, false);
        Cycles(2);
    }

    UIForm* in = nullptr;
    UIForm* chat = nullptr;
    UIEditBox* edit = nullptr;
    UIEditBox* other = nullptr;
};

TEST_F(ChatBoxFocusTest, TheLineTakesTheKeyboardBackWhenNoControlHoldsIt)
{
    ASSERT_EQ(manager->GetCurrentForm(), chat);
    EXPECT_EQ(chat->GetKeyboardCaptured(), edit) << "the box opens on its line";
    // Another control takes the keyboard: it keeps it.
    other->TabbedTo();
    EXPECT_EQ(chat->GetKeyboardCaptured(), other);
    // That control lets the keyboard go: the line has it again.
    other->TabbedFrom();
    EXPECT_EQ(chat->GetKeyboardCaptured(), edit);
    EXPECT_EQ(chat->GetTabStop(), kzvChatEdit);
}

class ChatLogClickTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        ZVChatLogClear();
        in = AddForm(kzvFormInGame, 1);
        log = AddForm(kzvFormChatLog, 3);
        AddLabel(log, 1);
        manager->Push(in, false);
        Open();
    }
    void TearDown() override
    {
        ZVChatLogClear();
        ScreenFixture::TearDown();
    }
    void Open()
    {
        manager->Push(log, false);
        ASSERT_EQ(manager->GetCurrentForm(), log);
        log->SetRectangle(GERectangle(100L, 80L, 700L, 520L));
    }
    // A press at a point through the catalogue's event of the id; whether
    // the log closed only after the event.
    void PressAt(unsigned long eventId, float x, float y)
    {
        log->UpdateMouseLocation(GE2DPoint(x, y));
        UIEvent* event = ZVCatalogueFormEvent(manager, eventId);
        ASSERT_NE(event, nullptr) << eventId;
        EXPECT_NE(dynamic_cast<ZVUIECLEMousePressed*>(event), nullptr) << eventId;
        EXPECT_EQ(event->ProcessEvent(log, nullptr), 0);
        event->Dereference();
        EXPECT_EQ(manager->GetCurrentForm(), log) << "not during the event";
        Cycles(3);
    }

    UIForm* in = nullptr;
    UIForm* log = nullptr;
};

TEST_F(ChatLogClickTest, APressInsideKeepsTheLogAndOneOutsideClosesIt)
{
    const struct {
        unsigned long id;
        float x, y;
        bool closes;
    } presses[] = {
        {19, 400, 300, false}, {20, 100, 80, false}, {19, 700, 520, false}, // the edges belong to the log
        {19, 99, 300, true},   {20, 400, 521, true}, {20, 701, 79, true},
    };
    for (const auto& p : presses) {
        if (manager->GetCurrentForm() != log) Open();
        PressAt(p.id, p.x, p.y);
        EXPECT_EQ(manager->GetCurrentForm(), p.closes ? in : log) << p.id << " at " << p.x << "," << p.y;
    }
}

} // namespace
