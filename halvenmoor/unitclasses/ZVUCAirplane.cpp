// Airplanes: the cargo a bomber draws and the landing request that retries
// through its owner once a tick.
#include <algorithm>
#include <cstdint>

#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr int32_t kStateSearchForSecondaryTarget = 1017;
constexpr int32_t kStateRequestLanding = 1021;
// A secondary target is sought within this many times the weapon's range.
constexpr float kSecondaryTargetReach = 3.0f;
// The behaviour record's engage-enemies byte.
constexpr size_t kEngageEnemiesByte = 5;

bool EngagesEnemies(const ZVComplexUnit& u)
{
    const ZVUnitBehaviorEntry* behaviour = u.mBehavior;
    if (behaviour == nullptr && u.GetClass() != nullptr) behaviour = &u.GetClass()->mBehaviour;
    return (behaviour != nullptr && behaviour->mFlags[kEngageEnemiesByte] != 0) || u.mCombat.mAlertCounter != 0;
}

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

void ZVUCAirplane::SearchForSecondaryTarget(ZVComplexUnit& u) const
{
    u.mCurrentPhysicsAction = 6;
    auto* attack = dynamic_cast<ZVUGAttackUnit*>(u.GetCurrentGoal());
    if (attack == nullptr || attack->GetType() != kzvGoalAttackUnit) return;
    if (ZVComplexUnit* target = attack->GetTarget()) {
        const bool onMap = target->GetTileX() != krtsNoTile && target->GetTileY() != krtsNoTile;
        const int32_t x = onMap ? target->GetTileX() : u.GetTileX(), y = onMap ? target->GetTileY() : u.GetTileY();
        ZVComplexUnit* next = FindEnemyNear(u, x, y, kSecondaryTargetReach);
        if (next != nullptr && EngagesEnemies(u)) {
            attack->SetTarget(next);
            return;
        }
        if (onMap) {
            // A flight to where the target was, in the attack order's place.
            auto* move = new ZVUGLocation(float(x), float(y), mCruiseHeight, attack->IsCommanded(), true, false, 0.0f,
                                          false, 0, false, false, false);
            u.AssignGoal(move, false, 0);
            GoToState(u, move->GetInitialState());
            return;
        }
    }
    u.ClearGoalQueue(0);
}

ZVUnitClass::ConditionTest ZVUCAirplane::GetAirplaneConditionTest(uint32_t code)
{
    switch (code) {
    case 1003: return [](ZVComplexUnit* u, ZVUnitGoal*) {
        const ZVComplexUnit* airport = u->mRefC.Get();
        return airport == nullptr || airport->mHitPoints <= 0;
    };
    case 1004: return [](ZVComplexUnit* u, ZVUnitGoal*) {
        const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(u->GetCurrentGoal());
        const ZVComplexUnit* target = attack != nullptr && attack->GetType() == kzvGoalAttackUnit ? attack->GetTarget() : nullptr;
        return target != nullptr && target->mHitPoints > 0;
    };
    default: return ZVUnitClass::GetConditionTest(int32_t(code));
    }
}

void ZVUCAirplane::InitializeNewUnit(ZVComplexUnit& u)
{
    ZVUnitClass::InitializeNewUnit(u);
    if (auto* owner = dynamic_cast<ZVPlayer*>(u.GetOwner())) owner->CountAircraftWeight(u, 1);
    if (u.mCruiseAltitude < 0.0f) u.mCruiseAltitude = 0.0f;
}

void ZVUCAirplane::EnterState(ZVComplexUnit& u)
{
    if (u.GetStateCode() == kStateSearchForSecondaryTarget) {
        SearchForSecondaryTarget(u);
        return;
    }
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
