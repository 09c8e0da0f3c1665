/*
 * Keeps a computer player supplied with scouting units and keeps those units busy. Update first
 * counts explorers and open requests for each wanted domain and asks for one more where they fall
 * short, then takes over delivered units, then sends idle explorers out, so a unit delivered in a
 * pass can start exploring in that same pass. Units are remembered by id and looked up again at
 * each use, and ids that no longer lead to a unit of this player are dropped along the way.
 * Saving, the checksum and the dump share one field walk over the record.
 */
#include "halvenmoor/ai/strategy/ZVCPExplorationManager.h"

#include <algorithm>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/orders/ZVUGExplore.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// These domains are not the request kinds of RequestExplorer: kinds 0 to 2 run parallel to them,
// but kind 3 is a narrower choice within kAir.
enum Domain { kLand = 0, kSea = 1, kAir = 2 };

constexpr uint32_t kAirScoutFlag = 38;
constexpr int32_t kStateExploring = 11002;
constexpr int32_t kStateIdleAir = 1008;
constexpr int32_t kStateIdle = 5000;
constexpr int32_t kSeaExplorerNode = 2023;
constexpr int32_t kAirExplorerNode = 10008;

// Air wins over water: a class with both domain bits counts as air, and one with neither bit
// counts as land, so each class falls into exactly one domain.
bool IsAir(const ZVUnitClass& c) { return (c.mMovementDomain & kzvDomainAir) != 0; }
bool IsSea(const ZVUnitClass& c) { return !IsAir(c) && (c.mMovementDomain & kzvDomainWater) != 0; }
int DomainOf(const ZVUnitClass& c) { return IsAir(c) ? kAir : IsSea(c) ? kSea : kLand; }

// The count goes first because reading must size the list before the loop can fill it. When the
// count step fails, the ids stay as they were and no item is visited.
void VisitIds(ZVArchive& a, const char* name, const char* item, std::vector<uint32_t>& ids, uint32_t cap)
{
    uint32_t count = uint32_t(ids.size());
    if (!a.Count(name, count, cap, 4)) return;
    if (a.IsReading()) ids.assign(count, 0u);
    for (uint32_t& id : ids) a.U32(item, id);
}

} // namespace

// The order of these calls is the order of the saved fields, and GetChecksum and
// WriteOutOfSynchDump use it too, so a change here alters all three.
void ZVCPExplorationRecord::Visit(ZVArchive& a)
{
    VisitIds(a, "mExplorers-Size", "mExplorers", mExplorers, kzvcpMaxExplorers);
    a.U8("mSavedFlag", mSavedFlag);
    a.Bool("mExplorersAllowed", mExplorersAllowed);
    VisitIds(a, "mExplorerRequests-Size", "mExplorerRequests", mExplorerRequests, kzvcpMaxExplorerRequests);
    a.U32("mNextUpdateTime", mNextUpdateTime);
}

// Open requests are withdrawn with their manager, since nobody would be left to collect the units.
// Explorers already in service are not touched.
ZVCPExplorationManager::~ZVCPExplorationManager()
{
    if (mPeers.mRemoveRequest)
        for (uint32_t id : mRecord.mExplorerRequests) mPeers.mRemoveRequest(id);
}

bool ZVCPExplorationManager::IsExplorer(uint32_t unitID) const
{
    return std::find(mRecord.mExplorers.begin(), mRecord.mExplorers.end(), unitID) != mRecord.mExplorers.end();
}

// The owner test matters as much as the lookup: a unit that now belongs to another player gives
// null, and callers treat it like one that is gone.
ZVComplexUnit* ZVCPExplorationManager::FindOwnUnit(uint32_t id) const
{
    if (id == 0) return nullptr;
    ZVComplexUnit* unit = dynamic_cast<ZVComplexUnit*>(mComputerPlayer.FindUnit(id));
    return unit != nullptr && unit->GetOwner() == &mComputerPlayer ? unit : nullptr;
}

// Erasing moves the later requests down one place, so callers walk the list from its end.
void ZVCPExplorationManager::DropRequest(std::size_t index)
{
    const uint32_t id = mRecord.mExplorerRequests[index];
    if (mPeers.mRemoveRequest) mPeers.mRemoveRequest(id);
    mRecord.mExplorerRequests.erase(mRecord.mExplorerRequests.begin() + std::ptrdiff_t(index));
}

// Open requests count as explorers to come; without them each update would ask again for a unit
// already on its way. With current epoch 5, oldest is 4: a land explorer of epoch 3 stays in the
// list but is not counted, which lets a newer one be requested.
int32_t ZVCPExplorationManager::CountExplorers(int domain)
{
    const ZVTechTree* tree = mComputerPlayer.GetTechTree();
    const int32_t oldest = (tree != nullptr ? tree->mCurrentEpoch : 0) - 1;
    int32_t count = 0;
    for (std::size_t i = mRecord.mExplorers.size(); i-- > 0;) {
        const ZVComplexUnit* unit = FindOwnUnit(mRecord.mExplorers[i]);
        if (unit == nullptr) {
            mRecord.mExplorers.erase(mRecord.mExplorers.begin() + std::ptrdiff_t(i));
            continue;
        }
        const ZVUnitClass* c = unit->GetClass();
        if (c == nullptr || DomainOf(*c) != domain) continue;
        if (c->mEpoch >= oldest || (domain == kAir && c->mClassFlags.Test(kAirScoutFlag))) ++count;
    }
    for (std::size_t i = mRecord.mExplorerRequests.size(); i-- > 0;) {
        const uint32_t id = mRecord.mExplorerRequests[i];
        const ZVUnitClass* c = mPeers.mFirstEntryClass ? mPeers.mFirstEntryClass(id) : nullptr;
        if (c == nullptr) {
            DropRequest(i);
            continue;
        }
        if (DomainOf(*c) == domain) ++count;
    }
    return count;
}

// Each pass makes at most one request per domain, so a land target of 3 with 1 explorer needs two
// passes. An early return leaves the due time alone, so work resumes on the first call after the
// condition clears.
void ZVCPExplorationManager::Update(uint32_t t)
{
    const ZVCPParameters& p = mComputerPlayer.GetParameters();
    if (p.mExplorationEnabled == 0 || t < mRecord.mNextUpdateTime || mRecord.mExplorersAllowed == 0 ||
        mComputerPlayer.GetRevealMap())
        return;
    const ZVTechTree* tree = mComputerPlayer.GetTechTree();
    auto nodeFlags = [tree](int32_t id, bool& available, bool& researched) {
        const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(id) : nullptr;
        available = node != nullptr && node->IsAvailable();
        researched = node != nullptr && node->mResearched != 0;
    };
    if (p.mLandExplorerTargetCount > 0 && CountExplorers(kLand) < p.mLandExplorerTargetCount) RequestExplorer(0);
    bool available = false, researched = false;
    nodeFlags(kSeaExplorerNode, available, researched);
    const bool water = gAIContinentManager.GetWaterTileCount() >= 1;
    // Sea explorers are requested only while their tech node is available but not yet researched,
    // and only on a map with water.
    if (p.mSeaExplorerTargetCount > 0 && available && !researched && water &&
        CountExplorers(kSea) < p.mSeaExplorerTargetCount)
        RequestExplorer(1);
    if (p.mAirExplorerTargetCount > 0 && CountExplorers(kAir) < p.mAirExplorerTargetCount) {
        nodeFlags(kAirExplorerNode, available, researched);
        // Any air class will do once the first attack is complete and while the air node is
        // available and unresearched; otherwise only a class with the scout flag is accepted.
        RequestExplorer(p.mFirstAttackComplete != 0 && available && !researched ? 2 : 3);
    }
    TakeDeliveredExplorers();
    KeepExplorersExploring();
    // The interval runs from this pass, not from the old due time, so a late call is not followed
    // by catch-up passes.
    mRecord.mNextUpdateTime = t + kzvcpExplorationInterval;
}

void ZVCPExplorationManager::TakeDeliveredExplorers()
{
    const ZVTechTree* tree = mComputerPlayer.GetTechTree();
    const int32_t oldest = (tree != nullptr ? tree->mCurrentEpoch : 0) - 1;
    for (std::size_t i = mRecord.mExplorerRequests.size(); i-- > 0;) {
        const uint32_t id = mRecord.mExplorerRequests[i];
        if (!mPeers.mFirstEntryClass || mPeers.mFirstEntryClass(id) == nullptr) {
            DropRequest(i);
            continue;
        }
        if (!mPeers.mProgress || mPeers.mProgress(id) != 1.0f) continue;
        ZVComplexUnit* delivered = mPeers.mDeliveredUnit ? mPeers.mDeliveredUnit(id) : nullptr;
        // Retire one explorer of a past epoch first.
        for (std::size_t k = 0; k < mRecord.mExplorers.size(); ++k) {
            ZVComplexUnit* old = FindOwnUnit(mRecord.mExplorers[k]);
            const ZVUnitClass* c = old != nullptr ? old->GetClass() : nullptr;
            // Flagged air scouts are never retired for age. With current epoch 5, an explorer of
            // epoch 4 stays and one of epoch 3 goes.
            if (c == nullptr || c->mClassFlags.Test(kAirScoutFlag) || c->mEpoch >= oldest) continue;
            old->Stop();
            old->SetState(IsAir(*c) ? kStateIdleAir : kStateIdle);
            if (mPeers.mReturnUnit) mPeers.mReturnUnit(*old);
            mRecord.mExplorers.erase(mRecord.mExplorers.begin() + std::ptrdiff_t(k));
            // One retirement per fulfilled request; the erase has also shifted the list under k.
            break;
        }
        // Only a unit of this player becomes an explorer.
        if (delivered != nullptr && delivered->GetOwner() == &mComputerPlayer) {
            mRecord.mExplorers.push_back(delivered->GetID());
            if (mPeers.mHandOverUnit) mPeers.mHandOverUnit(*delivered);
            // Written after the hand-over, so this code is the one that stands.
            delivered->mWordBN = kzvcpAssignedExplorer;
        }
        // The request goes even when its unit was not taken; the next count then shows the gap and
        // a new request can follow.
        DropRequest(i);
    }
}

void ZVCPExplorationManager::KeepExplorersExploring()
{
    for (std::size_t i = mRecord.mExplorers.size(); i-- > 0;) {
        ZVComplexUnit* unit = FindOwnUnit(mRecord.mExplorers[i]);
        if (unit == nullptr) {
            mRecord.mExplorers.erase(mRecord.mExplorers.begin() + std::ptrdiff_t(i));
            continue;
        }
        // A unit without hit points is passed over but keeps its place in the list, and one that
        // still has a goal is not interrupted.
        if (unit->mHitPoints <= 0 || unit->GetCurrentGoal() != nullptr) continue;
        if (unit->mHolder.Get() != nullptr) continue;
        unit->Stop();
        unit->AssignGoal(new ZVUGExplore(), false, 0);
        unit->SetState(kStateExploring);
    }
}

// Picks the cheapest fitting class; on equal cost the earlier candidate stays, so costs 30, 20, 20
// give the second. An unknown kind fits nothing and makes no request.
void ZVCPExplorationManager::RequestExplorer(int32_t kind)
{
    if (!mPeers.mCollectExplorerClasses || !mPeers.mRequestUnits) return;
    std::vector<const ZVUnitClass*> candidates;
    mPeers.mCollectExplorerClasses(candidates);
    const ZVUnitClass* best = nullptr;
    int32_t bestCost = 0;
    for (const ZVUnitClass* c : candidates) {
        if (c == nullptr) continue;
        const int32_t cost = ZVCPIClassFacts::CostValue(*c);
        bool fits = false;
        switch (kind) {
        // A land class of cost 0 is left out, as it would otherwise beat every class with a
        // positive cost.
        case 0: fits = DomainOf(*c) == kLand && cost != 0; break;
        case 1: fits = DomainOf(*c) == kSea; break;
        case 2: fits = IsAir(*c); break;
        case 3: fits = IsAir(*c) && c->mClassFlags.Test(kAirScoutFlag); break;
        default: break;
        }
        if (fits && (best == nullptr || cost < bestCost)) {
            best = c;
            bestCost = cost;
        }
    }
    if (best == nullptr) return;
    const uint16_t continent = kind == 1 && mPeers.mLargestWaterContinent ? mPeers.mLargestWaterContinent() : 0;
    const uint32_t request = mPeers.mRequestUnits(best->mId, continent);
    if (request != 0 && mRecord.mExplorerRequests.size() < kzvcpMaxExplorerRequests)
        mRecord.mExplorerRequests.push_back(request);
}

void ZVCPExplorationManager::OnUnitRemoved(const ZVComplexUnit& unit, bool duringReplacement)
{
    // During a replacement the old id must stay listed, because OnUnitsReplaced looks for it to
    // put the new one in its place.
    if (duringReplacement) return;
    auto found = std::find(mRecord.mExplorers.begin(), mRecord.mExplorers.end(), unit.GetID());
    if (found != mRecord.mExplorers.end()) mRecord.mExplorers.erase(found);
}

void ZVCPExplorationManager::OnUnitsReplaced(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs)
{
    // Pairs are applied from last to first, so with (7, 8) before (8, 9) an explorer 7 ends as 8,
    // not 9.
    for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair) {
        const ZVComplexUnit* old = pair->first;
        const ZVComplexUnit* replacement = pair->second;
        if (old == nullptr || replacement == nullptr || replacement->GetOwner() != &mComputerPlayer) continue;
        for (uint32_t& id : mRecord.mExplorers)
            if (id == old->GetID()) id = replacement->GetID();
    }
}

long ZVCPExplorationManager::RepairPointers()
{
    // Erased directly rather than through DropRequest, since there is no request left to withdraw.
    // The peers must be set before this runs, or the whole list is emptied.
    for (std::size_t i = mRecord.mExplorerRequests.size(); i-- > 0;)
        if (!mPeers.mHasRequest || !mPeers.mHasRequest(mRecord.mExplorerRequests[i]))
            mRecord.mExplorerRequests.erase(mRecord.mExplorerRequests.begin() + std::ptrdiff_t(i));
    for (std::size_t i = mRecord.mExplorers.size(); i-- > 0;) {
        ZVComplexUnit* unit = FindOwnUnit(mRecord.mExplorers[i]);
        // Stricter than KeepExplorersExploring, which only passes over a unit without hit points;
        // here it loses its place.
        if (unit == nullptr || unit->mHitPoints <= 0) {
            mRecord.mExplorers.erase(mRecord.mExplorers.begin() + std::ptrdiff_t(i));
            continue;
        }
        unit->mWordBN = kzvcpAssignedExplorer;
    }
    return 0;
}

void ZVCPExplorationManager::GetChecksum(ESChecksum& checksum)
{
    // The next update time is summed as well, so two games that differ only in that timer already
    // differ here.
    ZVArchive summer = ZVArchive::Summer(checksum);
    mRecord.Visit(summer);
}

void ZVCPExplorationManager::WriteOutOfSynchDump(std::FILE* out)
{
    ZVCPDumpFields(out, [this](ZVArchive& a) { mRecord.Visit(a); });
}
