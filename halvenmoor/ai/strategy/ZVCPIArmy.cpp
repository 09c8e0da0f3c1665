/*
 * Gathers units into armies by their distance to a growing tile rectangle, and ties tile locations
 * to areas of the map analysis. An army is asked through AcceptsUnit, grown through AddUnit or
 * MergeArmy, and closed by RebuildArmyHull, which turns the shared rectangle from tiles into
 * influence cells, so the building calls must come before it. A location works in both directions:
 * RefreshRegion finds the area from the point, while EnsureOnMap, SetPointFromRegion and
 * MovePointWithinRegion draw a random tile from the stored area id.
 */
#include "halvenmoor/ai/strategy/ZVCPIArmy.h"

#include <cmath>

#include "corvane/file/FSFile.h"
#include "corvane/graphics/GEByteOrder.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVWorld.h"

uint32_t ZVCPIClassFacts::AIFamily(const ZVUnitClass& c) { return uint32_t(c.mUnitType); }
int32_t ZVCPIClassFacts::AICategory(const ZVUnitClass& c) { return c.mCategory; }
int32_t ZVCPIClassFacts::CostValue(const ZVUnitClass& c) { return c.mCostValue; }
int32_t ZVCPIClassFacts::ThreatValue(const ZVUnitClass& c) { return c.mAttack; }
bool ZVCPIClassFacts::IsLand(const ZVUnitClass& c) { return (c.mMovementDomain & kzvDomainLand) != 0; }

// ---- rectangle outline ----

U2DPoint<long> ZVGetClosestPointOnSegment(const U2DPoint<long>& p, const U2DPoint<long>& a, const U2DPoint<long>& b)
{
    // These three exits keep both lengths below from being zero, since they are divided by. An
    // army standing on a single tile has a rectangle whose corners coincide, so its edges reach
    // the a == b case.
    if (p == a) return a;
    if (p == b) return b;
    if (a == b) return a;
    const float px = float(p.x - a.x), py = float(p.y - a.y);
    const float wx0 = float(b.x - a.x), wy0 = float(b.y - a.y);
    const float lp = std::sqrt(px * px + py * py);
    const float lw = std::sqrt(wx0 * wx0 + wy0 * wy0);
    const float ux = px / lp, uy = py / lp, wx = wx0 / lw, wy = wy0 / lw;
    const float c = ux * wx + uy * wy;
    // A negative cosine puts the foot of the perpendicular before a, so an end point is the
    // answer. Nothing is clamped past b; ZVGetClosestPointTo starts at the nearest corner, which
    // keeps its foot in the first half of the edge.
    if (c < 0.0f) return p.DistanceToSquared(b) <= p.DistanceToSquared(a) ? b : a;
    const float s = lp * c;
    return U2DPoint<long>(a.x + long(wx * s), a.y + long(wy * s));
}

U2DPoint<long> ZVGetClosestPointTo(const U2DRectangle<long>& r, const U2DPoint<long>& p)
{
    using P = U2DPoint<long>;
    const P lb(r.left, r.bottom), lt(r.left, r.top), rb(r.right, r.bottom), rt(r.right, r.top);
    // Each corner with its two neighbours, in the order the corners are tried.
    const P corners[4][3] = {{lb, lt, rb}, {lt, rt, lb}, {rb, lb, rt}, {rt, lt, rb}};
    // With left 10, right 20, bottom 10, top 20 and p (23,14), the nearest corner is right-bottom
    // at squared distance 25. Its bottom edge gives back the corner, its right edge gives (20,14)
    // at squared distance 9, and that point is returned. On equal distances the earlier corner is
    // kept.
    int best = 0;
    long bestDistance = p.DistanceToSquared(corners[0][0]);
    for (int i = 1; i < 4; ++i) {
        const long d = p.DistanceToSquared(corners[i][0]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    const P first = ZVGetClosestPointOnSegment(p, corners[best][0], corners[best][1]);
    const P second = ZVGetClosestPointOnSegment(p, corners[best][0], corners[best][2]);
    return p.DistanceToSquared(first) < p.DistanceToSquared(second) ? first : second;
}

// ---- armies ----

const ZVComplexUnit& ZVCPICarrierOf(const ZVComplexUnit& unit)
{
    // Only one step is taken: a holder that is itself held is returned as it stands.
    const ZVComplexUnit* holder = unit.mHolder.Get();
    return holder != nullptr ? *holder : unit;
}

namespace {

U2DPoint<long> TileOf(const ZVComplexUnit& unit) { return U2DPoint<long>(unit.GetTileX(), unit.GetTileY()); }

} // namespace

void ZVCPIArmy::AddUnit(const ZVComplexUnit& unit)
{
    const ZVComplexUnit& carrier = ZVCPICarrierOf(unit);
    if (unit.GetTileX() == krtsNoTile) return;
    const U2DPoint<long> p = TileOf(carrier);
    const ZVUnitClass* c = carrier.GetClass();
    // The first unit fixes the rectangle and the land flag; later units only widen the rectangle.
    // A carrier without a class makes the army a non-land one.
    if (mTiles.Size() == 0) {
        mCellBounds = U2DRectangle<long>(p);
        mIsLandArmy = c != nullptr && ZVCPIClassFacts::IsLand(*c) ? 1 : 0;
    } else {
        mCellBounds.ExpandToInclude(p);
    }
    mTiles.Insert(p);
    if (c != nullptr) mTotalCost += ZVCPIClassFacts::CostValue(*c);
    mTotalAttack += carrier.GetAttack();
}

void ZVCPIArmy::MergeArmy(const ZVCPIArmy& other)
{
    std::vector<Point> tiles;
    other.mTiles.BuildPointList(tiles, 1);
    // Only tiles and sums are taken over. Armies merged by AddUnitToArmies have accepted the same
    // unit, so those with tiles already agree on the land flag.
    for (auto t = tiles.rbegin(); t != tiles.rend(); ++t) mTiles.Insert(*t);
    mTotalCost += other.mTotalCost;
    mTotalAttack += other.mTotalAttack;
}

bool ZVCPIArmy::AcceptsUnit(const ZVComplexUnit& unit) const
{
    const ZVComplexUnit& u = ZVCPICarrierOf(unit);
    const ZVUnitClass* c = u.GetClass();
    const bool land = c != nullptr && ZVCPIClassFacts::IsLand(*c);
    // An empty army takes land and non-land units alike, because its flag still holds the default.
    // A region id of 0 likewise means that units of every region may join.
    if (mTiles.Size() != 0 && (land ? 1 : 0) != mIsLandArmy) return false;
    if (mRegionID != 0 && gAIContinentManager.GetRegionIDAtUnit(u) != mRegionID) return false;
    if (mTiles.Size() == 0) return true;
    const U2DPoint<long> p = TileOf(u);
    if (mCellBounds.Contains(p)) return true;
    const U2DPoint<long> q = ZVGetClosestPointTo(mCellBounds, p);
    const int32_t dx = int32_t(q.x - p.x), dy = int32_t(q.y - p.y);
    // The squares are compared, so no root is needed: with the default limit of 144 an offset of
    // (12,0) joins, while (9,8) gives 145 and does not.
    return dx * dx + dy * dy <= mJoinDistanceSquared;
}

void ZVCPIArmy::RebuildArmyHull()
{
    // The bounds come from the hull, so it must be rebuilt first. Afterwards AcceptsUnit and
    // AddUnit would compare tiles with cells, so all units have to be placed before this call.
    RebuildHull();
    ComputeCellBounds(sInfluenceCellSize);
}

long ZVCPIArmy::Clear()
{
    // With no tiles left, AcceptsUnit does not read the old rectangle, and the next AddUnit
    // replaces it.
    mTiles.Clear();
    mHull = U2DConvexHull<long>();
    mTotalAttack = 0.0f;
    mTotalCost = 0;
    mRegionID = 0;
    mJoinDistanceSquared = kJoinDistanceSquared;
    mIsLandArmy = 1;
    return 0;
}

// ---- locations ----

namespace {

bool MapHasTile(const U2DPoint<long>& p)
{
    const RTSMap* map = gWorld.GetMap();
    return map != nullptr && map->GetTileAt(p) != nullptr;
}

// A random tile of the region with the id; false when the analysis does
// not know it.
bool RandomTileOfRegion(uint32_t id, U2DPoint<long>& out)
{
    if (id == 0) return false;
    const ZVAIArea* area = gAIContinentManager.FindArea(id);
    if (area == nullptr) return false;
    URandom* random = ZVGetSimulationClock().mRandom;
    // Without a generator the answer is still true, with a default-constructed point, so a caller
    // that needs a real tile has to test the map itself, as EnsureOnMap does.
    out = random != nullptr ? area->GetRandomTile(*random) : U2DPoint<long>();
    return true;
}

} // namespace

void ZVCPILocation::SetFromUnit(const ZVComplexUnit* unit)
{
    // Clearing first drops the old region id, kind and player number; a null unit leaves the
    // default location.
    Clear();
    if (unit != nullptr) mPoint = TileOf(*unit);
}

bool ZVCPILocation::IsNear(const ZVCPILocation& other) const
{
    // The point itself and its eight neighbours are near: (5,5) is near (6,4) but not (7,5).
    // Region and player are not compared.
    return std::labs(mPoint.x - other.mPoint.x) <= 1 && std::labs(mPoint.y - other.mPoint.y) <= 1;
}

bool ZVCPILocation::IsSameOrAdjacentSubSector(const ZVCPILocation& other) const
{
    const ZVAIPathSubSector* here = gAIContinentManager.GetPathSubSectorAt(mPoint.x, mPoint.y);
    const ZVAIPathSubSector* there = gAIContinentManager.GetPathSubSectorAt(other.mPoint.x, other.mPoint.y);
    // A point without a sub-sector matches nothing, not even itself.
    if (here == nullptr || there == nullptr) return false;
    return here == there || here->IsNeighbour(there);
}

bool ZVCPILocation::EnsureOnMap()
{
    if (MapHasTile(mPoint)) return true;
    U2DPoint<long> p;
    if (!RandomTileOfRegion(mRegionID, p)) return false;
    mPoint = p;
    return MapHasTile(mPoint);
}

void ZVCPILocation::SetPointFromRegion()
{
    // Unlike MovePointWithinRegion, which keeps the old point when the region is unknown, this
    // falls back to the default point.
    mPoint = U2DPoint<long>();
    U2DPoint<long> p;
    if (RandomTileOfRegion(mRegionID, p)) mPoint = p;
}

void ZVCPILocation::MovePointWithinRegion()
{
    U2DPoint<long> p;
    if (RandomTileOfRegion(mRegionID, p)) mPoint = p;
}

void ZVCPILocation::RefreshRegion()
{
    const unsigned long width = static_cast<unsigned long>(gAIContinentManager.GetWidth());
    // The unsigned casts turn negative coordinates into huge values, so one comparison covers both
    // ends. Width bounds y as well, which takes the analysis grid as square.
    if (static_cast<unsigned long>(mPoint.x) >= width || static_cast<unsigned long>(mPoint.y) >= width) {
        mRegionKind = 0;
        return;
    }
    const ZVAIArea* found = nullptr;
    // Kinds that do not set this below keep their own kind when an area is found; only kind 0 is
    // turned into a continent.
    uint32_t kind = mRegionKind;
    switch (mRegionKind) {
    case 0:
    case kzvAreaContinent:
        found = gAIContinentManager.GetContinentAt(mPoint.x, mPoint.y);
        kind = kzvAreaContinent;
        break;
    case kzvAreaPathArea: found = gAIContinentManager.GetContinentAt(mPoint.x, mPoint.y); break;
    case kzvAreaChokePoint: found = gAIContinentManager.GetChokePointAt(mPoint); break;
    case kzvAreaForest: found = gAIContinentManager.GetForestAt(mPoint.x, mPoint.y); break;
    case kzvAreaHill: found = gAIContinentManager.GetHillAt(mPoint.x, mPoint.y); break;
    case kzvAreaRectangle: found = gAIContinentManager.GetRectangleAreaAt(mPoint); break;
    // An army location keeps its id and kind untouched, as no lookup by point is made for it.
    case kzvAreaArmy: return;
    case kzvAreaTown: {
        mRegionKind = 0;
        mRegionID = 0;
        const RTSPlayer* owner = mPlayerNumber < krtsPlayerTableSize ? gWorld.GetPlayer(mPlayerNumber) : nullptr;
        const ZVPlayer* player = dynamic_cast<const ZVPlayer*>(owner);
        if (player == nullptr) return;
        // Towns are tried from the last to the first, so where hulls overlap the later listed town
        // wins. When none holds the point, id and kind stay 0.
        for (std::size_t i = player->GetTownCount(); i-- > 0;) {
            const ZVTown* town = player->GetTownAt(i);
            if (town != nullptr && town->GetHull().Contains(mPoint)) {
                mRegionID = town->GetSerial();
                mRegionKind = kzvAreaTown;
                return;
            }
        }
        return;
    }
    default: mRegionKind = 0; return;
    }
    if (found == nullptr) {
        mRegionKind = 0;
        return;
    }
    mRegionID = found->GetSerial();
    mRegionKind = kind;
}

void ZVCPILocation::Visit(ZVArchive& a)
{
    int32_t x = int32_t(mPoint.x), y = int32_t(mPoint.y);
    a.I32("mPoint.x", x);
    a.I32("mPoint.y", y);
    // The archive works on 32-bit locals because the width of long differs between platforms;
    // copying them back lets values it changed reach the point.
    mPoint = U2DPoint<long>(x, y);
    a.U32("mRegionID", mRegionID);
    a.U32("mRegionKind", mRegionKind);
    a.U32("mPlayerNumber", mPlayerNumber);
}

long ZVCPILocation::Load(FSFile& file)
{
    if (!file.GetIsOpen()) return 4;
    long result = mPoint.Load(file);
    if (result != 0) return result;
    // This order is the record's layout and has to match Save. A failed read returns at once, and
    // the fields read before it keep their new values.
    uint32_t* const words[3] = {&mRegionID, &mRegionKind, &mPlayerNumber};
    for (uint32_t* w : words) {
        unsigned char block[4];
        result = file.Read(block, 4);
        if (result != 0) return result;
        *w = GEByteOrder::GetU32(block);
    }
    return 0;
}

long ZVCPILocation::Save(FSFile& file) const
{
    long result = mPoint.Save(file);
    if (result != 0) return result;
    for (uint32_t w : {mRegionID, mRegionKind, mPlayerNumber}) {
        unsigned char block[4];
        GEByteOrder::PutU32(block, w);
        result = file.Write(block, 4);
        if (result != 0) return result;
    }
    return 0;
}
