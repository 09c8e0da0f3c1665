#pragma once
// What a full unit carries for fighting beyond the core record: its weapon's
// timers and counters, its animation speed, the switches that change the damage it takes and
// deals, and the links to the unit it fires for. The record lists its fields
// once (Visit): save, load, size, checksum and dump all walk that list.

#include <cstdint>

#include "halvenmoor/units/ZVArchive.h"

struct ZVCombatState {
    // Ticks until the weapon may fire again (0 or below: ready); the second
    // weapon's timer.
    int32_t mReloadTimer = 0;
    int32_t mSecondReloadTimer = 0;
    // Set while the unit may hurt its own side (it was ordered to).
    int32_t mAlertCounter = 0;
    // Which launch node fires next.
    int32_t mLaunchNodeIndex = 0;
    // Milliseconds a stun still lasts.
    int32_t mStunTimeLeft = 0;
    // Simulation ticks (ms) of the next target scan (0: at once), the next
    // range check and the start of a conversion (0: none); the work pause.
    uint32_t mNextTargetScan = 0;
    uint32_t mNextRangeCheck = 0;
    uint32_t mConversionStart = 0;
    int32_t mWorkPauseTimer = 0;
    // Where and facing which way the unit first met its enemy (-10000: not
    // recorded); it returns there after a chase.
    float mInitialContact[3] = {0.0f, 0.0f, 0.0f};
    float mInitialContactHeading = -10000.0f;
    // Seconds until the next search for a unit to heal.
    float mHealSearchCountdown = 0.0f;
    // Healing and mana clocks (ms), the last self-heal step, the time
    // toward the next conversion roll and the rotting clock.
    int32_t mHealTimer = 0;
    int32_t mLastHealAmount = 0;
    int32_t mManaTimer = 0;
    int32_t mConversionAccumulator = 0;
    int32_t mRotTime = 0;
    // The number of units the attacker stands for (a squad shares its damage).
    uint32_t mMemberCount = 0;
    // A class that fires in this unit's place (a garrison), 0 none.
    int32_t mEffectiveClassId = 0;
    // The float gate of the class's damage multiplier.
    float mClassFactorGate = 1.0f;
    // The factor of the last area effect a hit left on the unit.
    float mHitEffectFactor = 0.0f;
    // The animation's speed (it multiplies the tick length) and the
    // renderer's blend toward the next frame.
    float mAnimationRate = 1.0f;
    float mBlend = 0.0f;
    uint8_t mInvulnerable = 0;
    uint8_t mAlternateWeapon = 0;
    uint8_t mFirePenalty = 0;
    uint8_t mStunned = 0;
    uint8_t mDamageBonusA = 0;
    uint8_t mDamageBonusB = 0;
    uint8_t mAbilityFactorOverride = 0;
    uint8_t mLauncherFactor = 0;
    uint8_t mSubmerged = 0;
    uint8_t mInHerd = 0;
    uint8_t mProjectileLost = 0;
    // The unit uses its second attack (where the class prefers it).
    uint8_t mSecondAttack = 0;
    uint8_t mPacking = 0;
    uint8_t mAbilityActive = 0;
    uint8_t mRottingTimeChanged = 0;
    // Movement reports: a blocked path, a prepared move, a finished death.
    uint8_t mBlocked = 0;
    uint8_t mMovePrepared = 0;
    uint8_t mDyingFinished = 0;
    uint8_t mIgnoreEnemies = 0;

    template <class Archive>
    void Visit(Archive& a)
    {
        a.I32("Reload Timer", mReloadTimer);
        a.I32("Second Reload Timer", mSecondReloadTimer);
        a.I32("Alert Counter", mAlertCounter);
        a.I32("Launch Node Index", mLaunchNodeIndex);
        a.I32("Stun Time Left", mStunTimeLeft);
        a.U32("Next Target Scan", mNextTargetScan);
        a.U32("Next Range Check", mNextRangeCheck);
        a.U32("Conversion Start", mConversionStart);
        a.I32("Work Pause Timer", mWorkPauseTimer);
        a.F32("Initial Contact X", mInitialContact[0]);
        a.F32("Initial Contact Y", mInitialContact[1]);
        a.F32("Initial Contact Z", mInitialContact[2]);
        a.F32("Initial Contact Heading", mInitialContactHeading);
        a.F32("Heal Search Countdown", mHealSearchCountdown);
        a.I32("Heal Timer", mHealTimer);
        a.I32("Last Heal Amount", mLastHealAmount);
        a.I32("Mana Timer", mManaTimer);
        a.I32("Conversion Accumulator", mConversionAccumulator);
        a.I32("Rot Time", mRotTime);
        a.U32("Member Count", mMemberCount);
        a.I32("Effective Class", mEffectiveClassId);
        a.F32("Class Factor Gate", mClassFactorGate);
        a.F32("Hit Effect Factor", mHitEffectFactor);
        a.F32("Animation Rate", mAnimationRate);
        a.F32("Blend", mBlend);
        a.Bool("Invulnerable", mInvulnerable);
        a.Bool("Alternate Weapon", mAlternateWeapon);
        a.Bool("Fire Penalty", mFirePenalty);
        a.Bool("Stunned", mStunned);
        a.Bool("Damage Bonus A", mDamageBonusA);
        a.Bool("Damage Bonus B", mDamageBonusB);
        a.Bool("Ability Factor Override", mAbilityFactorOverride);
        a.Bool("Launcher Factor", mLauncherFactor);
        a.Bool("Submerged", mSubmerged);
        a.Bool("In Herd", mInHerd);
        a.Bool("Projectile Lost", mProjectileLost);
        a.Bool("Second Attack", mSecondAttack);
        a.Bool("Packing", mPacking);
        a.Bool("Ability Active", mAbilityActive);
        a.Bool("Rotting Time Changed", mRottingTimeChanged);
        a.Bool("Blocked", mBlocked);
        a.Bool("Move Prepared", mMovePrepared);
        a.Bool("Dying Finished", mDyingFinished);
        a.Bool("Ignore Enemies", mIgnoreEnemies);
        if (a.IsReading() && mLaunchNodeIndex < 0) a.Fail();
    }
};
