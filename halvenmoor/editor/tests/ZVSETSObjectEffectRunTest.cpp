// Object effects authored through the effect tab's panel, saved and read
// back, then executed on a small world of two players with six units each:
// the object's units take a name, a stance and hit points, or are replaced
// by the chosen class; the other player's units are left alone. The
// animation preview plays its sequence on the map.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EditorUnitsFixture.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIEditBox.h"
#include "halvenmoor/editor/ZVSETSEffect.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"
#include "halvenmoor/scenario/ZVSMAnimationManager.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

namespace {

class ObjectEffectRunTest : public EditorUnitsFixture {
protected:
    void SetUp() override
    {
        EditorUnitsFixture::SetUp();
        scenario = new ZVScenarioManager;
        gWorld.SetScenarioManager(scenario);
        ZVSETSEffect::sPlayerCount = [] { return 3u; };
        ZVSETSEffect::sCalamityChoices = [] { return std::vector<std::pair<uint32_t, UWideString>>{}; };
        ZVSETSEffect::sFileChoices = [](const char*, const char*) { return std::vector<UWideString>{}; };
        ZVUnitClass* soldier = Listed(40, 5, 2);
        soldier->mName = "Soldier";
        soldier->mHasMovementModel = 1;
        ZVUnitClass* knight = Listed(41, 5, 2);
        knight->mName = "Knight";
        knight->mHasMovementModel = 1;
        knightClass = knight;
        for (uint32_t player = 1; player <= 2; ++player)
            for (int i = 0; i < 6; ++i) {
                ZVUnit* u = Place(soldier, player, 4.0f + 2.0f * float(i), player == 1 ? 4.0f : 12.0f);
                ASSERT_NE(u, nullptr);
                units[player].push_back(u->GetID());
            }
        gWorld.ProcessNewUnits();
        for (auto& p : mPlayers) p->AddPendingUnits(false, true);
        ASSERT_EQ(Count(1), 6u);
        ASSERT_EQ(Count(2), 6u);
        // Object 1 holds player 1's band, object 2 player 2's.
        scenario->NewObject(1)->mName = UWideString("first band");
        scenario->GetObject(1)->SetUnits(units[1]);
        scenario->NewObject(2)->mName = UWideString("second band");
        scenario->GetObject(2)->SetUnits(units[2]);
        screen = ZVSEGetTriggerScreen(editor);
        ASSERT_NE(screen, nullptr);
        tab = dynamic_cast<ZVSETSEffect*>(screen->GetTab(kzvTSEffect));
        ASSERT_NE(tab, nullptr);
        editor->SwitchPage(kzvTSPageGroup, kzvTSPage);
        Pump();
        screen->ShowTab(kzvTSFirstTabButton + kzvTSEffect, true);
    }
    void TearDown() override
    {
        ZVSETSEffect::sPlayerCount = nullptr;
        ZVSETSEffect::sCalamityChoices = nullptr;
        ZVSETSEffect::sFileChoices = nullptr;
        EditorUnitsFixture::TearDown();
        gWorld.SetScenarioManager(nullptr);
    }
    using EditorRig::Fire;
    using EditorRig::Pick;
    using EditorRig::Pump;
    ZVSETSEffectControls& panel() { return tab->GetControls(); }
    // A new object effect of the kind on the object, authored and applied.
    uint32_t Author(uint32_t kind, uint32_t object, const std::function<void()>& edit)
    {
        screen->GetControl(kzvTSNewButton)->FireTriggerEvent(1008);
        Pump();
        ZVSMEffect* e = tab->GetRecord();
        EXPECT_NE(e, nullptr);
        Pick(tab->GetFamilyCombo(), ZVSMEffect::kObject - 1);
        Pick(panel().mCombos[0], kind);
        Pick(panel().mScenarioCombos[1], object);
        edit();
        Pump();
        screen->ApplyChanges();
        EXPECT_EQ(e->mObjectKind, kind);
        EXPECT_EQ(e->mTargetObject, object);
        return scenario->GetEffectIndex(e);
    }
    ZVComplexUnit* UnitOf(uint32_t id) const { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }

    ZVScenarioManager* scenario = nullptr;
    ZVSETriggerScreen* screen = nullptr;
    ZVSETSEffect* tab = nullptr;
    ZVUnitClass* knightClass = nullptr;
    std::vector<uint32_t> units[3];
};

TEST_F(ObjectEffectRunTest, AuthoredObjectEffectsChangeTheObjectsUnitsAlone)
{
    const uint32_t rename = Author(ZVSMEffect::kSetObjectUnitName, 1, [this] {
        panel().mTextBox->SetText(UWideString("Sentry"));
        panel().mCheckBoxes[0]->SetChecked(true);
    });
    // Stance codes 5 to 10 are the behaviours 0 to 5.
    const uint32_t stance = Author(ZVSMEffect::kSetObjectStance, 1, [this] { Pick(panel().mRefreshCombos[1], 7); });
    // Hit points (attribute 3) set to 12.
    const uint32_t hurt = Author(ZVSMEffect::kSetObjectAttribute, 1, [this] {
        Pick(panel().mRefreshCombos[0], 3);
        Pick(panel().mRefreshCombos[1], 2);
        panel().mNumberBoxes[0]->SetText(UWideString("12"));
        panel().mCheckBoxes[0]->SetChecked(false);
    });
    // The movable classes in name order: the knight first.
    const uint32_t replace = Author(ZVSMEffect::kReplaceObject, 2, [this] { Pick(panel().mRefreshCombos[1], 0); });

    // The scenario as a saved game holds it, read back and run.
    FSMemoryFile file;
    ASSERT_EQ(scenario->Save(2, 49, file), 0);
    file.SetPosition(0, 0, false);
    ZVScenarioManager run;
    ASSERT_EQ(run.Load(2, 49, file), 0);
    const auto execute = [&](uint32_t index) {
        ZVSMEffect* e = run.GetEffect(index);
        ASSERT_NE(e, nullptr);
        e->Execute(0, run);
        gWorld.ProcessNewUnits();
        for (auto& p : mPlayers) p->AddPendingUnits(false, true);
    };

    execute(rename);
    for (uint32_t id : units[1]) {
        ZVComplexUnit* u = UnitOf(id);
        ASSERT_NE(u, nullptr);
        ASSERT_NE(u->mCustomName, nullptr);
        EXPECT_EQ(*u->mCustomName, UWideString("Sentry"));
    }
    for (uint32_t id : units[2]) EXPECT_EQ(UnitOf(id)->mCustomName, nullptr);

    execute(stance);
    for (uint32_t id : units[1]) EXPECT_EQ(UnitOf(id)->mBehaviorIndex, 2);
    for (uint32_t id : units[2]) EXPECT_NE(UnitOf(id)->mBehaviorIndex, 2);

    execute(hurt);
    for (uint32_t id : units[1]) EXPECT_EQ(UnitOf(id)->mHitPoints, 12);
    for (uint32_t id : units[2]) EXPECT_EQ(UnitOf(id)->mHitPoints, 100);

    execute(replace);
    size_t knights = 0;
    for (RTSUnit* u = mPlayers[2]->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
        if (auto* z = dynamic_cast<ZVComplexUnit*>(u); z != nullptr && z->GetClass() == knightClass) ++knights;
    EXPECT_EQ(knights, 6u);
    for (uint32_t id : units[2]) {
        const ZVComplexUnit* u = UnitOf(id);
        EXPECT_TRUE(u == nullptr || u->GetIsQueuedForRemoval());
    }
    // The other band is left as it was.
    for (uint32_t id : units[1]) {
        ZVComplexUnit* u = UnitOf(id);
        ASSERT_NE(u, nullptr);
        EXPECT_FALSE(u->GetIsQueuedForRemoval());
        EXPECT_NE(u->GetClass(), knightClass);
    }
}

// A graphic effect authored on the first band, saved and read back, starts
// on each of that band's units in turn (each beside the next, the last
// beside none) for the seconds typed, and on no unit of the other band.
TEST_F(ObjectEffectRunTest, AGraphicEffectOnAnObjectStartsOnItsUnitsAlone)
{
    ZVSETSEffect::sFileChoices = [](const char*, const char*) {
        return std::vector<UWideString>{UWideString("glow"), UWideString("smoke")};
    };
    screen->GetControl(kzvTSNewButton)->FireTriggerEvent(1008);
    Pump();
    ZVSMEffect* e = tab->GetRecord();
    ASSERT_NE(e, nullptr);
    Pick(tab->GetFamilyCombo(), ZVSMEffect::kGame - 1);
    Pick(panel().mCombos[0], ZVSMEffect::kGraphicEffect);
    panel().mRealBox->SetText(UWideString("1.5"));
    Pick(panel().mFileCombo, 2);
    Fire(panel().mRadioButtons[1], 1001);
    Pick(panel().mCombos[2], 1);
    screen->ApplyChanges();
    const uint32_t index = scenario->GetEffectIndex(e);

    FSMemoryFile file;
    ASSERT_EQ(scenario->Save(2, 49, file), 0);
    file.SetPosition(0, 0, false);
    ZVScenarioManager run;
    ASSERT_EQ(run.Load(2, 49, file), 0);
    std::vector<std::string> started;
    ZVGetScenarioGameServices().startUnitEffect = [&started](const UWideString& name, uint32_t unit, uint32_t second,
                                                             float seconds, int32_t list, int32_t point) {
        started.push_back(std::string(static_cast<const char*>(name)) + " " + std::to_string(unit) + " " +
                          std::to_string(second) + " " + std::to_string(seconds) + " " + std::to_string(list) + " " +
                          std::to_string(point));
    };
    ZVSMEffect* loaded = run.GetEffect(index);
    ASSERT_NE(loaded, nullptr);
    loaded->Execute(0, run);
    ZVGetScenarioGameServices().startUnitEffect = nullptr;
    std::vector<std::string> expected;
    for (size_t i = 0; i < units[1].size(); ++i)
        expected.push_back("smoke " + std::to_string(units[1][i]) + " " +
                           std::to_string(i + 1 < units[1].size() ? units[1][i + 1] : 0xFFFFFFFFu) + " " +
                           std::to_string(1.5f) + " -1 -1");
    EXPECT_EQ(started, expected);
}

// The preview plays the sequence on the units of its subject, a criteria
// object, in the order the list shows (three entries at one start time keep
// the order they were added in); the object keeps its criteria and its list,
// and the game's generator is never drawn.
TEST_F(ObjectEffectRunTest, ThePreviewPlaysTheSequenceInItsOrderOnACriteriaObjectLeftAsItWas)
{
    ZVSMObject* criteria = scenario->NewObject(3);
    criteria->mName = UWideString("first player's soldiers");
    criteria->mResolved = 0;
    criteria->mDynamic = 1;
    // The soldiers of the first band owned by anyone but nature (the
    // fixture's players are not the game's, so no selector names them).
    criteria->mSourceObject = 1;
    criteria->mOwners = 0;
    criteria->mExcludeOwners = 1;
    criteria->mUnitClass = 40;
    criteria->mMaximumCount = UWideString("20");
    criteria->mUnits = {units[2][0]};
    uint32_t draws = 0;
    scenario->mDraw = [&draws](int32_t low, int32_t) {
        ++draws;
        return low;
    };
    screen->GetControl(kzvTSNewButton)->FireTriggerEvent(1008);
    Pump();
    ZVSMEffect* e = tab->GetRecord();
    ASSERT_NE(e, nullptr);
    Pick(tab->GetFamilyCombo(), ZVSMEffect::kObject - 1);
    Pick(panel().mCombos[0], ZVSMEffect::kSetAnimation);
    Pick(panel().mScenarioCombos[1], 3);
    for (const unsigned long animation : {3ul, 5ul, 1ul}) {
        panel().mRealBox->SetText(UWideString("2"));
        Pick(panel().mCombos[1], animation);
        Fire(panel().mButtons[1], 1008);
    }
    EXPECT_EQ(criteria->mResolved, 0);
    EXPECT_EQ(criteria->mUnits, (std::vector<uint32_t>{units[2][0]}));
    EXPECT_EQ(draws, 0u);

    ASSERT_NE(scenario->mAnimationManager, nullptr);
    Fire(panel().mButtons[0], 1008);
    ASSERT_NE(gUserInterface, nullptr);
    gUserInterface->ExecuteActions();
    Pump();
    ZVSMAnimationManager& animations = *scenario->mAnimationManager;
    ASSERT_EQ(animations.mAnimations.size(), 1u);
    std::vector<int32_t> kinds;
    for (const ZVSMEAnimationData& step : animations.mAnimations[0]->mSteps) kinds.push_back(step.mAnimation);
    EXPECT_EQ(kinds, (std::vector<int32_t>{3, 5, 1}));
    // The player's six soldiers, in their player's order.
    EXPECT_EQ(animations.mAnimations[0]->mUnits, units[1]);
    // On the map: one step starts an update, asked of every unit (no unit
    // ends a cycle on the way).
    ZVSMAnimationUnits& stepping = ZVGetScenarioAnimationUnits();
    const ZVSMAnimationUnits before = stepping;
    stepping.advance = [](ZVComplexUnit&, uint32_t) { return 0u; };
    stepping.span = [](const ZVComplexUnit&, int32_t) { return 0u; };
    std::vector<int32_t> played;
    for (const uint32_t ms : {2000u, 1u, 1u}) {
        animations.Update(ms);
        for (uint32_t id : units[1]) EXPECT_EQ(UnitOf(id)->mAnimationRecordKind, UnitOf(units[1][0])->mAnimationRecordKind);
        played.push_back(UnitOf(units[1][0])->mAnimationRecordKind);
    }
    stepping = before;
    EXPECT_EQ(played, (std::vector<int32_t>{3, 5, 1}));
    // The commit before the preview left every entry at its own time (the
    // time box offering the sequence's end after an entry is added is not
    // an edit of the entry just added).
    ASSERT_EQ(e->mAnimationSteps.size(), 3u);
    for (const ZVSMEAnimationData& step : e->mAnimationSteps) EXPECT_EQ(step.mStartTime, 2000.0f);
    // The subject object is still a criteria object holding what it held.
    EXPECT_EQ(criteria->mResolved, 0);
    EXPECT_EQ(criteria->mDynamic, 1);
    EXPECT_EQ(criteria->mUnits, (std::vector<uint32_t>{units[2][0]}));
    EXPECT_EQ(draws, 0u);
    animations.StopAllAnimations();
    scenario->mDraw = nullptr;
}

// The sequence list names each entry's length on the model of the subject's
// first unit, and the time box offers the end of the last entry: a model
// whose animation k runs k + 1 frames of 100 ms.
TEST_F(ObjectEffectRunTest, TheSequenceShowsTheLengthsOfTheSubjectsAnimations)
{
    static RTSUnitDescriptor* model = nullptr;
    model = new RTSUnitDescriptor();
    for (size_t k = 0; k < krtsAnimationCount; ++k)
        model->mAnimationTiming[k] = RTSUnitDescriptor::AnimationTiming{10, 10 + uint32_t(k) + 1, 100, 0, 300, 1, 1, 0, 1};
    ZVWeaponServices& services = ZVGetWeaponServices();
    const auto before = services.mGetDescriptor;
    services.mGetDescriptor = [](const ZVComplexUnit&) -> const RTSUnitDescriptor* { return model; };
    screen->GetControl(kzvTSNewButton)->FireTriggerEvent(1008);
    Pump();
    ZVSMEffect* e = tab->GetRecord();
    ASSERT_NE(e, nullptr);
    Pick(tab->GetFamilyCombo(), ZVSMEffect::kObject - 1);
    Pick(panel().mCombos[0], ZVSMEffect::kSetAnimation);
    Pick(panel().mScenarioCombos[1], 1);
    const auto add = [this](const char* seconds, unsigned long animation) {
        panel().mRealBox->SetText(UWideString(seconds));
        Pick(panel().mCombos[1], animation);
        Fire(panel().mButtons[1], 1008);
    };
    add("0", 3);
    EXPECT_STREQ(static_cast<const char*>(ZVSETSEditLine(panel().mRealBox)), "0.40");
    add("1", 33);
    EXPECT_STREQ(static_cast<const char*>(ZVSETSEditLine(panel().mRealBox)), "4.40");
    std::vector<UWideString> lines;
    panel().mSingleList->GetDataArray(lines);
    ASSERT_EQ(lines.size(), 2u);
    const auto holds = [](const UWideString& line, const std::string& part) {
        return std::string(static_cast<const char*>(line)).find(part) != std::string::npos;
    };
    EXPECT_TRUE(holds(lines[0], "(0.40)/ar0.00")) << static_cast<const char*>(lines[0]);
    EXPECT_TRUE(holds(lines[1], "(3.40)/ar1.00")) << static_cast<const char*>(lines[1]);
    screen->ApplyChanges();
    ASSERT_EQ(e->mAnimationSteps.size(), 2u);
    EXPECT_EQ(e->mAnimationSteps[1].mStartTime, 1000.0f);
    // A kind past the model's table has no length: empty brackets, and the
    // offer counts a second for it.
    e->mAnimationSteps.push_back({2000.0f, 99, 0});
    const uint32_t shown = screen->GetCurrentTab()->mSelection;
    screen->Refresh();
    if (!screen->GetCurrentTab()->mHasEntry) screen->GetEntryList()->ChangeSelectionIndex(shown, true, false);
    Pump();
    panel().mSingleList->GetDataArray(lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(holds(lines[2], "99()/ar2.00")) << static_cast<const char*>(lines[2]);
    EXPECT_STREQ(static_cast<const char*>(ZVSETSEditLine(panel().mRealBox)), "3.00");
    services.mGetDescriptor = before;
    model->Dereference();
    model = nullptr;
}

} // namespace
