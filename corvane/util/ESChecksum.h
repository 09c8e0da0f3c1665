#pragma once
// Checksums of a structure (the world, the database, a saved game) that two
// machines compare to find where their states part. In normal mode the
// contributions make one running sum; in verbose mode every contribution is
// kept with its tag, so that a comparison names the parts that differ.

#include <cstdint>
#include <vector>

#include "corvane/util/UWideString.h"

class ESChecksumEntry {
public:
    ESChecksumEntry() = default;
    ESChecksumEntry(const UWideString& description, unsigned long checksum)
        : mDescription(description), mChecksum(static_cast<uint32_t>(checksum))
    {
    }

    const UWideString& GetDescription() const { return mDescription; }
    void SetDescription(const UWideString& description) { mDescription = description; }
    unsigned long GetChecksum() const { return mChecksum; }
    void SetChecksum(unsigned long checksum) { mChecksum = static_cast<uint32_t>(checksum); }

private:
    friend class ESChecksum;
    // This entry from the source against one from the incoming checksum:
    // true when equal, else false with message set to the difference.
    bool Compare(const ESChecksumEntry& incoming, UWideString& message) const;

    UWideString mDescription;  // empty in normal mode
    uint32_t mChecksum = 0;
};

class ESChecksum {
public:
    explicit ESChecksum(bool verboseMode);
    virtual ~ESChecksum();
    ESChecksum(const ESChecksum&) = default;
    ESChecksum& operator=(const ESChecksum&) = default;

    // Verbose: appends (tag, value). Normal: adds value to the running sum.
    void AddChecksum(const UWideString& tag, unsigned long value);
    // The sum of every entry's checksum, wrapped to 32 bits.
    unsigned long GetTotalChecksum() const;
    bool GetIsVerboseMode() const { return mVerboseMode; }
    const std::vector<ESChecksumEntry>& GetEntries() const { return mEntries; }

    // This checksum is the source, the argument the incoming one. True when
    // they are equal; otherwise one message is appended per difference.
    bool Compare(const ESChecksum& incoming, std::vector<UWideString>& messages) const;
    // Reports nothing.
    void PrintReport() const {}

protected:
    // Adds value to the last entry (making an empty one first when there is
    // none), wrapping at 32 bits.
    void AddChecksum(unsigned long value);

    std::vector<ESChecksumEntry> mEntries;  // in the order they were added
    bool mVerboseMode;
};
