/*
 * Keeps the aircraft traffic of a list of airports: requests enter a landing or a takeoff queue
 * through AddRequest, and Update works the queues off, granting clearance, dropping finished or
 * dead aircraft and sending landings elsewhere when room runs out. Room is worked out afresh from
 * the airport's free capacity and its two queues, so requests act as reservations. Listed airports
 * and queued aircraft are held by reference, and the code that takes an entry out also gives that
 * reference back. After a load the lists hold bare ids until ResolveUnitIds turns them into units;
 * the queues must not be worked before that.
 */
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/world/ZVAirTrafficControl.h"

#include <algorithm>

#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// A missing unit or one without a class weighs 0, so sums over the queues need no checks of their
// own.
int32_t WeightOf(const ZVComplexUnit* unit)
{
    return unit != nullptr && unit->GetClass() != nullptr ? unit->GetClass()->mOccupancy : 0;
}

int32_t CapacityOf(const ZVComplexUnit* unit)
{
    return unit != nullptr && unit->GetClass() != nullptr ? unit->GetClass()->mGarrisonCapacity : 0;
}

// Compares pointers, not ids. This decides whether a queued aircraft sits inside the airport or is
// still outside, which flips its sign in GetFreeCargoWeight.
bool Holds(const ZVComplexUnit& holder, const ZVComplexUnit* unit)
{
    return std::find(holder.mCargo.begin(), holder.mCargo.end(), unit) != holder.mCargo.end();
}

// Left squared because the result is used just for ordering airports by nearness, where the root
// would change nothing.
float DistanceSquared(const ZVComplexUnit& a, const ZVComplexUnit& b)
{
    const float dx = float(a.GetTileX() - b.GetTileX()), dy = float(a.GetTileY() - b.GetTileY());
    return dx * dx + dy * dy;
}

void Kill(ZVComplexUnit* unit) { unit->Die(true, false, false, false, 0); }

} // namespace

// Gives back the references of the queues and the airports. Clearance flags stay as they are here,
// unlike in RemoveRequests.
ZVAirTrafficControl::~ZVAirTrafficControl()
{
    for (Airport& airport : mAirports) {
        for (Request& r : airport.mLandingRequests)
            if (r.mUnit != nullptr) r.mUnit->ReleaseReference();
        for (Request& r : airport.mTakeoffRequests)
            if (r.mUnit != nullptr) r.mUnit->ReleaseReference();
        if (airport.mUnit != nullptr) airport.mUnit->ReleaseReference();
    }
}

// A null unit finds nothing, even between Load and ResolveUnitIds when the airports' own mUnit is
// null. The pointer returned goes stale as soon as mAirports grows or shrinks.
ZVAirTrafficControl::Airport* ZVAirTrafficControl::Find(const ZVComplexUnit* unit)
{
    for (Airport& airport : mAirports)
        if (airport.mUnit == unit && unit != nullptr) return &airport;
    return nullptr;
}

bool ZVAirTrafficControl::HasAirport(const ZVComplexUnit* unit) const
{
    for (const Airport& airport : mAirports)
        if (airport.mUnit == unit && unit != nullptr) return true;
    return false;
}

void ZVAirTrafficControl::CancelRequests(ZVComplexUnit* airportUnit, ZVComplexUnit* aircraft)
{
    // RemoveRequests reads a null aircraft as everyone, so passing null on would empty the queues.
    if (aircraft == nullptr) return;
    if (airportUnit != nullptr) {
        RemoveRequestsAt(airportUnit, aircraft);
        return;
    }
    for (Airport& airport : mAirports) RemoveRequests(airport, aircraft);
}

bool ZVAirTrafficControl::HasRequest(const ZVComplexUnit* aircraft, bool landing) const
{
    for (const Airport& airport : mAirports)
        for (const Request& r : landing ? airport.mLandingRequests : airport.mTakeoffRequests)
            if (r.mUnit == aircraft && aircraft != nullptr) return true;
    return false;
}

// Adding an airport twice does nothing, which keeps its capacity from being counted twice in
// mMaxCargoWeight. RemoveAirportAt takes the same amount off again, and relies on the unit's class
// still giving that capacity.
void ZVAirTrafficControl::AddAirport(ZVComplexUnit* unit)
{
    if (unit == nullptr || HasAirport(unit)) return;
    unit->Reference();
    Airport airport;
    airport.mUnit = unit;
    mAirports.push_back(std::move(airport));
    mMaxCargoWeight += CapacityOf(unit);
}

// Withdraws one aircraft from both queues, or all of them when aircraft is null. The queues are
// rebuilt from the requests that stay, so the order among those is unchanged.
void ZVAirTrafficControl::RemoveRequests(Airport& airport, const ZVComplexUnit* aircraft)
{
    for (auto* queue : {&airport.mLandingRequests, &airport.mTakeoffRequests}) {
        std::deque<Request> kept;
        for (Request& r : *queue) {
            if (aircraft == nullptr || r.mUnit == aircraft) {
                // The flag is cleared before the reference goes, since the unit may not outlive
                // the release.
                r.mUnit->mClearanceGranted = 0;
                r.mUnit->ReleaseReference();
            } else {
                kept.push_back(r);
            }
        }
        queue->swap(kept);
    }
}

void ZVAirTrafficControl::RemoveRequestsAt(ZVComplexUnit* airport, ZVComplexUnit* aircraft)
{
    if (Airport* a = Find(airport)) RemoveRequests(*a, aircraft);
}

// Queues a request and returns 0, or a refusal code. Code 1 means landing and anything else joins
// the takeoff queue. While the used weight exceeds the maximum, just code 0 is accepted.
long ZVAirTrafficControl::AddRequest(ZVComplexUnit* airportUnit, ZVComplexUnit* aircraft, uint32_t code)
{
    if (aircraft == nullptr) return kzvAirNoAirport;
    if (mUsedCargoWeight > mMaxCargoWeight && code != 0) return kzvAirNoAirport;
    Airport* airport = Find(airportUnit);
    if (airport == nullptr) return kzvAirNoAirport;
    // Earlier requests go first, so an aircraft asking again is not counted against itself and is
    // queued once per airport. A refusal for lack of room therefore still leaves it without its
    // old request here.
    RemoveRequests(*airport, aircraft);
    // Landing may use up the room exactly: with 2 free a weight of 2 leaves 0 and is accepted, a
    // weight of 3 leaves -1 and is refused.
    if (code == 1 && GetFreeCargoWeight(*airport) - WeightOf(aircraft) < 0) return kzvAirNoRoom;
    (code == 1 ? airport->mLandingRequests : airport->mTakeoffRequests).push_back({aircraft, code});
    // A new request starts without clearance; Update grants it when the aircraft's turn comes.
    aircraft->mClearanceGranted = 0;
    aircraft->Reference();
    return 0;
}

// Removes the first takeoff request found and stops there. Returning at once matters, because the
// erase invalidates the iterator that drives the loop.
bool ZVAirTrafficControl::CancelTakeoffRequest(ZVComplexUnit* aircraft)
{
    for (Airport& airport : mAirports)
        for (auto it = airport.mTakeoffRequests.begin(); it != airport.mTakeoffRequests.end(); ++it)
            if (it->mUnit == aircraft) {
                aircraft->mClearanceGranted = 0;
                airport.mTakeoffRequests.erase(it);
                aircraft->ReleaseReference();
                return true;
            }
    return false;
}

// Withdraws takeoff requests of idle aircraft that match the filter, and tells whether at least
// one went. Aircraft in another state keep their place even when they match.
bool ZVAirTrafficControl::ClearAirportCommands(ZVComplexUnit* airportUnit, uint32_t filter)
{
    Airport* airport = Find(airportUnit);
    if (airport == nullptr) return false;
    auto matches = [filter](const ZVComplexUnit& u) {
        const ZVUnitClass* c = u.GetClass();
        // An aircraft without a class counts as type 0, so filter 0 is the one that takes it. Type
        // 20 is split by class flag 32: filter 2 wants it clear, filter 4 wants it set.
        const int32_t type = c != nullptr ? c->mUnitType : 0;
        const bool flag32 = c != nullptr && c->mClassFlags.Test(32);
        switch (filter) {
        case 0: return true;
        case 1: return type == 5;
        case 2: return type == 20 && !flag32;
        case 3: return type == 42;
        case 4: return type == 20 && flag32;
        default: return false;
        }
    };
    bool removed = false;
    std::deque<Request> kept;
    for (Request& r : airport->mTakeoffRequests) {
        if (matches(*r.mUnit) && r.mUnit->GetStateCode() == kzvStateIdle) {
            r.mUnit->mClearanceGranted = 0;
            // The launch slot, and the next launch the airport's own step
            // reads, let go of it.
            if (Holds(*airportUnit, r.mUnit)) {
                if (airportUnit->mWordU == int32_t(r.mUnit->GetID())) airportUnit->mWordU = -1;
                if (airportUnit->mEconomy.mNextLaunchId == r.mUnit->GetID()) airportUnit->mEconomy.mNextLaunchId = 0xFFFFFFFFu;
            }
            r.mUnit->ReleaseReference();
            removed = true;
        } else {
            kept.push_back(r);
        }
    }
    airport->mTakeoffRequests.swap(kept);
    return removed;
}

// Counts the airport's free capacity as if its queues were done: landings still outside take room,
// departures still inside give theirs back. With 2 free, two inbound aircraft of weight 1 and one
// held departure of weight 1, the result is 2 - 1 - 1 + 1 = 1. It can go below zero when capacity
// shrinks after requests were accepted.
int32_t ZVAirTrafficControl::GetFreeCargoWeight(const Airport& airport) const
{
    const ZVComplexUnit& unit = *airport.mUnit;
    int32_t free = unit.mFreeCapacity;
    // A landing aircraft already in the cargo is skipped, as its weight is taken to be in
    // mFreeCapacity by then.
    for (const Request& r : airport.mLandingRequests)
        if (!Holds(unit, r.mUnit)) free -= WeightOf(r.mUnit);
    for (const Request& r : airport.mTakeoffRequests)
        if (Holds(unit, r.mUnit)) free += WeightOf(r.mUnit);
    return free;
}

// Lists airports with room, nearest to leaveOut first. The unit serves both as the point to
// measure from and as the airport to skip, so an aircraft can be passed just to get distances from
// it.
void ZVAirTrafficControl::FindFreeAirports(const ZVComplexUnit* leaveOut, std::vector<FreeAirports>& out) const
{
    out.clear();
    for (const Airport& airport : mAirports) {
        const int32_t free = GetFreeCargoWeight(airport);
        if (free <= 0 || airport.mUnit == leaveOut) continue;
        out.push_back({airport.mUnit, leaveOut != nullptr ? DistanceSquared(*leaveOut, *airport.mUnit) : 0.0f, free});
    }
    // The stable sort keeps equally distant airports in the order they were added, so the choice
    // among them is repeatable. With no leaveOut all distances are 0 and that order is the whole
    // result.
    std::stable_sort(out.begin(), out.end(),
                     [](const FreeAirports& a, const FreeAirports& b) { return a.mDistanceSquared < b.mDistanceSquared; });
}

// Picks the nearest airport whose free weight covers the aircraft, or null when none does or the
// used weight exceeds the maximum. Nothing is reserved; a later AddRequest checks the room again.
ZVComplexUnit* ZVAirTrafficControl::FindAirportFor(ZVComplexUnit* aircraft) const
{
    if (mUsedCargoWeight > mMaxCargoWeight) return nullptr;
    std::vector<FreeAirports> free;
    FindFreeAirports(aircraft, free);
    for (const FreeAirports& entry : free)
        if (entry.mFreeCargoWeight >= WeightOf(aircraft)) return entry.mAirport;
    return nullptr;
}

// Position 0 is the front of the queue. Just the aircraft's home airport is searched, so a request
// queued at another airport gives -1.
int32_t ZVAirTrafficControl::GetQueuePosition(const ZVComplexUnit* aircraft, bool landing) const
{
    if (aircraft == nullptr) return -1;
    for (const Airport& airport : mAirports) {
        if (airport.mUnit != ZVHomeAirport(*aircraft)) continue;
        const auto& queue = landing ? airport.mLandingRequests : airport.mTakeoffRequests;
        for (size_t i = 0; i < queue.size(); ++i)
            if (queue[i].mUnit == aircraft) return int32_t(i);
        return -1;
    }
    return -1;
}

// Category 2 counts as landed in any state but 1014, while the others must have come to idle.
bool ZVAirTrafficControl::HasLanded(const ZVComplexUnit& aircraft)
{
    const ZVUnitClass* c = aircraft.GetClass();
    if (c != nullptr && c->mCategory == 2) return aircraft.GetStateCode() != 1014;
    return aircraft.GetStateCode() == int32_t(kzvStateIdle);
}

bool ZVAirTrafficControl::IsClearOfAirport(const ZVComplexUnit& airport, const ZVComplexUnit& aircraft)
{
    if (aircraft.mHolder.Get() != nullptr) return false;
    const ZVUnitClass* c = aircraft.GetClass();
    if (c != nullptr && c->mCategory == 1)
        return aircraft.mPosition.GetZ() >= airport.mPosition.GetZ() + 0.05f * c->mCruiseHeight;
    const float dx = aircraft.mPosition.GetX() - airport.mPosition.GetX();
    const float dy = aircraft.mPosition.GetY() - airport.mPosition.GetY();
    const float dz = aircraft.mPosition.GetZ() - airport.mPosition.GetZ();
    return dx * dx + dy * dy + dz * dz > 6.0f;
}

// Sends the aircraft to the first entry with enough room, which is the nearest since the list
// comes sorted. With addRequest a place is queued there too, and a refusal ends the search, so the
// aircraft is destroyed. Callers must keep it alive across the call, as both outcomes run unit
// code.
void ZVAirTrafficControl::Reroute(ZVComplexUnit* aircraft, const std::vector<FreeAirports>& free, bool addRequest)
{
    for (const FreeAirports& entry : free) {
        if (entry.mFreeCargoWeight < WeightOf(aircraft)) continue;
        if (addRequest && AddRequest(entry.mAirport, aircraft, 1) != 0) break;
        aircraft->mRefC.Set(entry.mAirport);
        aircraft->SetState(1021);
        aircraft->RunStateHandler();
        return;
    }
    Kill(aircraft);
}

// One step over the airports. Landing aircraft are granted clearance together, whereas takeoff
// clearance goes to the front of the queue.
void ZVAirTrafficControl::Update()
{
    for (size_t i = 0; i < mAirports.size();) {
        // A dead airport is erased and i stays put, because the next airport has moved into its
        // slot.
        if (mAirports[i].mUnit->mHitPoints < 1) {
            RemoveAirportAt(i);
            continue;
        }
        Airport* airport = &mAirports[i];
        ZVComplexUnit* airportUnit = airport->mUnit;
        // Landing: the walk ends after the first request it removes.
        for (size_t j = 0; j < airport->mLandingRequests.size(); ++j) {
            ZVComplexUnit* aircraft = airport->mLandingRequests[j].mUnit;
            if (aircraft->mHitPoints < 1) {
                airport->mLandingRequests.erase(airport->mLandingRequests.begin() + std::ptrdiff_t(j));
                aircraft->ReleaseReference();
                break;
            }
            aircraft->mClearanceGranted = 1;
            if (HasLanded(*aircraft)) {
                airport->mLandingRequests.erase(airport->mLandingRequests.begin() + std::ptrdiff_t(j));
                aircraft->ReleaseReference();
                break;
            }
            // The aircraft's own reservation is already inside the free weight, so the limit
            // allows for it once more. With a weight of 1, a free weight of -1 leaves it in line
            // and -2 sends it away.
            if (GetFreeCargoWeight(*airport) < -WeightOf(aircraft)) {
                std::vector<FreeAirports> free;
                // Distances are measured from this airport, which is itself left out of the list.
                FindFreeAirports(airportUnit, free);
                // This extra reference keeps the pointer usable while Reroute may destroy the
                // aircraft or run its state handler.
                aircraft->Reference();
                Reroute(aircraft, free, true);
                aircraft->ReleaseReference();
                airport = &mAirports[i]; // AddRequest elsewhere leaves the array in place
            }
        }
        // Takeoff: strictly in queue order.
        auto& takeoffs = airport->mTakeoffRequests;
        while (!takeoffs.empty()) {
            ZVComplexUnit* aircraft = takeoffs.front().mUnit;
            const bool alive = aircraft->mHitPoints >= 1;
            if (alive) aircraft->mClearanceGranted = 1;
            // The first live aircraft not yet clear blocks those behind it. Dead ones fall through
            // and are dropped, and once the front is clear the next gets its clearance within the
            // same call.
            if (alive && !IsClearOfAirport(*airportUnit, *aircraft)) break;
            aircraft->mClearanceGranted = 0;
            takeoffs.pop_front();
            aircraft->ReleaseReference();
        }
        ++i;
    }
}

void ZVAirTrafficControl::RemoveAirport(ZVComplexUnit* unit)
{
    for (size_t i = 0; i < mAirports.size(); ++i)
        if (mAirports[i].mUnit == unit) {
            RemoveAirportAt(i);
            return;
        }
}

// Takes an airport out and settles its aircraft first. Dead ones leave the queues, departures
// still low are destroyed, arrivals are sent on, and what is left is withdrawn. The airport stays
// in mAirports until the end, because the queues hold the references that keep the aircraft alive
// meanwhile.
void ZVAirTrafficControl::RemoveAirportAt(size_t index)
{
    Airport& airport = mAirports[index];
    ZVComplexUnit* unit = airport.mUnit;
    for (auto* queue : {&airport.mLandingRequests, &airport.mTakeoffRequests}) {
        std::deque<Request> kept;
        for (Request& r : *queue) {
            if (r.mUnit->mHitPoints < 1)
                r.mUnit->ReleaseReference();
            else
                kept.push_back(r);
        }
        queue->swap(kept);
    }
    mMaxCargoWeight -= CapacityOf(unit);
    std::vector<FreeAirports> free;
    // The closing airport is still listed, so it is passed as leaveOut to keep it from being
    // offered as a refuge.
    FindFreeAirports(unit, free);
    // The aircraft are held here while they are sent away or destroyed.
    std::vector<Request> takeoffs(airport.mTakeoffRequests.begin(), airport.mTakeoffRequests.end());
    std::vector<Request> landings(airport.mLandingRequests.begin(), airport.mLandingRequests.end());
    for (const Request& r : takeoffs) {
        ZVComplexUnit* a = r.mUnit;
        const float height = a->GetClass() != nullptr ? a->GetClass()->mCruiseHeight : 0.0f;
        // Hits departures that have left the holder but are under 35 percent of their cruise
        // height, so below 3.5 for a height of 10. Those still held are not touched here.
        if (a->mHitPoints >= 1 && a->mHolder.Get() == nullptr && a->mPosition.GetZ() < 0.35f * height) Kill(a);
    }
    // Arrivals get a new home airport and state but no queued request, since addRequest is false.
    for (const Request& r : landings)
        if (r.mUnit->mHitPoints >= 1) Reroute(r.mUnit, free, false);
    RemoveRequests(mAirports[index], nullptr);
    mAirports.erase(mAirports.begin() + std::ptrdiff_t(index));
    // Released last, as the unit was needed above for its capacity and as the point to measure
    // from.
    unit->ReleaseReference();
}

// Carries weights and requests over when units are exchanged. An airplane replaced by an airplane
// keeps its place and code in the queues; one replaced by nothing or by another kind loses its
// requests. Either side of a pair may be null, so a pair with just a new airplane simply adds its
// weight.
void ZVAirTrafficControl::ReplaceUnits(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs)
{
    auto isAirplane = [](const ZVComplexUnit* u) { return u != nullptr && u->GetClass() != nullptr && u->GetClass()->mKind == 3; };
    for (const auto& [oldUnit, newUnit] : pairs) {
        if (isAirplane(oldUnit)) mUsedCargoWeight -= WeightOf(oldUnit);
        if (isAirplane(newUnit)) mUsedCargoWeight += WeightOf(newUnit);
        if (!isAirplane(oldUnit)) continue;
        for (Airport& airport : mAirports) {
            if (!isAirplane(newUnit)) {
                RemoveRequests(airport, oldUnit);
                continue;
            }
            for (auto* queue : {&airport.mLandingRequests, &airport.mTakeoffRequests})
                for (Request& r : *queue)
                    if (r.mUnit == oldUnit) {
                        // The new unit is referenced before the old one is released, which stays
                        // correct even if both are the same unit.
                        newUnit->Reference();
                        r.mUnit = newUnit;
                        oldUnit->ReleaseReference();
                    }
        }
    }
}

// A plain sum that wraps at 32 bits. It catches differing weights, ids and codes, but two queues
// with the same requests in another order give the same value.
uint32_t ZVAirTrafficControl::ComputeChecksum() const
{
    uint32_t sum = uint32_t(mMaxCargoWeight) + uint32_t(mUsedCargoWeight);
    for (const Airport& airport : mAirports) {
        sum += airport.mUnit != nullptr ? airport.mUnit->GetID() : airport.mSavedId;
        for (const auto* queue : {&airport.mLandingRequests, &airport.mTakeoffRequests})
            for (const Request& r : *queue) sum += r.mUnit->GetID() + r.mRequest;
    }
    return sum;
}

// Writes out the values that go into ComputeChecksum, here in queue order, so two dumps can be
// compared line by line.
void ZVAirTrafficControl::DumpOOSInformation(std::FILE* out) const
{
    if (out == nullptr) return;
    std::fprintf(out, "ZVAirTrafficControl::DumpOOSInformation - The max cargo weight is %d\n", int(mMaxCargoWeight));
    std::fprintf(out, "ZVAirTrafficControl::DumpOOSInformation - The used cargo weight is %d\n", int(mUsedCargoWeight));
    for (size_t i = 0; i < mAirports.size(); ++i) {
        const Airport& airport = mAirports[i];
        std::fprintf(out, "ZVAirTrafficControl::DumpOOSInformation - The Airport %d ID is #%08x\n", int(i),
                     airport.mUnit != nullptr ? airport.mUnit->GetID() : airport.mSavedId);
        for (size_t j = 0; j < airport.mLandingRequests.size(); ++j)
            std::fprintf(out,
                         "ZVAirTrafficControl::DumpOOSInformation - The Landing Request %d has a unit ID of #%08x "
                         "with a request of %d\n",
                         int(j), airport.mLandingRequests[j].mUnit->GetID(), int(airport.mLandingRequests[j].mRequest));
        for (size_t j = 0; j < airport.mTakeoffRequests.size(); ++j)
            std::fprintf(out,
                         "ZVAirTrafficControl::DumpOOSInformation - The Takeoff Request %d has a unit ID of #%08x "
                         "with a request of %d\n",
                         int(j), airport.mTakeoffRequests[j].mUnit->GetID(), int(airport.mTakeoffRequests[j].mRequest));
    }
}

// Must not run between Load and ResolveUnitIds, since it reads the id from the airport's unit,
// which is null until then.
long ZVAirTrafficControl::Save(uint32_t, uint32_t, ZVArchive& out)
{
    uint32_t count = uint32_t(mAirports.size());
    out.U32("Airports", count);
    for (Airport& airport : mAirports) {
        uint32_t id = airport.mUnit->GetID();
        out.U32("Airport", id);
        // One count covers both queues. The code saved with each aircraft is enough to sort it
        // back, as 1 marks a landing.
        uint32_t requests = uint32_t(airport.mLandingRequests.size() + airport.mTakeoffRequests.size());
        out.U32("Requests", requests);
        for (const auto* queue : {&airport.mLandingRequests, &airport.mTakeoffRequests})
            for (const Request& r : *queue) {
                uint32_t aircraft = r.mUnit->GetID(), code = r.mRequest;
                out.U32("Aircraft", aircraft);
                out.U32("Request", code);
            }
    }
    out.I32("Max Cargo Weight", mMaxCargoWeight);
    out.I32("Used Cargo Weight", mUsedCargoWeight);
    return out.Result();
}

long ZVAirTrafficControl::Load(uint32_t, uint32_t, ZVArchive& in)
{
    // The loaded control holds ids until ResolveUnitIds; its array starts empty.
    for (Airport& airport : mAirports) {
        // Goes through RemoveRequests so that aircraft queued before the load also lose their
        // clearance.
        RemoveRequests(airport, nullptr);
        if (airport.mUnit != nullptr) airport.mUnit->ReleaseReference();
    }
    mAirports.clear();
    mLoadedRequests.clear();
    uint32_t count = 0;
    if (!in.Count("Airports", count, 100000, 8)) return in.Result();
    for (uint32_t i = 0; i < count; ++i) {
        Airport airport;
        uint32_t requests = 0;
        in.U32("Airport", airport.mSavedId);
        if (!in.Count("Requests", requests, 100000, 8)) return in.Result();
        std::vector<std::pair<uint32_t, uint32_t>> pairs(requests);
        for (auto& [id, code] : pairs) {
            in.U32("Aircraft", id);
            in.U32("Request", code);
        }
        if (in.Failed()) return in.Result();
        mAirports.push_back(std::move(airport));
        // Kept parallel to mAirports: entry i holds the requests of airport i, which
        // ResolveUnitIds depends on.
        mLoadedRequests.push_back(std::move(pairs));
    }
    in.I32("Max Cargo Weight", mMaxCargoWeight);
    in.I32("Used Cargo Weight", mUsedCargoWeight);
    if (in.Failed()) {
        mAirports.clear();
        mLoadedRequests.clear();
        return in.Result();
    }
    // Set after everything has been read, so a failed load leaves nothing for ResolveUnitIds to
    // act on.
    mLoaded = true;
    return 0;
}

// Second half of a load. It does nothing unless a load succeeded, and the flag is cleared first so
// a repeated call is harmless. Airports are rebuilt in saved order and take their references here.
long ZVAirTrafficControl::ResolveUnitIds(UnitLookup lookup, void* context)
{
    if (!mLoaded) return 0;
    mLoaded = false;
    std::vector<Airport> loaded;
    loaded.swap(mAirports);
    for (size_t i = 0; i < loaded.size(); ++i) {
        ZVComplexUnit* unit = lookup != nullptr ? lookup(loaded[i].mSavedId, context) : nullptr;
        if (unit == nullptr) continue; // the airport is gone: its queues go with it
        Airport airport;
        airport.mUnit = unit;
        unit->Reference();
        for (const auto& [id, code] : mLoadedRequests[i]) {
            // The lookup cannot be null here, as it has just found the airport. An aircraft it
            // does not find is left out and the rest keep their order.
            ZVComplexUnit* aircraft = lookup(id, context);
            if (aircraft == nullptr) continue;
            aircraft->Reference();
            (code == 1 ? airport.mLandingRequests : airport.mTakeoffRequests).push_back({aircraft, code});
        }
        mAirports.push_back(std::move(airport));
    }
    mLoadedRequests.clear();
    return 0;
}
