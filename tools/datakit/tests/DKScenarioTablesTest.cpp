// A scenario's elements built from their readable tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "tools/datakit/DKScenarioTables.h"

namespace {

// Turns small TOML texts into scenario elements and checks what the builder left in the manager,
// or which error it gave. Most tests go through Build, which parses the text and hands the table
// on as "Test.toml", the name the expected messages begin with. Tests that need unit ids read the
// units first, then call DKBuildScenarioTables with one id for each unit row. Names in the tables
// end up as indices or ids, so the checks follow them back through the manager. The last test
// builds the sample campaign's scenarios from disk instead.
bool Build(const char* text, ZVScenarioManager& manager, std::string& error)
{
    const toml::table t = toml::parse(text);
    return DKBuildScenarioTables(t, "Test.toml", manager, error);
}

// The order of the rows matters to the checks below: "Give once" names a trigger whose row comes
// later, and "Held" is the second trigger, so it is found at index 1.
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
    // Two rows give four areas, because the manager already holds two of its own. "Ford", the
    // first row, is therefore index 2 and "West bank" index 3.
    ASSERT_EQ(manager.mAreas.size(), 4u);
    EXPECT_EQ(manager.mAreas[3]->mLinkedArea, 2u);
    // The fourth number of the rectangle [48, 50, 52, 46] is its bottom.
    EXPECT_FLOAT_EQ(manager.mAreas[2]->mBottom, 46.0f);
    EXPECT_EQ(manager.mAreas[3]->mAnchorX, 40);
    ASSERT_EQ(manager.mObjects.size(), 2u);
    // One object row gives two objects, so "East army" is index 1 after a built-in one. Its area
    // is stored as the manager's index, 2 for "Ford", not as the row's number.
    EXPECT_EQ(manager.mObjects[1]->mArea, 2u);
    // The object's own condition comes first after the built-ins.
    const uint32_t east = manager.GetConditionIndex(manager.GetConditionBySerial(manager.mConditions.back()->mSerialNumber));
    EXPECT_GT(east, 2u);
    // Triggers have no built-ins: two rows make exactly two, and a row's place is its index.
    ASSERT_EQ(manager.mTriggers.size(), 2u);
    const ZVSMTrigger& held = *manager.mTriggers[1];
    EXPECT_EQ(held.mHoldTime, 5u);
    ASSERT_EQ(held.GetConditionCount(), 2u);
    // A wrapper holds only the condition's index and its options, so the name has to be looked up
    // through the manager. The option written as negate arrives in mNot.
    EXPECT_EQ(manager.GetCondition(held.GetConditionWrapper(0)->mCondition)->mName, UWideString("East at the ford"));
    EXPECT_EQ(held.GetConditionWrapper(0)->mNot, 1u);
    EXPECT_EQ(held.GetEffectWrapper(0)->mDelay, 200u);
    EXPECT_EQ(manager.GetEffect(held.GetEffectWrapper(0)->mEffect)->mName, UWideString("Complete"));
    // "Hold the ford" is the first objective row, index 0 in mObjectives, yet the effect holds 2.
    // The field is not a plain index into that list.
    EXPECT_EQ(manager.GetEffect(held.GetEffectWrapper(0)->mEffect)->mObjective, 2u) << "objective 0 is named as 2";
    const ZVSMCondition* once = nullptr;
    // Searched by name, since built-in conditions and the object's own one shift the rows away
    // from their places in the source.
    for (const auto& c : manager.mConditions)
        if (c->mName == UWideString("Give once")) once = c.get();
    ASSERT_NE(once, nullptr);
    // The condition's row is above the trigger's, so the name can be resolved only once the
    // triggers are known. "Give objectives" is the first trigger, hence 0.
    EXPECT_EQ(once->mTrigger, 0u) << "a trigger named before its row";
    EXPECT_TRUE(manager.CheckReferences());
    EXPECT_NE(manager.mTriggers[0]->mSerialNumber, manager.mTriggers[1]->mSerialNumber);

    // The chunk the kit builds saves and loads byte for byte.
    FSMemoryFile first;
    ASSERT_EQ(manager.Save(2, 47, first), 0);
    // Saving leaves the position behind the written bytes; Load has to start from the beginning
    // again.
    first.SetPosition(0, 0, false);
    ZVScenarioManager back;
    ASSERT_EQ(back.Load(2, 47, first), 0);
    // Pointers are repaired after loading and before the second save, with the same two numbers
    // that Save and Load were given.
    ASSERT_EQ(back.RepairPointers(2, 47), 0);
    FSMemoryFile second;
    ASSERT_EQ(back.Save(2, 47, second), 0);
    uint32_t a = 0, b = 0;
    first.GetLength(a);
    second.GetLength(b);
    ASSERT_EQ(a, b);
    // Both strings are made with an explicit length, so a zero byte inside the chunk does not end
    // the comparison early.
    EXPECT_EQ(std::string(first.GetData(), a), std::string(second.GetData(), b));
}

TEST(DKScenarioTables, UnitsAreNamedByObjectsAndCameraPathsAndCameraUnitsAreListed)
{
    // The second camera has no name and is referred to by number. Such numbers count unit rows
    // from 1, so 3 means the third [[unit]], not the third camera.
    const char* const text = R"(
[[unit]]
name = "Scout"
class = 6
player = 1
position = [10.0, 12.0]

[[unit]]
name = "Eye one"
class = 359
position = [20.0, 20.0]

[[unit]]
class = 359
position = [30.0, 20.0]

[[object]]
mName = "The scout"
units = ["Scout", 3]

[[camera_path]]
mName = "Over the ford"
mDuration = 700
units = ["Eye one", 3]

[[effect]]
mName = "Fly"
mFamily = 2
mPlayerKind = 1
mFlag = 1
mValueA = "Over the ford"
)";
    ZVScenarioManager manager;
    std::string error;
    const toml::table t = toml::parse(text);
    // Units are read on their own first because their ids exist only once they are placed. The id
    // list given to the builder afterwards follows the order of these rows; here the test makes
    // the ids up.
    std::vector<DKScenarioUnit> units;
    ASSERT_TRUE(DKReadScenarioUnits(t, "Test.toml", units, error)) << error;
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].mName, "Scout");
    EXPECT_EQ(units[0].mPlayer, 1u);
    EXPECT_FLOAT_EQ(units[0].mY, 12.0f);
    EXPECT_EQ(units[2].mPlayer, 0u) << "nature when no player is named";
    // The world's ids of the placed units stand in the references.
    ASSERT_TRUE(DKBuildScenarioTables(t, "Test.toml", manager, error, {0x1000007u, 0x10u, 0x11u})) << error;
    // Only units of class 359 are listed as cameras, so the scout's 0x1000007 is left out while
    // the other two ids keep their order.
    EXPECT_EQ(manager.mGlobalCameras, (std::vector<uint32_t>{0x10u, 0x11u}));
    ASSERT_EQ(manager.mObjects.size(), 2u);
    std::vector<uint32_t> ids;
    manager.mObjects[1]->GetUnits(ids);
    // "Scout" gives the first id and the number 3 the third, in the order the object lists them.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0x1000007u, 0x11u}));
    ASSERT_EQ(manager.mCameraPaths.size(), 1u);
    const ZVSMCameraPath& path = *manager.mCameraPaths[0];
    EXPECT_EQ(path.mName, UWideString("Over the ford"));
    EXPECT_EQ(path.mDuration, 700u);
    EXPECT_EQ(path.mUnits, (std::vector<uint32_t>{0x10u, 0x11u}));
    // The path's own camera effect carries its name; the named View effect
    // plays it.
    size_t cameraEffects = 0;
    for (const auto& e : manager.mEffects)
        if (e->IsCameraEffect()) {
            // Both camera effects, the one made for the path and "Fly", point at path 0, the only
            // one. A path's name in mValueA is thus stored as its index.
            EXPECT_EQ(e->mValueA, 0u);
            if (e->mName != UWideString("Fly")) {
                // The made effect's name is the path's name with its duration in hundredths: 700
                // becomes <7.00>.
                EXPECT_EQ(e->mName, UWideString("Over the ford<7.00>"));
                ++cameraEffects;
            }
        }
    EXPECT_EQ(cameraEffects, 1u);
    EXPECT_TRUE(manager.CheckReferences());
}

// Cameras as the editor makes them: at its view's point and height, looking
// along its yaw and pitch, called "<CameraN>" unless named, and counted by
// the manager's number of the next camera.
TEST(DKScenarioTables, CamerasStandAtTheirViewAndAreCalledAsTheEditorCallsThem)
{
    // The rows mix three cameras with a scout, one of the cameras named, to show what the
    // numbering counts. The path then uses the generated names like written ones.
    const char* const text = R"(
[[unit]]
class = 359
position = [20.0, 21.0, 12.5]
yaw = 90.0
pitch = -30.0

[[unit]]
name = "Scout"
class = 6
position = [10.0, 12.0]

[[unit]]
name = "High eye"
class = 359
position = [30.0, 20.0]

[[unit]]
class = 359
position = [40.0, 20.0, 8.0]

[[camera_path]]
mName = "Round the hill"
units = ["<Camera0>", "High eye", "<Camera2>"]
)";
    const toml::table t = toml::parse(text);
    std::vector<DKScenarioUnit> units;
    std::string error;
    ASSERT_TRUE(DKReadScenarioUnits(t, "Test.toml", units, error)) << error;
    ASSERT_EQ(units.size(), 4u);
    EXPECT_EQ(units[0].mName, "<Camera0>");
    EXPECT_FLOAT_EQ(units[0].mHeight, 12.5f);
    // Angles are written in degrees and kept in radians: 90 becomes 1.5707964, and a pitch of -30
    // becomes -0.5235988.
    EXPECT_FLOAT_EQ(units[0].mYaw, 1.5707964f);
    EXPECT_FLOAT_EQ(units[0].mPitch, -0.5235988f);
    EXPECT_FLOAT_EQ(units[1].mHeight, 0.0f) << "a unit stands on the ground";
    EXPECT_EQ(units[2].mName, "High eye");
    EXPECT_FLOAT_EQ(units[2].mHeight, 0.0f);
    EXPECT_FLOAT_EQ(units[2].mYaw, 0.0f);
    // Numbers count cameras, not unit rows. The scout takes none and "High eye" uses up 1, so the
    // fourth row is <Camera2>.
    EXPECT_EQ(units[3].mName, "<Camera2>") << "the named camera is counted too";
    ZVScenarioManager manager;
    ASSERT_TRUE(DKBuildScenarioTables(t, "Test.toml", manager, error, {0x20u, 0x1000001u, 0x21u, 0x22u})) << error;
    EXPECT_EQ(manager.mGlobalCameras, (std::vector<uint32_t>{0x20u, 0x21u, 0x22u}));
    // Three cameras have used the numbers 0 to 2, so the next one would be 3.
    EXPECT_EQ(manager.mNextGlobalCameraNumber, 3u);
    ASSERT_EQ(manager.mCameraPaths.size(), 1u);
    EXPECT_EQ(manager.mCameraPaths[0]->mUnits, (std::vector<uint32_t>{0x20u, 0x21u, 0x22u}));
}

TEST(DKScenarioTables, AQuestionsAnswersFireTheEffectsTheyNameAlsoOfLaterRows)
{
    // The camera path brings an effect of its own, so an effect's row number need not be its
    // index. Both answers also name rows below the question, which cannot be resolved while the
    // question's row is being read.
    const char* text = R"(
[[unit]]
name = "Eye"
class = 359
position = [20.0, 20.0]

[[camera_path]]
mName = "Over the hills"
mDuration = 400
units = ["Eye"]

[[effect]]
mName = "Ask"
mFamily = 4
mMediaKind = 4
mText = "Greet the hill folk?"
answers = [{ text = "Greet them", effect = "Make peace" }, { text = "Keep apart", effect = "Keep apart" }]

[[effect]]
mName = "Make peace"
mFamily = 2
mPlayerKind = 3

[[effect]]
mName = "Keep apart"
mFamily = 3
)";
    ZVScenarioManager manager;
    std::string error;
    ASSERT_TRUE(Build(text, manager, error)) << error;
    const ZVSMEffect* ask = nullptr;
    for (const auto& e : manager.mEffects)
        if (e->mName == UWideString("Ask")) ask = e.get();
    ASSERT_NE(ask, nullptr);
    ASSERT_EQ(ask->mAnswers.size(), 2u);
    EXPECT_EQ(ask->mAnswers[0].mText, UWideString("Greet them"));
    // Each answer holds the index its effect has once every row is made.
    for (const auto& [answer, name] : {std::pair{0, "Make peace"}, {1, "Keep apart"}}) {
        const ZVSMEffect* fired = manager.GetEffect(ask->mAnswers[size_t(answer)].mEffect);
        ASSERT_NE(fired, nullptr);
        EXPECT_EQ(fired->mName, UWideString(name));
    }
    EXPECT_NE(ask->mSerialNumber, 0u) << "a question is asked by its serial number";

    const struct {
        const char* answers;
        const char* error;
    } bad[] = {
        {"answers = 3\n", "Test.toml:3: [[effect]] row 1: answers is a list"},
        {"answers = [\"Yes\"]\n", "Test.toml:3: [[effect]] row 1: an answer is a table { text = \"...\", effect = ... }"},
        {"answers = [{ text = \"Yes\" }]\n", "Test.toml:3: [[effect]] row 1: an answer has a text and names its effect"},
        {"answers = [{ effect = 0 }]\n", "Test.toml:3: [[effect]] row 1: an answer has a text and names its effect"},
        {"answers = [{ text = \"Yes\", effect = \"Nothing\" }]\n", "Test.toml:3: [[effect]] row 1: no element is called \"Nothing\""},
        {"answers = [{ text = \"Yes\", effect = 0, wait = 1 }]\n", "Test.toml:3: [[effect]] row 1: no option \"wait\""},
    };
    for (const auto& c : bad) {
        const std::string source = std::string("[[effect]]\nmName = \"Ask\"\n") + c.answers;
        // A new manager for each text keeps elements of a refused one out of the next.
        ZVScenarioManager other;
        EXPECT_FALSE(Build(source.c_str(), other, error)) << source;
        EXPECT_EQ(error, c.error) << source;
    }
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
        {"[[unit]]\nposition = [1.0, 2.0]\n", "Test.toml:1: [[unit]] row 1: a unit names its class"},
        {"[[unit]]\nclass = 4\n", "Test.toml:1: [[unit]] row 1: a unit has a position = [x, y]"},
        {"[[unit]]\nclass = 4\nplayer = 9\nposition = [1.0, 2.0]\n", "Test.toml:3: [[unit]] row 1: a whole number from 0 to 8"},
        {"[[unit]]\nclass = 4\nposition = [-1.0, 2.0]\n", "Test.toml:3: [[unit]] row 1: a position on the map"},
        {"[[unit]]\nclass = 4\nposition = [1.0, 2.0]\nfacing = 3\n", "Test.toml:4: [[unit]] row 1: no field \"facing\""},
        {"[[unit]]\nname = \"A\"\nclass = 4\nposition = [1.0, 2.0]\n[[unit]]\nname = \"A\"\nclass = 4\nposition = [1.0, 2.0]\n",
         "Test.toml:6: [[unit]] row 2: another unit is called \"A\""},
        {"[[camera_path]]\nunits = [\"Nobody\"]\n", "Test.toml:2: [[camera_path]] row 1: no element is called \"Nobody\""},
        {"[[unit]]\nclass = 4\nposition = [1.0, 2.0]\n[[object]]\nunits = [2]\n", "Test.toml:5: [[object]] row 1: a whole number from 1 to 1"},
        {"[[camera_path]]\nmLength = 3\n", "Test.toml:2: [[camera_path]] row 1: no field \"mLength\""},
        {"[[effect]]\nmFamily = 2\nmPlayerKind = 1\nmValueA = \"No path\"\n", "Test.toml:4: [[effect]] row 1: no element is called \"No path\""},
        // Only a camera has a view of its own, and it stands above the map.
        {"[[unit]]\nclass = 4\nposition = [1.0, 2.0, 3.0]\n",
         "Test.toml:1: [[unit]] row 1: only a camera unit (class 359) has a height, a yaw and a pitch"},
        {"[[unit]]\nclass = 4\nposition = [1.0, 2.0]\nyaw = 10.0\n",
         "Test.toml:1: [[unit]] row 1: only a camera unit (class 359) has a height, a yaw and a pitch"},
        {"[[unit]]\nclass = 359\nposition = [1.0, 2.0, -3.0]\n", "Test.toml:3: [[unit]] row 1: a camera's height is 0 to 1000"},
        {"[[unit]]\nclass = 359\nposition = [1.0, 2.0, 3.0, 4.0]\n", "Test.toml:3: [[unit]] row 1: 2 numbers"},
        {"[[unit]]\nclass = 359\nposition = [1.0, 2.0]\npitch = 91.0\n",
         "Test.toml:4: [[unit]] row 1: pitch is a number of degrees from -90 to 90"},
        {"[[unit]]\nclass = 359\nposition = [1.0, 2.0]\nyaw = \"north\"\n",
         "Test.toml:4: [[unit]] row 1: yaw is a number of degrees from -360 to 360"},
        {"[[unit]]\nname = \"<Camera0>\"\nclass = 4\nposition = [1.0, 2.0]\n[[unit]]\nclass = 359\nposition = [1.0, 2.0]\n",
         "Test.toml:5: [[unit]] row 2: another unit is called \"<Camera0>\", the name of this camera"},
    };
    for (const Case& c : cases) {
        ZVScenarioManager manager;
        std::string error;
        EXPECT_FALSE(Build(c.text, manager, error)) << c.text;
        // The whole message is compared, so a change in wording, line or row fails here.
        EXPECT_EQ(error, c.message) << c.text;
    }
}

} // namespace

TEST(DKScenarioTables, TheSampleCampaignsScenariosUseEveryConditionKindAndEffectFamily)
{
    const char* root = std::getenv("CORVANE_SOURCE_DIR");
    // Must come before the string is built, which may not be done from a null pointer.
    ASSERT_NE(root, nullptr);
    const std::string folder = std::string(root) + "/data/campaigns/";
    const toml::table campaign = toml::parse_file(folder + "Brasshelm.toml");
    const toml::array* entries = campaign["scenario"].as_array();
    ASSERT_NE(entries, nullptr);
    // The number of scenarios is fixed here; adding one to the campaign means changing it.
    EXPECT_EQ(entries->size(), 3u);
    std::set<int64_t> kinds, families;
    std::set<std::string> media; // what the campaign shows and plays
    for (const toml::node& entry : *entries) {
        const std::string file = (*entry.as_table())["file"].value_or(std::string());
        // An entry's file is a bare name, found in the campaign's own folder with .toml added.
        const std::string where = folder + "Brasshelm/" + file + ".toml";
        const toml::table source = toml::parse_file(where);
        ZVScenarioManager manager;
        std::string error;
        ASSERT_TRUE(DKBuildScenarioTables(source, where, manager, error)) << error;
        // Kinds are collected from the source rows, not from the manager, so built-in elements
        // cannot fill a gap. A row without mKind counts as kind 0.
        if (const toml::array* rows = source["condition"].as_array())
            for (const toml::node& row : *rows) kinds.insert((*row.as_table())["mKind"].value_or(int64_t(0)));
        if (const toml::array* rows = source["effect"].as_array())
            for (const toml::node& row : *rows) {
                const toml::table& t = *row.as_table();
                const int64_t family = t["mFamily"].value_or(int64_t(0));
                families.insert(family);
                // An absent media kind reads as -1, which matches none of the cases below, whereas
                // 0 could be taken for a real kind.
                const int64_t kind = t["mMediaKind"].value_or(int64_t(-1));
                if (family == 4 && kind == 2) media.insert("dialogue");
                if (family == 4 && kind == 4 && t.get("answers") != nullptr) media.insert("question");
                if (family == 4 && kind == 5) media.insert("music");
                if (family == 5 && t["mGameKind"].value_or(int64_t(-1)) == 4) media.insert("cinematic");
                // The same fields make the View effect in the camera path test above; without a
                // nonzero mFlag the row is not counted.
                if (family == 2 && t["mPlayerKind"].value_or(int64_t(-1)) == 1 && t["mFlag"].value_or(int64_t(0)) != 0)
                    media.insert("camera path");
            }
    }
    // The sets are gathered over all three scenarios and compared exactly, so an unexpected kind
    // fails just as a missing one does. Removing a row from one scenario can break this if no
    // other uses its kind.
    EXPECT_EQ(kinds, (std::set<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(families, (std::set<int64_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(media, (std::set<std::string>{"camera path", "cinematic", "dialogue", "music", "question"}));
}
