/*
 * Checks how the terrain effect manager saves and loads its unit ids, and how long its entries
 * live. The file cases feed hand-built bytes through an in-memory file and compare the loaded ids,
 * or the bytes saved again, with the input. The lifetime case replaces the two static effect hooks
 * with lambdas over local containers, so effects can end without a renderer behind them.
 */
#include "halvenmoor/render/ZVTerrainEffectManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"

#include <set>

namespace {

std::string Bytes(FSMemoryFile& file)
{
    uint32_t length = 0;
    file.GetLength(length);
    return std::string(file.GetData(), length);
}

FSMemoryFile* Over(const std::string& bytes)
{
    // The block has one byte more than the data, so an empty string still asks for a block of size
    // 1; the file is told the real length. The caller owns the returned file.
    char* block = FSMemoryFile::AllocateBlock(bytes.size() + 1);
    std::memcpy(block, bytes.data(), bytes.size());
    return new FSMemoryFile(block, bytes.size(), 1000, true);
}

std::string U32s(std::initializer_list<uint32_t> values)
{
    std::string out;
    // The lowest byte goes first whatever the machine's own order: 11 becomes 0B 00 00 00.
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
    // This world has no units, so 99 matches nothing; the id is dropped all the same and the call
    // still returns 0.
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
    // The first word is the count: 0xFFFFFFFF with one id behind it, 3 with two ids behind it,
    // then two bytes that are too short for a count at all. A count of 0 with nothing behind it is
    // valid.
    for (const Case& c : {Case{U32s({0xFFFFFFFFu, 1}), 9}, Case{U32s({3, 1, 2}), 9}, Case{std::string("\x01\x00", 2), 18},
                          Case{U32s({0}), 0}}) {
        ZVTerrainEffectManager manager;
        std::unique_ptr<FSMemoryFile> in(Over(c.bytes));
        EXPECT_EQ(manager.Load(*in) != 0, c.expected != 0);
        EXPECT_TRUE(manager.GetLoadedIDs().empty());
        EXPECT_TRUE(manager.GetEntries().empty());
    }
}

TEST(TerrainEffectManagerTest, EntriesLiveWhileTheirUnitAndEffectDo)
{
    std::set<int32_t> instances = {5, 6};
    std::vector<int32_t> removed;
    ZVTerrainEffectManager::sFindEffectInstance = [&](int32_t id) { return instances.count(id) != 0; };
    ZVTerrainEffectManager::sRemoveEffectInstance = [&](int32_t id) {
        instances.erase(id);
        removed.push_back(id);
    };
    ZVUnit* living = ZVUnit::Create();
    ZVUnit* dying = ZVUnit::Create();
    // The test holds one reference of its own on each.
    living->Reference();
    dying->Reference();
    // Taken before the entries are added, so the comparison at the end shows that adding and
    // dropping entries balance out.
    const unsigned long held = living->GetReferenceCount();
    living->mHitPoints = 10;
    dying->mHitPoints = 10;
    {
        ZVTerrainEffectManager manager;
        manager.AddEntry(living, 5);
        manager.AddEntry(dying, 6);
        manager.Update(100);
        ASSERT_EQ(manager.GetEntries().size(), 2u);
        EXPECT_FLOAT_EQ(manager.GetEntries()[0].mAngle, 0.05f);
        // Hit points decide here, not lifetime: the test's own reference still keeps the unit
        // object alive.
        dying->mHitPoints = 0;
        manager.Update(100);
        EXPECT_EQ(manager.GetEntries().size(), 1u);
        EXPECT_EQ(removed, (std::vector<int32_t>{6})) << "a dead unit's effect goes with it";
        // This time the effect ends by itself, so the manager drops the entry without calling the
        // remove hook; the list of removed ids stays at one.
        instances.erase(5);
        manager.Update(100);
        EXPECT_TRUE(manager.GetEntries().empty()) << "an entry whose effect ended is dropped";
        EXPECT_EQ(removed.size(), 1u);
        // No update follows, so it does not matter that 7 is not a known instance: the entry is
        // still held when the manager goes out of scope.
        manager.AddEntry(living, 7);
    }
    EXPECT_EQ(living->GetReferenceCount(), held) << "the destructor released the last entry";
    living->ReleaseReference();
    dying->ReleaseReference();
    // The hooks are static and capture this test's locals by reference; left set, they would reach
    // into a finished stack frame when next called.
    ZVTerrainEffectManager::sFindEffectInstance = nullptr;
    ZVTerrainEffectManager::sRemoveEffectInstance = nullptr;
}

} // namespace
