#pragma once
// The unload goal (type 8): a transport drives to a place and puts its
// cargo down there. The transport's class plans the unloading from the tile
// the player asked for: where the transport goes, where the first unit
// comes down and which tile is used. The behaviour script moves the
// transport into UnloadTransport once it is in range (the two conditions
// below), and the goal unloads there.
//
// Saved body after the goal base: u32 transport id, u32 unload tile x and
// y, then the first cargo tile and the transport's destination (two i32
// each); from 2.52 the passengers' target (two i32).

#include <cstdint>

#include "halvenmoor/orders/ZVUnitGoal.h"

enum : uint32_t {
    kzvStateUnloadTransport = 12001,
    kzvConditionGoalIsUnloadTransport = 12001,
    kzvConditionContainerInRange = 12002,
};

class ZVUGUnloadTransport : public ZVUnitGoal {
public:
    static constexpr int32_t kNoTile = -10000;

    ZVUGUnloadTransport();
    ZVUGUnloadTransport(ZVComplexUnit* transport, int32_t tileX, int32_t tileY, bool commanded);
    ~ZVUGUnloadTransport() override;

    void GetDestination(ZVComplexUnit* unit, GE3DPoint& point) override;
    ZVUnitGoal* Clone() const override;
    void DumpOOSInformation(std::FILE* out) const override;
    uint32_t GetChecksum() const override;
    void AppendShortDescription(UWideString& text) const override;
    void AppendDescription(UWideString& text) const override;
    bool IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const override;
    void GetTargetPoint(GE3DPoint& point) const override;
    uint32_t GetMaxRetries() const override { return 9; }
    uint32_t GetInitialState() const override { return kzvStatePrepareToMove; }
    void PerformState(ZVComplexUnit* unit) override;
    long ResolveUnitReferences(uint32_t major, uint32_t minor) override;
    void Begin(ZVComplexUnit* unit) override;
    ConditionTest GetConditionTest(uint32_t code) const override;
    void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool flag) override;
    bool CanStart(ZVComplexUnit* unit) override { return unit != nullptr && mTransport != nullptr; }
    long VisitFields(ZVArchive& a, uint32_t major, uint32_t minor) override;

    void SetTransport(ZVComplexUnit* transport);
    ZVComplexUnit* GetTransport() const { return mTransport; }
    // The class plans the unloading when it accepts the unload tile.
    void StartUnloading();
    // The class puts the cargo down at the unload tile; with a passenger
    // target, the units put down walk on there as moving groups.
    void Unload();
    // The tile the passengers walk on to once put down (the one a player's
    // order named; the landing itself may lie short of it). None by
    // default: a transport told to unload by other means leaves its
    // passengers where they are put down.
    void SetPassengerTarget(int32_t tileX, int32_t tileY) { mPassengerTarget = {tileX, tileY}; }
    // Only transports that move and are no buildings send passengers on.
    bool SendsPassengersOn() const;
    bool IsInUnloadRange() const;
    bool IsContainerInRange() const;

    struct Tile {
        int32_t x = 0, y = 0;
    };
    const Tile& GetUnloadTile() const { return mUnloadTile; }
    const Tile& GetTransportDestination() const { return mTransportDestination; }
    const Tile& GetFirstCargoTile() const { return mFirstCargoTile; }
    const Tile& GetPassengerTarget() const { return mPassengerTarget; }
    float GetUnloadRangeSquared() const { return mUnloadRangeSquared; }

    static ZVUnitGoal* MakeDefault() { return new ZVUGUnloadTransport(); }
    static void Register();

private:
    bool HasCargo() const;

    ZVComplexUnit* mTransport = nullptr; // one reference
    Tile mTransportDestination;
    Tile mFirstCargoTile;
    Tile mUnloadTile{kNoTile, kNoTile};
    Tile mPassengerTarget{kNoTile, kNoTile};
    float mUnloadRangeSquared = 0.0f;
    uint32_t mSavedTransportId = 0xFFFFFFFFu;
};
