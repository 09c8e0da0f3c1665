/*
 * Holds the objects and values of one game until the world adopts them. Objects come in through
 * the setters or the player lists and leave in one of two ways: Clear deletes them,
 * ReleaseManagers only forgets them. Objects that need their pointers repaired after loading queue
 * as pending actions, which RunPendingActions works through once. The destructor calls Clear, so
 * whatever the world has adopted must be released before the state goes, or it is deleted under
 * the world.
 */
#include "halvenmoor/world/ZVGameStartState.h"

#include "corvane/file/FSRestorable.h"
#include "halvenmoor/calamities/ZVPCalamityHelper.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/world/ZVEnvironmentManager.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// Setting the object already held does nothing, as deleting it would leave the slot dangling. A
// null object just deletes the old one.
template <class T>
void Replace(T*& slot, T* object)
{
    if (slot == object) return;
    delete slot;
    slot = object;
}

} // namespace

ZVGameStartState::ZVGameStartState() { ResetValues(); }

ZVGameStartState::~ZVGameStartState() { Clear(); }

void ZVGameStartState::ResetValues()
{
    mMapCentre = GE3DPoint(0.0f, 0.0f, 0.0f);
    mGameSpeedFactor = 1.0f;
    mPlayerCount = 3;
    mLocalPlayer = 0;
    // Drops the list without deleting owned objects; Clear deletes those before it gets here.
    mPendingActions.clear();
    mChunkIds.clear();
    mFileChecksum = ESChecksum(true);
    mSavedMajor = 0;
    mSavedMinor = 0;
    mRandomMapSeed = 0;
    mCameraPoint = GE3DPoint(0.0f, 0.0f, 0.0f);
    mTeams.clear();
    mVoting = ZVVoting();
    mWorldValues = ZVSavedWorldValues();
    mPairSet.clear();
    mPointMap.clear();
    mWorldUnitOrder.clear();
    mForestTimes.clear();
    mSubSectorsSaved = false;
    mSubSectorState = ZVAISubSectorState();
    mResourceMapsSaved = false;
    mWindSaved = false;
    mWindState = RTSWindState();
    mGatherCounts.clear();
    mRubbleAmounts.clear();
    mSharedLoad = 0;
    mLoadSucceeded = 0;
    mWorldValuesApplied = 0;
    mPlayerCivilizations.clear();
    mStartEpoch = 0;
    mRevealMapFlag = 0;
    mRuleFlag14Copy = 0;
    mFillEmptySlots = 0;
    mRebuildTileTextures = 0;
    mTimeOfDay = 0.35f;
}

void ZVGameStartState::Clear()
{
    // The pending objects first: the owned ones are this state's; the
    // others are slots deleted below.
    for (const PendingAction& action : mPendingActions)
        if (action.mOwned) delete action.mObject;
    mPendingActions.clear();
    delete mMap;
    delete mScenarioManager;
    delete mEnvironmentManager;
    delete mZoneManager;
    DeleteEffectManagers();
    // The helper lets go of its contents before it is deleted, as in SetCalamityHelper.
    if (mCalamityHelper != nullptr) mCalamityHelper->ReleaseContents();
    delete mCalamityHelper;
    for (RTSPlayer* player : mPlayers) delete player;
    for (RTSPlayer* player : mExtraPlayers) delete player;
    mPlayers.clear();
    mExtraPlayers.clear();
    ResetValues();
    // The map and manager slots still point to deleted objects until this call nulls them, so
    // nothing in between may read them. The player lists are already empty, so no player is
    // deleted twice.
    ReleaseManagers();
}

// The managers are incomplete types here, so each goes through the function its setter stored,
// which knows the concrete type.
void ZVGameStartState::DeleteEffectManagers()
{
    if (mTerrainEffectManager != nullptr && mDeleteTerrainEffectManager != nullptr)
        mDeleteTerrainEffectManager(mTerrainEffectManager);
    if (mEffectManager != nullptr && mDeleteEffectManager != nullptr) mDeleteEffectManager(mEffectManager);
    if (mFXManager != nullptr && mDeleteFXManager != nullptr) mDeleteFXManager(mFXManager);
    mTerrainEffectManager = nullptr;
    mEffectManager = nullptr;
    mFXManager = nullptr;
}

void ZVGameStartState::ReleaseManagers()
{
    mMap = nullptr;
    mScenarioManager = nullptr;
    mEnvironmentManager = nullptr;
    mZoneManager = nullptr;
    mTerrainEffectManager = nullptr;
    mEffectManager = nullptr;
    mFXManager = nullptr;
    mCalamityHelper = nullptr;
    mPlayers.clear();
    // The players a file held past its game's count never joined the
    // world: they go with the state.
    for (RTSPlayer* player : mExtraPlayers) delete player;
    mExtraPlayers.clear();
}

long ZVGameStartState::RunPendingActions()
{
    long first = 0;
    std::vector<PendingAction> actions;
    // The list is swapped out first, so an action queued during a repair waits for the next run.
    // Each owned object is deleted right after its own repair, and later repairs must not rely on
    // it.
    actions.swap(mPendingActions);
    for (const PendingAction& action : actions) {
        const long result = action.mObject->RepairPointers(mSavedMajor, mSavedMinor);
        if (first == 0) first = result;
        if (action.mOwned) delete action.mObject;
    }
    return first;
}

void ZVGameStartState::SetMap(ZVMap* map) { Replace(mMap, map); }
void ZVGameStartState::SetScenarioManager(ZVScenarioManager* manager) { Replace(mScenarioManager, manager); }
void ZVGameStartState::SetEnvironmentManager(ZVEnvironmentManager* manager) { Replace(mEnvironmentManager, manager); }
void ZVGameStartState::SetZoneManager(ZVZoneManager* manager) { Replace(mZoneManager, manager); }

void ZVGameStartState::SetCalamityHelper(ZVPCalamityHelper* helper)
{
    if (mCalamityHelper == helper) return;
    // RunPendingActions would otherwise call into the deleted helper. The entries are erased
    // without a delete, whatever their owned flag, because Replace deletes the helper.
    if (mCalamityHelper != nullptr) {
        // A helper replaced while its load is pending leaves the pending list.
        for (auto it = mPendingActions.begin(); it != mPendingActions.end();)
            it = it->mObject == mCalamityHelper ? mPendingActions.erase(it) : it + 1;
        mCalamityHelper->ReleaseContents();
    }
    Replace(mCalamityHelper, helper);
}
