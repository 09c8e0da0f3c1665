/*
 * Checks the model file format in memory, from a plain round trip to damaged, cut, nested and
 * unwritable records. A cube is built under a manager and saved to bytes; the bytes are then
 * loaded, often after a patch, into a model that no manager holds. Such a model needs two steps to
 * go: Dereference for the test's reference, then UnregisterOwner for the one kept by the interface
 * manager. In these tests Load returns 0 on success, 9 for content it refuses and 9 or 18 for data
 * that ends early.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "corvane/graphics/GEByteOrder.h"
#include "corvane/graphics/GECachedRenderData.h"
#include "corvane/graphics/GEShadowVolume.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"

namespace {

using GEModelTest::MakeCube;
using GEModelTest::MemoryFile;

// A model made empty for Load, as the manager makes one.
struct LoadedModel : GEModel {
    LoadedModel() : GEModel(static_cast<GEModelManager*>(nullptr)) {}
};

// Has to be a named object because the skip table is passed by non-const reference, and has to
// stay empty because the tests share it.
std::map<unsigned long, long> gNoSkips;

long LoadBytes(GEModel* model, const std::vector<unsigned char>& bytes, bool prepare = false,
               std::map<unsigned long, long>& skips = gNoSkips)
{
    // The file object lives until Load has returned, and Load's code is passed on unchanged.
    auto file = MemoryFile(bytes);
    return model->Load(*file, skips, prepare, true);
}

TEST(GEModel, NewModelIsHeldByTheInterfaceManagerToo)
{
    GEModel* m = new LoadedModel();
    EXPECT_EQ(m->GetReferenceCount(), 2u);
    m->Dereference();
    EXPECT_EQ(m->GetReferenceCount(), 1u);
    // Takes away the last reference, so the model must not be used after this line.
    GEModel::GetInterfaceManager()->UnregisterOwner(m);
}

TEST(GEModel, SaveAndLoadKeepCountsNamesGeometryAndFlags)
{
    GEModelManager manager(nullptr);
    GEModel* cube = MakeCube(manager, 3);
    const auto bytes = GEModelTest::Save(cube);
    // Guards the indexing below: magic in bytes 0 to 3, major version from byte 4, minor version
    // from byte 6, low byte first.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "QRVM");
    EXPECT_EQ(bytes[4], 5);
    EXPECT_EQ(bytes[6], 0);

    GEModel* back = new LoadedModel();
    ASSERT_EQ(LoadBytes(back, bytes), 0);
    EXPECT_EQ(back->GetMajorVersion(), 5);
    EXPECT_EQ(back->GetPolygonCount(), 12u);
    EXPECT_EQ(back->GetVertexCount(), 8u);
    // Eight points for each of the three frames, while the vertex count stays at 8 for the whole
    // model.
    EXPECT_EQ(back->GetPointCount(), 24u);
    EXPECT_EQ(back->GetFrameCount(), 3u);
    EXPECT_EQ(back->GetTagPointCount(), 2u);
    EXPECT_EQ(back->GetName(), cube->GetName());
    // Saving sorts tag points by their first character.
    EXPECT_EQ(back->GetTagPointName(0), "base");
    EXPECT_EQ(back->GetTagPointName(1), "top");
    EXPECT_EQ(back->GetTagPoint(1, 2), GE3DPoint(2.5f, 0.5f, 1.0f));
    EXPECT_EQ(back->GetMaterial(0)->GetName(), "box");
    EXPECT_EQ(back->GetTextureFilename(0), "box.tga");
    EXPECT_EQ(back->GetMaterial(0)->GetPolygonRangeLength(0), 12u);
    for (unsigned long f = 0; f < 3; ++f) {
        for (unsigned long v = 0; v < 8; ++v) {
            // Compares the positions the indices lead to, so a different numbering of the points
            // would still pass.
            EXPECT_EQ(back->GetPoint(back->GetFrameData(f)->GetPointIndex(v)),
                      cube->GetPoint(cube->GetFrameData(f)->GetPointIndex(v)));
            EXPECT_EQ(back->GetFrameData(f)->GetNormalIndex(v), cube->GetFrameData(f)->GetNormalIndex(v));
        }
        EXPECT_EQ(back->GetBoundingRadius(f), cube->GetBoundingRadius(f));
        EXPECT_EQ(back->GetBoundingBox(f).GetTopRightBack(), cube->GetBoundingBox(f).GetTopRightBack());
    }
    for (unsigned long v = 0; v < 8; ++v) {
        EXPECT_EQ(back->GetVertexData()->GetColor(v), cube->GetVertexData()->GetColor(v));
        EXPECT_EQ(back->GetVertexData()->GetUV(v, 0), cube->GetVertexData()->GetUV(v, 0));
    }
    EXPECT_TRUE(*back->GetExistingShadowVolume() == *cube->GetExistingShadowVolume());
    // Without the bump-map request the file's tangents are dropped.
    EXPECT_FALSE(back->GetIsPreparedForBumpmapping());
    EXPECT_EQ(back->GetBumpmapData(0), nullptr);
    // A second save of the loaded model gives the same bytes.
    EXPECT_EQ(GEModelTest::Save(back), bytes);
    back->Dereference();
    GEModel::GetInterfaceManager()->UnregisterOwner(back);
    cube->Dereference();
    // The loaded copy was not registered with this manager, so the cube's release alone empties
    // it.
    EXPECT_EQ(manager.GetModelCount(), 0u);
}

TEST(GEModel, PrepareFlagKeepsTheFilesTangents)
{
    GEModelManager manager(nullptr);
    GEModel* cube = MakeCube(manager, 1);
    const auto bytes = GEModelTest::Save(cube);
    GEModel* back = new LoadedModel();
    ASSERT_EQ(LoadBytes(back, bytes, true), 0);
    // Has to stop the test on failure, since the loop dereferences the bump-map data. Indices are
    // compared instead of vectors, which makes the match exact.
    ASSERT_TRUE(back->GetIsPreparedForBumpmapping());
    for (unsigned long v = 0; v < 8; ++v) {
        unsigned short s1, t1, s2, t2;
        back->GetBumpmapData(0)->GetVectorIndicies(v, s1, t1);
        cube->GetBumpmapData(0)->GetVectorIndicies(v, s2, t2);
        EXPECT_EQ(s1, s2);
        EXPECT_EQ(t1, t2);
    }
    back->Dereference();
    GEModel::GetInterfaceManager()->UnregisterOwner(back);
    cube->Dereference();
}

TEST(GEModel, HeaderAndCountErrors)
{
    GEModelManager manager(nullptr);
    GEModel* cube = MakeCube(manager, 1);
    const auto good = GEModelTest::Save(cube);
    cube->Dereference();
    // Each case overwrites a few bytes of a good file at a fixed header offset, so the tables
    // below also record where the header keeps its fields. Numbers are stored low byte first: {1,
    // 0, 1, 0} is 65537, more points than a 16-bit index can reach.
    struct Case {
        const char* what;
        size_t offset;
        std::vector<unsigned char> bytes;
        long expected;
    };
    const Case cases[] = {
        {"other magic", 0, {'Q', 'R', 'V', 'X'}, 9},
        {"major 6", 4, {6, 0}, 9},
        {"major 0", 4, {0, 0}, 9},
        {"minor 4", 6, {4, 0}, 9},
        {"zero polygons", 8, {0, 0, 0, 0}, 9},
        {"zero vertices", 12, {0, 0, 0, 0}, 9},
        {"zero materials", 20, {0, 0, 0, 0}, 9},
        {"zero frames", 24, {0, 0, 0, 0}, 9},
        {"zero levels", 32, {0, 0, 0, 0}, 9},
        {"huge vertex count", 12, {0xFF, 0xFF, 0xFF, 0xFF}, 9},
        {"huge frame count", 24, {0xFF, 0xFF, 0xFF, 0x0F}, 9},
        {"huge level count", 32, {0xFF, 0xFF, 0x00, 0x00}, 9},
        {"too many points", 36, {0x01, 0x00, 0x01, 0x00}, 9},
        {"minor 3 is read", 6, {3, 0}, 0},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        // Overwrites in place, so the file keeps its length and just the patched field can cause
        // the refusal.
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<long>(c.offset));
        GEModel* m = new LoadedModel();
        auto file = MemoryFile(bytes);
        EXPECT_EQ(m->Load(*file, gNoSkips, false, false), c.expected) << c.what;
        if (c.expected != 0) {
            // Starts at -1 so that a GetPosition that writes nothing cannot pass. A refused load
            // must put the file back where it began.
            int32_t position = -1;
            file->GetPosition(position);
            EXPECT_EQ(position, 0) << c.what;
        }
        m->Dereference();
        GEModel::GetInterfaceManager()->UnregisterOwner(m);
    }
}

TEST(GEModel, EveryCutOfAGoodFileFailsCleanly)
{
    GEModelManager manager(nullptr);
    GEModel* cube = MakeCube(manager, 2);
    const auto good = GEModelTest::Save(cube);
    cube->Dereference();
    // Tries each length from 0 up to one byte short of the whole; the full file is left out
    // because it loads. Where the cut falls decides between 9 and 18, so both are accepted.
    for (size_t n = 0; n < good.size(); ++n) {
        GEModel* m = new LoadedModel();
        const long result = LoadBytes(m, std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(n)));
        EXPECT_TRUE(result == 9 || result == 18) << n << " bytes gave " << result;
        m->Dereference();
        GEModel::GetInterfaceManager()->UnregisterOwner(m);
    }
}

// Byte offsets inside the cube's file (one frame, 12 triangles, 8 vertices).
size_t PolygonsOffset(const std::vector<unsigned char>& bytes)
{
    const uint32_t nameBytes = GEByteOrder::GetU32(bytes.data() + 40);
    // Everything except the name has a fixed size here: 604 bytes, of which 8 * 68 = 544 are for
    // the eight vertices. A 10-byte name puts the polygons at 614. Holds for this one-frame cube
    // alone, and has to follow any change to the cube or to the record layout.
    return 40 + 4 + nameBytes + 12 + 4 + 8 * 68;
}

TEST(GEModel, IndicesOutsideTheModelAreRefused)
{
    GEModelManager manager(nullptr);
    GEModel* cube = MakeCube(manager, 1);
    const auto good = GEModelTest::Save(cube);
    cube->Dereference();
    const size_t polygons = PolygonsOffset(good);
    // Confirms that the computed offset really lands on the count of 12 before anything is patched
    // relative to it.
    ASSERT_EQ(GEByteOrder::GetU32(good.data() + polygons), 12u);
    // Skips the 4-byte count and twelve triangles of three 16-bit corners, 76 bytes in all.
    const size_t materials = polygons + 4 + 12 * 6;
    const uint32_t materialName = GEByteOrder::GetU32(good.data() + materials);
    // The material's name has a length in front as well, so the ranges cannot be found without
    // reading it.
    const size_t ranges = materials + 4 + materialName + 4;
    struct Case {
        const char* what;
        size_t offset;
        std::vector<unsigned char> bytes;
    };
    // Each value is the first one out of bounds. Corners run from 0 to 7, so 8 is refused; a range
    // starting at 1 with its 12 polygons ends at 13, past the level's 12.
    const Case cases[] = {
        {"level 0 count differs from the counts", polygons, {11, 0, 0, 0}},
        {"corner past the vertices", polygons + 4, {8, 0}},
        {"range past the level", ranges, {1, 0, 0, 0}},
        {"range longer than the level", ranges + 4, {13, 0, 0, 0}},
        {"vertex range past the vertices", ranges + 8, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<long>(c.offset));
        GEModel* m = new LoadedModel();
        EXPECT_EQ(LoadBytes(m, bytes), 9) << c.what;
        m->Dereference();
        GEModel::GetInterfaceManager()->UnregisterOwner(m);
    }
}

TEST(GEModel, FrameSkippingSharesTheReplacementsArrays)
{
    GEModelManager manager(nullptr);
    GEModel* cube = MakeCube(manager, 3);
    // Marks frame 1 with a shift of 5 in z, so that the test can later tell its own transformation
    // from that of its replacement.
    cube->SetInternalTransform(1, [] {
        GETransformation t;
        t.SetPosition(0, 0, 5);
        return t;
    }());
    const auto bytes = GEModelTest::Save(cube);
    cube->Dereference();
    // The key is the frame to skip and the value a step to its replacement: frame 1 plus 1 gives
    // frame 2.
    std::map<unsigned long, long> skips = {{1, 1}};
    GEModel* m = new LoadedModel();
    ASSERT_EQ(LoadBytes(m, bytes, false, skips), 0);
    // An arbitrary start value which shows that a frame that was not skipped leaves the output
    // argument alone.
    unsigned long replacement = 77;
    EXPECT_FALSE(m->GetWasFrameSkipped(0, replacement));
    EXPECT_EQ(replacement, 77u);
    EXPECT_TRUE(m->GetWasFrameSkipped(1, replacement));
    EXPECT_EQ(replacement, 2u);
    // Pointer comparison: the two frames share one array and do not hold equal copies.
    EXPECT_EQ(m->GetFrameData(1), m->GetFrameData(2));
    EXPECT_EQ(m->GetTagPoint(0, 1), m->GetTagPoint(0, 2));
    // The skipped frame keeps its own transformation and bounds.
    EXPECT_EQ(m->GetInternalTransform(1).GetZ(), 5.0f);
    EXPECT_NE(m->GetBoundingBox(1).GetTopRightBack(), m->GetBoundingBox(2).GetTopRightBack());
    // Only the points of drawn frames are kept.
    EXPECT_EQ(m->GetPointCount(), 16u);
    m->Dereference();
    GEModel::GetInterfaceManager()->UnregisterOwner(m);

    // Refused replacements for three frames: 1 + 5 = 6 lies past the end, 1 - 2 = -1 before the
    // start. In the last table frame 1 leads to frame 2, which is itself skipped.
    for (const auto& bad : std::vector<std::map<unsigned long, long>>{{{1, 5}}, {{1, -2}}, {{1, 1}, {2, -2}}}) {
        // Load takes the table by non-const reference, so the const loop element has to be copied.
        auto table = bad;
        GEModel* n = new LoadedModel();
        EXPECT_EQ(LoadBytes(n, bytes, false, table), 9);
        n->Dereference();
        GEModel::GetInterfaceManager()->UnregisterOwner(n);
    }
}

TEST(GEModel, SubModelsLoadInNameOrderAndFollowTheFrame)
{
    GEModelManager manager(nullptr);
    GEModel* root = manager.CreateModel(12, 8, 32, 1, 2, 4, 3, "root");
    GEModelTest::FillCube(root, 4);
    const char* names[3] = {"b", "a", "a"};
    for (unsigned long s = 0; s < 3; ++s) {
        GEModel* sub = manager.CreateSubModel(12, 8, 32, 1, 2, 4, 0, s, root);
        ASSERT_NE(sub, nullptr);
        // Shifts of 10, 20 and 30 mark the file order, which is the only way to tell the two
        // sub-models named "a" apart after loading.
        GEModelTest::FillCube(sub, 4, 10.0f * static_cast<float>(s + 1));
        // Returns 3 because a sub-model is not registered under a key, yet the name is set: the
        // loaded file is sorted by it.
        EXPECT_EQ(manager.RenameModel(sub, names[s]), 3);
    }
    EXPECT_EQ(manager.GetModelCount(), 1u);
    root->ComputeModelNormals();
    const auto bytes = GEModelTest::Save(root);
    root->Dereference();
    EXPECT_EQ(manager.GetModelCount(), 0u);

    GEModel* m = new LoadedModel();
    ASSERT_EQ(LoadBytes(m, bytes), 0);
    ASSERT_EQ(m->GetSubModelCount(), 3u);
    // By name; the two named a keep their file order (shift 20 before 30).
    EXPECT_EQ(m->GetSubModel(0)->GetName(), "a");
    EXPECT_EQ(m->GetSubModel(0)->GetPoint(0).GetX(), 20.0f);
    EXPECT_EQ(m->GetSubModel(1)->GetName(), "a");
    EXPECT_EQ(m->GetSubModel(1)->GetPoint(0).GetX(), 30.0f);
    EXPECT_EQ(m->GetSubModel(2)->GetName(), "b");
    EXPECT_EQ(m->GetSubModel(2)->GetParentModel(), m);
    // The root and three sub-models, each with 12 polygons and 8 vertices.
    EXPECT_EQ(m->GetPolygonCountOfHierarchy(0), 48u);
    EXPECT_EQ(m->GetVertexCountOfHierarchy(), 32u);
    // Set on the root alone; the sub-models must follow, and a tag point asked for without a frame
    // must come from the current one.
    m->SetGraphicsCurrentFrame(3);
    for (unsigned long s = 0; s < 3; ++s) {
        EXPECT_EQ(m->GetSubModel(s)->GetGraphicsCurrentFrame(), 3u);
        EXPECT_EQ(m->GetSubModel(s)->GetTagPoint(0), m->GetSubModel(s)->GetTagPoint(0, 3));
    }
    EXPECT_EQ(m->GetTagPoint(0), m->GetTagPoint(0, 3));
    std::vector<GEModel*> list;
    m->BuildSubModelCachingList(list, true);
    // The root itself is not in the list.
    EXPECT_EQ(list.size(), 3u);
    m->Dereference();
    GEModel::GetInterfaceManager()->UnregisterOwner(m);
}

TEST(GEModel, AFailedSubModelFailsTheLoadWithItsCode)
{
    GEModelManager manager(nullptr);
    GEModel* root = manager.CreateModel(12, 8, 8, 1, 2, 1, 1, "root");
    GEModelTest::FillCube(root, 1);
    GEModelTest::FillCube(manager.CreateSubModel(12, 8, 8, 1, 2, 1, 0, 0, root), 1);
    const auto bytes = GEModelTest::Save(root);
    root->Dereference();
    // Cut inside the sub-model's record (its counts promise more than is
    // left), and a bad magic there.
    GEModel* m = new LoadedModel();
    // The sub-model's record comes last, so dropping three bytes damages it while the root's own
    // data stays whole.
    auto cut = MemoryFile(std::vector<unsigned char>(bytes.begin(), bytes.end() - 3));
    EXPECT_EQ(m->Load(*cut, gNoSkips, false, false), 9);
    int32_t position = -1;
    cut->GetPosition(position);
    // Back at the root's start, not at the start of the sub-model that failed.
    EXPECT_EQ(position, 0);
    m->Dereference();
    GEModel::GetInterfaceManager()->UnregisterOwner(m);
    const size_t second = bytes.size() / 2;
    auto damaged = bytes;
    size_t at = 0;
    // Starts at 4 to pass over the root's own magic and keeps the last match, which is the
    // sub-model's. If none were found, at would stay 0 and the check below would stop the test.
    for (size_t i = 4; i + 4 <= bytes.size(); ++i)
        if (std::equal(bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(i) + 4, "QRVM")) at = i;
    ASSERT_GT(at, second / 2);
    damaged[at] = 'X';
    GEModel* n = new LoadedModel();
    EXPECT_EQ(LoadBytes(n, damaged), 9);
    n->Dereference();
    GEModel::GetInterfaceManager()->UnregisterOwner(n);
}

TEST(GEModel, NestingDeeperThanSixteenIsRefused)
{
    // 17 and 16 levels of one sub-model each, built by hand.
    for (unsigned long depth : {16ul, 17ul}) {
        GEModelManager manager(nullptr);
        GEModel* root = manager.CreateModel(12, 8, 8, 1, 2, 1, 1, "root");
        GEModelTest::FillCube(root, 1);
        GEModel* parent = root;
        for (unsigned long d = 1; d <= depth; ++d) {
            // Every level but the innermost gets one slot, which the next round fills; the
            // innermost has none, which ends the chain.
            GEModel* sub = manager.CreateSubModel(12, 8, 8, 1, 2, 1, d < depth ? 1 : 0, 0, parent);
            GEModelTest::FillCube(sub, 1);
            parent = sub;
        }
        const auto bytes = GEModelTest::Save(root);
        root->Dereference();
        GEModel* m = new LoadedModel();
        EXPECT_EQ(LoadBytes(m, bytes), depth <= 16 ? 0 : 9) << depth;
        m->Dereference();
        GEModel::GetInterfaceManager()->UnregisterOwner(m);
    }
}

} // namespace

namespace {

// A memory file whose writes fail once a number of bytes is written.
class FailingFile : public FSMemoryFile {
public:
    using FSMemoryFile::Write;
    explicit FailingFile(unsigned long limit) : FSMemoryFile(1000, true, 1), mLimit(limit) {}
    // Forwards to the other overload so that the limit is applied in one place, whichever form
    // Save calls.
    long Write(const void* buffer, unsigned long count) override
    {
        unsigned long n = 0;
        return Write(buffer, count, n);
    }
    long Write(const void* buffer, unsigned long count, unsigned long& written) override
    {
        written = 0;
        // Refuses the whole write with code 1 and leaves written at 0; no part of the buffer is
        // stored. A write that ends exactly at the limit still fits.
        if (mWritten + count > mLimit) return 1;
        mWritten += count;
        return FSMemoryFile::Write(buffer, count, written);
    }

private:
    unsigned long mLimit;
    // Adds up all bytes accepted and does not fall when the position moves back, so each save
    // attempt needs a new file.
    unsigned long mWritten = 0;
};

TEST(GEModel, ASaveThatFailsInASubModelReportsItsCode)
{
    GEModelManager manager(nullptr);
    GEModel* root = manager.CreateModel(12, 8, 8, 1, 2, 1, 1, "root");
    GEModelTest::FillCube(root, 1);
    GEModelTest::FillCube(manager.CreateSubModel(12, 8, 8, 1, 2, 1, 0, 0, root), 1);
    const auto whole = GEModelTest::Save(root);
    // Room for the root record and a part of the sub-model's.
    FailingFile file(static_cast<unsigned long>(whole.size() - 100));
    // The 1 comes from the failing write and has to travel up through the sub-model and the root
    // unchanged. The last 100 bytes lie inside the sub-model's record, whose vertices alone take
    // 544.
    EXPECT_EQ(root->Save(file), 1);
    int32_t position = -1;
    file.GetPosition(position);
    EXPECT_EQ(position, 0);
    // Exactly enough room. It shows that the earlier failure came from the limit and left the
    // model fit to be saved again.
    FailingFile roomy(static_cast<unsigned long>(whole.size()));
    EXPECT_EQ(root->Save(roomy), 0);
    root->Dereference();
}

} // namespace
