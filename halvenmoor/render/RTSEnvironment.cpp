/*
 * Holds one map environment as plain values plus the counted models and textures they name, and
 * carries it between file, rasterizer and terrain parameters. Reset or Load fills the values.
 * LoadMedia then fetches what the wanted names ask for and remembers it in the loaded names, so a
 * later call swaps only what changed. Blend mixes two environments into this one but loads no
 * media and computes no light directions: ComputeLightDirections must follow it, and LoadMedia too
 * when it returns true. The Apply methods and FillTerrainParameters only read the result.
 */
#include "halvenmoor/render/RTSEnvironment.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "corvane/file/FSFile.h"
#include "corvane/graphics/GELight.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETechnique.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"

std::atomic<int32_t> RTSEnvironment::sGraphicsQuality{-1};

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// One divided by 180, not the full conversion: the angle must also be multiplied by kPi, so 90
// degrees becomes 90 * 3.1416 * 0.0055556 = 1.5708.
constexpr float kDegreesToRadians = 0.0055555557f;
// Beyond this many turns the angle is reduced by a remainder in one step.
constexpr float kLoopLimit = 64.0f * kTwoPi;

// The position is the texture slot. LoadMedia and FillTerrainParameters pick slots by number, so
// reordering this list would put a texture to the wrong use.
const char* const kDefaultTextureNames[RTSEnvironment::kTextureCount] = {
    "AdvancedWaterEnvMap Day", "AdvancedFogOfWar", "Water1", "Water2", "AdvancedWaterEMBM",
    "AdvancedWaterFoam",       "AdvancedShoreWave", "sfx_xskybox_hazyT", "", ""};
const char* const kDefaultModelNames[RTSEnvironment::kModelCount] = {"sfx_xSkybox", ""};

// ----------------------------------------------------------- field reading

class Reader {
public:
    explicit Reader(FSFile& file) : mFile(file) {}

    // Reads into a local first, so a failed read leaves v with its old value.
    long U32(uint32_t& v)
    {
        if (mResult != 0) return mResult;
        unsigned int x = 0;
        mResult = mFile.Read(x);
        if (mResult == 0) v = x;
        return mResult;
    }
    long F32(float& v)
    {
        if (mResult != 0) return mResult;
        float x = 0.0f;
        mResult = mFile.Read(x);
        // Infinity and NaN count as bad data, which keeps them out of the colour, angle and fog
        // arithmetic, where they would spread.
        if (mResult == 0 && !std::isfinite(x)) mResult = 9;
        if (mResult == 0) v = x;
        return mResult;
    }
    // The three reads need no checks between them because a failure in one turns the rest into
    // no-ops; c changes only when all three parts have arrived.
    long Color(GEColor& c)
    {
        float r = 0, g = 0, b = 0;
        F32(r);
        F32(g);
        F32(b);
        if (mResult == 0) c = GEColor(r, g, b);
        return mResult;
    }
    long Name(UWideString& name)
    {
        uint32_t count = 0;
        if (U32(count) != 0) return mResult;
        // The count comes from the file, so it is held against the limit and the bytes left before
        // memory is taken for it. A count of 261 gives 9 even when the file is long enough.
        if (count > RTSEnvironment::kMaxNameBytes || count > ZVBytesLeft(mFile)) return mResult = 9;
        std::string bytes(count, '\0');
        if (count != 0) mResult = mFile.Read(bytes.data(), count);
        // Going through c_str ends the name at the first zero byte, even inside the count. A count
        // of 0 skips the read and gives an empty name.
        if (mResult == 0) name = UWideString(bytes.c_str());
        return mResult;
    }
    long Result() const { return mResult; }

private:
    FSFile& mFile;
    // The first failure stays here and every later read returns it without touching the file, so a
    // run of reads needs only one check at its end.
    long mResult = 0;
};

// Works like Reader in the other direction: after the first failed write the rest do nothing, so
// SaveBody can list its fields unchecked and return Result once.
class Writer {
public:
    explicit Writer(FSFile& file) : mFile(file) {}
    void U32(uint32_t v)
    {
        if (mResult == 0) mResult = mFile.Write(static_cast<unsigned int>(v));
    }
    void F32(float v)
    {
        if (mResult == 0) mResult = mFile.Write(v);
    }
    void Color(const GEColor& c)
    {
        F32(c.GetRed());
        F32(c.GetGreen());
        F32(c.GetBlue());
    }
    // The byte count, then the bytes (no terminator).
    void Name(const UWideString& name)
    {
        const char* text = name;
        const uint32_t count = uint32_t(std::strlen(text));
        U32(count);
        if (mResult == 0 && count != 0) mResult = mFile.Write(text, count);
    }
    long Result() const { return mResult; }

private:
    FSFile& mFile;
    long mResult = 0;
};

// Opens a file that is not open for the length of one read or write.
class OpenForCall {
public:
    // A file that is already open is used from its current position and left open. Only a file
    // opened here is closed by the destructor, which also covers the early returns in Load and
    // Save.
    OpenForCall(FSFile& file, uint32_t mode) : mFile(file)
    {
        if (!file.GetIsOpen()) {
            mResult = file.Open(mode);
            mOpened = mResult == 0;
        }
    }
    ~OpenForCall()
    {
        if (mOpened) mFile.Close();
    }
    long Result() const { return mResult; }

private:
    FSFile& mFile;
    long mResult = 0;
    bool mOpened = false;
};

// Mixes two whole numbers and rounds to the nearest; under the default rounding mode a half goes
// to the even neighbour, so 60 and 70 at t = 0.25 give 62.5 and then 62. Results at or below zero
// become 0, because converting a negative float to an unsigned type is undefined.
uint32_t BlendWhole(uint32_t a, uint32_t b, float t)
{
    const float v = float(a) * (1.0f - t) + float(b) * t;
    const float r = std::nearbyint(v);
    return r <= 0.0f ? 0u : uint32_t(r);
}

} // namespace

// --------------------------------------------------------- light settings

void RTSEnvironmentLightSetting::SetDefaults()
{
    mAmbientColor = GEColor(1.0f, 1.0f, 1.0f);
    mLightColor = GEColor(1.0f, 1.0f, 1.0f);
    mAmbientIntensity = 0.3f;
    mLightIntensity = 1.0f;
    mElevation = 30.0f;
    mAzimuth = 64.0f;
    ComputeDirection();
}

// Wraps the azimuth into one turn: -90 degrees is -1.571 radians and becomes 4.712. mDirection is
// only as fresh as the last call, so this must run after either angle changes; ApplyLight and
// FillTerrainParameters read the stored vector.
void RTSEnvironmentLightSetting::ComputeDirection()
{
    float yaw = mAzimuth * kPi * kDegreesToRadians;
    // Repeated subtraction would be slow for a large angle and might never end: near 1e9
    // neighbouring floats lie 64 apart, so taking away 6.28 changes nothing. fmod keeps the sign,
    // so the loops below still have to lift a negative remainder.
    if (std::fabs(yaw) > kLoopLimit) yaw = std::fmod(yaw, kTwoPi);
    while (yaw < 0.0f) yaw += kTwoPi;
    while (yaw >= kTwoPi) yaw -= kTwoPi;
    float pitch = mElevation * kPi * kDegreesToRadians;
    // An elevation of -10 is treated as 0 and one of 200 as 180.
    if (pitch < 0.0f) pitch = 0.0f;
    if (pitch > kPi) pitch = kPi;
    GETransformation turn;
    turn.SetOrientationYPR(yaw, -pitch, 0.0f);
    GEVector out;
    turn.Apply(GEVector(0.0f, 1.0f, 0.0f), out);
    out.Normalize();
    mDirection = out;
}

void RTSEnvironmentLightSetting::Interpolate(const RTSEnvironmentLightSetting& a, const RTSEnvironmentLightSetting& b,
                                             float t)
{
    // The weight of a, while t is the weight of b. The angles mix as plain numbers: 40 and 80
    // degrees at t = 0.25 give 50.
    const float w = 1.0f - t;
    mAmbientColor.Interpolate(a.mAmbientColor, b.mAmbientColor, t, w);
    mLightColor.Interpolate(a.mLightColor, b.mLightColor, t, w);
    mAmbientIntensity = b.mAmbientIntensity * t + a.mAmbientIntensity * w;
    mLightIntensity = b.mLightIntensity * t + a.mLightIntensity * w;
    mElevation = b.mElevation * t + a.mElevation * w;
    mAzimuth = b.mAzimuth * t + a.mAzimuth * w;
}

// ---------------------------------------------------- media settings

RTSEnvironmentModelSetting::~RTSEnvironmentModelSetting() { Release(); }

// Gives back the one reference and clears the loaded name with it, so that Blend does not ask for
// a reload of something no longer held. A second call does nothing more.
void RTSEnvironmentModelSetting::Release()
{
    if (mModel != nullptr) mModel->Dereference();
    mModel = nullptr;
    mLoadedName = UWideString();
}

RTSEnvironmentTextureSetting::RTSEnvironmentTextureSetting(const RTSEnvironmentTextureSetting& other)
    : mLoadedName(other.mLoadedName), mWantedName(other.mWantedName), mDescription(other.mDescription),
      mTexture(other.mTexture)
{
    // Both settings now point to the same texture and each will dereference it in Release, so the
    // copy needs a reference of its own.
    if (mTexture != nullptr) mTexture->Reference();
}

RTSEnvironmentTextureSetting& RTSEnvironmentTextureSetting::operator=(const RTSEnvironmentTextureSetting& other)
{
    if (this == &other) return *this;
    // The new texture is referenced before the old one is let go. Both settings may hold the same
    // texture, and the reverse order could free it in between.
    if (other.mTexture != nullptr) other.mTexture->Reference();
    if (mTexture != nullptr) mTexture->Dereference();
    mLoadedName = other.mLoadedName;
    mWantedName = other.mWantedName;
    mDescription = other.mDescription;
    mTexture = other.mTexture;
    return *this;
}

RTSEnvironmentTextureSetting::~RTSEnvironmentTextureSetting() { Release(); }

// LoadMedia later adjusts some slots for the device and the quality setting, so these values are a
// starting point rather than the final description.
void RTSEnvironmentTextureSetting::ResetDescription()
{
    mDescription = GETextureDescription();
    mDescription.mVolatility = 1;
    mDescription.mBitsPerPixel = 32;
    mDescription.mMipLevelsToDrop = 0;
    mDescription.mRenderTarget = false;
    mDescription.mHighResolutionAlpha = true;
    mDescription.mUseMIPMaps = true;
    mDescription.mConvertIntoEMBM = false;
}

void RTSEnvironmentTextureSetting::Release()
{
    if (mTexture != nullptr) mTexture->Dereference();
    mTexture = nullptr;
    mLoadedName = UWideString();
}

// ------------------------------------------------------------ environment

RTSEnvironment::RTSEnvironment() { Reset(); }

// The destructor and the constructor call virtual methods, but at that time the versions of this
// class run, not those of a derived class.
RTSEnvironment::~RTSEnvironment() { UnloadMedia(); }

void RTSEnvironment::Reset()
{
    UnloadMedia();
    mFirstTerrainColor = GEColor(0.01f, 0.09f, 0.03f);
    mFogColor = GEColor(0.64f, 0.8f, 0.82f);
    mSecondTerrainColor = GEColor(0.4f, 0.39f, 0.24f);
    mFourthColor = GEColor(0.4f, 0.39f, 0.24f);
    mAnimationPeriod = 60;
    mCausticCount = kCausticCount;
    mTerrainValue = 5000;
    mCausticFrameTime = 38;
    mFogEndOffset = 0.5f;
    mFogStartFraction = 0.8f;
    mCausticPrefix = UWideString("caust");
    mCausticTextures.clear();
    mCausticTextures.resize(kCausticCount);
    // The names run from caust00 to caust31; the two-digit padding belongs to the name that
    // LoadMedia looks up.
    for (uint32_t i = 0; i < kCausticCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%02d", "caust", int(i));
        mCausticTextures[i].ResetDescription();
        mCausticTextures[i].mWantedName = UWideString(name);
    }
    for (RTSEnvironmentLightSetting& light : mLights) light.SetDefaults();
    for (uint32_t i = 0; i < kModelCount; ++i) mSkyModels[i].mWantedName = UWideString(kDefaultModelNames[i]);
    for (uint32_t i = 0; i < kTextureCount; ++i) {
        mTextures[i].ResetDescription();
        mTextures[i].mWantedName = UWideString(kDefaultTextureNames[i]);
    }
    ComputeLightDirections();
}

// The magic is tested before the version is read, so a foreign file is refused with 9 before any
// member changes. Later failures can leave this environment partly updated.
long RTSEnvironment::Load(FSFile& file)
{
    OpenForCall open(file, 1);
    if (open.Result() != 0) return open.Result();
    Reader in(file);
    uint32_t magic = 0, major = 0, minor = 0;
    in.U32(magic);
    if (in.Result() != 0) return in.Result();
    if (magic != kMagic) return 9;
    in.U32(major);
    in.U32(minor);
    if (in.Result() != 0) return in.Result();
    return LoadBody(file, major, minor);
}

// Expects the file to stand just after the version. A count below the array size is accepted and
// leaves the remaining entries as they were, so loading into an environment that was not reset can
// mix old and new values.
long RTSEnvironment::LoadBody(FSFile& file, uint32_t major, uint32_t minor)
{
    Reader in(file);
    // True when the file is at least the given version. Version 1.2 passes (1, 1) and (1, 2) but
    // not (1, 3), and a major of 2 passes every test here.
    const auto atLeast = [&](uint32_t wantMajor, uint32_t wantMinor) {
        return major > wantMajor || (major == wantMajor && minor >= wantMinor);
    };
    uint32_t count = 0;
    // More records than an environment holds: the file is not one of ours.
    if (in.U32(count) != 0) return in.Result();
    if (count > kLightCount) return 9;
    for (uint32_t i = 0; i < count; ++i) {
        RTSEnvironmentLightSetting& light = mLights[i];
        in.Color(light.mAmbientColor);
        in.Color(light.mLightColor);
        in.F32(light.mAmbientIntensity);
        in.F32(light.mLightIntensity);
        in.F32(light.mElevation);
        in.F32(light.mAzimuth);
        if (in.Result() != 0) return in.Result();
    }
    if (in.U32(count) != 0) return in.Result();
    if (count > kTextureCount) return 9;
    for (uint32_t i = 0; i < count; ++i)
        if (in.Name(mTextures[i].mWantedName) != 0) return in.Result();
    if (atLeast(1, 4)) {
        if (in.U32(count) != 0) return in.Result();
        if (count > kModelCount) return 9;
        for (uint32_t i = 0; i < count; ++i)
            if (in.Name(mSkyModels[i].mWantedName) != 0) return in.Result();
    }
    // These eight reads share the one check after them, since the reader stops at its first
    // failure.
    in.Name(mCausticPrefix);
    in.Color(mFirstTerrainColor);
    in.Color(mFogColor);
    in.U32(mAnimationPeriod);
    in.U32(mCausticCount);
    in.U32(mCausticFrameTime);
    in.F32(mFogEndOffset);
    in.F32(mFogStartFraction);
    if (in.Result() != 0) return in.Result();
    if (atLeast(1, 1)) {
        if (in.Color(mSecondTerrainColor) != 0) return in.Result();
        // Files from before 1.3 have no fourth colour, so the second terrain colour stands in; a
        // 1.3 file overwrites it below.
        mFourthColor = mSecondTerrainColor;
    }
    if (atLeast(1, 2) && in.U32(mTerrainValue) != 0) return in.Result();
    if (atLeast(1, 3) && in.Color(mFourthColor) != 0) return in.Result();
    ComputeLightDirections();
    return 0;
}

// The version written here has to agree with the fields SaveBody writes, because LoadBody decides
// by it which fields to expect.
long RTSEnvironment::Save(FSFile& file)
{
    OpenForCall open(file, 2);
    if (open.Result() != 0) return open.Result();
    Writer out(file);
    out.U32(kMagic);
    out.U32(1);
    out.U32(4);
    if (out.Result() != 0) return out.Result();
    return SaveBody(file, 1, 4);
}

// Ignores the version arguments and writes the full layout. The order must match LoadBody field by
// field, as nothing in the file marks where a field begins.
long RTSEnvironment::SaveBody(FSFile& file, uint32_t, uint32_t)
{
    Writer out(file);
    out.U32(kLightCount);
    for (const RTSEnvironmentLightSetting& light : mLights) {
        out.Color(light.mAmbientColor);
        out.Color(light.mLightColor);
        out.F32(light.mAmbientIntensity);
        out.F32(light.mLightIntensity);
        out.F32(light.mElevation);
        out.F32(light.mAzimuth);
    }
    out.U32(kTextureCount);
    for (const RTSEnvironmentTextureSetting& t : mTextures) out.Name(t.mWantedName);
    out.U32(kModelCount);
    for (const RTSEnvironmentModelSetting& m : mSkyModels) out.Name(m.mWantedName);
    out.Name(mCausticPrefix);
    out.Color(mFirstTerrainColor);
    out.Color(mFogColor);
    out.U32(mAnimationPeriod);
    out.U32(mCausticCount);
    out.U32(mCausticFrameTime);
    out.F32(mFogEndOffset);
    out.F32(mFogStartFraction);
    out.Color(mSecondTerrainColor);
    out.U32(mTerrainValue);
    out.Color(mFourthColor);
    return out.Result();
}

// Returns 0 even when a model or texture could not be loaded. Such an entry keeps a null pointer
// and an empty loaded name, so the next call tries it again.
long RTSEnvironment::LoadMedia(GERasterizer* rasterizer, GEModelManager* models, GETextureManager* textures,
                               unsigned long screen)
{
    mTextures[1].mDescription.mBitsPerPixel = 16;
    mTextures[1].mDescription.mHighResolutionAlpha = false;
    mTextures[4].mDescription.mConvertIntoEMBM = rasterizer != nullptr && rasterizer->GetCanDoTextureOp(14, screen);
    // Read once, so both textures get the same setting even if the value changes meanwhile. A new
    // setting takes effect when a texture is next loaded; one already held under the wanted name
    // is not fetched again.
    const int32_t quality = sGraphicsQuality.load();
    if (quality >= 0) {
        for (uint32_t i = 0; i < 2; ++i) {
            mTextures[i].mDescription.mUseMIPMaps = true;
            mTextures[i].mDescription.mMipLevelsToDrop = quality >= 66 ? 2 : quality >= 33 ? 1 : 0;
        }
    }
    for (RTSEnvironmentModelSetting& m : mSkyModels) {
        // Dropping media whose name no longer fits makes the pointer null, which is what lets the
        // next test load the replacement. An unchanged name keeps its model.
        if (m.mWantedName != m.mLoadedName) m.Release();
        if (m.mWantedName.GetLength() != 0 && m.mModel == nullptr && models != nullptr) {
            std::map<unsigned long, long> skipped;
            m.mModel = models->LoadModel(UWideString("Models\\") + m.mWantedName, skipped, false, false, 0, nullptr);
            if (m.mModel != nullptr) m.mLoadedName = m.mWantedName;
        }
    }
    const auto loadTexture = [&](RTSEnvironmentTextureSetting& t) {
        if (t.mWantedName != t.mLoadedName) t.Release();
        if (t.mWantedName.GetLength() != 0 && t.mTexture == nullptr && textures != nullptr) {
            t.mTexture = textures->LoadTexture(UWideString("Textures\\") + t.mWantedName, t.mDescription, true);
            if (t.mTexture != nullptr) t.mLoadedName = t.mWantedName;
        }
    };
    for (RTSEnvironmentTextureSetting& t : mTextures) loadTexture(t);
    for (RTSEnvironmentTextureSetting& t : mCausticTextures) loadTexture(t);
    return 0;
}

void RTSEnvironment::UnloadMedia()
{
    for (RTSEnvironmentModelSetting& m : mSkyModels) m.Release();
    for (RTSEnvironmentTextureSetting& t : mTextures) t.Release();
    for (RTSEnvironmentTextureSetting& t : mCausticTextures) t.Release();
}

// Numbers and colours change gradually with t, but names cannot be mixed and switch from a to b at
// t = 0.5. Only names change here: the old media stay in place until LoadMedia runs.
bool RTSEnvironment::Blend(const RTSEnvironment& a, const RTSEnvironment& b, float t)
{
    const float w = 1.0f - t;
    for (uint32_t i = 0; i < kLightCount; ++i) mLights[i].Interpolate(a.mLights[i], b.mLights[i], t);
    const bool takeB = t >= 0.5f;
    bool reload = false;
    for (uint32_t i = 0; i < kModelCount; ++i) {
        RTSEnvironmentModelSetting& m = mSkyModels[i];
        m.mWantedName = takeB ? b.mSkyModels[i].mWantedName : a.mSkyModels[i].mWantedName;
        // A slot with nothing loaded does not ask for a reload, so the first LoadMedia call has to
        // come from elsewhere.
        if (m.mLoadedName.GetLength() != 0 && m.mLoadedName != m.mWantedName) reload = true;
    }
    for (uint32_t i = 0; i < kTextureCount; ++i) {
        RTSEnvironmentTextureSetting& s = mTextures[i];
        const RTSEnvironmentTextureSetting& from = takeB ? b.mTextures[i] : a.mTextures[i];
        s.mWantedName = from.mWantedName;
        // The description travels with the name because LoadMedia passes both to the texture
        // manager.
        s.mDescription = from.mDescription;
        if (s.mLoadedName.GetLength() != 0 && s.mLoadedName != s.mWantedName) reload = true;
    }
    mFirstTerrainColor.Interpolate(a.mFirstTerrainColor, b.mFirstTerrainColor, t, w);
    mFogColor.Interpolate(a.mFogColor, b.mFogColor, t, w);
    mSecondTerrainColor.Interpolate(a.mSecondTerrainColor, b.mSecondTerrainColor, t, w);
    mFourthColor.Interpolate(a.mFourthColor, b.mFourthColor, t, w);
    mAnimationPeriod = BlendWhole(a.mAnimationPeriod, b.mAnimationPeriod, t);
    mTerrainValue = BlendWhole(a.mTerrainValue, b.mTerrainValue, t);
    mFogStartFraction = a.mFogStartFraction * w + b.mFogStartFraction * t;
    return reload;
}

void RTSEnvironment::ComputeLightDirections()
{
    for (RTSEnvironmentLightSetting& light : mLights) light.ComputeDirection();
}

void RTSEnvironment::ApplyFog(GERasterizer& r, unsigned long s) const
{
    // With a rear clipping distance of 100 and the default offset and fraction, d is 99.5 and the
    // fog runs from 79.6 to 99.5, ending just before the clipping plane.
    const float d = r.GetViewport(s).GetRearClippingDistance() - mFogEndOffset;
    r.SetFog(1, s);
    r.SetFogColor(mFogColor, s);
    r.SetFogRange(d * mFogStartFraction, d, s);
    r.SetFogType(1, s);
    r.SetFogValue(1.0f, s);
}

// Changes the range alone; colour, type and the other fog state stay as they were last set, for
// instance by ApplyFog.
void RTSEnvironment::ApplyFogRange(GERasterizer& r, unsigned long s) const
{
    const float d = r.GetViewport(s).GetRearClippingDistance() - mFogEndOffset;
    r.SetFogRange(-d, d, s);
}

void RTSEnvironment::ApplyAmbientLight(uint32_t light, GERasterizer& r, unsigned long s) const
{
    // An index outside the six settings falls back to setting 0 instead of reading past the array.
    const RTSEnvironmentLightSetting& l = mLights[light < kLightCount ? light : 0];
    r.RemoveAllLights(s);
    r.SetLighting(1, s);
    r.SetAmbientColor(l.mAmbientColor, s);
    r.SetAmbientIntensity(l.mAmbientIntensity, s);
}

void RTSEnvironment::ApplyLight(uint32_t light, GERasterizer& r, unsigned long s) const
{
    // Has to come first: it removes all lights from the screen and would take the sun away again
    // if it ran after AddLight.
    ApplyAmbientLight(light, r, s);
    const RTSEnvironmentLightSetting& l = mLights[light < kLightCount ? light : 0];
    GELight sun;
    sun.SetStyle(1);
    sun.SetColor(l.mLightColor);
    sun.SetIntensity(l.mLightIntensity);
    sun.SetDirection(l.mDirection);
    unsigned long index = 0;
    r.AddLight(sun, s, index);
}

void RTSEnvironment::ApplyFullAmbientLight(GERasterizer& r, unsigned long s) const
{
    r.RemoveAllLights(s);
    r.SetLighting(1, s);
    r.SetAmbientColor(GEColor(1.0f, 1.0f, 1.0f), s);
    r.SetAmbientIntensity(1.0f, s);
}

void RTSEnvironment::FillTerrainParameters(GETerrainParameters& p, uint32_t time) const
{
    // The parameters let go of their old pointers before these are overwritten, and ReferenceData
    // takes up the new ones at the end. Pointer fields must be set between the two calls to keep
    // the reference counts balanced.
    p.DereferenceData();
    // The numbers in the target names do not follow the slots: slot 2 fills mWaterTexture3, slot 3
    // mWaterTexture4 and slot 4 mWaterTexture2.
    p.mWaterTexture1 = mTextures[0].mTexture;
    p.mFogOfWarTexture = mTextures[1].mTexture;
    p.mWaterTexture3 = mTextures[2].mTexture;
    p.mWaterTexture4 = mTextures[3].mTexture;
    p.mWaterTexture2 = mTextures[4].mTexture;
    p.mShoreLineTexture = mTextures[5].mTexture;
    p.mShoreWaveTexture = mTextures[6].mTexture;
    p.mSkyTexture = mTextures[7].mTexture;
    p.mTexture1 = mTextures[8].mTexture;
    p.mTexture2 = mTextures[9].mTexture;
    p.mSkyModel = mSkyModels[0].mModel;
    p.mModel = mSkyModels[1].mModel;
    p.mTerrainVertexColor = mFirstTerrainColor;
    p.mFogColor = mFogColor;
    p.mTerrainPixelColor = mSecondTerrainColor;
    p.mFogColorScale = 1.0f;
    const float periodMs = float(mAnimationPeriod) * 1000.0f;
    // Progress per millisecond: a period of 60 seconds gives 1 / 60000. The lower bound of 1 ms
    // prevents a division by zero when the period is 0.
    p.mFogOfWarRate = 1.0f / (periodMs > 1.0f ? periodMs : 1.0f);
    p.mFogOfWarPeriod = mAnimationPeriod * 1000u;
    // Without a viewport there is no clipping distance, and the offset itself becomes the fog end.
    p.mFogEnd = p.mViewport != nullptr ? p.mViewport->GetRearClippingDistance() - mFogEndOffset : mFogEndOffset;
    p.mFogStart = mFogStartFraction * p.mFogEnd;
    p.mWavePeriod = mTerrainValue;
    p.mTime = time;
    const RTSEnvironmentLightSetting& l = mLights[kTerrainLight];
    p.mAmbientColor = l.mAmbientColor;
    p.mAmbientIntensity = l.mAmbientIntensity;
    GELight sun;
    sun.SetStyle(1);
    sun.SetColor(l.mLightColor);
    sun.SetIntensity(l.mLightIntensity);
    sun.SetDirection(l.mDirection);
    p.mSunLight = sun;
    p.mTextures.clear();
    // Frames that failed to load are left out, so the frame index below counts loaded frames only
    // and the sequence simply gets shorter.
    for (const RTSEnvironmentTextureSetting& t : mCausticTextures)
        if (t.mTexture != nullptr) p.mTextures.push_back(t.mTexture);
    // A frame time of 0 counts as 1 ms.
    const uint32_t frameTime = mCausticFrameTime != 0 ? mCausticFrameTime : 1;
    // With 38 ms per frame and 32 frames, time 2000 gives 52 and then 52 % 32 = 20. The empty case
    // is split off because a remainder by zero is undefined.
    p.mFrameIndex = p.mTextures.empty() ? 0 : (time / frameTime) % uint32_t(p.mTextures.size());
    // One null entry keeps frame index 0 inside the list when no frame is loaded.
    if (p.mTextures.empty()) p.mTextures.push_back(nullptr);
    p.ReferenceData();
}

void RTSEnvironment::GetFourthColor(RTSUnitParameters& record) const { record.mColor = mFourthColor; }
