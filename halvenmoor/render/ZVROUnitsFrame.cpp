// The unit frame of ZVROUnits: the record passes with their stencil
// marking, the silhouettes, the circles, bars and plates, and the
// post-render names and overlay effects.

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GEBanner.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GEBoundingBox.h"
#include "corvane/graphics/GEMaterial.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GEViewport.h"
#include "halvenmoor/effects/ZVEffect.h"
#include "halvenmoor/render/RTSEnvironment.h"
#include "halvenmoor/render/RTSModelTagPoint.h"
#include "halvenmoor/render/RTSUnitTechnique.h"
#include "halvenmoor/render/ZVHiddenUnitSilhouettes.h"
#include "halvenmoor/render/ZVROUnits.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitLayerServices.h"
#include "halvenmoor/render/ZVUnitRenderLists.h"
#include "halvenmoor/render/ZVVisibleEffects.h"

std::function<void(ZVUnitFrameFacts&)> ZVROUnits::sFrameFacts;
std::function<void(const UWideString&, float, float, const GEColor&, uint32_t)> ZVROUnits::sDrawName;
// LoadStaticResources makes the rings and the two bar quads, and FreeStaticResources drops them.
// Null means not loaded: DrawCircle, DrawBar and DrawFlatBar test for it and then draw nothing.
GEModel* ZVROUnits::sCircleModels[ZVROUnits::kCircleCount] = {};
GERhombus* ZVROUnits::sFGBar = nullptr;
GERhombus* ZVROUnits::sBGBar = nullptr;
GETexture* ZVROUnits::sDottedLineTexture = nullptr;
GETexture* ZVROUnits::sBannerTextures[kzvHighlightModeCount] = {};
GETexture* ZVROUnits::sUnitSelectionTexture = nullptr;
GEBanner* ZVROUnits::sBanner = nullptr;
GERhombus* ZVROUnits::sBannerBackdrop = nullptr;
std::function<float(const UWideString&, uint32_t)> ZVROUnits::sTextWidth;
std::function<void(GEBanner&, GERhombus*)> ZVROUnits::sDrawPlate;

namespace {

ZVRecordOverlayCopy gUnitOverlayCopies[ZVRenderObject::kUnitRecordCount];
ZVRecordOverlayCopy gTreeOverlayCopies[ZVRenderObject::kTreeRecordCount];
// CopyOf hands this out for a record that lies in neither record array: ring 0, no ground height,
// not flying, bars not hidden and no silhouette.
const ZVRecordOverlayCopy kNoCopy{};

// The six rings: segments, width, start angle.
struct CircleShape {
    unsigned long segments;
    float width;
    float start;
};
const CircleShape kCircles[ZVROUnits::kCircleCount] = {{40, 0.15f, 0.0f}, {40, 0.10f, 0.0f},     {40, 0.05f, 0.0f},
                                                        {4, 0.10f, 0.7853982f}, {4, 0.05f, 0.7853982f}, {40, 0.025f, 0.0f}};

// Builds a flat ring in the z = 0 plane with an outer radius of 0.5, so a scale set by DrawCircle
// is the ring's diameter. Segment j gives the outer vertex 2j and the inner vertex 2j + 1; 40
// segments make 80 vertices and 80 triangles. Returns null when no model could be created.
GEModel* BuildCircle(GEModelManager& models, const CircleShape& shape)
{
    const unsigned long n = shape.segments;
    GEModel* m = models.CreateModel(2 * n, 2 * n, 2 * n, 1, 0, 1, 0, UWideString("unit selection"));
    if (m == nullptr) return nullptr;
    for (unsigned long j = 0; j < n; ++j) {
        // Vertex j lies one step past the start angle. With 4 segments and a start of 45 degrees
        // the corners fall at 135, 225, 315 and 405 degrees, about (+-0.354, +-0.354), so those
        // two rings are squares with sides parallel to the axes.
        const float a = shape.start + float(j + 1) * (6.2831855f / float(n));
        const float c = std::cos(a), s = std::sin(a);
        const float radii[2] = {0.5f, 0.5f - shape.width};
        for (unsigned long k = 0; k < 2; ++k) {
            const unsigned long v = 2 * j + k;
            // (0, r, 0) turned about z.
            m->SetPoint(v, GE3DPoint(-s * radii[k], c * radii[k], 0.0f));
            m->GetFrameData(0)->SetPointIndex(v, static_cast<unsigned short>(v));
            // U stays at 0.5 and V runs from 0 on the outer edge to 1 on the inner one, so the
            // texture varies only across the ring and shows no seam where the ring closes.
            m->GetVertexData()->SetUV(v, 0, GETextureCoordinate(0.5f, k == 0 ? 0.0f : 1.0f));
            m->GetVertexData()->SetColorAndOpacity(v, kzvSelectionCircleColor, 1.0f);
        }
    }
    GEPolygonArray* polygons = m->GetPolygonIndexArray(0);
    unsigned long t = 0;
    // Two triangles for each segment but the last, which has to wrap round to vertices 0 and 1 and
    // is written after the loop. With 40 segments, k runs from 0 to 76 and gives 78 triangles; the
    // closing pair makes 80, the range length set on the material.
    for (unsigned long k = 0; k + 2 < 2 * n; k += 2) {
        polygons->SetVertexIndices(t++, (unsigned short)k, (unsigned short)(k + 2), (unsigned short)(k + 1));
        polygons->SetVertexIndices(t++, (unsigned short)(k + 1), (unsigned short)(k + 2), (unsigned short)(k + 3));
    }
    polygons->SetVertexIndices(t++, (unsigned short)(2 * n - 2), 0, (unsigned short)(2 * n - 1));
    polygons->SetVertexIndices(t++, (unsigned short)(2 * n - 1), 0, 1);
    GEMaterial* material = m->GetMaterial(0);
    material->SetPolygonStartingIndex(0, 0);
    material->SetPolygonRangeLength(2 * n, 0);
    material->SetVertexStartingIndex(0);
    material->SetVertexRangeLength(2 * n);
    // The pointer is taken once, here. The texture must be loaded before the rings are built,
    // because a later load does not reach rings that already exist.
    material->SetTexture(ZVROUnits::sUnitSelectionTexture);
    m->ComputeModelNormals();
    m->ComputeBoundingVolumes();
    // This reference is in addition to the one the model is created with; FreeStaticResources
    // calls Dereference twice to match.
    m->Reference();
    return m;
}

ZVHiddenUnitSilhouettes& Silhouettes()
{
    // Being local to the function, the object is built at the first call, so it does not depend on
    // the order in which statics of different files are set up. The frame and the static buffer
    // methods share this one instance.
    static ZVHiddenUnitSilhouettes sSilhouettes;
    return sSilhouettes;
}

void StencilOps(GERasterizer& r, unsigned long s, unsigned long fail, unsigned long zfail, unsigned long pass)
{
    r.SetStencilBufferOperationFail(fail, s);
    r.SetStencilBufferOperationZFail(zfail, s);
    r.SetStencilBufferOperationPass(pass, s);
}

// Sets the whole stencil test except its on/off state, which Render switches on its own. The last
// three arguments are the operations for a failed stencil test, a failed depth test and a pass, in
// that order.
void Stencil(GERasterizer& r, unsigned long s, unsigned long reference, unsigned long mask, unsigned long write,
             unsigned long compare, unsigned long fail, unsigned long zfail, unsigned long pass)
{
    r.SetStencilBufferValueReference(reference, s);
    r.SetStencilBufferValueMask(mask, s);
    r.SetStencilBufferValueWriteMask(write, s);
    r.SetStencilBufferCompareState(compare, s);
    StencilOps(r, s, fail, zfail, pass);
}

void SetDepthRange(GERasterizer& r, unsigned long s, float minimum, float maximum)
{
    // The viewport is changed in a local copy, so it takes effect only through the SetViewport
    // call at the end.
    GEViewport viewport = r.GetViewport(s);
    viewport.SetDepthRange(minimum, maximum);
    r.SetViewport(viewport, s);
}

void PlainLighting(GERasterizer& r, unsigned long s)
{
    // Full white ambient light lets colours through unchanged. The ambient intensity modifier is
    // not part of this; callers set it to 1 themselves and put the frame's brightness back
    // afterwards.
    r.SetLighting(1, s);
    r.SetAmbientColor(GEColor(1.0f, 1.0f, 1.0f), s);
    r.SetAmbientIntensity(1.0f, s);
}

void RunTechniques(RTSUnitParameters& record, GERasterizer& r, unsigned long s)
{
    // A record can carry several techniques; they run in array order and empty slots are skipped.
    for (RTSUnitTechnique* t : record.mTechniques)
        if (t != nullptr) t->Draw(&record, &r, s);
}

// The depth of a point in front of the camera (the camera looks along its
// own y axis).
float ViewDepth(const GEViewport& viewport, const GE3DPoint& p)
{
    const GETransformation& c = viewport.GetCamera();
    // The dot product of the offset from the camera with the camera's y axis. With an unrotated
    // camera at the origin, the point (3, 10, 2) has depth 10; a point behind the camera gives a
    // negative depth.
    return (p.GetX() - c.GetX()) * c.GetElement(0, 1) + (p.GetY() - c.GetY()) * c.GetElement(1, 1) +
           (p.GetZ() - c.GetZ()) * c.GetElement(2, 1);
}

// The burning tint: linear fog of colour c over the record's depth.
struct Tint {
    GERasterizer& r;
    unsigned long s;
    unsigned long fog;
    GERFogAttributes attributes;
    // Linear fog that begins before * intensity in front of the record and is `after` units long
    // colours it by before * intensity / after at its own depth. With 500, 500, intensity 0.4 and
    // depth 1000 the fog runs from 800 to 1300, and the record gets 200 / 500 = 40 % of the
    // colour.
    Tint(GERasterizer& rasterizer, unsigned long screen, const RTSUnitParameters& record, const GEColor& color,
         float intensity, float before, float after)
        : r(rasterizer), s(screen), fog(rasterizer.GetFog(screen))
    {
        // The old colour and range have to be read before they are overwritten below; the on/off
        // state was already saved in the initializer list.
        rasterizer.GetFogAttributes(attributes, screen);
        const float d = ViewDepth(rasterizer.GetViewport(screen), record.mTransformation.GetPosition());
        rasterizer.SetFog(1, screen);
        rasterizer.SetFogColor(color, screen);
        const float start = d - before * intensity;
        rasterizer.SetFogRange(start, start + after, screen);
    }
    // Puts the frame's fog back when the scope ends, so the object must live until the record is
    // drawn and no longer, or the next record would be tinted too.
    ~Tint()
    {
        r.SetFog(fog, s);
        r.SetFogColor(attributes.mColor, s);
        r.SetFogRange(attributes.mStart, attributes.mEnd, s);
    }
};

// The model a record is drawn with: its override, else its descriptor's
// model for its animation and level of detail.
GEModel* RecordModel(const RTSUnitParameters& record)
{
    // An override wins without any look-up. The result is null when there is no descriptor, no
    // media source or no media for the state, so callers have to test it.
    if (record.mModelOverride != nullptr) return record.mModelOverride;
    if (record.mDescriptor == nullptr || RTSUnitTechnique::sMedia == nullptr) return nullptr;
    RTSUnitStateMedia media;
    if (!RTSUnitTechnique::sMedia->GetStateMedia(*record.mDescriptor, record.mAnimation, record.mLevelOfDetail, media))
        return nullptr;
    return media.mModel;
}

} // namespace

ZVRecordOverlayCopy* ZVGetUnitOverlayCopies() { return gUnitOverlayCopies; }
ZVRecordOverlayCopy* ZVGetTreeOverlayCopies() { return gTreeOverlayCopies; }

ZVHiddenUnitSilhouettes& ZVROUnits::GetSilhouettes() { return Silhouettes(); }

void ZVROUnits::CreateBanner()
{
    // Only sBanner is tested, because the plate and its backdrop are made and freed together.
    // Repeated calls are cheap, which lets DrawBanner call this for each plate.
    if (sBanner != nullptr) return;
    GEBitmap* pieces[3] = {new GEBitmap(), new GEBitmap(), new GEBitmap()};
    sBanner = new GEBanner(pieces[0], pieces[1], pieces[2]);
    for (GEBitmap* b : pieces) b->Dereference(); // the banner holds them
    sBannerBackdrop = new GERhombus();
}

void ZVROUnits::FreeBanner()
{
    delete sBanner;
    delete sBannerBackdrop;
    // Clearing the pointers makes a second call harmless and lets the next CreateBanner build the
    // objects again.
    sBanner = nullptr;
    sBannerBackdrop = nullptr;
}

// Lays out and draws one plate without its name. RenderSecondPass writes the name later and finds
// its place from the same anchor, row count and font size, so a change to any of these here must
// be made there too.
void ZVROUnits::DrawBanner(const ZVRenderObject::ZVROUnit& record)
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    float px = 0, py = 0;
    if (!GetAnchorPixel(record, CopyOf(record), px, py)) return;
    // Whole pixels: an anchor at 412.7 becomes 412. RenderSecondPass rounds the same way, which
    // keeps name and plate aligned.
    px = std::floor(px);
    py = std::floor(py);
    // A mode past the table falls back to 0, since it indexes both the templates and
    // sBannerTextures below.
    const uint32_t mode = record.mHighlightMode < kzvHighlightModeCount ? record.mHighlightMode : 0;
    const ZVBannerTemplate& t = ZVGetBannerTemplate(mode);
    CreateBanner();
    const uint32_t points = ZVChooseBannerFontPoints(mFacts.mScreenWidth);
    const float width = sTextWidth ? sTextWidth(record.mHoverName, points) : 0.0f;
    const uint32_t rows = ZVGetBannerRowCount(record.mBars.size(), record.mFirstExtraBar);
    const ZVBannerLayout l =
        ZVComputeBannerLayout(t, mFacts.mScreenWidth, mFacts.mScreenHeight, px, py, rows, width);
    sBannerBackdrop->SetRectangle(l.mBackdrop);
    sBannerBackdrop->SetColor(record.mPlayerColor);
    sBannerBackdrop->SetOpacity(1.0f);
    GETexture* texture = sBannerTextures[mode];
    // The two rectangles are references into l and t, so the table must not outlive them. The
    // middle stands first, so the end caps are drawn after it.
    const struct {
        GEBitmap* bitmap;
        const GERectangle& screen;
        const GERectangle& texels;
    } pieces[3] = {{sBanner->GetMiddleBitmap(), l.mMiddle, t.mMiddle},
                   {sBanner->GetLeftSideBitmap(), l.mLeftCap, t.mLeftCap},
                   {sBanner->GetRightSideBitmap(), l.mRightCap, t.mRightCap}};
    for (const auto& piece : pieces) {
        if (piece.bitmap == nullptr) continue;
        piece.bitmap->SetTexture(texture);
        piece.bitmap->ComputeStretchedCoordsAndScale(piece.screen, piece.screen, piece.texels);
        piece.bitmap->SetLocation(GE2DPoint(piece.screen.GetLeft(), piece.screen.GetTop()));
        piece.bitmap->ComputeRotation();
    }
    // An installed hook takes over the whole drawing. It gets null for the backdrop when the
    // template has none.
    if (sDrawPlate) {
        sDrawPlate(*sBanner, t.mBackdrop != 0 ? sBannerBackdrop : nullptr);
        return;
    }
    // Can be dereferenced without a test: GetAnchorPixel above has already returned false if there
    // is no rasterizer.
    GERasterizer& r = *services.mRasterizer;
    if (t.mBackdrop != 0) r.Draw(sBannerBackdrop, services.mScreen);
    for (const auto& piece : pieces)
        if (piece.bitmap != nullptr) r.Draw(piece.bitmap, services.mScreen);
}

namespace {
// A shared texture of the layer with its stage 0 set up: wrapping (2) or
// clamped (0), linear (2) or point (1) sampling, mip-mapped or not.
GETexture* LoadLayerTexture(GETextureManager& textures, const char* name, bool filtered, unsigned long addressing)
{
    GETextureDescription description;
    description.mVolatility = 1;
    description.mBitsPerPixel = 16;
    description.mMipLevelsToDrop = 0;
    description.mRenderTarget = false;
    // One flag decides alpha resolution, mip-maps and the filters together; asking for a mip
    // filter without building mip-maps would make no sense.
    description.mHighResolutionAlpha = filtered;
    description.mUseMIPMaps = filtered;
    GETexture* texture = textures.LoadTexture(UWideString(name), description);
    // The caller's pointer then stays null, so the next LoadStaticResources tries this texture
    // again.
    if (texture == nullptr) return nullptr;
    texture->SetStageAlphaMode(2, 0);
    texture->SetStageColorMode(2, 0);
    texture->SetStageMinFilterMode(filtered ? 2 : 1, 0);
    texture->SetStageMagFilterMode(filtered ? 2 : 1, 0);
    texture->SetStageMipFilterMode(filtered ? 1 : 0, 0);
    texture->SetStageMipMapBias(0.0f, 0);
    texture->SetStageTextureAddressingMode(addressing, addressing, 0);
    return texture;
}
} // namespace

void ZVROUnits::LoadStaticResources(GEModelManager& models, GETextureManager* textures)
{
    // FreeStaticResources leaves the plate objects alone; they are freed through this callback,
    // which therefore has to be installed before the first plate can be made.
    ZVRenderObject::sFreeSharedBarObjects = &ZVROUnits::FreeBanner;
    // Each item is made only if it is missing, so calling this again fills gaps and neither leaks
    // nor replaces what is loaded.
    if (sBGBar == nullptr) sBGBar = new GERhombus();
    if (sFGBar == nullptr) sFGBar = new GERhombus();
    if (textures != nullptr) {
        if (sDottedLineTexture == nullptr)
            sDottedLineTexture = LoadLayerTexture(*textures, "textures\\DottedLine", false, 2);
        if (sUnitSelectionTexture == nullptr)
            sUnitSelectionTexture = LoadLayerTexture(*textures, "textures\\UnitSelection", true, 2);
    }
    // Comes after the selection texture, because BuildCircle stores that pointer in each ring's
    // material.
    for (uint32_t i = 0; i < kCircleCount; ++i)
        if (sCircleModels[i] == nullptr) sCircleModels[i] = BuildCircle(models, kCircles[i]);
    // Starts at mode 1; no texture is loaded for mode 0. The plates are clamped, unlike the other
    // two textures, so that filtering at a piece's edge does not blend in texels from the opposite
    // side.
    if (textures != nullptr)
        for (uint32_t mode = 1; mode < kzvHighlightModeCount; ++mode)
            if (sBannerTextures[mode] == nullptr)
                sBannerTextures[mode] = LoadLayerTexture(*textures, ZVGetBannerTextureName(mode), true, 0);
}

void ZVROUnits::FreeStaticResources()
{
    delete sBGBar;
    delete sFGBar;
    sBGBar = sFGBar = nullptr;
    // The table holds the addresses of the statics, so each one is cleared after its reference is
    // dropped and a later load starts afresh.
    for (GETexture** t : {&sUnitSelectionTexture, &sDottedLineTexture, &sBannerTextures[1], &sBannerTextures[2]}) {
        if (*t != nullptr) (*t)->Dereference();
        *t = nullptr;
    }
    // Taken by reference, so that setting m to null clears the slot in the array and not a local
    // copy.
    for (GEModel*& m : sCircleModels) {
        if (m == nullptr) continue;
        // Once for the reference BuildCircle took itself and once for the one the model was
        // created with.
        m->Dereference();
        m->Dereference();
        m = nullptr;
    }
}

void ZVROUnits::PrepareSharedVertexBuffers(bool honourQuality)
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    if (services.mRasterizer == nullptr) return;
    // A static method has no mFacts, so the facts are fetched anew. Without the hook the quality
    // is the default of 33.
    ZVUnitFrameFacts facts;
    if (sFrameFacts) sFrameFacts(facts);
    Silhouettes().Prepare(*services.mRasterizer, services.mScreen, honourQuality, facts.mQuality);
}

void ZVROUnits::ReleaseSharedVertexBuffers() { Silhouettes().Release(); }
void ZVROUnits::RequestSharedVertexBufferRebuild() { Silhouettes().RequestRebuild(); }
void ZVROUnits::RequestSharedVertexBufferRelease() { Silhouettes().RequestRelease(); }

// A copy has the same index as its record, so the record's distance from the start of its array
// finds it: the unit record at ZVGetUnitRecords() + 12 belongs to gUnitOverlayCopies[12]. The
// dynamic casts decide which array to measure against.
const ZVRecordOverlayCopy& ZVROUnits::CopyOf(const RTSUnitParameters& record) const
{
    const auto* units = static_cast<const RTSUnitParameters*>(ZVGetUnitRecords());
    const auto* unit = dynamic_cast<const ZVRenderObject::ZVROUnit*>(&record);
    if (unit != nullptr) {
        const ptrdiff_t i = unit - ZVGetUnitRecords();
        if (i >= 0 && i < ptrdiff_t(kUnitRecordCount)) return gUnitOverlayCopies[i];
        return kNoCopy;
    }
    (void)units;
    const auto* tree = dynamic_cast<const ZVRenderObject::ZVROTree*>(&record);
    if (tree != nullptr) {
        const ptrdiff_t i = tree - ZVGetTreeRecords();
        if (i >= 0 && i < ptrdiff_t(kTreeRecordCount)) return gTreeOverlayCopies[i];
    }
    return kNoCopy;
}

void ZVROUnits::CopyData()
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    // Runs before anything else here, so the facts and markers below are read after the unit frame
    // has been prepared.
    if (services.mPrepareUnitFrame) services.mPrepareUnitFrame();
    // Start from the defaults, so that nothing of the last frame, the camera path included,
    // survives in a field the hook does not write.
    mFacts = ZVUnitFrameFacts();
    if (sFrameFacts) sFrameFacts(mFacts);
    // Markers without a look-at point look where their view meets the
    // ground: found now, while the map may be read.
    for (ZVCameraMarkerCopy& marker : mFacts.mCameraPath) {
        // kzvNoLookAt in the x coordinate marks a missing look-at point. Markers that have one
        // keep it, and without a terrain service the marker value stays as it is.
        if (marker.mLookAt.GetX() != kzvNoLookAt || !services.mTerrainHit) continue;
        GE3DPoint from, to;
        ZVGetCameraMarkerLine(marker.mTransformation, from, to);
        marker.mLookAt = services.mTerrainHit(from, to);
    }
    // Carries out the buffer rebuilds and releases other threads asked for, between frames and
    // with the quality just copied.
    if (services.mRasterizer != nullptr)
        Silhouettes().ServiceRequests(*services.mRasterizer, services.mScreen, mFacts.mQuality);
}

bool ZVROUnits::GetAnchorPixel(const RTSUnitParameters& record, const ZVRecordOverlayCopy& copy, float& px,
                               float& py) const
{
    GERasterizer* r = ZVGetUnitLayerServices().mRasterizer;
    // The only case that returns false. A point outside the screen still gives a pixel and true,
    // so callers must not take true to mean visible.
    if (r == nullptr) return false;
    const auto* unit = dynamic_cast<const ZVRenderObject::ZVROUnit*>(&record);
    // Attached records and units of kCarriedClass have their anchor's height replaced with the
    // help of mUnadjustedHeight. The cast yields null for a tree, which then qualifies only by
    // being attached.
    const bool replaceZ =
        record.mAttachmentDescriptor != nullptr || (unit != nullptr && unit->mClassId == kCarriedClass);
    const GE3DPoint world =
        ZVComputeBarAnchor(copy.mTagPoint, record.mModelScale, record.mTransformation, replaceZ, record.mUnadjustedHeight);
    GE2DPoint pixel;
    r->GetViewport(ZVGetUnitLayerServices().mScreen).ConvertWorldToPixel(world, pixel);
    px = pixel.GetX();
    py = pixel.GetY();
    return true;
}

void ZVROUnits::DrawUnitRecord(ZVRenderObject::ZVROUnit& record)
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    GERasterizer* r = services.mRasterizer;
    // Written as a negated comparison so that a NaN scale is rejected along with zero and negative
    // ones.
    if (r == nullptr || !(record.mModelScale > 0.0f)) return;
    const unsigned long s = services.mScreen;
    const ZVRecordOverlayCopy& copy = CopyOf(record);

    // Only in the marking passes does a unit choose its own stencil reference. In the later passes
    // the flag is off, and the reference set by Render or DrawSeeThrough has to stay in force.
    if (mMarkingFlag) {
        // Under the write mask of 0x7F this ends up as 127, a mark no owner uses. Units without a
        // silhouette still write it.
        unsigned long reference = 255;
        const bool silhouette = mFacts.mQuality < ZVHiddenUnitSilhouettes::kQualityLimit && copy.mSilhouette &&
                                record.mDimmedForLocal == 0;
        // Owner indices past the 17 buffers get no silhouette.
        if (silhouette && record.mOwnerIndex < ZVHiddenUnitSilhouettes::kOwnerCount) {
            // The geometry goes into the silhouette buffers now and is drawn in step 10, so this
            // must happen between BeginFrame and UnlockBuffers. Without a model nothing is
            // appended, but the pixels still get the owner's mark.
            if (GEModel* model = RecordModel(record)) {
                const GETransformation t = RTSScaledWorld(record.mTransformation, record.mModelScale);
                ZVAppendModelSilhouette(Silhouettes(), *r, s, *model, t, record.mCurrentFrame, record.mPlayerColor,
                                        record.mOwnerIndex, nullptr);
            }
            // Even and never 0: owner 0 gives 2 and owner 16 gives 34. Bit 0 stays free for the
            // covering mark of step 8, and 0 keeps meaning a pixel without a unit.
            reference = 2 * record.mOwnerIndex + 2;
        }
        r->SetStencilBufferValueReference(reference, s);
    }
    // Must follow the stencil reference above, which applies to what is drawn after it.
    RunTechniques(record, *r, s);

    // A camera marker shows where it looks.
    if (record.mClassId == kCameraMarkerClass && mFacts.mMarkerDisplay && !mFacts.mCameraPathPlaying) {
        GE3DPoint from, to;
        ZVGetCameraMarkerLine(record.mTransformation, from, to);
        std::vector<std::pair<GE3DPoint, float>> line = {{from, 0.0f}, {to, 0.0f}};
        r->SetVertexShader(0, s);
        r->SetPixelShader(0, s);
        GEColor black(0.0f, 0.0f, 0.0f);
        r->Draw3DLine(line, sDottedLineTexture, 0.0f, s, black);
    }
}


// Draws all records of one bucket. Sorters go from last to first, classes from the highest id to
// the lowest, and records within a class in the order their depth sorter gives them.
void ZVROUnits::DrawBucket(uint32_t number, bool trees)
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    GERasterizer& r = *services.mRasterizer;
    const unsigned long s = services.mScreen;
    const ZVTechniqueBucket& bucket = ZVGetTechniqueBucket(number);
    if (services.mEnvironment != nullptr) services.mEnvironment->ApplyLight(trees ? 3 : 4, r, s);
    // Units get their culling and blending here. Trees start with whatever is set, and the unit
    // blending is restored after them at the end.
    if (!trees) {
        r.SetCulling(1);
        r.SetBlending(4, 5, s);
    }
    r.SetAlphaTesting(1, s);
    const auto& entries = bucket.GetEntries();
    for (size_t e = entries.size(); e-- > 0;) {
        RTSUnitTechniqueSorter* sorter = entries[e].mSorter;
        if (sorter == nullptr || sorter->GetIsEmpty()) continue;
        // The test also decrements, so the body sees the last id down to kFirstClass. With a first
        // class of 10 and a count of 3 it visits 12, 11 and 10, and the unsigned counter never has
        // to go below its lower bound.
        for (unsigned long id = RTSUnitTechnique::kFirstClass + RTSUnitTechnique::kClassCount;
             id-- > RTSUnitTechnique::kFirstClass;) {
            const RTSUnitDepthSorter& list = sorter->GetDepthSorter(id);
            if (list.GetIsEmpty()) continue;
            list.ForEach([&](RTSUnitParameters* p) {
                // Units go through DrawUnitRecord for the stencil marks and the marker line; a
                // record of another kind only runs its techniques. For trees the cast is skipped.
                auto* unit = trees ? nullptr : dynamic_cast<ZVRenderObject::ZVROUnit*>(p);
                if (p->mBurning != 0) {
                    // The tint lasts until the end of this block, so the fog is back to normal
                    // before the next record. With 500 and 500, the burn intensity is directly the
                    // share of the burn colour.
                    Tint tint(r, s, *p, p->mBurnColor, p->mBurnIntensity, 500.0f, 500.0f);
                    if (unit != nullptr) DrawUnitRecord(*unit);
                    else RunTechniques(*p, r, s);
                } else if (unit != nullptr) {
                    DrawUnitRecord(*unit);
                } else {
                    RunTechniques(*p, r, s);
                }
            });
        }
    }
    if (trees) r.SetBlending(4, 5, s);
}

void ZVROUnits::DrawSeeThrough()
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    GERasterizer& r = *services.mRasterizer;
    const unsigned long s = services.mScreen;
    // No list, nothing to draw. This returns before any state is changed.
    if (gSeeThroughList == nullptr) return;
    r.SetCulling(1);
    r.SetAlphaTesting(1, s);
    r.SetBlending(4, 5, s);
    r.SetStencilBufferValueMask(0x7F, s);
    r.SetStencilBufferCompareState(7, s);
    StencilOps(r, s, 0, 0, 2);
    gSeeThroughList->ForEach([&](RTSUnitParameters* p) {
        // The list mixes both kinds from back to front, so the stencil values are chosen for each
        // record. Mask 0x7E lets a main-pass record change only bits 1 to 6, where the owner marks
        // are; mask 1 lets the others change only the covering bit.
        if (p->mMainPass != 0) {
            r.SetStencilBufferValueReference(0xFF, s);
            r.SetStencilBufferValueWriteMask(0x7E, s);
        } else {
            r.SetStencilBufferValueReference(1, s);
            r.SetStencilBufferValueWriteMask(1, s);
        }
        auto* unit = dynamic_cast<ZVRenderObject::ZVROUnit*>(p);
        // Shared by both branches below, so that the burning one can hold its Tint around the very
        // same drawing. The light is applied for each record because units and other records
        // alternate in this list.
        auto draw = [&] {
            if (services.mEnvironment != nullptr) services.mEnvironment->ApplyLight(unit != nullptr ? 4 : 3, r, s);
            if (unit != nullptr) DrawUnitRecord(*unit);
            else RunTechniques(*p, r, s);
        };
        if (p->mBurning != 0) {
            Tint tint(r, s, *p, p->mBurnColor, p->mBurnIntensity, 500.0f, 500.0f);
            draw();
        } else {
            draw();
        }
    });
}

void ZVROUnits::DrawGhosts()
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    GERasterizer& r = *services.mRasterizer;
    const unsigned long s = services.mScreen;
    for (ZVRenderObject::ZVROGhostUnit& ghost : ZVGetGhostRecords()) {
        // A copy, so that forcing the fade to fully opaque does not alter the ghost's own record.
        ZVRenderObject::ZVROUnit record = ghost;
        record.mFadeAlpha = 1.0f;
        if (record.mModelScale == 0.0f) continue;
        if (services.mEnvironment != nullptr) services.mEnvironment->ApplyLight(4, r, s);
        r.SetCulling(1);
        r.SetAlphaTesting(1, s);
        r.SetBlending(4, 5, s);
        r.SetShadingColorSource(0, s);
        if (record.mPlacementAllowed == 0) {
            // 60 % red: the fog runs from d - 300 to d + 200.
            Tint tint(r, s, record, GEColor(1.0f, 0.0f, 0.0f), 0.6f, 500.0f, 500.0f);
            DrawUnitRecord(record);
        } else {
            DrawUnitRecord(record);
        }
    }
}

void ZVROUnits::DrawCircle(uint32_t circle, const GEColor& color, const GETransformation& world, float sx, float sy)
{
    GERasterizer& r = *ZVGetUnitLayerServices().mRasterizer;
    // An index outside the six rings falls back to ring 0.
    GEModel* model = GetCircleModel(circle < kCircleCount ? circle : 0);
    if (model == nullptr) return;
    // The ring models are shared by all records, so colour and both transforms are set anew before
    // each draw.
    model->GetMaterial(0)->SetColor(color);
    GETransformation scale;
    scale.SetElement(0, 0, sx);
    scale.SetElement(1, 1, sy);
    // The scale works in the ring's own plane before the world transform. As the model has a
    // radius of 0.5, an sx of 4 makes the ring reach 2 units from its centre along x.
    model->SetGraphicsPreModelTransform(scale);
    model->SetGraphicsPostModelTransform(world);
    // Has to come after both transforms are set and before the draw.
    model->PrepareTransforms();
    r.Draw(model, ZVGetUnitLayerServices().mScreen, false, nullptr);
}

namespace {
// Changes more than CircleStatesBack restores: only the ambient modifier and the fog are put back.
// Blending, culling, the alpha reference and the vertex shader stay as set here, so whatever draws
// next must set its own.
void CircleStates(GERasterizer& r, unsigned long s)
{
    PlainLighting(r, s);
    r.SetAmbientIntensityModifier(1.0f, s);
    r.SetBlending(4, 5, s);
    r.SetCulling(0);
    r.SetAlphaTestingRefValue(0.1f, s);
    r.SetVertexShader(32, s);
    r.SetFog(0, s);
}
void CircleStatesBack(GERasterizer& r, unsigned long s, float brightness, unsigned long fog)
{
    r.SetAmbientIntensityModifier(brightness, s);
    r.SetFog(fog, s);
}
} // namespace

void ZVROUnits::DrawRaisedSelectionCircles()
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    GERasterizer& r = *services.mRasterizer;
    const unsigned long s = services.mScreen;
    // Read before CircleStates switches the fog off, so that it can be handed to CircleStatesBack.
    const unsigned long fog = r.GetFog(s);
    CircleStates(r, s);
    r.SetZBuffer(3, s);
    for (ZVRenderObject::ZVROUnit* record : ZVGetFrameRecordVectors().mSelected) {
        const ZVRecordOverlayCopy& copy = CopyOf(*record);
        // The counterpart of the test in DrawGroundSelectionCircles: a selected unit gets its ring
        // in exactly one of the two passes, depending on the flight flag. Dimmed units and units
        // without a radius get none.
        if (!(record->mSelectionRadius > 0.0f) || !copy.mFlying || record->mDimmedForLocal != 0) continue;
        GETransformation world = record->mTransformation;
        // These two classes have their ring near the ground and not at their own height: a ground
        // height of 12 puts it at 12.25.
        if (record->mClassId == kRaisedCircleClassA || record->mClassId == kRaisedCircleClassB)
            world.SetZ(record->mGroundHeight + 0.25f);
        DrawCircle(uint32_t(copy.mCircle), record->mPlayerColor, world, record->mSelectionRadius,
                   record->mSelectionRadius);
    }
    CircleStatesBack(r, s, services.mBrightness, fog);
}

void ZVROUnits::DrawGroundSelectionCircles()
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    GERasterizer& r = *services.mRasterizer;
    const unsigned long s = services.mScreen;
    const unsigned long fog = r.GetFog(s);
    CircleStates(r, s);
    for (ZVRenderObject::ZVROUnit* record : ZVGetFrameRecordVectors().mSelected) {
        const ZVRecordOverlayCopy& copy = CopyOf(*record);
        if (!(record->mSelectionRadius > 0.0f) || copy.mFlying || record->mDimmedForLocal != 0) continue;
        GETransformation world = record->mTransformation;
        // Class kind 18 has its ring laid flat at height 0, whatever the unit's own orientation. A
        // ground height from the copy step still replaces that 0 below.
        if (record->mClassKind == 18) {
            world.SetFastOrientationYPR(0.0f, 0.0f, 0.0f);
            world.SetZ(0.0f);
        }
        // The copy step decided the height (the unit may be gone by now).
        if (copy.mHasGroundZ) world.SetZ(copy.mGroundZ);
        // The stretch applies to y only and makes the ring longer than it is wide. With a
        // selection radius of 10 and a stretch of 1.5 the scales are 13 and 19.5.
        const float a = ZVComputeCircleStretch(record->mOwnerIndex, mFacts.mSelectionRadiusMode, copy.mElongated,
                                               copy.mModelDepth, copy.mModelWidth);
        // The small lift comes last, so it is added to whichever height was chosen above: a ground
        // height of 5 gives 5.06.
        world.SetZ(world.GetZ() + 0.06f);
        const float radius = 1.3f * record->mSelectionRadius;
        DrawCircle(uint32_t(copy.mCircle), record->mPlayerColor, world, radius, radius * a);
    }
    CircleStatesBack(r, s, services.mBrightness, fog);
}

void ZVROUnits::DrawTreeSelectionCircles()
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    GERasterizer& r = *services.mRasterizer;
    const unsigned long s = services.mScreen;
    const unsigned long fog = r.GetFog(s);
    CircleStates(r, s);
    for (ZVRenderObject::ZVROTree* record : ZVGetFrameRecordVectors().mSelectedTrees) {
        if (!(record->mSelectionRadius > 0.0f)) continue;
        const ZVRecordOverlayCopy& copy = CopyOf(*record);
        // Only the tree's position is carried over, so its rotation and scale do not turn or
        // stretch the ring.
        GETransformation world;
        const GE3DPoint p = record->mTransformation.GetPosition();
        world.SetPosition(p.GetX(), p.GetY(), p.GetZ() + 0.06f);
        DrawCircle(uint32_t(copy.mCircle), kzvSelectionCircleColor, world, record->mSelectionRadius,
                   record->mSelectionRadius);
    }
    CircleStatesBack(r, s, services.mBrightness, fog);
}

void ZVROUnits::DrawBar(const ZVRenderObject::ZVROUnit& record, const ZVRecordOverlayCopy& copy,
                        const GEColor& full, const GEColor& empty, float fraction, uint32_t row, bool wide)
{
    float px = 0, py = 0;
    // Nothing is drawn before LoadStaticResources has made the quads. The anchor test also covers
    // a missing rasterizer, which is dereferenced below.
    if (sFGBar == nullptr || sBGBar == nullptr || !GetAnchorPixel(record, copy, px, py)) return;
    ZVBarPiece pieces[4];
    // Returns how many of the four slots it filled. The row moves the bar, so that several bars of
    // one unit do not overlap.
    const size_t n = ZVComputeBarPieces(mMetrics, px, py, record.mFootprint, wide, fraction, row, full, empty, pieces);
    GERasterizer& r = *ZVGetUnitLayerServices().mRasterizer;
    const unsigned long s = ZVGetUnitLayerServices().mScreen;
    for (size_t i = 0; i < n; ++i) {
        // Two quads serve all bars. Rectangle, colours and opacity are set each time before
        // drawing, so nothing carries over from the previous bar.
        GERhombus* quad = pieces[i].mForeground ? sFGBar : sBGBar;
        quad->SetRectangle(GERectangle(pieces[i].mLeft, pieces[i].mTop, pieces[i].mRight, pieces[i].mBottom));
        quad->SetColorPerVertex(pieces[i].mColors[0], pieces[i].mColors[1], pieces[i].mColors[2], pieces[i].mColors[3]);
        quad->SetOpacity(1.0f); // opaque: the alpha test of the frame stays on
        r.Draw(quad, s);
    }
}

void ZVROUnits::DrawFlatBar(const ZVRenderObject::ZVROTree& record, const ZVRecordOverlayCopy& copy)
{
    float px = 0, py = 0;
    if (sFGBar == nullptr || sBGBar == nullptr || !GetAnchorPixel(record, copy, px, py)) return;
    GERasterizer& r = *ZVGetUnitLayerServices().mRasterizer;
    const unsigned long s = ZVGetUnitLayerServices().mScreen;
    unsigned long source = 0, destination = 0;
    // Saved and restored locally, because DrawOverlays calls this after it has put its own
    // blending back.
    r.GetBlending(source, destination, s);
    r.SetBlending(1, 0, s);
    ZVBarPiece pieces[2];
    const size_t n = ZVComputeFlatBarPieces(mMetrics, px, py, record.mHitPointFraction, pieces);
    for (size_t i = 0; i < n; ++i) {
        GERhombus* quad = pieces[i].mForeground ? sFGBar : sBGBar;
        quad->SetColor(pieces[i].mColors[0]);
        quad->SetOpacity(1.0f);
        quad->SetRectangle(GERectangle(pieces[i].mLeft, pieces[i].mTop, pieces[i].mRight, pieces[i].mBottom));
        r.Draw(quad, s);
    }
    r.SetBlending(source, destination, s);
}

void ZVROUnits::DrawUnitBars(const ZVRenderObject::ZVROUnit& record)
{
    const ZVRecordOverlayCopy& copy = CopyOf(record);
    if (record.mDimmedForLocal != 0 || copy.mHideBars) return;
    // Counts only bars that are drawn, so a missing one leaves no gap. With a first extra bar of
    // -1, a second of 0.5 and two entries in mBars, the rows are 0 for the extra bar and 1 and 2
    // for the others.
    uint32_t row = 0;
    // A negative fraction means there is no such bar; 0 is a valid value and draws an empty one.
    if (record.mFirstExtraBar >= 0.0f)
        DrawBar(record, copy, kzvFirstBarFull, kzvFirstBarEmpty, record.mFirstExtraBar, row++, true);
    if (record.mSecondExtraBar >= 0.0f)
        DrawBar(record, copy, kzvSecondBarFull, kzvSecondBarEmpty, record.mSecondExtraBar, row++, true);
    // Only the first of these bars is drawn wide.
    for (size_t i = 0; i < record.mBars.size(); ++i)
        DrawBar(record, copy, kzvHealthBarFull, kzvHealthBarEmpty, record.mBars[i], row++, i == 0);
}

void ZVROUnits::DrawOverlays()
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    GERasterizer& r = *services.mRasterizer;
    const unsigned long s = services.mScreen;
    // These states are put back after the plates, before the tree bars are drawn. The lighting,
    // culling and shaders set below are not saved.
    const unsigned long zCompare = r.GetZCompare(s);
    const unsigned long alphaTesting = r.GetAlphaTesting(s);
    const float alphaReference = r.GetAlphaTestingRefValue(s);
    unsigned long source = 0, destination = 0;
    r.GetBlending(source, destination, s);

    PlainLighting(r, s);
    r.SetAmbientIntensityModifier(1.0f, s);
    r.SetBlending(1, 0, s);
    r.SetCulling(0);
    r.SetVertexShader(0, s);
    r.SetPixelShader(0, s);
    // Has to precede the first bar, since DrawBar and DrawFlatBar both read mMetrics.
    mMetrics = ZVComputeBarMetrics(mFacts.mScreenWidth, mFacts.mScreenHeight);

    ZVFrameRecordVectors& vectors = ZVGetFrameRecordVectors();
    for (ZVRenderObject::ZVROUnit* record : vectors.mSelected) DrawUnitBars(*record);
    // One bar in row 0 for each record: its first bar value if it has any, else its hit-point
    // fraction. The checks in DrawUnitBars for dimmed units and hidden bars are not made here.
    for (ZVRenderObject::ZVROUnit* record : vectors.mAllBars)
        DrawBar(*record, CopyOf(*record), kzvHealthBarFull, kzvHealthBarEmpty,
                record->mBars.empty() ? record->mHitPointFraction : record->mBars[0], 0, true);

    r.SetZCompare(2, s);
    r.SetAlphaTesting(1, s);
    r.SetBlending(4, 5, s);
    // Editor plates first (alpha reference 1), then the others.
    r.SetAlphaTestingRefValue(1.0f, s);
    // The two loops split the list by highlight mode, because the alpha reference differs and
    // would otherwise have to change from plate to plate.
    for (ZVRenderObject::ZVROUnit* record : vectors.mHighlighted)
        if (record->mDimmedForLocal == 0 && record->mHighlightMode == 1) DrawBanner(*record);
    r.SetAlphaTestingRefValue(0.0f, s);
    for (ZVRenderObject::ZVROUnit* record : vectors.mHighlighted)
        if (record->mDimmedForLocal == 0 && record->mHighlightMode != 1) DrawBanner(*record);

    r.SetZCompare(zCompare, s);
    r.SetAlphaTesting(alphaTesting, s);
    r.SetAlphaTestingRefValue(alphaReference, s);
    r.SetBlending(source, destination, s);

    for (ZVRenderObject::ZVROTree* record : vectors.mSelectedTrees) DrawFlatBar(*record, CopyOf(*record));
    // The hovered unit's bars once more, on top of all others.
    if (vectors.mLastSelected != nullptr) DrawUnitBars(*vectors.mLastSelected);
    // Undoes the modifier of 1 set at the start, so that later drawing has the scene's brightness
    // again.
    r.SetAmbientIntensityModifier(services.mBrightness, s);
}

void ZVROUnits::DrawCameraPath()
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    GERasterizer& r = *services.mRasterizer;
    const unsigned long s = services.mScreen;
    ZVCameraPathCurves curves;
    ZVBuildCameraPathCurves(mFacts.mCameraPath, nullptr, curves);
    std::vector<std::pair<GE3DPoint, float>> camera, lookAt;
    // Each segment is drawn as its own line, so no stroke joins the end of one to the start of the
    // next. With starts 0 and 40 and 100 points, the ranges are 0 to 39 and 40 to 99.
    for (size_t segment = 0; segment < curves.mSegmentStarts.size(); ++segment) {
        const size_t begin = curves.mSegmentStarts[segment];
        const size_t end =
            segment + 1 < curves.mSegmentStarts.size() ? curves.mSegmentStarts[segment + 1] : curves.mCamera.size();
        // The vectors are reused for each segment and must be emptied, or the earlier points would
        // be drawn again.
        camera.clear();
        lookAt.clear();
        for (size_t i = begin; i < end; ++i) {
            camera.emplace_back(curves.mCamera[i], curves.mCameraSteps[i]);
            lookAt.emplace_back(curves.mLookAt[i], curves.mLookAtSteps[i]);
        }
        r.SetVertexShader(0, s);
        r.SetPixelShader(0, s);
        GEColor magenta(1.0f, 0.0f, 1.0f), blue(0.0f, 0.0f, 1.0f);
        r.Draw3DLine(lookAt, nullptr, 0.0f, s, magenta);
        // Only the camera's own line gets the animation phase; the look-at line is drawn with a
        // phase of 0.
        r.Draw3DLine(camera, nullptr, services.mAnimationPhase, s, blue);
    }
}

// The steps share one stencil byte. Bits 1 to 6 hold the owner's mark, bit 0 says that something
// drawn later covers the pixel, and bit 7 is the one the ground rings may write. The masks below
// keep these apart, so a new step must not write bits that a later one still reads.
void ZVROUnits::Render()
{
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    if (services.mRasterizer == nullptr) return;
    GERasterizer& r = *services.mRasterizer;
    const unsigned long s = services.mScreen;
    // The silhouettes, rings and plates change this reference; it is put back in the last step.
    const float alphaReference = r.GetAlphaTestingRefValue(s);

    // Any one of the three flags turns off all overlays. RenderSecondPass reads the result too, so
    // it relies on Render having run for the same frame.
    mOverlays = !mFacts.mScenarioMovieMode && !mFacts.mOverlaysOff && !mFacts.mMovieModeSetting;
    // Silhouettes also need filled buffers and a stencil buffer, and are left out of screenshots.
    // When this is false the frame is drawn without marks, and the rings use the ordinary depth
    // test.
    mMarking = mOverlays && Silhouettes().IsReady() && r.GetCanStencilBuffer(s) && !mFacts.mScreenshot;

    // 1-2: fresh silhouette counts; the opaque pass's depth states.
    Silhouettes().BeginFrame();
    if (services.mEnvironment != nullptr) services.mEnvironment->ApplyFog(r, s);
    SetDepthRange(r, s, 0.0f, 1.0f);
    r.SetZBuffer(3, s);
    r.SetZCompare(2, s);
    r.SetShadingColorSource(0, s);
    if (services.mEnvironment != nullptr) services.mEnvironment->ApplyFog(r, s);

    // 3: opaque units mark their pixels with their owner.
    mMarkingFlag = false;
    // The reference is not set here, because DrawUnitRecord sets one for each unit while
    // mMarkingFlag is on.
    if (mMarking) {
        mMarkingFlag = true;
        r.SetStencilBufferState(1, s);
        r.SetStencilBufferValueMask(0x7F, s);
        r.SetStencilBufferValueWriteMask(0x7F, s);
        r.SetStencilBufferCompareState(7, s);
        StencilOps(r, s, 2, 0, 2);
    }
    DrawBucket(kzvBucketOpaque, false); // 4
    DrawGhosts();                       // 5
    if (mMarking) {                     // 6: see-through units only mark
        r.SetStencilBufferCompareState(0, s);
        // The marking flag is still on, so these units append their silhouettes as well; that is
        // why this comes before the buffers are unlocked.
        DrawBucket(kzvBucketSeeThrough, false);
    }
    // From here on nothing may be appended. The flag is cleared right after this, so
    // DrawUnitRecord no longer tries to.
    Silhouettes().UnlockBuffers(); // 7

    // 8: what is drawn from here sets bit 0 where it covers.
    mMarkingFlag = false;
    // With a write mask of 1 the owner marks in the higher bits survive, and step 10 can still
    // tell whose unit was covered.
    if (mMarking) Stencil(r, s, 1, 1, 1, 7, 0, 0, 2);
    DrawBucket(kzvBucketSeparate, false); // 9
    DrawBucket(kzvBucketTrees, true);
    DrawSeeThrough();

    if (mMarking) { // 10: the covered parts of marked units
        Stencil(r, s, 0, 0x7F, 0x7F, 3, 0, 0, 0);
        r.SetZBuffer(2, s);
        r.SetZCompare(7, s);
        PlainLighting(r, s);
        r.SetAmbientIntensityModifier(1.0f, s);
        r.SetCulling(1);
        r.SetShadingColorSource(1, s);
        r.SetTexture(nullptr, s);
        r.SetBlending(4, 5, s);
        r.SetAlphaTestingRefValue(0.0f, s);
        r.SetFog(0, s);
        // Comes after everything that can cover a unit, since the covering marks have to be
        // complete by now.
        Silhouettes().Draw(r, s);
        r.SetAmbientIntensityModifier(services.mBrightness, s);
        r.SetZBuffer(3, s);
        r.SetZCompare(2, s);
    }
    // Done even without marking, because DrawSeeThrough changes the compare state and the
    // operations in either case.
    r.SetStencilBufferCompareState(7, s); // 11
    StencilOps(r, s, 0, 0, 0);

    if (mOverlays) { // 12
        r.SetZBuffer(2, s);
        r.SetZCompare(2, s);
        r.SetShadingColorSource(1, s);
        if (mMarking) {
            // At depth 0 the terrain cannot cut into the rings. Instead the stencil keeps them off
            // the units: the test compares the low seven bits with 0, a value no unit mark has.
            // Only bit 7 can be written, and the test does not look at it.
            SetDepthRange(r, s, 0.0f, 0.0f);
            r.SetStencilBufferState(1, s);
            Stencil(r, s, 0, 0x7F, 0x80, 3, 0, 0, 5);
        }
        DrawTreeSelectionCircles();
        DrawGroundSelectionCircles();
        // Undoes the collapsed range for the flying units' rings, which use normal depth; without
        // marking it changes nothing.
        SetDepthRange(r, s, 0.0f, 1.0f);
        r.SetShadingColorSource(0, s);
        r.SetZBuffer(3, s);
        r.SetZCompare(2, s);
        if (mMarking) Stencil(r, s, 0x80, 0xFF, 0xFF, 7, 0, 0, 2);
        DrawRaisedSelectionCircles();
        r.SetShadingColorSource(1, s);
        // Bars and plates must not be cut by the marks, so the stencil test is off from here.
        r.SetStencilBufferState(0, s);
        r.SetStencilBufferOperationPass(0, s);
        // Puts all bars and plates at a single depth close to the viewer, so their order on the
        // screen follows the order of drawing in DrawOverlays.
        SetDepthRange(r, s, 1.0e-5f, 1.0e-5f);
        r.SetZCompare(1, s);
        DrawOverlays();
        SetDepthRange(r, s, 0.0f, 1.0f);
        r.SetZCompare(2, s);
    }
    r.SetCulling(0); // 13
    if (mFacts.mEditor && mFacts.mMarkerDisplay && !mFacts.mCameraPathPlaying) DrawCameraPath(); // 14
    r.SetAlphaTestingRefValue(alphaReference, s); // 15
}

void ZVROUnits::RenderSecondPass()
{
    if (mOverlays && sDrawName) {
        const ZVRenderObject::ZVROUnit* records = ZVGetUnitRecords();
        const uint32_t points = ZVChooseBannerFontPoints(mFacts.mScreenWidth);
        // Goes through the whole record array and not the list of highlighted records, so i also
        // indexes the overlay copies directly and CopyOf is not needed.
        for (uint32_t i = 0; i < kUnitRecordCount; ++i) {
            const ZVRenderObject::ZVROUnit& record = records[i];
            // Skips records without a highlight, with state code 0, or dimmed. DrawOverlays makes
            // the same dimmed test for the plates.
            if (record.mHighlightMode == 0 || record.mStateCode == 0 || record.mDimmedForLocal != 0) continue;
            float px = 0, py = 0;
            if (!GetAnchorPixel(record, gUnitOverlayCopies[i], px, py)) continue;
            const ZVBannerTemplate& t = ZVGetBannerTemplate(record.mHighlightMode);
            const uint32_t rows = ZVGetBannerRowCount(record.mBars.size(), record.mFirstExtraBar);
            // Anchor and row count are worked out just as in DrawBanner, so the name lands on its
            // plate.
            const float y = ZVComputeBannerNameY(t, mFacts.mScreenHeight, std::floor(py), rows, float(points));
            // Centred over the anchor, as the plate is.
            const float width = sTextWidth ? sTextWidth(record.mHoverName, points) : 0.0f;
            const float x = ZVComputeBannerNameX(std::floor(px), width);
            sDrawName(record.mHoverName, x, y, ZVGetBannerNameColor(record.mHighlightMode), points);
        }
    }
    // Outside the condition: the effects are drawn even when overlays are off or no name hook is
    // installed.
    ZVGetEffectsRenderList().DrawPostRender();
}
