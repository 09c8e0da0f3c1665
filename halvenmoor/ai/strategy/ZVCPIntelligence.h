#pragma once
// What one computer player knows about the other players: one file per
// observed player with counts of its units by kind, the summed costs of its
// fighting units by domain, a strength figure, the rectangle its units
// cover, its unit types and AI families ranked by frequency, the resources
// its citizens gather, the share of a running wonder countdown left and, on
// request, its armies. The files also answer the attack logic's spatial
// questions (targets, influence around a tile, units in a region).
//
// The intelligence reads the game state directly (no visibility test). It is
// neither saved nor checksummed: after a load the files are rebuilt on the
// first request.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "halvenmoor/ai/strategy/ZVCPIArmy.h"

class ZVComplexUnit;
class ZVComputerPlayer;
class ZVPlayer;
class ZVUnitClass;

// What the intelligence asks of the rest of the game that it cannot read by
// itself; unset, no wonder countdown runs.
struct ZVCPIntelligencePeers {
    // The seconds left of the running wonder countdown of the observed
    // player's team, or false when none runs.
    std::function<bool(uint32_t playerNumber, uint32_t& secondsLeft)> mWonderCountdownLeft;
    // The countdown's whole length in seconds (world constant 34).
    std::function<int32_t()> mWonderCountdownLength;
};
ZVCPIntelligencePeers& ZVGetIntelligencePeers();

struct ZVCPIntelligencePlayerUnit {
    int32_t mCount = 0;
    uint32_t mUnitType = 0;
    uint32_t mAIFamily = 0;
};

struct ZVCPIntelligencePlayerAIFamily {
    int32_t mCount = 0;
    uint32_t mAIFamily = 0;
};

// The resource types the gather counts are indexed by (2 food ... 6 iron).
inline constexpr std::size_t kzvcpResourceTypeCount = 7;
// Non-forced updates of a file run at most this often (game ms).
inline constexpr uint32_t kzvcpIntelligenceInterval = 30000;

class ZVCPIntelligencePlayerFile {
public:
    ZVCPIntelligencePlayerFile(ZVComputerPlayer* computerPlayer, ZVPlayer* observed);
    ZVCPIntelligencePlayerFile(const ZVCPIntelligencePlayerFile&) = delete;
    ZVCPIntelligencePlayerFile& operator=(const ZVCPIntelligencePlayerFile&) = delete;
    virtual ~ZVCPIntelligencePlayerFile();

    void Reset();
    void Update(ZVComputerPlayer* computerPlayer, bool force, bool buildArmies);
    void AddUnitToArmies(const ZVComplexUnit& unit);
    void DeleteArmies();
    int32_t GetAIFamilyCount(uint32_t family) const;
    float ScaleByDifficulty(float value) const;
    void CollectUnitsInRegion(std::vector<ZVComplexUnit*>& out, uint16_t regionID) const;
    void CollectLandUnitsInRegion(std::vector<ZVComplexUnit*>& out, uint16_t regionID) const;
    // Appends the ordered target list (out is not emptied).
    void GetAttackTargetLocations(std::vector<ZVCPILocation>& out) const;
    int32_t GetInfluenceAround(long x, long y, long r) const;
    // Whether a class of that category code is counted among the observed
    // player's military units (citizens are counted apart, whatever their
    // code).
    static bool IsMilitaryCategory(int32_t category);

    std::vector<std::unique_ptr<ZVCPIArmy>> mArmies;
    std::vector<ZVCPIntelligencePlayerUnit> mPlayerUnits;
    std::vector<ZVCPIntelligencePlayerAIFamily> mAIFamilies;
    U2DRectangle<long> mUnitRectangle;
    ZVPlayer* mObservedPlayer = nullptr;
    ZVComputerPlayer* mComputerPlayer = nullptr;
    float mStrength = 0.0f;
    int32_t mSeaCost = 0, mLandCost = 0, mAirCost = 0;
    uint32_t mNextUpdateTime = 0;
    int32_t mNonWallCategory3Count = 0;
    int32_t mCitizenCount = 0;
    int32_t mSeaUnitCount = 0, mAirUnitCount = 0, mLandUnitCount = 0;
    int32_t mWonderCountdownPercent = 0;
    int32_t mTotalAttack = 0;
    int32_t mGatheredResourceCounts[kzvcpResourceTypeCount] = {};

private:
    // Whether an update ran since the file was made.
    bool mFilled = false;

    void CountUnit(const ZVUnitClass& c);
    void CountAIFamily(uint32_t family);
    void CountMilitaryUnit(const ZVUnitClass& c);
    void CollectUnits(std::vector<ZVComplexUnit*>& out, uint16_t regionID, bool landOnly) const;
    void UpdateWonderCountdown();
};

// Ranks unit-type records: the rarest family first, within a family the
// rarest type first, by the file's family ranking.
class ZVAIFOIntelligenceAIFamilyAndUnitTypeSorter {
public:
    explicit ZVAIFOIntelligenceAIFamilyAndUnitTypeSorter(const ZVCPIntelligencePlayerFile& file) : mFile(&file) {}
    virtual ~ZVAIFOIntelligenceAIFamilyAndUnitTypeSorter() = default;
    bool operator()(const ZVCPIntelligencePlayerUnit& a, const ZVCPIntelligencePlayerUnit& b) const;

private:
    const ZVCPIntelligencePlayerFile* mFile;
};

class ZVCPIntelligence {
public:
    explicit ZVCPIntelligence(ZVComputerPlayer* owner) : mOwner(owner) {}
    ZVCPIntelligence(const ZVCPIntelligence&) = delete;
    ZVCPIntelligence& operator=(const ZVCPIntelligence&) = delete;
    virtual ~ZVCPIntelligence() = default;

    // The player's file, made when absent, after a non-forced update.
    ZVCPIntelligencePlayerFile* GetUpdatedPlayerFile(ZVComputerPlayer* computerPlayer, ZVPlayer* player);
    // The existing file as it stands; made (and filled) when absent.
    ZVCPIntelligencePlayerFile* GetPlayerFile(ZVPlayer* player);
    // A random player (by the lock-step generator) the given player regards
    // as an enemy, or null when there is none (no draw then).
    static ZVPlayer* PickRandomEnemyPlayer(const ZVPlayer& player);

    std::size_t GetFileCount() const { return mFiles.size(); }

private:
    ZVComputerPlayer* mOwner;
    std::map<uint32_t, std::unique_ptr<ZVCPIntelligencePlayerFile>> mFiles;
};
