#pragma once
// The water's edge: the terrain's shore-wave strips and then its shore line,
// each with its own texture and wave phases from the clock. Quality 25 draws
// them; any other quality draws nothing.

#include "corvane/graphics/GETechnique.h"

class GEShoreWaveTechnique : public GETechnique {
public:
    explicit GEShoreWaveTechnique(unsigned long quality);
    GEShoreWaveTechnique(const GEShoreWaveTechnique&) = default;
    GEShoreWaveTechnique& operator=(const GEShoreWaveTechnique&) = default;

    long Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
    long PrepareTextures(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
    long Validate(GERasterizer* rasterizer, unsigned long screen) override;

    static long Quality25Draw(GETechniqueParameters* p, GERasterizer* r, unsigned long s);
    static long Quality25PrepareTextures(GETechniqueParameters* p, GERasterizer* r, unsigned long s);
    static long Quality25Validate(GERasterizer* r, unsigned long s);
    // Either texture may be null and is then left alone.
    static long Quality25PrepareTexture(GETexture* wave, GETexture* line);

    // The clock's position within the period |wavePeriod| x |factor|
    // (rounded to the nearest whole millisecond), in [0, 1); 0 when that
    // period rounds below 1.
    static float Phase(uint32_t wavePeriod, float factor);

protected:
    ~GEShoreWaveTechnique() override = default;

private:
    using DrawFunction = long (*)(GETechniqueParameters*, GERasterizer*, unsigned long);
    using ValidateFunction = long (*)(GERasterizer*, unsigned long);

    DrawFunction mDraw;
    DrawFunction mPrepare;
    ValidateFunction mValidate;
};
