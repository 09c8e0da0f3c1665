// The credits roll the string table's lines and close at the roll's end or
// at Escape; the wait for the host binds its cancel, which stops a client
// still waiting and otherwise closes the form.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/screens/ZVUICredits.h"
#include "halvenmoor/screens/ZVUIMainScreen.h"

namespace {

// Opens two small forms through the events the game uses and follows which form is current
// afterwards. The credits fixture starts with its own string table, puts a scrolling text on the
// form and opens it from the form below. The waiting fixture replaces the global services with
// functions over two flags, which a test can change at any moment. Events that open or close a
// form take effect over the following cycles, so each step runs a few before it checks.
class CreditsTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        Start("language\t9\ncodepage\t65001\n14012\t20000\n14013\tFirst line\n14015\tThird / line\n14393\tLast\n");
        under = AddForm(kzvFormCommandLineStart, 1);
        credits = AddForm(kzvFormCredits, 1);
        roll = Put(credits, 0,
                   new UITLScrolling(UWideString(), &style, 0, GERectangle(0L, 0L, 300L, 400L), credits, 0, 0, 0, 0));
        manager->Push(under, false);
        Cycles(1);
    }
    void TearDown() override
    {
        ZVGetWaitForHostServices() = ZVWaitForHostServices();
        ScreenFixture::TearDown();
    }
    void OpenFromTheMainScreen()
    {
        auto* button = new ZVUIEMSEInGameCredits;
        button->ProcessEvent(under, nullptr);
        button->Dereference();
        // The credits are not current as soon as the event returns; the cycles bring them up.
        Cycles(4);
    }

    UIStyledText style;
    UIForm* under = nullptr;
    UIForm* credits = nullptr;
    UITLScrolling* roll = nullptr;
};

TEST_F(CreditsTest, TheMainScreensButtonRollsTheLinesTheTableHas)
{
    OpenFromTheMainScreen();
    ASSERT_EQ(manager->GetCurrentForm(), credits);
    EXPECT_TRUE(roll->GetIsScrolling());
    // The four entries from 14012 on give three lines: 14012 is not one of them, and the gap at
    // 14014 is passed over without an empty line.
    ASSERT_EQ(roll->GetLineCount(), 3u);
    UWideString line;
    roll->GetText(line, 1);
    // Index 1 is entry 14015. Its single slash is doubled, because one slash alone would start a
    // code in styled text.
    EXPECT_EQ(std::string(line), "Third // line"); // shown literally
    ASSERT_NE(roll->GetTriggerEvent(kzvTriggerScrollDone), nullptr);
    // The roll's end closes the form; a second end closes nothing more.
    roll->StopScrolling();
    Cycles(4);
    EXPECT_EQ(manager->GetCurrentForm(), under);
    // The credits are already closed here, so an exit that closed whatever form is current would
    // take away the one below.
    auto* exit = new ZVUIEExitInGameCredits;
    exit->ProcessEvent(credits, nullptr);
    exit->Dereference();
    Cycles(2);
    EXPECT_EQ(manager->GetCurrentForm(), under);
}

TEST_F(CreditsTest, EscapeAndSpaceCloseTheCredits)
{
    OpenFromTheMainScreen();
    for (unsigned long key : {kzvCreditsEscapeKey, kzvCreditsSpaceKey}) {
        bool found = false;
        // The key may be bound in any group and under any of the eight states, so all are tried
        // until one has an event.
        for (unsigned long group = 0; group < credits->GetHotKeyGroupCount(); ++group)
            for (uint32_t state = 0; state < 8 && !found; ++state)
                found = credits->GetHotKey(UIInputKey(0, state, static_cast<uint8_t>(key)), group) != nullptr;
        EXPECT_TRUE(found) << key;
    }
}

class WaitForHostTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        under = AddForm(kzvFormMultiplayer, 1);
        wait = AddForm(42, 3);
        cancel = AddButton(wait, kzvWaitForHostCancel);
        manager->Push(under, false);
        Cycles(1);
        ZVWaitForHostServices& s = ZVGetWaitForHostServices();
        // The flags are read at each call, so a test can change them after SetUp, even with the
        // form open.
        s.isClient = [this] { return client; };
        s.isWaiting = [this] { return waiting; };
        s.stopWaiting = [this] { waiting = false; };
    }
    void TearDown() override
    {
        ZVGetWaitForHostServices() = ZVWaitForHostServices();
        ScreenFixture::TearDown();
    }
    void Cancel()
    {
        // The button gets this event when the waiting form opens, so ZVOpenWaitForHost has to run
        // before this.
        UIEvent* event = cancel->GetTriggerEvent(kzvTriggerReleased);
        ASSERT_NE(event, nullptr);
        manager->AddEventToTrigger(event, wait, cancel);
        Cycles(4);
    }

    UIForm* under = nullptr;
    UIForm* wait = nullptr;
    UIButton* cancel = nullptr;
    bool client = true;
    bool waiting = true;
};

TEST_F(WaitForHostTest, CancelStopsTheWaitThenClosesTheForm)
{
    ASSERT_TRUE(ZVOpenWaitForHost(manager));
    Cycles(4);
    ASSERT_EQ(manager->GetCurrentForm(), wait);
    Cancel();
    EXPECT_FALSE(waiting);
    // The first press finds the client waiting and only ends the wait; the second finds waiting
    // false and closes the form.
    EXPECT_EQ(manager->GetCurrentForm(), wait);
    Cancel();
    EXPECT_EQ(manager->GetCurrentForm(), under);
}

TEST_F(WaitForHostTest, CancelDoesNothingWithoutAClient)
{
    client = false;
    ASSERT_TRUE(ZVOpenWaitForHost(manager));
    Cycles(4);
    Cancel();
    EXPECT_TRUE(waiting);
    // With no client the press neither ends the wait nor closes the form, although waiting is
    // still true.
    EXPECT_EQ(manager->GetCurrentForm(), wait);
}

} // namespace
