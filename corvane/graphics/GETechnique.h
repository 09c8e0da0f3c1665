#pragma once
// Techniques: interchangeable ways of drawing one kind of scene element
// (terrain, fog of war, water, caustics, shore waves, sky) at one quality.
// The manager keeps every registered technique and, per rasterizer screen,
// the ones that screen can run, and answers a request for a kind at a
// quality with the cheapest validated technique that meets it.
// Techniques, the manager and the parameters belong to the graphics thread.

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GELight.h"
#include "corvane/util/UWideString.h"

class GEModel;
class GERasterizer;
class GETerrainMesh;
class GETexture;
class GEViewport;

// Names of two variables of the display plug-in's shader preprocessor.
static const UWideString varGfxQuality("varGfxQuality");
static const UWideString varHardwareVS("varHardwareVS");

class GETechniqueParameters {
public:
    virtual ~GETechniqueParameters() = default;
};

class GETechnique {
public:
    // Kind codes of the engine's techniques; the game's own start at 64.
    enum : unsigned long {
        kTerrain = 0,
        kFogOfWar = 1,
        kWater = 2,
        kWaterCaustic = 3,
        kShoreWave = 4,
        kSky = 5,
        kFirstGameKind = 64,
    };

    unsigned long GetClass() const { return mKind; }
    unsigned long GetRequestedQuality() const { return mRequestedQuality; }
    unsigned long GetQuality() const { return mQuality; }

    virtual long Draw(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) = 0;
    virtual long PrepareTextures(GETechniqueParameters* parameters, GERasterizer* rasterizer, unsigned long screen) = 0;
    // 0 when the rasterizer screen can run the technique, 9 when it cannot.
    virtual long Validate(GERasterizer* rasterizer, unsigned long screen) = 0;

protected:
    GETechnique(unsigned long kind, unsigned long quality) : mKind(kind), mQuality(quality) {}
    GETechnique(const GETechnique&) = default;
    GETechnique& operator=(const GETechnique&) = default;
    virtual ~GETechnique() = default;

    // The shared strategy of a slot a quality does not need.
    static long NoOp(GETechniqueParameters*, GERasterizer*, unsigned long) { return 0; }
    static long NoOpValidate(GERasterizer*, unsigned long) { return 0; }

    // The probe every concrete validation runs: a 256 x 256 texture of the
    // screen, configured by |configure| (which also sets the technique's
    // shaders and states), bound, and the device asked whether it can draw
    // the current state. 0 when it can, 9 when it cannot or when the
    // texture cannot be made.
    template <typename Configure>
    static long Probe(GERasterizer* rasterizer, unsigned long screen, Configure&& configure);
    // The probe's texture handed to |use| (which binds and asks for itself);
    // false when the surface or the texture cannot be made.
    template <typename Use>
    static bool WithProbeTexture(GERasterizer* rasterizer, unsigned long screen, Use&& use);

private:
    friend class GETechniqueManager;

    unsigned long mKind;
    // Set by the manager each time it hands the technique out; 0 before.
    unsigned long mRequestedQuality = 0;
    unsigned long mQuality;
};

class GETechniqueManager {
public:
    GETechniqueManager() = default;
    GETechniqueManager(const GETechniqueManager&) = default;
    GETechniqueManager& operator=(const GETechniqueManager&) = default;
    virtual ~GETechniqueManager();

    // The manager owns every registered technique; registering one twice
    // keeps one entry.
    void RegisterTechnique(GETechnique* technique);
    // Rebuilds the table of validated techniques of one rasterizer screen.
    void ValidateTechniques(GERasterizer* rasterizer, unsigned long screen);
    // The cheapest validated technique of |kind| whose quality is not below
    // |quality|, else the best validated one; null when the screen was never
    // validated or has no validated technique of the kind.
    GETechnique* GetTechnique(GERasterizer* rasterizer, unsigned long screen, unsigned long kind, unsigned long quality);

private:
    using QualityMap = std::map<unsigned long, GETechnique*>;
    using KindMap = std::map<unsigned long, QualityMap>;

    std::set<GETechnique*> mRegistry;
    std::map<std::pair<GERasterizer*, unsigned long>, KindMap> mValidated;
};

// The one parameters record of the engine's environment techniques. It holds
// a reference on each non-null texture and model only between the owner's
// ReferenceData and DereferenceData; copies take no references.
class GETerrainParameters : public GETechniqueParameters {
public:
    GETerrainParameters() = default;
    GETerrainParameters(const GETerrainParameters&) = default;
    GETerrainParameters& operator=(const GETerrainParameters&) = default;
    ~GETerrainParameters() override;

    void ReferenceData();
    void DereferenceData();

    std::vector<GETexture*> mTextures; // caustic frames, indexed by mFrameIndex
    GEColor mAmbientColor{1.0f, 1.0f, 1.0f};
    GEColor mFogColor{1.0f, 1.0f, 1.0f};
    GEColor mTerrainPixelColor{1.0f, 1.0f, 1.0f};
    GEColor mTerrainVertexColor{1.0f, 1.0f, 1.0f};
    GELight mSunLight;
    GEModel* mModel = nullptr;
    GEModel* mSkyModel = nullptr;
    GEViewport* mViewport = nullptr;       // not held
    GETerrainMesh* mTerrainMesh = nullptr; // not held
    GETexture* mTexture1 = nullptr;
    GETexture* mTexture2 = nullptr;
    GETexture* mWaterTexture1 = nullptr;
    GETexture* mWaterTexture2 = nullptr;
    GETexture* mFogOfWarTexture = nullptr;
    GETexture* mShoreLineTexture = nullptr;
    GETexture* mShoreWaveTexture = nullptr;
    GETexture* mSkyTexture = nullptr;
    GETexture* mWaterTexture3 = nullptr;
    GETexture* mWaterTexture4 = nullptr;
    float mAmbientIntensity = 0.0f;
    float mFogOfWarRate = 0.0f;
    float mFogColorScale = 0.0f;
    float mFogStart = 0.0f;
    float mFogEnd = 1.0f;
    uint32_t mFogOfWarPeriod = 1;
    uint32_t mFrameIndex = 0;
    // Shore-wave base period in milliseconds; the default makes waves move.
    uint32_t mWavePeriod = 1000;
    uint32_t mTime = 0;

private:
    template <typename Visit>
    void ForEachHeld(Visit&& visit);
};

#include "corvane/graphics/GETechnique.inl"
