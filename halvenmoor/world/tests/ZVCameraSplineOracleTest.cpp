// The camera path's curve between waypoints checked against scipy's cubic
// Hermite spline (camera_spline_oracle.py beside this file) with the central
// tangents (P(i+1) - P(i-1)) / 2, over seeded three-dimensional waypoints.
// Skipped where scipy is not installed (scripts/deps/world.txt).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/tests/SplineOracle.h"

using spline_oracle::Oracle;
using spline_oracle::Point;

TEST(ZVCameraSplineOracle, PathCurveEqualsScipysCubicHermiteSpline)
{
    for (uint32_t seed : {20261228u, 7u}) {
        SCOPED_TRACE(seed);
        const std::vector<Point> points = spline_oracle::SeededPoints(9, seed);
        std::vector<Point> expected;
        const Oracle ran = spline_oracle::RunOracle(points, expected, "camera_spline");
        if (ran == Oracle::kNoScipy) GTEST_SKIP() << "python3-scipy is not installed";
        ASSERT_EQ(ran, Oracle::kRan);
        // Six inner segments of 17 samples each.
        ASSERT_EQ(expected.size(), (points.size() - 3) * 17);
        size_t k = 0;
        for (size_t seg = 1; seg + 2 < points.size(); ++seg)
            for (int step = 0; step <= 16; ++step, ++k) {
                const float s = float(step) / 16.0f;
                for (size_t axis = 0; axis < 3; ++axis) {
                    const float ours = ZVCameraControl::CatmullRom(points[seg - 1][axis], points[seg][axis],
                                                                   points[seg + 1][axis], points[seg + 2][axis], s);
                    const double theirs = expected[k][axis];
                    EXPECT_NEAR(ours, theirs, 2e-4 * std::fmax(1.0, std::fabs(theirs)))
                        << "segment " << seg << " s " << s << " axis " << axis;
                }
            }
    }
}
