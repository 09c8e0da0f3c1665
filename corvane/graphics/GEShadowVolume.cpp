/*
 * Builds, compares, loads, saves and checks the edges of a shadow volume, and ties each volume to
 * the registry of per-screen interfaces. Both loaders parse into a local list and swap it into the
 * volume at the end. They take indices and counts as stored; Check compares them with a mesh's
 * sizes, so it belongs after a load and before the indices are used. Save writes the 12-byte
 * record form, whichever form was loaded.
 */
#include "corvane/graphics/GEShadowVolume.h"

#include "corvane/graphics/GEModelStream.h"
#include "corvane/graphics/GERasterizer.h"

using namespace GEModelStream;

// mPolygon and mWinding are parallel: the same slot in both describes one triangle, and
// mPolygonCount is the next free slot.
void GESVEdge::AddPolygon(unsigned short polygon, bool winding)
{
    if (mPolygonCount >= 2) return;
    mPolygon[mPolygonCount] = polygon;
    mWinding[mPolygonCount] = winding ? 1 : 0;
    ++mPolygonCount;
}

// Edge 3-7 matches 7-3 with sameDirection false. An edge whose two vertices are equal meets the
// first test and so reports the same direction.
bool GESVEdge::GetIsSameEdge(const GESVEdge& other, bool& sameDirection) const
{
    if (mVertex1 == other.mVertex1 && mVertex2 == other.mVertex2) {
        sameDirection = true;
        return true;
    }
    if (mVertex1 == other.mVertex2 && mVertex2 == other.mVertex1) {
        sameDirection = false;
        return true;
    }
    return false;
}

// Stricter than GetIsSameEdge: vertex order, slot order and the contents of unused slots all
// count, so 3-7 and 7-3 differ here. Windings are compared as raw bytes, so 1 and 2 differ
// although GetWinding gives true for both.
bool GESVEdge::operator==(const GESVEdge& o) const
{
    return mWinding[0] == o.mWinding[0] && mPolygon[0] == o.mPolygon[0] && mWinding[1] == o.mWinding[1] &&
           mPolygon[1] == o.mPolygon[1] && mVertex1 == o.mVertex1 && mVertex2 == o.mVertex2 &&
           mPolygonCount == o.mPolygonCount;
}

// Needs 12 writable bytes at out. Fields are placed one by one at fixed offsets, so the record
// does not depend on how the compiler lays out the class. Import must mirror any change, and
// kSavedSize must match.
void GESVEdge::Export(unsigned char* out) const
{
    GEByteOrder::PutU16(out, mPolygon[0]);
    GEByteOrder::PutU16(out + 2, mPolygon[1]);
    out[4] = mWinding[0];
    out[5] = mWinding[1];
    GEByteOrder::PutU16(out + 6, mVertex1);
    GEByteOrder::PutU16(out + 8, mVertex2);
    GEByteOrder::PutU16(out + 10, mPolygonCount);
}

// Copies the polygon count unchecked, so it can exceed the two slots until Check has passed the
// edge.
void GESVEdge::Import(const unsigned char* in)
{
    mPolygon[0] = GEByteOrder::GetU16(in);
    mPolygon[1] = GEByteOrder::GetU16(in + 2);
    mWinding[0] = in[4];
    mWinding[1] = in[5];
    mVertex1 = GEByteOrder::GetU16(in + 6);
    mVertex2 = GEByteOrder::GetU16(in + 8);
    mPolygonCount = GEByteOrder::GetU16(in + 10);
}

// An edge with both triangles listed takes 2 + 2 + 2 + 4 + 2 * 3 = 16 bytes. A failure partway
// leaves the edge half filled; LoadLegacy4x then drops it along with its local list.
long GESVEdge::Load(FSFileSpec& file)
{
    std::uint16_t v1 = 0, v2 = 0, count = 0;
    std::uint32_t listed = 0;
    long result = ReadU16(file, v1);
    if (result == 0) result = ReadU16(file, v2);
    if (result == 0) result = ReadU16(file, count);
    if (result == 0) result = ReadU32(file, listed);
    if (result != 0) return result;
    mVertex1 = v1;
    mVertex2 = v2;
    mPolygonCount = count;
    // Keeps the loop inside the two-element arrays. The stored polygon count is a separate field
    // and is not derived from this length.
    if (listed > 2) listed = 2;
    for (std::uint32_t i = 0; i < listed; ++i) {
        std::uint16_t polygon = 0;
        std::uint8_t winding = 0;
        result = ReadU16(file, polygon);
        if (result == 0) result = ReadU8(file, winding);
        if (result != 0) return result;
        mPolygon[i] = polygon;
        mWinding[i] = winding;
    }
    return 0;
}

GEShadowVolumeInterface::GEShadowVolumeInterface(GERasterizer* rasterizer, unsigned long screen)
    : mRasterizer(rasterizer), mScreenIndex(screen)
{
}

// The base part is default-constructed rather than copied. The pointers are copied as they are, so
// both objects refer to the same model, frames and rasterizer. A new field has to be added here
// and in operator=.
GEShadowVolumeInterface::GEShadowVolumeInterface(const GEShadowVolumeInterface& o)
    : GERasterizerInterface(), mTemporaryModel(o.mTemporaryModel), mTemporaryCurrent(o.mTemporaryCurrent),
      mTemporaryNext(o.mTemporaryNext), mRasterizer(o.mRasterizer), mTemporaryLocalToWorld(o.mTemporaryLocalToWorld),
      mTemporaryScaledLight(o.mTemporaryScaledLight), mIndexCount(o.mIndexCount), mVertexCount(o.mVertexCount),
      mIndexStart(o.mIndexStart), mVertexStart(o.mVertexStart), mVertexIndexOffset(o.mVertexIndexOffset),
      mPolygonCount(o.mPolygonCount), mScreenIndex(o.mScreenIndex), mTemporaryFraction(o.mTemporaryFraction),
      mTemporaryCanInterpolate(o.mTemporaryCanInterpolate)
{
}

GEShadowVolumeInterface& GEShadowVolumeInterface::operator=(const GEShadowVolumeInterface& o)
{
    if (this == &o) return *this;
    mTemporaryModel = o.mTemporaryModel;
    mTemporaryCurrent = o.mTemporaryCurrent;
    mTemporaryNext = o.mTemporaryNext;
    mRasterizer = o.mRasterizer;
    mTemporaryLocalToWorld = o.mTemporaryLocalToWorld;
    mTemporaryScaledLight = o.mTemporaryScaledLight;
    mIndexCount = o.mIndexCount;
    mVertexCount = o.mVertexCount;
    mIndexStart = o.mIndexStart;
    mVertexStart = o.mVertexStart;
    mVertexIndexOffset = o.mVertexIndexOffset;
    mPolygonCount = o.mPolygonCount;
    mScreenIndex = o.mScreenIndex;
    mTemporaryFraction = o.mTemporaryFraction;
    mTemporaryCanInterpolate = o.mTemporaryCanInterpolate;
    return *this;
}

// The index offset starts equal to the vertex start and can be moved later with
// SetVertexIndexOffset. The two buffer pointers are not used at this level.
void GEShadowVolumeInterface::PrepareData(void*, void*, unsigned long indexStart, unsigned long vertexStart)
{
    mPolygonCount = 0;
    mIndexCount = 0;
    mVertexCount = 0;
    mIndexStart = indexStart;
    mVertexStart = vertexStart;
    mVertexIndexOffset = vertexStart;
}

GEShadowVolumeInterfaceManager* GEShadowVolume::GetInterfaceManager()
{
    // Lives for the whole process; holds no references on the volumes.
    static GEShadowVolumeInterfaceManager* const manager = new GEShadowVolumeInterfaceManager(false);
    return manager;
}

// Forces the manager into existence during static initialization. Code running in another static
// initializer may still see this pointer as null, which is why the constructor and destructor call
// GetInterfaceManager() instead.
GEShadowVolumeInterfaceManager* const GEShadowVolume::sInterfaceManager = GEShadowVolume::GetInterfaceManager();

// The map is created in the initializer list, before registration, so the manager does not receive
// an owner without a map.
GEShadowVolume::GEShadowVolume() : mInterfaceMap(new GEShadowVolumeInterfaceMap(this))
{
    GetInterfaceManager()->RegisterOwner(this);
}

GEShadowVolume::~GEShadowVolume()
{
    // Unregister first: the manager must not keep an owner whose map is already gone.
    GetInterfaceManager()->UnregisterOwner(this);
    delete mInterfaceMap;
}

GEShadowVolume& GEShadowVolume::operator=(const GEShadowVolume& other)
{
    if (this == &other) return *this;
    // Existing interfaces belong to the old edges, so they are dropped and an empty map takes
    // their place. The base class is not assigned, so this object's reference count is left alone.
    mInterfaceMap->RemoveAllInterfaces();
    delete mInterfaceMap;
    mInterfaceMap = new GEShadowVolumeInterfaceMap(this);
    mEdges = other.mEdges;
    return *this;
}

void GEShadowVolume::AddEdgeList(const std::vector<GESVEdge>& edges) { mEdges = edges; }

long GEShadowVolume::Load(FSFileSpec& file)
{
    std::uint32_t count = 0;
    long result = ReadU32(file, count);
    if (result != 0) return result;
    if (!Fits(file, count, GESVEdge::kSavedSize)) return kBadFile;
    // Widened before the multiplication, so a 64-bit size_t does not wrap at 32 bits. The count
    // has already been checked against the file; 3 edges need 36 bytes.
    std::vector<unsigned char> block(static_cast<size_t>(count) * GESVEdge::kSavedSize);
    result = ReadBytes(file, block.data(), static_cast<unsigned long>(block.size()));
    if (result != 0) return result;
    std::vector<GESVEdge> edges(count);
    for (std::uint32_t i = 0; i < count; ++i) edges[i].Import(block.data() + i * GESVEdge::kSavedSize);
    mEdges.swap(edges);
    return 0;
}

long GEShadowVolume::LoadLegacy4x(FSFileSpec& file)
{
    std::uint32_t count = 0;
    long result = ReadU32(file, count);
    if (result != 0) return result;
    // The smallest legacy edge is 10 bytes.
    if (!Fits(file, count, 10)) return kBadFile;
    std::vector<GESVEdge> edges;
    edges.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        GESVEdge edge;
        result = edge.Load(file);
        if (result != 0) return result;
        edges.push_back(edge);
    }
    mEdges.swap(edges);
    return 0;
}

long GEShadowVolume::Save(FSFile& file) const
{
    long result = WriteU32(file, static_cast<std::uint32_t>(mEdges.size()));
    // An empty list is saved as its count alone, with no record block.
    if (result != 0 || mEdges.empty()) return result;
    std::vector<unsigned char> block(mEdges.size() * GESVEdge::kSavedSize);
    for (size_t i = 0; i < mEdges.size(); ++i) mEdges[i].Export(block.data() + i * GESVEdge::kSavedSize);
    return file.Write(block.data(), static_cast<unsigned long>(block.size()));
}

long GEShadowVolume::Check(unsigned long polygonCount, unsigned long vertexCount) const
{
    for (const GESVEdge& e : mEdges) {
        // Tested before the slot loop, which would otherwise read past the two slots.
        if (e.GetPolygonCount() > 2) return kBadFile;
        // Indices count from 0, so 100 vertices allow 0 to 99. The default vertex 0xFFFF thus
        // fails for any mesh of up to 65535 vertices.
        if (e.GetVertex1() >= vertexCount || e.GetVertex2() >= vertexCount) return kBadFile;
        for (unsigned short s = 0; s < e.GetPolygonCount(); ++s)
            if (e.GetPolygonIndex(s) >= polygonCount) return kBadFile;
    }
    return 0;
}
