/*
 * Drives the instance manager through its public calls and checks which effect instances are still
 * counted after each step. Most tests use one fixture: a class object holds the effect's settings,
 * an instance is made from it and queued, and the queue is filed by an explicit call, an update or
 * a finder. Time is passed in by the tests as an elapsed time and a current time, so nothing
 * depends on a real clock. The manager takes over queued instances, and reference counts on the
 * effect show whether they were given back.
 */
#include "halvenmoor/effects/RTSEffectInstanceManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/effects/RTSEffect.h"

namespace {

// Children join the emitting instance's package through the manager's
// queue, as the game's instances do.
class QueuedInstance : public RTSEffectInstance {
public:
    explicit QueuedInstance(RTSEffectInstanceManager& manager)
        : RTSEffectInstance(&manager.GetClock()), mManager(manager)
    {
    }
    // The child gets the emitter's own id and package. A test can therefore reach the whole family
    // through one id, and one package holds both emitter and particles.
    void EmitChild(uint32_t childIndex, float, const GEVector& velocity) override
    {
        auto* child = new QueuedInstance(mManager);
        child->Initialize(GetID(), GetEffect()->mChildren[childIndex], mWorldPosition, velocity, 1.0f, 1.0f);
        mManager.QueueEffectInstance(child, GetID(), GetPackage(), false);
    }

private:
    RTSEffectInstanceManager& mManager;
};

// Holds one reference to an effect for the length of a scope. With no instance alive the count is
// 1, which the tests use as their baseline. It is passed by reference because a copy would release
// the same effect twice.
struct Class {
    Class() : effect(new RTSEffect()) {}
    ~Class() { effect->Release(); }
    RTSEffect* operator->() const { return effect; }
    RTSEffect* effect;
};

class InstanceManagerTest : public ::testing::Test {
protected:
    // Leaves the new instance in the queue; it joins the manager's lists when the queue is filed.
    // The test does not release the returned pointer, which is of use while the manager still
    // holds the instance.
    QueuedInstance* Create(const Class& c, uint32_t id)
    {
        auto* instance = new QueuedInstance(mManager);
        instance->Initialize(id, c.effect, GE3DPoint(0.0f, 0.0f, 0.0f), GEVector(), 1.0f, 1.0f);
        mManager.QueueEffectInstance(instance, id, nullptr, false);
        return instance;
    }

    RTSEffectInstanceManager mManager;
};

TEST_F(InstanceManagerTest, AtTheLimitOnlyTheHighestPriorityIsFiled)
{
    Class common, vital;
    common->mLifetime = {100000, 0};
    vital->mPriority = 4;
    for (uint32_t id = 1; id <= 100; ++id) Create(common, id);
    mManager.AddPendingEffectInstances();
    ASSERT_EQ(mManager.GetInstanceCount(), 100u);
    // The limit comes after the first hundred are filed, so the manager stands exactly at it: 100
    // of 100. The next common instance is turned away, while one of priority 4 is taken and brings
    // the count to 101, above the limit.
    mManager.SetInstanceLimit(100);
    mManager.SetLimitEnabled(true);
    const unsigned long before = common->GetReferenceCount();
    Create(common, 101);
    mManager.AddPendingEffectInstances();
    EXPECT_EQ(mManager.GetInstanceCount(), 100u);
    EXPECT_EQ(common->GetReferenceCount(), before); // the dropped instance gave its class back
    Create(vital, 102);
    mManager.AddPendingEffectInstances();
    EXPECT_EQ(mManager.GetInstanceCount(), 101u);
    EXPECT_NE(mManager.FindEffectInstance(102, true), nullptr);
}

TEST_F(InstanceManagerTest, TimedEffectsLeaveAtTheirTimeInQueueOrder)
{
    Class timed;
    timed->mUpdateKind = 1;
    timed->mLifetime = {2000, 0};
    // Moves the manager's clock to 1000 before the first instance is made. With a lifetime of 2000
    // it is due at 3000, and the second one, made at 1500, is due at 3500.
    mManager.UpdateEffectInstances(0.0f, 1000);
    Create(timed, 1);
    mManager.UpdateEffectInstances(0.0f, 1500);
    Create(timed, 2);
    mManager.AddPendingEffectInstances();
    struct Step {
        uint32_t now;
        uint32_t left;
    } steps[] = {{2999, 2}, {3000, 1}, {3499, 1}, {3500, 0}};
    // An instance is gone at its due time itself: still there at 2999, removed at 3000. The
    // elapsed time stays 100 although the clock jumps further, so these removals follow the
    // current time and not the summed steps.
    for (const Step& s : steps) {
        mManager.UpdateEffectInstances(100.0f, s.now);
        EXPECT_EQ(mManager.GetInstanceCount(), s.left) << s.now;
        EXPECT_EQ(mManager.GetEffectInstanceCount(), s.left) << s.now;
    }
    EXPECT_EQ(timed->GetReferenceCount(), 1u);
}

TEST_F(InstanceManagerTest, StoppingAnEffectLeavesItsParticlesRemovingItTakesAll)
{
    for (bool stop : {true, false}) {
        Class root;
        root->mEmitter = 1;
        root->mEndless = 1;
        root->mFirstEmitDelay = {50, 0};
        root->mEmitInterval = {100, 100, 0, 0, kCurveConstant};
        auto* particle = new RTSEffect();
        particle->mLifetime = {10000, 0};
        particle->SetParent(root.effect);
        root->AddChild(particle);
        // Gives up the local reference once the parent has the child. Doing this before AddChild
        // would drop the count of 1 that the new effect starts with.
        particle->Dereference();
        Create(root, 7);
        for (uint32_t t = 100; t <= 300; t += 100) mManager.UpdateEffectInstances(100.0f, t);
        const uint32_t live = mManager.GetInstanceCount();
        // The emitter and at least two particles. Later checks compare with the measured count, so
        // they do not rest on the exact number emitted.
        ASSERT_GE(live, 3u);
        EXPECT_EQ(mManager.GetPackageCount(), 1u); // the particles joined the emitter's package
        if (stop) {
            // The particles carry id 7 as well, yet the count falls by one: this call takes the
            // emitter and leaves them running. RemoveEffectInstance in the other branch empties
            // the whole package.
            mManager.RemoveEffectInstanceByID(7);
            EXPECT_EQ(mManager.GetInstanceCount(), live - 1);
            mManager.UpdateEffectInstances(100.0f, 400);
            EXPECT_EQ(mManager.GetInstanceCount(), live - 1); // no new particles
        } else {
            mManager.RemoveEffectInstance(7);
            EXPECT_EQ(mManager.GetInstanceCount(), 0u);
            EXPECT_EQ(mManager.GetPackageCount(), 0u);
        }
        // The fixture's manager serves both rounds of the loop, so the surviving particles must go
        // before the next round counts its own.
        mManager.RemoveAllEffectInstances();
        EXPECT_EQ(mManager.GetEffectInstanceCount(), 0u);
    }
}

TEST_F(InstanceManagerTest, EveryTickInstancesFinishAndLazyOnesLeaveWhenDrawnFinished)
{
    Class brief, lazy;
    // A lifetime of 150 outlasts the first update, at age 100, and is passed by the second, at age
    // 200. The lazy effect's 100000 is far from over, so its later removal comes from
    // QueueFinished alone.
    brief->mLifetime = {150, 0};
    lazy->mUpdateKind = 2;
    lazy->mLifetime = {100000, 0};
    Create(brief, 1);
    QueuedInstance* drawn = Create(lazy, 2);
    mManager.UpdateEffectInstances(100.0f, 100);
    EXPECT_EQ(mManager.GetInstanceCount(), 2u);
    mManager.UpdateEffectInstances(100.0f, 200);
    EXPECT_EQ(mManager.GetInstanceCount(), 1u);
    mManager.QueueFinished(drawn);
    mManager.UpdateEffectInstances(100.0f, 300);
    EXPECT_EQ(mManager.GetInstanceCount(), 0u);
    EXPECT_EQ(mManager.GetPackageCount(), 0u);
}

TEST_F(InstanceManagerTest, AScreenRemovesWholePackagesOrSingleInstances)
{
    // Accepts id 1 at package level and id 3 at instance level, so both ways of removal are used
    // in one pass. Two instances of id 1 and one of id 3 make the expected 3, and id 2 stays.
    struct ById : RTSEIMRemoveEffectsScreenBase {
        bool TestPackage(RTSEffectInstancePackage* p) override { return p->mID == 1; }
        bool TestInstance(RTSEffectInstance* i) override { return i->GetID() == 3; }
    } screen;
    Class c;
    c->mLifetime = {100000, 0};
    for (uint32_t id : {1u, 1u, 2u, 3u}) {
        Create(c, id);
        mManager.AddPendingEffectInstances();
    }
    // Filing walks from the end: the two instances of id 1 are separate
    // packages unless they join by id.
    EXPECT_EQ(mManager.RemoveEffectInstances(screen), 3u);
    EXPECT_EQ(mManager.GetInstanceCount(), 1u);
    EXPECT_NE(mManager.FindEffectInstance(2, true), nullptr);
}

TEST(InstanceLimitTest, TheLimitFollowsTheFrameRateAndQuality)
{
    // The limits at 12 and 20 frames lie on a straight line from 100 at 10 frames to 20000 at 40:
    // 100 + 10 * 19900 / 30 gives 6733, and 100 + 2 * 19900 / 30 gives 1426.7, expected as 1427.
    struct Case {
        float fps;
        uint32_t quality;
        uint32_t limit, cap;
    } cases[] = {
        {9.0f, 0, 100, 0},       {40.0f, 0, 20000, RTSEffectInstanceManager::kNoLimit},
        {60.0f, 100, 5000, RTSEffectInstanceManager::kNoLimit}, {20.0f, 0, 6733, 1100},
        {12.0f, 0, 1427, 0},
    };
    for (const Case& c : cases) {
        RTSEffectInstanceManager manager;
        manager.SetInstanceLimitFromFrameRate(c.fps, c.quality);
        EXPECT_EQ(manager.GetInstanceLimit(), c.limit) << c.fps << " " << c.quality;
        EXPECT_EQ(manager.GetLowPriorityCap(), c.cap) << c.fps;
    }
}

} // namespace

namespace {

TEST_F(InstanceManagerTest, AFinderSearchesTheListsItsSwitchesAllow)
{
    // Refuses id 9, which shares its update kind with id 1. Its absence from the results shows
    // that the test is asked within a list that the switches allow.
    struct ByID : RTSEIMFindEffectInstanceFOBase {
        bool TestInstance(RTSEffectInstance* i) override { return i->GetID() != 9; }
    };
    Class everyTick, timed, lazy;
    everyTick->mUpdateKind = 0;
    timed->mUpdateKind = 1;
    timed->mLifetime = {100000, 0};
    lazy->mUpdateKind = 2;
    Create(everyTick, 1);
    Create(timed, 2);
    Create(lazy, 3);
    Create(everyTick, 9);
    struct Case {
        bool everyTick, timed, lazy;
        std::vector<uint32_t> ids;
    } cases[] = {
        {true, true, true, {1, 3, 2}}, // every tick, lazy, timed; 9 is not taken
        {true, false, false, {1}},
        {false, true, true, {3, 2}},
        {false, false, false, {}},
    };
    for (const Case& c : cases) {
        ByID finder;
        finder.mEveryTick = c.everyTick;
        finder.mTimed = c.timed;
        finder.mLazy = c.lazy;
        std::vector<RTSEffectInstance*> found;
        mManager.FindEffectInstances(finder, found);
        std::vector<uint32_t> ids;
        for (RTSEffectInstance* i : found) ids.push_back(i->GetID());
        EXPECT_EQ(ids, c.ids) << c.everyTick << c.timed << c.lazy;
    }
    // The finder filed the queue: nothing is pending any more.
    std::vector<RTSEINewEffectInstanceInformation> pending;
    mManager.FindPendingEffectInstances(1, pending);
    EXPECT_TRUE(pending.empty());
    mManager.RemoveAllEffectInstances();
}

TEST_F(InstanceManagerTest, PendingEntriesAreFoundByIdUntilFiled)
{
    Class c;
    Create(c, 4);
    Create(c, 5);
    // Id 4 is queued twice on purpose: the lookup must report both entries and not stop at the
    // first.
    Create(c, 4);
    std::vector<RTSEINewEffectInstanceInformation> pending;
    mManager.FindPendingEffectInstances(4, pending);
    ASSERT_EQ(pending.size(), 2u);
    for (const auto& entry : pending) {
        EXPECT_EQ(entry.mID, 4u);
        EXPECT_EQ(entry.mEffectInstance->GetID(), 4u);
    }
    // Cleared so that the two earlier entries cannot be taken for a result of the next lookup.
    pending.clear();
    mManager.FindPendingEffectInstances(6, pending);
    EXPECT_TRUE(pending.empty());
    mManager.AddPendingEffectInstances();
    mManager.FindPendingEffectInstances(4, pending);
    EXPECT_TRUE(pending.empty());
    mManager.RemoveAllEffectInstances();
}

} // namespace
