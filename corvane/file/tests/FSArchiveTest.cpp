/*
 * Writes archives with Create, opens them with a second object and compares what comes back with
 * the source tree, the raw bytes on disk or a layout written by hand. Many tests start from
 * MakeArchive, which archives mTree with two tags; others take HandArchive's output, so that the
 * reader is tested apart from the writer. The damage tests patch or cut such files and expect a
 * result code, a closed archive or a null file pointer. In the codes checked here, 3 means a name
 * or tag was not found, 9 a refused header or source folder, and 18 data that ends too early.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "ArchiveFixture.h"
#include "corvane/util/UDataCompression.h"

using namespace archivetest;

namespace {

class FSArchiveTest : public ArchiveFixture {
protected:
    // The source tree most tests archive: packed and plain members, an empty
    // one, one of a single byte, one of 12 bytes, folders two deep.
    const std::map<std::string, std::string> mTree = {
        {"db/Units.dat", Prose(6000)},
        {"db/small.txt", "twelve bytes"},
        {"db/deep/Terrain.TXT", Prose(2500, 7)},
        {"one.bin", "x"},
        {"empty.dat", ""},
        {"noise.raw", Noise(3000)},
        {"ai/a.tai", Prose(40, 3)},
        {"b.tai", "top level tai file"},
    };

    void PutTree(const std::string& folder)
    {
        for (const auto& [name, bytes] : mTree) Put(folder + "/" + name, bytes);
    }

    // Archives src/ into data.vkd with two tags; returns Create's result.
    long MakeArchive(const std::string& archive = "data.vkd")
    {
        // The writer is released when this function returns, so the tests that follow read the
        // archive from disk with an object of their own.
        PutTree("src");
        ArchiveRef a(new FSArchive(Spec(archive)));
        a->SetTag("Build", "2026.12");
        a->SetTag("lang", "en");
        return a->Create(Spec("src/"), "*.*", 4096, true);
    }

    static std::string Lower(std::string s)
    {
        // tolower is undefined for negative values, which a plain char can hold, hence the cast.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : s)
            if (c == '/') c = '\\';
        return s;
    }
};

TEST_F(FSArchiveTest, WrittenArchiveReadsBackEveryMemberByteExact)
{
    ASSERT_EQ(MakeArchive(), 0);
    ArchiveRef a(new FSArchive(Spec("data.vkd")));
    ASSERT_EQ(a->Open(), 0);
    EXPECT_TRUE(a->GetIsOpen());
    ASSERT_EQ(a->GetFileTable().size(), mTree.size());

    const std::string raw = Disk(N("data.vkd"));
    for (const auto& [native, bytes] : mTree) {
        SCOPED_TRACE(native);
        FSMemoryFile* file = nullptr;
        // Asked for in the source spelling, with slashes and capitals, so this also covers the
        // folding of names.
        ASSERT_EQ(a->FindFile(UWideString(native.c_str()), file), 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(Content(*file), bytes);
        delete file;

        // Small and incompressible members are stored as they are; the rest packed.
        const FSArchive::ArchivedFile& e = a->GetFileTable().at(UWideString(Lower(native).c_str()));
        // Taken straight from the file through the entry's start and length, so the check sees the
        // stored form and not what FindFile unpacks.
        const std::string stored = raw.substr(e.mStart, e.mLength);
        // The bound only separates the members of mTree, whose sizes jump from 40 bytes to 2,500;
        // it is not the writer's own limit. The noise member is long enough but does not pack.
        const bool packed = bytes.size() >= 1000 && native != "noise.raw";
        EXPECT_EQ(UDataCompression::GetIsCompressed(stored.data(), stored.size()), packed);
        if (packed)
            EXPECT_LT(stored.size(), bytes.size());
        else
            EXPECT_EQ(stored, bytes);
    }

    UWideString value;
    EXPECT_EQ(a->GetTag("Build", value), 0);
    EXPECT_EQ(Text(value), "2026.12");
    EXPECT_EQ(a->GetTag("build", value), 3); // tag names are exact
}

TEST_F(FSArchiveTest, LayoutOffsetsAreContiguousInNameOrder)
{
    ASSERT_EQ(MakeArchive(), 0);
    ArchiveRef a(new FSArchive(Spec("data.vkd")));
    ASSERT_EQ(a->Open(), 0);
    const std::string raw = Disk(N("data.vkd"));

    // The data starts right after the table and the tags.
    const uint32_t tableSize = GetU32(raw, 12);
    std::size_t at = 16 + tableSize;
    const uint32_t tagCount = GetU32(raw, at);
    at += 4;
    // A tag is two strings, each a count followed by that many bytes. "Build" has count 7 and
    // moves the position by 11.
    for (uint32_t i = 0; i < 2 * tagCount; ++i) at += 4 + GetU32(raw, at);

    std::vector<std::string> names;
    uint32_t expectedStart = static_cast<uint32_t>(at);
    for (const auto& [name, e] : a->GetFileTable()) {
        SCOPED_TRACE(Text(name));
        names.push_back(Text(name));
        // Each member must begin where the one before it ended, so gaps and overlaps both fail
        // here. The check after the loop does the same for the last member and the end of the
        // file.
        EXPECT_EQ(e.mStart, expectedStart);
        EXPECT_EQ(e.mEnd, e.mLength == 0 ? e.mStart : e.mStart + e.mLength - 1);
        expectedStart += e.mLength;
    }
    EXPECT_EQ(expectedStart, raw.size());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names.front(), "ai\\a.tai");
    EXPECT_NE(std::find(names.begin(), names.end(), "db\\deep\\terrain.txt"), names.end());
    // A one-byte member has equal start and end, just like an empty one; only the length tells
    // them apart.
    EXPECT_EQ(a->GetFileTable().at("one.bin").mEnd, a->GetFileTable().at("one.bin").mStart);
}

TEST_F(FSArchiveTest, WriterMatchesTheLayoutWrittenByHand)
{
    // Members under 13 bytes are stored as they are, so the whole file is known.
    Put("src/B.txt", "bee");
    Put("src/a/x.dat", "twelve bytes");
    Put("src/e.dat", "");
    ArchiveRef a(new FSArchive(Spec("hand.vkd")));
    a->SetTag("zeta", "last");
    a->SetTag("alpha", "first");
    ASSERT_EQ(a->Create(Spec("src/"), "*.*", 1024, true), 0);
    // Comparing the whole file checks every count, offset and zero byte at once. The tags were set
    // zeta first but are expected in name order, and B.txt is expected in lower case.
    EXPECT_EQ(Disk(N("hand.vkd")),
              HandArchive({{"a\\x.dat", "twelve bytes"}, {"b.txt", "bee"}, {"e.dat", ""}},
                          {{"alpha", "first"}, {"zeta", "last"}}));
}

TEST_F(FSArchiveTest, StoredNamesWithCapitalsOrSlashesAreFoundLikeTheKitsOwn)
{
    // Create stores names in lower case with backslashes, so only a hand-written table can hold
    // capitals and forward slashes. The reader has to fold stored names as well as the names it is
    // asked for.
    Put("hand.vkd", HandArchive({{"DB\\Units.DAT", "units"}, {"models/tree.cem", "tree"}}, {}));
    ArchiveRef a(new FSArchive(Spec("hand.vkd")));
    ASSERT_EQ(a->Open(), 0);
    for (const char* name : {"db\\units.dat", "DB\\UNITS.DAT", "db/units.dat"}) {
        FSMemoryFile* member = nullptr;
        ASSERT_EQ(a->FindFile(UWideString(name), member), 0) << name;
        EXPECT_EQ(Content(*member), "units") << name;
        delete member;
    }
    EXPECT_TRUE(a->HasFile(UWideString("Models\\Tree.cem")));
    EXPECT_TRUE(a->HasFile(UWideString("models/tree.cem")));
    a->Close();
}

TEST_F(FSArchiveTest, EmptyArchiveIsTwentyBytesAndTagsFollowTheirRules)
{
    fs::create_directories(N("nothing"));
    ArchiveRef a(new FSArchive(Spec("empty.vkd")));
    ASSERT_EQ(a->Create(Spec("nothing/"), "*.*", 4096, true), 0);
    // 12 bytes of header, 4 for a table size of zero and 4 for a tag count of zero.
    EXPECT_EQ(fs::file_size(N("empty.vkd")), 20u);
    ASSERT_EQ(a->Open(), 0);
    EXPECT_TRUE(a->GetFileTable().empty());
    a->Close();

    UWideString value;
    a->SetTag("keep", "yes");
    a->SetTag("gone", "soon");
    a->SetTag("gone", "");
    EXPECT_EQ(a->GetTag("gone", value), 3);
    ASSERT_EQ(a->Create(Spec("nothing/"), "*.*", 4096, true), 0);
    EXPECT_EQ(a->GetTag("keep", value), 0) << "tags survive Create";
    // Success here also shows that Create leaves the object closed, because a second Open on an
    // open archive returns 2, as checked below.
    ASSERT_EQ(a->Open(), 0);
    EXPECT_EQ(a->GetTag("keep", value), 0) << "and are stored";
    EXPECT_EQ(a->GetTag("gone", value), 3);
    EXPECT_EQ(a->Open(), 2);
    a->Close();
    EXPECT_EQ(a->GetTag("keep", value), 3) << "Close clears them";
}

TEST_F(FSArchiveTest, NamesMatchInAnyCaseAndMembersAreLabelledInsideTheArchive)
{
    ASSERT_EQ(MakeArchive(), 0);
    ArchiveRef a(new FSArchive(Spec("data.vkd")));
    ASSERT_EQ(a->Open(), 0);
    for (const char* asked : {"DB\\Units.DAT", "db\\units.dat", "db/UNITS.dat"}) {
        SCOPED_TRACE(asked);
        FSMemoryFile* file = nullptr;
        ASSERT_EQ(a->FindFile(asked, file), 0);
        EXPECT_EQ(Text(file->GetFile()), "db\\units.dat");
        const std::string directory = Text(file->GetDirectory());
        // A member's directory is the archive's own directory with the archive's file name added
        // as if it were a folder.
        EXPECT_EQ(directory, Text(a->GetArchiveFile().GetDirectory()) + "data.vkd\\");
        EXPECT_EQ(Text(file->GetVolume()), Text(a->GetArchiveFile().GetVolume()));
        delete file;
    }
    // A marker that is compared but never dereferenced. It shows that FindFile leaves the caller's
    // pointer alone when the name is missing, so callers must set it to null themselves before
    // relying on it.
    FSMemoryFile* untouched = reinterpret_cast<FSMemoryFile*>(0x1);
    EXPECT_EQ(a->FindFile("db\\missing.dat", untouched), 3);
    EXPECT_EQ(untouched, reinterpret_cast<FSMemoryFile*>(0x1));
}

TEST_F(FSArchiveTest, ListFilesGivesBareNamesOfMembersInsideFolders)
{
    ASSERT_EQ(MakeArchive(), 0);
    ArchiveRef a(new FSArchive(Spec("data.vkd")));
    ASSERT_EQ(a->Open(), 0);
    // b.tai and empty.dat match some of these patterns but lie at the top level, so they are not
    // expected. Terrain.TXT lies two folders deep and is still listed by its bare name.
    struct Case {
        const char* pattern;
        std::set<std::string> expected;
    } cases[] = {
        {"*.tai", {"a.tai"}},
        {"*.dat,*.tai", {"a.tai", "units.dat"}},
        {"*.TXT", {"small.txt", "terrain.txt"}},
        {"*.none", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The old entry must be gone after the call, because the last argument asks for the set to
        // be cleared. A pattern that matches nothing still returns 0.
        std::set<UWideString> names = {"stale"};
        EXPECT_EQ(a->ListFiles(c.pattern, {}, names, true), 0);
        std::set<std::string> got;
        for (const auto& n : names) got.insert(Text(n));
        EXPECT_EQ(got, c.expected);
    }
    std::set<UWideString> kept = {"stale"};
    a->ListFiles("*.tai", {}, kept, false);
    // Without clearing, the old entry stays beside a.tai.
    EXPECT_EQ(kept.size(), 2u);
}

TEST_F(FSArchiveTest, SourceNamesDifferingOnlyInCaseGiveOneMember)
{
    // The two files exist side by side only on a file system that tells case apart; elsewhere the
    // second Put would overwrite the first.
    Put("src/Dup.txt", "upper first");
    Put("src/dup.txt", "lower second");
    ArchiveRef a(new FSArchive(Spec("dup.vkd")));
    ASSERT_EQ(a->Create(Spec("src/"), "*.txt", 4096, false), 0);
    ASSERT_EQ(a->Open(), 0);
    ASSERT_EQ(a->GetFileTable().size(), 1u);
    FSMemoryFile* file = nullptr;
    ASSERT_EQ(a->FindFile("DUP.TXT", file), 0);
    // Both names fold to dup.txt, and the content kept is that of Dup.txt, which comes first in
    // byte order.
    EXPECT_EQ(Content(*file), "upper first");
    delete file;
}

TEST_F(FSArchiveTest, AnArchiveBuiltInsideItsSourceFolderLeavesItselfOut)
{
    Put("src/a.txt", "alpha");
    // In the second round the finished archive from the first already lies in the source folder,
    // so it must be left out as well as the one being written.
    for (int round = 0; round < 2; ++round) {
        ArchiveRef a(new FSArchive(Spec("src/Self.vkd")));
        ASSERT_EQ(a->Create(Spec("src/"), "*.*", 4096, true), 0);
        ASSERT_EQ(a->Open(), 0);
        ASSERT_EQ(a->GetFileTable().size(), 1u) << round;
        EXPECT_EQ(Text(a->GetFileTable().begin()->first), "a.txt");
    }
}

TEST_F(FSArchiveTest, CreateFromListAndPatternWithoutRecursion)
{
    PutTree("src");
    ArchiveRef listed(new FSArchive(Spec("list.vkd")));
    // The disk holds one.bin, so listed names have to be matched to source files without regard to
    // case.
    ASSERT_EQ(listed->Create(Spec("src/"), {"db/Units.dat", "ONE.BIN"}, 2048), 0);
    ASSERT_EQ(listed->Open(), 0);
    std::vector<std::string> names;
    for (const auto& [name, e] : listed->GetFileTable()) names.push_back(Text(name));
    EXPECT_EQ(names, (std::vector<std::string>{"db\\units.dat", "one.bin"}));

    ArchiveRef flat(new FSArchive(Spec("flat.vkd")));
    // ai/a.tai matches the pattern too, but without recursion only the top level is searched.
    ASSERT_EQ(flat->Create(Spec("src/"), "*.tai", 4096, false), 0);
    ASSERT_EQ(flat->Open(), 0);
    ASSERT_EQ(flat->GetFileTable().size(), 1u);
    EXPECT_EQ(Text(flat->GetFileTable().begin()->first), "b.tai");
}

TEST_F(FSArchiveTest, FailedWriteLeavesTheOldArchiveWholeAndNoTemporaryFile)
{
    ASSERT_EQ(MakeArchive(), 0);
    const std::string before = Disk(N("data.vkd"));
    const std::vector<std::string> filesBefore = Names("");

    ArchiveRef a(new FSArchive(Spec("data.vkd")));
    // The first listed file exists and the second does not, so the list as a whole fails although
    // part of it could be archived. The old archive must survive that unchanged.
    EXPECT_NE(a->Create(Spec("src/"), {"db/units.dat", "no/such/file.dat"}, 4096), 0);
    EXPECT_EQ(a->Create(Spec("src/one.bin"), "*.*", 4096, true), 9) << "not a folder";
    EXPECT_EQ(a->Create(Spec("missing/"), "*.*", 4096, true), 9);
    EXPECT_EQ(Disk(N("data.vkd")), before);
    // Comparing the folder listing shows any temporary file left behind, whatever its name.
    EXPECT_EQ(Names(""), filesBefore);

    ArchiveRef nowhere(new FSArchive(Spec("no/folder/x.vkd")));
    EXPECT_NE(nowhere->Create(Spec("src/"), "*.*", 4096, true), 0);
    EXPECT_EQ(Names(""), filesBefore);
}

TEST_F(FSArchiveTest, BadHeadersAreRefusedAndTheFileClosed)
{
    const std::string good = HandArchive({{"a.txt", "abc"}}, {});
    struct Case {
        const char* what;
        std::size_t at;
        uint32_t value;
    } cases[] = {
        {"magic", 0, 0x64766B72u /* "rkvd" */},
        {"version 2", 4, 2},
        {"reserved 1", 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        SetU32(bad, c.at, c.value);
        Put("bad.vkd", bad);
        ArchiveRef a(new FSArchive(Spec("bad.vkd")));
        EXPECT_EQ(a->Open(), 9);
        EXPECT_FALSE(a->GetIsOpen());
        EXPECT_TRUE(a->GetFileTable().empty());
    }
    Put("good.vkd", good);
    // The unpatched bytes must open, otherwise the refusals above would prove nothing about the
    // changed field.
    ArchiveRef a(new FSArchive(Spec("good.vkd")));
    EXPECT_EQ(a->Open(), 0);
}

TEST_F(FSArchiveTest, DamagedArchivesAreRefusedCleanly)
{
    const std::string good =
        HandArchive({{"a\\one.txt", "first member"}, {"b.txt", "second"}, {"c.txt", "third one"}}, {{"k", "v"}});
    const std::size_t firstEntry = 16;              // name count of a\one.txt
    const std::size_t firstNumbers = 16 + 4 + 11 + 2; // its start, end, length
    // The tag count follows the table directly, and the first tag's name count comes four bytes
    // later.
    const std::size_t tagsAt = 16 + GetU32(good, 12);

    std::vector<std::pair<std::string, std::string>> corpus;
    // The file is 134 bytes long, so this cuts it at every length from 0 to 133. Each cut loses at
    // least the last byte of the last member, so none of them may open.
    for (std::size_t n = 0; n < good.size(); ++n) corpus.emplace_back("cut at " + std::to_string(n), good.substr(0, n));
    // Each case starts from a new copy of the good bytes, so damage does not add up.
    auto patched = [&](const char* what, std::size_t at, uint32_t value) {
        std::string bad = good;
        SetU32(bad, at, value);
        corpus.emplace_back(what, bad);
    };
    patched("table size past the end", 12, 0xFFFFFFF0u);
    // 134 - 16 = 118 bytes follow the size field, and 119 is the smallest value that runs past the
    // end.
    patched("table size one past the end", 12, static_cast<uint32_t>(good.size() - 16 + 1));
    // 73 - 3 = 70, so the last entry loses three bytes of its numbers.
    patched("table size splitting an entry", 12, GetU32(good, 12) - 3);
    patched("name count past the table", firstEntry, 0x7FFFFFFFu);
    patched("start past the end", firstNumbers, 0xFFFFFF00u);
    patched("start inside the table", firstNumbers, 4);
    patched("length past the end", firstNumbers + 8, 0x10000000u);
    patched("end not matching the length", firstNumbers + 4, GetU32(good, firstNumbers + 4) + 1);
    patched("start plus length wrapping", firstNumbers, 0xFFFFFFF8u);
    patched("tag count beyond the file", tagsAt, 0x40000000u);
    patched("tag name count beyond the file", tagsAt + 4, 0x7FFFFFF0u);

    for (const auto& [what, bytes] : corpus) {
        SCOPED_TRACE(what);
        Put("bad.vkd", bytes);
        ArchiveRef a(new FSArchive(Spec("bad.vkd")));
        const long result = a->Open();
        EXPECT_NE(result, 0);
        EXPECT_TRUE(result == 9 || result == 18) << result;
        EXPECT_FALSE(a->GetIsOpen());
        EXPECT_TRUE(a->GetFileTable().empty());
        FSMemoryFile* file = nullptr;
        // After a failed Open the object can still be asked for a member: it reports the name as
        // not found and the pointer stays null.
        EXPECT_EQ(a->FindFile("b.txt", file), 3);
        EXPECT_EQ(file, nullptr);
    }
}

TEST_F(FSArchiveTest, RandomlyDamagedArchivesNeverReadOutOfBounds)
{
    // Damage anywhere (table, tags, packed streams) may open or not and may
    // read or not; the sanitizers watch that nothing reads or writes wild.
    ASSERT_EQ(MakeArchive(), 0);
    const std::string good = Disk(N("data.vkd"));
    uint32_t seed = 99;
    // The low eight bits are dropped because they repeat quickly; the lowest one simply
    // alternates, which would spoil the choice by next() % 2 below.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    int opened = 0;
    for (int round = 0; round < 300; ++round) {
        std::string bad = good;
        // One to four bytes are overwritten. A new byte can equal the old one, so a round may
        // leave the file as it was.
        const int flips = 1 + static_cast<int>(next() % 4);
        for (int f = 0; f < flips; ++f) {
            // Most damage in the front, where the tables are.
            const std::size_t at = next() % 2 == 0 ? next() % 400 : next() % bad.size();
            bad[at] = static_cast<char>(next());
        }
        Put("bad.vkd", bad);
        ArchiveRef a(new FSArchive(Spec("bad.vkd")));
        if (a->Open() != 0) continue;
        ++opened;
        for (const auto& [name, entry] : a->GetFileTable()) {
            FSMemoryFile* file = nullptr;
            // Whatever the damage, result and pointer must agree: zero comes with a file that the
            // caller deletes, anything else with null.
            if (a->FindFile(name, file) == 0) {
                EXPECT_NE(file, nullptr);
                delete file;
            } else {
                EXPECT_EQ(file, nullptr);
            }
        }
    }
    // Without one archive that opened, the loop over the members would have tested nothing.
    EXPECT_GT(opened, 0);
}

TEST_F(FSArchiveTest, DamagedPackedMemberGivesAnErrorAndNoFile)
{
    ASSERT_EQ(MakeArchive(), 0);
    std::string raw = Disk(N("data.vkd"));
    uint32_t start = 0, length = 0;
    {
        ArchiveRef a(new FSArchive(Spec("data.vkd")));
        ASSERT_EQ(a->Open(), 0);
        // A reference into the archive's table, which goes away with the archive at the end of
        // this block, so the two numbers are copied out.
        const auto& e = a->GetFileTable().at("db\\units.dat");
        start = e.mStart;
        length = e.mLength;
    }
    // The packed member carries its unpacked size four bytes in, 6000 here, and the cases make it
    // far too large or one too large. The last case leaves that size alone and spoils what
    // follows.
    struct Case {
        const char* what;
        std::size_t at;
        uint32_t value;
    } cases[] = {
        {"size far beyond the stream", start + 4, 0xFFFFFFF0u},
        {"size off by one", start + 4, 6001},
        {"broken stream", start + 12, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = raw;
        SetU32(bad, c.at, c.value);
        // For this case the four patched bytes are only the start: everything from byte 12 to the
        // end of the member becomes 0xFF.
        if (std::string(c.what) == "broken stream")
            for (uint32_t i = 12; i < length; ++i) bad[start + i] = static_cast<char>(0xFF);
        Put("bad.vkd", bad);
        ArchiveRef a(new FSArchive(Spec("bad.vkd")));
        // Open still succeeds because the table is intact; damage inside a packed member shows
        // only when that member is read.
        ASSERT_EQ(a->Open(), 0);
        FSMemoryFile* file = nullptr;
        EXPECT_NE(a->FindFile("db\\units.dat", file), 0);
        EXPECT_EQ(file, nullptr);
        ASSERT_EQ(a->FindFile("one.bin", file), 0) << "the other members still read";
        delete file;
    }
}

TEST_F(FSArchiveTest, ArchiveCutShortAfterOpeningGivesEndOfFile)
{
    ASSERT_EQ(MakeArchive(), 0);
    ArchiveRef a(new FSArchive(Spec("data.vkd")));
    ASSERT_EQ(a->Open(), 0);
    const auto& units = a->GetFileTable().at("db\\units.dat");
    // The table is already in memory, so the entry is still found, but only one byte of its data
    // is left on disk.
    fs::resize_file(N("data.vkd"), units.mStart + 1);
    FSMemoryFile* file = nullptr;
    EXPECT_EQ(a->FindFile("db\\units.dat", file), 18);
    EXPECT_EQ(file, nullptr);
}

TEST_F(FSArchiveTest, ExtractAllWritesEveryMemberAndReplacesOldFiles)
{
    ASSERT_EQ(MakeArchive(), 0);
    // If the old file were written over without being cut, the bytes past 6,000 would remain and
    // the comparison below would fail.
    Put("out/db/units.dat", Prose(20000, 99)); // longer than the member
    ArchiveRef a(new FSArchive(Spec("data.vkd")));
    ASSERT_EQ(a->Open(), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(a->ExtractAll(Spec("out/")), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("db\\units.dat...success!\n"), std::string::npos);
    for (const auto& [native, bytes] : mTree) {
        SCOPED_TRACE(native);
        // Extracted files carry the names from the table, so the expected path is in lower case
        // even where the source had capitals.
        std::string path = Lower(native);
        std::replace(path.begin(), path.end(), '\\', '/');
        EXPECT_EQ(Disk(N("out/" + path)), bytes);
    }
}

TEST_F(FSArchiveTest, ExtractAllRefusesNamesThatLeaveTheDestination)
{
    // The names climb out with "..", start at a root or a drive, or have an empty part between two
    // separators.
    for (const char* name : {"..\\escape.txt", "a\\..\\..\\escape.txt", "\\rooted.txt", "c:\\x.txt", "a\\\\b.txt"}) {
        SCOPED_TRACE(name);
        Put("evil.vkd", HandArchive({{name, "payload"}}, {}));
        // The destination is one level down, so a name that climbs one step would land in dest,
        // still under the test's root, where the checks below can see it.
        fs::create_directories(N("dest/inner"));
        ArchiveRef a(new FSArchive(Spec("evil.vkd")));
        // Open accepts such names; it is ExtractAll that has to turn them down.
        ASSERT_EQ(a->Open(), 0);
        testing::internal::CaptureStdout();
        EXPECT_NE(a->ExtractAll(Spec("dest/inner/")), 0);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(fs::is_empty(N("dest/inner")));
        EXPECT_FALSE(fs::exists(N("dest/escape.txt")));
        EXPECT_FALSE(fs::exists(N("escape.txt")));
    }
}

TEST_F(FSArchiveTest, CopiesAreClosedAndNameTheSameFile)
{
    ASSERT_EQ(MakeArchive(), 0);
    ArchiveRef a(new FSArchive(Spec("data.vkd")));
    ASSERT_EQ(a->Open(), 0);
    // Copied while the source is open: the copy takes over the file name but not the open state.
    ArchiveRef b(new FSArchive(*a.get()));
    EXPECT_FALSE(b->GetIsOpen());
    EXPECT_EQ(Text(b->GetArchiveFile().GetFile()), "data.vkd");
    ASSERT_EQ(b->Open(), 0);
    // The target is open at this point, so CopyFrom has to close it, while the source stays open.
    b->CopyFrom(*a.get());
    EXPECT_FALSE(b->GetIsOpen());
    EXPECT_TRUE(a->GetIsOpen());
}

TEST_F(FSArchiveTest, SeveralThreadsReadMembersAtOnce)
{
    ASSERT_EQ(MakeArchive(), 0);
    ArchiveRef a(new FSArchive(Spec("data.vkd")));
    ASSERT_EQ(a->Open(), 0);
    // The threads only count mismatches; the single check is made after they have been joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (const auto& [native, bytes] : mTree) {
                    // In every second round a thread skips the three large members. Neighbouring
                    // threads do so in opposite rounds, so long unpacking reads run beside short
                    // ones.
                    if ((round + t) % 2 == 0 && bytes.size() > 100) continue;
                    FSMemoryFile* file = nullptr;
                    // A failed lookup ends the test before Content, so a null pointer is not
                    // dereferenced.
                    if (a->FindFile(UWideString(native.c_str()), file) != 0 || Content(*file) != bytes) ++wrong;
                    delete file;
                }
        });
    // The lambdas hold references to locals of this test, so they must finish before it returns.
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
