/*
 * Builds, edits, saves and loads a diamond-shaped height field kept in a square table of point
 * slots. CreateFlatMesh sets the sizes, allocates the points, marks those that carry a tile and
 * derives the planes and vectors; Load runs it first and then overwrites the points from the file.
 * Unchecked point access needs one of the two to have run. ReferenceVertex and DereferenceVertex
 * keep a viewer count per point, which decides when layer 0 catches up with layer 1 and when fog
 * is marked dirty. Changing a height leaves normals and texture-space vectors stale until the
 * Compute methods run.
 */
#include "corvane/graphics/GETerrainMesh.h"

#include <cmath>
#include <cstring>

#include "corvane/file/FSCheckedFloat.h"
#include "corvane/file/FSFile.h"
#include "corvane/graphics/GETextureSet.h"
#include "corvane/graphics/U2DPolygon.h"

namespace {

GETerrainMesh* sCurrentTerrainMesh = nullptr;

// One present entry of the saved form, after its present byte.
constexpr unsigned kEntryBytes = 23;

// Writes the low byte first and moves the caller's cursor on, so the saved bytes do not depend on
// the machine's byte order: 0x1234 becomes 34 12.
void PutU16(uint8_t*& p, uint16_t v)
{
    *p++ = uint8_t(v);
    *p++ = uint8_t(v >> 8);
}

uint16_t GetU16(const uint8_t*& p)
{
    const uint16_t v = uint16_t(p[0] | (p[1] << 8));
    p += 2;
    return v;
}

void PutU32(uint8_t*& p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) *p++ = uint8_t(v >> (8 * i));
}

uint32_t GetU32(const uint8_t*& p)
{
    // Each byte is widened before its shift: a plain uint8_t would promote to int, and a top byte
    // of 128 or more shifted by 24 would run into the sign bit.
    const uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    p += 4;
    return v;
}

} // namespace

// A point owns both the pointer array and the segments in it. This runs for each point when
// DeleteVertices frees the block.
GETMVertex::~GETMVertex()
{
    if (mShoreSegments != nullptr) {
        for (unsigned i = 0; i < mShoreSegmentCount; ++i) delete mShoreSegments[i];
        delete[] mShoreSegments;
    }
}

GEMeshInterfaceManager* GETerrainMesh::GetInterfaceManager()
{
    // Lives for the whole process; meshes register and unregister themselves.
    static GEMeshInterfaceManager* const manager = new GEMeshInterfaceManager(false);
    return manager;
}

// Filled during static initialisation. The constructor and destructor call the function instead,
// which works even before this pointer is set.
GEMeshInterfaceManager* const GETerrainMesh::sInterfaceManager = GETerrainMesh::GetInterfaceManager();

// The new mesh has zero point rows, so GetVertex returns null for any position, while At would
// index a null table.
GETerrainMesh::GETerrainMesh()
{
    mInterfaceMap = new GEMeshInterfaceMap(this);
    GetInterfaceManager()->RegisterOwner(this);
}

GETerrainMesh& GETerrainMesh::operator=(const GETerrainMesh&)
{
    // Assigning another mesh would share owned points and sets; the game only
    // assigns a mesh to itself, which changes nothing.
    return *this;
}

GETerrainMesh::~GETerrainMesh()
{
    // The mesh set as current is not owned through that pointer, so it is cleared here to keep
    // GetCurrentTerrainMesh from returning a deleted mesh.
    if (sCurrentTerrainMesh == this) sCurrentTerrainMesh = nullptr;
    for (GETextureSet* set : mTextureSets) delete set;
    mTextureSets.clear();
    DeleteVertices();
    // Reverses the constructor's order, so the interface map exists for as long as the mesh is
    // registered.
    GetInterfaceManager()->UnregisterOwner(this);
    delete mInterfaceMap;
}

GETerrainMesh* GETerrainMesh::GetCurrentTerrainMesh() { return sCurrentTerrainMesh; }
void GETerrainMesh::SetCurrentTerrainMesh(GETerrainMesh* mesh) { sCurrentTerrainMesh = mesh; }

// Does nothing harmful on a mesh without points. The row count keeps its old value, so no point
// may be looked up again until CreateFlatMesh has installed new tables.
void GETerrainMesh::DeleteVertices()
{
    // The points live in one block in row order (the table points into it),
    // so that neighbouring points share cache lines.
    delete[] mVertexBlock;
    mVertexBlock = nullptr;
    delete[] mVertices;
    mVertices = nullptr;
    delete[] mValidPointRanges;
    delete[] mValidTileRanges;
    mValidPointRanges = nullptr;
    mValidTileRanges = nullptr;
}

void GETerrainMesh::CreateFlatMesh(long width, long height, float z)
{
    const unsigned short up = GEVector(0.0f, 0.0f, 1.0f).GetQuantizedVersionIndex();
    if (width % 2 != 0) ++width;
    if (height % 2 != 0) ++height;
    DeleteVertices();
    mFormatRandom.SetSeed(1);

    const long w = width;
    const long h = height;
    // Points and tiles are bounded by lines of constant x + y and y - x, with the tile bounds
    // three steps inside the point bounds. For a 4 x 4 mesh, points need x + y in 3..13 and a
    // difference of at most 5, tiles need x + y in 6..10 and a difference of at most 2, and the
    // grid has 9 rows.
    mLeftEdgePoint = uint32_t(h - 1);
    mRightEdgePoint = uint32_t(h + 2 * w + 1);
    mTopEdgePoint = uint32_t(h + 1);
    mBottomEdgePoint = uint32_t(h + 1);
    mLeftEdgeTile = uint32_t(h + 2);
    mRightEdgeTile = uint32_t(h + 2 * w - 2);
    mTopEdgeTile = uint32_t(h - 2);
    mBottomEdgeTile = uint32_t(h - 2);
    const long n = w + h + 1;
    mNumberOfPointRows = uint32_t(n);
    mWidth = int32_t(w);
    mHeight = int32_t(h);

    // The trailing parentheses zero the table; slots outside the diamond stay null, which is how
    // GetVertex reports a missing point.
    mVertices = new GETMVertex*[size_t(n) * size_t(n)]();
    mValidPointRanges = new std::pair<int32_t, int32_t>[size_t(n)]();
    mValidTileRanges = new std::pair<int32_t, int32_t>[size_t(n)]();
    mNumberOfTiles = 0;

    const long lp = h - 1, rp = h + 2 * w + 1, tp = h + 1, bp = h + 1;
    const long lt = h + 2, rt = h + 2 * w - 2, tt = h - 2, bt = h - 2;
    const auto exists = [&](long x, long y) {
        const long sum = x + y;
        return sum >= lp && sum <= rp && x - y <= bp && y - x <= tp;
    };
    // Counts first so that one block of the exact size can be allocated. The filling loop must use
    // the same test, or next would run past the block.
    size_t points = 0;
    for (long y = 0; y < n; ++y)
        for (long x = 0; x < n; ++x) points += exists(x, y) ? 1 : 0;
    mVertexBlock = points > 0 ? new GETMVertex[points] : nullptr;
    size_t next = 0;
    for (long y = 0; y < n; ++y) {
        // A row without tiles keeps first = n and last = -1, so a loop from first to last runs
        // zero times. In a 2 x 2 mesh (n = 5), row 0 has points 1..3 and tiles 5..-1, and row 2
        // has points 0..4 and the single tile 2..2.
        long pointFirst = n, pointLast = -1, tileFirst = n, tileLast = -1;
        for (long x = 0; x < n; ++x) {
            const long sum = x + y;
            if (!exists(x, y)) continue;
            GETMVertex* v = &mVertexBlock[next++];
            v->mZ = z;
            v->mNormalIndex = v->mSVectorIndex = v->mTVectorIndex = up;
            // Because these bounds are tighter than those for points, a valid tile has all four
            // corners and all eight neighbouring points present. Code that reads heights with the
            // unchecked GetZ relies on this.
            if (sum >= lt && sum <= rt && x - y <= bt && y - x <= tt) {
                v->mFlags = kgeTMFlagValidTile;
                ++mNumberOfTiles;
                if (x < tileFirst) tileFirst = x;
                if (x > tileLast) tileLast = x;
            }
            if (x < pointFirst) pointFirst = x;
            if (x > pointLast) pointLast = x;
            mVertices[y * n + x] = v;
        }
        mValidPointRanges[y] = {int32_t(pointFirst), int32_t(pointLast)};
        mValidTileRanges[y] = {int32_t(tileFirst), int32_t(tileLast)};
    }
    // Both calls need finished state: the planes read mWidth and mHeight, and the vectors read the
    // tile flags and heights of neighbouring points.
    InitializePlanes();
    ComputeTextureSpaceVectors(0, 0, (unsigned long)n, (unsigned long)n);
}

// The planes stand upright with normals pointing into the mesh. For a 4 x 4 mesh their positive
// sides are y - x <= 3 (front), x - y <= 3 (back), x + y >= 5 (left) and x + y <= 11 (right).
void GETerrainMesh::InitializePlanes()
{
    const float h = float(mHeight);
    const float w = float(mWidth);
    auto plane = [](float px, float py, float nx, float ny) {
        GEVector normal(nx, ny, 0.0f);
        normal.Normalize();
        return GE3DPlane(GE3DPoint(px, py, 0.0f), normal);
    };
    mFrontPlane = plane(0.0f, h - 1.0f, 1.0f, -1.0f);
    mBackPlane = plane(h - 1.0f, 0.0f, -1.0f, 1.0f);
    mLeftPlane = plane(0.0f, h + 1.0f, 1.0f, 1.0f);
    mRightPlane = plane(h + 2.0f * w - 1.0f, 0.0f, -1.0f, -1.0f);
}

void GETerrainMesh::GetVertexTextureSpaceVectors(unsigned long x, unsigned long y, const GEVector*& s,
                                                 const GEVector*& t, const GEVector*& n) const
{
    s = GetVertexSVector(x, y);
    t = GetVertexTVector(x, y);
    n = GetVertexNormal(x, y);
}

void GETerrainMesh::GetVertexTextureSpaceVectors(unsigned long x, unsigned long y, GEVector& s, GEVector& t,
                                                 GEVector& n) const
{
    s = *GetVertexSVector(x, y);
    t = *GetVertexTVector(x, y);
    n = *GetVertexNormal(x, y);
}

void GETerrainMesh::SetTextureSet(unsigned long x, unsigned long y, unsigned long id, bool force)
{
    GETMVertex* v = At(x, y);
    // Ids are stored in one byte, so they must stay below 256. The corner formats are not touched
    // here.
    v->mTextureSetID[1] = uint8_t(id);
    if (force || v->mReferenceCount >= 2) v->mTextureSetID[0] = uint8_t(id);
}

// Sets are removed only by the destructor, so an id stays valid for the life of the mesh. Register
// a set once only, since the destructor deletes each entry.
long GETerrainMesh::RegisterTextureSet(GETextureSet* set, unsigned long& id)
{
    id = static_cast<unsigned long>(mTextureSets.size());
    mTextureSets.push_back(set);
    return 0;
}

void GETerrainMesh::MarkFogAround(unsigned long x, unsigned long y)
{
    for (long dy = -1; dy <= 1; ++dy)
        for (long dx = -1; dx <= 1; ++dx) {
            // At x = 0 the sum with -1 wraps to a huge unsigned value, which GetVertex rejects
            // like any other position off the grid.
            GETMVertex* v = GetVertex(x + dx, y + dy);
            if (v != nullptr && (v->mFlags & kgeTMFlagBeingDrawn) != 0) v->mFlags |= kgeTMFlagFOWDirty;
        }
    mUpdateFOW = true;
}

// The count is 0 for a point not yet seen, 1 for one seen earlier but not now, and viewers plus
// one while it is in sight. Two viewers coming and going give 0, 2, 3, 2, 1.
void GETerrainMesh::ReferenceVertex(unsigned long x, unsigned long y, long)
{
    GETMVertex* v = At(x, y);
    if ((v->mFlags & kgeTMFlagValidTile) == 0) {
        v->mReferenceCount = 0;
        return;
    }
    // A point already in sight needs no refresh, because SetTextureSet writes layer 0 as well
    // while the count is 2 or more.
    if (v->mReferenceCount >= 2) {
        ++v->mReferenceCount;
        return;
    }
    v->mReferenceCount = 2;
    const bool drawn = (v->mFlags & kgeTMFlagBeingDrawn) != 0;
    if (v->mTextureSetID[0] != v->mTextureSetID[1]) {
        // The id is copied before the format pass over the nine surrounding tiles, so that pass
        // meets the new id. All nine points exist because this point carries a valid tile.
        v->mTextureSetID[0] = v->mTextureSetID[1];
        for (long dy = -1; dy <= 1; ++dy)
            for (long dx = -1; dx <= 1; ++dx) GETextureSet::SetTextureFormat(this, x + dx, y + dy);
        if (drawn) SetIsDirty(true);
    }
    if (drawn) MarkFogAround(x, y);
}

// Layer 0 is left alone, which preserves what was last seen. Calls must pair with ReferenceVertex:
// one release too many takes a count of 1 to 0, the state of a point not yet seen.
void GETerrainMesh::DereferenceVertex(unsigned long x, unsigned long y)
{
    GETMVertex* v = At(x, y);
    // An unpaired release of a point never seen keeps it at 0.
    if (v->mReferenceCount > 0) --v->mReferenceCount;
    if (v->mReferenceCount <= 1 && (v->mFlags & kgeTMFlagBeingDrawn) != 0) MarkFogAround(x, y);
}

float GETerrainMesh::HeightOr(long x, long y, float otherwise) const
{
    // Negative coordinates become huge when cast, so they too yield the fallback height.
    const GETMVertex* v = GetVertex((unsigned long)x, (unsigned long)y);
    return v != nullptr ? v->mZ : otherwise;
}

void GETerrainMesh::ComputeVertexNormal(unsigned long x, unsigned long y)
{
    GETMVertex* v = At(x, y);
    const float z0 = v->mZ;
    const long ix = long(x), iy = long(y);
    // A missing neighbour takes this point's own height and so adds no slope of its own.
    auto H = [&](long dx, long dy) { return HeightOr(ix + dx, iy + dy, z0); };
    const float k = 0.70710677f;
    const float gx = H(-1, 0) - H(1, 0);
    const float gy = H(0, -1) - H(0, 1);
    const float d1 = H(-1, -1) - H(1, 1);
    const float d2 = H(-1, 1) - H(1, -1);
    // Sums height differences along x, y and both diagonals, the diagonals weighted by 1/√2. On a
    // slope rising 1 per x step this gives about (-4.83, 0, 5), close to the exact direction (-1,
    // 0, 1). The constant z also keeps the vector from having zero length.
    GEVector n(gx + k * d1 + k * d2, gy + k * d1 - k * d2, 5.0f);
    n.Normalize();
    v->mNormalIndex = n.GetQuantizedVersionIndex();
}

void GETerrainMesh::ComputeTextureSpaceVectors(const U2DPoint<unsigned long>& from, const U2DPoint<unsigned long>& to)
{
    ComputeTextureSpaceVectors(from.x, from.y, to.x, to.y);
}

// The upper bounds are exclusive and clamped to the grid. A point's height also enters the vectors
// of its direct neighbours, so after changing (x, y) the range has to run from (x - 1, y - 1) to
// (x + 2, y + 2).
void GETerrainMesh::ComputeTextureSpaceVectors(unsigned long fromX, unsigned long fromY, unsigned long toX,
                                               unsigned long toY)
{
    // With unit texture steps along x and y, a tile's tangent term is
    // (1, 0, dz along x) for S and (0, 1, dz along y) for T: the 2 x 2 system
    // of the edge vectors has determinant 1.
    const unsigned long n = mNumberOfPointRows;
    if (toX > n) toX = n;
    if (toY > n) toY = n;
    for (unsigned long y = fromY; y < toY; ++y)
        for (unsigned long x = fromX; x < toX; ++x) {
            GETMVertex* v = GetVertex(x, y);
            if (v == nullptr) continue;
            GEVector s(0.0f, 0.0f, 0.0f), t(0.0f, 0.0f, 0.0f);
            const float z = v->mZ;
            auto add = [&](float dzx, float dzy) {
                s += GEVector(1.0f, 0.0f, dzx);
                t += GEVector(0.0f, 1.0f, dzy);
            };
            // Each valid tile touching the point adds its edges that meet there; the validity test
            // must come first because GetZ is unchecked. With heights 0, 1, 3 along x and four
            // valid tiles, the x steps 1, 2, 1, 2 sum to (4, 0, 6), which normalises to the
            // direction (1, 0, 1.5).
            if (GetIsValidTile(x - 1, y - 1)) add(z - GetZ(x - 1, y), z - GetZ(x, y - 1));
            if (GetIsValidTile(x, y - 1)) add(GetZ(x + 1, y) - z, z - GetZ(x, y - 1));
            if (GetIsValidTile(x - 1, y)) add(z - GetZ(x - 1, y), GetZ(x, y + 1) - z);
            if (GetIsValidTile(x, y)) add(GetZ(x + 1, y) - z, GetZ(x, y + 1) - z);
            s.Normalize();
            t.Normalize();
            v->mSVectorIndex = s.GetQuantizedVersionIndex();
            v->mTVectorIndex = t.GetQuantizedVersionIndex();
        }
}

long GETerrainMesh::Save(FSFile& file) const
{
    const unsigned long n = mNumberOfPointRows;
    std::vector<uint8_t> bytes;
    // Reserves as if all slots were full. A 2 x 2 mesh has 25 slots, 21 of them with points, so
    // 608 bytes are reserved and 8 + 21 * 24 + 4 = 516 written.
    bytes.reserve(8 + size_t(n) * n * (kEntryBytes + 1));
    uint8_t head[8];
    uint8_t* p = head;
    PutU32(p, uint32_t(mWidth));
    PutU32(p, uint32_t(mHeight));
    bytes.insert(bytes.end(), head, head + 8);
    for (unsigned long i = 0; i < n * n; ++i) {
        const GETMVertex* v = mVertices[i];
        if (v == nullptr) {
            bytes.push_back(0);
            continue;
        }
        uint8_t e[kEntryBytes + 1];
        uint8_t* q = e;
        *q++ = 1;
        uint32_t zBits;
        static_assert(sizeof zBits == sizeof v->mZ);
        std::memcpy(&zBits, &v->mZ, 4);
        PutU32(q, zBits);
        PutU16(q, v->mSVectorIndex);
        PutU16(q, v->mTVectorIndex);
        PutU16(q, v->mNormalIndex);
        PutU16(q, v->mReferenceCount);
        for (unsigned layer = 0; layer < 2; ++layer) {
            *q++ = v->mTextureSetID[layer];
            *q++ = v->mBottomLeftFormat[layer];
            *q++ = v->mBottomRightFormat[layer];
            *q++ = v->mTopLeftFormat[layer];
            *q++ = v->mTopRightFormat[layer];
            // The tile flag sits between the two layers, at offset 17 of the 23 bytes after the
            // present byte, and Load must read it there. The drawn and fog flags are not saved,
            // nor are shore segments.
            if (layer == 0) *q++ = (v->mFlags & kgeTMFlagValidTile) != 0 ? 1 : 0;
        }
        bytes.insert(bytes.end(), e, e + sizeof e);
    }
    return file.Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
}

long GETerrainMesh::Load(unsigned long version, unsigned long revision, FSFile& file)
{
    // A negative expected size turns that comparison off.
    return Load(version, revision, file, -1, -1);
}

long GETerrainMesh::Load(unsigned long version, unsigned long revision, FSFile& file, long expectedWidth,
                         long expectedHeight)
{
    if (version == 0 || (version == 1 && revision < 101)) return 9;
    uint8_t head[8];
    long result = file.Read(head, 8);
    if (result != 0) return result;
    const uint8_t* p = head;
    const int32_t width = int32_t(GetU32(p));
    const int32_t height = int32_t(GetU32(p));
    // A saved mesh always has even sizes (CreateFlatMesh rounds them up).
    if (width < 0 || height < 0 || width % 2 != 0 || height % 2 != 0 ||
        uint64_t(width) + uint64_t(height) + 1 > kMaximumPointRows)
        return kBadSavedMesh;
    if ((expectedWidth >= 0 && width != expectedWidth) || (expectedHeight >= 0 && height != expectedHeight))
        return kBadSavedMesh;
    // Refusals up to here leave the existing mesh untouched. A failure after this point leaves the
    // new mesh flat or partly filled, so the caller must not treat it as loaded.
    CreateFlatMesh(width, height, 0.0f);
    const unsigned long n = mNumberOfPointRows;
    for (unsigned long i = 0; i < n * n; ++i) {
        uint8_t present = 0;
        result = file.Read(&present, 1);
        if (result != 0) return result;
        // A point whose entry is marked absent keeps the flat values CreateFlatMesh gave it.
        if (present == 0) continue;
        GETMVertex* v = mVertices[i];
        // An entry for a slot that has no point cannot come from a mesh of
        // this size.
        if (v == nullptr) return kBadSavedMesh;
        uint8_t e[kEntryBytes];
        result = file.Read(e, kEntryBytes);
        if (result != 0) return result;
        const uint8_t* q = e;
        const uint32_t zBits = GetU32(q);
        float z;
        std::memcpy(&z, &zBits, 4);
        if (FSCheckFloat(z, {-kMaximumHeight, kMaximumHeight}) != 0) return kBadSavedMesh;
        v->mZ = z;
        // Vectors are restored as saved, not recomputed from the heights.
        v->mSVectorIndex = GetU16(q);
        v->mTVectorIndex = GetU16(q);
        v->mNormalIndex = GetU16(q);
        v->mReferenceCount = GetU16(q);
        for (unsigned layer = 0; layer < 2; ++layer) {
            // Ids are taken as they stand; GetRegisteredTextureSet returns null for one beyond the
            // registered sets.
            v->mTextureSetID[layer] = *q++;
            v->mBottomLeftFormat[layer] = *q++;
            v->mBottomRightFormat[layer] = *q++;
            v->mTopLeftFormat[layer] = *q++;
            v->mTopRightFormat[layer] = *q++;
            // Assigns the whole flag byte, so the loaded point starts neither drawn nor fog dirty.
            // A byte other than 1 means no valid tile.
            if (layer == 0) v->mFlags = *q++ == 1 ? kgeTMFlagValidTile : 0;
        }
    }
    return 0;
}
