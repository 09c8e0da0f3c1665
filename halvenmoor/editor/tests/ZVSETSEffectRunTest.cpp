// Effects authored through the effect tab's panel, saved and read back, then
// executed on a world of players of their own: each does what its kind says.
// The local player is player 1; what was asked of the game's services and
// display is recorded in order.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EffectTabFixture.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UISlider.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"
#include "halvenmoor/scenario/ZVSMCounter.h"
#include "halvenmoor/scenario/ZVSMDisplay.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/ZVSMTrigger.h"
#include "halvenmoor/scenario/tests/ZVScenarioFixture.h"

namespace {

using Calls = std::vector<std::string>;

// Builds effects through the effect tab, then runs each one and compares its results with what its
// row expects. SetUp replaces the game's service and display hooks with lambdas that append a line
// of text to asked, so calls that would leave the scenario code can be compared as a list. The
// test first authors all the effects in the shared scenario and remembers their indices; it then
// reloads that scenario for each row, attaches a new world, arranges it, executes the one effect
// and checks the calls, the manager and the players. TearDown has to put the hooks back, since
// they are global and refer to the test object.
class EffectRunTest : public EffectTabTest {
public:
    void SetUp() override
    {
        EffectTabTest::SetUp();
        // Objects, areas and triggers are created before the page is opened so that the scenario
        // combos have entries to pick.
        scenario->NewObject(1)->mName = UWideString("herald");
        scenario->NewArea(2);
        // Each trigger takes the current list size as its number. The rows rely on "opening" being
        // trigger 0 and "ambush" trigger 1.
        for (const char* name : {"opening", "ambush"})
            scenario->NewTrigger(uint32_t(scenario->mTriggers.size()))->mName = UWideString(name);
        // Research items: an epoch and a technology.
        ZVSETSEffect::sTechnologyChoices = [](uint32_t) {
            return std::vector<std::pair<uint32_t, UWideString>>{{9, UWideString("Ninth epoch")}, {3044, UWideString("Iron")}};
        };
        // This is a reference to the global table, so the assignments below take effect for all
        // code that asks for these services. The lambdas capture this and must not outlive the
        // test object.
        ZVSMGameServices& g = ZVGetScenarioGameServices();
        // The milliseconds are cut to a whole number and the flag prints as 0 or 1, so an enabled
        // cycle of 90 is recorded as "cycle 1 90".
        g.setCycleTime = [this](bool on, float ms) { Ask("cycle " + std::to_string(on) + " " + std::to_string(int(ms))); };
        g.setPrecipitation = [this](uint8_t on) { Ask("rain " + std::to_string(on)); };
        g.setAmbientSounds = [this](uint8_t on) { Ask("ambient " + std::to_string(on)); };
        g.endScenario = [this](int32_t outcome) { Ask("end " + std::to_string(outcome)); };
        g.stopSounds = [this] { Ask("stop sounds"); };
        g.playSong = [this](uint32_t song) { Ask("song " + std::to_string(song)); };
        g.stopMusic = [this] { Ask("stop music"); };
        g.setMusicAction = [this](uint32_t level) { Ask("action " + std::to_string(level)); };
        g.setMusicMood = [this](uint32_t mood) { Ask("mood " + std::to_string(mood)); };
        ZVSMDisplay& d = ZVGetScenarioDisplay();
        // Makes player 1 the local player. Rows that address player 2 use this to show that
        // nothing reaches the local display or music.
        d.localPlayer = [] { return 1; };
        d.fadeIn = [this](uint32_t ms) { Ask("fade in " + std::to_string(ms)); };
        d.fadeOut = [this](uint32_t ms) { Ask("fade out " + std::to_string(ms)); };
        d.rebuildMiniMap = [this] { Ask("minimap"); };
        d.chatLine = [this](const UWideString& text, uint32_t ms) {
            Ask("chat " + std::string(static_cast<const char*>(text)) + " " + std::to_string(ms));
        };
    }
    void TearDown() override
    {
        ZVSETSEffect::sTechnologyChoices = nullptr;
        // Assigning a default-built table drops every recording lambda at once, before the object
        // they point to is gone.
        ZVGetScenarioGameServices() = ZVSMGameServices();
        ZVGetScenarioDisplay() = ZVSMDisplay();
        EffectTabTest::TearDown();
    }
    void Ask(const std::string& call) { asked.push_back(call); }
    // Leaves the tab ready for a row's edit function: a new effect with its family and kind
    // picked. The returned record belongs to the scenario and is used later to find its index.
    ZVSMEffect& Open(uint32_t family, uint32_t kind)
    {
        ZVSMEffect& e = OpenEffect();
        // Families count from 1 and combo lines from 0, hence the subtraction. The family comes
        // first because the controls that follow depend on it.
        Pick(tab->GetFamilyCombo(), family - 1);
        // The trigger family has no kind to pick; its rows pass 0, which is not used.
        if (family != ZVSMEffect::kTrigger) Pick(panel().mCombos[0], kind);
        return e;
    }
    // Filled in call order. It is cleared just before an effect is executed, so it then holds only
    // what that effect asked for.
    Calls asked;
};

ZVPlayer& PlayerIn(ZVWorld& world, uint32_t n) { return *static_cast<ZVPlayer*>(world.GetPlayer(n)); }

// One row per effect. edit runs while authoring, on the tab; arrange, calls and check belong to
// the later run, where arrange prepares the reloaded manager and its world, and check looks at
// both after the effect was executed.
struct RunCase {
    const char* what;
    uint32_t family, kind;
    std::function<void(EffectRunTest&)> edit;
    Calls calls;  // asked of the services, in order
    std::function<void(ZVScenarioManager&, ZVWorld&)> check;
    // Left null where the new world already suits the effect.
    std::function<void(ZVScenarioManager&, ZVWorld&)> arrange = nullptr;
};

// Authoring and running are separate loops, so every run starts from a saved scenario that
// contains all the effects, of which just one is executed. An effect therefore cannot pass because
// of what an earlier row did.
TEST_F(EffectRunTest, AuthoredEffectsDoWhatTheirKindSaysOnAWorld)
{
    // Gives all three players 100, so set, add and subtract with 25 lead to three different
    // results: 25, 125 and 75.
    const auto resources = [](ZVScenarioManager&, ZVWorld& w) {
        for (uint32_t p = 1; p <= 3; ++p) PlayerIn(w, p).SetResource(4, 100);
    };
    // Returns a check that the given player has the amount and that the other two still have 100.
    // The arguments are captured by value because the check runs long after this call has
    // returned.
    const auto resource = [](uint32_t player, int32_t amount) {
        return [player, amount](ZVScenarioManager&, ZVWorld& w) {
            EXPECT_EQ(PlayerIn(w, player).GetResource(4), amount);
            for (uint32_t p = 1; p <= 3; ++p)
                if (p != player) {
                    EXPECT_EQ(PlayerIn(w, p).GetResource(4), 100) << p;
                }
        };
    };
    // For rows whose whole effect is the list of recorded calls.
    const auto nothing = [](ZVScenarioManager&, ZVWorld&) {};
    const RunCase cases[] = {
        // The trigger family: "ambush" switched on and off.
        {"a trigger switched on", ZVSMEffect::kTrigger, 0,
         [](EffectRunTest& f) {
             f.Pick(f.panel().mScenarioCombos[0], 1);
             f.Pick(f.panel().mRefreshCombos[1], 0);
         },
         {}, [](ZVScenarioManager& m, ZVWorld&) { EXPECT_EQ(m.GetTrigger(1)->mActive, 1); },
         [](ZVScenarioManager& m, ZVWorld&) { m.GetTrigger(1)->mActive = 0; }},
        {"a trigger switched off", ZVSMEffect::kTrigger, 0,
         [](EffectRunTest& f) {
             f.Pick(f.panel().mScenarioCombos[0], 1);
             f.Pick(f.panel().mRefreshCombos[1], 1);
         },
         {},
         [](ZVScenarioManager& m, ZVWorld&) {
             EXPECT_EQ(m.GetTrigger(1)->mActive, 0);
             // Both triggers start active, so this shows that only the picked one was switched
             // off.
             EXPECT_EQ(m.GetTrigger(0)->mActive, 1);
         },
         [](ZVScenarioManager& m, ZVWorld&) {
             m.GetTrigger(0)->mActive = 1;
             m.GetTrigger(1)->mActive = 1;
         }},
        // Media: messages and music reach the local player alone. The
        // player lines are entries 1 and 3, then players 1 and 2.
        {"a message to the local player", ZVSMEffect::kMedia, ZVSMEffect::kSendMessage,
         [](EffectRunTest& f) {
             f.Pick(f.panel().mPlayerCombos[0], 2);
             // Entered in seconds and handed on in milliseconds: 5 becomes the 5000 in "chat Go
             // 5000".
             f.panel().mNumberBoxes[0]->SetText(UWideString("5"));
             f.panel().mMultiLineBoxes[0]->SetText(UWideString("Go"));
         },
         {"chat Go 5000"}, nothing},
        {"a message to another player", ZVSMEffect::kMedia, ZVSMEffect::kSendMessage,
         [](EffectRunTest& f) {
             f.Pick(f.panel().mPlayerCombos[0], 3);
             f.panel().mNumberBoxes[0]->SetText(UWideString("5"));
             f.panel().mMultiLineBoxes[0]->SetText(UWideString("Go"));
         },
         {}, nothing},
        {"a dialogue for player 2 is queued for it alone", ZVSMEffect::kMedia, ZVSMEffect::kSendDialog,
         [](EffectRunTest& f) {
             f.Pick(f.panel().mPlayerCombos[0], 3);
             f.panel().mNumberBoxes[0]->SetText(UWideString("12"));
             f.panel().mMultiLineBoxes[0]->SetText(UWideString("The envoy arrives"));
         },
         {},
         [](ZVScenarioManager& m, ZVWorld&) {
             // Stops the check here if the queue does not hold exactly one message, since the next
             // lines read its first element.
             ASSERT_EQ(m.GetDialogMessageCount(), 1u);
             // Recipients are a bit mask with one bit per player number, so player 2 alone is 1 <<
             // 2, which is 4. Unlike a plain message, the dialogue is queued although its
             // recipient is not the local player.
             EXPECT_EQ(m.mDialogMessages[0].mRecipients, 1u << 2);
             EXPECT_EQ(m.mDialogMessages[0].mDuration, 12000u);
             EXPECT_EQ(m.mDialogMessages[0].mText, UWideString("The envoy arrives"));
         }},
        // No music table: the stored piece (20) stays and is played.
        {"music for the local player", ZVSMEffect::kMedia, ZVSMEffect::kPlayMusic,
         [](EffectRunTest& f) { f.Pick(f.panel().mPlayerCombos[0], 2); }, {"song 20"}, nothing},
        {"music for another player", ZVSMEffect::kMedia, ZVSMEffect::kPlayMusic,
         [](EffectRunTest& f) { f.Pick(f.panel().mPlayerCombos[0], 3); }, {}, nothing},
        {"the music stopped", ZVSMEffect::kMedia, ZVSMEffect::kStopMusic,
         [](EffectRunTest& f) { f.Pick(f.panel().mPlayerCombos[0], 2); }, {"stop music"}, nothing},
        {"a music action level", ZVSMEffect::kMedia, ZVSMEffect::kMusicAction,
         [](EffectRunTest& f) { f.panel().mNumberBoxes[0]->SetText(UWideString("4")); }, {"action 4"}, nothing},
        {"a music mood", ZVSMEffect::kMedia, ZVSMEffect::kMusicMood,
         [](EffectRunTest& f) { f.panel().mNumberBoxes[0]->SetText(UWideString("2")); }, {"mood 2"}, nothing},
        // The player family: wood (value 2, resource 4) of player 2 set,
        // added and subtracted; player lines are entries 3 and 4, then the
        // players.
        {"a resource set", ZVSMEffect::kPlayer, ZVSMEffect::kResource,
         [](EffectRunTest& f) {
             f.Pick(f.panel().mPlayerCombos[0], 3);
             f.Pick(f.panel().mRefreshCombos[1], 2);
             f.Pick(f.panel().mCombos[2], 0);
             f.panel().mTextBox->SetText(UWideString("25"));
         },
         {}, resource(2, 25), resources},
        {"a resource added", ZVSMEffect::kPlayer, ZVSMEffect::kResource,
         [](EffectRunTest& f) {
             f.Pick(f.panel().mPlayerCombos[0], 3);
             f.Pick(f.panel().mRefreshCombos[1], 2);
             f.Pick(f.panel().mCombos[2], 1);
             f.panel().mTextBox->SetText(UWideString("25"));
         },
         {}, resource(2, 125), resources},
        {"a resource subtracted", ZVSMEffect::kPlayer, ZVSMEffect::kResource,
         [](EffectRunTest& f) {
             f.Pick(f.panel().mPlayerCombos[0], 3);
             f.Pick(f.panel().mRefreshCombos[1], 2);
             f.Pick(f.panel().mCombos[2], 2);
             f.panel().mTextBox->SetText(UWideString("25"));
         },
         {}, resource(2, 75), resources},
        // Visibility: player lines are five entries, then the players.
        {"the map revealed to the local player", ZVSMEffect::kPlayer, ZVSMEffect::kVisibility,
         [](EffectRunTest& f) {
             f.Pick(f.panel().mPlayerCombos[0], 5);
             f.Pick(f.panel().mCombos[2], 0);
         },
         {"minimap"},
         [](ZVScenarioManager&, ZVWorld& w) {
             EXPECT_TRUE(PlayerIn(w, 1).mRevealAll);
             EXPECT_FALSE(PlayerIn(w, 2).mRevealAll);
         }},
        {"player 2's sight shared with player 1", ZVSMEffect::kPlayer, ZVSMEffect::kVisibility,
         [](EffectRunTest& f) {
             f.Pick(f.panel().mPlayerCombos[0], 6);
             f.Pick(f.panel().mCombos[2], 1);
             f.Pick(f.panel().mPlayerCombos[1], 5);
         },
         {},
         [](ZVScenarioManager&, ZVWorld& w) {
             // Sharing works in one direction: player 1 is added to the sharers of player 2, and
             // the list of player 1 stays empty.
             EXPECT_EQ(PlayerIn(w, 2).mVisionSharers, std::vector<ZVPlayer*>{&PlayerIn(w, 1)});
             EXPECT_TRUE(PlayerIn(w, 1).mVisionSharers.empty());
         }},
        // Research (action 2) of an epoch opens the tree up to it, for
        // player 2 alone, once the game runs.
        {"an epoch researched", ZVSMEffect::kPlayer, ZVSMEffect::kTechnology,
         [](EffectRunTest& f) {
             f.Pick(f.panel().mPlayerCombos[0], 3);
             f.Pick(f.panel().mCombos[1], 2);
             f.Pick(f.panel().mRefreshCombos[1], 0);
         },
         {},
         [](ZVScenarioManager&, ZVWorld& w) {
             // The tree's end epoch moves from the arranged 5 to the picked epoch 9. Player 1
             // starts with the same 5 and keeps it.
             EXPECT_EQ(PlayerIn(w, 2).mTechTree->mEndEpoch, 9);
             EXPECT_EQ(PlayerIn(w, 1).mTechTree->mEndEpoch, 5);
         },
         [](ZVScenarioManager& m, ZVWorld& w) {
             m.mBeforeStart = 0;
             for (uint32_t p : {1u, 2u}) {
                 // Each of the two players gets a tree of its own, so a change to one cannot show
                 // up in the other.
                 PlayerIn(w, p).mTechTree = std::make_unique<ZVTechTree>();
                 PlayerIn(w, p).mTechTree->mEndEpoch = 5;
             }
         }},
        // A technology revoked (action 2, the second choice) is researched
        // no more for player 2 alone.
        {"a technology revoked", ZVSMEffect::kPlayer, ZVSMEffect::kTechnology,
         [](EffectRunTest& f) {
             f.Pick(f.panel().mPlayerCombos[0], 3);
             f.Pick(f.panel().mCombos[1], 2);
             f.Pick(f.panel().mRefreshCombos[1], 1);
             // Radio 3 chooses revoking. It belongs to the same group as radio 2, which must lose
             // its check.
             f.Fire(f.panel().mRadioButtons[3], 1001);
             EXPECT_FALSE(f.panel().mRadioButtons[2]->GetIsChecked());
         },
         {},
         [](ZVScenarioManager&, ZVWorld& w) {
             EXPECT_EQ(PlayerIn(w, 2).mTechTree->GetNode(3044)->mResearched, 0);
             EXPECT_EQ(PlayerIn(w, 1).mTechTree->GetNode(3044)->mResearched, 1);
         },
         [](ZVScenarioManager& m, ZVWorld& w) {
             m.mBeforeStart = 0;
             auto epochs = techtest::Epochs();
             // Replaces the nodes of one epoch with the single technology 3044, so that GetNode
             // can find it once the tree is loaded.
             epochs[2].mNodes = {techtest::Tech(3044)};
             for (uint32_t p : {1u, 2u}) {
                 PlayerIn(w, p).mTechTree = std::make_unique<ZVTechTree>();
                 // LoadDatabase returns 0 on success. The node is looked up only after that,
                 // because loading is what creates it.
                 ASSERT_EQ(PlayerIn(w, p).mTechTree->LoadDatabase(epochs), 0);
                 ASSERT_NE(PlayerIn(w, p).mTechTree->GetNode(3044), nullptr);
                 // Both players start with the technology researched. Otherwise the revocation
                 // would change nothing, and player 1 could not show that it reaches player 2
                 // alone.
                 PlayerIn(w, p).mTechTree->GetNode(3044)->mResearched = 1;
             }
         }},
        // A kept flare taken away: the local player's flares go, its other
        // marks stay.
        {"the flares taken away", ZVSMEffect::kPlayer, ZVSMEffect::kMiniMapFlare,
         [](EffectRunTest& f) {
             f.Pick(f.panel().mPlayerCombos[0], 1);
             f.Fire(f.panel().mRadioButtons[0], 1001);
             f.Pick(f.panel().mScenarioCombos[1], 2);
             f.panel().mCheckBoxes[0]->SetChecked(true);
             f.panel().mCheckBoxes[1]->SetChecked(true);
             f.Pump();
             f.Fire(f.panel().mRadioButtons[3], 1001);
         },
         {},
         [](ZVScenarioManager&, ZVWorld& w) {
             const auto& events = PlayerIn(w, 1).mEvents.mLocatedEvents;
             // Three marks were added and one must remain. Checking the size first also makes the
             // access to the front element valid.
             ASSERT_EQ(events.size(), 1u);
             EXPECT_EQ(events.front()->mType, 3);
         },
         [](ZVScenarioManager&, ZVWorld& w) {
             ZVPPlayerEventList& events = PlayerIn(w, 1).mEvents;
             // Type 16 is the flare and type 3 another kind of mark. Putting the other mark
             // between two flares shows that all flares are removed, not just the first or the
             // last.
             for (int32_t type : {16, 3, 16})
                 ASSERT_TRUE(events.AddLocatedEvent({2, 2}, {2, 2}, type, UWideString("x"), true, 0));
         }},
        {"a fade in for the local player", ZVSMEffect::kPlayer, ZVSMEffect::kFadeIn,
         [](EffectRunTest& f) {
             f.Pick(f.panel().mPlayerCombos[0], 5);
             // Fractions of a second are accepted: 1.5 is passed on as 1500 milliseconds.
             f.panel().mRealBox->SetText(UWideString("1.5"));
         },
         {"fade in 1500"}, nothing},
        {"a fade in for another player", ZVSMEffect::kPlayer, ZVSMEffect::kFadeIn,
         [](EffectRunTest& f) {
             f.Pick(f.panel().mPlayerCombos[0], 6);
             f.panel().mRealBox->SetText(UWideString("1.5"));
         },
         {}, nothing},
        {"a fade out in a cinematic", ZVSMEffect::kPlayer, ZVSMEffect::kFadeOut,
         [](EffectRunTest& f) {
             f.Pick(f.panel().mPlayerCombos[0], 5);
             f.panel().mRealBox->SetText(UWideString("2"));
         },
         {"fade out 2000"}, nothing, [](ZVScenarioManager& m, ZVWorld&) { m.StartCinematic(); }},
        {"the civilisation renamed", ZVSMEffect::kPlayer, ZVSMEffect::kRenameCiv,
         [](EffectRunTest& f) {
             f.Pick(f.panel().mPlayerCombos[0], 1);
             f.panel().mTextBox->SetText(UWideString("Northmen"));
         },
         {},
         [](ZVScenarioManager&, ZVWorld& w) {
             EXPECT_EQ(PlayerIn(w, 2).mCivilizationName, UWideString("Northmen"));
             EXPECT_NE(PlayerIn(w, 1).mCivilizationName, UWideString("Northmen"));
         }},
        // The game family.
        {"hour 17", ZVSMEffect::kGame, ZVSMEffect::kDayNight,
         [](EffectRunTest& f) { f.panel().mSliders[0]->SetCurrentRangeValue(17); }, {},
         [](ZVScenarioManager&, ZVWorld& w) { EXPECT_FLOAT_EQ(w.GetTimeOfDay(), 11.0f * 0.0416666679f); }},
        {"a cycle time", ZVSMEffect::kGame, ZVSMEffect::kCycleTime,
         [](EffectRunTest& f) { f.panel().mNumberBoxes[0]->SetText(UWideString("90")); }, {"cycle 1 90"}, nothing},
        {"a cinematic started", ZVSMEffect::kGame, ZVSMEffect::kStartCinematic,
         [](EffectRunTest& f) {
             // Slider position 4 corresponds to a game speed of 0.5, half the 1.0 that the world
             // starts with.
             f.panel().mSliders[0]->SetCurrentRangeValue(4);
             f.Pick(f.panel().mScenarioCombos[3], 2);
         },
         {},
         [](ZVScenarioManager& m, ZVWorld& w) {
             EXPECT_TRUE(m.IsCinematicPlaying());
             EXPECT_EQ(m.mCinematicViewArea, 2u);
             EXPECT_FLOAT_EQ(w.GetGameSpeed(), 0.5f);
         }},
        {"a cinematic ended", ZVSMEffect::kGame, ZVSMEffect::kEndCinematic, [](EffectRunTest&) {}, {},
         // With no dialogue waiting the cinematic begins to finish.
         [](ZVScenarioManager& m, ZVWorld&) { EXPECT_EQ(m.mCinematicFinishing, 1); },
         [](ZVScenarioManager& m, ZVWorld&) { m.StartCinematic(); }},
        {"a counter started", ZVSMEffect::kGame, ZVSMEffect::kCounter,
         [](EffectRunTest& f) {
             f.Fire(f.panel().mRadioButtons[4], 1001);
             // Seconds again: 45 is stored as a length of 45000.
             f.panel().mNumberBoxes[0]->SetText(UWideString("45"));
             f.panel().mTextBox->SetText(UWideString("Time left"));
         },
         {},
         [](ZVScenarioManager& m, ZVWorld&) {
             ASSERT_NE(m.mCounter, nullptr);
             EXPECT_EQ(m.mCounter->mText, UWideString("Time left"));
             EXPECT_EQ(m.mCounter->mLength, 45000);
         }},
        {"weather and surroundings", ZVSMEffect::kGame, ZVSMEffect::kAmbientWeather,
         [](EffectRunTest& f) { f.Pick(f.panel().mFileCombo, 1); }, {"rain 0", "ambient 0"},
         [](ZVScenarioManager& m, ZVWorld&) { EXPECT_EQ(m.mEnvironmentName, UWideString("rain")); }},
        {"the next scenario", ZVSMEffect::kGame, ZVSMEffect::kLoadNextScenario, [](EffectRunTest&) {},
         {"stop sounds", "end 1"}, [](ZVScenarioManager& m, ZVWorld&) { EXPECT_EQ(m.mGameOverState, 1u); }},
    };
    std::vector<uint32_t> made;
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        ZVSMEffect& e = Open(c.family, c.kind);
        c.edit(*this);
        Pump();
        screen->ApplyChanges();
        // The index is kept because the effect will be run from a reloaded manager, where the
        // record is a different object at the same place in the list.
        made.push_back(scenario->GetEffectIndex(&e));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const RunCase& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::unique_ptr<ZVScenarioManager> run = Reloaded(*scenario);
        ZVSMTestWorld world;
        ZVSMAddFixturePlayers(world);
        // Starting values that the checks cannot pass on by chance. Hour 17 must move the time
        // from 0.35 to (17 - 6) / 24, about 0.458, and starting a cinematic must lower the speed
        // from 1.0.
        world.SetTimeOfDay(0.35f);
        world.SetGameSpeed(1.0f);
        run->SetWorld(&world);
        // Runs after the world is attached, because some rows start a cinematic on the manager
        // here.
        if (c.arrange) c.arrange(*run, world);
        // Clears what attaching the world and arranging may have recorded, so the comparison below
        // covers the execution alone.
        asked.clear();
        ZVSMEffect* e = run->GetEffect(made[i]);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->mFamily, c.family);
        e->Execute(0, *run);
        // Compares the whole list, so a missing call, an extra one or a different order fails the
        // row. An empty list means that the effect must ask for nothing.
        EXPECT_EQ(asked, c.calls);
        c.check(*run, world);
        // The world is declared after the manager and is destroyed before it, so it is detached
        // while both still exist.
        run->SetWorld(nullptr);
    }
}

} // namespace
