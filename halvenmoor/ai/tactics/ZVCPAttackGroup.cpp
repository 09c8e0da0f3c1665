/*
 * Sorts a computer player's units into sub-groups by how their class moves, gives each sub-group
 * its tasks against one target player, and runs queued orders that remove or merge them. A
 * selection comes in through FormSubGroups and single units through AddUnit; MakeSubGroup wires
 * each new sub-group with callbacks that lead back to this group for orders and the next task.
 * Orders wait in mOrders until Update drains them. The group holds a reference to each sub-group
 * in mSubGroups, so letting one go means voiding its orders, unlisting it and releasing it. Random
 * draws and the fields passed to Visit follow a fixed sequence that other code here depends on.
 */
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPCombatStrategy.h"
#include "halvenmoor/ai/strategy/ZVCPDefenseCommander.h"
#include "halvenmoor/ai/strategy/ZVCPIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVAIFOContinentScreens.h"
#include "halvenmoor/ai/tactics/ZVCPASGAir.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPASGTransport.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kSecondSeaClassID = 182;
constexpr int32_t kSecondHelicopterClassID = 660;
constexpr uint32_t kHeroFamily = 27;
// The square of 18 tiles, compared with a strict less-than: an offset of 10 and 14 gives 100 + 196
// = 296 and counts as near, while 18 and 0 gives exactly 324 and does not.
constexpr long kNearbyDistanceSquared = 324;
// Location kind of a continent.
constexpr uint32_t kLocationContinent = 1;
// The role of a sub-group that attacks, and the chance that a sub-group
// looking for a task first asks the combat manager for one of its attack
// tasks.
constexpr uint32_t kAttackingRole = 2;
constexpr double kCombatTaskChance = 0.75;
// The role of a sub-group that guards a place of its own side.
constexpr uint32_t kGuardRole = 1;
// The chance that a naval sub-group looking for a task hunts the target
// player's units in its waters.
constexpr double kNavalHuntChance = 0.25;
// A naval sub-group's chance of the combat manager's attack tasks: its draw
// is made though it always passes, so the draws after it come in order.
constexpr double kNavalCombatTaskChance = 1.0;

bool IsCarrier(const ZVUnitClass& c) { return c.mIsTransportKind != 0; }

// Whether the location's point lies on the analysed map, or can be placed
// there from its region.
bool LiesOnMap(ZVCPILocation where)
{
    // The width bounds both axes, here and in TileOnMap, so the analysed map is taken to be
    // square.
    const long width = long(gAIContinentManager.GetWidth());
    const auto on = [width](const U2DPoint<long>& p) { return p.x >= 0 && p.y >= 0 && p.x < width && p.y < width; };
    if (on(where.mPoint)) return true;
    // Region 0 means no region, so there is nothing to derive a point from. The location is passed
    // by value, so filling in its point does not alter the caller's copy.
    if (where.mRegionID == 0) return false;
    where.SetPointFromRegion();
    return on(where.mPoint);
}

// Tests the bare point only. Unlike LiesOnMap it does not fall back to the region, so a location
// known by its region alone is judged by whatever its point holds.
bool TileOnMap(const U2DPoint<long>& p)
{
    const long width = long(gAIContinentManager.GetWidth());
    return p.x >= 0 && p.y >= 0 && p.x < width && p.y < width;
}

// The role a task group's sub-group takes from its strategy's kind: kinds 0
// and 4 attack (2), kinds 1 and 5 guard (1); 0 leaves the role as it was.
uint32_t RoleOfStrategyKind(int32_t kind)
{
    switch (kind) {
    case 0:
    case 4: return kAttackingRole;
    case 1:
    case 5: return kGuardRole;
    default: return 0;
    }
}

// A member can stand without a unit, so the size of the member list is not the strength of the
// sub-group. The group treats a sub-group as empty when this count is 0.
size_t CountUnits(const ZVCPAttackSubGroup& s)
{
    return size_t(std::count_if(s.GetMembers().begin(), s.GetMembers().end(),
                                [](const ZVCPAttackSubGroupUnit* m) { return m->GetUnit() != nullptr; }));
}

// The tile of the sub-group's first unit, or false without one.
bool FirstUnitTile(const ZVCPAttackSubGroup& s, U2DPoint<long>& out)
{
    for (const ZVCPAttackSubGroupUnit* m : s.GetMembers())
        if (m->GetUnit() != nullptr) {
            const ZVComplexUnit& at = ZVCPICarrierOf(*m->GetUnit());
            out = U2DPoint<long>(at.GetTileX(), at.GetTileY());
            return true;
        }
    return false;
}

} // namespace

ZVCPAttackGroup::ZVCPAttackGroup(ZVCPAttackCommander& commander) : mCommander(commander)
{
    // A new group keeps the ID taken here; when a saved game is read, Visit overwrites it with the
    // stored one.
    mID = commander.GetPlayer().GetCombatManager().TakeGroupID();
}

ZVCPAttackGroup::~ZVCPAttackGroup()
{
    // Ends the sub-groups without calling ReturnMembersToPool, which RemoveSubGroup and Disband do
    // before they release one.
    for (size_t i = mSubGroups.size(); i-- > 0;) Release(mSubGroups[i]);
    mSubGroups.clear();
}

// The first matching test decides, so the order matters: a class with both the land and the water
// domain is land, and so is one of the hero family whatever its domains. Within water and air the
// test for the single class ID comes before the carrier test, so that class gets its own kind even
// if it carries units.
int32_t ZVCPAttackGroup::GetSubGroupKind(const ZVUnitClass* c)
{
    if (c == nullptr) return kzvcpNoSubGroupKind;
    if ((c->mMovementDomain & kzvDomainLand) != 0 || ZVCPIClassFacts::AIFamily(*c) == kHeroFamily)
        return kzvcpSubGroupLand;
    if ((c->mMovementDomain & kzvDomainWater) != 0) {
        if (c->mId == kSecondSeaClassID) return kzvcpSubGroupSecondSea;
        if (IsCarrier(*c)) return kzvcpSubGroupSeaTransport;
        if (std::strcmp(c->GetKindName(), "ZVUCSubmergedNaval") == 0) return kzvcpSubGroupSubmarine;
        return kzvcpSubGroupSea;
    }
    if ((c->mMovementDomain & kzvDomainAir) != 0) {
        if (c->mId == kSecondHelicopterClassID) return kzvcpSubGroupSecondHelicopter;
        if (IsCarrier(*c)) return kzvcpSubGroupAirTransport;
        return c->IsHelicopter() ? kzvcpSubGroupHelicopter : kzvcpSubGroupAir;
    }
    // A null class, or one that none of the domain tests matches, gets no kind, and callers leave
    // it out.
    return kzvcpNoSubGroupKind;
}

// Gives back a wired sub-group that is not yet in mSubGroups; the caller must list it, or nothing
// here will update or release it. The commander's callbacks are taken over at this moment, so they
// must be set before sub-groups are made.
ZVCPAttackSubGroup* ZVCPAttackGroup::MakeSubGroup(int32_t kind)
{
    ZVCPAttackSubGroup* s = ZVCPCreateSubGroup(&mCommander.GetPlayer(), this, kind);
    if (s == nullptr) return nullptr;
    ZVCPSubGroupPeers& peers = s->GetPeers();
    const ZVCPAttackCommanderPeers& mine = mCommander.GetPeers();
    peers.mRequestExists = mine.mRequestExists;
    peers.mRequestFillFraction = mine.mRequestFillFraction;
    peers.mRemoveRequest = mine.mRemoveRequest;
    peers.mReturnUnit = mine.mReturnUnit;
    peers.mTakeRequestedUnits = mine.mTakeRequestedUnits;
    // This callback and the task chooser below capture the group itself, so they may be called
    // only while the group lives.
    peers.mPostOrder = [this](const ZVCPAGOrder& order) { PostOrder(order); };
    s->mCountOrder = [this] { ++mCommander.mPathRequestsThisUpdate; };
    s->mChooseNextTask = [this](ZVCPAttackSubGroup& subGroup) { ChooseNextTask(subGroup); };
    return s;
}

void ZVCPAttackGroup::DetachFromPeers()
{
    // Puts a default-made record in place of the peers, which takes away the sub-group's way into
    // this group's order queue and to the commander's request functions.
    for (ZVCPAttackSubGroup* s : mSubGroups) s->GetPeers() = ZVCPSubGroupPeers{};
}

// Disband must come first, because Dereference gives up the group's hold and the pointer may be
// dead afterwards. Callers also have to drop the pointer from mSubGroups.
void ZVCPAttackGroup::Release(ZVCPAttackSubGroup* subGroup)
{
    subGroup->Disband();
    subGroup->Dereference();
}

bool ZVCPAttackGroup::AddUnit(ZVComplexUnit* unit)
{
    if (unit == nullptr || unit->GetClass() == nullptr) return false;
    const ZVUnitClass& c = *unit->GetClass();
    // A carrier without the land domain is refused, so ships and aircraft that carry units do not
    // join this way. A carrier that moves on land passes and is sorted as land.
    if (IsCarrier(c) && (c.mMovementDomain & kzvDomainLand) == 0) return false;
    const int32_t kind = GetSubGroupKind(&c);
    if (kind < 0 || kind > kzvcpMaxSubGroupKind) return false;
    // Searches the newest sub-groups first and takes one only while it has fewer units than the
    // gathering size; once those of this kind are full, the unit starts a new sub-group below.
    for (size_t i = mSubGroups.size(); i-- > 0;)
        if (mSubGroups[i]->mKindCode == kind && CountUnits(*mSubGroups[i]) < kzvcpGatheringSubGroupSize) {
            mSubGroups[i]->AddUnit(unit);
            return true;
        }
    // The continent record is checked before anything changes.
    const ZVComplexUnit& at = ZVCPICarrierOf(*unit);
    const ZVAIContinent* continent = gAIContinentManager.GetContinentAt(at.GetTileX(), at.GetTileY());
    if (continent == nullptr) return false;
    ZVCPAttackSubGroup* s = MakeSubGroup(kind);
    if (s == nullptr) return false;
    s->AddUnit(unit);
    mSubGroups.push_back(s);
    // The first task: go to the unit's continent.
    ZVCPAGTask task;
    task.mCode = kzvcpTaskGoTo;
    task.mTargetPlayer = mTask.mTargetPlayer;
    task.mLocation.mPoint = U2DPoint<long>(at.GetTileX(), at.GetTileY());
    task.mLocation.mRegionID = continent->GetContinentID();
    task.mLocation.mRegionKind = kLocationContinent;
    task.mValid = 1;
    s->StartTask(task);
    return true;
}

// Joins the unit to the sub-group of its kind whose first unit is nearest. It makes no sub-group
// and tests no size, so a sub-group can grow past the gathering size that AddUnit keeps to. At
// equal distances the earlier one in the list wins.
bool ZVCPAttackGroup::AddUnitToNearbySubGroup(ZVComplexUnit* unit)
{
    if (unit == nullptr) return false;
    const int32_t kind = GetSubGroupKind(unit->GetClass());
    ZVCPAttackSubGroup* best = nullptr;
    long bestDistance = kNearbyDistanceSquared;
    for (ZVCPAttackSubGroup* s : mSubGroups) {
        U2DPoint<long> p;
        if (s->mKindCode != kind || !FirstUnitTile(*s, p)) continue;
        const long dx = p.x - unit->GetTileX(), dy = p.y - unit->GetTileY();
        const long d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = s;
        }
    }
    if (best == nullptr) return false;
    best->AddUnit(unit);
    return true;
}

void ZVCPAttackGroup::GetEnemyLocations(std::vector<ZVCPILocation>& out) const
{
    // Emptied before the checks, so a missing target gives an empty list and not old entries.
    // Player number 0 counts as no target.
    out.clear();
    if (mTask.mTargetPlayer == 0 || mTask.mTargetPlayer >= gWorld.GetPlayerCount()) return;
    auto* target = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(mTask.mTargetPlayer));
    if (target == nullptr) return;
    mCommander.GetPlayer().GetCombatManager().GetIntelligence().GetPlayerFile(target)->GetAttackTargetLocations(out);
}

// Describes the sub-group to the defense commander and takes the guard task it offers. Chances are
// filled in for land and air sub-groups only, and the guard kinds for land alone; others send the
// request's defaults.
bool ZVCPAttackGroup::AskGuardTask(ZVCPAttackSubGroup& subGroup, ZVCPAGTask& task)
{
    ZVCPDefenseCommander* defense = mCommander.GetPlayer().GetCombatManager().GetDefenseCommander();
    if (defense == nullptr) return false;
    ZVCPGuardRequest request;
    request.mID = subGroup.mSerial;
    request.mKind = subGroup.mKindCode;
    request.mTargetPlayer = mTask.mTargetPlayer;
    const auto* land = dynamic_cast<const ZVCPASGLand*>(&subGroup);
    if (land != nullptr) {
        request.mChokePointChance = land->GetGuardChokePointsChance();
        request.mForeignContinentChance = land->GetGuardAnythingForeignContinentChance();
        request.mTownChance = land->GetGuardTownChance();
        request.mGuardKinds = {kzvcpGuardNeighbourContinent, kzvcpGuardForest};
    } else if (const auto* air = dynamic_cast<const ZVCPASGAir*>(&subGroup)) {
        request.mChokePointChance = air->GetGuardChokePointsChance();
        request.mForeignContinentChance = air->GetGuardAnythingForeignContinentChance();
        request.mTownChance = air->GetGuardTownChance();
    }
    request.mContinentID = uint16_t(subGroup.GetMostCommonContinent());
    if (land != nullptr) {
        subGroup.GetPosition(request.mPosition, true, false);
    } else {
        // The other kinds' records keep no position cache: the position is
        // read afresh and the cache left as it was, so that a loaded game
        // reads what the unbroken one does.
        const U2DRectangle<long> bounds = subGroup.mBounds;
        const U2DPoint<long> cached = subGroup.mCachedPosition;
        const uint32_t expiry = subGroup.mPositionExpiry;
        subGroup.GetPosition(request.mPosition, true, true);
        subGroup.mBounds = bounds;
        subGroup.mCachedPosition = cached;
        subGroup.mPositionExpiry = expiry;
    }
    // The answer goes into a local task, so the caller's task is untouched when this returns
    // false. ChooseLandTask depends on that, since it goes on filling the same task after a
    // refusal.
    ZVCPAGTask guard;
    guard.mTargetPlayer = mTask.mTargetPlayer;
    if (!defense->ChooseGuardTask(request, guard, mHomeRegion != 0)) return false;
    // Read after the call, and the role changes only when a guard task was found. From then on
    // ChooseLandTask skips its attack choices for this sub-group.
    if (request.mTakesGuardRole) mCommander.SetSubGroupModeOf(subGroup, kGuardRole);
    task = guard;
    return true;
}

// The last resort of the task choosers: stay at the staging location. With mapTest set, a staging
// point off the map is replaced by the sub-group's own position, or by its assembly point if it
// has no position.
void ZVCPAttackGroup::HoldAtTargetLocation(ZVCPAttackSubGroup& subGroup, bool mapTest)
{
    ZVCPAGTask task;
    task.mTargetPlayer = mTask.mTargetPlayer;
    task.mCode = kzvcpTaskHold;
    task.mLocation = subGroup.mStagingLocation;
    if (mapTest && !TileOnMap(task.mLocation.mPoint)) {
        U2DPoint<long> here;
        if (!subGroup.GetPosition(here, true, false)) subGroup.GetAssemblyPoint(here);
        task.mLocation = ZVCPILocation(here);
    }
    task.mValid = 1;
    subGroup.StartTask(task);
}

// Reached through the callback set in MakeSubGroup. The helicopter kinds have no case of their
// own, so they choose as land sub-groups do.
void ZVCPAttackGroup::ChooseNextTask(ZVCPAttackSubGroup& subGroup)
{
    switch (subGroup.mKindCode) {
    case kzvcpSubGroupAir:
    case kzvcpSubGroupAirTransport: ChooseAirTask(subGroup); return;
    case kzvcpSubGroupSea:
    case kzvcpSubGroupSeaTransport:
    case kzvcpSubGroupSubmarine:
    case kzvcpSubGroupSecondSea: ChooseNavalTask(subGroup); return;
    default: ChooseLandTask(subGroup); return;
    }
}

// Tries its choices in a fixed order and stops at the first that holds: an attack task from the
// combat manager, a reachable enemy location, a guard task, the walk to the home region, and last
// a hold. A sub-group with the guard role starts at the guard task.
void ZVCPAttackGroup::ChooseLandTask(ZVCPAttackSubGroup& subGroup)
{
    const uint32_t now = ZVGetComputerPlayerServices().GameTime();
    ZVCPAGTask task;
    task.mTargetPlayer = mTask.mTargetPlayer;
    auto* land = dynamic_cast<ZVCPASGLand*>(&subGroup);
    const uint32_t role = mCommander.GetSubGroupMode(subGroup.mSerial);
    if (role == 0 || role == kAttackingRole) {
        // The draw is made only for role 0 and the attacking role. Moving it out of this branch
        // would shift the draws that follow it.
        if (ZVGetComputerPlayerServices().RandomUnit() < kCombatTaskChance) {
            ZVCPAGTask picked;
            if (mCommander.GetPlayer().GetCombatManager().PickAttackTask(
                    picked, true, false, uint16_t(subGroup.GetMostCommonContinent()))) {
                picked.mTargetPlayer = mTask.mTargetPlayer;
                // The task is started first and validated afterwards. If it does not hold, the
                // choices below start another one in its place.
                subGroup.StartTask(picked);
                if (subGroup.ValidateTask(now)) return;
            }
        }
        // A group with a home region does not go for enemy locations of its own accord; its
        // sub-groups pass on to guarding or to the way home.
        if (land != nullptr && mHomeRegion == 0 && LiesOnMap(subGroup.mTask.mLocation)) {
            std::vector<ZVCPILocation> enemies;
            GetEnemyLocations(enemies);
            // Every location scores alike: the later in the list first.
            for (auto it = enemies.rbegin(); it != enemies.rend(); ++it) {
                if (!land->CanReachLocation(*it)) continue;
                // The role is recorded before the task starts, so the next call for this sub-group
                // again enters the attack branch.
                mCommander.SetSubGroupModeOf(subGroup, kAttackingRole);
                task.mCode = kzvcpTaskAttackLocation;
                task.mLocation = *it;
                task.mValid = 1;
                subGroup.StartTask(task);
                return;
            }
        }
        // An attacker that found nothing to attack goes back to role 0. That role still tries
        // attacks first next time, so the sub-group is not shut out of them.
        if (role != 0) mCommander.SetSubGroupModeOf(subGroup, 0);
    }
    if (AskGuardTask(subGroup, task)) {
        subGroup.StartTask(task);
        return;
    }
    // A home region whose continent record is not found is passed over, and the sub-group holds
    // instead.
    if (mHomeRegion != 0 && gAIContinentManager.GetContinent(mHomeRegion) != nullptr) {
        task.mCode = kzvcpTaskGoTo;
        task.mLocation.mRegionID = mHomeRegion;
        task.mLocation.mRegionKind = kLocationContinent;
        // Works from the region, so the region ID and kind have to be filled in first.
        task.mLocation.SetPointFromRegion();
        task.mValid = 1;
        subGroup.StartTask(task);
        return;
    }
    HoldAtTargetLocation(subGroup, true);
}

void ZVCPAttackGroup::ChooseAirTask(ZVCPAttackSubGroup& subGroup)
{
    // The draw the strike's scoring is given (every location scores alike).
    (void)ZVGetComputerPlayerServices().RandomUnit();
    if (const auto* air = dynamic_cast<const ZVCPASGAir*>(&subGroup)) {
        std::vector<ZVCPILocation> enemies, reachable;
        GetEnemyLocations(enemies);
        air->FilterReachableLocations(enemies, reachable);
        if (!reachable.empty()) {
            ZVCPAGTask task;
            task.mTargetPlayer = mTask.mTargetPlayer;
            task.mCode = kzvcpTaskAttackLocation;
            // Takes the last reachable location, with no further comparison between them.
            task.mLocation = reachable.back();
            task.mValid = 1;
            subGroup.StartTask(task);
            return;
        }
    }
    ZVCPAGTask guard;
    if (AskGuardTask(subGroup, guard)) {
        subGroup.StartTask(guard);
        return;
    }
    // Without the map test the staging location is used as it stands.
    HoldAtTargetLocation(subGroup, false);
}

namespace {

// A random one of the target player's units the intelligence finds in the
// region: a task to attack it at its tile. False for none.
bool AttackUnitInRegion(ZVCPIntelligencePlayerFile* file, uint16_t region, ZVCPAGTask& task)
{
    // Returns before any random draw when there is no file or no unit, and leaves the task
    // unchanged, so the caller can try a second region with the same task. With at least one unit
    // a draw is made, even if there is only one to choose.
    if (file == nullptr) return false;
    std::vector<ZVComplexUnit*> units;
    file->CollectUnitsInRegion(units, region);
    if (units.empty()) return false;
    const int32_t n = int32_t(units.size());
    // The clamp keeps the index within 0 to n - 1 whatever the random service returns.
    const ZVComplexUnit* unit =
        units[size_t(std::clamp(ZVGetComputerPlayerServices().RandomBetween(0, n - 1), 0, n - 1))];
    task.mCode = kzvcpTaskAttackUnit;
    task.SetTargetUnit(unit);
    task.mLocation.SetFromUnit(unit);
    task.mValid = 1;
    return true;
}

bool IsWater(uint16_t id)
{
    const ZVAIContinent* c = gAIContinentManager.GetContinent(id);
    return c != nullptr && c->GetContinentKind() == kzvContinentWater;
}

// The first water region the region touches, in the analysis's order of
// its neighbours; 0 for none.
uint16_t FirstWaterNeighbour(uint16_t region)
{
    std::vector<uint16_t> ids;
    gAIContinentManager.GetAdjacentContinentIDs(region, ids);
    for (uint16_t id : ids)
        if (IsWater(id)) return id;
    return 0;
}

} // namespace

// Tries in turn to hunt a unit of the target player, to take one of the combat manager's attack
// tasks, to sail to a water region, and last to hold. The found flag makes each step run only if
// those before it gave nothing.
void ZVCPAttackGroup::ChooseNavalTask(ZVCPAttackSubGroup& subGroup)
{
    const ZVCPServices& services = ZVGetComputerPlayerServices();
    ZVCPCombatManager& combat = mCommander.GetPlayer().GetCombatManager();
    const uint16_t dominant = uint16_t(subGroup.GetMostCommonContinent());
    ZVCPAGTask task;
    task.mTargetPlayer = mTask.mTargetPlayer;
    bool found = false;
    if (services.RandomUnit() <= kNavalHuntChance) {
        ZVCPIntelligencePlayerFile* file = nullptr;
        if (mTask.mTargetPlayer != 0 && mTask.mTargetPlayer < gWorld.GetPlayerCount())
            if (auto* target = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(mTask.mTargetPlayer)))
                file = combat.GetIntelligence().GetPlayerFile(target);
        if (file != nullptr) {
            // Looks in the region where most of the sub-group is, then in the first water region
            // next to it. Other neighbouring waters are not searched.
            found = AttackUnitInRegion(file, dominant, task);
            if (!found)
                if (const uint16_t water = FirstWaterNeighbour(dominant); water != 0)
                    found = AttackUnitInRegion(file, water, task);
        }
    }
    if (!found && services.RandomUnit() <= kNavalCombatTaskChance) {
        const size_t c = combat.GetRecord().mAttackTasks.size();
        if (c >= 1) {
            // 0.9 is the floor: 1 task gives 0.55 and is raised to 0.9, 8 tasks give 0.9, and 9
            // give 0.95. From 11 tasks on the value is above 1, so a draw between 0 and 1 passes.
            const double p = std::max(0.9, 0.5 + 0.05 * double(c));
            // The order of the two tests matters: the combat manager is asked only when the draw
            // has passed. The flags are the reverse of those ChooseLandTask hands over.
            if (services.RandomUnit() < p && combat.PickAttackTask(task, false, true, dominant)) {
                task.mTargetPlayer = mTask.mTargetPlayer;
                task.mValid = 1;
                found = true;
            }
        }
    }
    if (!found) {
        // A sub-group whose main region is not water heads for the first water next to it; if
        // there is none, it ends up holding.
        const uint16_t water = IsWater(dominant) ? dominant : FirstWaterNeighbour(dominant);
        if (water != 0) {
            task.mCode = kzvcpTaskGoTo;
            // Starts from a fresh location so that nothing an earlier try wrote into the task
            // stays beside the new region.
            task.mLocation = ZVCPILocation();
            task.mLocation.mRegionID = water;
            task.mLocation.mRegionKind = kLocationContinent;
            task.mLocation.SetPointFromRegion();
            task.mValid = 1;
            found = true;
        }
    }
    if (found) {
        subGroup.StartTask(task);
        return;
    }
    HoldAtTargetLocation(subGroup, false);
}

// Sorts the selected units and the classes still to be built by kind and makes one sub-group for
// each kind that got an entry. A kind with classes only is formed without units and waits for the
// request made for them.
void ZVCPAttackGroup::FormSubGroups(const ZVCPUnitSelectionGroup& selection)
{
    struct Entry {
        std::vector<ZVComplexUnit*> mUnits;
        std::vector<uint32_t> mClassIDs;
    };
    // An ordered map, so the sub-groups are made and their requests posted by rising kind, the
    // same way for the same selection.
    std::map<int32_t, Entry> byKind;
    const std::vector<uint32_t>& unitIDs = selection.mSelectedUnitIDs;
    for (size_t i = unitIDs.size(); i-- > 0;) {
        auto* unit = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(unitIDs[i]));
        // A selected unit may no longer exist or may have no tile; it is left out without failing
        // the rest.
        if (unit == nullptr || unit->GetTileX() == krtsNoTile) continue;
        const int32_t kind = GetSubGroupKind(unit->GetClass());
        if (kind == kzvcpNoSubGroupKind) continue;
        byKind[kind].mUnits.push_back(unit);
    }
    const std::vector<uint32_t>& classIDs = selection.mSelectedClassIDs;
    for (size_t i = classIDs.size(); i-- > 0;) {
        const ZVUnitClass* c = ZVGetUnitClass(int32_t(classIDs[i]));
        if (c == nullptr) continue;
        const int32_t kind = GetSubGroupKind(c);
        if (kind == kzvcpNoSubGroupKind) continue;
        byKind[kind].mClassIDs.push_back(classIDs[i]);
    }
    // With these codes the task is handed on as it stands. With the others the target player must
    // have a known location, and the task may be turned into an attack on a location.
    const bool placeTask = mTask.mCode == 1 || mTask.mCode == 7 || mTask.mCode == 10 || mTask.mCode == 11 ||
                           mTask.mCode == 12;
    if (!placeTask) {
        // An attack on the target player forms only where the intelligence
        // knows a place of it.
        std::vector<ZVCPILocation> enemies;
        GetEnemyLocations(enemies);
        // With no known enemy location the entries are dropped, so no sub-group is made below; a
        // group that had none before is then marked disbanded at the end.
        if (enemies.empty()) byKind.clear();
        else if (!TileOnMap(mTask.mLocation.mPoint)) mTask.mLocation = ZVCPILocation();
    }
    // Works on a copy, so mTask keeps its own code while the sub-groups may get an attack on a
    // location. A location that was just reset has neither point nor region, fails the next test
    // and leaves the copy as it was.
    ZVCPAGTask task = mTask;
    if (!placeTask && (task.mLocation.mPoint != U2DPoint<long>() || task.mLocation.mRegionID != 0)) {
        if (task.mLocation.mPoint == U2DPoint<long>()) task.mLocation.SetPointFromRegion();
        task.mCode = kzvcpTaskAttackLocation;
        task.mValid = 1;
    }
    const auto& request = mCommander.GetPeers().mRequestUnits;
    for (const auto& [kind, entry] : byKind) {
        ZVCPAttackSubGroup* s = MakeSubGroup(kind);
        if (s == nullptr) continue;
        // Set before the task is offered, so that if it is refused, ChooseLandTask later finds the
        // role that the strategy asks for.
        if (const uint32_t role = RoleOfStrategyKind(selection.mStrategy.mKindCode); role != 0)
            mCommander.SetSubGroupModeOf(*s, role);
        for (ZVComplexUnit* unit : entry.mUnits) s->AddUnit(unit);
        // A request is made only if there are classes to build and the commander supplied the
        // function. It names no passengers and 0 for the ocean, unlike the one for a sea
        // transport.
        if (!entry.mClassIDs.empty() && request) s->SetUnitRequestID(request(entry.mClassIDs, {}, 0));
        // A refused task (one that names only the target player) is not
        // taken: once its units are there the sub-group asks for its next
        // task, which picks the enemy's place to attack.
        if (s->AcceptsTask(task)) s->StartTask(task);
        mSubGroups.push_back(s);
    }
    // A group that ends up with no sub-group is marked as over at once.
    if (mSubGroups.empty()) mDisbanded = 1;
}

namespace {

// The unit define of the player's sea transport, and the unit kind a
// selection asks for it by.
constexpr uint32_t kDefineSeaTransport = 19;
constexpr int32_t kNavalTransportUnitKind = 18;
constexpr int32_t kClassRequirement = 3;

bool MapHasWater()
{
    // The counter is wider than the 16-bit IDs it walks: a 16-bit one would wrap from 65535 to 0
    // and the loop could not end by its test. IDs without a record are skipped.
    for (uint32_t id = 1; id <= 0xFFFFu; ++id)
        if (const ZVAIContinent* c = gAIContinentManager.GetContinent(id); c != nullptr && c->GetContinentKind() == kzvContinentWater)
            return true;
    return false;
}

} // namespace

// Finds or makes the sea transport for a land sub-group. Null means that no transport is
// available, and the checks before MakeSubGroup return without having changed the group.
ZVCPASGTransport* ZVCPAttackGroup::CreateTransportSubGroup(ZVCPAttackSubGroup* subGroup)
{
    auto* land = dynamic_cast<ZVCPASGLand*>(subGroup);
    if (land == nullptr) return nullptr;
    // A transport already assigned to this sub-group is given back, so repeated calls do not pile
    // up transports.
    for (ZVCPAttackSubGroup* s : mSubGroups)
        if (auto* t = dynamic_cast<ZVCPASGTransport*>(s); t != nullptr && t->GetCarriedSubGroup() == land) return t;
    int32_t liftC = 0, sea = 0, air = 0;
    land->SumCargoByRole(liftC, sea, air);
    // No class is air-liftable, so only sea transport is asked for.
    const U2DPoint<long>& boarding = land->mBoardingLocation.mPoint;
    const ZVAIContinent* from = gAIContinentManager.GetContinentAt(boarding.x, boarding.y);
    if (sea <= 0 || from == nullptr || from->GetContinentKind() == kzvContinentNine || !MapHasWater()) return nullptr;
    ZVComputerPlayer& player = mCommander.GetPlayer();
    const ZVUnitClass* transportClass = ZVGetUnitClass(player.GetCivSpecificUnitClassID(kDefineSeaTransport));
    // The capacity test also protects the division below from a zero.
    if (transportClass == nullptr || transportClass->mGarrisonCapacity <= 0 || !mCommander.GetPeers().mSelectUnits)
        return nullptr;
    // Both values become floats before the division so that a remainder rounds up: cargo 11 with
    // capacity 5 gives 2.2 and asks for 3 ships, where whole-number division would give 2.
    const int32_t wanted = int32_t(std::ceil(float(sea) / float(transportClass->mGarrisonCapacity)));
    ZVCPUnitSelectionGroup selection;
    selection.mPlayer = &player;
    // The total and its upper limit are the same, so the selection is asked for exactly this many.
    selection.mStrategy.mUnitTotal = wanted;
    selection.mStrategy.mUnitTotalUpper = wanted;
    selection.mStrategy.mKindCode = 0;
    selection.mStrategy.mFlag = 0;
    ZVCPUnitRequirement requirement;
    requirement.mUnitKind = kNavalTransportUnitKind;
    requirement.mRequirementKind = kClassRequirement;
    selection.mStrategy.AddRequirement(requirement);
    mCommander.GetPeers().mSelectUnits(selection);
    if (selection.mSelectedClassIDs.empty()) return nullptr;
    auto* transport = dynamic_cast<ZVCPASGSeaTransport*>(MakeSubGroup(kzvcpSubGroupSeaTransport));
    if (transport == nullptr) return nullptr;
    // Transports that cannot carry everything get one more of the first.
    int32_t room = 0;
    for (uint32_t id : selection.mSelectedClassIDs)
        if (const ZVUnitClass* c = ZVGetUnitClass(int32_t(id))) room += c->mGarrisonCapacity;
    std::vector<uint32_t> classIDs = selection.mSelectedClassIDs;
    // Adds one ship however large the gap is: room 10 for cargo 12 adds one, and so does room 10
    // for cargo 30. Room 0 adds none.
    if (room > 0 && room < sea) classIDs.push_back(classIDs.front());
    uint16_t ocean = 0;
    // The ocean stays 0 unless both the crossing and the landing point are real tiles and have
    // been set, because it is looked up from the regions at these two points.
    if (zvcpland::TileExists(land->mCrossingPoint) && zvcpland::TileExists(land->mLandingPoint) &&
        land->mCrossingPoint != U2DPoint<long>() && land->mLandingPoint != U2DPoint<long>())
        ocean = ZVCPFindCrossingOcean(
            gAIContinentManager, gAIContinentManager.GetRegionIDAt(land->mCrossingPoint.x, land->mCrossingPoint.y),
            gAIContinentManager.GetRegionIDAt(land->mLandingPoint.x, land->mLandingPoint.y));
    // Chosen units that move on land ride along; the ships are the
    // transport's own.
    std::vector<uint32_t> passengers;
    for (uint32_t id : selection.mSelectedUnitIDs) {
        auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
        if (u == nullptr) continue;
        const ZVUnitClass* c = u->GetClass();
        if (c != nullptr && (c->mMovementDomain & kzvDomainLand) != 0)
            passengers.push_back(id);
        else
            transport->AddUnit(u);
    }
    if (const auto& request = mCommander.GetPeers().mRequestUnits)
        transport->SetUnitRequestID(request(classIDs, passengers, ocean));
    // This link is what the search at the top of the method finds on the next call.
    transport->SetCarriedSubGroup(land);
    mSubGroups.push_back(transport);
    return transport;
}

// Renews the short delays that have run out, then works through the order queue until it is empty.
// Orders posted while others run are therefore handled in the same call.
void ZVCPAttackGroup::Update(uint32_t now)
{
    for (size_t i = mSubGroups.size(); i-- > 0;)
        if (mSubGroups[i]->mShortDelayEnd <= now) mSubGroups[i]->SetShortDelay(now);
    while (!mOrders.empty()) {
        // The order is copied and taken off the queue before it runs, since running it can add
        // orders or mark others invalid. A reference to the front would dangle after the pop.
        const ZVCPAGOrder order = mOrders.front();
        mOrders.pop_front();
        if (order.mValid != 0) ExecuteOrder(order, now);
    }
}

void ZVCPAttackGroup::ExecuteOrder(const ZVCPAGOrder& order, uint32_t now)
{
    // Orders name sub-groups by ID and are looked up only now, so one that has gone since the
    // order was posted comes out as null and not as a dead pointer.
    ZVCPAttackSubGroup* first = FindSubGroupByID(order.mFirstSubGroupID);
    ZVCPAttackSubGroup* second = FindSubGroupByID(order.mSecondSubGroupID);
    switch (order.mType) {
    case 1:
        if (first != nullptr) RemoveSubGroup(first);
        break;
    case 3:
        // Merges the second sub-group into the first. If the kinds differ the second is removed
        // all the same, because removeAlways is set.
        if (second != nullptr) MergeSubGroups(first, second, true);
        break;
    case 10:
        if (first != nullptr) {
            if (auto* unit = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(order.mUnitID))) first->RemoveUnit(unit);
            // Tested even when the unit itself no longer exists, so a sub-group that is empty by
            // now is still cleared away.
            if (CountUnits(*first) == 0) RemoveSubGroup(first);
        }
        break;
    default:
        // The kinds' modes and splits run the other order types.
        (void)now;
        break;
    }
}

bool ZVCPAttackGroup::MergeSubGroups(ZVCPAttackSubGroup* into, ZVCPAttackSubGroup* from, bool removeAlways)
{
    if (into == nullptr || from == nullptr || into == from) return false;
    // Different kinds are not mixed. With removeAlways the source is still dissolved and its units
    // go back to the pool, yet the result is false because nothing was merged.
    if (into->mKindCode != from->mKindCode) {
        if (removeAlways) RemoveSubGroup(from);
        return false;
    }
    std::vector<ZVComplexUnit*> units;
    // The units are gathered into a separate list first, because removing them changes the member
    // list being walked.
    for (const ZVCPAttackSubGroupUnit* m : from->GetMembers())
        if (m->GetUnit() != nullptr) units.push_back(m->GetUnit());
    // The extra reference keeps each unit alive between leaving one sub-group and joining the
    // other. It may be released only after AddUnit.
    for (ZVComplexUnit* u : units) u->Reference();
    // The units move without going back to the pool.
    from->RemoveUnits(units);
    for (ZVComplexUnit* u : units) into->AddUnit(u);
    for (ZVComplexUnit* u : units) u->ReleaseReference();
    RemoveSubGroup(from);
    return true;
}

// Takes the unit out of the sub-group that has it. If that leaves the sub-group empty, a removal
// order is queued and the sub-group stays listed until the next Update, so code that walks
// mSubGroups in between can meet an empty one.
bool ZVCPAttackGroup::RemoveUnit(ZVComplexUnit* unit)
{
    for (size_t i = mSubGroups.size(); i-- > 0;) {
        ZVCPAttackSubGroup* s = mSubGroups[i];
        if (!s->RemoveUnit(unit)) continue;
        if (CountUnits(*s) == 0) {
            ZVCPAGOrder order;
            order.mFirstSubGroupID = s->mSerial;
            order.mType = 1;
            order.mValid = 1;
            PostOrder(order);
        }
        return true;
    }
    return false;
}

// Type 1 removes the sub-group outright and type 10 does so if it ends up empty, so both count. A
// queued merge does not.
bool ZVCPAttackGroup::HasQueuedRemoval(const ZVCPAttackSubGroup& subGroup) const
{
    for (const ZVCPAGOrder& o : mOrders)
        if (o.mValid != 0 && (o.mType == 1 || o.mType == 10) && o.mFirstSubGroupID == subGroup.mSerial) return true;
    return false;
}

// Marks the orders invalid and leaves them in the queue, where Update drops them. It reads the
// serial, so it has to run before the sub-group is released.
void ZVCPAttackGroup::InvalidateOrders(const ZVCPAttackSubGroup* subGroup)
{
    for (ZVCPAGOrder& o : mOrders)
        if (o.mFirstSubGroupID == subGroup->mSerial || o.mSecondSubGroupID == subGroup->mSerial) o.mValid = 0;
}

void ZVCPAttackGroup::RemoveSubGroup(ZVCPAttackSubGroup* subGroup)
{
    if (subGroup == nullptr) return;
    InvalidateOrders(subGroup);
    auto it = std::find(mSubGroups.begin(), mSubGroups.end(), subGroup);
    // A sub-group that is not in the list is neither emptied nor released here; only its orders
    // are voided. A listed one leaves the list first, so lookups made while its members go back no
    // longer find it.
    if (it != mSubGroups.end()) {
        mSubGroups.erase(it);
        subGroup->ReturnMembersToPool();
        Release(subGroup);
    }
    if (mDisbanded == 0 && mSubGroups.empty()) mDisbanded = 1;
}

// Acts only when the player is this group's target. With disband false the sub-groups are put on
// hold and kept; with true their units go back to the pool and the group is over.
void ZVCPAttackGroup::Disband(const ZVPlayer* player, bool disband)
{
    if (player == nullptr || player->GetPlayerNumber() != mTask.mTargetPlayer) return;
    if (!disband) {
        for (ZVCPAttackSubGroup* s : mSubGroups) s->SetHold(true);
        return;
    }
    std::vector<ZVCPAttackSubGroup*> subGroups;
    // Moving the list out first makes the group read as empty while its sub-groups are let go, and
    // a change to mSubGroups during that time cannot disturb the loop.
    subGroups.swap(mSubGroups);
    for (ZVCPAttackSubGroup* s : subGroups) {
        InvalidateOrders(s);
        s->ReturnMembersToPool();
        Release(s);
    }
    mDisbanded = 1;
}

ZVCPAttackSubGroup* ZVCPAttackGroup::FindSubGroupContainingUnit(const ZVComplexUnit* unit) const
{
    for (size_t i = mSubGroups.size(); i-- > 0;)
        if (mSubGroups[i]->ContainsUnit(unit)) return mSubGroups[i];
    return nullptr;
}

ZVCPAttackSubGroup* ZVCPAttackGroup::FindSubGroupByID(uint32_t id) const
{
    // 0 stands for no sub-group, so an order with 0 in one of its ID fields gets null.
    if (id == 0) return nullptr;
    for (size_t i = mSubGroups.size(); i-- > 0;)
        if (mSubGroups[i]->mSerial == id) return mSubGroups[i];
    return nullptr;
}

bool ZVCPAttackGroup::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    for (size_t i = mSubGroups.size(); i-- > 0;)
        if (mSubGroups[i]->ReplaceMemberUnit(oldUnit, newUnit)) return true;
    return false;
}

// Moves the home region to where most of the units are, summed over sub-groups: 3 and 2 units in
// region 4 beat 4 units in region 7. On a tie the lower ID wins, because the map runs upward and
// the test is strict. If nothing is counted the home becomes 0, and later calls return at once.
void ZVCPAttackGroup::RecomputeHomeRegion()
{
    if (mHomeRegion == 0) return;
    std::map<uint32_t, size_t> totals;
    for (size_t i = mSubGroups.size(); i-- > 0;)
        if (const uint32_t dominant = mSubGroups[i]->GetMostCommonContinent(); dominant != 0)
            totals[dominant] += CountUnits(*mSubGroups[i]);
    uint32_t home = 0;
    size_t most = 0;
    for (const auto& [id, n] : totals)
        if (n > most) {
            most = n;
            home = id;
        }
    mHomeRegion = uint16_t(home);
}

// One routine reads, writes, sums and dumps the group, so its sequence of calls is the record's
// layout. Moving, adding or dropping a field changes saved games and checksums together.
void ZVCPAttackGroup::Visit(ZVArchive& a, uint32_t major, uint32_t minor)
{
    mTask.VisitGroupRecord(a);
    uint32_t count = uint32_t(mSubGroups.size());
    if (!a.Count("mSubGroups-Size", count, kzvcpMaxGroupSubGroups, 8)) return;
    if (a.IsReading()) {
        // Reading replaces what the group holds, so the present sub-groups are released first.
        for (size_t i = mSubGroups.size(); i-- > 0;) Release(mSubGroups[i]);
        mSubGroups.clear();
        for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
            int32_t kind = 0;
            a.I32("mSubGroups.mKindCode", kind);
            if (a.Failed()) return;
            // The stored kind is checked against the valid range before it reaches the factory; a
            // bad kind fails the archive and stops the reading.
            ZVCPAttackSubGroup* s = kind >= 0 && kind <= kzvcpMaxSubGroupKind ? MakeSubGroup(kind) : nullptr;
            if (s == nullptr) {
                a.Fail();
                return;
            }
            // Listed before its own data is read, so that a sub-group whose reading fails still
            // belongs to the group and is released with it.
            mSubGroups.push_back(s);
            s->Visit(a, major, minor);
        }
    } else {
        for (ZVCPAttackSubGroup* s : mSubGroups) {
            int32_t kind = s->mKindCode;
            a.I32("mSubGroups.mKindCode", kind);
            s->Visit(a, major, minor);
        }
    }
    if (a.Failed()) return;
    count = uint32_t(mOrders.size());
    if (!a.Count("mOrders-Size", count, kzvcpMaxGroupOrders, 49)) return;
    if (a.IsReading()) mOrders.clear();
    for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
        // When reading, a blank order is filled and added only if nothing failed. Otherwise a copy
        // is visited and the queue stays as it is.
        ZVCPAGOrder o = a.IsReading() ? ZVCPAGOrder{} : mOrders[i];
        o.Visit(a);
        if (a.IsReading() && !a.Failed()) mOrders.push_back(o);
    }
    a.U32("mID", mID);
    a.U16("mHomeRegion", mHomeRegion);
    a.Bool("mDisbanded", mDisbanded);
}

// Used after loading, in two passes: first the sub-groups repair their pointers, then the empty
// ones go. The count of units depends on the repaired pointers, so the passes cannot be swapped.
long ZVCPAttackGroup::Relink()
{
    long result = 0;
    for (ZVCPAttackSubGroup* s : mSubGroups) {
        const long r = s->RepairPointers();
        // Keeps the first nonzero result but goes on, so a failure in one sub-group does not leave
        // the later ones unrepaired.
        if (result == 0) result = r;
    }
    for (size_t i = mSubGroups.size(); i-- > 0;) {
        ZVCPAttackSubGroup* s = mSubGroups[i];
        // An empty sub-group that still has a unit request is kept, since its units are yet to
        // come.
        if (CountUnits(*s) != 0 || s->GetUnitRequestID() != kzvcpNoID) continue;
        // A sub-group emptied before the save whose removal is queued goes
        // at the group's next update, as in the unbroken game (removed here,
        // it would leave the loaded game a step ahead of that one).
        if (HasQueuedRemoval(*s)) continue;
        InvalidateOrders(s);
        mSubGroups.erase(mSubGroups.begin() + std::ptrdiff_t(i));
        Release(s);
    }
    return result;
}

// Summing goes through Visit, so a field added there is covered by the checksum without a change
// here; the dump below works the same way.
void ZVCPAttackGroup::GetChecksum(ESChecksum& checksum)
{
    ZVArchive summer = ZVArchive::Summer(checksum);
    Visit(summer, kzvSaveVersionMajor, kzvSaveVersionMinor);
}

void ZVCPAttackGroup::WriteOutOfSynchDump(std::FILE* out)
{
    ZVCPDumpFields(out, [this](ZVArchive& a) { Visit(a, kzvSaveVersionMajor, kzvSaveVersionMinor); });
}

// Buys improvements for the classes in the selection. The classes are shuffled and the first few
// taken, and for each of them its improvable attributes are shuffled and cut short in the same
// way.
void ZVCPAttackGroup::ApplyAttackImprovements(const ZVCPUnitSelectionGroup& selection)
{
    ZVComputerPlayer& player = mCommander.GetPlayer();
    std::vector<int32_t> classes;
    // Keeps each class once, in the order first met. That order is what the shuffle starts from,
    // so the same selection and draws give the same result.
    auto addClass = [&classes](int32_t id) {
        if (std::find(classes.begin(), classes.end(), id) == classes.end()) classes.push_back(id);
    };
    for (uint32_t id : selection.mSelectedClassIDs) addClass(int32_t(id));
    for (uint32_t id : selection.mSelectedUnitIDs) {
        const auto* unit = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(id));
        if (unit != nullptr && unit->GetClass() != nullptr) addClass(unit->GetClass()->mId);
    }
    const ZVCPServices& services = ZVGetComputerPlayerServices();
    const auto draw = [&services](int32_t low, int32_t high) { return services.RandomBetween(low, high); };
    ZVShuffle(classes, draw);
    const ZVCPParameters& parameters = player.GetParameters();
    // A negative parameter would become a huge number as size_t, so it is raised to 0, which here
    // means no improvements.
    const size_t classCount = size_t(std::max(0, parameters.mImprovementClassesPerAttack));
    const size_t attributeCount = size_t(std::max(0, parameters.mImprovementAttributesPerClass));
    for (size_t c = 0; c < classes.size() && c < classCount; ++c) {
        const int32_t classID = classes[c];
        std::vector<int32_t> attributes;
        for (int32_t kind = 0; kind < kzvcpAttackImprovementKinds; ++kind)
            if (player.CanImproveUnitClass(classID, kind, nullptr)) attributes.push_back(kind);
        ZVShuffle(attributes, draw);
        // The attribute at position k gets up to k + 1 improvements: one for the first, two for
        // the second, three for the third, so a count of 3 allows at most 6. Whether the player
        // can improve is asked again before each, because every charge changes what is left.
        for (size_t k = 0; k < attributes.size() && k < attributeCount; ++k)
            for (size_t attempt = 0; attempt <= k; ++attempt)
                if (player.CanImproveUnitClass(classID, attributes[k], nullptr)) {
                    player.ChargeImprovement(classID, attributes[k]);
                    player.ApplyUnitClassImprovement(classID, attributes[k], false);
                }
    }
}
