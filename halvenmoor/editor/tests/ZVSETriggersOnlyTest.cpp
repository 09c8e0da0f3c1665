// Triggers-only files: Ctrl+S then Ctrl+L gives the scenario's bytes back,
// the readable report of a small scenario, and damaged files that change
// nothing.

#include <cstdio>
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
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

using namespace edtest;

namespace {

// The text is copied into the result, so it stays usable after the wide string it came from is
// gone.
std::string S(const UWideString& text) { return std::string(static_cast<const char*>(text)); }

class TriggersOnlyTest : public EditorTerrainFixture {
protected:
    void SetUp() override
    {
        EditorTerrainFixture::SetUp();
        // Build runs directly instead of through the action queue, so the world is finished before
        // its manager is fetched and filled below.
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
        // No trigger entry names number 4, so the report has to list this condition as unused.
        ZVSMCondition* spare = scenario->NewCondition(4);
        spare->mName = "Spare";
        spare->mKind = 4;
        ZVSMEffect* effect = scenario->NewEffect(1);
        effect->mName = "Send Help";
        effect->mFamily = 1;
        // Family 1 with object kind 10, played by a looping trigger, is what draws the performance
        // warning in the report.
        effect->mObjectKind = 10;
        ZVSMTrigger* trigger = scenario->NewTrigger(0);
        trigger->mName = "Ford";
        // These fields each give the report a line: the second text in quotes under Description,
        // mActive 0 as starts OFF, mLooping 1 as Looping and mHoldTime 5 as Conditions True for 5.
        trigger->mSecondText = "Hold the ford";
        trigger->mActive = 0;
        trigger->mLooping = 1;
        trigger->mHoldTime = 5;
        // Both lists are emptied so that indexes 0 and 1 below mean the entries made here,
        // whatever a new trigger starts with.
        trigger->mConditions.clear();
        trigger->mEffects.clear();
        for (int i = 0; i < 2; ++i) trigger->mConditions.push_back(std::make_unique<ZVSMTConditionWrapper>());
        trigger->mConditions[0]->mCondition = 3;
        // The operator joins this entry to the one after it, and 1 reads as AND.
        trigger->mConditions[0]->mOperator = 1;
        trigger->mConditions[1]->mCondition = 0;
        trigger->mConditions[1]->mNot = 1;
        trigger->mEffects.push_back(std::make_unique<ZVSMTEffectWrapper>());
        trigger->mEffects[0]->mEffect = 1;
        // The delay counts hundredths of a second: 150 is printed as 1.500000 sec.
        trigger->mEffects[0]->mDelay = 150;
        ZVSMArea* area = scenario->NewArea(2);
        area->mName = "Lonely Hill";
    }
    // Serialises the manager the world holds at the time of the call, not the one in the scenario
    // member, so it works before and after a load replaces the manager.
    std::string Bytes() const
    {
        std::string bytes;
        // A fatal assertion cannot stand in a function that returns a value, so a failed save is
        // recorded and the test goes on.
        EXPECT_TRUE(ZVSESaveTriggersBytes(*gWorld.GetScenarioManager(), bytes));
        return bytes;
    }
    std::string File(const char* name) const
    {
        // Binary mode keeps line-ending translation away from the bytes. A file that cannot be
        // opened reads as an empty string.
        std::ifstream in(mFolder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The manager as SetUp left it. Once a load has replaced it, the pointer is compared but no
    // longer followed.
    ZVScenarioManager* scenario = nullptr;
};

TEST_F(TriggersOnlyTest, SavingThenLoadingGivesTheSameManagerBytes)
{
    const std::string before = Bytes();
    // The number picks the tool's job: 0 writes the triggers file, 1 reads it back.
    ZVSEEReservedTool save(0), load(1);
    save.ProcessEvent(editor, nullptr);
    // Unlike the load, the save is done when ProcessEvent returns. The file holds the serialised
    // manager with nothing before or after it.
    EXPECT_EQ(File(kzvSETriggersFile), before);
    // The key only queues the load: the manager is replaced when the queue
    // runs it, under the world write lock.
    load.ProcessEvent(editor, nullptr);
    EXPECT_EQ(gWorld.GetScenarioManager(), scenario);
    EXPECT_EQ(ui->GetActionCount(), 1u);
    ui->ExecuteActions();
    EXPECT_NE(gWorld.GetScenarioManager(), scenario);
    // Saving the new manager must give the first bytes again, so whatever the format holds
    // survives the round trip.
    EXPECT_EQ(Bytes(), before);
    ASSERT_NE(gWorld.GetScenarioManager()->GetTrigger(0), nullptr);
    EXPECT_TRUE(gWorld.GetScenarioManager()->GetTrigger(0)->mName == "Ford");
}

TEST_F(TriggersOnlyTest, TheReportListsTriggersUnusedRecordsWarningsAndTerrain)
{
    // An entry naming no condition is listed as bad.
    scenario->GetTrigger(0)->mConditions[1]->mCondition = 99;
    const std::string report = ZVSETriggersReport(*scenario, gWorld.GetGameMap());
    // Entry 0 with operator 1 gives the AND, and entry 1 with mNot set and the unknown number 99
    // gives NOT (BAD CONDITION).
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
    // The search resumes one past the last hit, so a line is counted once. Of the two conditions
    // SetUp makes, Ford Held is in use, which leaves Spare as the one hit.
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

// A small scenario whose records name one another through the fields the
// report reads: its whole report, and the same without a map.
class TriggersReportTest : public EditorTerrainFixture {
protected:
    void SetUp() override
    {
        EditorTerrainFixture::SetUp();
        ZVSEACreateBlankMap blank(nullptr, 16, 16, kBeach, false);
        ASSERT_TRUE(blank.Build());
        m = gWorld.GetScenarioManager();
        ASSERT_NE(m, nullptr);
    }
    // Gives the first free index of a record list: n records fill 0 to n - 1, so n appends.
    // Callers that need a record's index read this before making it, since afterwards it points
    // past the record.
    template <class T>
    static uint32_t End(const std::vector<std::unique_ptr<T>>& list)
    {
        return uint32_t(list.size());
    }
    ZVSMArea* Area(const char* name)
    {
        ZVSMArea* a = m->NewArea(End(m->mAreas));
        a->mName = name;
        return a;
    }
    ZVSMObject* Object(const char* name)
    {
        ZVSMObject* o = m->NewObject(End(m->mObjects));
        o->mName = name;
        return o;
    }
    // The kind goes into a different field for each family. For a family other than object or
    // player it is dropped.
    ZVSMEffect* Effect(const char* name, uint32_t family, uint32_t kind)
    {
        ZVSMEffect* e = m->NewEffect(End(m->mEffects));
        e->mName = name;
        e->mFamily = family;
        if (family == ZVSMEffect::kObject) e->mObjectKind = kind;
        if (family == ZVSMEffect::kPlayer) e->mPlayerKind = kind;
        return e;
    }
    // Each pair is a record number and the operator joining that entry to the next, so
    // {guardsHeld, 2}, {timerDone, 0} reads as one OR between two conditions.
    ZVSMTrigger* Trigger(const char* name, std::vector<std::pair<uint32_t, uint32_t>> conditions,
                         std::vector<std::pair<uint32_t, uint32_t>> effects)
    {
        ZVSMTrigger* t = m->NewTrigger(End(m->mTriggers));
        t->mName = name;
        t->mConditions.clear();
        t->mEffects.clear();
        for (auto [condition, link] : conditions) {
            t->mConditions.push_back(std::make_unique<ZVSMTConditionWrapper>());
            t->mConditions.back()->mCondition = condition;
            t->mConditions.back()->mOperator = link;
        }
        for (auto [effect, link] : effects) {
            t->mEffects.push_back(std::make_unique<ZVSMTEffectWrapper>());
            t->mEffects.back()->mEffect = effect;
            t->mEffects.back()->mOperator = link;
        }
        return t;
    }
    ZVScenarioManager* m = nullptr;
};

TEST_F(TriggersReportTest, AScenarioWhoseRecordsNameEachOtherGivesItsReport)
{
    const uint32_t ford = End(m->mAreas);
    Area("Ford");
    const uint32_t camp = End(m->mAreas);
    Area("Camp");
    Area("Empty Field");
    const uint32_t guards = End(m->mObjects);
    Object("Guards");
    // Named only as the target of an effect a trigger plays.
    const uint32_t raiders = End(m->mObjects);
    Object("Raiders");
    const uint32_t reserve = End(m->mObjects);
    Object("Reserve");
    ZVSMObject* scouts = Object("Scouts");
    // Scouts names Camp and Reserve, so both count as used. No record made here names Scouts, so
    // it is listed itself.
    scouts->mArea = camp;
    scouts->mSourceObject = reserve;
    // A kind no trigger names; the manager keeps it before the object
    // conditions, so both are looked up once made.
    ZVSMCondition* timer = m->NewCondition(End(m->mConditions));
    timer->mName = "Timer Done";
    timer->mKind = 8;
    // Zero stands for not found. That works because index 0 belongs to the built-in condition the
    // Plain trigger uses.
    uint32_t guardsHeld = 0, timerDone = 0;
    for (uint32_t i = 0; i < End(m->mConditions); ++i) {
        // The test makes no condition of kind 1 itself, so the one naming Guards comes from the
        // manager and has to be searched for.
        if (m->GetCondition(i)->mKind == 1 && m->GetCondition(i)->mObject == guards) guardsHeld = i;
        if (m->GetCondition(i) == timer) timerDone = i;
    }
    ASSERT_NE(guardsHeld, 0u);
    ASSERT_NE(timerDone, 0u);
    const uint32_t kill = End(m->mEffects);
    Effect("Kill Raiders", ZVSMEffect::kObject, ZVSMEffect::kKill)->mTargetObject = raiders;
    const uint32_t grant = End(m->mEffects);
    Effect("Grant Tech", ZVSMEffect::kPlayer, ZVSMEffect::kTechnology);
    // Never listed: no family. Listed: no trigger plays it, yet its area and
    // object count as used.
    Effect("Nothing", ZVSMEffect::kNoEffect, 0);
    ZVSMEffect* move = Effect("Move Guards", ZVSMEffect::kObject, ZVSMEffect::kObjectToArea);
    move->mTargetObject = guards;
    // Nothing else names Ford, so this field alone keeps it off the list of unused areas.
    move->mTargetArea = ford;
    Trigger("Plain", {{0, 0}}, {{kill, 0}});
    // Effect 99 names no record and is printed as BAD EFFECT, yet its operator 1 still gives the
    // AND before Grant Tech.
    ZVSMTrigger* research = Trigger("Research", {{guardsHeld, 2}, {timerDone, 0}}, {{99, 1}, {grant, 0}});
    research->mConditions[1]->mNot = 1;
    research->mEffects[1]->mDelay = 25;
    research->mLooping = 1;
    research->mActive = 0;

    const std::string always = S(m->GetCondition(0)->mName);
    const std::string guardsName = S(m->GetCondition(guardsHeld)->mName);
    // The sections have a fixed order: triggers by index, unused effects, objects and areas, then
    // warnings. Plain sets no flags, so it has just its If and Then lines.
    std::string expected = "Plain\n"
                           "\tIf  (" + always + ") \n"
                           "\tThen  (Kill Raiders) \n\n"
                           "Research\n"
                           "\tTrigger starts OFF\n"
                           "\tLooping\n"
                           "\tIf  (" + guardsName + ")  OR NOT (Timer Done) \n"
                           "\tThen  (BAD EFFECT)  AND (Delay 0.250000 sec)  (Grant Tech) \n\n"
                           "Effect: (Move Guards) is not used in any trigger\n"
                           "Object: (Scouts) is not used in any condition, effect or other object\n"
                           "Area: (Empty Field) is not used in any condition, effect or Object\n"
                           "WARNING: Potential performance issue with looping Trigger (Research) calling effect "
                           "(Grant Tech) which repeatedly sets the objects name, class attribute or player tech\n";
    EXPECT_EQ(ZVSETriggersReport(*m, nullptr), expected);
    // The blank map is of one ground: its tiles' share of the grid, and
    // sixteen kinds of none.
    const ZVMap* map = gWorld.GetGameMap();
    ASSERT_NE(map, nullptr);
    const RTSTile* first = nullptr;
    uint32_t tiles = 0;
    // The width serves for both axes. A position without a tile is skipped here but still counts
    // in the width times width that the share is divided by.
    for (uint32_t y = 0; y < map->GetWidth(); ++y)
        for (uint32_t x = 0; x < map->GetWidth(); ++x)
            if (const RTSTile* tile = map->GetTileAt(x, y)) {
                first = first != nullptr ? first : tile;
                ++tiles;
            }
    ASSERT_NE(first, nullptr);
    const uint32_t kind = first->GetTerrainKind();
    ASSERT_LT(kind, 17u);
    char share[32];
    // The share is printed with six decimals like the report's: tiles on half the positions would
    // read 0.500000.
    std::snprintf(share, sizeof share, "%f", double(tiles) / double(map->GetWidth() * map->GetWidth()));
    for (uint32_t k = 0; k < 17; ++k)
        expected += std::string("Terrain Usage for terrain type ") + (k == kind ? share : "0.000000") + ":\n";
    // The report with a map is the earlier text plus the seventeen lines, so terrain comes last
    // and changes nothing above it.
    EXPECT_EQ(ZVSETriggersReport(*m, map), expected);
}

TEST_F(TriggersOnlyTest, DamagedFilesChangeNothing)
{
    const std::string good = Bytes();
    const std::string before = good;
    ZVScenarioManager* kept = gWorld.GetScenarioManager();
    // The fourth case shows that a good start is not enough: extra bytes after complete content
    // are refused too.
    const std::string cases[] = {good.substr(0, good.size() / 2), good.substr(0, 7), std::string(400, '\x5A'),
                                 good + "trailing", std::string()};
    for (const std::string& bytes : cases) {
        WriteFile(mFolder / kzvSETriggersFile, bytes);
        EXPECT_FALSE(ZVSELoadTriggersOnly()) << bytes.size();
        // The address shows that no other manager took its place, and the bytes show that this one
        // was not partly overwritten.
        EXPECT_EQ(gWorld.GetScenarioManager(), kept);
        EXPECT_EQ(Bytes(), before);
        // The refusal names the file it could not read.
        Cycles(2);
        auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
        ASSERT_NE(box, nullptr) << bytes.size();
        EXPECT_NE(std::string(static_cast<const char*>(box->GetMessage())).find(kzvSETriggersFile), std::string::npos)
            << static_cast<const char*>(box->GetMessage());
        // Closing the box makes sure the next case finds its own message and not this one.
        manager->PopAll();
        Cycles(2);
    }
    std::filesystem::remove(mFolder / kzvSETriggersFile);
    // A missing file is refused like the empty one that the last case wrote.
    EXPECT_FALSE(ZVSELoadTriggersOnly());
    EXPECT_EQ(gWorld.GetScenarioManager(), kept);
}

} // namespace
