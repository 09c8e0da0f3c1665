#include "halvenmoor/calamities/ZVPCalamityHelper.h"

#include "corvane/file/FSFile.h"

long ZVPCalamityHelper::Save(uint32_t, uint32_t, FSFile& file)
{
    // The calamity count and records (none exist), then the end marker.
    file.Write(static_cast<unsigned int>(0));
    return file.Write(static_cast<unsigned int>(kEndMarker));
}

long ZVPCalamityHelper::Load(uint32_t, uint32_t, FSFile& file)
{
    mCalamityCount = 0;
    unsigned int count = 0;
    long result = file.Read(count);
    if (result != 0) return result;
    // No calamity can be re-created yet: a record that lists some is one
    // this program cannot read.
    if (count != 0) return 9;
    unsigned int marker = 0;
    return file.Read(marker);
}
