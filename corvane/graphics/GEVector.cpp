/*
 * Turns directions into entries of a fixed table of unit vectors and back, so that a normal can be
 * kept as an index or as a pointer into the table. A direction is traced from the origin onto a
 * cube face, and the grid point nearest the hit names the entry. sZeroVector and index 65535 stand
 * for a vector with no direction. The file methods return 4 when the file is not open.
 */
#include "corvane/graphics/GEVector.h"

#include <array>
#include <cmath>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFile.h"
#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GE3DPlane.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEByteOrder.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GETransformation.h"

// The table of quantised unit vectors: the points of a 41 x 41 grid on each
// face of the cube [-1, 1]^3, normalised. Entry 246 i + 41 f + j is grid
// point (i, j) of face f; faces are -X, -Y, -Z, +X, +Y, +Z, and each face's
// plane passes through the unit point on its axis with that point as normal.
struct GEVector::QuantizedVectorArray {
    // Six faces of 41 x 41 points make 10086 entries; the last index is 246 x 40 + 41 x 5 + 40 =
    // 10085.
    std::array<GEVector, GEVector::kQuantizedVectorCount> mVectors;
    std::array<GE3DPlane, 6> mFaces;

    QuantizedVectorArray()
    {
        static const float kAxes[6][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int f = 0; f < 6; ++f) {
            const GEVector n(kAxes[f][0], kAxes[f][1], kAxes[f][2]);
            mFaces[f].Define(GE3DPoint(n), n);
        }
        for (int i = 0; i <= 40; ++i) {
            const float ai = static_cast<float>(i) * 0.05f - 1.0f;
            for (int j = 0; j <= 40; ++j) {
                const float aj = static_cast<float>(j) * 0.05f - 1.0f;
                // On each face i runs along the first free axis and j along the second, x before y
                // before z. FindQuantizedIndex picks u and w in the same order, so the two must
                // change together.
                const GEVector entries[6] = {GEVector(-1.0f, ai, aj), GEVector(ai, -1.0f, aj),
                                             GEVector(ai, aj, -1.0f), GEVector(1.0f, ai, aj),
                                             GEVector(ai, 1.0f, aj),  GEVector(ai, aj, 1.0f)};
                for (int f = 0; f < 6; ++f) {
                    GEVector v = entries[f];
                    v.Normalize();
                    mVectors[246 * i + 41 * f + j] = v;
                }
            }
        }
    }
};

namespace {

const GEVector::QuantizedVectorArray& QuantizedTable()
{
    // Built on the first call, so static objects in other source files can reach the table before
    // sQuantizedVectorArray is bound.
    static const GEVector::QuantizedVectorArray table;
    return table;
}

// Face numbers in the table's order.
enum { kFaceMinusX, kFaceMinusY, kFaceMinusZ, kFacePlusX, kFacePlusY, kFacePlusZ };

int GridIndex(float c)
{
    // Maps -1 to 1 onto 0 to 40 and rounds to the nearest grid line: 0.03 gives 20.6, then
    // floor(21.1) = 21, whose grid value is 0.05.
    const float scaled = (c + 1.0f) * 0.5f * 40.0f;
    return static_cast<int>(std::floor(scaled + 0.5f));
}

} // namespace

// Constant initialisation makes it usable before any dynamic initialiser runs. Its address matters
// too, as SaveQuantizedIndex recognises the zero vector by it.
constinit const GEVector GEVector::sZeroVector(0.0f, 0.0f, 0.0f);
const GEVector::QuantizedVectorArray& GEVector::sQuantizedVectorArray = QuantizedTable();

GEVector::GEVector(const GE3DPoint& p) : mX(p.GetX()), mY(p.GetY()), mZ(p.GetZ()) {}

void GEVector::Apply(const GETransformation& t, GEVector& out) const
{
    const float* m = t.GetData();
    // Copied first so that out may be this vector.
    const float x = mX, y = mY, z = mZ;
    out.SetXYZ(m[0] * x + m[1] * y + m[2] * z, m[4] * x + m[5] * y + m[6] * z, m[8] * x + m[9] * y + m[10] * z);
}

void GEVector::ConvertIntoColor(GEColor& out) const
{
    out.SetRed((mX + 1.0f) * 0.5f);
    out.SetGreen((mY + 1.0f) * 0.5f);
    out.SetBlue((mZ + 1.0f) * 0.5f);
}

unsigned short GEVector::FindQuantizedIndex() const
{
    const QuantizedVectorArray& table = QuantizedTable();
    int candidates[6];
    int count = 0;
    // The first face that is hit wins, so this order decides which face takes a direction on a
    // shared edge. Changing it would change the indices of such directions.
    if (mZ >= 0.0f) candidates[count++] = kFacePlusZ;
    if (mY >= 0.0f) candidates[count++] = kFacePlusY;
    if (mX >= 0.0f) candidates[count++] = kFacePlusX;
    if (mX < 0.0f) candidates[count++] = kFaceMinusX;
    if (mY < 0.0f) candidates[count++] = kFaceMinusY;
    candidates[count++] = kFaceMinusZ;

    const GE3DLine ray(GE3DPoint(0.0f, 0.0f, 0.0f), *this);
    for (int k = 0; k < count; ++k) {
        const int f = candidates[k];
        float t = 0.0f;
        // A plane behind the origin gives a negative t and is skipped; the negated test also
        // rejects a NaN.
        if (!ray.Intersects(table.mFaces[f], t) || !(t > 0.0f)) continue;
        float u, w;
        switch (f) {
        case kFaceMinusZ:
        case kFacePlusZ:
            u = t * mX;
            w = t * mY;
            break;
        case kFaceMinusY:
        case kFacePlusY:
            u = t * mX;
            w = t * mZ;
            break;
        default:
            u = t * mY;
            w = t * mZ;
            break;
        }
        // The hit must lie on the face's square and not just in its plane, which also keeps
        // GridIndex within 0 to 40. For (0, 0, 1) face +Z is hit at u = w = 0, giving 246 x 20 +
        // 41 x 5 + 20 = 5145.
        if (u >= -1.0f && u <= 1.0f && w >= -1.0f && w <= 1.0f) {
            return static_cast<unsigned short>(246 * GridIndex(u) + 41 * f + GridIndex(w));
        }
    }
    // Only a nonzero direction within the parallel tolerance of every face
    // gets here: callers pass unit vectors or the exact zero vector.
    const GEVector* theQuantizedVector = nullptr;
    ES_VERIFY(theQuantizedVector != NULL);
    return kZeroVectorIndex;
}

const GEVector* GEVector::GetQuantizedVersion() const
{
    // NaN fails both comparisons, so a vector of three NaNs counts as zero here already.
    if (!(mX < 0.0f || mX > 0.0f || mY < 0.0f || mY > 0.0f || mZ < 0.0f || mZ > 0.0f)) return &sZeroVector;
    // A component that is not finite (a damaged normal) has no direction.
    if (!std::isfinite(mX) || !std::isfinite(mY) || !std::isfinite(mZ)) return &sZeroVector;
    return &QuantizedTable().mVectors[FindQuantizedIndex()];
}

unsigned short GEVector::GetQuantizedVersionIndex() const
{
    const auto small = [](float c) { return c >= -0.0001f && c <= 0.0001f; };
    if (small(mX) && small(mY) && small(mZ)) return kZeroVectorIndex;
    if (!std::isfinite(mX) || !std::isfinite(mY) || !std::isfinite(mZ)) return kZeroVectorIndex;
    return FindQuantizedIndex();
}

const GEVector* GEVector::GetQuantizedVector(unsigned short index)
{
    if (index >= kQuantizedVectorCount) return &sZeroVector;
    // The pointer refers to the shared static table, so callers must not free it.
    return &QuantizedTable().mVectors[index];
}

long GEVector::Load(FSFile& file)
{
    if (!file.GetIsOpen()) return 4;
    unsigned char block[12];
    const long result = file.Read(block, sizeof block);
    if (result != 0) return result;
    // Assigned after all twelve bytes have arrived, so a failed read leaves the vector as it was.
    mX = GEByteOrder::GetFloat(block);
    mY = GEByteOrder::GetFloat(block + 4);
    mZ = GEByteOrder::GetFloat(block + 8);
    return 0;
}

long GEVector::Save(FSFile& file) const
{
    if (!file.GetIsOpen()) return 4;
    unsigned char block[12];
    GEByteOrder::PutFloat(block, mX);
    GEByteOrder::PutFloat(block + 4, mY);
    GEByteOrder::PutFloat(block + 8, mZ);
    return file.Write(block, sizeof block);
}

long GEVector::LoadQuantizedIndex(FSFile& file, const GEVector*& vector)
{
    if (!file.GetIsOpen()) return 4;
    unsigned char block[2];
    const long result = file.Read(block, sizeof block);
    if (result != 0) return result;
    vector = GetQuantizedVector(GEByteOrder::GetU16(block));
    return 0;
}

long GEVector::SaveQuantizedIndex(FSFile& file) const
{
    if (!file.GetIsOpen()) return 4;
    const GEVector* q = GetQuantizedVersion();
    // The index is the entry's distance from the start of the table. sZeroVector lies outside that
    // array, so it must be ruled out before the subtraction.
    const unsigned short index =
        q == &sZeroVector ? kZeroVectorIndex
                          : static_cast<unsigned short>(q - QuantizedTable().mVectors.data());
    unsigned char block[2];
    GEByteOrder::PutU16(block, index);
    return file.Write(block, sizeof block);
}
