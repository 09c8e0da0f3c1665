#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPWallManager.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "corvane/error/ESError.h"
#include "corvane/graphics/GE2DPoint.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/util/ESChecksum.h"
#include "corvane/util/UShutdown.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVPCalamityHelper.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/pathing/ZVAITerrainView.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/tables/ZVMediaManagers.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVEnvironmentManager.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

uint32_t KeyOf(const RTSUnit* unit) { return unit != nullptr ? unit->GetID() : 0xFFFFFFFFu; }

using SectionScope = TSSectionHold;

// The map the units find their tiles on, when it is the one going.
void ForgetUnitsMap(const RTSMap* going)
{
    ZVUnitServices& units = ZVGetUnitServices();
    if (going != nullptr && units.mMap == going) units.mMap = nullptr;
}

}  // namespace

ZVWorld::ZVWorld()
{
    TSScheduler::CreateCriticalSection(mDeletionLock);
    mGhosts = std::make_unique<ZVGhostList>(mDeletionLock);
    mGameSummary.Reset();
}

ZVWorld::~ZVWorld()
{
    mGhosts.reset();
    TSScheduler::DestroyCriticalSection(mDeletionLock);
    mDeletionLock = nullptr;
    SetInfluenceTable(nullptr);
    mEffectManager.Reset();
    mFXManager.Reset();
    while (!mDeletionQueue.empty()) {
        const PendingDeletion entry = mDeletionQueue.back();
        mDeletionQueue.pop_back();
        entry.mDestroy(entry.mObject);
    }
    mScenarioManager.Reset();
    mEnvironmentManager.Reset();
    mCalamityHelper.Reset();
    mZoneManager.Reset();
    mWindSystem.Reset();
    mTerrainEffectManager.Reset();
    ReleaseActiveUnits();
}

void ZVWorld::Clear()
{
    // Clearing; the game rate goes back to normal. (The user interface's
    // selection and the sounds are reset here once those services exist;
    // until then their globals are null.)
    mClearing = 1;
    mGameRunning = 0;
    // The scheduler lets go of the players before they go.
    if (gArtificialIntelligence != nullptr) gArtificialIntelligence->Clear();
    // The computer players' wall search table is chosen again in the next game.
    ZVCPWallManager::ResetSearchParameters();
    mPausedByPlayer = 0;
    mPausedByUser = 0;
    gGameRateFactor = 1.0f;
    // The units the last frame drew and the picker's cached picks hold
    // references: they let go before the units are released (under the
    // picker's lock, so that no pick is taken again in between), and the
    // picker takes the current viewport.
    const ZVWorldPresentationHooks& presentation = ZVGetWorldPresentationHooks();
    if (presentation.mReleaseFramePicks) presentation.mReleaseFramePicks();
    // So does the camera, for the units it follows and looks at.
    mCameraControl.ReleaseTrackedUnit();
    mCameraControl.ReleaseLookUnit();

    // A game that ends leaves its summary.
    if (!UShutdownInProgress() && mMap != nullptr) ComputeGameSummary();

    // The minimap's marks hold units: it goes before they do.
    delete gMiniMap;
    gMiniMap = nullptr;

    // After a campaign game the data search path loses the campaign.
    if (mGameOptions.mCampaignName.GetLength() > 0 && mGameOptions.mCampaignScenarioName.GetLength() > 0 &&
        mSavingPlayers == 0 && mSimulationStopping == 0) {
        ZVBuildDataPath();
    }

    // Objects waiting for deletion go, and the placement previews with
    // their players.
    {
        SectionScope lock(mDeletionLock);
        DeletePendingObjects();
    }
    mGhosts->Clear();

    // Wind, weather and effects.
    mWindSystem.Reset();
    if (mEnvironmentManager) mEnvironmentManager->SetWeatherEnabled(false);
    mEnvironmentManager.Reset();
    if (presentation.mClearEffects) presentation.mClearEffects(*this);

    // A fresh effect-instance manager, except while the program ends.
    if (presentation.mRenewEffectInstances)
        presentation.mRenewEffectInstances(*this);
    else
        mFXManager.Reset();

    // The game's media and the players' shared class upgrades go.
    UnloadGameMedia();

    // Calamities (which hold units), units, scenario, teams and zones.
    ZVCalamityManager::GetSingleton().DeleteActiveCalamities();
    ReleaseAllUnits();
    mScenarioManager.Reset();
    mTeams.clear();
    NoteTeamCount();
    mVoting = ZVVoting();
    if (mZoneManager) mZoneManager->ReleaseZones();
    mZoneManager.Reset();

    // Players and map (the units' map goes with it: the next game's units
    // must not find their tiles on this one).
    ForgetUnitsMap(mMap);
    RTSWorld::Clear();

    // The local player is no longer defeated.
    gLocalPlayerDefeated = 0;

    // The active-unit list.
    ReleaseActiveUnits();

    // Terrain effects, calamity state and influence.
    if (presentation.mReleaseTerrainEffects) presentation.mReleaseTerrainEffects(*this);
    mTerrainEffectManager.Reset();
    mCalamityHelper.Reset();
    SetInfluenceTable(nullptr);
    // The path searches stop reading the map that goes.
    gPathManager.SetTerrainView(nullptr);
    mTerrainView.Reset();

    // Lag, sight adjustment and the resource maps.
    mLagStatus = 0;
    gSightAdjustment = 0.0f;
    mGatherCounts.clear();
    mRubbleAmounts.clear();

    // The frame's unit render cache forgets the units that went.
    if (presentation.mForgetDrawnUnits) presentation.mForgetDrawnUnits();

    // Done; the scenario settings return to their defaults.
    mClearing = 0;
    mLeaveGameFlag = 1;
    mDiplomacyEnabled = 1;
}

void ZVWorld::ReleaseActiveUnits()
{
    for (RTSUnit* unit : mActiveUnitAdds) unit->ReleaseReference();
    for (RTSUnit* unit : mActiveUnitRemovals) unit->ReleaseReference();
    // An active unit holds two references: one for the list, one for the index.
    for (RTSUnit* unit : mActiveUnits) unit->ReleaseReference();
    for (auto& [id, unit] : mActiveUnitIndex) unit->ReleaseReference();
    mActiveUnitAdds.clear();
    mActiveUnitRemovals.clear();
    mActiveUnits.clear();
    mActiveUnitIndex.clear();
}

void ZVWorld::RefreshForEditor()
{
    for (RTSPlayer* player : mPlayers)
        if (player != nullptr && player->GetPendingUnitCount() != 0) player->AddPendingUnits(false, true);
    ProcessNewUnits();
    for (RTSPlayer* player : mPlayers)
        if (player != nullptr) player->RemoveQueuedUnits();
}

void ZVWorld::PrepareForTestPlay()
{
    RefreshForEditor();
    mGhosts->Clear();
}

void ZVWorld::ResetForEditing(bool deleteScenario)
{
    const ZVWorldPresentationHooks& presentation = ZVGetWorldPresentationHooks();
    if (presentation.mRemoveKeptEffects) presentation.mRemoveKeptEffects(*this);
    if (presentation.mRemoveEffectInstances) presentation.mRemoveEffectInstances(*this);
    ZVCalamityManager::GetSingleton().DeleteActiveCalamities();
    mCalamityHelper.Set(new ZVPCalamityHelper());
    ReleaseAllUnits();
    if (deleteScenario) mScenarioManager.Reset();
    mEnvironmentManager.Reset();
    mZoneManager.Reset();
    ResetPlayersAndMap();
}

void ZVWorld::GetChecksum(ESChecksum& checksum, uint32_t slots)
{
    RTSWorld::GetChecksum(checksum, slots);
    checksum.AddChecksum("ZVWorld", mRandomSeed);
    // The voting record joins once a proposal was made (a game without one
    // sums as before).
    if (!mVoting.IsClear()) checksum.AddChecksum("ZVVoting", mVoting.GetChecksumValue());
    // The scenario's run joins once it has a trigger.
    if (ZVScenarioManager* scenario = mScenarioManager.Get()) scenario->GetChecksum(checksum);
}

void ZVWorld::RelinkUnit(RTSUnit& unit)
{
    if (unit.GetWorldLink() == nullptr || !unit.IsInWorldList()) return;
    RTSUnit* a = unit.GetPreviousInWorld();  // null: the header
    RTSUnit* b = unit.GetNextInWorld();
    if (a == nullptr && b == nullptr) return;  // alone in the list
    unit.RemoveFromWorldList();
    if (a == nullptr) a = b;
    if (b == nullptr) b = a;
    const int32_t x = unit.GetTileX();
    // a is the element to link after (null: the header), b the one after it.
    while (b != nullptr) {
        if (a != nullptr && a->GetTileX() > x) {
            b = a;
            a = a->GetPreviousInWorld();
            if (a == nullptr) break;
        } else if (b->GetTileX() >= x) {
            break;
        } else {
            a = b;
            b = b->GetNextInWorld();
        }
    }
    if (a == nullptr) {
        unit.InsertIntoWorldListAfter(mUnitListHead);
    } else {
        unit.InsertIntoWorldListAfter(*a);
    }
}

void ZVWorld::LinkNewUnits()
{
    const size_t count = mNewUnits.size();
    // A unit its class made for the running game is not on its tile yet;
    // units their makers already put there stay listed once. Queue order:
    // the regions list their units alike on every machine.
    for (size_t i = 0; i < count; ++i) {
        auto* unit = dynamic_cast<ZVUnit*>(mNewUnits[i].mUnit);
        ZVUnitClass* unitClass = unit != nullptr ? unit->GetClass() : nullptr;
        RTSTile* tile = unit != nullptr ? unit->GetTile() : nullptr;
        if (unitClass != nullptr && tile != nullptr && !tile->ContainsUnit(unit)) unitClass->AddToTile(*unit);
        // A placed unit joins the map's unit region table and unit grid (a
        // unit already there stays listed once).
        if (unitClass != nullptr && tile != nullptr && unit->GetWorldLink() != nullptr) unitClass->AddToRegionTable(*unit);
    }
    // A loaded game's units go back into the list in the order it was saved
    // in (a unit inserted beside its hint sits where no sorting puts it);
    // queued units the order does not name take their sorted places after.
    if (!mSavedUnitOrder.empty()) {
        std::vector<uint32_t> order;
        order.swap(mSavedUnitOrder);
        if (mUnitListHead.mFirst == nullptr) {
            std::unordered_map<uint32_t, RTSUnit*> queued;  // looked up only: the saved order is walked
            for (size_t i = 0; i < count; ++i) {
                RTSUnit* unit = mNewUnits[i].mUnit;
                if (unit->GetWorldLink() != nullptr) queued.emplace(unit->GetID(), unit);
            }
            RTSUnit* previous = nullptr;  // null: the header
            for (uint32_t id : order) {
                auto found = queued.find(id);
                if (found == queued.end() || found->second->IsInWorldList()) continue;
                if (previous == nullptr)
                    found->second->InsertIntoWorldListAfter(mUnitListHead);
                else
                    found->second->InsertIntoWorldListAfter(*previous);
                previous = found->second;
            }
            for (size_t i = 0; i < count; ++i) {
                RTSUnit* unit = mNewUnits[i].mUnit;
                if (unit->GetWorldLink() != nullptr && !unit->IsInWorldList()) LinkUnitSorted(*unit, nullptr);
            }
            return;
        }
    }
    bool hinted = false;
    for (size_t i = 0; i < count; ++i) hinted = hinted || mNewUnits[i].mHint != nullptr;
    if (hinted) {
        for (size_t i = 0; i < count; ++i) {
            RTSUnit* unit = mNewUnits[i].mUnit;
            if (unit->GetWorldLink() == nullptr) continue;  // units without a link stay off the list
            LinkUnitSorted(*unit, mNewUnits[i].mHint);
        }
        return;
    }
    // Without hints each unit would go before the first listed unit of its x
    // or above, later units first among equal x. The same order in one walk:
    // the batch sorted by x, later ones first, merged into the sorted list.
    std::vector<std::pair<RTSUnit*, size_t>> batch;
    batch.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        RTSUnit* unit = mNewUnits[i].mUnit;
        if (unit->GetWorldLink() == nullptr) continue;
        unit->RemoveFromWorldList();  // a unit queued again is placed anew
        batch.emplace_back(unit, i);
    }
    std::sort(batch.begin(), batch.end(), [](const auto& a, const auto& b) {
        const int32_t ax = a.first->GetTileX();
        const int32_t bx = b.first->GetTileX();
        return ax != bx ? ax < bx : a.second > b.second;
    });
    RTSUnit* previous = nullptr;  // null: the header
    for (const auto& [unit, index] : batch) {
        if (unit->IsInWorldList()) continue;  // queued twice: placed once
        const int32_t x = unit->GetTileX();
        RTSUnit* next = previous != nullptr ? previous->GetNextInWorld() : mUnitListHead.mFirst;
        while (next != nullptr && next->GetTileX() < x) {
            previous = next;
            next = next->GetNextInWorld();
        }
        if (previous == nullptr) {
            unit->InsertIntoWorldListAfter(mUnitListHead);
        } else {
            unit->InsertIntoWorldListAfter(*previous);
        }
        previous = unit;
    }
}

std::vector<uint32_t> ZVWorld::CollectUnitOrder() const
{
    std::vector<uint32_t> ids;
    for (RTSUnit* unit = mUnitListHead.mFirst; unit != nullptr; unit = unit->GetNextInWorld()) ids.push_back(unit->GetID());
    return ids;
}

RTSPlayer* ZVWorld::FindPlayerByNumber(int8_t number) const
{
    if (mPlayerCount < 2) return nullptr;
    for (uint32_t i = 1; i < mPlayerCount && i < krtsPlayerTableSize; ++i) {
        RTSPlayer* player = mPlayers[i];
        if (player != nullptr && static_cast<int8_t>(player->GetPlayerNumber()) == number) return player;
    }
    return nullptr;
}

ZVContagionManager* ZVWorld::GetContagionManager() const
{
    return mCalamityHelper ? mCalamityHelper->GetContagionManager() : nullptr;
}

void ZVWorld::SetCameraTransformationEx(const GETransformation& transformation, bool force)
{
    if (!force && mScenarioManager && mScenarioManager->GetHoldsCamera()) return;
    RTSWorld::SetCameraTransformation(transformation);
    gMainViewport.SetCamera(transformation);
}

void ZVWorld::SetMap(RTSMap* map)
{
    if (map == mMap) return;
    ForgetUnitsMap(mMap);
    DestroyMap();
    RTSWorld::SetMap(map);
}

ZVMap* ZVWorld::GetGameMap() const { return static_cast<ZVMap*>(mMap); }

void ZVWorld::DeletePendingObjects()
{
    SectionScope lock(mDeletionLock);
    while (!mDeletionQueue.empty()) {
        const PendingDeletion entry = mDeletionQueue.back();
        mDeletionQueue.pop_back();
        entry.mDestroy(entry.mObject);
    }
    gPendingDeletion = 0;
}

RTSUnit* ZVWorld::FindNearestUnitOnScreen(const GE2DPoint& point, const std::vector<uint32_t>& ids) const
{
    RTSUnit* best = nullptr;
    float bestDistance = 0.0f;
    for (uint32_t id : ids) {
        RTSUnit* unit = GetUnit(id);
        const ZVUnit* placed = dynamic_cast<const ZVUnit*>(unit);
        if (placed == nullptr) continue;  // no unit: nothing to measure
        GE2DPoint pixel;
        gMainViewport.ConvertWorldToPixel(placed->GetPosition3D(), pixel);
        const float distance = point.DistanceToSquared(pixel);
        if (best == nullptr || distance < bestDistance) {
            best = unit;
            bestDistance = distance;
        }
    }
    return best;
}

std::function<void(RTSPlayer&, std::FILE*)> ZVWorld::sWritePlayerMedia;
std::function<void(std::FILE*)> ZVWorld::sWriteMediaTables;

void ZVWorld::DumpLoadedMedia(FSFileSpec& file, bool leaks) const
{
    std::FILE* out = file;
    if (out == nullptr) return;
    for (uint32_t i = 0; i < mPlayerCount && i < krtsPlayerTableSize; ++i) {
        if (mPlayers[i] == nullptr) continue;
        if (sWritePlayerMedia) sWritePlayerMedia(*mPlayers[i], out);
        std::fputs("\n\n", out);
    }
    if (sWriteMediaTables) sWriteMediaTables(out);
    if (gTextureManager != nullptr) gTextureManager->DumpAllLoadedMedia(file);
    if (gModelManager != nullptr) gModelManager->DumpAllLoadedMedia(file);
    if (!leaks) return;
    const UMemoryPool<ZVComplexUnit>& pool = ZVComplexUnit::GetPool();
    std::fprintf(out, "\n\nUnit pool: %u units live, %u allocated, %u freed, at most %u at once.\n",
                 unsigned(pool.GetLiveCount()), unsigned(pool.GetAllocations()), unsigned(pool.GetFrees()),
                 unsigned(pool.GetHighWaterMark()));
    ZVComplexUnit::ReportLeakedUnits(out);
    UReferenceCounter::DumpAllLeakedReferences(out);
}

void ZVWorld::ReleasePlayerLoadIndexes()
{
    for (RTSPlayer* player : mPlayers) {
        if (player != nullptr) player->ReleaseLoadIndex();
    }
}

void ZVWorld::ReleaseAllUnits()
{
    const uint8_t wasClearing = mClearing.exchange(1);
    for (RTSPlayer* player : mPlayers) {
        if (player != nullptr) player->AddPendingUnits(false, true);
    }
    // Every unit leaves its owner; a full unit first stops where it stands
    // and dies, which lets go of what it holds of other units, and leaves
    // its family.
    const auto release = [](RTSUnit& unit) {
        auto* simple = dynamic_cast<ZVUnit*>(&unit);
        if (ZVComplexUnit* full = simple != nullptr ? simple->GetComplexUnit() : nullptr) {
            full->mCollisionState = 0;
            full->mCollisionTileX = full->mCollisionTileY = krtsNoTile;
            full->mCollisionResolutionCount = 0;
            full->Die(false, false, false, false, 0);
            // A mother and her young hold each other: neither would reach
            // its last reference.
            full->ReleaseFamily();
        }
        if (unit.GetOwner() != nullptr) unit.GetOwner()->QueueUnitRemoval(unit, false);
    };
    for (RTSUnit* unit = mUnitListHead.mFirst; unit != nullptr; unit = unit->GetNextInWorld()) release(*unit);
    // A player also holds units the world's list never takes (those without
    // a world link, as nature's still objects are): they go too, or they
    // would outlive their map and stand in the next map's record at the old
    // map's places.
    for (RTSPlayer* player : mPlayers) {
        if (player == nullptr) continue;
        for (RTSUnit* unit = player->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (!unit->GetIsQueuedForRemoval()) release(*unit);
    }
    for (RTSPlayer* player : mPlayers) {
        if (player == nullptr) continue;
        player->RemoveQueuedUnits();
        player->ReleasePendingUnits();
    }
    std::vector<NewUnit> queued;
    queued.swap(mNewUnits);
    for (NewUnit& entry : queued) entry.mUnit->ReleaseReference();
    mUnitListHead.mFirst = nullptr;
    mClearing = wasClearing;
}

void ZVWorld::CopyScenarioPlayers(std::vector<RTSPlayer*>& players) const
{
    const uint32_t count = mScenarioPlayerCount < krtsPlayerTableSize ? mScenarioPlayerCount : krtsPlayerTableSize;
    players.assign(mScenarioPlayerCount, nullptr);
    for (uint32_t i = 0; i < count; ++i) players[i] = mPlayers[i];
}

namespace {

// The position of the unit in a queue of pending changes, or end.
std::deque<RTSUnit*>::iterator FindIn(std::deque<RTSUnit*>& queue, const RTSUnit* unit)
{
    return std::find(queue.begin(), queue.end(), unit);
}

}  // namespace

void ZVWorld::QueueActiveUnitAdd(RTSUnit* unit, bool keepPendingRemoval)
{
    if (unit == nullptr || unit->GetID() == krtsNoUnitID) return;
    auto removal = FindIn(mActiveUnitRemovals, unit);
    const bool pendingRemoval = removal != mActiveUnitRemovals.end();
    if (FindIn(mActiveUnitAdds, unit) == mActiveUnitAdds.end() && !(keepPendingRemoval && pendingRemoval)) {
        unit->Reference();
        mActiveUnitAdds.push_back(unit);
    }
    if (!keepPendingRemoval && pendingRemoval) {
        mActiveUnitRemovals.erase(removal);
        unit->ReleaseReference();
    }
}

void ZVWorld::QueueActiveUnitRemoval(RTSUnit* unit, bool cancelPending)
{
    if (unit == nullptr) return;
    auto removal = FindIn(mActiveUnitRemovals, unit);
    if (removal != mActiveUnitRemovals.end()) {
        if (cancelPending) {
            mActiveUnitRemovals.erase(removal);
            unit->ReleaseReference();
        }
        return;
    }
    if (cancelPending && FindIn(mActiveUnitAdds, unit) != mActiveUnitAdds.end()) return;
    unit->Reference();
    mActiveUnitRemovals.push_back(unit);
}

void ZVWorld::ApplyActiveUnitChanges()
{
    std::deque<RTSUnit*> adds;
    adds.swap(mActiveUnitAdds);
    for (RTSUnit* unit : adds) {
        if (mActiveUnitIndex.count(unit->GetID()) == 0) {
            mActiveUnits.push_back(unit);
            unit->Reference();
            unit->Reference();
            mActiveUnitIndex[unit->GetID()] = unit;
        }
        unit->ReleaseReference();
    }
    std::deque<RTSUnit*> removals;
    removals.swap(mActiveUnitRemovals);
    // The active units that leave, found through the index, then taken out
    // in one pass over the list (the others keep their order).
    std::set<const RTSUnit*> leaving;
    for (RTSUnit* unit : removals) {
        auto indexed = mActiveUnitIndex.find(unit->GetID());
        if (indexed != mActiveUnitIndex.end() && indexed->second == unit) {
            mActiveUnitIndex.erase(indexed);
            leaving.insert(unit);
        }
    }
    if (!leaving.empty()) {
        std::deque<RTSUnit*> kept;
        for (RTSUnit* unit : mActiveUnits) {
            auto found = leaving.find(unit);
            if (found == leaving.end()) {
                kept.push_back(unit);
                continue;
            }
            leaving.erase(found);
            unit->ReleaseReference();
            unit->ReleaseReference();
        }
        mActiveUnits.swap(kept);
    }
    for (RTSUnit* unit : removals) unit->ReleaseReference();
}

void ZVWorld::AddGatherer(const RTSUnit* unit) { AddGathererById(KeyOf(unit)); }

void ZVWorld::RemoveGatherer(const RTSUnit* unit) { RemoveGathererById(KeyOf(unit)); }

void ZVWorld::RemoveGathererById(uint32_t id)
{
    auto found = mGatherCounts.find(id);
    if (found != mGatherCounts.end() && found->second > 0) --found->second;
}

// Reads never insert: a lookup (the user interface's too) must not change
// the resource check value.
int32_t ZVWorld::GetGathererCount(const RTSUnit* unit)
{
    auto found = mGatherCounts.find(KeyOf(unit));
    return found != mGatherCounts.end() ? found->second : 0;
}

int32_t ZVWorld::GetRubbleAmount(const RTSUnit* unit)
{
    auto found = mRubbleAmounts.find(KeyOf(unit));
    return found != mRubbleAmounts.end() ? found->second : 0;
}

void ZVWorld::SetRubbleAmount(const RTSUnit* unit, int32_t amount)
{
    auto found = mRubbleAmounts.find(KeyOf(unit));
    if (found == mRubbleAmounts.end()) {
        mRubbleAmounts.emplace(KeyOf(unit), amount);
        return;
    }
    found->second = amount;
    // The rubble is gone: the unit loses its rubble status.
    auto* simple = dynamic_cast<ZVUnit*>(const_cast<RTSUnit*>(unit));
    ZVUnitServices& services = ZVGetUnitServices();
    if (amount == 0 && simple != nullptr && services.mRemoveUnitStatus != nullptr)
        services.mRemoveUnitStatus(*simple, 76);
}

void ZVWorld::RebuildActiveUnits()
{
    ReleaseActiveUnits();
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld()) {
        auto* simple = dynamic_cast<ZVUnit*>(unit);
        ZVComplexUnit* f = simple != nullptr ? simple->GetComplexUnit() : nullptr;
        if (f == nullptr || f->mLinkedParent.Get() != nullptr || f->GetTileX() == krtsNoTile) continue;
        const ZVUnitClass* c = f->GetClass();
        const bool isStatic = c != nullptr && c->IsBuilding() && c->mMovementDomain == 0;
        if (!isStatic || f->mHitPoints < 1 || f->mConstructionComplete == 0) {
            if (mActiveUnitIndex.count(f->GetID()) != 0) continue;
            mActiveUnits.push_back(f);
            mActiveUnitIndex.emplace(f->GetID(), f);
            f->Reference();
            f->Reference();
        }
    }
}

void ZVWorld::ApplyAllSight()
{
    if (!IsSightCounted()) return;
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
        if (auto* simple = dynamic_cast<ZVUnit*>(unit)) simple->AddSightAt(unit->GetTileX(), unit->GetTileY());
    ZVCalamityManager::GetSingleton().ApplyAllSight();
    for (uint32_t i = 0; i < GetPlayerCount(); ++i)
        if (auto* player = dynamic_cast<ZVPlayer*>(GetPlayer(i))) player->mEvents.ApplyHeldSight(true);
}

void ZVWorld::RemoveAllSight()
{
    if (!IsSightCounted()) return;
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
        if (auto* simple = dynamic_cast<ZVUnit*>(unit)) simple->RemoveSightAt(unit->GetTileX(), unit->GetTileY());
    ZVCalamityManager::GetSingleton().RemoveAllSight();
    for (uint32_t i = 0; i < GetPlayerCount(); ++i)
        if (auto* player = dynamic_cast<ZVPlayer*>(GetPlayer(i))) player->mEvents.ApplyHeldSight(false);
}

void ZVWorld::SetSightSwitch(bool on)
{
    ZVComplexUnit::sRevealSwitch = on;
    ZVMap::SetFogOfWarEnabled(on);
}

void ZVWorld::SetScenarioEditorMode(bool on)
{
    gInScenarioEditor = on;
    ZVGetUnitServices().mEditorMode = on;
    ZVGetEconomyServices().mEditorMode = on;
}

bool ZVWorld::IsSightCounted() { return ZVComplexUnit::sRevealSwitch; }

void ZVWorld::SetSightCounted(bool on)
{
    if (on == IsSightCounted()) return;
    if (!on) {
        RemoveAllSight();
        SetSightSwitch(false);
        return;
    }
    SetSightSwitch(true);
    ExploreSeenTiles();
    ApplyAllSight();
}

void ZVWorld::ExploreSeenTiles()
{
    RTSMap* map = GetMap();
    if (map == nullptr) return;
    for (uint32_t y = 0; y < map->GetWidth(); ++y)
        for (uint32_t x = 0; x < map->GetWidth(); ++x)
            if (RTSTile* tile = map->GetTileAt(x, y); tile != nullptr && tile->GetVisibilityCounts() != nullptr)
                for (uint32_t slot = 0; slot < map->GetPlayerCount(); ++slot)
                    if (tile->GetVisibilityCount(slot) > 1) tile->SetVisibilityCount(1, slot);
}

uint32_t ZVWorld::GetResourceCheckValue(uint32_t flags) const
{
    if ((flags & 2u) == 0) return 0;
    uint32_t value = 0;
    for (const auto& [id, amount] : mRubbleAmounts) {
        if (amount != 0) value += static_cast<uint32_t>(amount) * 11u + id;
    }
    for (const auto& [id, count] : mGatherCounts) value += static_cast<uint32_t>(count) * 13u + id;
    return value;
}

void ZVWorld::DumpResourceMaps(std::FILE* file) const
{
    std::fprintf(file, "\n");
    std::fprintf(file, "OUT OF SYNCH DUMP:  **************  WORLD RUBBLE MAP COUNT  *************\n");
    for (const auto& [id, amount] : mRubbleAmounts) {
        if (amount == 0) continue;
        std::fprintf(file, "OUT OF SYNCH DUMP:  RUBBLE MAP COUNT: ID:%d - Amount:%d *************\n",
                     static_cast<int>(id), amount);
    }
    std::fprintf(file, "\nOUT OF SYNCH DUMP:  **************  WORLD Gather MAP COUNT: %d *************\n",
                 static_cast<int>(mGatherCounts.size()));
    for (const auto& [id, count] : mGatherCounts) {
        std::fprintf(file, "OUT OF SYNCH DUMP:  Gather MAP COUNT: ID:%d - Count:%d *************\n",
                     static_cast<int>(id), count);
    }
}

UWideString ZVReportGameStateChecksum(const UWideString& prefix, bool takeLock, const ESChecksum* expected,
                                      uint32_t slots)
{
    UWideString text = prefix;
    if (expected == nullptr) return text;
    ESChecksum computed(expected->GetIsVerboseMode());
    TSReadWriteLock* lock = takeLock ? gWorld.GetLock() : nullptr;
    if (lock != nullptr) lock->ReadLock();
    gWorld.GetChecksum(computed, slots);
    if (lock != nullptr) lock->ReadUnlock();
    UWideString part;
    sprintf(part, " Game state checksum: %u ", static_cast<unsigned>(computed.GetTotalChecksum()));
    text += part;
    std::vector<UWideString> errors;
    if (expected->Compare(computed, errors)) {
        text += " (checksum OK)";
    } else if (computed.GetIsVerboseMode()) {
        text += " (wrong checksum, see error log)";
        ESDebugOut("%s (wrong checksum, see following errors)\r\n", static_cast<const char*>(text));
        for (const UWideString& error : errors) ESDebugOut("%s", static_cast<const char*>(error));
        ESDebugOut("End checksum errors");
    } else {
        text += " (wrong checksum, game saved in release so extended info not available)";
        ESDebugOut("%s", static_cast<const char*>(text));
    }
    return text;
}

ZVWorldPresentationHooks& ZVGetWorldPresentationHooks()
{
    static ZVWorldPresentationHooks hooks;
    return hooks;
}
