/*
 * Exercises shadow volumes from single edges up to the interfaces that a rasterizer creates for
 * them. Edges built with the Edge helper go into volumes, which are saved, reloaded, read from the
 * legacy form and checked against mesh sizes. The later tests use a stub rasterizer whose
 * interfaces count their invalidations, to follow what happens to them when the volume goes away.
 * Volumes and interfaces are reference counted, so each test ends by giving back the references it
 * holds.
 */
#include <gtest/gtest.h>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/graphics/GEShadowVolume.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"
#include "corvane/graphics/tests/GEStubRasterizer.h"

namespace {

GESVEdge Edge(unsigned short a, unsigned short b)
{
    GESVEdge e;
    e.SetVertex1(a);
    e.SetVertex2(b);
    return e;
}

TEST(GESVEdge, NewEdgeAndAThirdPolygonIsIgnored)
{
    GESVEdge e;
    EXPECT_EQ(e.GetVertex1(), 0xFFFF);
    EXPECT_EQ(e.GetVertex2(), 0xFFFF);
    EXPECT_EQ(e.GetPolygonCount(), 0);
    e = Edge(3, 7);
    e.AddPolygon(10, true);
    e.AddPolygon(11, false);
    // An edge has room for two polygons; a third changes neither the count nor the stored entries.
    e.AddPolygon(12, true);
    EXPECT_EQ(e.GetPolygonCount(), 2);
    EXPECT_EQ(e.GetPolygonIndex(0), 10);
    EXPECT_TRUE(e.GetWinding(0));
    EXPECT_EQ(e.GetPolygonIndex(1), 11);
    EXPECT_FALSE(e.GetWinding(1));
}

TEST(GESVEdge, SameEdgeInEitherDirection)
{
    // The flag is an output: false when the vertices match in reverse, true when they match in
    // order. Before each of the two matching calls it holds the opposite value, so the call has to
    // write it.
    bool same = true;
    EXPECT_TRUE(Edge(3, 7).GetIsSameEdge(Edge(7, 3), same));
    EXPECT_FALSE(same);
    EXPECT_TRUE(Edge(3, 7).GetIsSameEdge(Edge(3, 7), same));
    EXPECT_TRUE(same);
    same = false;
    EXPECT_FALSE(Edge(3, 7).GetIsSameEdge(Edge(3, 8), same));
    EXPECT_FALSE(same);
}

std::unique_ptr<FSMemoryFile> File(std::vector<unsigned char> bytes) { return GEModelTest::MemoryFile(bytes); }

TEST(GEShadowVolume, SavedAndLoadedCompareEqual)
{
    auto* v = new GEShadowVolume();
    std::vector<GESVEdge> edges = {Edge(0, 1), Edge(1, 2), Edge(2, 0)};
    edges[0].AddPolygon(0, true);
    edges[0].AddPolygon(1, false);
    // 300 does not fit in one byte, so the round trip also covers the high byte of a polygon
    // index.
    edges[2].AddPolygon(300, true);
    v->AddEdgeList(edges);
    EXPECT_EQ(v->SizeOf(), 12u * 3 + 8);
    FSMemoryFile out(100, true, 1);
    ASSERT_EQ(v->Save(out), 0);
    const auto bytes = GEModelTest::Bytes(out);
    // A four-byte edge count, then 12 bytes for each of the three edges.
    ASSERT_EQ(bytes.size(), 4u + 36u);
    // The record layout: polygon 0, polygon 1, windings, vertices, count.
    const std::vector<unsigned char> first = {0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 2, 0};
    // Polygons 0 and 1 take two bytes each, the windings 1 and 0 one byte each, the vertices 0 and
    // 1 two bytes each, and the count 2 stands at offset 10.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 4, bytes.begin() + 16), first);
    auto* w = new GEShadowVolume();
    auto in = File(bytes);
    ASSERT_EQ(w->Load(*in), 0);
    EXPECT_TRUE(*w == *v);
    v->Dereference();
    w->Dereference();
}

TEST(GEShadowVolume, ACountBeyondTheFileIsRefusedBeforeAllocating)
{
    auto* v = new GEShadowVolume();
    v->AddEdgeList({Edge(1, 2)});
    // The count reads as 0x7FFFFFFF with only three bytes behind it. The load must fail with the
    // edge already in the volume untouched.
    auto in = File({0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3});
    EXPECT_EQ(v->Load(*in), 9);
    EXPECT_EQ(v->GetEdgeCount(), 1u);
    auto legacy = File({0xFF, 0xFF, 0xFF, 0x0F});
    EXPECT_EQ(v->LoadLegacy4x(*legacy), 9);
    EXPECT_EQ(v->GetEdgeCount(), 1u);
    v->Dereference();
}

TEST(GEShadowVolume, LegacyEdgeListsAboveTwoReadTwoPairs)
{
    // Two edges; the first lists 5 polygons, of which two pairs are stored.
    std::vector<unsigned char> bytes = {2, 0, 0, 0,
                                        3, 0, 7, 0, 2, 0, 5, 0, 0, 0, 10, 0, 1, 11, 0, 0,
                                        7, 0, 8, 0, 1, 0, 1, 0, 0, 0, 12, 0, 1};
    // An edge here is 10 bytes, ending in a four-byte list length, followed by pairs of a two-byte
    // polygon and a one-byte winding. The first edge gives length 5 but has only 6 bytes of pairs;
    // reading five pairs would take 15 bytes and run into the second edge.
    auto in = File(bytes);
    auto* v = new GEShadowVolume();
    ASSERT_EQ(v->LoadLegacy4x(*in), 0);
    ASSERT_EQ(v->GetEdgeCount(), 2u);
    const GESVEdge* e = v->GetEdgeList();
    EXPECT_EQ(e[0].GetVertex1(), 3);
    EXPECT_EQ(e[0].GetPolygonIndex(1), 11);
    EXPECT_FALSE(e[0].GetWinding(1));
    // These values come out right only if reading resumed exactly after the first edge's second
    // pair.
    EXPECT_EQ(e[1].GetVertex1(), 7);
    EXPECT_EQ(e[1].GetVertex2(), 8);
    EXPECT_EQ(e[1].GetPolygonIndex(0), 12);
    v->Dereference();
}

TEST(GEShadowVolume, CheckRefusesEdgesOutsideTheMesh)
{
    struct Case {
        unsigned short v1, v2, polygon;
        long expected;
    } cases[] = {{0, 1, 0, 0}, {0, 8, 0, 9}, {8, 0, 0, 9}, {0, 1, 12, 9}, {7, 6, 11, 0}};
    // Against 12 polygons and 8 vertices, the highest valid indices are 11 and 7, which the last
    // case uses; 12 and 8 are the first ones refused.
    for (const Case& c : cases) {
        auto* v = new GEShadowVolume();
        GESVEdge e = Edge(c.v1, c.v2);
        e.AddPolygon(c.polygon, true);
        v->AddEdgeList({e});
        EXPECT_EQ(v->Check(12, 8), c.expected) << c.v1 << " " << c.v2 << " " << c.polygon;
        v->Dereference();
    }
}

// Counts invalidations through a pointer, because the count must still be readable once the
// interface is gone. The int has to outlive the interface.
class ShadowInterface : public GEShadowVolumeInterface {
public:
    ShadowInterface(GERasterizer* r, unsigned long s, int* invalidated)
        : GEShadowVolumeInterface(r, s), mInvalidated(invalidated)
    {
    }
    void Invalidate() override { ++*mInvalidated; }
    void OnActivateScreen() override {}
    void OnDeactivateScreen() override {}
    void OnLostDevice() override {}
    void OnResetDevice() override {}
    void AddPolygons(unsigned long* const, bool) override {}
    unsigned long GetVertexIndices(unsigned long, unsigned long&, unsigned long&) override { return 0; }

private:
    int* mInvalidated;
};

class ShadowRasterizer : public GEStubRasterizer {
public:
    // Shared by all interfaces this rasterizer creates, so two interfaces invalidated once each
    // give 2.
    int invalidated = 0;
    GEShadowVolumeInterface* CreateShadowVolumeInterface(GEShadowVolume*, unsigned long screen) override
    {
        return new ShadowInterface(this, screen, &invalidated);
    }
};

TEST(GEShadowVolume, DestroyingAVolumeReleasesItsInterfacesOnEveryScreen)
{
    ShadowRasterizer r;
    auto* v = new GEShadowVolume();
    GEShadowVolumeInterface* a = v->GetInterfaceMap()->GetInterface(&r, 0);
    GEShadowVolumeInterface* b = v->GetInterfaceMap()->GetInterface(&r, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(v->GetInterfaceMap()->GetInterfaceCount(), 2u);
    // Adds a second reference for the caller beside the one that came from GetInterface. Once the
    // volume has dropped its own, exactly these two remain, which is why a is dereferenced twice
    // below and b once.
    a->Reference();
    v->Dereference();
    EXPECT_EQ(r.invalidated, 2);
    // The caller's references alone remain.
    EXPECT_EQ(a->GetReferenceCount(), 2u);
    a->Dereference();
    a->Dereference();
    b->Dereference();
}

TEST(GEShadowVolumeInterface, PrepareDataStartsTheCountersAtTheGivenSlots)
{
    ShadowRasterizer r;
    int invalidated = 0;
    auto* i = new ShadowInterface(&r, 3, &invalidated);
    // The start values differ from each other and from the screen index 3, so a mix-up would show.
    // The vertex index offset equals the vertex start, 12, while the vertex count begins at 0.
    i->PrepareData(nullptr, nullptr, 30, 12);
    EXPECT_EQ(i->GetIndexStart(), 30u);
    EXPECT_EQ(i->GetVertexStart(), 12u);
    EXPECT_EQ(i->GetVertexIndexOffset(), 12u);
    EXPECT_EQ(i->GetVertexCount(), 0u);
    EXPECT_EQ(i->GetScreenIndex(), 3u);
    i->Dereference();
}

} // namespace
