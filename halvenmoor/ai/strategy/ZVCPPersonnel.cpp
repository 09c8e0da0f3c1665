/*
 * Keeps the computer player's spare units in a pool sorted by class and supplies them to requests,
 * each a list of entries naming either a class or one particular unit. A new request draws on the
 * pool first, then orders training or takes the named unit from wherever it is; units that turn up
 * later are offered to unfinished requests before they are pooled. Pool and requests each hold a
 * counted reference on their units, and a hand-over step then offers the unit to the continent
 * groups through optional hooks in mPeers. After a load both know their units by id alone, so
 * RepairAfterLoad has to run before the first Update, which discards pool entries without a unit.
 */
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"

#include <algorithm>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVAIFunctionObjects.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The class flag that sends training to the class's linked class.
constexpr int kTrainLinkedClassFlag = 43;
constexpr int32_t kSeaAnimalKind = 27, kAirAnimalKind = 28;

// A unit without a class counts as class 0, so it can be pooled and looked up like the others.
uint32_t ClassIdOf(const ZVComplexUnit& unit) { return unit.GetClass() != nullptr ? uint32_t(unit.GetClass()->mId) : 0; }

// The cast also turns a world object of another type into null, so one null check covers both an
// unknown id and a wrong kind of unit.
ZVComplexUnit* LookUpUnit(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }

// The town and continent of the census's first pending request of the class.
void FindPendingTraining(const ZVCPUnitManager& census, uint32_t classId, uint32_t& town, uint16_t& continent)
{
    // Both outputs keep the caller's values when no list holds the class, so the caller sets them
    // beforehand. The first match ends the search over all lists.
    for (const auto& list : census.GetRequests().mStorageUnitTypes)
        for (const ZVCPStorageUnitType& request : list)
            if (request.mObjectType == classId) {
                town = request.mTownID;
                continent = request.mContinentID;
                return;
            }
}

uint32_t NowOf() { return ZVGetComputerPlayerServices().GameTime(); }

} // namespace

// ---- the request ----

ZVCPPersonnelRequest::~ZVCPPersonnelRequest() { Clear(); }

// Three filled entries of four give 0.75. An empty request has no ratio, so the caller picks its
// meaning: 1 makes OfferUnitToRequests pass it over, 0 leaves it counted as unfinished.
void ZVCPPersonnelRequest::SetFraction(bool emptyGivesOne)
{
    if (mEntries.empty())
        mFillFraction = emptyGivesOne ? 1.0f : 0.0f;
    else
        mFillFraction = float(mFilledCount) / float(mEntries.size());
}

float ZVCPPersonnelRequest::UpdateFillFraction()
{
    SetFraction(false);
    return mFillFraction;
}

void ZVCPPersonnelRequest::Clear()
{
    for (ZVCPPersonnelRequestNode& e : mEntries)
        if (e.mUnit != nullptr) e.mUnit->ReleaseReference();
    mEntries.clear();
}

// The pointer is copied out because the erase destroys the node, and the reference is given up
// last, when the list is consistent again. Neither mFilledCount nor mFillFraction is touched here.
// Entries behind the index move down by one, which is why callers loop from the back or leave
// their index unchanged.
void ZVCPPersonnelRequest::EraseEntry(std::size_t index)
{
    if (index >= mEntries.size()) return;
    ZVComplexUnit* unit = mEntries[index].mUnit;
    mEntries.erase(mEntries.begin() + std::ptrdiff_t(index));
    if (unit != nullptr) unit->ReleaseReference();
}

// Both lists are stored reversed, because filling and matching walk the entries from the back.
// Classes {5, 9} and units {70, 71} are stored as 9, 5, 71, 70, and so are served as 70, 71, 5, 9:
// named units first, each list in the caller's order.
void ZVCPPersonnelRequest::Setup(uint32_t id, const std::vector<uint32_t>& classIds,
                                 const std::vector<uint32_t>& unitIds)
{
    Clear();
    mCreationTime = NowOf();
    mRequestID = id;
    for (auto c = classIds.rbegin(); c != classIds.rend(); ++c) mEntries.push_back({nullptr, *c, kzvcpNoUnitID, 0});
    for (auto u = unitIds.rbegin(); u != unitIds.rend(); ++u) mEntries.push_back({nullptr, 0, *u, 0});
    if (!mEntries.empty()) mFillFraction = float(mFilledCount) / float(mEntries.size());
}

// Tries to place the unit and returns false, with nothing changed, when no open entry fits. On
// success the request takes its own reference, so a caller that held the unit in the pool still
// has to give up the pool's.
bool ZVCPPersonnelRequest::AcceptUnit(ZVComplexUnit& unit)
{
    const uint32_t id = unit.GetID(), classId = ClassIdOf(unit);
    std::size_t found = mEntries.size();
    // An entry asking for this very unit wins over one that would take any unit of its class;
    // otherwise the named entry would stay open while its unit served elsewhere in the same
    // request.
    for (std::size_t i = mEntries.size(); i-- > 0;)
        if (mEntries[i].IsOpen() && !mEntries[i].IsClassEntry() && mEntries[i].mUnitID == id) {
            found = i;
            break;
        }
    if (found == mEntries.size())
        for (std::size_t i = mEntries.size(); i-- > 0;)
            if (mEntries[i].IsOpen() && mEntries[i].mClassID == classId) {
                found = i;
                break;
            }
    if (found == mEntries.size()) return false;
    unit.Reference();
    mEntries[found].mUnit = &unit;
    mEntries[found].mOrdered = 1;
    ++mFilledCount;
    mFillFraction = float(mFilledCount) / float(mEntries.size());
    ZVCPPersonnel::SetCode(unit, kzvcpCodeDelivered);
    return true;
}

// The entry is erased, not reopened, so the request shrinks and no replacement is sought. With 3
// of 4 filled, removing one unit leaves 2 of 3; removing the last entry sets the fraction to 1.
bool ZVCPPersonnelRequest::RemoveUnit(ZVComplexUnit* unit)
{
    if (unit == nullptr) return false;
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i].mUnit != unit) continue;
        --mFilledCount;
        EraseEntry(i);
        SetFraction(true);
        return true;
    }
    return false;
}

// The entry stays filled, so count and fraction need no change. The new unit is referenced before
// the old one is released, which keeps the unit alive even if both are the same. The class id
// follows the new unit, so the entry describes what it now holds.
bool ZVCPPersonnelRequest::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit& newUnit)
{
    if (oldUnit == nullptr) return false;
    for (ZVCPPersonnelRequestNode& e : mEntries) {
        if (e.mUnit != oldUnit) continue;
        newUnit.Reference();
        e.mUnit = &newUnit;
        e.mClassID = ClassIdOf(newUnit);
        oldUnit->ReleaseReference();
        return true;
    }
    return false;
}

// Withdraws at most max unfilled entries and returns how many went, so that a caller can spread
// one total over several requests. Erasing from the back leaves the indices still to be visited
// unchanged. A max of 0 or less removes nothing.
int32_t ZVCPPersonnelRequest::RemoveOpenEntriesOfClass(uint32_t classId, int32_t max)
{
    int32_t removed = 0;
    for (std::size_t i = mEntries.size(); i-- > 0 && max >= 1;) {
        if (!mEntries[i].IsOpen() || mEntries[i].mClassID != classId) continue;
        EraseEntry(i);
        ++removed;
        --max;
    }
    UpdateFillFraction();
    return removed;
}

// The point (0, 0) stands for no target. When no town is found at the tile, the previous mTownID
// is kept, so a town given by the caller serves as the fallback.
uint32_t ZVCPPersonnelRequest::UpdateTown()
{
    if (mTargetPoint.x != 0 || mTargetPoint.y != 0) {
        const int32_t town = mPersonnel->GetComputerPlayer().FindTownIDAtTile(int32_t(mTargetPoint.x),
                                                                              int32_t(mTargetPoint.y));
        if (town > 0) mTownID = uint32_t(town);
    }
    return mTownID;
}

// Gives up waiting for units ordered by class. Filled entries stay, and so do open ones that name
// a unit, since their class id is 0.
void ZVCPPersonnelRequest::CancelOpenEntries()
{
    ZVCPUnitManager& census = mPersonnel->GetComputerPlayer().GetUnitManager();
    for (std::size_t i = mEntries.size(); i-- > 0;) {
        const ZVCPPersonnelRequestNode& e = mEntries[i];
        if (!e.IsOpen() || e.mClassID == 0) continue;
        // Training ordered elsewhere than the request's town and continent
        // is withdrawn where the census shows pending training of the class.
        if (!census.CancelUnits(e.mClassID, 1, mTownID, mContinentID)) {
            uint32_t town = 0;
            uint16_t continent = 0;
            FindPendingTraining(census, e.mClassID, town, continent);
            census.CancelUnits(e.mClassID, 1, town, continent);
        }
        EraseEntry(i);
    }
    // Set outright instead of computed: at 1 OfferUnitToRequests passes the request over, so it
    // takes in no further units from there.
    mFillFraction = 1.0f;
}

void ZVCPPersonnelRequest::ReleaseFirstUnit()
{
    if (mEntries.empty()) return;
    // The group exit comes first, while the entry's reference still holds the unit.
    if (ZVComplexUnit* unit = mEntries.front().mUnit; unit != nullptr) mPersonnel->LeaveContinentGroups(*unit);
    EraseEntry(0);
}

void ZVCPPersonnelRequest::ReleaseLastUnit()
{
    if (mEntries.empty()) return;
    if (ZVComplexUnit* unit = mEntries.back().mUnit; unit != nullptr) mPersonnel->LeaveContinentGroups(*unit);
    EraseEntry(mEntries.size() - 1);
}

// Empties the request and sends its living units back through the personnel, which may place them
// in another request. Dead units are merely released.
void ZVCPPersonnelRequest::ReturnUnits()
{
    std::vector<ZVComplexUnit*> kept;
    for (std::size_t i = mEntries.size(); i-- > 0;) {
        ZVComplexUnit* unit = mEntries[i].mUnit;
        if (unit == nullptr) continue;
        if (unit->mHitPoints > 0) {
            // A second reference carries the unit over the gap between leaving its entry and being
            // taken up by ReturnUnit.
            unit->Reference();
            kept.push_back(unit);
        }
        mEntries[i].mUnit = nullptr;
        unit->ReleaseReference();
    }
    // The entries go before any unit is returned, since ReturnUnit offers units to requests and
    // must not find an open place here.
    mEntries.clear();
    // In entry order: the last kept is the first entry's.
    for (auto u = kept.rbegin(); u != kept.rend(); ++u) {
        mPersonnel->ReturnUnit(**u);
        (*u)->ReleaseReference();
    }
}

uint32_t ZVCPPersonnelRequest::GetPopulationCost() const
{
    uint32_t cost = 0;
    const ZVComputerPlayer& player = mPersonnel->GetComputerPlayer();
    for (auto e = mEntries.rbegin(); e != mEntries.rend(); ++e) {
        // A held unit is costed by its own stats, an unfilled entry by the player's current stats
        // for the class. Missing stats add nothing and negative populations count as 0, so 2, -1
        // and 3 give 5.
        const ZVUnitClassUpgrade* stats = e->mUnit != nullptr ? e->mUnit->GetStats()
                                                               : player.GetUnitClassUpgrade(int32_t(e->mClassID));
        if (stats != nullptr) cost += uint32_t(std::max(0, stats->mPopulation));
    }
    return cost;
}

// One routine reads, writes and sums, so the order of the calls is the record's layout and must
// stay the same for all three. Units are recorded by id; after reading, mUnit is null until
// RepairAfterLoad finds the unit.
void ZVCPPersonnelRequest::Visit(ZVArchive& a)
{
    uint32_t count = uint32_t(mEntries.size());
    // The 13 matches the bytes of one entry below: three 32-bit values and one 8-bit value.
    if (!a.Count("mEntries-Size", count, kzvcpMaxRequestEntries, 13)) return;
    if (a.IsReading()) {
        Clear();
        mEntries.assign(count, ZVCPPersonnelRequestNode{});
    }
    for (ZVCPPersonnelRequestNode& e : mEntries) {
        // An entry not yet repaired writes back the id it was read with, so saving at that stage
        // loses nothing.
        uint32_t id = e.mUnit != nullptr ? e.mUnit->GetID() : e.mStoredUnitID;
        a.U32("mEntries.mUnit", id);
        a.U32("mEntries.mClassID", e.mClassID);
        a.U32("mEntries.mUnitID", e.mUnitID);
        a.U8("mEntries.mOrdered", e.mOrdered);
        if (a.IsReading()) {
            e.mStoredUnitID = id;
            if (e.mUnitID == 0) e.mUnitID = kzvcpNoUnitID;
        }
        if (a.Failed()) return;
    }
    a.F32("mFillFraction", mFillFraction);
    a.U32("mRequestID", mRequestID);
    a.U16("mContinentID", mContinentID);
    a.U32("mTownID", mTownID);
    // The coordinates pass through 32-bit values because the width of long differs between
    // platforms, while the record's must not.
    int32_t x = int32_t(mTargetPoint.x), y = int32_t(mTargetPoint.y);
    a.I32("mTargetPoint.x", x);
    a.I32("mTargetPoint.y", y);
    mTargetPoint = U2DPoint<long>(x, y);
    a.U32("mCreationTime", mCreationTime);
    a.U32("mExpiryTime", mExpiryTime);
    // The filled count is rebuilt by the repair; a game in play sums it.
    if (a.GetMode() == ZVArchive::Mode::Checksum) a.I32("mFilledCount", mFilledCount);
}

// Turns stored ids back into units and recounts the filled entries from zero. Entries without a
// stored unit survive as open ones if their class is a combat class. After an erase the index
// stays put, because the next entry has moved into its place.
long ZVCPPersonnelRequest::RepairAfterLoad(uint32_t, uint32_t)
{
    mFilledCount = 0;
    for (std::size_t i = 0; i < mEntries.size();) {
        ZVCPPersonnelRequestNode& e = mEntries[i];
        if (e.mUnit != nullptr) {
            ++mFilledCount;
            ++i;
            continue;
        }
        if (e.mStoredUnitID == kzvcpNoUnitID) {
            if (ZVCPCombatManager::IsCombatClassId(int32_t(e.mClassID))) {
                ++i;
                continue;
            }
            EraseEntry(i);
            continue;
        }
        ZVComplexUnit* unit = LookUpUnit(e.mStoredUnitID);
        // Only the player's own living fighting units come back.
        if (unit == nullptr || unit->mHitPoints < 1 || unit->GetOwner() != &mPersonnel->GetComputerPlayer() ||
            !ZVCPCombatManager::IsCombatUnit(unit)) {
            EraseEntry(i);
            continue;
        }
        // The reference is taken here because reading restored only an id. Clearing the stored id
        // afterwards marks the entry as resolved.
        unit->Reference();
        e.mUnit = unit;
        e.mStoredUnitID = kzvcpNoUnitID;
        e.mOrdered = 1;
        ZVCPPersonnel::SetCode(*unit, kzvcpCodeHeld);
        ++mFilledCount;
        ++i;
    }
    SetFraction(true);
    UpdateTown();
    return 0;
}

// ---- the personnel ----

ZVCPPersonnel::~ZVCPPersonnel() { Clear(); }

// The requests are swapped out before they are dereferenced, so anything a dying request sets off
// finds mRequests already empty and cannot disturb the loop.
void ZVCPPersonnel::Clear()
{
    for (auto& [classId, entry] : mUnitPool)
        if (entry.mUnit != nullptr) entry.mUnit->ReleaseReference();
    mUnitPool.clear();
    std::map<uint32_t, ZVCPPersonnelRequest*> requests;
    requests.swap(mRequests);
    for (auto& [id, r] : requests) r->Dereference();
    mDeferredUnitIds.clear();
}

void ZVCPPersonnel::SetCode(ZVComplexUnit& unit, int32_t code)
{
    if (unit.mWordBN != code) unit.mWordBN = code;
}

// A null class is not military, which lets callers pass GetClass() unchecked. The kinds
// OnUnitsReplaced treats as citizens are not excluded here.
bool ZVCPPersonnel::IsMilitaryClass(const ZVUnitClass* c)
{
    return c != nullptr && c->mIsTransportKind == 0 && c->mKind != kSeaAnimalKind && c->mKind != kAirAnimalKind;
}

// Hooks in mPeers are optional; an unset one means that the step is left out.
void ZVCPPersonnel::LeaveContinentGroups(ZVComplexUnit& unit)
{
    if (IsMilitaryClass(unit.GetClass()) && mPeers.mRemoveFromContinentGroups) mPeers.mRemoveFromContinentGroups(unit);
}

ZVCPPersonnelRequest* ZVCPPersonnel::FindRequest(uint32_t id) const
{
    const auto found = mRequests.find(id);
    return found != mRequests.end() ? found->second : nullptr;
}

// Prepares a request but does not enter it in mRequests; FinishRequest does that. Named units are
// pulled out of their attack groups already here, before the request tries to claim them.
ZVCPPersonnelRequest* ZVCPPersonnel::NewRequest(const std::vector<uint32_t>& unitIds)
{
    auto* r = new ZVCPPersonnelRequest(this, mNextRequestId++);
    r->Reference();
    for (auto u = unitIds.rbegin(); u != unitIds.rend(); ++u)
        if (ZVComplexUnit* unit = LookUpUnit(*u); unit != nullptr && mPeers.mTakeUnitFromAttackGroups)
            mPeers.mTakeUnitFromAttackGroups(*unit);
    const uint32_t now = NowOf();
    r->mExpiryTime = now + (mComputerPlayer->IsDeathMatchGame() ? kzvcpDeathMatchRequestLifetime
                                                                 : kzvcpRequestLifetime);
    return r;
}

// Filling comes before the entry into mRequests. FillRequest takes named units away from the
// requests in that map, and would strip this one of units it had just received if it were among
// them.
void ZVCPPersonnel::FinishRequest(ZVCPPersonnelRequest& r, const std::vector<uint32_t>& classIds,
                                  const std::vector<uint32_t>& unitIds)
{
    r.Setup(r.mRequestID, classIds, unitIds);
    FillRequest(r);
    mRequests.emplace(r.mRequestID, &r);
}

ZVCPPersonnelRequest* ZVCPPersonnel::MakeRequest(const std::vector<uint32_t>& classIds,
                                                 const std::vector<uint32_t>& unitIds, uint16_t continentID)
{
    ZVCPPersonnelRequest* r = NewRequest(unitIds);
    r->mContinentID = continentID;
    FinishRequest(*r, classIds, unitIds);
    return r;
}

// The town is provisional: filling calls UpdateTown, which replaces it when a town is found at the
// point.
ZVCPPersonnelRequest* ZVCPPersonnel::MakeRequestAtPoint(const std::vector<uint32_t>& classIds,
                                                        const std::vector<uint32_t>& unitIds, uint32_t townID,
                                                        const U2DPoint<long>& point)
{
    ZVCPPersonnelRequest* r = NewRequest(unitIds);
    r->mTownID = townID;
    r->mTargetPoint = point;
    FinishRequest(*r, classIds, unitIds);
    return r;
}

// Searches only under classId, the key the unit was pooled with, so a unit whose class has changed
// since must be removed by its old class. At most one entry goes, and its reference with it.
bool ZVCPPersonnel::RemoveFromPool(uint32_t classId, const ZVComplexUnit* unit)
{
    for (auto [it, end] = mUnitPool.equal_range(classId); it != end; ++it) {
        if (it->second.mUnit != unit) continue;
        ZVComplexUnit* held = it->second.mUnit;
        mUnitPool.erase(it);
        if (held != nullptr) held->ReleaseReference();
        return true;
    }
    return false;
}

// Does not look for an existing entry. Callers check IsPooled or remove the unit first, because
// the pool accepts several entries under one class.
void ZVCPPersonnel::PoolUnit(ZVComplexUnit& unit)
{
    unit.Reference();
    mUnitPool.emplace(ClassIdOf(unit), PoolEntry{&unit, unit.GetID()});
}

bool ZVCPPersonnel::IsPooled(const ZVComplexUnit& unit) const
{
    for (auto [it, end] = mUnitPool.equal_range(ClassIdOf(unit)); it != end; ++it)
        if (it->second.mUnit == &unit) return true;
    return false;
}

// The flag is tested on the linked class, not on the one asked for. If class 12 links to class 80
// and 80 carries the flag, the census is asked for one unit of class 80.
void ZVCPPersonnel::TrainUnit(uint32_t classId, uint32_t town, uint16_t continent)
{
    const ZVUnitClass* c = ZVGetUnitClass(int32_t(classId));
    if (c != nullptr && c->mAlternativeClass != nullptr &&
        c->mAlternativeClass->mClassFlags.Test(kTrainLinkedClassFlag))
        classId = uint32_t(c->mAlternativeClass->mId);
    mComputerPlayer->GetUnitManager().RequestUnits(classId, 1, town, continent);
}

// Serves each entry from the cheapest source: the pool, then for a class a converted citizen or
// training, and for a named unit the world itself. Training arrives later through AddIdleUnit, so
// an entry may stay open when this returns.
void ZVCPPersonnel::FillRequest(ZVCPPersonnelRequest& r)
{
    const uint32_t town = r.UpdateTown();
    for (std::size_t i = r.mEntries.size(); i-- > 0;) {
        // Calls made in the body can reach other code through the hooks; this keeps the index
        // valid should the list have shrunk by more than the current entry.
        if (i >= r.mEntries.size()) continue;
        ZVCPPersonnelRequestNode& e = r.mEntries[i];
        if (e.IsClassEntry()) {
            if (!e.IsOpen()) continue;
            const auto pooled = mUnitPool.find(e.mClassID);
            if (pooled != mUnitPool.end() && pooled->second.mUnit != nullptr) {
                ZVComplexUnit* unit = pooled->second.mUnit;
                if (r.AcceptUnit(*unit)) {
                    // AcceptUnit has taken the request's own reference by now, so giving up the
                    // pool's cannot destroy the unit.
                    mUnitPool.erase(pooled);
                    unit->ReleaseReference();
                }
                continue;
            }
            // An entry already ordered is not ordered again when the request is filled a second
            // time. A pool entry whose unit is not yet restored also holds back training, since
            // that unit may still serve.
            if (pooled != mUnitPool.end() || e.mOrdered != 0) continue;
            bool converted = false;
            if (mPeers.mHasSelectedPower && mPeers.mHasSelectedPower(kzvcpCitizenConversionPower)) {
                // The number is drawn only when the power is selected. A draw of 0.25 tries the
                // conversion and falls back to training if that fails; 0.5 goes straight to
                // training.
                const float g = float(ZVGetComputerPlayerServices().RandomUnit());
                converted = g <= 0.3f && mPeers.mConvertCitizenForClass && mPeers.mConvertCitizenForClass(e.mClassID);
            }
            if (!converted) TrainUnit(e.mClassID, town, r.mContinentID);
            // Indexed afresh, because the reference e would dangle if the hook or the census call
            // had made the list reallocate.
            r.mEntries[i].mOrdered = 1;
            continue;
        }
        const uint32_t wanted = e.mUnitID;
        bool accepted = false;
        // The pool is sorted by class and the entry knows only an id, so the whole pool is
        // searched.
        for (auto it = mUnitPool.begin(); it != mUnitPool.end();) {
            ZVComplexUnit* unit = it->second.mUnit;
            if (unit == nullptr || unit->GetID() != wanted) {
                ++it;
                continue;
            }
            accepted = r.AcceptUnit(*unit);
            if (!accepted) {
                ++it;
                continue;
            }
            it = mUnitPool.erase(it);
            unit->ReleaseReference();
        }
        if (accepted) continue;
        ZVComplexUnit* unit = LookUpUnit(wanted);
        if (unit == nullptr) {
            r.EraseEntry(i);
            continue;
        }
        // Other requests must let go first, or the unit would count as delivered in two places.
        RemoveUnitFromRequests(*unit);
        if (r.AcceptUnit(*unit)) HandOverUnit(*unit);
    }
    r.UpdateFillFraction();
}

// The request leaves the map before its units are returned, so ReturnUnit can offer them to the
// remaining requests but not to this one.
void ZVCPPersonnel::RemoveRequest(uint32_t id)
{
    const auto found = mRequests.find(id);
    if (found == mRequests.end()) return;
    ZVCPPersonnelRequest* r = found->second;
    mRequests.erase(found);
    r->ReturnUnits();
    r->Dereference();
}

// The count is one budget for all requests, spent in order of id. With a count of 3 and two
// matching open entries in the first request, the next can lose one at most.
void ZVCPPersonnel::RemoveOpenEntriesOfClass(uint32_t classId, int32_t count)
{
    for (auto& [id, r] : mRequests) {
        if (count < 1) break;
        count -= r->RemoveOpenEntriesOfClass(classId, count);
    }
}

bool ZVCPPersonnel::OfferUnitToRequests(ZVComplexUnit& unit)
{
    // Comparing with 1.0 is exact, since a count divided by itself gives precisely 1. Requests
    // with lower ids get the first choice.
    for (auto& [id, r] : mRequests)
        if (r->mFillFraction != 1.0f && r->AcceptUnit(unit)) return true;
    return false;
}

// Entry point for a unit that has become free: it goes to a waiting request or, failing that, to
// the pool, and is handed over in either case. The code AcceptUnit set is therefore overwritten by
// the one HandOverUnit sets.
void ZVCPPersonnel::AddIdleUnit(ZVComplexUnit& unit)
{
    if (IsSuspended() || mComputerPlayer->IsDefeated()) return;
    const ZVUnitClass* c = unit.GetClass();
    if (c != nullptr && c->mIsTransportKind != 0 && !unit.mCargo.empty() && mPeers.mUnloadTransportOnLand)
        mPeers.mUnloadTransportOnLand(unit);
    const bool isNew = mPeers.mIsNewUnit && mPeers.mIsNewUnit(unit);
    if (isNew || unit.GetOwner() != mComputerPlayer) return;
    // A unit pooled already stays in the pool once: a second entry would
    // deliver it twice, and a reloaded pool keeps each unit once.
    if (!IsPooled(unit) && !OfferUnitToRequests(unit)) PoolUnit(unit);
    HandOverUnit(unit);
}

// Unlike AddIdleUnit this checks neither owner, defeat nor cargo, so the caller must know that the
// unit belongs to this player.
void ZVCPPersonnel::ReturnUnit(ZVComplexUnit& unit)
{
    if (IsSuspended()) return;
    // A unit pooled already stays in the pool once: a second entry would
    // deliver it twice, and a reloaded pool keeps each unit once.
    if (!IsPooled(unit) && !OfferUnitToRequests(unit)) PoolUnit(unit);
    HandOverUnit(unit);
}

// Returns true only when a continent group took the unit. While hand-overs are not allowed the id
// is noted for HandOverDeferredUnits; a set is used, so repeated attempts leave one note.
bool ZVCPPersonnel::HandOverUnit(ZVComplexUnit& unit)
{
    const bool may = mComputerPlayer->IsActive() && (!mPeers.mMayHandOver || mPeers.mMayHandOver());
    if (!may) {
        SetCode(unit, kzvcpCodeHeld);
        mDeferredUnitIds.insert(unit.GetID());
        return false;
    }
    const bool inGroup = mPeers.mIsInContinentGroup && mPeers.mIsInContinentGroup(unit);
    // mHandingOver stops recursion: if the hook leads back here with another unit, that one is
    // marked held and the call returns false.
    if (IsMilitaryClass(unit.GetClass()) && !inGroup && !mComputerPlayer->IsDefeated() && mHandingOver == 0) {
        mHandingOver = 1;
        SetCode(unit, kzvcpCodeOffered);
        const bool taken = mPeers.mTakeUnitIntoContinentGroup && mPeers.mTakeUnitIntoContinentGroup(unit);
        mHandingOver = 0;
        return taken;
    }
    SetCode(unit, kzvcpCodeHeld);
    return false;
}

void ZVCPPersonnel::HandOverDeferredUnits()
{
    if (mPeers.mMayHandOver && !mPeers.mMayHandOver()) return;
    std::set<uint32_t> ids;
    // Swapped out because HandOverUnit may insert into mDeferredUnitIds during the loop. Since ids
    // are kept instead of pointers, units that have died or changed owner meanwhile are found out
    // by the lookup and skipped.
    ids.swap(mDeferredUnitIds);
    for (uint32_t id : ids) {
        ZVComplexUnit* unit = LookUpUnit(id);
        if (unit == nullptr || unit->GetOwner() != mComputerPlayer || unit->mHitPoints < 1) continue;
        if ((mPeers.mIsNewUnit && mPeers.mIsNewUnit(*unit)) || (mPeers.mIsInSubGroup && mPeers.mIsInSubGroup(*unit)))
            continue;
        HandOverUnit(*unit);
    }
    mDeferredUnitIds.clear();
}

bool ZVCPPersonnel::RemoveUnitFromRequests(ZVComplexUnit& unit)
{
    bool removed = false;
    for (auto& [id, r] : mRequests)
        if (r->RemoveUnit(&unit)) removed = true;
    return removed;
}

// The requests are searched only if the pool did not hold the unit. The result tells whether it
// was held at all; group exit and the new code apply to military classes alone.
bool ZVCPPersonnel::TakeUnit(ZVComplexUnit& unit)
{
    const bool held = RemoveFromPool(ClassIdOf(unit), &unit) || RemoveUnitFromRequests(unit);
    if (held && IsMilitaryClass(unit.GetClass())) {
        LeaveContinentGroups(unit);
        SetCode(unit, kzvcpCodeGivenUp);
    }
    return held;
}

// Carries pool and requests over from each old unit a to its new unit b. If b is ours it takes a's
// place; if b belongs to another player, a's place is dropped. The last loop deals with units
// gained from others, which had no place here before.
void ZVCPPersonnel::OnUnitsReplaced(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs)
{
    std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>> counting;
    for (const auto& [a, b] : pairs)
        if (a != nullptr && b != nullptr && ZVCPCombatManager::IsCombatUnitClass(a->GetClass()) &&
            (a->GetOwner() == mComputerPlayer || b->GetOwner() == mComputerPlayer))
            counting.emplace_back(a, b);
    if (!mUnitPool.empty())
        for (auto p = counting.rbegin(); p != counting.rend(); ++p) {
            auto [a, b] = *p;
            // Any entry b has of its own goes first, so that pooling it in a's place cannot list
            // it twice.
            RemoveFromPool(ClassIdOf(*b), b);
            // Only a unit that is ours now stays in the pool.
            if (RemoveFromPool(ClassIdOf(*a), a) && b->GetOwner() == mComputerPlayer) PoolUnit(*b);
        }
    for (auto& [id, r] : mRequests)
        for (auto p = counting.rbegin(); p != counting.rend(); ++p) {
            auto [a, b] = *p;
            // b also loses a place it already had in this request; otherwise taking over a's entry
            // would fill two entries with one unit.
            if (r->RemoveUnit(b) && IsMilitaryClass(b->GetClass())) {
                LeaveContinentGroups(*b);
                SetCode(*b, kzvcpCodeGivenUp);
            }
            if (b->GetOwner() == mComputerPlayer)
                r->ReplaceUnit(a, *b);
            else
                r->RemoveUnit(a);
        }
    for (auto p = pairs.rbegin(); p != pairs.rend(); ++p) {
        auto [a, b] = *p;
        if (a == nullptr || b == nullptr || a->GetClass() == nullptr || b->GetClass() == nullptr) continue;
        const auto citizen = [](const ZVUnitClass* c) { return c->mKind == 6 || c->mKind == 22; };
        // What remains are units that changed from another owner to this player, with citizens
        // left out on both sides. A nearby sub-group has first call on them; the rest go to
        // requests or the pool.
        if (citizen(a->GetClass()) || b->GetOwner() != mComputerPlayer || a->GetOwner() == mComputerPlayer) continue;
        if (!ZVCPCombatManager::IsCombatUnitClass(b->GetClass()) || citizen(b->GetClass())) continue;
        if (mPeers.mAddUnitToNearbySubGroup && mPeers.mAddUnitToNearbySubGroup(*b)) continue;
        ReturnUnit(*b);
    }
}

// Works out how much population to give up, without removing anything. The excess of citizens is
// the base; at the population limit, pending transports can raise it so that there is room to
// build them.
ZVCPPersonnel::Trim ZVCPPersonnel::ComputePopulationTrim() const
{
    ZVComputerPlayer& player = *mComputerPlayer;
    Trim trim;
    float ratio = 0.0f;
    int32_t citizens = 0;
    trim.mCitizens = ZVCPCountExcessCitizens(player, ratio, citizens);
    const int32_t limit = player.GetPopulationLimit(false);
    // Without a limit there is nothing to make room under.
    if (limit > 0 && player.mPopulation >= limit) {
        ZVCPUGatherTransportUnitsCount transports(&player, true, true);
        player.GetUnitManager().ForEachUnit(transports);
        if (transports.mUnitCount <= 5 && transports.mPendingCount > trim.mCitizens) {
            // With more than 6 citizens the room comes from them: an excess of -2 is first raised
            // to 0 and becomes 5. Otherwise the military pays the overshoot plus 5, so a
            // population of 103 under a limit of 100 adds 8.
            if (citizens > 6)
                trim.mCitizens = std::max(trim.mCitizens, 0) + 5;
            else
                trim.mMilitary += player.mPopulation - limit + 5;
        }
    }
    trim.mPopulation = std::max(trim.mCitizens, 0) + trim.mMilitary;
    return trim;
}

// A total of zero or less ends here, before the player's units are gone through.
void ZVCPPersonnel::TrimPopulation()
{
    const Trim trim = ComputePopulationTrim();
    if (trim.mPopulation <= 0) return;
    ZVAIFOUnitsToKillForMilitary kill(mComputerPlayer, trim.mCitizens, 0, trim.mMilitary);
    kill.mPopulationToRemove = trim.mPopulation;
    mComputerPlayer->RemoveUnits(kill);
}

// Trims population, winds up expired requests, unloads pooled transports and sets the time of the
// next round.
void ZVCPPersonnel::Update(uint32_t now)
{
    if (mPeers.mTrimPopulation)
        mPeers.mTrimPopulation();
    else
        TrimPopulation();
    for (auto it = mRequests.begin(); it != mRequests.end();) {
        ZVCPPersonnelRequest* r = it->second;
        // A request expiring exactly now counts as expired. It loses its open class entries but
        // lives on while other entries remain, and passes through here again each round until it
        // is empty.
        if (r->mExpiryTime > now) {
            ++it;
            continue;
        }
        r->CancelOpenEntries();
        if (!r->mEntries.empty()) {
            ++it;
            continue;
        }
        it = mRequests.erase(it);
        r->Dereference();
    }
    // Transports are collected first, because TakeUnit erases from the pool and could invalidate
    // the iterator of a loop still running over it.
    std::vector<ZVComplexUnit*> loaded;
    for (auto it = mUnitPool.begin(); it != mUnitPool.end();) {
        ZVComplexUnit* unit = it->second.mUnit;
        if (unit == nullptr) {
            it = mUnitPool.erase(it);
            continue;
        }
        if (!unit->mCargo.empty()) loaded.push_back(unit);
        ++it;
    }
    for (auto u = loaded.rbegin(); u != loaded.rend(); ++u) {
        if (!mPeers.mUnloadTransportOnLand) break;
        mPeers.mUnloadTransportOnLand(**u);
        // A unit that counts as new after unloading is withdrawn, in line with AddIdleUnit, which
        // does not take new units in.
        if (mPeers.mIsNewUnit && mPeers.mIsNewUnit(**u)) TakeUnit(**u);
    }
    if (mPeers.mKeepPower53Unit) mPeers.mKeepPower53Unit(now);
    mNextUpdateTime = now + kzvcpPersonnelInterval;
}

// ---- saved state ----

void ZVCPPersonnel::Visit(ZVArchive& a)
{
    uint32_t count = uint32_t(mUnitPool.size());
    if (!a.Count("mUnitPool-Size", count, kzvcpMaxPoolEntries, 8)) return;
    if (a.IsReading()) {
        // This empties the requests and deferred ids as well, so the later sections need no
        // clearing. It comes after the count is accepted, so a refused count leaves the present
        // state alone.
        Clear();
        for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
            uint32_t classId = 0, unitId = 0;
            a.U32("mUnitPool.mClassID", classId);
            a.U32("mUnitPool.mUnitID", unitId);
            // Entries were written in key order, so the hint at the end fits and units of one
            // class keep their saved order.
            if (!a.Failed()) mUnitPool.emplace_hint(mUnitPool.end(), classId, PoolEntry{nullptr, unitId});
        }
    } else {
        for (auto& [classId, entry] : mUnitPool) {
            // Copied because map keys are const, while the archive takes a variable it could also
            // read into.
            uint32_t c = classId;
            uint32_t id = entry.mUnit != nullptr ? entry.mUnit->GetID() : entry.mUnitID;
            a.U32("mUnitPool.mClassID", c);
            a.U32("mUnitPool.mUnitID", id);
        }
    }
    if (a.Failed()) return;
    count = uint32_t(mRequests.size());
    if (!a.Count("mRequests-Size", count, kzvcpMaxPersonnelRequests, 4 + 4 + 4 + 4 + 2 + 4 + 8 + 8)) return;
    if (a.IsReading()) {
        for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
            uint32_t id = 0;
            a.U32("mRequests.mID", id);
            if (a.Failed()) break;
            // A repeated id fails the whole record: the map would not take a second request under
            // the same key, and the new object would be left without an owner.
            if (mRequests.count(id) != 0) {
                a.Fail();
                break;
            }
            auto* r = new ZVCPPersonnelRequest(this, id);
            // A request whose record failed is still kept (then dropped
            // with the refused record).
            mRequests.emplace(id, r);
            r->Visit(a);
        }
    } else {
        for (auto& [id, r] : mRequests) {
            uint32_t key = id;
            a.U32("mRequests.mID", key);
            r->Visit(a);
        }
    }
    if (a.Failed()) return;
    a.U32("mNextRequestId", mNextRequestId);
    count = uint32_t(mDeferredUnitIds.size());
    if (!a.Count("mDeferredUnitIds-Size", count, kzvcpMaxDeferredUnits, 4)) return;
    if (a.IsReading()) {
        for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
            uint32_t id = 0;
            a.U32("mDeferredUnitIds", id);
            if (!a.Failed()) mDeferredUnitIds.insert(id);
        }
    } else {
        for (uint32_t id : mDeferredUnitIds) a.U32("mDeferredUnitIds", id);
    }
    // Appended: a reloaded game updates when the unbroken one does.
    a.U32("mNextUpdateTime", mNextUpdateTime);
}

// Runs after the whole record is read, when the world can resolve ids. The pool is restored first,
// then each request, and finally units delivered more than once are reduced to one entry.
long ZVCPPersonnel::RepairAfterLoad(uint32_t a, uint32_t b)
{
    std::set<const ZVComplexUnit*> seen;
    for (auto it = mUnitPool.begin(); it != mUnitPool.end();) {
        PoolEntry& entry = it->second;
        if (entry.mUnit == nullptr) {
            ZVComplexUnit* unit = LookUpUnit(entry.mUnitID);
            // Only the player's own units come back to the pool.
            if (unit == nullptr || unit->GetOwner() != mComputerPlayer || seen.count(unit) != 0) {
                it = mUnitPool.erase(it);
                continue;
            }
            unit->Reference();
            entry.mUnit = unit;
        }
        seen.insert(entry.mUnit);
        ++it;
    }
    long result = 0;
    for (auto& [id, r] : mRequests) result = r->RepairAfterLoad(a, b);
    std::set<const ZVComplexUnit*> delivered;
    for (auto& [id, r] : mRequests) {
        bool lost = false;
        for (std::size_t i = r->mEntries.size(); i-- > 0;) {
            const ZVComplexUnit* unit = r->mEntries[i].mUnit;
            if (unit == nullptr) continue;
            // The first entry met keeps the unit, which favours the request with the lower id. The
            // others are erased, and the filled count is lowered here because EraseEntry leaves it
            // alone.
            if (delivered.insert(unit).second) continue;
            r->EraseEntry(i);
            --r->mFilledCount;
            lost = true;
        }
        if (lost) r->UpdateFillFraction();
    }
    return result;
}

// Summing goes through Visit, so a field added there is covered by save, checksum and dump alike.
void ZVCPPersonnel::GetChecksum(ESChecksum& checksum)
{
    ZVArchive summer = ZVArchive::Summer(checksum);
    Visit(summer);
}

void ZVCPPersonnel::WriteOutOfSynchDump(std::FILE* out)
{
    ZVCPDumpFields(out, [this](ZVArchive& a) { Visit(a); });
}

// Kills the player's units of one unit set, once the epoch is reached and their tech is
// researched, unless every human player can see them. Without human players nothing happens. The
// player at index 0 is left out of the search.
void ZVCPPersonnel::RemoveUnitsUnexploredByHumans()
{
    constexpr int32_t kFirstEpoch = 8;
    constexpr uint32_t kRemovedUnexploredSet = 356;
    std::vector<const ZVPlayer*> humans;
    for (uint32_t n = gWorld.GetPlayerCount(); n-- > 1;)
        if (const auto* p = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(n)); p != nullptr && p->IsHuman())
            humans.push_back(p);
    ZVTechTree* tree = mComputerPlayer->GetTechTree();
    if (humans.empty() || tree == nullptr || tree->mCurrentEpoch < kFirstEpoch) return;
    std::vector<ZVComplexUnit*> doomed;
    // Units are gathered first and killed afterwards, since a death could alter the linked list
    // being walked.
    for (RTSUnit* u = mComputerPlayer->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        auto* unit = dynamic_cast<ZVComplexUnit*>(u);
        const ZVUnitClass* c = unit != nullptr ? unit->GetClass() : nullptr;
        if (c == nullptr || unit->mHitPoints <= 0 || !c->IsInUnitSet(kRemovedUnexploredSet)) continue;
        const ZVTechTreeNode* node = tree->GetNode(c->mTechNodeId);
        if (node == nullptr || node->mResearched == 0) continue;
        // One human who cannot see the unit is enough: with two humans, of whom one sees it, the
        // unit still goes.
        const bool unexplored = std::any_of(humans.begin(), humans.end(), [unit](const ZVPlayer* h) {
            return !ZVUUIsUnitVisibleToPlayer(*unit, h, 1);
        });
        if (!unexplored) continue;
        unit->Reference();
        doomed.push_back(unit);
    }
    // Held while they go: a death may take another doomed unit with it.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        if ((*it)->mHitPoints > 0) (*it)->Die(true, false, false, false, 0);
    for (ZVComplexUnit* unit : doomed) unit->ReleaseReference();
}
