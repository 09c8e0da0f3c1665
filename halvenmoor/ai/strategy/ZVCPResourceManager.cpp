/*
 * Shares a computer player's citizens out among the resource types and sends them to farms,
 * forage, animals, fish, trees and mines. Update runs on timers: UpdateGathererDistribution turns
 * the needs into wanted counts, and CheckGatherers compares those with the queues. The searches
 * then pick a site, and AssignGatherer gives the goal and moves the citizen to the queue of that
 * resource type; queue 0 holds those without one. Queues, animals and fish hold one reference per
 * entry, while forests are plain ids. CaptureUnitIds must run before VisitRecord writes a save,
 * and RepairAfterLoad after it has read one.
 */
#include "halvenmoor/ai/strategy/ZVCPResourceManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUGUnloadTransport.h"
#include "halvenmoor/orders/ZVUUFarms.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUUWorkHelpers.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIForest.h"
#include "halvenmoor/players/ZVPUnitStateChange.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The loops over needs and costs run from 2 to 6, so these five must stay contiguous. The same
// numbers index mGatherer, mResourceNeeds and mGathererDistribution.
constexpr int32_t kFood = 2, kWood = 3, kStone = 4, kGold = 5, kIron = 6;
// Inclusive: the first Update scans the classes up to and including this id, and VisitRecord
// refuses a larger one when it reads a save.
constexpr int32_t kMaxClassId = 2048;
// Equals the default coordinates of ZVCPTile, so a tile nobody filled in reads as an unknown
// position.
constexpr int32_t kOffMap = -10000;
// Defines of the player's classes.
constexpr uint32_t kDefineCitizen = 0, kDefineTownCenter = 4, kDefineSettlement = 5, kDefineDock = 11,
                   kDefineFishingBoat = 18, kDefineTransport = 19, kDefineFarmPlot = 21, kDefineFarmBuilding = 39;
// A player with this many transports trains no more for its citizens.
constexpr uint32_t kEnoughTransports = 4;
// A citizen class the queues never take.
constexpr int32_t kNoQueueClass = 1364;
// Behaviour states of the unit scripts.
constexpr int32_t kStateMoveToWaitingArea = 4023, kStateNotifyWaitingCitizen = 4024, kStateTaskSmartCitizen = 4028,
                  kStateIdle = 5000, kStatePrepareToMove = 8000, kStateMoveToStorage = 8009;
// Class flags: stores resources (two kinds), a forage site whose gatherers
// keep their task.
constexpr uint32_t kFlagStorage = 39, kFlagStorageB = 40, kFlagKeepsTask = 53;
// Family codes of animals and fish; the forage class.
constexpr int32_t kFamilyAnimal = 17, kFamilyFish = 18, kForageClass = 55;
// Unit kinds of citizens.
constexpr int32_t kKindLandCitizen = 6, kKindSeaCitizen = 22;
// Without the player's own limit, at most this many gather at one resource.
constexpr int32_t kDefaultGatherersPerResource = 6;
// Which farms of a farm-growing building's places are listed.
constexpr int32_t kIdleFarms = 0, kUnbuiltFarms = 1, kSpentFarms = 2;

// Land and sea kinds both pass, so code that must tell boats from walkers has to look at the class
// kind itself. A unit without a class is no citizen.
bool IsCitizenKind(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr && (c->mKind == kKindLandCitizen || c->mKind == kKindSeaCitizen);
}

// The goal's type is tested before the static_cast, which does no check of its own. Only the
// current goal is looked at: a unit that has to finish something else before it gathers gives
// null.
ZVUGGather* GatherGoalOf(const ZVComplexUnit& unit)
{
    ZVUnitGoal* goal = unit.GetCurrentGoal();
    return goal != nullptr && goal->GetType() == kzvGoalGather ? static_cast<ZVUGGather*>(goal) : nullptr;
}

// Added in 64 bits and held at the top of the range. With now at 4294967000 and 5000 ms to go, the
// sum 4294972000 becomes 4294967295; a 32-bit sum would wrap to a small time that is due at once.
uint32_t Later(uint32_t now, uint32_t ms) { return uint32_t(std::min<uint64_t>(uint64_t(now) + ms, UINT32_MAX)); }

// Needs are added up in 64 bits and cut back here, so a need of 2147483647 raised by 100 stays at
// 2147483647 and does not turn negative.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

uint16_t RegionOf(int32_t x, int32_t y) { return gAIContinentManager.GetRegionIDAt(x, y); }

// The searches compare this value for a citizen and a resource and pass the resource over when the
// two differ.
uint16_t GroupOf(const ZVUnit& u) { return gAIContinentManager.GetPathAreaGroupAt(u.GetTileX(), u.GetTileY(), 2); }

// Whether the tiles' continents are joined for the movement flags; a map
// without an analysis (no continents) joins everything.
bool Connected(int32_t ax, int32_t ay, int32_t bx, int32_t by, uint32_t mask)
{
    // A 0 on either side is enough to count as joined, so a tile without a region never blocks an
    // assignment.
    const uint16_t a = RegionOf(ax, ay), b = RegionOf(bx, by);
    if (a == 0 || b == 0) return true;
    return gAIContinentManager.AreContinentsConnected(a, b, mask);
}

// Without a map, for a unit off the map, or where there is no tile, the unit counts as explored,
// so a search does not drop it for lack of data. Negative coordinates are caught before the casts,
// which would turn them into huge unsigned ones.
bool IsExplored(const ZVUnit& unit, uint32_t slot)
{
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || unit.GetTileX() < 0 || unit.GetTileY() < 0) return true;
    const RTSTile* tile = map->GetGameTileAt((unsigned long)unit.GetTileX(), (unsigned long)unit.GetTileY());
    return tile == nullptr || tile->GetVisibilityCount(slot) >= 1;
}

// Gives 0 where the terrain cannot be read. The searches refuse only kind 1, so an unknown tile
// passes.
uint32_t TerrainOf(const ZVUnit& unit)
{
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || unit.GetTileX() < 0 || unit.GetTileY() < 0) return 0;
    const RTSTile* tile = map->GetGameTileAt((unsigned long)unit.GetTileX(), (unsigned long)unit.GetTileY());
    return tile != nullptr ? tile->GetTerrainKind() : 0;
}

// For lists that hold one reference per entry. The list is emptied along with the releases, so a
// second call finds nothing to release again.
template <class Container>
void ReleaseAllOf(Container& units)
{
    for (ZVComplexUnit* u : units) u->ReleaseReference();
    units.clear();
}

// Nearest the point first; equal distances keep their order.
template <class T>
void SortNearest(std::vector<T*>& units, int32_t x, int32_t y)
{
    // Stability matters beyond neatness: GetChecksum weights the ids of animals and fish by
    // position, so units at equal distance must not change places from one run to another.
    std::stable_sort(units.begin(), units.end(), [x, y](const T* a, const T* b) {
        return ZVCPDistanceSquared(a->GetTileX(), a->GetTileY(), x, y) <
               ZVCPDistanceSquared(b->GetTileX(), b->GetTileY(), x, y);
    });
}

// Each time of the record, by name, for the dump and the sums.
template <class R, class F>
void ForEachTime(R& r, F&& f)
{
    // A new timer has to be added here to reach the checksum and the dump, and in VisitRecord to
    // be saved; the two lists are kept apart and differ in order.
    f("NextFishingBoatUpdateTime", r.mNextFishingBoatUpdateTime);
    f("NextDropoffCheckTime", r.mNextDropoffCheckTime);
    f("NextUpdateDistributionTime", r.mNextUpdateDistributionTime);
    f("NextGathererCheckTime", r.mNextGathererCheckTime);
    f("NextNewResourceSearchTime", r.mNextNewResourceSearchTime);
}

} // namespace

// The lists start empty. They are filled by the first Update, or by RepairAfterLoad in a loaded
// game.
ZVCPResourceManager::ZVCPResourceManager(ZVCPCivilizationManager& owner) : mCivilizationManager(owner) {}

// The lists own references, so they have to be let go before the vectors themselves are destroyed.
ZVCPResourceManager::~ZVCPResourceManager() { ReleaseUnits(); }

// Forests are ids without references and are only cleared. RepairAfterLoad also calls this, so
// that restored units are not added to old ones.
void ZVCPResourceManager::ReleaseUnits()
{
    for (auto& queue : mGatherer) ReleaseAllOf(queue);
    mForests.clear();
    ReleaseAllOf(mAnimals);
    ReleaseAllOf(mFish);
}

// The partition moves the valid units to the front without changing their order: A, B, C with B
// gone becomes A, C, B. The tail is released before it is erased, since the list holds the only
// pointers used here. The gatherer queues are not touched.
void ZVCPResourceManager::LetGoOfUnitsOutOfGame()
{
    for (auto* list : {&mAnimals, &mFish}) {
        const auto gone = std::stable_partition(list->begin(), list->end(), [](const ZVComplexUnit* u) { return u->GetIsValid(); });
        for (auto it = gone; it != list->end(); ++it) (*it)->ReleaseReference();
        list->erase(gone, list->end());
    }
}

ZVComputerPlayer& ZVCPResourceManager::Player() const { return mCivilizationManager.GetComputerPlayer(); }

// Tries three sources in turn: the peer hook, whose answer is returned as it is; the census's base
// location, if both coordinates are known; and the first town centre. If none answers, the default
// tile with its -10000 coordinates stands for unknown.
ZVCPTile ZVCPResourceManager::GetStartingPosition() const
{
    if (mPeers.mStartingPosition) return mPeers.mStartingPosition();
    ZVCPTile base;
    if (auto& census = Player().GetUnitManager(); census.GetPeers().mBaseLocation) {
        census.GetPeers().mBaseLocation(base.x, base.y);
        if (base.x != kOffMap && base.y != kOffMap) return base;
    }
    const int32_t town = Player().GetCivSpecificUnitClassID(kDefineTownCenter);
    const ZVCPUnitList* towns = town >= 0 ? Player().GetUnitManager().GetUnits(uint32_t(town)) : nullptr;
    if (towns != nullptr && !towns->empty()) return {towns->front()->GetTileX(), towns->front()->GetTileY()};
    return {};
}

// Without the hook no tile counts as threatened, and the searches go by their other tests alone.
bool ZVCPResourceManager::IsThreatened(const ZVUnit& unit) const
{
    return mPeers.mIsTileThreatened && mPeers.mIsTileThreatened(unit.GetTileX(), unit.GetTileY());
}

int32_t ZVCPResourceManager::GatherersPerResource() const
{
    const auto most = ZVGetWaitingGathererHooks().mGatherersPerResource;
    return most != nullptr ? most(&Player()) : kDefaultGatherersPerResource;
}

int32_t ZVCPResourceManager::CitizenClass() const { return Player().GetCivSpecificUnitClassID(kDefineCitizen); }

// Fills a copy of the census list, so a caller can run state handlers or change the queues while
// it walks the result. No references are taken.
void ZVCPResourceManager::CollectCitizens(std::vector<ZVComplexUnit*>& out) const
{
    out.clear();
    if (const ZVCPUnitList* list = Player().GetUnitManager().GetUnits(uint32_t(std::max(0, CitizenClass()))))
        for (ZVComplexUnit* u : *list) out.push_back(u);
}

// ---------------------------------------------------------------------------
// The update

void ZVCPResourceManager::Update(uint32_t now)
{
    // Three jobs run at their own pace: the distribution every 5 seconds, the gatherer check every
    // 10 and the upkeep of the lists every 15. The distribution comes first, so when both are due
    // the check works from fresh counts.
    Record& r = mRecord;
    // Runs once in a game. The flag is part of the saved record, so a loaded game skips this and
    // keeps its restored lists and timers instead of building them again.
    if (r.mInitializationDone == 0) {
        for (int32_t c = 0; c <= kMaxClassId; ++c) {
            const ZVUnitClass* unitClass = ZVGetUnitClass(c);
            if (unitClass == nullptr ||
                !(unitClass->mClassFlags.Test(kFlagStorage) || unitClass->mClassFlags.Test(kFlagStorageB)))
                continue;
            const int32_t t = unitClass->mResourceType;
            // A class that stores no resource type of the arrays is left out.
            if (t >= 0 && t < int32_t(kzvcpResourceTypes)) r.mStorageUnitType[size_t(t)].push_back(uint32_t(c));
        }
        RebuildResourceLists();
        // The first times are staggered. From a start at 0 the distribution runs at 5000 and the
        // first gatherer check at 10000, by which time there are counts to compare with.
        r.mNextFishingBoatUpdateTime = Later(now, 30000);
        r.mNextDropoffCheckTime = Later(now, 20000);
        r.mNextUpdateDistributionTime = Later(now, 5000);
        r.mNextGathererCheckTime = Later(now, 10000);
        r.mNextNewResourceSearchTime = Later(now, 15000);
        r.mInitializationDone = 1;
    }
    const ZVCPParameters& p = Player().GetParameters();
    // Leaves before the timers are looked at. They stay as they are, and whatever fell due in the
    // meantime runs in the first update after gathering is enabled.
    if (p.mGatheringEnabled == 0) return;
    if (now >= r.mNextUpdateDistributionTime) {
        // A time of 0 only arms the timer: the job is not run now but a full interval later. The
        // gatherer check below follows the same rule.
        if (r.mNextUpdateDistributionTime != 0) UpdateGathererDistribution();
        r.mNextUpdateDistributionTime = Later(now, 5000);
    }
    if (now >= r.mNextGathererCheckTime) {
        if (r.mNextGathererCheckTime != 0) CheckGatherers();
        r.mNextGathererCheckTime = Later(now, 10000);
    }
    // The rest is skipped when mRevealAll is set, when exploration is off or before the time is
    // reached. In the first two cases the timer does not move either.
    if (Player().mRevealAll != 0 || p.mExplorationEnabled == 0 || now < r.mNextNewResourceSearchTime) return;
    for (int32_t t = 2; t <= 6; ++t) r.mSearchFailed[size_t(t)] = 0;
    // Drops animals and fish that are out of the game or have nothing left. The reference is
    // released before the erase, and the walk goes on from the iterator that erase returns,
    // because the old one is no longer valid.
    for (auto* list : {&mAnimals, &mFish})
        for (auto it = list->begin(); it != list->end();) {
            if ((*it)->GetIsValid() && (*it)->mResourceAmount != 0) {
                ++it;
                continue;
            }
            (*it)->ReleaseReference();
            it = list->erase(it);
        }
    RegisterIdleCitizens();
    r.mNextNewResourceSearchTime = Later(now, 15000);
}

// ---------------------------------------------------------------------------
// Needs

void ZVCPResourceManager::AddNeed(int32_t type, int32_t amount)
{
    // A type outside the arrays is ignored. A negative amount is accepted and may push the need
    // below 0; UpdateGathererDistribution lifts such needs again.
    if (amount == 0 || type < 0 || type >= int32_t(kzvcpResourceTypes)) return;
    int32_t& need = mRecord.mResourceNeeds[size_t(type)];
    need = Clamp32(int64_t(need) + amount);
}

void ZVCPResourceManager::ReduceNeed(int32_t type, int32_t amount)
{
    if (amount == 0 || type < 0 || type >= int32_t(kzvcpResourceTypes)) return;
    int32_t& need = mRecord.mResourceNeeds[size_t(type)];
    // Stops at 0: a need of 200 reduced by 80 leaves 120, but a need of 50 reduced by 80 leaves 0.
    // A need already below 0 becomes 0 for a positive amount.
    need = need >= amount ? Clamp32(int64_t(need) - amount) : 0;
}

// The cost is adjusted for the player before it is multiplied. An adjusted cost of 50 with a
// multiplier of 3 adds 150 to that type's need. Costs of 0 or less add nothing, and neither does a
// node without data.
void ZVCPResourceManager::AddResourceDemand(const ZVTechTreeNode& node, int32_t multiplier)
{
    if (node.mData == nullptr) return;
    for (int32_t t = 2; t <= 6; ++t) {
        const int32_t c = Player().AdjustCost(node.Data().mCosts[size_t(t)]);
        if (c > 0) AddNeed(t, Clamp32(int64_t(c) * multiplier));
    }
}

// Counterpart of AddResourceDemand and must compute the same amounts. The two cancel only while
// the player's adjusted costs stay the same in between, and ReduceNeed never takes more than what
// is there.
void ZVCPResourceManager::SubtractCostFromNeeds(const ZVTechTreeNode& node, int32_t multiplier)
{
    if (node.mData == nullptr) return;
    for (int32_t t = 2; t <= 6; ++t) {
        const int32_t c = Player().AdjustCost(node.Data().mCosts[size_t(t)]);
        if (c > 0) ReduceNeed(t, Clamp32(int64_t(c) * multiplier));
    }
}

// Splits the citizens over the types in proportion to the needs and writes the wanted counts that
// CheckGatherers works towards. Nobody is moved here.
bool ZVCPResourceManager::UpdateGathererDistribution()
{
    Record& r = mRecord;
    const ZVComputerPlayer& player = Player();
    const int32_t fishing = player.GetCivSpecificUnitClassID(kDefineFishingBoat);
    const int64_t boats = fishing >= 0 ? player.GetUnitManager().GetUnitCount(uint32_t(fishing)) : 0;
    const int64_t perResource = GatherersPerResource();
    int32_t lowest = 100000;
    for (int32_t t = 2; t <= 6; ++t) lowest = std::min(lowest, r.mResourceNeeds[size_t(t)]);
    // Lifts the needs so that none is negative, and stores them back in the record. Needs of food
    // -20, wood 0, stone 30 and gold -5 become 0, 0, 50 and 15. A need of exactly 0 is left alone,
    // or a type nobody asked for would gain one.
    if (lowest < 0)
        for (int32_t t = 2; t <= 6; ++t)
            if (r.mResourceNeeds[size_t(t)] != 0)
                r.mResourceNeeds[size_t(t)] = Clamp32(int64_t(r.mResourceNeeds[size_t(t)]) - lowest);
    // Queue 0 and queues 2 to 6 together are the workforce. Fishing boats are taken off, so that
    // only the others are shared out in proportion.
    int64_t available = int64_t(mGatherer[0].size()) - boats, total = 0;
    for (int32_t t = 2; t <= 6; ++t) {
        available += int64_t(mGatherer[size_t(t)].size());
        total += r.mResourceNeeds[size_t(t)];
    }
    bool changed = false;
    if (available >= 1 && total >= 1)
        for (int32_t t = 2; t <= 6; ++t) {
            const int32_t need = r.mResourceNeeds[size_t(t)];
            uint32_t& slot = r.mGathererDistribution[size_t(t)];
            if (need < 0) {
                if (!mGatherer[size_t(t)].empty()) changed = true;
                slot = 0;
                continue;
            }
            // Rounded half up. With needs of 300 wood and 100 gold and 10 citizens, the shares 7.5
            // and 2.5 become 8 and 3, so the counts may add up to slightly more than there are
            // citizens.
            const float share = float(double(need) / double(total) * double(available));
            uint64_t wanted = uint64_t(std::floor(std::fabs(double(share)) + 0.5));
            // Stone, gold and iron are capped by the sites known to the centres, active or not.
            // Two gold mines at 6 gatherers each allow 12, however great the need. Food and wood
            // have no such cap.
            if (t >= kStone) {
                uint64_t k = 0;
                for (const auto& center : player.GetResourceCenters())
                    for (const ZVUnit* u : center->GetUnits())
                        if (u->mResourceType == t) ++k;
                const uint64_t cap = k * uint64_t(std::max<int64_t>(0, perResource));
                if (wanted > cap) wanted = cap;
            }
            // Comes after the cap on purpose of order: a type that is needed keeps at least one
            // wanted gatherer even where its share rounds to 0 or no site is known yet.
            if (need > 0 && wanted <= 1) wanted = 1;
            if (uint32_t(wanted) != slot) {
                slot = uint32_t(wanted);
                changed = true;
            }
        }
    r.mGathererDistribution[kFood] += uint32_t(boats);
    return changed;
}

// Clears the wanted counts but neither needs nor queues. Until the next distribution every filled
// queue looks like a surplus to CheckGatherers.
void ZVCPResourceManager::ResetDistribution()
{
    mRecord.mSearchFailed.fill(0);
    mRecord.mGathererDistribution.fill(0);
}

// ---------------------------------------------------------------------------
// Queues

void ZVCPResourceManager::AddGatherer(ZVComplexUnit& citizen, int32_t type)
{
    // Only this queue is searched for the citizen, so a caller that moves one calls RemoveGatherer
    // first. A type out of range is ignored, which leaves a citizen just removed in no queue.
    if (type < 0 || type >= int32_t(kzvcpResourceTypes)) return;
    auto& queue = mGatherer[size_t(type)];
    if (std::find(queue.begin(), queue.end(), &citizen) != queue.end()) return;
    citizen.Reference();
    queue.push_back(&citizen);
}

// Looks through all the queues and gives back one reference for each entry it removes. The entry
// goes before the release, so no queue is left with a pointer to a dead unit. A caller that still
// needs the citizen should hold a reference of its own.
void ZVCPResourceManager::RemoveGatherer(ZVComplexUnit& citizen)
{
    for (auto& queue : mGatherer) {
        const auto it = std::find(queue.begin(), queue.end(), &citizen);
        if (it == queue.end()) continue;
        queue.erase(it);
        citizen.ReleaseReference();
    }
}

// Puts the citizen into queue 0, whichever queue it was in. One with something in its builder
// queue ends up in none, so CheckGatherers will not take it from its building work.
void ZVCPResourceManager::RegisterCitizen(ZVComplexUnit& citizen)
{
    if (citizen.GetClass() != nullptr && citizen.GetClass()->mId == kNoQueueClass) return;
    RemoveGatherer(citizen);
    if (citizen.mBuilderQueue.empty()) AddGatherer(citizen, 0);
}

// Brings back citizens that fell idle while still listed under a resource. Being in queue 0, they
// no longer count towards that type's gatherers, and the next check sees the gap.
void ZVCPResourceManager::RegisterIdleCitizens()
{
    std::vector<ZVComplexUnit*> citizens;
    CollectCitizens(citizens);
    for (ZVComplexUnit* c : citizens) {
        if (c->GetStateCode() != kStateIdle || !c->mBuilderQueue.empty()) continue;
        RemoveGatherer(*c);
        AddGatherer(*c, 0);
    }
}

void ZVCPResourceManager::OnCitizenRemoved(ZVComplexUnit& citizen)
{
    RemoveGatherer(citizen);
    const ZVUnitGoal* goal = citizen.GetCurrentGoal();
    // A citizen that is loading into a garrison still exists, so no replacement is budgeted. For a
    // real loss the cost of one citizen is added to the needs.
    if (goal != nullptr && goal->GetType() == kzvGoalLoadGarrison) return;
    const ZVUnitClass* c = ZVGetUnitClass(CitizenClass());
    ZVTechTree* tree = Player().GetTechTree();
    const ZVTechTreeNode* node = c != nullptr && tree != nullptr ? tree->GetNode(c->mTechNodeId) : nullptr;
    if (node != nullptr) AddResourceDemand(*node, 1);
}

// Either half of a pair may be null. The old unit leaves its queue, and the new one joins the
// queue of the resource it is gathering; a new unit with no such goal is not listed here.
void ZVCPResourceManager::OnUnitsReplaced(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs)
{
    for (const auto& [oldUnit, newUnit] : pairs) {
        if (oldUnit != nullptr && IsCitizenKind(*oldUnit) && oldUnit->GetOwner() == &Player()) RemoveGatherer(*oldUnit);
        if (newUnit == nullptr || !IsCitizenKind(*newUnit) || newUnit->GetOwner() != &Player()) continue;
        const ZVUGGather* gather = GatherGoalOf(*newUnit);
        if (gather != nullptr && gather->GetResource() != nullptr)
            AddGatherer(*newUnit, gather->GetResource()->mResourceType);
    }
}

// Acts only for the player's own settlement class and only with the queue hook set. Epochs 5 and 9
// each queue one fixed building class, other epochs none.
void ZVCPResourceManager::OnUnitCreated(ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || c->mId != Player().GetCivSpecificUnitClassID(kDefineSettlement) || !mPeers.mQueueBuilding) return;
    const ZVTechTree* tree = Player().GetTechTree();
    const int32_t epoch = tree != nullptr ? tree->mCurrentEpoch : 0;
    if (epoch == 5) mPeers.mQueueBuilding(1855);
    if (epoch == 9) mPeers.mQueueBuilding(765);
}

// Either class is enough. A role for which the player has no class gives a negative id and is
// passed over.
bool ZVCPResourceManager::IsSettlementQueued() const
{
    if (!mPeers.mIsBuildingQueued) return false;
    for (uint32_t define : {kDefineSettlement, kDefineTownCenter}) {
        const int32_t c = Player().GetCivSpecificUnitClassID(define);
        if (c >= 0 && mPeers.mIsBuildingQueued(uint32_t(c))) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Gatherer assignment

bool ZVCPResourceManager::AssignGatherer(ZVComplexUnit& c, ZVUnit& r, ZVComplexUnit* dropoff)
{
    // Refuses, with nothing changed, if the citizen cannot reach the resource's continent or is
    // busy with something other than gathering. Otherwise a citizen already gathering has its goal
    // redirected, while an idle one gets a new goal.
    const uint32_t mask = uint32_t(Player().GetCitizenMovementFlags());
    if (!Connected(c.GetTileX(), c.GetTileY(), r.GetTileX(), r.GetTileY(), mask)) return false;
    const ZVUnitClass* rc = r.GetClass();
    // A citizen in the smart-task state counts as idle only for a resource whose class has the
    // keeps-task flag, such as the farms gathered by CollectFarmsAround.
    const bool asIdle = c.GetStateCode() == kStateIdle ||
                        (rc != nullptr && rc->mClassFlags.Test(kFlagKeepsTask) && c.GetStateCode() == kStateTaskSmartCitizen);
    if (!asIdle) {
        ZVUGGather* gather = GatherGoalOf(c);
        if (gather == nullptr) return false;
        // A citizen carries one type at a time, so a load of another type is given up. The test
        // has to come before mResourceType is overwritten below, after which the two types would
        // always agree.
        if (r.mResourceType != c.mResourceType && c.mResourceAmount != 0) c.mResourceAmount = 0;
        c.SetGatherPlace(nullptr);
        gather->SetResource(&r);
        gather->SetStorage(dropoff);
    } else {
        if (r.mResourceType != c.mResourceType && c.mResourceAmount != 0) c.mResourceAmount = 0;
        c.StopAllGoals();
        c.AssignGoal(new ZVUGGather(&r, dropoff, false, false), false, 0);
    }
    c.mResourceType = r.mResourceType;
    // The handler is run at once, so the citizen sets off now and does not wait for its next
    // regular step. Its goal and resource type must be complete by then.
    c.SetState(kStateMoveToWaitingArea);
    c.RunStateHandler();
    // The citizen may have been let go by the handler; the queues hold it.
    c.Reference();
    RemoveGatherer(c);
    AddGatherer(c, r.mResourceType);
    c.ReleaseReference();
    return true;
}

// Closes the gap between wanted counts and queues step by step. At most one surplus gatherer a
// type is let go per call, so a queue three over its count needs at least three checks, while a
// shortage is filled at once as far as free citizens go.
void ZVCPResourceManager::CheckGatherers()
{
    ZVComputerPlayer& player = Player();
    const ZVCPParameters& p = player.GetParameters();
    // 1. Citizens of queue 0 that found work go to their resource's queue.
    std::vector<ZVComplexUnit*> moved;
    // Collected first and moved afterwards, because RemoveGatherer would change the queue under
    // this walk. A hunter counts as at work too: while it attacks an animal its current goal is
    // the attack, not the gathering.
    for (ZVComplexUnit* g : mGatherer[0]) {
        const ZVUnitGoal* goal = g->GetCurrentGoal();
        if (goal == nullptr) continue;
        if (goal->GetType() == kzvGoalGather && static_cast<const ZVUGGather*>(goal)->GetResource() != nullptr)
            moved.push_back(g);
        else if (goal->GetType() == kzvGoalAttackUnit) {
            const ZVComplexUnit* target = static_cast<const ZVUGAttackUnit*>(goal)->GetTarget();
            if (target != nullptr && target->GetClass() != nullptr && target->GetClass()->mTypeCode == kFamilyAnimal)
                moved.push_back(g);
        }
    }
    for (ZVComplexUnit* g : moved) {
        // The extra reference bridges the moment between leaving queue 0 and joining the next,
        // when the queues hold none. The target is picked by the citizen's own resource type,
        // which AssignGatherer set.
        g->Reference();
        RemoveGatherer(*g);
        AddGatherer(*g, g->mResourceType);
        g->ReleaseReference();
    }
    // 2. One surplus gatherer a type is let go: the one carrying least.
    for (size_t t = 0; t < kzvcpResourceTypes; ++t) {
        // With 4 wanted and 5 queued there is one to spare. Index 0 goes through the same test,
        // but a member without a gather goal is left as it is.
        if (mRecord.mGathererDistribution[t] >= mGatherer[t].size()) continue;
        ZVComplexUnit* least = nullptr;
        // Candidates are alive, have no building work and carry less than 100. On equal loads the
        // one queued earlier is taken.
        for (ZVComplexUnit* g : mGatherer[t])
            if (g->mHitPoints > 0 && g->mBuilderQueue.empty() && g->mResourceAmount < 100 &&
                (least == nullptr || g->mResourceAmount < least->mResourceAmount))
                least = g;
        if (least == nullptr) continue;
        ZVUGGather* gather = GatherGoalOf(*least);
        if (gather != nullptr && gather->GetResource() != nullptr) {
            least->SetState(kStateNotifyWaitingCitizen);
            least->RunStateHandler();
            // The goal is fetched again because the handler just run may have ended or replaced
            // it. Taking the resource away without that test could write to a goal that is gone.
            if (ZVUGGather* still = GatherGoalOf(*least)) still->SetResource(nullptr);
        } else if (gather != nullptr && gather->GetStorage() != nullptr &&
                   gather->GetStorage()->mConstructionComplete != 0) {
            // Without a resource but with a finished storage building, the gatherer is sent there
            // to hand in what it carries.
            least->SetState(kStateMoveToStorage);
            least->RunStateHandler();
        }
    }
    // 3. The free citizens and idle boats.
    std::deque<ZVComplexUnit*> idle, boats;
    int32_t naval = 0;
    // Sorts the members of every queue, not only queue 0: a land citizen without any goal is free
    // wherever it is listed. Boats are free only in queue 0, but all of them count towards naval.
    for (size_t t = 0; t < kzvcpResourceTypes; ++t)
        for (ZVComplexUnit* g : mGatherer[t]) {
            const bool sea = g->GetClass() != nullptr && g->GetClass()->mKind == kKindSeaCitizen;
            if (sea) ++naval;
            const ZVUGGather* gather = GatherGoalOf(*g);
            // A gatherer at work keeps its task; one a calamity holds waits.
            if (gather != nullptr || g->mHeld != 0) continue;
            if (sea) {
                if (t == 0) boats.push_back(g);
                continue;
            }
            // Citizens with building work, dead ones and those with no tile on the map cannot be
            // sent anywhere.
            if (!g->mBuilderQueue.empty() || g->mHitPoints < 1 || g->GetTileX() == kOffMap || g->GetTileY() == kOffMap)
                continue;
            const ZVUnitGoal* current = g->GetCurrentGoal();
            if (current == nullptr) idle.push_back(g);
        }
    // The units stay referenced by the queues while these lists are walked.
    if (!idle.empty())
        for (int32_t t = kFood; t <= kIron && !idle.empty(); ++t) {
            // Types are served in id order, food first, so with few free citizens the later types
            // go short in this check. For 8 wanted and 5 queued, w starts at 3 and is then cut to
            // those who are free.
            const int64_t have = int64_t(mGatherer[size_t(t)].size());
            if (int64_t(mRecord.mGathererDistribution[size_t(t)]) <= have) continue;
            int32_t w = int32_t(std::min<int64_t>(int64_t(mRecord.mGathererDistribution[size_t(t)]) - have, INT32_MAX));
            if (t == kFood) {
                const uint32_t now = ZVGetComputerPlayerServices().GameTime();
                // A first boat is asked for only when the player has none and none is in
                // production. The timer is moved on even if nothing was requested, so the census
                // is asked at most once in 30 seconds.
                if (w > 0 && p.mFavorFishingOverFarming != 0 && naval < 8 && now >= mRecord.mNextFishingBoatUpdateTime) {
                    const int32_t boat = player.GetCivSpecificUnitClassID(kDefineFishingBoat);
                    ZVCPUnitManager& census = player.GetUnitManager();
                    if (boat >= 0 && census.GetUnitCount(uint32_t(boat)) == 0 && !census.IsInProduction(uint32_t(boat)))
                        census.RequestUnits(uint32_t(boat), 1, 0, 0);
                    mRecord.mNextFishingBoatUpdateTime = Later(now, 30000);
                }
                w = std::min<int32_t>(w, int32_t(idle.size() + boats.size()));
            } else {
                w = std::min<int32_t>(w, int32_t(idle.size()));
            }
            if (w <= 0) continue;
            if (t == kFood) {
                // The order is the preference among food sources: farms, forage near the start
                // that has a building, animals near a drop-off, other forage near the start, then
                // distant forage and distant animals. Each call lowers w by reference, so the next
                // one sees only what is still missing.
                AssignFarms(idle, w);
                if (w > 0 && !idle.empty()) AssignForage(idle, w, true, true, true);
                if (w > 0) AssignHunting(idle, w, true);
                if (w > 0) AssignForage(idle, w, false, true, false);
                if (w > 0) AssignForage(idle, w, false, false, false);
                if (w > 0) AssignHunting(idle, w, false);
            } else if (t == kWood) {
                // One tree, searched for the first free citizen, serves the whole group. If none
                // is found, nobody is sent and the citizens stay free for the types that follow.
                ZVUnit* tree = FindTree(w, idle.front());
                for (int32_t k = std::min<int32_t>(w, int32_t(idle.size())); tree != nullptr && k > 0 && !idle.empty(); --k) {
                    ZVComplexUnit* u = idle.front();
                    idle.pop_front();
                    AssignGatherer(*u, *tree, nullptr);
                }
            } else if (t == kStone || t == kGold) {
                // Once the opening is over FindMineSite walks the centres from the far end, so new
                // miners go to the centres farthest from the start.
                const bool late = player.IsOpeningOver();
                ZVUnit* site = FindMineSite(t, idle.front(), late, true);
                const int32_t limit = GatherersPerResource();
                for (int32_t k = std::min<int32_t>(w, int32_t(idle.size())); site != nullptr && k > 0 && !idle.empty();) {
                    // A full mine is exchanged without using up a citizen. This cannot go round
                    // for ever, since FindMineSite by world count refuses full mines itself: it
                    // returns one with room, or null, which ends the loop.
                    if (gWorld.GetGathererCount(site) >= limit) {
                        site = FindMineSite(t, idle.front(), late, true);
                        continue;
                    }
                    ZVComplexUnit* u = idle.front();
                    idle.pop_front();
                    AssignGatherer(*u, *site, nullptr);
                    --w;
                    --k;
                }
                // Still short on an island map: a mine over the water.
                if (w > 0 && player.IsIslandMapType()) SendOverseas(t, idle, late);
            }
        }
    // Citizens that no count asked for still get work, so none stands about merely because the
    // wanted numbers are met.
    if (!idle.empty()) AssignLeftoverCitizens(idle);
    if (!boats.empty()) AssignFishingBoats(boats);
}

// Picks a mine without asking whether anyone can walk there, and ships citizens only if it turns
// out to lie across the water from the start. The early returns leave the idle list as it was.
void ZVCPResourceManager::SendOverseas(int32_t type, std::deque<ZVComplexUnit*>& idle, bool late)
{
    const ZVCPTile start = StartingPosition();
    const bool known = start.x != kOffMap && start.y != kOffMap;
    const uint16_t home = known ? RegionOf(start.x, start.y) : 0;
    ZVUnit* mine = FindMineSite(type, nullptr, late, true);
    if (mine == nullptr) return;
    // A mine the citizens can walk to is no crossing: the walking steps
    // send them once it has room.
    const uint32_t mask = uint32_t(Player().GetCitizenMovementFlags());
    if (home != 0 && Connected(start.x, start.y, mine->GetTileX(), mine->GetTileY(), mask)) return;
    // With nobody free, the citizens already queued for this type are taken for the crossing.
    if (idle.empty()) idle.assign(mGatherer[size_t(type)].begin(), mGatherer[size_t(type)].end());
    std::vector<ZVComplexUnit*> citizens;
    // Only citizens on the start's continent are picked, so those who crossed earlier are not
    // collected again. With an unknown home region all of them qualify.
    for (ZVComplexUnit* u : idle)
        if (home == 0 || RegionOf(u->GetTileX(), u->GetTileY()) == home) citizens.push_back(u);
    // Emptied whether or not the crossing succeeds. Otherwise the leftover step of CheckGatherers
    // would give boarding citizens a new task and undo the goals set here.
    idle.clear();
    if (!citizens.empty()) SendGatherersOverseas(citizens, *mine);
}

// Borrows a transport from the personnel through a request for one unit. The result is true only
// if citizens were really put on their way; when no transport is free, one may be trained for a
// later check.
bool ZVCPResourceManager::SendGatherersOverseas(const std::vector<ZVComplexUnit*>& citizens, ZVUnit& mine)
{
    ZVComputerPlayer& player = Player();
    // A role the player's data fills with no class has no transport.
    const int32_t transportClass = player.GetCivSpecificUnitClassID(kDefineTransport);
    if (transportClass <= 0 || ZVGetUnitClass(transportClass) == nullptr) return false;
    ZVCPPersonnel& personnel = player.GetCombatManager().GetPersonnel();
    ZVCPPersonnelRequest* request = personnel.MakeRequest({uint32_t(transportClass)}, {}, 0);
    // The id is noted now because RemoveRequest at the end works by id, after which this method's
    // own hold on the request is dropped.
    const uint32_t id = request->mRequestID;
    ZVComplexUnit* transport = nullptr;
    if (request->mFilledCount == 1 && !request->mEntries.empty()) transport = request->mEntries.front().mUnit;
    bool shipped = false;
    if (transport != nullptr) {
        // Holds the transport for the whole exchange: the request gives it up below, and its
        // handlers run while citizens are being loaded.
        transport->Reference();
        // The code marks the transport for OnTransportIdle, which ignores any other and hands this
        // one back when the crossing is over.
        ZVCPPersonnel::SetCode(*transport, kzvcpCodeTransportingGatherers);
        request->ReleaseFirstUnit();
        shipped = ShipGatherers(citizens, *transport, mine);
        // One that cannot land there is free for other work.
        if (!shipped) {
            ZVCPPersonnel::SetCode(*transport, kzvcpCodeDefault);
            personnel.ReturnUnit(*transport);
        }
        player.AddUnitStateChange(ZVPUnitStateChange(ZVPUnitStateChange::kNotify, transport, 0));
        player.SetNextIslandExpansionTime();
        transport->ReleaseReference();
    } else {
        // Nothing was filled, so the open entries are withdrawn before the request is removed; the
        // shortage is dealt with by training below.
        request->CancelOpenEntries();
    }
    personnel.RemoveRequest(id);
    request->Dereference();
    if (transport != nullptr) return shipped;
    ZVCPUnitManager& census = player.GetUnitManager();
    // With four transports the player waits for one to come free. Below that, one is requested at
    // a time, and none while another is already in production.
    if (census.GetUnitCount(uint32_t(transportClass)) >= kEnoughTransports) return false;
    if (!census.IsStorageUnitType(uint32_t(transportClass)) && !census.IsInProduction(uint32_t(transportClass)))
        census.RequestUnits(uint32_t(transportClass), 1, 0, 0);
    return false;
}

// Gives the transport and its passengers matching goals. Everything that can fail is tested before
// a citizen is touched, so a false result leaves them with the tasks they had.
bool ZVCPResourceManager::ShipGatherers(const std::vector<ZVComplexUnit*>& citizens, ZVComplexUnit& transport,
                                        ZVUnit& mine)
{
    const auto* c = dynamic_cast<const ZVUCTransport*>(transport.GetClass());
    if (c == nullptr || citizens.empty() || !c->CanUnloadAtTile(transport, mine.GetTileX(), mine.GetTileY()))
        return false;
    transport.StopAllGoals();
    // The last leg is assigned first. The load goal that follows is put in with true as its second
    // argument, so boarding comes before the crossing; the citizens get gathering and then
    // boarding in the same way.
    transport.AssignGoal(new ZVUGUnloadTransport(&transport, mine.GetTileX(), mine.GetTileY(), true), false, 0);
    // The first citizen's size stands for all, and is at least 1 so the division holds. A capacity
    // of 14 and a size of 3 make room for 4; the others stay behind.
    const int32_t size = std::max(1, ZVComplexUnit::GetCargoSize(*citizens.front()));
    const size_t room = size_t(std::max(0, c->mGarrisonCapacity / size));
    const std::vector<ZVComplexUnit*> aboard(citizens.begin(),
                                             citizens.begin() + std::ptrdiff_t(std::min(room, citizens.size())));
    // Not even one citizen fits. The unload goal given above is withdrawn, so the transport does
    // not sail empty.
    if (aboard.empty()) {
        transport.StopAllGoals();
        return false;
    }
    auto* load = new ZVUGLoadTransport(&transport, aboard, true);
    // The copy for the citizens is taken before the transport gets the goal, so it does not depend
    // on what the handler does with the original. Each citizen receives a clone of its own, and
    // the copy itself is deleted at the end.
    ZVUnitGoal* forCitizens = load->Clone();
    transport.AssignGoal(load, true, 0);
    transport.SetState(kStatePrepareToMove);
    transport.RunStateHandler();
    // A local pattern only: the citizens are given clones, never this object, which ends with the
    // method.
    const ZVUGGather gather(&mine, nullptr, false, false);
    for (ZVComplexUnit* u : aboard) {
        // Set for the mine, as a citizen sent to a resource is.
        if (u->mResourceType != mine.mResourceType && u->mResourceAmount != 0) u->mResourceAmount = 0;
        u->mResourceType = mine.mResourceType;
        u->StopAllGoals();
        u->AssignGoal(gather.Clone(), false, 0);
        u->AssignGoal(forCitizens->Clone(), true, 0);
        u->SetState(kStatePrepareToMove);
        u->RunStateHandler();
    }
    delete forCitizens;
    return true;
}

// Decides by the goal that is current now. With no goal, or an empty hold on the way to unload,
// the transport is given back; while it is still loading, the citizens ashore are freed; while it
// carries someone to the landing, nothing is done.
void ZVCPResourceManager::OnTransportIdle(ZVComplexUnit& transport)
{
    // Told once the finished goal has left the queue: the current goal is
    // the one that follows it.
    if (transport.mWordBN != kzvcpCodeTransportingGatherers) return;
    ZVUnitGoal* goal = transport.GetCurrentGoal();
    // The crossing is over, or nobody came aboard (no crossing without
    // passengers): the transport is the personnel's again.
    const bool over = goal == nullptr || (goal->GetType() == kzvGoalUnloadTransport && transport.mCargo.empty());
    if (over) {
        // A transport with passengers aboard is not returned even without a goal, so the personnel
        // never hands out one that is still occupied.
        if (!transport.mCargo.empty()) return;
        if (goal != nullptr) transport.StopAllGoals();
        ZVCPPersonnel::SetCode(transport, kzvcpCodeDefault);
        Player().GetCombatManager().GetPersonnel().ReturnUnit(transport);
        return;
    }
    if (goal->GetType() == kzvGoalLoadTransport) {
        const auto* load = static_cast<const ZVUGLoadTransport*>(goal);
        // The citizens still to board find work on this side again.
        std::vector<ZVComplexUnit*> released;
        // Only the owner's citizens not yet held by this transport are released. Those already
        // aboard keep their goals.
        for (ZVComplexUnit* u : load->GetLoadableUnits())
            if (u != nullptr && IsCitizenKind(*u) && u->GetOwner() == transport.GetOwner() &&
                u->mHolder.Get() != &transport)
                released.push_back(u);
        // All are referenced before the first handler runs, since a handler may affect other units
        // in the list as well as its own.
        for (ZVComplexUnit* u : released) u->Reference();
        for (ZVComplexUnit* u : released) {
            u->StopAllGoals();
            u->SetState(kStateIdle);
            u->RunStateHandler();
        }
        for (ZVComplexUnit* u : released) u->ReleaseReference();
        // If 5 were to board and none is aboard, the trip is off and the transport goes back. If 3
        // are aboard and 2 were released, it keeps its goal and its code.
        if (!released.empty() && transport.mCargo.empty()) {
            transport.StopAllGoals();
            ZVCPPersonnel::SetCode(transport, kzvcpCodeDefault);
            Player().GetCombatManager().GetPersonnel().ReturnUnit(transport);
        }
    }
}

// Sends up to w citizens to forage sites and lowers w by those it sent. The flags pass on to
// FindForageSite whether the centre needs a building and how far from the start the site may be.
void ZVCPResourceManager::AssignForage(std::deque<ZVComplexUnit*>& idle, int32_t& w, bool buildingOnly,
                                       bool nearStart, bool skipFlag53)
{
    ZVUnit* site = FindForageSite(buildingOnly, nearStart, idle.empty() ? nullptr : idle.front());
    if (site == nullptr) return;
    const int32_t limit = GatherersPerResource();
    // k counts the citizens sent; dropped ones do not count.
    for (int32_t k = std::min<int32_t>(w, int32_t(idle.size())); k > 0 && !idle.empty();) {
        // Moves on to another site when this one is full. The search accepts only sites with room,
        // so the loop either goes on with a usable one or returns.
        if (gWorld.GetGathererCount(site) >= limit) {
            site = FindForageSite(buildingOnly, nearStart, idle.front());
            if (site == nullptr) return;
            continue;
        }
        ZVComplexUnit* u = idle.front();
        idle.pop_front();
        // A citizen still tied to a resource that keeps its gatherers' task is taken off the idle
        // list but not sent, so later steps of the same check leave it alone too.
        if (skipFlag53) {
            const ZVUGGather* gather = GatherGoalOf(*u);
            const ZVUnit* res = gather != nullptr ? gather->GetResource() : nullptr;
            if (res != nullptr && res->GetClass() != nullptr && res->GetClass()->mClassFlags.Test(kFlagKeepsTask))
                continue;
        }
        AssignGatherer(*u, *site, nullptr);
        --w;
        --k;
    }
}

// Finds the farms on the eight neighbouring places and keeps those in the state asked for. The
// results carry no references.
std::vector<ZVComplexUnit*> ZVCPResourceManager::CollectFarmsAround(const ZVComplexUnit& b, int32_t which) const
{
    std::vector<ZVComplexUnit*> out;
    const ZVUnitClass* own = b.GetClass();
    // The places lie one building width apart. A building of size 4 at (50, 50) looks at 46, 50
    // and 54 on both axes, leaving out its own tile. At least 1, or all the places would fall on
    // the building itself.
    const int32_t side = std::max(own != nullptr ? own->mTileSize : 1, 1);
    ZVUnitList units;
    // The eight places the building plants its farms on, row by row.
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            ZVUUCollectUnitsOnTile(b.GetTileX() + dx * side, b.GetTileY() + dy * side, units, true);
            for (ZVComplexUnit* f : units) {
                const ZVUnitClass* fc = f != nullptr ? f->GetClass() : nullptr;
                // Only living farms of the building's owner are taken. A farm that covers more
                // than one of the places is found again there, so the list is searched before it
                // is added.
                if (fc == nullptr || !fc->mClassFlags.Test(kFlagKeepsTask) || f->GetOwner() != b.GetOwner() ||
                    f->mHitPoints < 1 || !f->GetIsValid() || std::find(out.begin(), out.end(), f) != out.end())
                    continue;
                const bool done = f->mConstructionComplete != 0, worked = gWorld.GetGathererCount(f) != 0;
                // Idle means finished, with food and no gatherer; unbuilt means unfinished and
                // with nobody building; the remaining case is spent, meaning finished, empty and
                // with no gatherer.
                const bool take = which == kIdleFarms     ? done && f->mResourceAmount > 0 && !worked
                                  : which == kUnbuiltFarms ? !done && f->mWorkersAtWork == 0
                                                           : done && f->mResourceAmount <= 0 && !worked;
                if (take) out.push_back(f);
            }
        }
    return out;
}

// Goes through the finished farm-growing buildings in census order and stops at k farms. A farm
// between two buildings is reached from both but listed once. Without such buildings, or for a k
// of 0 or less, the list is empty.
std::vector<ZVComplexUnit*> ZVCPResourceManager::CollectFarms(int32_t k, bool idle) const
{
    std::vector<ZVComplexUnit*> out;
    ZVComputerPlayer& player = Player();
    const int32_t grower = player.GetCivSpecificUnitClassID(kDefineFarmBuilding);
    const ZVCPUnitList* buildings = grower > 0 ? player.GetUnitManager().GetUnits(uint32_t(grower)) : nullptr;
    if (buildings == nullptr || k <= 0) return out;
    for (ZVComplexUnit* b : *buildings) {
        if (b == nullptr || b->mConstructionComplete == 0 || b->mHitPoints < 1 || b->GetTileX() == kOffMap) continue;
        for (ZVComplexUnit* f : CollectFarmsAround(*b, idle ? kIdleFarms : kUnbuiltFarms)) {
            if (std::find(out.begin(), out.end(), f) != out.end()) continue;
            out.push_back(f);
            if (int32_t(out.size()) >= k) return out;
        }
    }
    return out;
}

// Turns spent farms back into unbuilt ones where they stand, and returns how many. The permission
// is asked again before each payment, because the one before has reduced what the player has; the
// first refusal ends the round.
int32_t ZVCPResourceManager::ReplantSpentFarms(const ZVComplexUnit& building, int32_t most)
{
    ZVComputerPlayer& player = Player();
    ZVTechTree* tree = player.GetTechTree();
    const int32_t citizen = CitizenClass();
    int32_t n = 0;
    for (ZVComplexUnit* f : CollectFarmsAround(building, kSpentFarms)) {
        if (n >= most) break;
        const ZVUnitClass* c = f->GetClass();
        const ZVTechTreeNode* node = tree != nullptr && c != nullptr ? tree->GetNode(c->mTechNodeId) : nullptr;
        if (node == nullptr || !player.CanUseTechNode(c->mTechNodeId, citizen, 1, true, 3, false, true, nullptr, nullptr))
            break;
        player.PayForTechnology(node, 0, 1.0f);
        // These fields make the farm match the unbuilt case of CollectFarmsAround, which is how
        // AssignFarms finds a builder for it. The single hit point is needed there as well, since
        // farms below 1 are skipped.
        f->mConstructionComplete = 0;
        f->mResourceAmount = c->mResourceAmount;
        f->SetHitPoints(1, true);
        // Paid as it is replanted: its first hit point charges nothing.
        f->mEconomy.mFirstHitMark = 1;
        ++n;
    }
    return n;
}

// Farmers for standing farms lower w. Builders leave the idle list without lowering it, so the
// food steps that follow still look for the full number among those who remain.
void ZVCPResourceManager::AssignFarms(std::deque<ZVComplexUnit*>& idle, int32_t& w)
{
    ZVComputerPlayer& player = Player();
    // 1. Idle farms: one farmer each.
    for (ZVComplexUnit* f : CollectFarms(std::min<int32_t>(w, int32_t(idle.size())), true)) {
        if (idle.empty() || w <= 0) return;
        ZVComplexUnit* u = idle.front();
        idle.pop_front();
        AssignGatherer(*u, *f, nullptr);
        --w;
    }
    // Players that favour fishing build no farms but still work those they have. Past this line
    // the idle list is not empty, which the search from its first citizen below relies on.
    if (w <= 0 || idle.empty() || player.GetParameters().mFavorFishingOverFarming != 0) return;
    // 2. Unbuilt farms: one builder each (builders leave w as it is). When
    // none is left and no forage is found near the start, new ones are
    // planted around the farm-growing buildings (spent ones replanted where
    // they stand) while the player has fewer farms than its limit.
    const int32_t k = std::min<int32_t>(w, int32_t(idle.size()));
    std::vector<ZVComplexUnit*> unbuilt = CollectFarms(k, false);
    const int32_t plot = player.GetCivSpecificUnitClassID(kDefineFarmPlot);
    const int32_t grower = player.GetCivSpecificUnitClassID(kDefineFarmBuilding);
    ZVCPUnitManager& census = player.GetUnitManager();
    const int32_t limit = player.GetParameters().mMaximumFarmCount;
    // The farms with food left count against the limit; spent ones do not.
    int32_t growing = 0;
    if (const ZVCPUnitList* farms = plot > 0 ? census.GetUnits(uint32_t(plot)) : nullptr)
        for (const ZVComplexUnit* f : *farms)
            if (f != nullptr && f->mHitPoints > 0 && (f->mConstructionComplete == 0 || f->mResourceAmount > 0)) ++growing;
    // Fields are planted once the opening is over and the forage near the
    // town is gone.
    const bool forage = !player.IsOpeningOver() || FindForageSite(false, true, idle.front()) != nullptr;
    if (unbuilt.empty() && !forage && plot > 0 && grower > 0 && growing < limit) {
        if (const ZVCPUnitList* buildings = census.GetUnits(uint32_t(grower))) {
            // Copied: clearing and planting change the census lists.
            const std::vector<ZVComplexUnit*> growers(buildings->begin(), buildings->end());
            for (ZVComplexUnit* b : growers) {
                if (b == nullptr || b->mConstructionComplete == 0 || b->mHitPoints < 1 || b->GetTileX() == kOffMap)
                    continue;
                // A spent farm nobody works is replanted where it stands: it
                // is paid for again and waits, unbuilt, for a builder.
                // No more at a time than there are citizens to build them.
                const int32_t most = std::min<int32_t>(k, limit - growing);
                // Replanting comes first and new plots make up the rest. With a limit of 8, 6
                // farms growing and a k of 5, most is 2; if one spent farm is replanted, one new
                // plot may follow.
                int32_t planted = ReplantSpentFarms(*b, most);
                if (planted < most) planted += ZVUUReplantFarmsAround(*b, player, nullptr, most - planted);
                // One building that plants something is enough for a call, so growing need not be
                // counted again for the next building.
                if (planted > 0) break;
            }
        }
        // Collected again so that farms planted just now get their builders in this same check.
        unbuilt = CollectFarms(k, false);
    }
    const int32_t citizen = CitizenClass();
    for (ZVComplexUnit* f : unbuilt) {
        if (idle.empty()) return;
        // The plot is paid for already: only whether citizens may build it.
        if (f->GetClass() == nullptr ||
            !player.CanUseTechNode(f->GetClass()->mTechNodeId, citizen, 1, false, 3, false, false, nullptr, nullptr))
            return;
        ZVComplexUnit* u = idle.front();
        idle.pop_front();
        ZVUUSendToFarm(*f, *u, false);
    }
}

// Pairs animals with the citizen at the front. An animal in another path group is skipped and the
// same citizen is tried with the next, so one unreachable animal does not cost a citizen its turn.
void ZVCPResourceManager::AssignHunting(std::deque<ZVComplexUnit*>& idle, int32_t& w, bool nearStart)
{
    for (ZVComplexUnit* a : CollectHuntableAnimals(std::min<int32_t>(w, int32_t(idle.size())), nearStart)) {
        if (idle.empty() || w <= 0) return;
        ZVComplexUnit* u = idle.front();
        if (GroupOf(*u) != GroupOf(*a)) continue;
        idle.pop_front();
        AssignGatherer(*u, *a, nullptr);
        --w;
    }
}

void ZVCPResourceManager::AssignLeftoverCitizens(std::deque<ZVComplexUnit*>& idle)
{
    // Some may have been given a state by earlier steps of the check; only those still idle are
    // handed out.
    idle.erase(std::remove_if(idle.begin(), idle.end(), [](const ZVComplexUnit* u) { return u->GetStateCode() != kStateIdle; }),
               idle.end());
    // The tree is searched once for the whole group and kept as a fallback for each citizen after
    // gold and stone.
    ZVUnit* tree = idle.empty() ? nullptr : FindTree(int32_t(idle.size()), idle.front());
    while (!idle.empty()) {
        ZVComplexUnit* u = idle.front();
        idle.pop_front();
        ZVUnit* site = FindMineSite(kGold, u, false, false);
        if (site == nullptr) site = FindMineSite(kStone, u, false, false);
        if (site == nullptr) site = tree;
        // Asks for a single gatherer, so FindTree also considers one-tile forests, which it leaves
        // out of the group search when 8 or more are waiting.
        if (site == nullptr) site = FindTree(1, u);
        if (site != nullptr) AssignGatherer(*u, *site, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Searches

void ZVCPResourceManager::RebuildResourceLists()
{
    ListForests();
    const ZVCPTile start = StartingPosition();
    const bool known = start.x != kOffMap && start.y != kOffMap;
    // Emptied with their references before the walk, so a rebuild neither lists a unit twice nor
    // keeps one that no longer fits.
    ReleaseAllOf(mAnimals);
    ReleaseAllOf(mFish);
    const RTSPlayer* nature = gWorld.GetPlayer(0);
    for (RTSUnit* u = nature != nullptr ? nature->GetFirstUnit() : nullptr; u != nullptr; u = u->GetNextInPlayer()) {
        auto* unit = dynamic_cast<ZVComplexUnit*>(u);
        const ZVUnitClass* c = unit != nullptr ? unit->GetClass() : nullptr;
        // Only living food units with something left are listed. Animals whose class can attack
        // are left out, so citizens are not sent to hunt them.
        if (c == nullptr || unit->mHitPoints <= 0 || unit->mResourceType != kFood || unit->mResourceAmount <= 0 ||
            c->mAttack != 0)
            continue;
        auto* list = c->mTypeCode == kFamilyAnimal ? &mAnimals : c->mTypeCode == kFamilyFish ? &mFish : nullptr;
        if (list == nullptr) continue;
        unit->Reference();
        list->push_back(unit);
    }
    // Nearest the start first, since CollectHuntableAnimals takes from the front. Fish are left
    // unsorted here because FindFishForDock sorts them by the dock in question.
    if (known) SortNearest(mAnimals, start.x, start.y);
}

void ZVCPResourceManager::ListForests()
{
    mForests.clear();
    // Forest ids start at 1. Only ids with a forest behind them are listed, which lets the
    // distance function below use its pointer untested.
    for (size_t id = 1; id <= gAIContinentManager.GetForestCount(); ++id)
        if (gAIContinentManager.GetForest(uint32_t(id)) != nullptr) mForests.push_back(uint16_t(id));
    const ZVCPTile start = StartingPosition();
    const bool known = start.x != kOffMap && start.y != kOffMap;
    if (known) {
        const auto distance = [&start](uint16_t id) {
            const ZVAIForest* f = gAIContinentManager.GetForest(id);
            const ZVAIArea::Point s{long(start.x), long(start.y)};
            // A start inside a forest counts as distance 0 and puts that forest first. Otherwise
            // its nearest point decides, not its middle, so a large forest with a close edge ranks
            // well.
            if (f->ContainsTile(s)) return int64_t(0);
            const ZVAIArea::Point q = f->NearestPointTo(s);
            return ZVCPDistanceSquared(int32_t(q.x), int32_t(q.y), start.x, start.y);
        };
        std::stable_sort(mForests.begin(), mForests.end(),
                         [&distance](uint16_t a, uint16_t b) { return distance(a) < distance(b); });
    }
}

// Looks through the centres in their order, nearest the start first, and returns the first forage
// unit that passes. For each centre only its first food unit is tried.
ZVUnit* ZVCPResourceManager::FindForageSite(bool buildingOnly, bool nearStart, const ZVComplexUnit* near)
{
    const ZVComputerPlayer& player = Player();
    const int64_t r = player.GetParameters().mResourceToDropoffMaximumDistance;
    // Squared distances: with a drop-off distance of 10 the limits are 400 and 3600, or 20 and 60
    // tiles from the start. The limit itself is already too far. Computed in 64 bits, as the
    // square may not fit in 32.
    const int64_t limit = (nearStart ? 4 : 36) * r * r;
    const ZVCPTile start = StartingPosition();
    const bool known = start.x != kOffMap && start.y != kOffMap;
    if (nearStart && !known) return nullptr;
    const uint32_t mask = uint32_t(player.GetCitizenMovementFlags());
    for (const auto& center : player.GetResourceCenters()) {
        if (center->IsOnHold()) continue;
        ZVUnit* f = center->GetResourceOfType(kFood);
        if (f == nullptr || f->GetClass() == nullptr || f->GetClass()->mId != kForageClass) continue;
        // For a given citizen the path groups must match. Without one, the site only has to be
        // joined to the start, and with no known start this test is left out.
        if (near != nullptr ? GroupOf(*f) != GroupOf(*near)
                            : (known && !Connected(f->GetTileX(), f->GetTileY(), start.x, start.y, mask)))
            continue;
        if (!IsExplored(*f, player.GetPlayerNumber())) return nullptr;
        if (gWorld.GetGathererCount(f) < GatherersPerResource() && f->mResourceAmount > 0 && TerrainOf(*f) != 1 &&
            (!buildingOnly || center->GetBuilding() != nullptr) && !IsThreatened(*f) &&
            (!known || ZVCPDistanceSquared(f->GetTileX(), f->GetTileY(), start.x, start.y) < limit))
            return f;
    }
    return nullptr;
}

// Returns the first mine with room among the active centres that are not on hold. Each centre
// offers only its first unit of the type.
ZVUnit* ZVCPResourceManager::FindMineSite(int32_t type, const ZVComplexUnit* near, bool fromLast, bool byWorldCount)
{
    const ZVComputerPlayer& player = Player();
    const auto& centers = player.GetResourceCenters();
    const int32_t limit = GatherersPerResource();
    for (size_t i = 0; i < centers.size(); ++i) {
        // From the last, index i counts backwards: of 4 centres, i = 0 gives number 3. The centres
        // are kept nearest the start first, so this is the farthest.
        const ZVCPResourceCenter* center = centers[fromLast ? centers.size() - 1 - i : i].get();
        if (center == nullptr || !center->IsActive() || center->IsOnHold()) continue;
        ZVUnit* m = center->GetResourceOfType(type);
        if (m == nullptr || !IsExplored(*m, player.GetPlayerNumber())) continue;
        // The load is either everyone gathering at the mine in the world, or only this player's
        // queued gatherers whose current goal is that mine. The second count stops at the limit,
        // as more would change nothing.
        int32_t load = 0;
        if (byWorldCount)
            load = gWorld.GetGathererCount(m);
        else
            for (const ZVComplexUnit* g : mGatherer[size_t(type)]) {
                const ZVUGGather* gather = GatherGoalOf(*g);
                if (gather != nullptr && gather->GetResource() == m && ++load >= limit) break;
            }
        if (load >= limit || m->mResourceAmount < 1 || TerrainOf(*m) == 1 || IsThreatened(*m)) continue;
        // With near null this test is skipped, which is what lets SendOverseas find a mine that
        // nobody can walk to.
        if (near != nullptr && GroupOf(*m) != GroupOf(*near)) continue;
        return m;
    }
    return nullptr;
}

ZVUnit* ZVCPResourceManager::FindTree(int32_t wanted, const ZVComplexUnit* near)
{
    const ZVCPTile start = StartingPosition();
    // The forests' tiles are chosen by their distance from the start, so without a start there is
    // no tree to name.
    if (start.x == kOffMap || start.y == kOffMap) return nullptr;
    const uint32_t mask = uint32_t(Player().GetCitizenMovementFlags());
    // Each forest that may serve names its tile nearest the start; the first
    // such forest with a tree on that tile gives the tree first in nature's
    // list there. One walk over the list serves every forest.
    struct Candidate {
        long x, y;
        size_t order;
    };
    std::vector<Candidate> candidates;
    for (uint16_t id : mForests) {
        const ZVAIForest* f = gAIContinentManager.GetForest(id);
        // A forest of one tile is passed over for 8 or more gatherers.
        if (f == nullptr || f->GetTileCount() == 0 || (f->GetTileCount() == 1 && wanted >= 8)) continue;
        const ZVAIArea::Point p = f->GetClosestTile({long(start.x), long(start.y)});
        if (near != nullptr && !Connected(near->GetTileX(), near->GetTileY(), int32_t(p.x), int32_t(p.y), mask)) continue;
        // The order records the forest's rank in mForests, which the sort by tile below would
        // otherwise lose.
        candidates.push_back({long(p.x), long(p.y), candidates.size()});
    }
    if (candidates.empty()) return nullptr;
    // By tile, the earliest forest first among those sharing one.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.order < b.order;
    });
    const RTSPlayer* nature = gWorld.GetPlayer(0);
    ZVUnit* best = nullptr;
    size_t bestOrder = 0;
    for (RTSUnit* u = nature != nullptr ? nature->GetFirstUnit() : nullptr; u != nullptr; u = u->GetNextInPlayer()) {
        const long x = u->GetTileX(), y = u->GetTileY();
        // The comparison must match the sort above, x before y. Because equal tiles are sorted by
        // order, the first hit is also the best-ranked forest on that tile.
        const auto at = std::lower_bound(candidates.begin(), candidates.end(), std::make_pair(x, y),
                                         [](const Candidate& c, const std::pair<long, long>& t) {
                                             return c.x != t.first ? c.x < t.first : c.y < t.second;
                                         });
        if (at == candidates.end() || at->x != x || at->y != y) continue;
        // Only a strictly better rank replaces the tree found so far, so on the same tile the unit
        // earlier in nature's list stays.
        if (best != nullptr && at->order >= bestOrder) continue;
        auto* unit = dynamic_cast<ZVUnit*>(u);
        if (unit != nullptr && unit->GetClass() != nullptr && unit->GetClass()->mResourceType == kWood &&
            unit->mResourceAmount > 0) {
            best = unit;
            bestOrder = at->order;
            // No forest ranks before 0, so the rest of nature's units need not be visited.
            if (bestOrder == 0) break;
        }
    }
    return best;
}

// Takes animals from the front of the list, nearest the start at the last rebuild, until count is
// reached. Range is measured from the animal's nearest food drop-off and not from the start: with
// a drop-off distance of 10, under 20 tiles or under 60. Without a drop-off nothing is huntable.
std::vector<ZVComplexUnit*> ZVCPResourceManager::CollectHuntableAnimals(int32_t count, bool nearStart)
{
    std::vector<ZVComplexUnit*> out;
    const int64_t r = Player().GetParameters().mResourceToDropoffMaximumDistance;
    const int64_t limit = (nearStart ? 4 : 36) * r * r;
    const ZVCPTile start = StartingPosition();
    const bool known = start.x != kOffMap && start.y != kOffMap;
    const uint32_t mask = uint32_t(Player().GetCitizenMovementFlags());
    for (ZVComplexUnit* a : mAnimals) {
        if (int32_t(out.size()) >= count) break;
        if (known && !Connected(a->GetTileX(), a->GetTileY(), start.x, start.y, mask)) continue;
        if (!a->GetIsValid() || a->mResourceAmount <= 0 || a->mHitPoints <= 0 || IsThreatened(*a)) continue;
        const ZVComplexUnit* d = FindNearestFoodDropoff(*a);
        if (d != nullptr && ZVCPDistanceSquared(d->GetTileX(), d->GetTileY(), a->GetTileX(), a->GetTileY()) < limit)
            out.push_back(a);
    }
    return out;
}

std::vector<ZVComplexUnit*> ZVCPResourceManager::UnitsOfDefinesNearest(std::initializer_list<uint32_t> defines,
                                                                       const ZVUnit& unit) const
{
    std::vector<ZVComplexUnit*> found;
    for (uint32_t define : defines) {
        const int32_t c = Player().GetCivSpecificUnitClassID(define);
        if (const ZVCPUnitList* list = c >= 0 ? Player().GetUnitManager().GetUnits(uint32_t(c)) : nullptr)
            for (ZVComplexUnit* u : *list) found.push_back(u);
    }
    // The units of all the roles are ranked together. At equal distance the role named first comes
    // first, because the sort is stable.
    SortNearest(found, unit.GetTileX(), unit.GetTileY());
    return found;
}

ZVComplexUnit* ZVCPResourceManager::FindNearestFoodDropoff(const ZVUnit& unit) const
{
    const std::vector<ZVComplexUnit*> found = UnitsOfDefinesNearest({kDefineSettlement, kDefineTownCenter}, unit);
    return found.empty() ? nullptr : found.front();
}

ZVComplexUnit* ZVCPResourceManager::FindNearestDock(const ZVUnit& unit) const
{
    const std::vector<ZVComplexUnit*> found = UnitsOfDefinesNearest({kDefineDock}, unit);
    return found.empty() ? nullptr : found.front();
}

// Sorts the shared fish list in place, so its order afterwards, and with it the checksum, depends
// on the dock asked about last.
ZVComplexUnit* ZVCPResourceManager::FindFishForDock(const ZVComplexUnit& dock)
{
    SortNearest(mFish, dock.GetTileX(), dock.GetTileY());
    const std::vector<ZVComplexUnit*> docks = UnitsOfDefinesNearest({kDefineDock}, dock);
    const int32_t limit = GatherersPerResource();
    const auto hasRoom = [limit](ZVComplexUnit* f) {
        return f->mResourceAmount > 0 && gWorld.GetGathererCount(f) < limit;
    };
    for (ZVComplexUnit* f : mFish) {
        // Within 8 tiles counts as docked: an offset of (8, 0) gives 64 and qualifies, (8, 1)
        // gives 65 and does not. The dock asked about is among those tested, so fish close to it
        // are also left to the second pass.
        const bool docked = std::any_of(docks.begin(), docks.end(), [f](const ZVComplexUnit* d) {
            return ZVCPDistanceSquared(d->GetTileX(), d->GetTileY(), f->GetTileX(), f->GetTileY()) <= 64;
        });
        if (hasRoom(f) && !docked) return f;
    }
    for (ZVComplexUnit* f : mFish)
        if (hasRoom(f)) return f;
    return nullptr;
}

// Each idle boat gets fish chosen for the dock nearest to it. One without a dock or without fish
// stays in queue 0 and is tried again at the next check.
void ZVCPResourceManager::AssignFishingBoats(std::deque<ZVComplexUnit*>& boats)
{
    boats.erase(std::remove_if(boats.begin(), boats.end(),
                               [](const ZVComplexUnit* b) { return b->GetStateCode() != kStateIdle; }),
                boats.end());
    for (ZVComplexUnit* b : boats) {
        ZVComplexUnit* dock = FindNearestDock(*b);
        ZVComplexUnit* fish = dock != nullptr ? FindFishForDock(*dock) : nullptr;
        if (fish != nullptr) AssignGatherer(*b, *fish, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Saved state

void ZVCPResourceManager::VisitRecord(ZVArchive& a, Record& r)
{
    for (auto& list : r.mStorageUnitType) {
        uint32_t n = uint32_t(list.size());
        // The count is checked against its limit before the resize, so a damaged record cannot ask
        // for an enormous list.
        if (!a.Count("StorageUnitType-Size", n, kzvcpMaxStorageTypes, 4)) return;
        list.resize(n);
        for (uint32_t& id : list) {
            a.U32("StorageUnitType", id);
            // Refused only when reading: Update never lists a class beyond this id, so a larger
            // one shows the record is damaged.
            if (a.IsReading() && id > uint32_t(kMaxClassId)) a.Fail();
        }
    }
    // The same calls read and write, so their order is the layout of the record. Moving one makes
    // existing saves unreadable.
    for (int32_t& need : r.mResourceNeeds) a.I32("ResourceNeeds", need);
    for (uint32_t& d : r.mGathererDistribution) a.U32("GathererDistribution", d);
    for (uint8_t& f : r.mSearchFailed) a.Bool("SearchFailed", f);
    a.Bool("InitializationDone", r.mInitializationDone);
    a.Bool("CanSpendForCloserDropoffs", r.mCanSpendForCloserDropoffs);
    // Game times, as they are: the loaded game's checksum is the saved one's
    // whatever the clock read while the save was written.
    for (uint32_t* time : {&r.mNextDropoffCheckTime, &r.mNextUpdateDistributionTime, &r.mNextGathererCheckTime,
                           &r.mNextNewResourceSearchTime, &r.mNextFishingBoatUpdateTime})
        a.U32("ZVCPResourceManager.Time", *time);
    const auto ids = [&a](const char* name, std::vector<uint32_t>& list) {
        uint32_t n = uint32_t(list.size());
        if (!a.Count(name, n, kzvcpMaxListedUnits, 4)) return;
        list.resize(n);
        for (uint32_t& id : list) a.U32(name, id);
    };
    for (auto& queue : r.mGathererIds) ids("Gatherer", queue);
    ids("Animals", r.mAnimalIds);
    ids("Fish", r.mFishIds);
    ids("Forests", r.mForestIds);
    // RepairAfterLoad narrows these to 16 bits, where 65537 would turn into forest 1. Ids are
    // therefore held to 1 through 65535 while they are still wide.
    if (a.IsReading())
        for (uint32_t id : r.mForestIds)
            if (id == 0 || id > 0xFFFFu) a.Fail();
}

// Copies the live lists into the record's id lists, in order. Without this call a save would write
// whatever the lists last held, and after a load that is nothing. Each list is cleared first, so
// repeated captures do not pile up.
void ZVCPResourceManager::CaptureUnitIds()
{
    const auto capture = [](const auto& units, std::vector<uint32_t>& ids) {
        ids.clear();
        for (const ZVComplexUnit* u : units) ids.push_back(u->GetID());
    };
    for (size_t t = 0; t < kzvcpResourceTypes; ++t) capture(mGatherer[t], mRecord.mGathererIds[t]);
    capture(mAnimals, mRecord.mAnimalIds);
    capture(mFish, mRecord.mFishIds);
    mRecord.mForestIds.assign(mForests.begin(), mForests.end());
}

// Needs the world's units in place, since the ids are looked up there. Whatever the manager listed
// before is released first, because the restored units are appended to the live lists.
void ZVCPResourceManager::RepairAfterLoad()
{
    ReleaseUnits();
    // An id counts only if it still names a complex unit of the expected owner; anything else is
    // dropped without failing the load.
    const auto find = [](uint32_t id, const RTSPlayer* owner) -> ZVComplexUnit* {
        auto* unit = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
        return unit != nullptr && unit->GetOwner() == owner ? unit : nullptr;
    };
    for (size_t t = 0; t < kzvcpResourceTypes; ++t)
        for (uint32_t id : mRecord.mGathererIds[t])
            if (ZVComplexUnit* c = find(id, &Player())) {
                // A citizen in another queue already stays there.
                bool listed = false;
                for (const auto& queue : mGatherer) listed = listed || std::find(queue.begin(), queue.end(), c) != queue.end();
                if (!listed) AddGatherer(*c, int32_t(t));
            }
    const RTSPlayer* nature = gWorld.GetPlayer(0);
    for (auto [ids, list] : {std::pair{&mRecord.mAnimalIds, &mAnimals}, std::pair{&mRecord.mFishIds, &mFish}})
        for (uint32_t id : *ids)
            if (ZVComplexUnit* u = find(id, nature); u != nullptr && std::find(list->begin(), list->end(), u) == list->end()) {
                u->Reference();
                list->push_back(u);
            }
    // The ids have served their purpose. The next capture fills them again from the live lists.
    for (auto& queue : mRecord.mGathererIds) queue.clear();
    mRecord.mAnimalIds.clear();
    mRecord.mFishIds.clear();
    // Taken over without asking whether each forest still exists; FindTree skips an id that has
    // none.
    mForests.assign(mRecord.mForestIds.begin(), mRecord.mForestIds.end());
    mRecord.mForestIds.clear();
    MarkCitizenTransports();
}

void ZVCPResourceManager::MarkCitizenTransports()
{
    // The unit keeps no assignment code: a transport of the player's that
    // carries its citizens, or is to take them aboard, is carrying them
    // over water again.
    const RTSPlayer* owner = &Player();
    const auto citizen = [owner](const ZVComplexUnit* u) {
        return u != nullptr && u->GetOwner() == owner && IsCitizenKind(*u);
    };
    for (RTSUnit* unit = Player().GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        auto* t = dynamic_cast<ZVComplexUnit*>(unit);
        // Buildings that shelter citizens are no transports.
        if (t == nullptr || t->GetClass() == nullptr || t->GetClass()->mIsTransportKind == 0 || t->GetClass()->IsBuilding())
            continue;
        // The cargo is looked at first and the load goal only if no citizen is aboard. Without the
        // mark set here, OnTransportIdle would ignore the transport after a load and never return
        // it to the personnel.
        bool carries = std::any_of(t->mCargo.begin(), t->mCargo.end(), citizen);
        const ZVUnitGoal* goal = t->GetCurrentGoal();
        if (!carries && goal != nullptr && goal->GetType() == kzvGoalLoadTransport) {
            const auto& listed = static_cast<const ZVUGLoadTransport*>(goal)->GetLoadableUnits();
            carries = std::any_of(listed.begin(), listed.end(), citizen);
        }
        if (carries) ZVCPPersonnel::SetCode(*t, kzvcpCodeTransportingGatherers);
    }
}

// Sums the live state so that games can be compared. Ids are weighted by position, so order counts
// too: animals 40 and 50 give 0 * 40 + 1 * 50 = 50, swapped they give 40. The entry at position 0
// adds nothing in those lists. Unsigned sums may wrap, which is well defined and the same
// everywhere.
uint32_t ZVCPResourceManager::GetChecksum() const
{
    const Record& r = mRecord;
    uint32_t sum = 0;
    for (size_t t = 0; t < kzvcpResourceTypes; ++t)
        for (size_t i = 0; i < r.mStorageUnitType[t].size(); ++i) sum += r.mStorageUnitType[t][i] + uint32_t(i * t);
    for (size_t t = 0; t < kzvcpResourceTypes; ++t) {
        // The flag adds 1 only when it is exactly 1, the same reading that DumpOutOfSync prints.
        sum += uint32_t(r.mResourceNeeds[t]) + r.mGathererDistribution[t] + (r.mSearchFailed[t] == 1 ? 1u : 0u);
        for (size_t j = 0; j < mGatherer[t].size(); ++j) sum += uint32_t(j) * mGatherer[t][j]->GetID();
    }
    for (size_t i = 0; i < mForests.size(); ++i) sum += uint32_t(mForests[i]) * uint32_t(i);
    for (size_t i = 0; i < mAnimals.size(); ++i) sum += mAnimals[i]->GetID() * uint32_t(i);
    for (size_t i = 0; i < mFish.size(); ++i) sum += mFish[i]->GetID() * uint32_t(i);
    ForEachTime(r, [&sum](const char*, const uint32_t& t) { sum += t; });
    return sum + (r.mInitializationDone == 1 ? 1u : 0u) + (r.mCanSpendForCloserDropoffs == 1 ? 1u : 0u);
}

// Prints the values that GetChecksum sums, in the same sequence, so two dumps can be compared line
// by line to find where games part. A field added to one belongs in the other. Unsigned values are
// cast for %d, so very large ones print as negative.
void ZVCPResourceManager::DumpOutOfSync(std::FILE* out) const
{
    const Record& r = mRecord;
    for (size_t t = 0; t < kzvcpResourceTypes; ++t)
        for (size_t i = 0; i < r.mStorageUnitType[t].size(); ++i)
            std::fprintf(out, "OUT OF SYNCH DUMP:  Storage Unit Type Loop %d Inner Loop %d:        %d\n", int32_t(t),
                         int32_t(i), int32_t(r.mStorageUnitType[t][i]));
    for (size_t t = 0; t < kzvcpResourceTypes; ++t) {
        const int32_t ti = int32_t(t);
        std::fprintf(out, "OUT OF SYNCH DUMP:  ResourceNeeds Loop %d:        %d\n", ti, r.mResourceNeeds[t]);
        std::fprintf(out, "OUT OF SYNCH DUMP:  GathererDistribution Loop %d:        %d\n", ti,
                     int32_t(r.mGathererDistribution[t]));
        std::fprintf(out, "OUT OF SYNCH DUMP:  SearchFailed Loop %d:        %d\n", ti, r.mSearchFailed[t] == 1 ? 1 : 0);
        for (size_t j = 0; j < mGatherer[t].size(); ++j)
            std::fprintf(out, "OUT OF SYNCH DUMP:  Gatherer Loop %d InnerLoop %d:        %d\n", ti, int32_t(j),
                         int32_t(mGatherer[t][j]->GetID()));
    }
    for (size_t i = 0; i < mForests.size(); ++i)
        std::fprintf(out, "OUT OF SYNCH DUMP:  Forests Loop %d:        %d\n", int32_t(i), int32_t(mForests[i]));
    for (size_t i = 0; i < mAnimals.size(); ++i)
        std::fprintf(out, "OUT OF SYNCH DUMP:  Animals Loop %d:        %d\n", int32_t(i), int32_t(mAnimals[i]->GetID()));
    for (size_t i = 0; i < mFish.size(); ++i)
        std::fprintf(out, "OUT OF SYNCH DUMP:  Fish Loop %d:        %d\n", int32_t(i), int32_t(mFish[i]->GetID()));
    ForEachTime(r, [out](const char* name, const uint32_t& t) {
        std::fprintf(out, "OUT OF SYNCH DUMP:  %s:        %d\n", name, int32_t(t));
    });
    std::fprintf(out, "OUT OF SYNCH DUMP:  InitializationDone:        %d\n", r.mInitializationDone == 1 ? 1 : 0);
    std::fprintf(out, "OUT OF SYNCH DUMP:  CanSpendForCloserDropoffs:        %d\n",
                 r.mCanSpendForCloserDropoffs == 1 ? 1 : 0);
}
