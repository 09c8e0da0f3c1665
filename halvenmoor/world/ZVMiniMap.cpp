/*
 * Keeps two images of the map, a terrain picture coloured from the mesh and a world picture of
 * unit marks and fog, both turned by 45 degrees. Changes to units, tiles and reveal circles edit
 * per-pixel marks, visibility counts and brightness, and QueuePixel notes the pixels to redraw.
 * Flush draws them into the locked world surface, and UpdateTexture copies that surface to the
 * texture. SetBounds sizes the per-pixel arrays and requests a rebuild, which the next Flush
 * carries out from the map's tiles. The unit section guards this state and is entered again by
 * nested calls, so it must allow re-entry.
 */
#include "halvenmoor/world/ZVMiniMap.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/graphics/GESurface.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/util/UMemoryPool.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/units/RTSUnit.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVTile.h"

// Shared by all minimaps and read while drawing and rebuilding. Pixels that are not redrawn after
// a change keep their old look.
bool ZVMiniMap::sFogDisabled = false;

namespace {

// Minus 45 degrees in radians. The turn sets a square map on its corner, which is why the square
// root of 2 appears in MapDiagonal.
constexpr float kRotation = -0.785398f;
constexpr float kSqrt2 = 1.4142135f;
// A colour index, not a class. Units that carry it get no mark, except those marked per tile,
// which are handled before this test.
constexpr uint32_t kNeverMarked = 68;
const std::array<float, 3> kShallowWater{0.165f, 0.957f, 0.914f};
const std::array<float, 3> kMiddleWater{0.186f, 0.786f, 0.95f};
const std::array<float, 3> kDeepWater{0.147f, 0.297f, 0.55f};
constexpr uint32_t kBlack = 0xff000000u;

// This source and the two hooks below are function-local statics: one set serves all minimaps, and
// each is constructed on first use.
ZVMiniMapFactsSource& FactsSource()
{
    static ZVMiniMapFactsSource source;
    return source;
}

std::function<int32_t(int32_t, int32_t, uint32_t)>& StartEffectHook()
{
    static std::function<int32_t(int32_t, int32_t, uint32_t)> hook;
    return hook;
}

std::function<void(int32_t)>& RemoveEffectHook()
{
    static std::function<void(int32_t)> hook;
    return hook;
}

// Blocks of 512 marks, at most 1024 blocks, 64 made at once; past that the
// pool takes single marks from the heap and counts them.
UMemoryPool<MMMapUnit>& MarkPool()
{
    static UMemoryPool<MMMapUnit> pool;
    // The static initializer sizes the pool exactly once, and before the first Allocate, because
    // marks are reached only through this function.
    static const bool sized = pool.SetPoolSize(512, 1024, 64);
    (void)sized;
    return pool;
}

uint32_t PackColor(float r, float g, float b)
{
    // Clamping comes before scaling, so out-of-range input cannot spill into the neighbouring
    // channel. The shallow water colour (0.165, 0.957, 0.914) gives 42, 244 and 233, packed as
    // 0xff2af4e9.
    const auto c = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return 0xff000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

// A 2-D affine map: (x, y) -> (a x + b y + c, d x + e y + f).
struct Affine {
    float a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;

    RTSMiniMapPoint Apply(float x, float y) const { return {a * x + b * y + c, d * x + e * y + f}; }
    // This map followed by the other.
    Affine Then(const Affine& o) const
    {
        // Order matters: A.Then(B) applies A first. Scale(2, 1).Then(Translation(3, 0)) takes x =
        // 5 to 13, while the opposite order takes it to 16.
        Affine r;
        r.a = o.a * a + o.b * d;
        r.b = o.a * b + o.b * e;
        r.c = o.a * c + o.b * f + o.c;
        r.d = o.d * a + o.e * d;
        r.e = o.d * b + o.e * e;
        r.f = o.d * c + o.e * f + o.f;
        return r;
    }
    static Affine Rotation(float angle)
    {
        Affine r;
        r.a = std::cos(angle);
        r.b = -std::sin(angle);
        r.d = std::sin(angle);
        r.e = std::cos(angle);
        return r;
    }
    static Affine Scale(float sx, float sy)
    {
        Affine r;
        r.a = sx;
        r.e = sy;
        return r;
    }
    static Affine Translation(float tx, float ty)
    {
        Affine r;
        r.c = tx;
        r.f = ty;
        return r;
    }
    void Store(GETransformation& t) const
    {
        // The offset goes to column 3 of the larger matrix; starting from identity leaves the
        // third axis unchanged.
        t.MakeIdentity();
        t.SetElement(0, 0, a);
        t.SetElement(0, 1, b);
        t.SetElement(0, 3, c);
        t.SetElement(1, 0, d);
        t.SetElement(1, 1, e);
        t.SetElement(1, 3, f);
    }
};

// Half of the unused span, for centring. With a span of 128, an extent of 121 leaves 6 and gives a
// margin of 3; an extent of 124 leaves 3, which is under 4 and gives 0. A negative slack gives 0
// too.
float Margin(float span, float p)
{
    const float slack = span - p - 1.0f;
    return slack < 4.0f ? 0.0f : slack / 2.0f;
}

// The minimap's rotated, scaled and centred map of tiles onto a w x h
// image, and its inverse built from the same steps backwards.
void BuildTransformations(const ZVMap& map, float sx, float sy, float spanX, float spanY, GETransformation& forward,
                          GETransformation& inverse)
{
    const float sizeY = float(map.GetSizeY());
    // The x scale waits until after the shift by q, so q.x is in unscaled units and q.y in scaled
    // ones. The inverse below depends on this split.
    Affine step = Affine::Rotation(kRotation).Then(Affine::Scale(1.0f, sy));
    const RTSMiniMapPoint q = step.Apply(2.0f, sizeY);
    step = step.Then(Affine::Translation(-q.x, -q.y)).Then(Affine::Scale(sx, 1.0f));
    // The far corner's position in the image tells how much room is left, and that room is split
    // into margins on both sides.
    const RTSMiniMapPoint p = step.Apply(float(map.GetWidth()) - 3.0f, float(map.GetSizeX()));
    const float mx = Margin(spanX, p.x), my = Margin(spanY, p.y);
    step = step.Then(Affine::Translation(mx, my));
    step.Store(forward);

    // Each forward step is undone in reverse order: margins, x scale, shift by q, y scale,
    // rotation. A step added above must be undone at the matching place here, or pixels and tiles
    // no longer agree.
    Affine back = Affine::Translation(-mx, -my)
                      .Then(Affine::Scale(1.0f / sx, 1.0f))
                      .Then(Affine::Translation(q.x, q.y))
                      .Then(Affine::Scale(1.0f, 1.0f / sy))
                      .Then(Affine::Rotation(-kRotation));
    back.Store(inverse);
}

// Two tiles are taken off the larger side before it is turned into a diagonal. A side of 130 gives
// 128 * 1.4142, about 181.02.
float MapDiagonal(const ZVMap& map)
{
    return (float(std::max(map.GetSizeX(), map.GetSizeY())) - 2.0f) * kSqrt2;
}

int32_t Round(float v) { return int32_t(std::lround(v)); }

} // namespace

uint32_t ZVMiniMapColorFromTable(int32_t index, bool dim)
{
    return dim ? ZVColorTable::GetDimMapColor(index) : ZVColorTable::GetMapColor(index);
}

// ------------------------------------------------------------ life

ZVMiniMap::ZVMiniMap(GEScreen* screen, ZVMap* map, RTSPlayer* localPlayer) : RTSMiniMap(localPlayer, screen)
{
    // The queue has a fixed size; only its first mRedrawCount entries are meaningful.
    mRedrawQueue.assign(kRedrawQueueSize, {0, 0});
    // Here -1 means no effect. AddEventFlag tests just for a value of 0 or more and hands the
    // event kind, not this id, to the start hook.
    mEventEffects.fill(-1);
    // Event kinds with a minimap effect: the effect table's ids.
    for (uint32_t kind : {1u, 4u, 5u, 7u, 15u, 17u}) mEventEffects[kind] = 34;
    for (uint32_t kind : {3u, 19u}) mEventEffects[kind] = 29;
    mEventEffects[16] = 32;
    MarkPool();
    if (map != nullptr) SetMap(map);
}

ZVMiniMap::~ZVMiniMap()
{
    {
        TSSectionHold hold(mUnitCriticalSection);
        // Marks and circles each hold a reference on their unit, so both must be given back before
        // the containers go.
        ReleaseAllMarks(false);
        for (RevealCircle& c : mRevealCircles) ZVReleaseUnit(c.mUnit);
        mRevealCircles.clear();
    }
    for (const EventFlag& flag : mEventFlags)
        if (flag.mInstance != -1 && RemoveEffectHook()) RemoveEffectHook()(flag.mInstance);
    FreePixelBuffers();
}

// Replaces the source for all minimaps. An empty function brings back ZVMiniMapDefaultFacts, see
// Facts.
void ZVMiniMap::SetFactsSource(ZVMiniMapFactsSource source) { FactsSource() = std::move(source); }

void ZVMiniMap::SetEventEffectHooks(std::function<int32_t(int32_t, int32_t, uint32_t)> start,
                                    std::function<void(int32_t)> remove)
{
    StartEffectHook() = std::move(start);
    RemoveEffectHook() = std::move(remove);
}

// Clearing mMarkCells drops bare pointers without releasing them, so ReleaseAllMarks has to run
// first, as both callers do.
void ZVMiniMap::FreePixelBuffers()
{
    mQueued.clear();
    mChanged.clear();
    mBrightness.clear();
    mVisibility.clear();
    mMarkCells.clear();
    mBattleFlags.clear();
}

void ZVMiniMap::SetMap(ZVMap* map)
{
    mMap = map;
    // Forgetting the bounds makes the next SetBounds with real bounds pass its equality test and
    // build everything for the new map.
    mBounds = RTSMiniMapBounds{};
    // MapDiagonal is a divisor in the step below and would be 0 for a largest side of 2.
    if (mMap == nullptr || mMap->GetSizeX() < 3 || mMap->GetSizeY() < 3) return;
    BuildTerrainTransformations();
    gMiniMapDiagonal = MapDiagonal(*mMap);
}

void ZVMiniMap::BuildTerrainTransformations()
{
    const float d = MapDiagonal(*mMap);
    // The scale of 127 / d puts the diagonal on pixels 0 to 127. The y scale is negative, so the
    // image's y axis is flipped against the turned map's.
    BuildTransformations(*mMap, 127.0f / d, -127.0f / d, 128.0f, 128.0f, mTerrainTransformation, mTerrainInverse);
    const RTSMiniMapPoint o = RTSMiniMapApply(mTerrainInverse, 0.0f, 0.0f);
    const RTSMiniMapPoint px = RTSMiniMapApply(mTerrainInverse, 1.0f, 1.0f);
    const RTSMiniMapPoint a = RTSMiniMapApply(mTerrainInverse, 0.0f, 1.0f);
    const RTSMiniMapPoint b = RTSMiniMapApply(mTerrainInverse, 1.0f, 0.0f);
    // Tile x grows with both pixel axes and tile y with their difference, so the x extent is read
    // between pixels (0, 0) and (1, 1) and the y extent between (0, 1) and (1, 0). For a side of
    // 130 it is about 2.016, rounded up to 3, so that ComputeTerrainColor's search misses no
    // point.
    mTilesPerPixelX = uint32_t(std::ceil(std::fabs(px.x - o.x)));
    mTilesPerPixelY = uint32_t(std::ceil(std::fabs(a.y - b.y)));
}

void ZVMiniMap::BuildWorldTransformations()
{
    const float d = MapDiagonal(*mMap);
    float h = mBounds.GetHeight(), w = mBounds.GetWidth();
    // The scale is a distance between first and last pixel, so a side over 256 counts as 255,
    // matching a grid of at most 256 pixels.
    if (h > 256.0f) h = 255.0f;
    if (w > 256.0f) w = 255.0f;
    BuildTransformations(*mMap, w / d, -(h / d), w, h, mWorldTransformation, mWorldInverse);
}

// Unchanged bounds return at once and cause no rebuild. New ones drop all marks, resize the
// per-pixel arrays and leave the refill to the next Flush.
void ZVMiniMap::SetBounds(const RTSMiniMapBounds& bounds)
{
    if (bounds == mBounds) return;
    {
        TSSectionHold hold(mUnitCriticalSection);
        // Must precede any resizing: mMarkCells.assign would throw away the counted pointers and
        // leave marks and units referenced.
        ReleaseAllMarks(false);
    }
    mBounds = bounds;
    // Written as a negated comparison so that a height that is not a number is turned away as
    // well.
    if (!IsActive() || mMap == nullptr || !(bounds.GetHeight() > 0.0f)) {
        FreePixelBuffers();
        mPixelWidth = mPixelHeight = 0;
        return;
    }
    TSSectionHold hold(mUnitCriticalSection);
    // Integer division: a display 1600 wide gives 4, one 800 wide gives 3. MarkSquare turns these
    // into squares of 5 and 3 pixels.
    mMarkSize = mDisplayWidth / 800 + 2;
    BuildWorldTransformations();
    // The grid must fit the world texture, whose side is at most 256.
    mPixelWidth = uint32_t(std::clamp(Round(bounds.GetWidth() + 1.0f), 1, 256));
    mPixelHeight = uint32_t(std::clamp(Round(bounds.GetHeight() + 1.0f), 1, 256));
    if (!CreateWorldTexture(bounds)) {
        FreePixelBuffers();
        mPixelWidth = mPixelHeight = 0;
        // Without this reset, a second try with the same bounds would stop at the equality test
        // above.
        mBounds = RTSMiniMapBounds{};
        return;
    }
    // Bounds 64 wide ask for 65 pixels of a 64-pixel texture: the grid is
    // cut to the texture.
    mPixelWidth = std::min(mPixelWidth, uint32_t(mWorldSurface->GetWidth()));
    mPixelHeight = std::min(mPixelHeight, uint32_t(mWorldSurface->GetHeight()));
    const size_t n = size_t(mPixelWidth) * mPixelHeight;
    // All arrays share one size and are addressed through Index. They are filled anew together
    // with mRedrawCount = 0, since mQueued has to agree with what the queue holds.
    mQueued.assign(n, 0);
    mChanged.assign(n, 0);
    mBrightness.assign(n, 0.0f);
    mVisibility.assign(n, 0);
    mMarkCells.assign(n, {});
    mBattleFlagWidth = mPixelWidth;
    mBattleFlagHeight = mPixelHeight;
    mBattleFlags.assign(n, 0);
    mBattleFlagCells.clear();
    mRedrawCount = 0;
    RedrawTerrain();
    // Outside Flush this only records a request, because mRebuilding is 0.
    RebuildTexture();
}

// ------------------------------------------------------------ terrain image

void ZVMiniMap::RedrawTerrain()
{
    if (!IsActive()) return;
    // SetBounds gets here with the unit section held, so the order is unit section first, terrain
    // section second. Taking them the other way round elsewhere could deadlock.
    TSSectionHold hold(mTerrainCriticalSection);
    DrawTerrainRect(0, int32_t(kTerrainSide) - 1, 0, int32_t(kTerrainSide) - 1);
}

void ZVMiniMap::RedrawTerrainArea(int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    if (mMap == nullptr) return;
    TSSectionHold hold(mTerrainCriticalSection);
    // DrawTerrainRect does not check its ends, so they are cut to the image here.
    const auto clamp = [](float v) { return std::clamp(Round(v), 0, int32_t(kTerrainSide) - 1); };
    const int32_t px0 = clamp(RTSMiniMapApply(mTerrainTransformation, float(x0), float(y1)).x);
    const int32_t px1 = clamp(RTSMiniMapApply(mTerrainTransformation, float(x1), float(y0)).x);
    const int32_t py0 = clamp(RTSMiniMapApply(mTerrainTransformation, float(x0), float(y0)).y);
    const int32_t py1 = clamp(RTSMiniMapApply(mTerrainTransformation, float(x1), float(y1)).y);
    DrawTerrainRect(std::min(px0, px1), std::max(px0, px1), std::min(py0, py1), std::max(py0, py1));
}

// Ends are inclusive and must lie within the image, and the caller holds the terrain section. A
// surface that cannot be locked is left as it was.
void ZVMiniMap::DrawTerrainRect(int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    if (mMap == nullptr || mTerrainTexture == nullptr || mTerrainTexture->GetSurface() == nullptr) return;
    GESurface* surface = mTerrainTexture->GetSurface();
    if (surface->Lock() != 0) return;
    unsigned char* bytes = surface->GetMemoryAddress();
    if (bytes != nullptr) {
        const unsigned long row = surface->GetBytesPerRow();
        for (int32_t y = y0; y <= y1; ++y) {
            // Rows are stepped by the surface's byte count per row, which may be more than the
            // width times four.
            uint32_t* pixels = reinterpret_cast<uint32_t*>(bytes + size_t(y) * row);
            for (int32_t x = x0; x <= x1; ++x) {
                const std::array<float, 3> c = ComputeTerrainColor(x, y);
                pixels[x] = PackColor(c[0], c[1], c[2]);
            }
        }
    }
    surface->Unlock();
    mTerrainTexture->SetHasChanged();
}

// Returns 0 when there is no such pixel or the surface cannot be locked. Drawn pixels have full
// alpha from PackColor, so 0 cannot be mistaken for one of them.
uint32_t ZVMiniMap::GetTerrainPixel(uint32_t x, uint32_t y) const
{
    if (mTerrainTexture == nullptr || mTerrainTexture->GetSurface() == nullptr || x >= kTerrainSide ||
        y >= kTerrainSide)
        return 0;
    GESurface* surface = mTerrainTexture->GetSurface();
    if (surface->Lock() != 0) return 0;
    uint32_t value = 0;
    if (const unsigned char* bytes = surface->GetMemoryAddress())
        value = reinterpret_cast<const uint32_t*>(bytes + size_t(y) * surface->GetBytesPerRow())[x];
    surface->Unlock();
    return value;
}

// Gives the colour of a tile plus a shade from the point's normal. The sum may leave 0..1;
// ComputeTerrainColor clamps it after averaging.
std::array<float, 3> ZVMiniMap::ShadedPointColor(int32_t x, int32_t y) const
{
    const GETerrainMesh& mesh = *mMap->GetTerrainMesh();
    int32_t tx = x, ty = y;
    std::array<float, 3> color{0.0f, 0.0f, 0.0f};
    const GEVector* normal = nullptr;
    bool found = mesh.GetIsValidTile((unsigned long)tx, (unsigned long)ty);
    if (!found) {
        // A point on the far border has no valid tile of its own, so it borrows the colour of the
        // tile before it in x, in y, or in both, in that order.
        const int32_t tries[3][2] = {{x - 1, y}, {x, y - 1}, {x - 1, y - 1}};
        for (const auto& t : tries)
            if (t[0] >= 0 && t[1] >= 0 && mesh.GetIsValidTile((unsigned long)t[0], (unsigned long)t[1])) {
                tx = t[0];
                ty = t[1];
                found = true;
                break;
            }
    }
    if (found) {
        const GETMVertex* v = mesh.GetVertex((unsigned long)tx, (unsigned long)ty);
        const float h = v->mZ;
        if (h >= 0.0f) {
            ZVTerrainEntry entry;
            // Layer 1 is the real terrain, the one GetRealTerrain reads, so this picture does not
            // wait for a point to be seen.
            uint32_t type = v->mTextureSetID[1];
            if (ZVTerrainTable::GetKind(type) == 2 && ZVTerrainTable::Exists(mMap->GetKind2Terrain()))
                type = mMap->GetKind2Terrain();
            if (ZVTerrainTable::GetTerrain(type, entry)) color = entry.mColor;
        } else if (h >= -0.306f) {
            color = kShallowWater;
        } else if (h <= -3.0f) {
            color = kDeepWater;
        } else {
            // Runs from 0 at a height of -0.306 to 1 at -3. A height of -1.653 gives 0.5, an even
            // mix of middle and deep water.
            const float t = (h + 0.306f) / (-3.0f + 0.306f);
            for (int i = 0; i < 3; ++i) color[i] = kDeepWater[i] * t + kMiddleWater[i] * (1.0f - t);
        }
        if (mesh.GetIsValidPoint((unsigned long)x, (unsigned long)y)) normal = mesh.GetVertexNormal((unsigned long)x, (unsigned long)y);
    } else {
        normal = GEVector::GetQuantizedVector(0);
    }
    // The normal's Y is added to all three channels: slopes facing one way get lighter, those
    // facing the other way darker.
    const float s = normal != nullptr ? normal->GetY() : 0.0f;
    for (float& c : color) c += s;
    return color;
}

// Averages the map points that fall inside the pixel's square. Where none does, it takes the point
// nearest to the pixel's centre.
std::array<float, 3> ZVMiniMap::ComputeTerrainColor(int32_t px, int32_t py) const
{
    std::array<float, 3> out{0.0f, 0.0f, 0.0f};
    if (mMap == nullptr) return out;
    const GETerrainMesh& mesh = *mMap->GetTerrainMesh();
    const long rows = long(mesh.GetNumberOfPointRows());
    const auto exists = [&](long x, long y) {
        return x >= 0 && y >= 0 && x < rows && y < rows && mesh.GetIsValidPoint((unsigned long)x, (unsigned long)y);
    };
    const float fx = float(px), fy = float(py);
    // Because of the turn, the smallest tile x lies at one corner of the pixel and the smallest
    // tile y at another, hence the different signs in these two calls.
    const long x0 = long(std::ceil(RTSMiniMapApply(mTerrainInverse, fx - 0.5f, fy - 0.5f).x));
    const long y0 = long(std::ceil(RTSMiniMapApply(mTerrainInverse, fx - 0.5f, fy + 0.5f).y));
    std::array<float, 3> sum{0.0f, 0.0f, 0.0f};
    uint32_t count = 0;
    for (long y = y0; y <= y0 + long(mTilesPerPixelY); ++y)
        for (long x = x0; x <= x0 + long(mTilesPerPixelX); ++x) {
            if (!exists(x, y)) continue;
            const RTSMiniMapPoint p = RTSMiniMapApply(mTerrainTransformation, float(x), float(y));
            // The searched tile range is a box around a turned square and holds points of
            // neighbouring pixels too. They are dropped here; a point exactly on a border counts
            // for both pixels.
            if (p.x < fx - 0.5f || p.x > fx + 0.5f || p.y < fy - 0.5f || p.y > fy + 0.5f) continue;
            const std::array<float, 3> c = ShadedPointColor(int32_t(x), int32_t(y));
            for (int i = 0; i < 3; ++i) sum[i] += c[i];
            ++count;
        }
    if (count > 0) {
        for (int i = 0; i < 3; ++i) out[i] = sum[i] / float(count);
    } else {
        // Reached when points lie further apart than pixels, as on small maps. A centre off the
        // map stays black.
        const RTSMiniMapPoint c = RTSMiniMapApply(mTerrainInverse, fx, fy);
        const long x = std::lround(c.x), y = std::lround(c.y);
        if (!exists(x, y)) return out;
        out = ShadedPointColor(int32_t(x), int32_t(y));
    }
    for (float& c : out) c = std::clamp(c, 0.0f, 1.0f);
    return out;
}

void ZVMiniMap::UpdateTexture()
{
    if (mWorldTexture == nullptr || mWorldSurface == nullptr) return;
    // Has to come before the section is taken for copying, so that due changes are in the surface.
    // Without force, queued pixels may still wait for their flush time.
    Flush(false);
    TSSectionHold hold(mUnitCriticalSection);
    // The surface stays locked between calls because DrawPixel writes through mWorldPixels. It is
    // opened just for the copy and locked again afterwards.
    UnlockWorldSurface();
    GESurface* target = mWorldTexture->GetSurface();
    if (target != nullptr) {
        GERectangle whole(0.0f, 0.0f, float(mWorldSurface->GetWidth()), float(mWorldSurface->GetHeight()));
        GE2DPoint origin(0.0f, 0.0f);
        mWorldSurface->CopyTo(target, whole, origin);
        mWorldTexture->SetHasChanged();
    }
    LockWorldSurface();
}

GE3DPoint ZVMiniMap::ProjectScreenPointToGround(const GEViewport& viewport, const GE2DPoint& pixel)
{
    GE3DLine line;
    ZVMap::GetPickLine(viewport, pixel, line);
    // Preset, so a result exists even if SolveForZ stores nothing for a line that does not meet
    // the ground plane.
    GE3DPoint ground = line.GetPoint();
    float t = 0.0f;
    line.SolveForZ(0.0f, t, ground);
    return ground;
}

void ZVMiniMap::UpdateViewRectangle(const GEViewport& viewport)
{
    const GERectangle& r = viewport.GetViewRectangle();
    // The order matters below: corners 0 and 1 are the bottom ones, and corner i + 2 lies above
    // corner i.
    const GE2DPoint corners[4] = {GE2DPoint(r.GetLeft(), r.GetBottom()), GE2DPoint(r.GetRight(), r.GetBottom()),
                                  GE2DPoint(r.GetLeft(), r.GetTop()), GE2DPoint(r.GetRight(), r.GetTop())};
    for (int i = 0; i < 4; ++i) {
        const GE3DPoint ground = ProjectScreenPointToGround(viewport, corners[i]);
        mViewOutline[size_t(i)] = RTSMiniMapApply(mTerrainTransformation, ground.GetX(), ground.GetY());
    }
    if (gInScenarioEditor) return;
    const auto distance = [](const RTSMiniMapPoint& a, const RTSMiniMapPoint& b) {
        return std::hypot(b.x - a.x, b.y - a.y);
    };
    // Each side may be as long as the bottom edge, but at least 32 pixels. With a bottom edge of
    // 20 the limit is 32, and a side of 80 has its far corner pulled in by the factor 0.4.
    const float limit = std::max(distance(mViewOutline[0], mViewOutline[1]), 32.0f);
    for (int side = 0; side < 2; ++side) {
        const RTSMiniMapPoint& nearCorner = mViewOutline[size_t(side)];
        RTSMiniMapPoint& farCorner = mViewOutline[size_t(side + 2)];
        const float d = distance(nearCorner, farCorner);
        // Also keeps the division below away from a zero length, since the limit is at least 32.
        if (!(d > limit)) continue;
        const float f = limit / d;
        farCorner.x = nearCorner.x + (farCorner.x - nearCorner.x) * f;
        farCorner.y = nearCorner.y + (farCorner.y - nearCorner.y) * f;
    }
}

void ZVMiniMap::RefreshViewRectangle(const GEViewport& viewport)
{
    if (mMap != nullptr) UpdateViewRectangle(viewport);
}

// ------------------------------------------------------------ event flags

int32_t ZVMiniMap::AddEventFlag(int32_t x, int32_t y, uint32_t kind)
{
    const bool hasEffect = kind < mEventEffects.size() && mEventEffects[kind] >= 0;
    const int32_t instance = hasEffect && StartEffectHook() ? StartEffectHook()(x, y, kind) : -1;
    // The flag is kept even without an effect; its instance is then -1, which RemoveEventFlag and
    // the destructor skip.
    mEventFlags.push_back({float(x), float(y), instance});
    return instance;
}

bool ZVMiniMap::RemoveEventFlag(int32_t x, int32_t y)
{
    bool removed = false;
    // Goes backwards, so an erase does not shift flags still to be visited. All flags on the tile
    // are removed, not just the first.
    for (size_t i = mEventFlags.size(); i-- > 0;) {
        if (mEventFlags[i].mX != float(x) || mEventFlags[i].mY != float(y)) continue;
        if (mEventFlags[i].mInstance != -1 && RemoveEffectHook()) RemoveEffectHook()(mEventFlags[i].mInstance);
        mEventFlags.erase(mEventFlags.begin() + std::ptrdiff_t(i));
        removed = true;
    }
    return removed;
}

// ------------------------------------------------------------ battle marks

void ZVMiniMap::RaiseBattleMarks(int32_t x, int32_t y)
{
    if (mMap == nullptr || x < 0 || y < 0 || uint32_t(x) >= mMap->GetWidth() || uint32_t(y) >= mMap->GetWidth())
        return;
    TSSectionHold hold(mUnitCriticalSection);
    // One entry per tile with a counter, so raises and lowers must pair up: two raises and one
    // lower leave the tile marked with count 1.
    for (BattleMark& mark : mBattleMarks)
        if (mark.mX == x && mark.mY == y) {
            ++mark.mCount;
            return;
        }
    mBattleMarks.push_back({x, y, 1});
}

void ZVMiniMap::LowerBattleMarks(int32_t x, int32_t y)
{
    TSSectionHold hold(mUnitCriticalSection);
    for (auto it = mBattleMarks.begin(); it != mBattleMarks.end(); ++it) {
        if (it->mX != x || it->mY != y) continue;
        // The entry vanishes with its last count, so stored counts stay at 1 or more. Lowering a
        // tile that has no entry changes nothing.
        if (--it->mCount == 0) mBattleMarks.erase(it);
        return;
    }
}

std::vector<ZVMiniMap::BattleMark> ZVMiniMap::GetBattleMarks() const
{
    TSSectionHold hold(mUnitCriticalSection);
    return mBattleMarks;
}

// ------------------------------------------------------------ geometry

void ZVMiniMap::TileToPixel(float x, float y, int32_t& px, int32_t& py) const
{
    const RTSMiniMapPoint p = RTSMiniMapApply(mWorldTransformation, x, y);
    // Just the low side is cut here. The far side is left to the callers: MarkSquare and
    // TileSpanRect cut it, QueueMarkSquareAroundTile tests for it.
    px = Round(std::max(p.x, 0.0f));
    py = Round(std::max(p.y, 0.0f));
}

void ZVMiniMap::UnitToPixel(const ZVMiniMapUnitFacts& facts, int32_t x, int32_t y, int32_t& px, int32_t& py) const
{
    TileToPixel(float(x) + facts.mCentreX, float(y) + facts.mCentreY, px, py);
}

// Reaches to the centres of the neighbouring tiles in x, so footprints overlap and a pixel's
// visibility count sums several tiles. Reveal and conceal must use this same rectangle, or the
// counts no longer cancel out.
ZVMiniMap::PixelRect ZVMiniMap::TileFootprint(int32_t x, int32_t y) const
{
    PixelRect r;
    r.x0 = Round(RTSMiniMapApply(mWorldTransformation, float(x) - 1.0f, float(y)).x);
    r.x1 = Round(RTSMiniMapApply(mWorldTransformation, float(x) + 1.0f, float(y)).x);
    r.y0 = Round(RTSMiniMapApply(mWorldTransformation, float(x) - 0.5f, float(y)).y);
    r.y1 = Round(RTSMiniMapApply(mWorldTransformation, float(x) + 0.5f, float(y)).y);
    if (r.x0 > r.x1) std::swap(r.x0, r.x1);
    if (r.y0 > r.y1) std::swap(r.y0, r.y1);
    return r;
}

// The rectangle between the pixels of (x - 1, y) and (x + 1, y).
ZVMiniMap::PixelRect ZVMiniMap::TileSpanRect(int32_t x, int32_t y) const
{
    int32_t ax, ay, bx, by;
    TileToPixel(float(x) - 1.0f, float(y), ax, ay);
    TileToPixel(float(x) + 1.0f, float(y), bx, by);
    PixelRect r{std::min(ax, bx), std::max(ax, bx), std::min(ay, by), std::max(ay, by)};
    // TileToPixel has already cut the low side. A tile beyond the far edge gets x0 above x1, which
    // the callers' loops treat as empty.
    r.x1 = std::min(r.x1, int32_t(mPixelWidth) - 1);
    r.y1 = std::min(r.y1, int32_t(mPixelHeight) - 1);
    return r;
}

// Both ends are inclusive, so a side of 4 covers 5 pixels: around (0, 5) it spans x 0..2 and y
// 3..7. Ends are clamped into the grid, so a mark outside it sticks to the border.
ZVMiniMap::PixelRect ZVMiniMap::MarkSquare(int32_t px, int32_t py, uint32_t side) const
{
    const int32_t half = int32_t(side / 2);
    const auto clampEnd = [](int32_t v, uint32_t size) {
        if (v < 0) return 0;
        if (v >= int32_t(size)) return int32_t(size) - 1;
        return v;
    };
    PixelRect r;
    r.x0 = clampEnd(px - half, mPixelWidth);
    r.x1 = clampEnd(px + half, mPixelWidth);
    r.y0 = clampEnd(py - half, mPixelHeight);
    r.y1 = clampEnd(py + half, mPixelHeight);
    return r;
}

// ------------------------------------------------------------ facts

bool ZVMiniMap::Facts(const RTSUnit& unit, ZVMiniMapUnitFacts& out) const
{
    // Cleared first, so a source that sets only some fields leaves no values of an earlier unit
    // behind.
    out = ZVMiniMapUnitFacts{};
    if (FactsSource()) return FactsSource()(unit, mShownPlayer, out);
    return ZVMiniMapDefaultFacts(unit, mShownPlayer, out);
}

// Higher layers go in front within a pixel. Layer 3 is not given here; UpdateUnitPosition and
// SelectUnit use it for selected units.
uint32_t ZVMiniMap::LiveLayer(const ZVMiniMapUnitFacts& f) const
{
    if (f.mClassId == 264 || f.mClassId == 1511) return 2;
    if (f.mClassKind == 1 && (f.mClassId == 55 || f.mCategory == 4 || f.mCategory == 5 || f.mCategory == 6)) return 1;
    return 0;
}

uint32_t ZVMiniMap::RememberedLayer(const ZVMiniMapUnitFacts& f) const
{
    // Tests the class's category where LiveLayer tests the unit's own, and has no layer 2.
    if (f.mClassKind == 1 &&
        (f.mClassId == 55 || f.mClassCategory == 4 || f.mClassCategory == 5 || f.mClassCategory == 6))
        return 1;
    return 0;
}

uint32_t ZVMiniMap::LocalSlot() const { return RTSPlayerSlot(mShownPlayer); }

// Takes the best visibility counter among the unit's tiles, so a large unit counts as seen as soon
// as one of its tiles is. A footprint of 3 at (10, 20) covers 10..12 by 20..22.
uint32_t ZVMiniMap::LocalCounterOnUnit(const ZVMiniMapUnitFacts& f) const
{
    if (!f.mOnTile || mMap == nullptr || mShownPlayer == nullptr) return 0;
    const uint32_t slot = LocalSlot();
    const auto counter = [&](int32_t x, int32_t y) -> uint32_t {
        if (x < 0 || y < 0) return 0;
        const RTSTile* tile = mMap->GetTileAt((unsigned long)x, (unsigned long)y);
        return tile != nullptr ? tile->GetVisibilityCount(slot) : 0;
    };
    if (f.mFootprint < 2) return counter(f.mTileX, f.mTileY);
    uint32_t best = 0;
    for (uint32_t dy = 0; dy < f.mFootprint; ++dy)
        for (uint32_t dx = 0; dx < f.mFootprint; ++dx)
            best = std::max(best, counter(f.mTileX + int32_t(dx), f.mTileY + int32_t(dy)));
    return best;
}

// ------------------------------------------------------------ marks

void ZVMiniMap::ReleaseMark(MMMapUnit* mark)
{
    if (mark == nullptr) return;
    // The last reference goes here: the unit is released before the mark returns to the pool.
    if (mark->mReferenceCount < 2) {
        ZVReleaseUnit(mark->mUnit);
        mark->mUnit = nullptr;
        mark->mReferenceCount = 0;
        MarkPool().Free(mark);
        return;
    }
    --mark->mReferenceCount;
}

// Places one shared mark in the cell of each pixel of the rectangle. The order in a cell is the
// drawing order, as DrawPixel shows the first mark that passes its tests.
void ZVMiniMap::AddMark(RTSUnit& unit, uint32_t flags, uint32_t color, const PixelRect& rect, bool ownedByLocal)
{
    if (mMarkCells.empty()) return;
    MMMapUnit* mark = MarkPool().Allocate();
    if (mark == nullptr) return;
    // This first reference belongs to the function and keeps the mark alive through the loop. The
    // release at the end drops it, which frees a mark that landed on no pixel.
    mark->mReferenceCount = 1;
    mark->mUnit = &unit;
    ZVReferenceUnit(&unit);
    mark->mFlags = flags;
    mark->mColor = color;
    const uint32_t layer = mark->GetLayer();
    for (int32_t y = std::max(rect.y0, 0); y <= rect.y1 && y < int32_t(mPixelHeight); ++y)
        for (int32_t x = std::max(rect.x0, 0); x <= rect.x1 && x < int32_t(mPixelWidth); ++x) {
            std::deque<MMMapUnit*>& cell = mMarkCells[Index(uint32_t(x), uint32_t(y))];
            ++mark->mReferenceCount;
            auto at = cell.end();
            if ((flags & kFlagRemembered) == 0) {
                // Finds the first mark of the same or a lower layer to stand in front of. With
                // layers 2, 1, 0 in the cell, a local player's new mark of layer 1 gives 2, new,
                // 1, 0. Other players' marks also pass behind local ones; remembered marks go to
                // the end.
                at = std::find_if(cell.begin(), cell.end(), [&](const MMMapUnit* m) {
                    if (m->GetLayer() > layer) return false;
                    if (ownedByLocal) return true;
                    ZVMiniMapUnitFacts other;
                    return !(m->mUnit != nullptr && Facts(*m->mUnit, other) && other.mOwnedByLocal);
                });
            }
            cell.insert(at, mark);
            QueuePixel(uint32_t(x), uint32_t(y), false);
        }
    ReleaseMark(mark);
}

void ZVMiniMap::RemoveMark(const RTSUnit& unit, bool remembered, const PixelRect& rect)
{
    if (mMarkCells.empty()) return;
    for (int32_t y = std::max(rect.y0, 0); y <= rect.y1 && y < int32_t(mPixelHeight); ++y)
        for (int32_t x = std::max(rect.x0, 0); x <= rect.x1 && x < int32_t(mPixelWidth); ++x) {
            std::deque<MMMapUnit*>& cell = mMarkCells[Index(uint32_t(x), uint32_t(y))];
            // Live and remembered marks of one unit can share a cell, so the flag is part of the
            // match. The rectangle must be the one used when adding; cells without a match are
            // skipped.
            auto it = std::find_if(cell.begin(), cell.end(), [&](const MMMapUnit* m) {
                return m->mUnit == &unit && ((m->mFlags & kFlagRemembered) != 0) == remembered;
            });
            if (it == cell.end()) continue;
            MMMapUnit* mark = *it;
            cell.erase(it);
            ReleaseMark(mark);
            QueuePixel(uint32_t(x), uint32_t(y), false);
        }
}

// With toQueue the cells' references move to mReleaseQueue and Flush gives them back bit by bit.
// Without it, everything is released now, earlier queued marks included.
void ZVMiniMap::ReleaseAllMarks(bool toQueue)
{
    for (std::deque<MMMapUnit*>& cell : mMarkCells) {
        for (MMMapUnit* mark : cell) {
            if (toQueue)
                mReleaseQueue.push_back(mark);
            else
                ReleaseMark(mark);
        }
        cell.clear();
    }
    if (!toQueue) {
        for (MMMapUnit* mark : mReleaseQueue) ReleaseMark(mark);
        mReleaseQueue.clear();
    }
}

// An old position off the map means just add, a new one off the map means just remove. The old
// rectangle is recomputed from the old position, so it has to be the one the mark was added with.
void ZVMiniMap::UpdateUnitPosition(RTSUnit& unit, int32_t ox, int32_t oy, int32_t nx, int32_t ny, bool force)
{
    if (!IsActive()) return;
    ZVMiniMapUnitFacts f;
    if (!Facts(unit, f) || f.mId == -1) return;
    TSSectionHold hold(mUnitCriticalSection);
    const bool oldOn = ox != krtsOffMap && oy != krtsOffMap;
    const bool newOn = nx != krtsOffMap && ny != krtsOffMap;
    // These units get a rectangle per tile and skip the tests for owner, disguise and unchanged
    // position below.
    if (f.mPerTileMark) {
        const uint32_t color = ZVMiniMapColorFromTable(f.mColorIndex, false);
        if (oldOn) RemoveMark(unit, false, TileSpanRect(ox, oy));
        if (newOn) AddMark(unit, 0, color, TileSpanRect(nx, ny), f.mOwnedByLocal);
        return;
    }
    if (f.mColorIndex == int32_t(kNeverMarked)) return;
    if (!(ox != nx || oy != ny || force)) return;
    // For owner 0, colour indices up to 31 get no mark.
    if (f.mOwnerIndex == 0 && f.mColorIndex <= 31) return;
    if (f.mHasRepresentedUnit && f.mRepresentedDisguised && !f.mOwnedByLocal) return;

    uint32_t color = f.mOwnerIndex == 0 ? ZVMiniMapColorFromTable(f.mColorIndex, false) : f.mOwnerMapColor;
    uint32_t layer = LiveLayer(f);
    if (f.mOwnedByLocal && f.mHasRepresentedUnit && f.mRepresentedSelectedByLocal) {
        layer = 3;
        color = 0xffffffffu;
    }
    // The layer sits in bits 8 to 11, so layer 3 is 0x300. SelectUnit and DeselectUnit rewrite the
    // same bits with the mask 0xf00.
    uint32_t flags = layer << 8;
    if (f.mOwnerIndex != 0 && !f.mOwnedByLocal && f.mLocalStanceTowardOwner && f.mInWorldList &&
        f.mHitPoints >= 1 && !f.mRepresentedDisguised && !f.mKeptOutOfRevealCircles && !f.mIsBuilding)
        flags |= kFlagRevealCircle;
    if (f.mStealthedFromLocal) flags |= kFlagStealthed;

    int32_t opx = 0, opy = 0, npx = 0, npy = 0;
    if (oldOn) UnitToPixel(f, ox, oy, opx, opy);
    if (newOn) UnitToPixel(f, nx, ny, npx, npy);
    // A move within one pixel changes nothing on the grid, so the marks are left alone unless
    // forced.
    if (!(opx != npx || opy != npy || oldOn != newOn || force)) return;
    if (oldOn) RemoveMark(unit, false, MarkSquare(opx, opy, mMarkSize));
    if (newOn) AddMark(unit, flags, color, MarkSquare(npx, npy, mMarkSize), f.mOwnedByLocal);
}

// Remembered marks use dimmed colours and carry kFlagRemembered, so hiding an image leaves the
// unit's live mark in place.
void ZVMiniMap::ShowOrHideImage(ZVDoppelganger& image, int32_t x, int32_t y, bool withFootprint, bool show)
{
    RTSUnit* unit = image.GetUnit();
    if (unit == nullptr) return;
    ZVMiniMapUnitFacts f;
    if (!Facts(*unit, f)) return;
    if (f.mPerTileMark) {
        const PixelRect rect = TileSpanRect(x, y);
        if (show)
            AddMark(*unit, kFlagRemembered, ZVMiniMapColorFromTable(f.mColorIndex, true), rect, false);
        else
            RemoveMark(*unit, true, rect);
    } else if (f.mColorIndex != int32_t(kNeverMarked)) {
        int32_t px = 0, py = 0;
        UnitToPixel(f, x, y, px, py);
        const PixelRect rect = MarkSquare(px, py, mMarkSize);
        if (show) {
            // The owner comes from the image rather than the unit's facts, so the mark shows the
            // player recorded in the image.
            const RTSPlayer* owner = image.GetPlayer();
            const bool nature = owner == nullptr || owner->GetPlayerIndex() == 0;
            const uint32_t color = nature ? ZVMiniMapColorFromTable(f.mColorIndex, true) : owner->GetPackedShadeColor();
            AddMark(*unit, (RememberedLayer(f) << 8) | kFlagRemembered, color, rect, false);
        } else {
            RemoveMark(*unit, true, rect);
        }
    }
    if (withFootprint)
        for (const auto& tile : f.mOccupiedTiles) ShowOrHideImage(image, tile.first, tile.second, false, show);
}

void ZVMiniMap::ShowDoppelganger(ZVDoppelganger& image, int32_t x, int32_t y, bool withFootprint)
{
    if (!IsActive()) return;
    TSSectionHold hold(mUnitCriticalSection);
    ShowOrHideImage(image, x, y, withFootprint, true);
}

void ZVMiniMap::HideDoppelganger(ZVDoppelganger& image, int32_t x, int32_t y, bool withFootprint)
{
    if (!IsActive()) return;
    TSSectionHold hold(mUnitCriticalSection);
    ShowOrHideImage(image, x, y, withFootprint, false);
}

// Recolours the live mark in place instead of adding a new one. The mark is shared by its pixels,
// but each pixel still has to be queued for redrawing.
void ZVMiniMap::SelectUnit(RTSUnit& unit)
{
    if (!IsActive()) return;
    ZVMiniMapUnitFacts f;
    if (!Facts(unit, f)) return;
    TSSectionHold hold(mUnitCriticalSection);
    if (f.mTileX != krtsOffMap) {
        int32_t px = 0, py = 0;
        UnitToPixel(f, f.mTileX, f.mTileY, px, py);
        const PixelRect r = MarkSquare(px, py, mMarkSize);
        for (int32_t y = r.y0; y <= r.y1; ++y)
            for (int32_t x = r.x0; x <= r.x1; ++x)
                for (MMMapUnit* m : mMarkCells[Index(uint32_t(x), uint32_t(y))])
                    if (m->mUnit == &unit && (m->mFlags & kFlagRemembered) == 0) {
                        m->mColor = 0xffffffffu;
                        m->mFlags = (m->mFlags & ~0xf00u) | (3u << 8);
                        QueuePixel(uint32_t(x), uint32_t(y), false);
                    }
    }
    // Lets the next Flush draw at once instead of waiting for its interval.
    mNextFlushTime = 0;
}

void ZVMiniMap::DeselectUnit(RTSUnit& unit)
{
    if (!IsActive()) return;
    ZVMiniMapUnitFacts f;
    if (!Facts(unit, f)) return;
    TSSectionHold hold(mUnitCriticalSection);
    if (f.mTileX != krtsOffMap) {
        int32_t px = 0, py = 0;
        UnitToPixel(f, f.mTileX, f.mTileY, px, py);
        const PixelRect r = MarkSquare(px, py, mMarkSize);
        for (int32_t y = r.y0; y <= r.y1; ++y)
            for (int32_t x = r.x0; x <= r.x1; ++x)
                for (MMMapUnit* m : mMarkCells[Index(uint32_t(x), uint32_t(y))])
                    if (m->mUnit == &unit && (m->mFlags & kFlagRemembered) == 0) {
                        m->mColor = f.mOwnerMapColor;
                        m->mFlags &= ~0xf00u;
                        QueuePixel(uint32_t(x), uint32_t(y), false);
                    }
    }
    mNextFlushTime = 0;
}

void ZVMiniMap::RefreshPlayerColors()
{
    if (!IsActive()) return;
    TSSectionHold hold(mUnitCriticalSection);
    for (uint32_t y = 0; y < mPixelHeight; ++y)
        for (uint32_t x = 0; x < mPixelWidth; ++x) {
            bool changed = false;
            for (MMMapUnit* m : mMarkCells[Index(x, y)]) {
                ZVMiniMapUnitFacts f;
                // Marks of owner 0 take their colour from the colour table, not from a player, so
                // they are left alone.
                if (m->mUnit == nullptr || !Facts(*m->mUnit, f) || f.mOwnerIndex == 0) continue;
                const uint32_t color = (m->mFlags & kFlagRemembered) != 0 ? f.mOwnerDimMapColor : f.mOwnerMapColor;
                if (color == m->mColor) continue;
                m->mColor = color;
                changed = true;
            }
            if (changed) QueuePixel(x, y, false);
        }
}

// ------------------------------------------------------------ reveal circles

void ZVMiniMap::QueueSquare(float cx, float cy, float radius)
{
    // Queues the square around the circle; DrawPixel makes the exact distance test per pixel.
    const int32_t x0 = Round(cx - radius), x1 = Round(cx + radius);
    const int32_t y0 = Round(cy - radius), y1 = Round(cy + radius);
    for (int32_t y = std::max(y0, 0); y <= y1 && y < int32_t(mPixelHeight); ++y)
        for (int32_t x = std::max(x0, 0); x <= x1 && x < int32_t(mPixelWidth); ++x)
            QueuePixel(uint32_t(x), uint32_t(y), false);
}

void ZVMiniMap::AddRevealCircleLocked(RTSUnit& unit, const ZVMiniMapUnitFacts& f, float radius)
{
    int32_t cx = 0, cy = 0, ex = 0, ey = 0;
    TileToPixel(float(f.mTileX), float(f.mTileY), cx, cy);
    // The radius comes in tiles. Its length in pixels is measured between the unit's pixel and
    // that of a tile the radius away in x.
    TileToPixel(float(Round(float(f.mTileX) - radius)), float(f.mTileY), ex, ey);
    RevealCircle c;
    c.mUnit = &unit;
    // The circle holds its own reference on the unit, which RemoveRevealCircleLocked, DoRebuild or
    // the destructor gives back.
    ZVReferenceUnit(&unit);
    c.mUnitId = f.mId;
    c.mX = float(cx);
    c.mY = float(cy);
    c.mRadius = std::hypot(float(ex - cx), float(ey - cy));
    mRevealCircles.push_back(c);
    QueueSquare(c.mX, c.mY, c.mRadius);
}

void ZVMiniMap::RemoveRevealCircleLocked(int32_t unitId)
{
    auto it = std::find_if(mRevealCircles.begin(), mRevealCircles.end(),
                           [&](const RevealCircle& c) { return c.mUnitId == unitId; });
    if (it == mRevealCircles.end()) return;
    const RevealCircle c = *it;
    // Erased before its square is queued, because QueuePixel may flush at once and would otherwise
    // draw with the old circle. The copy is needed since erasing invalidates the iterator.
    mRevealCircles.erase(it);
    QueueSquare(c.mX, c.mY, c.mRadius);
    ZVReleaseUnit(c.mUnit);
}

void ZVMiniMap::AddRevealCircle(RTSUnit& unit, float radius)
{
    if (!IsActive()) return;
    ZVMiniMapUnitFacts f;
    // Infinite or undefined radii are refused before they reach the rounding to whole pixels.
    if (!Facts(unit, f) || !std::isfinite(radius)) return;
    TSSectionHold hold(mUnitCriticalSection);
    AddRevealCircleLocked(unit, f, radius);
}

void ZVMiniMap::RemoveRevealCircle(RTSUnit& unit, float)
{
    if (!IsActive()) return;
    ZVMiniMapUnitFacts f;
    if (!Facts(unit, f)) return;
    TSSectionHold hold(mUnitCriticalSection);
    RemoveRevealCircleLocked(f.mId);
}

void ZVMiniMap::MoveRevealCircle(RTSUnit& unit, float radius)
{
    if (!IsActive()) return;
    ZVMiniMapUnitFacts f;
    if (!Facts(unit, f) || !std::isfinite(radius)) return;
    TSSectionHold hold(mUnitCriticalSection);
    auto it = std::find_if(mRevealCircles.begin(), mRevealCircles.end(),
                           [&](const RevealCircle& c) { return c.mUnitId == f.mId; });
    // Moves an existing circle but does not create one. A unit still on the same pixel keeps its
    // circle as it is.
    if (it == mRevealCircles.end()) return;
    int32_t cx = 0, cy = 0;
    TileToPixel(float(f.mTileX), float(f.mTileY), cx, cy);
    if (it->mX == float(cx) && it->mY == float(cy)) return;
    RemoveRevealCircleLocked(f.mId);
    AddRevealCircleLocked(unit, f, radius);
}

// ------------------------------------------------------------ fog

void ZVMiniMap::QueueMarkSquareAroundTile(int32_t x, int32_t y)
{
    int32_t px = 0, py = 0;
    TileToPixel(float(x), float(y), px, py);
    if (px >= int32_t(mPixelWidth) || py >= int32_t(mPixelHeight)) return;
    // Without marks on the tile's own pixel there is nothing to refresh. Otherwise the whole
    // square is queued, since whether a mark shows depends on the visibility of the unit's tile
    // and not just of each pixel.
    if (mMarkCells[Index(uint32_t(px), uint32_t(py))].empty()) return;
    const PixelRect r = MarkSquare(px, py, mMarkSize);
    for (int32_t qy = r.y0; qy <= r.y1; ++qy)
        for (int32_t qx = r.x0; qx <= r.x1; ++qx) QueuePixel(uint32_t(qx), uint32_t(qy), false);
}

// Per pixel, 0 is unexplored, 1 explored but out of sight, and 2 or more in sight, with brightness
// 0, 0.5 and 1. Two reveals and two conceals from 0 give counts 2, 3, 2, 1 and end at brightness
// 0.5.
void ZVMiniMap::RevealTileLocked(int32_t x, int32_t y)
{
    const PixelRect r = TileFootprint(x, y);
    for (int32_t py = std::max(r.y0, 0); py <= r.y1 && py < int32_t(mPixelHeight); ++py)
        for (int32_t px = std::max(r.x0, 0); px <= r.x1 && px < int32_t(mPixelWidth); ++px) {
            const size_t i = Index(uint32_t(px), uint32_t(py));
            if (mVisibility[i] == 0) {
                // The first reveal jumps from 0 to 2, so that the matching conceal ends at 1 and
                // the pixel stays explored.
                mVisibility[i] = 2;
                mBrightness[i] = 1.0f;
                QueuePixel(uint32_t(px), uint32_t(py), true);
            } else if (mVisibility[i] == 1) {
                mVisibility[i] = 2;
                mBrightness[i] += 0.5f;
                QueuePixel(uint32_t(px), uint32_t(py), true);
            } else {
                ++mVisibility[i];
            }
        }
    QueueMarkSquareAroundTile(x, y);
}

void ZVMiniMap::ConcealTileLocked(int32_t x, int32_t y)
{
    const PixelRect r = TileFootprint(x, y);
    for (int32_t py = std::max(r.y0, 0); py <= r.y1 && py < int32_t(mPixelHeight); ++py)
        for (int32_t px = std::max(r.x0, 0); px <= r.x1 && px < int32_t(mPixelWidth); ++px) {
            const size_t i = Index(uint32_t(px), uint32_t(py));
            // Brightness drops by half on the steps 2 to 1 and 1 to 0. Above that, other viewers
            // still see the pixel and only the count goes down, with no redraw.
            if (mVisibility[i] == 2 || mVisibility[i] == 1) {
                --mVisibility[i];
                mBrightness[i] -= 0.5f;
                QueuePixel(uint32_t(px), uint32_t(py), true);
            } else if (mVisibility[i] >= 3) {
                --mVisibility[i];
            }
        }
    QueueMarkSquareAroundTile(x, y);
}

void ZVMiniMap::RevealTile(int32_t x, int32_t y)
{
    if (!IsActive()) return;
    TSSectionHold hold(mUnitCriticalSection);
    RevealTileLocked(x, y);
}

void ZVMiniMap::ConcealTile(int32_t x, int32_t y)
{
    if (!IsActive()) return;
    TSSectionHold hold(mUnitCriticalSection);
    ConcealTileLocked(x, y);
}

void ZVMiniMap::SetTileVisibility(int32_t x, int32_t y, uint32_t level)
{
    if (!IsActive()) return;
    TSSectionHold hold(mUnitCriticalSection);
    // Keeps brightness in line with the count, as reveal and conceal do: level 1 gives 0.5, level
    // 2 and above give 1.
    const float b = level <= 2 ? float(level) * 0.5f : 1.0f;
    const PixelRect r = TileFootprint(x, y);
    for (int32_t py = std::max(r.y0, 0); py <= r.y1 && py < int32_t(mPixelHeight); ++py)
        for (int32_t px = std::max(r.x0, 0); px <= r.x1 && px < int32_t(mPixelWidth); ++px) {
            const size_t i = Index(uint32_t(px), uint32_t(py));
            if (mVisibility[i] == level) continue;
            mVisibility[i] = level;
            mBrightness[i] = b;
            QueuePixel(uint32_t(px), uint32_t(py), true);
        }
    QueueMarkSquareAroundTile(x, y);
}

// ------------------------------------------------------------ queue and drawing

void ZVMiniMap::QueuePixel(uint32_t x, uint32_t y, bool withNeighbours)
{
    // A pending full redraw covers every pixel, so nothing is queued then.
    if (mFullRedraw != 0 || x >= mPixelWidth || y >= mPixelHeight) return;
    // One call adds at most 9 entries, the pixel and its eight neighbours. Flushing while fewer
    // than that may be free keeps the writes below inside the queue.
    if (mRedrawCount >= kRedrawQueueSize - 9) Flush(true);
    const size_t i = Index(x, y);
    if (mChanged[i] != 0) return;
    // mChanged marks pixels asked for themselves, mQueued those in the queue. A pixel queued
    // merely as a neighbour has just the second, so a later request of its own still goes through.
    mChanged[i] = 1;
    if (!withNeighbours) {
        if (mQueued[i] == 0) {
            mQueued[i] = 1;
            mRedrawQueue[mRedrawCount++] = {x, y};
        }
        return;
    }
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t qx = int32_t(x) + dx, qy = int32_t(y) + dy;
            if (qx < 0 || qy < 0 || qx >= int32_t(mPixelWidth) || qy >= int32_t(mPixelHeight)) continue;
            const size_t j = Index(uint32_t(qx), uint32_t(qy));
            if (mQueued[j] != 0) continue;
            mQueued[j] = 1;
            mRedrawQueue[mRedrawCount++] = {uint32_t(qx), uint32_t(qy)};
        }
}

// Shows the first mark in the cell that the local player may see; failing that, black whose alpha
// grows with the fog.
void ZVMiniMap::DrawPixel(uint32_t x, uint32_t y)
{
    if (mWorldPixels == nullptr || x >= mPixelWidth || y >= mPixelHeight) return;
    const size_t i = Index(x, y);
    const bool fog = !gInScenarioEditor && !sFogDisabled;
    const uint32_t v = mVisibility[i];
    bool inCircle = false;
    for (const RevealCircle& c : mRevealCircles)
        if (std::hypot(c.mX - float(x), c.mY - float(y)) <= c.mRadius) {
            inCircle = true;
            break;
        }
    uint32_t value = 0;
    bool drawn = false;
    // The cast gives null for a player that is not a ZVPlayer, which then counts as having no
    // vision modes.
    const auto* shown = dynamic_cast<const ZVPlayer*>(mShownPlayer);
    if (v != 0 || inCircle || !fog || (shown != nullptr && shown->HasUnitVisionModes())) {
        const uint32_t slot = LocalSlot();
        for (const MMMapUnit* m : mMarkCells[i]) {
            ZVMiniMapUnitFacts f;
            if (m->mUnit == nullptr) continue;
            Facts(*m->mUnit, f);
            const uint32_t t = mRevealAll != 0 ? 2 : LocalCounterOnUnit(f);
            bool flagged = false;
            if (f.mOnTile && mMap != nullptr && mShownPlayer != nullptr && f.mTileX >= 0 && f.mTileY >= 0)
                if (const RTSTile* tile = mMap->GetTileAt((unsigned long)f.mTileX, (unsigned long)f.mTileY))
                    flagged = (tile->GetCell(slot) & 0xf000u) != 0;
            // A live mark needs both pixel and unit in sight and no stealth; a remembered one
            // needs both merely explored. With a pixel count of 2 and a tile counter of 1, the
            // live mark is passed over and a remembered one drawn. Circles, vision modes and
            // disabled fog each suffice by themselves.
            if ((v > 1 && f.mOnTile && t > 1 && (m->mFlags & kFlagStealthed) == 0) ||
                (v != 0 && t != 0 && ((m->mFlags & kFlagRemembered) != 0 || f.mResourceWithAmount || flagged)) ||
                (inCircle && (m->mFlags & kFlagRevealCircle) != 0) || (f.mOnTile && f.mShownByVisionMode) || !fog) {
                value = m->mColor;
                drawn = true;
                break;
            }
        }
    }
    if (!drawn) {
        // Brightness 1 gives alpha 0 and lets the terrain through, 0.5 gives 128 and 0 gives
        // opaque black.
        const float alpha = std::nearbyint((1.0f - mBrightness[i]) * 255.0f);
        value = uint32_t(std::clamp(alpha, 0.0f, 255.0f)) << 24;
    }
    uint32_t& pixel = mWorldPixels[size_t(y) * mWorldPixelsPerRow + x];
    if (pixel != value) pixel = value;
}

// Runs a requested rebuild, then draws either the queue or the whole grid. Force skips the wait
// for the flush interval but does not widen what is drawn.
void ZVMiniMap::Flush(bool force)
{
    TSSectionHold hold(mUnitCriticalSection);
    const uint32_t now = TMGetTime();
    const auto* shown = dynamic_cast<const ZVPlayer*>(mShownPlayer);
    if (const bool modes = shown != nullptr && shown->HasUnitVisionModes(); modes != mVisionModesShown) {
        // Vision modes can change which marks show on any pixel, so a switch redraws the whole
        // grid.
        mVisionModesShown = modes;
        mFullRedraw = 1;
    }
    if (mRebuildRequested != 0) {
        // This flag is what makes RebuildTexture do the work instead of recording another request.
        mRebuilding = 1;
        RebuildTexture();
        mRebuilding = 0;
    }
    if (mFullRedraw == 0) {
        if (now >= mNextFlushTime || force) {
            for (uint32_t k = 0; k < mRedrawCount; ++k) {
                const auto& q = mRedrawQueue[k];
                DrawPixel(q[0], q[1]);
                const size_t i = Index(q[0], q[1]);
                // Both flags must be cleared with the queue, or QueuePixel would take the pixel
                // for queued and ignore its next change.
                mQueued[i] = 0;
                mChanged[i] = 0;
            }
            mRedrawCount = 0;
            mNextFlushTime = now + kFlushInterval;
        }
    } else {
        for (uint32_t x = mPixelWidth; x-- > 0;)
            for (uint32_t y = mPixelHeight; y-- > 0;) DrawPixel(x, y);
        std::fill(mQueued.begin(), mQueued.end(), 0);
        std::fill(mChanged.begin(), mChanged.end(), 0);
        mFullRedraw = 0;
        mRedrawCount = 0;
        mNextFlushTime = now + kFlushInterval;
    }
    // Spreads the cost of releasing marks after a rebuild: 250 queued references take three
    // flushes, of 100, 100 and 50.
    for (int k = 0; k < 100 && !mReleaseQueue.empty(); ++k) {
        ReleaseMark(mReleaseQueue.back());
        mReleaseQueue.pop_back();
    }
}

void ZVMiniMap::RebuildTexture()
{
    if (mMap == nullptr || !IsActive()) return;
    if (mRebuilding == 0) {
        mRebuildRequested = 1;
        mNextFlushTime = 0;
        return;
    }
    TSSectionHold hold(mUnitCriticalSection);
    DoRebuild();
}

void ZVMiniMap::DoRebuild()
{
    // Set before the tiles are read again: it turns QueuePixel into a no-op, so the rebuild
    // neither fills the queue nor calls back into Flush.
    mFullRedraw = 1;
    // Circles are dropped here with their references; RebuildTileMarks adds them again for the
    // local player's units that qualify.
    for (RevealCircle& c : mRevealCircles) ZVReleaseUnit(c.mUnit);
    mRevealCircles.clear();
    // Clear works on the unlocked surface; locking again afterwards renews mWorldPixels for the
    // fill below.
    UnlockWorldSurface();
    if (mWorldSurface != nullptr) {
        GEColor black(0.0f, 0.0f, 0.0f);
        mWorldSurface->Clear(black, 1.0f);
    }
    LockWorldSurface();
    if (mWorldPixels != nullptr)
        for (uint32_t y = 0; y < mWorldSurface->GetHeight(); ++y)
            std::fill(mWorldPixels + size_t(y) * mWorldPixelsPerRow,
                      mWorldPixels + size_t(y) * mWorldPixelsPerRow + mWorldSurface->GetWidth(), kBlack);
    std::fill(mVisibility.begin(), mVisibility.end(), 0u);
    std::fill(mQueued.begin(), mQueued.end(), 0);
    std::fill(mChanged.begin(), mChanged.end(), 0);
    std::fill(mBrightness.begin(), mBrightness.end(), 0.0f);
    // References go to the release queue, not back at once, so a rebuild with many marks does not
    // pay for all of them in one step.
    ReleaseAllMarks(true);
    const uint32_t n = uint32_t(mMap->GetTerrainMesh()->GetNumberOfPointRows());
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            if (mMap->GetTileAt(x, y) == nullptr) continue;
            RebuildTileVisibility(int32_t(x), int32_t(y));
            RebuildTileMarks(int32_t(x), int32_t(y));
        }
    mRebuildRequested = 0;
    mRebuilding = 0;
}

void ZVMiniMap::RebuildTileVisibility(int32_t x, int32_t y)
{
    const RTSTile* tile = mMap->GetTileAt((unsigned long)x, (unsigned long)y);
    const bool fog = !gInScenarioEditor && !sFogDisabled;
    const uint32_t counter = mShownPlayer != nullptr ? tile->GetVisibilityCount(LocalSlot()) : 0;
    if (counter < 2 && fog) {
        if (counter == 1) {
            // A reveal followed by a conceal leaves an untouched pixel at 1, explored. A pixel
            // that a neighbouring tile already holds at 2 goes to 3 and back, unharmed.
            RevealTileLocked(x, y);
            ConcealTileLocked(x, y);
            return;
        }
    }
    if (mRevealAll != 0 || !fog) RevealTileLocked(x, y);
    // One reveal fewer than the counter, because the first one lifts a pixel from 0 to 2. A
    // counter of 3 gives two reveals and ends at 3.
    for (uint32_t k = 1; k < counter; ++k) RevealTileLocked(x, y);
}

void ZVMiniMap::RebuildTileMarks(int32_t x, int32_t y)
{
    ZVTile* tile = mMap->GetGameTileAt((unsigned long)x, (unsigned long)y);
    if (tile == nullptr) return;
    if (!gInScenarioEditor) {
        const std::vector<ZVDoppelganger*> images = tile->GetDoppelgangers();
        for (ZVDoppelganger* image : images) {
            // Other players' images are skipped: the minimap shows what its own player remembers.
            if (image == nullptr || image->GetPlayer() != mShownPlayer || image->GetUnit() == nullptr) continue;
            ZVMiniMapUnitFacts f;
            if (!Facts(*image->GetUnit(), f)) continue;
            // A large image hangs on several tiles, so it is drawn from its anchor tile alone and
            // not once per tile.
            if (f.mFootprint > 1 && image->GetAnchorTile() != tile) continue;
            ShowOrHideImage(*image, x, y, f.mIsBuildingOfCategory1, true);
        }
    }
    for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext) {
        RTSUnit* unit = node->mUnit;
        ZVMiniMapUnitFacts f;
        if (unit == nullptr || !Facts(*unit, f)) continue;
        // A unit may be listed on more than one tile; it is marked just from the tile its facts
        // name. The old position is off the map because the cells were emptied before.
        if (f.mHitPoints > 0 && f.mTileX == x && f.mTileY == y) {
            UpdateUnitPosition(*unit, krtsOffMap, krtsOffMap, x, y, false);
        }
        if (!f.mOwnedByLocal) continue;
        if (f.mClassId == 742) AddRevealCircleLocked(*unit, f, f.mPower55Radius);
        if (f.mRadarRadius > 0.0f) {
            // Removing by id first leaves the unit with one radar circle even if it is met on
            // several tiles.
            RemoveRevealCircleLocked(f.mId);
            AddRevealCircleLocked(*unit, f, f.mRadarRadius);
        }
    }
}

// ------------------------------------------------------------ reading

uint32_t ZVMiniMap::GetPixel(uint32_t x, uint32_t y) const
{
    // A 0 is returned outside the grid, but it is also the value of a fully bright pixel without a
    // mark.
    if (mWorldPixels == nullptr || x >= mPixelWidth || y >= mPixelHeight) return 0;
    return mWorldPixels[size_t(y) * mWorldPixelsPerRow + x];
}

uint32_t ZVMiniMap::GetVisibility(uint32_t x, uint32_t y) const
{
    return x < mPixelWidth && y < mPixelHeight && !mVisibility.empty() ? mVisibility[Index(x, y)] : 0;
}

float ZVMiniMap::GetBrightness(uint32_t x, uint32_t y) const
{
    return x < mPixelWidth && y < mPixelHeight && !mBrightness.empty() ? mBrightness[Index(x, y)] : 0.0f;
}

size_t ZVMiniMap::GetMarkCount(uint32_t x, uint32_t y) const
{
    return x < mPixelWidth && y < mPixelHeight && !mMarkCells.empty() ? mMarkCells[Index(x, y)].size() : 0;
}

// Index 0 is the mark in front. A pixel outside the grid has a count of 0, so it yields null for
// any index. The cell keeps ownership, so the pointer is good only while the mark stays listed.
const MMMapUnit* ZVMiniMap::GetMark(uint32_t x, uint32_t y, size_t index) const
{
    if (GetMarkCount(x, y) <= index) return nullptr;
    return mMarkCells[Index(x, y)][index];
}
