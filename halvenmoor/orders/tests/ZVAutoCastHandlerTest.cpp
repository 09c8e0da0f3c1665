// The auto-cast handlers: which abilities have one, the score of a
// candidate (nearness and class value), the choice the calamity confirms,
// the mana needed and the cast order handed to the owner.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVAutoCastHandler.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"

namespace {

constexpr uint32_t kType = 77;
// Targets the fake mCanCastAt turns down. The hooks below are lambdas without captures, so what
// they read and record has to live at file level.
std::vector<const ZVComplexUnit*> gRefused;
// Everything mCanCastAt was asked about, in order, with a null entry for a question without a
// target.
std::vector<const ZVComplexUnit*> gAsked;
std::vector<std::pair<uint32_t, uint32_t>> gOrders; // caster id, target id
// The answer to a question without a target: true refuses it, false allows it.
bool gRefuseNone = false;

// Puts lambdas in place of the global auto-cast services, so that a test decides what the calamity
// allows and sees which casts were ordered. The two classes it makes have ids 981 and 982, which
// the fake mClassValue knows by number.
class AutoCast : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        // The recordings outlive a test, so whatever the one before left is dropped first.
        gRefused.clear();
        gAsked.clear();
        gOrders.clear();
        gRefuseNone = false;
        ZVCalamityClass calamity;
        calamity.mType = kType;
        // The price that the mana test meets from both sides, with 9 and with 10 points.
        calamity.mCost = 10;
        calamity.mTargetKind = 3;
        ZVCalamityManager::GetSingleton().SetCalamityClass(calamity);
        ZVAutoCastServices& s = ZVGetAutoCastServices();
        // Starts from the default table, so a hook not set below keeps its default and nothing
        // from another test remains.
        s = ZVAutoCastServices();
        s.mAbilityCalamityType = [](const ZVComplexUnit&, int32_t, uint32_t& type) {
            type = kType;
            return true;
        };
        s.mCanCastAt = [](const ZVCalamityClass&, const ZVComplexUnit&, int32_t, int32_t, const ZVComplexUnit* t) {
            gAsked.push_back(t);
            // The result is a code and no yes or no: 0 allows the cast, anything else refuses it.
            if (t == nullptr) return gRefuseNone ? 1 : 0;
            return std::find(gRefused.begin(), gRefused.end(), t) != gRefused.end() ? 1 : 0;
        };
        // Targets are units of another owner, which makes them enemies in these tests.
        s.mMatchesRelation = [](const ZVCalamityClass&, const ZVComplexUnit& caster, const ZVComplexUnit& u,
                                int32_t) { return u.GetOwner() != caster.GetOwner(); };
        s.mInTargetSet = [](const ZVCalamityClass&, const ZVUnitClass&) { return true; };
        s.mIsVisible = [](const ZVComplexUnit&, const ZVComplexUnit&) { return true; };
        // Casters are worth 100 and targets 70; a class made with another id is worth 0, which the
        // scoring test uses for its caster without a value.
        s.mClassValue = [](const ZVUnitClass& c) { return c.mId == 981 ? 100 : (c.mId == 982 ? 70 : 0); };
        // Stands in for the owner's order queue. A goal that is no calamity cast, or has no
        // target, is recorded with target id 0, so it cannot pass for a cast at a real unit.
        s.mOrderCast = [](ZVComplexUnit& caster, ZVUnitGoal* goal) {
            auto* cast = dynamic_cast<ZVUGCastCalamity*>(goal);
            gOrders.emplace_back(caster.GetID(), cast != nullptr && cast->GetTarget() != nullptr
                                                     ? cast->GetTarget()->GetID()
                                                     : 0u);
            // The hook owns the goal it is handed; the ids are read before it goes.
            delete goal;
        };
        mCasterClass = MakeClass(981, 5);
        gCombatUpgrades[981]->mLineOfSight = 4.0f;
        mTargetClass = MakeClass(982, 5);
    }
    void TearDown() override
    {
        // The table is global, so the fakes are taken out here and cannot answer for a later test.
        ZVGetAutoCastServices() = ZVAutoCastServices();
        ZVCalamityManager::GetSingleton().ClearCalamityClasses();
        EconomyFixture::TearDown();
    }
    // An id without a handler yields null here too, since the cast of a null pointer is null.
    std::unique_ptr<ZVACHUnitTargetedHandlerBase> Handler(int32_t id, ZVComplexUnit& caster)
    {
        std::unique_ptr<ZVAutoCastHandlerBase> h = ZVMakeAutoCastHandler(id, caster);
        return std::unique_ptr<ZVACHUnitTargetedHandlerBase>(dynamic_cast<ZVACHUnitTargetedHandlerBase*>(h.release()));
    }
    ZVUnitClass* mCasterClass = nullptr;
    ZVUnitClass* mTargetClass = nullptr;
};

} // namespace

TEST_F(AutoCast, SixAbilitiesHaveAHandlerOfTheirKind)
{
    ZVComplexUnit* caster = Make(mCasterClass, 10, 10, 1);
    const std::pair<int32_t, int32_t> table[] = {{1815, 2}, {1817, 3}, {1818, 3}, {1820, 4}, {1982, 1}, {1984, 5}};
    for (const auto& [id, kind] : table) {
        auto h = Handler(id, *caster);
        ASSERT_NE(h, nullptr) << id;
        EXPECT_EQ(h->GetHandlerKind(), kind);
        EXPECT_TRUE(h->IsActive());
        EXPECT_NE(h->GetCalamityClass(), nullptr);
    }
    // 1816, 1819 and 1983 lie between ids of the table, so a lookup by range instead of by exact
    // id would fail here.
    for (int32_t id : {0, 1816, 1819, 1983, 100000}) EXPECT_EQ(ZVMakeAutoCastHandler(id, *caster), nullptr) << id;
}

TEST_F(AutoCast, ScoresFollowNearnessAndClassValue)
{
    ZVComplexUnit* caster = Make(mCasterClass, 10, 10, 1);
    auto surgeon = Handler(1982, *caster);
    auto sas = Handler(1815, *caster);
    // Sight 4: at D = 16 the proximity is 0 for the surgeon and 63 for the
    // others; the class term is 25 (1 - 70 / 350) = 20.
    struct Case {
        float dx;
        float surgeon, others;
    };
    // D is the squared distance. At 4 tiles the surgeon gets 75 (1 - 16 / 16) = 0 and the others
    // 75 (1 - 16 / 100) = 63, plus 20 each. At 3.9 the target is inside the sight and nearness
    // counts in full, 75 + 20 = 95. At 10 tiles the surgeon falls to -373.75, so a score may be
    // negative.
    const Case cases[] = {{4.0f, 20.0f, 63.0f + 20.0f}, {3.9f, 95.0f, 95.0f}, {0.0f, 95.0f, 95.0f},
                          {10.0f, 75.0f * (1.0f - 100.0f / 16.0f) + 20.0f, 75.0f * (1.0f - 100.0f / 100.0f) + 20.0f}};
    for (const Case& k : cases) {
        ZVComplexUnit* target = Make(mTargetClass, 10 + k.dx, 10, 2);
        EXPECT_NEAR(surgeon->ScoreCandidate(*caster, *target), k.surgeon, 1e-3f) << k.dx;
        EXPECT_NEAR(sas->ScoreCandidate(*caster, *target), k.others, 1e-3f) << k.dx;
    }
    // A caster class without a value gives no class term.
    ZVUnitClass* valueless = MakeClass(983, 5);
    gCombatUpgrades[983]->mLineOfSight = 4.0f;
    ZVComplexUnit* plain = Make(valueless, 12, 12, 1);
    ZVComplexUnit* near = Make(mTargetClass, 12.5f, 12, 2);
    // Half a tile away is inside the sight, hence the full 75. The target's class is worth 70 as
    // before, yet nothing is added for it.
    EXPECT_NEAR(Handler(1815, *plain)->ScoreCandidate(*plain, *near), 75.0f, 1e-4f);
}

TEST_F(AutoCast, TheCalamityConfirmsTheChoice)
{
    ZVComplexUnit* caster = Make(mCasterClass, 10, 10, 1);
    auto h = Handler(1815, *caster);
    ZVComplexUnit* a = Make(mTargetClass, 11, 10, 2);
    ZVComplexUnit* b = Make(mTargetClass, 9, 10, 2); // as near as a
    // With D = 25 this one gets 75 (1 - 25 / 100) + 20 = 76.25, against 95 for a and b, which
    // stand inside the sight.
    ZVComplexUnit* far = Make(mTargetClass, 15, 10, 2); // scores less
    // Equal scores: the later of the list wins the first pass.
    EXPECT_EQ(h->ChooseTarget(*caster, {a, b, far}, 10, 10), b);
    EXPECT_EQ(h->ChooseTarget(*caster, {b, a, far}, 10, 10), a);
    // The best refused: the next best the calamity allows.
    gRefused = {a, b};
    // Both units with 95 are refused, so the choice falls to the one with 76.25.
    EXPECT_EQ(h->ChooseTarget(*caster, {a, b, far}, 10, 10), far);
    gRefused = {a, b, far};
    EXPECT_EQ(h->ChooseTarget(*caster, {a, b, far}, 10, 10), nullptr);

    // Nobody scores above 0: the calamity is asked without a target; allowed
    // means nothing is cast, refused means every candidate is tried.
    ZVComplexUnit* distant = Make(mTargetClass, 22, 10, 2); // scores below 0
    gRefused.clear();
    // The choices above have asked about their targets already; the count of 1 below needs an
    // empty list.
    gAsked.clear();
    // At 12 tiles the score is 75 (1 - 144 / 100) + 20 = -13, so the first pass finds nobody.
    EXPECT_EQ(h->ChooseTarget(*caster, {distant}, 10, 10), nullptr);
    ASSERT_EQ(gAsked.size(), 1u);
    EXPECT_EQ(gAsked.front(), nullptr);
    gRefuseNone = true;
    // A score of -13 is no bar once the question without a target is refused: the candidate itself
    // is allowed and gets chosen.
    EXPECT_EQ(h->ChooseTarget(*caster, {distant}, 10, 10), distant);
}

TEST_F(AutoCast, ACastNeedsTheAbilitysManaAndGoesToTheOwner)
{
    ZVComplexUnit* caster = Make(mCasterClass, 10, 10, 1);
    ZVComplexUnit* enemy = Make(mTargetClass, 12, 10, 2);
    Make(mTargetClass, 11, 11, 1); // a friend is no candidate
    // ZVUUTryAutoCasts works through the handlers on the caster's own list, so one is put there by
    // hand.
    caster->mAutoCastHandlers.push_back(ZVMakeAutoCastHandler(1815, *caster));
    caster->mAbilityPoints = 9;
    EXPECT_FALSE(ZVUUTryAutoCasts(*caster, caster->GetTileX(), caster->GetTileY()));
    EXPECT_TRUE(gOrders.empty());
    // Exactly the cost is enough.
    caster->mAbilityPoints = 10;
    EXPECT_TRUE(ZVUUTryAutoCasts(*caster, caster->GetTileX(), caster->GetTileY()));
    ASSERT_EQ(gOrders.size(), 1u);
    EXPECT_EQ(gOrders.front(), std::make_pair(caster->GetID(), enemy->GetID()));
    // A caster without hit points orders nothing, although its mana still covers the cost.
    caster->mHitPoints = 0;
    EXPECT_FALSE(ZVUUTryAutoCasts(*caster, caster->GetTileX(), caster->GetTileY()));
    // Without the ability's calamity the handler never casts.
    caster->mHitPoints = 10;
    ZVGetAutoCastServices().mAbilityCalamityType = nullptr;
    // The old handler was made while the hook still answered, so it gives way to one made without
    // it.
    caster->mAutoCastHandlers.clear();
    caster->mAutoCastHandlers.push_back(ZVMakeAutoCastHandler(1815, *caster));
    EXPECT_FALSE(ZVUUTryAutoCasts(*caster, caster->GetTileX(), caster->GetTileY()));
    // The handlers were made for this caster and go before TearDown takes the services and the
    // fixture apart.
    caster->mAutoCastHandlers.clear();
}
