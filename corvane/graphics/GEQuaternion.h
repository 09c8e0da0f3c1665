#pragma once
// Rotations as unit quaternions (Hamilton product; q rotates v as q (v,0) q*),
// used to interpolate model frames, camera paths and turning.

class FSFile;
class GEOrientation;
class GETransformation;
class GEVector;

class GEQuaternion {
public:
    GEQuaternion() = default;
    GEQuaternion(const GEQuaternion&) = default;
    GEQuaternion(float x, float y, float z, float w) : mX(x), mY(y), mZ(z), mW(w) {}
    explicit GEQuaternion(const GETransformation& m) { ConvertFrom(m); }
    // From yaw, pitch and roll (composed yaw, then roll, then pitch).
    explicit GEQuaternion(const GEOrientation& o);
    GEQuaternion& operator=(const GEQuaternion&) = default;

    float GetX() const { return mX; }
    float GetY() const { return mY; }
    float GetZ() const { return mZ; }
    float GetW() const { return mW; }
    void SetX(float x) { mX = x; }
    void SetY(float y) { mY = y; }
    void SetZ(float z) { mZ = z; }
    void SetW(float w) { mW = w; }

    GEQuaternion operator*(const GEQuaternion& q) const
    {
        return GEQuaternion(mW * q.mX + mX * q.mW + mY * q.mZ - mZ * q.mY,
                            mW * q.mY + mY * q.mW + mZ * q.mX - mX * q.mZ,
                            mW * q.mZ + mZ * q.mW + mX * q.mY - mY * q.mX,
                            mW * q.mW - mX * q.mX - mY * q.mY - mZ * q.mZ);
    }
    // this * (v, 0).
    GEQuaternion operator*(const GEVector& v) const;
    GEQuaternion operator*(float f) const { return GEQuaternion(mX * f, mY * f, mZ * f, mW * f); }
    GEQuaternion operator/(float f) const { return GEQuaternion(mX / f, mY / f, mZ / f, mW / f); }
    GEQuaternion& operator*=(float f)
    {
        mX *= f;
        mY *= f;
        mZ *= f;
        mW *= f;
        return *this;
    }
    GEQuaternion& operator/=(float f)
    {
        mX /= f;
        mY /= f;
        mZ /= f;
        mW /= f;
        return *this;
    }
    // The conjugate.
    GEQuaternion operator~() const { return GEQuaternion(-mX, -mY, -mZ, mW); }
    GEQuaternion operator-(const GEQuaternion& q) const
    {
        return GEQuaternion(mX - q.mX, mY - q.mY, mZ - q.mZ, mW - q.mW);
    }
    GEQuaternion& operator+=(const GEQuaternion& q)
    {
        mX += q.mX;
        mY += q.mY;
        mZ += q.mZ;
        mW += q.mW;
        return *this;
    }
    GEQuaternion& operator-=(const GEQuaternion& q)
    {
        mX -= q.mX;
        mY -= q.mY;
        mZ -= q.mZ;
        mW -= q.mW;
        return *this;
    }
    bool operator==(const GEQuaternion& q) const { return mW == q.mW && mX == q.mX && mY == q.mY && mZ == q.mZ; }
    bool operator!=(const GEQuaternion& q) const { return !(*this == q); }
    bool GetAreEqualAsFloats(const GEQuaternion& q) const { return *this == q; }

    float GetMagnitude() const;
    // Divides by the magnitude; the zero quaternion stays zero.
    void Normalize();
    // The conjugate divided by the squared magnitude.
    GEQuaternion Inverse() const;
    // The rotation angle, 2 arccos w.
    float GetAngle() const;

    // this q this*; and this (v, 0) this* as a quaternion.
    GEQuaternion Rotate(const GEQuaternion& q) const;
    GEQuaternion Rotate(const GEVector& v) const;

    void ConvertFrom(const GETransformation& m);
    void ConvertTo(GETransformation& m) const;

    GEQuaternion Log() const;
    GEQuaternion Exp() const;
    void Intermediate(const GEQuaternion& q0, const GEQuaternion& q1, const GEQuaternion& q2,
                      GEQuaternion& out) const;
    // Spherical quadrangle interpolation from q1 to q2 with q0 and q3 as the
    // neighbours that shape the curve.
    void Squad(const GEQuaternion& q0, const GEQuaternion& q1, const GEQuaternion& q2, const GEQuaternion& q3,
               float t, GEQuaternion& out) const;
    // From this quaternion (t = 0) to q or -q (t = 1), the short way.
    void Slerp(const GEQuaternion& q, float t, GEQuaternion& out) const;

    long Load(FSFile& file);
    long Save(FSFile& file) const;
    long Load(unsigned long, unsigned long, FSFile& file) { return Load(file); }

private:
    float mX = 0.0f;
    float mY = 0.0f;
    float mZ = 0.0f;
    float mW = 1.0f;
};
