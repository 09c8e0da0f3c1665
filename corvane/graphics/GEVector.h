#pragma once
// A direction or offset in space, and the engine's fixed table of quantised
// unit vectors through which models and the terrain store normals as 16-bit
// indices.

#include <cmath>

class FSFile;
class GE3DPoint;
class GE3DPlane;
class GEColor;
class GETransformation;

class GEVector {
public:
    struct QuantizedVectorArray;

    // Number of entries of the quantised table; the index 65535 names the
    // zero vector.
    static constexpr unsigned long kQuantizedVectorCount = 10086;
    static constexpr unsigned short kZeroVectorIndex = 65535;

    constexpr GEVector() = default;
    GEVector(const GEVector& v) : mX(v.mX), mY(v.mY), mZ(v.mZ) {}
    constexpr GEVector(float x, float y, float z) : mX(x), mY(y), mZ(z) {}
    explicit GEVector(const GE3DPoint& p);
    GEVector& operator=(const GEVector& v)
    {
        mX = v.mX;
        mY = v.mY;
        mZ = v.mZ;
        return *this;
    }

    // The transposed product: each output component is one row of t's
    // orientation part dotted with this vector (for a rotation, its inverse).
    virtual void Apply(const GETransformation& t, GEVector& out) const;

    float GetX() const { return mX; }
    float GetY() const { return mY; }
    float GetZ() const { return mZ; }
    void SetX(float x) { mX = x; }
    void SetY(float y) { mY = y; }
    void SetZ(float z) { mZ = z; }
    void SetXYZ(float x, float y, float z)
    {
        mX = x;
        mY = y;
        mZ = z;
    }

    GEVector operator-() const { return GEVector(-mX, -mY, -mZ); }
    GEVector& operator+=(const GEVector& v)
    {
        mX += v.mX;
        mY += v.mY;
        mZ += v.mZ;
        return *this;
    }
    GEVector& operator-=(const GEVector& v)
    {
        mX -= v.mX;
        mY -= v.mY;
        mZ -= v.mZ;
        return *this;
    }
    bool operator==(const GEVector& v) const { return mX == v.mX && mY == v.mY && mZ == v.mZ; }
    bool operator!=(const GEVector& v) const { return !(*this == v); }

    void Add(const GEVector& v, GEVector& out) const { out.SetXYZ(mX + v.mX, mY + v.mY, mZ + v.mZ); }
    void Subtract(const GEVector& v, GEVector& out) const { out.SetXYZ(mX - v.mX, mY - v.mY, mZ - v.mZ); }
    void Scale(float f, GEVector& out) const { out.SetXYZ(mX * f, mY * f, mZ * f); }
    void CrossProduct(const GEVector& v, GEVector& out) const
    {
        out.SetXYZ(mY * v.mZ - mZ * v.mY, mZ * v.mX - mX * v.mZ, mX * v.mY - mY * v.mX);
    }
    float DotProduct(const GEVector& v) const { return mX * v.mX + mY * v.mY + mZ * v.mZ; }

    bool GetIsZero() const { return mX == 0.0f && mY == 0.0f && mZ == 0.0f; }
    float GetMagnitudeSquared() const { return mX * mX + mY * mY + mZ * mZ; }
    float GetMagnitude() const { return std::sqrt(GetMagnitudeSquared()); }

    // Unit length, or the zero vector when the magnitude is within 0.0001.
    void Normalize()
    {
        const float m = GetMagnitude();
        if (m >= -0.0001f && m <= 0.0001f) {
            mX = mY = mZ = 0.0f;
            return;
        }
        const float k = 1.0f / m;
        mX *= k;
        mY *= k;
        mZ *= k;
    }

    // red, green, blue = (x + 1) / 2, (y + 1) / 2, (z + 1) / 2, unclamped.
    void ConvertIntoColor(GEColor& out) const;

    // The table entry nearest to this direction, or the zero vector for an
    // exact zero. A nonzero vector within 0.0001 on every axis has no entry:
    // callers pass unit vectors or the exact zero vector.
    const GEVector* GetQuantizedVersion() const;
    // The index of that entry; 65535 when every component is within 0.0001.
    unsigned short GetQuantizedVersionIndex() const;
    // The table entry of an index; 65535 and every index past the table give
    // the zero vector.
    static const GEVector* GetQuantizedVector(unsigned short index);

    long Load(FSFile& file);
    long Save(FSFile& file) const;
    static long LoadQuantizedIndex(FSFile& file, const GEVector*& vector);
    long SaveQuantizedIndex(FSFile& file) const;

    static const GEVector sZeroVector;
    static const QuantizedVectorArray& sQuantizedVectorArray;

private:
    // The entry index of a direction that is not within 0.0001 of zero.
    unsigned short FindQuantizedIndex() const;

    float mX = 0.0f;
    float mY = 0.0f;
    float mZ = 0.0f;
};
