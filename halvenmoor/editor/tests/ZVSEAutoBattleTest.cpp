// The auto battle generator: the matches it makes from the chosen classes,
// the records of each, what a budget too small skips, what of the scenario
// it keeps, and its pop-up filled, added to and generating.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/editor/ZVSEAutoBattle.h"
#include "halvenmoor/scenario/ZVSMCameraPath.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/screens/tests/BuiltFormsFixture.h"
#include "halvenmoor/world/ZVWorld.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"

namespace {

// Drives the auto battle generator in two ways: directly on a bare scenario manager with made-up
// costs, and through its pop-up form with stubbed data sources. The first fixture finds records by
// name, since the names carry match number and side, and then checks the indices that tie the
// records together. The second works the form's controls by number and event, and must run the
// queued action before the scenario changes. Both rest on one layout: two shared triggers, then
// three for each match made, in the order battle, detection, initialisation.
std::string S(const UWideString& w) { return static_cast<const char*>(w); }

// Holds the scenario, settings and price table that Generate hands to the generator. A test
// changes costs before it calls Generate; the scenario lives on between calls within one test, so
// a second call also shows that the first call's records are replaced.
class AutoBattleGeneratorTest : public ::testing::Test {
protected:
    // Prices come from costs by class id and are the same for both players; a class without an
    // entry costs 100. With the 1000 that the default settings give a side, that buys 10 units.
    ZVSEAutoBattleResult Generate(std::vector<ZVSEAutoBattleClass> chosen)
    {
        return ZVSEGenerateAutoBattle(manager, settings, chosen,
                                      [this](uint32_t player, int32_t id) {
                                          const auto it = costs.find(id);
                                          (void)player;
                                          return it == costs.end() ? 100u : it->second;
                                      },
                                      64, 64);
    }
    static ZVSEAutoBattleClass Class(int32_t id, const char* name) { return {id, UWideString(name)}; }
    std::vector<std::string> TriggerNames() const
    {
        std::vector<std::string> out;
        for (const auto& t : manager.mTriggers) out.push_back(S(t->mName));
        return out;
    }
    // Gives the first effect of that name, or null when there is none.
    const ZVSMEffect* Effect(const std::string& name) const
    {
        for (const auto& e : manager.mEffects)
            if (S(e->mName) == name) return e.get();
        return nullptr;
    }
    // Returns 0 both for the first record and for a name that is not found, so a test that must
    // tell them apart also asserts that the result is not 0, as is done for the army below.
    uint32_t IndexOfObject(const std::string& name) const
    {
        for (uint32_t i = 0; i < manager.mObjects.size(); ++i)
            if (S(manager.mObjects[i]->mName) == name) return i;
        return 0;
    }
    uint32_t IndexOfArea(const std::string& name) const
    {
        for (uint32_t i = 0; i < manager.mAreas.size(); ++i)
            if (S(manager.mAreas[i]->mName) == name) return i;
        return 0;
    }
    // Every index a trigger, effect or object holds names a record.
    static void ExpectReferencesResolve(const ZVScenarioManager& m, const char* when)
    {
        for (const auto& t : m.mTriggers) {
            for (uint32_t i = 0; i < t->GetConditionCount(); ++i)
                EXPECT_LT(t->GetConditionWrapper(i)->mCondition, m.mConditions.size()) << when << " " << S(t->mName);
            for (uint32_t i = 0; i < t->GetEffectCount(); ++i)
                EXPECT_LT(t->GetEffectWrapper(i)->mEffect, m.mEffects.size()) << when << " " << S(t->mName);
        }
        // The order of these sizes must follow the list numbers that ForEachReference passes: 0
        // areas, 1 effects, 2 objects, 3 triggers. With two of them swapped, an index would be
        // checked against the wrong list.
        const size_t sizes[] = {m.mAreas.size(), m.mEffects.size(), m.mObjects.size(), m.mTriggers.size()};
        for (const auto& e : m.mEffects)
            e->ForEachReference([&](uint32_t list, uint32_t index) {
                EXPECT_LT(index, sizes[list]) << when << " " << S(e->mName) << " list " << list;
            });
        for (const auto& o : m.mObjects) EXPECT_LT(o->mArea, m.mAreas.size()) << when << " " << S(o->mName);
        // Only a condition of the object kind has its mObject checked; for the other kinds the
        // field is not taken as a reference.
        for (const auto& c : m.mConditions)
            if (c->mKind == ZVSMCondition::kObject) {
                EXPECT_LT(c->mObject, m.mObjects.size()) << when;
            }
    }

    ZVScenarioManager manager;
    ZVSEAutoBattleSettings settings;
    std::map<int32_t, uint32_t> costs;
};

// Classes are paired with themselves and with those after them, so n classes give n * (n + 1) / 2
// matches: 1 for one class, 6 for three.
TEST_F(AutoBattleGeneratorTest, OneClassMeetsItselfAndThreeClassesGiveSixMatchesInOrder)
{
    const ZVSEAutoBattleResult one = Generate({Class(20, "Archer")});
    EXPECT_EQ(one.mMatches, 1u);
    EXPECT_EQ(TriggerNames(), (std::vector<std::string>{"Auto Battle Generator Init", "Start Match Timer on Unit Hit",
                                                        "0-Archer vs. Archer", "0-Detect Battle Is Over",
                                                        "0-Initialze Battle"}));
    EXPECT_EQ(manager.GetTrigger(0)->mActive, 1u);
    EXPECT_EQ(manager.GetTrigger(4)->mActive, 1u);
    // The battle and detection triggers start switched off, as does the shared timer trigger. Only
    // the shared init and the first match's initialise trigger, at 4, are on from the start.
    for (uint32_t t : {1u, 2u, 3u}) EXPECT_EQ(manager.GetTrigger(t)->mActive, 0u) << t;

    const ZVSEAutoBattleResult six = Generate({Class(20, "Archer"), Class(21, "Bowman"), Class(22, "Cavalry")});
    EXPECT_EQ(six.mMatches, 6u);
    EXPECT_EQ(six.mCreated, 6u);
    const char* pairs[] = {"0-Archer vs. Archer", "1-Archer vs. Bowman",  "2-Archer vs. Cavalry",
                           "3-Bowman vs. Bowman", "4-Bowman vs. Cavalry", "5-Cavalry vs. Cavalry"};
    // Two shared triggers and 6 * 3 for the matches. The five from the call with one class are
    // gone, or there would be 25.
    ASSERT_EQ(manager.mTriggers.size(), 2u + 18u);
    for (uint32_t k = 0; k < 6; ++k) {
        // A match's three triggers stand together, so match k has its battle trigger at 2 + 3k and
        // its initialise trigger at 4 + 3k. For k = 1 these are 5 and 7.
        const uint32_t battle = 2 + 3 * k;
        EXPECT_EQ(S(manager.GetTrigger(battle)->mName), pairs[k]);
        const std::string n = std::to_string(k);
        const ZVSMEffect* v5 = Effect(n + " - Set P1V5 = Start Battle Trigger Index");
        const ZVSMEffect* v6 = Effect(n + " - Set P1V6 = Next Match Trigger Index");
        const ZVSMEffect* v7 = Effect(n + " - Set P1V7 = This Is First Match flag");
        ASSERT_TRUE(v5 && v6 && v7) << k;
        EXPECT_EQ(v5->mAmount, battle);
        // The next match's initialise trigger lies at 4 + 3(k + 1), which is battle + 5: match 0
        // has its battle at 2 and names 7. The last match names 0, which ends the chain.
        EXPECT_EQ(v6->mAmount, k == 5 ? 0u : battle + 5);
        // The amount is held as a number and as text, and the two must agree.
        EXPECT_EQ(S(v6->mAmountText), std::to_string(v6->mAmount));
        EXPECT_EQ(v7->mAmount, k == 0 ? 1u : 0u);
        EXPECT_EQ(v6->mResourceKind, 17u);
        // The initialise trigger five places on is the next match's.
        if (k < 5) {
            EXPECT_EQ(S(manager.GetTrigger(battle + 5)->mName), std::to_string(k + 1) + "-Initialze Battle");
        }
    }
    // Match 1's records: each side's army in its start square, 1000 / 100.
    const uint32_t army = IndexOfObject("1-2-Bowman");
    // Without this, a missing army would come back as index 0 and the checks below would read an
    // unrelated record.
    ASSERT_NE(army, 0u);
    // Names are built as match, side, class: "1-2-Bowman" is side 2 of match 1, Archer against
    // Bowman.
    const ZVSMObject& o = *manager.GetObject(army);
    EXPECT_EQ(o.mUnitClass, 21u);
    EXPECT_EQ(S(o.mMaximumCount), "10");
    EXPECT_EQ(o.mOwners, 8u);
    EXPECT_EQ(o.mArea, IndexOfArea("1-2-StartBowman"));
    const ZVSMArea& start1 = *manager.GetArea(IndexOfArea("1-1-StartArcher"));
    EXPECT_FLOAT_EQ(start1.mLeft, 33.0f);
    EXPECT_FLOAT_EQ(start1.mRight, 40.0f);
    EXPECT_FLOAT_EQ(start1.mBottom, 33.0f);
    EXPECT_FLOAT_EQ(start1.mTop, 40.0f);
    const ZVSMArea& start2 = *manager.GetArea(IndexOfArea("1-2-StartBowman"));
    EXPECT_FLOAT_EQ(start2.mLeft, 88.0f);
    EXPECT_FLOAT_EQ(start2.mTop, 95.0f);
    const ZVSMEffect* attack = Effect("1-2-Attack-Bowman");
    ASSERT_NE(attack, nullptr);
    // The attack of side 2 aims at the start square of side 1, so the two sides' areas must not be
    // mixed up when the records are made.
    EXPECT_EQ(attack->mTargetArea, IndexOfArea("1-1-StartArcher"));
    EXPECT_EQ(attack->mDestination, 2u);
    EXPECT_EQ(attack->mTargetObject, IndexOfObject("All Player 2 Units"));
    // The detection trigger is what the battle switches on.
    const ZVSMEffect* detect = Effect("1-TurnOnBattleOverDetection");
    ASSERT_NE(detect, nullptr);
    EXPECT_EQ(S(manager.GetTrigger(detect->mTrigger)->mName), "1-Detect Battle Is Over");
    ExpectReferencesResolve(manager, "generated");
}

// A class a side cannot pay for skips its matches, and the numbers the
// chain needs count the matches made: the last made names no next one, the
// first made carries the first-match flag.
TEST_F(AutoBattleGeneratorTest, ABudgetBelowACostSkipsAndTheChainCountsTheMatchesMade)
{
    struct Case {
        int32_t dear;
        std::vector<std::string> battles;
    } cases[] = {
        {21, {"0-Archer vs. Archer"}},
        {20, {"2-Bowman vs. Bowman"}},
    };
    // The pairs are 0 Archer-Archer, 1 Archer-Bowman and 2 Bowman-Bowman. A cost of 1001 against a
    // budget of 1000 buys no unit, so a match falls away when either side has the dear class. With
    // Archer dear only pair 2 is left.
    for (const Case& c : cases) {
        costs = {{c.dear, 1001}};
        const ZVSEAutoBattleResult r = Generate({Class(20, "Archer"), Class(21, "Bowman")});
        // mMatches counts the pairs, mCreated those that were really made.
        EXPECT_EQ(r.mMatches, 3u);
        EXPECT_EQ(r.mCreated, 1u);
        ASSERT_EQ(manager.mTriggers.size(), 5u);
        // Names keep the number of the pair while trigger indices close up: "2-Bowman vs. Bowman"
        // still stands at index 2, directly after the shared triggers.
        EXPECT_EQ(S(manager.GetTrigger(2)->mName), c.battles[0]);
        const std::string n = c.battles[0].substr(0, 1);
        EXPECT_EQ(Effect(n + " - Set P1V6 = Next Match Trigger Index")->mAmount, 0u) << c.dear;
        EXPECT_EQ(Effect(n + " - Set P1V7 = This Is First Match flag")->mAmount, 1u) << c.dear;
        EXPECT_EQ(manager.GetTrigger(4)->mActive, 1u);
    }
    // Nobody can pay: only the shared records, and no trigger of the
    // scenario's own is switched on.
    costs = {{20, 0}};
    // A price of 0 also makes no match, rather than an army without limit.
    const ZVSEAutoBattleResult none = Generate({Class(20, "Archer")});
    EXPECT_EQ(none.mCreated, 0u);
    EXPECT_EQ(manager.mTriggers.size(), 2u);
}

// What the scenario held goes, its built-in records and camera paths (with
// their effects) stay, and the result saves and loads with every
// reference resolved.
TEST_F(AutoBattleGeneratorTest, ItKeepsTheBuiltInsAndCameraPathsAndSavesWhole)
{
    // One record of each kind is planted under a name of its own, so that the loops after Generate
    // can look for it.
    manager.NewTrigger(0)->mName = UWideString("own trigger");
    manager.NewCondition(3)->mName = UWideString("own condition");
    manager.NewEffect(1)->mName = UWideString("own effect");
    manager.NewObject(1)->SetName(manager, UWideString("own object"));
    manager.NewArea(2)->mName = UWideString("own area");
    manager.NewCameraPath(0);
    const size_t builtInConditions = ZVScenarioManager::kBuiltInConditions;
    std::vector<std::string> kept;
    // The names are taken before generating, so the comparison at the end covers both the rewrite
    // and the trip through the file.
    for (size_t i = 0; i < builtInConditions; ++i) kept.push_back(S(manager.mConditions[i]->mName));

    Generate({Class(20, "Archer"), Class(21, "Bowman")});
    for (const auto& t : manager.mTriggers) EXPECT_NE(S(t->mName), "own trigger");
    for (const auto& c : manager.mConditions) EXPECT_NE(S(c->mName), "own condition");
    for (const auto& e : manager.mEffects) EXPECT_NE(S(e->mName), "own effect");
    for (const auto& o : manager.mObjects) EXPECT_NE(S(o->mName), "own object");
    for (const auto& a : manager.mAreas) EXPECT_NE(S(a->mName), "own area");
    ASSERT_EQ(manager.mCameraPaths.size(), 1u);
    size_t cameraEffects = 0;
    for (const auto& e : manager.mEffects) cameraEffects += e->IsCameraEffect() ? 1 : 0;
    // Exactly one, so the path's effect is neither lost with the other effects nor made a second
    // time.
    EXPECT_EQ(cameraEffects, 1u);

    FSMemoryFile file;
    ASSERT_EQ(manager.Save(2, 51, file), 0);
    // Saving leaves the position behind the last byte written; loading has to start from the
    // first.
    file.SetPosition(0, 0, false);
    // A fresh manager, so whatever the file fails to carry cannot be hidden by records already in
    // memory.
    ZVScenarioManager back;
    ASSERT_EQ(back.Load(2, 51, file), 0);
    EXPECT_EQ(back.mTriggers.size(), manager.mTriggers.size());
    EXPECT_EQ(back.mEffects.size(), manager.mEffects.size());
    ASSERT_GE(back.mConditions.size(), builtInConditions);
    for (size_t i = 0; i < builtInConditions; ++i) EXPECT_EQ(S(back.mConditions[i]->mName), kept[i]) << i;
    ExpectReferencesResolve(back, "loaded");
    EXPECT_EQ(back.GetTrigger(4)->mActive, 1u);
}

TEST(AutoBattleNumber, TakesTheNumberTheTextBeginsWith)
{
    EXPECT_EQ(ZVSEAutoBattleNumber(UWideString("1000")), 1000u);
    EXPECT_EQ(ZVSEAutoBattleNumber(UWideString("120 s")), 120u);
    EXPECT_EQ(ZVSEAutoBattleNumber(UWideString("x5")), 0u);
    EXPECT_EQ(ZVSEAutoBattleNumber(UWideString("")), 0u);
    // A number too large for 32 bits stops at the highest value, 4294967295, instead of wrapping
    // round to a small one.
    EXPECT_EQ(ZVSEAutoBattleNumber(UWideString("99999999999999")), 0xFFFFFFFFu);
}

// The pop-up as the built data set makes it: opened by the editor's key,
// filled, classes added once and removed, filtered by epoch, and Generate
// writing the scenario from its boxes and closing it.
class AutoBattlePopUp : public BuiltFormsFixture {
protected:
    // The chosen classes and filter boxes outlive the form, so they are forgotten here and again
    // in TearDown; otherwise one test's choices would show up in the next. The data sources are
    // shared too, which is why they are copied before being replaced and put back afterwards.
    void SetUp() override
    {
        ZVSEForgetAutoBattleChoices();
        ASSERT_NO_FATAL_FAILURE(LoadBuiltForms({kzvABGFormID}, false, true));
        form = manager->GetFormByID(kzvABGFormID);
        ASSERT_NE(form, nullptr) << "form 47 is in the data";
        saved = ZVGetAutoBattleSources();
        ZVSEAutoBattleSources& s = ZVGetAutoBattleSources();
        // The classes are offered out of alphabetical order on purpose for the checks: the form is
        // expected to list Archer, Bowman, Cavalry.
        s.offeredClasses = [](bool) {
            return std::vector<ZVSEAutoBattleClass>{
                {20, UWideString("Bowman")}, {21, UWideString("Archer")}, {22, UWideString("Cavalry")}};
        };
        // Lets only class 21, Archer, through, and only for epoch 5. An unfiltered list still
        // shows all three classes, so this function has no say until a filter box is on.
        s.passesFilter = [](int32_t id, uint32_t, uint32_t epoch) { return epoch == 5 && id == 21; };
        s.civilisationNames = [] { return std::vector<UWideString>{UWideString("Northmen")}; };
        s.cost = [](uint32_t, int32_t) { return 100u; };
        s.mapSize = [](uint32_t& w, uint32_t& h) { w = h = 64; };
        scenario = new ZVScenarioManager;
        gWorld.SetScenarioManager(scenario);
    }
    void TearDown() override
    {
        ZVGetAutoBattleSources() = saved;
        ZVSEForgetAutoBattleChoices();
        UnloadBuiltForms();
        gWorld.SetScenarioManager(nullptr);
    }
    // Reads a control that is either a list or a combo box, whose lines sit in its inner list box.
    // A control that is neither gives no lines.
    std::vector<std::string> Lines(unsigned long index)
    {
        std::vector<std::string> out;
        auto* list = dynamic_cast<UILBString*>(form->GetControl(index));
        if (auto* combo = dynamic_cast<UIComboBox*>(form->GetControl(index))) list = combo->GetListBox();
        for (unsigned long i = 0; list != nullptr && i < list->GetNumLines(); ++i) {
            UWideString text;
            list->GetData(text, i);
            out.push_back(S(text));
        }
        return out;
    }
    std::string Box(unsigned long index)
    {
        auto* box = dynamic_cast<UIEditBox*>(form->GetControl(index));
        return box != nullptr && box->GetText(0) != nullptr ? box->GetText(0) : "";
    }

    UIForm* form = nullptr;
    ZVScenarioManager* scenario = nullptr;
    ZVSEAutoBattleSources saved;
};

// Follows one session from opening to the rewritten scenario. Control 8 holds the offered classes,
// 9 the chosen ones, 10 adds, 11 removes, 12 generates and 16 switches the epoch filter.
TEST_F(AutoBattlePopUp, OpensFilledAddsOnceFiltersAndGeneratesFromItsBoxes)
{
    ZVUISEOpenAutoBattleGeneratorPopUpForm open;
    open.ProcessEvent(nullptr, nullptr);
    Cycles(3);
    ASSERT_EQ(manager->GetCurrentForm(), form);
    EXPECT_EQ(Lines(8), (std::vector<std::string>{"Archer", "Bowman", "Cavalry"}));
    EXPECT_EQ(Lines(13), (std::vector<std::string>{"Northmen"}));
    EXPECT_EQ(Lines(17).size(), 5u);
    EXPECT_EQ(Box(4), "1000");
    EXPECT_EQ(Box(5), "120");
    EXPECT_EQ(Box(6), "15");
    EXPECT_EQ(Box(7), "15");

    auto* offered = dynamic_cast<UIComboBox*>(form->GetControl(8));
    ASSERT_NE(offered, nullptr);
    offered->SetCurrentSelection(2);
    Trigger(form, 10, 1008);
    offered->SetCurrentSelection(0);
    Trigger(form, 10, 1008);
    // Archer is added a second time; the list must not grow.
    Trigger(form, 10, 1008);
    // The chosen list keeps the order of adding, Cavalry first, and that order later decides the
    // pairs.
    EXPECT_EQ(Lines(9), (std::vector<std::string>{"Cavalry", "Archer"}));
    offered->SetCurrentSelection(1);
    Trigger(form, 10, 1008);
    auto* chosen = dynamic_cast<UILBString*>(form->GetControl(9));
    ASSERT_NE(chosen, nullptr);
    // Bowman has just become the third line, so index 2 is the one removed.
    chosen->ChangeSelectionIndex(2, false, false);
    Trigger(form, 11, 1008);
    EXPECT_EQ(Lines(9), (std::vector<std::string>{"Cavalry", "Archer"}));

    auto* byEpoch = dynamic_cast<UICheckBox*>(form->GetControl(16));
    ASSERT_NE(byEpoch, nullptr);
    // The box is set silently and its event sent by hand afterwards, so the list is filtered once,
    // with the box already on.
    byEpoch->SetCheckedWithoutEventTrigger(true);
    Trigger(form, 16, 1001);
    EXPECT_EQ(Lines(8), (std::vector<std::string>{"Archer"}));

    dynamic_cast<UIEditBox*>(form->GetControl(4))->SetText(UWideString("500"));
    // Generate closes the pop-up and queues the rewrite: the scenario
    // changes when the queue runs it, under the world write lock.
    const size_t triggersBefore = scenario->mTriggers.size();
    UIControl* generate = form->GetControl(12);
    ASSERT_NE(generate, nullptr);
    UIEvent* clicked = generate->GetTriggerEvent(1008);
    ASSERT_NE(clicked, nullptr);
    // The event is processed directly, so the next two checks see the moment between the click and
    // the run of the queue: one action waiting, the scenario untouched.
    clicked->ProcessEvent(form, generate);
    EXPECT_EQ(scenario->mTriggers.size(), triggersBefore);
    EXPECT_EQ(ui->GetActionCount(), 1u);
    ui->ExecuteActions();
    Cycles(2);
    EXPECT_NE(manager->GetCurrentForm(), form);
    // Two chosen classes give three matches of three triggers each, with battle triggers at 2, 5
    // and 8.
    ASSERT_EQ(scenario->mTriggers.size(), 2u + 9u);
    EXPECT_EQ(S(scenario->GetTrigger(2)->mName), "0-Cavalry vs. Cavalry");
    EXPECT_EQ(S(scenario->GetTrigger(5)->mName), "1-Cavalry vs. Archer");
    EXPECT_EQ(S(scenario->GetTrigger(8)->mName), "2-Archer vs. Archer");
    bool found = false;
    for (const auto& o : scenario->mObjects)
        if (S(o->mName) == "1-2-Archer") {
            found = true;
            // The budget typed into box 4 is used, not the default: 500 / 100 = 5.
            EXPECT_EQ(S(o->mMaximumCount), "5");
            EXPECT_EQ(o->mUnitClass, 21u);
        }
    EXPECT_TRUE(found);
}

// Each opening fills the offered classes, civilisations, epochs and the four
// boxes anew; the chosen list and the two filter boxes stay as the last
// opening left them.
TEST_F(AutoBattlePopUp, AnotherOpeningKeepsTheChosenClassesAndFiltersAndRefillsTheRest)
{
    ZVUISEOpenAutoBattleGeneratorPopUpForm open;
    open.ProcessEvent(nullptr, nullptr);
    Cycles(3);
    ASSERT_EQ(manager->GetCurrentForm(), form);
    auto* offered = dynamic_cast<UIComboBox*>(form->GetControl(8));
    ASSERT_NE(offered, nullptr);
    offered->SetCurrentSelection(1);
    Trigger(form, 10, 1008);
    ASSERT_EQ(Lines(9), (std::vector<std::string>{"Bowman"}));
    auto* byEpoch = dynamic_cast<UICheckBox*>(form->GetControl(16));
    ASSERT_NE(byEpoch, nullptr);
    byEpoch->SetCheckedWithoutEventTrigger(true);
    Trigger(form, 16, 1001);
    EXPECT_EQ(Lines(8), (std::vector<std::string>{"Archer"}));
    // These two values are typed only to be lost: the next opening must show 1000 and 15 again.
    dynamic_cast<UIEditBox*>(form->GetControl(4))->SetText(UWideString("500"));
    dynamic_cast<UIEditBox*>(form->GetControl(7))->SetText(UWideString("3"));
    manager->PopAll();
    Cycles(2);
    ASSERT_NE(manager->GetCurrentForm(), form);

    open.ProcessEvent(nullptr, nullptr);
    Cycles(3);
    ASSERT_EQ(manager->GetCurrentForm(), form);
    // The opening builds the form's controls anew.
    EXPECT_EQ(Lines(9), (std::vector<std::string>{"Bowman"}));
    // The control must be fetched again, as the pointer from the first opening belongs to the
    // controls that were replaced.
    byEpoch = dynamic_cast<UICheckBox*>(form->GetControl(16));
    ASSERT_NE(byEpoch, nullptr);
    EXPECT_TRUE(byEpoch->GetIsChecked());
    auto* byCivilisation = dynamic_cast<UICheckBox*>(form->GetControl(14));
    ASSERT_NE(byCivilisation, nullptr);
    EXPECT_FALSE(byCivilisation->GetIsChecked());
    // All three classes are listed although the epoch box is still ticked: opening fills the list
    // unfiltered, and the filter acted earlier when the box sent its event.
    EXPECT_EQ(Lines(8), (std::vector<std::string>{"Archer", "Bowman", "Cavalry"}));
    EXPECT_EQ(Lines(13), (std::vector<std::string>{"Northmen"}));
    EXPECT_EQ(Box(4), "1000");
    EXPECT_EQ(Box(7), "15");
}

} // namespace
