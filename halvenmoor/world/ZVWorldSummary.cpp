// The post-game summary: one record per listed player with five scores,
// sorted by total, and the facts of the game.
//
// The summary is written on one machine alone (a player leaving, the online
// result report) as well as by every machine at the end of a game, so it
// changes nothing the simulation reads: the computer players' resources are
// lowered on copies, and the few random figures come from a generator of the
// summary's own, seeded from the game's seed.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "corvane/util/URandom.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// ComputeGameSummary fills the world's summary in passes: the facts of the game, the choice of
// listed players, the scores, the sort, the records, and last the explored tiles of the computer
// players. The order matters: the scores need the duration and the keep-resources flag, the
// records take their places from the sort, and the explored tiles need the best human figure found
// while the records are built. The scored entries and the finished records stay parallel by
// position.
constexpr int32_t kNatureTotal = 0x7FFFFFFF;

// Drops the sign and rounds halves up, so -2.5 gives 3.
int32_t RoundAbs(double value) { return static_cast<int32_t>(std::floor(std::fabs(value) + 0.5)); }

// What step 3 works out for one player, on copies of its state.
struct Scored {
    ZVPlayer* mPlayer = nullptr;
    uint32_t mIndex = 0;
    ZVPlayerStatistics mStatistics;
    std::array<int32_t, 7> mResources{};
    int32_t mScores[5] = {};  // total, economy, epoch, military, other
};

// Adds up each sample's rise over the base, times 100, weighted by how early it came. The base is
// the second sample's value, or 0 with fewer than two samples; lower values are raised to it and
// add nothing. With a duration of 1000 and a base of 1, a value of 2 at time 499 adds 1000 / 500 *
// 1 * 100 = 200.
int32_t EpochScore(const ZVPlayerStatistics& statistics, uint32_t duration)
{
    const auto& samples = statistics.GetSeries(kzvStatEpoch).mSamples;
    const double base = samples.size() > 1 ? static_cast<double>(samples[1].mValue) : 0.0;
    int64_t total = 0;
    for (const ZVPStatisticSample& sample : samples) {
        // One is added so that a sample taken at time 0 does not divide by zero.
        const double t = static_cast<double>(sample.mTime) + 1.0;
        const double value = std::max(static_cast<double>(sample.mValue), base);
        total += RoundAbs(static_cast<double>(duration) / t * (value - base) * 100.0);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

} // namespace

void ZVWorld::ComputeGameSummary()
{
    ZVGameSummary& summary = mGameSummary;
    summary.mNetworkStartValue = mNetworkStartValue;
    summary.mMapSize = mMap != nullptr ? mMap->GetSizeX() : 0;
    summary.mMapTileCount = mMap != nullptr ? mMap->GetSizeX() * mMap->GetSizeY() : 0;
    summary.mLockTeams = mGameOptions.mLockTeams ? 1 : 0;
    summary.mVictoryAllowed = mGameOptions.mVictoryAllowed ? 1 : 0;
    const bool campaign =
        mGameOptions.mCampaignName.GetLength() > 0 && mGameOptions.mCampaignScenarioName.GetLength() > 0;
    summary.mCampaignGame = campaign ? 1 : 0;
    summary.mKeepResources = (mGameOptions.mScenarioGame || campaign) ? 1 : 0;
    summary.mDuration = gPlayerServices.GameTime();
    if (campaign) summary.mCampaignScenarioName = mGameOptions.mCampaignName;
    const uint32_t duration = summary.mDuration;

    // Who is listed.
    std::vector<Scored> listed;
    bool localStillToAssign = false;
    const uint32_t count = GetPlayerCount();
    for (uint32_t i = 0; i < count; ++i) {
        auto* player = dynamic_cast<ZVPlayer*>(GetPlayer(i));
        if (player == nullptr) continue;
        // A defeated player with quit state 0 is listed only if mLeftGame is set. When the local
        // player is dropped here, the flag passes the local mark to the first record after the
        // sort.
        if (player->IsDefeated() && player->GetQuitState() == 0) {
            if (i == mLocalPlayer) localStillToAssign = true;
            if (player->mLeftGame == 0) continue;
        }
        Scored entry;
        entry.mPlayer = player;
        entry.mIndex = i;
        listed.push_back(entry);
    }

    // The scores.
    const bool startingResourcesGame = mGameOptions.mStartingResources == 1 && !mGameOptions.mScenarioGame;
    int64_t lastA5 = 0;
    for (Scored& entry : listed) {
        ZVPlayer& player = *entry.mPlayer;
        entry.mStatistics = player.mStatistics;
        if (entry.mStatistics.mEndTime == 0) entry.mStatistics.mEndTime = duration;
        entry.mResources = player.mResources;
        // Index 0 gets the largest total there is and skips the scoring, so it sorts to the front
        // with its other four scores at 0.
        if (entry.mIndex == 0) {
            entry.mScores[0] = kNatureTotal;
            continue;
        }
        const ZVPlayerStatistics& stats = entry.mStatistics;
        if (!player.IsHuman()) {
            int64_t limit = 500, step = 400;
            if (startingResourcesGame) {
                limit = stats.GetStatisticMaximum(kzvStatFood);
                step = std::max<int64_t>(limit, 100);
            }
            for (int32_t resource : {2, 3, 5, 4}) {
                int64_t amount = entry.mResources[size_t(resource)];
                // Takes off the fewest whole steps that bring the amount to the limit or below.
                // With limit 500 and step 400, both 1000 and 1300 lose two steps and become 200
                // and 500.
                if (amount > limit) amount -= ((amount - limit + step - 1) / step) * step;
                entry.mResources[size_t(resource)] = static_cast<int32_t>(amount);
            }
        }
        int64_t a2 = 0, a3 = 0, a4 = 0, a5 = 0, a13 = 0;
        int64_t gathered = 0, economy = 0, current = 0, second = 0, other = 0;
        auto gather = [&](uint32_t v, int32_t divisor, int32_t resource) {
            gathered += v;
            economy += v / static_cast<uint32_t>(divisor);
            current += entry.mResources[size_t(resource)];
            second += player.mStartingResources[size_t(resource)];
        };
        for (uint32_t s = 0; s < kzvStatCount; ++s) {
            const uint32_t v = stats.GetStatisticMaximum(s);
            switch (s) {
            case 2: a2 = v; break;
            case 3: a3 = v; break;
            case 4: a4 = v; break;
            case 5: a5 = v; break;
            case 13: a13 = v; break;
            case 7: gather(v, 10, 2); break;
            case 8: gather(v, 10, 3); break;
            case 10: gather(v, 10, 4); break;
            case 9: gather(v, 8, 5); break;
            case 11: gather(v, 8, 6); break;
            case 14: other += 10 * static_cast<int64_t>(v); break;
            case 15: other += 100 * static_cast<int64_t>(stats.CountStatisticRises(15)); break;
            case 16: other += 500 * static_cast<int64_t>(v); break;
            case 18: gathered += v; break;
            case 19: other += 2 * static_cast<int64_t>(v); break;
            default: break;
            }
        }
        lastA5 = a5;
        const int32_t epoch = EpochScore(stats, duration);
        // The divisor is never below 1, so an a4 of 0 is harmless. With a3 = 10, a2 = 5, a4 = 4,
        // a5 = 3 and a13 = 2 the military score is 250 + 125 + 60 + 20 + 10 = 465.
        const double d = a4 > 1 ? static_cast<double>(a4) : 1.0;
        const double military = 10.0 * double(a3) * double(a3) / d + 20.0 * double(a2) * double(a2) / d +
                                20.0 * double(a5) + 10.0 * double(a13) + 10.0;
        const int64_t militaryScore = static_cast<int64_t>(std::nearbyint(std::min(military, 2.0e9)));
        // Start plus gathered minus what is left is what was spent, and a quarter of it counts.
        // With 400 at the start, 1000 gathered and 500 left that is 225; if resources are kept,
        // the 500 left is larger and counts instead. Without the flag the floor is 0.
        economy += std::max<int64_t>((second - current + gathered) / 4, summary.mKeepResources ? current : 0);
        auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        entry.mScores[1] = clamp32(economy);
        entry.mScores[2] = epoch;
        entry.mScores[3] = clamp32(militaryScore);
        entry.mScores[4] = clamp32(other);
        // The total is summed from the 64-bit values and clamped once, not built from the clamped
        // parts.
        entry.mScores[0] = clamp32(militaryScore + other + epoch + economy);
    }

    // Equal totals keep their player order, which makes the places, and the order of the draws
    // below, repeatable.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const Scored& a, const Scored& b) { return a.mScores[0] > b.mScores[0]; });

    // The records.
    summary.mRecords.clear();
    summary.mLocalRecord = 0;
    uint32_t humansAfterFirst = 0;
    bool seenHuman = false;
    uint32_t mostExplored = 0;
    for (size_t k = 0; k < listed.size(); ++k) {
        Scored& entry = listed[k];
        ZVPlayer& player = *entry.mPlayer;
        ZVPostGamePlayerRecord record;
        record.mStatistics = entry.mStatistics;
        record.mStatistics.SetStatistic(kzvStatMobileUnits, record.mStatistics.GetStatistic(kzvStatMobileUnits));
        record.mStatistics.SetStatistic(kzvStatCitizens, record.mStatistics.GetStatistic(kzvStatCitizens));
        for (int i = 0; i < 5; ++i) record.mScores[i] = entry.mScores[i];
        record.mColor = player.GetColor();
        record.mDisplayName = player.GetName();
        record.mDisplayName += player.mSummaryText;
        record.mPlayerNumber = player.GetPlayerNumber();
        record.mQuitState = static_cast<uint32_t>(player.GetQuitState());
        record.mEliminationTime = player.mEliminationTime != 0 ? player.mEliminationTime : duration;
        // The options start with player 1 at entry 0, so index 0 and players past the end of the
        // options get team 0.
        record.mTeam = entry.mIndex > 0 && entry.mIndex - 1 < mGameOptions.mPlayerOptions.size()
                           ? mGameOptions.mPlayerOptions[entry.mIndex - 1].mTeam
                           : 0;
        for (int r = 0; r < 5; ++r) record.mResources[r] = static_cast<uint32_t>(entry.mResources[size_t(r + 2)]);
        if (entry.mIndex == mLocalPlayer || (localStillToAssign && k == 0)) {
            record.mLocalPlayer = 1;
            summary.mLocalRecord = static_cast<uint32_t>(k);
        }
        if (entry.mIndex > 0 && player.IsHuman()) {
            record.mHuman = 1;
            if (seenHuman) ++humansAfterFirst;
            seenHuman = true;
            mostExplored = std::max(mostExplored, record.mStatistics.GetStatisticMaximum(kzvStatTilesRevealed));
        }
        summary.mRecords.push_back(record);
    }

    // The computer players' explored tiles, drawn near the best human's.
    URandom generator(GetRandomSeed());
    const double h = static_cast<double>(mostExplored);
    for (size_t k = 0; k < listed.size(); ++k) {
        ZVPostGamePlayerRecord& record = summary.mRecords[k];
        if (listed[k].mIndex == 0 || record.mHuman != 0) continue;
        // Drawn before the cases part, so each computer player uses one number whichever case
        // applies. With 0.5 drawn and a best human figure of 1000, quit state 1 gives 825, quit
        // state 2 gives 675 and the last case 750.
        const double u = generator.Generate();
        int32_t explored;
        if (record.mQuitState == 1)
            explored = RoundAbs((u * 0.14999998 + 0.75) * h);
        else if (record.mQuitState == 2)
            explored = RoundAbs((u * 0.14999998 + 0.6) * h);
        else if (mGameOptions.mRevealMap)
            explored = RoundAbs(static_cast<double>(lastA5));
        else
            explored = RoundAbs((u * 0.29999995 + 0.6) * h);
        record.mStatistics.SetStatistic(kzvStatTilesRevealed, static_cast<uint32_t>(explored));
    }
    // The scores have already used the flag, so clearing it for three or more listed humans
    // changes only what the summary reports.
    if (humansAfterFirst >= 2 && summary.mKeepResources == 1) summary.mKeepResources = 0;
}
