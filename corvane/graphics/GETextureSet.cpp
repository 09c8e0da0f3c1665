/*
 * Chooses which atlas cell each corner of a terrain tile shows, and turns such a choice into a
 * texture and coordinates. SetTextureFormat goes through the four corners and two layers of one
 * tile; each corner function passes the 2 x 2 block around its corner to ComputeCornerFormat,
 * which returns a blend cell where the tile's ground outranks a neighbour and a random plain cell
 * otherwise. The random draws come from the mesh's generator and their number depends on the
 * neighbours, so changing the order of calls changes the resulting terrain. GetTextureData later
 * maps a stored format to its atlas cell.
 */
#include "corvane/graphics/GETextureSet.h"

#include <cmath>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETexture.h"

namespace {

// Indexed by the mask of block positions that share the tile's ground. Masks 0 and 15 do not
// arise: the tile's own bit is always in, and a blend needs at least one neighbour of another
// ground.
constexpr unsigned char kBlend[16] = {0, 25, 26, 30, 17, 21, 20, 19, 18, 16, 22, 27, 29, 23, 31, 0};
// Twenty-four 0s, then 1, 1, 1, 2, 2, 3: the first column is the common one.
constexpr unsigned char kColumn[30] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 3};

long Floor(float v)
{
    // lrint rounds to the nearest whole number, so a result above v is taken back by one: 2.7
    // gives 3 and then 2, and -0.5 gives 0 and then -1.
    const long r = std::lrint(v);
    return float(r) > v ? r - 1 : r;
}

// The bottom-left corners of the sixteen cells, drawn 0.001 inward.
struct CellCorners {
    GETextureCoordinate mCorner[16];
    CellCorners()
    {
        // The v coordinate grows downward, so a cell's bottom edge is at row + 1. Cell 5, in
        // column 1 and row 1, gets (0.251, 0.499). The inset keeps the corner off the border
        // shared with the next cell.
        for (unsigned k = 0; k < 16; ++k)
            mCorner[k] = GETextureCoordinate(float(k % 4) * 0.25f + 0.001f, float(k / 4 + 1) * 0.25f - 0.001f);
    }
};
const CellCorners sCellCorners;

} // namespace

GETextureSet::~GETextureSet()
{
    SetBaseTexture(nullptr);
    SetBaseNormalTexture(nullptr);
    SetBlendTexture(nullptr);
    SetBlendNormalTexture(nullptr);
}

void GETextureSet::Replace(GETexture*& slot, GETexture* texture)
{
    if (slot != nullptr) slot->Dereference();
    slot = texture;
    if (slot != nullptr) slot->Reference();
}

unsigned char GETextureSet::RandomBaseFormat(GETerrainMesh* mesh)
{
    URandom& random = mesh->GetFormatRandom();
    // Adding 0.5 before Floor rounds to the nearest number, so 30 can come out and is held to 29.
    // A draw of 0.9 gives 27 and column 2; a second draw of 0.5 gives row 2, hence format 2 + 4 *
    // 2 = 10.
    long r = Floor(float(30.0 * random.Generate()) + 0.5f);
    if (r >= 30) r = 29;
    const unsigned column = kColumn[r];
    long row = Floor(float(4.0 * random.Generate()) + 0.5f);
    // Row 3 also takes the values that round to 4, so it covers draws from 0.625 up, while row 0
    // covers only those below 0.125.
    if (row >= 4) row = 3;
    return static_cast<unsigned char>(column + 4 * unsigned(row));
}

unsigned char GETextureSet::ComputeCornerFormat(GETerrainMesh* mesh, unsigned long x, unsigned long y, long bx,
                                                long by, unsigned ownBit, unsigned long layer)
{
    // For a tile at x = 0 the left corners pass bx = -1, which becomes a huge unsigned value here.
    // A null vertex for the block's lower-left tile means a plain cell.
    const GETMVertex* reference = mesh->GetVertex((unsigned long)bx, (unsigned long)by);
    if (reference == nullptr) return RandomBaseFormat(mesh);
    // Block positions: lower-left 8, lower-right 4, upper-left 2, upper-right 1.
    const long px[4] = {bx, bx + 1, bx, bx + 1};
    const long py[4] = {by, by, by + 1, by + 1};
    const unsigned bits[4] = {8, 4, 2, 1};
    unsigned long index[4];
    const GETextureSet* set[4];
    unsigned own = 0;
    for (unsigned i = 0; i < 4; ++i) {
        const GETMVertex* v = mesh->GetVertex((unsigned long)px[i], (unsigned long)py[i]);
        // A missing tile elsewhere in the block counts as having the lower-left tile's ground.
        if (v == nullptr) v = reference;
        index[i] = v->mTextureSetID[layer & 1];
        set[i] = mesh->GetRegisteredTextureSet(index[i]);
        if (set[i] == nullptr) return RandomBaseFormat(mesh);
        if (bits[i] == ownBit) own = i;
    }
    (void)x;
    (void)y;
    bool above = false;
    // Only a strictly higher priority reaches into a neighbour; between grounds of equal priority
    // both sides stay plain.
    for (unsigned i = 0; i < 4; ++i)
        if (i != own && set[own]->GetDrawPriority() > set[i]->GetDrawPriority()) above = true;
    if (!above) return RandomBaseFormat(mesh);
    // Tiles are compared by set ID, so a third ground counts as foreign whatever its priority. If
    // the two lower tiles share the ground, the mask is 8 + 4 = 12 and the format 29, cell 13 of
    // the blend atlas.
    unsigned mask = 0;
    for (unsigned i = 0; i < 4; ++i)
        if (index[i] == index[own]) mask |= bits[i];
    // Masks 9 and 6 are the two diagonals, where the ground touches itself only at the corner.
    // Each has two shapes: a draw of 0.485 or more takes 24 or 28, a lower one the table's 16 or
    // 20. Only these masks draw here.
    if (mask == 9 || mask == 6) {
        long r = Floor(float(100.0 * mesh->GetFormatRandom().Generate() + 1.0) + 0.5f);
        if (r >= 101) r = 100;
        if (r >= 50) return mask == 9 ? 24 : 28;
    }
    return kBlend[mask];
}

unsigned char GETextureSet::ComputeBottomLeftFormat(GETerrainMesh* mesh, unsigned long x, unsigned long y,
                                                    unsigned long layer)
{
    // The tile is the upper-right one of the block around its bottom-left corner: for tile (5, 7)
    // the block starts at (4, 6), and the own bit is 1. The other three functions shift the block
    // in the same way.
    return ComputeCornerFormat(mesh, x, y, long(x) - 1, long(y) - 1, 1, layer);
}

unsigned char GETextureSet::ComputeBottomRightFormat(GETerrainMesh* mesh, unsigned long x, unsigned long y,
                                                     unsigned long layer)
{
    return ComputeCornerFormat(mesh, x, y, long(x), long(y) - 1, 2, layer);
}

unsigned char GETextureSet::ComputeTopLeftFormat(GETerrainMesh* mesh, unsigned long x, unsigned long y,
                                                 unsigned long layer)
{
    return ComputeCornerFormat(mesh, x, y, long(x) - 1, long(y), 4, layer);
}

unsigned char GETextureSet::ComputeTopRightFormat(GETerrainMesh* mesh, unsigned long x, unsigned long y,
                                                  unsigned long layer)
{
    // The block starts at the tile itself, so the reference vertex in ComputeCornerFormat is the
    // tile's own.
    return ComputeCornerFormat(mesh, x, y, long(x), long(y), 8, layer);
}

void GETextureSet::SetTextureFormat(GETerrainMesh* mesh, unsigned long x, unsigned long y)
{
    // Only this tile's formats are written. Its ground also enters the corner blocks of the eight
    // tiles around it, so after a change of ground they need a call of their own.
    if (mesh == nullptr || mesh->GetVertex(x, y) == nullptr) return;
    // Computed and stored one by one, in this order: each may draw from the
    // mesh's generator.
    for (unsigned long layer = 0; layer < 2; ++layer)
        mesh->SetTextureFormatBottomLeft(x, y, layer, ComputeBottomLeftFormat(mesh, x, y, layer));
    for (unsigned long layer = 0; layer < 2; ++layer)
        mesh->SetTextureFormatBottomRight(x, y, layer, ComputeBottomRightFormat(mesh, x, y, layer));
    for (unsigned long layer = 0; layer < 2; ++layer)
        mesh->SetTextureFormatTopLeft(x, y, layer, ComputeTopLeftFormat(mesh, x, y, layer));
    for (unsigned long layer = 0; layer < 2; ++layer)
        mesh->SetTextureFormatTopRight(x, y, layer, ComputeTopRightFormat(mesh, x, y, layer));
}

void GETextureSet::GetTextureData(unsigned char format, GETexture*& texture, GETexture*& normalTexture,
                                  GETextureCoordinate& corner, float& size, float& halfSize) const
{
    const bool blend = format >= 16;
    texture = blend ? mBlendTexture : mBaseTexture;
    normalTexture = blend ? mBlendNormalTexture : mBaseNormalTexture;
    // Format 21 selects blend cell 5, with its corner at (0.251, 0.499). The mask keeps the index
    // within the table for formats above 31 too: 40 - 16 = 24 becomes 8.
    corner = sCellCorners.mCorner[(blend ? format - 16 : format) & 15];
    // Both insets come off, which leaves 0.248, so cell 5 spans 0.251 to 0.499 on each axis. The
    // textures are returned without a reference added and are null where none was set.
    size = 0.25f - 2.0f * 0.001f;
    halfSize = size * 0.5f;
}
