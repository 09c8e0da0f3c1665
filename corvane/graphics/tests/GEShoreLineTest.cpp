// Shore lines: crossings of height 0 per cell, water directions, chains and
// their running texture coordinates, partial recomputation, hostile heights.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/U2DPolygon.h"
#include "corvane/util/URandom.h"

namespace {

// Builds small height fields, lets ComputeShoreLines cut them at height 0 and checks the segments
// stored for the grid points. AllSegments gathers the segments row by row, and ExpectSoundChains
// tests links, water directions and texture coordinates over the whole set. Most exact tests use
// heights of -1 and 1, so that crossings fall halfway along an edge. SweepChains is a slow model
// of the chaining rule, and the last test holds GEChainShoreSegments to the same chains, order and
// inversions.
constexpr long kRows = 21; // CreateFlatMesh(10, 10): points 0 .. 20

std::vector<GETMShoreSegment*> AllSegments(const GETerrainMesh& mesh)
{
    // The order is fixed as y, then x, then slot, and the recomputation test relies on it when it
    // compares two lists element by element. The row count bounds x as well, and slots without a
    // point are skipped.
    std::vector<GETMShoreSegment*> out;
    for (unsigned long y = 0; y < mesh.GetNumberOfPointRows(); ++y)
        for (unsigned long x = 0; x < mesh.GetNumberOfPointRows(); ++x)
            if (mesh.GetIsValidPoint(x, y))
                for (uint8_t i = 0; i < mesh.GetShoreSegmentCount(x, y); ++i)
                    out.push_back(mesh.GetShoreSegment(x, y, i));
    return out;
}

void SetAll(GETerrainMesh& mesh, float (*height)(long, long))
{
    for (long y = 0; y < kRows; ++y)
        for (long x = 0; x < kRows; ++x)
            if (mesh.GetIsValidPoint(x, y)) mesh.SetZ(x, y, height(x, y));
}

bool WholeUnits(float d)
{
    // Measures the distance to the nearest whole number, so -2.00003 passes and 0.5 does not. NaN
    // fails the comparison and counts as not whole.
    return std::fabs(d - std::round(d)) < 1e-4f;
}

// What every computed set of chains must satisfy: links are mutual and join
// end to start, each segment lies at height 0 and has a unit horizontal
// water direction, coordinates advance per segment as laid out and are
// continuous up to whole units from one segment to the next.
void ExpectSoundChains(const GETerrainMesh& mesh)
{
    const std::vector<GETMShoreSegment*> all = AllSegments(mesh);
    // Links are looked up in this set before they are followed, so a link to a deleted segment
    // fails the assertion instead of being read.
    const std::set<GETMShoreSegment*> live(all.begin(), all.end());
    for (GETMShoreSegment* s : all) {
        EXPECT_EQ(s->GetStart().GetZ(), 0.0f);
        EXPECT_EQ(s->GetEnd().GetZ(), 0.0f);
        ASSERT_TRUE(std::isfinite(s->GetStart().GetX()) && std::isfinite(s->GetEnd().GetY()));
        const GEVector& w = s->GetWaterDirection();
        EXPECT_NEAR(w.GetX() * w.GetX() + w.GetY() * w.GetY(), 1.0f, 1e-3f);
        EXPECT_NEAR(w.GetZ(), 0.0f, 1e-2f);
        GETextureCoordinate a0, b0, a1, b1;
        s->GetStartCoord0(a0);
        s->GetEndCoord0(b0);
        s->GetStartCoord1(a1);
        s->GetEndCoord1(b1);
        // The coordinates run half a unit per unit of length, down in layer 0 and up in layer 1. A
        // segment of length 0.5 moves u by -0.25 and +0.25, while v drops by 0.05 in both layers
        // whatever the length.
        const float half = 0.5f * s->GetStart().DistanceTo(s->GetEnd());
        EXPECT_NEAR(b0.GetU() - a0.GetU(), -half, 1e-5f);
        EXPECT_NEAR(b1.GetU() - a1.GetU(), half, 1e-5f);
        EXPECT_NEAR(b0.GetV() - a0.GetV(), -0.05f, 1e-5f);
        EXPECT_NEAR(b1.GetV() - a1.GetV(), -0.05f, 1e-5f);
        if (GETMShoreSegment* next = s->GetNext()) {
            ASSERT_TRUE(live.count(next));
            EXPECT_EQ(next->GetPrevious(), s);
            EXPECT_EQ(next->GetStart(), s->GetEnd());
            GETextureCoordinate n0, n1;
            next->GetStartCoord0(n0);
            next->GetStartCoord1(n1);
            // Whole units make no difference on a repeating texture, so an end at -1.2 may go on
            // at -0.2 in the next segment.
            EXPECT_TRUE(WholeUnits(n0.GetU() - b0.GetU()) && WholeUnits(n0.GetV() - b0.GetV()));
            EXPECT_TRUE(WholeUnits(n1.GetU() - b1.GetU()) && WholeUnits(n1.GetV() - b1.GetV()));
            EXPECT_GE(n0.GetU(), -1.0f);
            EXPECT_LT(n1.GetU(), 1.0f);
        }
        if (GETMShoreSegment* previous = s->GetPrevious()) {
            ASSERT_TRUE(live.count(previous));
            EXPECT_EQ(previous->GetNext(), s);
        } else {
            // The first segment of a chain starts its running coordinates at 0; for layer 1 only u
            // is pinned.
            EXPECT_EQ(a0.GetU(), 0.0f);
            EXPECT_EQ(a0.GetV(), 0.0f);
            EXPECT_EQ(a1.GetU(), 0.0f);
        }
    }
}

TEST(GEShoreLines, FlatMeshAtSeaLevelHasNoShore)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(10, 10, 0.0f);
    mesh.ComputeShoreLines();
    EXPECT_TRUE(AllSegments(mesh).empty());
}

TEST(GEShoreLines, OneLowPointIsRingedByOneChainWithWaterInside)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(10, 10, 1.0f);
    // Each edge that leaves this point climbs from -1 to 1 and meets 0 after half its length,
    // hence the ends at 10.5 below. Six triangles share the point and each gives one segment.
    mesh.SetZ(10, 10, -1.0f);
    mesh.ComputeShoreLines();

    // The cell above and right of the pond: crossings on its left edge, the
    // diagonal and its bottom edge, two segments joined end to end.
    ASSERT_EQ(mesh.GetShoreSegmentCount(10, 10), 2u);
    GETMShoreSegment* first = mesh.GetShoreSegment(10, 10, 0);
    GETMShoreSegment* second = mesh.GetShoreSegment(10, 10, 1);
    EXPECT_TRUE(first->GetNext() == second || second->GetNext() == first);
    const std::set<GE3DPoint> ends = {first->GetStart(), first->GetEnd(), second->GetStart(), second->GetEnd()};
    EXPECT_EQ(ends, (std::set<GE3DPoint>{{10.0f, 10.5f, 0.0f}, {10.5f, 10.5f, 0.0f}, {10.5f, 10.0f, 0.0f}}));
    // The cells of the other three sides: 2, 1 and 1 segments.
    EXPECT_EQ(mesh.GetShoreSegmentCount(9, 9), 2u);
    EXPECT_EQ(mesh.GetShoreSegmentCount(9, 10), 1u);
    EXPECT_EQ(mesh.GetShoreSegmentCount(10, 9), 1u);

    const std::vector<GETMShoreSegment*> all = AllSegments(mesh);
    ASSERT_EQ(all.size(), 6u);
    GETMShoreSegment* head = nullptr;
    for (GETMShoreSegment* s : all) {
        if (s->GetPrevious() == nullptr) {
            EXPECT_EQ(head, nullptr) << "one chain only";
            head = s;
        }
        GE3DPoint m;
        m.Interpolate(s->GetStart(), s->GetEnd(), 0.5f, 0.5f);
        const GEVector& w = s->GetWaterDirection();
        // The dot product with the vector from the segment's middle to the pond is positive if the
        // water direction points inwards. From the middle (10.25, 10.5) that vector is (-0.25,
        // -0.5), and a direction of (0, -1) would give 0.5.
        EXPECT_GT(w.GetX() * (10.0f - m.GetX()) + w.GetY() * (10.0f - m.GetY()), 0.0f);
    }
    ASSERT_NE(head, nullptr);
    unsigned count = 0;
    GETMShoreSegment* tail = head;
    for (GETMShoreSegment* s = head; s != nullptr; s = s->GetNext()) {
        ++count;
        tail = s;
    }
    // Reaching all six from the head also rules out a separate closed loop, which would have no
    // head and be missed by the walk.
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(tail->GetEnd(), head->GetStart()); // the ring closes, unlinked
    ExpectSoundChains(mesh);
}

TEST(GEShoreLines, StraightCoastIsOneChainAlongTheRow)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(10, 10, 1.0f);
    SetAll(mesh, [](long, long y) { return y <= 9 ? -1.0f : 1.0f; });
    mesh.ComputeShoreLines();
    // Row 9's cells each cross at y = 9.5 twice (left edge, diagonal, right edge).
    long first = 0, last = 0;
    mesh.GetValidPointRanges(9, first, last);
    for (long x = first + 1; x < last - 1; ++x) {
        ASSERT_EQ(mesh.GetShoreSegmentCount(x, 9), 2u) << x;
        for (uint8_t i = 0; i < 2; ++i) {
            const GETMShoreSegment* s = mesh.GetShoreSegment(x, 9, i);
            EXPECT_EQ(s->GetStart().GetY(), 9.5f);
            EXPECT_EQ(s->GetEnd().GetY(), 9.5f);
            EXPECT_FLOAT_EQ(s->GetLength(), 0.25f); // squared
            EXPECT_NEAR(s->GetWaterDirection().GetY(), -1.0f, 1e-3f);
        }
    }
    // The interior run is linked straight through along the row.
    const GETMShoreSegment* s = mesh.GetShoreSegment(first + 2, 9, 0);
    // Two segments per cell mean two steps per cell; a valid range of 0 to 20 would make 2 * 15 =
    // 30 steps. A step takes the next link while that segment lies on y = 9.5, and otherwise the
    // previous one.
    for (long k = 0; k < 2 * (last - first - 5); ++k) {
        const GETMShoreSegment* n = s->GetNext() != nullptr && s->GetNext()->GetStart().GetY() == 9.5f &&
                                            s->GetNext()->GetEnd().GetY() == 9.5f
                                        ? s->GetNext()
                                        : s->GetPrevious();
        ASSERT_NE(n, nullptr);
        s = n;
    }
    ExpectSoundChains(mesh);
}

TEST(GEShoreLines, RecomputingARectangleRebuildsOnlyItsPointsAndClearsStaleLinks)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(10, 10, 1.0f);
    // The pond holds the points whose squared distance from the centre is below 20: offset (4, 1)
    // gives 17 and is water, (4, 2) gives 20 and is land. It reaches to both sides of column 10,
    // so the later cut goes through its shore.
    SetAll(mesh, [](long x, long y) { return (x - 10) * (x - 10) + (y - 10) * (y - 10) < 20 ? -1.0f : 1.0f; });
    mesh.ComputeShoreLines();
    std::map<std::pair<long, long>, std::vector<GETMShoreSegment*>> before;
    for (long y = 0; y < kRows; ++y)
        for (long x = 0; x < kRows; ++x)
            if (mesh.GetIsValidPoint(x, y))
                for (uint8_t i = 0; i < mesh.GetShoreSegmentCount(x, y); ++i)
                    before[{x, y}].push_back(mesh.GetShoreSegment(x, y, i));
    ASSERT_FALSE(before.empty());

    // Raise the pond's right half out of the water and recompute that side.
    for (long y = 0; y < kRows; ++y)
        for (long x = 10; x < kRows; ++x)
            if (mesh.GetIsValidPoint(x, y)) mesh.SetZ(x, y, 1.0f);
    // The corners have to be put in order and clipped, which leaves columns 9 to 20 and rows 0 to
    // 20. Column 9 is included because its cells have their right corners on column 10, where
    // heights have just changed.
    mesh.ComputeShoreLines(U2DPoint<long>(30, -5), U2DPoint<long>(9, 40)); // swapped and off the grid
    for (const auto& [p, segments] : before) {
        // Columns from 9 on lay in the rectangle, so the pointers kept for them may be gone and
        // are not used. Further left the pointers themselves must match, which shows that the
        // segments were kept and not rebuilt alike.
        if (p.first >= 9) continue;
        ASSERT_EQ(mesh.GetShoreSegmentCount(p.first, p.second), segments.size());
        for (uint8_t i = 0; i < segments.size(); ++i) EXPECT_EQ(mesh.GetShoreSegment(p.first, p.second, i), segments[i]);
    }
    // Inside, column 9 still meets the water on its left; columns 10 and up none.
    for (long y = 0; y < kRows; ++y)
        for (long x = 10; x < kRows; ++x)
            if (mesh.GetIsValidPoint(x, y)) {
                EXPECT_EQ(mesh.GetShoreSegmentCount(x, y), 0u);
            }
    // Links are mutual and name only live segments (the old chain was cut).
    const std::vector<GETMShoreSegment*> all = AllSegments(mesh);
    const std::set<GETMShoreSegment*> live(all.begin(), all.end());
    for (GETMShoreSegment* s : all) {
        if (s->GetNext()) {
            // The lookup comes first, so that && stops before a segment that is no longer live is
            // read.
            EXPECT_TRUE(live.count(s->GetNext()) && s->GetNext()->GetPrevious() == s);
        }
        if (s->GetPrevious()) {
            EXPECT_TRUE(live.count(s->GetPrevious()) && s->GetPrevious()->GetNext() == s);
        }
    }
}

TEST(GEShoreLines, SeededHeightFieldsGiveSoundChains)
{
    for (unsigned long seed : {1ul, 7ul, 1234ul}) {
        SCOPED_TRACE(seed);
        URandom random(seed);
        GETerrainMesh mesh;
        mesh.CreateFlatMesh(10, 10, 1.0f);
        for (long y = 0; y < kRows; ++y)
            for (long x = 0; x < kRows; ++x)
                if (mesh.GetIsValidPoint(x, y))
                    mesh.SetZ(x, y, float(random.Generate(-1.0f, 1.0f)) + 0.000123f);
        mesh.ComputeShoreLines();
        EXPECT_FALSE(AllSegments(mesh).empty());
        ExpectSoundChains(mesh);
        // Recomputing the whole mesh gives the same segments again.
        std::vector<std::pair<GE3DPoint, GE3DPoint>> first;
        // The end points are copied, since the pointers may not outlive the second computation.
        // The comparison is strict: a segment in another slot or with its ends swapped makes the
        // lists differ.
        for (GETMShoreSegment* s : AllSegments(mesh)) first.push_back({s->GetStart(), s->GetEnd()});
        mesh.ComputeShoreLines();
        std::vector<std::pair<GE3DPoint, GE3DPoint>> second;
        for (GETMShoreSegment* s : AllSegments(mesh)) second.push_back({s->GetStart(), s->GetEnd()});
        EXPECT_EQ(first, second);
    }
}

TEST(GEShoreLines, HostileHeightsGiveNoNonFiniteSegment)
{
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {kInf, -kInf, kNaN}) {
        GETerrainMesh mesh;
        mesh.CreateFlatMesh(10, 10, 1.0f);
        mesh.SetZ(10, 10, -1.0f);
        // This neighbours the low point, so their shared edge runs from -1 to an infinity or NaN,
        // where interpolation need not give a finite place: 0 * infinity is already NaN. The point
        // (12, 12) tries the same with land around it.
        mesh.SetZ(11, 10, bad);
        mesh.SetZ(12, 12, bad);
        mesh.ComputeShoreLines();
        // No number of segments is asked for, so a cell at a bad point may have none; those that
        // exist must be finite.
        for (GETMShoreSegment* s : AllSegments(mesh)) {
            EXPECT_TRUE(std::isfinite(s->GetStart().GetX()) && std::isfinite(s->GetStart().GetY()));
            EXPECT_TRUE(std::isfinite(s->GetEnd().GetX()) && std::isfinite(s->GetEnd().GetY()));
            GETextureCoordinate c;
            s->GetEndCoord1(c);
            EXPECT_TRUE(std::isfinite(c.GetU()));
        }
    }
}

TEST(GEShoreSegment, OpacityDirectionInvertAndUnlinking)
{
    GETMShoreSegment a, b, c;
    a.SetWaterDirection(GEVector(1.0f, 0.0f, 0.0f));
    b.SetWaterDirection(GEVector(-1.0f, 0.0f, 0.0f));
    c.SetWaterDirection(GEVector(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(a.GetAveragedOpacity(nullptr), 0.0f);
    EXPECT_EQ(a.GetAveragedOpacity(&b), 0.0f);
    EXPECT_NEAR(a.GetAveragedOpacity(&c), 1.0f, 1e-5f);
    GEVector out;
    a.GetAveragedWaterDirection(nullptr, out);
    EXPECT_NEAR(out.GetX(), 1.0f, 1e-5f);
    GETMShoreSegment d;
    d.SetWaterDirection(GEVector(0.0f, 1.0f, 0.0f));
    // The sum (1, 0) + (0, 1) = (1, 1) has length 1.4142, so each component becomes 0.7071.
    a.GetAveragedWaterDirection(&d, out);
    EXPECT_NEAR(out.GetX(), 0.7071f, 1e-3f);
    EXPECT_NEAR(out.GetY(), 0.7071f, 1e-3f);
    EXPECT_EQ(GETMShoreSegment::SizeOf(), 66u);

    a.SetStartAndEnd(GE3DPoint(0, 0, 0), GE3DPoint(3, 4, 0));
    a.SetStartCoord0(GETextureCoordinate(0.25f, 0.5f));
    // GetLength gives the squared length: 3 * 3 + 4 * 4 = 25, not 5.
    EXPECT_EQ(a.GetLength(), 25.0f);
    a.Invert();
    EXPECT_EQ(a.GetStart(), GE3DPoint(3, 4, 0));
    GETextureCoordinate t;
    a.GetStartCoord0(t);
    // Invert swaps the end points but leaves the coordinate set for the start where it was.
    EXPECT_EQ(t.GetU(), 0.25f);

    // Allocated on the heap so that it can be deleted while a and c live on. Its destructor has to
    // clear the links of both neighbours, which would otherwise point at freed memory; it does not
    // join a to c.
    auto* middle = new GETMShoreSegment;
    a.SetNext(middle);
    middle->SetPrevious(&a);
    middle->SetNext(&c);
    c.SetPrevious(middle);
    delete middle;
    EXPECT_EQ(a.GetNext(), nullptr);
    EXPECT_EQ(c.GetPrevious(), nullptr);
}

TEST(GEShoreSegment, SamplesOffTheMeshDropTheSegment)
{
    GETerrainMesh mesh;
    mesh.CreateFlatMesh(10, 10, 1.0f);
    GETMShoreSegment s;
    s.SetStartAndEnd(GE3DPoint(0.2f, 0.5f, 0.0f), GE3DPoint(0.2f, 0.9f, 0.0f)); // a corner slot with no point
    EXPECT_FALSE(s.ComputeWaterDirection(mesh));
    GETMShoreSegment zero;
    // The place is well inside the mesh, so here it is the zero length that leaves no direction to
    // compute.
    zero.SetStartAndEnd(GE3DPoint(10.5f, 10.5f, 0.0f), GE3DPoint(10.5f, 10.5f, 0.0f));
    EXPECT_FALSE(zero.ComputeWaterDirection(mesh));
}

} // namespace

namespace {

// The chaining rule as a plain sweep: restart from the pool's first segment
// after every join.
std::vector<std::vector<int>> SweepChains(std::vector<GETMShoreSegment*> pool, const std::map<GETMShoreSegment*, int>& id)
{
    // Deques let a chain grow at both ends. Existing chains are not merged even when their ends
    // meet, and a join may invert the caller's segment.
    std::vector<std::deque<GETMShoreSegment*>> chains;
    auto joins = [](GETMShoreSegment* s, std::deque<GETMShoreSegment*>& c) {
        GETMShoreSegment* h = c.front();
        GETMShoreSegment* t = c.back();
        auto test = [&](GETMShoreSegment* m, bool& front, bool& invert) {
            invert = false;
            // The order of these four tests decides ties, since the first match wins. The first
            // two keep the direction of s, the others need it inverted. With m from (0, 0) to (1,
            // 0) and s from (0, 0) to (0, 1) the starts meet, so s is turned to run from (0, 1) to
            // (0, 0) and goes in front.
            if (s->GetStart() == m->GetEnd()) { front = false; return true; }
            if (s->GetEnd() == m->GetStart()) { front = true; return true; }
            invert = true;
            if (s->GetStart() == m->GetStart()) { front = true; return true; }
            if (s->GetEnd() == m->GetEnd()) { front = false; return true; }
            return false;
        };
        bool front = false, invert = false;
        // The head takes a segment only in front and the tail only behind, as their other sides
        // are already joined. In a chain of one segment h and t are the same and both sides are
        // free.
        if (test(h, front, invert) && (front || h == t)) {
            if (invert) s->Invert();
            front ? c.push_front(s) : c.push_back(s);
            return true;
        }
        if (test(t, front, invert) && (!front || h == t)) {
            if (invert) s->Invert();
            front ? c.push_front(s) : c.push_back(s);
            return true;
        }
        return false;
    };
    while (!pool.empty()) {
        // A new chain starts with the last segment of the pool, while the sweep looks from the
        // first; the resulting chains depend on both.
        chains.push_back({pool.back()});
        pool.pop_back();
        bool joined = true;
        while (joined) {
            joined = false;
            for (size_t i = 0; i < pool.size() && !joined; ++i)
                for (auto& c : chains)
                    if (joins(pool[i], c)) {
                        // Erasing shifts the later indices, so both loops are left at once and the
                        // sweep starts again at 0.
                        pool.erase(pool.begin() + long(i));
                        joined = true;
                        break;
                    }
        }
    }
    std::vector<std::vector<int>> out;
    for (const auto& c : chains) {
        out.emplace_back();
        // Numbers in place of pointers allow chains built from different segment objects to be
        // compared.
        for (GETMShoreSegment* s : c) out.back().push_back(id.at(s));
    }
    return out;
}

TEST(GEShoreChains, IndexedChainingEqualsThePlainSweep)
{
    URandom random(99);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // Segments between points of a small lattice, so that ends meet
        // often and in every way (several chains, branching, loops).
        const int count = 1 + int(random.Generate(0.0f, 60.0f));
        // Each chaining gets its own equal set, because joining inverts segments. The vectors have
        // their full size from the start; growing them later would invalidate the pointers in the
        // pools.
        std::vector<GETMShoreSegment> a(count), b(count);
        std::vector<GETMShoreSegment*> poolA, poolB;
        std::map<GETMShoreSegment*, int> idA, idB;
        for (int i = 0; i < count; ++i) {
            // Truncation to whole numbers makes meeting ends exactly equal. Both ends may fall on
            // one point, which gives a segment of length 0.
            const GE3DPoint p(float(int(random.Generate(0.0f, 4.0f))), float(int(random.Generate(0.0f, 4.0f))), 0.0f);
            const GE3DPoint q(float(int(random.Generate(0.0f, 4.0f))), float(int(random.Generate(0.0f, 4.0f))), 0.0f);
            a[i].SetStartAndEnd(p, q);
            b[i].SetStartAndEnd(p, q);
            poolA.push_back(&a[i]);
            poolB.push_back(&b[i]);
            idA[&a[i]] = i;
            idB[&b[i]] = i;
        }
        const std::vector<std::vector<int>> expected = SweepChains(poolB, idB);
        const std::vector<GEShoreChain> chains = GEChainShoreSegments(poolA);
        std::vector<std::vector<int>> got;
        for (const GEShoreChain& c : chains) {
            got.emplace_back();
            for (GETMShoreSegment* s : c) got.back().push_back(idA.at(s));
            // Written as k + 1 < size so that an empty chain is skipped, where size - 1 would wrap
            // round.
            for (size_t k = 0; k + 1 < c.size(); ++k) {
                EXPECT_EQ(c[k]->GetNext(), c[k + 1]);
                EXPECT_EQ(c[k + 1]->GetPrevious(), c[k]);
            }
        }
        EXPECT_EQ(got, expected);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(a[i].GetStart(), b[i].GetStart()) << i;
            // Unlink before the segments go, in any order.
            a[i].SetNext(nullptr);
            a[i].SetPrevious(nullptr);
        }
    }
}

} // namespace
