// Engine messages: export and import of every type, the header, the sizes,
// and the checks that keep malformed bytes from a peer out.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/tests/NETestMessages.h"

namespace {

using Bytes = std::vector<unsigned char>;

// ExportMessage allocates the buffer with new[] and leaves it to the caller, so the bytes are
// copied into a vector and the buffer is freed here.
Bytes Export(const NEMessage& message)
{
    unsigned char* buffer = nullptr;
    uint32_t size = 0;
    message.ExportMessage(buffer, size);
    Bytes bytes(buffer, buffer + size);
    delete[] buffer;
    return bytes;
}

// Gives nullptr for refused bytes, otherwise a message with one reference that belongs to the
// caller. Put it in a NEMessageRef, which takes over that reference, or call Dereference.
NEMessage* Import(const Bytes& bytes)
{
    return NEMessage::ConvertMemoryToMessage(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Each input is made with one reference, which passes to the message when AddPlayerInput returns
// 0. The message itself is returned so that a case can build it in one expression.
template <typename T>
T* WithInputs(T* message, std::initializer_list<uint32_t> values)
{
    for (uint32_t v : values) EXPECT_EQ(message->AddPlayerInput(new NETestInput(v, "go")), 0);
    return message;
}

// Returns 0 for a missing input or one of another type, so cases must use values other than 0. The
// input pointer is only borrowed from the message and is not dereferenced here.
uint32_t InputValue(const NEMPlayerInput& m, uint32_t i)
{
    NEMessage* input = nullptr;
    EXPECT_EQ(m.GetPlayerInput(i, input), 0);
    // The type is compared first because static_cast does not check what the object really is.
    return input != nullptr && input->GetType() == kTestInputType ? static_cast<NETestInput*>(input)->GetValue() : 0;
}

// One row of the table behind the parameterised tests. `make` must return a new message at every
// call, since each test builds its own and releases it. `check` is null for messages that have no
// fields to compare.
struct MessageCase {
    const char* name;
    std::function<NEMessage*()> make;
    // Length of the whole export, the 4 header bytes included. AddPlayer with "Ann" is 4 + 1 index
    // + 4 count + 3 letters + 2 zeros = 14.
    uint32_t size;
    // Checks the rebuilt message's fields against the values `make` used.
    std::function<void(const NEMessage&)> check;
    // The export as recorded, in hex, with the header slots 7 and 254; the
    // zero tail of a transfer's data area is left out.
    const char* recorded;
};

// An unchecked downcast: the message must already be known to be a T, here from the row it belongs
// to or from its GetType().
template <typename T>
const T& As(const NEMessage& m)
{
    return static_cast<const T&>(m);
}

// The table is a local static, built at the first call and alive until the program ends, so the
// returned reference stays valid. Filling it creates no messages; that happens only when a test
// calls `make`, after the types are registered.
const std::vector<MessageCase>& Cases()
{
    static const std::vector<MessageCase> cases = {
        {"AddPlayer", [] { return new NEMAddPlayer(6, "Ann"); }, 14,
         [](const NEMessage& m) {
             // The recorded form reads: 00 20 07 fe header, 06 index, 05 00 00 00 count with the
             // low byte first (3 letters + 2 zeros), 41 6e 6e the text, then 00 00.
             EXPECT_EQ(As<NEMAddPlayer>(m).GetPlayerIndex(), 6);
             EXPECT_EQ(As<NEMAddPlayer>(m).GetPlayerName(), "Ann");
         },
         "002007fe0605000000416e6e0000"},
        {"AddPlayerResponse", [] { return new NEMAddPlayerResponse; }, 4, nullptr,
         "002107fe"},
        {"ClientConnectionRequest",
         [] { return new NEMClientConnectionRequest("Ann", "1.0a", 0xC0FFEE01u, true, "pw", -5, 7, 9); }, 48,
         [](const NEMessage& m) {
             // The wire order is not the constructor's order. After the header come the firewall
             // flag, password, version, name, checksum, cookie and the two civs: 4 + 1 + 8 + 10 +
             // 9 + 16 = 48 bytes.
             const auto& r = As<NEMClientConnectionRequest>(m);
             EXPECT_EQ(r.GetPlayerName(), "Ann");
             EXPECT_EQ(r.GetVersion(), "1.0a");
             EXPECT_EQ(r.GetPassword(), "pw");
             EXPECT_EQ(r.GetBinaryChecksum(), 0xC0FFEE01u);
             EXPECT_TRUE(r.GetIsBehindFirewall());
             EXPECT_EQ(r.GetGameSpyNATNegotiationCookie(), -5);
             EXPECT_EQ(r.GetAutomatchCiv1(), 7u);
             EXPECT_EQ(r.GetAutomatchCiv2(), 9u);
         },
         "002207fe01040000007077000006000000312e3061000005000000416e6e000001eeffc0fbffffff0700000009000000"},
        {"ClientConnectionRequestResponse",
         [] { return new NEMClientConnectionRequestResponse(-3, "1.0a", 4, 123456, 2); }, 24,
         [](const NEMessage& m) {
             // On the wire the UI slot (02) stands before the send-to slot (04), though the
             // constructor takes them the other way round. The two values differ, so a swap shows
             // up.
             const auto& r = As<NEMClientConnectionRequestResponse>(m);
             EXPECT_EQ(r.GetError(), -3);
             EXPECT_EQ(r.GetVersion(), "1.0a");
             EXPECT_EQ(r.GetSendToSlot(), 4);
             EXPECT_EQ(r.GetCurrentCT(), 123456u);
             EXPECT_EQ(r.GetUISlotNumber(), 2);
         },
         "002307fefdffffff020440e2010006000000312e30610000"},
        {"ClientDisconnectionNotification", [] { return new NEMClientDisconnectionNotification(true); }, 5,
         [](const NEMessage& m) { EXPECT_TRUE(As<NEMClientDisconnectionNotification>(m).GetIsExiting()); },
         "002407fe01"},
        {"ClientDisconnectionNotificationResponse",
         [] { return new NEMClientDisconnectionNotificationResponse(-77); }, 8,
         [](const NEMessage& m) { EXPECT_EQ(As<NEMClientDisconnectionNotificationResponse>(m).GetError(), -77); },
         "002507feb3ffffff"},
        {"CommunicationsTick", [] { return WithInputs(new NEMCommunicationsTick(900, 4, 20, true, false), {11, 12}); },
         45,
         [](const NEMessage& m) {
             // The fixed part takes 13 bytes, the last being the input count. Each input follows
             // as a whole message with its own header: 4 + 4 value + 4 count + 2 letters + 2 zeros
             // = 16, so 13 + 2 * 16 = 45.
             const auto& t = As<NEMCommunicationsTick>(m);
             EXPECT_EQ(t.GetCurrentCommunicationsTick(), 900u);
             EXPECT_EQ(t.GetPhysicsTicksToPerform(), 4);
             EXPECT_EQ(t.GetPhysicsTicksPerSecond(), 20);
             EXPECT_TRUE(t.GetGenerateChecksum());
             EXPECT_FALSE(t.GetDumpTheWorld());
             // Must be an ASSERT: the reads by index below make sense only if both inputs are
             // there.
             ASSERT_EQ(t.GetNumberOfPlayerInputs(), 2u);
             EXPECT_EQ(InputValue(t, 0), 11u);
             EXPECT_EQ(InputValue(t, 1), 12u);
         },
         "002607fe8403000004140100020064ffff0b00000004000000676f00000064ffff0c00000004000000676f0000"},
        {"CommunicationsTickResponse",
         [] { return WithInputs(new NEMCommunicationsTickResponse(898, 900, 0xBEEF), {21}); }, 31,
         [](const NEMessage& m) {
             // The average tick time travels in two bytes (ef be), so the size is 4 + 4 + 4 + 2 +
             // 1 for the input count + 16 for the one input = 31.
             const auto& r = As<NEMCommunicationsTickResponse>(m);
             EXPECT_EQ(r.GetLastCommunicationsTickProcessed(), 898u);
             EXPECT_EQ(r.GetServersCommunicationTick(), 900u);
             EXPECT_EQ(r.GetAveragePhysicsTickTime(), 0xBEEF);
             ASSERT_EQ(r.GetNumberOfPlayerInputs(), 1u);
             EXPECT_EQ(InputValue(r, 0), 21u);
         },
         "002707fe8203000084030000efbe010064ffff1500000004000000676f0000"},
        {"PhysicsTick", [] { return new NEMPhysicsTick(3, 70000, 20, false, true); }, 11,
         [](const NEMessage& m) {
             const auto& p = As<NEMPhysicsTick>(m);
             EXPECT_EQ(p.GetPhysicsTicksToPerform(), 3);
             // 70000 is 0x11170 and does not fit in 16 bits, so this also shows that the count is
             // carried in four bytes. No inputs follow it: the message is 11 bytes long whatever
             // the count says.
             EXPECT_EQ(p.GetNumberOfPlayerInputs(), 70000u);
             EXPECT_EQ(p.GetPhysicsTicksPerSecond(), 0); // not carried
             EXPECT_FALSE(p.GetGenerateChecksum());
             EXPECT_TRUE(p.GetDumpTheWorld());
         },
         "002807fe70110100030001"},
        {"PlayerConnectionCheck", [] { return new NEMPlayerConnectionCheck(0x01020304); }, 8,
         [](const NEMessage& m) { EXPECT_EQ(As<NEMPlayerConnectionCheck>(m).GetPingTimeStart(), 0x01020304u); },
         "002907fe04030201"},
        {"PlayerConnectionCheckResponse", [] { return new NEMPlayerConnectionCheckResponse(55); }, 8,
         [](const NEMessage& m) { EXPECT_EQ(As<NEMPlayerConnectionCheckResponse>(m).GetPingTimeStart(), 55u); },
         "002a07fe37000000"},
        {"RemovePlayer", [] { return new NEMRemovePlayer(3, false, true, false); }, 8,
         [](const NEMessage& m) {
             const auto& r = As<NEMRemovePlayer>(m);
             EXPECT_EQ(r.GetPlayerIndex(), 3);
             EXPECT_FALSE(r.GetWasBooted());
             EXPECT_TRUE(r.GetPlayerIsOOS());
             EXPECT_FALSE(r.GetGameIsExiting());
         },
         "002b07fe03010000"},
        {"StartGame", [] { return new NEMStartGame(5000); }, 8,
         [](const NEMessage& m) { EXPECT_EQ(As<NEMStartGame>(m).GetOffsetStartTime(), 5000u); },
         "002d07fe88130000"},
        {"StartGameResponse", [] { return new NEMStartGameResponse(777); }, 8,
         [](const NEMessage& m) { EXPECT_EQ(As<NEMStartGameResponse>(m).GetApplicationTimeAtStart(), 777u); },
         "002e07fe09030000"},
        {"StopGame", [] { return new NEMStopGame; }, 4, nullptr,
         "002f07fe"},
        {"StopGameResponse", [] { return new NEMStopGameResponse; }, 4, nullptr,
         "003007fe"},
        {"WorldDatabaseChecksum", [] { return new NEMWorldDatabaseChecksum(4321, true); }, 9,
         [](const NEMessage& m) {
             EXPECT_EQ(As<NEMWorldDatabaseChecksum>(m).GetPhysicsTickTrigger(), 4321u);
             EXPECT_TRUE(As<NEMWorldDatabaseChecksum>(m).GetDumpWorld());
         },
         "003107fee110000001"},
        {"WorldDatabaseChecksumResponse", [] { return new NEMWorldDatabaseChecksumResponse(17, 0xFEEDFACEu); }, 12,
         [](const NEMessage& m) {
             EXPECT_EQ(As<NEMWorldDatabaseChecksumResponse>(m).GetCommunicationsTick(), 17u);
             EXPECT_EQ(As<NEMWorldDatabaseChecksumResponse>(m).GetWorldDatabaseChecksum(), 0xFEEDFACEu);
         },
         "003207fe11000000cefaedfe"},
        {"PauseGame",
         [] {
             auto* p = new NEMPauseGame(42, 3);
             // The wait id is no constructor argument and has to be set before the export. It
             // travels between the unique id and the slot: 2a 00 00 00, 63 00 00 00, 03.
             p->SetSendToAllAndWaitMessageID(99);
             return p;
         },
         13,
         [](const NEMessage& m) {
             uint32_t id = 0;
             EXPECT_TRUE(m.GetSendToAllAndWaitMessageID(id));
             EXPECT_EQ(id, 99u);
             EXPECT_EQ(As<NEMPauseGame>(m).GetUniqueID(), 42u);
             EXPECT_EQ(As<NEMPauseGame>(m).GetRequestingSendToSlot(), 3);
         },
         "003307fe2a0000006300000003"},
        {"PauseGameResponse", [] { return new NEMPauseGameResponse(42); }, 8,
         [](const NEMessage& m) { EXPECT_EQ(As<NEMPauseGameResponse>(m).GetUniqueID(), 42u); },
         "003407fe2a000000"},
        {"UnPauseGame",
         [] {
             auto* p = new NEMUnPauseGame(43, 5, true);
             // Same layout as the pause, with one more byte at the end for the notify flag: 13 + 1
             // = 14.
             p->SetSendToAllAndWaitMessageID(100);
             return p;
         },
         14,
         [](const NEMessage& m) {
             uint32_t id = 0;
             EXPECT_TRUE(m.GetSendToAllAndWaitMessageID(id));
             EXPECT_EQ(id, 100u);
             EXPECT_EQ(As<NEMUnPauseGame>(m).GetUniqueID(), 43u);
             EXPECT_EQ(As<NEMUnPauseGame>(m).GetRequestingSendToSlot(), 5);
             EXPECT_TRUE(As<NEMUnPauseGame>(m).GetShouldNotifyPlayers());
         },
         "003507fe2b000000640000000501"},
        {"UnPauseGameResponse", [] { return new NEMUnPauseGameResponse(43); }, 8,
         [](const NEMessage& m) { EXPECT_EQ(As<NEMUnPauseGameResponse>(m).GetUniqueID(), 43u); },
         "003607fe2b000000"},
        {"ClientReconnectionRequest", [] { return new NEMClientReconnectionRequest(800, 2); }, 12,
         [](const NEMessage& m) {
             EXPECT_EQ(As<NEMClientReconnectionRequest>(m).GetCurrentCT(), 800u);
             EXPECT_EQ(As<NEMClientReconnectionRequest>(m).GetPlayerNumber(), 2u);
         },
         "003707fe2003000002000000"},
        {"ClientReconnectionRequestResponse", [] { return new NEMClientReconnectionRequestResponse(-1, 6, 801); }, 13,
         [](const NEMessage& m) {
             EXPECT_EQ(As<NEMClientReconnectionRequestResponse>(m).GetError(), -1);
             EXPECT_EQ(As<NEMClientReconnectionRequestResponse>(m).GetNewSendToSlot(), 6);
             EXPECT_EQ(As<NEMClientReconnectionRequestResponse>(m).GetCurrentCT(), 801u);
         },
         "003807feffffffff0621030000"},
        {"ClientRequestPause", [] { return new NEMClientRequestPause; }, 4, nullptr,
         "003907fe"},
        {"ServerIsAlive", [] { return new NEMServerIsAlive; }, 4, nullptr,
         "003a07fe"},
        {"XferMessage", [] { return new NEMXferMessage(9, "abcdef", 6); }, 538,
         [](const NEMessage& m) {
             // 538 bytes = 4 header + 4 time stamp + 1 id + 4 data size + 525 data area. The area
             // is sent whole even for these 6 bytes.
             const auto& x = As<NEMXferMessage>(m);
             EXPECT_EQ(x.GetID(), 9);
             EXPECT_EQ(x.GetDataSize(), 6u);
             EXPECT_EQ(std::string(reinterpret_cast<const char*>(x.GetData()), 6), "abcdef");
             // The stamp depends on how many transfers the process has built before, so only its
             // lower bound can be tested here.
             EXPECT_GE(x.GetTimeStamp(), 1u);
         },
         "003b07fe010000000906000000616263646566"},
        {"XferStatus", [] { return new NEMXferStatus(3, 50, 0x0A0B0C0D, 2); }, 11,
         [](const NEMessage& m) {
             const auto& x = As<NEMXferStatus>(m);
             EXPECT_EQ(x.GetClientSlot(), 3);
             EXPECT_EQ(x.GetPercentDone(), 50);
             EXPECT_EQ(x.GetXferID(), 0x0A0B0C0Du);
             EXPECT_EQ(x.GetStatusID(), 2);
         },
         "003c07fe03320d0c0b0a02"},
        {"XferMessageResponse", [] { return new NEMXferMessageResponse(31); }, 8,
         [](const NEMessage& m) { EXPECT_EQ(As<NEMXferMessageResponse>(m).GetTimeStamp(), 31u); },
         "003d07fe1f000000"},
    };
    return cases;
}

// Runs each test below once for every row of Cases().
class EngineMessage : public ::testing::TestWithParam<MessageCase> {
protected:
    // Importing depends on the registered types: a type that is not registered gives nullptr.
    // Registration therefore has to come before the first import of the suite.
    static void SetUpTestSuite() { RegisterTestMessages(); }
};

TEST_P(EngineMessage, RoundTripKeepsHeaderFieldsAndSize)
{
    const MessageCase& c = GetParam();
    NEMessageRef<> original(c.make());
    // Slot 7 and the host slot (254, or fe) are the header values in the recorded forms. The two
    // differ, so exchanged header bytes would be noticed.
    original->SetForSpecificSlot(7);
    original->SetOriginatingSlot(kneSlotHost);
    EXPECT_EQ(original->ExportSize(), c.size);

    Bytes bytes = Export(*original);
    // Stops the test on a wrong size, since the lines below index the first four bytes directly.
    ASSERT_EQ(bytes.size(), c.size);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], original->GetType());
    EXPECT_EQ(bytes[2], 7);
    EXPECT_EQ(bytes[3], kneSlotHost);

    // The transport may leave anything in byte 0.
    bytes[0] = 0xA7;
    NEMessageRef<> rebuilt(Import(bytes));
    ASSERT_TRUE(rebuilt);
    // The import returns one reference and the NEMessageRef adds none of its own. A count of 2
    // here would mean a leaked message.
    EXPECT_EQ(rebuilt->GetReferenceCount(), 1u);
    EXPECT_EQ(rebuilt->GetType(), original->GetType());
    EXPECT_EQ(rebuilt->GetForSpecificSlot(), 7);
    EXPECT_EQ(rebuilt->GetOriginatingSlot(), kneSlotHost);
    EXPECT_STREQ(rebuilt->GetMessageLabel(), original->GetMessageLabel());
    EXPECT_EQ(rebuilt->ExportSize(), c.size);
    if (c.check) c.check(*rebuilt);
    Bytes again = Export(*rebuilt);
    // What the transport left there is not sent on.
    EXPECT_EQ(again[0], 0);
    // `bytes` still holds 0xA7 in byte 0, so the same value is put here to let the comparison
    // cover all the other bytes.
    again[0] = 0xA7;
    EXPECT_EQ(again, bytes);
}

// Two lower-case digits per byte, high half first: 0xFE gives "fe". Comparing such strings makes a
// failed test print readable bytes.
std::string Hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// The recorded bytes, with the left-out zeros put back up to `size`.
Bytes FromHex(const std::string& hex, size_t size)
{
    Bytes bytes;
    // Takes two digits at a time, so "0020" becomes 0x00, 0x20. A single digit left at the end
    // would be skipped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    // Only ever lengthens: the 19 recorded bytes of the transfer grow to 538. A recording that is
    // too long keeps its length and fails the size check in the test.
    if (bytes.size() < size) bytes.resize(size, 0);
    return bytes;
}

// The wire form stays what it was: each message exports to the bytes
// recorded for it, and those bytes rebuild its fields and export unchanged.
TEST_P(EngineMessage, ExportIsTheRecordedBytes)
{
    const MessageCase& c = GetParam();
    NEMessageRef<> original(c.make());
    original->SetForSpecificSlot(7);
    original->SetOriginatingSlot(kneSlotHost);
    Bytes recorded = FromHex(c.recorded, c.size);
    ASSERT_EQ(recorded.size(), c.size);
    // A transfer is stamped with the next value of the process's counter.
    if (original->GetType() == knemtXferMessage) NEPutU32(&recorded[4], As<NEMXferMessage>(*original).GetTimeStamp());
    EXPECT_EQ(Hex(Export(*original)), Hex(recorded));

    // The recorded bytes are imported, not the export made above. An exporter and importer changed
    // in the same way would still agree with each other, but not with these bytes.
    NEMessageRef<> rebuilt(Import(recorded));
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->GetType(), original->GetType());
    if (c.check) c.check(*rebuilt);
    EXPECT_EQ(Hex(Export(*rebuilt)), Hex(recorded));
}

// An import must use up exactly the bytes it is given. For the 14 bytes of AddPlayer that means
// lengths 0 to 13 are refused, and 15 as well.
TEST_P(EngineMessage, EveryShortenedOrLengthenedFormIsRefused)
{
    NEMessageRef<> original(GetParam().make());
    const Bytes bytes = Export(*original);
    for (size_t n = 0; n < bytes.size(); ++n) {
        NEMessage* m = NEMessage::ConvertMemoryToMessage(bytes.data(), static_cast<uint32_t>(n));
        EXPECT_EQ(m, nullptr) << "prefix of " << n << " bytes";
        // A message that was wrongly built is still released, so the loop can go on and report
        // every bad length.
        if (m != nullptr) m->Dereference();
    }
    Bytes longer = bytes;
    longer.push_back(0);
    EXPECT_EQ(Import(longer), nullptr);
}

// The spare header bytes of a message and of the inputs it carries (the
// inputs are its last bytes).
std::vector<size_t> SpareHeaderBytes(const NEMessage& message, size_t size)
{
    // Byte 0 of the message itself is spare in every type.
    std::vector<size_t> spare{0};
    if (const auto* inputs = dynamic_cast<const NEMPlayerInput*>(&message)) {
        size_t at = size;
        // Walks back from the end, taking off the size of each input. For the 45-byte tick, input
        // 1 starts at 45 - 16 = 29 and input 0 at 13. The test comes before the decrement, so the
        // unsigned index is safe with no inputs.
        for (uint32_t i = inputs->GetNumberOfPlayerInputs(); i-- > 0;) {
            NEMessage* input = nullptr;
            EXPECT_EQ(inputs->GetPlayerInput(i, input), 0);
            at -= input->ExportSize();
            spare.push_back(at);
        }
    }
    return spare;
}

// Accepted bytes must come out again as they went in, so the importer may not quietly correct a
// value. A flag changed to 2 has to be refused, because reading it as true would send it out as 1.
TEST_P(EngineMessage, EveryOneByteChangeIsRefusedOrRoundTripsExactly)
{
    NEMessageRef<> original(GetParam().make());
    const Bytes bytes = Export(*original);
    const std::vector<size_t> spare = SpareHeaderBytes(*original, bytes.size());
    for (size_t at = 0; at < bytes.size(); ++at) {
        // Changes at these offsets are expected to vanish, at all others to survive.
        const bool transports = std::find(spare.begin(), spare.end(), at) != spare.end();
        // The values lie at the edges: both booleans, the first value that is not a boolean,
        // either side of the sign bit, the host slot and the highest byte. Where one equals the
        // byte already there, the message is simply unchanged.
        for (unsigned char value : {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFE, 0xFF}) {
            Bytes changed = bytes;
            changed[at] = value;
            NEMessageRef<> m(Import(changed));
            // A refusal passes without a further check, being one of the two allowed results.
            // AddPlayer with its count changed from 5 to 0 ends that way: the five text bytes
            // would be left over.
            if (m) {
                // A spare header byte is the transport's: it is read as 0.
                EXPECT_EQ(Export(*m), transports ? bytes : changed) << "byte " << at << " = " << int(value);
            }
        }
    }
}

// The row's name becomes part of the test's name, so gtest requires it to be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Catalogue, EngineMessage, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

// Tests that need no table row. The types are registered here too, because a test filter may run
// this suite without the other one.
class MessageCatalogue : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterTestMessages(); }
};

TEST_F(MessageCatalogue, OnlyRegisteredTypesAreBuilt)
{
    // A bare header is a whole message only for the types without payload.
    for (unsigned type = 0; type < 256; ++type) {
        // Both slot bytes are 255, the value a message exports when no slot has been set.
        const Bytes header = {0, static_cast<unsigned char>(type), 255, 255};
        NEMessage* m = Import(header);
        // In the order of the numbers: AddPlayerResponse, StopGame, StopGameResponse,
        // ClientRequestPause and ServerIsAlive, the rows of Cases() with size 4. The other types
        // fail because they are unknown or their payload is missing.
        const bool empty = type == 33 || type == 47 || type == 48 || type == 57 || type == 58;
        EXPECT_EQ(m != nullptr, empty) << "type " << type;
        if (m != nullptr) {
            EXPECT_EQ(m->GetType(), type);
            m->Dereference();
        }
    }
    // The unused type and the first type after the catalogue give nothing
    // however long the bytes are, and do not end the program.
    for (unsigned char type : {44, 62, 0, 64, 254, 255}) {
        Bytes bytes(64, 0);
        bytes[1] = type;
        uint32_t consumed = 0;
        EXPECT_EQ(NEMessage::BuildNEMessage(bytes.data(), 64, consumed), nullptr);
        EXPECT_EQ(Import(bytes), nullptr);
    }
    // A null pointer with length 0 must be accepted as an argument: data() of an empty vector may
    // be null.
    EXPECT_EQ(NEMessage::ConvertMemoryToMessage(nullptr, 0), nullptr);
}

TEST_F(MessageCatalogue, FixedLayouts)
{
    // A removal built as (3, booted) travels as index, out of synch, exiting, booted.
    NEMessageRef<> remove(new NEMRemovePlayer(3, true, false, false));
    EXPECT_EQ(Export(*remove), (Bytes{0, 43, 255, 255, 3, 0, 0, 1}));

    // A transfer of 10 bytes still carries the whole data area, zero after the data.
    const char data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    NEMessageRef<NEMXferMessage> xfer(new NEMXferMessage(4, data, 10));
    const Bytes x = Export(*xfer);
    // The offsets below are valid only at this size, so a wrong one ends the test here.
    ASSERT_EQ(x.size(), NEMXferMessage::StaticExportSize());
    EXPECT_EQ(x.size(), 538u);
    // The data size stands at offset 9, after 4 header bytes, 4 of time stamp and 1 of id. The
    // data starts at 13, so 10 bytes end at 23 and 538 - 23 = 515 zeros remain.
    EXPECT_EQ(NEGetU32(&x[9]), 10u);
    EXPECT_EQ(Bytes(x.begin() + 13, x.begin() + 23), Bytes(data, data + 10));
    EXPECT_EQ(Bytes(x.begin() + 23, x.end()), Bytes(515, 0));

    // Three empty strings: 4 + 1 + 18 + 16.
    NEMessageRef<> request(new NEMClientConnectionRequest("", "", 0, false, "", 0, 0, 0));
    // The 18 is three strings of 6 bytes each, a count and two zeros. The 16 is checksum, cookie
    // and two civs at 4 bytes each, and the 1 is the firewall flag.
    EXPECT_EQ(Export(*request).size(), 39u);

    // Tick: number, physics ticks to perform, then the rate, then flags, then the block.
    NEMessageRef<> tick(new NEMCommunicationsTick(0x01020304, 5, 20, false, true));
    // The number goes out with its low byte first, 4 3 2 1. The final 0 is the count of the empty
    // input block.
    EXPECT_EQ(Export(*tick), (Bytes{0, 38, 255, 255, 4, 3, 2, 1, 5, 20, 0, 1, 0}));

    // Strings: count = bytes + 2, text, two zeros.
    NEMessageRef<> add(new NEMAddPlayer(1, "Bo"));
    EXPECT_EQ(Export(*add), (Bytes{0, 32, 255, 255, 1, 4, 0, 0, 0, 'B', 'o', 0, 0}));
}

TEST_F(MessageCatalogue, TransferStampsCountUpFromOneAndSurviveImport)
{
    // The two must be built one right after the other: any transfer made in between, on any
    // thread, would take a stamp and break the difference of 1 tested below. A null data pointer
    // goes with size 0.
    NEMessageRef<NEMXferMessage> a(new NEMXferMessage(1, nullptr, 0));
    NEMessageRef<NEMXferMessage> b(new NEMXferMessage(1, nullptr, 0));
    EXPECT_GE(a->GetTimeStamp(), 1u);
    EXPECT_EQ(b->GetTimeStamp(), a->GetTimeStamp() + 1);
    NEMessageRef<NEMXferMessage> rebuilt(static_cast<NEMXferMessage*>(Import(Export(*a))));
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->GetTimeStamp(), a->GetTimeStamp());
    NEMessageRef<NEMXferMessage> c(new NEMXferMessage(1, nullptr, 0));
    EXPECT_EQ(c->GetTimeStamp(), b->GetTimeStamp() + 1); // the import took no stamp
}

// A response matches when its type is the right one and the number it brings back is the
// request's.
TEST_F(MessageCatalogue, ResponsesAndBehaviourFlags)
{
    NEMessageRef<> tick(new NEMCommunicationsTick(10, 1, 20, false, false));
    NEMessageRef<> answer(new NEMCommunicationsTickResponse(9, 10, 0));
    // Has the two numbers of `answer` exchanged. Tick 10 is answered by (9, 10) but not by (10,
    // 9), so it is the server's tick, the second number, that decides.
    NEMessageRef<> otherAnswer(new NEMCommunicationsTickResponse(10, 9, 0));
    NEMessageRef<> pause(new NEMPauseGame(5, 0));
    NEMessageRef<> paused(new NEMPauseGameResponse(5));
    NEMessageRef<> unpause(new NEMUnPauseGame(5, 0, false));
    NEMessageRef<> unpaused(new NEMUnPauseGameResponse(5));
    NEMessageRef<NEMXferMessage> xfer(new NEMXferMessage(0, nullptr, 0));
    NEMessageRef<> received(new NEMXferMessageResponse(xfer->GetTimeStamp()));
    NEMessageRef<> stale(new NEMXferMessageResponse(xfer->GetTimeStamp() + 1));
    EXPECT_TRUE(tick->IsResponse(*answer));
    EXPECT_FALSE(tick->IsResponse(*otherAnswer));
    EXPECT_TRUE(pause->IsResponse(*paused));
    EXPECT_FALSE(pause->IsResponse(*unpaused)); // same id, other type
    EXPECT_TRUE(unpause->IsResponse(*unpaused));
    EXPECT_FALSE(unpause->IsResponse(*paused));
    EXPECT_TRUE(xfer->IsResponse(*received));
    EXPECT_FALSE(xfer->IsResponse(*stale));
    // The relation has a direction: a request is no answer to its own response.
    EXPECT_FALSE(answer->IsResponse(*tick));

    // Only a removal may be sent while paused; only pause and resume wait for all.
    for (const MessageCase& c : Cases()) {
        NEMessageRef<> m(c.make());
        EXPECT_EQ(m->GetCanSendWhilePaused(), m->GetType() == knemtRemovePlayer) << c.name;
        // A marker value: where the call returns false it must leave the caller's variable alone,
        // which is tested below.
        uint32_t id = 12345;
        const bool waits = m->GetType() == knemtPauseGame || m->GetType() == knemtUnPauseGame;
        EXPECT_EQ(m->GetSendToAllAndWaitMessageID(id), waits) << c.name;
        if (!waits) {
            EXPECT_EQ(id, 12345u) << c.name;
        }
        EXPECT_TRUE(m->GetIsAvailableToSend());
        const uint8_t t = m->GetType();
        // The numbers are the type bytes of the recorded forms in decimal: AddPlayer 32,
        // ClientConnectionRequest 34, ClientDisconnectionNotification 36, StopGame 47,
        // WorldDatabaseChecksumResponse 50, PauseGame 51, UnPauseGame 53 and ClientRequestPause
        // 57. A new type that counts has to be added here.
        const bool counts = t == 32 || t == 34 || t == 36 || t == 47 || t == 50 || t == 51 || t == 53 || t == 57;
        EXPECT_EQ(m->GetCountsTowardsPlayerInputThrottle(), counts) << c.name;
    }
}

// Malformed forms of otherwise valid messages: each must be refused.
struct Damage {
    const char* name;
    std::function<Bytes()> bytes;
};

// Writes the count as given, whatever the length of the text, so that the two can disagree. The
// text must bring its own closing zeros.
Bytes AddPlayerWithCount(uint32_t count, Bytes text)
{
    Bytes b = {0, 32, 255, 255, 1, 0, 0, 0, 0};
    // The count fills the four bytes at offset 5, after the header and the player index 1.
    NEPutU32(&b[5], count);
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// A tick with number 1, one physics tick, rate 20 and both flags off. `count` is independent of
// the inputs actually appended, and each input is a complete message with its header.
Bytes TickWith(std::initializer_list<Bytes> inputs, unsigned char count)
{
    Bytes b = {0, 38, 255, 255, 1, 0, 0, 0, 1, 20, 0, 0, count};
    for (const Bytes& i : inputs) b.insert(b.end(), i.begin(), i.end());
    return b;
}

Bytes TestInputBytes(uint32_t value)
{
    NEMessageRef<> input(new NETestInput(value, "x"));
    return Export(*input);
}

TEST_F(MessageCatalogue, MalformedFieldsAreRefused)
{
    // Each row breaks one rule. A count of 1 has no room for two zeros. A count of 0xFFFFFFFF
    // added to the text's offset 9 wraps round to 8 in 32 bits, so a length check that adds them
    // would let it through.
    const std::vector<Damage> cases = {
        {"string count 1", [] { return AddPlayerWithCount(1, {0}); }},
        {"string count past the end", [] { return AddPlayerWithCount(0xFFFFFFFFu, {'a', 0, 0}); }},
        {"string without its zeros", [] { return AddPlayerWithCount(4, {'a', 'b', 'c', 'd'}); }},
        {"zero inside a string", [] { return AddPlayerWithCount(5, {'a', 0, 'b', 0, 0}); }},
        {"string over the cap",
         [] {
             // The text is one byte over the cap, while its count (cap + 1 + 2 zeros) and closing
             // zeros are right. Nothing but the cap can refuse it.
             Bytes text(kneMaxTextBytes + 1, 'a');
             text.push_back(0);
             text.push_back(0);
             return AddPlayerWithCount(kneMaxTextBytes + 3, text);
         }},
        {"boolean 2", [] { return Bytes{0, 36, 255, 255, 2}; }},
        {"transfer data size 526",
         [] {
             NEMessageRef<> x(new NEMXferMessage(0, nullptr, 0));
             Bytes b = Export(*x);
             // Only the size field is changed, to 526 for an area of 525. The message keeps its
             // proper length, so the field itself has to be checked.
             NEPutU32(&b[9], kneXferDataSize + 1);
             return b;
         }},
        {"tick claims more inputs than it holds", [] { return TickWith({TestInputBytes(1)}, 2); }},
        {"tick inside a tick", [] { return TickWith({TickWith({}, 0)}, 1); }},
        {"response inside a tick",
         [] {
             // The nested response is well formed by itself; only its type is wrong for an input.
             // The same holds for the tick above and the connection request below.
             NEMessageRef<> r(new NEMCommunicationsTickResponse(0, 0, 0));
             return TickWith({Export(*r)}, 1);
         }},
        {"connection request inside a tick",
         [] {
             NEMessageRef<> r(new NEMClientConnectionRequest("a", "b", 0, false, "", 0, 0, 0));
             return TickWith({Export(*r)}, 1);
         }},
        {"unregistered type inside a tick",
         [] {
             // The bad input comes second, so the refusal happens after one input has already been
             // read.
             Bytes unknown = TestInputBytes(1);
             unknown[1] = 200;
             return TickWith({TestInputBytes(1), unknown}, 2);
         }},
        {"input running past the tick",
         [] {
             Bytes b = TickWith({TestInputBytes(1)}, 1);
             // Cuts off the second closing zero of the input's string while the count still
             // promises a whole input.
             b.pop_back();
             return b;
         }},
        {"bytes after the last input", [] {
             Bytes b = TickWith({TestInputBytes(1)}, 1);
             // The count says one input, so this byte belongs to nothing.
             b.push_back(7);
             return b;
         }},
    };
    for (const Damage& d : cases) {
        NEMessage* m = Import(d.bytes());
        EXPECT_EQ(m, nullptr) << d.name;
        if (m != nullptr) m->Dereference();
    }
    // The same tick, undamaged, is taken.
    NEMessageRef<> good(Import(TickWith({TestInputBytes(1), TestInputBytes(2)}, 2)));
    // Shows that TickWith builds valid ticks, so the refusals above are due to the damage and not
    // to the helper.
    ASSERT_TRUE(good);
    EXPECT_EQ(static_cast<NEMCommunicationsTick*>(good.Get())->GetNumberOfPlayerInputs(), 2u);
}

TEST_F(MessageCatalogue, AStringOfCountZeroIsTheEmptyString)
{
    // A count of 0 is the saved form of the empty string: the count alone.
    NEMessageRef<> empty(Import(AddPlayerWithCount(0, {})));
    // Unlike the forms in the one-byte-change test, this one is accepted and yet not sent out as
    // it came: 9 bytes go in and 11 come out.
    ASSERT_TRUE(empty);
    const auto& add = static_cast<const NEMAddPlayer&>(*empty);
    EXPECT_EQ(add.GetPlayerName(), "");
    // It goes out again in the writer's form: count 2 and the two zeros.
    EXPECT_EQ(Export(*empty), AddPlayerWithCount(2, {0, 0}));
    // Count 1 has no form at all.
    EXPECT_EQ(Import(AddPlayerWithCount(1, {0})), nullptr);
    EXPECT_EQ(Import(AddPlayerWithCount(1, {})), nullptr);
}

TEST_F(MessageCatalogue, InputListLimits)
{
    NEMessageRef<NEMCommunicationsTick> tick(new NEMCommunicationsTick(1, 1, 20, false, false));
    EXPECT_EQ(Export(*tick).back(), 0); // an empty block is the count byte alone
    // The count travels in one byte, so 255 inputs are the most a tick can announce.
    for (uint32_t i = 0; i < 255; ++i) ASSERT_EQ(tick->AddPlayerInput(new NEMServerIsAlive), 0);
    NEMessage* extra = new NEMServerIsAlive;
    EXPECT_EQ(tick->AddPlayerInput(extra), knePlayerInputListFull);
    EXPECT_EQ(tick->GetNumberOfPlayerInputs(), 255u);
    EXPECT_EQ(extra->GetReferenceCount(), 1u); // still the caller's
    extra->Dereference();

    // A marker that is never followed, only compared. It shows that a failed GetPlayerInput leaves
    // the output pointer alone.
    NEMessage* kept = reinterpret_cast<NEMessage*>(0x1);
    // Indices run from 0 to 254 here, so 255 is the first one out of range.
    EXPECT_EQ(tick->GetPlayerInput(255, kept), knePlayerInputIndexOutOfRange);
    EXPECT_EQ(kept, reinterpret_cast<NEMessage*>(0x1));

    // A full list survives the trip.
    NEMessageRef<NEMCommunicationsTick> back(static_cast<NEMCommunicationsTick*>(Import(Export(*tick))));
    // The full tick is 13 + 255 * 4 = 1033 bytes, well over the datagram limit of 576. Neither
    // AddPlayerInput nor the import applies that limit; AddPlayerInputWithinLimit does.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetNumberOfPlayerInputs(), 255u);

    // Ticks may not carry ticks.
    NEMessageRef<NEMCommunicationsTick> empty(new NEMCommunicationsTick(2, 1, 20, false, false));
    NEMessage* nested = new NEMCommunicationsTick(3, 1, 20, false, false);
    EXPECT_EQ(empty->AddPlayerInput(nested), kneMalformed);
    // As with a full list, a refused input stays with the caller, who has to release it.
    nested->Dereference();
}

TEST_F(MessageCatalogue, DatagramLimitAndOriginStamping)
{
    NEMessageRef<NEMCommunicationsTickResponse> r(new NEMCommunicationsTickResponse(1, 2, 3));
    uint32_t added = 0;
    // Runs until an input is refused. That last input still belongs to the test and is released
    // before leaving the loop.
    for (;;) {
        NEMessage* input = new NETestInput(added, "0123456789");
        input->SetOriginatingSlot(kneSlotHost); // what a hostile client would claim
        if (r->AddPlayerInputWithinLimit(input) != 0) {
            input->Dereference();
            break;
        }
        ++added;
    }
    // 14 + 1 bytes, then inputs of 24 bytes each while below 576.
    EXPECT_EQ(added, 23u);
    // With 23 inputs the size is 15 + 23 * 24 = 567. One more would make 591, past 576.
    EXPECT_LT(r->ExportSize(), kneDatagramLimit);
    EXPECT_GE(r->ExportSize() + 24, kneDatagramLimit);

    // Replaces the slot in every input held so far, so it has to come after the last one is added
    // and before the export.
    r->SetInputOriginatingSlots(3);
    NEMessageRef<NEMCommunicationsTickResponse> back(static_cast<NEMCommunicationsTickResponse*>(Import(Export(*r))));
    ASSERT_TRUE(back);
    for (uint32_t i = 0; i < back->GetNumberOfPlayerInputs(); ++i) {
        NEMessage* input = nullptr;
        ASSERT_EQ(back->GetPlayerInput(i, input), 0);
        EXPECT_EQ(input->GetOriginatingSlot(), 3);
    }
}

TEST_F(MessageCatalogue, ReferencesFromManyThreadsBalance)
{
    // The reference held here keeps the count at 1 or more while the threads run. Without it the
    // count could reach zero in the middle and the message would be destroyed under the other
    // threads.
    NEMessage* shared = new NEMServerIsAlive;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([shared] {
            for (int i = 0; i < 100000; ++i) {
                shared->Reference();
                shared->Dereference();
            }
        });
    // All threads must have finished before the count is read, or it could include a reference
    // about to be dropped.
    for (auto& t : threads) t.join();
    // 4 threads make 100000 pairs each, 800000 changes in all. A counter that was not atomic could
    // lose some of them and end at another value.
    EXPECT_EQ(shared->GetReferenceCount(), 1u);
    shared->Dereference();
}

} // namespace
