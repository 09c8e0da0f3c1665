// The set-animation kind of the object family: the sequence list, its sort,
// the sound choice, the preview, and the panel's events leaving with it.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "EffectTabFixture.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/editor/ZVSEAPreview.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

namespace {

// Drives the panel through its real controls, so each test covers the path from event to stored
// effect. Edits live in the panel until ApplyChanges or the queued preview writes them to the
// ZVSMEffect, which is why the tests commit before reading mAnimationSteps.
class AnimationEffectTest : public EffectTabTest {
public:
    void SetUp() override
    {
        EffectTabTest::SetUp();
        ZVSETSEffect::sFileChoices = [](const char* folder, const char*) {
            return std::string(folder) == "sounds\\" ? std::vector<UWideString>{UWideString("drums"), UWideString("horn")}
                                                     : std::vector<UWideString>{};
        };
        scenario->NewObject(1)->mName = UWideString("dancers");
    }
    // The family comes first because the later picks use the controls of that family's panel.
    // Family lines start at value 1, hence the minus one, while kind lines match their values
    // directly.
    ZVSMEffect& OpenAnimation()
    {
        ZVSMEffect& e = OpenEffect();
        Pick(tab->GetFamilyCombo(), ZVSMEffect::kObject - 1);
        Pick(panel().mCombos[0], ZVSMEffect::kSetAnimation);
        Pick(panel().mScenarioCombos[1], 1);
        return e;
    }
    // One entry through the controls: time in seconds, animation, loop.
    void AddEntry(const char* seconds, unsigned long animation, bool loop)
    {
        // Filling the controls stores nothing by itself; the press of button 1 makes the entry.
        // The loop box is set silently so that no event runs before that press.
        panel().mRealBox->SetText(UWideString(seconds));
        Pick(panel().mCombos[1], animation);
        panel().mCheckBoxes[1]->SetCheckedWithoutEventTrigger(loop);
        Fire(panel().mButtons[1], 1008);
    }
    static std::vector<int32_t> Kinds(const std::vector<ZVSMEAnimationData>& steps)
    {
        std::vector<int32_t> out;
        for (const ZVSMEAnimationData& s : steps) out.push_back(s.mAnimation);
        return out;
    }
    unsigned long SelectedLine()
    {
        unsigned long line = 99;
        EXPECT_EQ(panel().mSingleList->GetCurrentSelection(line), 0);
        return line;
    }
};

TEST_F(AnimationEffectTest, EntriesSortByStartTimeStablyAndSurviveReload)
{
    ZVSMEffect& e = OpenAnimation();
    // Three entries at one start time keep the order they were added in.
    AddEntry("2", 3, false);
    AddEntry("2", 5, true);
    AddEntry("2", 1, false);
    EXPECT_EQ(SelectedLine(), 2u);
    // An earlier entry goes first and stays selected.
    AddEntry("0.5", 7, false);
    EXPECT_EQ(SelectedLine(), 0u);
    Pick(panel().mFileCombo, 2);
    panel().mCheckBoxes[0]->SetChecked(false);
    screen->ApplyChanges();
    // The 0.5 s entry leads, then the three at 2 s in the order added: 3, 5, 1.
    EXPECT_EQ(Kinds(e.mAnimationSteps), (std::vector<int32_t>{7, 3, 5, 1}));
    // Typed seconds are stored as milliseconds: 0.5 becomes 500.
    EXPECT_EQ(e.mAnimationSteps[0].mStartTime, 500.0f);
    EXPECT_EQ(e.mAnimationSteps[2].mLoop, 1);
    EXPECT_STREQ(static_cast<const char*>(e.mMediaName), "horn");
    EXPECT_EQ(e.mUseAreaB, 0);
    EXPECT_EQ(e.mTargetObject, 1u);
    // The list shows the stored order; the looping entry's time in green.
    std::vector<UWideString> lines;
    panel().mSingleList->GetDataArray(lines);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(std::string(static_cast<const char*>(lines[2])).find("/ar/g255/r0/b0#2.00"), std::string::npos);
    EXPECT_NE(std::string(static_cast<const char*>(lines[0])).find("/ar0.50"), std::string::npos);

    const std::unique_ptr<ZVScenarioManager> again = Reloaded(*scenario);
    // The index comes from the original scenario, because e is not an object of the reloaded one.
    const ZVSMEffect* back = again->GetEffect(scenario->GetEffectIndex(&e));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mAnimationSteps, e.mAnimationSteps);
    EXPECT_STREQ(static_cast<const char*>(back->mMediaName), "horn");
}

TEST_F(AnimationEffectTest, ChangeAndRemoveActOnTheSelectedEntry)
{
    ZVSMEffect& e = OpenAnimation();
    AddEntry("1", 2, false);
    AddEntry("3", 4, false);
    // Selecting an entry shows it; changing its time moves it.
    panel().mSingleList->ChangeSelectionIndex(0, true, false);
    Pump();
    EXPECT_STREQ(static_cast<const char*>(ZVSETSEditLine(panel().mRealBox)), "1.00");
    panel().mRealBox->SetText(UWideString("5"));
    Fire(panel().mButtons[3], 1008);
    EXPECT_EQ(SelectedLine(), 1u);
    Fire(panel().mButtons[2], 1008);
    screen->ApplyChanges();
    ASSERT_EQ(e.mAnimationSteps.size(), 1u);
    // The moved entry was the one removed, which leaves animation 4.
    EXPECT_EQ(e.mAnimationSteps[0].mAnimation, 4);
    // Without a selected line neither does anything.
    screen->Refresh();
    Fire(panel().mButtons[2], 1008);
    Fire(panel().mButtons[3], 1008);
    screen->ApplyChanges();
    EXPECT_EQ(e.mAnimationSteps.size(), 1u);
}

TEST_F(AnimationEffectTest, ShowingLeavesTheSubjectAndHostileValuesAsTheyAre)
{
    ZVSMEffect& e = OpenEffect();
    e.mFamily = ZVSMEffect::kObject;
    e.mObjectKind = ZVSMEffect::kSetAnimation;
    e.mTargetObject = 1;
    e.mMediaName = UWideString("gone");
    // A start time that is not a number, animation numbers outside the list, a loop value of 7 and
    // times out of order: showing and applying must neither sort nor correct them.
    e.mAnimationSteps = {{std::numeric_limits<float>::quiet_NaN(), 99, 1}, {300.0f, 2, 0}, {100.0f, -4, 7}};
    // A criteria object: showing never turns it into a unit list.
    ZVSMObject& subject = *scenario->GetObject(1);
    subject.mResolved = 0;
    subject.mUnits = {77, 78};
    // Saved bytes are compared because a NaN never equals itself, so comparing the steps directly
    // would fail even when unchanged.
    const std::string before = SavedBytes(*scenario);
    screen->Refresh();
    std::vector<UWideString> lines;
    panel().mSingleList->GetDataArray(lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::string(static_cast<const char*>(lines[0])).rfind("99", 0), 0u);
    screen->ApplyChanges();
    EXPECT_EQ(SavedBytes(*scenario), before);
    EXPECT_EQ(subject.mResolved, 0);
    EXPECT_EQ(subject.mUnits, (std::vector<uint32_t>{77, 78}));
    EXPECT_STREQ(static_cast<const char*>(e.mMediaName), "gone");
    // Sound line 0 stores no sound.
    Pick(panel().mFileCombo, 0);
    screen->ApplyChanges();
    EXPECT_EQ(e.mMediaName.GetLength(), 0u);
}

TEST_F(AnimationEffectTest, AnotherKindRunsNoneOfTheAnimationEvents)
{
    ZVSMEffect& e = OpenAnimation();
    AddEntry("1", 2, false);
    screen->ApplyChanges();
    Pick(panel().mCombos[0], ZVSMEffect::kKill);
    // Switching the kind must detach the handlers, since the same controls serve other kinds.
    for (UIButton* button : panel().mButtons) EXPECT_EQ(button->GetTriggerEvent(1008), nullptr);
    EXPECT_EQ(panel().mSingleList->GetTriggerEvent(1003), nullptr);
    EXPECT_EQ(panel().mScenarioCombos[1]->GetTriggerEvent(1003), nullptr);
    // With its event gone the add button changes nothing, so the one step committed earlier
    // remains.
    Fire(panel().mButtons[1], 1008);
    Pick(panel().mScenarioCombos[1], 0);
    screen->ApplyChanges();
    EXPECT_EQ(e.mObjectKind, uint32_t(ZVSMEffect::kKill));
    EXPECT_EQ(e.mAnimationSteps.size(), 1u);
}

TEST_F(AnimationEffectTest, PreviewCommitsTheEffectFromTheInterfaceQueue)
{
    ZVSMEffect& e = OpenAnimation();
    AddEntry("1", 2, false);
    Fire(panel().mButtons[0], 1008);
    // Nothing is committed until the queued preview runs.
    EXPECT_TRUE(e.mAnimationSteps.empty());
    ASSERT_NE(gUserInterface, nullptr);
    // Running the queue performs the preview, which stores the step without a call to
    // ApplyChanges.
    gUserInterface->ExecuteActions();
    Pump();
    ASSERT_EQ(e.mAnimationSteps.size(), 1u);
    // The panel shows the effect again, its events attached anew.
    EXPECT_NE(panel().mButtons[1]->GetTriggerEvent(1008), nullptr);
}

} // namespace
