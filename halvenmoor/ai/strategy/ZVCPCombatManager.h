#pragma once
// The military half of one computer player: it owns the intelligence on the
// other players, keeps the scenario's attack and defend tasks, the citizen
// losses counted per influence cell, the power casts not yet done and the
// alarm cooldowns, hands out the ids of attack groups and their sub-groups,
// and answers the small questions about single units the other managers
// ask. Its record is part of the computer player's (saved, checksummed and
// dumped in one field list).

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "halvenmoor/ai/strategy/ZVCPCombatStrategy.h"
#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/strategy/ZVCPIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"
#include "halvenmoor/ai/tactics/ZVCPAGTask.h"

class ESChecksum;
class ZVArchive;
class ZVComplexUnit;
class ZVComputerPlayer;
class ZVCPAttackCommander;
class ZVCPDefenseCommander;
class ZVCPPlayerInteractionManager;
class ZVTeam;
class ZVUnitClass;
class ZVCPUnitSelector;

// Per player an alarm is about: the time before which an alarm of each kind
// is not sent again.
struct ZVCPMessageCooldowns {
    std::map<uint32_t, uint32_t> mTimes;
    uint8_t mMessagesAllowed = 1;
};

// A unit told to cast a civilisation power and not yet done. The manager
// holds a reference on an installed unit; a loaded cast holds its unit's id
// only until the repair.
struct ZVCPPendingCast {
    ZVComplexUnit* mUnit = nullptr;
    uint32_t mUnitID = 0;
    int32_t mPowerID = 0;
    uint32_t mDueTime = 0;
};

// Caps of the record's counts (a larger count in a saved game is refused).
inline constexpr uint32_t kzvcpMaxTasks = 256;
inline constexpr uint32_t kzvcpMaxThreatEntries = 4096;
inline constexpr uint32_t kzvcpMaxPendingCasts = 256;
inline constexpr uint32_t kzvcpMaxCooldownPlayers = 17;
inline constexpr uint32_t kzvcpMaxCooldownKinds = 64;
inline constexpr uint32_t kzvcpMaxWonderTimes = 16;
// The time after a wonder attack at which the wonder is attacked again (ms).
inline constexpr uint32_t kzvcpWonderReattackDelay = 150000;
inline constexpr uint32_t kzvcpCooldownPlayers = 16;

// The saved part of the combat manager, apart from its subordinates, so that
// a refused record changes nothing of the manager.
struct ZVCPCombatRecord {
    // The next ids of attack groups and of their sub-groups (from 1).
    uint32_t mNextGroupID = 1;
    uint32_t mNextSubGroupID = 1;
    uint8_t mAttackNow = 0;
    uint8_t mReservedByte = 0;
    std::vector<ZVCPAGTask> mDefendTasks;
    std::vector<ZVCPAGTask> mAttackTasks;
    uint8_t mWonderThreat = 0;
    std::vector<uint32_t> mWonderReattackTimes;
    // Influence cell (tile / cell size) -> citizen losses counted there.
    std::map<U2DPoint<long>, int32_t> mThreatCounts;
    uint32_t mNextMissileBaseTime = 0;
    std::vector<ZVCPPendingCast> mPendingCasts;
    std::vector<ZVCPMessageCooldowns> mMessageCooldowns = std::vector<ZVCPMessageCooldowns>(kzvcpCooldownPlayers);
    uint32_t mNextReservedTimerTime = 0;

    // The fields in record order. Reading leaves the casts' units unset.
    void Visit(ZVArchive& a);
};

// What the attack decisions ask of the other managers, by their operation
// names; unset, the player has no starting position (so never decides to
// attack), needs no resource, holds no grievance and no sub-group, and
// sends no message.
struct ZVCPCombatPeers {
    // The attack commander's create-attack-group (task, strategy, request kind).
    std::function<void(const ZVCPAGTask& task, const ZVCPCombatStrategy& strategy, int32_t requestKind)>
        mCreateAttackGroup;
    // The attack commander's sub-groups that an attack may take, counted, and
    // the first count of them given the task.
    std::function<int32_t(const ZVComplexUnit& target)> mCountAttackSubGroups;
    std::function<void(int32_t count, const ZVCPAGTask& task)> mAssignTaskToSubGroups;
    // The build manager's starting position (x -10000: not set).
    std::function<U2DPoint<long>()> mStartingPosition;
    // The resource manager's need for a resource type (2 to 6).
    std::function<float(int32_t type)> mResourceNeed;
    // What this player holds against the other player (above 0: a grievance).
    std::function<int32_t(uint32_t player)> mGrievance;
    // The interaction manager's chat line to a player, and the announcement
    // sound (the sound layer draws its own variation).
    std::function<void(uint32_t player, uint32_t stringID, uint32_t duration)> mSendChat;
    std::function<void(uint32_t soundID)> mPlaySound;
    // The attack commander's responders to a threat: it chooses the
    // sub-groups of the groups bound to no continent that pass the
    // responder filter (the land, air and sea flags), nearest to the task's
    // place first, and gives them the task; the answer is the kind of the
    // first one chosen (-1: none). moreWanted comes in as whether the units
    // already responding stay below the cap and goes out as whether more
    // are wanted.
    std::function<int32_t(const ZVCPAGTask& task, int32_t cap, bool land, bool air, bool sea, bool& moreWanted)>
        mChooseResponders;
    // The attack commander clears the task flag of the sub-groups aiming at
    // the unit / the region.
    std::function<void(uint32_t unitID)> mReleaseUnitTargets;
    std::function<void(uint32_t regionID)> mReleaseAreaTargets;
    // The interaction manager's alarm about a player.
    std::function<void(uint32_t player, const U2DPoint<long>& at, uint32_t kind, bool toAllies, bool humansOnly)>
        mSendAlertMessage;
    // The cast of a civilisation power by the unit (its casting item queued),
    // when a pending cast comes due.
    std::function<void(ZVComplexUnit& unit, int32_t powerID)> mCastPower;
    // Runs the immediate one-shot message of a one-time power for the player
    // at once on this machine (every machine runs the player alike); whether
    // it ran.
    std::function<bool(uint32_t player, uint32_t powerID)> mRunOneShot;
};

// A cell's citizen losses fire a response once they exceed this.
inline constexpr int32_t kzvcpThreatResponseCount = 20;

// The chat lines of attacks (each the id + the speaker's civilisation): an
// all-out attack on a wonder, to the attacker's allies; a support attack on
// another player's wonder, to its owner; an attack announced to its target.
inline constexpr uint32_t kzvcpWonderAttackString = 12000;
inline constexpr uint32_t kzvcpSupportAttackString = 12100;
inline constexpr uint32_t kzvcpAnnouncedAttackString = 12500;
inline constexpr uint32_t kzvcpAnnouncedAttackSound = 957;
// The chat lines of a threat response: sea, air, land responders; none.
inline constexpr uint32_t kzvcpSeaResponseString = 12360, kzvcpAirResponseString = 12330;
inline constexpr uint32_t kzvcpLandResponseString = 12300, kzvcpNoResponseString = 12400;

class ZVCPCombatManager {
public:
    explicit ZVCPCombatManager(ZVComputerPlayer& player);
    ZVCPCombatManager(const ZVCPCombatManager&) = delete;
    ZVCPCombatManager& operator=(const ZVCPCombatManager&) = delete;
    virtual ~ZVCPCombatManager();

    void Update(uint32_t now);

    // ---- ids ----
    // While ids are held (groups and sub-groups made to read a record into)
    // both give 0 and the counters stay.
    uint32_t TakeGroupID() { return mIDsHeld != 0 ? 0 : mRecord.mNextGroupID++; }
    uint32_t TakeSubGroupID() { return mIDsHeld != 0 ? 0 : mRecord.mNextSubGroupID++; }
    void HoldIDs(bool hold) { mIDsHeld += hold ? 1 : -1; }

    // ---- questions about units ----
    // The military share of the population limit (0 without a limit).
    int32_t GetResponseUnitCap() const;
    // How many population places of military units are missing (negative
    // when there are more than the share).
    int32_t GetMilitaryShortfall() const;
    static bool IsCombatClassId(int32_t classId);
    static bool IsCombatUnit(const ZVComplexUnit* unit);
    static bool IsCombatUnitClass(const ZVUnitClass* c);
    static bool IsIdleCombatUnit(const ZVComplexUnit& unit);
    // A unit the player gained (added to it, or made for it and done with
    // its first orders) is free for the personnel: an idle fighting unit is
    // offered to its requests, else pooled. Nothing while the player is not
    // active or while the unit is new.
    void OnUnitIdle(ZVComplexUnit& unit);
    // A fighting unit made for the player (let go until its first orders
    // are done) or lost by it: the personnel gives it up, else the attack
    // group that holds it, so that no group counts or orders it.
    void ReleaseUnit(ZVComplexUnit& unit);
    // Units replaced by others (old, new): every attack group takes each
    // pair, then the personnel the list.
    void OnUnitsReplaced(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs);
    // A stance toward another player set for the player: once that player
    // is no enemy (stance 0), the attack groups sent against it disband.
    void OnStanceChanged(const ZVPlayer& other, int32_t stance);
    // Whether a building of this player may fire at its target now: a
    // healthy building attacking a living target holds its fire unless a
    // draw by the difficulty lets it.
    bool PassesStructureAttackCheck(const ZVComplexUnit& unit) const;

    // ---- attack decisions ----
    // When the attack timer is due (or an attack is asked for now): whom to
    // attack, handed to the attack commander; then the next attack time.
    void UpdateAttackDecision(uint32_t now);
    // An attack on the player that the player's enemies announce, and one
    // its friends make in its support without a word.
    void AttackPlayerAnnounced(ZVPlayer* target);
    void AttackPlayerSilently(ZVPlayer* target);
    // The unit of the player an attack goes for: the lowest threat plus
    // influence (the first of equal keys); null when there is none.
    static ZVComplexUnit* FindAttackTargetOfPlayer(const ZVPlayer& player);
    // On reaching epoch 9 from an earlier start: an attack group of the rush
    // kind against a random enemy (none without one).
    void RequestInitialEpochRush(int32_t epoch);
    // The record the manager keeps of a player its attacks target: that
    // player's units by continent (the intelligence's file of the player),
    // while a group of the attack commander has a task on it; null for any
    // other player (this one and the nature player included).
    ZVCPIntelligencePlayerFile* GetTargetPlayerRecord(uint32_t playerNumber);
    void LaunchAllOutAttack(ZVComplexUnit& unit);
    void LaunchSupportAttack(ZVComplexUnit& unit);
    // A wonder was finished: an enemy's draws an all-out attack (at the
    // easiest level only while one team alone threatens) and a re-attack
    // time; any other player's wonder, or the player's own, a support attack.
    void OnWonderEvent(ZVComplexUnit& unit);
    // The enemy teams (of players still playing) one of whose players holds
    // a standing wonder; *team (when asked) the first of them in player order.
    uint8_t CountWonderThreats(const ZVTeam** team = nullptr) const;
    // While an enemy's wonder stands: each re-attack time reached sends an
    // all-out attack at one of the threatening team's wonders (drawn) and
    // sets the next time 150 seconds on; once none stands the times go.
    void UpdateWonderThreat(uint32_t now);
    ZVCPCombatPeers& GetPeers() { return mPeers; }

    // ---- threats ----
    // A citizen of this player was lost (queued: it is being removed now):
    // the losses of its influence cell are counted, by 5 for a queued citizen
    // sent somewhere, and a cell past 20 fires a response and starts again.
    void ReportCitizenLoss(const ZVComplexUnit& unit, bool queued);
    // Mode 1 asks nothing.
    // The responders to a threat at the task's place (the peer
    // mChooseResponders): the kind of the first sub-group given the task,
    // -1 when none was.
    int32_t ChooseResponders(const ZVCPAGTask& task, int32_t cap, bool land, bool air, bool sea, bool& moreWanted);
    virtual void RespondToThreat(ZVPlayer* player, const U2DPoint<long>& at, int32_t mode, bool allowNew,
                                 bool announce, bool land, bool air, bool sea);
    // An alarm about the player unless one of the kind was sent within its
    // cooldown (a random 4 to 18 minutes after the last).
    void SendMessageWithCooldown(uint32_t player, const U2DPoint<long>& at, uint32_t kind, bool toAllies,
                                 bool humansOnly);

    // ---- scenario tasks ----
    // A task on the unit (0 or -1: none) or else the region (0: none); a
    // target of another player is an attack (7), one of this player's a
    // defence (1); without a unit the target player is a random enemy.
    void AddAttackTask(uint32_t unitID, uint32_t regionID);
    void AddDefendTask(uint32_t unitID, uint32_t regionID);
    // Drops the tasks whose region and target unit are both gone.
    void PurgeAttackTasks();
    void PurgeDefendTasks();
    // A random task whose target stands (on the continent, 0: any) or whose
    // rectangle area has land or water as asked; false without one.
    bool PickAttackTask(ZVCPAGTask& out, bool land, bool sea, uint16_t continent);
    bool PickDefendTask(ZVCPAGTask& out, bool land, bool sea, uint16_t continent);
    // The first task from the last on the unit / region goes; release frees
    // the sub-groups aiming at it.
    bool RemoveDefendTaskByUnit(uint32_t unitID, bool release);
    bool RemoveDefendTaskByArea(uint32_t regionID, bool release);
    bool RemoveAttackTaskByUnit(uint32_t unitID, bool release);
    bool RemoveAttackTaskByArea(uint32_t regionID, bool release);
    // Whether the region (a town's owner) or else the unit's owner is on the
    // side asked for: an enemy (hostile) or this player or a friend.
    bool IsTaskTargetOnSide(uint32_t regionID, uint32_t unitID, bool hostile) const;
    // False without requirements and units; otherwise the target's side.
    bool AcceptsScenarioTask(uint32_t regionID, uint32_t unitID, int32_t requestKind, bool hasRequirements,
                             bool hasUnits) const;

    // ---- casts ----
    // Takes a reference on the unit until the cast is removed; the list is
    // kept by due time.
    void AddPendingCast(ZVComplexUnit& unit, int32_t powerID, uint32_t dueTime);
    // Drops the casts whose unit has left the game (in the step it leaves),
    // as a game loaded from a save, which cannot find the unit, drops them.
    void DropCastsOfUnitsOutOfGame();
    void RemovePendingCast(std::size_t index);
    // The casts due by now, earliest first; each leaves the list.
    void ProcessPendingCasts(uint32_t now);

    // ---- saved state ----
    void VisitRecord(ZVArchive& a) { mRecord.Visit(a); }
    // Takes a loaded record in place of the current one (casts as ids).
    void TakeLoadedRecord(ZVCPCombatRecord&& record);
    // Installs the loaded casts' units (this player's living units only;
    // the others are dropped) and refreshes the tasks' regions. Always 0.
    long RepairAfterLoad();
    void GetChecksum(ESChecksum& checksum);
    void WriteOutOfSynchDump(std::FILE* out);
    // Lets go of every unit held (the player's objects are cleared).
    void ReleaseUnits();

    ZVCPCombatRecord& GetRecord() { return mRecord; }
    const ZVCPCombatRecord& GetRecord() const { return mRecord; }
    ZVCPIntelligence& GetIntelligence() { return *mIntelligence; }
    // The attack commander: the player's attack groups (its record follows
    // the manager's in the player's).
    ZVCPAttackCommander& GetAttackCommander() { return *mAttackCommander; }
    ZVCPPersonnel& GetPersonnel() { return *mPersonnel; }
    ZVCPDefenseCommander* GetDefenseCommander() { return mDefenseCommander.get(); }
    ZVCPPlayerInteractionManager& GetInteractionManager() { return *mInteraction; }
    // Takes a loaded defense commander in place of the current one (its
    // neighbours stay those of the current one).
    void TakeLoadedDefenseCommander(std::unique_ptr<ZVCPDefenseCommander> commander);
    // Takes a loaded personnel in place of the current one (its neighbours
    // stay those of the current one).
    void TakeLoadedPersonnel(std::unique_ptr<ZVCPPersonnel> personnel);
    // The selector that makes up the attack forces (keeps nothing between
    // runs: neither saved nor checksummed).
    ZVCPUnitSelector& GetUnitSelector() { return *mUnitSelector; }
    // Citizen-loss reports are ignored while this is clear.
    uint8_t mCitizenLossReportsEnabled = 1;

private:
    void ReleaseCasts();
    void WirePersonnelAndCommander();
    // The defence commander, the attack decisions and the threat responses
    // reach the attack commander, and the commander's groups the unit
    // selector.
    void WireAttackCommander();

    // The enemy chosen by the timed path (null: none found).
    ZVPlayer* ChooseTimedTarget(const std::vector<ZVCPIntelligencePlayerFile*>& files);
    void LaunchAttack(ZVComplexUnit& unit, bool support);
    // A chat line to the player: the peer's when set, else the interaction
    // manager's.
    void SendChat(uint32_t player, uint32_t stringID, uint32_t duration);
    bool IsEnemy(const ZVPlayer& other) const;
    ZVCPIntelligencePlayerFile* OwnFile();
    void AddTask(std::vector<ZVCPAGTask>& list, uint32_t unitID, uint32_t regionID);
    bool PickTask(std::vector<ZVCPAGTask>& list, ZVCPAGTask& out, bool land, bool sea, uint16_t continent);
    bool RemoveTask(std::vector<ZVCPAGTask>& list, uint32_t id, bool byUnit, bool release);

    ZVComputerPlayer& mPlayer;
    std::unique_ptr<ZVCPPersonnel> mPersonnel;
    std::unique_ptr<ZVCPIntelligence> mIntelligence;
    std::unique_ptr<ZVCPAttackCommander> mAttackCommander;
    std::unique_ptr<ZVCPUnitSelector> mUnitSelector;
    std::unique_ptr<ZVCPDefenseCommander> mDefenseCommander;
    std::unique_ptr<ZVCPPlayerInteractionManager> mInteraction;
    ZVCPCombatRecord mRecord;
    ZVCPCombatPeers mPeers;
    int32_t mIDsHeld = 0;
};

// Writes a record's fields as "OUT OF SYNCH DUMP: " lines, one per field
// (name and value), through the archive's checksum walk.
void ZVCPDumpFields(std::FILE* out, const std::function<void(ZVArchive&)>& visit);
