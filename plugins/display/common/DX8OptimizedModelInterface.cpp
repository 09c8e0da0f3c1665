/*
 * Keeps a model's vertices and polygon indices in Direct3D buffers, within a memory budget shared
 * by the interfaces. Optimize reserves the model's whole estimated size through Reserve, then
 * builds buffers for the current and next frames as they come up, plus one colour and texture
 * coordinate stream and the index buffers. The shared list sOptimizedInterfaces runs from most to
 * least recently used, and sMemoryUsed sums the reservations. Unoptimize undoes both, whether
 * called for a failure, an invalidation or to make room for another model.
 */
#include "DX8OptimizedModelInterface.h"

#include <cstring>

#include "DX8Rasterizer.h"
#include "corvane/graphics/GEModel.h"

namespace {

void PutFloats(uint8_t* out, std::initializer_list<float> values)
{
    for (float v : values) {
        std::memcpy(out, &v, 4);
        out += 4;
    }
}

void PutVector(uint8_t* out, const GEVector& v) { PutFloats(out, {v.GetX(), v.GetY(), v.GetZ()}); }

// Slots of frames not built yet are null. A buffer shared by two slots is released once for each,
// which matches the AddRef in OptimizeFrame.
template <typename Buffer>
void ReleaseAll(std::vector<Buffer*>& buffers)
{
    for (Buffer*& b : buffers)
        if (b != nullptr) {
            b->Release();
            b = nullptr;
        }
    buffers.clear();
}

} // namespace

DX8OptimizedModelInterface::DX8OptimizedModelInterface(GEModel* model, DX8Rasterizer* rasterizer, unsigned long screen)
    : GEOptimizedModelInterface(rasterizer, screen), mModel(model), mDX8(rasterizer)
{
    ComputeSpaceNeededToOptimize();
}

DX8OptimizedModelInterface::~DX8OptimizedModelInterface()
{
    // A listed interface is held by the list, so only buffers can be left.
    if (mNode != nullptr) sOptimizedInterfaces.RemoveNode(mNode);
    // Cleared first so that Unoptimize does not call Dereference on an object already being
    // destroyed.
    mNode = nullptr;
    Unoptimize();
}

// Counts all unskipped frames, though their buffers are built only when needed. With 10 frames, 2
// of them skipped, 100 vertices and one level of 50 polygons: 8 * 100 * 24 + 100 * 12 + 50 * 6 =
// 20700 bytes; bump mapping adds another 19200.
void DX8OptimizedModelInterface::ComputeSpaceNeededToOptimize()
{
    const unsigned long frames = mModel->GetFrameCount() - mModel->GetNumberOfSkippedFrames();
    const unsigned long vertices = mModel->GetVertexCount();
    unsigned long space = frames * vertices * 24 + vertices * 12;
    if (mModel->GetIsPreparedForBumpmapping()) space += frames * vertices * 24;
    for (unsigned long lod = 0; lod < mModel->GetLODCount(); ++lod) space += mModel->GetPolygonCount(lod) * 6;
    mSpaceNeeded = space;
}

unsigned long DX8OptimizedModelInterface::CurrentFrame() const { return mModel->GetGraphicsCurrentFrame(); }

unsigned long DX8OptimizedModelInterface::NextFrame() const { return mModel->GetGraphicsNextFrame(); }

void DX8OptimizedModelInterface::Invalidate()
{
    mValid = false;
    Unoptimize();
}

bool DX8OptimizedModelInterface::Reserve(unsigned long scene)
{
    const unsigned long budget = mDX8->GetMemoryUsed(2, mScreenIndex);
    if (sMemoryUsed + mSpaceNeeded >= budget) {
        // A model needing a fifth of the budget or more does not push others out: with a budget of
        // 1000, 200 is refused and 199 may evict. It is still admitted when there is room already.
        if (mSpaceNeeded >= budget / 5) return false;
        while (sMemoryUsed + mSpaceNeeded >= budget) {
            // The tail is the least recently used. In scene 10 a tail last used in scene 7 is
            // evicted, but one used in scene 8 ends the attempt; interfaces evicted before that
            // stay evicted.
            List::Node* last = sOptimizedInterfaces.GetTail();
            // Scene numbers are compared as unsigned differences, so that the
            // first scenes do not wrap below zero.
            if (last == nullptr || scene - last->mValue->mLastSceneUsed <= 2) return false;
            last->mValue->Unoptimize();
        }
    }
    List::Node* node = sOptimizedInterfaces.AddHead(this);
    if (node == nullptr) return false;
    mNode = node;
    // The list's reference, given back when Unoptimize removes the node.
    Reference();
    sMemoryUsed += mSpaceNeeded;
    mLastSceneUsed = scene;
    mIsOptimized = true;
    return true;
}

void DX8OptimizedModelInterface::Optimize()
{
    if (!mValid || !GetAllowOptimization() || !mDX8->CanOptimizeMoreModelsThisScene()) return;
    if (mDX8->DX(mScreenIndex).mDevice == nullptr) return;
    const unsigned long scene = mDX8->GetCurrentSceneID(mScreenIndex);
    if (!mIsOptimized) {
        if (!Reserve(scene)) return;
    } else if (mLastSceneUsed != scene) {
        mLastSceneUsed = scene;
        // The first use in a scene moves the interface to the head, away from eviction; later
        // calls in that scene leave the order alone.
        sOptimizedInterfaces.RemoveNode(mNode);
        mNode = sOptimizedInterfaces.AddHead(this);
        if (mNode == nullptr) {
            // No node to stay listed with: drop the buffers and the list's
            // reference.
            Unoptimize();
            // Needed here because Unoptimize skips its own Dereference when mNode is null.
            Dereference();
            return;
        }
    }
    // The reference that keeps this interface alive while it works: an
    // Unoptimize below releases the list's.
    Reference();
    const unsigned long frames = mModel->GetFrameCount();
    mStream0.resize(frames, nullptr);
    mStream3.resize(frames, nullptr);
    bool ok = true;
    const unsigned long current = CurrentFrame(), next = NextFrame();
    if (current < frames && mStream0[current] == nullptr) ok = OptimizeFrame(current);
    if (ok && next < frames && mStream0[next] == nullptr) ok = OptimizeFrame(next);
    if (ok && mStream2 == nullptr) ok = MakeStream2();
    if (ok && mIndexBuffers.empty()) ok = MakeIndexBuffers();
    // One failed buffer drops them all and returns the reservation, so no half-built set remains.
    if (!ok) Unoptimize();
    Dereference();
}

bool DX8OptimizedModelInterface::OptimizeFrame(unsigned long frame)
{
    unsigned long source = frame;
    const bool skipped = mModel->GetWasFrameSkipped(frame, source);
    if (source >= mStream0.size()) return false;
    const unsigned long vertices = mModel->GetVertexCount();
    // Fills the source frame's slot unless it already has a buffer. The slot is written only after
    // the copy succeeds, so a failure leaves it null.
    auto make = [&](std::vector<d3d::VertexBuffer*>& slots, void (*fill)(const GEModel&, unsigned long, uint8_t*)) {
        if (slots[source] != nullptr) return true;
        d3d::VertexBuffer* b = mDX8->CreateD3DVertexBuffer(vertices, 24, 0, false, true, mScreenIndex);
        if (b == nullptr) return false;
        uint8_t* p = nullptr;
        if (d3d::Failed(b->Lock(0, static_cast<uint32_t>(vertices * 24), &p, 0))) {
            b->Release();
            return false;
        }
        fill(*mModel, source, p);
        b->Unlock();
        slots[source] = b;
        return true;
    };
    if (!make(mStream0, PopulateStream0and1VertexBuffer)) return false;
    if (mModel->GetIsPreparedForBumpmapping() && !make(mStream3, PopulateStream3and4VertexBuffer)) return false;
    if (skipped && source != frame) {
        auto share = [&](std::vector<d3d::VertexBuffer*>& slots) {
            if (slots[frame] == nullptr && slots[source] != nullptr) {
                // A skipped frame shares its source's buffers: if frame 5 is skipped in favour of
                // 4, both slots hold the same pointer. The extra reference is needed because
                // ReleaseAll releases per slot.
                slots[frame] = slots[source];
                slots[frame]->AddRef();
            }
        };
        share(mStream0);
        share(mStream3);
    }
    return true;
}

bool DX8OptimizedModelInterface::MakeStream2()
{
    const unsigned long vertices = mModel->GetVertexCount();
    d3d::VertexBuffer* b = mDX8->CreateD3DVertexBuffer(vertices, 12, 0, false, true, mScreenIndex);
    if (b == nullptr) return false;
    uint8_t* p = nullptr;
    if (d3d::Failed(b->Lock(0, static_cast<uint32_t>(vertices * 12), &p, 0))) {
        b->Release();
        return false;
    }
    PopulateStream2VertexBuffer(*mModel, p);
    b->Unlock();
    mStream2 = b;
    return true;
}

bool DX8OptimizedModelInterface::MakeIndexBuffers()
{
    for (unsigned long lod = 0; lod < mModel->GetLODCount(); ++lod) {
        const GEPolygonArray* polygons = mModel->GetPolygonIndexArray(lod);
        const unsigned long count = polygons != nullptr ? polygons->GetSize() : 0;
        d3d::IndexBuffer* b = mDX8->CreateD3DIndexBuffer(count * 3, false, true, mScreenIndex);
        if (b == nullptr) return false;
        // Stored before the lock is tried, so that after a failed lock the Unoptimize in Optimize
        // still releases it.
        mIndexBuffers.push_back(b);
        uint8_t* p = nullptr;
        if (d3d::Failed(b->Lock(0, static_cast<uint32_t>(count * 6), &p, 0))) return false;
        std::memcpy(p, polygons->GetData(), count * 6);
        b->Unlock();
    }
    return true;
}

// Does nothing when no reservation is held, so repeated calls do not subtract mSpaceNeeded twice.
// Dereference comes last, with mNode already null, because it may give up the last reference to
// this object.
void DX8OptimizedModelInterface::Unoptimize()
{
    if (!mIsOptimized) return;
    mIsOptimized = false;
    ReleaseAll(mStream0);
    ReleaseAll(mStream3);
    ReleaseAll(mIndexBuffers);
    if (mStream2 != nullptr) mStream2->Release();
    mStream2 = nullptr;
    sMemoryUsed -= mSpaceNeeded;
    if (mNode != nullptr) {
        sOptimizedInterfaces.RemoveNode(mNode);
        mNode = nullptr;
        Dereference();
    }
}

// Each 24-byte vertex holds the position at offset 0, found through the frame's point index, and
// the normal at offset 12.
void DX8OptimizedModelInterface::PopulateStream0and1VertexBuffer(const GEModel& model, unsigned long frame,
                                                                  uint8_t* out)
{
    const GEMFrameArray* data = model.GetFrameData(frame);
    const GE3DPoint* points = model.GetPointArray();
    for (unsigned long v = 0; v < model.GetVertexCount(); ++v, out += 24) {
        const GE3DPoint& p = points[data->GetPointIndex(v)];
        PutFloats(out, {p.GetX(), p.GetY(), p.GetZ()});
        PutVector(out + 12, data->GetNormal(v));
    }
}

// Each 12-byte vertex holds the colour at offset 0 and the first texture coordinate set at offsets
// 4 and 8. Neither depends on the frame.
void DX8OptimizedModelInterface::PopulateStream2VertexBuffer(const GEModel& model, uint8_t* out)
{
    const GEMVertexArray* data = model.GetVertexData();
    for (unsigned long v = 0; v < model.GetVertexCount(); ++v, out += 12) {
        const uint32_t color = data->GetColor(v);
        std::memcpy(out, &color, 4);
        const GETextureCoordinate& uv = data->GetUV(v, 0);
        PutFloats(out + 4, {uv.GetU(), uv.GetV()});
    }
}

void DX8OptimizedModelInterface::PopulateStream3and4VertexBuffer(const GEModel& model, unsigned long frame,
                                                                  uint8_t* out)
{
    const GEMBumpmapArray* data = model.GetBumpmapData(frame);
    for (unsigned long v = 0; v < model.GetVertexCount(); ++v, out += 24) {
        // Vertices without bump map data get zero vectors, so every 24-byte entry is still
        // written.
        const GEVector *s = &GEVector::sZeroVector, *t = &GEVector::sZeroVector;
        if (data != nullptr && v < data->GetSize()) data->GetVectors(v, s, t);
        PutVector(out, *s);
        PutVector(out + 12, *t);
    }
}
