#pragma once
// The technique of every unit that is neither cloaked, nor damaged with a
// damage style, nor bump-mapped (class 64): the common drawing procedure
// with one light, and texture stages per quality level. Its strategies are
// the bases of the cloaked and highlighted techniques.

#include "halvenmoor/render/RTSUnitTechnique.h"

class RTSNUTQuality25PrepareRenderStates : public RTSPrepareRenderStates {
public:
    long PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s, uint32_t colorMode,
                             uint32_t secondPass, uint32_t passIndex) override;
    long PrepareDepthRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s, uint32_t colorMode) override;
};
class RTSNUTQuality50PrepareRenderStates : public RTSNUTQuality25PrepareRenderStates {};
class RTSNUTQuality75PrepareRenderStates : public RTSNUTQuality25PrepareRenderStates {};
class RTSNUTQuality100PrepareRenderStates : public RTSNUTQuality25PrepareRenderStates {};

// Stage 0 of the main texture: its colour and alpha operations, then the
// filters of the level; stage 1 disabled.
class RTSNUTPrepareTextures : public RTSPrepareTextures {
public:
    long PrepareTextures(RTSUnitParameters& p, uint32_t colorMode, uint32_t secondPass, uint32_t passIndex) override;

protected:
    explicit RTSNUTPrepareTextures(uint32_t mipFilter, bool anisotropic) : mMipFilter(mipFilter), mAnisotropic(anisotropic) {}

private:
    uint32_t mMipFilter;
    bool mAnisotropic;
};
class RTSNUTQuality25PrepareTextures : public RTSNUTPrepareTextures {
public:
    RTSNUTQuality25PrepareTextures() : RTSNUTPrepareTextures(2, false) {}
};
class RTSNUTQuality50PrepareTextures : public RTSNUTPrepareTextures {
public:
    RTSNUTQuality50PrepareTextures() : RTSNUTPrepareTextures(3, true) {}
};
class RTSNUTQuality75PrepareTextures : public RTSNUTPrepareTextures {
public:
    RTSNUTQuality75PrepareTextures() : RTSNUTPrepareTextures(1, false) {}
};
class RTSNUTQuality100PrepareTextures : public RTSNUTQuality75PrepareTextures {};

class RTSNormalUnitTechnique : public RTSUnitTechnique {
public:
    explicit RTSNormalUnitTechnique(unsigned long requestedQuality);
    ~RTSNormalUnitTechnique() override = default;
    // The level whose strategies the technique holds (25, 50, 75, 100).
    uint32_t GetStrategyLevel() const { return mStrategyLevel; }

private:
    uint32_t mStrategyLevel;
};
