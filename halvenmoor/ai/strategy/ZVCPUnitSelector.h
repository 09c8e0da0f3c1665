#pragma once
// The unit selector of a computer player: given a request for an attack
// force (a combat strategy with unit requirements, the target player and the
// task), it decides how many units the force gets, how they split between
// air, sea and land, and which classes to train or take and which existing
// units to take from the defending groups. Every choice draws from the
// lock-step generator, in a fixed order, so every machine chooses alike.
//
// The selector keeps nothing between runs; its working data lives in the
// selection group (ZVCPUnitSelectionGroup) the caller makes before and drops
// after SelectUnits.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCombatStrategy.h"
#include "halvenmoor/ai/strategy/ZVCPParameters.h"

class ZVComplexUnit;
class ZVComputerPlayer;
class ZVCPIntelligencePlayerFile;
class ZVPlayer;
class ZVUnitClass;
struct ZVCPUnitSelectionGroup;

// A small bit set held in bytes.
class ZVByteFlags {
public:
    ZVByteFlags() = default;
    ZVByteFlags(const ZVByteFlags&) = delete;
    ZVByteFlags& operator=(const ZVByteFlags&) = delete;
    ~ZVByteFlags() { delete[] mBytes; }

    // Drops the old bits and holds bitCount bits, every one set to value.
    void Init(uint8_t bitCount, bool value);
    void SetAll(bool value);
    void SetBit(uint32_t n) { mBytes[n / 8] = uint8_t(mBytes[n / 8] | (1u << (n % 8))); }
    void ClearBit(uint32_t n) { mBytes[n / 8] = uint8_t(mBytes[n / 8] & ~(1u << (n % 8))); }
    bool TestBit(uint32_t n) const { return (mBytes[n / 8] >> (n % 8)) & 1u; }
    uint8_t GetBitCount() const { return mBitCount; }
    uint8_t GetByteCount() const { return mByteCount; }

private:
    uint8_t* mBytes = nullptr;
    uint8_t mBitCount = 0;
    uint8_t mByteCount = 0;
};

// The idle units a selection may take, counted per class id.
class ZVAIFOPAvailablePersonnelGatherer {
public:
    void Add(const ZVComplexUnit& unit);
    void Add(uint32_t classID, int32_t count = 1);
    // The class id when idle units of it are counted (one is taken off the
    // count), else 0.
    uint32_t Take(uint32_t classID);
    // The first class in ascending id with idle units and the kind code or
    // AI family, taken as Take does; else 0.
    uint32_t TakeByKind(int32_t kind);
    uint32_t TakeByFamily(int32_t family);
    bool Has(uint32_t classID) const { return mCounts.count(classID) != 0; }
    const std::map<uint32_t, int32_t>& GetCounts() const { return mCounts; }

private:
    uint32_t TakeFirst(const std::function<bool(const ZVUnitClass&)>& test);
    std::map<uint32_t, int32_t> mCounts;
};

// Where a unit of a defending group serves now, as the attack commander
// knows it: the state and role of the sub-group that holds it and the home
// region of that sub-group's group.
struct ZVCPSubGroupFacts {
    int32_t mState = 0;
    int32_t mRole = 0;
    uint16_t mHomeRegion = 0;
};

// What the selection reads of managers that are not the selector's: each
// unset gives nothing (no idle unit, no defending unit, no sub-group, no
// unit released, no town, no civilisation power).
struct ZVCPUnitSelectorPeers {
    // The idle units the personnel manager lists.
    std::function<void(std::vector<ZVComplexUnit*>& out)> mIdlePersonnel;
    // The units of the defending groups that the test accepts, appended.
    std::function<void(const std::function<bool(const ZVComplexUnit&)>& accept, std::vector<ZVComplexUnit*>& out)>
        mDefendingGroupUnits;
    // The sub-group that holds the unit, or false for none.
    std::function<bool(const ZVComplexUnit& unit, ZVCPSubGroupFacts& out)> mSubGroupOfUnit;
    // How many units the units-to-kill selection would release with the
    // citizen quota (counted only; nothing is killed).
    std::function<int32_t(int32_t citizenQuota)> mReleasableUnits;
    // Whether the team of the player holds as many wonders as win the game.
    std::function<bool(const ZVPlayer& player)> mHoldsWinningWonders;
    // The player's town count, and its last town's continent and cost.
    std::function<int32_t(const ZVPlayer& player, uint16_t& lastContinent, float& lastCost)> mTowns;
    // Whether the player may use the civilisation power (held and its
    // technology researched), and the classes it grants that are available
    // now, in their order.
    std::function<bool(const ZVPlayer& player, int32_t power, std::vector<uint32_t>& classes)> mPowerClasses;
    // The class of a civilisation-specific define for the civilisation: the
    // group's own class (groupOnly), or the first of its list without one.
    std::function<int32_t(int32_t define, int32_t civilization, bool groupOnly)> mCivSpecificClass;
    // Whether a class of the kind may serve as the domain's standard class
    // (1 air, 4 sea, 2 land); unset, every class may.
    std::function<bool(const ZVUnitClass& c, int32_t domainFlag)> mFavoriteScreen;
    // The player's hero limit.
    std::function<int32_t(const ZVPlayer& player)> mHeroLimit;
};

// A unit's domain as the selector counts it.
enum class ZVCPDomain : uint8_t { None, Air, Sea, Land };

class ZVCPUnitSelector {
public:
    explicit ZVCPUnitSelector(ZVComputerPlayer& player) : mPlayer(player) {}
    ZVCPUnitSelector(const ZVCPUnitSelector&) = delete;
    ZVCPUnitSelector& operator=(const ZVCPUnitSelector&) = delete;
    virtual ~ZVCPUnitSelector() = default;

    void SelectUnits(ZVCPUnitSelectionGroup& group);

    // ---- the steps, in their order ----
    void PrepareCandidates(ZVCPUnitSelectionGroup& group);
    void GatherUnitsFromDefendingGroups(ZVCPUnitSelectionGroup& group);
    void LookUpPlayerFiles(ZVCPUnitSelectionGroup& group);
    void ComputeForceSize(ZVCPUnitSelectionGroup& group);
    void ComputeDomainShares(ZVCPUnitSelectionGroup& group);
    void RemoveClassesWithoutAIUse(ZVCPUnitSelectionGroup& group);
    void RebalanceDomains(ZVCPUnitSelectionGroup& group);
    void FillRequirements(ZVCPUnitSelectionGroup& group);
    void ReleaseCandidates(ZVCPUnitSelectionGroup& group);

    // ---- fillers by requirement kind ----
    void SelectCounterUnits(ZVCPUnitSelectionGroup& group, ZVCPUnitRequirement& requirement);
    void TakeFromDefendingGroups(ZVCPUnitSelectionGroup& group, ZVCPUnitRequirement& requirement);
    void SelectSpecialUnits(ZVCPUnitSelectionGroup& group, ZVCPUnitRequirement& requirement);
    void AllocateAlreadyDefinedUnits(ZVCPUnitSelectionGroup& group, ZVCPUnitRequirement& requirement);
    void SelectCivilizationPowerUnits(ZVCPUnitSelectionGroup& group, ZVCPUnitRequirement& requirement);
    void FillWithStandardUnits(ZVCPUnitSelectionGroup& group);

    // ---- helpers ----
    void SplitClassesByDomain(const ZVCPUnitSelectionGroup& group, std::vector<uint32_t>& air,
                              std::vector<uint32_t>& sea, std::vector<uint32_t>& land) const;
    bool IsExcludedClass(const ZVUnitClass* c, bool checkTechnology) const;
    static bool IsNeverSelectedClass(const ZVUnitClass* c);
    bool IsClassAvailable(uint32_t classID, const ZVCPUnitSelectionGroup& group) const;
    static bool IsClassBuildable(uint32_t classID, const ZVCPUnitSelectionGroup& group);
    static uint32_t PickClassOfFamily(uint32_t family, const ZVCPUnitSelectionGroup& group);
    static uint32_t PickClassOfKind(int32_t kind, const ZVCPUnitSelectionGroup& group);
    // Whether the player can produce the class now: its technology is in
    // the player's tree and available.
    bool IsCurrentlyBuildable(const ZVUnitClass& c) const;
    // The domain of a class as the force shares count it (air only for a
    // class that flies and is no helicopter).
    static ZVCPDomain DomainOf(const ZVUnitClass& c);
    static void DecrementDomain(ZVCPCombatStrategy& s, ZVCPDomain d);
    // The combat manager's free military room and the attack-group size
    // multiplier of the player's difficulty.
    int32_t GetFreeMilitaryRoom() const;
    float GetAttackGroupSizeMultiplier() const;
    // The game times before which no sea and no early air class is chosen.
    uint32_t GetEarlySeaRestrictionTime() const;
    uint32_t GetEarlyAirRestrictionTime() const;
    // The total size of the water continents and of the others.
    static void GetContinentSizes(float& water, float& land, bool& hasWater);

    ZVCPUnitSelectorPeers& GetPeers() { return mPeers; }
    ZVComputerPlayer& GetPlayer() { return mPlayer; }

private:
    ZVComputerPlayer& mPlayer;
    ZVCPUnitSelectorPeers mPeers;
};

// One category of special units as the special selector runs it.
class ZVCPUSSpecialUnitSelector {
public:
    ZVCPUSSpecialUnitSelector();
    virtual ~ZVCPUSSpecialUnitSelector() = default;

    void Reset();
    void Configure(ZVCPUnitSelectionGroup& group, const ZVCPUnitCategoryLimits& limits,
                   ZVCPUnitRequirement& requirement, uint32_t classID);
    // The number of units placed.
    int32_t Select();

    ZVByteFlags mFlags;
    const ZVCPUnitCategoryLimits* mLimits = nullptr;
    ZVCPUnitRequirement* mRequirement = nullptr;
    ZVCPUnitSelectionGroup* mGroup = nullptr;
    const ZVUnitClass* mClass = nullptr;
    uint32_t mClassID = 0;
    uint32_t mFamilyFilter = 0;
    int32_t mPopulationLimit = 0;
};
