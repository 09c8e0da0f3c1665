/*
 * Queues a shadow volume for each usable caster in the shadow-volume bucket and then has the
 * rasterizer darken what they cover. Render clears the stencil, calls QueueShadows, and draws only
 * if a caster was met. QueueShadows walks the sorted records and hands them to QueueShadow, which
 * poses the shadow model, works out the extrusion and adds wall or gate pieces. Light direction
 * and colour travel through the static sDirection and sColor, so queueing must come before
 * drawing.
 */
#include "halvenmoor/render/ZVROVolumetricShadows.h"

#include <algorithm>

#include "corvane/graphics/GECachedRenderData.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/render/RTSEnvironment.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/RTSUnitTechnique.h"
#include "halvenmoor/render/ZVFrameView.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitLayerServices.h"

GEVector ZVROVolumetricShadows::sDirection;
GEColor ZVROVolumetricShadows::sColor{1.0f, 1.0f, 1.0f};

namespace {

constexpr uint32_t kShadowVariant = 2;
constexpr float kPi = 3.1415927f;

// The z extent of a frame's bounding box, 0 for a frame the model lacks.
float FrameHeight(const GEModel& model, unsigned long frame)
{
    if (frame >= model.GetFrameCount()) return 0.0f;
    const GEBoundingBox& box = model.GetBoundingBox(frame);
    return box.GetTopRightBack().GetZ() - box.GetBottomLeftFront().GetZ();
}

} // namespace

float ZVROVolumetricShadows::GetViewFactor(const GETransformation& camera, const GEVector& lightDirection)
{
    // Maps a dot product of -1, 0 or 1 to 0, 0.5 or 1. The result stays within 0 to 1 only while
    // both vectors have unit length.
    GEVector up;
    camera.Apply(GEVector(0.0f, 1.0f, 0.0f), up);
    const float dot = up.GetX() * lightDirection.GetX() + up.GetY() * lightDirection.GetY() +
                      up.GetZ() * lightDirection.GetZ();
    return (dot + 1.0f) * 0.5f;
}

float ZVROVolumetricShadows::GetExtrusionLength(const GEModel& model, const RTSUnitParameters& p, float elevation)
{
    // A light at or below the horizon (or past the zenith onto the other
    // side) would give an unbounded or negative length.
    float e = elevation;
    // Written as a negated test so that a NaN elevation also ends up at 1 degree.
    if (!(e >= 1.0f)) e = 1.0f;
    if (e > 179.0f) e = 179.0f;
    // The cosine of 90 degrees minus e is the sine of e. With a height of 2, scale 1 and z 0, an
    // elevation of 30 gives 2.001 / 0.5 + 1, about 5; an elevation of 0, clamped to 1, gives about
    // 116.
    const float c = UMFastCosFullFunction(1.5707964f - e * kPi * 0.0055555557f);
    // The pose may lie between the two frames, so the taller one sets the length. If the model
    // lacks both, only the unit's z and the small constant remain.
    const float h = std::max(FrameHeight(model, p.mCurrentFrame), FrameHeight(model, p.mNextFrame));
    return (h * p.mModelScale + p.mTransformation.GetZ() + 0.001f) / c + 1.0f;
}

bool ZVROVolumetricShadows::GetIsCacheable(const RTSUnitParameters& p)
{
    // All three conditions must hold; a record whose hit point fraction is exactly 0 is queued
    // uncached.
    return p.mShadowCacheable != 0 && p.mOffsetEnable != 0 && p.mHitPointFraction != 0.0f;
}

void ZVROVolumetricShadows::CopyData()
{
    // Reset for each frame, because Render may return before queueing and GetHasShadows would
    // otherwise report the previous frame's casters.
    mHasShadows = false;
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    if (services.mPrepareUnitFrame) services.mPrepareUnitFrame();
}

void ZVROVolumetricShadows::Render()
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    GERasterizer* rasterizer = services.mRasterizer;
    const ZVTechniqueBucket& bucket = ZVGetTechniqueBucket(kzvBucketShadowVolume);
    // Leaves before any rasterizer state is touched, so an empty bucket costs no full-screen quad.
    if (rasterizer == nullptr || bucket.IsEmpty()) return;
    GERasterizer& r = *rasterizer;
    const unsigned long s = services.mScreen;
    static const RTSEnvironmentLightSetting kNoLight;
    // Without an environment a default-constructed light stands in, so the code below needs no
    // null test.
    const RTSEnvironmentLightSetting& light =
        services.mEnvironment != nullptr ? services.mEnvironment->mLights[RTSEnvironment::kShadowLight] : kNoLight;
    const float f = GetViewFactor(gFrameViewport.GetCamera(), light.mDirection);

    // Zero the low seven stencil bits everywhere with one quad that changes
    // neither colour nor depth.
    const unsigned long zBuffer = r.GetZBuffer(s), zCompare = r.GetZCompare(s);
    unsigned long source = 0, destination = 0;
    r.GetBlending(source, destination, s);
    r.SetStencilBufferState(1, s);
    r.SetStencilBufferValueReference(1, s);
    r.SetStencilBufferValueMask(0x7F, s);
    // Bit 0x80 is outside the write mask and survives the clear: a stencil value of 0xA5 becomes
    // 0x80.
    r.SetStencilBufferValueWriteMask(0x7F, s);
    r.SetStencilBufferCompareState(7, s);
    r.SetStencilBufferOperationFail(1, s);
    r.SetStencilBufferOperationZFail(1, s);
    r.SetStencilBufferOperationPass(1, s);
    r.SetZBuffer(0, s);
    r.SetZCompare(7, s);
    r.SetBlending(0, 1, s);
    r.DrawScreenQuad(GEColor(1.0f, 1.0f, 1.0f), 1.0f, s);
    // Depth and blending return to what they were before the quad, while the stencil stays enabled
    // for the shadows and is switched off at the end.
    r.SetZBuffer(zBuffer, s);
    r.SetZCompare(zCompare, s);
    r.SetBlending(source, destination, s);
    r.SetCulling(1);

    r.SetAmbientIntensityModifier(1.0f, s);
    QueueShadows(r, s, light, f);
    // QueueShadows has just set sColor and the flag. The strength passed here is the same product,
    // view factor times intensity, that each volume was queued with.
    if (mHasShadows) r.DrawShadows(sColor, f * light.mLightIntensity, s, true);
    r.SetStencilBufferState(0, s);
    r.SetAmbientIntensityModifier(services.mBrightness, s);
}

void ZVROVolumetricShadows::QueueShadows(GERasterizer& r, unsigned long s, const RTSEnvironmentLightSetting& light,
                                         float viewFactor)
{
    sDirection = light.mDirection;
    sColor = light.mLightColor;
    const float a = viewFactor * light.mLightIntensity;
    const auto& entries = ZVGetTechniqueBucket(kzvBucketShadowVolume).GetEntries();
    // Both loops run backwards, from the last entry and from the highest class. The index is
    // compared before it is decremented, so the unsigned counters end cleanly: with a first class
    // of 10 and a count of 3, id takes 12, 11 and 10.
    for (size_t e = entries.size(); e-- > 0;) {
        RTSUnitTechniqueSorter* sorter = entries[e].mSorter;
        if (sorter == nullptr || sorter->GetIsEmpty()) continue;
        for (unsigned long id = RTSUnitTechnique::kFirstClass + RTSUnitTechnique::kClassCount;
             id-- > RTSUnitTechnique::kFirstClass;) {
            const RTSUnitDepthSorter& list = sorter->GetDepthSorter(id);
            if (list.GetIsEmpty()) continue;
            list.ForEach([&](RTSUnitParameters* p) {
                if (p != nullptr) QueueShadow(*p, r, s, a, light.mElevation);
            });
        }
    }
}

void ZVROVolumetricShadows::QueueShadow(RTSUnitParameters& p, GERasterizer& r, unsigned long s, float strength,
                                        float elevation)
{
    // Set before the media lookup, so the flag means that a caster was met, not that a volume was
    // queued.
    mHasShadows = true;
    // The shadow is built from the lowest detail whatever detail is drawn.
    RTSUnitStateMedia media;
    if (p.mDescriptor == nullptr || RTSUnitTechnique::sMedia == nullptr ||
        !RTSUnitTechnique::sMedia->GetStateMedia(*p.mDescriptor, p.mAnimation, kShadowVariant, media) ||
        media.mModel == nullptr)
        return;
    GEModel& model = *media.mModel;
    // The pose and transforms are written into the model itself, so both steps have to come before
    // the model is queued.
    RTSPoseUnitModel(p, model, p.mFadeAlpha);
    RTSPrepareModelTransforms(model, p.mCopyNode);
    const float length = GetExtrusionLength(model, p, elevation);
    const bool cacheable = GetIsCacheable(p);
    r.QueueShadow(&model, sColor, sDirection, strength, length, s, cacheable, nullptr);
    const unsigned long parts = model.GetSubModelCount();
    // The piece selection addresses sub-models 0 to 5, hence the test for six parts. A wall with
    // another part count queues only its main volume and does not fall through to the gate case.
    if (p.mWall != 0) {
        if (parts == 6) QueueWallPieceShadows(p, r, sColor, sDirection, strength, length, s, cacheable);
    } else if (p.mGate != 0 && parts == 7) {
        // A gate's seventh part lies beyond the six connection pieces. It is hidden while those
        // are queued and shown again afterwards.
        model.GetSubModel(6)->SetShouldDraw(false);
        QueueWallPieceShadows(p, r, sColor, sDirection, strength, length, s, cacheable);
        model.GetSubModel(6)->SetShouldDraw(true);
    }
}

void ZVROVolumetricShadows::QueueWallPieceShadows(RTSUnitParameters& p, GERasterizer& r, const GEColor& color,
                                                  const GEVector& direction, float strength, float length,
                                                  unsigned long s, bool cacheable)
{
    // The pieces belong to the drawn detail's model.
    GEModel* base = RTSGetStateMedia(p).mModel;
    if (base == nullptr) return;
    // Only the unit's position is taken over. Its rotation and scale are dropped, because each
    // piece gets its direction from kYaw; a z axis flipped to exactly -1 is the one other thing
    // kept.
    GETransformation placement;
    placement.SetPosition(p.mTransformation.GetX(), p.mTransformation.GetY(), p.mTransformation.GetZ());
    if (p.mTransformation.GetData()[10] == -1.0f) placement.GetData()[10] = -1.0f;
    base->SetGraphicsPostModelTransform(placement);
    base->PrepareTransforms();
    // The base itself is hidden so that each QueueShadow call below adds one piece, which is shown
    // just for that call.
    base->SetShouldDraw(false);
    static constexpr uint32_t kOrder[8] = {0, 2, 4, 6, 1, 3, 5, 7};
    static constexpr float kYaw[8] = {0.0f, 5.4977875f, 4.712389f, 3.926991f, 3.1415927f, 2.3561945f, 1.5707964f, 0.7853982f};
    for (uint32_t d : kOrder) {
        // Each direction owns two bits: 0 means no piece, 1 to 3 pick sub-models 0 to 2 for even
        // directions and 3 to 5 for odd ones. A mask of 9 gives direction 0 the value 1, sub-model
        // 0, and direction 1 the value 2, sub-model 4 turned by 315 degrees.
        const uint32_t v = (p.mWallMask >> (2 * d)) & 3u;
        if (v == 0) continue;
        const unsigned long index = (d % 2 == 0) ? v - 1 : v + 2;
        // The caller counted the parts of the shadow model, but this is the drawn detail's model,
        // which may have fewer.
        if (index >= base->GetSubModelCount() || base->GetSubModel(index) == nullptr) continue;
        GEModel* piece = base->GetSubModel(index);
        GETransformation local;
        if (d != 0) local.SetOrientationYPR(kYaw[d], 0.0f, 0.0f);
        piece->SetGraphicsPreModelTransform(local);
        piece->PrepareTransforms();
        piece->SetShouldDraw(true);
        r.QueueShadow(base, color, direction, strength, length, s, cacheable, nullptr);
        piece->SetShouldDraw(false);
    }
    // The model goes back to visible and to the unit's full transformation, since the placement
    // above had replaced it.
    base->SetShouldDraw(true);
    base->SetGraphicsPostModelTransform(p.mTransformation);
    base->PrepareTransforms();
}
