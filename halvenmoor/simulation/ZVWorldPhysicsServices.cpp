/*
 * Connects the simulation's step to the world, its managers and the network session. Most methods
 * forward to an object that may be missing, and then do nothing or return a neutral value such as
 * 0. Messages and effects go through hook tables that the program fills, so an unset hook means
 * the action is skipped. A load or save takes two calls: PerformLoadOrSave keeps the request's id,
 * and SendLoadOrSaveResponse answers with it. ReportChecksum passes on the step's sum, by a
 * different route for host and client.
 */
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NESynchronousClient.h"
#include "corvane/network/NESynchronousServer.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVContagionManager.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/simulation/RTSWindSystem.h"
#include "halvenmoor/simulation/ZVSimulationMessages.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

// Takes the world's write lock, which UnlockWorld must release. A world without a lock object
// makes both calls do nothing.
void ZVWorldPhysicsServices::LockWorld()
{
    if (TSReadWriteLock* lock = mWorld.GetLock()) lock->WriteLock();
}

void ZVWorldPhysicsServices::UnlockWorld()
{
    if (TSReadWriteLock* lock = mWorld.GetLock()) lock->WriteUnlock();
}

float ZVWorldPhysicsServices::GetGameSpeedFactor() const
{
    return mWorld.GetGameSpeed();
}

float ZVWorldPhysicsServices::GetTimeOfDay() const
{
    return mWorld.GetTimeOfDay();
}

void ZVWorldPhysicsServices::SetTimeOfDay(float time)
{
    mWorld.SetTimeOfDay(time);
}

void ZVWorldPhysicsServices::UpdateWind(float seconds)
{
    if (RTSWindSystem* wind = mWorld.GetWindSystem()) wind->Update(seconds);
}

void ZVWorldPhysicsServices::UpdatePathManager()
{
    gPathManager.Update();
}

namespace {

// With the check on, a unit's record of the zones that list it that parts
// from the zones' lists stops the game at once, naming both.
void CheckZoneListings(uint32_t nowMs, const char* when)
{
    if (!ZVZoneBase::ListingChecksOn()) return;
    // An empty description means that the units' records and the zones' lists agree.
    const std::string drift = ZVZoneBase::DescribeListingDrift(ZVComplexUnit::GetLiveUnits());
    if (drift.empty()) return;
    // The message goes out first because abort ends the process without returning here or running
    // destructors.
    std::fprintf(stderr, "zone listings parted %s the zone step at %u ms: %s\n", when, unsigned(nowMs), drift.c_str());
    std::abort();
}

} // namespace

// Checks the listings on both sides of the update, so the message tells whether they parted during
// the zone step or had already parted before it.
void ZVWorldPhysicsServices::UpdateZones(uint32_t nowMs)
{
    ZVZoneManager* zones = mWorld.GetZoneManager();
    if (zones == nullptr) return;
    CheckZoneListings(nowMs, "before");
    zones->Update(nowMs);
    CheckZoneListings(nowMs, "after");
}

uint32_t ZVWorldPhysicsServices::GetZoneChecksum() const
{
    const ZVZoneManager* zones = mWorld.GetZoneManager();
    // No zone manager counts as 0, which leaves a sum it is added to unchanged.
    return zones != nullptr ? zones->GetChecksum() : 0;
}

void ZVWorldPhysicsServices::UpdateCalamities(float stepMs) { ZVCalamityManager::GetSingleton().Update(stepMs); }

// Joins the calamities' and the contagion's checksums in one number by unsigned addition, which
// wraps on overflow. A world without a contagion manager adds 0 for it.
uint32_t ZVWorldPhysicsServices::GetCalamityChecksum() const
{
    const ZVContagionManager* contagion = mWorld.GetContagionManager();
    return ZVCalamityManager::GetSingleton().GetChecksum() + (contagion != nullptr ? contagion->GetChecksumValue() : 0);
}

float ZVWorldPhysicsServices::GetNightFall() const
{
    const ZVMap* map = mWorld.GetGameMap();
    return map != nullptr ? map->GetNightFallLevel() : 0.0f;
}

void ZVWorldPhysicsServices::DumpCalamities(std::FILE* file) const
{
    ZVCalamityManager::GetSingleton().DumpOutOfSynchInformation(file);
    // A game that never had a contagion group dumps as it did without them.
    const ZVContagionManager* contagion = mWorld.GetContagionManager();
    // Either a live helper or a unique number other than 0 is enough for the contagion part to be
    // written.
    if (contagion != nullptr && (contagion->GetHelperCount() != 0 || contagion->GetUniqueNumber() != 0))
        contagion->DumpOutOfSynchInformation(file);
}

void ZVWorldPhysicsServices::UpdateEffects(float elapsedMs, uint32_t nowMs)
{
    const ZVWorldPresentationHooks& presentation = ZVGetWorldPresentationHooks();
    if (presentation.mUpdateEffects) presentation.mUpdateEffects(mWorld, elapsedMs, nowMs);
}

uint32_t ZVWorldPhysicsServices::GetPlayersChecksum(uint32_t) const
{
    // By table index, so the order in which machines joined cannot matter.
    uint32_t sum = 0;
    for (uint32_t index = 0; index < mWorld.GetPlayerCount(); ++index) {
        if (RTSPlayer* player = mWorld.GetPlayer(index)) {
            // Each player gets a fresh checksum object, so no total carries over from the player
            // before. The totals are cut to 32 bits and added with wraparound, and empty slots add
            // nothing.
            ESChecksum checksum(false);
            player->GetChecksum(checksum);
            sum += static_cast<uint32_t>(checksum.GetTotalChecksum());
        }
    }
    return sum;
}

uint32_t ZVWorldPhysicsServices::GetWorldChecksum(uint32_t) const
{
    ESChecksum checksum(false);
    mWorld.GetChecksum(checksum);
    return static_cast<uint32_t>(checksum.GetTotalChecksum());
}

uint32_t ZVWorldPhysicsServices::GetContinentChecksum() const
{
    return gAIContinentManager.GetChecksum();
}

uint32_t ZVWorldPhysicsServices::GetPlayerCount() const
{
    return mWorld.GetPlayerCount();
}

void ZVWorldPhysicsServices::UpdateCamera(float seconds) { mWorld.mCameraControl.Update(seconds); }

// Player removals are taken out first and go to mPlayerRemoved, so they need neither an execution
// context nor the hook. Other messages run through mExecute, and only when both the context and
// the hook are set.
void ZVWorldPhysicsServices::ExecuteMessage(NEMessage& message)
{
    if (message.GetType() == knemtRemovePlayer) {
        const auto& removal = static_cast<const NEMRemovePlayer&>(message);
        if (mPlayerRemoved)
            mPlayerRemoved(removal.GetPlayerIndex(), removal.GetWasBooted(), removal.GetPlayerIsOOS(),
                           removal.GetGameIsExiting());
        // Returns even when mPlayerRemoved is unset, so a removal never reaches the game message
        // hook.
        return;
    }
    const ZVSimulationMessageHooks& hooks = ZVGetSimulationMessageHooks();
    if (mExecution != nullptr && hooks.mExecute) hooks.mExecute(message, *mExecution);
}

void ZVWorldPhysicsServices::PerformLoadOrSave(NEMessage& message, long& result)
{
    const ZVSimulationMessageHooks& hooks = ZVGetSimulationMessageHooks();
    uint32_t request = 0;
    // The hook both recognises the message and fills in the request's id. For another kind of
    // message it returns false, and result and the stored id stay as they were.
    if (!hooks.mLoadOrSaveRequest || !hooks.mLoadOrSaveRequest(message, request)) return;
    // Kept in a member because the answer is built later, in SendLoadOrSaveResponse, which is not
    // given the message.
    mLoadOrSaveRequest = request;
    // The first failure of the requests stands.
    const bool isHost = dynamic_cast<NESynchronousServer*>(mCommunications) != nullptr;
    const long own = mLoadOrSave ? mLoadOrSave(message, isHost) : 0;
    // A result of 0 means no failure so far. If the first request gives 7 and the next gives 9,
    // result stays 7.
    if (result == 0) result = own;
}

// Answers the stored request, then resets the scenario's area timers and reports the result. The
// answer is built from the request's id alone; result goes only to mLoadOrSaveDone. The last two
// steps run even when no answer could be sent.
void ZVWorldPhysicsServices::SendLoadOrSaveResponse(long result)
{
    const ZVSimulationMessageHooks& hooks = ZVGetSimulationMessageHooks();
    if (auto* host = dynamic_cast<NESynchronousServer*>(mCommunications); host != nullptr && hooks.mLoadOrSaveResponse) {
        NEMessageRef<> own(hooks.mLoadOrSaveResponse(mLoadOrSaveRequest));
        // The host logs its answer directly instead of sending it, so it sets its own slot on the
        // message first.
        own->SetOriginatingSlot(kneSlotHost);
        host->LogResponse(own.Get());
    } else if (auto* client = dynamic_cast<NESynchronousClient*>(mCommunications);
               client != nullptr && hooks.mLoadOrSaveResponse) {
        client->ProcessGuaranteedLocalUserInput(hooks.mLoadOrSaveResponse(mLoadOrSaveRequest), kneSlotAll);
    }
    // The areas build their tiles afresh on every machine alike.
    if (ZVScenarioManager* scenario = mWorld.GetScenarioManager()) scenario->ResetAreaTimers();
    if (mLoadOrSaveDone) mLoadOrSaveDone(result);
}

// Returns false and leaves both outputs untouched when there is no local player. Index 0 stands
// for none here, so the table is not asked for it.
bool ZVWorldPhysicsServices::GetLocalStatistics(uint32_t& statistic20, uint32_t& statistic21) const
{
    if (mWorld.mLocalPlayer == 0) return false;
    auto* player = dynamic_cast<ZVPlayer*>(mWorld.GetPlayer(mWorld.mLocalPlayer));
    if (player == nullptr) return false;
    statistic20 = player->mStatistics.GetStatistic(20);
    statistic21 = player->mStatistics.GetStatistic(21);
    return true;
}

void ZVWorldPhysicsServices::IncrementCommunicationTicksProcessed()
{
    if (mCommunications != nullptr) mCommunications->IncrementNumberOfCTsProcessedInPhysics();
}

uint32_t ZVWorldPhysicsServices::GetCommunicationTicksProcessed() const
{
    return mCommunications != nullptr ? mCommunications->GetNumberOfCTsProcessedInPhysics() : 0;
}

uint32_t ZVWorldPhysicsServices::GetCurrentCommunicationTick() const
{
    return mCommunications != nullptr ? mCommunications->GetCurrentCommunicationsTick() : 0;
}

void ZVWorldPhysicsServices::ReportChecksum(uint32_t communicationsTick, uint32_t sum)
{
    // The observer comes before the null test, so it sees the sums of a game without a
    // communications object too.
    if (mChecksumObserver) mChecksumObserver(communicationsTick, sum);
    if (mCommunications == nullptr) return;
    // The host enters its own sum straight into its log under the host's slot, while a client
    // sends the same kind of message. The tick travels with the sum, so it is clear which step the
    // sum belongs to.
    if (auto* host = dynamic_cast<NESynchronousServer*>(mCommunications)) {
        NEMWorldDatabaseChecksumResponse own(communicationsTick, sum);
        own.SetOriginatingSlot(kneSlotHost);
        host->LogChecksumResponse(&own);
    } else if (auto* client = dynamic_cast<NESynchronousClient*>(mCommunications)) {
        client->SendAMessage(new NEMWorldDatabaseChecksumResponse(communicationsTick, sum));
    }
}

ZVSimulationMessageHooks& ZVGetSimulationMessageHooks()
{
    // Built on the first call and shared by every caller after that. The reference stays valid
    // until the program ends, so hooks set through it are the ones the methods above read.
    static ZVSimulationMessageHooks hooks;
    return hooks;
}
