#pragma once
// Small unit utilities shared by the classes, goals, messages and players.

#include <cstdint>
#include <functional>

class RTSSound;
class URandom;
class ZVComplexUnit;
class ZVUnit;
class ZVPlayer;

// The base angle turned by a share of a full turn between low and high per
// cent, in [-pi, pi]. Draws one number from the generator unless low equals
// high.
float ZVUURandomAngle(float base, float lowPercent, float highPercent, URandom& generator);
// The same with the number drawn by `draw` (a number in [0, 1)).
float ZVUURandomAngle(float base, float lowPercent, float highPercent, const std::function<double()>& draw);
// The unit a player's view follows: its selected object, else the first
// member of its selection; all bits set when there is none.
uint32_t ZVUUGetFollowedUnitID(const ZVPlayer& player);
// Whether a finished mining building (kind 24) stands on the unit's tile.
bool ZVUUIsOnMiningBuilding(const ZVUnit& unit);

// What the unit event sounds ask of the settings: whether event 2 is heard
// (heard without the hook).
struct ZVUnitEventSoundHooks {
    bool (*mEventTwoHeard)() = nullptr;
};
ZVUnitEventSoundHooks& ZVGetUnitEventSoundHooks();
// Plays the sound of an event of the unit through the units' sound engine
// (nothing without one, without a sound, or for another player's unit when
// only the local player is to hear it). Event 122 plays at the sound's own
// volume; events 13 to 15 are placed by the class's clamped view placement,
// the others by its plain one. A looping sound becomes the unit's looping
// sound (only placed again when it is that already); any other plays once,
// events 0, 7 and 13 to 15 stopping the unit's looping sound first.
void ZVUUPlayUnitEventSound(RTSSound* sound, ZVComplexUnit& unit, int32_t event, bool localPlayerOnly);
// The length of the path from the unit's tile to (x, y), searched at once
// (mode 11, at most min(tries, 50) tries, walls letting the unit through
// when asked) in the two tiles' bounding box grown by half its longer side
// (at least 1) on every side. When the path ends elsewhere (or there is no
// map to search) the tile becomes (-1, -1) and the distance 10000.
float ZVUUGetPathDistanceToTile(ZVComplexUnit& unit, int32_t& x, int32_t& y, int32_t tries, bool wallsDoNotBlock);
// Hands the giver's load to the receiver: its amount less the receiver
// class's hand-over fee (the records keep none: 0), with the giver's
// resource kind, when the receiver's capacity has room for it (a negative
// amount counts as 0). The giver's load is emptied either way. True when
// the receiver took it.
bool ZVUUTransferCarriedResource(ZVComplexUnit& receiver, ZVComplexUnit& giver);
