#pragma once
// What the command panel and the other HUD controls reach outside the
// interface: the communications object (every command leaves as a game
// message for all machines), sounds of the sound table, the action queue,
// system chat lines, the in-game form's redraw flag, and the views of the
// local player's selection the buttons decide their looks from. The game on
// screen installs the hooks; an unset hook is skipped (a message handed to
// an unset sender is released).
//
// The selection views are filled under the world read lock by whoever
// installs them; the controls read only the views.

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/players/ZVPlayerServices.h" // kzvNoTechnology

class RTSUnit;
class UIForm;
class ZVAction;
class ZVMessage;

// Sound-table entries of an accepted and a refused command.
inline constexpr uint32_t kzvAcceptedCommandSound = 1158;
inline constexpr uint32_t kzvRefusedCommandSound = 1159;
// Destination of every message the interface builds: all machines.
inline constexpr uint8_t kzvAllMachines = 255;

// One selected unit as a command button sees it.
struct ZVHUDCommandMember {
    int32_t mClassId = -1;
    float mCharge = 0.0f;
    bool mExists = true;
    bool mComplete = true;
    // Set while a run is in effect on the unit.
    bool mRunning = false;
};

// What the local player's selection says about one command button.
struct ZVHUDCommandView {
    bool mHasSelection = false;
    std::vector<ZVHUDCommandMember> mMembers;
    // The member that would carry out the command (index into mMembers), or -1.
    int32_t mCommandUnit = -1;
    // The class ids of the members offering attack-ground, once per listing
    // (a class slot or a technology naming the command).
    std::vector<int32_t> mAttackGroundClasses;
    // The charge the command costs: the calamity's cost (41), the capped
    // conversion cost (20), the air-strike cost (57, 58); attack ground
    // reads the three special costs below by the command unit's class.
    float mRequiredCharge = 0.0f;
    float mCalamity36Charge = 0.0f;
    float mCalamity78Charge = 0.0f;
    float mFullCharge = 0.0f;
    // Replant farms: -1 no member offers it, 0 the offering unit is not
    // complete, 1 it is.
    int32_t mReplantOffererComplete = -1;
    uint32_t mFlagShipCount = 0;
    // A member with this ability has auto-cast on for it.
    bool mAutoCastOn = false;
};

// The selection's first member as the improvement buttons see it.
struct ZVHUDUpgradeView {
    bool mHasTarget = false;
    // Buy-now answer of the player's improvement test, and its reason text.
    bool mCanImprove = false;
    UWideString mReason;
    // The unit's value matching categories 1, 9 and 14 (compared with 0).
    float mCategoryValue = 0.0f;
    // The category does not exist for the target (no selection, the
    // setting off, the limit reached, or no class value above 0).
    bool mUnavailable = true;
    // The player's level of the first member's class for the category.
    int32_t mLevel = 0;
    // The help text: in class mode the category's value text of the first
    // member's current stats; in object mode the current and the next
    // level's value texts, or the text that the category does not apply.
    UWideString mHelpText;
};

// One technology of the local player's tree as a panel button shows it.
struct ZVHUDTechnologyView {
    bool mExists = false;
    // The command code of a command technology, and the record's kind.
    uint32_t mCommandCode = 0;
    int32_t mRecordKind = 0;
    // The button-table entry of its icon, or -1.
    int32_t mButtonIndex = -1;
    // The basic and the advanced help text ids, and the node's flag that
    // lets the advanced one be used.
    int32_t mHelpTextIds[2] = {0, 0};
    bool mAdvancedHelp = false;
    // A special action (flag bit 11 of the node).
    bool mSpecialAction = false;
    // The record's first flag (bit 0), and whether the local player has
    // player effects in force: together they put the second marker on a
    // research button of a class that is not a citizen.
    bool mFirstFlag = false;
    bool mPlayerEffectsActive = false;
};

// The unit a portrait shows, as far as the portrait draws and clicks it.
struct ZVHUDPortraitView {
    // The unit exists, has hit points and is valid; its full unit belongs
    // to the local player.
    bool mAlive = false;
    bool mLocal = false;
    uint32_t mUnitId = 0xFFFFFFFFu;
    // The item in production (100000 none), its production time and the
    // time left.
    int32_t mItem = kzvNoTechnology;
    float mProductionTime = 0.0f;
    float mRemainingTime = 0.0f;
    // The improvement the owner's class has under way (16 none), the time
    // it has left, and whether the class's level of that improvement is
    // still 1 (its time is then the first of its two).
    int32_t mLevel = 16;
    float mPoints = 0.0f;
    bool mLevelValueIsOne = false;
    // The current-stats record's count (the improvements the class has
    // been given), and its button-table entry (-1 none).
    uint32_t mCount = 0;
    int32_t mButtonIndex = -1;
    // The class passes the production test; the stats ask for a complete
    // construction before the production tooltip, and the unit's is.
    bool mProductionTest = false;
    bool mNeedsConstruction = false;
    bool mConstructionComplete = true;
    // The item's name (a class name when the node names one, else the
    // node's) and the improvement's name at the level; empty when none.
    UWideString mItemName;
    UWideString mImprovementName;
};

// One selected unit as the command events see it.
struct ZVHUDSelectedUnit {
    uint32_t mId = 0xFFFFFFFFu;
    int32_t mClassId = -1;
    int32_t mClassKind = 0;
    int32_t mTileX = 0, mTileY = 0;
    // A full unit (charge, siege state, cargo); simple units have none.
    bool mFull = false;
    float mCharge = 0.0f;
    // The class's full charge, conversion range and capped conversion
    // cost, and air-strike cost.
    float mFullCharge = 0.0f;
    float mConversionRange = 0.0f;
    float mConversionCost = 0.0f;
    float mAirStrikeCost = 0.0f;
    uint8_t mSiegeState = 0;
    // For the technology asked about: the node lists the unit's class, or
    // the class can cast its calamity.
    bool mCanCast = false;
    // A building of category 1 (it has rally timers).
    bool mRallyBuilding = false;
    // An artillery barrage is under way (flag bit 11 of the unit).
    bool mBarrage = false;
};

// The local player's selection for the technology of a command event.
struct ZVHUDSelection {
    bool mHasLocalPlayer = false;
    uint32_t mLocalPlayer = 0;
    std::vector<ZVHUDSelectedUnit> mUnits;
    // The costs of calamity classes 36 and 78, and of the technology's own
    // calamity (-1: the technology names none); a global power (kind 8)
    // needs no caster.
    float mCalamity36Cost = 0.0f;
    float mCalamity78Cost = 0.0f;
    float mCalamityCost = -1.0f;
    bool mGlobalPower = false;
};

// A technology of the local player's tree as a production button sees it.
struct ZVHUDProductionNode {
    bool mExists = false;
    int32_t mId = 0;
    int32_t mKind = 0;
    int32_t mActionIndex = -1;
    uint32_t mFlags = 0;
    // The class it produces (0 none), whether that class is loaded, a
    // building, and its kind.
    int32_t mProducedClass = 0;
    bool mClassLoaded = false;
    bool mClassIsBuilding = false;
    int32_t mClassKind = 0;
};

// A technology of a civilisation button, for the local player.
struct ZVHUDCivTechView {
    bool mExists = false;
    // In the research list: its total and remaining research time.
    bool mInResearchList = false;
    float mTotalTime = 0.0f;
    float mRemainingTime = 0.0f;
    // The availability test passes and the node is offered; researched.
    bool mAvailable = false;
    bool mResearched = false;
    // An epoch advance while the tree has reached its end epoch.
    bool mAdvanceAtEnd = false;
    int32_t mCosts[5] = {0, 0, 0, 0, 0};
    UWideString mName;
    int32_t mButtonIndex = -1;
};

// A player slot as the tribute panel sees it.
struct ZVHUDTributeSlot {
    bool mExists = false;
    bool mHasLeft = false;
    bool mAllied = false;
    float mColour[3] = {1.0f, 1.0f, 1.0f};
    UWideString mName;
};

struct ZVHUDServices {
    // Takes the message's reference; destination 255.
    std::function<void(ZVMessage* message)> sendMessage;
    std::function<void(uint32_t soundEntry)> playSound;
    // Takes the action's reference.
    std::function<void(ZVAction* action)> queueAction;
    std::function<void(const UWideString& text)> postSystemChatLine;
    // Sets the in-game form's redraw-everything flag.
    std::function<void(UIForm* form)> invalidateForm;
    std::function<void(int32_t technologyId, ZVHUDTechnologyView& out)> describeTechnology;
    std::function<void(int32_t technologyId, ZVHUDCivTechView& out)> describeCivTech;
    std::function<void(int32_t technologyId, uint32_t commandCode, ZVHUDCommandView& out)> describeCommand;
    std::function<void(uint32_t category, bool objectMode, UIForm* form, ZVHUDUpgradeView& out)> describeUpgrade;
    // The unit an improvement action is for (a counted reference for the
    // caller), or null: the selection's first member, or the form's first
    // selected object in object mode.
    std::function<RTSUnit*(bool objectMode, UIForm* form)> upgradeTarget;
    std::function<void(RTSUnit* unit, ZVHUDPortraitView& out)> describePortrait;
    // The selection for a technology (0: none in particular), and the
    // member carrying out a command code or holding an ability (an index
    // into the selection, -1 none).
    std::function<void(int32_t technologyId, ZVHUDSelection& out)> describeSelection;
    std::function<int32_t(uint32_t commandCode)> findUnitForCommand;
    std::function<int32_t(int32_t technologyId)> findUnitForAbility;
    std::function<void(int32_t technologyId, ZVHUDProductionNode& out)> describeProductionNode;
    // The player's affordability test for a count of a technology: true to
    // start now; else the reason code; the cost text either way.
    std::function<bool(int32_t technologyId, uint32_t producer, uint32_t count, UWideString& costText,
                       int32_t& reason)>
        canResearch;
    // An event of the local player's event list (kind, text).
    std::function<void(int32_t kind, const UWideString& text)> addPlayerEvent;
    // The simulation's tick, the world's game speed and whether the game's
    // options forbid changing it.
    std::function<uint32_t()> currentTick;
    std::function<float()> gameSpeed;
    // The speed the game was set up with (a cinematic's end restores it);
    // unset, the normal speed 1.
    std::function<float()> setupSpeed;
    std::function<bool()> speedLocked;
    // The world's player slots (index = slot number) and the value, per
    // resource 2 to 6, of the selected units that a tribute would give.
    std::function<void(std::vector<ZVHUDTributeSlot>& out)> tributeSlots;
    std::function<void(int32_t (&totals)[5])> tributeValue;
    // Raises a statistic of the local player (this machine's count only).
    std::function<void(uint32_t statistic)> raiseLocalStatistic;
    // Whether the shift key is held (the events' batch of five).
    std::function<bool()> shiftHeld;
    // The kind of a loaded unit class, or -1.
    std::function<int32_t(uint32_t classId)> unitClassKind;
};

ZVHUDServices& ZVGetHUDServices();
// Forgets every hook (tests).
void ZVResetHUDServices();

// The hooks' calls, each skipped when unset. The ones that read units and
// players take the world read lock around the hook (a reader may take it
// again while it holds it), so the simulation frees nothing under them.
class ZVHUDWorldRead {
public:
    ZVHUDWorldRead();
    ~ZVHUDWorldRead();
    ZVHUDWorldRead(const ZVHUDWorldRead&) = delete;
    ZVHUDWorldRead& operator=(const ZVHUDWorldRead&) = delete;

private:
    class TSReadWriteLock* mLock;
};
void ZVHUDDescribeTechnology(int32_t technologyId, ZVHUDTechnologyView& out);
void ZVHUDDescribeCivTech(int32_t technologyId, ZVHUDCivTechView& out);
void ZVHUDDescribeCommand(int32_t technologyId, uint32_t commandCode, ZVHUDCommandView& out);
void ZVHUDDescribeUpgrade(uint32_t category, bool objectMode, UIForm* form, ZVHUDUpgradeView& out);
RTSUnit* ZVHUDUpgradeTarget(bool objectMode, UIForm* form);
void ZVHUDDescribePortrait(RTSUnit* unit, ZVHUDPortraitView& out);
void ZVHUDDescribeSelection(int32_t technologyId, ZVHUDSelection& out);
int32_t ZVHUDFindUnitForCommand(uint32_t commandCode);
int32_t ZVHUDFindUnitForAbility(int32_t technologyId);
void ZVHUDDescribeProductionNode(int32_t technologyId, ZVHUDProductionNode& out);

void ZVHUDSend(ZVMessage* message);
void ZVHUDPlaySound(uint32_t soundEntry);
void ZVHUDQueueAction(ZVAction* action);
void ZVHUDPostSystemChatLine(const UWideString& text);
void ZVHUDInvalidate(UIForm* form);
