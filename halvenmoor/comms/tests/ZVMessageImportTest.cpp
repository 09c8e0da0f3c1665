// The checks a received game message passes before anything reads it: every
// range, cap and count is refused one step past its edge and accepted at it.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/tests/ZVTestMessages.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the value low byte first, so 0x01020304 lands as 04 03 02 01. It overwrites in place and
// never grows the vector: the index at + 3 must already exist.
void PutU32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Copies the float's bit pattern instead of converting its value, so NaN and infinity reach the
// import unchanged.
void PutF32(Bytes& bytes, size_t at, float value) { PutU32(bytes, at, std::bit_cast<uint32_t>(value)); }

// The export of a message with one byte or word changed at a payload offset.
template <class M>
Bytes WithU8(const M& message, size_t payloadOffset, uint8_t value)
{
    Bytes bytes = ExportBytes(message);
    // Payload offsets leave out the four header bytes. Offset 0 holds the selection sequence byte
    // except in types 115 and 183, so a field right behind it is at offset 1: a saved group number
    // there is index 5 of the export.
    bytes[4 + payloadOffset] = value;
    return bytes;
}
template <class M>
Bytes WithU32(const M& message, size_t payloadOffset, uint32_t value)
{
    Bytes bytes = ExportBytes(message);
    // Overwrites four bytes in place, so the message keeps its length and a refusal comes from the
    // value, not from a changed size.
    PutU32(bytes, 4 + payloadOffset, value);
    return bytes;
}
template <class M>
Bytes WithF32(const M& message, size_t payloadOffset, float value)
{
    Bytes bytes = ExportBytes(message);
    PutF32(bytes, 4 + payloadOffset, value);
    return bytes;
}

// The export takes 4 header bytes, 1 sequence byte, a 4-byte count and 4 bytes an id, or 9 + 4 *
// count: 141 ids give 573 bytes and 142 give 577.
Bytes TheseUnits(uint32_t count)
{
    ZVMSelectTheseUnits message;
    for (uint32_t i = 0; i < count; ++i) message.mUnitIDs.push_back(0x01000000u + i);
    return ExportBytes(message);
}

// Changes bytes that are already exported. For a Bytes argument this overload wins over the
// template, because a non-template function is preferred when both match equally well. It makes a
// count that disagrees with its ids: offset 1 is the count, so TheseUnits(3) can claim 4 ids while
// carrying 3.
Bytes WithU32(Bytes bytes, size_t payloadOffset, uint32_t value)
{
    PutU32(bytes, 4 + payloadOffset, value);
    return bytes;
}

// A selection list written by hand: header, length, the list, two filters.
Bytes SelectionList(const std::vector<uint8_t>& list)
{
    // The list starts at index 6, behind the four header bytes, the sequence byte and the length.
    // The length is a single byte, so a list of more than 255 bytes would be written with a
    // wrapped length.
    Bytes bytes = {0, kzvmtSelectUnits, 255, 255, 0, static_cast<uint8_t>(list.size())};
    bytes.insert(bytes.end(), list.begin(), list.end());
    // These two bytes are the filters that close the message. The length byte does not count them.
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The bytes come from a function, so a case's message is built only when the test reaches that
// case, after the suite has registered the message types.
struct ImportCase {
    const char* mName;
    std::function<Bytes()> mBytes;
    bool mAccepted;
};

// Comparisons with NaN are false, so a check that only refuses values below a minimum or above a
// maximum would let it through. It needs cases of its own.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<ImportCase>& Cases()
{
    // The offsets fit default-built messages, whose strings are empty. An empty string takes 6
    // bytes, since "abc" takes 9. So 1 + 6 + 4 steps over the sequence byte, one empty string and
    // four more bytes, and 13 + 6 also steps over an empty string. Text in such a field would move
    // the offsets behind it.
    static const std::vector<ImportCase> cases = {
        // Saved groups 0 to 9.
        {"saved group 9", [] { return WithU8(ZVMSavedGroupCreate(), 1, 9); }, true},
        {"saved group 10", [] { return WithU8(ZVMSavedGroupCreate(), 1, 10); }, false},
        {"select saved group 10", [] { return WithU8(ZVMSavedGroupSelect(), 1, 10); }, false},
        {"add to saved group 255", [] { return WithU8(ZVMSavedGroupAddSelection(), 1, 255); }, false},
        {"clear saved group 10", [] { return WithU8(ZVMSavedGroupClear(), 1, 10); }, false},
        // Formations 0 to 7.
        {"formation 7", [] { return WithU32(ZVMChangeFormation(), 1, 7); }, true},
        {"formation 8", [] { return WithU32(ZVMChangeFormation(), 1, 8); }, false},
        // Rally queues 0 to 4.
        {"rally queue 4", [] { return WithU8(ZVMIncrementRallyTimer(), 1, 4); }, true},
        {"rally queue 5", [] { return WithU8(ZVMIncrementRallyTimer(), 1, 5); }, false},
        // Behaviours 0 to 8.
        {"behaviour 8", [] { return WithU32(ZVMSetUnitBehavior(), 1, 8); }, true},
        {"behaviour 9", [] { return WithU32(ZVMSetUnitBehavior(), 1, 9); }, false},
        {"default behaviour 9", [] { return WithU32(ZVMDefaultUnitBehavior(), 5, 9); }, false},
        // Resources 0 to 6.
        {"resource 6", [] { return WithU32(ZVMAddRemoveResources(), 9, 6); }, true},
        {"resource 7", [] { return WithU32(ZVMAddRemoveResources(), 9, 7); }, false},
        // Player-setup records and chat players 0 to 15.
        {"full information record 15", [] { return WithU32(ZVMFullPlayerInformation(), 1, 15); }, true},
        {"full information record 16", [] { return WithU32(ZVMFullPlayerInformation(), 1, 16); }, false},
        {"ping record 16", [] { return WithU8(ZVMUpdatePingStat(), 1, 16); }, false},
        {"player information record 16", [] { return WithU32(ZVMPlayerInformation(), 13, 16); }, false},
        {"custom chat player 15", [] { return WithU32(ZVMSelectCustomPlayerForChat(), 1, 15); }, true},
        {"custom chat player 16", [] { return WithU32(ZVMSelectCustomPlayerForChat(), 1, 16); }, false},
        // Chat types: 0 to 3 chosen, 0 to 4 in a chat line.
        {"chosen chat type 3", [] { return WithU32(ZVMSelectPlayerChatType(), 1, 3); }, true},
        {"chosen chat type 4", [] { return WithU32(ZVMSelectPlayerChatType(), 1, 4); }, false},
        {"in-game chat type 4", [] { return WithU32(ZVMInGameChat(), 1 + 6 + 4, 4); }, true},
        {"in-game chat type 5", [] { return WithU32(ZVMInGameChat(), 1 + 6 + 4, 5); }, false},
        // Attack targets: at most 64.
        {"64 attack targets", [] { return WithU8(ZVMAttackUnits(), 258, 64); }, true},
        {"65 attack targets", [] { return WithU8(ZVMAttackUnits(), 258, 65); }, false},
        {"255 attack targets", [] { return WithU8(ZVMAttackUnits(), 258, 255); }, false},
        // Floats must be finite.
        {"path to a finite point", [] { return WithF32(ZVMPathTo(), 5, -1.0e30f); }, true},
        {"path to NaN", [] { return WithF32(ZVMPathTo(), 5, kNaN); }, false},
        {"path facing infinity", [] { return WithF32(ZVMPathTo(), 1, kInfinity); }, false},
        {"build at NaN", [] { return WithF32(ZVMBuildUnit(), 5, kNaN); }, false},
        {"build facing NaN", [] { return WithF32(ZVMBuildUnit(), 14, kNaN); }, false},
        {"wall ending at infinity", [] { return WithF32(ZVMBuildWall(), 13, -kInfinity); }, false},
        {"gate at NaN", [] { return WithF32(ZVMBuildGate(), 1, kNaN); }, false},
        {"rally at NaN", [] { return WithF32(ZVMSetRallyGoal(), 1, kNaN); }, false},
        {"calamity at NaN", [] { return WithF32(ZVMCastCalamity(), 17, kNaN); }, false},
        {"airport command at NaN", [] { return WithF32(ZVMSetAirportCommand(), 5, kNaN); }, false},
        {"air strike at NaN", [] { return WithF32(ZVMParatrooperAirStrike(), 1, kNaN); }, false},
        {"attack ground at NaN", [] { return WithF32(ZVMAttackGround(), 1, kNaN); }, false},
        {"new unit at NaN", [] { return WithF32(ZVMHackANewUnit(), 5, kNaN); }, false},
        {"game speed NaN", [] { return WithF32(ZVMGameSpeed(), 1, kNaN); }, false},
        {"player ping NaN", [] { return WithF32(ZVMFullPlayerInformation(), 13 + 6, kNaN); }, false},
        // Fixed texts end inside their field.
        {"match key of 8 characters",
         [] { return Bytes(ExportBytes(ZVMStartLoading(2, 5, "ABCDEFGH"))); }, true},
        {"match key without its zero",
         [] {
             Bytes bytes = ExportBytes(ZVMStartLoading(2, 5, "ABCDEFGH"));
             // The key follows 4 header and 6 payload bytes, so its eight characters fill indexes
             // 10 to 17 and its closing zero is at 18. Overwriting that zero leaves the field
             // without an end.
             bytes[4 + 6 + 8] = 'I';
             return bytes;
         },
         false},
        {"profile id without its zero",
         [] {
             Bytes bytes = ExportBytes(ZVMStartLoadingResponse(1, 2, 0, "Ann", ""));
             // The profile id is the last field, so filling the final kzvProfileIDBytes bytes
             // removes each zero it could end at. The message length does not change.
             std::fill(bytes.end() - kzvProfileIDBytes, bytes.end(), 'x');
             return bytes;
         },
         false},
        {"online id without its zero",
         [] {
             Bytes bytes = ExportBytes(ZVMGameSpyPid("Ann", 1, ""));
             // The online id also closes its message, so the fill again touches that field alone.
             std::fill(bytes.end() - kzvProfileIDBytes, bytes.end(), 'x');
             return bytes;
         },
         false},
        // Texts are capped.
        {"a 64-byte name", [] { return ExportBytes(ZVMChat(std::string(64, 'n').c_str(), "hi")); }, true},
        {"a 65-byte name", [] { return ExportBytes(ZVMChat(std::string(65, 'n').c_str(), "hi")); }, false},
        {"a 400-byte chat line", [] { return ExportBytes(ZVMChat("Ann", std::string(400, 't').c_str())); }, true},
        {"a 401-byte chat line", [] { return ExportBytes(ZVMChat("Ann", std::string(401, 't').c_str())); }, false},
        {"a 401-byte in-game line",
         [] {
             ZVMInGameChat chat;
             chat.mText = std::string(401, 't').c_str();
             return ExportBytes(chat);
         },
         false},
        {"a 64-byte map type", [] { return ExportBytes(ZVMGameOptions(2, 0, std::string(64, 'm').c_str())); }, true},
        {"a 65-byte map type", [] { return ExportBytes(ZVMGameOptions(2, 0, std::string(65, 'm').c_str())); }, false},
        {"a 65-byte full-options map type",
         [] {
             ZVMFullGameOptions options;
             options.mMapType = std::string(65, 'm').c_str();
             return ExportBytes(options);
         },
         false},
        {"a 65-byte slot address",
         [] {
             ZVMPlayerSlotInfo info;
             info.mAddress = std::string(65, 'n').c_str();
             return ExportBytes(info);
         },
         false},
        {"a string whose count runs past the message",
         [] {
             Bytes bytes = ExportBytes(ZVMChat("Ann", "hi"));
             // Index 5 counts from the start of the message, not of the payload: it is the count
             // of the name, right behind the sequence byte. 0x7FFFFFFF is the largest signed
             // 32-bit value, so adding an offset to it as a signed number would overflow.
             PutU32(bytes, 5, 0x7FFFFFFF);
             return bytes;
         },
         false},
        // 150: the count is the ids that follow, and the message fits a datagram.
        {"no ids to select", [] { return (TheseUnits(0)); }, true},
        {"141 ids to select (573 bytes)", [] { return (TheseUnits(141)); }, true},
        {"142 ids to select (577 bytes)", [] { return (TheseUnits(142)); }, false},
        {"a count above the ids that follow", [] { return WithU32(TheseUnits(3), 1, 4); }, false},
        {"a count of four billion", [] { return WithU32(TheseUnits(3), 1, 0xFFFFFFFFu); }, false},
        // Packed selection lists.
        {"a list of the player byte alone", [] { return SelectionList({3}); }, true},
        {"an empty list", [] { return SelectionList({3, 255}); }, true},
        {"a list of length 0",
         [] {
             Bytes bytes = SelectionList({3, 255});
             bytes[5] = 0;
             // Drops the two list bytes at indexes 6 and 7, so the length of 0 is true and both
             // filters still follow. What is wrong is the list itself, which lacks even its player
             // byte.
             bytes.erase(bytes.begin() + 6, bytes.begin() + 8);
             return bytes;
         },
         false},
        {"a group running past the list", [] { return SelectionList({3, 5, 1, 2}); }, false},
        {"a group header missing its middle byte", [] { return SelectionList({3, 64 + 1}); }, false},
        {"a group header missing its second middle byte", [] { return SelectionList({3, 128 + 1, 1}); }, false},
        {"63 ids", [] {
             // A group header keeps its count in the low six bits, so 63 is the most one group can
             // hold. The top two bits are clear here, so each id adds only its low byte: 1 + 1 +
             // 63 = 65 list bytes.
             std::vector<uint8_t> list = {3, 63};
             for (int i = 0; i < 63; ++i) list.push_back(static_cast<uint8_t>(i));
             return SelectionList(list);
         }, true},
        {"64 ids in two groups", [] {
             std::vector<uint8_t> list = {3, 63};
             for (int i = 0; i < 63; ++i) list.push_back(static_cast<uint8_t>(i));
             // The 64th id needs a second group. Header 64 + 1 announces one id with one middle
             // byte, so 9 is the middle byte and 1 the low byte. Both groups are well formed,
             // which leaves the total of 64 as the reason to refuse.
             list.push_back(64 + 1);
             list.push_back(9);
             list.push_back(1);
             return SelectionList(list);
         }, false},
        {"a list of 254 bytes", [] {
             // 254 still fits the one-byte length field, so the length written matches the list.
             std::vector<uint8_t> list(254, 192);
             list[0] = 3;
             return SelectionList(list);
         }, false},
    };
    return cases;
}

class MessageImportTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test. The imports below find a type's builder through
    // this registration, so the suite also works when it is run alone.
    static void SetUpTestSuite() { RegisterAllMessages(); }
};

TEST_F(MessageImportTest, EveryCheckRefusesPastItsEdgeAndAcceptsAtIt)
{
    for (const ImportCase& c : Cases()) {
        const Bytes bytes = c.mBytes();
        NEMessageRef<ZVMessage> message = Import(bytes);
        // A refusal is an empty reference. The check does not stop the loop, so one run reports
        // each failing case by name.
        EXPECT_EQ(static_cast<bool>(message), c.mAccepted) << c.mName;
        // What is accepted is canonical: it exports to the bytes it came from.
        if (message) {
            // An import that clamped or trimmed a bad field instead of refusing it would export
            // different bytes and fail here.
            EXPECT_EQ(ExportBytes(*message), bytes) << c.mName;
        }
    }
}

TEST_F(MessageImportTest, AnImportReadsNoByteOfTheNextMessage)
{
    // Inside a tick a message is followed by others: the prefix import takes
    // exactly its own bytes.
    Bytes bytes = ExportBytes(ZVMChat("Ann", "hello"));
    // Taken before the second message is appended, because this is the number of bytes the first
    // import must report.
    const size_t size = bytes.size();
    const Bytes next = ExportBytes(ZVMAttackUnit(77, 1, 0));
    bytes.insert(bytes.end(), next.begin(), next.end());
    uint32_t used = 0;
    // The import is given the length of both messages, so it has to find the end of the first one
    // from its contents.
    NEMessageRef<> first(NEMessage::ConvertMemoryPrefixToMessage(bytes.data(), static_cast<uint32_t>(bytes.size()), used));
    ASSERT_TRUE(first);
    EXPECT_EQ(used, size);
    // The start and the remaining length are worked out from the old value of used before the call
    // can overwrite it.
    NEMessageRef<> second(NEMessage::ConvertMemoryPrefixToMessage(bytes.data() + used,
                                                                 static_cast<uint32_t>(bytes.size() - used), used));
    ASSERT_TRUE(second);
    // The target 77 comes out right only if the second import began exactly at the second
    // message's first byte.
    EXPECT_EQ(static_cast<ZVMAttackUnit&>(*second).mTargetID, 77u);
}

TEST_F(MessageImportTest, EveryTruncationOfEveryTypeIsRefused)
{
    for (unsigned type = 65; type <= 192; ++type) {
        NEMessageRef<ZVMessage> message(ZVMessage::CreateGameMessage(static_cast<uint8_t>(type)));
        // Numbers in the range without a message, such as 69 and 105, build nothing and are
        // skipped.
        if (!message) continue;
        ZVTestFill fill(1);
        // The fill sets the fields through the message's own field visitor, so a new type is
        // covered here without a line of its own.
        message->VisitFields(fill);
        const Bytes bytes = ExportBytes(*message);
        // Runs from no bytes at all to one byte short. The full length is left out because it
        // would be accepted.
        for (size_t size = 0; size < bytes.size(); ++size) {
            uint32_t used = 0;
            // Only the stated size shrinks; the rest of the message is still in the buffer. A
            // reader that ran past the size would find correct bytes there and succeed, and the
            // check below would catch it.
            NEMessageRef<> part(NEMessage::ConvertMemoryPrefixToMessage(bytes.data(), static_cast<uint32_t>(size), used));
            EXPECT_FALSE(part) << type << " cut to " << size;
        }
    }
}

} // namespace
