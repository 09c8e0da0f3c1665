#pragma once
// The load goals: a set of units goes into a container, a transport (type
// 7) or a building that takes a garrison (type 12). The container and every
// unit to load carry the same kind of goal: the container goes to its
// meeting tile and waits, the units gather at theirs and then board once
// they are within the loading distance. Units leave the list when they
// board, give up or are replaced.
//
// Saved body after the goal base: u32 container id (0xFFFFFFFF none), u32
// count and that many unit ids, f32 squared loading distance, the
// destination (three f32), the container's and the units' meeting tiles
// (two i32 each). The garrison adds u32 cost, u32 upgrade class and u8
// valid flag.

#include <cstdint>
#include <vector>

#include "halvenmoor/orders/ZVUnitGoal.h"

enum : uint32_t {
    kzvStateLoadIntoContainer = 12000,
    kzvStateBumpExtraLoadableUnits = 12006,
    kzvStateGarrisonUpgrade = 12007,
    kzvStateWaitForGarrisonCost = 12008,
    kzvStateWaitForPassengers = 12010,
    kzvStateWaitForTransport = 12011,
    kzvStateCannotReachContainer = 12012,
};

class ZVUGLoadContainer : public ZVUnitGoal {
public:
    struct Tile {
        int32_t x = 0, y = 0;
        bool operator==(const Tile&) const = default;
    };

    ~ZVUGLoadContainer() override;

    void AddUnit(ZVComplexUnit* unit) override;
    void GetDestination(ZVComplexUnit* unit, GE3DPoint& point) override;
    void DumpOOSInformation(std::FILE* out) const override;
    uint32_t GetChecksum() const override;
    bool IsLoadGoal() const override { return true; }
    bool IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const override;
    void GetTargetPoint(GE3DPoint& point) const override { point = mDestination; }
    uint32_t GetMaxRetries() const override { return 6; }
    uint32_t GetInitialState() const override { return kzvStatePrepareToMove; }
    void PerformState(ZVComplexUnit* unit) override;
    void End(ZVComplexUnit* unit) override;
    long ResolveUnitReferences(uint32_t major, uint32_t minor) override;
    // Its unit out of the game: the goal lets go of it and goes, as a loaded
    // goal that cannot find it is dropped.
    bool LetGoIfUnitOutOfGame() override;
    void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool flag) override;
    bool CanStart(ZVComplexUnit*) override { return true; }
    ZVComplexUnit* GetWorkTarget() const override { return mContainer; }
    long VisitFields(ZVArchive& a, uint32_t major, uint32_t minor) override;

    virtual int32_t GetUsedCapacity() const = 0;
    virtual int32_t GetCapacity() const = 0;
    virtual bool HasLoaded(const ZVComplexUnit* unit) const = 0;
    virtual int32_t GetPendingLoad() const = 0;
    virtual int32_t GetFreeCapacity() const = 0;
    void RemoveUnitAt(size_t position);
    virtual bool LoadUnit(ZVComplexUnit* unit) = 0;
    virtual void UpdateMinLoadingDistance() = 0;
    virtual void UpdateRendezvous() = 0;

    // The conditions every load goal shares (null for other codes).
    static ConditionTest FindCommonConditionTest(uint32_t code);
    // Listed, a container, within the loading distance.
    bool CanLoadNow(const ZVComplexUnit* unit) const;
    bool IsListed(const ZVComplexUnit* unit) const;
    void RemoveUnit(const ZVComplexUnit* unit);
    // Drops the unit from the list of the container's current load goal.
    void RemoveFromContainerGoal(const ZVComplexUnit* unit) const;
    const Tile& MeetingTileFor(const ZVComplexUnit* unit) const;

    ZVComplexUnit* GetContainer() const { return mContainer; }
    const std::vector<ZVComplexUnit*>& GetLoadableUnits() const { return mLoadableUnits; }
    const std::vector<uint32_t>& GetSavedUnitIds() const { return mSavedUnitIds; }
    const Tile& GetContainerRendezvous() const { return mContainerRendezvous; }
    const Tile& GetLoadableUnitRendezvous() const { return mLoadableUnitRendezvous; }
    float GetMinLoadingDistanceSquared() const { return mMinLoadingDistanceSquared; }

    // A sound played for a unit (the sound object of the index); none
    // until the sounds install it.
    using SoundPlayer = void (*)(ZVComplexUnit& unit, uint32_t soundIndex);
    static void SetSoundPlayer(SoundPlayer player);
    static void PlaySound(ZVComplexUnit& unit, uint32_t soundIndex);

    // Unit ids a saved list may hold at most.
    static constexpr uint32_t kMaxSavedUnits = 100000;

protected:
    ZVUGLoadContainer(uint8_t type, bool commanded) : ZVUnitGoal(type, commanded) {}
    ZVUGLoadContainer(const ZVUGLoadContainer& other);
    void SetContainer(ZVComplexUnit* container);
    // Takes the units in id order, each once.
    void AddUnitsInIdOrder(std::vector<ZVComplexUnit*> units);
    void AppendCommonDescription(UWideString& text) const;

    std::vector<ZVComplexUnit*> mLoadableUnits; // one reference each, no unit twice
    std::vector<uint32_t> mSavedUnitIds;
    GE3DPoint mDestination{0, 0, 0};
    ZVComplexUnit* mContainer = nullptr; // one reference
    Tile mContainerRendezvous;
    Tile mLoadableUnitRendezvous;
    float mMinLoadingDistanceSquared = 0.0f;
    uint32_t mSavedContainerId = 0xFFFFFFFFu;
};

class ZVUGLoadTransport : public ZVUGLoadContainer {
public:
    ZVUGLoadTransport() : ZVUGLoadContainer(kzvGoalLoadTransport, false) {}
    // The command form: the list sorted by pointer and made unique, then
    // the meeting tiles and the loading distance.
    ZVUGLoadTransport(ZVComplexUnit* container, std::vector<ZVComplexUnit*> units, bool commanded);

    ZVUnitGoal* Clone() const override { return new ZVUGLoadTransport(*this); }
    void AppendShortDescription(UWideString& text) const override;
    void AppendDescription(UWideString& text) const override;
    ConditionTest GetConditionTest(uint32_t code) const override;

    int32_t GetUsedCapacity() const override;
    int32_t GetCapacity() const override;
    bool HasLoaded(const ZVComplexUnit* unit) const override;
    int32_t GetPendingLoad() const override;
    int32_t GetFreeCapacity() const override;
    bool LoadUnit(ZVComplexUnit* unit) override;
    void UpdateMinLoadingDistance() override;
    void UpdateRendezvous() override;
    // Not the container, a living container, the unit may load now and the
    // class takes it; a flying transport no more than 1.0 above the unit.
    bool IsContainerInRange(const ZVComplexUnit* unit) const;

    static ZVUnitGoal* MakeDefault() { return new ZVUGLoadTransport(); }
    static void Register();
};

// What the tech tree's records say a building of the node turns into
// (0 none), and the rules' epochs a tree must be past its start before a
// garrison may upgrade. The session installs both from the game's tables;
// without them no building upgrades and no epoch is waited for.
struct ZVGarrisonRules {
    uint32_t (*mUpgradeClassForNode)(int32_t nodeId) = nullptr;
    int32_t (*mEpochsBeforeUpgrade)() = nullptr;
};

// A building takes units into its garrison: each unit pays its class's
// garrison cost there and leaves the game (the building keeps only points
// and strength). Once as many points are in as the goal's cost, the
// building may turn into its upgrade class.
class ZVUGLoadGarrison : public ZVUGLoadContainer {
public:
    ZVUGLoadGarrison() : ZVUGLoadContainer(kzvGoalLoadGarrison, false) {}
    // The command form: the list sorted and made unique, then Refresh.
    ZVUGLoadGarrison(ZVComplexUnit* container, std::vector<ZVComplexUnit*> units, bool commanded);
    // The full form: everything given, the destination the container's
    // meeting tile.
    ZVUGLoadGarrison(ZVComplexUnit* container, const std::vector<ZVComplexUnit*>& units, Tile containerTile,
                     Tile unitTile, float loadingDistanceSquared, bool commanded, uint32_t upgrade, uint32_t cost,
                     bool valid);

    ZVUnitGoal* Clone() const override { return new ZVUGLoadGarrison(*this); }
    void AppendShortDescription(UWideString& text) const override;
    void AppendDescription(UWideString& text) const override;
    void DumpOOSInformation(std::FILE* out) const override;
    uint32_t GetChecksum() const override;
    ConditionTest GetConditionTest(uint32_t code) const override;
    void Begin(ZVComplexUnit* unit) override;
    void PerformState(ZVComplexUnit* unit) override;
    void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool flag) override;
    long VisitFields(ZVArchive& a, uint32_t major, uint32_t minor) override;

    // The points in the building stand for the units garrisoned.
    int32_t GetUsedCapacity() const override;
    int32_t GetCapacity() const override;
    bool HasLoaded(const ZVComplexUnit*) const override { return true; }
    int32_t GetPendingLoad() const override;
    int32_t GetFreeCapacity() const override;
    bool LoadUnit(ZVComplexUnit* unit) override;
    void UpdateMinLoadingDistance() override;
    void UpdateRendezvous() override;
    // The meeting tiles, the loading distance and the upgrade again.
    void Refresh();
    // Whether the garrison may fill and what the building then becomes.
    void ComputeUpgrade();
    // A complete garrison turns the building into its upgrade class.
    void ApplyUpgrade();
    // The unit's class may go into garrisons.
    static bool MayGarrison(const ZVComplexUnit& unit);

    uint32_t GetGarrisonUpgrade() const { return mGarrisonUpgrade; }
    uint32_t GetGarrisonCost() const { return mGarrisonCost; }
    bool IsGarrisonValid() const { return mIsGarrisonValid == 1; }

    using Rules = ZVGarrisonRules;
    static Rules& GetRules();

    static ZVUnitGoal* MakeDefault() { return new ZVUGLoadGarrison(); }
    static void Register();

private:
    uint32_t mGarrisonUpgrade = 0;
    uint32_t mGarrisonCost = 0;
    uint8_t mIsGarrisonValid = 0;
};
