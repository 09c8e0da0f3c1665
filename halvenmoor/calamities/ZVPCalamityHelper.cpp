#include "halvenmoor/calamities/ZVPCalamityHelper.h"

#include "corvane/file/FSFile.h"

long ZVPCalamityHelper::Save(uint32_t major, uint32_t minor, FSFile& file)
{
    // The calamity count and records (none exist), the contagion manager's
    // form (its count: none), then the end marker.
    if (const long result = file.Write(static_cast<unsigned int>(0)); result != 0) return result;
    if (HoldsContagions(major, minor))
        if (const long result = file.Write(static_cast<unsigned int>(0)); result != 0) return result;
    return file.Write(static_cast<unsigned int>(kEndMarker));
}

long ZVPCalamityHelper::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    mCalamityCount = 0;
    unsigned int count = 0;
    long result = file.Read(count);
    if (result != 0) return result;
    // No calamity can be re-created yet: a record that lists some is one
    // this program cannot read.
    if (count != 0) return 9;
    if (HoldsContagions(major, minor)) {
        unsigned int contagions = 0;
        if ((result = file.Read(contagions)) != 0) return result;
        if (contagions != 0) return 9;
    }
    unsigned int marker = 0;
    return file.Read(marker);
}
