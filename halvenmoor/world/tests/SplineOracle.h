#pragma once
// Runs camera_spline_oracle.py (beside this file): scipy's cubic Hermite
// spline with the central tangents (P(i+1) - P(i-1)) / 2 through the given
// points, sampled at i + s for every inner segment i and s = 0, 1/16, ..., 1.
// Tests skip where scipy is not installed (scripts/deps/world.txt).

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace spline_oracle {

using Point = std::array<float, 3>;

enum class Oracle { kRan, kNoScipy, kFailed };

// The oracle's curve, 17 samples a segment for segments 1 to n - 3.
inline Oracle RunOracle(const std::vector<Point>& points, std::vector<Point>& curve, const std::string& tag)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / (tag + "_" + std::to_string(::getpid()));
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

// Seeded points spread over a few tens of units.
inline std::vector<Point> SeededPoints(size_t count, uint32_t seed)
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

} // namespace spline_oracle
