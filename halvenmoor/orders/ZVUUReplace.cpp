/*
 * Puts a unit of another class in an old unit's place, swaps build items in producers, and clears
 * or rots units in a square of tiles. ZVUUReplaceUnit does the core work: it places the new unit,
 * carries state across, brings it into the world and then queues the old one for removal. Flagship
 * designation is built on it and sets the mark and the owner's count afterwards. The two square
 * functions share one visitor, which may hand them the same unit more than once.
 */
#include "halvenmoor/orders/ZVUUReplace.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVProduction.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kShipAbilityKind = 26;
constexpr size_t kAbilityKindAt = 104, kAbilityUnitSetAt = 132;
constexpr uint32_t kFlagshipMark = 15;
constexpr uint32_t kFlagshipEvent = 138;
constexpr int32_t kStateIdle = 5000;

// Reads four bytes, lowest first, so 1A 00 00 00 gives 26. The class must have an ability block
// that reaches past offset + 3; ZVUUIsShipClass tests the pointer, and the candidate test calls it
// before reading here.
int32_t AbilityInt(const ZVUnitClass& c, size_t offset)
{
    const auto& b = *c.mSpecialAbility;
    return int32_t(uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8 | uint32_t(b[offset + 2]) << 16 |
                   uint32_t(b[offset + 3]) << 24);
}

} // namespace

bool ZVUUIsShipClass(const ZVUnitClass* c)
{
    return c != nullptr && c->mSpecialAbility && AbilityInt(*c, kAbilityKindAt) == kShipAbilityKind;
}

bool ZVUUIsFlagshipCandidate(const ZVComplexUnit* unit)
{
    if (unit == nullptr) return false;
    const ZVUnitClass* c = unit->GetClass();
    if (!ZVUUIsShipClass(c)) return false;
    const int32_t set = AbilityInt(*c, kAbilityUnitSetAt);
    // A negative set is refused before the cast, which would turn -1 into 4294967295.
    return set >= 0 && c->IsInUnitSet(uint32_t(set)) && !unit->mFlags.Test(kFlagshipMark);
}

int32_t ZVUUDesignateFlagship(ZVComplexUnit* unit)
{
    if (!ZVUUIsFlagshipCandidate(unit) || unit->GetOwner() == nullptr) return kzvTextNoFlagshipCandidate;
    ZVUnitClass* flagshipClass = unit->GetClass()->mAlternativeClass;
    if (flagshipClass == nullptr) return kzvTextNoFlagshipCandidate;
    // The owner's own number is passed, so the unit changes class but not side. A candidate bears
    // no mark, so the replacement leaves the flagship count alone and the one added below is the
    // whole change.
    ZVComplexUnit* made = ZVUUReplaceUnit(unit, unit->GetOwner()->GetPlayerNumber(), flagshipClass);
    if (made == nullptr) return kzvTextNoFlagshipCandidate;
    made->Stop();
    made->SetState(kStateIdle);
    made->SetVelocity(0.0f);
    made->CreateEvent(kFlagshipEvent, 0, nullptr, false, true);
    GE3DPoint at;
    made->GetPosition(at);
    if (const ZVMap* map = ZVGetUnitServices().mMap) map->SnapPointToTerrain(at);
    made->SetPosition(at, true);
    made->mFlags.Set(kFlagshipMark);
    if (auto* player = dynamic_cast<ZVPlayer*>(made->GetOwner())) ++player->mFlagshipCount;
    return 0;
}

ZVComplexUnit* ZVUUReplaceUnit(ZVComplexUnit* old, uint32_t playerNumber, ZVUnitClass* newClass)
{
    if (old == nullptr || newClass == nullptr || old->GetIsQueuedForRemoval()) return nullptr;
    RTSPlayer* oldOwner = old->GetOwner();
    if (oldOwner == nullptr) return nullptr;
    // The old owner's own number needs no lookup. For others the bound is tested before the cast
    // to int8_t, which would turn 257 into 1.
    RTSPlayer* owner = oldOwner->GetPlayerNumber() == playerNumber
                           ? oldOwner
                           : (playerNumber <= krtsMaxPlayerIndex ? gWorld.FindPlayerByNumber(int8_t(playerNumber))
                                                                 : nullptr);
    if (owner == nullptr) return nullptr;
    // Holds the old unit through the world update, the removal queue and the callbacks, which
    // still use it. Each way out from here on has to release it once.
    old->Reference();
    GE3DPoint at;
    old->GetPosition(at);
    ZVComplexUnit* made = ZVUUPlaceNewUnit(*newClass, at, old->mOrientation.GetYaw(), owner);
    if (made == nullptr) {
        old->ReleaseReference();
        return nullptr;
    }
    // Only a ship stays the flagship; the old unit then leaves uncounted.
    if (old->mFlags.Test(kFlagshipMark) && old->GetTile() != nullptr && !ZVUUIsShipClass(newClass)) {
        // The count is taken from the old owner, even when the new unit goes to another player,
        // and does not drop below 0.
        old->mFlags.Clear(kFlagshipMark);
        if (auto* player = dynamic_cast<ZVPlayer*>(oldOwner); player != nullptr && player->mFlagshipCount > 0)
            --player->mFlagshipCount;
    }
    // Has to come before the cargo step, which reads the cargo from the new unit, and before the
    // hit points are set.
    made->TakeOverUnit(old, 0);
    // A launcher replaced with weapons aboard has the next one standing on
    // it again, made from the technology of its first weapon's class.
    if (old->GetClass() != nullptr && old->GetClass()->mId == kzvImmediateProducerClassId && !made->mCargo.empty() &&
        made->mCargo.front() != nullptr && made->mCargo.front()->GetClass() != nullptr)
        made->CreateCarriedUnit(made->mCargo.front()->GetClass()->mTechNodeId);
    // Hit points follow in proportion to the new maximum; a living unit
    // keeps at least one.
    if (old->mHitPoints > 0) {
        // For example, 50 of 200 becomes 25 of 100. An old unit without hit points skips this
        // step, and the new one keeps the value it has by then.
        const int32_t carried =
            ZVComplexUnit::ScaleToMaximum(old->mHitPoints, old->GetMaxHitPoints(), made->GetMaxHitPoints());
        made->mHitPoints = carried > 0 ? carried : 1;
    }
    made->RevealAtOwnTile();
    // The new unit is queued and processed before the old one is sent to leave. The removal goes
    // to the old owner, the news of the replacement to the new one.
    gWorld.QueueNewUnit(*made, old);
    gWorld.ProcessNewUnits();
    oldOwner->QueueUnitRemoval(*old, false);
    if (auto* player = dynamic_cast<ZVPlayer*>(owner)) player->OnUnitsReplaced({{old, made}});
    // The last part of a chain tells its class, which may bring the other
    // parts along (a gate's middle unit).
    if (old->mLinkedChild.Get() == nullptr && old->GetClass() != nullptr) old->GetClass()->OnUnitReplaced(*old, *made);
    old->ReleaseReference();
    return made;
}

namespace {

constexpr int32_t kStateRotting = 6002;

// A dead unit's swap goes to its successor, but only when flag 4 is set, the physics thread
// reports a state other than 0 and the reported pair starts with this very unit; otherwise nothing
// is swapped.
void SwapItem(ZVComplexUnit& unit, int32_t oldItem, int32_t newItem)
{
    if (unit.mHitPoints >= 1) {
        unit.ReplaceProductionItemId(oldItem, newItem);
        return;
    }
    if (!unit.mFlags.Test(4) || gPhysicsThread == nullptr) return;
    std::pair<RTSUnit*, RTSUnit*> pair{nullptr, nullptr};
    const uint32_t state = gPhysicsThread->GetUnitReplacementState(&unit, &pair);
    if (state == 0 || pair.first != &unit) return;
    if (auto* next = dynamic_cast<ZVComplexUnit*>(pair.second)) next->ReplaceProductionItemId(oldItem, newItem);
}

// The square runs from the given tile toward +x and +y: size 3 at (10, 20) covers x 10 to 12 and y
// 20 to 22, and size 0 visits nothing. A unit found on two of the tiles is visited twice, so a
// visitor has to stand repeats.
template <class Visit>
void ForEachUnitInSquare(int32_t tileX, int32_t tileY, int32_t size, Visit visit)
{
    ZVUnitList units;
    for (int32_t y = tileY; y < tileY + size; ++y)
        for (int32_t x = tileX; x < tileX + size; ++x) {
            ZVUUCollectUnitsOnTile(x, y, units, true);
            for (ZVComplexUnit* u : units) visit(*u);
        }
}

} // namespace

void ZVUUReplaceTechnologyInUnits(ZVPlayer& player, const ZVUnitClass& unitClass, int32_t newItem)
{
    const int32_t oldItem = unitClass.mTechNodeId;
    ZVTechTree* tree = player.GetTechTree();
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(oldItem) : nullptr;
    if (node == nullptr || node->mData == nullptr) return;
    // Copied, so the loop does not depend on the node's list staying as it is while units are
    // changed.
    const std::vector<int32_t> producers = node->Data().mOfferingClasses;
    for (const int32_t producer : producers) {
        ZVUnitList units;
        ZVUUFindPlayerUnitsOfClass(producer, player, units, false, false);
        for (ZVComplexUnit* u : units) SwapItem(*u, oldItem, newItem);
        const ZVUnitClass* c = ZVGetUnitClass(producer);
        const ZVUnitClass* alternative = c != nullptr ? c->mAlternativeClass : nullptr;
        if (alternative == nullptr) continue;
        // For the alternative class only living units are swapped; its dead ones are not followed
        // to a successor as SwapItem does.
        units.clear();
        ZVUUFindPlayerUnitsOfClass(alternative->mId, player, units, false, false);
        for (ZVComplexUnit* u : units)
            if (u->mHitPoints > 0) u->ReplaceProductionItemId(oldItem, newItem);
    }
}

// Works in two passes, gathering first and killing after, so no tile is being walked while units
// die. Units already queued to leave are passed over and so are not queued again.
bool ZVUUClearAmbientUnitsInSquare(int32_t tileX, int32_t tileY, int32_t size)
{
    std::vector<ZVComplexUnit*> cleared;
    ForEachUnitInSquare(tileX, tileY, size, [&](ZVComplexUnit& u) {
        const ZVUnitClass* c = u.GetClass();
        if (dynamic_cast<const ZVUCAmbient*>(c) == nullptr || c->mId == 1781 || u.GetIsQueuedForRemoval()) return;
        if (std::find(cleared.begin(), cleared.end(), &u) == cleared.end()) cleared.push_back(&u);
    });
    // A unit covering several tiles of the square is cleared once.
    for (ZVComplexUnit* u : cleared) {
        u->mResourceAmount = 0;
        u->Die(false, false, false, false, 0);
        if (RTSPlayer* owner = u->GetOwner()) owner->QueueUnitRemoval(*u, false);
    }
    return false;
}

// Keeps no list of units met, as repeats do no more: the state is set only where it differs, and
// the amount is set to 0 again.
bool ZVUURotDeadUnitsInSquare(int32_t tileX, int32_t tileY, int32_t size)
{
    ForEachUnitInSquare(tileX, tileY, size, [](ZVComplexUnit& u) {
        const ZVUnitClass* c = u.GetClass();
        // Standing on a tile of the square is being placed.
        if (c == nullptr || c->mAnimalValue == 1000 || u.mHitPoints > 0) return;
        if (u.GetStateCode() != kStateRotting) u.SetState(kStateRotting);
        u.mResourceAmount = 0;
    });
    return false;
}
