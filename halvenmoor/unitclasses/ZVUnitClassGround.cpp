// The unit class's shaping of the ground: a building's site levelled to the
// lowest point of its footprint, a terrain-fitted unit set at the middle
// height of its footprint, the brush over a footprint and over the strip
// buildings next to a new one, and a missile riding its launcher's rail.

#include <algorithm>
#include <cmath>
#include <vector>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/unitclasses/ZVTerrainChangeHooks.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// LevelGroundUnderBuilding and LevelFootprint leave tiles of these kinds untouched.
// FitTerrainToUnit and LevelAdjoiningStripBuildings don't ask, so they brush them like other
// ground.
bool IsWaterKind(const RTSTile& tile) { return tile.GetTerrainKind() == 1 || tile.GetTerrainKind() == 10; }

// The brush over one tile, as the scenario editor's elevation painting
// moves it: its corners to the height, the slope around no steeper than
// one step.
void BrushTile(ZVMap& map, long x, long y, float height)
{
    long x0 = x, x1 = x, y1 = y, y0 = y;
    // The limit is shaved by 0.0001 so that the slopes made around the tile end just under the
    // map's step limit instead of on it.
    map.SetElevation(x0, x1, y1, y0, height, 0.0f, map.GetStepLimit() - 0.0001f, 1.0f, true);
}

// After heights changed: the shore lines around the rectangle are made
// again, the renderer rebuilds its terrain and the effects their ground
// marks there.
void TerrainChanged(ZVMap& map, long x0, long y0, long x1, long y1)
{
    GETerrainMesh* mesh = map.GetTerrainMesh();
    const long last = long(mesh->GetNumberOfPointRows()) - 1;
    // A mesh without rows gives -1 and is skipped, since std::clamp needs a low bound no greater
    // than the high one. Callers pass rectangles that reach past the site: a building at tile 0
    // sends -2, which becomes 0 here. The row count bounds both axes.
    if (last >= 0) {
        const long ax = std::clamp(x0, 0L, last), ay = std::clamp(y0, 0L, last);
        const long bx = std::clamp(x1, 0L, last), by = std::clamp(y1, 0L, last);
        mesh->ComputeShoreLines(U2DPoint<long>(ax, ay), U2DPoint<long>(bx, by));
    }
    // Both hooks are optional. The ground hook gets the rectangle as the caller gave it, not the
    // clamped one, so its coordinates can be negative or lie past the map's edge.
    const ZVTerrainChangeHooks& hooks = ZVGetTerrainChangeHooks();
    if (hooks.mTerrainChanged) hooks.mTerrainChanged();
    // Ground marks of effects over the rectangle lie on the new heights.
    if (hooks.mGroundChanged) hooks.mGroundChanged(int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1));
}

// The lowest mesh height not below 0 over the points of the square from
// (x, y) of `size` tiles, far edges included.
void LowestPointOfSquare(const GETerrainMesh& mesh, long x, long y, long size, float& lowest)
{
    // Both loops include the far edge because points are read, not tiles: a size of 2 reads 3 by 3
    // points. The result is folded into `lowest`, so the caller seeds it once and may call this
    // for several squares.
    for (long py = y; py <= y + size; ++py)
        for (long px = x; px <= x + size; ++px) {
            if (!mesh.GetIsValidPoint((unsigned long)px, (unsigned long)py)) continue;
            const float z = mesh.GetZ((unsigned long)px, (unsigned long)py);
            if (z >= 0.0f && z < lowest) lowest = z;
        }
}

// Gives the unit itself when it has no parent, and null for null. In a loop it returns whichever
// unit the walk stands on after 1000 steps.
ZVComplexUnit* HeadOfChain(ZVComplexUnit* unit)
{
    // Crafted saves may hold a loop: the walk is bounded.
    for (int steps = 0; unit != nullptr && unit->mLinkedParent.Get() != nullptr && steps < 1000; ++steps)
        unit = unit->mLinkedParent.Get();
    return unit;
}

// Rounds to the nearest whole tile, halves upward: 2.5 gives 3, -0.5 gives 0 and -0.6 gives -1. A
// plain cast would pull small negative values to tile 0.
int32_t TileOf(float c) { return int32_t(std::floor(c + 0.5f)); }

} // namespace

// Returns true with `height` set when the class takes its height from the ground here, and false
// with `height` untouched otherwise. Larger plain buildings have their site brushed level; a plain
// building of one tile just reads the mesh and changes nothing.
bool ZVUnitClass::LevelGroundUnderBuilding(ZVMap& map, const GETransformation& placement, int32_t tileX,
                                           int32_t tileY, float& height) const
{
    if (map.GetTileAt((unsigned long)tileX, (unsigned long)tileY) == nullptr) return false;
    const int32_t size = mTileSize;
    // Classes with flag 53 are left out here because FitTerrainToUnit handles exactly those, so
    // one class never goes through both ways of shaping the ground.
    const bool plain = IsBuilding() && !mClassFlags.Test(53) && !mClassFlags.Test(44) && mId != 366;
    const GETerrainMesh& mesh = *map.GetTerrainMesh();
    if (plain && size > 1) {
        // The largest float marks "no usable point found" and is compared exactly below. The
        // lowest height must be complete before the first tile is brushed, since brushing moves
        // the same mesh points.
        float lowest = 3.4028235e38f;
        LowestPointOfSquare(mesh, tileX, tileY, size, lowest);
        if (IsBuildingOfCategory1()) {
            // The square at each quarter turn of the building's frame.
            const float s = float(size);
            const GE3DPoint corners[4] = {GE3DPoint(s, s, 0), GE3DPoint(-s, s, 0), GE3DPoint(-s, -s, 0),
                                          GE3DPoint(s, -s, 0)};
            for (const GE3DPoint& corner : corners) {
                GE3DPoint turned;
                // The corner is turned only, because the building's tile is added afterwards.
                // Rounding matters: a turned 3.9999 must count as 4. With size 4 at tile (10, 10),
                // the corner (-4, -4) gives (6, 6) and its square starts there, while (4, 4) gives
                // (14, 14) and its square starts at (10, 10). The four squares together cover
                // points 6 to 14 on both axes.
                placement.ApplyWithoutTranslation(corner, turned);
                const long ex = tileX + long(std::floor(turned.GetX() + 0.5f));
                const long ey = tileY + long(std::floor(turned.GetY() + 0.5f));
                LowestPointOfSquare(mesh, std::min<long>(tileX, ex), std::min<long>(tileY, ey), size, lowest);
            }
        }
        // With no usable point the site goes to height 0. Otherwise the target is never negative,
        // as points below 0 were passed over.
        const float target = lowest == 3.4028235e38f ? 0.0f : lowest;
        // The brushed area is one tile wider on the low sides: size 3 at tile 10 covers tiles 9 to
        // 12. Tiles off the map, below 0 or of a water kind keep their height.
        for (long y = tileY - 1; y <= tileY + size - 1; ++y)
            for (long x = tileX - 1; x <= tileX + size - 1; ++x) {
                const RTSTile* tile = map.GetTileAt((unsigned long)x, (unsigned long)y);
                if (tile == nullptr || tile->GetElevation() < 0.0f || IsWaterKind(*tile)) continue;
                BrushTile(map, x, y, target);
            }
        // The rectangle reaches beyond the brushed tiles because the brush also moves the slopes
        // around them.
        TerrainChanged(map, tileX - 2, tileY - 2, tileX + size + 2, tileY + size + 2);
        height = target + 0.01f;
        return true;
    }
    // No brushing and no 0.01 lift here: the building takes the mesh height as it is, which can be
    // negative, unlike the levelled target above.
    if (plain && size == 1 && mId != 359 && mesh.GetIsValidPoint((unsigned long)tileX, (unsigned long)tileY)) {
        height = mesh.GetZ((unsigned long)tileX, (unsigned long)tileY);
        return true;
    }
    return false;
}

// Sets the unit's height in one of two ways. On ground that is flat within the tolerance it takes
// the middle height, and with `changeTerrain` it also levels the site to it. On uneven ground the
// terrain stays and the unit's model is bent instead.
void ZVUnitClass::FitTerrainToUnit(ZVComplexUnit& unit, bool changeTerrain) const
{
    ZVMap* map = ZVGetUnitServices().mMap;
    if (!mClassFlags.Test(53) || map == nullptr) return;
    const long size = std::max<int32_t>(mTileSize, 1);
    // These are floored, not rounded as TileOf does: a unit at 10.7 starts at tile 10, not 11.
    const long x0 = long(std::floor(unit.mLocation.GetX())), y0 = long(std::floor(unit.mLocation.GetY()));
    const GETerrainMesh& mesh = *map->GetTerrainMesh();
    // A unit that may change the ground accepts rougher sites, since the brush evens them out. One
    // that may not needs ground that is already nearly level.
    const float tolerance = changeTerrain ? 0.3f : 0.01f;
    bool flat = true;
    std::vector<float> heights;
    // The first uneven tile ends both loops. The heights gathered so far are then incomplete, but
    // they are used only while `flat` holds.
    for (long y = y0; y < y0 + size && flat; ++y)
        for (long x = x0; x < x0 + size && flat; ++x) {
            flat = map->IsFlatOrOneStep((unsigned long)x, (unsigned long)y, tolerance);
            if (flat) heights.push_back(mesh.GetZ((unsigned long)x, (unsigned long)y));
        }
    GE3DPoint at = unit.mLocation.GetPosition();
    if (flat && !heights.empty()) {
        std::sort(heights.begin(), heights.end());
        // The middle entry of the sorted heights, the upper one for an even count: 1, 2, 3, 9
        // gives 3. A single high or low point thus doesn't drag the whole site along, as an
        // average would.
        float target = heights[heights.size() / 2];
        if (!(target > 0.0f)) target = 0.0f;
        if (changeTerrain) {
            for (long y = y0 - 1; y <= y0 + size - 1; ++y)
                for (long x = x0 - 1; x <= x0 + size - 1; ++x) {
                    const RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
                    if (tile == nullptr || tile->GetElevation() < 0.0f) continue;
                    BrushTile(*map, x, y, target);
                }
            TerrainChanged(*map, x0 - 2, y0 - 2, x0 + size + 2, y0 + size + 2);
        }
        at.SetZ(target);
        unit.SetPosition(at, false);
        return;
    }
    // Too steep to level: the model follows the ground, the unit stands at
    // the middle of the lowest and highest point.
    float lowest = 3.4028235e38f, highest = -3.4028235e38f;
    // Here the points include the far edge, and heights below 0 count too, unlike in
    // LowestPointOfSquare.
    for (long y = y0; y <= y0 + size; ++y)
        for (long x = x0; x <= x0 + size; ++x) {
            if (!mesh.GetIsValidPoint((unsigned long)x, (unsigned long)y)) continue;
            const float z = mesh.GetZ((unsigned long)x, (unsigned long)y);
            lowest = std::min(lowest, z);
            highest = std::max(highest, z);
        }
    // Still crossed means that no point was valid, and the unit then stays where it is.
    if (lowest > highest) return;
    const float base = (lowest + highest) * 0.5f;
    // The bending runs before the unit is moved, so the hook must use the height it is given and
    // not the unit's present one. Heights from 1 to 4 give a base of 2.5.
    if (sBendModelToGround != nullptr) sBendModelToGround(unit, base);
    at.SetZ(base);
    unit.SetPosition(at, false);
}

// Brushes exactly the footprint, without the extra tile on the low sides, and does not call
// TerrainChanged itself. The unit serves only as a check that it stands on a tile.
void ZVUnitClass::LevelFootprint(const ZVUnit& unit, float height, int32_t tileX, int32_t tileY) const
{
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || unit.GetTile() == nullptr) return;
    const int32_t size = std::max<int32_t>(mTileSize, 1);
    for (int32_t y = tileY; y < tileY + size; ++y)
        for (int32_t x = tileX; x < tileX + size; ++x) {
            const RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
            if (tile == nullptr || tile->GetElevation() < 0.0f || IsWaterKind(*tile)) continue;
            BrushTile(*map, x, y, height);
        }
}

// Spreads one height through a group of touching strip buildings, depth first. `done` is shared by
// the whole recursion and holds the buildings already handled. The building passed in is not
// brushed here, only its neighbours are.
void ZVUnitClass::LevelAdjoiningStripBuildings(ZVComplexUnit& building, float height,
                                               std::vector<ZVComplexUnit*>& done)
{
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr) return;
    GE3DPoint end;
    // The strip's far end lies 8 units along the building's own y axis. Unturned at (10, 10) it
    // ends at (10, 18), so the search covers x 8 to 12 and y 8 to 20, without the inner rectangle
    // itself.
    building.mLocation.Apply(GE3DPoint(0.0f, 8.0f, 0.0f), end);
    const int32_t ax = building.GetTileX(), ay = building.GetTileY();
    const int32_t bx = TileOf(end.GetX()), by = TileOf(end.GetY());
    const int32_t ix0 = std::min(ax, bx), ix1 = std::max(ax, bx), iy0 = std::min(ay, by), iy1 = std::max(ay, by);
    std::vector<ZVComplexUnit*> found;
    for (int32_t y = iy0 - 2; y <= iy1 + 2; ++y)
        for (int32_t x = ix0 - 2; x <= ix1 + 2; ++x) {
            if (x >= ix0 && x <= ix1 && y >= iy0 && y <= iy1) continue;
            const RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
            if (tile == nullptr) continue;
            for (const RTSTUnitList* n = tile->GetUnitList(); n != nullptr; n = n->mNext) {
                auto* simple = dynamic_cast<ZVUnit*>(n->mUnit);
                // Linked parts are traced to their head, so a building made of several units
                // counts once. List entries that are not a ZVUnit come through as null and are
                // dropped by the class test.
                ZVComplexUnit* head = HeadOfChain(simple != nullptr ? simple->GetComplexUnit() : nullptr);
                const ZVUnitClass* c = head != nullptr ? head->GetClass() : nullptr;
                if (c == nullptr || !c->IsBuildingOfCategory1() || head == &building) continue;
                if (std::find(done.begin(), done.end(), head) != done.end()) continue;
                // A building can stand in the lists of several tiles, so it may turn up here more
                // than once.
                if (std::find(found.begin(), found.end(), head) != found.end()) continue;
                found.push_back(head);
            }
        }
    // It must be marked before the recursion: its neighbours will find it in turn, and without the
    // mark two adjoining buildings would call each other without end.
    if (std::find(done.begin(), done.end(), &building) == done.end()) done.push_back(&building);
    for (ZVComplexUnit* other : found) {
        // Asked again because an earlier neighbour's recursion may have reached this one. If A
        // touches B and C, and B touches C, then C is levelled while B is handled and skipped
        // here.
        if (std::find(done.begin(), done.end(), other) != done.end()) continue;
        // Its footprint and strip, one tile wider on the low sides.
        GE3DPoint otherEnd;
        other->mLocation.Apply(GE3DPoint(0.0f, 8.0f, 0.0f), otherEnd);
        const int32_t size = std::max<int32_t>(other->GetClass()->mTileSize, 1);
        const int32_t ox = other->GetTileX(), oy = other->GetTileY();
        const int32_t ex = TileOf(otherEnd.GetX()), ey = TileOf(otherEnd.GetY());
        // For a building at (10, 10) with its end at (10, 18) and size 3 this gives x 9 to 12 and
        // y 9 to 20. All tiles on the map in that range are brushed, whatever their kind or
        // elevation.
        const int32_t rx0 = std::min(ox, ex) - 1, ry0 = std::min(oy, ey) - 1;
        const int32_t rx1 = std::max(ox, ex) + size - 1, ry1 = std::max(oy, ey) + size - 1;
        for (int32_t y = ry0; y <= ry1; ++y)
            for (int32_t x = rx0; x <= rx1; ++x)
                if (map->GetTileAt((unsigned long)x, (unsigned long)y) != nullptr) BrushTile(*map, x, y, height);
        TerrainChanged(*map, rx0 - 1, ry0 - 1, rx1 + 2, ry1 + 2);
        done.push_back(other);
        LevelAdjoiningStripBuildings(*other, height, done);
    }
}

// The missile's place is worked out anew on each call from how far the launcher's production has
// come, so no progress is stored on the missile.
void ZVUnitClass::UpdateMissileOnLauncher(ZVComplexUnit& missile)
{
    ZVComplexUnit* launcher = ZVMaker(missile);
    // With no launcher, or one that neither makes nor has queued anything, the missile has nothing
    // to wait for and dies. A queue that has not started yet keeps it alive.
    if (launcher == nullptr || (launcher->mProductionItemId == kzvNoProduction && launcher->mProductionQueue.empty())) {
        missile.Die(false, false, false, false, 0);
        return;
    }
    const ZVUnitClass* c = missile.GetClass();
    ZVEconomyNode node;
    const ZVEconomyServices& es = ZVGetEconomyServices();
    const bool hasNode = c != nullptr && es.mGetNode != nullptr && es.mGetNode(launcher->GetOwner(), c->mTechNodeId, node);
    const ZVUnitClassUpgrade* stats = launcher->GetStats();
    const float factor = stats != nullptr ? stats->mFactorC : 1.0f;
    // The item's time is scaled by the launcher's own factor and rounded to a whole number. An
    // item that can't be looked up counts as 0.
    const float total = std::floor(float(hasNode ? node.mProductionTimeMs : 0) * factor + 0.5f);
    // A launcher whose item takes no time holds the missile at the rail's
    // start rather than dividing by 0.
    float share = 0.0f;
    // With a total of 20000 and 5000 left the share is 0.75. The clamp holds the missile on the
    // rail if the time left exceeds the total, as it can when the factor drops during production.
    if (total > 0.0f) share = std::clamp((total - float(launcher->mProductionTimeLeft)) / total, 0.0f, 1.0f);
    // Node 4 is the rail's start and node 10 its end. A start that isn't found is reset to the
    // launcher's position, and an end that isn't found becomes the start, which leaves the missile
    // standing still there.
    GE3DPoint a = launcher->mLocation.GetPosition(), b = a;
    if (sModelNodePoint != nullptr) {
        if (!sModelNodePoint(*launcher, 4, a)) a = launcher->mLocation.GetPosition();
        if (!sModelNodePoint(*launcher, 10, b)) b = a;
    }
    const GE3DPoint at(a.GetX() + (b.GetX() - a.GetX()) * share, a.GetY() + (b.GetY() - a.GetY()) * share,
                       a.GetZ() + (b.GetZ() - a.GetZ()) * share);
    missile.SetPosition(at, true);
}

// Adds a waypoint `h` above the ground, with ground below 0 counted as 0: h 5 over ground 2 gives
// 7, over ground -3 it gives 5. A point without a tile is dropped unless `resolve` finds one for
// it; even then x and y stay as given and the tile supplies just the height.
void ZVUnitClass::AddWaypointAtHeight(ZVComplexUnit& unit, float x, float y, float h, bool resolve)
{
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr) return;
    const RTSTile* tile = nullptr;
    const int32_t tx = TileOf(x), ty = TileOf(y);
    // Negative tiles are kept from the lookup because the cast would turn them into huge unsigned
    // numbers.
    if (tx >= 0 && ty >= 0) tile = map->GetTileAt((unsigned long)tx, (unsigned long)ty);
    if (tile == nullptr && resolve) {
        long fx = 0, fy = 0;
        tile = map->GetTileAtPoint(GE3DPoint(x, y, 0.0f), fx, fy);
    }
    if (tile == nullptr) return;
    const float ground = tile->GetElevation();
    unit.AddWaypoint(GE3DPoint(x, y, ground < 0.0f ? h : ground + h), resolve);
}

void ZVUnitClass::AddWaypointsAlongLine(ZVComplexUnit& unit, float fromX, float fromY, const GE3DPoint& to,
                                        bool offMap, bool keepLineHeight) const
{
    const float velocity = unit.GetStats() != nullptr ? unit.GetStats()->mMaxVelocity : mMaxVelocity;
    const float top = mMovementModel != nullptr ? mMovementModel->GetMaximumSpeed(unit) : 0.0f;
    // A velocity of 3 against a top speed of 12 gives a step of 0.5. Without a movement model the
    // step is 0, and the line shrinks to one waypoint at its end.
    float step = top > 0.0f ? 2.0f * velocity / top : 0.0f;
    if (!std::isfinite(step) || step < 0.0f) step = 0.0f;
    const float dx = to.GetX() - fromX, dy = to.GetY() - fromY;
    // The single waypoint uses the end's own height even when `keepLineHeight` is false.
    if (dx * dx + dy * dy <= 0.01f * 0.01f || step == 0.0f) {
        AddWaypointAtHeight(unit, to.GetX(), to.GetY(), to.GetZ(), offMap);
        return;
    }
    // The engine's interpolation of the line (its points lie step times
    // step apart, the end last); every point but the start is a waypoint.
    std::vector<GE3DPoint> points;
    // The start borrows the end's height, so the line is level. Either height chosen below is then
    // measured from the ground under each point, so the path rises and falls with the terrain.
    GE3DPoint(fromX, fromY, to.GetZ()).InterpolateTo(to, step, points);
    for (size_t i = 1; i < points.size(); ++i) {
        const GE3DPoint& p = points[i];
        AddWaypointAtHeight(unit, p.GetX(), p.GetY(), keepLineHeight ? p.GetZ() : mCruiseHeight, offMap);
    }
}

// The three out values are final before the descriptor is looked up, so the caller gets the impact
// place even when there is nothing to show or play.
void ZVUnitClass::PlayScatteredImpactEffects(const ZVComplexUnit& attacker, const ZVComplexUnit& target,
                                             GE3DPoint& point, int32_t& tileX, int32_t& tileY) const
{
    target.GetPosition(point);
    tileX = target.GetTileX();
    tileY = target.GetTileY();
    // A negative radius counts as 0. Each axis draws its own offset, so impacts spread over a
    // square, not a circle.
    const int32_t s = std::max(mScatterRadius, 0);
    tileX += RandomBetween(-s, s);
    tileY += RandomBetween(-s, s);
    point.SetX(float(tileX));
    point.SetY(float(tileY));
    URandom* random = ZVGetUnitServices().mRandom;
    const float jitter = random != nullptr ? float(random->Generate()) - 0.5f : 0.0f;
    ZVMap* map = ZVGetUnitServices().mMap;
    const GETerrainMesh* mesh = map != nullptr ? map->GetTerrainMesh() : nullptr;
    if (mesh != nullptr && mesh->GetIsValidMeshZPoint(point.GetX(), point.GetY())) {
        const float ground = mesh->GetMeshZ(point.GetX(), point.GetY());
        // Over the mesh a negative jitter is dropped so that the impact never sinks below the
        // ground: ground 3 with 0.2 gives 3.2, with -0.3 it gives 3. Off the mesh the target's own
        // height is moved either way.
        point.SetZ(jitter >= 0.0f ? ground + jitter : ground);
    } else {
        point.SetZ(point.GetZ() + jitter);
    }
    const auto lookup = ZVGetWeaponServices().mGetDescriptor;
    const RTSUnitDescriptor* descriptor = lookup != nullptr ? lookup(attacker) : nullptr;
    if (descriptor == nullptr) return;
    if (const auto* effects = descriptor->GetEffectAttachments(98, 0); effects != nullptr && sCreateEffectAt != nullptr)
        for (uint32_t n : *effects) sCreateEffectAt(*descriptor, n, point);
    // One of the impact sounds; none to choose from draws nothing.
    const auto* sounds = descriptor->GetSoundAttachments(98, 0);
    if (sounds == nullptr || sounds->empty()) return;
    // The draw is reduced by the number of sounds: 7 among 3 picks index 1. It is made before the
    // sound hook is checked, so the random numbers advance the same with or without one.
    const uint32_t pick = uint32_t(RandomBetween(0, 10000)) % uint32_t(sounds->size());
    if (sPlaySoundAt != nullptr) sPlaySoundAt(*descriptor, (*sounds)[pick], point);
}

// Looks in two lists under different rules. An ability from the unit's stats must also be of kind
// 3 and, with a known player, available to that player; a command item of the class needs the
// effect alone. A null unit leaves just the command items.
bool ZVUnitClass::HasItemOfEffect48(const ZVUnit* unit) const
{
    const ZVUpgradePlayer* player = unit != nullptr ? dynamic_cast<const ZVUpgradePlayer*>(unit->GetOwner()) : nullptr;
    const ZVUnitClassUpgrade* stats = unit != nullptr ? unit->GetStats() : nullptr;
    auto effectOf = [&](int32_t id, int32_t& kind) {
        int32_t effect = 0;
        kind = 0;
        if (player != nullptr) {
            // A player's answer is final: when the player doesn't know the node, the general
            // sources are not asked.
            if (!player->GetTechNode(id, kind, effect)) return 0;
            return effect;
        }
        ZVTechNodeFacts facts;
        if (!ZVGetUnitClassSources().GetTechNode(id, facts)) return 0;
        kind = facts.mKind;
        return facts.mEffectCode;
    };
    if (stats != nullptr)
        for (size_t i = stats->mAbilityIds.size(); i-- > 0;) {
            const int32_t id = stats->mAbilityIds[i];
            if (id == kzvEmptyTechSlot) continue;
            int32_t kind = 0;
            // effectOf fills `kind`, so it must stay to the left of the test that reads it.
            if (effectOf(id, kind) == 48 && kind == 3 && (player == nullptr || player->IsAbilityAvailable(id)))
                return true;
        }
    for (size_t i = mCommandItemIds.size(); i-- > 0;) {
        int32_t kind = 0;
        if (mCommandItemIds[i] != kzvEmptyTechSlot && effectOf(mCommandItemIds[i], kind) == 48) return true;
    }
    return false;
}

bool ZVUnitClass::HasCivPowerItem(const ZVUnit* unit) const
{
    if (unit == nullptr || unit->GetClass() == nullptr) return false;
    ZVCivPowerRecord power;
    // A negative set means the power names no units. It must be ruled out before the cast below,
    // which would make it a large set number.
    if (!ZVCivPowersManager::GetPower(78, power) || power.mUnitSetID < 0) return false;
    const uint32_t set = uint32_t(power.mUnitSetID);
    // A unit whose class is outside the set can still qualify through its packed or unpacked
    // counterpart. The command items read further down are then the counterpart's, while the
    // abilities still come from the unit's own stats.
    const ZVUnitClass* considered = unit->GetClass();
    if (!considered->IsInUnitSet(set)) {
        considered = considered->mPackUnpackClass;
        if (considered == nullptr || !considered->IsInUnitSet(set)) return false;
    }
    const auto* player = dynamic_cast<const ZVUpgradePlayer*>(unit->GetOwner());
    // Unlike HasItemOfEffect48 there is no fallback to general sources, because whether a node
    // lists the item is asked of the player.
    if (player == nullptr) return false;
    const int32_t item = power.mTechnologyID;
    if (const ZVUnitClassUpgrade* stats = unit->GetStats())
        for (size_t i = stats->mAbilityIds.size(); i-- > 0;) {
            const int32_t id = stats->mAbilityIds[i];
            int32_t kind = 0, effect = 0;
            if (id != kzvEmptyTechSlot && player->GetTechNode(id, kind, effect) && effect == 54 &&
                player->NodeListsItem(id, item))
                return true;
        }
    for (size_t i = considered->mCommandItemIds.size(); i-- > 0;) {
        const int32_t id = considered->mCommandItemIds[i];
        int32_t kind = 0, effect = 0;
        if (id != kzvEmptyTechSlot && player->GetTechNode(id, kind, effect) && effect == 54 &&
            player->NodeListsItem(id, item))
            return true;
    }
    return false;
}

ZVTerrainChangeHooks& ZVGetTerrainChangeHooks()
{
    // Created on the first call and shared by all callers. TerrainChanged reads it anew at each
    // change, so a hook set through the returned reference takes effect from the next change on.
    static ZVTerrainChangeHooks hooks;
    return hooks;
}
