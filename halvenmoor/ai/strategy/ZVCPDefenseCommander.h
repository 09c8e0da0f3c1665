#pragma once
// The defensive half of a computer player's military. It measures how
// endangered each town is (its jeopardy, 0 to 1: enemy army costs near and
// in the town's hull against the owner's own armies and strength), keeps one
// military aid package per defended town (its own and its allies') and
// raises defenders: it takes over idle attack sub-groups or asks the attack
// commander for a town guard, marks those sub-groups with a mode and lists
// them in the town's package. It never orders units itself.
//
// Its record (packages, released sub-group ids, alarms and timers) is part of
// the combat manager's; a package whose town is gone is saved as invalid and
// its sub-groups are released after loading.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPMilitaryAidPackage.h"

class ESChecksum;
class ZVArchive;
class ZVCPIArmy;
class ZVComputerPlayer;
class ZVPlayer;
class ZVTown;

// What the commander reads of an attack sub-group.
struct ZVCPDefenseSubGroup {
    uint32_t mID = 0;
    int32_t mKind = 0; // 0 land, 1 sea, 2 air, 3 and 4 transports, 5 helicopter, 6 submarine
    uint32_t mMode = 0;
    uint32_t mTaskSubCode = 0;
    uint8_t mTaskFlag = 0;
    int32_t mUnitCount = 0;
    // The summed unit cost value, and the population its units (or its
    // request) cover.
    int32_t mCostValue = 0;
    int32_t mPopulation = 0;
    U2DPoint<long> mPosition{0, 0};
    uint16_t mContinentID = 0;
    bool mConnected = true;
    // Busy with something of its own, its order code and the point of its
    // location record.
    bool mBusy = false;
    uint32_t mOrderCode = 0;
    U2DPoint<long> mLocation{0, 0};
};

// What the commander asks of the attack commander, by its operation names.
// Unset, there is no sub-group and no group is ever made.
struct ZVCPDefensePeers {
    // The sub-groups of the task groups (continent 0), the groups from the
    // last to the first, each group's sub-groups in order.
    std::function<void(std::vector<ZVCPDefenseSubGroup>& out)> mListTaskSubGroups;
    std::function<bool(uint32_t id, ZVCPDefenseSubGroup& out)> mFindSubGroup;
    std::function<void(uint32_t id, uint32_t mode)> mSetSubGroupMode;
    std::function<void(uint32_t id, uint32_t subCode, uint8_t flag)> mSetSubGroupTask;
    // Gives the sub-group the location (its task sub-code becomes 2), and
    // orders it to go there.
    std::function<void(uint32_t id, const ZVCPILocation& location)> mSetSubGroupLocation;
    std::function<void(uint32_t id, const ZVCPILocation& location)> mMoveSubGroup;
    // The ids of the new group's sub-groups (none: no group was made).
    std::function<std::vector<uint32_t>(const ZVCPAGTask& task, int32_t requestKind)> mCreateAttackGroup;
    std::function<std::vector<uint32_t>(const ZVCPAGTask& task, const ZVCPCombatStrategy& strategy)>
        mCreateAttackGroupWithStrategy;
};

// A sub-group that asks for a guard task: what the commander reads of it,
// and what the answer asks of it.
struct ZVCPGuardRequest {
    uint32_t mID = 0;
    int32_t mKind = 0;
    // The target player of its attack group.
    uint32_t mTargetPlayer = 0;
    // The chances of its kind that fresh draws are held against.
    float mChokePointChance = 0.0f;
    float mForeignContinentChance = 0.0f;
    float mTownChance = 0.0f;
    // The guard places it may take besides hills, choke points, towns and
    // its continent: 3 a neighbouring continent, 4 a forest.
    std::vector<int32_t> mGuardKinds;
    uint16_t mContinentID = 0;
    U2DPoint<long> mPosition{0, 0};
    // Set by the answer: the sub-group takes the guard role (1).
    bool mTakesGuardRole = false;
};

inline constexpr int32_t kzvcpGuardNeighbourContinent = 3;
inline constexpr int32_t kzvcpGuardForest = 4;

// One point of a town's outline that armies threaten or protect.
struct ZVCPDefenseThreatPoint {
    U2DPoint<long> mPoint{0, 0};
    uint32_t mEnemyPlayerNumber = 0;
    uint32_t mOwnerPlayerNumber = 0;
    int32_t mEnemyWeight = 0;
    int32_t mFriendlyWeight = 0;
};

// An army that counts for a town.
struct ZVCPDefenseArmyRecord {
    U2DPoint<long> mTownPoint{0, 0};
    U2DPoint<long> mOutlinePoint{0, 0};
    const ZVCPIArmy* mArmy = nullptr;
    uint32_t mOwnerPlayerNumber = 0;
    float mDistanceSquared = 0.0f;
};

// Threat points by tile, y ascending and on equal y x descending.
struct ZVCPThreatPointOrder {
    bool operator()(const U2DPoint<long>& a, const U2DPoint<long>& b) const
    {
        return a.y != b.y ? a.y < b.y : a.x > b.x;
    }
};
using ZVCPThreatPointMap = std::map<U2DPoint<long>, ZVCPDefenseThreatPoint, ZVCPThreatPointOrder>;

// A shelter building whose alarm the commander sounded.
struct ZVCPDefenseAlarm {
    U2DPoint<long> mPoint{0, 0};
    uint32_t mUnitID = 0;
    uint32_t mNextCheckTime = 0;
    uint32_t mStartTime = 0;
    uint32_t mEndTime = 0;
};

inline constexpr uint32_t kzvcpMaxAidPackages = 256;
inline constexpr uint32_t kzvcpMaxReleasedSubGroups = 4096;
inline constexpr uint32_t kzvcpMaxDefenseAlarms = 256;
inline constexpr uint32_t kzvcpDefenseInterval = 8000;
inline constexpr uint32_t kzvcpShelterDefine = 28;
inline constexpr uint32_t kzvcpAlarmCheckInterval = 10000;

class ZVCPDefenseCommander {
public:
    // The first build-up waits a random number of minutes (drawn unless
    // the commander is made to read a saved record).
    explicit ZVCPDefenseCommander(ZVComputerPlayer& player, bool drawDelay = true);
    ZVCPDefenseCommander(const ZVCPDefenseCommander&) = delete;
    ZVCPDefenseCommander& operator=(const ZVCPDefenseCommander&) = delete;
    virtual ~ZVCPDefenseCommander();

    void Update(uint32_t now);

    // ---- jeopardy ----
    float GetThreatRadiusSquared() const;
    float ComputeTownJeopardy(const ZVTown& town, uint32_t& enemy, ZVCPThreatPointMap* points = nullptr,
                              std::vector<ZVCPDefenseArmyRecord>* armies = nullptr);
    // Nothing when the player has no such town.
    void ComputeThreatPoints(ZVPlayer& player, uint32_t townID, ZVCPThreatPointMap& points,
                             std::vector<ZVCPDefenseThreatPoint>& top, std::vector<ZVCPDefenseArmyRecord>& armies);
    // The population that may still be put on defence.
    int32_t GetDefenseUnitAllowance() const;
    // The town of the player (on the continent, 0: any) most in danger; its
    // threat, town, location and main enemy go into the record.
    uint32_t FindMostEndangeredTown(ZVPlayer& player, ZVCPMilitaryAidPackage& record, uint16_t continent);

    // ---- packages and defenders ----
    void UpdateIntelligenceFiles();
    uint32_t UpdatePackages(uint32_t now);
    void GuardOwnTowns();
    void OfferAidToAllies();
    void UpdateBuildUpTroops(uint32_t now);
    void SendBuildUpTroops();
    void ScheduleNextBuildUp(uint32_t now);
    bool AddOrUpdateAidPackage(ZVPlayer& player, uint32_t townID, bool newGuard);
    bool AssignDefenders(ZVCPMilitaryAidPackage& package, bool newGuard);
    bool ReuseIdleSubGroup(const std::vector<ZVCPDefenseSubGroup>& candidates, ZVCPMilitaryAidPackage& package);
    bool CreateTownGuard(ZVCPMilitaryAidPackage& package);
    ZVCPMilitaryAidPackage* GetAidPackage(uint32_t townID) const;
    void ClearAidPackages();
    // Whether early mode still asks for more defenders for the package: the
    // player has fewer than 20 rush units (checked every 2 minutes).
    bool IsEarlyRushShort(const ZVCPMilitaryAidPackage& package);

    // ---- duties ----
    // With few buildings left after its first attack the player throws
    // everything at a random enemy (checked every 80 s).
    void UpdateBanzaiAttack(uint32_t now);
    void LaunchBanzaiAttack(ZVPlayer* enemy);
    // A guard place near an idle sub-group (limit: its group is bound to a
    // continent): a scenario defend task, else a forest, a neighbouring
    // continent, a hill, a choke point, the most endangered town or its
    // continent, each on its chance. Whether the task was filled (valid,
    // flag 1); a guard place also gives the sub-group the guard role.
    bool ChooseGuardTask(ZVCPGuardRequest& request, ZVCPAGTask& task, bool limit);
    // A lost citizen may sound the alarm in the shelters near it.
    void OnCitizenLost(const ZVComplexUnit& unit);
    // Each alarm ends when its shelter is empty, idle, unthreatened, too
    // hurt, attacked by 4 or more, or its time is over.
    void UpdateAlarms(uint32_t now);

    // ---- saved state ----
    // The record's fields; reading fills the loaded packages and ids.
    void Visit(ZVArchive& a);
    // Files the loaded packages (a second one of a town, or one without
    // town, is dropped and its sub-groups released) and resets the released
    // sub-groups. Always 0.
    long RepairPointers();
    void GetChecksum(ESChecksum& checksum);
    void WriteOutOfSynchDump(std::FILE* out);

    ZVCPDefensePeers& GetPeers() { return mPeers; }
    ZVComputerPlayer& GetComputerPlayer() const { return *mComputerPlayer; }
    const std::map<uint32_t, std::unique_ptr<ZVCPMilitaryAidPackage>>& GetAidPackages() const { return mAidPackages; }
    // Files the package under its town (replacing none).
    bool FilePackage(std::unique_ptr<ZVCPMilitaryAidPackage> package);

    std::vector<uint32_t> mReleasedSubGroupIDs;
    std::vector<ZVCPDefenseAlarm> mAlarms;
    std::vector<std::unique_ptr<ZVCPMilitaryAidPackage>> mLoadedAidPackages;
    uint32_t mNextUpdateTime = 0;
    uint32_t mNextBuildUpTime = 0;
    uint32_t mNextNavalMaintenanceTime = 0;
    uint32_t mNextBanzaiCheckTime = 0;
    uint32_t mEarlyRushCheckTime = 0;
    uint8_t mGuardTroopsEnabled = 0;
    uint8_t mEarlyMode = 1;

private:
    ZVCPIntelligence& Intelligence() const;
    bool IsAllyOf(const ZVPlayer& player) const;
    std::vector<ZVCPDefenseSubGroup> TaskSubGroups() const;

    std::map<uint32_t, std::unique_ptr<ZVCPMilitaryAidPackage>> mAidPackages;
    ZVComputerPlayer* mComputerPlayer;
    ZVCPDefensePeers mPeers;
};

// A time of the player's behaviour parameters for its difficulty, from the
// death-match row in a death-match game.
uint32_t ZVCPTimeForDifficulty(const ZVComputerPlayer& player, int32_t easy, int32_t medium, int32_t hard,
                               int32_t deathEasy, int32_t deathMedium, int32_t deathHard);
