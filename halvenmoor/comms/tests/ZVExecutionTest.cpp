// The selection sequence numbers and the two execution wrappers, over a
// stand-in world: who may run what, and what a dropped message leaves.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "halvenmoor/comms/ZVExecutionContext.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"

namespace {

// One machine's view: slot s holds player s + 1 (the host, slot 254, holds
// player 1); players 1 to 4 exist, 4 is an active computer player; units
// carry their owner in the top byte; the map is 0..100 on both axes.
class FakeWorld : public ZVExecutionContext {
public:
    // The default makes this machine the host's, as player 1 is the one behind the host slot.
    // Tests that need a client's view pass the number of the player who sits there.
    explicit FakeWorld(int localPlayer = 1) : mLocalPlayer(localPlayer) {}

    ZVSelectionSequence& GetSelectionSequence() override { return mSequence; }
    int FindPlayerNumberBySlot(uint8_t slot) const override
    {
        // Tested first, since 254 would otherwise fall through to the range below and give -1, a
        // sender without a player.
        if (slot == kneSlotHost) return 1;
        // Slots 0, 1 and 2 give players 2, 3 and 4, so the slot 1 used all through these tests
        // acts as player 3. Slots such as 7 give -1.
        return slot < 3 ? slot + 2 : -1;
    }
    // Player 0 counts as existing here, so a message refused for naming player 0 is refused by
    // some other test than this one.
    bool GetPlayerExists(uint32_t n) const override { return n <= 4; }
    bool GetIsHumanPlayer(uint32_t n) const override { return n >= 1 && n <= 3; }
    bool GetIsActiveComputerPlayer(uint32_t n) const override { return n == 4; }
    // The no-unit value is sorted out before the shift, which would otherwise read an owner from
    // its top byte. For a real unit 0x03000010 >> 24 gives 3 and 0x02000010 gives 2; the -1
    // matches no player.
    int GetUnitOwner(uint32_t unitID) const override { return unitID == kzvNoUnit ? -1 : static_cast<int>(unitID >> 24); }
    // Half-open on both axes: 99 is on the map, 100 and -1 are off it.
    bool GetIsPointOnMap(float x, float y) const override { return x >= 0 && x < 100 && y >= 0 && y < 100; }
    bool GetIsTileOnMap(int32_t x, int32_t y) const override { return x >= 0 && x < 100 && y >= 0 && y < 100; }
    bool GetCheatCodesOn() const override { return mCheats; }
    // Both ends are allowed, so 2.0 passes while 0, -1 and 5 fail.
    bool GetIsGameSpeedAllowed(float speed) const override { return speed >= 0.5f && speed <= 3.0f; }
    // Tells the sender's own machine from the others. Two worlds given the same message therefore
    // differ in mFollowed.
    bool GetIsLocalPlayer(int n) const override { return n == mLocalPlayer; }
    bool GetIsHostPlayingBack() const override { return false; }
    void ClearSelection(int n) override { mCleared.push_back(n); }
    void FollowSelection(int n) override { mFollowed.push_back(n); }
    // Keeps the type and has no effect, so mExecuted is the exact list, in order, of what the
    // wrappers let through.
    void Execute(ZVMessage& message) override { mExecuted.push_back(message.GetType()); }

    // Holds both halves of one machine's numbering: the current number given to outgoing messages
    // and the last executed number of each player. Two machines in a test need two worlds, or
    // stamping and executing would share one state.
    ZVSelectionSequence mSequence;
    int mLocalPlayer;
    bool mCheats = false;
    std::vector<int> mCleared;
    std::vector<int> mFollowed;
    std::vector<uint8_t> mExecuted;
};

// Runs a message the way the simulation's message step does.
bool RunMessage(ZVMessage& message, ZVExecutionContext& world)
{
    // The type picks the wrapper. A selection sets its player's last executed number; an order is
    // compared with that number before it runs.
    return ZVMessage::IsSelectionType(message.GetType()) ? ZVMessage::ExecuteSelectionMessage(message, world)
                                                         : ZVMessage::ExecuteGameMessage(message, world);
}

// A message as sent from a slot by its machine's communications object.
template <class M>
M& Sent(M& message, uint8_t slot, FakeWorld& sender)
{
    message.SetOriginatingSlot(slot);
    // The false says that no recording is being played back, and the null callback that nothing is
    // applied at once on the sending side. A selection moves the sender's number on by one, while
    // an order takes the number as it stands.
    sender.mSequence.StampOutgoing(message, false, nullptr);
    return message;
}

TEST(ExecutionTest, AnOrderRunsAgainstTheSelectionItWasIssuedAgainst)
{
    // The sender is player 3's machine, which fits slot 1 in the calls below: 1 + 2 = 3.
    FakeWorld sender(3), other(1);
    ZVMSelectUnit select(0x03000001u);
    Sent(select, 1, sender);
    EXPECT_EQ(select.GetSelectionSequence(), 1);
    ZVMPathTo move(5, 5);
    Sent(move, 1, sender);
    EXPECT_EQ(move.GetSelectionSequence(), 1);
    // The same two message objects run on both machines, as a broadcast would, so what differs
    // afterwards comes from the world and not from the message.
    for (FakeWorld* world : {&sender, &other}) {
        EXPECT_TRUE(RunMessage(select, *world));
        EXPECT_TRUE(RunMessage(move, *world));
        EXPECT_EQ(world->mExecuted, (std::vector<uint8_t>{72, 77}));
        EXPECT_TRUE(world->mCleared.empty());
        // The selection carried 1 and left 1 here. The move, stamped 1 as well, matched it and
        // ran.
        EXPECT_EQ(world->mSequence.GetLastExecuted(3), 1);
    }
    // Only the sender's machine brings its prediction in line.
    EXPECT_EQ(sender.mFollowed, std::vector<int>{3});
    EXPECT_TRUE(other.mFollowed.empty());
}

TEST(ExecutionTest, ALostSelectionDropsTheFollowingOrdersAndEmptiesTheSelectionEverywhere)
{
    FakeWorld sender(3), other(1);
    ZVMSelectUnit first(0x03000001u);
    Sent(first, 1, sender);
    // This takes number 2, so the attack and the move below are stamped 2 although no machine will
    // ever execute selection 2.
    ZVMSelectUnit lost(0x03000002u);
    Sent(lost, 1, sender); // the throttle drops it: it never executes
    ZVMAttackUnit attack(0x02000009u);
    Sent(attack, 1, sender);
    ZVMPathTo move(1, 1);
    Sent(move, 1, sender);
    for (FakeWorld* world : {&sender, &other}) {
        EXPECT_TRUE(RunMessage(first, *world));
        EXPECT_FALSE(RunMessage(attack, *world));
        EXPECT_FALSE(RunMessage(move, *world));
        EXPECT_EQ(world->mExecuted, std::vector<uint8_t>{72});
        // Each dropped order empties the selection once: 2 is compared with the executed 1 for the
        // attack and again for the move, hence two entries. Nothing is added to mExecuted for
        // them.
        EXPECT_EQ(world->mCleared, (std::vector<int>{3, 3}));
    }
}

TEST(ExecutionTest, SequenceNumbersAreKeptPerPlayer)
{
    // Each sender counts from its own 0, so player 3's selection and player 4's first one both
    // carry 1. The observer has to keep the two apart by the player behind the slot.
    FakeWorld machineOf3(3), machineOf4(4), observer(1);
    ZVMSelectUnit select3(0x03000001u), select4(0x04000001u), again4(0x04000002u);
    Sent(select3, 1, machineOf3);
    Sent(select4, 2, machineOf4);
    Sent(again4, 2, machineOf4);
    ZVMHaltSelectedGroup halt3;
    Sent(halt3, 1, machineOf3);
    EXPECT_TRUE(RunMessage(select3, observer));
    EXPECT_TRUE(RunMessage(select4, observer));
    EXPECT_TRUE(RunMessage(again4, observer));
    // Runs after player 4 has reached 2. The halt carries 1, which matches player 3's own number;
    // with one number shared by all players it would be stale and dropped.
    EXPECT_TRUE(RunMessage(halt3, observer));
    EXPECT_EQ(observer.mSequence.GetLastExecuted(3), 1);
    EXPECT_EQ(observer.mSequence.GetLastExecuted(4), 2);
}

TEST(ExecutionTest, TheNumberWrapsFrom255To0AndStaysExact)
{
    FakeWorld sender(3), other(1);
    ZVMUnselectAllUnits select;
    select.SetOriginatingSlot(1);
    // The first stamp gives 1, so 255 stamps of the same object end at 255, the highest value
    // before the wrap.
    for (int i = 0; i < 255; ++i) sender.mSequence.StampOutgoing(select, false, nullptr);
    EXPECT_EQ(select.GetSelectionSequence(), 255);
    // The other machine has executed none of the selections 1 to 254 and still takes 255: a
    // selection needs no unbroken row before it.
    EXPECT_TRUE(RunMessage(select, other));
    sender.mSequence.StampOutgoing(select, false, nullptr);
    EXPECT_EQ(select.GetSelectionSequence(), 0);
    ZVMExplore explore;
    Sent(explore, 1, sender);
    EXPECT_EQ(explore.GetSelectionSequence(), 0);
    // 0 is stale against the 255 executed: dropped.
    EXPECT_FALSE(RunMessage(explore, other));
    // The selection runs although its 0 is lower than the executed 255, and makes 0 the executed
    // number. The explore refused a moment ago now matches, which shows that the test is for
    // equality and not for order.
    EXPECT_TRUE(RunMessage(select, other));
    EXPECT_TRUE(RunMessage(explore, other));
}

TEST(ExecutionTest, RestartAndMigrationSlotInfoRunEvenWhenStale)
{
    // Nothing has been executed here, so the last executed number is 0 and the 40, 41 and 42 set
    // by hand below are all stale.
    FakeWorld host(1);
    ZVMGameRestarting restart;
    restart.SetOriginatingSlot(kneSlotHost);
    restart.SetSelectionSequence(40);
    ZVMMigrationSlotInfo slotInfo(2, 1);
    slotInfo.SetOriginatingSlot(kneSlotHost);
    slotInfo.SetSelectionSequence(41);
    ZVMResign resign;
    resign.SetOriginatingSlot(kneSlotHost);
    resign.SetSelectionSequence(42);
    EXPECT_TRUE(RunMessage(restart, host));
    EXPECT_TRUE(RunMessage(slotInfo, host));
    // The resignation comes from the same host slot and is as stale as the other two, so the
    // exemption belongs to those message types and not to the host as a sender.
    EXPECT_FALSE(RunMessage(resign, host));
    EXPECT_EQ(host.mExecuted, (std::vector<uint8_t>{145, 124}));
}

TEST(ExecutionTest, HostMessagesFromAClientChangeNothing)
{
    FakeWorld world(1);
    for (uint8_t type : {67, 91, 93, 96, 100, 106, 122, 124, 145, 151, 168, 169, 181, 188, 65, 66, 70, 71, 84,
                         98, 99, 101, 108, 109, 110, 111, 113, 150, 182, 190}) {
        NEMessageRef<ZVMessage> message(ZVMessage::CreateGameMessage(type));
        // Slot 1 is a client, player 3. Apart from the sender, the messages are as the factory
        // makes them.
        message->SetOriginatingSlot(1);
        // The cast makes the failure text print a number, as a uint8_t would be streamed as a
        // character.
        EXPECT_FALSE(RunMessage(*message, world)) << int(type);
    }
    EXPECT_TRUE(world.mExecuted.empty());
    EXPECT_TRUE(world.mCleared.empty());
    // The lobby countdown's cancel is any machine's: a client's Cancel stops
    // it for everyone.
    {
        FakeWorld lobby(1);
        ZVMCancelCountdownTimer cancel;
        cancel.SetOriginatingSlot(1);
        EXPECT_TRUE(RunMessage(cancel, lobby));
    }
    // A selection refused this way leaves the number where it was.
    EXPECT_EQ(world.mSequence.GetLastExecuted(3), 0);

    // The counterpart from the host slot: it runs and is counted for player 1. Its 9 is taken
    // straight over the starting 0.
    ZVMSelectTheseUnits fromHost;
    fromHost.SetOriginatingSlot(kneSlotHost);
    fromHost.SetSelectionSequence(9);
    EXPECT_TRUE(RunMessage(fromHost, world));
    EXPECT_EQ(world.mSequence.GetLastExecuted(1), 9);
}

TEST(ExecutionTest, ASenderWithoutAPlayerRunsNothing)
{
    FakeWorld world(1);
    ZVMSelectUnit select(1);
    // Slot 7 maps to -1. Both wrappers must stop there, before they execute anything or clear a
    // selection for a player who does not exist.
    select.SetOriginatingSlot(7);
    ZVMExplore explore;
    explore.SetOriginatingSlot(7);
    EXPECT_FALSE(RunMessage(select, world));
    EXPECT_FALSE(RunMessage(explore, world));
    EXPECT_TRUE(world.mExecuted.empty());
    EXPECT_TRUE(world.mCleared.empty());
}

// Holds a factory instead of a message, so that each case builds its own when its turn comes. The
// name is there for the failure text.
struct CheckCase {
    const char* mName;
    std::function<NEMessageRef<ZVMessage>()> mMake;
    bool mRuns;
};

// M is named by the caller and Args are deduced, taken by value and copied into the closure, so
// nothing refers to the table's temporaries later. The deduced types go to the constructor as they
// are, which is why the cases spell out 10u or uint8_t(1).
template <class M, class... Args>
std::function<NEMessageRef<ZVMessage>()> Make(Args... args)
{
    return [=] { return NEMessageRef<ZVMessage>(new M(args...)); };
}

// The refusals rest on FakeWorld's answers. Ownership comes from the unit's top byte: 0x03000010
// belongs to the acting player, 0x02000010 to player 2. Map cases sit at the edge, such as x = 99
// against x = 100, and the cheat cases fail because mCheats starts out false.
TEST(ExecutionTest, OrdersAreCheckedAgainstTheWorldForTheActingPlayer)
{
    // The acting player is 3 (slot 1).
    const CheckCase cases[] = {
        {"resources for oneself", Make<ZVMAddRemoveResources>(10u, 3u, 2u, uint8_t(1)), true},
        {"resources for another", Make<ZVMAddRemoveResources>(10u, 2u, 2u, uint8_t(1)), false},
        {"tribute to a player", Make<ZVMTributeUnit>(2u), true},
        {"tribute to nature", Make<ZVMTributeUnit>(0u), false},
        {"tribute to a missing player", Make<ZVMTributeUnit>(9u), false},
        {"stance towards player 15", Make<ZVMSetDiplomaticStance>(15u, 1u), false},
        {"attack player 2", Make<ZVMAttackPlayers>(2u, uint8_t(0)), true},
        {"default behaviour of another", Make<ZVMDefaultUnitBehavior>(2u, 1u, uint8_t(0)), false},
        {"one-shot for oneself", Make<ZVMImmediateOneShot>(3u, 7u), true},
        {"computer resignation", Make<ZVMCPResignation>(4u, uint8_t(1)), true},
        {"a human's computer resignation", Make<ZVMCPResignation>(2u, uint8_t(1)), false},
        {"research in one's own building", Make<ZVMResearchTechnology>(0x03000010u, 5u), true},
        {"research in another's building", Make<ZVMResearchTechnology>(0x02000010u, 5u), false},
        // Without a building the player researches the item itself.
        {"research in no building", Make<ZVMResearchTechnology>(kzvNoUnit, 5u), true},
        {"remove from one's own building", Make<ZVMRemoveTechnology>(0x03000010u, 5u), true},
        {"remove from another's building", Make<ZVMRemoveTechnology>(0x02000010u, 5u), false},
        {"remove one's own research", Make<ZVMRemoveTechnology>(kzvNoUnit, 5u), true},
        {"load into another's transport", Make<ZVMLoadTransport>(0x02000001u), false},
        {"replant every farm", Make<ZVMReplantFarms>(kzvNoUnit), true},
        {"replant another's farms", Make<ZVMReplantFarms>(0x02000001u), false},
        {"heal anyone's unit", Make<ZVMHealUnit>(0x02000001u), true},
        {"rally one's own building", Make<ZVMSetRallyGoal>(0x03000001u, 5.f, 5.f), true},
        {"rally off the map", Make<ZVMSetRallyGoal>(0x03000001u, -1.f, 5.f), false},
        {"build on the map", Make<ZVMBuildUnit>(99.f, 0.f, 3u), true},
        {"build off the map", Make<ZVMBuildUnit>(100.f, 0.f, 3u), false},
        {"a wall of another player", Make<ZVMBuildWall>(1.f, 1.f, 2.f, 2.f, 3u, 2u), false},
        {"a wall ending off the map", Make<ZVMBuildWall>(1.f, 1.f, 2.f, 200.f, 3u, 3u), false},
        {"one's own wall", Make<ZVMBuildWall>(1.f, 1.f, 2.f, 2.f, 3u, 3u), true},
        {"a gate of another player", Make<ZVMBuildGate>(1.f, 1.f, 3u, 1u, 2u), false},
        {"a flare off the map", Make<ZVMSendFlare>(0, -1), false},
        {"unload off the map", Make<ZVMUnloadTransport>(1u, 100, 0), false},
        {"scramble another's plane", Make<ZVMScrambleAircraft>(1, 1, 0x02000001u), false},
        {"attack the ground off the map", Make<ZVMAttackGround>(50.f, 100.f), false},
        {"a cheat with cheats off", Make<ZVMCheatCode>(2u, 0u), false},
        {"a new unit with cheats off", Make<ZVMHackANewUnit>(5u, 1.f, 1.f, uint8_t(0)), false},
        {"an allowed game speed", Make<ZVMGameSpeed>(2.0f), true},
        {"a game speed of 0", Make<ZVMGameSpeed>(0.0f), false},
        {"a negative game speed", Make<ZVMGameSpeed>(-1.0f), false},
        {"a game speed out of range", Make<ZVMGameSpeed>(5.0f), false},
    };
    for (const CheckCase& c : cases) {
        // A new world for each case keeps one case's effects out of the next. The messages are
        // never stamped and many still run, so a new message's number matches the 0 that a new
        // world starts from.
        FakeWorld world(1);
        NEMessageRef<ZVMessage> message = c.mMake();
        message->SetOriginatingSlot(1);
        EXPECT_EQ(RunMessage(*message, world), c.mRuns) << c.mName;
        // A refused message changes nothing, not even the selection.
        EXPECT_TRUE(world.mCleared.empty()) << c.mName;
    }
}

TEST(ExecutionTest, CheatsNeedCheatCodesOnAndCheatOneAPlayer)
{
    FakeWorld world(1);
    // Off by default, and the same kinds of message are refused in the table above with it off.
    world.mCheats = true;
    struct Cheat {
        uint32_t mCommand;
        uint32_t mArgument;
        bool mRuns;
    };
    const Cheat cases[] = {{2, 12345, true}, {1, 2, true},   {1, 0, false},  {1, 16, false}, {1, 12, true},
                           {1, 10, false},   {1, 9, false},  {31, 0, true},  {0, 0, false},  {32, 0, false}};
    // The argument is checked by command: command 2 runs with 12345, while command 1 refuses 0, 9,
    // 10 and 16 and takes 2 and 12, although this world has no player 12. Commands 0 and 32 are
    // refused and 31 runs.
    for (const Cheat& cheat : cases) {
        ZVMCheatCode message(cheat.mCommand, cheat.mArgument);
        message.SetOriginatingSlot(1);
        EXPECT_EQ(RunMessage(message, world), cheat.mRuns) << cheat.mCommand << " " << cheat.mArgument;
    }
    // The last argument is player 0, so with cheats on a new unit may go to nature, which cannot
    // be given tribute.
    ZVMHackANewUnit forNature(5, 1, 1, 0);
    forNature.SetOriginatingSlot(1);
    EXPECT_TRUE(RunMessage(forNature, world));
}

TEST(ExecutionTest, ASaveOrLoadNamesAPlainFile)
{
    FakeWorld world(1);
    const std::pair<const char*, bool> names[] = {
        {"Saved Game 1", true}, {"", false},          {"../escape", false}, {"a/b", false},
        {"a\\b", false},        {"C:game", false},    {"x..y", false},      {"", false}};
    for (const auto& [name, runs] : names) {
        ZVMLoadOrSaveGame message;
        message.mFileName = name;
        // Sent as the host, so that a refusal comes from the name and not from the sender. A
        // slash, a backslash, a colon or two dots in a row anywhere in the name refuse it.
        message.SetOriginatingSlot(kneSlotHost);
        EXPECT_EQ(RunMessage(message, world), runs) << name;
    }
    ZVMLoadOrSaveGame tooLong;
    // Every character here is a plain letter, so the length of 65 is what gets it refused. The
    // temporary string lives to the end of this statement, long enough for the assignment to read
    // it.
    tooLong.mFileName = std::string(65, 'a').c_str();
    tooLong.SetOriginatingSlot(kneSlotHost);
    EXPECT_FALSE(RunMessage(tooLong, world));
}

TEST(ExecutionTest, StampingAppliesASelectionAtOnceUnderTheFlag)
{
    ZVSelectionSequence sequence;
    ZVMSelectUnit select(5);
    bool sawFlag = false;
    // The callback runs inside the call and gets the very message being stamped, not a copy. The
    // flag can be seen set only from in here, as it is down again once the call returns.
    EXPECT_EQ(sequence.StampOutgoing(select, false, [&](ZVMessage& m) {
        sawFlag = sequence.GetIsApplyingFastSelection();
        EXPECT_EQ(&m, &select);
    }),
              ZVSelectionSequence::Stamp::kAdvanced);
    // Also proves that the callback ran at all; without it the checks inside could be skipped
    // unnoticed.
    EXPECT_TRUE(sawFlag);
    EXPECT_FALSE(sequence.GetIsApplyingFastSelection());

    // Migration: selections go out unstamped and the number stands still.
    sequence.SetIsMigrating(true);
    ZVMSelectUnit during(6);
    // A number the sequence would not give here, as its next one is 2, so finding 77 afterwards
    // shows that the message was left untouched.
    during.SetSelectionSequence(77);
    EXPECT_EQ(sequence.StampOutgoing(during, false, nullptr), ZVSelectionSequence::Stamp::kNone);
    EXPECT_EQ(during.GetSelectionSequence(), 77);
    EXPECT_EQ(sequence.GetCurrent(), 1);
    // Has to be turned off again, or the selections below would also come back as kNone.
    sequence.SetIsMigrating(false);

    // Playing a recording back, the host sends only 72 and 75 of the selections.
    ZVMSelectUnits list(std::vector<uint32_t>{}, 1, 0);
    // A dropped selection must not use up a number. The next one advances from 1 to 2, and the
    // kill order after it carries 2; had the dropped one counted, it would carry 3.
    EXPECT_EQ(sequence.StampOutgoing(list, true, nullptr), ZVSelectionSequence::Stamp::kDropped);
    EXPECT_EQ(sequence.StampOutgoing(select, true, nullptr), ZVSelectionSequence::Stamp::kAdvanced);
    ZVMKillUnit kill;
    // An order is no selection, so playback lets it through with the current number and does not
    // advance it.
    EXPECT_EQ(sequence.StampOutgoing(kill, true, nullptr), ZVSelectionSequence::Stamp::kCurrent);
    EXPECT_EQ(kill.GetSelectionSequence(), 2);

    sequence.Reset();
    EXPECT_EQ(sequence.GetCurrent(), 0);
}

} // namespace
