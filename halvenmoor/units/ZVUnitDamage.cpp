// Damage, death and remains of the simple unit (the full unit inherits them).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "corvane/util/URandom.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIForest.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVEventEffects.h"
#include "halvenmoor/unitclasses/ZVSpecialAbility.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"

// The one record of hooks and settings the damage code reads, built on the first call and shared
// from then on. A hook may be null, so callers here test it before the call.
ZVCombatServices& ZVGetCombatServices()
{
    static ZVCombatServices services;
    return services;
}

// Reads the stance in one direction: what the first player holds towards the second. 0 is
// friendly. Two missing players compare as equal and get 0, while one missing player, or a number
// past the end of the stance table, gives 1.
int32_t ZVGetStance(const RTSPlayer* of, const RTSPlayer* towards)
{
    if (of == towards) return 0;
    if (of == nullptr || towards == nullptr) return 1;
    if (const auto* player = dynamic_cast<const ZVPlayer*>(of)) {
        const uint32_t number = towards->GetPlayerNumber();
        if (number < player->mStance.size()) return player->mStance[number];
    }
    return 1;
}

bool ZVIsFriendly(const RTSPlayer* of, const RTSPlayer* towards) { return ZVGetStance(of, towards) == 0; }

namespace {


// floor(d * f) of the simulation's single-precision product.
int32_t FloorTimes(int32_t d, float f) { return int32_t(std::floor(float(d) * f)); }

float DifficultyFactor(const ZVCombatServices& services)
{
    if (!services.mUsesDifficultyLevels) return 1.0f;
    switch (services.mDifficultyLevel) {
    case 1: return ZVWorldTable::GetFloat(91);
    case 2: return ZVWorldTable::GetFloat(92);
    default: return ZVWorldTable::GetFloat(90);
    }
}

// The class of the unit that launched a projectile while that unit is in the
// game, else the unit's own.
const ZVUnitClass* LauncherClass(const ZVUnit& attacker)
{
    const ZVComplexUnit* full = attacker.GetComplexUnit();
    if (const ZVComplexUnit* maker = full != nullptr ? ZVMaker(*full) : nullptr) return maker->GetClass();
    return attacker.GetClass();
}

struct StageThreshold {
    float mShare;
    uint32_t mEvent;
    int mCondition; // 0 always, 1 distance and switch 0, 2 distance and switch 1
};
// The shares are parts of the maximum hit points. A fall from 0.9 to 0.5 passes 0.8 and 0.6, so
// events 82 and 83 are due, the second subject to its condition.
constexpr StageThreshold kStages[] = {{0.8f, 82, 0}, {0.6f, 83, 1}, {0.4f, 84, 2}, {0.2f, 85, 1}, {0.05f, 86, 1}};

// Asked when a stage is created, not when it is removed. Conditions 1 and 2 need opposite switch
// settings, so 83 and 84 do not both appear under one setting.
bool StageShown(int condition)
{
    const ZVCombatServices& s = ZVGetCombatServices();
    if (condition == 0) return true;
    if (s.mEffectDistance < 12.0f) return false;
    return condition == 1 ? s.mDetailSwitch == 0 : s.mDetailSwitch == 1;
}

void CreateStageEffect(ZVUnit& unit, uint32_t event)
{
    ZVEventCall call;
    call.mEvent = event;
    // Keeping the effect files its ids under the event number, the same number
    // RemoveDamageStageEffects later passes to RemoveStatus.
    call.mKeep = true;
    unit.CreateEvent(call);
}

// A gate shows its stages on its root and its first part.
template <class F>
void ForStageUnits(ZVUnit& unit, F f)
{
    ZVComplexUnit* full = unit.GetComplexUnit();
    if (full == nullptr || unit.GetClass() == nullptr || unit.GetClass()->mKind != 25) {
        f(unit);
        return;
    }
    ZVComplexUnit* root = full;
    // The step limit ends the climb if the parent links ever form a ring.
    for (int steps = 0; root->mLinkedParent.Get() != nullptr && steps < 1000; ++steps) root = root->mLinkedParent.Get();
    f(*root);
    if (ZVComplexUnit* part = root->mLinkedChild.Get()) f(*part);
}

} // namespace

void ZVUnit::RemoveStatus(int32_t status)
{
    ZVUnitServices& services = ZVGetUnitServices();
    if (services.mRemoveUnitStatus != nullptr)
        services.mRemoveUnitStatus(*this, status);
    else
        ZVUnitClass::RemoveUnitStatus(status, *this);
}

void ZVUnit::CreateEvent(const ZVEventCall& call)
{
    ZVCombatServices& services = ZVGetCombatServices();
    std::vector<uint32_t> ids;
    if (services.mCreateEvent != nullptr) ids = services.mCreateEvent(*this, call);
    if (call.mKeep) AddEventEffect(ids, call.mEvent);
}

void ZVUnit::CreateEvent(uint32_t event, uint32_t variant, ZVUnit* other, bool ownerOnlySound, bool keep)
{
    ZVEventCall call;
    call.mEvent = event;
    call.mVariant = variant;
    call.mOther = other;
    call.mOwnerOnlySound = ownerOnlySound;
    call.mKeep = keep;
    CreateEvent(call);
}

// Takes a hit in a fixed order: guards, changes to the damage, reports, loss of hit points or
// death, and last a possible conversion. The changes to d apply to full units; a simple unit takes
// the damage as given. Factors are applied one after another and most round down at once, so their
// order matters: 3 times 0.5 and then 1.5 gives 1, the other way round gives 2.
void ZVUnit::TakeDamage(ZVUnit* attacker, int32_t damage, uint32_t attackerPlayer, bool extra, bool scale)
{
    ZVCombatServices& services = ZVGetCombatServices();
    ZVComplexUnit* full = mComplexUnit;
    RTSPlayer* owner = GetOwner();
    // An attached part takes the hit for the unit.
    if (full != nullptr && full->mLinkedChild.Get() != nullptr && full->mLinkedChild.Get() != full) {
        // The part gets the unchanged damage and runs its own guards and factors, while this unit
        // loses nothing. The self test above keeps a unit linked to itself from recursing without
        // end.
        full->mLinkedChild->TakeDamage(attacker, damage, attackerPlayer, extra, scale);
        return;
    }
    if (services.mScenarioPlaying && !services.mScenarioDamageOn) return;
    if (full != nullptr && full->mCombat.mInvulnerable != 0) return;
    if (mHitPoints <= 0) return;
    const int32_t before = mHitPoints;
    int32_t d = damage;
    ZVComplexUnit* responsible = nullptr;

    if (full != nullptr) {
        const ZVUnitClass* fc = full->GetClass();
        const ZVSpecialAbility ability(*fc);
        bool haveAttacker = attacker != nullptr;
        d = full->ModifyIncomingDamage(d);
        if (full->mConstructionComplete == 0) {
            const int32_t set = ZVWorldTable::GetInteger(94);
            if (set > 0 && mClass->IsInUnitSet(uint32_t(set))) d = FloorTimes(d, ZVWorldTable::GetFloat(94));
        }
        const int32_t kind = ability.GetKind();
        if (fc->mIsFreeMoving == 0 && full->mCombat.mAbilityFactorOverride == 0 && (kind == 2 || kind == 3 || kind == 4) &&
            haveAttacker) {
            // Set -1 accepts any attacker, and one outside the world passes whatever its class;
            // otherwise the launcher's class must be in the set. This factor rounds to the
            // nearest: 7 times 0.5 gives 4, where FloorTimes would give 3.
            const ZVUnitClass* lc = LauncherClass(*attacker);
            if (ability.GetUnitSet() == -1 || attacker->GetWorldLink() == nullptr ||
                (lc != nullptr && ability.GetUnitSet() >= 0 && lc->IsInUnitSet(uint32_t(ability.GetUnitSet()))))
                d = int32_t(std::floor(float(d) * ability.GetFactor() + 0.5f));
        }
        if (mClass->mDamageMultiplier > 0.0f && full->mCombat.mClassFactorGate > 0.01f) {
            d = FloorTimes(d, mClass->mDamageMultiplier);
            ZVEventCall call;
            call.mEvent = 56;
            call.mVariant = uint32_t(full->mAnimationRecordVariant < 0 ? 0 : full->mAnimationRecordVariant);
            call.mKeep = false;
            CreateEvent(call);
        }
        if (full->mCombat.mSubmerged != 0 && ability.IsPresent()) d = FloorTimes(d, ability.GetSecondFactor());
        if (full->mCombat.mLauncherFactor != 0 && ability.IsPresent()) {
            if (!haveAttacker) goto apply;
            const ZVComplexUnit* af = attacker->GetComplexUnit();
            const ZVComplexUnit* launcher = af != nullptr ? ZVMaker(*af) : nullptr;
            // The factor needs an attacker in the world whose maker is still in the game and whose
            // maker's class has the ability's bit. A negative bit index matches nothing.
            if (attacker->GetWorldLink() != nullptr && launcher != nullptr && launcher->GetClass() != nullptr &&
                ability.GetBitIndex() >= 0 && launcher->GetClass()->mUnitSetBits.Test(uint32_t(ability.GetBitIndex())))
                d = FloorTimes(d, ability.GetSecondFactor());
        }
        if (!haveAttacker) goto apply;
        {
            const ZVUnitClass* ac = attacker->GetClass();
            const ZVComplexUnit* af = attacker->GetComplexUnit();
            // Replaces everything worked out so far with the full maximum, so earlier reductions
            // no longer count; the computer player's factor below can still scale it.
            if (ac != nullptr && ac->mFinishingThreshold > 0.0f && af != nullptr && af->mFlags.Test(9))
                d = GetMaxHitPoints();
            RTSPlayer* attackerOwner = attacker->GetOwner();
            // The lower bound keeps a weak hit from vanishing: 1 times 0.5 rounds down to 0 and
            // becomes 1. A hit already at 0 stays 0.
            if (services.mIsComputerPlayer != nullptr && services.mIsComputerPlayer(attackerOwner) && scale && d > 0)
                d = std::max(1, FloorTimes(d, DifficultyFactor(services)));
            if (ac != nullptr && ac->mLifeStealFactor > 0.0f) {
                // The gain follows the damage, not the hit points lost: 40 damage at 0.5 gives 20
                // even if the target had 5 left. The 64-bit sum cannot overflow before the cap.
                const int32_t gain = FloorTimes(d, ac->mLifeStealFactor);
                const int32_t most = attacker->GetMaxHitPoints();
                const int64_t healed = std::min<int64_t>(int64_t(attacker->mHitPoints) + gain, most);
                attacker->SetHitPoints(int32_t(healed), true);
            }
            if (attacker->GetWorldLink() != nullptr) {
                bool counts = false;
                if (attackerOwner != owner && ZVGetStance(owner, attackerOwner) != 0)
                    counts = true;
                else if (af != nullptr && attacker != this && af->mCombat.mAlertCounter != 0)
                    counts = true;
                if (counts) {
                    // The maker answers for the hit if it is still in the game, else the attacker
                    // itself. The conversion at the end uses the same pointer, so clearing it here
                    // rules that out too.
                    responsible = af != nullptr && ZVMaker(*af) != nullptr ? ZVMaker(*af) : const_cast<ZVComplexUnit*>(af);
                    if (responsible != nullptr && responsible->GetClass() != nullptr &&
                        !IsTargetOf(*responsible->GetClass()))
                        responsible = nullptr;
                    if (responsible != nullptr) {
                        if (!fc->mClassFlags.Test(9) && fc->mIsProjectileKind == 0) full->mAttacker.Set(responsible);
                        // The new state's handler runs at once, before the hit points drop. A held
                        // unit, or one whose class lacks state 2018, stays in state 5000.
                        if (full->GetStateCode() == 5000 && full->mHeld == 0 && fc->GetStateByCode(2018) != nullptr) {
                            full->SetState(2018);
                            full->RunStateHandler();
                        }
                    }
                }
            }
        }
    }

apply:
    const int32_t after = std::max(0, before - d);
    if (services.mUnitDamaged != nullptr) services.mUnitDamaged(owner, attackerPlayer, d, *this);
    {
        const ZVUnitClass* ac = attacker != nullptr ? attacker->GetClass() : nullptr;
        if (!(ac != nullptr && ac->mIsProjectileKind != 0 && !mClass->mClassFlags.Test(2)))
            CreateEvent(9, 0, attacker, false, false);
    }
    if (services.mUnderAttack != nullptr) services.mUnderAttack(owner, attacker, *this);
    if (services.mLocalPlayer != nullptr && owner != services.mLocalPlayer &&
        ZVGetStance(services.mLocalPlayer, owner) == 0 && services.mPostToInterface != nullptr &&
        (mClass->IsBuilding() || mClass->mClassFlags.Test(26)))
        services.mPostToInterface(4, *this);

    if (after > 0) {
        if (GetWorldLink() != nullptr && full != nullptr && full->mConstructionComplete != 0) {
            const int32_t most = GetMaxHitPoints();
            if (most > 0) CreateDamageStageEffects(*this, float(before) / float(most), float(after) / float(most));
        }
        mHitPoints = after;
    } else {
        const int32_t kind = mClass->mKind;
        if (kind == 0 || kind == 1) {
            // Kinds 0 and 1 run out of hit points without a call to Die, a death event or a
            // statistic.
            mHitPoints = 0;
        } else {
            RTSPlayer* attackerOwner = attacker != nullptr ? attacker->GetOwner() : nullptr;
            if (full != nullptr && owner != services.mFirstPlayer && owner != attackerOwner && kind != 12 &&
                services.mCountStatistic != nullptr && attackerOwner != nullptr)
                services.mCountStatistic(attackerOwner,
                                         (kind == 2 || kind == 19 || kind == 25 || kind == 24) ? 2u : 3u);
            // The size of the blow picks the event: 70 stays at 118, 71 gives 119, 101 gives 120
            // and 1001 gives 134. Class 1875 can keep 118 at any damage.
            uint32_t event = 118;
            if (mClass->mId == 1875 && GetWorldLink() != nullptr && full != nullptr && !full->mFlags.Test(25))
                event = 118;
            else if (d > 1000)
                event = 134;
            else if (d > 100)
                event = 120;
            else if (d > 70)
                event = 119;
            ZVEventCall call;
            call.mEvent = event;
            call.mVariant = full != nullptr && full->mAnimationRecordVariant > 0 ? uint32_t(full->mAnimationRecordVariant) : 0;
            call.mOwnerOnlySound = true;
            call.mKeep = false;
            CreateEvent(call);
            if (ZVComplexUnit* maker = full != nullptr ? ZVMaker(*full) : nullptr;
                maker != nullptr && maker->GetClass() != nullptr && maker->GetClass()->mId == 507 &&
                full->mCombat.mInvulnerable == 0)
                maker->mCombat.mProjectileLost = 1;
            // Die returns at once when the hit points are 0, so it has to run before the next line
            // clears them.
            Die(true, false, false, false, attacker != nullptr ? attacker->GetID() : krtsNoUnitID);
            mHitPoints = 0;
        }
    }
    if (services.mPostToInterface != nullptr && owner == services.mLocalPlayer && owner != nullptr) {
        if (mClass->mKind != 1) services.mPostToInterface(1, *this);
        if (full != nullptr) services.mPostToInterface(2, *this);
    }

    // A hit may convert its target.
    URandom* random = ZVGetUnitServices().mRandom;
    if (responsible != nullptr && responsible->GetStats() != nullptr && responsible->GetStats()->mConversionRate > 0.0f &&
        responsible->GetWorldLink() != nullptr && GetWorldLink() != nullptr && random != nullptr) {
        // The roll, then whether the converter's class takes this target.
        bool busy = false;
        // The draw comes first in this chain, so a number is used up even when the target is
        // outside set 203. Reordering these tests would shift the random sequence.
        if (float(random->Generate()) < responsible->GetStats()->mConversionRate && mClass->IsInUnitSet(203) &&
            full != nullptr && responsible->GetClass() != nullptr &&
            responsible->GetClass()->CanConvertUnit(*responsible, *full, busy) && services.mConvertUnit != nullptr) {
            ZVUnitClassUpgrade* stats = responsible->GetStats();
            // The factor is 1 just while the conversion runs. Keeping the stats pointer makes the
            // restore reach the same object even if the hook changes what GetStats returns.
            const float saved = stats->mFactorA;
            stats->mFactorA = 1.0f;
            services.mConvertUnit(*this, *responsible);
            stats->mFactorA = saved;
        }
    }
}

bool ZVUnit::IsTargetOf(const ZVUnitClass& attackerClass) const
{
    (void)attackerClass;
    return mClass != nullptr && mClass->IsTargetable();
}

// The death steps common to simple and full units. The death report and the notice to the owner at
// the end are made here for simple units alone.
void ZVUnit::Die(bool cause, bool removed, bool replaced, bool noSpawn, uint32_t extra)
{
    (void)noSpawn;
    // A second call does nothing, so the event and the notices are not repeated.
    if (mHitPoints == 0) return;
    ZVCombatServices& services = ZVGetCombatServices();
    // The tile is read once so that sight is removed and added at the same place: removed before
    // the hit points and resource change, added after.
    const int32_t x = GetTileX(), y = GetTileY();
    RemoveSightAt(x, y);
    mHitPoints = 0;
    CreateEvent(7, 0, nullptr, false, false);
    if (mClass != nullptr && (mClass->mClassFlags.Test(53) || mClass->mKind == 6 || mClass->mKind == 22))
        mResourceAmount = 0;
    AddSightAt(x, y);
    if (!ZVGetUnitServices().mSecondEditorSwitch && services.mPostToInterface != nullptr)
        services.mPostToInterface(3, *this);
    if (mComplexUnit == nullptr && services.mUnitDied != nullptr) {
        ZVUnit* attacker = nullptr;
        (void)extra;
        services.mUnitDied(GetOwner(), *this, removed || replaced, false, attacker);
    }
    if (mComplexUnit == nullptr && GetOwner() != nullptr)
        GetOwner()->OnUnitDeparted(*this, removed ? 1 : 0, replaced ? 1 : 0, cause ? extra : krtsNoUnitID);
}

// Stores the value as given, with no cap and without calling Die, so a caller that heals has to
// apply the maximum itself, as the life steal in TakeDamage does.
void ZVUnit::SetHitPoints(int32_t hitPoints, bool withEffects)
{
    ZVComplexUnit* full = mComplexUnit;
    // A holder brought to no hit points without its death still lets its
    // cargo go as a fallen holder does (a fortress's dies with it).
    if (full != nullptr && hitPoints <= 0 && mHitPoints > 0)
        full->SettleCargo(mClass != nullptr && mClass->LetsCargoOutWhenFalling());
    if (hitPoints != mHitPoints) {
        // Has to come before the assignment, because the old share is computed from mHitPoints. A
        // fall set through here adds no stage effects.
        if (withEffects && hitPoints > mHitPoints && full != nullptr && full->mConstructionComplete != 0 &&
            mClass != nullptr && mClass->IsBuilding()) {
            const int32_t most = GetMaxHitPoints();
            if (most > 0) RemoveDamageStageEffects(*this, float(mHitPoints) / float(most), float(hitPoints) / float(most));
        }
        mHitPoints = hitPoints;
        ZVCombatServices& services = ZVGetCombatServices();
        if (GetWorldLink() != nullptr && GetOwner() == services.mLocalPlayer && GetOwner() != nullptr &&
            services.mPostToInterface != nullptr)
            services.mPostToInterface(2, *this);
    }
    if (mClass != nullptr && mClass->mDbByte888 != 0 && mHitPoints <= 0 && full != nullptr &&
        ZVGetCombatServices().mStartUpdating != nullptr)
        ZVGetCombatServices().mStartUpdating(*full);
}

// A stage appears when the share drops below it, so a unit at exactly 0.8 does not show 82 yet.
// One hit can create several stages.
void ZVUnit::CreateDamageStageEffects(ZVUnit& stageUnit, float oldShare, float newShare)
{
    for (const StageThreshold& stage : kStages)
        if (oldShare >= stage.mShare && newShare < stage.mShare && StageShown(stage.mCondition))
            ForStageUnits(stageUnit, [&](ZVUnit& u) { CreateStageEffect(u, stage.mEvent); });
}

// The mirror of the creation test: a rise from 0.55 to 0.7 takes 83 off and leaves 82. StageShown
// is not asked, so an effect made under earlier settings goes too.
void ZVUnit::RemoveDamageStageEffects(ZVUnit& stageUnit, float oldShare, float newShare)
{
    for (const StageThreshold& stage : kStages)
        if (oldShare < stage.mShare && stage.mShare <= newShare)
            ForStageUnits(stageUnit, [&](ZVUnit& u) { u.RemoveStatus(int32_t(stage.mEvent)); });
}

// A negative amount adds to the resource; the 64-bit difference cannot overflow and is capped at
// the 32-bit maximum.
void ZVUnit::ConsumeResource(int32_t amount)
{
    // Tells the call that empties the resource from a later one on an empty unit: for type 3 the
    // first starts the decay, the later one removes the remains.
    const bool had = mResourceAmount > 0;
    const int64_t left = int64_t(mResourceAmount) - amount;
    if (left > 0) {
        mResourceAmount = int32_t(std::min<int64_t>(left, std::numeric_limits<int32_t>::max()));
        return;
    }
    mResourceAmount = 0;
    ZVCombatServices& services = ZVGetCombatServices();
    if (mClass != nullptr && mClass->mDbByte888 != 0 && mComplexUnit != nullptr && GetTile() != nullptr &&
        services.mStartUpdating != nullptr)
        services.mStartUpdating(*mComplexUnit);
    if (mResourceType == 3) {
        if (mHitPoints > 0) TakeDamage(nullptr, 1000, 0, true, false);
        if (had) {
            RemoveStatus(29);
            RemoveStatus(6);
            // The argument is evaluated before StartDecay sets the state to 4, so it tests the
            // earlier state.
            StartDecay(mDecayState == 0 || mDecayState == 1);
        } else {
            RemoveRemains();
        }
    } else if (mClass != nullptr && mClass->mKind == 1) {
        // Class, position and heading are read after RemoveRemains, so the unit has to outlive
        // that call.
        RemoveRemains();
        if (mClass->mRemainsClass != nullptr && GetTile() != nullptr && services.mCreateRemains != nullptr)
            services.mCreateRemains(*mClass->mRemainsClass, mPosition, mHeading);
    }
}

void ZVUnit::UpdateForestAfterGathering(const ZVUnit& gatherer)
{
    if (GetTileX() == krtsNoTile || GetTileY() == krtsNoTile) return;
    ZVAIForest* forest = gAIContinentManager.GetForestAt(GetTileX(), GetTileY());
    const uint32_t now = ZVGetSimulationClock().mNowMs;
    if (forest == nullptr || forest->mNextAmbientTime > now || forest->GetTileCount() < 2) return;
    long radius = 3, count = 3;
    const ZVUnitClass* g = gatherer.GetClass();
    if (g != nullptr && (g->mKind == 6 || g->mKind == 22)) {
        radius = ZVAIDrawBetween(0, 2);
        count = ZVAIDrawBetween(1, 2);
    }
    forest->ReleaseAmbientUnits(ZVAIForest::Point(GetTileX(), GetTileY()), radius, count);
    // The waiting time belongs to the forest, not the gatherer: whoever gathers there next
    // releases nothing for roughly two to four and a half minutes.
    forest->mNextAmbientTime = now + uint32_t(ZVAIDrawBetween(125000, 275000));
}

// Starts at state 4, from which AdvanceDecay goes through 5, 6 and 7 and then removes the remains.
// The stages last 6000, 3000, 8000 and 6000 ms, 23 seconds in all.
void ZVUnit::StartDecay(bool watch)
{
    ZVCombatServices& services = ZVGetCombatServices();
    mDecayState = 4;
    if (watch && services.mWatchUnit != nullptr) services.mWatchUnit(GetOwner(), *this);
    mDecayDuration = mDecayTimeLeft = 6000;
    CreateEvent(19, 0, nullptr, false, false);
    if (mClass != nullptr && mClass->mRemainsClass != nullptr && GetTile() != nullptr &&
        services.mCreateRemains != nullptr)
        services.mCreateRemains(*mClass->mRemainsClass, mPosition, mHeading);
}

// Returns false once there is nothing more to run. Time beyond the end of a stage is not carried
// over: 7000 ms in state 4 starts state 5 with its full 3000.
bool ZVUnit::AdvanceDecay(float elapsedMs)
{
    if (mDecayTimeLeft > 0) {
        // Whole milliseconds count: 16.7 takes off 16, and a negative step takes off nothing.
        // Comparing as doubles first keeps a huge step out of the integer conversion.
        const double step = std::floor(double(elapsedMs));
        mDecayTimeLeft = step >= double(mDecayTimeLeft) ? 0 : int32_t(double(mDecayTimeLeft) - std::max(0.0, step));
    }
    if (mDecayTimeLeft > 0) return true;
    auto next = [this](int32_t state, int32_t duration) {
        mDecayState = state;
        mDecayDuration = mDecayTimeLeft = duration;
        return true;
    };
    switch (mDecayState) {
    case 3:
        mDecayState = 0;
        if (mResourceAmount <= 0) StartDecay(false);
        return true;
    case 4: return next(5, 3000);
    case 5: return next(6, 8000);
    case 6: return next(7, 6000);
    case 8: return next(9, 5000);
    case 7:
        mDecayState = 0;
        RemoveRemains();
        return false;
    case 9: {
        ZVCombatServices& services = ZVGetCombatServices();
        if (services.mUnitDied != nullptr) services.mUnitDied(GetOwner(), *this, false, false, nullptr);
        if (GetOwner() != nullptr && !GetIsQueuedForRemoval()) GetOwner()->QueueUnitRemoval(*this, false);
        return false;
    }
    default: return false;
    }
}

// The reports go out before the unit is queued, and the queue test keeps it from being queued
// twice.
void ZVUnit::RemoveRemains()
{
    ZVCombatServices& services = ZVGetCombatServices();
    if (services.mPostToInterface != nullptr) services.mPostToInterface(3, *this);
    if (services.mUnitDied != nullptr) services.mUnitDied(GetOwner(), *this, false, false, nullptr);
    if (GetOwner() != nullptr && !GetIsQueuedForRemoval()) GetOwner()->QueueUnitRemoval(*this, false);
}
