// The world's game start: the empty world takes over what the game state
// holds (options, map, managers, players with their units, teams, saved
// values), derives the per-game structures and is left running. A new game,
// a scenario and a loaded game run the same sequence; the state's flags say
// which. Progress goes out at fixed points (0.5, then 16/30 .. 29/30).

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "corvane/error/ESError.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/calamities/ZVPCalamityHelper.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/orders/ZVUUClassValues.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIMapTerrainView.h"
#include "halvenmoor/pathing/ZVInfluenceTable.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/scenario/ZVCampaignProgress.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/world/ZVGameStartState.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/simulation/RTSWindSystem.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVEventEffects.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/world/ZVEnvironmentManager.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "halvenmoor/world/ZVWorldStart.h"

extern UResourceFile* gResource;

namespace {

void Post(float progress)
{
    if (const auto& post = ZVGetWorldStartHooks().mPostLoadProgress) post(progress);
}
void PostStep(int step) { Post(static_cast<float>(step) / 30.0f); }

UWideString Text(long id)
{
    UWideString text;
    if (gResource == nullptr || gResource->GetString(id, text) != 0) text = UWideString(std::to_string(id).c_str());
    return text;
}

bool OlderThan(uint32_t major, uint32_t minor, uint32_t wantMajor, uint32_t wantMinor)
{
    return major < wantMajor || (major == wantMajor && minor < wantMinor);
}

// The player count a start gives: 17 with the fill flag, else the state's
// players (never past the table).
uint32_t StartCount(const ZVGameStartState& state)
{
    if (state.mFillEmptySlots != 0) return krtsPlayerTableSize;
    return std::min<uint32_t>(static_cast<uint32_t>(state.mPlayers.size()), krtsPlayerTableSize);
}

// The index of the colour in the standard player colours (exact match of
// the three components), or -1.
int32_t StandardColorIndex(const GEColor& color)
{
    const size_t count = std::min<size_t>(ZVColorTable::GetCount(), krtsPlayerTableSize);
    for (size_t i = 0; i < count; ++i) {
        ZVPlayerColors colors;
        if (!ZVColorTable::GetEntry(i, colors)) continue;
        if (GEColor(colors.mColors[0][0], colors.mColors[0][1], colors.mColors[0][2]) == color)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Every unit of the world's unit list, as a full unit (others skipped).
template <class F>
void ForEachFullUnit(ZVWorld& world, F&& f)
{
    for (RTSUnit* unit = world.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld()) {
        auto* simple = dynamic_cast<ZVUnit*>(unit);
        if (ZVComplexUnit* full = simple != nullptr ? simple->GetComplexUnit() : nullptr) f(*full);
    }
}

// The lock-step generator (null outside a game).
URandom* SimulationGenerator()
{
    ZVSimulationClock& clock = ZVGetSimulationClock();
    return clock.mRandom != nullptr ? clock.mRandom : ZVGetUnitServices().mRandom;
}

// A whole number from low to high of the simulation's generator; low (and
// no draw) without one.
int32_t DrawBetween(int32_t low, int32_t high)
{
    URandom* random = SimulationGenerator();
    return random != nullptr ? ZVUURandomIntegerBetween(low, high, *random) : low;
}

// What a player's class upgrades ask of it while their media come and go.
class SharedUpgradeOwner : public ZVUpgradePlayer {
public:
    explicit SharedUpgradeOwner(const ZVPlayer& player) : mPlayer(player) {}
    int32_t GetPlayerNumber() const override { return int32_t(mPlayer.GetPlayerNumber()); }
    bool IsLocalPlayer() const override { return mPlayer.IsLocalPlayer(); }

private:
    const ZVPlayer& mPlayer;
};

// The rules of the variant (false: the table has none).
bool Rules(int32_t variant, ZVGameVariantEntry& out)
{
    return variant >= 0 && ZVDbGetRulesRecord(static_cast<size_t>(variant), out);
}

// The hit points of the player's classes: the rules' bonus of each class it
// has raises the class's maximum; the units of a new game are raised with
// it, those of a loaded game take theirs from the raised maximum (their
// saved share of it).
void ApplyRulesHitPoints(ZVPlayer& player, const ZVGameVariantEntry& rules, bool rescaleUnits)
{
    for (int32_t id = 0; id <= int32_t(kzvMaxUnitClassNumber); ++id) {
        ZVUnitClassUpgrade* record = player.GetUnitClassUpgrade(id);
        if (record == nullptr) continue;
        const float bonus = ZVGameVariant::GetHitPointBonus(rules, id, [](int32_t set, int32_t unitClass) {
            return set > 0 && unitClass >= 0 && ZVIsUnitInUnitSet(uint32_t(unitClass), uint32_t(set));
        });
        if (bonus != 0.0f && std::isfinite(bonus)) ZVUUUpgradeHitPoints(*record, id, bonus, player, rescaleUnits);
    }
}

// A finished building of the player's list makes the player take its
// class's data.
void AcquireBuildingData(ZVPlayer& player)
{
    for (RTSUnit* unit = player.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        auto* simple = dynamic_cast<ZVUnit*>(unit);
        const ZVUnitClass* unitClass = simple != nullptr ? simple->GetClass() : nullptr;
        ZVComplexUnit* full = simple != nullptr ? simple->GetComplexUnit() : nullptr;
        if (unitClass == nullptr || !unitClass->IsBuilding()) continue;
        if (full != nullptr && full->mConstructionComplete == 0) continue;
        player.AcquireUnitClassData(unitClass->mId);
    }
}

// One event's effects for the unit, through the unit code's service.
void CreateEvent(ZVUnit& unit, uint32_t event, uint32_t variant = 0)
{
    const auto create = ZVGetCombatServices().mCreateEvent;
    if (create == nullptr) return;
    ZVEventCall call;
    call.mEvent = event;
    call.mVariant = variant;
    create(unit, call);
}

// The idle effects the units of a starting game show: the standing effects
// (events 6 and 29), a finished construction's (122), a loaded transport's
// (97).
void StartIdleEffects(ZVWorld& world)
{
    for (uint32_t i = 0; i < world.GetPlayerCount(); ++i) {
        RTSPlayer* player = world.GetPlayer(i);
        if (player == nullptr) continue;
        for (RTSUnit* unit = player->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            auto* simple = dynamic_cast<ZVUnit*>(unit);
            if (simple == nullptr) continue;
            simple->mEventEffects.clear();
            CreateEvent(*simple, 6);
            CreateEvent(*simple, 29);
            ZVComplexUnit* full = simple->GetComplexUnit();
            const ZVUnitClass* unitClass = simple->GetClass();
            if (full == nullptr || unitClass == nullptr) continue;
            if (unitClass->IsBuilding() && full->mConstructionComplete != 0) CreateEvent(*simple, 122);
            if (unitClass->mIsTransportKind != 0 && !full->mCargo.empty()) CreateEvent(*simple, 97);
        }
    }
}

// Every player's unit on the map shows its owner's mark (event 123) once.
void StartOwnerMarks(ZVWorld& world)
{
    for (uint32_t i = 1; i < world.GetPlayerCount(); ++i) {
        RTSPlayer* player = world.GetPlayer(i);
        if (player == nullptr) continue;
        for (RTSUnit* unit = player->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            auto* simple = dynamic_cast<ZVUnit*>(unit);
            if (simple == nullptr || unit->GetTileX() == krtsNoTile || simple->mEventEffects.count(123) != 0) continue;
            CreateEvent(*simple, 123, i);
        }
    }
}

} // namespace

ZVWorldStartHooks& ZVGetWorldStartHooks()
{
    static ZVWorldStartHooks hooks;
    return hooks;
}

void ZVWorld::AnalyzeMapForEditing()
{
    gPathManager.SetTerrainView(nullptr);
    ZVMap* map = GetGameMap();
    CreateInfluenceTable(map);
    if (map == nullptr) {
        mTerrainView.Reset();
        gPathManager.Reset();
        return;
    }
    ZVAIMapTerrainView* view = AnalyzeMap(*map);
    gPathManager.Reset();
    gPathManager.SetTerrainView(view);
}

ZVAIMapTerrainView* ZVWorld::AnalyzeMap(ZVMap& map)
{
    auto* view = new ZVAIMapTerrainView(map);
    view->SetGame(GetPlayerCount(), GetGameUnitLimit());
    mTerrainView.Set(view);
    gAIContinentManager.AnalyzeTerrainOnly(*view);
    gAIContinentManager.Analyze(*view);
    return view;
}

void ZVWorld::AnalyzeMapAsAtStart()
{
    ZVMap* map = GetGameMap();
    gPathManager.SetTerrainView(nullptr);
    if (map == nullptr) {
        gPathManager.DropReissues();
        mTerrainView.Reset();
        gPathManager.Reset();
        return;
    }
    ZVAIMapTerrainView* view = AnalyzeMap(*map);
    gAIContinentManager.RefreshAllForests();
    gAIContinentManager.BuildTerrainDebugOverlay();
    if (const ZVWorldPresentationHooks& presentation = ZVGetWorldPresentationHooks(); presentation.mPrepareReflections)
        presentation.mPrepareReflections();
    for (uint32_t i = 0; i < krtsPlayerTableSize; ++i)
        if (auto* player = dynamic_cast<ZVPlayer*>(GetPlayer(i))) {
            player->RegisterHerds();
            player->RefreshTowns();
        }
    gPathManager.Reset();
    gPathManager.SetTerrainView(view);
    gPathManager.SetAnalysisSlice([] { return gAIContinentManager.UpdateNextDirtyPathSector(); });
    gPathManager.DropReissues();
}

void ZVWorld::CreateInfluenceTable(ZVMap* map)
{
    if (map == nullptr) {
        SetInfluenceTable(nullptr);
        return;
    }
    SetInfluenceTable(new ZVInfluenceTable(map->GetWidth(), GetPlayerCount()));
    FillInfluenceTable();
}

void ZVWorld::FillInfluenceTable()
{
    // Units still queued for linking may already be listed on the map.
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
        if (auto* full = dynamic_cast<ZVComplexUnit*>(unit); full != nullptr && full->mRegionEntry.map != nullptr)
            ZVEnterInfluence(*full, full->mRegionEntry.x, full->mRegionEntry.y);
    for (const auto& queued : GetNewUnits())
        if (auto* full = dynamic_cast<ZVComplexUnit*>(queued.mUnit); full != nullptr && full->mRegionEntry.map != nullptr)
            ZVEnterInfluence(*full, full->mRegionEntry.x, full->mRegionEntry.y);
}

void ZVWorld::PublishInfluenceTable() { gInfluenceTable = mInfluenceTable.Get(); }

void ZVWorld::CreateMiniMap(ZVGameStartState&)
{
    // The minimap draws on the rasterizer's screen; without one (headless)
    // there is none and gMiniMap stays null.
    delete gMiniMap;
    gMiniMap = nullptr;
    GERasterizer* rasterizer = GERasterizer::GetActiveRasterizer();
    GERasterizer::Screen* screen = rasterizer != nullptr ? rasterizer->GetCurrentScreen() : nullptr;
    if (screen == nullptr || screen->mScreen == nullptr) return;
    gMiniMap = new ZVMiniMap(screen->mScreen, nullptr, GetPlayer(mLocalPlayer));
    gMiniMap->SetMap(GetGameMap());
}

void ZVWorld::LoadGameMedia()
{
    if (mGameMediaLoaded != 0) return;
    // The game's sound objects (headless they load no sample).
    for (int32_t index : kzvGameSoundObjects)
        if (ZVSoundObjectMedia* sound = ZVSoundObjectMedia::Get(size_t(index))) sound->Load();
    mGameMediaLoaded = 1;
}

void ZVWorld::UnloadGameMedia()
{
    if (mGameMediaLoaded == 0) return;
    for (uint32_t i = 1; i < krtsPlayerTableSize; ++i) SetSharedClassUpgrades(i, false);
    for (int32_t index : kzvGameSoundObjects)
        if (ZVSoundObjectMedia* sound = ZVSoundObjectMedia::Get(size_t(index))) sound->Unload();
    mGameMediaLoaded = 0;
}

void ZVWorld::SetSharedClassUpgrades(uint32_t index, bool on)
{
    auto* player = index > 0 ? dynamic_cast<ZVPlayer*>(GetPlayer(index)) : nullptr;
    if (player == nullptr) return;
    SharedUpgradeOwner owner(*player);
    for (int32_t id : kzvSharedUnitClasses) {
        ZVUnitClassUpgrade* upgrade = player->GetUnitClassUpgrade(id);
        if (upgrade == nullptr) continue;
        if (on)
            upgrade->Activate(owner, 127);
        else if (upgrade->GetMediaCount() > 0)
            upgrade->Deactivate(owner);
    }
}

void ZVWorld::CapturePlayerState()
{
    // What a campaign carries from one game to the next lives in the
    // player's progress file (written at each win), read back by the
    // restore: nothing is held here.
    mSavingPlayers = 1;
    mSavingPlayers = 0;
}

void ZVWorld::RestorePlayerState()
{
    // A new game of a campaign's scenario starts with the values its human
    // player carried out of the campaign's scenarios won before; a saved
    // game holds its own.
    if (mGameOptions.mGameKind != 4 || mGameOptions.mCampaignName.GetLength() == 0) return;
    // A saved campaign game (its scenario under way) keeps what it holds.
    if (const ZVScenarioManager* scenario = GetScenarioManager(); scenario != nullptr && scenario->mScenarioTime > 0.0f)
        return;
    ZVPlayer* human = ZVCampaignPlayer(*this);
    std::string folder;
    uint32_t checksum = 0;
    if (human == nullptr ||
        !ZVFindCampaignProgress(gRegistrySettings.mPlayerName, mGameOptions.mCampaignName, folder, checksum))
        return;
    ZVCampaignProgress progress;
    progress.ApplyTo(folder, mGameOptions.mCampaignName, mGameOptions.mCampaignScenarioName, checksum, human->mMatchValues);
}

void ZVWorld::ScaleResourceAmounts(bool newUnitsOnly)
{
    ZVGameVariantEntry rules;
    const int32_t variant = newUnitsOnly ? mGameOptions.mGameVariant : mSetupOptions.mGameVariant;
    if (!Rules(variant, rules)) return;
    const float scale = rules.GetResourceScale();
    const int32_t spread = rules.GetResourceSpread();
    auto scaleUnit = [&](RTSUnit& unit) {
        if (unit.GetOwner() != GetPlayer(0)) return;
        auto* simple = dynamic_cast<ZVUnit*>(&unit);
        const ZVUnitClass* unitClass = simple != nullptr ? simple->GetClass() : nullptr;
        // The resource kinds 4 to 6 (stone, gold and the last): the mines.
        if (unitClass == nullptr || unitClass->mResourceType < 4 || unitClass->mResourceType > 6) return;
        const double scaled = std::floor(double(simple->mResourceAmount) * double(scale) + 0.5);
        int64_t amount = int64_t(std::clamp(scaled, 0.0, 2.0e9));
        if (spread > 0) amount += DrawBetween(-spread, spread);
        const int32_t result = int32_t(std::clamp<int64_t>(amount, 0, 2000000000));
        if (result != simple->mResourceAmount) simple->mResourceAmount = result;
    };
    if (newUnitsOnly) {
        for (const NewUnit& entry : GetNewUnits()) scaleUnit(*entry.mUnit);
        return;
    }
    if (RTSPlayer* nature = GetPlayer(0))
        for (RTSUnit* unit = nature->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) scaleUnit(*unit);
}

void ZVWorld::CallPlayersLoadFixup(uint32_t, uint32_t)
{
    // The players' version fix-ups come with the players' saved state; a
    // player of this version needs none.
}

void ZVWorld::AddComputerPlayers(ZVGameStartState& state)
{
    // The colours the state's players use (installed in the world by now).
    const size_t colourCount = std::min<size_t>(ZVColorTable::GetCount(), krtsPlayerTableSize);
    std::array<bool, krtsPlayerTableSize> used{};
    for (uint32_t i = 0; i < krtsPlayerTableSize; ++i) {
        const RTSPlayer* player = GetPlayer(i);
        if (player == nullptr) continue;
        const int32_t index = StandardColorIndex(player->GetColor());
        if (index >= 0) used[size_t(index)] = true;
    }
    const uint32_t first = std::min<uint32_t>(static_cast<uint32_t>(state.mPlayers.size()), krtsPlayerTableSize);
    for (uint32_t slot = first; slot < krtsPlayerTableSize; ++slot) {
        if (GetPlayer(slot) != nullptr) continue;
        auto* computer = new ZVComputerPlayer(Text(kzvComputerPlayerNameText), slot);
        for (size_t c = 0; c < colourCount; ++c) {
            ZVPlayerColors colors;
            if (used[c] || !ZVColorTable::GetEntry(c, colors)) continue;
            computer->SetColor(GEColor(colors.mColors[0][0], colors.mColors[0][1], colors.mColors[0][2]));
            used[c] = true;
            break;
        }
        computer->SetAllResources(999999);
        if (!SetPlayer(slot, computer)) {
            delete computer;
            continue;
        }
        // Its tree and class values as a new player of the game gets them:
        // a slot the scenario takes for a player of its own is saved as
        // that player, and comes back from the file's load the same.
        computer->PrepareTechTreeForGame(0, mGameOptions.mStartingEpoch, mGameOptions.mEndingEpoch);
        if (mGameMediaLoaded == 0) SetSharedClassUpgrades(slot, true);
    }
}

namespace {
// A player's loaded units: each onto its tile of the map (none without one),
// then handed to `queue`.
template <class Queue>
void PlacePendingUnits(RTSPlayer& player, ZVMap* map, Queue queue)
{
    for (uint32_t u = 0; u < player.GetPendingUnitCount(); ++u) {
        RTSUnit* unit = player.GetPendingUnit(u);
        if (unit == nullptr) continue;
        if (map != nullptr)
            unit->RepairTilePointer(*map);
        else
            unit->RepairTilePointer(0, nullptr);
        queue(*unit);
    }
}
} // namespace

void ZVWorld::ReplaceWithHumanPlayer(uint32_t index, uint32_t major, uint32_t minor, ZVMap* map)
{
    auto* old = dynamic_cast<ZVPlayer*>(GetPlayer(index));
    if (old == nullptr) return;
    mReplacingPlayer = 1;
    FSMemoryFile memory(1000, true, 2);
    ProcessNewUnits();
    old->AddPendingUnits(false, true);
    auto* human = new ZVPlayer(old->GetName(), index);
    human->SetHuman(true);
    // The old player's saved state is the new one's, in the current form.
    long result = old->Save(kzvSaveVersionMajor, kzvSaveVersionMinor, memory);
    memory.SetPosition(0, 0, false);
    if (result == 0) result = human->Load(kzvSaveVersionMajor, kzvSaveVersionMinor, memory);
    if (result != 0) {
        delete human;
        mReplacingPlayer = 0;
        return;
    }
    human->SetHuman(true);
    // The old units go quietly: removed, and spawning nothing.
    std::vector<RTSUnit*> oldUnits;
    for (RTSUnit* unit = old->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) oldUnits.push_back(unit);
    for (RTSUnit* unit : oldUnits) {
        auto* simple = dynamic_cast<ZVUnit*>(unit);
        if (ZVComplexUnit* full = simple != nullptr ? simple->GetComplexUnit() : nullptr) {
            full->mCollisionState = 0;
            full->mCollisionTileX = full->mCollisionTileY = krtsNoTile;
            full->mCollisionResolutionCount = 0;
        }
        if (simple != nullptr) simple->Die(false, true, false, true, 0);
        old->QueueUnitRemoval(*unit, false);
    }
    old->RemoveQueuedUnits();
    old->ReleasePendingUnits();
    std::vector<NewUnit> queued;
    queued.swap(mNewUnits);
    for (NewUnit& entry : queued) entry.mUnit->ReleaseReference();
    if (mGameMediaLoaded == 0) SetSharedClassUpgrades(index, false);

    SetPlayer(index, human);
    // The old player is gone: the scheduler lists the players left.
    if (gArtificialIntelligence != nullptr) gArtificialIntelligence->RebuildPlayerList(*this);
    if (human->GetTechTree() != nullptr) human->GetTechTree()->SetOwner(human);
    PlacePendingUnits(*human, map, [this](RTSUnit& unit) { QueueNewUnit(unit, nullptr); });
    human->ReleasePendingUnits();
    if (mGameMediaLoaded == 0) SetSharedClassUpgrades(index, true);
    AcquireBuildingData(*human);
    human->RepairPointers(major, minor);
    human->mLocal = index == mLocalPlayer;
    mReplacingPlayer = 0;
}

void ZVWorld::InstallPlayers(ZVGameStartState& state, bool& computerTakenOver)
{
    computerTakenOver = false;
    const bool loaded = state.mLoadSucceeded != 0;
    ZVMap* map = state.mMap != nullptr ? state.mMap : GetGameMap();
    // The gone resources' stand-ins this load's gather goals make are
    // shared among them alone.
    ZVUGGather::ForgetStandIns();
    // Only the table's 17 entries can hold players; a state with more (a
    // file of another program) installs the first 17, and null entries are
    // passed over.
    const size_t count = std::min<size_t>(state.mPlayers.size(), krtsPlayerTableSize);
    ZVGameVariantEntry rules;
    const bool haveRules = Rules(mGameOptions.mGameVariant, rules);
    for (size_t i = 0; i < count; ++i) {
        RTSPlayer* player = state.mPlayers[i];
        if (player == nullptr) continue;
        state.mPlayers[i] = nullptr;
        if (!SetPlayer(static_cast<uint32_t>(i), player)) {
            delete player;
            continue;
        }
        // Its tree: a new player's spans the game's epochs, a loaded one's
        // replays its saved states as a load does, whoever read the file (a
        // saved game's load, a scenario or saved game the host starts): the
        // file's counts, statistics and class values hold what that research
        // gave, and a replay outside a load would give it again.
        if (auto* game = dynamic_cast<ZVPlayer*>(player)) {
            const int32_t civilisation = i < state.mPlayerCivilizations.size() ? state.mPlayerCivilizations[i] : 0;
            std::optional<SaveLoadScope> loading;
            if (loaded) loading.emplace(*this);
            game->PrepareTechTreeForGame(civilisation, mGameOptions.mStartingEpoch, mGameOptions.mEndingEpoch);
        }
        // The player's units: onto their tiles and into the world's queue.
        PlacePendingUnits(*player, map, [this](RTSUnit& unit) { QueueNewUnit(unit, nullptr); });
        // A saved game keeps no tile's list of units: each loaded unit on
        // the map joins its tiles again, as it did when it came onto them
        // (the searches over the map see the same units as before the save).
        if (loaded && map != nullptr) {
            ZVGetUnitServices().mMap = map;
            for (uint32_t u = 0; u < player->GetPendingUnitCount(); ++u)
                if (auto* unit = dynamic_cast<ZVUnit*>(player->GetPendingUnit(u));
                    unit != nullptr && unit->GetTile() != nullptr && unit->GetClass() != nullptr)
                    unit->GetClass()->AddToTile(*unit);
        }
        // Units the assembly placed straight into the player's list (a
        // random map's start units) join the world's list as well, or no
        // step would ever update them.
        for (RTSUnit* unit = player->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (!unit->IsInWorldList()) QueueNewUnit(*unit, nullptr);
        if (loaded)
            player->ReleasePendingUnits();
        else
            player->AddPendingUnits(false, true);
        // Units made before the player had its class values (a random
        // map's start units) take them now, as a loaded game's units do.
        if (auto* game = dynamic_cast<ZVPlayer*>(player); game != nullptr && !loaded)
            for (RTSUnit* unit = player->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
                if (auto* simple = dynamic_cast<ZVUnit*>(unit);
                    simple != nullptr && simple->GetStats() == nullptr && simple->GetClass() != nullptr)
                    simple->SetStats(game->GetUnitClassUpgrade(simple->GetClass()->mId));
        // (Where sight is not counted, the file's counts stay as read.)
        if (loaded && map != nullptr && map->GetPlayerCount() > i && IsSightCounted())
            map->SetAllExplored(static_cast<uint32_t>(i), static_cast<uint32_t>(i) == mLocalPlayer);
        if (auto* game = dynamic_cast<ZVPlayer*>(player)) {
            // The rules' hit points: a loaded game's class values are read
            // back as the class's own with the saved improvement levels, so
            // they take the bonus again, before the units restore theirs.
            if (haveRules) ApplyRulesHitPoints(*game, rules, !loaded);
            if (mGameMediaLoaded == 0) SetSharedClassUpgrades(static_cast<uint32_t>(i), true);
            AcquireBuildingData(*game);
        }
    }
    UpdatePlayers(false);
    if (loaded)
        for (uint32_t i = 0; i < krtsPlayerTableSize; ++i)
            if (RTSPlayer* player = GetPlayer(i)) {
                // The class values' upgrade slots read back take their
                // effects again there, before the units restore theirs.
                player->RepairPointers(state.mSavedMajor, state.mSavedMinor);
            }
    if (loaded) SetSavedUnitOrder(state.mWorldUnitOrder);
    if (loaded && state.mResourceMapsSaved) RestoreResourceMaps(state.mGatherCounts, state.mRubbleAmounts);
    // Units a load could not restore go once every pointer is repaired.
    for (uint32_t i = 0; i < krtsPlayerTableSize; ++i)
        if (auto* game = dynamic_cast<ZVPlayer*>(GetPlayer(i))) game->DestroyMarkedUnits();
    // A new game's start units join the map's footprint index, unit regions
    // and unit grid as they join the world, as a loaded game's do: a unit
    // that never moves (a town centre, a tower, a mine) is found by the
    // searches over the map from the first step, and a game loaded later
    // lists the same units in each cell as the game it was saved from.
    if (!loaded && map != nullptr) ZVGetUnitServices().mMap = map;
    ProcessNewUnits();
    // The remembered images the map's tiles were saved with find their units
    // and players again and go back onto their tiles (those of units that
    // are gone are dropped); until then they wait in the repair queue.
    if (loaded && map != nullptr) gDoppelgangerManager.RepairImages(*map, *this);
    if (state.mFillEmptySlots != 0) AddComputerPlayers(state);
}

void ZVWorld::StartGame(ZVGameStartState& state, bool skipLock)
{
    const ZVWorldStartHooks& hooks = ZVGetWorldStartHooks();
    const ZVWorldPresentationHooks& presentation = ZVGetWorldPresentationHooks();
    TSReadWriteLock* worldLock = skipLock ? nullptr : GetLock();
    if (worldLock != nullptr) worldLock->WriteLock();

    // The frame starts its caches over with the new world.
    if (presentation.mRequestFrameReset) presentation.mRequestFrameReset();

    // 2-3: rate, flags, options, seed.
    gGameRateFactor = state.mGameOptions.mGameVariant == 1 ? 1.0f : 1.3f;
    gGameReady = 0;
    ResetGameSummary();
    // A load holds the state's write lock for the whole adoption.
    if (!skipLock) state.ReadLock();
    Post(0.5f);
    mGameOptions = state.mGameOptions;
    gPlayersInstalled = 0;
    SetRandomSeed(state.mRandomMapSeed);
    const bool loaded = state.mLoadSucceeded != 0;

    // 4-5: map and managers.
    SetMap(state.mMap);
    ZVMap* map = GetGameMap();
    state.mMap = nullptr;
    // The effect managers of the state, set up for the new map's side.
    if (presentation.mAdoptEffects) presentation.mAdoptEffects(*this, state);
    const uint32_t side = map != nullptr ? map->GetWidth() : 0;
    RTSWindParameters wind{6, state.mRandomMapSeed, 0.5f, 0.2f, 0.5f, -6.0f, 6.0f, 8.0f, 20.0f};
    SetWindSystem(side != 0 ? new RTSWindSystem(side, side, 4.5f, wind) : nullptr);
    // A loaded game's wind goes on as it was; one that does not fit this
    // map's wind leaves the wind starting anew.
    if (loaded && state.mWindSaved && GetWindSystem() != nullptr && !GetWindSystem()->SetState(state.mWindState))
        ESReportMessage("the saved game's wind does not fit its map: the wind starts anew");
    if (state.mZoneManager != nullptr)
        SetZoneManager(state.mZoneManager);
    else
        SetZoneManager(new ZVZoneManager());
    state.mZoneManager = nullptr;

    // 6-7.
    SetPlayerCount(StartCount(state));
    PostStep(16);
    mCinematicMode = 0;
    mSpeedBeforeCinematic = 0.0f;
    const ZVSavedWorldValues& saved = state.mWorldValues;
    mScenarioPlayerCount = std::min<uint32_t>(loaded ? saved.mValueF : state.mPlayerCount, krtsPlayerTableSize);
    mNextTownId = loaded ? saved.mValueA : 0;
    mNextHerdId = loaded ? saved.mValueI : 0;
    CreateInfluenceTable(map);
    PostStep(17);

    // 8: the local player.
    uint32_t local = state.mLocalPlayer;
    bool localMoved = false;
    const uint32_t machines = hooks.mGetMachineCount ? hooks.mGetMachineCount() : 1;
    UWideString localName;
    if (machines > 1 && hooks.mGetLocalPlayerName && hooks.mGetLocalPlayerName(localName)) {
        // The first player of that name; none found keeps player 0.
        local = 0;
        for (size_t i = 0; i < std::min<size_t>(state.mPlayers.size(), krtsPlayerTableSize); ++i) {
            if (state.mPlayers[i] != nullptr && state.mPlayers[i]->GetName() == localName) {
                local = static_cast<uint32_t>(i);
                break;
            }
        }
        localMoved = local != state.mLocalPlayer;
    }
    if (local >= krtsPlayerTableSize) local = 0;
    mLocalPlayer = local;
    if (hooks.mSetLocalPlayer) hooks.mSetLocalPlayer(local);
    SetGameUnitLimit(static_cast<uint32_t>(std::max(0, mGameOptions.mUnitLimit)));
    PostStep(18);

    // 9-10: players.
    PostStep(19);
    CreateMiniMap(state);
    // Zones are filed by 3-tile cells of the map.
    if (ZVZoneManager* zones = GetZoneManager(); zones != nullptr && map != nullptr)
        zones->CreateRegionTable(map->GetWidth(), 3);
    PostStep(20);
    bool computerTakenOver = false;
    InstallPlayers(state, computerTakenOver);
    for (uint32_t i = 0; i < krtsPlayerTableSize; ++i)
        if (auto* player = dynamic_cast<ZVPlayer*>(GetPlayer(i))) player->SetLocal(i == mLocalPlayer);
    // The minimap was made before the players came: it shows the local
    // player installed now (made with none, no tile would ever count as
    // seen on it and its fog would stay black).
    if (gMiniMap != nullptr) {
        gMiniMap->SetShownPlayer(GetPlayer(mLocalPlayer));
        gMiniMap->RebuildTexture();
    }
    PostStep(21);
    SetPlayerCount(StartCount(state));
    // The civilisations' powers: those their records name and those bought
    // for a custom civilisation (neither is saved: a loaded game grants
    // them again, as part of its load, so that what a grant gives once, its
    // research and resources, is not given twice).
    std::optional<SaveLoadScope> loading;
    if (loaded) loading.emplace(*this);
    for (uint32_t i = 0; i < krtsPlayerTableSize; ++i) {
        auto* player = dynamic_cast<ZVPlayer*>(GetPlayer(i));
        if (player == nullptr) continue;
        player->ApplyCivilizationPowers();
        player->RegisterCivilizationPowers();
    }
    loading.reset();
    PostStep(22);

    // 11: teams; saved members that name no player are dropped.
    mTeams.clear();
    if (!state.mTeams.empty()) {
        for (const ZVTeam& team : state.mTeams) mTeams.push_back(team);
        for (uint32_t p = 0; p < krtsPlayerTableSize; ++p)
            if (p >= GetPlayerCount() || GetPlayer(p) == nullptr) RemovePlayerFromTeams(p);
    } else {
        BuildDefaultTeams();
    }
    NoteTeamCount();

    // A saved game's proposal stays open; a new game starts with none.
    mVoting = loaded ? state.mVoting : ZVVoting();

    // 12: rules, time and speed.
    mWondersForVictory = static_cast<uint32_t>(std::max(0, mGameOptions.mWondersForVictory));
    mVictoryAllowed = mGameOptions.mVictoryAllowed ? 1 : 0;
    SetTimeOfDay(loaded ? saved.mFloatB : state.mTimeOfDay);
    const float speed = loaded ? saved.mFloatE : state.mGameSpeedFactor;
    SetGameSpeed(std::isfinite(speed) && speed > 0.0f ? speed : 1.0f);
    ApplyGameSpeed();
    if (auto* localPlayer = dynamic_cast<ZVPlayer*>(GetPlayer(mLocalPlayer)))
        gLocalPlayerDefeated = localPlayer->mDefeated;
    SetScenarioManager(state.mScenarioManager);
    state.mScenarioManager = nullptr;
    SetEnvironmentManager(state.mEnvironmentManager);
    state.mEnvironmentManager = nullptr;
    mLockTeams = mGameOptions.mLockTeams ? 1 : 0;
    mUpgradesEnabled = loaded ? saved.mOptionBytes[0] : 1;
    mCheatCodesAllowed = mGameOptions.mCheatCodes ? 1 : 0;

    // 13: the camera. The game's camera zooms out as far as the far view
    // preset reaches; the reset still makes the start view with the near
    // preset at full zoom, so a player can zoom out beyond it.
    mCameraControl.mViewPreset = 1;
    mCameraControl.ResetView();
    GEVector look(state.mCameraPoint);
    if (localMoved && map != nullptr) look = GEVector(map->GetWidth() * 0.5f, map->GetWidth() * 0.5f, 0.0f);
    // A file's point that lies off its map (or is no number) is no view:
    // the camera starts over the local player's first unit (its town
    // centre, placed first), else over the map's centre.
    const bool onMap = map != nullptr && std::isfinite(look.GetX()) && std::isfinite(look.GetY()) && look.GetX() >= 0.0f &&
                       look.GetY() >= 0.0f && look.GetX() < float(map->GetWidth()) && look.GetY() < float(map->GetWidth());
    if (!onMap && map != nullptr) {
        look = GEVector(map->GetWidth() * 0.5f, map->GetWidth() * 0.5f, 0.0f);
        if (RTSPlayer* player = GetPlayer(mLocalPlayer))
            if (RTSUnit* unit = player->GetFirstUnit()) look = GEVector(float(unit->GetTileX()), float(unit->GetTileY()), 0.0f);
    }
    bool overGround = true;
    if (computerTakenOver) {
        if (RTSPlayer* player = GetPlayer(mLocalPlayer))
            if (RTSUnit* unit = player->GetFirstUnit())
                look = GEVector(float(unit->GetTileX()), float(unit->GetTileY()), 0.0f);
    } else if (loaded && onMap && !localMoved && gInScenarioEditor && std::isfinite(look.GetZ())) {
        // The scenario editor looks at the file's point at the file's
        // height (a game sets the height from the ground), so that a file
        // it loads and saves keeps its view.
        overGround = false;
    }
    mCameraControl.LookAt(look, true, overGround);
    mCameraControl.MarkDirty();

    // 14-15: the saved game's pending repairs.
    if (loaded) state.RunPendingActions();
    ZVUGGather::ForgetStandIns();
    ProcessNewUnits();
    PostStep(23);

    // 16: players installed; the checksum report.
    gPlayersInstalled = 1;
    // The file summed the players it holds, those the editor's world fills
    // the other slots past.
    const uint32_t fileSlots = std::min<uint32_t>(static_cast<uint32_t>(state.mPlayers.size()), krtsPlayerTableSize);
    const UWideString report = loaded ? ZVReportGameStateChecksum(UWideString("Game loaded."), false,
                                                                  &state.mFileChecksum, fileSlots)
                                      : UWideString("Game initialized.");
    if (hooks.mReportGameState) hooks.mReportGameState(report);
    if (loaded)
        if (const ZVScenarioManager* scenario = GetScenarioManager()) scenario->OfferLoadedEnd();

    // 17-19: the map's per-player data, sight.
    if (map != nullptr && map->GetPlayerCount() != GetPlayerCount()) map->ChangePlayerCount(GetPlayerCount());
    // 18: every tile's texture applied again (its vertex reference given
    // back at once).
    if (state.mRebuildTileTextures != 0 && map != nullptr) {
        GETerrainMesh* mesh = map->GetTerrainMesh();
        const unsigned long side = mesh->GetNumberOfPointRows();
        for (unsigned long y = 0; y < side; ++y)
            for (unsigned long x = 0; x < side; ++x)
                if (mesh->GetIsValidPoint(x, y)) {
                    map->UpdateTileTexture(x, y);
                    mesh->DereferenceVertex(x, y);
                }
    }
    if (loaded) gSightAdjustment = saved.mFloatG;
    // The saved counts hold the sight of the units being placed again, so
    // that every loaded unit's sight counts once and the explored tiles stay
    // explored. Where sight is not counted (the scenario editor) the file's
    // counts stay as they were read.
    if (loaded && IsSightCounted()) ExploreSeenTiles();
    // The units see onto the tiles of the map just installed.
    ZVGetUnitServices().mMap = map;
    ApplyAllSight();
    PostStep(24);

    // 20: the map analysis and the path searches over the new map.
    gPathManager.SetTerrainView(nullptr);
    if (map != nullptr) {
        auto* view = new ZVAIMapTerrainView(*map);
        view->SetGame(GetPlayerCount(), GetGameUnitLimit());
        mTerrainView.Set(view);
        // The terrain's continents, hills and shores first: the full
        // analysis builds its path areas and sectors on them.
        gAIContinentManager.AnalyzeTerrainOnly(*view);
        gAIContinentManager.Analyze(*view);
        // A loaded game's forests keep their times for creatures.
        if (loaded) gAIContinentManager.RestoreAmbientTimes(state.mForestTimes);
        // A loaded game's path sub-sectors keep the numbers and links play
        // gave them, so its route searches go as the unbroken game's.
        // (A file written without a map analysis holds none.)
        const bool subSectorsSaved = loaded && state.mSubSectorsSaved && state.mSubSectorState.mWidth != 0;
        const bool restored = subSectorsSaved && gAIContinentManager.RestoreSubSectorState(state.mSubSectorState);
        if (subSectorsSaved && !restored)
            ESReportMessage("Saved game: its path sub-sectors do not match the map; they are numbered anew");
        // Its forests as the felled trees left them (a new analysis would
        // find the forests of the trees standing now, and join or part them
        // otherwise), before the serials go back to them.
        if (loaded && state.mForestsSaved && state.mForestState.mKept != 0 &&
            !gAIContinentManager.RestoreForestState(state.mForestState))
            ESReportMessage("Saved game: its forests do not match the map; they are found anew from the trees");
        gAIContinentManager.RefreshAllForests();
        gAIContinentManager.BuildTerrainDebugOverlay();
        // Where units and effects may be mirrored follows the new water and
        // shores (rebuilt by the graphics thread's next copy step).
        if (presentation.mPrepareReflections) presentation.mPrepareReflections();
        // The players' herds and towns (a loaded game's) join the new
        // analysis's areas, nature's herds first.
        for (uint32_t i = 0; i < krtsPlayerTableSize; ++i)
            if (auto* player = dynamic_cast<ZVPlayer*>(GetPlayer(i))) {
                player->RegisterHerds();
                player->RefreshTowns();
            }
        // Their serials and the analysis's as play numbered them.
        if (subSectorsSaved && restored) gAIContinentManager.RestoreAreaSerials(state.mSubSectorState.mSerials);
        gPathManager.Reset();
        gPathManager.SetTerrainView(view);
        // Buildings, walls and gates that come and go during play are
        // repaired into the analysis one sector at a time.
        gPathManager.SetAnalysisSlice([] { return gAIContinentManager.UpdateNextDirtyPathSector(); });
        if (subSectorsSaved)
            gPathManager.RestoreContinentAnalysis(state.mSubSectorState.mRepairPending != 0,
                                                  state.mSubSectorState.mNextRepairStep);
        // Its request history and the times of its passes, as saved.
        if (loaded && state.mPathHistorySaved) gPathManager.RestoreHistory(state.mSubSectorState);
        // A loaded game's suspended searches go on where they stood; its
        // other units ask again for the searches they waited for.
        if (loaded) gPathManager.RestoreQueuedSearches(state.mSubSectorState.mQueuedSearches);
        if (loaded) gPathManager.RestoreQueuedRoutes(state.mSubSectorState.mQueuedRoutes);
        if (loaded)
            gPathManager.ReissueSavedRequests();
        else
            gPathManager.DropReissues();
    } else {
        gPathManager.DropReissues();
        mTerrainView.Reset();
        gPathManager.Reset();
    }
    PostStep(25);

    // 21: the weather; the calamity helper.
    if (ZVEnvironmentManager* environment = GetEnvironmentManager())
        if (hooks.mWeatherAllowed && hooks.mWeatherAllowed()) environment->SetWeatherEnabled(true);
    SetCalamityHelper(state.mCalamityHelper);
    state.mCalamityHelper = nullptr;
    PostStep(26);

    // 22: the state is let go; the music starts.
    if (!skipLock) state.ReadUnlock();
    if (!gInScenarioEditor && presentation.mStartMusic) presentation.mStartMusic();
    PostStep(27);

    // 23: the world is in place; the players start; the simulation starts.
    if (hooks.mWorldInstalled) hooks.mWorldInstalled(*this);
    for (uint32_t i = 0; i < krtsPlayerTableSize; ++i)
        if (auto* player = dynamic_cast<ZVPlayer*>(GetPlayer(i))) {
            player->PrepareStartOfGame();
            player->StartOfGame();
            player->FinishStartOfGame();
        }
    // The computer players of the game take their turns from the first step
    // (a loaded game's where the saved game's were).
    if (gArtificialIntelligence != nullptr) {
        gArtificialIntelligence->RebuildPlayerList(*this);
        gArtificialIntelligence->ResumeTurns();
    }
    ZVGetSimulationClock().mGameStarted = 1;
    // From here units that come and go do so in a running game.
    mGameRunning = 1;
    if (hooks.mSimulationStarted) hooks.mSimulationStarted();

    // 24: games saved before (0, 153) kept no colour index in their options.
    if (loaded && OlderThan(state.mSavedMajor, state.mSavedMinor, 0, 153)) {
        for (uint32_t i = 1; i < GetPlayerCount() && i - 1 < kzvMaxPlayers; ++i) {
            RTSPlayer* player = GetPlayer(i);
            if (player == nullptr) continue;
            const int32_t index = StandardColorIndex(player->GetColor());
            mGameOptions.mPlayerOptions[i - 1].mColor = index < 0 ? 0u : static_cast<uint32_t>(index);
        }
    }

    // 25-26: media and the scenario.
    LoadGameMedia();
    PostStep(28);
    if (!gInScenarioEditor && mScenarioManager) {
        mScenarioManager->Start();
        if (!loaded || state.mFillEmptySlots != 0) mScenarioManager->MarkPlacedUnits();
        // A saved game keeps the time its camera path plays until, which
        // its triggers read on every machine.
        if (!loaded) mScenarioManager->ResetCameraPath();
        if (state.mFillEmptySlots == 0) mScenarioManager->StartOpeningSequence();
    }
    PostStep(29);

    // 27-28.
    RebuildActiveUnits();
    if (gInScenarioEditor && mInGame != 0) SetPlayerCount(mScenarioPlayerCount);
    if (loaded) CallPlayersLoadFixup(state.mSavedMajor, state.mSavedMinor);
    mNextAreaSerial = 0;
    mInitialisingPlayers = 1;
    mInitialisingPlayers = 0;
    // A new game's buildings start out of step with each other.
    if (!loaded) {
        for (uint32_t i = 0; i < GetPlayerCount(); ++i) {
            RTSPlayer* player = GetPlayer(i);
            if (player == nullptr) continue;
            for (RTSUnit* unit = player->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
                auto* simple = dynamic_cast<ZVUnit*>(unit);
                const ZVUnitClass* unitClass = simple != nullptr ? simple->GetClass() : nullptr;
                ZVComplexUnit* full = simple != nullptr ? simple->GetComplexUnit() : nullptr;
                if (full == nullptr || unitClass == nullptr || !unitClass->IsBuilding() || !unitClass->IsNotWallPart())
                    continue;
                const int32_t delay = -DrawBetween(0, 1000);
                if (hooks.mStartDelay) hooks.mStartDelay(*full, delay);
            }
        }
    }

    // 29-30.
    mPausedByPlayer = 0;
    mPausedByUser = 0;
    mLagStatus = 0;
    mLeaveGameFlag = loaded ? saved.mOptionBytes[1] : 1;
    mDiplomacyEnabled = loaded ? saved.mOptionBytes[2] : 1;
    mDifficultyFactor = 1.0f;
    if (mGameOptions.mDifficultySlider != 0) {
        const size_t record = mGameOptions.mDifficultyLevel == 1 ? 91 : mGameOptions.mDifficultyLevel == 2 ? 92 : 90;
        const float factor = ZVWorldTable::GetFloat(record);
        mDifficultyFactor = std::isfinite(factor) && factor > 0.0f ? factor : 1.0f;
    }

    // 31-32: a new random map's resources; the scenario's objects. The
    // start's look at the triggers belongs to a new game only: a game read
    // from a file has had its start, and a scenario the editor opens must
    // come back as it was saved, its triggers unfired.
    if (!loaded && mGameOptions.mGameKind == 0) ScaleResourceAmounts(false);
    if (!loaded && state.mFillEmptySlots == 0 && mScenarioManager) {
        const uint8_t cinematic = mCinematicMode;
        mCinematicMode = 0;
        mScenarioManager->PlaceObjects();
        mCinematicMode = cinematic;
    }
    // The buildings standing finished as a game begins (a random map's, a
    // scenario's) give their owners their technologies, as one finished in
    // play does. A game read from a file at its first moment (a scenario)
    // begins here too; one saved later had its start and keeps its trees.
    if (!gInScenarioEditor && gPlayerServices.GameTime() == 0)
        for (uint32_t i = 0; i < GetPlayerCount(); ++i)
            if (auto* game = dynamic_cast<ZVPlayer*>(GetPlayer(i))) game->ResearchStandingBuildingTechnologies();
    // The zones act from now on. The units a new game begins with (a random
    // map's, a scenario's) may stand before the zones were made: each takes
    // the zones its class gives, as every unit of a loaded game does.
    if (ZVZoneManager* zones = GetZoneManager()) {
        if (!loaded)
            for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
                if (auto* full = dynamic_cast<ZVComplexUnit*>(unit); full != nullptr && full->mHitPoints > 0)
                    zones->QueueUnitForZones(full);
        zones->Start();
    }

    // 33-34: the units' idle effects (a loaded game keeps its own, a loaded
    // scenario starts them afresh).
    if (!loaded || state.mFillEmptySlots != 0) {
        if (loaded && presentation.mRemoveKeptEffects) presentation.mRemoveKeptEffects(*this);
        StartIdleEffects(*this);
        // The trees inside the forests stop the standing effects just made
        // (on screen only).
        gAIContinentManager.RefreshAllForests();
    }
    StartOwnerMarks(*this);

    // 35.
    gGameReady = 1;
    if (worldLock != nullptr) worldLock->WriteUnlock();
}
