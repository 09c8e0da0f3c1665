/*
 * Turns an effect instance's blended parameters into draw data and puts it on a rasterizer. For
 * each blend mode BeginDrawKind sets light, fog and blending; for each texture BeginBatch binds
 * the shared vertex buffers, DrawInstance writes into them or draws a model directly, and EndBatch
 * flushes and unbinds. The calls must come in that order, as each relies on state left by the one
 * before. The shared buffers are tracked by one file-wide pointer, not by each drawer, so drawers
 * on the same rasterizer reuse them.
 */
#include "halvenmoor/effects/RTSEffectDrawing.h"

#include "halvenmoor/render/RTSEnvironment.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "corvane/graphics/GEMaterial.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEVertexArray.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectInstance.h"
#include "halvenmoor/effects/RTSEffectVertexBuffers.h"

namespace {

// Atomic, so setting and reading it on different threads never yields a torn value.
std::atomic<float> gMapDiagonal{1.0f};
// The rasterizer the shared vertex buffers were made on (graphics thread).
GERasterizer* gBuffersRasterizer = nullptr;

// Anything not finite becomes 0, positive infinity included; std::clamp alone would let a NaN
// through to the colours.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

} // namespace

// Zero, negative and non-finite diagonals fall back to 1, so the scale of map-wide classes stays
// positive and finite.
void RTSEffectSetMapDiagonal(float tiles) { gMapDiagonal = std::isfinite(tiles) && tiles > 0.0f ? tiles : 1.0f; }
float RTSEffectGetMapDiagonal() { return gMapDiagonal; }

namespace {

// The colour, opacity and size of an instance at its life fraction.
void ComputeLook(const RTSEffectInstance& instance, RTSEffectDrawData& out)
{
    // Dereferenced without a test: both callers have already turned away an instance without a
    // class.
    const RTSEffect& c = *instance.GetEffect();
    const float t = instance.mLifeFraction;
    const float colour[3] = {
        RTSEffectInstance::Blend(instance.mStartColor.GetRed(), instance.mEndColor.GetRed(), c.mColorCurve, t),
        RTSEffectInstance::Blend(instance.mStartColor.GetGreen(), instance.mEndColor.GetGreen(), c.mColorCurve, t),
        RTSEffectInstance::Blend(instance.mStartColor.GetBlue(), instance.mEndColor.GetBlue(), c.mColorCurve, t)};
    out.mOpacity = Clamp01(RTSEffectInstance::Blend(instance.mOpacityStart, instance.mOpacityEnd, c.mOpacity.mCurve, t));
    float size = RTSEffectInstance::Blend(instance.mSizeStart, instance.mSizeEnd, c.mSize.mCurve, t);
    // The floor keeps the scale positive and finite, and is applied before the map-wide factor.
    // With placement 2 or more, a size of 2 on a diagonal of 150 becomes 2 * 0.1 * 150 = 30.
    if (!std::isfinite(size) || size < 0.0001f) size = 0.0001f;
    if (c.mPlacement >= 2) size *= 0.1f * RTSEffectGetMapDiagonal();
    out.mSize = size;
    // Modes 1 and 2 carry the opacity in the colour itself. With a channel of 0.8 and an opacity
    // of 0.25, mode 1 gives 0.2, mode 2 gives 0.8 * 0.75 = 0.6, and mode 0 keeps 0.8 and leaves
    // the opacity to mOpacity.
    const float factor = c.mBlendMode == 1 ? out.mOpacity : c.mBlendMode == 2 ? 1.0f - out.mOpacity : 1.0f;
    for (int i = 0; i < 3; ++i) out.mColor[i] = Clamp01(colour[i]) * factor;
}

} // namespace

bool RTSEffectComputeDrawData(const RTSEffectInstance& instance, const GETransformation& view, RTSEffectDrawData& out)
{
    // A refused instance leaves the output untouched.
    const RTSEffect* effect = instance.GetEffect();
    if (effect == nullptr || effect->mGeometryKind != 0) return false;
    const RTSEffect& c = *effect;
    ComputeLook(instance, out);
    const float size = out.mSize;

    const GEOrientation& a = instance.mAngles;
    if (c.mBillboardMode == 2) {
        // Facing the camera, turned by its spin.
        view.ApplyRoll(a.GetRoll(), out.mTransformation);
    } else {
        // Mode 1 (and every other value but 0) turns about the vertical
        // axis with the camera.
        const float yaw = c.mBillboardMode == 0 ? a.GetYaw() : UMArcTan2(view.GetElement(1, 0), view.GetElement(0, 0));
        GETransformation rotation;
        rotation.SetFastOrientationYPR(yaw, a.GetPitch(), a.GetRoll());
        instance.mTransformation.MultiplyFully(rotation, out.mTransformation);
    }
    const bool model = c.mDrawModel && instance.GetEffectModel() != nullptr;
    // A model is left unscaled here because DrawModel passes the size on through SetGraphicsScale;
    // scaling in both places would apply it twice.
    if (!model) out.mTransformation.Scale(size);
    // Set last, so the draw position replaces whatever position the steps above left in the
    // matrix.
    out.mTransformation.SetPosition(instance.mDrawPosition);
    return true;
}

void RTSEffectReleaseSharedBuffers()
{
    RTSEffectVertexBuffers::Release();
    // Forgetting the owner makes the next BeginBatch create the buffers again, even if a new
    // rasterizer happens to lie at the old address.
    gBuffersRasterizer = nullptr;
}

RTSEffectRasterizerDrawer::RTSEffectRasterizerDrawer(GERasterizer& rasterizer, unsigned long screen)
    : mRasterizer(rasterizer), mScreen(screen)
{
}

void RTSEffectRasterizerDrawer::BeginDrawKind(uint32_t blendMode, uint32_t)
{
    GERasterizer& r = mRasterizer;
    if (const RTSEnvironment* e = mEnvironment) {
        if (blendMode == 1 || blendMode == 2) {
            // Added and modulated effects glow as they are: plain white
            // light, and fog of the colour that leaves them unchanged.
            e->ApplyFullAmbientLight(r, mScreen);
            r.SetAmbientIntensityModifier(1.0f, mScreen);
            e->ApplyFog(r, mScreen);
            // Set after ApplyFog so that this colour is the one in force while the batches draw.
            r.SetFogColor(blendMode == 1 ? GEColor(0.0f, 0.0f, 0.0f) : GEColor(1.0f, 1.0f, 1.0f), mScreen);
        } else {
            e->ApplyLight(RTSEnvironment::kUnitLight, r, mScreen);
            e->ApplyFog(r, mScreen);
        }
    }
    if (blendMode == 1) {
        r.SetBlending(1, 1, mScreen);
    } else if (blendMode == 2) {
        // The factors for mode 2 depend on what the rasterizer reports for this screen; any answer
        // other than 1 or 2 falls back to the blending that mode 0 uses.
        const unsigned long modulate = r.GetModulateBlendMode(mScreen);
        if (modulate == 1)
            r.SetBlending(8, 0, mScreen);
        else if (modulate == 2)
            r.SetBlending(2, 0, mScreen);
        else
            r.SetBlending(4, 5, mScreen);
    } else {
        r.SetBlending(4, 5, mScreen);
    }
}

void RTSEffectRasterizerDrawer::BeginBatch(GETexture* texture, uint32_t layer, uint32_t blendMode, uint32_t vertices)
{
    // The layer alone picks the vertex format. If that format's record is not valid, the buffers
    // are created again even on an unchanged rasterizer.
    const uint32_t format = RTSEffectVertexBuffers::FormatOf(layer);
    // Made afresh on the first draw and after the display plug-in changed.
    if (gBuffersRasterizer != &mRasterizer || !RTSEffectVertexBuffers::GetRecord(format).mValid) {
        RTSEffectVertexBuffers::Create(mRasterizer, static_cast<uint32_t>(mScreen));
        gBuffersRasterizer = &mRasterizer;
    }
    RTSEffectVertexBuffers::SetLayerTextureStages(texture, layer, blendMode);
    RTSEffectVertexBuffers::Bind(texture, layer, vertices);
}

// Accepts just the geometry kinds that RTSEffectComputeDrawData refuses, so an instance with a
// class passes exactly one of the two. DrawInstance relies on this to choose its path.
bool RTSEffectComputePatchLook(const RTSEffectInstance& instance, RTSEffectDrawData& out)
{
    const RTSEffect* effect = instance.GetEffect();
    if (effect == nullptr || effect->mGeometryKind == 0) return false;
    ComputeLook(instance, out);
    return true;
}

void RTSEffectRasterizerDrawer::DrawInstance(RTSEffectInstance& instance, uint32_t layer)
{
    RTSEffectDrawData data;
    if (RTSEffectComputePatchLook(instance, data)) {
        const uint32_t screen = static_cast<uint32_t>(mScreen);
        if (instance.GetEffect()->mMovingGeometry) {
            instance.WriteTileGeometry(mRasterizer, layer, data.mColor, data.mOpacity, screen);
        } else if (const GEVertexArray* vertices = instance.GetPatchVertices()) {
            // The built vertices must take the current colour, opacity and size before they are
            // copied to the shared buffer, or the patch would show an earlier moment.
            instance.RefreshPatch(data.mColor, data.mOpacity, data.mSize);
            RTSEffectVertexBuffers::WriteVertices(mRasterizer, *vertices, instance.mVertexCount, layer, screen);
        }
        ++mPatchesDrawn;
        return;
    }
    // Patches have already returned, so this fails only for an instance without a class, and the
    // class can be used freely below.
    if (!RTSEffectComputeDrawData(instance, mView, data)) return;
    const RTSEffect& c = *instance.GetEffect();
    // This must stay the same test as in RTSEffectComputeDrawData, which used it to decide whether
    // the matrix already contains the size.
    if (c.mDrawModel && instance.GetEffectModel() != nullptr) {
        DrawModel(instance, data);
        return;
    }
    RTSEffectVertexBuffers::WriteQuad(mRasterizer, data.mTransformation, data.mColor, data.mOpacity, layer,
                                      static_cast<uint32_t>(mScreen));
    ++mQuadsDrawn;
}

void RTSEffectRasterizerDrawer::EndBatch(uint32_t layer)
{
    // The second layer is fogged over the screen's whole depth while it is
    // drawn, then as before.
    const bool refog = layer == 2 && mEnvironment != nullptr;
    // The wider fog range has to surround the flush, not the earlier writes, because it must be in
    // force when the batch is drawn.
    if (refog) mEnvironment->ApplyFogRange(mRasterizer, mScreen);
    RTSEffectVertexBuffers::Flush(mRasterizer, layer, static_cast<uint32_t>(mScreen), false);
    if (refog) mEnvironment->ApplyFog(mRasterizer, mScreen);
    RTSEffectVertexBuffers::Unbind(layer);
}

// Draws at once instead of adding to the shared vertex buffers, setting the model up for this
// instance first. The result is that of the rasterizer's Draw; DrawInstance ignores it, and the
// model is counted even when drawing fails.
long RTSEffectRasterizerDrawer::DrawModel(RTSEffectInstance& instance, const RTSEffectDrawData& data)
{
    GEModel* model = instance.GetEffectModel();
    const RTSEffect& c = *instance.GetEffect();
    // The model's material colours are given back as they were.
    std::vector<GEColor> kept;
    for (unsigned long i = 0; i < model->GetMaterialCount(); ++i) {
        GEMaterial* material = model->GetMaterial(i);
        // A missing material still gets an entry, so that index i in the kept colours matches
        // material i when they are put back.
        kept.push_back(material != nullptr ? material->GetColor() : GEColor());
        if (material != nullptr) material->SetColor(GEColor(1.0f, 1.0f, 1.0f));
    }
    // Only the first material takes the effect's colour; the others stay white for this draw.
    if (model->GetMaterialCount() > 0 && model->GetMaterial(0) != nullptr)
        model->GetMaterial(0)->SetColor(GEColor(data.mColor[0], data.mColor[1], data.mColor[2]));
    // Opacity and scale are not restored afterwards, as each call sets them anew before drawing.
    model->SetOpacity(data.mOpacity);
    model->SetGraphicsScale(data.mSize);
    const unsigned long frames = model->GetFrameCount();
    // A model without frames would make the remainders divide by zero. With 10 frames, draw frame
    // 23 shows frame 3 blending to 4, and draw frame 19 shows 9 blending to 0, so the animation
    // wraps.
    if (frames > 0) {
        model->SetGraphicsCurrentFrame(instance.mDrawFrame % frames);
        model->SetGraphicsNextFrame((instance.mDrawFrame + 1) % frames);
        model->SetFractionalFramePosition(instance.mDrawFrameBlend);
    }
    model->SetTexture(c.mTexture);
    model->SetGraphicsPostModelTransform(data.mTransformation);
    model->PrepareTransforms();
    GERasterizer& r = mRasterizer;
    r.SetZBuffer(c.mDepthWrite ? 3 : 2, mScreen);
    r.SetCulling(1);
    r.SetVertexShader(38, mScreen);
    const long result = r.Draw(model, mScreen, false, nullptr);
    // Depth goes back to 2 whichever setting the class chose, so a depth-writing model does not
    // affect the quads that follow.
    r.SetZBuffer(2, mScreen);
    // Runs whether or not the draw succeeded, so the effect's tint does not remain on the model.
    for (unsigned long i = 0; i < model->GetMaterialCount() && i < kept.size(); ++i)
        if (GEMaterial* material = model->GetMaterial(i)) material->SetColor(kept[i]);
    ++mModelsDrawn;
    return result;
}
