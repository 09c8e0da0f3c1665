// The quaternion operations against Eigen's. Eigen works with column-vector
// matrices; ours are row-vector matrices, the transpose. A rotation's
// quaternion is only fixed up to sign, so results are compared up to sign.
// Slerp and the angle conversions use the engine's table trigonometry
// (16384 steps a turn), which bounds how close they can come.

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <cstdint>

#include "corvane/graphics/GEOrientation.h"
#include "corvane/graphics/GEQuaternion.h"
#include "corvane/graphics/GETransformation.h"

namespace {

// A fixed generator: the cases are the same on every run.
class Draws {
public:
    float Uniform(float lo, float hi)
    {
        mState = mState * 6364136223846793005ull + 1442695040888963407ull;
        const double u = static_cast<double>(mState >> 11) / 9007199254740992.0;
        return static_cast<float>(lo + (hi - lo) * u);
    }
    Eigen::Quaternionf UnitQuaternion()
    {
        Eigen::Quaternionf q(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
        q.normalize();
        return q;
    }

private:
    std::uint64_t mState = 0x853c49e6748fea9bull;
};

GEQuaternion FromEigen(const Eigen::Quaternionf& q) { return GEQuaternion(q.x(), q.y(), q.z(), q.w()); }

// The larger of the distances to q and to -q, whichever is nearer.
float DistanceUpToSign(const GEQuaternion& a, const Eigen::Quaternionf& b)
{
    float plus = 0.0f, minus = 0.0f;
    const float av[4] = {a.GetX(), a.GetY(), a.GetZ(), a.GetW()};
    const float bv[4] = {b.x(), b.y(), b.z(), b.w()};
    for (int k = 0; k < 4; ++k) {
        plus = std::max(plus, std::fabs(av[k] - bv[k]));
        minus = std::max(minus, std::fabs(av[k] + bv[k]));
    }
    return std::min(plus, minus);
}

GETransformation RowMatrix(const Eigen::Matrix3f& r)
{
    GETransformation m;
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) m.GetData()[4 * row + c] = r(c, row);
    }
    return m;
}

TEST(GEQuaternionOracle, ProductIsHamiltons)
{
    Draws draws;
    for (int i = 0; i < 500; ++i) {
        const Eigen::Quaternionf a(draws.Uniform(-2, 2), draws.Uniform(-2, 2), draws.Uniform(-2, 2),
                                   draws.Uniform(-2, 2));
        const Eigen::Quaternionf b(draws.Uniform(-2, 2), draws.Uniform(-2, 2), draws.Uniform(-2, 2),
                                   draws.Uniform(-2, 2));
        const Eigen::Quaternionf expected = a * b;
        const GEQuaternion got = FromEigen(a) * FromEigen(b);
        EXPECT_NEAR(got.GetX(), expected.x(), 1e-5f);
        EXPECT_NEAR(got.GetY(), expected.y(), 1e-5f);
        EXPECT_NEAR(got.GetZ(), expected.z(), 1e-5f);
        EXPECT_NEAR(got.GetW(), expected.w(), 1e-5f);
    }
}

TEST(GEQuaternionOracle, MatrixToQuaternion)
{
    Draws draws;
    for (int i = 0; i < 2000; ++i) {
        const Eigen::Quaternionf q = draws.UnitQuaternion();
        const GEQuaternion got(RowMatrix(q.toRotationMatrix()));
        ASSERT_LE(DistanceUpToSign(got, q), 2e-5f) << i;
    }
    // Half turns about each axis and about diagonals: the traces at and
    // below zero that take the largest-diagonal branch.
    const Eigen::Vector3f axes[] = {Eigen::Vector3f::UnitX(), Eigen::Vector3f::UnitY(), Eigen::Vector3f::UnitZ(),
                                    Eigen::Vector3f(1, 1, 0).normalized(), Eigen::Vector3f(1, -1, 1).normalized()};
    for (const Eigen::Vector3f& axis : axes) {
        for (float angle : {3.1415927f, 2.5f, -2.0943952f}) {
            const Eigen::Quaternionf q(Eigen::AngleAxisf(angle, axis));
            const GEQuaternion got(RowMatrix(q.toRotationMatrix()));
            EXPECT_LE(DistanceUpToSign(got, q), 2e-5f) << angle;
        }
    }
}

TEST(GEQuaternionOracle, QuaternionToMatrix)
{
    Draws draws;
    for (int i = 0; i < 2000; ++i) {
        const Eigen::Quaternionf q = draws.UnitQuaternion();
        GETransformation m;
        m.SetPosition(1, 2, 3);
        FromEigen(q).ConvertTo(m);
        const Eigen::Matrix3f r = q.toRotationMatrix();
        for (int row = 0; row < 3; ++row) {
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(m.GetElement(c, row), r(c, row), 2e-6f) << i;
        }
        EXPECT_EQ(m.GetPosition(), GE3DPoint(0, 0, 0));
    }
    // Not normalised first by the caller: the conversion normalises.
    const Eigen::Quaternionf q(Eigen::AngleAxisf(0.7f, Eigen::Vector3f(0, 0.6f, 0.8f)));
    GETransformation m;
    (FromEigen(q) * 3.0f).ConvertTo(m);
    EXPECT_NEAR(m.GetElement(1, 0), q.toRotationMatrix()(1, 0), 2e-6f);
}

TEST(GEQuaternionOracle, Slerp)
{
    Draws draws;
    int compared = 0;
    for (int i = 0; i < 2000; ++i) {
        const Eigen::Quaternionf a = draws.UnitQuaternion();
        const Eigen::Quaternionf b = draws.UnitQuaternion();
        const float halfAngle = std::acos(std::min(1.0f, std::fabs(a.dot(b))));
        // Where the two are nearly equal the engine interpolates linearly
        // (its own rule); elsewhere the table sines decide the accuracy.
        if (halfAngle < 0.3f) continue;
        const float t = draws.Uniform(0, 1);
        GEQuaternion got;
        FromEigen(a).Slerp(FromEigen(b), t, got);
        ASSERT_LE(DistanceUpToSign(got, a.slerp(t, b)), 3e-3f) << i << " t " << t;
        ++compared;
    }
    EXPECT_GT(compared, 1000);
}

TEST(GEQuaternionOracle, EulerAnglesComposeYawRollPitch)
{
    Draws draws;
    for (int i = 0; i < 2000; ++i) {
        const float yaw = draws.Uniform(-3.1f, 3.1f);
        const float pitch = draws.Uniform(-3.1f, 3.1f);
        const float roll = draws.Uniform(-1.5f, 1.5f);
        const Eigen::Quaternionf expected = Eigen::AngleAxisf(yaw, Eigen::Vector3f::UnitZ()) *
                                            Eigen::AngleAxisf(roll, Eigen::Vector3f::UnitY()) *
                                            Eigen::AngleAxisf(pitch, Eigen::Vector3f::UnitX());
        const GEQuaternion q{GEOrientation(yaw, pitch, roll)};
        ASSERT_LE(DistanceUpToSign(q, expected), 1e-3f) << yaw << " " << pitch << " " << roll;

        // And back: with roll inside (-pi/2, pi/2) the three angles are unique.
        const GEOrientation back(FromEigen(expected));
        ASSERT_NEAR(back.GetYaw(), yaw, 2e-3f) << i;
        ASSERT_NEAR(back.GetPitch(), pitch, 2e-3f) << i;
        ASSERT_NEAR(back.GetRoll(), roll, 2e-3f) << i;
    }
}

} // namespace
