// The in-game command events: the command table, the production choice,
// the game-speed steps, and each kind of event fired on a form that records
// its modes, with the HUD's hooks recording messages and sounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/uishell/ZVMainGameModes.h"
#include "halvenmoor/uishell/ZVUIEMGCommandEvents.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/world/ZVWorld.h"
#include "corvane/thread/TSReadWriteLock.h"

namespace {

// Fires command events without a running game and checks what they send, play and ask of the form.
// EventFixture swaps the HUD's service hooks for lambdas that either answer from its own fields,
// such as the selection, or append to its vectors, while ModeForm logs the calls made on it. A
// fixture test sets those fields, hands an event to Fire, which processes it on the current form
// and drops the reference, and then compares the records. The hooks outlive a single test, so they
// are reset before the objects they point into go away. The plain tests call the event factories
// and the pure choice functions directly.
TEST(CommandTable, GivesAnEventForEveryIndexButFiftyFive)
{
    // The loop runs one index below the table and two above it, so -1, 60 and 61 must give no
    // event, just as the gap at 55 must.
    for (int32_t index = -1; index <= 61; ++index) {
        UIEvent* event = ZVCreateCommandEvent(index, 900);
        const bool expected = index >= 0 && index <= 59 && index != 55;
        ASSERT_EQ(event != nullptr, expected) << index;
        if (event == nullptr) continue;
        auto* command = dynamic_cast<ZVUIEMGCommand*>(event);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->GetTechnologyID(), 900);
        // Indices 42 to 46, 52 and 53 share a single action: index 43 reports kzvaImmediateAction,
        // while index 41 reports 41.
        const bool immediate = (index >= 42 && index <= 46) || index == 52 || index == 53;
        EXPECT_EQ(command->GetAction(), immediate ? int32_t(kzvaImmediateAction) : index) << index;
        // The factory hands over a reference, which has to be dropped on each pass.
        event->Dereference();
    }
}

TEST(ProductionChoice, FollowsTheNodeAndTheClassItProduces)
{
    // The arguments are the fields that vary between cases. The id is the same in each, so it
    // cannot account for a difference in the result.
    auto node = [](int32_t kind, int32_t produced, bool loaded, bool building, int32_t classKind, int32_t action) {
        ZVHUDProductionNode n;
        n.mExists = true;
        n.mId = 321;
        n.mKind = kind;
        n.mProducedClass = produced;
        n.mClassLoaded = loaded;
        n.mClassIsBuilding = building;
        n.mClassKind = classKind;
        n.mActionIndex = action;
        return n;
    };
    struct Case {
        const char* label;
        ZVHUDProductionNode node;
        std::string kind;
        bool batch;
    };
    // Kind 5 wins over a loaded class. For kind 0, a loaded building gives a build event, except
    // class kind 21, which is trained in batches like a unit. A class that is not loaded loses
    // both the building choice and the batch, even with its building flag set. Kind 2 becomes the
    // transition with action index 60 and is plain research with 12.
    const Case cases[] = {
        {"a calamity node", node(5, 40, true, false, 0, -1), "calamity", false},
        {"a building", node(0, 40, true, true, 3, -1), "build", false},
        {"a naval building trains like a unit", node(0, 40, true, true, 21, -1), "research", true},
        {"a trained unit", node(0, 40, true, false, 3, -1), "research", true},
        {"a class that is not loaded", node(0, 40, false, true, 3, -1), "research", false},
        {"the civilisation transition", node(2, 0, false, false, 0, 60), "transition", false},
        {"an advance without action 60", node(2, 0, false, false, 0, 12), "research", false},
        {"a technology", node(0, 0, false, false, 0, -1), "research", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The 55 is the producer, read back below from the research and build events.
        UIEvent* event = ZVCreateProductionEvent(c.node, 7, 55);
        ASSERT_NE(event, nullptr);
        // The specific event classes are tried first, and what is none of them has to be a plain
        // command carrying the calamity action. Each branch compares the expected kind, so an
        // event of the wrong class fails in the branch it lands in.
        if (auto* r = dynamic_cast<ZVUIEMGResearch*>(event)) {
            EXPECT_EQ(c.kind, "research");
            EXPECT_EQ(r->GetBatch(), c.batch);
            EXPECT_EQ(r->GetProducerID(), 55u);
        } else if (auto* b = dynamic_cast<ZVUIEMGBuild*>(event)) {
            EXPECT_EQ(c.kind, "build");
            EXPECT_EQ(b->GetProducerID(), 55u);
        } else if (dynamic_cast<ZVUIEMGCivTransition*>(event) != nullptr) {
            EXPECT_EQ(c.kind, "transition");
        } else {
            auto* command = dynamic_cast<ZVUIEMGCommand*>(event);
            ASSERT_NE(command, nullptr);
            EXPECT_EQ(c.kind, "calamity");
            EXPECT_EQ(command->GetAction(), int32_t(kzvaCalamity));
        }
        event->Dereference();
    }
}

TEST(GameSpeed, StepsWithinTheRange)
{
    struct Case {
        bool faster;
        float current;
        bool sent;
        // Compared only when the step is accepted; the refused cases carry a filler 0.
        float next;
    };
    // Range 0.5 to 2, step 0.25.
    const Case cases[] = {{true, 1.75f, true, 2.0f}, {true, 2.0f, false, 0.0f}, {true, 1.9f, false, 0.0f},
                          {false, 0.75f, true, 0.5f}, {false, 0.6f, false, 0.0f}, {false, 0.5f, false, 0.0f}};
    // A step may land exactly on a bound but not cross it, and it is refused rather than clamped.
    // From 1.75 the next speed is 2.0, but 1.9 would give 2.15 and is refused. Downwards, 0.75
    // gives 0.5, while 0.6 would give 0.35 and is refused.
    for (const Case& c : cases) {
        float next = 0.0f;
        EXPECT_EQ(ZVUIEMGChangeGameSpeed::NextSpeed(c.faster, c.current, 0.5f, 2.0f, 0.25f, next), c.sent)
            << c.faster << " " << c.current;
        if (c.sent) {
            EXPECT_FLOAT_EQ(next, c.next);
        }
    }
    float next = 0.0f;
    // 1.0 plus 0 is still inside the range, so the refusal comes from the step itself.
    EXPECT_FALSE(ZVUIEMGChangeGameSpeed::NextSpeed(true, 1.0f, 0.5f, 2.0f, 0.0f, next)) << "a step of 0";
}

// A form that records what the events ask of the in-game form.
class ModeForm : public UIForm, public ZVMainGameModes {
public:
    // The base class takes the control count first and the id fourth, the reverse of the order
    // here. Four controls do for the mode tests; the special action test asks for 160 because it
    // places a button at index 120.
    ModeForm(UIManager* manager, unsigned long id = 11, unsigned long controls = 4)
        : UIForm(controls, 12, manager, id, false)
    {
    }
    // Both stores the mode and logs the call, so a test can tell a mode set again to the same
    // value from one never set. Tests that need a starting mode assign the field directly, which
    // leaves the log empty.
    void SetMode(int32_t m) override
    {
        mode = m;
        log.push_back("mode " + std::to_string(m));
    }
    int32_t GetMode() const override { return mode; }
    // This setter and the pointer ones keep just the last value and do not log, so the tests see
    // the final state and not the order of these calls.
    void ShowCancelButton(bool shown) override { cancel = shown; }
    void SetInvalid() override { ++invalid; }
    void SetPointerFixed(bool fixed) override { pointerFixed = fixed; }
    void SetMousePointer(int32_t record) override { pointer = record; }
    // As the in-game form's: the mode's own accepted sound.
    void BeginHeal() override
    {
        log.push_back("heal");
        // The targeting table expects exactly one accepted sound for heal. Since it is played
        // here, a second one from the event would break that case; BeginPatrol stays silent
        // because its event plays the sound.
        ZVHUDPlaySound(kzvAcceptedCommandSound);
    }
    void BeginPatrol() override { log.push_back("patrol"); }
    void BeginGuardEscort() override { log.push_back("guard"); }
    void BeginUnitImprovement(int32_t id) override { log.push_back("improve " + std::to_string(id)); }
    void BeginCalamityTargeting(int32_t id) override { log.push_back("calamity " + std::to_string(id)); }
    // The producer is logged before the building's id, so producer 5 and building 13 read
    // "building 5 13".
    void BeginBuildingPlacement(uint32_t producer, int32_t id) override
    {
        log.push_back("building " + std::to_string(producer) + " " + std::to_string(id));
    }
    void BeginWallPlacement(int32_t id) override { log.push_back("wall " + std::to_string(id)); }
    void BeginGatePlacement(int32_t id) override { log.push_back("gate " + std::to_string(id)); }

    // Starts at -1 so that an untouched form differs from one put in the normal mode, which is 0.
    // The pointer starts at -1 for the same reason.
    int32_t mode = -1;
    int32_t pointer = -1;
    int invalid = 0;
    bool cancel = false;
    bool pointerFixed = false;
    std::vector<std::string> log;
};

struct EventFixture : ::testing::Test {
    // Each message here holds a reference that the test must drop. A test that clears the vector
    // midway has to dereference the messages first, or they leak.
    std::vector<ZVMessage*> sent;
    std::vector<uint32_t> sounds;
    std::vector<std::string> chat;
    std::vector<std::pair<int32_t, std::string>> events;
    ZVHUDSelection selection;
    // Positions in selection.mUnits, not unit ids; -1 means that no selected unit qualifies.
    int32_t commandUnit = -1, abilityUnit = -1;
    ZVUIManager* manager = nullptr;
    std::unique_ptr<ModeForm> form;

    void SetUp() override
    {
        // The manager has to exist before the form, which is built with it.
        manager = new ZVUIManager(nullptr, nullptr, 2, 32, nullptr, 0);
        form = std::make_unique<ModeForm>(manager);
        ZVHUDServices& s = ZVGetHUDServices();
        s.sendMessage = [this](ZVMessage* m) { sent.push_back(m); };
        s.playSound = [this](uint32_t id) { sounds.push_back(id); };
        // The text is stored as a std::string, so the record stays valid after the hook's argument
        // is gone.
        s.postSystemChatLine = [this](const UWideString& t) { chat.emplace_back(static_cast<const char*>(t)); };
        // The selection is copied at the moment of the call, so a test can change it between two
        // fires without installing the hook again.
        s.describeSelection = [this](int32_t, ZVHUDSelection& out) { out = selection; };
        s.findUnitForCommand = [this](uint32_t) { return commandUnit; };
        s.findUnitForAbility = [this](int32_t) { return abilityUnit; };
        s.addPlayerEvent = [this](int32_t kind, const UWideString& t) {
            events.emplace_back(kind, static_cast<const char*>(t));
        };
        selection.mHasLocalPlayer = true;
        // Messages that carry a player number are checked against this 2.
        selection.mLocalPlayer = 2;
    }
    void TearDown() override
    {
        // Drops the references kept in sent, now that the test has finished reading the messages.
        for (ZVMessage* m : sent) m->Dereference();
        // The hooks capture this fixture, so they are taken out before its members are destroyed.
        ZVResetHUDServices();
        // The form goes before the manager it was built with, the reverse of SetUp.
        form.reset();
        delete manager;
    }
    // Uses up the caller's reference, so the event must not be touched afterwards. A null event
    // ends this helper but not the calling test, because a fatal assertion returns only from the
    // function it stands in.
    void Fire(UIEvent* event, UIEntity* source = nullptr)
    {
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->ProcessEvent(form.get(), source), 0);
        event->Dereference();
    }
    // Builds the command directly instead of through the command table, so these tests do not
    // depend on which index maps to which action.
    void Fire(int32_t action, int32_t technology = 100000) { Fire(new ZVUIEMGCommand(action, technology)); }
    std::vector<int> Types() const
    {
        std::vector<int> t;
        for (ZVMessage* m : sent) t.push_back(m->GetType());
        return t;
    }
    // Gives a unit with a full record and no charge by default. Siege state, costs, tile and
    // casting ability keep the struct's own defaults until a test sets them.
    static ZVHUDSelectedUnit Unit(uint32_t id, int32_t classId, bool full = true, float charge = 0.0f)
    {
        ZVHUDSelectedUnit u;
        u.mId = id;
        u.mClassId = classId;
        u.mFull = full;
        u.mCharge = charge;
        return u;
    }
};

using Sounds = std::vector<uint32_t>;

TEST_F(EventFixture, TheSelectionIsReadUnderTheWorldReadLock)
{
    // Stops the test here if there is no lock, since the lines below call through the pointer.
    ASSERT_NE(gWorld.GetLock(), nullptr);
    std::vector<long> readers;
    ZVHUDServices& s = ZVGetHUDServices();
    s.describeSelection = [&](int32_t, ZVHUDSelection& out) {
        // Sampled inside the hook, so a count of 1 means that the event holds the read lock while
        // the service looks at the world.
        readers.push_back(gWorld.GetLock()->GetReadLockCount());
        out = selection;
    };
    s.findUnitForCommand = [&](uint32_t) {
        readers.push_back(gWorld.GetLock()->GetReadLockCount());
        return 0;
    };
    selection.mUnits = {Unit(1, 5)};
    Fire(kzvaMove);
    // Two entries, because a move describes the selection once and then looks once for a unit that
    // offers the command. A lock taken twice over would show as 2.
    EXPECT_EQ(readers, (std::vector<long>{1, 1}));
    EXPECT_EQ(gWorld.GetLock()->GetReadLockCount(), 0) << "and left again";
}

TEST_F(EventFixture, StopSendsAndReturnsToTheNormalMode)
{
    // Any mode other than 0 would do; it makes the return to the normal mode visible.
    form->mode = 19;
    Fire(kzvaStop);
    EXPECT_EQ(Types(), std::vector<int>{kzvmtStopActiveGroup});
    EXPECT_EQ(sounds, Sounds{kzvAcceptedCommandSound});
    EXPECT_EQ(form->mode, 0);
    EXPECT_FALSE(form->cancel) << "the normal mode shows no cancel button";
}

TEST_F(EventFixture, TargetingModesSetTheirModePointerAndCancelButton)
{
    struct Case {
        int32_t action;
        int32_t mode;
        int32_t pointer; // -1: none chosen
        bool cancel;
        std::vector<std::string> calls;
    };
    // Patrol and heal hand over to the form's own Begin methods, so the mode stays at -1 and the
    // event shows no cancel button. Patrol still chooses pointer 20. The other rows go through
    // SetMode and do show the button.
    const Case cases[] = {
        {kzvaMove, kzvModeMove, -1, true, {"mode 28"}},
        {kzvaAttackMove, kzvModeAttackMove, -1, true, {"mode 27"}},
        {kzvaGarrison, kzvModeGarrison, 21, true, {"mode 7"}},
        {kzvaUnloadParatroopers, kzvModeUnloadParatroopers, 24, true, {"mode 21"}},
        {kzvaRallyPoint, kzvModeRallyPoint, -1, true, {"mode 2"}},
        {kzvaTimedGlobalRally, 15, -1, true, {"mode 15"}},
        {kzvaParatrooperBomberRally, 25, -1, true, {"mode 25"}},
        {kzvaPatrol, -1, 20, false, {"patrol"}},
        {kzvaHeal, -1, -1, false, {"heal"}},
    };
    selection.mUnits = {Unit(1, 5)};
    // The unit at position 0 offers the command; with -1 a move would be refused.
    commandUnit = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // A fresh form for each case keeps the mode, pointer and cancel button of the previous one
        // from passing as this one's result.
        form = std::make_unique<ModeForm>(manager);
        sounds.clear();
        Fire(c.action);
        EXPECT_EQ(form->log, c.calls);
        EXPECT_EQ(form->mode, c.mode);
        EXPECT_EQ(form->pointer, c.pointer);
        EXPECT_EQ(form->cancel, c.cancel);
        EXPECT_EQ(sounds, Sounds{kzvAcceptedCommandSound});
    }
}

TEST_F(EventFixture, MoveWithoutAnOffererIsRefusedAndKeepsTheMode)
{
    selection.mUnits = {Unit(1, 5)};
    commandUnit = -1;
    form->mode = 0;
    Fire(kzvaMove);
    EXPECT_EQ(sounds, Sounds{kzvRefusedCommandSound});
    // SetMode logs even when the value does not change, so an empty log shows that it was not
    // called at all.
    EXPECT_TRUE(form->log.empty());
    EXPECT_TRUE(sent.empty());
}

TEST_F(EventFixture, UnloadSendsAtOnceForTransportKindsElseEntersItsMode)
{
    ZVHUDSelectedUnit ship = Unit(8, 40);
    // Class kind 29 unloads at once, on the tile where the unit stands: the message carries unit 8
    // and tile 12, 34.
    ship.mClassKind = 29;
    ship.mTileX = 12;
    ship.mTileY = 34;
    selection.mUnits = {ship};
    commandUnit = 0;
    Fire(kzvaUnloadTransport);
    ASSERT_EQ(Types(), std::vector<int>{kzvmtUnloadTransport});
    auto* m = static_cast<ZVMUnloadTransport*>(sent[0]);
    EXPECT_EQ(m->mUnitID, 8u);
    EXPECT_EQ(m->mTileX, 12);
    EXPECT_EQ(m->mTileY, 34);
    EXPECT_TRUE(form->log.empty());

    // The same unit with class kind 3 sends nothing and waits for a target, so the count of
    // messages stays at 1.
    selection.mUnits[0].mClassKind = 3;
    Fire(kzvaUnloadTransport);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(form->mode, kzvModeUnloadTransport);
    // This 12 is a pointer record and has nothing to do with the tile's 12 above.
    EXPECT_EQ(form->pointer, 12);
    EXPECT_TRUE(form->pointerFixed);
    // The record was not cleared between the two fires, so it holds one accepted sound for each.
    EXPECT_EQ(sounds, (Sounds{kzvAcceptedCommandSound, kzvAcceptedCommandSound}));
}

TEST_F(EventFixture, PlainCommandsSendTheirMessage)
{
    struct Case {
        int32_t action;
        int type;
        bool sound;
    };
    // No units are selected in this test, so none of these commands depends on one. Swapping
    // groups, the immediate unload and the two shift commands send their message without a sound.
    const Case cases[] = {
        {kzvaCancel, kzvmtClearAirportCommands, true},    {kzvaExplore, kzvmtExplore, true},
        {kzvaReplantFarms, kzvmtReplantFarms, true},      {kzvaLock, kzvmtLockUnlock, true},
        {kzvaUnlock, kzvmtLockUnlock, true},              {kzvaReturnToWork, kzvmtReturnToWork, true},
        {kzvaSetFlagShip, kzvmtDesignateFlagShip, true},  {kzvaSelfDestruct, kzvmtSelfDestruct, true},
        {kzvaDisband, kzvmtDisband, true},                {kzvaImmediateAction, kzvmtImmediateOneShot, true},
        {kzvaSwapSelectedGroup, kzvmtSwapSelectedUnits, false},
        {kzvaImmediateUnload, kzvmtImmediateCargoUnload, false},
        {kzvaEnterShiftMode, kzvmtEnterShiftMode, false}, {kzvaExitShiftMode, kzvmtExitShiftMode, false},
    };
    // A fixed tick lets the shift message's time be compared exactly.
    ZVGetHUDServices().currentTick = [] { return 321u; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // The references go before the pointers are cleared, as TearDown can then no longer reach
        // them.
        for (ZVMessage* m : sent) m->Dereference();
        sent.clear();
        sounds.clear();
        Fire(c.action, 44);
        ASSERT_EQ(Types(), std::vector<int>{c.type});
        EXPECT_EQ(sounds, c.sound ? Sounds{kzvAcceptedCommandSound} : Sounds{});
    }
    Fire(kzvaLock);
    // Locking and unlocking use the same message type, so the flag is what sets them apart; the
    // table above cannot see a mix-up.
    EXPECT_EQ(static_cast<ZVMLockUnlock*>(sent.back())->mLock, 1);
    Fire(kzvaImmediateAction, 44);
    EXPECT_EQ(static_cast<ZVMImmediateOneShot*>(sent.back())->mPlayerNumber, 2u);
    Fire(kzvaEnterShiftMode);
    EXPECT_EQ(static_cast<ZVMEnterShiftMode*>(sent.back())->mTick, 321u);
}

TEST_F(EventFixture, AbilitiesNeedAMemberWithTheAbility)
{
    selection.mUnits = {Unit(3, 5), Unit(4, 6)};
    abilityUnit = -1;
    Fire(kzvaRun, 700);
    Fire(kzvaPack, 700);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(sounds, Sounds{kzvRefusedCommandSound}) << "run is refused aloud, pack silently";
    sounds.clear();

    // Position 1 is unit 4 of class 6, which is why the research message names unit 4 and the pack
    // message class 6. An event that took the first unit would send 3 and 5.
    abilityUnit = 1;
    Fire(kzvaRun, 700);
    Fire(kzvaPack, 700);
    Fire(kzvaToggleSweatShop, 700);
    ASSERT_EQ(Types(), (std::vector<int>{kzvmtResearchTechnology, kzvmtPackUnpack, kzvmtToggleSweatShop}));
    // Run is carried by a research message for technology 700, with its five-times flag set.
    auto* research = static_cast<ZVMResearchTechnology*>(sent[0]);
    EXPECT_EQ(research->mUnitID, 4u);
    EXPECT_EQ(research->mItemID, 700u);
    EXPECT_EQ(research->mFiveTimes, 1);
    EXPECT_EQ(research->mTarget, 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<ZVMPackUnpack*>(sent[1])->mUnitClassID, 6u);
    // Parentheses make three copies of the sound, one for each command; braces would make a list
    // of two numbers.
    EXPECT_EQ(sounds, Sounds(3, kzvAcceptedCommandSound));
}

TEST_F(EventFixture, SuperSiegeAndAirStrikeSkipUnitsWithoutAFullRecord)
{
    ZVHUDSelectedUnit simple = Unit(1, 5, false);
    ZVHUDSelectedUnit sieged = Unit(2, 5);
    sieged.mSiegeState = 1;
    ZVHUDSelectedUnit same = Unit(3, 5);
    same.mSiegeState = 1;
    ZVHUDSelectedUnit other = Unit(4, 5);
    // Unit 1 has no full record and is passed over although it comes first. Units 2 and 3 share
    // siege state 1 and get a message each, while unit 4, whose state was not set to 1, gets none.
    selection.mUnits = {simple, sieged, other, same};
    Fire(kzvaToggleSuperSiege);
    ASSERT_EQ(Types(), (std::vector<int>{kzvmtToggleSuperSiege, kzvmtToggleSuperSiege}));
    EXPECT_EQ(static_cast<ZVMToggleSuperSiege*>(sent[0])->mUnitID, 2u);
    EXPECT_EQ(static_cast<ZVMToggleSuperSiege*>(sent[1])->mUnitID, 3u);
    selection.mUnits = {simple};
    sounds.clear();
    Fire(kzvaToggleSuperSiege);
    EXPECT_EQ(sounds, Sounds{kzvRefusedCommandSound}) << "only simple units: nothing to toggle";

    // A charge of 100 covers the cost of 50, so the missing full record alone causes the refusal.
    // Setting mFull below is enough to enter the mode.
    ZVHUDSelectedUnit striker = Unit(5, 9, false, 100.0f);
    striker.mAirStrikeCost = 50.0f;
    selection.mUnits = {striker};
    commandUnit = 0;
    sounds.clear();
    Fire(kzvaParatrooperAirStrike);
    EXPECT_EQ(sounds, Sounds{kzvRefusedCommandSound}) << "a simple unit has no charge to spend";
    selection.mUnits[0].mFull = true;
    Fire(kzvaParatrooperAirStrike);
    EXPECT_EQ(form->mode, kzvModeParatrooperAirStrike);
}

TEST_F(EventFixture, AttackGroundConvertAndCalamityRefuseWithALine)
{
    // Only special attackers, none ready.
    selection.mCalamity36Cost = 30.0f;
    // A charge of 10 against a cost of 30 is refused with a sound and a chat line.
    selection.mUnits = {Unit(1, 779, true, 10.0f)};
    Fire(kzvaAttackGround);
    EXPECT_EQ(sounds, Sounds{kzvRefusedCommandSound});
    EXPECT_EQ(chat.size(), 1u);
    // Exactly the cost is enough: 30 against 30 is accepted.
    selection.mUnits[0].mCharge = 30.0f;
    sounds.clear();
    Fire(kzvaAttackGround);
    EXPECT_EQ(form->mode, kzvModeAttackGround);
    EXPECT_EQ(form->pointer, 24);
    EXPECT_EQ(sounds, Sounds{kzvAcceptedCommandSound});

    // Range and cost are the same for both units. The charge decides: 5 is short of 10, and the
    // copy's 10 just meets it.
    ZVHUDSelectedUnit priest = Unit(7, 60, true, 5.0f);
    priest.mConversionRange = 4.0f;
    priest.mConversionCost = 10.0f;
    ZVHUDSelectedUnit ready = priest;
    ready.mCharge = 10.0f;
    selection.mUnits = {priest};
    // The mode left by the attack on the ground would hide a refusal, so the form starts again at
    // -1.
    form = std::make_unique<ModeForm>(manager);
    Fire(kzvaConvert);
    EXPECT_EQ(form->mode, -1);
    // The count runs over the whole test: one line from the refused attack, one from this refusal,
    // and none from the accepted attack between them.
    EXPECT_EQ(chat.size(), 2u);
    // The unit that falls short comes first, so the event has to look past it.
    selection.mUnits = {priest, ready};
    Fire(kzvaConvert);
    EXPECT_EQ(form->mode, kzvModeConvert) << "one passing unit suffices";
    EXPECT_EQ(form->pointer, 10);

    form = std::make_unique<ModeForm>(manager);
    selection.mCalamityCost = 20.0f;
    // The charge of 25 covers the cost of 20, so the refusal below comes from mCanCast alone.
    selection.mUnits = {Unit(1, 60, true, 25.0f)};
    Fire(kzvaCalamity, 901);
    EXPECT_TRUE(form->log.empty()) << "a charged unit that cannot cast it";
    selection.mUnits[0].mCanCast = true;
    Fire(kzvaCalamity, 901);
    EXPECT_EQ(form->log, std::vector<std::string>{"calamity 901"});
    // With nobody selected, the global power flag is the only thing left that can let the calamity
    // through.
    selection.mUnits.clear();
    selection.mGlobalPower = true;
    Fire(kzvaCalamity, 902);
    EXPECT_EQ(form->log.back(), "calamity 902") << "a global power needs no caster";
}

TEST_F(EventFixture, ResearchSendsOrAddsTheRefusalsEvent)
{
    // The hooks capture these by reference, so the loop steers them by assignment without
    // installing them again.
    bool shift = false, can = true;
    int32_t reason = 0;
    std::vector<uint32_t> counts;
    ZVHUDServices& s = ZVGetHUDServices();
    s.shiftHeld = [&] { return shift; };
    // Records the count asked for and fills in the cost and reason even when it agrees, so the
    // cases also show that an accepted request adds no event.
    s.canResearch = [&](int32_t, uint32_t, uint32_t count, UWideString& cost, int32_t& why) {
        counts.push_back(count);
        cost = "50 gold";
        why = reason;
        return can;
    };
    struct Case {
        const char* label;
        bool batch, shift, can;
        int32_t reason;
        uint32_t count;
        int fiveTimes;          // -1 nothing sent
        int32_t eventKind;      // -1 no event
    };
    // The count is 5 only for a batch item with Shift held. A refusal gives event kind 9 for
    // reason 2, kind 14 for reason 8 and kind 8 for another reason such as 6. Without a reason, a
    // single request adds no event, but a request for five still adds kind 8.
    const Case cases[] = {
        {"one", true, false, true, 0, 1, 0, -1},
        {"five with Shift", true, true, true, 0, 5, 1, -1},
        {"Shift on a technology: one", false, true, true, 0, 1, 0, -1},
        {"refused: not enough", true, false, false, 2, 1, -1, 9},
        {"refused: reason 8", true, false, false, 8, 1, -1, 14},
        {"refused without a reason", true, false, false, 0, 1, -1, -1},
        {"five refused without a reason", true, true, false, 0, 5, -1, 8},
        {"refused: another reason", false, false, false, 6, 1, -1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (ZVMessage* m : sent) m->Dereference();
        sent.clear();
        sounds.clear();
        events.clear();
        counts.clear();
        shift = c.shift;
        can = c.can;
        reason = c.reason;
        Fire(new ZVUIEMGResearch(640, 3, 19, c.batch));
        // One entry means that the service was asked once; a refused five is not tried again as a
        // single one.
        EXPECT_EQ(counts, std::vector<uint32_t>{c.count});
        if (c.fiveTimes < 0) {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(sounds, Sounds{kzvRefusedCommandSound});
        } else {
            ASSERT_EQ(Types(), std::vector<int>{kzvmtResearchTechnology});
            auto* m = static_cast<ZVMResearchTechnology*>(sent[0]);
            EXPECT_EQ(m->mUnitID, 19u);
            EXPECT_EQ(m->mItemID, 640u);
            EXPECT_EQ(m->mFiveTimes, c.fiveTimes);
            EXPECT_EQ(sounds, Sounds{kzvAcceptedCommandSound});
        }
        if (c.eventKind < 0) {
            EXPECT_TRUE(events.empty());
        } else {
            // The event's text is the cost that the hook wrote, passed on unchanged.
            EXPECT_EQ(events, (std::vector<std::pair<int32_t, std::string>>{{c.eventKind, "50 gold"}}));
        }
    }
}

TEST_F(EventFixture, BuildChoosesWallGateOrBuildingPlacement)
{
    ZVHUDProductionNode node;
    // The node is captured by reference, so each change below applies to the next event fired.
    ZVGetHUDServices().describeProductionNode = [&](int32_t, ZVHUDProductionNode& out) { out = node; };
    node.mExists = true;
    // Kind 6 is enough to choose the wall placement.
    node.mKind = 6;
    Fire(new ZVUIEMGBuild(11, 5));
    node.mKind = 0;
    node.mFlags = 1;
    node.mClassKind = 25;
    Fire(new ZVUIEMGBuild(12, 5));
    // Class kind 25 stays as it was, so the flag is what separates a gate from an ordinary
    // building.
    node.mFlags = 0;
    Fire(new ZVUIEMGBuild(13, 5));
    // Only the building placement is given the producer, here 5.
    EXPECT_EQ(form->log, (std::vector<std::string>{"wall 11", "gate 12", "building 5 13"}));
    EXPECT_TRUE(sounds.empty());
}

TEST_F(EventFixture, PanelsOpenAndBehavioursSend)
{
    Fire(kzvaSetFormation);
    EXPECT_TRUE(form->GetEntityGroup(8)->GetIsEnabled());
    Fire(kzvaSetUnitBehavior);
    EXPECT_TRUE(form->GetEntityGroup(9)->GetIsEnabled());
    selection.mUnits = {Unit(1, 5)};
    // Behaviour 1 takes effect at once: it sends its message and closes the panel.
    Fire(new ZVUIEMGUnitBehavior(1));
    ASSERT_EQ(Types(), std::vector<int>{kzvmtSetUnitBehavior});
    EXPECT_EQ(static_cast<ZVMSetUnitBehavior*>(sent[0])->mBehavior, 1u);
    EXPECT_FALSE(form->GetEntityGroup(9)->GetIsEnabled()) << "the behaviour panel closes";
    // Behaviour 2 needs a target first, so it enters a mode and the message count stays at 1.
    Fire(new ZVUIEMGUnitBehavior(2));
    EXPECT_EQ(form->mode, kzvModeGuardEscort);
    EXPECT_EQ(sent.size(), 1u);
}

// A pop-up panel's frame shows while the panel is open and goes with it.
TEST_F(EventFixture, PopupFramesShowWhileTheirPanelsAreOpen)
{
    // The drawing methods do nothing and return 0, so visibility can be tested without any image
    // to load.
    struct Frame : UIBackground {
        Frame(unsigned long id, UIForm* form) : UIBackground(id, UILayoutUtility(), form, 0, false) {}
        long LoadBackground() override { return 0; }
        long UnloadBackground() override { return 0; }
        long DrawBackground(const GERectangle&) override { return 0; }
    };
    struct Case {
        int32_t action;
        ZVPopupPanel panel;
    };
    for (const Case& c : {Case{kzvaSetFormation, kzvFormationPanel}, Case{kzvaSetUnitBehavior, kzvBehaviourPanel}}) {
        SCOPED_TRACE(c.panel.mBackground);
        if (form->GetBackgroundByID(c.panel.mBackground) == nullptr)
            form->AddBackground(new Frame(c.panel.mBackground, form.get()));
        UIBackground* frame = form->GetBackgroundByID(c.panel.mBackground);
        ASSERT_NE(frame, nullptr);
        Fire(c.action);
        EXPECT_TRUE(form->GetEntityGroup(c.panel.mGroup)->GetIsEnabled());
        EXPECT_TRUE(frame->GetIsVisible());
        // Closing hides the frame along with its panel, and leaves nothing open when the second
        // case begins.
        EXPECT_TRUE(ZVCloseAllPopupPanels(form.get()));
        EXPECT_FALSE(frame->GetIsVisible());
    }
}

} // namespace

namespace {

// A form with the tribute buttons and the tribute panel's group.
struct TributeFixture : EventFixture {
    // The buttons belong to the fixture and not to the form they are added to, so a test must
    // remove them from the form before destroying them.
    std::vector<std::unique_ptr<UIButton>> buttons;
    std::vector<ZVHUDTributeSlot> slots;
    int32_t totals[5] = {0, 0, 0, 0, 0};

    // Creates allied players named P0, P1 and so on. The hooks read slots and totals when called,
    // so a test can change both between two fills of the panel.
    void Make(size_t players)
    {
        slots.assign(players, ZVHUDTributeSlot{});
        for (size_t k = 0; k < players; ++k) {
            slots[k].mExists = true;
            slots[k].mAllied = true;
            slots[k].mName = ("P" + std::to_string(k)).c_str();
        }
        ZVHUDServices& s = ZVGetHUDServices();
        s.tributeSlots = [this](std::vector<ZVHUDTributeSlot>& out) { out = slots; };
        s.tributeValue = [this](int32_t (&out)[5]) {
            for (int r = 0; r < 5; ++r) out[r] = totals[r];
        };
    }
    // The player each tribute button gives to, -1 for a hidden one.
    std::vector<int> Recipients(UIForm& form)
    {
        std::vector<int> out;
        for (unsigned long c = kzvFirstTributeButton; c <= kzvLastTributeButton; ++c) {
            UIControl* b = form.GetControl(c);
            auto* e = b != nullptr ? dynamic_cast<ZVUIEMGUnitTributeEvent*>(b->GetTriggerEvent(1008)) : nullptr;
            // A button counts only if it exists, is shown and carries a tribute event. A hidden
            // button may still hold the event of an earlier fill, so the display mode has to be
            // checked as well.
            out.push_back(b != nullptr && b->GetDisplayMode() == 1 && e != nullptr ? int(e->GetPlayerIndex()) : -1);
        }
        return out;
    }
};

TEST_F(TributeFixture, SeventeenPlayersFillTheSixteenButtonsWithoutTheLocalOne)
{
    // Seventeen players less the local one fill the sixteen buttons exactly.
    Make(17);
    // This local form hides the fixture's member of the same name.
    UIForm form(275, 12, manager, 11, false);
    for (unsigned long c = kzvFirstTributeButton; c <= kzvLastTributeButton; ++c) {
        buttons.push_back(std::make_unique<UIButton>(c, nullptr, nullptr, nullptr, GERectangle(0.0f, 0.0f, 10.0f, 10.0f),
                                                     &form, c, 0, 0, 0, false));
        form.AddControl(buttons.back().get(), 0);
    }
    selection.mLocalPlayer = 2;
    totals[3] = 120;
    ZVFillTributePanel(&form);
    // Player 2 is the local one and is skipped: 0, 1 and then 3 to 16 make sixteen entries.
    std::vector<int> expected{0, 1};
    for (int k = 3; k <= 16; ++k) expected.push_back(k);
    EXPECT_EQ(Recipients(form), expected);
    EXPECT_TRUE(form.GetEntityGroup(11)->GetIsEnabled());
    EXPECT_EQ(sounds, Sounds{kzvAcceptedCommandSound});

    // A player who left and one who is not allied give their buttons on.
    slots[1].mHasLeft = true;
    // The remaining players move up instead of leaving gaps: 0, 3 and 5 to 16 take fourteen
    // buttons, and the last two are hidden.
    slots[4].mAllied = false;
    ZVFillTributePanel(&form);
    expected = {0, 3};
    for (int k = 5; k <= 16; ++k) expected.push_back(k);
    while (expected.size() < 16) expected.push_back(-1);
    EXPECT_EQ(Recipients(form), expected);
    // Taken off first, because the form is still alive when the buttons are destroyed on the next
    // line.
    for (auto& b : buttons) form.RemoveControl(b.get(), 0);
    buttons.clear();
}

TEST(TributeValue, NamesEachResourceWithATotal)
{
    // Only the first, fourth and fifth totals are above zero, so food, gold and iron are named and
    // the two between are left out entirely.
    const int32_t totals[5] = {10, 0, 0, 120, 3};
    EXPECT_EQ(std::string(static_cast<const char*>(ZVTributeValueText(totals))),
              "/t[textures\\food]  10 /t[textures\\gold]  120 /t[textures\\iron]  3 ");
    const int32_t none[5] = {0, 0, 0, 0, 0};
    EXPECT_EQ(ZVTributeValueText(none).GetLength(), 0u);
}

} // namespace

#include "halvenmoor/uishell/ZVUIEMGMenuEvents.h"

namespace {

TEST_F(EventFixture, EscapeLeavesTheModeElseOpensOptionsOrEndsTheDialogue)
{
    // Each Escape below adds one entry, so this list checks both the choice and its order.
    std::vector<std::string> calls;
    bool dialogue = false;
    ZVMenuEventServices& m = ZVGetMenuEventServices();
    m.scenarioDialogUp = [&] { return dialogue; };
    m.openOptions = [&] { calls.push_back("options"); };
    m.endScenarioDialog = [&] { calls.push_back("end dialogue"); };
    m.deletePendingObjects = [&] { calls.push_back("delete pending"); };
    form->mode = kzvModeAttackGround;
    form->pointerFixed = true;
    form->cancel = true;
    Fire(new ZVUIEMGCancelUpdateState());
    EXPECT_EQ(form->mode, 0);
    EXPECT_EQ(form->pointer, 0);
    EXPECT_FALSE(form->pointerFixed);
    EXPECT_TRUE(form->cancel) << "Escape leaves the cancel button as it is";
    // The first Escape has already brought the mode back to 0, so this one has no mode to leave
    // and opens the options. With the dialogue up, the third ends it instead.
    Fire(new ZVUIEMGCancelUpdateState());
    dialogue = true;
    Fire(new ZVUIEMGCancelUpdateState());
    EXPECT_EQ(calls, (std::vector<std::string>{"delete pending", "options", "end dialogue"}));
    // These hooks refer to locals of this test, so they are replaced before the locals go out of
    // scope.
    ZVGetMenuEventServices() = ZVMenuEventServices{};
}

TEST(QuickSave, NameFromTheLocalTime)
{
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so month 11 must come out as 12. The hour,
    // minute and second are single digits to show the padding to two places.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 19;
    t.tm_hour = 7;
    t.tm_min = 5;
    t.tm_sec = 9;
    EXPECT_EQ(ZVQuickSaveName("Quick Save", t, ".zvs"), "Quick Save 2026.12.19 - 07h.05m.09s.zvs");
}

} // namespace

namespace {

TEST_F(EventFixture, SpecialActionCastFiresTheFirstSpecialButtonAndCountsIt)
{
    ZVInstallCommandEvents(); // the buttons' triggers come from the command table
    ModeForm big(manager, 11, 160);
    std::vector<std::unique_ptr<ZVUIFMGActionButton>> buttons;
    // Marks 7000 and 7001 as special; 5000 exists but is not.
    ZVGetHUDServices().describeTechnology = [](int32_t id, ZVHUDTechnologyView& out) {
        out.mExists = true;
        out.mSpecialAction = id == 7000 || id == 7001;
    };
    std::vector<uint32_t> raised;
    ZVGetHUDServices().raiseLocalStatistic = [&](uint32_t s) { raised.push_back(s); };
    auto add = [&](unsigned long index, int32_t technology, bool shown) {
        buttons.push_back(std::make_unique<ZVUIFMGActionButton>(index, GERectangle(0.0f, 0.0f, 10.0f, 10.0f), &big,
                                                                index, nullptr));
        buttons.back()->SetCommand(technology, 1);
        buttons.back()->SetDisplayMode(shown ? 1 : 0);
        big.AddControl(buttons.back().get(), 0);
    };
    add(78, 5000, true);  // not special
    add(79, 7000, false); // special but hidden
    // The search passes the button at 78 as not special and the one at 79 as hidden, so this one
    // is fired.
    add(120, 7001, true); // special, on the production grid
    // Taken after the setup, so only what the cast itself adds is counted.
    const size_t before = manager->GetEventsToTriggerCount();
    // Processed by hand, since Fire would use the fixture's form, which has none of these buttons.
    auto* cast = new ZVUIEMGCommand(kzvaSpecialActionCast, kzvNoTechnology);
    EXPECT_EQ(cast->ProcessEvent(&big, nullptr), 0);
    cast->Dereference();
    EXPECT_EQ(raised, std::vector<uint32_t>{20});
    EXPECT_EQ(sounds, Sounds{kzvAcceptedCommandSound});
    EXPECT_EQ(manager->GetEventsToTriggerCount(), before + 1) << "the special button's trigger fired";
    // This is the button at index 120, the last special one still shown.
    buttons[2]->SetDisplayMode(0);
    cast = new ZVUIEMGCommand(kzvaSpecialActionCast, kzvNoTechnology);
    cast->ProcessEvent(&big, nullptr);
    cast->Dereference();
    EXPECT_EQ(sounds.back(), kzvRefusedCommandSound) << "no shown special button";
    // The refused cast does not raise the statistic again.
    EXPECT_EQ(raised.size(), 1u);
    // The buttons are destroyed before the form, being declared after it, so the form must let go
    // of them first.
    for (auto& b : buttons) big.RemoveControl(b.get(), 0);
}

TEST_F(EventFixture, CancelUIModeCallsOffABarrageAndHidesTheCancelButton)
{
    ZVHUDSelectedUnit gun = Unit(77, 5);
    gun.mBarrage = true;
    selection.mUnits = {gun};
    form->mode = kzvModeAttackGround;
    form->cancel = true;
    form->pointerFixed = true;
    // Unlike Escape, this also hides the cancel button. It makes no sound, even though it sends a
    // message.
    Fire(kzvaCancelUIMode);
    ASSERT_EQ(Types(), std::vector<int>{kzvmtCancelArtilleryBarage});
    EXPECT_EQ(static_cast<ZVMCancelArtilleryBarage*>(sent[0])->mUnitID, 77u);
    EXPECT_EQ(form->mode, 0);
    EXPECT_EQ(form->pointer, 0);
    EXPECT_FALSE(form->cancel);
    EXPECT_FALSE(form->pointerFixed);
    EXPECT_TRUE(sounds.empty());
    // The barrage flag is still set, so the missing full record alone keeps the message back.
    selection.mUnits[0].mFull = false;
    Fire(kzvaCancelUIMode);
    EXPECT_EQ(sent.size(), 1u) << "a simple unit has no barrage to call off";
}

} // namespace

namespace {

TEST(FollowUnit, TheUnitAfterTheTrackedOneOrTheFocusedOrTheFirst)
{
    const std::vector<uint32_t> selected{10, 20, 30};
    struct Case {
        const char* label;
        // Signed and 64 bits wide, so that -1 can mean none beside the full range of 32-bit ids.
        int64_t tracked;
        bool full;
        int64_t focused;
        int64_t chosen;
    };
    // Tracking 10 moves on to 20, and 30 wraps round to 10. A tracked unit without a full record
    // yields to the focused object, 99, even though that is not in the selection. A tracked 55 is
    // not in the selection, so the choice starts again at 10.
    const Case cases[] = {
        {"after the tracked", 10, true, -1, 20},
        {"the last wraps to the first", 30, true, -1, 10},
        {"a tracked simple unit: the focused object", 20, false, 99, 99},
        {"tracked outside the selection: the first", 55, true, -1, 10},
        {"nothing tracked: the first", -1, false, -1, 10},
    };
    for (const Case& c : cases) EXPECT_EQ(ZVFollowChoice(c.tracked, c.full, selected, c.focused), c.chosen) << c.label;
    // With an empty selection there is no first unit to fall back on, so the answer is -1.
    EXPECT_EQ(ZVFollowChoice(-1, false, {}, -1), -1);
}

TEST_F(EventFixture, CameraStylesStepAndAnnounceThemselves)
{
    // One camera starts at the lowest style and the other at the highest, so a single step each
    // shows both the increase and the wrap.
    uint32_t styles[2] = {0, 2};
    bool locked = false;
    ZVCameraEventServices& c = ZVGetCameraEventServices();
    c.style = [&](int which) { return styles[which]; };
    c.setStyle = [&](int which, uint32_t v) { styles[which] = v; };
    c.scriptLocked = [&] { return locked; };
    c.keyName = [](int which) { return which == 0 ? UWideString("F6") : UWideString(); };
    Fire(new ZVUIEMGToggleCameraStyle(0));
    Fire(new ZVUIEMGToggleCameraStyle(1));
    EXPECT_EQ(styles[0], 1u);
    EXPECT_EQ(styles[1], 0u) << "2 wraps to 0";
    ASSERT_EQ(chat.size(), 2u);
    EXPECT_EQ(chat[0], " (F6)") << "the key's name follows the announcement";
    EXPECT_EQ(ZVUIEMGToggleCameraStyle::AnnouncementOf(0, 1), 8625);
    EXPECT_EQ(ZVUIEMGToggleCameraStyle::AnnouncementOf(1, 0), 8615);
    // The lock silences the announcement but does not stop the step: the style still goes from 1
    // to 2.
    locked = true;
    Fire(new ZVUIEMGToggleCameraStyle(0));
    EXPECT_EQ(styles[0], 2u);
    EXPECT_EQ(chat.size(), 2u) << "a script-held camera: no announcement";
    // These hooks also refer to locals of the test, so they are replaced before it returns.
    ZVGetCameraEventServices() = ZVCameraEventServices{};
}

} // namespace
