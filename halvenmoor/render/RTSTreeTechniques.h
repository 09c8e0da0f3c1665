#pragma once
// The tree techniques: standing trees (class 77), growing trees (78, state
// codes 1 and 2), the flames over a burning tree (80), the highlight flash
// over a tree (82) and a tree's mirror image in the water (81). All tree
// shaders read the wind sway from c61 (x, y turning once every 3600 ms, z
// 0.25, w half the reciprocal of the model width); the growth shaders read
// the growth vector from c60. Every tree strategy saves the culling mode and
// puts it back: one-sided for standing trees (state code below 4), none for
// falling and fallen ones.

#include "halvenmoor/render/RTSUnitTechnique.h"

class GEModel;

// The sway all trees share (graphics thread only).
struct RTSTreeSway {
    float mVector[4] = {0.0f, 0.0f, 0.25f, 0.0f};
    uint32_t mTime = 0;
};
RTSTreeSway& RTSGetTreeSway();
// Turns x and y for a new time value; w always from |model| (0 for a model
// without width or no model).
void RTSUpdateTreeSway(uint32_t time, const GEModel* model);
// The growth vector (g, min(2.15 g, 1), 1 / h, min(1.85 g, 1) - g), h the
// model's height at its current frame times the scale (1 / h is 0 for a
// flat or missing model).
void RTSGetGrowthVector(const RTSUnitParameters& p, const GEModel* model, float out[4]);

// Saves and sets the culling mode; Restore puts it back.
class RTSTreePrepareRenderStates : public RTSPrepareRenderStates {
public:
    long RestoreRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s) override;

protected:
    void SaveAndSetCulling(const RTSUnitParameters& p, GERasterizer& r);
    unsigned long mSavedCulling = 0;
};

// The standing and growing trees' states at one level.
class RTSTreeLevelPrepareRenderStates : public RTSTreePrepareRenderStates {
public:
    long PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s, uint32_t colorMode,
                             uint32_t secondPass, uint32_t passIndex) override;
    long PrepareDepthRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s, uint32_t colorMode) override;

protected:
    RTSTreeLevelPrepareRenderStates(bool growing, bool top) : mGrowing(growing), mTop(top) {}

private:
    bool mGrowing;
    bool mTop; // level 100: the unlit shaders
};

class RTSNormalTreeQuality25PrepareRenderStates : public RTSTreeLevelPrepareRenderStates {
public:
    RTSNormalTreeQuality25PrepareRenderStates() : RTSTreeLevelPrepareRenderStates(false, false) {}
};
class RTSNormalTreeQuality50PrepareRenderStates : public RTSNormalTreeQuality25PrepareRenderStates {};
class RTSNormalTreeQuality75PrepareRenderStates : public RTSNormalTreeQuality25PrepareRenderStates {};
class RTSNormalTreeQuality100PrepareRenderStates : public RTSTreeLevelPrepareRenderStates {
public:
    RTSNormalTreeQuality100PrepareRenderStates() : RTSTreeLevelPrepareRenderStates(false, true) {}
};
class RTSGrowingTreeQuality25PrepareRenderStates : public RTSTreeLevelPrepareRenderStates {
public:
    RTSGrowingTreeQuality25PrepareRenderStates() : RTSTreeLevelPrepareRenderStates(true, false) {}
};
class RTSGrowingTreeQuality50PrepareRenderStates : public RTSGrowingTreeQuality25PrepareRenderStates {};
class RTSGrowingTreeQuality75PrepareRenderStates : public RTSGrowingTreeQuality25PrepareRenderStates {};
class RTSGrowingTreeQuality100PrepareRenderStates : public RTSTreeLevelPrepareRenderStates {
public:
    RTSGrowingTreeQuality100PrepareRenderStates() : RTSTreeLevelPrepareRenderStates(true, true) {}
};

// Stage 0 the main texture modulated by the diffuse colour, stage 1 off.
class RTSTreePrepareTextures : public RTSPrepareTextures {
public:
    long PrepareTextures(RTSUnitParameters& p, uint32_t colorMode, uint32_t secondPass, uint32_t passIndex) override;

protected:
    explicit RTSTreePrepareTextures(unsigned long mipFilter) : mMipFilter(mipFilter) {}

private:
    unsigned long mMipFilter;
};
class RTSNormalTreeQuality25PrepareTextures : public RTSTreePrepareTextures {
public:
    RTSNormalTreeQuality25PrepareTextures() : RTSTreePrepareTextures(2) {}
};
class RTSNormalTreeQuality50PrepareTextures : public RTSTreePrepareTextures {
public:
    RTSNormalTreeQuality50PrepareTextures() : RTSTreePrepareTextures(3) {}
};
class RTSNormalTreeQuality75PrepareTextures : public RTSTreePrepareTextures {
public:
    RTSNormalTreeQuality75PrepareTextures() : RTSTreePrepareTextures(1) {}
};
class RTSNormalTreeQuality100PrepareTextures : public RTSNormalTreeQuality75PrepareTextures {};
class RTSGrowingTreeQuality25PrepareTextures : public RTSNormalTreeQuality25PrepareTextures {};
class RTSGrowingTreeQuality50PrepareTextures : public RTSNormalTreeQuality50PrepareTextures {};
class RTSGrowingTreeQuality75PrepareTextures : public RTSNormalTreeQuality75PrepareTextures {};
class RTSGrowingTreeQuality100PrepareTextures : public RTSGrowingTreeQuality75PrepareTextures {};

class RTSBurningTreeQuality75PrepareRenderStates : public RTSTreePrepareRenderStates {
public:
    long PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s, uint32_t colorMode,
                             uint32_t secondPass, uint32_t passIndex) override;
    long PrepareDepthRenderStates(RTSUnitParameters&, GERasterizer&, unsigned long, uint32_t) override { return 0; }
    long RestoreRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s) override;
};
// The burning unit's stages: main texture, then the burn texture.
class RTSBurningTreeQuality75PrepareTextures : public RTSPrepareTextures {
public:
    long PrepareTextures(RTSUnitParameters& p, uint32_t colorMode, uint32_t secondPass, uint32_t passIndex) override;
};

// The flash over a tree; saves and restores as the unit's flash does.
class RTSHighlightedTreeQuality100PrepareRenderStates : public RTSNormalTreeQuality100PrepareRenderStates {
public:
    long PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s, uint32_t colorMode,
                             uint32_t secondPass, uint32_t passIndex) override;
    long RestoreRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s) override;

private:
    float mSavedPlayerColor[3] = {1.0f, 1.0f, 1.0f};
    float mSavedAmbientIntensity = 1.0f;
};
class RTSHighlightedTreeQuality100PrepareTextures : public RTSNormalTreeQuality100PrepareTextures {};

// The drawing procedure of the standing, growing and highlighted trees.
class RTSTreeTechnique : public RTSUnitTechnique {
public:
    long Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
    uint32_t GetStrategyLevel() const { return mStrategyLevel; }

protected:
    RTSTreeTechnique(unsigned long classId, unsigned long quality, uint32_t passCount, bool secondPassStates,
                     RTSPrepareRenderStates* states, RTSPrepareTextures* textures, uint32_t level);

private:
    uint32_t mStrategyLevel;
};

class RTSNormalTreeTechnique : public RTSTreeTechnique {
public:
    explicit RTSNormalTreeTechnique(unsigned long requestedQuality);
};
class RTSGrowingTreeTechnique : public RTSTreeTechnique {
public:
    explicit RTSGrowingTreeTechnique(unsigned long requestedQuality);
};
class RTSBurningTreeTechnique : public RTSTreeTechnique {
public:
    explicit RTSBurningTreeTechnique(unsigned long requestedQuality);
    long Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
};
class RTSHighlightedTreeTechnique : public RTSTreeTechnique {
public:
    explicit RTSHighlightedTreeTechnique(unsigned long requestedQuality);
};
class RTSTreeReflectionTechnique : public RTSTreeTechnique {
public:
    explicit RTSTreeReflectionTechnique(unsigned long requestedQuality);
    long Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
    long Validate(GERasterizer*, unsigned long) override { return 0; }
};
