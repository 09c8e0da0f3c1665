// The saved record of the active calamities: its bytes at the current
// version and before the contagion manager's form, and the records this
// program cannot read.

#include <gtest/gtest.h>

#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/tests/MemoryFileBytes.h"
#include "halvenmoor/calamities/ZVPCalamityHelper.h"

namespace {

using Bytes = std::vector<uint8_t>;

using memfile::ContentOf;
using memfile::MemoryOf;

// These four bytes close each complete record in the tests below, whatever its version.
const Bytes kMarker = {0xF4, 0xFF, 0xFF, 0xFF};

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

TEST(CalamityRecord, SavedBytesByVersion)
{
    struct Case {
        uint32_t major, minor;
        Bytes bytes;
    };
    const Bytes zero = {0, 0, 0, 0};
    // From 2.48 on the record holds two four-byte counts, calamities first and contagions second;
    // before that it holds the calamity count alone. The 3.0 row shows that the major version
    // decides first: its minor 0 is below 48, yet it takes the longer form.
    for (const Case& c : {Case{2, 48, Join({zero, zero, kMarker})}, Case{3, 0, Join({zero, zero, kMarker})},
                          Case{2, 47, Join({zero, kMarker})}, Case{2, 22, Join({zero, kMarker})}}) {
        ZVPCalamityHelper helper;
        FSMemoryFile file;
        ASSERT_EQ(helper.Save(c.major, c.minor, file), 0);
        EXPECT_EQ(ContentOf(file), c.bytes) << c.major << "." << c.minor;
        ZVPCalamityHelper back;
        // Loads the expected bytes, not the file just saved, so a layout error shared by Save and
        // Load cannot cancel itself out.
        auto in = MemoryOf(c.bytes);
        EXPECT_EQ(back.Load(c.major, c.minor, *in), 0) << c.major << "." << c.minor;
        EXPECT_EQ(back.GetCalamityCount(), 0u);
    }
}

TEST(CalamityRecord, RecordsThisProgramCannotReadFail)
{
    struct Case {
        const char* what;
        uint32_t minor;
        Bytes bytes;
    };
    const Bytes zero = {0, 0, 0, 0}, one = {1, 0, 0, 0};
    // A count of one is refused in both forms of the record. The last two rows end early: one
    // after the calamity count, where 2.48 still needs the contagion count, the other before any
    // byte.
    const Case cases[] = {
        {"a calamity listed", 48, Join({one, zero, kMarker})},
        {"a contagion listed", 48, Join({zero, one, kMarker})},
        {"a calamity listed in an older game", 47, Join({one, kMarker})},
        {"cut before the contagion form", 48, zero},
        {"cut before the count", 48, {}},
    };
    for (const Case& c : cases) {
        ZVPCalamityHelper helper;
        auto in = MemoryOf(c.bytes);
        EXPECT_NE(helper.Load(2, c.minor, *in), 0) << c.what;
        // A failed load must leave the helper empty, even when the record's own count was one.
        EXPECT_EQ(helper.GetCalamityCount(), 0u) << c.what;
    }
}
