#pragma once
// A player's herd of animals: a map region (kind 9) made of the tiles its
// members stand on, its members (one reference each), a leader, the
// rectangle its animals wander in, the animal type all members share and the
// timers of its behaviour. The owner creates herds, offers them its animals
// and deletes a herd with its last member; each tick it lets the herds that
// are due think.
//
// The saved record lists its fields once (Visit) for saving, loading, its
// size and the save checksum; between Load and RepairPointers the members,
// the leader, the prey and the owner wait as ids and a player number.
// Every draw comes from the simulation's one generator.

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "halvenmoor/pathing/ZVAIArea.h"
#include "halvenmoor/units/ZVComplexUnit.h"

class ZVArchive;
class ZVPlayer;
class ZVUnitGoal;

// The behaviour state of a herd that leaves the map: its owner lets its
// animals go.
inline constexpr int32_t kzvHerdStateLeavingMap = 11;
// The state a herd enters when an animal that leaves the map joins it.
inline constexpr int32_t kzvHerdStateStartLeaving = 10;

// What herds read of an animal type (one record per type, its id its index).
// Every range is minimum, maximum; times are milliseconds.
struct ZVHerdAnimalRecord {
    int32_t mId = 0;
    int32_t mUnitClassId = -1;
    int32_t mKind = 1; // 1 land, 2 sea, 3 air
    uint32_t mFlags = 0; // bit 0 chases boats, bit 1 circles fishing boats
    int32_t mLeaderEffect = -1; // a graphic effect, -1 none
    float mNewbornGrowth = 0.5f;
    float mGrowthStep = 0.1f;
    int32_t mPopulationLimit = -1;
    std::array<int32_t, 2> mHerdSize{1, 1};
    std::array<int32_t, 2> mReproductionInterval{0, 0};
    std::array<int32_t, 2> mBoatInterestInterval{0, 0};
    std::array<int32_t, 2> mMovementMargin{0, 0};
    std::array<int32_t, 2> mWanderInterval{0, 0};
    int32_t mAcceptableDistance = 19; // tiles
    uint32_t mGrowthInterval = 0;
    std::array<int32_t, 2> mHuntRest{0, 0};
    std::array<int32_t, 2> mHuntSearchInterval{0, 0};
    uint8_t mReproduces = 0;
    uint8_t mHunter = 0;
    uint8_t mHasLeader = 0;
};

// The animal types the herds know. The table is installed once per game;
// an empty table makes no unit a herd animal.
class ZVHerdAnimalTable {
public:
    static void Set(std::vector<ZVHerdAnimalRecord> records);
    static void Clear() { Set({}); }
    // The record of that index, or null.
    static const ZVHerdAnimalRecord* Get(int32_t index);
    // The index of the last record of the class, -1 when none.
    static int32_t FindByClassId(int32_t classId);
};

class ZVHerd : public ZVAIArea, public ZVUnitHerdLink {
public:
    // A herd to be loaded: every field as after Reset.
    ZVHerd();
    // A new herd of the player: the type's record gives the acceptable
    // distance and whether it reproduces (the first reproduction time drawn
    // then), then the most members it takes is drawn.
    ZVHerd(ZVPlayer* player, int32_t herdType, uint16_t herdID);
    ~ZVHerd() override;

    // Members leave (references given back), the record and owner go, the
    // counted references and every timer are cleared.
    void Reset();
    void ReleaseAnimals();

    // A unit of an animal class (type code 17 or 18) the table knows,
    // standing on the map.
    static bool IsHerdAnimal(const ZVComplexUnit& unit);
    bool ContainsAnimal(const ZVComplexUnit* unit) const;
    // The membership test: the owner's, of the herd's type, room left; with
    // checkPlace the animal must stand in or near the region (by the kind).
    bool CanAnimalJoin(const ZVComplexUnit& unit, bool checkPlace) const;
    // False (no change) when the herd has no tiles and the animal may not
    // join it; else the animal joins and the region follows the members
    // (unless a young animal joins a herd already spread wide).
    bool AddAnimal(ZVComplexUnit& unit);
    // False when the unit is not a member.
    bool RemoveAnimal(ZVComplexUnit& unit);
    // The member with the most hit points leads (the first among equals).
    void ChooseLeader();
    // The effect held for a member (by its id); -1 removes nothing.
    void SetAnimalEffect(int32_t effect, uint32_t unitId);
    // The members not fully grown, the last first, appended.
    void CollectBabies(std::vector<ZVComplexUnit*>& out) const;
    // Sea herds learn their path-area group from the first member that
    // stands in a path area.
    void UpdateSeaOverlay();

    // The region of the points; a narrow movement rectangle (at most 4
    // tiles each way) becomes the region's bounds grown by a drawn margin.
    // The leader is chosen again.
    void SetTiles(const std::vector<Point>& tiles) override;
    // Up to 16 drawn points of the bounds that lie on the map and in the
    // hull; else the region's own random tile.
    Point GetRandomTile(URandom& generator) const override;

    // One thought at the game time: the first region, the young's growth,
    // then the handler of the state; sets the next think time.
    virtual void Think(uint32_t now);
    // The animal's behaviour states call these when it is attacked.
    void AnimalRetaliation(ZVComplexUnit& animal) override;
    void AnimalParentalVengeance(ZVComplexUnit& animal, bool wholeHerd) override;
    // False (the caller deletes the goal) for a unit that is null, without
    // hit points, dying or off the map; else the goal goes into queue 0
    // (replacing or appended), the state is set and the class handles it.
    static bool GiveGoal(ZVComplexUnit* unit, ZVUnitGoal* goal, bool append, int32_t state);
    // Every unit, the last first, attacks the target.
    static void OrderAttack(ZVComplexUnit* target, const std::vector<ZVComplexUnit*>& units);
    // The start-up step at the start or load of a game.
    virtual void PrepareForGame() {}

    // The saved record (the fields in order) as that version holds it; 9
    // for a malformed one.
    template <class A>
    void Visit(A& a, uint32_t major, uint32_t minor);
    long Save(uint32_t major, uint32_t minor, ZVArchive& a);
    long Load(uint32_t major, uint32_t minor, ZVArchive& a);
    // After every object is loaded: the owner, the record, the members
    // (living full units of the owner only), the leader and the prey; the
    // region and the counts that are not saved are rebuilt.
    long RepairPointers(uint32_t major, uint32_t minor);

    // The sync value: a wrapping sum of the herd's state.
    uint32_t GetChecksum() const;
    void DumpOutOfSynch(std::FILE* out) const;

    uint32_t GetNextThinkTime() const { return mNextThinkTime; }
    bool GetRoams() const { return mRoams != 0; }
    int32_t GetState() const { return mState; }
    int32_t GetHerdType() const { return mHerdType; }
    uint16_t GetHerdID() const { return mHerdID; }
    ZVPlayer* GetPlayer() const { return mPlayer; }
    ZVComplexUnit* GetLeader() const { return mLeader; }
    const ZVHerdAnimalRecord* GetAnimalRecord() const { return mAnimalRecord; }
    const U2DRectangle<long>& GetMovementRectangle() const { return mMovementRectangle; }
    uint32_t GetBabyCount() const { return mBabyCount; }
    uint32_t GetMaxHerdSize() const { return mMaxHerdSize; }
    uint32_t GetAcceptableDistanceSquared() const { return mAcceptableDistanceToHerdSqrd; }
    uint16_t GetPrimaryContinent() const { return mPrimaryContinent; }
    const std::map<uint32_t, int32_t>& GetAnimalEffects() const { return mAnimalEffects; }

    // The members; the herd holds one reference to each.
    const std::vector<ZVComplexUnit*>& GetAnimals() const { return mAnimals; }

    // Printed by the dump and added to the checksum.
    static uint32_t sBirdsInTheAirCount;

    ZVComplexUnit* GetStalkingUnit() const { return mStalkingUnit; }
    const Point& GetLastLocation() const { return mLastLocation; }
    uint32_t GetNextReproductionTime() const { return mNextReproductionTime; }
    uint32_t GetNextHuntTime() const { return mNextHuntTime; }

protected:
    // ---- behaviour (one handler a state; the delay until the next think) ----
    uint32_t UpdateIdle(uint32_t now);
    uint32_t UpdateStalking(uint32_t now);
    uint32_t UpdateAttacking(uint32_t now);
    uint32_t UpdateChasingBoat(uint32_t now);
    uint32_t UpdateCirclingFisherman(uint32_t now);
    uint32_t UpdateLeavingMap(uint32_t now);
    void GrowYoung(ZVComplexUnit& member);
    void Wander(ZVComplexUnit& member, uint32_t now);
    Point RandomPointInMovementRectangle() const;
    bool CanStandAt(const ZVComplexUnit& member, const Point& tile) const;
    bool Reproduce(uint32_t now);
    ZVComplexUnit* ChooseMother() const;
    bool FindPrey();
    void Stalk(ZVComplexUnit& prey);
    void ResetWanderTimers(long excludedIndex, bool shuffle);
    bool ChaseBoat();
    bool FindFishermanToCircle();
    bool CircleTarget(const Point& tile, int32_t laps);
    std::vector<ZVComplexUnit*> CollectWaterUnits(const U2DRectangle<long>& rectangle, uint32_t continentId,
                                                  bool fishingBoatsOnly, bool movingOnly) const;
    // Whether the animal may attack the unit: it has an attack, the unit can
    // be targeted and the damage table answers for the pair.
    static bool CanRetaliateAgainst(const ZVComplexUnit& animal, const ZVComplexUnit* attacker);

    // A member joins without the membership test or the region (the owner's
    // own bookkeeping and tests).
    void InsertAnimal(ZVComplexUnit& unit);
    std::vector<Point> CollectMemberTiles() const;
    static void Hold(ZVComplexUnit*& slot, ZVComplexUnit* unit);

    // Effect held per member id (graphic effect index).
    std::map<uint32_t, int32_t> mAnimalEffects;
    std::vector<ZVComplexUnit*> mAnimals;
    U2DRectangle<long> mMovementRectangle;
    Point mMainLocation;
    Point mLastLocation;
    const ZVHerdAnimalRecord* mAnimalRecord = nullptr;
    ZVPlayer* mPlayer = nullptr;
    ZVComplexUnit* mLeader = nullptr;        // one reference
    ZVComplexUnit* mStalkingUnit = nullptr;  // one reference
    float mAggression = 0.0f;
    int32_t mHerdType = 1000;
    int32_t mCurrentSeekArea = 0;
    int32_t mState = 0;
    uint32_t mPrimaryPlayerID = 0;
    uint32_t mNextReproductionTime = 0;
    uint32_t mNextHuntTime = 0;
    uint32_t mNextThinkTime = 0;
    uint32_t mNextMigrationTime = 0;
    uint32_t mNextChaseBoatTime = 0;
    uint32_t mNextCircleFishermanTime = 0;
    uint32_t mLastHullTime = 0;
    uint32_t mAcceptableDistanceToHerdSqrd = 361;
    uint32_t mBabyCount = 0;
    uint32_t mMaxHerdSize = 0;
    uint16_t mPrimaryContinent = 0;
    uint16_t mSeaOverlayID = 0;
    uint16_t mHerdID = 0;
    uint8_t mReproduces = 0;
    uint8_t mRoams = 1;

    // Between Load and RepairPointers.
    struct Pending {
        uint32_t mRecordId = 0;
        uint32_t mPlayerNumber = 0;
        uint32_t mLeaderId = 0xFFFFFFFFu;
        uint32_t mStalkingId = 0xFFFFFFFFu;
        std::vector<uint32_t> mAnimalIds;
        // The saved region (from 2.53; before, none: the members' tiles
        // make it).
        bool mHasTiles = false;
        std::vector<Point> mTiles;
    } mPending;
};

// The most herds a player's saved record may list, and members a herd's.
inline constexpr uint32_t kzvMaxSavedHerds = 256;
inline constexpr uint32_t kzvMaxHerdMembers = 1000;
// The first minor version whose herds keep their region's tiles (the
// members' tiles when it was last set), and the bound of a saved tile's
// coordinates.
inline constexpr uint32_t kzvHerdRegionMinor = 54;
inline constexpr int32_t kzvMaxHerdTileCoordinate = 1 << 15;
