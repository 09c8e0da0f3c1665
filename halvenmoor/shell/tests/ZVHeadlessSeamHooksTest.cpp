// The running game's own answers to the simulation's questions, in a
// headless game on the built data started as the program starts one: a
// town counts what its buildings cost and the buildings of kind-4 items;
// a stealthed enemy leaves no remembered image behind; a full gatherer's
// state change waits in its owner's list for the tick's turn; a citizen's
// media are preloaded with its epoch; the day and night orders reach the
// simulation; the local player's shown selection and a technology started
// redraw the main game form; a chat line is kept for the scenario on every
// machine; a hot-key group taken may centre the camera on it; a client
// answers the host's default behaviour; the camera follows a dialogue's
// speaker.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include "corvane/network/NESynchronousCommunications.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/orders/ZVUUWorkOrders.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/scenario/ZVSMDisplay.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/shell/ZVHeadlessInterface.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/units/ZVProduction.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVDoppelganger.h"

namespace {

constexpr int32_t kVillagerClass = 2;
constexpr int32_t kShrineItem = 7110; // the sample's one item of kind 4
// The interface's redraws of the main game form: at once, and once while
// a locked one waits.
constexpr uint32_t kzvuiInvalidateMainGame = 1046;
constexpr uint32_t kzvuiInvalidateMainGameLocked = 1060;

// Starts the sample game with two towns for each test. The tests take the hooks the running game
// has installed and call them directly, or send orders and look at what the game did.
class HeadlessSeamHooks : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        BeginTwoTownsApart(&mCentre);
    }
    // What the owner's item of the unit's class costs in all resources.
    static int32_t ItemCost(const ZVComplexUnit& unit)
    {
        // The cost is asked of the owner's own technology tree, so it is the owner's item that
        // counts and not a shared table entry.
        auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner());
        const ZVTechTreeNode* node = owner->GetTechTree()->GetNode(unit.GetClass()->mTechNodeId);
        // Without an item the answer is -1, which the check for a cost above zero then catches.
        return node != nullptr ? node->GetTotalCost(unit.GetClass()->mId) : -1;
    }

    // The local player's town centre, filled in by SetUp. The tests place their units relative to
    // its tile.
    ZVComplexUnit* mCentre = nullptr;
};

TEST_F(HeadlessSeamHooks, ATownCountsWhatItsBuildingsCostAndItsBuildingsOfKind4Items)
{
    const ZVTechTreeNode* shrineItem = mPlayer->GetTechTree()->GetNode(kShrineItem);
    ASSERT_NE(shrineItem, nullptr);
    ASSERT_EQ(shrineItem->Data().mKind, 4);
    // The building's class is taken from the item, so the two belong together whatever class
    // number the sample data gives it.
    const int32_t shrineClass = shrineItem->Data().mUnitClass;
    ASSERT_NE(ZVGetUnitClass(shrineClass), nullptr);

    ZVTown* town = nullptr;
    for (size_t i = 0; i < mPlayer->GetTownCount(); ++i)
        if (mPlayer->GetTownAt(i)->HasBuilding(mCentre->GetID())) town = mPlayer->GetTownAt(i);
    ASSERT_NE(town, nullptr) << "the town centre stands in a town";
    const uint32_t before = town->GetCost();
    // The product holds because the buildings a town starts with are expected to cost what the
    // centre costs. With one building the town's cost is simply the centre's. The 64-bit sum
    // cannot overflow, and an item not found would show as a negative number.
    EXPECT_EQ(int64_t(before), int64_t(ItemCost(*mCentre)) * int64_t(town->GetBuildingCount()));
    EXPECT_EQ(town->GetNodeKind4Count(), 0);

    ZVComplexUnit* shrine = Place(mPlayer, shrineClass, mCentre->GetTileX() - 6, mCentre->GetTileY());
    ASSERT_NE(shrine, nullptr);
    RunUntil([] { return false; }, 2);
    // The building may have joined the town during the two ticks. It is assigned by hand only when
    // it has not, so that it is not entered twice.
    if (!town->HasBuilding(shrine->GetID())) {
        ASSERT_TRUE(mPlayer->AssignUnitToTown(*shrine));
    }
    ASSERT_TRUE(town->HasBuilding(shrine->GetID())) << "the shrine joins the town centre's town";
    const int32_t shrineCost = ItemCost(*shrine);
    ASSERT_GT(shrineCost, 0);
    // The town's cost must grow by exactly this one item, and the count of kind 4 must go from 0
    // to 1.
    EXPECT_EQ(town->GetCost(), before + uint32_t(shrineCost));
    EXPECT_EQ(town->GetNodeKind4Count(), 1);

    // The target search asks the same item's kind (kind 6 is never taken on).
    const auto kind = ZVGetTargetAroundTileHooks().mTechNodeKind;
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind(mPlayer, *shrine->GetClass()), 4);
    // The centre's kind is read from the tree and not written as a number, so the check follows
    // the data.
    EXPECT_EQ(kind(mPlayer, *mCentre->GetClass()), mPlayer->GetTechTree()->GetNode(mCentre->GetClass()->mTechNodeId)->Data().mKind);
    EXPECT_EQ(kind(nullptr, *shrine->GetClass()), -1) << "no owner, no item";

    // Taking the building out must undo both totals, which shows that neither keeps what a former
    // building added.
    EXPECT_TRUE(town->RemoveBuilding(*shrine));
    EXPECT_EQ(town->GetCost(), before);
    EXPECT_EQ(town->GetNodeKind4Count(), 0);
}

TEST_F(HeadlessSeamHooks, AStealthedEnemyIsStealthedFromThePlayerWhoseImagesAreTaken)
{
    const auto stealthed = gDoppelgangerManager.mServices.mIsStealthedFrom;
    ASSERT_NE(stealthed, nullptr);
    ZVComplexUnit* scout = Place(mEnemy, kVillagerClass, mCentre->GetTileX() - 8, mCentre->GetTileY() - 8);
    ASSERT_NE(scout, nullptr);
    // A unit is hidden when it has the flag, its owner's stance is 1 and the viewer is another
    // player. Each later row changes one of these three and must give false.
    const struct {
        const char* what;
        uint8_t stealthFlag;
        int32_t stance;
        ZVPlayer* viewer;
        bool hidden;
    } cases[] = {
        {"a stealthed enemy", 1, 1, mPlayer, true},
        {"an enemy without stealth", 0, 1, mPlayer, false},
        {"a stealthed unit of a player at peace", 1, 0, mPlayer, false},
        {"a stealthed unit to its own owner", 1, 1, mEnemy, false},
    };
    // Kept so that the loop, which rewrites the stance for each row, leaves the diplomacy as it
    // found it.
    const int32_t stanceBefore = mEnemy->GetStance(mPlayer->GetPlayerNumber());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scout->mStealthed = c.stealthFlag;
        // It is the unit's owner whose stance towards the local player is set, not the other way
        // round. The row with the owner as viewer keeps stance 1, so that ownership alone decides
        // it.
        mEnemy->SetDiplomaticStance(mPlayer->GetPlayerNumber(), c.stance);
        EXPECT_EQ(stealthed(scout, c.viewer), c.hidden);
    }
    mEnemy->SetDiplomaticStance(mPlayer->GetPlayerNumber(), stanceBefore);
    scout->mStealthed = 0;
}

TEST_F(HeadlessSeamHooks, AGatherersStateChangeWaitsInItsOwnersListForTheTicksTurn)
{
    const auto queue = ZVGetGatherServices().mQueueState;
    ASSERT_NE(queue, nullptr);
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, mCentre->GetTileX() - 6, mCentre->GetTileY() - 6);
    ASSERT_NE(villager, nullptr);
    RunUntil([] { return false; }, 2);
    const int32_t before = villager->GetStateCode();
    // Other changes may already be waiting, so the check is for one more than before and not for a
    // list of one.
    const size_t waiting = mPlayer->mUnitStateChanges.size();
    queue(*villager, kzvStateNotifyWaitingCitizen);
    EXPECT_EQ(villager->GetStateCode(), before) << "the state is not entered at once";
    ASSERT_EQ(mPlayer->mUnitStateChanges.size(), waiting + 1);
    // Applying takes the whole list, so nothing queued here is applied a second time later.
    mPlayer->ApplyUnitStateChanges();
    EXPECT_TRUE(mPlayer->mUnitStateChanges.empty());
}

TEST_F(HeadlessSeamHooks, AnEpochPreloadsTheMediaOfItsCitizensAndNotThoseOfItsSoldiers)
{
    constexpr int32_t kSpearmanClass = 20;
    const struct {
        const char* what;
        int32_t classId;
        bool needs;
    } cases[] = {{"the villager", kVillagerClass, true}, {"the spearman", kSpearmanClass, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ZVUnitClass* unitClass = ZVGetUnitClass(c.classId);
        ASSERT_NE(unitClass, nullptr);
        // Checks the sample data first: if a class changed its kind, the test stops here and does
        // not blame the answer about media. Kinds 6 and 22 are the ones expected to need it.
        ASSERT_EQ(unitClass->mKind == 6 || unitClass->mKind == 22, c.needs) << "the sample class's kind";
        const ZVTechTreeNode* item = mPlayer->GetTechTree()->GetNode(unitClass->mTechNodeId);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->NeedsMediaFor(0), c.needs);
    }
}

TEST_F(HeadlessSeamHooks, TheDayAndNightOrdersReachTheSimulation)
{
    ZVPhysics* simulation = mSession->GetSimulation();
    ASSERT_NE(simulation, nullptr);
    // The test does not assume how the game starts. It compares with this value, and the second
    // toggle brings the cycle back to it.
    const bool cycling = simulation->GetDayNightCycle();
    Send({new ZVMToggleDayNight});
    EXPECT_EQ(simulation->GetDayNightCycle(), !cycling);
    Send({new ZVMToggleDayNight});
    EXPECT_EQ(simulation->GetDayNightCycle(), cycling);

    // The snap to daylight stops the cycle and sets the morning hour.
    if (!simulation->GetDayNightCycle()) Send({new ZVMToggleDayNight});
    ASSERT_TRUE(simulation->GetDayNightCycle());
    // Far enough from the expected 0.35 that the hour cannot pass unless the order sets it. The
    // tolerance accepts roughly 0.34 to 0.36.
    gWorld.SetTimeOfDay(0.8f);
    Send({new ZVMSnapToDaylight});
    EXPECT_FALSE(simulation->GetDayNightCycle());
    EXPECT_NEAR(gWorld.GetTimeOfDay(), 0.35f, 0.01f);
}

TEST_F(HeadlessSeamHooks, EveryMachineKeepsAChatLineForTheScenarioAlsoTheSendersOwn)
{
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    ASSERT_NE(scenario, nullptr);
    ASSERT_TRUE(mPlayer->IsLocalPlayer());
    // The chat lists are indexed by the player's place in the world's list, so that place is
    // searched for and the player number is not used. If the player were not found, the index
    // would end at the player count.
    uint32_t index = 0;
    while (index < gWorld.GetPlayerCount() && gWorld.GetPlayer(index) != mPlayer) ++index;
    // Must hold before the index is used on the array of lists.
    ASSERT_LT(index, ZVScenarioManager::kPlayerSlots);
    // Emptied first, so that the one line expected below can only be the one from this message.
    scenario->mChatLines[index].clear();
    // A line to the allies only: the sender's own machine shows it only by
    // its echo, but keeps it as every machine does.
    // Carried out as the step carries it out, before the scenario's next
    // trigger pass reads and clears the lists.
    ZVMInGameChat chat;
    chat.mText = UWideString("meet at the ford");
    chat.mChatType = 1;
    // The message carries the local player's own slot, which makes this machine the sender's.
    chat.SetOriginatingSlot(mPlayer->GetControllingSlot());
    ASSERT_TRUE(ZVMessage::ExecuteGameMessage(chat, mSession->GetExecution()));
    ASSERT_EQ(scenario->mChatLines[index].size(), 1u);
    EXPECT_EQ(scenario->mChatLines[index][0], UWideString("meet at the ford"));
}

TEST_F(HeadlessSeamHooks, TheCameraFollowsADialoguesSpeaker)
{
    const auto look = ZVGetScenarioDisplay().lookAtSpeaker;
    ASSERT_NE(look, nullptr);
    ZVComplexUnit* speaker = Place(mPlayer, kVillagerClass, mCentre->GetTileX() - 12, mCentre->GetTileY() + 9);
    ASSERT_NE(speaker, nullptr);
    RunUntil([] { return false; }, 2);
    for (const int32_t portrait : {0, 7}) {
        SCOPED_TRACE(portrait);
        // Released before each portrait, so that the second case cannot pass on the unit the first
        // one left tracked.
        gWorld.mCameraControl.ReleaseTrackedUnit();
        look(speaker->GetID(), portrait);
        EXPECT_EQ(gWorld.mCameraControl.GetTrackedUnit(), speaker);
    }
    // A speaker gone leaves the camera as it is.
    gWorld.mCameraControl.ReleaseTrackedUnit();
    // An id that no unit here is expected to have. The hook must cope with finding nothing and
    // must not start to track.
    look(0xFFFFFF0u, 0);
    EXPECT_EQ(gWorld.mCameraControl.GetTrackedUnit(), nullptr);
}

TEST_F(HeadlessSeamHooks, TheWorldTakesAwayTheUnitsQueuedForRemovalWhenAPlayerAsks)
{
    ASSERT_TRUE(gPlayerServices.mProcessUnitRemovals);
    ZVComplexUnit* own = Place(mPlayer, kVillagerClass, mCentre->GetTileX() - 6, mCentre->GetTileY() - 6);
    ZVComplexUnit* other = Place(mEnemy, kVillagerClass, mCentre->GetTileX() + 40, mCentre->GetTileY() + 40);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    RunUntil([] { return false; }, 2);
    // The ids are copied while the units still exist, because the removal may leave both pointers
    // dangling.
    const uint32_t ownId = own->GetID(), otherId = other->GetID();
    mPlayer->QueueUnitRemoval(*own, false);
    mEnemy->QueueUnitRemoval(*other, false);
    // Called once for both queues. The units are in different players' lists, so taking one
    // player's queue alone would fail one of the two checks.
    gPlayerServices.mProcessUnitRemovals();
    auto listed = [](const ZVPlayer& player, uint32_t id) {
        // Walks the player's linked list of units and compares ids, so no removed unit is touched.
        for (RTSUnit* u = player.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (u->GetID() == id) return true;
        return false;
    };
    EXPECT_FALSE(listed(*mPlayer, ownId));
    EXPECT_FALSE(listed(*mEnemy, otherId)) << "every player's queue is taken";
}

// A machine's communications object that keeps the default behaviours it
// sends, and where to.
class SentBehaviours : public NESynchronousCommunications {
public:
    // The flag decides both answers: true makes the machine a client, false a server, so it is
    // exactly one of the two.
    explicit SentBehaviours(bool client) : NESynchronousCommunications(0), mClient(client) {}
    void HandlePlayerRemoval() override {}
    uint32_t GetCurrentCommunicationsTick() override { return 0; }
    bool IsClient() override { return mClient; }
    bool IsServer() override { return !mClient; }
    long ProcessGuaranteedLocalUserInput(NEMessage* message, uint8_t slot) override
    {
        // Both ways of sending end in the same record, so a test need not know which one the game
        // chose.
        return ProcessLocalUserInput(message, slot);
    }
    long ProcessLocalUserInput(NEMessage* message, uint8_t slot) override
    {
        // Messages of other kinds are not recorded, but they are released below like the rest.
        if (const auto* sent = dynamic_cast<const ZVMDefaultUnitBehavior*>(message))
            mSent.push_back({sent->mPlayerNumber, sent->mBehavior, sent->mAnswer, slot});
        // The sender's reference is given up here, as this object is the last to handle the
        // message. The fields have to be copied before this, since the message may be deleted by
        // it.
        message->Dereference();
        return 0;
    }
    long SearchForGame(bool) override { return 0; }
    void SetCurrentCommunicationsTick(uint32_t) override {}

    // A copy of what one message said, with the slot it was sent for, so it outlives the message.
    struct Sent {
        uint32_t mPlayer, mBehavior;
        uint8_t mAnswer, mSlot;
    };
    std::vector<Sent> mSent;
    bool mClient;
};

TEST_F(HeadlessSeamHooks, AClientAnswersTheHostsDefaultBehaviourWithItsOwnAndTheHostDoesNot)
{
    const int32_t setting = gRegistrySettings.mUnitDefaultBehavior;
    // The real communications object is put back inside each pass of the loop, and the registry
    // setting after it.
    NESynchronousCommunications* const before = ZVGetCommunications().mObject;
    // Differs from the behaviour 1 in the host's message, so an answer that merely echoed the host
    // would be noticed.
    gRegistrySettings.mUnitDefaultBehavior = 3;
    for (const bool client : {true, false}) {
        SCOPED_TRACE(client ? "on a client" : "on the host");
        SentBehaviours machine(client);
        ZVGetCommunications().mObject = &machine;
        // The host's default, asking for answers.
        ZVMDefaultUnitBehavior hosts(mEnemy->GetPlayerNumber(), 1, 1);
        // The message comes from the other player's slot, so to this machine it is somebody else's
        // default.
        hosts.SetOriginatingSlot(mEnemy->GetControllingSlot());
        ZVMessage::ExecuteGameMessage(hosts, mSession->GetExecution());
        // Put back at once, before any check can leave the test, because the global must not go on
        // pointing at an object that ends with this pass.
        ZVGetCommunications().mObject = before;
        // The sender's behaviour is taken over on both kinds of machine. Only the answer differs
        // between them.
        EXPECT_EQ(mEnemy->mDefaultBehavior, 1u);
        if (!client) {
            EXPECT_TRUE(machine.mSent.empty());
            continue;
        }
        ASSERT_EQ(machine.mSent.size(), 1u);
        // The answer speaks for the local player and carries the registry's 3, not the host's 1.
        EXPECT_EQ(machine.mSent[0].mPlayer, mPlayer->GetPlayerNumber());
        EXPECT_EQ(machine.mSent[0].mBehavior, 3u);
        EXPECT_EQ(machine.mSent[0].mAnswer, 0u) << "an answer asks for none";
        EXPECT_EQ(machine.mSent[0].mSlot, 255u);
    }
    gRegistrySettings.mUnitDefaultBehavior = setting;
}

// The interface's stand-in takes the game's posts, as in the program.
class HeadlessSeamHooksOnInterface : public HeadlessSeamHooks {
protected:
    void SetUp() override
    {
        // The game is started first and the log emptied last, so that posts made on the way up are
        // not counted in a test.
        HeadlessSeamHooks::SetUp();
        gHeadlessInterface.Install();
        gHeadlessInterface.TakeLog();
    }
    void TearDown() override
    {
        // Taken out before the game ends, and its log emptied, so that nothing is left over for
        // the next test.
        gHeadlessInterface.Uninstall();
        gHeadlessInterface.TakeLog();
        HeadlessSeamHooks::TearDown();
    }
    static size_t Posts(uint32_t id)
    {
        // Counting takes the log with it, so each call sees what was posted since the last one.
        // Posts with other ids are dropped too: asking for a second id straight afterwards gives
        // 0.
        size_t n = 0;
        for (const ZVHeadlessInterface::Post& post : gHeadlessInterface.TakeLog()) n += post.mId == id ? 1 : 0;
        return n;
    }
};

TEST_F(HeadlessSeamHooksOnInterface, OnlyTheLocalPlayersShownSelectionRedrawsTheMainGameForm)
{
    ASSERT_TRUE(mPlayer->IsLocalPlayer());
    ZVComplexUnit* own = Place(mPlayer, kVillagerClass, mCentre->GetTileX() - 6, mCentre->GetTileY() - 6);
    ZVComplexUnit* other = Place(mEnemy, kVillagerClass, mCentre->GetTileX() + 40, mCentre->GetTileY() + 40);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(mPlayer->GetLocalSelection(), nullptr);
    ASSERT_NE(mEnemy->GetLocalSelection(), nullptr);
    // Placing units may have posted redraws of its own; they are thrown away here.
    gHeadlessInterface.TakeLog();

    mEnemy->GetLocalSelection()->AddUnit(other);
    EXPECT_EQ(Posts(kzvuiInvalidateMainGameLocked), 0u) << "another player's selection is not shown here";
    mPlayer->GetLocalSelection()->AddUnit(own);
    EXPECT_EQ(Posts(kzvuiInvalidateMainGameLocked), 1u);
    mPlayer->GetLocalSelection()->RemoveUnit(own);
    // One again and not two, because the count before it emptied the log.
    EXPECT_EQ(Posts(kzvuiInvalidateMainGameLocked), 1u);
    mEnemy->GetLocalSelection()->RemoveAllUnits();
}

TEST_F(HeadlessSeamHooksOnInterface, ATechnologyStartedAndAProductionCheckRedrawTheMainGameForm)
{
    // Both hooks are plain function pointers without arguments, so one loop can call them and
    // expect exactly one post from each.
    const struct {
        const char* what;
        void (*hook)();
    } cases[] = {{"a technology started", ZVGetProductionServices().mInvalidateMainGame},
                 {"a production check", ZVGetOneShotInterface().mRefreshGameScreen}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.hook, nullptr);
        c.hook();
        EXPECT_EQ(Posts(kzvuiInvalidateMainGame), 1u);
    }
}

TEST_F(HeadlessSeamHooksOnInterface, TakingAHotKeyGroupCentresTheCameraOnItsFirstUnitWhenAsked)
{
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, mCentre->GetTileX() - 20, mCentre->GetTileY() + 15);
    ASSERT_NE(villager, nullptr);
    RunUntil([] { return false; }, 2);
    // The selection has to come before the order that saves it as group 2, as the group is made
    // from what is selected at that moment.
    Send({new ZVMSelectUnits({villager->GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0), new ZVMSavedGroupCreate(2)});
    const GE3DPoint at = villager->mLocation.GetPosition();
    const struct {
        const char* what;
        uint8_t centre;
        bool moves;
    } cases[] = {{"without the centring flag", 0, false}, {"with it", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with the camera at the town centre. The villager was placed 20 tiles
        // across and 15 down from it, 25 tiles away, so a camera that stays put cannot pass for
        // one that moved.
        gWorld.mCameraControl.LookAt(GEVector(float(mCentre->GetTileX()), float(mCentre->GetTileY()), 0.0f), true, true);
        gHeadlessInterface.TakeLog();
        Send({new ZVMSavedGroupSelect(2, c.centre)});
        const GEVector look = gWorld.mCameraControl.GetLookAtPoint();
        const float dx = look.GetX() - at.GetX(), dy = look.GetY() - at.GetY();
        // Squares are compared, so the camera counts as centred within 2 units of the villager.
        // Unmoved, it would give about 400 + 225 = 625.
        EXPECT_EQ(dx * dx + dy * dy < 4.0f, c.moves) << look.GetX() << "," << look.GetY();
        // At least one, since the ticks that carry out the order may redraw the form for other
        // reasons.
        EXPECT_GE(Posts(kzvuiInvalidateMainGame), 1u) << "the form shows the new selection";
    }
}

} // namespace
