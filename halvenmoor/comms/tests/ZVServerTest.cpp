// The host's admission of machines, its input filter, its stamping and its
// delivery to the host's own simulation: a ZVServer and raw engine clients
// over the in-memory transport, the engine's clock moved by hand.

#include <gtest/gtest.h>

#include <atomic>

#include <algorithm>
#include <filesystem>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "corvane/network/tests/NETestGame.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"

namespace {

using netgame::ClockPump;
using netgame::TestClient;
using netgame::WaitFor;

// StartHost gives the host this value and Join sends it by default, so a plain Join passes the
// data check. A test that wants a refusal passes another number, such as 1.
constexpr uint32_t kChecksum = 77;
const char* const kVersion = "v1.0.0042";

// Fixture in which the host and its clients run on their own threads while ClockPump moves the
// engine's clock. A result that crosses the network is therefore polled for with WaitFor, and one
// the host settles within the call is read directly. mOptions is the very object the host works
// on, so tests set up records and read admissions through it.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestMessages();
        ZVMessage::RegisterGameMessages();
        // The protocol list belongs to the whole process, not to the fixture. TearDown empties it,
        // and a leftover protocol from an earlier test would stop the set-up here.
        ASSERT_EQ(NEProtocol::GetCount(), 0u);
        long activation = -1;
        NEMemoryNetwork::CreateProtocol(activation);
        ASSERT_EQ(activation, 0);
        // From here on the engine's waits run on the manual clock, so they make progress just as
        // fast as the pump moves it. This is set before any host or client thread exists.
        NEMeasureWaitsOnClock(true);
        mPump = std::make_unique<ClockPump>(mClock, 4);
        ZVServer::SetVersionText(kVersion);
        // Set here and not in StartHost, so that a test can still turn it off before the host is
        // built, as the single machine test does.
        mOptions.mMultiplayer = true;
    }
    void TearDown() override
    {
        // Clients go first, then the host, and the pump last: a wait that is still running while a
        // machine shuts down is measured on the clock the pump moves. Only then are waits taken
        // off that clock and the protocols deleted, when no machine uses them any more.
        mClients.clear();
        mHost.reset();
        mPump.reset();
        NEMeasureWaitsOnClock(false);
        NEDeleteAllProtocols();
    }

    // The host, its own record taken by its own request.
    void StartHost()
    {
        mHost = std::make_unique<ZVServer>(mOptions, "Harbour");
        // A failed ASSERT leaves just this helper, not the test that called it. That is why tests
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(mHost->GetGameWasPublished());
        mHost->SetDataChecksum(kChecksum);
        // Each input is kept as its exported bytes, not as the message, so the record does not
        // depend on how long the engine keeps the object. The lock is needed because the test
        // reads the list while the host's threads are running.
        mHost->mExecutePreGameInput = [this](NEMessage& input) {
            std::lock_guard held(mLock);
            std::vector<unsigned char> bytes(input.ExportSize());
            input.ExportTo(bytes.data(), static_cast<uint32_t>(bytes.size()));
            mHostInputs.push_back(bytes);
        };
        mHost->mApplyFastSelection = [this](ZVMessage&) { ++mFastSelections; };
        mHost->StartThreads();
        // The host is admitted through the same request message as a client, so it has to carry
        // the matching version and checksum. The password is empty, which works because a test
        // sets one only after StartHost.
        mHost->ProcessLocalUserInput(new NEMClientConnectionRequest("Host", kVersion, kChecksum, false, "", 0, 0, 0),
                                     kneSlotHost);
        // Read without a wait: the host's record is expected to be taken by the time
        // ProcessLocalUserInput returns.
        ASSERT_EQ(mHost->GetSlotOfRecord(0), kneSlotHost);
    }

    // A raw engine client asking to join; its last answer's code, or -1.
    long Join(TestClient*& outClient, const char* name, const char* version = kVersion, uint32_t checksum = kChecksum,
              const char* password = "", uint32_t automatchCiv1 = 0, uint32_t automatchCiv2 = 0)
    {
        // The fixture keeps every client, refused ones too, until TearDown. The pointer handed out
        // stays good when the vector grows, since only the owning pointers move, not the clients.
        mClients.push_back(std::make_unique<TestClient>());
        TestClient& client = *mClients.back();
        outClient = &client;
        client.StartThreads();
        NEAddress address{};
        // A failed connection gives -1, the same as no final answer in time, so a caller comparing
        // with an answer code fails in both cases.
        if (client.Connect(address, "ZVService", "Harbour") != 0) return -1;
        NEMessageRef<> request(
            new NEMClientConnectionRequest(name, version, checksum, false, password, 0, automatchCiv1, automatchCiv2));
        client.SendStartConnectMessage(request.Get(), true);
        long code = -1;
        WaitFor([&] {
            const auto answers = client.Answers();
            // kzvcaAccepted is an interim answer and is skipped, or a join would end before its
            // outcome is known. The final kzvcaJoined arrives inside the ticks instead, so both
            // the direct answers and the tick inputs are looked at, and a code from the ticks
            // wins.
            if (!answers.empty() && answers.back().mCode != kzvcaAccepted) code = answers.back().mCode;
            for (const auto& input : InputsFor(client))
                if (input->GetType() == knemtClientConnectionRequestResponse)
                    code = static_cast<const NEMClientConnectionRequestResponse&>(*input).GetError();
            return code != -1;
        });
        return code;
    }
    // For tests that need just the answer's code. The client still stays connected in mClients, so
    // a joined one goes on holding its record.
    long Join(const char* name, const char* version = kVersion, uint32_t checksum = kChecksum, const char* password = "")
    {
        TestClient* client = nullptr;
        return Join(client, name, version, checksum, password);
    }

    // The game messages and connection answers of a client's ticks
    // addressed to it, in order.
    static std::vector<NEMessageRef<>> InputsFor(const TestClient& client)
    {
        std::vector<NEMessageRef<>> inputs;
        for (const auto& bytes : client.mSimulation.InputBytes()) {
            NEMessageRef<> m(NEMessage::ConvertMemoryToMessage(bytes.data(), static_cast<uint32_t>(bytes.size())));
            // Inputs meant for every machine are left out here, not just those for another slot.
            // Tests rely on this to tell a message sent to one client from one sent to all.
            if (!m || m->GetForSpecificSlot() != client.GetMySendToSlot()) continue;
            // The engine's own messages are dropped except the connection response, which carries
            // the outcome of a join.
            if (m->GetType() < knemtFirstGameMessage && m->GetType() != knemtClientConnectionRequestResponse) continue;
            inputs.push_back(std::move(m));
        }
        return inputs;
    }
    std::vector<std::vector<unsigned char>> HostInputs()
    {
        // The copy is made under the lock, so a caller can walk it freely. Each call is a new
        // snapshot, and two calls in a row may differ while the host runs.
        std::lock_guard held(mLock);
        return mHostInputs;
    }

    NEMemoryNetwork mNetwork;
    NEManualClock mClock{1000};
    std::unique_ptr<ClockPump> mPump;
    // Declared before mHost, which works on it, so it outlives the host even without TearDown.
    ZVGameOptions mOptions;
    std::unique_ptr<ZVServer> mHost;
    std::vector<std::unique_ptr<TestClient>> mClients;
    std::mutex mLock;
    std::vector<std::vector<unsigned char>> mHostInputs;
    std::atomic<int> mFastSelections{0};
};

TEST_F(ServerTest, VersionThenPasswordThenDataAreChecked)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    mHost->SetPassword("secret");
    // Each attempt puts one more thing right than the one before, which shows the order of the
    // checks: with version, password and checksum all wrong the version is named, then the
    // password, then the checksum (1 against 77).
    EXPECT_EQ(Join("Ann", "v0.9", 1, "wrong"), kzvcaWrongVersion);
    EXPECT_EQ(Join("Ann", kVersion, 1, "wrong"), kzvcaWrongPassword);
    EXPECT_EQ(Join("Ann", kVersion, 1, "secret"), kzvcaWrongChecksum);
    EXPECT_EQ(Join("Ann", kVersion, kChecksum, "secret"), kzvcaJoined);
    // The refused took no record.
    EXPECT_EQ(mHost->GetSlotOfRecord(2), kneSlotAll);
    // Index 1, because the host holds record 0 and the three refused attempts used up nothing.
    EXPECT_EQ(mOptions.mPlayerOptions[1].mPlayerName, "Ann");
}

TEST_F(ServerTest, ANameInUseInAnotherCaseIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    EXPECT_EQ(Join("Ann"), kzvcaJoined);
    EXPECT_EQ(Join("aNN"), kzvcaNameInUse);
    // The host's own name, given as \"Host\" in StartHost, is guarded in the same way as a
    // client's.
    EXPECT_EQ(Join("host"), kzvcaNameInUse);
}

TEST_F(ServerTest, AtMostEightRecordsAreOpen)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    // There are 16 records, and the upper eight are closed before anyone joins. The host takes one
    // of the lower eight, which leaves seven for clients, so P1 to P7 get in and P8 finds the game
    // full.
    for (uint32_t i = 8; i < 16; ++i) EXPECT_EQ(mOptions.mPlayerOptions[i].mPlayerType, kzvRecordClosed) << i;
    const char* names[] = {"P1", "P2", "P3", "P4", "P5", "P6", "P7"};
    for (const char* name : names) EXPECT_EQ(Join(name), kzvcaJoined) << name;
    EXPECT_EQ(Join("P8"), kzvcaGameFull);
    for (uint8_t record = 1; record < 8; ++record) EXPECT_NE(mHost->GetSlotOfRecord(record), kneSlotAll);
}

TEST_F(ServerTest, ASingleMachineGameOpensTwoRecords)
{
    mOptions.mMultiplayer = false;
    // Set before the host starts, to show that opening the two records does not overwrite one that
    // is already occupied. Record 2 is the first one closed.
    mOptions.mPlayerOptions[1].mPlayerType = kzvRecordComputer;
    ASSERT_NO_FATAL_FAILURE(StartHost());
    EXPECT_EQ(mOptions.mPlayerOptions[0].mPlayerType, kzvRecordHuman);
    EXPECT_EQ(mOptions.mPlayerOptions[1].mPlayerType, kzvRecordComputer); // kept
    EXPECT_EQ(mOptions.mPlayerOptions[2].mPlayerType, kzvRecordClosed);
}

TEST_F(ServerTest, ASavedGameTakesOnlyThePlayersItNames)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    mOptions.mGameKind = ZVServer::kSavedGame;
    // The records are laid out after the host has started, which would otherwise open them itself.
    // Record 0 is left alone because the host sits there.
    for (uint32_t i = 1; i < 16; ++i) mOptions.mPlayerOptions[i].mPlayerType = kzvRecordClosed;
    mOptions.mPlayerOptions[2].mPlayerType = kzvRecordOpen;
    mOptions.mPlayerOptions[2].mPlayerName = "Ann";
    // The saved type is what the record gets back when its player returns: Ann ends up as
    // kzvRecordHumanToo, not as the kzvRecordHuman of an ordinary join.
    mOptions.mPlayerOptions[2].mSavedPlayerType = kzvRecordHumanToo;
    EXPECT_EQ(Join("Bob"), kzvcaNotInSavedGame);
    EXPECT_EQ(Join("Ann"), kzvcaJoined);
    EXPECT_EQ(mOptions.mPlayerOptions[2].mPlayerType, kzvRecordHumanToo);
    // The same Bob now gets another answer. Before, an open record existed but was not his; once
    // Ann has taken it no record is open, and the full game is reported.
    EXPECT_EQ(Join("Bob"), kzvcaGameFull);
}

TEST_F(ServerTest, ANewcomerGetsEveryRecordItsOwnAgainTheOptionsThenJoined)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    TestClient* ann = nullptr;
    ASSERT_EQ(Join(ann, "Ann"), kzvcaJoined);
    // Accepted at once, with its record.
    const auto answers = ann->Answers();
    // Join returned on the kzvcaJoined found in the ticks, so the direct answers hold nothing but
    // the early acceptance with record 1.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].mCode, kzvcaAccepted);
    EXPECT_EQ(answers[0].mRecord, 1);
    // Then, in the ticks: every record, its own again, the options, joined.
    const auto inputs = InputsFor(*ann);
    // 19 is 16 records, Ann's own again, the options and the joined answer, at indexes 0 to 15,
    // 16, 17 and 18. The joined answer is last, so a client that sees it already has everything
    // else.
    ASSERT_EQ(inputs.size(), 19u);
    for (uint32_t i = 0; i < 16; ++i) {
        ASSERT_EQ(inputs[i]->GetType(), kzvmtFullPlayerInformation) << i;
        EXPECT_EQ(static_cast<const ZVMFullPlayerInformation&>(*inputs[i]).mRecord, i);
        EXPECT_EQ(inputs[i]->GetOriginatingSlot(), kneSlotHost);
    }
    const auto& own = static_cast<const ZVMFullPlayerInformation&>(*inputs[16]);
    EXPECT_EQ(own.mRecord, 1u);
    EXPECT_EQ(own.mPlayerName, "Ann");
    EXPECT_EQ(own.mPlayerType, kzvRecordHuman);
    EXPECT_EQ(inputs[17]->GetType(), kzvmtFullGameOptions);
    ASSERT_EQ(inputs[18]->GetType(), knemtClientConnectionRequestResponse);
    const auto& joined = static_cast<const NEMClientConnectionRequestResponse&>(*inputs[18]);
    EXPECT_EQ(joined.GetError(), kzvcaJoined);
    EXPECT_EQ(joined.GetUISlotNumber(), 1);

    // The next newcomer's record reaches the machines already in.
    TestClient* bob = nullptr;
    ASSERT_EQ(Join(bob, "Bob"), kzvcaJoined);
    // One more than the 19 of Ann's own admission. Bob's record is addressed to Ann's slot, since
    // InputsFor would not count it otherwise.
    ASSERT_TRUE(WaitFor([&] { return InputsFor(*ann).size() == 20; }));
    const auto later = InputsFor(*ann);
    const auto& told = static_cast<const ZVMFullPlayerInformation&>(*later[19]);
    EXPECT_EQ(told.mRecord, 2u);
    EXPECT_EQ(told.mPlayerName, "Bob");
}

TEST_F(ServerTest, RemovingAPlayerInTheLobbyOpensItsRecordForEveryone)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    TestClient* ann = nullptr;
    TestClient* bob = nullptr;
    ASSERT_EQ(Join(ann, "Ann"), kzvcaJoined);
    ASSERT_EQ(Join(bob, "Bob"), kzvcaJoined);
    // Counted before the removal so that the check below can tell a message to all machines from
    // one addressed to Ann.
    const size_t before = InputsFor(*ann).size();
    mHost->RemovePlayer(bob->GetMySendToSlot(), true, false);
    EXPECT_EQ(mHost->GetSlotOfRecord(2), kneSlotAll);
    EXPECT_EQ(mOptions.mPlayerOptions[2].mPlayerType, kzvRecordOpen);
    EXPECT_EQ(mOptions.mPlayerOptions[2].mPlayerName, "");
    // The opened record goes to every machine; the removed one is told why.
    ASSERT_TRUE(WaitFor([&] {
        const auto all = ann->mSimulation.InputBytes();
        // Byte 1 of an exported message is its type. The newest input is a record, yet the number
        // addressed to Ann has not grown, so it went out to everyone and not to her slot.
        return !all.empty() && all.back()[1] == kzvmtFullPlayerInformation && InputsFor(*ann).size() == before;
    }));
    ASSERT_TRUE(WaitFor([&] { return bob->Answers().back().mCode == kzvcaKicked; }));
    // The record is taken again.
    EXPECT_EQ(Join("Carl"), kzvcaJoined);
    // Carl lands in record 2, the one Bob held, and not in a later one: a removal in the lobby
    // makes the place usable again.
    EXPECT_EQ(mOptions.mPlayerOptions[2].mPlayerName, "Carl");
}

// Whether a client's tick stream has carried that many inputs of a type.
bool Carried(const TestClient& client, uint8_t type, size_t count)
{
    size_t seen = 0;
    // Adds one for each input whose type byte matches. The result is compared as at least the
    // wanted count, so extra inputs do not make a wait fail.
    for (const auto& bytes : client.mSimulation.InputBytes()) seen += bytes[1] == type;
    return seen >= count;
}

TEST_F(ServerTest, LoadingGoesOnOnceEveryRemainingHumanAnsweredOnceForItself)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    TestClient* ann = nullptr;
    TestClient* bob = nullptr;
    ASSERT_EQ(Join(ann, "Ann"), kzvcaJoined);
    ASSERT_EQ(Join(bob, "Bob"), kzvcaJoined);
    const uint8_t annSlot = ann->GetMySendToSlot();
    mHost->StartLoading();

    // Ann answers twice, Bob answers for Ann, the host for itself: two count.
    ann->ProcessLocalUserInput(new ZVMStartLoadingResponse(annSlot, 2, 0, "Ann"), kneSlotAll);
    ann->ProcessLocalUserInput(new ZVMStartLoadingResponse(annSlot, 2, 0, "Ann"), kneSlotAll);
    bob->ProcessLocalUserInput(new ZVMStartLoadingResponse(annSlot, 3, 0, "Bob"), kneSlotAll);
    mHost->ProcessLocalUserInput(new ZVMStartLoadingResponse(kneSlotHost, 1, 0, "Host"), kneSlotAll);
    // All four responses travel in the ticks, even the two that do not count. Waiting for the
    // fourth makes sure the host has dealt with them before the phase is read; an earlier look
    // could find phase 1 simply because nothing had arrived.
    ASSERT_TRUE(WaitFor([&] { return Carried(*ann, kzvmtStartLoadingResponse, 4); }));
    EXPECT_EQ(mHost->GetLoadingPhase(), 1);
    EXPECT_FALSE(Carried(*ann, kzvmtLoadMainScreen, 1));

    // Bob leaves: the host answers for him, and the rest have all answered.
    mHost->RemovePlayer(bob->GetMySendToSlot(), false, false);
    // Three humans started and Ann and the host have answered. Bob was the one still owed, so his
    // removal completes the phase without any further answer.
    EXPECT_EQ(mHost->GetRemovedWhileLoading(), 1);
    ASSERT_TRUE(WaitFor([&] { return Carried(*ann, kzvmtLoadMainScreen, 1); }));
    EXPECT_EQ(mHost->GetLoadingPhase(), 2);

    // Main screen: Ann answers and is then removed; the host's answer ends it.
    ann->ProcessLocalUserInput(new ZVMLoadMainScreenResponse(annSlot, 2), kneSlotAll);
    ASSERT_TRUE(WaitFor([&] { return Carried(*ann, kzvmtLoadMainScreenResponse, 1); }));
    mHost->RemovePlayer(annSlot, false, false);
    // Ann's answer must not stand in for the host's. After her removal one human remains and one
    // answer has come in, so a bare comparison of the two numbers would end the phase here, though
    // the host has not answered yet.
    EXPECT_EQ(mHost->GetLoadingPhase(), 2);
    mHost->ProcessLocalUserInput(new ZVMLoadMainScreenResponse(kneSlotHost, 1), kneSlotAll);
    ASSERT_TRUE(WaitFor([&] { return mHost->GetGameState() == knessRunning; }));
    // The phase drops back to 0 once the game runs, the same value as before any loading.
    EXPECT_EQ(mHost->GetLoadingPhase(), 0);
}

// Online, the host tells everyone each player's profile text at its first
// counted answer; offline it tells nothing.
TEST_F(ServerTest, OnlineTheHostPassesOnEachPlayersProfileOnce)
{
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/server-online-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    setenv("CORVANE_REGISTRY_DIR", pattern, 1);
    ASSERT_NO_FATAL_FAILURE(StartHost());
    TestClient* ann = nullptr;
    ASSERT_EQ(Join(ann, "Ann"), kzvcaJoined);
    const uint8_t annSlot = ann->GetMySendToSlot();
    ZVGameSpySettings settings;
    settings.ignoreListKey = "Software\\Test\\Server Ignorees";
    // Created after both admissions, so the host has to notice that it is online when the loading
    // answers come in, not when a machine joins.
    ASSERT_TRUE(ZVGameSpy::Create(settings));
    mHost->StartLoading();
    ann->ProcessLocalUserInput(new ZVMStartLoadingResponse(annSlot, 2, 0, "Ann", "42:00ff"), kneSlotAll);
    // A repeat of the same answer, to show that the profile text goes out with the first one only.
    // Were it sent again, the list below would hold Ann twice.
    ann->ProcessLocalUserInput(new ZVMStartLoadingResponse(annSlot, 2, 0, "Ann", "42:00ff"), kneSlotAll);
    mHost->ProcessLocalUserInput(new ZVMStartLoadingResponse(kneSlotHost, 1, 0, "Host", "7"), kneSlotAll);
    // The main screen message follows once Ann and the host have both been counted, so both
    // profile texts are due by then.
    ASSERT_TRUE(WaitFor([&] { return Carried(*ann, kzvmtLoadMainScreen, 1); }));
    ZVGameSpy::Destroy();
    std::vector<std::string> texts;
    for (const auto& bytes : ann->mSimulation.InputBytes()) {
        if (bytes[1] != kzvmtGameSpyPid) continue;
        const std::string all(bytes.begin(), bytes.end());
        // The text is looked for in the raw bytes. Ann's longer one is tried first, because a
        // single '7' is a weak test that could also match some other byte of her message.
        texts.push_back(all.find("42:00ff") != std::string::npos ? "Ann" : all.find('7') != std::string::npos ? "Host" : "?");
    }
    // Sorted because the test is about who is told of and how often, not about which of the two
    // answers came first.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"Ann", "Host"}));
    unsetenv("CORVANE_REGISTRY_DIR");
    std::filesystem::remove_all(pattern);
}

// Online, the host's own record carries its profile to every machine, as a
// joiner's does; offline no profile travels.
TEST_F(ServerTest, OnlineTheHostTellsItsOwnProfileForItsRecord)
{
    char pattern[] = "/tmp/server-profile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    setenv("CORVANE_REGISTRY_DIR", pattern, 1);
    ZVGameSpySettings settings;
    settings.ignoreListKey = "Software\\Test\\Server Ignorees";
    {
        ZVGameSpy::Access online = ZVGameSpy::Create(settings);
        ASSERT_TRUE(online);
        // The id has to be in place before StartHost, because the host tells its profile as part
        // of its own admission. The block also ends the Access before the host starts.
        online->SetProfileIdForTesting(4711);
    }
    ASSERT_NO_FATAL_FAILURE(StartHost());
    auto profiles = [this] {
        std::vector<std::pair<uint32_t, uint32_t>> told; // record, profile
        for (const auto& bytes : HostInputs()) {
            NEMessageRef<> m(NEMessage::ConvertMemoryToMessage(bytes.data(), static_cast<uint32_t>(bytes.size())));
            if (!m || m->GetType() != kzvmtPlayerInformation) continue;
            const auto& info = static_cast<const ZVMPlayerInformation&>(*m);
            // Other items of the same message type are passed over, so that only the profile item
            // is counted.
            if (info.mItemID == kzvOnlineProfileItem) told.emplace_back(info.mSlot, info.mValue);
        }
        return told;
    };
    ASSERT_TRUE(WaitFor([&] { return !profiles().empty(); }));
    // Record 0 is the host's, and 4711 is the id set above.
    EXPECT_EQ(profiles(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 4711}}));
    // A joiner's admission does not repeat the host's.
    ASSERT_EQ(Join("Ann"), kzvcaJoined);
    EXPECT_EQ(profiles().size(), 1u);
    ZVGameSpy::Destroy();
    EXPECT_FALSE(ZVGameSpy::Exists());
    unsetenv("CORVANE_REGISTRY_DIR");
    std::filesystem::remove_all(pattern);
}

TEST_F(ServerTest, AnAutomatchGameTakesTheCivilisationOfItsKindAndStartsWhenBothAreIn)
{
    char pattern[] = "/tmp/server-automatch-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    setenv("CORVANE_REGISTRY_DIR", pattern, 1);
    ZVGameSpySettings settings;
    settings.ignoreListKey = "Software\\Test\\Server Ignorees";
    // The later epochs' kind: the second civilisation, epoch 8.
    const int32_t prefs[5] = {7, 9, 1, 0, 1};
    for (int i = 0; i < 5; ++i) settings.automatchPrefs[i] = prefs[i];
    {
        ZVGameSpy::Access online = ZVGameSpy::Create(settings);
        ASSERT_TRUE(online);
        // The match is made ready before the host starts, since the epoch, the variant and the
        // options the host sends itself are all expected to follow from it.
        online->OnAutomatchStatus(platform::online::kAutomatchReady);
    }
    ASSERT_NO_FATAL_FAILURE(StartHost());
    std::atomic<int> starts{0};
    // A counter takes the place of the real start, so the test can see that the host asks for it
    // exactly once and only when the second player is in.
    mHost->mStartFullGame = [&] { ++starts; };
    EXPECT_EQ(mOptions.mStartingEpoch, 8);
    EXPECT_EQ(mOptions.mGameVariant, 2) << "variant preference 1";
    // The options the host's own admission sent itself, which its game
    // starts from, are the match's, as a joiner's are.
    auto sentOptions = [](const std::vector<std::vector<unsigned char>>& inputs) {
        std::vector<NEMessageRef<>> sent;
        for (const auto& bytes : inputs) {
            NEMessageRef<> m(NEMessage::ConvertMemoryToMessage(bytes.data(), static_cast<uint32_t>(bytes.size())));
            if (m && m->GetType() == kzvmtFullGameOptions) sent.push_back(std::move(m));
        }
        return sent;
    };
    ASSERT_TRUE(WaitFor([&] { return !sentOptions(HostInputs()).empty(); }));
    // The vector has to stay in a variable: own below refers to a message that its references keep
    // alive.
    const std::vector<NEMessageRef<>> hostSent = sentOptions(HostInputs());
    const auto& own = static_cast<const ZVMFullGameOptions&>(*hostSent.front());
    EXPECT_EQ(own.mStartingEpoch, 8u);
    EXPECT_EQ(own.mGameVariant, 2u);
    EXPECT_EQ(own.mGameSpeed, 2u);
    EXPECT_EQ(own.mGameUnitLimit, 500u);
    EXPECT_EQ(starts.load(), 0) << "alone, the host waits";
    TestClient* ann = nullptr;
    ASSERT_EQ(Join(ann, "Ann", kVersion, kChecksum, "", 4, 5), kzvcaJoined);
    ASSERT_TRUE(WaitFor([&] { return starts.load() == 1; })) << "both are in: the game starts";
    // Through the lobby's start (its message to every machine), not by a
    // loading the host would begin alone.
    EXPECT_EQ(mHost->GetLoadingPhase(), 0);
    const uint8_t record = mHost->GetRecordOfSlot(ann->GetMySendToSlot());
    // Ann's request offered 4 and 5 as her two civilisations. This kind of match uses the second,
    // so her record gets 5.
    EXPECT_EQ(mOptions.mPlayerOptions[record].mCivilization, 5u);
    for (const auto& input : InputsFor(*ann)) {
        if (input->GetType() == kzvmtFullGameOptions) {
            EXPECT_EQ(static_cast<const ZVMFullGameOptions&>(*input).mGameSpeed, 2u) << "the joiner's options";
        }
    }
    ZVGameSpy::Destroy();
    unsetenv("CORVANE_REGISTRY_DIR");
    std::filesystem::remove_all(pattern);
}

TEST_F(ServerTest, TheHostDropsWhatOnlyItMaySendAndStampsItsOwnInputs)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    TestClient* ann = nullptr;
    ASSERT_EQ(Join(ann, "Ann"), kzvcaJoined);
    // From the client: host-only messages and another's record are dropped.
    ann->ProcessLocalUserInput(new ZVMGameOptions(3, 1), kneSlotAll);
    // The last argument names the record. This one is for record 2, which is not Ann's, and is
    // dropped; the next differs only in naming record 1, her own, and passes.
    ann->ProcessLocalUserInput(new ZVMPlayerInformation(5, 3, 0, 2), kneSlotAll);
    ann->ProcessLocalUserInput(new ZVMPlayerInformation(5, 3, 0, 1), kneSlotAll);
    ann->ProcessLocalUserInput(new ZVMChat("Ann", "hello"), kneSlotAll);
    // Its Cancel during the lobby's countdown stops it for everyone.
    ann->ProcessLocalUserInput(new ZVMCancelCountdownTimer, kneSlotAll);
    // From the host: stamped, a selection advancing the number.
    mHost->ProcessLocalUserInput(new ZVMSelectUnit(0x01000001u), kneSlotAll);
    mHost->ProcessLocalUserInput(new ZVMPathTo(3, 4), kneSlotAll);
    // Waits for the last input of each side. Ann's chat and cancel were sent after her forbidden
    // messages, so anything wrongly let through would already be in the list when the counts are
    // taken.
    ASSERT_TRUE(WaitFor([&] {
        int seen = 0;
        for (const auto& bytes : HostInputs())
            seen += bytes[1] == kzvmtChat || bytes[1] == kzvmtPathTo || bytes[1] == kzvmtCancelCountdownTimer;
        return seen == 3;
    }));
    std::vector<uint8_t> types;
    for (const auto& bytes : HostInputs()) {
        if (bytes[1] < knemtFirstGameMessage) continue;
        types.push_back(bytes[1]);
        if (bytes[1] == kzvmtSelectUnit || bytes[1] == kzvmtPathTo) {
            // Byte 3 is the slot the input came from and byte 4 the selection number. The
            // selection raises that number to 1, and the order after it carries the same 1, which
            // ties it to that selection.
            EXPECT_EQ(bytes[3], kneSlotHost);
            EXPECT_EQ(bytes[4], 1) << int(bytes[1]);
        }
        if (bytes[1] == kzvmtPlayerInformation) {
            EXPECT_EQ(bytes[4 + 13], 1); // the client's own record
        }
    }
    EXPECT_EQ(std::count(types.begin(), types.end(), kzvmtGameOptions), 0);
    EXPECT_EQ(std::count(types.begin(), types.end(), kzvmtPlayerInformation), 1);
    EXPECT_EQ(std::count(types.begin(), types.end(), kzvmtChat), 1);
    EXPECT_EQ(std::count(types.begin(), types.end(), kzvmtCancelCountdownTimer), 1);
    // One selection was sent and it was applied once; the path order does not add to this.
    EXPECT_EQ(mFastSelections.load(), 1);
}

TEST_F(ServerTest, AClientsPauseRequestNamesItsSlotAndEntersNoTick)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    std::mutex lock;
    std::vector<uint8_t> asked;
    mHost->mRequestPause = [&](uint8_t slot) {
        std::lock_guard held(lock);
        asked.push_back(slot);
    };
    TestClient* ann = nullptr;
    ASSERT_EQ(Join(ann, "Ann"), kzvcaJoined);
    ann->ProcessLocalUserInput(new NEMClientRequestPause, kneSlotAll);
    // The host's own request is not a client's: it goes nowhere.
    mHost->ProcessLocalUserInput(new NEMClientRequestPause, kneSlotAll);
    // Serves as a marker: it is sent after both pause requests, so a request that had entered a
    // tick would be in the host's inputs before it.
    ann->ProcessLocalUserInput(new ZVMChat("Ann", "after"), kneSlotAll);
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& bytes : HostInputs())
            if (bytes[1] == kzvmtChat) return true;
        return false;
    }));
    {
        std::lock_guard held(lock);
        // A single entry, which also shows that the host's own request did not reach the callback.
        EXPECT_EQ(asked, std::vector<uint8_t>{ann->GetMySendToSlot()});
    }
    for (const auto& bytes : HostInputs()) EXPECT_NE(bytes[1], knemtClientRequestPause);
}

TEST_F(ServerTest, AnEdictIsDecidedOnceByTheWeightsOfOneVotePerMachine)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    TestClient* ann = nullptr;
    TestClient* bob = nullptr;
    ASSERT_EQ(Join(ann, "Ann"), kzvcaJoined);
    ASSERT_EQ(Join(bob, "Bob"), kzvcaJoined);
    const uint8_t a = ann->GetMySendToSlot();
    const uint8_t b = bob->GetMySendToSlot();

    ASSERT_TRUE(mHost->OpenEdictVote(7));
    mHost->CastEdictVote(kneSlotHost, true, 2);
    mHost->CastEdictVote(a, false, 1);
    // If it counted, edict 7 would end with a yes weight of 7 instead of 2. It does not stand in
    // for Bob's missing vote either, so the result list is still empty.
    mHost->CastEdictVote(a, true, 5); // a second vote does not count
    EXPECT_TRUE(mHost->GetEdictResults().empty());
    // A vote without weight still counts as this machine's vote. It is the third of three, which
    // closes the edict with 2 against 1.
    mHost->CastEdictVote(b, true, 0);
    auto results = mHost->GetEdictResults();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].mEdictID, 7);
    EXPECT_EQ(results[0].mYesWeight, 2);
    EXPECT_EQ(results[0].mNoWeight, 1);
    EXPECT_TRUE(results[0].mEnacted);
    // Votes after the decision change nothing.
    mHost->CastEdictVote(b, false, 9);
    EXPECT_EQ(mHost->GetEdictResults().size(), 1u);

    // Equal weights are not enough.
    mHost->OpenEdictVote(8);
    // The weights end at 1 against 1, with Bob's yes adding 0. An edict needs more yes than no, so
    // a tie is turned down.
    mHost->CastEdictVote(kneSlotHost, true, 1);
    mHost->CastEdictVote(a, false, 1);
    mHost->CastEdictVote(b, true, 0);
    // A new proposal completes an open vote with weightless votes, once.
    mHost->OpenEdictVote(9);
    mHost->CastEdictVote(a, false, 3);
    // Edict 9 has just Ann's no of weight 3. Opening 10 fills in the two missing votes with weight
    // 0 and decides it at 0 against 3; opening 11 then does the same for 10, on which nobody
    // voted.
    mHost->OpenEdictVote(10);
    mHost->OpenEdictVote(11);
    results = mHost->GetEdictResults();
    // The results are for edicts 7, 8, 9 and 10, in the order they were decided. Edict 8 appears
    // once although 9 was opened after it, and 11 is still open and has no result.
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[1].mEdictID, 8);
    EXPECT_FALSE(results[1].mEnacted);
    EXPECT_EQ(results[2].mEdictID, 9);
    EXPECT_EQ(results[2].mYesWeight, 0);
    EXPECT_EQ(results[2].mNoWeight, 3);
    EXPECT_FALSE(results[2].mEnacted);
    // Nobody voted: both weights 0, not enacted.
    EXPECT_EQ(results[3].mEdictID, 10);
    EXPECT_EQ(results[3].mYesWeight, 0);
    EXPECT_EQ(results[3].mNoWeight, 0);
    EXPECT_FALSE(results[3].mEnacted);
}

TEST_F(ServerTest, ARunningGamesTicksQueueAPhysicsTickThenTheInputsForTheHost)
{
    std::mutex queueLock;
    std::vector<std::pair<uint8_t, uint32_t>> queued; // type, inputs of a physics tick
    ASSERT_NO_FATAL_FAILURE(StartHost());
    mHost->mQueueForSimulation = [&](NEMessage* message) {
        // The reference takes charge of the message, as it does for those made with new, so it is
        // released when the callback returns. Only its type and input count are kept.
        NEMessageRef<> held(message);
        const uint32_t inputs = message->GetType() == knemtPhysicsTick
                                    ? static_cast<const NEMPhysicsTick&>(*message).GetNumberOfPlayerInputs()
                                    : 0;
        std::lock_guard guard(queueLock);
        queued.push_back({message->GetType(), inputs});
    };
    TestClient* ann = nullptr;
    ASSERT_EQ(Join(ann, "Ann"), kzvcaJoined);
    // Goes straight to the running state without the loading phases, since this test is about
    // ticks alone.
    mHost->StartGame();
    ASSERT_TRUE(WaitFor([&] { return mHost->GetGameState() == knessRunning; }));
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard guard(queueLock);
        return !queued.empty();
    }));
    // With the clock stopped no tick falls between the next three inputs, so they are gathered
    // into one. Otherwise they could be spread over several ticks, and the count of 2 would not
    // hold.
    mPump->Pause(true);
    mHost->ProcessLocalUserInput(new ZVMExplore, kneSlotAll);
    mHost->ProcessLocalUserInput(new ZVMHaltSelectedGroup, kneSlotHost);
    // Addressed to Ann alone. It shares the tick with the other two but must neither reach the
    // host's simulation nor be counted there.
    mHost->ProcessLocalUserInput(new ZVMStopActiveGroup, ann->GetMySendToSlot());
    mPump->Pause(false);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard guard(queueLock);
        return std::count_if(queued.begin(), queued.end(), [](const auto& q) { return q.first == kzvmtHaltSelectedGroup; }) > 0;
    }));
    // Held to the end of the test, because ticks go on being queued and a push_back would
    // invalidate the iterators used below.
    std::lock_guard guard(queueLock);
    const auto explore = std::find_if(queued.begin(), queued.end(), [](const auto& q) { return q.first == kzvmtExplore; });
    // These two checks guard the step back to the entry in front of explore.
    ASSERT_NE(explore, queued.end());
    ASSERT_NE(explore, queued.begin());
    // The physics tick in front counts exactly the inputs queued behind it.
    EXPECT_EQ((explore - 1)->first, knemtPhysicsTick);
    // Two of the three inputs are for this machine: the one to everyone and the one to the host's
    // slot. They follow in the order they were sent.
    EXPECT_EQ((explore - 1)->second, 2u);
    EXPECT_EQ((explore + 1)->first, kzvmtHaltSelectedGroup);
    EXPECT_EQ(std::count_if(queued.begin(), queued.end(), [](const auto& q) { return q.first == kzvmtStopActiveGroup; }), 0);
    // Ticks without inputs for the host still queue their physics tick.
    EXPECT_TRUE(std::any_of(queued.begin(), queued.end(),
                            [](const auto& q) { return q.first == knemtPhysicsTick && q.second == 0; }));
}

TEST_F(ServerTest, APingIsToldToEveryMachineForAHumansRecordOnly)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    TestClient* ann = nullptr;
    ASSERT_EQ(Join(ann, "Ann"), kzvcaJoined);
    mHost->ReportPing(5, 99); // an open record
    mHost->ReportPing(1, 42);
    // The ping for record 1 was reported after the one for open record 5. Once it has arrived, a
    // message for record 5 would have been there too, so the count of 1 below is meaningful.
    ASSERT_TRUE(WaitFor([&] { return Carried(*ann, kzvmtUpdatePingStat, 1); }));
    size_t pings = 0;
    for (const auto& bytes : ann->mSimulation.InputBytes()) {
        if (bytes[1] != kzvmtUpdatePingStat) continue;
        ++pings;
        NEMessageRef<ZVMessage> ping(
            static_cast<ZVMessage*>(NEMessage::ConvertMemoryToMessage(bytes.data(), static_cast<uint32_t>(bytes.size()))));
        ASSERT_TRUE(ping);
        EXPECT_EQ(static_cast<ZVMUpdatePingStat&>(*ping).mSlot, 1);
        EXPECT_EQ(static_cast<ZVMUpdatePingStat&>(*ping).mPing, 42u);
    }
    EXPECT_EQ(pings, 1u);
}

TEST_F(ServerTest, AKickedOrAbandonedMachineIsToldWhy)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    TestClient* ann = nullptr;
    TestClient* bob = nullptr;
    ASSERT_EQ(Join(ann, "Ann"), kzvcaJoined);
    ASSERT_EQ(Join(bob, "Bob"), kzvcaJoined);
    // The lobby resets Bob's record, then kicks.
    mOptions.mPlayerOptions[2].mPlayerType = kzvRecordOpen;
    // With the record already open and nameless, the kick has to find Bob's machine by the
    // record's number, not by what the record says.
    mOptions.mPlayerOptions[2].mPlayerName = "";
    // Taken from the raw stream, as the reset record goes to all machines and InputsFor would hide
    // it. The search below starts at this index, so records from the joins are mostly left behind.
    const size_t before = ann->mSimulation.InputBytes().size();
    mHost->KickPlayer(2);
    ASSERT_TRUE(WaitFor([&] { return bob->Answers().back().mCode == kzvcaKicked; }));
    EXPECT_EQ(mHost->GetSlotOfRecord(2), kneSlotAll);
    // Other machines hear of the reset record (an earlier answer to Bob's
    // join may still arrive in between on a loaded machine).
    ASSERT_TRUE(WaitFor([&] {
        const auto inputs = ann->mSimulation.InputBytes();
        for (size_t i = before; i < inputs.size(); ++i)
            if (inputs[i].size() > 1 && inputs[i][1] == kzvmtFullPlayerInformation) return true;
        return false;
    }));
    // Kicking a record without a machine, or the host's, does nothing.
    mHost->KickPlayer(2);
    mHost->KickPlayer(0);
    EXPECT_EQ(mHost->GetSlotOfRecord(0), kneSlotHost);

    // The host leaves its own lobby: every other machine hears that it left.
    mHost->RemovePlayer(kneSlotHost, true, true);
    ASSERT_TRUE(WaitFor([&] { return ann->Answers().back().mCode == kzvcaHostLeft; }));
}

// A broadcast reaches the machine of every player in the player table but
// the host's own (the host's entry comes first and cannot be sent to): an
// unreachable entry keeps it from no one.
TEST_F(ServerTest, ABroadcastReachesEveryPlayersMachineButTheHosts)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    TestClient* ann = nullptr;
    TestClient* bob = nullptr;
    ASSERT_EQ(Join(ann, "Ann"), kzvcaJoined);
    ASSERT_EQ(Join(bob, "Bob"), kzvcaJoined);
    struct Case {
        const char* what;
        std::vector<std::pair<uint8_t, uint8_t>> table; // player, slot (0xA0: Ann's, 0xB0: Bob's)
        int annGets, bobGets;
        bool fails;
    };
    // The first case shows that an empty table is no failure. In the last, slot 200 has no
    // machine: the call reports an error, yet Bob, who comes after it in the table, still gets the
    // message.
    const Case cases[] = {
        {"nobody in the table", {}, 0, 0, false},
        {"the host's player first", {{1, kneSlotHost}, {2, 0xA0}, {3, 0xB0}}, 1, 1, false},
        {"a slot with no machine between", {{1, kneSlotHost}, {2, 200}, {3, 0xB0}}, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty table; entries of the case before would otherwise still
        // be sent to.
        mHost->ClearSendToSlotArray();
        for (const auto& [player, slot] : c.table)
            mHost->SetSendToSlotForPlayer(player, slot == 0xA0   ? ann->GetMySendToSlot()
                                                  : slot == 0xB0 ? bob->GetMySendToSlot()
                                                                 : slot);
        const int annBefore = ann->mPauseMessages, bobBefore = bob->mPauseMessages;
        // A new stamp each time: a machine takes a repeated pause once.
        NEMessageRef<> pause(new NEMPauseGame(7, kneSlotHost));
        // The case's index is found from its address in the array, which gives the stamps 10, 11
        // and 12.
        pause->SetSendToAllAndWaitMessageID(static_cast<uint32_t>(10 + (&c - cases)));
        pause->SetOriginatingSlot(kneSlotHost);
        EXPECT_EQ(mHost->BroadcastMessage(pause.Get()) != 0, c.fails);
        WaitFor([&] { return ann->mPauseMessages - annBefore >= c.annGets && bob->mPauseMessages - bobBefore >= c.bobGets; },
                c.annGets + c.bobGets > 0 ? 20000 : 200);
        // Compared as differences, since Ann and Bob stay connected through all cases and their
        // counters keep growing.
        EXPECT_EQ(ann->mPauseMessages - annBefore, c.annGets);
        EXPECT_EQ(bob->mPauseMessages - bobBefore, c.bobGets);
    }
}

} // namespace

TEST_F(ServerTest, AClientThatLeavesTheSessionIsRemovedByItsHostAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    TestClient* ann = nullptr;
    ASSERT_EQ(Join(ann, "Ann"), kzvcaJoined);
    const uint8_t slot = ann->GetMySendToSlot();
    ASSERT_NE(mHost->GetRecordOfSlot(slot), 0); // 0: no record (the host's own)
    // Ann's machine leaves: the host hears it from her, not from a timeout.
    ZVCommunications& communications = ZVGetCommunications();
    // Makes Ann's client the current session of this process, so that ZVLeaveSession acts as her
    // machine and not as the host.
    communications.mObject = ann;
    ZVLeaveSession();
    // Cleared again because the fixture owns Ann's client and will delete it, and so that the last
    // ZVLeaveSession runs without a session.
    communications.mObject = nullptr;
    EXPECT_TRUE(WaitFor([&] { return mHost->GetRecordOfSlot(slot) == 0; }));
    // Without a session there is nothing to leave.
    ZVLeaveSession();
}

// A removal reaching the simulation: another player's leaves a chat line,
// leaves the world and sounds unless it left of its own accord; the host's
// own ends the game here once, through the error form when it did not leave.
TEST_F(ServerTest, ARemovalThatReachedTheSimulation)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    // The callbacks below write here in the order they are called. The test reads the log straight
    // after each PlayerRemoved, so it expects them to have run before that call returns.
    std::vector<std::string> log;
    std::function<void()> dismiss;
    mHost->mPostRemovalChatLine = [&](long id, uint8_t p) {
        log.push_back("chat " + std::to_string(id) + " " + std::to_string(p));
    };
    mHost->mDropPlayer = [&](uint8_t p) { log.push_back("drop " + std::to_string(p)); };
    mHost->mPlayRemovalSound = [&](const char* file) { log.push_back(std::string("sound ") + file); };
    mHost->mOpenErrorForm = [&](long id, std::function<void()> dismissed) {
        log.push_back("error " + std::to_string(id));
        // The form's closing action is kept and called later by the test, which separates what
        // happens when the form opens from what happens when it is dismissed.
        dismiss = std::move(dismissed);
    };
    mHost->mPostToInterface = [&](uint32_t id, uintptr_t, uintptr_t) { log.push_back("post " + std::to_string(id)); };

    mHost->SetNumHumanPlayers(3);
    mHost->PlayerRemoved(3, true, true, false);
    EXPECT_EQ(log, (std::vector<std::string>{"chat 31708 3", "drop 3", "sound OutOfSynch.wav"}));
    EXPECT_EQ(mHost->GetNumHumanPlayers(), 3u);
    log.clear();
    // Not yet unregistered: one human fewer; left of its own accord: silent.
    mHost->PlayerRemoved(4, false, false, true);
    EXPECT_EQ(log, (std::vector<std::string>{"chat 30612 4", "drop 4"}));
    EXPECT_EQ(mHost->GetNumHumanPlayers(), 2u);
    log.clear();
    mHost->PlayerRemoved(5, true, false, false);
    EXPECT_EQ(log, (std::vector<std::string>{"chat 30612 5", "drop 5", "sound Booted.wav"}));
    log.clear();

    // For the host's own slot there is no chat line, drop or sound. The error form alone opens,
    // and the interface is not told yet.
    mHost->PlayerRemoved(kneSlotHost, true, true, false);
    EXPECT_TRUE(mHost->GetRemovalEnded());
    EXPECT_EQ(log, (std::vector<std::string>{"error 31710"}));
    ASSERT_TRUE(dismiss);
    // The interface message goes out only now, when the form is closed.
    dismiss();
    EXPECT_EQ(log.back(), "post 25");
    log.clear();
    // Once ended, later removals change nothing.
    mHost->PlayerRemoved(2, false, false, false);
    mHost->PlayerRemoved(kneSlotHost, true, false, true);
    EXPECT_TRUE(log.empty());
    // Player 2 was given as not yet unregistered, which would have lowered the count to 1. It
    // stays at 2, so a removal after the end is ignored in full.
    EXPECT_EQ(mHost->GetNumHumanPlayers(), 2u);
}

// The lobby's record sent to everyone also tells the interface.
TEST_F(ServerTest, ABroadcastRecordTellsTheInterface)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    std::vector<std::pair<uint8_t, uint32_t>> changed;
    mHost->mRecordChanged = [&](uint8_t record, uint32_t what) { changed.emplace_back(record, what); };
    mHost->BroadcastPlayerRecord(2);
    // 200 lies beyond the 16 records, so the interface hears nothing of it and the list holds just
    // the call for record 2.
    mHost->BroadcastPlayerRecord(200);
    EXPECT_EQ(changed, (std::vector<std::pair<uint8_t, uint32_t>>{{2, 10}}));
}
