#pragma once
// A ground type's textures: a base atlas of plain variations and a blend
// atlas of transition shapes (each 4 x 4 cells), plus the draw priority that
// decides which of two neighbouring grounds reaches into the other. The
// static format functions choose, for every tile corner and texture layer of
// a terrain mesh, the atlas cell that corner shows.
//
// Formats 0..15 name cell k of the base atlas, 16..31 cell k - 16 of the
// blend atlas; cell k is column k mod 4, row k div 4 (rows run down the
// texture).

#include <cstdint>

#include "corvane/graphics/GETextureCoordinate.h"

class GETexture;
class GETerrainMesh;

class GETextureSet {
public:
    explicit GETextureSet(unsigned long priority) : mDrawPriority(priority) {}
    GETextureSet(const GETextureSet&) = delete;
    GETextureSet& operator=(const GETextureSet&) = delete;
    ~GETextureSet();

    unsigned long GetDrawPriority() const { return mDrawPriority; }

    GETexture* GetBaseTexture() const { return mBaseTexture; }
    GETexture* GetBaseNormalTexture() const { return mBaseNormalTexture; }
    GETexture* GetBlendTexture() const { return mBlendTexture; }
    GETexture* GetBlendNormalTexture() const { return mBlendNormalTexture; }
    // Each releases the texture held and keeps a reference on the new one.
    void SetBaseTexture(GETexture* texture) { Replace(mBaseTexture, texture); }
    void SetBaseNormalTexture(GETexture* texture) { Replace(mBaseNormalTexture, texture); }
    void SetBlendTexture(GETexture* texture) { Replace(mBlendTexture, texture); }
    void SetBlendNormalTexture(GETexture* texture) { Replace(mBlendNormalTexture, texture); }

    // Recomputes the eight corner formats (four corners, two layers) of tile
    // (x, y); nothing, and no draw from the mesh's generator, for a tile
    // outside the mesh or without a point.
    static void SetTextureFormat(GETerrainMesh* mesh, unsigned long x, unsigned long y);

    // The atlas a format draws from, its normal texture, the cell's
    // bottom-left corner (drawn 0.001 inward), the cell size without the
    // insets (0.248) and half of it.
    void GetTextureData(unsigned char format, GETexture*& texture, GETexture*& normalTexture,
                        GETextureCoordinate& corner, float& size, float& halfSize) const;

    static unsigned char ComputeBottomLeftFormat(GETerrainMesh* mesh, unsigned long x, unsigned long y,
                                                 unsigned long layer);
    static unsigned char ComputeBottomRightFormat(GETerrainMesh* mesh, unsigned long x, unsigned long y,
                                                  unsigned long layer);
    static unsigned char ComputeTopLeftFormat(GETerrainMesh* mesh, unsigned long x, unsigned long y,
                                              unsigned long layer);
    static unsigned char ComputeTopRightFormat(GETerrainMesh* mesh, unsigned long x, unsigned long y,
                                               unsigned long layer);

private:
    static void Replace(GETexture*& slot, GETexture* texture);
    // The format of the corner whose 2 x 2 block of tiles starts at (bx, by)
    // (its lower-left tile); ownBit is the tile's own position in the block.
    static unsigned char ComputeCornerFormat(GETerrainMesh* mesh, unsigned long x, unsigned long y, long bx,
                                             long by, unsigned ownBit, unsigned long layer);
    static unsigned char RandomBaseFormat(GETerrainMesh* mesh);

    GETexture* mBaseTexture = nullptr;
    GETexture* mBaseNormalTexture = nullptr;
    GETexture* mBlendTexture = nullptr;
    GETexture* mBlendNormalTexture = nullptr;
    unsigned long mDrawPriority;
};
