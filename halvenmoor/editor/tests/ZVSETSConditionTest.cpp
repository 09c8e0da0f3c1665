// The condition tab: each kind set through its editor and applied, the
// manager's test of what was stored, default names, and records the tab
// shows read-only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TriggerScreenFixture.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSETSCondition.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/scenario/tests/ZVScenarioFixture.h"

namespace {

// Drives the condition tab through its controls and checks what reaches the scenario's condition
// records. The tests share the inherited screen and scenario and the tab fetched in SetUp;
// OpenCondition adds a record and returns it, the test then picks a kind, works the pooled
// controls and calls ApplyChanges, which writes the entry back. Stored conditions are evaluated on
// the scenario itself, or on a reloaded copy with a world of its own. Other tests write a record
// first and look at how the tab shows it, and the last one checks the player combo's line
// arithmetic without a screen.
class ConditionTabTest : public TriggerScreenFixture {
public:
    void SetUp() override
    {
        TriggerScreenFixture::SetUp();
        // A count of 3 makes the player combos list two single players, values 7 and 8, because
        // the list holds one player fewer than the count. The line numbers picked in the tests
        // depend on this.
        ZVSETSCondition::sPlayerCount = [] { return 3u; };
        ZVSETSCondition::sResearchChoices = [] {
            return std::vector<std::pair<uint32_t, UWideString>>{{20, UWideString("Bronze")}, {5, UWideString("Epoch")}};
        };
        tab = dynamic_cast<ZVSETSCondition*>(screen->GetTab(kzvTSCondition));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use tab
        // without checking it again.
        ASSERT_NE(tab, nullptr);
    }
    void TearDown() override
    {
        // Both hooks are static and would outlive this test, so they are cleared before the base
        // class takes the screen down.
        ZVSETSCondition::sPlayerCount = nullptr;
        ZVSETSCondition::sResearchChoices = nullptr;
        TriggerScreenFixture::TearDown();
    }
    // One new condition on the condition tab, shown.
    ZVSMCondition& OpenCondition()
    {
        // The order matters: the page has to be open and the condition tab shown before the new
        // button is fired, so that it adds a condition.
        OpenPage();
        screen->ShowTab(kzvTSFirstTabButton + kzvTSCondition, true);
        Fire(kzvTSNewButton, 1008);
        return *scenario->mConditions[ZVScenarioManager::kBuiltInConditions + tab->mSelection];
    }
    // The kinds share these controls, so the meaning of one depends on the kind picked: mCombos[0]
    // holds the item for a player value, the technology for research and the stance for diplomacy.
    // Pick the kind before touching them.
    ZVSETSConditionControls& pool() { return tab->GetControls(); }
    ZVSETSCondition* tab = nullptr;
};

// Sets the fixture world so that the stored condition holds (or not).
using Arrange = std::function<void(ZVScenarioManager&, ZVWorld&, bool holds)>;

// One row per kind. edit works the controls after the kind is picked; check runs twice, after the
// first apply and after a second one with nothing edited, so it must only look at the record. A
// row with truth 0 or 1 is evaluated at once, while a row with -1 needs an arrange function.
struct KindCase {
    uint32_t kind;
    std::function<void(ConditionTabTest&)> edit;
    std::function<void(const ZVSMCondition&)> check;
    int truth;  // -1: tested on the fixture world instead
    // Having this function is what puts the row on the list for the second pass. It is called once
    // with holds true and once with false, on a new world each time.
    Arrange arrange = nullptr;
};

// The player must exist in the world, since the result is dereferenced at once. The tests ask for
// players 1 to 3.
ZVPlayer& PlayerIn(ZVWorld& world, uint32_t n) { return *static_cast<ZVPlayer*>(world.GetPlayer(n)); }

// Works in two passes. The first creates one record per row, edits, applies and shows it again;
// the second reloads the finished scenario and evaluates the records that need a world, in both
// directions.
TEST_F(ConditionTabTest, EachKindSetThroughItsEditor)
{
    scenario->NewTrigger(0);
    scenario->NewTrigger(1)->mActive = 1;
    // Mask 222 with three players: 29051, 29052, 29053, 29054, 29056, then
    // players 1 and 2 (values 7 and 8) on lines 5 and 6.
    const KindCase cases[] = {
        {ZVSMCondition::kPlayerValue,
         [](ConditionTabTest& f) {
             f.Pick(f.pool().mPlayerCombos[0], 5);
             f.Pick(f.pool().mCombos[0], 4);
             f.Pick(f.pool().mCombos[1], 3);
             f.pool().mNumberBoxes[0]->SetText(UWideString("25"));
         },
         [](const ZVSMCondition& c) {
             EXPECT_EQ(c.mPlayersA, 7u);
             EXPECT_EQ(c.mItemA, 4u);
             EXPECT_EQ(c.mComparison, 3u);
             EXPECT_EQ(c.mAmount, 25u);
             EXPECT_EQ(c.mCompareWithPlayers, 0);
         },
         -1,
         [](ZVScenarioManager&, ZVWorld& w, bool holds) { PlayerIn(w, 1).SetResource(3, holds ? 25 : 24); }},
        {ZVSMCondition::kResearch,
         [](ConditionTabTest& f) {
             f.Pick(f.pool().mPlayerCombos[0], 6);
             f.Pick(f.pool().mCombos[0], 1);
         },
         [](const ZVSMCondition& c) {
             EXPECT_EQ(c.mPlayersA, 8u);
             EXPECT_EQ(c.mTechnology, 5u);
         },
         -1,
         [](ZVScenarioManager&, ZVWorld& w, bool holds) {
             ZVPlayer& p = PlayerIn(w, 2);
             p.mTechTree = std::make_unique<ZVTechTree>();
             p.mTechTree->mCurrentEpoch = holds ? 5 : 4;
         }},
        {ZVSMCondition::kDefeated, [](ConditionTabTest& f) { f.Pick(f.pool().mPlayerCombos[0], 0); },
         [](const ZVSMCondition& c) { EXPECT_EQ(c.mPlayersA, 1u); },
         -1,
         [](ZVScenarioManager&, ZVWorld& w, bool holds) {
             if (!holds) return;
             PlayerIn(w, 1).SetQuitState(2);
             PlayerIn(w, 3).SetQuitState(2);
         }},
        {ZVSMCondition::kTriggerAttribute,
         [](ConditionTabTest& f) {
             f.Pick(f.pool().mScenarioCombos[0], 1);
             f.pool().mCheckBoxes[0]->SetChecked(true);
         },
         [](const ZVSMCondition& c) {
             EXPECT_EQ(c.mTrigger, 1u);
             EXPECT_EQ(c.mTestActive, 1);
             EXPECT_EQ(c.mTestFired, 0);
         },
         1},
        {ZVSMCondition::kDiplomacy,
         [](ConditionTabTest& f) {
             f.Pick(f.pool().mPlayerCombos[0], 6);
             f.Pick(f.pool().mPlayerCombos[1], 5);
             f.Pick(f.pool().mCombos[0], 1);
         },
         [](const ZVSMCondition& c) {
             EXPECT_EQ(c.mPlayersA, 8u);
             EXPECT_EQ(c.mPlayersB, 7u);
             EXPECT_EQ(c.mStance, 1u);
         },
         -1,
         [](ZVScenarioManager&, ZVWorld& w, bool holds) {
             // The world as set up already satisfies stance 1 between players 2 and 1, so only the
             // failing case has something to change.
             if (!holds) PlayerIn(w, 2).SetDiplomaticStance(1, 0);
         }},
        {ZVSMCondition::kGame,
         [](ConditionTabTest& f) {
             f.pool().mCheckBoxes[1]->SetChecked(true);
             // The number boxes appear as a result of checking the box, and the pending work is
             // pumped before their display mode is read.
             f.Pump();
             EXPECT_EQ(f.pool().mNumberBoxes[0]->GetDisplayMode(), 1u);
             // The two bounds are entered crosswise, 50 and 20, and both are stored as 20: the
             // larger is lowered to the smaller, not swapped with it.
             f.pool().mNumberBoxes[0]->SetText(UWideString("50"));
             f.pool().mNumberBoxes[1]->SetText(UWideString("20"));
             // Scenario time counts milliseconds, so this is second 20. It lies exactly on both
             // stored bounds, and the condition must still hold, which makes the range inclusive
             // at both ends.
             f.scenario->mScenarioTime = 20000.0f;
         },
         [](const ZVSMCondition& c) {
             EXPECT_EQ(c.mTestTime, 1);
             EXPECT_EQ(c.mEarliestSecond, 20u);
             EXPECT_EQ(c.mLatestSecond, 20u);
             EXPECT_EQ(c.mTestDifficulty, 0);
         },
         1},
        {ZVSMCondition::kGameCounter,
         [](ConditionTabTest& f) {
             // Radio 0 selects the timed form, stored as mTestTime 1. Radio 1, used in a later
             // test, stores 0.
             f.Fire(f.pool().mRadioButtons[0], 1001);
             f.pool().mNumberBoxes[0]->SetText(UWideString("10"));
         },
         [](const ZVSMCondition& c) {
             EXPECT_EQ(c.mTestTime, 1);
             EXPECT_EQ(c.mLatestSecond, 10u);
         },
         0},  // no counter runs
        {ZVSMCondition::kChatMessage,
         [](ConditionTabTest& f) {
             f.Pick(f.pool().mPlayerCombos[0], 5);
             f.pool().mTextBox->SetText(UWideString("hello"));
         },
         [](const ZVSMCondition& c) {
             EXPECT_EQ(c.mPlayersA, 7u);
             EXPECT_STREQ(static_cast<const char*>(c.mChatText), "hello");
         },
         -1,
         [](ZVScenarioManager& m, ZVWorld&, bool holds) {
             // Chat lines are kept by player number. The stored "hello" has to be found inside a
             // longer line and regardless of case, so "Well, HeLLo all" matches while "goodbye"
             // does not.
             m.mChatLines[1].push_back(UWideString(holds ? "Well, HeLLo all" : "goodbye"));
             // Another player's line does not count.
             m.mChatLines[2].push_back(UWideString("hello"));
         }},
    };
    // Holds the index of a record and not its address, because a reloaded manager has records of
    // its own. The row pointers stay valid as long as the cases array in this test.
    std::vector<std::pair<const KindCase*, uint32_t>> onTheWorld;
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        ZVSMCondition& record = OpenCondition();
        if (c.arrange) {
            for (uint32_t i = 0; i < scenario->mConditions.size(); ++i)
                if (scenario->mConditions[i].get() == &record) onTheWorld.emplace_back(&c, i);
        }
        Pick(tab->GetKindCombo(), c.kind - 2);
        EXPECT_EQ(tab->GetCurrentKind(), c.kind);
        // The record keeps its kind until the entry is applied.
        EXPECT_EQ(record.mKind, uint32_t(ZVSMCondition::kPlayerValue));
        c.edit(*this);
        Pump();
        screen->ApplyChanges();
        EXPECT_EQ(record.mKind, c.kind);
        c.check(record);
        if (c.truth >= 0) {
            EXPECT_EQ(record.Evaluate(*scenario), c.truth == 1);
        }
        // Shown again, the editor holds what was stored.
        screen->ShowTab(kzvTSFirstTabButton + kzvTSTrigger, true);
        screen->ShowTab(kzvTSFirstTabButton + kzvTSCondition, true);
        EXPECT_EQ(tab->GetCurrentKind(), c.kind);
        // Applying again with nothing edited must write back the same values, which shows that the
        // controls were filled completely from the record.
        screen->ApplyChanges();
        c.check(record);
    }
    // The stored conditions tested by a manager read back from the
    // scenario, on a world of its own: a fresh world each time, arranged so
    // that the condition holds and then so that it does not.
    ASSERT_EQ(onTheWorld.size(), 5u);
    for (const auto& [c, index] : onTheWorld)
        for (const bool holds : {true, false}) {
            SCOPED_TRACE(std::to_string(c->kind) + (holds ? " holds" : " fails"));
            const std::unique_ptr<ZVScenarioManager> run = Reloaded(*scenario);
            ZVSMTestWorld world;
            ZVSMAddFixturePlayers(world);
            run->SetWorld(&world);
            c->arrange(*run, world, holds);
            ASSERT_NE(run->GetCondition(index), nullptr);
            EXPECT_EQ(run->GetCondition(index)->mKind, c->kind);
            EXPECT_EQ(run->GetCondition(index)->Evaluate(*run), holds);
            // Locals are destroyed in reverse order, so the world goes before the manager.
            // Detaching it first keeps the manager from holding a pointer to a destroyed world.
            run->SetWorld(nullptr);
        }
}

// A default name is the first word of the kind's text plus a part taken from the settings, in
// angle brackets. It must appear in the record and in the list while editing, before ApplyChanges,
// and applying must not alter it.
TEST_F(ConditionTabTest, DefaultNamesFollowTheSettingsAndAnAuthorsNameStays)
{
    scenario->NewTrigger(0)->mName = UWideString("Start");
    struct Case {
        uint32_t kind;
        std::function<void(ConditionTabTest&)> edit;
        std::string expected;  // after the first word of the kind text
    };
    // Mirrors how the name is built: everything up to the first space, or the whole text if there
    // is no space or it starts with one.
    const auto word = [](uint32_t kind) {
        std::string t = static_cast<const char*>(ZVSETSText(29298 + long(kind)));
        const size_t space = t.find(' ');
        return space != std::string::npos && space > 0 ? t.substr(0, space) : t;
    };
    const std::string player1 = static_cast<const char*>(ZVSETSUICBPlayer::PlayerText(7));
    // The added part differs by kind: a space and the player's text, the trigger's name without a
    // space, or the quoted chat text, where the picked player is left out. The game kind with
    // nothing set adds nothing.
    const Case cases[] = {
        {ZVSMCondition::kDefeated, [](ConditionTabTest& f) { f.Pick(f.pool().mPlayerCombos[0], 5); }, " " + player1},
        {ZVSMCondition::kPlayerValue, [](ConditionTabTest& f) { f.Pick(f.pool().mPlayerCombos[0], 5); }, " " + player1},
        {ZVSMCondition::kTriggerAttribute, [](ConditionTabTest& f) { f.Pick(f.pool().mScenarioCombos[0], 0); },
         "Start"},
        {ZVSMCondition::kChatMessage,
         [](ConditionTabTest& f) {
             f.pool().mTextBox->SetText(UWideString("hi"));
             f.Pick(f.pool().mPlayerCombos[0], 5);
         },
         "=\"hi\""},
        {ZVSMCondition::kGame, [](ConditionTabTest&) {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ZVSMCondition& record = OpenCondition();
        Pick(tab->GetKindCombo(), c.kind - 2);
        c.edit(*this);
        const std::string expected = "<" + word(c.kind) + c.expected + ">";
        EXPECT_EQ(std::string(static_cast<const char*>(record.mName)), expected);
        EXPECT_EQ(ListLines()[tab->mSelection], expected);
        screen->ApplyChanges();
        EXPECT_EQ(std::string(static_cast<const char*>(record.mName)), expected);
    }
    // A name the author typed never follows the settings.
    ZVSMCondition& record = OpenCondition();
    screen->GetNameEditBox()->SetText(UWideString("Mine"));
    // SetText only fills the box; this event tells the screen that the name was edited. The kind
    // and player changes that follow must then leave "Mine" alone.
    Fire(screen->GetNameEditBox(), 1009);
    Pick(tab->GetKindCombo(), ZVSMCondition::kDefeated - 2);
    Pick(pool().mPlayerCombos[0], 6);
    Pick(tab->GetKindCombo(), ZVSMCondition::kChatMessage - 2);
    screen->ApplyChanges();
    EXPECT_STREQ(static_cast<const char*>(record.mName), "Mine");
}

TEST_F(ConditionTabTest, GameKindShowsTheControlsOfCheckedBoxesAndTheHour)
{
    ZVSMCondition& record = OpenCondition();
    record.mKind = ZVSMCondition::kGame;
    record.mTestHour = 1;
    record.mHour = 7;
    // The record was changed behind the tab's back, so the tab has to be shown again to read it.
    Reshow();
    ASSERT_EQ(tab->GetCurrentKind(), uint32_t(ZVSMCondition::kGame));
    EXPECT_EQ(pool().mNumberBoxes[0]->GetDisplayMode(), 0u);
    EXPECT_EQ(pool().mSlider->GetDisplayMode(), 1u);
    UWideString hour;
    pool().mLabels[3]->GetText(hour, 0);
    // The hour is padded to two characters, so 7 is shown with a leading space.
    EXPECT_STREQ(static_cast<const char*>(hour), " 7");
    // Moving to the counter kind leaves no control of the game kind shown.
    Pick(tab->GetKindCombo(), ZVSMCondition::kGameCounter - 2);
    EXPECT_EQ(pool().mSlider->GetDisplayMode(), 0u);
    EXPECT_EQ(pool().mCheckBoxes[2]->GetDisplayMode(), 0u);
    // The counter's radio 1 hides the seconds and keeps them in the record.
    record.mLatestSecond = 44;
    // The record changed while the counter kind was already showing, so that kind is left and
    // picked again before radio 1 is fired.
    Pick(tab->GetKindCombo(), ZVSMCondition::kGame - 2);
    Pick(tab->GetKindCombo(), ZVSMCondition::kGameCounter - 2);
    Fire(pool().mRadioButtons[1], 1001);
    EXPECT_EQ(pool().mNumberBoxes[0]->GetDisplayMode(), 0u);
    screen->ApplyChanges();
    EXPECT_EQ(record.mTestTime, 0);
    EXPECT_EQ(record.mLatestSecond, 44u);
}

// The two modes exclude each other on screen: the amount box is visible with mCompareWithPlayers
// 0, the second player and second item combos with 1. Radio 0 switches to the amount at once, but
// the record is checked only after applying.
TEST_F(ConditionTabTest, PlayerResourceModeShowsTheAmountOrTheOtherPlayer)
{
    ZVSMCondition& record = OpenCondition();
    record.mCompareWithPlayers = 1;
    Reshow();
    EXPECT_EQ(pool().mNumberBoxes[0]->GetDisplayMode(), 0u);
    EXPECT_EQ(pool().mPlayerCombos[1]->GetDisplayMode(), 1u);
    EXPECT_EQ(pool().mCombos[2]->GetDisplayMode(), 1u);
    Fire(pool().mRadioButtons[0], 1001);
    EXPECT_EQ(pool().mNumberBoxes[0]->GetDisplayMode(), 1u);
    EXPECT_EQ(pool().mPlayerCombos[1]->GetDisplayMode(), 0u);
    screen->ApplyChanges();
    EXPECT_EQ(record.mCompareWithPlayers, 0);
    EXPECT_EQ(ZVSETSCondition::StatisticNames().size(), 67u);
}

// Kinds without an editor here and values no control lists.
TEST_F(ConditionTabTest, CraftedConditionsAreShownAndLeftUnchanged)
{
    OpenPage();
    for (int i = 0; i < 4; ++i) scenario->NewCondition(3 + uint32_t(i));
    ZVSMCondition& crafted = *scenario->mConditions[3];
    crafted.mKind = 12;
    crafted.mName = UWideString("<odd>");
    ZVSMCondition& always = *scenario->mConditions[4];
    always.mKind = ZVSMCondition::kAlwaysTrue;
    ZVSMCondition& far = *scenario->mConditions[5];
    far.mKind = ZVSMCondition::kPlayerValue;
    // Each of these values is outside what its control offers: item 90 is past the 67 statistic
    // names, and the amount is larger than a signed 32-bit number can hold.
    far.mPlayersA = 20;
    far.mItemA = 90;
    far.mComparison = 9;
    far.mAmount = 4000000000u;
    far.mCompareWithPlayers = 3;
    far.mName = UWideString("<far>");
    ZVSMCondition& research = *scenario->mConditions[6];
    research.mKind = ZVSMCondition::kResearch;
    research.mTechnology = 77;
    // Takes a text snapshot of every condition, built-in ones included, so that one comparison
    // after browsing reveals a change in any of the fields listed here.
    const auto before = [&] {
        std::vector<std::string> out;
        for (const auto& c : scenario->mConditions)
            out.push_back(std::to_string(c->mKind) + static_cast<const char*>(c->mName) + " " +
                          std::to_string(c->mPlayersA) + " " + std::to_string(c->mItemA) + " " +
                          std::to_string(c->mComparison) + " " + std::to_string(c->mAmount) + " " +
                          std::to_string(c->mCompareWithPlayers) + " " + std::to_string(c->mTechnology));
        return out;
    };
    const std::vector<std::string> original = before();
    screen->ShowTab(kzvTSFirstTabButton + kzvTSCondition, true);
    for (unsigned long line = 0; line < 4; ++line) {
        SCOPED_TRACE(line);
        SelectListLine(line);
        const bool readOnly = line < 2;
        EXPECT_EQ(tab->IsReadOnly(), readOnly);
        EXPECT_EQ(screen->GetNameEditBox()->GetDisplayMode(), readOnly ? 0u : 1u);
        EXPECT_EQ(screen->GetControl(kzvTSDeleteButton)->GetDisplayMode(), readOnly ? 0u : 1u);
        EXPECT_EQ(tab->GetKindCombo()->GetDisplayMode(), readOnly ? 0u : 1u);
    }
    SelectListLine(2);
    unsigned long shown = 0;
    // A nonzero result means that no line is selected: player value 20 and item 90 must not be
    // shown as some other entry.
    EXPECT_NE(pool().mPlayerCombos[0]->GetCurrentSelection(shown), 0);
    EXPECT_NE(pool().mCombos[0]->GetCurrentSelection(shown), 0);
    // Leaving the record and then the tab are the moments when an entry could be written back, so
    // both happen before the snapshots are compared.
    SelectListLine(0);
    screen->ShowTab(kzvTSFirstTabButton + kzvTSTrigger, true);
    EXPECT_EQ(before(), original);
}

TEST(PlayerComboTest, LinesOfMasksAndValues)
{
    struct Case {
        uint32_t mask, count;
        std::vector<int> lines;  // the line of values 0 .. 10 (-1: not listed)
    };
    const Case cases[] = {
        {128, 5, {-1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 3}},
        {222, 3, {-1, 0, 1, 2, 3, -1, 4, 5, 6, -1, -1}},
        {3, 5, {0, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {148, 2, {-1, -1, 0, -1, 1, -1, -1, 2, -1, -1, -1}},
        {128, 1, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases)
        for (uint32_t value = 0; value <= 10; ++value) {
            SCOPED_TRACE(std::to_string(c.mask) + " " + std::to_string(value));
            const auto line = ZVSETSUICBPlayer::LineOf(c.mask, c.count, value);
            // Indexed by value, so each row needs eleven entries, for 0 to 10.
            const int expected = c.lines[value];
            ASSERT_EQ(line.has_value(), expected >= 0);
            if (!line) continue;
            EXPECT_EQ(*line, static_cast<unsigned long>(expected));
            // Reading the line gives the value back.
            EXPECT_EQ(ZVSETSUICBPlayer::ValueOf(c.mask, c.count, *line), std::optional<uint32_t>(value));
        }
    EXPECT_FALSE(ZVSETSUICBPlayer::ValueOf(3, 5, 2).has_value());
}

} // namespace
