// Peers that break the rules: a client that sends the host what no honest
// client sends, and a host that sends a client what no honest host sends.
// Both refuse it, keep running, and the honest players stay in step.

#include <cstring>

#include "corvane/network/NEFileTransfer.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/network/tests/NESessionFixture.h"

namespace netgame {
namespace {

using Bytes = std::vector<unsigned char>;

// Serialises a message into a buffer sized by its own ExportSize. In the bytes the tests handle,
// index 0 belongs to the transport and index 1 is the message type, which is why they compare and
// patch at index 1.
Bytes Export(const NEMessage& message)
{
    Bytes bytes(message.ExportSize());
    message.ExportTo(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// A connection driven by hand.
class RawClient {
public:
    // A constructor cannot use ASSERT_*, which returns from the function, so a failed connect is
    // only recorded. The destructor checks mConnection for null for the same reason.
    explicit RawClient(const char* game)
    {
        NEProtocol* protocol = nullptr;
        NEProtocol::GetProtocol(0, protocol);
        NEAddress address{};
        EXPECT_EQ(protocol->Connect(address, "ZVService", game, kneModeDatagram, nullptr, mConnection, 0), 0);
    }
    ~RawClient()
    {
        if (mConnection != nullptr) mConnection->Close();
    }
    // Taken by value so that the bytes of a temporary Export can be passed straight in and data()
    // yields a writable pointer.
    void Send(Bytes bytes) { mConnection->Send(bytes.data(), static_cast<uint32_t>(bytes.size())); }
    // Everything waiting.
    std::vector<Bytes> Receive()
    {
        std::vector<Bytes> got;
        Bytes buffer(kneReceiveBufferSize);
        uint32_t size = 0;
        NEAddress sender{};
        // Drains until Receive returns something other than 0. The buffer is reused for the next
        // datagram, so each one is copied out at its real size first.
        while (mConnection->Receive(static_cast<uint32_t>(buffer.size()), buffer.data(), size, sender) == 0) {
            got.emplace_back(buffer.begin(), buffer.begin() + size);
        }
        return got;
    }
    // Waits for a datagram of that type; its bytes, or empty.
    Bytes WaitForType(uint8_t type)
    {
        // Receive empties the connection, so datagrams of other types that arrive meanwhile are
        // dropped and a later wait will not see them. If several of the wanted type are waiting,
        // the last one wins. The result of WaitFor is ignored because an empty return already
        // tells of a timeout.
        Bytes found;
        WaitFor([&] {
            for (Bytes& bytes : Receive()) {
                if (bytes.size() > 1 && bytes[1] == type) found = bytes;
            }
            return !found.empty();
        });
        return found;
    }

    NEConnection* mConnection = nullptr;
};

// Runs in stages that build on each other: an honest join, the hostile join, a flood of repeated
// joins, then a running game in which the forged input and the batch of bad messages are sent.
// Honest inputs sent last prove that the host still works after all of it.
TEST_F(SessionTest, AHostileClientIsRefusedAndTheHonestPlayersStayInStep)
{
    StartHost();
    TestClient& honest = AddClient();
    ASSERT_TRUE(Join(honest));
    RawClient hostile("Harbour");
    hostile.Send(Export(NEMClientConnectionRequest("Mallory", "1.0", 7, false, "", 0, 0, 0)));
    const Bytes answer = hostile.WaitForType(knemtClientConnectionRequestResponse);
    ASSERT_FALSE(answer.empty());
    // Byte 9 of the join answer is the slot the host assigned. The assertion below confirms it,
    // and the later origin check depends on it.
    const uint8_t hostileSlot = answer[9];
    ASSERT_TRUE(Host().GetMessageManager()->IsRegistered(hostileSlot));
    // A flood of join requests is answered a few times a second at most.
    hostile.Receive();
    mPump->Pause(true);
    for (int i = 0; i < 40; ++i) hostile.Send(Export(NEMClientConnectionRequest("Mallory", "1.0", 7, false, "", 0, 0, 0)));
    int answers = 0;
    // The predicate returns false throughout, so WaitFor runs to its limit of 300 instead of
    // stopping at the first answer. Each comparison adds 0 or 1, so answers ends as the number of
    // replies to the 40 requests.
    WaitFor([&] {
        for (const Bytes& bytes : hostile.Receive()) answers += bytes[1] == knemtClientConnectionRequestResponse;
        return false;
    }, 300);
    mPump->Pause(false);
    EXPECT_GE(answers, 1);
    EXPECT_LE(answers, static_cast<int>(kneJoinAttemptsPerSecond));

    Host().StartGame();
    ASSERT_TRUE(WaitFor([&] { return Host().GetGameState() == knessRunning; }));

    // An input inside a tick answer that claims to come from the host.
    const Bytes tick = hostile.WaitForType(knemtCommunicationsTick);
    // The tick number is read from bytes 4 to 7, so at least 8 bytes are needed. Using a number
    // from a real tick makes the response fit a question the host did ask.
    ASSERT_GE(tick.size(), 8u);
    // Held by reference because the same response is exported twice: once as it is, and once below
    // with its nested type byte changed.
    NEMessageRef<NEMCommunicationsTickResponse> response(new NEMCommunicationsTickResponse(0, NEGetU32(&tick[4]), 0));
    NEMessage* impostor = new NETestInput(777);
    // The forged claim sits on the input itself. Value 777 is expected to run, but under the slot
    // of the connection that delivered it.
    impostor->SetOriginatingSlot(kneSlotHost);
    ASSERT_EQ(response->AddPlayerInput(impostor), 0);
    hostile.Send(Export(*response));

    // Messages only a host sends, types nobody builds, broken bytes.
    std::vector<Bytes> attacks;
    attacks.push_back(Export(NEMCommunicationsTick(5000, 60, 120, false, false)));
    attacks.push_back(Export(NEMPauseGame(1, hostileSlot)));
    attacks.push_back(Export(NEMStopGame()));
    attacks.push_back(Export(NEMRemovePlayer(1, true, false, false)));
    attacks.push_back(Export(NEMStartGame(0)));
    attacks.push_back(Export(NEMXferMessage(knexmAbort, nullptr, 0)));
    attacks.push_back(Bytes{0, knemtUnused, 255, 0});
    attacks.push_back(Bytes{0, 62, 255, 0});
    attacks.push_back(Bytes{0, 200, 255, 0, 1, 2});
    // The values 5 and 6 serve as markers: 5 travels only in this message cut short by one byte, 6
    // only in the one padded with zeros up to kneDatagramLimit. The HasValue checks at the end
    // show that neither was executed.
    Bytes truncated = Export(NETestInput(5, "text"));
    truncated.pop_back();
    attacks.push_back(truncated);
    // The response carries a single input, so an offset counted from the end of the export reaches
    // into that input and leaves the outer header intact.
    Bytes nested = Export(*response);
    nested[nested.size() - 13] = knemtCommunicationsTick; // the nested input's type byte
    attacks.push_back(nested);
    attacks.push_back(Bytes(kneDatagramLimit + 40, 0x41));
    Bytes tooLong = Export(NETestInput(6));
    tooLong.resize(kneDatagramLimit, 0);
    attacks.push_back(tooLong);
    // Checksums for ticks the host never asked about.
    for (uint32_t t = 1; t < 200; ++t) attacks.push_back(Export(NEMWorldDatabaseChecksumResponse(t, t)));
    // The whole batch goes out before the honest inputs, so those have to get through a host that
    // is being sent all of this.
    for (const Bytes& bytes : attacks) hostile.Send(bytes);

    // The honest game goes on, and the impostor's input is the hostile's own.
    SendInput(&honest, 1, true);
    SendInput(nullptr, 2, false);
    // 777 is waited for along with 1 and 2, since the input is valid and only its claimed origin
    // is not.
    ASSERT_TRUE(WaitForValues({1, 2, 777}, Everyone()));
    ExpectSameLogsAcross(Everyone());
    for (const Executed& e : Host().mSimulation.Log()) {
        if (e.mValue == 777) {
            EXPECT_EQ(e.mOrigin, hostileSlot);
        }
    }
    EXPECT_FALSE(Host().mSimulation.HasValue(5));
    EXPECT_FALSE(Host().mSimulation.HasValue(6));
    // Only the host's own removals run (the hostile never answers a tick and is booted).
    EXPECT_EQ(Host().mSimulation.TypeCount(knemtRemovePlayer), Host().Booted().size());
    // These checks answer particular messages in the batch: NEMStopGame would have ended the
    // running state, the unrequested checksums could have raised the out-of-step flag, and
    // NEMPauseGame would have paused the honest client.
    EXPECT_TRUE(Host().GetMessageManager()->IsRegistered(honest.GetMySendToSlot()));
    EXPECT_EQ(Host().GetGameState(), knessRunning);
    EXPECT_FALSE(Host().GetIsOOS());
    EXPECT_FALSE(honest.GetIsGamePaused());
}

// The player limit counts the host's own slot: with mMaxPlayers at 4, three of the twelve requests
// are admitted and four slots are registered.
TEST_F(SessionTest, AdmissionStaysWithinThePlayerCountAndFreedSlotsAreReused)
{
    HostSettings settings;
    settings.mMaxPlayers = 4;
    StartHost(settings);
    std::vector<std::unique_ptr<RawClient>> crowd;
    for (int i = 0; i < 12; ++i) {
        crowd.push_back(std::make_unique<RawClient>("Harbour"));
        crowd.back()->Send(Export(NEMClientConnectionRequest("Crowd", "1.0", 7, false, "", 0, 0, 0)));
    }
    ASSERT_TRUE(WaitFor([&] { return Host().mJoins.load() == 3; }));
    // A plain delay, as the predicate cannot succeed. It gives a surplus admission time to show up
    // before the counts are checked again.
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(Host().mJoins.load(), 3);
    EXPECT_EQ(Host().GetMessageManager()->GetRegisteredSlotCount(), 4);
    // A player who leaves makes room for the next.
    uint8_t leaving = kneSlotAll;
    // kneSlotAll stands for "none found yet" and ends the loop at the first registered slot.
    // Stopping below kneSlotHost keeps the host from being picked as the one who leaves.
    for (uint8_t slot = 0; slot < kneSlotHost && leaving == kneSlotAll; ++slot) {
        if (Host().GetMessageManager()->IsRegistered(slot)) leaving = slot;
    }
    Host().UnregisterSlot(leaving);
    RawClient late("Harbour");
    late.Send(Export(NEMClientConnectionRequest("Late", "1.0", 7, false, "", 0, 0, 0)));
    // mJoins counts admissions and does not go down when a slot is freed, so it moves from 3 to 4
    // while the registered slots come back to 4.
    EXPECT_TRUE(WaitFor([&] { return Host().mJoins.load() == 4; }));
    EXPECT_EQ(Host().GetMessageManager()->GetRegisteredSlotCount(), 4);
}

// A published game driven by hand, for a client to connect to.
class RawHost {
public:
    explicit RawHost(const char* game)
    {
        NEProtocol::GetProtocol(0, mProtocol);
        // The event must exist before Publish, which is given it. The destructor goes the other
        // way round and closes the server before destroying the event.
        TSScheduler::CreateEvent(mEvent);
        EXPECT_EQ(mProtocol->Publish("ZVService", game, kneModeDatagram, mEvent, nullptr, nullptr, mServer, false,
                                     false, 0),
                  0);
    }
    ~RawHost()
    {
        if (mServer != nullptr) mServer->Close();
        TSScheduler::DestroyEvent(mEvent);
    }
    void Send(uint32_t client, Bytes bytes) { mServer->SendTo(client, bytes.data(), static_cast<uint32_t>(bytes.size())); }
    // Works like RawClient::Receive, but also hands back the client a datagram came from. The
    // tests keep that number as the slot to send to.
    std::vector<Bytes> Receive(uint32_t& outClient)
    {
        std::vector<Bytes> got;
        Bytes buffer(kneReceiveBufferSize);
        uint32_t size = 0;
        NEAddress sender{};
        while (mServer->ReceiveFrom(static_cast<uint32_t>(buffer.size()), buffer.data(), size, outClient, sender) == 0) {
            got.emplace_back(buffer.begin(), buffer.begin() + size);
        }
        return got;
    }
    // The tick numbers the client answered so far.
    std::vector<uint32_t> Answers(uint32_t& client)
    {
        // Receive empties the server, so the tick numbers are gathered in mAnswers and the whole
        // list is returned each time. A second call therefore still shows answers that an earlier
        // wait took in. The tick is in bytes 8 to 11, and shorter datagrams are passed over by the
        // size check.
        for (const Bytes& bytes : Receive(client)) {
            if (bytes.size() >= 14 && bytes[1] == knemtCommunicationsTickResponse) mAnswers.push_back(NEGetU32(&bytes[8]));
        }
        return mAnswers;
    }

    NEProtocol* mProtocol = nullptr;
    NEServer* mServer = nullptr;
    TSEvent* mEvent = nullptr;
    std::vector<uint32_t> mAnswers;
};

TEST_F(SessionTest, AHostileHostIsRefusedAndTheClientKeepsRunning)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvane-hostile-host";
    std::filesystem::remove_all(folder);
    // The client receives into "in", one level below the test's folder, so "../escape.sav" would
    // land in the folder itself, where the test can look for it.
    std::filesystem::create_directories(folder / "in");
    RawHost host("Trap");
    TestClient& client = AddClient(folder / "in");
    NEAddress address{};
    ASSERT_EQ(client.Connect(address, "ZVService", "Trap"), 0);
    NEMessageRef<> request(new NEMClientConnectionRequest("Victim", "1.0", 7, false, "", 0, 0, 0));
    client.SendStartConnectMessage(request.Get(), false);
    uint32_t slot = 0;
    // The content of the request does not matter here; its arrival supplies the slot that
    // everything after it is sent to.
    ASSERT_TRUE(WaitFor([&] { return !host.Receive(slot).empty(); }));
    // The response names 10 as the first tick, so the client then reports 9 as the last one
    // received, and 10 is the next it should accept.
    NEMClientConnectionRequestResponse joined(0, "1.0", static_cast<uint8_t>(slot), 10, 0);
    host.Send(slot, Export(joined));
    ASSERT_TRUE(WaitFor([&] { return client.GetLastTickReceived() == 9; }));

    auto send = [&](const NEMessage& message) { host.Send(slot, Export(message)); };
    // Tick numbers that would mute the client for good, or lie far ahead.
    send(NEMCommunicationsTick(0xFFFFFFFEu, 60, 120, false, false));
    send(NEMCommunicationsTick(0xFFFFFFFFu, 60, 120, false, false));
    send(NEMCommunicationsTick(10 + 5000, 60, 120, false, false));
    // Types nobody builds and broken bytes.
    host.Send(slot, Bytes{0, knemtUnused, 255, 254});
    Bytes truncated = Export(NEMCommunicationsTick(10, 60, 120, false, false));
    truncated.pop_back();
    host.Send(slot, truncated);
    // File names that would write outside the transfer folder.
    struct Name {
        const char* text;
    };
    // The last name is written as two literals because a hex escape takes every hex digit after
    // it: in one piece, the b would become part of the escape.
    const Name names[] = {{"../escape.sav"}, {"/tmp/absolute.sav"}, {"sub/dir.sav"}, {"back\\slash.sav"},
                          {".."}, {""}, {"a\x01" "b.sav"}};
    for (const Name& name : names) {
        unsigned char data[kneXferDataSize] = {};
        // A start message holds two 32-bit numbers and then the name from byte 8 on, with its
        // terminating zero counted in the size. For ".." that gives 8 + 2 + 1 = 11 bytes. The zero
        // comes from the cleared array.
        NEPutU32(data, 1);
        NEPutU32(data + 4, 2);
        const size_t length = std::strlen(name.text);
        std::memcpy(data + 8, name.text, length);
        send(NEMXferMessage(knexmStart, data, static_cast<uint32_t>(8 + length + 1)));
        // Follows each start, so that a name wrongly accepted would also have content to write and
        // leave a file for the checks below.
        send(NEMXferMessage(knexmChunk, "owned", 5));
    }
    // A name with no terminating zero inside the data.
    unsigned char unterminated[kneXferDataSize];
    std::memset(unterminated, 'a', sizeof unterminated);
    send(NEMXferMessage(knexmStart, unterminated, kneXferDataSize));
    // A chunk larger than the data area.
    Bytes oversized = Export(NEMXferMessage(knexmChunk, "x", 1));
    // Overwrites the length field, which begins at byte 9, with one more than the data area holds.
    // The datagram keeps its small real size, so only the stated length is wrong.
    NEPutU32(&oversized[9], kneXferDataSize + 1);
    host.Send(slot, oversized);

    // The honest tick that follows is taken and answered.
    send(NEMCommunicationsTick(10, 60, 120, false, false));
    ASSERT_TRUE(WaitFor([&] { return client.mSimulation.Ticks().size() == 1; }));
    // The list must be exactly {10}; had tick 5010 or one of the two near the top of the range
    // been run, it would appear here.
    EXPECT_EQ(client.mSimulation.Ticks(), std::vector<uint32_t>{10});
    ASSERT_TRUE(WaitFor([&] { return !host.Answers(slot).empty(); }));
    EXPECT_EQ(host.Answers(slot), std::vector<uint32_t>{10});
    EXPECT_TRUE(client.Opened().empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder / "in"));
    EXPECT_FALSE(std::filesystem::exists(folder / "escape.sav"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/absolute.sav"));
    std::filesystem::remove_all(folder);
}

// Sends tick 10 twice, as a host would whose first answer was lost. The client must repeat its
// answer byte for byte, without taking further inputs from the queue or running the tick again.
TEST_F(SessionTest, ARepeatedTickIsAnsweredWithTheSameInputsWhichLeaveTheQueueOnce)
{
    RawHost host("Echo");
    TestClient& client = AddClient();
    NEAddress address{};
    ASSERT_EQ(client.Connect(address, "ZVService", "Echo"), 0);
    NEMessageRef<> request(new NEMClientConnectionRequest("Player", "1.0", 7, false, "", 0, 0, 0));
    client.SendStartConnectMessage(request.Get(), false);
    uint32_t slot = 0;
    ASSERT_TRUE(WaitFor([&] { return !host.Receive(slot).empty(); }));
    host.Send(slot, Export(NEMClientConnectionRequestResponse(0, "1.0", static_cast<uint8_t>(slot), 10, 0)));
    ASSERT_TRUE(WaitFor([&] { return client.GetLastTickReceived() == 9; }));
    mPump->Pause(true);
    client.ProcessGuaranteedLocalUserInput(new NETestInput(1), kneSlotAll);
    client.ProcessGuaranteedLocalUserInput(new NETestInput(2), kneSlotAll);
    // Both inputs have to be queued before the first tick goes out, so that the first answer can
    // carry both.
    ASSERT_EQ(client.GetGuaranteedQueueLength(), 2u);

    std::vector<Bytes> answers;
    for (int copy = 0; copy < 2; ++copy) {
        host.Send(slot, Export(NEMCommunicationsTick(10, 60, 120, false, false)));
        ASSERT_TRUE(WaitFor([&] {
            for (Bytes& bytes : host.Receive(slot)) {
                if (bytes[1] == knemtCommunicationsTickResponse) answers.push_back(bytes);
            }
            // Each copy is sent only after the previous one was answered, which makes the second a
            // true repeat. The count must match exactly: 1 answer after the first copy, 2 after
            // the second.
            return answers.size() == static_cast<size_t>(copy + 1);
        }));
    }
    mPump->Pause(false);
    EXPECT_EQ(client.GetGuaranteedQueueLength(), 0u);
    ASSERT_EQ(answers.size(), 2u);
    answers[0][0] = answers[1][0] = 0; // the transport's byte
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(answers[0][14], 2); // both inputs ride in each copy
    EXPECT_EQ(client.mSimulation.Ticks(), std::vector<uint32_t>{10}); // run once
}

TEST(TransferNameTest, OnlyPlainBoundedBaseNamesAreAccepted)
{
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {{"save_1.sav", true},  {"My Game-2.scn", true}, {"a", true},         {"", false},
                          {".", false},          {"..", false},           {".hidden", false},  {"a..b", false},
                          {"../x", false},       {"a/b", false},          {"a\\b", false},     {"C:x", false},
                          {"/abs", false},       {"tab\tname", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(NEIsSafeTransferName(c.name, static_cast<uint32_t>(std::strlen(c.name))), c.safe) << c.name;
    }
    // Tests both sides of the limit: exactly kneMaxTransferNameLength characters pass and one more
    // fails. The length passed does not include the terminating zero.
    const std::string longest(kneMaxTransferNameLength, 'n');
    EXPECT_TRUE(NEIsSafeTransferName(longest.c_str(), kneMaxTransferNameLength));
    const std::string tooLong(kneMaxTransferNameLength + 1, 'n');
    EXPECT_FALSE(NEIsSafeTransferName(tooLong.c_str(), kneMaxTransferNameLength + 1));
}

} // namespace
} // namespace netgame
