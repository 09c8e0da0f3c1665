// Adapter profiles: the text form, its errors and the environment override.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/d3d/AdapterProfile.h"

namespace d3d {
namespace {

TEST(AdapterProfile, TextFormDescribesAdapters)
{
    const char* text = R"(# two adapters
[adapter]
description = Restricted One   # a comment
vendor = 0x1002
device = 0x5159
hardware_tnl = 0
vs_version = 0
ps_version = 1.1
max_streams = 2
video_memory = 16M
texture_ops = all,-bumpenvmap,-dotproduct3
cursor = color
modes = 640x480x16@60, 1024x768x32
[adapter]
texture_ops = selectarg1, modulate
depth_formats = D16
intervals = one
)";
    std::vector<AdapterProfile> out;
    std::string error;
    // A failed parse must stop the test here, because the checks below index into the result.
    ASSERT_TRUE(ParseAdapterProfiles(text, DefaultAdapterProfile(), out, error)) << error;
    ASSERT_EQ(out.size(), 2u);
    const AdapterProfile& a = out[0];
    EXPECT_EQ(a.identifier.description, "Restricted One");
    EXPECT_EQ(a.identifier.vendorId, 0x1002u);
    EXPECT_EQ(a.identifier.deviceId, 0x5159u);
    EXPECT_FALSE(a.caps.devCaps & DevCaps::HwTransformAndLight);
    EXPECT_EQ(a.caps.vertexShaderVersion, 0u);
    // The major and minor numbers land in the two low bytes under a 0xFFFF tag, so 1.1 becomes
    // 0xFFFF0101, while the vertex version 0 above stays a plain 0.
    EXPECT_EQ(a.caps.pixelShaderVersion, 0xFFFF0101u);
    EXPECT_EQ(a.caps.maxStreams, 2u);
    EXPECT_EQ(a.videoMemory, 16ull << 20);
    EXPECT_EQ(a.caps.cursorCaps, uint32_t(CursorCaps::Color));
    // The list starts from the full set and a leading minus takes one operation out, so Lerp,
    // which is not named, must survive.
    EXPECT_FALSE(a.caps.textureOpCaps & TexOp::CapBit(TexOp::BumpEnvMap));
    EXPECT_FALSE(a.caps.textureOpCaps & TexOp::CapBit(TexOp::DotProduct3));
    EXPECT_TRUE(a.caps.textureOpCaps & TexOp::CapBit(TexOp::Lerp));
    ASSERT_EQ(a.modes.size(), 2u);
    // The colour depth picks the format: 16 bits gives R5G6B5.
    EXPECT_EQ(a.modes[0].format, Format::R5G6B5);
    // The second mode has no @ part, which reads as a refresh rate of 0.
    EXPECT_EQ(a.modes[1].refreshRate, 0u);
    const AdapterProfile& b = out[1];
    // Without "all" the list replaces the base set, so exactly the two named bits remain.
    EXPECT_EQ(b.caps.textureOpCaps, TexOp::CapBit(TexOp::SelectArg1) | TexOp::CapBit(TexOp::Modulate));
    EXPECT_EQ(b.depthFormats, (std::set<Format>{Format::D16}));
    EXPECT_EQ(b.caps.presentationIntervals, uint32_t(Interval::One));
    EXPECT_TRUE(b.caps.devCaps & DevCaps::HwTransformAndLight) << "sections start from the base";
}

TEST(AdapterProfile, BadTextIsRefusedWithItsLine)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[adapter]\nvendr = 1\n", "line 2: unknown adapter profile key"},
        {"vendor = banana\n", "line 1: bad value"},
        {"modes = 640x480x24\n", "line 1: bad value"},
        {"modes = 0x480x32\n", "line 1: bad value"},
        {"max_streams = 17\n", "line 1: bad value"},
        {"texture_ops = all,-frobnicate\n", "line 1: bad value"},
        {"formats = -DXT9\n", "line 1: bad value"},
        {"video_memory = 99999999999999999999999\n", "line 1: bad value"},
        {"just words\n", "line 1: expected key = value"},
    };
    // Fresh outputs for each case keep an earlier message from satisfying a later check.
    for (const Case& c : cases) {
        std::vector<AdapterProfile> out;
        std::string error;
        EXPECT_FALSE(ParseAdapterProfiles(c.text, DefaultAdapterProfile(), out, error)) << c.text;
        // Searching backwards from position 0 can match just at the start, so this is a prefix
        // test: the parser may add detail after the expected words.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

TEST(AdapterProfile, EnvironmentOverridesTheProbedAdapters)
{
    // The process id keeps test processes that run at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("d3dprofile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / "profile.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // profile is read.
    std::ofstream(file) << "[adapter]\nvideo_memory = 8M\n[adapter]\ndescription = Second\n";
    ::setenv("CORVANE_D3D_PROFILE", file.c_str(), 1);
    ::setenv("CORVANE_D3D_ADAPTER", "hardware_tnl=0; vendor=0x1039", 1);
    // One probed adapter against two sections in the file: the first section must overlay it and
    // the second must add another.
    std::vector<AdapterProfile> profiles{DefaultAdapterProfile()};
    profiles[0].identifier.description = "Probed";
    std::string error;
    EXPECT_TRUE(ApplyProfileEnvironment(profiles, error)) << error;
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0].identifier.description, "Probed") << "keys not named stay as probed";
    EXPECT_EQ(profiles[0].videoMemory, 8ull << 20);
    // The vendor comes from the adapter variable and the memory size from the file, so both
    // sources must reach the same profile.
    EXPECT_EQ(profiles[0].identifier.vendorId, 0x1039u);
    EXPECT_FALSE(profiles[0].caps.devCaps & DevCaps::HwTransformAndLight);
    EXPECT_EQ(profiles[1].identifier.description, "Second");

    ::setenv("CORVANE_D3D_ADAPTER", "nonsense", 1);
    EXPECT_FALSE(ApplyProfileEnvironment(profiles, error));
    ::unsetenv("CORVANE_D3D_ADAPTER");
    ::setenv("CORVANE_D3D_PROFILE", (dir / "missing.txt").c_str(), 1);
    // The adapter variable is unset by now, so the refusal can come just from the unreadable file.
    EXPECT_FALSE(ApplyProfileEnvironment(profiles, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    ::unsetenv("CORVANE_D3D_PROFILE");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace d3d
