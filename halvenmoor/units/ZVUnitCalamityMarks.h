#pragma once
// What the one-time area calamities leave on a unit while they hold it:
// the marks a calamity id sets and clears, and the counts that several
// calamities of one id (or of a family of ids) share, so that only the
// first one changes a factor and only the last one puts it back. The
// record lists its fields once (Visit): save, load, size, checksum and
// dump all walk that list.

#include <cstdint>

#include "halvenmoor/units/ZVArchive.h"

struct ZVUnitCalamityMarks {
    // The mark of calamity 12 (on while it holds the unit).
    uint8_t mMark12 = 0;
    // The mark of the gathering calamity 40 (SetCalamityMark).
    uint8_t mMark40 = 0;
    // Calamity 43 has raised the unit's rate factor (and how many hold it).
    uint8_t mMark43 = 0;
    int32_t mCount43 = 0;
    // Calamity 53 holds the unit.
    uint8_t mMark53 = 0;
    // The morale calamities (14, 20, 21, 22, 89) holding the unit.
    int32_t mAfflictions = 0;
    // The calamities 55 and 87 halting the unit: it does not move while any
    // does.
    int32_t mHaltCount = 0;
    // The calamities 69 and 73 holding the unit: the first sets the speed
    // factor, the last sets it back to 1.
    int32_t mSlowCount = 0;
    // The attack factor calamity 78 multiplied in (0: none), and the
    // calamity value and speed the holder of calamity 86 or 98 gave (0:
    // none): whichever of them ends last takes back exactly that.
    float mAttackRateFactor = 0.0f;
    int32_t mFrenzyValue = 0;
    float mFrenzySpeed = 0.0f;

    bool IsClear() const
    {
        return mMark12 == 0 && mMark40 == 0 && mMark43 == 0 && mCount43 == 0 && mMark53 == 0 && mAfflictions == 0 &&
               mHaltCount == 0 && mSlowCount == 0 && mAttackRateFactor == 0.0f && mFrenzyValue == 0 &&
               mFrenzySpeed == 0.0f;
    }

    template <class Archive>
    void Visit(Archive& a)
    {
        a.Bool("Calamity 12 Mark", mMark12);
        a.Bool("Calamity 40 Mark", mMark40);
        a.Bool("Calamity 43 Mark", mMark43);
        a.I32("Calamity 43 Count", mCount43);
        a.Bool("Calamity 53 Mark", mMark53);
        a.I32("Morale Afflictions", mAfflictions);
        a.I32("Calamity Halt Count", mHaltCount);
        a.I32("Calamity Slow Count", mSlowCount);
        a.F32("Calamity Attack Rate Factor", mAttackRateFactor);
        a.I32("Frenzy Value", mFrenzyValue);
        a.F32("Frenzy Speed", mFrenzySpeed);
        // Counts count up from 0.
        if (a.IsReading() && (mCount43 < 0 || mAfflictions < 0 || mHaltCount < 0 || mSlowCount < 0)) a.Fail();
    }
};
