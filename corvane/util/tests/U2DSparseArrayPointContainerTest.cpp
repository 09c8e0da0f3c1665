/*
 * Exercises a point set stored as rows by x, each row a linked list of inclusive y runs, and a
 * tree node that owns its children. The row and run tests check merging and splitting directly;
 * the container tests check membership, order and counts, with a std::set as reference for random
 * edits. Two rules run through them: runs in a row are sorted and never touch, and emptied rows
 * stay, which affects random draws. The generators have fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "corvane/util/U2DSparseArrayPointContainer.h"
#include "corvane/util/URandom.h"
#include "corvane/util/UTreeNode.h"

namespace {

using P = U2DLongPoint;
using Runs = std::vector<std::pair<long, long>>;

Runs RunsOf(const U2DSparseArrayPointContainerListHeader& row)
{
    Runs runs;
    for (auto* n = row.GetHead(); n != nullptr; n = n->mNext) runs.emplace_back(n->mValue.GetStart(), n->mValue.GetEnd());
    return runs;
}

// The runs a set of y values should make: sorted, never touching.
Runs ExpectedRuns(const std::set<long>& ys)
{
    Runs runs;
    for (long y : ys) {
        // The set yields y in increasing order, so only the last run can grow: 1, 2, 4 gives (1,
        // 2) and then (4, 4).
        if (!runs.empty() && runs.back().second + 1 == y)
            runs.back().second = y;
        else
            runs.emplace_back(y, y);
    }
    return runs;
}

TEST(U2DSparseRow, InsertsMergeAndRemovesSplitRuns)
{
    // The lists add points out of order so that runs grow at either end and a point in a gap joins
    // two: inserting 6 after 5 and 7 leaves the single run (5, 7).
    struct Case {
        std::vector<long> inserted;
        Runs runs;
    } cases[] = {
        {{5, 7, 6}, {{5, 7}}},
        {{1, 3, 5, 2, 4}, {{1, 5}}},
        {{10, 1, 5}, {{1, 1}, {5, 5}, {10, 10}}},
        {{3, 2, 1}, {{1, 3}}},
        {{8, 6, 7, 2, 4, 3}, {{2, 4}, {6, 8}}},
        {{-2, 0, -1}, {{-2, 0}}},
    };
    for (const Case& c : cases) {
        U2DSparseArrayPointContainerListHeader row;
        for (long y : c.inserted) row.Insert(P(0, y));
        EXPECT_EQ(RunsOf(row), c.runs);
        EXPECT_EQ(row.GetPointCount(), c.inserted.size());
    }

    U2DSparseArrayPointContainerListHeader row;
    for (long y : {5, 7, 6}) row.Insert(P(0, y));
    EXPECT_TRUE(row.Remove(P(0, 6)));
    EXPECT_EQ(RunsOf(row), (Runs{{5, 5}, {7, 7}}));
    EXPECT_FALSE(row.Remove(P(0, 6)));
    EXPECT_TRUE(row.Remove(P(0, 5)));
    EXPECT_TRUE(row.Remove(P(0, 7)));
    EXPECT_TRUE(row.GetIsEmpty());
    EXPECT_EQ(row.GetPointCount(), 0u);
}

TEST(U2DSparseRow, RunOperations)
{
    using Run = U2DSparseArrayPointContainerNode;
    Run single(4, 4);
    EXPECT_TRUE(single.Remove(4));
    EXPECT_TRUE(single.GetIsEmpty());
    // Cutting out the middle would take a second run, so that is left to the row. At either end
    // the run just shrinks, from 2..6 to 3..5.
    Run r(2, 6);
    EXPECT_FALSE(r.Remove(4)) << "a y inside the run is not removed here";
    EXPECT_TRUE(r.Remove(2));
    EXPECT_EQ(r.GetStart(), 3);
    EXPECT_TRUE(r.Remove(6));
    EXPECT_EQ(r.GetEnd(), 5);
    EXPECT_EQ(r.Size(), 3);
    // Runs merge when one starts right after the other ends, 2 and 3 here, while a gap at 3 keeps
    // them apart. Intersecting is stricter and needs a shared y.
    EXPECT_TRUE(Run(1, 2).ShouldMerge(Run(3, 4)));
    EXPECT_FALSE(Run(1, 2).ShouldMerge(Run(4, 5)));
    EXPECT_FALSE(Run(1, 2).Intersects(Run(3, 4)));
    EXPECT_TRUE(Run(1, 3).Intersects(Run(3, 4)));
}

// Random edits against a plain set of points, deterministic.
TEST(U2DSparseArrayPointContainer, AgreesWithAPlainSetThroughRandomEdits)
{
    URandom random(77);
    U2DSparseArrayPointContainer area;
    // These two points set the rows up from 1 to 20, so every random x falls within them. The
    // random y stops at 19, so (20, 20) is never removed.
    area.Create({P(1, 1), P(20, 20)});
    std::set<std::pair<long, long>> reference = {{1, 1}, {20, 20}};
    for (int step = 0; step < 3000; ++step) {
        const long x = 1 + static_cast<long>(random.NextInSeries() % 20);
        const long y = -5 + static_cast<long>(random.NextInSeries() % 25);
        if (random.NextInSeries() % 3 != 0) {
            area.Insert(P(x, y));
            reference.insert({x, y});
        } else {
            EXPECT_EQ(area.Remove(P(x, y)), reference.erase({x, y}) == 1);
        }
        ASSERT_EQ(area.Size(), reference.size());
    }
    // Rows from the highest x to the lowest, each in increasing y.
    std::vector<P> list;
    area.BuildPointList(list, 1);
    std::vector<std::pair<long, long>> expected(reference.begin(), reference.end());
    // The set is ordered by x and then y; a stable sort on x alone turns the rows round and keeps
    // each row's y increasing.
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.first > b.first; });
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(std::make_pair(list[i].x, list[i].y), expected[i]);

    uint32_t runs = 0;
    for (long x = 1; x <= 20; ++x) {
        std::set<long> ys;
        for (auto& [px, py] : reference)
            if (px == x) ys.insert(py);
        runs += static_cast<uint32_t>(ExpectedRuns(ys).size());
        for (long y = -6; y <= 20; ++y) EXPECT_EQ(area.Contains(P(x, y)), ys.count(y) == 1);
    }
    EXPECT_EQ(area.CountContainerNodes(), runs);

    // operator[] walks the rows in increasing x.
    std::vector<std::pair<long, long>> indexed;
    for (long k = 0; k < static_cast<long>(area.Size()); ++k) indexed.emplace_back(area[k].x, area[k].y);
    const std::vector<std::pair<long, long>> inOrder(reference.begin(), reference.end());
    EXPECT_EQ(indexed, inOrder);
    EXPECT_EQ(area[static_cast<long>(area.Size())], P(0, 0));
    EXPECT_EQ(area[-1], P(0, 0));
}

TEST(U2DSparseArrayPointContainer, InsertionRules)
{
    U2DSparseArrayPointContainer area;
    area.Insert(P(4, 1));
    area.Insert(P(4, 1));
    EXPECT_EQ(area.Size(), 1u) << "the same point twice";
    EXPECT_EQ(area.GetFirstX(), 4);
    area.Insert(P(0, 3));
    EXPECT_FALSE(area.Contains(P(0, 3))) << "left of the rows with x below 1: ignored";
    EXPECT_EQ(area.GetRowCount(), 1u);
    // The rows cover an unbroken range of x: going from 4 down to 2 also makes an empty row 3, and
    // 9 later extends the range to 2..9, eight rows.
    area.Insert(P(2, 3));
    EXPECT_EQ(area.GetFirstX(), 2);
    EXPECT_EQ(area.GetRowCount(), 3u) << "two rows in front";
    area.Insert(P(9, 0));
    EXPECT_EQ(area.GetRowCount(), 8u);
    EXPECT_EQ(area.Size(), 3u);
    EXPECT_TRUE(area.Remove(P(9, 0)));
    EXPECT_FALSE(area.Remove(P(9, 0)));
    EXPECT_FALSE(area.Remove(P(100, 0)));
    EXPECT_EQ(area.Size(), 2u);
}

TEST(U2DSparseArrayPointContainer, RandomClosestAndCentreQueries)
{
    U2DSparseArrayPointContainer empty;
    URandom random(5);
    const unsigned long before = random.GetKCurrent();
    EXPECT_EQ(empty.GetRandomPoint(random), P(0, 0));
    EXPECT_EQ(random.GetKCurrent(), before) << "nothing drawn";
    EXPECT_EQ(empty.ComputeCenterPoint(true), P(0, 0));
    EXPECT_EQ(empty.GetClosestPoint(P(3, 3)), P(3, 3));

    U2DSparseArrayPointContainer square;
    std::vector<P> points;
    for (long x = 1; x <= 3; ++x)
        for (long y = 1; y <= 3; ++y) points.emplace_back(x, y);
    square.Create(points);
    EXPECT_EQ(square.ComputeCenterPoint(false), P(2, 2));
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(square.Contains(square.GetRandomPoint(random)));
    EXPECT_EQ(square.GetClosestPoint(P(2, 2)), P(2, 2));
    EXPECT_EQ(square.GetClosestPoint(P(10, 2)), P(3, 2));

    // Ties go to the point nearer the list's front: the row of the higher x.
    U2DSparseArrayPointContainer pair;
    pair.Create({P(1, 5), P(3, 5)});
    EXPECT_EQ(pair.GetClosestPoint(P(2, 5)), P(3, 5));

    // A ring has its centre outside: snapping moves it onto the ring.
    U2DSparseArrayPointContainer ring(square);
    ASSERT_TRUE(ring.Remove(P(2, 2)));
    EXPECT_TRUE(square.Contains(P(2, 2))) << "the copy has rows of its own";
    // The eight ring points still average to (2, 2), which is not among them. Snapping must return
    // a member, here one of the four direct neighbours at squared distance 1.
    EXPECT_EQ(ring.ComputeCenterPoint(false), P(2, 2));
    const P snapped = ring.ComputeCenterPoint(true);
    EXPECT_TRUE(ring.Contains(snapped));
    EXPECT_EQ(U2DSquaredTileDistance(snapped, P(2, 2)), 1);

    std::vector<P> outline;
    ring.GetOutlineTrace(outline);
    // Each run gives its start and its end, rows from the highest x down. Row 2 is two runs of one
    // point, so each of its points appears twice.
    EXPECT_EQ(outline, (std::vector<P>{P(3, 1), P(3, 3), P(2, 1), P(2, 1), P(2, 3), P(2, 3), P(1, 1), P(1, 3)}));
    // Only the lowest and highest y of each row remain, which removes the doubles. The list still
    // holds eight points before the call, so it must be replaced, not extended.
    ring.GetOnlyExtremeEdgePoints(outline);
    EXPECT_EQ(outline, (std::vector<P>{P(3, 1), P(3, 3), P(2, 1), P(2, 3), P(1, 1), P(1, 3)}));
    std::vector<P> stepped;
    square.BuildPointList(stepped, 2);
    EXPECT_EQ(stepped, (std::vector<P>{P(3, 1), P(3, 3), P(2, 1), P(2, 3), P(1, 1), P(1, 3)}));
    square.BuildPointList(stepped, 0);
    EXPECT_EQ(stepped.size(), 9u) << "a step below 1 is taken as 1";

    ring = square;
    EXPECT_TRUE(ring.Contains(P(2, 2)));
}

// A set whose outer points left keeps its rows; one made afresh from the
// points left and widened to those rows draws the same random points.
TEST(U2DSparseArrayPointContainer, WidenedRowsDrawAsRowsPointsLeft)
{
    std::vector<P> points;
    for (long x = 2; x <= 7; ++x)
        for (long y = 4; y <= 6; ++y) points.emplace_back(x, y);
    U2DSparseArrayPointContainer played;
    played.Create(points);
    // Empties the first and last rows and one in the middle, leaving points at x 3, 4 and 6 in a
    // range that still spans 2 to 7.
    for (long y = 4; y <= 6; ++y) {
        ASSERT_TRUE(played.Remove(P(2, y)));
        ASSERT_TRUE(played.Remove(P(7, y)));
        ASSERT_TRUE(played.Remove(P(5, y)));
    }
    ASSERT_EQ(played.GetFirstX(), 2);
    ASSERT_EQ(played.GetRowCount(), 6u);
    std::vector<P> left;
    played.BuildPointList(left, 1);

    U2DSparseArrayPointContainer afresh;
    afresh.Create(left);
    EXPECT_EQ(afresh.GetFirstX(), 3);
    EXPECT_EQ(afresh.GetRowCount(), 4u);
    afresh.WidenRows(played.GetFirstX(), played.GetRowCount());
    EXPECT_EQ(afresh.GetFirstX(), 2);
    EXPECT_EQ(afresh.GetRowCount(), 6u);
    EXPECT_EQ(afresh.Size(), played.Size());
    // Rows it already covers stay.
    afresh.WidenRows(3, 2);
    EXPECT_EQ(afresh.GetFirstX(), 2);
    EXPECT_EQ(afresh.GetRowCount(), 6u);
    // Two generators with one seed stay in step only while both sets use up the same draws, so 100
    // equal points show that the added empty rows count just as the emptied ones do.
    URandom a(9), b(9);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(afresh.GetRandomPoint(a), played.GetRandomPoint(b)) << i;

    U2DSparseArrayPointContainer empty;
    empty.WidenRows(4, 3);
    EXPECT_EQ(empty.GetFirstX(), 4);
    EXPECT_EQ(empty.GetRowCount(), 3u);
    EXPECT_EQ(empty.Size(), 0u);
}

TEST(U2DSparseArrayPointContainer, DistanceOrderingsAndThePool)
{
    std::vector<P> points = {P(0, 3), P(0, 1), P(2, 2)};
    // By its effect this ordering puts the nearest point first, and the increasing one below puts
    // the farthest first, so choose by result and not by name.
    std::stable_sort(points.begin(), points.end(), U2DPointSortByDecreasingDistanceFromTile(0, 0));
    EXPECT_EQ(points, (std::vector<P>{P(0, 1), P(2, 2), P(0, 3)})) << "squared distances 1, 8, 9";
    std::stable_sort(points.begin(), points.end(), U2DPointSortByIncreasingDistanceFromTile(P(0, 0)));
    EXPECT_EQ(points, (std::vector<P>{P(0, 3), P(2, 2), P(0, 1)}));

    U2DSparseArrayPointContainer::SetPoolSize(2000, 65, 1);
    EXPECT_FALSE(U2DSparseArrayPointContainer::SetPoolSize(10, 1, 1)) << "sized once per process";
    U2DSparseArrayPointContainer::DumpPoolStats();
}

TEST(U2DSparseArrayPointContainer, RandomIntegersStayInRange)
{
    URandom random(123);
    std::set<long> seen;
    for (int i = 0; i < 2000; ++i) {
        const long v = U2DSparseArrayPointContainerListHeader::GetRandomIntegerBetween(random, 3, 7);
        EXPECT_GE(v, 3);
        EXPECT_LE(v, 7);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);
}

// A node named by a number; nodes with the same number are equal.
class Numbered : public UTreeNode {
public:
    explicit Numbered(int n, int* deleted = nullptr) : mN(n), mDeleted(deleted) {}
    // Counts destructions in the caller's counter, which must outlive the node; nodes given no
    // counter are not counted.
    ~Numbered() override
    {
        if (mDeleted != nullptr) ++*mDeleted;
    }
    bool IsEqual(const UTreeNode& other) const override
    {
        auto* o = dynamic_cast<const Numbered*>(&other);
        return o != nullptr && o->mN == mN;
    }
    int mN;
    int* mDeleted;
};

TEST(UTreeNode, ChildrenAreOwnedAndEqualOnesRefused)
{
    int deleted = 0;
    {
        Numbered root(0);
        auto* one = new Numbered(1, &deleted);
        auto* two = new Numbered(2, &deleted);
        EXPECT_TRUE(root.AddChild(one));
        unsigned long index = 99;
        EXPECT_TRUE(root.AddChild(two, index));
        EXPECT_EQ(index, 99u) << "not written when added";
        EXPECT_EQ(two->GetParent(), &root);

        Numbered duplicate(2);
        // A refused child stays with the caller, so a stack object can be offered here. The index
        // receives the position of the equal child, 1 for node 2.
        EXPECT_FALSE(root.AddChild(&duplicate, index));
        EXPECT_EQ(index, 1u);
        // Unlike AddChild, this takes over the pointer in either case: when an equal child exists,
        // the offered one is deleted and the existing one returned.
        EXPECT_EQ(root.AddAndReturnChild(new Numbered(1, &deleted)), one);
        EXPECT_EQ(deleted, 1) << "the offered equal child is deleted";
        EXPECT_EQ(root.AddAndReturnChild(one), one) << "a child already owned is never deleted";
        EXPECT_EQ(root.GetChildCount(), 2u);

        unsigned long where = 7;
        EXPECT_FALSE(root.GetIsChild(&root, where));
        EXPECT_EQ(where, 7u);
        // Matching is by IsEqual, so passing the stack duplicate removes and deletes the owned
        // node 2, not the argument.
        EXPECT_TRUE(root.RemoveChild(&duplicate));
        EXPECT_EQ(deleted, 2);
        EXPECT_FALSE(root.RemoveChild(&duplicate));
        // An index past the end is ignored. The suffix selects the overload that takes an index; a
        // plain 0 further down could also be read as a null pointer.
        root.RemoveChild(5ul);
        EXPECT_EQ(root.GetChild(5), nullptr);
        root.AddChild(new Numbered(3, &deleted));
        root.AddChild(new Numbered(4, &deleted));
        // Children after the removed one move down, so node 3 is now at index 0.
        root.RemoveChild(0ul);
        EXPECT_EQ(deleted, 3);
        EXPECT_EQ(dynamic_cast<Numbered*>(root.GetChild(0))->mN, 3);
    }
    EXPECT_EQ(deleted, 5) << "the root deletes what it still owns";
}

} // namespace
