/*
 * Exercises the online glue, mostly without a lobby: chat limits, automatch scoring, ratings,
 * nicknames, the ignore list, game reports, listed games, NAT joins and buddies. A test usually
 * fills the settings, builds a ZVGameSpy from them, feeds it the events a lobby would send, and
 * checks its state or the calls it makes on an installed ZVOnlineServices. That services pointer
 * is shared by the whole process, so it is installed before use and withdrawn before the recorder
 * behind it goes. The clock, the time zone and the map type table are shared too, and tests set
 * them explicitly. Where timed work is checked, the test moves the clock and calls PumpPeer itself
 * instead of waiting for a thread.
 */
#include "halvenmoor/comms/ZVGameSpy.h"

#include "corvane/thread/TMTime.h"
#include "corvane/util/URegistry.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"

#include <gtest/gtest.h>

#include "GameSpyFixture.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

// The glue without a lobby, with automatch preferences of the test.
class ZVGameSpyTest : public GameSpyFixture {
protected:
    // The base set-up runs first, so nothing it does to the settings can replace these
    // preferences. A test that wants others changes them before it builds its glue.
    void SetUp() override
    {
        GameSpyFixture::SetUp();
        settings.automatchPrefs[2] = 0;      // game variant
        settings.automatchPrefs[3] = 1;      // map type 1 (text 27000, kind 2, in the scoring test)
        settings.automatchPrefs[4] = 3;      // epoch
    }
};

TEST_F(ZVGameSpyTest, ChatSendsAreLimitedToFourAWindow)
{
    ZVGameSpy gs(settings);  // the first window starts now, at 100000
    struct Step {
        uint32_t at;
        bool allowed;
    };
    // A window is over only once more than 5000 ms have passed: 105000 - 100000 is exactly 5000
    // and still belongs to the first, 105001 opens the second. Refused calls neither extend a
    // window nor open one. The second window has used its four sends by 105004, so 105005 is
    // refused.
    const std::vector<Step> steps = {
        {100001, true}, {100002, true}, {100003, true}, {100004, true},
        {100005, false},               // the fifth in the window
        {105000, false},               // 5000 ms after the start still counts
        {105001, true},                // a new window, counting 1
        {105002, true}, {105003, true}, {105004, true},
        {105005, false},
    };
    for (const Step& s : steps) {
        TMFixTimeForTesting(true, s.at);
        EXPECT_EQ(gs.CanSendChatMessage(), s.allowed) << s.at;
    }
}

TEST_F(ZVGameSpyTest, AutomatchCandidatesAreScoredByRatingEpochAndMap)
{
    // The map key and the preference are type indexes, rated by their
    // types' text ids; an absent key is type 0, whose text has no kind.
    std::vector<ZVRandomMapType> loaded;
    // The map types are one static table for the whole program, so the loaded ones are copied here
    // and put back at the end of the test.
    for (size_t i = 0; i < ZVRandomMap::GetMapTypeCount(); ++i) {
        ZVRandomMapType type;
        if (ZVRandomMap::GetMapType(i, type)) loaded.push_back(type);
    }
    // The position in this list is what keys and preferences refer to. Index 1 is the preferred
    // type, 2 has another text of the same kind, 3 is of a different kind and 0 has no kind.
    ZVRandomMap::SetMapTypes({ZVRandomMapType(UWideString("Odd"), 27007), ZVRandomMapType(UWideString("Plain"), 27000),
                              ZVRandomMapType(UWideString("Woods"), 27006), ZVRandomMapType(UWideString("Isles"), 27001)});
    ZVGameSpy gs(settings);
    // The rating before any rating data has come, and the base for the differences scored below.
    ASSERT_EQ(gs.Rating(), 1000);
    struct Case {
        const char* name;
        std::map<std::string, std::string> keys;
        int32_t score;
    };
    // A candidate earns 201 less the rating difference, so 1100 gives 201 - 100 = 101 and 1200
    // still gives 1. Beyond 200 apart, or with another variant, the score is 0. The same epoch
    // adds 100, the same map 100, and a map of the same kind 50, so everything together is 201 +
    // 100 + 100 = 401. A missing zvgametype counts as variant 0.
    const std::vector<Case> cases = {
        {"rated 1100", {{"zvserverrate", "1100"}}, 101},
        {"rated 1199", {{"zvserverrate", "1199"}}, 2},
        {"rated 1200: the scoring takes it", {{"zvserverrate", "1200"}}, 1},
        {"rated 800", {{"zvserverrate", "800"}}, 1},
        {"rated 1201", {{"zvserverrate", "1201"}}, 0},
        {"another variant", {{"zvserverrate", "1000"}, {"zvgametype", "1"}}, 0},
        {"the same epoch", {{"zvserverrate", "1000"}, {"zvgameepoch", "3"}}, 301},
        {"a map of the same kind", {{"zvserverrate", "1000"}, {"zvgamemap", "2"}}, 251},
        {"the same map", {{"zvserverrate", "1000"}, {"zvgamemap", "1"}}, 301},
        {"a map of another kind", {{"zvserverrate", "1000"}, {"zvgamemap", "3"}}, 201},
        {"a text id is no type", {{"zvserverrate", "1000"}, {"zvgamemap", "27000"}}, 201},
        {"beyond the types", {{"zvserverrate", "1000"}, {"zvgamemap", "4"}}, 201},
        {"a negative type", {{"zvserverrate", "1000"}, {"zvgamemap", "-1"}}, 201},
        {"everything", {{"zvserverrate", "1000"}, {"zvgameepoch", "3"}, {"zvgamemap", "1"}}, 401},
        {"no keys: rated 0", {}, 0},
        {"a rating that is no number", {{"zvserverrate", "many"}}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(gs.RateAutomatchCandidate(c.keys), c.score) << c.name;

    // A map without a kind earns nothing even when it is the preference.
    settings.automatchPrefs[3] = 0;
    // A new glue, built after the preference was changed. Key and preference are both index 0, yet
    // the score stays at the bare 201.
    ZVGameSpy noKind(settings);
    EXPECT_EQ(noKind.RateAutomatchCandidate({{"zvserverrate", "1000"}, {"zvgamemap", "0"}}), 201);
    ZVRandomMap::SetMapTypes(loaded);
    // Kind 0 stands for no kind, which is also the answer for a text id that is not among the
    // known ones.
    EXPECT_EQ(ZVGameSpy::MapKindOf(27010), 4);
    EXPECT_EQ(ZVGameSpy::MapKindOf(27019), 0);
}

TEST_F(ZVGameSpyTest, TheRatingIsTheNumberAfterTheLastBackslash)
{
    struct Case {
        bool success;
        std::string data;
        int32_t rating;
    };
    // Digits are read from behind the last backslash, or from the start if there is none, and
    // reading stops at the first other character: "77x" gives 77. The limit of 9 digits keeps the
    // number within int32_t. A successful answer without digits gives 0, while a failed or empty
    // one gives the starting 1000.
    const std::vector<Case> cases = {
        {true, "\\rating\\1234", 1234},
        {true, "\\a\\5\\rating\\77x", 77},
        {true, "\\rating\\", 0},
        {true, "\\rating\\abc", 0},
        {true, "1500", 1500},
        {true, "\\rating\\12345678901", 123456789},  // at most 9 digits
        {true, "", 1000},
        {false, "\\rating\\1234", 1000},
    };
    for (const Case& c : cases) EXPECT_EQ(ZVGameSpy::RatingFromData(c.success, c.data), c.rating) << c.data;

    ZVGameSpy gs(settings);
    gs.OnRatingData(7, true, "\\rating\\1234");
    EXPECT_EQ(gs.Rating(), 1234);
    // The filter is built from the current rating, and both bounds are strict: for 1234 it lets
    // 1035 to 1433 through. The scoring is wider by one at each end, as it still accepts a
    // difference of exactly 200.
    EXPECT_EQ(gs.AutomatchFilter(),
              "(gamever = '1.0') and (zvgametype = 0) and ((zvserverrate - 1234) > -200) and ((zvserverrate - 1234) < 200)");
    // Profile 0's data is the version text, not a rating.
    gs.OnRatingData(0, true, "\\version\\2.0");
    EXPECT_EQ(gs.Rating(), 1234);
}

TEST_F(ZVGameSpyTest, TakenNicknamesAreRetriedTwentyOneTimes)
{
    ZVGameSpy gs(settings);
    gs.ChooseNick("Bob");
    EXPECT_EQ(gs.Nick(), "Bob");
    // Each retry replaces the suffix instead of adding another: "Bob{1}" is followed by "Bob{2}",
    // not by "Bob{1}{2}".
    for (int i = 1; i <= 21; ++i) EXPECT_EQ(gs.NextNickAfterTaken(), "Bob{" + std::to_string(i) + "}");
    // An empty nickname is the sign to stop trying, so a caller has to check for it before using
    // the result.
    EXPECT_EQ(gs.NextNickAfterTaken(), "") << "the 22nd try gives up";
    // The nickname in use carries the suffix; the game's name does not.
    gs.SetNick("Bob{21}");
    EXPECT_EQ(gs.GetGameNick(), "Bob");
    // Choosing a nick starts the retries afresh. With none made, a brace belongs to the name
    // itself and GetGameNick cuts nothing off.
    gs.ChooseNick("Ann{x");
    EXPECT_EQ(gs.GetGameNick(), gs.Nick()) << "no retries: the name as it is";
    // A version is accepted when it equals the game's own or when it is the word "none".
    EXPECT_TRUE(gs.VersionAccepted("1.0"));
    EXPECT_TRUE(gs.VersionAccepted("none"));
    EXPECT_FALSE(gs.VersionAccepted("1.1"));
}

TEST_F(ZVGameSpyTest, PlayerPidTextsAreSplitIntoProfileAndAuth)
{
    ZVGameSpy gs(settings);
    gs.TakePlayerPidText(1, "42:0123abcd");
    gs.TakePlayerPidText(2, "43");
    gs.AddPlayerPid(1, "99");          // an entry stays as it is
    gs.SetPlayerAuth(5, "nobody");     // no entry: ignored
    // Profile texts are cut to 72 characters, so of these 100 digits 72 remain.
    gs.TakePlayerPidText(3, std::string(100, '7'));
    std::string pid, auth;
    ASSERT_TRUE(gs.PlayerPid(1, &pid, &auth));
    EXPECT_EQ(pid, "42");
    EXPECT_EQ(auth, "0123abcd");
    ASSERT_TRUE(gs.PlayerPid(2, &pid, &auth));
    EXPECT_EQ(pid, "43");
    EXPECT_EQ(auth, "<none>");
    // Either output may be null when the caller does not want it. With both null the call only
    // tells whether there is an entry.
    ASSERT_TRUE(gs.PlayerPid(3, &pid, nullptr));
    EXPECT_EQ(pid.size(), 72u);
    EXPECT_FALSE(gs.PlayerPid(5, nullptr, nullptr));
    gs.ClearPlayerPids();
    EXPECT_FALSE(gs.PlayerPid(1, nullptr, nullptr));

    // The literal holds A\b\\c. Backslashes separate the fields of a report, so one left inside a
    // name would break the fields after it.
    EXPECT_EQ(ZVGameSpy::ReportName("A\\b\\\\c"), "Abc");
    // The speed is commands per 1000 seconds, rounded down: 35 * 1000 / 60 is 583. A time below
    // one second gives 0, which also keeps a time of 0 from being divided by.
    EXPECT_EQ(ZVGameSpy::ReportSpeed(35, 60000), 583);
    EXPECT_EQ(ZVGameSpy::ReportSpeed(35, 999), 0) << "below a second";
    EXPECT_EQ(ZVGameSpy::ReportSpeed(35, 0), 0);
    EXPECT_EQ(ZVGameSpy::ReportSpeed(1, 2000), 500);
}

TEST_F(ZVGameSpyTest, PresenceCodesMapToTheirTexts)
{
    // Codes without a text of their own, here 9, -1 and 4000, fall back to 34121, the text of code
    // 0.
    const std::vector<std::pair<int, uint32_t>> cases = {
        {0, 34121}, {7, 34128}, {256, 34129}, {1537, 34149}, {3841, 34170}, {9, 34121}, {-1, 34121}, {4000, 34121},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(ZVGameSpy::PresenceErrorText(code), text) << code;
    EXPECT_EQ(ZVGameSpy::BuddyStatus(0), 0);
    EXPECT_EQ(ZVGameSpy::BuddyStatus(2), 2);
    // Statuses other than 0 and 2 are shown as online, so the unknown 7 becomes 1.
    EXPECT_EQ(ZVGameSpy::BuddyStatus(7), 1);
}

TEST_F(ZVGameSpyTest, BuddyMessageDatesTakeAsctimesFormWithinTheirRange)
{
    const char* oldTz = std::getenv("TZ");
    // The value is copied because the setenv below may invalidate what getenv returned. Afterwards
    // oldTz is only compared with null, never read through.
    const std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "UTC", 1);
    // The C library takes a changed TZ into account for certain only after tzset, hence the call
    // here and again once the old zone is back.
    tzset();
    EXPECT_EQ(ZVGameSpy::BuddyMessageDate(0), "Thu Jan  1 00:00:00 1970");
    // Times are held within a range: negative ones become 0, and huge ones the last second of the
    // year 9999, so the year keeps its four digits.
    EXPECT_EQ(ZVGameSpy::BuddyMessageDate(-5), "Thu Jan  1 00:00:00 1970");
    EXPECT_EQ(ZVGameSpy::BuddyMessageDate(1700000000), "Tue Nov 14 22:13:20 2023");
    EXPECT_EQ(ZVGameSpy::BuddyMessageDate(INT64_MAX), "Fri Dec 31 23:59:59 9999");
    if (oldTz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST_F(ZVGameSpyTest, TheIgnoreListIsKeptInTheRegistry)
{
    URegistry registry;
    const UWideString key(settings.ignoreListKey.c_str());
    ASSERT_EQ(registry.CreateRegistryKey(kuRegistryCurrentUser, key), 0);
    ASSERT_EQ(registry.CreateRegistryValue(kuRegistryCurrentUser, key, "Ignoree_000", 11), 0);
    ASSERT_EQ(registry.CreateRegistryValue(kuRegistryCurrentUser, key, "Ignoree_001", 12), 0);
    // Entries are read by counting up from 000 until a number is missing. As 002 does not exist,
    // profile 14 under 003 is never reached.
    ASSERT_EQ(registry.CreateRegistryValue(kuRegistryCurrentUser, key, "Ignoree_003", 14), 0);  // after a gap
    {
        ZVGameSpy gs(settings);
        EXPECT_EQ(gs.IgnoredProfiles(), (std::vector<uint32_t>{11, 12}));
        EXPECT_TRUE(gs.IsIgnored(12));
        // A profile already on the list and profile 0 are both refused, and the list stays as it
        // was.
        EXPECT_FALSE(gs.Ignore(12));
        EXPECT_FALSE(gs.Ignore(0));
        EXPECT_TRUE(gs.Ignore(20));
        EXPECT_TRUE(gs.Unignore(11));
        EXPECT_FALSE(gs.Unignore(11));
    }
    ZVGameSpy again(settings);
    // Read back by a new glue after the first one is gone, so the list can only have come from the
    // registry. Removing 11 took away the entry numbered 000. The others must have been
    // renumbered, or reading would have stopped at that gap.
    EXPECT_EQ(again.IgnoredProfiles(), (std::vector<uint32_t>{12, 20}));

    // A list one short of full takes one more, then no more.
    std::vector<std::pair<UWideString, uint32_t>> many;
    // The loop makes kMaxIgnored - 1 entries, which leaves room for exactly one more.
    for (uint32_t i = 0; i + 1 < ZVGameSpy::kMaxIgnored; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Ignoree_%03u", i);
        many.emplace_back(UWideString(name), 100 + i);
    }
    ASSERT_EQ(registry.ReplaceRegistryNumbers(kuRegistryCurrentUser, key, many), 0);
    ZVGameSpy full(settings);
    ASSERT_EQ(full.IgnoredProfiles().size(), ZVGameSpy::kMaxIgnored - 1);
    EXPECT_TRUE(full.Ignore(5000));
    EXPECT_FALSE(full.Ignore(5001)) << "the list holds at most 1,000";
    // The thousandth profile is read back by yet another glue, so the limit holds for the stored
    // list as well as for the one in memory.
    EXPECT_EQ(ZVGameSpy(settings).IgnoredProfiles().back(), 5000u);
}

// The services the glue tells, counting what it is told.
struct CountingServices : ZVOnlineServices {
    // Guards pages: a thread of the glue may add to it while the test is looking whether anything
    // has arrived.
    std::mutex lock;
    std::vector<std::string> pages;
    void OpenWebPage(const std::string& address) override
    {
        std::lock_guard<std::mutex> g(lock);
        pages.push_back(address);
    }
};

TEST_F(ZVGameSpyTest, TheObjectGoesOnlyWhenNoThreadOrCallerUsesIt)
{
    CountingServices services;
    ZVInstallOnlineServices(&services);
    {
        // An Access keeps the object in use for as long as it lives. The block ends it, so it no
        // longer stands in the way of Destroy further down.
        ZVGameSpy::Access a = ZVGameSpy::Create(settings);
        ASSERT_TRUE(a);
        a->StartPeerThread();
        a->StartPreAuthThread();
        a->StartPeerThread();  // once only
        EXPECT_TRUE(a->PeerThreadRunning());
        // Only this address is ever opened. The second has no web scheme and the third is over the
        // length limit, and both are dropped without an answer to the caller.
        a->OpenWebPage("https://127.0.0.1/ladder");
        a->OpenWebPage("javascript:alert(1)");
        a->OpenWebPage("http://127.0.0.1/" + std::string(2100, 'x'));
    }
    // Both accesses are temporaries that end with the statement, so the comparison leaves nothing
    // holding the object.
    EXPECT_EQ(ZVGameSpy::Create(settings).Get(), ZVGameSpy::Acquire().Get()) << "one object";
    // The page is opened on another thread, so the test polls for it, for 5 seconds at most. The
    // steady clock is used because TMFixTimeForTesting does not stop it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard<std::mutex> g(services.lock);
            if (!services.pages.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A thread that finds the object busy lets it be: holding it for a
    // while and then destroying it does not wait for the threads' pumps.
    {
        ZVGameSpy::Access held = ZVGameSpy::Acquire();
        // Declared after the access, so the lock is given up before the access is. The other way
        // round, the mutex could be gone before it was unlocked.
        std::lock_guard<std::recursive_mutex> own(held->Lock());
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // No Access may be alive on this thread here, because the object goes only once nobody uses
    // it.
    ZVGameSpy::Destroy();
    EXPECT_FALSE(ZVGameSpy::Acquire());
    ZVGameSpy::Destroy();  // nothing to destroy
    // Withdrawn only after the object is gone, since its threads may call the services until then.
    // That is also why pages is read without its mutex below.
    ZVInstallOnlineServices(nullptr);
    EXPECT_EQ(services.pages, std::vector<std::string>{"https://127.0.0.1/ladder"});
}

}  // namespace

namespace {

TEST(ZVGameSpySettingsTest, TheLobbysAddressIsReadWithinItsRanges)
{
    struct Case {
        const char* address;
        const char* host;
        uint16_t port;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1:29900", "127.0.0.1", 29900},
        {"lobby.example.org:443", "lobby.example.org", 443},
        {"10.0.0.2:65535", "10.0.0.2", 65535},
        {"10.0.0.2:65536", "127.0.0.1", 29900},  // a bad one keeps the default
        {"10.0.0.2:0", "127.0.0.1", 29900},
        {"10.0.0.2:", "127.0.0.1", 29900},
        {":29901", "127.0.0.1", 29900},
        {"10.0.0.2:12x", "127.0.0.1", 29900},
        {"no-port", "127.0.0.1", 29900},
    };
    for (const Case& c : cases) {
        ZVRegistrySettings registry;
        registry.mOnlineLobbyAddress = c.address;
        registry.mOnlineLobbyAuthority = "/etc/lobby-ca.pem";
        // The epoch preference lands in automatchPrefs[4], the entry the fixture sets as the
        // epoch.
        registry.mAutomatchEpochPref = 4;
        const ZVGameSpySettings s = ZVGameSpySettingsFrom(registry);
        EXPECT_EQ(s.lobbyHost, c.host) << c.address;
        EXPECT_EQ(s.lobbyPort, c.port) << c.address;
        EXPECT_EQ(s.authorityFile, "/etc/lobby-ca.pem");
        EXPECT_EQ(s.automatchPrefs[4], 4);
    }
    // The registry's default address spells out the same host and port the refused cases fall back
    // to. Changing one default means changing the other.
    EXPECT_EQ(ZVRegistrySettings().mOnlineLobbyAddress, "127.0.0.1:29900");
}

}  // namespace

namespace {

class ZVGameSpyReportTest : public ZVGameSpyTest {};

TEST_F(ZVGameSpyReportTest, TheReportListsTheGameAndEachPlayer)
{
    ZVGameSpy gs(settings);
    ZVGameSpyReportGame game;
    game.mapType = 27003;
    game.mapSize = 2;
    game.gameVariant = 1;
    game.startingResources = 1;
    game.startingEpoch = 5;
    // Reported in whole seconds, rounded down, so 61999 ms becomes 61.
    game.gameTimeMs = 61999;
    const std::string header =
        "\\gamevermaj\\2\\gamevermin\\22\\numplayers\\0\\maptype\\27003\\mapsize\\2\\gametype\\0\\gamevariant\\1"
        "\\startingresources\\1\\startingepoch\\5\\totgametime\\61";
    EXPECT_EQ(gs.BuildReport(game), header) << "only nature: the header alone";

    ZVGameSpyReportPlayer human;
    // Contains one backslash, which the report drops: the player appears as "Ann".
    human.name = "An\\n";
    human.unitsKilled = 4;
    human.howEnded = 1;
    human.commands = 35;
    human.timeInGameMs = 60000;
    // The amounts are reported in the order food, wood, gold, stone, steel, so index 4 is steel.
    human.produced[4] = 9;
    human.civPowers = std::vector<bool>(60, false);
    // A power's number in the report is its index plus 38, so indexes 0 and 2 come out as
    // civpower38 and civpower40. Powers not selected are left out.
    human.civPowers[0] = human.civPowers[2] = true;
    ZVGameSpyReportPlayer computer;
    computer.name = "Cpu";
    computer.computer = true;
    computer.howEnded = 2;
    // Half a second rounds down to 0 in the time field and, being below a second, gives a speed of
    // 0.
    computer.timeInGameMs = 500;
    game.players = {human, computer};
    EXPECT_EQ(gs.BuildReport(game), "") << "the human's profile is missing";

    // The text stored under 1 serves the human listed first, whose report fields end in _0. The
    // computer player needs no profile, so this completes the report.
    gs.TakePlayerPidText(1, "42:abc");
    const std::string report = gs.BuildReport(game);
    // The pid, auth and civpower fields appear for the human alone. A selected power has an empty
    // value, which is why its key is followed by a backslash and then at once by the next field.
    const std::string first =
        "\\player_0\\Ann\\unitskilled_0\\4\\civ_0\\0\\howended_0\\1\\speed_0\\583"
        "\\unitslost_0\\0\\timeingame_0\\60\\playertype_0\\0\\team_0\\0"
        "\\foodproduced_0\\0\\woodproduced_0\\0\\goldproduced_0\\0\\stoneproduced_0\\0\\steelproduced_0\\9"
        "\\pid_0\\42\\auth_0\\abc\\civpower38selected_0\\\\civpower40selected_0\\";
    const std::string second =
        "\\player_1\\Cpu\\unitskilled_1\\0\\civ_1\\0\\howended_1\\2\\speed_1\\0"
        "\\unitslost_1\\0\\timeingame_1\\0\\playertype_1\\1\\team_1\\0"
        "\\foodproduced_1\\0\\woodproduced_1\\0\\goldproduced_1\\0\\stoneproduced_1\\0\\steelproduced_1\\0";
    // The earlier header is reused with only the player count changed from 0 to 2: it is cut
    // before numplayers and taken up again at maptype.
    const std::string twoPlayers = header.substr(0, header.find("\\numplayers\\")) + "\\numplayers\\2" +
                                   header.substr(header.find("\\maptype\\"));
    EXPECT_EQ(report, twoPlayers + first + second);
    // Without a match key nothing goes.
    EXPECT_FALSE(gs.SendFinalReport(game));
}

}  // namespace

#include "platform/window/DesktopOpen.h"

namespace {

TEST(DesktopOpenTest, OnlyWebAddressesAreHandedToTheOpener)
{
    using namespace platform::window;
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://127.0.0.1/ladder", true},
        {"HTTP://example.org", true},
        {"http://", false},
        {"file:///etc/passwd", false},
        {"-h", false},
        {"javascript:alert(1)", false},
        {"http://a b", false},
        {"http://a\n", false},
        {"http://" + std::string(2041, 'a'), true},
        {"http://" + std::string(2042, 'a'), false},
    };
    for (const auto& [address, ok] : cases) EXPECT_EQ(IsOpenableAddress(address), ok) << address.substr(0, 40);
    // The opener is started with the address (here a program that does nothing).
    EXPECT_EQ(OpenWithDesktop("https://127.0.0.1/", "true"), kDesktopOpened);
    EXPECT_EQ(OpenWithDesktop("https://127.0.0.1/", "no-such-opener-here"), kDesktopSpawnFailed);
    // The address is judged whatever the opener is: "true" exists and could be started, yet the
    // result is a refusal and not a spawn failure.
    EXPECT_EQ(OpenWithDesktop("ftp://127.0.0.1/", "true"), kDesktopRefused);
}

}  // namespace

namespace {

class ZVGameSpyDatagramTest : public ZVGameSpyTest {};

TEST_F(ZVGameSpyDatagramTest, OnlyTheLobbysQueriesAndNatNegotiationAreQueuedAndTheQueueIsBounded)
{
    ZVGameSpy gs(settings);
    const unsigned char query[] = {0xFE, 0xFD, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 1, 0, 0, 0};
    const unsigned char nat[] = {0xFD, 0xFC, 0x1E, 0x66, 0x6A, 0xB2, 1, 0};
    const unsigned char game[] = {0x01, 0x02, 0x03};
    // The same bytes are taken at full length further down. With 5 of them the six-byte mark is
    // incomplete, so the size passed decides and not what lies behind it in memory.
    EXPECT_FALSE(gs.OnServiceDatagram(nat, 5, "127.0.0.1:5")) << "not the whole magic";
    EXPECT_FALSE(gs.OnServiceDatagram(game, sizeof game, "127.0.0.1:5"));
    // NAT negotiation on the game's socket: its datagrams wait for the peer
    // thread as the queries do.
    ASSERT_TRUE(gs.OnServiceDatagram(nat, sizeof nat, "127.0.0.1:5"));
    EXPECT_FALSE(gs.OnServiceDatagram(query, 1, "127.0.0.1:5"));
    EXPECT_FALSE(gs.OnServiceDatagram(nullptr, 0, "127.0.0.1:5"));
    // Counting starts at 1 because the negotiation datagram already holds a place. The loop's 63
    // queries fill the queue to its limit of 64.
    for (size_t i = 1; i < ZVGameSpy::kMaxQueuedDatagrams; ++i)
        ASSERT_TRUE(gs.OnServiceDatagram(query, sizeof query, "127.0.0.1:5"));
    EXPECT_FALSE(gs.OnServiceDatagram(query, sizeof query, "127.0.0.1:5")) << "the 65th waits for no one";
    EXPECT_EQ(gs.QueuedDatagrams(), ZVGameSpy::kMaxQueuedDatagrams);
    // Without a listed game the peer thread's pass answers nothing.
    int sent = 0;
    gs.SetDatagramSender([&](const std::string&, const std::string&) { ++sent; });
    // Called directly, as no peer thread was started in this test. The pass takes all the
    // datagrams off the queue, whether or not it has an answer for them.
    gs.PumpPeer();
    EXPECT_EQ(gs.QueuedDatagrams(), 0u);
    EXPECT_EQ(sent, 0);

    gs.SetReportedPlayers(2, 4, "Ann's game");
    EXPECT_EQ(gs.ReportedKeyValue("numplayers"), "2");
    EXPECT_EQ(gs.ReportedKeyValue("maxplayers"), "4");
    EXPECT_EQ(gs.ReportedKeyValue("hostname"), "Ann's game");
    // The rating and the tool tip come from the glue's own state and not from SetReportedPlayers:
    // 1000 is the starting rating, and "..." is shown without a staging room.
    EXPECT_EQ(gs.ReportedKeyValue("zvserverrate"), "1000");
    EXPECT_EQ(gs.ReportedKeyValue("zvtooltip"), "...");
    EXPECT_EQ(gs.ReportedKeyValue("unknown"), "");
    for (const std::string& key : ZVGameSpy::ReportedKeys()) EXPECT_LE(key.size(), 31u) << key;
}

}  // namespace

#include "halvenmoor/tables/ZVGameOptions.h"

namespace {

TEST_F(ZVGameSpyTest, AnAutomatchGameTakesTheVariantItsPlayersPrefer)
{
    struct Case {
        int32_t variantPref;
        bool secondKind;
        int32_t variant, resources, epoch;
    };
    // Preferences 0 to 3 each fix a pair of variant and resources, for example 1 gives variant 2
    // with resources 0. The unknown 7 leaves both as the options had them. The starting epoch is
    // 5, or 8 in the case that passes secondKind.
    const std::vector<Case> cases = {
        {0, false, 1, 0, 5}, {1, false, 2, 0, 5}, {2, true, 1, 1, 8}, {3, false, 1, 1, 5}, {7, false, 0, 2, 5},
    };
    for (const Case& c : cases) {
        settings.automatchPrefs[2] = c.variantPref;
        ZVGameSpy gs(settings);
        ZVGameOptions options;
        // Variant 0 with resources 2 is a pair none of the known preferences produces, so finding
        // it again in the last case proves that nothing was written.
        options.mGameVariant = 0;
        options.mStartingResources = 2;
        options.mCheatCodes = true;
        gs.ApplyAutomatchOptions(options, c.secondKind);
        EXPECT_EQ(options.mGameVariant, c.variant) << c.variantPref;
        EXPECT_EQ(options.mStartingResources, c.resources) << c.variantPref;
        EXPECT_EQ(options.mStartingEpoch, c.epoch) << c.variantPref;
        // Cheats, locked teams, the unit limit and the ending epoch do not depend on the
        // preference, so they are checked for every case, the unknown one included.
        EXPECT_FALSE(options.mCheatCodes);
        EXPECT_TRUE(options.mLockTeams);
        EXPECT_EQ(options.mUnitLimit, 500);
        EXPECT_EQ(options.mEndingEpoch, 9);
    }

    // The map preference names the map type by its index among all types.
    std::vector<ZVRandomMapType> loaded;
    for (size_t i = 0; i < ZVRandomMap::GetMapTypeCount(); ++i) {
        ZVRandomMapType type;
        if (ZVRandomMap::GetMapType(i, type)) loaded.push_back(type);
    }
    // "Hidden" with text id 0 stands in the middle on purpose of the count: if it were skipped,
    // index 2 would no longer reach "Isles".
    ZVRandomMap::SetMapTypes({ZVRandomMapType(UWideString("Plain"), 27000), ZVRandomMapType(UWideString("Hidden"), 0),
                              ZVRandomMapType(UWideString("Isles"), 27001)});
    struct MapCase {
        int32_t pref;
        const char* type;
    };
    // The last three are no index into the three types: 3 is just past the end, 27001 is a text id
    // and -1 is negative. They leave the map the options already had.
    const MapCase maps[] = {{2, "Isles"}, {1, "Hidden"}, {0, "Plain"}, {3, "Before"}, {27001, "Before"}, {-1, "Before"}};
    for (const MapCase& m : maps) {
        settings.automatchPrefs[3] = m.pref;
        ZVGameSpy gs(settings);
        ZVGameOptions options;
        options.SetMapType(UWideString("Before"));
        gs.ApplyAutomatchOptions(options, false);
        EXPECT_EQ(std::string(static_cast<const char*>(options.mMapType)), m.type) << m.pref;
    }
    ZVRandomMap::SetMapTypes(loaded);
}

}  // namespace

namespace {

struct ListingServices : ZVOnlineServices {
    // Calls are kept as text in the order they came, so a test can compare the whole sequence and
    // also notice a call too many.
    std::vector<std::string> lines;
    int listChanges = 0;
    void ShowInfoMessage(uint32_t id, const std::string&) override { lines.push_back("info " + std::to_string(id)); }
    // The fields are joined by single spaces, and an empty one still keeps its place. With neither
    // nick nor password an expected line therefore has two spaces on either side of the target.
    void QueueJoinOrHost(uint32_t mode, const std::string& nick, const std::string& target, const std::string& password,
                         bool flag) override
    {
        lines.push_back("action " + std::to_string(mode) + " " + nick + " " + target + " " + password + " " +
                        (flag ? "1" : "0"));
    }
    void OpenOnlineForm(int id) override { lines.push_back("form " + std::to_string(id)); }
    // Only counted and not written to lines, so tests that list games first can still expect lines
    // to be empty.
    void OnGameListChanged() override { ++listChanges; }
    // Whether the interface makes the game client's socket for a NAT join.
    bool makesJoinSocket = false;
    // The return value tells the glue whether to wait for OnJoinSocketReady or to give the join up
    // at once.
    bool PrepareJoinSocket() override
    {
        lines.push_back("socket");
        return makesJoinSocket;
    }
    void ReconnectAt(const std::string& address) override { lines.push_back("reconnect " + address); }
};

class ZVGameSpyListingTest : public ZVGameSpyTest {
protected:
    void SetUp() override
    {
        ZVGameSpyTest::SetUp();
        ZVInstallOnlineServices(&services);
    }
    // Withdrawn before the fixture, and with it the services member, is destroyed. A test's own
    // glue is a local and has already gone by then.
    void TearDown() override
    {
        ZVInstallOnlineServices(nullptr);
        ZVGameSpyTest::TearDown();
    }
    static ZVGameSpyListedGame Game(int64_t id, const std::string& address, const std::string& privateAddress,
                                    const std::string& password)
    {
        ZVGameSpyListedGame g;
        g.id = id;
        g.channel = "#vs-" + std::to_string(id) + "-1";
        g.address = address;
        g.privateAddress = privateAddress;
        g.direct = true;
        // An empty password leaves the key out altogether, so passing "" tests a missing key and
        // not an empty value.
        if (!password.empty()) g.keys["password"] = password;
        g.keys["hostname"] = "Host" + std::to_string(id);
        return g;
    }
    ListingServices services;
};

TEST_F(ZVGameSpyListingTest, ListedGamesAreAddedChangedAndRemovedByTheirIds)
{
    ZVGameSpy gs(settings);
    gs.OnListedGame(0, Game(7, "10.0.0.1:100", "", ""));
    gs.OnListedGame(0, Game(9, "10.0.0.2:100", "", ""));
    // Op 0 adds, 1 changes, 2 removes and 3 empties the list. The change finds game 7 by its id
    // and replaces it in place, so it stays at index 0.
    gs.OnListedGame(1, Game(7, "10.0.0.1:200", "", "1"));
    ASSERT_EQ(gs.GameList().size(), 2u) << "a change replaces its game";
    EXPECT_EQ(gs.GameList()[0].address, "10.0.0.1:200");
    EXPECT_TRUE(gs.GameList()[0].Protected());
    gs.OnListedGame(2, Game(5, "", "", ""));  // never listed
    gs.OnListedGame(9, Game(9, "", "", ""));  // no such op
    EXPECT_EQ(gs.GameList().size(), 2u);
    // Two additions and one change. Removing an id that is not listed and an op that does not
    // exist are not announced.
    EXPECT_EQ(services.listChanges, 3);
    gs.OnListedGame(2, Game(7, "", "", ""));
    ASSERT_EQ(gs.GameList().size(), 1u);
    EXPECT_EQ(gs.GameList()[0].id, 9);
    gs.OnListedGame(3, {});
    EXPECT_TRUE(gs.GameList().empty());

    // Five more than the limit are offered, with ids of their own so that none merely replaces
    // another. The surplus is dropped.
    for (int64_t i = 0; i < int64_t(ZVGameSpy::kMaxListedGames) + 5; ++i) gs.OnListedGame(0, Game(i, "", "", ""));
    EXPECT_EQ(gs.GameList().size(), ZVGameSpy::kMaxListedGames) << "a room lists at most 1,000 games";
}

TEST_F(ZVGameSpyListingTest, APasswordIsReportedOnlyAsWhetherThereIsOne)
{
    struct Case {
        const char* value;
        bool protectedGame;
    };
    // The value is read as a number and anything but 0 means protected: "abc" counts as 0, while
    // "-3" does not.
    const Case cases[] = {{"", false}, {"0", false}, {"1", true}, {"12", true}, {"abc", false}, {"-3", true}};
    for (const Case& c : cases) {
        ZVGameSpyListedGame g = Game(1, "", "", c.value);
        EXPECT_EQ(g.Protected(), c.protectedGame) << "\"" << c.value << "\"";
    }
    ZVGameSpy gs(settings);
    EXPECT_EQ(gs.ReportedKeyValue("password"), "0");
}

TEST_F(ZVGameSpyListingTest, AListedGameCountsTheLinesOfItsToolTip)
{
    // The count is the number of line breaks plus one, so even a missing or empty tool tip gives
    // 1, the host. Empty lines count too, which makes the last case 3.
    const std::pair<const char*, int32_t> cases[] = {
        {nullptr, 1}, {"", 1}, {"Ann  ...", 1}, {"Ann  ...\nBob  40", 2}, {"\xC3\xA9\n\n", 3}};
    for (const auto& [tip, players] : cases) {
        ZVGameSpyListedGame g = Game(1, "", "", "");
        if (tip != nullptr) g.keys["zvtooltip"] = tip;
        EXPECT_EQ(g.NumPlayers(), players) << (tip != nullptr ? tip : "no key");
    }
}

TEST_F(ZVGameSpyListingTest, AJoinGoesToThePrivateAddressOnlyBehindTheSamePublicOne)
{
    struct Case {
        const char* mine;
        const char* address;
        const char* privateAddress;
        bool direct;
        const char* expected;
    };
    const Case cases[] = {
        {"", "203.0.113.5:2300", "192.168.1.4:2300", true, "203.0.113.5:2300"},            // this machine's address unknown
        {"203.0.113.5:4000", "203.0.113.5:2300", "192.168.1.4:2300", true, "192.168.1.4:2300"},  // the same network
        {"198.51.100.7:4000", "203.0.113.5:2300", "192.168.1.4:2300", true, "203.0.113.5:2300"},  // another one
        {"203.0.113.5:4000", "203.0.113.5:2300", "", true, "203.0.113.5:2300"},            // no private address
        // Behind NAT: only the same network goes straight to the host.
        {"203.0.113.5:4000", "203.0.113.5:2300", "192.168.1.4:2300", false, "192.168.1.4:2300"},
        {"198.51.100.7:4000", "203.0.113.5:2300", "192.168.1.4:2300", false, ""},
        {"", "203.0.113.5:2300", "", false, ""},
        // As the lobby's welcome tells it, without a port.
        {"203.0.113.5", "203.0.113.5:2300", "192.168.1.4:2300", false, "192.168.1.4:2300"},
        // A host's loopback address names the joiner's own machine: not
        // taken from another one, but between two programs of one machine.
        {"203.0.113.5", "203.0.113.5:2300", "127.0.0.1:2300", true, "203.0.113.5:2300"},
        {"203.0.113.5", "203.0.113.5:2300", "127.0.0.1:2300", false, ""},
        {"127.0.0.1", "127.0.0.1:2300", "127.0.0.1:2400", false, "127.0.0.1:2400"},
    };
    for (const Case& c : cases) {
        ZVGameSpy gs(settings);
        gs.SetPublicAddress(c.mine);
        ZVGameSpyListedGame game = Game(1, c.address, c.privateAddress, "");
        game.direct = c.direct;
        EXPECT_EQ(gs.JoinAddressOf(game), c.expected) << c.mine << " " << c.address << " " << c.direct;
    }
}

// The joining side's negotiation: a way found joins the host there (flag
// 0); no partner, a socket error or the time running out say so; other
// results do nothing.
TEST_F(ZVGameSpyListingTest, AJoinNegotiationJoinsTheAddressFoundOrSaysNoWayWasFound)
{
    const std::pair<int, std::vector<std::string>> cases[] = {
        {0, {"action 2  198.51.100.7:2300  0"}},
        {1, {"info 34386"}},
        {2, {"info 34386"}},
        {3, {"info 34386"}},
        {7, {}},
    };
    for (const auto& [result, expected] : cases) {
        ZVGameSpy gs(settings);
        // The recorder outlives each case's glue, so it is emptied to keep one result's lines out
        // of the next.
        services.lines.clear();
        gs.OnJoinNegotiated(result, result == 0 ? "198.51.100.7:2300" : "");
        EXPECT_EQ(services.lines, expected) << result;
        // The join's connection keeps the way found, once.
        EXPECT_EQ(gs.TakeEstablishedAddress(), result == 0 ? "198.51.100.7:2300" : "") << result;
        // Taking the address also clears it, so a later connection cannot pick up the way found
        // for an earlier one.
        EXPECT_EQ(gs.TakeEstablishedAddress(), "");
    }
    ZVGameSpy gs(settings);
    services.lines.clear();
    // A success without an address counts for nothing: no join is queued, no text is shown and no
    // address is kept.
    gs.OnJoinNegotiated(0, "");
    EXPECT_TRUE(services.lines.empty()) << "connected, but to no address";
    EXPECT_EQ(gs.TakeEstablishedAddress(), "");
}

// Behind NAT the joining side negotiates on the socket its game client will
// use: nothing starts until the interface has made it. Without the lobby
// there is no partner, which is said at once rather than waited for.
TEST_F(ZVGameSpyListingTest, ANatJoinNegotiatesOnceTheGameClientsSocketIsMade)
{
    for (const bool makesSocket : {true, false}) {
        ZVGameSpy gs(settings);
        services.lines.clear();
        services.makesJoinSocket = makesSocket;
        ZVGameSpyListedGame game = Game(5, "203.0.113.5:2300", "", "");
        // Not direct, and this machine's public address is unknown, so there is no straight
        // address and the join has to negotiate.
        game.direct = false;
        gs.SetSelectedServer(game);
        ASSERT_TRUE(gs.JoinListedGame(false));
        EXPECT_NE(gs.NatNegotiationCookie(), 0u);
        // When the interface makes no socket the glue does not wait for one. The join has then
        // already ended with the message checked below.
        EXPECT_EQ(gs.AwaitingJoinSocket(), makesSocket);
        if (makesSocket) {
            EXPECT_EQ(services.lines, std::vector<std::string>{"socket"}) << "no negotiation before the socket";
            gs.OnJoinSocketReady();
            EXPECT_FALSE(gs.AwaitingJoinSocket());
            // The first call used up the waiting state, so a second starts no negotiation.
            // Otherwise the message would appear twice in the check below.
            gs.OnJoinSocketReady();  // once only
        }
        EXPECT_EQ(services.lines, (std::vector<std::string>{"socket", "info 34386"})) << makesSocket;
    }
    // A direct game needs no socket made first.
    ZVGameSpy gs(settings);
    services.lines.clear();
    services.makesJoinSocket = true;
    gs.SetSelectedServer(Game(6, "203.0.113.6:2300", "", ""));
    ASSERT_TRUE(gs.JoinListedGame(false));
    // The final 1 marks a join straight to the listed address, where one reached by negotiation
    // carries 0.
    EXPECT_EQ(services.lines, (std::vector<std::string>{"action 2  203.0.113.6:2300  1"}));
    gs.OnJoinSocketReady();
    EXPECT_EQ(services.lines.size(), 1u) << "no negotiation was waiting";
}

// Every join makes a new cookie (its connection request carries it); a
// reconnection after a lost host negotiates with the first one again and
// joins nothing by itself: only a way found has the client ask again.
TEST_F(ZVGameSpyListingTest, AReconnectionNegotiatesWithTheFirstJoinsCookie)
{
    ZVGameSpy gs(settings);
    // The argument true asks for a reconnection, which needs the cookie of an earlier join and so
    // fails here.
    EXPECT_FALSE(gs.JoinListedGame(true)) << "never joined: no cookie to negotiate with";
    gs.SetSelectedServer(Game(6, "203.0.113.6:2300", "", ""));
    ASSERT_TRUE(gs.JoinListedGame(false));
    const uint32_t first = gs.NatNegotiationCookie();
    EXPECT_NE(first, 0u);
    ASSERT_TRUE(gs.JoinListedGame(false));
    const uint32_t second = gs.NatNegotiationCookie();
    EXPECT_NE(second, first);
    services.lines.clear();
    ASSERT_TRUE(gs.JoinListedGame(true));
    // The cookie in force is that of the latest join. The reconnection uses it unchanged and makes
    // none of its own.
    EXPECT_EQ(gs.NatNegotiationCookie(), second);
    EXPECT_TRUE(services.lines.empty()) << "a reconnection queues no join and shows no text";
    // The address is passed with every result, so it is the result alone that decides. Failures
    // stay silent here, whereas a failed join shows text 34386.
    const std::pair<int, std::vector<std::string>> cases[] = {
        {0, {"reconnect 198.51.100.9:2300"}}, {1, {}}, {2, {}}, {3, {}}, {9, {}}};
    for (const auto& [result, expected] : cases) {
        services.lines.clear();
        gs.OnReconnectNegotiated(result, "198.51.100.9:2300");
        EXPECT_EQ(services.lines, expected) << result;
    }
    services.lines.clear();
    gs.OnReconnectNegotiated(0, "");
    EXPECT_TRUE(services.lines.empty());
}

// After a lost host the peer thread starts what was scheduled once its time
// has come: a client's way back, and a new host's side with each returning
// cookie, one after the other (without the lobby each ends at once).
TEST_F(ZVGameSpyListingTest, ScheduledNegotiationsStartWhenTheirTimeHasCome)
{
    ZVGameSpy gs(settings);
    EXPECT_FALSE(gs.ScheduleReconnect(0)) << "never joined online";
    gs.SetSelectedServer(Game(6, "203.0.113.6:2300", "", ""));
    ASSERT_TRUE(gs.JoinListedGame(false));
    const uint32_t cookie = gs.NatNegotiationCookie();
    // The delay counts from the moment of the call: 100000 + 4000 is due at 104000, so a pass at
    // 103999 must leave it waiting.
    ASSERT_TRUE(gs.ScheduleReconnect(4000));
    TMFixTimeForTesting(true, 103999);
    gs.PumpPeer();
    EXPECT_TRUE(gs.ReconnectScheduled());
    TMFixTimeForTesting(true, 104000);
    gs.PumpPeer();
    EXPECT_FALSE(gs.ReconnectScheduled());
    EXPECT_EQ(gs.NatNegotiationCookie(), cookie);

    ZVGameSpy host(settings);
    // The client's part has moved the clock to 104000. It is set back so that the delays below
    // count from 100000 again.
    TMFixTimeForTesting(true, 100000);
    // Each pair is a delay and a cookie. They are given out of order, as the time and not the
    // place in the list decides which starts first.
    host.ScheduleHostNegotiations({{4000, 88}, {2000, 77}, {3000, 0}});
    EXPECT_EQ(host.ScheduledHostNegotiations(), 2u) << "no cookie, no negotiation";
    // Cookie 77 is due at 102000 and 88 at 104000. Without a lobby each ends at once with result
    // 1, no partner, and its cookie and result stay until the next one starts. Before the first
    // start they read 0 and -1, and the step at 110000 shows that nothing runs twice.
    const std::pair<uint32_t, std::pair<uint32_t, int>> steps[] = {
        {101999, {0, -1}}, {102000, {77, 1}}, {103999, {77, 1}}, {104000, {88, 1}}, {110000, {88, 1}}};
    for (const auto& [time, expected] : steps) {
        TMFixTimeForTesting(true, time);
        host.PumpPeer();
        EXPECT_EQ(host.NatNegotiationCookie(), expected.first) << time;
        EXPECT_EQ(host.LastHostNegotiationResult(), expected.second) << time;
    }
    EXPECT_EQ(host.ScheduledHostNegotiations(), 0u);

    // A cookie waits once, and the queue holds one per player a game can
    // hold however many cookies come.
    ZVGameSpy flooded(settings);
    std::vector<std::pair<uint32_t, uint32_t>> many;
    for (uint32_t cookie = 1; cookie <= 40; ++cookie) many.emplace_back(1000, cookie);
    // Cookie 3 is offered a second time with a shorter delay.
    many.emplace_back(500, 3);
    flooded.ScheduleHostNegotiations(many);
    EXPECT_EQ(flooded.ScheduledHostNegotiations(), ZVGameSpy::kMaxWaitingNegotiations);
    // A full queue turns away a new cookie even when it would be due before all the others.
    flooded.ScheduleHostNegotiations({{10, 99}});
    EXPECT_EQ(flooded.ScheduledHostNegotiations(), ZVGameSpy::kMaxWaitingNegotiations);
}

TEST_F(ZVGameSpyListingTest, BadNamesAndIndexesChangeNothing)
{
    ZVGameSpy gs(settings);
    // An empty name and one with a leading space are both refused with text 34555, and no staging
    // room is entered.
    for (const char* name : {"", " leading"}) {
        gs.CreateGame(name, 4, "");
        EXPECT_FALSE(gs.JoiningStagingRoom()) << "\"" << name << "\"";
    }
    EXPECT_EQ(services.lines, (std::vector<std::string>{"info 34555", "info 34555"}));
    services.lines.clear();
    gs.OnListedGame(0, Game(3, "127.0.0.1:2300", "", ""));
    // One game is listed, so 0 is the only valid index. The others select nothing, show nothing
    // and leave the staging room empty, which is why the join after them fails.
    for (int32_t index : {-1, 1, 1000}) gs.JoinSelectedGame(index);
    EXPECT_TRUE(services.lines.empty());
    EXPECT_TRUE(gs.StagingRoom().empty());
    EXPECT_FALSE(gs.JoinListedGame(false)) << "no game selected";
    // A protected game asks for its password first.
    gs.OnListedGame(0, Game(4, "127.0.0.1:2301", "", "1"));
    // Index 1 is the game just added, number 4. It is selected before form 60 opens, so the
    // password entered there has a game to go with, and no join is queued yet.
    gs.JoinSelectedGame(1);
    EXPECT_EQ(services.lines, (std::vector<std::string>{"form 60"}));
    EXPECT_EQ(gs.SelectedServer().id, 4);
}

}  // namespace

#include <set>

namespace {

// What the glue shows of buddies and room members, with the forms the test
// says are shown.
struct BuddyServices : ZVOnlineServices {
    std::vector<std::string> lines;
    // Holds the ids of the forms that count as shown. The glue asks before it shows a message, so
    // an empty set makes it drop private messages.
    std::set<int> visible;
    int redraws = 0;
    bool FormVisible(int id) override { return visible.count(id) != 0; }
    void ShowPrivateMessage(const std::string& nick, const std::string& text) override { lines.push_back(nick + ": " + text); }
    void ShowInfoMessage(uint32_t id, const std::string& argument) override
    {
        // The separating space is written even without an argument, so such a line ends in a
        // space.
        lines.push_back("info " + std::to_string(id) + " " + argument);
    }
    void OnRoomMembersChanged() override { ++redraws; }
    void EchoPrivateMessage(const std::string& text) override { lines.push_back("echo " + text); }
};

class ZVGameSpyBuddyTest : public GameSpyFixture {
protected:
    void SetUp() override
    {
        GameSpyFixture::SetUp();
        ZVInstallOnlineServices(&services);
    }
    // The pointer is withdrawn first, while the services member it refers to still exists.
    void TearDown() override
    {
        ZVInstallOnlineServices(nullptr);
        GameSpyFixture::TearDown();
    }
    static platform::online::ProfileInfo Info(uint32_t profile, const char* nick)
    {
        platform::online::ProfileInfo info;
        info.profile = profile;
        info.nick = nick;
        return info;
    }
    BuddyServices services;
};

TEST_F(ZVGameSpyBuddyTest, ABuddyMessageComesOnOneLineUnlessItsSenderIsIgnoredOrThisPlayer)
{
    ZVGameSpy gs(settings);
    gs.SetNick("Ann");
    services.visible = {50};
    // The status has to come before the info: it puts the profile on the buddy list, and info for
    // a profile that is not a buddy is ignored.
    gs.OnBuddyStatus(6, 1, "Online", "");
    gs.OnBuddyInfo(Info(6, "ANN"));  // this player's own nick, in other letters
    gs.OnBuddyStatus(5, 1, "Online", "");
    gs.OnBuddyInfo(Info(5, "Bob"));
    ASSERT_TRUE(gs.Ignore(8));
    // Each carriage return and each line feed becomes a space of its own, so "one\r\ntwo" gets two
    // spaces in the middle and the final \r leaves one at the end.
    gs.OnBuddyMessage(5, 0, "one\r\ntwo\nthree\r", false);
    gs.OnBuddyMessage(8, 0, "ignored", false);
    gs.OnBuddyMessage(6, 0, "from myself", false);
    gs.OnBuddyMessage(0, 0, "no one", false);
    services.visible = {};
    gs.OnBuddyMessage(5, 0, "nowhere to show it", false);
    EXPECT_EQ(services.lines, (std::vector<std::string>{"Bob: one  two three "}));
    // The messages turned away, from profiles 8, 6 and 0, do not change who a reply would go to.
    EXPECT_EQ(gs.LastPrivateSender(), "Bob");
    EXPECT_EQ(gs.LastPrivateSenderProfile(), 5u);
}

TEST_F(ZVGameSpyBuddyTest, BuddiesGoPlayingOnlineOfflineByNickAndBuddiesLeadTheRoomsMembers)
{
    ZVGameSpy gs(settings);
    // Given out of order and with the buddy flag unset. The glue sets the flag itself by matching
    // profiles, so "eve" with profile 0 stays an ordinary member.
    gs.SetRoomMembers({{"dora", 4, false}, {"Cid", 3, false}, {"bob", 2, false}, {"Al", 1, false}, {"eve", 0, false}});
    // The service's statuses: 0 offline, 2 playing, any other online.
    const std::vector<std::tuple<uint32_t, int, const char*>> buddies = {
        {1, 0, "Al"}, {2, 7, "bob"}, {3, 2, "Cid"}, {4, 1, "dora"}, {9, 2, "Abe"}};
    for (const auto& [profile, status, nick] : buddies) {
        gs.OnBuddyStatus(profile, status, "", "");
        gs.OnBuddyInfo(Info(profile, nick));
    }
    gs.OnBuddyInfo(Info(77, "nobody"));  // no buddy: nothing
    std::vector<std::string> order;
    for (const ZVGameSpy::Buddy& b : gs.Buddies()) order.push_back(b.nick + " " + std::to_string(b.status));
    // Playing buddies come first, then those online, then those offline, and each group is sorted
    // by nick without regard to case. Status 7 counts as online, which puts bob before dora and
    // behind Cid.
    EXPECT_EQ(order, (std::vector<std::string>{"Abe 2", "Cid 2", "bob 1", "dora 1", "Al 0"}));
    std::vector<std::string> members;
    for (const ZVGameSpyRoomMember& m : gs.RoomMembers()) members.push_back(m.nick + (m.buddy ? "*" : ""));
    // The order here is by nick alone among the buddies, and status plays no part: Al leads
    // although he is offline. Abe is a buddy but not in the room, so he does not appear.
    EXPECT_EQ(members, (std::vector<std::string>{"Al*", "bob*", "Cid*", "dora*", "eve"}));
    // A buddy taken off the list is an ordinary member again.
    gs.OnBuddyRevoked(9);
    // The index refers to the sorted buddy list. It is 3 only because Abe has gone from the front:
    // before that, index 3 was dora.
    ASSERT_TRUE(gs.RemoveBuddy(3));  // "Al", the last line
    members.clear();
    for (const ZVGameSpyRoomMember& m : gs.RoomMembers()) members.push_back(m.nick + (m.buddy ? "*" : ""));
    // Al has lost the mark and moved behind the remaining buddies, where he is sorted with eve.
    EXPECT_EQ(members, (std::vector<std::string>{"bob*", "Cid*", "dora*", "Al", "eve"}));
    EXPECT_GT(services.redraws, 0);
}

TEST_F(ZVGameSpyBuddyTest, AddingOneselfFromTheRoomSaysSoAndAsksNothing)
{
    ZVGameSpy gs(settings);
    gs.SetNick("Ann");
    gs.SetRoomMembers({{"ann", 0, false}, {"Bob", 0, false}});
    // Index 0 is "ann", which is this player's nick in other letters, so the request is refused
    // with text 34538. An index past the end is refused too, but silently.
    EXPECT_FALSE(gs.AddBuddy(0, "reason"));
    EXPECT_FALSE(gs.AddBuddy(2, "reason")) << "no such member";
    // Bob's profile cannot be found without a lobby: nothing is said.
    EXPECT_TRUE(gs.AddBuddy(1, "reason"));
    EXPECT_EQ(services.lines, (std::vector<std::string>{"info 34538 "}));
}

// A private line to a nick that is not in the room goes to the buddies of
// that nick (case ignored) through the lobby; to no one, it is not sent.
TEST_F(ZVGameSpyBuddyTest, APrivateLineToANickOutsideTheRoomGoesToTheBuddyOfThatNick)
{
    ZVGameSpy gs(settings);
    gs.OnBuddyStatus(5, 1, "Online", "");
    gs.OnBuddyInfo(Info(5, "Bob"));
    gs.SetRoomMembers({{"Ann", 1, false}});
    // Bob is not among the room's members, so he is found through the buddy list. The line is
    // echoed to its writer only when there is someone to send it to.
    EXPECT_TRUE(gs.SendMessageToNick("bOB", "hi"));
    EXPECT_FALSE(gs.SendMessageToNick("Cy", "lost"));
    EXPECT_FALSE(gs.SendMessageToNick("Bob", "")) << "nothing to send";
    // One echo for three attempts: the unknown nick and the empty text returned false and left no
    // trace on the screen.
    EXPECT_EQ(services.lines, (std::vector<std::string>{"echo hi"}));
}

}  // namespace
