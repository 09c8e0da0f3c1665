/*
 * Picks the techniques for each drawn unit, queues units by technique and depth, and carries out
 * the common draw. RTSBuildUnitTechniqueTable has to fill the table before RTSChooseUnitTechniques
 * can find anything in it; a null entry simply drops that look. The sorters keep units in depth
 * buckets per technique class. RTSUnitTechnique::Draw fetches the media, poses the model, prepares
 * textures and states, draws and restores. Models and materials are shared between units, so what
 * one draw sets must be set again or undone for the next.
 */
#include "halvenmoor/render/RTSUnitTechnique.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "corvane/graphics/GECachedRenderData.h"
#include "corvane/graphics/GEMaterial.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

// Not owned here. While it is null, RTSGetStateMedia returns an untouched record and the player
// colouring steps are skipped, so Draw can only show a model override.
RTSUnitMediaSource* RTSUnitTechnique::sMedia = nullptr;
// While set, RTSChooseUnitTechniques treats a cloaked unit like any other and gives it the normal
// or damaged look.
std::atomic<bool> gShowCloakedUnitsPlainly{false};

namespace {

constexpr float kPi = 3.1415927f;
// Slot i belongs to class kFirstClass + i. The slots are null until the table is built, and each
// is atomic on its own, not the table as a whole.
std::atomic<RTSUnitTechnique*> sTable[RTSUnitTechnique::kClassCount];

// The sub-model, or null.
GEModel* Part(GEModel* model, unsigned long i)
{
    return model != nullptr && i < model->GetSubModelCount() ? model->GetSubModel(i) : nullptr;
}

// Values and parts are paired by index up to the shorter list, and null parts are skipped. Each
// angle, in radians, goes into a fresh transformation that replaces the part's previous one, so it
// is absolute and does not add up from frame to frame.
void ApplyPartList(const RTSUnitPartList& list, bool pitch)
{
    for (size_t i = 0; i < list.mValues.size() && i < list.mModels.size(); ++i) {
        GEModel* part = list.mModels[i];
        if (part == nullptr) continue;
        GETransformation local;
        if (pitch) local.SetOrientationYPR(0.0f, list.mValues[i], 0.0f);
        else local.SetOrientationYPR(list.mValues[i], 0.0f, 0.0f);
        local.SetPosition(0.0f, 0.0f, 0.0f);
        part->SetGraphicsPreModelTransform(local);
    }
}

// The value list: each value is the texture offset along the length of
// every material of its part (a tread's texture scrolls by it).
void ApplyValueList(const RTSUnitPartList& list)
{
    for (size_t i = 0; i < list.mValues.size() && i < list.mModels.size(); ++i)
        RTSTread::ScrollTexture(list.mModels[i], list.mValues[i]);
}

// Moves the gate part by minus the part offset times its frame-0
// translation (0 without the offset-enable flag).
void OffsetGatePart(RTSUnitParameters& p, GEModel* model, bool useOffset)
{
    // The model must not be null. The moving part is number 6 in a seven-part gate, whose parts 0
    // to 5 are the wall pieces, and part 0 in other models.
    const unsigned long parts = model->GetSubModelCount();
    GEModel* swing = Part(model, parts == 7 ? 6 : 0);
    if (swing == nullptr) return;
    GETransformation placement = swing->GetGraphicsPostModelTransform();
    const GETransformation& frame0 = swing->GetFrameCount() > 0 ? swing->GetInternalTransform(0) : GETransformation();
    const float factor = useOffset ? -p.mGateValue : 0.0f;
    // The position is overwritten, not added to, so repeated calls do not drift. With a frame-0
    // translation of (0, 2, 0) and a gate value of 0.5 it becomes (0, -1, 0). A factor of 0 still
    // writes, which clears the offset another unit left on the shared model.
    placement.SetPosition(frame0.GetX() * factor, frame0.GetY() * factor, frame0.GetZ() * factor);
    swing->SetGraphicsPostModelTransform(placement);
}

// Multiplies the colour of every material of the models and of their parts
// by a unit's highlight colour while the unit is drawn, and puts the colours
// back when it goes. The models are shared by every unit of a descriptor, so
// nothing of the tint outlives the draw. White changes nothing.
class TintedMaterials {
public:
    // The second model is the one the wall pieces are drawn from. It differs from the first only
    // when a model override is in use, and either may be null.
    TintedMaterials(const GEColor& tint, GEModel* model, GEModel* wallPieces)
    {
        if (tint == GEColor(1.0f, 1.0f, 1.0f)) return;
        Tint(model, tint);
        if (wallPieces != model) Tint(wallPieces, tint);
    }
    // Each saved entry holds a colour read before tinting, so this brings back exactly what the
    // constructor found.
    ~TintedMaterials()
    {
        for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it) it->first->SetColor(it->second);
    }
    TintedMaterials(const TintedMaterials&) = delete;
    TintedMaterials& operator=(const TintedMaterials&) = delete;

private:
    // Walks the sub-models recursively. A material colour of 0.8 under a tint of 0.5 becomes 0.4;
    // without the search in mSaved, a second part using the same material would take it down to
    // 0.2.
    void Tint(GEModel* model, const GEColor& tint)
    {
        if (model == nullptr) return;
        for (unsigned long i = 0; i < model->GetMaterialCount(); ++i) {
            GEMaterial* m = model->GetMaterial(i);
            // A material shared by two parts is tinted once.
            if (m == nullptr || std::any_of(mSaved.begin(), mSaved.end(), [m](const auto& s) { return s.first == m; }))
                continue;
            const GEColor c = m->GetColor();
            mSaved.emplace_back(m, c);
            m->SetColor(GEColor(c.GetRed() * tint.GetRed(), c.GetGreen() * tint.GetGreen(), c.GetBlue() * tint.GetBlue()));
        }
        for (unsigned long i = 0; i < model->GetSubModelCount(); ++i) Tint(model->GetSubModel(i), tint);
    }

    std::vector<std::pair<GEMaterial*, GEColor>> mSaved;
};

} // namespace

// Takes ownership of both helper objects, which the destructor deletes. Either may be null: Draw
// then skips the texture step, or returns before drawing when the states are the missing one.
RTSUnitTechnique::RTSUnitTechnique(unsigned long classId, unsigned long quality, uint32_t passCount,
                                   bool secondPassStates, RTSPrepareRenderStates* states,
                                   RTSPrepareTextures* textures)
    : GETechnique(classId, quality), mRenderStates(states), mTextures(textures), mPassCount(passCount),
      mSecondPassRenderStates(secondPassStates ? 1 : 0)
{
}

RTSUnitTechnique::~RTSUnitTechnique()
{
    delete mRenderStates;
    delete mTextures;
}

// Rounds the request up to one of four levels: 30 gives 50, 60 gives 75, and everything from 76 up
// gives 100.
uint32_t RTSUnitTechnique::ChooseFourLevel(unsigned long requested)
{
    if (requested < 26) return 25;
    if (requested < 51) return 50;
    if (requested > 75) return 100;
    return 75;
}

RTSUnitStateMedia RTSGetStateMedia(const RTSUnitParameters& p)
{
    RTSUnitStateMedia media;
    if (p.mDescriptor != nullptr && RTSUnitTechnique::sMedia != nullptr)
        RTSUnitTechnique::sMedia->GetStateMedia(*p.mDescriptor, p.mAnimation, p.mLevelOfDetail, media);
    return media;
}

// Mode 2 makes Draw go over the model twice; without a descriptor the mode is 0 and one pass is
// enough.
uint32_t RTSGetColorMode(const RTSUnitParameters& p)
{
    return p.mDescriptor != nullptr ? p.mDescriptor->mPlayerColorMode : 0;
}

void RTSDrawWallPiecesAfter(RTSUnitParameters& p, GEModel* model, GERasterizer& r, unsigned long s)
{
    if (model == nullptr) return;
    if (p.mWall != 0 && model->GetSubModelCount() == 6) {
        RTSDrawWallPieces(p, r, s);
    } else if (p.mGate != 0 && model->GetSubModelCount() == 7) {
        // RTSDrawWallPieces draws the whole model once per connection, so the gate part, already
        // drawn with the main pass, is hidden meanwhile or it would be drawn again with every
        // piece.
        model->GetSubModel(6)->SetShouldDraw(false);
        RTSDrawWallPieces(p, r, s);
        model->GetSubModel(6)->SetShouldDraw(true);
    }
}

// Sets everything a unit needs on the shared model, so that nothing of the previous unit's pose
// shows through. The opacity is a parameter because the reflection draws at 1 whatever the record
// says. Call it before the transforms are prepared, since those are built from what is set here.
void RTSPoseUnitModel(RTSUnitParameters& p, GEModel& model, float opacity)
{
    const unsigned long parts = model.GetSubModelCount();
    // The six connection pieces are hidden for the main draw and remain so. RTSDrawWallPiecesAfter
    // must follow the draw to show the ones the wall mask asks for.
    if (p.mWall != 0) {
        if (parts == 6)
            for (unsigned long i = 0; i < 6; ++i) model.GetSubModel(i)->SetShouldDraw(false);
    } else if (p.mGate != 0 && parts == 7) {
        for (unsigned long i = 0; i < 6; ++i) model.GetSubModel(i)->SetShouldDraw(false);
    }
    if (p.mGate != 0 && p.mOffsetEnable != 0) OffsetGatePart(p, &model, true);
    model.SetGraphicsCurrentFrame(p.mCurrentFrame);
    model.SetGraphicsNextFrame(p.mNextFrame);
    model.SetFractionalFramePosition(p.mBlend);
    model.SetOpacity(opacity);
    model.SetGraphicsScale(p.mModelScale);
    model.SetGraphicsPostModelTransform(p.mTransformation);
    ApplyPartList(p.mParts[0], false);
    ApplyPartList(p.mParts[1], false);
    ApplyPartList(p.mParts[2], true);
    ApplyValueList(p.mParts[3]);
}

void RTSPrepareModelTransforms(GEModel& model, GECachedRenderData* cache)
{
    if (cache != nullptr && cache->mTransformsCached) model.PrepareTransforms(cache);
    else model.PrepareTransforms();
}

void RTSShowExtraModels(const RTSUnitParameters& p, bool show)
{
    if (p.mDescriptor != nullptr && RTSUnitTechnique::sMedia != nullptr)
        RTSUnitTechnique::sMedia->ShowExtraModels(*p.mDescriptor, p.mAnimation, show);
}

void RTSSetVertexConstant(GERasterizer& r, unsigned long index, float x, float y, float z, float w, unsigned long s)
{
    float data[4] = {x, y, z, w};
    r.SetVertexShaderConstant(index, data, 1, s);
}

// The calls go through |on|, while |texture| is what the stage shows; the two may differ, as with
// the burn texture set through the main one. The anisotropy limit is set only for mip filter 3.
void RTSSetStage(GETexture& on, unsigned long stage, GETexture* texture, const RTSStageSetting& setting,
                 unsigned long mipFilter, unsigned long coordIndex)
{
    on.SetStageTexture(texture, stage);
    on.SetStageColorMode(setting.mColorArg1, setting.mColorArg2, setting.mColorOp, stage);
    on.SetStageAlphaMode(setting.mAlphaArg1, setting.mAlphaArg2, setting.mAlphaOp, stage);
    on.SetStageMinFilterMode(2, stage);
    on.SetStageMagFilterMode(2, stage);
    on.SetStageMipFilterMode(mipFilter, stage);
    if (mipFilter == 3) on.SetStageMaxAnisotropy(16, stage);
    on.SetStageMipMapBias(0.0f, stage);
    on.SetStageTextureAddressingMode(2, stage);
    on.SetStageTextureCoordIndex(coordIndex, stage);
}

void RTSDisableStage(GETexture& on, unsigned long stage) { on.SetStageColorMode(999, stage); }

float RTSGetHighlightFade(const RTSUnitParameters& p)
{
    // The factor is 1/350, so the fade is 1 at the start, 0.75 after 175 ms and 0 at 350 ms. It
    // turns negative after that (-3 at 700 ms), so ask RTSIsHighlightLit first. The unsigned
    // subtraction stays right when the clock wraps.
    const float d = float(uint32_t(p.mFrameTime - p.mHighlightStartTime)) * 0.0028571428f;
    return 1.0f - d * d;
}

float RTSGetAlphaTestReference(const RTSUnitParameters& p)
{
    return p.mDescriptor != nullptr ? p.mDescriptor->mAlphaTestReference : 0.0f;
}

void RTSSetUnitBlending(RTSUnitParameters& p, GERasterizer& r, unsigned long s)
{
    const bool always = p.mDescriptor != nullptr && p.mDescriptor->mAlwaysBlended != 0;
    // Compared exactly: an opacity of 0.999 already selects the second pair, and a descriptor with
    // mAlwaysBlended does so even at full opacity.
    if (p.mFadeAlpha == 1.0f && p.mSeeThroughOpacity == 1.0f && !always) r.SetBlending(1, 0, s);
    else r.SetBlending(4, 5, s);
}

long RTSPrepareSharedDepthStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s)
{
    // The reference is scaled with the opacity, because the alpha of a fading unit drops as well.
    // A reference of 0.5 at half opacity becomes 0.25; unscaled, it would cut away parts that
    // still belong to the unit.
    r.SetAlphaTestingRefValue(RTSGetAlphaTestReference(p) * p.mFadeAlpha, s);
    r.SetBlending(0, 1, s);
    r.SetPixelShader(0, s);
    r.SetShadingColorSource(0, s);
    r.SetVertexShader(p.mBlend == 0.0f ? 32 : 36, s);
    r.SetZBuffer(3, s);
    return 0;
}

// Specular is on only below requested quality 11; otherwise constant 47 is set to black so that no
// earlier unit's colour remains in it. RestoreUnitSpecular tests the same limit, and the two must
// stay in step.
long RTSUnitTechnique::PrepareUnitSpecular(RTSUnitParameters& p, GERasterizer& r, unsigned long s)
{
    if (GetRequestedQuality() < 11) {
        r.SetSpecular(1, s);
        r.SetVertexShaderConstant(47, p.mColor, s);
    } else {
        r.SetSpecular(0, s);
        r.SetVertexShaderConstant(47, GEColor(0.0f, 0.0f, 0.0f), s);
    }
    return 0;
}

long RTSUnitTechnique::RestoreUnitSpecular(RTSUnitParameters&, GERasterizer& r, unsigned long s)
{
    if (GetRequestedQuality() < 11) r.SetSpecular(0, s);
    return 0;
}

// The early returns before the texture slots are filled leave record, model and device untouched.
// From PrepareRenderStates on there is no early exit, so the restore calls at the end are always
// reached.
long RTSUnitTechnique::Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long s)
{
    auto* pp = dynamic_cast<RTSUnitParameters*>(parameters);
    if (pp == nullptr || rasterizer == nullptr) return 0;
    RTSUnitParameters& p = *pp;
    GERasterizer& r = *rasterizer;
    const RTSUnitStateMedia media = RTSGetStateMedia(p);
    GEModel* model = p.mModelOverride != nullptr ? p.mModelOverride : media.mModel;
    // Nothing to draw without a model, at scale 0 or fully faded.
    if (model == nullptr || !(p.mModelScale > 0.0f) || !(p.mFadeAlpha > 0.0f)) return 0;
    GECachedRenderData* cache = p.mCopyNode;
    const bool useCached = cache != nullptr && cache->mTransformsCached;
    const bool prepared = cache != nullptr && cache->mTransformsPrepared;

    p.mTextures[RTSUnitParameters::kMainTexture] = media.mMainTexture;
    p.mTextures[RTSUnitParameters::kBumpTexture] = media.mBumpTexture;
    p.mTextures[RTSUnitParameters::kSecondTexture] = media.mSecondTexture;

    const unsigned long parts = model->GetSubModelCount();
    // An override of 1 makes a gate pose like an ordinary unit: its parts are not hidden here and
    // all four attachment lists apply.
    const bool gate = p.mGate != 0 && p.mGateOverride != 1;
    if (p.mWall != 0 && parts == 6) {
        for (unsigned long i = 0; i < 6; ++i) model->GetSubModel(i)->SetShouldDraw(false);
    } else if (gate && parts == 7) {
        for (unsigned long i = 0; i < 6; ++i) model->GetSubModel(i)->SetShouldDraw(false);
    }

    if (gate) {
        // Called even when the offset is disabled, so that a zero offset replaces one left by
        // another unit of the same descriptor.
        OffsetGatePart(p, model, p.mOffsetEnable != 0);
        ApplyPartList(p.mParts[0], false);
    } else {
        ApplyPartList(p.mParts[0], false);
        ApplyPartList(p.mParts[1], false);
        ApplyPartList(p.mParts[2], true);
        ApplyValueList(p.mParts[3]);
    }

    model->SetGraphicsCurrentFrame(p.mCurrentFrame);
    model->SetGraphicsNextFrame(p.mNextFrame);
    model->SetFractionalFramePosition(p.mBlend);
    model->SetOpacity(p.mFadeAlpha);
    // When the cache already holds prepared transforms, scale and placement are not set on the
    // model again and PrepareTransforms works from the cache. Otherwise both are set first, as the
    // transforms depend on them.
    if (!prepared) {
        model->SetGraphicsScale(p.mModelScale);
        model->SetGraphicsPostModelTransform(p.mTransformation);
        if (!useCached) model->PrepareTransforms();
        else model->PrepareTransforms(cache);
    } else {
        model->PrepareTransforms(cache);
    }
    model->SetTexture(p.mTextures[RTSUnitParameters::kMainTexture]);

    const uint32_t colorMode = RTSGetColorMode(p);
    if (mTextures != nullptr) mTextures->PrepareTextures(p, colorMode, 0, mPassIndex);
    if (mRenderStates == nullptr) return 0;
    // Only a unit that is faded or see-through gets the depth draw. The wall pieces take part in
    // it too, so that they are treated like the main model in the colour draw that follows.
    if (mUseDepthPrepass != 0 && (p.mFadeAlpha != 1.0f || p.mSeeThroughOpacity != 1.0f)) {
        mRenderStates->PrepareDepthRenderStates(p, r, s, colorMode);
        r.Draw(model, s, false, cache);
        RTSDrawWallPiecesAfter(p, model, r, s);
    }
    mRenderStates->PrepareRenderStates(p, r, s, colorMode, 0, mPassIndex);
    PrepareUnitSpecular(p, r, s);
    // The highlight tint covers the model and the wall pieces, which come
    // from the descriptor's own model.
    const auto drawTinted = [&] {
        // The tint lives for one draw only. Draw colours the player materials before calling this,
        // and in mode 2 restores them after it, so the tint saves and puts back the
        // player-coloured values and the two changes nest properly.
        TintedMaterials tint(p.mHighlightColor, model, media.mModel != nullptr ? media.mModel : p.mModelOverride);
        r.Draw(model, s, false, cache);
        RTSDrawWallPiecesAfter(p, model, r, s);
    };
    // Mode 2 draws the model as it is and then once more with the player colour blended over it.
    // Other modes colour the materials first and draw once.
    if (colorMode == 2) {
        drawTinted();
        if (mSecondPassRenderStates != 0) mRenderStates->PrepareRenderStates(p, r, s, colorMode, 1, mPassIndex);
        // Set after the optional second PrepareRenderStates, whose own blending would otherwise
        // win.
        r.SetBlending(4, 5, s);
        if (mTextures != nullptr) mTextures->PrepareTextures(p, 2, 1, mPassIndex);
        if (sMedia != nullptr && p.mDescriptor != nullptr)
            sMedia->ColorPlayerMaterials(*p.mDescriptor, p.mAnimation, p.mLevelOfDetail, p.mPlayerColor, 1.0f, true);
        drawTinted();
        if (sMedia != nullptr && p.mDescriptor != nullptr)
            sMedia->RestoreMaterials(*p.mDescriptor, p.mAnimation, p.mLevelOfDetail);
    } else {
        if (sMedia != nullptr && p.mDescriptor != nullptr)
            sMedia->ColorPlayerMaterials(*p.mDescriptor, p.mAnimation, p.mLevelOfDetail, p.mPlayerColor, 1.0f, false);
        drawTinted();
    }
    RestoreUnitSpecular(p, r, s);
    mRenderStates->RestoreRenderStates(p, r, s);
    return 0;
}

// Finds the first pass index whose texture stages the device accepts and leaves it in mPassIndex,
// which Draw uses later. Each index must pass all three pairs of colour mode and second-pass flag.
// The result is 0 on success and 9 when no index passes.
long RTSUnitTechnique::Validate(GERasterizer* rasterizer, unsigned long screen)
{
    if (mTextures == nullptr || mPassCount == 0) return 9;
    long result = 9;
    const bool made = WithProbeTexture(rasterizer, screen, [&](GETexture& texture) {
        RTSUnitParameters probe;
        for (GETexture*& slot : probe.mTextures) slot = &texture;
        for (mPassIndex = 0; mPassIndex < mPassCount && result == 9; ++mPassIndex) {
            bool all = true;
            const uint32_t configurations[3][2] = {{2, 0}, {2, 1}, {1, 0}};
            for (const auto& c : configurations) {
                mTextures->PrepareTextures(probe, c[0], c[1], mPassIndex);
                rasterizer->SetTexture(&texture, screen);
                if (!rasterizer->CanDoCurrentState(screen)) {
                    all = false;
                    break;
                }
            }
            if (all) result = 0;
        }
        // The loop increments once more after the pass that succeeded: if pass 0 works, the index
        // is 1 here and goes back to 0. If none works, it ends on the last pass.
        --mPassIndex;
        rasterizer->SetTexture(nullptr, screen);
    });
    if (!made) {
        mPassIndex = 0;
        return 9;
    }
    return result;
}

// Draws one piece per connected direction from the descriptor's model, falling back to the
// override. The model's own flag is off and one piece's on, so each Draw of the whole model shows
// that piece.
void RTSDrawWallPieces(RTSUnitParameters& p, GERasterizer& r, unsigned long s)
{
    const RTSUnitStateMedia media = RTSGetStateMedia(p);
    GEModel* base = media.mModel != nullptr ? media.mModel : p.mModelOverride;
    if (base == nullptr) return;
    // Only the position is taken over, not the unit's rotation, because each piece gets its yaw
    // from its direction. Element 10 is carried over when it is exactly -1, which a fresh
    // placement would lose.
    GETransformation placement;
    const GE3DPoint at = p.mTransformation.GetPosition();
    placement.SetPosition(at.GetX(), at.GetY(), at.GetZ());
    if (p.mTransformation.GetData()[10] == -1.0f) placement.GetData()[10] = -1.0f;
    base->SetGraphicsPostModelTransform(placement);
    base->PrepareTransforms();
    base->SetShouldDraw(false);
    static constexpr uint32_t kOrder[8] = {0, 2, 4, 6, 1, 3, 5, 7};
    // Direction d is turned by (8 - d) times 45 degrees, so d = 2 gives 270 and d = 7 gives 45.
    static constexpr float kYaw[8] = {0.0f,        7 * kPi / 4, 3 * kPi / 2, 5 * kPi / 4,
                                      kPi,         3 * kPi / 4, kPi / 2,     kPi / 4};
    for (uint32_t d : kOrder) {
        // Even directions use parts 0 to 2 and odd ones parts 3 to 5. A mask of 0x0024 has value 2
        // in direction 2, which draws part 1, and then value 1 in direction 1, which draws part 3;
        // the empty fields draw nothing.
        const uint32_t v = (p.mWallMask >> (2 * d)) & 3u;
        if (v == 0) continue;
        GEModel* piece = Part(base, (d % 2 == 0) ? v - 1 : v + 2);
        if (piece == nullptr) continue;
        GETransformation local;
        if (d != 0) local.SetOrientationYPR(kYaw[d], 0.0f, 0.0f);
        piece->SetGraphicsPreModelTransform(local);
        piece->PrepareTransforms();
        piece->SetShouldDraw(true);
        r.Draw(base, s, false, nullptr);
        piece->SetShouldDraw(false);
    }
    // Puts the model's flag and full placement back, as the caller may draw this same model again,
    // for instance in the second pass of colour mode 2.
    base->SetShouldDraw(true);
    base->SetGraphicsPostModelTransform(p.mTransformation);
    base->PrepareTransforms();
}

// ---------------------------------------------------------------- table

RTSUnitTechnique* RTSGetUnitTechnique(unsigned long classId)
{
    // Class numbers outside the table give null, and the test comes before the subtraction could
    // wrap.
    if (classId < RTSUnitTechnique::kFirstClass || classId >= RTSUnitTechnique::kFirstClass + RTSUnitTechnique::kClassCount)
        return nullptr;
    return sTable[classId - RTSUnitTechnique::kFirstClass].load();
}

void RTSBuildUnitTechniqueTable(GETechniqueManager& manager, GERasterizer* rasterizer, unsigned long screen,
                                unsigned long quality)
{
    RTSUnitTechnique* found[RTSUnitTechnique::kClassCount] = {};
    const auto ask = [&](unsigned long c) -> RTSUnitTechnique* {
        auto* t = dynamic_cast<RTSUnitTechnique*>(manager.GetTechnique(rasterizer, screen, c, quality));
        return t != nullptr && t->GetQuality() >= quality ? t : nullptr; // below the asked level: missing
    };
    const auto entry = [&](unsigned long c) -> RTSUnitTechnique*& { return found[c - RTSUnitTechnique::kFirstClass]; };
    // The ascending order matters, because fallbacks read entries that are already settled: if 66
    // and 67 are both missing, 66 takes the entry of 64 and 67 then takes the same one.
    for (unsigned long c = 64; c <= 82; ++c) {
        auto* t = dynamic_cast<RTSUnitTechnique*>(manager.GetTechnique(rasterizer, screen, c, quality));
        entry(c) = t;
        const bool missing = t == nullptr || t->GetQuality() < quality;
        if (!missing) continue;
        switch (c) {
        case 65:
        case 66:
        case 68: entry(c) = entry(64); break;
        case 67: entry(c) = entry(66); break;
        // The manager is asked for 68 again because entry(68) may by now hold the fallback from
        // 64, which would hide that 68 itself is missing.
        case 69: entry(c) = ask(68) != nullptr ? ask(68) : entry(65); break;
        case 70: entry(c) = ask(68) != nullptr ? ask(68) : entry(66); break;
        case 71: entry(c) = entry(70); break;
        case 72:
        case 74:
        case 79:
        // These classes have no substitute. A null entry makes RTSChooseUnitTechniques leave them
        // out.
        case 80: entry(c) = nullptr; break;
        default: break; // kept as found
        }
    }
    for (unsigned long i = 0; i < RTSUnitTechnique::kClassCount; ++i) sTable[i].store(found[i]);
}

// Appends to the list without clearing it. The main look comes first, then the layers over it,
// with the highlight last. Classes without a table entry are skipped.
void RTSChooseUnitTechniques(RTSUnitParameters& p, std::vector<RTSUnitTechnique*>& techniques)
{
    const auto append = [&](RTSUnitTechnique* t) {
        if (t != nullptr) techniques.push_back(t);
    };
    const RTSUnitStateMedia media = RTSGetStateMedia(p);
    RTSUnitTechnique* cloak = RTSGetUnitTechnique(RTSUnitTechnique::kCloakedUnit);
    const bool cloaked = !gShowCloakedUnitsPlainly.load() && p.mSeeThroughOpacity != 1.0f && cloak != nullptr;
    const bool hasBurn = media.mBurnTexture != nullptr;
    const bool growing = p.mStateCode == 1 || p.mStateCode == 2;
    unsigned long highlight = 0;
    const RTSUnitDescriptor* d = p.mDescriptor;
    if (d != nullptr && d->mIsTree != 0) {
        append(RTSGetUnitTechnique(growing ? RTSUnitTechnique::kGrowingTree : RTSUnitTechnique::kNormalTree));
        if (p.mUnderWater != 0 && !growing) append(RTSGetUnitTechnique(RTSUnitTechnique::kWaterCausticTree));
        if (p.mBurning != 0 && !growing && hasBurn) append(RTSGetUnitTechnique(RTSUnitTechnique::kBurningTree));
        highlight = RTSUnitTechnique::kHighlightedTree;
    } else {
        unsigned long main = 0;
        const bool bump = media.mBumpTexture != nullptr;
        // A health that is not a number counts as damaged.
        const bool damaged = !(p.mHitPointFraction > 0.66f) && p.mOffsetEnable != 0 && d != nullptr &&
                             (d->mAlphaDamage != 0 || d->mDecalDamage != 0);
        // A cloak technique of quality 100 or less replaces the main look, damage included. One
        // above 100 is appended after the main look instead.
        if (cloaked && cloak->GetQuality() <= 100) {
            main = RTSUnitTechnique::kCloakedUnit;
        } else if (damaged) {
            const bool alpha = d->mAlphaDamage != 0, decal = d->mDecalDamage != 0;
            // With alpha damage alone the class is 65, or 69 with a bump map; with decal damage
            // alone 66 or 70; with both 67 or 71.
            if (bump) main = alpha && decal ? 71 : alpha ? 69 : 70;
            else main = alpha && decal ? 67 : alpha ? 65 : 66;
        } else {
            main = bump ? RTSUnitTechnique::kBumpmappedUnit : RTSUnitTechnique::kNormalUnit;
        }
        append(RTSGetUnitTechnique(main));
        if (cloaked && cloak->GetQuality() > 100) append(cloak);
        if (p.mUnderWater != 0) append(RTSGetUnitTechnique(RTSUnitTechnique::kWaterCausticUnit));
        if (p.mBurning != 0 && hasBurn) append(RTSGetUnitTechnique(RTSUnitTechnique::kBurningUnit));
        highlight = RTSUnitTechnique::kHighlightedUnit;
    }
    if (RTSIsHighlightLit(p)) append(RTSGetUnitTechnique(highlight));
}

// Lit for 0 to 350 ms inclusive. The difference is taken modulo 2^32: a start 100 ms before the
// wrap and a time 50 ms after it give 150, while a start in the future gives a huge value and
// counts as not lit.
bool RTSIsHighlightLit(const RTSUnitParameters& p) { return uint32_t(p.mFrameTime - p.mHighlightStartTime) < 351u; }

// -------------------------------------------------------------- sorters

void RTSUnitDepthSorter::PrepareNodePool()
{
    // The pool is static to the list type, so it is set up once, however many sorters ask.
    static bool sPrepared = false;
    if (sPrepared) return;
    sPrepared = true;
    List::sPool.SetPoolSize(256, 16, 1);
    List::SetQuickPoolUse(true, false);
}

void RTSUnitDepthSorter::SetBucketCount(uint32_t n)
{
    // An unchanged count keeps the queued units; a changed one drops them.
    if (n == mBucketCount) return;
    mBuckets.assign(n, nullptr);
    mBucketCount = n;
    mHighestBucket = n > 0 ? n - 1 : 0;
    // The old buckets' nodes are no longer known: start empty.
    mList.Clear();
    mLowestUsed = mHighestUsed = 0;
    mEmpty = true;
}

uint32_t RTSUnitDepthSorter::BucketOf(float depth) const
{
    // Rounds to the nearest bucket: with 100 buckets, depth 0.5 gives 99 * 0.5 + 0.5 = 50 and
    // depth 1 gives 99.
    const float b = std::floor(float(mHighestBucket) * depth + 0.5f);
    // Compared in float: negative, huge and not-a-number depths go last.
    if (!(b >= 0.0f && b <= float(mHighestBucket))) return mHighestBucket;
    return uint32_t(b);
}

// The list is kept in ascending bucket order, and mBuckets[b] points at the first node of bucket
// b. A new unit goes in front of that node and takes its place, so within a bucket the latest
// comes first.
void RTSUnitDepthSorter::Insert(RTSUnitParameters* p, float depth)
{
    if (mBucketCount == 0) SetBucketCount(RTSUnitTechniqueSorter::kDefaultBuckets);
    const uint32_t b = BucketOf(depth);
    List::Node* node = nullptr;
    if (mBuckets[b] != nullptr) {
        node = mList.InsertBefore(mBuckets[b], p);
    } else if (mList.GetIsEmpty()) {
        node = mList.AddTail(p);
        if (node != nullptr) mLowestUsed = mHighestUsed = b;
    } else if (b < mLowestUsed) {
        node = mList.AddHead(p);
        if (node != nullptr) mLowestUsed = b;
    } else if (b > mHighestUsed) {
        node = mList.AddTail(p);
        if (node != nullptr) mHighestUsed = b;
    } else {
        // Here b lies between the lowest and highest used buckets. With 3 and 9 in use, a unit for
        // 5 skips 6 to 8 and goes before the first node of 9. The highest used bucket is never
        // empty, so the search ends on a node.
        uint32_t above = b + 1;
        while (above <= mHighestUsed && mBuckets[above] == nullptr) ++above;
        node = mList.InsertBefore(mBuckets[above], p);
    }
    // Bucket pointers and bounds change only after a node was obtained, so a failed insertion
    // leaves the sorter as it was, without the unit.
    if (node == nullptr) return;
    mBuckets[b] = node;
    mEmpty = false;
}

void RTSUnitDepthSorter::Clear()
{
    // Spares the refill of all buckets for the classes that received no unit.
    if (mEmpty) return;
    std::fill(mBuckets.begin(), mBuckets.end(), nullptr);
    mList.Clear();
    mLowestUsed = mHighestUsed = 0;
    mEmpty = true;
}

std::vector<RTSUnitParameters*> RTSUnitDepthSorter::GetItems() const
{
    std::vector<RTSUnitParameters*> items;
    ForEach([&](RTSUnitParameters* p) { items.push_back(p); });
    return items;
}

RTSUnitTechniqueSorter::RTSUnitTechniqueSorter() { SetBucketCount(kDefaultBuckets); }

RTSUnitDepthSorter& RTSUnitTechniqueSorter::GetDepthSorter(unsigned long classId)
{
    // Class numbers outside the table share slot 0. Insert relies on this for a null technique,
    // which it files under class 0.
    const unsigned long i = classId >= RTSUnitTechnique::kFirstClass &&
                                    classId < RTSUnitTechnique::kFirstClass + RTSUnitTechnique::kClassCount
                                ? classId - RTSUnitTechnique::kFirstClass
                                : 0;
    return mSorters[i];
}

void RTSUnitTechniqueSorter::Insert(RTSUnitParameters* p, const RTSUnitTechnique* technique, float depth,
                                    uint32_t time)
{
    GetDepthSorter(technique != nullptr ? technique->GetClass() : 0).Insert(p, depth);
    mLastUse = time;
    mEmpty = false;
}

// The last-use time survives a Clear; Reset sets it to 0 as well.
void RTSUnitTechniqueSorter::Clear()
{
    for (RTSUnitDepthSorter& s : mSorters) s.Clear();
    mEmpty = true;
}

void RTSUnitTechniqueSorter::Reset()
{
    Clear();
    mLastUse = 0;
}

void RTSUnitTechniqueSorter::SetBucketCount(uint32_t n)
{
    if (n == mBucketCount) return;
    mBucketCount = n;
    for (RTSUnitDepthSorter& s : mSorters) s.SetBucketCount(n);
}
