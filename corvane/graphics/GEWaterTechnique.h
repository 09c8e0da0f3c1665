/*
 * Declares two techniques that choose their behaviour once, at construction, and afterwards only
 * forward calls through stored function pointers. The functions behind the pointers are static and
 * take all they work on as arguments, so an object adds no state of its own beyond those pointers.
 * The caustic technique borrows the one-layer texture setup of the water technique, so a change
 * there affects both.
 */
#pragma once
// Water: the terrain's water surface bump-mapped (quality 75), in two
// texture layers (90) or one (100), or only into the stencil buffer; and the
// caustic light pattern on the ground under water (quality 35; any other
// quality draws nothing).

#include "corvane/graphics/GETechnique.h"

class GEWaterTechnique : public GETechnique {
public:
    explicit GEWaterTechnique(unsigned long quality);
    GEWaterTechnique(const GEWaterTechnique&) = default;
    GEWaterTechnique& operator=(const GEWaterTechnique&) = default;

    // The parameters must be GETerrainParameters, as the functions behind this cast them without a
    // check.
    long Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
    long PrepareTextures(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
    // For qualities 75 and 90 the result is 0 when the device accepts the state and 9 otherwise,
    // including when the rasterizer is null or a probe cannot be made.
    long Validate(GERasterizer* rasterizer, unsigned long screen) override;

    // Writes |reference| into the stencil buffer where water lies, colour
    // untouched.
    static long DrawStencilOnly(GETerrainParameters& p, GERasterizer* r, unsigned long s, unsigned long reference);

    static long Quality75Draw(GETechniqueParameters* p, GERasterizer* r, unsigned long s);
    static long Quality75PrepareTextures(GETechniqueParameters* p, GERasterizer* r, unsigned long s);
    static long Quality75Validate(GERasterizer* r, unsigned long s);
    static long Quality90Draw(GETechniqueParameters* p, GERasterizer* r, unsigned long s);
    static long Quality90PrepareTextures(GETechniqueParameters* p, GERasterizer* r, unsigned long s);
    static long Quality90Validate(GERasterizer* r, unsigned long s);
    static long Quality100Draw(GETechniqueParameters* p, GERasterizer* r, unsigned long s);
    static long Quality100PrepareTextures(GETechniqueParameters* p, GERasterizer* r, unsigned long s);

    // The first argument receives the stage settings of both layers and is the one to bind for
    // drawing; it must not be null.
    static void PrepareBumped(GETexture* bump, GETexture* colour);
    static void PrepareTwoLayers(GETexture* first, GETexture* second);
    static void PrepareOneLayer(GETexture* texture);

protected:
    // Protected, so code outside the class cannot delete the object through this type or place it
    // on the stack.
    ~GEWaterTechnique() override = default;

private:
    using DrawFunction = long (*)(GETechniqueParameters*, GERasterizer*, unsigned long);
    using ValidateFunction = long (*)(GERasterizer*, unsigned long);

    // Set by every branch of the constructor and called without a null check; a new quality has to
    // fill all three.
    DrawFunction mDraw;
    DrawFunction mPrepare;
    ValidateFunction mValidate;
};

class GEWaterCausticTechnique : public GETechnique {
public:
    explicit GEWaterCausticTechnique(unsigned long quality);
    GEWaterCausticTechnique(const GEWaterCausticTechnique&) = default;
    GEWaterCausticTechnique& operator=(const GEWaterCausticTechnique&) = default;

    long Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
    long PrepareTextures(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
    long Validate(GERasterizer* rasterizer, unsigned long screen) override;

    // Draws nothing (0) when there is no caustic frame to draw with.
    static long Quality35Draw(GETechniqueParameters* p, GERasterizer* r, unsigned long s);
    // Sets up each non-null frame in mTextures, not just the current one.
    static long Quality35PrepareTextures(GETechniqueParameters* p, GERasterizer* r, unsigned long s);

protected:
    ~GEWaterCausticTechnique() override = default;

private:
    using DrawFunction = long (*)(GETechniqueParameters*, GERasterizer*, unsigned long);
    using ValidateFunction = long (*)(GERasterizer*, unsigned long);

    // For qualities other than 35 this and mPrepare point to NoOp, so Draw needs no test of the
    // quality.
    DrawFunction mDraw;
    DrawFunction mPrepare;
    ValidateFunction mValidate;
};
