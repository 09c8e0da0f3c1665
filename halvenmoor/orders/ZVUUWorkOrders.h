#pragma once
// Small rules about work and technologies that several commands share: the
// technologies whose effect is applied once when researched, which units
// such effects touch, twin classes and the cargo a carrier takes.

#include <cstdint>

class RTSPlayer;
class ZVComplexUnit;
class ZVUnitGoal;
class ZVPlayerResources;
class ZVPlayer;
class ZVUnitClass;
class ZVUnitClassUpgrade;

// The effect of an immediate one-shot technology.
enum class ZVOneShotEffect : uint8_t {
    None,
    ResourcePooling,
    ProductionCheck,
    BonusUnits,
    StatRefresh,
    FullHeal,
    EconomyGraph,
    ArmyGraph,
};
ZVOneShotEffect ZVUUGetOneShotEffect(int32_t technologyId);

// What an immediate one-shot shows the local player only: the in-game
// economy or army graph opened, a sound played (none until installed).
struct ZVOneShotInterface {
    void (*mShowGraph)(ZVOneShotEffect graph) = nullptr;
    void (*mPlaySound)(int32_t sound) = nullptr;
    // The class the bonus units gather at: entry 4 of the unit-define table
    // for the player's current epoch (a negative id counts as 0). Until the
    // table is installed no bonus units come.
    int32_t (*mBonusAnchorClass)(const RTSPlayer& player) = nullptr;
    // The class shows an event's effects at the unit.
    void (*mEventEffects)(ZVComplexUnit& unit, int32_t event) = nullptr;
    // The game screen shows the producers' queues again.
    void (*mRefreshGameScreen)() = nullptr;
};
ZVOneShotInterface& ZVGetOneShotInterface();
// Carries out the one-shot effect of a technology for a player: resources
// pooled, or every living unit of the player that is no building healed to
// its maximum, or the player's oldest bonus list spawned at its first unit
// of the epoch's anchor class (with event 136 there and sound 1298), or
// every placed producer's items that the player may no longer make
// cancelled, or every living placed unit that is no building given its
// current stats again from the player's record for its class (event 155,
// sound 1301), or (for the local player) a graph opened. True for every id
// with an effect, even when it found nothing to do; false for any other id
// or no player. `local` says whether the player is this machine's: it only
// decides what is shown and heard.
bool ZVUUExecuteImmediateOneShot(int32_t technologyId, RTSPlayer* player, ZVPlayerResources* resources, bool local);

// Sends a unit to work at a building: a complete building at full hit
// points is worked at (a gather goal without a drop-off site, state 8008),
// any other is built or repaired (state 8017). Without `queue` the goal
// replaces the unit's orders and its class handles the new state; with it
// the goal waits behind the unit's goals. A unit that moves on water is
// sent nowhere.
void ZVUUSendToWork(ZVComplexUnit* building, ZVComplexUnit* unit, bool queue);

// Whether the unit may work at the target: a placed unit of its own player
// with hit points that was finished once and is not finished now (a
// building to mend back), else the worker's test for the target's tile.
bool ZVUUCanWorkAt(const ZVComplexUnit& unit, const ZVComplexUnit& target);
// The goal that puts the unit back to work at the target: an own building
// still to finish or mend is built or repaired (goal type 4), one with a
// resource left is gathered (type 6); null for anything else.
ZVUnitGoal* ZVUUCreateWorkGoal(ZVComplexUnit& unit, ZVComplexUnit& target);
// The worker's test for a target at a tile: a gatherable unit with some of
// its resource left whose footprint holds the tile.
bool ZVUUMayWorkAtTile(const ZVComplexUnit& unit, const ZVComplexUnit& target, int32_t tileX, int32_t tileY);

// Resources 2 to 5 each become a quarter of the sum of resources 2 to 6
// (integer division); resource 6 stays.
void ZVUUPoolResources(ZVPlayerResources& resources);

// Whether area effects touch the unit: not below 1 hit point, not the
// buildings, projectiles and fixed kinds, and of kind 1 only when it moves.
bool ZVUUIsAffectableUnitKind(const ZVComplexUnit& unit);
bool ZVUUSameOrTwinClass(int32_t a, int32_t b);
// The carrier's mask word against the class's category word and second
// flag word.
bool ZVUUClassMatchesCargoMask(uint32_t carrierMask, uint32_t categoryWord, uint32_t secondFlagWord);

// The player's upgraded values of the class that stands in for the class
// in remembered images: class 717 for a building of category 1, class 1941
// for the class the player's civilisation uses for define 38, else by
// footprint (1: 310, 2: 306, 3 or 4: 307, any other 360). Null when the
// player keeps no values of that class.
const ZVUnitClassUpgrade* ZVUUGetProxyClassUpgrade(const ZVPlayer& player, const ZVUnitClass& unitClass);
// The graphic effect of those values (what such an image shows); -1
// without them.
int32_t ZVUUGetProxyClassUpgradeValue(const ZVPlayer& player, const ZVUnitClass& unitClass);
