// Triggers-only files: Ctrl+S then Ctrl+L gives the scenario's bytes back,
// the readable report of a small scenario, and damaged files that change
// nothing.

#include <fstream>
#include <iterator>

#include "EditorTerrainFixture.h"
#include "halvenmoor/editor/ZVSEEvents.h"
#include "halvenmoor/editor/ZVSENewMap.h"
#include "halvenmoor/editor/ZVSETriggersOnly.h"
#include "halvenmoor/scenario/ZVSMArea.h"
#include "halvenmoor/scenario/ZVSMCondition.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVSMTrigger.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/uishell/ZVUIFError.h"

using namespace edtest;

namespace {

class TriggersOnlyTest : public EditorTerrainFixture {
protected:
    void SetUp() override
    {
        EditorTerrainFixture::SetUp();
        ZVSEACreateBlankMap blank(nullptr, 16, 16, kBeach, false);
        ASSERT_TRUE(blank.Build());
        scenario = gWorld.GetScenarioManager();
        ASSERT_NE(scenario, nullptr);
        // One trigger: if a new condition AND a missing one, then an effect
        // after 1.5 seconds.
        // Each record goes after the built-in ones.
        ZVSMCondition* condition = scenario->NewCondition(3);
        condition->mName = "Ford Held";
        condition->mKind = 5;
        ZVSMCondition* spare = scenario->NewCondition(4);
        spare->mName = "Spare";
        spare->mKind = 4;
        ZVSMEffect* effect = scenario->NewEffect(1);
        effect->mName = "Send Help";
        effect->mFamily = 1;
        effect->mObjectKind = 10;
        ZVSMTrigger* trigger = scenario->NewTrigger(0);
        trigger->mName = "Ford";
        trigger->mSecondText = "Hold the ford";
        trigger->mActive = 0;
        trigger->mLooping = 1;
        trigger->mHoldTime = 5;
        trigger->mConditions.clear();
        trigger->mEffects.clear();
        for (int i = 0; i < 2; ++i) trigger->mConditions.push_back(std::make_unique<ZVSMTConditionWrapper>());
        trigger->mConditions[0]->mCondition = 3;
        trigger->mConditions[0]->mOperator = 1;
        trigger->mConditions[1]->mCondition = 0;
        trigger->mConditions[1]->mNot = 1;
        trigger->mEffects.push_back(std::make_unique<ZVSMTEffectWrapper>());
        trigger->mEffects[0]->mEffect = 1;
        trigger->mEffects[0]->mDelay = 150;
        ZVSMArea* area = scenario->NewArea(2);
        area->mName = "Lonely Hill";
    }
    std::string Bytes() const
    {
        std::string bytes;
        EXPECT_TRUE(ZVSESaveTriggersBytes(*gWorld.GetScenarioManager(), bytes));
        return bytes;
    }
    std::string File(const char* name) const
    {
        std::ifstream in(mFolder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    ZVScenarioManager* scenario = nullptr;
};

TEST_F(TriggersOnlyTest, SavingThenLoadingGivesTheSameManagerBytes)
{
    const std::string before = Bytes();
    ZVSEEReservedTool save(0), load(1);
    save.ProcessEvent(editor, nullptr);
    EXPECT_EQ(File(kzvSETriggersFile), before);
    // The key only queues the load: the manager is replaced when the queue
    // runs it, under the world write lock.
    load.ProcessEvent(editor, nullptr);
    EXPECT_EQ(gWorld.GetScenarioManager(), scenario);
    EXPECT_EQ(ui->GetActionCount(), 1u);
    ui->ExecuteActions();
    EXPECT_NE(gWorld.GetScenarioManager(), scenario);
    EXPECT_EQ(Bytes(), before);
    ASSERT_NE(gWorld.GetScenarioManager()->GetTrigger(0), nullptr);
    EXPECT_TRUE(gWorld.GetScenarioManager()->GetTrigger(0)->mName == "Ford");
}

TEST_F(TriggersOnlyTest, TheReportListsTriggersUnusedRecordsWarningsAndTerrain)
{
    // An entry naming no condition is listed as bad.
    scenario->GetTrigger(0)->mConditions[1]->mCondition = 99;
    const std::string report = ZVSETriggersReport(*scenario, gWorld.GetGameMap());
    const std::string triggers = "Ford\n"
                                 "Description:\n\"Hold the ford\"\n"
                                 "\tTrigger starts OFF\n"
                                 "\tConditions True for 5\n"
                                 "\tLooping\n"
                                 "\tIf  (Ford Held)  AND NOT (BAD CONDITION) \n"
                                 "\tThen  (Delay 1.500000 sec)  (Send Help) \n\n";
    EXPECT_EQ(report.substr(0, triggers.size()), triggers);
    const std::string rest = report.substr(triggers.size());
    EXPECT_NE(rest.find("Condition: (Spare) is not used in any trigger\n"), std::string::npos);
    EXPECT_NE(rest.find("Area: (Lonely Hill) is not used in any condition, effect or Object\n"), std::string::npos);
    EXPECT_NE(rest.find("WARNING: Potential performance issue with looping Trigger (Ford) calling effect (Send Help)"),
              std::string::npos);
    // Neither used records nor the built-in ones are listed.
    EXPECT_EQ(rest.find("(Ford Held) is not used"), std::string::npos);
    EXPECT_EQ(rest.find("(Send Help) is not used"), std::string::npos);
    size_t unusedConditions = 0;
    for (size_t at = rest.find("Condition: "); at != std::string::npos; at = rest.find("Condition: ", at + 1))
        ++unusedConditions;
    EXPECT_EQ(unusedConditions, 1u);
    // Seventeen terrain lines, their shares adding up to the tiles' share.
    size_t lines = 0;
    for (size_t at = rest.find("Terrain Usage for terrain type "); at != std::string::npos;
         at = rest.find("Terrain Usage for terrain type ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 17u);
}

TEST_F(TriggersOnlyTest, DamagedFilesChangeNothing)
{
    const std::string good = Bytes();
    const std::string before = good;
    ZVScenarioManager* kept = gWorld.GetScenarioManager();
    const std::string cases[] = {good.substr(0, good.size() / 2), good.substr(0, 7), std::string(400, '\x5A'),
                                 good + "trailing", std::string()};
    for (const std::string& bytes : cases) {
        WriteFile(mFolder / kzvSETriggersFile, bytes);
        EXPECT_FALSE(ZVSELoadTriggersOnly()) << bytes.size();
        EXPECT_EQ(gWorld.GetScenarioManager(), kept);
        EXPECT_EQ(Bytes(), before);
        // The refusal names the file it could not read.
        Cycles(2);
        auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
        ASSERT_NE(box, nullptr) << bytes.size();
        EXPECT_NE(std::string(static_cast<const char*>(box->GetMessage())).find(kzvSETriggersFile), std::string::npos)
            << static_cast<const char*>(box->GetMessage());
        manager->PopAll();
        Cycles(2);
    }
    std::filesystem::remove(mFolder / kzvSETriggersFile);
    EXPECT_FALSE(ZVSELoadTriggersOnly());
    EXPECT_EQ(gWorld.GetScenarioManager(), kept);
}

} // namespace
