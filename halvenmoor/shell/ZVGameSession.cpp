#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVPlayWiringComputerPlayers.h"

#include <map>
#include <mutex>
#include <utility>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/network/NESynchronousClient.h"
#include "corvane/network/NESynchronousServer.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/util/UShutdown.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUUWorkOrders.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/orders/ZVUnitStateNames.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVGroupPathRequests.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/hud/ZVHUDStatusIcons.h"
#include "halvenmoor/shell/ZVCalamityWiring.h"
#include "halvenmoor/shell/ZVChatWiring.h"
#include "halvenmoor/shell/ZVCheatCodes.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/shell/ZVFastSelection.h"
#include "halvenmoor/shell/ZVGameSessionCheats.h"
#include "halvenmoor/uishell/ZVWorldClickScene.h"
#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/shell/ZVGameSessionEconomy.h"
#include "halvenmoor/shell/ZVGameSessionOrders.h"
#include "halvenmoor/shell/ZVGameSessionPlayerHooks.h"
#include "halvenmoor/shell/ZVGameSessionSeamHooks.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVNetworkSave.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGameConversion.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldStart.h"

namespace {

ZVGameSession* gCurrentSession = nullptr;

ZVUnitClassUpgrade* OwnersUpgrade(RTSPlayer* owner, int32_t classId)
{
    auto* player = dynamic_cast<ZVPlayer*>(owner);
    return player != nullptr ? player->GetUnitClassUpgrade(classId) : nullptr;
}

// The owners' media references on unit classes taken through the units'
// hooks, by player number and class id. Units that the running game makes
// without taking one (loaded, placed by the map) still give one back when
// they go: only references the hooks took are given back, so the ones the
// players' trees hold are never dropped by them.
std::mutex gUnitMediaLock;
std::map<std::pair<uint32_t, int32_t>, int32_t> gUnitMediaHeld;

void ForgetUnitMedia()
{
    std::lock_guard<std::mutex> lock(gUnitMediaLock);
    gUnitMediaHeld.clear();
}

// The owner's media reference on a unit's class: through the data
// pre-loading thread when asked and it runs, else at once.
void AcquireClassMedia(RTSPlayer* owner, int32_t classId, bool viaPreloader)
{
    auto* player = dynamic_cast<ZVPlayer*>(owner);
    if (player == nullptr || classId < 0) return;
    {
        std::lock_guard<std::mutex> lock(gUnitMediaLock);
        ++gUnitMediaHeld[{player->GetPlayerNumber(), classId}];
    }
    if (viaPreloader && gDataPreLoading != nullptr)
        gDataPreLoading->PostLoadUnitClass(player->GetPlayerNumber(), uint32_t(classId), false);
    else
        player->AcquireUnitClassMedia(classId);
}

void ReleaseClassMedia(RTSPlayer* owner, int32_t classId, bool viaPreloader)
{
    auto* player = dynamic_cast<ZVPlayer*>(owner);
    if (player == nullptr || classId < 0) return;
    {
        std::lock_guard<std::mutex> lock(gUnitMediaLock);
        const auto held = gUnitMediaHeld.find({player->GetPlayerNumber(), classId});
        if (held == gUnitMediaHeld.end()) return;
        if (--held->second == 0) gUnitMediaHeld.erase(held);
    }
    // A world being cleared, or a program ending, gives its references back
    // at once.
    if (viaPreloader && gDataPreLoading != nullptr && gWorld.mClearing == 0 && !UShutdownInProgress())
        gDataPreLoading->PostUnloadUnitClass(player->GetPlayerNumber(), uint32_t(classId));
    else
        player->ReleaseUnitClassMedia(classId);
}

// The pre-loading thread's work on a player's unit class: the media and the
// data taken or given back together. A player or class that does not exist
// is left alone.
void PreloadUnitClassMedia(uint32_t playerNumber, uint32_t classId, bool load)
{
    auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(playerNumber));
    if (player == nullptr || classId > uint32_t(kzvMaxUnitClassId) || ZVGetUnitClass(int32_t(classId)) == nullptr)
        return;
    if (load) {
        player->AcquireUnitClassMedia(int32_t(classId));
        player->AcquireUnitClassData(int32_t(classId));
    } else {
        player->ReleaseUnitClassMedia(int32_t(classId));
        player->ReleaseUnitClassData(int32_t(classId));
    }
}

void LoadIconTextures(int32_t calamityId, int32_t templateId)
{
    if (ZVButtonObjectMedia* button = ZVStatusIconButton(calamityId, templateId)) button->LoadTextures();
}

void UnloadIconTextures(int32_t calamityId, int32_t templateId)
{
    if (ZVButtonObjectMedia* button = ZVStatusIconButton(calamityId, templateId)) button->UnloadTextures();
}

void RemoveUnitStatus(ZVUnit& unit, int32_t status) { ZVUnitClass::RemoveUnitStatus(status, unit); }

// The area number of the map analysis's continent at a tile (-1: none).
int32_t TileAreaNumber(int32_t tileX, int32_t tileY)
{
    const ZVAIContinent* continent = gAIContinentManager.GetContinentAt(tileX, tileY);
    return continent != nullptr ? int32_t(continent->GetContinentID()) : -1;
}

bool IsComputerPlayer(const RTSPlayer* player)
{
    const auto* game = dynamic_cast<const ZVPlayer*>(player);
    return game != nullptr && !game->IsHuman();
}

void UnitIdle(RTSPlayer* owner, ZVComplexUnit& unit)
{
    if (auto* player = dynamic_cast<ZVPlayer*>(owner)) player->OnUnitIdle(unit);
}

void UnitGoalsFinished(RTSPlayer* owner, ZVComplexUnit& unit)
{
    if (auto* player = dynamic_cast<ZVPlayer*>(owner)) player->OnUnitGoalsFinished(unit);
}

// The bonus units of a one-shot technology gather at the player's class of
// define 4 for its epoch.
int32_t BonusAnchorClass(const RTSPlayer& owner)
{
    const auto* player = dynamic_cast<const ZVPlayer*>(&owner);
    return player != nullptr ? player->GetCivSpecificUnitClassID(4) : 0;
}

// A kill counts for the killer's player (units killed, buildings destroyed),
// a loss for the owner's.
void CountStatistic(RTSPlayer* player, uint32_t statistic)
{
    if (auto* game = dynamic_cast<ZVPlayer*>(player)) game->mStatistics.IncreaseStatistic(statistic, 1);
}

void CancelPathRequests(ZVComplexUnit& unit) { gPathManager.CancelUnitRequests(&unit, true); }

void RequestPath(ZVComplexUnit& unit, int32_t tileX, int32_t tileY)
{
    gPathManager.RequestPath(&unit, U2DPoint<long>(unit.GetTileX(), unit.GetTileY()), U2DPoint<long>(tileX, tileY));
}

bool FindBoundedPath(ZVComplexUnit& unit, bool water, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
                     int32_t window, std::vector<GE3DPoint>& path)
{
    const ZVAITerrainView* view = gPathManager.GetTerrainView();
    if (view == nullptr) return false;
    std::uint8_t status = 0;
    return gPathManager.FindPathInBox(&unit, *view, water ? ZVPathManager::kWaterMovement : ZVPathManager::kLandMovement,
                                      U2DPoint<long>(fromX, fromY), U2DPoint<long>(toX, toY), path, window, status);
}

void StartUpdating(ZVComplexUnit& unit)
{
    if (gCurrentSession != nullptr) gCurrentSession->GetWorld().QueueActiveUnitAdd(&unit, false);
}

// The owner applies the change after the units' step; an order given with
// it goes in front of the unit's current one.
void DeferStateChange(RTSPlayer* owner, ZVComplexUnit& unit, int32_t state, ZVUnitGoal* order)
{
    auto* player = dynamic_cast<ZVPlayer*>(owner);
    if (player == nullptr) {
        delete order;
        return;
    }
    player->AddUnitStateChange(
        ZVPUnitStateChange(ZVPUnitStateChange::kSetState, &unit, state, 0, order, order != nullptr ? 1 : 0, 0));
}

ZVUnitGoal* MakeAttackGoal(ZVComplexUnit& unit, ZVComplexUnit& target)
{
    return new ZVUGAttackUnit(&unit, &target, false);
}

ZVComplexUnit* ShotTarget(const ZVComplexUnit& unit)
{
    return ZVGetGoalTargetUnit(unit.GetCurrentGoal());
}

// The attack goals wait on the weapon's reload timer.
int32_t ReloadCounter(const ZVComplexUnit& unit) { return unit.mCombat.mReloadTimer; }

void EnterClassState(ZVComplexUnit& unit)
{
    if (ZVUnitClass* unitClass = unit.GetClass()) unitClass->EnterState(unit);
}

// A new game from the pre-loading thread: the running game goes, then the
// world starts the assembled one under its own locks.
void AdoptNewGame(ZVGameState& state)
{
    if (gCurrentSession == nullptr) return;
    ZVWorld& world = gCurrentSession->GetWorld();
    if (TSReadWriteLock* lock = world.GetLock()) lock->WriteLock();
    world.Clear();
    if (ZVPhysics* physics = gCurrentSession->GetSimulation()) {
        if (state.mLoadSucceeded == 0) {
            // A new game's lock-step generator starts from the game's seed alone.
            physics->Reset();
            physics->GetRandomNumberGenerator().SetSeed(state.mRandomMapSeed);
        } else {
            // A saved game read its simulation record (generator, clock and
            // step counts) as it was read: the reset drops only the running
            // game's queues, and the record comes back over it.
            FSMemoryFile record;
            const bool kept = physics->Save(record) == 0;
            physics->Reset();
            record.SetPosition(0, 0, false);
            if (kept) physics->Load(record);
        }
    }
    if (TSReadWriteLock* lock = world.GetLock()) lock->WriteUnlock();
    // Campaign games (kinds 1, 2 and 4) carry the players' state over.
    const int32_t kind = state.mGameOptions.mGameKind;
    const bool carryOver = kind == 1 || kind == 2 || kind == 4;
    if (carryOver) world.CapturePlayerState();
    world.StartGame(state, false);
    if (carryOver) world.RestorePlayerState();
}

// A saved game from the save/load thread, which holds the state's write
// lock: the world lock is taken here around the whole change (a conversion
// run holds it already).
long StartLoadedGame(ZVGameState& state)
{
    if (gCurrentSession == nullptr) return 9;
    ZVWorld& world = gCurrentSession->GetWorld();
    TSReadWriteLock* lock = ZVIsConvertingSavedGames() ? nullptr : world.GetLock();
    if (lock != nullptr) lock->WriteLock();
    world.CapturePlayerState();
    world.Clear();
    world.StartGame(state, true);
    world.RestorePlayerState();
    if (lock != nullptr) lock->WriteUnlock();
    return 0;
}

} // namespace

ZVGameSession* ZVGameSession::GetCurrent() { return gCurrentSession; }

ZVGameSession::ZVGameSession(ZVWorld& world, ZVSelectionSequence& sequence)
    : mWorld(world), mServices(std::make_unique<ZVWorldPhysicsServices>(world)),
      mExecution(std::make_unique<ZVWorldExecution>(world, sequence))
{
    gCurrentSession = this;
    ZVUISetPlayedExecution(mExecution.get());
    ZVMessage::RegisterGameMessages();
    mServices->SetMessageExecution(mExecution.get());
    ZVInstallSelectionFollowing(*mExecution);
    ZVInstallComputerPlayerExecution(*mExecution);
    ZVInstallChatOutlets(*mExecution);
    ZVInstallUnitGifts(*mExecution);
    ZVInstallSimulationPosts(*mExecution);
    ZVInstallCalamityHooks(*mExecution);
    // A cheat message runs the program's cheat table (none: nothing).
    mExecution->mRunCheat = [](uint32_t cheat, uint32_t player, uint32_t argument) {
        if (gCheatCodes != nullptr) gCheatCodes->Execute(cheat, player, argument);
    };
    mExecution->mRebuildMinimap = [] {
        if (gMiniMap != nullptr) gMiniMap->RebuildTexture();
    };
    // A new game speed changes the simulation's step length (the time one
    // tick stands for), as its tick length's change does.
    mExecution->mApplyGameSpeed = [] {
        if (gCurrentSession != nullptr && gCurrentSession->GetSimulation() != nullptr) {
            ZVPhysics* physics = gCurrentSession->GetSimulation();
            physics->SetTickLength(physics->GetTickLengthSeconds());
        }
    };
    mExecution->mApplyPendingChanges = [] {
        if (gCurrentSession != nullptr && gCurrentSession->GetSimulation() != nullptr)
            gCurrentSession->GetSimulation()->ApplyPendingChanges();
    };
    // Once a step the players' selections and moving groups drop dead units.
    mServices->mAfterPlayersUpdate = [execution = mExecution.get()] { execution->UpdatePlayerOrders(); };
    // Every machine's save of a network game, between ticks.
    mServices->mLoadOrSave = [](NEMessage& request, bool isHost) {
        return ZVPerformLoadOrSave(static_cast<const ZVMLoadOrSaveGame&>(request), isHost);
    };

    ZVCombatServices& combat = ZVGetCombatServices();
    combat.mIsComputerPlayer = &IsComputerPlayer;
    combat.mCancelPathRequests = &CancelPathRequests;
    combat.mRequestPath = &RequestPath;
    combat.mFindBoundedPath = &FindBoundedPath;
    combat.mStartUpdating = &StartUpdating;
    combat.mMakeAttackGoal = &MakeAttackGoal;
    combat.mDeferStateChange = &DeferStateChange;
    combat.mUnitIdle = &UnitIdle;
    combat.mUnitGoalsFinished = &UnitGoalsFinished;
    combat.mSeenByDetector = &ZVPlayer::IsSeenByDetector;
    ZVGetOneShotInterface().mBonusAnchorClass = &BonusAnchorClass;
    // A one-shot's unit shows the event's effects, as its class plays them.
    ZVGetOneShotInterface().mEventEffects = [](ZVComplexUnit& unit, int32_t event) {
        if (event >= 0) unit.CreateEvent(uint32_t(event), 0, nullptr, false, false);
    };
    combat.mCountStatistic = &CountStatistic;
    ZVGetWeaponServices().mGetShotTarget = &ShotTarget;
    ZVSetReloadCounterReader(&ReloadCounter);
    ZVComplexUnit::SetStateHandler(&EnterClassState);
    ZVComplexUnit::SetStateNamer(&ZVGetStateCodeName);
    ZVComplexUnit::LoadPromotionRecord();
    ZVUnitServices& units = ZVGetUnitServices();
    units.mGetUpgrade = &OwnersUpgrade;
    units.mAcquireClassMedia = &AcquireClassMedia;
    units.mReleaseClassMedia = &ReleaseClassMedia;
    units.mLoadIconTextures = &LoadIconTextures;
    units.mUnloadIconTextures = &UnloadIconTextures;
    units.mRemoveUnitStatus = &RemoveUnitStatus;
    units.mTileAreaNumber = &TileAreaNumber;
    // A class's media are let go at the simulation's time.
    units.mNowMs = [] { return int32_t(ZVGetSimulationClock().mNowMs); };
    ZVInstallEconomyHooks(world);
    ZVInstallGroupPathRequests(gPathManager);
    ZVInstallCombatHooks();
    ZVInstallOrderHooks(world);
    ZVInstallPlayerHooks();
    ZVInstallSeamHooks();
    ZVCivPowersManager::InstallPowerServices();
    if (gCheatCodes != nullptr) ZVInstallCheatHooks(*gCheatCodes);
    ZVInstallComputerPlayerServices(world);
    // The players' times (eliminations, statistics, herds, grants) are the
    // simulation's.
    gPlayerServices.mGameTime = [] { return ZVGetSimulationClock().mNowMs; };
    // Their per-tick update runs over the step's length, and their draws
    // (the periodic grants' shuffle) come from the one lock-step generator.
    gPlayerServices.mTickLength = [] { return ZVGetSimulationClock().mStepMilliseconds; };
    gPlayerServices.mRandomBetween = [](int32_t low, int32_t high) {
        return gPhysicsThread != nullptr ? gPhysicsThread->GetRandomIntegerBetween(low, high) : low;
    };

    ZVGetWorldStartHooks().mWorldInstalled = [](ZVWorld&) {
        if (gCurrentSession != nullptr) gCurrentSession->OnWorldInstalled();
    };
    ZVGetWorldStartHooks().mSimulationStarted = [] {
        if (gCurrentSession != nullptr && gCurrentSession->GetSimulation() != nullptr)
            gCurrentSession->GetSimulation()->SetGameStarted(true);
    };
    // The communications object keeps the local player's index (its own
    // drop and a reconnection name that player) and, once a switch made
    // another player local, that player's slot: a joining machine takes it
    // as the slot its inputs and the inputs meant for it go by, the host
    // enters it for the local player in its table of players' machines. A
    // player of no machine (slot 255) changes neither.
    ZVGetWorldStartHooks().mSetLocalPlayer = [](uint32_t index) {
        if (gCurrentSession == nullptr) return;
        if (NESynchronousCommunications* c = gCurrentSession->GetServices().GetCommunications())
            c->SetPlayerNumber(index);
    };
    ZVGetWorldStartHooks().mSetLocalSlot = [](uint8_t slot) {
        if (gCurrentSession == nullptr || slot == kneSlotAll) return;
        NESynchronousCommunications* c = gCurrentSession->GetServices().GetCommunications();
        if (auto* client = dynamic_cast<NESynchronousClient*>(c)) {
            if (slot != kneSlotHost) client->SetMySendToSlot(slot);
        } else if (auto* host = dynamic_cast<NESynchronousServer*>(c)) {
            if (gWorld.mLocalPlayer <= krtsMaxPlayerIndex)
                host->SetSendToSlotForPlayer(static_cast<uint8_t>(gWorld.mLocalPlayer), slot);
        }
    };
    ZVGetPreLoadSeams().adoptGame = &AdoptNewGame;
    ZVGetPreLoadSeams().unitClassMedia = &PreloadUnitClassMedia;
    ZVGetSaveLoadOperationSeams().startLoadedGame = &StartLoadedGame;
    // A loaded game's remembered images find their viewers by the saved
    // player number (without it every image would be dropped on loading).
    gDoppelgangerManager.mServices.mPlayerByNumber = [](uint32_t number) -> RTSPlayer* {
        return number <= krtsMaxPlayerIndex ? gWorld.FindPlayerByNumber(int8_t(number)) : nullptr;
    };
    // Computer players keep no remembered images.
    gDoppelgangerManager.mServices.mIsComputerPlayer = &IsComputerPlayer;
    OnWorldInstalled();
}

ZVGameSession::~ZVGameSession()
{
    mServices->SetMessageExecution(nullptr);
    // A session made since holds the hooks now.
    if (gCurrentSession != this) return;
    AttachSimulation(nullptr);
    gCurrentSession = nullptr;
    ZVUISetPlayedExecution(nullptr);
    ZVGetPreLoadSeams().adoptGame = nullptr;
    ZVGetPreLoadSeams().unitClassMedia = nullptr;
    ZVGetSaveLoadOperationSeams().startLoadedGame = nullptr;
    ZVGetWorldStartHooks().mWorldInstalled = nullptr;
    ZVGetWorldStartHooks().mSimulationStarted = nullptr;
    ZVGetWorldStartHooks().mSetLocalPlayer = nullptr;
    ZVGetWorldStartHooks().mSetLocalSlot = nullptr;
    ZVComplexUnit::SetStateHandler(nullptr);
    ZVComplexUnit::SetStateNamer(nullptr);
    ZVGetWeaponServices().mGetShotTarget = nullptr;
    ZVSetReloadCounterReader(nullptr);
    ZVCombatServices& combat = ZVGetCombatServices();
    combat.mIsComputerPlayer = nullptr;
    combat.mCancelPathRequests = nullptr;
    combat.mRequestPath = nullptr;
    combat.mFindBoundedPath = nullptr;
    combat.mStartUpdating = nullptr;
    combat.mMakeAttackGoal = nullptr;
    combat.mDeferStateChange = nullptr;
    combat.mUnitIdle = nullptr;
    combat.mUnitGoalsFinished = nullptr;
    combat.mSeenByDetector = nullptr;
    ZVGetOneShotInterface().mBonusAnchorClass = nullptr;
    ZVGetOneShotInterface().mEventEffects = nullptr;
    combat.mCountStatistic = nullptr;
    combat.mFirstPlayer = nullptr;
    combat.mLocalPlayer = nullptr;
    ZVUnitServices& units = ZVGetUnitServices();
    units.mGetUpgrade = nullptr;
    units.mAcquireClassMedia = nullptr;
    units.mReleaseClassMedia = nullptr;
    units.mLoadIconTextures = nullptr;
    units.mUnloadIconTextures = nullptr;
    units.mRemoveUnitStatus = nullptr;
    units.mTileAreaNumber = nullptr;
    units.mNowMs = nullptr;
    units.mMap = nullptr;
    ForgetUnitMedia();
    ZVRemoveEconomyHooks();
    ZVRemoveCalamityHooks();
    ZVRemoveGroupPathRequests();
    ZVRemoveCombatHooks();
    ZVRemoveOrderHooks();
    ZVRemovePlayerHooks();
    ZVRemoveSeamHooks();
    ZVCivPowersManager::RemovePowerServices();
    if (gCheatCodes != nullptr) ZVRemoveCheatHooks(*gCheatCodes);
    ZVRemoveComputerPlayerServices();
    gPlayerServices.mGameTime = nullptr;
    gPlayerServices.mTickLength = nullptr;
    gPlayerServices.mRandomBetween = nullptr;
    gDoppelgangerManager.mServices.mPlayerByNumber = nullptr;
    gDoppelgangerManager.mServices.mIsComputerPlayer = nullptr;
}

void ZVGameSession::AttachSimulation(ZVPhysics* physics)
{
    if (mPhysics != nullptr && gPhysicsThread == mPhysics) gPhysicsThread = nullptr;
    mPhysics = physics;
    URandom* random = physics != nullptr ? &physics->GetRandomNumberGenerator() : nullptr;
    ZVGetUnitServices().mRandom = random;
    ZVGetSimulationClock().mRandom = random;
    if (physics != nullptr) gPhysicsThread = physics;
}

void ZVGameSession::OnWorldInstalled()
{
    // The players the references were taken for have gone with the world.
    ForgetUnitMedia();
    ZVGetUnitServices().mMap = mWorld.GetGameMap();
    ZVCombatServices& combat = ZVGetCombatServices();
    combat.mFirstPlayer = mWorld.GetPlayer(0);
    combat.mLocalPlayer = mWorld.GetPlayer(mWorld.mLocalPlayer);
    // A new world may come with other data: its descriptors are looked up afresh.
    ZVReleaseSimulationDescriptors();
    ZVApplyBasePopulationLimit(mWorld);
}
