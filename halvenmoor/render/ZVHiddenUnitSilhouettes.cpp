/*
 * Collects hidden units' boxes in one vertex buffer per owner and draws them all through a shared
 * index buffer. A frame runs in order: the counts are reset, models append their nodes' boxes, the
 * buffers are unlocked, then drawn. An owner's count is both the next free vertex and the amount
 * drawn, so old vertices beyond it are ignored. The walk over a model turns each node's bounding
 * box into eight world corners, or takes them from the unit's cache.
 */
#include "halvenmoor/render/ZVHiddenUnitSilhouettes.h"

#include <cmath>

#include "corvane/graphics/GEBoundingBox.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/graphics/GEVertexBuffer.h"

namespace {

// A node tree deeper than this (a damaged model) is cut off there.
constexpr uint32_t kMaxNodeDepth = 16;

// Rounds a component to the nearest of 256 steps and clamps it: 0.5 gives 127.5 + 0.5, so 128 /
// 255, about 0.502; -0.2 gives 0 and 1.3 gives 1.
float Quantised(float component)
{
    float c = std::floor(component * 255.0f + 0.5f);
    if (c < 0.0f) c = 0.0f;
    if (c > 255.0f) c = 255.0f;
    return c / 255.0f;
}

} // namespace

GE3DPoint ZVGetSilhouetteBoxCorner(const GEBoundingBox& box, uint32_t k)
{
    const GE3DPoint& a = box.GetBottomLeftFront();
    const GE3DPoint& b = box.GetTopRightBack();
    // The z test runs the other way from x and y: corner 2 is the bottom-left-front point itself
    // and corner 5 the point opposite. The triangle table counts on this numbering.
    return GE3DPoint((k & 1) ? b.GetX() : a.GetX(), (k & 4) ? b.GetY() : a.GetY(), (k & 2) ? a.GetZ() : b.GetZ());
}

void ZVGetSilhouetteBoxIndices(uint32_t box, uint16_t out[36])
{
    static const uint8_t kTriangles[36] = {1, 0, 2, 1, 2, 3, 5, 4, 0, 5, 0, 1, 5, 1, 3, 5, 3, 7,
                                           4, 5, 7, 4, 7, 6, 3, 2, 6, 3, 6, 7, 0, 4, 6, 0, 6, 2};
    // Every box owns eight consecutive vertices, so box 2 starts at 16 and its first triangle is
    // 17, 16, 18. The last box, 499, ends at vertex 3999, well within 16 bits.
    const uint32_t v = 8 * box;
    for (int i = 0; i < 36; ++i) out[i] = uint16_t(v + kTriangles[i]);
}

uint32_t ZVPackSilhouetteColor(const GEColor& color)
{
    // Rounded again because dividing by 255 and multiplying back can land just under the whole
    // number. Red 1, green 0.5, blue 0 packs to 0xA6FF8000.
    const auto byte = [](float c) { return uint32_t(std::lround(Quantised(c) * 255.0f)); };
    return (ZVHiddenUnitSilhouettes::kAlpha << 24) | (byte(color.GetRed()) << 16) | (byte(color.GetGreen()) << 8) |
           byte(color.GetBlue());
}

bool ZVHiddenUnitSilhouettes::Prepare(GERasterizer& rasterizer, unsigned long screen, bool honourQuality,
                                      uint32_t quality)
{
    if (mReady) return true;
    if (honourQuality && quality >= kQualityLimit) return false;
    GEIndexBuffer* indices = rasterizer.CreateIndexBuffer(kIndexCount, screen);
    // Nothing has been changed yet, so a later call can try again.
    if (indices == nullptr) return false;
    if (indices->Lock() == 0) {
        uint16_t box[36];
        for (uint32_t b = 0; b < kMaxBoxes; ++b) {
            ZVGetSilhouetteBoxIndices(b, box);
            for (uint32_t m = 0; m < 36; ++m) indices->SetIndex(36 * b + m, box[m]);
        }
        indices->Unlock();
    }
    mIndices = indices;
    // Entries start without vertex buffers; an owner's is made when its first box arrives.
    mEntries.assign(kOwnerCount, Entry{});
    mReady = true;
    return true;
}

void ZVHiddenUnitSilhouettes::Release()
{
    for (Entry& e : mEntries) {
        if (e.mBuffer == nullptr) continue;
        // A buffer may still be locked from appending when the release comes, so it is unlocked
        // before it is deleted.
        if (e.mBuffer->GetIsLocked()) e.mBuffer->Unlock();
        delete e.mBuffer;
        e.mBuffer = nullptr;
    }
    mEntries.clear();
    delete mIndices;
    mIndices = nullptr;
    mReady = false;
}

void ZVHiddenUnitSilhouettes::ServiceRequests(GERasterizer& rasterizer, unsigned long screen, uint32_t quality)
{
    // Reading and clearing in one step keeps a request posted meanwhile for the next copy step.
    const uint32_t request = mRequests.exchange(0);
    if (request == 0) return;
    Release();
    // A rebuild at quality 60 or above therefore ends as a plain release.
    if (request == kRebuild) Prepare(rasterizer, screen, true, quality);
}

void ZVHiddenUnitSilhouettes::BeginFrame()
{
    for (Entry& e : mEntries) e.mCount = 0;
}

bool ZVHiddenUnitSilhouettes::AppendBox(GERasterizer& rasterizer, unsigned long screen, uint32_t owner,
                                        const GE3DPoint corners[8], const GEColor& color)
{
    if (!mReady || owner >= mEntries.size()) return false;
    Entry& e = mEntries[owner];
    // At 3992 vertices the 500th box still fits and makes 4000; the next would need 4008 and is
    // dropped.
    if (e.mCount + 8 > kMaxVertices) return false;
    if (e.mBuffer == nullptr) {
        e.mBuffer = rasterizer.CreateVertexBuffer(kVertexType, kMaxVertices, screen);
        if (e.mBuffer == nullptr) return false;
    }
    // The lock is taken at an owner's first box and held over the following ones until
    // UnlockBuffers.
    if (!e.mBuffer->GetIsLocked() && e.mBuffer->Lock() != 0) return false;
    if (!e.mBuffer->GetIsLocked()) return false;
    const GEColor c(Quantised(color.GetRed()), Quantised(color.GetGreen()), Quantised(color.GetBlue()));
    const float opacity = float(kAlpha) / 255.0f;
    for (uint32_t k = 0; k < 8; ++k)
        e.mBuffer->SetVertex(c, corners[k], GEVector(0.0f, 0.0f, 0.0f), GETextureCoordinate(0.0f, 0.0f), opacity,
                             e.mCount + k);
    e.mCount += 8;
    return true;
}

void ZVHiddenUnitSilhouettes::UnlockBuffers()
{
    for (Entry& e : mEntries)
        if (e.mBuffer != nullptr && e.mBuffer->GetIsLocked()) e.mBuffer->Unlock();
}

void ZVHiddenUnitSilhouettes::Draw(GERasterizer& rasterizer, unsigned long screen) const
{
    if (!mReady || mIndices == nullptr) return;
    const unsigned long shader = rasterizer.GetVertexShader(screen);
    for (uint32_t i = 0; i < mEntries.size(); ++i) {
        const Entry& e = mEntries[i];
        if (e.mBuffer == nullptr || e.mCount == 0) continue;
        rasterizer.SetVertexShader(0, screen);
        rasterizer.SetPixelShader(0, screen);
        // Gives each owner its own odd reference: 3 for owner 0, 5 for owner 1, up to 35 for owner
        // 16.
        rasterizer.SetStencilBufferValueReference(2 * i + 3, screen);
        // Eight vertices make twelve triangles, so a count of 16 draws 24.
        rasterizer.Draw(*mIndices, *e.mBuffer, nullptr, e.mCount, (e.mCount / 8) * 12, screen);
    }
    // Puts back the vertex shader that was set before the loop.
    rasterizer.SetVertexShader(shader, screen);
}

namespace {

void AppendNode(ZVHiddenUnitSilhouettes& s, GERasterizer& r, unsigned long screen, const GEModel& node,
                const GETransformation& t, unsigned long frame, const GEColor& color, uint32_t owner,
                ZVSilhouetteCornerCache* cache, uint32_t depth)
{
    // The cache has room for one box only, so a model with children is always worked out afresh.
    if (cache != nullptr && cache->mCornersValid && node.GetSubModelCount() == 0) {
        s.AppendBox(r, screen, owner, cache->mCorners, color);
        return;
    }
    // A node without frames has no box, and its children are left out with it.
    if (node.GetFrameCount() == 0) return;
    // A frame number past the node's last falls back to frame 0.
    const unsigned long f = frame < node.GetFrameCount() ? frame : 0;
    const GEBoundingBox& box = node.GetBoundingBox(f);
    GE3DPoint corners[8];
    for (uint32_t k = 0; k < 8; ++k) {
        t.Apply(ZVGetSilhouetteBoxCorner(box, k), corners[k]);
        if (cache != nullptr && cache->mStoreCorners) cache->mCorners[k] = corners[k];
    }
    if (!s.AppendBox(r, screen, owner, corners, color)) return; // full: the children add nothing either
    // The root is depth 0, so the deepest box comes from depth 15.
    if (depth + 1 >= kMaxNodeDepth) return;
    for (unsigned long i = 0; i < node.GetSubModelCount(); ++i) {
        const GEModel* child = node.GetSubModel(i);
        if (child == nullptr) continue;
        const unsigned long cf = f < child->GetFrameCount() ? f : 0;
        GETransformation childT;
        // The child's own transformation is combined with its parent's, so placement carries down
        // the tree.
        t.Apply(child->GetInternalTransform(cf), childT);
        // Children get no cache; they would overwrite the root's corners.
        AppendNode(s, r, screen, *child, childT, frame, color, owner, nullptr, depth + 1);
    }
}

} // namespace

void ZVAppendModelSilhouette(ZVHiddenUnitSilhouettes& silhouettes, GERasterizer& rasterizer, unsigned long screen,
                             const GEModel& model, const GETransformation& t, unsigned long frame,
                             const GEColor& color, uint32_t owner, ZVSilhouetteCornerCache* cache)
{
    AppendNode(silhouettes, rasterizer, screen, model, t, frame, color, owner, cache, 0);
}
