#pragma once
// Helpers of working units: handing a gatherer's load to a building, and
// finding the gatherer that waits for a free place at a resource. Both run
// inside the simulation step and keep no state of their own.

#include <cstdint>

class RTSPlayer;
class ZVComplexUnit;
class ZVUnit;

// What the delivery asks of the parts of the game that own the answers
// (each may be left empty: a factor of 1.0, every player human, no
// delivery bonus, no shared delivery, no effect).
struct ZVDropOffHooks {
    // The gather-rate factor of the current game-settings entry.
    float (*mGatherRateFactor)() = nullptr;
    // Whether the player is a computer player.
    bool (*mIsComputerPlayer)(const RTSPlayer* player) = nullptr;
    // A computer player's gather bonus on a load of `amount` of the kind.
    int32_t (*mGatherBonus)(const RTSPlayer* player, int32_t kind, int32_t amount) = nullptr;
    // The computer player hears of the delivery (and, with a kind and a
    // bonus above 0, its resource manager of the bonus).
    void (*mNoteDropOff)(ZVComplexUnit& gatherer, ZVComplexUnit& building, int32_t kind, int32_t bonus) = nullptr;
    // The delivery bonus v of a building for a load of the kind gathered at
    // `resource` (which lies within reach of the building); 0 for none.
    float (*mDeliveryBonus)(const ZVComplexUnit& gatherer, const ZVComplexUnit& building, const ZVUnit& resource,
                            int32_t kind) = nullptr;
    // The three shares of the player's shared-delivery power; false when
    // its civilisation does not own the power.
    bool (*mDeliveryShares)(const RTSPlayer* player, float (&shares)[3]) = nullptr;
    // Shows the bonus delivery on the gatherer (graphics only).
    void (*mBonusDeliveryEffect)(ZVComplexUnit& gatherer) = nullptr;
};
ZVDropOffHooks& ZVGetDropOffHooks();

// What the waiting-gatherer search asks of the world.
struct ZVWaitingGathererHooks {
    // While true, nobody is let in from the waiting place.
    bool (*mSuspended)() = nullptr;
    // The most gatherers the player lets work at one resource (no limit
    // without it).
    int32_t (*mGatherersPerResource)(const RTSPlayer* player) = nullptr;
};
ZVWaitingGathererHooks& ZVGetWaitingGathererHooks();

// Whether the storage takes resources of the type: its class's resource
// type is 1 (every type) or that type.
bool ZVUUAcceptsResourceType(const ZVComplexUnit& storage, int32_t type);
// Whether the gatherer carries a load the building, alive and finished,
// takes.
bool ZVUUIsDropOffForLoad(const ZVComplexUnit& building, const ZVComplexUnit& gatherer);

// Delivers the gatherer's load at the building: the carried amount (a
// computer player's bonus added) scaled by the gather-rate factor and
// rounded, raised by the building's delivery bonus, goes to the owner (or
// is shared between two resources of the building's owner under the
// shared-delivery power); a computer player's statistics and resource
// manager hear of it. The carried amount becomes 0.
void ZVUUDropOffResources(ZVComplexUnit& gatherer, ZVComplexUnit& building);

// The gatherer waiting for a free place at the resource: of the units on
// the tiles around the resource's footprint, reordered by a shuffle seeded
// with one draw of the simulation generator (0 or 1), the first in state
// "WaitForOpenPosition" whose current goal gathers at that resource. Null
// when none waits or while the search is suspended.
ZVComplexUnit* ZVUUFindWaitingGatherer(const ZVUnit& resource);
