#pragma once
// The facing arrow the command control shows while a right drag chooses
// the facing of a move: a flat square of half a world unit lying on the
// ground, reaching from the pressed point along its heading, drawn in front
// of everything with the texture "textures\Unit Facing Arrow".

#include "corvane/graphics/GE3DPoint.h"

class GEModel;
class GEModelManager;
class GERasterizer;
class GETexture;
class GETextureManager;
class GEViewport;

class ZVUIFacingArrow {
public:
    ZVUIFacingArrow() = default;
    ZVUIFacingArrow(const ZVUIFacingArrow&) = delete;
    ZVUIFacingArrow& operator=(const ZVUIFacingArrow&) = delete;
    ~ZVUIFacingArrow() { Free(); }

    // The model "Unit Direction Model" (4 points, 2 polygons, one
    // material), null without a model manager.
    static GEModel* CreateModel(GEModelManager& models);

    // Makes the model and loads the texture (a missing texture leaves the
    // arrow untextured).
    void Load(GEModelManager* models, GETextureManager* textures);
    void Free();

    // Draws the arrow turned by yaw about the point, scaled by the camera's
    // zoom + 0.5, through the world viewport; the rasterizer's states and
    // the viewport's depth range are given back afterwards.
    void Draw(GERasterizer& rasterizer, unsigned long screen, GEViewport& world, float yaw, const GE3DPoint& at,
              float zoom) const;

    GEModel* GetModel() const { return mModel; }
    GETexture* GetTexture() const { return mTexture; }

private:
    GEModel* mModel = nullptr;
    GETexture* mTexture = nullptr;
};
