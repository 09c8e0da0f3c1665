/*
 * Puts four players into the global world, number 0 being nature, and checks how their stances
 * toward each other decide alliances, shared vision, concealed names and what a player may select.
 * The Relations fixture fills the world's player table before a test and empties it afterwards,
 * because gWorld outlives the single test. SelectionById builds on it with two unit classes and
 * holds one reference to each unit it makes until TearDown. Timed behaviour is driven by calling
 * Update by hand, with the tick length and world values supplied through functions assigned to
 * gPlayerServices. Queued unit changes are tested apart from the fixture, with a player that is
 * not entered in the world's table.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>

#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVTile.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace techtest;

namespace {

// Nature (0) and three players in the world's table.
class Relations : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gWorld.SetPlayerCount(4));
        for (uint32_t n = 0; n < 4; ++n) {
            mPlayers[n] = new ZVPlayer(UWideString("p"), n); // the world's
            gWorld.SetPlayer(n, mPlayers[n]);
        }
        // The tile's counts sit in mCells. That array is declared before mTile and so destroyed
        // after it; keep the two members in this order.
        mTile.SetVisibilityCounts(mCells.data());
    }
    void TearDown() override
    {
        // The slots are emptied while the table still has four entries; the count goes to 0 after
        // that.
        for (uint32_t n = 0; n < 4; ++n) gWorld.SetPlayer(n, nullptr);
        gWorld.SetPlayerCount(0);
        // Tests append teams to the global world, and a leftover team would change the team
        // lookups of the next test.
        gWorld.mTeams.clear();
    }
    // The raw count on the tile, not a yes or no: 0 is never seen, 1 is explored but out of sight,
    // and from 2 up the player sees the tile now. One viewer therefore reads as 2.
    uint16_t Sight(uint32_t n) const { return mTile.GetVisibilityCount(n); }

    Services mServices;
    std::array<ZVPlayer*, 4> mPlayers{};
    std::array<uint32_t, 9> mCells{};
    ZVTile mTile;
};

TEST_F(Relations, RelationTestsFollowBothStanceTables)
{
    ZVPlayer& one = *mPlayers[1];
    ZVPlayer& two = *mPlayers[2];
    ZVPlayer& nature = *mPlayers[0];
    one.SetDiplomaticStance(2, 0); // one-sided: 2 still holds 1 toward 1
    struct Case {
        const ZVPlayer* other;
        int32_t code;
        bool relation, target;
    };
    // Players 2 and 3 differ in one's own stance. Player 3 is at its starting stance and fits
    // relation code 3, while player 2, at stance 0, fits codes 4 and 5 instead. The target test
    // does not follow that change: player 2 still fits target code 3. Nature fits neither 3 nor 5,
    // and code 9 fits nothing.
    for (const Case c : {
             Case{&one, 1, true, false},    Case{&two, 1, false, true},   Case{&one, 2, true, false},
             Case{&two, 2, false, false},   Case{&nature, 3, false, false}, Case{&one, 3, false, true},
             Case{&two, 3, false, true},    Case{mPlayers[3], 3, true, false}, Case{&two, 4, true, false},
             Case{&nature, 5, false, false}, Case{&two, 5, true, false},  Case{&one, 5, false, true},
             Case{&two, 9, false, false},
         }) {
        EXPECT_EQ(one.MatchesRelation(c.other, c.code), c.relation) << c.other->GetPlayerNumber() << " " << c.code;
        EXPECT_EQ(one.MatchesTargetRelation(c.other, c.code), c.target)
            << c.other->GetPlayerNumber() << " " << c.code;
    }
    EXPECT_TRUE(one.IsAlliedWith(&one));
    EXPECT_FALSE(one.IsAlliedWith(&two));
    // The answering stance completes the pair. Until then one's stance of 0 toward 2 was not
    // enough for IsAlliedWith.
    two.SetDiplomaticStance(1, 0);
    EXPECT_TRUE(one.IsAlliedWith(&two));
    EXPECT_TRUE(two.IsAlliedWith(&one));
}

// A viewer that has not met a player sees the unknown civilisation's text
// where it is asked to conceal; meeting it in any of the three ways (hurting
// it, seeing one of its units, a mutual alliance) or not concealing shows
// the name the game gave it.
TEST_F(Relations, ACivilisationStaysUnknownToAViewerThatHasNotMetIt)
{
    ZVPlayer& one = *mPlayers[1];
    ZVPlayer& viewer = *mPlayers[2];
    const UWideString unknown = ZVPlayerText(kzvTextUnknownCivilization);
    struct Case {
        const char* what;
        bool conceal, hurt, seen, allied;
        bool shown;
    } const cases[] = {
        {"unmet", true, false, false, false, false},      {"not concealed", false, false, false, false, true},
        {"hurt by the viewer", true, true, false, false, true}, {"a unit seen", true, false, true, false, true},
        {"allied both ways", true, false, false, true, true},
    };
    one.mCivilizationName = UWideString("Northmarch");
    for (const Case& c : cases) {
        // The damage is stored on the player that was hurt, indexed by the number of the player
        // that did it, so the viewer's number 2 is the index here.
        one.mDamageFromPlayer[2] = c.hurt ? 5 : 0;
        // One bit per player number: the viewer's own bit is set in every case, and bit 1 is added
        // when a unit of player 1 was seen, giving 4 or 6.
        viewer.mVisibleOwners = (1u << 2) | (c.seen ? 1u << 1 : 0u);
        // Both stances are written in every case, as are the damage and the bits above, so nothing
        // carries over from the case before.
        one.SetDiplomaticStance(2, c.allied ? 0 : 1);
        viewer.SetDiplomaticStance(1, c.allied ? 0 : 1);
        const UWideString name = one.GetCivilizationNameFor(&viewer, c.conceal);
        EXPECT_EQ(std::string(static_cast<const char*>(name)), c.shown ? "Northmarch" : static_cast<const char*>(unknown))
            << c.what;
    }
    // The player itself always knows its own; a second name stands in for an
    // empty first one.
    one.mDamageFromPlayer[2] = 0;
    viewer.mVisibleOwners = 1u << 2;
    // The last case left both stances at 0. Putting one side back to 1 is enough to end the
    // alliance, so the viewer is unmet again.
    one.SetDiplomaticStance(2, 1);
    EXPECT_EQ(std::string(static_cast<const char*>(one.GetCivilizationNameFor(&one, true))), "Northmarch");
    one.mCivilizationName = UWideString();
    one.mSecondName = UWideString("Eastreach");
    // The viewer has still not met the player, so the call must not conceal; otherwise the unknown
    // text would hide which name was picked.
    EXPECT_EQ(std::string(static_cast<const char*>(one.GetCivilizationNameFor(&viewer, false))), "Eastreach");
}

TEST_F(Relations, AMutualAllianceIsMadeByTheSecondCallAndBrokenByEither)
{
    ZVPlayer& one = *mPlayers[1];
    ZVPlayer& two = *mPlayers[2];
    // With the last argument 1, a first offer is just written into the stance table. The team and
    // vision lists wait for the other side's answer.
    one.SetStance(&two, 0, 1);
    EXPECT_EQ(one.GetStance(2), 0);
    EXPECT_TRUE(one.mTeamPlayers.empty());
    EXPECT_TRUE(one.mVisionSharers.empty());
    EXPECT_FALSE(one.IsAlliedWith(&two));

    // This call finds one's stance already at 0, so it makes the alliance and fills the lists of
    // both players, not just the caller's.
    two.SetStance(&one, 0, 1);
    EXPECT_TRUE(one.IsAlliedWith(&two));
    EXPECT_EQ(one.mTeamPlayers, std::vector<ZVPlayer*>{&two});
    EXPECT_EQ(two.mTeamPlayers, std::vector<ZVPlayer*>{&one});
    EXPECT_EQ(one.mVisionSharers, std::vector<ZVPlayer*>{&two});
    EXPECT_EQ(two.mVisionSharers, std::vector<ZVPlayer*>{&one});

    // The selected object of the former ally goes; another player's stays.
    GETransformation at;
    ZVComplexUnit* hers = ZVComplexUnit::Create(nullptr, at, nullptr, 1);
    hers->SetOwner(&one);
    // The object belongs to one but is selected by two, which lets the test tell the side that
    // breaks the alliance from the side that is left.
    two.SetSelectedObject(hers, false);
    hers->ReleaseReference();
    // Breaking empties the lists on both sides, but the selection is dropped on the side that
    // makes the call. Here that is one, so two keeps the object.
    one.SetStance(&two, 1, 1);
    EXPECT_EQ(one.GetStance(2), 1);
    EXPECT_TRUE(one.mTeamPlayers.empty());
    EXPECT_TRUE(two.mTeamPlayers.empty());
    EXPECT_TRUE(two.mVisionSharers.empty());
    EXPECT_EQ(two.GetSelectedObject(), hers); // two broke nothing

    one.SetStance(&two, 0, 1); // two's stance is still 0: mutual again
    ASSERT_TRUE(one.IsAlliedWith(&two));
    EXPECT_EQ(one.mTeamPlayers, std::vector<ZVPlayer*>{&two});
    // Stance 2 ends the alliance just as 1 did. This time two makes the call, so its selected
    // object, owned by one, is dropped.
    two.SetStance(&one, 2, 1);
    EXPECT_EQ(two.GetSelectedObject(), nullptr);
    EXPECT_FALSE(one.IsAlliedWith(&two));
}

TEST_F(Relations, AllyingWithoutTheMutualFlagOnlyAddsATeamPlayerOnThisSide)
{
    ZVPlayer& one = *mPlayers[1];
    ZVPlayer& two = *mPlayers[2];
    // SetDiplomaticStance writes the table and leaves the lists alone, so any list entry found
    // below comes from the SetStance call.
    two.SetDiplomaticStance(1, 0);
    one.SetStance(&two, 0, 0);
    EXPECT_EQ(one.mTeamPlayers, std::vector<ZVPlayer*>{&two});
    EXPECT_TRUE(two.mTeamPlayers.empty());
    // Both share vision, so the team player shares it too.
    EXPECT_EQ(one.mVisionSharers, std::vector<ZVPlayer*>{&two});
    // Turning the flag off later does not take a player out of the sharers: the count of 2 at the
    // end still includes this one.
    two.mSharesVision = 0;
    one.AddTeamPlayer(mPlayers[3]);
    mPlayers[3]->mSharesVision = 0;
    // Player 3 is on the team already, so the repeat adds nothing, and its sharing entry stays
    // although its flag is now 0.
    one.AddTeamPlayer(mPlayers[3]);
    EXPECT_EQ(one.mTeamPlayers.size(), 2u);
    EXPECT_EQ(one.mVisionSharers.size(), 2u);
}

TEST_F(Relations, AFirstSightCountsOnceAndReachesEverySharer)
{
    ZVPlayer& one = *mPlayers[1];
    one.AddVisionSharer(mPlayers[2]);
    one.AddVisionSharer(mPlayers[3]);
    // Unlike the building viewers, vision sharers are kept without repeats; a double entry would
    // raise player 3's count twice for one sight.
    one.AddVisionSharer(mPlayers[3]);
    ASSERT_EQ(one.mVisionSharers.size(), 2u);
    // The first sight lifts an unseen tile from 0 straight to 2, for this player and for both
    // sharers. The statistic goes up for the player that did the seeing and stays 0 for player 2.
    one.AddVisionAtTile(&mTile, 4, 5);
    EXPECT_EQ(one.mStatistics.GetStatistic(24), 1u);
    EXPECT_EQ(Sight(1), 2);
    EXPECT_EQ(Sight(2), 2);
    EXPECT_EQ(Sight(3), 2);
    one.AddVisionAtTile(&mTile, 4, 5);
    // The "own" form leaves the sharers out. After the three calls player 1 stands at 2 + 1 + 1 =
    // 4 and player 2 at 2 + 1 = 3.
    one.AddOwnVisionAtTile(&mTile, 4, 5);
    EXPECT_EQ(one.mStatistics.GetStatistic(24), 1u);
    EXPECT_EQ(mPlayers[2]->mStatistics.GetStatistic(24), 0u);
    EXPECT_EQ(Sight(1), 4);
    EXPECT_EQ(Sight(2), 3);
    // Removal mirrors adding: this call takes one from the sharers too, the next from player 1
    // alone, so both end at 2. Pairing a shared add with an own removal would leave the sharers'
    // counts too high.
    one.RemoveVisionAtTile(&mTile, 4, 5);
    one.RemoveOwnVisionAtTile(&mTile, 4, 5);
    EXPECT_EQ(Sight(1), 2);
    EXPECT_EQ(Sight(2), 2);
    // A null tile is accepted and ignored, and the statistic below stays at 1.
    one.AddVisionAtTile(nullptr, 0, 0);
    one.AddVisionAt(GE3DPoint(1.0f, 1.0f, 0.0f)); // no map: nothing
    EXPECT_EQ(one.mStatistics.GetStatistic(24), 1u);
}

TEST_F(Relations, ViewerListsKeepRepeatsAndTeamsAreFoundByIndex)
{
    ZVPlayer& one = *mPlayers[1];
    one.AddBuildingViewer(mPlayers[2]);
    one.AddBuildingViewer(mPlayers[2]);
    EXPECT_EQ(one.mBuildingViewers.size(), 2u);
    // Player 3 is not listed, so this does nothing. The next call takes out one entry of player 2,
    // not both.
    one.RemoveBuildingViewer(mPlayers[3]);
    one.RemoveBuildingViewer(mPlayers[2]);
    EXPECT_EQ(one.mBuildingViewers.size(), 1u);

    gWorld.mTeams.emplace_back(std::vector<uint32_t>{2, 3});
    gWorld.mTeams.emplace_back(std::vector<uint32_t>{1, 3});
    gWorld.mTeams.emplace_back(std::vector<uint32_t>{1, 2});
    // Player 1 is in the teams at positions 1 and 2. The index names the first of them, while
    // GetTeam returns the later one, so the two results must not be used as if they named the same
    // team.
    EXPECT_EQ(one.GetTeamIndex(), 1u);
    EXPECT_EQ(one.GetTeam(), &gWorld.mTeams[2]);
    EXPECT_EQ(one.CountTeamPlayers(true, false), 1);
    // Index 0 is also the answer for a player in no team. A null GetTeam is what tells that apart
    // from membership of the first team.
    EXPECT_EQ(mPlayers[0]->GetTeamIndex(), 0u);
    EXPECT_EQ(mPlayers[0]->GetTeam(), nullptr);
    one.SetIsObserver(true);
    // An observer gets no team even though the world still lists it; the index ignores the
    // observer flag.
    EXPECT_EQ(one.GetTeam(), nullptr);
    EXPECT_EQ(one.GetTeamIndex(), 1u);
}

} // namespace

namespace {

// A computer player that queues a further notice for every notice it gets.
class EchoingPlayer : public ZVPlayer {
public:
    EchoingPlayer() : ZVPlayer(UWideString("echo"), 1) {}
    bool IsComputerPlayer() const override { return true; }
    void OnUnitStateChanged(ZVComplexUnit& unit) override
    {
        ++mNotices;
        // Queues from inside the pass that delivers the notice. Since each notice makes another, a
        // pass that also ran the entries added meanwhile would never end.
        AddUnitStateChange(ZVPUnitStateChange(ZVPUnitStateChange::kNotify, &unit, 0));
    }
    int mNotices = 0;
};

TEST(UnitStateChanges, AChangeQueuedDuringThePassRunsInTheNextOne)
{
    EchoingPlayer player;
    GETransformation at;
    ZVComplexUnit* unit = ZVComplexUnit::Create(nullptr, at, &player, 1);
    unit->SetOwner(&player);
    unit->mHitPoints = 10;
    player.AddUnitStateChange(ZVPUnitStateChange(ZVPUnitStateChange::kNotify, unit, 0));
    player.ApplyUnitStateChanges();
    // One notice was delivered and the one it queued waits. The second pass then brings the count
    // to 2 and again leaves one entry.
    EXPECT_EQ(player.mNotices, 1);
    ASSERT_EQ(player.mUnitStateChanges.size(), 1u);
    player.ApplyUnitStateChanges();
    EXPECT_EQ(player.mNotices, 2);
    // Drops the entry queued by the second notice, which still names the unit that is released at
    // the end of the test.
    player.mUnitStateChanges.clear();

    struct Case {
        int32_t kind, state, hitPoints;
        bool applied;
        int32_t stateAfter;
    };
    // Kind 1 with state 7 is applied to a unit with 10 hit points and refused at 0; kind 1 with
    // state 0 is refused as well. Kinds 2, 4 and 9 are refused with the values given here.
    for (const Case c : {Case{1, 0, 10, false, 0}, Case{1, 7, 10, true, 7}, Case{1, 7, 0, false, 0},
                         Case{2, 0, 0, false, 0}, Case{4, 0, 10, false, 0}, Case{9, 7, 10, false, 0}}) {
        // Starting from state 0 makes a refused change visible as a state that is still 0.
        unit->SetState(0);
        unit->mHitPoints = c.hitPoints;
        ZVPUnitStateChange change(c.kind, unit, c.state);
        EXPECT_EQ(change.Apply(player), c.applied) << c.kind << " " << c.state;
        EXPECT_EQ(unit->GetStateCode(), c.stateAfter) << c.kind << " " << c.state;
    }
    unit->ReleaseReference();
}

} // namespace

namespace {

TEST_F(Relations, ClicksNeverPutAnotherPlayersUnitIntoTheSelection)
{
    ZVPlayer& one = *mPlayers[1];
    GETransformation at;
    auto make = [&](ZVPlayer& owner) {
        ZVComplexUnit* u = ZVComplexUnit::Create(nullptr, at, &owner, 1);
        // The owner takes the unit in before the creating reference is given back; the pointer is
        // used after that, so the order matters.
        owner.AddUnit(*u, false);
        u->ReleaseReference();
        u->mHitPoints = 10;
        return u;
    };
    ZVComplexUnit* mine = make(one);
    ZVComplexUnit* theirs = make(*mPlayers[2]);
    auto onlyOwn = [&] {
        for (size_t i = 0; i < one.mSelection->GetUnitCount(); ++i)
            if (one.mSelection->GetUnit(i)->GetOwner() != &one) return false;
        return true;
    };
    for (uint8_t mode : {0, 1}) {
        SCOPED_TRACE(int(mode));
        // The second round would otherwise start with the unit chosen in the first, and the
        // foreign unit would not meet an empty group.
        one.UnselectAll();
        EXPECT_TRUE(one.SelectUnit(theirs, mode)); // an empty group: shown only
        EXPECT_EQ(one.GetSelectedObject(), theirs);
        EXPECT_EQ(one.mSelection->GetUnitCount(), 0u);
        // An own unit takes the place of the shown foreign one: it joins the group and the
        // selected object becomes null.
        EXPECT_TRUE(one.SelectUnit(mine, mode));
        EXPECT_EQ(one.GetSelectedObject(), nullptr);
        EXPECT_EQ(one.mSelection->GetUnitCount(), 1u);
        // Mode 0 reports success and mode 1 refusal, but in neither does the foreign unit enter a
        // group that holds units. The return value alone does not say whether the group changed.
        EXPECT_EQ(one.SelectUnit(theirs, mode), mode == 0);
        EXPECT_EQ(one.mSelection->GetUnitCount(), 1u);
        EXPECT_TRUE(onlyOwn());
    }
}

TEST_F(Relations, TheSyncValueWeighsTeamPlayersByPosition)
{
    ZVPlayer& one = *mPlayers[1];
    // Expected values are differences from this starting value, so the test does not depend on
    // what else goes into the sum.
    const uint32_t fresh = one.GetSyncValue(0);
    one.AddTeamPlayer(mPlayers[3]);
    one.AddTeamPlayer(mPlayers[2]);
    // Each team player adds its number times its place in the list, counted from 1: 3 * 1 + 2 * 2
    // = 7. Added the other way round they would give 2 * 1 + 3 * 2 = 8, so the order of joining is
    // part of the value.
    EXPECT_EQ(one.GetSyncValue(0), fresh + 3u * 1u + 2u * 2u);
    one.mCountedItems.push_back({1005, 2});
    // The counted item adds both of its numbers, 1005 + 2 = 1007.
    EXPECT_EQ(one.GetSyncValue(0), fresh + 7u + 1007u);
}

} // namespace

namespace {

TEST_F(Relations, ViewerPowersReachEveryPlayerThatIsNotAnAlly)
{
    ZVPlayer& one = *mPlayers[1];
    one.SetDiplomaticStance(2, 2); // not allied, not hostile
    // One's own stance of 0 is enough to leave player 3 out; player 3 has not answered it.
    one.SetDiplomaticStance(3, 0);
    one.GrantPowerKind(5);
    one.GrantPowerKind(5);
    one.GrantPowerKind(7);
    one.GrantPowerKind(7);
    // One entry after repeated grants. AddBuildingViewer itself keeps repeats, so a repeated grant
    // must not simply call it again.
    EXPECT_EQ(mPlayers[2]->mBuildingViewers, std::vector<ZVPlayer*>{&one});
    EXPECT_EQ(mPlayers[2]->mUnitViewers, std::vector<ZVPlayer*>{&one});
    EXPECT_TRUE(mPlayers[3]->mBuildingViewers.empty());
    EXPECT_EQ(one.mPowerKind7Count, 2u);
    one.RemovePowerKind(5);
    // Grants are counted: the viewer entry goes when the last grant of the kind is removed, not
    // with the first removal.
    EXPECT_EQ(mPlayers[2]->mBuildingViewers.size(), 1u); // one grant is left
    one.RemovePowerKind(5);
    one.RemovePowerKind(7);
    one.RemovePowerKind(7);
    EXPECT_TRUE(mPlayers[2]->mBuildingViewers.empty());
    EXPECT_TRUE(mPlayers[2]->mUnitViewers.empty());
    EXPECT_EQ(one.mPowerKind7Count, 0u);
    EXPECT_TRUE(one.mActivePowerKinds.empty());
}

} // namespace

namespace {

TEST_F(Relations, AMessageWithoutADurationGoesOnlyIntoTheHistory)
{
    ZVPlayer& one = *mPlayers[1];
    one.AddOnScreenMessage(UWideString("quiet"), 3, 0.0f);
    EXPECT_TRUE(one.mTimedMessages.empty());
    ASSERT_EQ(one.mMessageHistory.size(), 1u);
    // The history entry gets a remaining time of 10000, not the 0 that was passed in.
    EXPECT_FLOAT_EQ(one.mMessageHistory[0].mRemaining, 10000.0f);
    one.AddOnScreenMessage(UWideString("loud"), 4, 500.0f);
    // With a duration of 500 the message goes into both lists, so the history now holds both
    // messages and the timed list one.
    EXPECT_EQ(one.mTimedMessages.size(), 1u);
    EXPECT_EQ(one.mMessageHistory.size(), 2u);
}

} // namespace

#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"

namespace {

// Selection by id: soldiers (class 20), a class nobody selects (366), and
// units of players 1 and 2 listed in the world.
class SelectionById : public Relations {
protected:
    void SetUp() override
    {
        // The players must exist first, since Make hands them their units.
        Relations::SetUp();
        FixtureSources sources;
        mSoldier = ZVCreateUnitClass(MakeClassRecord(20, 5, "soldier"), sources);
        mHidden = ZVCreateUnitClass(MakeClassRecord(366, 5, "hidden"), sources);
        ASSERT_NE(mSoldier, nullptr);
        ASSERT_NE(mHidden, nullptr);
    }
    void TearDown() override
    {
        // Teardown runs from the users to the used: selections let go of the units, then the
        // fixture's unit references go, then the classes those units were made from, and the
        // players last.
        for (ZVPlayer* p : mPlayers) {
            p->UnselectAll();
            p->SetLocalSelectedObject(nullptr);
        }
        for (ZVComplexUnit* u : mMade) u->ReleaseReference();
        mSoldier->Dereference();
        mHidden->Dereference();
        Relations::TearDown();
    }
    // Makes a unit of the given class, or a soldier when none is given, enters it with its owner
    // and gives it 10 hit points. The creating reference is kept in mMade, so a test must not
    // release the unit itself.
    ZVComplexUnit* Make(uint32_t owner, ZVUnitClass* c = nullptr)
    {
        GETransformation at;
        ZVComplexUnit* u = ZVComplexUnit::Create(c != nullptr ? c : mSoldier, at, mPlayers[owner], 1);
        mPlayers[owner]->AddUnit(*u, false);
        u->mHitPoints = 10;
        mMade.push_back(u);
        return u;
    }
    ZVUnitClass* mSoldier = nullptr;
    ZVUnitClass* mHidden = nullptr;
    std::vector<ZVComplexUnit*> mMade;
};

TEST_F(SelectionById, OneUnitByIdFollowsTheClickRules)
{
    ZVPlayer& one = *mPlayers[1];
    ZVComplexUnit* mine = Make(1);
    ZVComplexUnit* mine2 = Make(1);
    ZVComplexUnit* theirs = Make(2);
    ZVComplexUnit* hidden = Make(1, mHidden);

    // The last argument chooses whether the current selection is cleared first.
    one.SelectUnitByID(mine->GetID(), 1, 1);
    EXPECT_EQ(one.mSelection->GetUnitCount(), 1u);
    // Without clearing, an own unit joins; a foreign one is refused while
    // the group holds units and leaves the group as it was.
    one.SelectUnitByID(mine2->GetID(), 1, 0);
    EXPECT_EQ(one.mSelection->GetUnitCount(), 2u);
    one.SelectUnitByID(theirs->GetID(), 1, 0);
    EXPECT_EQ(one.mSelection->GetUnitCount(), 2u);
    EXPECT_EQ(one.GetSelectedObject(), nullptr);
    // Cleared first, the foreign unit is shown as the selected object.
    one.SelectUnitByID(theirs->GetID(), 1, 1);
    EXPECT_EQ(one.mSelection->GetUnitCount(), 0u);
    EXPECT_EQ(one.GetSelectedObject(), theirs);
    // Showing a foreign unit also sets its owner's bit, the same mark by which a civilisation
    // counts as seen.
    EXPECT_NE(one.mVisibleOwners & (1u << 2), 0u);
    // The unselectable class, and an id of no player, clear and select nothing.
    one.SelectUnitByID(mine->GetID(), 1, 1);
    // The own unit was selected again just before, so the empty group shows that the clearing
    // happens even when nothing can be selected afterwards.
    one.SelectUnitByID(hidden->GetID(), 1, 1);
    EXPECT_EQ(one.mSelection->GetUnitCount(), 0u);
    EXPECT_EQ(one.GetSelectedObject(), nullptr);
    one.SelectUnitByID(mine->GetID(), 1, 1);
    one.SelectUnitByID(0x3F000001u, 1, 1);
    EXPECT_EQ(one.mSelection->GetUnitCount(), 0u);
}

TEST_F(SelectionById, AListTakesOwnUnitsOnce)
{
    ZVPlayer& one = *mPlayers[1];
    ZVComplexUnit* a = Make(1);
    ZVComplexUnit* b = Make(1);
    ZVComplexUnit* theirs = Make(2);
    // A shown foreign object is put in place first, to see that selecting a list removes it.
    one.SetSelectedObject(theirs, true);
    one.SelectUnits({b->GetID(), theirs->GetID(), a->GetID(), b->GetID(), 0x01FFFFFFu}, 0, 0);
    // Each own unit once (the group keeps its own order of members).
    ASSERT_EQ(one.mSelection->GetUnitCount(), 2u);
    EXPECT_TRUE(one.mSelection->ContainsUnit(a));
    EXPECT_TRUE(one.mSelection->ContainsUnit(b));
    EXPECT_EQ(one.GetSelectedObject(), nullptr);
}

TEST_F(SelectionById, ListsAddToAndToggleTheGroupWithOwnUnitsOnly)
{
    ZVPlayer& one = *mPlayers[1];
    ZVComplexUnit* a = Make(1);
    ZVComplexUnit* b = Make(1);
    ZVComplexUnit* c = Make(1);
    ZVComplexUnit* hidden = Make(1, mHidden);
    ZVComplexUnit* theirs = Make(2);
    one.SelectUnitByID(a->GetID(), 1, 1);
    one.SetSelectedObject(theirs, false);
    // Added to what is there; foreign units and missing ids never join.
    one.AddUnitsToSelection({b->GetID(), theirs->GetID(), b->GetID(), 0x01FFFFFFu}, false);
    EXPECT_EQ(one.GetSelectedObject(), nullptr);
    EXPECT_EQ(one.mSelection->GetUnitCount(), 2u);
    EXPECT_FALSE(one.mSelection->ContainsUnit(theirs));
    // The class filter keeps out classes that are not picked in a rectangle.
    mHidden->mClassFlags.Set(63);
    one.AddUnitsToSelection({hidden->GetID()}, true);
    EXPECT_FALSE(one.mSelection->ContainsUnit(hidden));
    // Toggling takes members out and puts the others in.
    one.ToggleUnitsInSelection({a->GetID(), c->GetID(), theirs->GetID()}, false);
    EXPECT_FALSE(one.mSelection->ContainsUnit(a));
    EXPECT_TRUE(one.mSelection->ContainsUnit(b));
    EXPECT_TRUE(one.mSelection->ContainsUnit(c));
    EXPECT_EQ(one.mSelection->GetUnitCount(), 2u);
}

TEST_F(SelectionById, AClickMessageClearsTheGroupForAnotherPlayersUnit)
{
    struct Case {
        const char* what;
        bool ownUnit;
        uint8_t mode;
        size_t groupAfter;
    };
    const Case cases[] = {
        {"own unit, adding", true, 1, 2},    // the group keeps b and takes the clicked unit
        {"own unit, mode 0", true, 0, 2},    // mode 0 never clears
        {"foreign unit, adding", false, 1, 0},
    };
    for (const Case& c : cases) {
        ZVPlayer& one = *mPlayers[1];
        ZVComplexUnit* b = Make(1);
        ZVComplexUnit* clicked = Make(c.ownUnit ? 1 : 2);
        // Clears the group and starts it with this round's b, so units made in earlier rounds do
        // not count.
        one.SelectUnitByID(b->GetID(), 1, 1);
        one.SelectUnitFromMessage(clicked->GetID(), c.mode);
        EXPECT_EQ(one.mSelection->GetUnitCount(), c.groupAfter) << c.what;
        EXPECT_TRUE(one.mSelection->GetUnitCount() == 0 || one.mSelection->ContainsUnit(b)) << c.what;
    }
    // An id that names no unit changes nothing.
    mPlayers[1]->SelectUnitFromMessage(0x3F000001u, 1);
    // The foreign unit came last and left the group empty, so 0 is the unchanged value.
    EXPECT_EQ(mPlayers[1]->mSelection->GetUnitCount(), 0u);
}

TEST_F(SelectionById, ALocalCommandChangesOnlyTheLocalSelection)
{
    ZVPlayer& one = *mPlayers[1];
    ZVComplexUnit* a = Make(1);
    ZVComplexUnit* b = Make(1);
    ZVComplexUnit* theirs = Make(2);
    one.SelectUnitByID(a->GetID(), 1, 1);
    one.SetSelectedObject(theirs, false);
    bool flagSeen = false;
    // The callback runs before ExecuteLocally returns, which is why flagSeen can be read right
    // after it. The flag is up during the callback and down again afterwards.
    one.ExecuteLocally([&] {
        flagSeen = ZVPlayer::IsExecutingLocally();
        one.SelectUnits({b->GetID()}, 0, 0);
    });
    EXPECT_TRUE(flagSeen);
    EXPECT_FALSE(ZVPlayer::IsExecutingLocally());
    // The lock-step group and object are as they were; the local group holds
    // what the command chose, and the object it left shows locally.
    ASSERT_EQ(one.mSelection->GetUnitCount(), 1u);
    EXPECT_EQ(one.mSelection->GetUnit(0), a);
    EXPECT_EQ(one.GetSelectedObject(), theirs);
    ASSERT_EQ(one.GetLocalSelection()->GetUnitCount(), 1u);
    EXPECT_EQ(one.GetLocalSelection()->GetUnit(0), b);
    EXPECT_EQ(one.GetLocalSelectedObject(), nullptr);
    // The orders use the player's own group again, so commands after this one do not act on the
    // local group.
    EXPECT_EQ(&one.GetOrders().GetSelection(), one.mSelection);
    // TearDown calls UnselectAll and clears the local object but does not name the local group, so
    // b is taken out here before its reference is released.
    one.GetLocalSelection()->RemoveAllUnits();
}

} // namespace

namespace {

TEST_F(SelectionById, TheTickDropsObjectsOutOfSightAndFinishedWatchedUnits)
{
    ZVPlayer& one = *mPlayers[1];
    ZVComplexUnit* seen = Make(2);
    ZVComplexUnit* offMap = Make(2);
    seen->SetTile(&mTile);
    // The count is set to 2, in sight. The unit on this tile survives the tick, while offMap,
    // which was given no tile, is dropped.
    mTile.SetVisibilityCount(2, RTSPlayerSlot(&one));
    one.SetSelectedObject(seen, true);
    one.SetLocalSelectedObject(offMap);
    one.Update();
    EXPECT_EQ(one.GetSelectedObject(), seen);
    EXPECT_EQ(one.GetLocalSelectedObject(), nullptr);
    // Explored but not in sight, or dead: it goes.
    mTile.SetVisibilityCount(1, RTSPlayerSlot(&one));
    one.Update();
    EXPECT_EQ(one.GetSelectedObject(), nullptr);
    // Sight is restored so that the missing hit points are the one reason left for dropping the
    // unit.
    mTile.SetVisibilityCount(2, RTSPlayerSlot(&one));
    one.SetSelectedObject(seen, true);
    seen->mHitPoints = 0;
    one.Update();
    EXPECT_EQ(one.GetSelectedObject(), nullptr);
    seen->SetTile(nullptr);

    ZVComplexUnit* a = Make(1);
    ZVComplexUnit* b = Make(1);
    one.AddWatchedUnit(a);
    one.AddWatchedUnit(b);
    // A unit that is already watched is not added again; otherwise it would be stepped twice in a
    // tick and run out early.
    one.AddWatchedUnit(a);
    ASSERT_EQ(one.mWatchedUnits.size(), 2u);
    std::map<RTSUnit*, float> left{{a, 250.0f}, {b, 50.0f}};
    gPlayerServices.mTickLength = [] { return 100.0f; };
    // Returning true ends the watch. With ticks of 100, b goes from 50 to -50 and leaves on the
    // first; a goes 150, 50, -50 and leaves on the third.
    gPlayerServices.mStepWatchedUnit = [&left](RTSUnit& unit, float elapsed) {
        return (left[&unit] -= elapsed) <= 0.0f;
    };
    one.Update();
    EXPECT_EQ(one.mWatchedUnits, (std::vector<RTSUnit*>{a}));
    one.Update();
    one.Update();
    EXPECT_TRUE(one.mWatchedUnits.empty());
}

} // namespace

namespace {

TEST_F(SelectionById, RegenerationHealsHurtUnitsOfItsClassesEachPeriod)
{
    ZVPlayer& one = *mPlayers[1];
    mSoldier->mMaxHitPoints = 40;
    ZVComplexUnit* hurt = Make(1);
    ZVComplexUnit* other = Make(1, mHidden);
    ZVComplexUnit* dead = Make(1);
    const int32_t maximum = hurt->GetMaxHitPoints();
    // Keeps maximum - 7 above zero, so the hurt unit counts as alive.
    ASSERT_GT(maximum, 12);
    hurt->mHitPoints = maximum - 7;
    other->mHitPoints = 1;
    dead->mHitPoints = 0;
    gPlayerServices.mTickLength = [] { return 100.0f; };
    // The 5 comes back below as the points healed in one period, and the 1000 as the countdown
    // that starts after it.
    gPlayerServices.mWorldInteger = [](size_t entry, int which) {
        if (entry == 37) return which == 0 ? 5 : 1000;
        return entry == 52 ? 2 : 0;
    };
    // Set 9 holds class 20 alone, so soldiers heal while the unit of class 366 keeps its 1 hit
    // point.
    gPlayerServices.mUnitSetHas = [](int32_t set, int32_t unitClass) { return set == 9 && unitClass == 20; };
    one.mRegeneratingClasses = 9;
    one.mRegenerationEnabled = 1;
    // The first tick of 100 leaves 50 and heals nothing; the second passes zero and heals.
    one.mRegenerationCountdown = 150.0f;
    one.Update();
    EXPECT_EQ(hurt->mHitPoints, maximum - 7);
    one.Update();
    EXPECT_EQ(hurt->mHitPoints, maximum - 2);
    EXPECT_EQ(other->mHitPoints, 1);
    EXPECT_EQ(dead->mHitPoints, 0);
    // The countdown starts again at the full 1000. The 50 by which the tick overshot is not taken
    // off.
    EXPECT_FLOAT_EQ(one.mRegenerationCountdown, 1000.0f);
    // Makes the next tick heal at once. The unit lacks 2 points and the step is 5, so the result
    // has to be cut at the maximum.
    one.mRegenerationCountdown = 0.0f;
    one.Update(); // never above the maximum
    EXPECT_EQ(hurt->mHitPoints, maximum);
}

} // namespace
