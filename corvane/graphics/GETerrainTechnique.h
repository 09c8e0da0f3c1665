#pragma once
// The terrain: the mesh drawn with its ground textures, ambient and sun
// lighting and distance fog. Up to quality 50 a two-texture path through a
// pixel shader; up to 75 a single-texture path with anisotropic filtering;
// above, the same with the nearest mip level.

#include "corvane/graphics/GETechnique.h"

class GETerrainTechnique : public GETechnique {
public:
    // Variant: 0 the two-texture path validated, 1 a single-texture one.
    explicit GETerrainTechnique(unsigned long quality);
    GETerrainTechnique(const GETerrainTechnique&) = default;
    GETerrainTechnique& operator=(const GETerrainTechnique&) = default;

    long Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
    long PrepareTextures(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) override;
    long Validate(GERasterizer* rasterizer, unsigned long screen) override;

    unsigned long GetVariant() const { return mVariant; }

    static long Quality25Draw(GETerrainTechnique* t, GETechniqueParameters* p, GERasterizer* r, unsigned long s);
    static long Quality25PrepareTextures(GETerrainTechnique* t, GETechniqueParameters* p, GERasterizer* r,
                                         unsigned long s);
    static long Quality25Validate(GETerrainTechnique* t, GERasterizer* r, unsigned long s);
    static long Quality75Draw(GETerrainTechnique* t, GETechniqueParameters* p, GERasterizer* r, unsigned long s);
    static long Quality75PrepareTextures(GETerrainTechnique* t, GETechniqueParameters* p, GERasterizer* r,
                                         unsigned long s);
    static long Quality75Validate(GETerrainTechnique* t, GERasterizer* r, unsigned long s);
    static long Quality100Draw(GETerrainTechnique* t, GETechniqueParameters* p, GERasterizer* r, unsigned long s);
    static long Quality100PrepareTextures(GETerrainTechnique* t, GETechniqueParameters* p, GERasterizer* r,
                                          unsigned long s);
    static long Quality100Validate(GETerrainTechnique* t, GERasterizer* r, unsigned long s);

    // Stage set-ups of a ground texture (and, in the two-texture path, its
    // second texture); a null texture is left alone.
    static void Quality25PrepareTexture(GETexture* ground, GETexture* second, unsigned long variant);
    static void Quality75PrepareTexture(GETexture* ground, unsigned long variant);
    static void Quality100PrepareTexture(GETexture* ground, unsigned long variant);

protected:
    ~GETerrainTechnique() override = default;

private:
    using DrawFunction = long (*)(GETerrainTechnique*, GETechniqueParameters*, GERasterizer*, unsigned long);
    using ValidateFunction = long (*)(GETerrainTechnique*, GERasterizer*, unsigned long);

    // Blending, depth, lights and fog shared by the draws.
    static void SetUpScene(GETerrainParameters& p, GERasterizer* r, unsigned long s);
    static long SingleTextureValidate(GETerrainTechnique* t, GERasterizer* r, unsigned long s,
                                      void (*prepare)(GETexture*, unsigned long));
    template <typename Visit>
    static long VisitTexturePairs(GETerrainParameters& p, GERasterizer* r, unsigned long s, Visit&& visit);

    DrawFunction mDraw;
    DrawFunction mPrepare;
    ValidateFunction mValidate;
    unsigned long mVariant = 1;
};
