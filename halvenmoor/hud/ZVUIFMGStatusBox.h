#pragma once
// The status box's attribute rows: which attributes of the one selected
// unit are shown, on which of the nine attribute buttons, with which icon
// cells, improvement category and value text, and the carried resource on
// the button after the last attribute while one is free.
//
// What the box reads of the unit, its class and its owner comes as a view
// (ZVHUDStatusSubject) from the describeStatusSubject hook, filled under
// the world read lock; the box itself keeps no world pointer.

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class GEColor;
class GETexture;
class UIButton;
class RTSUnit;
class UIForm;
class UIStatusBar;
class UITextLabel;
class ZVUICPortrait;
class ZVUIFMGAttribute;
class ZVUIFMGUnitImprovementButton;
class UIControl;

inline constexpr uint32_t kzvuifmgsbMaxAttributes = 9;
inline constexpr uint32_t kzvStatusAttributeKinds = 14;

// One value of the unit's class: the class's base value, the owner's
// upgraded value and the upgraded copy's own base.
struct ZVHUDStatusValue {
    float mBase = 0;
    float mUpgraded = 0;
    float mUpgradedBase = 0;
};

// One entry of the unit's effect-icon list: its owner object's texture
// (64 x 64) and the entry's two ids.
struct ZVHUDStatusEffectIcon {
    GETexture* mTexture = nullptr;
    std::array<int32_t, 2> mIds{};
};

inline constexpr uint32_t kzvStatusEffectIcons = 4;

struct ZVHUDStatusSubject {
    bool mExists = false;
    bool mLive = false; // the engine part is present
    bool mFull = false; // the full-unit part is present
    uint32_t mClassID = 0;
    uint32_t mKind = 0;
    std::bitset<64> mClassFlags;
    // A holder (class 507) and its held unit's state.
    bool mHeldAlive = false;
    // A linked attacker class exists and is used (own attacks below 1 or
    // flag 36).
    bool mLinkedAttacker = false;
    // Values of the unit's own class, and of the second source (the held
    // unit's or the linked class's).
    ZVHUDStatusValue mAttack, mSecondaryAttack, mRange, mSpeed, mCategory0, mCategory12;
    ZVHUDStatusValue mSecondAttack, mSecondSecondaryAttack, mSecondRange, mSecondCategory0;
    std::array<ZVHUDStatusValue, 6> mArmour{};
    // The live unit's own figures.
    bool mAttackModified = false;
    float mCurrentAttack = 0;
    float mAttackBonusFactor = 0;
    bool mSecondStateFlag = false;
    float mCurrentRange = 0;
    float mCurrentSpeed = 0;
    float mMaxVelocity = 0;
    // Capacity.
    int32_t mFirstCapacity = 0, mSecondCapacity = 0, mUsedCapacity = 0, mCurrentCount = 0, mPool = 0;
    bool mHideCapacity = false; // a foreign owner's stance, or a kind-22 record
    // The carried resource.
    uint32_t mResourceType = 0;
    float mResourceAmount = 0;
    float mCarryCapacity = 0;
    // The world's entry for the unit, found without inserting one.
    bool mHasWorldEntry = false;
    int32_t mWorldEntry = 0;
    float mWorkedAmount = -1; // a mining building's worked resource, -1 none

    // The name (display name, custom name or class name, with its state
    // words) and the owner's civilisation as the local player sees it.
    std::string mName;
    uint32_t mOwnerNumber = 0;
    std::string mCivilizationName;
    // A live unit of the local player: how many improvements of each
    // category its owner bought for its class (the attribute buttons show
    // them).
    bool mOwnedByLocal = false;
    std::array<int32_t, 16> mImprovementLevels{};
    // Hit points: the bar shows (the class has hit points, is no resource
    // and its settings allow it), and its "%d/%d" text is written.
    bool mHitPointBar = false;
    bool mHitPointText = false;
    float mHitPoints = 0, mMaxHitPoints = 0;
    // The second bar of a full unit: none, a timed reserve (yellow, whole
    // seconds) or mana (blue).
    uint32_t mReserveKind = 0;
    float mReserveValue = 0, mReserveMaximum = 0;
    // The live unit's effect icons, first four shown.
    std::vector<ZVHUDStatusEffectIcon> mEffectIcons;
    // A full unit whose class queues unit improvements, built and alive:
    // the first improvement technology its owner's upgraded class has
    // queued (kzvNoImprovement for none) and whether the owner's tech tree
    // holds it.
    bool mQueuesImprovements = false;
    int32_t mQueuedImprovement = 100000;
    bool mQueuedImprovementKnown = false;
};

// The improvement technology id that means none.
inline constexpr int32_t kzvNoImprovement = 100000;
// The queue indicator's help texts.
inline constexpr unsigned long kzvQueueIndicatorHelp = 26800;
inline constexpr unsigned long kzvQueueIndicatorAdvancedHelp = 26801;

inline constexpr uint32_t kzvReserveNone = 0;
inline constexpr uint32_t kzvReserveTimed = 1;
inline constexpr uint32_t kzvReserveMana = 2;

struct ZVHUDStatusRequest {
    RTSUnit* mUnit = nullptr;
};

// Filled by the game: the view of a unit (nothing for null).
std::function<void(const ZVHUDStatusRequest&, ZVHUDStatusSubject&)>& ZVStatusSubjectHook();

// A value shown as the integer part of (base + upgrade difference + bias +
// 0.5), the bias +0.0001 when the upgraded value is at least the base.
int32_t ZVStatusRound(const ZVHUDStatusValue& value, float scale = 1.0f);

class ZVUIFMGStatusBox {
public:
    explicit ZVUIFMGStatusBox(UIForm* form) : mForm(form) { mAttributeIndex.fill(-1); }

    // Places the unit's attributes (none for null) and refreshes the values.
    void SetUnit(RTSUnit* unit);
    void RefreshValues(RTSUnit* unit);

    int32_t GetAttributeIndex(uint32_t kind) const { return kind < kzvStatusAttributeKinds ? mAttributeIndex[kind] : -1; }
    uint32_t GetAttributeCount() const { return mAttributeCount; }
    bool GetResourceShown() const { return mResourceShown; }
    // The value text last given to button i.
    const std::string& GetValueText(uint32_t button) const { return mTexts[button]; }

    // The value text each bar shows now.
    const std::string& GetHitPointText() const { return mHitPointText; }
    const std::string& GetReserveText() const { return mReserveText; }
    // The visible attribute buttons show the owner's improvement level of
    // their category (a changed level redraws the button).
    void RefreshImprovementLevels(const ZVHUDStatusSubject& subject);

    // The name, civilisation and value labels take the colour.
    void SetTextColor(const GEColor& colour);

    std::array<ZVUIFMGAttribute*, kzvuifmgsbMaxAttributes> mAttributeButtons{};
    std::array<UITextLabel*, kzvuifmgsbMaxAttributes> mAttributeLabels{};
    // The box's single controls (any may be missing).
    UITextLabel* mNameLabel = nullptr;
    UITextLabel* mCivilizationLabel = nullptr;
    ZVUICPortrait* mPortrait = nullptr;
    UIStatusBar* mHitPointBar = nullptr;
    UIStatusBar* mReserveBar = nullptr;
    // The queue indicator and the main group's two unit-improvement buttons
    // (any may be missing); they show only on the in-game form's box.
    UIControl* mQueueIndicator = nullptr;
    std::array<ZVUIFMGUnitImprovementButton*, 2> mImprovementButtons{};
    bool mInGameForm = false;
    // The four effect icons (any may be missing) and the ids each keeps.
    std::array<UIButton*, kzvStatusEffectIcons> mEffectIcons{};
    const std::array<int32_t, 2>& GetEffectIconIds(uint32_t icon) const { return mEffectIconIds[icon]; }

private:
    void RefreshEffectIcons(const ZVHUDStatusSubject* subject);
    std::array<std::array<int32_t, 2>, kzvStatusEffectIcons> mEffectIconIds{};
    bool Place(uint32_t kind, uint32_t normalCell, uint32_t category);
    void Show(uint32_t button, bool shown, uint32_t category, uint32_t normalCell);
    void SetText(uint32_t button, const std::string& text);
    std::string ValueText(uint32_t kind, const ZVHUDStatusSubject& s) const;
    void HideSingles();
    void ShowSingles(RTSUnit* unit, const ZVHUDStatusSubject& s);
    void RefreshSingles(const ZVHUDStatusSubject& s);
    void HideImprovementQueue();
    void ShowImprovementQueue(const ZVHUDStatusSubject& s);

    std::array<int32_t, kzvStatusAttributeKinds> mAttributeIndex{};
    std::array<std::string, kzvuifmgsbMaxAttributes> mTexts{};
    std::array<uint32_t, kzvStatusAttributeKinds> mCells{};
    UIForm* mForm;
    uint32_t mAttributeCount = 0;
    uint32_t mArmorAttributeCount = 0;
    bool mResourceShown = false;
    uint32_t mResourceButton = 0;
    std::string mHitPointText, mReserveText;
};
