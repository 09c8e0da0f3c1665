/*
 * Does rotation arithmetic on quaternions held as x, y, z, w: building them from angles or
 * matrices, turning vectors and blending between key rotations. Rotate, GetAngle, Log and Slerp
 * expect unit length, so both conversions into a quaternion end in Normalize, while ConvertTo
 * normalizes a copy. Squad builds on Slerp and on Intermediate, which in turn uses Inverse, Log
 * and Exp.
 */
#include "corvane/graphics/GEQuaternion.h"

#include <cmath>

#include "corvane/file/FSFile.h"
#include "corvane/graphics/GEByteOrder.h"
#include "corvane/graphics/GEOrientation.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GETrig.h"
#include "corvane/graphics/GEVector.h"

// Multiplies out the turns about z (yaw), y (roll) and x (pitch), in that order, using half
// angles. Yaw alone gives (0, 0, sin(yaw/2), cos(yaw/2)).
GEQuaternion::GEQuaternion(const GEOrientation& o)
{
    const float psi = o.GetYaw() * 0.5f;
    const float theta = o.GetPitch() * 0.5f;
    const float phi = o.GetRoll() * 0.5f;
    const float cpsi = GETableCos(psi), spsi = GETableSin(psi);
    const float ctheta = GETableCos(theta), stheta = GETableSin(theta);
    const float cphi = GETableCos(phi), sphi = GETableSin(phi);
    mX = cphi * cpsi * stheta - sphi * spsi * ctheta;
    mY = spsi * cphi * stheta + sphi * cpsi * ctheta;
    mZ = spsi * cphi * ctheta - sphi * cpsi * stheta;
    mW = sphi * spsi * stheta + cphi * cpsi * ctheta;
    Normalize();
}

GEQuaternion GEQuaternion::operator*(const GEVector& v) const
{
    return *this * GEQuaternion(v.GetX(), v.GetY(), v.GetZ(), 0.0f);
}

float GEQuaternion::GetMagnitude() const { return std::sqrt(mX * mX + mY * mY + mZ * mZ + mW * mW); }

void GEQuaternion::Normalize()
{
    const float m = GetMagnitude();
    // The zero quaternion has no direction to keep; it stays zero instead of
    // turning into four non-numbers.
    if (m == 0.0f) return;
    const float k = 1.0f / m;
    mX *= k;
    mY *= k;
    mZ *= k;
    mW *= k;
}

GEQuaternion GEQuaternion::Inverse() const
{
    const float n = mX * mX + mY * mY + mZ * mZ + mW * mW;
    return ~*this / n;
}

float GEQuaternion::GetAngle() const { return 2.0f * UMArcCos(mW); }

// The conjugate stands in for the inverse, which holds at unit length; a quaternion of length 2
// would also scale the result by 4.
GEQuaternion GEQuaternion::Rotate(const GEQuaternion& q) const { return *this * q * ~*this; }

GEQuaternion GEQuaternion::Rotate(const GEVector& v) const { return *this * v * ~*this; }

void GEQuaternion::ConvertFrom(const GETransformation& t)
{
    const auto m = [&t](int r, int c) { return t.GetData()[4 * r + c]; };
    const float trace = m(0, 0) + m(1, 1) + m(2, 2);
    // For a rotation the trace is 4w*w - 1, so a positive one means w is larger than one half and
    // can be divided by. The identity has trace 3, giving s = 2 and w = 1.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        mW = s / 2.0f;
        const float k = 0.5f / s;
        mX = (m(2, 1) - m(1, 2)) * k;
        mY = (m(0, 2) - m(2, 0)) * k;
        mZ = (m(1, 0) - m(0, 1)) * k;
    } else {
        static const int kNext[3] = {1, 2, 0};
        // The largest diagonal element picks the component to solve first, which keeps the divisor
        // away from zero. A half turn about z has the diagonal -1, -1, 1, so i = 2, s = 2 and z is
        // 1 before the sign change below.
        int i = 0;
        if (m(0, 0) < m(1, 1)) i = 1;
        if (m(i, i) < m(2, 2)) i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        float q[3];
        float s = std::sqrt(m(i, i) - (m(j, j) + m(k, k)) + 1.0f);
        q[i] = s / 2.0f;
        if (s != 0.0f) s = 0.5f / s;
        mW = (m(k, j) - m(j, k)) * s;
        q[j] = (m(j, i) + m(i, j)) * s;
        q[k] = (m(k, i) + m(i, k)) * s;
        mX = q[0];
        mY = q[1];
        mZ = q[2];
    }
    // The row-vector matrix is the transpose of the column form.
    mX = -mX;
    mY = -mY;
    mZ = -mZ;
    Normalize();
}

void GEQuaternion::ConvertTo(GETransformation& t) const
{
    GEQuaternion q = *this;
    q.Normalize();
    const float xx = 2.0f * q.mX * q.mX, yy = 2.0f * q.mY * q.mY, zz = 2.0f * q.mZ * q.mZ;
    const float xy = 2.0f * q.mX * q.mY, xz = 2.0f * q.mX * q.mZ, yz = 2.0f * q.mY * q.mZ;
    const float wx = 2.0f * q.mW * q.mX, wy = 2.0f * q.mW * q.mY, wz = 2.0f * q.mW * q.mZ;
    float* m = t.GetData();
    m[0] = 1.0f - (yy + zz);
    m[1] = xy + wz;
    m[2] = xz - wy;
    m[3] = 0.0f;
    m[4] = xy - wz;
    m[5] = 1.0f - (xx + zz);
    m[6] = yz + wx;
    m[7] = 0.0f;
    m[8] = xz + wy;
    m[9] = yz - wx;
    m[10] = 1.0f - (xx + yy);
    m[11] = 0.0f;
    // The position is cleared too, so a caller that needs the old one must save it first.
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
    t.Normalize();
}

GEQuaternion GEQuaternion::Log() const
{
    if (std::fabs(mW) < 1.0f) {
        const float theta = UMArcCos(mW);
        const float s = GETableSin(theta);
        // As theta nears 0, theta / s tends to 1, so the vector part is returned unscaled instead
        // of being divided by almost nothing.
        if (std::fabs(s) >= 1e-5f) {
            const float k = theta / s;
            return GEQuaternion(mX * k, mY * k, mZ * k, 0.0f);
        }
    }
    return GEQuaternion(mX, mY, mZ, 0.0f);
}

GEQuaternion GEQuaternion::Exp() const
{
    const float theta = std::sqrt(mX * mX + mY * mY + mZ * mZ);
    const float s = GETableSin(theta);
    const float c = GETableCos(theta);
    // The sine of 0 is 0, so this test also keeps a zero theta out of the division.
    if (std::fabs(s) >= 1e-5f) {
        const float k = s / theta;
        return GEQuaternion(mX * k, mY * k, mZ * k, c);
    }
    return GEQuaternion(mX, mY, mZ, c);
}

void GEQuaternion::Intermediate(const GEQuaternion& q0, const GEQuaternion& q1, const GEQuaternion& q2,
                                GEQuaternion& out) const
{
    // The control point s1 = q1 exp(-(log(q1^-1 q0) + log(q1^-1 q2)) / 4),
    // which makes the curve through q1 smooth.
    const GEQuaternion inverse = q1.Inverse();
    const GEQuaternion a = inverse * q0;
    const GEQuaternion b = inverse * q2;
    GEQuaternion e = a.Log();
    e += b.Log();
    e *= -0.25f;
    out = q1 * e.Exp();
}

void GEQuaternion::Squad(const GEQuaternion& q0, const GEQuaternion& q1, const GEQuaternion& q2,
                         const GEQuaternion& q3, float t, GEQuaternion& out) const
{
    GEQuaternion s1, s2;
    Intermediate(q0, q1, q2, s1);
    Intermediate(q1, q2, q3, s2);
    GEQuaternion outer, inner;
    q1.Slerp(q2, t, outer);
    s1.Slerp(s2, t, inner);
    // The weight is 0 at t = 0 and t = 1, so the curve meets q1 and q2; it peaks at 0.5 when t =
    // 0.5.
    outer.Slerp(inner, 2.0f * t * (1.0f - t), out);
}

void GEQuaternion::Slerp(const GEQuaternion& q, float t, GEQuaternion& out) const
{
    float d = mX * q.mX + mY * q.mY + mZ * q.mZ + mW * q.mW;
    GEQuaternion target = q;
    // q and -q are the same rotation; flipping the sign on a negative dot product takes the
    // shorter arc.
    if (d < 0.0f) {
        d = -d;
        target = q * -1.0f;
    }
    float s0, s1;
    // Nearly equal rotations make sinTheta almost 0, so linear weights replace the division. This
    // also keeps a d rounded above 1 out of UMArcCos.
    if (1.0f - d > 0.0001f) {
        const float theta = UMArcCos(d);
        const float sinTheta = GETableSin(theta);
        s0 = GETableSin((1.0f - t) * theta) / sinTheta;
        s1 = GETableSin(t * theta) / sinTheta;
    } else {
        s0 = 1.0f - t;
        s1 = t;
    }
    out = GEQuaternion(mX * s0 + target.mX * s1, mY * s0 + target.mY * s1, mZ * s0 + target.mZ * s1,
                       mW * s0 + target.mW * s1);
}

long GEQuaternion::Load(FSFile& file)
{
    unsigned char block[16];
    const long result = file.Read(block, sizeof block);
    // A failed read returns before the members are touched, so the old value stays.
    if (result != 0) return result;
    mX = GEByteOrder::GetFloat(block);
    mY = GEByteOrder::GetFloat(block + 4);
    mZ = GEByteOrder::GetFloat(block + 8);
    mW = GEByteOrder::GetFloat(block + 12);
    return 0;
}

long GEQuaternion::Save(FSFile& file) const
{
    unsigned char block[16];
    GEByteOrder::PutFloat(block, mX);
    GEByteOrder::PutFloat(block + 4, mY);
    GEByteOrder::PutFloat(block + 8, mZ);
    GEByteOrder::PutFloat(block + 12, mW);
    return file.Write(block, sizeof block);
}
