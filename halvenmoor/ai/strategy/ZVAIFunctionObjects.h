#pragma once
// The small function objects a computer player's managers decide with.
//
// Gather screens: a manager builds one, hands it to its player's census
// (ZVCPUnitManager::ForEachUnit) and reads what it counted. The census
// shows a screen pending requests, units one by one, or the list of all
// units of one class, as the screen's three flags ask; the screen decides
// what it counts. A screen that collects units holds plain pointers that
// stay valid only until the simulation next removes units.

#include <cstdint>
#include <deque>
#include <vector>

class ZVComplexUnit;
class ZVPlayer;
class ZVUnitClass;
class ZVUnitSet;

// One pending training request of the census (units of an object type
// still wanted, for a town (0 any) and a continent (0 any)).
struct ZVCPStorageUnitType {
    uint32_t mObjectType = 0;
    uint32_t mCount = 0;
    uint32_t mTownID = 0;
    uint16_t mContinentID = 0;
};

// The census's list of the player's units of one object type.
using ZVCPUnitList = std::deque<ZVComplexUnit*>;

// The class values the managers read under their own names.
namespace zvcp {
inline constexpr int32_t kKindAirplane = 3;
inline constexpr int32_t kKindLandCitizen = 6;
inline constexpr int32_t kKindNavalBuilding = 21;
inline constexpr int32_t kKindSeaCitizen = 22;
inline constexpr int32_t kFamilyHeroes = 27;
// The AI family code of a class (the family-table row).
int32_t Family(const ZVUnitClass& c);
// The sub-kind of a class (2 with kind 21: an aircraft carrier).
int32_t SubKind(const ZVUnitClass& c);
float BaseSpeed(const ZVUnitClass& c);
bool IsTransport(const ZVUnitClass& c);
bool IsCitizenKind(const ZVUnitClass& c);
// The population one unit of the class costs the player (its upgraded
// values; the class's own without them).
int32_t PopulationCost(const ZVPlayer* player, const ZVUnitClass& c);
// What a class is worth: the five resource costs of its technology in the
// player's tree (0 without one).
int32_t CostValue(ZVPlayer* player, const ZVUnitClass& c);
} // namespace zvcp

// Whether a unit's tile lies within a radius (given squared) of a tile.
struct ZVCPUnitWithinRange {
    int32_t mX = 0, mY = 0;
    float mRadiusSquared = 0.0f;
    bool operator()(const ZVComplexUnit* unit) const;
};

// Whether a class fights: no citizen, a mobile class (one that cannot move
// only when it is no building and has a movement model) of a fighting kind.
bool ZVCPIsCombatUnitClass(const ZVUnitClass* c);

class ZVCPUMGatherUnitsScreenBase {
public:
    ZVCPUMGatherUnitsScreenBase(bool existing, bool pending, bool eachUnit)
        : mIncludeExistingUnits(existing ? 1 : 0), mIncludePendingUnits(pending ? 1 : 0),
          mScreenEachUnit(eachUnit ? 1 : 0)
    {
    }
    virtual ~ZVCPUMGatherUnitsScreenBase() = default;

    // Each answers whether the thing passed and was counted.
    virtual bool ScreenPendingUnits(const ZVUnitClass* c, const ZVCPStorageUnitType& entry);
    virtual bool ScreenUnit(ZVComplexUnit* unit);
    virtual bool ScreenUnitGroup(const ZVUnitClass* c, const ZVCPUnitList* group);

    int32_t GetTotal() const { return mUnitCount + mPendingCount; }

    int32_t mUnitCount = 0;
    int32_t mPendingCount = 0;
    uint8_t mIncludeExistingUnits = 0;
    uint8_t mIncludePendingUnits = 0;
    uint8_t mScreenEachUnit = 0;
};

// A screen whose three answers follow one class test; what passes counts
// 1 a unit, the entry's count, the group's size.
class ZVCPUClassTestScreen : public ZVCPUMGatherUnitsScreenBase {
public:
    using ZVCPUMGatherUnitsScreenBase::ZVCPUMGatherUnitsScreenBase;
    virtual bool PassesScreen(const ZVUnitClass& c) const = 0;
    bool ScreenPendingUnits(const ZVUnitClass* c, const ZVCPStorageUnitType& entry) override;
    bool ScreenUnit(ZVComplexUnit* unit) override;
    bool ScreenUnitGroup(const ZVUnitClass* c, const ZVCPUnitList* group) override;
};

class ZVCPUGatheAircraftCarriersCount : public ZVCPUClassTestScreen {
public:
    using ZVCPUClassTestScreen::ZVCPUClassTestScreen;
    bool PassesScreen(const ZVUnitClass& c) const override;
};

class ZVCPUGatherTransportUnitsCount : public ZVCPUClassTestScreen {
public:
    ZVCPUGatherTransportUnitsCount(ZVPlayer* player, bool existing, bool pending)
        : ZVCPUClassTestScreen(existing, pending, false), mPlayer(player)
    {
    }
    bool PassesScreen(const ZVUnitClass& c) const override;
    ZVPlayer* mPlayer;
};

class ZVCPUGatherRushUnitsCount : public ZVCPUClassTestScreen {
public:
    using ZVCPUClassTestScreen::ZVCPUClassTestScreen;
    bool PassesScreen(const ZVUnitClass& c) const override;
};

class ZVCPUGatherHeroesCount : public ZVCPUClassTestScreen {
public:
    ZVCPUGatherHeroesCount(ZVPlayer* player, bool existing, bool pending, bool eachUnit)
        : ZVCPUClassTestScreen(existing, pending, eachUnit), mPlayer(player)
    {
    }
    bool PassesScreen(const ZVUnitClass& c) const override;
    ZVPlayer* mPlayer;
};

// Units of one class id (when set) or of one AI family (when set).
class ZVCPUGatherSpecialUnitsCount : public ZVCPUClassTestScreen {
public:
    ZVCPUGatherSpecialUnitsCount(ZVPlayer* player, bool existing, bool pending, uint32_t classID, uint32_t familyID)
        : ZVCPUClassTestScreen(existing, pending, false), mPlayer(player), mClassID(classID), mFamilyID(familyID)
    {
    }
    bool PassesScreen(const ZVUnitClass& c) const override;
    ZVPlayer* mPlayer;
    uint32_t mClassID;
    uint32_t mFamilyID;
};

// Land and sea citizens. A citizen held by a unit whose class has class
// flag 0 does not count; a group is tested unit by unit while the player
// has a primary unit, else counted whole.
class ZVCPUGatherCitizenUnitsCount : public ZVCPUMGatherUnitsScreenBase {
public:
    ZVCPUGatherCitizenUnitsCount(ZVPlayer* player, bool existing, bool pending)
        : ZVCPUMGatherUnitsScreenBase(existing, pending, false), mPlayer(player)
    {
    }
    bool ScreenPendingUnits(const ZVUnitClass* c, const ZVCPStorageUnitType& entry) override;
    bool ScreenUnit(ZVComplexUnit* unit) override;
    bool ScreenUnitGroup(const ZVUnitClass* c, const ZVCPUnitList* group) override;
    ZVPlayer* mPlayer;
};

// Fighting units, counted as units or, with mCountPopulation, as the
// population they take; with mCollectUnits the units seen are kept.
class ZVCPUGatherMilitaryUnits : public ZVCPUMGatherUnitsScreenBase {
public:
    ZVCPUGatherMilitaryUnits(ZVPlayer* player, bool existing, bool pending, bool countPopulation, bool collect)
        : ZVCPUMGatherUnitsScreenBase(existing, pending, false), mPlayer(player),
          mCountPopulation(countPopulation ? 1 : 0), mCollectUnits(collect ? 1 : 0)
    {
    }
    virtual bool PassesScreen(const ZVUnitClass& c) const { return ZVCPIsCombatUnitClass(&c); }
    bool ScreenPendingUnits(const ZVUnitClass* c, const ZVCPStorageUnitType& entry) override;
    bool ScreenUnit(ZVComplexUnit* unit) override;
    bool ScreenUnitGroup(const ZVUnitClass* c, const ZVCPUnitList* group) override;

    std::vector<ZVComplexUnit*> mUnits;
    ZVPlayer* mPlayer;
    uint8_t mCountPopulation;
    uint8_t mCollectUnits;

protected:
    // A unit that passed (the value sums of the two below).
    virtual void AddValues(const ZVComplexUnit& unit, bool withMaximum)
    {
        (void)unit;
        (void)withMaximum;
    }
};

class ZVCPUGatherMilitaryUnitsCount : public ZVCPUGatherMilitaryUnits {
public:
    ZVCPUGatherMilitaryUnitsCount(ZVPlayer* player, bool existing, bool pending, bool countPopulation)
        : ZVCPUGatherMilitaryUnits(player, existing, pending, countPopulation, false)
    {
    }
};

// The fighting units' mana or hit points (the maximum of their values and
// what they have now) summed with the count.
enum class ZVCPUnitValue { Mana, Health };
template <ZVCPUnitValue kValue>
class ZVCPUGatherMilitaryUnitsUsingValue : public ZVCPUGatherMilitaryUnits {
public:
    using ZVCPUGatherMilitaryUnits::ZVCPUGatherMilitaryUnits;
    int32_t mMaximumValueSum = 0;
    int32_t mCurrentValueSum = 0;

protected:
    void AddValues(const ZVComplexUnit& unit, bool withMaximum) override;
};
using ZVCPUGatherMilitaryUnitsUsingMana = ZVCPUGatherMilitaryUnitsUsingValue<ZVCPUnitValue::Mana>;
using ZVCPUGatherMilitaryUnitsUsingHealth = ZVCPUGatherMilitaryUnitsUsingValue<ZVCPUnitValue::Health>;

// The most numerous fighting class of the allowed domains among existing
// units (the lowest class id among equals); pending units are not looked at.
class ZVCPUGatherMostPopularUnitsCount : public ZVCPUMGatherUnitsScreenBase {
public:
    ZVCPUGatherMostPopularUnitsCount(ZVPlayer* player, bool existing, bool pending)
        : ZVCPUMGatherUnitsScreenBase(existing, pending, false), mPlayer(player)
    {
    }
    virtual bool PassesScreen(const ZVUnitClass& c) const;
    bool ScreenPendingUnits(const ZVUnitClass* c, const ZVCPStorageUnitType& entry) override;
    bool ScreenUnit(ZVComplexUnit* unit) override;
    bool ScreenUnitGroup(const ZVUnitClass* c, const ZVCPUnitList* group) override;

    ZVPlayer* mPlayer;
    const ZVCPUnitList* mBestEntry = nullptr;
    int32_t mBestClassID = 0;
    int32_t mBestCount = 0;
    uint8_t mAllowAir = 0, mAllowLand = 0, mAllowSea = 0;
};

// The most numerous ranged class (base range above 1).
class ZVCPUGatherMostPopularMarksmanshipUnit : public ZVCPUGatherMostPopularUnitsCount {
public:
    using ZVCPUGatherMostPopularUnitsCount::ZVCPUGatherMostPopularUnitsCount;
    bool PassesScreen(const ZVUnitClass& c) const override;
};
class ZVCPUGatherMostPopularBallisticsUnit : public ZVCPUGatherMostPopularMarksmanshipUnit {
public:
    using ZVCPUGatherMostPopularMarksmanshipUnit::ZVCPUGatherMostPopularMarksmanshipUnit;
};

// Units of the classes of a unit set, or else of the listed class ids.
class ZVCPUGatherUnitsOfType : public ZVCPUMGatherUnitsScreenBase {
public:
    ZVCPUGatherUnitsOfType(bool existing, bool pending, bool eachUnit, bool collect, const ZVUnitSet* classSet)
        : ZVCPUMGatherUnitsScreenBase(existing, pending, eachUnit), mClassSet(classSet), mCollectUnits(collect ? 1 : 0)
    {
    }
    bool Passes(const ZVUnitClass& c) const;
    bool ScreenPendingUnits(const ZVUnitClass* c, const ZVCPStorageUnitType& entry) override;
    bool ScreenUnit(ZVComplexUnit* unit) override;
    bool ScreenUnitGroup(const ZVUnitClass* c, const ZVCPUnitList* group) override;

    std::vector<ZVComplexUnit*> mUnits;
    std::vector<uint32_t> mClassIDs;
    const ZVUnitSet* mClassSet;
    uint8_t mCollectUnits;
};

// Buildings other than wall pieces; a unit counts while it stands (hit
// points left) unless its class is made from a unit on the site.
class ZVCPUGatherBuildingUnitsCount : public ZVCPUClassTestScreen {
public:
    using ZVCPUClassTestScreen::ZVCPUClassTestScreen;
    bool PassesScreen(const ZVUnitClass& c) const override;
    bool ScreenUnit(ZVComplexUnit* unit) override;
};

// Collects the citizens of the domains asked for (pending ones are not).
class ZVCPUGatherCitizenUnits : public ZVCPUMGatherUnitsScreenBase {
public:
    ZVCPUGatherCitizenUnits(ZVPlayer* player, bool existing, bool eachUnit, bool land, bool sea)
        : ZVCPUMGatherUnitsScreenBase(existing, false, eachUnit), mPlayer(player), mCollectLand(land ? 1 : 0),
          mCollectSea(sea ? 1 : 0)
    {
    }
    bool Passes(const ZVUnitClass& c) const;
    bool ScreenPendingUnits(const ZVUnitClass* c, const ZVCPStorageUnitType& entry) override;
    bool ScreenUnit(ZVComplexUnit* unit) override;
    bool ScreenUnitGroup(const ZVUnitClass* c, const ZVCPUnitList* group) override;

    ZVPlayer* mPlayer;
    std::deque<ZVComplexUnit*> mCitizens;
    uint8_t mCollectLand;
    uint8_t mCollectSea;
};

// Sea units that are neither transports nor citizens.
class ZVCPUGatherNavalUnitsCount : public ZVCPUClassTestScreen {
public:
    using ZVCPUClassTestScreen::ZVCPUClassTestScreen;
    bool PassesScreen(const ZVUnitClass& c) const override;
    bool ScreenUnit(ZVComplexUnit* unit) override;
};

// The pending requests of one class: counts them and keeps the town and
// continent of the last one shown.
class ZVCPUGatherUnitsOfTypeAndTownAndContinent : public ZVCPUMGatherUnitsScreenBase {
public:
    ZVCPUGatherUnitsOfTypeAndTownAndContinent(uint32_t classID)
        : ZVCPUMGatherUnitsScreenBase(false, true, false), mClassID(classID)
    {
    }
    bool ScreenPendingUnits(const ZVUnitClass* c, const ZVCPStorageUnitType& entry) override;
    bool ScreenUnit(ZVComplexUnit*) override { return false; }
    bool ScreenUnitGroup(const ZVUnitClass*, const ZVCPUnitList*) override { return false; }

    uint16_t mContinentID = 0;
    uint32_t mTownID = 0;
    uint32_t mClassID;
};

class ZVComputerPlayer;

// Which of its units a computer player gives up to free population: the
// candidates, ranked by score (highest first), are taken until the
// population is freed, within the counts of citizens and transports.
class ZVAIFOUnitsToKillScoringBase {
public:
    virtual ~ZVAIFOUnitsToKillScoringBase() = default;
    // Near 10000: idle citizens first, then gatherers by what they gather,
    // builders last.
    virtual int32_t ScoreCitizen(const ZVComplexUnit& unit) const;
    // At or below 0: the cheap, researched, damaged and exploring first.
    virtual int32_t ScoreByCost(const ZVComplexUnit& unit) const;
    virtual bool IsCandidate(const ZVComplexUnit& unit) const = 0;
    virtual int32_t Score(const ZVComplexUnit& unit) const = 0;

    int32_t mPopulationToRemove = -1;
    int32_t mCitizensToRemove = 0;
    int32_t mTransportsToRemove = 0;
    int32_t mMilitaryToRemove = 0;
    ZVComputerPlayer* mPlayer = nullptr;
};

class ZVAIFOUnitsToKillForMilitary : public ZVAIFOUnitsToKillScoringBase {
public:
    ZVAIFOUnitsToKillForMilitary(ZVComputerPlayer* player, int32_t citizens, int32_t transports, int32_t military)
    {
        mPlayer = player;
        mCitizensToRemove = citizens;
        mTransportsToRemove = transports;
        mMilitaryToRemove = military;
    }
    bool IsCandidate(const ZVComplexUnit& unit) const override;
    int32_t Score(const ZVComplexUnit& unit) const override;
};

// Land citizens make room for ships.
class ZVAIFOUnitsToKillForNavalMaintenance : public ZVAIFOUnitsToKillScoringBase {
public:
    bool IsCandidate(const ZVComplexUnit& unit) const override;
    int32_t Score(const ZVComplexUnit& unit) const override;
};

// The citizens (existing and pending) beyond the player's target share of
// its population limit (negative when it has fewer); with the share of the
// limit they take and the citizens that share makes. 0 without a limit.
int32_t ZVCPCountExcessCitizens(ZVComputerPlayer& player, float& ratio, int32_t& citizens);
int32_t ZVCPCountExcessCitizensOnly(ZVComputerPlayer& player);

// Screens unit classes one at a time; the base takes none.
class ZVAIFOUnitSelectionScreener {
public:
    virtual ~ZVAIFOUnitSelectionScreener() = default;
    virtual bool Screen(const ZVUnitClass& c);
};

// The domain tests a favourite class passes. A class is kept out by a unit
// set only when that set exists, is not empty and holds it.
class ZVCPUSFavoriteUnitsScreen {
public:
    virtual ~ZVCPUSFavoriteUnitsScreen() = default;
    static bool IsFavoriteAirClass(const ZVUnitClass& c);
    static bool IsFavoriteSeaClass(const ZVUnitClass& c);
    static bool IsFavoriteLandClass(const ZVUnitClass& c);
    // The test the class that fills the rest of a force passes for its
    // domain (1 air, 4 sea, else land): the fighter test every domain asks
    // (it moves and has a weapon, no hero, no transport, not barred from
    // favourites) and the domain's exclusion set. The domains' family lists
    // are left out: the sample classes' families are their unit types, and
    // families 1 and 3 are its spearman and horseman.
    static bool IsStandardClass(const ZVUnitClass& c, int32_t domainFlag);
};

// The classes a computer player may take as a favourite: fighting classes
// of the allowed domains no more than the window of epochs before the
// screen's epoch (an epoch outside 0..13 screens for epoch 0), which the
// player can make now and whose producer it has or can make.
class ZVAIFOFavoriteUnitScreener : public ZVAIFOUnitSelectionScreener {
public:
    ZVAIFOFavoriteUnitScreener(ZVComputerPlayer* player, bool air, bool land, bool sea, int32_t epoch, int32_t window);
    bool Screen(const ZVUnitClass& c) override;

    ZVComputerPlayer* mPlayer = nullptr;
    int32_t mEpoch = 0;
    int32_t mEpochWindow = 0;
    uint8_t mAllowAir = 0, mAllowSea = 0, mAllowLand = 0;
};
