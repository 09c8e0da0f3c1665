#pragma once
// The pass that adds the animated water caustics to units (class 74) and
// trees (79) standing in water: the caustic frame of the moment (a new one
// every 38 ms, from the terrain parameters' caustic textures) added onto
// the unit with black fog. The caustic shaders read the unit's ground cell
// from c65 and a rotating offset from c26. A missing frame draws nothing.

#include "corvane/graphics/GERasterizer.h"
#include "halvenmoor/render/RTSTreeTechniques.h"

class GETexture;

// The caustic frame for |time|: (time / 38) mod the frame count; null
// without frames or for an empty entry.
GETexture* RTSGetCausticFrame(uint32_t time);
// c65 = (-floor(x), -floor(y), 0, 0) and c26 = (0.05, 0.05, 0.03 s, 0.03 c)
// of the angle turning once every 2000 ms.
void RTSSetCausticConstants(const RTSUnitParameters& p, GERasterizer& r, unsigned long s);

// Saves the fog attributes in Prepare; Restore puts the fog colour back.
class RTSCausticPrepareRenderStates : public RTSPrepareRenderStates {
public:
    long PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s, uint32_t colorMode,
                             uint32_t secondPass, uint32_t passIndex) override;
    long PrepareDepthRenderStates(RTSUnitParameters&, GERasterizer&, unsigned long, uint32_t) override { return 0; }
    long RestoreRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s) override;

protected:
    explicit RTSCausticPrepareRenderStates(bool tree) : mTree(tree) {}

private:
    GERFogAttributes mSavedFog;
    bool mTree;
};
class RTSWCUTQuality35PrepareRenderStates : public RTSCausticPrepareRenderStates {
public:
    RTSWCUTQuality35PrepareRenderStates() : RTSCausticPrepareRenderStates(false) {}
};
class RTSWCTTQuality35PrepareRenderStates : public RTSCausticPrepareRenderStates {
public:
    RTSWCTTQuality35PrepareRenderStates() : RTSCausticPrepareRenderStates(true) {}
};
// The burning stages with the caustic frame (second slot) in stage 1.
class RTSWCTTQuality35PrepareTextures : public RTSPrepareTextures {
public:
    long PrepareTextures(RTSUnitParameters& p, uint32_t colorMode, uint32_t secondPass, uint32_t passIndex) override;
};

class RTSWaterCausticUnitTechnique : public RTSUnitTechnique {
public:
    explicit RTSWaterCausticUnitTechnique(unsigned long requestedQuality);
    long Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
    long Validate(GERasterizer*, unsigned long) override { return 0; }
};

class RTSWaterCausticTreeTechnique : public RTSTreeTechnique {
public:
    explicit RTSWaterCausticTreeTechnique(unsigned long requestedQuality);
    long Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
    long Validate(GERasterizer*, unsigned long) override { return 0; }
};
