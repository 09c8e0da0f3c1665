// Contagion groups without units: their ids, the spread timer and the
// functors' steps, and the saved form of the groups with its damaged
// records, bound back to the running calamities after a load.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "corvane/file/tests/MemoryFileBytes.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVContagionFunctor.h"
#include "halvenmoor/calamities/ZVContagionManager.h"
#include "halvenmoor/calamities/ZVPCalamityHelper.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/units/ZVArchive.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kNone = 0xFFFFFFFFu;

// A functor that spreads by itself and notes the advance at which it does.
class CountingFunctor : public ZVContagionFunctor {
public:
    // The helper asks for this on its advances and keeps no copy: the timer test sets mInterval to
    // 0 midway and the very next advance obeys it.
    uint32_t GetSpreadInterval() const override { return mInterval; }
    bool GetUsesOwnSpread() const override { return true; }
    // Notes how many updates had finished when the spread came. Advance spreads before it calls
    // Update, so a spread on the eleventh advance is noted as 10; the other order would note 11.
    void SpreadOwn(std::vector<ZVComplexUnit*>&) override { mSpreads.push_back(mAdvances); }
    void Update(float, ZVCalamity&) override { ++mAdvances; }
    void UpdateUnit(ZVComplexUnit&, float, ZVCalamity&) override {}

    uint32_t mInterval = 1000;
    uint32_t mAdvances = 0;
    std::vector<uint32_t> mSpreads; // the advances (from 0) that spread
};

// A location class with a contagion functor (or none).
class GroupClass : public ZVLocationCalamityClass {
public:
    GroupClass(uint32_t id, bool withFunctor)
    {
        mType = id;
        mKind = 16;
        mDurationMs = 100000.0f;
        mHasFunctor = withFunctor;
    }
    // The copy takes its own mFunctor with it, so a functor pointer belongs to one class object
    // and must not be used after that object is gone.
    ZVCalamityClass* Clone() const override { return new GroupClass(*this); }
    bool Start(ZVCalamity&) override { return true; }
    // Ending a calamity also ends its group in the world's contagion manager. The last test relies
    // on this when it deletes the active calamities and expects no group to be left.
    void Finish(ZVCalamity& c) override { DestroyContagionGroup(c); }
    ZVContagionFunctor* GetContagionFunctor() const override
    {
        // The getter is const but callers need a functor they can change, hence the cast. Null is
        // the answer of a class without contagion, and a loaded group of such a class cannot be
        // bound.
        return mHasFunctor ? const_cast<CountingFunctor*>(&mFunctor) : nullptr;
    }

    bool mHasFunctor = true;
    CountingFunctor mFunctor;
};

// Class 5 has a contagion functor and class 6 has none. The calamity manager is a singleton that
// outlives a test, so its classes and caster are reset before each one; the counters in the
// functor start afresh with the new classes.
class ContagionGroups : public ::testing::Test {
protected:
    void SetUp() override
    {
        Manager().ClearCalamityClasses();
        Manager().mCaster = nullptr;
        Manager().SetCalamityClass(GroupClass(5, true));
        Manager().SetCalamityClass(GroupClass(6, false));
    }
    void TearDown() override { Manager().ClearCalamityClasses(); }
    static ZVCalamityManager& Manager() { return ZVCalamityManager::GetSingleton(); }
    // Casts a calamity and returns the newest entry of the active list. The manager owns it, so
    // the pointer is good only until the active calamities are deleted.
    ZVCalamity* Cast(uint32_t id)
    {
        EXPECT_TRUE(Manager().CastLocationCalamity(id, kNone, GE3DPoint(3, 4, 0), 1));
        return Manager().GetActiveCalamities().back().get();
    }
    ZVContagionFunctor* FunctorOf(uint32_t id) { return Manager().GetCalamityClassAt(id)->GetContagionFunctor(); }
    static Bytes Saved(const ZVContagionManager& groups)
    {
        Bytes bytes;
        ZVArchive a = ZVArchive::Writer(bytes);
        EXPECT_EQ(groups.Save(a), 0);
        return bytes;
    }
    // Passes on the status of the load, 0 for success, so that the same helper serves the good
    // records and the damaged ones.
    static long LoadInto(ZVContagionManager& groups, const Bytes& bytes)
    {
        auto file = memfile::MemoryOf(bytes);
        return groups.Load(*file);
    }
};

// Overwrites four bytes in place and never grows the buffer: at + 4 must not exceed its size.
void PutU32(Bytes& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

} // namespace

TEST_F(ContagionGroups, IdsCountUpFromOneAndAnUnknownIdIsIgnored)
{
    ZVCalamity* c = Cast(5);
    ZVContagionManager groups;
    EXPECT_EQ(groups.CreateContagionHelper(FunctorOf(5), c, nullptr), 1u);
    EXPECT_EQ(groups.CreateContagionHelper(FunctorOf(5), c, nullptr), 2u);
    // True is returned for an id that no group has, so the result does not tell whether something
    // was destroyed; the count does.
    EXPECT_TRUE(groups.DestroyContagionHelper(7));
    EXPECT_EQ(groups.GetHelperCount(), 2u);
    EXPECT_TRUE(groups.DestroyContagionHelper(1));
    EXPECT_EQ(groups.GetContagionHelper(1), nullptr);
    ASSERT_NE(groups.GetContagionHelper(2), nullptr);
    EXPECT_EQ(groups.CreateContagionHelper(FunctorOf(5), c, nullptr), 3u) << "ids are not reused";
    // Each group: its calamity's sum and its id (no members, no time); then
    // the last id given.
    EXPECT_EQ(groups.GetChecksumValue(), 2 * c->GetChecksumValue() + 2u + 3u + 3u);
}

TEST_F(ContagionGroups, TheSpreadStepComesOnTheEleventhTickOfAHundredMilliseconds)
{
    ZVCalamity* c = Cast(5);
    ZVContagionManager groups;
    ZVContagionHelper* helper = groups.GetContagionHelper(groups.CreateContagionHelper(FunctorOf(5), c, nullptr));
    auto& functor = *static_cast<CountingFunctor*>(FunctorOf(5));
    // Ten ticks of 100 ms gather exactly 1000 ms, the interval. The spread waits for the next
    // advance.
    for (int tick = 0; tick < 10; ++tick) helper->Advance(100.0f);
    EXPECT_TRUE(functor.mSpreads.empty()) << "exactly the interval is not yet past it";
    EXPECT_FLOAT_EQ(helper->mSpreadElapsed, 1000.0f) << "the time the spread step will be handed";
    helper->Advance(100.0f);
    ASSERT_EQ(functor.mSpreads, std::vector<uint32_t>{10});
    EXPECT_FLOAT_EQ(helper->mSpreadElapsed, 0.0f);
    // The eleventh tick's own 100 ms already count towards the next spread, which is why this is
    // not 0.
    EXPECT_FLOAT_EQ(helper->mTimeSinceLastSpread, 100.0f);
    // An interval of 0 spreads on every advance.
    functor.mInterval = 0;
    helper->Advance(100.0f);
    helper->Advance(100.0f);
    EXPECT_EQ(functor.mSpreads, (std::vector<uint32_t>{10, 11, 12}));
}

TEST_F(ContagionGroups, AStepIsTakenOnceHalfOfItsTimeHasGathered)
{
    ZVCalamity* c = Cast(5);
    // The second argument is the step time, 1000 ms. The gathered time is rounded to the nearest
    // whole step and the rest, which may be negative, is carried on: -400 + 2600 = 2200 gives 2
    // steps and leaves 200.
    ZVAreaEffectFunctor area(5, 1000, 1, 3, false);
    struct Tick {
        float dt;
        uint32_t steps;
        float left;
    };
    // 400 ms gather nothing; 800 ms make a step and leave -200 ms.
    for (const Tick t : {Tick{400, 0, 400}, Tick{400, 1, -200}, Tick{400, 0, 200}, Tick{400, 1, -400},
                         Tick{2600, 2, 200}}) {
        area.Update(t.dt, *c);
        // mSteps holds the steps of the latest update alone, not a running total, which would end
        // at 4 here. The gathered time is kept in the calamity.
        EXPECT_EQ(area.mSteps, t.steps) << t.dt;
        EXPECT_FLOAT_EQ(c->mTimeSinceLastUpdate, t.left);
        EXPECT_FLOAT_EQ(c->mDiscreteUpdateTime, 1000.0f);
    }
    // The one-time functor's base keeps the step time 0: no steps at all.
    ZVAreaEffectFunctor once(0, 0, 1, 3, false);
    // The calamity still carries the step time of 1000 from the loop above. Were that used, 5000
    // ms would make five steps; the functor's own 0 decides.
    once.Update(5000.0f, *c);
    EXPECT_EQ(once.mSteps, 0u);
}

TEST_F(ContagionGroups, ALoadBindsTheGroupsToTheirCalamitiesAndTheNextIdFollowsTheLargest)
{
    ZVCalamity* first = Cast(5);
    ZVCalamity* second = Cast(5);
    ZVContagionManager groups;
    const uint32_t a = groups.CreateContagionHelper(FunctorOf(5), first, nullptr);
    groups.CreateContagionHelper(FunctorOf(5), first, nullptr);
    const uint32_t b = groups.CreateContagionHelper(FunctorOf(5), second, nullptr);
    // Leaves a gap, so that the ids 1 and 3 have to come from the record and cannot be counted out
    // again by the load.
    groups.DestroyContagionHelper(2);
    // The link is kept on both sides: the group names its calamity, and the calamity holds the
    // group's id here. Binding after a load needs the two to agree.
    first->mIntegerPlaceHolder1 = int32_t(a);
    second->mIntegerPlaceHolder1 = int32_t(b);
    groups.GetContagionHelper(b)->mTimeSinceLastSpread = 250.0f;
    groups.GetContagionHelper(b)->mTotalInfected = 4;
    const Bytes bytes = Saved(groups);
    ASSERT_EQ(bytes.size(), 4u + 2 * 24u);

    ZVContagionManager loaded;
    ASSERT_EQ(LoadInto(loaded, bytes), 0);
    ASSERT_EQ(loaded.GetHelperCount(), 2u);
    EXPECT_TRUE(loaded.DestroyContagionHelper(1));
    EXPECT_EQ(loaded.GetHelperCount(), 2u) << "nothing is destroyed before the groups are bound";
    const std::vector<ZVCalamity*> calamities = {first, second};
    // A record names its calamity by position, so the list must be in the order the calamities had
    // when saved.
    ASSERT_EQ(loaded.RepairCalamities(calamities), 0);
    ASSERT_EQ(loaded.GetHelperCount(), 2u);
    EXPECT_EQ(loaded.GetContagionHelper(1)->GetCalamity(), first);
    EXPECT_EQ(loaded.GetContagionHelper(3)->GetCalamity(), second);
    EXPECT_EQ(loaded.GetContagionHelper(3)->GetFunctor(), FunctorOf(5));
    EXPECT_FLOAT_EQ(loaded.GetContagionHelper(3)->mTimeSinceLastSpread, 250.0f);
    EXPECT_EQ(loaded.GetContagionHelper(3)->mTotalInfected, 4u);
    // The sum includes the last id given. The load takes it from the largest id, 3, which is also
    // the last one given in the original groups.
    EXPECT_EQ(loaded.GetChecksumValue(), groups.GetChecksumValue());
    EXPECT_EQ(loaded.CreateContagionHelper(FunctorOf(5), first, nullptr), 4u);
    EXPECT_TRUE(loaded.DestroyContagionHelper(1));
    EXPECT_EQ(loaded.GetHelperCount(), 2u);
}

TEST_F(ContagionGroups, GroupsThatCannotBeBoundAreDropped)
{
    ZVCalamity* plain = Cast(5);
    ZVCalamity* without = Cast(6);
    ZVContagionManager groups;
    struct Case {
        const char* what;
        ZVCalamity* calamity;
        int32_t held; // the calamity's placeholder
        bool kept;
    };
    const Case cases[] = {
        {"bound", plain, 1, true},
        {"a calamity whose class keeps no functor", without, 2, false},
        {"a calamity that holds another id", plain, 1, false},
    };
    // The third group names the first calamity, which holds group 1.
    groups.CreateContagionHelper(FunctorOf(5), plain, nullptr);
    // Created with the functor of class 5, and its id will match the placeholder. It is dropped
    // all the same, because binding takes the functor from the calamity's class, and class 6 has
    // none.
    groups.CreateContagionHelper(FunctorOf(5), without, nullptr);
    groups.CreateContagionHelper(FunctorOf(5), plain, nullptr);
    plain->mIntegerPlaceHolder1 = 1;
    without->mIntegerPlaceHolder1 = 2;
    const Bytes bytes = Saved(groups);
    ZVContagionManager loaded;
    ASSERT_EQ(LoadInto(loaded, bytes), 0);
    ASSERT_EQ(loaded.RepairCalamities({plain, without}), 0);
    for (uint32_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(loaded.GetContagionHelper(i + 1) != nullptr, cases[i].kept) << cases[i].what;
    // The number falls back to the largest id kept once groups 2 and 3 are dropped.
    EXPECT_EQ(loaded.GetUniqueNumber(), 1u);

    // A calamity dropped at the load (its units gone) takes its group.
    ZVContagionManager again;
    ASSERT_EQ(LoadInto(again, bytes), 0);
    // The lost calamity keeps its place as a null, so that the positions after it still hold.
    // Groups 1 and 3 name that place, and group 2 fails for want of a functor.
    ASSERT_EQ(again.RepairCalamities({nullptr, without}), 0);
    EXPECT_EQ(again.GetHelperCount(), 0u);
    // So does a position beyond the loaded list, and a second group that
    // names a calamity already bound.
    Bytes twice = Saved(groups);
    ZVContagionManager beyond;
    // Byte 4 is the first group's calamity position. The load accepts 7, since the length of the
    // list is known only when the groups are bound; even then the group is dropped without an
    // error.
    PutU32(twice, 4, 7);
    ASSERT_EQ(LoadInto(beyond, twice), 0);
    ASSERT_EQ(beyond.RepairCalamities({plain, without}), 0);
    EXPECT_EQ(beyond.GetContagionHelper(1), nullptr);
}

TEST_F(ContagionGroups, DamagedGroupRecordsAreRefusedWithNothingLoaded)
{
    ZVCalamity* c = Cast(5);
    ZVContagionManager groups;
    groups.CreateContagionHelper(FunctorOf(5), c, nullptr);
    groups.GetContagionHelper(1)->mTotalInfected = 2;
    const Bytes good = Saved(groups);
    ASSERT_EQ(good.size(), 28u);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    // Offsets in the 28 good bytes: the group count at 0, then the one group with its calamity's
    // position at 4, its member count at 8, a time at 16 and the total infected at 24. Members,
    // four bytes each, would follow their count and push the later fields back.
    const Case cases[] = {
        {"a count beyond the bytes", [](Bytes& b) { PutU32(b, 0, 2); }},
        {"a count beyond the most", [](Bytes& b) { PutU32(b, 0, 0x7FFFFFFF); }},
        {"members beyond the bytes", [](Bytes& b) { PutU32(b, 8, 3); }},
        {"members beyond the most", [](Bytes& b) { PutU32(b, 8, 0x10000000); }},
        {"fewer ever taken in than members", [](Bytes& b) {
             PutU32(b, 8, 1);
             // Adds the one member now announced, so the record is whole and only the total is
             // wrong. The total moves from 24 to 28, where it is set to 0, less than the one
             // member.
             b.insert(b.begin() + 12, {7, 0, 0, 0});
             PutU32(b, 28, 0);
         }},
        {"a time that is no number", [](Bytes& b) { PutU32(b, 16, 0x7FC00000u); }},
        {"cut short", [](Bytes& b) { b.erase(b.end() - 3, b.end()); }},
    };
    for (const Case& k : cases) {
        Bytes bytes = good;
        k.damage(bytes);
        ZVContagionManager loaded;
        // A group is there before the load, so the count of 0 below shows that a refused load also
        // clears what the manager held.
        loaded.CreateContagionHelper(FunctorOf(5), c, nullptr);
        EXPECT_NE(LoadInto(loaded, bytes), 0) << k.what;
        EXPECT_EQ(loaded.GetHelperCount(), 0u) << k.what;
    }
    ZVContagionManager loaded;
    EXPECT_EQ(LoadInto(loaded, good), 0);
}

TEST_F(ContagionGroups, TheCalamityRecordCarriesTheGroupsFrom250)
{
    // The world's contagion: its calamity state.
    gWorld.SetCalamityHelper(new ZVPCalamityHelper());
    ZVContagionManager& groups = *gWorld.GetContagionManager();
    ZVCalamity* c = Cast(5);
    c->mIntegerPlaceHolder1 = int32_t(groups.CreateContagionHelper(FunctorOf(5), c, nullptr));
    groups.GetContagionHelper(1)->mTimeSinceLastSpread = 300.0f;
    // Taken now, because the calamity and its group are both gone by the time the loaded ones are
    // compared.
    const uint32_t sum = groups.GetChecksumValue();
    // This helper is not the world's, yet what it saves holds the group created above: the groups
    // written are those of the world.
    ZVPCalamityHelper writer;
    FSMemoryFile current, older;
    ASSERT_EQ(writer.Save(2, 50, current), 0);
    ASSERT_EQ(writer.Save(2, 49, older), 0);
    const Bytes bytes = memfile::ContentOf(current);
    EXPECT_EQ(bytes.size(), memfile::ContentOf(older).size() + 24) << "one group in place of the empty count";

    // A game loaded: the calamities and their groups come back together.
    Manager().DeleteActiveCalamities();
    EXPECT_EQ(groups.GetHelperCount(), 0u) << "the ended calamity took its group";
    auto* loaded = new ZVPCalamityHelper();
    auto in = memfile::MemoryOf(bytes);
    ASSERT_EQ(loaded->Load(2, 50, *in), 0);
    // The load only reads the records; this second step ties the groups to the loaded calamities,
    // and the lookups below need it.
    ASSERT_EQ(loaded->RepairPointers(2, 50), 0);
    ASSERT_EQ(Manager().GetActiveCalamityCount(), 1u);
    const ZVContagionHelper* back = loaded->GetContagionManager()->GetContagionHelper(1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetCalamity(), Manager().GetActiveCalamityAt(0));
    EXPECT_EQ(loaded->GetContagionManager()->GetChecksumValue(), sum);
    // A 2.49 record that names groups is refused.
    ZVPCalamityHelper refused;
    auto bad = memfile::MemoryOf(bytes);
    // The older form has just an empty count in this place, so the count of 1 in these bytes is an
    // error there.
    EXPECT_NE(refused.Load(2, 49, *bad), 0);
    // Done while the world still has a contagion manager, as finishing a calamity reaches for its
    // group there.
    Manager().DeleteActiveCalamities();
    gWorld.SetCalamityHelper(loaded);
    Manager().DeleteActiveCalamities();
    gWorld.SetCalamityHelper(nullptr);
}
