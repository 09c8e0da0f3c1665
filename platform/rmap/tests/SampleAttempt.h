#pragma once
// One generation attempt over a sample script as the driver prepares it (a
// diamond mesh of tiles + 1 points per side), shared by the sample tests and
// the benchmark.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "platform/rmap/TWGenerator.h"

// What an attempt chose for its players, for the tests that look at the
// layout: the starts and the centre of the player disk.
struct TWSampleStarts {
    std::vector<ZVRMPlayer> mPlayers;
    float mCenterX = 0.0f;
    float mCenterY = 0.0f;
};

// A digest of the starts, heights, shallows and resources placed; 0 when a
// step fails (the
// script's first message in message when the script failed). teams lists
// the members of each team, as the driver prepares them from the stances.
// The record after the attempt is left in made when given, the ramps made
// in ramps.
inline uint64_t TWSampleAttempt(const ZVRMAttributes& names, const char* script, uint32_t tiles, uint32_t players,
                                uint32_t seed, std::string& message,
                                const std::vector<std::vector<uint32_t>>& teams = {}, TWSampleStarts* starts = nullptr,
                                ZVRMAttributes* made = nullptr, std::vector<TWRamp>* ramps = nullptr)
{
    ZVRMAttributes own;
    ZVRMAttributes& record = made != nullptr ? *made : own;
    record.mUnitData = names.mUnitData;
    record.mTerrainInfos = names.mTerrainInfos;
    record.mCliffInfos = names.mCliffInfos;
    record.SeedGenerators(seed);
    record.mPlayerCount = players;
    record.mMapSizeClass = static_cast<uint32_t>(ZVRMMapSizeClass(tiles));
    record.mScriptFolder.SetVolume(gStartupVolume);
    record.mScriptFolder.SetDirectory(gStartupDirectory + "Data\\Random Map Scripts\\");
    std::vector<std::string> messages;
    if (TWSetRandomMapValues(record, UWideString(script), &messages) != 0) {
        message = messages.empty() ? "failed" : messages[0];
        return 0;
    }
    for (const std::vector<uint32_t>& members : teams) record.mTeams.push_back({members, {}});
    const uint32_t w = tiles + 1;
    ZVRMAllocateGrids(record, w, nullptr);
    const int half = int(w) / 2;
    ZVRMCreateValidMap(record, w, [&](uint32_t x, uint32_t y) { return std::abs(int(x) - half) + std::abs(int(y) - half) <= half; });
    // The generator's steps in the driver's order.
    if (TWGeneratePlayerPositions(record) != 0 || TWCreateLandWaterMap(record) != 0 || TWCreateHeightMap(record) != 0 ||
        TWFilterHeightMap(record) != 0 || TWGenerateRiverLandFill(record) != 0 || TWGenerateShallows(record) != 0 ||
        TWGenerateRamps(record, ramps) != 0 || TWGenerateResources(record) != 0 || TWCreateTrees(record) != 0)
        return 0;
    if (starts != nullptr) {
        starts->mPlayers = record.mPlayers;
        starts->mCenterX = record.mPlayerDisk.mCenterX;
        starts->mCenterY = record.mPlayerDisk.mCenterY;
    }
    uint64_t digest = 1469598103934665603ull;
    auto mix = [&](uint32_t v) {
        for (int b = 0; b < 4; ++b) digest = (digest ^ ((v >> (8 * b)) & 0xFF)) * 1099511628211ull;
    };
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    for (const ZVRMPlayer& p : record.mPlayers) {
        mix(p.mPlayerIndex);
        mix(uint32_t(p.mStartTileX));
        mix(uint32_t(p.mStartTileY));
    }
    for (uint32_t x = 0; x < record.mHeightMap.GetFirstDimension(); ++x)
        for (uint32_t y = 0; y < record.mHeightMap.GetSecondDimension(); ++y) mix(bits(record.mHeightMap(x, y)));
    for (const U2DPoint<int32_t>& p : record.mShallowPoints) {
        mix(uint32_t(p.x));
        mix(uint32_t(p.y));
    }
    for (const ZVRMResource& r : record.mResources) {
        mix(r.mKind);
        mix(r.mVariant);
        mix(bits(r.mX));
        mix(bits(r.mY));
    }
    return digest == 0 ? 1 : digest;
}
