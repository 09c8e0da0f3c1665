/*
 * Checks where ZVFormation places units and which way they face, for the eight kinds that Create
 * accepts: lines (0 to 3), wedges (4 and 5) and circles (6 and 7). A test makes a formation, sets
 * its position, heading or orientation and passes a unit list to ComputeEndPoints, which fills a
 * list of end points in unit order. With the last argument true, the call works on a list that an
 * earlier call has filled. S in the comments is the scale derived from the units' sizes and radii,
 * by which the spacing is multiplied. A digest over many unit counts finally pins down the exact
 * bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "halvenmoor/world/ZVFormation.h"

namespace {

struct Release {
    // Formations are reference counted and start with one reference, so the holder gives that one
    // back instead of deleting the object.
    void operator()(ZVFormation* f) const { f->Dereference(); }
};
using FormationPtr = std::unique_ptr<ZVFormation, Release>;

FormationPtr Make(uint32_t kind)
{
    return FormationPtr(ZVFormation::Create(kind));
}

std::vector<ZVFormationUnit> Units(size_t n, float size = 1.0f, float radius = 0.0f)
{
    std::vector<ZVFormationUnit> units(n);
    for (size_t i = 0; i < n; ++i) {
        // Made-up addresses, distinct and not null, that serve as identities. They may be compared
        // but never dereferenced, so ComputeEndPoints must work from the sizes and radii alone.
        units[i].mUnit = reinterpret_cast<RTSUnit*>(uintptr_t(0x1000 + 16 * i));
        units[i].mFormationSize = size;
        units[i].mRadius = radius;
    }
    return units;
}

}  // namespace

TEST(ZVFormation, KindsAndEmptyLists)
{
    // Kinds run from 0 to 7; 8 is the first value refused, with a null result.
    EXPECT_EQ(ZVFormation::Create(8), nullptr);
    EXPECT_EQ(ZVFormation::Create(0xffffffffu), nullptr);
    for (uint32_t kind = 0; kind < 8; ++kind) {
        FormationPtr f = Make(kind);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->mKind, kind);
        EXPECT_EQ(f->GetReferenceCount(), 1u);
        EXPECT_EQ(f->mOption, 1);
        // Starts with three stale points to show that an empty unit list clears the output rather
        // than leaving it alone.
        std::vector<ZVFormationEndPoint> points(3);
        f->ComputeEndPoints({}, points, false);
        EXPECT_TRUE(points.empty()) << kind;
    }
}

TEST(ZVFormation, SingleUnitInShortAndLongLines)
{
    FormationPtr shortLine = Make(0);
    FormationPtr longLine = Make(1);
    shortLine->mPosition = longLine->mPosition = GE3DPoint(10.0f, 20.0f, 1.0f);
    shortLine->mHeading = longLine->mHeading = 0.25f;
    std::vector<ZVFormationEndPoint> points;
    const std::vector<ZVFormationUnit> one = Units(1, 1.0f, 2.0f);  // S is the radius 2
    shortLine->ComputeEndPoints(one, points, false);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_FLOAT_EQ(points[0].mPosition.GetX(), 10.0f);
    EXPECT_FLOAT_EQ(points[0].mPosition.GetY(), 20.0f);
    EXPECT_EQ(points[0].mUnit, one[0].mUnit);
    EXPECT_FLOAT_EQ(points[0].mFacing, 0.25f);
    // The same vector is used again, so the size of 1 below also shows that old points are
    // replaced, not appended to.
    longLine->ComputeEndPoints(one, points, false);
    ASSERT_EQ(points.size(), 1u);
    // The long line puts its first unit half a spacing to the left: 10 - 0.5 x 1 x 2 = 9, where
    // the short line leaves it on the position itself.
    EXPECT_FLOAT_EQ(points[0].mPosition.GetX(), 10.0f - 0.5f * 1.0f * 2.0f);
}

TEST(ZVFormation, LineRowsColumnsGapAndStagger)
{
    // Sizes 1 give S = (n - 1) / n; radius 1 makes S exactly 1.
    const std::vector<ZVFormationUnit> thirty = Units(30, 1.0f, 1.0f);
    struct Case {
        uint32_t kind;
        float spacing;
        float stagger;
    };
    for (const Case c : {Case{0, 1.0f, 0.0f}, Case{3, 1.5f, 0.75f}}) {
        FormationPtr f = Make(c.kind);
        std::vector<ZVFormationEndPoint> points;
        f->ComputeEndPoints(thirty, points, false);
        ASSERT_EQ(points.size(), 30u);
        const float rowDepth[6] = {0, 1, 2, 3, 4, 6};  // an empty row before the sixth
        const float shifted[6] = {0, 1, 0, 1, 0, 0};     // the sixth is row number 7
        // Columns fill from the middle outwards, left before right.
        const float columns[5] = {0, -1, 1, -2, 2};
        for (size_t i = 0; i < 30; ++i) {
            // Five units to a row. For kind 3, unit 7 is in row 1, column 2: x = 1 x 1.5 + 0.75 =
            // 2.25 and y = -1.5. Unit 25 opens the sixth row at y = -6 x 1.5 = -9.
            const size_t row = i / 5;
            EXPECT_FLOAT_EQ(points[i].mPosition.GetY(), -rowDepth[row] * c.spacing) << c.kind << " " << i;
            EXPECT_FLOAT_EQ(points[i].mPosition.GetX(), columns[i % 5] * c.spacing + shifted[row] * c.stagger)
                << c.kind << " " << i;
        }
    }
    // The stagger is not scaled by S.
    FormationPtr f = Make(3);
    std::vector<ZVFormationEndPoint> points;
    f->ComputeEndPoints(Units(6, 1.0f, 3.0f), points, false);
    // The sixth unit is the first of the second row. S is 3 here, so its depth is 1.5 x 3 = 4.5,
    // while the shift stays 0.75 instead of growing to 2.25.
    EXPECT_FLOAT_EQ(points[5].mPosition.GetX(), 0.75f);
    EXPECT_FLOAT_EQ(points[5].mPosition.GetY(), -4.5f);
}

TEST(ZVFormation, LineScaleSkipsTheFirstUnitAndTurnsWithTheOrientation)
{
    FormationPtr f = Make(0);
    std::vector<ZVFormationUnit> units = Units(2, 0.0f);
    units[0].mFormationSize = 100.0f;  // not counted
    units[1].mFormationSize = 4.0f;    // S = 4 / 2
    // A quarter turn in radians.
    f->mOrientation.SetOrientationYPR(1.5707964f, 0.0f, 0.0f);
    std::vector<ZVFormationEndPoint> points;
    f->ComputeEndPoints(units, points, false);
    ASSERT_EQ(points.size(), 2u);
    GEVector expected;
    // Before turning, unit 1 stands one column to the left, at spacing 1 x S = 2.
    f->mOrientation.Apply(GEVector(-2.0f, 0.0f, 0.0f), expected);
    EXPECT_NEAR(points[1].mPosition.GetX(), expected.GetX(), 1e-5f);
    EXPECT_NEAR(points[1].mPosition.GetY(), expected.GetY(), 1e-5f);
    // The turned offset lies along Y. Taking the absolute value leaves open which way a positive
    // yaw turns, and makes sure that the comparison above is not between two unturned points.
    EXPECT_NEAR(std::fabs(expected.GetY()), 2.0f, 1e-5f);
}

TEST(ZVFormation, RepositionKeepsUnitsAndRewritesPositions)
{
    FormationPtr f = Make(0);
    std::vector<ZVFormationEndPoint> points;
    const std::vector<ZVFormationUnit> units = Units(7, 2.0f);
    f->ComputeEndPoints(units, points, false);
    // A facing that the formation would not compute itself (its heading is unset here), so finding
    // 9 afterwards proves that repositioning left it alone.
    for (ZVFormationEndPoint& p : points) p.mFacing = 9.0f;
    f->mPosition = GE3DPoint(5.0f, 5.0f, 0.0f);
    f->ComputeEndPoints(units, points, true);
    ASSERT_EQ(points.size(), 7u);
    // S = (5 x 2) / 4 = 2.5 for the first row; the second row's average 2 is not larger.
    EXPECT_FLOAT_EQ(points[1].mPosition.GetX(), 5.0f - 2.5f);
    // Unit 5 opens the second row, one spacing of 2.5 behind the new position.
    EXPECT_FLOAT_EQ(points[5].mPosition.GetY(), 5.0f - 2.5f);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(points[i].mUnit, units[i].mUnit);
        EXPECT_FLOAT_EQ(points[i].mFacing, 9.0f);
    }
    // Circles leave a repositioned list alone.
    FormationPtr circle = Make(6);
    std::vector<ZVFormationEndPoint> before = points;
    circle->ComputeEndPoints(units, points, true);
    // Compares the raw bytes, so even a recomputed position that differs in the last bit would
    // show.
    EXPECT_EQ(std::memcmp(&points[3].mPosition, &before[3].mPosition, sizeof(GE3DPoint)), 0);
}

TEST(ZVFormation, WedgeTipsAndArms)
{
    FormationPtr deep = Make(4);
    auto* wedge = static_cast<ZVFWedge*>(deep.get());
    // The depth is the cotangent of half the opening angle: 22.5 degrees gives 2.4142 for kind 4,
    // and 40 degrees gives 1.1918 for kind 5.
    EXPECT_NEAR(wedge->mWedgeDepth, 2.4142134f, 1e-5f);
    EXPECT_NEAR(static_cast<ZVFWedge*>(Make(5).get())->mWedgeDepth, 1.1917535f, 1e-5f);

    std::vector<ZVFormationEndPoint> points;
    std::vector<ZVFormationUnit> units = Units(12, 1.0f);
    // One larger unit in the middle of the list sets the scale to 2 for the whole wedge; an
    // average would stay close to 1.
    units[4].mFormationSize = 2.0f;  // S is the largest size
    deep->mHeading = -1.0f;
    deep->ComputeEndPoints(units, points, false);
    ASSERT_EQ(points.size(), 12u);
    EXPECT_FLOAT_EQ(points[0].mPosition.GetX(), 0.0f);
    EXPECT_FLOAT_EQ(points[0].mPosition.GetY(), 0.0f);
    // One step along an arm at 22.5 degrees (0.3926991 radians), scaled by S = 2: about 0.765
    // sideways and 1.848 back.
    const float sx = std::sin(0.3926991f) * 2.0f, sy = std::cos(0.3926991f) * 2.0f;
    for (int pair = 1; pair <= 5; ++pair) {
        // After the tip, odd units go left and even ones right. Pair 3 is units 5 and 6, at x =
        // -2.296 and 2.296, y = -5.543.
        const size_t l = size_t(2 * pair - 1), r = size_t(2 * pair);
        EXPECT_NEAR(points[l].mPosition.GetX(), -sx * pair, 1e-4f);
        EXPECT_NEAR(points[l].mPosition.GetY(), -sy * pair, 1e-4f);
        EXPECT_NEAR(points[r].mPosition.GetX(), sx * pair, 1e-4f);
        EXPECT_NEAR(points[r].mPosition.GetY(), -sy * pair, 1e-4f);
    }
    // The twelfth unit alone on the second tip.
    EXPECT_FLOAT_EQ(points[11].mPosition.GetX(), 0.0f);
    // A wedge is full with its tip and five pairs, 11 units, so the next tip starts one depth
    // further back, at -2 x 2.4142 = -4.828.
    EXPECT_NEAR(points[11].mPosition.GetY(), -2.0f * wedge->mWedgeDepth, 1e-5f);
    for (const ZVFormationEndPoint& p : points) EXPECT_FLOAT_EQ(p.mFacing, -1.0f);
}

TEST(ZVFormation, CirclesPlaceOneTurnAndFaceByMode)
{
    FormationPtr inward = Make(6);
    FormationPtr outward = Make(7);
    std::vector<ZVFormationEndPoint> points;
    inward->mPosition = GE3DPoint(3.0f, 4.0f, 0.0f);
    // A lone unit stands on the centre itself, with no radius, and faces 0.
    inward->ComputeEndPoints(Units(1), points, false);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_FLOAT_EQ(points[0].mPosition.GetX(), 3.0f);
    EXPECT_FLOAT_EQ(points[0].mFacing, 0.0f);

    // Two units: radius max(2 / 2 pi, 0.5); unit 1 at angle pi, unit 0 at 2 pi.
    inward->mPosition = GE3DPoint(0.0f, 0.0f, 0.0f);
    // 2 / 2 pi is about 0.318, so the lower limit of 0.5 decides. Angles count from the positive Y
    // axis, which puts unit 0 at (0, 0.5) and unit 1 at (0, -0.5).
    inward->ComputeEndPoints(Units(2), points, false);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[0].mPosition.GetX(), 0.0f, 1e-5f);
    EXPECT_NEAR(points[0].mPosition.GetY(), 0.5f, 1e-5f);
    EXPECT_NEAR(points[1].mPosition.GetX(), 0.0f, 1e-5f);
    EXPECT_NEAR(points[1].mPosition.GetY(), -0.5f, 1e-5f);
    // Inward faces the centre, outward away from it.
    EXPECT_NEAR(std::fabs(points[0].mFacing), 3.1415927f, 1e-5f);
    // Facing pi and -pi are the same direction, hence the absolute value above. Unit 1 stands
    // below the centre and looks up along Y, which is facing 0.
    EXPECT_NEAR(points[1].mFacing, 0.0f, 1e-5f);
    outward->ComputeEndPoints(Units(2), points, false);
    EXPECT_NEAR(points[0].mFacing, 0.0f, 1e-5f);

    // Forty units of size 1: radius 40 / 2 pi, all on it.
    outward->ComputeEndPoints(Units(40), points, false);
    ASSERT_EQ(points.size(), 40u);
    for (const ZVFormationEndPoint& p : points)
        EXPECT_NEAR(std::hypot(p.mPosition.GetX(), p.mPosition.GetY()), 40.0f / 6.2831855f, 1e-4f);
}

namespace {

// FNV-1a over the bits of every end point of 0 to 60 units of mixed sizes.
uint64_t EndPointDigest(uint32_t kind)
{
    uint64_t hash = 1469598103934665603ull;
    const auto add = [&hash](float value) {
        uint32_t bits;
        // Works on the bits, not the value, so a change in the last place or in the sign of a zero
        // alters the digest.
        std::memcpy(&bits, &value, 4);
        for (int b = 0; b < 4; ++b) {
            // Bytes are taken by shifting, lowest first, which keeps the result independent of the
            // host's byte order.
            hash ^= (bits >> (8 * b)) & 0xffu;
            hash *= 1099511628211ull;
        }
    };
    // One formation serves all 61 unit counts, so state carried over from one call to the next
    // would also change the digest.
    FormationPtr f = Make(kind);
    f->mPosition = GE3DPoint(31.5f, 47.25f, 2.0f);
    f->mHeading = 0.8f;
    f->mOrientation.SetOrientationYPR(0.8f, 0.0f, 0.0f);
    for (size_t n = 0; n <= 60; ++n) {
        std::vector<ZVFormationUnit> units = Units(n);
        for (size_t i = 0; i < n; ++i) {
            // The sizes repeat as 0.5, 1.1, 1.7, 0.8, 1.4 and the radii as 0.25, 0.75, 1.25, so
            // neighbours differ and the order of the units matters.
            units[i].mFormationSize = 0.5f + float((i * 7) % 5) * 0.3f;
            units[i].mRadius = 0.25f + float(i % 3) * 0.5f;
        }
        std::vector<ZVFormationEndPoint> points;
        f->ComputeEndPoints(units, points, false);
        // The second call repositions the list just filled, and the hash covers the points as they
        // stand after both calls.
        f->ComputeEndPoints(units, points, true);
        for (const ZVFormationEndPoint& p : points) {
            add(p.mPosition.GetX());
            add(p.mPosition.GetY());
            add(p.mPosition.GetZ());
            add(p.mFacing);
        }
    }
    return hash;
}

}  // namespace

// The end points are part of the lock-step simulation: any change of order
// or rounding shows here, and GCC and Clang builds must agree.
TEST(ZVFormation, EndPointsOfEveryKindMatchTheRecordedDigest)
{
    // Indexed by kind. A mismatch prints the digest computed now, in hexadecimal, beside the kind.
    const uint64_t expected[8] = {0xf876ede471941f5full, 0x82fd39abbf3f8f3bull, 0x40635c39b0063c28ull, 0x5c5ed5de02717eccull,
                                  0x3b054e54f212eee0ull, 0x1e662a0f71a52fe6ull, 0x3d8b56293bb24cfaull, 0x5a19d1aaf9b20cffull};
    for (uint32_t kind = 0; kind < 8; ++kind)
        EXPECT_EQ(EndPointDigest(kind), expected[kind]) << "kind " << kind << ": 0x" << std::hex << EndPointDigest(kind);
}
