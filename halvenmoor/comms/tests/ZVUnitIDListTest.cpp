// The packed unit-id lists of the selection-list messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/tests/ZVTestMessages.h"

namespace {

uint32_t Middle(uint32_t id) { return (id >> 8) & 0xFFFF; }

std::vector<uint32_t> RoundTrip(const std::vector<uint32_t>& ids, uint8_t owner, uint8_t& outLength)
{
    uint8_t list[256];
    outLength = ZVMSelectUnits::EncodeUnitIDs(ids, owner, list);
    std::vector<uint32_t> decoded;
    EXPECT_TRUE(ZVMSelectUnits::DecodeUnitIDs(list, outLength, decoded));
    return decoded;
}

TEST(UnitIDListTest, RandomMultisetsComeBackGroupedByTheirMiddleBits)
{
    std::mt19937 random(20261219);
    for (int round = 0; round < 500; ++round) {
        const uint8_t owner = static_cast<uint8_t>(random() % 16);
        const size_t count = random() % 64;
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < count; ++i) {
            // Middle bits 0, small, large; repeats on purpose.
            const uint32_t kind = random() % 3;
            const uint32_t middle = kind == 0 ? 0 : kind == 1 ? 1 + random() % 4 : 256 + random() % 3 * 1000;
            const uint32_t id = (static_cast<uint32_t>(owner) << 24) | (middle << 8) | (random() % 4);
            ids.push_back(id);
        }
        std::vector<uint32_t> expected = ids;
        std::stable_sort(expected.begin(), expected.end(), [](uint32_t a, uint32_t b) { return Middle(a) < Middle(b); });
        uint8_t length = 0;
        EXPECT_EQ(RoundTrip(ids, owner, length), expected) << "round " << round;
        EXPECT_LE(length, kzvMaxUnitListBytes);
    }
}

TEST(UnitIDListTest, SixtyFourUnitsSendTheFirstSixtyThree)
{
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 64; ++i) ids.push_back(0x05000000u | ((i % 2) << 8) | i);
    uint8_t length = 0;
    const std::vector<uint32_t> decoded = RoundTrip(ids, 5, length);
    ASSERT_EQ(decoded.size(), 63u);
    // The 32 of middle 0 first, then 31 of middle 1: the last of those is cut.
    EXPECT_EQ(std::count_if(decoded.begin(), decoded.end(), [](uint32_t id) { return Middle(id) == 0; }), 32);
    EXPECT_EQ(decoded.back(), 0x0500013Du);
}

TEST(UnitIDListTest, TheWorstCaseListOfSixtyThreeGroupsFits)
{
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 70; ++i) ids.push_back(0x02000000u | ((300 + i) << 8));
    uint8_t list[256];
    const uint8_t length = ZVMSelectUnits::EncodeUnitIDs(ids, 2, list);
    EXPECT_EQ(length, 253);
    ZVMSelectUnits message(ids, 2, 0);
    NEMessageRef<ZVMessage> again = Import(ExportBytes(message));
    ASSERT_TRUE(again);
    EXPECT_EQ(static_cast<ZVMSelectUnits&>(*again).GetUnitIDs().size(), 63u);
}

TEST(UnitIDListTest, AnEmptyListIsTwoBytesAndSelectsNothing)
{
    uint8_t list[256];
    ASSERT_EQ(ZVMSelectUnits::EncodeUnitIDs({}, 7, list), 2);
    EXPECT_EQ(list[0], 7);
    EXPECT_EQ(list[1], 255);
    ZVMSelectUnits message(std::vector<uint32_t>{}, 7, 0);
    EXPECT_EQ(message.ExportSize(), 10u);
    EXPECT_TRUE(message.GetUnitIDs().empty());
}

TEST(UnitIDListTest, OtherPlayersIdsAreLeftOut)
{
    uint8_t length = 0;
    EXPECT_EQ(RoundTrip({0x03000001u, 0x04000002u, 0x03000103u}, 3, length),
              (std::vector<uint32_t>{0x03000001u, 0x03000103u}));
}

TEST(UnitIDListTest, AHostileListIsRefusedWithoutReadingPastIt)
{
    struct Case {
        std::vector<uint8_t> mList;
        bool mAccepted;
    };
    const Case cases[] = {
        {{3}, true},
        {{3, 255}, true},
        {{3, 192}, true},              // a count-0 header of the fourth kind
        {{3, 2, 10, 11}, true},
        {{3, 3, 10, 11}, false},       // three ids, two bytes
        {{3, 64 + 1}, false},          // the middle byte is missing
        {{3, 128 + 1, 4}, false},      // the second middle byte is missing
        {{3, 128 + 1, 4, 5}, false},   // the id is missing
    };
    for (const Case& c : cases) {
        // The list sits at the end of a buffer of exactly its size, so a read
        // past it would be seen by the address checks.
        std::vector<uint8_t> list = c.mList;
        std::vector<uint32_t> decoded;
        EXPECT_EQ(ZVMSelectUnits::DecodeUnitIDs(list.data(), static_cast<uint32_t>(list.size()), decoded), c.mAccepted)
            << list.size();
    }
}

} // namespace
