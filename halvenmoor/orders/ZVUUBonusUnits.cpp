/*
 * Picks random unit classes within a cost budget, queues them on a player and later turns a queued
 * list into units near a tile. Candidates come from the player's tech tree as class and price
 * pairs, the draw reduces them to a list of class ids, and that list waits in the player's queue
 * until the spawn step reads it. Choosing must therefore come before spawning, which returns no
 * units when the player has no list. The hit point calculation for replaced units stands apart and
 * shares no state with the rest.
 */
#include "halvenmoor/orders/ZVUUBonusUnits.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/players/ZVClassMediaRequests.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"

// Going from 30 of 120 to a maximum of 50 gives 12.5, rounded to 13; 1 of 1000 to a maximum of 100
// rounds to 0 and is lifted to 1, so a living unit does not die by being replaced.
int32_t ZVUUReplacementHitPoints(int32_t oldHitPoints, int32_t oldMaximum, int32_t newMaximum)
{
    if (oldHitPoints < 1 || oldMaximum <= 0) return newMaximum;
    const float ratio = float(oldHitPoints) / float(oldMaximum);
    const int32_t h = int32_t(std::floor(float(newMaximum) * ratio + 0.5f));
    return h <= 1 ? 1 : h;
}

std::vector<int32_t> ZVUUChooseBonusUnitIds(const std::vector<ZVBonusCandidate>& candidates, int32_t budget,
                                            const std::function<int32_t(int32_t low, int32_t high)>& draw)
{
    std::vector<int32_t> chosen;
    // Without candidates there is nothing to draw (an index of -1 would be
    // read), and the cheapest is the true minimum: a starting bound of
    // 10000 would let a budget above it with every price above it loop for
    // ever.
    if (candidates.empty() || budget <= 0 || !draw) return chosen;
    int32_t cheapest = candidates.front().mCost;
    for (const ZVBonusCandidate& c : candidates) cheapest = std::min(cheapest, c.mCost);
    // A free class would never raise the total, so the loop would run on to its draw limit and
    // collect up to 100000 entries.
    if (cheapest <= 0) return chosen;
    const int32_t last = int32_t(candidates.size()) - 1;
    int64_t total = 0;
    // Both comparisons are strict, so the total stays below the budget and never equals it: with a
    // budget of 100 and one class at 30, three are taken (90), while at a budget of 90 only two
    // are. The limit counts rejected draws too.
    for (uint32_t draws = 0; draws < 100000 && cheapest + total < budget; ++draws) {
        const int32_t i = std::clamp(draw(0, last), 0, last);
        const int32_t cost = candidates[size_t(i)].mCost;
        if (total + cost < budget) {
            chosen.push_back(candidates[size_t(i)].mClassId);
            total += cost;
        }
    }
    return chosen;
}

ZVBonusUnitServices& ZVGetBonusUnitServices()
{
    static ZVBonusUnitServices services;
    return services;
}

std::vector<ZVBonusCandidate> ZVUUCollectBonusCandidates(ZVPlayer& player)
{
    std::vector<ZVBonusCandidate> candidates;
    ZVTechTree* tree = player.GetTechTree();
    if (tree == nullptr) return candidates;
    std::vector<int32_t> ids;
    tree->GetAllNodes(ids);
    const ZVBonusUnitServices& services = ZVGetBonusUnitServices();
    for (const int32_t id : ids) {
        const ZVTechTreeNode* node = tree->GetNode(id);
        if (node == nullptr || node->mData == nullptr || !node->Data().HasFlag(0) || !node->IsAvailable()) continue;
        if (!player.CanUseTechNode(id, 0, 1, false, 3, false, false, nullptr, nullptr)) continue;
        const int32_t classId = node->Data().mUnitClass;
        const ZVUnitClass* c = ZVGetUnitClass(classId);
        if (c == nullptr || c->IsBuilding() || c->mClassFlags.Test(416)) continue;
        if (services.mIsBonusClass != nullptr && !services.mIsBonusClass(*c)) continue;
        // The first accepted node sets a class's price; a node rejected for its price does not
        // block a later one naming the same class.
        if (std::any_of(candidates.begin(), candidates.end(),
                        [classId](const ZVBonusCandidate& k) { return k.mClassId == classId; }))
            continue;
        int64_t cost = 0;
        for (int32_t r = 2; r <= 6; ++r) cost += node->GetCost(r, classId, 1.0f);
        if (cost <= 0) continue;
        candidates.push_back({classId, int32_t(std::min<int64_t>(cost, INT32_MAX))});
    }
    return candidates;
}

void ZVUUChooseBonusUnitClasses(ZVPlayer& player, int32_t budget)
{
    // Without a generator each draw gives index 0, so only the first candidate can be chosen,
    // repeated while it fits.
    URandom* generator = ZVGetUnitServices().mRandom;
    const std::vector<int32_t> chosen =
        ZVUUChooseBonusUnitIds(ZVUUCollectBonusCandidates(player), budget, [generator](int32_t low, int32_t high) {
            return generator != nullptr ? ZVUURandomIntegerBetween(low, high, *generator) : low;
        });
    // Media is requested once per entry, so a class drawn twice is requested twice.
    for (const int32_t id : chosen) ZVRequestClassMediaLoad(player.GetPlayerNumber(), uint32_t(id), false);
    player.QueueBonusUnitClasses(chosen);
}

std::vector<ZVComplexUnit*> ZVUUSpawnBonusUnitsNear(ZVPlayer& player, int32_t tileX, int32_t tileY,
                                                    bool populationLimit)
{
    std::vector<ZVComplexUnit*> made;
    std::vector<int32_t> classes;
    if (!player.GetNextBonusUnitClasses(classes)) return made;
    for (const int32_t id : classes) {
        ZVUnitClass* c = ZVGetUnitClass(id);
        if (c == nullptr) continue;
        GETransformation place;
        if (!ZVUUFindPlacementForClass(*c, tileX, tileY, 2, 3, !player.IsHuman(), false, false, false, place, nullptr,
                                       &made))
            continue;
        // Tested for each entry in turn, so a class without room is passed over and later ones
        // still get their chance.
        if (populationLimit && !player.HasPopulationRoomFor(id)) continue;
        ZVComplexUnit* unit = ZVUUPlaceNewUnit(*c, place.GetPosition(), place.GetYaw(), &player);
        if (unit == nullptr) continue;
        made.push_back(unit);
        ZVRequestClassMediaUnload(player.GetPlayerNumber(), uint32_t(id));
        player.AddStatistic(23, 1);
    }
    // Reached even when each entry was skipped, so a list gets one attempt and does not hold up
    // the next.
    player.DropBonusUnitClasses();
    return made;
}
