// The one-time area functor on full units: what each calamity id does to a
// unit as it joins a running calamity's group and undoes as the calamity
// ends, and the overlapping casts of the factor-changing ids, which must
// leave every factor exactly as it was.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/calamities/ZVCCAreaOfEffect.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVContagionManager.h"
#include "halvenmoor/calamities/ZVPCalamityHelper.h"
#include "halvenmoor/calamities/tests/ZoneUnitFixture.h"

namespace {

constexpr float kPrimary = 0.5f, kSecondary = 0.25f;
constexpr int32_t kValue = 50;
// The speed value of the fixture's class (the caster's and the target's).
constexpr float kSpeedValue = 0.5f;

// A one-time area calamity whose start only makes its group: the test puts
// the units in.
class BareOneTime : public ZVCCOneTimeAreaOfEffect {
public:
    explicit BareOneTime(uint32_t id)
    {
        mType = id;
        mKind = kKind;
        mDurationMs = 100000.0f;
        mPrimaryValue = kPrimary;
        mSecondaryValue = kSecondary;
        mCalamityValue = kValue;
        mContagionFunctor.Reset(std::make_unique<ZVAEOneTimeFunctor>(kPrimary, kSecondary, kValue, 0, 3));
    }
    ZVCalamityClass* Clone() const override { return new BareOneTime(*this); }
    bool Start(ZVCalamity& calamity) override
    {
        ZVContagionManager* groups = gWorld.GetContagionManager();
        calamity.mIntegerPlaceHolder1 = int32_t(groups->CreateContagionHelper(GetContagionFunctor(), &calamity, nullptr));
        return true;
    }
};

class OneTimeFunctor : public zonetest::UnitZoneKinds {
protected:
    void SetUp() override
    {
        UnitZoneKinds::SetUp();
        gWorld.SetCalamityHelper(new ZVPCalamityHelper());
        Manager().ClearCalamityClasses();
        Manager().mCaster = nullptr;
        for (uint32_t id : {12u, 14u, 34u, 40u, 41u, 43u, 53u, 55u, 65u, 68u, 69u, 70u, 73u, 78u, 86u, 98u})
            Manager().SetCalamityClass(BareOneTime(id));
        mClass->mCalamitySpeedValue = kSpeedValue;
        mTarget = Place(*mOther, 0.0f, 0.0f);
        mCaster = Place(*mOwner, 6.0f, 0.0f);
    }
    void TearDown() override
    {
        Manager().DeleteActiveCalamities();
        Manager().ClearCalamityClasses();
        gWorld.SetCalamityHelper(nullptr);
        UnitZoneKinds::TearDown();
    }
    static ZVCalamityManager& Manager() { return ZVCalamityManager::GetSingleton(); }
    // A running calamity of the id (with the caster or none) holding the
    // target.
    ZVCalamity* Hold(uint32_t id, bool withCaster)
    {
        auto* calamity = new ZVCalamity(Manager().GetCalamityClassAt(id), withCaster ? mCaster : nullptr);
        EXPECT_TRUE(Manager().AddCalamity(calamity));
        ZVContagionHelper* group = gWorld.GetContagionManager()->GetContagionHelper(
            uint32_t(calamity->mIntegerPlaceHolder1));
        EXPECT_NE(group, nullptr);
        const bool joined = group != nullptr && group->AddUnit(mTarget, true);
        EXPECT_TRUE(joined);
        return calamity;
    }
    static void End(ZVCalamity* calamity) { EXPECT_TRUE(Manager().RemoveCalamity(calamity)); }

    ZVComplexUnit* mTarget = nullptr;
    ZVComplexUnit* mCaster = nullptr;
};

} // namespace

// Each id's one thing, read on the target while the calamity holds it and
// after it has ended.
TEST_F(OneTimeFunctor, EachIdActsOnItsUnitAndTheEndUndoesIt)
{
    using Read = std::function<float(const ZVComplexUnit&)>;
    struct Row {
        uint32_t id;
        bool withCaster;
        const char* what;
        Read read;
        float held, after;
    };
    const Row rows[] = {
        {12, true, "mark 12", [](const ZVComplexUnit& u) { return float(u.mCalamityMarks.mMark12); }, 1, 0},
        {14, true, "morale afflictions", [](const ZVComplexUnit& u) { return float(u.mCalamityMarks.mAfflictions); }, 1, 0},
        // The timed statuses end with their own zones, not with the calamity.
        {34, true, "timed status 27", [](const ZVComplexUnit& u) { return float(u.mFlagR); }, 1, 1},
        {68, true, "timed status 19", [](const ZVComplexUnit& u) { return float(u.mFlagM); }, 1, 1},
        {70, true, "timed status 20", [](const ZVComplexUnit& u) { return float(u.mHaltB); }, 1, 1},
        {40, true, "mark 40", [](const ZVComplexUnit& u) { return float(u.mCalamityMarks.mMark40); }, 1, 0},
        {41, true, "mana", [](const ZVComplexUnit& u) { return float(u.mAbilityPoints); }, 0, 0},
        {43, true, "rate factor", [](const ZVComplexUnit& u) { return u.mCountdownTimeFactor; }, 1.0f + kPrimary, 1.0f},
        {53, true, "status 13", [](const ZVComplexUnit& u) { return float(u.mFlags.Test(13)); }, 1, 0},
        {53, true, "status 3 given back", [](const ZVComplexUnit& u) { return float(u.mFlags.Test(3)); }, 0, 1},
        {55, true, "halts", [](const ZVComplexUnit& u) { return float(u.mCalamityMarks.mHaltCount); }, 1, 0},
        {65, false, "hit points", [](const ZVComplexUnit& u) { return float(u.mHitPoints); }, 100 - kValue, 100 - kValue},
        {69, true, "speed factor", [](const ZVComplexUnit& u) { return u.mSpeedFactorD; }, kSpeedValue, 1.0f},
        {69, false, "speed factor without a caster", [](const ZVComplexUnit& u) { return u.mSpeedFactorD; }, 1, 1},
        {73, true, "attack factor", [](const ZVComplexUnit& u) { return u.mAttackFactor; }, kValue * 0.01f, 1.0f},
        {73, true, "its own speed value", [](const ZVComplexUnit& u) { return u.mSpeedFactorD; }, kSpeedValue, 1.0f},
        {78, true, "attack factor", [](const ZVComplexUnit& u) { return u.mAttackFactor; }, kSpeedValue, 1.0f},
        {78, false, "attack factor without a caster", [](const ZVComplexUnit& u) { return u.mAttackFactor; }, 1, 1},
        {86, true, "attack factor", [](const ZVComplexUnit& u) { return u.mAttackFactor; }, kValue * 0.01f, 1.0f},
        {98, true, "speed factor", [](const ZVComplexUnit& u) { return u.mSpeedFactorC; }, 1.0f + kSecondary, 1.0f},
        {98, true, "status 21", [](const ZVComplexUnit& u) { return float(u.mFlags.Test(21)); }, 1, 0},
    };
    for (const Row& row : rows) {
        mTarget->mHitPoints = 100;
        mTarget->mAbilityPoints = 30;
        mTarget->mFlags.Clear(3);
        ZVCalamity* calamity = Hold(row.id, row.withCaster);
        EXPECT_EQ(row.read(*mTarget), row.held) << row.id << " " << row.what << " while held";
        End(calamity);
        EXPECT_EQ(row.read(*mTarget), row.after) << row.id << " " << row.what << " after";
        EXPECT_EQ(gWorld.GetContagionManager()->GetHelperCount(), 0u) << row.id;
    }
    EXPECT_TRUE(mTarget->mCalamityMarks.IsClear());
}

// A halted unit does not move; the first of two slowing calamities sets the
// speed and only the last one's end gives it back.
TEST_F(OneTimeFunctor, HaltsStopTheUnitAndSlowingCountsItsHolders)
{
    mClass->mMaxVelocity = 2.0f;
    mStats->mMaxVelocity = 2.0f;
    ASSERT_GT(mTarget->GetMaxVelocity(), 0.0f);
    ZVCalamity* halt = Hold(55, true);
    EXPECT_EQ(mTarget->GetMaxVelocity(), 0.0f);
    End(halt);

    ZVCalamity* first = Hold(69, true);
    mClass->mCalamitySpeedValue = 0.25f;
    ZVCalamity* second = Hold(69, true);
    EXPECT_EQ(mTarget->mSpeedFactorD, kSpeedValue) << "only the first sets it";
    EXPECT_EQ(mTarget->mCalamityMarks.mSlowCount, 2);
    End(first);
    EXPECT_EQ(mTarget->mSpeedFactorD, kSpeedValue);
    End(second);
    EXPECT_EQ(mTarget->mSpeedFactorD, 1.0f);
}

// Overlapping casts of ids 78, 86 and 98 change the factors once and give
// them back exactly, whichever ends first.
TEST_F(OneTimeFunctor, OverlappingCastsGiveTheFactorsBackExactly)
{
    struct Row {
        uint32_t first, second;
        bool firstEndsFirst;
        float attackHeld, speedHeld;
    };
    const Row rows[] = {
        {78, 78, true, kSpeedValue, 1.0f},
        {78, 78, false, kSpeedValue, 1.0f},
        {86, 86, true, kValue * 0.01f, 1.0f + kSecondary},
        {86, 98, false, kValue * 0.01f, 1.0f + kSecondary},
        {98, 86, true, kValue * 0.01f, 1.0f + kSecondary},
    };
    for (const Row& row : rows) {
        const std::string what = std::to_string(row.first) + " with " + std::to_string(row.second);
        ZVCalamity* a = Hold(row.first, true);
        ZVCalamity* b = Hold(row.second, true);
        EXPECT_EQ(mTarget->mAttackFactor, row.attackHeld) << what;
        EXPECT_EQ(mTarget->mSpeedFactorC, row.speedHeld) << what;
        End(row.firstEndsFirst ? a : b);
        EXPECT_EQ(mTarget->mAttackFactor, row.attackHeld) << what << ": one still holds it";
        EXPECT_EQ(mTarget->mSpeedFactorC, row.speedHeld) << what;
        End(row.firstEndsFirst ? b : a);
        EXPECT_EQ(mTarget->mAttackFactor, 1.0f) << what;
        EXPECT_EQ(mTarget->mSpeedFactorC, 1.0f) << what;
        EXPECT_FALSE(mTarget->mFlags.Test(21)) << what;
        EXPECT_TRUE(mTarget->mCalamityMarks.IsClear()) << what;
    }
}

// The noble charge (69) and the war cry (73) share the pace (the first sets
// it, the last one's end gives it back) but not the blows: the war cry
// strengthens them whether or not a noble charge holds the unit, once for
// two war cries, and its end gives them back, whatever ends first.
TEST_F(OneTimeFunctor, TheNobleChargeAndTheWarCryGiveTheBlowsAndThePaceBackExactly)
{
    struct Row {
        uint32_t first, second;
        bool firstEndsFirst;
        float attackHeld, attackBetween;
    };
    const float cry = kValue * 0.01f;
    const Row rows[] = {
        {69, 73, true, cry, cry},    {69, 73, false, cry, 1.0f}, {73, 69, true, cry, 1.0f},
        {73, 69, false, cry, cry},   {73, 73, true, cry, cry},   {73, 73, false, cry, cry},
    };
    for (const Row& row : rows) {
        const std::string what = std::to_string(row.first) + " with " + std::to_string(row.second) +
                                 (row.firstEndsFirst ? ", the first ending first" : ", the second ending first");
        ZVCalamity* a = Hold(row.first, true);
        ZVCalamity* b = Hold(row.second, true);
        EXPECT_EQ(mTarget->mAttackFactor, row.attackHeld) << what;
        EXPECT_EQ(mTarget->mSpeedFactorD, kSpeedValue) << what;
        End(row.firstEndsFirst ? a : b);
        EXPECT_EQ(mTarget->mAttackFactor, row.attackBetween) << what << ": one still holds it";
        EXPECT_EQ(mTarget->mSpeedFactorD, kSpeedValue) << what << ": one still paces it";
        End(row.firstEndsFirst ? b : a);
        EXPECT_EQ(mTarget->mAttackFactor, 1.0f) << what;
        EXPECT_EQ(mTarget->mSpeedFactorD, 1.0f) << what;
        EXPECT_TRUE(mTarget->mCalamityMarks.IsClear()) << what;
    }
}

// The marks are saved with the unit and counted in its checksum only while
// one is set.
TEST_F(OneTimeFunctor, TheMarksAreSavedAndCountedWhileSet)
{
    const uint32_t clear = mTarget->GetChecksum(2);
    ZVCalamity* frenzy = Hold(86, true);
    EXPECT_NE(mTarget->GetChecksum(2), clear);
    std::vector<uint8_t> bytes;
    {
        ZVArchive a = ZVArchive::Writer(bytes);
        mTarget->VisitCalamityMarks(a);
        ASSERT_EQ(a.Result(), 0);
    }
    End(frenzy);
    EXPECT_EQ(mTarget->GetChecksum(2), clear);
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    mTarget->VisitCalamityMarks(r);
    ASSERT_EQ(r.Result(), 0);
    EXPECT_EQ(mTarget->mCalamityMarks.mFrenzyValue, kValue);
    EXPECT_FLOAT_EQ(mTarget->mCalamityMarks.mFrenzySpeed, kSecondary);
    EXPECT_TRUE(mTarget->mFlags.Test(21));
    // A negative count is refused.
    ZVUnitCalamityMarks bad;
    bad.mHaltCount = -1;
    std::vector<uint8_t> badBytes;
    {
        ZVArchive a = ZVArchive::Writer(badBytes);
        bad.Visit(a);
    }
    ZVArchive b = ZVArchive::Reader(badBytes.data(), badBytes.size());
    ZVUnitCalamityMarks read;
    read.Visit(b);
    EXPECT_NE(b.Result(), 0);
}
