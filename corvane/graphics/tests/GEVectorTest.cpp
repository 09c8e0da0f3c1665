/*
 * Checks 3D vector arithmetic and the table of quantized unit vectors that lets a direction be
 * stored as a 16-bit index. A direction is projected on a face of a cube with 41 x 41 grid points
 * per face; the index leads to a shared table entry, and callers get a pointer to it instead of a
 * copy. Vectors without an entry have index 65535 and lead to the one shared zero vector, so many
 * checks compare addresses. Saving writes the index and loading turns it back into the pointer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/graphics/tests/GETestFile.h"

namespace {

TEST(GEVector, ArithmeticAndProducts)
{
    const GEVector a(1.0f, 2.0f, 3.0f);
    const GEVector b(-4.0f, 0.5f, 2.0f);
    GEVector out;
    a.Add(b, out);
    EXPECT_EQ(out, GEVector(-3.0f, 2.5f, 5.0f));
    a.Subtract(b, out);
    EXPECT_EQ(out, GEVector(5.0f, 1.5f, 1.0f));
    a.Scale(-2.0f, out);
    EXPECT_EQ(out, GEVector(-2.0f, -4.0f, -6.0f));
    a.CrossProduct(b, out);
    // With these numbers the cross product is (2.5, -14, 8.5), and its dot product with a is 2.5 -
    // 28 + 25.5 = 0. All the values are exact in float, so no tolerance is needed.
    EXPECT_EQ(out, GEVector(2.0f * 2.0f - 3.0f * 0.5f, 3.0f * -4.0f - 1.0f * 2.0f, 1.0f * 0.5f - 2.0f * -4.0f));
    EXPECT_EQ(out.DotProduct(a), 0.0f);
    EXPECT_EQ(a.DotProduct(b), -4.0f + 1.0f + 6.0f);
    EXPECT_EQ(-a, GEVector(-1.0f, -2.0f, -3.0f));
    GEVector c = a;
    c += b;
    c -= b;
    EXPECT_EQ(c, a);
    // GetIsZero has no threshold: 1e-30 counts as non-zero and -0.0 as zero. Normalize does have
    // one, so a vector can be non-zero here and still normalize to zero.
    EXPECT_FALSE(GEVector(0.0f, -0.0f, 1e-30f).GetIsZero());
    EXPECT_TRUE(GEVector(0.0f, -0.0f, 0.0f).GetIsZero());
}

TEST(GEVector, NormalizeKeepsTinyVectorsZero)
{
    // Length 0.0001 still counts as tiny and gives zero, not (0, -1, 0). Callers must therefore
    // expect a zero vector from Normalize.
    struct Case {
        GEVector in;
        GEVector out;
    } cases[] = {
        {GEVector(0.00005f, 0.0f, 0.0f), GEVector(0.0f, 0.0f, 0.0f)},
        {GEVector(0.0f, -0.0001f, 0.0f), GEVector(0.0f, 0.0f, 0.0f)},
        {GEVector(3.0f, 0.0f, 4.0f), GEVector(0.6f, 0.0f, 0.8f)},
        {GEVector(0.0f, 0.0f, -2.0f), GEVector(0.0f, 0.0f, -1.0f)},
    };
    for (const Case& c : cases) {
        GEVector v = c.in;
        v.Normalize();
        EXPECT_NEAR(v.GetX(), c.out.GetX(), 1e-7f);
        EXPECT_NEAR(v.GetY(), c.out.GetY(), 1e-7f);
        EXPECT_NEAR(v.GetZ(), c.out.GetZ(), 1e-7f);
    }
}

TEST(GEVector, ApplyIsTheTransposeOfTheTransformationsApply)
{
    GETransformation yaw;
    yaw.SetOrientationYPR(1.5707964f, 0.0f, 0.0f);
    const GEVector x(1.0f, 0.0f, 0.0f);
    GEVector byVector, byTransformation;
    // The vector's own Apply uses the transposed orientation, for a rotation the opposite turn: x
    // goes to -y here but to +y through the transformation. Exchanging one call for the other
    // reverses the turn.
    x.Apply(yaw, byVector);
    yaw.Apply(x, byTransformation);
    EXPECT_NEAR(byVector.GetX(), 0.0f, 1e-6f);
    EXPECT_NEAR(byVector.GetY(), -1.0f, 1e-6f);
    EXPECT_NEAR(byTransformation.GetX(), 0.0f, 1e-6f);
    EXPECT_NEAR(byTransformation.GetY(), 1.0f, 1e-6f);

    GETransformation moved;
    moved.SetPosition(5.0f, 6.0f, 7.0f);
    GEVector v(1.0f, 2.0f, 3.0f), out;
    v.Apply(moved, out);
    EXPECT_EQ(out, v);
}

TEST(GEVector, ConvertIntoColor)
{
    GEColor c;
    // Each component c becomes (c + 1) / 2. Nothing is clamped: 3 gives 2 and -3 gives -1, outside
    // the usual colour range.
    GEVector(-1.0f, 0.0f, 1.0f).ConvertIntoColor(c);
    EXPECT_EQ(c, GEColor(0.0f, 0.5f, 1.0f));
    GEVector(3.0f, -3.0f, 0.5f).ConvertIntoColor(c);
    EXPECT_EQ(c, GEColor(2.0f, -1.0f, 0.75f));
}

TEST(GEQuantizedVector, NamedEntries)
{
    // The index is 246 * row + 41 * face + column, with 246 = 6 * 41. A grid coordinate of 0 is
    // step 20 and 1 is step 40, so +Z is 4920 + 205 + 20 = 5145. Length does not matter above the
    // tiny limit, as (0, -3, 0) shows.
    struct Case {
        GEVector v;
        unsigned short index;
    } cases[] = {
        {GEVector(0.0f, 0.0f, 1.0f), 246 * 20 + 41 * 5 + 20},
        {GEVector(1.0f, 1.0f, 0.0f), 246 * 40 + 41 * 4 + 20},  // edge of +X and +Y: +Y is tried first
        {GEVector(0.0f, 0.0f, -1.0f), 246 * 20 + 41 * 2 + 20},
        {GEVector(-1.0f, 0.0f, 0.0f), 246 * 20 + 41 * 0 + 20},
        {GEVector(0.0f, -3.0f, 0.0f), 246 * 20 + 41 * 1 + 20},
        {GEVector(1.0f, 1.0f, 1.0f), 246 * 40 + 41 * 5 + 40},  // the corner: +Z wins
        {GEVector(0.00005f, 0.0f, 0.0f), 65535},
        {GEVector(0.0001f, -0.0001f, 0.0001f), 65535},
        {GEVector(0.0f, 0.0f, 0.0f), 65535},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.GetQuantizedVersionIndex(), c.index) << c.v.GetX() << " " << c.v.GetY() << " " << c.v.GetZ();
    }
    const GEVector* up = GEVector::GetQuantizedVector(5145);
    EXPECT_NEAR(up->GetX(), 0.0f, 1e-6f);
    EXPECT_NEAR(up->GetY(), 0.0f, 1e-6f);
    EXPECT_NEAR(up->GetZ(), 1.0f, 1e-6f);
    EXPECT_EQ(GEVector(0.0f, 0.0f, 1.0f).GetQuantizedVersion(), up);
    EXPECT_EQ(GEVector(0.0f, 0.0f, 0.0f).GetQuantizedVersion(), &GEVector::sZeroVector);
}

TEST(GEQuantizedVector, IndicesOutsideTheTableGiveTheZeroVector)
{
    // Six faces of 41 x 41 points make 10086 entries, so 10085 is the last valid index. Larger
    // ones must not reach into the table.
    for (unsigned short index : {10086, 10087, 60000, 65534, 65535}) {
        EXPECT_EQ(GEVector::GetQuantizedVector(index), &GEVector::sZeroVector) << index;
    }
    EXPECT_NE(GEVector::GetQuantizedVector(10085), &GEVector::sZeroVector);
    EXPECT_TRUE(GEVector::sZeroVector.GetIsZero());
}

TEST(GEQuantizedVector, NonFiniteVectorsHaveNoEntry)
{
    // Converting NaN or infinity to an integer is undefined in C++, so such vectors have to be
    // turned away before a grid step is computed.
    const float inf = INFINITY;
    for (const GEVector& v : {GEVector(NAN, 0.0f, 1.0f), GEVector(inf, 0.0f, 0.0f), GEVector(0.0f, -inf, NAN)}) {
        EXPECT_EQ(v.GetQuantizedVersionIndex(), 65535);
        EXPECT_EQ(v.GetQuantizedVersion(), &GEVector::sZeroVector);
    }
}

// Every entry is a unit vector whose own lookup finds it again (an entry on
// a cube edge may be found under the neighbouring face, with the same value).
TEST(GEQuantizedVector, EveryEntryDecodesToItself)
{
    for (unsigned n = 0; n < GEVector::kQuantizedVectorCount; ++n) {
        const GEVector* v = GEVector::GetQuantizedVector(static_cast<unsigned short>(n));
        ASSERT_NEAR(v->GetMagnitude(), 1.0f, 1e-6f) << n;
        const GEVector* again = GEVector::GetQuantizedVector(v->GetQuantizedVersionIndex());
        ASSERT_NEAR(again->GetX(), v->GetX(), 1e-6f) << n;
        ASSERT_NEAR(again->GetY(), v->GetY(), 1e-6f) << n;
        ASSERT_NEAR(again->GetZ(), v->GetZ(), 1e-6f) << n;
        ASSERT_EQ(v->GetQuantizedVersion(), GEVector::GetQuantizedVector(v->GetQuantizedVersionIndex())) << n;
    }
}

// Directions over the whole sphere land on an entry no farther away than half
// a grid cell's diagonal at the middle of a face, atan(0.025 * sqrt 2).
TEST(GEQuantizedVector, DirectionsOverTheSphereStayWithinHalfACell)
{
    // Grid points are 0.05 apart, so half a step is 0.025 along each side; the bound comes to
    // about 0.035 radians, or 2 degrees, plus a little for rounding.
    const double bound = std::atan(0.025 * std::sqrt(2.0)) + 1e-4;
    double worst = 0.0;
    for (int i = 0; i <= 180; ++i) {
        const double polar = M_PI * i / 180.0;
        for (int j = 0; j < 360; ++j) {
            const double azimuth = 2.0 * M_PI * j / 360.0;
            GEVector v(static_cast<float>(std::sin(polar) * std::cos(azimuth)),
                       static_cast<float>(std::sin(polar) * std::sin(azimuth)), static_cast<float>(std::cos(polar)));
            v.Normalize();
            const unsigned short index = v.GetQuantizedVersionIndex();
            ASSERT_LT(index, GEVector::kQuantizedVectorCount);
            const GEVector* q = GEVector::GetQuantizedVector(index);
            ASSERT_EQ(q, v.GetQuantizedVersion());
            // Rounding can push the product just past 1, where acos gives NaN. std::max would then
            // keep the old worst value and hide the bad sample, so the clamp is needed.
            const double cosine = std::clamp(static_cast<double>(v.DotProduct(*q)), -1.0, 1.0);
            worst = std::max(worst, std::acos(cosine));
        }
    }
    EXPECT_LE(worst, bound);
    EXPECT_GT(worst, 0.01);  // the grid is coarse: the table is really used
}

TEST(GEQuantizedVector, IndexSavedFormRoundTrips)
{
    GETestFile file;
    const GEVector normals[] = {GEVector(0.0f, 0.0f, 1.0f), GEVector(0.0f, 0.0f, 0.0f), GEVector(0.6f, 0.0f, -0.8f)};
    for (const GEVector& n : normals) ASSERT_EQ(n.SaveQuantizedIndex(file), 0);
    ASSERT_EQ(file.mBytes.size(), 6u);
    // Two bytes per index, low byte first: 5145 is 20 * 256 + 25, stored as 25 and 20. The zero
    // vector is stored as 65535, two bytes of 0xFF.
    EXPECT_EQ(file.mBytes[0], 5145 & 0xFF);
    EXPECT_EQ(file.mBytes[1], 5145 >> 8);
    EXPECT_EQ(file.mBytes[2], 0xFF);
    EXPECT_EQ(file.mBytes[3], 0xFF);
    file.Rewind();
    for (const GEVector& n : normals) {
        const GEVector* loaded = nullptr;
        ASSERT_EQ(GEVector::LoadQuantizedIndex(file, loaded), 0);
        EXPECT_EQ(loaded, n.GetQuantizedVersion());
    }
    // A failed read leaves the pointer alone.
    const GEVector* kept = &GEVector::sZeroVector;
    // The three loads above used up all six bytes, so this read finds none and returns 18.
    EXPECT_EQ(GEVector::LoadQuantizedIndex(file, kept), 18);
    EXPECT_EQ(kept, &GEVector::sZeroVector);
}

TEST(GEQuantizedVector, StoredIndicesPastTheTableLoadAsZero)
{
    for (unsigned short stored : {10086, 60000, 65535}) {
        GETestFile file;
        // The bytes are laid down by hand, since saving a vector yields a table index or 65535,
        // not 10086 or 60000. Loading such a value succeeds with 0 and gives the zero vector.
        file.mBytes = {static_cast<unsigned char>(stored & 0xFF), static_cast<unsigned char>(stored >> 8)};
        const GEVector* loaded = nullptr;
        ASSERT_EQ(GEVector::LoadQuantizedIndex(file, loaded), 0);
        EXPECT_EQ(loaded, &GEVector::sZeroVector) << stored;
    }
}

TEST(GEQuantizedVector, ClosedFilesAreRefused)
{
    GETestFile file;
    file.mOpen = false;
    const GEVector* loaded = nullptr;
    EXPECT_EQ(GEVector::LoadQuantizedIndex(file, loaded), 4);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ(GEVector(1.0f, 0.0f, 0.0f).SaveQuantizedIndex(file), 4);
    // Both calls return 4 before touching the file, so a closed file sees no read or write.
    EXPECT_EQ(file.mCalls, 0u);
}

} // namespace
