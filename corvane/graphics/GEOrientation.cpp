#include "corvane/graphics/GEOrientation.h"

#include <cmath>

#include "corvane/file/FSFile.h"
#include "corvane/graphics/GEByteOrder.h"
#include "corvane/graphics/GEQuaternion.h"
#include "corvane/graphics/GETrig.h"

namespace {

// Into [-pi, pi] by one exact remainder: the same angle as subtracting or
// adding whole turns would give, without a loop that never ends for
// infinities or stops moving for large angles. Exactly +-pi stay, and a
// positive angle that lands on the boundary lands on +pi (a negative one on
// -pi), as whole turns taken one by one would leave it.
float NormalizeAngle(float a)
{
    if (!std::isfinite(a)) return 0.0f;
    if (a >= -kGEPi && a <= kGEPi) return a;
    float r = std::remainder(a, kGETwoPi);
    if (a > 0.0f && r == -kGEPi) r = kGEPi;
    if (a < 0.0f && r == kGEPi) r = -kGEPi;
    return r;
}

float NumberOrZero(float a) { return std::isnan(a) ? 0.0f : a; }

} // namespace

GEOrientation::GEOrientation(const GEQuaternion& q)
{
    const float x = q.GetX(), y = q.GetY(), z = q.GetZ(), w = q.GetW();
    const float s = 2.0f * (x * z - y * w);
    if (std::fabs(s) <= 0.99999899f) {
        mPitch = UMArcTan2(2.0f * (x * w + y * z), w * w - x * x - y * y + z * z);
        mRoll = UMArcCos(s) - kGEHalfPi;
        mYaw = UMArcTan2(2.0f * (x * y + z * w), x * x + w * w - y * y - z * z);
    } else {
        mPitch = 0.0f;
        mRoll = -kGEHalfPi * s / std::fabs(s);
        mYaw = UMArcTan2(-2.0f * (x * y - z * w), -2.0f * (x * z + y * w) * s);
    }
}

void GEOrientation::Normalize()
{
    mYaw = NormalizeAngle(mYaw);
    mPitch = NormalizeAngle(mPitch);
    mRoll = NormalizeAngle(mRoll);
}

long GEOrientation::Load(FSFile& file)
{
    if (!file.GetIsOpen()) return 4;
    unsigned char block[12];
    const long result = file.Read(block, sizeof block);
    if (result != 0) return result;
    mYaw = NumberOrZero(GEByteOrder::GetFloat(block));
    mPitch = NumberOrZero(GEByteOrder::GetFloat(block + 4));
    mRoll = NumberOrZero(GEByteOrder::GetFloat(block + 8));
    return 0;
}

long GEOrientation::Save(FSFile& file) const
{
    if (!file.GetIsOpen()) return 4;
    unsigned char block[12];
    GEByteOrder::PutFloat(block, NumberOrZero(mYaw));
    GEByteOrder::PutFloat(block + 4, NumberOrZero(mPitch));
    GEByteOrder::PutFloat(block + 8, NumberOrZero(mRoll));
    return file.Write(block, sizeof block);
}
