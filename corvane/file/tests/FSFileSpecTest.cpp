/*
 * Checks FSFileSpec against the real file system: paths, open modes, typed values, positions,
 * copies, folders and searches. The disk tests reach a file in two ways, through a specification
 * with an upper-case Windows-style path and through native calls, so that one can confirm the
 * other. The fixture links the two by making a new temporary folder and setting it as the global
 * start-up folder with FSInitialize. Results are plain numbers with 0 for success. Open modes are
 * bits: 1 reads, 2 writes, and 4 writes from the end.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "platform/paths/PFPath.h"

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string s)
{
    // The cast to unsigned char matters: toupper is undefined for negative values, which a plain
    // char above 127 can have.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Text(const UWideString& s) { return std::string(static_cast<const char*>(s)); }

// Reads through the standard library, so the check does not depend on FSFileSpec. A missing file
// gives an empty string, the same as an empty one.
std::string Contents(const std::string& native)
{
    std::ifstream in(native, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces earlier content. The temporary stream is destroyed at the end of the statement, so the
// bytes are written out before the function returns.
void Put(const std::string& native, const std::string& bytes) { std::ofstream(native, std::ios::binary) << bytes; }

// Each test works in a fresh folder that is also the start-up folder, and
// names files in upper case the way the engine does.
class FSFileSpecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "fsfile-XXXXXX").string();
        // mkdtemp fills in the X's inside pattern and returns that same buffer, which is why
        // pattern is not const.
        mRoot = mkdtemp(pattern.data());
        FSInitialize(UWideString(mRoot.c_str()));
    }
    void TearDown() override
    {
        std::error_code ignored;
        // Gives the owner full rights back on the root, so that the removal can work if a test
        // took them away. Errors are ignored because this is clean-up.
        fs::permissions(mRoot, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(mRoot, ignored);
    }
    // The Windows-model path of a name inside the folder, upper case.
    std::string W(const std::string& relative) const
    {
        // W("db/b.dat") ends in "\DB\B.DAT". A trailing slash in the argument is kept as a
        // backslash, so Spec("db/") names a folder and Spec("db") a file called DB.
        std::string w = Upper(PFPath::ToWindows(mRoot)) + "\\" + Upper(relative);
        for (char& c : w)
            if (c == '/') c = '\\';
        return w;
    }
    FSFileSpec Spec(const std::string& relative) const { return FSFileSpec(UWideString(W(relative).c_str())); }
    // The native path, with its case left alone. Comparing N with W shows where the lookup ignores
    // case.
    std::string N(const std::string& relative) const { return mRoot + "/" + relative; }

    std::string mRoot;
};

} // namespace

TEST(FSFileSpecPaths, ConstructionFromAFullPath)
{
    // Sets global state: the cases without a folder expect the start-up folder, which is the root
    // because of this call.
    FSInitialize(UWideString("/"));
    struct Case {
        const char* path;
        const char* volume;
        const char* directory;
        const char* file;
    };
    const Case cases[] = {
        {"C:\\Games\\Data\\units.dat", "C:", "\\Games\\Data\\", "units.dat"},
        {"C:\\Games\\Data\\", "C:", "\\Games\\Data\\", ""},
        {"C:\\x", "C:", "\\", "x"},
        {"units.dat", "C:", "\\", ""}, // no folder: the start-up folder, and the name is dropped
        {"C:", "C:", "\\", ""},
        {"/srv/game/db/units.dat", "C:", "\\srv\\game\\db\\", "units.dat"},
        {"C:/Games/units.dat", "C:", "\\Games\\", "units.dat"},
    };
    for (const auto& c : cases) {
        const FSFileSpec spec{UWideString(c.path)};
        EXPECT_EQ(Text(spec.GetVolume()), c.volume) << c.path;
        EXPECT_EQ(Text(spec.GetDirectory()), c.directory) << c.path;
        EXPECT_EQ(Text(spec.GetFile()), c.file) << c.path;
        EXPECT_FALSE(spec.GetIsOpen());
        // A new specification starts with read access, before any Open.
        EXPECT_EQ(spec.GetFileAccess(), 1u);
    }
}

TEST(FSFileSpecPaths, VolumeAndDirectory)
{
    struct Case {
        const char* path;
        const char* volume;
        const char* directory;
    };
    // The last part counts as a folder here even without a closing backslash: "C:\Games" gives the
    // directory "\Games\", while the constructor takes the x of "C:\x" as a file name. In a server
    // path the volume is the server and the share begins the directory.
    const Case cases[] = {
        {"\\\\server\\share\\dir", "\\\\server", "\\share\\dir\\"},
        {"\\\\server", "\\\\server", "\\"},
        {"C:\\Games", "C:", "\\Games\\"},
        {"C:", "C:", "\\"},
    };
    for (const auto& c : cases) {
        FSFileSpec spec;
        FSGetVolumeAndDirectory(UWideString(c.path), spec);
        EXPECT_EQ(Text(spec.GetVolume()), c.volume) << c.path;
        EXPECT_EQ(Text(spec.GetDirectory()), c.directory) << c.path;
    }
}

TEST_F(FSFileSpecTest, InitializeTakesTheFolderOrTheCurrentOne)
{
    EXPECT_EQ(Text(gStartupVolume), "C:");
    // substr(2) cuts off the "C:", which is held in gStartupVolume.
    EXPECT_EQ(Text(gStartupDirectory), Upper(PFPath::ToWindows(mRoot)).substr(2) + "\\");
    EXPECT_TRUE(FSFileSpec().IsDirectory());

    // A closing slash in the argument must not lead to a doubled backslash.
    FSInitialize(UWideString((mRoot + "/").c_str()));
    EXPECT_EQ(Text(gStartupDirectory), Upper(PFPath::ToWindows(mRoot)).substr(2) + "\\");

    // The expected value for both a missing folder and an empty argument: the current folder takes
    // over.
    const std::string here = Upper(PFPath::ToWindows(fs::current_path().string())).substr(2) + "\\";
    FSInitialize(UWideString((mRoot + "/missing").c_str()));
    EXPECT_EQ(Text(gStartupDirectory), here);
    FSInitialize(UWideString());
    EXPECT_EQ(Text(gStartupDirectory), here);
    FSInitialize(UWideString(W("").c_str()));
    EXPECT_EQ(Text(gStartupDirectory), Upper(PFPath::ToWindows(mRoot)).substr(2) + "\\");
}

TEST_F(FSFileSpecTest, PathsOfMoreThan260CharactersAreRefused)
{
    // Fill volume + directory + name to exactly 260 characters.
    std::string folder;
    FSFileSpec probe = Spec("");
    // Adds folders of 101 characters, slash included, until at most 200 are left for the name,
    // which keeps it short enough for one path component. With 20 characters used at the start,
    // 240 are left, one folder is added, and the name gets 139. The folders are made in lower case
    // and found again through an upper-case path.
    while (260 - probe.GetVolume().GetLength() - probe.GetDirectory().GetLength() - folder.size() > 200) {
        folder += std::string(100, 'd') + "/";
        fs::create_directory(N(folder));
    }
    const unsigned long used = probe.GetVolume().GetLength() + probe.GetDirectory().GetLength() + folder.size();
    const std::string name(260 - used, 'n');
    FSFileSpec fits = Spec(folder + name);
    ASSERT_EQ(fits.GetVolume().GetLength() + fits.GetDirectory().GetLength() + fits.GetFile().GetLength(), 260ul);
    EXPECT_EQ(fits.Create(), 0);
    EXPECT_EQ(fits.Open(1), 0);
    EXPECT_EQ(fits.Close(), 0);

    // One character more makes 261, and each operation below answers 14.
    FSFileSpec tooLong = Spec(folder + name + "x");
    EXPECT_EQ(tooLong.Create(), 14);
    EXPECT_EQ(tooLong.Open(1), 14);
    EXPECT_FALSE(tooLong.GetIsOpen());
    EXPECT_EQ(tooLong.FOpen("w"), 14);
    EXPECT_EQ(tooLong.Delete(), 14);
    EXPECT_EQ(tooLong.Lock(), 14);
    EXPECT_EQ(tooLong.Unlock(), 14);
    // The limit holds at both ends of a copy: here the source is too long, in the next line the
    // target.
    EXPECT_EQ(tooLong.Copy(UWideString(W("copy").c_str()), false, false), 14);
    EXPECT_EQ(fits.Copy(UWideString(W(folder + name + "x").c_str()), false, false), 14);
    EXPECT_FALSE(fs::exists(N(folder + name + "x")));

    // The closing backslash counts as well: the letters bring the path to 260, and the backslash
    // makes it 261.
    FSFileSpec longFolder = Spec(folder + std::string(260 - used, 'f') + "/");
    EXPECT_EQ(longFolder.CreateDirectoryA(true), 14);
    EXPECT_EQ(longFolder.DeleteDirectory(), 14);
}

TEST_F(FSFileSpecTest, ReadAndWrite)
{
    FSFileSpec spec = Spec("Data.bin");
    unsigned char buffer[16] = {};
    // Starts at 99 so that the check below shows the failed read setting it to 0.
    unsigned long count = 99;
    EXPECT_EQ(spec.Read(buffer, 4, count), 4);
    EXPECT_EQ(count, 0ul);
    EXPECT_EQ(spec.Write("x", 1), 4);

    ASSERT_EQ(spec.Create(), 0);
    // The file exists now, and Create reports that with 2 instead of emptying it.
    EXPECT_EQ(spec.Create(), 2);
    ASSERT_EQ(spec.Open(2), 0);
    EXPECT_EQ(spec.Write("hello world", 11, count), 0);
    EXPECT_EQ(count, 11ul);
    // 16 means not open for reading; its counterpart for writing is 15.
    EXPECT_EQ(spec.Read(buffer, 1), 16);
    EXPECT_EQ(spec.Close(), 0);
    EXPECT_EQ(spec.Close(), 0);
    // The file on disk has the upper-case name the specification was given.
    EXPECT_EQ(Contents(N("DATA.BIN")), "hello world");

    ASSERT_EQ(spec.Open(1), 0);
    EXPECT_EQ(spec.Write("x", 1), 15);
    // Position 7 in "hello world" is the o of "world", so four bytes are left for the request of
    // ten.
    EXPECT_EQ(spec.SetPosition(7, 0, false), 0);
    EXPECT_EQ(spec.Read(buffer, 10, count), 0); // a short read is no error
    EXPECT_EQ(count, 4ul);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "orld");
    // Now nothing is left, and 18 reports the end. A request for zero bytes still succeeds there.
    EXPECT_EQ(spec.Read(buffer, 1, count), 18);
    EXPECT_EQ(spec.Read(buffer, 0, count), 0);
    spec.Close();

    // Opening for writing keeps what is there; mode 4 starts at the end.
    ASSERT_EQ(spec.Open(2), 0);
    spec.Write("J", 1);
    spec.Close();
    ASSERT_EQ(spec.Open(4), 0);
    spec.Write("!", 1);
    spec.Close();
    EXPECT_EQ(Contents(N("DATA.BIN")), "Jello world!");
    ASSERT_EQ(spec.Open(3), 0);
    // Reading and writing share one position: after the five bytes of "Jello" the question mark
    // lands on the space.
    EXPECT_EQ(spec.Read(buffer, 5), 0);
    EXPECT_EQ(spec.Write("?", 1), 0);
    spec.Close();
    ASSERT_EQ(spec.Open(0), 0); // neither bit: open, but neither read nor write
    EXPECT_EQ(spec.Read(buffer, 1), 16);
    EXPECT_EQ(spec.Write("x", 1), 15);
    spec.Close();
    EXPECT_EQ(Contents(N("DATA.BIN")), "Jello?world!");
}

TEST_F(FSFileSpecTest, OpenFailures)
{
    // Puts a different value into the stored native error first, so that the ENOENT checked below
    // must come from this Open.
    ESRecordNativeError(1);
    FSFileSpec missing = Spec("nothing.dat");
    EXPECT_EQ(missing.Open(1), 1);
    EXPECT_FALSE(missing.GetIsOpen());
    EXPECT_EQ(ESGetNativeError(), static_cast<unsigned long>(ENOENT));
    EXPECT_EQ(missing.Open(2), 1); // opening never creates

    fs::create_directory(N("folder"));
    FSFileSpec folderAsFile = Spec("folder");
    // A folder is refused as a file, with the same result as a missing one.
    EXPECT_EQ(folderAsFile.Open(1), 1);
    EXPECT_FALSE(folderAsFile.GetIsOpen());

    FSFileSpec stream = Spec("log.txt");
    // Opened this way the file works through its FILE pointer, and the byte-wise Read and Write
    // answer 9. Close ends the stream and clears the pointer.
    ASSERT_EQ(stream.FOpen("w"), 0);
    EXPECT_NE(static_cast<FILE*>(stream), nullptr);
    unsigned char byte;
    EXPECT_EQ(stream.Read(&byte, 1), 9);
    EXPECT_EQ(stream.Write("x", 1), 9);
    std::fputs("line\n", stream);
    EXPECT_EQ(stream.Close(), 0);
    EXPECT_EQ(static_cast<FILE*>(stream), nullptr);
    EXPECT_EQ(Contents(N("LOG.TXT")), "line\n");
    // The folder itself is missing here, so there is nowhere to look for the file.
    EXPECT_EQ(Spec("missing/log.txt").FOpen("r"), 1);
}

TEST_F(FSFileSpecTest, TypedValuesAreLittleEndian)
{
    FSFileSpec spec = Spec("typed.bin");
    ASSERT_EQ(spec.Create(), 0);
    ASSERT_EQ(spec.Open(3), 0);
    EXPECT_EQ(spec.Write(static_cast<signed char>(-2)), 0);
    EXPECT_EQ(spec.Write(static_cast<unsigned char>(0xAB)), 0);
    EXPECT_EQ(spec.Write(true), 0);
    EXPECT_EQ(spec.Write(static_cast<short>(-2)), 0);
    EXPECT_EQ(spec.Write(static_cast<unsigned short>(0x1234)), 0);
    // A long takes four bytes in the file, whatever its size in memory. On reading, the sign is
    // restored, so FF FF FF FF comes back as -1.
    EXPECT_EQ(spec.Write(-1L), 0);
    EXPECT_EQ(spec.Write(0x1122334455ul), 0); // four bytes: narrowed
    EXPECT_EQ(spec.Write(1.0f), 0);
    EXPECT_EQ(spec.Write(-2.5), 0);
    EXPECT_EQ(spec.Write(7), 0);
    spec.Close();
    // The sizes add up in the order written: 1 + 1 + 1 + 2 + 2 + 4 + 4 + 4 + 8 + 4 = 31. The
    // narrowed 0x1122334455 keeps its low four bytes and appears as 55 44 33 22.
    const std::string expected("\xFE\xAB\x01\xFE\xFF\x34\x12\xFF\xFF\xFF\xFF\x55\x44\x33\x22"
                               "\x00\x00\x80\x3F\x00\x00\x00\x00\x00\x00\x04\xC0\x07\x00\x00\x00",
                               31);
    EXPECT_EQ(Contents(N("TYPED.BIN")), expected);

    ASSERT_EQ(spec.Open(1), 0);
    signed char sc;
    unsigned char uc;
    bool b;
    short s;
    unsigned short us;
    long l;
    unsigned long ul;
    float f;
    double d;
    int i;
    EXPECT_EQ(spec.Read(sc), 0);
    EXPECT_EQ(spec.Read(uc), 0);
    EXPECT_EQ(spec.Read(b), 0);
    EXPECT_EQ(spec.Read(s), 0);
    EXPECT_EQ(spec.Read(us), 0);
    EXPECT_EQ(spec.Read(l), 0);
    EXPECT_EQ(spec.Read(ul), 0);
    EXPECT_EQ(spec.Read(f), 0);
    EXPECT_EQ(spec.Read(d), 0);
    EXPECT_EQ(spec.Read(i), 0);
    EXPECT_EQ(sc, -2);
    EXPECT_EQ(uc, 0xAB);
    EXPECT_TRUE(b);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(us, 0x1234);
    EXPECT_EQ(l, -1L);
    EXPECT_EQ(ul, 0x22334455ul);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(d, -2.5);
    EXPECT_EQ(i, 7);

    // A value cut by the end of the file is no value.
    ASSERT_EQ(spec.SetPosition(-2, 1, false), 0);
    l = 5;
    EXPECT_EQ(spec.Read(l), 18);
    EXPECT_EQ(l, 5L);
    spec.Close();
}

TEST_F(FSFileSpecTest, PositionAndLength)
{
    Put(N("ten.bin"), "0123456789");
    FSFileSpec spec = Spec("ten.bin");
    int32_t position = -5;
    uint32_t length = 0;
    // On a closed file these three calls answer 4, as reading and writing do.
    EXPECT_EQ(spec.GetPosition(position), 4);
    EXPECT_EQ(spec.GetLength(length), 4);
    EXPECT_EQ(spec.SetPosition(0, 0, false), 4);
    ASSERT_EQ(spec.Open(1), 0);
    EXPECT_EQ(spec.GetLength(length), 0);
    EXPECT_EQ(length, 10u);

    // Origin 0 is the start, 1 the end and 2 the current position.
    struct Step {
        int32_t offset;
        uint32_t origin;
        long result;
        int32_t position;
    };
    // The steps run on one open file, so order matters. From 7, moving 2 gives 9; another 2 would
    // be 11 in a file of ten bytes, so it fails with 10 and stays at 9. The end itself is a valid
    // position, as the last step shows.
    const Step steps[] = {
        {5, 0, 0, 5},    {15, 0, 10, 0}, // beyond the end: left at the origin
        {-3, 1, 0, 7},   {1, 1, 10, 10},  {-3, 1, 0, 7}, {2, 2, 0, 9},
        {2, 2, 10, 9},   {-20, 0, 10, 0}, {10, 0, 0, 10},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(spec.SetPosition(step.offset, step.origin, false), step.result)
            << step.offset << " from " << step.origin;
        EXPECT_EQ(spec.GetPosition(position), 0);
        EXPECT_EQ(position, step.position) << step.offset << " from " << step.origin;
    }
    EXPECT_EQ(spec.SetPosition(0, 3, false), 1);
    uint32_t newLength = 4;
    // The file is open for reading, so changing its length is refused like a write.
    EXPECT_EQ(spec.SetLength(newLength, false), 15);
    spec.Close();

    ASSERT_EQ(spec.Open(2), 0);
    // Cutting the file also moves the position, to the new end at 4.
    EXPECT_EQ(spec.SetLength(newLength, false), 0);
    EXPECT_EQ(spec.GetPosition(position), 0);
    EXPECT_EQ(position, 4);
    spec.Close();
    EXPECT_EQ(Contents(N("ten.bin")), "0123");

    length = 77;
    EXPECT_EQ(spec.GetLengthFromClosedFile(length), 0);
    EXPECT_EQ(length, 4u);
    EXPECT_FALSE(spec.GetIsOpen());
    length = 77;
    // A missing file gives 0 and leaves the variable alone, so a caller has to set a starting
    // value to notice it.
    EXPECT_EQ(Spec("none.bin").GetLengthFromClosedFile(length), 0);
    EXPECT_EQ(length, 77u);
}

TEST_F(FSFileSpecTest, DeleteLockAndCopy)
{
    Put(N("Source.txt"), "payload");
    FSFileSpec source = Spec("source.txt");
    ASSERT_EQ(source.Open(1), 0);
    // An open file is not deleted; 5 is returned and the file stays.
    EXPECT_EQ(source.Delete(), 5);
    source.Close();

    EXPECT_EQ(source.Lock(), 0);
    // A second Lock finds the file read-only already and answers 2; Unlock does the same in the
    // other direction below.
    EXPECT_EQ(source.Lock(), 2);
    struct stat st;
    ASSERT_EQ(stat(N("Source.txt").c_str(), &st), 0);
    // Lock takes the write permission from owner, group and others alike.
    EXPECT_EQ(st.st_mode & 0222, 0u);

    // Without keep-attributes the copy is writable; with it, it stays read-only.
    EXPECT_EQ(source.Copy(UWideString(W("plain.txt").c_str()), true, false), 0);
    EXPECT_EQ(source.Copy(UWideString(W("kept.txt").c_str()), true, true), 0);
    EXPECT_EQ(Contents(N("PLAIN.TXT")), "payload");
    ASSERT_EQ(stat(N("PLAIN.TXT").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    ASSERT_EQ(stat(N("KEPT.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IWUSR, 0u);

    EXPECT_EQ(source.Unlock(), 0);
    EXPECT_EQ(source.Unlock(), 2);

    Put(N("PLAIN.TXT"), "other");
    // With true as the second argument an existing target is left as it was, and the native error
    // is EEXIST. With false, below, it is replaced.
    EXPECT_EQ(source.Copy(UWideString(W("Plain.txt").c_str()), true, false), 1);
    EXPECT_EQ(ESGetNativeError(), static_cast<unsigned long>(EEXIST));
    EXPECT_EQ(Contents(N("PLAIN.TXT")), "other");
    EXPECT_EQ(source.Copy(UWideString(W("plain.txt").c_str()), false, false), 0);
    EXPECT_EQ(Contents(N("PLAIN.TXT")), "payload");
    EXPECT_EQ(Spec("absent.txt").Copy(UWideString(W("x.txt").c_str()), false, false), 1);
    EXPECT_EQ(source.Copy(UWideString(W("no/such/folder.txt").c_str()), false, false), 1);

    // Nothing but the copies is left behind.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(mRoot)) names.push_back(e.path().filename().string());
    // A directory iterator gives names in no fixed order, so they are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"KEPT.TXT", "PLAIN.TXT", "Source.txt"}));

    EXPECT_EQ(source.Delete(), 0);
    EXPECT_FALSE(fs::exists(N("Source.txt")));
    EXPECT_EQ(source.Delete(), 1);
    EXPECT_EQ(source.Lock(), 1);
}

TEST_F(FSFileSpecTest, Folders)
{
    FSFileSpec folder = Spec("Levels/One/Two/");
    EXPECT_FALSE(folder.IsDirectory());
    // The parent folders are missing, and false does not create them; with true they are made on
    // the way.
    EXPECT_EQ(folder.CreateDirectoryA(false), 1);
    EXPECT_EQ(folder.CreateDirectoryA(true), 0);
    EXPECT_TRUE(fs::is_directory(N("LEVELS/ONE/TWO")));
    EXPECT_TRUE(folder.IsDirectory());
    // The plain call reports an existing folder with 2, while CreateDirectoryExA counts it as
    // success.
    EXPECT_EQ(folder.CreateDirectoryA(false), 2);
    EXPECT_EQ(folder.CreateDirectoryExA(), 0);

    fs::create_directory(N("mixed"));
    FSFileSpec deeper = Spec("MIXED/a/b/");
    EXPECT_EQ(deeper.CreateDirectoryExA(), 0);
    EXPECT_TRUE(fs::is_directory(N("mixed/A/B"))); // the existing folder is reused, whatever its case

    Put(N("blocker"), "");
    // A file stands where a folder is needed, so creation fails both below it and in its place.
    EXPECT_EQ(Spec("blocker/sub/").CreateDirectoryA(true), 1);
    EXPECT_EQ(Spec("blocker/").CreateDirectoryA(false), 1);

    FSFileSpec withName = Spec("Levels/One/file.txt");
    // Its folder exists, but a specification with a file name does not count as a directory.
    EXPECT_FALSE(withName.IsDirectory());

    FSFileSpec parent;
    folder.GetParentDirectory(parent);
    EXPECT_EQ(Text(parent.GetDirectory()), Text(Spec("Levels/One/").GetDirectory()));
    // The step up starts from the folder, not from the file: Levels/One/file.txt leads to Levels/,
    // and the file name is dropped.
    withName.GetParentDirectory(parent);
    EXPECT_EQ(Text(parent.GetDirectory()), Text(Spec("Levels/").GetDirectory()));
    EXPECT_EQ(Text(parent.GetFile()), "");
    FSFileSpec root{UWideString("C:\\")};
    // The root is its own parent, and it cannot be deleted.
    root.GetParentDirectory(parent);
    EXPECT_EQ(Text(parent.GetDirectory()), "\\");
    EXPECT_EQ(root.DeleteDirectory(), 9);

    EXPECT_EQ(Spec("Levels/One/").DeleteDirectory(), 1); // not empty
    EXPECT_EQ(folder.DeleteDirectory(), 0);
    EXPECT_FALSE(fs::exists(N("LEVELS/ONE/TWO")));
    EXPECT_EQ(folder.DeleteDirectory(), 1);
}

TEST_F(FSFileSpecTest, FolderSearch)
{
    fs::create_directories(N("db/Sub"));
    Put(N("db/b.dat"), "");
    Put(N("db/A.DAT"), "");
    Put(N("db/c.txt"), "");
    fs::create_directory(N("empty"));

    FSFileSpec db = Spec("DB/");
    FSFileSpec found;
    std::vector<std::string> names;
    for (long r = db.GetFirstFile(UWideString("*.dat"), found); r == 0; r = db.GetNextFile(found))
        names.push_back(Text(found.GetFile()));
    // The pattern ignores case, since "*.dat" finds A.DAT.
    EXPECT_EQ(names, (std::vector<std::string>{"A.DAT", "b.dat"}));
    // The loop above ended on the error that closed the search, so a further call has none to
    // continue.
    EXPECT_EQ(db.GetNextFile(found), 9); // the search has ended

    names.clear();
    for (long r = db.GetFirstFile(found); r == 0; r = db.GetNextFile(found))
        names.push_back(Text(found.GetDirectory()) + "|" + Text(found.GetFile()));
    const std::string dir = Text(db.GetDirectory());
    // A folder is reported through the directory part, with an empty file name. Sub comes after
    // c.txt, although a plain byte comparison would put its capital S before the b.
    EXPECT_EQ(names, (std::vector<std::string>{dir + "|A.DAT", dir + "|b.dat", dir + "|c.txt", dir + "Sub\\|"}));

    // A folder part in the pattern searches that folder.
    FSFileSpec top = Spec("");
    ASSERT_EQ(top.GetFirstFile(UWideString("DB\\c.*"), found), 0);
    // The folder is spelled as in the pattern, DB, although it is db on disk.
    EXPECT_EQ(Text(found.GetDirectory()), Text(top.GetDirectory()) + "DB\\");
    EXPECT_EQ(Text(found.GetFile()), "c.txt");
    // 7 says that a running search has no more entries; 3, below, that no entry matched from the
    // start.
    EXPECT_EQ(top.GetNextFile(found), 7);
    EXPECT_EQ(found.Open(1), 0); // what was found can be opened
    found.Close();

    EXPECT_EQ(Spec("empty/").GetFirstFile(found), 7); // only "." and ".."
    EXPECT_EQ(db.GetFirstFile(UWideString("*.none"), found), 3);
    EXPECT_EQ(top.GetFirstFile(UWideString("nowhere\\*.*"), found), 3);
    // A search has to begin at an existing folder: a file name in the specification or a missing
    // folder gives 9, as does asking for the next entry before the first.
    EXPECT_EQ(Spec("db/b.dat").GetFirstFile(found), 9);
    EXPECT_EQ(Spec("missing/").GetFirstFile(found), 9);
    FSFileSpec idle = Spec("db/");
    EXPECT_EQ(idle.GetNextFile(found), 9);
}

TEST_F(FSFileSpecTest, CopiesAreClosedAndCompareByWriteTime)
{
    Put(N("old.txt"), "o");
    Put(N("new.txt"), "n");
    // Fixed times, 1000 seconds apart, so that the result does not depend on how quickly the files
    // were written.
    const timespec oldTimes[2] = {{1000, 0}, {1000, 0}};
    const timespec newTimes[2] = {{2000, 0}, {2000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, N("old.txt").c_str(), oldTimes, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, N("new.txt").c_str(), newTimes, 0), 0);
    FSFileSpec older = Spec("old.txt");
    FSFileSpec newer = Spec("new.txt");
    EXPECT_TRUE(older < newer);
    EXPECT_FALSE(newer < older);
    ASSERT_EQ(newer.Open(1), 0);
    EXPECT_FALSE(newer < older);
    EXPECT_TRUE(newer.GetIsOpen()); // an open side stays open
    // The comparison is true whichever side is missing, so a true result does not show that both
    // files exist.
    EXPECT_TRUE(Spec("missing.txt") < older);
    EXPECT_TRUE(newer < Spec("missing.txt"));

    // newer is still open here; the copy takes over the name but not the handle.
    FSFileSpec copy(newer);
    EXPECT_FALSE(copy.GetIsOpen());
    EXPECT_EQ(copy.GetFileHandle(), -1);
    EXPECT_EQ(copy.GetFileAccess(), 1u);
    EXPECT_EQ(Text(copy.GetFile()), "NEW.TXT");
    FSFileSpec assigned = Spec("old.txt");
    // Opened for writing, so that the access value 1 after the assignment shows it was reset.
    ASSERT_EQ(assigned.Open(2), 0);
    assigned = newer; // an open target is closed, not leaked
    EXPECT_FALSE(assigned.GetIsOpen());
    EXPECT_EQ(assigned.GetFileAccess(), 1u);

    // A copy keeps the write time.
    EXPECT_EQ(older.Copy(UWideString(W("older-copy.txt").c_str()), true, false), 0);
    FSFileSpec olderCopy = Spec("older-copy.txt");
    // Equal times make the comparison false in both directions.
    EXPECT_FALSE(older < olderCopy);
    EXPECT_FALSE(olderCopy < older);
}

// The number lives in the object alone: v.bin is not created here, and a copy starts again at 0.
TEST_F(FSFileSpecTest, VersionIsKeptByTheSpecificationOnly)
{
    FSFileSpec spec = Spec("v.bin");
    EXPECT_EQ(spec.GetVersion(), 0u);
    spec.SetVersion(22);
    EXPECT_EQ(spec.GetVersion(), 22u);
    FSFileSpec copy(spec);
    EXPECT_EQ(copy.GetVersion(), 0u);
}
