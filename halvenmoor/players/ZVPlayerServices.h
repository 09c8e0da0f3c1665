#pragma once
// What the players' companions (tech tree, technology effects, statistics,
// events) ask of the player that owns them, and of the game around them
// (unit classes, unit sets, civilisation records, rules, game time, the
// user interface), through seams that the player, the world and the game's
// start-up fill. Every default answers "nothing there", so each companion
// works on its own.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"

class RTSUnit;
class ZVTechTree;
struct ZVEffectRecord;


// Stands for a missing technology or unit class.
inline constexpr int32_t kzvNoTechnology = 100000;

class ZVTechTreeOwner {
public:
    virtual ~ZVTechTreeOwner() = default;

    virtual uint32_t GetPlayerNumber() const = 0;
    virtual ZVTechTree* GetTechTree() { return nullptr; }
    // Sounds, UI posts and display only.
    virtual bool IsLocalPlayer() const { return false; }
    virtual bool IsHuman() const { return true; }
    virtual bool IsComputerPlayer() const { return false; }

    virtual void OnTechnologyResearched(int32_t) {}
    virtual void AddStatistic(uint32_t, int32_t) {}
    virtual void SetStatistic(uint32_t, int32_t) {}
    virtual void AddCountedItem(int32_t) {}
    // A charge of a counted item that a unit's research brought (the unit:
    // the building that worked it, or null).
    virtual void AddResearchedCountedItem(int32_t id, RTSUnit*) { AddCountedItem(id); }
    virtual void ApplyPendingPowerGrants() {}
    virtual void ChangeCivilization(int32_t, int32_t, bool, bool) {}
    virtual void BuyPower(int32_t) {}
    virtual void UpdateClassButtons(int32_t, int32_t, int32_t) {}
    // The media (and data) of a unit class taken or given back for the owner.
    virtual void AcquireUnitClassMedia(int32_t) {}
    virtual void ReleaseUnitClassMedia(int32_t) {}
    virtual void AcquireUnitClassData(int32_t) {}
    virtual void ReleaseUnitClassData(int32_t) {}
    // The owner's cost factor of node kinds 0 and 8.
    virtual float GetCostFactor() const { return 1.0f; }
    // The cost factor of the owner's upgraded values of the class; false
    // when the owner has none.
    virtual bool GetClassCostFactor(int32_t, float&) const { return false; }
    // The unit upgrade line from one class to another (effect kind 19):
    // 0 when units were replaced, 3 when there was none to replace.
    virtual long ApplyUnitUpgradeLine(int32_t, int32_t, int32_t, RTSUnit*) { return 3; }

    // Player values that technology effects set.
    struct Values {
        int32_t mPopulationBonusB = 0;
        int32_t mEffectValue = 0;
        int32_t mHousedPopulation = 0;
        float mRateD = 0.4f;
        uint8_t mEffectFlag = 0;
        float mRateE = 1.0f;
        uint8_t mParallelResearch = 0;
        float mResearchTimeFactor = 1.0f;
    };
    virtual Values* GetEffectValues() { return nullptr; }
    // One unit-class attribute change (effect kind 2) on the owner's upgraded
    // values of the class: 0 applied, 9 nothing to change.
    virtual long ApplyClassAttribute(const ZVEffectRecord&, int32_t, bool) { return 9; }
    // The class's graphic effect in the owner's upgraded values (kind 6).
    virtual bool ApplyClassGraphicEffect(int32_t, int32_t) { return false; }
    // The class's button in the owner's upgraded values (kind 1).
    virtual bool ApplyClassButton(int32_t, int32_t) { return false; }
    // Effect kind 23: the unit becomes one of the civilisation's unit class.
    virtual long TransformToCivilisationUnit(RTSUnit*) { return 3; }
    virtual void SetEpochRestriction(int32_t) {}
};

// The factors of the game's rules record that costs read.
struct ZVTechTreeRules {
    int32_t mItemCount = 1; // base count of a one-time-use item
    float mEpochFactor = 1.0f;
    float mFirstAdvanceFactor = 1.0f;
    float mSecondAdvanceFactor = 1.0f;
    float mUnitSetFactor = 1.0f;
    int32_t mUnitSet = -1;
    std::array<float, 7> mItemFactors{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float mUniqueEpochFactor = 0.0f; // world constant 80
};

// The game around the trees. Unset hooks answer as an empty game would.
struct ZVPlayerServices {
    ZVTechTreeRules mRules;
    // The technology id of a unit class; kzvNoTechnology when the class table
    // does not have it.
    std::function<int32_t(int32_t)> mClassNode;
    std::function<bool(int32_t set, int32_t unitClass)> mUnitSetHas;
    std::function<std::vector<int32_t>(int32_t set)> mUnitSetMembers;
    // The position value of a button (the default pyramid position).
    std::function<int32_t(int32_t button)> mButtonPosition;
    // A civilisation's record: its civilisation node and power indexes.
    std::function<bool(int32_t civ, int32_t& node, std::vector<int32_t>& powers)> mCivilisationRecord;
    std::function<ZVTechTreeOwner*(uint32_t number)> mPlayer;
    std::function<bool()> mSaveLoadInProgress;
    std::function<void(uint32_t message, int32_t value)> mPostToUI;
    std::function<void(int32_t sound)> mPlaySound;
    std::function<bool(int32_t sound)> mSoundExists;
    std::function<bool(int32_t button)> mButtonExists;
    std::function<bool(int32_t effect)> mGraphicEffectExists;
    std::function<int32_t(const RTSUnit* unit)> mUnitClassOf;
    std::function<void(int32_t technology, uint32_t player)> mExecuteOneShot;
    // The simulation's game time in milliseconds.
    std::function<uint32_t()> mGameTime;
    std::function<bool()> mScenarioEditorRunning;
    std::function<bool()> mGameRunning;
    // Whether the game reports no events now; unset, it reports them.
    std::function<bool()> mEventsSuppressed;
    // Whether an attack is a marked one (the victim's full unit marked so,
    // or the game's special attacks against another player); unset, none is.
    std::function<bool(const RTSUnit* attacker, const RTSUnit& victim)> mMarkedAttack;

    // The simulation's tick length in milliseconds.
    std::function<float()> mTickLength;
    // Hands a civilisation power to the civilisation-power manager, and
    // takes one back.
    std::function<void(uint32_t player, int32_t power)> mGrantPower;
    std::function<void(uint32_t player, int32_t power)> mWithdrawPower;
    // A chat line for everyone to read (white, no sender); unset, the user
    // interface's chat line when there is one.
    std::function<void(const UWideString& text, uint32_t displayMs)> mPostChatLine;
    // A text of the string tables; unset, the program's string resources.
    std::function<UWideString(int32_t id)> mText;
    // A human player has advanced past its starting epoch: the music starts
    // a new choice (the player's number; display only).
    std::function<void(uint32_t player)> mEpochMusic;

    // An entry of the civilisation-specific unit defines: for a civilisation
    // 0 to 11 its unit set (0 none) and fixed class (negative none). Unset,
    // the civilisation-specific unit-defines table (see CivDefine).
    std::function<bool(uint32_t define, int32_t civ, int32_t& unitSet, int32_t& fixedClass)> mCivDefine;

    // Media: whether a class's media must be loaded before it is researched
    // (its media test, class flag 26, or a citizen kind); a graphic effect's
    // name; a texture loaded by name (null when it cannot be) and released.
    std::function<bool(int32_t unitClass)> mClassNeedsMedia;
    std::function<std::string(int32_t effect)> mGraphicEffectName;
    std::function<void*(const std::string& name)> mLoadTexture;
    std::function<void(void* texture)> mReleaseTexture;

    // The simulation's one generator: a whole number from low to high.
    std::function<int32_t(int32_t low, int32_t high)> mRandomBetween;

    // Scenario areas: whether the area exists and holds the tile, and
    // whether a scenario object is the unit. Unset, there are no areas.
    std::function<bool(uint32_t area, int32_t x, int32_t y)> mScenarioAreaHolds;
    std::function<bool(int32_t object, const RTSUnit* unit)> mScenarioObjectIs;
    // A computer player is told that its stance toward another player was
    // changed for it (by a scenario's diplomacy): its combat manager takes
    // the change. Unset, the computer players keep their own view.
    std::function<void(uint32_t player, uint32_t other, int32_t stance)> mStanceChanged;
    // A watched unit's timed states run on by the time; true when done.
    // Unset, nothing is ever done.
    std::function<bool(RTSUnit& unit, float elapsed)> mStepWatchedUnit;
    // The steps that move one unit out of the forest and off the cliffs
    // when its class may no longer stand there. Unset, units stay.
    std::function<void(RTSUnit& unit)> mUnstickFromTrees;
    std::function<void(RTSUnit& unit)> mUnstickFromCliffs;
    // The area-effect manager calls the hook of an area effect's template
    // (a technology about to be researched needs its media).
    std::function<void(int32_t areaEffect)> mCallTemplateHook;
    // The world takes away the units queued for removal.
    std::function<void()> mProcessUnitRemovals;

    // A world constant's integer (0) or its second integer (1); unset, the
    // world table's.
    std::function<int32_t(size_t entry, int which)> mWorldInteger;
    int32_t WorldInteger(size_t entry, int which) const;

    uint32_t GameTime() const { return mGameTime ? mGameTime() : 0; }
    float TickLength() const { return mTickLength ? mTickLength() : 100.0f; }

    // Unset, the class table's own technology id of the class.
    int32_t ClassNode(int32_t unitClass) const;
    bool ClassExists(int32_t unitClass) const { return ClassNode(unitClass) != kzvNoTechnology; }
    // Unset, the world's unit sets.
    bool UnitSetHas(int32_t set, int32_t unitClass) const;
    std::vector<int32_t> UnitSetMembers(int32_t set) const;
    // Unset, the table's entry of that define index: civilisations 1 to 11
    // have a group each; civilisation 0 (none chosen) has the group every
    // civilisation has alike, and no group when theirs differ. A unit set
    // counts only when it exists; a class of 0 or below is none. False when
    // the define has no entry or the civilisation no group.
    bool CivDefine(uint32_t define, int32_t civ, int32_t& unitSet, int32_t& fixedClass) const;
    // Unset, the button table's grid position of the row (-1 without the
    // row): the template tree is built at start-up, before a game installs
    // the services, and must not place its nodes by which comes first.
    int32_t ButtonPosition(int32_t button) const;
    bool CivilisationRecord(int32_t civ, int32_t& node, std::vector<int32_t>& powers) const
    {
        return mCivilisationRecord && mCivilisationRecord(civ, node, powers);
    }
    // Unset, the world's player of that number and the world's flag.
    ZVTechTreeOwner* Player(uint32_t number) const;
    bool SaveLoadInProgress() const;
    void PostToUI(uint32_t message, int32_t value) const
    {
        if (mPostToUI) mPostToUI(message, value);
    }
};

extern ZVPlayerServices gPlayerServices;

// A text of the string tables (the services' own when installed, else the
// program's string resources; a missing one reads as its number).
UWideString ZVPlayerText(int32_t id);

// A white system line in the chat area: through the services' mPostChatLine
// when set, else through the interface's chat line, which the shell installs
// (none without an interface).
void ZVPostChatLine(const UWideString& text, uint32_t displayMs);
std::function<void(const UWideString& text, uint32_t displayMs)>& ZVGetInterfaceChatLine();
