/*
 * Draws unit shadows by reusing one square model, repositioned and retextured for each record.
 * CreateShadowModel must have succeeded before Render can draw, and ReleaseShadowModel ends the
 * model's use. CopyData has the shared services prepare the unit frame, while Render walks the
 * ground-shadow bucket and takes rasterizer, screen and environment from those same services.
 */
#include "halvenmoor/render/ZVROGroundShadows.h"

#include "corvane/graphics/GEMaterial.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/render/RTSEnvironment.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitLayerServices.h"

GEModel* ZVROGroundShadows::sShadowModel = nullptr;

ZVUnitLayerServices& ZVGetUnitLayerServices()
{
    // One instance, built on the first call and returned by reference, so a callback or pointer
    // set through it is seen by every caller.
    static ZVUnitLayerServices sServices;
    return sServices;
}

GEModel* ZVROGroundShadows::CreateShadowModel(GEModelManager& models)
{
    // Repeated calls return the same model and take no further reference. After a failed creation
    // the pointer stays null, so a later call tries again.
    if (sShadowModel != nullptr) return sShadowModel;
    GEModel* m = models.CreateModel(2, 4, 4, 1, 0, 1, 0, UWideString("StaticShadow"));
    if (m == nullptr) return nullptr;
    // A unit square centred on the origin, so that position places the shadow's middle and scale
    // grows it evenly to all sides.
    static const float kPoints[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
    static const float kUV[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (unsigned long v = 0; v < 4; ++v) {
        m->SetPoint(v, GE3DPoint(kPoints[v][0], kPoints[v][1], 0.0f));
        m->GetFrameData(0)->SetPointIndex(v, static_cast<unsigned short>(v));
        m->GetVertexData()->SetUV(v, 0, GETextureCoordinate(kUV[v][0], kUV[v][1]));
    }
    // Both triangles share the diagonal from 0 to 3 and wind the same way, so their normals agree.
    m->GetPolygonIndexArray(0)->SetVertexIndices(0, 0, 3, 1);
    m->GetPolygonIndexArray(0)->SetVertexIndices(1, 0, 2, 3);
    GEMaterial* material = m->GetMaterial(0);
    material->SetColor(GEColor(1.0f, 1.0f, 1.0f));
    material->SetOpacity(1.0f);
    material->SetPolygonStartingIndex(0, 0);
    material->SetPolygonRangeLength(2, 0);
    material->SetVertexStartingIndex(0);
    material->SetVertexRangeLength(4);
    material->SetTexture(nullptr);
    // Needs the points and indices set above, so it has to follow them.
    m->ComputeModelNormals();
    m->ComputeBoundingVolumes();
    m->Reference(); // the layer's own hold
    sShadowModel = m;
    return m;
}

void ZVROGroundShadows::ReleaseShadowModel()
{
    if (sShadowModel == nullptr) return;
    GEModel* m = sShadowModel;
    // Cleared before the references go, so the static never points at a destroyed model.
    sShadowModel = nullptr;
    // Two calls: one answers the Reference made in CreateShadowModel, the other gives up the hold
    // from the creation.
    m->Dereference();
    m->Dereference();
}

float ZVROGroundShadows::GetShadowHeading(const RTSUnitParameters& record)
{
    if (record.mUseFacing != 0) return record.mFacing;
    // The angle comes from the ratio of the two elements, so a positive scale common to both does
    // not change it. Elements of 1 and 0, in this order, mean a quarter turn.
    return UMArcTan2(record.mTransformation.GetElement(1, 0), record.mTransformation.GetElement(0, 0));
}

void ZVROGroundShadows::CopyData()
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    if (services.mPrepareUnitFrame) services.mPrepareUnitFrame();
}

void ZVROGroundShadows::Render()
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    GERasterizer* r = services.mRasterizer;
    const ZVTechniqueBucket& bucket = ZVGetTechniqueBucket(kzvBucketGroundShadow);
    // Tested before the first state call, so a frame without shadows leaves the rasterizer
    // untouched.
    if (r == nullptr || bucket.IsEmpty() || sShadowModel == nullptr) return;
    const unsigned long s = services.mScreen;

    if (services.mEnvironment != nullptr) services.mEnvironment->ApplyFog(*r, s);
    r->SetAlphaTestingRefValue(0.0f, s);
    r->SetBlending(4, 5, s);
    r->SetZBuffer(2, s);
    r->SetShadingColorSource(0, s);
    r->SetCulling(0);
    r->SetVertexShader(32, s);
    r->SetPixelShader(0, s);

    GEModel* model = sShadowModel;
    const auto& entries = bucket.GetEntries();
    // Runs from the last entry to the first. The test comes before the decrement, so the unsigned
    // index stops cleanly at 0 and an empty list is never entered.
    for (size_t e = entries.size(); e-- > 0;) {
        RTSUnitTechniqueSorter* sorter = entries[e].mSorter;
        if (sorter == nullptr || sorter->GetIsEmpty()) continue;
        // Classes also run downwards, from kFirstClass + kClassCount - 1 to kFirstClass inclusive.
        for (unsigned long id = RTSUnitTechnique::kFirstClass + RTSUnitTechnique::kClassCount;
             id-- > RTSUnitTechnique::kFirstClass;) {
            const RTSUnitDepthSorter& list = sorter->GetDepthSorter(id);
            if (list.GetIsEmpty()) continue;
            list.ForEach([&](RTSUnitParameters* record) {
                const GETransformation& t = record->mTransformation;
                GETransformation shadow;
                // Only the heading is taken over; pitch and roll stay 0, so the shadow lies level
                // even when the unit tilts.
                shadow.SetFastOrientationYPR(GetShadowHeading(*record), 0.0f, 0.0f);
                // The lift of 0.01 keeps the square from coinciding with the ground and flickering
                // against it.
                shadow.SetPosition(t.GetX(), t.GetY(), record->mGroundHeight + 0.01f);
                model->SetGraphicsPostModelTransform(shadow);
                model->SetGraphicsScale(record->mShadowScale);
                // Comes after the transformation and scale are set, and before the draw that
                // depends on them.
                model->PrepareTransforms();
                // Model and material are shared, so texture, opacity and placement must be set
                // anew for each record before its draw.
                model->GetMaterial(0)->SetTexture(entries[e].mTexture);
                model->SetOpacity(record->mFadeAlpha);
                r->SetFogValue(record->mBrightness, s);
                r->Draw(model, s, false, nullptr);
            });
        }
    }
    // The material holds no unit's texture past the frame: the unit media
    // give their textures back when a game ends.
    model->GetMaterial(0)->SetTexture(nullptr);
}
