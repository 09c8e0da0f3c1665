/*
 * Decides whether a tile or unit lies in a scenario area, and builds the area's tile list and
 * centre. The area's own shape is answered by its kind and then merged with the answer of the
 * linked area, which is found the same way down the chain. A set of areas already met travels with
 * these walks, so a chain that loops comes to an end. Built tiles are kept with the simulation
 * time of the build and reused for a while.
 */
#include "halvenmoor/scenario/ZVSMArea.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/units/RTSUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

int32_t TileOf(float c)
{
    // NaN and values beyond the map's reach give no tile.
    if (!(c > -1.0e7f && c < 1.0e7f)) return ZVSMArea::kOffMap;
    // Rounds to the nearest tile, halves upwards: 2.5 gives 3. The floor keeps this even below
    // zero, where a bare cast would cut towards zero: -1.2 becomes -0.7 and gives -1, not 0.
    return int32_t(std::floor(c + 0.5f));
}

} // namespace

ZVSMArea& ZVSMArea::operator=(const ZVSMArea& other)
{
    if (this == &other) return *this;
    mName = other.mName;
    mSecondText = other.mSecondText;
    mTop = other.mTop;
    mLeft = other.mLeft;
    mRight = other.mRight;
    mBottom = other.mBottom;
    mRectangleSet = other.mRectangleSet;
    mAnchorX = other.mAnchorX;
    mAnchorY = other.mAnchorY;
    mAnchorSet = other.mAnchorSet;
    mKind = other.mKind;
    mSerialNumber = other.mSerialNumber;
    mLinkedArea = other.mLinkedArea;
    mCombination = other.mCombination;
    ResetCache();
    mCacheTime = -kCacheTime;
    return *this;
}

// Makes the getters rebuild: kOffMap in mCenterX marks the centre as not worked out, and a cache
// time that is not positive fails the test in GetTiles whatever the clock says.
void ZVSMArea::ResetCache()
{
    mTiles.clear();
    mCenterX = mCenterY = kOffMap;
    mCacheTime = -kCacheTime;
}

// Takes two opposite corners in either order: (8, 2) and (3, 6) give left 3, right 8, bottom 2,
// top 6. OwnTest and GetTiles rely on this order. The kind is left as it is, and the rectangle
// counts only for kRectangle.
void ZVSMArea::SetRectangle(float x1, float y1, float x2, float y2)
{
    mLeft = std::min(x1, x2);
    mRight = std::max(x1, x2);
    mBottom = std::min(y1, y2);
    mTop = std::max(y1, y2);
    mRectangleSet = 1;
    mTiles.clear();
    mCenterX = mCenterY = kOffMap;
}

void ZVSMArea::SetAnchor(int32_t x, int32_t y)
{
    mAnchorX = x;
    mAnchorY = y;
    mAnchorSet = 1;
    mTiles.clear();
    mCenterX = mCenterY = kOffMap;
}

// Follows the chain that would start at n. If area 5 asks for 7, and 7 leads to 9 and 9 back to 5,
// the link is set to 0; asking for itself gives 0 too. The combinations are not looked at, so a
// link that is switched off still counts here.
void ZVSMArea::SetLinkedArea(ZVScenarioManager& manager, uint32_t n)
{
    const uint32_t self = manager.GetAreaIndex(this);
    std::set<uint32_t> seen;
    // The seen set ends the walk in a loop that does not pass through this area and so would not
    // meet self.
    for (uint32_t i = n; i > 1 && manager.GetArea(i) != nullptr && seen.insert(i).second; i = manager.GetArea(i)->mLinkedArea)
        if (i == self) {
            mLinkedArea = 0;
            return;
        }
    mLinkedArea = n;
}

ZVSMArea* ZVSMArea::GetLink(ZVScenarioManager& manager, std::set<const ZVSMArea*>& seen)
{
    if (mCombination == kAlone || mLinkedArea <= 1) return nullptr;
    ZVSMArea* linked = manager.GetArea(mLinkedArea);
    if (linked == nullptr || linked == this || seen.count(linked) != 0) return nullptr;
    return linked;
}

bool ZVSMArea::OwnTest(ZVScenarioManager& manager, ZVSMTile p) const
{
    switch (mKind) {
    case kRectangle: {
        const float x = float(p.x), y = float(p.y);
        return mLeft <= x && x <= mRight && mBottom <= y && y <= mTop;
    }
    case kRegion: return p.x >= 0 && p.y >= 0 && manager.AreInOneRegion({mAnchorX, mAnchorY}, p);
    case kTown: return manager.IsInTownOf({mAnchorX, mAnchorY}, p);
    default: return false;
    }
}

bool ZVSMArea::ContainsTile(ZVScenarioManager& manager, ZVSMTile tile)
{
    std::set<const ZVSMArea*> seen;
    return ContainsTile(manager, tile, seen);
}

bool ZVSMArea::ContainsTile(ZVScenarioManager& manager, ZVSMTile p, std::set<const ZVSMArea*>& seen)
{
    // Entered before the link is asked for: if the linked area links back to this one, it finds it
    // in seen and answers with its own shape alone.
    seen.insert(this);
    const bool own = OwnTest(manager, p);
    ZVSMArea* linked = GetLink(manager, seen);
    if (linked == nullptr) return own;
    // The chain nests to the right: A in union with B, and B less C, gives A or (B and not C).
    switch (mCombination) {
    case kUnion: return own || linked->ContainsTile(manager, p, seen);
    case kIntersection: return own && linked->ContainsTile(manager, p, seen);
    case kDifference: return own && !linked->ContainsTile(manager, p, seen);
    case kExclusiveOr: return own != linked->ContainsTile(manager, p, seen);
    default: return own;
    }
}

bool ZVSMArea::ContainsUnit(ZVScenarioManager& manager, const RTSUnit* unit)
{
    if (unit == nullptr) return false;
    // This must come before the anywhere test, because an anchor of -10000 is negative and would
    // pass that one as well.
    if (IsOffMap()) return unit->GetTileX() == kOffMap;
    if (IsAnywhere()) return manager.IsUnitOnItsHolder(*unit);
    return ContainsTile(manager, {unit->GetTileX(), unit->GetTileY()});
}

void ZVSMArea::GetTiles(ZVScenarioManager& manager, std::vector<ZVSMTile>& out)
{
    std::set<const ZVSMArea*> seen;
    GetTiles(manager, out, seen);
}

void ZVSMArea::GetTiles(ZVScenarioManager& manager, std::vector<ZVSMTile>& out, std::set<const ZVSMArea*>& seen)
{
    seen.insert(this);
    const int32_t now = int32_t(manager.GetSimulationTimeMs());
    // A stamp of 1000 serves up to and including 4000, and from 4001 the list is built anew. A
    // list stamped 0 is not reused.
    if (mCacheTime > 0 && now - mCacheTime <= kCacheTime) {
        out = mTiles;
        return;
    }
    mTiles.clear();
    mCacheTime = now;
    switch (mKind) {
    case kRectangle: {
        const int32_t x0 = TileOf(mLeft), x1 = TileOf(mRight), y0 = TileOf(mBottom), y1 = TileOf(mTop);
        if (x0 == kOffMap || x1 == kOffMap || y0 == kOffMap || y1 == kOffMap) break;
        // Only the map's own tiles: the loop runs over the map at most.
        uint32_t width = 0, height = 0;
        manager.GetMapSize(width, height);
        for (int32_t x = std::max(x0, 0); x <= x1 && x < int32_t(width); ++x)
            for (int32_t y = std::max(y0, 0); y <= y1 && y < int32_t(height); ++y)
                if (manager.HasTile(x, y)) mTiles.push_back({x, y});
        break;
    }
    case kRegion: manager.GetRegionTiles({mAnchorX, mAnchorY}, mTiles); break;
    case kTown:
        manager.GetTownTiles({mAnchorX, mAnchorY}, mTiles);
        if (mTiles.empty()) mTiles.push_back({mAnchorX, mAnchorY});
        break;
    default: break;
    }
    if (ZVSMArea* linked = GetLink(manager, seen)) {
        std::vector<ZVSMTile> other;
        linked->GetTiles(manager, other, seen);
        // The set algorithms need both lists sorted by the same operator<. This list is sorted as
        // a copy, so an unknown combination leaves it in the order it was built.
        std::vector<ZVSMTile> mine = mTiles;
        std::stable_sort(mine.begin(), mine.end());
        std::stable_sort(other.begin(), other.end());
        std::vector<ZVSMTile> combined;
        auto into = std::back_inserter(combined);
        switch (mCombination) {
        case kUnion: std::set_union(mine.begin(), mine.end(), other.begin(), other.end(), into); break;
        case kIntersection: std::set_intersection(mine.begin(), mine.end(), other.begin(), other.end(), into); break;
        case kDifference: std::set_difference(mine.begin(), mine.end(), other.begin(), other.end(), into); break;
        case kExclusiveOr:
            std::set_symmetric_difference(mine.begin(), mine.end(), other.begin(), other.end(), into);
            break;
        default: combined = mTiles; break;
        }
        mTiles = combined;
    }
    out = mTiles;
}

// Without a counting link the centre comes straight from the shape and is remembered. With one it
// is the mean of the combined tiles, or the listed tile nearest to that mean when the mean falls
// outside, as it can between two separate squares.
void ZVSMArea::GetCenter(ZVScenarioManager& manager, ZVSMTile& out)
{
    if (mCenterX == kOffMap) {
        ZVSMTile c{mAnchorX, mAnchorY};
        if (mKind == kRectangle) c = {TileOf((mLeft + mRight) * 0.5f), TileOf((mBottom + mTop) * 0.5f)};
        else if (mKind == kRegion) manager.GetRegionCenter({mAnchorX, mAnchorY}, c);
        else if (mKind == kTown) manager.GetTownCenter({mAnchorX, mAnchorY}, c);
        mCenterX = c.x;
        mCenterY = c.y;
    }
    std::set<const ZVSMArea*> seen{this};
    if (GetLink(manager, seen) == nullptr || mCombination > kExclusiveOr) {
        out = {mCenterX, mCenterY};
        return;
    }
    std::vector<ZVSMTile> tiles;
    GetTiles(manager, tiles);
    if (tiles.empty()) {
        out = {0, 0};
        return;
    }
    float sx = 0.0f, sy = 0.0f;
    for (const ZVSMTile& t : tiles) {
        sx += float(t.x);
        sy += float(t.y);
    }
    const ZVSMTile mean{int32_t(sx / float(tiles.size())), int32_t(sy / float(tiles.size()))};
    if (std::find(tiles.begin(), tiles.end(), mean) != tiles.end()) {
        out = mean;
        return;
    }
    int64_t best = INT64_MAX;
    for (const ZVSMTile& t : tiles) {
        const int64_t dx = t.x - mean.x, dy = t.y - mean.y, d = dx * dx + dy * dy;
        // Strictly smaller, so the first of equally near tiles wins: for (4,0) and (0,0) the mean
        // is (2,0), both squared distances are 4, and (4,0) is taken.
        if (d < best) {
            best = d;
            out = t;
        }
    }
}

long ZVSMArea::Visit(ZVArchive& a)
{
    ZVSMText(a, "Name", mName);
    ZVSMText(a, "Second Text", mSecondText);
    float ax = float(mAnchorX), ay = float(mAnchorY);
    a.F32("Anchor X", ax);
    a.F32("Anchor Y", ay);
    a.F32("Left", mLeft);
    a.F32("Bottom", mBottom);
    a.F32("Right", mRight);
    a.F32("Top", mTop);
    ZVSMByte(a, "Rectangle Set", mRectangleSet);
    ZVSMByte(a, "Anchor Set", mAnchorSet);
    a.U32("Kind", mKind);
    a.U32("Serial Number", mSerialNumber);
    a.U32("Combination", mCombination);
    a.U32("Linked Area", mLinkedArea);
    if (a.IsReading()) {
        // Anchors outside the reach of a tile are refused, not converted.
        if (!(std::fabs(ax) < 1.0e7f && std::fabs(ay) < 1.0e7f)) a.Fail();
        else {
            // Anchors are stored as floats. Whole numbers under 1.0e7 pass through a float
            // unchanged, and the rounding turns a stored fraction such as 12.6 into tile 13.
            mAnchorX = int32_t(std::floor(ax + 0.5f));
            mAnchorY = int32_t(std::floor(ay + 0.5f));
        }
        ResetCache();
    }
    return a.Result();
}

long ZVSMArea::Load(uint32_t, uint32_t, FSFile& file)
{
    return ZVSMLoadVisited(file, [this](ZVArchive& a) { return Visit(a); });
}

long ZVSMArea::Save(uint32_t, uint32_t, FSFile& file)
{
    return ZVSMSaveVisited(file, [this](ZVArchive& a) { return Visit(a); });
}
