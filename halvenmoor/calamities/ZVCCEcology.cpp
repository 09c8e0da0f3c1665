/*
 * Plants a forest around a target and lets it grow outwards from there. The first Update opens a
 * contagion group, then SeedForest marks the usable and occupied tiles, has the clump layout
 * choose among them and creates one tree on each chosen tile. The group's functor then takes each
 * tree from planted through growing to grown. Two placeholder fields of the calamity carry the
 * state between calls: the flag says whether the forest is seeded, the integer holds the group's
 * id. InitializeCalamity has to run before the first Update, because it clears the flag and sets
 * the corner that turns grid cells into map tiles.
 */
#include "halvenmoor/calamities/ZVCCEcology.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/calamities/ZVCalamityMapQueries.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/calamities/ZVContagionManager.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUUUnitTiles.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using zvcalamity::TileOf;
using zvcalamity::TileAt;

// Longest side a record's rectangle may have, in tiles, so each layout grid holds at most 256 *
// 256 = 65536 cells.
constexpr uint32_t kMostSide = 256;
// Terrain kinds no forest grows on or beside.
constexpr uint32_t kWaterTerrain = 1, kDeepTerrain = 10;
// A class of this key is never planted over.
constexpr int32_t kKeptClass = 240;
constexpr int32_t kTreeKind = 1, kWoodResource = 3;
// Index into a class's passable-terrain table, not a terrain kind like the two constants above.
constexpr size_t kOpenLandTerrain = 0;

// Both tests are needed: the kind alone or the resource alone does not make a class a tree here.
bool IsTreeClass(const ZVUnitClass& c) { return c.mKind == kTreeKind && c.mResourceType == kWoodResource; }

// A class that may stand on open land.
bool WalksLand(const ZVUnitClass& c) { return c.mTerrainPassable[kOpenLandTerrain] != 0; }

// A tile that belongs to no continent counts as land, so a missing continent does not rule out
// planting.
bool OnLand(int32_t x, int32_t y)
{
    const ZVAIContinent* continent = gAIContinentManager.GetContinentAt(x, y);
    return continent == nullptr || continent->GetContinentKind() == 1;
}

} // namespace

// ---- growth ----

uint32_t ZVEcologyFunctor::RingOf(int32_t dx, int32_t dy) const
{
    // The ring is the whole part of the distance, found without a floating-point root. For dx 3
    // and dy 2, d2 is 13; 1, 4 and 9 fit and 16 does not, so the ring is 3. Tiles farther out than
    // the last ring, such as the rectangle's corners, are put in the last ring, and a ring count
    // of 0 gives ring 0.
    const int64_t d2 = int64_t(dx) * dx + int64_t(dy) * dy;
    uint32_t ring = 0;
    for (int64_t k = 1; k * k <= d2 && ring < mRingCount; ++k) ++ring;
    return mRingCount == 0 ? 0 : std::min(ring, mRingCount - 1);
}

// Moves one tree along its states. Nothing happens until the tree's ring is due, and a grown tree
// is left as it is.
void ZVEcologyFunctor::UpdateUnit(ZVComplexUnit& tree, float, ZVCalamity& calamity)
{
    const GE3DPoint& at = calamity.mTargetLocation;
    const uint32_t ring = RingOf(tree.GetTileX() - TileOf(at.GetX()), tree.GetTileY() - TileOf(at.GetY()));
    // Each ring starts half a growth time after the one inside it, so neighbouring rings overlap.
    // With a growth time of 1000, ring 3 starts once the elapsed time is above 1500.
    const uint32_t start = ring * mGrowthTime / 2;
    if (!(calamity.mElapsedTime > float(start))) return;
    const ZVUnitClass* c = tree.GetClass();
    const int32_t full = c != nullptr ? c->mResourceAmount : 0;
    switch (tree.mDecayState) {
    // Runs once for a tree, as the state moves on at once; the owner's watch and the growth event
    // are therefore not repeated. The amount starts at 1, since a planted tree holds 0.
    case kPlanted:
        tree.mDecayState = kGrowing;
        tree.mDecayDuration = tree.mDecayTimeLeft = int32_t(mGrowthTime);
        if (tree.mResourceAmount != 1) tree.mResourceAmount = 1;
        if (auto* owner = dynamic_cast<ZVPlayer*>(tree.GetOwner())) owner->AddWatchedUnit(&tree);
        tree.CreateEvent(kGrowthEvent, 0, nullptr, false, false);
        break;
    case kGrowing:
        // The wood follows the share of the growth time that has passed. With 250 of 1000 left and
        // a full amount of 300, f is 0.75 and the tree holds 225. The lower bound of 1 keeps a
        // young tree from counting as empty, and the duration test guards the division.
        if (tree.mDecayTimeLeft != 0 && tree.mDecayDuration > 0) {
            const float f = 1.0f - float(tree.mDecayTimeLeft) / float(tree.mDecayDuration);
            const int32_t amount = std::max(1, int32_t(std::floor(f * float(full))));
            if (tree.mResourceAmount != amount) tree.mResourceAmount = amount;
        } else {
            tree.mDecayState = kGrown;
            if (tree.mResourceAmount != full) tree.mResourceAmount = full;
        }
        break;
    default:
        break;
    }
}

// A living tree with wood leaves the group as grown, with the amount it has reached. A tree whose
// ring never started still holds 0 wood and keeps its planted state.
void ZVEcologyFunctor::RemoveFromUnit(ZVComplexUnit& tree, ZVCalamity&)
{
    if (tree.mHitPoints > 0 && tree.mResourceAmount > 0) tree.mDecayState = kGrown;
}

// ---- the calamity ----

void ZVCCEcology::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVLocationCalamityClass::LoadFromRecord(record);
    mClumpDensity = record.ParameterFloat(0);
    mMinTrees = record.mKindWords[2];
    mMaxTrees = record.mKindWords[3];
    mForestHeight = uint32_t(std::max(0, record.mKindWords[4]));
    mForestWidth = uint32_t(std::max(0, record.mKindWords[5]));
    mClumpCount = uint32_t(std::max(0, record.mKindWords[6]));
    // Half the longer side is the number of rings, counted from the target to the middle of that
    // side.
    const uint32_t half = std::max(mForestHeight, mForestWidth) / 2;
    // Chosen so that the outermost ring can finish within the duration. With a duration of 60000
    // and a half of 10, the interval is 120000 / 12 = 10000; the last ring, 9, starts at 45000 and
    // needs until 55000. The added 2 also keeps the divisor above 0 for a tiny rectangle.
    const auto interval = uint32_t(std::floor(2.0 * double(std::max(0, record.mDuration)) / double(half + 2)));
    mSpreadFunctor.Reset(std::make_unique<ZVEcologyFunctor>(interval, half));
}

// Returns the reason for refusal, or null when the record can be used. LoadFromRecord turns
// negative sizes and counts into 0 without complaint, so bad values are reported only here.
const char* ZVCCEcology::RefuseRecord(const ZVCalamityTableRecord& record) const
{
    if (record.mKindWords[6] <= 0) return "its clump count (196) is not above 0";
    if (record.mKindWords[4] < 0 || record.mKindWords[5] < 0 || uint32_t(record.mKindWords[4]) > kMostSide ||
        uint32_t(record.mKindWords[5]) > kMostSide)
        return "its rectangle (188, 192) spans more than 256 tiles";
    if (record.mKindWords[2] < 0 || record.mKindWords[3] < record.mKindWords[2])
        return "its tree counts (180, 184) are no range";
    return nullptr;
}

void ZVCCEcology::InitializeCalamity(ZVCalamity& calamity)
{
    calamity.mBoolPlaceHolder1 = 0;
    // The corner is the target less half the side, rounded down. With a width of 9 and a target
    // tile of 50 the forest covers 46 to 54; with a width of 8 it covers 46 to 53.
    calamity.mTileX = TileOf(calamity.mTargetLocation.GetX()) - int32_t(mForestWidth / 2);
    calamity.mTileY = TileOf(calamity.mTargetLocation.GetY()) - int32_t(mForestHeight / 2);
}

// A dead unit is no obstacle, unless it is queued for removal and still holds resources; then its
// class decides, as for a living unit. A unit without a class is allowed.
bool ZVCCEcology::IsUnitAllowed(const ZVComplexUnit& unit)
{
    if (unit.mHitPoints < 1 && (!unit.GetIsQueuedForRemoval() || unit.mResourceAmount < 1)) return true;
    const ZVUnitClass* c = unit.GetClass();
    return c == nullptr || c->mId != kKeptClass;
}

bool ZVCCEcology::IsNearWater(int32_t x, int32_t y, int32_t n)
{
    ZVTileList square;
    ZVUUCollectTilesInSquare(x, y, n, true, square);
    for (const ZVTilePoint& t : square) {
        // A missing tile counts as water, which also keeps trees away from the edge of the map.
        const RTSTile* tile = TileAt(t.x, t.y);
        if (tile == nullptr || tile->GetTerrainKind() == kWaterTerrain || tile->GetTerrainKind() == kDeepTerrain)
            return true;
    }
    return false;
}

// Fills two grids of the forest's size, indexed from the calamity's corner: where the ground can
// carry a tree, and where something already stands. They are kept apart because the layout takes
// both.
void ZVCCEcology::PrepareGrids(const ZVCalamity& calamity, ZVClumpGrid& plantable, ZVClumpGrid& blocked) const
{
    plantable = ZVClumpGrid(mForestWidth, mForestHeight);
    blocked = ZVClumpGrid(mForestWidth, mForestHeight);
    for (uint32_t j = 0; j < mForestHeight; ++j)
        for (uint32_t i = 0; i < mForestWidth; ++i) {
            const int32_t x = calamity.mTileX + int32_t(i), y = calamity.mTileY + int32_t(j);
            const RTSTile* tile = TileAt(x, y);
            if (tile != nullptr && tile->GetTerrainKind() != kDeepTerrain && OnLand(x, y) && !IsNearWater(x, y, 1))
                plantable.Set(int32_t(i), int32_t(j), 1);
        }
    const GE3DPoint& at = calamity.mTargetLocation;
    const float hw = float(mForestWidth / 2), hh = float(mForestHeight / 2);
    ZVUnitList units;
    ZVUUCollectUnitsInArea(at.GetY() + hh, at.GetX() - hw, at.GetX() + hw, at.GetY() - hh, units);
    // By id, so that the grid is the same whatever order the area gives.
    std::sort(units.begin(), units.end(), [](const ZVComplexUnit* a, const ZVComplexUnit* b) { return a->GetID() < b->GetID(); });
    for (const ZVComplexUnit* unit : units) {
        // A walker on the ground the forest grows over is let through its
        // trees (see MarkForestWalkers); anything else that stands keeps
        // its ground, as the sample classes carry none of the marks that
        // keep a forest off them.
        if (IsUnitAllowed(*unit) && (unit->mHitPoints < 1 || IsLandWalker(*unit))) continue;
        ZVTileList footprint;
        ZVUUCollectUnitFootprintTiles(*unit, footprint, true, false);
        // Footprints are in map tiles, so the corner is taken off to get grid cells. A large
        // building blocks each tile it covers, not just the one at its centre.
        for (const ZVTilePoint& t : footprint) blocked.Set(t.x - calamity.mTileX, t.y - calamity.mTileY, 1);
    }
}

// The two lists run in parallel: terrains[i] is the ground for kinds[i]. Each kind is listed once,
// with the ground of the first tree of that kind among nature's units, so a common kind is no
// likelier to be drawn than a rare one.
void ZVCCEcology::CollectTreeKinds(std::vector<int32_t>& kinds, std::vector<uint32_t>& terrains)
{
    if (const RTSPlayer* nature = gWorld.GetPlayer(0))
        for (RTSUnit* u = nature->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            const auto* unit = dynamic_cast<const ZVComplexUnit*>(u);
            const ZVUnitClass* c = unit != nullptr ? unit->GetClass() : nullptr;
            if (c == nullptr || !IsTreeClass(*c) || std::find(kinds.begin(), kinds.end(), c->mId) != kinds.end())
                continue;
            kinds.push_back(c->mId);
            // The ground the tree stands on, as painted.
            const ZVMap* map = gWorld.GetGameMap();
            const bool onMap = TileAt(unit->GetTileX(), unit->GetTileY()) != nullptr;
            terrains.push_back(map != nullptr && onMap ? map->GetRealTerrain(static_cast<unsigned long>(unit->GetTileX()),
                                                                             static_cast<unsigned long>(unit->GetTileY()))
                                                       : kFallbackTerrain);
        }
    // The lists must not stay empty, as SeedForest draws an index from 0 to the size less 1.
    if (kinds.empty()) {
        kinds = {kFallbackTreeA, kFallbackTreeB};
        terrains = {kFallbackTerrain, kFallbackTerrain};
    }
}

void ZVCCEcology::SeedForest(ZVCalamity& calamity) const
{
    ZVClumpGrid plantable, blocked;
    PrepareGrids(calamity, plantable, blocked);
    // The order of the draws is part of the result: first the number of trees, then one draw for
    // each tile. Without the physics thread the least number is planted, all of the first kind.
    const int32_t total = gPhysicsThread != nullptr ? gPhysicsThread->GetRandomIntegerBetween(mMinTrees, mMaxTrees) : mMinTrees;
    const URandom* shared = ZVGetSimulationClock().mRandom;
    const auto seed = uint32_t(shared != nullptr ? shared->GetSeed() : 1u);
    const std::vector<ZVClumpTile> tiles = ZVLayOutTreeClumps(seed, mForestWidth, mForestHeight, plantable, blocked,
                                                              mClumpDensity, mClumpCount, uint32_t(std::max(0, total)));
    std::vector<int32_t> kinds;
    std::vector<uint32_t> terrains;
    // Gathered before the first tree is created, so the new trees have no influence on the choice.
    CollectTreeKinds(kinds, terrains);
    ZVContagionManager* contagion = gWorld.GetContagionManager();
    ZVContagionHelper* helper =
        contagion != nullptr ? contagion->GetContagionHelper(uint32_t(calamity.mIntegerPlaceHolder1)) : nullptr;
    RTSPlayer* nature = gWorld.GetPlayer(0);
    for (const ZVClumpTile& t : tiles) {
        // Drawn before the tree is created, so a tile where creation fails still uses up its draw
        // and the later tiles keep their kinds.
        const int32_t k = gPhysicsThread != nullptr ? gPhysicsThread->GetRandomIntegerBetween(0, int32_t(kinds.size()) - 1) : 0;
        const int32_t x = calamity.mTileX + t.x, y = calamity.mTileY + t.y;
        ZVComplexUnit* tree = ZVUUCreateUnit(nature, kinds[size_t(k)], x, y, false, 0.0f);
        if (tree == nullptr) continue;
        // The tree's ground is painted under it, and the walkers standing
        // there are let through the trees.
        if (ZVMap* map = gWorld.GetGameMap(); map != nullptr && size_t(k) < terrains.size())
            map->PaintTerrainAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y), terrains[size_t(k)], true, 0);
        MarkForestWalkers(x, y);
        tree->mConstructionComplete = 1;
        tree->SetHitPoints(tree->GetMaxHitPoints(), true);
        // Complete and at full hit points, but without wood: the tree waits in this state until
        // UpdateUnit finds its ring due.
        tree->mResourceAmount = 0;
        tree->mDecayState = ZVEcologyFunctor::kPlanted;
        if (helper != nullptr) helper->AddUnit(tree, true);
    }
}

bool ZVCCEcology::IsLandWalker(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    return unit.mHitPoints > 0 && c != nullptr && !c->IsBuilding() && c->mMaxVelocity > 0.0f && WalksLand(*c);
}

void ZVCCEcology::MarkForestWalkers(int32_t x, int32_t y)
{
    ZVUnitList standing;
    ZVUUCollectUnitsOnTile(x, y, standing, true);
    for (ZVComplexUnit* unit : standing) {
        if (!IsLandWalker(*unit) || unit->mTraverseFlagA != 0) continue;
        const ZVUnitClassUpgrade* stats = unit->GetStats();
        // The shift binds tighter than the mask, so this tests the single forest-walking bit. A
        // unit whose stats already have it needs no mark; one without stats gets the mark.
        if (stats != nullptr && (stats->mMovementMask >> kzvForestWalkingBit & 1u) != 0) continue;
        unit->mTraverseFlagA = 1;
        unit->mFlags.Set(kAmongTreesFlag);
    }
}

int32_t ZVCCEcology::Update(ZVCalamity& calamity, float dt)
{
    if (calamity.mBoolPlaceHolder1 == 0) {
        ZVContagionManager* contagion = gWorld.GetContagionManager();
        if (contagion != nullptr) {
            // The group has to exist before SeedForest, which looks it up by the stored id to add
            // its trees. No first unit is handed over; the trees are the members.
            const uint32_t id = contagion->CreateContagionHelper(mSpreadFunctor.Get(), &calamity, nullptr);
            if (contagion->GetContagionHelper(id) != nullptr) calamity.mIntegerPlaceHolder1 = int32_t(id);
        }
        RestoreMedia(calamity);
        SeedForest(calamity);
        calamity.mBoolPlaceHolder1 = 1;
    } else if (HasSound(0)) {
        const ZVContagionManager* contagion = gWorld.GetContagionManager();
        const ZVContagionHelper* group =
            contagion != nullptr ? contagion->GetContagionHelper(uint32_t(calamity.mIntegerPlaceHolder1)) : nullptr;
        // The sound is kept up only while the group has members.
        if (group != nullptr && !group->GetUnits().empty())
            UpdateSoundInstance(calamity, SoundObject(0), -1.0f, 4.0f, true);
    }
    return AdvanceTime(calamity, dt, calamity.mIntegerPlaceHolder1);
}

bool ZVCCEcology::IsValidTarget(const ZVComplexUnit*, const ZVComplexUnit* target, int32_t x, int32_t y) const
{
    // All four direct neighbours must exist, so a tile on the map's border is refused. Beyond this
    // only the aimed tile and its close surroundings are checked; unsuitable ground elsewhere in
    // the rectangle is left out later by PrepareGrids.
    if (TileAt(x - 1, y) == nullptr || TileAt(x + 1, y) == nullptr || TileAt(x, y - 1) == nullptr ||
        TileAt(x, y + 1) == nullptr)
        return false;
    if (target != nullptr && !IsUnitAllowed(*target)) return false;
    const RTSTile* tile = TileAt(x, y);
    if (tile == nullptr || tile->GetTerrainKind() == kDeepTerrain || IsNearWater(x, y, 1) || !OnLand(x, y)) return false;
    ZVUnitList standing;
    ZVUUCollectUnitsOnTile(x, y, standing, true);
    for (const ZVComplexUnit* unit : standing)
        if (!IsUnitAllowed(*unit)) return false;
    return true;
}
