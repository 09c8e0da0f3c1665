#include "halvenmoor/shell/ZVGameSessionSeamHooks.h"

#include <algorithm>
#include <cmath>

#include "corvane/network/NESynchronousCommunications.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/orders/ZVAutoCastHandler.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUUBonusUnits.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/orders/ZVUUWorkOrders.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUUTilePlacement.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/players/ZVPUnitStateChange.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/scenario/ZVSMDisplay.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/units/ZVProduction.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// The item of the building's class in its owner's tech tree, or null.
const ZVTechTreeNode* OwnersNode(const ZVComplexUnit& building)
{
    auto* owner = dynamic_cast<ZVPlayer*>(building.GetOwner());
    const ZVUnitClass* c = building.GetClass();
    if (owner == nullptr || c == nullptr || owner->GetTechTree() == nullptr) return nullptr;
    return owner->GetTechTree()->GetNode(c->mTechNodeId);
}

// A building's price as the town counts it: what its item costs in every
// resource together; 0 without an item.
uint32_t BuildingCost(const ZVComplexUnit& building)
{
    const ZVTechTreeNode* node = OwnersNode(building);
    const ZVUnitClass* c = building.GetClass();
    if (node == nullptr || c == nullptr) return 0u;
    const int32_t total = node->GetTotalCost(c->mId);
    return total > 0 ? uint32_t(total) : 0u;
}

// The kind of the class's item in the owner's tech tree; -1 without one.
int32_t TechNodeKind(const RTSPlayer* owner, const ZVUnitClass& unitClass)
{
    // Only read: the tree is reached through the player's one accessor.
    auto* player = dynamic_cast<ZVPlayer*>(const_cast<RTSPlayer*>(owner));
    ZVTechTree* tree = player != nullptr ? player->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(unitClass.mTechNodeId) : nullptr;
    return node != nullptr ? node->Data().mKind : -1;
}

bool NodeKind4(const ZVComplexUnit& building)
{
    const ZVTechTreeNode* node = OwnersNode(building);
    return node != nullptr && node->Data().mKind == 4;
}

// The grants of an item that grants units: so many bonus unit lists, each
// chosen worth the item's grant value, wait for the item's use.
constexpr int32_t kMostGrantsAtOnce = 64;

void GrantUnits(RTSPlayer* owner, const ZVTechTreeNode& node)
{
    auto* player = dynamic_cast<ZVPlayer*>(owner);
    if (player == nullptr) return;
    const int32_t count = std::min(node.GetGrantCount(), kMostGrantsAtOnce);
    for (int32_t k = 0; k < count; ++k) ZVUUChooseBonusUnitClasses(*player, node.GetGrantValue());
}

// A cancelled grant item takes back as many lists as its start granted.
void WithdrawGrant(RTSPlayer* owner, const ZVTechTreeNode* node)
{
    auto* player = dynamic_cast<ZVPlayer*>(owner);
    if (player == nullptr) return;
    const int32_t count = node != nullptr ? std::clamp(node->GetGrantCount(), 0, kMostGrantsAtOnce) : 1;
    for (int32_t k = 0; k < count; ++k) player->WithdrawGrant(0);
}

// A step of construction adds what the build order's rule gives: the
// builder's rate over the building's build time, shared among the builders.
int32_t ConstructionAmount(ZVComplexUnit& builder, ZVComplexUnit& target)
{
    return ZVUUComputeBuildIncrement(builder, target, ZVGetSimulationClock().mStepRate, false);
}

// The attacker's own test, its class's rule for the target included.
bool CanAttack(const ZVComplexUnit& attacker, const ZVComplexUnit& target) { return attacker.CanAttack(target); }

// A unit mounted on another (a launcher's standing weapon) is no target.
bool IsMounted(const ZVComplexUnit& unit) { return unit.mMounted != 0; }

// A part no attack or work may take: a gate's door part while the gate
// stands open (its end posts, and every part of a closed gate, may be
// taken); no other class has such parts.
bool IsUntargetablePart(const ZVUnitClass& unitClass, const ZVComplexUnit& unit)
{
    return dynamic_cast<const ZVUCGate*>(&unitClass) != nullptr && ZVUCGate::IsPassableGatePart(unit);
}

// Only a full game unit hides.
bool IsStealthedFrom(const ZVUnit* unit, const RTSPlayer* player)
{
    const ZVComplexUnit* full = unit != nullptr ? unit->GetComplexUnit() : nullptr;
    return full != nullptr && ZVUUIsUnitStealthedFrom(*full, player);
}

// The change joins the owner's list and is applied with the others later
// in the tick; a unit without a game player enters the state at once.
void QueueGatherState(ZVComplexUnit& unit, uint32_t state)
{
    if (auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner())) {
        owner->AddUnitStateChange(ZVPUnitStateChange(ZVPUnitStateChange::kSetState, &unit, int32_t(state)));
        return;
    }
    unit.SetState(int32_t(state));
    unit.RunStateHandler();
}

// Whether a class's media come before its item is researched: a class of
// flag 26 or a citizen's (kind 6 or 22). The classes keep no media test of
// their own beyond these.
bool ClassNeedsMedia(int32_t classId)
{
    const ZVUnitClass* c = classId >= 0 ? ZVGetUnitClass(classId) : nullptr;
    return c != nullptr && (c->mClassFlags.Test(26) || c->mKind == 6 || c->mKind == 22);
}

// A day-and-night order changes the running simulation's cycle within the
// step that carries it out, on every machine alike: the cycle and the time
// of day are the simulation's own state, and a thread message would be
// taken between wake-ups that hold one step here and two there. The world
// is already locked for the step, so the daylight snap sets the hour
// itself rather than through the message that locks it again.
void PostToSimulation(uint32_t message)
{
    ZVGameSession* session = ZVGameSession::GetCurrent();
    ZVPhysics* simulation = session != nullptr ? session->GetSimulation() : nullptr;
    if (simulation == nullptr) return;
    if (message == kphToggleDayNight) {
        simulation->HandleThreadMessage(kphToggleDayNight, nullptr, nullptr);
    } else if (message == kphResetTimeOfDay) {
        if (simulation->GetDayNightCycle()) simulation->HandleThreadMessage(kphToggleDayNight, nullptr, nullptr);
        session->GetWorld().SetTimeOfDay(0.35f);
    }
}

// The main game form is drawn again (at once, or once while a locked
// redraw waits): a post to whatever interface takes the game's posts.
void InvalidateMainGame() { gPlayerServices.PostToUI(kzvuiInvalidateMainGame, 0); }
void InvalidateMainGameLocked() { gPlayerServices.PostToUI(kzvuiInvalidateMainGameLocked, 0); }

// The selection this machine's interface shows: the local player's.
bool IsDisplayedSelection(const ZVGroup& group)
{
    const auto* local = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
    return local != nullptr && local->GetLocalSelection() != nullptr &&
           static_cast<const ZVGroup*>(local->GetLocalSelection()) == &group;
}

// Whether the map shows the displayed selection's area-effect overlay.
bool sAreaEffectOverlayShown = false;

// The displayed selection's area effects on the map: the first member that
// is a finished building of kind 2 (a town-centre building of category 1
// aside) and generates an area-effect zone of its own (the zone's kind
// neither 21 nor 22, with a template) names the class and the radius (its
// current area value times the zone's radius); every finished unit of that
// class of the local player marks the tiles of that radius around it. No
// such member clears the marks.
void UpdateAreaEffectOverlay(const ZVGroup& group)
{
    if (!IsDisplayedSelection(group)) return;
    RTSMap* map = gWorld.GetMap();
    if (map == nullptr) return;
    int32_t classId = -1;
    float radius = 0.0f;
    for (size_t i = 0; i < group.GetUnitCount() && classId < 0; ++i) {
        const ZVComplexUnit* member = group.GetUnit(i);
        const ZVUnitClass* c = member != nullptr ? member->GetClass() : nullptr;
        if (c == nullptr || ZVGroupUnitKind(*member) != 2 || member->mConstructionComplete == 0 ||
            c->IsBuildingOfCategory1())
            continue;
        for (auto z = member->mZonesGeneratedBy.rbegin(); z != member->mZonesGeneratedBy.rend(); ++z) {
            const ZVZoneAreaEffect* zone = *z != nullptr ? (*z)->AsAreaEffect() : nullptr;
            if (zone == nullptr || zone->GetZoneType() == 21 || zone->GetZoneType() == 22 ||
                zone->GetTemplate().mID <= 0)
                continue;
            const ZVUnitClassUpgrade* stats = member->GetStats();
            classId = c->mId;
            radius = (stats != nullptr ? stats->mAreaEffect : 0.0f) * zone->GetTemplate().mRadius;
            break;
        }
    }
    if (classId < 0) {
        if (sAreaEffectOverlayShown) map->ClearTileOverlay();
        sAreaEffectOverlayShown = false;
        return;
    }
    std::vector<RTSOutlineRectangle> marks;
    if (const RTSPlayer* local = gWorld.GetPlayer(gWorld.mLocalPlayer))
        for (RTSUnit* u = local->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            const auto* unit = dynamic_cast<const ZVComplexUnit*>(u);
            if (unit == nullptr || unit->GetClass() == nullptr || unit->GetClass()->mId != classId ||
                unit->mConstructionComplete == 0)
                continue;
            float x = 0.0f, y = 0.0f;
            unit->GetPosition2D(x, y);
            RTSOutlineRectangle mark;
            mark.mLeft = long(std::floor(x - radius + 0.5f));
            mark.mTop = long(std::floor(y - radius + 0.5f));
            mark.mRight = long(std::floor(x + radius + 0.5f));
            mark.mBottom = long(std::floor(y + radius + 0.5f));
            marks.push_back(mark);
        }
    map->SetTileOverlay(marks);
    sAreaEffectOverlayShown = true;
}

// A player's chat line joins the scenario's list of the lines from that
// player (the entry is the player number + 2), which the chat conditions
// read at the next trigger pass.
void KeepChatHistory(uint32_t entry, const UWideString&, const UWideString& text)
{
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    if (scenario == nullptr || entry < 2) return;
    const uint32_t number = entry - 2;
    for (uint32_t index = 0; index < gWorld.GetPlayerCount() && index < ZVScenarioManager::kPlayerSlots; ++index) {
        const RTSPlayer* player = gWorld.GetPlayer(index);
        if (player == nullptr || player->GetPlayerNumber() != number) continue;
        scenario->mChatLines[index].push_back(text);
        return;
    }
}

// This machine's player took a hot-key group: the main game form shows
// the new selection and, when asked, the camera looks at once at the first
// unit (at whatever carries it, outermost first).
void SavedGroupSelected(uint32_t, ZVComplexUnit& first, bool centreCamera)
{
    InvalidateMainGame();
    if (!centreCamera) return;
    const ZVComplexUnit* at = &first;
    for (int steps = 0; steps < 64 && at->mHolder.Get() != nullptr; ++steps) at = at->mHolder.Get();
    const GE3DPoint p = at->mLocation.GetPosition();
    gWorld.mCameraControl.MarkDirty();
    gWorld.mCameraControl.LookAt(GEVector(p.GetX(), p.GetY(), 0.0f), true, true);
}

// A client answers the host's default behaviour with its own setting, to
// every machine and without asking for answers again; the host (and a game
// of one machine) sends none.
void AnswerDefaultBehavior()
{
    NESynchronousCommunications* c = ZVGetCommunications().mObject;
    const RTSPlayer* local = gWorld.GetPlayer(gWorld.mLocalPlayer);
    if (c == nullptr || !c->IsClient() || local == nullptr) return;
    const int32_t behavior = gRegistrySettings.mUnitDefaultBehavior;
    c->ProcessLocalUserInput(
        new ZVMDefaultUnitBehavior(local->GetPlayerNumber(), uint32_t(behavior < 0 ? 0 : behavior), 0), 255);
}

// A dialogue line's speaker: the camera leaves any path, takes the default
// zoom style and follows the speaker, the portrait value giving the move's
// time; portrait 0 also looks at the speaker from behind.
void LookAtSpeaker(uint32_t unitId, int32_t portrait)
{
    RTSUnit* speaker = gWorld.GetUnit(unitId);
    if (speaker == nullptr) return;
    const GEVector none(-10000.0f, 0.0f, 0.0f);
    ZVCameraControl& camera = gWorld.mCameraControl;
    camera.SkipToPathEnd();
    camera.SetZoomStyle(0);
    const bool behind = portrait == 0;
    camera.Move(speaker, none, true, float(portrait), behind ? speaker : nullptr, none, false, 0.1f,
                behind ? 3.14159265f : 0.0f, 0.0f);
}

// The world takes away every player's units queued for removal, as at the
// end of a step.
void ProcessUnitRemovals()
{
    for (uint32_t index = 0; index < gWorld.GetPlayerCount(); ++index)
        if (RTSPlayer* player = gWorld.GetPlayer(index)) player->RemoveQueuedUnits();
}

// The local player's shown selection marks its members on the minimap
// (when there is one) and takes the mark back when a member leaves it.
void AddMiniMapMark(ZVComplexUnit& unit)
{
    if (gMiniMap != nullptr) gMiniMap->SelectUnit(unit);
}
void RemoveMiniMapMark(ZVComplexUnit& unit)
{
    if (gMiniMap != nullptr) gMiniMap->DeselectUnit(unit);
}

// A missile that strikes or falls leaves the minimap at once: its marks go
// from its tile as if it had left the map.
void EraseFromMinimap(ZVComplexUnit& unit)
{
    if (gMiniMap != nullptr && unit.GetTileX() != krtsOffMap)
        gMiniMap->UpdateUnitPosition(unit, unit.GetTileX(), unit.GetTileY(), krtsOffMap, krtsOffMap, true);
}

// A replacement made in the editor, where no tick comes, takes effect at
// once as the tick would: the world links its queued new units (a gate's
// parts), the owner adds its pending units and removes those queued for
// removal (the replaced wall segments).
void ApplyQueuedChanges(RTSPlayer* owner)
{
    if (owner == nullptr) return;
    gWorld.ProcessNewUnits();
    owner->AddPendingUnits(false, true);
    owner->RemoveQueuedUnits();
}

// An auto-cast candidate's owner stands in the relation to the caster's
// owner: code 0 is the calamity class's own target relation.
bool AutoCastRelation(const ZVCalamityClass& calamity, const ZVComplexUnit& caster, const ZVComplexUnit& unit,
                      int32_t code)
{
    const auto* casterOwner = dynamic_cast<const ZVPlayer*>(caster.GetOwner());
    const auto* unitOwner = dynamic_cast<const ZVPlayer*>(unit.GetOwner());
    if (casterOwner == nullptr || unitOwner == nullptr) return false;
    return casterOwner->MatchesRelation(unitOwner, code == 0 ? calamity.mTargetRelation : code);
}

// The caster's behaviour record (its own, else its class's) applies to it.
// The classes load no property byte that picks the record's second or
// third flag, so a unit counts as one without it, as the class conditions
// read it.
bool AutoCastBehaviourApplies(const ZVComplexUnit& caster)
{
    const ZVUnitBehaviorEntry* behaviour = caster.mBehavior;
    if (behaviour == nullptr && caster.GetClass() != nullptr) behaviour = &caster.GetClass()->mBehaviour;
    return behaviour != nullptr && behaviour->AppliesTo(false);
}

// The world keeps a value for the unit (the rubble over a resource); the
// look-up enters 0 for a unit without one, on every machine alike.
bool AutoCastHasWorldEntry(const ZVComplexUnit& unit) { return gWorld.GetRubbleAmount(&unit) != 0; }

// A citizen's building site: every tile of the footprint passes the full
// placement test with the citizen as its builder, for its owner; a human
// owner's citizen builds only on ground its owner has explored.
bool CitizenCanPlaceBuilding(ZVComplexUnit& unit, int32_t classIndex, int32_t tileX, int32_t tileY, int32_t width,
                             int32_t height, bool human)
{
    return ZVUUArePointsPlaceable(unit, classIndex, tileX, tileY, width, height, false, 0, human);
}

// While a load replaces the game, what each player's units use stays
// loaded: the player's classes add their media to the usage, which loads
// every medium it lists once more and is held until the load is over.
void PlayerMediaUsage(const RTSPlayer& player, ZVMediaUsage& usage)
{
    // The player's class records are only read; their media counts change.
    auto* owner = dynamic_cast<ZVPlayer*>(const_cast<RTSPlayer*>(&player));
    if (owner == nullptr || usage.mHeld) return;
    owner->CollectMediaNeeds(usage);
    usage.mHeld = true;
}

} // namespace

void ZVInstallSimulationPosts(ZVWorldExecution& execution)
{
    execution.mAnswerDefaultBehavior = &AnswerDefaultBehavior;
    execution.mSavedGroupSelected = &SavedGroupSelected;
    execution.mPostToSimulation = &PostToSimulation;
    execution.mKeepChatHistory = &KeepChatHistory;
}

void ZVInstallSeamHooks()
{
    ZVTown::sBuildingCost = &BuildingCost;
    ZVTown::sNodeKind4 = &NodeKind4;
    ZVGetTargetAroundTileHooks().mTechNodeKind = &TechNodeKind;
    ZVGetTargetAroundTileHooks().mCanAttack = &CanAttack;
    ZVGetTargetAroundTileHooks().mIsMounted = &IsMounted;
    ZVGetTargetAroundTileHooks().mIsUntargetablePart = &IsUntargetablePart;
    gDoppelgangerManager.mServices.mIsStealthedFrom = &IsStealthedFrom;
    ZVGetGatherServices().mQueueState = &QueueGatherState;
    gPlayerServices.mClassNeedsMedia = &ClassNeedsMedia;
    gPlayerServices.mProcessUnitRemovals = &ProcessUnitRemovals;
    ZVGetProductionServices().mInvalidateMainGame = &InvalidateMainGame;
    ZVGetProductionServices().mGrantUnits = &GrantUnits;
    ZVGetProductionServices().mWithdrawGrant = &WithdrawGrant;
    ZVGetEconomyServices().mConstructionAmount = &ConstructionAmount;
    ZVGetOneShotInterface().mRefreshGameScreen = &InvalidateMainGame;
    ZVGroupInterfaceHooks& groups = ZVGetGroupInterfaceHooks();
    groups.mPostInvalidateMainGame = &InvalidateMainGame;
    groups.mPostInvalidateMainGameLocked = &InvalidateMainGameLocked;
    groups.mIsDisplayedSelection = &IsDisplayedSelection;
    groups.mUpdateAreaEffectOverlay = &UpdateAreaEffectOverlay;
    groups.mAddMiniMapMark = &AddMiniMapMark;
    groups.mRemoveMiniMapMark = &RemoveMiniMapMark;
    ZVGetMissileServices().mEraseFromMinimap = &EraseFromMinimap;
    ZVGetEconomyServices().mApplyQueuedChanges = &ApplyQueuedChanges;
    ZVGetCitizenServices().mCanPlaceBuilding = &CitizenCanPlaceBuilding;
    ZVWorld::sPlayerMediaUsage = &PlayerMediaUsage;
    ZVAutoCastServices& autoCast = ZVGetAutoCastServices();
    autoCast.mMatchesRelation = &AutoCastRelation;
    autoCast.mBehaviourApplies = &AutoCastBehaviourApplies;
    autoCast.mHasWorldEntry = &AutoCastHasWorldEntry;
    ZVGetScenarioDisplay().lookAtSpeaker = &LookAtSpeaker;
}

void ZVRemoveSeamHooks()
{
    ZVTown::sBuildingCost = nullptr;
    ZVTown::sNodeKind4 = nullptr;
    ZVGetTargetAroundTileHooks().mTechNodeKind = nullptr;
    ZVGetTargetAroundTileHooks().mCanAttack = nullptr;
    ZVGetTargetAroundTileHooks().mIsMounted = nullptr;
    ZVGetTargetAroundTileHooks().mIsUntargetablePart = nullptr;
    gDoppelgangerManager.mServices.mIsStealthedFrom = nullptr;
    ZVGetGatherServices().mQueueState = nullptr;
    gPlayerServices.mClassNeedsMedia = nullptr;
    gPlayerServices.mProcessUnitRemovals = nullptr;
    ZVGetProductionServices().mInvalidateMainGame = nullptr;
    ZVGetProductionServices().mGrantUnits = nullptr;
    ZVGetProductionServices().mWithdrawGrant = nullptr;
    ZVGetEconomyServices().mConstructionAmount = nullptr;
    ZVGetOneShotInterface().mRefreshGameScreen = nullptr;
    ZVGroupInterfaceHooks& groups = ZVGetGroupInterfaceHooks();
    groups.mPostInvalidateMainGame = nullptr;
    groups.mPostInvalidateMainGameLocked = nullptr;
    groups.mIsDisplayedSelection = nullptr;
    groups.mUpdateAreaEffectOverlay = nullptr;
    sAreaEffectOverlayShown = false;
    groups.mAddMiniMapMark = nullptr;
    groups.mRemoveMiniMapMark = nullptr;
    ZVGetMissileServices().mEraseFromMinimap = nullptr;
    ZVGetEconomyServices().mApplyQueuedChanges = nullptr;
    ZVGetCitizenServices().mCanPlaceBuilding = nullptr;
    ZVWorld::sPlayerMediaUsage = nullptr;
    ZVAutoCastServices& autoCast = ZVGetAutoCastServices();
    autoCast.mMatchesRelation = nullptr;
    autoCast.mBehaviourApplies = nullptr;
    autoCast.mHasWorldEntry = nullptr;
    ZVGetScenarioDisplay().lookAtSpeaker = nullptr;
}
