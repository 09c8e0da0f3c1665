/*
 * Covers the life of reference counted objects and the registry that records who holds them.
 * Objects made without a type id are only counted; those made with one also enter a registry of
 * type id, object and location. The registry is reached through static functions and outlives each
 * test, so the exact report texts hold only if no tracked object is left behind.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <unistd.h>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UReferenceCounter.h"

namespace {

// Raised by each Counted destructor, including those of stack objects, so a test that reads it
// sets it to 0 first.
int sDeleted = 0;

// Makes deletion visible through sDeleted and lifts SetReferenceCountToZeroWithoutDeleting into
// the public part so that tests can call it.
class Counted : public UReferenceCounter {
public:
    Counted() = default;
    Counted(unsigned long typeId, const char* location) : UReferenceCounter(typeId, location, "", 0) {}
    using UReferenceCounter::SetReferenceCountToZeroWithoutDeleting;
    ~Counted() override { ++sDeleted; }
};

// Returns the leak report as text by way of a temporary file. The rewind is needed between writing
// and reading the same stream, and a report longer than 4096 bytes would be cut.
std::string Report()
{
    std::FILE* stream = std::tmpfile();
    UReferenceCounter::DumpAllLeakedReferences(stream);
    std::string text(4096, '\0');
    std::rewind(stream);
    text.resize(std::fread(text.data(), 1, text.size(), stream));
    std::fclose(stream);
    return text;
}

} // namespace

TEST(UReferenceCounter, TheLastReleaseDeletes)
{
    sDeleted = 0;
    auto* object = new Counted;
    // A new object already counts its creator, so one Dereference without any Reference is enough
    // to delete it.
    EXPECT_EQ(object->GetReferenceCount(), 1ul);
    object->Reference();
    object->Dereference();
    EXPECT_EQ(sDeleted, 0);
    EXPECT_EQ(object->GetReferenceCount(), 1ul);
    object->Dereference();
    EXPECT_EQ(sDeleted, 1);
}

TEST(UReferenceCounter, OwnerMayEndCountingAndDeleteItself)
{
    sDeleted = 0;
    auto* object = new Counted;
    object->SetReferenceCountToZeroWithoutDeleting();
    EXPECT_EQ(object->GetReferenceCount(), 0ul);
    object->Dereference(); // wraps, deletes nothing
    // The count wraps at 32 bits, from 0 to 0xFFFFFFFF. Deletion happens on reaching zero, not on
    // passing below it.
    EXPECT_EQ(object->GetReferenceCount(), 0xFFFFFFFFul);
    EXPECT_EQ(sDeleted, 0);
    delete object;
    EXPECT_EQ(sDeleted, 1);
}

TEST(UReferenceCounter, CopiesCarryTheCountOver)
{
    Counted source;
    source.Reference();
    source.Reference();
    Counted copy(source);
    EXPECT_EQ(copy.GetReferenceCount(), 3ul);
    Counted assigned;
    assigned.Reference();
    assigned = source;
    // Assignment replaces the count of 2 with the source's 3; the two are not added.
    EXPECT_EQ(assigned.GetReferenceCount(), 3ul);
    // These objects live on the stack, so they must not end through a last Dereference, which
    // would delete them.
    source.SetReferenceCountToZeroWithoutDeleting();
    copy.SetReferenceCountToZeroWithoutDeleting();
    assigned.SetReferenceCountToZeroWithoutDeleting();
}

TEST(UReferenceCounter, TrackingRecordsLocationsByPointerAndReportsWhatIsLeft)
{
    EXPECT_EQ(Report(), "REFERENCE COUNTED MEMORY LEAKS\n\n");
    EXPECT_EQ(UReferenceCounter::GetBucketMap(7), nullptr);

    static const char kMaker[] = "Maker";
    static const char kHolder[] = "Holder";
    // Same text at another address: locations are compared by pointer, so this one does not match
    // kHolder.
    char sameTextElsewhere[] = "Holder";
    sDeleted = 0;
    auto* object = new Counted(7, kMaker);
    EXPECT_EQ(object->GetReferenceCount(), 1ul);
    object->Reference(7, kHolder, "", 1);
    object->Reference(7, kHolder, "", 2);
    EXPECT_EQ(object->GetReferenceCount(), 3ul);

    UReferenceObjectMap* bucket = UReferenceCounter::GetBucketMap(7);
    ASSERT_NE(bucket, nullptr);
    ASSERT_EQ(bucket->count(object), 1u);
    // Refers into the registry, so it is valid only while the object has an entry there.
    const UReferenceLocationMap& locations = *bucket->at(object);
    EXPECT_EQ(locations.at(kMaker), 1ul);
    EXPECT_EQ(locations.at(kHolder), 2ul);

    // Entries that are not there are ignored; the count still goes down.
    object->Dereference(7, sameTextElsewhere, "", 3);
    // No bucket exists for type id 8. With the call before it, the count falls from 3 to 1 while
    // the recorded locations still add up to 3.
    object->Dereference(8, kHolder, "", 4);
    EXPECT_EQ(object->GetReferenceCount(), 1ul);
    EXPECT_EQ(locations.at(kHolder), 2ul);

    // Takes one kHolder entry away, from 2 to 1, and leaves the object's own count at 1.
    object->DereferenceWithoutDecrementingCount(7, kHolder, "", 5);
    // Locations are ordered by their pointers.
    const bool makerFirst = std::less<const char*>()(kMaker, kHolder);
    const std::string address = std::to_string(reinterpret_cast<intptr_t>(object));
    // The first number in a line is the count recorded for that location, the one in brackets the
    // object's own count. Both are 1 here, although two locations are listed.
    EXPECT_EQ(Report(), "REFERENCE COUNTED MEMORY LEAKS\n\n"
                        "The following Unique ID 7 Has Memory Leaks:\n"
                        "\tThe following Pointer Address " + address + " Has Memory Leaks:\n"
                        "\t\tThe following " + std::string(makerFirst ? "Maker" : "Holder") +
                        " with a count of 1 (Real reference count of 1)is a memory leak.\n"
                        "\t\tThe following " + std::string(makerFirst ? "Holder" : "Maker") +
                        " with a count of 1 (Real reference count of 1)is a memory leak.\n");

    // This entry has to go while the object still exists, because the next call deletes it.
    object->DereferenceWithoutDecrementingCount(7, kHolder, "", 6);
    object->Dereference(7, kMaker, "", 7); // the last: the registry empties, the object goes
    EXPECT_EQ(sDeleted, 1);
    EXPECT_EQ(UReferenceCounter::GetBucketMap(7), nullptr);
    EXPECT_EQ(Report(), "REFERENCE COUNTED MEMORY LEAKS\n\n");
}

TEST(UReferenceCounter, LeakReportGoesIntoAnOpenedFile)
{
    char folder[] = "/tmp/leakreportXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/leaks.txt";
    FSFileSpec file(path.c_str());
    ASSERT_EQ(file.FOpen("w"), keseOK);
    UReferenceCounter::DumpAllLeakedReferences(file);
    // The caller opens and closes the file. Closing before the read makes sure that buffered text
    // has reached it.
    EXPECT_EQ(file.Close(), keseOK);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "REFERENCE COUNTED MEMORY LEAKS\n\n");
    unlink(path.c_str());
    rmdir(folder);
}
