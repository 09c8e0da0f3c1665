#pragma once
// Silhouettes of units hidden behind trees and buildings. While the unit
// frame draws, every marked unit appends one box per model node (eight
// corners, its player colour at alpha 0xA6) to its owner's vertex buffer;
// after the covering objects are drawn, each owner's boxes are drawn where
// the stencil says that owner's unit was covered. One index buffer of 500
// boxes serves every owner; each owner's buffer holds at most 500 boxes a
// frame and drops the rest.
//
// Threads: the buffers are made, filled, drawn and released on the graphics
// thread only. Another thread asks for a rebuild or a release with the
// Request calls; the next copy step (ServiceRequests) carries it out. Prepare
// and Release may also be called directly while the graphics thread is seen
// paused.

#include <atomic>
#include <cstdint>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GETransformation.h"

class GEBoundingBox;
class GEIndexBuffer;
class GEModel;
class GERasterizer;
class GEVertexBuffer;

// What a unit's copy node keeps of its silhouette between frames: the
// transformation and the eight corners of a single-node model. Valid: may be
// reused this frame; store: this frame's are to be kept.
struct ZVSilhouetteCornerCache {
    GETransformation mTransformation;
    GE3DPoint mCorners[8];
    bool mCornersValid = false;
    bool mStoreCorners = false;
};

class ZVHiddenUnitSilhouettes {
public:
    static constexpr uint32_t kOwnerCount = 17;
    static constexpr uint32_t kMaxBoxes = 500;
    static constexpr uint32_t kMaxVertices = 8 * kMaxBoxes;
    static constexpr uint32_t kIndexCount = 36 * kMaxBoxes;
    static constexpr uint32_t kAlpha = 0xA6;
    // Silhouettes cost only below this graphics quality.
    static constexpr uint32_t kQualityLimit = 60;
    // Vertex layout: position and colour.
    static constexpr unsigned long kVertexType = 1;

    ZVHiddenUnitSilhouettes() = default;
    ZVHiddenUnitSilhouettes(const ZVHiddenUnitSilhouettes&) = delete;
    ZVHiddenUnitSilhouettes& operator=(const ZVHiddenUnitSilhouettes&) = delete;
    ~ZVHiddenUnitSilhouettes() { Release(); }

    // Makes the index buffer and the empty owner entries, unless ready; with
    // honourQuality only while quality is below 60. False when nothing is
    // ready afterwards (also when the index buffer cannot be made).
    bool Prepare(GERasterizer& rasterizer, unsigned long screen, bool honourQuality, uint32_t quality);
    void Release();
    bool IsReady() const { return mReady; }

    // Any thread: release and prepare again (a display-mode change), or
    // only release (a lost screen), at the next copy step. The last request
    // before that step is the one carried out.
    void RequestRebuild() { mRequests.store(kRebuild); }
    void RequestRelease() { mRequests.store(kRelease); }
    // Graphics thread, in the copy step.
    void ServiceRequests(GERasterizer& rasterizer, unsigned long screen, uint32_t quality);

    // Start of a frame: every owner's count back to 0 (the buffers stay).
    void BeginFrame();
    // Appends one box for an owner index. Nothing (false) for an owner
    // index of 17 or more, a full buffer, or a buffer that cannot be made
    // or locked; the unit is then drawn without a silhouette.
    bool AppendBox(GERasterizer& rasterizer, unsigned long screen, uint32_t owner, const GE3DPoint corners[8],
                   const GEColor& color);
    // Before anything is drawn from the buffers.
    void UnlockBuffers();
    // Every owner's boxes, with stencil reference 2 x owner + 3.
    void Draw(GERasterizer& rasterizer, unsigned long screen) const;

    uint32_t GetVertexCount(uint32_t owner) const { return owner < mEntries.size() ? mEntries[owner].mCount : 0; }
    GEIndexBuffer* GetIndexBuffer() const { return mIndices; }

private:
    static constexpr uint32_t kRebuild = 1, kRelease = 2;
    struct Entry {
        GEVertexBuffer* mBuffer = nullptr;
        uint32_t mCount = 0;
    };
    std::vector<Entry> mEntries;
    GEIndexBuffer* mIndices = nullptr;
    bool mReady = false;
    std::atomic<uint32_t> mRequests{0};
};

// Corner k (0 to 7) of a box: x from the top-right-back corner when bit 0
// is set, y when bit 2 is set, z from the bottom-left-front corner when bit
// 1 is set.
GE3DPoint ZVGetSilhouetteBoxCorner(const GEBoundingBox& box, uint32_t k);
// The 36 indices (12 triangles) of box b.
void ZVGetSilhouetteBoxIndices(uint32_t box, uint16_t out[36]);
// The colour as written: alpha 0xA6, each component x 255 rounded.
uint32_t ZVPackSilhouetteColor(const GEColor& color);

// Appends the boxes of a model and its child nodes for a frame, through t;
// with a cache, a single-node model reuses valid corners and stores this
// frame's when asked. Child nodes are walked at most 16 deep.
void ZVAppendModelSilhouette(ZVHiddenUnitSilhouettes& silhouettes, GERasterizer& rasterizer, unsigned long screen,
                             const GEModel& model, const GETransformation& t, unsigned long frame,
                             const GEColor& color, uint32_t owner, ZVSilhouetteCornerCache* cache);
