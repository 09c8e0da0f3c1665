/*
 * Builds extruded shadow geometry in the caller's index and vertex memory and keeps finished
 * volumes for redrawing. A build runs SetBuild and PrepareData, then GetVertexIndices for the
 * vertex pairs and AddPolygons for the quads between them. GetCachedShadowVolume is asked for a
 * record before such a build, CacheData copies the result into that record, and Fill uploads it
 * for a draw. The process-wide list orders interfaces by last use, so that CacheData can take
 * memory back from the one at its tail.
 */
#include "DX8ShadowVolumeInterface.h"

#include <cstring>

#include "DX8Rasterizer.h"
#include "corvane/graphics/GEModel.h"

// The test is one-sided in the distance, so the query must stand on the left: a query at 50
// matches a volume cached at 80 but not one at 40. The other floats must be exactly equal.
bool DX8ShadowVolumeCacheKey::operator==(const DX8ShadowVolumeCacheKey& cached) const
{
    return mOrientation.GetYaw() == cached.mOrientation.GetYaw() &&
           mOrientation.GetPitch() == cached.mOrientation.GetPitch() &&
           mOrientation.GetRoll() == cached.mOrientation.GetRoll() &&
           mShadowDirection.GetX() == cached.mShadowDirection.GetX() &&
           mShadowDirection.GetY() == cached.mShadowDirection.GetY() &&
           mShadowDirection.GetZ() == cached.mShadowDirection.GetZ() && mCurrentFrame == cached.mCurrentFrame &&
           mNextFrame == cached.mNextFrame && mFractionalFrame == cached.mFractionalFrame &&
           mScale == cached.mScale && !(mDistance > cached.mDistance);
}

// ====================================================================== render data

bool DX8ShadowVolumeRenderData::CreateBuffers(DX8Rasterizer& rasterizer, unsigned long indexCount,
                                              unsigned long vertexCount, unsigned long screen)
{
    // A recycled record may still own buffers, which the assignments below would otherwise lose.
    Release();
    mIndexBuffer = rasterizer.CreateD3DIndexBuffer(indexCount, true, false, screen);
    mVertexBuffer = rasterizer.CreateD3DVertexBuffer(vertexCount, 12, 0x002, true, false, screen);
    // Both creations are tried before the check, so a single success beside a failure is released
    // here too.
    if (mIndexBuffer == nullptr || mVertexBuffer == nullptr) {
        Release();
        return false;
    }
    mIndexCount = indexCount;
    mVertexCount = vertexCount;
    mIndices.assign(indexCount, 0);
    mVertices.assign(12 * vertexCount, 0);
    return true;
}

// CreateBuffers must have succeeded first, as it sizes the copies and sets the counts used here.
void DX8ShadowVolumeRenderData::CacheData(const uint16_t* indices, const uint8_t* vertices)
{
    std::memcpy(mIndices.data(), indices, 2 * mIndexCount);
    std::memcpy(mVertices.data(), vertices, 12 * mVertexCount);
    mReady = true;
}

// Each buffer is rewritten whole from its system copy, which is why the lock may discard the old
// contents.
void DX8ShadowVolumeRenderData::Upload()
{
    uint8_t* p = nullptr;
    if (mIndexBuffer != nullptr &&
        d3d::Succeeded(mIndexBuffer->Lock(0, static_cast<uint32_t>(2 * mIndexCount), &p, d3d::Lock::Discard))) {
        std::memcpy(p, mIndices.data(), 2 * mIndexCount);
        mIndexBuffer->Unlock();
    }
    if (mVertexBuffer != nullptr &&
        d3d::Succeeded(mVertexBuffer->Lock(0, static_cast<uint32_t>(12 * mVertexCount), &p, d3d::Lock::Discard))) {
        std::memcpy(p, mVertices.data(), 12 * mVertexCount);
        mVertexBuffer->Unlock();
    }
}

// The key stays, so an emptied record can still match a lookup; GetReadyToRender tells whether it
// holds a volume.
void DX8ShadowVolumeRenderData::Release()
{
    if (mIndexBuffer != nullptr) mIndexBuffer->Release();
    if (mVertexBuffer != nullptr) mVertexBuffer->Release();
    mIndexBuffer = nullptr;
    mVertexBuffer = nullptr;
    mIndices.clear();
    mVertices.clear();
    mIndexCount = mVertexCount = 0;
    mReady = false;
}

// ====================================================================== interface

DX8ShadowVolumeInterface::DX8ShadowVolumeInterface(GEShadowVolume* volume, DX8Rasterizer* rasterizer,
                                                   unsigned long screen)
    : GEShadowVolumeInterface(rasterizer, screen), mVolume(volume), mDX8(rasterizer)
{
}

// Unlisting here keeps the shared list from pointing at a destroyed interface.
DX8ShadowVolumeInterface::~DX8ShadowVolumeInterface() { ReleaseAllCachedData(); }

void DX8ShadowVolumeInterface::MoveToFront()
{
    if (mNode != nullptr) sShadowInterfaceList.RemoveNode(mNode);
    mNode = sShadowInterfaceList.AddHead(this);
}

void DX8ShadowVolumeInterface::Unlist()
{
    if (mNode != nullptr) sShadowInterfaceList.RemoveNode(mNode);
    mNode = nullptr;
}

void DX8ShadowVolumeInterface::SetBuild(const GETransformation& transformation, const GEVector& extrusion,
                                        float fraction, bool blend)
{
    mBuildTransform = transformation;
    mExtrusion = extrusion;
    mTemporaryFraction = fraction;
    mTemporaryCanInterpolate = blend;
}

// The starts count elements, not bytes: a vertex start of 100 puts the cursor 1,200 bytes in.
void DX8ShadowVolumeInterface::PrepareData(void* indexData, void* vertexData, unsigned long indexStart,
                                           unsigned long vertexStart)
{
    GEShadowVolumeInterface::PrepareData(indexData, vertexData, indexStart, vertexStart);
    mIndexCursor = static_cast<uint16_t*>(indexData) + indexStart;
    mVertexCursor = static_cast<uint8_t*>(vertexData) + 12 * vertexStart;
}

// Asks for the room of one more edge; an edge that would fill the queue exactly still fits.
bool DX8ShadowVolumeInterface::GetShouldFlushData() const
{
    return mVertexStart + mVertexCount + 4 > kDX8ShadowVertexCapacity ||
           mIndexStart + mIndexCount + 6 > kDX8ShadowIndexCapacity;
}

unsigned long DX8ShadowVolumeInterface::GetVertexIndices(unsigned long vertex, unsigned long& first,
                                                         unsigned long& second)
{
    const GEModel* model = mTemporaryModel;
    const GE3DPoint* points = model->GetPointArray();
    const GE3DPoint& c = points[mTemporaryCurrent->GetPointIndex(vertex)];
    GE3DPoint p = c;
    // The fraction weights the next frame: x values of 10 now and 20 next give 12.5 at 0.25.
    if (mTemporaryCanInterpolate) {
        const GE3DPoint& n = points[mTemporaryNext->GetPointIndex(vertex)];
        const float t = mTemporaryFraction;
        p = GE3DPoint(n.GetX() * t + c.GetX() * (1.0f - t), n.GetY() * t + c.GetY() * (1.0f - t),
                      n.GetZ() * t + c.GetZ() * (1.0f - t));
    }
    // The extrusion is added after the transformation, so SetBuild must be given it in the
    // transformed space.
    GE3DPoint at;
    mBuildTransform.Apply(p, at);
    const float out[6] = {at.GetX(), at.GetY(), at.GetZ(), at.GetX() + mExtrusion.GetX(),
                          at.GetY() + mExtrusion.GetY(), at.GetZ() + mExtrusion.GetZ()};
    std::memcpy(mVertexCursor, out, 24);
    mVertexCursor += 24;
    // With an offset of 100 and 6 vertices built, the pair gets 106 and 107, and the method
    // returns 8.
    first = mVertexIndexOffset + mVertexCount;
    second = first + 1;
    mVertexCount += 2;
    return mVertexCount;
}

void DX8ShadowVolumeInterface::AddPolygons(unsigned long* const v, bool winding)
{
    const unsigned long a = v[0], b = v[1], a2 = v[2], b2 = v[3];
    // Both rows cover the same quad with opposite facing. For v = 0, 2, 1, 3 the first gives 0 2 1
    // and 2 3 1, the second 2 0 3 and 0 1 3.
    const unsigned long triangles[2][6] = {{a, b, a2, b, b2, a2}, {b, a, b2, a, a2, b2}};
    for (unsigned long i : triangles[winding ? 1 : 0]) *mIndexCursor++ = static_cast<uint16_t>(i);
    mIndexCount += 6;
    mPolygonCount += 2;
}

bool DX8ShadowVolumeInterface::GetCachedShadowVolume(const DX8ShadowVolumeCacheKey& key,
                                                     DX8ShadowVolumeRenderData*& record, bool& noRoom)
{
    record = nullptr;
    noRoom = false;
    bool full = true;
    unsigned long lastFree = 0;
    for (unsigned long i = 0; i < kSlots; ++i) {
        if (mSlots[i] == nullptr) {
            full = false;
            lastFree = i;
            continue;
        }
        if (key == mSlots[i]->GetCacheKey()) {
            record = mSlots[i];
            return true;
        }
    }
    if (full) {
        // The wait keeps a full cache from being rebuilt over and over while the keys keep
        // changing. After a recycle at 50,000 ms, 70,000 is still refused and 70,001 is accepted.
        if (mCurrentTime - mLastRecycleTime <= kRecycleMilliseconds) {
            noRoom = true;
            return false;
        }
        mLastRecycleTime = mCurrentTime;
    } else {
        // The last empty slot is taken, so a new cache fills in the order 3, 2, 1, 0, and
        // recycling then starts at slot 1 and goes round.
        mNextSlot = lastFree;
        mSlots[lastFree] = new DX8ShadowVolumeRenderData;
    }
    record = mSlots[mNextSlot];
    mNextSlot = (mNextSlot + 1) % kSlots;
    // The key is entered before any geometry exists, so the caller must follow with a build and
    // CacheData.
    record->SetCacheKey(key);
    return false;
}

void DX8ShadowVolumeInterface::CacheData(DX8ShadowVolumeRenderData* record, const uint16_t* indices,
                                         const uint8_t* vertices, unsigned long screen)
{
    MoveToFront();
    // At most one interface is emptied per call, and only if it was not drawn for over a second,
    // so the total can stay above the budget for a while.
    if (sMemoryUsed > kCacheBudget) {
        List::Node* last = sShadowInterfaceList.GetTail();
        if (last != nullptr && last->mValue != this && mCurrentTime - last->mValue->mLastTimeDrawn > 1000)
            last->mValue->ReleaseAllCachedData();
    }
    const DX8ShadowVolumeCacheKey key = record->GetCacheKey();
    if (!record->CreateBuffers(*mDX8, mIndexCount, mVertexCount, screen)) {
        // Without its buffers the volume is not kept: it is built again
        // next time.
        record->Release();
        return;
    }
    record->SetCacheKey(key);
    record->CacheData(indices + mIndexStart, vertices + 12 * mVertexStart);
    // Counted only after success: 24 vertices and 36 indices add 288 + 72 = 360 bytes.
    sMemoryUsed += record->GetSize();
}

void DX8ShadowVolumeInterface::Fill(DX8ShadowVolumeRenderData* record)
{
    mLastTimeDrawn = mCurrentTime;
    MoveToFront();
    record->Upload();
}

void DX8ShadowVolumeInterface::ReleaseCachedData(DX8ShadowVolumeRenderData* record)
{
    if (record == nullptr) return;
    // The size must be read before Release, which sets it to 0.
    sMemoryUsed -= record->GetSize();
    const DX8ShadowVolumeCacheKey key = record->GetCacheKey();
    record->Release();
    record->SetCacheKey(key);
}

// Deletes the records themselves, so pointers obtained from GetCachedShadowVolume or GetSlot end
// here. Cleared slots make a second call harmless.
void DX8ShadowVolumeInterface::ReleaseAllCachedData()
{
    Unlist();
    for (DX8ShadowVolumeRenderData*& slot : mSlots) {
        if (slot == nullptr) continue;
        sMemoryUsed -= slot->GetSize();
        delete slot;
        slot = nullptr;
    }
}
