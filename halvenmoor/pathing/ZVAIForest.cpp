/*
 * Brings creatures out among a forest's trees and gathers the trees that stand on its tiles. Both
 * jobs go through the units the world map lists on a tile and know a tree by its class's mIsWood.
 * The places are drawn from the simulation's shared generator, so how many draws are made, and in
 * what order, decides what later users of that generator get.
 */
#include "halvenmoor/pathing/ZVAIForest.h"

#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/pathing/ZVAIMapTerrainView.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kForestCreatureClass = 327;
constexpr int kDrawsPerCreature = 11;

// The first tree listed on the tile, or null.
ZVUnit* FirstTreeOn(long x, long y)
{
    ZVUnit* tree = nullptr;
    ZVAIVisitListedUnits(gWorld.GetMap(), x, y, [&tree](ZVUnit& unit) {
        if (unit.GetClass() == nullptr || unit.GetClass()->mIsWood == 0) return true;
        tree = &unit;
        return false;
    });
    return tree;
}

} // namespace

int32_t ZVAIDrawBetween(int32_t low, int32_t high)
{
    URandom* random = ZVGetSimulationClock().mRandom;
    // Without a generator the tries of a release all land on the same tile, the one at the low end
    // of both ranges.
    return random != nullptr ? ZVUURandomIntegerBetween(low, high, *random) : low;
}

bool ZVAIForest::ReleaseAmbientUnits(const Point& p, long radius, long count)
{
    if (!ContainsTile(p)) return false;
    U2DRectangle<long> area(p);
    area.Inflate(radius, true);
    ZVUnitClass* creature = ZVGetUnitClass(kForestCreatureClass);
    ZVUnit* perch = nullptr;
    for (long i = 0; i < count; ++i) {
        // Stays the tile asked about, already known to lie in the forest, when all eleven tries
        // miss it.
        Point chosen = p;
        for (int draw = 0; draw < kDrawsPerCreature; ++draw) {
            // y is drawn before x; swapping the two lines would give the same random numbers to
            // the other axis.
            const long y = ZVAIDrawBetween(int32_t(area.bottom), int32_t(area.top));
            const long x = ZVAIDrawBetween(int32_t(area.left), int32_t(area.right));
            if (!ContainsTile(Point(x, y))) continue;
            chosen = Point(x, y);
            // The first tree found is kept for the rest of the release: later creatures still draw
            // a tile, which moves the generator on, but come out at this tree.
            if (perch == nullptr) perch = FirstTreeOn(x, y);
            break;
        }
        // Tested after the draws, so a missing class leaves the generator where a full release
        // would.
        if (creature == nullptr) continue;
        if (perch != nullptr) {
            GE3DPoint at = perch->mPosition;
            // A tree at height 2 with a model 8 high gives 2 + 0.75 x 8 = 8. The class needs no
            // null test, as FirstTreeOn passes over units without one.
            at.SetZ(at.GetZ() + 0.75f * perch->GetClass()->mModelHeight);
            GETransformation where;
            where.MakeIdentity();
            where.SetPosition(at);
            creature->CreateUnitAtTransformation(where, 0, false, nullptr);
        } else {
            creature->CreateUnit(int32_t(chosen.x), int32_t(chosen.y), 0, false, nullptr, 0.0f);
        }
    }
    return true;
}

void ZVAIForest::CollectTreeUnits(std::vector<ZVUnit*>& out, bool edgeOnly) const
{
    const RTSMap* map = gWorld.GetMap();
    if (map == nullptr) return;
    std::vector<Point> tiles;
    if (edgeOnly)
        mTiles.GetOnlyExtremeEdgePoints(tiles);
    else
        mTiles.BuildPointList(tiles, 1);
    // Room for one tree per tile; a tile may list several, and each is taken.
    out.reserve(out.size() + tiles.size());
    for (auto t = tiles.rbegin(); t != tiles.rend(); ++t)
        ZVAIVisitListedUnits(map, t->x, t->y, [&out](ZVUnit& unit) {
            if (unit.GetClass() != nullptr && unit.GetClass()->mIsWood != 0) out.push_back(&unit);
            return true;
        });
}
