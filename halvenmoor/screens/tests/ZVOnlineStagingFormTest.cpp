// The staging form (53) as the built data set makes it, with the online
// object alone (no server answers): the room's people with their ready
// marks, the chat line's room, the chat box, the player menu and Leave.
#include <gtest/gtest.h>

#include "OnlineFormsFixture.h"

#include <filesystem>
#include <string>
#include <vector>

#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/screens/ZVUIOnlineBuddies.h"
#include "halvenmoor/screens/ZVUIOnlineLobby.h"
#include "halvenmoor/screens/ZVUIOnlineSignIn.h"
#include "halvenmoor/screens/ZVUIOnlineStaging.h"

namespace {

// Checks the staging form against an online object whose state the tests set by hand, since no
// server answers. The fixture puts the player Ann into one staging room. A test then changes the
// members, the ready flags or the chat on the object, and where the member list is concerned it
// calls ZVRefreshStagingMembers before it reads the lines back. Names and chat lines holding text
// codes run through the tests, to see that forms show them as written while the object keeps them
// unchanged.
constexpr const char kRoom[] = "#vs-7-1";

class OnlineStagingForm : public OnlineFormsFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartOnline("/tmp/online-staging-form-XXXXXX",
                                            {kzvFormOnlineLobby, kzvFormOnlineStaging, kzvFormOnlineSendMessage,
                                             kzvFormOnlineMessage}));
        // The nick decides which member line counts as the player's own, and the room decides
        // whose changes are taken, so both are set before a form opens.
        WithOnline([](ZVGameSpy& online) {
            online.SetNick("Ann");
            online.SetStagingRoom(kRoom);
        });
    }
    // The room's people as its listing found them, drawn on the form.
    void ListMembers()
    {
        {
            // The inner block gives the lock back before the redraw below it.
            ZVGameSpy::Access online = ZVGameSpy::Acquire();
            std::lock_guard<std::recursive_mutex> own(online->Lock());
            // The last argument is the kind of room the listing is for. 2 is the staging room; a
            // listing of kind 1 leaves this form's list empty.
            online->SetRoomMembers({{"Ann", 1, false}, {"Bob/r255#", 2, false}, {"Cid", 3, false}}, 2);
        }
        ZVRefreshStagingMembers();
    }
    void TearDown() override
    {
        StopOnline();
        // The map types are static and would otherwise carry over into the next test.
        ZVRandomMap::ClearMapTypes();
    }
    // Points the mouse at a line of the member list.
    static bool PointAtMember(UIForm* form, unsigned long wanted)
    {
        auto* list = dynamic_cast<UILBString*>(form->GetControl(kzvStagingMemberList));
        const GERectangle& area = list->GetRectangle();
        unsigned long line = 99;
        // Goes down the list one unit at a time until it reports the wanted line, so no line
        // height is assumed. On success the mouse is left at that point, which the menu event then
        // reads. It returns false if the list has no such line.
        for (float y = area.GetTop() + 1; y < area.GetBottom(); y += 1.0f) {
            form->UpdateMouseLocation(GE2DPoint(area.GetLeft() + 5, y));
            if (list->ComputeSelectionIndexFromYScreenPos(y, line) && line == wanted) return true;
        }
        return false;
    }
};

// The texture code that stands before a name. The expected lines are this mark followed by the
// name with its slashes doubled.
const std::string kReady = "/t[textures\\Ready]";
const std::string kNotReady = "/t[textures\\NotReady]";

TEST_F(OnlineStagingForm, TheRoomsPeopleShowWithTheirReadyMarksAndTheirNamesLiterally)
{
    UIForm* staging = Open(kzvFormOnlineStaging, new ZVUIEGSSRSEOpen);
    ASSERT_NE(staging, nullptr);
    ListMembers();
    EXPECT_EQ(Lines(staging, kzvStagingMemberList),
              (std::vector<std::string>{kNotReady + "Ann", kNotReady + "Bob//r255#", kNotReady + "Cid"}));

    // A ready flag a member, by nick without regard to case; other rooms'
    // and strangers' changes are ignored.
    struct Case {
        const char* room;
        const char* nick;
        bool ready;
        std::vector<std::string> lines;
    };
    // The cases build on each other, so their order matters. Bob turns ready in the first and
    // stays so until the last clears him, and Cid's flag from the fourth is still there then. The
    // fourth also shows that the room's name is matched without regard to case.
    const Case cases[] = {
        {kRoom, "bob/R255#", true, {kNotReady + "Ann", kReady + "Bob//r255#", kNotReady + "Cid"}},
        {"#vs-9-9", "Cid", true, {kNotReady + "Ann", kReady + "Bob//r255#", kNotReady + "Cid"}},
        {kRoom, "Zed", true, {kNotReady + "Ann", kReady + "Bob//r255#", kNotReady + "Cid"}},
        {"#VS-7-1", "Cid", true, {kNotReady + "Ann", kReady + "Bob//r255#", kReady + "Cid"}},
        {kRoom, "Bob/r255#", false, {kNotReady + "Ann", kNotReady + "Bob//r255#", kReady + "Cid"}},
    };
    for (const Case& c : cases) {
        WithOnline([&](ZVGameSpy& g) { g.OnReadyChanged(c.room, c.nick, c.ready); });
        ZVRefreshStagingMembers();
        EXPECT_EQ(Lines(staging, kzvStagingMemberList), c.lines) << c.room << " " << c.nick;
    }
    // A stranger's flag is not merely left undrawn, it is not kept at all.
    WithOnline([](ZVGameSpy& g) { EXPECT_FALSE(g.IsReady("Zed")); });

    // Members listed for another room draw no line here.
    WithOnline([](ZVGameSpy& g) { g.SetRoomMembers({{"Dan", 4, false}}, 1); });
    ZVRefreshStagingMembers();
    EXPECT_TRUE(Lines(staging, kzvStagingMemberList).empty());
}

TEST_F(OnlineStagingForm, TheChatLineSpeaksInTheStagingRoomAndTheBoxShowsTheRoomsLinesLiterally)
{
    UIForm* staging = Open(kzvFormOnlineStaging, new ZVUIEGSSRSEOpen);
    ASSERT_NE(staging, nullptr);
    auto* line = dynamic_cast<UIEditBox*>(staging->GetControl(kzvStagingChatLine));
    ASSERT_NE(line, nullptr);
    // Four lines fill the flood window, so only lines sent to the staging
    // room count; the room (kind 2) is the only room this player is in.
    for (int i = 0; i < 4; ++i) {
        line->SetText(UWideString("hello"));
        Trigger(staging, kzvStagingChatLine, kzvTriggerEnterKey);
        UWideString left;
        line->GetAllText(left);
        EXPECT_EQ(left.GetLength(), 0u) << "the line is emptied";
    }
    WithOnline([](ZVGameSpy& g) { EXPECT_FALSE(g.CanSendChatMessage()) << "four lines went to the room"; });

    ZVShowWelcomeChatLine("Bob/r255#", "see /t[x] here");
    // The name and the words are both written with doubled slashes, so "/t[x]" does not turn into
    // a picture.
    const std::string text = Text(staging->GetControl(kzvStagingChatBox));
    EXPECT_NE(text.find("Bob//r255#"), std::string::npos) << text;
    EXPECT_NE(text.find("see //t[x] here"), std::string::npos) << text;
}

TEST_F(OnlineStagingForm, ThePlayerMenuNamesTheMembersRecordAndOnesOwnLineHasNone)
{
    UIForm* staging = Open(kzvFormOnlineStaging, new ZVUIEGSSRSEOpen);
    ASSERT_NE(staging, nullptr);
    ListMembers();
    WithOnline([](ZVGameSpy& g) { g.SetShowingBuddyList(true); });  // the room's people all the same
    ASSERT_TRUE(PointAtMember(staging, 0));
    ZVUIEGSCLSEBuddyListOpenEvent().ProcessEvent(staging, nullptr);
    EXPECT_TRUE(Lines(staging, kzvStagingMemberMenu).empty()) << "one's own line";
    ASSERT_TRUE(PointAtMember(staging, 1));
    ZVUIEGSCLSEBuddyListOpenEvent().ProcessEvent(staging, nullptr);
    EXPECT_EQ(Lines(staging, kzvStagingMemberMenu),
              (std::vector<std::string>{static_cast<const char*>(ZVScreenText(34395)),
                                        static_cast<const char*>(ZVScreenText(34396))}));
    // The name behind the menu is the nick itself with its single slash, not the doubled form that
    // the list shows.
    EXPECT_EQ(std::string(static_cast<const char*>(ZVLobbyMenuName())), "Bob/r255#");
    auto* menu = dynamic_cast<UILBString*>(staging->GetControl(kzvStagingMemberMenu));
    menu->ChangeSelectionIndex(0, false, false);
    Trigger(staging, kzvStagingMemberMenu, kzvTriggerReleased);
    Cycles(4);
    EXPECT_EQ(Current(), kzvFormOnlineSendMessage);
}

TEST_F(OnlineStagingForm, LeaveQuitsTheRoomAndGoesBackToTheChatLobby)
{
    // Opened first so that it lies under the staging form and Leave has a form to go back to.
    UIForm* lobby = Open(kzvFormOnlineLobby, new ZVUIEGSCLSEOpen);
    ASSERT_NE(lobby, nullptr);
    UIForm* staging = Open(kzvFormOnlineStaging, new ZVUIEGSSRSEOpen);
    ASSERT_NE(staging, nullptr);
    Trigger(staging, kzvStagingLeaveButton, kzvTriggerReleased);
    Cycles(4);
    EXPECT_EQ(Current(), kzvFormOnlineLobby);
    WithOnline([](ZVGameSpy& g) {
        // Leaving has to clear both: the room the player is in and the channel of the selected
        // server.
        EXPECT_TRUE(g.StagingRoom().empty());
        EXPECT_TRUE(g.SelectedServer().channel.empty());
    });
}

}  // namespace
