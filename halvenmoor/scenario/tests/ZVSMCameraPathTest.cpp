/*
 * Checks the camera path's segment lengths against the same spline sums worked out in a separate
 * Python process. Each point list goes to both sides, then the counts, the single lengths and the
 * total are compared. It needs popen and a python3 that the shell can find.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "halvenmoor/scenario/ZVSMCameraPath.h"

namespace {

// An independent model of the path lengths in python3 (double precision).
std::vector<double> PythonLengths(const std::vector<ZVSMCameraPath::Point>& points)
{
    std::ostringstream script;
    script << "import math\nP=[";
    for (const auto& p : points) script << "(" << p[0] << "," << p[1] << "," << p[2] << "),";
    // Samples stop at t=0.95 and prev carries over, so a segment's last stretch counts towards the
    // next one and the final stretch is left out: (0,0,0) to (10,0,0) gives about 9.94, not 10. An
    // empty path still prints one 0.0.
    script << "]\nn=len(P)\nL=[0.0]\nprev=P[0] if n else None\n"
              "for i in range(n-1):\n"
              " p0=P[i-1] if i>0 else P[0]; p1=P[i]; p2=P[i+1]; p3=P[i+2] if i+2<n else P[i]\n"
              " s=0.0\n"
              " for k in range(20):\n"
              "  t=k*0.05\n"
              "  q=[0.5*(2*p1[j]+(p2[j]-p0[j])*t+(2*p0[j]-5*p1[j]+4*p2[j]-p3[j])*t*t+(-p0[j]+3*p1[j]-3*p2[j]+p3[j])*t**3) for j in range(3)]\n"
              "  s+=math.dist(q,prev); prev=q\n"
              " L.append(s)\n"
              "print(' '.join(repr(x) for x in L))\n";
    // The shell gets the script in double quotes, so the script itself may use only single quotes.
    const std::string command = "python3 -c \"" + script.str() + "\"";
    std::vector<double> out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    for (double v; std::fscanf(pipe, "%lf", &v) == 1;) out.push_back(v);
    pclose(pipe);
    return out;
}

TEST(ScenarioCameraPath, SegmentLengthsFollowTheSplineModel)
{
    const std::vector<std::vector<ZVSMCameraPath::Point>> paths = {
        {},
        {{5, 5, 0}},
        {{0, 0, 0}, {10, 0, 0}},
        {{0, 0, 0}, {10, 0, 2}, {10, 10, 4}, {0, 10, 0}},
        {{3, 1, 0}, {7, 9, 0}, {12, 2, 5}},
    };
    for (const auto& points : paths) {
        float total = 0.0f;
        const std::vector<float> lengths = ZVSMCameraPath::SegmentLengths(points, total);
        const std::vector<double> model = PythonLengths(points);
        // If Python prints nothing the model is empty, and this stops the test before model[i] is
        // read.
        ASSERT_EQ(lengths.size(), model.size()) << points.size();
        double sum = 0.0;
        for (size_t i = 0; i < lengths.size(); ++i) {
            EXPECT_NEAR(lengths[i], model[i], 1e-3 * (1.0 + model[i])) << points.size() << " " << i;
            sum += model[i];
        }
        EXPECT_NEAR(total, sum, 1e-3 * (1.0 + sum));
    }
    ZVSMCameraPath path;
    path.mDuration = 0;
    EXPECT_EQ(path.GetDuration(), 1u) << "a duration of 0 counts as one hundredth";
}

} // namespace
