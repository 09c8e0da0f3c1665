#pragma once
// Which enemy units a sub-group of each movement kind may take as targets.
// A kind sets a screen up for one collection (its sub-group, player and
// task's target player, and the kind's own switches) and collects through
// it: the units of a tile rectangle that are not its player's, alive, and
// that the screen accepts.
//
// Checks every screen shares: a unit being removed, without an id, or not
// the task's target player's (unless every player counts, the owner is
// another player and the player is at war with it) is refused, as is one
// whose class may not be targeted. The combat test refuses a unit of a class
// targetable only while it attacks unless it attacks now; the visibility
// test wants the unit seen by the player (on the hardest level a unit that
// needs no sight counts as seen).

#include <cstdint>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"

class ZVComplexUnit;
class ZVComputerPlayer;
class ZVCPAttackSubGroup;
class ZVUnitClass;

// The class id no screen takes as a target building.
inline constexpr int32_t kzvcpUntargetedBuildingClass = 240;

class ZVCPASGTargetScreen {
public:
    // The sub-group's player, and its task's target player (-1: none).
    explicit ZVCPASGTargetScreen(const ZVCPAttackSubGroup& subGroup);
    virtual ~ZVCPASGTargetScreen() = default;

    // The kind's test after the common one.
    virtual bool Accepts(const ZVComplexUnit& unit) const = 0;
    // The accepted units of the tile rectangle; with removeDuplicates a
    // unit larger than a tile is listed once (the list then by unit id).
    uint32_t Collect(const U2DRectangle<long>& rectangle, std::vector<ZVComplexUnit*>& out,
                     bool removeDuplicates) const;

    bool PassesSharedChecks(const ZVComplexUnit& unit) const;
    bool PassesCombatTest(const ZVComplexUnit& unit) const;
    bool PassesVisibilityTest(const ZVComplexUnit& unit) const;
    bool IsAtWarWith(const ZVComplexUnit& unit) const;

    // Facts of units and classes the screens read.
    static bool IsWall(const ZVUnitClass& c);
    static bool IsGate(const ZVUnitClass& c);
    static bool IsUnderConstruction(const ZVComplexUnit& unit);
    static bool IsAlwaysAttackableWall(const ZVUnitClass& c);
    static bool IsTargetableOnlyWhileAttacking(const ZVUnitClass& c);
    static bool NeedsSight(const ZVComplexUnit& unit);
    static bool IsProtected(const ZVComplexUnit& unit);

    const ZVCPAttackSubGroup* mSubGroup;
    const ZVComputerPlayer* mPlayer;
    int32_t mTargetPlayer = -1;
    bool mAllPlayers = false;

protected:
    // The filter of a task of sub-kind 3 against its target unit T: T
    // itself passes; a unit is refused while T has no node; it passes while
    // T's node is not of kind 4. Otherwise the answer is the kind's.
    enum class TargetUnitAnswer { kPass, kRefuse, kKindDecides };
    TargetUnitAnswer FilterByTaskTarget(const ZVComplexUnit& unit, const ZVComplexUnit*& target) const;
};

// Aircraft: no wall but the always attackable ones, no class 240 and no
// building under construction.
class ZVCPASGAirTargetScreen : public ZVCPASGTargetScreen {
public:
    using ZVCPASGTargetScreen::ZVCPASGTargetScreen;
    bool Accepts(const ZVComplexUnit& unit) const override;

protected:
    bool AcceptsAsAircraft(const ZVComplexUnit& unit) const;
};

// Ships; in submarine mode buildings only while it can hit the surface.
// Walls need ships that harm the wall row (the row-44 flag).
class ZVCPASGSeaTargetScreen : public ZVCPASGTargetScreen {
public:
    using ZVCPASGTargetScreen::ZVCPASGTargetScreen;
    bool Accepts(const ZVComplexUnit& unit) const override;

    bool mSubmarineMode = false;
    bool mCanHitSurface = false;
    bool mRow44 = false;
};

// Helicopters: as aircraft, and on a task of sub-kind 3 only what the
// task's target allows.
class ZVCPASGHelicopterTargetScreen : public ZVCPASGAirTargetScreen {
public:
    using ZVCPASGAirTargetScreen::ZVCPASGAirTargetScreen;
    bool Accepts(const ZVComplexUnit& unit) const override;
};

// Land troops: walls and gates as allowed, far ones only in the reference
// point's path sub-sector, few targets but the badly hurt while the
// transports load nearby, and on a task of sub-kind 3 what its target
// allows.
class ZVCPASGLandTargetScreen : public ZVCPASGTargetScreen {
public:
    using ZVCPASGTargetScreen::ZVCPASGTargetScreen;
    bool Accepts(const ZVComplexUnit& unit) const override;

    U2DPoint<long> mReference;
    bool mWallsAllowed = false;
    bool mGatesAllowed = false;
    // The reference point's tile is seen by the player.
    bool mPointSeen = false;
    // The sub-group waits for its transports to load, they have their
    // units (or their request is done) and stand within 10 tiles.
    bool mLoadingNearTransport = false;

private:
    bool AcceptsWallPiece(const ZVComplexUnit& unit, const ZVUnitClass& c) const;
    bool SameSubSectorAsReference(const ZVComplexUnit& unit) const;
    long DistanceSquaredToReference(const ZVComplexUnit& unit) const;
};
