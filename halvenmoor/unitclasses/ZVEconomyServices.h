#pragma once
// What building, production and gates need of the tech tree, the players,
// the world and the unit utilities. The simulation reads these; whatever is
// for the local player only (messages, interface events, sounds) is posted
// through them and never read back. Every hook is optional: without them a
// node is unknown, nobody pays or is refused, nothing is created and the
// population never blocks.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GETransformation.h"

class RTSPlayer;
class ZVComplexUnit;
class ZVUnitClass;

// What production reads of a tech-tree node of a player.
struct ZVEconomyNode {
    // The node's item kind: 2 an epoch, 3 a technology; units and
    // buildings are told by mIsUnitItem.
    int32_t mKind = 0;
    // The item makes a unit (its item flag 0); the class it makes.
    bool mIsUnitItem = false;
    int32_t mClassId = -1;
    // The work value (ms of one builder's work on the whole unit) and the
    // time the item takes in a producer (ms).
    float mWorkValue = 0.0f;
    int32_t mProductionTimeMs = 0;
    // The node is in the tree and may be used by the player now.
    bool mAvailable = true;
};

struct ZVEconomyServices {
    // The node of the player's tech tree; false when there is none.
    bool (*mGetNode)(const RTSPlayer* owner, int32_t nodeId, ZVEconomyNode& out) = nullptr;
    // The player's population-block count (above 0: units wait).
    int32_t (*mPopulationBlock)(const RTSPlayer* owner) = nullptr;
    // The player's instant-build byte.
    bool (*mInstantBuild)(const RTSPlayer* owner) = nullptr;
    // Researches a technology (and, for an epoch, tells the tree and the
    // player that the epoch changed).
    void (*mResearch)(RTSPlayer* owner, int32_t nodeId, bool epoch, ZVComplexUnit& researcher) = nullptr;
    // The player pays for an amount of the target's construction; false
    // when it cannot.
    bool (*mPayConstruction)(RTSPlayer* owner, ZVComplexUnit& target, ZVComplexUnit& builder,
                             int32_t amount) = nullptr;
    // The player is told a share of a node's construction (its start, or
    // the share a step added).
    void (*mChargeConstruction)(RTSPlayer* owner, int32_t nodeId, float fraction) = nullptr;
    // The population test of a produced class: the population with pending
    // units, the allowance of the class and the cap (grown: the cap the
    // player could still reach).
    int32_t (*mGetPopulation)(const RTSPlayer* owner) = nullptr;
    int32_t (*mGetClassAllowance)(const RTSPlayer* owner, int32_t classId) = nullptr;
    int32_t (*mGetPopulationCap)(const RTSPlayer* owner, bool grown) = nullptr;
    // Posted to the owner's event list (the local player sees it).
    void (*mAddPlayerEvent)(RTSPlayer* owner, int32_t event, int32_t textId, ZVComplexUnit& about) = nullptr;
    // Creates a unit of the class at the transformation for the owner,
    // queued for the world's insertion (the world's queue and the owner's
    // pending list hold it; the caller takes no reference); null when it
    // cannot. Without the hook the unit is placed for its owner at once.
    ZVComplexUnit* (*mCreateUnit)(ZVUnitClass& unitClass, const GETransformation& where, RTSPlayer* owner,
                                  ZVComplexUnit* hint) = nullptr;
    // A spot for a produced unit beside its producer (or on the shore for
    // ships); false when there is none.
    bool (*mFindPlacement)(ZVComplexUnit& producer, ZVUnitClass& produced, const GE3DPoint& rallyPoint,
                           bool hasRallyPoint, GETransformation& out) = nullptr;
    // Replaces a unit by a new one of another class for a player, carrying
    // its state over; the new unit, or null.
    ZVComplexUnit* (*mReplaceUnit)(ZVComplexUnit& old, ZVUnitClass& by, RTSPlayer* owner) = nullptr;
    // The hit points one construction step of a builder adds to a target,
    // and the completion of a target at its maximum (the default: the
    // class's work rate, at least 1; complete and researched).
    int32_t (*mConstructionAmount)(ZVComplexUnit& builder, ZVComplexUnit& target) = nullptr;
    void (*mCompleteConstruction)(ZVComplexUnit& building, ZVComplexUnit& builder) = nullptr;
    // The producer's speed factor (negative: it rescales the countdown).
    float (*mProductionSpeedFactor)(const ZVComplexUnit& producer) = nullptr;
    // The units standing within a radius of a point (gate opening range).
    void (*mCollectUnitsInRadius)(const GE3DPoint& centre, float radius, std::vector<ZVComplexUnit*>& out) = nullptr;
    // The player of a player number, or null.
    RTSPlayer* (*mGetPlayer)(uint32_t number) = nullptr;
    // Played for the local player only: a sound object at a unit.
    void (*mPlaySound)(int32_t soundObject, ZVComplexUnit& at) = nullptr;
    // The replacement of a gate applies at once (the editor: no tick runs).
    void (*mApplyQueuedChanges)(RTSPlayer* owner) = nullptr;
    bool mEditorMode = false;
    // Air traffic. The unit of an id, holding a reference the caller
    // releases (null: none); the owner's control of a category withdraws a
    // unit's requests; a landing request of an aircraft at its airport (0:
    // queued); a take-off request of an aircraft held by the airport (0:
    // queued); the nearest airport with room (null: none) and the aircraft's
    // new airport.
    ZVComplexUnit* (*mGetUnit)(uint32_t id) = nullptr;
    void (*mCancelRequests)(RTSPlayer* owner, int32_t category, ZVComplexUnit& unit) = nullptr;
    long (*mRequestLanding)(ZVComplexUnit& aircraft) = nullptr;
    long (*mRequestTakeoff)(ZVComplexUnit& airport, ZVComplexUnit& aircraft) = nullptr;
    ZVComplexUnit* (*mFindAirportWithRoom)(ZVComplexUnit& aircraft) = nullptr;
    void (*mSetAirport)(ZVComplexUnit& aircraft, ZVComplexUnit* airport) = nullptr;
    // The weight of a class as cargo (its tech-tree costs in resources 2 to
    // 6 for the owner).
    int32_t (*mCargoWeight)(const RTSPlayer* owner, const ZVUnitClass& unitClass) = nullptr;
    // The unit set whose enemy units open gates (98), by membership test;
    // null: no such set.
    bool (*mInSpecialUnitSet)(const ZVUnitClass& unitClass) = nullptr;
};
ZVEconomyServices& ZVGetEconomyServices();
