// The online buddy and account forms as the built data set makes them,
// with the online object alone (no server answers): the buddy request's
// prompt, the send form's limit and kept text, a buddy's details, the
// reverse-buddy list, and the account forms' checks and day boxes.
#include <gtest/gtest.h>

#include "OnlineFormsFixture.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/screens/ZVUIOnlineAccounts.h"
#include "halvenmoor/screens/ZVUIOnlineBuddies.h"
#include "halvenmoor/screens/ZVUIOnlineSignIn.h"
#include "platform/online/LobbyLine.h"

namespace {

// Loads the forms under test together with the online message form, since the checks report their
// failures through that one.
class OnlineBuddyAccountForms : public OnlineFormsFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartOnline(
            "/tmp/online-account-forms-XXXXXX",
            {kzvFormOnlineMessage, kzvFormOnlineSendMessage, kzvFormOnlineUserInfo, kzvFormOnlineBuddyRequest,
             kzvFormOnlineReverseBuddies, kzvFormOnlineChangePassword, kzvFormOnlineCreateAccount,
             kzvFormOnlineEditAccount, kzvFormOnlineDeleteNickname, kzvFormOnlineAddNickname, kzvFormOnlineUpdateAccount}));
    }
    void TearDown() override
    {
        // The account creation test sets a fixed date; clearing it keeps that date from reaching
        // later tests.
        ZVSetAccountDateForTesting(nullptr);
        StopOnline();
    }
    static UIComboBox* Combo(UIForm* form, unsigned long index) { return dynamic_cast<UIComboBox*>(form->GetControl(index)); }
    // The text of the online message on top (empty: none) and the form
    // under it back on top.
    std::string TakeMessage()
    {
        UIForm* top = manager->GetCurrentForm();
        // With no message on top nothing is popped, and the empty result makes the caller's
        // comparison fail instead of closing the form under test.
        if (top == nullptr || top->GetFormID() != kzvFormOnlineMessage) return {};
        const std::string text = Text(top->GetControl(kzvOnlineMessageText));
        manager->Pop(false);
        Cycles(4);
        return text;
    }
    static std::string Str(long id) { return static_cast<const char*>(ZVScreenText(id)); }
};

TEST(OnlineUserInfo, HiddenAndMissingValuesShowTheNotGivenText)
{
    platform::online::ProfileInfo info;
    info.nick = "Ann";
    info.first = "Anna";
    info.last = "Lee";
    info.email = "ann@example.org";
    info.zip = "12345";
    info.country = "GB";
    info.birthDay = 3;
    info.birthMonth = 4;
    info.birthYear = 1990;
    info.sex = 0x501;
    UWideString values[10];
    ZVUserInfoValues(info, true, values);
    const std::string none = static_cast<const char*>(ZVScreenText(34442));
    EXPECT_EQ(std::string(static_cast<const char*>(values[0])), "Anna \"Ann\" Lee");
    EXPECT_EQ(std::string(static_cast<const char*>(values[1])), "ann@example.org");
    EXPECT_EQ(std::string(static_cast<const char*>(values[8])), "4/3/1990");
    EXPECT_EQ(values[2].GetLength(), 0u);
    struct Case {
        uint32_t mask;
        int32_t month;
        int line;
    };
    for (const Case& c : {Case{0x20, 4, 1}, Case{0, 0, 8}, Case{0x08, 4, 8}, Case{0x02, 4, 4}, Case{0x10, 4, 9}}) {
        platform::online::ProfileInfo hidden = info;
        hidden.publicMask = c.mask;
        hidden.birthMonth = c.month;
        ZVUserInfoValues(hidden, true, values);
        EXPECT_EQ(std::string(static_cast<const char*>(values[c.line])), none) << c.mask << " " << c.month;
    }
    ZVUserInfoValues(info, false, values);
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(std::string(static_cast<const char*>(values[n])), (n == 2 || n == 5) ? std::string() : none) << n;
}

TEST_F(OnlineBuddyAccountForms, ABuddyRequestShowsItsReasonLiterallyAfterTwoLineBreaks)
{
    // The nick and the reason both hold a slash that would be read as markup. Each must be
    // doubled, so "Cat/r255#" becomes "Cat//r255#" in the control's text, while the line break
    // inside the reason stays as it is.
    ZVShowBuddyRequest(9, "Cat/r255#", "first line\nsecond /b line");
    Cycles(4);
    ASSERT_EQ(Current(), kzvFormOnlineBuddyRequest);
    const std::string text = Text(manager->GetCurrentForm()->GetControl(kzvBuddyRequestText));
    EXPECT_NE(text.find("Cat//r255#"), std::string::npos) << text;
    EXPECT_NE(text.find(Str(34495) + "\n\nfirst line\nsecond //b line"), std::string::npos) << text;
    // Each request has its own form: a second one stacks over the first.
    UIForm* first = manager->GetCurrentForm();
    ZVShowBuddyRequest(10, "Dan", "");
    Cycles(4);
    EXPECT_NE(manager->GetCurrentForm(), first);
    // Denying closes only the request on top, which leaves the first one open and waiting for its
    // own answer.
    Trigger(manager->GetCurrentForm(), kzvBuddyRequestDeny, kzvTriggerReleased);
    Cycles(4);
    EXPECT_EQ(manager->GetCurrentForm(), first);
}

TEST_F(OnlineBuddyAccountForms, TheMessageIsCutAtItsTwoHundredFiftySixthCharacterAndKeptUnderAMessage)
{
    UIForm* form = Open(kzvFormOnlineSendMessage, new ZVUIEGSSMPSEOpen(UWideString("Bob")));
    ASSERT_NE(form, nullptr);
    std::string typed;
    // 256 characters make 512 bytes. The limit counts characters, so 255 of them stay, which are
    // the first 510 bytes of the typed text. A limit in bytes would cut far earlier.
    for (int i = 0; i < 256; ++i) typed += "\xC3\xA9";  // a two-byte character
    Type(form, kzvSendMessageText, typed);
    // The cut belongs to the text-changed event, which is fired here by hand.
    Trigger(form, kzvSendMessageText, kzvTriggerTextChanged);
    EXPECT_EQ(dynamic_cast<UIEditBox*>(form->GetControl(kzvSendMessageText))->GetCharCount(), 255u);
    EXPECT_EQ(BoxText(form, kzvSendMessageText), typed.substr(0, 510));
    Type(form, kzvSendMessageText, "a draft");
    ZVShowOnlineMessage(UWideString("covering"));
    Cycles(4);
    ASSERT_EQ(Current(), kzvFormOnlineMessage);
    // The box is emptied while the message covers the form, so the draft found afterwards can only
    // come from the kept copy.
    Type(form, kzvSendMessageText, "");
    EXPECT_EQ(TakeMessage(), "covering");
    ASSERT_EQ(Current(), kzvFormOnlineSendMessage);
    EXPECT_EQ(BoxText(form, kzvSendMessageText), "a draft");
    // Cancelling drops the kept copy as well, or the draft would turn up again in the next
    // message.
    Trigger(form, kzvSendMessageCancel, kzvTriggerReleased);
    EXPECT_EQ(ZVUnsentMessage().GetLength(), 0u);
}

TEST_F(OnlineBuddyAccountForms, RemovingTheLastReverseLineLeavesAListOnWhichRemoveDoesNothing)
{
    UIForm* form = Open(kzvFormOnlineReverseBuddies, new ZVUIEGSGWBSEOpen);
    ASSERT_NE(form, nullptr);
    auto* list = dynamic_cast<UILBString*>(form->GetControl(kzvReverseBuddyList));
    list->AppendLine(UWideString("Eve"));
    // A line is there but none is selected, so Remove must leave it alone.
    Trigger(form, kzvReverseBuddyRemove, kzvTriggerReleased);
    EXPECT_EQ(list->GetLineCount(), 1u) << "no selection";
    list->ChangeSelectionIndex(0, false, false);
    Trigger(form, kzvReverseBuddyRemove, kzvTriggerReleased);
    EXPECT_EQ(list->GetLineCount(), 0u);
    // The list is now empty and the line that was selected is gone; Remove must not act on the old
    // index.
    Trigger(form, kzvReverseBuddyRemove, kzvTriggerReleased);
    EXPECT_EQ(list->GetLineCount(), 0u);
}

TEST(OnlineAccountChecks, TheEmailScanWalksCharacters)
{
    struct Case {
        const char* email;
        bool valid;
    };
    const Case cases[] = {
        {"a@b.", true},          {"ann@example.org", true}, {"@b.c", false},       {"a@.b", false},
        {"a.b@c", false},        {"_@b.c", false},          {"x_@b.c", true},      {"\xC3\xA9@\xC3\xA9.", true},
        {"a@b", false},          {"", false},               {"--a--@--b--.", true}, {"a@@.", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ZVEmailLooksValid(c.email), c.valid) << c.email;
}

TEST(OnlineAccountChecks, ThirteenYearsLessADayIsTooYoungAndAMissingPartIsNotChecked)
{
    std::tm today{};
    // std::tm counts years from 1900 and months from 0, while the month passed to the check counts
    // from 1: June is 5 here and 6 in the calls.
    today.tm_year = 116;  // 2016
    today.tm_mon = 5;     // June
    today.tm_mday = 15;
    // The year is passed as its position in the year box, where 0 is "no year" and 1 is 1900, so
    // 2003 is 104.
    const unsigned long year2003 = 2003 - 1899;
    EXPECT_FALSE(ZVOldEnoughOn(16, 6, year2003, today)) << "a day short";
    // The limit has to be passed, not just reached: 13 * 365.25 = 4748.25 days is still refused,
    // and a birthday one day earlier is accepted.
    EXPECT_FALSE(ZVOldEnoughOn(15, 6, year2003, today)) << "exactly 4748.25 days";
    EXPECT_TRUE(ZVOldEnoughOn(14, 6, year2003, today));
    EXPECT_TRUE(ZVOldEnoughOn(0, 6, year2003, today)) << "day \"--\"";
    EXPECT_TRUE(ZVOldEnoughOn(16, 0, year2003, today));
}

TEST(OnlineAccountChecks, TheDayBoxesFollowTheCalendar)
{
    // Python's calendar gives the days of every month of the boxes' years.
    FILE* pipe = popen("python3 -c \"import calendar\nfor y in range(1900, 2004):\n"
                       " print(' '.join(str(calendar.monthrange(y, m)[1]) for m in range(1, 13)))\"",
                       "r");
    ASSERT_NE(pipe, nullptr);
    char line[128];
    unsigned long yearPosition = 1;
    int checked = 0;
    // Each line of output is one year, beginning with 1900 at position 1.
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        int days[12] = {};
        ASSERT_EQ(std::sscanf(line, "%d %d %d %d %d %d %d %d %d %d %d %d", &days[0], &days[1], &days[2], &days[3],
                              &days[4], &days[5], &days[6], &days[7], &days[8], &days[9], &days[10], &days[11]),
                  12);
        for (unsigned long m = 1; m <= 12; ++m) {
            // With true for the third argument February follows the leap years, so the result must
            // equal the calendar's in every month.
            EXPECT_EQ(ZVDaysInMonth(m, yearPosition, true), days[m - 1]) << 1899 + yearPosition << "-" << m;
            // The create form knows no leap years.
            EXPECT_EQ(ZVDaysInMonth(m, yearPosition, false), m == 2 ? 28 : days[m - 1]);
        }
        ++yearPosition;
        ++checked;
    }
    pclose(pipe);
    // 1900 to 2003 is 104 years. Without this check the test would pass with nothing compared if
    // python3 could not be run and the pipe gave no lines.
    EXPECT_EQ(checked, 104);
    EXPECT_EQ(ZVDaysInMonth(2, 0, true), 28) << "no year chosen: 1899";
    // With no month chosen all 31 days are offered.
    EXPECT_EQ(ZVDaysInMonth(0, 0, false), 31);
}

TEST_F(OnlineBuddyAccountForms, TheDayBoxKeepsTheChosenDayLoweredToTheMonthsLast)
{
    UIForm* form = Open(kzvFormOnlineUpdateAccount, new ZVUIEGSGUAEOpen);
    ASSERT_NE(form, nullptr);
    // The form is captured by reference, so after it is reassigned below this counts the lines of
    // the create form's box. The count is one more than the days, because of the "--" line.
    auto days = [&] { return Combo(form, kzvProfileDay)->GetListBox()->GetLineCount(); };
    EXPECT_EQ(days(), 32u) << "\"--\" and 31 days";
    // With "--" at position 0, a position in the box equals the day itself.
    Combo(form, kzvProfileDay)->SetCurrentSelection(31);
    Combo(form, kzvProfileMonth)->SetCurrentSelection(4);
    // The event reads the month already selected, so the selection comes first. April has 30 days,
    // and the chosen 31 is lowered to 30 rather than reset to "--".
    ZVUIEGSGAAEChangeMonth(true).ProcessEvent(form, nullptr);
    EXPECT_EQ(days(), 31u);
    unsigned long day = 0;
    Combo(form, kzvProfileDay)->GetCurrentSelection(day);
    EXPECT_EQ(day, 30u);
    Combo(form, kzvProfileMonth)->SetCurrentSelection(2);
    // 2000 is divisible by 400 and so a leap year: 29 days and "--" make 30 lines. 1900, further
    // down, is divisible by 100 but not by 400 and gives 29.
    Combo(form, kzvProfileYear)->SetCurrentSelection(2000 - 1899);
    ZVUIEGSGAAEChangeMonth(true).ProcessEvent(form, nullptr);
    EXPECT_EQ(days(), 30u) << "February 2000";
    Combo(form, kzvProfileYear)->SetCurrentSelection(1900 - 1899);
    ZVUIEGSGAAEChangeMonth(true).ProcessEvent(form, nullptr);
    EXPECT_EQ(days(), 29u) << "February 1900";
    // The create form: February always 28.
    manager->PopAll();
    Cycles(4);
    form = Open(kzvFormOnlineCreateAccount, new ZVUIEGSGAAEOpen);
    Combo(form, kzvProfileYear)->SetCurrentSelection(2000 - 1899);
    Combo(form, kzvProfileMonth)->SetCurrentSelection(2);
    // Here the change goes through the form's own bound event. For the same February 2000 the
    // create form gives one line fewer than the update form did.
    Trigger(form, kzvProfileMonth, kzvTriggerSelectionChanged);
    EXPECT_EQ(days(), 29u);
}

TEST_F(OnlineBuddyAccountForms, AccountCreationStopsAtTheFirstFailedCheck)
{
    std::tm today{};
    today.tm_year = 116;
    today.tm_mon = 5;
    today.tm_mday = 15;
    // With today fixed at 15 June 2016, the last row's birthday of 16 June 2003 stays one day
    // short of thirteen years, whenever the test is run.
    ZVSetAccountDateForTesting(&today);
    UIForm* form = Open(kzvFormOnlineCreateAccount, new ZVUIEGSGAAEOpen);
    ASSERT_NE(form, nullptr);
    struct Case {
        const char* email;
        const char* password;
        const char* confirm;
        const char* nick;
        bool agreed;
        unsigned long day;
        long message;
    };
    const unsigned long y2003 = 2003 - 1899;
    // The first row fails several checks at once and must report only the empty email. Each later
    // row gets one step further: email form, empty password, confirmation (which tells "p" from
    // "P"), nick, agreement, age.
    const Case cases[] = {
        {"", "", "", "", false, 0, 34598},
        {"@x.y", "p", "p", "n", true, 0, 34599},
        {"a@b.c", "", "", "n", true, 0, 34608},
        {"a@b.c", "p", "P", "n", true, 0, 34649},
        {"a@b.c", "p", "p", "", true, 0, 34609},
        {"a@b.c", "p", "p", "n", false, 0, 34652},
        {"a@b.c", "p", "p", "n", true, 16, 34654},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Type(form, kzvAccountEmail, c.email);
        Type(form, kzvAccountPassword, c.password);
        Type(form, kzvAccountConfirm, c.confirm);
        Type(form, kzvAccountNick, c.nick);
        dynamic_cast<UICheckBox*>(form->GetControl(kzvAccountAgreement))->SetCheckedWithoutEventTrigger(c.agreed);
        // Only the age row gives a date. The others leave all three boxes at "--", which the age
        // check lets through.
        Combo(form, kzvProfileMonth)->SetCurrentSelection(c.day != 0 ? 6 : 0);
        Combo(form, kzvProfileYear)->SetCurrentSelection(c.day != 0 ? y2003 : 0);
        ZVUIEGSGAAEChangeMonth(false).ProcessEvent(form, nullptr);
        // The day is selected last, because the event before it fits the day list to the month and
        // year.
        Combo(form, kzvProfileDay)->SetCurrentSelection(c.day);
        Trigger(form, kzvAccountOk, kzvTriggerReleased);
        Cycles(4);
        // Taking the message also closes it, so the next row finds the create form on top again.
        EXPECT_EQ(TakeMessage(), Str(c.message));
    }
}

TEST_F(OnlineBuddyAccountForms, TheNicknameChecksOfTheEditForm)
{
    WithOnline([](ZVGameSpy& g) { g.SetNicknames({"abc"}); });
    UIForm* edit = Open(kzvFormOnlineEditAccount, new ZVUIEGSGEAEOpen);
    ASSERT_NE(edit, nullptr);
    auto* list = dynamic_cast<UILBString*>(edit->GetControl(kzvEditNicknames));
    ASSERT_EQ(list->GetLineCount(), 1u);
    list->ChangeSelectionIndex(0, false, false);
    // "abc" is the only nickname, and the last one cannot be deleted.
    Trigger(edit, kzvEditDeleteNickname, kzvTriggerReleased);
    Cycles(4);
    EXPECT_EQ(TakeMessage(), Str(34614));
    EXPECT_EQ(Current(), kzvFormOnlineEditAccount) << "no confirmation after that";
    // The one in use cannot go; another asks first.
    WithOnline([](ZVGameSpy& g) {
        g.SetNicknames({"abc", "Other"});
        g.ChooseNick("Other");
    });
    ZVRefreshNicknames();
    ASSERT_EQ(list->GetLineCount(), 2u);
    list->ChangeSelectionIndex(1, false, false);
    Trigger(edit, kzvEditDeleteNickname, kzvTriggerReleased);
    Cycles(4);
    EXPECT_EQ(TakeMessage(), Str(34639));
    list->ChangeSelectionIndex(0, false, false);
    Trigger(edit, kzvEditDeleteNickname, kzvTriggerReleased);
    Cycles(4);
    ASSERT_EQ(Current(), kzvFormOnlineDeleteNickname);
    EXPECT_EQ(Text(manager->GetCurrentForm()->GetControl(kzvDeleteNickText)), "abc");
    // Leaves the confirmation without answering it, so "abc" still exists for the duplicate check
    // below.
    manager->PopTo(edit, false);
    Cycles(4);

    struct Case {
        const char* nick;
        long message;
    };
    // An empty nickname, one already taken and one with a backslash are each refused with their
    // own message. "ABC" counts as taken because the comparison with "abc" ignores case.
    for (const Case& c : {Case{"", 34606}, Case{"ABC", 34607}, Case{"a\\b", 34650}}) {
        SCOPED_TRACE(c.nick);
        UIForm* add = Open(kzvFormOnlineAddNickname, new ZVUIEGSGEANAEOpen);
        ASSERT_NE(add, nullptr);
        Type(add, kzvAddNickBox, c.nick);
        Trigger(add, kzvAddNickOk, kzvTriggerReleased);
        Cycles(4);
        EXPECT_EQ(TakeMessage(), Str(c.message));
        // A refused nickname leaves the add form open, so that it can be corrected.
        EXPECT_EQ(Current(), kzvFormOnlineAddNickname);
        manager->PopTo(edit, false);
        Cycles(4);
    }
}

TEST_F(OnlineBuddyAccountForms, ThePasswordChangeChecksInOrder)
{
    WithOnline([](ZVGameSpy& g) { g.SetLogonAccount("a@b.c", "Old pw"); });
    struct Case {
        const char* current;
        const char* next;
        const char* confirm;
        long message;
    };
    // The current password is compared with its case, so "old pw" fails against "Old pw". The last
    // row shows the order: its new password is empty too, yet the message is the one for the
    // current password, 34645, not 34643.
    const Case cases[] = {
        {"old pw", "n", "n", 34645}, {"Old pw", "", "", 34643}, {"Old pw", "new", "New", 34576}, {"", "", "", 34645}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each row starts from an empty stack and a newly opened form, so no text or message is
        // left from the row before.
        manager->PopAll();
        Cycles(4);
        UIForm* form = Open(kzvFormOnlineChangePassword, new ZVUIEGSGMPPEOpen);
        ASSERT_NE(form, nullptr);
        Type(form, kzvPasswordCurrent, c.current);
        Type(form, kzvPasswordNew, c.next);
        Type(form, kzvPasswordConfirm, c.confirm);
        Trigger(form, kzvPasswordOk, kzvTriggerReleased);
        Cycles(4);
        EXPECT_EQ(TakeMessage(), Str(c.message));
    }
}

} // namespace
