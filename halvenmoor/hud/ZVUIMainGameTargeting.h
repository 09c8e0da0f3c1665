#pragma once
// The in-game form's targeting modes: the mouse handlers of the modes that
// aim an order (aircraft commands in modes 8 to 15 but the gate's 11, and
// 25; rally points, moves, attack-moves, heals, conversions, flares, attacks on the ground, unloading, garrisons,
// paratroopers, air strikes, unit improvements) and the patrol and
// guard/escort tools. Each handler runs once a frame while its mode lasts
// and no control holds the mouse: it picks what lies under the mouse,
// shows the pointer that says whether a click would be accepted, and on the
// click sends its game message to every machine and usually ends the mode.
//
// The handlers read the world through the click scene (picks, the local
// selection, tiles, diplomacy) and through the targeting scene below (the
// facts only these modes ask), both under the world read lock. Without a
// targeting scene every such question is answered "no".

#include <cstdint>
#include <optional>
#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/ui/UIEvent.h"
#include "halvenmoor/uishell/ZVClickScene.h"

class ZVUIFMainGame;

// A point of the ground under the mouse.
struct ZVGroundPoint {
    float mX = 0, mY = 0, mZ = 0;
    int32_t mTileX = 0, mTileY = 0;
};

// The building placement's pending ghosts, as the placement mode sees them.
struct ZVPendingPlacement {
    // A ghost is pending.
    bool mPending = false;
    // Placement waits: a pending ghost is not ready to be placed.
    bool mWaiting = false;
    // The first ghost's tile and facing vector.
    float mTileX = 0, mTileY = 0;
    float mFacingX = 1, mFacingY = 0;
    // The building is the local player's class of unit define 4 (Shift
    // does not keep the mode for it).
    bool mDefine4Class = false;
};

// Garrison targets, by what a click on them would do.
enum class ZVGarrisonVerdict { kInvalid, kLimitReached, kFull, kAccepts };

class ZVTargetingScene {
public:
    virtual ~ZVTargetingScene() = default;
    // The ray under the mouse meets the terrain: the point and its tile.
    // (false: the fallback point below the ray, when there is one).
    virtual bool PickGroundPoint(const GE2DPoint& mouse, ZVGroundPoint& point) const = 0;
    // The unit's class has a command button of the command id.
    virtual bool OffersCommand(const ZVClickUnit& unit, uint32_t command) const = 0;
    // A target an aircraft command may attack: another player's unit that
    // counts the local player an enemy, seen, not immune, and hurt by the
    // attack column (41 or 0).
    virtual bool IsAircraftTarget(const ZVClickUnit&, uint32_t) const { return false; }
    // The unit's continent is connected to the tile's under its owner's
    // citizen movement (true when the tile has no continent).
    virtual bool IsConnectedTo(const ZVClickUnit&, int32_t, int32_t) const { return true; }
    // The unit converts the target (its class's test); the test's second flag.
    virtual bool CanConvert(const ZVClickUnit&, const ZVClickUnit&, bool&) const { return false; }
    virtual bool IsLongRange(const ZVClickUnit&) const { return false; }
    virtual float GetRange(const ZVClickUnit&) const { return 0.0f; }
    virtual bool HasBlockingUnit(int32_t, int32_t) const { return false; }
    virtual uint32_t GetTerrainType(int32_t, int32_t) const { return 0; }
    // What a garrison click of the member on the target does; whether the
    // target's class is the local civilisation's garrison class (define 5).
    virtual ZVGarrisonVerdict Garrison(const ZVClickUnit&, const ZVClickUnit&, bool& garrisonClass) const
    {
        garrisonClass = false;
        return ZVGarrisonVerdict::kInvalid;
    }
    // The tile is a valid drop point of the member's paratroopers; the
    // member is already dropping (actions 1002, 1003).
    virtual bool IsDropPoint(const ZVClickUnit&, int32_t, int32_t) const { return false; }
    virtual bool IsDropping(const ZVClickUnit&) const { return false; }
    // The member's charge pays its class's air strike.
    virtual bool HasAirStrikeCharge(const ZVClickUnit&) const { return false; }
    // The unit may take an improvement of the unit set (0 any).
    virtual bool IsImprovementTarget(const ZVClickUnit&, int32_t) const { return false; }
    // The patrol route a click joins (the unit under the mouse's route, or
    // the player's route at the tile); false: none.
    virtual bool FindPatrolRoute(const std::optional<ZVClickUnit>&, int32_t, int32_t, uint32_t&, uint8_t&) const
    {
        return false;
    }
    // The leader may take the tile as a waypoint (the unit under it agrees,
    // its terrain, the leader's region).
    virtual bool CanAddWaypoint(const ZVClickUnit&, const std::optional<ZVClickUnit>&, int32_t, int32_t) const
    {
        return true;
    }
    // The centre of the local selection group's bounds.
    virtual bool GetSelectionGroupCentre(float&, float&) const { return false; }
    virtual bool CanEscort(const ZVClickUnit&, const ZVClickUnit&) const { return false; }
    virtual std::optional<ZVClickUnit> FindUnit(uint32_t) const { return std::nullopt; }
    // Flares are switched off.
    virtual bool FlaresDisabled() const { return false; }
    // An event of the local player's event list, of a text, at a tile.
    virtual void AddPlayerEvent(uint32_t, int32_t, int32_t) const {}
    // The click feedback at a screen point (the marker of the click).
    virtual void ClickFeedback(const GE2DPoint&, const std::optional<ZVClickUnit>&) const {}
    // The building placement's ghosts, under the world's deletion lock;
    // their removal.
    virtual ZVPendingPlacement GetPendingPlacement() const { return {}; }
    virtual void DeletePendingObjects() const {}
    // A power's caster: the power needs one and no selected unit offers it,
    // or the caster's node reports the power unusable.
    virtual bool CasterMissing(uint32_t) const { return false; }
    // The unit's owner's upgrade record of its class is the final one.
    virtual bool IsFinalUpgrade(const ZVClickUnit&) const { return true; }
};

// The scene the handlers read (not owned; null: none).
void ZVSetTargetingScene(ZVTargetingScene* scene);
ZVTargetingScene* ZVGetTargetingScene();

// Puts the handlers of these modes into the form's table.
void ZVInstallTargetingHandlers(ZVUIFMainGame& form);

// The patrol tool of mode 22: waypoints gathered while Shift is held.
class ZVUIPatrol {
public:
    virtual ~ZVUIPatrol() = default;
    virtual void Cancel(ZVUIFMainGame& form);
    virtual void Begin(ZVUIFMainGame& form, uint32_t playerNumber);
    virtual void Leave() {}
    virtual void HandleMouse(ZVUIFMainGame& form, const GE2DPoint& point, bool onScreen);
    virtual void Execute(ZVUIFMainGame& form);

    std::vector<std::pair<int32_t, int32_t>> mWaypoints;
    uint32_t mPlayerNumber = 0;
};

// The guard/escort tool of mode 23.
class ZVUIGuardEscort {
public:
    virtual ~ZVUIGuardEscort() = default;
    virtual void Cancel(ZVUIFMainGame& form);
    virtual void Begin(ZVUIFMainGame& form, uint32_t behavior);
    virtual void Leave() {}
    virtual void HandleMouse(ZVUIFMainGame& form, const GE2DPoint& point);
    virtual void Execute(ZVUIFMainGame& form);

    int32_t mTileX = 0, mTileY = 0;
    uint32_t mTargetUnitID = 0xFFFFFFFFu;
    uint32_t mBehavior = 0;
};

// The unit-improvement tool of mode 24.
class ZVUIUnitImprovement {
public:
    virtual ~ZVUIUnitImprovement() = default;
    virtual void Cancel(ZVUIFMainGame& form);
    // The unit set comes from the caller (the improvement's target record).
    virtual void Begin(ZVUIFMainGame& form, uint32_t playerNumber, int32_t improvementTechID, int32_t unitSet);

    int32_t mUnitSet = 0;
    uint32_t mPlayerNumber = 0;
    int32_t mImprovementTechID = 100000;
};

// Gives a unit of the local player an improvement: the improvement order
// when the targeting scene accepts the unit, then mode 0; else a chat line.
class ZVUIEMGAddImprovement : public UIEvent {
public:
    ZVUIEMGAddImprovement(int32_t improvementID, uint32_t unitID, int32_t unitSet)
        : mImprovementID(improvementID), mUnitID(unitID), mUnitSet(unitSet)
    {
    }
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

    int32_t mImprovementID;
    uint32_t mUnitID;
    int32_t mUnitSet;
};
