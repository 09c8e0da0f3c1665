#pragma once
// The map of a game: the engine map with the game's tiles, terrain types
// painted on the mesh points (a real layer and the layer shown to the local
// player), cliffs, the environment name, whole-map fog operations, the two
// region tables, the saved form and the map's share of the out-of-sync
// checks.
//
// A terrain is an index into the terrain table; the map registers one
// texture set per terrain in table order, so texture-set ids equal terrain
// indices. Every terrain index stored in a point's layer holds one use of
// that terrain's textures.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "corvane/file/FSPersistent.h"
#include "corvane/util/URandom.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/world/RTSRegionTable.h"
#include "halvenmoor/world/ZVFootprintIndex.h"
#include "halvenmoor/world/ZVTile.h"

class GE2DPoint;
class GETransformation;
class GEViewport;
class ZVComplexUnit;
class ZVSightPlayer;
class ZVEffect;

class ZVEffectsTable : public RTSRegionTable<ZVEffect*> {
public:
    using RTSRegionTable<ZVEffect*>::RTSRegionTable;
};

class ZVMap : public RTSMap, public FSPersistent {
public:
    static constexpr int32_t kPersistentTag = 4;
    static constexpr float kHeightUnit = 0.40824828f;
    static constexpr int32_t kUnitRegionSize = 3;
    static constexpr int32_t kEffectRegionSize = 10;
    // Tiles per side of one checksum window.
    static constexpr uint32_t kChecksumWindow = 64;

    ZVMap();
    ZVMap(uint32_t sizeX, uint32_t sizeY, uint32_t playerCount, uint32_t defaultTerrain);
    ~ZVMap() override;

    // FSRestorable / FSPersistent (one object, both bases answer alike).
    void GetChecksum(ESChecksum&) const override {}
    long Load(uint32_t version, uint32_t subversion, FSFile& file) override;
    long RepairPointers(uint32_t, uint32_t) override { return 0; }
    long Save(uint32_t version, uint32_t subversion, FSFile& file) override;
    long SaveForSlots(uint32_t version, uint32_t subversion, FSFile& file, uint32_t slots) override;
    FSPersistent* CreateDefault() override { return new ZVMap(); }

    // Engine map slots.
    void UpdateTerrainKindsAround(long x, long y) override;
    RTSTile* NewTile(float elevation) override;
    void AllocateTiles(uint32_t count) override;
    void ReseatUnit(RTSUnit* unit) override;
    // How a unit inside a holder is placed again when the ground under the
    // holder changed: the unit class's rule, installed with the classes
    // (without one the unit stays with its holder). Only units with hit
    // points are asked.
    static inline void (*sReplaceContainedUnit)(ZVComplexUnit& unit) = nullptr;
    RTSTile* LoadTile(uint32_t version, uint32_t subversion, FSFile& file, long, long) override;
    // The remembered images of the world's player in that slot go.
    void ForgetRememberedImages(uint32_t slot) override;
    virtual long DumpOutOfSync(FSFile& file) const;

    void Reset();
    void Create(uint32_t sizeX, uint32_t sizeY, uint32_t playerCount);
    void RegisterTextureSets();
    // Refused (false, nothing changed) above the player-slot limit.
    bool ChangePlayerCount(uint32_t newCount);

    ZVTile* GetGameTileAt(unsigned long x, unsigned long y) const
    {
        return static_cast<ZVTile*>(GetTileAt(x, y));
    }

    // Queries.
    bool GetTilePoint(unsigned long x, unsigned long y, GE3DPoint& point) const;
    bool IsTileSteep(unsigned long x, unsigned long y) const;
    float GetStepLimit() const { return 1.5f * mHeightUnit; }
    // Keeps x and y and takes the mesh height where the tile under the
    // point is valid.
    void SnapPointToTerrain(GE3DPoint& point) const;
    float GetTerrainRollAt(const GETransformation& transformation, float d) const;
    float GetTerrainPitchAt(const GETransformation& transformation, float d) const;

    // Picking under a pixel of a viewport: the line through the pixel from
    // the near to the far clipping distance, and the tiles it finds.
    static void GetPickLine(const GEViewport& viewport, const GE2DPoint& pixel, GE3DLine& line);
    RTSTile* GetTileAtPixel(const GEViewport& viewport, const GE2DPoint& pixel, long& x, long& y) const;
    RTSTile* GetTileAlongPixel(const GEViewport& viewport, const GE2DPoint& pixel, long& x, long& y,
                               bool waterFirst) const;
    RTSTile* PointToTile(const GEViewport& viewport, const GE2DPoint& pixel, GE3DPoint& point,
                         bool waterFirst) const;

    // Environment.
    void SetEnvironmentName(const UWideString& name);
    const UWideString& GetEnvironmentName() const { return mEnvironmentName; }
    const UWideString& GetNightEnvironmentName() const { return mNightEnvironmentName; }
    float GetNightFallLevel() const { return mNightFallLevel; }
    void RaiseNightFallLevel(float level)
    {
        if (level > mNightFallLevel) mNightFallLevel = level;
    }
    // The darkness of a night fall: 0 none, 1 full night.
    void SetNightFallLevel(float level) { mNightFallLevel = level; }

    // Terrain settings.
    uint32_t GetDefaultTerrain() const { return mDefaultTerrain; }
    uint32_t GetKind2Terrain() const { return mKind2Terrain; }
    uint32_t GetCliffTerrain() const { return mCliffTerrain; }
    uint32_t GetMapFlags() const { return mMapFlags; }
    void SetMapFlags(uint32_t flags) { mMapFlags = flags; }
    uint32_t GetMapSetting() const { return mMapSetting; }
    void SetMapSetting(uint32_t setting) { mMapSetting = setting; }
    void SetTerrainKindUpdates(uint8_t on) { mTerrainKindUpdates = on; }
    // Out-of-range indices take the global defaults.
    void SetCliffTerrain(uint32_t index);
    void SetDefaultTerrain(uint32_t index);
    void SetKind2Terrain(uint32_t index, bool hold);

    // The world tells the map whether a game is running and whether players
    // are being saved: while a game runs (and no player save is under way),
    // a map whose kind updates are off keeps its tile kinds.
    static void SetGameState(bool gameStarted, bool savingPlayers);

    // Painting.
    bool IsPointShown(unsigned long x, unsigned long y, bool forced) const;
    void UseTerrainAtPoint(unsigned long x, unsigned long y, uint32_t terrain, bool releaseOld, bool shown);
    void PaintPoint(unsigned long x, unsigned long y, uint32_t terrain, bool releaseOld, bool forceShown);
    void PaintTile(unsigned long x, unsigned long y, uint32_t terrain, bool releaseOld, bool forceShown);
    void PaintTerrainAt(unsigned long x, unsigned long y, uint32_t terrain, bool forceShown, uint32_t painter);
    void PaintTerrainRect(long x0, long x1, long yTop, long yBottom, uint32_t terrain, bool forceShown,
                          uint32_t painter);
    void UpdateTileTexture(unsigned long x, unsigned long y);
    void PaintCliffs(long x0, long x1, long y0, long y1, bool force);
    void RemoveFlatCliffs(long x0, long x1, long y0, long y1);
    // The terrain of a point's layer named by the mesh's selector.
    uint32_t GetCurrentTerrain(unsigned long x, unsigned long y) const;
    uint32_t GetRealTerrain(unsigned long x, unsigned long y) const;
    uint32_t GetShownTerrain(unsigned long x, unsigned long y) const;

    // The process-wide paint record: per point its terrain when first
    // recorded and how often each painter painted it.
    struct PaintRecord {
        uint32_t mFirstTerrain = 0;
        std::vector<std::pair<uint32_t, uint32_t>> mPainters;
    };
    void RecordPaint(unsigned long x, unsigned long y, uint32_t painter);
    static std::map<std::pair<long, long>, PaintRecord>& GetPaintTable();

    // Sight around a tile point, for the full unit's sight that reaches only
    // under water: the tiles of the sight disc (the sight code's rings) that
    // are valid and, with underwaterOnly, below the water line go to the
    // player's gain or loss of sight (which serves its vision sharers), and
    // to its display hooks when it passes the display test. Nothing while the
    // fog of war is off.
    void AddSightAround(ZVSightPlayer& player, long x, long y, float radius, bool underwaterOnly);
    void RemoveSightAround(ZVSightPlayer& player, long x, long y, float radius, bool underwaterOnly);
    // The process-wide fog-of-war switch (off in the scenario editor).
    static void SetFogOfWarEnabled(bool on);
    static bool GetFogOfWarEnabled();
    // Whether the fog of war is drawn (a replay's viewer may hide it). Only
    // the display reads it: the sight counts go on as the game's own.
    static void SetFogOfWarShown(bool shown);
    static bool GetFogOfWarShown();

    // Fog of war over every tile, for one player slot; each answers how many
    // counters it changed (the player's explored-tiles statistic follows it).
    uint32_t SetAllExplored(uint32_t slot, bool isLocal);
    uint32_t RevealAll(uint32_t slot, bool isLocal);
    // The same with notice: each unexplored tile is seen once and left
    // again through the player's sight operations (statistics, remembered
    // images), which leaves it explored.
    uint32_t RevealAll(ZVSightPlayer& player);
    uint32_t UnexploreAll(uint32_t slot, bool isLocal);

    // Checks.
    uint32_t GetNextChecksum();
    uint32_t GetChecksumCursor() const { return mChecksumCursor; }

    RTSRegionTable<ZVComplexUnit*>* GetUnitRegions() const { return mUnitRegions.get(); }
    // The unit grid over the same regions (cells of kUnitRegionSize tiles),
    // made and emptied with the region tables; the unit classes enter and
    // take out the units of both together.
    ZVUnitGrid& GetUnitGrid() { return mUnitGrid; }
    const ZVUnitGrid& GetUnitGrid() const { return mUnitGrid; }
    // The units standing on tiles through their footprints, made and
    // emptied with the region tables and kept with them.
    ZVFootprintIndex& GetFootprintIndex() { return mFootprints; }
    const ZVFootprintIndex& GetFootprintIndex() const { return mFootprints; }
    ZVEffectsTable* GetEffectsTable() const { return mEffectsTable.get(); }
    uint32_t GetTilesHandedOut() const { return mTilesHandedOut; }
    uint32_t GetTileCapacity() const { return mTileCapacity; }

private:
    // Calls change(tile, x, y) for every tile whose sight count for the
    // player slot passes test(count); returns how many did (0 for a slot out
    // of range).
    template <class Test, class Change>
    uint32_t ChangeTilesOfSlot(uint32_t slot, Test test, Change change)
    {
        uint32_t changed = 0;
        if (slot >= mPlayerCount || mTiles == nullptr) return 0;
        for (uint32_t y = 0; y < mWidth; ++y)
            for (uint32_t x = 0; x < mWidth; ++x) {
                RTSTile* tile = TileSlot(x, y);
                if (tile == nullptr || !test(tile->GetVisibilityCount(slot))) continue;
                change(*tile, x, y);
                ++changed;
            }
        return changed;
    }
    // The map's own fields after the engine record, in saved order.
    template <typename Archive>
    void VisitSettings(Archive& a);
    void MakeRegionTables();
    void ReleaseTerrainUses();
    uint32_t TextureSetOf(uint32_t terrain) const;
    void SetFormatsAround(unsigned long x, unsigned long y);
    uint32_t WordsPerTile() const { return (mPlayerCount + 1) / 2; }

    URandom mRandom;
    UWideString mEnvironmentName;
    UWideString mNightEnvironmentName;
    std::unique_ptr<ZVEffectsTable> mEffectsTable;
    std::unique_ptr<RTSRegionTable<ZVComplexUnit*>> mUnitRegions;
    ZVUnitGrid mUnitGrid;
    ZVFootprintIndex mFootprints;
    ZVTile* mTileStore = nullptr;
    uint32_t* mVisibilityStore = nullptr;
    uint32_t mMapFlags = 0;
    uint32_t mMapSetting = 0;
    uint32_t mDefaultTerrain = 0;
    uint32_t mKind2Terrain = 0;
    float mNightFallLevel = 0.0f;
    uint32_t mTilesHandedOut = 0;
    uint32_t mTileCapacity = 0;
    uint32_t mCliffTerrain = 0;
    uint32_t mChecksumCursor = 0;
    uint8_t mTerrainKindUpdates = 1;
    uint8_t mKind2TerrainHeld = 0;
    // Whether the points' layers hold their texture uses (a map whose load
    // failed before its terrain pass holds none).
    uint8_t mTerrainUsesHeld = 0;
};
