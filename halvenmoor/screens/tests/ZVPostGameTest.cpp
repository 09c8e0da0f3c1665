// The post-game summary: the shown players, time texts, the combat rate,
// stars, the epoch range, the tabs and Next Graph, and the results report
// read back from a UDP listener on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "ScreenFixture.h"
#include "halvenmoor/screens/ZVUIPostGame.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/world/ZVGameSummary.h"

namespace {

// The first record is not a shown player, so the count is the records less one, capped at eight.
// With no records the subtraction must not be done unsigned, or it would wrap to a huge number and
// come out as 8.
TEST(PostGame, AtMostEightPlayersAreShown)
{
    const struct {
        size_t records;
        size_t shown;
    } cases[] = {{0, 0}, {1, 0}, {3, 2}, {9, 8}, {10, 8}, {17, 8}};
    for (const auto& c : cases) EXPECT_EQ(ZVPGSShownPlayerCount(c.records), c.shown) << c.records;
}

TEST(PostGame, TimeTextMatchesDivmodSplits)
{
    // Expected texts from Python: h, r = divmod(ms, 3600000); m, r =
    // divmod(r, 60000); s = r // 1000; "%d:%02d:%02d".
    const struct {
        // Hours run on past 24. The largest 32-bit value is 1193 hours with 167295 ms left, which
        // is 2 minutes and 47 seconds.
        uint32_t ms;
        const char* text;
    } cases[] = {
        {0u, "0:00:00"},         {999u, "0:00:00"},       {59000u, "0:00:59"},     {59999u, "0:00:59"},
        {60000u, "0:01:00"},     {3725000u, "1:02:05"},   {3599999u, "0:59:59"},   {3600000u, "1:00:00"},
        {86399999u, "23:59:59"}, {4294967295u, "1193:02:47"},
    };
    for (const auto& c : cases) EXPECT_EQ(ZVPGSTimeText(c.ms), c.text) << c.ms;
}

// For 10, 5 and 900000 ms the sum is 35 x 1000 / 900 = 38.89, and adding 0.5 before cutting gives
// 39.
TEST(PostGame, CombatRateCountsAGameShorterThanASecondAsOneSecond)
{
    // Fifteen minutes: trunc((3A + B) x 1000 / 900 + 0.5).
    EXPECT_EQ(ZVPGSCombatRate(10, 5, 900000), 39);
    EXPECT_EQ(ZVPGSCombatRate(0, 0, 900000), 0);
    // Taking these lengths as one second gives (3 x 2 + 1) x 1000 / 1 = 7000 and keeps a length of
    // 0 from dividing by zero.
    for (uint32_t length : {0u, 1u, 999u}) EXPECT_EQ(ZVPGSCombatRate(2, 1, length), 7000) << length;
    EXPECT_EQ(ZVPGSCombatRate(2, 1, 1000), 7000);
    EXPECT_EQ(ZVPGSCombatRate(2, 1, 2000), 3500);
}

// A star needs the value to equal the best. A best of 0 earns one just where the lowest wins, so a
// column in which nobody scored stays without stars.
TEST(PostGame, StarsGoToEveryBestValueAndNotToZeroWhereTheLargestWins)
{
    const struct {
        uint32_t value, best;
        bool lowest, star;
    } cases[] = {{7, 7, false, true}, {6, 7, false, false}, {0, 0, false, false},
                 {0, 0, true, true},  {3, 0, true, false},  {2, 2, true, true}};
    for (const auto& c : cases) EXPECT_EQ(ZVPGSGetsStar(c.value, c.best, c.lowest), c.star);
}

// Builds four records, of which the first is skipped by the player lists, leaving three players:
// one human and two computer players who share a name. The quit states are all nonzero, which the
// report needs, but a single human is too few for it, so the sending test adds another.
ZVGameSummary TwoPlayerSummary()
{
    ZVGameSummary summary;
    summary.mRecords.resize(4);
    const char* names[] = {"nature", "Anna", "Bot", "Bot"};
    for (size_t p = 0; p < 4; ++p) {
        summary.mRecords[p].mDisplayName = names[p];
        summary.mRecords[p].mHuman = p == 1 ? 1 : 0;
        summary.mRecords[p].mQuitState = p == 1 ? 1 : 2;
    }
    summary.mNetworkStartValue = 77;
    summary.mDuration = 600000;
    return summary;
}

TEST(PostGame, EpochRangeStartsAtTheEarliestStartAndNeverPastThirteen)
{
    ZVGameSummary summary = TwoPlayerSummary();
    // The summary is a local, non-const object, so writing through the cast is allowed. It fills
    // the series directly, which lets the test choose samples and maximum freely.
    auto& epochs1 = const_cast<ZVPStatisticSeries&>(summary.mRecords[1].mStatistics.GetSeries(12));
    epochs1.mSamples = {{0, 0}, {5, 10}, {7, 20}};
    epochs1.mMaximum = 7;
    auto& epochs2 = const_cast<ZVPStatisticSeries&>(summary.mRecords[2].mStatistics.GetSeries(12));
    epochs2.mSamples = {{0, 0}, {14, 5}};
    epochs2.mMaximum = 14;
    auto& epochs3 = const_cast<ZVPStatisticSeries&>(summary.mRecords[3].mStatistics.GetSeries(12));
    epochs3.mSamples = {{0, 0}, {14, 5}};
    epochs3.mMaximum = 14;
    // The leading 0 sample is not a start. The first nonzero values are 5, 14 and 14, so the range
    // begins at 5, and the maximum of 14 is held to 13.
    ZVPGSEpochRange range = ZVPGSComputeEpochRange(summary);
    EXPECT_EQ(range.mFirst, 5);
    EXPECT_EQ(range.mLast, 13);
    // Now each player's first nonzero value is 14, so the start itself has to be held to 13.
    epochs1.mSamples = {{0, 0}, {14, 10}};
    range = ZVPGSComputeEpochRange(summary);
    EXPECT_EQ(range.mFirst, 13);
}

TEST(PostGame, ComputerPlayersAreNumberedInTheReportList)
{
    // Record 0 is left out, so stats[0] comes from record 1. Numbers are added to the computer
    // players' names and restart at 01, while the human's name stays as it is.
    const std::vector<ZVPGSEPlayerStat> stats = ZVPGSMakePlayerStats(TwoPlayerSummary());
    ASSERT_EQ(stats.size(), 3u);
    EXPECT_EQ(std::string(stats[0].mName), "Anna");
    EXPECT_EQ(std::string(stats[1].mName), "Bot01");
    EXPECT_EQ(std::string(stats[2].mName), "Bot02");
    for (const auto& stat : stats) {
        // A line is 21 bytes, the name and a closing zero byte: 26 for "Anna" and 27 for "Bot01".
        // The size method must agree with the line actually built.
        EXPECT_EQ(stat.BuildReportLine().size(), std::strlen(stat.mName) + 22);
        EXPECT_EQ(stat.GetReportLineSize(), std::strlen(stat.mName) + 22);
    }
}

// Any white space separates the two words, and text after the second is ignored. The port must be
// a whole decimal word from 1 to 65535, so "90x" is refused and not read as 90.
TEST(PostGame, ReportAddressesAreTwoShortWordsAndAPortInRange)
{
    const struct {
        const char* text;
        bool ok;
        const char* address;
        uint16_t port;
    } cases[] = {
        {"127.0.0.1 9000", true, "127.0.0.1", 9000},
        {"  host.example\n\t65535 trailing", true, "host.example", 65535},
        {"127.0.0.1 1", true, "127.0.0.1", 1},
        {"127.0.0.1 0", false, "", 0},
        {"127.0.0.1 65536", false, "", 0},
        {"127.0.0.1 -5", false, "", 0},
        {"127.0.0.1 90x", false, "", 0},
        {"127.0.0.1", false, "", 0},
        {"", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string address;
        uint16_t port = 0;
        EXPECT_EQ(ZVParseReportAddress(c.text, address, port), c.ok);
        // The outputs are compared on success alone, so callers should not count on what a refused
        // text leaves in them.
        if (c.ok) {
            EXPECT_EQ(address, c.address);
            EXPECT_EQ(port, c.port);
        }
    }
    std::string address;
    uint16_t port = 0;
    // 63 characters is the longest address accepted.
    EXPECT_FALSE(ZVParseReportAddress(std::string(64, 'a') + " 9000", address, port));
    EXPECT_TRUE(ZVParseReportAddress(std::string(63, 'a') + " 9000", address, port));
    // A number too long for any integer type must be refused, not wrapped into a port that looks
    // valid.
    EXPECT_FALSE(ZVParseReportAddress("127.0.0.1 " + std::string(100, '9'), address, port));
}

// A UDP listener on 127.0.0.1 and a sender that sends to it.
class Listener {
public:
    // The port is left at 0 in the zeroed address, so the system picks a free one at bind and
    // getsockname reads it back. Tests can then run side by side without agreeing on a port.
    Listener()
    {
        mSocket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(mSocket, reinterpret_cast<sockaddr*>(&at), sizeof at);
        socklen_t length = sizeof at;
        getsockname(mSocket, reinterpret_cast<sockaddr*>(&at), &length);
        mPort = ntohs(at.sin_port);
    }
    ~Listener() { close(mSocket); }
    uint16_t Port() const { return mPort; }
    // The datagrams that arrive within half a second of each other.
    std::vector<std::vector<uint8_t>> Receive()
    {
        std::vector<std::vector<uint8_t>> got;
        pollfd wait{mSocket, POLLIN, 0};
        // Each pass waits up to 500 ms for the next datagram, so a normal call ends with half a
        // second of silence. The limit of 16 ends the loop even if datagrams keep coming.
        while (got.size() < 16 && poll(&wait, 1, 500) > 0) {
            std::vector<uint8_t> buffer(2048);
            const ssize_t n = recv(mSocket, buffer.data(), buffer.size(), 0);
            if (n < 0) break;
            // One recv takes one datagram. Cutting the buffer to its length lets the tests check
            // datagram sizes exactly.
            buffer.resize(static_cast<size_t>(n));
            got.push_back(buffer);
        }
        return got;
    }
    // Has the shape of a report sender: 0 means sent and anything else means failure. A datagram
    // counts as sent when its full length was accepted.
    static long Send(const std::string& address, uint16_t port, std::vector<uint8_t>& bytes)
    {
        if (address != "127.0.0.1") return 1; // only the loopback address
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const ssize_t n = sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        close(s);
        return n == static_cast<ssize_t>(bytes.size()) ? 0 : 1;
    }

private:
    int mSocket = -1;
    uint16_t mPort = 0;
};

// Reads four bytes with the lowest first, whatever the host's byte order. The caller must make
// sure that at + 3 is inside the bytes. The casts come before the shifts so that a high top byte
// is not shifted into the sign bit of an int.
uint32_t U32(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

TEST(PostGame, TheReportReachesAListenerAsAHeaderAndOneLinePerPlayer)
{
    ZVGameSummary summary = TwoPlayerSummary();
    // This also changes the names: the human "Bot" keeps the plain name, and the one computer
    // player left becomes "Bot01".
    summary.mRecords[2].mHuman = 1; // two humans
    Listener listener;
    const std::string file = "127.0.0.1 " + std::to_string(listener.Port()) + "\n";
    // The result counts datagrams: one header and three player lines.
    ASSERT_EQ(ZVPGSSendReport(summary, true, true, file, &Listener::Send), 4u);
    // The listener was bound before the sending, so the datagrams wait in its socket until they
    // are read here.
    const auto got = listener.Receive();
    ASSERT_EQ(got.size(), 4u);
    // Five 32-bit words make up the header. The word at offset 12 is the number of player lines
    // that follow, and the one at 4 is the network start value, which each line repeats at the
    // same offset.
    ASSERT_EQ(got[0].size(), 20u);
    EXPECT_EQ(U32(got[0], 0), 1000u);
    EXPECT_EQ(U32(got[0], 4), 77u);
    EXPECT_EQ(U32(got[0], 8), 600000u);
    EXPECT_EQ(U32(got[0], 12), 3u);
    EXPECT_EQ(U32(got[0], 16), 2u);
    const char* names[] = {"Anna", "Bot", "Bot01"};
    for (size_t i = 0; i < 3; ++i) {
        const auto& line = got[i + 1];
        ASSERT_EQ(line.size(), std::strlen(names[i]) + 22);
        EXPECT_EQ(U32(line, 0), 1001u);
        EXPECT_EQ(U32(line, 4), 77u);
        // The name begins at byte 21 and the zero after it is the last byte. For "Anna" the name
        // fills bytes 21 to 24 and the zero is byte 25.
        EXPECT_EQ(line[21 + std::strlen(names[i])], 0);
        EXPECT_EQ(std::string(line.begin() + 21, line.end() - 1), names[i]);
    }
}

// Each call breaks one condition and leaves the others met, so a check that was dropped would let
// a report through.
TEST(PostGame, NoReportWithoutEveryCondition)
{
    ZVGameSummary summary = TwoPlayerSummary();
    summary.mRecords[2].mHuman = 1;
    int sends = 0;
    // Reports success, so a wrongly sent datagram would show in the returned count as well as in
    // sends.
    ZVReportSender count = [&](const std::string&, uint16_t, std::vector<uint8_t>&) -> long { return ++sends, 0; };
    EXPECT_EQ(ZVPGSSendReport(summary, false, true, "127.0.0.1 9", count), 0u);
    EXPECT_EQ(ZVPGSSendReport(summary, true, false, "127.0.0.1 9", count), 0u);
    EXPECT_EQ(ZVPGSSendReport(summary, true, true, "127.0.0.1", count), 0u);
    summary.mRecords[3].mQuitState = 0; // still playing
    EXPECT_EQ(ZVPGSSendReport(summary, true, true, "127.0.0.1 9", count), 0u);
    // The fresh summary also restores the quit state changed above, so the lack of a second human
    // is the sole reason left to refuse.
    summary = TwoPlayerSummary(); // one human only
    EXPECT_EQ(ZVPGSSendReport(summary, true, true, "127.0.0.1 9", count), 0u);
    EXPECT_EQ(sends, 0);
}

class PostGameScreenTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        // The titles are put together from these texts, so the fixture starts with them loaded.
        // Each number comes out as "text" followed by itself, which lets a test see which ones
        // were used.
        Start(Texts({31232, 31281, 31237, 31238, 31239, 31240, 31241, 31242, 31244}));
        saved = gRegistrySettings.mLastPostGameStatsPage;
        summary = TwoPlayerSummary();
        // The service hands out the address of the fixture's member, so a change a test makes
        // before opening the form is seen by it.
        ZVGetPostGameServices().summary = [this] { return &summary; };
        form = AddForm(kzvFormPostGame, 1600);
        for (unsigned long i = 1; i <= 16; ++i) AddLabel(form, i);
        AddLabel(form, kzvPostGameTitle);
        for (unsigned long i = 34; i <= 40; ++i) AddButton(form, i);
    }
    void TearDown() override
    {
        gRegistrySettings.mLastPostGameStatsPage = saved;
        // Drops the lambda that points into this fixture, along with any service a test set for
        // itself.
        ZVGetPostGameServices() = ZVPostGameServices();
        ScreenFixture::TearDown();
    }
    // Runs the form's open event directly, so the form is filled when this returns. The reference
    // from CreateFormEvent is given up afterwards. A failed ASSERT leaves just this helper, and
    // the calling test goes on.
    void Open()
    {
        UIEvent* open = manager->CreateFormEvent(13);
        ASSERT_NE(open, nullptr);
        open->ProcessEvent(form, nullptr);
        open->Dereference();
    }
    ZVGameSummary summary;
    UIForm* form = nullptr;
    int32_t saved = 1;
};

TEST_F(PostGameScreenTest, OpensOnTheRememberedTabAndShowsTheShownPlayersRows)
{
    // Twelve records make eleven players, so the cap of eight applies: rows 1 to 8 show and rows 9
    // to 16 are hidden.
    summary.mRecords.resize(12);
    gRegistrySettings.mLastPostGameStatsPage = 3;
    Open();
    // The last part of the title follows the page: page 3 uses text 31239 and page 1 uses 31237.
    EXPECT_EQ(LabelText(form->GetControl(kzvPostGameTitle)), "text 31232 text 31281 text 31239");
    for (unsigned long row = 1; row <= 16; ++row)
        EXPECT_EQ(form->GetControl(row)->GetDisplayMode(), row <= 8 ? 1u : 0u) << row;
    EXPECT_EQ(LabelText(form->GetControl(1)), "Anna");
    // A remembered Economy tab opens as Summary while the economy is hidden.
    gRegistrySettings.mLastPostGameStatsPage = 4;
    ZVGetPostGameServices().economyHidden = [] { return true; };
    Open();
    EXPECT_EQ(LabelText(form->GetControl(kzvPostGameTitle)), "text 31232 text 31281 text 31237");
    EXPECT_EQ(form->GetControl(37)->GetDisplayMode(), 0u);
    // The fallback is stored as well, so the hidden page is no longer the remembered one.
    EXPECT_EQ(gRegistrySettings.mLastPostGameStatsPage, 1);
}

TEST_F(PostGameScreenTest, TabsAreRememberedAndNextGraphCyclesFromTheCombinedGraph)
{
    Open();
    Fire(form, 149); // Society
    Cycles(1);
    EXPECT_EQ(gRegistrySettings.mLastPostGameStatsPage, 6);
    EXPECT_EQ(ZVPGSGetShownGraph(), 23);
    std::vector<int32_t> shown;
    // The cycle is 13, 14, 23 and starts from 23. Four steps cover the return to 23 and the wrap
    // to 13 after it.
    for (int i = 0; i < 4; ++i) {
        Fire(form, 184);
        Cycles(1);
        shown.push_back(ZVPGSGetShownGraph());
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{13, 14, 23, 13}));
}

TEST_F(PostGameScreenTest, ExitPopsOrQuitsAfterACommandLineGame)
{
    // The program's answer, else the interface's command-line start.
    const struct {
        // In the first two cases the service's answer is the opposite of the command-line flag,
        // which shows that the service wins whenever it is set.
        bool service;
        bool quitAfter;
        bool commandLine;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.service << c.quitAfter << c.commandLine);
        const bool quits = c.service ? c.quitAfter : c.commandLine;
        std::vector<uint32_t> posted;
        // Both handlers write to the same list, so the comparison also catches a second message.
        // They are registered again on each pass because posted is a new object each time.
        ui->RegisterHandler(kzvuiPopForm, [&](ZVUserInterface&, const ZVUIMessage&) { posted.push_back(kzvuiPopForm); });
        ui->RegisterHandler(kzvuiQuit, [&](ZVUserInterface&, const ZVUIMessage&) { posted.push_back(kzvuiQuit); });
        // Cleared first, or the answer from an earlier case would hide the command-line flag.
        ZVGetPostGameServices().quitAfterGame = nullptr;
        if (c.service) ZVGetPostGameServices().quitAfterGame = [c] { return c.quitAfter; };
        manager->mStartedFromCommandLine = c.commandLine;
        Fire(form, 151);
        Cycles(3);
        EXPECT_EQ(posted, (std::vector<uint32_t>{quits ? kzvuiQuit : kzvuiPopForm}));
    }
    manager->mStartedFromCommandLine = false;
}

} // namespace

#include "corvane/ui/UIStatusBar.h"

namespace {

// The bar placed on the form serves as the first player's cell and as the pattern for the others,
// which take the indexes after it: 51 and 52 here.
TEST_F(PostGameScreenTest, BarsGetTheirCellsAndStarsAndCloseRemovesTheCells)
{
    auto* templ = Put(form, 0, new UIStatusBar(50, GERectangle(300L, 0L, 400L, 10L), form, 50, 0, 0, 0));
    const std::vector<uint32_t> values = {7, 3, 7};
    std::vector<bool> stars = ZVPGSSetColumn(*form, 50, values, false, summary, 3);
    EXPECT_EQ(stars, (std::vector<bool>{true, false, true})); // both best values
    EXPECT_EQ(ZVPGSRunTimeCellCount(), 2u);                   // players 2 and 3; player 1 is the template
    auto* cell = dynamic_cast<UIStatusBar*>(form->GetControl(51));
    ASSERT_NE(cell, nullptr);
    // The cell gets its own player's value, while its range ends at the column's best, so the bars
    // of a column can be compared by length.
    EXPECT_EQ(cell->GetCurrentRangeValue(), 3);
    EXPECT_EQ(cell->GetMaxRange(), 7);
    EXPECT_EQ(templ->GetCurrentRangeValue(), 7);
    // A column whose best is 0 has no star; where the fewest wins, 0 does.
    EXPECT_EQ(ZVPGSSetColumn(*form, 50, {0, 0, 0}, false, summary, 3), (std::vector<bool>{false, false, false}));
    // The best is now 0, the lowest of 0, 4 and 0, and both players who have it get a star.
    EXPECT_EQ(ZVPGSSetColumn(*form, 50, {0, 4, 0}, true, summary, 3), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(ZVPGSRunTimeCellCount(), 2u); // made once
    // Closing must remove the cells made at run time and nothing else: 51 goes, while 50 belongs
    // to the form and stays.
    UIEvent* close = manager->CreateFormEvent(14);
    ASSERT_NE(close, nullptr);
    close->ProcessEvent(form, nullptr);
    close->Dereference();
    EXPECT_EQ(ZVPGSRunTimeCellCount(), 0u);
    EXPECT_EQ(form->GetControl(51), nullptr);
    EXPECT_EQ(form->GetControl(50), templ);
}

} // namespace

namespace {

// Fills a record with values chosen so that each sum can be told apart, then checks which score,
// statistic or resource feeds each column.
TEST(PostGame, SummaryValuesOfARecord)
{
    ZVPostGamePlayerRecord record;
    for (int i = 0; i < 5; ++i) record.mScores[i] = 10 * (i + 1);
    record.mStatistics.SetStatistic(7, 300);
    record.mStatistics.SetStatistic(18, 50);
    record.mStatistics.SetStatistic(20, 10);
    record.mStatistics.SetStatistic(21, 5);
    record.mResources[0] = 100;
    record.mResources[3] = 20;
    record.mEliminationTime = 900000;
    auto values = ZVPGSSummaryValues(record);
    // The scores are 10, 20, 30, 40 and 50, so columns 0, 3, 4 and 7 take the scores at 1, 2, 3
    // and 4.
    EXPECT_EQ(values[0], 20);
    EXPECT_EQ(values[3], 30);
    EXPECT_EQ(values[4], 40);
    EXPECT_EQ(values[7], 50);
    // Statistics 7 and 18 added together: 300 + 50.
    EXPECT_EQ(values[1], 350);
    // What was gathered less what is still in stock: 350 - (100 + 20) = 230.
    EXPECT_EQ(values[2], 230);
    // The rate uses the player's own elimination time as the length, with statistics 20 and 21 as
    // its two counts.
    EXPECT_EQ(values[6], ZVPGSCombatRate(10, 5, 900000));
    record.mResources[1] = 1000; // a stock above what was gathered
    // The stock is now 1120 against 350 gathered, and the difference is held at 0 instead of going
    // negative.
    EXPECT_EQ(ZVPGSSummaryValues(record)[2], 0);
}

} // namespace
