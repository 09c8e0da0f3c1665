// Model files written by an independent writer (fixtures/make_model_fixtures.py,
// plain struct packing): one shape in every layout the reader accepts, and a
// richer current-version model.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "corvane/graphics/GEByteOrder.h"
#include "corvane/graphics/GEShadowVolume.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"

namespace {

struct LoadedModel : GEModel {
    LoadedModel() : GEModel(static_cast<GEModelManager*>(nullptr)) {}
};

std::vector<unsigned char> Fixture(const std::string& name)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    EXPECT_NE(source, nullptr);
    std::ifstream in(std::string(source != nullptr ? source : ".") + "/corvane/graphics/tests/fixtures/models/" + name,
                     std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A loaded model released the way the manager releases one.
struct Loaded {
    explicit Loaded(const std::vector<unsigned char>& bytes, bool prepare = false)
    {
        auto file = GEModelTest::MemoryFile(bytes);
        std::map<unsigned long, long> none;
        result = model->Load(*file, none, prepare, true);
    }
    ~Loaded()
    {
        model->UReferenceCounter::Dereference();
        GEModel::GetInterfaceManager()->UnregisterOwner(model);
    }
    GEModel* model = new LoadedModel();
    long result = 0;
};

// The shape of the fixtures: a top quad (normal +z) and a front quad
// (normal -y), one material each, two frames, the second half a unit up.
const float kBase[8][3] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
const unsigned short kTriangles[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 1, 2}, {0, 2, 3}};

void ExpectTheShape(const GEModel* m, const std::string& version)
{
    SCOPED_TRACE(version);
    // Version 1 stores no material names, and tag points only from 1.1 on.
    const bool first = version[0] == '1';
    const bool tags = version != "1.0";
    ASSERT_EQ(m->GetFrameCount(), 2u);
    ASSERT_EQ(m->GetVertexCount(), 8u);
    ASSERT_EQ(m->GetPolygonCount(), 4u);
    ASSERT_EQ(m->GetMaterialCount(), 2u);
    EXPECT_EQ(m->GetName(), "shape");
    EXPECT_EQ(m->GetMaterial(0)->GetName(), first ? "" : "top");
    if (version.find("player") == std::string::npos) {
        EXPECT_EQ(m->GetMaterial(1)->GetName(), first ? "" : "side");
    }
    EXPECT_EQ(m->GetMaterial(1)->GetTextureIndex(), 1u);
    EXPECT_EQ(m->GetTextureFilename(1), "side.tga");
    EXPECT_EQ(m->GetMaterial(1)->GetVertexStartingIndex(), 4u);
    EXPECT_EQ(m->GetMaterial(1)->GetPolygonStartingIndex(0), 2u);
    for (unsigned long t = 0; t < 4; ++t) {
        EXPECT_EQ(m->GetPolygonIndexArray(0)->GetVertexIndex1(t), kTriangles[t][0]);
        EXPECT_EQ(m->GetPolygonIndexArray(0)->GetVertexIndex3(t), kTriangles[t][2]);
    }
    for (unsigned long f = 0; f < 2; ++f)
        for (unsigned long v = 0; v < 8; ++v) {
            const GE3DPoint& p = m->GetPoint(m->GetFrameData(f)->GetPointIndex(v));
            EXPECT_EQ(p, GE3DPoint(kBase[v][0], kBase[v][1], kBase[v][2] + 0.5f * f)) << f << " " << v;
            const GEVector& n = m->GetFrameData(f)->GetNormal(v);
            const GEVector expected = v < 4 ? GEVector(0, 0, 1) : GEVector(0, -1, 0);
            EXPECT_GT(n.DotProduct(expected), 0.999f) << f << " " << v;
        }
    for (unsigned long t = 0; t < 4; ++t)
        EXPECT_GT(m->GetFrameData(0)->GetPolyNormal(t).DotProduct(t < 2 ? GEVector(0, 0, 1) : GEVector(0, -1, 0)), 0.999f);
    EXPECT_EQ(m->GetVertexData()->GetUV(6, 0), GETextureCoordinate(1.0f, 0.75f));
    ASSERT_EQ(m->GetTagPointCount(), tags ? 1u : 0u);
    if (tags) {
        EXPECT_EQ(m->GetTagPointName(0), "muzzle");
        EXPECT_EQ(m->GetTagPoint(0, 1), GE3DPoint(0.5f, 0.5f, 1.5f));
    }
    // Edges of the two quads: five each, the diagonals shared.
    ASSERT_NE(m->GetExistingShadowVolume(), nullptr);
    EXPECT_EQ(m->GetExistingShadowVolume()->GetEdgeCount(), 10u);
    for (unsigned long f = 0; f < 2; ++f) EXPECT_FALSE(m->GetTransformChanges(f));
}

TEST(GEModelFormat, EveryVersionOfOneShapeLoadsAlike)
{
    const char* versions[] = {"5.0", "4.0", "4.1", "4.2", "3.0", "3.1", "2.0", "1.0", "1.1", "1.2", "1.3"};
    for (const char* version : versions) {
        const auto bytes = Fixture(std::string("shape-") + version + ".cem");
        ASSERT_FALSE(bytes.empty()) << version;
        Loaded loaded(bytes, true);
        ASSERT_EQ(loaded.result, 0) << version;
        ExpectTheShape(loaded.model, version);
        const std::string v(version);
        // Version 3.0 carries no tangents and is prepared on request; every
        // other carries them.
        ASSERT_TRUE(loaded.model->GetIsPreparedForBumpmapping()) << version;
        if (v[0] >= '4' || v == "3.1") {
            GEVector s, t;
            loaded.model->GetBumpmapData(1)->GetVectors(5, s, t);
            EXPECT_GT(s.DotProduct(GEVector(1, 0, 0)), 0.999f) << version;
            EXPECT_GT(t.DotProduct(GEVector(0, 0, 1)), 0.999f) << version;
        }
    }
}

TEST(GEModelFormat, PlayerColourPolygonsOfTheFirstVersionGetAMaterialOfTheirOwn)
{
    {
        // All of the second material's polygons are in the group.
        Loaded loaded(Fixture("shape-1.3-player.cem"));
        ASSERT_EQ(loaded.result, 0);
        ExpectTheShape(loaded.model, "1.3 player");
        EXPECT_EQ(loaded.model->GetMaterial(1)->GetName(), "player color");
    }
    {
        // One of the first material's two: it is split, the part right after.
        Loaded loaded(Fixture("shape-1.3-split.cem"));
        ASSERT_EQ(loaded.result, 0);
        GEModel* m = loaded.model;
        ASSERT_EQ(m->GetMaterialCount(), 3u);
        EXPECT_EQ(m->GetMaterial(0)->GetName(), "");
        EXPECT_EQ(m->GetMaterial(1)->GetName(), "player color");
        EXPECT_EQ(m->GetTextureFilename(1), "top.tga");
        EXPECT_EQ(m->GetMaterial(1)->GetTextureIndex(), 0u);
        EXPECT_EQ(m->GetMaterial(2)->GetTextureIndex(), 1u);
        // The first part keeps vertices 0, 1, 2; the split one 0, 2, 3 (a
        // vertex used by both is copied).
        EXPECT_EQ(m->GetMaterial(0)->GetVertexRangeLength(), 3u);
        EXPECT_EQ(m->GetMaterial(1)->GetVertexStartingIndex(), 3u);
        EXPECT_EQ(m->GetMaterial(1)->GetVertexRangeLength(), 3u);
        EXPECT_EQ(m->GetVertexCount(), 10u);
        const unsigned long v = m->GetMaterial(1)->GetVertexStartingIndex() + m->GetPolygonIndexArray(0)->GetVertexIndex3(1);
        EXPECT_EQ(m->GetPoint(m->GetFrameData(1)->GetPointIndex(v)), GE3DPoint(0, 1, 1.5f));
    }
}

TEST(GEModelFormat, TextureSeamsOfTheFirstVersionSplitVertices)
{
    Loaded loaded(Fixture("seam-1.3.cem"));
    ASSERT_EQ(loaded.result, 0);
    GEModel* m = loaded.model;
    ASSERT_EQ(m->GetVertexCount(), 5u);
    // The vertex keeps the last corner's coordinate; the other corner gets a
    // new vertex at the same place.
    EXPECT_EQ(m->GetVertexData()->GetUV(2, 0), GETextureCoordinate(0.9f, 0.9f));
    EXPECT_EQ(m->GetVertexData()->GetUV(4, 0), GETextureCoordinate(0.5f, 0.5f));
    EXPECT_EQ(m->GetVertexData()->GetUV(4, 3), GETextureCoordinate(0.5f, 0.5f));
    EXPECT_EQ(m->GetPolygonIndexArray(0)->GetVertexIndex3(0), 4u);
    EXPECT_EQ(m->GetPolygonIndexArray(0)->GetVertexIndex1(1), 2u);
    EXPECT_EQ(m->GetPoint(m->GetFrameData(0)->GetPointIndex(4)), GE3DPoint(0, 1, 0));
    EXPECT_EQ(m->GetTextureFilename(0), "");
}

TEST(GEModelFormat, VectorIndicesPastTheTableReadAsTheZeroVector)
{
    auto bytes = Fixture("shape-5.0.cem");
    // The first frame's first vertex normal: after the radius and the four
    // polygon normals, behind the vertex's point index. Find it by its
    // value, the index of +z, after the vertex records.
    const size_t frames = 8 + 32 + 11 + 12 + 4 + 8 * 68 + 4 + 4 * 6;
    size_t at = frames;
    while (at + 2 <= bytes.size() && GEByteOrder::GetU16(bytes.data() + at) != 5145) ++at;
    ASSERT_LT(at, bytes.size());
    // Polygon normal 0 of frame 0 and, 8 bytes on, vertex 0's normal.
    bytes[at] = 0x20;
    bytes[at + 1] = 0x4E; // 20000
    bytes[at + 8 + 2] = 0x66;
    bytes[at + 8 + 3] = 0x27; // 10086
    Loaded loaded(bytes);
    ASSERT_EQ(loaded.result, 0);
    EXPECT_TRUE(loaded.model->GetFrameData(0)->GetPolyNormal(0).GetIsZero());
    EXPECT_TRUE(loaded.model->GetFrameData(0)->GetNormal(0).GetIsZero());
    EXPECT_FALSE(loaded.model->GetFrameData(0)->GetNormal(1).GetIsZero());
}

TEST(GEModelFormat, OlderModelsSaveAsTheCurrentVersion)
{
    for (const char* version : {"4.0", "3.1", "2.0", "1.0", "1.3"}) {
        Loaded old(Fixture(std::string("shape-") + version + ".cem"));
        ASSERT_EQ(old.result, 0) << version;
        const auto saved = GEModelTest::Save(old.model);
        ASSERT_GE(saved.size(), 8u);
        EXPECT_EQ(saved[4], 5) << version;
        Loaded current(saved);
        ASSERT_EQ(current.result, 0) << version;
        EXPECT_EQ(current.model->GetMajorVersion(), 5);
        ExpectTheShape(current.model, version);
    }
}

TEST(GEModelFormat, LegacyModelsWithoutThePrepareFlagHaveNoTangents)
{
    for (const char* version : {"3.0", "3.1", "4.1"}) {
        Loaded loaded(Fixture(std::string("shape-") + version + ".cem"), false);
        ASSERT_EQ(loaded.result, 0);
        EXPECT_FALSE(loaded.model->GetIsPreparedForBumpmapping()) << version;
    }
}

TEST(GEModelFormat, ARichModelLoadsInNameOrderAndSavesAsWrittenInThatOrder)
{
    const auto written = Fixture("full-ba.cem");
    const auto expected = Fixture("full-ab.cem");
    Loaded loaded(written, true);
    ASSERT_EQ(loaded.result, 0);
    GEModel* m = loaded.model;
    EXPECT_EQ(m->GetLODCount(), 3u);
    EXPECT_EQ(m->GetFrameCount(), 3u);
    EXPECT_EQ(m->GetPolygonCount(1), 2u);
    EXPECT_EQ(m->GetPolygonCount(2), 1u);
    ASSERT_EQ(m->GetTagPointCount(), 3u);
    EXPECT_EQ(m->GetTagPointName(0), "Fire_3");
    EXPECT_EQ(m->GetTagPointName(2), "smoke");
    ASSERT_EQ(m->GetSubModelCount(), 2u);
    EXPECT_EQ(m->GetSubModel(0)->GetName(), "a");
    EXPECT_EQ(m->GetSubModel(1)->GetName(), "b");
    EXPECT_EQ(GEModelTest::Save(m), expected);
}

TEST(GEModelFormat, EveryCutOfEveryFixtureFailsCleanly)
{
    for (const char* name : {"shape-5.0.cem", "shape-4.0.cem", "shape-4.2.cem", "shape-3.1.cem", "shape-2.0.cem",
                             "shape-1.0.cem", "shape-1.3-split.cem", "seam-1.3.cem", "full-ba.cem"}) {
        const auto bytes = Fixture(name);
        for (size_t n = 0; n < bytes.size(); n += (n < 64 ? 1 : 7)) {
            Loaded loaded(std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
            EXPECT_TRUE(loaded.result == 9 || loaded.result == 18) << name << " cut at " << n << ": " << loaded.result;
        }
    }
}

// Offsets inside the fixtures: the counts follow the 8-byte header; the
// name "shape" (4 + 7 bytes) and the centre follow the counts.
TEST(GEModelFormat, HostileFieldsInOlderLayoutsAreRefused)
{
    struct Case {
        const char* file;
        const char* what;
        size_t offset;
        std::vector<unsigned char> bytes;
    };
    // Version 4: counts 32, name 11, centre 12, 8 vertices of 36 bytes; then
    // the level-0 count and the first u32 corner.
    const size_t v4Corner = 8 + 32 + 11 + 12 + 8 * 36 + 4;
    // Version 2: seven counts, name, centre, then the polygons at once.
    const size_t v2Corner = 8 + 28 + 11 + 12 + 4;
    // Version 5: the shadow block's first edge, from the end of the file:
    // 10 edges of 12 bytes.
    const auto v5 = Fixture("shape-5.0.cem");
    const size_t v5Edge = v5.size() - 10 * 12;
    const Case cases[] = {
        {"shape-4.2.cem", "a corner of 65536", v4Corner, {0x00, 0x00, 0x01, 0x00}},
        {"shape-4.2.cem", "a corner past the material", v4Corner, {0x08, 0x00, 0x00, 0x00}},
        {"shape-2.0.cem", "a corner of 70000", v2Corner, {0x70, 0x11, 0x01, 0x00}},
        {"shape-2.0.cem", "frames times vertices above 65536", 8 + 16, {0x01, 0x20, 0x00, 0x00}},
        {"shape-3.1.cem", "point indices past a smaller point count", 8 + 28, {0x08, 0x00, 0x00, 0x00}},
        {"shape-5.0.cem", "a shadow edge on a missing triangle", v5Edge, {0x04, 0x00}},
        {"shape-5.0.cem", "a shadow edge on a missing vertex", v5Edge + 6, {0x08, 0x00}},
        {"shape-5.0.cem", "a shadow edge with three triangles", v5Edge + 10, {0x03, 0x00}},
        {"shape-4.1.cem", "a legacy edge count beyond the file", 0, {}},
        {"shape-1.3.cem", "a corner's vertex past the vertices", 8 + 32 + 11 + 12 + 1 + 32, {0x08, 0, 0, 0}},
        // Header, counts, name, centre, a byte, four words, two polygons,
        // the material: the first vertex's point at 332.
        {"seam-1.3.cem", "a vertex's point past the points", 332, {0x04, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto bytes = Fixture(c.file);
        if (c.bytes.empty()) {
            // The legacy shadow block's edge count: the last u32 of value 10.
            size_t at = bytes.size();
            while (at >= 4 && GEByteOrder::GetU32(bytes.data() + at - 4) != 10) --at;
            ASSERT_GE(at, 4u);
            bytes[at - 4] = 0xFF;
            bytes[at - 1] = 0x0F;
        } else {
            std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<long>(c.offset));
        }
        Loaded loaded(bytes, true);
        EXPECT_EQ(loaded.result, 9) << c.file << ": " << c.what;
    }
}

} // namespace
