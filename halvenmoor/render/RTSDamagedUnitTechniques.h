/*
 * Declares two parallel families of unit techniques, each made of a render-state strategy, a
 * texture strategy and a technique base. The shared behaviour sits in the strategy base classes,
 * steered by a style and a mip filter set at construction. Two macros stamp out the named classes
 * per style and level, and the constructors of the technique bases choose among them. The small
 * technique classes at the end of each family only bind a class identifier to a style.
 */
#pragma once
// The bump-mapped techniques (classes 68 to 71, levels 25 and 50: pixel
// shaders over the bump map, main and damage textures) and the damaged
// techniques without a bump map (classes 65 to 67, levels 25 to 100: the
// damage texture combined in the texture stages). All of them use the common
// drawing procedure; they differ only in their strategy pairs. The damage
// vertex shaders read the damage colours from c63 (and c64 for the complex
// style), whose w turns the damage on at a third of health or less.

#include "halvenmoor/render/RTSUnitTechnique.h"

// What a damaged technique lays over the unit: nothing (the healthy
// bump-mapped unit), the alpha damage, the decal damage or both.
enum class RTSDamageStyle : uint8_t { kNone, kAlpha, kDecal, kComplex };

// c63 (and c64 for both styles): the damage colours, w 0.5 at health 0.33 or
// less (or not a number), else 0.
void RTSSetDamageConstants(RTSDamageStyle style, const RTSUnitParameters& p, GERasterizer& r, unsigned long s);

// ------------------------------------------------------- bump-mapped

class RTSBumpmappedPrepareRenderStates : public RTSPrepareRenderStates {
public:
    // Selects the shaders by style, smoothing, colour mode and pass. A nonzero secondPass turns
    // the pixel shader off, so it must be called with the same secondPass as PrepareTextures. The
    // pass index is not used.
    long PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s, uint32_t colorMode,
                             uint32_t secondPass, uint32_t passIndex) override;
    // Style and colour mode play no part in the depth pass: the call goes straight to the shared
    // depth setup.
    long PrepareDepthRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s, uint32_t colorMode) override;

protected:
    // Protected, so that objects are created only through the derived classes that fix the style.
    explicit RTSBumpmappedPrepareRenderStates(RTSDamageStyle style) : mStyle(style) {}

private:
    RTSDamageStyle mStyle;
};

class RTSBumpmappedPrepareTextures : public RTSPrepareTextures {
public:
    // Writes to the main texture's own stages, so the result stays on that texture until the next
    // setup. Two units sharing a main texture each need this call before they are drawn.
    long PrepareTextures(RTSUnitParameters& p, uint32_t colorMode, uint32_t secondPass, uint32_t passIndex) override;

protected:
    RTSBumpmappedPrepareTextures(RTSDamageStyle style, unsigned long mipFilter) : mStyle(style), mMipFilter(mipFilter) {}

private:
    RTSDamageStyle mStyle;
    // Handed unchanged to every RTSSetStage call. It is the only thing that separates the texture
    // strategies of one style.
    unsigned long mMipFilter;
};

// Generates four classes for one style. The two render-state classes behave the same: the level-50
// one only adds a distinct type. The texture classes differ in the mip filter, 2 at level 25 and 1
// at level 50, which is why the level-50 one derives from the base and not from its level-25
// sibling.
#define RTS_BUMP_STRATEGIES(Prefix, Style)                                                                        \
    class Prefix##Quality25PrepareRenderStates : public RTSBumpmappedPrepareRenderStates {                       \
    public:                                                                                                       \
        Prefix##Quality25PrepareRenderStates() : RTSBumpmappedPrepareRenderStates(RTSDamageStyle::Style) {}      \
    };                                                                                                            \
    class Prefix##Quality50PrepareRenderStates : public Prefix##Quality25PrepareRenderStates {};                 \
    class Prefix##Quality25PrepareTextures : public RTSBumpmappedPrepareTextures {                               \
    public:                                                                                                       \
        Prefix##Quality25PrepareTextures() : RTSBumpmappedPrepareTextures(RTSDamageStyle::Style, 2) {}           \
    };                                                                                                            \
    class Prefix##Quality50PrepareTextures : public RTSBumpmappedPrepareTextures {                               \
    public:                                                                                                       \
        Prefix##Quality50PrepareTextures() : RTSBumpmappedPrepareTextures(RTSDamageStyle::Style, 1) {}           \
    };

// The prefixes become part of the class names that MakeBumpStates and MakeBumpTextures spell out,
// so renaming one here means renaming it there too.
RTS_BUMP_STRATEGIES(RTSBMUT, kNone)
RTS_BUMP_STRATEGIES(RTSDBMUTAlpha, kAlpha)
RTS_BUMP_STRATEGIES(RTSDBMUTDecal, kDecal)
RTS_BUMP_STRATEGIES(RTSDBMUTComplex, kComplex)
#undef RTS_BUMP_STRATEGIES

// The common base of the four bump-mapped techniques: the level-50 pair
// above 25, else the level-25 pair.
class RTSBumpmappedTechniqueBase : public RTSUnitTechnique {
public:
    RTSDamageStyle GetStyle() const { return mStyle; }
    // The level really in use, 25 or 50, which can differ from the request: a request of 75
    // reports 50.
    uint32_t GetStrategyLevel() const { return mStrategyLevel; }

protected:
    RTSBumpmappedTechniqueBase(unsigned long classId, RTSDamageStyle style, unsigned long requestedQuality);

private:
    // Kept for GetStyle only. The strategies hold their own copy, set by their class, so changing
    // this member would not alter the drawing.
    RTSDamageStyle mStyle;
    uint32_t mStrategyLevel;
};

// The undamaged member of the family: it sets no damage constants and binds only the bump map and
// the main texture in its first pass.
class RTSBumpmappedUnitTechnique : public RTSBumpmappedTechniqueBase {
public:
    explicit RTSBumpmappedUnitTechnique(unsigned long q) : RTSBumpmappedTechniqueBase(kBumpmappedUnit, RTSDamageStyle::kNone, q) {}
};
// Multiplies the damage texture into the unit, in alpha as well as colour during the second pass.
class RTSAlphaDamagedBMUnitTechnique : public RTSBumpmappedTechniqueBase {
public:
    explicit RTSAlphaDamagedBMUnitTechnique(unsigned long q)
        : RTSBumpmappedTechniqueBase(kAlphaDamagedBMUnit, RTSDamageStyle::kAlpha, q)
    {
    }
};
// Blends the damage texture over the unit by that texture's alpha.
class RTSDecalDamagedBMUnitTechnique : public RTSBumpmappedTechniqueBase {
public:
    explicit RTSDecalDamagedBMUnitTechnique(unsigned long q)
        : RTSBumpmappedTechniqueBase(kDecalDamagedBMUnit, RTSDamageStyle::kDecal, q)
    {
    }
};
// Uses the damage texture twice, first as a decal and then as a multiplier, so it takes one stage
// more than the other damaged styles.
class RTSComplexDamagedBMUnitTechnique : public RTSBumpmappedTechniqueBase {
public:
    explicit RTSComplexDamagedBMUnitTechnique(unsigned long q)
        : RTSBumpmappedTechniqueBase(kComplexDamagedBMUnit, RTSDamageStyle::kComplex, q)
    {
    }
};

// ------------------------------------------------- damaged, no bump map

class RTSDamagedPrepareRenderStates : public RTSPrepareRenderStates {
public:
    // Ignores all three pass arguments: the states depend only on the style and the unit's
    // parameters.
    long PrepareRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s, uint32_t colorMode,
                             uint32_t secondPass, uint32_t passIndex) override;
    long PrepareDepthRenderStates(RTSUnitParameters& p, GERasterizer& r, unsigned long s, uint32_t colorMode) override;

protected:
    // The style must be alpha, decal or complex. With kNone the simple damage vertex shader would
    // still be chosen, but its constants would not be written.
    explicit RTSDamagedPrepareRenderStates(RTSDamageStyle style) : mStyle(style) {}

private:
    RTSDamageStyle mStyle;
};

class RTSDamagedPrepareTextures : public RTSPrepareTextures {
public:
    // Unlike the bump-mapped version, this one does use colorMode: it decides between the
    // single-pass and two-pass layouts and where the final alpha comes from.
    long PrepareTextures(RTSUnitParameters& p, uint32_t colorMode, uint32_t secondPass, uint32_t passIndex) override;

protected:
    RTSDamagedPrepareTextures(RTSDamageStyle style, unsigned long mipFilter) : mStyle(style), mMipFilter(mipFilter) {}

private:
    RTSDamageStyle mStyle;
    unsigned long mMipFilter;
};

// Generates eight classes for one style. All four render-state classes behave alike. The texture
// classes pass mip filter 2 at level 25, 3 at level 50 and 1 at level 75; level 100 inherits from
// level 75, so those two draw the same way and differ only in type.
#define RTS_DAMAGE_STRATEGIES(Prefix, Style)                                                                      \
    class Prefix##Quality25PrepareRenderStates : public RTSDamagedPrepareRenderStates {                          \
    public:                                                                                                       \
        Prefix##Quality25PrepareRenderStates() : RTSDamagedPrepareRenderStates(RTSDamageStyle::Style) {}         \
    };                                                                                                            \
    class Prefix##Quality50PrepareRenderStates : public Prefix##Quality25PrepareRenderStates {};                 \
    class Prefix##Quality75PrepareRenderStates : public Prefix##Quality25PrepareRenderStates {};                 \
    class Prefix##Quality100PrepareRenderStates : public Prefix##Quality25PrepareRenderStates {};                \
    class Prefix##Quality25PrepareTextures : public RTSDamagedPrepareTextures {                                  \
    public:                                                                                                       \
        Prefix##Quality25PrepareTextures() : RTSDamagedPrepareTextures(RTSDamageStyle::Style, 2) {}              \
    };                                                                                                            \
    class Prefix##Quality50PrepareTextures : public RTSDamagedPrepareTextures {                                  \
    public:                                                                                                       \
        Prefix##Quality50PrepareTextures() : RTSDamagedPrepareTextures(RTSDamageStyle::Style, 3) {}              \
    };                                                                                                            \
    class Prefix##Quality75PrepareTextures : public RTSDamagedPrepareTextures {                                  \
    public:                                                                                                       \
        Prefix##Quality75PrepareTextures() : RTSDamagedPrepareTextures(RTSDamageStyle::Style, 1) {}              \
    };                                                                                                            \
    class Prefix##Quality100PrepareTextures : public Prefix##Quality75PrepareTextures {};

// There is no kNone line, as this family has no undamaged member. A new style would need a line
// here and a case in both MakeDamageStates and MakeDamageTextures.
RTS_DAMAGE_STRATEGIES(RTSDUTAlpha, kAlpha)
RTS_DAMAGE_STRATEGIES(RTSDUTDecal, kDecal)
RTS_DAMAGE_STRATEGIES(RTSDUTComplex, kComplex)
#undef RTS_DAMAGE_STRATEGIES

// The common base of the three damaged techniques: four levels by the
// thresholds of the normal unit.
class RTSDamagedTechniqueBase : public RTSUnitTechnique {
public:
    RTSDamageStyle GetStyle() const { return mStyle; }
    // The level chosen by ChooseFourLevel at construction, not the raw request.
    uint32_t GetStrategyLevel() const { return mStrategyLevel; }

protected:
    RTSDamagedTechniqueBase(unsigned long classId, RTSDamageStyle style, unsigned long requestedQuality);

private:
    RTSDamageStyle mStyle;
    // Set once from the same request as the strategies and never changed afterwards, so it keeps
    // describing the pair in use.
    uint32_t mStrategyLevel;
};

// Needs three stages in the base pass: main texture, multiplied damage, lighting.
class RTSAlphaDamagedUnitTechnique : public RTSDamagedTechniqueBase {
public:
    explicit RTSAlphaDamagedUnitTechnique(unsigned long q)
        : RTSDamagedTechniqueBase(kAlphaDamagedUnit, RTSDamageStyle::kAlpha, q)
    {
    }
};
// Also needs three stages, but the damage is blended by its alpha, and with player colour the
// lighting stage takes the diffuse alpha alone.
class RTSDecalDamagedUnitTechnique : public RTSDamagedTechniqueBase {
public:
    explicit RTSDecalDamagedUnitTechnique(unsigned long q)
        : RTSDamagedTechniqueBase(kDecalDamagedUnit, RTSDamageStyle::kDecal, q)
    {
    }
};
// Needs four stages in the base pass, since the damage texture is applied twice before lighting.
class RTSComplexDamagedUnitTechnique : public RTSDamagedTechniqueBase {
public:
    explicit RTSComplexDamagedUnitTechnique(unsigned long q)
        : RTSDamagedTechniqueBase(kComplexDamagedUnit, RTSDamageStyle::kComplex, q)
    {
    }
};
