/*
 * Builds inputs for tests that work on real files under one temporary root, and reads the results
 * back. SetUp creates the root and passes it to FSInitialize, Put and Spec resolve relative names
 * against it through N, and TearDown removes it. HandArchive computes the sizes of the table and
 * tags first, because each table entry needs the final offset of its data, and then appends
 * everything in file order. GetU32 and SetU32 use the same byte order as PutU32, so a test can
 * read or damage a single field of such a file.
 */
#pragma once
// Shared by the archive and search-path tests: a fresh folder per test,
// files put into it by native relative path, and an archive layout written
// byte by byte, independent of the engine's own writer.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"

namespace archivetest {

namespace fs = std::filesystem;

inline std::string Text(const UWideString& s) { return std::string(static_cast<const char*>(s)); }

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string Disk(const std::string& native)
{
    std::ifstream in(native, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Readable text that packs well.
inline std::string Prose(std::size_t n, unsigned seed = 0)
{
    std::string s;
    for (unsigned i = seed; s.size() < n; ++i)
        s += "Entry " + std::to_string(i) + ": the ferry crossed the grey estuary at dawn.\n";
    // The loop stops at or past n, so the last line is usually cut to give exactly n bytes. A
    // different seed starts the numbering elsewhere and so changes the text.
    s.resize(n);
    return s;
}

// Bytes that do not pack (a fixed linear congruential sequence).
inline std::string Noise(std::size_t n, uint32_t seed = 12345)
{
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        // Bits 23 to 30 are kept; the lowest bits of this generator repeat after short periods and
        // would pack.
        c = static_cast<char>(seed >> 23);
    }
    return s;
}

inline std::string Content(const FSMemoryFile& f)
{
    uint32_t length = 0;
    f.GetLength(length);
    return length == 0 ? std::string() : std::string(f.GetData(), length);
}

// A reference on an archive, released at the end of the scope.
class ArchiveRef {
public:
    // Takes over the reference that came with new and adds none, so the caller must not release it
    // as well.
    explicit ArchiveRef(FSArchive* archive) : mArchive(archive) {}
    ~ArchiveRef()
    {
        if (mArchive != nullptr) mArchive->Dereference();
    }
    // A copy would release the same single reference a second time.
    ArchiveRef(const ArchiveRef&) = delete;
    ArchiveRef& operator=(const ArchiveRef&) = delete;
    FSArchive* operator->() const { return mArchive; }
    FSArchive* get() const { return mArchive; }

private:
    FSArchive* mArchive;
};

// The layout written by hand: members stored as given.
struct HandMember {
    std::string name;
    std::string stored;
};

inline void PutU32(std::string& out, uint32_t v)
{
    // Lowest byte first whatever the host's own order: 1 becomes 01 00 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline void PutString(std::string& out, const std::string& s)
{
    // The count covers the two closing zero bytes: "b.txt" is stored with count 7 and takes 4 + 7
    // = 11 bytes.
    PutU32(out, static_cast<uint32_t>(s.size() + 2));
    out += s;
    out.push_back('\0');
    out.push_back('\0');
}

inline uint32_t GetU32(const std::string& bytes, std::size_t at)
{
    uint32_t v = 0;
    // Starts from the highest byte. The cast to unsigned char stops bytes from 0x80 up being
    // sign-extended into the result. Four bytes must exist from at onwards.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

inline void SetU32(std::string& bytes, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Members in the order given (callers give them in name order).
inline std::string HandArchive(const std::vector<HandMember>& members,
                               const std::vector<std::pair<std::string, std::string>>& tags)
{
    uint32_t tableSize = 0;
    // 6 is the count plus the two zero bytes, 12 the start, end and length: "b.txt" takes 5 + 6 +
    // 12 = 23 bytes.
    for (const auto& m : members) tableSize += static_cast<uint32_t>(m.name.size() + 6 + 12);
    uint32_t tagsSize = 4;
    for (const auto& t : tags) tagsSize += static_cast<uint32_t>(t.first.size() + 6 + t.second.size() + 6);
    // Where the first member's data begins. With no members and no tags this is 12 + 4 + 0 + 4 =
    // 20, the whole file.
    uint32_t offset = 12 + 4 + tableSize + tagsSize;
    std::string out = "dkvr";
    PutU32(out, 1);
    PutU32(out, 0);
    PutU32(out, tableSize);
    for (const auto& m : members) {
        const auto length = static_cast<uint32_t>(m.stored.size());
        PutString(out, m.name);
        PutU32(out, offset);
        // The end is the last byte, not one past it: 3 bytes at 100 end at 102. An empty member
        // repeats its start, since subtracting one would put the end before it.
        PutU32(out, length == 0 ? offset : offset + length - 1);
        PutU32(out, length);
        offset += length;
    }
    PutU32(out, static_cast<uint32_t>(tags.size()));
    for (const auto& t : tags) {
        PutString(out, t.first);
        PutString(out, t.second);
    }
    // The data must follow in the same order as the loop above handed out offsets.
    for (const auto& m : members) out += m.stored;
    return out;
}

class ArchiveFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "archive-XXXXXX").string();
        mRoot = mkdtemp(pattern.data());
        FSInitialize(UWideString(mRoot.c_str()));
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    std::string N(const std::string& relative) const { return mRoot + "/" + relative; }
    void Put(const std::string& relative, const std::string& bytes) const
    {
        const fs::path p = N(relative);
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // A file or, with a final '/', a folder.
    FSFileSpec Spec(const std::string& relative) const { return FSFileSpec(UWideString(N(relative).c_str())); }
    std::vector<std::string> Names(const std::string& relativeFolder) const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(N(relativeFolder))) names.push_back(e.path().filename().string());
        // Directory iteration has no defined order; sorting lets two listings be compared
        // directly.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string mRoot;
};

} // namespace archivetest
