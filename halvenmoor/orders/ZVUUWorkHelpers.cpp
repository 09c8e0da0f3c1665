/*
 * Turns a gatherer's load into player resources and picks the gatherer to let in at a resource. A
 * delivery runs in a fixed order: the computer player's bonus, the gather rate, the building's
 * bonus, then the split, with later steps working on the amount the earlier ones left. Answers
 * from the rest of the game come through two shared hook tables, and an empty hook leaves its step
 * without effect. The search walks the units near the resource and matches them by state and
 * current goal.
 */
#include "halvenmoor/orders/ZVUUWorkHelpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayerResources.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/units/ZVUnit.h"

namespace {

constexpr int32_t kWaitForOpenPosition = 4026;
constexpr int32_t kNavalCitizenKind = 22;
constexpr uint32_t kFarmAttribute = 53;
// Compared with a squared distance, so the reach itself is about 4.47 map units.
constexpr float kBonusReach2 = 20.0f;
constexpr int32_t kFood = 2, kWood = 3, kGold = 5, kIron = 6;
// The gathered-amount statistics of food, wood, stone and gold, and the
// total delivered by computer players.
constexpr uint32_t kGatheredStatistic[] = {7, 8, 10, 9};
constexpr uint32_t kDeliveredStatistic = 25;

// Looks at the current goal only; null when there is none or it is of another type.
const ZVUGGather* GatherGoal(const ZVComplexUnit& u)
{
    const ZVUnitGoal* g = u.GetCurrentGoal();
    return g != nullptr && g->GetType() == kzvGoalGather ? dynamic_cast<const ZVUGGather*>(g) : nullptr;
}

bool IsFarm(const ZVUnit* u) { return u != nullptr && u->GetClass() != nullptr && u->GetClass()->mClassFlags.Test(kFarmAttribute); }

// Squared and without the height difference, to be compared with kBonusReach2 without a square
// root.
float Distance2D2(const ZVUnit& a, const ZVUnit& b)
{
    const float dx = a.GetPosition3D().GetX() - b.GetPosition3D().GetX();
    const float dy = a.GetPosition3D().GetY() - b.GetPosition3D().GetY();
    return dx * dx + dy * dy;
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int32_t RoundHalfUp(double v) { return int32_t(std::floor(v + 0.5)); }

// A null player, or one that is not a ZVPlayerResources, fails the cast and the amount is dropped
// silently.
void Add(RTSPlayer* player, int32_t kind, int32_t amount)
{
    if (auto* resources = dynamic_cast<ZVPlayerResources*>(player)) resources->AddResource(kind, amount);
}

// The resource the gatherer last worked at: its gather goal's, else the
// one it remembers.
const ZVUnit* RememberedResource(const ZVComplexUnit& u)
{
    if (const ZVUGGather* g = GatherGoal(u); g != nullptr && g->GetResource() != nullptr) return g->GetResource();
    return ZVLastWorkSite(u);
}

} // namespace

ZVDropOffHooks& ZVGetDropOffHooks()
{
    // Created on the first call and returned by reference, so hooks set through it stay set for
    // later deliveries.
    static ZVDropOffHooks hooks;
    return hooks;
}

ZVWaitingGathererHooks& ZVGetWaitingGathererHooks()
{
    static ZVWaitingGathererHooks hooks;
    return hooks;
}

bool ZVUUAcceptsResourceType(const ZVComplexUnit& storage, int32_t type)
{
    const ZVUnitClass* c = storage.GetClass();
    return c != nullptr && (c->mResourceType == 1 || c->mResourceType == type);
}

bool ZVUUIsDropOffForLoad(const ZVComplexUnit& building, const ZVComplexUnit& gatherer)
{
    return gatherer.mResourceAmount > 0 && building.mHitPoints > 0 && building.mConstructionComplete != 0 &&
           ZVUUAcceptsResourceType(building, gatherer.mResourceType);
}

void ZVUUDropOffResources(ZVComplexUnit& gatherer, ZVComplexUnit& building)
{
    const ZVDropOffHooks& hooks = ZVGetDropOffHooks();
    RTSPlayer* player = gatherer.GetOwner();
    const int32_t kind = gatherer.mResourceType;
    // Read before the bonus joins the load, because the statistics at the end need the amount
    // without it.
    const int32_t carried = gatherer.mResourceAmount;
    const bool computer = hooks.mIsComputerPlayer != nullptr && hooks.mIsComputerPlayer(player);

    // 1. A computer player's bonus joins the load.
    int32_t bonus = 0;
    if (computer && hooks.mGatherBonus != nullptr) {
        bonus = hooks.mGatherBonus(player, kind, carried);
        // Added as unsigned so that an overflow wraps instead of being undefined.
        gatherer.mResourceAmount = int32_t(uint32_t(gatherer.mResourceAmount) + uint32_t(bonus));
    }
    // 2. The game's gather rate.
    const float factor = hooks.mGatherRateFactor != nullptr ? hooks.mGatherRateFactor() : 1.0f;
    // The rate also scales the bonus: 10 carried plus a bonus of 5 at a factor of 1.5 is 22.5, so
    // n is 23.
    int32_t n = RoundHalfUp(double(factor * float(gatherer.mResourceAmount)));

    // 3. The building's delivery bonus for a load from close by.
    const ZVUnit* resource = RememberedResource(gatherer);
    const bool mineral = kind >= 4 && kind <= 6;
    const bool farmFood = kind == kFood && IsFarm(resource);
    // The distance runs from the building to the resource, not to the gatherer. Wood, and food
    // from anything but a farm, get no delivery bonus.
    if (hooks.mDeliveryBonus != nullptr && resource != nullptr && (mineral || farmFood) &&
        Distance2D2(building, *resource) <= kBonusReach2) {
        const float v = hooks.mDeliveryBonus(gatherer, building, *resource, kind);
        if (v > 0.0f) {
            // Works on the amount already rounded: n = 23 with v = 0.25 is 28.75, so 29.
            n = RoundHalfUp(double((v + 1.0f) * float(n)));
            if (hooks.mBonusDeliveryEffect != nullptr) hooks.mBonusDeliveryEffect(gatherer);
        }
    }

    // 4. Shared delivery under the civilisation's power, else all of it to
    // the gatherer's owner.
    float shares[3] = {0, 0, 0};
    const bool shared = hooks.mDeliveryShares != nullptr && hooks.mDeliveryShares(player, shares);
    const ZVUnitClass* gc = gatherer.GetClass();
    // A share of -1 means no split; otherwise it is the index into shares, and shareKind is the
    // resource the split-off part becomes.
    int32_t share = -1, shareKind = kGold;
    if (shared) {
        // The order decides: a naval citizen carrying wood uses share 0, not share 1. The farm
        // case asks the current goal alone, not the remembered resource.
        if (kind == kWood) {
            share = 0;
        } else if (gc != nullptr && gc->mKind == kNavalCitizenKind) {
            share = 1;
        } else if (const ZVUGGather* g = GatherGoal(gatherer); g != nullptr && IsFarm(g->GetResource())) {
            share = 2;
            shareKind = kIron;
        }
    }
    if (share >= 0) {
        // Rounding down and paying n - m keeps the total at n: 29 with a share of 0.25 gives 7 of
        // shareKind and 22 of the carried kind.
        const int32_t m = int32_t(std::floor(double(float(n) * shares[share])));
        Add(building.GetOwner(), kind, n - m);
        Add(building.GetOwner(), shareKind, m);
    } else {
        Add(player, kind, n);
    }

    // 6. A computer player's statistics and resource manager.
    if (computer) {
        if (hooks.mNoteDropOff != nullptr) hooks.mNoteDropOff(gatherer, building, kind, bonus);
        auto* resources = dynamic_cast<ZVPlayerResources*>(player);
        ZVPlayerStatistics* stats = resources != nullptr ? resources->GetResourceStatistics() : nullptr;
        if (stats != nullptr && kind != 0 && bonus > 0) {
            // The table has entries for kinds 2 to 5 only, so iron (6) must stay out. A quarter of
            // the bonus counts: 10 carried with a bonus of 8 adds 12.
            if (kind >= kFood && kind <= kGold)
                stats->IncreaseStatistic(kGatheredStatistic[kind - kFood],
                                         uint32_t(RoundHalfUp(double(float(bonus) * 0.25f + float(carried)))));
            stats->SetStatistic(kDeliveredStatistic, stats->GetStatistic(kDeliveredStatistic) + uint32_t(carried));
        }
    }
    // 7. The load is gone.
    gatherer.mResourceAmount = 0;
}

ZVComplexUnit* ZVUUFindWaitingGatherer(const ZVUnit& resource)
{
    const ZVWaitingGathererHooks& hooks = ZVGetWaitingGathererHooks();
    // Leaves before the random draw, so a suspended search does not advance the generator.
    if (hooks.mSuspended != nullptr && hooks.mSuspended()) return nullptr;
    const ZVUnitClass* rc = resource.GetClass();
    // A resource without a class, or with a tile size below 1, is treated as one tile.
    const int32_t size = std::max(rc != nullptr ? rc->mTileSize : 1, 1);
    ZVTileList tiles;
    ZVUUAppendTilesAroundSquareWithCorners(true, resource.GetTileX(), resource.GetTileY(), size, tiles, false);
    ZVUnitList units;
    ZVUUCollectUnitsOnTiles(tiles, units);
    // Drawn even when no unit is near, so the number of draws does not depend on who waits.
    // Without a physics thread the seed is 0.
    const double draw = gPhysicsThread != nullptr ? gPhysicsThread->GenerateRandom() : 0.0;
    ZVPhysics::PermuteList(units, uint32_t(std::floor(draw + 0.5)));
    for (ZVComplexUnit* u : units) {
        if (u == nullptr || u->GetStateCode() != kWaitForOpenPosition) continue;
        const ZVUGGather* g = GatherGoal(*u);
        if (g != nullptr && g->GetResource() == &resource) return u;
    }
    return nullptr;
}
