/*
 * Builds small environment files in memory, feeds them to RTSEnvironment::Load and compares the
 * fields, the return code or the saved bytes. The file bytes come from a Python script run through
 * a pipe, so tests that need them skip when the interpreter is absent. Damaged inputs are made by
 * overwriting a few bytes of a good 1.4 file at fixed offsets, which ties those offsets to the
 * script's layout. Other tests skip files altogether and set fields on a default environment to
 * check blending, light directions and terrain parameters.
 */
#include "halvenmoor/render/RTSEnvironment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/graphics/GETechnique.h"

namespace {

// Runs the script with the version as its argument and returns whatever it prints to standard
// output. If the pipe can't be opened the result is an empty string, and the script's exit status
// is not looked at, so a failing script shows up as a failed load in the caller.
std::string Fixture(const std::string& version)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    const std::string root = source != nullptr ? source : ".";
    // The single quotes keep a root folder with spaces in its name as one shell argument.
    const std::string command = "/usr/bin/python3 '" + root + "/halvenmoor/render/tests/env_fixture.py' " + version;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string bytes;
    if (pipe == nullptr) return bytes;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.append(buffer, n);
    ::pclose(pipe);
    return bytes;
}

// A memory file over a copy of the bytes.
struct Bytes {
    // One Bytes owns one FSMemoryFile through a plain pointer and deletes it in the destructor, so
    // it must not be copied.
    explicit Bytes(const std::string& bytes)
    {
        // The extra byte keeps the block non-empty when the input is empty, as it is for the cut
        // at 0 in the truncation loop. The file is still told the true size.
        char* block = FSMemoryFile::AllocateBlock(bytes.size() + 1);
        std::memcpy(block, bytes.data(), bytes.size());
        file = new FSMemoryFile(block, bytes.size(), 1000, true);
    }
    ~Bytes() { delete file; }
    FSMemoryFile* file;
};

// The memory file is deleted when this returns, so whatever a test reads afterwards has to be held
// by the environment itself.
long LoadBytes(RTSEnvironment& environment, const std::string& bytes)
{
    Bytes b(bytes);
    return environment.Load(*b.file);
}

// Overwrites four bytes in little-endian order without changing the string's length: 261 is 0x105
// and is stored as 05 01 00 00. The caller must make sure that at + 4 lies within the string.
void PutU32(std::string& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// Copies the bit pattern instead of converting the value, so NaN and infinity reach the file as
// they are.
void PutF32(std::string& bytes, size_t at, float f)
{
    uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    PutU32(bytes, at, v);
}

bool HavePython() { return ::access("/usr/bin/python3", X_OK) == 0; }

void ExpectColor(const GEColor& c, float r, float g, float b)
{
    EXPECT_FLOAT_EQ(c.GetRed(), r);
    EXPECT_FLOAT_EQ(c.GetGreen(), g);
    EXPECT_FLOAT_EQ(c.GetBlue(), b);
}

// Byte offsets in every fixture: 12 header bytes, then the light count.
constexpr size_t kLightCountAt = 12;
// The lights start at byte 16, after the count, and take 40 bytes each. Two colours of 12 bytes
// come first, so the ambient intensity is at 24 within a light and the azimuth, its last four
// bytes, at 36. Six lights end at 16 + 240 = 256, where the texture count stands.
constexpr size_t kFirstAmbientIntensityAt = 16 + 24;
constexpr size_t kFirstAzimuthAt = 16 + 36;
constexpr size_t kTextureCountAt = 16 + 6 * 40;

TEST(EnvironmentTest, DefaultsAreThoseOfAFreshEnvironment)
{
    RTSEnvironment e;
    EXPECT_EQ(e.mCausticTextures.size(), 32u);
    EXPECT_STREQ(e.mCausticTextures[0].mWantedName, "caust00");
    EXPECT_STREQ(e.mCausticTextures[31].mWantedName, "caust31");
    EXPECT_STREQ(e.mTextures[0].mWantedName, "AdvancedWaterEnvMap Day");
    EXPECT_STREQ(e.mTextures[7].mWantedName, "sfx_xskybox_hazyT");
    EXPECT_STREQ(e.mSkyModels[0].mWantedName, "sfx_xSkybox");
    ExpectColor(e.mFogColor, 0.64f, 0.8f, 0.82f);
    EXPECT_EQ(e.mAnimationPeriod, 60u);
    EXPECT_EQ(e.mCausticFrameTime, 38u);
    EXPECT_EQ(e.mTextures[3].mDescription.mBitsPerPixel, 32u);
    EXPECT_TRUE(e.mTextures[3].mDescription.mHighResolutionAlpha);
    EXPECT_NEAR(e.mLights[0].mDirection.GetMagnitude(), 1.0f, 1e-5f);
}

// The flags build on each other: each later version holds what the earlier ones do and may add one
// field. A false flag means that the test expects a fallback value in place of the one in the
// file.
struct VersionCase {
    const char* version;
    bool hasSecond, hasTerrainValue, hasFourth, hasModels;
};

class EnvironmentVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(EnvironmentVersionTest, EachVersionLoadsTheFieldsItHolds)
{
    if (!HavePython()) GTEST_SKIP() << "no /usr/bin/python3";
    const VersionCase& c = GetParam();
    RTSEnvironment e;
    ASSERT_EQ(LoadBytes(e, Fixture(c.version)), 0);
    ExpectColor(e.mLights[3].mAmbientColor, 0.3f, 0.2f, 0.3f);
    ExpectColor(e.mLights[3].mLightColor, 0.4f, 0.53f, 0.6f);
    EXPECT_FLOAT_EQ(e.mLights[5].mAmbientIntensity, 5.25f);
    EXPECT_FLOAT_EQ(e.mLights[5].mLightIntensity, 7.0f);
    EXPECT_FLOAT_EQ(e.mLights[5].mElevation, 50.0f);
    EXPECT_FLOAT_EQ(e.mLights[5].mAzimuth, 225.0f);
    EXPECT_STREQ(e.mTextures[9].mWantedName, "Tex9");
    // Without models in the file the sky model keeps the name it has in a fresh environment.
    EXPECT_STREQ(e.mSkyModels[0].mWantedName, c.hasModels ? "SkyA" : "sfx_xSkybox");
    EXPECT_STREQ(e.mCausticPrefix, "glint");
    EXPECT_EQ(e.mCausticTextures.size(), 32u) << "the prefix and count do not rebuild the caustic list";
    ExpectColor(e.mFirstTerrainColor, 0.11f, 0.12f, 0.13f);
    ExpectColor(e.mFogColor, 0.21f, 0.22f, 0.23f);
    EXPECT_EQ(e.mAnimationPeriod, 90u);
    EXPECT_EQ(e.mCausticCount, 16u);
    EXPECT_EQ(e.mCausticFrameTime, 40u);
    EXPECT_FLOAT_EQ(e.mFogEndOffset, 1.5f);
    EXPECT_FLOAT_EQ(e.mFogStartFraction, 0.75f);
    if (c.hasSecond) ExpectColor(e.mSecondTerrainColor, 0.31f, 0.32f, 0.33f);
    else ExpectColor(e.mSecondTerrainColor, 0.4f, 0.39f, 0.24f);
    // 7000 is the value in the file, and 5000 is what remains when the version has no such field.
    EXPECT_EQ(e.mTerrainValue, c.hasTerrainValue ? 7000u : 5000u);
    // A missing fourth colour falls back to the second one. Versions 1.1 and 1.2 therefore give
    // 0.31, 0.32, 0.33, while 1.0 has neither and ends at the default of the second colour.
    if (c.hasFourth) ExpectColor(e.mFourthColor, 0.41f, 0.42f, 0.43f);
    else if (c.hasSecond) ExpectColor(e.mFourthColor, 0.31f, 0.32f, 0.33f);
    else ExpectColor(e.mFourthColor, 0.4f, 0.39f, 0.24f);
}

INSTANTIATE_TEST_SUITE_P(Versions, EnvironmentVersionTest,
                         ::testing::Values(VersionCase{"1.0", false, false, false, false},
                                           VersionCase{"1.1", true, false, false, false},
                                           VersionCase{"1.2", true, true, false, false},
                                           VersionCase{"1.3", true, true, true, false},
                                           VersionCase{"1.4", true, true, true, true}),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                             std::string name = std::string("v") + info.param.version;
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, so the dot is taken out: "1.4" becomes "v14".
                             name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
                             return name;
                         });

TEST(EnvironmentTest, AVersion14FileSavesByteForByte)
{
    if (!HavePython()) GTEST_SKIP() << "no /usr/bin/python3";
    const std::string bytes = Fixture("1.4");
    RTSEnvironment e;
    ASSERT_EQ(LoadBytes(e, bytes), 0);
    FSMemoryFile out;
    ASSERT_EQ(e.Save(out), 0);
    uint32_t length = 0;
    out.GetLength(length);
    // Comparing the length first and stopping on a difference keeps a size error apart from a
    // content error.
    ASSERT_EQ(length, bytes.size());
    EXPECT_EQ(std::string(out.GetData(), length), bytes);
}

TEST(EnvironmentTest, HostileFilesGiveACodeAndNeitherCrashNorHang)
{
    if (!HavePython()) GTEST_SKIP() << "no /usr/bin/python3";
    const std::string good = Fixture("1.4");
    ASSERT_GT(good.size(), 300u);

    struct Case {
        const char* what;
        std::string bytes;
        long expected;
    };
    // Each case changes one thing in a fresh copy of the good file, so a wrong code points at a
    // single check in the loader. Code 9 is expected for malformed content and 0 for a file that
    // must still load.
    std::vector<Case> cases;
    {
        std::string b = good;
        b[0] = 'X';
        cases.push_back({"magic", b, 9});
    }
    // The good file holds six lights and ten textures, so each count is raised by one. The bytes
    // after it stay the same, which means the count itself has to be refused.
    for (auto [at, count] : {std::pair<size_t, uint32_t>{kLightCountAt, 7}, {kTextureCountAt, 11}}) {
        std::string b = good;
        PutU32(b, at, count);
        cases.push_back({"count", b, 9});
    }
    {
        // The sky-model count follows the ten names "Tex0" .. "Tex9".
        std::string b = good;
        // Each name takes 8 bytes, four for the length and four for the characters, so the count
        // sits 4 + 10 * 8 = 84 bytes after the texture count.
        PutU32(b, kTextureCountAt + 4 + 10 * 8, 3);
        cases.push_back({"model count", b, 9});
    }
    {
        std::string b = good;
        // This overwrites the length of the first name. A loader that added to this value or
        // allocated by it before checking could wrap around or run out of memory.
        PutU32(b, kTextureCountAt + 4, 0xFFFFFFFFu);
        cases.push_back({"name length 2^32 - 1", b, 9});
    }
    {
        std::string b = good;
        PutU32(b, kTextureCountAt + 4, 261);
        cases.push_back({"name of 261 bytes", b, 9});
    }
    {
        std::string b = good;
        PutF32(b, kFirstAmbientIntensityAt, std::nanf(""));
        cases.push_back({"NaN", b, 9});
    }
    {
        std::string b = good;
        PutF32(b, kFirstAmbientIntensityAt, INFINITY);
        cases.push_back({"infinity", b, 9});
    }
    {
        std::string b = good;
        // Unlike NaN and infinity, a huge finite angle is accepted, and the loop below checks that
        // the direction made from it is still finite.
        PutF32(b, kFirstAzimuthAt, 1e30f);
        cases.push_back({"azimuth 1e30", b, 0});
    }
    for (const Case& c : cases) {
        RTSEnvironment e;
        EXPECT_EQ(LoadBytes(e, c.bytes), c.expected) << c.what;
        // This runs after refused loads too, so a load that stops halfway must also leave finite
        // directions behind.
        for (const RTSEnvironmentLightSetting& light : e.mLights)
            EXPECT_TRUE(std::isfinite(light.mDirection.GetX())) << c.what;
    }
    // Tries every proper prefix, from the empty file to one byte short. Each must be refused,
    // which also shows that the last field of the format is not optional.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        RTSEnvironment e;
        EXPECT_NE(LoadBytes(e, good.substr(0, cut)), 0) << "cut at " << cut;
    }
}

TEST(EnvironmentTest, ACausticFrameTimeOfZeroCountsAsOne)
{
    RTSEnvironment e;
    e.mCausticFrameTime = 0;
    GETerrainParameters p;
    e.FillTerrainParameters(p, 12345);
    // With a single entry, 0 is the only frame index that lies within the list, whatever the time
    // passed in.
    ASSERT_EQ(p.mTextures.size(), 1u);
    EXPECT_EQ(p.mTextures[0], nullptr) << "no caustic frame loaded: one null entry";
    EXPECT_EQ(p.mFrameIndex, 0u);
    EXPECT_FLOAT_EQ(p.mFogEnd, e.mFogEndOffset) << "without a viewport the fog ends at the offset";
    EXPECT_EQ(p.mFogOfWarPeriod, 60000u);
}

TEST(EnvironmentTest, BlendRoundsWholeNumbersHalfToEven)
{
    struct Case {
        uint32_t a, b;
        float t;
    };
    // The first two pairs settle the rounding rule: 60.5 must give 60 and 61.5 must give 62.
    // Rounding halves up would fail the first and cutting off the fraction would fail the second.
    for (const Case& c : {Case{60, 61, 0.5f}, Case{61, 62, 0.5f}, Case{0, 7, 0.3f}, Case{100, 0, 0.25f},
                          Case{60, 90, 0.999f}, Case{5000, 7000, 0.0f}, Case{5000, 7000, 1.0f}}) {
        RTSEnvironment a, b, mix;
        a.mAnimationPeriod = c.a;
        b.mAnimationPeriod = c.b;
        a.mTerrainValue = c.a;
        b.mTerrainValue = c.b;
        mix.Blend(a, b, c.t);
        // Uses the same float expression for each whole-number field, so the test compares the
        // rounding and not a difference in precision. The value nearbyint returns depends on the
        // current rounding mode, which is to nearest even by default.
        const float v = float(c.a) * (1.0f - c.t) + float(c.b) * c.t;
        EXPECT_EQ(mix.mAnimationPeriod, uint32_t(std::nearbyint(v))) << c.a << " " << c.b << " " << c.t;
        EXPECT_EQ(mix.mTerrainValue, uint32_t(std::nearbyint(v)));
    }
    // Repeats the 60.5 case against a literal, so the rule is also pinned without help from
    // nearbyint.
    RTSEnvironment a, b, mix;
    a.mAnimationPeriod = 60;
    b.mAnimationPeriod = 61;
    mix.Blend(a, b, 0.5f);
    EXPECT_EQ(mix.mAnimationPeriod, 60u);
}

TEST(EnvironmentTest, BlendTakesNamesFromTheNearerEnvironment)
{
    RTSEnvironment a, b, mix;
    b.mTextures[2].mWantedName = UWideString("Night water");
    b.mSkyModels[0].mWantedName = UWideString("NightSky");
    b.mFogColor = GEColor(0.0f, 0.0f, 0.0f);
    // Names can't be interpolated, so they switch as a whole: below 0.5 they come from the first
    // environment and from 0.5 on from the second. The same mix is used twice, so the second blend
    // must replace the names of the first.
    mix.Blend(a, b, 0.49999f);
    EXPECT_STREQ(mix.mTextures[2].mWantedName, "Water1");
    EXPECT_STREQ(mix.mSkyModels[0].mWantedName, "sfx_xSkybox");
    mix.Blend(a, b, 0.5f);
    EXPECT_STREQ(mix.mTextures[2].mWantedName, "Night water");
    EXPECT_STREQ(mix.mSkyModels[0].mWantedName, "NightSky");
    // The colour does interpolate at the same moment: halfway from 0.64 to 0 is 0.32.
    EXPECT_NEAR(mix.mFogColor.GetRed(), 0.32f, 1e-6f);
}

TEST(EnvironmentTest, LightAnglesOutsideTheirRangeMeetTheirEquivalents)
{
    struct Case {
        float elevationA, azimuthA, elevationB, azimuthB;
    };
    // Elevation is clamped to 0 to 180 degrees, so 200 meets 180 and -10 meets 0. Azimuth wraps at
    // 360, so 725 meets 5 and -90 meets 270. The last case is a thousand full turns plus 10
    // degrees.
    for (const Case& c : {Case{200, 64, 180, 64}, Case{-10, 64, 0, 64}, Case{30, 725, 30, 5}, Case{30, -90, 30, 270},
                          Case{30, 360.0f * 1000.0f + 10.0f, 30, 10}}) {
        RTSEnvironmentLightSetting a, b;
        a.mElevation = c.elevationA;
        a.mAzimuth = c.azimuthA;
        b.mElevation = c.elevationB;
        b.mAzimuth = c.azimuthB;
        a.ComputeDirection();
        b.ComputeDirection();
        EXPECT_NEAR(a.mDirection.GetX(), b.mDirection.GetX(), 2e-3f) << c.elevationA << " " << c.azimuthA;
        EXPECT_NEAR(a.mDirection.GetY(), b.mDirection.GetY(), 2e-3f);
        EXPECT_NEAR(a.mDirection.GetZ(), b.mDirection.GetZ(), 2e-3f);
        EXPECT_NEAR(a.mDirection.GetMagnitude(), 1.0f, 1e-5f);
    }
    // At 1e30 neighbouring floats lie much further apart than 360, so no particular heading can be
    // expected, only a direction of unit length.
    RTSEnvironmentLightSetting huge;
    huge.mAzimuth = 1e30f;
    huge.ComputeDirection();
    EXPECT_NEAR(huge.mDirection.GetMagnitude(), 1.0f, 1e-5f);
}

} // namespace

namespace {

// The data kit writes the sample environments with the game's writer: each
// reads back as what its source says.
TEST(EnvironmentTest, TheSampleEnvironmentsLoad)
{
    const char* game = std::getenv("CORVANE_GAME_DIR");
    if (game == nullptr) GTEST_SKIP() << "no program folder";
    for (const char* name : {"Temperate", "Temperate_Night", "Coastal", "Coastal_Night"}) {
        const std::string path = std::string(game) + "/data/environments/" + name + ".env";
        FILE* f = std::fopen(path.c_str(), "rb");
        // Skipping leaves the whole test, so the first sample that is not built also ends the
        // check of those after it.
        if (f == nullptr) GTEST_SKIP() << path << " is not built";
        std::string bytes;
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        std::fclose(f);
        RTSEnvironment e;
        ASSERT_EQ(LoadBytes(e, bytes), 0) << name;
        EXPECT_STREQ(e.mSkyModels[0].mWantedName, "SkyDome") << name;
        EXPECT_STREQ(e.mTextures[2].mWantedName, "Water1") << name;
        EXPECT_STREQ(e.mCausticPrefix, "caust") << name;
    }
}

} // namespace
