/*
 * Checks the layout functions for name plates and the curve builder for camera paths. The plate
 * tests pass a template, a screen size and an anchor to those functions and compare the results
 * with pixel positions worked out by hand. The path tests turn marker lists, built by Marker, into
 * segments of 21 points. The last of them also pipes its markers through a Python script and
 * compares the two curves point by point, so it is skipped where python3 or numpy is missing.
 */
#include "halvenmoor/render/ZVNameBanners.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

TEST(ZVBannerLayout, HoveredEnemyPlateOn1024By768)
{
    const ZVBannerTemplate& t = ZVGetBannerTemplate(2);
    // One health entry, no extra bar: one row above the anchor.
    const uint32_t rows = ZVGetBannerRowCount(1, -1.0f);
    ASSERT_EQ(rows, 1u);
    const ZVBannerLayout l = ZVComputeBannerLayout(t, 1024, 768, 400.0f, 300.0f, rows, 60.0f);
    EXPECT_FLOAT_EQ(l.mCapWidth, 10.0f); // 10.24 rounded down
    // The name is centred on the anchor: 400 - 60 / 2 = 370.
    EXPECT_FLOAT_EQ(l.mTextX, 370.0f);
    // 20.48 pixels high, its bottom edge 5 pixels above the anchor.
    EXPECT_FLOAT_EQ(l.mMiddle.GetBottom(), 295.0f);
    EXPECT_FLOAT_EQ(l.mMiddle.GetTop(), 275.0f); // 300 - 5 - 20.48 = 274.52
    EXPECT_FLOAT_EQ(l.mMiddle.GetLeft(), 370.0f);
    // Right edges of the middle and the left cap are inclusive: 370 + 60 - 1 = 429, and the right
    // cap starts one pixel further at 430. The left cap ends at 369 for the same reason.
    EXPECT_FLOAT_EQ(l.mMiddle.GetRight(), 429.0f);
    EXPECT_FLOAT_EQ(l.mLeftCap.GetLeft(), 360.0f);
    EXPECT_FLOAT_EQ(l.mLeftCap.GetRight(), 369.0f);
    EXPECT_FLOAT_EQ(l.mRightCap.GetLeft(), 430.0f);
    EXPECT_FLOAT_EQ(l.mRightCap.GetRight(), 440.0f);
    EXPECT_FLOAT_EQ(l.mBackdrop.GetBottom(), 301.0f); // 274.52 + 26.24
}

TEST(ZVBannerLayout, NarrowNamesAndExtraRows)
{
    // The inclusive right edge takes one pixel off the name's width, so 1 already gives 0, and 0
    // must be held at 0 instead of turning negative.
    const ZVBannerTemplate& t = ZVGetBannerTemplate(1);
    // A name 1 pixel wide or less gets a middle of width 0.
    for (float tw : {0.0f, 1.0f}) {
        const ZVBannerLayout l = ZVComputeBannerLayout(t, 1024, 768, 400.0f, 300.0f, 1, tw);
        EXPECT_FLOAT_EQ(l.mMiddle.GetWidth(), 0.0f) << tw;
    }
    // A first extra bar above 0 adds a row; exactly 0 does not.
    EXPECT_EQ(ZVGetBannerRowCount(2, 0.5f), 3u);
    EXPECT_EQ(ZVGetBannerRowCount(2, 0.0f), 2u);
    // Two more rows lift the plate by 10 pixels at a height of 768, which is 5 pixels a row.
    const ZVBannerLayout one = ZVComputeBannerLayout(t, 1024, 768, 400.0f, 300.0f, 1, 50.0f);
    const ZVBannerLayout three = ZVComputeBannerLayout(t, 1024, 768, 400.0f, 300.0f, 3, 50.0f);
    EXPECT_FLOAT_EQ(one.mMiddle.GetTop() - three.mMiddle.GetTop(), 10.0f);
    // Editor plates: 0.01875 x 1024 = 19.2 wide caps, 41 pixels high.
    EXPECT_FLOAT_EQ(one.mCapWidth, 19.0f);
    EXPECT_FLOAT_EQ(one.mMiddle.GetBottom() - one.mMiddle.GetTop(), 41.0f);
}

TEST(ZVBannerLayout, FontsByWidthNameColoursAndTemplates)
{
    struct Case {
        uint32_t width, points;
    };
    // The widths sit on both sides of the two steps, 1280 and 1600, where the larger size begins.
    for (const Case& c : {Case{800, 12}, Case{1279, 12}, Case{1280, 14}, Case{1599, 14}, Case{1600, 16}})
        EXPECT_EQ(ZVChooseBannerFontPoints(c.width), c.points) << c.width;
    const GEColor editor = ZVGetBannerNameColor(1), enemy = ZVGetBannerNameColor(2);
    // With channels from 0 to 1, a sum of 0 means black and a sum of 3 means white.
    EXPECT_EQ(editor.GetRed() + editor.GetGreen() + editor.GetBlue(), 0.0f);
    EXPECT_EQ(enemy.GetRed() + enemy.GetGreen() + enemy.GetBlue(), 3.0f);
    EXPECT_STREQ(ZVGetBannerTextureName(1), "textures\\spbanner");
    EXPECT_STREQ(ZVGetBannerTextureName(2), "textures\\UI_xplayerbanner");
    EXPECT_STREQ(ZVGetBannerTextureName(9), "");
    // The right cap is the left cap mirrored.
    const ZVBannerTemplate& t = ZVGetBannerTemplate(1);
    // Left lies beyond right, so the texture is read backwards across the cap. The middle starts
    // at 30, next to the cap's 29.
    EXPECT_FLOAT_EQ(t.mRightCap.GetLeft(), 29.0f);
    EXPECT_FLOAT_EQ(t.mRightCap.GetRight(), -1.0f);
    EXPECT_FLOAT_EQ(t.mMiddle.GetLeft(), 30.0f);
    EXPECT_FLOAT_EQ(t.mMiddle.GetBottom(), 64.0f);
    // Kinds without a plate give a template of height 0, and likewise an empty texture name above.
    EXPECT_FLOAT_EQ(ZVGetBannerTemplate(0).mPlateHeight, 0.0f);
    EXPECT_FLOAT_EQ(ZVGetBannerTemplate(7).mPlateHeight, 0.0f);
}

TEST(ZVBannerLayout, NameSitsInTheMiddleOfTheBand)
{
    const ZVBannerTemplate& t = ZVGetBannerTemplate(1);
    // 300 - 5 - 40.96 + 0.5 x 19.2 - 0.5 x 14 = 256.64 -> 257
    EXPECT_FLOAT_EQ(ZVComputeBannerNameY(t, 768, 300.0f, 1, 14.0f), 257.0f);
}

// A marker at a position with no turn. Leaving out lookX stores kzvNoLookAt in the look-at's x,
// which marks the look-at as missing.
ZVCameraMarkerCopy Marker(float x, float y, float z, float lookX = kzvNoLookAt, float lookY = 0.0f)
{
    ZVCameraMarkerCopy m;
    m.mTransformation.SetPosition(x, y, z);
    m.mLookAt.SetXYZ(lookX, lookY, 0.0f);
    return m;
}

TEST(ZVCameraPath, SegmentsOf21PointsMeetAtMarkersAndMissingLookAtsHitTheGround)
{
    const std::vector<ZVCameraMarkerCopy> markers = {Marker(0, 0, 10, 5, 5), Marker(10, 0, 12), Marker(20, 5, 9, 30, 8)};
    int hits = 0;
    // Stands in for the terrain: the ray ends straight below its far point at height 0. The
    // counter shows how often the builder asks.
    const ZVTerrainHit ground = [&](const GE3DPoint&, const GE3DPoint& to) {
        ++hits;
        return GE3DPoint(to.GetX(), to.GetY(), 0.0f);
    };
    ZVCameraPathCurves c;
    ZVBuildCameraPathCurves(markers, ground, c);
    // Three markers make two segments, and each holds both of its end points. The middle marker is
    // therefore stored twice, at index 20 and at index 21, where the second segment starts.
    ASSERT_EQ(c.mSegmentStarts, (std::vector<size_t>{0, 21}));
    ASSERT_EQ(c.mCamera.size(), 42u);
    // The middle marker belongs to both segments, yet its missing look-at is looked up once.
    EXPECT_EQ(hits, 1);
    // Both segments meet at the middle marker.
    EXPECT_NEAR(c.mCamera[20].GetX(), 10.0f, 1e-4f);
    EXPECT_NEAR(c.mCamera[21].GetX(), 10.0f, 1e-4f);
    EXPECT_NEAR(c.mCamera[20].GetZ(), 12.0f, 1e-4f);
    EXPECT_FLOAT_EQ(c.mCameraSteps[0], 0.0f);
    EXPECT_NEAR(c.mCameraSteps[20], 1.0f, 1e-5f);
    // The look-at step is already 1 at point 5, a quarter of the way along, while the camera step
    // is 1 at point 20.
    EXPECT_FLOAT_EQ(c.mLookAtSteps[5], 1.0f);
    // The middle marker (no look-at, unturned) looks 35 ahead along y to the
    // ground; look-at curves are raised by 0.01.
    EXPECT_NEAR(c.mLookAt[20].GetY(), 35.0f, 1e-4f);
    EXPECT_NEAR(c.mLookAt[20].GetZ(), 0.01f, 1e-5f);

    // A single marker spans no segment. The curves from the call above are still in c, so this
    // also shows that old points are dropped.
    ZVBuildCameraPathCurves({Marker(0, 0, 0)}, ground, c);
    EXPECT_TRUE(c.mCamera.empty());
    EXPECT_TRUE(c.mSegmentStarts.empty());
}

TEST(ZVCameraPath, CurveEqualsAnIndependentCatmullRom)
{
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
    if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) GTEST_SKIP() << "no numpy";
    const std::vector<ZVCameraMarkerCopy> markers = {Marker(0, 0, 10, 1, 2), Marker(12, -3, 14, 4, 4),
                                                     Marker(20, 9, 8, 7, -1), Marker(31, 2, 11, 9, 3),
                                                     Marker(35, 20, 16, 2, 2)};
    ZVCameraPathCurves c;
    // No ground function is needed, because all five markers have a look-at.
    ZVBuildCameraPathCurves(markers, nullptr, c);

    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    const std::string root = source != nullptr ? source : ".";
    // mkstemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char input[] = "/tmp/camera_path_XXXXXX";
    const int fd = ::mkstemp(input);
    ASSERT_GE(fd, 0);
    std::string points;
    for (const ZVCameraMarkerCopy& m : markers) {
        const GE3DPoint p = m.mTransformation.GetPosition();
        points += std::to_string(p.GetX()) + " " + std::to_string(p.GetY()) + " " + std::to_string(p.GetZ()) + "\n";
    }
    ASSERT_EQ(::write(fd, points.data(), points.size()), ssize_t(points.size()));
    ::close(fd);
    const std::string command =
        "/usr/bin/python3 '" + root + "/halvenmoor/render/tests/camera_path_oracle.py' < '" + input + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    ::pclose(pipe);
    ::unlink(input);

    std::istringstream in(text);
    size_t i = 0;
    double x = 0, y = 0, z = 0;
    while (in >> x >> y >> z) {
        // Stops before reading past the curve if the script prints more points than were built.
        ASSERT_LT(i, c.mCamera.size());
        EXPECT_NEAR(c.mCamera[i].GetX(), x, 1e-3) << i;
        EXPECT_NEAR(c.mCamera[i].GetY(), y, 1e-3) << i;
        EXPECT_NEAR(c.mCamera[i].GetZ(), z, 1e-3) << i;
        ++i;
    }
    // Five markers make four segments, 84 points. A script that fails and prints nothing leaves i
    // at 0 and is caught here, since the loop above would then compare nothing.
    EXPECT_EQ(i, 4u * 21u);
    EXPECT_EQ(i, c.mCamera.size());
}

} // namespace
