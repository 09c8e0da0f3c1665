#pragma once
// The engine's 4x4 transformation: sixteen floats stored row by row, points
// as row vectors multiplied from the left (p' = p M). Rows 0 to 2 are the
// images of the x, y and z axes, row 3 (elements 12 to 14) the translation.
// In a product the left factor acts first. The 64-byte block is the layout
// the rasterizer takes unchanged.

#include <cmath>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEVector.h"

class FSFile;
class GE3DLine;
class GE3DPlane;
class GEOrientation;

class GETransformation {
public:
    // The identity.
    GETransformation() { MakeIdentity(); }
    // Leaves the elements unset, for temporaries that are written at once.
    explicit GETransformation(bool) {}
    GETransformation(const GETransformation&) = default;
    explicit GETransformation(const float elements[4][4]);
    GETransformation& operator=(const GETransformation&) = default;

    void MakeIdentity();
    const float* GetData() const { return mM; }
    float* GetData() { return mM; }
    static constexpr unsigned long SizeOf() { return 64; }
    static constexpr unsigned long GetDataSize() { return 64; }

    // Element (column, row), that is element 4 * row + column.
    float GetElement(unsigned long column, unsigned long row) const { return mM[4 * row + column]; }
    void SetElement(unsigned long column, unsigned long row, float value) { mM[4 * row + column] = value; }

    GE3DPoint GetPosition() const { return GE3DPoint(mM[12], mM[13], mM[14]); }
    void GetPosition(GE3DPoint& out) const { out.SetXYZ(mM[12], mM[13], mM[14]); }
    float GetX() const { return mM[12]; }
    float GetY() const { return mM[13]; }
    float GetZ() const { return mM[14]; }
    void SetX(float x) { mM[12] = x; }
    void SetY(float y) { mM[13] = y; }
    void SetZ(float z) { mM[14] = z; }
    void SetPosition(const GE3DPoint& p) { SetPosition(p.GetX(), p.GetY(), p.GetZ()); }
    void SetPosition(float x, float y, float z)
    {
        mM[12] = x;
        mM[13] = y;
        mM[14] = z;
    }
    void Translate(const GEVector& v) { Translate(v.GetX(), v.GetY(), v.GetZ()); }
    void Translate(float x, float y, float z)
    {
        mM[12] += x;
        mM[13] += y;
        mM[14] += z;
    }

    float DistanceTo(const GE3DPoint& p) const { return std::sqrt(DistanceSquaredTo(p)); }
    float DistanceSquaredTo(const GE3DPoint& p) const
    {
        const float dx = mM[12] - p.GetX();
        const float dy = mM[13] - p.GetY();
        const float dz = mM[14] - p.GetZ();
        return dx * dx + dy * dy + dz * dz;
    }
    float DistanceTo(const GETransformation& t) const { return DistanceTo(t.GetPosition()); }
    float DistanceSquaredTo(const GETransformation& t) const { return DistanceSquaredTo(t.GetPosition()); }

    // p' = p M with the translation.
    void Apply(const GE3DPoint& p, GE3DPoint& out) const
    {
        const float x = p.GetX(), y = p.GetY(), z = p.GetZ();
        out.SetXYZ(x * mM[0] + y * mM[4] + z * mM[8] + mM[12], x * mM[1] + y * mM[5] + z * mM[9] + mM[13],
                   x * mM[2] + y * mM[6] + z * mM[10] + mM[14]);
    }
    void ApplyWithoutTranslation(const GE3DPoint& p, GE3DPoint& out) const
    {
        const float x = p.GetX(), y = p.GetY(), z = p.GetZ();
        out.SetXYZ(x * mM[0] + y * mM[4] + z * mM[8], x * mM[1] + y * mM[5] + z * mM[9],
                   x * mM[2] + y * mM[6] + z * mM[10]);
    }
    // Orientation and scale only.
    void Apply(const GEVector& v, GEVector& out) const
    {
        const float x = v.GetX(), y = v.GetY(), z = v.GetZ();
        out.SetXYZ(x * mM[0] + y * mM[4] + z * mM[8], x * mM[1] + y * mM[5] + z * mM[9],
                   x * mM[2] + y * mM[6] + z * mM[10]);
    }
    void Apply(const GE2DPoint& p, GE2DPoint& out) const
    {
        const float x = p.GetX(), y = p.GetY();
        out.SetX(x * mM[0] + y * mM[4] + mM[12]);
        out.SetY(x * mM[1] + y * mM[5] + mM[13]);
    }
    // out = t x this: the result applies t first, then this. out may be t or
    // this.
    void Apply(const GETransformation& t, GETransformation& out) const { MultiplyFully(t, out); }
    void MultiplyFully(const GETransformation& other, GETransformation& out) const;
    // Transforms the point with the translation and the direction (normal)
    // without it; no normalisation.
    void Apply(const GE3DLine& line, GE3DLine& out) const;
    void Apply(const GE3DPlane& plane, GE3DPlane& out) const;

    // This transformation with a turn about the y axis put before it.
    void ApplyRoll(float angle, GETransformation& out) const;
    // out[4c + r] = m[4r + c] for all sixteen elements.
    void MakeFullTranspose(GETransformation& out) const;

    float GetYaw() const;
    float GetPitch() const;
    float GetRoll() const;
    void ConvertToOrientation(GEOrientation& out) const;

    // The six orientation setters take (yaw, pitch, roll) whatever their
    // letters; the letters list the factors of the product from right to
    // left. Only the nine orientation elements are written.
    void SetOrientationYPR(float yaw, float pitch, float roll);
    void SetOrientationYRP(float yaw, float pitch, float roll);
    void SetOrientationPYR(float yaw, float pitch, float roll);
    void SetOrientationPRY(float yaw, float pitch, float roll);
    void SetOrientationRPY(float yaw, float pitch, float roll);
    void SetOrientationRYP(float yaw, float pitch, float roll);
    void SetFastOrientationYPR(float yaw, float pitch, float roll);
    void SetFastOrientationYRP(float yaw, float pitch, float roll);
    void SetFastOrientationPYR(float yaw, float pitch, float roll);
    void SetFastOrientationPRY(float yaw, float pitch, float roll);
    void SetFastOrientationRPY(float yaw, float pitch, float roll);
    void SetFastOrientationRYP(float yaw, float pitch, float roll);
    void SetOrientationYPR(const GEOrientation& o);
    void SetOrientationYRP(const GEOrientation& o);
    void SetOrientationPYR(const GEOrientation& o);
    void SetOrientationPRY(const GEOrientation& o);
    void SetOrientationRPY(const GEOrientation& o);
    void SetOrientationRYP(const GEOrientation& o);
    void SetFastOrientationYPR(const GEOrientation& o);
    void SetFastOrientationYRP(const GEOrientation& o);
    void SetFastOrientationPYR(const GEOrientation& o);
    void SetFastOrientationPRY(const GEOrientation& o);
    void SetFastOrientationRPY(const GEOrientation& o);
    void SetFastOrientationRYP(const GEOrientation& o);

    // Orientation part = diag(sx, sy, sz), fourth column (0, 0, 0, 1); the
    // translation is kept.
    void SetScale(float sx, float sy, float sz);
    void SetScale(float s) { SetScale(s, s, s); }
    // Orientation part = identity, fourth column (0, 0, 0, 1); translation kept.
    void ZeroOrientation();
    void ZeroOrientation(GETransformation& out) const;

    // M = M Q: turns the transformed result about the parent's origin.
    void Rotate(float yaw, float pitch, float roll);
    void Rotate(const GEOrientation& o);
    // M = Q M: turns the object about its own origin first.
    void Revolve(float yaw, float pitch, float roll);
    void Revolve(const GEOrientation& o);
    // M = M S (the translation is scaled too).
    void Scale(float sx, float sy, float sz);
    void Scale(float s) { Scale(s, s, s); }

    // Rows 0 to 2 scaled to unit length.
    void Normalize();
    // Of the orientation part.
    float GetDeterminant() const;
    // Inverse of the orientation part only; out's other seven elements are
    // left as they were.
    void MakeInverse(GETransformation& out) const;
    // The inverse of a rotation plus translation.
    void MakeTranspose(GETransformation& out) const;
    // A camera placement at eye looking at target: row 1 the view direction,
    // row 0 to the right, row 2 up (z up), row 3 the eye.
    void MakeLookAtTransform(const GE3DPoint& eye, const GE3DPoint& target);

    // Elements that are neither less nor greater count as equal.
    bool operator==(const GETransformation& t) const;
    bool operator!=(const GETransformation& t) const { return !(*this == t); }
    bool operator==(const GE3DPoint& p) const
    {
        return mM[12] == p.GetX() && mM[13] == p.GetY() && mM[14] == p.GetZ();
    }

    // The sum of the sixteen bit patterns modulo 2^32.
    unsigned long GetChecksum() const;

    // Sixteen little-endian floats, column by column.
    long Load(FSFile& file);
    long Save(FSFile& file) const;

private:
    template <bool kFast>
    void SetOrientation(int order, float yaw, float pitch, float roll);

    float mM[16];
};
