// The protocol binding, the plug-in loading, the in-memory transport and the
// protocol configuration.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "corvane/network/NEMessage.h"
#include "corvane/network/NEProtocolConfiguration.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"

namespace {

// Entries that fail in the ways a real plug-in can.
struct Failing {
    // Returns 1 without touching its unnamed connection argument, so the null found after the
    // failed call must come from NEProtocol::Connect and not from this entry.
    static long Connect(const NEAddress&, const UWideString&, const UWideString&, uint32_t, TSEvent*, NEConnection*,
                        uint32_t)
    {
        return 1;
    }
    static long Send(NEConnection*, unsigned char*, uint32_t) { return 9; }
    // Reports success with a size one past the buffer and writes no byte: for the 16-byte buffer
    // used below it claims 17.
    static long Receive(NEConnection*, uint32_t bufferSize, unsigned char*, uint32_t& size, NEAddress&)
    {
        size = bufferSize + 1; // a plug-in claiming more than the buffer
        return 0;
    }
    // Its 0 is what CreateBuiltIn hands back through activation; with this entry left unset the
    // same argument becomes kneNotPossible.
    static long Activate() { return 0; }
};

// The protocol list is reached through static calls and outlives a test, so each test has to leave
// it empty for the next one; ListOrderLookupAndRemoval counts on finding 0 protocols.
class ProtocolTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends the test early, which is why the tests do not delete every
    // protocol they create.
    void TearDown() override { NEDeleteAllProtocols(); }
};

TEST_F(ProtocolTest, ListOrderLookupAndRemoval)
{
    EXPECT_EQ(NEProtocol::GetCount(), 0u);
    long activation = -1;
    NEProtocolEntries none;
    // New protocols go to the end of the list: A gets index 0 and B index 1.
    NEProtocol* a = NEProtocol::CreateBuiltIn(none, "A", activation);
    EXPECT_EQ(activation, kneNotPossible); // no activation entry: kept all the same
    NEProtocol* b = NEProtocol::CreateBuiltIn(none, "B", activation);
    ASSERT_EQ(NEProtocol::GetCount(), 2u);

    NEProtocol* found = nullptr;
    ASSERT_EQ(NEProtocol::GetProtocol(1, found), 0);
    EXPECT_EQ(found, b);
    // Preset to a, so that the failed lookup can be seen to leave it alone. With two protocols,
    // index 2 is the first one out of range and gives 10.
    NEProtocol* untouched = a;
    EXPECT_EQ(NEProtocol::GetProtocol(2, untouched), 10);
    EXPECT_EQ(untouched, a);

    // Deleting a protocol also takes it off the list and moves the later ones down, so B goes from
    // index 1 to index 0. An index is therefore good only until the next removal.
    delete a;
    ASSERT_EQ(NEProtocol::GetProtocol(0, found), 0);
    EXPECT_EQ(found, b);
    EXPECT_EQ(found->GetName(), "B");
}

TEST_F(ProtocolTest, FailuresAndMissingEntries)
{
    // Four entries are filled in; the others stay unset and serve the second half of the test.
    NEProtocolEntries entries;
    entries.Activate = &Failing::Activate;
    entries.Connect = &Failing::Connect;
    entries.Send = &Failing::Send;
    entries.Receive = &Failing::Receive;
    long activation = -1;
    NEProtocol* p = NEProtocol::CreateBuiltIn(entries, "Failing", activation);
    EXPECT_EQ(activation, 0);

    // A non-null marker that is never dereferenced. The binding must replace it with null when the
    // entry fails, or a caller would go on with a stale pointer.
    NEConnection* connection = reinterpret_cast<NEConnection*>(0x1);
    EXPECT_EQ(p->Connect(NEAddress{}, "ZVService", "game", kneModeDatagram, nullptr, connection, 0), 1);
    EXPECT_EQ(connection, nullptr);

    // A send that failed still counts the bytes handed in.
    NEConnection handle(p);
    unsigned char bytes[100] = {};
    EXPECT_EQ(p->Send(&handle, bytes, 100), 9);
    EXPECT_EQ(p->GetBytesSent(), 100u);

    // A plug-in that reports more than the buffer holds is not believed.
    unsigned char buffer[16];
    uint32_t size = 0;
    NEAddress sender{};
    // The entry answers 0 with a size of 17. The binding turns this into kneNotPossible, sets the
    // size to 0 and leaves the byte counter alone, so a caller cannot read past its buffer.
    EXPECT_EQ(p->Receive(&handle, sizeof buffer, buffer, size, sender), kneNotPossible);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(p->GetBytesReceived(), 0u);

    // Entries the plug-in lacks answer "not possible" instead of crashing.
    NEServer* server = reinterpret_cast<NEServer*>(0x1);
    EXPECT_EQ(p->Publish("s", "g", kneModeDatagram, nullptr, nullptr, nullptr, server, false, false, 0),
              kneNotPossible);
    EXPECT_EQ(server, nullptr);
    uint32_t client = 0;
    EXPECT_EQ(p->ReceiveFrom(nullptr, sizeof buffer, buffer, size, client, sender), kneNotPossible);
    // Calls that have no error code to return give a neutral answer when their entry is unset:
    // false, 0 or the empty string. AllowNewConnections returns nothing, so for it the test is
    // that the call comes back.
    EXPECT_FALSE(p->IsAlive(&handle));
    EXPECT_EQ(p->GetDetectedGameCount(), 0u);
    EXPECT_EQ(p->GetLocalAddress(0), "");
    p->AllowNewConnections(nullptr, true);
}

class InitializeTest : public ProtocolTest {};

TEST_F(InitializeTest, LoadsValidPluginsAndBindsTheirEntriesByName)
{
    NEMemoryNetwork network;
    const std::string folder = std::string(NET_TEST_PLUGIN_DIR) + "/";
    // The result is 0 although one module in the folder is unusable: a bad plug-in is left out and
    // does not fail the whole load.
    ASSERT_EQ(NEInitialize(FSFileSpec(UWideString(folder.c_str()))), 0);
    ASSERT_EQ(NEProtocol::GetCount(), 1u); // the unusable one is unloaded again
    NEProtocol* p = nullptr;
    ASSERT_EQ(NEProtocol::GetProtocol(0, p), 0);
    EXPECT_EQ(p->GetName(), "Memory Protocol");
    EXPECT_EQ(p->GetProtocolType(), 77u);

    // Traffic through the module's exports reaches the in-memory network.
    NEServer* server = nullptr;
    ASSERT_EQ(p->Publish("ZVService", "Game", kneModeDatagram, nullptr, nullptr, nullptr, server, false, false, 0), 0);
    NEConnection* connection = nullptr;
    NEAddress address{};
    ASSERT_EQ(p->Connect(address, "ZVService", "Game", kneModeDatagram, nullptr, connection, 0), 0);
    // Byte 0 is left to the transport and byte 1 is the message type. The type matters, because
    // the in-memory transport takes an unknown sender only through a connection request.
    unsigned char request[4] = {0, knemtClientConnectionRequest, 255, 255};
    EXPECT_EQ(connection->Send(request, 4), 0);
    unsigned char buffer[kneReceiveBufferSize];
    // The client number starts at 99, so the 0 checked below must have been written by
    // ReceiveFrom.
    uint32_t size = 0, client = 99;
    NEAddress sender{};
    ASSERT_EQ(server->ReceiveFrom(sizeof buffer, buffer, size, client, sender), 0);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(client, 0u);
    // Both ends were opened through p, so the same four bytes appear in both of its counters, once
    // as sent and once as received.
    EXPECT_EQ(p->GetBytesSent(), 4u);
    EXPECT_EQ(p->GetBytesReceived(), 4u);
    // Both handles are closed before the fixture's tear-down deletes the protocol they were opened
    // through.
    EXPECT_EQ(connection->Close(), 0);
    EXPECT_EQ(server->Close(), 0);
}

TEST_F(InitializeTest, AnEmptyOrMissingFolderLoadsNothing)
{
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "corvane_net_empty_plugins";
    std::filesystem::create_directories(empty);
    EXPECT_EQ(NEInitialize(FSFileSpec(UWideString((empty.string() + "/").c_str()))), 3);
    EXPECT_EQ(NEProtocol::GetCount(), 0u);
    // The same path now serves as the missing folder. It gives 9, while a folder that exists but
    // holds no plug-in gives 3, so a caller can tell the two apart.
    std::filesystem::remove_all(empty);
    EXPECT_EQ(NEInitialize(FSFileSpec(UWideString((empty.string() + "/").c_str()))), 9);
}

// The in-memory transport.
class MemoryNetworkTest : public ProtocolTest {
protected:
    // The event has to exist before Publish, which is given it to signal waiting datagrams. A
    // failed ASSERT leaves this method early, with mServer possibly still null.
    void SetUp() override
    {
        long activation = -1;
        mProtocol = NEMemoryNetwork::CreateProtocol(activation);
        ASSERT_EQ(activation, 0);
        ASSERT_EQ(TSScheduler::CreateEvent(mHostEvent), 0);
        ASSERT_EQ(mProtocol->Publish("ZVService", "Game", kneModeDatagram, mHostEvent, nullptr, nullptr, mServer, false,
                                     false, 0),
                  0);
    }
    // The order matters: connections and server are closed first, then the event the server was
    // given is destroyed, and the base class deletes the protocol last. The null check covers a
    // SetUp that failed before or in Publish.
    void TearDown() override
    {
        for (NEConnection* c : mConnections) c->Close();
        if (mServer != nullptr) mServer->Close();
        TSScheduler::DestroyEvent(mHostEvent);
        ProtocolTest::TearDown();
    }
    // Opens a connection by name, since the address is all zero, and keeps it for the tear-down.
    // The host does not know the client yet: a number is given out when the host reads its
    // connection request.
    NEConnection* Join()
    {
        NEConnection* c = nullptr;
        NEAddress address{};
        EXPECT_EQ(mProtocol->Connect(address, "ZVService", "Game", kneModeDatagram, nullptr, c, 0), 0);
        mConnections.push_back(c);
        return c;
    }
    // The size must be at least 2, as the type goes into byte 1; the other bytes stay 0.
    static long SendType(NEConnection* c, unsigned char type, uint32_t size = 4)
    {
        std::vector<unsigned char> bytes(size, 0);
        bytes[1] = type;
        return c->Send(bytes.data(), size);
    }
    // The next datagram at the host: the client number, or -1 when none.
    long HostReads(uint32_t bufferSize = kneReceiveBufferSize)
    {
        std::vector<unsigned char> buffer(bufferSize);
        uint32_t size = 0, client = 0;
        NEAddress sender{};
        // Every non-zero result becomes -1, so a refused datagram and an empty queue look alike to
        // the tests.
        if (mServer->ReceiveFrom(bufferSize, buffer.data(), size, client, sender) != 0) return -1;
        return static_cast<long>(client);
    }

    // A member, so that it exists before SetUp creates the protocol and still exists when TearDown
    // deletes it.
    NEMemoryNetwork mNetwork;
    NEProtocol* mProtocol = nullptr;
    NEServer* mServer = nullptr;
    TSEvent* mHostEvent = nullptr;
    std::vector<NEConnection*> mConnections;
};

TEST_F(MemoryNetworkTest, ClientsAreTakenOnlyThroughConnectionRequests)
{
    NEConnection* a = Join();
    NEConnection* b = Join();
    NEConnection* c = Join();
    // An unknown sender with anything but a request is refused.
    SendType(a, knemtCommunicationsTickResponse);
    EXPECT_EQ(HostReads(), -1);
    // Numbers follow the order in which the host reads the requests, not the order of joining: b
    // asks first and gets 0, then a gets 1. A reconnection request admits a stranger just as a
    // first request does.
    SendType(b, knemtClientConnectionRequest);
    SendType(a, knemtClientReconnectionRequest);
    SendType(b, knemtCommunicationsTickResponse);
    EXPECT_EQ(HostReads(), 0);
    EXPECT_EQ(HostReads(), 1);
    EXPECT_EQ(HostReads(), 0); // b is known now
    // Closed doors refuse newcomers but not known clients.
    mServer->AllowNewConnections(false);
    SendType(c, knemtClientConnectionRequest);
    SendType(a, knemtServerIsAlive);
    // c's request was sent first, yet this read returns a's datagram: a refused datagram is
    // skipped within the same read and does not end it.
    EXPECT_EQ(HostReads(), 1);
    EXPECT_EQ(HostReads(), -1);
    // A forgotten client is a stranger again and gets a new number.
    mServer->AllowNewConnections(true);
    mServer->mProtocol->ResetClientConnection(mServer, 0);
    SendType(b, knemtServerIsAlive);
    SendType(b, knemtClientConnectionRequest);
    // The read skips b's first datagram, then takes its request. The freed number 0 is not handed
    // out again; b becomes 2, so late uses of the old number cannot hit a new client.
    EXPECT_EQ(HostReads(), 2);
    // The two are a as 1 and b as 2; the forgotten 0 no longer counts and c was never admitted.
    EXPECT_EQ(mNetwork.GetClientCount("Game"), 2u);
}

TEST_F(MemoryNetworkTest, TransportByteEventsAndOversizedDatagrams)
{
    NEConnection* a = Join();
    unsigned char bytes[6] = {0, knemtClientConnectionRequest, 1, 2, 3, 4};
    ASSERT_EQ(a->Send(bytes, 6), 0);
    EXPECT_NE(bytes[0], 0); // the transport wrote its byte in place
    SendType(a, knemtServerIsAlive);
    // One byte more than a receive buffer holds, placed between two good datagrams to show that
    // the later one still arrives.
    SendType(a, knemtServerIsAlive, kneReceiveBufferSize + 1);
    SendType(a, knemtServerIsAlive);
    // One datagram per read; the event is set again while more wait.
    EXPECT_EQ(mHostEvent->Wait(0), 0);
    // Clear must come before the read. The read sets the event again when more is waiting, and
    // clearing afterwards would wipe out that signal.
    mHostEvent->Clear();
    EXPECT_EQ(HostReads(), 0);
    EXPECT_EQ(mHostEvent->Wait(0), 0);
    mHostEvent->Clear();
    EXPECT_EQ(HostReads(), 0);
    EXPECT_EQ(mHostEvent->Wait(0), 0);
    mHostEvent->Clear();
    EXPECT_EQ(HostReads(), 0); // the oversized one was dropped, not cut
    // 17 is the answer of a wait that runs out: the last read left nothing behind, so the event
    // stayed clear.
    EXPECT_EQ(mHostEvent->Wait(0), 17);
    EXPECT_EQ(HostReads(), -1);
    EXPECT_EQ(mNetwork.GetDatagramsDropped(), 1u);

    // Host to client, and a host that has gone silent.
    unsigned char tick[5] = {0, knemtCommunicationsTick, 255, 254, 9};
    ASSERT_EQ(mServer->SendTo(0, tick, 5), 0);
    EXPECT_EQ(mServer->SendTo(1, tick, 5), 1); // no such client
    unsigned char buffer[kneReceiveBufferSize];
    uint32_t size = 0;
    NEAddress sender{};
    ASSERT_EQ(a->Receive(sizeof buffer, buffer, size, sender), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(buffer[4], 9);
    // An empty queue has its own result, which lets a caller tell it from a failed receive.
    EXPECT_EQ(a->Receive(sizeof buffer, buffer, size, sender), kneNothingWaiting);
    EXPECT_TRUE(a->IsAlive());
    mNetwork.SetGameReachable("Game", false);
    EXPECT_FALSE(a->IsAlive());
    SendType(a, knemtServerIsAlive);
    EXPECT_EQ(HostReads(), -1);
}

TEST_F(MemoryNetworkTest, LossFollowsItsSeed)
{
    // Each run sets the seed anew and joins with a new connection, so the second run has to repeat
    // the first one's losses from the start.
    auto run = [this](uint32_t seed) {
        mNetwork.SetLoss(20.0f, seed);
        NEConnection* a = Join();
        // The request can be lost too, so it is repeated until the host has read one. The number
        // of repeats also follows from the seed, which keeps the two runs in step.
        SendType(a, knemtClientConnectionRequest);
        while (HostReads() < 0) SendType(a, knemtClientConnectionRequest);
        std::vector<bool> arrived;
        for (int i = 0; i < 200; ++i) {
            SendType(a, knemtServerIsAlive);
            // Each send is followed by one read, so a -1 here means that this very datagram was
            // lost.
            arrived.push_back(HostReads() >= 0);
        }
        return arrived;
    };
    const std::vector<bool> first = run(7);
    const std::vector<bool> again = run(7);
    EXPECT_EQ(first, again);
    const auto lost = std::count(first.begin(), first.end(), false);
    // A loss of 20 in 100 over 200 datagrams gives about 40; the bounds leave room for the spread
    // of a particular seed.
    EXPECT_GT(lost, 20);
    EXPECT_LT(lost, 70);
}

TEST_F(MemoryNetworkTest, SearchFindsOpenGamesAndConnectAcceptsTheirAddress)
{
    EXPECT_EQ(mProtocol->SearchForGame("", "ZVService", true), 0);
    ASSERT_EQ(mProtocol->GetDetectedGameCount(), 1u);
    NEAddress address{};
    UWideString service, game;
    ASSERT_EQ(mProtocol->GetDetectedGame(0, address, service, game), 0);
    EXPECT_EQ(game, "Game");
    EXPECT_EQ(address.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    NEConnection* c = nullptr;
    // No game is called "ignored", so success shows that a filled-in address decides and the name
    // is not looked at.
    ASSERT_EQ(mProtocol->Connect(address, "ZVService", "ignored", kneModeDatagram, nullptr, c, 0), 0);
    mConnections.push_back(c);
    SendType(c, knemtClientConnectionRequest);
    EXPECT_EQ(HostReads(), 0);

    NEConnection* none = nullptr;
    // The address and name would do, but the mode is 0 instead of kneModeDatagram, and that alone
    // is refused.
    EXPECT_EQ(mProtocol->Connect(address, "ZVService", "Game", 0, nullptr, none, 0), kneNotPossible);
    EXPECT_EQ(none, nullptr);
}

TEST_F(MemoryNetworkTest, ALostGameCanBePublishedAgainAndOldConnectionsStayWithTheOld)
{
    NEConnection* old = Join();
    SendType(old, knemtClientConnectionRequest);
    EXPECT_EQ(HostReads(), 0);
    NEServer* again = nullptr;
    EXPECT_EQ(mProtocol->Publish("ZVService", "Game", kneModeDatagram, nullptr, nullptr, nullptr, again, false, false,
                                 0),
              1); // the first one still answers
    mNetwork.SetGameReachable("Game", false);
    ASSERT_EQ(mProtocol->Publish("ZVService", "Game", kneModeDatagram, nullptr, nullptr, nullptr, again, false, false,
                                 0),
              0);
    NEConnection* fresh = Join(); // by name: the new game
    // The name was made unreachable above, yet the game published afterwards under that name
    // answers; only the old one stays silent.
    EXPECT_TRUE(fresh->IsAlive());
    EXPECT_FALSE(old->IsAlive());
    // The old connection sends first. If its request reached the new game, two datagrams would be
    // waiting there and the second read below would not come back empty.
    SendType(old, knemtClientReconnectionRequest);
    SendType(fresh, knemtClientReconnectionRequest);
    unsigned char buffer[kneReceiveBufferSize];
    uint32_t size = 0, client = 9;
    NEAddress sender{};
    ASSERT_EQ(again->ReceiveFrom(sizeof buffer, buffer, size, client, sender), 0);
    EXPECT_EQ(client, 0u);
    EXPECT_EQ(again->ReceiveFrom(sizeof buffer, buffer, size, client, sender), kneNothingWaiting);
    // The fixture closes only mServer, so this second server is closed here.
    EXPECT_EQ(again->Close(), 0);
}

// Configuration.

NEProtocolConfiguration TwoParameters()
{
    NEProtocolConfiguration c(2, 0xABCD);
    c.SetParameterName(0, "Port");
    c.SetParameterValue(0, "2300");
    c.SetParameterName(1, "Speed");
    const UWideString names[3] = {"Slow", "Medium", "Fast"};
    c.SetParameterToDiscrete(1, 3, names);
    // Valid choices run from 0 to 2 for the three names, so 2 selects "Fast".
    c.SetParameterDiscreteValue(1, 2);
    return c;
}

TEST(ProtocolConfiguration, KindsAndRanges)
{
    NEProtocolConfiguration c = TwoParameters();
    UWideString text = "unchanged";
    EXPECT_EQ(c.GetParameterValue(1, text), 9);
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(c.SetParameterValue(1, "x"), 9);
    uint32_t n = 0;
    EXPECT_EQ(c.GetParameterDiscreteValueCount(0, n), 9);
    // Value 3 is one past the last name. Reading its name gives 9, while choosing it gives 10.
    EXPECT_EQ(c.GetParameterDiscreteValueName(1, 3, text), 9);
    EXPECT_EQ(c.SetParameterDiscreteValue(1, 3), 10);
    EXPECT_EQ(c.GetParameterName(2, text), 10);
    // The refused choice of 3 has left the earlier choice of 2 in place.
    ASSERT_EQ(c.GetParameterDiscreteValue(1, n), 0);
    EXPECT_EQ(n, 2u);

    NEProtocolConfiguration copy(c);
    EXPECT_EQ(c.SetParameterToArbitrary(1), 0);
    EXPECT_EQ(c.GetParameterDiscreteValueCount(1, n), 9);
    EXPECT_EQ(copy.GetParameterDiscreteValueCount(1, n), 0); // a deep copy
    EXPECT_EQ(n, 3u);
}

TEST(ProtocolConfiguration, SaveAndLoadRoundTrip)
{
    FSMemoryFile file;
    ASSERT_EQ(TwoParameters().Save(file), 0);
    // Save leaves the position behind the form, so it goes back to 0 before loading.
    ASSERT_EQ(file.SetPosition(0, 0, false), 0);
    NEProtocolConfiguration loaded;
    ASSERT_EQ(loaded.Load(file), 0);
    EXPECT_EQ(loaded.GetIdentifier(), 0xABCDu);
    ASSERT_EQ(loaded.GetParameterCount(), 2u);
    UWideString text;
    bool discrete = true;
    loaded.GetParameterName(0, text);
    EXPECT_EQ(text, "Port");
    loaded.IsParameterDiscrete(0, discrete);
    EXPECT_FALSE(discrete);
    loaded.GetParameterValue(0, text);
    EXPECT_EQ(text, "2300");
    uint32_t selected = 0;
    loaded.GetParameterDiscreteValue(1, selected);
    EXPECT_EQ(selected, 2u);
    // Value 1 is not the selected one: the form carries all the names, not just the choice.
    loaded.GetParameterDiscreteValueName(1, 1, text);
    EXPECT_EQ(text, "Medium");
}

TEST(ProtocolConfiguration, AStringCountOfZeroIsTheEmptyString)
{
    // One free-text parameter whose name and value are both saved with a
    // count of 0 and no bytes after it.
    const unsigned char form[] = {0x34, 0x12, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    FSMemoryFile file;
    file.Write(form, sizeof form);
    file.SetPosition(0, 0, false);
    // Starts with another identifier and a name, so the load can be seen to replace both, the name
    // even by an empty string.
    NEProtocolConfiguration loaded(1, 5);
    loaded.SetParameterName(0, "Before");
    ASSERT_EQ(loaded.Load(file), 0);
    EXPECT_EQ(loaded.GetIdentifier(), 0x1234u);
    UWideString text = "x";
    ASSERT_EQ(loaded.GetParameterName(0, text), 0);
    EXPECT_EQ(text, "");
    text = "x";
    ASSERT_EQ(loaded.GetParameterValue(0, text), 0);
    EXPECT_EQ(text, "");
    // Load must stop right behind the form, at 17 bytes, so that whatever is stored after it can
    // be read next.
    int32_t position = -1;
    file.GetPosition(position);
    EXPECT_EQ(position, static_cast<int32_t>(sizeof form));
}

TEST(ProtocolConfiguration, DamagedFormsChangeNothing)
{
    FSMemoryFile good;
    ASSERT_EQ(TwoParameters().Save(good), 0);
    uint32_t length = 0;
    good.GetLength(length);
    const std::vector<unsigned char> bytes(good.GetData(), good.GetData() + length);

    struct Case {
        const char* name;
        size_t offset; // where to put the value
        uint32_t value;
        size_t keep;   // bytes kept (cut), 0 = all
    };
    const std::vector<Case> cases = {
        {"cut in the middle", 0, 0, 30},
        {"cut before the last byte", 0, 0, bytes.size() - 1},
        {"huge parameter count", 4, 0x7FFFFFFF, 0},
        {"string count below 2", 8, 1, 0},
        {"string count past the end", 8, 0xFFFFFF00u, 0},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> damaged = bytes;
        // A case either cuts the form or overwrites four bytes, low byte first: 0x7FFFFFFF at
        // offset 4 becomes FF FF FF 7F. Offset 4 holds the parameter count, offset 8 the count of
        // the first string.
        if (c.keep != 0) damaged.resize(c.keep);
        else
            for (int i = 0; i < 4; ++i) damaged[c.offset + i] = static_cast<unsigned char>(c.value >> (8 * i));
        FSMemoryFile file;
        // With three bytes ahead of the form, going back to where Load began (3) differs from
        // going back to the start of the file (0).
        const unsigned char lead[3] = {1, 2, 3};
        file.Write(lead, 3);
        file.Write(damaged.data(), static_cast<unsigned long>(damaged.size()));
        file.SetPosition(3, 0, false);
        // Gives the target contents to lose. With only the last byte missing, almost the whole
        // form reads well, so Load may change the object only after everything has been read.
        NEProtocolConfiguration target(1, 5);
        target.SetParameterName(0, "Kept");
        EXPECT_EQ(target.Load(file), 9) << c.name;
        int32_t position = -1;
        file.GetPosition(position);
        EXPECT_EQ(position, 3) << c.name;
        UWideString name;
        EXPECT_EQ(target.GetParameterName(0, name), 0) << c.name;
        EXPECT_EQ(name, "Kept") << c.name;
        EXPECT_EQ(target.GetIdentifier(), 5u) << c.name;
    }
}

TEST_F(MemoryNetworkTest, ConfigurationIsHandedOutAsACopyAndCheckedOnReturn)
{
    NEProtocolConfiguration* c = nullptr;
    ASSERT_EQ(mProtocol->GetConfiguration(c), 0);
    ASSERT_NE(c, nullptr);
    // This changes the caller's copy; the protocol takes the value over only through
    // SetConfiguration.
    c->SetParameterValue(0, "4000");
    EXPECT_EQ(mProtocol->SetConfiguration(c), 0);
    NEProtocolConfiguration foreign(1, 1);
    EXPECT_EQ(mProtocol->SetConfiguration(&foreign), kneNotPossible);
    // SetConfiguration does not take ownership: the caller deletes what GetConfiguration gave it,
    // here and after the second call.
    delete c;
    ASSERT_EQ(mProtocol->GetConfiguration(c), 0);
    UWideString value;
    c->GetParameterValue(0, value);
    EXPECT_EQ(value, "4000");
    delete c;
}

} // namespace
