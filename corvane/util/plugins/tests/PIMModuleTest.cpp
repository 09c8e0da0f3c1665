#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

#include "corvane/error/ESError.h"
#include "corvane/util/PIMModule.h"

namespace fs = std::filesystem;

namespace {

std::string MakeTempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pim-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return {};
    return buffer.data();
}

FSFileSpec FolderSpec(const std::string& native) { return FSFileSpec(UWideString((native + "/").c_str())); }

// True while the library at path is loaded in this process.
bool IsLoaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

typedef int (*CombineEntry)(int, int);

// A folder holding the test plug-ins and, beside them, files that only look
// like plug-ins. In scan order (names ignoring case):
//   Broken.so            text, does not load
//   Cut40.so, Cut1500.so a real plug-in cut off after so many bytes
//   Folder.so/           a folder
//   notes.txt            not a module name
//   TestInvalid.so       'ntwk', PIMIsValid answers false
//   TestNoValidity.so    'ntwk', no PIMIsValid
//   TestProtocol.so      'ntwk'
//   TestRaster.so        'rast'
class PIMModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFolder = MakeTempFolder();
        ASSERT_FALSE(mFolder.empty());
        for (const char* name : {"TestRaster.so", "TestProtocol.so", "TestInvalid.so", "TestNoValidity.so"})
            fs::copy_file(fs::path(TEST_PLUGIN_DIR) / name, fs::path(mFolder) / name);
        std::ofstream(mFolder + "/Broken.so") << "not a library\n";
        std::ofstream(mFolder + "/notes.txt") << "TestRaster.so is the display plug-in\n";
        fs::create_directory(mFolder + "/Folder.so");
        std::ifstream in(mFolder + "/TestRaster.so", std::ios::binary);
        std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(whole.size(), 3000u);
        const std::pair<const char*, size_t> cuts[] = {{"Cut40.so", 40}, {"Cut1500.so", 1500}};
        for (const auto& [name, size] : cuts)
            std::ofstream(mFolder + "/" + name, std::ios::binary) << whole.substr(0, size);
    }
    void TearDown() override
    {
        PIMModule::Directory().CloseSearchHandle();
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }

    std::string Path(const char* name) const { return mFolder + "/" + name; }

    std::string mFolder;
};

} // namespace

TEST_F(PIMModuleTest, ScanForAProtocolSkipsEverythingElse)
{
    ESRecordNativeError(12345);
    PIMModule* module = nullptr;
    ASSERT_EQ(PIMModule::GetFirstModule(FolderSpec(mFolder), kpimTypeNetwork, module), 0);
    ASSERT_NE(module, nullptr);
    // Broken.so was skipped on the way, its failure recorded.
    EXPECT_EQ(ESGetNativeError(), static_cast<unsigned long>(ENOEXEC));
    EXPECT_EQ(module->GetName(), "Test Unusable Protocol");
    EXPECT_FALSE(module->IsValid()); // the scan leaves that question to the caller
    module->Unload();
    EXPECT_FALSE(IsLoaded(Path("TestInvalid.so")));

    // TestNoValidity.so has the type but lacks an entry point.
    ASSERT_EQ(PIMModule::GetNextModule(module), 0);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetName(), "Test Protocol");
    EXPECT_EQ(module->GetType(), kpimTypeNetwork);
    EXPECT_TRUE(module->IsValid());
    EXPECT_FALSE(IsLoaded(Path("TestNoValidity.so")));

    // The plug-in's own entry points bind by name.
    auto combine = reinterpret_cast<CombineEntry>(module->GetEntry("TestPluginCombine"));
    ASSERT_NE(combine, nullptr);
    EXPECT_EQ(combine(3, 4), 304);
    EXPECT_EQ(module->GetEntry("NoSuchEntry"), nullptr);

    // The display plug-in is loaded, found of another type and unloaded again.
    PIMModule* next = module;
    EXPECT_EQ(PIMModule::GetNextModule(next), 7);
    EXPECT_EQ(next, nullptr);
    EXPECT_FALSE(IsLoaded(Path("TestRaster.so")));
    EXPECT_TRUE(IsLoaded(Path("TestProtocol.so")));
    module->Unload();
    EXPECT_FALSE(IsLoaded(Path("TestProtocol.so")));
}

TEST_F(PIMModuleTest, ScanForADisplayFindsItsOneModule)
{
    PIMModule* module = nullptr;
    ASSERT_EQ(PIMModule::GetFirstModule(FolderSpec(mFolder), kpimTypeRasterizer, module), 0);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetName(), "Test Rasterizer");
    EXPECT_EQ(module->GetType(), kpimTypeRasterizer);
    EXPECT_TRUE(module->IsValid());
    module->Unload();
    EXPECT_EQ(PIMModule::GetNextModule(module), 7);
    EXPECT_EQ(module, nullptr);

    // A new scan starts from the beginning again; the folder's name may be in
    // any case (the program's own folder is kept in upper case).
    std::string upper = mFolder;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_EQ(PIMModule::GetFirstModule(FolderSpec(upper), kpimTypeRasterizer, module), 0);
    EXPECT_EQ(module->GetName(), "Test Rasterizer");
    module->Unload();
}

TEST_F(PIMModuleTest, NoModuleOfTheTypeOrNoFolder)
{
    PIMModule* module = reinterpret_cast<PIMModule*>(&module);
    EXPECT_EQ(PIMModule::GetFirstModule(FolderSpec(mFolder), kpimTypeRandomMap, module), 7);
    EXPECT_EQ(module, nullptr);

    fs::create_directory(mFolder + "/empty");
    module = reinterpret_cast<PIMModule*>(&module);
    EXPECT_EQ(PIMModule::GetFirstModule(FolderSpec(mFolder + "/empty"), kpimTypeNetwork, module), 7);
    EXPECT_EQ(module, nullptr);

    // A missing folder answers 9 before anything is loaded or changed.
    PIMModule* untouched = reinterpret_cast<PIMModule*>(&module);
    module = untouched;
    EXPECT_EQ(PIMModule::GetFirstModule(FolderSpec(mFolder + "/missing"), kpimTypeNetwork, module), 9);
    EXPECT_EQ(module, untouched);
    EXPECT_EQ(PIMModule::GetNextModule(module), 9);
    EXPECT_EQ(module, untouched);
}

typedef int (*CountEntry)();

// A library with data of each thread stays in the process when its module is
// unloaded: threads that touched that data end, and the leak check at this
// program's exit walks their blocks, after the module is gone. A library
// without such data (the others above) is unloaded.
TEST_F(PIMModuleTest, AModuleWithThreadLocalDataStaysLoadedAfterItsUnload)
{
    const std::string path = Path("TestThreadLocal.so");
    fs::copy_file(fs::path(TEST_PLUGIN_DIR) / "TestThreadLocal.so", path);
    PIMModule* module = nullptr;
    ASSERT_EQ(PIMModule::GetFirstModule(FolderSpec(mFolder), kpimTypeSound, module), 0);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetName(), "Test Thread-Local Sound");
    auto count = reinterpret_cast<CountEntry>(module->GetEntry("TestPluginCountCall"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count(), 2);
    int onThread = 0;
    std::thread([&] { onThread = count() * 10 + count(); }).join();
    EXPECT_EQ(onThread, 12);
    module->Unload();
    EXPECT_TRUE(IsLoaded(path));
    // The library still answers on a thread started after the unload.
    std::thread([&] { onThread = count(); }).join();
    EXPECT_EQ(onThread, 1);
    EXPECT_EQ(count(), 3);

    // Found again, it is the same library with the same data.
    ASSERT_EQ(PIMModule::GetFirstModule(FolderSpec(mFolder), kpimTypeSound, module), 0);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(reinterpret_cast<CountEntry>(module->GetEntry("TestPluginCountCall")), count);
    module->Unload();
}

TEST(PIMInitialize, RegistersItsShutdown) { EXPECT_EQ(PIMInitialize(), 0); }
