// A mouse press outside the in-game chat box takes the player back to the
// game without sending; a press inside keeps the box. The box's form events
// come from the catalogue: 4 closes, 5 and 6 cancel.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "halvenmoor/screens/ZVUIChatBox.h"

namespace {

class ChatBoxCancel : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        in = AddForm(kzvFormInGame, 1);
        chat = AddForm(kzvFormChat, 6);
        ZVGetChatBoxServices().send = [this](const ZVMessage&) { ++sent; };
        manager->Push(in, false);
        OpenChat();
    }
    // Opening lays the form out: its rectangle is set after.
    void OpenChat()
    {
        manager->Push(chat, false);
        ASSERT_EQ(manager->GetCurrentForm(), chat);
        chat->SetRectangle(GERectangle(150L, 420L, 650L, 500L));
    }
    void TearDown() override
    {
        ZVGetChatBoxServices() = ZVChatBoxServices();
        ScreenFixture::TearDown();
    }
    // A press at a point through the catalogue's event of the id.
    void PressAt(unsigned long eventId, float x, float y)
    {
        chat->UpdateMouseLocation(GE2DPoint(x, y));
        UIEvent* event = ZVCatalogueFormEvent(manager, eventId);
        ASSERT_NE(event, nullptr) << eventId;
        EXPECT_NE(dynamic_cast<ZVUIECECancel*>(event), nullptr) << eventId;
        EXPECT_EQ(event->ProcessEvent(chat, nullptr), 0);
        event->Dereference();
        Cycles(3);
    }

    UIForm* in = nullptr;
    UIForm* chat = nullptr;
    int sent = 0;
};

TEST_F(ChatBoxCancel, APressInsideTheBoxKeepsIt)
{
    const struct {
        float x, y;
    } inside[] = {{400, 450}, {150, 420}, {650, 500}}; // the edges belong to the box
    for (const auto& p : inside) {
        PressAt(5, p.x, p.y);
        EXPECT_EQ(manager->GetCurrentForm(), chat) << p.x << "," << p.y;
        PressAt(6, p.x, p.y);
        EXPECT_EQ(manager->GetCurrentForm(), chat) << p.x << "," << p.y;
    }
    EXPECT_EQ(sent, 0);
}

TEST_F(ChatBoxCancel, APressOutsideReturnsToTheGameWithoutSending)
{
    const struct {
        unsigned long id;
        float x, y;
    } outside[] = {{5, 100, 450}, {6, 400, 501}, {5, 651, 420}, {6, 149.5f, 419.5f}};
    for (const auto& p : outside) {
        if (manager->GetCurrentForm() != chat) OpenChat();
        PressAt(p.id, p.x, p.y);
        EXPECT_EQ(manager->GetCurrentForm(), in) << p.x << "," << p.y;
    }
    EXPECT_EQ(sent, 0);
}

TEST_F(ChatBoxCancel, FormEventFourIsTheBoxsClose)
{
    UIEvent* close = ZVCatalogueFormEvent(manager, 4);
    ASSERT_NE(close, nullptr);
    EXPECT_NE(dynamic_cast<ZVUIECECloseChat*>(close), nullptr);
    close->Dereference();
}

} // namespace
