/*
 * Checks how FSPath finds and lists files across folders and archives, and how it shares the
 * archives it holds. The fixture puts some names both in a loose folder and in an archive, with
 * different bytes, so the content read back shows which source answered. A loose file comes back
 * as a closed FSFileSpec and an archive member as an FSMemoryFile, and Read() hides that
 * difference. Files found belong to the test, which deletes them, while paths and archives are
 * reference counted and end with Dereference().
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "ArchiveFixture.h"
#include "corvane/file/FSPath.h"

using namespace archivetest;

namespace {

// A data folder with loose files and an archive built from another folder,
// both on one path: folder first, as the game sets it up.
class FSPathTest : public ArchiveFixture {
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        Put("data/db/dbbuttons.dat", "loose buttons");
        Put("data/maps/A.rmv", "map a");
        Put("data/maps/b.rmv", "map b");
        Put("data/readme.txt", "loose readme");
        // The members have to be on disk before Create() packs the folder, and the archive has to
        // be complete before AddArchive(), which opens it.
        for (const auto& [name, bytes] : mMembers) Put("packed/" + name, bytes);
        ArchiveRef writer(new FSArchive(Spec("data.vkd")));
        ASSERT_EQ(writer->Create(Spec("packed/"), "*.*", 4096, true), 0);

        mArchive = new FSArchive(Spec("data.vkd"));
        mPath = new FSPath;
        mPath->AddDirectory(Spec("data/"), true);
        mPath->AddArchive(mArchive, true);
    }
    void TearDown() override
    {
        // The path holds its own reference to the archive, so both have to be released.
        mPath->Dereference();
        mArchive->Dereference();
        ArchiveFixture::TearDown();
    }

    static std::string Read(FSFileSpec& file)
    {
        // A member already holds its bytes in memory, while a loose file has to be opened first. A
        // short read would leave zero bytes in the string, and the caller's comparison would fail.
        if (auto* memory = dynamic_cast<FSMemoryFile*>(&file)) return Content(*memory);
        EXPECT_EQ(file.Open(1), 0);
        uint32_t length = 0;
        file.GetLength(length);
        std::string bytes(length, '\0');
        unsigned long got = 0;
        if (length > 0) file.Read(bytes.data(), length, got);
        file.Close();
        return bytes;
    }

    const std::map<std::string, std::string> mMembers = {
        {"db/dbbuttons.dat", "archived buttons"},
        {"db/units.dat", Prose(5000)},
        {"sound/roar.wav", Noise(2000)},
        {"maps/c.rmv", "map c"},
        {"maps/b.rmv", "archived map b"},
    };
    FSArchive* mArchive = nullptr;
    FSPath* mPath = nullptr;
};

TEST_F(FSPathTest, LooseFilesWinAndFolderLookupsIgnoreCase)
{
    // Letter case, either slash and a wildcard all lead to the same loose file, although the
    // archive has a member of that name too.
    for (const char* asked : {"DB\\dbButtons.dat", "db\\dbbuttons.dat", "Db/DBBUTTONS.DAT", "db\\DBBUT*.dat"}) {
        SCOPED_TRACE(asked);
        FSFileSpec* file = nullptr;
        FSFileSpec where;
        ASSERT_EQ(mPath->FindFile(asked, file, where), 0);
        EXPECT_EQ(dynamic_cast<FSMemoryFile*>(file), nullptr) << "a loose file, not a member";
        EXPECT_FALSE(file->GetIsOpen());
        EXPECT_EQ(Read(*file), "loose buttons");
        EXPECT_EQ(Text(file->GetFile()), "dbbuttons.dat") << "the name on disk";
        EXPECT_EQ(Text(where.GetFile()), Text(file->GetFile()));
        EXPECT_EQ(Text(where.GetDirectory()), Text(file->GetDirectory()));
        EXPECT_FALSE(mPath->GetIsArchiveFile(*file));
        delete file;

        bool inArchive = true;
        EXPECT_FALSE(mPath->GetFileArchiveStatus(asked, inArchive));
        EXPECT_FALSE(inArchive);
    }
}

TEST_F(FSPathTest, EveryArchiveMemberReadsBackThroughThePath)
{
    for (const auto& [name, bytes] : mMembers) {
        if (name == "db/dbbuttons.dat" || name == "maps/b.rmv") continue; // hidden by loose files
        SCOPED_TRACE(name);
        FSFileSpec* file = nullptr;
        FSFileSpec where;
        ASSERT_EQ(mPath->FindFile(UWideString(name.c_str()), file, where), 0);
        ASSERT_NE(dynamic_cast<FSMemoryFile*>(file), nullptr);
        EXPECT_EQ(Read(*file), bytes);
        // For a member the place is the archive; for a loose file it is the file itself.
        EXPECT_EQ(Text(where.GetFile()), "data.vkd");
        EXPECT_TRUE(mPath->GetIsArchiveFile(*file));
        delete file;

        bool inArchive = false;
        mPath->GetFileArchiveStatus(UWideString(name.c_str()), inArchive);
        EXPECT_TRUE(inArchive);
        EXPECT_EQ(mPath->FindFile(UWideString(name.c_str())), 0);
    }
}

TEST_F(FSPathTest, MissingNamesLeaveTheOutParametersAlone)
{
    // This pointer is never dereferenced. It shows whether a miss writes to the parameter, which a
    // null start value would hide if the call stored null.
    auto* sentinel = reinterpret_cast<FSFileSpec*>(0x1);
    FSFileSpec* file = sentinel;
    FSFileSpec where(Spec("marker.txt"));
    EXPECT_EQ(mPath->FindFile("db\\nowhere.dat", file, where), 3);
    EXPECT_EQ(file, sentinel);
    EXPECT_EQ(Text(where.GetFile()), "marker.txt");
    EXPECT_EQ(mPath->FindFile("db"), 3) << "a folder is not a file";
    EXPECT_EQ(mPath->FindFile("db\\"), 3);
    // The pattern matches the folder db and no file, so it is a miss as well.
    EXPECT_EQ(mPath->FindFile("d?"), 3);
    EXPECT_EQ(mPath->FindFile(""), 3);
    bool inArchive = true;
    mPath->GetFileArchiveStatus("nowhere.dat", inArchive);
    EXPECT_TRUE(inArchive) << "untouched";
}

TEST_F(FSPathTest, FindAllGivesFoldersFirstThenArchives)
{
    Put("extra/db/DBButtons.dat", "second folder");
    mPath->AddDirectory(Spec("extra/"), true);
    std::vector<FSFileSpec*> files;
    std::vector<FSFileSpec> places;
    // The two vectors run in parallel, one place for each file. The folder extra/ was added after
    // the archive and still comes before it, because folders are searched first whatever the order
    // of adding.
    ASSERT_EQ(mPath->FindFile("db\\dbbuttons.dat", files, places), 0);
    ASSERT_EQ(files.size(), 3u);
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(Read(*files[0]), "loose buttons");
    EXPECT_EQ(Read(*files[1]), "second folder");
    EXPECT_EQ(Read(*files[2]), "archived buttons");
    EXPECT_EQ(Text(places[2].GetFile()), "data.vkd");
    for (FSFileSpec* f : files) delete f;
    files.clear();
    EXPECT_EQ(mPath->FindFile("nothing.dat", files), 3);
    EXPECT_TRUE(files.empty());
}

TEST_F(FSPathTest, ListFilesMergesFoldersAndArchiveFoldersInLowerCase)
{
    Put("data/Top.RMV", "top");
    auto list = [&](const char* pattern) {
        // The stale entry has to disappear, so the call replaces what the set held. For *.rmv the
        // folder gives only Top.RMV, as its subfolders are not searched, and the archive gives
        // b.rmv and c.rmv; hence there is no a.rmv.
        std::set<UWideString> names = {"stale"};
        mPath->ListFiles(pattern, names);
        std::set<std::string> got;
        for (const auto& n : names) got.insert(Text(n));
        return got;
    };
    // The archive lists bare names of members inside its folders; the
    // folder lists names relative to itself.
    EXPECT_EQ(list("*.rmv"), (std::set<std::string>{"b.rmv", "c.rmv", "top.rmv"}));
    // A folder part in the pattern is found at the start of the member names,
    // before any backslash, so the archive adds nothing for it.
    EXPECT_EQ(list("maps\\*.rmv"), (std::set<std::string>{"maps\\a.rmv", "maps\\b.rmv"}));

    std::set<UWideString> names;
    std::set<std::string> got;
    Put("flat/A.rmv", "");
    Put("flat/b.rmv", "");
    Put("flat/c.txt", "");
    FSPath* flat = new FSPath;
    flat->AddDirectory(Spec("flat/"), true);
    flat->ListFiles("*.rmv,*.txt", names);
    got.clear();
    for (const auto& n : names) got.insert(Text(n));
    EXPECT_EQ(got, (std::set<std::string>{"a.rmv", "b.rmv", "c.txt"}));
    flat->Dereference();
}

TEST_F(FSPathTest, ListsKeepTheirOrderAndIndexesAreChecked)
{
    FSPath* path = new FSPath;
    path->AddDirectory(Spec("b/"), true);
    path->AddDirectory(Spec("c/"), true);
    // False inserts in front and true appends, so b, c and then a end up as a, b, c.
    path->AddDirectory(Spec("a/"), false);
    ASSERT_EQ(path->GetDirectoryCount(), 3u);
    std::vector<std::string> order;
    for (uint32_t i = 0; i < 3; ++i) {
        FSFileSpec folder;
        ASSERT_EQ(path->GetDirectory(i, folder), 0);
        const std::string d = Text(folder.GetDirectory());
        // The text ends with a separator, which makes the folder's letter the last character but
        // one.
        order.push_back(d.substr(d.size() - 2, 1));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    FSFileSpec untouched;
    // Valid indexes are 0 to 2 here, so the count itself gives 10. On the empty archive list index
    // 0 does the same.
    EXPECT_EQ(path->GetDirectory(3, untouched), 10);
    EXPECT_EQ(path->RemoveDirectoryA(3), 10);
    EXPECT_EQ(path->RemoveDirectoryA(0), 0);
    EXPECT_EQ(path->GetDirectoryCount(), 2u);
    EXPECT_EQ(path->RemoveArchive(0), 10);
    EXPECT_EQ(path->GetArchive(0, nullptr), 10);
    EXPECT_EQ(path->GetArchive(0), nullptr);
    path->Dereference();
}

TEST_F(FSPathTest, AddingOpensAndReferencesRemovingClosesAndReleases)
{
    FSArchive* other = new FSArchive(Spec("data.vkd"));
    EXPECT_FALSE(other->GetIsOpen());
    // This count includes the test's own reference, which keeps the archive alive after the path
    // lets go, so its state can still be checked.
    const unsigned long before = other->GetReferenceCount();
    mPath->AddArchive(other, false);
    EXPECT_TRUE(other->GetIsOpen());
    EXPECT_EQ(other->GetReferenceCount(), before + 1);
    EXPECT_EQ(mPath->GetArchive(0), other) << "inserted in front";
    EXPECT_EQ(mPath->GetArchive(1, nullptr), 0);

    // The copy starts with a reference count of 1 instead of taking over the original's, and adds
    // a reference to each archive it shares.
    FSPath* copy = new FSPath(*mPath);
    EXPECT_EQ(copy->GetReferenceCount(), 1u);
    EXPECT_EQ(copy->GetArchiveCount(), 2u);
    EXPECT_EQ(copy->GetDirectoryCount(), 1u);
    EXPECT_EQ(other->GetReferenceCount(), before + 2);
    copy->Dereference();
    EXPECT_EQ(other->GetReferenceCount(), before + 1);

    EXPECT_EQ(mPath->RemoveArchive(0), 0);
    EXPECT_FALSE(other->GetIsOpen());
    EXPECT_EQ(other->GetReferenceCount(), before);
    other->Dereference();
}

TEST_F(FSPathTest, AssignmentReplacesTheListsAndSharesTheArchives)
{
    FSPath* target = new FSPath;
    target->AddDirectory(Spec("elsewhere/"), true);
    *target = *mPath;
    EXPECT_EQ(target->GetArchiveCount(), 1u);
    EXPECT_EQ(target->GetDirectoryCount(), 1u);
    FSFileSpec* file = nullptr;
    ASSERT_EQ(target->FindFile("sound\\roar.wav", file), 0);
    EXPECT_EQ(Read(*file), mMembers.at("sound/roar.wav"));
    delete file;
    *target = *target;
    // Assigning a path to itself must keep its archive; clearing the list before copying from it
    // would leave 0.
    EXPECT_EQ(target->GetArchiveCount(), 1u);
    target->Dereference();
}

TEST_F(FSPathTest, SeveralThreadsSearchOnePath)
{
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads with 25 rounds of four names make 400 lookups, with no lock in the
            // test. Failures go into an atomic counter that is checked after join(). DB\UNITS.DAT
            // is a member, so comparing it covers concurrent reads from the one shared archive.
            for (int round = 0; round < 25; ++round) {
                for (const char* name : {"db\\dbbuttons.dat", "DB\\UNITS.DAT", "readme.txt", "missing.dat"}) {
                    FSFileSpec* file = nullptr;
                    const long result = mPath->FindFile(name, file);
                    const bool expectFound = std::string(name) != "missing.dat";
                    if ((result == 0) != expectFound) ++wrong;
                    if (file != nullptr && std::string(name) == "DB\\UNITS.DAT" &&
                        Read(*file) != mMembers.at("db/units.dat"))
                        ++wrong;
                    delete file;
                }
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
