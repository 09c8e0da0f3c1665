#pragma once
// One scenario effect: a flat record that every kind of effect shares, each
// kind reading the fields it needs. Triggers name effects by their position
// in the scenario manager's list; the effect names objects, areas, triggers
// and other effects the same way, 0 meaning none.
//
// Families (mFamily) and the field that holds each family's kind: 0 no
// effect, 1 Object (mObjectKind 0-16), 2 Player (mPlayerKind 0-12),
// 3 Trigger (mTriggerAction 0-3), 4 Media (mMediaKind 0-8), 5 Game
// (mGameKind 0-8), 6 AI (mAIKind 0-6). The numbers are stored in scenario
// files and saved games and never change.

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/scenario/ZVSMStream.h"

class FSFile;
class ZVScenarioManager;
class ZVSMArea;
class ZVSMObject;
class ZVPlayer;

// One step of a scripted animation (stored in 9 bytes).
struct ZVSMEAnimationData {
    float mStartTime = 0.0f;  // ms after the sequence began
    int32_t mAnimation = 0;
    uint8_t mLoop = 0;
    bool operator==(const ZVSMEAnimationData&) const = default;
};

// The steps' stored form: a count, then 9 bytes a step.
bool ZVSMVisitSteps(ZVArchive& a, std::vector<ZVSMEAnimationData>& steps);

struct ZVSMEAnswer {
    UWideString mText;
    uint32_t mEffect = 0;
    bool operator==(const ZVSMEAnswer& o) const { return mText == o.mText && mEffect == o.mEffect; }
};

// The fields, with their defaults; ZVSMEffect adds the behaviour.
struct ZVSMEffectRecord {
    std::vector<ZVSMEAnswer> mAnswers;
    std::vector<uint32_t> mObjectIndices;
    std::vector<ZVSMEAnimationData> mAnimationSteps;
    UWideString mName;
    UWideString mDescription;
    UWideString mText;
    UWideString mNewName;
    UWideString mMediaName;
    UWideString mExtraText;
    UWideString mAmountText;
    uint32_t mResourceKind = 0;
    uint32_t mDiplomacyStance = 0;
    uint32_t mReserved1 = 8;
    uint32_t mPlayers = 7;
    uint32_t mNewOwner = 7;
    uint32_t mPlayer = 7;
    uint32_t mOtherPlayers = 8;
    uint32_t mAIKind = 0;
    uint32_t mAIAttribute = 0;
    uint32_t mAIToggle = 0;
    uint32_t mMediaKind = 0;
    uint32_t mReserved2 = 0;
    uint32_t mPlayerKind = 0;
    uint32_t mTriggerAction = 0;
    uint32_t mFamily = 1;
    uint32_t mObjectKind = 0;
    uint32_t mValue2 = 0;
    uint32_t mTechnology = 0;
    float mFloatValue = 0.0f;
    uint32_t mValueA = 0;
    uint32_t mValueB = 0;
    int32_t mPlayerIndex = -1;
    int32_t mViewEffect = -1;  // not stored
    uint32_t mAreaA = 0;
    uint32_t mObjectA = 0;
    uint32_t mCalamity = 0;
    uint32_t mArea = 0;
    uint32_t mObject = 0;
    uint32_t mHour = 9;
    uint32_t mTime = 0;
    uint32_t mGameKind = 0;
    uint32_t mSeconds = 20;
    uint32_t mTextSlot = 0;
    uint32_t mAttribute = 0;
    uint32_t mAmount = 0;
    uint32_t mUnitClass = 0;
    int32_t mUnitId = -1;
    uint32_t mTargetObject = 0;
    uint32_t mCode = 0;
    uint32_t mDestination = 0;
    uint32_t mTargetArea = 0;
    uint32_t mSecondObject = 0;
    uint32_t mTechnologyMode = 0;
    uint32_t mResourceMode = 0;
    uint32_t mReserved3 = 0;
    uint32_t mAreaB = 0;
    uint32_t mObjectB = 0;
    uint32_t mObjectiveAction = 0;
    uint32_t mObjective = 0;
    uint32_t mTrigger = 0;
    uint32_t mSerialNumber = 0;
    uint8_t mFlag = 0;
    uint8_t mUseAreaA = 0;
    uint8_t mOption1 = 0;
    uint8_t mOption2 = 0;
    uint8_t mOption3 = 1;
    uint8_t mReserved4 = 0;
    uint8_t mOption4 = 1;
    uint8_t mUseAreaB = 1;
    uint8_t mOption5 = 0;
    uint8_t mGrant = 1;
    uint8_t mUseArea = 1;
    uint8_t mPersistent = 0;
};

class ZVSMEffect : public ZVSMEffectRecord {
public:
    enum Family : uint32_t { kNoEffect = 0, kObject = 1, kPlayer = 2, kTrigger = 3, kMedia = 4, kGame = 5, kAI = 6 };
    static constexpr uint32_t kPlayerView = 1;
    // The kinds of the Game and Player families.
    enum GameKind : uint32_t {
        kDayNight = 0, kCycleTime = 1, kCalamity = 2, kGraphicEffect = 3, kStartCinematic = 4, kEndCinematic = 5,
        kCounter = 6, kAmbientWeather = 7, kLoadNextScenario = 8
    };
    enum ObjectKind : uint32_t {
        kCreateObject = 0, kObjectToObject = 5, kObjectToArea = 6, kSetObjectStance = 7, kSetObjectAttribute = 8,
        kSetObjectClassAttribute = 12, kSetMedal = 16,
        kFreeze = 1, kUnfreeze = 2, kKill = 3, kRemove = 4, kSetObjectOwner = 9, kSetObjectName = 10, kSetHeading = 11,
        kSetObjectUnitName = 13, kReplaceObject = 14, kSetAnimation = 15
    };
    enum MediaKind : uint32_t {
        kPlaySound = 0, kChangeText = 1, kSendDialog = 2, kSendMessage = 3, kQuestion = 4, kPlayMusic = 5, kStopMusic = 6,
        kMusicAction = 7, kMusicMood = 8
    };
    enum PlayerKind : uint32_t {
        kVictory = 0, kDefeat = 2, kDiplomacy = 3, kResource = 4, kTechnology = 5, kNoBuildZone = 6, kFadeIn = 7,
        kFadeOut = 8, kVisibility = 9, kMiniMapFlare = 10, kObjective = 11, kRenameCiv = 12
    };
    static constexpr uint32_t kAISetFavoriteUnit = 6;

    ZVSMEffect() = default;
    ZVSMEffect(const ZVSMEffect& other) : ZVSMEffectRecord() { *this = other; }
    virtual ~ZVSMEffect() = default;
    // Copies every stored field but the two options mOption1 and mOption2;
    // the view effect a dialogue named is not copied either.
    ZVSMEffect& operator=(const ZVSMEffect& other);

    // A Player-family View effect that plays a camera path (mValueA).
    bool IsCameraEffect() const { return mFamily == kPlayer && mPlayerKind == kPlayerView && mFlag != 0; }
    bool IsViewEffect() const { return mFamily == kPlayer && mPlayerKind == kPlayerView; }
    // The AI kind whose target object holds a unit class id, not an object.
    bool HoldsClassInTarget() const { return mFamily == kAI && mAIKind == kAISetFavoriteUnit; }

    // Usage queries of the editor.
    bool UsesObject(uint32_t n) const;
    bool UsesArea(uint32_t n) const;
    bool UsesTrigger(uint32_t n) const { return mFamily == kTrigger && mTrigger == n; }

    // Renumbering of the references to each kind of element.
    virtual void RemapAreas(const ZVSMIndexTable& table);
    virtual void ReplaceAreaReference(uint32_t a, uint32_t b);
    virtual void RemapEffects(const ZVSMIndexTable& table);
    virtual void ReplaceEffectReference(uint32_t a, uint32_t b);
    virtual void RemapObjects(const ZVSMIndexTable& table);
    virtual void ReplaceObjectReference(uint32_t a, uint32_t b);
    virtual void RemapTriggers(const ZVSMIndexTable& table);
    virtual void ReplaceTriggerReference(uint32_t a, uint32_t b);
    // Every reference the renumbering keeps, with the list it points into
    // (0 areas, 1 effects, 2 objects, 3 triggers).
    void ForEachReference(const std::function<void(uint32_t list, uint32_t index)>& visit) const;

    // The stored form; the version words are not used.
    long Visit(ZVArchive& a);
    virtual long Load(uint32_t major, uint32_t minor, FSFile& file);
    virtual long Save(uint32_t major, uint32_t minor, FSFile& file);

    // Performs the effect: the family's kind runs through its executor. The
    // cinematic flag reaches the dialogue messages the effect makes.
    void Execute(uint8_t cinematic, ZVScenarioManager& manager);
    // Tests watch every execution here; null in the game.
    static std::function<void(const ZVSMEffect&, uint8_t)> sExecuteHook;

    // The family executors; each kind's behaviour lives with its family.
    void ExecuteObjectKind(ZVScenarioManager& manager, ZVSMObject* target, ZVSMObject* object, ZVSMArea* area);
    void ExecutePlayerKind(ZVScenarioManager& manager, int32_t player);
    void ExecuteTriggerAction(ZVScenarioManager& manager);
    void ExecuteMediaKind(ZVScenarioManager& manager, uint8_t cinematic);
    void ExecuteGameKind(ZVScenarioManager& manager);
    // A calamity (drawn when none is named) for each listed player: over
    // the whole map, at one tile of the area or at each unit of the object,
    // or on each unit of the object.
    void ExecuteCalamity(ZVScenarioManager& manager, ZVSMObject* object, ZVSMArea* area);
    // A visual effect of the class mText started on the object's units or
    // at a tile of the area drawn on every machine, or the running ones
    // ended; what is drawn is only this machine's.
    void ExecuteGraphicEffect(ZVScenarioManager& manager);
    // Through the installed computer players, once per listed player.
    void ExecuteAIKind(ZVScenarioManager& manager);
    // A player value by the numbers the player-value conditions read: mode
    // 0 sets, 2 subtracts, any other adds.
    // Every tile the player never saw becomes explored (explore), or every
    // tile it has seen only once unexplored again: the whole map, or the
    // tiles of area mAreaB.
    void ExploreOrHide(ZVScenarioManager& manager, ZVPlayer& player, bool explore);
    void ChangePlayerValue(ZVScenarioManager& manager, int32_t player, uint32_t value, uint32_t mode, int32_t amount);
    // The auto battle generator's battle has ended: it is reported, the
    // armies are rebalanced or the series ends, and the next battle's or
    // the end's trigger is switched on.
    void RecordAutoBattleResult(ZVScenarioManager& manager);
    // New units from the target object's template (a count drawn from its
    // count texts, 0 to 256, for each of its players) or copies of the
    // units it lists; a template object then lists the units made.
    void CreateObjects(ZVScenarioManager& manager);
    // The target object's units (those the scenario holds hidden or placed)
    // are shared out over the second object's units, each share ordered
    // against its target by mDestination: work on it, attack it, move to it,
    // patrol towards it or bombard the ground it stands on.
    void OrderObjectToObject(ZVScenarioManager& manager);
    // The target object's units go to area mTargetArea: held units come onto
    // the map in it, the off-map area takes units off the map, and units on
    // the map move, patrol or bombard the ground at a tile of it.
    void OrderObjectToArea(ZVScenarioManager& manager);
    static std::vector<int32_t> CreationOwners(ZVScenarioManager& manager, const std::vector<int32_t>& listed,
                                               const ZVSMObject& object);
    // By mCode: 0 explore, 1 stop, 5-10 a unit behaviour, 11 pack, 12
    // unpack; other codes nothing.
    void SetObjectStance(ZVScenarioManager& manager, ZVSMObject& object);
    // A unit attribute of the object's units (or of unit mUnitId).
    void SetObjectAttribute(ZVScenarioManager& manager, ZVSMObject* object);
    // A class attribute (mAttribute 23 and above) of the players' copies of
    // the object's class, or of player mPlayerIndex's copy of mUnitClass.
    void SetObjectClassAttribute(ZVScenarioManager& manager, ZVSMObject* object);
    // Medal slot 0 of the object's units' classes (or of the class it
    // stands for, for its players) emptied, and given mCode with mGrant.
    void SetMedal(ZVScenarioManager& manager, ZVSMObject& object);
    // The name of the object's units' class in their owners' class records
    // (with no units: the class the object stands for, for its players).
    void SetObjectClassName(ZVScenarioManager& manager, ZVSMObject& object);
    // The units turn to mAmount degrees (plus the angle to the second
    // object's first unit), at once or by an order to turn in place.
    void SetHeading(ZVScenarioManager& manager, ZVSMObject& object);
    // Technology by mTechnologyMode: 0 a civilisation power, 1 a counted
    // item, 2 research (or its undoing), 3 allowed in the scenario.
    void ChangeTechnology(ZVScenarioManager& manager, ZVPlayer& player);
    // The player's sight is shared with (mUseAreaB 1) or withdrawn from the
    // players of mOtherPlayers.
    void ShareVision(ZVScenarioManager& manager, ZVPlayer& player);
    // A minimap flare placed at the area's centre or the object's first
    // unit, or the persistent flares taken away.
    void PlaceOrRemoveFlare(ZVScenarioManager& manager, ZVPlayer& player);
    // A copy of this effect for player p alone, which a loaded game
    // executes again at its start.
    void AddReplayCopyFor(ZVScenarioManager& manager, int32_t p) const;

    // Kinds within each family; above these a kind does nothing.
    static constexpr uint32_t kLastObjectKind = 16, kLastPlayerKind = 12, kLastTriggerAction = 3, kLastMediaKind = 8,
                              kLastGameKind = 8, kLastAIKind = 6;

private:
    template <class F> void ForEachAreaField(F f);
    template <class F> void ForEachObjectField(F f);
    void EraseZeroObjectIndices();
};
