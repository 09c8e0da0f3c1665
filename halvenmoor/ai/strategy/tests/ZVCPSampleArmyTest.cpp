// The sample unit table as a computer player's intelligence reads it: which
// classes it counts as another player's army. The strength it sizes attack
// and defence groups by is its soldiers' weight times that count plus its
// citizens' weight times theirs, so a class left out of the army makes
// every army look like bare citizens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/ai/strategy/ZVCPIntelligence.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "tools/datakit/DKKit.h"

namespace {

constexpr uint32_t kNameOffset = 0, kNameLength = 104, kInUseOffset = 232, kKindOffset = 292;
constexpr uint32_t kCategoryOffset = 848, kFightingOffset = 962;

class SampleArmy : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* source = std::getenv("CORVANE_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        DKFiles files;
        std::string error;
        ASSERT_TRUE(DKBuildFiles(std::string(source) + "/data", files, error)) << error;
        const std::vector<uint8_t>& bytes = files.at("db\\dbobjects.dat");
        char* block = FSMemoryFile::AllocateBlock(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        FSMemoryFile file(block, bytes.size(), 64, true);
        ASSERT_EQ(ZVGetTable(2)->Load(file), 0);
        const ZVDatabaseTable* table = ZVGetTable(2);
        for (size_t i = 0; i < table->GetCount(); ++i) {
            const ZVTableEntry record = table->Get(i);
            if (!record || record->GetByte(kInUseOffset) == 0) continue;
            mRows[record->GetText(kNameOffset, kNameLength)] = {record->GetInt(kKindOffset),
                                                                record->GetInt(kCategoryOffset),
                                                                record->GetByte(kFightingOffset) != 0};
        }
    }
    void TearDown() override { ZVClearAllTables(); }
    struct Row {
        int32_t kind = 0, category = 0;
        bool fighting = false;
    };
    std::map<std::string, Row> mRows; // by the class's internal name
};

} // namespace

TEST_F(SampleArmy, SoldiersAndWarshipsCountAsAnArmyAndNothingElseDoes)
{
    const std::map<std::string, bool> cases = {
        {"Spearman", true},      {"Archer", true},       {"Horseman", true},   {"Catapult", true},
        {"War Galley", true},    {"Scout", false},       {"Villager", false},  {"Fishing Boat", false},
        {"Transport Ship", false}, {"Town Centre", false}, {"Watch Tower", false}, {"Barracks", false},
        {"Stone Wall", false},   {"Wild Boar", false},   {"Wolf", false},
    };
    for (const auto& [name, army] : cases) {
        const auto row = mRows.find(name);
        ASSERT_NE(row, mRows.end()) << name;
        EXPECT_EQ(ZVCPIntelligencePlayerFile::IsMilitaryCategory(row->second.category), army) << name;
    }
    // Every class that a computer player takes into its groups to fight,
    // the wild animals aside, is one of the army's.
    size_t fighters = 0;
    for (const auto& [name, row] : mRows) {
        if (!row.fighting || name == "Wild Boar" || name == "Wolf") continue;
        ++fighters;
        EXPECT_TRUE(ZVCPIntelligencePlayerFile::IsMilitaryCategory(row.category)) << name;
    }
    EXPECT_GE(fighters, 5u);
}
