/*
 * Computes the values one player's copy of a unit class currently has, starting from the class and
 * adding improvement levels, upgrade slots and tech flags. ResetFromClass copies the class, scales
 * it by the installed rules and then replays the levels held in mImprovement; ChangeLevel steps
 * single values from there. Media and command items are counted separately under two guards shared
 * by all upgrades, and setters that swap media do so under the media lock. Loading is done in two
 * stages: Load restores values and marks slot ids by negating them, and ReapplyLoadedSlots then
 * gives them their effects, which needs the player.
 */
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "corvane/file/FSFile.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVUnit.h"

// Static, so one lock serves the media of all upgrades. The setters below call the player while
// holding this std::mutex, which is not recursive: a player callback made from there must not call
// SetButton, SetGraphicEffect or SetAbilitySlot on any upgrade, or it deadlocks.
ZVUseGuard ZVUnitClassUpgrade::sMediaGuard;
// Guards the command-item counts taken by AcquireData and ReleaseData, apart from the media
// counts.
ZVUseGuard ZVUnitClassUpgrade::sDataGuard;

namespace {

// Null until a source is installed; ZVGetUpgradeRules then answers with default-built rules.
std::atomic<ZVUpgradeRulesSource> gRulesSource{nullptr};

// Zero gives 0 instead of infinity, so a class that cannot move or turn has an inverse of 0. Code
// that multiplies by the inverse gets 0 for it.
float Inverse(float value) { return value != 0.0f ? 1.0f / value : 0.0f; }

bool InAir(const ZVUnitClass& c) { return (c.mMovementDomain & kzvDomainAir) != 0; }

// Minimum step and target of each category.
constexpr float kMinimumSteps[kzvImprovementCategories] = {0.1f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0.05f, 1};
// Armour entry of the armour categories 2 to 7.
constexpr int32_t kArmourOf[8] = {-1, -1, 1, 3, 4, 5, 2, 0};

// Marks an empty entry in both mUpgradeSlots and mAbilityIds. Load negates it along with the real
// ids, so slots are compared with it only after the sign has been put right.
constexpr int32_t kNoSlot = kzvEmptyTechSlot;

} // namespace

// Takes effect at the next reset or speed change; values an upgrade has already computed stay as
// they are.
void ZVSetUpgradeRulesSource(ZVUpgradeRulesSource source) { gRulesSource.store(source); }

// The rules are asked for afresh on every call and not kept, so ResetFromClass and SetMaxVelocity
// each see the source installed at that moment.
ZVUpgradeRules ZVGetUpgradeRules(const ZVUnitClass& unitClass)
{
    // Read once into a local, so that the null test and the call use the same pointer even if
    // another thread installs a new source in between.
    const ZVUpgradeRulesSource source = gRulesSource.load();
    return source != nullptr ? source(unitClass) : ZVUpgradeRules{};
}

// ---- improvements ----

bool ZVUnitClassImprovement::AppliesToClass(const ZVUnitClass& c, int32_t category)
{
    // Categories 0, 2 to 7 and 12 depend on class flags, the others on the class having a value
    // above zero to improve. Categories 13 and 15 and numbers out of range give false.
    const ZVFlagSet& f = c.mClassFlags;
    switch (category) {
    case 0: return f.Test(13);
    case 1: return c.mAttack > 0;
    case 2: return f.Test(17);
    case 3: return f.Test(19);
    case 4: return f.Test(18);
    case 5: return f.Test(20);
    case 6: return f.Test(16);
    case 7: return f.Test(15);
    case 8: return c.mFlightTimeMs > 0 || c.mMaxMana > 0;
    case 9: return c.mMaxHitPoints > 0;
    case 10: return c.mDb452 > 0;
    case 11: return c.mRange > 1.0f;
    case 12: return f.Test(14);
    case 14: return c.mMaxVelocity > 0.0f;
    default: return false;
    }
}

// Reads the class, never the upgrade. Steps are therefore a fixed share of the class's own value
// and do not compound as levels are added.
float ZVUnitClassImprovement::GetBaseValue(const ZVUnitClass& c, int32_t category)
{
    switch (category) {
    case 0: return c.mAreaEffect;
    case 1: return float(c.mAttack);
    // kArmourOf maps the category to the armour entry: category 2 reads entry 1, category 6 entry
    // 2 and category 7 entry 0. Its first two entries are -1 and must not be used as an index.
    case 2: case 3: case 4: case 5: case 6: case 7: return float(c.mArmour[size_t(kArmourOf[category])]);
    // Category 8 stands for two values: flight time where the class has one, otherwise mana.
    // ChangeLevel and GetLevelChangeText make the same choice and have to stay in step with this
    // line.
    case 8: return float(c.mFlightTimeMs > 0 ? c.mFlightTimeMs : c.mMaxMana);
    case 9: return float(c.mMaxHitPoints);
    case 10: return float(c.mDb452);
    case 11: return c.mRange;
    case 12: return float(c.mRepairRate);
    case 14: return c.mMaxVelocity;
    case 15: return float(c.mCarryAmount);
    default: return 0.0f;
    }
}

float ZVUnitClassImprovement::GetStep(const ZVUnitClass& c, int32_t category)
{
    // Category 12 has no percentage step. The 0 returned here lets the caller's minimum step win,
    // so each level adds 1 to the repair rate.
    if (category == 12 || category < 0 || category >= kzvImprovementCategories || !c.mUpgradeTable) return 0.0f;
    float percentage = c.mUpgradeTable->mPairs[size_t(category)].mAddend;
    // An entry of 0 in the upgrade table means a tenth, not no step. A class with 200 hit points
    // and a 0 entry gains 20 per level.
    if (percentage == 0.0f) percentage = 0.1f;
    return GetBaseValue(c, category) * percentage;
}

// Moves the value by the same step for each level, the larger of the class's step and the minimum.
// With an attack of 50 in the class and a table entry of 0, two levels add 10 whatever the
// upgrade's attack is now. Zero or negative levels return the value unchanged; going down has no
// lower limit here.
float ZVUnitClassImprovement::ImproveFloat(const ZVUnitClass& c, int32_t category, float value, float minimumStep,
                                           int32_t levels, bool down)
{
    float step = std::max(GetStep(c, category), minimumStep);
    if (down) step = -step;
    for (int32_t i = 0; i < levels; ++i) value += step;
    return value;
}

// Integer form of ImproveFloat. The step is cut to a whole number before it is multiplied: a base
// of 45 at a tenth gives 4.5, so 4, and three levels add 12, not 13. A base of 5 gives 0, which
// the minimum step raises to 1.
int32_t ZVUnitClassImprovement::ImproveInt(const ZVUnitClass& c, int32_t category, int32_t value,
                                           int32_t minimumStep, int32_t levels, bool down)
{
    int32_t step = std::max(int32_t(GetStep(c, category)), minimumStep);
    if (down) step = -step;
    if (levels > 0) value += step * levels;
    return value;
}

// Returns 0 for category 13 and for numbers out of range. Category 8 has two texts, because it
// improves mana for a class without flight time.
int32_t ZVUnitClassImprovement::GetCategoryTextId(const ZVUnitClass& c, int32_t category)
{
    static constexpr int32_t kIds[kzvImprovementCategories] = {30007, 30000, 30010, 30011, 30013, 30012,
                                                               30009, 30008, 30006, 30002, 30015, 30001,
                                                               30014, 0,     30005, 30003};
    if (category < 0 || category >= kzvImprovementCategories) return 0;
    if (category == 8 && c.mFlightTimeMs <= 0) return 30024;
    return kIds[category];
}

// Moves one category by delta levels and changes the matching value in the upgrade. When the
// category is out of range, does not apply or the class has no upgrade table, it returns before
// touching levels or points; ReapplyLevels relies on that to notice a refusal. The level itself is
// not limited here.
void ZVUnitClassImprovement::ChangeLevel(const ZVUnitClass& c, ZVUnitClassUpgrade& u, int32_t category,
                                         int32_t delta)
{
    if (category < 0 || category >= kzvImprovementCategories || !AppliesToClass(c, category) || !c.mUpgradeTable)
        return;
    // An armour level costs one point, any other level two. ReapplyLevels repeats this price and
    // must agree with it, or the points drift on each reset.
    const int32_t cost = (category >= 2 && category <= 7) ? 1 : 2;
    mLevels[size_t(category)] += delta;
    mPoints += cost * delta;
    const bool down = delta < 0;
    // The helpers take a count and a direction, so the sign is split off: delta -2 becomes two
    // levels down.
    const int32_t n = down ? -delta : delta;
    const float minimum = kMinimumSteps[category];
    switch (category) {
    case 0: u.mAreaEffect = ImproveFloat(c, 0, u.mAreaEffect, minimum, n, down); break;
    case 1: u.mAttack = ImproveFloat(c, 1, u.mAttack, minimum, n, down); break;
    case 2: case 3: case 4: case 5: case 6: case 7: {
        float& armour = u.mArmour[size_t(kArmourOf[category])];
        armour = ImproveFloat(c, category, armour, minimum, n, down);
        break;
    }
    case 10: u.mDb452 = ImproveFloat(c, 10, u.mDb452, minimum, n, down); break;
    case 8:
        if (c.mFlightTimeMs > 0)
            u.mFlightTime = ImproveInt(c, 8, u.mFlightTime, 1, n, down);
        else
            u.mMaxMana = ImproveInt(c, 8, u.mMaxMana, 1, n, down);
        break;
    // Lowering levels cannot take the maximum hit points below 1.
    case 9: u.mMaxHitPoints = std::max(1, ImproveInt(c, 9, u.mMaxHitPoints, 1, n, down)); break;
    case 12: u.mRepairRate = ImproveInt(c, 12, u.mRepairRate, 1, n, down); break;
    case 15: u.mCarryAmount = ImproveInt(c, 15, u.mCarryAmount, 1, n, down); break;
    case 11: {
        // Works on the full range, class range times factor plus bonus, and stores the result as
        // the bonus. After a reset the factor is 0 and the bonus alone holds the whole range.
        const float range = c.mRange * u.mRangeFactor + u.mRangeBonus;
        u.SetRangeBonus(ImproveFloat(c, 11, range, 1.0f, n, down));
        // Line of sight grows with range, by the same step taken from the class's range.
        u.mLineOfSight = ImproveFloat(c, 11, u.mLineOfSight, 1.0f, n, down);
        break;
    }
    // Goes through SetMaxVelocity so that acceleration, turning speeds and the inverses are
    // rescaled with the new speed.
    case 14: u.SetMaxVelocity(ImproveFloat(c, 14, u.mMaxVelocity, 0.05f, n, down)); break;
    default: break;
    }
}

// Puts the stored levels onto an upgrade whose values were just reset to the class's. Calling it
// on values that already contain the levels would add them a second time.
void ZVUnitClassImprovement::ReapplyLevels(const ZVUnitClass& c, ZVUnitClassUpgrade& upgrade)
{
    for (int32_t category = 0; category < kzvImprovementCategories; ++category) {
        const int32_t level = mLevels[size_t(category)];
        // Level 1 is the unimproved state and adds nothing.
        if (level <= 1) continue;
        // The category is set back to level 1 and its points are taken off, because ChangeLevel
        // adds both again. At level 4 in category 9, 6 points are removed and the call with delta
        // 3 brings back 3 levels and 6 points.
        mLevels[size_t(category)] = 1;
        mPoints -= ((category >= 2 && category <= 7) ? 1 : 2) * (level - 1);
        ChangeLevel(c, upgrade, category, level - 1);
        // A category that no longer applies keeps its level.
        if (mLevels[size_t(category)] == 1) {
            // Still at level 1 means ChangeLevel refused, so level and points are put back and
            // only the value stays unimproved.
            mLevels[size_t(category)] = level;
            mPoints += ((category >= 2 && category <= 7) ? 1 : 2) * (level - 1);
        }
    }
}

// Gives the gain of a single step as text. It computes the value after the steps up to the target
// and after one step fewer, and subtracts after rounding, so the numbers shown add up to what the
// rounded values do.
std::string ZVUnitClassImprovement::GetLevelChangeText(const ZVUnitClass& c, const ZVUnitClassUpgrade& u,
                                                       int32_t targetLevel, int32_t category) const
{
    if (!c.mUpgradeTable || category < 0 || category >= kzvImprovementCategories || category == 13)
        return " + 0";
    // A target equal to the current level gives 1, the gain of the next step. A target below it
    // gives 0 or less; the helpers then change nothing and the text is " + 0".
    const int32_t levels = targetLevel - GetLevel(category) + 1;
    const float minimum = kMinimumSteps[category];
    auto rounded = [](float v, float scale) { return int32_t(v * scale + 0.5001f); };
    int32_t difference = 0;
    switch (category) {
    case 8: {
        const int32_t base = c.mFlightTimeMs > 0 ? u.mFlightTime : u.mMaxMana;
        // Each side is divided by 1000 before subtracting. From 9600 with a step of 960 the sides
        // are 10 and 9, so the text says 1 although the step is under 1000.
        difference = ImproveInt(c, 8, base, 1, levels, false) / 1000 - ImproveInt(c, 8, base, 1, levels - 1, false) / 1000;
        break;
    }
    case 9: case 12: case 15: {
        const int32_t base = category == 9 ? u.mMaxHitPoints : category == 12 ? u.mRepairRate : u.mCarryAmount;
        difference = ImproveInt(c, category, base, 1, levels, false) - ImproveInt(c, category, base, 1, levels - 1, false);
        break;
    }
    default: {
        float base = 0.0f;
        switch (category) {
        case 0: base = u.mAreaEffect; break;
        case 1: base = u.mAttack; break;
        case 10: base = u.mDb452; break;
        case 11: base = c.mRange * u.mRangeFactor + u.mRangeBonus; break;
        case 14: base = u.mMaxVelocity; break;
        default: base = u.mArmour[size_t(kArmourOf[category])]; break;
        }
        // Area effect is counted in tenths and speed in twentieths, since their steps would mostly
        // round to 0. A speed going from 1.0 to 1.1 counts as 20 and 22 and shows " + 2".
        const float scale = category == 0 ? 10.0f : category == 14 ? 20.0f : 1.0f;
        difference = rounded(ImproveFloat(c, category, base, minimum, levels, false), scale) -
                     rounded(ImproveFloat(c, category, base, minimum, levels - 1, false), scale);
        break;
    }
    }
    return " + " + std::to_string(difference);
}

// ---- the upgrade ----

ZVUnitClassUpgrade::ZVUnitClassUpgrade(ZVUnitClass& unitClass) : mClass(&unitClass) { ResetFromClass(); }

// Must run after any change to the speeds or accelerations below, or the stored inverses no longer
// match them. SetMaxVelocity does this itself.
void ZVUnitClassUpgrade::RecomputeInverses()
{
    mCappedAcceleration = std::min(mAcceleration, mMaxVelocity);
    mInvAcceleration = Inverse(mAcceleration);
    mInvAngularAcceleration = Inverse(mAngularAcceleration);
    mInvMaxAngularVelocity = Inverse(mMaxAngularVelocity);
    mInvMaxVelocity = Inverse(mMaxVelocity);
    mInvTurretMaxAngularVelocity = Inverse(mTurretMaxAngularVelocity);
}

// Rebuilds the values from the class and then replays the improvement levels, which are kept.
// Slots are emptied, and Load calls this before it puts the saved state on top.
void ZVUnitClassUpgrade::ResetFromClass()
{
    const ZVUnitClass& c = *mClass;
    const ZVUpgradeRules rules = ZVGetUpgradeRules(c);
    mAreaEffects.clear();
    mButton = c.mButton;
    mGraphicEffect = c.mGraphicEffect;
    mResourceValues = c.mResourceValues;
    // With the factor at 0 the bonus on the next line carries the class's whole range.
    mRangeFactor = 0.0f;
    SetRangeBonus(c.mRange);
    mUnitScale = c.mUnitScale;
    mAreaEffect = c.mAreaEffect;
    mLineOfSight = c.mLineOfSight;
    mRadarRange = c.mRadarRange;
    mHeroMorale = c.mHeroMorale;
    mDetectionValue = c.mDetectionValue;

    // Speeds: the same formula as SetMaxVelocity at the class's own speed.
    mMaxVelocity = c.mMaxVelocity;
    // Speed equal to the class's gives a ratio of 1, so this applies just the rule factors. A
    // later call with another speed starts from the class again and does not build on these
    // results.
    SetMaxVelocity(c.mMaxVelocity);

    for (size_t i = 0; i < 6; ++i) mArmour[i] = float(c.mArmour[i]);
    mReloadTime = c.mReloadTimeMs;
    mWorkRate = c.mWorkRate;
    mAttack = rules.mAttackFactor * float(c.mAttack);
    // Adding 0.5 rounds to the nearest whole number instead of cutting off.
    mFlightTime = int32_t(rules.mTimeFactor * float(c.mFlightTimeMs) + 0.5f);
    mConversionAbility = c.mConversionAbility;
    mDb452 = float(c.mDb452);
    mMaxObjectCarry = c.mMaxObjectCarry;
    mRepairRate = c.mRepairRate;
    mMaxHitPoints = c.mMaxHitPoints;
    mCarryAmount = c.mCarryAmount;
    mHealingPoints = c.mHealingPoints;
    mSecondAttackHold = c.mSecondAttackHold;
    mBuildOnElevation = c.mBuildOnElevation;
    mConvertBuildings = c.mConvertBuildings;
    mConvertPriests = c.mConvertPriests;
    mDb588 = c.mDb588;
    mConversionRate = c.mConversionRate;
    mConversionResistance = c.mConversionResistance;
    mConversionImmune = c.mConversionImmune;
    mFactorA = c.mDefaultFactorA;
    mFactorB = c.mDefaultFactorB;
    mFactorC = c.mDefaultFactorC;
    mCarriedCalamityId = c.mCarriedCalamityId;
    mMaxMana = c.mMaxMana;
    mHasClassFlag41 = c.mClassFlags.Test(41) ? 1 : 0;
    mPromotionHitPointFactor = c.mPromotionHitPointFactor;
    mPromotable = c.mPromotable;
    mDeathSpawnClass = c.mDeathSpawnClass;
    RecomputeInverses();

    // Has to come after the values that levels change have been set: it adds to what is there, and
    // a later plain copy from the class would wipe out the improvement.
    mImprovement.ReapplyLevels(c, *this);

    // These entries all have 0 as their first number, and AddAreaEffect compares only that number.
    // Duplicates are allowed here because otherwise just the first id would be kept.
    for (int32_t id : c.mDb764)
        if (id > 0) AddAreaEffect({0, id}, true);
    if (c.mCarriedZoneType != 0) AddAreaEffect({c.mCarriedZoneType, 0}, true);
    mDb860 = c.mDb860;

    mHalf = 0.5f;
    mAbilityIds = c.mAbilityIds;
    // One bit per terrain entry: entries 0 and 2 passable give 5. The bit for forest walking
    // granted during play is lost here and comes back through VisitClassChanges or
    // ReapplyLoadedSlots.
    mMovementMask = 0;
    for (size_t t = 0; t < c.mTerrainPassable.size(); ++t)
        if (c.mTerrainPassable[t] != 0) mMovementMask |= 1u << t;
    mFirstRelatedClass = c.mRelatedClasses.empty() ? nullptr : c.mRelatedClasses.front();
    mOneFactor = 1.0f;
    mZeroValue = 0.0f;
    mSlotFlag7255 = 0;
    mOneFlag = 1;
    mSlotFlag9407 = 0;
    mSlotFlag10177 = c.mLoopedFlight;
    mSlotFlag10179 = 0;
    mTechFlagA = 0;
    mSlotFlag9408 = 0;
    mTechFlagB = 0;
    mSecondOneFlag = 1;
    mPopulation = c.GetPopulation();
    mDb488 = c.mDb488;
    mDb488Current = c.mDb488;
    mDb456 = c.mDb456;
    // Slots start empty; the slot flags were put to their starting values above.
    mUpgradeSlots.assign(kzvUpgradeSlotCount, kNoSlot);
}

// Sets the speed and scales acceleration and turning by its ratio to the class's speed, so a
// faster unit also speeds up and turns faster. A class speed of 2 and a new speed of 3 give 1.5,
// turning an acceleration of 4 into 6 before the rule factor.
void ZVUnitClassUpgrade::SetMaxVelocity(float velocity)
{
    const ZVUnitClass& c = *mClass;
    const ZVUpgradeRules rules = ZVGetUpgradeRules(c);
    mMaxVelocity = velocity;
    // A class with speed 0 has no ratio; 1 keeps its class values and avoids dividing by zero.
    const float ratio = c.mMaxVelocity != 0.0f ? velocity / c.mMaxVelocity : 1.0f;
    // Air classes and unit type 55 ignore the rule factors for acceleration and turning. The
    // turret speed below uses the turn factor for them too.
    const bool unscaled = InAir(c) || c.mUnitType == 55;
    const float f1 = unscaled ? 1.0f : rules.mAccelerationFactor;
    const float f2 = unscaled ? 1.0f : rules.mTurnFactor;
    mAcceleration = c.mAcceleration * f1 * ratio;
    mAngularAcceleration = c.mAngularAcceleration * f2 * ratio;
    mMaxAngularVelocity = c.mMaxAngularVelocity * f2 * ratio;
    mTurretMaxAngularVelocity = rules.mTurnFactor * c.mTurretMaxAngularVelocity * ratio;
    RecomputeInverses();
}

void ZVUnitClassUpgrade::SetRangeBonus(float range)
{
    mRangeBonus = range;
    // The launch speed for the range belongs to the projectile rules; a
    // class without a projectile has none.
    mLaunchSpeed = 0.0f;
}

// While media is not loaded only the number changes, and LoadMedia acquires it later. While it is
// loaded the old effect is released and the new one acquired, so that ReleaseMedia, which releases
// the current number, stays balanced.
void ZVUnitClassUpgrade::SetGraphicEffect(ZVUpgradePlayer& player, int32_t effect)
{
    // Wait for a running first load or last release, then swap the counted
    // media under the lock.
    while (mMedia.IsBusy(sMediaGuard)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::mutex> lock(sMediaGuard.mLock);
    const bool active = mMedia.PeekCount() > 0;
    if (active && mGraphicEffect >= 0 && (mActivateFlags & 64) != 0) player.ReleaseGraphicEffect(mGraphicEffect);
    mGraphicEffect = effect;
    if (active && effect >= 0 && (mActivateFlags & 64) != 0) player.AcquireGraphicEffect(effect);
}

// As SetGraphicEffect, but the button does not depend on the activation flags.
void ZVUnitClassUpgrade::SetButton(ZVUpgradePlayer& player, int32_t button)
{
    while (mMedia.IsBusy(sMediaGuard)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::mutex> lock(sMediaGuard.mLock);
    const bool active = mMedia.PeekCount() > 0;
    if (active && mButton >= 0) player.ReleaseButton(mButton);
    mButton = button;
    if (active && button >= 0) player.AcquireButton(button);
}

// Puts a node into one of nine ability slots, or empties it with kNoSlot. Returns false and
// changes nothing for a slot outside 0 to 8 or an id that is not a node of kind 3.
bool ZVUnitClassUpgrade::SetAbilitySlot(ZVUpgradePlayer& player, int32_t slot, int32_t id)
{
    if (slot < 0 || slot >= 9) return false;
    int32_t kind = 0;
    int32_t effect = 0;
    // The lookup also fills effect, which is used further down for the new id. It stays 0 when the
    // slot is being emptied.
    if (id != kNoSlot && !(player.GetTechNode(id, kind, effect) && kind == 3)) return false;
    while (mMedia.IsBusy(sMediaGuard)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::mutex> lock(sMediaGuard.mLock);
    const bool active = mMedia.PeekCount() > 0;
    const int32_t old = mAbilityIds[size_t(slot)];
    // The old ability's button and calamity are given back before the slot is overwritten, since
    // the id needed for it is gone afterwards.
    if (active && old != kNoSlot && player.IsAbilityAvailable(old)) {
        player.ReleaseNodeButton(old);
        int32_t oldKind = 0;
        int32_t oldEffect = 0;
        if (player.GetTechNode(old, oldKind, oldEffect) && oldEffect == 41) player.RemoveNodeCalamity(old);
    }
    mAbilityIds[size_t(slot)] = id;
    if (id != kNoSlot && active) {
        player.LoadNodeButton(id);
        if (effect == 41) player.ApplyNodeCalamity(id);
    }
    return true;
}

void ZVUnitClassUpgrade::LoadMedia(ZVUpgradePlayer& player, uint32_t flags)
{
    // Kept so that ReleaseMedia and the setters know whether the graphic effect was acquired.
    // ReleaseMedia must decide by these flags, not by those of some other activation.
    mActivateFlags = flags;
    if ((flags & 64) != 0 && mGraphicEffect >= 0) player.AcquireGraphicEffect(mGraphicEffect);
    if (mButton >= 0) player.AcquireButton(mButton);
    for (int32_t id : mAbilityIds) {
        if (id == kNoSlot || !player.IsAbilityAvailable(id)) continue;
        int32_t kind = 0;
        int32_t effect = 0;
        // Calamities are applied for any player, while buttons are loaded for the local player
        // alone.
        if (player.GetTechNode(id, kind, effect) && effect == 41) player.ApplyNodeCalamity(id);
        if (player.IsLocalPlayer()) player.LoadNodeButton(id);
    }
    player.AcquireClassMedia(*mClass);
}

// Counterpart of LoadMedia with the same conditions; a condition changed in one must change in the
// other, or references are left over or given back twice.
void ZVUnitClassUpgrade::ReleaseMedia(ZVUpgradePlayer& player)
{
    if ((mActivateFlags & 64) != 0 && mGraphicEffect >= 0) player.ReleaseGraphicEffect(mGraphicEffect);
    if (mButton >= 0) player.ReleaseButton(mButton);
    for (int32_t id : mAbilityIds) {
        if (id == kNoSlot || !player.IsAbilityAvailable(id)) continue;
        int32_t kind = 0;
        int32_t effect = 0;
        if (player.GetTechNode(id, kind, effect) && effect == 41) player.RemoveNodeCalamity(id);
        if (player.IsLocalPlayer()) player.ReleaseNodeButton(id);
    }
    player.ReleaseClassMedia(*mClass);
    // Cleared last, because the graphic effect's release above still reads it.
    mActivateFlags = 0;
}

// The flags are read only inside the load itself. An activation that does not run the load leaves
// mActivateFlags as it was.
void ZVUnitClassUpgrade::Activate(ZVUpgradePlayer& player, uint32_t flags)
{
    mMedia.Acquire(sMediaGuard, [&] { LoadMedia(player, flags); });
}

void ZVUnitClassUpgrade::Deactivate(ZVUpgradePlayer& player)
{
    mMedia.Release(sMediaGuard, [&] { ReleaseMedia(player); });
}

// Counted apart from Activate, so command items can be held while the media is not, and the other
// way round.
void ZVUnitClassUpgrade::AcquireData(ZVUpgradePlayer& player)
{
    mData.Acquire(sDataGuard, [&] { player.AcquireCommandItems(*mClass); });
}

void ZVUnitClassUpgrade::ReleaseData(ZVUpgradePlayer& player)
{
    mData.Release(sDataGuard, [&] { player.ReleaseCommandItems(*mClass); });
}

// Adds the media this upgrade uses, together with that of its class and related classes, to a set.
// An upgrade without a media count adds nothing.
void ZVUnitClassUpgrade::AddMediaToPreload(ZVUpgradePlayer& player, ZVMediaUsage& set)
{
    while (mMedia.IsBusy(sMediaGuard)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::mutex> lock(sMediaGuard.mLock);
    if (mMedia.PeekCount() <= 0) return;
    if (mGraphicEffect >= 0) set.mGraphicEffects.insert(mGraphicEffect);
    if (mButton >= 0) set.mButtons.insert(mButton);
    // Only entries with an id count; the one made from the class's carried zone has 0 there and is
    // skipped.
    for (const auto& effect : mAreaEffects)
        if (effect.second > 0) set.mAreaEffects.insert(effect.second);
    ZVClassPreloadSet related;
    mClass->AddRelatedClassesToPreload(player, related);
    // The class itself joins the related ones, because its own effect and button may differ from
    // those this upgrade was switched to.
    related.mClassIds.insert(mClass->mId);
    for (int32_t id : related.mClassIds) {
        const ZVUnitClass* c = ZVGetUnitClass(id);
        // Related ids without a loaded class are passed over.
        if (c == nullptr) continue;
        if (c->mGraphicEffect >= 0) set.mGraphicEffects.insert(c->mGraphicEffect);
        if (c->mButton >= 0) set.mButtons.insert(c->mButton);
    }
}

void ZVUnitClassUpgrade::AddAbilityMediaToPreload(ZVUpgradePlayer& player, ZVMediaUsage& set)
{
    while (mMedia.IsBusy(sMediaGuard)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::mutex> lock(sMediaGuard.mLock);
    if (mMedia.PeekCount() <= 0) return;
    for (int32_t id : mAbilityIds)
        if (id != kNoSlot && player.IsAbilityAvailable(id)) player.AddAbilityMediaToSet(id, set);
}

// True when each field has its neutral value, 1 for the factors and 0 for the rest. A field added
// to ClassChanges belongs here and in VisitClassChanges.
bool ZVUnitClassUpgrade::ClassChanges::IsEmpty() const
{
    return mKind15Factor == 1.0f && mKind23Factor == 1.0f && mValue44 == 0.0f && mFlag46 == 0 && mFlag47 == 0 && mFlag48 == 0 && mFlag50 == 0 && mFlag54 == 0 &&
           mHitPointFlag == 0 && mHitPointFactor == 1.0f && mAbilitySlot7 == 0 && mForestWalking == 0;
}

// One walk serves reading and writing, so the order of the calls is the stored layout and both
// directions stay alike.
void ZVUnitClassUpgrade::VisitClassChanges(ZVArchive& a)
{
    ClassChanges& c = mClassChanges;
    a.F32("mKind15Factor", c.mKind15Factor);
    a.F32("mKind23Factor", c.mKind23Factor);
    a.F32("mValue44", c.mValue44);
    a.Bool("mFlag46", c.mFlag46);
    a.Bool("mFlag47", c.mFlag47);
    a.Bool("mFlag48", c.mFlag48);
    a.Bool("mFlag50", c.mFlag50);
    a.Bool("mFlag54", c.mFlag54);
    a.Bool("mHitPointFlag", c.mHitPointFlag);
    a.F32("mHitPointFactor", c.mHitPointFactor, FSFloatRange{0.0f, 1000.0f});
    a.Bool("mAbilitySlot7", c.mAbilitySlot7);
    a.Bool("mForestWalking", c.mForestWalking);
    // Reading restores more than the stored flag: the terrain bit is derived from it and is set
    // only if the whole read succeeded.
    if (a.IsReading() && !a.Failed() && c.mForestWalking != 0) mMovementMask |= 1u << kzvForestWalkingBit;
}

// Second stage of loading. Gives the ids that Load marked as negative their effects and turns them
// positive, so a second call finds nothing left to do. A slot loaded as -9407 becomes 9407 and
// sets mSlotFlag9407.
void ZVUnitClassUpgrade::ReapplyLoadedSlots(ZVUpgradePlayer& player)
{
    // What a direct-unit-class calamity gave the class before the save.
    if (mClassChanges.mForestWalking != 0) mMovementMask |= 1u << kzvForestWalkingBit;
    if (mClassChanges.mAbilitySlot7 != 0 && mAbilityIds[7] != kzvDirectClassAbilityNode)
        SetAbilitySlot(player, 7, kzvDirectClassAbilityNode);
    if (mUpgradeSlots.size() < kzvUpgradeSlotCount) mUpgradeSlots.resize(kzvUpgradeSlotCount, kNoSlot);
    for (size_t slot = 0; slot < mUpgradeSlots.size(); ++slot) {
        const int32_t stored = mUpgradeSlots[slot];
        if (stored >= 0) continue;
        mUpgradeSlots[slot] = -stored;
        // Load negated empty slots too; they get their value back without an effect.
        if (-stored != kNoSlot) DoSlotEffect(player, -stored, true);
    }
}

// Without allowDuplicate an entry is dropped if one with the same first number is listed, whatever
// its second number is.
void ZVUnitClassUpgrade::AddAreaEffect(std::pair<int32_t, int32_t> effect, bool allowDuplicate)
{
    if (!allowDuplicate)
        for (const auto& listed : mAreaEffects)
            if (listed.first == effect.first) return;
    mAreaEffects.push_back(effect);
}

// Matches on the first number only; the second one of old is not looked at. The search runs from
// the back, so without all it is the entry added last that is replaced.
bool ZVUnitClassUpgrade::ReplaceAreaEffect(std::pair<int32_t, int32_t> old, std::pair<int32_t, int32_t> replacement,
                                           bool all)
{
    bool replaced = false;
    for (size_t i = mAreaEffects.size(); i-- > 0;) {
        if (mAreaEffects[i].first != old.first) continue;
        mAreaEffects[i] = replacement;
        replaced = true;
        if (!all) break;
    }
    return replaced;
}

// True while slot 0 is empty. It also turns marked ids positive, and ReapplyLoadedSlots skips
// positive ids, so it belongs after that call on a loaded upgrade.
bool ZVUnitClassUpgrade::IsFinalUpgrade()
{
    for (int32_t& slot : mUpgradeSlots)
        if (slot < 0) slot = -slot;
    return !mUpgradeSlots.empty() && mUpgradeSlots[0] == kNoSlot;
}

// Only asks whether the id sits in an ability slot, not whether the player has the ability
// available.
bool ZVUnitClassUpgrade::CanCastCalamity(int32_t id) const
{
    return std::find(mAbilityIds.begin(), mAbilityIds.end(), id) != mAbilityIds.end();
}

void ZVUnitClassUpgrade::ChangeImprovementLevel(int32_t category, int32_t delta)
{
    mImprovement.ChangeLevel(*mClass, *this, category, delta);
}

// Applies the effect of a slot id, or takes it back when set is false. Some ids are handled here
// by a flag or value of the upgrade; the rest are passed to the player's tech tree for this class.
void ZVUnitClassUpgrade::DoSlotEffect(ZVUpgradePlayer& player, int32_t id, bool set)
{
    const uint8_t flag = set ? 1 : 0;
    switch (id) {
    case 9408: case 6409: case 7230: mSlotFlag9408 = flag; break;
    case 6363: case 7227: case 10175: mFactorC = set ? 0.5f : 1.0f; break;
    case 7255: case 9519: mSlotFlag7255 = flag; break;
    case 9407: mSlotFlag9407 = flag; break;
    case 10177: mSlotFlag10177 = flag; break;
    case 10179: mSlotFlag10179 = flag; break;
    case 10201: {
        int32_t value = 0;
        if (!set) {
            // Taking it back returns to the class's value and passes it on to the player's units
            // of this class, so that they and the upgrade agree. When setting, nothing changes if
            // the player has no value to give.
            mDb488Current = mClass->mDb488;
            player.SetUnitsDb488(mClass->mId, mDb488Current);
        } else if (player.GetPower84Value(value)) {
            mDb488Current = value;
            player.SetUnitsDb488(mClass->mId, value);
        }
        break;
    }
    default: {
        // Only an id the player's tree knows has effects; others do nothing.
        int32_t kind = 0;
        int32_t effect = 0;
        if (player.GetTechNode(id, kind, effect)) player.ApplyNodeEffects(id, mClass->mId, set);
        break;
    }
    }
}

// Puts an id into a slot of this upgrade only. A new id goes to slot 0 or 1 if one of them is
// empty, whatever slot was asked for; the requested slot counts when both are taken or when
// kNoSlot empties it. A slot out of range becomes 0.
void ZVUnitClassUpgrade::ApplyUpgradeSlot(ZVUpgradePlayer& player, int32_t slot, int32_t id)
{
    for (int32_t& s : mUpgradeSlots)
        if (s < 0) s = -s;
    if (mUpgradeSlots.size() < kzvUpgradeSlotCount) mUpgradeSlots.resize(kzvUpgradeSlotCount, kNoSlot);
    if (slot < 0 || slot >= int32_t(kzvUpgradeSlotCount)) slot = 0;
    if (id != kNoSlot) {
        if (mUpgradeSlots[0] == kNoSlot)
            slot = 0;
        else if (mUpgradeSlots[1] == kNoSlot)
            slot = 1;
    }
    int32_t& entry = mUpgradeSlots[size_t(slot)];
    // The old effect is undone before the new one is applied, because ids can share a flag.
    // Replacing 7255 by 9519 clears mSlotFlag7255 and sets it again; the other order would leave
    // it cleared.
    if (entry != kNoSlot) DoSlotEffect(player, entry, false);
    entry = id;
    if (id != kNoSlot) DoSlotEffect(player, id, true);
}

// Sets the slot here and then in the owner's upgrade of the class the unit packs or unpacks into,
// so that the unit keeps its upgrade when it changes form.
void ZVUnitClassUpgrade::SetUpgradeSlot(ZVUnit& unit, ZVUpgradePlayer& owner, int32_t slot, int32_t id)
{
    for (int32_t& s : mUpgradeSlots)
        if (s < 0) s = -s;
    if (mUpgradeSlots.size() < kzvUpgradeSlotCount) mUpgradeSlots.resize(kzvUpgradeSlotCount, kNoSlot);
    if (slot < 0 || slot >= int32_t(kzvUpgradeSlotCount)) slot = 0;
    // The same choice as in ApplyUpgradeSlot, made here first so that slot already names the entry
    // really used when it is passed on to the counterpart.
    if (id != kNoSlot) {
        if (mUpgradeSlots[0] == kNoSlot)
            slot = 0;
        else if (mUpgradeSlots[1] == kNoSlot)
            slot = 1;
    }
    ApplyUpgradeSlot(owner, slot, id);

    const ZVUnitClass* unitClass = unit.GetClass();
    const ZVUnitClass* counterpart = unitClass != nullptr ? SlotCounterpart(*unitClass) : nullptr;
    if (counterpart == nullptr) return;
    auto* getUpgrade = ZVGetUnitServices().mGetUpgrade;
    ZVUnitClassUpgrade* other = getUpgrade != nullptr ? getUpgrade(unit.GetOwner(), counterpart->mId) : nullptr;
    // If the counterpart's upgrade is this one, a second call would put the id into another slot
    // or apply it twice.
    if (other == nullptr || other == this) return;
    if (other->mUpgradeSlots.size() < kzvUpgradeSlotCount) other->mUpgradeSlots.resize(kzvUpgradeSlotCount, kNoSlot);
    // A negative entry has not had its effect applied since loading. Emptying it keeps
    // ApplyUpgradeSlot from undoing an effect that is not there.
    if (other->mUpgradeSlots[size_t(slot)] < 0) other->mUpgradeSlots[size_t(slot)] = kNoSlot;
    other->ApplyUpgradeSlot(owner, slot, id);
}

// Null when there is no pack or unpack class, when it is the class itself, or when it moves on
// water and this class does not. The reverse, a water class with a land counterpart, is accepted.
const ZVUnitClass* ZVUnitClassUpgrade::SlotCounterpart(const ZVUnitClass& unitClass)
{
    const ZVUnitClass* counterpart = unitClass.mPackUnpackClass;
    if (counterpart == nullptr || counterpart == &unitClass) return nullptr;
    const bool counterpartOnWater = (counterpart->mMovementDomain & kzvDomainWater) != 0;
    const bool classOnWater = (unitClass.mMovementDomain & kzvDomainWater) != 0;
    return counterpartOnWater && !classOnWater ? nullptr : counterpart;
}

void ZVUnitClassUpgrade::CopyImprovementsTo(ZVUnitClassUpgrade& other) const
{
    // Levels start at 1, so a level of 3 means two single steps. They are added to what other
    // already has: if it stands at level 2 it ends at 4, so equal levels need an unimproved
    // target.
    for (int32_t category = 0; category < kzvImprovementCategories; ++category)
        for (int32_t i = 1; i < mImprovement.GetLevel(category); ++i) other.ChangeImprovementLevel(category, 1);
    other.mSlotFlag7255 = mSlotFlag7255;
    other.mSlotFlag9407 = mSlotFlag9407;
    other.mSlotFlag10177 = mSlotFlag10177;
    other.mSlotFlag10179 = mSlotFlag10179;
    other.mRangeFactor = mRangeFactor;
    other.mSlotFlag9408 = mSlotFlag9408;
    other.mTechFlagA = mTechFlagA;
}

namespace {

constexpr uint32_t kMaxCustomNameBytes = 256;

// The saved fields, listed once for saving and loading.
struct SavedUpgrade {
    UWideString mName;
    std::array<int32_t, kzvImprovementCategories> mLevels{};
    int32_t mPoints = 0;
    uint8_t m7255 = 0, m9407 = 0, m10177 = 0, m10179 = 0, m9408 = 0, mTechA = 0, mTechB = 0;
    float mOneFactor = 1, mRangeFactor = 0;
    std::vector<int32_t> mSlots;
    int32_t mDb488Current = 0, mDb488 = 0;

    // The order and width of these calls are the saved layout. ZVUnitClassUpgrade::Load(FSFile&)
    // works out byte counts from it, so a field added here changes the numbers there.
    long Visit(ZVArchive& a)
    {
        a.Text("mCustomName", mName, kMaxCustomNameBytes);
        for (int32_t& level : mLevels) {
            a.I32("mLevels", level);
            // Refuses levels outside the range when reading, so that ReapplyLevels never gets a
            // level below 1 or a huge count to step through.
            if (a.IsReading() && (level < 1 || level > kzvMaxImprovementLevel)) a.Fail();
        }
        a.I32("mPoints", mPoints);
        a.U8("mSlotFlag7255", m7255);
        a.U8("mSlotFlag9407", m9407);
        a.F32("mOneFactor", mOneFactor);
        a.U8("mSlotFlag10177", m10177);
        a.U8("mSlotFlag10179", m10179);
        a.F32("mRangeFactor", mRangeFactor);
        a.U8("mSlotFlag9408", m9408);
        a.U8("mTechFlagA", mTechA);
        a.U8("mTechFlagB", mTechB);
        uint32_t count = uint32_t(mSlots.size());
        // The count is limited before the list is resized. On writing it already equals the size
        // and the resize does nothing.
        if (!a.Count("mUpgradeSlots", count, kzvUpgradeSlotCount, 4)) return a.Result();
        mSlots.resize(count);
        for (int32_t& slot : mSlots) a.I32("slot", slot);
        a.I32("mDb488Current", mDb488Current);
        a.I32("mDb488", mDb488);
        return a.Result();
    }
};

} // namespace

// Copies the state into SavedUpgrade and writes it from there. Values that follow from the class
// and the levels, such as attack or hit points, are not saved; Load computes them again.
long ZVUnitClassUpgrade::Save(std::vector<uint8_t>& out) const
{
    SavedUpgrade s;
    s.mName = mCustomName;
    s.mLevels = mImprovement.mLevels;
    s.mPoints = mImprovement.mPoints;
    s.m7255 = mSlotFlag7255;
    s.m9407 = mSlotFlag9407;
    s.mOneFactor = mOneFactor;
    s.m10177 = mSlotFlag10177;
    s.m10179 = mSlotFlag10179;
    s.mRangeFactor = mRangeFactor;
    s.m9408 = mSlotFlag9408;
    s.mTechA = mTechFlagA;
    s.mTechB = mTechFlagB;
    // A slot loaded and not yet applied is held negated; it is saved as the
    // id itself, so a save of a loaded game matches the save it came from.
    for (int32_t slot : mUpgradeSlots) s.mSlots.push_back(slot < 0 ? -slot : slot);
    s.mDb488Current = mDb488Current;
    s.mDb488 = mDb488;
    ZVArchive writer = ZVArchive::Writer(out);
    return s.Visit(writer);
}

// Everything is read into a local first, so a failed read returns its error and leaves the upgrade
// as it was. After success the slots are still only marked, and ReapplyLoadedSlots has to follow.
long ZVUnitClassUpgrade::Load(const uint8_t* data, size_t size)
{
    SavedUpgrade s;
    ZVArchive reader = ZVArchive::Reader(data, size);
    if (const long result = s.Visit(reader); result != 0) return result;

    // Start from the class's values so that the loaded levels apply once.
    mImprovement = ZVUnitClassImprovement();
    // The levels are at their starting state here, so this reset yields plain class values.
    ResetFromClass();
    mCustomName = s.mName;
    mSlotFlag7255 = s.m7255;
    mSlotFlag9407 = s.m9407;
    mOneFactor = s.mOneFactor;
    mSlotFlag10177 = s.m10177;
    mSlotFlag10179 = s.m10179;
    // Has to be set before the levels are applied, because category 11 computes the range with it.
    mRangeFactor = s.mRangeFactor;
    mSlotFlag9408 = s.m9408;
    mTechFlagA = s.mTechA;
    mTechFlagB = s.mTechB;
    mDb488Current = s.mDb488Current;
    mDb488 = s.mDb488;
    // The loaded levels are applied afresh to the class's values.
    mImprovement.mLevels = s.mLevels;
    mImprovement.mPoints = s.mPoints;
    // Points end as loaded: ReapplyLevels takes off and adds back the same amount for each
    // category.
    mImprovement.ReapplyLevels(*mClass, *this);
    // Loaded slot ids are marked negative until they are applied again.
    mUpgradeSlots.clear();
    // The minus sign means that the effect is still to be applied. An id of 0 has no sign to carry
    // and counts as already applied.
    for (int32_t id : s.mSlots) mUpgradeSlots.push_back(-id);
    while (mUpgradeSlots.size() < kzvUpgradeSlotCount) mUpgradeSlots.push_back(kNoSlot);
    return 0;
}

// Empty text when no media is held. A long class name is cut so that the line fits the buffer,
// which snprintf keeps terminated.
std::string ZVUnitClassUpgrade::PrintMediaCount() const
{
    const int32_t count = mMedia.PeekCount();
    if (count <= 0) return {};
    char line[256];
    std::snprintf(line, sizeof line, "\t%s has a media count of %d\n", static_cast<const char*>(mClass->GetName()),
                  count);
    return line;
}

// ---- the player's default routes to the class's own slots ----

void ZVUpgradePlayer::AcquireClassMedia(const ZVUnitClass& c) { c.AcquireMediaForPlayer(*this); }
void ZVUpgradePlayer::ReleaseClassMedia(const ZVUnitClass& c) { c.ReleaseMediaForPlayer(*this); }
void ZVUpgradePlayer::AcquireCommandItems(const ZVUnitClass& c) { c.AcquireCommandItemsForPlayer(*this); }
void ZVUpgradePlayer::ReleaseCommandItems(const ZVUnitClass& c) { c.ReleaseCommandItemsForPlayer(*this); }

// The record is built in memory first, so an error while building it leaves the file untouched.
long ZVUnitClassUpgrade::Save(FSFile& file) const
{
    std::vector<uint8_t> bytes;
    if (const long result = Save(bytes); result != 0) return result;
    return file.Write(bytes.data(), (unsigned long)bytes.size());
}

// Reads exactly one record and leaves the file right behind it, so that whatever follows can be
// read next. The record gives no total length; it is found in three steps from the name length and
// the slot count, and the bytes then go to the other Load, which does the checking of the fields.
long ZVUnitClassUpgrade::Load(FSFile& file)
{
    std::vector<uint8_t> bytes;
    // Appends count bytes to the buffer. The position is kept as an index because resizing may
    // move the data; a count of 0 does not touch the file.
    auto take = [&](size_t count) -> long {
        const size_t at = bytes.size();
        bytes.resize(at + count);
        return count == 0 ? 0 : file.Read(bytes.data() + at, (unsigned long)count);
    };
    // Puts four bytes together with the lowest first, independent of the machine's own byte order.
    auto word = [&](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    if (const long result = take(4); result != 0) return result;
    const uint32_t nameBytes = word(0);
    // Checked before the next read, so that a damaged length cannot make the buffer grow without
    // limit.
    if (nameBytes > kMaxCustomNameBytes + 2) return kzvArchiveBadData;
    // The name, the levels and points, the flags and factors, the slot count.
    if (const long result = take(nameBytes + 64 + 4 + 15 + 4); result != 0) return result;
    // The slot count is the last word read so far.
    const uint32_t slots = word(bytes.size() - 4);
    if (slots > kzvUpgradeSlotCount) return kzvArchiveBadData;
    // The 8 bytes after the slots are mDb488Current and mDb488. With a name of 10 bytes and 3
    // slots the whole record is 4 + 97 + 20 = 121 bytes.
    if (const long result = take(4 * size_t(slots) + 8); result != 0) return result;
    return Load(bytes.data(), bytes.size());
}
