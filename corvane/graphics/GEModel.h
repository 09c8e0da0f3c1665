#pragma once
// The engine's 3D model: an animated, textured triangle mesh with per-frame
// positions and normals, materials that split it into draw ranges, levels of
// detail, named tag points that follow the animation, per-frame bounding
// volumes, a shadow-volume edge list, bump-map tangents and a tree of
// sub-models.
//
// A vertex's position in frame f is points[frame f's point index of it]; its
// normal a quantised vector index; its texture coordinates and colour are the
// same in every frame. A triangle's corners count from the first vertex of
// the material whose range at that level holds it. A frame listed in the
// frame-skip table (frame -> signed offset) shares the vertex, tag-point and
// bump-map arrays of frame + offset.
//
// Models are created and shared by GEModelManager, filled from ".cem" files,
// and read by the game and the display plug-in. Everything here runs without
// a rasterizer. A model has no lock: the manager's lock covers creation,
// loading and removal.

#include <cstdint>
#include <map>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEBoundingBox.h"
#include "corvane/graphics/GEMaterial.h"
#include "corvane/graphics/GEOptimizedModelInterface.h"
#include "corvane/graphics/GEPolygonArray.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/util/UReferenceCounter.h"
#include "corvane/util/UWideString.h"

class FSFile;
class FSFileSpec;
class GECachedRenderData;
class GEModelManager;
class GEShadowVolume;
class GETexture;

// One frame's vertex entries (point index, normal index) and the normals of
// level 0's triangles in that frame.
class GEMFrameArray {
public:
    struct Data {
        std::uint16_t mPointIndex = 0;
        std::uint16_t mNormalIndex = 0;
    };

    GEMFrameArray(unsigned long vertexCount, unsigned long polygonCount);
    explicit GEMFrameArray(const GEMFrameArray* other);
    GEMFrameArray(const GEMFrameArray&) = delete;
    GEMFrameArray& operator=(const GEMFrameArray&) = delete;
    virtual ~GEMFrameArray() = default;
    void CopyFrom(const GEMFrameArray* other);

    unsigned short GetPointIndex(unsigned long v) const { return mData[v].mPointIndex; }
    void SetPointIndex(unsigned long v, unsigned short i) { mData[v].mPointIndex = i; }
    unsigned short GetNormalIndex(unsigned long v) const { return mData[v].mNormalIndex; }
    void SetNormalIndex(unsigned long v, unsigned short i) { mData[v].mNormalIndex = i; }
    unsigned short GetPolyNormalIndex(unsigned long p) const { return mPolyNormals[p]; }
    void SetPolyNormalIndex(unsigned long p, unsigned short i) { mPolyNormals[p] = i; }
    const GEVector& GetNormal(unsigned long v) const { return *GEVector::GetQuantizedVector(mData[v].mNormalIndex); }
    const GEVector& GetPolyNormal(unsigned long p) const { return *GEVector::GetQuantizedVector(mPolyNormals[p]); }
    void SetNormal(unsigned long v, const GEVector& n) { mData[v].mNormalIndex = n.GetQuantizedVersionIndex(); }
    void SetPolyNormal(unsigned long p, const GEVector& n) { mPolyNormals[p] = n.GetQuantizedVersionIndex(); }

    unsigned long GetSize() const { return static_cast<unsigned long>(mData.size()); }
    unsigned long GetPolyCount() const { return static_cast<unsigned long>(mPolyNormals.size()); }
    Data* GetData() { return mData.data(); }
    const Data* GetData() const { return mData.data(); }
    std::uint16_t* GetPolyNormalData() { return mPolyNormals.data(); }
    const std::uint16_t* GetPolyNormalData() const { return mPolyNormals.data(); }
    unsigned long GetSizeOf() const { return 2 * GetPolyCount() + 4 * GetSize() + 16; }

    // For the level-of-detail and ordering steps.
    void Resize(unsigned long vertexCount, unsigned long polygonCount)
    {
        mData.resize(vertexCount);
        mPolyNormals.resize(polygonCount, GEVector::kZeroVectorIndex);
    }

private:
    std::vector<Data> mData;
    std::vector<std::uint16_t> mPolyNormals;
};

// One frame's tangents along texture u (S) and v (T), as quantised indices.
class GEMBumpmapArray {
public:
    struct Data {
        std::uint16_t mS = 0;
        std::uint16_t mT = 0;
    };

    explicit GEMBumpmapArray(unsigned long count) : mData(count) {}
    explicit GEMBumpmapArray(const GEMBumpmapArray* other) : mData(other->mData) {}
    GEMBumpmapArray(const GEMBumpmapArray&) = delete;
    GEMBumpmapArray& operator=(const GEMBumpmapArray&) = delete;
    virtual ~GEMBumpmapArray() = default;
    void CopyFrom(const GEMBumpmapArray* other) { mData = other->mData; }

    void GetVectorIndicies(unsigned long v, unsigned short& s, unsigned short& t) const
    {
        s = mData[v].mS;
        t = mData[v].mT;
    }
    void GetVectors(unsigned long v, const GEVector*& s, const GEVector*& t) const
    {
        s = GEVector::GetQuantizedVector(mData[v].mS);
        t = GEVector::GetQuantizedVector(mData[v].mT);
    }
    void GetVectors(unsigned long v, GEVector& s, GEVector& t) const
    {
        s = *GEVector::GetQuantizedVector(mData[v].mS);
        t = *GEVector::GetQuantizedVector(mData[v].mT);
    }
    void SetSVector(unsigned long v, const GEVector& s) { mData[v].mS = s.GetQuantizedVersionIndex(); }
    void SetTVector(unsigned long v, const GEVector& t) { mData[v].mT = t.GetQuantizedVersionIndex(); }
    void SetSVectorIndex(unsigned long v, unsigned short i) { mData[v].mS = i; }
    void SetTVectorIndex(unsigned long v, unsigned short i) { mData[v].mT = i; }
    unsigned long GetSize() const { return static_cast<unsigned long>(mData.size()); }
    Data* GetData() { return mData.data(); }
    const Data* GetData() const { return mData.data(); }
    unsigned long GetSizeOf() const { return 4 * GetSize() + 8; }
    void Resize(unsigned long count) { mData.resize(count); }

private:
    std::vector<Data> mData;
};

// The frame-independent vertex data: eight texture coordinate pairs and a
// colour 0xAARRGGBB (alpha is the opacity) per vertex; 68 bytes saved.
class GEMVertexArray {
public:
    static constexpr unsigned long kStageCount = 8;
    static constexpr unsigned long kSavedSize = 68;

    struct Data {
        GETextureCoordinate mUV[kStageCount];
        std::uint32_t mColor = 0xFFFFFFFFu;
    };

    explicit GEMVertexArray(unsigned long count) : mData(count) {}
    explicit GEMVertexArray(const GEMVertexArray* other) : mData(other->mData) {}
    GEMVertexArray(const GEMVertexArray&) = delete;
    GEMVertexArray& operator=(const GEMVertexArray&) = delete;
    virtual ~GEMVertexArray() = default;
    void CopyFrom(const GEMVertexArray* other) { mData = other->mData; }

    std::uint32_t GetColor(unsigned long v) const { return mData[v].mColor; }
    void GetColor(unsigned long v, GEColor& out) const;
    float GetOpacity(unsigned long v) const;
    void SetColor(unsigned long v, const GEColor& color);
    void SetOpacity(unsigned long v, float opacity);
    void SetColorAndOpacity(unsigned long v, const GEColor& color, float opacity);
    void SetPackedColor(unsigned long v, std::uint32_t color) { mData[v].mColor = color; }
    GETextureCoordinate& GetUV(unsigned long v, unsigned long stage) { return mData[v].mUV[stage]; }
    const GETextureCoordinate& GetUV(unsigned long v, unsigned long stage) const { return mData[v].mUV[stage]; }
    void SetUV(unsigned long v, unsigned long stage, const GETextureCoordinate& uv) { mData[v].mUV[stage] = uv; }
    unsigned long GetSize() const { return static_cast<unsigned long>(mData.size()); }
    Data* GetData() { return mData.data(); }
    const Data* GetData() const { return mData.data(); }
    unsigned long GetSizeOf() const { return kSavedSize * GetSize() + 8; }
    void Resize(unsigned long count) { mData.resize(count); }

    // The 68-byte saved record.
    static void Export(const Data& d, unsigned char* out);
    static void Import(Data& d, const unsigned char* in);

private:
    std::vector<Data> mData;
};

// A vertex with lighting colours; kept for tools, no model stores it.
class GEVertex {
public:
    GEVertex() = default;
    virtual ~GEVertex() = default;
    GEColor mDiffuse{1, 1, 1};
    GEColor mSpecular{1, 1, 1};
    GEColor mPrelitDiffuse{1, 1, 1};
    float mShininess = 1.0f;
    std::uint32_t mPointIndex = 0;
};

class GEModel : public UReferenceCounter {
public:
    struct GEMTagPointData {
        GEModel* mModel;
        unsigned long mIndex;
    };

    // The deepest nesting of sub-models a file may hold.
    static constexpr unsigned long kMaxSubModelDepth = 16;
    // Point indices and corners are 16-bit.
    static constexpr unsigned long kMaxPoints = 65536;
    static constexpr unsigned long kMaxRangeVertices = 65536;

    // ---------------------------------------------------------- counting
    // The release users call: a model listed by the model manager is handed
    // to the manager when only the manager's and the interface manager's
    // references would remain.
    void Dereference();

    // ---------------------------------------------------------- files
    // Reads one model record (with its sub-models) from the file's position.
    // 0, or: 4 not open, 8 out of memory, 9 not a model / bad version / bad
    // counts or indices, 18 cut short; the position then goes back.
    virtual long Load(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, bool prepareForBumpmapping,
                      bool loadIntoMemory);
    // Writes the record as version 5.0 (preparing a root model first).
    virtual long Save(FSFileSpec& file);
    void SaveData(FSFileSpec&) {}

    // ---------------------------------------------------------- accessors
    unsigned short GetMajorVersion() const { return mMajorVersion; }
    unsigned short GetMinorVersion() const { return mMinorVersion; }
    GEModelInterfaceMap* GetInterfaceMap() const { return mInterfaceMap; }
    // Every model's interface map, holding one reference on each model; it
    // lives for the whole process. (Static initialisers of other files call
    // GetInterfaceManager, which makes it on first use.)
    static GEModelInterfaceManager* GetInterfaceManager();
    static GEModelInterfaceManager* const sInterfaceManager;

    const GEBoundingBox& GetBoundingBox(unsigned long frame) const { return mBoundingBoxes[frame]; }
    float GetBoundingRadius(unsigned long frame) const { return mBoundingRadii[frame]; }
    const GE3DPoint& GetCenterPoint() const { return mCenter; }
    const UWideString& GetName() const { return mName; }
    GEModel* GetParentModel() const { return mParent; }
    const GE3DPoint& GetPoint(unsigned long i) const { return mPoints[i]; }
    GE3DPoint* GetPointArray() { return mPoints.data(); }
    const GE3DPoint* GetPointArray() const { return mPoints.data(); }
    unsigned long GetPointCount() const { return mPointCount; }
    unsigned long GetVertexCount() const { return mVertexCount; }
    GEMVertexArray* GetVertexData() const { return mVertexArray; }
    unsigned long GetPolygonCount() const { return mPolygonCount; }
    // The sum over materials of their range lengths at that level.
    unsigned long GetPolygonCount(unsigned long lod) const;
    GEPolygonArray* GetPolygonIndexArray(unsigned long lod) const { return mPolygonArrays[lod]; }
    GEMaterial* GetMaterial(unsigned long i) const { return mMaterials[i]; }
    unsigned long GetMaterialCount() const { return mMaterialCount; }
    unsigned long GetFrameCount() const { return mFrameCount; }
    GEMFrameArray* GetFrameData(unsigned long frame) const { return mFrameArrays[frame]; }
    GEMBumpmapArray* GetBumpmapData(unsigned long frame) const
    {
        return mBumpmapArrays.empty() ? nullptr : mBumpmapArrays[frame];
    }
    unsigned long GetLODCount() const { return mLODCount; }
    GEModel* GetSubModel(unsigned long i) const { return mSubModels[i]; }
    unsigned long GetSubModelCount() const { return mSubModelCount; }
    unsigned long GetTagPointCount() const { return mTagPointCount; }
    const UWideString& GetTagPointName(unsigned long i) const { return mTagPointNames[i]; }
    const GE3DPoint& GetTagPoint(unsigned long i) const { return mCurrentTagPoints[i]; }
    const GE3DPoint& GetTagPoint(unsigned long i, unsigned long frame) const { return mTagPoints[frame][i]; }
    const GE3DPoint* GetTagPointList() const { return mCurrentTagPoints; }
    const GETransformation& GetInternalTransform(unsigned long frame) const { return mInternalTransforms[frame]; }
    const UWideString& GetTextureFilename(unsigned long material) const { return mTextureFileNames[material]; }
    bool GetTransformChanges(unsigned long frame) const { return mTransformChanges[frame] != 0; }
    float GetModelHeight() const { return mModelHeight; }
    float GetModelWidth() const { return mModelWidth; }
    float GetModelOpacity() const { return mModelOpacity; }
    bool GetIsPreparedForBumpmapping() const { return mPreparedForBumpmapping; }
    bool GetIsManagedByModelManager() const { return mManagedByModelManager; }
    bool GetShouldDraw() const { return mShouldDraw; }
    bool GetClipToPlane(unsigned long plane) const { return mClipToPlane[plane]; }
    float GetFractionalFramePosition() const { return mFractionalFramePosition; }
    unsigned long GetNumberOfSkippedFrames() const { return static_cast<unsigned long>(mSkippedFrames.size()); }
    GEModelManager* GetModelManager() const { return mModelManager; }
    // True, with the replacement frame, for a frame in the skip table; the
    // out value is left alone otherwise.
    bool GetWasFrameSkipped(unsigned long frame, unsigned long& replacement) const;

    unsigned long GetGraphicsCurrentFrame() const { return mGraphicsCurrentFrame; }
    unsigned long GetGraphicsNextFrame() const { return mGraphicsNextFrame; }
    unsigned long GetGraphicsCurrentLODIndex() const { return mGraphicsCurrentLOD; }
    float GetGraphicsScale() const { return mGraphicsScale; }
    const GETransformation& GetGraphicsTransform() const { return mGraphicsTransform; }
    const GETransformation& GetGraphicsPreModelTransform() const { return mGraphicsPreModelTransform; }
    const GETransformation& GetGraphicsPostModelTransform() const { return mGraphicsPostModelTransform; }
    const GEBoundingBox& GetGraphicsBoundingBox() const { return *mGraphicsBoundingBox; }
    float GetGraphicsBoundingRadius() const { return mBoundingRadii[mGraphicsCurrentFrame]; }
    const GETransformation& GetGraphicsInternalTransform() const
    {
        return mInternalTransforms[mGraphicsCurrentFrame];
    }

    // The shadow volume of that level, built first when there is none.
    GEShadowVolume* GetShadowVolume(unsigned long lod);
    // The volume held, or null (never builds one).
    GEShadowVolume* GetExistingShadowVolume() const { return mShadowVolume; }

    unsigned long GetPolygonCountOfHierarchy(unsigned long lod) const;
    unsigned long GetVertexCountOfHierarchy() const;

    void SetPoint(unsigned long i, const GE3DPoint& p) { mPoints[i] = p; }
    void SetTagPoint(unsigned long i, const GE3DPoint& p) { mCurrentTagPoints[i] = p; }
    void SetTagPoint(unsigned long frame, unsigned long i, const GE3DPoint& p) { mTagPoints[frame][i] = p; }
    void SetTagPointName(const UWideString& name, unsigned long i) { mTagPointNames[i] = name; }
    void SetTextureFilename(const UWideString& name, unsigned long material) { mTextureFileNames[material] = name; }
    void SetInternalTransform(unsigned long frame, const GETransformation& t) { mInternalTransforms[frame] = t; }
    void SetClipToPlane(unsigned long plane, bool clip) { mClipToPlane[plane] = clip; }
    void SetShouldDraw(bool draw) { mShouldDraw = draw; }
    void SetGraphicsScale(float scale) { mGraphicsScale = scale; }
    void SetGraphicsPreModelTransform(const GETransformation& t) { mGraphicsPreModelTransform = t; }
    void SetGraphicsPostModelTransform(const GETransformation& t) { mGraphicsPostModelTransform = t; }
    void SetIsManagedByModelManager() { mManagedByModelManager = true; }
    void SetCenterPoint(const GE3DPoint& p) { mCenter = p; }
    void SetOpacity(float opacity);
    void SetFractionalFramePosition(float t);
    void SetGraphicsNextFrame(unsigned long frame);
    void SetGraphicsCurrentLODIndex(unsigned long lod);
    void SetGraphicsCurrentFrame(unsigned long frame);
    void SetTexture(GETexture* texture);

    void BuildSubModelCachingList(std::vector<GEModel*>& list, bool skipSelf);

    unsigned long SizeOf() const;

    // ---------------------------------------------------------- computations
    void ComputeModelHeightAndWidth();
    void ComputeBoundingBoxes();
    void ComputeBoundingVolumes();
    void ComputeInternalTransformChanges();
    void ComputeModelNormals();
    void ComputePolyNormals();
    // 9 (model unchanged) when the distinct positions would pass 65,536.
    long ComputeUniquePoints();
    void ComputeShadowVolume(unsigned long lod);
    void PrepareForBumpmapping();
    void PrepareTransforms();
    void PrepareTransforms(GECachedRenderData* cache);
    void RemoveModelScale(unsigned long frame, const GETransformation& parent, float xScale, float yScale,
                          float zScale);
    void RemoveScale();
    void SortTagPoints();
    void ValidateTagPoints();
    void RemapPointsForFrameSkipping(std::map<unsigned long, long>& skippedFrames);
    bool Verify();
    // Builds lodCount levels from level 0 by collapsing the cheapest edges.
    void ComputeLODReduction(unsigned long lodCount);
    // Reorders vertices and triangles for the vertex cache; a seed of 0 takes
    // the clock.
    void ComputeOptimalDataOrdering(long generations, long repetitions, unsigned long seed = 0);
    // Over the material's level-0 triangles in their present order.
    void ComputeVertexCacheEfficiency(unsigned long material, float& vertexRatio, float& hitRatio) const;
    float ComputeMemoryLocalityEfficiency(unsigned long material) const;
    // The cache misses of a triangle stream (corner triples) on a six-entry
    // first-in-first-out cache, and the spread of a corner stream under a
    // renumbering.
    static unsigned long ComputeVertexCacheMisses(const std::vector<std::uint32_t>& corners);
    static unsigned long ComputeMemoryCoherency(const std::vector<std::uint32_t>& corners,
                                                const std::vector<std::uint32_t>& map);
    // The tool preparation: levels, order, merged points, tag names, flags,
    // normals and shadow edges.
    void Update();

    // 0 when every stored index is in range: corners (plus their material's
    // first vertex) below the vertex count, point indices below the point
    // count, material ranges inside their level and the vertices, shadow
    // edges on existing triangles and vertices; else 9.
    long CheckIndices() const;

protected:
    friend class GEModelManager;

    // An empty model for Load.
    explicit GEModel(GEModelManager* manager);
    GEModel(unsigned long polygonCount, unsigned long vertexCount, unsigned long pointCount,
            unsigned long materialCount, unsigned long tagPointCount, unsigned long frameCount,
            unsigned long subModelCount, const UWideString& name, GEModelManager* manager);
    GEModel(GEModel* source, GEModelManager* manager);
    GEModel(const GEModel&) = delete;
    GEModel& operator=(const GEModel&) = delete;
    ~GEModel() override;

    long AllocateInternalData(std::map<unsigned long, long>& skippedFrames);

private:
    // What one load carries down to its sub-models: the version of the last
    // header read and the nesting depth.
    struct LoadState {
        unsigned short mMajor = 0;
        unsigned short mMinor = 0;
        unsigned long mDepth = 0;
    };

    void SetSubModel(GEModel* model, unsigned long index);
    void RenameModel(const UWideString& name) { mName = name; }
    void SetParentModel(GEModel* model) { mParent = model; }
    void GetTagPointData(std::vector<GEMTagPointData*>& list);
    void Register();
    bool IsSkipped(unsigned long frame) const { return mSkippedFrames.count(frame) != 0; }
    void FreeBumpmapArrays();
    void FreeInternalData();
    long ComputeUniquePointsCheck() const;
    void OptimizeVertexCaching(long generations, unsigned long seed);
    void OptimizeMemoryCoherency(long generations, unsigned long seed);
    std::vector<std::uint32_t> MaterialCorners(unsigned long material, unsigned long lod) const;
    std::vector<class GESVEdge> CollectShadowEdges(unsigned long lod) const;

    long LoadRecord(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, bool prepare, LoadState& state);
    long LoadHeaderChunk(FSFileSpec& file, LoadState& state);
    long LoadCountsChunk(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, const LoadState& state);
    // Stores checked counts and allocates for them (and the per-frame
    // bump-map arrays when asked).
    long AcceptCounts(const std::uint32_t counts[8], FSFileSpec& file, std::map<unsigned long, long>& skippedFrames,
                      const LoadState& state, bool bumpmaps);
    long LoadSubModels(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, bool prepare,
                       LoadState& state);
    // Older records (the header already read).
    long LoadLegacy1xVersion(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, bool prepare,
                             LoadState& state);
    long LoadLegacy2xVersion(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, bool prepare,
                             LoadState& state);
    long LoadLegacy3xVersion(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, bool prepare,
                             LoadState& state);
    long LoadLegacy4xCurrentVersion(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, bool prepare,
                                    LoadState& state);
    long LoadLegacyCommonVertexDataChunk(FSFileSpec& file);
    long LoadLegacyPolygonsChunk(FSFileSpec& file);
    long LoadLegacyFrameChunk(FSFileSpec& file, const LoadState& state);
    long LoadMiscellaneousChunk(FSFileSpec& file);
    long LoadCommonVertexDataChunk(FSFileSpec& file);
    long LoadPolygonsChunk(FSFileSpec& file);
    long LoadMaterialsChunk(FSFileSpec& file);
    long LoadTagPointsChunk(FSFileSpec& file);
    long LoadFrameChunk(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames);
    long LoadPointsChunk(FSFileSpec& file);
    long LoadShadowsChunk(FSFileSpec& file);
    long LoadVertexSubChunk(FSFileSpec& file, GEMFrameArray* frame);
    long LoadTagPointsSubChunk(FSFileSpec& file, GE3DPoint* tagPoints);
    long LoadBumpmapSubChunk(FSFileSpec& file, GEMBumpmapArray* bumpmap);
    long LoadCurrentVersion(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, bool prepare,
                            LoadState& state);
    long SaveRecord(FSFileSpec& file);
    long SaveHeaderChunk(FSFile& file);
    long SaveCountsChunk(FSFile& file);
    long SaveMiscellaneousChunk(FSFile& file);
    long SaveCommonVertexDataChunk(FSFile& file);
    long SavePolygonsChunk(FSFile& file);
    long SaveMaterialsChunk(FSFile& file);
    long SaveTagPointsChunk(FSFile& file);
    long SaveFrameChunk(FSFile& file);
    long SavePointsChunk(FSFile& file);
    long SaveShadowsChunk(FSFile& file);
    long SaveVertexSubChunk(FSFile& file, unsigned long frame);
    long SaveTagPointsSubChunk(FSFile& file, unsigned long frame);
    long SaveBumpmapSubChunk(FSFile& file, unsigned long frame);

    unsigned short mMajorVersion = 0;
    unsigned short mMinorVersion = 0;
    GEModelInterfaceMap* mInterfaceMap = nullptr;
    std::map<unsigned long, long> mSkippedFrames;
    GETransformation mGraphicsPreModelTransform;
    GETransformation mGraphicsPostModelTransform;
    GETransformation mGraphicsTransform;
    GE3DPoint mCenter;
    UWideString mName;
    std::vector<GETransformation> mInternalTransforms;
    GEModelManager* mModelManager = nullptr;
    GEModel* mParent = nullptr;
    std::vector<GEModel*> mSubModels;
    std::vector<GEPolygonArray*> mPolygonArrays;
    std::vector<GEMFrameArray*> mFrameArrays;
    std::vector<GEMBumpmapArray*> mBumpmapArrays;
    GEMVertexArray* mVertexArray = nullptr;
    std::vector<GE3DPoint> mPoints;
    std::vector<GEMaterial*> mMaterials;
    std::vector<GE3DPoint*> mTagPoints;
    std::vector<GEBoundingBox> mBoundingBoxes;
    const GEBoundingBox* mGraphicsBoundingBox = nullptr;
    GEShadowVolume* mShadowVolume = nullptr;
    GE3DPoint* mCurrentTagPoints = nullptr;
    std::vector<UWideString> mTextureFileNames;
    std::vector<UWideString> mTagPointNames;
    std::vector<float> mBoundingRadii;
    float mGraphicsScale = 1.0f;
    float mModelHeight = 0.0f;
    float mModelWidth = 0.0f;
    float mModelOpacity = 1.0f;
    float mFractionalFramePosition = 0.0f;
    std::uint32_t mGraphicsCurrentFrame = 0;
    std::uint32_t mGraphicsCurrentLOD = 0;
    std::uint32_t mGraphicsNextFrame = 0;
    std::uint32_t mSubModelCount = 0;
    std::uint32_t mFrameCount = 0;
    std::uint32_t mMaterialCount = 0;
    std::uint32_t mPolygonCount = 0;
    std::uint32_t mVertexCount = 0;
    std::uint32_t mPointCount = 0;
    std::uint32_t mTagPointCount = 0;
    std::uint32_t mLODCount = 1;
    std::vector<std::uint8_t> mTransformChanges;
    bool mClipToPlane[6] = {false, false, false, false, false, false};
    bool mPreparedForBumpmapping = false;
    bool mManagedByModelManager = false;
    bool mShouldDraw = true;

    friend class GEModelLODBuilder;
    friend class GEModelOrderer;
    friend class GEModelKit;
};
