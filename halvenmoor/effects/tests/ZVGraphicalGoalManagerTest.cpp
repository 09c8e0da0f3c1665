/*
 * Drives a goal marker manager with a selection written by hand and checks which effect instances
 * it leaves in a ZVFXManager. A test writes units into mSource.mUnits and calls Tick, which runs
 * one Update; it then reads the result back as ids through Ids and as instances through Marker.
 * Edits to the table take effect at the next Tick. The markers in the fixture come from one class,
 * mFlag, because the units name no class of their own. Comparing the marker count with the
 * instance count shows whether an instance was left behind.
 */
#include "halvenmoor/effects/ZVGraphicalGoalManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/ZVEffectManagers.h"

namespace {

// A selection written as a table: goals are the same when they stand at the
// same point.
class TableSource : public ZVGoalMarkerSource {
public:
    // Replaces the caller's list with a copy, so a unit taken out of mUnits is missing from the
    // next collection.
    void CollectSelection(std::vector<ZVGoalMarkerUnit>& units) override { units = mUnits; }
    // Looks at x and y only and ignores kind and type. Goals that differ just in those are
    // therefore "the same" here, and the manager itself has to keep them apart for the sharing
    // test to hold.
    bool IsSameGoal(const ZVGoalMarkerUnit&, const ZVGoalMarkerGoal& a, const ZVGoalMarkerUnit&,
                    const ZVGoalMarkerGoal& b) override
    {
        return a.mPosition.GetX() == b.mPosition.GetX() && a.mPosition.GetY() == b.mPosition.GetY();
    }
    void LiftOntoTerrain(GE3DPoint& p) override
    {
        // Raises a point but never lowers it: z 0 becomes 0.5, z 2 stays 2.
        if (p.GetZ() < mGround) p = GE3DPoint(p.GetX(), p.GetY(), mGround);
    }
    // Builds a unit with a single kind that holds all the points, each with the same goal type.
    // With effect left null the kind has no class, and the marker comes from SetDefaultMarker.
    static ZVGoalMarkerUnit Unit(uint32_t id, uint32_t kind, std::vector<GE3DPoint> points, uint32_t type = 1,
                                 RTSEffect* effect = nullptr)
    {
        ZVGoalMarkerUnit u;
        u.mID = id;
        ZVGoalMarkerKind k;
        k.mKind = kind;
        k.mClass = effect;
        for (const GE3DPoint& p : points) k.mGoals.push_back({type, p, nullptr});
        u.mKinds.push_back(k);
        return u;
    }
    std::vector<ZVGoalMarkerUnit> mUnits;
    float mGround = 0.5f;
};

class GoalMarkersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFlag = new RTSEffect();
        mFlag->mLifetime = {100000, 0};
        mFlag->mEndless = 1;
        mMarkers.SetDefaultMarker(mFlag);
        // Needed before instances can appear: the headless manager in the last test differs by
        // lacking this call, and no instance is made in it.
        mEffects.SetVisibleArea(0, 0, 0, 0);
    }
    void TearDown() override
    {
        // The markers go first, while their ids can still be found in mEffects. The test's own
        // reference to mFlag is given up last, after the instances made from it.
        mMarkers.RemoveAllMarkers(&mEffects);
        mEffects.RemoveAllEffectInstances();
        mFlag->Release();
    }
    // Joins the id lists of all effect classes into one. The order may change between updates, so
    // tests that compare two results sort them first.
    std::vector<uint32_t> Ids() const
    {
        std::vector<uint32_t> ids;
        for (const auto& [effect, list] : mMarkers.GetMarkers()) ids.insert(ids.end(), list.begin(), list.end());
        return ids;
    }
    // Gives null both for an unknown id and for a package that holds no instance; otherwise the
    // package's first instance.
    RTSEffectInstance* Marker(uint32_t id)
    {
        RTSEffectInstancePackage* package = mEffects.FindEffectInstance(id, true);
        return package != nullptr && !package->mEffectInstances.empty() ? package->mEffectInstances[0] : nullptr;
    }
    void Tick() { mMarkers.Update(mEffects, mSource, 100); }

    RTSEffect* mFlag = nullptr;
    ZVFXManager mEffects;
    ZVGraphicalGoalManager mMarkers;
    TableSource mSource;
};

TEST_F(GoalMarkersTest, RallyMarkersStayTheSameInstancesAndMoveWithTheirGoals)
{
    mSource.mUnits = {TableSource::Unit(1, 1, {GE3DPoint(3, 3, 0), GE3DPoint(6, 3, 0), GE3DPoint(9, 3, 0)})};
    Tick();
    const std::vector<uint32_t> first = Ids();
    ASSERT_EQ(first.size(), 3u);
    for (uint32_t id : first) {
        ASSERT_NE(Marker(id), nullptr);
        EXPECT_FLOAT_EQ(Marker(id)->mLocalPosition.GetZ(), 0.5f); // lifted onto the ground
        EXPECT_EQ(Marker(id)->mPersistent, 0);                    // never saved
    }
    // The instances are handed from goal to goal (the last kept first).
    std::vector<uint32_t> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    Tick();
    std::vector<uint32_t> kept = Ids();
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, sorted);
    // One rally point moves: the same three instances, one of them there.
    mSource.mUnits[0].mKinds[0].mGoals[1].mPosition = GE3DPoint(20, 20, 0);
    Tick();
    std::vector<uint32_t> after = Ids();
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, sorted);
    int there = 0;
    // Each comparison adds 0 or 1. The other two goals still stand at x 3 and 9, so exactly one
    // marker may match 20.
    for (uint32_t id : after) there += Marker(id)->mLocalPosition.GetX() == 20.0f;
    EXPECT_EQ(there, 1);
    EXPECT_EQ(mEffects.GetInstanceCount(), 3u);
}

TEST_F(GoalMarkersTest, UnitsSharingARallyPointShowOneMarker)
{
    // Two units, but the same kind, type and point: one marker.
    mSource.mUnits = {TableSource::Unit(1, 1, {GE3DPoint(3, 3, 0)}), TableSource::Unit(2, 1, {GE3DPoint(3, 3, 0)})};
    Tick();
    EXPECT_EQ(mMarkers.GetMarkerCount(), 1u);
    // The same point as another kind or another goal type is another marker.
    mSource.mUnits.push_back(TableSource::Unit(3, 0, {GE3DPoint(3, 3, 0)}));
    // Unit 3 differs by kind (0) and unit 4 by type (6), so the count is 1 + 1 + 1 = 3.
    mSource.mUnits.push_back(TableSource::Unit(4, 1, {GE3DPoint(3, 3, 0)}, 6));
    Tick();
    EXPECT_EQ(mMarkers.GetMarkerCount(), 3u);
    EXPECT_EQ(mEffects.GetInstanceCount(), 3u);
}

TEST_F(GoalMarkersTest, DeselectingRemovesEveryMarkerAtTheNextUpdate)
{
    mSource.mUnits = {TableSource::Unit(1, 1, {GE3DPoint(3, 3, 0), GE3DPoint(4, 4, 0)}),
                      TableSource::Unit(2, 0, {GE3DPoint(8, 8, 0)})};
    Tick();
    EXPECT_EQ(mEffects.GetInstanceCount(), 3u);
    // Shift mode released: the queued-order kind goes.
    mSource.mUnits.pop_back();
    Tick();
    EXPECT_EQ(mMarkers.GetMarkerCount(), 2u);
    EXPECT_EQ(mEffects.GetInstanceCount(), 2u);
    mSource.mUnits.clear();
    Tick();
    EXPECT_EQ(mMarkers.GetMarkerCount(), 0u);
    EXPECT_EQ(mEffects.GetInstanceCount(), 0u);
}

TEST_F(GoalMarkersTest, AMarkerRemovedElsewhereIsMadeAgain)
{
    mSource.mUnits = {TableSource::Unit(1, 1, {GE3DPoint(3, 3, 0)})};
    Tick();
    const uint32_t id = Ids().at(0);
    // Goes past the marker manager, whose list still holds the id until the next Update finds the
    // instance gone.
    mEffects.RemoveEffectInstance(id);
    Tick();
    ASSERT_EQ(mMarkers.GetMarkerCount(), 1u);
    EXPECT_NE(Ids().at(0), id);
    EXPECT_NE(Marker(Ids().at(0)), nullptr);
}

TEST_F(GoalMarkersTest, AClassWithoutAnimatedPartsKeepsItsClockAtZeroAndNoClassMeansNoMarker)
{
    mSource.mUnits = {TableSource::Unit(1, 1, {GE3DPoint(3, 3, 0)})};
    Tick();
    Tick();
    // Two updates of 100 have passed by now, yet both halves of the clock are still 0.
    EXPECT_EQ(mMarkers.GetAnimationClock(mFlag), (std::pair<uint32_t, uint32_t>(0, 0)));
    // Without a default class the unit's goal has nothing to show, so the next update must also
    // take away the marker that already exists.
    mMarkers.SetDefaultMarker(nullptr);
    Tick();
    EXPECT_EQ(mMarkers.GetMarkerCount(), 0u);
    EXPECT_EQ(mEffects.GetInstanceCount(), 0u);
}

TEST_F(GoalMarkersTest, MarkersAreNotInTheSavedEffectsAndHeadlessNothingIsMade)
{
    mSource.mUnits = {TableSource::Unit(1, 1, {GE3DPoint(3, 3, 0), GE3DPoint(5, 3, 0)})};
    Tick();
    FSMemoryFile withMarkers;
    ASSERT_EQ(mEffects.Save(withMarkers), 0);
    // A manager that never had effects gives the base length, so the test need not know the size
    // of the fixed part of the format.
    ZVFXManager empty;
    FSMemoryFile without;
    ASSERT_EQ(empty.Save(without), 0);
    uint32_t a = 0, b = 0;
    withMarkers.GetLength(a);
    without.GetLength(b);
    // Only the two packages' ids and their counts of 0: no instance record.
    EXPECT_EQ(a, b + 2 * 8);

    ZVFXManager headless;
    ZVGraphicalGoalManager markers;
    markers.SetDefaultMarker(mFlag);
    markers.Update(headless, mSource, 100);
    // A second update checks that goals left without a marker by the first do not gather instances
    // later.
    markers.Update(headless, mSource, 100);
    EXPECT_EQ(headless.GetInstanceCount(), 0u);
    markers.RemoveAllMarkers(&headless);
}

} // namespace
