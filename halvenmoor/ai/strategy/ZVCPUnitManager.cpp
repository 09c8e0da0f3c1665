/*
 * Keeps a census of the computer player's units by class, and the requests for units not yet
 * trained, one list per epoch. RequestUnits merges a wish into its list or orders missing
 * producers; Update later passes what room and resources allow to TrainStorageUnitType, which
 * spreads it over the producers' queues. AddUnit and RemoveUnit maintain the census, and the
 * orders of a lost building become requests again. The counters of queued units and units in
 * training follow these steps. Requests and counters are saved, while RebuildUnitLists refills the
 * census from the player's units.
 */
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"

extern ZVAIContinentManager gAIContinentManager;

namespace {

constexpr uint32_t kDefineCitizen = 0;
constexpr uint32_t kDefineFishing = 18;
constexpr uint32_t kDefinePriority = 19;
constexpr uint32_t kDefinePopulationBuilding = 28;
// Marks a class without a technology node. NodeOf, GetEpochIndex and VisitRequests test for it
// before they use the id.
constexpr int32_t kNoNode = 100000;
// Coordinate of something that has no place on the map. AddUnit starts from it when it asks for
// the base, so a base still at this value on both axes counts as not set.
constexpr int32_t kOffMap = -10000;
// Valid class ids run from 1 to this value; 0 stands for no class, and ClassOf gives null for
// everything outside the range.
constexpr int32_t kMaxClassId = 2048;
constexpr int32_t kMaxCitizens = 200;
constexpr uint32_t kSmallMapCitizenBatch = 5;
constexpr uint32_t kCitizenBatch = 10;
constexpr uint32_t kMaxSavedCounters = 2049;
constexpr int32_t kStateBuilding = 4012;

bool IsSmallBatchMapType(uint32_t mapType)
{
    return mapType == 27003 || mapType == 27004 || mapType == 27005 || mapType == 27008 || mapType == 27011;
}

// AddUnit and RemoveUnit must share this test. If just one of them skipped a kind, the references
// taken and given back for its units would no longer match.
bool StaysOutOfCensus(const ZVUnitClass& c) { return c.mKind == 9 || c.mKind == 11 || c.mKind == 12; }

// A class that trains units: one with command items.
bool CanTrainUnits(const ZVUnitClass& c) { return !c.mCommandItemIds.empty(); }

// A unit a calamity holds out of play (frozen in place).
bool IsOutOfPlay(const ZVComplexUnit& unit) { return unit.mHeld != 0; }

int64_t SquaredDistance(const ZVComplexUnit& unit, int32_t x, int32_t y)
{
    // Widened to 64 bits before subtracting and squaring: a difference of 50000 already gives
    // 2500000000, more than a signed 32-bit number holds. No root is taken, since the results are
    // only compared with each other.
    const int64_t dx = int64_t(unit.GetTileX()) - x, dy = int64_t(unit.GetTileY()) - y;
    return dx * dx + dy * dy;
}

// Whether the node makes a unit (flag bit 0 of its record).
bool CreatesUnit(const ZVTechTreeNode& node) { return node.mData != nullptr && node.Data().HasFlag(0); }

ZVComplexUnit* AsComplex(RTSUnit* unit) { return dynamic_cast<ZVComplexUnit*>(unit); }

uint16_t ContinentOf(const ZVComplexUnit& unit) { return gAIContinentManager.GetRegionIDAtUnit(unit); }

} // namespace

ZVCPUnitManager::ZVCPUnitManager(ZVComputerPlayer& player) : mComputerPlayer(player) {}

// The lists hold a counted reference to each of their units, which has to be given back before
// they go.
ZVCPUnitManager::~ZVCPUnitManager() { ClearUnits(); }

// ---------------------------------------------------------------------------
// Types and nodes

const ZVUnitClass* ZVCPUnitManager::ClassOf(uint32_t type) const
{
    return type > 0 && type <= uint32_t(kMaxClassId) ? ZVGetUnitClass(int32_t(type)) : nullptr;
}

const ZVTechTreeNode* ZVCPUnitManager::NodeOf(uint32_t type) const
{
    const ZVUnitClass* c = ClassOf(type);
    const ZVTechTree* tree = const_cast<ZVComputerPlayer&>(mComputerPlayer).GetTechTree();
    if (c == nullptr || tree == nullptr || c->mTechNodeId == kNoNode) return nullptr;
    return tree->GetNode(c->mTechNodeId);
}

int32_t ZVCPUnitManager::GetEpochIndex(uint32_t type) const
{
    const ZVUnitClass* c = ClassOf(type);
    if (c == nullptr || c->mTechNodeId == kNoNode) return -1;
    const int32_t n = c->mTechNodeId;
    // Node ids 0 to 13 are the epoch itself; above that the thousands decide. Node 7 gives 7, node
    // 3042 gives 3 - 1 = 2, and node 500 gives 0 - 1 = -1, which means no list.
    const int32_t e = n >= 0 && n <= 13 ? n : n / 1000 - 1;
    return e >= 0 && e < int32_t(kzvcpEpochLists) ? e : -1;
}

uint32_t ZVCPUnitManager::GetCitizenType() const
{
    // A negative id becomes 0 here, for which ClassOf gives null, instead of a huge unsigned
    // number.
    return uint32_t(std::max(0, mComputerPlayer.GetCivSpecificUnitClassID(kDefineCitizen)));
}

void ZVCPUnitManager::AddDemand(const ZVTechTreeNode& node, int32_t count) const
{
    if (mPeers.mAddResourceDemand) mPeers.mAddResourceDemand(node, count);
}

bool ZVCPUnitManager::CanAfford(const ZVTechTreeNode& node, uint32_t type, int32_t count) const
{
    // If a peer is installed, it decides alone; the player's own test is the fallback.
    if (mPeers.mCanAfford) return mPeers.mCanAfford(node, type, count);
    return mComputerPlayer.CanAfford(&node, int32_t(type), 1.0f, count, nullptr);
}

bool ZVCPUnitManager::CanAffordLeavingReserve(const ZVTechTreeNode& node, uint32_t type, int32_t count) const
{
    if (!CanAfford(node, type, count)) return false;
    if (!mPeers.mReservedResource || node.mData == nullptr) return true;
    for (int32_t t = 2; t <= 6; ++t) {
        const int64_t price =
            int64_t(mComputerPlayer.AdjustCost(node.GetCost(t, int32_t(type), 1.0f))) * std::max(count, 0);
        // A resource the unit does not cost cannot block it, however much of that resource is
        // reserved.
        if (price <= 0) continue;
        const int32_t kept = mPeers.mReservedResource(t);
        // What is left after the reserve has to cover the price: with 500 in stock, 300 kept and a
        // price of 250, only 200 remain and the answer is no.
        if (kept > 0 && int64_t(mComputerPlayer.GetResource(t)) - kept < price) return false;
    }
    return true;
}

uint32_t ZVCPUnitManager::TownOf(const ZVComplexUnit& unit) const
{
    const ZVTown* town = mComputerPlayer.FindTownAtUnit(unit);
    // 0 stands for no town, which is also how a request says that it names none.
    return town != nullptr ? uint32_t(std::max(0, town->GetTownID())) : 0;
}

// ---------------------------------------------------------------------------
// Requests

void ZVCPUnitManager::RequestUnits(uint32_t type, uint32_t count, uint32_t townID, uint16_t continentID)
{
    const ZVTechTreeNode* node = NodeOf(type);
    const int32_t epoch = GetEpochIndex(type);
    // A type without a node, record or epoch list, or a count of 0, changes nothing. The code
    // below relies on this when it reads the node's data and uses the epoch as an index.
    if (node == nullptr || node->mData == nullptr || epoch < 0 || count == 0) return;

    // The building the type needs first.
    const ZVTechTree* tree = const_cast<ZVComputerPlayer&>(mComputerPlayer).GetTechTree();
    const int32_t required = node->Data().mPrerequisites[0];
    const ZVTechTreeNode* requiredNode = required > 0 && tree != nullptr ? tree->GetNode(required) : nullptr;
    if (requiredNode != nullptr && requiredNode->mData != nullptr) {
        const int32_t b = requiredNode->Data().mUnitClass;
        const ZVUnitClass* bc = b > 0 && b < 2049 ? ZVGetUnitClass(b) : nullptr;
        ZVComplexUnit* unfinished = nullptr;
        // The census includes unfinished buildings, so one under construction keeps a second from
        // being ordered. The request itself goes on whether or not the building exists.
        if (bc != nullptr && bc->IsBuilding() && GetUnitCount(uint32_t(b)) == 0 &&
            !FindUnfinishedUnit(uint32_t(b), unfinished) && mPeers.mRequestBuilding)
            mPeers.mRequestBuilding(uint32_t(b), 0, true);
    }

    auto& list = mRequests.mStorageUnitTypes[size_t(epoch)];
    auto merged = std::find_if(list.begin(), list.end(), [type](const auto& r) { return r.mObjectType == type; });
    if (merged != list.end()) {
        // Only the added part is new demand: 3 waiting and 2 more make one request of 5, and
        // demand rises by 2. The request keeps the town and continent it was first made with, and
        // producers are not looked for again.
        AddDemand(*node, int32_t(count));
        merged->mCount += count;
    } else {
        // The producers: the first one the player has takes the request;
        // missing ones are ordered, the cheapest first.
        const uint32_t citizen = GetCitizenType();
        std::vector<uint32_t> missing;
        bool produced = false;
        for (int32_t p : node->Data().mOfferingClasses) {
            if (p <= 0) continue;
            if (GetUnitCount(uint32_t(p)) > 0) {
                const ZVUnitClass* c = ClassOf(type);
                // With the citizen as its producer, a building becomes construction orders, one
                // call for each. The early return keeps it out of the request lists and the
                // counters of queued units.
                if (uint32_t(p) == citizen && c != nullptr && c->IsBuilding()) {
                    // A building is raised, not trained.
                    if (mPeers.mRequestBuilding)
                        for (uint32_t i = 0; i < count; ++i) mPeers.mRequestBuilding(type, 1, false);
                    return;
                }
                produced = true;
                break;
            }
            if (NodeOf(uint32_t(p)) != nullptr) missing.push_back(uint32_t(p));
        }
        if (!produced) {
            auto cost = [this](uint32_t t) {
                const ZVTechTreeNode* n = NodeOf(t);
                int64_t sum = 0;
                for (size_t i = 2; i <= 6 && n != nullptr; ++i) sum += n->Data().mCosts[i];
                return sum;
            };
            // The cost is the plain sum of resources 2 to 6 from the node's record. The sort is
            // stable, so producers of equal cost keep the order of mOfferingClasses.
            std::stable_sort(missing.begin(), missing.end(), [&](uint32_t a, uint32_t b) { return cost(a) < cost(b); });
            bool ordered = false;
            const uint32_t mapType = mComputerPlayer.GetMapTypeStringID();
            const uint32_t priority = uint32_t(std::max(0, mComputerPlayer.GetCivSpecificUnitClassID(kDefinePriority)));
            for (uint32_t t : missing) {
                const ZVTechTreeNode* producer = NodeOf(t);
                // Producers the tree does not make available are passed over. The loop does not
                // stop at the first success, so each of the others is ordered.
                if (producer == nullptr || !producer->IsAvailable()) continue;
                if (mPeers.mRequestBuilding)
                    mPeers.mRequestBuilding(t, 0, (mapType == 27004 || mapType == 27011) && t == priority);
                ordered = true;
            }
            // If nobody can train the type and no producer is available, the request is dropped
            // before demand, list or counters have changed.
            if (!ordered) return;
        }
        AddDemand(*node, int32_t(count));
        list.push_back(ZVCPStorageUnitType{type, count, townID, continentID});
    }
    // Merged and new requests both come through here. TrainStorageUnitType and CancelUnits take
    // the amounts off again, so a new way of queueing units must raise both numbers too.
    mRequests.mQueuedUnitCounters[type] += int32_t(count);
    mRequests.mTotalUnitsQueued += int32_t(count);
}

bool ZVCPUnitManager::CancelUnits(uint32_t type, uint32_t count, uint32_t townID, uint16_t continentID)
{
    // Withdraws in two stages: first requests that still wait, then items already in the
    // producers' queues. remaining holds what is still to be found. The result is true only when
    // it reaches 0, but a partial withdrawal stays in force even when the result is false.
    uint32_t remaining = count;
    for (auto& list : mRequests.mStorageUnitTypes) {
        for (auto it = list.begin(); it != list.end() && remaining > 0;) {
            if (it->mObjectType != type || it->mTownID != townID || it->mContinentID != continentID) {
                ++it;
                continue;
            }
            // A request of 5 with 3 to withdraw stays with 2. A request of 2 with 3 to withdraw is
            // erased, and 1 is left for the next match.
            const uint32_t taken = std::min(it->mCount, remaining);
            remaining -= taken;
            // What was withdrawn was never handed on: the counters of what
            // is queued give it back.
            auto counter = mRequests.mQueuedUnitCounters.find(type);
            if (counter != mRequests.mQueuedUnitCounters.end()) counter->second = std::max(0, counter->second - int32_t(taken));
            mRequests.mTotalUnitsQueued = std::max(0, mRequests.mTotalUnitsQueued - int32_t(taken));
            if (it->mCount > taken) {
                it->mCount -= taken;
                ++it;
            } else {
                it = list.erase(it);
            }
        }
    }
    const ZVTechTreeNode* node = NodeOf(type);
    if (remaining > 0 && node != nullptr) {
        // From here on only the technology counts: the town and continent of the request are not
        // compared with the producer's. The search covers mProductionQueue, not the item in
        // mProductionItemId.
        for (int32_t p : node->Data().mOfferingClasses) {
            const ZVCPUnitList* producers = p > 0 ? GetUnits(uint32_t(p)) : nullptr;
            if (producers == nullptr) continue;
            for (ZVComplexUnit* producer : *producers) {
                auto& queue = producer->mProductionQueue;
                while (remaining > 0) {
                    // Searched afresh for each item, because cancelling may change the queue and
                    // invalidate an iterator into it.
                    auto item = std::find_if(queue.begin(), queue.end(), [&](const ZVProductionItem& i) {
                        return int32_t(i.mItemId) == node->GetID();
                    });
                    if (item == queue.end()) break;
                    producer->CancelQueuedItemsOfTechnology(node->GetID(), false, true);
                    --remaining;
                    --mTotalUnitsInTraining;
                }
                if (remaining == 0) break;
            }
            if (remaining == 0) break;
        }
    }
    // The demand of what was withdrawn goes.
    if (node != nullptr && mPeers.mReduceResourceDemand && count > remaining)
        mPeers.mReduceResourceDemand(*node, int32_t(count - remaining));
    mTotalUnitsInTraining = std::max(0, mTotalUnitsInTraining);
    return remaining == 0;
}

bool ZVCPUnitManager::TrainStorageUnitType(const ZVCPStorageUnitType& request, uint32_t& trained)
{
    // Set before the first return, so that a false result goes with 0 trained.
    trained = 0;
    const ZVTechTreeNode* node = NodeOf(request.mObjectType);
    if (node == nullptr || request.mCount == 0) return false;
    // The choice of producers narrows in steps: finished ones first, then those in the requested
    // town or, if no town is named, on the requested continent. If that leaves none, or the
    // request names neither, a continent is chosen by its number of producers.
    std::vector<ZVComplexUnit*> candidates;
    for (int32_t p : node->Data().mOfferingClasses) {
        const ZVUnitClass* pc = ClassOf(uint32_t(std::max(0, p)));
        const ZVCPUnitList* producers = pc != nullptr ? GetUnits(uint32_t(p)) : nullptr;
        if (producers == nullptr || !CanTrainUnits(*pc)) continue;
        for (ZVComplexUnit* u : *producers)
            if (u->mConstructionComplete != 0) candidates.push_back(u);
    }
    std::vector<ZVComplexUnit*> kept;
    if (request.mTownID == 0 && request.mContinentID != 0) {
        for (ZVComplexUnit* u : candidates)
            if (ContinentOf(*u) == request.mContinentID) kept.push_back(u);
    } else if (request.mTownID != 0) {
        for (ZVComplexUnit* u : candidates)
            if (TownOf(*u) == request.mTownID) kept.push_back(u);
    }
    if (kept.empty()) {
        // The continent with the most producers (the lowest id among equals).
        std::map<uint16_t, int32_t> perContinent;
        for (ZVComplexUnit* u : candidates)
            if (const uint16_t c = ContinentOf(*u); c != 0) ++perContinent[c];
        uint16_t best = 0;
        int32_t most = 0;
        for (const auto& [id, n] : perContinent)
            if (n > most) best = id, most = n;
        // best is still 0 when none of the candidates stands on a continent; they are then all
        // kept, so the units can still be trained.
        for (ZVComplexUnit* u : candidates)
            if (best == 0 || ContinentOf(*u) == best) kept.push_back(u);
    }
    if (kept.empty()) return false;
    // The producers with the shortest queues come first, because the loop below gives the odd
    // units to the front of the list. Equal queues keep their order.
    std::stable_sort(kept.begin(), kept.end(), [](const ZVComplexUnit* a, const ZVComplexUnit* b) {
        return a->mProductionQueue.size() < b->mProductionQueue.size();
    });
    // Deals the units out in turn: 5 units over two producers give the first 3 and the second 2.
    // The list is not empty here, which the remainder needs.
    for (uint32_t i = 0; i < request.mCount; ++i) kept[i % kept.size()]->QueueProductionItem(node->GetID(), false, true);
    trained = request.mCount;
    // A counter is lowered only when it covers the amount, so one that is missing or too small
    // stays as it is instead of going negative.
    auto counter = mRequests.mQueuedUnitCounters.find(request.mObjectType);
    if (counter != mRequests.mQueuedUnitCounters.end() && counter->second >= int32_t(trained))
        counter->second -= int32_t(trained);
    if (mRequests.mTotalUnitsQueued >= int32_t(trained)) mRequests.mTotalUnitsQueued -= int32_t(trained);
    mTotalUnitsInTraining += int32_t(trained);
    return true;
}

bool ZVCPUnitManager::TrainOne(ZVCPStorageUnitType& request, uint32_t& trained)
{
    // TrainStorageUnitType trains the whole count of a request, so the count is set to 1 for the
    // call. Afterwards a request of 4 stands at 3 on success and at 4 again on failure. An entry
    // that reaches 0 stays in its list until Update erases it.
    const uint32_t old = request.mCount;
    request.mCount = 1;
    const bool ok = TrainStorageUnitType(request, trained);
    request.mCount = ok ? old - trained : old;
    return ok;
}

void ZVCPUnitManager::Update(uint32_t gameTime)
{
    (void)gameTime;
    ZVComputerPlayer& p = mComputerPlayer;
    // Units in training already take up their place: a limit of 100 with a population of 90 and 8
    // in training leaves room for 2.
    int32_t room = p.GetPopulationLimit(false) - mTotalUnitsInTraining - p.mPopulation;
    const uint32_t citizen = GetCitizenType();
    // Both answers are taken before new citizens are requested below. The test that lets other
    // units wait therefore sees citizens requested earlier, not those added in this update.
    const bool citizenRequested = IsStorageUnitType(citizen);
    const bool citizenInProduction = IsInProduction(citizen);

    if (room > 0 && mRequests.mCanSpendForCitizenMaintenance != 0 && !citizenRequested && !citizenInProduction) {
        const int32_t n = GetDesiredCitizenCount() - GetCitizenCount();
        if (n > 0) {
            // Citizens are requested in batches: if 23 are missing, 10 are asked for, or 5 on the
            // map types with the small batch. No further batch follows while citizens are still
            // requested or in production.
            const uint32_t cap = IsSmallBatchMapType(p.GetMapTypeStringID()) ? kSmallMapCitizenBatch : kCitizenBatch;
            RequestUnits(citizen, std::min(uint32_t(n), cap), 0, 0);
        }
    }

    // The priority unit first, whatever the room.
    const uint32_t priority = uint32_t(std::max(0, p.GetCivSpecificUnitClassID(kDefinePriority)));
    bool priorityTrained = false;
    for (auto& list : mRequests.mStorageUnitTypes) {
        for (auto it = list.begin(); it != list.end() && !priorityTrained; ++it) {
            const ZVTechTreeNode* node = NodeOf(it->mObjectType);
            // This tests CanAfford, not the variant that leaves the reserve, so the priority unit
            // may use up what is being saved. At most one is trained here in an update.
            if (it->mObjectType != priority || node == nullptr || !CanAfford(*node, it->mObjectType, 1)) continue;
            uint32_t trained = 0;
            if (TrainOne(*it, trained)) {
                priorityTrained = true;
                // Erasing invalidates the iterator, so both loops have to end right after it.
                if (it->mCount == 0) list.erase(it);
                break;
            }
        }
        if (priorityTrained) break;
    }

    // Without room no ordinary request is trained. A population building is asked for instead,
    // unless the census holds an unfinished one, so the order is not repeated while one is being
    // raised.
    if (room < 1) {
        const ZVUnitClass* house = ClassOf(uint32_t(std::max(0, p.GetCivSpecificUnitClassID(kDefinePopulationBuilding))));
        ZVComplexUnit* unfinished = nullptr;
        if (p.GetPopulationLimit(false) < p.GetPopulationLimit(true) && house != nullptr &&
            house->mPopulationCapacity > 0 && !FindUnfinishedUnit(uint32_t(house->mId), unfinished) &&
            mPeers.mRequestBuilding)
            mPeers.mRequestBuilding(uint32_t(house->mId), 0, p.GetMapTypeStringID() != 27004);
        return;
    }

    // Requests for later epochs stay in their lists until the player's tree gets there. Without a
    // tree only epoch 0 is served.
    const int32_t lastEpoch = std::clamp(p.GetTechTree() != nullptr ? p.GetTechTree()->mCurrentEpoch : 0, 0, 13);
    for (int32_t e = 0; e <= lastEpoch && room > 0; ++e) {
        auto& list = mRequests.mStorageUnitTypes[size_t(e)];
        for (auto it = list.begin(); it != list.end() && room > 0;) {
            const ZVTechTreeNode* node = NodeOf(it->mObjectType);
            // Entries that TrainOne has brought down to 0 are also cleared away here.
            if (node == nullptr || node->IsObsolete() || it->mCount == 0) {
                it = list.erase(it);
                continue;
            }
            const ZVUnitClass* c = ClassOf(it->mObjectType);
            const int32_t each = c != nullptr ? zvcp::PopulationCost(&p, *c) : 0;
            // The whole request has to fit: with room for 6, four units of 2 places each need 8
            // and do not. The product is taken in 64 bits so that a large count cannot overflow
            // it.
            const bool fits = int64_t(room) >= int64_t(it->mCount) * each;
            uint32_t trained = 0;
            // Ordinary training leaves what a plan under way saves for.
            if (fits && CanAffordLeavingReserve(*node, it->mObjectType, int32_t(it->mCount))) {
                if (TrainStorageUnitType(*it, trained)) {
                    room -= each * int32_t(trained);
                    it = list.erase(it);
                    continue;
                }
            } else if (CanAffordLeavingReserve(*node, it->mObjectType, 1) && (fits || each < room)) {
                // Reached when the whole request does not fit or costs too much, but a single unit
                // can be paid for. Other units wait if citizens are requested and the rest of the
                // population outnumbers the citizens: 50 in all with 20 citizens gives 30 against
                // 20, so the request is passed over.
                const bool passOver = fits && it->mObjectType != citizen && citizenRequested &&
                                      p.mPopulation - GetCitizenCount() > GetCitizenCount();
                if (!passOver && TrainOne(*it, trained)) room -= each * int32_t(trained);
            }
            ++it;
        }
    }
}

void ZVCPUnitManager::DropObsoleteStorageUnitTypes(int32_t epoch)
{
    // Looks at the lists before the given epoch only. At epoch 5 a request whose node ends with
    // epoch 4 goes, while one whose node lasts to epoch 5 or longer stays, since it can still be
    // trained.
    for (int32_t e = 0; e < std::min(epoch, int32_t(kzvcpEpochLists)); ++e) {
        auto& list = mRequests.mStorageUnitTypes[size_t(e)];
        for (auto it = list.begin(); it != list.end();) {
            const ZVTechTreeNode* node = NodeOf(it->mObjectType);
            if (node != nullptr && node->mLastEpoch < epoch)
                it = list.erase(it);
            else
                ++it;
        }
    }
}

bool ZVCPUnitManager::HasStorageUnitTypesBeyondCurrentEpoch() const
{
    const ZVTechTree* tree = const_cast<ZVComputerPlayer&>(mComputerPlayer).GetTechTree();
    const int32_t current = tree != nullptr ? tree->mCurrentEpoch : 0;
    // The current epoch's own list does not count: at epoch 4 the search starts with list 5.
    for (int32_t e = std::max(0, current + 1); e < int32_t(kzvcpEpochLists); ++e)
        if (!mRequests.mStorageUnitTypes[size_t(e)].empty()) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Units

void ZVCPUnitManager::AddUnit(ZVComplexUnit& unit, bool arrived)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || StaysOutOfCensus(*c)) return;
    ZVCPUnitList& list = mUnits[uint32_t(c->mId)];
    // A second call for the same unit ends before Reference, so a unit in the lists carries one
    // reference from this manager, the one that RemoveUnit or ClearUnits gives back.
    if (std::find(list.begin(), list.end(), &unit) != list.end()) return;
    unit.Reference();
    int32_t baseX = kOffMap, baseY = kOffMap;
    if (mPeers.mBaseLocation) mPeers.mBaseLocation(baseX, baseY);
    const bool baseSet = baseX != kOffMap || baseY != kOffMap;
    if (!c->IsBuilding() || !baseSet) {
        list.push_back(&unit);
    } else {
        const int64_t own = SquaredDistance(unit, baseX, baseY);
        // Buildings stand in order of their distance from the base: with squared distances 4, 9
        // and 25, another 9 goes in front of the 25. Other units, and buildings added while no
        // base is set, go to the end.
        auto at = std::find_if(list.begin(), list.end(),
                               [&](const ZVComplexUnit* u) { return SquaredDistance(*u, baseX, baseY) > own; });
        list.insert(at, &unit);
    }
    // A unit of class 755 sets the base whenever it is added. Otherwise, while there is no base, a
    // unit that is not a building or a building of kind 31 sets it. This comes after the
    // insertion, so the unit was still placed by the old base, and the lists are not sorted again.
    if ((c->mId == 755 || (!baseSet && (!c->IsBuilding() || c->mKind == 31))) && mPeers.mSetBaseLocation)
        mPeers.mSetBaseLocation(unit.GetTileX(), unit.GetTileY());
    // RebuildUnitLists passes false for arrived, because its units do not come fresh from a
    // producer and must not lower the count. Buildings are left out, as they are raised and not
    // trained.
    if (arrived && mTotalUnitsInTraining > 0 && !c->IsBuilding()) --mTotalUnitsInTraining;
}

void ZVCPUnitManager::RemoveUnit(ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || StaysOutOfCensus(*c)) return;
    auto found = mUnits.find(uint32_t(c->mId));
    if (found == mUnits.end()) return;
    auto it = std::find(found->second.begin(), found->second.end(), &unit);
    if (it == found->second.end()) return;
    // The building leaves the list before its orders are requested again. RequestUnits then no
    // longer finds it as a producer and, if it was the last, looks for others or orders a new one.
    found->second.erase(it);
    // No empty list stays: the lists are what the units rebuild.
    if (found->second.empty()) mUnits.erase(found);
    if (c->IsBuilding() && unit.mConstructionComplete != 0) RequeueLostOrders(unit);
    // Has to come last: giving back the reference may end the unit's life, and the lines above
    // still read from it.
    unit.ReleaseReference();
}

void ZVCPUnitManager::RequeueLostOrders(ZVComplexUnit& building)
{
    const uint32_t town = TownOf(building);
    const uint16_t continent = ContinentOf(building);
    const ZVTechTree* tree = mComputerPlayer.GetTechTree();
    if (tree == nullptr) return;
    // Turns one lost order back into a request for 1 unit, so it moves from training to queued.
    // Advances and items that make no unit are not requested again. The request carries the town
    // and continent of the lost building; if no producer is left there, TrainStorageUnitType picks
    // another place.
    auto requeue = [&](int32_t id) {
        const ZVTechTreeNode* node = tree->GetNode(id);
        if (node == nullptr || node->mData == nullptr || node->Data().mKind == kzvTechKindAdvance || !CreatesUnit(*node))
            return;
        RequestUnits(uint32_t(std::max(0, node->Data().mUnitClass)), 1, town, continent);
        --mTotalUnitsInTraining;
    };
    for (const ZVProductionItem& item : building.mProductionQueue) requeue(int32_t(item.mItemId));
    // The item being worked on is held apart from the queue, so it needs a call of its own.
    if (building.mProductionItemId != kzvNoProduction) requeue(building.mProductionItemId);
    mTotalUnitsInTraining = std::max(0, mTotalUnitsInTraining);
}

void ZVCPUnitManager::RebuildUnitLists()
{
    // In the order the units joined the player (their ids rise as they
    // come), as the lists of the running game hold them: the player's own
    // list groups its units by id buckets, so past a hundred and twenty-eight
    // units its order is not theirs, and a loaded game would hand its
    // citizens their work in another order than the unbroken one.
    std::vector<ZVComplexUnit*> units;
    for (RTSUnit* u = mComputerPlayer.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
        if (ZVComplexUnit* unit = AsComplex(u); unit != nullptr && unit->mHitPoints > 0) units.push_back(unit);
    std::stable_sort(units.begin(), units.end(),
                     [](const ZVComplexUnit* a, const ZVComplexUnit* b) { return a->GetID() < b->GetID(); });
    for (ZVComplexUnit* unit : units) AddUnit(*unit, false);
}

void ZVCPUnitManager::ClearUnits()
{
    // The map is emptied before the references are given back, so code that runs during a release
    // and asks this manager finds no units, and no loop over mUnits is disturbed.
    auto units = std::move(mUnits);
    mUnits.clear();
    for (auto& [type, list] : units)
        for (ZVComplexUnit* unit : list) unit->ReleaseReference();
}

void ZVCPUnitManager::Clear()
{
    ClearUnits();
    // The fresh Requests also puts the saved counters and the flag for citizen maintenance back to
    // their defaults.
    mRequests = Requests{};
}

// ---------------------------------------------------------------------------
// Queries

const ZVCPUnitList* ZVCPUnitManager::GetUnits(uint32_t type) const
{
    auto found = mUnits.find(type);
    // The pointer leads into mUnits and goes bad when RemoveUnit erases the list with its last
    // unit. A caller that may cause removals should work on a copy, as GetCitizens makes one.
    return found != mUnits.end() ? &found->second : nullptr;
}

uint32_t ZVCPUnitManager::GetUnitCount(uint32_t type) const
{
    const ZVCPUnitList* list = GetUnits(type);
    return list != nullptr ? uint32_t(list->size()) : 0;
}

void ZVCPUnitManager::GetCitizens(std::vector<ZVComplexUnit*>& out) const
{
    out.clear();
    if (const ZVCPUnitList* list = GetUnits(GetCitizenType())) out.assign(list->begin(), list->end());
}

void ZVCPUnitManager::GetAvailableCitizens(std::vector<ZVComplexUnit*>& out) const
{
    GetCitizens(out);
    out.erase(std::remove_if(out.begin(), out.end(), [](const ZVComplexUnit* u) { return !IsUnitAvailable(*u); }),
              out.end());
}

bool ZVCPUnitManager::IsUnitAvailable(const ZVComplexUnit& unit)
{
    if (unit.mHitPoints < 1 || unit.GetIsQueuedForRemoval() || IsOutOfPlay(unit))
        return false;
    if (unit.GetTileX() == kOffMap || unit.GetTileY() == kOffMap || !unit.mBuilderQueue.empty()) return false;
    // A unit without a goal or with a gathering goal counts as available. Other goals keep it
    // busy, and so do jobs waiting in mBuilderQueue, which were tested above.
    const ZVUnitGoal* goal = unit.GetCurrentGoal();
    return goal == nullptr || goal->GetType() == kzvGoalGather;
}

int32_t ZVCPUnitManager::GetCitizenCount() const
{
    const uint32_t fishing = uint32_t(std::max(0, mComputerPlayer.GetCivSpecificUnitClassID(kDefineFishing)));
    // Fishing units count as citizens. If both definitions lead to the same class, its units are
    // added just once.
    return int32_t(GetUnitCount(GetCitizenType()) + (fishing != GetCitizenType() ? GetUnitCount(fishing) : 0));
}

int32_t ZVCPUnitManager::GetDesiredCitizenCount() const
{
    const float share = mComputerPlayer.GetParameters().mCitizenTargetCountPopLimitPercentage;
    // The share is rounded down and then capped: 0.5 of a limit of 150 gives 75, while 0.5 of 500
    // gives 250 and ends at 200.
    int32_t d = int32_t(std::floor(share * float(mComputerPlayer.GetPopulationLimit(false))));
    return std::min(kMaxCitizens, d);
}

int32_t ZVCPUnitManager::CountCitizensOrdered()
{
    ZVCPUGatherCitizenUnitsCount screen(&mComputerPlayer, false, true);
    ForEachUnit(screen);
    return screen.GetTotal();
}

int32_t ZVCPUnitManager::CountMilitaryUnits(bool existing, bool pending)
{
    // The screen adds up what ForEachUnit shows it and keeps the total itself, so each count needs
    // a fresh screen.
    ZVCPUGatherMilitaryUnitsCount screen(&mComputerPlayer, existing, pending, true);
    ForEachUnit(screen);
    return screen.GetTotal();
}

bool ZVCPUnitManager::IsStorageUnitType(uint32_t type) const
{
    for (const auto& list : mRequests.mStorageUnitTypes)
        for (const ZVCPStorageUnitType& r : list)
            if (r.mObjectType == type) return true;
    return false;
}

bool ZVCPUnitManager::IsInProduction(uint32_t type) const
{
    const ZVTechTreeNode* node = NodeOf(type);
    if (node == nullptr) return false;
    for (int32_t p : node->Data().mOfferingClasses) {
        const ZVCPUnitList* producers = p > 0 ? GetUnits(uint32_t(p)) : nullptr;
        if (producers == nullptr) continue;
        for (const ZVComplexUnit* u : *producers)
            if (u->mProductionItemId == node->GetID() || u->IsInProductionQueue(node->GetID())) return true;
    }
    return false;
}

bool ZVCPUnitManager::FindUnfinishedUnit(uint32_t type, ZVComplexUnit*& unit) const
{
    // Cleared first, so that a false result does not leave an old pointer with the caller.
    unit = nullptr;
    if (const ZVCPUnitList* list = GetUnits(type)) {
        for (ZVComplexUnit* u : *list)
            if (u->mConstructionComplete == 0) {
                unit = u;
                return true;
            }
    }
    return false;
}

ZVComplexUnit* ZVCPUnitManager::FindReassignableBuilder() const
{
    std::vector<ZVComplexUnit*> citizens;
    GetCitizens(citizens);
    for (ZVComplexUnit* u : citizens) {
        // The cast gives null both for a citizen without a goal and for one with another kind of
        // goal. A builder is returned only if it is in the building state or held out of play, and
        // only while its site is unfinished.
        const auto* build = dynamic_cast<const ZVUGBuildRepair*>(u->GetCurrentGoal());
        if (build == nullptr) continue;
        if (u->GetStateCode() != kStateBuilding && !IsOutOfPlay(*u)) continue;
        const ZVComplexUnit* site = build->GetWorkTarget();
        if (site != nullptr && site->mConstructionComplete == 0) return u;
    }
    return nullptr;
}

void ZVCPUnitManager::ForEachUnit(ZVCPUMGatherUnitsScreenBase& screen) const
{
    if (screen.mIncludeExistingUnits != 0) {
        for (const auto& [type, list] : mUnits) {
            // The screen chooses how it sees existing units: one at a time from the back of each
            // list, or a whole class with its list in one call.
            if (screen.mScreenEachUnit != 0) {
                for (auto it = list.rbegin(); it != list.rend(); ++it) screen.ScreenUnit(*it);
            } else {
                screen.ScreenUnitGroup(ClassOf(type), &list);
            }
        }
    }
    // Pending units come from two places: requests still waiting, and items that buildings have in
    // work or in their queues. Training takes a unit off its request when it enters a queue, so it
    // is not shown twice.
    if (screen.mIncludePendingUnits == 0) return;
    const ZVTechTree* tree = const_cast<ZVComputerPlayer&>(mComputerPlayer).GetTechTree();
    // The clamps keep the index within 0 to 13 whatever the tree says. Without a tree the requests
    // of all these epochs are shown, but the production items below need the tree and are left
    // out.
    const int32_t first = std::clamp(tree != nullptr ? tree->mStartEpoch : 0, 0, 13);
    const int32_t last = std::clamp(tree != nullptr ? tree->mEndEpoch : 13, 0, 13);
    for (int32_t e = first; e <= last; ++e) {
        const auto& list = mRequests.mStorageUnitTypes[size_t(e)];
        for (auto it = list.rbegin(); it != list.rend(); ++it) screen.ScreenPendingUnits(ClassOf(it->mObjectType), *it);
    }
    if (tree == nullptr) return;
    auto show = [&](int32_t id) {
        const ZVTechTreeNode* node = id != kzvNoProduction ? tree->GetNode(id) : nullptr;
        const int32_t t = node != nullptr && node->mData != nullptr ? node->Data().mUnitClass : 0;
        const ZVUnitClass* c = t > 0 ? ClassOf(uint32_t(t)) : nullptr;
        // Each item counts as a request for 1 unit with no town or continent. Items whose record
        // names no unit class are skipped.
        if (c != nullptr) screen.ScreenPendingUnits(c, ZVCPStorageUnitType{uint32_t(t), 1, 0, 0});
    };
    // Walks the player's own units and not mUnits, so buildings that the census leaves out are
    // seen as well.
    for (RTSUnit* u = mComputerPlayer.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        const ZVComplexUnit* unit = AsComplex(u);
        if (unit == nullptr || unit->GetClass() == nullptr || !unit->GetClass()->IsBuilding()) continue;
        show(unit->mProductionItemId);
        for (auto it = unit->mProductionQueue.rbegin(); it != unit->mProductionQueue.rend(); ++it)
            show(int32_t(it->mItemId));
    }
}

// ---------------------------------------------------------------------------
// Saved state

void ZVCPUnitManager::VisitRequests(ZVArchive& a, Requests& requests)
{
    for (auto& list : requests.mStorageUnitTypes) {
        uint32_t count = uint32_t(list.size());
        // The 14 matches the widths of the four fields below: 4 + 4 + 2 + 4 bytes. A count that is
        // refused ends the visit, since what follows in the record could no longer be placed.
        if (!a.Count("mStorageUnitTypes-Size", count, kzvcpMaxRequestCount * 4, 14)) return;
        if (a.IsReading()) list.assign(count, ZVCPStorageUnitType{});
        for (ZVCPStorageUnitType& r : list) {
            a.U32("mStorageUnitTypes.mObjectType", r.mObjectType);
            a.U32("mStorageUnitTypes.mCount", r.mCount);
            a.U16("mStorageUnitTypes.mContinentID", r.mContinentID);
            a.U32("mStorageUnitTypes.mTownID", r.mTownID);
        }
        // The filter runs after the whole list has been read. Leaving out an entry's fields while
        // reading would put the archive out of step with the record.
        if (a.IsReading()) {
            // A request of a type without a node, or for too many units, goes.
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [](const ZVCPStorageUnitType& r) {
                                          const ZVUnitClass* c = r.mObjectType > 0 && r.mObjectType <= uint32_t(kMaxClassId)
                                                                     ? ZVGetUnitClass(int32_t(r.mObjectType))
                                                                     : nullptr;
                                          return c == nullptr || c->mTechNodeId == kNoNode ||
                                                 r.mCount >= kzvcpMaxRequestCount;
                                      }),
                       list.end());
        }
    }
    uint32_t counters = uint32_t(requests.mQueuedUnitCounters.size());
    if (!a.Count("mQueuedUnitCounters-Size", counters, kMaxSavedCounters, 8)) return;
    // Writing walks the map while reading has to fill it, and its keys are const, so the two need
    // separate loops. Both must visit the type before the value; if a type occurs twice in the
    // record, the later value stays.
    if (a.IsReading()) {
        requests.mQueuedUnitCounters.clear();
        for (uint32_t i = 0; i < counters && !a.Failed(); ++i) {
            uint32_t type = 0;
            int32_t value = 0;
            a.U32("mQueuedUnitCounters.mObjectType", type);
            a.I32("mQueuedUnitCounters.mValue", value);
            requests.mQueuedUnitCounters[type] = value;
        }
    } else {
        for (auto& [type, value] : requests.mQueuedUnitCounters) {
            uint32_t t = type;
            a.U32("mQueuedUnitCounters.mObjectType", t);
            a.I32("mQueuedUnitCounters.mValue", value);
        }
    }
    a.I32("mTotalUnitsQueued", requests.mTotalUnitsQueued);
    a.Bool("mCanSpendForCitizenMaintenance", requests.mCanSpendForCitizenMaintenance);
    a.I32("mTotalUnitsInTraining", requests.mTotalUnitsInTraining);
    // A negative number would enlarge the room that Update works out and let the player train past
    // its limit.
    if (a.IsReading() && requests.mTotalUnitsInTraining < 0) requests.mTotalUnitsInTraining = 0;
}

void ZVCPUnitManager::GetChecksum(ESChecksum& checksum)
{
    // The requests go through VisitRequests as they do for saving, so a field added to the record
    // enters the checksum too. The unit lists are not part of that record and are summed
    // separately, which lets a census that was rebuilt differently show up.
    ZVArchive summer = ZVArchive::Summer(checksum);
    for (auto& [type, list] : mUnits) {
        uint32_t t = type;
        summer.U32("ZVCPUnitManager.mUnits.mObjectType", t);
        for (ZVComplexUnit* unit : list) {
            // The archive calls take variables they could also write to, so the id is copied into
            // a local first.
            uint32_t id = unit->GetID();
            summer.U32("ZVCPUnitManager.mUnits.mID", id);
        }
    }
    VisitRequests(summer, mRequests);
}

void ZVCPUnitManager::WriteOutOfSynchDump(std::FILE* out) const
{
    if (out == nullptr) return;
    for (const auto& [type, list] : mUnits) {
        std::fprintf(out, "OUT OF SYNCH DUMP:  Units - Object Type:        %d\n", int(type));
        for (const ZVComplexUnit* unit : list)
            std::fprintf(out, "OUT OF SYNCH DUMP:  Units - Unit ID:        %d\n", int(unit->GetID()));
    }
    // Prints all the epoch lists. Together with the units above and the counters below, this
    // covers the values that GetChecksum sums, so two dumps can be compared line by line when the
    // checksums differ.
    for (size_t i = 0; i < kzvcpEpochLists; ++i) {
        for (const ZVCPStorageUnitType& r : mRequests.mStorageUnitTypes[i]) {
            std::fprintf(out, "OUT OF SYNCH DUMP:  Storage Unit Type Loop %d Object Type:        %d\n", int(i),
                         int(r.mObjectType));
            std::fprintf(out, "OUT OF SYNCH DUMP:  Storage Unit Type Loop %d Count:        %d\n", int(i), int(r.mCount));
            std::fprintf(out, "OUT OF SYNCH DUMP:  Storage Unit Type Loop %d Town ID:        %d\n", int(i),
                         int(r.mTownID));
            std::fprintf(out, "OUT OF SYNCH DUMP:  Storage Unit Type Loop %d Continent ID:        %d\n", int(i),
                         int(r.mContinentID));
        }
    }
    for (const auto& [type, value] : mRequests.mQueuedUnitCounters)
        std::fprintf(out, "OUT OF SYNCH DUMP:  Queued Unit Counter: Object Type %d Value %d\n", int(type), int(value));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Total Units Queued: %d\n", int(mRequests.mTotalUnitsQueued));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Total Units In Training:  %d\n", int(mTotalUnitsInTraining));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Can Spend For Citizen Maintenance: %d\n",
                 mRequests.mCanSpendForCitizenMaintenance == 1 ? 1 : 0);
}
