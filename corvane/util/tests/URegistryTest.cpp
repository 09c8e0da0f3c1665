/*
 * Exercises URegistry against a store kept in a temporary folder, named by CORVANE_REGISTRY_DIR
 * for the length of each test. Calls return 0 for success, 1 when the operation fails and 3 when
 * the root is not accepted for that operation. A value can be created only under an existing key,
 * and overwritten only if it already exists. The tests also fix the size limits, the native error
 * codes and the bytes that are stored.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "corvane/error/ESError.h"
#include "corvane/util/URegistry.h"
#include "platform/registry/Registry.h"

namespace {

const UWideString kKey = "Software\\Tavik\\Velmora";

// Gives each test an empty store of its own. mRegistry is constructed before SetUp runs, so the
// tests rely on the folder being looked up later than that.
class URegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset; otherwise the folder would be created directly under
        // the root directory.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/uregistry-test-XXXXXX";
        // mkdtemp writes the final name over the X characters, so it needs a writable, terminated
        // buffer.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        mFolder = buffer.data();
        setenv("CORVANE_REGISTRY_DIR", mFolder.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("CORVANE_REGISTRY_DIR");
        std::error_code ignored;
        // The overload with an error code does not throw for file system errors, so a failed
        // cleanup does not fail the test.
        std::filesystem::remove_all(mFolder, ignored);
    }

    std::string mFolder;
    URegistry mRegistry;
};

} // namespace

TEST_F(URegistryTest, NumbersAndTextsRoundTrip)
{
    ASSERT_EQ(mRegistry.CreateRegistryKey(kuRegistryCurrentUser, kKey), 0);
    // The last two numbers are the ends of the signed 32-bit range. Negative ones must be
    // sign-extended when read back into a wider long.
    for (long number : {0L, 1L, -1L, 800L, 0x7FFFFFFFL, -0x80000000L}) {
        ASSERT_EQ(mRegistry.CreateRegistryValue(kuRegistryCurrentUser, kKey, "Number", number), 0);
        // 12345 is not among the numbers, so a read that reports success without storing anything
        // is noticed.
        long read = 12345;
        ASSERT_EQ(mRegistry.GetRegistryValue(kuRegistryCurrentUser, kKey, "Number", read), 0);
        EXPECT_EQ(read, number);
    }
    // 500 bytes is the longest text that can be read back; 501 is refused in a later test. The
    // empty text must still replace "unchanged".
    const std::string texts[] = {"", "DX8 Direct3D", "K\xC3\xB6nig", "tab\there", std::string(500, 'a')};
    for (const std::string& text : texts) {
        ASSERT_EQ(mRegistry.CreateRegistryValue(kuRegistryCurrentUser, kKey, "Text", text.c_str()), 0);
        UWideString read = "unchanged";
        ASSERT_EQ(mRegistry.GetRegistryValue(kuRegistryCurrentUser, kKey, "Text", read), 0) << text.size();
        EXPECT_EQ(std::string(static_cast<const char*>(read)), text);
        // Stored without a terminator.
        size_t size = 0;
        // With no buffer and a size of 0, the query only reports the size. Any text with bytes in
        // it overflows, while the empty one fits and gives 0. "DX8 Direct3D" must report 12; a
        // stored terminator would make it 13.
        EXPECT_EQ(platform::registry::QueryValue(platform::registry::Root::CurrentUser, "Software\\Tavik\\Velmora",
                                                 "Text", nullptr, nullptr, &size),
                  text.empty() ? 0 : EOVERFLOW);
        EXPECT_EQ(size, text.size());
    }
    // The 32-bit form of a root, sign-extended, names the same root.
    long read = 0;
    // 0x80000001 becomes negative as an int32_t and fills the upper half of the long with ones.
    // The value found is the last number written by the loop above.
    EXPECT_EQ(mRegistry.GetRegistryValue(static_cast<long>(static_cast<int32_t>(0x80000001u)), kKey, "Number", read),
              0);
    EXPECT_EQ(read, -0x80000000L);
}

TEST_F(URegistryTest, RootsEachOperationAccepts)
{
    // Every root gets the key, so only the root decides.
    const long all[] = {kuRegistryClassesRoot, kuRegistryCurrentUser, kuRegistryLocalMachine,
                        kuRegistryUsers,       kuRegistryCurrentConfig, kuRegistryDynamicData};
    for (long root : all) {
        ASSERT_EQ(mRegistry.CreateRegistryKey(root, kKey), 0) << root;
        ASSERT_EQ(mRegistry.CreateRegistryValue(root, kKey, "n", 7L), 0) << root;
        ASSERT_EQ(mRegistry.CreateRegistryValue(root, kKey, "t", "x"), 0) << root;
        long number = 0;
        EXPECT_EQ(mRegistry.GetRegistryValue(root, kKey, "n", number), 0) << root;
        UWideString text;
        // Reading a text and both forms of overwriting accept the current user root alone.
        // Creating, deleting and reading a number accept all six roots.
        const long textOnlyForUser = root == kuRegistryCurrentUser ? 0 : 3;
        EXPECT_EQ(mRegistry.GetRegistryValue(root, kKey, "t", text), textOnlyForUser) << root;
        EXPECT_EQ(mRegistry.SetRegistryValue(root, kKey, "t", "y"), textOnlyForUser) << root;
        EXPECT_EQ(mRegistry.SetRegistryValue(root, kKey, "n", 8L), textOnlyForUser) << root;
        EXPECT_EQ(mRegistry.DeleteRegistryValue(root, kKey, "n"), 0) << root;
        // The text "t" is still stored here, so values do not keep a key from being deleted,
        // whereas subkeys do.
        EXPECT_EQ(mRegistry.DeleteRegistryKey(root, kKey), 0) << root;
    }
    // 0x180000001 has the low 32 bits of the current user root, but its upper half is not a sign
    // extension, so it must not be cut down to a match.
    const long refused[] = {kuRegistryPerformanceData, 0, 1, 0x80000007L, 0x180000001L, -1};
    for (long root : refused) {
        long number = 0;
        UWideString text;
        // The key does not exist under these roots, yet the answer is 3 and not 1: the root is
        // judged before the key is looked for.
        EXPECT_EQ(mRegistry.CreateRegistryKey(root, kKey), 3) << root;
        EXPECT_EQ(mRegistry.DeleteRegistryKey(root, kKey), 3) << root;
        EXPECT_EQ(mRegistry.DeleteRegistryValue(root, kKey, "n"), 3) << root;
        EXPECT_EQ(mRegistry.CreateRegistryValue(root, kKey, "n", 1L), 3) << root;
        EXPECT_EQ(mRegistry.CreateRegistryValue(root, kKey, "t", "x"), 3) << root;
        EXPECT_EQ(mRegistry.GetRegistryValue(root, kKey, "n", number), 3) << root;
        EXPECT_EQ(mRegistry.GetRegistryValue(root, kKey, "t", text), 3) << root;
        EXPECT_EQ(mRegistry.SetRegistryValue(root, kKey, "n", 1L), 3) << root;
        EXPECT_EQ(mRegistry.SetRegistryValue(root, kKey, "t", "x"), 3) << root;
    }
}

TEST_F(URegistryTest, FailuresReportOneAndLeaveTheCallersValue)
{
    // Plants a value that differs from ENOENT, so the check below proves that the failed call
    // recorded its own error.
    ESRecordNativeError(0xABC);
    // The key must be created first.
    EXPECT_EQ(mRegistry.CreateRegistryValue(kuRegistryCurrentUser, kKey, "n", 1L), 1);
    EXPECT_EQ(ESGetNativeError(), static_cast<unsigned long>(ENOENT));
    EXPECT_EQ(mRegistry.CreateRegistryValue(kuRegistryCurrentUser, kKey, "t", "x"), 1);

    ASSERT_EQ(mRegistry.CreateRegistryKey(kuRegistryCurrentUser, kKey), 0);
    // These two values stay in use for the following failures, which must leave them as they are.
    long number = 42;
    UWideString text = "default";
    EXPECT_EQ(mRegistry.GetRegistryValue(kuRegistryCurrentUser, kKey, "missing", number), 1);
    EXPECT_EQ(mRegistry.GetRegistryValue(kuRegistryCurrentUser, kKey, "missing", text), 1);
    EXPECT_EQ(number, 42);
    EXPECT_EQ(text, "default");

    // Overwriting needs an existing value, and creates nothing.
    EXPECT_EQ(mRegistry.SetRegistryValue(kuRegistryCurrentUser, kKey, "missing", 5L), 1);
    EXPECT_EQ(mRegistry.SetRegistryValue(kuRegistryCurrentUser, kKey, "missing", "x"), 1);
    // Still missing after the two failed overwrites, which shows that they did not create it.
    EXPECT_EQ(mRegistry.GetRegistryValue(kuRegistryCurrentUser, kKey, "missing", number), 1);

    // Too large for the read buffers: a text of 501 bytes, a number of more than 4.
    ASSERT_EQ(mRegistry.CreateRegistryValue(kuRegistryCurrentUser, kKey, "long", std::string(501, 'b').c_str()), 0);
    EXPECT_EQ(mRegistry.GetRegistryValue(kuRegistryCurrentUser, kKey, "long", text), 1);
    // The new text is short, but the existing value of 501 bytes is too large, so overwriting
    // depends on the old value's size as well.
    EXPECT_EQ(mRegistry.SetRegistryValue(kuRegistryCurrentUser, kKey, "long", "short"), 1);
    EXPECT_EQ(mRegistry.GetRegistryValue(kuRegistryCurrentUser, kKey, "long", number), 1);
    EXPECT_EQ(ESGetNativeError(), static_cast<unsigned long>(EOVERFLOW));
    EXPECT_EQ(text, "default");
    EXPECT_EQ(number, 42);

    // A text that does not fit the write buffer is refused, the old one kept.
    ASSERT_EQ(mRegistry.CreateRegistryValue(kuRegistryCurrentUser, kKey, "t", "kept"), 0);
    // The limit for writing lies between 1023 bytes, accepted below, and 1024. It is higher than
    // the limit for reading, so a text of 501 to 1023 bytes can be stored but not read back
    // through GetRegistryValue.
    EXPECT_EQ(mRegistry.CreateRegistryValue(kuRegistryCurrentUser, kKey, "t", std::string(1024, 'c').c_str()), 1);
    EXPECT_EQ(mRegistry.SetRegistryValue(kuRegistryCurrentUser, kKey, "t", std::string(1024, 'c').c_str()), 1);
    ASSERT_EQ(mRegistry.GetRegistryValue(kuRegistryCurrentUser, kKey, "t", text), 0);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(mRegistry.CreateRegistryValue(kuRegistryCurrentUser, kKey, "t", std::string(1023, 'c').c_str()), 0);

    // A key with subkeys stays.
    EXPECT_EQ(mRegistry.DeleteRegistryKey(kuRegistryCurrentUser, "Software\\Tavik"), 1);
    EXPECT_EQ(ESGetNativeError(), static_cast<unsigned long>(ENOTEMPTY));
    EXPECT_EQ(mRegistry.DeleteRegistryKey(kuRegistryCurrentUser, "Software\\Nothing"), 1);
}

TEST_F(URegistryTest, OverwritingKeepsTheValueAndReadsIgnoreTheStoredType)
{
    ASSERT_EQ(mRegistry.CreateRegistryKey(kuRegistryCurrentUser, kKey), 0);
    ASSERT_EQ(mRegistry.CreateRegistryValue(kuRegistryCurrentUser, kKey, "Player Name", "Ann"), 0);
    // Value names are matched without regard to case, so this changes "Player Name" and does not
    // need a value spelled this way.
    ASSERT_EQ(mRegistry.SetRegistryValue(kuRegistryCurrentUser, kKey, "player name", "Bea"), 0);
    UWideString text;
    ASSERT_EQ(mRegistry.GetRegistryValue(kuRegistryCurrentUser, kKey, "PLAYER NAME", text), 0);
    EXPECT_EQ(text, "Bea");

    ASSERT_EQ(mRegistry.CreateRegistryValue(kuRegistryCurrentUser, kKey, "Brightness", 75L), 0);
    ASSERT_EQ(mRegistry.SetRegistryValue(kuRegistryCurrentUser, kKey, "Brightness", 60L), 0);
    long number = 0;
    ASSERT_EQ(mRegistry.GetRegistryValue(kuRegistryCurrentUser, kKey, "Brightness", number), 0);
    EXPECT_EQ(number, 60);

    // A number read as text gives its bytes up to the first zero byte.
    ASSERT_EQ(mRegistry.CreateRegistryValue(kuRegistryCurrentUser, kKey, "Bytes", 0x00434241L), 0);
    ASSERT_EQ(mRegistry.GetRegistryValue(kuRegistryCurrentUser, kKey, "Bytes", text), 0);
    // The number is stored low byte first as 41 42 43 00, so the text ends after "ABC".
    EXPECT_EQ(text, "ABC");
    // A text of 4 bytes or fewer read as a number gives its bytes.
    ASSERT_EQ(mRegistry.CreateRegistryValue(kuRegistryCurrentUser, kKey, "Four", "ABCD"), 0);
    ASSERT_EQ(mRegistry.GetRegistryValue(kuRegistryCurrentUser, kKey, "Four", number), 0);
    // The bytes 41 42 43 44 are read low byte first, which puts the "D" in the highest place.
    EXPECT_EQ(number, 0x44434241);
}

TEST_F(URegistryTest, TheSettingsPatternFallsBackToTheDefault)
{
    // As the settings code does: create the key, read, write the default when the read fails.
    ASSERT_EQ(mRegistry.CreateRegistryKey(kuRegistryCurrentUser, kKey), 0);
    long width = 1024;
    // A failed read leaves width at its default of 1024, so the same variable can be written back
    // as it is.
    if (mRegistry.GetRegistryValue(kuRegistryCurrentUser, kKey, "Game Window Width", width) != 0) {
        ASSERT_EQ(mRegistry.CreateRegistryValue(kuRegistryCurrentUser, kKey, "Game Window Width", width), 0);
    }

    URegistry another; // a second accessor sees the value at once: nothing is cached
    long read = 0;
    ASSERT_EQ(another.GetRegistryValue(kuRegistryCurrentUser, kKey, "Game Window Width", read), 0);
    EXPECT_EQ(read, 1024);
}
