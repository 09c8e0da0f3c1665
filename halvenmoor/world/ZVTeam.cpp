/*
 * Saves and loads a team's member list and decides whether its members have won by wonders. IsMet
 * asks GetWonderCountdown, which asks GetWonderCountdownPlayer, which goes on only if
 * HasEnoughWonders agrees. Start times and the clock come through gWonderSource, the needed number
 * from gWorld and the countdown length from the world table, so nothing is stored between tests.
 */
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
    // The count is checked before the list is sized, so a damaged record cannot ask for a huge
    // allocation.
    if (result != 0) return result;
    // A team never has more members than the player table has entries.
    if (count > krtsPlayerTableSize) return kzvTeamRecordDamaged;
    mMembers.assign(count, 0);
    for (uint32_t i = 0; i < count && result == 0; ++i) result = file.Read(mMembers[i]);
    if (result != 0) return result;
    return mVictoryCondition->Load(major, minor, file);
}

// The wonder condition.

#include <algorithm>

#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/world/ZVWorld.h"


namespace {

constexpr size_t kWonderCountdownEntry = 34;

std::vector<uint32_t> WonderStartTimes(uint32_t player)
{
    std::vector<uint32_t> times;
    if (gWonderSource.mStartTimes) gWonderSource.mStartTimes(player, times);
    return times;
}

}  // namespace

bool ZVVCWonder::HasEnoughWonders() const
{
    const uint32_t need = gWorld.mWondersForVictory;
    if (need == 0 || mTeam == nullptr) return false;
    uint64_t sum = 0;
    for (uint32_t member : mTeam->GetMembers()) sum += WonderStartTimes(member).size();
    return sum >= need;
}

// The countdown belongs to the wonder that completes the needed number. With 3 needed and starts
// at 10000 and 50000 for player 1 and 30000 for player 2, the third in time order is player 1's at
// 50000. At time 110000, 60 seconds have passed, so a countdown of 600 leaves 540.
int64_t ZVVCWonder::GetWonderCountdownPlayer(uint32_t& secondsLeft) const
{
    secondsLeft = 0;
    if (!HasEnoughWonders()) return -1;
    const uint32_t need = gWorld.mWondersForVictory;
    std::vector<ZVVCWWonderTimes> list;
    for (uint32_t member : mTeam->GetMembers()) {
        const std::vector<uint32_t> times = WonderStartTimes(member);
        // One member can supply at most the whole needed number, so later entries of a longer list
        // are not taken.
        for (size_t i = 0; i < times.size() && i < need; ++i) {
            ZVVCWWonderTimes entry;
            entry.mPlayer = member;
            entry.mStartTime = times[i];
            list.push_back(entry);
        }
    }
    if (list.size() < need) return -1;
    std::stable_sort(list.begin(), list.end());
    const ZVVCWWonderTimes& entry = list[need - 1];
    const uint32_t now = gWonderSource.mNow ? gWonderSource.mNow() : 0;
    const uint32_t elapsed = (now - entry.mStartTime) / 1000u;
    // Without the table entry the countdown is 0, and holding enough wonders wins at once.
    const int64_t countdown =
        ZVWorldTable::GetCount() > kWonderCountdownEntry ? ZVWorldTable::GetInteger(kWonderCountdownEntry) : 0;
    const int64_t left = countdown - int64_t(elapsed);
    secondsLeft = left > 0 ? uint32_t(left) : 0;
    return entry.mPlayer;
}

RTSPlayer* ZVVCWonder::GetWonderCountdown(uint32_t& secondsLeft) const
{
    // The 64-bit result keeps -1 apart from every 32-bit player number.
    const int64_t player = GetWonderCountdownPlayer(secondsLeft);
    return player < 0 ? nullptr : gWorld.GetPlayer(uint32_t(player));
}

bool ZVVCWonder::IsMet()
{
    if (gWorld.mCinematicMode != 0) return false;
    uint32_t secondsLeft = 0;
    // Zero seconds also comes back when no countdown runs, so the player has to be tested too.
    return GetWonderCountdown(secondsLeft) != nullptr && secondsLeft == 0;
}
