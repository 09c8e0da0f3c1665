/*
 * Checks FSMemoryFile, a file whose content is one growing block in memory, by comparing its
 * content, capacity, position and result codes after each step. The tests mostly put bytes in with
 * Fill(), run an operation, and read the state back through Content() and Position(). Order
 * matters within a test: the block outlives Close() but not Delete(), and Compress() and a real
 * unpacking leave the file closed, with position -1. The tests built on FSMemoryFileTest touch the
 * disk and run with TMPDIR pointing at a fresh folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/util/UDataCompression.h"

namespace fs = std::filesystem;

namespace {

// The explicit length keeps zero bytes inside the content. This works on closed files too; where a
// test expects the block to be gone, it compares GetData() with nullptr instead.
std::string Content(const FSMemoryFile& f)
{
    uint32_t length = 0;
    f.GetLength(length);
    return std::string(f.GetData(), length);
}

int32_t Position(const FSMemoryFile& f)
{
    int32_t p = 0;
    f.GetPosition(p);
    return p;
}

// Writes at the current position, so it overwrites after a move back. A failed ASSERT_EQ leaves
// only this helper, and the calling test goes on.
void Fill(FSMemoryFile& f, const std::string& bytes)
{
    unsigned long written = 0;
    ASSERT_EQ(f.Write(bytes.data(), bytes.size(), written), 0);
    ASSERT_EQ(written, bytes.size());
}

// Readable text that packs well, different on every line.
std::string Document(std::size_t n)
{
    std::string s;
    for (unsigned i = 0; s.size() < n; ++i)
        s += "Line " + std::to_string(i) + ": the caravan reached the market by the river.\n";
    s.resize(n);
    return s;
}

std::string Disk(const std::string& native)
{
    std::ifstream in(native, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh folder, which is also where temporary files go.
class FSMemoryFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // temp_directory_path() reads TMPDIR itself, so it has to run before the variable is
        // changed below. mkdtemp() replaces the X characters in place and needs a writable string.
        std::string pattern = (fs::temp_directory_path() / "memfile-XXXXXX").string();
        mRoot = mkdtemp(pattern.data());
        const char* old = std::getenv("TMPDIR");
        // Copied, because the pointer from getenv() may not stay valid after setenv(). Empty
        // stands for a variable that was not set.
        mOldTmp = old ? old : "";
        setenv("TMPDIR", mRoot.c_str(), 1);
    }
    void TearDown() override
    {
        if (mOldTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", mOldTmp.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    std::size_t FilesInRoot() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(mRoot), fs::directory_iterator()));
    }
    std::string mRoot;
    std::string mOldTmp;
};

TEST(FSMemoryFile, Growth)
{
    struct Case {
        const char* what;
        uint32_t blockSize;
        bool doubling;
        std::size_t write;
        unsigned long capacity;
    };
    // Each row starts from a full block, and capacity is what the second write makes of it. By
    // blocks, 300 bytes onto 1000 add one block and give 2000, while 1500 give 1000 + 1500 + 1000
    // = 3500. With doubling, one byte gives 2000 and 5000 bytes give 11000.
    const Case cases[] = {
        {"doubling, one byte", 1000, true, 1, 2000},
        {"doubling, more than the capacity", 1000, true, 5000, 11000},
        {"by blocks, less than a block", 1000, false, 300, 2000},
        {"by blocks, more than a block", 1000, false, 1500, 3500},
        {"block size 0 is 1", 0, false, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FSMemoryFile f(c.blockSize, c.doubling, 1);
        const unsigned long initial = f.GetCapacity();
        ASSERT_EQ(initial, c.blockSize ? c.blockSize : 1u);
        Fill(f, std::string(initial, 'x')); // full
        EXPECT_EQ(f.GetCapacity(), initial);
        Fill(f, std::string(c.write, 'y'));
        EXPECT_EQ(f.GetCapacity(), c.capacity);
        EXPECT_EQ(Content(f), std::string(initial, 'x') + std::string(c.write, 'y'));
        EXPECT_EQ(Position(f), static_cast<int32_t>(initial + c.write));
    }

    // Byte 1001 gives 2000 under both growth rules in the table, so this fixes the default block
    // size, not the default rule.
    FSMemoryFile standard;
    EXPECT_EQ(standard.GetCapacity(), 1000u);
    Fill(standard, std::string(1000, 'a'));
    Fill(standard, "b");
    EXPECT_EQ(standard.GetCapacity(), 2000u);
}

TEST(FSMemoryFile, ReadsAreWholeOrNothing)
{
    FSMemoryFile f;
    Fill(f, "0123456789");
    // Five bytes are left from here. Asking for 8 gives 18 and keeps the position, so the read of
    // exactly 5 that follows still finds them all.
    ASSERT_EQ(f.SetPosition(5, 0, false), 0);
    char buffer[16] = {};
    unsigned long got = 99;
    EXPECT_EQ(f.Read(buffer, 8, got), 18);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(Position(f), 5);
    EXPECT_EQ(f.Read(buffer, 5, got), 0);
    EXPECT_EQ(std::string(buffer, got), "56789");
    EXPECT_EQ(f.Read(buffer, 0, got), 0);
    EXPECT_EQ(f.Read(buffer, 1, got), 18);

    // Writing in the middle overwrites and extends only past the end.
    ASSERT_EQ(f.SetPosition(8, 0, false), 0);
    Fill(f, "ABCD");
    EXPECT_EQ(Content(f), "01234567ABCD");

    // Typed values go through the same operations.
    FSMemoryFile g;
    ASSERT_EQ(g.Write(static_cast<unsigned short>(0x1234)), 0);
    EXPECT_EQ(Content(g), std::string("\x34\x12", 2));
}

TEST(FSMemoryFile, SetPosition)
{
    struct Case {
        int32_t offset;
        uint32_t origin;
        long result;
        int32_t position; // after it, starting from 4
    };
    // Origin 0 counts from the start, 1 backwards from the end and 2 from the current position:
    // offset 2 from origin 1 gives 10 - 2 = 8. Offset 6 from origin 2 gives 10, the end, which is
    // still a legal position. Negative offsets are refused even where 4 - 1 would lie inside the
    // content.
    const Case cases[] = {
        {2, 1, 0, 8},   {0, 1, 0, 10},  {10, 1, 0, 0},  {11, 1, 10, 4}, {-1, 0, 10, 4},
        {10, 0, 0, 10}, {11, 0, 10, 4}, {6, 2, 0, 10},  {7, 2, 10, 4},  {-1, 2, 10, 4},
        {0, 3, 9, 4},
    };
    for (const auto& c : cases) {
        FSMemoryFile f;
        Fill(f, "0123456789");
        ASSERT_EQ(f.SetPosition(4, 0, false), 0);
        EXPECT_EQ(f.SetPosition(c.offset, c.origin, true), c.result) << c.offset << " from " << c.origin;
        EXPECT_EQ(Position(f), c.position) << c.offset << " from " << c.origin;
    }
}

TEST(FSMemoryFile, OpenCloseDeleteAndTheOperationsMemoryCannotDo)
{
    FSMemoryFile f(64, true, 1);
    EXPECT_EQ(f.Create(), 0);
    EXPECT_EQ(f.Open(1), 0); // already open
    Fill(f, "hello");
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(f.Close(), 4);
    EXPECT_TRUE(f.GetIsOpen()); // whatever the state
    EXPECT_EQ(Position(f), -1);
    unsigned long written = 9;
    EXPECT_EQ(f.Write("x", 1, written), 4);
    EXPECT_EQ(written, 0u);
    // Opening again rewinds to 0, since Close() gave up the position but kept the block.
    ASSERT_EQ(f.Open(2), 0);
    EXPECT_EQ(Position(f), 0);
    EXPECT_EQ(Content(f), "hello"); // the block stays through Close

    // Delete() drops the block as well, so even Read() gives 4 afterwards. Create() does not bring
    // the file back here, but Open() does, with an empty block.
    EXPECT_EQ(f.Delete(), 0);
    EXPECT_EQ(f.GetData(), nullptr);
    EXPECT_EQ(f.Create(), 9);
    char c;
    EXPECT_EQ(f.Read(&c, 1), 4);
    EXPECT_EQ(f.Write("x", 1), 4);
    EXPECT_EQ(f.Compact(), 4);
    ASSERT_EQ(f.Open(0), 0); // a fresh empty block of the block size
    EXPECT_EQ(f.GetCapacity(), 64u);
    EXPECT_EQ(Content(f), "");

    FSFileSpec found;
    uint32_t length = 5;
    EXPECT_EQ(f.DeleteDirectory(), 9);
    EXPECT_EQ(f.Lock(), 9);
    EXPECT_EQ(f.Unlock(), 9);
    EXPECT_EQ(f.GetFirstFile(found), 9);
    EXPECT_EQ(f.GetFirstFile(UWideString("*.*"), found), 9);
    EXPECT_EQ(f.GetNextFile(found), 9);
    EXPECT_EQ(f.SetLength(length, false), 9);
    EXPECT_FALSE(f.IsDirectory());
}

TEST(FSMemoryFile, TakesOverABlock)
{
    // The test does not free this block: it belongs to the file from the constructor on, and the
    // file replaces it when it grows.
    char* block = FSMemoryFile::AllocateBlock(6);
    std::memcpy(block, "abcdef", 6);
    FSMemoryFile f(block, 6, 10, false);
    EXPECT_EQ(Content(f), "abcdef");
    EXPECT_EQ(f.GetCapacity(), 6u);
    EXPECT_EQ(Position(f), 0);
    // A block taken over starts at position 0, so without this move the g would replace the a. The
    // seventh byte then adds one block of 10 to the 6.
    ASSERT_EQ(f.SetPosition(0, 1, false), 0);
    Fill(f, "g");
    EXPECT_EQ(f.GetCapacity(), 16u);
    EXPECT_EQ(Content(f), "abcdefg");
}

TEST(FSMemoryFile, Compact)
{
    FSMemoryFile f;
    Fill(f, "twelve bytes");
    ASSERT_EQ(f.Compact(), 0);
    EXPECT_EQ(f.GetCapacity(), 12u);
    EXPECT_EQ(Position(f), 0);
    EXPECT_EQ(Content(f), "twelve bytes");
    ASSERT_EQ(f.SetPosition(3, 0, false), 0);
    ASSERT_EQ(f.Compact(), 0); // full already: only the position moves
    EXPECT_EQ(Position(f), 0);
}

TEST(FSMemoryFile, CompressAndDecompressRoundTrip)
{
    const std::string text = Document(200000);
    for (unsigned long window : {1024ul, 2048ul, 4096ul}) {
        SCOPED_TRACE(window);
        FSMemoryFile f;
        Fill(f, text);
        unsigned long length = 0;
        ASSERT_EQ(f.Compress(window, length), 0);
        const std::string block = Content(f);
        ASSERT_EQ(length, block.size());
        EXPECT_LT(length, text.size() / 3);
        EXPECT_EQ(block.substr(0, 4), "PK01");
        EXPECT_EQ(f.GetCapacity(), length);
        EXPECT_EQ(Position(f), -1); // closed

        // The content reads back as a block: the saved data built on memory
        // files holds these.
        unsigned long size = 0;
        EXPECT_EQ(UDataCompression::GetDecompressedSize(block.data(), block.size(), size), 0);
        EXPECT_EQ(size, text.size());

        // Closed: writes fail until Open, reads still work.
        char head[4];
        EXPECT_EQ(f.Write("x", 1), 4);
        // The reported position is -1, yet this read starts at the first byte of the block.
        ASSERT_EQ(f.Read(head, 4), 0);
        EXPECT_EQ(std::string(head, 4), "PK01");

        // A compressed content is not compressed again.
        ASSERT_EQ(f.Open(1), 0);
        EXPECT_EQ(f.Compress(window, length), kudcAlreadyCompressed);
        EXPECT_EQ(Content(f), block);

        ASSERT_EQ(f.Decompress(length), 0);
        EXPECT_EQ(length, text.size());
        EXPECT_EQ(Content(f), text);
        EXPECT_EQ(f.GetCapacity(), text.size());
        EXPECT_EQ(f.Write("x", 1), 4);
        ASSERT_EQ(f.Open(1), 0);
        EXPECT_EQ(f.Write("x", 1), 0);
    }
}

TEST(FSMemoryFile, CompressLeavesSmallAndIncompressibleContent)
{
    std::string random;
    unsigned state = 1;
    // A fixed sequence, so each run packs the same bytes. Unsigned arithmetic wraps by definition,
    // and the low bits of such a generator repeat quickly, so bits 23 to 30 are used. The first
    // state, 1103527590, gives 131.
    for (int i = 0; i < 5000; ++i) random += static_cast<char>((state = state * 1103515245u + 12345u) >> 23);
    // The short strings are as long as the 12-byte block header and one byte longer. The call
    // reports success although nothing was packed, so a caller has to compare lengths to find out.
    for (const std::string& content : {std::string("twelve bytes"), std::string("thirteen byte"), random}) {
        SCOPED_TRACE(content.size());
        FSMemoryFile f;
        Fill(f, content);
        unsigned long length = 0;
        ASSERT_EQ(f.Compress(4096, length), 0);
        EXPECT_EQ(length, content.size());
        EXPECT_EQ(Content(f), content);
        EXPECT_EQ(f.Write("x", 1), 4); // closed all the same
    }
}

TEST(FSMemoryFile, DecompressLeavesOtherContentAlone)
{
    struct Case {
        const char* what;
        std::string content;
    };
    // Content needs both the PK01 magic and something after the 12 header bytes to be taken as
    // packed. The third row has the magic and a stored size of 5 but ends there, so it is treated
    // like plain text.
    const Case cases[] = {
        {"plain text", "just some words, nothing packed"},
        {"wrong magic", std::string("PK02") + std::string(20, 'x')},
        {"a header and no stream", std::string("PK01\x05\0\0\0\0\0\0\0", 12)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FSMemoryFile f;
        Fill(f, c.content);
        unsigned long length = 99;
        ASSERT_EQ(f.Decompress(length), 0);
        EXPECT_EQ(length, c.content.size());
        EXPECT_EQ(Content(f), c.content);
        EXPECT_EQ(Position(f), static_cast<int32_t>(c.content.size())); // still open, where it was
    }
}

TEST(FSMemoryFile, BrokenBlocksGiveTheirCodes)
{
    const std::string text = Document(50000);
    FSMemoryFile source;
    Fill(source, text);
    unsigned long length = 0;
    ASSERT_EQ(source.Compress(4096, length), 0);
    const std::string block = Content(source);

    // Rewrites bytes 4 to 7 of a good block, where the unpacked size is kept low byte first. For
    // 50001, or 0xC351, they become 51 C3 00 00, and the stream stays as it was.
    auto withSize = [&](uint32_t size) {
        std::string b = block;
        for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>(size >> (8 * i));
        return b;
    };
    struct Case {
        const char* what;
        std::string content;
        long result;
    };
    // A stream error takes precedence over a wrong size: the same false size of 0xFFFFFFFF gives 9
    // with the whole stream and kudcCodecFailed with a cut one. The stream starts at offset 12, so
    // the 16-byte row keeps 4 bytes of it and the last row changes its second byte.
    const Case cases[] = {
        {"stored size above what the stream gives", withSize(static_cast<uint32_t>(text.size() + 1)), 9},
        {"stored size below what the stream gives", withSize(static_cast<uint32_t>(text.size() - 1)), 9},
        {"stored size far beyond any stream", withSize(0xFFFFFFFF), 9},
        {"stored size far beyond a broken stream", withSize(0xFFFFFFFF).substr(0, 200), kudcCodecFailed},
        {"a stream cut short", block.substr(0, block.size() / 2), kudcCodecFailed},
        {"a stream of 4 bytes", block.substr(0, 16), kudcCodecFailed},
        {"a bad stream header", block.substr(0, 13) + '\x09' + block.substr(14), kudcCodecFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FSMemoryFile f;
        Fill(f, c.content);
        length = 99;
        EXPECT_EQ(f.Decompress(length), c.result);
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(Content(f), c.content); // unchanged
    }
}

TEST(FSMemoryFile, SaveAndLoad)
{
    const std::string text = Document(3000);
    FSMemoryFile f;
    Fill(f, text);
    FSMemoryFile target;
    ASSERT_EQ(f.Save(target), 0);
    const std::string saved = Content(target);
    // Without a length argument Save() puts the 4-byte length in front that Load() expects; with
    // one, as further down, it writes the bare bytes.
    ASSERT_EQ(saved.size(), text.size() + 4);
    EXPECT_EQ(saved.substr(0, 4), std::string("\xB8\x0B\0\0", 4)); // 3000, little-endian
    EXPECT_EQ(saved.substr(4), text);

    // Saving left target at its end, and Load() reads from the current position.
    ASSERT_EQ(target.SetPosition(0, 0, false), 0);
    FSMemoryFile loaded(16, false, 1);
    Fill(loaded, "old content");
    ASSERT_EQ(loaded.Load(target), 0);
    EXPECT_EQ(Content(loaded), text);
    EXPECT_EQ(loaded.GetCapacity(), text.size());
    EXPECT_EQ(Position(loaded), 0);

    // A part only.
    FSMemoryFile part;
    ASSERT_EQ(f.Save(part, 10), 0);
    EXPECT_EQ(Content(part), text.substr(0, 10));
    EXPECT_EQ(f.Save(part, text.size() + 1), 10); // never beyond the content
}

TEST(FSMemoryFile, CompressedContentSurvivesSaveAndLoad)
{
    const std::string text = Document(100000);
    FSMemoryFile f;
    Fill(f, text);
    unsigned long length = 0;
    ASSERT_EQ(f.Compress(2048, length), 0);
    FSMemoryFile saved;
    ASSERT_EQ(f.Save(saved), 0); // the closed file saves all the same
    ASSERT_EQ(saved.SetPosition(0, 0, false), 0);
    FSMemoryFile back;
    ASSERT_EQ(back.Load(saved), 0);
    ASSERT_EQ(back.Decompress(length), 0);
    EXPECT_EQ(Content(back), text);
}

TEST(FSMemoryFile, LoadingTooFewBytes)
{
    struct Case {
        const char* what;
        std::string source;
    };
    // The first row promises 16 bytes and has 3. The second literal is split because a, b and c
    // are hex digits and would be read as part of the last escape. The explicit sizes keep the
    // zero bytes.
    const Case cases[] = {
        {"a length beyond the bytes that follow", std::string("\x10\0\0\0abc", 7)},
        {"a huge length", std::string("\xFF\xFF\xFF\xFF" "abc", 7)},
        {"a short length", std::string("\x01\0", 2)},
        {"nothing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FSMemoryFile source;
        Fill(source, c.source);
        ASSERT_EQ(source.SetPosition(0, 0, false), 0);
        FSMemoryFile f;
        Fill(f, "kept?");
        EXPECT_EQ(f.Load(source), 18);
        // Once the length has been read, the old content is lost if the rest falls short. With
        // fewer than 4 bytes the load stops earlier and nothing changes.
        if (c.source.size() >= 4) {
            EXPECT_EQ(f.GetData(), nullptr); // a failed load leaves no content
        } else {
            EXPECT_EQ(Content(f), "kept?"); // the length itself could not be read
        }
    }
}

TEST_F(FSMemoryFileTest, SaveAndLoadThroughADiskFile)
{
    const std::string text = Document(20000);
    const std::string path = mRoot + "/saved.bin";
    std::ofstream(path, std::ios::binary).close();
    FSMemoryFile f;
    Fill(f, text);
    {
        FSFileSpec disk(UWideString(path.c_str()));
        ASSERT_EQ(disk.Open(2), 0);
        ASSERT_EQ(f.Save(disk), 0);
        disk.Close();
    }
    EXPECT_EQ(Disk(path).size(), text.size() + 4);
    FSFileSpec disk(UWideString(path.c_str()));
    ASSERT_EQ(disk.Open(1), 0);
    FSMemoryFile back;
    ASSERT_EQ(back.Load(disk), 0);
    EXPECT_EQ(Content(back), text);

    // A length that the rest of the disk file does not hold.
    std::ofstream(path, std::ios::binary) << std::string("\x00\x00\x00\x70xyz", 7);
    // The temporary stream above is destroyed at the end of its statement, so its bytes are in the
    // file by now. They announce 0x70000000 bytes and hold 3.
    FSFileSpec broken(UWideString(path.c_str()));
    ASSERT_EQ(broken.Open(1), 0);
    EXPECT_EQ(back.Load(broken), 18);
    EXPECT_EQ(back.GetData(), nullptr);
}

TEST_F(FSMemoryFileTest, FOpenHandsTheBytesToTheCLibrary)
{
    FSMemoryFile f;
    Fill(f, "line one\nline two\n");
    // FOpen() writes the content to a temporary file in TMPDIR, and the conversion to FILE* gives
    // the stream on it. Both last until Close().
    ASSERT_EQ(f.FOpen("r"), 0);
    UWideString name;
    f.GetTemporaryFileName(name);
    const std::string native(static_cast<const char*>(name));
    EXPECT_EQ(native.rfind(mRoot + "/ZV_", 0), 0u) << native;
    EXPECT_TRUE(fs::exists(native));
    FILE* stream = f;
    ASSERT_NE(stream, nullptr);
    char line[32];
    ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
    EXPECT_STREQ(line, "line one\n");

    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(static_cast<FILE*>(f), nullptr);
    EXPECT_FALSE(fs::exists(native));
    f.GetTemporaryFileName(name);
    EXPECT_EQ(name.GetTCHARLength(), 0u);
    EXPECT_EQ(f.Close(), 4); // the stream is closed once
    EXPECT_EQ(FilesInRoot(), 0u);

    // A second FOpen replaces the first; the destructor cleans up.
    {
        FSMemoryFile g;
        Fill(g, "abc");
        ASSERT_EQ(g.FOpen("rb"), 0);
        ASSERT_EQ(g.FOpen("rb"), 0);
        // One file and not two, because the second call removed the file of the first.
        EXPECT_EQ(FilesInRoot(), 1u);
    }
    EXPECT_EQ(FilesInRoot(), 0u);
}

TEST_F(FSMemoryFileTest, FOpenFailureLeavesNothingBehind)
{
    setenv("TMPDIR", (mRoot + "/missing").c_str(), 1);
    FSMemoryFile f;
    Fill(f, "abc");
    // No temporary file can be made in a folder that does not exist. The failure also leaves the
    // memory file closed, hence the Open() before the next attempt.
    EXPECT_EQ(f.FOpen("r"), 1);
    UWideString name;
    f.GetTemporaryFileName(name);
    EXPECT_EQ(name.GetTCHARLength(), 0u);
    EXPECT_EQ(f.Write("x", 1), 4); // not open

    setenv("TMPDIR", mRoot.c_str(), 1);
    ASSERT_EQ(f.Open(1), 0);
    EXPECT_EQ(f.FOpen("not a mode"), 1);
    EXPECT_EQ(FilesInRoot(), 0u);
}

TEST_F(FSMemoryFileTest, CopyToDisk)
{
    const std::string path = mRoot + "/copy.dat";
    FSMemoryFile f;
    Fill(f, "the content");
    ASSERT_EQ(f.Copy(UWideString(path.c_str()), false, false), 0);
    EXPECT_EQ(Disk(path), "the content");
    EXPECT_EQ(Position(f), 0);

    FSMemoryFile other;
    Fill(other, "other");
    // With true as second argument an existing file is kept and the call gives 2. With false it is
    // replaced completely: the shorter text leaves no tail of the longer one. The position returns
    // to 0 even after the refusal.
    EXPECT_EQ(other.Copy(UWideString(path.c_str()), true, false), 2);
    EXPECT_EQ(Position(other), 0);
    EXPECT_EQ(Disk(path), "the content");
    ASSERT_EQ(other.Copy(UWideString(path.c_str()), false, false), 0);
    EXPECT_EQ(Disk(path), "other");

    // A closed file is copied too, and says that it is not open.
    ASSERT_EQ(other.Close(), 0);
    EXPECT_EQ(other.Copy(UWideString((mRoot + "/closed.dat").c_str()), false, false), 4);
    EXPECT_EQ(Disk(mRoot + "/closed.dat"), "other");

    EXPECT_EQ(f.Copy(UWideString((mRoot + "/no/such/folder.dat").c_str()), false, false), 1);
}

} // namespace
