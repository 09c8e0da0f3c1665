#pragma once
// The layer that draws the units. Its place in the graphics thread's list
// decides whether units can be picked: joining the list switches the unit
// picker on, leaving it empties the picker and switches it off.
//
// The unit frame draws the records the render lists built in the copy
// step: the opaque buckets, placement ghosts, see-through units from back
// to front, trees; the silhouettes of units hidden behind separately drawn
// classes and trees; then selection circles, bars and name plates, and
// after every layer the plates' names and the overlay effects. Render and
// RenderSecondPass read only the records and the per-frame copies made in
// CopyData; nothing there looks a unit up in the world.

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "halvenmoor/render/ZVNameBanners.h"
#include "halvenmoor/render/ZVRenderObject.h"
#include "halvenmoor/render/ZVUnitOverlays.h"

class GEModel;
class GEModelManager;
class GERasterizer;
class GEBanner;
class GERhombus;
class GETexture;
class GETextureManager;
class ZVHiddenUnitSilhouettes;
class ZVUnitPicker;

// What the overlays need of a record's unit and class, copied in the copy
// step next to the record (index for index with the record arrays).
struct ZVRecordOverlayCopy {
    int32_t mCircle = 0;         // selection-circle model, 0 to 5
    bool mHasGroundZ = false;    // the circle lies at mGroundZ
    float mGroundZ = 0.0f;
    bool mFlying = false;        // the class's flight flag
    bool mElongated = false;     // the elongated-circle flag
    bool mHideBars = false;      // class flag 29
    bool mSilhouette = false;    // the class's silhouette flag
    float mModelDepth = 0.0f;    // the model's first-frame box
    float mModelWidth = 0.0f;
    GE3DPoint mTagPoint;         // the bar tag point, model units
};
ZVRecordOverlayCopy* ZVGetUnitOverlayCopies();
ZVRecordOverlayCopy* ZVGetTreeOverlayCopies();

// What the frame reads of the settings and the game, copied in CopyData.
struct ZVUnitFrameFacts {
    uint32_t mQuality = 33;          // "Graphics Quality"
    bool mMovieModeSetting = false;  // "Movie Mode"
    bool mScenarioMovieMode = false;
    bool mOverlaysOff = false;       // the game options' overlays-off flag
    bool mScreenshot = false;        // the graphics thread is taking one
    bool mEditor = false;
    bool mMarkerDisplay = false;     // the scenario manager shows markers
    bool mCameraPathPlaying = false;
    uint32_t mSelectionRadiusMode = 0;
    uint32_t mScreenWidth = 1024;
    uint32_t mScreenHeight = 768;
    // The markers of the camera path selected in the editor's camera tab.
    std::vector<ZVCameraMarkerCopy> mCameraPath;
};

class ZVROUnits : public ZVRenderObject {
public:
    static constexpr uint32_t kCircleCount = 6;
    static constexpr uint32_t kRaisedCircleClassA = 660;
    static constexpr uint32_t kRaisedCircleClassB = 957;
    static constexpr uint32_t kCarriedClass = 1593;
    static constexpr uint32_t kCameraMarkerClass = 359;

    // The picker the layer switches (the game's one when null).
    explicit ZVROUnits(ZVUnitPicker* picker = nullptr) : mPicker(picker) {}
    ~ZVROUnits() override = default;

    void Initialize() override;
    void CopyData() override;
    void Uninitialize() override;
    void PrepareFrame() override {}
    void Render() override;
    void RenderSecondPass() override;

    // The shared bar quads and circle models (built by code) and, given a
    // texture manager, the selection, dotted-line and plate textures; loaded
    // with a game's data, freed when the game is left.
    static void LoadStaticResources(GEModelManager& models, GETextureManager* textures = nullptr);
    static void FreeStaticResources();
    static GEModel* GetCircleModel(uint32_t i) { return i < kCircleCount ? sCircleModels[i] : nullptr; }

    // The silhouette buffers: on the graphics thread (or while it is seen
    // paused) directly; from any other thread through the requests, which
    // the next copy step carries out.
    static void PrepareSharedVertexBuffers(bool honourQuality);
    static void ReleaseSharedVertexBuffers();
    static void RequestSharedVertexBufferRebuild();
    static void RequestSharedVertexBufferRelease();
    static ZVHiddenUnitSilhouettes& GetSilhouettes();

    // The game fills the frame's facts (start-up installs it).
    static std::function<void(ZVUnitFrameFacts&)> sFrameFacts;
    // The width in pixels of a name in the plate font (the font's text
    // extent); without it names measure 0.
    static std::function<float(const UWideString& text, uint32_t points)> sTextWidth;
    // Draws a plate (the current mode's form); without it the rasterizer
    // draws the backdrop and the three pieces itself.
    static std::function<void(GEBanner& banner, GERhombus* backdrop)> sDrawPlate;
    // Writes a plate's name from its top left corner (the in-game form's
    // world text); without it names are not written.
    static std::function<void(const UWideString& text, float x, float y, const GEColor& color, uint32_t points)>
        sDrawName;

    // Whether this frame marks units for silhouettes, and overlays are on.
    bool GetMarking() const { return mMarking; }
    bool GetOverlays() const { return mOverlays; }
    const ZVUnitFrameFacts& GetFacts() const { return mFacts; }

    // Pieces of the frame (public for the tests that check their states).
    void DrawUnitRecord(ZVRenderObject::ZVROUnit& record);
    void DrawUnitBars(const ZVRenderObject::ZVROUnit& record);
    void DrawGroundSelectionCircles();
    void DrawOverlays();
    void DrawBanner(const ZVRenderObject::ZVROUnit& record);
    // The plate objects, made on the first plate and freed with world
    // rendering.
    static void CreateBanner();
    static void FreeBanner();
    static GEBanner* GetBanner() { return sBanner; }
    // The pixel anchor of a record's bars and plate.
    bool GetAnchorPixel(const RTSUnitParameters& record, const ZVRecordOverlayCopy& copy, float& px, float& py) const;

private:
    ZVUnitPicker* Picker() const;
    void DrawBucket(uint32_t bucket, bool trees);
    void DrawSeeThrough();
    void DrawGhosts();
    void DrawRaisedSelectionCircles();
    void DrawTreeSelectionCircles();
    void DrawBar(const ZVRenderObject::ZVROUnit& record, const ZVRecordOverlayCopy& copy, const GEColor& full,
                 const GEColor& empty, float fraction, uint32_t row, bool wide);
    void DrawFlatBar(const ZVRenderObject::ZVROTree& record, const ZVRecordOverlayCopy& copy);
    void DrawCircle(uint32_t circle, const GEColor& color, const GETransformation& world, float sx, float sy);
    void DrawCameraPath();
    const ZVRecordOverlayCopy& CopyOf(const RTSUnitParameters& record) const;

    ZVUnitPicker* mPicker;
    ZVUnitFrameFacts mFacts;
    ZVBarMetrics mMetrics;
    bool mMarking = false;
    bool mMarkingFlag = false;
    bool mOverlays = false;

    static GEModel* sCircleModels[kCircleCount];
    static GERhombus* sFGBar;
    static GERhombus* sBGBar;

    static GEBanner* sBanner;
    static GERhombus* sBannerBackdrop;

public:
    // The plate textures of highlight modes 1 and 2 (loaded by the texture
    // set-up; none draws untextured plates).
    static GETexture* sBannerTextures[kzvHighlightModeCount];
    // The dotted line of camera markers ("textures\DottedLine", loaded by
    // the texture set-up; none draws the line plain).
    static GETexture* sDottedLineTexture;
    // The rings' texture, a gradient across the ring ("textures\UnitSelection").
    static GETexture* sUnitSelectionTexture;
};
