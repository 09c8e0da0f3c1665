#include "halvenmoor/players/ZVUnitImprovement.h"

#include <algorithm>
#include <vector>

#include "halvenmoor/players/ZVClassAttributeEffects.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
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

// The unit's class and, when the slot goes to it as well, its pack and
// unpack counterpart.
std::vector<const ZVUnitClass*> ReachedClasses(const ZVComplexUnit& unit)
{
    std::vector<const ZVUnitClass*> classes;
    const ZVUnitClass* own = unit.GetClass();
    if (own == nullptr) return classes;
    classes.push_back(own);
    if (const ZVUnitClass* other = ZVUnitClassUpgrade::SlotCounterpart(*own)) classes.push_back(other);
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

void ZVSetImprovementSlot(ZVPlayer& player, ZVComplexUnit& unit, int32_t slot, int32_t itemId)
{
    if (unit.GetClass() == nullptr) return;
    std::vector<TouchedClass> touched;
    for (const ZVUnitClass* c : ReachedClasses(unit)) {
        TouchedClass t;
        t.values = player.GetUnitClassUpgrade(c->mId);
        if (t.values == nullptr) continue;
        t.maxHitPoints = t.values->mMaxHitPoints;
        t.lineOfSight = t.values->mLineOfSight;
        t.units = LiveUnitsOf(player, *c);
        touched.push_back(std::move(t));
    }
    player.SetClassMedal(unit.GetClass()->mId, slot, itemId, &unit);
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
