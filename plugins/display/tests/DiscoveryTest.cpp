// Display plug-in discovery over the built plug-ins in the program folder,
// with the adapters scripted through the display layer's environment.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEInitialize.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/util/UWideString.h"

namespace {

namespace fs = std::filesystem;

// Each test scans a private folder of copied plug-ins and checks which rasterizers get registered
// and how many libraries stay loaded. The adapters are described by environment variables, which
// must be set before Scan. Both the environment and the plug-in list belong to the whole process,
// so TearDown resets them for the next test. Without the game folder variable the tests are
// skipped.
class DiscoveryTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* game = std::getenv("CORVANE_GAME_DIR");
        if (game == nullptr) GTEST_SKIP() << "CORVANE_GAME_DIR is not set";
        // The process id keeps parallel runs apart; a folder left by an earlier process with the
        // same id is removed first.
        mFolder = fs::temp_directory_path() / ("display-plugins-" + std::to_string(getpid()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        for (const char* name : {"Pyrlith.so", "Sarnwick.so"}) {
            const fs::path from = fs::path(game) / name;
            ASSERT_TRUE(fs::exists(from)) << from;
            fs::copy_file(from, mFolder / name);
        }
        // A file that is no plug-in at all.
        fs::create_directories(mFolder / "sub");
        // It has a plug-in's extension but holds plain text, so scans of this folder meet a
        // library that cannot load. The expected counts leave it out.
        std::FILE* f = std::fopen((mFolder / "Broken.so").c_str(), "w");
        std::fputs("not a library", f);
        std::fclose(f);
        setenv("CORVANE_D3D_BACKEND", "fake", 1);
    }
    void TearDown() override
    {
        // The plug-ins are released before their files are deleted.
        GEShutdownDisplayPlugIns(true);
        unsetenv("CORVANE_D3D_BACKEND");
        unsetenv("CORVANE_D3D_ADAPTER");
        unsetenv("CORVANE_D3D_PROFILE");
        // The path is still empty when SetUp skipped before choosing a folder, since TearDown runs
        // in that case too.
        if (!mFolder.empty()) fs::remove_all(mFolder);
    }
    long Scan(const fs::path& folder)
    {
        FSFileSpec spec(UWideString((folder.string() + "/").c_str()));
        return GEInitialize(spec, nullptr);
    }
    static bool Loaded(const char* name)
    {
        // RTLD_NOLOAD answers without loading.
        void* h = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
        // A successful dlopen adds a reference even with RTLD_NOLOAD. Without this dlclose the
        // check itself would keep the plug-in in memory and later checks would see it as loaded.
        if (h != nullptr) dlclose(h);
        return h != nullptr;
    }

    fs::path mFolder;
};

TEST_F(DiscoveryTest, EachAdapterKindIsServedByExactlyOnePlugIn)
{
    struct Case {
        const char* adapter;
        const char* name;
    };
    // The third row shows that hardware_tnl=1 alone is not enough: with only two streams the
    // adapter goes to the plain "Direct3D" rasterizer.
    const Case kCases[] = {
        {"hardware_tnl=1", "Direct3D Hardware TnL"},
        {"hardware_tnl=0", "Direct3D"},
        {"hardware_tnl=1;max_streams=2", "Direct3D"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.adapter);
        setenv("CORVANE_D3D_ADAPTER", c.adapter, 1);
        ASSERT_EQ(Scan(mFolder), 0);
        ASSERT_EQ(GERasterizer::GetRasterizerCount(), 1u);
        GERasterizer* r = GERasterizer::GetRasterizer(0);
        EXPECT_STREQ(static_cast<const char*>(r->GetName()), c.name);
        // Scanning only registers a rasterizer; it has no screens until Activate.
        EXPECT_FALSE(r->GetIsActivated());
        EXPECT_EQ(r->GetScreenCount(), 0u);
        EXPECT_EQ(GEGetLoadedDisplayPlugInCount(), 1u);
        // A second scan releases the first and finds the same.
        ASSERT_EQ(Scan(mFolder), 0);
        EXPECT_EQ(GERasterizer::GetRasterizerCount(), 1u);
        EXPECT_EQ(GEGetLoadedDisplayPlugInCount(), 1u);
    }
}

TEST_F(DiscoveryTest, TheChosenRasterizerActivatesAndFindsItsScreen)
{
    // Two adapters, one of each kind: both plug-ins are kept.
    setenv("CORVANE_D3D_PROFILE", (mFolder / "two.txt").c_str(), 1);
    // Written after the variable is set but before Scan. Each [adapter] section describes one
    // adapter.
    std::FILE* f = std::fopen((mFolder / "two.txt").c_str(), "w");
    std::fputs("[adapter]\nhardware_tnl = 1\n[adapter]\nhardware_tnl = 0\n", f);
    std::fclose(f);
    ASSERT_EQ(Scan(mFolder), 0);
    ASSERT_EQ(GERasterizer::GetRasterizerCount(), 2u);
    EXPECT_EQ(GESelectRasterizer(UWideString("Direct3D"))->GetName(), "Direct3D");
    // No rasterizer carries this name, so the selection falls back to index 0 rather than to null.
    EXPECT_EQ(GESelectRasterizer(UWideString("DX8 Direct3D")), GERasterizer::GetRasterizer(0)); // first found
    GERasterizer* r = GESelectRasterizer(UWideString("Direct3D"));
    ASSERT_EQ(r->Activate(), 0);
    EXPECT_EQ(GERasterizer::GetActiveRasterizer(), r);
    // Two adapters exist, but the one with hardware_tnl=1 belongs to the other plug-in.
    EXPECT_EQ(r->GetScreenCount(), 1u);
    r->Deactivate();
    EXPECT_EQ(GERasterizer::GetActiveRasterizer(), nullptr);
}

// An empty folder counts as a successful scan with nothing found, while a missing one returns 9.
// Both leave the rasterizer list empty.
TEST_F(DiscoveryTest, EmptyMissingAndRefusingFolders)
{
    const fs::path empty = mFolder / "sub";
    EXPECT_EQ(Scan(empty), 0);
    EXPECT_EQ(GERasterizer::GetRasterizerCount(), 0u);
    EXPECT_EQ(Scan(mFolder / "missing"), 9);
    EXPECT_EQ(GERasterizer::GetRasterizerCount(), 0u);
    // An adapter neither build serves: both plug-ins refuse and are unloaded.
    setenv("CORVANE_D3D_ADAPTER", "fail_caps=1", 1);
    EXPECT_EQ(Scan(mFolder), 0);
    EXPECT_EQ(GERasterizer::GetRasterizerCount(), 0u);
    EXPECT_EQ(GEGetLoadedDisplayPlugInCount(), 0u);
    // The counts come from the display layer's own bookkeeping; this asks the dynamic linker
    // whether the library is really gone.
    EXPECT_FALSE(Loaded((mFolder / "Sarnwick.so").c_str()));
}

TEST_F(DiscoveryTest, ShutdownUnloadsEverything)
{
    setenv("CORVANE_D3D_ADAPTER", "hardware_tnl=0", 1);
    ASSERT_EQ(Scan(mFolder), 0);
    // Checked while loaded, so that the same check turning false after the shutdown proves an
    // unload and not a path that never matched.
    EXPECT_TRUE(Loaded((mFolder / "Sarnwick.so").c_str()));
    GEShutdownDisplayPlugIns(true);
    EXPECT_EQ(GERasterizer::GetRasterizerCount(), 0u);
    EXPECT_EQ(GEGetLoadedDisplayPlugInCount(), 0u);
    EXPECT_FALSE(Loaded((mFolder / "Sarnwick.so").c_str()));
    GEShutdownDisplayPlugIns(true); // again: nothing left to do
}

} // namespace
