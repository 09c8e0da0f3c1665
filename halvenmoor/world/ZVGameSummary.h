#pragma once
// The summary of the last game: one record per listed player, sorted by total
// score, and a few facts about the game. The world fills it when a game ends;
// the post-game screens and the online result report read it.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"

// One player's line of the summary: a copy of the player's statistics and
// what the post-game screens show of it.
struct ZVPostGamePlayerRecord {
    ZVPlayerStatistics mStatistics;
    UWideString mDisplayName;
    GEColor mColor;
    uint32_t mQuitState = 0;
    uint32_t mTeam = 0;
    uint32_t mEliminationTime = 0;
    uint32_t mValueA = 0;
    uint32_t mValueB = 0;
    uint32_t mResources[5] = {};
    // Total, economy, epoch, military, other.
    int32_t mScores[5] = {};
    uint32_t mPlayerNumber = 0;
    uint8_t mLocalPlayer = 0;
    uint8_t mHuman = 0;
    UWideString mText;
};

class ZVGameSummary {
public:
    ZVGameSummary() = default;

    // No records, no name, every other field 0.
    void Reset()
    {
        mRecords.clear();
        mCampaignScenarioName = "";
        mNetworkStartValue = 0;
        mLocalRecord = 0;
        mDuration = 0;
        mMapSize = 0;
        mMapTileCount = 0;
        mLockTeams = 0;
        mVictoryAllowed = 0;
        mKeepResources = 0;
        mCampaignGame = 0;
    }

    std::vector<ZVPostGamePlayerRecord> mRecords;
    UWideString mCampaignScenarioName;
    uint32_t mNetworkStartValue = 0;
    uint32_t mLocalRecord = 0;   // index in mRecords of the local player's
    uint32_t mDuration = 0;      // simulation milliseconds at the end
    uint32_t mMapSize = 0;
    uint32_t mMapTileCount = 0;  // every tile of the map, across times down
    uint8_t mLockTeams = 0;
    uint8_t mVictoryAllowed = 0;
    uint8_t mKeepResources = 0;
    uint8_t mCampaignGame = 0;
};
