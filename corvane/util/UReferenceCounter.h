#pragma once
// The intrusive reference count of shared objects. An object is born with one
// reference and deletes itself through its virtual destructor when the last
// one is released. Not interlocked: an object that several threads hold has
// its references taken and released under a lock its holders share.
//
// The tracking forms also record, per type id, object and location text (the
// pointer, not its characters), how many references were taken from where;
// DumpAllLeakedReferences writes what is left.

#include <cstdint>
#include <cstdio>
#include <map>

class FSFileSpec;
class UReferenceCounter;

using UReferenceLocationMap = std::map<const char*, unsigned long>;
using UReferenceObjectMap = std::map<UReferenceCounter*, UReferenceLocationMap*>;
using UReferenceTypeMap = std::map<unsigned long, UReferenceObjectMap*>;

class UReferenceCounter {
public:
    UReferenceCounter(const UReferenceCounter& source) : mReferenceCount(source.mReferenceCount) {}
    UReferenceCounter& operator=(const UReferenceCounter& source)
    {
        mReferenceCount = source.mReferenceCount;
        return *this;
    }

    void Reference() { ++mReferenceCount; }
    // The release that takes the count from 1 to 0 deletes the object. On a
    // count of 0 the count wraps to its largest value and nothing is deleted.
    void Dereference();
    unsigned long GetReferenceCount() const { return mReferenceCount; }

    // Tracking forms: the second text and the line are not recorded.
    void Reference(unsigned long typeId, const char* location, const char* text, unsigned long line);
    void DereferenceWithoutDecrementingCount(unsigned long typeId, const char* location, const char* text,
                                             unsigned long line);
    void Dereference(unsigned long typeId, const char* location, const char* text, unsigned long line);

    void DumpAllReferenceLocations() {}

    // The objects of one type id, or null; the map is read without the lock.
    static UReferenceObjectMap* GetBucketMap(unsigned long typeId);
    // Writes the leak report into the file's open stream (opened by FOpen).
    static void DumpAllLeakedReferences(FSFileSpec& file);
    static void DumpAllLeakedReferences(std::FILE* stream);

protected:
    UReferenceCounter() = default;
    // Count 0, then the tracking Reference: count 1, recorded.
    UReferenceCounter(unsigned long typeId, const char* location, const char* text, unsigned long line);
    virtual ~UReferenceCounter() = default;

    void SetReferenceCountToZeroWithoutDeleting() { mReferenceCount = 0; }

private:
    void AddReferenceLocation(const char*, unsigned long) {}
    void AddDereferenceLocation(const char*, unsigned long) {}

    uint32_t mReferenceCount = 1;

    static UReferenceTypeMap sReferenceDebugInfo;
};
