#include "halvenmoor/render/ZVTerrainEffectManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

std::string Bytes(FSMemoryFile& file)
{
    uint32_t length = 0;
    file.GetLength(length);
    return std::string(file.GetData(), length);
}

FSMemoryFile* Over(const std::string& bytes)
{
    char* block = FSMemoryFile::AllocateBlock(bytes.size() + 1);
    std::memcpy(block, bytes.data(), bytes.size());
    return new FSMemoryFile(block, bytes.size(), 1000, true);
}

std::string U32s(std::initializer_list<uint32_t> values)
{
    std::string out;
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
    return out;
}

TEST(TerrainEffectManagerTest, AnEmptyManagerSavesOneZero)
{
    ZVTerrainEffectManager manager;
    FSMemoryFile out;
    ASSERT_EQ(manager.Save(out), 0);
    EXPECT_EQ(Bytes(out), U32s({0}));
}

TEST(TerrainEffectManagerTest, LoadedIDsAreKeptApartAndDroppedByResolving)
{
    ZVTerrainEffectManager manager;
    std::unique_ptr<FSMemoryFile> in(Over(U32s({3, 11, 12, 13})));
    ASSERT_EQ(manager.Load(*in), 0);
    EXPECT_TRUE(manager.GetEntries().empty()) << "no id is ever taken for a unit";
    EXPECT_EQ(manager.GetLoadedIDs(), (std::vector<uint32_t>{11, 12, 13}));
    FSMemoryFile out;
    ASSERT_EQ(manager.Save(out), 0);
    EXPECT_EQ(Bytes(out), U32s({3, 11, 12, 13}));

    // A second load over the first, then the units are looked for.
    std::unique_ptr<FSMemoryFile> again(Over(U32s({1, 99})));
    ASSERT_EQ(manager.Load(*again), 0);
    EXPECT_EQ(manager.GetLoadedIDs(), (std::vector<uint32_t>{99}));
    ZVWorld world;
    EXPECT_EQ(manager.ResolveUnits(world), 0);
    EXPECT_TRUE(manager.GetEntries().empty());
    EXPECT_TRUE(manager.GetLoadedIDs().empty());
}

TEST(TerrainEffectManagerTest, ACountTheFileCannotHoldIsRefused)
{
    struct Case {
        std::string bytes;
        long expected;
    };
    for (const Case& c : {Case{U32s({0xFFFFFFFFu, 1}), 9}, Case{U32s({3, 1, 2}), 9}, Case{std::string("\x01\x00", 2), 18},
                          Case{U32s({0}), 0}}) {
        ZVTerrainEffectManager manager;
        std::unique_ptr<FSMemoryFile> in(Over(c.bytes));
        EXPECT_EQ(manager.Load(*in) != 0, c.expected != 0);
        EXPECT_TRUE(manager.GetLoadedIDs().empty());
        EXPECT_TRUE(manager.GetEntries().empty());
    }
}

} // namespace
