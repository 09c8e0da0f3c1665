/*
 * Builds a small quad model, binds one texture to it and draws it over the world view. Load fills
 * the two members through CreateModel and the texture manager; either may end up null, and Draw
 * needs only the model. Draw borrows the rasterizer: it reads the states it is about to change,
 * sets its own, draws and writes the old ones back. Free undoes Load, and runs from the destructor
 * and at the start of each Load as well.
 */
#include "halvenmoor/hud/ZVUIFacingArrow.h"

#include "corvane/graphics/GEMaterial.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEViewport.h"

GEModel* ZVUIFacingArrow::CreateModel(GEModelManager& models)
{
    GEModel* m = models.CreateModel(2, 4, 4, 1, 0, 1, 0, UWideString("Unit Direction Model"));
    if (m == nullptr) return nullptr;
    // The origin sits in the middle of the near edge (y 0), not at the centre, so yaw swings the
    // quad around its tail. Draw scales it by zoom + 0.5: at zoom 1.5 the factor is 2 and the side
    // grows from 0.5 to 1.
    static const float kPoints[4][2] = {{-0.25f, 0.5f}, {0.25f, 0.5f}, {0.25f, 0.0f}, {-0.25f, 0.0f}};
    static const float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (unsigned long v = 0; v < 4; ++v) {
        m->SetPoint(v, GE3DPoint(kPoints[v][0], kPoints[v][1], 0.0f));
        m->GetFrameData(0)->SetPointIndex(v, static_cast<unsigned short>(v));
        m->GetFrameData(0)->SetNormal(v, GEVector(0.0f, 0.0f, 1.0f));
        m->GetVertexData()->SetUV(v, 0, GETextureCoordinate(kUV[v][0], kUV[v][1]));
    }
    // Two triangles, 0-1-2 and 0-2-3, share the diagonal from point 0 to point 2 and keep the same
    // winding.
    m->GetPolygonIndexArray(0)->SetVertexIndices(0, 0, 1, 2);
    m->GetPolygonIndexArray(0)->SetVertexIndices(1, 0, 2, 3);
    GEMaterial* material = m->GetMaterial(0);
    material->SetColor(GEColor(1.0f, 1.0f, 1.0f));
    material->SetOpacity(1.0f);
    material->SetPolygonStartingIndex(0, 0);
    material->SetPolygonRangeLength(2, 0);
    material->SetVertexStartingIndex(0);
    material->SetVertexRangeLength(4);
    material->SetTexture(nullptr);
    m->ComputeBoundingVolumes();
    return m;
}

void ZVUIFacingArrow::Load(GEModelManager* models, GETextureManager* textures)
{
    // Loading again must first give up the references held, or the assignments below would lose
    // them.
    Free();
    if (models != nullptr) mModel = CreateModel(*models);
    if (textures != nullptr) {
        const GETextureDescription description;
        mTexture = textures->LoadTexture(UWideString("textures\\Unit Facing Arrow"), description);
        // A texture without a width or height counts as missing; its reference is given back at
        // once.
        if (mTexture != nullptr && (mTexture->GetWidth() == 0 || mTexture->GetHeight() == 0)) {
            mTexture->Dereference();
            mTexture = nullptr;
        }
    }
    if (mTexture != nullptr) {
        mTexture->SetStageAlphaMode(1, 0);
        mTexture->SetStageColorMode(1, 0);
        mTexture->SetStageMinFilterMode(2, 0);
        mTexture->SetStageMagFilterMode(2, 0);
        mTexture->SetStageMipFilterMode(1, 0);
        mTexture->SetStageMipMapBias(0.0f, 0);
        mTexture->SetStageTextureAddressingMode(0, 0);
        if (mModel != nullptr) mModel->GetMaterial(0)->SetTexture(mTexture);
    }
}

void ZVUIFacingArrow::Free()
{
    if (mModel != nullptr) {
        mModel->GetMaterial(0)->SetTexture(nullptr);
        // The creator's reference (the manager lets go of it with the last).
        GEModel* m = mModel;
        mModel = nullptr;
        m->Dereference();
    }
    if (mTexture != nullptr) mTexture->Dereference();
    mTexture = nullptr;
}

void ZVUIFacingArrow::Draw(GERasterizer& r, unsigned long s, GEViewport& world, float yaw, const GE3DPoint& at,
                           float zoom) const
{
    // Leaves before a state is touched, so there is nothing to put back.
    if (mModel == nullptr) return;
    const GEColor ambient = r.GetAmbientColor();
    const float intensity = r.GetAmbientIntensity();
    const float modifier = r.GetAmbientIntensityModifier();
    const unsigned long lighting = r.GetLighting(s), zBuffer = r.GetZBuffer(s), zCompare = r.GetZCompare(s);
    const GEViewport saved = r.GetViewport(s);

    // In front of everything the world shows.
    world.SetDepthRange(0.0f, 0.0f);
    r.SetViewport(world, s);
    r.SetZBuffer(2, s);
    r.SetZCompare(1, s);
    r.SetAmbientColor(GEColor(1.0f, 1.0f, 1.0f), s);
    r.SetAmbientIntensity(1.0f, s);
    r.SetAmbientIntensityModifier(1.0f, s);
    r.SetLighting(0, s);

    GETransformation placement;
    placement.SetFastOrientationYPR(yaw, 0.0f, 0.0f);
    placement.SetPosition(at);
    mModel->SetGraphicsCurrentFrame(0);
    mModel->SetGraphicsScale(zoom + 0.5f);
    mModel->SetGraphicsPostModelTransform(placement);
    mModel->PrepareTransforms();
    r.SetVertexShader(0x20, s);
    r.Draw(mModel, s, false, nullptr);

    // world belongs to the caller and would keep the collapsed range if it were not reset here;
    // the full 0 to 1 is written, not a remembered range.
    world.SetDepthRange(0.0f, 1.0f);
    r.SetViewport(saved, s);
    r.SetZBuffer(zBuffer, s);
    r.SetZCompare(zCompare, s);
    r.SetAmbientColor(ambient, s);
    r.SetAmbientIntensity(intensity, s);
    r.SetAmbientIntensityModifier(modifier, s);
    r.SetLighting(lighting, s);
}
