#pragma once
// The edge list from which a model's stencil shadow is drawn: every edge of
// one level of detail's triangle mesh with the (at most two) triangles that
// share it and the direction each of them runs along it. The display plug-in
// keeps its per-screen work in a GEShadowVolumeInterface, one per volume,
// rasterizer and screen.

#include <vector>

#include "corvane/graphics/GEInterfaceManager.h"
#include "corvane/graphics/GERasterizerInterface.h"
#include "corvane/util/UReferenceCounter.h"

class FSFile;
class FSFileSpec;
class GEMFrameArray;
class GEModel;
class GERasterizer;
class GEShadowVolume;
class GETransformation;
class GEVector;

// One edge; also the 12-byte record of the saved edge block.
class GESVEdge {
public:
    static constexpr unsigned long kSavedSize = 12;

    GESVEdge() = default;
    GESVEdge(const GESVEdge&) = default;
    GESVEdge& operator=(const GESVEdge&) = default;

    // Stores the triangle in the next free slot; a third one is ignored.
    void AddPolygon(unsigned short polygon, bool winding);
    unsigned short GetPolygonCount() const { return mPolygonCount; }
    unsigned short GetPolygonIndex(unsigned short slot) const { return mPolygon[slot]; }
    bool GetWinding(unsigned short slot) const { return mWinding[slot] != 0; }
    unsigned short GetVertex1() const { return mVertex1; }
    unsigned short GetVertex2() const { return mVertex2; }
    void SetVertex1(unsigned short v) { mVertex1 = v; }
    void SetVertex2(unsigned short v) { mVertex2 = v; }

    // True when both edges join the same two vertices; sameDirection then
    // says whether they run the same way (left alone otherwise).
    bool GetIsSameEdge(const GESVEdge& other, bool& sameDirection) const;
    bool operator==(const GESVEdge& other) const;
    bool operator!=(const GESVEdge& other) const { return !(*this == other); }

    // The older per-edge saved form: u16 vertex 1, u16 vertex 2, u16 polygon
    // count, u32 list length (a length above 2 is taken as 2), then per
    // listed polygon a u16 index and a u8 winding.
    long Load(FSFileSpec& file);

    // The 12-byte record.
    void Export(unsigned char* out) const;
    void Import(const unsigned char* in);

private:
    unsigned short mPolygon[2] = {0, 0};
    unsigned char mWinding[2] = {0, 0};
    unsigned short mVertex1 = 0xFFFF;
    unsigned short mVertex2 = 0xFFFF;
    unsigned short mPolygonCount = 0;
};

// The display plug-in's per-screen work for one volume.
class GEShadowVolumeInterface : public GERasterizerInterface {
public:
    GEShadowVolumeInterface(GERasterizer* rasterizer, unsigned long screen);
    GEShadowVolumeInterface(const GEShadowVolumeInterface& other);
    GEShadowVolumeInterface& operator=(const GEShadowVolumeInterface& other);

    GERasterizer* GetRasterizer() override { return mRasterizer; }
    unsigned long GetScreenIndex() override { return mScreenIndex; }

    // Closes an extruded edge with two triangles from four buffer indices.
    virtual void AddPolygons(unsigned long* const edgeVertices, bool winding) = 0;
    // Writes a vertex and its extrusion; the new vertex count.
    virtual unsigned long GetVertexIndices(unsigned long vertex, unsigned long& first, unsigned long& second) = 0;
    // Starts a volume's data at the given buffer slots; counters to 0.
    virtual void PrepareData(void* indexData, void* vertexData, unsigned long indexStart, unsigned long vertexStart);

    void SetTemporaryModel(GEModel* model) { mTemporaryModel = model; }
    void SetTemporaryVertexArrayCurrent(GEMFrameArray* frame) { mTemporaryCurrent = frame; }
    void SetTemporaryVertexArrayNext(GEMFrameArray* frame) { mTemporaryNext = frame; }
    void SetTemporaryLocalToWorld(GETransformation* t) { mTemporaryLocalToWorld = t; }
    void SetTemporaryScaledLightSource(GEVector* v) { mTemporaryScaledLight = v; }
    void SetTemporaryFractionalFrame(float f) { mTemporaryFraction = f; }
    void SetTemporaryCanInterpolate(bool b) { mTemporaryCanInterpolate = b; }
    void SetVertexIndexOffset(unsigned long offset) { mVertexIndexOffset = offset; }
    unsigned long GetIndexCount() const { return mIndexCount; }
    unsigned long GetVertexCount() const { return mVertexCount; }
    unsigned long GetPolyCount() const { return mPolygonCount; }
    unsigned long GetIndexStart() const { return mIndexStart; }
    unsigned long GetVertexStart() const { return mVertexStart; }
    unsigned long GetVertexIndexOffset() const { return mVertexIndexOffset; }

    // The rasterizer's CreateShadowVolumeInterface(volume, screen).
    template <typename Rasterizer = GERasterizer>
    static GEShadowVolumeInterface* CreateInterface(GEShadowVolume* volume, Rasterizer* rasterizer,
                                                    unsigned long screen)
    {
        return rasterizer->CreateShadowVolumeInterface(volume, screen);
    }

protected:
    ~GEShadowVolumeInterface() override = default;

    GEModel* mTemporaryModel = nullptr;
    GEMFrameArray* mTemporaryCurrent = nullptr;
    GEMFrameArray* mTemporaryNext = nullptr;
    GERasterizer* mRasterizer;
    GETransformation* mTemporaryLocalToWorld = nullptr;
    GEVector* mTemporaryScaledLight = nullptr;
    unsigned long mIndexCount = 0;
    unsigned long mVertexCount = 0;
    unsigned long mIndexStart = 0;
    unsigned long mVertexStart = 0;
    unsigned long mVertexIndexOffset = 0;
    unsigned long mPolygonCount = 0;
    unsigned long mScreenIndex;
    float mTemporaryFraction = 0.0f;
    bool mTemporaryCanInterpolate = false;
};

using GEShadowVolumeInterfaceMap = GEInterfaceMap<GEShadowVolume, GEShadowVolumeInterface>;
using GEShadowVolumeInterfaceManager = GEInterfaceManager<GEShadowVolume, GEShadowVolumeInterface>;

class GEShadowVolume : public UReferenceCounter {
public:
    // Count 1, no edges, registered with the shadow volumes' interface
    // manager (which holds no reference).
    GEShadowVolume();
    // Copying by construction is not offered; assignment is a deep copy.
    GEShadowVolume(const GEShadowVolume&) = delete;
    // Drops this volume's interfaces and takes a copy of other's edges.
    GEShadowVolume& operator=(const GEShadowVolume& other);

    // Replaces the edges by a copy of the list.
    void AddEdgeList(const std::vector<GESVEdge>& edges);
    GESVEdge* GetEdgeList() { return mEdges.empty() ? nullptr : mEdges.data(); }
    const GESVEdge* GetEdgeList() const { return mEdges.empty() ? nullptr : mEdges.data(); }
    unsigned long GetEdgeCount() const { return static_cast<unsigned long>(mEdges.size()); }
    GEShadowVolumeInterfaceMap* GetInterfaceMap() const { return mInterfaceMap; }
    // The shadow volumes' interface registry (holds no references); made on
    // first use and kept for the whole process.
    static GEShadowVolumeInterfaceManager* GetInterfaceManager();
    static GEShadowVolumeInterfaceManager* const sInterfaceManager;

    bool operator==(const GEShadowVolume& other) const { return mEdges == other.mEdges; }
    bool operator!=(const GEShadowVolume& other) const { return !(*this == other); }

    // The current saved form: u32 edge count, then the 12-byte records. A
    // count that the bytes left in the file cannot hold gives 9 before any
    // allocation. The edges are replaced only when the load succeeds.
    long Load(FSFileSpec& file);
    // The older per-edge form, with the same count check.
    long LoadLegacy4x(FSFileSpec& file);
    long Save(FSFile& file) const;

    // 12 per edge + 8.
    unsigned long SizeOf() const { return 12 * GetEdgeCount() + 8; }

    // 0 when every edge names existing triangles (below polygonCount) and
    // vertices (below vertexCount) and has at most 2 triangles, else 9.
    long Check(unsigned long polygonCount, unsigned long vertexCount) const;

protected:
    ~GEShadowVolume() override;

private:
    GEShadowVolumeInterfaceMap* mInterfaceMap;
    std::vector<GESVEdge> mEdges;
};
