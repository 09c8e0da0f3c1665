#pragma once
// A player's current values of one unit class. Every player owns one per
// class (by class id); every unit of that player and class reads it as its
// current stats. It starts as a copy of the class's values in the forms the
// simulation uses (floats, speeds scaled by the game rules, reciprocals) and
// is changed during play by improvements, technology effects, two upgrade
// slots and area effects. It also counts the player's references on the
// class's media and on its command items.
//
// Saved form (little-endian): the custom name (u32 count, bytes, two zero
// bytes), the sixteen improvement levels and the points (i32), four flag
// bytes and two floats in the order of Visit, the number of upgrade slots
// (at most two) and the slots, then the two 488 values.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/tables/ZVUseCount.h"

class FSFile;
class ZVUnitClass;
class ZVUnitClassUpgrade;
class ZVUnit;
struct ZVMediaUsage;

inline constexpr int32_t kzvImprovementCategories = 16;
inline constexpr int32_t kzvMaxImprovementLevel = 1000;
inline constexpr uint32_t kzvUpgradeSlotCount = 2;
// Forest walking: bit 14 of the movement mask.
inline constexpr int32_t kzvForestWalkingBit = 14;
// The ability node the direct-unit-class calamity of id 45 puts into
// ability slot 7.
inline constexpr int32_t kzvDirectClassAbilityNode = 9406;

// What the upgrade asks of its player (the players' code implements it).
// The defaults do nothing: a player without a tech tree or media.
class ZVUpgradePlayer {
public:
    virtual ~ZVUpgradePlayer() = default;
    virtual int32_t GetPlayerNumber() const { return 0; }
    virtual bool IsLocalPlayer() const { return false; }
    // Whether the node is in the player's tree, and its kind and effect code.
    virtual bool GetTechNode(int32_t, int32_t& kind, int32_t& effectCode) const
    {
        kind = effectCode = 0;
        return false;
    }
    // Whether ability slot node is available (kind 3, its epoch reached).
    virtual bool IsAbilityAvailable(int32_t) const { return false; }
    // Whether the node lists the item among its four item ids.
    virtual bool NodeListsItem(int32_t node, int32_t item) const
    {
        (void)node;
        (void)item;
        return false;
    }
    virtual void LoadNodeButton(int32_t) {}
    virtual void ReleaseNodeButton(int32_t) {}
    virtual void ApplyNodeCalamity(int32_t) {}
    virtual void RemoveNodeCalamity(int32_t) {}
    // Applies (or removes) the technology effects the node lists for a class.
    virtual void ApplyNodeEffects(int32_t, int32_t, bool) {}
    // The value of civilisation power 84 when the player has it.
    virtual bool GetPower84Value(int32_t&) const { return false; }
    // Stores the current 488 value in the player's units of the class.
    virtual void SetUnitsDb488(int32_t, int32_t) {}
    // The media a class takes and gives back for the player (the classes
    // and effects it refers to) and its command items: by default the
    // class's own slots.
    virtual void AcquireClassMedia(const ZVUnitClass& c);
    virtual void ReleaseClassMedia(const ZVUnitClass& c);
    virtual void AcquireCommandItems(const ZVUnitClass& c);
    virtual void ReleaseCommandItems(const ZVUnitClass& c);
    // The player's media reference on another class (its upgrade's
    // Activate / Deactivate).
    virtual void AcquireUnitClassMedia(int32_t) {}
    virtual void ReleaseUnitClassMedia(int32_t) {}
    virtual bool HasTechTree() const { return false; }
    virtual bool IsHuman() const { return false; }
    // The object type of a node's item (5: a calamity item), -1 unknown.
    virtual int32_t GetNodeObjectType(int32_t) const { return -1; }
    virtual void AcquireGraphicEffect(int32_t) {}
    virtual void ReleaseGraphicEffect(int32_t) {}
    virtual void AcquireButton(int32_t) {}
    virtual void ReleaseButton(int32_t) {}
    // The media an ability node's calamity uses, added to a media set.
    virtual void AddAbilityMediaToSet(int32_t, ZVMediaUsage&) {}
};

// Factors of the game's rules for one class.
struct ZVUpgradeRules {
    float mTurnFactor = 1.0f;         // the rules row's float at 68
    float mAccelerationFactor = 1.0f; // at 76
    float mAttackFactor = 1.0f;
    float mTimeFactor = 1.0f;
};
using ZVUpgradeRulesSource = ZVUpgradeRules (*)(const ZVUnitClass&);
// The game's rules install their source; without one every factor is 1.
void ZVSetUpgradeRulesSource(ZVUpgradeRulesSource source);
ZVUpgradeRules ZVGetUpgradeRules(const ZVUnitClass& unitClass);

class ZVUnitClassImprovement {
public:
    virtual ~ZVUnitClassImprovement() = default;

    static bool AppliesToClass(const ZVUnitClass& c, int32_t category);
    static float GetBaseValue(const ZVUnitClass& c, int32_t category);
    static float GetStep(const ZVUnitClass& c, int32_t category);
    static float ImproveFloat(const ZVUnitClass& c, int32_t category, float value, float minimumStep, int32_t levels,
                              bool down);
    static int32_t ImproveInt(const ZVUnitClass& c, int32_t category, int32_t value, int32_t minimumStep,
                              int32_t levels, bool down);
    // The category's display name id (0 for none).
    static int32_t GetCategoryTextId(const ZVUnitClass& c, int32_t category);

    void ChangeLevel(const ZVUnitClass& c, ZVUnitClassUpgrade& upgrade, int32_t category, int32_t delta);
    void ReapplyLevels(const ZVUnitClass& c, ZVUnitClassUpgrade& upgrade);
    int32_t GetLevel(int32_t category) const
    {
        return category >= 0 && category < kzvImprovementCategories ? mLevels[size_t(category)] : 0;
    }
    int32_t GetPoints() const { return mPoints; }
    // " + N": the change the next step of the category brings at that level.
    std::string GetLevelChangeText(const ZVUnitClass& c, const ZVUnitClassUpgrade& upgrade, int32_t targetLevel,
                                   int32_t category) const;

    std::array<int32_t, kzvImprovementCategories> mLevels{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int32_t mPoints = 0;
};

class ZVUnitClassUpgrade {
public:
    explicit ZVUnitClassUpgrade(ZVUnitClass& unitClass);
    virtual ~ZVUnitClassUpgrade() = default;
    ZVUnitClassUpgrade(const ZVUnitClassUpgrade&) = delete;
    ZVUnitClassUpgrade& operator=(const ZVUnitClassUpgrade&) = delete;

    void ResetFromClass();
    void SetMaxVelocity(float velocity);
    void SetRangeBonus(float range);
    void RefreshSpeeds() { SetMaxVelocity(mMaxVelocity); }
    void SetFirstRelatedClass(ZVUnitClass* related) { mFirstRelatedClass = related; }
    void SetGraphicEffect(ZVUpgradePlayer& player, int32_t effect);
    void SetButton(ZVUpgradePlayer& player, int32_t button);
    // False when the id is neither empty nor an ability node of the player.
    bool SetAbilitySlot(ZVUpgradePlayer& player, int32_t slot, int32_t id);
    // Clears terrain type n from the movement mask. The caller unsticks the
    // player's units from forest (14) and cliffs (9) first.
    void ClearMovementType(int32_t terrainType) { if (terrainType >= 0 && terrainType < 32) mMovementMask &= ~(1u << terrainType); }

    // One media reference of the player (first: load), one fewer (last:
    // release). Flags bit 64 takes the graphic effect's media too.
    void Activate(ZVUpgradePlayer& player, uint32_t flags);
    void Deactivate(ZVUpgradePlayer& player);
    void AcquireData(ZVUpgradePlayer& player);
    void ReleaseData(ZVUpgradePlayer& player);
    int32_t GetMediaCount() const { return mMedia.PeekCount(); }
    // While the player holds the media: the graphic effect, the button, the
    // area effects (ids above 0) and the own media of the class and of the
    // classes it refers to join the set; respectively the media of the
    // available abilities' calamities. Nothing while no media are held.
    void AddMediaToPreload(ZVUpgradePlayer& player, ZVMediaUsage& set);
    void AddAbilityMediaToPreload(ZVUpgradePlayer& player, ZVMediaUsage& set);
    // Upgrade slots read from a saved game (marked negative) take their
    // effects again, in slot order; slots already applied are left alone.
    void ReapplyLoadedSlots(ZVUpgradePlayer& player);
    int32_t GetDataCount() const { return mData.PeekCount(); }

    void AddAreaEffect(std::pair<int32_t, int32_t> effect, bool allowDuplicate);
    bool ReplaceAreaEffect(std::pair<int32_t, int32_t> old, std::pair<int32_t, int32_t> replacement, bool all);
    bool IsFinalUpgrade();
    bool CanCastCalamity(int32_t id) const;

    void ChangeImprovementLevel(int32_t category, int32_t delta);
    // Puts the id into a free slot (or the slot asked for when both are
    // taken), undoing the old item's effect first; 100000 clears the slot.
    void ApplyUpgradeSlot(ZVUpgradePlayer& player, int32_t slot, int32_t id);
    // The research of an upgrade item for one unit (this is the upgrade of
    // the unit's class for its owner, owner the owner's side of it): the
    // slot is chosen and filled as ApplyUpgradeSlot does, and the owner's
    // upgrade of the class's pack/unpack counterpart takes the same item in
    // the same slot, unless the counterpart goes on water and the class does
    // not. A slot the load marked negative is cleared there first.
    void SetUpgradeSlot(ZVUnit& unit, ZVUpgradePlayer& owner, int32_t slot, int32_t id);
    // The pack/unpack counterpart a slot set on the class goes to as well:
    // none when the class has none, or when the counterpart goes on water
    // and the class does not.
    static const ZVUnitClass* SlotCounterpart(const ZVUnitClass& unitClass);
    // Raises the other upgrade's categories to this one's levels and copies
    // the slot flags (a unit changing owner or class).
    virtual void CopyImprovementsTo(ZVUnitClassUpgrade& other) const;

    // The saved form (Save/Load through an archive). Load refuses, with 9
    // and nothing changed, names over 256 bytes, levels outside 1 to 1000,
    // more than two slots and anything cut short.
    long Save(std::vector<uint8_t>& out) const;
    long Load(const uint8_t* data, size_t size);
    // The same in a saved game's stream: the record is read in its parts,
    // each count checked before the bytes it announces are read.
    long Save(FSFile& file) const;
    long Load(FSFile& file);
    // The diagnostic line for a media count above 0, else empty.
    std::string PrintMediaCount() const;

    const ZVUnitClass& GetClass() const { return *mClass; }

    ZVUnitClassImprovement mImprovement;
    std::array<int32_t, 9> mAbilityIds{};
    std::vector<std::pair<int32_t, int32_t>> mAreaEffects;
    // The zone kinds' values of the class: its radar range, a hero's morale
    // level and its detection value (0: none), from the class.
    float mRadarRange = 0, mHeroMorale = 0, mDetectionValue = 0;
    // What the civilisation powers the owner holds give the class: two
    // values and two factors, read by the powers' users. A loaded game
    // grants its powers again, which sets them afresh, so they are not saved.
    int32_t mSpecialValue1 = 0, mSpecialValue2 = 0;
    float mSpecialFactor1 = 1.0f, mSpecialFactor2 = 0.0f;
    std::vector<int32_t> mUpgradeSlots;
    UWideString mCustomName;
    ZVUnitClass* mClass;
    ZVUnitClass* mFirstRelatedClass = nullptr;
    int32_t mButton = -1;
    int32_t mGraphicEffect = -1;
    float mFactorA = 1, mDb588 = 0, mConversionRate = 0, mFactorB = 1, mFactorC = 1, mUnitScale = 0, mDb456 = 0;
    float mRangeBonus = 0, mAreaEffect = 0, mLineOfSight = 0, mAcceleration = 0, mMaxVelocity = 0;
    float mAngularAcceleration = 0, mMaxAngularVelocity = 0, mTurretMaxAngularVelocity = 0;
    float mCappedAcceleration = 0, mLaunchSpeed = 0;
    float mInvAcceleration = 0, mInvAngularAcceleration = 0, mInvMaxAngularVelocity = 0, mInvMaxVelocity = 0;
    float mInvTurretMaxAngularVelocity = 0;
    float mAttack = 0, mDb452 = 0;
    std::array<float, 6> mArmour{};
    float mHalf = 0.5f, mOneFactor = 1.0f, mRangeFactor = 0.0f, mZeroValue = 0.0f;
    int32_t mDb860 = 0;
    std::array<int32_t, 7> mResourceValues{};
    int32_t mConversionAbility = 0, mFlightTime = 0, mWorkRate = 0, mReloadTime = 0, mMaxObjectCarry = 0;
    int32_t mRepairRate = 0, mMaxHitPoints = 0, mMaxMana = 0, mCarryAmount = 0, mHealingPoints = 0;
    int32_t mPopulation = 0, mDb488 = 0, mDb488Current = 0, mCarriedCalamityId = 0;
    uint32_t mMovementMask = 0;
    uint8_t mSecondAttackHold = 0, mBuildOnElevation = 0, mConvertBuildings = 0, mConvertPriests = 0;
    uint8_t mSlotFlag7255 = 0, mOneFlag = 1, mSlotFlag9407 = 0, mSlotFlag10177 = 0, mSlotFlag10179 = 0;
    uint8_t mTechFlagA = 0, mSlotFlag9408 = 0, mTechFlagB = 0, mHasClassFlag41 = 0, mSecondOneFlag = 1;
    // The class a dying unit may leave alive (see ZVUnitClass).
    ZVUnitClass* mDeathSpawnClass = nullptr;
    // The class's promotion values (see ZVUnitClass).
    float mPromotionHitPointFactor = 1.0f;
    uint8_t mPromotable = 0;
    // Construction: the unit builds itself (and nobody repairs it), the
    // factor on a builder's work estimate and the pause between two work
    // steps of a builder (ms).
    uint8_t mSelfBuild = 0;
    // Conversion: the share of a converter's power resisted and immunity
    // (the class's values).
    float mConversionResistance = 0.0f;
    uint8_t mConversionImmune = 0;
    // Herd members of the class wander and their herds think (no table
    // column clears it yet).
    uint8_t mRoaming = 1;
    float mConstructionSpeedFactor = 1.0f;
    int32_t mWorkDelay = 1000;

    // What the direct-unit-class calamities (table ids 44 to 54) made of
    // the class for its player, for good: the value of id 44, the flags of
    // ids 46, 47, 48, 50 and 54, the hit-point factor of id 51 (read by
    // ZVComplexUnit::GetMaxHitPoints while its flag is set), and whether id
    // 45 put its node into ability slot 7 and id 52 gave forest walking
    // (bit 14 of the movement mask); and the two factors civilisation
    // attributes of kinds 15 and 23 scale by (1 - v). The class's values
    // leave them alone; the player saves and sums them (VisitClassChanges).
    struct ClassChanges {
        float mKind15Factor = 1.0f, mKind23Factor = 1.0f;
        float mValue44 = 0.0f;
        uint8_t mFlag46 = 0, mFlag47 = 0, mFlag48 = 0, mFlag50 = 0, mFlag54 = 0;
        uint8_t mHitPointFlag = 0;
        float mHitPointFactor = 1.0f;
        uint8_t mAbilitySlot7 = 0, mForestWalking = 0;
        bool IsEmpty() const;
    };
    ClassChanges mClassChanges;
    void VisitClassChanges(ZVArchive& a);

    // The two global guards: media and data are never held together.
    static ZVUseGuard sMediaGuard;
    static ZVUseGuard sDataGuard;

private:
    void DoSlotEffect(ZVUpgradePlayer& player, int32_t id, bool set);
    void RecomputeInverses();
    void LoadMedia(ZVUpgradePlayer& player, uint32_t flags);
    void ReleaseMedia(ZVUpgradePlayer& player);

    ZVUseCount mMedia;
    ZVUseCount mData;
    uint32_t mActivateFlags = 0;
};
