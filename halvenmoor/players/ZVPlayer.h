#pragma once
// The game's player, on the strategy layer's player: its tech tree, resources
// and population, statistics, the timed research queue, counted one-shot
// items and the per-tick update of what runs on game time.
//
// The relations, powers, towns and herds, selection groups and the saved
// player record are held by other parts of the player and are not here yet.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayerResources.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/units/ZVFlagSet.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/players/ZVPPlayerEventList.h"

// One research entry: milliseconds left and the technology.
struct ZVPResearchNode {
    float mRemaining = 0.0f;
    int32_t mTechID = 0;
};

// A counted one-shot technology and how many further uses it has.
struct ZVPOneTimeUseTech {
    int32_t mTechID = 0;
    uint32_t mCount = 0;
};

// An on-screen message and its display time left.
struct ZVPTimedMessage {
    UWideString mText;
    int32_t mValue = 0;
    float mRemaining = 0.0f;
};

// The project's shuffle: for each position i from 1 up, the entries at i and
// at draw(0, i) swap places (the draws come from the simulation's generator).
void ZVShuffle(std::vector<int32_t>& ids, const std::function<int32_t(int32_t, int32_t)>& draw);

// Reason texts of the research test.
inline constexpr int32_t kzvTextCannotAfford = 10042;
inline constexpr int32_t kzvTextPopulationCap = 10059;
inline constexpr int32_t kzvTextCannotAffordResearch = 10061;
inline constexpr int32_t kzvTextPrerequisiteNotQueued = 10072;

class ZVPlayer : public RTSPlayer, public ZVTechTreeOwner, public ZVPlayerResources {
public:
    ZVPlayer(const UWideString& name, uint32_t number);
    ~ZVPlayer() override;

    // Makes the player's tech tree a copy of the template and names the
    // statistics.
    void Initialise(const ZVTechTree& techTemplate);

    // The strategy layer's player.
    uint32_t RecountPopulation() override { return mUnitsAdded; }
    bool IsTakingPart() override { return mQuitState == 0; }
    // Not defeated, or with an outcome.
    bool IsStillPlaying() override { return mDefeated == 0 || mQuitState != 0; }
    void OnUnitRemoved(RTSUnit&) override {}
    long LoadUnit(uint32_t, uint32_t, FSFile&) override { return 9; }
    void OnUnitsRemoved() override {}
    void OnUnitRemoving(RTSUnit&) override {}
    long SaveUnit(RTSUnit&, uint32_t, uint32_t, FSFile&) override { return 9; }
    void GetChecksum(ESChecksum& checksum) override;
    void Update() override;

    // What the tech tree and the effects ask.
    uint32_t GetPlayerNumber() const override { return RTSPlayer::GetPlayerNumber(); }
    ZVTechTree* GetTechTree() override { return mTechTree.get(); }
    bool IsLocalPlayer() const override { return mLocal; }
    bool IsHuman() const override { return mHuman; }
    // A human or a computer player (a saved game's player kind).
    void SetHuman(bool human) { mHuman = human; }
    void OnTechnologyResearched(int32_t id) override;
    void AddStatistic(uint32_t stat, int32_t delta) override
    {
        mStatistics.IncreaseStatistic(stat, static_cast<uint32_t>(delta));
    }
    void SetStatistic(uint32_t stat, int32_t value) override
    {
        mStatistics.SetStatistic(stat, static_cast<uint32_t>(value));
    }
    void AddCountedItem(int32_t id) override;
    void ApplyPendingPowerGrants() override;
    float GetCostFactor() const override { return mValues.mRateE; }
    Values* GetEffectValues() override { return &mValues; }
    long ApplyClassAttribute(const ZVEffectRecord& record, int32_t unitClass, bool undo) override;
    // The player's upgraded values of a class, or null.
    ZVUnitClassUpgrade* GetUnitClassUpgrade(int32_t unitClass) const;
    // One set of upgraded values for every class the class table holds.
    void CreateUnitClassUpgrades();

    // Resources.
    bool HasAbilityFlag(uint32_t bit) const override { return mAbilityFlags.Test(bit); }
    bool KeepsResourceStatistics() const override { return mHuman; }
    ZVPlayerStatistics* GetResourceStatistics() override { return &mStatistics; }

    // The class that plays a role (define index 0 to 28) for the player's
    // civilisation: the first class of the define's unit set whose node the
    // tree lets research, else the define's fixed class, else the built-in
    // default; 0 for none.
    int32_t GetCivSpecificUnitClassID(uint32_t define) const;

    // The population limit: the bonuses and the world's base limit.
    int32_t GetPopulationLimit(bool ignoreCap) const;
    // The research test of a node: whether it may be queued now, with its
    // price when checkCost is set; reason (when given) names the refusal.
    virtual bool CanUseTechNode(int32_t id, int32_t producerClass, int32_t count, bool checkCost, int32_t limitMode,
                                bool allProducers, bool checkPopulation, int32_t* reason, int32_t* missing);

    // The research queue.
    bool QueueResearch(int32_t id);
    void RemoveResearch(int32_t id);
    void RemoveResearchAndReorder(int32_t id);
    void OrderResearchQueue();
    bool ResearchRequires(const ZVPResearchNode& a, const ZVPResearchNode& b) const;
    void UpdateResearchQueue(float elapsed);
    bool GetResearchTimes(int32_t id, int32_t& done, int32_t& total) const;
    void DecrementCountedItem(int32_t id);
    // Improvements of unit classes, queued per class; the first of a class
    // counts down, 0 meaning not started.
    struct QueuedImprovements {
        float mCountdown = 0.0f;
        std::vector<int32_t> mKinds;
    };
    int32_t GetImprovementLevel(int32_t unitClass, int32_t kind) const;
    int32_t CountQueuedImprovements(int32_t unitClass, int32_t kind) const;
    // Reason (when given) 10060 past a limit, 10042 short of the price.
    bool CanImproveUnitClass(int32_t unitClass, int32_t kind, int32_t* reason) const;
    bool CanImproveIgnoringQueue(int32_t unitClass, int32_t kind) const;
    bool QueueImprovement(int32_t unitClass, int32_t kind, bool atFront, bool alreadyPaid);
    void RemoveQueuedImprovement(int32_t unitClass, int32_t kind, bool notTheFirst);
    // True when the class's entry has nothing to start and may go.
    bool StartNextImprovement(int32_t unitClass);
    void UpdateImprovements(float elapsed);
    void ApplyUnitClassImprovement(int32_t unitClass, int32_t kind, bool decrease);

    // New messages go in front of both queues; the history keeps 10 s.
    void AddOnScreenMessage(const UWideString& text, int32_t value, float duration);
    // Diplomatic stances by player number: 0 allied, any other value not
    // allied (1 enemy). Numbers outside the table read as enemy and are not
    // set.
    int32_t GetStance(uint32_t number) const { return number < mStance.size() ? mStance[number] : 1; }
    void SetDiplomaticStance(uint32_t number, int32_t stance)
    {
        if (number < mStance.size()) mStance[number] = stance;
    }
    // Whether the player's list of active power kinds holds the kind.
    bool HoldsPowerKind(int32_t kind) const;
    void SetQuitState(int32_t state) { mQuitState = state; }
    int32_t GetQuitState() const { return mQuitState; }
    bool IsDefeated() const { return mDefeated != 0; }
    void SetRevealAll(bool reveal) { mRevealAll = reveal; }

    // The periodic grants of a power building (step 12 of the update).
    void UpdateGrants(uint32_t gameTime);

    ZVPlayerStatistics mStatistics;
    ZVPPlayerEventList mEvents;
    std::unique_ptr<ZVTechTree> mTechTree;
    std::vector<std::unique_ptr<ZVUnitClassUpgrade>> mUnitClassUpgrades;
    std::vector<ZVPResearchNode> mResearchQueue;
    std::vector<ZVPOneTimeUseTech> mCountedItems;
    std::map<int32_t, QueuedImprovements> mQueuedImprovements;
    std::vector<int32_t> mPendingPowers;
    std::vector<int32_t> mGrantTechnologies;
    std::vector<int32_t> mPendingGrants;
    int32_t mNextGrantTime = -1;
    uint32_t mGrantPeriod = 0; // of the power building that grants; 0 none
    std::deque<ZVPTimedMessage> mTimedMessages;
    std::deque<ZVPTimedMessage> mMessageHistory;
    ZVFlagSet mAbilityFlags{60};
    Values mValues;
    std::array<int32_t, 17> mStance{};
    int32_t mPopulation = 0;
    int32_t mUnitsAdded = 0;
    int32_t mPopulationBonusA = 0;
    int32_t mBasePopulationLimit = 0;
    int32_t mQuitState = 0;  // 0 playing, 1 won, 2 lost
    std::vector<int32_t> mActivePowerKinds;
    int32_t mUnitLimitBonus = 0;
    // The units that keep the player in the game (buildings and citizens as
    // the classes count them).
    int32_t mUnitsKeepingInGame = 0;
    uint32_t mEliminationTime = 0;  // simulation milliseconds
    uint8_t mDefeated = 0;
    uint8_t mLeftGame = 0;
    // Tribute by resource: what the tribute screen has set aside from the
    // stock and not yet given, and what was given and received.
    std::array<int32_t, 7> mHeldTribute{};
    std::array<uint32_t, 7> mTributeGiven{};
    std::array<uint32_t, 7> mTributeReceived{};
    // Shown after the name in the post-game summary.
    UWideString mSummaryText;
    bool mRevealAll = false;
    uint8_t mQuickCompletion = 0;
    bool mLocal = false;
    bool mHuman = true;
    // Production: the special units (class category 27) queued or being
    // made and their limit, the switch that makes every item take one unit
    // of work, and the unit working on the current advance (kept for the
    // local player; its id, none when 0).
    int32_t mQueuedSpecialUnits = 0;
    int32_t mSpecialUnitLimit = 1;
    uint8_t mInstantBuild = 0;
    uint32_t mAdvanceSiteId = 0;
};
