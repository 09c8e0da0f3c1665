#pragma once
// A calamity class: one row of the calamity table (a power such as a plague
// or an earthquake) and the behaviour of its kind. The base answers what
// every class shares (its record's fields, the cast test, the area it
// reveals while it runs, the time it lasts); three bases fix how it is
// aimed (at nothing, at a map point, at a unit) and make its running
// calamities. A base class copied as it stands is the fixture the tests
// cast: it starts nothing.
//
// Classes are built once from the table and live until shutdown; running
// calamities only point to them. Everything runs on the simulation thread
// (the screen and the computer player ask the const queries under the
// world lock).

#include <array>
#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"

class RTSTile;
class ZVCalamity;
class ZVComplexUnit;
class ZVContagionFunctor;
class ZVPlayer;
struct ZVCalamityTableRecord;

enum ZVCalamityTargetType : int32_t {
    kzvCalamityTargetGlobal = 1,
    kzvCalamityTargetLocation = 2,
    kzvCalamityTargetUnit = 3,
};

// The status a class's Update answers once its calamity is finished.
inline constexpr int32_t kzvCalamityFinished = 7;

// CanCast's refusals.
enum ZVCalamityCastCode : int32_t {
    kzvCastAllowed = 0,
    kzvCastRefused = 1,
    kzvCastImmune = 2,
    kzvCastTooClose = 3,
    kzvCastTooFar = 4,
};

class ZVCalamityClass {
public:
    ZVCalamityClass() = default;
    // A fixture: the table id, cast range, mana cost, delivery kind and
    // target type.
    ZVCalamityClass(uint32_t type, float range, int32_t cost, int32_t deliveryKind = 0, int32_t targetKind = 0)
        : mType(type), mRange(range), mCost(cost), mDeliveryKind(deliveryKind), mTargetKind(targetKind)
    {
    }
    ZVCalamityClass(const ZVCalamityClass&) = default;
    ZVCalamityClass& operator=(const ZVCalamityClass&) = default;
    virtual ~ZVCalamityClass() = default;
    // A copy of this class as it stands (a fixture keeps its own kind).
    virtual ZVCalamityClass* Clone() const { return new ZVCalamityClass(*this); }

    // The record's fields every class keeps (the kinds read their own).
    virtual void LoadFromRecord(const ZVCalamityTableRecord& record);
    // Why the kind builds no class of the row (a value it would divide by
    // is 0, an area too large), or null when it builds one.
    virtual const char* RefuseRecord(const ZVCalamityTableRecord&) const { return nullptr; }

    // The kind begins the calamity; false refuses it.
    virtual bool Start(ZVCalamity&) { return false; }
    // Undoes a refused or removed calamity's creation: its effect is
    // forgotten and its contagion group (Integer PlaceHolder1) destroyed.
    virtual void Cancel(ZVCalamity& calamity);
    // The calamity's contagion group goes (its members leave, told).
    static void DestroyContagionGroup(const ZVCalamity& calamity);
    virtual bool GetIsInfiltration(int32_t, int32_t) const { return false; }
    virtual bool GetRecordsAffliction() const { return true; }
    // While it runs, the calamity's player sees the tiles within the sight
    // radius of its target location (nothing without a radius or a map).
    virtual void RevealArea(ZVCalamity& calamity);
    virtual void HideArea(ZVCalamity& calamity);
    virtual void TargetUnitChanged(ZVCalamity&) {}
    virtual void Finish(ZVCalamity&) {}
    virtual float GetAreaRadius() const { return 0.0f; }
    // The functor of the class's contagion groups (owned by the class), or
    // null for a class that keeps none.
    virtual ZVContagionFunctor* GetContagionFunctor() const { return nullptr; }
    virtual bool IsAffectingUnit(const ZVCalamity&, const ZVComplexUnit&) const { return false; }
    virtual int32_t GetManaCost() const { return mCost; }
    virtual bool ChecksTargetRelation() const { return false; }
    virtual int32_t GetTargetType() const { return mTargetKind; }
    // Whether the interface's pick of the unit under the mouse that the
    // calamity aims at leaves out units whose class cannot be targeted. A
    // unit calamity's pick takes them too, but for ids 84, 108 and 109;
    // every other pick takes what the target screen takes.
    virtual bool PickLeavesOutUntargetable() const { return false; }
    virtual int32_t GetAreaEffectID() const { return mAreaEffectID; }
    uint32_t GetRecordValue256() const { return mRecordValue256; }
    uint32_t GetRecordValue260() const { return mRecordValue260; }
    // A new calamity's starting values.
    virtual void InitializeCalamity(ZVCalamity&) {}
    // A loaded calamity: by default as if its target had changed.
    virtual void Restore(ZVCalamity& calamity) { TargetUnitChanged(calamity); }
    // A loaded calamity's lasting sound starts again (the sounds are not
    // saved; the effects are, with the game's effects).
    virtual void RestoreMedia(ZVCalamity&) {}
    // The player holds, or no longer holds, the calamity: the player's
    // current values of the tied unit class are switched on or off.
    virtual void AddPlayerReference(ZVPlayer* player, bool flag);
    virtual void RemovePlayerReference(ZVPlayer* player);
    virtual void PrepareCast(ZVComplexUnit*, int32_t, int32_t) {}
    // Most kinds hand the replacement to the calamity.
    virtual void ReplaceUnit(ZVCalamity& calamity, ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit);
    // The calamity's tick (dt in ms): kzvCalamityFinished ends it, 0 runs on.
    virtual int32_t Update(ZVCalamity& calamity, float dt) { return AdvanceTime(calamity, dt, -1); }
    // 0 when the cast may go ahead, else a ZVCalamityCastCode. Without a
    // player the caster's owner casts.
    virtual int32_t CanCast(const ZVComplexUnit* caster, int32_t x, int32_t y, bool enabled, bool checkMana,
                            bool checkRange, const ZVComplexUnit* target, const ZVPlayer* player) const;
    // A player's own cast: no mana, no range.
    int32_t CanCastWithoutCaster(const ZVComplexUnit* target, int32_t x, int32_t y, bool enabled,
                                 const ZVPlayer* player) const
    {
        return CanCast(nullptr, x, y, enabled, true, true, target, player);
    }
    // Adds dt to the elapsed time and advances the contagion group of the
    // id (-1: none); kzvCalamityFinished once it reaches the duration.
    int32_t AdvanceTime(ZVCalamity& calamity, float dt, int32_t helperId) const;
    // The calamity's held sound (the first or the second) heard from its
    // target location: volume -1 by where the listener is, else clamped to
    // 0..1; it fades over rangeFactor x 10 units.
    void UpdateSoundInstance(const ZVCalamity& calamity, int32_t soundObject, float volume, float rangeFactor,
                             bool first) const;
    // Both sounds stop and the world effect goes.
    static void EndEffectsAndSounds(ZVCalamity& calamity, bool immediately);
    // The record's first and second sound object (216, 220) and its effect
    // row (148): -1 none.
    int32_t SoundObject(size_t i) const { return i < 2 ? mSoundObjects[i] : -1; }
    bool HasSound(size_t i) const { return SoundObject(i) >= 0; }
    // For the kinds that take their sounds only from rows other than 0.
    void DropSoundRowsZero()
    {
        for (int32_t& s : mSoundObjects)
            if (s == 0) s = -1;
    }
    // A computer player may aim anywhere; a human at tiles it sees, or has
    // explored when the record allows it.
    virtual bool IsCasterAllowedOnTile(const RTSTile& tile, const ZVPlayer& player) const;
    // The cast order tests whether the caster touches the target instead of
    // comparing the distance with the cast range.
    bool UsesContactRange() const { return mType == 1 || mType == 5 || mType == 11 || mType == 25; }
    bool DeliversInMelee() const
    {
        return mDeliveryKind == 1 || mDeliveryKind == 5 || mDeliveryKind == 11 || mDeliveryKind == 25;
    }

    // The readers' fields: the table id, the cast range, the mana cost, the
    // delivery kind (the table id: ids 1, 5, 11 and 25 are cast from beside
    // the target), the target type (1 global, 2 location, 3 unit), the kind
    // code, the special cast handler of the caster's class (word 0), the
    // help string ids (248 and 252), and the cast orders' values: the
    // duration (s), centred on the caster (211), every caster casts (212),
    // its announcement lasts as long as it does (208).
    uint32_t mType = 0;
    float mRange = 0.0f;
    int32_t mCost = 0;
    int32_t mDeliveryKind = 0;
    int32_t mTargetKind = 0;
    int32_t mKind = 0;
    uint32_t mHandler = 0;
    int32_t mHelpStringID = 0;
    int32_t mAdvancedHelpStringID = 0;
    float mDuration = 0.0f;
    bool mCentreOnCaster = false;
    bool mEveryCaster = false;
    bool mTimedAnnouncement = false;

    // The rest of the base record.
    float mDurationMs = 0.0f;
    int32_t mButtonRow = 0;
    uint32_t mAfflictionType = 0;
    int32_t mTargetRelation = 0;
    int32_t mCalamityUnitClassId = 0; // 0 none
    float mSightRadius = 0.0f;
    int32_t mAreaEffectID = 0;
    int32_t mNameTextId = 0;
    uint32_t mRecordValue256 = 0;
    uint32_t mRecordValue260 = 0;
    bool mAllowExploredTiles = false;
    bool mInScenarioEffects = false;
    bool mBlockedByImmunity = false;
    int32_t mEffectRow = -1;
    std::array<int32_t, 2> mSoundObjects{-1, -1};

protected:
    // Collects the revealed tiles and adds (or removes) the player's sight.
    void ApplyArea(ZVCalamity& calamity, bool reveal);
};

class ZVGlobalCalamityClass : public ZVCalamityClass {
public:
    ZVGlobalCalamityClass() { mTargetKind = kzvCalamityTargetGlobal; }
    ZVCalamityClass* Clone() const override { return new ZVGlobalCalamityClass(*this); }
    int32_t GetTargetType() const override { return kzvCalamityTargetGlobal; }
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    ZVCalamity* CreateCalamity(ZVComplexUnit* caster, int32_t playerNumber);
};

class ZVLocationCalamityClass : public ZVCalamityClass {
public:
    ZVLocationCalamityClass() { mTargetKind = kzvCalamityTargetLocation; }
    ZVCalamityClass* Clone() const override { return new ZVLocationCalamityClass(*this); }
    int32_t GetTargetType() const override { return kzvCalamityTargetLocation; }
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    ZVCalamity* CreateCalamity(const GE3DPoint& point, ZVComplexUnit* caster, int32_t playerNumber);
    int32_t CanCast(const ZVComplexUnit* caster, int32_t x, int32_t y, bool enabled, bool checkMana, bool checkRange,
                    const ZVComplexUnit* target, const ZVPlayer* player) const override;
    virtual bool IsValidTarget(const ZVComplexUnit*, const ZVComplexUnit*, int32_t, int32_t) const { return true; }
};

class ZVUnitCalamityClass : public ZVCalamityClass {
public:
    ZVUnitCalamityClass() { mTargetKind = kzvCalamityTargetUnit; }
    ZVCalamityClass* Clone() const override { return new ZVUnitCalamityClass(*this); }
    int32_t GetTargetType() const override { return kzvCalamityTargetUnit; }
    bool ChecksTargetRelation() const override { return true; }
    bool PickLeavesOutUntargetable() const override { return mType == 84 || mType == 108 || mType == 109; }
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    ZVCalamity* CreateCalamity(ZVComplexUnit* target, ZVComplexUnit* caster, int32_t playerNumber);
    int32_t CanCast(const ZVComplexUnit* caster, int32_t x, int32_t y, bool enabled, bool checkMana, bool checkRange,
                    const ZVComplexUnit* target, const ZVPlayer* player) const override;
    virtual bool IsValidTarget(const ZVComplexUnit*, const ZVComplexUnit*) const { return true; }
};
