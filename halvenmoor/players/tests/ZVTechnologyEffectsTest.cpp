/*
 * Checks how technology effects act on one player, from the arithmetic of a single record up to
 * whole events and the media they preload. The value rules run on bare records without a fixture,
 * while the other tests share EffectsTest, which builds a small tree and a player on top of it.
 * Typically a test fills rows of mEvents and mEffects, hands them over with Tables(), and then
 * fires, applies or undoes them by id, the id being the index into those vectors. Outcomes are
 * read from the return code, the tree's nodes and the changes the owner recorded. Lambdas on the
 * global gPlayerServices stand in for the rest of the game.
 */
#include <gtest/gtest.h>

#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"

using namespace techtest;
namespace TE = ZVTechnologyEffects;

namespace {

// Sets just the three numbers the value rules look at. A record that has to go through ApplyEffect
// also needs a kind, an attribute code and a target, which the attribute lambda in
// PlayerAndClassAttributes adds.
ZVEffectRecord Rule(float a, float f, float v)
{
    ZVEffectRecord record;
    record.SetFloat(ZVEffectField::kAddition, a);
    record.SetFloat(ZVEffectField::kFraction, f);
    record.SetFloat(ZVEffectField::kValue, v);
    return record;
}

// Technology, class and unit set start at -1, for not given, because 0 can be a real id: the
// texture test passes technology 0 to name epoch 0. Tests then overwrite the fields their kind
// needs.
ZVEffectRecord Effect(int32_t kind, int32_t technology = -1)
{
    ZVEffectRecord record;
    record.SetInt(ZVEffectField::kKind, kind);
    record.SetInt(ZVEffectField::kTechnology, technology);
    record.SetInt(ZVEffectField::kClass, -1);
    record.SetInt(ZVEffectField::kUnitSet, -1);
    return record;
}

TEST(ValueRules, TheFirstNonZeroOfAdditionFractionValueDecides)
{
    // Both results start from the same current value, so undo is not run on the outcome of apply.
    // In the first row 7 becomes 9 when applied and 5 when undone.
    struct Case {
        float a, f, v;
        int32_t base, current, apply, undo;
    };
    const Case cases[] = {
        {2, 0.5f, 10, 30, 7, 9, 5},       // the addition wins
        {0, 0.1f, 0, 30, 30, 33, 27},     // 30 × 0.1 + 0.0001 truncates to 3
        {0, 0, 12.9f, 30, 7, 12, 30},     // a value sets; its undo restores the base
        {0, 0, 0, 30, 7, 0, 0},           // all zero sets 0 both ways
        {-1.7f, 0, 0, 5, 5, 4, 6},        // additions truncate toward zero
    };
    for (const Case& c : cases) {
        const ZVEffectRecord record = Rule(c.a, c.f, c.v);
        EXPECT_EQ(TE::ApplyIntAttribute(c.base, c.current, record), c.apply) << c.a << " " << c.f << " " << c.v;
        EXPECT_EQ(TE::UndoIntAttribute(c.base, c.current, record), c.undo) << c.a << " " << c.f << " " << c.v;
    }
    // The fraction is taken of the base, not of the current value: 12 + 0.25 × 10 = 14.5, where a
    // quarter of the current value would have given 15. Undo subtracts the same 2.5, which brings
    // 14.5 back to 12.
    EXPECT_FLOAT_EQ(TE::ApplyFloatAttribute(10.0f, 12.0f, Rule(0, 0.25f, 0)), 14.5f);
    EXPECT_FLOAT_EQ(TE::UndoFloatAttribute(10.0f, 14.5f, Rule(0, 0.25f, 0)), 12.0f);
    EXPECT_FLOAT_EQ(TE::ApplyFloatAttribute(10.0f, 12.0f, Rule(0, 0, 3.5f)), 3.5f);
    // A set value does not remember what it replaced. Undo gives the base, 10, and not the 12 that
    // was current before 3.5 was applied.
    EXPECT_FLOAT_EQ(TE::UndoFloatAttribute(10.0f, 3.5f, Rule(0, 0, 3.5f)), 10.0f);
}

// Members are destroyed in reverse order, so mPlayer goes before the mTemplate it was built from.
// Keep that order when adding fields.
struct EffectsTest : ::testing::Test {
    Services mServices;
    ZVTechTree mTemplate;
    // The sizes set the limits the range checks rely on: event 1500 and effect 2000 are the first
    // ids past the end.
    std::vector<ZVEvent> mEvents = std::vector<ZVEvent>(1500);
    std::vector<ZVEffectRecord> mEffects = std::vector<ZVEffectRecord>(2000);
    std::unique_ptr<PlayerTree> mPlayer;

    void SetUp() override
    {
        auto epochs = Epochs();
        ZVTechRecord repeat = Tech(1010, kzvTechKindRepeatable);
        // Field 116 holds the id of the event a technology fires, so rows that tests put in
        // mEvents[20] belong to 1010.
        repeat.SetInt(116, 20);
        epochs[0].mNodes = {Tech(1005), repeat, Tech(1020, 0, {1005, 1006})};
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs on
        // a template that failed to load.
        ASSERT_EQ(mTemplate.LoadDatabase(epochs), 0);
        ZVSetTechTreeTemplate(&mTemplate);
        mPlayer = std::make_unique<PlayerTree>(mTemplate);
        mPlayer->mTree.SetEpochRange(0, 13);
        mPlayer->mTree.Initialise(false, true, true, false);
        // Only player 1 resolves. Any other number gives null, which ResearchStateKinds uses by
        // applying an effect for player 5.
        gPlayerServices.mPlayer = [this](uint32_t number) -> ZVTechTreeOwner* {
            return number == 1 ? &mPlayer->mOwner : nullptr;
        };
    }
    void TearDown() override { gTechTables.Clear(); }
    // Called after the rows are filled in. Tests that edit the vectors again later, such as the
    // loop over kinds, call it again before using the new rows.
    void Tables() { gTechTables.SetEffectTables(mEvents, mEffects); }
    // Applies one effect for player 1 with 1005 as the calling technology and no target. Tests
    // that need another caller, another player or a target class call TE::ApplyEffect themselves.
    long Apply(int32_t effect) { return TE::ApplyEffect(effect, 1, 1005, nullptr, nullptr, nullptr, false); }
};

TEST_F(EffectsTest, EventsReturnTheLastEffectsResult)
{
    mEffects[1] = Effect(22);
    mEffects[2] = Effect(13);
    mEffects[3] = Effect(30);
    mEvents[5].mEffects = {1, 2, 3};
    mEvents[6].mEffects = {3, 1};
    mEvents[7].mEffects = {1, 2500}; // an effect id past the table
    Tables();
    // The effects run in list order and the last one decides: event 5 ends with kind 30, which is
    // not handled, while event 6 holds that same effect first and ends with kind 22, which
    // applies.
    EXPECT_EQ(TE::FireEvent(5, 1, 1005, nullptr, nullptr), kzvEffectNotHandled);
    EXPECT_EQ(TE::FireEvent(6, 1, 1005, nullptr, nullptr), kzvEffectApplied);
    EXPECT_EQ(TE::FireEvent(7, 1, 1005, nullptr, nullptr), kzvEffectNothing);
    // An event id outside the table counts as applied, just like an event without effects. An
    // effect id outside its table gives kzvEffectNothing instead, as event 7 and the last check
    // show.
    EXPECT_EQ(TE::FireEvent(1500, 1, 1005, nullptr, nullptr), kzvEffectApplied);
    EXPECT_EQ(TE::FireEvent(-1, 1, 1005, nullptr, nullptr), kzvEffectApplied);
    EXPECT_EQ(TE::FireEvent(8, 1, 1005, nullptr, nullptr), kzvEffectApplied); // no effects
    // The codes are written as plain numbers here, so changing the value behind a result constant
    // makes this loop fail.
    const std::pair<int32_t, long> kinds[] = {{13, 9}, {22, 0}, {30, 3}, {24, 9}};
    for (const auto& [kind, result] : kinds) {
        mEffects[9] = Effect(kind);
        Tables();
        EXPECT_EQ(Apply(9), result) << kind;
    }
    EXPECT_EQ(Apply(2000), kzvEffectNothing);
}

TEST_F(EffectsTest, ResearchStateKinds)
{
    ZVTechTree& tree = mPlayer->mTree;
    mEffects[1] = Effect(8, 1020); // 1020 learns of the calling technology
    mEffects[2] = Effect(9, 1005);
    mEffects[3] = Effect(10, 1020);
    mEffects[4] = Effect(10, 4242); // no such node
    Tables();
    // Called directly because the calling technology matters: kind 8 tells 1020 about the caller.
    // 1006 comes second in 1020's list, and the mask bit expected for it is the one worth 4.
    EXPECT_EQ(TE::ApplyEffect(1, 1, 1006, nullptr, nullptr, nullptr, false), kzvEffectApplied);
    EXPECT_EQ(tree.GetNode(1020)->mPrerequisiteMask & 4, 4);
    EXPECT_EQ(Apply(2), kzvEffectApplied);
    EXPECT_TRUE(tree.GetNode(1005)->mObsolete);
    // A second obsolete changes nothing and still gives 0.
    EXPECT_EQ(Apply(2), kzvEffectApplied);
    EXPECT_EQ(Apply(3), kzvResearchDone);
    EXPECT_TRUE(tree.GetNode(1020)->mResearched);
    // A node that does not exist still gives kzvEffectApplied. Only research that took place gives
    // kzvResearchDone, so the two cases can be told apart.
    EXPECT_EQ(Apply(4), kzvEffectApplied);
    // Without a player nothing applies.
    EXPECT_EQ(TE::ApplyEffect(2, 5, 1005, nullptr, nullptr, nullptr, false), kzvEffectNothing);
}

TEST_F(EffectsTest, AResearchThatResearchesItselfEnds)
{
    // 1010 is repeatable and its event researches 1010 again.
    mEffects[1] = Effect(10, 1010);
    mEvents[20].mEffects = {1};
    Tables();
    // Applying effect 1 researches 1010, which fires event 20, which holds effect 1 again. The
    // test passes only if that nested call stops by itself and the outer call still reports the
    // research as done.
    mPlayer->mTree.GetNode(1010)->mAvailable = 1;
    EXPECT_EQ(Apply(1), kzvResearchDone);
    // Research has no undo: kind 10 gives kzvEffectNothing.
    EXPECT_EQ(TE::UndoEffect(1, 1, 1010, nullptr, nullptr, nullptr), kzvEffectNothing);
}

TEST_F(EffectsTest, SavingHoldsBackEffectsWithoutTheirFlag)
{
    mServices.Saving();
    mServices.mSaving = true;
    mEffects[1] = Effect(9, 1005);
    mEffects[2] = Effect(9, 1005);
    // Effects 1 and 2 are the same apart from this byte, so the differing results below come from
    // the flag alone.
    mEffects[2].mBytes[ZVEffectField::kSaveLoad] = 1;
    mEffects[3] = Effect(19);
    mEffects[3].mBytes[ZVEffectField::kSaveLoad] = 1;
    Tables();
    EXPECT_EQ(Apply(1), kzvEffectNothing);
    EXPECT_FALSE(mPlayer->mTree.GetNode(1005)->mObsolete);
    EXPECT_EQ(TE::UndoEffect(1, 1, 1005, nullptr, nullptr, nullptr), kzvEffectNothing);
    EXPECT_EQ(Apply(2), kzvEffectApplied);
    EXPECT_TRUE(mPlayer->mTree.GetNode(1005)->mObsolete);
    // Kind 19 reports success even when it is held back, so the return code cannot show whether it
    // ran. The size of mUpgrades does: it stays empty while saving and while gKind19Allowed is
    // false, and reaches 1 once neither stands in the way.
    EXPECT_EQ(Apply(3), kzvEffectApplied);
    EXPECT_TRUE(mPlayer->mOwner.mUpgrades.empty());
    mServices.mSaving = false;
    TE::gKind19Allowed = false;
    EXPECT_EQ(Apply(3), kzvEffectApplied);
    EXPECT_TRUE(mPlayer->mOwner.mUpgrades.empty());
    // gKind19Allowed is a global, so it has to be true again before the test ends, or later tests
    // would inherit the block.
    TE::gKind19Allowed = true;
    EXPECT_EQ(Apply(3), kzvEffectApplied);
    EXPECT_EQ(mPlayer->mOwner.mUpgrades.size(), 1u);
}

TEST_F(EffectsTest, ButtonsNeedAnExistingButton)
{
    mEffects[1] = Effect(1, 1005);
    mEffects[1].SetInt(ZVEffectField::kButton, 44);
    Tables();
    // Button 44 is not known yet, so the effect is refused and the node keeps index 0. The same
    // effect succeeds once mButtonExists accepts 44.
    EXPECT_EQ(Apply(1), kzvEffectNothing);
    EXPECT_EQ(mPlayer->mTree.GetNode(1005)->mButtonIndex, 0);
    gPlayerServices.mButtonExists = [](int32_t button) { return button == 44; };
    EXPECT_EQ(Apply(1), kzvEffectApplied);
    EXPECT_EQ(mPlayer->mTree.GetNode(1005)->mButtonIndex, 44);
    EXPECT_TRUE(mPlayer->mOwner.mClassButtons.empty()) << "the node's class is in no class table";
    // The node's class shows the button in the owner's values too.
    const int32_t unitClass = mPlayer->mTree.GetNode(1005)->Data().mUnitClass;
    // With the class now leading to node 1005, the same effect also records the pair of class and
    // button with the owner. Before this it changed the node alone.
    gPlayerServices.mClassNode = [unitClass](int32_t c) { return c == unitClass ? 1005 : kzvNoTechnology; };
    EXPECT_EQ(Apply(1), kzvEffectApplied);
    EXPECT_EQ(mPlayer->mOwner.mClassButtons, (std::vector<std::pair<int32_t, int32_t>>{{unitClass, 44}}));
    gPlayerServices.mClassNode = nullptr;
}

TEST_F(EffectsTest, PlayerAndClassAttributes)
{
    Owner& owner = mPlayer->mOwner;
    auto attribute = [](int32_t code, float a, float f, float v) {
        ZVEffectRecord record = Rule(a, f, v);
        record.SetInt(ZVEffectField::kKind, 2);
        record.SetInt(ZVEffectField::kAttribute, code);
        record.SetInt(ZVEffectField::kClass, -1);
        record.SetInt(ZVEffectField::kUnitSet, -1);
        return record;
    };
    mEffects[1] = attribute(23, 5.9f, 0, 0);
    mEffects[2] = attribute(24, 0, 0, 20);
    mEffects[3] = attribute(57, 0, 0.75f, 0);
    mEffects[4] = attribute(13, 1, 0, 0);
    mEffects[5] = attribute(25, 1, 0, 0);
    mEffects[6] = attribute(1, 2, 0, 0);
    mEffects[6].SetInt(ZVEffectField::kUnitSet, 3);
    mEffects[7] = attribute(44, 0, 0.5f, 0);
    mEffects[7].SetInt(ZVEffectField::kTechnology, 1005);
    Tables();
    // Passed as the target class. Codes 23, 13 and 25 leave it alone, which the checks for an
    // empty mClassChanges confirm.
    const int32_t target = 40;
    EXPECT_EQ(TE::ApplyEffect(1, 1, 0, nullptr, nullptr, &target, false), kzvEffectApplied);
    // The addition of 5.9 is cut to 5, the same truncation as in the integer rules.
    EXPECT_EQ(owner.mValues.mPopulationBonusB, 5);
    EXPECT_EQ(Apply(2), kzvEffectApplied);
    // Code 24 writes two values at once, so both are checked.
    EXPECT_EQ(owner.mValues.mEffectValue, 20);
    EXPECT_EQ(owner.mValues.mHousedPopulation, 20);
    EXPECT_EQ(Apply(3), kzvEffectApplied);
    // Here the fraction itself becomes the factor; it is not added as a share of a base.
    EXPECT_FLOAT_EQ(owner.mValues.mResearchTimeFactor, 0.75f);
    EXPECT_TRUE(owner.mClassChanges.empty());
    EXPECT_EQ(TE::ApplyEffect(4, 1, 0, nullptr, nullptr, &target, false), kzvEffectNothing);
    EXPECT_EQ(TE::ApplyEffect(5, 1, 0, nullptr, nullptr, &target, false), kzvEffectApplied);
    EXPECT_TRUE(owner.mClassChanges.empty());
    // A unit set's classes, in the set's order.
    gPlayerServices.mUnitSetMembers = [](int32_t set) { return set == 3 ? std::vector<int32_t>{7, 9} : std::vector<int32_t>{}; };
    EXPECT_EQ(Apply(6), kzvEffectApplied);
    // Without a target the unit set is expanded into its classes. The flag in each pair is false
    // for apply and true for undo.
    EXPECT_EQ(owner.mClassChanges, (std::vector<std::pair<int32_t, bool>>{{7, false}, {9, false}}));
    EXPECT_EQ(TE::UndoEffect(6, 1, 0, nullptr, nullptr, &target), kzvEffectApplied);
    // Undo was given the target, so the last change recorded is for class 40 and not for a member
    // of set 3.
    EXPECT_EQ(owner.mClassChanges.back(), (std::pair<int32_t, bool>{40, true}));
    // Player attributes are not undone.
    EXPECT_EQ(TE::UndoEffect(1, 1, 0, nullptr, nullptr, &target), kzvEffectNothing);
    // The cost factor code also sets the node's multiplier.
    EXPECT_EQ(TE::ApplyEffect(7, 1, 0, nullptr, nullptr, &target, false), kzvEffectApplied);
    EXPECT_FLOAT_EQ(mPlayer->mTree.GetNode(1005)->mCostMultiplier, 0.5f);
}

TEST_F(EffectsTest, PreLoadTableListsEachClassOnceAndFindsTheLastSource)
{
    gPlayerServices.mClassNode = [](int32_t unitClass) { return unitClass < 100 ? 1000 + unitClass : kzvNoTechnology; };
    gPlayerServices.mUnitSetMembers = [](int32_t set) { return set == 2 ? std::vector<int32_t>{5, 3} : std::vector<int32_t>{}; };
    ZVEffectRecord graphic = Effect(6);
    graphic.SetInt(ZVEffectField::kUnitSet, 2);
    // Class 5 is named twice, here and as a member of set 2, yet each technology may appear only
    // once in its list. Classes 5 and 3 make the two entries expected below.
    graphic.SetInt(ZVEffectField::kClass, 5);
    // The table is global, so it is emptied first to make the size check exact, and again at the
    // end so that nothing carries over.
    gEffectPreLoadTable.clear();
    AddEffectToPreLoadTable(graphic, 1005);
    AddEffectToPreLoadTable(graphic, 1010);
    AddEffectToPreLoadTable(graphic, 1020);
    AddEffectToPreLoadTable(Effect(13), 1005); // kinds outside the seven add nothing
    EXPECT_EQ(gEffectPreLoadTable.size(), 2u);
    EXPECT_EQ(gEffectPreLoadTable[5].mLists[0], (std::vector<int32_t>{1005, 1010, 1020}));
    EXPECT_EQ(gEffectPreLoadTable[3].mLists[0], (std::vector<int32_t>{1005, 1010, 1020}));
    ZVTechTree& tree = mPlayer->mTree;
    EXPECT_TRUE(IsLastEffectSource(tree, 1020, 5, 6));
    EXPECT_TRUE(IsLastEffectSource(tree, 1999, 5, 6)); // not listed
    EXPECT_FALSE(IsLastEffectSource(tree, 1005, 5, 6));
    // Technologies flagged this way no longer count as later sources. With 1010 and 1020 out, 1005
    // becomes the last one for class 5.
    tree.GetNode(1010)->mScenEditorObsoleted = 1;
    tree.GetNode(1020)->mScenEditorObsoleted = 1;
    EXPECT_TRUE(IsLastEffectSource(tree, 1005, 5, 6));
    gEffectPreLoadTable.clear();
}

} // namespace

namespace {

TEST_F(EffectsTest, GraphicEffectTexturesAreCountedAcrossPreloads)
{
    // 1010's event shows graphic effect 4 (kind 12).
    mEffects[1] = Effect(12);
    mEffects[1].SetInt(ZVEffectField::kGraphicEffect, 4);
    mEvents[20].mEffects = {1};
    Tables();
    int loads = 0, releases = 0;
    gPlayerServices.mGraphicEffectName = [](int32_t effect) { return "glow" + std::to_string(effect); };
    gPlayerServices.mLoadTexture = [&loads](const std::string&) {
        ++loads;
        // Gives each load its own non-null handle. The handles point at nothing real and must not
        // be read through.
        return reinterpret_cast<void*>(uintptr_t(0x1000 + loads));
    };
    gPlayerServices.mReleaseTexture = [&releases](void*) { ++releases; };
    ZVTechTree& tree = mPlayer->mTree;
    ZVTechTreeNode* node = tree.GetNode(1010);
    EXPECT_TRUE(node->NeedsMediaFor(0));
    EXPECT_FALSE(tree.GetNode(1005)->NeedsMediaFor(0));
    ZVTechTreeEpoch& epoch = tree.GetEpoch(0);
    epoch.PreloadMediaFor(&mPlayer->mOwner, 0);
    ASSERT_EQ(epoch.mPreloadedNodeLists.size(), 1u);
    EXPECT_EQ(epoch.mPreloadedNodeLists.back(), (std::vector<int32_t>{1010}));
    node->PreloadMedia(&mPlayer->mOwner);
    ASSERT_EQ(gTechTextureMap.size(), 2u);
    // One effect needs two textures, with the suffixes a and b. The epoch's preload and the node's
    // own preload each take a reference to both, hence a count of 2.
    EXPECT_EQ(gTechTextureMap.at("glow4a").mCount, 2u);
    EXPECT_EQ(gTechTextureMap.at("glow4b").mCount, 2u);
    node->ReleaseMedia(&mPlayer->mOwner);
    EXPECT_EQ(gTechTextureMap.at("glow4a").mCount, 1u);
    epoch.ReleaseMedia(&mPlayer->mOwner);
    EXPECT_TRUE(epoch.mPreloadedNodeLists.empty());
    EXPECT_TRUE(gTechTextureMap.empty());
    // Each preload calls the loader even for a name already in the map: 2 textures × 2 preloads =
    // 4. Releases must match, as each load hands out a reference.
    EXPECT_EQ(loads, 4);
    EXPECT_EQ(releases, 4); // one reference given back per load
    // An event that names its own epoch again (kind 10): the preload ends.
    mEffects[2] = Effect(10, 0);
    mEvents[20].mEffects = {1, 2};
    Tables();
    epoch.PreloadMediaFor(&mPlayer->mOwner, 0);
    // A single list shows that the nested request for epoch 0 did not add a second one.
    EXPECT_EQ(epoch.mPreloadedNodeLists.size(), 1u);
    epoch.ReleaseMedia(&mPlayer->mOwner);
    EXPECT_TRUE(gTechTextureMap.empty());
}

} // namespace

namespace {

TEST_F(EffectsTest, PreloadingCallsTheHookOfAnAreaEffectsTemplate)
{
    // 1010's event replaces a class's area effect (kind 2, attribute 40)
    // and changes its attack (attribute 1).
    mEffects[1] = Effect(2);
    mEffects[1].SetInt(ZVEffectField::kAttribute, 40);
    mEffects[1].SetInt(ZVEffectField::kAreaEffect, 17);
    mEffects[2] = Effect(2);
    mEffects[2].SetInt(ZVEffectField::kAttribute, 1);
    mEffects[2].SetInt(ZVEffectField::kAreaEffect, 18);
    mEvents[20].mEffects = {1, 2};
    Tables();
    std::vector<int32_t> hooked;
    gPlayerServices.mCallTemplateHook = [&hooked](int32_t areaEffect) { hooked.push_back(areaEffect); };
    mPlayer->mTree.GetNode(1010)->PreloadMedia(&mPlayer->mOwner);
    // Area effect 18 sits on attribute 1, where the field is not used, so only 17 reaches the
    // hook.
    EXPECT_EQ(hooked, (std::vector<int32_t>{17}));
    mPlayer->mTree.GetNode(1010)->ReleaseMedia(&mPlayer->mOwner);
}

} // namespace
