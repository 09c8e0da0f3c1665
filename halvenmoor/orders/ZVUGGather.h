#pragma once
// The gather goal (type 6): a gatherer fetches a resource and carries it to
// a storage, over and over. The behaviour script picks the states through
// this goal's conditions; the goal does the work of the states the class
// hands it and one work step a tick at the resource: each step moves one
// unit of the resource into the gatherer's load, and a full load queues
// the state that sends the gatherer home.
//
// Flags: gathering (1, 0) while going to or working at the resource,
// carrying (0, 0) on the way to the storage, waiting (0, 1) on the way to
// the waiting place beside a crowded resource.
//
// Saved body (after the base part): resource id u32 (0xFFFFFFFF: none),
// storage id u32, gathering u8, waiting area (3 x f32), waiting u8,
// destination (3 x f32), drop-off only u8.

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"
#include "halvenmoor/orders/ZVUnitGoal.h"

class ZVUnit;

enum : uint32_t {
    kzvStateGatherResource = 4004,
    kzvStateAddResourceToStorage = 4005,
    kzvStateFindNewResource = 4006,
    kzvStateFindStorage = 4021,
    kzvStateMoveToWaitingArea = 4023,
    kzvStateNotifyWaitingCitizen = 4024,
    kzvStateWaitForOpenPosition = 4026,
    kzvStateFindFarm = 4029,
    kzvStateMoveToResource = 8008,
    kzvStateMoveToStorage = 8009,
    kzvConditionGatherBlockedByWall = 2042,
    kzvConditionArrivedAtResource = 4002,
    kzvConditionResourceCapacityFilled = 4003,
    kzvConditionArrivedAtStorage = 4004,
    kzvConditionResourceCapacityEmpty = 4005,
    kzvConditionNewResourceFound = 4006,
    kzvConditionResourceDepleted = 4008,
    kzvConditionResourceInRange = 4009,
    kzvConditionStorageInRange = 4010,
    kzvConditionStorageFound = 4011,
    kzvConditionStorageDestroyed = 4020,
    kzvConditionResourceAccessible = 4026,
    kzvConditionWaitingAreaInRange = 4027,
    kzvConditionResourceTargetIsTree = 4028,
    kzvConditionOpenPositionAvailable = 4029,
    kzvConditionImAFarmer = 4034,
    kzvConditionFarmNotFound = 4035,
    kzvConditionCanUseThisTileAsWaitingArea = 4038,
    kzvConditionGoalIsDropoffOnly = 4039,
    kzvConditionSearchForNewSourceOfCurrentResource = 4042,
    kzvConditionGoalIsResource = 5007,
    kzvConditionGoalIsStorage = 5008,
    kzvConditionGoalIsWaitingArea = 5019,
    kzvConditionCannotPathToTarget = 8011,
};

inline constexpr int32_t kzvResourceFood = 2, kzvResourceWood = 3;

// What the goal asks of the rest of the game (each may be left empty).
struct ZVGatherServices {
    // A working or drop-off point at the target for the unit.
    bool (*mFindApproachPoint)(const ZVComplexUnit& unit, const ZVUnit& target, GE3DPoint& out) = nullptr;
    // Another resource of the type near the old one (null: none).
    ZVUnit* (*mFindNewResource)(ZVComplexUnit& unit, const ZVUnit* near, int32_t type) = nullptr;
    // The citizen's next storage after `storage` (null: none).
    ZVComplexUnit* (*mNextStorage)(ZVComplexUnit& unit, const ZVComplexUnit* storage) = nullptr;
    // Takes a delivered load in place of the unit utilities' delivery
    // (ZVUUDropOffResources), which is used without it.
    void (*mDeliver)(ZVComplexUnit& unit, ZVComplexUnit& storage, int32_t type, int32_t amount) = nullptr;
    // Queues a state change for the unit (without it the state is entered
    // at once).
    void (*mQueueState)(ZVComplexUnit& unit, uint32_t state) = nullptr;
    // Whether the unit can walk (or sail) to the tile (without it every
    // tile counts as reachable).
    bool (*mCanReach)(const ZVComplexUnit& unit, int32_t x, int32_t y) = nullptr;
    // The rules' count of gatherers at a resource beyond which the
    // gathering power drains it faster (power 48 brings its own).
    int32_t mGatheringPowerBaseCount = 0;
};
ZVGatherServices& ZVGetGatherServices();

// The first save minor whose gather goals keep their gathering and waiting
// flags without a resource.
inline constexpr uint32_t kzvGatherFlagsAloneMinor = 61;

class ZVUGGather : public ZVUnitGoal {
public:
    ZVUGGather();
    // The resource is any unit (trees, mines and bushes are simple units,
    // animals full ones); the storage a full unit.
    ZVUGGather(ZVUnit* resource, ZVComplexUnit* storage, bool commanded, bool dropoffOnly);
    ~ZVUGGather() override;

    ZVUnitGoal* Clone() const override;
    uint32_t GetInitialState() const override;
    void Begin(ZVComplexUnit* unit) override;
    void GetDestination(ZVComplexUnit* unit, GE3DPoint& point) override;
    void GetTargetPoint(GE3DPoint& point) const override;
    bool IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const override;
    bool CanStart(ZVComplexUnit* unit) override;
    void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool) override;
    long ResolveUnitReferences(uint32_t major, uint32_t minor) override;
    void DoWork(ZVComplexUnit* unit) override;
    void PerformState(ZVComplexUnit* unit) override;
    ConditionTest GetConditionTest(uint32_t code) const override;
    uint32_t GetChecksum() const override;
    void DumpOOSInformation(std::FILE* out) const override;
    long VisitFields(ZVArchive& a, uint32_t major, uint32_t minor) override;
    ZVComplexUnit* GetWorkTarget() const override;

    void SetResource(ZVUnit* resource);
    void SetStorage(ZVComplexUnit* storage);
    ZVUnit* GetResource() const { return mResource; }
    ZVComplexUnit* GetStorage() const { return mStorage; }
    bool IsGathering() const { return mIsGathering != 0; }
    bool IsWaiting() const { return mIsWaiting != 0; }
    const GE3DPoint& GetActualDestination() const { return mDestination; }
    const GE3DPoint& GetWaitingArea() const { return mWaitingArea; }

    // Whether another gatherer fits at the resource: one at a farm;
    // elsewhere as many as stand on the tiles along its sides (each takes
    // as many as the gatherer's size lets) and one on each corner, less a
    // place for every tile off the map and every unit on them that is no
    // gatherer and bars the way, and no more than the player lets work at
    // one resource.
    bool IsOpenPositionAvailable(const ZVComplexUnit& unit) const;
    // Whether the unit stands more than six tiles from the resource and the
    // waiting place lies no farther from the resource than the unit: the
    // place is on its way.
    bool IsFarAndTheWaitingAreaOnTheWay(const ZVComplexUnit& unit) const;
    // A free place on the tiles around the resource, nearest the unit first
    // and those on the resource's side of the map analysis before the rest,
    // becomes the waiting place. False when there is none.
    bool FindWaitingArea(ZVComplexUnit& unit);

    // The stand-ins the goals of a load made for resources gone from the
    // world, by the gone unit's id: every goal that held one gone resource
    // holds one stand-in again, as the unbroken game's goals share the one
    // resource (the work of each drains what the others see). A load
    // forgets them once its references are repaired (and before it starts,
    // should an earlier one have stopped half-way).
    static void ForgetStandIns();

    static ZVUnitGoal* MakeDefault() { return new ZVUGGather(); }
    static void Register();

private:
    GE3DPoint mWaitingArea{0, 0, 0};
    GE3DPoint mDestination{0, 0, 0};
    ZVUnit* mResource = nullptr;        // one reference
    ZVComplexUnit* mStorage = nullptr;  // one reference
    uint8_t mIsGathering = 0;
    uint8_t mIsWaiting = 0;
    uint8_t mIsDropoffOnly = 0;
    uint32_t mSavedResourceId = 0xFFFFFFFF;
    uint32_t mSavedStorageId = 0xFFFFFFFF;
    // A resource (a tree, a mine, an animal) that left the world while the
    // goal still held it: the goal looks for the next one from where it
    // stood. A saved game keeps what the goal reads of it (class -1: none),
    // and a loaded goal holds a stand-in made from that; a full unit's (an
    // animal's) stand-in is a full unit too, with its owner, hit points,
    // amount left, heading and the physical model's place.
    struct GoneResource {
        uint32_t mId = 0xFFFFFFFF;
        int32_t mClass = -1;
        int32_t mTileX = 0, mTileY = 0;
        float mPlace[3] = {0.0f, 0.0f, 0.0f};
        uint8_t mFull = 0;
        int32_t mOwner = -1;
        int32_t mHitPoints = 0, mAmount = 0;
        float mHeading = 0.0f;
        float mLocation[3] = {0.0f, 0.0f, 0.0f};
    };
    GoneResource mGone;
};
