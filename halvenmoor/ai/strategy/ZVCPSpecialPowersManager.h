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

class ZVArchive;
class ZVComputerPlayer;
class ZVCPMilitaryAidPackage;
class ZVComplexUnit;

// What the manager asks of a one-time-object analyzer. The analyzer
// classes implement it; a target is an aid package, a sub-group the attack
// sub-group asking (either may be null).
class ZVCPOneTimeAnalyzer {
public:
    virtual ~ZVCPOneTimeAnalyzer() = default;
    virtual float Score(void* target, void* subGroup, uint32_t now) = 0;
    virtual bool AcceptsSubGroup(void* subGroup, uint32_t now) = 0;
    virtual bool AcceptsTarget(void* target, uint32_t now) = 0;
    virtual void SetParameters(uint32_t minimumDifficulty, float easy, float medium, float hard) = 0;
    virtual bool IsAllowedAtDifficulty() const = 0;
    virtual void ResetScore() = 0;
    virtual bool Execute() = 0;
    virtual bool IsUsedUp() const = 0;
    virtual void Update(uint32_t now) = 0;
    // The fields that change while the analyzer lives, in one list.
    virtual void Visit(ZVArchive& a) = 0;
    virtual uint32_t GetChecksum() const = 0;
    // An empty analyzer stands in for a kind that does nothing.
    virtual bool IsEmpty() const { return false; }

    uint32_t mNextAnalysisTime = 0;
    int32_t mKind = 0;
    int32_t mNodeID = 0;
    // Held until the global next power time.
    uint8_t mWaitsForGlobalTimer = 0;
};

// Makes the analyzer of a kind for a power node (null: none). Unset until
// the analyzer classes install it: no analyzer is made.
using ZVCPOneTimeAnalyzerFactory = std::unique_ptr<ZVCPOneTimeAnalyzer> (*)(ZVComputerPlayer& player, int32_t kind,
                                                                           int32_t nodeID);
extern ZVCPOneTimeAnalyzerFactory gZVCPCreateOneTimeObjectAnalyzer;
// The one-time-object kind of a power node (its calamity class's kind;
// -1 none). Unset: none.
using ZVCPOneTimeKindOfNode = int32_t (*)(ZVComputerPlayer& player, int32_t nodeID);
extern ZVCPOneTimeKindOfNode gZVCPOneTimeKindOfNode;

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
    bool UsePower(void* target, void* subGroup, int32_t kindFilter);
    void SetCooldowns(int32_t kind, int32_t low, int32_t high);
    void RefreshAnalyzers();
    std::unique_ptr<ZVCPOneTimeAnalyzer> CreateAnalyzer(int32_t nodeID);
    uint32_t GetKindReadyTime(int32_t kind) const;
    uint32_t GetGlobalNextPowerTime() const { return mGlobalNextPowerTime; }

    // ---- saved state ----
    void Visit(ZVArchive& a);
    void OnLoaded();
    uint32_t GetChecksum() const;
    void Dump(std::FILE* out) const;

    const std::vector<std::unique_ptr<ZVCPOneTimeAnalyzer>>& GetCountedAnalyzers() const { return mCounted; }
    const std::vector<std::unique_ptr<ZVCPOneTimeAnalyzer>>& GetGrantedAnalyzers() const { return mGranted; }
    const std::map<int32_t, int32_t>& GetAnalyzerCounts() const { return mAnalyzerCounts; }
    std::vector<ZVCPSPMPowersTrackingPackage>& GetTrackingPackages() { return mPackages; }
    // Whether the civilisation grants its citizens the weather power (a
    // bonus flag of the player).
    bool (*mMeteorologyGranted)(const ZVComputerPlayer& player) = nullptr;

private:
    bool UseFrom(std::vector<std::unique_ptr<ZVCPOneTimeAnalyzer>>& list, bool removeUsed, void* target,
                 void* subGroup, int32_t kindFilter);
    void DropCount(int32_t nodeID);

    ZVComputerPlayer& mPlayer;
    std::map<int32_t, uint32_t> mKindReadyTimes;
    std::map<int32_t, int32_t> mAnalyzerCounts;
    std::vector<ZVCPSPMPowersTrackingPackage> mPackages;
    std::vector<std::unique_ptr<ZVCPOneTimeAnalyzer>> mCounted;
    std::vector<std::unique_ptr<ZVCPOneTimeAnalyzer>> mGranted;
    uint32_t mGlobalNextPowerTime = 0;
};
