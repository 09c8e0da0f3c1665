/*
 * Collects unit models while a form is being drawn and paints them in one pass over it. Draw takes
 * the whole queue out, fetches the installed painter, sets up a camera and depth state for the
 * plane, paints, and puts the earlier state back. The queue belongs to the instance and has no
 * lock of its own, while the painter is shared by the whole process and sits behind a mutex.
 */
#include "halvenmoor/uishell/ZVUIPlaneModels.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "corvane/graphics/GERasterizer.h"
#include "halvenmoor/uishell/ZVAnimation.h"

namespace {

constexpr float kPlaneFieldOfView = 0.7853982f; // 45 degrees across

struct PainterSlot {
    std::mutex mLock;
    ZVUIPlaneModelPainter mPainter;
};

// A function-local static is built on first use, so the slot exists even for a painter installed
// during static initialisation.
PainterSlot& Slot()
{
    static PainterSlot slot;
    return slot;
}

} // namespace

void ZVModelPartValues::CopyFrom(const ZVAnimation& animation)
{
    auto copy = [](uint32_t count, auto value, std::array<float, kMaxParts>& out, uint8_t& outCount) {
        // The clamp keeps the index inside the fixed arrays: a model with 11 wheels records the
        // first 8 and a count of 8.
        outCount = static_cast<uint8_t>(std::min<uint32_t>(count, kMaxParts));
        for (uint32_t i = 0; i < outCount; ++i) out[i] = value(i);
    };
    copy(animation.GetOrbitalCount(), [&](uint32_t i) { return animation.GetOrbitalAngle(i); }, mOrbitals, mOrbitalCount);
    copy(animation.GetWheelCount(), [&](uint32_t i) { return animation.GetWheelAngle(i); }, mWheels, mWheelCount);
    copy(animation.GetTurretCount(), [&](uint32_t i) { return animation.GetTurretAngle(i); }, mTurrets, mTurretCount);
    copy(animation.GetTreadCount(), [&](uint32_t i) { return animation.GetTreadOffset(i); }, mTreads, mTreadCount);
}

void ZVUIPlaneModels::Queue(const void* owner, const ZVUIPlaneModel& model)
{
    if (model.mDescriptor == nullptr) return;
    // Owners are compared by address, and the first copy queued is the one that stays.
    if (std::any_of(mQueued.begin(), mQueued.end(), [owner](const Entry& e) { return e.mOwner == owner; })) return;
    mQueued.push_back(Entry{owner, model});
}

void ZVUIPlaneModels::SetPainter(ZVUIPlaneModelPainter painter)
{
    PainterSlot& s = Slot();
    std::lock_guard<std::mutex> lock(s.mLock);
    s.mPainter = std::move(painter);
}

bool ZVUIPlaneModels::GetHasPainter()
{
    PainterSlot& s = Slot();
    std::lock_guard<std::mutex> lock(s.mLock);
    return static_cast<bool>(s.mPainter);
}

GEViewport ZVUIPlaneModels::MakeViewport(float width, float height)
{
    // Zero, negative, infinite and NaN sizes become 1, so the aspect ratio below cannot divide by
    // zero.
    width = std::isfinite(width) && width >= 1.0f ? width : 1.0f;
    height = std::isfinite(height) && height >= 1.0f ? height : 1.0f;
    // At distance d = (width / 2) / tan(fov / 2) one unit of the plane is one
    // pixel across; the aspect ratio makes it one pixel up as well.
    const float distance = width * 0.5f / std::tan(kPlaneFieldOfView * 0.5f);
    GEViewport viewport;
    GETransformation camera;
    // A width of 1024 gives 512 / tan(22.5 degrees), a distance of about 1236; the clipping planes
    // then lie near 309 and 4944.
    camera.SetPosition(0.0f, -distance, 0.0f);
    viewport.SetViewRectangle(GERectangle(0.0f, 0.0f, width, height));
    viewport.SetFieldOfView(kPlaneFieldOfView);
    viewport.SetAspectRatio(width / height);
    viewport.SetFrontClippingDistance(distance * 0.25f);
    viewport.SetRearClippingDistance(distance * 4.0f);
    viewport.SetDepthRange(0.0f, 1.0f);
    viewport.SetCamera(camera);
    return viewport;
}

size_t ZVUIPlaneModels::Draw(GERasterizer* rasterizer, unsigned long screen, float width, float height)
{
    std::vector<Entry> queued;
    // Swapped out ahead of the checks, so the queue is emptied even when nothing can be painted.
    queued.swap(mQueued);
    if (rasterizer == nullptr || queued.empty()) return 0;
    ZVUIPlaneModelPainter painter;
    {
        PainterSlot& s = Slot();
        std::lock_guard<std::mutex> lock(s.mLock);
        // Copied so that the painter runs outside the lock; one that called SetPainter would
        // otherwise wait for a mutex its own thread holds.
        painter = s.mPainter;
    }
    if (!painter) return 0;
    GERasterizer& r = *rasterizer;
    // The states have to be read before the first set call below, or the restore would put back
    // the plane's own values.
    const GEViewport saved = r.GetViewport(screen);
    const unsigned long zBuffer = r.GetZBuffer(screen);
    const unsigned long zCompare = r.GetZCompare(screen);
    const unsigned long lighting = r.GetLighting(screen);
    const unsigned long culling = r.GetCulling();
    r.SetViewport(MakeViewport(width, height), screen);
    r.ClearDepthStencilBuffer(1.0f, 0, nullptr, screen);
    r.SetZBuffer(3, screen);
    r.SetZCompare(2, screen);
    r.SetCulling(1);
    r.SetLighting(0, screen);
    for (const Entry& e : queued) painter(e.mModel, r, screen);
    r.SetCulling(culling);
    r.SetLighting(lighting, screen);
    r.SetZCompare(zCompare, screen);
    r.SetZBuffer(zBuffer, screen);
    r.SetViewport(saved, screen);
    // The next pass queues into the storage this one used.
    const size_t painted = queued.size();
    queued.clear();
    mQueued.swap(queued);
    return painted;
}
