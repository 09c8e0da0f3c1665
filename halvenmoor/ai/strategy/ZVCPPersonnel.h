#pragma once
// A computer player's office for units: a pool of the player's units that no
// manager uses, by class, and the managers' open requests for units (by
// class or by unit). A request is filled from the pool, from units that come
// free later or by training ordered at the unit census; it expires after
// 700 s of game time (900 s in a death match). Every unit the personnel
// handles carries a personnel assignment code saying who uses it.
//
// The record (pool, requests, the next request id, the deferred units and the
// next update time) is part of the combat manager's; loaded units wait as
// ids until the repair, which keeps only living units and drops duplicates.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "corvane/util/UReferenceCounter.h"

class ESChecksum;
class ZVArchive;
class ZVComplexUnit;
class ZVComputerPlayer;
class ZVCPPersonnel;
class ZVUnitClass;

// Personnel assignment codes (a unit's mWordBN).
inline constexpr int32_t kzvcpCodeHeld = 290002;
inline constexpr int32_t kzvcpCodeDelivered = 290003;
inline constexpr int32_t kzvcpCodeOffered = 290005;
inline constexpr int32_t kzvcpCodeGivenUp = 290006;
inline constexpr int32_t kzvcpCodeTransportingGatherers = 290007;
inline constexpr int32_t kzvcpCodeControlled = 290008;
inline constexpr int32_t kzvcpCodeDefault = 300000;

inline constexpr uint32_t kzvcpNoUnitID = 0xFFFFFFFFu;
inline constexpr uint32_t kzvcpPersonnelInterval = 30000;
inline constexpr uint32_t kzvcpRequestLifetime = 700000;
inline constexpr uint32_t kzvcpDeathMatchRequestLifetime = 900000;
inline constexpr int32_t kzvcpCitizenConversionPower = 51;

// Caps of the record's counts (a larger count in a saved game is refused).
inline constexpr uint32_t kzvcpMaxPoolEntries = 4096;
inline constexpr uint32_t kzvcpMaxPersonnelRequests = 1024;
inline constexpr uint32_t kzvcpMaxRequestEntries = 512;
inline constexpr uint32_t kzvcpMaxDeferredUnits = 4096;

// One wanted unit of a request. A class entry names a class (mUnitID none),
// a unit entry a unit by id. Open while mUnit is null; a loaded entry keeps
// its unit's id in mStoredUnitID until the repair.
struct ZVCPPersonnelRequestNode {
    ZVComplexUnit* mUnit = nullptr;
    uint32_t mClassID = 0;
    uint32_t mUnitID = kzvcpNoUnitID;
    uint8_t mOrdered = 0;
    uint32_t mStoredUnitID = kzvcpNoUnitID;

    bool IsOpen() const { return mUnit == nullptr; }
    bool IsClassEntry() const { return mUnitID == kzvcpNoUnitID; }
};

class ZVCPPersonnelRequest : public UReferenceCounter {
public:
    ZVCPPersonnelRequest(ZVCPPersonnel* personnel, uint32_t id) : mPersonnel(personnel), mRequestID(id) {}

    virtual long RepairAfterLoad(uint32_t a, uint32_t b);
    // The request's fields in record order (reading keeps units as ids).
    virtual void Visit(ZVArchive& a);

    int32_t GetEntryCount() const { return int32_t(mEntries.size()); }
    // The first entry goes; its unit is let go (a military one leaves the
    // continent groups). The filled count and fraction stay.
    void ReleaseFirstUnit();
    // The same for the last entry.
    void ReleaseLastUnit();
    // Cancels the training of the open class entries and removes them.
    void CancelOpenEntries();
    // Every living unit goes back to the personnel; the entries go.
    void ReturnUnits();
    uint32_t GetPopulationCost() const;

    void Setup(uint32_t id, const std::vector<uint32_t>& classIds, const std::vector<uint32_t>& unitIds);
    bool AcceptUnit(ZVComplexUnit& unit);
    bool RemoveUnit(ZVComplexUnit* unit);
    bool ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit& newUnit);
    int32_t RemoveOpenEntriesOfClass(uint32_t classId, int32_t max);
    void Clear();
    float UpdateFillFraction();
    uint32_t UpdateTown();
    // Removes the entry (its unit released).
    void EraseEntry(std::size_t index);

    std::vector<ZVCPPersonnelRequestNode> mEntries;
    U2DPoint<long> mTargetPoint{0, 0}; // tiles; (0, 0): none
    ZVCPPersonnel* mPersonnel = nullptr;
    float mFillFraction = 0.0f;
    uint16_t mContinentID = 0;
    uint32_t mTownID = 0;
    uint32_t mCreationTime = 0;
    uint32_t mExpiryTime = 0xFFFFFFFFu;
    int32_t mFilledCount = 0;
    uint32_t mRequestID = 0;

protected:
    ~ZVCPPersonnelRequest() override;

private:
    void SetFraction(bool emptyGivesOne);
};

// What the personnel asks of its neighbours, by their operation names. Unset,
// no unit is in an attack group, nothing takes a unit into one, no power is
// selected, no unit is new, a hand-over may always happen, nothing is
// suspended and the upkeep chores do nothing.
struct ZVCPPersonnelPeers {
    // The attack commander, through the combat manager.
    std::function<void(ZVComplexUnit& unit)> mTakeUnitFromAttackGroups;
    std::function<void(ZVComplexUnit& unit)> mRemoveFromContinentGroups;
    std::function<bool(const ZVComplexUnit& unit)> mIsInContinentGroup;
    std::function<bool(ZVComplexUnit& unit)> mAddUnitToNearbySubGroup;
    std::function<bool(ZVComplexUnit& unit)> mTakeUnitIntoContinentGroup;
    std::function<bool(const ZVComplexUnit& unit)> mIsInSubGroup;
    // Whether the player selected the civilisation power; whether a citizen
    // of the player was set to turn itself into a unit of the class through
    // the citizen-conversion power (the class may use the power, the
    // technology is there and a citizen took it up).
    std::function<bool(int32_t power)> mHasSelectedPower;
    std::function<bool(uint32_t classId)> mConvertCitizenForClass;
    // Whether the unit has only just come under the player (its first
    // orders are not done yet).
    std::function<bool(const ZVComplexUnit& unit)> mIsNewUnit;
    // The game runs and the continents are analysed.
    std::function<bool()> mMayHandOver;
    // The scenario controls the player, or threat responses are suspended.
    std::function<bool()> mSuspended;
    // The upkeep chores of each update (the population is trimmed by the
    // personnel itself when the first is unset).
    std::function<void()> mTrimPopulation;
    std::function<void(ZVComplexUnit& transport)> mUnloadTransportOnLand;
    std::function<void(uint32_t now)> mKeepPower53Unit;
};

class ZVCPPersonnel {
public:
    struct PoolEntry {
        ZVComplexUnit* mUnit = nullptr; // one reference; null until repaired
        uint32_t mUnitID = kzvcpNoUnitID;
    };

    explicit ZVCPPersonnel(ZVComputerPlayer& player) : mComputerPlayer(&player) {}
    ZVCPPersonnel(const ZVCPPersonnel&) = delete;
    ZVCPPersonnel& operator=(const ZVCPPersonnel&) = delete;
    virtual ~ZVCPPersonnel();

    // ---- requests ----
    // The caller owns one reference on the request returned (never null).
    ZVCPPersonnelRequest* MakeRequest(const std::vector<uint32_t>& classIds, const std::vector<uint32_t>& unitIds,
                                      uint16_t continentID);
    ZVCPPersonnelRequest* MakeRequestAtPoint(const std::vector<uint32_t>& classIds,
                                             const std::vector<uint32_t>& unitIds, uint32_t townID,
                                             const U2DPoint<long>& point);
    void RemoveRequest(uint32_t id);
    void RemoveOpenEntriesOfClass(uint32_t classId, int32_t count);
    ZVCPPersonnelRequest* FindRequest(uint32_t id) const;
    void FillRequest(ZVCPPersonnelRequest& request);

    // ---- units coming and going ----
    void AddIdleUnit(ZVComplexUnit& unit);
    void ReturnUnit(ZVComplexUnit& unit);
    bool TakeUnit(ZVComplexUnit& unit);
    bool OfferUnitToRequests(ZVComplexUnit& unit);
    bool HandOverUnit(ZVComplexUnit& unit);
    void HandOverDeferredUnits();
    bool RemoveUnitFromRequests(ZVComplexUnit& unit);
    void OnUnitsReplaced(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs);
    void TrainUnit(uint32_t classId, uint32_t town, uint16_t continent);
    // At the population limit with few transports and more of them coming,
    // room is made: excess citizens (5 more with over 6 citizens) or the
    // military units over the limit plus 5.
    void TrimPopulation();
    // What TrimPopulation asks to remove: citizens, military units and the
    // population in all.
    struct Trim {
        int32_t mCitizens = 0, mMilitary = 0, mPopulation = 0;
    };
    Trim ComputePopulationTrim() const;
    void Update(uint32_t now);
    // On a new epoch from the eighth on: the player's researched units of
    // unit set 356 that a human player has not explored die, the last
    // listed first. Nothing without a human player.
    void RemoveUnitsUnexploredByHumans();

    // A fighting class that is no transport nor sea or air animal.
    static bool IsMilitaryClass(const ZVUnitClass* c);
    // Writes the code unless the unit holds it already.
    static void SetCode(ZVComplexUnit& unit, int32_t code);

    // ---- saved state ----
    // The record's fields; reading makes new requests and keeps ids.
    void Visit(ZVArchive& a);
    long RepairAfterLoad(uint32_t a, uint32_t b);
    void GetChecksum(ESChecksum& checksum);
    void WriteOutOfSynchDump(std::FILE* out);
    // Lets go of every unit and request.
    void Clear();

    ZVCPPersonnelPeers& GetPeers() { return mPeers; }
    ZVComputerPlayer& GetComputerPlayer() const { return *mComputerPlayer; }
    const std::multimap<uint32_t, PoolEntry>& GetPool() const { return mUnitPool; }
    const std::map<uint32_t, ZVCPPersonnelRequest*>& GetRequests() const { return mRequests; }
    const std::set<uint32_t>& GetDeferredUnitIds() const { return mDeferredUnitIds; }
    uint32_t GetNextRequestId() const { return mNextRequestId; }
    uint32_t GetNextUpdateTime() const { return mNextUpdateTime; }
    bool IsPooled(const ZVComplexUnit& unit) const;
    // Puts the unit into the pool under its class (a reference added).
    void PoolUnit(ZVComplexUnit& unit);

private:
    ZVCPPersonnelRequest* NewRequest(const std::vector<uint32_t>& unitIds);
    void FinishRequest(ZVCPPersonnelRequest& r, const std::vector<uint32_t>& classIds,
                       const std::vector<uint32_t>& unitIds);
    // Removes the first pool entry of the class holding the unit.
    bool RemoveFromPool(uint32_t classId, const ZVComplexUnit* unit);
    bool IsSuspended() const { return mPeers.mSuspended && mPeers.mSuspended(); }
    void LeaveContinentGroups(ZVComplexUnit& unit);

    std::multimap<uint32_t, PoolEntry> mUnitPool;
    std::map<uint32_t, ZVCPPersonnelRequest*> mRequests;
    std::set<uint32_t> mDeferredUnitIds;
    ZVComputerPlayer* mComputerPlayer;
    uint32_t mNextRequestId = 0;
    uint32_t mNextUpdateTime = 0;
    uint8_t mHandingOver = 0;
    ZVCPPersonnelPeers mPeers;

    friend class ZVCPPersonnelRequest;
};
