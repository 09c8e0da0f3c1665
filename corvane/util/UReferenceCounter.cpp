/*
 * Keeps the reference counts and, beside them, a nested record of where references were taken:
 * type id, then object, then location, then a count. The tracking Reference adds to the record
 * under a registry lock and then raises the plain count. The tracking Dereference does the
 * reverse, lowering the count last because that step may delete the object. The maps are made on
 * first use and deleted once empty, so the dump finds only what tracking calls have not given
 * back. The count itself changes outside the registry lock.
 */
#include "corvane/util/UReferenceCounter.h"

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"

UReferenceTypeMap UReferenceCounter::sReferenceDebugInfo;

namespace {

// Made when the library loads; never destroyed, so that objects released by
// other static destructors still find it.
struct RegistryLock {
    TSCriticalSection* mLock = nullptr;
    RegistryLock() { ES_VERIFY(TSScheduler::CreateCriticalSection(this->mLock) == keseOK); }
};
RegistryLock sRegistryLock;

// Scope guard for the registry lock. The early returns in DereferenceWithoutDecrementingCount rely
// on its destructor to leave the section; a copy would leave it twice, hence the deleted copies.
struct Held {
    Held() { sRegistryLock.mLock->Enter(); }
    ~Held() { sRegistryLock.mLock->Leave(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

} // namespace

UReferenceCounter::UReferenceCounter(unsigned long typeId, const char* location, const char* text,
                                     unsigned long line)
    : mReferenceCount(0)
{
    Reference(typeId, location, text, line);
}

void UReferenceCounter::Dereference()
{
    // The old value is held in a local, so nothing of the object is read once it is deleted. An
    // old value of 1 marks the last reference.
    const uint32_t remembered = mReferenceCount--;
    if (remembered == 1) delete this;
}

void UReferenceCounter::Reference(unsigned long typeId, const char* location, const char*, unsigned long)
{
    {
        Held held;
        // operator[] inserts a null pointer for a new key and returns a reference to that slot, so
        // the assignment on the next line lands in the map.
        UReferenceObjectMap*& objects = sReferenceDebugInfo[typeId];
        if (objects == nullptr) objects = new UReferenceObjectMap;
        UReferenceLocationMap*& locations = (*objects)[this];
        if (locations == nullptr) locations = new UReferenceLocationMap;
        ++(*locations)[location];
    }
    Reference();
}

void UReferenceCounter::DereferenceWithoutDecrementingCount(unsigned long typeId, const char* location,
                                                            const char*, unsigned long)
{
    Held held;
    auto type = sReferenceDebugInfo.find(typeId);
    if (type == sReferenceDebugInfo.end()) return;
    UReferenceObjectMap* objects = type->second;
    auto object = objects->find(this);
    if (object == objects->end()) return;
    UReferenceLocationMap* locations = object->second;
    // The lookup compares addresses, so a release must pass the very pointer the reference was
    // taken with; an equal text at another address finds no entry and the record stays.
    auto place = locations->find(location);
    if (place == locations->end()) return;
    // With two references from one location, the first release leaves a count of 1 and the second
    // erases the entry. The emptied maps then go from the innermost outwards.
    if (--place->second == 0) locations->erase(place);
    if (locations->empty()) {
        delete locations;
        objects->erase(object);
    }
    if (objects->empty()) {
        delete objects;
        sReferenceDebugInfo.erase(type);
    }
}

void UReferenceCounter::Dereference(unsigned long typeId, const char* location, const char* text,
                                    unsigned long line)
{
    DereferenceWithoutDecrementingCount(typeId, location, text, line);
    Dereference(); // outside the lock: it may delete the object
}

UReferenceObjectMap* UReferenceCounter::GetBucketMap(unsigned long typeId)
{
    Held held;
    auto type = sReferenceDebugInfo.find(typeId);
    // The pointer is good only until the type's last record is removed, which deletes the map.
    return type == sReferenceDebugInfo.end() ? nullptr : type->second;
}

void UReferenceCounter::DumpAllLeakedReferences(std::FILE* stream)
{
    if (stream == nullptr) return;
    std::fprintf(stream, "REFERENCE COUNTED MEMORY LEAKS\n\n");
    // Held for the whole walk, so that no tracking call changes the maps under the iterators.
    Held held;
    for (const auto& [typeId, objects] : sReferenceDebugInfo) {
        std::fprintf(stream, "The following Unique ID %d Has Memory Leaks:\n", static_cast<int32_t>(typeId));
        for (const auto& [object, locations] : *objects) {
            std::fprintf(stream, "\tThe following Pointer Address %lld Has Memory Leaks:\n",
                         static_cast<long long>(reinterpret_cast<intptr_t>(object)));
            for (const auto& [location, count] : *locations) {
                std::fprintf(stream,
                             "\t\tThe following %s with a count of %d (Real reference count of %d)is a memory leak.\n",
                             location != nullptr ? location : "(null)", static_cast<int32_t>(count),
                             static_cast<int32_t>(object->mReferenceCount));
            }
        }
    }
}

void UReferenceCounter::DumpAllLeakedReferences(FSFileSpec& file) { DumpAllLeakedReferences(static_cast<std::FILE*>(file)); }
