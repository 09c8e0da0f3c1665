#pragma once
// A player's statistics: thirty-one numbered series of time-stamped samples,
// each with its running maximum. Most series keep only their latest sample;
// the epoch, unit-count, wonder and resource-total series keep every one.

#include <array>
#include <cstdint>
#include <vector>

#include "corvane/util/UWideString.h"

class FSFile;
class RTSUnit;

inline constexpr uint32_t kzvStatFree0 = 0;
inline constexpr uint32_t kzvStatBuildingsLost = 1;
inline constexpr uint32_t kzvStatBuildingsDestroyed = 2;
inline constexpr uint32_t kzvStatUnitsKilled = 3;
inline constexpr uint32_t kzvStatUnitsLost = 4;
inline constexpr uint32_t kzvStatUnitsConverted = 5;
inline constexpr uint32_t kzvStatCalamitiesCast = 6;
inline constexpr uint32_t kzvStatFood = 7;
inline constexpr uint32_t kzvStatWood = 8;
inline constexpr uint32_t kzvStatGold = 9;
inline constexpr uint32_t kzvStatStone = 10;
inline constexpr uint32_t kzvStatIron = 11;
inline constexpr uint32_t kzvStatEpoch = 12;
inline constexpr uint32_t kzvStatMobileUnits = 13;
inline constexpr uint32_t kzvStatCitizens = 14;
inline constexpr uint32_t kzvStatType8Units = 15;
inline constexpr uint32_t kzvStatWonders = 16;
inline constexpr uint32_t kzvStatTributeSent = 17;
inline constexpr uint32_t kzvStatTributeReceived = 18;
inline constexpr uint32_t kzvStatTechnologiesResearched = 19;
inline constexpr uint32_t kzvStatHotKeyCommands = 20;
inline constexpr uint32_t kzvStatMouseCommands = 21;
inline constexpr uint32_t kzvStatNodesMadeAvailable = 22;
inline constexpr uint32_t kzvStatUnitsGranted = 23;
inline constexpr uint32_t kzvStatTilesRevealed = 24;
inline constexpr uint32_t kzvStatResourceTotal = 25;
// Civilisation powers used: stored charges cast and one-shots run.
inline constexpr uint32_t kzvStatPowersUsed = 26;
inline constexpr uint32_t kzvStatFree27 = 27;
inline constexpr uint32_t kzvStatFree28 = 28;
inline constexpr uint32_t kzvStatFree29 = 29;
inline constexpr uint32_t kzvStatFree30 = 30;
inline constexpr uint32_t kzvStatCount = 31;

// The statistic of a resource kind 2 to 6 (food, wood, stone, gold, iron);
// kzvStatCount for any other kind.
uint32_t ZVGetResourceStatisticID(int32_t resource);

struct ZVPStatisticSample {
    uint32_t mValue = 0;
    uint32_t mTime = 0;
    bool operator==(const ZVPStatisticSample&) const = default;
};

struct ZVPStatisticSeries {
    std::vector<ZVPStatisticSample> mSamples;
    uint32_t mMaximum = 0;
    bool mKeepHistory = false;
};

// What a unit is counted as: its class kind, type code, whether it is in its
// owner's unit list and moves, and whether its linked class moves.
struct ZVUnitStatisticFacts {
    int32_t mClassKind = 0;
    int32_t mTypeCode = 0;
    bool mInOwnerList = false;
    bool mMoves = false;
    bool mHasLinkedClass = false;
    bool mLinkedClassMoves = false;
};
// 13, 14 or 15, or 0 when the unit is not counted.
uint32_t ZVGetUnitStatisticID(const ZVUnitStatisticFacts& unit);

class ZVPlayerStatistics {
public:
    ZVPlayerStatistics();
    virtual ~ZVPlayerStatistics() = default;
    ZVPlayerStatistics(const ZVPlayerStatistics& other);
    ZVPlayerStatistics& operator=(const ZVPlayerStatistics& other);

    virtual long Load(uint32_t major, uint32_t minor, FSFile& file);
    virtual long Save(uint32_t major, uint32_t minor, FSFile& file) const;

    void Reset();
    void SetPlayerName(const UWideString& name) { mLabel = name; }
    void SetStatistic(uint32_t id, uint32_t value);
    void IncreaseStatistic(uint32_t id, uint32_t amount);
    void DecreaseStatistic(uint32_t id, uint32_t amount);
    uint32_t GetStatistic(uint32_t id) const;
    uint32_t GetStatisticMaximum(uint32_t id) const;
    uint32_t CountStatisticRises(uint32_t id) const;
    void CompactEpochSeries();

    const ZVPStatisticSeries& GetSeries(uint32_t id) const { return mSeries[id < kzvStatCount ? id : 0]; }

    UWideString mLabel;
    std::array<ZVPStatisticSeries, kzvStatCount> mSeries;
    uint32_t mEndTime = 0;
};
