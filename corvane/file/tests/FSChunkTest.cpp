/*
 * Tests saving objects into chunks and reading them back, with small persistent classes, a memory
 * file and a byte stream as the other side. The output of an object's Save becomes the data behind
 * a 16-byte header holding two version numbers, a tag and a size. On the way back the tag selects
 * a prototype in the shared FSPersistentList, and the object made from it loads itself from the
 * data. That list is process-wide state, so the fixture empties and refills it before a test and
 * shuts it down afterwards. Chunk errors are compared as numbers: 18 when data runs out, 9 for a
 * refused size, 2 for an empty chunk.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "corvane/file/FSChunk.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/FSPersistent.h"
#include "corvane/file/FSPersistentList.h"

namespace {

// Puts the first character in the highest byte, so "pair" is 0x70616972 and shows up in a
// little-endian file as "riap". The parameter is an array of exactly five chars, so a literal that
// is not four characters plus its terminator does not compile.
constexpr int32_t Tag(const char (&t)[5])
{
    return static_cast<int32_t>(static_cast<uint32_t>(t[0]) << 24 | static_cast<uint32_t>(t[1]) << 16 |
                                static_cast<uint32_t>(t[2]) << 8 | static_cast<uint32_t>(t[3]));
}

// Eight bytes: two 32-bit numbers. Remembers the versions it was loaded with.
class Pair : public FSPersistent {
public:
    Pair(int32_t a = 0, int32_t b = 0) : FSPersistent(Tag("pair")), mA(a), mB(b) {}
    FSPersistent* CreateDefault() override { return new Pair; }
    long Save(uint32_t, uint32_t, FSFile& file) override
    {
        long r = file.Write(static_cast<int>(mA));
        // The second number is written only when the first went through, so the caller gets the
        // first error.
        return r != 0 ? r : file.Write(static_cast<int>(mB));
    }
    long Load(uint32_t major, uint32_t minor, FSFile& file) override
    {
        // Kept so that a test can check that the versions from the chunk header reach the object.
        mMajor = major;
        mMinor = minor;
        int a = 0, b = 0;
        long r = file.Read(a);
        if (r == 0) r = file.Read(b);
        // Both members are assigned even after a failed read; the returned code tells whether they
        // count.
        mA = a;
        mB = b;
        return r;
    }
    int32_t mA, mB;
    uint32_t mMajor = 0, mMinor = 0;
};

// A text that packs well when long.
class Note : public FSPersistent {
public:
    explicit Note(std::string text = {}) : FSPersistent(Tag("note")), mText(std::move(text)) {}
    FSPersistent* CreateDefault() override { return new Note; }
    // An 11-character text takes 17 bytes in this form, a size the skip test relies on.
    long Save(uint32_t, uint32_t, FSFile& file) override { return UWideString(mText.c_str()).Save(file); }
    long Load(uint32_t, uint32_t, FSFile& file) override
    {
        UWideString s;
        const long r = s.Load(file);
        mText = static_cast<const char*>(s);
        return r;
    }
    std::string mText;
};

// A class the reader does not know.
class Stranger : public Pair {
public:
    FSPersistent* CreateDefault() override { return new Stranger; }
    // Pair's constructor has given the base the tag "pair"; this override is what replaces it. The
    // fixture registers no such tag, so Group::Load skips these chunks.
    int32_t GetTagID() const override { return Tag("????"); }
};

// Children saved as chunks of their own; unknown children are skipped.
class Group : public FSPersistent {
public:
    Group() : FSPersistent(Tag("grup")) {}
    FSPersistent* CreateDefault() override { return new Group; }
    // Writes the number of children, then one chunk per child. The versions are passed down
    // unchanged, so nested objects come back with the same numbers as the outermost one. After a
    // failure the loop stops and that code is returned.
    long Save(uint32_t major, uint32_t minor, FSFile& file) override
    {
        long r = file.Write(static_cast<unsigned int>(mChildren.size()));
        for (auto& child : mChildren) {
            if (r != 0) break;
            // A chunk keeps the first object saved into it and ignores a second, so the children
            // cannot share one.
            FSChunk chunk;
            r = chunk.SavePersistentToChunk(major, minor, *child);
            if (r == 0 && mCompress) chunk.CompressData();
            if (r == 0) r = chunk.SaveChunkToFile(file);
        }
        return r;
    }
    // Reads the count, then takes each chunk in two steps: the header first, to learn the tag,
    // then either the data or a skip over it. Both second steps carry on from the header already
    // read. The count comes from the file, but the loop also ends at the first error, so a count
    // larger than the data stops where the data does.
    long Load(uint32_t, uint32_t, FSFile& file) override
    {
        unsigned int count = 0;
        long r = file.Read(count);
        for (unsigned int i = 0; r == 0 && i < count; ++i) {
            FSChunk chunk;
            r = chunk.LoadChunkHeader(file);
            if (r != 0) break;
            if (!FSPersistentList::Instance()->GetIsRegistered(chunk.GetTagID())) {
                // Without the skip, the next header would be read out of this chunk's data. An
                // error from it ends the loop through the condition that runs after the continue.
                r = chunk.SkipChunk(file);
                ++mSkipped;
                continue;
            }
            r = chunk.LoadChunkFromFile(file);
            FSPersistent* child = nullptr;
            if (r == 0) r = chunk.LoadPersistentFromChunk(child);
            // Adopted whatever r is, so a child that was created but failed to load is still freed
            // with the group.
            if (child != nullptr) mChildren.emplace_back(child);
        }
        return r;
    }
    std::vector<std::unique_ptr<FSPersistent>> mChildren;
    // Applies to the children's chunks. It is not written to the file, so a loaded group has it
    // false.
    bool mCompress = false;
    // Counts the unknown children of this group alone; a nested group keeps its own number.
    int mSkipped = 0;
};


// A file that is only a stream of bytes: no length, no position.
class Stream : public FSFile {
public:
    explicit Stream(std::string bytes) : mBytes(std::move(bytes)) {}
    long Create() override { return 9; }
    long Close() override { return 0; }
    long Copy(const UWideString&, bool, bool) override { return 9; }
    long Delete() override { return 9; }
    const UWideString& GetDirectory() const override { return mName; }
    void GetDirectory(UWideString& d) const override { d = mName; }
    const UWideString& GetFile() const override { return mName; }
    void GetFile(UWideString& f) const override { f = mName; }
    bool GetIsOpen() const override { return true; }
    const UWideString& GetVolume() const override { return mName; }
    void GetVolume(UWideString& v) const override { v = mName; }
    long Open(uint32_t) override { return 0; }
    long Read(void* buffer, unsigned long count) override
    {
        unsigned long got = 0;
        return Read(buffer, count, got);
    }
    // Hands out what is left, up to count. A short read succeeds, and 18 comes only when nothing
    // is left for a nonzero request: with 5 bytes and two requests for 16, the first gives 5 bytes
    // and 0, the second gives no bytes and 18.
    long Read(void* buffer, unsigned long count, unsigned long& got) override
    {
        got = std::min<unsigned long>(count, mBytes.size() - mAt);
        std::memcpy(buffer, mBytes.data() + mAt, got);
        mAt += got;
        // Records what was asked for, not what was delivered, because the test checks how much is
        // requested at once.
        mLargestRead = std::max(mLargestRead, count);
        return got > 0 || count == 0 ? 0 : 18;
    }
    void SetDirectory(const UWideString&) override {}
    void SetFile(const UWideString&) override {}
    void SetVolume(const UWideString&) override {}
    long Write(const void*, unsigned long) override { return 15; }
    long Write(const void*, unsigned long, unsigned long&) override { return 15; }
    using FSFile::Read;
    using FSFile::Write;

    std::string mBytes;
    // Stays at or below mBytes.size(), since Read advances it by the capped amount; the unsigned
    // subtraction there depends on this.
    size_t mAt = 0;
    unsigned long mLargestRead = 0;
    UWideString mName;
};

std::string Bytes(const FSMemoryFile& f)
{
    // The length comes from the file, not from a terminator, because chunk headers contain zero
    // bytes.
    uint32_t n = 0;
    f.GetLength(n);
    return std::string(f.GetData(), n);
}

class FSChunkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops whatever an earlier test left registered. Stranger is not registered below, which
        // is what makes its chunks unknown.
        FSPersistentList::Shutdown();
        ASSERT_EQ(FSPersistentList::Instance()->RegisterPersistent(new Pair), 0);
        ASSERT_EQ(FSPersistentList::Instance()->RegisterPersistent(new Note), 0);
        ASSERT_EQ(FSPersistentList::Instance()->RegisterPersistent(new Group), 0);
    }
    void TearDown() override { FSPersistentList::Shutdown(); }

    // A memory file positioned at its start holding the bytes.
    static std::unique_ptr<FSMemoryFile> Reader(const std::string& bytes)
    {
        auto f = std::make_unique<FSMemoryFile>(1000, true);
        unsigned long w = 0;
        f->Write(bytes.data(), bytes.size(), w);
        // Writing leaves the position behind the bytes, so a load without this step would find
        // nothing.
        f->SetPosition(0, 0, false);
        return f;
    }

    // Wraps the group in one outer chunk and returns the resulting file. The outer chunk goes
    // through CompressData in both modes; mCompress decides about the chunks inside. The checks
    // are EXPECT because ASSERT needs a function that returns void.
    static std::string SaveGroup(Group& g, uint32_t major = 2, uint32_t minor = 22)
    {
        FSMemoryFile out;
        FSChunk chunk;
        EXPECT_EQ(chunk.SavePersistentToChunk(major, minor, g), 0);
        chunk.CompressData();
        EXPECT_EQ(chunk.SaveChunkToFile(out), 0);
        return Bytes(out);
    }
};

TEST_F(FSChunkTest, EightByteObjectMakesATwentyFourByteChunk)
{
    Pair p(0x01020304, -2);
    // Both passes expect the same 24 bytes: data this small is stored as it is even after
    // CompressData.
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        FSChunk chunk;
        ASSERT_EQ(chunk.SavePersistentToChunk(2, 22, p), 0);
        if (compress) {
            EXPECT_TRUE(chunk.CompressData()) << "reported even when the data stays as it is";
        }
        FSMemoryFile out;
        ASSERT_EQ(chunk.SaveChunkToFile(out), 0);
        // Versions 2 and 22 (0x16), the tag, the size 8, then the two numbers, lowest byte first:
        // 4 + 4 + 4 + 4 + 8 = 24. The length is passed explicitly because the literal contains
        // zeros.
        const std::string expected("\x02\0\0\0\x16\0\0\0riap\x08\0\0\0\x04\x03\x02\x01\xfe\xff\xff\xff", 24);
        EXPECT_EQ(Bytes(out), expected);
    }
}

TEST_F(FSChunkTest, LoadingCreatesByTagAndHandsBackTheVersions)
{
    FSMemoryFile out;
    Pair p(7, 9);
    FSChunk saving;
    ASSERT_EQ(saving.SavePersistentToChunk(3, 14, p), 0);
    Pair other(1, 1);
    // The call reports success but changes nothing: the values 7 and 9 and the versions 3 and 14
    // checked below belong to the first object.
    EXPECT_EQ(saving.SavePersistentToChunk(5, 5, other), 0) << "a second object is ignored";
    ASSERT_EQ(saving.SaveChunkToFile(out), 0);

    auto in = Reader(Bytes(out));
    FSChunk reading;
    ASSERT_EQ(reading.LoadChunkFromFile(*in), 0);
    EXPECT_TRUE(reading.GetIsLoaded());
    FSPersistent* object = nullptr;
    ASSERT_EQ(reading.LoadPersistentFromChunk(object), 0);
    std::unique_ptr<Pair> loaded(dynamic_cast<Pair*>(object));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mA, 7);
    EXPECT_EQ(loaded->mB, 9);
    EXPECT_EQ(loaded->mMajor, 3u);
    EXPECT_EQ(loaded->mMinor, 14u);

    // With the prototypes gone the chunk itself still loads, since its bytes need no class; the
    // tag matters once an object is asked for.
    FSPersistentList::Shutdown();
    auto again = Reader(Bytes(out));
    FSChunk unknown;
    ASSERT_EQ(unknown.LoadChunkFromFile(*again), 0);
    // Starts as a non-null value so that the check below proves the failed call clears it. The
    // test does not dereference it.
    FSPersistent* none = reinterpret_cast<FSPersistent*>(0x1);
    EXPECT_EQ(unknown.LoadPersistentFromChunk(none), 3);
    EXPECT_EQ(none, nullptr);
    FSChunk empty;
    EXPECT_EQ(empty.LoadPersistentFromChunk(none), 2);
}

TEST_F(FSChunkTest, NestedChunksRoundTripAndUnknownOnesAreSkipped)
{
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        Group root;
        root.mCompress = compress;
        root.mChildren.emplace_back(new Pair(1, 2));
        root.mChildren.emplace_back(new Stranger);
        auto* inner = new Group;
        inner->mCompress = compress;
        // A long run of one letter, so that the whole compressed file can be checked to be shorter
        // than this text alone.
        inner->mChildren.emplace_back(new Note(std::string(3000, 'a') + "end"));
        inner->mChildren.emplace_back(new Stranger);
        inner->mChildren.emplace_back(new Pair(3, 4));
        root.mChildren.emplace_back(inner);
        root.mChildren.emplace_back(new Note("last"));

        const std::string saved = SaveGroup(root);
        if (compress) {
            EXPECT_LT(saved.size(), 3000u);
        }
        auto in = Reader(saved);
        FSChunk chunk;
        ASSERT_EQ(chunk.LoadChunkFromFile(*in), 0);
        FSPersistent* object = nullptr;
        ASSERT_EQ(chunk.LoadPersistentFromChunk(object), 0);
        std::unique_ptr<Group> back(dynamic_cast<Group*>(object));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->mSkipped, 1);
        // Four children were saved and the Stranger is dropped, so later ones move up: the inner
        // group, saved at index 2, is now at 1, and the last note at 2.
        ASSERT_EQ(back->mChildren.size(), 3u);
        auto* pair = dynamic_cast<Pair*>(back->mChildren[0].get());
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(pair->mB, 2);
        // The 22 is SaveGroup's default minor version, handed on by Group::Save to the nested
        // chunk.
        EXPECT_EQ(pair->mMinor, 22u);
        auto* group = dynamic_cast<Group*>(back->mChildren[1].get());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->mSkipped, 1);
        ASSERT_EQ(group->mChildren.size(), 2u);
        EXPECT_EQ(dynamic_cast<Note*>(group->mChildren[0].get())->mText, std::string(3000, 'a') + "end");
        EXPECT_EQ(dynamic_cast<Pair*>(group->mChildren[1].get())->mA, 3);
        EXPECT_EQ(dynamic_cast<Note*>(back->mChildren[2].get())->mText, "last");
        int32_t position = 0;
        in->GetPosition(position);
        // Loading the one outer chunk uses up the file; the nested chunks are then read from its
        // data, not from this file.
        EXPECT_EQ(static_cast<size_t>(position), saved.size());
    }
}

TEST_F(FSChunkTest, SkipConsumesExactlyTheDataOnce)
{
    FSMemoryFile out;
    for (int i = 0; i < 2; ++i) {
        Note n(i == 0 ? "first chunk" : "second");
        FSChunk c;
        ASSERT_EQ(c.SavePersistentToChunk(1, 1, n), 0);
        ASSERT_EQ(c.SaveChunkToFile(out), 0);
    }
    auto in = Reader(Bytes(out));
    FSChunk first;
    ASSERT_EQ(first.LoadChunkHeader(*in), 0);
    uint32_t size = 0;
    ASSERT_TRUE(first.GetChunkSize(size));
    // The size covers the data without the header, so the skip below must end at 16 + 17 = 33.
    EXPECT_EQ(size, 4u + 11 + 2);
    ASSERT_EQ(first.SkipChunk(*in), 0);
    int32_t position = 0;
    in->GetPosition(position);
    EXPECT_EQ(position, 16 + 17);
    ASSERT_EQ(first.SkipChunk(*in), 0);
    in->GetPosition(position);
    EXPECT_EQ(position, 16 + 17) << "a second skip consumes nothing";

    FSChunk second;
    EXPECT_FALSE(second.GetChunkSize(size));
    // Reads the header itself, as no LoadChunkHeader call came before. It finds the second chunk
    // because the skips left the position exactly at its start.
    ASSERT_EQ(second.LoadChunkFromFile(*in), 0);
    FSPersistent* object = nullptr;
    ASSERT_EQ(second.LoadPersistentFromChunk(object), 0);
    EXPECT_EQ(dynamic_cast<Note*>(object)->mText, "second");
    delete object;
}

TEST_F(FSChunkTest, RegisteringATagTwiceKeepsTheFirstAndDeletesTheSecond)
{
    // The second prototype is deleted: the leak checker would see it otherwise.
    EXPECT_EQ(FSPersistentList::Instance()->RegisterPersistent(new Pair(5, 5)), 2);
    EXPECT_EQ(FSPersistentList::Instance()->RegisterPersistent(nullptr), 9);
    std::unique_ptr<FSPersistent> made(FSPersistentList::Instance()->CreateDefaultPersistent(Tag("pair")));
    ASSERT_NE(made, nullptr);
    // CreateDefault builds a plain Pair, so the new object starts with 0 and does not take over
    // values from a prototype.
    EXPECT_EQ(dynamic_cast<Pair*>(made.get())->mA, 0);
    EXPECT_EQ(FSPersistentList::Instance()->CreateDefaultPersistent(Tag("none")), nullptr);
}

TEST_F(FSChunkTest, ThreadsAskingAtOnceShareOneList)
{
    // Removes the list made by the fixture, so that the threads compete to create a new one.
    FSPersistentList::Shutdown();
    // Sized before the threads start: each one writes its own element and nothing reallocates, so
    // no lock is needed. The elements are read after the joins.
    std::vector<FSPersistentList*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &seen] { seen[static_cast<size_t>(t)] = FSPersistentList::Instance(); });
    for (auto& th : threads) th.join();
    for (FSPersistentList* list : seen) EXPECT_EQ(list, seen[0]);
    EXPECT_EQ(FSPersistentList::Instance(), seen[0]);
}

TEST_F(FSChunkTest, DamagedSizesAndTruncatedFilesAreRefused)
{
    // Builds a 16-byte header around a chosen size, lowest byte first: 9 becomes 09 00 00 00.
    auto header = [](uint32_t size) {
        std::string h("\x02\0\0\0\x16\0\0\0riap", 12);
        for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>(size >> (8 * i)));
        return h;
    };
    // Sizes with the top bit set give 9. 0x7FFFFFFF, the largest without it, gets further and
    // fails with 18, as the size 9 does, because eight bytes follow the header.
    struct Case {
        const char* what;
        uint32_t size;
        long expected;
    } cases[] = {
        {"size 0x80000000", 0x80000000u, 9},
        {"size 0xFFFFFFFF", 0xFFFFFFFFu, 9},
        {"largest size, nothing behind it", 0x7FFFFFFFu, 18},
        {"size one past the data", 9, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = header(c.size) + std::string(8, 'x');
        auto in = Reader(bytes);
        FSChunk load;
        EXPECT_EQ(load.LoadChunkFromFile(*in), c.expected);
        EXPECT_FALSE(load.GetIsLoaded());
        FSPersistent* object = nullptr;
        // A failed load leaves nothing to build an object from, so the result is the same 2 as for
        // an empty chunk.
        EXPECT_EQ(load.LoadPersistentFromChunk(object), 2);
        // The load has moved the first reader's position, so the skip gets a new one.
        auto again = Reader(bytes);
        FSChunk skip;
        EXPECT_EQ(skip.SkipChunk(*again), c.expected);
    }

    // A nested file cut at every byte: an error, never a crash or a wild allocation.
    Group root;
    root.mChildren.emplace_back(new Pair(1, 2));
    auto* inner = new Group;
    inner->mChildren.emplace_back(new Note("inner note"));
    root.mChildren.emplace_back(inner);
    const std::string saved = SaveGroup(root);
    for (size_t n = 0; n < saved.size(); ++n) {
        SCOPED_TRACE(n);
        auto in = Reader(saved.substr(0, n));
        FSChunk chunk;
        long r = chunk.LoadChunkFromFile(*in);
        FSPersistent* object = nullptr;
        if (r == 0) r = chunk.LoadPersistentFromChunk(object);
        // An object may have been created before its load failed, so it is deleted on either
        // outcome; deleting null does nothing.
        delete object;
        EXPECT_NE(r, 0);
    }
}

TEST_F(FSChunkTest, ChunksFromDiskFilesAndStreamsAreBoundedByWhatArrives)
{
    std::string path = testing::TempDir() + "chunk-XXXXXX";
    // Replaces the X's inside path itself, so from here on path names the real file.
    const int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    // The size field reads 0x7FFFFFF0, almost 2 GB, but five bytes follow it. The loads below must
    // end with 18 when those run out.
    const std::string bytes = std::string("\x01\0\0\0\x01\0\0\0riap\xf0\xff\xff\x7f", 16) + "short";
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);

    // A stream is read in pieces as the data arrives.
    Stream stream(bytes);
    FSChunk fromStream;
    EXPECT_EQ(fromStream.LoadChunkFromFile(stream), 18);
    // Asking for the claimed size in one call would be recorded here as 0x7FFFFFF0; requests may
    // not exceed 65536 bytes.
    EXPECT_LE(stream.mLargestRead, 1ul << 16);
    Stream skipped(bytes);
    FSChunk skipping;
    EXPECT_EQ(skipping.SkipChunk(skipped), 18);

    Pair p(4, 5);
    FSChunk saving;
    FSMemoryFile out;
    ASSERT_EQ(saving.SavePersistentToChunk(1, 2, p), 0);
    ASSERT_EQ(saving.SaveChunkToFile(out), 0);
    // The good case for comparison: a complete 24-byte chunk loads from the same kind of stream.
    Stream whole(Bytes(out));
    FSChunk loading;
    ASSERT_EQ(loading.LoadChunkFromFile(whole), 0);
    FSPersistent* object = nullptr;
    ASSERT_EQ(loading.LoadPersistentFromChunk(object), 0);
    EXPECT_EQ(dynamic_cast<Pair*>(object)->mB, 5);
    delete object;

    FSFileSpec file(UWideString(path.c_str()));
    ASSERT_EQ(file.Open(1), 0);
    FSChunk chunk;
    EXPECT_EQ(chunk.LoadChunkFromFile(file), 18);
    file.Close();
    unlink(path.c_str());
}

} // namespace
