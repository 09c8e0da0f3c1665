#include "halvenmoor/world/ZVTeam.h"

#include "corvane/file/FSFile.h"
#include "halvenmoor/world/RTSWorld.h"

long ZVTeam::Save(uint32_t, uint32_t, FSFile& file)
{
    long result = file.Write(static_cast<uint32_t>(mMembers.size()));
    for (size_t i = 0; i < mMembers.size() && result == 0; ++i) result = file.Write(mMembers[i]);
    return result;
}

long ZVTeam::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    uint32_t count = 0;
    long result = file.Read(count);
    if (result != 0) return result;
    // A team never has more members than the player table has entries.
    if (count > krtsPlayerTableSize) return kzvTeamRecordDamaged;
    mMembers.assign(count, 0);
    for (uint32_t i = 0; i < count && result == 0; ++i) result = file.Read(mMembers[i]);
    if (result != 0) return result;
    return mVictoryCondition->Load(major, minor, file);
}
