/*
 * Runs the uninstall clean-up against a throwaway registry and installation folder and checks what
 * is left of both. The fixture points CORVANE_REGISTRY_DIR at a temporary directory before a test
 * touches the registry, so the machine's own settings stay out of it. Most tests call pruneth::Run
 * in this process and collect its messages; the last one starts the built program, which inherits
 * the same variable and so sees the same registry.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/paths/PFPath.h"
#include "platform/registry/Registry.h"
#include "tools/pruneth/Pruneth.h"

namespace fs = std::filesystem;
namespace reg = platform::registry;
using reg::Root;
using reg::Type;

namespace {

// Every test gets its own registry and an installation folder holding
// "data/data.vkd" (spelled in lower case, as a case-insensitive lookup must
// find it) and a file beside it that must survive.
class PrunethTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "pruneth-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's, so it gets a writable copy. The copy is
        // made from the string's characters alone, hence the terminator added next.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        root_ = buffer.data();
        fs::create_directories(root_ / "registry");
        fs::create_directories(root_ / "game" / "data");
        std::ofstream(root_ / "game" / "data" / "data.vkd") << "archive";
        std::ofstream(root_ / "game" / "data" / "keep.dat") << "keep";
        setenv("CORVANE_REGISTRY_DIR", (root_ / "registry").c_str(), 1);
        // Path lookups may be remembered across tests in one process, and the files have just been
        // changed without PFPath knowing.
        PFPath::InvalidateAll();
    }
    void TearDown() override
    {
        unsetenv("CORVANE_REGISTRY_DIR");
        fs::remove_all(root_);
        PFPath::InvalidateAll();
    }

    // May be called repeatedly in a test: creating a key that exists must succeed, and the new
    // value replaces the old. The text is stored without a terminator, so the reader has to go by
    // its size. A failed ASSERT here leaves only this helper, not the calling test.
    void SetInstallPath(const std::string& path)
    {
        ASSERT_EQ(reg::CreateKey(Root::LocalMachine, pruneth::kInstallKey), 0);
        ASSERT_EQ(reg::SetValue(Root::LocalMachine, pruneth::kInstallKey, pruneth::kInstallPathValue, Type::String, path.data(), path.size()), 0);
    }
    void SetDword(std::string_view name, uint32_t value)
    {
        ASSERT_EQ(reg::CreateKey(Root::LocalMachine, pruneth::kMakerKey), 0);
        ASSERT_EQ(reg::SetValue(Root::LocalMachine, pruneth::kMakerKey, name, Type::Dword, &value, sizeof value), 0);
    }
    bool ArchiveExists() const { return fs::exists(root_ / "game" / "data" / "data.vkd"); }
    bool KeepExists() const { return fs::exists(root_ / "game" / "data" / "keep.dat"); }

    // Returns the exit code. Afterwards messages_ holds the texts of this run only, copied because
    // the callback gets mere views.
    int RunTool()
    {
        messages_.clear();
        return pruneth::Run([this](std::string_view text) { messages_.emplace_back(text); });
    }

    fs::path root_;
    std::vector<std::string> messages_;
};

// One row of the counter test: the values before the run and the state expected after it. An empty
// counter or previous means that the value is not written at all.
struct CounterCase {
    const char* what;
    std::optional<uint32_t> counter;
    std::optional<uint32_t> previous;
    int exitCode;
    bool keyRemains;
    std::optional<uint32_t> counterAfter;
    bool previousRemains;
};

TEST_F(PrunethTest, InstallCounterDecidesWhatHappensToTheKey)
{
    // Counter 1 deletes the key whether or not a count is saved. Counter 3 with 2 saved ends as 2
    // with the saved value gone. Counter 0 is neither the last installation nor above 1, so its
    // saved 5 stays. Without a counter the exit code is 1 and the saved value stays.
    const CounterCase cases[] = {
        {"last installation", 1u, std::nullopt, 0, false, std::nullopt, false},
        {"last installation with a saved count", 1u, 4u, 0, false, std::nullopt, false},
        {"count restored", 3u, 2u, 0, true, 2u, false},
        {"no saved count", 2u, std::nullopt, 0, true, 2u, false},
        {"count zero", 0u, 5u, 0, true, 0u, true},
        {"no counter", std::nullopt, 2u, 1, true, std::nullopt, true},
    };
    for (const CounterCase& c : cases) {
        SCOPED_TRACE(c.what);
        (void)reg::DeleteKey(Root::LocalMachine, "Software", true);
        // The run before has deleted the archive, so each case puts it back; the registry was
        // emptied just above for the same reason.
        std::ofstream(root_ / "game" / "data" / "data.vkd") << "archive";
        PFPath::InvalidateAll();
        SetInstallPath((root_ / "game").string());
        ASSERT_EQ(reg::CreateKey(Root::LocalMachine, pruneth::kMakerKey), 0);
        if (c.counter) SetDword(pruneth::kCounterValue, *c.counter);
        if (c.previous) SetDword(pruneth::kPreviousValue, *c.previous);

        EXPECT_EQ(RunTool(), c.exitCode);
        EXPECT_FALSE(ArchiveExists()) << "the archive goes in every case";
        EXPECT_TRUE(KeepExists());
        EXPECT_TRUE(messages_.empty());
        // KeyExists returns 0 when the key is there, like an error code, hence the comparison.
        EXPECT_EQ(reg::KeyExists(Root::LocalMachine, pruneth::kMakerKey) == 0, c.keyRemains);
        EXPECT_EQ(pruneth::ReadDword(pruneth::kMakerKey, pruneth::kCounterValue), c.counterAfter);
        EXPECT_EQ(pruneth::ReadDword(pruneth::kMakerKey, pruneth::kPreviousValue).has_value(), c.previousRemains);
    }
}

TEST_F(PrunethTest, LastInstallationLeavesAKeyWithSubkeys)
{
    SetDword(pruneth::kCounterValue, 1);
    ASSERT_EQ(reg::CreateKey(Root::LocalMachine, "Software\\Tavik\\Other Game"), 0);
    // The refused delete is not reported: the exit code is 0 as after a full clean-up.
    EXPECT_EQ(RunTool(), 0);
    EXPECT_EQ(reg::KeyExists(Root::LocalMachine, pruneth::kMakerKey), 0);
}

TEST_F(PrunethTest, CountersMustBeFourByteDwords)
{
    ASSERT_EQ(reg::CreateKey(Root::LocalMachine, pruneth::kMakerKey), 0);
    const uint16_t shortCount = 1;
    ASSERT_EQ(reg::SetValue(Root::LocalMachine, pruneth::kMakerKey, pruneth::kCounterValue, Type::Binary, &shortCount, 2), 0);
    // A counter of the wrong type and size counts as missing, so the run stops with 1 before it
    // reaches the key.
    EXPECT_EQ(RunTool(), 1);
    EXPECT_EQ(reg::KeyExists(Root::LocalMachine, pruneth::kMakerKey), 0);

    // A two-byte saved count is no saved count: nothing changes.
    SetDword(pruneth::kCounterValue, 3);
    ASSERT_EQ(reg::SetValue(Root::LocalMachine, pruneth::kMakerKey, pruneth::kPreviousValue, Type::Binary, &shortCount, 2), 0);
    EXPECT_EQ(RunTool(), 0);
    EXPECT_EQ(pruneth::ReadDword(pruneth::kMakerKey, pruneth::kCounterValue), 3u);
}

TEST_F(PrunethTest, MissingArchiveIsNoError)
{
    fs::remove(root_ / "game" / "data" / "data.vkd");
    SetInstallPath((root_ / "game").string());
    SetDword(pruneth::kCounterValue, 1);
    EXPECT_EQ(RunTool(), 0);
    EXPECT_FALSE(ArchiveExists());
    // The missing archive does not hold up the second half of the work: the key of the last
    // installation still goes.
    EXPECT_NE(reg::KeyExists(Root::LocalMachine, pruneth::kMakerKey), 0);
}

TEST_F(PrunethTest, UnsafeInstallPathsDeleteNothing)
{
    // A second archive outside the installation, reachable by "..".
    fs::create_directories(root_ / "Data");
    // "game/.." followed by the archive's suffix would lead exactly here, so this file shows
    // whether a climbing path got through.
    std::ofstream(root_ / "Data" / "Data.vkd") << "other";
    // 251 characters, the suffix's 14 and the terminator make 266, over the limit of 260.
    const std::string longFolder = "/" + std::string(250, 'x');
    const std::string cases[] = {
        "",
        "game",                                       // relative
        "..\\Data",                                   // relative, climbing
        (root_ / "game" / "..").string(),             // climbs out of the folder
        (root_ / "game" / "." ).string(),
        "\\\\server\\share",                         // a network path
        longFolder,                                   // too long for the path limit
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        SetInstallPath(path);
        // With 2 and no saved count the registry stays as it is and the exit code is 0, so the
        // outcome depends on the path alone.
        SetDword(pruneth::kCounterValue, 2);
        EXPECT_EQ(RunTool(), 0);
        EXPECT_TRUE(ArchiveExists());
        EXPECT_TRUE(fs::exists(root_ / "Data" / "Data.vkd"));
        // Asked directly as well, since the files would also survive a path that was accepted but
        // led nowhere.
        EXPECT_FALSE(pruneth::ArchivePath(path).has_value());
    }
}

TEST_F(PrunethTest, InstallPathOfAnotherTypeIsIgnored)
{
    ASSERT_EQ(reg::CreateKey(Root::LocalMachine, pruneth::kInstallKey), 0);
    const uint32_t number = 7;
    ASSERT_EQ(reg::SetValue(Root::LocalMachine, pruneth::kInstallKey, pruneth::kInstallPathValue, Type::Dword, &number, 4), 0);
    SetDword(pruneth::kCounterValue, 1);
    // The unusable folder value only skips the archive; the counter of 1 is still acted on and the
    // key goes.
    EXPECT_EQ(RunTool(), 0);
    EXPECT_TRUE(ArchiveExists());
    EXPECT_NE(reg::KeyExists(Root::LocalMachine, pruneth::kMakerKey), 0);
}

TEST_F(PrunethTest, ArchiveThatIsAFolderIsLeftAlone)
{
    fs::remove(root_ / "game" / "data" / "data.vkd");
    // The inner folder shows that neither the folder nor its contents were removed.
    fs::create_directories(root_ / "game" / "data" / "data.vkd" / "inside");
    SetInstallPath((root_ / "game").string());
    SetDword(pruneth::kCounterValue, 2);
    EXPECT_EQ(RunTool(), 0);
    EXPECT_TRUE(fs::is_directory(root_ / "game" / "data" / "data.vkd" / "inside"));
}

TEST_F(PrunethTest, ArchivePathAcceptsBothPathForms)
{
    // Mixes native slashes with a trailing backslash. The separator is stripped before
    // "\Data\Data.vkd" is added, and the result must name the lower-case file that is really on
    // disk.
    const std::optional<std::string> native = pruneth::ArchivePath((root_ / "game").string() + "\\");
    ASSERT_TRUE(native.has_value());
    EXPECT_EQ(fs::path(*native), root_ / "game" / "data" / "data.vkd");
    // Only the acceptance of the drive form is checked, not where it maps to.
    ASSERT_TRUE(pruneth::ArchivePath("C:\\Games\\Velmora").has_value());
}

TEST_F(PrunethTest, ProgramExitCodes)
{
    const char* gameDir = std::getenv("CORVANE_GAME_DIR");
    ASSERT_NE(gameDir, nullptr);
    const std::string program = std::string(gameDir) + "/pruneth";
    auto run = [&]() {
        pid_t child = fork();
        if (child == 0) {
            // Changed in the child only; the test process keeps its display variables.
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit keeps the child from running the test program's
            // exit handlers, and 127 differs from both codes expected below.
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal gives -1, which matches no expected code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    SetInstallPath((root_ / "game").string());
    EXPECT_EQ(run(), 1); // no counter yet
    EXPECT_FALSE(ArchiveExists());
    SetDword(pruneth::kCounterValue, 1);
    // The first run has already deleted the archive, so this one also shows that the program
    // returns 0 without it.
    EXPECT_EQ(run(), 0);
    EXPECT_NE(reg::KeyExists(Root::LocalMachine, pruneth::kMakerKey), 0);
}

} // namespace
