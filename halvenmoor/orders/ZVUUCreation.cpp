#include "halvenmoor/orders/ZVUUCreation.h"

#include <algorithm>

#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUUCombatHelpers.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"

ZVCreationHooks& ZVGetCreationHooks()
{
    static ZVCreationHooks hooks;
    return hooks;
}

namespace {

ZVMap* Map() { return ZVGetUnitServices().mMap; }

int32_t SideOf(const ZVUnitClass* c) { return c != nullptr && c->mTileSize > 1 ? c->mTileSize : 1; }

float SquaredDistance(float ax, float ay, float bx, float by)
{
    const float dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

bool LineClear(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, const ZVComplexUnit* unit)
{
    auto test = ZVGetCreationHooks().mLineClear;
    return test == nullptr || test(fromX, fromY, toX, toY, unit);
}

// Parent links may loop in a crafted save: the walk stops after a bounded
// number of steps and at the first repeat of the start.
constexpr int kMostParents = 1000;
constexpr uint32_t kAlternativeFiringFlag = 411;
// Buildings that plant farms around themselves.
constexpr uint32_t kFarmGrowingFlag = 55;

} // namespace

ZVComplexUnit* ZVUUPlaceNewUnit(ZVUnitClass& unitClass, const GE3DPoint& at, float yaw, RTSPlayer* owner)
{
    if (owner == nullptr) return nullptr;
    GETransformation where;
    where.MakeIdentity();
    where.SetOrientationYPR(yaw, 0.0f, 0.0f);
    where.SetPosition(at);
    ZVComplexUnit* unit =
        ZVComplexUnit::Create(&unitClass, where, owner, ZVComplexUnit::GetGoalQueueCountFor(&unitClass));
    if (unit == nullptr) return nullptr;
    unit->mOrientation = GEOrientation(yaw, 0.0f, 0.0f);
    // The asked point is the unit's tile; a unit wider than one tile stands
    // on the corner tile of its footprint with its transformation at the
    // footprint's middle, as the unit put it. On the ground first: the
    // class's start may then lift it, float it or wade it.
    if (Map() != nullptr) unit->PlaceOnTerrain(unit->mLocation.GetPosition());
    unitClass.InitializeNewUnit(*unit);
    owner->AddUnit(*unit, false);
    unit->ReleaseReference(); // the owner's reference keeps it
    if (Map() != nullptr) {
        unitClass.AddToTile(*unit);
        unit->FindContacts();
    }
    return unit;
}

ZVComplexUnit* ZVUUCreateUnit(RTSPlayer* player, int32_t classIndex, int32_t tileX, int32_t tileY,
                              bool recordStatistics, float angle)
{
    ZVUnitClass* c = ZVGetUnitClass(classIndex);
    if (c == nullptr || player == nullptr) return nullptr;
    ZVComplexUnit* unit = ZVUUPlaceNewUnit(*c, GE3DPoint(float(tileX), float(tileY), 0.0f), angle, player);
    if (unit == nullptr) return nullptr;
    // A site: its construction is not complete and it stands with 1 point.
    if (c->IsBuilding()) unit->mConstructionComplete = 0;
    unit->SetHitPoints(1, true);
    if (c->IsBuildingOfCategory1()) {
        int steps = 0;
        for (ZVComplexUnit* up = unit->mLinkedParent.Get(); up != nullptr && up != unit && steps < kMostParents;
             up = up->mLinkedParent.Get(), ++steps)
            up->SetHitPoints(1, true);
    }
    // The site's owner sees what an unfinished building sees: its footprint.
    unit->RevealAtOwnTile();
    const bool quiet = c->mClassFlags.Test(53);
    if (auto created = ZVGetCreationHooks().mUnitCreated) created(*unit, recordStatistics && !quiet);
    // A farm-growing building its owner sees asks for the farms around it.
    // Every machine creates the site in the same step; the order goes out
    // only from the machine that gives the owner its orders, so it runs
    // once, in a later step, everywhere.
    const ZVBuildRepairServices& services = ZVGetBuildRepairServices();
    if (c->mClassFlags.Test(kFarmGrowingFlag) && services.mSendReplantFarms != nullptr &&
        services.mControlsPlayer != nullptr && services.mControlsPlayer(player) &&
        ZVUUIsUnitVisibleToPlayer(*unit, player, 1))
        services.mSendReplantFarms(unit->GetID());
    return unit;
}

void ZVUUCollectTilesAroundUnit(const ZVComplexUnit& reference, const ZVComplexUnit& unit, int32_t ring, bool corners,
                                bool classOperation, ZVTileList& out)
{
    (void)ring;
    (void)corners;
    (void)classOperation; // the kinds keep the base footprint ring
    out.clear();
    const ZVUnitClass* c = unit.GetClass();
    std::vector<std::pair<int32_t, int32_t>> border;
    if (c != nullptr) {
        c->GetFootprintBorderTiles(unit.GetTileX(), unit.GetTileY(), border, false);
    } else {
        for (int32_t y = unit.GetTileY() - 1; y <= unit.GetTileY() + 1; ++y)
            for (int32_t x = unit.GetTileX() - 1; x <= unit.GetTileX() + 1; ++x)
                if (x != unit.GetTileX() || y != unit.GetTileY()) border.emplace_back(x, y);
    }
    for (const auto& [x, y] : border) out.push_back(ZVTilePoint(x, y));
    float rx = 0, ry = 0;
    reference.GetPosition2D(rx, ry);
    std::stable_sort(out.begin(), out.end(), [&](const ZVTilePoint& a, const ZVTilePoint& b) {
        return SquaredDistance(rx, ry, float(a.x), float(a.y)) < SquaredDistance(rx, ry, float(b.x), float(b.y));
    });
    const bool ownTileTaken = c != nullptr && (c->mKind == 25 || c->mClassFlags.Test(53));
    if (!ownTileTaken) out.push_back(ZVTilePoint(unit.GetTileX(), unit.GetTileY()));
}

bool ZVUUFindPlacementInTileList(const ZVTileList& tiles, const ZVComplexUnit* unit, const ZVComplexUnit& anchor,
                                 bool skipLine, GE3DPoint& out, float radius)
{
    const ZVUnitClass* c = unit != nullptr ? unit->GetClass() : nullptr;
    if (c == nullptr) return false;
    const ZVCreationHooks& hooks = ZVGetCreationHooks();
    const bool placed = anchor.GetTile() != nullptr;
    const int32_t ax = anchor.GetTileX(), ay = anchor.GetTileY();
    const int32_t size = SideOf(anchor.GetClass());
    for (const ZVTilePoint& t : tiles) {
        if (!ZVUUCanUnitEnterTile(t.x, t.y, unit)) continue;
        if (placed && hooks.mReachable != nullptr && !hooks.mReachable(unit, *c, ax, ay, t.x, t.y)) continue;
        GE3DPoint spot;
        if (!ZVUUFindFreeSpotInTile(unit, *c, ax, ay, size, t.x, t.y, false, spot, nullptr, radius)) continue;
        if (!skipLine && !LineClear(t.x, t.y, ax, ay, unit)) continue;
        out = spot;
        return true;
    }
    return false;
}

bool ZVUUCanFireFromHere(const ZVComplexUnit& attacker, const ZVComplexUnit& target)
{
    const ZVCreationHooks& hooks = ZVGetCreationHooks();
    if (hooks.mWalledInRule != nullptr ? hooks.mWalledInRule(attacker) : ZVUUIsWalledInOnWallTile(attacker))
        return false;
    const float range = attacker.GetRange();
    float ax = 0, ay = 0, tx = 0, ty = 0;
    attacker.GetModelPosition2D(ax, ay);
    target.GetModelPosition2D(tx, ty);
    float d = SquaredDistance(ax, ay, tx, ty);
    const ZVUnitClass* tc = target.GetClass();
    if (tc != nullptr && tc->IsBuilding()) {
        const float half = float(SideOf(tc)) * 0.5f;
        d -= half * half;
    }
    if (d > range * range) return false;
    const ZVUnitClass* c = attacker.GetClass();
    if (c != nullptr && hooks.mSkipsLineOfFire != nullptr && hooks.mSkipsLineOfFire(*c)) return true;
    return ZVComplexUnit::HasLineOfFire(attacker, -1, target);
}

bool ZVUUCanHitWithProjectile(const ZVComplexUnit& attacker, const ZVComplexUnit& target)
{
    const ZVCreationHooks& hooks = ZVGetCreationHooks();
    const ZVUnitClass* c = attacker.GetClass();
    if (c == nullptr) return false;
    // Classes with their own rule (class flag 411 unless told otherwise)
    // ask whether a shot along their facing comes down on the aim.
    const bool alternative = hooks.mUsesAlternativeFiring != nullptr ? hooks.mUsesAlternativeFiring(*c)
                                                                      : c->mClassFlags.Test(kAlternativeFiringFlag);
    if (alternative)
        return hooks.mAlternativeFiring != nullptr ? hooks.mAlternativeFiring(attacker, target)
                                                   : ZVUUCanProjectileReachTarget(attacker);
    const ZVUnitClass* tc = target.GetClass();
    const bool highArc = c->mProjectileClass != nullptr && tc != nullptr && (tc->mMovementDomain & kzvDomainAir) != 0;
    if (hooks.mLaunchSolution != nullptr && !hooks.mLaunchSolution(attacker, target, highArc)) return false;
    if (hooks.mSkipsLineOfFire != nullptr && hooks.mSkipsLineOfFire(*c)) return true;
    return ZVComplexUnit::HasLineOfFire(attacker, int32_t(attacker.mWordAO), target);
}
