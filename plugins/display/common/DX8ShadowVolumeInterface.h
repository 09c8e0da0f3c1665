#pragma once
// Stencil shadow volumes of one model's edge list on one rasterizer screen:
// the silhouette edges seen along the shadow direction extruded into quads,
// written into the screen's shadow queue or kept in up to four cached
// volumes of their own (keyed by orientation, direction, frames, scale and
// distance), re-uploaded each time they are drawn.
//
// Cached volumes of all interfaces share a budget of 999,999 bytes; when it
// is passed, the least recently drawn interface gives its volumes up. The list
// and the memory count are process-wide and belong to the graphics thread.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GEOrientation.h"
#include "corvane/graphics/GEShadowVolume.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/util/UList.h"
#include "platform/d3d/Device.h"

class DX8Rasterizer;

class DX8ShadowVolumeCacheKey {
public:
    void SetOrientation(const GEOrientation& o) { mOrientation = o; }
    void SetShadowDirection(const GEVector& d) { mShadowDirection = d; }
    void SetCurrentFrame(uint32_t f) { mCurrentFrame = f; }
    void SetNextFrame(uint32_t f) { mNextFrame = f; }
    void SetDistance(float d) { mDistance = d; }
    void SetFractionalFrame(float f) { mFractionalFrame = f; }
    void SetScale(float s) { mScale = s; }
    const GEOrientation& GetOrientation() const { return mOrientation; }
    float GetDistance() const { return mDistance; }

    // A query (left) matches a cached key (right) that is equal in all but
    // the distance and was extruded at least as far.
    bool operator==(const DX8ShadowVolumeCacheKey& cached) const;

private:
    GEOrientation mOrientation;
    GEVector mShadowDirection;
    uint32_t mCurrentFrame = 0;
    uint32_t mNextFrame = 0;
    float mDistance = 0.0f;
    float mFractionalFrame = 0.0f;
    float mScale = 0.0f;
};

class DX8ShadowVolumeRenderData {
public:
    DX8ShadowVolumeRenderData() = default;
    DX8ShadowVolumeRenderData(const DX8ShadowVolumeRenderData&) = delete;
    DX8ShadowVolumeRenderData& operator=(const DX8ShadowVolumeRenderData&) = delete;
    ~DX8ShadowVolumeRenderData() { Release(); }

    const DX8ShadowVolumeCacheKey& GetCacheKey() const { return mKey; }
    void SetCacheKey(const DX8ShadowVolumeCacheKey& key) { mKey = key; }
    d3d::IndexBuffer* GetIndexBuffer() const { return mIndexBuffer; }
    d3d::VertexBuffer* GetVertexBuffer() const { return mVertexBuffer; }
    unsigned long GetIndexCount() const { return mIndexCount; }
    unsigned long GetVertexCount() const { return mVertexCount; }
    bool GetReadyToRender() const { return mReady; }
    unsigned long GetSize() const
    {
        return (mVertexBuffer != nullptr ? 12 * mVertexCount : 0) + (mIndexBuffer != nullptr ? 2 * mIndexCount : 0);
    }
    const std::vector<uint16_t>& GetIndices() const { return mIndices; }
    const std::vector<uint8_t>& GetVertices() const { return mVertices; }

    // Device buffers and system copies for the counts; false (nothing kept)
    // when a buffer cannot be made.
    bool CreateBuffers(DX8Rasterizer& rasterizer, unsigned long indexCount, unsigned long vertexCount,
                       unsigned long screen);
    // Copies the volume out of the queue; ready from then on.
    void CacheData(const uint16_t* indices, const uint8_t* vertices);
    // The copies into the device buffers (a failed lock skips that copy).
    void Upload();
    void Release();

private:
    DX8ShadowVolumeCacheKey mKey;
    d3d::IndexBuffer* mIndexBuffer = nullptr;
    d3d::VertexBuffer* mVertexBuffer = nullptr;
    std::vector<uint16_t> mIndices;
    std::vector<uint8_t> mVertices;
    unsigned long mIndexCount = 0;
    unsigned long mVertexCount = 0;
    bool mReady = false;
};

class DX8ShadowVolumeInterface : public GEShadowVolumeInterface {
public:
    using List = UList<DX8ShadowVolumeInterface*>;
    static constexpr unsigned long kSlots = 4;
    static constexpr unsigned long kCacheBudget = 999999;
    static constexpr unsigned long kRecycleMilliseconds = 20000;

    DX8ShadowVolumeInterface(GEShadowVolume* volume, DX8Rasterizer* rasterizer, unsigned long screen);

    void Invalidate() override { ReleaseAllCachedData(); }
    void OnActivateScreen() override { ReleaseAllCachedData(); }
    void OnDeactivateScreen() override { ReleaseAllCachedData(); }
    void OnLostDevice() override { ReleaseAllCachedData(); }
    void OnResetDevice() override { ReleaseAllCachedData(); }

    // edgeVertices: A, B, A', B'.
    void AddPolygons(unsigned long* const edgeVertices, bool winding) override;
    unsigned long GetVertexIndices(unsigned long vertex, unsigned long& first, unsigned long& second) override;
    void PrepareData(void* indexData, void* vertexData, unsigned long indexStart, unsigned long vertexStart) override;
    virtual void ReleaseAllCachedData();
    virtual void ReleaseCachedData(DX8ShadowVolumeRenderData* record);
    virtual void SetCurrentTime(unsigned long time) { mCurrentTime = time; }

    // Whether 4 more vertices or 6 more indices would pass the queue's ends.
    bool GetShouldFlushData() const;
    // A matching cached volume (true), or a record to build into (false), or
    // no record and noRoom set when the cache is full and was recycled less
    // than 20 s ago.
    bool GetCachedShadowVolume(const DX8ShadowVolumeCacheKey& key, DX8ShadowVolumeRenderData*& record, bool& noRoom);
    // Copies the volume just built at the queue positions into the record;
    // a record whose buffers cannot be made is released, not ready.
    void CacheData(DX8ShadowVolumeRenderData* record, const uint16_t* indices, const uint8_t* vertices,
                   unsigned long screen);
    // Marks the record drawn now and uploads it.
    void Fill(DX8ShadowVolumeRenderData* record);

    unsigned long GetLastTimeDrawn() const { return mLastTimeDrawn; }
    DX8ShadowVolumeRenderData* GetSlot(unsigned long i) const { return i < kSlots ? mSlots[i] : nullptr; }
    GEShadowVolume* GetVolume() const { return mVolume; }
    // The build's points: the transformation, extrusion and frames.
    void SetBuild(const GETransformation& transformation, const GEVector& extrusion, float fraction, bool blend);

    static unsigned long GetMemoryUsed() { return sMemoryUsed; }
    static const List& GetInterfaces() { return sShadowInterfaceList; }

protected:
    ~DX8ShadowVolumeInterface() override;

private:
    void MoveToFront();
    void Unlist();

    DX8ShadowVolumeRenderData* mSlots[kSlots] = {};
    GEShadowVolume* mVolume;
    DX8Rasterizer* mDX8;
    List::Node* mNode = nullptr;
    uint16_t* mIndexCursor = nullptr;
    uint8_t* mVertexCursor = nullptr;
    GETransformation mBuildTransform;
    GEVector mExtrusion;
    unsigned long mCurrentTime = 0;
    unsigned long mLastRecycleTime = 0;
    unsigned long mLastTimeDrawn = 0;
    unsigned long mNextSlot = 0;

    static inline unsigned long sMemoryUsed = 0;
    static inline List sShadowInterfaceList;
};
