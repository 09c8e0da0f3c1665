#include "halvenmoor/scenario/ZVSMMediaStrings.h"

#include "corvane/file/FSFile.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"

long ZVSMMediaStrings::Save(FSFile& file) const
{
    long result = file.Write(static_cast<unsigned int>(mStrings.size()));
    for (size_t i = 0; i < mStrings.size() && result == 0; ++i) result = mStrings[i].Save(file);
    return result;
}

long ZVSMMediaStrings::Load(uint32_t, uint32_t, FSFile& file)
{
    mStrings.clear();
    unsigned int count = 0;
    long result = file.Read(count);
    if (result != 0) return result;
    // Each string takes at least its count and two closing zero bytes.
    if (count > kMaxCount || uint64_t(count) * 6u > ZVBytesLeft(file)) return kzvRecordOutOfRange;
    for (unsigned int i = 0; i < count; ++i) {
        UWideString text;
        if ((result = text.Load(file)) != 0) return result;
        mStrings.push_back(text);
    }
    return 0;
}
