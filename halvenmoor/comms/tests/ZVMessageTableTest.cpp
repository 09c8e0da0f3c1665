// Every catalogued game message: its size, header, the place of its selection
// byte, and the round trip through the checked import.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/tests/ZVTestMessages.h"

namespace {

// Sizes with every string field holding "abc" (9 bytes on the wire), the
// selection-list types with two listed units (list length 4) and 150 with
// three ids.
struct TypeRow {
    // The size counts the whole export, header included. The smallest rows are 5 bytes: four of
    // header and the selection sequence byte.
    uint8_t mType;
    uint32_t mSize;
};

// The numbers 65 to 192 without the seven gaps 69, 105, 126, 127, 167, 179 and 180 make 121 rows.
// For type 150 the size is 4 + 1 + 4 + 3 * 4 = 21; for 78 it is 4 + 1, a length byte, a list of 4
// and two filters, 12 in all.
constexpr TypeRow kTypes[] = {
    {65, 7},   {66, 9},   {67, 12},  {68, 26},  {70, 7},   {71, 9},   {72, 9},   {73, 9},   {74, 9},   {75, 5},
    {76, 11},  {77, 23},  {78, 12},  {79, 12},  {80, 12},  {81, 10},  {82, 18},  {83, 15},  {84, 6},   {85, 5},
    {86, 22},  {87, 10},  {88, 5},   {89, 29},  {90, 23},  {91, 53},  {92, 6},   {93, 19},  {94, 90},  {95, 9},
    {96, 22},  {97, 9},   {98, 5},   {99, 5},   {100, 29}, {101, 13}, {102, 22}, {103, 14}, {104, 17}, {106, 20},
    {107, 18}, {108, 5},  {109, 6},  {110, 17}, {111, 9},  {112, 10}, {113, 10}, {114, 10}, {115, 9},  {116, 263},
    {117, 29}, {118, 9},  {119, 13}, {120, 10}, {121, 5},  {122, 10}, {123, 14}, {124, 7},  {125, 27}, {128, 22},
    {129, 9},  {130, 6},  {131, 6},  {132, 7},  {133, 13}, {134, 25}, {135, 5},  {136, 9},  {137, 9},  {138, 5},
    {139, 13}, {140, 6},  {141, 6},  {142, 6},  {143, 10}, {144, 10}, {145, 5},  {146, 9},  {147, 6},  {148, 13},
    {149, 14}, {150, 21}, {151, 6},  {152, 7},  {153, 13}, {154, 9},  {155, 18}, {156, 13}, {157, 9},  {158, 9},
    {159, 13}, {160, 17}, {161, 9},  {162, 10}, {163, 5},  {164, 5},  {165, 5},  {166, 13}, {168, 8},  {169, 70},
    {170, 21}, {171, 10}, {172, 5},  {173, 9},  {174, 13}, {175, 9},  {176, 9},  {177, 9},  {178, 13}, {181, 88},
    {182, 9},  {183, 9},  {184, 22}, {185, 9},  {186, 9},  {187, 5},  {188, 10}, {189, 5},  {190, 13}, {191, 14},
    {192, 10},
};

// A message of the type with every field set and the given sequence byte.
NEMessageRef<ZVMessage> MakeFilled(uint8_t type, uint8_t sequence)
{
    NEMessageRef<ZVMessage> message;
    if (type == 78 || type == 79 || type == 80) {
        // The two ids differ only in their low byte, so one group holds both: player byte, group
        // header and two low bytes give the list length of 4 that the table counts on.
        const std::vector<uint32_t> ids = {0x03000001u, 0x03000002u};
        if (type == 78) message.Reset(new ZVMSelectUnits(ids, 3, 1));
        if (type == 79) message.Reset(new ZVMAddUnitsToSelectedGroup(ids, 3, 1));
        if (type == 80) message.Reset(new ZVMAddAndRemoveUnitsFromSelectedGroup(ids, 3, 1));
        // These three types skip the fill, so their sequence byte is set by hand.
        message->SetSelectionSequence(sequence);
    } else {
        message.Reset(ZVMessage::CreateGameMessage(type));
        // An uncatalogued type comes back as an empty reference, which the caller has to check
        // before using it.
        if (!message) return message;
        ZVTestFill fill(sequence);
        message->VisitFields(fill);
        // Set after the fill so that the fill cannot replace it. The table's 21 bytes depend on
        // exactly three ids.
        if (type == 150) static_cast<ZVMSelectTheseUnits&>(*message).mUnitIDs = {0x01000005u, 0x01000105u, 7};
    }
    // The two slots get different numbers, so an export or import that swapped them would be
    // noticed.
    message->SetForSpecificSlot(3);
    message->SetOriginatingSlot(2);
    return message;
}

class MessageTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterAllMessages(); }
};

TEST_F(MessageTableTest, TheTableCoversTheWholeCatalogue)
{
    unsigned catalogued = 0;
    for (unsigned type = 0; type < 256; ++type) catalogued += ZVMessage::IsCatalogued(static_cast<uint8_t>(type));
    // Equal counts, with each row found in the catalogue below, mean that neither side has a type
    // the other lacks, as long as no type is listed twice.
    EXPECT_EQ(catalogued, std::size(kTypes));
    for (const TypeRow& row : kTypes) EXPECT_TRUE(ZVMessage::IsCatalogued(row.mType)) << int(row.mType);
}

TEST_F(MessageTableTest, EveryTypeExportsItsSizeAndImportsToTheSameBytes)
{
    for (const TypeRow& row : kTypes) {
        SCOPED_TRACE(testing::Message() << "type " << int(row.mType));
        NEMessageRef<ZVMessage> message = MakeFilled(row.mType, 0x5A);
        ASSERT_TRUE(message);
        EXPECT_STREQ(message->GetMessageLabel(), ZVMessage::GetLabelOfType(row.mType));

        const std::vector<unsigned char> bytes = ExportBytes(*message);
        // This stops the test on a mismatch, because the checks below index into the bytes.
        ASSERT_EQ(bytes.size(), row.mSize);
        EXPECT_EQ(message->ExportSize(), row.mSize);
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[1], row.mType);
        EXPECT_EQ(bytes[2], 3);
        EXPECT_EQ(bytes[3], 2);

        // Only the selection byte changes with the sequence number: first in
        // the payload, last in 115 and 183.
        message->SetSelectionSequence(0xA6);
        const std::vector<unsigned char> other = ExportBytes(*message);
        ASSERT_EQ(other.size(), bytes.size());
        // Index 4 is the first byte behind the header. Types 115 and 183 keep the sequence byte at
        // the very end instead.
        const size_t expectedAt = row.mType == 115 || row.mType == 183 ? bytes.size() - 1 : 4;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i == expectedAt) {
                EXPECT_EQ(bytes[i], 0x5A);
                EXPECT_EQ(other[i], 0xA6);
            } else {
                EXPECT_EQ(bytes[i], other[i]) << "byte " << i;
            }
        }

        // Uses the first export, made with 0x5A. The message itself holds 0xA6 by now.
        NEMessageRef<ZVMessage> imported = Import(bytes);
        ASSERT_TRUE(imported);
        EXPECT_EQ(imported->GetType(), row.mType);
        EXPECT_EQ(imported->GetForSpecificSlot(), 3);
        EXPECT_EQ(imported->GetOriginatingSlot(), 2);
        EXPECT_EQ(imported->GetSelectionSequence(), 0x5A);
        EXPECT_FALSE(imported->GetAvailableWhenOut());
        // The dump is compared with a freshly filled message because the original's sequence
        // number has changed. This relies on the fill giving the same values each time.
        EXPECT_EQ(imported->Dump(), MakeFilled(row.mType, 0x5A)->Dump());
        EXPECT_EQ(ExportBytes(*imported), bytes);

        // The whole-message import must use up its input exactly: one byte too few and one byte
        // too many are both refused.
        std::vector<unsigned char> shorter(bytes.begin(), bytes.end() - 1);
        EXPECT_FALSE(Import(shorter));
        std::vector<unsigned char> longer = bytes;
        longer.push_back(0);
        EXPECT_FALSE(Import(longer));
    }
}

TEST_F(MessageTableTest, UncataloguedTypesBuildNothing)
{
    // The gaps inside the catalogue's range; the loop adds the numbers above it, up to the last
    // one the game registers.
    std::vector<uint8_t> types = {69, 105, 126, 127, 167, 179, 180};
    for (unsigned type = 193; type <= 253; ++type) types.push_back(static_cast<uint8_t>(type));
    for (uint8_t type : types) {
        EXPECT_FALSE(ZVMessage::IsCatalogued(type));
        EXPECT_EQ(ZVMessage::CreateGameMessage(type), nullptr);
        // 4 is a bare header, 5 the smallest catalogued size, and 9 and 30 leave room for fields,
        // so the refusal does not depend on the length.
        for (uint32_t size : {4u, 5u, 9u, 30u}) {
            std::vector<unsigned char> bytes(size, 0);
            bytes[1] = type;
            EXPECT_FALSE(Import(bytes)) << int(type);
            uint32_t consumed = 0;
            // Calls the game's builder directly, so the refusal is shown to be its own and not
            // only that of the import around it.
            EXPECT_EQ(ZVMessage::BuildZVMessage(bytes.data(), size, consumed), nullptr);
        }
    }
}

TEST_F(MessageTableTest, TheGameRegistersEveryIdFrom65To253AndNoEngineId)
{
    for (unsigned type = 0; type < 256; ++type) {
        // The range is wider than the catalogue: 193 to 253 also go to the game's builder, which
        // then builds nothing for them.
        const bool game = type >= 65 && type <= 253;
        EXPECT_EQ(NEMessage::sConstructors[type] == &ZVMessage::BuildZVMessage, game) << type;
    }
    // An engine message still goes to the engine's builder.
    EXPECT_EQ(NEMessage::sConstructors[knemtPhysicsTick], &NEMessage::BuildNEMessage);
}

TEST_F(MessageTableTest, TheSendersWhenOutFlagIsTheCataloguesAndTheImportClearsIt)
{
    EXPECT_TRUE(ZVMSelectUnit(5).GetAvailableWhenOut());
    EXPECT_TRUE(ZVMAttackUnits().GetAvailableWhenOut());
    EXPECT_FALSE(ZVMAttackUnit(5).GetAvailableWhenOut());
    EXPECT_FALSE(ZVMSavedGroupCreate(1).GetAvailableWhenOut());

    // This state belongs to the class, not to one message, so it has to be set back below or later
    // tests would run as if the local player had left.
    ZVMessage::SetLocalPlayerHasLeft(true);
    EXPECT_TRUE(ZVMSelectUnit(5).GetIsAvailableToSend());
    EXPECT_FALSE(ZVMPathTo(1, 2).GetIsAvailableToSend());
    ZVMessage::SetLocalPlayerHasLeft(false);
    EXPECT_TRUE(ZVMPathTo(1, 2).GetIsAvailableToSend());
}

TEST_F(MessageTableTest, OnlyTheListedTypesMayBeSentWhilePaused)
{
    const std::vector<uint8_t> paused = {68,  72,  73,  74,  75,  78,  79,  80,  91,  93,  94,
                                         100, 113, 118, 122, 125, 130, 132, 145, 150, 151, 152,
                                         153, 154, 155, 161, 162, 163, 170, 181, 185, 190};
    for (const TypeRow& row : kTypes) {
        // The message is left unfilled, since the permission is expected to follow from the type
        // alone.
        NEMessageRef<ZVMessage> message(ZVMessage::CreateGameMessage(row.mType));
        const bool listed = std::find(paused.begin(), paused.end(), row.mType) != paused.end();
        EXPECT_EQ(message->GetCanSendWhilePaused(), listed) << int(row.mType);
        EXPECT_TRUE(message->GetCountsTowardsPlayerInputThrottle());
    }
}

TEST_F(MessageTableTest, ALoadOrSaveAnswersOnlyItsOwnRequest)
{
    ZVMLoadOrSaveGame request;
    request.mRequestID = 7;
    request.SetSendToAllAndWaitMessageID(31);
    // Starts at 0, so the 31 checked below can only have come from the call.
    uint32_t waitID = 0;
    EXPECT_TRUE(request.GetSendToAllAndWaitMessageID(waitID));
    EXPECT_EQ(waitID, 31u);
    EXPECT_TRUE(request.IsResponse(ZVMLoadOrSaveGameResponse(7)));
    EXPECT_FALSE(request.IsResponse(ZVMLoadOrSaveGameResponse(8)));
    // The relation has one direction: a response does not take the request as its own answer,
    // although both carry the number 7.
    EXPECT_FALSE(ZVMLoadOrSaveGameResponse(7).IsResponse(request));
}

TEST_F(MessageTableTest, TheDumpNamesTheLabelAndEveryField)
{
    ZVMPathTo move(12.5f, -3.0f, 1, 0, 0.5f, 1, 0, 0, 1);
    move.SetSelectionSequence(9);
    const std::string dump = move.Dump();
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // beginning of the dump.
    EXPECT_EQ(dump.rfind("Path To: sequence=9 yaw=", 0), 0u) << dump;
    // A float is dumped as its value and its bits in hexadecimal. 12.5 is 1.5625 * 8, which is
    // stored as 41480000.
    EXPECT_NE(dump.find("x=12.5(41480000)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("keepMobile=1"), std::string::npos) << dump;
}

} // namespace
