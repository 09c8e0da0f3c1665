#pragma once
// The fog-of-war overlay: the terrain drawn once more with the fog texture,
// multiplied onto the image, its phase scrolling with the clock. Quality 80
// is the overlay (a three-stage or a one-stage set-up, whichever the screen
// runs); above 80 the technique draws nothing.

#include "corvane/graphics/GETechnique.h"

class GEFogOfWarTechnique : public GETechnique {
public:
    // Variant: 0 three stages, 1 one stage, 2 nothing runs (draws nothing).
    enum : unsigned long { kThreeStages = 0, kOneStage = 1, kNoVariant = 2 };

    explicit GEFogOfWarTechnique(unsigned long quality);
    GEFogOfWarTechnique(const GEFogOfWarTechnique&) = default;
    GEFogOfWarTechnique& operator=(const GEFogOfWarTechnique&) = default;

    long Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
    long PrepareTextures(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
    long Validate(GERasterizer* rasterizer, unsigned long screen) override;

    unsigned long GetVariant() const { return mVariant; }

    static long Quality80Draw(GEFogOfWarTechnique* t, GETechniqueParameters* p, GERasterizer* r, unsigned long s);
    static long Quality80PrepareTextures(GEFogOfWarTechnique* t, GETechniqueParameters* p, GERasterizer* r,
                                         unsigned long s);
    static long Quality80Validate(GEFogOfWarTechnique* t, GERasterizer* r, unsigned long s);
    static void Quality80PrepareTexture(GETexture* texture, unsigned long variant);

    static long NoOpDraw(GEFogOfWarTechnique*, GETechniqueParameters*, GERasterizer*, unsigned long) { return 0; }
    static long NoOpValidate(GEFogOfWarTechnique*, GERasterizer*, unsigned long) { return 0; }

protected:
    ~GEFogOfWarTechnique() override = default;

private:
    using DrawFunction = long (*)(GEFogOfWarTechnique*, GETechniqueParameters*, GERasterizer*, unsigned long);
    using ValidateFunction = long (*)(GEFogOfWarTechnique*, GERasterizer*, unsigned long);

    DrawFunction mDraw;
    DrawFunction mPrepare;
    ValidateFunction mValidate;
    unsigned long mVariant = kNoVariant;
};
