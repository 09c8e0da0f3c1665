#pragma once
// Packing and unpacking: classes that come in two linked forms (a packed
// form that moves and a deployed form that may be a building) switch every
// unit of a group to the other form. Each switch replaces the unit by a unit
// of the linked class; unpacking first checks that the deployed form has
// room, and both directions move the deploy zone (area effects of kind 14)
// to the new unit and play the form's animation and effects.
//
// Units are switched in the order of their ids, so which of two crowded
// units unpacks is the same on every machine.

#include <cstdint>
#include <functional>

class RTSPlayer;
class ZVComplexUnit;
class ZVGroup;
class ZVUnitClass;

// The area-effect kind of a deploy zone, and the events of a form change.
inline constexpr int32_t kzvDeployZoneKind = 14;
inline constexpr uint32_t kzvEventFormChanged = 123;
inline constexpr uint32_t kzvEventPacking = 124;
// Class bits: switching between the forms allowed, and the animation choice.
inline constexpr uint32_t kzvClassBitSwitchAllowed = 466;
inline constexpr uint32_t kzvClassBitSwitchAnimation = 365;
// The placement tolerance between two deployed buildings.
inline constexpr float kzvDeployBuildingTolerance = 1.42f;

// What a class says about switching forms (all zero for a class without a
// record).
struct ZVPackUnpackRecord {
    uint8_t mSwitchMode = 0;     // set: the class is a deployed form (packing needs the switch bit)
    uint8_t mSwitchFlags = 0;    // bit 2 (4): no unit may switch into this class
    uint8_t mTileTestExempt = 0; // a non-building deployed form skips the region test
    int32_t mPackedZone = 0;     // the deploy zone's area effect in the packed form (0: none)
    int32_t mDeployedZone = 0;   // the deploy zone's area effect in the deployed form (0: none)
    int32_t mZoneMode = 0;       // 2 or 3: packing ends the form-changed effects
};

// What packing reads of the class table and the map; the class loader, the
// placement tests and the map analysis install them.
struct ZVPackUnpackServices {
    // The class's switching record; unset or false, the all-zero record.
    std::function<bool(const ZVUnitClass& unitClass, ZVPackUnpackRecord& out)> mRecord;
    // Whether a building of the class may stand for the player with its
    // corner at the tile; unset, every footprint tile is on the map and of a
    // terrain the class may stand on.
    std::function<bool(const ZVUnitClass& unitClass, const RTSPlayer* player, int32_t tileX, int32_t tileY)>
        mBuildingPlaceable;
    // Whether the map analysis refuses the class at the tile's region;
    // unset, a tile off the map or of a terrain the class may not stand on.
    std::function<bool(const ZVUnitClass& unitClass, int32_t tileX, int32_t tileY)> mRegionRefuses;
    // Clears a deployed building's footprint of the units standing there
    // (strict); unset, nothing is cleared.
    std::function<void(ZVComplexUnit& building)> mClearFootprint;
};
ZVPackUnpackServices& ZVGetPackUnpackServices();

// The switching record of a class through the services.
ZVPackUnpackRecord ZVUUGetPackUnpackRecord(const ZVUnitClass& unitClass);

// Whether a unit of radius `added` at squared distance d2 from a placed unit
// of radius `placed` overlaps it: 4 d2 < (placed + added - tolerance)^2, and
// never when the tolerance takes up both radii.
bool ZVUUUnitsOverlap(float squaredDistance, float placed, float added, float tolerance);

// Switches the group's units of the class (0: of every class) to their
// other form: pack 1 packs deployed units, 0 unpacks. False when at least
// one unit found no room to unpack (it stays as it was); else true.
bool ZVUUPackUnpackUnit(ZVGroup* group, int32_t classId, uint8_t pack);

// Before an order: packs every deployed unit of the group (through a group
// of the player made for it); a group without deployed units is untouched.
void ZVUUPackDeployedUnits(uint32_t playerNumber, ZVGroup* group);

// Removes every deploy zone (area effect of kind 14) the unit carries, the
// last first.
void ZVUURemoveDeployEffects(ZVComplexUnit& unit);

// The deployed flag and the packed-state byte; each selects the idle
// animation (kind 7).
void ZVUUSetDeployed(ZVComplexUnit& unit, uint8_t value);
void ZVUUSetPackedState(ZVComplexUnit& unit, uint8_t value);
