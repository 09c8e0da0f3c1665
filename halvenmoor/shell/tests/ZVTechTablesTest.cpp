/*
 * Checks the technology tree's way from encoded bytes through the parser into the loaded tables,
 * and the refusal of damaged tree, event and effect data. Trees are built as fourteen epochs and
 * encoded in memory, then parsed directly or written to a scratch folder and loaded from there.
 * The parser keeps nodes as they are stored, while unwanted ones are dropped by the time the
 * global gTechTables is asked, so the two stages are checked apart. Damage is done either to a
 * record before encoding or to the encoded bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

ZVTechRecord Technology(int32_t id, int32_t researchEvent)
{
    ZVTechRecord record;
    record.SetInt(104, id);
    record.SetInt(116, researchEvent);
    record.SetInt(148, 20);
    record.SetInt(200, -1); // no key name
    return record;
}

TEST(TechTables, TheTreeRoundTripsAndKeepsTheFirstOfAnId)
{
    std::vector<ZVTechEpoch> epochs(14);
    epochs[3].mRecord.SetInt(108, 3);
    // All four nodes survive the parser. After loading, only 40 and 41 are left, and the research
    // event tells the two 40s apart: 7 belongs to the first, 9 to the second.
    epochs[3].mNodes = {Technology(40, 7), Technology(12, 8), Technology(40, 9), Technology(41, 10)};
    epochs[3].mNodes[0].mOfferings = {5, 6};
    // This replaces the -1 set by the helper, so node 40 gets a key name while node 41 keeps an
    // empty one.
    epochs[3].mNodes[0].SetInt(200, 0);
    const std::vector<uint8_t> bytes = ZVEncodeTechTree(epochs);
    std::vector<ZVTechEpoch> back;
    std::string error;
    ASSERT_EQ(ZVParseTechTree(bytes, back, error, "tree"), 0) << error;
    ASSERT_EQ(back.size(), 14u);
    EXPECT_EQ(back[3].mNodes.size(), 4u);
    EXPECT_EQ(back[3].mRecord.GetInt(108), 3);

    ScratchFolder folder;
    FSFileSpec file(folder.Put("db/dbtechtree.dat", bytes).c_str());
    ASSERT_EQ(gTechTables.LoadTechTree(file), 0);
    const auto nodes = ZVGetEpochNodes(3);
    ASSERT_EQ(nodes.size(), 2u); // 12 dropped, the second 40 dropped
    EXPECT_EQ(nodes.at(40).mResearchEvent, 7u);
    EXPECT_EQ(nodes.at(40).mOfferings, (std::vector<uint32_t>{5, 6}));
    EXPECT_EQ(nodes.at(40).mKeyName, "Tech_40");
    EXPECT_EQ(nodes.at(41).mKeyName, "");
    EXPECT_EQ(nodes.at(41).mPrerequisiteMask, 4u + 8u + 16u);
    gTechTables.Clear();
}

// The cost factors of a technology's second to fifth offering classes are
// read as floats: one that is not finite or lies outside nothing to sixteen
// times refuses the file, with its name, where it is read; the bytes of a
// class the technology does not offer are not factors and stay unread.
TEST(TechTables, ClassCostFactorsOutsideTheirRangeRefuseTheTree)
{
    struct Case {
        const char* name;
        size_t offering;  // the class whose factor is set (1 to 4)
        float factor;
        bool read;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"a half", 1, 0.5f, true},
        {"sixteen times", 4, 16.0f, true},
        {"nothing", 2, 0.0f, true},
        {"not a number", 1, nan, false},
        {"infinity", 3, inf, false},
        {"1e30", 2, 1e30f, false},
        {"just over sixteen", 4, 16.5f, false},
        {"below nothing", 1, -1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The epoch's own record carries the same factors as its nodes, so each case is run once
        // on either kind.
        for (const bool epochRecord : {false, true}) {
            std::vector<ZVTechEpoch> epochs(14);
            epochs[2].mNodes = {Technology(20, 1)};
            ZVTechRecord& record = epochRecord ? epochs[2].mRecord : epochs[2].mNodes[0];
            record.mOfferings = {5, 6, 7, 8, 9};
            uint32_t bits;
            // The record is written through SetInt, so the float's bits are copied unchanged.
            // Converting the value would turn 0.5 into 0 and could not carry NaN or infinity.
            std::memcpy(&bits, &c.factor, 4);
            // The first class has no factor, so class 1 is at 244 and class 4 at 244 + 4 * 3 =
            // 256.
            record.SetInt(244 + 4 * (c.offering - 1), int32_t(bits));
            std::vector<ZVTechEpoch> out;
            std::string error;
            const long result = ZVParseTechTree(ZVEncodeTechTree(epochs), out, error, "db\\dbtechtree.dat");
            if (c.read) {
                EXPECT_EQ(result, 0) << error;
                continue;
            }
            EXPECT_EQ(result, kzvTableDamaged);
            EXPECT_NE(error.find("db\\dbtechtree.dat"), std::string::npos) << error;
            EXPECT_NE(error.find("class cost factor"), std::string::npos) << error;
            EXPECT_TRUE(out.empty());
            // With one class fewer the damaged bytes are no factor.
            record.mOfferings.resize(c.offering);
            EXPECT_EQ(ZVParseTechTree(ZVEncodeTechTree(epochs), out, error, "db\\dbtechtree.dat"), 0) << error;
        }
    }
}

TEST(TechTables, DamagedTechnologyFilesAreRefused)
{
    std::vector<ZVTechEpoch> epochs(14);
    epochs[0].mNodes = {Technology(20, 1)};
    const std::vector<uint8_t> good = ZVEncodeTechTree(epochs);
    std::string error;
    std::vector<ZVTechEpoch> out;
    {
        auto b = good;
        b[0] = 0xFF, b[1] = 0xFF; // a node count the file cannot hold
        EXPECT_EQ(ZVParseTechTree(b, out, error, "db\\dbtechtree.dat"), kzvTableDamaged);
        EXPECT_NE(error.find("db\\dbtechtree.dat"), std::string::npos);
    }
    {
        auto b = good;
        b.resize(b.size() - 2);
        EXPECT_NE(ZVParseTechTree(b, out, error, "db\\dbtechtree.dat"), 0);
    }
    {
        auto b = good;
        // The first four bytes are the node count and the epoch's record follows, so this is
        // offset 436 within that record. Setting the three low bytes turns a count of 0 into
        // 16777215.
        b[4 + 436] = 0xFF, b[4 + 437] = 0xFF, b[4 + 438] = 0xFF; // the epoch's offering count
        EXPECT_EQ(ZVParseTechTree(b, out, error, "db\\dbtechtree.dat"), kzvTableDamaged);
    }
    EXPECT_TRUE(out.empty());

    // Events: a list of effects that runs past the end; effects too short.
    std::vector<ZVEvent> events(1500);
    events[0].mEffects = {1, 2};
    auto eventBytes = ZVEncodeEvents(events);
    std::vector<ZVEvent> eventsOut;
    // The undamaged bytes must parse first, so that the later refusal can be put down to the four
    // bytes changed.
    ASSERT_EQ(ZVParseEvents(eventBytes, eventsOut, error, "db\\dbevents.dat"), 0);
    EXPECT_EQ(eventsOut[0].mEffects, (std::vector<uint32_t>{1, 2}));
    eventsOut.clear();
    // Lowest byte first, this makes the count 0x7FFFFFFF. At four bytes per effect the list's size
    // no longer fits in 32 bits, so the bounds check must not be fooled by a wrapped product.
    eventBytes[105] = 0xFF, eventBytes[106] = 0xFF, eventBytes[107] = 0xFF, eventBytes[108] = 0x7F;
    EXPECT_EQ(ZVParseEvents(eventBytes, eventsOut, error, "db\\dbevents.dat"), kzvTableDamaged);
    EXPECT_NE(error.find("db\\dbevents.dat"), std::string::npos);
    EXPECT_TRUE(eventsOut.empty());
    std::vector<ZVEffectRecord> effects;
    EXPECT_EQ(ZVParseEffects(std::vector<uint8_t>(175999), effects, error, "db\\dbeffects.dat"), 18);
    EXPECT_NE(error.find("db\\dbeffects.dat"), std::string::npos);
    EXPECT_TRUE(effects.empty());
}

} // namespace
