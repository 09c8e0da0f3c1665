// The camera path's curve between waypoints checked against scipy's cubic
// Hermite spline (camera_spline_oracle.py beside this file) with the central
// tangents (P(i+1) - P(i-1)) / 2, over seeded three-dimensional waypoints.
// Skipped where scipy is not installed (scripts/deps/world.txt).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "halvenmoor/world/ZVCameraControl.h"

namespace {

namespace fs = std::filesystem;

using Point = std::array<float, 3>;

std::vector<Point> Waypoints(size_t count, uint32_t seed)
{
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    std::vector<Point> points;
    for (size_t i = 0; i < count; ++i)
        points.push_back({200.0f * next() - 50.0f, 120.0f * next(), 2.0f + 30.0f * next()});
    return points;
}

// The oracle's curve, or false (skip) when the script could not run it.
enum class Oracle { kRan, kNoScipy, kFailed };
Oracle RunOracle(const std::vector<Point>& points, std::vector<Point>& curve)
{
    const fs::path folder = fs::temp_directory_path() / ("camera_spline_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path in = folder / "points.txt", out = folder / "curve.txt";
    {
        std::ofstream f(in);
        f.precision(9);
        for (const Point& p : points) f << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
    }
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    const std::string script =
        std::string(source != nullptr ? source : ".") + "/halvenmoor/world/tests/camera_spline_oracle.py";
    const std::string command = "/usr/bin/python3 '" + script + "' '" + in.string() + "' '" + out.string() + "'";
    const int status = std::system(command.c_str());
    Oracle result = Oracle::kFailed;
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        result = Oracle::kNoScipy;
    } else if (status == 0) {
        std::ifstream f(out);
        Point p;
        while (f >> p[0] >> p[1] >> p[2]) curve.push_back(p);
        result = Oracle::kRan;
    }
    fs::remove_all(folder);
    return result;
}

} // namespace

TEST(ZVCameraSplineOracle, PathCurveEqualsScipysCubicHermiteSpline)
{
    for (uint32_t seed : {20261228u, 7u}) {
        SCOPED_TRACE(seed);
        const std::vector<Point> points = Waypoints(9, seed);
        std::vector<Point> expected;
        const Oracle ran = RunOracle(points, expected);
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
