// The goal markers' view of the running game: the local player's selection,
// which marker kinds each selected unit shows and where its goals lead.

#include <cmath>

#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/effects/ZVGraphicalGoalManager.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Whether the unit is shown by a descriptor: asked of the installed
// descriptor look-up; without one every unit counts as shown.
bool HasLooks(const ZVComplexUnit& unit)
{
    const auto lookUp = ZVGetWeaponServices().mGetDescriptor;
    return lookUp == nullptr || lookUp(unit) != nullptr;
}

bool IsFinite(const GE3DPoint& p)
{
    return std::isfinite(p.GetX()) && std::isfinite(p.GetY()) && std::isfinite(p.GetZ());
}

class WorldGoalMarkerSource final : public ZVGoalMarkerSource {
public:
    void CollectSelection(std::vector<ZVGoalMarkerUnit>& units) override
    {
        units.clear();
        auto* local = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
        if (local == nullptr) return;
        ZVPlayerOrders& orders = local->GetOrders();
        const ZVSelectedGroup& selection = orders.GetSelection();
        for (size_t i = 0; i < selection.GetUnitCount(); ++i) {
            ZVComplexUnit* unit = selection.GetUnit(i);
            const ZVUnitClass* c = unit != nullptr ? unit->GetClass() : nullptr;
            if (c == nullptr || !HasLooks(*unit)) continue;
            std::vector<uint32_t> kinds;
            if (c->IsBuildingOfCategory1())
                kinds = {1, 2, 3, 4};
            else if (!c->IsBuilding() && !(c->mKind == 21 && c->mCategory == 2)) {
                if (orders.mShiftMode) kinds = {0};
            } else if (ZVComplexUnit::GetGoalQueueCountFor(c) > 1) {
                kinds = {1};
            }
            ZVGoalMarkerUnit marked;
            marked.mID = unit->GetID();
            marked.mUnit = unit;
            for (uint32_t k : kinds) {
                ZVGoalMarkerKind kind;
                kind.mKind = k;
                if (const ZVGoalQueueContainer* queue = unit->GetGoalQueue(k))
                    for (const ZVUnitGoal* goal : queue->GetGoals()) AddGoal(goal, kind.mGoals);
                marked.mKinds.push_back(std::move(kind));
            }
            if (!marked.mKinds.empty()) units.push_back(std::move(marked));
        }
    }

    bool IsSameGoal(const ZVGoalMarkerUnit& u, const ZVGoalMarkerGoal& a, const ZVGoalMarkerUnit& v,
                    const ZVGoalMarkerGoal& b) override
    {
        const auto* goal = static_cast<const ZVUnitGoal*>(a.mGoal);
        return goal != nullptr && b.mGoal != nullptr &&
               goal->IsSameAs(static_cast<const ZVComplexUnit*>(u.mUnit), static_cast<const ZVComplexUnit*>(v.mUnit),
                              static_cast<const ZVUnitGoal*>(b.mGoal));
    }

    void LiftOntoTerrain(GE3DPoint& p) override
    {
        const ZVMap* map = gWorld.GetGameMap();
        if (map == nullptr) return;
        GE3DPoint ground = p;
        map->SnapPointToTerrain(ground);
        if (ground.GetZ() > p.GetZ()) p = ground;
    }

private:
    static void AddGoal(const ZVUnitGoal* goal, std::vector<ZVGoalMarkerGoal>& out)
    {
        if (goal == nullptr) return;
        ZVGoalMarkerGoal marked;
        marked.mType = goal->GetType();
        marked.mGoal = goal;
        // The target is tested for looks before anything is read of them.
        const ZVUnit* target = nullptr;
        const auto* gather = marked.mType == kzvGoalGather ? dynamic_cast<const ZVUGGather*>(goal) : nullptr;
        const auto* attack = marked.mType == kzvGoalAttackUnit ? dynamic_cast<const ZVUGAttackUnit*>(goal) : nullptr;
        if (gather != nullptr) {
            const ZVUnit* resource = gather->GetResource();
            // A gather goal on a missing or spent resource shows nothing.
            if (resource == nullptr || resource->mResourceAmount <= 0) return;
            target = resource;
        } else if (attack != nullptr) {
            target = attack->GetTarget();
        }
        if (target != nullptr) {
            // A simple unit (a tree, a mine) is drawn by its class.
            if (const ZVComplexUnit* full = target->GetComplexUnit(); full != nullptr && !HasLooks(*full)) return;
            marked.mPosition = target->GetPosition3D();
        } else {
            goal->GetTargetPoint(marked.mPosition);
        }
        if (IsFinite(marked.mPosition)) out.push_back(marked);
    }
};

} // namespace

ZVGoalMarkerSource& ZVGetWorldGoalMarkerSource()
{
    // Never destroyed: the simulation thread may still tick while a program
    // that lost its display runs its exit.
    static auto* source = new WorldGoalMarkerSource;
    return *source;
}
