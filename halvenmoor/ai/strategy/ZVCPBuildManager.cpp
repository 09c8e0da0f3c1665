/*
 * Plans and starts a computer player's buildings. Requests wait in queues split by epoch; the
 * timed Update takes the front of the queues up to the current epoch, and StartBuilding finds a
 * site and a builder, creates the building and sends the builder to it. The site searches test
 * tiles with IsGoodBuildSite or pass the question to callbacks in mPeers. Lost or stuck builders
 * and abandoned work can put requests back, and a lost citizen's site is remembered as bad so that
 * later searches avoid it. Queues, bad locations, shore tiles and timers are also saved, loaded,
 * summed into a checksum and dumped.
 */
#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"

#include <algorithm>
#include <cmath>

#include "corvane/util/UShutdown.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/orders/ZVAutoCastHandler.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUPlacementBlockers.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/orders/ZVUUTilePlacement.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIHill.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVWorld.h"

extern ZVAIContinentManager gAIContinentManager;

namespace {

// Civilisation-specific defines of the buildings the manager knows.
enum : uint32_t {
    // These numbers are arguments for Define, which turns them into the class id of the player's
    // civilisation. They are not class ids themselves, so a request's type is compared with
    // Define(x), not with x.
    kDefineCitizen = 0,
    kDefineTownCenter = 4,
    kDefineSettlement = 5,
    kDefineBarracks = 6,
    kDefineStable = 7,
    kDefineSiegeFactory = 8,
    kDefineTankFactory = 9,
    kDefineTemple = 10,
    kDefineDock = 11,
    kDefineAirport = 12,
    kDefineTower = 16,
    kDefineFishingBoat = 18,
    kDefineHospital = 20,
    kDefineFarmPlot = 21,
    kDefineResourceCenterBuilding = 28,
    kDefineRoundRobinA = 30,
    kDefineRoundRobinB = 31,
    kDefineMissileBase = 32,
    kDefineBoobyTrap = 33,
    kDefineFoodCamp = 37,
    kDefineMiningCamp = 38,
    kDefineFarmBuilding = 39,
    kDefineSecondTower = 40,
};

// Fixed classes: the engineers' building and its builders, and the types
// whose failed requests are dropped.
constexpr uint32_t kEngineerBuilding = 1365;
constexpr uint32_t kEngineer = 1364;
constexpr uint32_t kPriestTower = 746;
constexpr uint32_t kDroppedA = 32, kDroppedB = 1855, kDroppedC = 765;
constexpr uint32_t kFarmSquareClass = 1597;
// A class whose mTechNodeId has this value has no node in the tech tree: GetEpochIndex gives it no
// queue and NodeOf gives it no node.
constexpr int32_t kNoNode = 100000;
// Highest class id ClassOf accepts, itself included.
constexpr int32_t kMaxClassId = 2048;
constexpr int32_t kStateBuilding = 4012;
// This and the three intervals below are in the units of Update's now argument, to which they are
// added.
constexpr uint32_t kQueueInterval = 3000;
constexpr uint32_t kUnfinishedInterval = 120000;
constexpr uint32_t kBadLocationInterval = 600000;
constexpr uint32_t kStuckInterval = 30000;
// Compared with squared tile distances, so the reach is about 3.16 tiles. In IsBadBuildLocation an
// offset of (3, 1) gives 10 and is still inside, while (3, 2) gives 13 and is outside.
constexpr double kBadLocationReach = 10.0;
constexpr int32_t kTownRing = 40;
// CreateShoreTiles tests this after adding the nine tiles of a point, so its list can run over by
// up to nine before it stops.
constexpr uint32_t kMaxShoreTiles = 100000;

// Gives null for 0 and for ids above kMaxClassId, so a type that came out of Define as 0 or out of
// a damaged record is caught by the callers' null tests.
const ZVUnitClass* ClassOf(uint32_t type)
{
    return type > 0 && type <= uint32_t(kMaxClassId) ? ZVGetUnitClass(int32_t(type)) : nullptr;
}

// At least 1, so that a class with a size of 0 or less still has a square to test.
int32_t FootprintOf(const ZVUnitClass& c) { return std::max(1, c.mTileSize); }

// Widened to 64 bits before subtracting, so that far apart or unset coordinates do not overflow.
// The result stays squared; callers compare it with squared limits.
int64_t SquaredDistance(ZVCPSite a, ZVCPSite b)
{
    const int64_t dx = int64_t(a.mX) - b.mX, dy = int64_t(a.mY) - b.mY;
    return dx * dx + dy * dy;
}

ZVCPSite TileOf(const ZVComplexUnit& unit) { return {unit.GetTileX(), unit.GetTileY()}; }

bool IsUnderConstruction(const ZVComplexUnit& unit) { return unit.mConstructionComplete == 0; }

// Negative coordinates are refused before the casts: as unsigned long they would turn into huge
// positive ones.
bool OnMap(ZVCPSite p)
{
    const RTSMap* map = gWorld.GetMap();
    return map != nullptr && p.mX >= 0 && p.mY >= 0 && map->GetTileAt((unsigned long)p.mX, (unsigned long)p.mY) != nullptr;
}

// Replaces the contents of out, so a search can hand in the same vector for ring after ring. The
// result may be empty.
void RingAround(ZVCPSite centre, int32_t r, std::vector<ZVCPSite>& out)
{
    ZVTileList ring;
    ZVUUCollectTileRing(centre.mX, centre.mY, r, ring);
    out.clear();
    for (const auto& t : ring) out.push_back({int32_t(t.x), int32_t(t.y)});
}

// Null both when the unit has no current goal and when its goal is of another kind, since
// dynamic_cast passes a null pointer through.
ZVUGBuildRepair* BuildGoalOf(const ZVComplexUnit& unit) { return dynamic_cast<ZVUGBuildRepair*>(unit.GetCurrentGoal()); }

} // namespace

ZVCPBuildManager::ZVCPBuildManager(ZVComputerPlayer& player) : mPlayer(player) {}

ZVCPBuildManager::~ZVCPBuildManager() = default;

// ---------------------------------------------------------------------------
// Types

int32_t ZVCPBuildManager::GetEpochIndex(uint32_t type)
{
    // The result is the index into mBuildQueues, or -1 for a type that cannot be queued.
    const ZVUnitClass* c = ClassOf(type);
    if (c == nullptr || c->mTechNodeId == kNoNode) return -1;
    const int32_t t = c->mTechNodeId;
    // Node ids 0 to 13 are the index themselves; larger ids carry it in their thousands, counted
    // from one. Id 3042 gives 3 - 1 = 2, while id 999 gives 0 - 1 = -1 and so no queue.
    const int32_t e = t >= 0 && t <= 13 ? t : t / 1000 - 1;
    return e >= 0 && e < int32_t(kEpochQueues) ? e : -1;
}

// A node without mData counts as missing, so callers that get a node back may read its Data()
// without a further test.
const ZVTechTreeNode* ZVCPBuildManager::NodeOf(uint32_t type) const
{
    const ZVUnitClass* c = ClassOf(type);
    const ZVTechTree* tree = mPlayer.GetTechTree();
    if (c == nullptr || tree == nullptr || c->mTechNodeId == kNoNode) return nullptr;
    const ZVTechTreeNode* node = tree->GetNode(c->mTechNodeId);
    return node != nullptr && node->mData != nullptr ? node : nullptr;
}

// While FindBuildLocationOnce runs, the answers are kept in mSearchDefines, because a search asks
// for the same few defines on tile after tile. Outside a search the player is asked anew, so a
// changed class id is seen at once.
uint32_t ZVCPBuildManager::Define(uint32_t define) const
{
    if (mKeepsSearchDefines)
        for (const auto& [kept, id] : mSearchDefines)
            if (kept == define) return id;
    // A negative answer becomes 0, an id ClassOf refuses, instead of wrapping to a large unsigned
    // number.
    const uint32_t id = uint32_t(std::max(0, mPlayer.GetCivSpecificUnitClassID(define)));
    if (mKeepsSearchDefines) mSearchDefines.emplace_back(define, id);
    return id;
}

// The tower type chosen by the peer callback comes first; without a callback, or when it answers
// 0, the civilisation's own tower is used.
uint32_t ZVCPBuildManager::TowerType() const
{
    const uint32_t tower = mPeers.mTowerType ? mPeers.mTowerType() : 0;
    return tower != 0 ? tower : Define(kDefineTower);
}

// The sign picks the callback: a positive count adds demand, a negative one takes its absolute
// value away. Queueing a request adds 1, and Update takes 1 off again when StartBuilding has
// settled the request.
void ZVCPBuildManager::AddDemand(uint32_t type, int32_t count) const
{
    const ZVTechTreeNode* node = NodeOf(type);
    if (node == nullptr) return;
    if (count > 0 && mPeers.mAddResourceDemand) mPeers.mAddResourceDemand(*node, count);
    if (count < 0 && mPeers.mReduceResourceDemand) mPeers.mReduceResourceDemand(*node, -count);
}

// ---------------------------------------------------------------------------
// Requests

void ZVCPBuildManager::RequestBuilding(uint32_t type, bool evenWhenQueued, bool atFront)
{
    const ZVUnitClass* c = ClassOf(type);
    if (c == nullptr) return;
    // At slider setting 1 both tower types are refused on entry; QueueBuildAt applies the same
    // rule.
    if (mPlayer.GetParameters().mDifficultySlider == 1 && (type == Define(kDefineTower) || type == Define(kDefineSecondTower)))
        return;
    ZVCPUnitManager& census = mPlayer.GetUnitManager();
    const int32_t e = GetEpochIndex(type);
    // Types without an epoch queue skip the queueing, but the engineer request further down is
    // still made for them.
    if (e >= 0) {
        auto& queue = mBuildQueues[size_t(e)];
        bool queue_it = true;
        // Without evenWhenQueued a type is held to one pending request: one in the queue, or an
        // unfinished unit the census finds, blocks another. Classes with flag 53 are checked
        // against the queue alone.
        if (!evenWhenQueued) {
            ZVComplexUnit* unfinished = nullptr;
            const bool listed = std::any_of(queue.begin(), queue.end(),
                                            [type](const ZVCPBuildRequest& r) { return r.mObjectType == type; });
            if (listed || (!c->mClassFlags.Test(53) && census.FindUnfinishedUnit(type, unfinished))) queue_it = false;
        }
        if (queue_it) {
            // A request that skips the duplicate test goes to the back even when atFront is set.
            // Coordinates 0, 0 mean that StartBuilding has to search for a site.
            if (atFront && !evenWhenQueued)
                queue.push_front({type, 0, 0});
            else
                queue.push_back({type, 0, 0});
            AddDemand(type, 1);
        }
    }
    // The engineers' building needs engineers.
    if (type == kEngineerBuilding && !census.IsInProduction(kEngineer) && census.GetUnitCount(kEngineer) < 3)
        census.RequestUnits(kEngineer, 1, 0, 0);
}

// Queues a building for a fixed tile. StartBuilding takes the tile as given only when both
// coordinates are non-zero; otherwise it searches as for an ordinary request.
void ZVCPBuildManager::QueueBuildAt(uint32_t type, int32_t x, int32_t y)
{
    if (ClassOf(type) == nullptr) return;
    if (mPlayer.GetParameters().mDifficultySlider == 1 && (type == Define(kDefineTower) || type == Define(kDefineSecondTower)))
        return;
    const int32_t e = GetEpochIndex(type);
    if (e < 0) return;
    auto& queue = mBuildQueues[size_t(e)];
    const ZVCPBuildRequest request{type, x, y};
    // Compares whole requests, so the same type may wait for several different tiles at once, but
    // not twice for the same one.
    if (std::find(queue.begin(), queue.end(), request) != queue.end()) return;
    queue.push_back(request);
    AddDemand(type, 1);
}

bool ZVCPBuildManager::IsClassQueued(uint32_t type) const
{
    for (const auto& queue : mBuildQueues)
        for (const ZVCPBuildRequest& r : queue)
            if (r.mObjectType == type) return true;
    return false;
}

// Without a tech tree current is -1, the scan starts at queue 0, and a request in whichever queue
// gives true.
bool ZVCPBuildManager::HasRequestsBeyondCurrentEpoch() const
{
    const ZVTechTree* tree = mPlayer.GetTechTree();
    const int32_t current = tree != nullptr ? tree->mCurrentEpoch : -1;
    for (int32_t e = std::max(0, current + 1); e < int32_t(kEpochQueues); ++e)
        if (!mBuildQueues[size_t(e)].empty()) return true;
    return false;
}

// Looks through the queues below the given epoch. The queue index alone does not condemn a
// request: the node's own mEpoch decides, so a request filed low whose node belongs to the new
// epoch or later stays.
void ZVCPBuildManager::DropOutdatedRequests(int32_t epoch)
{
    for (int32_t e = 0; e < epoch && e < int32_t(kEpochQueues); ++e) {
        auto& queue = mBuildQueues[size_t(e)];
        queue.erase(std::remove_if(queue.begin(), queue.end(),
                                   [&](const ZVCPBuildRequest& r) {
                                       const ZVTechTreeNode* node = NodeOf(r.mObjectType);
                                       return node == nullptr || node->mEpoch < epoch;
                                   }),
                    queue.end());
    }
}

// ---------------------------------------------------------------------------
// The think step

void ZVCPBuildManager::Update(uint32_t now)
{
    // Does nothing until now has passed the time set at the end of the last pass, so the steps
    // below run at most once every kQueueInterval.
    if (mPlayer.GetParameters().mBuildRepairEnabled == 0 || now <= mNextTimeToCheckBuildQueue) return;
    // CreateShoreTiles leaves the flag at 0 when the map, the starting position or the home
    // continent is not there yet, so the attempt is repeated on the next pass.
    if (mShoreTilesCreated == 0) CreateShoreTiles();
    const ZVTechTree* tree = mPlayer.GetTechTree();
    // Clamped to the last queue, as the loop below indexes with it. Without a tech tree it is -1
    // and the loop looks at no queue.
    const int32_t current = tree != nullptr ? std::min(tree->mCurrentEpoch, int32_t(kEpochQueues) - 1) : -1;
    const uint32_t citizen = Define(kDefineCitizen);
    for (int32_t q = 0; q <= current; ++q) {
        auto& queue = mBuildQueues[size_t(q)];
        if (queue.empty()) continue;
        // Copied before pop_front destroys the element. One request a queue is looked at in a
        // pass, so a request put back below is not met again until a later pass.
        const ZVCPBuildRequest r = queue.front();
        queue.pop_front();
        if (mPlayer.CanProduceUnitClass(int32_t(r.mObjectType), int32_t(citizen), nullptr)) {
            // One building is started an update. A request that cannot
            // start yet waits at the back of its queue, and one dropped for
            // want of a site or builder goes, and either lets the later
            // epochs try: stopping at it would starve them for as long as it
            // waits, or for good where it is asked for again each update.
            bool started = false;
            // True means that the request is settled, by a start or by being dropped, and its
            // demand goes. False means that it waits for another try with its demand untouched.
            if (StartBuilding(r, &started)) {
                AddDemand(r.mObjectType, -1);
                if (started) break;
                continue;
            }
            mBuildQueues[size_t(q)].push_back(r);
            continue;
        }
        // Reached when the player cannot produce the type now. A request whose node is not yet
        // researched returns to the back of the queue and waits for it; a town centre, a type
        // without a node or one already researched does not.
        const ZVTechTreeNode* node = NodeOf(r.mObjectType);
        if (r.mObjectType == Define(kDefineTownCenter) || node == nullptr || node->mResearched != 0) continue;
        queue.push_back(r);
    }
    // The three timers below work alike: 0 means not yet armed, and the first pass only sets the
    // time. If that pass comes at 5000, this timer becomes 125000 and the first check runs on the
    // first pass after that.
    if (now > mNextTimeToCheckUnfinishedBuildings) {
        if (mNextTimeToCheckUnfinishedBuildings != 0) CheckUnfinishedBuildings();
        mNextTimeToCheckUnfinishedBuildings = now + kUnfinishedInterval;
    }
    if (now > mNextTimeToClearBadBuildLocations) {
        if (mNextTimeToClearBadBuildLocations != 0) mBadBuildLocations.clear();
        mNextTimeToClearBadBuildLocations = now + kBadLocationInterval;
    }
    if (now > mNextTimeToClearStuckBuilders) {
        if (mNextTimeToClearStuckBuilders != 0) ClearStuckBuilders();
        mNextTimeToClearStuckBuilders = now + kStuckInterval;
    }
    mNextTimeToCheckBuildQueue = now + kQueueInterval;
}

// Decides what becomes of a request that StartBuilding could not carry out for want of a site, a
// builder or the unit itself. True lets it go; false sends it back to its queue to be tried again.
bool ZVCPBuildManager::IsDroppedOnFailure(uint32_t type) const
{
    for (uint32_t define : {kDefineTemple, kDefineHospital, kDefineFarmBuilding, kDefineBoobyTrap, kDefineFarmPlot,
                            kDefineFoodCamp, kDefineMiningCamp, kDefineTownCenter, kDefineSecondTower})
        if (type == Define(define)) return true;
    // In a death match the request is not dropped by this rule and can wait for a site.
    if (type == Define(kDefineResourceCenterBuilding) && !mPlayer.IsDeathMatchGame()) return true;
    if (type == kDroppedA || type == kDroppedB || type == kDroppedC || type == TowerType()) return true;
    if (mPeers.mAvailableWonderType && type == mPeers.mAvailableWonderType() && type != 0) return true;
    // A dock is given up only when the census already counts one, so the request for a first dock
    // keeps waiting.
    return type == Define(kDefineDock) && mPlayer.GetUnitManager().GetUnitCount(type) >= 1;
}

// The goal is assigned before the state is set and its handler run, so that the handler finds the
// building to work on. Both callers stop the builder's old goals first.
void ZVCPBuildManager::SendToWork(ZVComplexUnit& builder, ZVComplexUnit& building, int32_t state)
{
    builder.AssignGoal(new ZVUGBuildRepair(builder.GetOwner(), &building, false), false, 0);
    builder.SetState(state);
    builder.RunStateHandler();
}

// The return value says whether the request is settled, not whether something was built; started
// tells that. A request can be settled with started false, for instance for an unknown class or
// without a free engineer. The pointer may be null.
bool ZVCPBuildManager::StartBuilding(const ZVCPBuildRequest& request, bool* started)
{
    if (started != nullptr) *started = false;
    uint32_t type = request.mObjectType;
    const ZVUnitClass* c = ClassOf(type);
    if (c == nullptr) return true;
    // A 0 in either coordinate means that no site was given, so {type, 0, 12} is searched for like
    // {type, 0, 0}.
    const bool located = request.mX != 0 && request.mY != 0;
    // Walls go to the wall manager.
    if (c->mClassFlags.Test(26) && !c->IsInUnitSet(108)) {
        // One tile is handed over as a segment whose two ends are the same. Started is set below
        // whether or not this call is made, so a wall request ends Update's walk over the queues.
        if (located && mPeers.mBuildWallSegment)
            mPeers.mBuildWallSegment(type, request.mX, request.mY, request.mX, request.mY);
        if (started != nullptr) *started = true;
        return true;
    }
    ZVCPUnitManager& census = mPlayer.GetUnitManager();
    std::vector<ZVComplexUnit*> builders;
    if (type == kEngineerBuilding) {
        if (const ZVCPUnitList* engineers = census.GetUnits(kEngineer))
            for (ZVComplexUnit* u : *engineers)
                if (ZVCPUnitManager::IsUnitAvailable(*u)) builders.push_back(u);
        // Without a free engineer the request is settled and goes, whereas the lack of a free
        // citizen below returns false and keeps it in the queue.
        if (builders.empty()) return true;
    } else {
        census.GetAvailableCitizens(builders);
        if (builders.empty()) return false;
    }

    ZVComplexUnit* builder = nullptr;
    ZVCPSite site{request.mX, request.mY};
    // A building whose class has an mCompletedClass needs no search: the first available builder
    // puts it up on the tile where it stands.
    if (c->IsBuilding() && c->mCompletedClass != nullptr) {
        builder = builders.front();
        site = TileOf(*builder);
    } else if (located || FindBuildLocation(type, site)) {
        // The builder is chosen after the site, so that the nearest one to it goes. When the
        // search fails, builder stays null and the request ends at IsDroppedOnFailure.
        builder = FindBuilderNear(site.mX, site.mY, type);
    }
    if (builder != nullptr) {
        builder->StopAllGoals();
        if (type == TowerType() && mPlayer.HasAbilityFlag(2)) {
            const ZVCPParameters& p = mPlayer.GetParameters();
            // A difficulty level outside 0 to 2 gives 0 and so practically rules out the other
            // tower.
            const float percent = p.mDifficultyLevel == 0   ? p.mPriestTowerPercentEasy
                                  : p.mDifficultyLevel == 1 ? p.mPriestTowerPercentMedium
                                  : p.mDifficultyLevel == 2 ? p.mPriestTowerPercentHard
                                                            : 0.0f;
            // The random number is drawn first in this condition, so one is used up for a tower
            // that gets here even at 0 percent or without a class for kPriestTower. Reordering the
            // tests would change how many numbers are drawn.
            if (ZVGetComputerPlayerServices().RandomUnit() < double(percent) && ClassOf(kPriestTower) != nullptr)
                type = kPriestTower;
        }
        // Cannot be null: type either passed the test at the top or was changed to kPriestTower
        // after its class had been looked up.
        const ZVUnitClass* built = ClassOf(type);
        ZVComplexUnit* building = nullptr;
        // For a class with flag 53 no unit is created. The builder is sent to a unit with that
        // flag already on the tile, and if there is none the request counts as failed.
        if (built->mClassFlags.Test(53)) {
            ZVUnitList onTile;
            ZVUUCollectUnitsOnTile(site.mX, site.mY, onTile, true);
            for (ZVComplexUnit* u : onTile)
                if (u->GetClass() != nullptr && u->GetClass()->mClassFlags.Test(53)) {
                    building = u;
                    break;
                }
        } else {
            building = ZVUUCreateUnit(&mPlayer, int32_t(type), site.mX, site.mY, true, 0.0f);
        }
        // Creation can fail although a site was found; control then falls through to
        // IsDroppedOnFailure, with the builder's goals already stopped.
        if (building != nullptr) {
            SendToWork(*builder, *building, kzvStateMoveToRepairSite);
            if (started != nullptr) *started = true;
            return true;
        }
    }
    return IsDroppedOnFailure(type);
}

// Sends builders back to buildings that nobody works on. The buildings are gathered first, so the
// walk along the player's unit list is over before goals and states are changed.
void ZVCPBuildManager::CheckUnfinishedBuildings()
{
    std::vector<ZVComplexUnit*> unfinished;
    for (RTSUnit* u = mPlayer.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        auto* unit = dynamic_cast<ZVComplexUnit*>(u);
        if (unit == nullptr || unit->GetClass() == nullptr || !unit->GetClass()->IsBuilding()) continue;
        // Buildings near a bad location or an enemy are left alone, so that no further builder is
        // sent where one was lost. They qualify again once the bad locations are cleared or the
        // enemy is gone.
        if (!IsUnderConstruction(*unit) || unit->mHitPoints < 1 || IsBadBuildLocation(TileOf(*unit)) ||
            IsEnemyNear(unit->GetTileX(), unit->GetTileY()))
            continue;
        unfinished.push_back(unit);
    }
    std::vector<ZVComplexUnit*> citizens;
    mPlayer.GetUnitManager().GetCitizens(citizens);
    for (ZVComplexUnit* b : unfinished) {
        // One citizen whose build goal points at this building is enough; its distance or state is
        // not looked at.
        const bool worked = std::any_of(citizens.begin(), citizens.end(), [b](const ZVComplexUnit* u) {
            const ZVUGBuildRepair* goal = BuildGoalOf(*u);
            return goal != nullptr && goal->GetWorkTarget() == b;
        });
        if (worked) continue;
        // Nobody works on the building now, but some citizen may have it lined up in
        // mBuilderQueue, and then no second builder is sent.
        auto pending = std::find_if(citizens.begin(), citizens.end(), [b](const ZVComplexUnit* u) {
            return std::find(u->mBuilderQueue.begin(), u->mBuilderQueue.end(), b) != u->mBuilderQueue.end();
        });
        if (pending != citizens.end()) {
            ZVComplexUnit& u = **pending;
            // A citizen that is busy on another build goal is left to it. One without a build goal
            // is put back to idle and its handler run at once.
            if (BuildGoalOf(u) == nullptr) {
                u.StopAllGoals();
                u.SetState(kzvStateIdle);
                u.RunStateHandler();
            }
            continue;
        }
        // Looked up anew for each building: a builder sent off in an earlier round may no longer
        // be available to the census.
        if (ZVComplexUnit* builder = FindBuilderNear(b->GetTileX(), b->GetTileY(), uint32_t(b->GetClass()->mId))) {
            builder->StopAllGoals();
            SendToWork(*builder, *b, kzvStateMoveToRepairSite);
        }
    }
}

// Gives back the full adjusted cost, however far the building had come, for the resources numbered
// 2 to 6. The cost is the one a citizen would pay for the node.
void ZVCPBuildManager::Refund(const ZVTechTreeNode& node)
{
    const int32_t citizen = int32_t(Define(kDefineCitizen));
    for (int32_t r = 2; r <= 6; ++r) mPlayer.AddResource(r, mPlayer.AdjustCost(node.GetCost(r, citizen, 1.0f)));
}

void ZVCPBuildManager::ClearStuckBuilders()
{
    // Each builder once a pass: the pass works on the list taken at its
    // start, and every builder it finds stops its goals whichever way it
    // goes on.
    std::vector<ZVComplexUnit*> citizens;
    mPlayer.GetUnitManager().GetCitizens(citizens);
    for (ZVComplexUnit* u : citizens) {
        ZVUGBuildRepair* goal = BuildGoalOf(*u);
        if (goal == nullptr || u->mHitPoints < 1) continue;
        ZVComplexUnit* b = goal->GetWorkTarget();
        if (b == nullptr || !IsUnderConstruction(*b)) continue;
        // Stuck means that the citizen is in the building state while its own goal says that the
        // site is not valid. A citizen still walking there is not touched.
        if (u->GetStateCode() != kStateBuilding || goal->IsBuildSiteValid(*u)) continue;
        // Position, type and node are read now because the building is killed below and must not
        // be asked afterwards.
        const ZVCPSite at = TileOf(*b);
        const uint32_t type = b->GetClass() != nullptr ? uint32_t(b->GetClass()->mId) : 0;
        const ZVTechTreeNode* node = NodeOf(type);
        // The building was reached through the goal that StopAllGoals ends, so this extra
        // reference holds it until Die has returned.
        b->Reference();
        u->StopAllGoals();
        b->Die(false, false, false, false, 0);
        b->ReleaseReference();
        // Asks for the same type on the same tile, now that the old building is dead. A request
        // for it that is already waiting is not doubled.
        QueueBuildAt(type, at.mX, at.mY);
        if (node != nullptr) Refund(*node);
        // With a known starting position the citizen walks home, which also takes it off the tile
        // it was stuck at; otherwise it goes idle where it stands.
        if (HasStartingPosition()) {
            u->AssignGoal(new ZVUGLocation(float(mStartingPosition.mX), float(mStartingPosition.mY), 0.0f, false, true,
                                           false, 0.0f, false, 0, false, false, false),
                          false, 0);
            u->SetState(kzvStatePrepareToMove);
        } else {
            u->SetState(kzvStateIdle);
        }
        u->RunStateHandler();
    }
}

// ---------------------------------------------------------------------------
// Notifications

void ZVCPBuildManager::OnCitizenRemoved(ZVComplexUnit& citizen)
{
    // During shutdown units are removed as well, and there is no point in queueing replacements
    // for a game that is ending.
    if (UShutdownInProgress()) return;
    const ZVUGBuildRepair* goal = BuildGoalOf(citizen);
    const ZVComplexUnit* b = goal != nullptr ? goal->GetWorkTarget() : nullptr;
    if (b == nullptr || !IsUnderConstruction(*b) || b->GetClass() == nullptr) return;
    const uint32_t type = uint32_t(b->GetClass()->mId);
    // A booby trap is not asked for again, and its place is not marked as bad.
    if (type == Define(kDefineBoobyTrap)) return;
    // Queued even when the type is already pending, because the unfinished building itself would
    // otherwise block the request. Coordinates are left out, so a new site is searched for.
    RequestBuilding(type, true, false);
    // Keeps that search away from the spot where the citizen was lost, until the list is cleared
    // or a building is completed close by.
    AddBadBuildLocation(TileOf(*b));
}

void ZVCPBuildManager::MarkBadBuildLocationAt(const ZVComplexUnit& unit) { AddBadBuildLocation(TileOf(unit)); }

// A building finished here shows that the spot can be used again. The first location found in
// reach is erased; others close by stay.
void ZVCPBuildManager::OnBuildingCompleted(const ZVComplexUnit& unit)
{
    const ZVCPSite at = TileOf(unit);
    auto it = std::find_if(mBadBuildLocations.begin(), mBadBuildLocations.end(),
                           [at](ZVCPSite p) { return double(SquaredDistance(p, at)) < kBadLocationReach; });
    if (it != mBadBuildLocations.end()) mBadBuildLocations.erase(it);
}

// First tries to leave the building to another citizen, and when there is none takes it down,
// refunds it and asks for it anew.
void ZVCPBuildManager::OnConstructionAbandoned(ZVComplexUnit& b)
{
    if (b.mHitPoints <= 0 || b.GetClass() == nullptr || IsBadBuildLocation(TileOf(b)) ||
        IsEnemyNear(b.GetTileX(), b.GetTileY()))
        return;
    const uint32_t type = uint32_t(b.GetClass()->mId);
    // Builders are drawn from the engineers for the engineers' building and from the citizens
    // otherwise, so the engineer test below sorts out that one type.
    ZVComplexUnit* builder = FindBuilderNear(b.GetTileX(), b.GetTileY(), type);
    if (builder != nullptr && builder->GetClass()->mId != int32_t(kEngineer)) {
        if (std::find(builder->mBuilderQueue.begin(), builder->mBuilderQueue.end(), &b) == builder->mBuilderQueue.end()) {
            // The queue holds a reference of its own on the building. It is taken only when an
            // entry is added, so one entry goes with one reference.
            b.Reference();
            builder->mBuilderQueue.push_back(&b);
        }
        return;
    }
    // A settlement or a town centre stays standing unfinished; CheckUnfinishedBuildings may send a
    // builder later.
    if (type == Define(kDefineSettlement) || type == Define(kDefineTownCenter)) return;
    // Type and node are taken before Die, as the refund and the new request after it still need
    // them.
    const ZVTechTreeNode* node = NodeOf(type);
    b.Die(false, false, false, false, 0);
    if (node != nullptr) Refund(*node);
    RequestBuilding(type, true, false);
}

// Exact duplicates are left out, so one erase in OnBuildingCompleted removes a tile for good.
void ZVCPBuildManager::AddBadBuildLocation(ZVCPSite p)
{
    if (std::find(mBadBuildLocations.begin(), mBadBuildLocations.end(), p) == mBadBuildLocations.end())
        mBadBuildLocations.push_back(p);
}

bool ZVCPBuildManager::IsBadBuildLocation(ZVCPSite p) const
{
    return std::any_of(mBadBuildLocations.begin(), mBadBuildLocations.end(),
                       [p](ZVCPSite q) { return double(SquaredDistance(p, q)) <= kBadLocationReach; });
}

// ---------------------------------------------------------------------------
// Builders

ZVComplexUnit* ZVCPBuildManager::FindBuilderNear(int32_t x, int32_t y, uint32_t type) const
{
    // The type decides which units are candidates, nothing more: engineers for the engineers'
    // building, available citizens for the rest. The result is null when none is free.
    if (ClassOf(type) == nullptr) return nullptr;
    const ZVCPUnitManager& census = mPlayer.GetUnitManager();
    std::vector<ZVComplexUnit*> candidates;
    if (type == kEngineerBuilding) {
        if (const ZVCPUnitList* engineers = census.GetUnits(kEngineer))
            for (ZVComplexUnit* u : *engineers)
                if (ZVCPUnitManager::IsUnitAvailable(*u)) candidates.push_back(u);
    } else {
        census.GetAvailableCitizens(candidates);
    }
    // The nearest; equal distances keep the census's order.
    ZVComplexUnit* best = nullptr;
    int64_t bestDistance = 0;
    for (ZVComplexUnit* u : candidates) {
        const int64_t d = SquaredDistance(TileOf(*u), {x, y});
        if (best == nullptr || d < bestDistance) best = u, bestDistance = d;
    }
    return best;
}

// ---------------------------------------------------------------------------
// Sites

bool ZVCPBuildManager::IsTileBlockedForClass(ZVCPSite p, const ZVUnitClass& unitClass)
{
    // A tile off the map counts as blocked, so a ring that reaches over the edge is treated as if
    // it met a wall there.
    const RTSMap* map = gWorld.GetMap();
    const RTSTile* tile = map != nullptr && p.mX >= 0 && p.mY >= 0
                              ? map->GetTileAt((unsigned long)p.mX, (unsigned long)p.mY)
                              : nullptr;
    return tile == nullptr || !unitClass.CanTraverseTerrainType(nullptr, int32_t(tile->GetTerrainKind()));
}

bool ZVCPBuildManager::KeepsGroundConnected(ZVCPSite p, int32_t s, const ZVUnitClass& reference, bool dock,
                                            const ZVUnitClass* walker)
{
    // The ring just outside the square, walked once around.
    std::deque<ZVCPSite> ring;
    // The walk starts at the corner before the square and goes once round. It gives 1 + 3(s + 1) +
    // s = 4s + 4 tiles, 12 for s = 2, and neighbours in the list touch on the map, which the run
    // test below depends on.
    ZVCPSite t{p.mX - 1, p.mY - 1};
    ring.push_back(t);
    for (int32_t i = 0; i < s + 1; ++i) ring.push_back(t = {t.mX, t.mY + 1});
    for (int32_t i = 0; i < s + 1; ++i) ring.push_back(t = {t.mX + 1, t.mY});
    for (int32_t i = 0; i < s + 1; ++i) ring.push_back(t = {t.mX, t.mY - 1});
    for (int32_t i = 0; i < s; ++i) ring.push_back(t = {t.mX - 1, t.mY});
    const size_t n = ring.size();
    const auto blocked = [&](ZVCPSite q) { return IsTileBlockedForClass(q, reference); };
    const auto rotateWhile = [&](bool wantBlocked) {
        // Bounded by n because a ring that is wholly blocked or wholly open would otherwise turn
        // for ever.
        for (size_t i = 0; i < n && blocked(ring.front()) == wantBlocked; ++i) {
            ring.push_back(ring.front());
            ring.pop_front();
        }
    };
    // Two turns put the start of a blocked run at the front: first past a run that the list may
    // have cut in two, then past the open tiles. A ring that is blocked throughout or open
    // throughout keeps its order.
    rotateWhile(true);
    rotateWhile(false);
    // Takes off that one run. O B B O O B O O becomes B B O O B O O O, the first two go, and the B
    // left over is a second run.
    size_t run = 0;
    while (!ring.empty() && blocked(ring.front())) {
        ring.pop_front();
        ++run;
    }
    // Two separate blocked runs mean that the building could join them and cut the open ground
    // between them in two. With one run or none, the open tiles still form a single way round.
    if (std::any_of(ring.begin(), ring.end(), blocked)) return false;
    if (!dock) return true;
    // A dock stands at the shore: three tiles of its ring at least are
    // ground, where the boat cannot go or the citizens walk. The banks of
    // the rivers slope, and the tiles right beside dry land are never
    // level enough to build on, so a dock's square is a tile out in the
    // water at the nearest; the shallows there are the citizens' way to it.
    size_t ground = run;
    // The blocked run is already off the ring, so no tile counts twice. A run of one tile and two
    // more that the citizens can walk make the three needed.
    if (walker != nullptr)
        ground += size_t(std::count_if(ring.begin(), ring.end(),
                                       [&](ZVCPSite q) { return !IsTileBlockedForClass(q, *walker); }));
    return ground >= 3;
}

bool ZVCPBuildManager::IsGoodBuildSite(uint16_t group, uint32_t type, ZVCPSite p, int32_t s, bool margin, bool strict,
                                       ZVCPSite reference)
{
    // Tests go roughly from general to special. With strict false the answer stands after the
    // enemy test; the rules on hills, choke points, town distance and connected ground apply to
    // strict searches alone. A reference of -1, -1 means that no reference tile was given.
    if (IsBadBuildLocation(p)) return false;
    const bool settlement = type == Define(kDefineSettlement);
    const bool dock = type == Define(kDefineDock);
    const RTSMap* map = gWorld.GetMap();
    // These cases test a square of s + 1 from p itself, so free space is asked for on two sides
    // only. With margin the square grows on all four: s = 3 at (10, 10) tests 5 by 5 tiles from
    // (9, 9).
    const bool smallSquare = settlement || (mPlayer.GetMapTypeStringID() == 27010 && map != nullptr && map->GetWidth() <= 58);
    bool placeable = false;
    if (smallSquare)
        placeable = ZVUUIsRectPlaceable(&mPlayer, int32_t(type), p.mX, p.mY, s + 1, s + 1, false, 0, false);
    else if (margin)
        placeable = ZVUUIsRectPlaceable(&mPlayer, int32_t(type), p.mX - 1, p.mY - 1, s + 2, s + 2, false, 0, false);
    else
        placeable = ZVUUIsRectPlaceable(&mPlayer, int32_t(type), p.mX, p.mY, s, s, false, 0, false);
    if (!placeable) return false;
    if (!dock) {
        const ZVAIContinent* from = reference.mX != -1 || reference.mY != -1
                                        ? gAIContinentManager.GetContinentAt(reference.mX, reference.mY)
                                        : nullptr;
        // With ability flag 11 a site may lie in another path group, as long as its continent is
        // connected to the reference's for the citizens' movement. Otherwise the site must be in
        // the same path group as the town.
        if (mPlayer.HasAbilityFlag(11) && from != nullptr) {
            if (!ZVAIContinent::AreConnected(from, gAIContinentManager.GetContinentAt(p.mX, p.mY),
                                             mPlayer.GetCitizenMovementFlags()))
                return false;
        } else if (gAIContinentManager.GetPathAreaGroupAt(p.mX, p.mY, 2) != group) {
            return false;
        }
    } else {
        // A dock's own tiles are not asked for the town's group. Instead at least one tile of the
        // ring around it, corners included, must belong to that group.
        bool touches = false;
        for (int32_t x = p.mX - 1; x <= p.mX + s && !touches; ++x)
            for (int32_t y = p.mY - 1; y <= p.mY + s && !touches; ++y)
                if ((x < p.mX || x >= p.mX + s || y < p.mY || y >= p.mY + s) &&
                    gAIContinentManager.GetPathAreaGroupAt(x, y, 2) == group)
                    touches = true;
        if (!touches) return false;
    }
    if (IsEnemyNear(p.mX, p.mY)) return false;
    if (!strict) return true;
    // Choke points are kept free so that the player's units are not shut in, except on water maps
    // and for settlements.
    if (!mPlayer.IsWaterMapType() && !settlement && gAIContinentManager.GetChokePointAt(U2DPoint<long>(p.mX, p.mY)) != nullptr)
        return false;
    // Sites on hills are refused, apart from the town's own hill in the second search of
    // FindBuildLocation. Setting mRefused here is what tells it that a second search can help.
    if (const ZVAIHill* hill = gAIContinentManager.GetHillAt(p.mX, p.mY); hill != nullptr) {
        const bool home = mHomeHill.mID != 0 && hill->mHillID == mHomeHill.mID;
        if (!home || !mHomeHill.mTaken) {
            if (home) mHomeHill.mRefused = true;
            return false;
        }
    }
    if (!dock && IsNearSettlementOrTownCenter(p.mX, p.mY, 3.0f)) return false;
    const ZVUnitClass* c = ClassOf(type);
    // Classes with flag 53 cannot pass a strict test, whatever the tile.
    if (c == nullptr || c->mClassFlags.Test(53)) return false;
    // A building that plants its own fields is refused here, with one
    // exception: a town centre of that kind, while the player has none (its
    // own was destroyed), may go where a town centre goes, or it could never
    // be raised again.
    if (c->mClassFlags.Test(55) && !(type == Define(kDefineTownCenter) && !HasTownCenter())) return false;
    // The ring is judged by what must still get past: a fishing boat at a dock, a citizen
    // elsewhere. If the civilisation has no such class the site is accepted without this test.
    const ZVUnitClass* reference_class = ClassOf(Define(dock ? kDefineFishingBoat : kDefineCitizen));
    return reference_class == nullptr ||
           KeepsGroundConnected(p, s, *reference_class, dock, dock ? ClassOf(Define(kDefineCitizen)) : nullptr);
}

bool ZVCPBuildManager::HasTownCenter() const
{
    ZVUnitList centres;
    return ZVUUFindPlayerUnitsOfClass(int32_t(Define(kDefineTownCenter)), mPlayer, centres, true, true) > 0;
}

// Enemies are living units that can attack and whose owner is another player, not player 0 and not
// an ally. Callers pass a site's corner tile, so the reach counts from there and not from the
// building's middle.
bool ZVCPBuildManager::IsEnemyNear(int32_t x, int32_t y) const
{
    const RTSMap* map = gWorld.GetMap();
    if (map == nullptr) return false;
    // On a water map up to 48 tiles wide the reach shrinks to 1, as a reach of 4 would rule out
    // much of the little land there is.
    const int32_t reach = mPlayer.IsWaterMapType() && map->GetWidth() <= 48 ? 1 : 4;
    std::vector<ZVComplexUnit*> units;
    const uint32_t self = mPlayer.GetPlayerNumber();
    ZVUUCollectUnitsInTileRectangle(
        x - reach, y - reach, x + reach, y + reach, units,
        [&](const ZVComplexUnit& u) {
            // The unit's own fields first: most units near a site (trees,
            // buildings, villagers) never attack.
            if (u.mHitPoints <= 0 || u.GetClass() == nullptr || u.GetClass()->mAttack <= 0) return false;
            const auto* owner = dynamic_cast<const ZVPlayer*>(u.GetOwner());
            if (owner == nullptr || owner->GetPlayerNumber() == 0 || owner->GetPlayerNumber() == self) return false;
            return !mPlayer.IsAlliedWith(owner);
        },
        true);
    return !units.empty();
}

// Compares squares and includes the limit. With r = 3 the limit is 9: a unit at offset (2, 2)
// gives 8 and is near, one at (3, 1) gives 10 and is not.
bool ZVCPBuildManager::IsNearOwnUnitOfClass(uint32_t type, int32_t x, int32_t y, float r) const
{
    if (ClassOf(type) == nullptr) return false;
    ZVUnitList units;
    ZVUUFindPlayerUnitsOfClass(int32_t(type), mPlayer, units, false, false);
    const float limit = r * r;
    return std::any_of(units.begin(), units.end(), [&](const ZVComplexUnit* u) {
        return float(SquaredDistance(TileOf(*u), {x, y})) <= limit;
    });
}

bool ZVCPBuildManager::IsNearSettlementOrTownCenter(int32_t x, int32_t y, float r) const
{
    return IsNearOwnUnitOfClass(Define(kDefineSettlement), x, y, r) ||
           IsNearOwnUnitOfClass(Define(kDefineTownCenter), x, y, r);
}

// Builds the list FindDockSite walks through: shallow or shore tiles where a sea meets the home
// continent, nearest to the start first. The early returns leave mShoreTilesCreated at 0, so that
// Update tries again.
void ZVCPBuildManager::CreateShoreTiles()
{
    if (gWorld.GetMap() == nullptr || !HasStartingPosition()) return;
    const uint16_t start = gAIContinentManager.GetRegionIDAt(mStartingPosition.mX, mStartingPosition.mY);
    const ZVAIContinent* home = gAIContinentManager.GetContinent(start);
    if (home == nullptr) return;
    std::vector<ZVAIContinent::Point> points;
    if (mPlayer.IsWaterMapType())
        if (const ZVAIContinent* sea = gAIContinentManager.GetContinent(gAIContinentManager.GetLargestContinentID(2)))
            sea->GetShorePointsTouchingContinent(gAIContinentManager, start, points, false);
    // Off the water maps, or when the largest sea does not reach the home
    // continent: the shores of every sea that borders it, in the order the
    // continent manager lists the neighbours.
    if (points.empty()) {
        std::vector<uint16_t> neighbours;
        gAIContinentManager.GetAdjacentContinentIDs(start, neighbours);
        for (uint16_t id : neighbours)
            if (const ZVAIContinent* sea = gAIContinentManager.GetContinent(id);
                sea != nullptr && sea->GetContinentKind() == kzvContinentWater)
                sea->GetShorePointsTouchingContinent(gAIContinentManager, start, points, false);
    }
    std::vector<ZVCPSite> tiles;
    for (const auto& q : points) {
        // A shore point stands for itself and its eight neighbours, as a dock's corner may lie a
        // tile off the shore line.
        for (int32_t dx = -1; dx <= 1; ++dx)
            for (int32_t dy = -1; dy <= 1; ++dy) tiles.push_back({int32_t(q.x) + dx, int32_t(q.y) + dy});
        if (tiles.size() > kMaxShoreTiles) break;
    }
    // Neighbouring points share tiles. Sorting by x and then y brings equal ones together, which
    // std::unique needs to remove them.
    std::sort(tiles.begin(), tiles.end(), [](ZVCPSite a, ZVCPSite b) { return a.mX != b.mX ? a.mX < b.mX : a.mY < b.mY; });
    tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
    const RTSMap* map = gWorld.GetMap();
    // Tiles off the map and those whose terrain kind is neither 1 nor 10 go. OnMap comes first
    // because the neighbours of an edge point can have negative coordinates.
    tiles.erase(std::remove_if(tiles.begin(), tiles.end(),
                               [map](ZVCPSite t) {
                                   const RTSTile* tile = OnMap(t) ? map->GetTileAt((unsigned long)t.mX, (unsigned long)t.mY) : nullptr;
                                   return tile == nullptr || (tile->GetTerrainKind() != 1 && tile->GetTerrainKind() != 10);
                               }),
                tiles.end());
    const ZVCPSite base = mStartingPosition;
    // The stable sort keeps the x, y order among tiles equally far away, so the same map gives the
    // same list wherever it is built. The checksum and the choice of dock rest on that.
    std::stable_sort(tiles.begin(), tiles.end(),
                     [base](ZVCPSite a, ZVCPSite b) { return SquaredDistance(a, base) < SquaredDistance(b, base); });
    mShoreTiles = std::move(tiles);
    // Set even when no tile was found: a map without a shore is not searched again.
    mShoreTilesCreated = 1;
}

// Also vouches that the count and the site callback are set, so the searches that test this first
// may call both, and divide by the count, without a further check.
bool ZVCPBuildManager::HasResourceCenters() const
{
    return mPeers.mResourceCenterCount && mPeers.mFindResourceCenterSite && mPeers.mResourceCenterCount() > 0;
}

bool ZVCPBuildManager::FindBuildLocation(uint32_t type, ZVCPSite& site)
{
    // A town on a hill: every site near it may lie on that hill or be
    // unplaceable, and a search that keeps off the hills never builds
    // there. When the search refused a site for lying on the town's own
    // hill, it is made again taking that hill's sites. A search that found
    // nothing to try (a dock without a shore, a rule with no candidates)
    // or refused sites for other reasons only is not repeated: it would
    // find nothing more.
    if (mHomeHill.mID != 0) return FindBuildLocationOnce(type, site);
    // A start that is unknown or not on a hill gives id 0, and then one search is made.
    const ZVAIHill* home = HasStartingPosition() ? gAIContinentManager.GetHillAt(mStartingPosition.mX, mStartingPosition.mY)
                                                 : nullptr;
    // Sets the home hill for the length of the search and clears it on whichever return is taken.
    // A hill left set would make later calls skip the second search and let stale flags into the
    // site test.
    struct HomeHillSearch {
        HomeHill& mHill;
        HomeHillSearch(HomeHill& hill, uint16_t id) : mHill(hill) { mHill = {id, false, false}; }
        ~HomeHillSearch() { mHill = {}; }
    } const search(mHomeHill, home != nullptr ? home->mHillID : 0);
    if (FindBuildLocationOnce(type, site)) return true;
    if (mHomeHill.mID == 0 || !mHomeHill.mRefused) return false;
    // The second search runs with the same id; IsGoodBuildSite now lets tiles of that hill through
    // to its remaining tests.
    mHomeHill.mTaken = true;
    return FindBuildLocationOnce(type, site);
}

bool ZVCPBuildManager::FindBuildLocationOnce(uint32_t type, ZVCPSite& site)
{
    // The search only looks: the units stand still and the defines keep
    // their classes until it is over.
    const ZVUUPlacementSearchScope standing;
    // Turns on the cache in Define for this scope. A scope opened inside another finds the flag
    // already set and leaves the cache to the outer one, which clears it at the end.
    struct KeptDefines {
        const ZVCPBuildManager& mOwner;
        bool mOuter;
        explicit KeptDefines(const ZVCPBuildManager& owner) : mOwner(owner), mOuter(!owner.mKeepsSearchDefines)
        {
            mOwner.mKeepsSearchDefines = true;
        }
        ~KeptDefines()
        {
            if (!mOuter) return;
            mOwner.mKeepsSearchDefines = false;
            mOwner.mSearchDefines.clear();
        }
    } const keptDefines(*this);
    const ZVUnitClass* c = ClassOf(type);
    if (c == nullptr) return false;
    const int32_t s = FootprintOf(*c);
    const ZVTechTreeNode* node = NodeOf(type);
    // Tested before the defines, so a node of kind 4 gets a large free square whatever its type
    // is.
    if (node != nullptr && node->Data().mKind == 4) return FindLargeBuildingSite(type, 10, site);
    if (type == Define(kDefineDock)) return FindDockSite(type, s, site);
    for (uint32_t define : {kDefineHospital, kDefineTemple, kDefineSettlement, kDefineResourceCenterBuilding})
        if (type == Define(define)) return FindResourceCenterSite(type, site);
    if (type == kDroppedB || type == kDroppedC) return FindResourceCenterSite(type, site);
    if (type == Define(kDefineFarmBuilding)) return FindFarmBuildingSite(site);
    for (uint32_t define : {kDefineBarracks, kDefineSiegeFactory, kDefineStable, kDefineTankFactory, kDefineRoundRobinB,
                            kDefineRoundRobinA, kDefineMissileBase})
        if (type == Define(define)) return FindSiteRoundRobin(type, site);
    if (type == Define(kDefineAirport)) return FindLargeBuildingSite(type, 2, site);
    if (type == Define(kDefineTower) || type == Define(kDefineSecondTower)) return FindTowerSite(type, s, site);
    if (type == Define(kDefineFoodCamp) || type == Define(kDefineMiningCamp)) return FindMiningCampSite(type, site);
    if (type == Define(kDefineFarmPlot)) {
        std::vector<ZVCPSite> plots;
        if (mPeers.mCollectUnbuiltFarms) mPeers.mCollectUnbuiltFarms(plots);
        // A farm plot is placed only when exactly one unbuilt farm is reported; with none or
        // several the search fails.
        if (plots.size() != 1) return false;
        site = plots.front();
        return true;
    }
    // Any other building (a house among them) goes up near the town.
    return c->IsBuilding() && FindSiteAroundStart(type, site);
}

bool ZVCPBuildManager::FindSiteAroundStart(uint32_t type, ZVCPSite& site)
{
    if (!HasStartingPosition()) return false;
    const ZVUnitClass* c = ClassOf(type);
    const int32_t s = FootprintOf(*c);
    // Sites must share the path group of the starting tile, so that citizens from the town can
    // walk to them.
    const uint16_t g = gAIContinentManager.GetPathAreaGroupAt(mStartingPosition.mX, mStartingPosition.mY, 2);
    std::vector<ZVCPSite> ring;
    // Rings grow outward from 2 to 39 tiles, so the first tile that passes lies on the nearest
    // ring that has one.
    for (int32_t r = 2; r < kTownRing; ++r) {
        RingAround(mStartingPosition, r, ring);
        for (ZVCPSite t : ring)
            if (IsGoodBuildSite(g, type, t, s, true, true, mStartingPosition)) {
                site = t;
                return true;
            }
    }
    return false;
}

bool ZVCPBuildManager::FindLargeBuildingSite(uint32_t type, int32_t m, ZVCPSite& site)
{
    if (!HasStartingPosition()) return false;
    // On maps with walls the search waits until the wall plans are set, so that a large building
    // does not take ground they need. Death matches, maps without walls and a missing callback
    // count as ready.
    const bool wallsReady = mPlayer.IsDeathMatchGame() || !mPlayer.MapTypeAllowsWalls() ||
                            !mPeers.mWallPlansSet || mPeers.mWallPlansSet();
    if (!wallsReady) return false;
    const RTSMap* map = gWorld.GetMap();
    const uint32_t mapType = mPlayer.GetMapTypeStringID();
    const bool small = mapType == 27004 || mapType == 27010 || (map != nullptr && map->GetWidth() < 59);
    // The spare width k runs from K down to L + 1. With m = 10 on a larger map that is 10 down to
    // 5, over rings 1 to 49; on a small map it is just 1, over rings 1 to 24.
    const int32_t K = small ? 1 : m, L = small ? 0 : 4, limit = small ? 25 : 50;
    const int32_t s = FootprintOf(*ClassOf(type));
    const uint16_t g = gAIContinentManager.GetPathAreaGroupAt(mStartingPosition.mX, mStartingPosition.mY, 2);
    std::vector<ZVCPSite> ring;
    for (int32_t r = 1; r < limit; ++r) {
        RingAround(mStartingPosition, r, ring);
        if (ring.empty()) break;
        // At one tile the widest square is tried first, but a nearer tile with a narrow one still
        // wins over a farther tile with a wide one.
        for (ZVCPSite t : ring)
            for (int32_t k = K; k > L; --k)
                if (IsGoodBuildSite(g, type, t, s + k, false, true, mStartingPosition)) {
                    // Puts the building in the middle of the free square: k = 10 moves it 5 tiles
                    // in from the corner, k = 1 leaves it at the corner.
                    site = {t.mX + k / 2, t.mY + k / 2};
                    return true;
                }
    }
    return false;
}

bool ZVCPBuildManager::FindDockSite(uint32_t type, int32_t s, ZVCPSite& site)
{
    if (mShoreTiles.empty() || !HasStartingPosition()) return false;
    const uint16_t g = gAIContinentManager.GetPathAreaGroupAt(mStartingPosition.mX, mStartingPosition.mY, 2);
    ZVUnitList docks;
    ZVUUFindPlayerUnitsOfClass(int32_t(type), mPlayer, docks, false, false);
    // The tiles are sorted by distance from the start, so the first that passes is the nearest
    // one.
    for (ZVCPSite t : mShoreTiles) {
        // Keeps docks apart by more than the square root of 75, about 8.7 tiles: offset (8, 3)
        // gives 73 and is too close, (8, 4) gives 80 and is not.
        const bool crowded = std::any_of(docks.begin(), docks.end(),
                                         [t](const ZVComplexUnit* d) { return SquaredDistance(TileOf(*d), t) <= 75; });
        if (crowded || !IsGoodBuildSite(g, type, t, s, false, true, mStartingPosition)) continue;
        // Whether a builder is free does not depend on the tile, so the other tiles would fail in
        // the same way and the search stops.
        if (FindBuilderNear(t.mX, t.mY, type) == nullptr) return false;
        site = t;
        return true;
    }
    return false;
}

bool ZVCPBuildManager::FindResourceCenterSite(uint32_t type, ZVCPSite& site)
{
    if (!HasResourceCenters()) return FindSiteAroundStart(type, site);
    const int32_t n = mPeers.mResourceCenterCount();
    const auto hasBuilding = [this](int32_t i) { return mPeers.mResourceCenterHasBuilding && mPeers.mResourceCenterHasBuilding(i); };
    const auto tryAt = [&](int32_t i) { return mPeers.mFindResourceCenterSite(i, type, site.mX, site.mY); };
    // Settlements go to centres that have no building yet, in list order. Without the callback
    // hasBuilding is false and every centre is tried.
    if (type == Define(kDefineSettlement)) {
        for (int32_t i = 0; i < n; ++i)
            if (!hasBuilding(i) && tryAt(i)) return true;
        return false;
    }
    // This building may go to a centre whether it has a building or not.
    if (type == Define(kDefineResourceCenterBuilding)) {
        for (int32_t i = 0; i < n; ++i)
            if (tryAt(i)) return true;
        return false;
    }
    // The remaining types need a centre that already has its building, and are tried from the last
    // centre to the first.
    for (int32_t i = n - 1; i >= 0; --i)
        if (hasBuilding(i) && tryAt(i)) return true;
    return false;
}

// Spreads buildings over the centres by going on from where the last success left off. With three
// centres and the index at 2 the order is 2, 0, 1; a site found at 0 leaves the index at 1.
bool ZVCPBuildManager::FindSiteRoundRobin(uint32_t type, ZVCPSite& site)
{
    if (!HasResourceCenters()) return FindSiteAroundStart(type, site);
    const uint32_t n = uint32_t(mPeers.mResourceCenterCount());
    // The count may have fallen since the index was stored, so it is brought back into range
    // first.
    uint32_t i = mResourceCenterIndex % n;
    for (uint32_t tries = 0; tries < n; ++tries) {
        const bool active = !mPeers.mIsResourceCenterActive || mPeers.mIsResourceCenterActive(int32_t(i));
        const bool found = active && mPeers.mFindResourceCenterSite(int32_t(i), type, site.mX, site.mY);
        i = (i + 1) % n;
        if (found) {
            // Moved on only by a success; a failed round leaves the turn where it was.
            mResourceCenterIndex = i;
            return true;
        }
    }
    return false;
}

bool ZVCPBuildManager::FindMiningCampSite(uint32_t type, ZVCPSite& site)
{
    // Unlike the other centre searches this one does not fall back to sites around the start:
    // without centres a camp has no place.
    if (!HasResourceCenters()) return false;
    const int32_t n = mPeers.mResourceCenterCount();
    for (int32_t i = 0; i < n; ++i) {
        const bool active = !mPeers.mIsResourceCenterActive || mPeers.mIsResourceCenterActive(i);
        if (active && mPeers.mFindResourceCenterSite(i, type, site.mX, site.mY)) return true;
    }
    return false;
}

bool ZVCPBuildManager::FindFarmBuildingSite(ZVCPSite& site)
{
    const uint32_t type = Define(kDefineFarmBuilding);
    const ZVUnitClass* c = ClassOf(type);
    // Tests its callbacks itself, because it needs a centre's position and not the site callback
    // that HasResourceCenters vouches for.
    if (c == nullptr || !mPeers.mResourceCenterCount || !mPeers.mResourceCenterPoint) return false;
    const int32_t s = FootprintOf(*c);
    const int32_t d = std::max(0, mPlayer.GetParameters().mResourceToDropoffMaximumDistance);
    const int32_t n = mPeers.mResourceCenterCount();
    std::vector<ZVCPSite> ring;
    for (int32_t i = 0; i < n; ++i) {
        ZVCPSite p;
        if (!mPeers.mResourceCenterPoint(i, p.mX, p.mY)) continue;
        const uint16_t g = gAIContinentManager.GetPathAreaGroupAt(p.mX, p.mY, 2);
        // Starts just outside the drop-off distance, so that the farm does not take the ground
        // around the centre, and gives up after 29 rings.
        for (int32_t r = d + 1; r <= d + 29; ++r) {
            RingAround(p, r, ring);
            for (ZVCPSite t : ring) {
                // The building stands in the middle of a square three footprints wide. With s = 2
                // and the corner at (20, 20) the square covers 20 to 25 both ways and the building
                // starts at (22, 22).
                const ZVCPSite centre{t.mX + s, t.mY + s};
                // The whole square is tested as the farm class and then the middle as the building
                // itself, since the two classes can have different placement rules.
                if (IsGoodBuildSite(g, kFarmSquareClass, t, 3 * s, false, true, p) &&
                    IsGoodBuildSite(g, type, centre, s, false, true, p)) {
                    site = centre;
                    return true;
                }
            }
        }
    }
    return false;
}

bool ZVCPBuildManager::FindTowerSite(uint32_t type, int32_t, ZVCPSite& site)
{
    if (!HasStartingPosition()) return false;
    if (!HasResourceCenters()) return FindSiteAroundStart(type, site);
    const int32_t n = mPeers.mResourceCenterCount();
    for (int32_t i = 0; i < n; ++i) {
        const bool active = !mPeers.mIsResourceCenterActive || mPeers.mIsResourceCenterActive(i);
        // Without the hold callback no centre counts as held, but without the building callback
        // none counts as built and no tower is placed.
        const bool held = mPeers.mIsResourceCenterOnHold && mPeers.mIsResourceCenterOnHold(i);
        const bool built = mPeers.mResourceCenterHasBuilding && mPeers.mResourceCenterHasBuilding(i);
        if (active && !held && built && mPeers.mFindResourceCenterSite(i, type, site.mX, site.mY)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Saved state

void ZVCPBuildManager::Reset()
{
    // Requests stay queued but lose their tiles, so StartBuilding will search for new ones. Unlike
    // Clear, this keeps the bad locations, the shore tiles and the other timers.
    for (auto& queue : mBuildQueues)
        for (ZVCPBuildRequest& r : queue) r.mX = r.mY = 0;
    mStartingPosition = {kUnknown, kUnknown};
    mNextTimeToCheckBuildQueue = 0;
}

// Empties the queues and returns timers and flags to their unarmed values, so the next Update
// builds the shore tiles again and arms its timers afresh.
void ZVCPBuildManager::Clear()
{
    for (auto& queue : mBuildQueues) queue.clear();
    mShoreTiles.clear();
    mBadBuildLocations.clear();
    mStartingPosition = {kUnknown, kUnknown};
    mResourceCenterIndex = 0;
    mNextTimeToCheckUnfinishedBuildings = mNextTimeToCheckBuildQueue = 0;
    mNextTimeToClearBadBuildLocations = mNextTimeToClearStuckBuilders = 0;
    mShoreTilesCreated = 0;
    mShoreTilesLoaded = false;
}

// One routine both reads and writes, so the order of the calls is the format of the record:
// moving, adding or removing one makes existing saved games unreadable.
void ZVCPBuildManager::VisitRecord(ZVArchive& a)
{
    for (auto& queue : mBuildQueues) {
        uint32_t count = uint32_t(queue.size());
        // When reading, count is replaced by the stored number, checked against kMaxSavedRequests.
        // The 12 fits the three 32-bit fields of a request. On failure the rest of the record is
        // left unvisited.
        if (!a.Count("mBuildQueues-Size", count, kMaxSavedRequests, 12)) return;
        // The queue gets its size first, so that the loop below can serve reading and writing
        // alike.
        if (a.IsReading()) queue.assign(count, ZVCPBuildRequest{});
        for (ZVCPBuildRequest& r : queue) {
            a.U32("mBuildQueues.mObjectType", r.mObjectType);
            a.I32("mBuildQueues.mX", r.mX);
            a.I32("mBuildQueues.mY", r.mY);
        }
        // A request of a type without a class or node goes.
        if (a.IsReading())
            queue.erase(std::remove_if(queue.begin(), queue.end(),
                                       [](const ZVCPBuildRequest& r) { return GetEpochIndex(r.mObjectType) < 0; }),
                        queue.end());
    }
    a.I32("mStartingPosition.mX", mStartingPosition.mX);
    a.I32("mStartingPosition.mY", mStartingPosition.mY);
    // Game times: a loaded game's clock is the saved one's.
    const auto time = [&](const char* name, uint32_t& time) { a.U32(name, time); };
    time("NextTimeToCheckBuildQueue", mNextTimeToCheckBuildQueue);
    time("NextTimeToClearBadBuildLocations", mNextTimeToClearBadBuildLocations);
    uint32_t bad = uint32_t(mBadBuildLocations.size());
    if (!a.Count("mBadBuildLocations-Size", bad, kMaxSavedRequests, 8)) return;
    if (a.IsReading()) {
        mBadBuildLocations.clear();
        // Read through AddBadBuildLocation, which drops duplicates, and stopped as soon as the
        // archive has failed.
        for (uint32_t i = 0; i < bad && !a.Failed(); ++i) {
            ZVCPSite p;
            a.I32("mBadBuildLocations.mX", p.mX);
            a.I32("mBadBuildLocations.mY", p.mY);
            AddBadBuildLocation(p);
        }
    } else {
        for (ZVCPSite& p : mBadBuildLocations) {
            a.I32("mBadBuildLocations.mX", p.mX);
            a.I32("mBadBuildLocations.mY", p.mY);
        }
    }
    a.Bool("ShoreTilesCreated", mShoreTilesCreated);
    time("NextTimeToClearStuckBuilders", mNextTimeToClearStuckBuilders);
    time("NextTimeToCheckUnfinishedBuildings", mNextTimeToCheckUnfinishedBuildings);
    a.U32("mResourceCenterIndex", mResourceCenterIndex);
}

// The tiles are visited apart from the main record. Loading them sets mShoreTilesLoaded, which
// makes RebuildShoreTiles keep them.
void ZVCPBuildManager::VisitShoreTiles(ZVArchive& a)
{
    uint32_t count = uint32_t(mShoreTiles.size());
    if (!a.Count("mShoreTiles-Size", count, kMaxShoreTiles * 9, 8)) return;
    if (a.IsReading()) mShoreTiles.assign(count, ZVCPSite{});
    for (ZVCPSite& t : mShoreTiles) {
        a.I32("mShoreTiles.mX", t.mX);
        a.I32("mShoreTiles.mY", t.mY);
        // A tile off any map a game can have is damage.
        constexpr int32_t kFarthestTile = 65536;
        // Negative or far too large coordinates fail the whole archive instead of being passed on
        // to the dock search.
        if (a.IsReading() && (t.mX < 0 || t.mY < 0 || t.mX >= kFarthestTile || t.mY >= kFarthestTile)) a.Fail();
    }
    if (a.IsReading() && !a.Failed()) mShoreTilesLoaded = true;
}

void ZVCPBuildManager::RepairAfterLoad() { RebuildShoreTiles(); }

void ZVCPBuildManager::RebuildShoreTiles()
{
    // Tiles read with the record are the saved game's own.
    if (mShoreTilesLoaded) return;
    if (mShoreTilesCreated == 1) {
        mShoreTiles.clear();
        // Cleared for the rebuild and set again afterwards, because CreateShoreTiles can return
        // early without setting it. The flag thus ends as it was saved, and GetChecksum adds it
        // in.
        mShoreTilesCreated = 0;
        CreateShoreTiles();
        mShoreTilesCreated = 1;
    }
}

// A plain sum in 32 bits that may wrap; negative coordinates are converted the same way on each
// machine. It takes in the same state that WriteOutOfSynchDump prints, so a difference in the sum
// can be traced in the dumps.
uint32_t ZVCPBuildManager::GetChecksum() const
{
    uint32_t sum = 0;
    for (const auto& queue : mBuildQueues)
        for (const ZVCPBuildRequest& r : queue) sum += r.mObjectType + uint32_t(r.mX) + uint32_t(r.mY);
    for (ZVCPSite p : mBadBuildLocations) sum += uint32_t(p.mX) + uint32_t(p.mY);
    for (ZVCPSite p : mShoreTiles) sum += uint32_t(p.mX) + uint32_t(p.mY);
    sum += mShoreTilesCreated == 1 ? 1u : 0u;
    sum += mNextTimeToCheckUnfinishedBuildings + mNextTimeToCheckBuildQueue + mNextTimeToClearBadBuildLocations +
           mNextTimeToClearStuckBuilders;
    sum += mResourceCenterIndex + uint32_t(mStartingPosition.mX) + uint32_t(mStartingPosition.mY);
    return sum;
}

// Writes one line a value, with the loop index, so that the dumps of two machines can be compared
// line by line. A null stream is ignored.
void ZVCPBuildManager::WriteOutOfSynchDump(std::FILE* out) const
{
    if (out == nullptr) return;
    for (size_t e = 0; e < kEpochQueues; ++e)
        for (const ZVCPBuildRequest& r : mBuildQueues[e])
            std::fprintf(out, "OUT OF SYNCH DUMP:  Build Queue Loop %d Inner Loop, Object Type %d:    x: %d, y:%d\n", int(e),
                         int(r.mObjectType), r.mX, r.mY);
    for (size_t i = 0; i < mBadBuildLocations.size(); ++i)
        std::fprintf(out, "OUT OF SYNCH DUMP:  Bad Build Location Loop %d X: %d Y: %d\n", int(i), mBadBuildLocations[i].mX,
                     mBadBuildLocations[i].mY);
    for (size_t i = 0; i < mShoreTiles.size(); ++i)
        std::fprintf(out, "OUT OF SYNCH DUMP:  Shore Tiles Loop %d X: %d Y: %d\n", int(i), mShoreTiles[i].mX,
                     mShoreTiles[i].mY);
    std::fprintf(out, "OUT OF SYNCH DUMP:  Starting Position X: %d Y: %d\n", mStartingPosition.mX, mStartingPosition.mY);
    std::fprintf(out, "OUT OF SYNCH DUMP:  Resource Center Index: %d\n", int(mResourceCenterIndex));
    std::fprintf(out, "OUT OF SYNCH DUMP:  NextTimeToCheckUnfinishedBuildings: %d\n", int(mNextTimeToCheckUnfinishedBuildings));
    std::fprintf(out, "OUT OF SYNCH DUMP:  NextTimeToCheckBuildQueue: %d\n", int(mNextTimeToCheckBuildQueue));
    std::fprintf(out, "OUT OF SYNCH DUMP:  NextTimeToClearBadBuildLocations: %d\n", int(mNextTimeToClearBadBuildLocations));
    std::fprintf(out, "OUT OF SYNCH DUMP:  NextTimeToClearStuckBuilders: %d\n", int(mNextTimeToClearStuckBuilders));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ShoreTilesCreated: %d\n", mShoreTilesCreated == 1 ? 1 : 0);
}
