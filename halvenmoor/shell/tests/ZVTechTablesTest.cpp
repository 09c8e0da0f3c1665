#include <gtest/gtest.h>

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
    epochs[3].mNodes = {Technology(40, 7), Technology(12, 8), Technology(40, 9), Technology(41, 10)};
    epochs[3].mNodes[0].mOfferings = {5, 6};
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
        b[4 + 436] = 0xFF, b[4 + 437] = 0xFF, b[4 + 438] = 0xFF; // the epoch's offering count
        EXPECT_EQ(ZVParseTechTree(b, out, error, "db\\dbtechtree.dat"), kzvTableDamaged);
    }
    EXPECT_TRUE(out.empty());

    // Events: a list of effects that runs past the end; effects too short.
    std::vector<ZVEvent> events(1500);
    events[0].mEffects = {1, 2};
    auto eventBytes = ZVEncodeEvents(events);
    std::vector<ZVEvent> eventsOut;
    ASSERT_EQ(ZVParseEvents(eventBytes, eventsOut, error, "db\\dbevents.dat"), 0);
    EXPECT_EQ(eventsOut[0].mEffects, (std::vector<uint32_t>{1, 2}));
    eventsOut.clear();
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
