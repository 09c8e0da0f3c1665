// The Object family's kinds on the units of a fixed scenario object: a
// trigger of the always-true condition fires the effect on the first
// evaluation, and each row checks the units afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "halvenmoor/scenario/ZVSMAnimationManager.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/scenario/tests/ZVScenarioUnitsFixture.h"

namespace {

class ObjectEffectsTest : public ScenarioUnitsFixture {
protected:
    void SetUp() override
    {
        ScenarioUnitsFixture::SetUp();
        mSoldier = Class(20, 5);
        mSoldier->mClassFlags.Set(8);
        for (int i = 0; i < 3; ++i) mUnits.push_back(Unit(1, mSoldier, float(i), 0.0f));
        mOwners[1]->AddPendingUnits(false, true);
    }
    // A resolved object of the three units (and an id that names none).
    uint32_t Object()
    {
        scenario->mObjects.push_back(std::make_unique<ZVSMObject>());
        ZVSMObject& o = *scenario->mObjects.back();
        std::vector<uint32_t> ids;
        for (ZVComplexUnit* u : mUnits) ids.push_back(u->GetID());
        ids.push_back(0x7FFFFFu);
        o.SetUnits(ids);
        return uint32_t(scenario->mObjects.size() - 1);
    }
    void Fire(const std::function<void(ZVSMEffect&)>& setUp)
    {
        ZVSMEffect* e = scenario->NewEffect(uint32_t(scenario->mEffects.size()));
        e->mFamily = ZVSMEffect::kObject;
        e->mTargetObject = Object();
        setUp(*e);
        ZVSMTrigger* t = scenario->NewTrigger(0);
        t->SetCondition(0, 0, 0);
        t->SetEffect(0, 0, uint32_t(scenario->mEffects.size() - 1));
        // The first step evaluates a new game's triggers; later ones every
        // fifth step.
        if (scenario->mScenarioTime == 0.0f) scenario->Start();
        for (int i = 0; i < 5; ++i) scenario->Update(100.0f);
    }

    ZVUnitClass* mSoldier = nullptr;
    std::vector<ZVComplexUnit*> mUnits;
};

TEST_F(ObjectEffectsTest, FreezeAndUnfreeze)
{
    Fire([](ZVSMEffect& e) { e.mObjectKind = ZVSMEffect::kFreeze; });
    for (ZVComplexUnit* u : mUnits) {
        EXPECT_EQ(u->mHeld, 1);
        EXPECT_EQ(u->mSelectable, 0);
    }
    Fire([](ZVSMEffect& e) { e.mObjectKind = ZVSMEffect::kUnfreeze; });
    for (ZVComplexUnit* u : mUnits) EXPECT_EQ(u->mHeld, 0);
}

TEST_F(ObjectEffectsTest, AnAnimatedUnitTakesTheFreezeWhenItsAnimationLetsItGo)
{
    const uint32_t animated = Object();
    scenario->mAnimationManager->PlayAnimation(scenario->GetObject(animated), UWideString(), {{0.0f, 1, 1}});
    ASSERT_TRUE(scenario->mAnimationManager->IsUnitAnimated(mUnits[0]->GetID()));
    const uint8_t held = mUnits[0]->mHeld;
    Fire([](ZVSMEffect& e) { e.mObjectKind = ZVSMEffect::kFreeze; });
    EXPECT_EQ(mUnits[0]->mHeld, held) << "left alone while animated";
    EXPECT_EQ(scenario->mAnimationManager->mUnits[mUnits[0]->GetID()].mWasFrozen, 1);
}

TEST_F(ObjectEffectsTest, KillLetsTheUnitsDie)
{
    Fire([](ZVSMEffect& e) { e.mObjectKind = ZVSMEffect::kKill; });
    for (ZVComplexUnit* u : mUnits) EXPECT_LE(u->mHitPoints, 0);
}

TEST_F(ObjectEffectsTest, ANewOwnerTakesEveryLivingUnit)
{
    mUnits[2]->mHitPoints = 0;
    const uint32_t dead = mUnits[2]->GetID();
    Fire([](ZVSMEffect& e) {
        e.mObjectKind = ZVSMEffect::kSetObjectOwner;
        e.mNewOwner = 8;
    });
    size_t taken = 0;
    mOwners[2]->AddPendingUnits(false, true);
    for (RTSUnit* u = mOwners[2]->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        EXPECT_NE(u->GetID(), dead);
        ++taken;
    }
    EXPECT_EQ(taken, 2u) << "the dead unit stays";
}

TEST_F(ObjectEffectsTest, ReplacedUnitsTakeTheNewClassAndAMissingClassReplacesNothing)
{
    ZVUnitClass* scout = Class(21, 5);
    scout->mClassFlags.Set(8);
    Fire([](ZVSMEffect& e) {
        e.mObjectKind = ZVSMEffect::kReplaceObject;
        e.mUnitClass = 77;
    });
    for (ZVComplexUnit* u : mUnits) EXPECT_FALSE(u->GetIsQueuedForRemoval());
    Fire([](ZVSMEffect& e) {
        e.mObjectKind = ZVSMEffect::kReplaceObject;
        e.mUnitClass = 21;
    });
    mOwners[1]->AddPendingUnits(false, true);
    size_t scouts = 0;
    for (RTSUnit* u = mOwners[1]->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
        if (auto* z = dynamic_cast<ZVComplexUnit*>(u); z != nullptr && z->GetClass() == scout) ++scouts;
    EXPECT_EQ(scouts, 3u);
    for (ZVComplexUnit* u : mUnits) EXPECT_TRUE(u->GetIsQueuedForRemoval());
}

TEST_F(ObjectEffectsTest, TheUnitsTakeTheirOwnNameWithItsMarkersExpanded)
{
    // The two switches set or clear the units' name flags 19 and 24.
    const struct {
        uint8_t option5, option4;
        bool flag19, flag24;
    } cases[] = {{1, 1, true, true}, {0, 0, false, false}, {1, 2, true, false}, {0, 1, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.option5) + " " + std::to_string(c.option4));
        Fire([&](ZVSMEffect& e) {
            e.mObjectKind = ZVSMEffect::kSetObjectUnitName;
            e.mNewName = "Guard";
            e.mOption5 = c.option5;
            e.mOption4 = c.option4;
        });
        for (ZVComplexUnit* u : mUnits) {
            ASSERT_NE(u->mCustomName, nullptr);
            EXPECT_EQ(*u->mCustomName, UWideString("Guard"));
            EXPECT_EQ(u->mFlags.Test(19), c.flag19);
            EXPECT_EQ(u->mFlags.Test(24), c.flag24);
        }
    }
}

// The object's name is its units' class name in their owners' records;
// an object without units names the class it stands for, for each player
// of its selector; the dead and other players' records keep theirs.
TEST_F(ObjectEffectsTest, TheObjectsNameIsItsClassNameForItsOwners)
{
    for (int p = 1; p <= 2; ++p) mOwners[p]->CreateUnitClassUpgrades();
    // Each unit reads its owner's copy of its class, as in a game.
    for (ZVComplexUnit* u : mUnits) u->SetStats(mOwners[1]->GetUnitClassUpgrade(20));
    const auto nameOf = [&](int player, int32_t c) {
        ZVUnitClassUpgrade* record = mOwners[player]->GetUnitClassUpgrade(c);
        return record != nullptr ? std::string(static_cast<const char*>(record->mCustomName)) : std::string("(none)");
    };
    ASSERT_EQ(nameOf(1, 20), "");
    Fire([](ZVSMEffect& e) {
        e.mObjectKind = ZVSMEffect::kSetObjectName;
        e.mNewName = "Brass Guard";
    });
    EXPECT_EQ(nameOf(1, 20), "Brass Guard");
    EXPECT_EQ(nameOf(2, 20), "") << "another player's record keeps its name";
    // The units show the name their owner gave the class (on the status box
    // and over the map), unless they have their own.
    const auto shown = [](const ZVComplexUnit& u) {
        UWideString text;
        u.GetDisplayName(text, false);
        return std::string(static_cast<const char*>(text));
    };
    EXPECT_EQ(shown(*mUnits[0]), "Brass Guard");
    mUnits[1]->mCustomName = new UWideString("Captain Ferro");
    EXPECT_EQ(shown(*mUnits[1]), "Captain Ferro");
    ZVComplexUnit* other = Unit(2, mSoldier, 5.0f, 5.0f);
    mOwners[2]->AddPendingUnits(false, true);
    other->SetStats(mOwners[2]->GetUnitClassUpgrade(20));
    EXPECT_EQ(shown(*other), std::string(static_cast<const char*>(mSoldier->GetName())))
        << "another player's unit of the class keeps the class's name";

    // An object of class 20 that lists no units, for players 1 and 2.
    scenario->mObjects.push_back(std::make_unique<ZVSMObject>());
    ZVSMObject& empty = *scenario->mObjects.back();
    empty.mUnitClass = 20;
    empty.mClassGroup = 0;
    empty.mOwners = mOwners[1]->IsHuman() ? 3 : 4;  // both players are of one kind
    empty.mDynamic = 0;
    empty.mResolved = 0;
    const uint32_t emptyIndex = uint32_t(scenario->mObjects.size() - 1);
    ZVSMEffect* e = scenario->NewEffect(uint32_t(scenario->mEffects.size()));
    e->mFamily = ZVSMEffect::kObject;
    e->mObjectKind = ZVSMEffect::kSetObjectName;
    e->mTargetObject = emptyIndex;
    e->mNewName = "Hill Guard";
    e->Execute(0, *scenario);
    EXPECT_EQ(nameOf(1, 20), "Hill Guard");
    EXPECT_EQ(nameOf(2, 20), "Hill Guard");
    EXPECT_EQ(nameOf(1, 21), "(none)");
}

// A class attribute changes the players' copies of the object's class, each
// once, and is recorded: the copies rebuilt from the class, as a loaded game
// rebuilds them, take the same values from the replays.
TEST_F(ObjectEffectsTest, AClassAttributeChangesEachPlayersCopyAndItsReplayGivesTheSameValues)
{
    mSoldier->mArmour[0] = 3;
    mSoldier->mMaxHitPoints = 100;
    mSoldier->mCarryAmount = 10;
    mSoldier->mRange = 4.0f;
    mSoldier->mMaxVelocity = 2.0f;
    mSoldier->mLineOfSight = 5.0f;
    mSoldier->mAttack = 8;
    mSoldier->mWorkRate = 20;
    mSoldier->mRepairRate = 4;
    for (int p = 1; p <= 2; ++p) mOwners[p]->CreateUnitClassUpgrades();
    scenario->Start();  // the game runs: changes are recorded
    ZVUnitClassUpgrade* one = mOwners[1]->GetUnitClassUpgrade(20);
    ZVUnitClassUpgrade* two = mOwners[2]->GetUnitClassUpgrade(20);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // An object of the class for both players (no test: the class itself).
    scenario->mObjects.push_back(std::make_unique<ZVSMObject>());
    ZVSMObject& soldiers = *scenario->mObjects.back();
    soldiers.mUnitClass = 20;
    soldiers.mOwners = mOwners[1]->IsHuman() ? 3 : 4;
    const uint32_t object = uint32_t(scenario->mObjects.size() - 1);
    const auto values = [](const ZVUnitClassUpgrade& u) {
        char text[192];
        std::snprintf(text, sizeof text,
                      "armour %.2f hp %d carry %d range %.2f speed %.3f sight %.1f attack %.1f work %d repair %d",
                      u.mArmour[0], u.mMaxHitPoints, u.mCarryAmount, u.mRangeBonus, u.mMaxVelocity, u.mLineOfSight,
                      u.mAttack, u.mWorkRate, u.mRepairRate);
        return std::string(text);
    };
    struct Case {
        uint32_t code;
        int32_t amount;
        uint8_t percent;
        uint32_t operation;
        bool kept;
        const char* after;
    } cases[] = {
        {23, 5, 0, 0, true, "armour 8.00 hp 100 carry 10 range 4.00 speed 2.000 sight 5.0 attack 8.0 work 20 repair 4"},
        // 50 % of 100
        {36, 50, 1, 0, true, "armour 8.00 hp 150 carry 10 range 4.00 speed 2.000 sight 5.0 attack 8.0 work 20 repair 4"},
        // less 50 % of 10
        {37, 50, 1, 1, true, "armour 8.00 hp 150 carry 5 range 4.00 speed 2.000 sight 5.0 attack 8.0 work 20 repair 4"},
        {39, 2, 0, 0, true, "armour 8.00 hp 150 carry 5 range 6.00 speed 2.000 sight 5.0 attack 8.0 work 20 repair 4"},
        {40, 3, 0, 0, true, "armour 8.00 hp 150 carry 5 range 6.00 speed 2.000 sight 8.0 attack 8.0 work 20 repair 4"},
        // twentieths
        {41, 20, 0, 0, true, "armour 8.00 hp 150 carry 5 range 6.00 speed 3.000 sight 8.0 attack 8.0 work 20 repair 4"},
        // below 2: 1
        {36, 1000, 0, 1, true, "armour 8.00 hp 1 carry 5 range 6.00 speed 3.000 sight 8.0 attack 8.0 work 20 repair 4"},
        {30, 7, 0, 0, true, "armour 8.00 hp 1 carry 5 range 6.00 speed 3.000 sight 8.0 attack 15.0 work 20 repair 4"},
        // 50 % of the class's 8, taken away
        {30, 50, 1, 1, true, "armour 8.00 hp 1 carry 5 range 6.00 speed 3.000 sight 8.0 attack 11.0 work 20 repair 4"},
        // never below 0
        {30, 100, 0, 1, true, "armour 8.00 hp 1 carry 5 range 6.00 speed 3.000 sight 8.0 attack 0.0 work 20 repair 4"},
        {31, 25, 1, 0, true, "armour 8.00 hp 1 carry 5 range 6.00 speed 3.000 sight 8.0 attack 0.0 work 25 repair 4"},
        {35, 6, 0, 0, true, "armour 8.00 hp 1 carry 5 range 6.00 speed 3.000 sight 8.0 attack 0.0 work 25 repair 10"},
        {35, 50, 0, 1, true, "armour 8.00 hp 1 carry 5 range 6.00 speed 3.000 sight 8.0 attack 0.0 work 25 repair 0"},
        // the codes that name no value of the class copy
        {38, 7, 0, 0, false, "armour 8.00 hp 1 carry 5 range 6.00 speed 3.000 sight 8.0 attack 0.0 work 25 repair 0"},
        {34, 7, 0, 0, false, "armour 8.00 hp 1 carry 5 range 6.00 speed 3.000 sight 8.0 attack 0.0 work 25 repair 0"},
        {44, 7, 0, 0, false, "armour 8.00 hp 1 carry 5 range 6.00 speed 3.000 sight 8.0 attack 0.0 work 25 repair 0"},
    };
    size_t replays = scenario->mReplayEffects.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ZVSMEffect* e = scenario->NewEffect(uint32_t(scenario->mEffects.size()));
        e->mFamily = ZVSMEffect::kObject;
        e->mObjectKind = ZVSMEffect::kSetObjectClassAttribute;
        e->mTargetObject = object;
        e->mAttribute = c.code;
        e->mAmount = uint32_t(c.amount);
        e->mOption5 = c.percent;
        e->mValue2 = c.operation;
        e->Execute(0, *scenario);
        EXPECT_EQ(values(*one), c.after);
        EXPECT_EQ(values(*two), c.after) << "each player's copy once";
        const size_t added = c.kept ? 2 : 0;
        EXPECT_EQ(scenario->mReplayEffects.size(), replays + added);
        replays = scenario->mReplayEffects.size();
    }
    // The direct form: player 2's copy alone.
    ZVSMEffect direct;
    direct.mFamily = ZVSMEffect::kObject;
    direct.mObjectKind = ZVSMEffect::kSetObjectClassAttribute;
    direct.mAttribute = 23;
    direct.mAmount = 2;
    direct.mUnitClass = 20;
    direct.mPlayerIndex = 2;
    direct.Execute(0, *scenario);
    EXPECT_FLOAT_EQ(one->mArmour[0], 8.0f);
    EXPECT_FLOAT_EQ(two->mArmour[0], 10.0f);
    const std::string continuingOne = values(*one), continuingTwo = values(*two);

    // Rebuilt from the class, then replayed.
    one->ResetFromClass();
    two->ResetFromClass();
    ASSERT_NE(values(*one), continuingOne);
    scenario->FireReplayEffects();
    EXPECT_EQ(values(*one), continuingOne);
    EXPECT_EQ(values(*two), continuingTwo);
    EXPECT_EQ(scenario->mReplayEffects.size(), replays + 1) << "a replay records nothing more";
}

// The maximum mana (code 32), the timed reserve (code 29) and the reach of
// the blows (code 33) of the class copy: the units of the class hold no more than the new maximum, and a
// loaded game's units, which kept their share of the maximum they were
// saved with, have the same mana and reserve again once the change is
// replayed.
TEST_F(ObjectEffectsTest, MaximumManaReserveAndReachChangeTheClassAndTheUnitsKeepThemOverAReload)
{
    mSoldier->mMaxMana = 100;
    mSoldier->mFlightTimeMs = 20000;
    mSoldier->mAreaEffect = 2.0f;
    mOwners[1]->CreateUnitClassUpgrades();
    scenario->Start();
    ZVUnitClassUpgrade* stats = mOwners[1]->GetUnitClassUpgrade(20);
    ASSERT_NE(stats, nullptr);
    for (ZVComplexUnit* u : mUnits) {
        u->SetStats(stats);
        u->mAbilityPoints = 100;
        u->mFlightTime = 20000;
    }
    scenario->mObjects.push_back(std::make_unique<ZVSMObject>());
    ZVSMObject& soldiers = *scenario->mObjects.back();
    soldiers.mUnitClass = 20;
    soldiers.mOwners = mOwners[1]->IsHuman() ? 3 : 4;
    const uint32_t object = uint32_t(scenario->mObjects.size() - 1);
    const auto shown = [&] {
        char text[128];
        std::snprintf(text, sizeof text, "mana %d/%d reserve %d/%d reach %.1f", mUnits[0]->mAbilityPoints,
                      stats->mMaxMana, mUnits[0]->mFlightTime, stats->mFlightTime, stats->mAreaEffect);
        return std::string(text);
    };
    struct Case {
        uint32_t code;
        int32_t amount;
        uint8_t percent;
        uint32_t operation;
        const char* after;
        uint32_t bonus, value;  // the code's reading and that of code + 22
    } cases[] = {
        // Less 40: the units' mana is cut to the new maximum.
        {32, 40, 0, 1, "mana 60/60 reserve 20000/20000 reach 2.0", uint32_t(-40), 60},
        // Half the class's 100 more: the units keep what they hold.
        {32, 50, 1, 0, "mana 60/110 reserve 20000/20000 reach 2.0", 10, 110},
        {29, 5000, 0, 1, "mana 60/110 reserve 15000/15000 reach 2.0", uint32_t(-5000), 15000},
        {29, 25, 1, 0, "mana 60/110 reserve 15000/20000 reach 2.0", 0, 20000},
        // Never below 0, and no mana left then.
        {32, 500, 0, 1, "mana 0/0 reserve 15000/20000 reach 2.0", uint32_t(-100), 0},
        {32, 80, 0, 0, "mana 0/80 reserve 15000/20000 reach 2.0", uint32_t(-20), 80},
        {33, 3, 0, 0, "mana 0/80 reserve 15000/20000 reach 5.0", 3, 5},
        // Less half the class's 2.
        {33, 50, 1, 1, "mana 0/80 reserve 15000/20000 reach 4.0", 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " amount " << c.amount);
        ZVSMEffect* e = scenario->NewEffect(uint32_t(scenario->mEffects.size()));
        e->mFamily = ZVSMEffect::kObject;
        e->mObjectKind = ZVSMEffect::kSetObjectClassAttribute;
        e->mTargetObject = object;
        e->mAttribute = c.code;
        e->mAmount = uint32_t(c.amount);
        e->mOption5 = c.percent;
        e->mValue2 = c.operation;
        e->Execute(0, *scenario);
        EXPECT_EQ(shown(), c.after);
        EXPECT_EQ(scenario->GetUnitAttribute(c.code, false, *mUnits[0]), c.bonus);
        EXPECT_EQ(scenario->GetUnitAttribute(c.code + 22, false, *mUnits[0]), c.value);
    }
    mUnits[0]->mAbilityPoints = 37;
    mUnits[0]->mFlightTime = 12345;
    const std::string continuing = shown();
    // Saved: each unit's share of the maxima; loaded: the class copy is
    // rebuilt from the class and the unit takes its share of that, then the
    // changes are replayed.
    for (ZVComplexUnit* u : mUnits) {
        u->mSavedFractions[3] = float(u->mAbilityPoints) / float(stats->mMaxMana);
        u->mSavedFractions[1] = float(u->mFlightTime) / float(stats->mFlightTime);
    }
    stats->ResetFromClass();
    for (ZVComplexUnit* u : mUnits) {
        u->mAbilityPoints = int32_t(u->mSavedFractions[3] * float(stats->mMaxMana));
        u->mFlightTime = int32_t(u->mSavedFractions[1] * float(stats->mFlightTime));
    }
    ASSERT_NE(shown(), continuing);
    scenario->FireReplayEffects();
    EXPECT_EQ(shown(), continuing);
}

// The medal kind empties medal slot 0 of the units' class copies and, when
// it gives, puts its technology there (whose effect then holds); without
// units it acts on the class the object stands for, for its players.
TEST_F(ObjectEffectsTest, AMedalIsGivenToSlotZeroOrTakenFromIt)
{
    for (int p = 1; p <= 2; ++p) mOwners[p]->CreateUnitClassUpgrades();
    ZVUnitClassUpgrade* one = mOwners[1]->GetUnitClassUpgrade(20);
    ZVUnitClassUpgrade* two = mOwners[2]->GetUnitClassUpgrade(20);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    const auto slot0 = [](const ZVUnitClassUpgrade* u) { return u->mUpgradeSlots.empty() ? kzvEmptyTechSlot : u->mUpgradeSlots[0]; };
    // 9408 is a medal whose effect the class copy shows in a flag.
    Fire([](ZVSMEffect& e) {
        e.mObjectKind = ZVSMEffect::kSetMedal;
        e.mCode = 9408;
        e.mGrant = 1;
    });
    EXPECT_EQ(slot0(one), 9408);
    EXPECT_EQ(one->mSlotFlag9408, 1);
    EXPECT_EQ(slot0(two), kzvEmptyTechSlot) << "another player's copy keeps its slot";
    Fire([](ZVSMEffect& e) {
        e.mObjectKind = ZVSMEffect::kSetMedal;
        e.mCode = 9408;
        e.mGrant = 0;
    });
    EXPECT_EQ(slot0(one), kzvEmptyTechSlot);
    EXPECT_EQ(one->mSlotFlag9408, 0) << "the medal's effect is undone";

    // No units: the class the object stands for, each of its players.
    scenario->mObjects.push_back(std::make_unique<ZVSMObject>());
    ZVSMObject& soldiers = *scenario->mObjects.back();
    soldiers.mUnitClass = 20;
    soldiers.mOwners = mOwners[1]->IsHuman() ? 3 : 4;
    ZVSMEffect* e = scenario->NewEffect(uint32_t(scenario->mEffects.size()));
    e->mFamily = ZVSMEffect::kObject;
    e->mObjectKind = ZVSMEffect::kSetMedal;
    e->mTargetObject = uint32_t(scenario->mObjects.size() - 1);
    e->mCode = 7255;
    e->Execute(0, *scenario);
    EXPECT_EQ(slot0(one), 7255);
    EXPECT_EQ(slot0(two), 7255);
    EXPECT_EQ(two->mSlotFlag7255, 1);
}

TEST_F(ObjectEffectsTest, AMissingObjectDoesNothing)
{
    ZVSMEffect* e = scenario->NewEffect(0);
    e->mFamily = ZVSMEffect::kObject;
    e->mObjectKind = ZVSMEffect::kKill;
    e->mTargetObject = 40;
    e->Execute(0, *scenario);
    for (ZVComplexUnit* u : mUnits) EXPECT_GT(u->mHitPoints, 0);
}

} // namespace

#include "halvenmoor/calamities/ZVCalamityManager.h"

namespace {

TEST_F(ObjectEffectsTest, AUnitCalamityHitsEachUnitOfTheObjectThatMayBeTargeted)
{
    ZVCalamityManager& calamities = ZVCalamityManager::GetSingleton();
    std::vector<uint32_t> hit;
    calamities.mCaster = [&hit](const ZVCalamityCast& c) {
        hit.push_back(c.mTargetID);
        return true;
    };
    const uint32_t refused = mUnits[1]->GetID();
    calamities.mCanCastWithoutCaster = [refused](const ZVCalamityClass&, const void* target, int32_t, int32_t, uint32_t) {
        return static_cast<const ZVUnit*>(target)->GetID() == refused ? 1 : 0;
    };
    ZVCalamityClass onUnits;
    onUnits.mType = 12;
    onUnits.mTargetKind = 3;
    calamities.SetCalamityClass(onUnits);
    ZVSMEffect* e = scenario->NewEffect(uint32_t(scenario->mEffects.size()));
    e->mFamily = ZVSMEffect::kGame;
    e->mGameKind = ZVSMEffect::kCalamity;
    e->mCalamity = 12;
    e->mPlayers = 7;
    e->mUseArea = 0;
    e->mObject = Object();
    e->Execute(0, *scenario);
    EXPECT_EQ(hit, (std::vector<uint32_t>{mUnits[0]->GetID(), mUnits[2]->GetID()}));
    calamities.mCaster = nullptr;
    calamities.mCanCastWithoutCaster = nullptr;
    calamities.ClearCalamityClasses();
}

} // namespace

namespace {

TEST_F(ObjectEffectsTest, ExploringTheMapMarksTheTilesNeverSeenAndHidingForgetsThoseSeenOnce)
{
    RTSMap* map = gWorld.GetMap();
    ASSERT_NE(map, nullptr);
    const uint32_t slot = RTSPlayerSlot(mOwners[1]);
    // The map's first tile is in the player's sight.
    RTSTile* inSight = nullptr;
    for (uint32_t i = 0; i < map->GetWidth() * map->GetWidth() && inSight == nullptr; ++i)
        inSight = map->GetTileAt((unsigned long)(i % map->GetWidth()), (unsigned long)(i / map->GetWidth()));
    ASSERT_NE(inSight, nullptr);
    inSight->SetVisibilityCount(3, slot);
    auto counts = [&] {
        std::vector<uint16_t> out;
        for (uint32_t y = 0; y < map->GetWidth(); ++y)
            for (uint32_t x = 0; x < map->GetWidth(); ++x)
                if (RTSTile* t = map->GetTileAt((unsigned long)x, (unsigned long)y)) out.push_back(t->GetVisibilityCount(slot));
        return out;
    };
    auto visibility = [this](uint32_t mode) {
        ZVSMEffect* e = scenario->NewEffect(uint32_t(scenario->mEffects.size()));
        e->mFamily = ZVSMEffect::kPlayer;
        e->mPlayerKind = ZVSMEffect::kVisibility;
        e->mPlayer = 7;
        e->mValueA = mode;
        e->mUseAreaB = 1;
        e->Execute(0, *scenario);
    };
    const std::vector<uint16_t> before = counts();
    const size_t unseen = size_t(std::count(before.begin(), before.end(), uint16_t(0)));
    ASSERT_GT(unseen, 0u);
    const uint32_t explored = mOwners[1]->mStatistics.GetStatistic(24);
    visibility(2);
    const std::vector<uint16_t> after = counts();
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[i] == 0 ? 1 : before[i]) << i;
    EXPECT_EQ(mOwners[1]->mStatistics.GetStatistic(24), explored + unseen);
    visibility(3);
    const std::vector<uint16_t> hidden = counts();
    for (size_t i = 0; i < hidden.size(); ++i) EXPECT_EQ(hidden[i], after[i] == 1 ? 0 : after[i]) << i;
    EXPECT_EQ(inSight->GetVisibilityCount(slot), 3) << "a tile in sight stays seen";
}

} // namespace
