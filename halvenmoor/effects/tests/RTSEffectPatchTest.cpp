// Ground patches: a fixed patch cut out of the terrain under it, a moving
// patch laid over its tiles, and both drawn through the layers.
#include "halvenmoor/effects/RTSEffectInstance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/graphics/GEVertexArray.h"
#include "corvane/graphics/GEVertexBuffer.h"
#include "corvane/graphics/tests/GEStubRasterizer.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectDrawing.h"
#include "halvenmoor/effects/ZVEffectManagers.h"

namespace {

// An instance on a terrain of the test's: heights from a function, tiles
// by the game's rule.
class GroundInstance : public RTSEffectInstance {
public:
    void EmitChild(uint32_t, float, const GEVector&) override {}
    void CollectTiles(const GE3DPoint& p, float radius, std::vector<std::pair<int32_t, int32_t>>& tiles) override
    {
        CollectTilesAround(p, radius, tiles);
    }
    bool GetGroundPoint(const GE3DPoint& p, GE3DPoint& out) override
    {
        out = GE3DPoint(p.GetX(), p.GetY(), mHeight(p.GetX(), p.GetY()));
        return true;
    }
    bool GetTileHeight(int32_t x, int32_t y, float& height) override
    {
        if (x < 0 || y < 0) return false; // off the map
        height = mHeight(float(x), float(y));
        return true;
    }
    void Release() { Dereference(); }

    std::function<float(float, float)> mHeight = [](float, float) { return 0.0f; };
};

struct PatchClass {
    PatchClass(uint32_t kind, float side, float yaw = 0.0f) : effect(new RTSEffect())
    {
        effect->mGeometryKind = kind;
        effect->mMovingGeometry = 0;
        effect->mLifetime = {10000, 0};
        effect->mSize = {side, side, 0.0f, 0.0f, 0};
        effect->mOrientation = GEOrientation(yaw, 0.0f, 0.0f);
    }
    ~PatchClass() { effect->Release(); }
    RTSEffect* effect;
};

GroundInstance* Place(const PatchClass& c, float x, float y, std::function<float(float, float)> height = nullptr)
{
    auto* i = new GroundInstance();
    if (height) i->mHeight = height;
    i->Initialize(1, c.effect, GE3DPoint(x, y, 0.0f), GEVector(), 1.0f, 1.0f);
    return i;
}

long Prepare(RTSEffectInstance& i)
{
    uint32_t primitives = 0, vertices = 0;
    const long result = i.PrepareDrawing(primitives, vertices);
    EXPECT_EQ(primitives * 3, vertices);
    return result;
}

std::string ShapelyCheck(const GroundInstance& i, const std::string& extra)
{
    char path[] = "/tmp/effect-patch.XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return "";
    FILE* out = ::fdopen(fd, "w");
    std::fprintf(out, "S %.9g %.9g %.9g %.9g %.9g\n%s", i.mDecalCentre.GetX(), i.mDecalCentre.GetY(),
                 i.mDecalAxisU.GetX(), i.mDecalAxisU.GetY(), i.mHalfSize, extra.c_str());
    const GEVertexArray& v = *i.GetPatchVertices();
    for (uint32_t t = 0; t + 2 < i.mVertexCount; t += 3) {
        GE3DPoint a, b, c;
        v.GetPoint(a, t);
        v.GetPoint(b, t + 1);
        v.GetPoint(c, t + 2);
        std::fprintf(out, "T %.9g %.9g %.9g %.9g %.9g %.9g\n", a.GetX(), a.GetY(), b.GetX(), b.GetY(), c.GetX(),
                     c.GetY());
    }
    std::fclose(out);
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    const std::string command = "/usr/bin/python3 '" + std::string(source != nullptr ? source : ".") +
                                "/halvenmoor/effects/tests/patch_area_oracle.py' " + path;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    if (pipe != nullptr) {
        char buffer[512];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        ::pclose(pipe);
    }
    ::unlink(path);
    return text;
}

// Seen from above, the triangles of a fixed patch cover exactly its square
// of side 2h, whatever its turn and the terrain's slope, without overlap;
// at the map's low edge only the part over tiles from 0 up.
TEST(EffectPatchTest, AFixedPatchCoversExactlyItsSquareAsShapelyCutsIt)
{
    if (std::system("/usr/bin/python3 -c 'import shapely' > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-shapely is not installed (scripts/deps)";
    const auto hills = [](float x, float y) { return 1.0f + 0.4f * std::sin(x) * std::cos(0.7f * y); };
    struct Case {
        const char* name;
        uint32_t kind;
        float side, yaw, x, y;
        bool hilly;
        const char* cut;
    } cases[] = {
        {"on a tile corner", 2, 2.0f, 0.0f, 5.0f, 5.0f, false, ""},
        {"turned, on hills", 1, 3.0f, 0.6f, 7.3f, 4.8f, true, ""},
        {"small, inside one tile", 1, 0.4f, 1.1f, 3.5f, 3.5f, true, ""},
        {"flat on water", 4, 2.5f, 2.2f, 6.2f, 6.7f, true, ""},
        {"at the map's low edge", 2, 2.0f, 0.3f, 0.4f, 0.6f, false, "C 0 0\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PatchClass c(k.kind, k.side, k.yaw);
        GroundInstance* i = Place(c, k.x, k.y, k.hilly ? std::function<float(float, float)>(hills) : nullptr);
        ASSERT_EQ(Prepare(*i), 0);
        ASSERT_NE(i->GetPatchVertices(), nullptr);
        EXPECT_FLOAT_EQ(i->mHalfSize, 0.5f * k.side);
        std::istringstream result(ShapelyCheck(*i, k.cut));
        std::string w;
        double area = -1, expected = -2, difference = -1, overlap = -1;
        result >> w >> area >> w >> expected >> w >> difference >> w >> overlap;
        ASSERT_GT(expected, 0.0);
        if (*k.cut == '\0') {
            EXPECT_NEAR(expected, double(k.side) * k.side, 1e-5);
        }
        EXPECT_NEAR(area, expected, 1e-4 * expected);
        EXPECT_LT(difference, 1e-4 * expected);
        EXPECT_LT(std::fabs(overlap), 1e-4 * expected);
        i->Release();
    }
}

// Texture coordinates run from 0 to 1 across the square; heights follow the
// kind: kind 2 never below the ground level 0, kind 4 flat at 0, both
// lifted 0.01; a terrain-following patch mostly under water is not drawn.
TEST(EffectPatchTest, KindsSetTheHeightsAndAPatchInALakeDrawsNothing)
{
    const auto lake = [](float, float) { return -2.0f; };
    struct Case {
        uint32_t kind;
        long result;
        float lowest, highest;
    } cases[] = {{1, 9, 0.0f, 0.0f}, {2, 0, 0.01f, 0.01f}, {4, 0, 0.01f, 0.01f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        PatchClass c(k.kind, 2.0f, 0.4f);
        GroundInstance* i = Place(c, 4.0f, 4.0f, lake);
        ASSERT_EQ(Prepare(*i), k.result);
        if (k.result == 0) {
            const GEVertexArray& v = *i->GetPatchVertices();
            float low = 1e9f, high = -1e9f, uLow = 1e9f, uHigh = -1e9f;
            for (uint32_t n = 0; n < i->mVertexCount; ++n) {
                GE3DPoint p;
                GETextureCoordinate t;
                v.GetPoint(p, n);
                v.GetTextureCoordinate(t, n);
                low = std::min(low, p.GetZ());
                high = std::max(high, p.GetZ());
                uLow = std::min({uLow, t.GetU(), t.GetV()});
                uHigh = std::max({uHigh, t.GetU(), t.GetV()});
            }
            EXPECT_FLOAT_EQ(low, k.lowest);
            EXPECT_FLOAT_EQ(high, k.highest);
            EXPECT_NEAR(uLow, 0.0f, 1e-4f);
            EXPECT_NEAR(uHigh, 1.0f, 1e-4f);
        } else {
            EXPECT_EQ(i->GetPatchVertices(), nullptr);
        }
        i->Release();
    }
}

// A terrain change in a rectangle touching the patch's tiles marks it for
// building again; a rectangle one tile beyond leaves it.
TEST(EffectPatchTest, ATerrainChangeOverThePatchBuildsItAgain)
{
    PatchClass c(2, 2.0f);
    GroundInstance* i = Place(c, 5.0f, 5.0f);
    ASSERT_EQ(Prepare(*i), 0);
    std::vector<std::pair<int32_t, int32_t>> tiles;
    RTSEffectInstance::CollectTilesAround(i->mDecalCentre, i->mPatchRadius, tiles);
    ASSERT_FALSE(tiles.empty());
    const int32_t last = tiles.back().first;
    struct Case {
        int32_t x0, y0, x1, y1;
        bool rebuilt;
    } cases[] = {{last, 5, last + 3, 6, true}, {last + 1, 5, last + 3, 6, false}, {0, 0, 1, 1, false}};
    for (const Case& k : cases) {
        i->mGeometryBuilt = 1;
        i->InvalidateGeometryInRect(k.x0, k.y0, k.x1, k.y1);
        EXPECT_EQ(i->mGeometryBuilt == 0, k.rebuilt) << k.x0;
    }
    // The next drawing builds it afresh, with the new heights.
    i->mHeight = [](float, float) { return 3.0f; };
    i->mGeometryBuilt = 0;
    ASSERT_EQ(Prepare(*i), 0);
    GE3DPoint p;
    i->GetPatchVertices()->GetPoint(p, 0);
    EXPECT_FLOAT_EQ(p.GetZ(), 3.01f);
    i->Release();
}

// The game's manager hands a terrain change to its filed patches.
TEST(EffectPatchTest, TheManagerHandsATerrainChangeToItsPatches)
{
    ZVFXManager manager;
    manager.SetVisibleArea(0, 0, 20, 20);
    PatchClass scorch(2, 2.0f);
    manager.CreateEffect(scorch.effect, GE3DPoint(5.0f, 5.0f, 1.0f), 1.0f, 1.0f);
    manager.AddPendingEffectInstances();
    manager.BuildDrawSets();
    struct All : RTSEIMFindEffectInstanceFOBase {
        bool TestInstance(RTSEffectInstance*) override { return true; }
    } all;
    std::vector<RTSEffectInstance*> found;
    manager.FindEffectInstances(all, found);
    ASSERT_EQ(found.size(), 1u);
    RTSEffectInstance& patch = *found[0];
    ASSERT_EQ(patch.mGeometryBuilt, 1);
    manager.InvalidateGeometryInRect(12, 12, 14, 14); // elsewhere
    EXPECT_EQ(patch.mGeometryBuilt, 1);
    manager.InvalidateGeometryInRect(5, 5, 6, 6);
    EXPECT_EQ(patch.mGeometryBuilt, 0);
    manager.BuildDrawSets();
    EXPECT_EQ(patch.mGeometryBuilt, 1);
    RTSEffectReleaseSharedBuffers();
}

// Huge, non-finite or misplaced patches give nothing to draw and never
// walk more tiles than one batch holds.
TEST(EffectPatchTest, PatchesWiderThanABatchOrOffAnyNumberAreNotDrawn)
{
    struct Case {
        const char* name;
        bool moving;
        float side, x;
    } cases[] = {
        {"fixed, huge", false, 1.0e7f, 5.0f},
        {"moving, huge", true, 1.0e7f, 5.0f},
        {"fixed, not a number", false, 2.0f, NAN},
        {"moving, not a number", true, 2.0f, NAN},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PatchClass c(1, k.side);
        c.effect->mMovingGeometry = k.moving;
        GroundInstance* i = Place(c, k.x, 5.0f);
        EXPECT_EQ(Prepare(*i), 9);
        i->Release();
    }
}

// ------------------------------------------------------------ drawing

// Keeps what is written into the locked vertices.
struct Written {
    GE3DPoint point;
    uint32_t colour = 0;
    float u = 0, v = 0;
};

class KeepingModifier : public GEVBModifier {
public:
    explicit KeepingModifier(std::map<unsigned long, Written>& out) : mOut(out) {}
    void SetColor(const GEColor&, void*, unsigned long) override {}
    void SetNormal(const GEVector&, void*, unsigned long) override {}
    void SetOpacity(float, void*, unsigned long) override {}
    void SetPoint(const GE3DPoint&, void*, unsigned long) override {}
    void SetTextureCoordinate(const GETextureCoordinate&, unsigned long, void*, unsigned long) override {}
    void SetVertex(const GEColor&, const GE3DPoint& p, const GEVector&, const GETextureCoordinate& t, float, void*,
                   unsigned long i, unsigned long packed) override
    {
        mOut[i] = {p, uint32_t(packed), t.GetU(), t.GetV()};
    }
    void SetVertex(const GEColor&, const GE3DPoint&, const GEVector&, const GETextureCoordinate&, float, void*,
                   unsigned long) override
    {
    }
    std::map<unsigned long, Written>& mOut;
};

class KeepingBuffer : public GEVertexBuffer {
public:
    KeepingBuffer(unsigned long type, unsigned long size, std::map<unsigned long, Written>& out)
        : GEVertexBuffer(new KeepingModifier(out), type, size)
    {
    }
    long Lock(unsigned long first, unsigned long count) override
    {
        GEVertexBuffer::Lock(first, count);
        mLockedData = &mMemory;
        return 0;
    }
    long Lock(unsigned long count) override
    {
        GEVertexBuffer::Lock(count);
        mLockedData = &mMemory;
        return 0;
    }
    unsigned long SizeOf() const override { return 36; }
    int mMemory = 0;
};

class PatchRasterizer : public GEStubRasterizer {
public:
    void SetCulling(unsigned long) override {}
    void SetZBuffer(unsigned long, unsigned long) override {}
    void SetFog(unsigned long, unsigned long) override {}
    void SetShadingColorSource(unsigned long, unsigned long) override {}
    void SetZCompare(unsigned long, unsigned long) override {}
    void SetBlending(unsigned long, unsigned long, unsigned long) override {}
    GEVertexBuffer* CreateVertexBuffer(unsigned long type, unsigned long count, unsigned long) override
    {
        return new KeepingBuffer(type, count, type == 3 ? mPatchVertices : mOther);
    }
    long Draw(GEVertexBuffer& buffer, GETexture*, unsigned long, unsigned long triangles, unsigned long) override
    {
        mDraws.push_back({buffer.GetType(), triangles});
        return 0;
    }
    std::map<unsigned long, Written> mPatchVertices, mOther;
    std::vector<std::pair<unsigned long, unsigned long>> mDraws;
};

// Through the game's manager (no map: the ground is where the patch is),
// a fixed scorch mark in layer 1 draws its built triangles, fading as it
// ages, and a moving glow in layer 0 draws two triangles a tile.
TEST(EffectPatchTest, FixedAndMovingPatchesAreDrawnInTheirLayers)
{
    ZVFXManager manager;
    manager.SetVisibleArea(0, 0, 20, 20);
    PatchClass scorch(2, 2.0f), glow(1, 1.0f);
    scorch.effect->mOpacity = {1.0f, 0.0f, 0.0f, 0.0f, 1};
    glow.effect->mMovingGeometry = 1;
    manager.CreateEffect(scorch.effect, GE3DPoint(5.0f, 5.0f, 1.0f), 1.0f, 1.0f);
    manager.CreateEffect(glow.effect, GE3DPoint(10.5f, 10.5f, 2.0f), 1.0f, 1.0f);
    manager.AddPendingEffectInstances();
    manager.BuildDrawSets();
    ASSERT_EQ(manager.GetDrawnCount(), 2u);

    PatchRasterizer rasterizer;
    const auto draw = [&](uint32_t layer) {
        rasterizer.mDraws.clear();
        rasterizer.mPatchVertices.clear();
        RTSEffectRasterizerDrawer drawer(rasterizer, 0);
        drawer.SetView(GETransformation());
        manager.DrawLayer(layer, drawer);
        EXPECT_EQ(drawer.GetPatchesDrawn(), 1u) << layer;
        EXPECT_EQ(drawer.GetQuadsDrawn(), 0u) << layer;
    };
    draw(1);
    ASSERT_EQ(rasterizer.mDraws.size(), 1u);
    EXPECT_EQ(rasterizer.mDraws[0].first, 3u);
    // Of a square on tile corners: two triangles for each of its 2 x 2 tiles.
    EXPECT_EQ(rasterizer.mDraws[0].second, 8u);
    ASSERT_EQ(rasterizer.mPatchVertices.size(), 24u);
    for (const auto& [index, v] : rasterizer.mPatchVertices) {
        EXPECT_FLOAT_EQ(v.point.GetZ(), 1.01f) << index;
        EXPECT_EQ(v.colour >> 24, 255u) << index;
    }

    // The glow: the 3 x 3 tiles about it (radius 0.71), clamped to the
    // heights a patch of kind 1 may take.
    draw(0);
    ASSERT_EQ(rasterizer.mDraws.size(), 1u);
    EXPECT_EQ(rasterizer.mDraws[0].second, 18u);
    EXPECT_EQ(rasterizer.mPatchVertices.size(), 54u);
    for (const auto& [index, v] : rasterizer.mPatchVertices) {
        // No terrain: every corner takes the height of the glow's centre.
        EXPECT_FLOAT_EQ(v.point.GetZ(), 2.01f) << index;
        EXPECT_GE(v.point.GetX(), 9.0f);
        EXPECT_LE(v.point.GetX(), 12.0f);
    }

    // Half-way through its life the scorch mark is half faded, in place.
    manager.UpdateEffectInstances(5000.0f, 5000);
    manager.BuildDrawSets();
    draw(1);
    ASSERT_FALSE(rasterizer.mPatchVertices.empty());
    for (const auto& [index, v] : rasterizer.mPatchVertices) EXPECT_NEAR(double(v.colour >> 24), 128.0, 1.0);
    RTSEffectReleaseSharedBuffers();
}

} // namespace
