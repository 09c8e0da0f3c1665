// A scenario's elements built from their readable tables.
#include <gtest/gtest.h>

#include <string>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "tools/datakit/DKScenarioTables.h"

namespace {

bool Build(const char* text, ZVScenarioManager& manager, std::string& error)
{
    const toml::table t = toml::parse(text);
    return DKBuildScenarioTables(t, "Test.toml", manager, error);
}

const char* const kSource = R"(
[[objective]]
mName = "Hold the ford"
mHelp = "Keep your town standing."

[[objective]]
mName = "Take the east"

[[area]]
mName = "Ford"
rectangle = [48.0, 50.0, 52.0, 46.0]

[[area]]
mName = "West bank"
mKind = 1
anchor = [40, 44]
mCombination = 3
mLinkedArea = "Ford"

[[object]]
mName = "East army"
mOwners = 8
mResolved = 0
mAreaTest = 1
mArea = "Ford"

[[condition]]
mName = "East at the ford"
mKind = 1
mObject = "East army"

[[condition]]
mName = "Ten minutes"
mKind = 7
mEarliestSecond = 600
mLatestSecond = 100000
mTestTime = 1

[[condition]]
mName = "Give once"
mKind = 5
mTrigger = "Give objectives"
mTestFired = 1

[[effect]]
mName = "Give both"
mFamily = 2
mPlayerKind = 9
mObjective = "Take the east"

[[effect]]
mName = "Complete"
mFamily = 2
mPlayerKind = 9
mObjectiveAction = 1
mObjective = "Hold the ford"

[[trigger]]
mName = "Give objectives"
effects = ["Give both"]

[[trigger]]
mName = "Held"
mHoldTime = 5
conditions = [{ condition = "East at the ford", negate = 1 }, { condition = "Ten minutes", operator = 1 }]
effects = [{ effect = "Complete", delay = 200 }]
)";

TEST(DKScenarioTables, TablesBuildTheElementsByNameAndStoreAsTheEditorWould)
{
    ZVScenarioManager manager;
    std::string error;
    ASSERT_TRUE(Build(kSource, manager, error)) << error;
    ASSERT_EQ(manager.mMediaStrings.mObjectives.size(), 2u);
    ASSERT_EQ(manager.mAreas.size(), 4u);
    EXPECT_EQ(manager.mAreas[3]->mLinkedArea, 2u);
    EXPECT_FLOAT_EQ(manager.mAreas[2]->mBottom, 46.0f);
    EXPECT_EQ(manager.mAreas[3]->mAnchorX, 40);
    ASSERT_EQ(manager.mObjects.size(), 2u);
    EXPECT_EQ(manager.mObjects[1]->mArea, 2u);
    // The object's own condition comes first after the built-ins.
    const uint32_t east = manager.GetConditionIndex(manager.GetConditionBySerial(manager.mConditions.back()->mSerialNumber));
    EXPECT_GT(east, 2u);
    ASSERT_EQ(manager.mTriggers.size(), 2u);
    const ZVSMTrigger& held = *manager.mTriggers[1];
    EXPECT_EQ(held.mHoldTime, 5u);
    ASSERT_EQ(held.GetConditionCount(), 2u);
    EXPECT_EQ(manager.GetCondition(held.GetConditionWrapper(0)->mCondition)->mName, UWideString("East at the ford"));
    EXPECT_EQ(held.GetConditionWrapper(0)->mNot, 1u);
    EXPECT_EQ(held.GetEffectWrapper(0)->mDelay, 200u);
    EXPECT_EQ(manager.GetEffect(held.GetEffectWrapper(0)->mEffect)->mName, UWideString("Complete"));
    EXPECT_EQ(manager.GetEffect(held.GetEffectWrapper(0)->mEffect)->mObjective, 2u) << "objective 0 is named as 2";
    const ZVSMCondition* once = nullptr;
    for (const auto& c : manager.mConditions)
        if (c->mName == UWideString("Give once")) once = c.get();
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(once->mTrigger, 0u) << "a trigger named before its row";
    EXPECT_TRUE(manager.CheckReferences());
    EXPECT_NE(manager.mTriggers[0]->mSerialNumber, manager.mTriggers[1]->mSerialNumber);

    // The chunk the kit builds saves and loads byte for byte.
    FSMemoryFile first;
    ASSERT_EQ(manager.Save(2, 47, first), 0);
    first.SetPosition(0, 0, false);
    ZVScenarioManager back;
    ASSERT_EQ(back.Load(2, 47, first), 0);
    ASSERT_EQ(back.RepairPointers(2, 47), 0);
    FSMemoryFile second;
    ASSERT_EQ(back.Save(2, 47, second), 0);
    uint32_t a = 0, b = 0;
    first.GetLength(a);
    second.GetLength(b);
    ASSERT_EQ(a, b);
    EXPECT_EQ(std::string(first.GetData(), a), std::string(second.GetData(), b));
}

TEST(DKScenarioTables, ABadNameFieldOrValueFailsWithItsLineAndRow)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[[area]]\nmName = \"A\"\n[[area]]\nmNope = 3\n", "Test.toml:4: [[area]] row 2: no field \"mNope\""},
        {"[[object]]\nmArea = \"Nowhere\"\n", "Test.toml:2: [[object]] row 1: no element is called \"Nowhere\""},
        {"[[effect]]\nmFamily = -1\n", "Test.toml:2: [[effect]] row 1: a whole number from 0 to 4294967295"},
        {"[[area]]\nmKind = 7\n", "Test.toml:1: [[area]] row 1: mKind is 0 (rectangle), 1 (region) or 2 (town)"},
        {"[[area]]\nrectangle = [1.0, 2.0]\n", "Test.toml:2: [[area]] row 1: 4 numbers"},
        {"[[trigger]]\neffects = [{ effect = 1, wait = 3 }]\n", "Test.toml:2: [[trigger]] row 1: no option \"wait\""},
        {"[[trigger]]\nconditions = [\"Missing\"]\n", "Test.toml:2: [[trigger]] row 1: no element is called \"Missing\""},
        {"[[condition]]\nmName = 5\n", "Test.toml:2: [[condition]] row 1: a text"},
        {"[[effect]]\nmFloatValue = nan\n", "Test.toml:2: [[effect]] row 1: a finite number"},
        {"area = 3\n", "Test.toml:1: [[area]] row 0: a list of [[area]] tables"},
    };
    for (const Case& c : cases) {
        ZVScenarioManager manager;
        std::string error;
        EXPECT_FALSE(Build(c.text, manager, error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
    }
}

} // namespace
