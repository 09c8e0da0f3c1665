// A seeded fight of two small armies, stepped tick by tick through the real
// target search, animation, attack timing and damage: the same seed gives the
// same checksums at every tick and the same survivors. With
// ZV_SKIRMISH_LOG set the per-tick checksums are written there, so that two
// processes can be compared (skirmish_twice.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "halvenmoor/orders/tests/TestGoals.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

// Stands in for an attack order: it reports the attack goal kind and hands back a plain pointer to
// its target. It holds no reference, so the target has to outlive the goal. Fight keeps dead units
// in mUnits until the next battle, which leaves a dead target's hit points readable.
class FightGoal : public TestGoal {
public:
    explicit FightGoal(ZVComplexUnit* target) : TestGoal(kzvGoalAttackUnit), mTarget(target) {}
    ZVUnitGoal* Clone() const override { return new FightGoal(*this); }
    ZVComplexUnit* GetWorkTarget() const override { return mTarget; }
    ZVComplexUnit* mTarget;
};

// Kept at namespace scope because the captureless service lambda reads it at each call.
RTSUnitDescriptor* gFightDescriptor = nullptr;

class Skirmish : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        mListInGrid = true;
        ZVGetSimulationClock() = ZVSimulationClock();
        gFightDescriptor = new RTSUnitDescriptor();
        gFightDescriptor->mAnimationTiming[0] = RTSUnitDescriptor::AnimationTiming{0, 9, 100, 200, 300, 1, 1, 0, 1};
        RTSUnitDescriptor::EffectAttachment fire;
        fire.mAnimationFilter = 0;
        fire.mFrame = 5;
        gFightDescriptor->mEffectAttachments.push_back(fire);
        ZVWeaponServices& w = ZVGetWeaponServices();
        w.mGetDescriptor = [](const ZVComplexUnit&) -> const RTSUnitDescriptor* { return gFightDescriptor; };
        // The shot goes to whatever the current goal names, or to nobody when the unit has no
        // goal.
        w.mGetShotTarget = [](const ZVComplexUnit& u) -> ZVComplexUnit* {
            const ZVUnitGoal* g = u.GetCurrentGoal();
            return g != nullptr ? g->GetWorkTarget() : nullptr;
        };
        ZVGetCombatServices().mMakeAttackGoal = [](ZVComplexUnit&, ZVComplexUnit& t) -> ZVUnitGoal* {
            return new FightGoal(&t);
        };
        // Spear (ammunition 1) beats cavalry (type 3), cavalry beats archers
        // (type 2), arrows (2) beat infantry (type 1).
        std::vector<ZVTableRecord> family(81, ZVTableRecord(ZVFindTableInfo(9)->mLayout));
        // Rows go by the target's unit type and columns by ammunition: percent[3][1] = 200 is
        // spears against cavalry, stored in record 3 at offset 108 + 4 * 1 = 112. Cells outside
        // this 4 x 4 corner get 100.
        const int32_t percent[4][4] = {{100, 100, 100, 100}, {100, 100, 150, 50}, {100, 100, 100, 200}, {100, 200, 50, 100}};
        for (size_t r = 0; r < family.size(); ++r)
            for (uint32_t c = 0; c < 76; ++c) family[r].SetInt(108 + 4 * c, r < 4 && c < 4 ? percent[r][c] : 100);
        ZVGetTable(9)->Assign(family);
        struct Kind {
            int32_t id, hp;
            float attack, sight, armour;
            int32_t type, ammunition, reload, scan;
        } kinds[] = {{20, 60, 6.0f, 5.0f, 1.0f, 1, 1, 1000, 500},  // spearman
                     {21, 40, 4.0f, 7.0f, 0.0f, 2, 2, 1200, 400},  // archer
                     {22, 90, 8.0f, 6.0f, 2.0f, 3, 3, 900, 300}};  // horseman
        for (const Kind& k : kinds) {
            ZVUnitClass* c = MakeClass(k.id, 5, k.hp, k.attack);
            c->mUnitType = k.type;
            c->mAmmunitionType = k.ammunition;
            c->mTargetScanIntervalMs = k.scan;
            ZVUnitClassUpgrade& s = Stats(c);
            s.mLineOfSight = k.sight;
            s.mArmour[0] = k.armour;
            s.mReloadTime = k.reload;
            mKinds.push_back(c);
        }
    }
    void TearDown() override
    {
        // The base teardown runs first, so a descriptor lookup made during it still finds a live
        // object.
        CombatFixture::TearDown();
        gFightDescriptor->Dereference();
        gFightDescriptor = nullptr;
        ZVGetSimulationClock() = ZVSimulationClock();
    }

    // Checksums of every tick and the survivors of each side.
    std::vector<uint32_t> Fight(uint32_t seed, int ticks, std::array<int, 2>& survivors)
    {
        // Combat draws restart from the seed for each battle. Placement has its own generator
        // below, so setting up the armies does not advance this one.
        mRandom = URandom(seed);
        for (ZVComplexUnit* u : mUnits) {
            u->RemoveFromWorld(0);
            u->ReleaseReference();
        }
        mUnits.clear();
        URandom placement(seed);
        const int counts[3] = {10, 10, 4};
        for (uint32_t side = 0; side < 2; ++side)
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < counts[k]; ++i) {
                    // Three draws per unit, for x, y and frame, each in its own statement: this
                    // fixes their order, and reordering them would change the battle a seed gives.
                    // Before the random offset, side 1's horsemen (k = 2) stand at y = 2.2 + 6.0 =
                    // 8.2.
                    const float x = float(i) * 0.9f + float(placement.Generate()) * 0.3f;
                    const float y = float(k) * 1.1f + (side == 0 ? 0.0f : 6.0f) + float(placement.Generate()) * 0.3f;
                    ZVComplexUnit* u = Make(mKinds[size_t(k)], x, y, side);
                    u->mAnimation = u->mAnimationRecordKind = 0;
                    u->mGraphicsFrame = uint32_t(placement.Generate() * 10.0);
                    u->mCombat.mAlertCounter = 0;
                    u->mBehavior = &mEngage;
                }
        std::vector<uint32_t> sums;
        for (int tick = 0; tick < ticks; ++tick) {
            // Set from the tick number rather than advanced, so every battle starts again at 0 and
            // tick 599 runs at 59900 ms, in step with the 100 passed to Update.
            ZVGetSimulationClock().mNowMs = uint32_t(tick) * 100;
            // Units act in creation order, side 0 first, and later ones see what earlier ones did
            // in the same tick.
            for (ZVComplexUnit* u : mUnits) {
                if (u->mHitPoints <= 0) continue;
                const ZVUnitGoal* g = u->GetCurrentGoal();
                // A goal without a living target is dropped before the search, so the unit can
                // pick a new enemy in this same tick. The goal is fetched again below because g
                // may no longer be valid.
                if (g != nullptr && (g->GetWorkTarget() == nullptr || g->GetWorkTarget()->mHitPoints <= 0))
                    u->ClearGoalQueue(0);
                if (u->GetCurrentGoal() == nullptr && u->GetClass()->AcquireTarget(*u, nullptr)) u->SetState(2001);
                u->GetClass()->Update(*u, 100);
            }
            // Starting from the generator's state exposes a differing number of draws even while
            // the units still agree. The factor 31 makes unit order count, and unsigned overflow
            // simply wraps.
            uint32_t sum = uint32_t(mRandom.GetKCurrent());
            for (const ZVComplexUnit* u : mUnits) sum = sum * 31u + u->GetChecksum(0xffffffffu) + uint32_t(u->mHitPoints);
            sums.push_back(sum);
        }
        survivors = {0, 0};
        // The owner sits in the top byte of the ID: 0x01000005 >> 24 is 1, which counts for side
        // 0, and other values count for side 1.
        for (const ZVComplexUnit* u : mUnits)
            if (u->mHitPoints > 0) ++survivors[u->GetID() >> 24 == 1 ? 0 : 1];
        return sums;
    }

    std::vector<ZVUnitClass*> mKinds;
    ZVUnitBehaviorEntry mEngage{5, {0, 1, 0, 0, 0, 1, 0, 0}};
};

} // namespace

TEST_F(Skirmish, TheSameSeedFightsTheSameBattle)
{
    std::array<int, 2> first{}, second{}, other{};
    const std::vector<uint32_t> a = Fight(4242, 600, first);
    // Running again in the same fixture also shows that nothing left by the first battle affects
    // the second.
    const std::vector<uint32_t> b = Fight(4242, 600, second);
    ASSERT_EQ(a.size(), 600u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first, second);
    // Each side fields 10 + 10 + 4 = 24 units, so 48 survivors would mean that nobody died.
    EXPECT_LT(first[0] + first[1], 48); // there was a fight
    const std::vector<uint32_t> c = Fight(777, 600, other);
    EXPECT_NE(a, c); // the seed matters
    if (const char* path = std::getenv("ZV_SKIRMISH_LOG")) {
        std::FILE* out = std::fopen(path, "w");
        ASSERT_NE(out, nullptr);
        for (size_t i = 0; i < a.size(); ++i) std::fprintf(out, "tick %zu checksum %08x\n", i, a[i]);
        std::fprintf(out, "survivors %d %d\n", first[0], first[1]);
        std::fclose(out);
    }
}
