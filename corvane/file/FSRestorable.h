#pragma once
// Objects that write themselves to a file and read themselves back. The two
// version numbers are the saving side's format version; a chunk stores them
// and hands them back unchanged to Load, so an object can read older forms.

#include <cstdint>

class ESChecksum;
class FSFile;

class FSRestorable {
public:
    virtual ~FSRestorable() = default;

    // Adds the object's state to a checksum; nothing unless overridden.
    virtual void GetChecksum(ESChecksum&) const {}
    // Reads the object from the file's current position.
    virtual long Load(uint32_t majorVersion, uint32_t minorVersion, FSFile& file) = 0;
    // Fixes references between objects once everything is loaded.
    virtual long RepairPointers(uint32_t, uint32_t) { return 0; }
    virtual long Save(uint32_t majorVersion, uint32_t minorVersion, FSFile& file) = 0;
};
