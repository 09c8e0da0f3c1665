#pragma once
// A running calamity: one cast of a calamity class, from its start until its
// class reports it finished. It holds its caster and target units (one
// reference each), where it acts, and general-purpose values the kinds keep
// their progress in. Its saved fields are listed once (Visit), which serves
// the saved form and the load; the checksum value and the out-of-synch dump
// are the fixed selections of those fields the peers compare.

#include <array>
#include <cstdint>
#include <cstdio>

#include "corvane/graphics/GE3DPoint.h"

class UReferenceCounter;
class ZVArchive;
class ZVCalamityClass;
class ZVComplexUnit;
class ZVPlayer;

class ZVCalamity {
public:
    // A new calamity of the class with its caster (or none); the class
    // learns that the caster's owner (player 0 without a caster) holds it.
    ZVCalamity(ZVCalamityClass* calamityClass, ZVComplexUnit* caster);
    // The empty calamity a load fills: no class, no player reference.
    ZVCalamity();
    ZVCalamity(const ZVCalamity&) = delete;
    ZVCalamity& operator=(const ZVCalamity&) = delete;
    virtual ~ZVCalamity();

    // The class reveals its area, then starts it; false refuses it.
    bool Start();
    // The class ends it, then hides its area.
    void End();

    ZVCalamityClass* GetCalamityClass() const { return mCalamityClass; }
    ZVComplexUnit* GetCasterUnit() const { return mCasterUnit; }
    ZVComplexUnit* GetTargetUnit() const { return mTargetUnit; }
    bool GetTargetUnit(ZVComplexUnit*& out) const
    {
        out = mTargetUnit;
        return out != nullptr;
    }
    // Releases the old unit and holds the new one (its id kept; none: -1).
    void SetCasterUnit(ZVComplexUnit* unit);
    void SetTargetUnit(ZVComplexUnit* unit);
    // With reReveal the class hides the area around the old point first
    // and reveals it around the new one.
    void SetTargetLocation(const GE3DPoint& point, bool reReveal);
    const GE3DPoint& GetTargetLocation() const { return mTargetLocation; }
    // A replaced unit object: the caster or the target becomes the new one.
    void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit);
    // The player whose sight the calamity adds to: its caster's owner, or
    // player 0 of the world.
    ZVPlayer* GetVisionPlayer() const;
    void SetAttachedObject(UReferenceCounter* object);
    UReferenceCounter* GetAttachedObject() const { return mAttachedObject; }

    // ---- what the calamity shows and sounds (the screen's to make) ----
    // The class's world effect (a row of the effect names): at the target
    // location, following the target unit when there is one (ids 34 and 82
    // at half the class's cast range); where the location is (0, 0), on the
    // caster, else on the target. Ids 55 and 87 keep no effect: theirs runs
    // as long as its class makes it. Without a row (-1), the unit event the
    // id names shows on the caster (with the target as the other unit),
    // else on the target.
    void StartEffects(int32_t effectRow);
    // The effect the calamity keeps goes, at once or letting what it sent
    // out finish.
    void RemoveEffect(bool immediately);
    // The sound object played as the first or second sound (at the target
    // location, or heard the same everywhere), the held one stopped first;
    // -1 plays nothing.
    // heardBy: the players whose machines hear it (bit n: player n; 0 all).
    void PlayFirstSound(int32_t soundObject, bool positional, uint32_t heardBy = 0);
    void PlaySecondSound(int32_t soundObject, bool positional, uint32_t heardBy = 0);
    void StopFirstSound();
    void StopSecondSound();
    // A sound object played once and let go (at the point, or heard the
    // same everywhere); -1 plays nothing.
    static void PlaySoundOnce(int32_t soundObject, const GE3DPoint* at, uint32_t heardBy = 0);
    // The bit of a player for heardBy (none for a number out of range).
    static uint32_t PlayerBit(int32_t playerNumber)
    {
        return playerNumber >= 0 && playerNumber < 32 ? 1u << uint32_t(playerNumber) : 0u;
    }
    bool HoldsFirstSound() const { return mFirstSound != 0; }
    bool HoldsSecondSound() const { return mSecondSound != 0; }
    // The held sound heard from the target location (volume -1: by where
    // the listener is, else clamped to 0..1).
    void PlaceSound(bool first, int32_t soundObject, float volume, float rangeFactor) const;

    // The steps of mDiscreteUpdateTime gathered in mTimeSinceLastUpdate,
    // rounded to the nearest (half a step counts); the accumulator keeps the
    // rest, which may go below zero.
    uint32_t TakeDiscreteUpdates();

    // The unit event kind a calamity id shows on the units it affects, and
    // the one a spreading calamity shows on the unit it spreads from; false
    // for ids that show none.
    static bool GetAffectedEventKind(uint32_t calamityId, uint32_t& kind);
    // The event kind a unit calamity shows on its target while it charges.
    static bool GetUnitEventKind(uint32_t calamityId, uint32_t& kind);
    static bool GetSpreadEventKind(uint32_t calamityId, uint32_t& kind);

    // The sum the peers compare (wrapping).
    uint32_t GetChecksumValue() const;
    void DumpOutOfSynchInformation(std::FILE* file) const;
    // The saved form; a read refuses non-finite floats, a generation count
    // other than six, a player number that names no slot, flags other than
    // 0 and 1, and a table id that names no class (9). Unit ids are kept
    // for RebindUnits.
    long Visit(ZVArchive& a);
    // The saved unit ids back to units; false when one of them has gone.
    bool RebindUnits();
    // The class's player reference for a loaded calamity.
    void AddLoadedPlayerReference();

    // Saved size: six generations.
    static constexpr uint32_t kGenerationCount = 6;
    static constexpr uint32_t kSavedBytes = 16 + 12 + 12 + 4 + 4 * kGenerationCount + 16 * 4 + 5;

    float mAffectedArea[4] = {0, 0, 0, 0}; // left, top, right, bottom (world units)
    GE3DPoint mTargetLocation{0, 0, 0};
    GE3DPoint mSecondaryLocation{0, 0, 0};
    std::array<uint32_t, kGenerationCount> mEffectGenerations{};
    int32_t mTileX = 0;
    int32_t mTileY = 0;
    float mIntensity = 1.0f;
    float mFloatPlaceHolder1 = 0.0f;
    float mFloatPlaceHolder2 = 0.0f;
    float mHeight = 0.0f;
    float mElapsedTime = 0.0f;        // ms since the start
    float mDiscreteUpdateTime = 0.0f; // ms a step; 0 no steps
    float mTimeSinceLastUpdate = 0.0f;
    // The screen's id of the world effect the calamity keeps (the effects
    // are saved with the game under their ids); -1 none. No decision and no
    // checksum reads it.
    int32_t mEffectId = -1;
    int32_t mIntegerPlaceHolder1 = 0;
    int32_t mIntegerPlaceHolder2 = 0;
    uint32_t mTargetUnitID = 0xFFFFFFFFu;
    uint32_t mCasterUnitID = 0xFFFFFFFFu;
    int32_t mPlayerNumber = 0;
    uint8_t mBoolPlaceHolder1 = 0;
    uint8_t mBoolPlaceHolder2 = 0;
    uint8_t mInitialized = 0;
    uint8_t mHasTargetLocation = 0;
    uint8_t mHasTargetUnit = 0;

    // Whether the affected area holds the point.
    bool AreaContains(float x, float y) const
    {
        return x >= mAffectedArea[0] && x <= mAffectedArea[2] && y >= mAffectedArea[1] && y <= mAffectedArea[3];
    }

private:
    void Reset();
    // Asks the screen for the effect of the row where the calamity acts.
    int32_t ShowEffect(int32_t effectRow) const;
    void PlaySound(uint32_t& slot, int32_t soundObject, bool positional, uint32_t heardBy);
    static void StopSound(uint32_t& slot);

    ZVCalamityClass* mCalamityClass = nullptr;
    ZVComplexUnit* mTargetUnit = nullptr;
    ZVComplexUnit* mCasterUnit = nullptr;
    UReferenceCounter* mAttachedObject = nullptr;
    // The screen's handles of the sounds (0: nothing heard); never saved,
    // never read by the simulation.
    uint32_t mFirstSound = 0;
    uint32_t mSecondSound = 0;
};
