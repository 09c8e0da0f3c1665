// Fast selection: the local user's selection command changes the local
// player's fast-selection group at once and the lock-step selection only
// when the simulation executes the echo; the fast-selection group follows
// the echo of the last command applied, and a later command is not undone
// by an earlier echo.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVFastSelection.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/tests/MapFixture.h"

namespace {

struct World : ZVWorld {
    ~World() override { Clear(); }
};

class FastSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        maptest::InstallTables();
        ZVMessage::RegisterGameMessages();
        mSoldier = ZVCreateUnitClass(MakeClassRecord(10, 5, "soldier"), mSources);
        mSoldier->mMaxHitPoints = 100;
        mSoldier->mMovementDomain = kzvDomainLand;
        mSoldier->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
        for (uint32_t i = 0; i < 3; ++i) {
            auto* player = new ZVPlayer("p", i);
            player->SetControllingSlot(static_cast<uint8_t>(i == 1 ? kneSlotHost : i - 1));
            mWorld.SetPlayer(i, player);
        }
        mWorld.SetPlayerCount(3);
        mWorld.SetMap(new ZVMap(32, 32, 3, maptest::kMeadow));
        mWorld.mLocalPlayer = 1;
        mExecution = std::make_unique<ZVWorldExecution>(mWorld, mSequence);
        ZVInstallSelectionFollowing(*mExecution);
        for (int i = 0; i < 3; ++i) mIds.push_back(Add(1, 4.0f + float(i), 4.0f)->GetID());
    }
    void TearDown() override
    {
        mExecution.reset();
        mWorld.Clear();
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
        mSoldier->Dereference();
    }
    ZVComplexUnit* Add(uint32_t owner, float x, float y)
    {
        GETransformation at;
        at.SetPosition(x, y, 0.0f);
        RTSPlayer* player = mWorld.GetPlayer(owner);
        ZVComplexUnit* u = ZVComplexUnit::Create(mSoldier, at, player, 1);
        player->AddUnit(*u, false);
        u->SetTile(mWorld.GetMap()->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y)));
        u->SetTilePosition(int32_t(x), int32_t(y));
        u->mHitPoints = 100;
        mUnits.push_back(u);
        return u;
    }
    ZVPlayer& Local() { return *static_cast<ZVPlayer*>(mWorld.GetPlayer(1)); }
    static std::vector<uint32_t> Ids(const ZVSelectedGroup* group)
    {
        std::vector<uint32_t> ids;
        for (size_t i = 0; group != nullptr && i < group->GetUnitCount(); ++i) ids.push_back(group->GetUnit(i)->GetID());
        // The group keeps its own order; the members are what counts here.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::vector<uint32_t> LockStep() { return Ids(&Local().GetOrders().GetSelection()); }
    std::vector<uint32_t> Fast() { return Ids(Local().GetLocalSelection()); }
    // The command as this machine sends it: stamped by the host's
    // sequence, whose hook queues a copy that the interface applies (here
    // at once).
    std::unique_ptr<ZVMSelectUnits> Send(std::vector<uint32_t> ids)
    {
        auto m = std::make_unique<ZVMSelectUnits>(std::move(ids), 1, 0);
        m->SetOriginatingSlot(kneSlotHost);
        mHostSequence.StampOutgoing(*m, false, [this](ZVMessage& s) {
            ZVMessage* copy = ZVCopySelectionCommand(s);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->GetType(), s.GetType());
            EXPECT_EQ(copy->GetOriginatingSlot(), s.GetOriginatingSlot());
            EXPECT_EQ(copy->GetSelectionSequence(), s.GetSelectionSequence());
            ZVApplyFastSelection(*mExecution, *copy);
            copy->Dereference();
        });
        return m;
    }

    FixtureSources mSources;
    ZVUnitClass* mSoldier = nullptr;
    World mWorld;
    ZVSelectionSequence mSequence;     // the simulation's
    ZVSelectionSequence mHostSequence; // the communications object's
    std::unique_ptr<ZVWorldExecution> mExecution;
    std::vector<ZVComplexUnit*> mUnits;
    std::vector<uint32_t> mIds;
};

TEST_F(FastSelection, TheFastGroupChangesAtOnceAndFollowsTheEcho)
{
    auto a = Send({mIds[0], mIds[1]});
    EXPECT_EQ(Fast(), (std::vector<uint32_t>{mIds[0], mIds[1]}));
    EXPECT_TRUE(LockStep().empty()) << "the lock-step selection waits for the echo";
    EXPECT_FALSE(ZVPlayer::IsExecutingLocally());

    // A later command, then the first echo: the fast group keeps the later one.
    auto b = Send({mIds[2]});
    EXPECT_EQ(Fast(), (std::vector<uint32_t>{mIds[2]}));
    ASSERT_TRUE(ZVMessage::ExecuteSelectionMessage(*a, *mExecution));
    EXPECT_EQ(LockStep(), (std::vector<uint32_t>{mIds[0], mIds[1]}));
    EXPECT_EQ(Fast(), (std::vector<uint32_t>{mIds[2]})) << "an earlier echo does not undo a later selection";

    // The last echo: the fast group is a copy of the lock-step selection.
    ASSERT_TRUE(ZVMessage::ExecuteSelectionMessage(*b, *mExecution));
    EXPECT_EQ(LockStep(), (std::vector<uint32_t>{mIds[2]}));
    EXPECT_EQ(Fast(), LockStep());
}

TEST_F(FastSelection, OnlyTheLocalPlayersOwnCommandsAreApplied)
{
    // Without an interface and a session of play nothing is queued.
    ZVMSelectUnits queued(std::vector<uint32_t>{mIds[0]}, 1, 0);
    queued.SetOriginatingSlot(kneSlotHost);
    ZVQueueFastSelection(queued);
    EXPECT_TRUE(Fast().empty());
    // Another machine's command is never applied here ahead of time.
    ZVMSelectUnits other(std::vector<uint32_t>{mIds[0]}, 1, 0);
    other.SetOriginatingSlot(1);
    ZVApplyFastSelection(*mExecution, other);
    EXPECT_TRUE(Fast().empty());
    // Nor a command from a slot no player holds.
    ZVMSelectUnits nobody(std::vector<uint32_t>{mIds[0]}, 1, 0);
    nobody.SetOriginatingSlot(7);
    ZVApplyFastSelection(*mExecution, nobody);
    EXPECT_TRUE(Fast().empty());
    EXPECT_TRUE(LockStep().empty());
}

TEST_F(FastSelection, AnOrderAgainstALostSelectionEmptiesBoth)
{
    auto a = Send({mIds[0]});
    ASSERT_TRUE(ZVMessage::ExecuteSelectionMessage(*a, *mExecution));
    ASSERT_EQ(Fast().size(), 1u);
    // An order stamped with a selection number the simulation never saw.
    ZVMStopActiveGroup order;
    order.SetOriginatingSlot(kneSlotHost);
    order.SetSelectionSequence(static_cast<uint8_t>(a->GetSelectionSequence() + 5));
    EXPECT_FALSE(ZVMessage::ExecuteGameMessage(order, *mExecution));
    EXPECT_TRUE(LockStep().empty());
    EXPECT_TRUE(Fast().empty());
}

} // namespace
