#pragma once
// The unit techniques beyond the normal and damaged looks: the cloaked unit
// (class 73, the normal look through the shimmering cloak shaders), the
// highlight flash (75, an additive ambient pass fading over 350 ms), the
// flames over a burning unit (72, the burn texture scrolled by the burning
// shaders) and the unit's mirror image in the water (76, untextured and
// opaque under the states the water layer sets).

#include "corvane/graphics/GEVector.h"
#include "halvenmoor/render/RTSNormalUnitTechnique.h"

// ------------------------------------------------------------ cloaked

class RTSCUTQuality100PrepareRenderStates : public RTSNUTQuality25PrepareRenderStates {
public:
    long PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s, uint32_t colorMode,
                             uint32_t secondPass, uint32_t passIndex) override;
};
class RTSCUTQuality100PrepareTextures : public RTSNUTQuality25PrepareTextures {};

class RTSCloakedUnitTechnique : public RTSUnitTechnique {
public:
    explicit RTSCloakedUnitTechnique(unsigned long requestedQuality);
};

// The shimmer direction all cloaked units share, recomputed at the first
// unit of a new time value (graphics thread only).
struct RTSCloakShimmer {
    GEVector mVector;
    uint32_t mTime = 0;
};
RTSCloakShimmer& RTSGetCloakShimmer();
// Recomputes the shimmer for |time| when it differs from the last update.
void RTSUpdateCloakShimmer(uint32_t time);

// -------------------------------------------------------- highlighted

// Saves the player colour and the ambient intensity in Prepare and puts
// them back in Restore: the two pair up for one unit at a time.
class RTSHUTQuality100PrepareRenderStates : public RTSNUTQuality100PrepareRenderStates {
public:
    long PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s, uint32_t colorMode,
                             uint32_t secondPass, uint32_t passIndex) override;
    long PrepareDepthRenderStates(RTSUnitParameters&, GERasterizer&, unsigned long, uint32_t) override { return 0; }
    long RestoreRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s) override;

private:
    float mSavedPlayerColor[3] = {1.0f, 1.0f, 1.0f};
    float mSavedAmbientIntensity = 1.0f;
};
class RTSHUTQuality100PrepareTextures : public RTSNUTQuality100PrepareTextures {};

class RTSHighlightedUnitTechnique : public RTSUnitTechnique {
public:
    explicit RTSHighlightedUnitTechnique(unsigned long requestedQuality);
};

// ------------------------------------------------------------ burning

// c62 of the burning shaders: (burn factor, 1, 1, phase), the phase running
// from 0 down towards -1 over n = floor(burn period / divisor) ms (n at
// least 1; a divisor that is not positive and finite counts as 1).
void RTSGetBurnScroll(const RTSUnitParameters& p, float out[4]);

class RTSBurningUnitQuality75PrepareRenderStates : public RTSPrepareRenderStates {
public:
    long PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s, uint32_t colorMode,
                             uint32_t secondPass, uint32_t passIndex) override;
    long PrepareDepthRenderStates(RTSUnitParameters&, GERasterizer&, unsigned long, uint32_t) override { return 0; }
    long RestoreRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s) override;
};

// Stage 0 the main texture (its alpha shapes the overlay), stage 1 the burn
// texture over the diffuse colour.
class RTSBurningUnitQuality75PrepareTextures : public RTSPrepareTextures {
public:
    long PrepareTextures(RTSUnitParameters& p, uint32_t colorMode, uint32_t secondPass, uint32_t passIndex) override;
};

class RTSBurningUnitTechnique : public RTSUnitTechnique {
public:
    explicit RTSBurningUnitTechnique(unsigned long requestedQuality);
    long Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
};

// --------------------------------------------------------- reflection

class RTSUnitReflectionTechnique : public RTSUnitTechnique {
public:
    explicit RTSUnitReflectionTechnique(unsigned long requestedQuality);
    long Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
    long Validate(GERasterizer*, unsigned long) override { return 0; }
};
