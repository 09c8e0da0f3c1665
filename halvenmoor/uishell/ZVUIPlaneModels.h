#pragma once
// Unit models shown on a form in the user-interface plane (origin at the
// screen centre, x to the right, y into the screen, z up, one unit a
// pixel): the animated buttons and animation backgrounds. At the draw phase
// each queues the copy it made at the copy phase; once the form's polygons
// are drawn the game's UI manager paints the queue with the unit technique
// through a camera that shows the plane y = 0 pixel for pixel, then empties
// it. Graphics thread, under the UI manager's draw lock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEViewport.h"

class GERasterizer;
class RTSUnitDescriptor;
class ZVAnimation;

// The values of a model's moving parts as its animation turned them (the
// first ones of each kind), for whoever draws the model.
struct ZVModelPartValues {
    static constexpr size_t kMaxParts = 8;
    std::array<float, kMaxParts> mOrbitals{};
    std::array<float, kMaxParts> mWheels{};
    std::array<float, kMaxParts> mTurrets{};
    std::array<float, kMaxParts> mTreads{}; // texture offsets
    uint8_t mOrbitalCount = 0;
    uint8_t mWheelCount = 0;
    uint8_t mTurretCount = 0;
    uint8_t mTreadCount = 0;
    void CopyFrom(const ZVAnimation& animation);
};

// What a drawn model needs, copied at the copy phase.
struct ZVUIPlaneModel {
    GETransformation mTransformation;
    RTSUnitDescriptor* mDescriptor = nullptr;
    uint32_t mAnimation = 0;
    uint32_t mCurrentFrame = 0;
    uint32_t mNextFrame = 0;
    float mBlend = 0.0f;
    float mSize = 1.0f;
    ZVModelPartValues mParts;
};

// Paints one model (its transformation already in the plane).
using ZVUIPlaneModelPainter = std::function<void(const ZVUIPlaneModel& model, GERasterizer& rasterizer,
                                                 unsigned long screen)>;

class ZVUIPlaneModels {
public:
    // Queues a model for the form being drawn; a second copy of one owner
    // in the same pass is dropped, as is a model without a descriptor.
    void Queue(const void* owner, const ZVUIPlaneModel& model);
    size_t GetQueuedCount() const { return mQueued.size(); }
    const ZVUIPlaneModel& GetQueued(size_t i) const { return mQueued[i].mModel; }

    // Paints the queue over a window of that size and empties it: depth
    // cleared, depth test and writes on, back faces culled, lighting off;
    // the viewport, depth and culling states are given back. The number of
    // models painted comes back (0 without a rasterizer or a painter).
    size_t Draw(GERasterizer* rasterizer, unsigned long screen, float width, float height);
    void Clear() { mQueued.clear(); }

    // The painter the graphics side installs (null: none; the queue is
    // emptied unpainted).
    static void SetPainter(ZVUIPlaneModelPainter painter);
    static bool GetHasPainter();

    // The camera and projection that show the plane y = 0 of a window of
    // that size pixel for pixel.
    static GEViewport MakeViewport(float width, float height);

private:
    struct Entry {
        const void* mOwner;
        ZVUIPlaneModel mModel;
    };
    std::vector<Entry> mQueued;
};
