#pragma once
// What damage and death need of the players, the interface and the effects.
// The simulation only posts to the interface (battle marks, refreshes): it
// never reads interface state back. Every hook is optional; without them a
// unit takes its damage and dies with nobody told.

#include <cstdint>
#include <vector>

class RTSPlayer;
class ZVComplexUnit;
class ZVUnit;
class ZVUnitClass;
class ZVUnitGoal;
struct ZVEventCall;
class GE3DPoint;

struct ZVCombatServices {
    // The owner's unit-damaged operation.
    void (*mUnitDamaged)(RTSPlayer* owner, uint32_t attackerPlayer, int32_t damage, ZVUnit& unit) = nullptr;
    // The owner's under-attack record.
    void (*mUnderAttack)(RTSPlayer* owner, ZVUnit* attacker, ZVUnit& unit) = nullptr;
    // The owner's unit-died operation (a gone unit passes null and zeros).
    void (*mUnitDied)(RTSPlayer* owner, ZVUnit& unit, bool flag, bool extra, ZVUnit* attacker) = nullptr;
    // The player counts one more of a statistic (the killer its kills, the
    // owner its losses).
    void (*mCountStatistic)(RTSPlayer* player, uint32_t statistic) = nullptr;
    // The owner starts watching a decaying unit (its update advances it).
    void (*mWatchUnit)(RTSPlayer* owner, ZVUnit& unit) = nullptr;
    // Whether the player is run by the computer.
    bool (*mIsComputerPlayer)(const RTSPlayer* player) = nullptr;
    // A deferred state change the owner applies after the units' step of
    // the tick, with an order put in front of the unit's current one first
    // when one is given. The hook takes the order over (it is deleted when
    // the change no longer applies); without the hook the caller keeps it.
    void (*mDeferStateChange)(RTSPlayer* owner, ZVComplexUnit& unit, int32_t stateCode, ZVUnitGoal* order) = nullptr;
    // Posted to the interface: 1 a battle mark at the unit's tile, 2 the main
    // game screen to refresh, 3 the unit leaves the minimap, 4 "under attack",
    // 5 the minimap marks at the unit's tile to redraw.
    void (*mPostToInterface)(int32_t what, ZVUnit& unit) = nullptr;
    // Creates an event's effects and sounds; the ids of what was made.
    std::vector<uint32_t> (*mCreateEvent)(ZVUnit& unit, const ZVEventCall& call) = nullptr;
    // The remains class makes its unit at a point and heading for the first
    // player of the world (nature); the unit made, or null.
    ZVUnit* (*mCreateRemains)(ZVUnitClass& remains, const GE3DPoint& at, float heading) = nullptr;
    // The world starts updating a unit (pending activation).
    void (*mStartUpdating)(ZVComplexUnit& unit) = nullptr;
    // Converts a unit to the owner of another (the conversion of a hit).
    void (*mConvertUnit)(ZVUnit& unit, ZVComplexUnit& converter) = nullptr;

    // The owner's idle-unit operation, deselection and watched units.
    void (*mUnitIdle)(RTSPlayer* owner, ZVComplexUnit& unit) = nullptr;
    // The unit's orders have run out (it went idle and nothing was left
    // queued): the owner lets it leave its moving group.
    void (*mUnitGoalsFinished)(RTSPlayer* owner, ZVComplexUnit& unit) = nullptr;
    void (*mDeselectUnit)(RTSPlayer* owner, ZVComplexUnit& unit) = nullptr;
    // The path manager drops a unit's queued requests.
    void (*mCancelPathRequests)(ZVComplexUnit& unit) = nullptr;
    // The path manager is asked for the unit's path from its tile to the
    // tile; the route arrives in the unit's waypoints.
    void (*mRequestPath)(ZVComplexUnit& unit, int32_t tileX, int32_t tileY) = nullptr;

    // A new attack-unit goal of the unit on the target (the attack goals
    // install it); null: none can be made.
    class ZVUnitGoal* (*mMakeAttackGoal)(ZVComplexUnit& unit, ZVComplexUnit& target) = nullptr;
    // Whether a move goal leaves enemies alone on its way (without the hook
    // every move is passive).
    bool (*mIsPassiveMove)(const class ZVUnitGoal& goal) = nullptr;
    // The owner marks that its units have met the target's player in
    // combat (the target's owner is not nature).
    void (*mMarkCombatEngaged)(RTSPlayer* owner, const ZVUnit& target) = nullptr;

    // Conversion: what a converter pays, the target's resistance and the
    // owner's count of instant conversions (without the hooks: nothing, the
    // resistance of the target's current stats, none).
    int32_t (*mConversionCost)(const ZVComplexUnit& converter) = nullptr;
    float (*mConversionResistance)(const ZVComplexUnit& target) = nullptr;
    int32_t (*mInstantConversions)(const RTSPlayer* owner) = nullptr;
    // Whether a target may be converted at all (inactive or conversion-immune
    // units may not), whether the converter's conversion ability is
    // available, and whether a unit holds an active modifier of a kind
    // (without the hooks: unless its current stats are immune, yes, the
    // unit's own modifiers).
    bool (*mConvertible)(const ZVComplexUnit& target) = nullptr;
    bool (*mConversionAbilityAvailable)(const ZVComplexUnit& converter) = nullptr;
    bool (*mHasModifier)(const ZVComplexUnit& unit, int32_t kind) = nullptr;

    // Game switches.
    // The world's pause byte: regeneration and conversion wait.
    bool mPaused = false;
    // The squared distance within which units hit back (game rule 48).
    float mRetaliationRangeSquared = 64.0f;
    // The game's three global mode bytes (editor, scenario and cinematic
    // modes): state entry stamps goals only while the third is clear.
    uint8_t mGlobalModes[3] = {0, 0, 0};
    bool mScenarioPlaying = false;
    bool mScenarioDamageOn = true;
    bool mUsesDifficultyLevels = false;
    int32_t mDifficultyLevel = 0;
    // The profile's effect distance and the detail switch (stage effects).
    float mEffectDistance = 0.0f;
    int32_t mDetailSwitch = 0;
    // The first player of the world (nature) and the local player.
    RTSPlayer* mFirstPlayer = nullptr;
    RTSPlayer* mLocalPlayer = nullptr;

    // A bounded search run at once for the unit (on the water for water
    // units) from tile to tile within `window` tiles of the start; the path
    // runs from the start. True when it reached the destination. Without
    // the hook no short route is ever found.
    bool (*mFindBoundedPath)(ZVComplexUnit& unit, bool water, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
                             int32_t window, std::vector<GE3DPoint>& path) = nullptr;
    // A caster leaving the point of its own cast (the post-calamity flight):
    // the owner's computer player moves a caster of its attack sub-groups
    // away. False when it ordered nothing; the unit then goes idle.
    bool (*mPostCalamityFlight)(ZVComplexUnit& unit) = nullptr;
    // Whether another player that owns a detector is at war (stance 1)
    // with the unit's owner: its camouflage fails. Without it no one
    // detects.
    bool (*mSeenByDetector)(const ZVComplexUnit& unit) = nullptr;
};
ZVCombatServices& ZVGetCombatServices();

// Whether the unit holds an active modifier of the kind: the installed hook
// answers when there is one, else the unit's own timed modifiers.
bool ZVUnitHasModifier(const ZVComplexUnit& unit, int32_t kind);

// The stance of one player towards another, by player number: 0 is allied.
// A player without a stance table is allied only with itself.
int32_t ZVGetStance(const RTSPlayer* of, const RTSPlayer* towards);
// Same owner, or an owner allied by the stance table.
bool ZVIsFriendly(const RTSPlayer* of, const RTSPlayer* towards);
