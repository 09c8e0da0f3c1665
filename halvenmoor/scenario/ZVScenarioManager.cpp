#include "halvenmoor/scenario/ZVScenarioManager.h"

#include "corvane/file/FSFile.h"

long ZVScenarioManager::Save(uint32_t major, uint32_t minor, FSFile& file)
{
    if (!HoldsMediaStrings(major, minor)) return 0;
    return mMediaStrings.Save(file);
}

long ZVScenarioManager::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    if (!HoldsMediaStrings(major, minor)) return 0;
    return mMediaStrings.Load(major, minor, file);
}
