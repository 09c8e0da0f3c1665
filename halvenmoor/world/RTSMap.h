#pragma once
// The engine-level map: the terrain mesh and a square grid of tiles over its
// points (tile (x, y) on point (x, y), null where the mesh has no valid
// tile). It finds the tile under a point, a line or a pixel, changes heights
// with smooth slopes, tests flatness and saves and loads the terrain. The
// game map derives from it and supplies the tiles.
//
// A position in map units belongs to tile (floor(x + 0.5), floor(y + 0.5));
// tile coordinates are unsigned in every lookup, so a negative coordinate is
// off the grid like a too large one.

#include <cstdint>
#include <vector>

#include "corvane/file/FSRestorable.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/U2DPolygon.h"
#include "halvenmoor/world/RTSTile.h"

class GE3DLine;
class GE3DPoint;
class TSCriticalSection;

struct RTSColoredRectangle {
    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mRight = 0;
    int32_t mBottom = 0;
    float mColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t mId = 0;
};

struct RTSPendingArea {
    int32_t mCoordinates[4] = {0, 0, 0, 0};
    uint32_t mValue = 0;
};

// A rectangle of tile units for outlines: left <= right, top <= bottom.
struct RTSOutlineRectangle {
    long mLeft = 0;
    long mTop = 0;
    long mRight = 0;
    long mBottom = 0;
};

struct RTSOutlineSegment {
    U2DPoint<long> mFrom;
    U2DPoint<long> mTo;
};

class RTSMap : public FSRestorable {
public:
    // Limits on a saved map.
    static constexpr uint32_t kMaximumPointsPerSide = GETerrainMesh::kMaximumPointRows;
    static constexpr uint32_t kMaximumPlayers = 17;
    // Result of a saved map that is out of range or inconsistent.
    static constexpr long kBadSavedMap = 9;

    explicit RTSMap(float heightUnit);
    RTSMap(const RTSMap&) = delete;
    RTSMap& operator=(const RTSMap&) = delete;
    ~RTSMap() override;

    // The height unit the last map was made with (the game tile reads it).
    static float GetProcessHeightUnit();

    // FSRestorable.
    void GetChecksum(ESChecksum&) const override {}
    long Load(uint32_t version, uint32_t subversion, FSFile& file) override;
    long Save(uint32_t version, uint32_t subversion, FSFile& file) override;
    // The map saved as a game of its first slots alone holds it (at most the
    // map's count): the sight cells of the slots past them are left out, and
    // the record names that count. The scenario editor's world holds every
    // slot; its file holds the scenario's players.
    virtual long SaveForSlots(uint32_t version, uint32_t subversion, FSFile& file, uint32_t slots);

    // Supplied by the game map.
    virtual void UpdateTerrainKindsAround(long x, long y) = 0;
    virtual RTSTile* NewTile(float elevation) = 0;
    virtual void AllocateTiles(uint32_t count) = 0;
    virtual void ReseatUnit(RTSUnit* unit) = 0;
    // Hands out the next tile and reads its record; the read's result goes to
    // mLastTileLoadResult. Null when no tile is left to hand out.
    virtual RTSTile* LoadTile(uint32_t version, uint32_t subversion, FSFile& file, long, long) = 0;
    // The remembered images of a player slot are dropped (tiles forgotten).
    virtual void ForgetRememberedImages(uint32_t) {}

    // Construction.
    void CreateMesh(uint32_t sizeX, uint32_t sizeY, uint32_t playerCount, bool makeTiles);
    GETerrainMesh* GetTerrainMesh() { return &mTerrainMesh; }
    const GETerrainMesh* GetTerrainMesh() const { return &mTerrainMesh; }

    uint32_t GetWidth() const { return mWidth; }
    uint32_t GetSizeX() const { return mSizeX; }
    uint32_t GetSizeY() const { return mSizeY; }
    uint32_t GetPlayerCount() const { return mPlayerCount; }
    float GetHeightUnit() const { return mHeightUnit; }
    bool GetMeshCreated() const { return mMeshCreated != 0; }

    // Lookups: null off the grid.
    RTSTile* GetTileAt(unsigned long x, unsigned long y) const
    {
        return x < mWidth && y < mWidth ? mTiles[y * mWidth + x] : nullptr;
    }
    RTSTile* GetTileAt(const U2DPoint<long>& p) const { return GetTileAt((unsigned long)p.x, (unsigned long)p.y); }
    RTSTile* GetTileAtPoint(const GE3DPoint& point, long& x, long& y) const;
    RTSTile* GetTileAlongLine(const GE3DLine& line, long& x, long& y, bool waterFirst) const;
    RTSTile* GetPointAlongLine(const GE3DLine& line, GE3DPoint& point, bool waterFirst) const;

    // Heights and flatness.
    long CountRaisedCorners(unsigned long x, unsigned long y) const;
    bool IsAreaFlat(unsigned long x, unsigned long y, float maxSpan) const;
    bool IsFlatOrOneStep(unsigned long x, unsigned long y, float tolerance) const;
    bool IsAreaOnMap(long x, long y, float radius) const;

    // Elevation change.
    long ClampPointToNeighbour(long x, long y, long nx, long ny, float grade, float falloff);
    void RefreshTilesAroundPoint(long x, long y);
    void SetElevation(long& x0, long& x1, long& y1, long& y0, float height, float innerGrade, float outerGrade,
                      float outerFalloff, bool setAnchor);

    // Fog of war.
    void ForgetExploredTiles();

    // Coloured rectangles (own lock) and outlines.
    uint32_t AddColoredRectangle(RTSColoredRectangle record);
    void RemoveColoredRectangle(uint32_t id);
    std::vector<RTSColoredRectangle> GetColoredRectangles() const;
    void BuildRectangleOutlines(const std::vector<RTSOutlineRectangle>& rectangles);
    const std::vector<RTSOutlineSegment>& GetOutlineSegments() const { return mOutlineSegments; }
    void ClearOutlines() { mOutlineSegments.clear(); }
    // The tile overlay: rectangles of tiles marked for display (the area
    // effects of the displayed selection's buildings). Display state only,
    // kept under the coloured rectangles' lock; never saved or counted.
    void SetTileOverlay(const std::vector<RTSOutlineRectangle>& rectangles);
    void ClearTileOverlay();
    std::vector<RTSOutlineRectangle> GetTileOverlay() const;
    std::vector<RTSPendingArea>& GetPendingAreas() { return mPendingAreas; }
    void ClearPendingAreas() { mPendingAreas.clear(); }

protected:
    // Sets a point's height and refreshes what depends on it (tiles, units,
    // and the kinds around it when the water line may have moved).
    void SetPointHeight(long x, long y, float z);
    long SpreadUp(long x0, long x1, long y0, long y1, float grade, float falloff);
    long SpreadDown(long x0, long x1, long y0, long y1, float grade, float falloff);
    long SpreadLeft(long x0, long x1, long y0, long y1, float grade, float falloff);
    long SpreadRight(long x0, long x1, long y0, long y1, float grade, float falloff);
    void ReseatUnitsOn(RTSTile* tile);
    bool IsMeshPoint(long x, long y) const { return mTerrainMesh.GetIsValidPoint((unsigned long)x, (unsigned long)y); }
    // The tile array's entry (x, y) without a bounds test.
    RTSTile*& TileSlot(uint32_t x, uint32_t y) { return mTiles[y * mWidth + x]; }
    // Frees the tile array (not the tiles) and forgets the mesh sizes.
    void ReleaseTileArray();

    std::vector<RTSColoredRectangle> mColoredRectangles;
    std::vector<RTSOutlineRectangle> mTileOverlay;
    TSCriticalSection* mCriticalSectionForColoredRectangles = nullptr;
    uint32_t mLastRectangleId = 0;
    GETerrainMesh mTerrainMesh;
    std::vector<RTSPendingArea> mPendingAreas;
    std::vector<RTSOutlineSegment> mOutlineSegments;
    RTSTile** mTiles = nullptr;
    float mHeightUnit;
    int32_t mSpreadLeft = 0;
    int32_t mSpreadRight = 0;
    uint32_t mSizeY = 0;
    uint32_t mSizeX = 0;
    uint32_t mWidth = 0;
    uint32_t mPlayerCount = 0;
    uint8_t mMeshCreated = 0;
    long mLastTileLoadResult = 0;
};
