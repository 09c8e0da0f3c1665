#pragma once
// A computer player's building demand: every unit it gains or loses moves a
// count per building type (civilisation-specific defines), and a periodic
// check turns the counts into requests to the build manager, one building
// of a type for each so many units its parameters name. The counts are
// saved with the player (a unit that has died but not yet gone would count
// again in a recount).

#include <cstdint>
#include <cstdio>
#include <map>

class ZVArchive;
class ZVComplexUnit;
class ZVComputerPlayer;

class ZVCPBuildingCounts {
public:
    explicit ZVCPBuildingCounts(ZVComputerPlayer& player);

    // The class's change of demand by delta; true when an entry changed.
    bool UpdateBuildingDemand(uint32_t unitClass, int32_t delta);
    void OnUnitAdded(const ZVComplexUnit& unit);
    void OnUnitRemoved(const ZVComplexUnit& unit);
    // Every count again from the player's units (a new game's start, or a
    // game saved before the counts were).
    void Recount();
    // Requests the buildings the counts ask for and the player lacks.
    void CheckBuildingCounts();
    // The number wanted for a demand served at `ratio` units a building,
    // capped at `maximum` (0: no cap); a ratio of 0 or less wants none.
    static int32_t WantedCount(int32_t demand, int32_t ratio, int32_t maximum);

    int32_t GetDemand(uint32_t type) const;
    // The most buildings of the type the check orders: a most the
    // civilisation manager holds for the type (a power's, a scenario's)
    // when above 0, else the behaviour's (0: no cap).
    int32_t GetMaximum(uint32_t type) const { return MaximumOf(type); }
    const std::map<uint32_t, int32_t>& GetDemands() const { return mBuildingMap; }
    // The saved counts; a read refuses more entries than types can be.
    void VisitRecord(ZVArchive& a);
    uint32_t GetChecksum() const;
    void WriteOutOfSynchDump(std::FILE* out) const;

private:
    int32_t RatioOf(uint32_t type) const;
    int32_t MaximumOf(uint32_t type) const;
    int32_t MilitaryBuildingBonus() const;

    ZVComputerPlayer& mPlayer;
    // Demand by building type, in type order.
    std::map<uint32_t, int32_t> mBuildingMap;
};
