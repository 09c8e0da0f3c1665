/*
 * Exercises the registry's public calls against real files, checking both the returned errno codes
 * and the bytes left on disk. The fixture points an environment variable at a fresh temporary
 * folder before the test body runs, so the calls under test and the file helpers meet at the same
 * paths. Values go in through the registry calls and are read back through them or as raw text;
 * the damage and repair tests go the other way and write the file first. The last groups fork real
 * processes, one killed in the middle of its writes and two writing at once, to check what
 * survives in the shared file. One test stands outside the fixture because it checks how the
 * environment chooses the folders.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/registry/Registry.h"

namespace reg = platform::registry;
using reg::Root;
using reg::Type;

namespace {

// Returns the path of a new, uniquely named folder, or an empty string when mkdtemp fails, which
// SetUp turns into a failed test. An empty TMPDIR counts as unset, so the pattern then starts with
// /tmp.
std::string MakeTempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/registry-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp overwrites the six X characters in place and expects a C string, so it gets a
    // writable copy with its own terminator.
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return {};
    return buffer.data();
}

// Reads in binary mode so that comparisons see the exact bytes, line ends included. A file that
// can't be opened gives an empty string, so a test that cares whether the file exists must ask the
// filesystem.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole file. The stream is closed when the function returns, so the bytes have left
// its buffer before the next registry call reads the file.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Gives a test its own folder, so no test sees keys left by another.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFolder = MakeTempFolder();
        ASSERT_FALSE(mFolder.empty());
        // Must be set before the test body makes its first registry call. Child processes made
        // with fork inherit it and so work on the same files.
        setenv("CORVANE_REGISTRY_DIR", mFolder.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("CORVANE_REGISTRY_DIR");
        // The overload taking an error code reports a failed removal there instead of throwing out
        // of the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    std::string UserFile() const { return mFolder + "/current-user.reg"; }

    // Stores v as four little-endian bytes whatever the host's byte order: 1024 (0x400) becomes 00
    // 04 00 00. The error code of the registry call is passed through.
    static int SetDword(std::string_view key, std::string_view name, uint32_t v)
    {
        unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                  static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        return reg::SetValue(Root::CurrentUser, key, name, Type::Dword, bytes, 4);
    }
    // Reads a dword back and writes v only on success, so a caller's earlier v survives a failure.
    // A value of another type or size gives EBADMSG, the same code a damaged file gives.
    static int GetDword(std::string_view key, std::string_view name, uint32_t& v)
    {
        unsigned char bytes[4] = {};
        size_t size = 4;
        Type type{};
        int result = reg::QueryValue(Root::CurrentUser, key, name, &type, bytes, &size);
        if (result != 0) return result;
        if (type != Type::Dword || size != 4) return EBADMSG;
        // The top byte is widened to uint32_t before its shift, because 0x80 or more moved up by
        // 24 bits doesn't fit a signed int. The bytes 00 00 00 80 give 0x80000000.
        v = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        return 0;
    }

    std::string mFolder;
};

// One value to store. The label serves both as the value's name in the registry and as the text
// shown when a check fails.
struct TypedCase {
    const char* label;
    Type type;
    std::string data;
};

// Gathers data at the edges of the three types: extreme dwords, empty data, a text of exactly the
// longest allowed length, and bytes the text form has to escape. Literals holding a zero byte are
// built with an explicit length, since they would otherwise end at that byte.
std::vector<TypedCase> TypedCases()
{
    std::string allBytes;
    // The counter is an int because an 8-bit one would wrap before reaching 256 and never end the
    // loop.
    for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
    return {
        {"dword zero", Type::Dword, std::string(4, '\0')},
        {"dword all ones", Type::Dword, std::string(4, '\xFF')},
        {"dword top bit", Type::Dword, std::string("\0\0\0\x80", 4)},
        {"dword mixed", Type::Dword, std::string("\x78\x56\x34\x12", 4)},
        {"empty text", Type::String, ""},
        {"plain text", Type::String, "DX8 Direct3D"},
        {"text with escapes", Type::String, "a%b\tc\nd\re\x7F f%25"},
        {"text with UTF-8", Type::String, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
        {"text with a zero byte", Type::String, std::string("ab\0cd", 5)},
        {"longest text", Type::String, std::string(reg::kMaxStringBytes, 'x')},
        {"empty binary", Type::Binary, ""},
        {"every byte", Type::Binary, allBytes},
    };
}

} // namespace

// Stores all cases under one key before reading the first one back, so a later write that
// disturbed an earlier value would show.
TEST_F(RegistryTest, TypedValuesRoundTripThroughTheFile)
{
    ASSERT_EQ(reg::CreateKey(Root::CurrentUser, "Software\\Tavik\\Velmora"), 0);
    auto cases = TypedCases();
    for (const TypedCase& c : cases) {
        ASSERT_EQ(reg::SetValue(Root::CurrentUser, "Software\\Tavik\\Velmora", c.label, c.type, c.data.data(),
                                c.data.size()),
                  0)
            << c.label;
    }
    for (const TypedCase& c : cases) {
        // Larger than kMaxBinaryBytes, so no stored value can overflow it. The '?' filling makes
        // bytes that were never written visible in the comparison.
        std::vector<char> buffer(70000, '?');
        // Goes in as the buffer's capacity and comes back as the value's length.
        size_t size = buffer.size();
        Type type{};
        ASSERT_EQ(reg::QueryValue(Root::CurrentUser, "Software\\Tavik\\Velmora", c.label, &type, buffer.data(), &size),
                  0)
            << c.label;
        EXPECT_EQ(type, c.type) << c.label;
        EXPECT_EQ(std::string(buffer.data(), size), c.data) << c.label;
    }
    // The file is text: one line per key and value, no raw control characters.
    std::string text = ReadFile(UserFile());
    for (char ch : text) {
        // Where plain char is signed, the UTF-8 bytes above 0x7F would be negative and fail the
        // test against 0x20, hence the cast.
        auto c = static_cast<unsigned char>(ch);
        EXPECT_TRUE(c >= 0x20 || c == '\n' || c == '\t') << static_cast<int>(c);
    }
}

// Pins the exact text that is written, so a change to the format fails here even if reading and
// writing still agree with each other.
TEST_F(RegistryTest, TheFileFormatIsReadable)
{
    ASSERT_EQ(reg::CreateKey(Root::CurrentUser, "Software\\Tavik"), 0);
    ASSERT_EQ(SetDword("Software\\Tavik", "Game Window Width", 1024), 0);
    std::string text = "Ann 50%\t!";
    ASSERT_EQ(reg::SetValue(Root::CurrentUser, "Software\\Tavik", "Player Name", Type::String, text.data(), text.size()),
              0);
    // The size is passed separately, so the leading zero byte is stored rather than taken as the
    // end of the data.
    ASSERT_EQ(reg::SetValue(Root::CurrentUser, "Software\\Tavik", "Blob", Type::Binary, "\x00\xff", 2), 0);
    std::string file = ReadFile(UserFile());
    std::string body = file.substr(file.find('\n') + 1); // after the comment line
    // The parent "Software" gets a line of its own though only the longer path was created. Values
    // stay in the order they were set, not sorted. In the text, '%' becomes %25 and the tab %09,
    // while the space and '!' stay as they are. The end line counts two keys and three values; the
    // root, which has no line here, isn't counted.
    EXPECT_EQ(body, "velmora-registry\t1\n"
                    "key\tSoftware\n"
                    "key\tSoftware\\Tavik\n"
                    "dword\tGame Window Width\t1024\n"
                    "string\tPlayer Name\tAnn 50%25%09!\n"
                    "binary\tBlob\t00ff\n"
                    "end\t2\t3\n");
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirSpelling)
{
    ASSERT_EQ(reg::CreateKey(Root::CurrentUser, "Software\\Tavik\\Velmora"), 0);
    // Starts as true so that the false expected below can only come from the call itself.
    bool created = true;
    ASSERT_EQ(reg::CreateKey(Root::CurrentUser, "SOFTWARE\\tavik\\velmora", &created), 0);
    EXPECT_FALSE(created);
    ASSERT_EQ(reg::CreateKey(Root::CurrentUser, "software\\TAVIK\\Game Options", &created), 0);
    EXPECT_TRUE(created);

    std::vector<std::string> names;
    ASSERT_EQ(reg::ListSubkeys(Root::CurrentUser, "SOFTWARE\\TAVIK", names), 0);
    // The names come back in sorted order rather than order of creation, without their parent's
    // path. Spelling the parent as "TAVIK" on the way to a new child adds no second parent.
    EXPECT_EQ(names, (std::vector<std::string>{"Game Options", "Velmora"}));

    ASSERT_EQ(SetDword("Software\\Tavik\\Velmora", "Screen ID", 1), 0);
    ASSERT_EQ(SetDword("software\\tavik\\VELMORA", "SCREEN id", 2), 0);
    uint32_t v = 0;
    ASSERT_EQ(GetDword("Software\\Tavik\\Velmora", "screen ID", v), 0);
    EXPECT_EQ(v, 2u);
    ASSERT_EQ(reg::ListValues(Root::CurrentUser, "Software\\Tavik\\Velmora", names), 0);
    // The second write changed the existing value and left its first spelling. The list also no
    // longer holds the subkey names from above, so the call replaces the vector's contents rather
    // than adding to them.
    EXPECT_EQ(names, std::vector<std::string>{"Screen ID"});

    // A trailing backslash names the same key.
    EXPECT_EQ(reg::KeyExists(Root::CurrentUser, "Software\\Tavik\\Velmora\\"), 0);
    // The root is the empty path and always exists.
    EXPECT_EQ(reg::KeyExists(Root::CurrentUser, ""), 0);
}

// Creates a different key in each of two roots and checks that neither shows up in the other.
TEST_F(RegistryTest, RootsAreSeparateFiles)
{
    ASSERT_EQ(reg::CreateKey(Root::LocalMachine, "Software\\Tavik"), 0);
    ASSERT_EQ(reg::CreateKey(Root::CurrentUser, "Software\\Other"), 0);
    EXPECT_EQ(reg::KeyExists(Root::LocalMachine, "Software\\Other"), ENOENT);
    EXPECT_EQ(reg::KeyExists(Root::CurrentUser, "Software\\Tavik"), ENOENT);
    EXPECT_TRUE(std::filesystem::exists(mFolder + "/local-machine.reg"));
    EXPECT_TRUE(std::filesystem::exists(UserFile()));
    std::string path;
    // A number that isn't a root can still be cast to Root, so RootFile has to refuse it at run
    // time.
    EXPECT_EQ(reg::RootFile(static_cast<Root>(0x80000004u), path), EINVAL);
    EXPECT_FALSE(reg::IsRoot(0x80000004u));
    EXPECT_FALSE(reg::IsRoot(0x80000007u));
}

// Runs a series of calls that must fail, then compares the file byte for byte with the copy taken
// before them. A failed call that wrote anything would show there.
TEST_F(RegistryTest, FailuresChangeNothing)
{
    ASSERT_EQ(reg::CreateKey(Root::CurrentUser, "A\\B\\C"), 0);
    ASSERT_EQ(SetDword("A", "kept", 7), 0);
    std::string before = ReadFile(UserFile());

    // One byte over the limit; the round-trip cases hold the longest text that is still accepted.
    std::string longText(reg::kMaxStringBytes + 1, 'x');
    EXPECT_EQ(reg::SetValue(Root::CurrentUser, "A", "long", Type::String, longText.data(), longText.size()), EINVAL);
    EXPECT_EQ(reg::SetValue(Root::CurrentUser, "A", "short dword", Type::Dword, "abc", 3), EINVAL);
    EXPECT_EQ(SetDword("Missing", "v", 1), ENOENT);
    // Without the third argument a key that has subkeys is not deleted: "A\B" still holds "C".
    EXPECT_EQ(reg::DeleteKey(Root::CurrentUser, "A\\B"), ENOTEMPTY);
    EXPECT_EQ(reg::DeleteKey(Root::CurrentUser, "Missing"), ENOENT);
    // The empty path names the root, which can't be deleted.
    EXPECT_EQ(reg::DeleteKey(Root::CurrentUser, ""), EINVAL);
    EXPECT_EQ(reg::DeleteValue(Root::CurrentUser, "A", "missing"), ENOENT);

    struct BadPath {
        std::string path;
        int error;
    };
    // A single trailing backslash is allowed, but "A\B\\" still ends in one after it is dropped,
    // which leaves an empty component. The 256-byte name is one over the limit for a component,
    // and the 1100-byte one is over the limit for a whole path too.
    const BadPath badPaths[] = {
        {"\\A", EINVAL},          {"A\\\\B", EINVAL},        {"A\\B\\\\", EINVAL},
        {"A\tB", EINVAL},         {std::string(256, 'k'), ENAMETOOLONG},
        {std::string(1100, 'k'), ENAMETOOLONG},
    };
    for (const BadPath& bad : badPaths) {
        EXPECT_EQ(reg::CreateKey(Root::CurrentUser, bad.path), bad.error) << bad.path;
        EXPECT_EQ(reg::KeyExists(Root::CurrentUser, bad.path), bad.error) << bad.path;
    }
    // The view carries its length of 3, so the zero byte reaches the name check; a plain literal
    // would have arrived as the valid name "a".
    EXPECT_EQ(reg::SetValue(Root::CurrentUser, "A", std::string_view("a\0b", 3), Type::Binary, "", 0), EINVAL);

    EXPECT_EQ(ReadFile(UserFile()), before);
    uint32_t v = 0;
    EXPECT_EQ(GetDword("A", "kept", v), 0);
    EXPECT_EQ(v, 7u);
}

TEST_F(RegistryTest, QueryReportsTheSizeOfAValueTooLargeForTheBuffer)
{
    ASSERT_EQ(reg::CreateKey(Root::CurrentUser, "K"), 0);
    ASSERT_EQ(reg::SetValue(Root::CurrentUser, "K", "t", Type::String, "hello", 5), 0);
    // One byte too short for "hello". The dashes show that a failed query leaves the buffer alone
    // instead of filling it with the first part of the value.
    char buffer[4] = {'-', '-', '-', '-'};
    size_t size = sizeof buffer;
    EXPECT_EQ(reg::QueryValue(Root::CurrentUser, "K", "t", nullptr, buffer, &size), EOVERFLOW);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::string(buffer, 4), "----");
    // A null buffer with size 0 asks only for the length. The answer is in size, and the result is
    // still EOVERFLOW, so a caller must not take that code as a plain failure.
    size = 0;
    EXPECT_EQ(reg::QueryValue(Root::CurrentUser, "K", "t", nullptr, nullptr, &size), EOVERFLOW);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(reg::QueryValue(Root::CurrentUser, "K", "missing", nullptr, buffer, &size), ENOENT);
}

TEST_F(RegistryTest, DeletingAKeyWithItsSubkeys)
{
    ASSERT_EQ(reg::CreateKey(Root::LocalMachine, "Software\\Tavik\\Velmora"), 0);
    // Shares its first letters with "Software\Tavik" but isn't below it. Removing keys by prefix
    // alone, without the separating backslash, would delete this one as well.
    ASSERT_EQ(reg::CreateKey(Root::LocalMachine, "Software\\Tavikian"), 0);
    ASSERT_EQ(reg::DeleteKey(Root::LocalMachine, "software\\tavik", true), 0);
    EXPECT_EQ(reg::KeyExists(Root::LocalMachine, "Software\\Tavik\\Velmora"), ENOENT);
    EXPECT_EQ(reg::KeyExists(Root::LocalMachine, "Software\\Tavik"), ENOENT);
    EXPECT_EQ(reg::KeyExists(Root::LocalMachine, "Software\\Tavikian"), 0);
    EXPECT_EQ(reg::KeyExists(Root::LocalMachine, "Software"), 0);
}

TEST_F(RegistryTest, ADamagedFileIsRefusedAndLeftAsItIs)
{
    const std::string good = "velmora-registry\t1\nkey\tA\ndword\tv\t5\nend\t1\t1\n";
    // The comma operator makes sure the file is written before OpenRoot reads it.
    ASSERT_EQ((WriteFile(UserFile(), good), reg::OpenRoot(Root::CurrentUser)), 0);
    uint32_t v = 0;
    ASSERT_EQ(GetDword("A", "v", v), 0);
    EXPECT_EQ(v, 5u);

    // Each text has its own kind of damage. Dropping the last 3 bytes of the good text leaves
    // "end<TAB>1", with the value count missing. 4294967296 is 2^32, one more than a dword holds.
    // "v" and "V", like "A" and "a", count as the same name and so as duplicates.
    const std::pair<const char*, std::string> damaged[] = {
        {"no header", "key\tA\nend\t1\t0\n"},
        {"other version", "velmora-registry\t2\nkey\tA\nend\t1\t0\n"},
        {"cut before the end line", good.substr(0, good.find("end"))},
        {"cut inside the end line", good.substr(0, good.size() - 3)},
        {"wrong counts", "velmora-registry\t1\nkey\tA\ndword\tv\t5\nend\t1\t2\n"},
        {"line after the end", good + "key\tB\n"},
        {"value before any key", "velmora-registry\t1\ndword\tv\t5\nend\t0\t1\n"},
        {"duplicate value", "velmora-registry\t1\nkey\tA\ndword\tv\t5\nstring\tV\tx\nend\t1\t2\n"},
        {"duplicate key", "velmora-registry\t1\nkey\tA\nkey\ta\nend\t2\t0\n"},
        {"dword too large", "velmora-registry\t1\nkey\tA\ndword\tv\t4294967296\nend\t1\t1\n"},
        {"signed dword", "velmora-registry\t1\nkey\tA\ndword\tv\t-1\nend\t1\t1\n"},
        {"odd hex", "velmora-registry\t1\nkey\tA\nbinary\tv\tabc\nend\t1\t1\n"},
        {"bad hex", "velmora-registry\t1\nkey\tA\nbinary\tv\tzz\nend\t1\t1\n"},
        {"bad escape", "velmora-registry\t1\nkey\tA\nstring\tv\t%4\nend\t1\t1\n"},
        {"text too long", "velmora-registry\t1\nkey\tA\nstring\tv\t" + std::string(1024, 'x') + "\nend\t1\t1\n"},
        {"unknown type", "velmora-registry\t1\nkey\tA\nqword\tv\t1\nend\t1\t1\n"},
        {"bad key path", "velmora-registry\t1\nkey\tA\\\\B\nend\t1\t0\n"},
        {"missing field", "velmora-registry\t1\nkey\tA\ndword\tv\nend\t1\t1\n"},
        {"binary junk", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10)},
    };
    for (const auto& [label, text] : damaged) {
        WriteFile(UserFile(), text);
        EXPECT_EQ(reg::OpenRoot(Root::CurrentUser), EBADMSG) << label;
        // The good file was read successfully just before, so this also checks that a replaced
        // file is noticed and its old contents aren't served.
        EXPECT_EQ(GetDword("A", "v", v), EBADMSG) << label;
        EXPECT_EQ(reg::CreateKey(Root::CurrentUser, "New"), EBADMSG) << label;
        EXPECT_EQ(SetDword("A", "v", 9), EBADMSG) << label;
        // Two writes were tried above; neither may overwrite a file that couldn't be read in full,
        // or the user's data would be lost.
        EXPECT_EQ(ReadFile(UserFile()), text) << label;
    }
}

// A damaged file is mended by keeping what reads well: each damaged line is
// named and passed over, the file is written back whole, and the damaged
// bytes are kept beside it untouched.
TEST_F(RegistryTest, RepairKeepsWhatReadsWellAndTheDamagedFileBesideIt)
{
    const std::string head = "velmora-registry\t1\nkey\tA\n";
    const std::string good = head + "dword\tv\t5\nstring\tw\tsix\nend\t1\t2\n";
    const struct {
        const char* label;
        std::string text;
        bool vKept, wKept;
        // Compared as a part of the first message only, so a case may cause further messages
        // without failing.
        const char* fault; // the first fault named
    } cases[] = {
        {"one bad line", head + "dword\tv\t5\nthis is not a setting\nstring\tw\tsix\nend\t1\t3\n", true, true, "line 4"},
        {"a damaged number", head + "dword\tv\t5x\nstring\tw\tsix\nend\t1\t2\n", false, true, "line 3: a damaged number"},
        {"empty", "", false, false, "the file is empty"},
        {"truncated", good.substr(0, good.find("string") + 3), true, false, "line 4: not a line"},
        {"cut before the end line", good.substr(0, good.find("end")), true, true, "no end line"},
        {"no header", good.substr(good.find("key")), true, true, "line 1: no header line"},
        {"junk", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\n\xff\xfe garbage\t\t\n", 22), false, false, "line 1"},
        {"duplicate value", head + "dword\tv\t5\ndword\tV\t7\nstring\tw\tsix\nend\t1\t3\n", true, true,
         "line 4: a value named twice"},
    };
    for (const auto& c : cases) {
        // Adds the case's label to failures reported until the end of this turn of the loop.
        SCOPED_TRACE(c.label);
        WriteFile(UserFile(), c.text);
        std::vector<std::string> skipped;
        std::string copy;
        ASSERT_EQ(reg::RepairRoot(Root::CurrentUser, skipped, copy), 0);
        ASSERT_FALSE(skipped.empty());
        EXPECT_NE(skipped.front().find(c.fault), std::string::npos) << skipped.front();
        EXPECT_EQ(copy, UserFile() + ".damaged");
        // Every case uses the same copy name, so this also shows that a copy left by the case
        // before is replaced.
        EXPECT_EQ(ReadFile(copy), c.text);
        EXPECT_EQ(reg::OpenRoot(Root::CurrentUser), 0);
        uint32_t v = 0;
        // A value that is missing and one with the wrong number both count as not kept. In the
        // duplicate case this requires the first line's 5 to win over the later 7.
        EXPECT_EQ(GetDword("A", "v", v) == 0 && v == 5, c.vKept);
        char buffer[8];
        size_t size = sizeof buffer;
        const bool w = reg::QueryValue(Root::CurrentUser, "A", "w", nullptr, buffer, &size) == 0 &&
                       std::string(buffer, size) == "six";
        EXPECT_EQ(w, c.wKept);
        // Nothing is left of key "A" in the junk and empty cases, so it is made again here. The
        // write after it shows that a repaired root accepts changes.
        EXPECT_EQ(reg::CreateKey(Root::CurrentUser, "A"), 0);
        EXPECT_EQ(SetDword("A", "later", 1), 0);
    }
    // A whole file, or none, is left alone.
    WriteFile(UserFile(), good);
    // The last case left this copy behind; it has to go first, or its absence further down would
    // prove nothing.
    std::filesystem::remove(UserFile() + ".damaged");
    // Filled beforehand, as is copy, so that finding them empty shows that the call clears both
    // when there is nothing to mend.
    std::vector<std::string> skipped{"x"};
    std::string copy = "x";
    ASSERT_EQ(reg::RepairRoot(Root::CurrentUser, skipped, copy), 0);
    EXPECT_TRUE(skipped.empty());
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(ReadFile(UserFile()), good);
    EXPECT_FALSE(std::filesystem::exists(UserFile() + ".damaged"));
    std::filesystem::remove(UserFile());
    // A root without a file is not an error, and repairing it doesn't create one.
    ASSERT_EQ(reg::RepairRoot(Root::CurrentUser, skipped, copy), 0);
    EXPECT_TRUE(skipped.empty());
    EXPECT_FALSE(std::filesystem::exists(UserFile()));
}

TEST_F(RegistryTest, CommentsBlankLinesAndWindowsLineEndsAreRead)
{
    // The end line says one key although the tree then holds both "A" and "A\B": it counts key
    // lines, not the parents made along the way.
    WriteFile(UserFile(), "# edited by hand\r\n\r\nvelmora-registry\t1\r\nkey\tA\\B\r\n# a note\r\n"
                          "string\tName\tAnn\r\nend\t1\t1\r\n");
    char buffer[16];
    size_t size = sizeof buffer;
    ASSERT_EQ(reg::QueryValue(Root::CurrentUser, "a\\b", "name", nullptr, buffer, &size), 0);
    EXPECT_EQ(std::string(buffer, size), "Ann");
    // A parent that had no line of its own exists.
    EXPECT_EQ(reg::KeyExists(Root::CurrentUser, "A"), 0);
}

// Uses no fixture, since the folder variable the fixture sets would take the place of the settings
// tested here. RootFile is asked only for paths, and none of these folders needs to exist.
TEST(RegistryFolders, UserAndMachineRootsFollowTheEnvironment)
{
    unsetenv("CORVANE_REGISTRY_DIR");
    unsetenv("CORVANE_REGISTRY_MACHINE_DIR");
    std::string path;
    setenv("XDG_CONFIG_HOME", "/config/here", 1);
    ASSERT_EQ(reg::RootFile(Root::CurrentUser, path), 0);
    EXPECT_EQ(path, "/config/here/velmora/current-user.reg");
#ifndef PLATFORM_REGISTRY_MACHINE_DIR
    // Checked only when the build sets no machine folder of its own; by default the machine root
    // is in a subfolder of the user's.
    ASSERT_EQ(reg::RootFile(Root::LocalMachine, path), 0);
    EXPECT_EQ(path, "/config/here/velmora/machine/local-machine.reg");
#endif
    // Moves the machine root alone; the user root checked below stays where it was.
    setenv("CORVANE_REGISTRY_MACHINE_DIR", "/machine", 1);
    ASSERT_EQ(reg::RootFile(Root::LocalMachine, path), 0);
    EXPECT_EQ(path, "/machine/local-machine.reg");
    ASSERT_EQ(reg::RootFile(Root::CurrentUser, path), 0);
    EXPECT_EQ(path, "/config/here/velmora/current-user.reg");

    // A relative XDG_CONFIG_HOME is ignored, as the base-directory rules say.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    setenv("HOME", "/home/someone", 1);
    ASSERT_EQ(reg::RootFile(Root::CurrentUser, path), 0);
    EXPECT_EQ(path, "/home/someone/.config/velmora/current-user.reg");

    // With this variable set the file sits directly in the folder, without the "velmora" part that
    // the other locations have.
    setenv("CORVANE_REGISTRY_DIR", "/tests", 1);
    ASSERT_EQ(reg::RootFile(Root::CurrentConfig, path), 0);
    EXPECT_EQ(path, "/tests/current-config.reg");
    unsetenv("CORVANE_REGISTRY_DIR");
    unsetenv("CORVANE_REGISTRY_MACHINE_DIR");
}

// A writer killed at any moment leaves a file that loads, holding for every
// name either the value before or the value after the write that was cut off.
TEST_F(RegistryTest, KillingAWriterMidBurstLeavesOldOrNewValues)
{
    constexpr int kNames = 40;
    auto name = [](int i) { return "n" + std::to_string(i); };
    ASSERT_EQ(reg::CreateKey(Root::CurrentUser, "Burst"), 0);
    // Gives every name a value first, so that a name missing after a kill is a loss and not one
    // that was never written.
    for (int i = 0; i < kNames; ++i) ASSERT_EQ(SetDword("Burst", name(i), 0), 0);

    // Delays after the writer's first round, in microseconds.
    const int delays[] = {0, 1500, 4000, 9000, 16000, 27000};
    for (int delay : delays) {
        // The first name is written first in a round and so holds the highest round reached. The
        // next writer counts on from there, which keeps the numbers rising across the kills.
        uint32_t start = 0;
        ASSERT_EQ(GetDword("Burst", name(0), start), 0);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child keeps only the writing end, the parent only the reading end.
            close(ready[0]);
            // Rounds of writes: every name in order gets the round's number.
            for (uint32_t round = start + 1;; ++round) {
                for (int i = 0; i < kNames; ++i)
                    if (SetDword("Burst", name(i), round) != 0) _exit(3);
                // Reports once, after the first full round. The parent waits for this byte, so by
                // the time of the kill every name has been raised above start at least once.
                if (round == start + 1 && write(ready[1], "r", 1) != 1) _exit(4);
            }
        }
        // With the parent's own writing end closed, the read below returns 0 if the child dies
        // early, instead of waiting for ever.
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        usleep(static_cast<useconds_t>(delay));
        // SIGKILL can't be caught, so the writer gets no chance to finish a write or tidy up.
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The child loops without end unless a write fails, in which case it exits with 3 or 4 and
        // is caught here.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

        ASSERT_EQ(reg::OpenRoot(Root::CurrentUser), 0);
        std::vector<uint32_t> values(kNames);
        for (int i = 0; i < kNames; ++i) ASSERT_EQ(GetDword("Burst", name(i), values[static_cast<size_t>(i)]), 0);
        // Names are written in order, so the first ones hold round r, the rest r - 1.
        for (int i = 1; i < kNames; ++i) {
            EXPECT_LE(values[static_cast<size_t>(i)], values[static_cast<size_t>(i - 1)]);
            // Adds 1 to the left side rather than subtracting from the right, which would wrap
            // round for an unsigned 0. Values such as 7, 7, 6, 6 pass; 7, 7, 5 doesn't.
            EXPECT_GE(values[static_cast<size_t>(i)] + 1, values[0]);
        }
        EXPECT_GT(values[kNames - 1], start);
        std::vector<std::string> names;
        ASSERT_EQ(reg::ListValues(Root::CurrentUser, "Burst", names), 0);
        EXPECT_EQ(names.size(), static_cast<size_t>(kNames));
    }
}

// Both children change the same key in the same file under names of their own. If one wrote back
// contents it had read before the other's change, some of the other's names would be missing at
// the end.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceKeepEachOthersValues)
{
    ASSERT_EQ(reg::CreateKey(Root::CurrentUser, "Shared"), 0);
    constexpr int kEach = 60;
    std::vector<pid_t> children;
    for (char writer : {'a', 'b'}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0; i < kEach; ++i)
                if (SetDword("Shared", std::string(1, writer) + std::to_string(i), static_cast<uint32_t>(i)) != 0)
                    _exit(3);
            // Ends the child inside the loop, so it neither forks a writer of its own nor runs the
            // rest of the test and the fixture's teardown, which would delete the folder.
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::vector<std::string> names;
    ASSERT_EQ(reg::ListValues(Root::CurrentUser, "Shared", names), 0);
    EXPECT_EQ(names.size(), 2u * kEach);
    for (char writer : {'a', 'b'}) {
        for (int i = 0; i < kEach; ++i) {
            // Outside the written range of 0 to 59, so a value that was never filled in can't pass
            // for a correct one.
            uint32_t v = 99;
            ASSERT_EQ(GetDword("Shared", std::string(1, writer) + std::to_string(i), v), 0);
            EXPECT_EQ(v, static_cast<uint32_t>(i));
        }
    }
}

namespace {

// Checks that after a replace the key holds exactly the given values: "old" disappears, "kept"
// changes from 1 to 2 and "new" is added.
TEST_F(RegistryTest, ReplaceValuesSwapsTheWholeSetOrNothing)
{
    const std::string key = "Software\\Test\\Keys";
    ASSERT_EQ(reg::CreateKey(Root::CurrentUser, key), 0);
    ASSERT_EQ(SetDword(key, "old", 7), 0);
    ASSERT_EQ(SetDword(key, "kept", 1), 0);
    const std::vector<reg::StoredValue> fresh = {{"kept", Type::Dword, std::string("\x02\0\0\0", 4)},
                                                 {"new", Type::Dword, std::string("\x03\0\0\0", 4)}};
    ASSERT_EQ(reg::ReplaceValues(Root::CurrentUser, key, fresh), 0);
    std::vector<reg::StoredValue> read;
    ASSERT_EQ(reg::ReadValues(Root::CurrentUser, key, read), 0);
    ASSERT_EQ(read.size(), 2u);
    uint32_t v = 0;
    EXPECT_EQ(GetDword(key, "old", v), ENOENT); // gone with the replace
    EXPECT_EQ(GetDword(key, "kept", v), 0);
    EXPECT_EQ(v, 2u);

    // One bad value (a name past the limit, a dword of 3 bytes) changes nothing.
    for (const reg::StoredValue& bad : {reg::StoredValue{std::string(reg::kMaxValueNameBytes + 1, 'n'), Type::Dword,
                                                         std::string(4, '\0')},
                                        reg::StoredValue{"short", Type::Dword, std::string(3, '\0')}}) {
        // The good value comes before the bad one, so an implementation that stored them one by
        // one would leave "other" behind.
        std::vector<reg::StoredValue> values = {{"other", Type::Dword, std::string(4, '\0')}, bad};
        EXPECT_NE(reg::ReplaceValues(Root::CurrentUser, key, values), 0);
        ASSERT_EQ(reg::ReadValues(Root::CurrentUser, key, read), 0);
        EXPECT_EQ(read.size(), 2u);
        EXPECT_EQ(GetDword(key, "other", v), ENOENT);
    }
    // A missing key is made with its parents; reading a missing key fails.
    EXPECT_EQ(reg::ReplaceValues(Root::CurrentUser, "Software\\Made\\Here", fresh), 0);
    EXPECT_EQ(reg::KeyExists(Root::CurrentUser, "Software\\Made\\Here"), 0);
    // Unlike the replace, a read doesn't create the key it is asked for.
    EXPECT_EQ(reg::ReadValues(Root::CurrentUser, "Software\\Nowhere", read), ENOENT);
}

} // namespace
