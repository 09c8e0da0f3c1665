/*
 * Keeps the game's tile map: tile and visibility storage, terrain painting and its use counts,
 * ground height and slope queries, picking, sight, checksums and saving. Create and Load follow
 * the same course: give back the old mesh's terrain uses, replace the mesh and tiles, take new
 * uses, and build the region tables for the new width. Tiles come from one array and their
 * visibility counts from a second one, so the two are allocated and replaced with care for the
 * pointers between them. Sight methods change the counts per player slot and, for the displayed
 * player, what the mesh shows.
 */
#include "halvenmoor/world/ZVMap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "corvane/file/FSFieldArchive.h"
#include "corvane/file/FSFile.h"
#include "corvane/graphics/GETextureSet.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/thread/TMTime.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/units/ZVSight.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

bool sFogOfWar = true;
std::atomic<bool> sFogOfWarShown{true};
// Both flags are shared by all maps and are read by UpdateTerrainKindsAround to decide whether
// painting may still change tile kinds.
bool sGameStarted = false;
bool sSavingPlayers = false;

long Floor(float v)
{
    const long r = std::lrint(v);
    return float(r) > v ? r - 1 : r;
}

uint32_t GlobalDefaultTerrain() { return ZVTerrainTable::GetDefaultTerrainIndex(); }

uint32_t GlobalDefaultCliff()
{
    const int32_t cliff = ZVCliffTerrainTable::GetDefaultCliffIndex();
    return cliff >= 0 ? uint32_t(cliff) : 0;
}

// Takes the last table entry of the kept-terrain kind, or the given terrain if the table has none.
uint32_t Kind2OrElse(uint32_t otherwise)
{
    uint32_t index = 0;
    return ZVTerrainTable::FindLastOfKind(int32_t(krtsKindKeptTerrain), index) ? index : otherwise;
}

long WriteText(FSFile& file, const char* text)
{
    unsigned long written = 0;
    return file.Write(text, static_cast<unsigned long>(std::strlen(text)), written);
}

} // namespace

void ZVMap::SetGameState(bool gameStarted, bool savingPlayers)
{
    sGameStarted = gameStarted;
    sSavingPlayers = savingPlayers;
}

ZVMap::ZVMap() : RTSMap(kHeightUnit), FSPersistent(kPersistentTag)
{
    mKind2Terrain = Kind2OrElse(GlobalDefaultTerrain());
    Reset();
}

ZVMap::ZVMap(uint32_t sizeX, uint32_t sizeY, uint32_t playerCount, uint32_t defaultTerrain)
    : RTSMap(kHeightUnit), FSPersistent(kPersistentTag)
{
    // Reset zeroes the default terrain, so the argument is stored after it, and before Create,
    // which paints every valid point with it.
    Reset();
    mDefaultTerrain = defaultTerrain;
    Create(sizeX, sizeY, playerCount);
    mCliffTerrain = GlobalDefaultCliff();
    mKind2Terrain = Kind2OrElse(mDefaultTerrain);
}

ZVMap::~ZVMap()
{
    mUnitRegions.reset();
    mUnitGrid.Reset(0, 0, kUnitRegionSize);
    mFootprints.Reset(0);
    mEffectsTable.reset();
    // The remembered images still on tiles are released with the map (each
    // gives back its unit); nothing else would free them.
    if (mTileStore != nullptr)
        for (int32_t x = 0; x < int32_t(GetWidth()); ++x)
            for (int32_t y = 0; y < int32_t(GetWidth()); ++y) gDoppelgangerManager.RemoveImagesAt(*this, x, y);
    // Units still listed on tiles give their references back before the
    // store goes.
    delete[] mTileStore;
    mTileStore = nullptr;
    delete[] mVisibilityStore;
    mVisibilityStore = nullptr;
    // The uses are found by reading the mesh's vertices, so this has to run while the mesh is
    // still whole.
    ReleaseTerrainUses();
    if (mKind2TerrainHeld != 0) ZVTerrainTable::Unload(mKind2Terrain);
    mKind2TerrainHeld = 0;
    // The grounds' textures let go of this map's mesh: a frame drawn after
    // the world's rendering was released may have set them on it again, and
    // the next map's frame would empty its freed texture sets.
    ZVTerrainTable::ForgetMesh(GetTerrainMesh());
    // The engine map's tile array points into the store: it must not be read
    // again.
    ReleaseTileArray();
}

// Each mesh point holds one use for each of its two texture layers. The flag makes a second call
// harmless, where unloading twice would take uses that belong to others. Call it before the mesh
// is replaced, since the vertices are the only record of what was taken.
void ZVMap::ReleaseTerrainUses()
{
    if (mTerrainUsesHeld == 0) return;
    const unsigned long n = mTerrainMesh.GetNumberOfPointRows();
    for (unsigned long y = 0; y < n; ++y)
        for (unsigned long x = 0; x < n; ++x) {
            const GETMVertex* v = mTerrainMesh.GetVertex(x, y);
            if (v == nullptr) continue;
            ZVTerrainTable::Unload(v->mTextureSetID[0]);
            ZVTerrainTable::Unload(v->mTextureSetID[1]);
        }
    mTerrainUsesHeld = 0;
}

void ZVMap::Reset()
{
    mDefaultTerrain = 0;
    // The map's own generator: clock-seeded, never part of a simulation result.
    const uint32_t now = TMGetTime();
    mRandom.SetSeed(now != 0 ? now : 1);
    mNightFallLevel = 0.0f;
    mUnitRegions.reset();
    mUnitGrid.Reset(0, 0, kUnitRegionSize);
    mFootprints.Reset(0);
    mEffectsTable.reset();
    mTilesHandedOut = mTileCapacity = 0;
    mChecksumCursor = 0;
    mTerrainKindUpdates = 1;
    SetEnvironmentName(UWideString());
    RegisterTextureSets();
    mMapFlags = 0;
}

// An entry the table lacks is registered as a null set, and the id that comes back is stored for
// it all the same. The ids live in the shared table, so a map made later overwrites them.
void ZVMap::RegisterTextureSets()
{
    const size_t count = ZVTerrainTable::GetCount();
    for (size_t i = 0; i < count; ++i) {
        GETextureSet* set = ZVTerrainTable::Exists(i) ? new GETextureSet(ZVTerrainTable::GetDrawPriority(i)) : nullptr;
        unsigned long id = 0;
        mTerrainMesh.RegisterTextureSet(set, id);
        ZVTerrainTable::SetTextureSetId(i, int32_t(id));
    }
}

// A negative id means none was stored, and the terrain's own index stands in.
uint32_t ZVMap::TextureSetOf(uint32_t terrain) const
{
    const int32_t id = ZVTerrainTable::GetTextureSetId(terrain);
    return id >= 0 ? uint32_t(id) : terrain;
}

// Sizes everything by the current width, so it must follow the creation or loading of the mesh.
// The units and effects listed before are dropped.
void ZVMap::MakeRegionTables()
{
    mUnitRegions = std::make_unique<RTSRegionTable<ZVComplexUnit*>>(*this, kUnitRegionSize);
    mUnitGrid.Reset(int32_t(GetWidth()), int32_t(GetWidth()), kUnitRegionSize);
    mFootprints.Reset(int32_t(GetWidth()));
    mEffectsTable = std::make_unique<ZVEffectsTable>(*this, kEffectRegionSize);
}

void ZVMap::Create(uint32_t sizeX, uint32_t sizeY, uint32_t playerCount)
{
    // The old mesh must give back its uses before CreateMesh replaces it.
    ReleaseTerrainUses();
    CreateMesh(sizeX, sizeY, playerCount, true);
    MakeRegionTables();
    mMapSetting = 0;
    mEnvironmentName = UWideString();
    mNightEnvironmentName = UWideString();
    mNightFallLevel = 0.0f;
    const uint32_t kind = uint32_t(ZVTerrainTable::GetKind(mDefaultTerrain));
    const unsigned long n = mTerrainMesh.GetNumberOfPointRows();
    // From here on the points count as holding uses, so the next ReleaseTerrainUses walks them.
    mTerrainUsesHeld = 1;
    for (unsigned long y = 0; y < n; ++y)
        for (unsigned long x = 0; x < n; ++x) {
            if (!mTerrainMesh.GetIsValidPoint(x, y)) continue;
            if (RTSTile* tile = GetTileAt(x, y)) tile->SetTerrainKind(kind, int32_t(x), int32_t(y), this);
            PaintPoint(x, y, mDefaultTerrain, false, true);
        }
}

// Frees the old tiles and counts at once, so pointers to them are dead after this call. The new
// counts start at zero and handing out begins again from the first tile.
void ZVMap::AllocateTiles(uint32_t count)
{
    delete[] mTileStore;
    delete[] mVisibilityStore;
    mTileStore = count > 0 ? new ZVTile[count] : nullptr;
    const size_t words = size_t(count) * WordsPerTile();
    mVisibilityStore = words > 0 ? new uint32_t[words]() : nullptr;
    mTilesHandedOut = 0;
    mTileCapacity = count;
}

// Hands out the store's tiles in order, each with its own slice of the visibility store: tile 3 at
// 2 words a tile starts at word 6. The store keeps ownership, so a tile is never deleted singly.
// Returns null once the capacity is used up.
RTSTile* ZVMap::NewTile(float elevation)
{
    if (mTilesHandedOut >= mTileCapacity) return nullptr;
    ZVTile* tile = &mTileStore[mTilesHandedOut];
    tile->SetElevation(elevation);
    tile->SetVisibilityCounts(mVisibilityStore != nullptr ? mVisibilityStore + size_t(mTilesHandedOut) * WordsPerTile()
                                                          : nullptr);
    ++mTilesHandedOut;
    return tile;
}

// The tile counts as handed out and is returned even if its load fails; the failure shows only in
// mLastTileLoadResult. The visibility slice is set first, because the tile reads counts for
// mPlayerCount slots into it.
RTSTile* ZVMap::LoadTile(uint32_t version, uint32_t subversion, FSFile& file, long, long)
{
    if (mTilesHandedOut >= mTileCapacity) return nullptr;
    ZVTile* tile = &mTileStore[mTilesHandedOut];
    tile->SetVisibilityCounts(mVisibilityStore != nullptr ? mVisibilityStore + size_t(mTilesHandedOut) * WordsPerTile()
                                                          : nullptr);
    ++mTilesHandedOut;
    mLastTileLoadResult = tile->Load(version, subversion, file, mPlayerCount);
    return tile;
}

void ZVMap::ForgetRememberedImages(uint32_t slot)
{
    if (RTSPlayer* player = gWorld.GetPlayer(slot)) gDoppelgangerManager.RemoveAllImagesOfPlayer(*this, player);
}

void ZVMap::ReseatUnit(RTSUnit* unit)
{
    // The ground under the unit changed: a full unit on the map stands on
    // the new height (and on the tile of its point). A simple unit stays,
    // and a unit inside a holder goes with its holder.
    auto* simple = dynamic_cast<ZVUnit*>(unit);
    ZVComplexUnit* full = simple != nullptr ? simple->GetComplexUnit() : nullptr;
    if (full == nullptr) return;
    if (full->mHolder.Get() != nullptr) {
        // A dead unit inside a holder is left where it is, and so is a living one while no
        // callback is set.
        if (full->mHitPoints > 0 && sReplaceContainedUnit != nullptr) sReplaceContainedUnit(*full);
        return;
    }
    GE3DPoint p = full->mLocation.GetPosition();
    SnapPointToTerrain(p);
    full->SetPosition(p, true);
}

// Gives every tile a slice of a new, zeroed block and carries over the words both sizes share. Two
// slots share a word: going from 4 to 6 players grows a tile from 2 words to 3, the first two
// copied and the third 0. Above the maximum it returns false and changes nothing.
bool ZVMap::ChangePlayerCount(uint32_t newCount)
{
    if (newCount > kMaximumPlayers) return false;
    const uint32_t oldWords = WordsPerTile();
    const uint32_t newWords = (newCount + 1) / 2;
    const size_t total = size_t(mWidth) * mWidth * newWords;
    uint32_t* block = total > 0 ? new uint32_t[total]() : nullptr;
    if (mVisibilityStore != nullptr && mTiles != nullptr) {
        const uint32_t keep = std::min(oldWords, newWords);
        size_t next = 0;
        for (uint32_t y = 0; y < mWidth; ++y)
            for (uint32_t x = 0; x < mWidth; ++x) {
                RTSTile* tile = TileSlot(x, y);
                if (tile == nullptr) continue;
                // Slices are numbered by the tiles that exist, in row order, so missing tiles use
                // none and the block, sized for the full square, cannot run out.
                uint32_t* slice = block + next * newWords;
                if (tile->GetVisibilityCounts() != nullptr)
                    std::copy(tile->GetVisibilityCounts(), tile->GetVisibilityCounts() + keep, slice);
                tile->SetVisibilityCounts(slice);
                ++next;
            }
    } else if (mTiles != nullptr) {
        size_t next = 0;
        for (uint32_t i = 0; i < mWidth * mWidth; ++i)
            if (mTiles[i] != nullptr) mTiles[i]->SetVisibilityCounts(block + (next++) * newWords);
    }
    // The old block may go only now that no tile points into it.
    delete[] mVisibilityStore;
    mVisibilityStore = block;
    mPlayerCount = newCount;
    return true;
}

// Leaves the point as it was when there is no such tile.
bool ZVMap::GetTilePoint(unsigned long x, unsigned long y, GE3DPoint& point) const
{
    if (GetTileAt(x, y) == nullptr) return false;
    point.SetXYZ(float(x), float(y), mTerrainMesh.GetZ(x, y));
    return true;
}

// Compares the heights half a tile out from the centre in each direction. A difference of 1 height
// unit is not steep, while exactly 1.5 already is.
bool ZVMap::IsTileSteep(unsigned long x, unsigned long y) const
{
    if (!mTerrainMesh.GetIsValidTile(x, y)) return false;
    const float fx = float(x), fy = float(y);
    const float z[4] = {mTerrainMesh.GetMeshZ(fx - 0.5f, fy - 0.5f), mTerrainMesh.GetMeshZ(fx + 0.5f, fy - 0.5f),
                        mTerrainMesh.GetMeshZ(fx - 0.5f, fy + 0.5f), mTerrainMesh.GetMeshZ(fx + 0.5f, fy + 0.5f)};
    const auto [lo, hi] = std::minmax_element(z, z + 4);
    return *hi - *lo >= 1.5f * mHeightUnit;
}

// A tile spans half a unit either side of its whole coordinates: x 3.4 belongs to tile 3, 3.6 to
// tile 4. A negative tile turns into a huge unsigned number that the validity test has to reject.
// Off the mesh the point keeps its height.
void ZVMap::SnapPointToTerrain(GE3DPoint& point) const
{
    const long x = Floor(point.GetX() + 0.5f), y = Floor(point.GetY() + 0.5f);
    if (!mTerrainMesh.GetIsValidTile((unsigned long)x, (unsigned long)y)) return;
    if (!mTerrainMesh.GetIsValidMeshZPoint(point.GetX(), point.GetY())) return;
    point.SetZ(mTerrainMesh.GetMeshZ(point.GetX(), point.GetY()));
}

namespace {

// Probes the ground at distance d on both sides and turns the height difference into an angle.
// With d = 1 and a rise of 1 across the two probes, arccos(-0.5) - 1.5708 = 0.5236, or 30 degrees.
// The result is positive when the probe's own side is the higher one; d must not be 0.
float Slope(const ZVMap& map, const GETransformation& t, const GEVector& probe, float d, bool roll)
{
    const GE3DPoint position = t.GetPosition();
    GEVector along;
    t.Apply(probe, along);
    GE3DPoint a(position.GetX() + along.GetX(), position.GetY() + along.GetY(), position.GetZ() + along.GetZ());
    GE3DPoint b(position.GetX() - along.GetX(), position.GetY() - along.GetY(), position.GetZ() - along.GetZ());
    map.SnapPointToTerrain(a);
    map.SnapPointToTerrain(b);
    float diff = a.GetZ() - b.GetZ();
    if (roll && std::fabs(diff) < 0.0001f) diff = 0.0f;
    // The engine's table arc cosine: the same on every machine.
    return UMArcCos(-diff / (2.0f * d)) - 1.5707964f;
}

} // namespace

// Roll probes along the transformation's y axis and pitch along its x axis. Only roll treats
// differences below 0.0001 as flat.
float ZVMap::GetTerrainRollAt(const GETransformation& transformation, float d) const
{
    return Slope(*this, transformation, GEVector(0.0f, d, 0.0f), d, true);
}

float ZVMap::GetTerrainPitchAt(const GETransformation& transformation, float d) const
{
    return Slope(*this, transformation, GEVector(d, 0.0f, 0.0f), d, false);
}

// Builds the line from two world points under the pixel, one at the front clipping distance and
// one at the rear.
void ZVMap::GetPickLine(const GEViewport& viewport, const GE2DPoint& pixel, GE3DLine& line)
{
    GE3DPoint n, nearPoint, farPoint;
    viewport.ConvertPixelToNormalizedXY(pixel, n);
    n.SetZ(0.0f);
    viewport.ConvertNormalizedToWorld(n, viewport.GetFrontClippingDistance(), nearPoint);
    n.SetZ(1.0f);
    viewport.ConvertNormalizedToWorld(n, viewport.GetRearClippingDistance(), farPoint);
    line.Define(nearPoint, farPoint);
}

// Uses the plane at height 0 and ignores the terrain, so over hills it can name another tile than
// GetTileAlongPixel. The point starts as one on the line, so it holds a defined value before
// SolveForZ.
RTSTile* ZVMap::GetTileAtPixel(const GEViewport& viewport, const GE2DPoint& pixel, long& x, long& y) const
{
    GE3DLine line;
    GetPickLine(viewport, pixel, line);
    GE3DPoint ground = line.GetPoint();
    float t = 0.0f;
    line.SolveForZ(0.0f, t, ground);
    return GetTileAtPoint(ground, x, y);
}

RTSTile* ZVMap::GetTileAlongPixel(const GEViewport& viewport, const GE2DPoint& pixel, long& x, long& y,
                                  bool waterFirst) const
{
    GE3DLine line;
    GetPickLine(viewport, pixel, line);
    return GetTileAlongLine(line, x, y, waterFirst);
}

RTSTile* ZVMap::PointToTile(const GEViewport& viewport, const GE2DPoint& pixel, GE3DPoint& point,
                            bool waterFirst) const
{
    GE3DLine line;
    GetPickLine(viewport, pixel, line);
    return GetPointAlongLine(line, point, waterFirst);
}

// The night name is derived here and must change together with the day name. Load reads the name
// straight from the file and therefore derives the night name itself.
void ZVMap::SetEnvironmentName(const UWideString& name)
{
    if (name == mEnvironmentName) return;
    mEnvironmentName = name;
    if (name.GetLength() == 0)
        mNightEnvironmentName = UWideString();
    else
        mNightEnvironmentName = name + "_Night";
}

// A point touches four tiles: (5, 5) touches (4, 4), (5, 4), (4, 5) and (5, 5). Kinds stay frozen
// only when updates are off, the game has started and players are not being saved.
void ZVMap::UpdateTerrainKindsAround(long x, long y)
{
    if (mTerrainKindUpdates == 0 && sGameStarted && !sSavingPlayers) return;
    const long tx[4] = {x - 1, x, x - 1, x};
    const long ty[4] = {y - 1, y - 1, y, y};
    for (int i = 0; i < 4; ++i) {
        RTSTile* tile = GetTileAt((unsigned long)tx[i], (unsigned long)ty[i]);
        if (tile == nullptr) continue;
        const uint32_t terrain = GetCurrentTerrain((unsigned long)tx[i], (unsigned long)ty[i]);
        tile->SetTerrainKind(uint32_t(ZVTerrainTable::GetKind(terrain)), int32_t(tx[i]), int32_t(ty[i]), this);
    }
}

// An index the table lacks falls back to the default cliff, so the map does not keep an unusable
// one.
void ZVMap::SetCliffTerrain(uint32_t index)
{
    mCliffTerrain = index < ZVCliffTerrainTable::GetCount() && ZVCliffTerrainTable::Exists(index)
                        ? index
                        : GlobalDefaultCliff();
}

void ZVMap::SetDefaultTerrain(uint32_t index)
{
    mDefaultTerrain = ZVTerrainTable::Exists(index) ? index : GlobalDefaultTerrain();
}

// The use held for the old terrain is given back before the index changes, or the wrong terrain
// would be unloaded later. A terrain the table lacks is still stored, but without a hold.
void ZVMap::SetKind2Terrain(uint32_t index, bool hold)
{
    if (mKind2TerrainHeld != 0) ZVTerrainTable::Unload(mKind2Terrain);
    mKind2TerrainHeld = 0;
    mKind2Terrain = index;
    if (hold && ZVTerrainTable::Exists(index)) {
        ZVTerrainTable::Load(index);
        mKind2TerrainHeld = 1;
    }
}

// Enabled decides whether sight is counted at all, as the two sight methods return early without
// it. Shown is a separate switch that leaves the counts alone.
void ZVMap::SetFogOfWarEnabled(bool on) { sFogOfWar = on; }
bool ZVMap::GetFogOfWarEnabled() { return sFogOfWar; }
void ZVMap::SetFogOfWarShown(bool shown) { sFogOfWarShown = shown; }
bool ZVMap::GetFogOfWarShown() { return sFogOfWarShown; }

namespace {

// The disc of tiles around (x, y) for the player's sight radius, ring by ring.
template <typename Visit>
void ForSightDisc(const ZVSightPlayer& player, long x, long y, float radius, Visit visit)
{
    // Visits rings 0 to r inclusive, cut off at the size of the ring table. Offsets near the
    // border lead off the map, so the visitor has to check each tile.
    const int32_t r = ZVSightRadius(radius, player);
    for (int32_t k = 0; k <= r && k < kzvSightRingCount; ++k)
        for (const ZVSightOffset& o : gSightRings[size_t(k)]) visit(x + long(o.mX), y + long(o.mY));
}

} // namespace

// Each gain needs a matching RemoveSightAround with the same place, radius and underwater flag, or
// the tile counts do not come back to where they were. The fog switch and the ground height are
// read at the time of each call, so a change between the two also upsets the balance.
void ZVMap::AddSightAround(ZVSightPlayer& player, long x, long y, float radius, bool underwaterOnly)
{
    if (!sFogOfWar) return;
    const bool display = player.PassesDisplayTest();
    ForSightDisc(player, x, y, radius, [&](long tx, long ty) {
        const unsigned long ux = (unsigned long)tx, uy = (unsigned long)ty;
        RTSTile* tile = GetTileAt(ux, uy);
        if (tile == nullptr || !mTerrainMesh.GetIsValidTile(ux, uy)) return;
        if (underwaterOnly && !(mTerrainMesh.GetZ(ux, uy) < 0.0f)) return;
        player.GainSightOfTile(*tile, int32_t(tx), int32_t(ty));
        if (display) player.ShowTileSeen(int32_t(tx), int32_t(ty));
    });
}

// Mirrors AddSightAround test for test; a condition changed in one must change in the other.
void ZVMap::RemoveSightAround(ZVSightPlayer& player, long x, long y, float radius, bool underwaterOnly)
{
    if (!sFogOfWar) return;
    const bool display = player.PassesDisplayTest();
    ForSightDisc(player, x, y, radius, [&](long tx, long ty) {
        const unsigned long ux = (unsigned long)tx, uy = (unsigned long)ty;
        RTSTile* tile = GetTileAt(ux, uy);
        if (tile == nullptr || !mTerrainMesh.GetIsValidTile(ux, uy)) return;
        if (underwaterOnly && !(mTerrainMesh.GetZ(ux, uy) < 0.0f)) return;
        player.LoseSightOfTile(*tile, int32_t(tx), int32_t(ty));
        if (display) player.ShowTileUnseen(int32_t(tx), int32_t(ty));
    });
}

// A slot's count is 0 for an unexplored tile, 1 for an explored one and higher while it is seen.
// Counts 0, 1, 4 become 0, 1, 1 here, 1, 1, 4 in RevealAll and 0, 0, 4 in UnexploreAll. For the
// local player the mesh's vertex count is set to match.
uint32_t ZVMap::SetAllExplored(uint32_t slot, bool isLocal)
{
    return ChangeTilesOfSlot(slot, [](uint16_t seen) { return seen != 0; }, [&](RTSTile& tile, uint32_t x, uint32_t y) {
        tile.SetVisibilityCount(1, slot);
        if (isLocal) mTerrainMesh.SetVertexReferenceCount(x, y, 1);
    });
}

uint32_t ZVMap::RevealAll(uint32_t slot, bool isLocal)
{
    return ChangeTilesOfSlot(slot, [](uint16_t seen) { return seen == 0; }, [&](RTSTile& tile, uint32_t x, uint32_t y) {
        tile.SetVisibilityCount(1, slot);
        if (isLocal) mTerrainMesh.SetVertexReferenceCount(x, y, 1);
    });
}

// Gaining and at once losing sight goes through the player's own methods instead of writing the
// count, and leaves no lasting sight. The order matters, as there is nothing to lose before the
// gain.
uint32_t ZVMap::RevealAll(ZVSightPlayer& player)
{
    return ChangeTilesOfSlot(player.GetSightSlot(), [](uint16_t seen) { return seen == 0; },
                             [&](RTSTile& tile, uint32_t x, uint32_t y) {
                                 player.GainSightOfTile(tile, int32_t(x), int32_t(y));
                                 player.LoseSightOfTile(tile, int32_t(x), int32_t(y));
                             });
}

uint32_t ZVMap::UnexploreAll(uint32_t slot, bool isLocal)
{
    return ChangeTilesOfSlot(slot, [](uint16_t seen) { return seen == 1; }, [&](RTSTile& tile, uint32_t x, uint32_t y) {
        tile.SetVisibilityCount(0, slot);
        if (isLocal) mTerrainMesh.SetVertexReferenceCount(x, y, 0);
    });
}

// Sums one square window of tiles per call and moves the cursor on, which spreads the whole map
// over many calls. With a window of 8 on a map 20 wide the cursor goes 0, 8, 16, then 160 for the
// next band, and from row 16 the next band would be 480 > 400, so it returns to 0. Sums from two
// machines compare only if both have made the same number of calls since Reset.
uint32_t ZVMap::GetNextChecksum()
{
    if (mWidth == 0 || mTiles == nullptr) return 0;
    const uint32_t row = mChecksumCursor / mWidth;
    const uint32_t column = mChecksumCursor % mWidth;
    uint32_t sum = 0;
    for (uint32_t y = row; y < row + kChecksumWindow && y < mWidth; ++y)
        for (uint32_t x = column; x < column + kChecksumWindow && x < mWidth; ++x) {
            const RTSTile* tile = TileSlot(x, y);
            if (tile == nullptr) continue;
            sum += tile->GetChecksum(mPlayerCount);
            const uint32_t cx[4] = {x, x + 1, x, x + 1};
            const uint32_t cy[4] = {y, y, y + 1, y + 1};
            // Corner heights count in whole thousandths without their sign: 1.2345 adds 1234.
            for (int i = 0; i < 4; ++i)
                sum += uint32_t(std::floor(std::fabs(mTerrainMesh.GetZ(cx[i], cy[i]) * 1000.0f)));
        }
    if (column + kChecksumWindow < mWidth) {
        mChecksumCursor += kChecksumWindow;
    } else {
        const uint64_t next = uint64_t(row + kChecksumWindow) * mWidth;
        mChecksumCursor = next > uint64_t(mWidth) * mWidth ? 0 : uint32_t(next);
    }
    return sum;
}

// Stops at the first failed write and returns its result.
long ZVMap::DumpOutOfSync(FSFile& file) const
{
    long result = WriteText(file, "OUT OF SYNCH DUMP: ************************************************* MAP "
                                  "*********************************\n\n");
    char line[64];
    for (uint32_t y = 0; result == 0 && y < mWidth && mTiles != nullptr; ++y)
        for (uint32_t x = 0; result == 0 && x < mWidth; ++x) {
            const RTSTile* tile = mTiles[y * mWidth + x];
            if (tile == nullptr) continue;
            std::snprintf(line, sizeof line, "Tile X(%d), Y(%d)\n", int(x), int(y));
            result = WriteText(file, line);
            if (result == 0) result = tile->Dump(file, mPlayerCount);
            if (result == 0) result = WriteText(file, "\n");
        }
    return result;
}

// Saving and loading share this one list, so its order and field types are the file format. A
// field added or moved here makes existing saves read wrongly unless it depends on the version.
template <typename Archive>
void ZVMap::VisitSettings(Archive& a)
{
    uint32_t reserved = 0; // written as 0, ignored when read
    a(mMapFlags)(mCliffTerrain)(reserved)(mMapSetting)(mKind2Terrain)(mEnvironmentName)(mNightFallLevel);
}

long ZVMap::Save(uint32_t version, uint32_t subversion, FSFile& file)
{
    return SaveForSlots(version, subversion, file, GetPlayerCount());
}

long ZVMap::SaveForSlots(uint32_t version, uint32_t subversion, FSFile& file, uint32_t slots)
{
    long result = RTSMap::SaveForSlots(version, subversion, file, slots);
    if (result != 0) return result;
    FSFieldWriter writer(file);
    // Written apart from the other settings because Load needs the default terrain for its
    // repainting before it reads the rest.
    writer(mDefaultTerrain);
    VisitSettings(writer);
    return writer.GetResult();
}

long ZVMap::Load(uint32_t version, uint32_t subversion, FSFile& file)
{
    // Has to come before the base class replaces the mesh whose points hold the uses.
    ReleaseTerrainUses();
    long result = RTSMap::Load(version, subversion, file);
    if (result != 0) {
        // The tiles read before the failure queued their remembered images;
        // no repair will come for them.
        gDoppelgangerManager.DiscardQueuedImages();
        return result;
    }
    FSFieldReader reader(file);
    reader(mDefaultTerrain);
    if (!ZVTerrainTable::Exists(mDefaultTerrain)) mDefaultTerrain = GlobalDefaultTerrain();

    // Terrain pass, columns outer. A point whose real terrain is not in the
    // table takes the default terrain in both layers (an edge tile's outer
    // points with it); this is done first and without uses, so that a point
    // repainted after its uses were taken cannot keep uses it no longer shows.
    const unsigned long n = mTerrainMesh.GetNumberOfPointRows();
    const uint32_t defaultSet = TextureSetOf(mDefaultTerrain);
    // The points repainted here, whose blend patterns no longer fit.
    std::vector<uint8_t> repainted(size_t(n) * n, 0);
    auto repaint = [&](unsigned long px, unsigned long py) {
        mTerrainMesh.SetTextureSet(px, py, defaultSet, true);
        repainted[size_t(py) * n + px] = 1;
    };
    for (unsigned long x = 0; x < n; ++x)
        for (unsigned long y = 0; y < n; ++y) {
            const GETMVertex* v = mTerrainMesh.GetVertex(x, y);
            if (v == nullptr || ZVTerrainTable::Exists(v->mTextureSetID[1])) continue;
            repaint(x, y);
            if (!mTerrainMesh.GetIsEdgeTile(long(x), long(y))) continue;
            const unsigned long px[3] = {x + 1, x, x + 1}, py[3] = {y, y + 1, y + 1};
            for (int i = 0; i < 3; ++i)
                if (mTerrainMesh.GetIsValidPoint(px[i], py[i])) repaint(px[i], py[i]);
        }
    // Then every point takes the uses of both its layers. A tile keeps the
    // kind it was saved with (cliffs and painted kinds are not the textures'
    // own); only a repainted point's tile takes the kind of its new terrain.
    mTerrainUsesHeld = 1;
    // Each point's two loads here match the two unloads in ReleaseTerrainUses.
    for (unsigned long x = 0; x < n; ++x)
        for (unsigned long y = 0; y < n; ++y) {
            const GETMVertex* v = mTerrainMesh.GetVertex(x, y);
            if (v == nullptr) continue;
            const uint32_t real = v->mTextureSetID[1];
            RTSTile* tile = GetTileAt(x, y);
            if (tile != nullptr && repainted[size_t(y) * n + x] != 0)
                tile->SetTerrainKind(uint32_t(ZVTerrainTable::GetKind(real)), int32_t(x), int32_t(y), this);
            ZVTerrainTable::Load(real);
            ZVTerrainTable::Load(v->mTextureSetID[0]);
        }
    // The saved blend patterns are the map's own: patterns are drawn at
    // random, so working them out again would show other tiles than the
    // saved game did (and save differently again). Only the points around a
    // repainted one get new patterns.
    for (unsigned long y = 0; y < n; ++y)
        for (unsigned long x = 0; x < n; ++x) {
            // Looks for a repainted point in the 3 x 3 block around this one: repainting (5, 5)
            // renews (4, 4) to (6, 6). The lower bounds stop at 0, as the unsigned coordinates
            // would wrap below it.
            bool near = false;
            for (unsigned long dy = y > 0 ? y - 1 : 0; dy <= y + 1 && dy < n && !near; ++dy)
                for (unsigned long dx = x > 0 ? x - 1 : 0; dx <= x + 1 && dx < n && !near; ++dx)
                    near = repainted[size_t(dy) * n + dx] != 0;
            if (near) GETextureSet::SetTextureFormat(&mTerrainMesh, x, y);
        }

    // The old hold is returned before the settings are read, because reading them overwrites the
    // index it belongs to.
    const uint32_t kind2Before = mKind2Terrain;
    if (mKind2TerrainHeld != 0) ZVTerrainTable::Unload(kind2Before);
    mKind2TerrainHeld = 0;
    VisitSettings(reader);
    mNightEnvironmentName = mEnvironmentName.GetLength() == 0 ? UWideString() : mEnvironmentName + "_Night";
    // The level is read from the file in any case to keep the position right, but its value counts
    // only from version 2.8: a 2.7 save starts at 0.
    if (version < 2 || (version == 2 && subversion < 8)) mNightFallLevel = 0.0f;
    if (mCliffTerrain >= ZVCliffTerrainTable::GetCount() || !ZVCliffTerrainTable::Exists(mCliffTerrain))
        mCliffTerrain = GlobalDefaultCliff();
    if (ZVTerrainTable::Exists(mKind2Terrain)) {
        ZVTerrainTable::Load(mKind2Terrain);
        mKind2TerrainHeld = 1;
    }
    // Done even when reading the settings failed, so the tables fit the width of the mesh just
    // loaded.
    MakeRegionTables();
    if (reader.GetResult() != 0) gDoppelgangerManager.DiscardQueuedImages();
    return reader.GetResult();
}
