// The units of a random map: the start units and walls of every player, the
// neutral units of the script, the resources and trees the generator listed
// and the small decorations of the terrains.

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/randommap/ZVRandomMapDriver.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

// The instance is built on the first call and shared from then on, so a hook set through this
// reference is seen by every later placement. Except for the wall planner, a hook left null has a
// fallback in the helpers below.
ZVRandomMapUnitServices& ZVGetRandomMapUnitServices()
{
    static ZVRandomMapUnitServices services;
    return services;
}

namespace {

// The kinds are compared with a tile's GetTerrainKind. kWallCell is written into the area map
// under a reserved wall, and kAnyForest is a variant value rather than a forest index. Class ids
// must stay below kClassTableSize, so 2048 is the highest accepted.
constexpr uint32_t kKindDeep = 1;
constexpr uint32_t kKindCliff = 9;
constexpr uint32_t kKindShallow = 10;
constexpr uint32_t kWallCell = 1024;
constexpr uint32_t kAnyForest = 500;
constexpr float kPiAngle = 3.14159274f;
constexpr int32_t kClassTableSize = 2049;

// The nearest whole point; a value that is not a number or lies beyond any
// map (the generator and the script write these) gives -1, off the map.
int32_t Round(float c)
{
    // Halves go up: 2.5 gives 3 and -2.5 gives -2. The range is tested before the cast because
    // converting a float that does not fit an int32_t is undefined.
    const float r = std::floor(c + 0.5f);
    return std::isfinite(r) && std::fabs(r) < 1e8f ? int32_t(r) : -1;
}

// The ring search and a wall line never go further than this, whatever the
// script's loop count or the line's ends.
constexpr int32_t kMaxRingAttempts = 100000;
constexpr float kMaxWallLength = 2048.0f;

// The cosine the ring search uses: exactly 1 at 0.
float RingCos(float angle) { return angle == 0.0f ? 1.0f : UMCosFullFunction(angle); }

// Never less than 1, so a class without a tile size still takes up its own tile.
int32_t FootprintOf(const ZVUnitClass& c) { return c.mTileSize > 1 ? c.mTileSize : 1; }

bool IsWallClass(const ZVUnitClass& c) { return !c.IsNotWallPart(); }

// A class that keeps to deep water: it moves on water and nowhere else.
bool KeepsToDeepWater(const ZVUnitClass& c)
{
    return (c.mMovementDomain & kzvDomainWater) != 0 && (c.mMovementDomain & kzvDomainLand) == 0;
}

bool PlacesWithJitter(const ZVUnitClass& c)
{
    auto test = ZVGetRandomMapUnitServices().mPlacesWithJitter;
    return test != nullptr && test(c);
}

// The hook replaces the creation completely when it is set; otherwise the unit is made at height
// 0. Callers must expect a null result.
ZVUnit* CreateUnit(RTSPlayer* player, ZVUnitClass& c, float x, float y, float angle)
{
    const ZVRandomMapUnitServices& s = ZVGetRandomMapUnitServices();
    if (s.mCreateUnit != nullptr) return s.mCreateUnit(player, c, x, y, angle);
    return ZVUUPlaceNewUnit(c, GE3DPoint(x, y, 0.0f), angle, player);
}

// A unit the map places stands finished, and counted as finished (its
// linked parts with it), from the start.
void CompleteConstruction(ZVComplexUnit& unit)
{
    unit.SetConstructionComplete(1, false);
    unit.mCompletionCounted = 1;
}

// The class of the player's civilisation for the first define that holds
// the class (the script's class when the civilisation names none of its
// own); 0 when no define does.
int32_t DefaultSubstitute(RTSPlayer* player, int32_t classId)
{
    // The cast fails for a null player as well as for one that is not a ZVPlayer, and both give 0.
    const auto* p = dynamic_cast<const ZVPlayer*>(player);
    return p != nullptr ? p->GetCivSpecificSubstitute(classId) : 0;
}

int32_t SubstituteClass(RTSPlayer* player, int32_t classId)
{
    auto substitute = ZVGetRandomMapUnitServices().mSubstitute;
    return substitute != nullptr ? substitute(player, classId) : DefaultSubstitute(player, classId);
}

bool InGrid(const ZVRMGrid<uint8_t>& g, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && uint32_t(x) < g.GetFirstDimension() && uint32_t(y) < g.GetSecondDimension();
}

} // namespace

// Looks at the whole square from x - f to x + f, both ends included: f = 1 reads 9 cells and f = 2
// reads 25. That is wider than what MarkFootprint sets for the same f, so a gap stays around the
// unit. Cells outside either grid do not block.
bool ZVRandomMapDriver::IsFootprintFree(const ZVRMGrid<uint8_t>& valid, const ZVRMGrid<uint8_t>& occupied, int32_t x,
                                        int32_t y, int32_t f)
{
    for (int32_t cx = std::max(0, x - f); cx <= x + f; ++cx)
        for (int32_t cy = std::max(0, y - f); cy <= y + f; ++cy) {
            if (!InGrid(valid, cx, cy) || !InGrid(occupied, cx, cy)) continue; // clipped
            if (valid(uint32_t(cx), uint32_t(cy)) == 0 || occupied(uint32_t(cx), uint32_t(cy)) != 0) return false;
        }
    return true;
}

// Reads only the four outer corners, not the cells between them. For (10, 10) and r = 1 these are
// (9, 9), (9, 12), (12, 9) and (12, 12). Here a corner off the grid counts as invalid, the
// opposite of IsFootprintFree.
bool ZVRandomMapDriver::TouchesInvalidArea(const ZVRMGrid<uint8_t>& valid, int32_t x, int32_t y, int32_t r)
{
    const int32_t corners[4][2] = {{x - r, y - r}, {x - r, y + 1 + r}, {x + 1 + r, y - r}, {x + 1 + r, y + 1 + r}};
    for (const auto& c : corners)
        if (!InGrid(valid, c[0], c[1]) || valid(uint32_t(c[0]), uint32_t(c[1])) == 0) return true;
    return false;
}

// (x, y) is the low corner and not the centre: f = 2 at (5, 5) sets (5, 5), (5, 6), (6, 5) and (6,
// 6). Cells off the grid are passed over, so callers may give negative corners.
void ZVRandomMapDriver::MarkFootprint(ZVRMGrid<uint8_t>& grid, int32_t x, int32_t y, int32_t f)
{
    for (int32_t cx = x; cx < x + f; ++cx)
        for (int32_t cy = y; cy < y + f; ++cy)
            if (InGrid(grid, cx, cy)) grid(uint32_t(cx), uint32_t(cy)) = 1;
}

// Turns an index into the script's unit data into a class id for this player. A bad index or a
// class id outside the table gives 0. The id is compared unsigned, so a negative one becomes huge
// and is refused too.
int32_t ZVRandomMapDriver::SubstituteOf(RTSPlayer* player, int32_t unitDataIndex) const
{
    const ZVRMAttributes& record = *mRecord;
    if (unitDataIndex < 0 || size_t(unitDataIndex) >= record.mUnitData.size()) return 0;
    const uint32_t classId = record.mUnitData[size_t(unitDataIndex)].mUnitClass;
    if (classId >= uint32_t(kClassTableSize)) return 0;
    return SubstituteClass(player, int32_t(classId));
}

// True also promises that mMap is set and that the tile exists; callers rely on this and use
// GetTileAt's result without a test. The sign must be checked before the casts, which would turn
// -1 into a huge index.
bool ZVRandomMapDriver::PlaceableTile(int32_t x, int32_t y) const
{
    if (mMap == nullptr || x < 0 || y < 0) return false;
    if (mMap->GetTileAt((unsigned long)x, (unsigned long)y) == nullptr) return false;
    return !mMap->GetTerrainMesh()->GetIsEdgeTile(x, y);
}

// Collects the points of the line, lets the hook prune them, drops repeats and then marks what is
// left in the occupied and area maps. Nothing is created here; PlaceWall does that later from the
// planner's pieces.
void ZVRandomMapDriver::ReserveWallLine(float fromX, float fromY, float toX, float toY)
{
    ZVRMAttributes& record = *mRecord;
    std::vector<U2DPoint<int32_t>> points;
    if (fromX == toX && fromY == toY) {
        points.push_back(U2DPoint<int32_t>(Round(fromX), Round(fromY)));
    } else {
        const float dx = toX - fromX, dy = toY - fromY;
        // The limit test below is written as a negated "<=" because any comparison with a NaN is
        // false; a plain ">" would let such a length through to the integer cast.
        const float length = std::sqrt(dx * dx + dy * dy);
        // A line longer than any map, or with ends that are not numbers,
        // reserves nothing.
        if (!(length <= kMaxWallLength)) return;
        // Steps of 1.0 from the first end; the far end closes the line.
        const int32_t steps = int32_t(length);
        // From (0, 0) to (3, 4) the length is 5, and the six steps round to (0, 0), (1, 1), (1,
        // 2), (2, 2), (2, 3) and (3, 4).
        for (int32_t i = 0; i <= steps; ++i) {
            const float t = float(i) / length;
            points.push_back(U2DPoint<int32_t>(Round(fromX + dx * t), Round(fromY + dy * t)));
        }
        // Needed when the length is not whole: at length 2.5 the last step stops at 2.0. When the
        // length is whole this repeats the last point, and the pass below removes it.
        points.push_back(U2DPoint<int32_t>(Round(toX), Round(toY)));
        if (auto prune = ZVGetRandomMapUnitServices().mPruneWallLine) prune(points);
    }
    // Keeps the first of equal points and their order. The search is quadratic, but the length
    // limit holds the stepped line to at most 2050 points.
    std::vector<U2DPoint<int32_t>> kept;
    for (const auto& p : points)
        if (std::find(kept.begin(), kept.end(), p) == kept.end()) kept.push_back(p);
    for (const auto& p : kept) {
        if (mMap == nullptr || p.x < 0 || p.y < 0 || mMap->GetTileAt((unsigned long)p.x, (unsigned long)p.y) == nullptr)
            continue;
        // The two grids are tested separately because their sizes need not agree.
        if (InGrid(record.mOccupiedMap, p.x, p.y)) record.mOccupiedMap(uint32_t(p.x), uint32_t(p.y)) = 1;
        if (uint32_t(p.x) < record.mAreaMap.GetFirstDimension() && uint32_t(p.y) < record.mAreaMap.GetSecondDimension())
            record.mAreaMap(uint32_t(p.x), uint32_t(p.y)) = kWallCell;
    }
}

// Fills the occupied map that the ring search of PlaceInitialUnits and the free-cell test of
// PlaceDecorationsAt read, so the marks help them only when this has run first. Without a map only
// the footprints of the start units are marked.
void ZVRandomMapDriver::ReserveFootprints()
{
    ZVRMAttributes& record = *mRecord;
    for (const ZVRMPlayer& start : record.mPlayers) {
        if (start.mSkip != 0 || start.mPlayerIndex >= mPlayers.size()) continue;
        RTSPlayer* player = mPlayers[start.mPlayerIndex];
        // An observer only watches: its start stays empty.
        if (player != nullptr && player->GetIsObserver()) continue;
        const float px = start.mStartX, py = start.mStartY;
        for (const ZVRMInitialUnit& e : record.mInitialUnits) {
            const ZVUnitClass* s = ZVGetUnitClass(SubstituteOf(player, e.mUnit));
            if (s == nullptr) continue;
            MarkFootprint(record.mOccupiedMap, Round(px + e.mValue2), Round(py + e.mValue3), FootprintOf(*s));
        }
        for (const ZVRMWall& w : record.mWalls)
            ReserveWallLine(px + float(w.mValue2), py + float(w.mValue3), px + float(w.mValue4),
                            py + float(w.mValue5));
    }
    if (mMap == nullptr) return;
    const GETerrainMesh& mesh = *mMap->GetTerrainMesh();
    // The smallest of the three sizes, so that (x, y) can index the occupied map without a further
    // test.
    const uint32_t n = std::min({record.mGridSize, record.mOccupiedMap.GetFirstDimension(),
                                 record.mOccupiedMap.GetSecondDimension()});
    for (uint32_t x = 0; x < n; ++x)
        for (uint32_t y = 0; y < n; ++y) {
            const RTSTile* tile = mMap->GetTileAt(x, y);
            if (tile != nullptr && tile->GetTerrainKind() == kKindCliff) {
                record.mOccupiedMap(x, y) = 1;
                // The square runs from x - 3 to x + 2: a cliff at (10, 10) blocks 7 to 12 on both
                // axes, 36 cells. Near the border MarkFootprint clips it.
                if (record.mWaterBecomesNeutral) MarkFootprint(record.mOccupiedMap, int32_t(x) - 3, int32_t(y) - 3, 6);
            }
            if (mesh.GetIsEdgeTile(int32_t(x), int32_t(y))) record.mOccupiedMap(x, y) = 1;
        }
}

// A complex unit is completed and nothing more. Any other unit that holds a resource gets the
// ground of that resource painted under it. Null is accepted, so the result of CreateUnit can be
// passed straight in.
void ZVRandomMapDriver::FinishPlacedUnit(ZVUnit* unit)
{
    if (unit == nullptr) return;
    if (ZVComplexUnit* full = unit->GetComplexUnit()) {
        CompleteConstruction(*full);
        full->mCompletionCounted = 1;
        return;
    }
    if (unit->mResourceAmount <= 0) return;
    // Translates the unit's resource type into a slot of mResourceTerrainTexture; type 4 reads
    // slot 0, for example. Slots 0, 1 and 3 are the ones PlaceResources uses for the same kinds. A
    // slot holding -1 means the ground is left as it is.
    int32_t kind = -1;
    switch (unit->mResourceType) {
    case 2: kind = 3; break;
    case 4: kind = 0; break;
    case 5: kind = 1; break;
    case 6: kind = 6; break;
    default: return;
    }
    const int32_t terrain = mRecord->mResourceTerrainTexture[kind];
    if (terrain == -1 || mMap == nullptr) return;
    mMap->PaintTerrainAt((unsigned long)unit->GetTileX(), (unsigned long)unit->GetTileY(), uint32_t(terrain), true, 0);
}

// Works in two passes: first each start's own units and then its walls, with positions relative to
// the start; afterwards the entries with mThirdFlag, whose values are map coordinates. The first
// pass skips those entries, and the second skips all others.
void ZVRandomMapDriver::PlaceInitialUnits()
{
    ZVRMAttributes& record = *mRecord;
    const ZVRandomMapUnitServices& services = ZVGetRandomMapUnitServices();
    // The first player owns the neutral units; with no players at all the owner passed on is null.
    RTSPlayer* neutral = mPlayers.empty() ? nullptr : mPlayers[0];
    for (const ZVRMPlayer& start : record.mPlayers) {
        if (start.mSkip != 0 || start.mPlayerIndex >= mPlayers.size()) continue;
        RTSPlayer* player = mPlayers[start.mPlayerIndex];
        // An observer only watches: its start stays empty.
        if (player != nullptr && player->GetIsObserver()) continue;
        const float px = start.mStartX, py = start.mStartY;
        const int32_t limit = services.mCitizenLimit != nullptr ? services.mCitizenLimit(player) : INT32_MAX;
        int32_t citizens = 0;
        for (const ZVRMInitialUnit& e : record.mInitialUnits) {
            if (e.mThirdFlag) continue;
            ZVUnitClass* s = ZVGetUnitClass(SubstituteOf(player, e.mUnit));
            if (s == nullptr) continue;
            // The count goes up before a position is sought, so a citizen that finds no place
            // still uses up its share. With a limit of 3 the fourth citizen entry is skipped.
            // Other classes never reach the increment.
            if (dynamic_cast<const ZVUCLandCitizen*>(s) != nullptr && ++citizens > limit) continue;
            // Stands for "no place found": if the ring search runs out of attempts, (-1, -1) fails
            // PlaceableTile below and the entry is dropped.
            float x = -1.0f, y = -1.0f;
            if (!e.mInRing) {
                // The start is rounded but the offset keeps its fraction: a start at 10.6 and an
                // offset of 2.5 give 13.5.
                x = std::floor(px + 0.5f) + e.mValue2;
                y = std::floor(py + 0.5f) + e.mValue3;
            } else {
                const int32_t attempts = std::min(record.mMaxLoopCount, kMaxRingAttempts);
                for (int32_t attempt = 0; attempt < attempts; ++attempt) {
                    // Each attempt draws exactly two numbers before any test, the first for the
                    // angle from -pi to pi, the second for the radius. With mValue2 = 5, mValue3 =
                    // 9 and f2 = 0.5 the radius is 7. Adding or moving a draw changes everything
                    // placed later from the same seed.
                    const float f1 = float(double(record.mRandom.NextInSeries()) / double(URandom::kModulus));
                    const float f2 = float(double(record.mRandom.NextInSeries()) / double(URandom::kModulus));
                    const float angle = f1 * 6.2831855f - 3.1415927f;
                    const float radius = e.mValue2 + (e.mValue3 - e.mValue2) * f2;
                    const int32_t cx = Round(px + radius * RingCos(angle));
                    // The sine is taken as the cosine of pi/2 minus the angle.
                    const int32_t cy = Round(py + radius * RingCos(1.5707964f - angle));
                    if (!PlaceableTile(cx, cy)) continue;
                    const RTSTile* tile = mMap->GetTileAt((unsigned long)cx, (unsigned long)cy);
                    if (!s->CanTraverseTerrainType(nullptr, int32_t(tile->GetTerrainKind()))) continue;
                    if (!IsFootprintFree(record.mValidMap, record.mOccupiedMap, cx, cy, FootprintOf(*s))) continue;
                    if (TouchesInvalidArea(record.mValidMap, cx, cy, 1)) continue;
                    // Marked at once, so that the next ring unit keeps clear of this one.
                    MarkFootprint(record.mOccupiedMap, cx, cy, FootprintOf(*s));
                    x = float(cx);
                    y = float(cy);
                    break;
                }
            }
            const int32_t tx = Round(x), ty = Round(y);
            if (!PlaceableTile(tx, ty)) continue;
            ZVUnit* made = nullptr;
            if (!e.mWorldUnit) {
                if (ZVUnitClass* again = ZVGetUnitClass(SubstituteClass(player, s->mId)))
                    made = CreateUnit(player, *again, x, y, e.mAngle);
            } else {
                float angle = e.mAngle;
                // x, y and angle are passed to be replaced; tx and ty keep the tile that was
                // tested above.
                if (PlacesWithJitter(*s)) ZVUnitClass::GetTilePlacementJitter(tx, ty, x, y, angle);
                made = CreateUnit(neutral, *s, x, y, angle);
            }
            FinishPlacedUnit(made);
        }
        for (const ZVRMWall& w : record.mWalls) {
            ZVUnitClass* s = ZVGetUnitClass(SubstituteOf(player, w.mUnit));
            if (s == nullptr || !IsWallClass(*s)) continue;
            const int32_t bx = int32_t(std::floor(px + 0.5f)), by = int32_t(std::floor(py + 0.5f));
            PlaceWall(*s, bx + w.mValue2, by + w.mValue3, bx + w.mValue4, by + w.mValue5, player);
        }
    }
    // The units at map coordinates, once, for the neutral player.
    for (const ZVRMInitialUnit& e : record.mInitialUnits) {
        if (!e.mThirdFlag || e.mUnit < 0 || size_t(e.mUnit) >= record.mUnitData.size()) continue;
        // The class comes directly from the script's unit data, without a substitution for a
        // civilisation.
        ZVUnitClass* c = ZVGetUnitClass(int32_t(record.mUnitData[size_t(e.mUnit)].mUnitClass));
        if (c == nullptr) continue;
        float x = e.mValue2, y = e.mValue3, angle = e.mAngle;
        const int32_t tx = Round(x), ty = Round(y);
        if (!PlaceableTile(tx, ty)) continue;
        if (KeepsToDeepWater(*c) &&
            mMap->GetTileAt((unsigned long)tx, (unsigned long)ty)->GetTerrainKind() != kKindDeep)
            continue;
        if (PlacesWithJitter(*c)) ZVUnitClass::GetTilePlacementJitter(tx, ty, x, y, angle);
        FinishPlacedUnit(CreateUnit(neutral, *c, x, y, angle));
    }
}

// The planner hook splits the line into pieces, and without it no wall is built. A piece on an
// empty tile becomes a new finished unit; on a tile that already holds a wall of the same player,
// the piece is joined to it, so crossing lines share one unit.
void ZVRandomMapDriver::PlaceWall(ZVUnitClass& wallClass, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
                                  RTSPlayer* player)
{
    const ZVRandomMapUnitServices& services = ZVGetRandomMapUnitServices();
    if (services.mPlanWall == nullptr || mMap == nullptr) return;
    std::vector<ZVRandomMapUnitServices::WallPiece> pieces;
    services.mPlanWall(fromX, fromY, toX, toY, player, wallClass, pieces);
    for (const auto& piece : pieces) {
        const int32_t tx = Round(piece.mX), ty = Round(piece.mY);
        RTSTile* tile = tx >= 0 && ty >= 0 ? mMap->GetTileAt((unsigned long)tx, (unsigned long)ty) : nullptr;
        if (tile == nullptr) continue;
        GETransformation where;
        where.MakeIdentity();
        if (tile->GetUnitList() == nullptr) {
            if (tile->GetTerrainKind() == kKindDeep || tile->GetTerrainKind() == kKindShallow) continue;
            // Created at the tile's whole coordinates; the transformation below then moves it to
            // the piece's exact position and yaw.
            ZVUnit* made = CreateUnit(player, wallClass, float(tx), float(ty), kPiAngle);
            ZVComplexUnit* full = made != nullptr ? made->GetComplexUnit() : nullptr;
            if (full == nullptr) continue;
            CompleteConstruction(*full);
            full->SetAnimation(piece.mAnimation, -1, 0, false);
            full->mWordBG = piece.mConnections;
            where.SetOrientationYPR(piece.mYaw, 0.0f, 0.0f);
            where.SetPosition(piece.mX, piece.mY, piece.mZ);
            full->SetTransformation(where, true);
            continue;
        }
        // Only the first unit in the tile's list is considered. It must be alive, belong to this
        // player and be a wall class whose kind is not 25; otherwise the piece is dropped.
        auto* first = dynamic_cast<ZVUnit*>(tile->GetUnitList()->mUnit);
        ZVComplexUnit* full = first != nullptr ? first->GetComplexUnit() : nullptr;
        const ZVUnitClass* c = first != nullptr ? first->GetClass() : nullptr;
        if (full == nullptr || c == nullptr || first->mHitPoints <= 0 || first->GetOwner() != player ||
            !IsWallClass(*c) || c->mKind == 25)
            continue;
        full->SetAnimation(0, -1, 0, false);
        // Adds the new connections to those already there: 1 joined with 4 gives 5. A plain
        // assignment would lose the links of the earlier line. As no yaw is set here, the unit
        // also returns to the identity orientation.
        full->mWordBG |= piece.mConnections;
        where.SetPosition(piece.mX, piece.mY, piece.mZ);
        full->SetTransformation(where, true);
    }
}

// For each listed resource the kind chooses a class and perhaps a ground texture, then the tile is
// checked, the unit is created for the neutral player and the ground is painted. A "continue"
// inside the switch gives up that resource only.
void ZVRandomMapDriver::PlaceResources()
{
    ZVRMAttributes& record = *mRecord;
    RTSPlayer* neutral = mPlayers.empty() ? nullptr : mPlayers[0];
    // An index outside the unit data gives 0, which the class id test after the switch refuses.
    auto unitClassOf = [&](uint32_t unitData) -> int32_t {
        return unitData < record.mUnitData.size() ? int32_t(record.mUnitData[unitData].mUnitClass) : 0;
    };
    // Callers pass the last valid index as the high end, so an empty list has to be turned away
    // first; its range would be 0 to -1.
    auto draw = [&](long low, long high) { return record.mRandomIntegers.Generate(low, high); };
    for (const ZVRMResource& r : record.mResources) {
        int32_t classId = 0, ground = -1;
        bool randomAngle = false;
        switch (r.mKind) {
        case 0: classId = 38; ground = record.mResourceTerrainTexture[0]; break;
        case 1: classId = 50; ground = record.mResourceTerrainTexture[1]; break;
        case 3: classId = 55; ground = record.mResourceTerrainTexture[3]; break;
        case 5: classId = 315; break;
        case 2:
            // Draws a forest and then one of its units. The ground stays -1, so unlike a named
            // forest this one paints nothing.
            if (r.mVariant == kAnyForest) {
                if (record.mForests.empty()) continue;
                const ZVRMForest& f = record.mForests[size_t(draw(0, long(record.mForests.size()) - 1))];
                if (f.mUnits.empty()) continue;
                classId = unitClassOf(f.mUnits[size_t(draw(0, long(f.mUnits.size()) - 1))]);
            } else {
                if (r.mVariant >= record.mForests.size()) continue;
                const ZVRMForest& f = record.mForests[r.mVariant];
                if (f.mUnits.empty()) continue;
                classId = unitClassOf(f.mUnits[size_t(draw(0, long(f.mUnits.size()) - 1))]);
                ground = f.mValue2;
            }
            break;
        case 4:
            if (record.mRandomResourceUnits.empty()) continue;
            classId = unitClassOf(
                record.mRandomResourceUnits[size_t(draw(0, long(record.mRandomResourceUnits.size()) - 1))]);
            randomAngle = true;
            break;
        default: continue;
        }
        if (classId <= 0 || classId >= kClassTableSize) continue;
        const int32_t x = Round(r.mX), y = Round(r.mY);
        // Scatters the forest's ground over the 3 by 3 cells around the tree, each taken when a
        // draw from 0 to 2 gives 1. This happens before the tile is checked, so the draws are
        // spent even when no tree can stand there.
        if (r.mKind == 2 && r.mVariant != kAnyForest && ground != -1)
            for (int32_t cx = x - 1; cx <= x + 1; ++cx)
                for (int32_t cy = y - 1; cy <= y + 1; ++cy)
                    if (cx > 0 && cy > 0 && draw(0, 2) == 1) RecordTerrainType(uint32_t(cx), uint32_t(cy), ground);
        ZVUnitClass* c = ZVGetUnitClass(classId);
        if (c == nullptr || !PlaceableTile(x, y)) continue;
        const uint32_t kind = mMap->GetTileAt((unsigned long)x, (unsigned long)y)->GetTerrainKind();
        if (kind == kKindCliff) continue;
        // The class counts as fish by its own id or through the definition it stands in for; it
        // needs deep or shallow water.
        const bool fish = c->mId == 315 || c->mCivSpecificDefinition == 315;
        if (fish && kind != kKindDeep && kind != kKindShallow) continue;
        ZVUnit* made = nullptr;
        if (!PlacesWithJitter(*c)) {
            const float angle =
                randomAngle ? float(record.mRandom.Generate()) * 6.2831855f - 3.1415927f : kPiAngle;
            made = CreateUnit(neutral, *c, float(x), float(y), angle);
        } else {
            float jx = 0, jy = 0, angle = 0;
            ZVUnitClass::GetTilePlacementJitter(x, y, jx, jy, angle);
            made = CreateUnit(neutral, *c, jx, jy, angle);
        }
        (void)made;
        if (ground != -1) Paint(uint32_t(x), uint32_t(y), ground);
    }
}

// Cells holding -1 have no terrain to decorate. The fixed order, x outside and y inside, decides
// which cell gets which random draws.
void ZVRandomMapDriver::PlaceDecorations()
{
    const ZVRMAttributes& record = *mRecord;
    if (record.mMapSizeClass == 3 || record.mMapSizeClass == 4) return;
    const uint32_t n = std::min({record.mGridSize, mTerrainGrid.GetFirstDimension(), mTerrainGrid.GetSecondDimension()});
    for (uint32_t x = 0; x < n; ++x)
        for (uint32_t y = 0; y < n; ++y)
            if (mTerrainGrid(x, y) != -1) PlaceDecorationsAt(int32_t(x), int32_t(y), mTerrainGrid(x, y));
}

void ZVRandomMapDriver::PlaceDecorationsAt(int32_t x, int32_t y, int32_t terrain)
{
    ZVRMAttributes& record = *mRecord;
    ZVTerrainEntry entry;
    if (terrain < 0 || !ZVTerrainTable::GetTerrain(size_t(terrain), entry) || entry.mDecorations.empty()) return;
    if (!InGrid(record.mOccupiedMap, x, y) || record.mOccupiedMap(uint32_t(x), uint32_t(y)) != 0) return;
    // A percent of 25 lets a cell pass when the draw is at most 0.25. The draw comes before the
    // area and tile tests, so swapping them would shift the random series for later cells.
    if (record.mRandom.Generate() > double(entry.mDecorationPercent * 0.01f)) return;
    if (TouchesInvalidArea(record.mValidMap, x, y, 1) || !PlaceableTile(x, y)) return;
    const std::vector<int32_t> classes(entry.mDecorations.begin(), entry.mDecorations.end());
    const long number = long(classes.size());
    RTSPlayer* neutral = mPlayers.empty() ? nullptr : mPlayers[0];
    // With five classes a first draw of 3, 4 or 5 gives two decorations, while 1 or 2 leads to a
    // second draw from 1 to 5. With a single class the count is always 1.
    const long first = record.mRandomIntegers.Generate(1, number);
    const long count = first < 3 ? record.mRandomIntegers.Generate(1, number) : 2;
    for (long k = 0; k < count; ++k) {
        ZVUnitClass* c = ZVGetUnitClass(classes[size_t(record.mRandomIntegers.Generate(0, number - 1))]);
        if (c == nullptr) continue;
        // A wide decoration stands in the middle of the tile and ends the loop; smaller ones
        // placed before it stay.
        if (c->GetRadius() > 0.5f) {
            CreateUnit(neutral, *c, float(x), float(y), 0.0f);
            break;
        }
        const uint32_t uk = uint32_t(k), ux = uint32_t(x), uy = uint32_t(y);
        // Lays the decorations on a 3 by 3 pattern: k = 0 gives (-0.25, -0.25), k = 1 gives (0,
        // -0.25), k = 4 the centre, and k = 9 starts over. The cast to signed comes before the
        // subtraction, since an unsigned 0 - 1 would wrap.
        const float dx = float(int32_t(uk % 3u) - 1) * 0.25f, dy = float(int32_t((uk / 3u) % 3u) - 1) * 0.25f;
        // Quarter turns plus steps of ten degrees, taken from k and the tile without a random
        // draw. For k = 2, x = 5, y = 3 that is two quarter turns and one step, 190 degrees.
        const float angle = float((uk * uy) % 4u) * 1.5707964f + float((uk * ux) % 9u) * 0.17453294f;
        CreateUnit(neutral, *c, float(x) + dx, float(y) + dy, angle);
    }
    // Set even if no class was found, so the cell is not tried again.
    record.mOccupiedMap(uint32_t(x), uint32_t(y)) = 1;
}
