#pragma once
// What an effect instance hands to drawing, and the drawer that puts a
// layer's batches on a rasterizer. A quad or a model (geometry kind 0)
// draws at its draw position with the colour, opacity and size of its life
// fraction, turned by its billboard mode against the view it is given: the
// world camera for the game's layers, a menu scene's own camera for its
// effects. A ground patch (the other geometry kinds) draws its built
// vertices, recoloured for the moment, or for a moving patch the tiles under
// it.

#include <cstdint>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/effects/RTSEffectBatches.h"

class GERasterizer;
class RTSEnvironment;
class RTSEffectInstance;

// The draw data of one quad or model at the instance's life fraction.
struct RTSEffectDrawData {
    GETransformation mTransformation; // turned, scaled by the size (quads) and placed
    float mColor[3] = {1.0f, 1.0f, 1.0f};
    float mOpacity = 1.0f;
    float mSize = 1.0f;
};

// The map's diagonal in tiles that map-wide classes scale by (1 before a map).
void RTSEffectSetMapDiagonal(float tiles);
float RTSEffectGetMapDiagonal();

// Fills the draw data of a prepared instance of geometry kind 0 against the
// view; false for an instance without a class or of another kind.
bool RTSEffectComputeDrawData(const RTSEffectInstance& instance, const GETransformation& view,
                              RTSEffectDrawData& out);

// The colour, opacity and size of a prepared ground patch at its life
// fraction; false for an instance without a class or of geometry kind 0.
bool RTSEffectComputePatchLook(const RTSEffectInstance& instance, RTSEffectDrawData& out);

// Gives the shared vertex buffers back (graphics thread, or once nothing draws).
void RTSEffectReleaseSharedBuffers();

// The drawer of the batches over a rasterizer (graphics thread). The vertex
// buffers the batches share are made on the first draw that finds them
// missing or made on another rasterizer.
class RTSEffectRasterizerDrawer : public RTSEffectLayerDrawer {
public:
    RTSEffectRasterizerDrawer(GERasterizer& rasterizer, unsigned long screen);
    ~RTSEffectRasterizerDrawer() override = default;
    RTSEffectRasterizerDrawer(const RTSEffectRasterizerDrawer&) = delete;
    RTSEffectRasterizerDrawer& operator=(const RTSEffectRasterizerDrawer&) = delete;

    // The view the billboards turn to (the camera transformation).
    void SetView(const GETransformation& view) { mView = view; }
    // The environment that lights and fogs the world's effects (null: the
    // rasterizer's lighting and fog stay as they are).
    void SetEnvironment(const RTSEnvironment* environment) { mEnvironment = environment; }

    void BeginDrawKind(uint32_t blendMode, uint32_t layer) override;
    void BeginBatch(GETexture* texture, uint32_t layer, uint32_t blendMode, uint32_t vertices) override;
    void DrawInstance(RTSEffectInstance& instance, uint32_t layer) override;
    void EndBatch(uint32_t layer) override;

    // Quads and models handed to the rasterizer since the drawer was made.
    uint32_t GetQuadsDrawn() const { return mQuadsDrawn; }
    uint32_t GetModelsDrawn() const { return mModelsDrawn; }
    uint32_t GetPatchesDrawn() const { return mPatchesDrawn; }

private:
    long DrawModel(RTSEffectInstance& instance, const RTSEffectDrawData& data);

    GERasterizer& mRasterizer;
    unsigned long mScreen;
    GETransformation mView;
    const RTSEnvironment* mEnvironment = nullptr;
    uint32_t mQuadsDrawn = 0;
    uint32_t mModelsDrawn = 0;
    uint32_t mPatchesDrawn = 0;
};
