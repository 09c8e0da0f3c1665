// The network debug page: the client's and the host's lines, a client
// without a world player, a name holding a conversion, tune states past the
// table, and the page written into a text control.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "corvane/network/NESynchronousCommunications.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/uishell/ZVNetworkDebugPage.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"

namespace {

// mIsServer keeps its default here, and that gives the client's lines.
TEST(NetworkDebugPage, AClientsLinesCarryItsTicksAndLagSimulation)
{
    ZVNetworkDebugInfo info;
    // The seven values all differ, so a line that read the wrong field would show a wrong number.
    info.mLastCTReceived = 120;
    info.mCurrentCT = 118;
    info.mPhysicsCTsProcessed = 117;
    info.mLagMinimumMs = 20;
    info.mLagMaximumMs = 250;
    info.mReceiveLossPercent = 5;
    info.mSendLossPercent = 2;
    // The whole list is compared, so the order of the lines and their line breaks count as much as
    // the numbers.
    const std::vector<std::string> want = {
        "******************* Received Information ****************\n\n",
        "The Last CT Received was 120\n",
        "The Current CT of the client is 118\n",
        "The Current Number of Physic CTs processed is 117\n",
        "\n******************* Lag Loss Information ****************\n\n",
        "The lag range is set at a min of 20ms and a max of 250ms\n",
        "The percentage of messages lost that are received to the client is set at 5.\n",
        "The percentage of messages lost that are sent to the server is set at 2.\n",
    };
    EXPECT_EQ(ZVNetworkDebugLines(info), want);
}

TEST(NetworkDebugPage, TheHostListsEveryClientsAnswers)
{
    ZVNetworkDebugInfo info;
    info.mIsServer = true;
    info.mServerCT = 400;
    info.mSinceLastSentMs = 35;
    info.mTuneState = 3;
    info.mResends = 2;
    info.mTuneLoopIterations = 9;
    info.mSendIntervalMs = 200;
    info.mSendIntervalCount = 4;
    info.mPhysicsTicksPerCT = 4;
    info.mResponsesSinceLastCT = 1;
    ZVNetworkDebugResponse named;
    named.mHasPlayer = true;
    // Used as a format, this name would make the formatter read arguments that were not passed; it
    // has to come out unchanged in lines[5].
    named.mPlayerName = UWideString("100%s %d");
    named.mSlot = 1;
    named.mCurrentCT = 399;
    named.mLastResponseMs = 80;
    named.mAverageResponseMs = 75;
    named.mLastPhysicsMs = 12;
    named.mAveragePhysicsMs = 11;
    named.mLastPhysicsCT = 399;
    named.mResponded = true;
    // mHasPlayer and the times keep their defaults. The line then shows "Player Removed" in place
    // of a name, after the word "Player" that starts it, and a CT of 0.
    ZVNetworkDebugResponse gone;
    gone.mSlot = 2;
    info.mResponses = {named, gone};
    const std::vector<std::string> lines = ZVNetworkDebugLines(info);
    // Five lines for the host, then four for each client: the named one has 5 to 8, the removed
    // one 9 to 12. Asserted because the checks below index up to 12.
    ASSERT_EQ(lines.size(), 5u + 2u * 4u);
    EXPECT_EQ(lines[1], "The Current CT of the server is 400 and the it was sent 35 milliseconds ago\n");
    EXPECT_EQ(lines[2], "The Current Tune State is Resend To Client with Num Resends at 2 and Num Tune Loop Iterations at 9\n");
    EXPECT_EQ(lines[3], "The Send Interval is set at 200ms with a send interval count of 4, and sending 4 physics ticks per CT\n");
    EXPECT_EQ(lines[4],
              "\n******************* Response Information(Number of Reponses Since Last CT: 1) ****************\n\n");
    EXPECT_EQ(lines[5], "Player 100%s %d has a slot of 1 with a Current CT of 399\n") << "a name is never a format";
    EXPECT_EQ(lines[6], "Last Response Time was 80ms with an Avg Response Time of 75ms\n");
    EXPECT_EQ(lines[7], "Last Reported Physics Time was 12ms with an Avg Physics Time of 11ms and last reported Physics CT was 399\n");
    EXPECT_EQ(lines[8], "The player HAS responded to the last communications tick message sent out.\n\n");
    EXPECT_EQ(lines[9], "Player Player Removed has a slot of 2 with a Current CT of 0\n");
    EXPECT_EQ(lines[12], "The player HAS NOT responded to the last communications tick message sent out.\n\n");

    const char* const names[] = {"Start", "No Errors", "Slow Client Response", "Resend To Client", "Boot Laggers",
                                 "Boot Slowest Responder", "Unknown"};
    // States 0 to 5 have names; 6 is the first past them and must give "Unknown".
    for (uint32_t state = 0; state < 7; ++state) EXPECT_STREQ(ZVNetworkTuneStateName(state), names[state]);
    // The largest value would be -1 as a signed number and slip under an upper limit compared that
    // way.
    EXPECT_STREQ(ZVNetworkTuneStateName(0xFFFFFFFFu), "Unknown");
}

// A communications object that is neither the engine's host nor its client.
class BareCommunications : public NESynchronousCommunications {
public:
    BareCommunications() : NESynchronousCommunications(0) {}
    void HandlePlayerRemoval() override {}
    // 7 rather than 0, so that a page which did read this tick would differ from the 0 the last
    // test expects.
    uint32_t GetCurrentCommunicationsTick() override { return 7; }
    bool IsClient() override { return true; }
    bool IsServer() override { return false; }
    long ProcessGuaranteedLocalUserInput(NEMessage*, uint8_t) override { return 0; }
    long ProcessLocalUserInput(NEMessage*, uint8_t) override { return 0; }
    long SearchForGame(bool) override { return 0; }
    void SetCurrentCommunicationsTick(uint32_t) override {}
};

// A label on a form with its manager, enough for a page to be written and read back. Members are
// destroyed in reverse order, so the display and the fonts outlive what is built on them.
struct PageFixture : ::testing::Test {
    uitest::Display display;
    uitest::Fonts fonts;
    std::unique_ptr<UIManager> manager;
    std::unique_ptr<UIForm> form;
    std::unique_ptr<UITextLabel> label;

    void SetUp() override
    {
        manager = std::make_unique<UIManager>(&display, nullptr, 2, 32, nullptr, 0);
        form = std::make_unique<UIForm>(2, 1, manager.get(), 40, false);
        UIFont* font = fonts.FindOrCreateFont(UWideString("Sans"), 12, 0, 0);
        font->Dereference();
        label = std::make_unique<UITextLabel>(font, 1, GERectangle(0.0f, 0.0f, 600.0f, 400.0f), form.get(), 2, 0, 0, 0, 0);
        form->AddControl(label.get(), 0);
    }
    void TearDown() override
    {
        // The communications object is global; one left behind would be found by the next test.
        ZVGetCommunications().Replace(nullptr);
        // The label leaves the form before it is deleted, and the form goes before its manager, so
        // neither is left pointing at a deleted object.
        form->RemoveControl(label.get(), 0);
        label.reset();
        form.reset();
        manager.reset();
    }
    // Puts a bar after each line of the label, so "a" and "b" give "a|b|". A search therefore
    // succeeds only when the text stands within one line.
    std::string Shown() const
    {
        std::string all;
        for (unsigned long i = 0; i < label->GetLineCount(); ++i) {
            UWideString line;
            label->GetText(line, i);
            all += static_cast<const char*>(line);
            all += "|";
        }
        return all;
    }
};

TEST_F(PageFixture, ThePageReplacesWhatTheControlShowed)
{
    // Gives the control something to lose: a page that was only appended would still show it.
    label->SetText(UWideString("old text"));
    ZVNetworkDebugInfo info;
    info.mLastCTReceived = 3;
    ZVWriteNetworkDebugPage(label.get(), info);
    const std::string shown = Shown();
    EXPECT_EQ(shown.find("old text"), std::string::npos);
    EXPECT_NE(shown.find("The Last CT Received was 3"), std::string::npos) << shown;

    // Without a communications object the page is empty; without a control
    // nothing happens.
    ZVGetCommunications().Replace(nullptr);
    // Without an info argument the page is filled from the global communications object, which was
    // just removed.
    ZVWriteNetworkDebugPage(label.get());
    EXPECT_EQ(Shown().find("Received"), std::string::npos);
    ZVWriteNetworkDebugPage(nullptr);
}

TEST_F(PageFixture, AnObjectOfNeitherKindGivesAnEmptyClientPage)
{
    // Replace takes the object over, so the test does not delete it; the Replace in TearDown does.
    ZVGetCommunications().Replace(new BareCommunications);
    ZVWriteNetworkDebugPage(label.get());
    const std::string shown = Shown();
    EXPECT_NE(shown.find("The Last CT Received was"), std::string::npos) << shown;
    // The object would answer 7, so the 0 shows that its tick was not asked for, even though
    // IsClient is true.
    EXPECT_NE(shown.find("The Current CT of the client is 0"), std::string::npos) << "only a client's own tick is read";
}

} // namespace
