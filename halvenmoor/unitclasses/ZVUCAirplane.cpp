// Airplanes: the cargo a bomber draws and the landing request that retries
// through its owner once a tick.
#include <algorithm>
#include <cstdint>

#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr int32_t kStateRequestLanding = 1021;

} // namespace

std::vector<int32_t> ZVUCAirplane::ChooseCargo(const std::vector<std::pair<int32_t, int32_t>>& candidates,
                                               int32_t capacity)
{
    std::vector<int32_t> cargo;
    if (candidates.empty()) return cargo;
    int32_t lightest = candidates.front().second;
    for (const auto& c : candidates) lightest = std::min(lightest, c.second);
    // A weightless candidate would never fill the hold.
    if (lightest <= 0) return cargo;
    URandom* random = ZVGetUnitServices().mRandom;
    int64_t used = 0;
    for (uint32_t draws = 0; used + lightest < capacity && draws < kMaxCargoDraws; ++draws) {
        const int32_t last = int32_t(candidates.size()) - 1;
        const int32_t pick = random != nullptr ? ZVUURandomIntegerBetween(0, last, *random) : 0;
        const auto& c = candidates[size_t(std::clamp(pick, 0, last))];
        if (used + c.second <= capacity) {
            cargo.push_back(c.first);
            used += c.second;
        }
    }
    return cargo;
}

std::vector<int32_t> ZVUCAirplane::ChooseCargo(ZVComplexUnit& unit, const ZVUnitClass& payload, int32_t capacity) const
{
    const auto weight = ZVGetEconomyServices().mCargoWeight;
    std::vector<std::pair<int32_t, int32_t>> candidates;
    for (const ZVUnitClass* c : payload.mRelatedClasses)
        if (c != nullptr) candidates.emplace_back(c->mId, weight != nullptr ? weight(unit.GetOwner(), *c) : 0);
    std::vector<int32_t> cargo = ChooseCargo(candidates, capacity);
    unit.mAmmunition = int32_t(cargo.size());
    return cargo;
}

void ZVUCAirplane::EnterState(ZVComplexUnit& u)
{
    if (u.GetStateCode() != kStateRequestLanding) {
        ZVUnitClass::EnterState(u);
        return;
    }
    const ZVEconomyServices& es = ZVGetEconomyServices();
    u.CreateEvent(148, 0, nullptr, false, false);
    u.mFlags.Clear(26);
    const long queued = es.mRequestLanding != nullptr ? es.mRequestLanding(u) : 9;
    if (queued != 0) {
        ZVComplexUnit* airport = es.mFindAirportWithRoom != nullptr ? es.mFindAirportWithRoom(u) : nullptr;
        if (airport == nullptr) {
            if (u.mHitPoints > 0) u.Die(true, false, false, false, 0);
            return;
        }
        if (es.mSetAirport != nullptr) es.mSetAirport(u, airport);
        // The new request goes in through the owner's deferred change, so a
        // request refused again is retried once a tick, never in a loop.
        if (const auto defer = ZVGetCombatServices().mDeferStateChange) defer(u.GetOwner(), u, kStateRequestLanding, nullptr);
    }
    u.mCombat.mInitialContactHeading = -10000.0f;
}
