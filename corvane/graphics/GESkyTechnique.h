#pragma once
// The sky dome: the sky model drawn around the camera at the far end of the
// depth range, when the terrain's mesh interface sees sky in the view.

#include "corvane/graphics/GETechnique.h"

class GESkyTechnique : public GETechnique {
public:
    explicit GESkyTechnique(unsigned long quality);
    GESkyTechnique(const GESkyTechnique&) = default;
    GESkyTechnique& operator=(const GESkyTechnique&) = default;

    long Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
    long PrepareTextures(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
    long Validate(GERasterizer* rasterizer, unsigned long screen) override;

    static long Quality100Draw(GETechniqueParameters* p, GERasterizer* r, unsigned long s);
    static long Quality100PrepareTextures(GETechniqueParameters* p, GERasterizer* r, unsigned long s);

protected:
    ~GESkyTechnique() override = default;

private:
    using DrawFunction = long (*)(GETechniqueParameters*, GERasterizer*, unsigned long);
    using ValidateFunction = long (*)(GERasterizer*, unsigned long);

    DrawFunction mDraw;
    DrawFunction mPrepare;
    ValidateFunction mValidate;
};
