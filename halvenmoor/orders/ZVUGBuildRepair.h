#pragma once
// The build and repair goal (type 4): a citizen constructs a building or,
// once it is finished, repairs it. The unit class's states walk the worker
// to the site and run the work animation; the goal counts the worker at the
// building, adds one step of work per work tick (each of n builders adds
// 3 / (n + 2) of what one alone would), finishes the construction when the
// hit points are full, and tells the other machines to replant a farm site
// it finds.
//
// Saved body (after the base part): target id u32 (0xFFFFFFFF: none, which
// resolves with result 3), worker counted u8, first tick adjusted u8, first
// tick amount i32, is repair u8, site attempts u32.

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"
#include "halvenmoor/orders/ZVUnitGoal.h"

class RTSPlayer;
class ZVUnitClass;

enum : uint32_t {
    kzvStateRepairBuilding = 4002,
    kzvStateWaitForBuildSiteToClear = 4012,
    kzvStateConvertToLocationGoal = 4019,
    kzvStateInsufficientResources = 4030,
    kzvStateChangeTargetForSpecialRepair = 4031,
    kzvStateDropoffResourcesAfterConstruction = 4032,
    kzvStateTaskSmartCitizen = 4028,
    kzvStateMoveToRepairSite = 8017,
    kzvConditionBuildingDestroyed = 2001,
    kzvConditionBuildingRepaired = 4001,
    kzvConditionRepairSiteInRange = 4014,
    kzvConditionRepairSiteNotInRange = 4040,
    kzvConditionBuildSiteClear = 4021,
    kzvConditionBuildSiteVisible = 4022,
    kzvConditionBuildSiteValid = 4023,
    kzvConditionBuildingNotPaidFor = 4030,
    kzvConditionGoalIsBuild = 4031,
    kzvConditionCannotAffordRepair = 4036,
    kzvConditionRepairIsSpecialUnit = 4037,
    kzvConditionBetterRepairSiteFound = 4041,
    kzvConditionBuildingIsDropoffForMyResource = 4043,
};

// The player's event kind that names a short resource (a refused build
// order, work the player cannot pay for).
int32_t ZVShortResourceEventKind(int32_t resource);

// What the goal asks of the rest of the game.
struct ZVBuildRepairServices {
    // The building's build time in seconds (0: done in one step).
    int32_t (*mBuildTimeSeconds)(const ZVComplexUnit& building) = nullptr;
    // Whether this machine gives the orders of the player (its own human
    // player, or every computer player on the host).
    bool (*mControlsPlayer)(const RTSPlayer* player) = nullptr;
    // Sends the replant message for the farm site to every machine.
    void (*mSendReplantFarms)(uint32_t farmUnitId) = nullptr;
    // Whether the player builds and repairs in one step.
    bool (*mInstantBuild)(const RTSPlayer* player) = nullptr;
    // Whether the building's price was taken. Unset, every building was:
    // the build order pays when it places the site.
    bool (*mIsPaidFor)(const ZVComplexUnit& building) = nullptr;
};
// The event text of a repair the player cannot pay for.
inline constexpr int32_t kzvTextCannotAffordRepair = 36400;
ZVBuildRepairServices& ZVGetBuildRepairServices();

// The hit points one builder adds to `building` in a step: n builders at
// work each add 3 / (n + 2) of a lone builder's share H / (steps per
// second x build time) x build rate; a repair adds ceil(ceil(H x repair
// percentage / 100) x 3 / (n + 2)). At least 1, at most what is missing.
int32_t ZVUUComputeBuildIncrement(const ZVComplexUnit& builder, const ZVComplexUnit& building, float stepsPerSecond,
                                  bool atLeastOne);

class ZVUGBuildRepair : public ZVUnitGoal {
public:
    ZVUGBuildRepair();
    ZVUGBuildRepair(RTSPlayer* player, ZVComplexUnit* building, bool commanded);
    ~ZVUGBuildRepair() override;

    ZVUnitGoal* Clone() const override { return new ZVUGBuildRepair(mPlayer, mTarget, IsCommanded()); }
    uint32_t GetInitialState() const override { return kzvStateMoveToRepairSite; }
    void Begin(ZVComplexUnit* unit) override;
    void GetTargetPoint(GE3DPoint& point) const override { point = mLocation; }
    // The worker's place beside the building, or where the worker stands
    // when there is none.
    void GetDestination(ZVComplexUnit* unit, GE3DPoint& point) override;
    bool IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const override;
    bool CanStart(ZVComplexUnit* unit) override;
    void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool) override;
    long ResolveUnitReferences(uint32_t major, uint32_t minor) override;
    // Its unit out of the game: the goal lets go of it and goes, as a loaded
    // goal that cannot find it is dropped.
    bool LetGoIfUnitOutOfGame() override;
    void DoWork(ZVComplexUnit* unit) override;
    void PerformState(ZVComplexUnit* unit) override;
    ConditionTest GetConditionTest(uint32_t code) const override;
    uint32_t GetChecksum() const override;
    void DumpOOSInformation(std::FILE* out) const override;
    long VisitFields(ZVArchive& a, uint32_t major, uint32_t minor) override;
    ZVComplexUnit* GetWorkTarget() const override { return mTarget; }

    // One step's work; a probe changes nothing. The first two counted
    // steps together add exactly twice the step amount.
    int32_t ComputeWork(ZVComplexUnit& unit, bool probe);
    // The building is at full hit points: a construction is completed and
    // the worker leaves the count.
    bool IsRepairDone(ZVComplexUnit& unit);
    bool IsRepair() const { return mIsRepair != 0; }
    bool IsWorkerCounted() const { return mWorkerCounted != 0; }
    uint32_t GetSiteAttempts() const { return mSiteAttempts; }
    const GE3DPoint& GetCenter() const { return mCenter; }
    // The condition tests, callable on their own.
    static bool BuildingDestroyed(ZVComplexUnit* unit, ZVUnitGoal* goal);
    static bool BuildingRepaired(ZVComplexUnit* unit, ZVUnitGoal* goal);
    static bool BuildSiteVisible(ZVComplexUnit* unit, ZVUnitGoal* goal);
    static bool GoalIsBuild(ZVComplexUnit* unit, ZVUnitGoal* goal);
    static bool BetterRepairSiteFound(ZVComplexUnit* unit, ZVUnitGoal* goal);
    // The site can take the building now; a foundation starts its
    // construction. While it cannot, the units in the way are asked to
    // leave.
    static bool BuildSiteClear(ZVComplexUnit* unit, ZVUnitGoal* goal);
    // Nothing that cannot leave stands on the site.
    static bool BuildSiteValid(ZVComplexUnit* unit, ZVUnitGoal* goal);
    // The site was never paid for and the player cannot pay for it now.
    static bool BuildingNotPaidFor(ZVComplexUnit* unit, ZVUnitGoal* goal);
    // A repair whose next step the player cannot pay for.
    static bool CannotAffordRepair(ZVComplexUnit* unit, ZVUnitGoal* goal);
    // A gate whose parts are mended one by one: the worker takes the part
    // it should work on first.
    static bool RepairIsSpecialUnit(ZVComplexUnit* unit, ZVUnitGoal* goal);
    // The worker can reach the building (it stands still) from where it is.
    static bool RepairSiteInRange(ZVComplexUnit* unit, ZVUnitGoal* goal);
    // Out of reach with at most its last waypoint left to walk.
    static bool RepairSiteNotInRange(ZVComplexUnit* unit, ZVUnitGoal* goal);

    // A human player's citizen that finished its building finds its next
    // work by the building's kind: a farm nobody works yet is worked, a
    // drop-off building takes the carried load, and otherwise the next
    // unfinished building of the player close by is built. A new order
    // replaces this goal, which is then gone.
    void TaskSmartCitizen(ZVComplexUnit& unit);
    // No unit but the building (its parts, own wall pieces) stands on the
    // footprint; always for a repair and for buildings whose ground is
    // walked on (farms).
    bool IsBuildSiteFree(const ZVComplexUnit& unit) const;
    bool IsBuildSiteClear(ZVComplexUnit& unit);
    bool IsBuildSiteValid(const ZVComplexUnit& unit) const;
    // Asks the idle units on the footprint to make room.
    void ClearBuildSite();
    // The site cannot be built: a foundation not yet begun is taken down
    // and its price given back, and the worker walks to the place instead.
    // This goal is then gone.
    void ConvertToLocationGoal(ZVComplexUnit& unit);
    // The player hears which resource it lacks for the building or for the
    // next repair step.
    void ReportInsufficientResources(ZVComplexUnit& unit);
    // A gate's worker turns to the part it should mend.
    void ChangeTargetForSpecialRepair(ZVComplexUnit& unit);

    static ZVUnitGoal* MakeDefault() { return new ZVUGBuildRepair(); }
    static void Register();

private:
    void SetTarget(ZVComplexUnit* building);
    void TakeClassData();

    GE3DPoint mLocation{0, 0, 0};
    GE3DPoint mCenter{0, 0, 0};
    RTSPlayer* mPlayer = nullptr;
    ZVComplexUnit* mTarget = nullptr; // one reference
    const ZVUnitClass* mTargetClass = nullptr;
    uint32_t mTechID = 100000;
    uint32_t mTargetType = 0;
    int32_t mScale = 0;
    int32_t mFirstTickAmount = 0;
    uint32_t mSiteAttempts = 0;
    uint8_t mWorkerCounted = 0;
    uint8_t mFirstTickAdjusted = 0;
    uint8_t mIsRepair = 0;
    uint32_t mSavedTargetId = 0xFFFFFFFF;
};
