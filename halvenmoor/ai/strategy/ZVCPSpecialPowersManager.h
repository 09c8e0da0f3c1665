#pragma once
// When a computer player uses its one-time powers: one analyzer per use of
// every counted item it holds (and one more), plus the weather power its
// civilisation may grant its citizens. The manager makes and drops
// analyzers as the items change, lets the analyzers that watch the game run
// on their own, answers the attack sub-groups' and aid packages' asks for a
// power at the best-scoring analyzer, and spaces the uses by cooldowns (per
// kind, and one for all).
//
// Its kind ready times, analyzer counts and both analyzer lists are saved
// with the computer player, so that a loaded game makes and draws nothing
// its unbroken run would not.

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/ai/strategy/ZVCPOneTimeObjectAnalyzer.h"

class ZVArchive;
class ZVComputerPlayer;
class ZVCPMilitaryAidPackage;
class ZVComplexUnit;

// Makes the analyzer of a kind for a power node and its calamity class:
// the creation table's (ZVCPCreateOneTimeObjectAnalyzer) unless a test puts
// its own in. It draws nothing.
using ZVCPOneTimeAnalyzerFactory = std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase> (*)(ZVComputerPlayer& player,
                                                                                     int32_t kind, uint32_t nodeID,
                                                                                     uint32_t calamityID);
extern ZVCPOneTimeAnalyzerFactory gZVCPOneTimeAnalyzerFactory;
// The one-time-object kind of a power node (-1 none): the kind of the
// calamity class the node's record names (an improvement for one unit
// class is a medal, kind 38), unless a test puts its own in.
using ZVCPOneTimeKindOfNode = int32_t (*)(ZVComputerPlayer& player, int32_t nodeID);
extern ZVCPOneTimeKindOfNode gZVCPOneTimeKindOfNode;
int32_t ZVCPOneTimeKindOfCalamityNode(ZVComputerPlayer& player, int32_t nodeID);
// The calamity class id a power node's record names (0: none).
uint32_t ZVCPCalamityOfNode(ZVComputerPlayer& player, int32_t nodeID);

// Per one-time-object kind: the three difficulty factors and the slider
// below which the kind is never used.
struct ZVCPOneTimeKindEntry {
    float mEasy = 0.35f, mMedium = 0.85f, mHard = 1.1f;
    uint32_t mMinimumDifficulty = 0;
};
inline constexpr int32_t kzvcpOneTimeKinds = 43;
class ZVCPOneTimeKindTable {
public:
    static std::array<ZVCPOneTimeKindEntry, kzvcpOneTimeKinds>& Entries();
    // The kinds kept from the easiest sliders (once per program run).
    static void RaiseMinimumDifficulties();
};

struct ZVCPSPMPowersTrackingPackage {
    UWideString mName;
    U2DPoint<long> mLocation;
    uint32_t mNodeID = 100000;
    uint32_t mSpecializationType = 10001;
    uint32_t mThirdWord = 0;
    uint32_t mFourthWord = 0;

    // Without a node of the id in the player's tree, the name follows the
    // specialisation type.
    void RefreshName(ZVComputerPlayer& player);
};

class ZVCPSpecialPowersManager {
public:
    // More analyzers per counted item than this are never made.
    static constexpr int32_t kMaxAnalyzersPerItem = 64;
    static constexpr uint32_t kMaxSaved = 4096;
    // The citizen's weather power.
    static constexpr int32_t kGrantedKind = 33;

    explicit ZVCPSpecialPowersManager(ZVComputerPlayer& player);
    ZVCPSpecialPowersManager(const ZVCPSpecialPowersManager&) = delete;
    ZVCPSpecialPowersManager& operator=(const ZVCPSpecialPowersManager&) = delete;
    virtual ~ZVCPSpecialPowersManager() = default;

    void Update(uint32_t now);
    // An aid package (or none) and an attack sub-group by its serial id (0:
    // none); kindFilter 0 takes every kind.
    bool UsePower(const ZVCPMilitaryAidPackage* target, uint32_t subGroup, int32_t kindFilter);
    void SetCooldowns(int32_t kind, int32_t low, int32_t high);
    void RefreshAnalyzers();
    std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase> CreateAnalyzer(int32_t nodeID);
    uint32_t GetKindReadyTime(int32_t kind) const;
    uint32_t GetGlobalNextPowerTime() const { return mGlobalNextPowerTime; }

    // ---- saved state ----
    void Visit(ZVArchive& a);
    void OnLoaded();
    uint32_t GetChecksum() const;
    void Dump(std::FILE* out) const;

    const std::vector<std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase>>& GetCountedAnalyzers() const { return mCounted; }
    const std::vector<std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase>>& GetGrantedAnalyzers() const { return mGranted; }
    const std::map<int32_t, int32_t>& GetAnalyzerCounts() const { return mAnalyzerCounts; }
    std::vector<ZVCPSPMPowersTrackingPackage>& GetTrackingPackages() { return mPackages; }
    // Whether the civilisation grants its citizens the weather power (a
    // bonus flag of the player).
    bool (*mMeteorologyGranted)(const ZVComputerPlayer& player) = nullptr;

private:
    bool UseFrom(std::vector<std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase>>& list, bool removeUsed,
                 const ZVCPMilitaryAidPackage* target, uint32_t subGroup, int32_t kindFilter);
    void DropCount(int32_t nodeID);

    ZVComputerPlayer& mPlayer;
    std::map<int32_t, uint32_t> mKindReadyTimes;
    std::map<int32_t, int32_t> mAnalyzerCounts;
    std::vector<ZVCPSPMPowersTrackingPackage> mPackages;
    std::vector<std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase>> mCounted;
    std::vector<std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase>> mGranted;
    uint32_t mGlobalNextPowerTime = 0;
};
