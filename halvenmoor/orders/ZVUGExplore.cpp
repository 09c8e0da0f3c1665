/*
 * Chooses the tile an exploring unit walks to next and keeps the search state behind that choice.
 * PerformState runs FindUnexploredArea, which tests rings of tiles around the unit a few per call,
 * nearest first. The radius carries over between calls and stays nonzero while the search is
 * unfinished, which the searching condition reports. A found tile, or a random one once the rings
 * are spent, goes into mTile, resets the radius and becomes the target point. Two flags decide how
 * strictly a tile must be unseen and whether rings are searched at all.
 */
#include "halvenmoor/orders/ZVUGExplore.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/pathing/ZVAIArea.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"

ZVUGExplore::ZVUGExplore() : ZVUnitGoal(kzvGoalExplore, false) {}

ZVUGExplore::ZVUGExplore(bool commanded) : ZVUnitGoal(kzvGoalExplore, commanded) {}

// Two explore goals count as the same whatever their tiles, flags or radius.
bool ZVUGExplore::IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const
{
    return dynamic_cast<const ZVUGExplore*>(other) != nullptr;
}

void ZVUGExplore::GetTargetPoint(GE3DPoint& point) const
{
    point = GE3DPoint(float(mTile.first), float(mTile.second), 0.0f);
}

bool ZVUGExplore::CanStart(ZVComplexUnit* unit)
{
    return unit != nullptr && unit->GetClass() != nullptr && unit->GetClass()->mMovementDomain != 0;
}

uint32_t ZVUGExplore::GetChecksum() const
{
    // Unsigned addition wraps, so negative coordinates are harmless here.
    uint32_t sum = uint32_t(mTile.first) + uint32_t(mTile.second) + uint32_t(mSearchRadius) + mNoUnexploredAreas +
                   mNoNonVisibleAreas;
    for (const Tile& t : mBadTiles) sum += uint32_t(t.first) + uint32_t(t.second);
    return sum;
}

ZVUGExplore::Tile ZVUGExplore::PickRandomArea(const std::vector<const ZVAIArea*>& candidates, URandom& random,
                                             int32_t mapWidth)
{
    // No continent qualifies: the draw would give index -1; a random map
    // tile stands in.
    if (candidates.empty()) {
        // Both draws include their ends, so a width of 100 gives 0 to 99, and a width of 0 gives
        // tile 0,0.
        const int32_t last = mapWidth > 0 ? mapWidth - 1 : 0;
        // y is drawn before x; swapping the two lines would give different tiles from the same
        // generator state.
        const int32_t y = ZVUURandomIntegerBetween(0, last, random);
        const int32_t x = ZVUURandomIntegerBetween(0, last, random);
        return Tile{x, y};
    }
    const int32_t i = ZVUURandomIntegerBetween(0, int32_t(candidates.size()) - 1, random);
    const ZVAIArea* area = candidates[size_t(std::clamp<int32_t>(i, 0, int32_t(candidates.size()) - 1))];
    if (area == nullptr) return Tile{0, 0};
    const ZVAIArea::Point p = area->GetRandomTile(random);
    return Tile{int32_t(p.x), int32_t(p.y)};
}

long ZVUGExplore::VisitFields(ZVArchive& a, uint32_t major, uint32_t minor)
{
    ZVUnitGoal::VisitFields(a, major, minor);
    // When reading, this value is replaced by the stored count. Writing follows the set's sorted
    // order, so equal sets give equal bytes.
    uint32_t count = uint32_t(mBadTiles.size());
    a.U32("Bad Tiles", count);
    std::set<Tile> tiles;
    if (a.IsReading()) {
        // Eight bytes a tile: a count the bytes left cannot hold is refused
        // before anything is read or kept.
        if (a.Failed() || uint64_t(count) * 8u > a.GetRemaining()) {
            a.Fail();
            return a.Result();
        }
        for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
            Tile t;
            a.I32("Bad Tile X", t.first);
            a.I32("Bad Tile Y", t.second);
            tiles.insert(t);
        }
    } else {
        for (Tile t : mBadTiles) {
            a.I32("Bad Tile X", t.first);
            a.I32("Bad Tile Y", t.second);
        }
    }
    // Read into copies: a body that fails part way keeps nothing of it.
    Tile tile = mTile;
    uint8_t noUnexplored = mNoUnexploredAreas, noNonVisible = mNoNonVisibleAreas;
    int32_t radius = mSearchRadius;
    a.I32("Tile X", tile.first);
    a.I32("Tile Y", tile.second);
    a.Bool("No Unexplored Areas", noUnexplored);
    a.Bool("No Non Visible Areas", noNonVisible);
    a.I32("Search Radius", radius);
    // A negative radius fails the whole read, since it would start the rings too near or below
    // zero.
    if (a.IsReading() && radius < 0) a.Fail();
    if (a.IsReading() && !a.Failed()) {
        mBadTiles = std::move(tiles);
        mTile = tile;
        mNoUnexploredAreas = noUnexplored;
        mNoNonVisibleAreas = noNonVisible;
        mSearchRadius = radius;
    }
    return a.Result();
}

// Moves the search on by one band of five rings, from first up to but not including end. With
// sight 4 and radius 0, radius becomes 5 and the rings are 4 to 8; the next call gives 9 to 13.
// Near the limit the band is pulled back to end exactly there, so it can repeat some rings: with
// limit 20 and radius 15, radius becomes 16 and the rings are 15 to 19.
void ZVUGExplore::NextSearchRings(int32_t sight, int32_t limit, int32_t& radius, int32_t& first, int32_t& end)
{
    radius += 5;
    if (sight + radius > limit) radius = limit - sight;
    first = sight - 5 + radius;
    end = sight + radius;
}

void ZVUGExplore::PerformState(ZVComplexUnit* unit)
{
    if (unit == nullptr || uint32_t(unit->GetStateCode()) != kStateFindUnexploredArea) return;
    FindUnexploredArea(unit);
    SetRetryCount(0);
}

namespace {
constexpr uint32_t kConditionNoUnexploredAreasLeft = 8009, kConditionSearchingForArea = 11003,
                   kConditionArrivedAtUnexploredArea = 8005;
// FindUnexploredArea falls back to a random tile when its rings run out, so the goal never reports
// that nothing is left.
bool Never(ZVComplexUnit*, ZVUnitGoal*) { return false; }
bool Searching(ZVComplexUnit*, ZVUnitGoal* g)
{
    const auto* e = dynamic_cast<const ZVUGExplore*>(g);
    return e != nullptr && e->GetSearchRadius() != 0;
}
} // namespace

ZVUnitGoal::ConditionTest ZVUGExplore::GetConditionTest(uint32_t code) const
{
    if (code == kConditionNoUnexploredAreasLeft) return &Never;
    if (code == kConditionSearchingForArea) return &Searching;
    // The walk to the chosen tile ends as a move order's does.
    if (code == kConditionArrivedAtUnexploredArea) return &ZVUGLocation::HasArrived;
    return ZVUnitGoal::GetConditionTest(code);
}

// Returns true once mTile holds a new choice. False means either a missing unit, class, map or
// generator, or that this band held nothing and the next call should look further out.
bool ZVUGExplore::FindUnexploredArea(ZVComplexUnit* unit)
{
    if (unit == nullptr || unit->GetClass() == nullptr) return false;
    const RTSPlayer* owner = unit->GetOwner();
    // Computer players skip the strict stage: tiles with a count of 1 are good enough for them
    // from the start.
    if (const auto* game = dynamic_cast<const ZVPlayer*>(owner); game != nullptr && !game->IsHuman()) mNoUnexploredAreas = 1;
    if (mNoNonVisibleAreas == 0 && owner != nullptr && owner->GetRevealMap()) mNoNonVisibleAreas = 1;
    ZVMap* map = ZVGetUnitServices().mMap;
    URandom* random = ZVGetSimulationClock().mRandom != nullptr ? ZVGetSimulationClock().mRandom : ZVGetUnitServices().mRandom;
    if (map == nullptr || random == nullptr) return false;

    Tile start{unit->GetTileX(), unit->GetTileY()};
    // A unit without a tile of its own searches from its holder's tile; with no holder either, it
    // goes straight to the random fallback.
    if (start.first == krtsNoTile || start.second == krtsNoTile) {
        if (const ZVComplexUnit* holder = unit->mHolder.Get()) start = Tile{holder->GetTileX(), holder->GetTileY()};
    }
    const bool offMap = start.first == krtsNoTile || start.second == krtsNoTile;
    if (!offMap && (mNoUnexploredAreas == 0 || mNoNonVisibleAreas == 0)) {
        // Refused tiles are remembered only while the unit stands on the tile last chosen; from
        // anywhere else they are tested afresh.
        if (start != mTile) mBadTiles.clear();
        const int32_t sight = int32_t(std::floor(std::fabs(unit->GetLineOfSight()) + 0.5f));
        int32_t first = 0, end = 0;
        NextSearchRings(sight, kSearchLimit, mSearchRadius, first, end);
        const uint32_t slot = RTSPlayerSlot(owner);
        const bool ground = (unit->GetClass()->mMovementDomain & 1u) == 0;
        ZVTileList ring;
        for (int32_t r = std::max(first, 0); r < end; ++r) {
            ZVUUCollectTileRing(start.first, start.second, r, ring);
            std::vector<int32_t> order(ring.size());
            std::iota(order.begin(), order.end(), 0);
            // Shuffling within a ring varies the direction taken, while a nearer ring still wins
            // over a farther one.
            ZVShuffle(order, [random](int32_t low, int32_t high) { return ZVUURandomIntegerBetween(low, high, *random); });
            for (size_t k = order.size(); k-- > 0;) {
                const ZVTilePoint& p = ring[size_t(order[k])];
                const Tile tile{p.x, p.y};
                if (p.x < 0 || p.y < 0 || IsBadTile(tile)) continue;
                const RTSTile* record = map->GetTileAt((unsigned long)p.x, (unsigned long)p.y);
                if (record == nullptr) continue;
                // No owner or a revealed map counts as 2, which fails both tests below, so every
                // ring is passed over until the limit is reached.
                const uint16_t seen = owner == nullptr || owner->GetRevealMap() ? 2 : record->GetVisibilityCount(slot);
                // The strict stage takes only a count of 0; after it, 0 or 1 will do.
                if (mNoUnexploredAreas == 0 ? seen >= 1 : seen >= 2) continue;
                if (ground && !ZVUUCanUnitEnterTile(p.x, p.y, unit)) {
                    AddBadTile(tile);
                    continue;
                }
                mTile = tile;
                mSearchRadius = 0;
                return true;
            }
        }
        // The rings reach further next time; at the limit the random
        // fallback follows.
        if (end < kSearchLimit) return false;
    }
    // From here on, later searches also accept tiles with a count of 1.
    mNoUnexploredAreas = 1;
    mTile = PickRandomArea({}, *random, int32_t(map->GetWidth()));
    mSearchRadius = 0;
    return true;
}

void ZVUGExplore::Register() { ZVRegisterGoalType(kzvGoalExplore, &ZVUGExplore::MakeDefault); }
