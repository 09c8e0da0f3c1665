#pragma once
// The visual environment of a map: six light settings, fog, water and sky
// colours, the textures of water, shore, fog of war and sky, two sky models
// and the caustic (underwater light) frames. Read from ".env" files, blended
// by the environment manager and turned into rasterizer state and terrain
// parameters for the render layers.
//
// File (little-endian), written as version 1.4: "VNER", major, minor, light
// count and 40 bytes per light, texture count and one name each, (from 1.4)
// the sky-model count and names, the caustic prefix, first terrain colour,
// fog colour, animation period, caustic count, caustic frame time, fog end
// offset, fog start fraction, (1.1) second terrain colour, (1.2) terrain
// value, (1.3) fourth colour. Names are a 32-bit byte count and the bytes.

#include <atomic>
#include <cstdint>
#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/util/UReferenceCounter.h"
#include "corvane/util/UWideString.h"

class FSFile;
class GEModel;
class GEModelManager;
class GERasterizer;
class GETerrainParameters;
class GETexture;
class GETextureManager;
class RTSUnitParameters;

class RTSEnvironmentLightSetting {
public:
    RTSEnvironmentLightSetting() { SetDefaults(); }
    RTSEnvironmentLightSetting(const RTSEnvironmentLightSetting&) = default;
    RTSEnvironmentLightSetting& operator=(const RTSEnvironmentLightSetting&) = default;
    virtual ~RTSEnvironmentLightSetting() = default;

    // Both colours white, factors 0.3 and 1.0, elevation 30, azimuth 64.
    void SetDefaults();
    // The direction from the two angles: (0, 1, 0) turned by yaw = azimuth
    // and pitch = -elevation (clamped to 0..180 degrees), normalised.
    void ComputeDirection();
    // The blend of a and b at t (0 = a); the direction is left alone.
    void Interpolate(const RTSEnvironmentLightSetting& a, const RTSEnvironmentLightSetting& b, float t);

    GEColor mAmbientColor{1.0f, 1.0f, 1.0f};
    GEColor mLightColor{1.0f, 1.0f, 1.0f};
    GEVector mDirection;
    float mAmbientIntensity = 0.3f;
    float mLightIntensity = 1.0f;
    float mElevation = 30.0f; // degrees
    float mAzimuth = 64.0f;   // degrees
};

class RTSEnvironmentModelSetting {
public:
    RTSEnvironmentModelSetting() = default;
    RTSEnvironmentModelSetting(const RTSEnvironmentModelSetting&) = delete;
    RTSEnvironmentModelSetting& operator=(const RTSEnvironmentModelSetting&) = delete;
    virtual ~RTSEnvironmentModelSetting();

    void Release();

    UWideString mLoadedName;
    UWideString mWantedName;
    GEModel* mModel = nullptr; // one reference held
};

class RTSEnvironmentTextureSetting {
public:
    RTSEnvironmentTextureSetting() = default;
    // Copies both names, the description and the texture (one more
    // reference).
    RTSEnvironmentTextureSetting(const RTSEnvironmentTextureSetting& other);
    RTSEnvironmentTextureSetting& operator=(const RTSEnvironmentTextureSetting& other);
    virtual ~RTSEnvironmentTextureSetting();

    // The description every setting starts with.
    void ResetDescription();
    void Release();

    UWideString mLoadedName;
    UWideString mWantedName;
    GETextureDescription mDescription;
    GETexture* mTexture = nullptr; // one reference held
};

class RTSEnvironment : public UReferenceCounter {
public:
    static constexpr uint32_t kMagic = 0x52454E56; // "VNER"
    static constexpr uint32_t kLightCount = 6;
    static constexpr uint32_t kTextureCount = 10;
    static constexpr uint32_t kModelCount = 2;
    static constexpr uint32_t kCausticCount = 32;
    // The longest name a file may hold.
    static constexpr uint32_t kMaxNameBytes = 260;
    // Light indices the layers use.
    static constexpr uint32_t kTerrainLight = 2;
    static constexpr uint32_t kTreeLight = 3;
    static constexpr uint32_t kUnitLight = 4;
    static constexpr uint32_t kShadowLight = 5;

    RTSEnvironment();
    RTSEnvironment(const RTSEnvironment&) = delete;
    RTSEnvironment& operator=(const RTSEnvironment&) = delete;
    ~RTSEnvironment() override;

    virtual void Reset();
    // 0; 9 for a wrong magic, more lights, textures or sky models than an
    // environment holds, a name longer than 260 bytes or than the file
    // holds, or a number that is not finite; else the first failed read.
    // The fields read before a failure keep their new values.
    virtual long Load(FSFile& file);
    virtual long LoadBody(FSFile& file, uint32_t major, uint32_t minor);
    virtual long LoadMedia(GERasterizer* rasterizer, GEModelManager* models, GETextureManager* textures,
                           unsigned long screen);
    virtual long Save(FSFile& file);
    virtual long SaveBody(FSFile& file, uint32_t major, uint32_t minor);
    virtual void UnloadMedia();

    // This environment becomes the mix of a and b at t (0 = a); true when a
    // sky model or texture must be loaded again.
    bool Blend(const RTSEnvironment& a, const RTSEnvironment& b, float t);
    void ComputeLightDirections();

    void ApplyFog(GERasterizer& rasterizer, unsigned long screen) const;
    void ApplyFogRange(GERasterizer& rasterizer, unsigned long screen) const;
    void ApplyAmbientLight(uint32_t light, GERasterizer& rasterizer, unsigned long screen) const;
    void ApplyLight(uint32_t light, GERasterizer& rasterizer, unsigned long screen) const;
    void ApplyFullAmbientLight(GERasterizer& rasterizer, unsigned long screen) const;
    void FillTerrainParameters(GETerrainParameters& parameters, uint32_t time) const;
    // A record's lighting colour.
    void GetFourthColor(RTSUnitParameters& record) const;

    // The graphics quality of the game's preferences, or -1 without them.
    static std::atomic<int32_t> sGraphicsQuality;

    std::vector<RTSEnvironmentTextureSetting> mCausticTextures;
    RTSEnvironmentLightSetting mLights[kLightCount];
    RTSEnvironmentModelSetting mSkyModels[kModelCount];
    RTSEnvironmentTextureSetting mTextures[kTextureCount];
    UWideString mCausticPrefix;
    GEColor mFirstTerrainColor;
    GEColor mFogColor;
    GEColor mSecondTerrainColor;
    GEColor mFourthColor;
    uint32_t mAnimationPeriod = 60; // seconds
    uint32_t mCausticCount = kCausticCount;
    uint32_t mTerrainValue = 5000;
    uint32_t mCausticFrameTime = 38; // ms
    float mFogEndOffset = 0.5f;
    float mFogStartFraction = 0.8f;
};
