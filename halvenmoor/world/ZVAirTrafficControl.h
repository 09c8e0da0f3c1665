#pragma once
// A player's air traffic control for one category of airports: the
// airports in the order they were added, each with a landing and a takeoff
// queue of aircraft requests, and the cargo weight the airports can hold
// against the weight the player's aircraft of the category have.
//
// The control and its queues hold one reference on every unit they list.
//
// Saved form (little-endian u32 words): airport count n; per airport its
// unit id, its request count r and r pairs {aircraft id, request code}
// (landing queue first, then takeoff queue); then the two weights. Unit ids
// are resolved after the world's units exist (ResolveUnitIds).
//
// Values read from classes: category mCategory, an airport's cargo capacity
// mGarrisonCapacity, an aircraft's cargo weight mOccupancy and flight
// height mCruiseHeight, unit type mUnitType. From units: the home airport
// mRefC, the launch slot mWordU (and the next launch of the airport's
// step, mEconomy.mNextLaunchId), the air-traffic flag mClearanceGranted,
// the free capacity mFreeCapacity.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <utility>
#include <vector>

class RTSPlayer;
class ZVArchive;
class ZVComplexUnit;

inline constexpr long kzvAirNoAirport = 3;
inline constexpr long kzvAirNoRoom = 7;

class ZVAirTrafficControl {
public:
    struct Request {
        ZVComplexUnit* mUnit = nullptr;
        uint32_t mRequest = 0;
    };
    struct Airport {
        std::deque<Request> mLandingRequests;
        std::deque<Request> mTakeoffRequests;
        ZVComplexUnit* mUnit = nullptr;
        uint32_t mSavedId = 0; // between Load and ResolveUnitIds
    };
    struct FreeAirports {
        ZVComplexUnit* mAirport = nullptr;
        float mDistanceSquared = 0;
        int32_t mFreeCargoWeight = 0;
    };

    explicit ZVAirTrafficControl(RTSPlayer* player = nullptr) : mPlayer(player) {}
    ZVAirTrafficControl(const ZVAirTrafficControl&) = delete;
    ZVAirTrafficControl& operator=(const ZVAirTrafficControl&) = delete;
    virtual ~ZVAirTrafficControl();

    void AddAirport(ZVComplexUnit* unit);
    void RemoveAirport(ZVComplexUnit* unit);
    // 0, 3 (no such airport, or too much weight in the air) or 7 (no room).
    long AddRequest(ZVComplexUnit* airport, ZVComplexUnit* aircraft, uint32_t code);
    void RemoveRequestsAt(ZVComplexUnit* airport, ZVComplexUnit* aircraft);
    bool CancelTakeoffRequest(ZVComplexUnit* aircraft);
    bool ClearAirportCommands(ZVComplexUnit* airport, uint32_t filter);
    int32_t GetFreeCargoWeight(const Airport& airport) const;
    void FindFreeAirports(const ZVComplexUnit* leaveOut, std::vector<FreeAirports>& out) const;
    ZVComplexUnit* FindAirportFor(ZVComplexUnit* aircraft) const;
    int32_t GetQueuePosition(const ZVComplexUnit* aircraft, bool landing) const;
    static bool HasLanded(const ZVComplexUnit& aircraft);
    static bool IsClearOfAirport(const ZVComplexUnit& airport, const ZVComplexUnit& aircraft);
    void Update();
    void ReplaceUnits(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs);
    uint32_t ComputeChecksum() const;
    void DumpOOSInformation(std::FILE* out) const;

    long Save(uint32_t major, uint32_t minor, ZVArchive& out);
    long Load(uint32_t major, uint32_t minor, ZVArchive& in);
    using UnitLookup = ZVComplexUnit* (*)(uint32_t id, void* context);
    long ResolveUnitIds(UnitLookup lookup, void* context);

    // Whether the unit is one of the control's airports.
    bool HasAirport(const ZVComplexUnit* unit) const;
    // Withdraws every request of the aircraft at the airport (at every
    // airport when none is given).
    void CancelRequests(ZVComplexUnit* airport, ZVComplexUnit* aircraft);
    // Whether a request of the aircraft of that kind (1 landing, else
    // takeoff) is queued at any airport.
    bool HasRequest(const ZVComplexUnit* aircraft, bool landing) const;

    const std::vector<Airport>& GetAirports() const { return mAirports; }
    RTSPlayer* GetPlayer() const { return mPlayer; }
    int32_t mMaxCargoWeight = 0;
    int32_t mUsedCargoWeight = 0;

private:
    Airport* Find(const ZVComplexUnit* unit);
    void RemoveRequests(Airport& airport, const ZVComplexUnit* aircraft);
    // Sends a landing aircraft elsewhere, or destroys it when nowhere has room.
    void Reroute(ZVComplexUnit* aircraft, const std::vector<FreeAirports>& free, bool addRequest);
    void RemoveAirportAt(size_t index);

    std::vector<Airport> mAirports;
    // Per loaded airport its {aircraft id, code} pairs until resolved.
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> mLoadedRequests;
    RTSPlayer* mPlayer = nullptr;
    bool mLoaded = false;
};
