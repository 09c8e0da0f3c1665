/*
 * Drives the economy side of a computer player: each Update runs the census, the resource manager
 * and the build and research callbacks, then decides on epoch advances, building checks, repairs
 * and settlement upgrades. Timers and flags live in mRecord, which is what VisitRecord saves,
 * while units under upgrade are held as counted references. The mPeers callbacks are tested before
 * each call, so one that is not set just skips its step. An epoch advance goes from Update through
 * AttemptEpochAdvance to the research callback, and a flag then blocks further attempts until
 * Reset clears it. After a load, AdoptLoadedRecord must come before RepairPointers, which turns
 * saved ids back into units.
 */
#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/ai/strategy/ZVCPResourceManager.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Times here are in milliseconds, while the behaviour parameters multiplied by this give minutes.
constexpr uint32_t kMinute = 60000;
constexpr uint32_t kRetryDelay = 60000;
constexpr uint32_t kBuildingCheckInterval = 30000;
constexpr uint32_t kRepairInterval = 31000;
// The behaviour record of the epoch catch-up factor and its real's offset.
constexpr uint32_t kCatchUpRecord = 94;
constexpr uint32_t kRealOffset = 48;
// Epoch-advance technologies: their kind, and a category that is not one.
constexpr int32_t kEpochKind = 2;
constexpr int32_t kNotEpochCategory = 60;
constexpr int32_t kNoTechnology = 100000;
// Resource types the first update plans for, and what it plans.
constexpr int32_t kWood = 3, kGold = 5;
constexpr int32_t kOpeningNeed = 1000;

// Adds in 64 bits and stops at the largest 32-bit value. A wrapped sum would lie in the past and
// make its timer fire at once: 4294960000 + 60000 gives 4294967295, not 52704.
uint32_t Later(uint32_t time, uint64_t ms) { return uint32_t(std::min<uint64_t>(uint64_t(time) + ms, UINT32_MAX)); }

} // namespace

ZVCPCivilizationManager::ZVCPCivilizationManager(ZVComputerPlayer& owner)
    : mOwner(owner), mResourceManager(std::make_unique<ZVCPResourceManager>(*this))
{
}

ZVCPCivilizationManager::~ZVCPCivilizationManager() { ReleaseUnits(); }

// Serves both the destructor and AdoptLoadedRecord. The pointers are nulled after their release,
// so a second call releases nothing twice. The repair list holds plain pointers without references
// and is just emptied.
void ZVCPCivilizationManager::ReleaseUnits()
{
    mResourceManager->ReleaseUnits();
    if (mSettlementUpgrading != nullptr) mSettlementUpgrading->ReleaseReference();
    if (mTownCenterUpgrading != nullptr) mTownCenterUpgrading->ReleaseReference();
    mSettlementUpgrading = mTownCenterUpgrading = nullptr;
    mPriorityRepairList.clear();
}

void ZVCPCivilizationManager::SetSettlementUpgrading(ZVComplexUnit* unit)
{
    // Setting the same unit again must leave its reference count alone. For a new one, its
    // reference is taken before the old one is given up.
    if (unit == mSettlementUpgrading) return;
    if (unit != nullptr) unit->Reference();
    if (mSettlementUpgrading != nullptr) mSettlementUpgrading->ReleaseReference();
    mSettlementUpgrading = unit;
}

// ---------------------------------------------------------------------------
// The update

void ZVCPCivilizationManager::Update(uint32_t now)
{
    Record& r = mRecord;
    ZVComputerPlayer& player = mOwner;
    ZVCPUnitManager& census = player.GetUnitManager();
    ZVTechTree* tree = player.GetTechTree();
    // Runs once per game: the flag is part of the saved record, so a loaded game does not add the
    // opening needs a second time.
    if (r.mInitializationDone == 0) {
        mResourceManager->AddNeed(kWood, kOpeningNeed);
        mResourceManager->AddNeed(kGold, kOpeningNeed);
        if (tree != nullptr) {
            const ZVUnitClass* citizen = ZVGetUnitClass(int32_t(census.GetCitizenType()));
            const ZVTechTreeNode* node = citizen != nullptr ? tree->GetNode(citizen->mTechNodeId) : nullptr;
            if (node != nullptr) mResourceManager->AddResourceDemand(*node, census.GetDesiredCitizenCount());
        }
        ZVCivilizationChoice civilization;
        // Without a tech tree, or with a negative civilisation, index 0 is looked up.
        if (ZVTessalineCivilizationTable::GetByIndex(size_t(std::max(0, tree != nullptr ? tree->mCivilisation : 0)),
                                                     civilization) &&
            civilization.mFlag != 0 && mPeers.mPlaceResourceCenterBuilding)
            mPeers.mPlaceResourceCenterBuilding();
        r.mInitializationDone = 1;
    }
    // The flag asks for a freshly drawn advance time; SetNextEpochAdvanceTime clears it, so each
    // request draws once.
    if (r.mSetNextEpochAdvanceTime != 0) SetNextEpochAdvanceTime(now, false);
    census.Update(now);
    mResourceManager->Update(now);
    if (mPeers.mUpdateBuildManager) mPeers.mUpdateBuildManager(now);
    if (mPeers.mUpdateResearchManager) mPeers.mUpdateResearchManager(now);

    // The epoch gate: after the opening (at once in a death match), when a
    // plan waits for a later epoch or no human is ahead.
    if (r.mMeetingResourceRequirements == 0 && (player.IsDeathMatchGame() || player.IsOpeningOver())) {
        // The last test holds while the best human epoch is at or above the player's own. At epoch
        // 4 a human at 4 or 5 is enough, but with the best human at 3 one of the other three
        // reasons is needed.
        const bool wanted = (mPeers.mHasBuildingsBeyondCurrentEpoch && mPeers.mHasBuildingsBeyondCurrentEpoch()) ||
                            (mPeers.mHasTechnologiesBeyondCurrentEpoch && mPeers.mHasTechnologiesBeyondCurrentEpoch()) ||
                            census.HasStorageUnitTypesBeyondCurrentEpoch() ||
                            (tree != nullptr && tree->mCurrentEpoch <= GetHighestHumanEpoch(nullptr));
        if (wanted) AttemptEpochAdvance(now);
    }
    // In this method only this branch restarts the interval, once mBuildingCheckDone is set. The
    // check below does not stamp the time itself, so it can run again on the next update until the
    // flag is set.
    if (r.mBuildingCheckDone != 0) {
        r.mBuildingCheckDone = 0;
        r.mLastBuildingCheckTime = now;
    } else if (player.IsOpeningOver() &&
               (r.mLastBuildingCheckTime == 0 || now - r.mLastBuildingCheckTime > kBuildingCheckInterval)) {
        r.mCanSpendForCivBuildingMaintenance = 1;
        if (mPeers.mCheckBuildingCounts) mPeers.mCheckBuildingCounts();
        // The build side answers 0 while the player owns a wonder.
        const uint32_t wonder = mPeers.mGetAvailableWonderClassID ? mPeers.mGetAvailableWonderClassID() : 0;
        if (wonder != 0 && uint32_t(player.GetParameters().mDifficultySlider) >= 6 &&
            mPeers.mQueueBuilding)
            mPeers.mQueueBuilding(wonder);
    }
    const ZVCPParameters& p = player.GetParameters();
    if (p.mBuildRepairEnabled != 0 && now >= r.mNextRepairCheckTime) {
        if (mPeers.mUpdateRepairs) mPeers.mUpdateRepairs();
        r.mNextRepairCheckTime = Later(now, kRepairInterval);
    }
    // The time starts a cycle before it triggers anything: while it is still 0, this only sets the
    // first check time, and a settlement is chosen when that time has passed.
    if (p.mBuildRepairEnabled != 0 && now >= r.mNextSettlementUpgradeCheckTime && player.HasReachedEpochLimit()) {
        if (r.mNextSettlementUpgradeCheckTime != 0 && mPeers.mChooseSettlementToUpgrade)
            mPeers.mChooseSettlementToUpgrade();
        SetNextSettlementUpgradeCheckTime(now, false);
    }
}

// Picks one available advance technology of the current epoch and hands it to research. Being
// ahead of the humans, finding no candidate or having no research callback each moves the next
// attempt a minute on; the early returns before that leave the timer alone.
void ZVCPCivilizationManager::AttemptEpochAdvance(uint32_t now)
{
    ZVTechTree* tree = mOwner.GetTechTree();
    Record& r = mRecord;
    if (tree == nullptr) return;
    const int32_t e = tree->mCurrentEpoch;
    if (e >= tree->mEndEpoch || now < r.mNextEpochAdvanceTime) return;
    r.mMeetingSOLRequirements = 0;
    // What the next epoch makes obsolete is dropped before the comparison with the humans, so this
    // happens even when the advance itself is then put off.
    mOwner.GetUnitManager().DropObsoleteStorageUnitTypes(e + 1);
    if (mPeers.mDropObsoleteBuildings) mPeers.mDropObsoleteBuildings(e + 1);
    // With no human found the highest epoch is 0, so a player beyond epoch 0 counts as ahead and
    // keeps waiting unless mIgnoreHumanPlayers is set.
    if (mOwner.GetParameters().mIgnoreHumanPlayers == 0 && e > GetHighestHumanEpoch(nullptr)) {
        SetNextEpochAdvanceTime(Later(now, kRetryDelay), true);
        return;
    }
    // The tree offers the advance of every epoch in the game's range; only
    // the current epoch's leads to the next one now. A later one would wait
    // in its epoch's queue with the advance held in progress for good.
    std::vector<int32_t> ids, candidates;
    tree->GetAllNodes(ids);
    for (int32_t id : ids) {
        const ZVTechTreeNode* node = tree->GetNode(id);
        if (node != nullptr && node->mData != nullptr && node->IsAvailable() && node->Data().mKind == kEpochKind &&
            node->Data().mSubKind != kNotEpochCategory && ZVGetEpochOfID(id) == e)
            candidates.push_back(id);
    }
    // Nothing to research: tried again as after a refusal.
    if (candidates.empty()) {
        SetNextEpochAdvanceTime(Later(now, kRetryDelay), true);
        return;
    }
    int32_t chosen = candidates.front();
    if (candidates.size() > 1) {
        // A random number is drawn only when there is a real choice. The clamp keeps the index
        // inside the list whatever the service returns.
        const int32_t index = ZVGetComputerPlayerServices().RandomBetween(0, int32_t(candidates.size()) - 1);
        chosen = candidates[size_t(std::clamp(index, 0, int32_t(candidates.size()) - 1))];
        if (chosen == kNoTechnology) chosen = candidates.front();
    }
    // The computer player may take every epoch node at its town centre.
    if (mPeers.mResearchTechnology) {
        mPeers.mResearchTechnology(chosen);
        // Keeps Update from calling this method again while the advance is under way. The next
        // advance time is not moved here, so after Reset the old one still applies.
        r.mMeetingResourceRequirements = 1;
    } else {
        SetNextEpochAdvanceTime(Later(now, kRetryDelay), true);
    }
}

// Gives the class id of the civilisation's wonder, or 0 when there is none to build. It answers
// only in epoch 9: civilisation 7 then gets 270, provided the tree has that node available, and a
// civilisation outside the list gets 0.
uint32_t ZVCPCivilizationManager::GetAvailableWonderClassID() const
{
    constexpr int32_t kWonderEpoch = 9;
    static constexpr std::pair<int32_t, int32_t> kWonders[] = {{6, 59}, {7, 270}, {8, 245}, {9, 275}, {11, 658}};
    ZVTechTree* tree = mOwner.GetTechTree();
    if (tree == nullptr || tree->mCurrentEpoch != kWonderEpoch) return 0;
    int32_t wonder = 0;
    for (const auto& [civilisation, classId] : kWonders)
        if (tree->mCivilisation == civilisation) wonder = classId;
    const ZVUnitClass* c = wonder != 0 ? ZVGetUnitClass(wonder) : nullptr;
    const ZVTechTreeNode* node = c != nullptr ? tree->GetNode(c->mTechNodeId) : nullptr;
    return node != nullptr && node->IsAvailable() ? uint32_t(wonder) : 0;
}

float ZVCPCivilizationManager::GetEpochCatchUpFactor() const
{
    // Stays 1 if the table does not write a value, which leaves the delay in
    // SetNextEpochAdvanceTime unchanged.
    float f = 1.0f;
    ZVComputerPlayerBehaviorTable::GetFloat(kCatchUpRecord, kRealOffset, f);
    return f;
}

// With actual set, time is stored as it is. Otherwise it is the start of a random delay in
// minutes: limits of 10 and 14 with a draw of 0.5 give 12, an easy modifier of 150 makes it 18,
// and 18 * 60000 = 1080000 ms are added to time.
void ZVCPCivilizationManager::SetNextEpochAdvanceTime(uint32_t time, bool actual)
{
    Record& r = mRecord;
    r.mSetNextEpochAdvanceTime = 0;
    if (actual) {
        r.mNextEpochAdvanceTime = time;
        return;
    }
    const ZVCPParameters& p = mOwner.GetParameters();
    const float unit = float(ZVGetComputerPlayerServices().RandomUnit());
    float x = unit * float(p.mEpochAdvanceFrequencyMaximum - p.mEpochAdvanceFrequencyMinimum) +
              float(p.mEpochAdvanceFrequencyMinimum);
    // A death match uses its own modifier in place of the difficulty's. That one is a plain
    // factor, while the easy and hard ones are percentages.
    if (mOwner.IsDeathMatchGame())
        x *= p.mEpochCatchUpModifierDeathMatch;
    else if (p.mDifficultyLevel == 0)
        x *= float(p.mEpochAdvanceFrequencyLevelOfDifficultyEasyModifier) * 0.01f;
    else if (p.mDifficultyLevel == 2)
        x *= float(p.mEpochAdvanceFrequencyLevelOfDifficultyHardModifier) * 0.01f;
    const ZVTechTree* tree = mOwner.GetTechTree();
    if (p.mIgnoreHumanPlayers == 0 && tree != nullptr) {
        const int32_t h = GetHighestHumanEpoch(nullptr), e = tree->mCurrentEpoch;
        const float f = GetEpochCatchUpFactor();
        // A catch-up factor above 1 slows a player that is ahead and speeds up one that is behind:
        // with 2, a delay of 18 minutes becomes 36 or 9. In a tie, slider position 1 waits a
        // hundred times as long.
        if (e > h)
            x *= f;
        else if (e < h)
            x /= f;
        else if (p.mDifficultySlider == 1)
            x *= 100.0f;
    }
    // The sign is dropped, and a product that is not finite, as after a division by a zero factor,
    // becomes no delay at all. The cap at 4294967295 comes before the cast because converting a
    // double too large for the integer type is undefined.
    const float product = std::fabs(x * 60000.0f);
    const double delay = std::isfinite(product) ? std::floor(double(product) + 0.5) : 0.0;
    r.mNextEpochAdvanceTime = Later(time, uint64_t(std::min(delay, 4294967295.0)));
}

void ZVCPCivilizationManager::SetNextSettlementUpgradeCheckTime(uint32_t time, bool actual)
{
    // Computed in 64 bits and clamped, so neither a long interval nor a negative one can wrap the
    // time. An interval of 5 puts the next check 300000 ms after time.
    const int64_t interval = int64_t(mOwner.GetParameters().mSettlementUpgradeInterval) * kMinute;
    mRecord.mNextSettlementUpgradeCheckTime =
        actual ? time : uint32_t(std::clamp<int64_t>(interval + time, 0, UINT32_MAX));
}

// Goes over the player table from index 1, leaving out slot 0, and returns 0 when no human with a
// tech tree is found. leader is written only for an epoch above 0, so callers should set it to
// null first.
int32_t ZVCPCivilizationManager::GetHighestHumanEpoch(ZVPlayer** leader) const
{
    const uint32_t count = gWorld.GetPlayerCount();
    int32_t best = 0;
    for (uint32_t i = 1; i < count && i < krtsPlayerTableSize; ++i) {
        auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(i));
        if (player == nullptr || !player->IsHuman() || player->GetTechTree() == nullptr) continue;
        // Only a strictly higher epoch replaces the best: ties keep the first.
        if (const int32_t epoch = player->GetTechTree()->mCurrentEpoch; epoch > best) {
            best = epoch;
            if (leader != nullptr) *leader = player;
        }
    }
    return best;
}

// leader can be filled in even when the answer is false, because it names the most advanced human
// whether or not that one is ahead.
bool ZVCPCivilizationManager::IsBehindHumanPlayer(ZVPlayer** leader) const
{
    const ZVTechTree* tree = mOwner.GetTechTree();
    if (tree == nullptr) return false;
    return GetHighestHumanEpoch(leader) > tree->mCurrentEpoch;
}

// Draws a catch-up delay when a human is ahead and uses it to bring a distant advance time nearer.
// Nothing changes before the initial timer is set.
void ZVCPCivilizationManager::OnOtherPlayerResearched(uint32_t now)
{
    ZVPlayer* leader = nullptr;
    if (mOwner.GetParameters().mInitialTimerSet == 0 || !IsBehindHumanPlayer(&leader)) return;
    const ZVCPParameters& p = mOwner.GetParameters();
    const int64_t lo = int64_t(p.mEpochCatchUpMinimum) * kMinute;
    double hi = double(int64_t(p.mEpochCatchUpMaximum) * kMinute);
    const float m = mOwner.IsDeathMatchGame() ? p.mEpochCatchUpModifierDeathMatch
                    : p.mDifficultyLevel == 0 ? p.mEpochCatchUpModifierEasy
                    : p.mDifficultyLevel == 2 ? p.mEpochCatchUpModifierHard
                                              : 1.0f;
    // Only the upper limit is scaled. With a minimum of 2, a maximum of 5 and an easy modifier of
    // 1.5, the delay lies between 120000 and 450000 ms.
    if (p.mDifficultyLevel != 1 || mOwner.IsDeathMatchGame()) hi = std::floor(hi * double(m) + 0.5);
    const int32_t low = int32_t(std::clamp<int64_t>(lo, 0, INT32_MAX));
    // The upper limit is never allowed below the lower one, so a small modifier still leaves a
    // valid range for the draw.
    const int32_t high = int32_t(std::clamp<double>(hi, double(low), double(INT32_MAX)));
    const uint32_t d = uint32_t(ZVGetComputerPlayerServices().RandomBetween(low, high));
    const uint32_t next = mRecord.mNextEpochAdvanceTime;
    // A pending time that comes no later than the drawn one is kept. At 100000 with a delay of
    // 300000, a next time of 350000 stays and one of 900000 becomes 400000; a time already passed
    // is also set to 400000.
    if (next > now && uint64_t(next) <= uint64_t(now) + d) return;
    SetNextEpochAdvanceTime(Later(now, d), true);
}

// Clears the progress flags so that Update may attempt an epoch advance again. The timers are left
// as they are.
void ZVCPCivilizationManager::Reset()
{
    mResourceManager->ResetDistribution();
    mRecord.mMeetingSOLRequirements = mRecord.mEpochAdvanceFlag = mRecord.mMeetingResourceRequirements = 0;
}

// ---------------------------------------------------------------------------
// Unit events

void ZVCPCivilizationManager::OnUnitAdded(ZVComplexUnit& unit)
{
    mResourceManager->OnUnitCreated(unit);
    SendNewCitizenToUpgrade(unit);
}

// Every pointer to the unit held here has to go now. The repair list owns no reference, and
// GetChecksum and the dump read the ids through its entries.
void ZVCPCivilizationManager::OnUnitRemoved(ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c != nullptr && (c->mKind == 6 || c->mKind == 22)) mResourceManager->OnCitizenRemoved(unit);
    mPriorityRepairList.erase(std::remove(mPriorityRepairList.begin(), mPriorityRepairList.end(), &unit),
                              mPriorityRepairList.end());
    if (&unit == mSettlementUpgrading) SetSettlementUpgrading(nullptr);
    if (&unit == mTownCenterUpgrading) {
        mTownCenterUpgrading->ReleaseReference();
        mTownCenterUpgrading = nullptr;
    }
}

void ZVCPCivilizationManager::OnUnitsReplaced(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs)
{
    ReleaseReplacedUpgrade(pairs);
    mResourceManager->OnUnitsReplaced(pairs);
}

// ---------------------------------------------------------------------------
// Saved state

void ZVCPCivilizationManager::VisitRecord(ZVArchive& a, Record& r)
{
    // Game times, as they are: the loaded game's checksum is the saved one's
    // whatever the clock read while the save was written.
    const auto time = [&a](const char* name, uint32_t& t) { a.U32(name, t); };
    a.Bool("InitializationDone", r.mInitializationDone);
    a.Bool("MeetingSOLRequirements", r.mMeetingSOLRequirements);
    a.Bool("EpochAdvanceFlag", r.mEpochAdvanceFlag);
    a.Bool("MeetingResourceRequirements", r.mMeetingResourceRequirements);
    time("NextEpochAdvanceTime", r.mNextEpochAdvanceTime);
    a.Bool("SetNextEpochAdvanceTime", r.mSetNextEpochAdvanceTime);
    time("LastBuildingCheckTime", r.mLastBuildingCheckTime);
    a.Bool("BuildingCheckDone", r.mBuildingCheckDone);
    a.Bool("CanSpendForEpochAdvancement", r.mCanSpendForEpochAdvancement);
    a.Bool("CanSpendForCivBuildingMaintenance", r.mCanSpendForCivBuildingMaintenance);
    a.U32("SettlementUpgrading", r.mSettlementUpgradingId);
    time("NextSettlementUpgradeCheckTime", r.mNextSettlementUpgradeCheckTime);
    time("NextMoraleCheckTime", r.mNextMoraleCheckTime);
    a.U32("TownCenterUpgrading", r.mTownCenterUpgradingId);
    time("NextTownCenterUpgradeCheckTime", r.mNextTownCenterUpgradeCheckTime);
    a.Bool("CanSpendForMorale", r.mCanSpendForMorale);
    time("NextRepairCheckTime", r.mNextRepairCheckTime);
    time("NextAirportSearchForTransportTime", r.mNextAirportSearchForTransportTime);
}

// References into the previous game are released first. The unit pointers then stay null until
// RepairPointers runs, which mLoaded allows once.
void ZVCPCivilizationManager::AdoptLoadedRecord(const Record& record)
{
    ReleaseUnits();
    mRecord = record;
    mLoaded = true;
}

void ZVCPCivilizationManager::RepairPointers()
{
    if (!mLoaded) return;
    mLoaded = false;
    mResourceManager->RepairAfterLoad();
    const Record& r = mRecord;
    // Every time comes back as it was, an overdue advance time too: the
    // loaded game goes on as the unbroken one (which draws a new time at its
    // next attempt all the same).
    const auto find = [this](uint32_t id) -> ZVComplexUnit* {
        if (id == kzvcpNoUnitId) return nullptr;
        auto* unit = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
        // Only the player's own settlements are filled.
        return unit != nullptr && unit->GetOwner() == &mOwner ? unit : nullptr;
    };
    SetSettlementUpgrading(find(r.mSettlementUpgradingId));
    if (ZVComplexUnit* town = find(r.mTownCenterUpgradingId)) {
        // The reference is taken directly and no earlier one is released, since AdoptLoadedRecord
        // left this pointer null.
        town->Reference();
        mTownCenterUpgrading = town;
    }
}

uint32_t ZVCPCivilizationManager::GetChecksum() const
{
    const Record& r = mRecord;
    uint32_t sum = 0;
    for (const auto* map : {&mBuildingMap, &mMaximumBuildingMap, &mUnitToBuildingMap})
        for (const auto& [key, value] : *map) sum += uint32_t(key) + uint32_t(value);
    // The position weighs each id, so the same units in another order give another sum: ids 40 and
    // 70 add 70, but 70 and 40 add 40.
    for (size_t i = 0; i < mPriorityRepairList.size(); ++i) sum += uint32_t(i) * mPriorityRepairList[i]->GetID();
    if (mSettlementUpgrading != nullptr) sum += mSettlementUpgrading->GetID();
    if (mTownCenterUpgrading != nullptr) sum += mTownCenterUpgrading->GetID();
    // Flags count as 1 only when they equal 1 exactly, the same reading the dump prints, so other
    // non-zero values add nothing.
    for (uint8_t flag : {r.mBuildingCheckDone, r.mInitializationDone, r.mMeetingSOLRequirements,
                         r.mMeetingResourceRequirements, r.mEpochAdvanceFlag, r.mSetNextEpochAdvanceTime,
                         r.mCanSpendForEpochAdvancement, r.mCanSpendForCivBuildingMaintenance, r.mCanSpendForMorale})
        sum += flag == 1 ? 1u : 0u;
    sum += r.mNextEpochAdvanceTime + r.mLastBuildingCheckTime + r.mNextRepairCheckTime +
           r.mNextSettlementUpgradeCheckTime + r.mNextTownCenterUpgradeCheckTime + r.mNextMoraleCheckTime +
           r.mNextAirportSearchForTransportTime;
    return sum + mResourceManager->GetChecksum();
}

// Prints the values behind GetChecksum one per line, so that two games' dumps can be compared
// entry by entry. The stream must be open, as it is used without a test.
void ZVCPCivilizationManager::DumpOutOfSync(std::FILE* out) const
{
    const Record& r = mRecord;
    const std::pair<const char*, const std::map<int32_t, int32_t>*> maps[] = {
        {"BuildingMap", &mBuildingMap}, {"MaximumBuildingMap", &mMaximumBuildingMap},
        {"UnitToBuildingMap", &mUnitToBuildingMap}};
    for (const auto& [name, map] : maps)
        for (const auto& [key, value] : *map)
            std::fprintf(out, "OUT OF SYNCH DUMP:  %s Type %d:        %d\n", name, key, value);
    for (size_t i = 0; i < mPriorityRepairList.size(); ++i)
        std::fprintf(out, "OUT OF SYNCH DUMP:  PriorityRepairList Loop %d:        %d\n", int32_t(i),
                     int32_t(mPriorityRepairList[i]->GetID()));
    if (mSettlementUpgrading != nullptr) {
        std::fprintf(out, "OUT OF SYNCH DUMP:  SettlementUpgrading:        %d\n", int32_t(mSettlementUpgrading->GetID()));
        if (mTownCenterUpgrading != nullptr)
            std::fprintf(out, "OUT OF SYNCH DUMP:  TownCenterUpgrading:        %d\n",
                         int32_t(mTownCenterUpgrading->GetID()));
    }
    const std::pair<const char*, uint32_t> times[] = {
        {"NextEpochAdvanceTime", r.mNextEpochAdvanceTime},
        {"LastBuildingCheckTime", r.mLastBuildingCheckTime},
        {"NextRepairCheckTime", r.mNextRepairCheckTime},
        {"NextSettlementUpgradeCheckTime", r.mNextSettlementUpgradeCheckTime},
        {"NextTownCenterUpgradeCheckTime", r.mNextTownCenterUpgradeCheckTime},
        {"NextMoraleCheckTime", r.mNextMoraleCheckTime},
        {"NextAirportSearchForTransportTime", r.mNextAirportSearchForTransportTime}};
    // Times are printed as signed numbers, so one above 2147483647 shows as negative; the largest
    // value, where Later stops, appears as -1.
    for (const auto& [name, t] : times) std::fprintf(out, "OUT OF SYNCH DUMP:  %s:        %d\n", name, int32_t(t));
    const std::pair<const char*, uint8_t> flags[] = {
        {"BuildingCheckDone", r.mBuildingCheckDone},
        {"InitializationDone", r.mInitializationDone},
        {"MeetingSOLRequirements", r.mMeetingSOLRequirements},
        {"MeetingResourceRequirements", r.mMeetingResourceRequirements},
        {"EpochAdvanceFlag", r.mEpochAdvanceFlag},
        {"SetNextEpochAdvanceTime", r.mSetNextEpochAdvanceTime},
        {"CanSpendForEpochAdvancement", r.mCanSpendForEpochAdvancement},
        {"CanSpendForCivBuildingMaintenance", r.mCanSpendForCivBuildingMaintenance},
        {"CanSpendForMorale", r.mCanSpendForMorale}};
    for (const auto& [name, f] : flags) std::fprintf(out, "OUT OF SYNCH DUMP:  %s:        %d\n", name, f == 1 ? 1 : 0);
    mResourceManager->DumpOutOfSync(out);
}
