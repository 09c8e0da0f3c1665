// The layout of a recorded game.

#include <gtest/gtest.h>

#include <vector>

#include "corvane/network/NEMessage.h"
#include "halvenmoor/comms/ZVRecordedGame.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Recording(const char* version, const Bytes& saved, const Bytes& slots, const Bytes& stream)
{
    Bytes file = ZVRecordedGame::EncodeStart(version, saved);
    file.insert(file.end(), slots.begin(), slots.end());
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

TEST(RecordedGameTest, TheBlocksComeBackWhereTheHostWroteThem)
{
    const Bytes saved = {1, 2, 3, 4, 5};
    const Bytes file = Recording("v1.0.0042", saved, {254, 1, 255}, {9, 9});
    // H = 8 + T + S, T the version's wire form (4 + 9 + 2).
    EXPECT_EQ(NEGetU32(file.data()), 8u + 15u + 5u);
    EXPECT_EQ(NEGetU32(file.data() + 4), 15u);
    ZVRecordedGame::Contents contents;
    ASSERT_EQ(ZVRecordedGame::Decode(file.data(), static_cast<uint32_t>(file.size()), 3, contents), 0);
    EXPECT_EQ(contents.mVersion, "v1.0.0042");
    EXPECT_EQ(Bytes(file.begin() + contents.mSavedGameOffset,
                    file.begin() + contents.mSavedGameOffset + contents.mSavedGameSize),
              saved);
    EXPECT_EQ(contents.mSlots, (std::vector<uint8_t>{254, 1, 255}));
    EXPECT_EQ(contents.mStreamOffset, file.size() - 2);
}

TEST(RecordedGameTest, ABrokenLayoutIsRefused)
{
    const Bytes good = Recording("v1", {7, 7}, {254, 2}, {});
    auto withU32 = [&](size_t at, uint32_t value) {
        Bytes bytes = good;
        NEPutU32(bytes.data() + at, value);
        return bytes;
    };
    const struct {
        const char* mName;
        Bytes mBytes;
        uint32_t mPlayers;
    } cases[] = {
        {"shorter than the two offsets", Bytes(good.begin(), good.begin() + 7), 2},
        {"a version block past the end", withU32(4, 0xFFFFFFF0u), 2},
        {"a version block longer than its text", withU32(4, 11), 2},
        {"a slot block inside the version", withU32(0, 9), 2},
        {"a slot block past the end", withU32(0, static_cast<uint32_t>(good.size()) + 1), 2},
        {"more players than slot bytes", good, 3},
        {"a version count past its block", withU32(8, 40), 2},
    };
    for (const auto& c : cases) {
        ZVRecordedGame::Contents contents;
        EXPECT_EQ(ZVRecordedGame::Decode(c.mBytes.data(), static_cast<uint32_t>(c.mBytes.size()), c.mPlayers, contents),
                  kneMalformed)
            << c.mName;
    }
    ZVRecordedGame::Contents contents;
    EXPECT_EQ(ZVRecordedGame::Decode(good.data(), static_cast<uint32_t>(good.size()), 2, contents), 0);
    EXPECT_EQ(contents.mSavedGameSize, 2u);
}

} // namespace
