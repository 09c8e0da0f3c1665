// Records a crafted file may hold, shown on every tab, and a scenario
// edited through the tabs, saved and read back.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <memory>
#include <string>

#include "TriggerScreenFixture.h"
#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/editor/ZVSETSCondition.h"
#include "halvenmoor/editor/ZVSETSEffect.h"

namespace {

// Fills a scenario with values that the tabs cannot display, walks through the tabs and compares
// the saved bytes before and after. Selecting a line loads a record into the controls and leaving
// it may write the controls back, so a control that rounds, clamps or falls back to a default
// would change the bytes. The static player-count hooks are set to three for the length of a test.
// One test passes the records through a real file and the loader first, and another makes ordinary
// edits and checks that they survive a reload.
class HostileTest : public TriggerScreenFixture {
public:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the hooks are changed only while
        // it stands.
        TriggerScreenFixture::SetUp();
        ZVSETSCondition::sPlayerCount = [] { return 3u; };
        ZVSETSEffect::sPlayerCount = [] { return 3u; };
    }
    void TearDown() override
    {
        // The hooks are static, so a count left behind would reach tests of other fixtures.
        ZVSETSCondition::sPlayerCount = nullptr;
        ZVSETSEffect::sPlayerCount = nullptr;
        TriggerScreenFixture::TearDown();
    }
    // Values the loader accepts that no control can show: conditions,
    // effects, a trigger and an object.
    void AddHostileRecords()
    {
        // Index 3 is the first one free for a new condition, and 1 for an effect; the New button
        // gives the same numbers in the editing test below.
        ZVSMCondition* kind12 = scenario->NewCondition(3);
        kind12->mKind = 12;
        ZVSMCondition* player20 = scenario->NewCondition(4);
        player20->mKind = ZVSMCondition::kDefeated;
        // Players are stored from 7 upward, so 20 would be player 14, far past the count of three.
        player20->mPlayersA = 20;
        ZVSMCondition* trigger = scenario->NewCondition(5);
        trigger->mKind = ZVSMCondition::kTriggerAttribute;
        trigger->mTrigger = 50;
        trigger->mTestActive = 7;
        ZVSMCondition* game = scenario->NewCondition(6);
        game->mKind = ZVSMCondition::kGame;
        // The range is upside down, 50 to 20. A panel that sorted or clamped the two ends would
        // change the record.
        game->mEarliestSecond = 50;
        game->mLatestSecond = 20;
        game->mHour = 40;
        game->mDifficulty = 9;
        ZVSMEffect* family9 = scenario->NewEffect(1);
        family9->mFamily = 9;
        ZVSMEffect* kind12Effect = scenario->NewEffect(2);
        kind12Effect->mFamily = ZVSMEffect::kGame;
        kind12Effect->mGameKind = 12;
        ZVSMEffect* counter = scenario->NewEffect(3);
        counter->mFamily = ZVSMEffect::kGame;
        counter->mGameKind = ZVSMEffect::kCounter;
        // The four operation buttons stand for 0 to 3, so none of them can show 9.
        counter->mHour = 9;
        counter->mExtraText = UWideString(std::string(400, 'x').c_str());
        ZVSMEffect* weather = scenario->NewEffect(4);
        weather->mFamily = ZVSMEffect::kGame;
        weather->mGameKind = ZVSMEffect::kAmbientWeather;
        weather->mText = UWideString("gone");
        // In the panel's unit this is 4000000 seconds. It also exceeds the largest signed 32-bit
        // number, 2147483647, so a signed conversion on the way would turn it negative.
        weather->mTime = 4000000000u;
        ZVSMEffect* ai = scenario->NewEffect(5);
        ai->mFamily = ZVSMEffect::kAI;
        ai->mPlayer = 20;
        ZVSMTrigger* t = scenario->NewTrigger(0);
        // Not-a-number differs even from itself, so a test such as "new value != old value" would
        // report a change that nobody made.
        t->mCheckInterval = std::nanf("");
        t->SetCondition(0, 3, 400);
        // The largest 32-bit index: adding 1 to it to get a row would wrap round to 0.
        t->SetEffect(0, 4294967295u, 77);
        scenario->NewObject(1);
    }
    // Effects of every family with values no control of their panels shows,
    // from manager index next on.
    void AddHostileEffects(uint32_t next)
    {
        // The member pointer says which family's kind field receives the value. Each call takes
        // the next index and returns the record, so one more field can be set on the same line.
        const auto effect = [&](uint32_t family, uint32_t ZVSMEffect::*kind, uint32_t value) {
            ZVSMEffect* e = scenario->NewEffect(next++);
            e->mFamily = family;
            e->*kind = value;
            return e;
        };
        effect(ZVSMEffect::kObject, &ZVSMEffect::mObjectKind, 20);
        effect(ZVSMEffect::kMedia, &ZVSMEffect::mMediaKind, 12);
        ZVSMEffect* animation = effect(ZVSMEffect::kObject, &ZVSMEffect::mObjectKind, ZVSMEffect::kSetAnimation);
        animation->mAnimationSteps = {{std::nanf(""), 99, 3}, {-5.0f, -1, 0}};
        // Only object 1 is created in the test that uses these effects, so this reference has no
        // row in the combo.
        animation->mTargetObject = 40;
        effect(ZVSMEffect::kPlayer, &ZVSMEffect::mPlayerKind, ZVSMEffect::kTechnology)->mTechnologyMode = 7;
        effect(ZVSMEffect::kAI, &ZVSMEffect::mAIKind, 4)->mAIToggle = 9;
        effect(ZVSMEffect::kObject, &ZVSMEffect::mObjectKind, ZVSMEffect::kObjectToArea)->mDestination = 70;
        effect(ZVSMEffect::kObject, &ZVSMEffect::mObjectKind, ZVSMEffect::kSetObjectStance)->mCode = 40;
        effect(ZVSMEffect::kObject, &ZVSMEffect::mObjectKind, ZVSMEffect::kSetObjectAttribute)->mAttribute = 99;
        effect(ZVSMEffect::kObject, &ZVSMEffect::mObjectKind, ZVSMEffect::kReplaceObject)->mUnitClass = 5000;
        effect(ZVSMEffect::kPlayer, &ZVSMEffect::mPlayerKind, ZVSMEffect::kVisibility)->mValueA = 7;
        effect(ZVSMEffect::kPlayer, &ZVSMEffect::mPlayerKind, ZVSMEffect::kDiplomacy)->mDiplomacyStance = 9;
        effect(ZVSMEffect::kPlayer, &ZVSMEffect::mPlayerKind, ZVSMEffect::kResource)->mResourceKind = 99;
        // The panels' buttons write 1 or 0 to this field. Storing any true value as 1 would lose
        // the 5.
        effect(ZVSMEffect::kPlayer, &ZVSMEffect::mPlayerKind, ZVSMEffect::kMiniMapFlare)->mGrant = 5;
        effect(ZVSMEffect::kMedia, &ZVSMEffect::mMediaKind, ZVSMEffect::kChangeText)->mTextSlot = 9;
        effect(ZVSMEffect::kMedia, &ZVSMEffect::mMediaKind, ZVSMEffect::kPlayMusic)->mSeconds = 70;
        effect(ZVSMEffect::kTrigger, &ZVSMEffect::mTriggerAction, 9)->mTrigger = 50;
        ZVSMEffect* view = effect(ZVSMEffect::kPlayer, &ZVSMEffect::mPlayerKind, ZVSMEffect::kPlayerView);
        view->mUseAreaA = 7;
        view->mObjectB = 90;
        view->mValueB = 500;
        effect(ZVSMEffect::kPlayer, &ZVSMEffect::mPlayerKind, ZVSMEffect::kObjective)->mObjective = 60;
        ZVSMEffect* target = effect(ZVSMEffect::kAI, &ZVSMEffect::mAIKind, 0);
        // Another flag holding neither 0 nor 1, together with an area that does not exist.
        target->mUseAreaA = 3;
        target->mAreaA = 80;
        effect(ZVSMEffect::kAI, &ZVSMEffect::mAIKind, 5)->mAIAttribute = 400;
        effect(ZVSMEffect::kAI, &ZVSMEffect::mAIKind, ZVSMEffect::kAISetFavoriteUnit)->mTargetObject = 9000;
        ZVSMEffect* dialogue = effect(ZVSMEffect::kMedia, &ZVSMEffect::mMediaKind, ZVSMEffect::kSendDialog);
        dialogue->mValueA = 300;
        dialogue->mTargetObject = 70;
        dialogue->mMediaName = UWideString("gone");
        dialogue->mViewEffect = 500;
        // The answers are saved as a list, so the five of them must come back in number, order and
        // value.
        effect(ZVSMEffect::kMedia, &ZVSMEffect::mMediaKind, ZVSMEffect::kQuestion)->mAnswers = {
            {UWideString("a"), 900}, {UWideString("b"), 1}, {UWideString("c"), 2}, {UWideString("d"), 3}, {UWideString("e"), 4}};
    }
    // Every line of every tab shown in turn, then the page left.
    void ShowEverything()
    {
        OpenPage();
        for (uint32_t k = 0; k < kzvTSKindCount; ++k) {
            screen->ShowTab(kzvTSFirstTabButton + k, true);
            // Moving from line to line also leaves the previous record, which is when a tab could
            // write its controls back.
            for (unsigned long line = 0; line < screen->GetEntryList()->GetNumLines(); ++line) SelectListLine(line);
        }
        // Leaving the page applies what is on it without ApplyChanges. Without this step the last
        // record shown would never be put to that test.
        editor->SwitchPage(kSEPageTable[0].mGroup, 0);
        Pump();
    }
};

TEST_F(HostileTest, EveryRecordShownLeavesTheSavedBytesAsTheyWere)
{
    AddHostileRecords();
    const std::string before = SavedBytes(*scenario);
    // Guards against an empty or failed save, which would make the comparison below succeed for
    // nothing.
    ASSERT_GT(before.size(), 1000u);
    ShowEverything();
    EXPECT_EQ(SavedBytes(*scenario), before);
}

TEST_F(HostileTest, EffectPanelsShownWithValuesNoControlShowsLeaveThemAsTheyWere)
{
    AddHostileEffects(1);
    // Gives the object lists one real entry, so a combo that fell back to it would alter the
    // references to missing objects.
    scenario->NewObject(1);
    const std::string before = SavedBytes(*scenario);
    ShowEverything();
    EXPECT_EQ(SavedBytes(*scenario), before);
}

// The crafted records written to a file, and that file read by the
// scenario's loader as the edited scenario: the loader keeps the values, the
// tabs show every record, and the scenario saved afterwards is the file.
TEST_F(HostileTest, AHostileFileReadByTheLoaderIsShownOnEveryTabAndSavedAsItWas)
{
    // Kinds, families and players past what the editors know, and numbers
    // no control takes; the loader refuses references past their lists,
    // so these refer to records that exist.
    scenario->NewCondition(3)->mKind = 12;
    ZVSMCondition* player20 = scenario->NewCondition(4);
    player20->mKind = ZVSMCondition::kDefeated;
    player20->mPlayersA = 20;
    uint32_t next = 1;
    const auto effect = [&](uint32_t family, uint32_t ZVSMEffect::*kind, uint32_t value) {
        ZVSMEffect* e = scenario->NewEffect(next++);
        e->mFamily = family;
        // The kind may be left out, because family 9 has no kind field of its own.
        if (kind != nullptr) e->*kind = value;
        return e;
    };
    effect(9, nullptr, 0);
    effect(ZVSMEffect::kObject, &ZVSMEffect::mObjectKind, 20);
    effect(ZVSMEffect::kMedia, &ZVSMEffect::mMediaKind, 12);
    effect(ZVSMEffect::kAI, &ZVSMEffect::mAIKind, 1)->mPlayer = 20;
    // This is the fifth call, so the record has index 5, by which it is looked up after loading.
    ZVSMEffect* animation = effect(ZVSMEffect::kObject, &ZVSMEffect::mObjectKind, ZVSMEffect::kSetAnimation);
    // 3.0e38 is finite and just under the largest float, about 3.4e38, so the loader takes it, yet
    // multiplying it by 10 in float would already overflow to infinity.
    animation->mAnimationSteps = {{3.0e38f, 99, 3}, {-5.0f, -1, 0}};
    // The object is created further down but before the first save, so the reference is valid in
    // the file.
    animation->mTargetObject = 1;
    effect(ZVSMEffect::kPlayer, &ZVSMEffect::mPlayerKind, ZVSMEffect::kTechnology)->mTechnologyMode = 7;
    effect(ZVSMEffect::kAI, &ZVSMEffect::mAIKind, 4)->mAIToggle = 9;
    ZVSMTrigger* t = scenario->NewTrigger(0);
    t->mCheckInterval = 3.0e38f;
    t->SetCondition(0, 3, 0);
    t->SetEffect(0, 1, 0);
    scenario->NewObject(1);
    // A float that is not a number is refused by the loader (the file is
    // damaged, and the manager keeps its built-ins alone): the tabs never
    // see one from a file.
    {
        t->mCheckInterval = std::nanf("");
        FSMemoryFile damaged;
        // Saving does not object to the value; the refusal comes from loading. Both calls are
        // given the same two numbers.
        ASSERT_EQ(scenario->Save(2, 49, damaged), 0);
        // Writing leaves the position at the end, so it is set back to the start before reading.
        damaged.SetPosition(0, 0, false);
        ZVScenarioManager refused;
        EXPECT_NE(refused.Load(2, 49, damaged), 0);
        // The saved scenario had one trigger, so an empty list shows that nothing was kept from
        // the half-read file.
        EXPECT_TRUE(refused.mTriggers.empty());
        // The finite value is put back, because the same trigger goes into the file written next.
        t->mCheckInterval = 3.0e38f;
    }
    // This has to be a writable array: mkdtemp replaces the six X characters in place, and the
    // path is built from the result.
    char pattern[] = "/tmp/hostile-scenario-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    const std::filesystem::path path = folder / "Hostile.scenario";
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before it is opened for reading.
    std::ofstream(path, std::ios::binary) << SavedBytes(*scenario);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The content is in memory by now. Removing the folder before the next assertion means that a
    // failure there leaves nothing behind.
    std::filesystem::remove_all(folder);
    ASSERT_GT(bytes.size(), 1000u);
    FSMemoryFile file;
    ASSERT_EQ(file.Write(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    file.SetPosition(0, 0, false);
    auto loaded = std::make_unique<ZVScenarioManager>();
    ASSERT_EQ(loaded->Load(2, 49, file), 0);
    // Until loading has succeeded the unique_ptr frees the manager if an assertion ends the test.
    // From here on the fixture and the world share the loaded one, and records must be looked up
    // again by index, since t and animation belong to the earlier scenario.
    scenario = loaded.release();
    gWorld.SetScenarioManager(scenario);
    // The loader kept what no control shows.
    ASSERT_NE(scenario->GetCondition(3), nullptr);
    EXPECT_EQ(scenario->GetCondition(3)->mKind, 12u);
    ASSERT_NE(scenario->GetEffect(1), nullptr);
    EXPECT_EQ(scenario->GetEffect(1)->mFamily, 9u);
    ASSERT_NE(scenario->GetEffect(5), nullptr);
    // The size is asserted before the first step is read, as indexing an empty list would be
    // undefined.
    ASSERT_EQ(scenario->GetEffect(5)->mAnimationSteps.size(), 2u);
    EXPECT_EQ(scenario->GetEffect(5)->mAnimationSteps[0].mAnimation, 99);
    ASSERT_NE(scenario->GetTrigger(0), nullptr);
    EXPECT_EQ(scenario->GetTrigger(0)->mCheckInterval, 3.0e38f);
    ShowEverything();
    // The comparison is with the bytes read from the file, so it covers loading, showing and
    // saving in one.
    EXPECT_EQ(SavedBytes(*scenario), bytes);
}

TEST_F(HostileTest, AScenarioEditedThroughTheTabsReadsBackTheSame)
{
    OpenPage();
    screen->ShowTab(kzvTSFirstTabButton + kzvTSCondition, true);
    Fire(kzvTSNewButton, 1008);
    auto* conditions = dynamic_cast<ZVSETSCondition*>(screen->GetTab(kzvTSCondition));
    // The kinds in this combo begin at 2, so row 0 is kind 2; the family combo below begins at 1.
    Pick(conditions->GetKindCombo(), ZVSMCondition::kGame - 2);
    screen->ShowTab(kzvTSFirstTabButton + kzvTSEffect, true);
    Fire(kzvTSNewButton, 1008);
    auto* effects = dynamic_cast<ZVSETSEffect*>(screen->GetTab(kzvTSEffect));
    Pick(effects->GetFamilyCombo(), ZVSMEffect::kGame - 1);
    Pick(effects->GetControls().mCombos[0], ZVSMEffect::kEndCinematic);
    screen->ShowTab(kzvTSFirstTabButton + kzvTSObject, true);
    Fire(kzvTSNewButton, 1008);
    // The trigger comes last because its combos can only offer a condition and an effect that
    // already exist.
    screen->ShowTab(kzvTSFirstTabButton + kzvTSTrigger, true);
    Fire(kzvTSNewButton, 1008);
    Pick(trigger->GetConditionCombo(), 3);
    Pick(trigger->GetEffectCombo(), 1);
    Type(trigger->GetDelayEdit(), "1.5");
    // There is no ApplyChanges in this test: leaving the page has to store the typed delay.
    editor->SwitchPage(kSEPageTable[0].mGroup, 0);
    ASSERT_EQ(scenario->mTriggers.size(), 1u);
    EXPECT_EQ(scenario->mTriggers[0]->mConditions[0]->mCondition, 3u);
    EXPECT_EQ(scenario->mTriggers[0]->mEffects[0]->mEffect, 1u);
    // Delays are typed in seconds and stored in hundredths: 1.5 becomes 150.
    EXPECT_EQ(scenario->mTriggers[0]->mEffects[0]->mDelay, 150u);
    EXPECT_EQ(scenario->mConditions[3]->mKind, uint32_t(ZVSMCondition::kGame));
    EXPECT_EQ(scenario->mEffects[1]->mGameKind, uint32_t(ZVSMEffect::kEndCinematic));
    const std::unique_ptr<ZVScenarioManager> again = Reloaded(*scenario);
    EXPECT_EQ(SavedBytes(*again), SavedBytes(*scenario));
}

TEST_F(HostileTest, LoweringThePlayerCountRewritesNoRecord)
{
    ZVSMCondition* c = scenario->NewCondition(3);
    c->mKind = ZVSMCondition::kDiplomacy;
    c->mPlayersA = 9;  // player 3
    // Player 2 is still within the count, so this condition mixes a player that can be shown with
    // one that cannot.
    c->mPlayersB = 8;
    ZVSMEffect* e = scenario->NewEffect(1);
    e->mFamily = ZVSMEffect::kAI;
    e->mPlayer = 9;
    const std::string before = SavedBytes(*scenario);
    // Three players (0 to 2): player 3 is past the count.
    ShowEverything();
    EXPECT_EQ(SavedBytes(*scenario), before);
    // The fields are checked as well as the bytes, so a failure names the record that was
    // rewritten.
    EXPECT_EQ(c->mPlayersA, 9u);
    EXPECT_EQ(e->mPlayer, 9u);
}

} // namespace
