/*
 * Builds, combines, inverts and stores 4x4 row-vector transformations. Full products go through
 * Multiply4, where the left factor acts first, so the side on which a factor is passed decides
 * whether it takes effect before or after the existing transformation. The angle setters end in
 * one template that multiplies three elementary turns and writes just the nine orientation
 * elements, so Rotate and Revolve start from an identity temporary. Several methods gather their
 * results or inputs in locals first, because the output may be the object itself.
 */
#include "corvane/graphics/GETransformation.h"

#include <bit>
#include <cstdint>

#include "corvane/file/FSFile.h"
#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GE3DPlane.h"
#include "corvane/graphics/GEByteOrder.h"
#include "corvane/graphics/GEOrientation.h"
#include "corvane/graphics/GETrig.h"

namespace {

// Orders of composition: the factors of the product from right to left, so
// the first letter's turn acts first on a row vector.
enum Order { kYPR, kYRP, kPYR, kPRY, kRPY, kRYP };

struct Matrix3 {
    float m[3][3];
};

Matrix3 Multiply(const Matrix3& a, const Matrix3& b)
{
    Matrix3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    }
    return r;
}

// out = a x b for full 4x4 matrices, row by row; out may be a or b.
void Multiply4(const float* a, const float* b, float* out)
{
    // Rotate and Scale pass mM as both a and out, and Revolve passes it as both b and out. Writing
    // straight to out would replace elements that later sums still read.
    float r[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
        }
    }
    for (int k = 0; k < 16; ++k) out[k] = r[k];
}

} // namespace

GETransformation::GETransformation(const float elements[4][4])
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) mM[4 * r + c] = elements[r][c];
    }
}

void GETransformation::MakeIdentity()
{
    for (int k = 0; k < 16; ++k) mM[k] = (k % 5 == 0) ? 1.0f : 0.0f;
}

void GETransformation::MultiplyFully(const GETransformation& other, GETransformation& out) const
{
    // The argument goes in as the left factor, so other acts on a point first and this
    // transformation second.
    Multiply4(other.mM, mM, out.mM);
}

void GETransformation::Apply(const GE3DLine& line, GE3DLine& out) const
{
    GE3DPoint p;
    Apply(line.GetPoint(), p);
    GEVector d;
    Apply(line.GetDirection(), d);
    out.Define(p, d);
}

void GETransformation::Apply(const GE3DPlane& plane, GE3DPlane& out) const
{
    GE3DPoint p;
    Apply(plane.GetPoint(), p);
    GEVector n;
    Apply(plane.GetNormal(), n);
    out.Define(p, n);
}

// Equals R x M with the R of SetOrientation. A turn about y mixes just rows 0 and 2, so row 1 and
// the translation are copied. With c = 0 and s = 1 the new row 0 is the old row 2, and the new row
// 2 is the old row 0 negated.
void GETransformation::ApplyRoll(float angle, GETransformation& out) const
{
    const float c = GETableCos(angle);
    const float s = GETableSin(angle);
    float r[16];
    for (int k = 0; k < 16; ++k) r[k] = mM[k];
    for (int k = 0; k < 3; ++k) {
        r[k] = c * mM[k] + s * mM[8 + k];
        r[8 + k] = c * mM[8 + k] - s * mM[k];
    }
    for (int k = 0; k < 16; ++k) out.mM[k] = r[k];
}

void GETransformation::MakeFullTranspose(GETransformation& out) const
{
    float r[16];
    for (int row = 0; row < 4; ++row) {
        for (int c = 0; c < 4; ++c) r[4 * c + row] = mM[4 * row + c];
    }
    for (int k = 0; k < 16; ++k) out.mM[k] = r[k];
}

float GETransformation::GetYaw() const { return UMArcTan2(mM[1], mM[0]); }

// SetOrientationYPR leaves sin(pitch) in element 6, and acos(-x) - pi/2 equals asin(x). Element 6
// = 0.5 gives 2.0944 - 1.5708 = 0.5236.
float GETransformation::GetPitch() const { return UMArcCos(-mM[6]) - kGEHalfPi; }

float GETransformation::GetRoll() const { return UMArcTan2(mM[2], mM[0]); }

void GETransformation::ConvertToOrientation(GEOrientation& out) const
{
    out.SetYPR(GetYaw(), GetPitch(), GetRoll());
}

// The shared body of the twelve setters that take three angles. kFast picks the cosine and sine
// functions at compile time; the products are the same for both.
template <bool kFast>
void GETransformation::SetOrientation(int order, float yaw, float pitch, float roll)
{
    const auto cosine = [](float a) { return kFast ? GEFastTableCos(a) : GETableCos(a); };
    const auto sine = [](float a) { return kFast ? GEFastTableSin(a) : GETableSin(a); };
    const float cy = cosine(yaw), sy = sine(yaw);
    const float cp = cosine(pitch), sp = sine(pitch);
    const float cr = cosine(roll), sr = sine(roll);
    // Row-vector elementary turns: yaw about z, pitch about x, roll about y.
    const Matrix3 Y = {{{cy, sy, 0.0f}, {-sy, cy, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    const Matrix3 P = {{{1.0f, 0.0f, 0.0f}, {0.0f, cp, sp}, {0.0f, -sp, cp}}};
    const Matrix3 R = {{{cr, 0.0f, sr}, {0.0f, 1.0f, 0.0f}, {-sr, 0.0f, cr}}};
    Matrix3 m;
    // The leftmost factor meets the row vector first, so kYPR, built as R x P x Y, rolls first and
    // yaws last. With yaw and roll a quarter turn each and no pitch, it rolls (1, 0, 0) to (0, 0,
    // 1), where the yaw leaves it. kRPY yaws the same point to (0, 1, 0), where the roll leaves
    // it.
    switch (order) {
    case kYPR: m = Multiply(R, Multiply(P, Y)); break;
    case kYRP: m = Multiply(P, Multiply(R, Y)); break;
    case kPYR: m = Multiply(R, Multiply(Y, P)); break;
    case kPRY: m = Multiply(Y, Multiply(R, P)); break;
    case kRPY: m = Multiply(Y, Multiply(P, R)); break;
    default: m = Multiply(P, Multiply(Y, R)); break;
    }
    // The translation and the fourth column are not touched, so a position set earlier survives.
    // An earlier scale does not, since all nine elements are replaced.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) mM[4 * r + c] = m.m[r][c];
    }
}

void GETransformation::SetOrientationYPR(float y, float p, float r) { SetOrientation<false>(kYPR, y, p, r); }
void GETransformation::SetOrientationYRP(float y, float p, float r) { SetOrientation<false>(kYRP, y, p, r); }
void GETransformation::SetOrientationPYR(float y, float p, float r) { SetOrientation<false>(kPYR, y, p, r); }
void GETransformation::SetOrientationPRY(float y, float p, float r) { SetOrientation<false>(kPRY, y, p, r); }
void GETransformation::SetOrientationRPY(float y, float p, float r) { SetOrientation<false>(kRPY, y, p, r); }
void GETransformation::SetOrientationRYP(float y, float p, float r) { SetOrientation<false>(kRYP, y, p, r); }
void GETransformation::SetFastOrientationYPR(float y, float p, float r) { SetOrientation<true>(kYPR, y, p, r); }
void GETransformation::SetFastOrientationYRP(float y, float p, float r) { SetOrientation<true>(kYRP, y, p, r); }
void GETransformation::SetFastOrientationPYR(float y, float p, float r) { SetOrientation<true>(kPYR, y, p, r); }
void GETransformation::SetFastOrientationPRY(float y, float p, float r) { SetOrientation<true>(kPRY, y, p, r); }
void GETransformation::SetFastOrientationRPY(float y, float p, float r) { SetOrientation<true>(kRPY, y, p, r); }
void GETransformation::SetFastOrientationRYP(float y, float p, float r) { SetOrientation<true>(kRYP, y, p, r); }

void GETransformation::SetOrientationYPR(const GEOrientation& o) { SetOrientationYPR(o.GetYaw(), o.GetPitch(), o.GetRoll()); }
void GETransformation::SetOrientationYRP(const GEOrientation& o) { SetOrientationYRP(o.GetYaw(), o.GetPitch(), o.GetRoll()); }
void GETransformation::SetOrientationPYR(const GEOrientation& o) { SetOrientationPYR(o.GetYaw(), o.GetPitch(), o.GetRoll()); }
void GETransformation::SetOrientationPRY(const GEOrientation& o) { SetOrientationPRY(o.GetYaw(), o.GetPitch(), o.GetRoll()); }
void GETransformation::SetOrientationRPY(const GEOrientation& o) { SetOrientationRPY(o.GetYaw(), o.GetPitch(), o.GetRoll()); }
void GETransformation::SetOrientationRYP(const GEOrientation& o) { SetOrientationRYP(o.GetYaw(), o.GetPitch(), o.GetRoll()); }
void GETransformation::SetFastOrientationYPR(const GEOrientation& o) { SetFastOrientationYPR(o.GetYaw(), o.GetPitch(), o.GetRoll()); }
void GETransformation::SetFastOrientationYRP(const GEOrientation& o) { SetFastOrientationYRP(o.GetYaw(), o.GetPitch(), o.GetRoll()); }
void GETransformation::SetFastOrientationPYR(const GEOrientation& o) { SetFastOrientationPYR(o.GetYaw(), o.GetPitch(), o.GetRoll()); }
void GETransformation::SetFastOrientationPRY(const GEOrientation& o) { SetFastOrientationPRY(o.GetYaw(), o.GetPitch(), o.GetRoll()); }
void GETransformation::SetFastOrientationRPY(const GEOrientation& o) { SetFastOrientationRPY(o.GetYaw(), o.GetPitch(), o.GetRoll()); }
void GETransformation::SetFastOrientationRYP(const GEOrientation& o) { SetFastOrientationRYP(o.GetYaw(), o.GetPitch(), o.GetRoll()); }

void GETransformation::SetScale(float sx, float sy, float sz)
{
    mM[0] = sx;
    mM[1] = 0.0f;
    mM[2] = 0.0f;
    mM[3] = 0.0f;
    mM[4] = 0.0f;
    mM[5] = sy;
    mM[6] = 0.0f;
    mM[7] = 0.0f;
    mM[8] = 0.0f;
    mM[9] = 0.0f;
    mM[10] = sz;
    mM[11] = 0.0f;
    mM[15] = 1.0f;
}

void GETransformation::ZeroOrientation() { SetScale(1.0f, 1.0f, 1.0f); }

void GETransformation::ZeroOrientation(GETransformation& out) const
{
    // Read before MakeIdentity, which would clear them if out is this transformation.
    const float x = mM[12], y = mM[13], z = mM[14];
    out.MakeIdentity();
    out.SetPosition(x, y, z);
}

void GETransformation::Rotate(float yaw, float pitch, float roll)
{
    // Must start as the identity: SetOrientationYPR fills nine elements, but the product reads the
    // other seven too.
    GETransformation q;
    q.SetOrientationYPR(yaw, pitch, roll);
    // With q on the right the translation row is turned as well: an object at (1, 0, 0) yawed a
    // quarter turn moves to about (0, 1, 0).
    Multiply4(mM, q.mM, mM);
}

void GETransformation::Rotate(const GEOrientation& o) { Rotate(o.GetYaw(), o.GetPitch(), o.GetRoll()); }

void GETransformation::Revolve(float yaw, float pitch, float roll)
{
    GETransformation q;
    q.SetOrientationYPR(yaw, pitch, roll);
    // With q on the left, its last row (0, 0, 0, 1) picks out row 3 of mM unchanged, so the object
    // turns in place.
    Multiply4(q.mM, mM, mM);
}

void GETransformation::Revolve(const GEOrientation& o) { Revolve(o.GetYaw(), o.GetPitch(), o.GetRoll()); }

void GETransformation::Scale(float sx, float sy, float sz)
{
    GETransformation s;
    s.SetScale(sx, sy, sz);
    Multiply4(mM, s.mM, mM);
}

void GETransformation::Normalize()
{
    for (int r = 0; r < 3; ++r) {
        float* row = mM + 4 * r;
        // Each row gets its own factor, so the angles between the rows do not change. A row needs
        // a nonzero length for the reciprocal.
        const float s = 1.0f / std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
        row[0] *= s;
        row[1] *= s;
        row[2] *= s;
    }
}

float GETransformation::GetDeterminant() const
{
    const float a = mM[0], b = mM[1], c = mM[2];
    const float d = mM[4], e = mM[5], f = mM[6];
    const float g = mM[8], h = mM[9], i = mM[10];
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

void GETransformation::MakeInverse(GETransformation& out) const
{
    const float a = mM[0], b = mM[1], c = mM[2];
    const float d = mM[4], e = mM[5], f = mM[6];
    const float g = mM[8], h = mM[9], i = mM[10];
    // The nine elements and the determinant are read before the first write, so out may be this
    // transformation. The rest is the transposed cofactor matrix times r, which needs a nonzero
    // determinant: for diag(2, 4, 5) r is 1/40 and element 0 becomes 4 x 5 / 40 = 0.5.
    const float r = 1.0f / GetDeterminant();
    float* o = out.mM;
    o[0] = (e * i - f * h) * r;
    o[1] = -(b * i - c * h) * r;
    o[2] = (b * f - c * e) * r;
    o[4] = -(d * i - f * g) * r;
    o[5] = (a * i - c * g) * r;
    o[6] = -(a * f - c * d) * r;
    o[8] = (d * h - e * g) * r;
    o[9] = -(a * h - b * g) * r;
    o[10] = (a * e - b * d) * r;
}

// Relies on rows 0 to 2 being perpendicular unit vectors, for then the transpose is the inverse.
// Unlike MakeInverse, it writes all sixteen elements.
void GETransformation::MakeTranspose(GETransformation& out) const
{
    float r[16];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r[4 * i + j] = mM[4 * j + i];
    }
    r[3] = r[7] = r[11] = 0.0f;
    r[15] = 1.0f;
    const float x = -mM[12], y = -mM[13], z = -mM[14];
    // From p' = p R + t follows p = p' R^T - t R^T, so the negated position is run through the
    // transposed rows, which must already be in r.
    r[12] = x * r[0] + y * r[4] + z * r[8];
    r[13] = x * r[1] + y * r[5] + z * r[9];
    r[14] = x * r[2] + y * r[6] + z * r[10];
    for (int k = 0; k < 16; ++k) out.mM[k] = r[k];
}

void GETransformation::MakeLookAtTransform(const GE3DPoint& eye, const GE3DPoint& target)
{
    GEVector forward;
    eye.ComputeVectorTo(target, forward);
    forward.Normalize();
    // Normalize gives an exact zero when the eye and the target are within 0.0001 of each other;
    // the camera then looks along +y.
    if (forward.GetIsZero()) forward.SetXYZ(0.0f, 1.0f, 0.0f);
    GEVector right;
    // The operand order fixes the handedness: forward (0, 1, 0) gives right (1, 0, 0), and right x
    // forward below gives up (0, 0, 1).
    forward.CrossProduct(GEVector(0.0f, 0.0f, 1.0f), right);
    right.Normalize();
    // Looking straight up or down: any horizontal right axis will do; take x.
    if (right.GetIsZero()) right.SetXYZ(1.0f, 0.0f, 0.0f);
    GEVector up;
    right.CrossProduct(forward, up);
    up.Normalize();
    const GEVector* rows[3] = {&right, &forward, &up};
    for (int r = 0; r < 3; ++r) {
        mM[4 * r] = rows[r]->GetX();
        mM[4 * r + 1] = rows[r]->GetY();
        mM[4 * r + 2] = rows[r]->GetZ();
        mM[4 * r + 3] = 0.0f;
    }
    mM[12] = eye.GetX();
    mM[13] = eye.GetY();
    mM[14] = eye.GetZ();
    mM[15] = 1.0f;
}

bool GETransformation::operator==(const GETransformation& t) const
{
    for (int k = 0; k < 16; ++k) {
        // A NaN is neither less nor greater, so a NaN element matches any value; 0 matches -0.
        if (mM[k] < t.mM[k] || mM[k] > t.mM[k]) return false;
    }
    return true;
}

unsigned long GETransformation::GetChecksum() const
{
    // A 32-bit sum wraps the same way where unsigned long is wider. It adds bit patterns, so 0 and
    // -0 count differently although operator== treats them as equal. The identity gives 4 x
    // 0x3F800000 = 0xFE000000.
    std::uint32_t sum = 0;
    for (int k = 0; k < 16; ++k) sum += std::bit_cast<std::uint32_t>(mM[k]);
    return sum;
}

long GETransformation::Load(FSFile& file)
{
    // The outer loop runs over columns, so the file holds elements 0, 4, 8, 12, 1, 5 and so on.
    // Save must keep the same order.
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            unsigned char block[4];
            const long result = file.Read(block, sizeof block);
            // A failed read ends the load with that code, and the elements read before it keep
            // their new values.
            if (result != 0) return result;
            mM[4 * r + c] = GEByteOrder::GetFloat(block);
        }
    }
    return 0;
}

long GETransformation::Save(FSFile& file) const
{
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            unsigned char block[4];
            GEByteOrder::PutFloat(block, mM[4 * r + c]);
            const long result = file.Write(block, sizeof block);
            if (result != 0) return result;
        }
    }
    return 0;
}
