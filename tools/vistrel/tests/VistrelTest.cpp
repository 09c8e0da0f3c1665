/*
 * Checks the display reset against a throwaway registry, both by calling the library directly and
 * by running the built program. The fixture points CORVANE_REGISTRY_DIR at a fresh temporary
 * folder before each test and deletes that folder afterwards, so no values carry over. Tests seed
 * the settings key or leave it missing, run the reset, then read the values back through the
 * registry API.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "tools/vistrel/Vistrel.h"

namespace reg = platform::registry;
using reg::Root;
using reg::Type;

namespace {

// Every test gets a registry of its own in a fresh folder.
class VistrelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vistrel-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place, so it needs a writable buffer that ends in a
        // null.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        folder_ = buffer.data();
        setenv("CORVANE_REGISTRY_DIR", folder_.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("CORVANE_REGISTRY_DIR");
        std::filesystem::remove_all(folder_);
    }

    // Uses EXPECT because gtest's ASSERT macros only work in functions that return void; a failed
    // query is reported with the value's name.
    static uint32_t Dword(std::string_view name)
    {
        uint32_t value = 0;
        size_t size = sizeof value;
        Type type{};
        EXPECT_EQ(reg::QueryValue(Root::CurrentUser, vistrel::kSettingsKey, name, &type, &value, &size), 0) << name;
        EXPECT_EQ(type, Type::Dword) << name;
        EXPECT_EQ(size, 4u) << name;
        return value;
    }

    std::string folder_;
};

TEST_F(VistrelTest, ResetsTheFourDisplayValuesAndNothingElse)
{
    ASSERT_EQ(reg::CreateKey(Root::CurrentUser, vistrel::kSettingsKey), 0);
    const uint32_t wide = 1920, tall = 1080, rate = 144, other = 77;
    reg::SetValue(Root::CurrentUser, vistrel::kSettingsKey, "Game Window Width", Type::Dword, &wide, 4);
    reg::SetValue(Root::CurrentUser, vistrel::kSettingsKey, "Game Window Height", Type::Dword, &tall, 4);
    reg::SetValue(Root::CurrentUser, vistrel::kSettingsKey, "Custom Refresh Rate", Type::Dword, &rate, 4);
    // A value of another type is replaced by a DWORD.
    reg::SetValue(Root::CurrentUser, vistrel::kSettingsKey, "Game Bit Depth", Type::String, "32", 2);
    reg::SetValue(Root::CurrentUser, vistrel::kSettingsKey, "Music Volume", Type::Dword, &other, 4);

    EXPECT_EQ(vistrel::Run(), 0);

    EXPECT_EQ(Dword("Game Window Width"), 800u);
    EXPECT_EQ(Dword("Game Window Height"), 600u);
    EXPECT_EQ(Dword("Custom Refresh Rate"), 60u);
    EXPECT_EQ(Dword("Game Bit Depth"), 16u);
    EXPECT_EQ(Dword("Music Volume"), 77u);

    std::vector<std::string> names;
    ASSERT_EQ(reg::ListValues(Root::CurrentUser, vistrel::kSettingsKey, names), 0);
    // The four display values plus Music Volume make 5; a misspelt name in the reset would add a
    // sixth.
    EXPECT_EQ(names.size(), 5u);
}

TEST_F(VistrelTest, MissingKeyIsNotCreated)
{
    // The single write reports the missing key as 1, while Run drops that result and still returns
    // 0.
    EXPECT_EQ(vistrel::WriteDword(Root::CurrentUser, vistrel::kSettingsKey, "Game Bit Depth", 16), 1);
    EXPECT_EQ(vistrel::Run(), 0);
    EXPECT_NE(reg::KeyExists(Root::CurrentUser, vistrel::kSettingsKey), 0);
    EXPECT_NE(reg::KeyExists(Root::CurrentUser, "Software\\Tavik"), 0);
}

TEST_F(VistrelTest, ProgramEndsWithZeroWithAndWithoutTheKey)
{
    const char* gameDir = std::getenv("CORVANE_GAME_DIR");
    ASSERT_NE(gameDir, nullptr);
    const std::string program = std::string(gameDir) + "/vistrel";
    // The pass without the key must come first, since both passes share one registry folder.
    for (bool withKey : {false, true}) {
        if (withKey) {
            ASSERT_EQ(reg::CreateKey(Root::CurrentUser, vistrel::kSettingsKey), 0);
        }
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child inherits CORVANE_REGISTRY_DIR, so the program works on the test's
            // registry.
            execl(program.c_str(), program.c_str(), "--ignored", static_cast<char*>(nullptr));
            // Reached only if execl fails; 127 then fails the exit status check below, and _exit
            // keeps the child from running the rest of the tests.
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "with key: " << withKey;
    }
    EXPECT_EQ(Dword("Game Window Width"), 800u);
}

} // namespace
