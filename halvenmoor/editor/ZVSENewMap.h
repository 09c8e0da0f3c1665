#pragma once
// The editor's new maps: a blank map of a chosen size covered with one
// terrain (optionally shaped by an elevation map) and a random map from a
// random-map type, size, season and seed. Either keeps the scenario's media
// texts; with the keep flag the whole scenario stays (its unit references
// repaired as a load repairs them).
//
// An elevation map is a pair of files in "data\Scenarios\Elevation Maps\":
// base + ".txt" holds the column and row counts C and R (two decimal
// numbers, each 2 to 1024) and base + ".dat" exactly C x R signed 16-bit
// little-endian samples, row after row. The pair is read and checked before
// the world is touched: a pair that fails refuses the create (string 30489
// naming the file) and the current map stays.
//
// Both actions run from the user-interface action queue; their world work
// runs after the action has let go of the queue's locks (rendering paused
// meanwhile), then under the UI manager's lock and the world write lock.
// Once the new map is certain the editor forgets what it held of the old
// world (its selection, a placement preview, the undo and redo history),
// as a load does; a refused map keeps them. A blank map of a terrain that
// grows objects queues that terrain's paint over the whole map.

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/editor/ZVSEEvents.h"

class ZVMap;
class ZVUIFSEMap;

inline constexpr uint32_t kzvSEMinElevationSide = 2;
inline constexpr uint32_t kzvSEMaxElevationSide = 1024;
inline constexpr uint32_t kzvSEMinMapSide = 15;
inline constexpr uint32_t kzvSEMaxMapSide = 400;
// The terrain a tile below sea level takes as its kind.
inline constexpr uint32_t kzvSEUnderwaterTileKind = 8;

struct ZVSEElevationMap {
    uint32_t mColumns = 0;
    uint32_t mRows = 0;
    std::vector<int16_t> mSamples; // row after row
    int16_t At(uint32_t row, uint32_t column) const { return mSamples[size_t(row) * mColumns + column]; }
};

// The four scaling boxes of the map page.
struct ZVSEElevationScale {
    long mLandCutoff = 0;
    long mLandHeight = 0;
    long mWaterDepth = 0;
    long mWaterCutoff = 0;
};

// Reads "C R" from the size text (at most its first 32 bytes): two decimal
// numbers, each 2 to 1024. False for anything else.
bool ZVSEParseElevationSize(const std::string& text, uint32_t& columns, uint32_t& rows);
// Reads and checks the pair of a base name in a folder of the start-up
// volume: false, with out untouched, when either file is missing, the size
// text is bad or the data file is not exactly C x R x 2 bytes.
bool ZVSEReadElevationFiles(const UWideString& folder, const UWideString& baseName, ZVSEElevationMap& out);
// The pair of that base name (one plain file name) in the elevation folder.
bool ZVSEReadElevationMap(const UWideString& baseName, ZVSEElevationMap& out);
// "data\Scenarios\Elevation Maps\" in the start-up folder.
UWideString ZVSEElevationFolder();

// The second side of a map shaped by an elevation map: first x R / C,
// computed in 64 bits, held to 15 to 400.
uint32_t ZVSEElevationSecondSide(uint32_t first, uint32_t columns, uint32_t rows);
// The height of a sample: land samples scaled by |height / cutoff| and at
// most the land height, water samples by |depth / cutoff| and at least minus
// the depth; a cutoff of 0 gives 0; heights between -0.1 and 0 become 0.
float ZVSEElevationHeight(int16_t sample, const ZVSEElevationScale& scale);
// Shapes the map by the elevation map: every mesh point takes the height of
// its sample, its normal and its tile's elevation follow, and tiles below
// sea level take the underwater kind.
void ZVSEApplyElevationMap(ZVMap& map, const ZVSEElevationMap& elevation, const ZVSEElevationScale& scale);

// The world's map made ready for editing once it is in place: the zones'
// region table, the map analysis, the influence table, the camera at the
// centre and the render copies rebuilt (each through what the world and the
// program installed).
void ZVSEFinishNewMap(ZVMap& map, bool cameraToCentre);

// Replaces the world's map by a blank one. The terrain is a terrain table
// position. With an elevation base name (empty: none) the second side
// follows from the pair.
class ZVSEACreateBlankMap : public ZVSEAUnlockedJob {
public:
    ZVSEACreateBlankMap(ZVUIFSEMap* page, uint32_t first, uint32_t second, uint32_t terrain, bool keepScenario);
    void SetElevation(const UWideString& baseName, const ZVSEElevationScale& scale)
    {
        mElevationName = baseName;
        mScale = scale;
    }
    void RunUnlocked() override;
    // The world work itself (the caller holds the world write lock): false,
    // with the world untouched, when the elevation pair is refused.
    bool Build();
    uint32_t GetFirst() const { return mFirst; }
    uint32_t GetSecond() const { return mSecond; }
    uint32_t GetTerrain() const { return mTerrain; }
    bool GetKeepScenario() const { return mKeepScenario; }
    const UWideString& GetElevationName() const { return mElevationName; }

private:
    ZVUIFSEMap* mPage;
    uint32_t mFirst;
    uint32_t mSecond;
    uint32_t mTerrain;
    bool mKeepScenario;
    UWideString mElevationName;
    ZVSEElevationScale mScale;
};

// Replaces the world's map by a random one: size index 0 to 4, a random-map
// type index, a season (-1: the default, 4), the seed the page decided.
class ZVSEACreateRandomMap : public ZVSEAUnlockedJob {
public:
    ZVSEACreateRandomMap(ZVUIFSEMap* page, uint32_t sizeIndex, uint32_t typeIndex, int32_t season, uint32_t seed,
                         bool keepScenario);
    void RunUnlocked() override;
    bool Build();
    uint32_t GetSizeIndex() const { return mSizeIndex; }
    uint32_t GetTypeIndex() const { return mTypeIndex; }
    int32_t GetSeason() const { return mSeason; }
    uint32_t GetSeed() const { return mSeed; }

private:
    ZVUIFSEMap* mPage;
    uint32_t mSizeIndex;
    uint32_t mTypeIndex;
    int32_t mSeason;
    uint32_t mSeed;
    bool mKeepScenario;
};

// The world's scenario and managers replaced for a new map (the world write
// lock held): media texts kept, the scenario kept with keepScenario (its
// unit references dropped where they name no unit any more).
void ZVSEResetWorldForNewMap(bool keepScenario);
