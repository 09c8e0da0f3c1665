/*
 * Reads and writes work on one byte vector through a shared position, so a test that has written a
 * form calls Rewind before reading it back. The three-argument Read and Write do the work, and the
 * short forms pass on to them. A transfer happens whole or not at all: on failure the bytes, the
 * position and the total stay as they were and the count comes back as 0. The path members only
 * satisfy the interface; setting them has no effect.
 */
#pragma once
// A file in a byte vector for the saved-form tests: it can be closed, and it
// can be told to fail every transfer after a number of bytes, to show what a
// short or failing file leaves behind.

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "corvane/file/FSFile.h"

// The using declarations keep FSFile's other Read and Write overloads visible, which the overrides
// below would otherwise hide.
class GETestFile : public FSFile {
public:
    using FSFile::Read;
    using FSFile::Write;

    std::vector<unsigned char> mBytes;
    std::size_t mPosition = 0;
    bool mOpen = true;
    // Transfers that would pass this many bytes in total fail with 18.
    std::size_t mLimit = std::numeric_limits<std::size_t>::max();
    std::size_t mTransferred = 0;
    // Counts failed attempts too, including those on a closed file.
    unsigned long mCalls = 0;

    // Keeps the bytes, the limit and the open state. Since the total restarts at 0, the limit
    // applies afresh to the next pass.
    void Rewind()
    {
        mPosition = 0;
        mTransferred = 0;
        mCalls = 0;
    }

    long Create() override { return 0; }
    long Close() override
    {
        mOpen = false;
        return 0;
    }
    long Copy(const UWideString&, bool, bool) override { return 9; }
    long Delete() override { return 9; }
    const UWideString& GetDirectory() const override { return mName; }
    void GetDirectory(UWideString& d) const override { d = mName; }
    const UWideString& GetFile() const override { return mName; }
    void GetFile(UWideString& f) const override { f = mName; }
    bool GetIsOpen() const override { return mOpen; }
    const UWideString& GetVolume() const override { return mName; }
    void GetVolume(UWideString& v) const override { v = mName; }
    long Open(uint32_t) override
    {
        mOpen = true;
        return 0;
    }
    long Read(void* buffer, unsigned long count) override
    {
        unsigned long n = 0;
        return Read(buffer, count, n);
    }
    long Read(void* buffer, unsigned long count, unsigned long& countRead) override
    {
        ++mCalls;
        countRead = 0;
        if (!mOpen) return 4;
        // Running past the end fails like running past the limit. With 10 bytes held and the
        // position at 8, a read of 4 needs 12 and returns 18, without handing over the 2 bytes
        // that remain.
        if (mTransferred + count > mLimit || mPosition + count > mBytes.size()) return 18;
        std::memcpy(buffer, mBytes.data() + mPosition, count);
        mPosition += count;
        mTransferred += count;
        countRead = count;
        return 0;
    }
    void SetDirectory(const UWideString&) override {}
    void SetFile(const UWideString&) override {}
    void SetVolume(const UWideString&) override {}
    long Write(const void* buffer, unsigned long count) override
    {
        unsigned long n = 0;
        return Write(buffer, count, n);
    }
    long Write(const void* buffer, unsigned long count, unsigned long& countWritten) override
    {
        ++mCalls;
        countWritten = 0;
        if (!mOpen) return 4;
        // A write over the limit returns 15, where a read returns 18.
        if (mTransferred + count > mLimit) return 15;
        const unsigned char* b = static_cast<const unsigned char*>(buffer);
        // The vector only grows. Writing after a Rewind replaces bytes in place and leaves any
        // longer tail from before.
        if (mPosition + count > mBytes.size()) mBytes.resize(mPosition + count);
        std::copy(b, b + count, mBytes.begin() + static_cast<std::ptrdiff_t>(mPosition));
        mPosition += count;
        mTransferred += count;
        countWritten = count;
        return 0;
    }

private:
    UWideString mName;
};
