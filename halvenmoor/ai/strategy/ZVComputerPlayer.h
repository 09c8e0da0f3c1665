#pragma once
// The player of a computer opponent: a ZVPlayer that carries its behaviour
// parameters (from the behaviour table, by civilisation and difficulty) and
// thinks once per turn of the scheduler (Update (t)). Its per-tick
// ZVPlayer::Update runs as any player's.
//
// Its saved record follows the base player's record from 2.47 on; a
// computer player of an older game loads its base record and starts as in a
// new game. Everything it holds is simulation state: saved, checksummed and
// dumped alike.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPParameters.h"
#include "halvenmoor/players/ZVPlayer.h"

class ZVArchive;
class ZVCPBuildManager;
class ZVCPBuildingCounts;
class ZVCPCivilizationManager;
class ZVCPResearchManager;
class ZVCPResourceCenter;
class ZVCPUnitManager;
class ZVCPCombatManager;
class ZVCPWallManager;
class ZVCPSpecialPowersManager;
class ZVCPExplorationManager;
class ZVCPDiplomacyManager;
class ZVAIFOUnitsToKillScoringBase;
class ZVComplexUnit;

// The first save minor that holds the computer player's record.
inline constexpr uint32_t kzvComputerPlayerRecordMinor = 47;
// The first save minor whose record holds the census's requests.
inline constexpr uint32_t kzvComputerPlayerCensusMinor = 48;
// The first save minor whose record holds the combat and exploration
// managers' records.
inline constexpr uint32_t kzvComputerPlayerMilitaryMinor = 49;
// From this minor on the record holds the combat manager's personnel.
inline constexpr uint32_t kzvComputerPlayerPersonnelMinor = 50;
// The first save minor whose record holds the economy: the resource,
// civilisation, build and research managers, the building counts and the
// resource centres.
inline constexpr uint32_t kzvComputerPlayerEconomyMinor = 49;
// The first save minor whose record holds the attack commander (its groups,
// their sub-groups and members).
inline constexpr uint32_t kzvComputerPlayerAttackMinor = 50;
// The first save minor whose record holds the wall manager's record.
inline constexpr uint32_t kzvComputerPlayerWallsMinor = 50;
// The first save minor whose record holds the own-action units.
inline constexpr uint32_t kzvComputerPlayerOwnActionMinor = 51;
// The first save minor whose record holds the build manager's shore tiles
// (older games find them again as they are loaded).
inline constexpr uint32_t kzvComputerPlayerShoreTilesMinor = 61;
// A saved game with more own-action units than this refuses the record.
inline constexpr uint32_t kzvcpMaxOwnActionUnits = 4096;
inline constexpr uint32_t kzvcpMaxNewUnits = 65536;
// A saved game with more resource centres than this refuses the record.
inline constexpr uint32_t kzvcpMaxResourceCenters = 4096;
// The think step's opening phase ends at this game time (ms).
inline constexpr uint32_t kzvOpeningLength = 510000;

// The spending decisions the think step chooses from, as the switches in the
// managers that follow them.
enum ZVCPSpendingDecision : uint8_t {
    kzvcpSpendDropoffBuildings = 1,
    kzvcpSpendTechResearch = 2,
    kzvcpSpendCitizenPopulation = 3,
    kzvcpSpendPopulationBuildings = 4,
    kzvcpSpendGuardTroops = 6,
    kzvcpSpendExplorers = 7,
};

// Spending categories of CanAffordSpending.
enum ZVCPSpendingCategory : int32_t {
    kzvcpCategoryEpochBuildings = 0,
    kzvcpCategoryDropoffBuildings = 1,
    kzvcpCategoryTechResearch = 2,
    kzvcpCategoryCitizenPopulation = 3,
    kzvcpCategoryPopulationBuildings = 4,
    kzvcpCategoryStandingArmy = 5,
    kzvcpCategoryGuardTroops = 6,
    kzvcpCategoryExplorers = 7,
    kzvcpCategoryTroopImprovements = 8,
    kzvcpCategoryPopulationBuildingsB = 9,
};

class ZVComputerPlayer : public ZVPlayer {
public:
    ZVComputerPlayer(const UWideString& name, uint32_t number);
    ~ZVComputerPlayer() override;

    bool IsComputerPlayer() const override { return true; }
    ZVComputerPlayer* GetComputerPlayer() override { return this; }
    void DropGoalsNeedingUnitsOutOfGame() override;

    // The per-tick update of every player stays; Update (t) is the think step.
    using ZVPlayer::Update;
    void Update(uint32_t gameTime);

    // The scheduler's turns (saved, so that a loaded game's turns fall as
    // the saved game's would).
    void NoteSchedulerTurn(uint32_t gameTime)
    {
        mLastSchedulerTurn = gameTime;
        mHadSchedulerTurn = 1;
    }
    bool GetLastSchedulerTurn(uint32_t& gameTime) const
    {
        gameTime = mLastSchedulerTurn;
        return mHadSchedulerTurn != 0;
    }

    bool IsActive() const { return mParameters.mActiveComputerPlayer != 0; }
    // Turned on again, the player hands over the units its personnel held
    // back while it was off.
    void SetActive(bool active);
    bool IsConvertingToHuman() const { return mParameters.mConvertToHumanPlayer != 0; }
    void SetConvertToHuman(bool convert) { mParameters.mConvertToHumanPlayer = convert ? 1 : 0; }

    // ---- parameters ----
    // Every parameter with a table source from the behaviour table, through
    // the civilisation's modifier of its record for the civilisation's
    // column (0 to 11; any other column changes nothing).
    void SetUpParameters(int32_t civilization);
    // A record's value through the civilisation's modifier: none, or the
    // defaults (multiplier 1, override -1), leave it; an override other than
    // -1 replaces it (truncated in the integer form); else it is multiplied.
    static float ApplyCivilizationModifier(uint32_t record, int32_t civilization, float value);
    static int32_t ApplyCivilizationModifier(uint32_t record, int32_t civilization, int32_t value);
    void SetDifficultyLevel(int32_t level) { mParameters.mDifficultyLevel = level; }
    // The slider (1 to 10; 0 none) and, with one, the level it falls in.
    void SetDifficultySlider(int32_t slider);
    // Three points (easy, medium, hard) read through the slider.
    static float InterpolateIncreasing(int32_t slider, float easy, float medium, float hard);
    static float InterpolateDecreasing(int32_t slider, float easy, float medium, float hard);
    static int32_t InterpolateIncreasing(int32_t slider, int32_t easy, int32_t medium, int32_t hard);
    static int32_t InterpolateDecreasing(int32_t slider, int32_t easy, int32_t medium, int32_t hard);
    // The difficulty-dependent values the think step reads.
    float GetAttackDelayFactor() const;
    float GetAttackFrequencyFactor() const;
    float GetDeathMatchAttackFrequencyFactor() const;
    float GetDeathMatchInitialAttackFactor() const;
    float GetCostFactorForDifficulty() const;
    float GetPopLimitAdjustFactor() const;
    int32_t GetExpansionInterval() const;
    int32_t GetIslandExpansionInterval() const;
    int32_t GetTargetTowerCount() const;
    int32_t GetMaximumTowerCount() const;
    // The extra a gatherer's drop-off of the amount brings: it grows with
    // the slider over the opening.
    int32_t GetDropoffBonus(int32_t amount) const;

    // ---- the think step's timing ----
    void AdjustSpendingDecisions(uint32_t gameTime);
    void SetNextSpendingDecisionTime(uint32_t gameTime);
    void SetNextCombatTime(uint32_t gameTime);
    void SetNextExpansionTime(uint32_t gameTime);
    void SetNextIslandExpansionTime();
    void AdjustPopulationLimit();
    bool IsCombatDue(uint32_t gameTime) const
    {
        return mParameters.mTimedAttacksEnabled != 0 && gameTime >= mParameters.mNextTimeForCombat;
    }
    bool IsDeathMatchGame() const;
    bool IsOpeningOver() const;
    bool IsGameVariantOne() const;
    bool CanAffordSpending(int32_t category, int32_t resource) const;
    // Over the world's players from slot 1 that are still playing: the
    // largest population, capped at this player's full limit.
    int32_t GetLargestOpponentPopulation() const;
    // The share of the largest opponent's population below which the
    // player offers to resign.
    float GetResignationFraction() const;
    // After a loss of a unit (not in a replacement, not a quiet removal):
    // when the player is active, victory is allowed, the check is on, the
    // killer (if any) belongs to a person and the population has fallen
    // below its share of the largest opponent's, the check goes off for the
    // rest of the game (on every machine alike) and this machine's user is
    // asked, unless allied with the player or not allowed to ask. True
    // when the check went off.
    bool CheckResignation(uint32_t killerId);
    // The user's answer to the question of the serial: sent to every
    // machine. A late answer (the player gone, inactive, or asked again
    // since) does nothing.
    static void AnswerResignation(uint32_t playerNumber, uint32_t serial, bool resign);
    // Whether the decision's switch is on until the next adjustment.
    bool IsSpendingAllowed(ZVCPSpendingDecision decision) const { return mSpendingSwitches[decision] != 0; }

    // ---- map types ----
    uint32_t GetMapTypeStringID() const { return mMapTypeStringID; }
    void SetMapTypeStringID(uint32_t id) { mMapTypeStringID = id; }
    bool IsWaterMapType() const;
    bool IsIslandMapType() const;
    bool MapTypeAllowsDocks() const;
    bool MapTypeAllowsWalls() const;
    bool IsIslandExpansionDue() const;

    // ---- improvements and spending ----
    // Pays for one improvement of the class at its next level, as a queued
    // one is paid for (nothing without the class's node or upgrade table).
    void ChargeImprovement(int32_t unitClass, int32_t kind);
    // An improvement bought (not one a saved game brings back already paid):
    // the resource manager is told what it costs before it is paid.
    bool QueueImprovement(int32_t unitClass, int32_t kind, bool atFront, bool alreadyPaid) override;
    // With the difficulty's discount the price times the cost factor
    // (rounded); never below 0.
    int32_t AdjustCost(int32_t price) const override;
    // Only an amount above 0 is spent.
    void DeductResource(int32_t n, int32_t amount) override;
    // The research test: a node the tree lacks, and an ability node, pass
    // without asking further; a node that makes the booby-trap class (define
    // 33) is priced as from class 3; the rest as any player's.
    bool CanUseTechNode(int32_t id, int32_t producerClass, int32_t count, bool checkCost, int32_t limitMode,
                        bool allProducers, bool checkPopulation, int32_t* reason, int32_t* missing) override;
    // The price test: an epoch record of the player's tree (ids 0 to 13) is
    // always affordable; the rest as any player's.
    bool CanAfford(const ZVTechTreeNode* node, int32_t level, float factor, int32_t count,
                   int32_t* missing) const override;
    // Citizens (define 0) are trained 50 at a time, every other class one.
    int32_t GetClassBatchLimit(int32_t unitClass) const override;
    // The combat manager's check: an own building shooting at a living
    // target while above half its hit points fires only on a draw that the
    // difficulty sets.
    bool MayStructureAttack(const ZVComplexUnit& structure, const ZVComplexUnit* target) override;
    // The combat manager answers a finished wonder: an enemy's is attacked
    // with everything, another's (or the player's own) is supported.
    void OnWonderEvent(ZVComplexUnit& wonder) override;

    // ---- events ----
    void SetCombatState(uint32_t state) override;
    // A stance toward another player set for this player: the combat
    // manager takes the change.
    void NotifyStanceChange(const ZVPlayer& other, int32_t stance) override;
    // The base's refresh, then (while the player is on) the personnel hands
    // over the units whose hand-over it deferred.
    void RefreshTowns() override;
    // The heroes the census lists, has asked for or is making.
    int32_t GetHeroCount(bool existing, bool pending) const override;
    // The time of the last attack; a building or a citizen attacked marks
    // the buildings or the citizens as under attack, and an attacked
    // citizen is sent to flee the danger.
    void OnUnitAttacked(uint32_t attackerPlayer, int32_t damage, ZVUnit& unit) override;
    // The game's map type is known from the start of the game on.
    void FinishStartOfGame() override;
    void ChangeCivilization(int32_t civilization, int32_t argument, bool withdraw, bool reapply) override;
    // The census follows the units that arrive and leave during play.
    void OnUnitAdded(RTSUnit& unit) override;
    // What OnUnitAdded does for the computer player, without the base.
    void OnUnitAddedQuietly(RTSUnit& unit) override;
    // A unit made for the player is new until its first orders are done:
    // the combat manager lets go of it meanwhile.
    void OnUnitCreated(ZVComplexUnit& unit) override;
    // The scenario orders the unit from now on: the combat manager lets go
    // of it (its personnel's pool and requests, or its attack group) and
    // takes it back no more.
    void MarkScenarioControlled(ZVComplexUnit& unit) override;
    // The base; then a new unit whose orders have run out is new no longer
    // and free for the personnel.
    void OnUnitGoalsFinished(ZVComplexUnit& unit) override;
    bool IsNewUnit(const ZVComplexUnit& unit) const;
    const std::set<uint32_t>& GetNewUnitIDs() const { return mNewUnitIDs; }
    void OnUnitDeparted(RTSUnit& unit, uint8_t removed, uint8_t replaced, uint32_t killerId) override;
    // Units replaced by others (old, new): the combat, civilisation and
    // exploration managers follow the new units, then the base.
    void OnUnitsReplaced(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& replaced) override;
    void ClearGameObjects() override;
    // A finished building clears the bad site it stands near.
    void OnUnitCompleted(ZVComplexUnit& unit) override;

    // Gives up units as the functor ranks them (pending citizens first):
    // they are refunded and removed at the end of this think step. The
    // number of units taken.
    int32_t RemoveUnits(ZVAIFOUnitsToKillScoringBase& functor);
    const std::vector<ZVComplexUnit*>& GetPendingUnitDeletions() const { return mPendingUnitDeletions; }

    // ---- managers ----
    ZVCPUnitManager& GetUnitManager() { return *mUnitManager; }
    const ZVCPUnitManager& GetUnitManager() const { return *mUnitManager; }
    ZVCPCombatManager& GetCombatManager() { return *mCombatManager; }
    ZVCPExplorationManager& GetExplorationManager() { return *mExplorationManager; }
    ZVCPDiplomacyManager& GetDiplomacyManager() { return *mDiplomacyManager; }
    ZVCPCivilizationManager& GetCivilizationManager() { return *mCivilizationManager; }
    const ZVCPCivilizationManager& GetCivilizationManager() const { return *mCivilizationManager; }
    std::vector<std::unique_ptr<ZVCPResourceCenter>>& GetResourceCenters() { return mResourceCenters; }
    const std::vector<std::unique_ptr<ZVCPResourceCenter>>& GetResourceCenters() const { return mResourceCenters; }
    // The building of the resource-centre define queued at the first centre
    // with a building where a spot is found for it; nothing while one is
    // queued or unfinished, or without a spot.
    void PlaceResourceCenterBuilding();
    // A gatherer delivered at the building: the first centre it serves is
    // no longer on hold.
    void ClearResourceCenterHold(ZVComplexUnit& building);
    // What the player receives lowers what its economy still needs.
    void OnResourceAdded(int32_t resource, int32_t amount) override;
    // A new epoch reached ends the advance under way (the next one is timed
    // afresh), may send the epoch's rush and pulls the next advance forward
    // when a human is still ahead.
    void OnTechnologyResearched(int32_t id) override;
    // The favourite of a domain chosen again among the classes of the
    // player's epoch that it can make, grouped by AI family: a family, then
    // a class of it, drawn in that order. Without a candidate the favourite
    // stays; each choice is kept in the favourite history.
    void ChooseLandFavorite();
    void ChooseSeaFavorite();
    void ChooseAirFavorite();
    ZVCPWallManager& GetWallManager() { return *mWallManager; }
    ZVCPSpecialPowersManager& GetSpecialPowersManager() { return *mSpecialPowersManager; }
    ZVCPBuildManager& GetBuildManager() { return *mBuildManager; }
    const ZVCPBuildManager& GetBuildManager() const { return *mBuildManager; }
    ZVCPBuildingCounts& GetBuildingCounts() { return *mBuildingCounts; }
    ZVCPResearchManager& GetResearchManager() { return *mResearchManager; }
    const ZVCPResearchManager& GetResearchManager() const { return *mResearchManager; }
    // Whether the technology is in the player's research list.
    bool IsTechBeingResearched(int32_t id) const;

    // ---- own-action units ----
    // Lists the unit (by id, once) among those whose own command the player
    // uses at its next update; the update lets the list go.
    void AddOwnActionUnit(const ZVComplexUnit& unit);
    const std::vector<uint32_t>& GetOwnActionUnits() const { return mOwnActionUnits; }

    // ---- saved state ----
    long Save(uint32_t major, uint32_t minor, FSFile& file) override;
    long Load(uint32_t major, uint32_t minor, FSFile& file) override;
    long RepairPointers(uint32_t major, uint32_t minor) override;
    void GetChecksum(ESChecksum& checksum) override;
    // The computer player's own sum (parameters, flags and state).
    uint32_t GetOwnChecksum();
    // One "OUT OF SYNCH DUMP: " line per parameter and flag, in member order.
    void DumpParameters(std::FILE* out);
    // The managers' dump lines, after the parameters'.
    void DumpManagers(std::FILE* out);
    // The record after the base player's, in one field list.
    void VisitRecord(ZVArchive& a);
    // The part of the record from 2.49: the scheduler's last turn, the
    // build and research managers and the building counts.
    void VisitEconomyRecord(ZVArchive& a, ZVCPBuildManager& builds, ZVCPResearchManager& research,
                            ZVCPBuildingCounts& counts);

    // The limits of unit category index (0 to 13; not range checked).
    const ZVCPUnitCategoryLimits& GetUnitCategoryLimits(size_t index) const
    {
        return mParameters.mSpecialUnitInformation[index];
    }
    ZVCPParameters& GetParameters() { return mParameters; }
    const ZVCPParameters& GetParameters() const { return mParameters; }
    float GetRandomFactorA() const { return mRandomFactorA; }
    float GetRandomFactorB() const { return mRandomFactorB; }
    uint32_t GetResignationCheckTime() const { return mResignationCheckTime; }
    const std::vector<std::pair<uint32_t, int32_t>>& GetFavoriteUnitHistory() const { return mFavoriteUnitHistory; }

private:
    void Initialize();
    // What the next improvement of the class in the category costs, added
    // to the resource manager's needs (nothing without the class's node or
    // upgrade table).
    void AddImprovementNeed(int32_t unitClass, int32_t kind);
    // The census's asks of the build manager.
    void ConnectManagers();
    // The opening block of the first think step.
    void FirstUpdate(uint32_t gameTime);
    // Refunds and removes the units given up (each holds a reference).
    void ProcessPendingUnitDeletions();
    int32_t EpochCount() const;
    int32_t CivilizationIndex() const;

    // Lets go of every unit the economy holds.
    void ReleaseEconomyUnits();
    // The centres planned or updated, and expansion, in the think step.
    void PlanResourceCenters(uint32_t gameTime);

    ZVCPParameters mParameters;
    std::unique_ptr<ZVCPUnitManager> mUnitManager;
    std::unique_ptr<ZVCPExplorationManager> mExplorationManager;
    std::unique_ptr<ZVCPCombatManager> mCombatManager;
    std::unique_ptr<ZVCPDiplomacyManager> mDiplomacyManager;
    std::unique_ptr<ZVCPCivilizationManager> mCivilizationManager;
    std::vector<std::unique_ptr<ZVCPResourceCenter>> mResourceCenters;
    // The ids of the units AddOwnActionUnit listed since the last update.
    std::vector<uint32_t> mOwnActionUnits;
    // The ids of the units made for the player whose first orders are not
    // done yet (saved).
    std::set<uint32_t> mNewUnitIDs;
    std::unique_ptr<ZVCPBuildManager> mBuildManager;
    std::unique_ptr<ZVCPResearchManager> mResearchManager;
    std::unique_ptr<ZVCPBuildingCounts> mBuildingCounts;
    std::unique_ptr<ZVCPWallManager> mWallManager;
    std::unique_ptr<ZVCPSpecialPowersManager> mSpecialPowersManager;
    // The wall manager's record came with the saved game (not saved).
    bool mWallsLoaded = false;
    // Empty between think steps, so never saved.
    std::vector<ZVComplexUnit*> mPendingUnitDeletions;
    std::vector<std::pair<uint32_t, int32_t>> mFavoriteUnitHistory;
    float mRandomFactorA = 1.0f;
    float mRandomFactorB = 1.0f;
    uint32_t mMapTypeStringID = 0;
    uint32_t mResignationCheckTime = 0;
    // Indexed by ZVCPSpendingDecision; entry 0 is the civilisation
    // manager's spending switch.
    std::array<uint8_t, 8> mSpendingSwitches{};
    // The serial of the question this machine put last (not game state).
    uint32_t mQuestionSerial = 0;
    uint32_t mLastSchedulerTurn = 0;
    uint8_t mHadSchedulerTurn = 0;
    // The building counts came with the record (not saved).
    bool mCountsLoaded = false;
    // The record was read from a saved game (not saved).
    bool mRecordLoaded = false;
};
