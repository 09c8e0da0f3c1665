#include "halvenmoor/players/ZVUnitImprovement.h"

#include <algorithm>
#include <vector>

#include "halvenmoor/players/ZVClassAttributeEffects.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"

namespace {

// The empty slot's marker.
constexpr int32_t kNoItem = 100000;
// The event a unit is told when its class's upgrade slots change.
constexpr uint32_t kClassImprovedEvent = 157;

// A class the slot change reaches, its values before the change and its
// live units of the player.
struct TouchedClass {
    ZVUnitClassUpgrade* values = nullptr;
    int32_t maxHitPoints = 0;
    float lineOfSight = 0.0f;
    std::vector<ZVComplexUnit*> units;
};

// The class and, when the slot goes to it as well, its pack and unpack
// counterpart.
std::vector<const ZVUnitClass*> ReachedClasses(const ZVUnitClass& own, bool withCounterpart)
{
    std::vector<const ZVUnitClass*> classes{&own};
    if (withCounterpart)
        if (const ZVUnitClass* other = ZVUnitClassUpgrade::SlotCounterpart(own)) classes.push_back(other);
    return classes;
}

// The player's live units of the class, in unit id order.
std::vector<ZVComplexUnit*> LiveUnitsOf(ZVPlayer& player, const ZVUnitClass& unitClass)
{
    std::vector<ZVComplexUnit*> units;
    for (RTSUnit* unit = player.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        auto* full = dynamic_cast<ZVComplexUnit*>(unit);
        if (full != nullptr && full->GetClass() == &unitClass && full->IsAlive()) units.push_back(full);
    }
    std::sort(units.begin(), units.end(),
              [](const ZVComplexUnit* a, const ZVComplexUnit* b) { return a->GetID() < b->GetID(); });
    return units;
}

bool SeesFromTheMap(const ZVComplexUnit& unit) { return unit.mHolder.Get() == nullptr; }

// A unit told that its class's values changed: it keeps its share of its
// maximum hit points (a building still going up keeps its hit points),
// and shows the event.
void TellUnit(ZVComplexUnit& unit, int32_t oldMaxHitPoints, int32_t newMaxHitPoints)
{
    const ZVUnitClass* unitClass = unit.GetClass();
    const bool standing = unit.mHitPoints > 0 &&
                          (unitClass == nullptr || !unitClass->IsBuilding() || unit.mConstructionComplete != 0);
    if (standing && oldMaxHitPoints > 0 && newMaxHitPoints != oldMaxHitPoints)
        unit.SetHitPoints(ZVTechnologyEffects::RescaleToMaximum(unit.mHitPoints, oldMaxHitPoints, newMaxHitPoints),
                          true);
    unit.CreateEvent(kClassImprovedEvent, 0, nullptr, true, false);
}

} // namespace

int32_t ZVImprovementUnitSet(const ZVTechTree* tree, int32_t itemId)
{
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(itemId) : nullptr;
    if (node == nullptr) return 0;
    const int32_t event = node->Data().mResearchEvent;
    ZVEvent list;
    if (event < 0 || !gTechTables.GetEvent(size_t(event), list) || list.mEffects.empty()) return 0;
    ZVEffectRecord target;
    if (list.mEffects.front() >= kzvEffectCount || !gTechTables.GetEffect(list.mEffects.front(), target)) return 0;
    const int32_t set = target.GetInt(ZVEffectField::kUnitSet);
    return set > 0 ? set : 0;
}

bool ZVMayTakeImprovement(const ZVComplexUnit& unit, int32_t unitSet)
{
    const ZVUnitClass* unitClass = unit.GetClass();
    ZVUnitClassUpgrade* stats = unit.GetStats();
    if (unitClass == nullptr || stats == nullptr || unit.mHitPoints <= 0) return false;
    if (unitClass->IsBuilding() && unit.mConstructionComplete == 0) return false;
    if (unitSet > 0 && !ZVIsUnitInUnitSet(uint32_t(unitClass->mId), uint32_t(unitSet))) return false;
    return stats->IsFinalUpgrade();
}

bool ZVGiveUnitImprovement(ZVPlayer& player, ZVComplexUnit& unit, int32_t itemId, int32_t slot)
{
    ZVTechTree* tree = player.GetTechTree();
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(itemId) : nullptr;
    if (node == nullptr || node->Data().mKind != kzvTechKindCounted || itemId == kNoItem) return false;
    if (unit.GetOwner() != &player || !player.HasCountedItem(itemId)) return false;
    if (!ZVMayTakeImprovement(unit, ZVImprovementUnitSet(tree, itemId))) return false;
    ZVSetImprovementSlot(player, unit, slot, itemId);
    player.DecrementCountedItem(itemId);
    return true;
}

namespace {

// Runs the change of the player's upgrade slots of the class (and of its
// counterpart when asked), then tells the classes' units what changed.
template <class Change>
void ChangeSlotsAndTell(ZVPlayer& player, const ZVUnitClass& unitClass, bool withCounterpart, Change change)
{
    std::vector<TouchedClass> touched;
    for (const ZVUnitClass* c : ReachedClasses(unitClass, withCounterpart)) {
        TouchedClass t;
        t.values = player.GetUnitClassUpgrade(c->mId);
        if (t.values == nullptr) continue;
        t.maxHitPoints = t.values->mMaxHitPoints;
        t.lineOfSight = t.values->mLineOfSight;
        t.units = LiveUnitsOf(player, *c);
        touched.push_back(std::move(t));
    }
    change();
    for (TouchedClass& t : touched) {
        // A changed sight: the units' old circles come off the owner's map
        // before the new ones go on, so the map's counts stay whole.
        const float sight = t.values->mLineOfSight;
        if (sight != t.lineOfSight) {
            t.values->mLineOfSight = t.lineOfSight;
            for (ZVComplexUnit* u : t.units)
                if (SeesFromTheMap(*u)) u->ConcealAtOwnTile();
            t.values->mLineOfSight = sight;
            for (ZVComplexUnit* u : t.units)
                if (SeesFromTheMap(*u)) u->RevealAtOwnTile();
        }
        for (ZVComplexUnit* u : t.units) TellUnit(*u, t.maxHitPoints, t.values->mMaxHitPoints);
    }
}

int32_t QueueLength(const ZVComplexUnit& unit)
{
    return int32_t(unit.mProductionQueue.size()) + (unit.mProductionItemId != kzvNoProduction ? 1 : 0);
}

// A finished production building of a class the item offers: it works the
// item through its queue (a building the item does not offer would take
// the payment and never make it).
bool MakesItem(const ZVComplexUnit& unit, const std::vector<int32_t>& offering)
{
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr && c->IsProductionBuilding() && unit.mHitPoints > 0 && unit.mConstructionComplete != 0 &&
           std::find(offering.begin(), offering.end(), c->mId) != offering.end();
}

} // namespace

void ZVSetImprovementSlot(ZVPlayer& player, ZVComplexUnit& unit, int32_t slot, int32_t itemId)
{
    const ZVUnitClass* unitClass = unit.GetClass();
    if (unitClass == nullptr) return;
    ChangeSlotsAndTell(player, *unitClass, true,
                       [&] { player.SetClassMedal(unitClass->mId, slot, itemId, &unit); });
}

void ZVSetMedal(ZVPlayer& player, int32_t classId, ZVUnit* through, int32_t itemId, bool give)
{
    const ZVUnitClass* unitClass = classId >= 0 && classId <= kzvMaxUnitClassId ? ZVGetUnitClass(classId) : nullptr;
    if (unitClass == nullptr || player.GetUnitClassUpgrade(classId) == nullptr) return;
    ChangeSlotsAndTell(player, *unitClass, through != nullptr, [&] {
        player.SetClassMedal(classId, 0, kzvEmptyTechSlot, through);
        if (give) player.SetClassMedal(classId, 0, itemId, through);
    });
}

size_t ZVCountItemInMaking(const ZVComplexUnit& unit, int32_t itemId)
{
    size_t making = unit.mProductionItemId == itemId ? 1 : 0;
    for (const ZVProductionItem& queued : unit.mProductionQueue)
        if (int32_t(queued.mItemId) == itemId) ++making;
    return making;
}

ZVComplexUnit* ZVFindImprovementMaker(ZVPlayer& player, ZVComplexUnit& target, int32_t itemId)
{
    const ZVTechTree* tree = player.GetTechTree();
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(itemId) : nullptr;
    if (node == nullptr || node->mData == nullptr) return nullptr;
    const std::vector<int32_t>& offering = node->Data().mOfferingClasses;
    if (target.GetOwner() == &player && MakesItem(target, offering)) return &target;
    ZVComplexUnit* best = nullptr;
    for (RTSUnit* unit = player.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        auto* full = dynamic_cast<ZVComplexUnit*>(unit);
        if (full == nullptr || !MakesItem(*full, offering)) continue;
        if (best == nullptr || QueueLength(*full) < QueueLength(*best) ||
            (QueueLength(*full) == QueueLength(*best) && full->GetID() < best->GetID()))
            best = full;
    }
    return best;
}

bool ZVBuyAimedImprovement(ZVPlayer& player, ZVComplexUnit& target, int32_t itemId, int32_t slot)
{
    if (target.GetOwner() != &player || target.mHitPoints <= 0) return false;
    const bool takes = ZVMayTakeImprovement(target, ZVImprovementUnitSet(player.GetTechTree(), itemId));
    ZVComplexUnit* maker = ZVFindImprovementMaker(player, target, itemId);
    if (maker == nullptr || (!takes && maker != &target)) return false;
    const size_t before = maker->mProductionQueue.size();
    maker->QueueProductionItem(itemId, false, true);
    if (maker->mProductionQueue.size() <= before) return false;
    if (takes) player.AimImprovementWhenHeld(itemId, target.GetID(), slot, maker->GetID());
    return true;
}
