// Shore lines against an independent contour: on seeded height fields
// without exact zeros, the mesh's shore segments are matplotlib's tricontour
// at level 0 over the same diagonal split of the cells, except for the
// segments that join the crossings of a cell's two triangles where all four
// of its outer edges are crossed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "corvane/graphics/GETerrainMesh.h"

namespace {

TEST(GEShoreContour, SegmentsAreTheLevelZeroContour)
{
    if (std::system("/usr/bin/python3 -c 'import matplotlib.tri' > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-matplotlib is not installed (scripts/deps)";
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    for (const uint32_t seed : {1u, 7u, 2024u}) {
        SCOPED_TRACE(seed);
        GETerrainMesh mesh;
        mesh.CreateFlatMesh(16, 16, 1.0f);
        // A block of 12 x 12 cells, dry on its rim, with heights between -1
        // and 1 inside that are never exactly 0.
        const long x0 = 10, y0 = 10, n = 12;
        uint32_t state = seed;
        const auto next = [&state]() {
            state = state * 1664525u + 1013904223u;
            return float(state >> 8) / float(1u << 24);
        };
        for (long y = y0; y <= y0 + n; ++y)
            for (long x = x0; x <= x0 + n; ++x) {
                float z = 0.5f;
                if (x != x0 && y != y0 && x != x0 + n && y != y0 + n) {
                    z = 2.0f * next() - 1.0f;
                    if (std::fabs(z) < 1e-3f) z = 0.25f;
                }
                mesh.SetZ(x, y, z);
            }
        mesh.ComputeShoreLines();

        char path[] = "/tmp/shore-contour.XXXXXX";
        const int fd = ::mkstemp(path);
        ASSERT_GE(fd, 0);
        FILE* out = ::fdopen(fd, "w");
        std::fprintf(out, "G %ld %ld %ld\n", x0, y0, n);
        unsigned long segments = 0;
        for (long y = y0; y <= y0 + n; ++y)
            for (long x = x0; x <= x0 + n; ++x) {
                std::fprintf(out, "H %ld %ld %.9g\n", x, y, mesh.GetZ(x, y));
                for (unsigned long i = 0; i < mesh.GetShoreSegmentCount(x, y); ++i) {
                    const GETMShoreSegment* s = mesh.GetShoreSegment(x, y, uint8_t(i));
                    std::fprintf(out, "S %.9g %.9g %.9g %.9g\n", s->GetStart().GetX(), s->GetStart().GetY(),
                                 s->GetEnd().GetX(), s->GetEnd().GetY());
                    ++segments;
                }
            }
        std::fclose(out);
        ASSERT_GT(segments, 20u);
        const std::string command =
            std::string("/usr/bin/python3 '") + source + "/corvane/graphics/tests/shore_contour_oracle.py' " + path;
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        unsigned long pieces = 0, matched = 0, extra = 0, unexplained = 0;
        const int read = std::fscanf(pipe, "%lu %lu %lu %lu", &pieces, &matched, &extra, &unexplained);
        EXPECT_EQ(::pclose(pipe), 0);
        std::remove(path);
        ASSERT_EQ(read, 4);
        EXPECT_EQ(matched, pieces) << "every contour piece is a shore segment";
        EXPECT_EQ(unexplained, 0u) << extra << " segments beside the contour";
        EXPECT_EQ(segments, pieces + extra);
    }
}

} // namespace
