/*
 * Holds what drawing devices have in common: a record of render states, shader constants and
 * counters for each screen, the class-wide lists of pointers and shaders, and the sphere tests for
 * models. The per-screen setters write into the record that Record finds and the getters read it
 * back; nothing here talks to a device. A screen must be added with AddValidScreen before any call
 * that takes its index, Capture included, and Deactivate deletes the records again.
 * ResetScreenStates and ActivateScreenMouse work through the virtual setters, so a derived class's
 * versions run.
 */
#include "corvane/graphics/GERasterizer.h"

#include <algorithm>

#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEPhysicalModel.h"

#include "corvane/error/ESError.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GE3DPlane.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/graphics/GEWindow.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"

std::vector<GERasterizer*> GERasterizer::sRasterizers;
GERasterizer* GERasterizer::sActiveRasterizer = nullptr;
std::vector<GERasterizer::TransformStack> GERasterizer::sTransformStack;
std::vector<GERasterizer::MousePointer> GERasterizer::sMousePointers;
std::vector<GERasterizer::PixelShader> GERasterizer::sPixelShaders;
std::vector<GERasterizer::VertexShader> GERasterizer::sVertexShaders;
unsigned long GERasterizer::sVertexShaderClasses[384];

GERasterizer::Screen::~Screen()
{
    // Gives back the record's counted reference, so deleting the records in Deactivate or in the
    // rasterizer's destructor also lets go of their current textures.
    if (mCurrentTexture != nullptr) mCurrentTexture->Dereference();
}

GERasterizer::GERasterizer(const UWideString& name) : mName(name)
{
    ES_VERIFY(TSScheduler::CreateCriticalSection(this->mDrawingAccess) == keseOK);
    ES_VERIFY(TSScheduler::CreateCriticalSection(this->mMouseLock) == keseOK);
    // The class table is static, so each new rasterizer writes the same values into it again. Ids
    // not named below keep class 0; for example id 37 gets class 2 and id 47 class 6.
    for (unsigned long& c : sVertexShaderClasses) c = 0;
    for (unsigned long id = 32; id <= 35; ++id) sVertexShaderClasses[id] = 1;
    for (unsigned long id = 36; id <= 39; ++id) sVertexShaderClasses[id] = 2;
    sVertexShaderClasses[40] = 3;
    sVertexShaderClasses[41] = 4;
    for (unsigned long id = 42; id <= 45; ++id) sVertexShaderClasses[id] = 5;
    sVertexShaderClasses[46] = sVertexShaderClasses[47] = 6;
    for (unsigned long id = 48; id <= 51; ++id) sVertexShaderClasses[id] = 7;
    sVertexShaderClasses[52] = 8;
    sTransformStack.reserve(3);
}

GERasterizer::~GERasterizer()
{
    // The destructor does not call Deactivate, so it repeats the parts of it that matter here: the
    // records are deleted and the active pointer is cleared. The latter happens only when it
    // points at this object, because another rasterizer may be the active one.
    if (mDataPath != nullptr) mDataPath->Dereference();
    TSScheduler::DestroyCriticalSection(mDrawingAccess);
    TSScheduler::DestroyCriticalSection(mMouseLock);
    // Records left by a rasterizer that was never deactivated.
    for (Screen* s : mScreens) delete s;
    mScreens.clear();
    if (sActiveRasterizer == this) sActiveRasterizer = nullptr;
}

void GERasterizer::SetDataPath(FSPath* path)
{
    // Setting the same path again must not change its count, so it ends here.
    if (path == mDataPath) return;
    // The new path is counted before the old one is released, so a path that is kept alive only
    // through the old one cannot vanish in between. Null is accepted and simply clears the path.
    if (path != nullptr) path->Reference();
    if (mDataPath != nullptr) mDataPath->Dereference();
    mDataPath = path;
}

unsigned long GERasterizer::GetMemoryUsed(unsigned long, unsigned long) const { return 0; }

void GERasterizer::SetScreenID(unsigned long id)
{
    // The id is stored even when no such screen exists yet. The current record then stays as it
    // was until AddValidScreen adds a screen with that index and makes it current.
    mScreenID = id;
    if (id < mScreens.size()) mCurrentScreen = mScreens[id];
}

long GERasterizer::Activate()
{
    // Set before the device hook runs, so code called from ActivateRasterizer already finds this
    // object through GetActiveRasterizer. On failure the pointer becomes null; a rasterizer that
    // was active before is not put back.
    sActiveRasterizer = this;
    const long result = ActivateRasterizer(0);
    mIsActivated = result == 0;
    if (result != 0) sActiveRasterizer = nullptr;
    return result;
}

long GERasterizer::Capture(GETextureManager* manager, const GEWindow* window, const GEScreenParameters& parameters,
                           unsigned long screen)
{
    // The screen must already have a record, since GetScreen looks it up. Only a successful
    // capture makes the screen current; on an error the code is passed on and the current screen
    // stays the same.
    const long result = GetScreen(screen)->Capture(manager, window, parameters);
    if (result != 0) return result;
    SetScreenID(screen);
    return 0;
}

long GERasterizer::AddValidScreen(GEScreen* screen)
{
    Screen* record = new Screen(screen);
    mScreens.push_back(record);
    // The index is the position in mScreens, and the screen is told it so that both sides use the
    // same number. Records are only appended or cleared all at once, so an index stays right until
    // Deactivate.
    const unsigned long index = static_cast<unsigned long>(mScreens.size() - 1);
    screen->SetRasterizerIndex(index);
    // The first screen becomes current whatever mScreenID says, so there is a current record as
    // soon as one screen exists. A later screen takes over only when its index is the stored id.
    if (mCurrentScreen == nullptr || mScreenID == index) mCurrentScreen = record;
    return 0;
}

long GERasterizer::Deactivate()
{
    // Every record dies here, so pointers from GetCurrentScreen and references from GetViewport
    // end with it. mCurrentScreen must be cleared too, because Record would otherwise return a
    // deleted record. mScreenID is kept and applies again when screens are added.
    for (Screen* s : mScreens) delete s;
    mScreens.clear();
    mCurrentScreen = nullptr;
    sActiveRasterizer = nullptr;
    mIsActivated = false;
    return 0;
}

GEWindow* GERasterizer::GetWindow(unsigned long screen) const { return GetScreen(screen)->GetCapturedWindow(); }

GETextureManager* GERasterizer::GetTextureManager(unsigned long screen) const
{
    return GetScreen(screen)->GetTextureManager();
}

float GERasterizer::GetGammaRamp(unsigned long) { return 1.0f; }
// The base has no gamma control: it reports a ramp of 1 and answers 9, the code for an operation
// it cannot perform.
long GERasterizer::SetGammaRamp(float, unsigned long) { return 9; }
void GERasterizer::OutputCurrentRenderState(unsigned long) {}
void GERasterizer::SetDisplayNoTextureMode(bool, unsigned long) {}
void GERasterizer::SetDisplayOverdrawMode(bool, unsigned long) {}

// ---------------------------------------------------------------- states

void GERasterizer::SetAlphaTesting(unsigned long v, unsigned long s) { Record(s)->mAlphaTesting = v; }
void GERasterizer::SetAlphaTestingCompareState(unsigned long v, unsigned long s)
{
    Record(s)->mAlphaTestingCompareState = v;
}
void GERasterizer::SetAlphaTestingRefValue(float v, unsigned long s) { Record(s)->mAlphaTestingRefValue = v; }

void GERasterizer::ComputeAmbient()
{
    // Intensity and modifier are multiplied into one factor for the three channels. With intensity
    // 0.5 and modifier 0.5 the factor is 0.25, so a red of 0.8 becomes 0.2. Nothing is clamped
    // here, so factors above 1 can give channels above 1.
    const float k = mAmbientIntensity * mAmbientIntensityModifier;
    mComputedAmbientColor =
        GEColor(mAmbientColor.GetRed() * k, mAmbientColor.GetGreen() * k, mAmbientColor.GetBlue() * k);
}

void GERasterizer::SetAmbientColor(const GEColor& color, unsigned long)
{
    // The ambient values belong to the rasterizer, not to a screen, so the screen index is
    // ignored. Each of the three ambient setters recomputes the product at once, which keeps
    // GetComputedAmbientColor in step with its inputs.
    mAmbientColor = color;
    ComputeAmbient();
}
void GERasterizer::SetAmbientIntensity(float v, unsigned long)
{
    mAmbientIntensity = v;
    ComputeAmbient();
}
void GERasterizer::SetAmbientIntensityModifier(float v, unsigned long)
{
    mAmbientIntensityModifier = v;
    ComputeAmbient();
}
void GERasterizer::SetAntiAliasing(unsigned long v, unsigned long s) { Record(s)->mAntiAliasing = v; }
void GERasterizer::SetBlending(unsigned long source, unsigned long destination, unsigned long s)
{
    Record(s)->mBlendingSource = source;
    Record(s)->mBlendingDestination = destination;
}
// Culling is one value for the whole rasterizer, so a change made while drawing one screen holds
// for the others too.
void GERasterizer::SetCulling(unsigned long v) { mCulling = v; }
void GERasterizer::SetDithering(unsigned long v, unsigned long s) { Record(s)->mDithering = v; }
void GERasterizer::SetDrawStyle(unsigned long v, unsigned long s) { Record(s)->mDrawStyle = v; }
void GERasterizer::SetFog(unsigned long v, unsigned long s) { Record(s)->mFogState = v; }
void GERasterizer::SetFogColor(const GEColor& c, unsigned long s) { Record(s)->mFog.mColor = c; }
void GERasterizer::SetFogRange(float start, float end, unsigned long s)
{
    GERFogAttributes& fog = Record(s)->mFog;
    fog.mStart = start;
    fog.mEnd = end;
    // The reciprocal is stored so that a fog amount needs a multiplication instead of a division:
    // a range of 100 to 300 gives 1 / 200 = 0.005. The end must differ from the start.
    fog.mScale = 1.0f / (end - start);
}
void GERasterizer::SetFogType(unsigned long v, unsigned long s) { Record(s)->mFog.mType = v; }
void GERasterizer::SetFogValue(float v, unsigned long s) { Record(s)->mFog.mValue = v; }
void GERasterizer::SetLighting(unsigned long v, unsigned long s) { Record(s)->mLighting = v; }
void GERasterizer::SetPixelShader(unsigned long id, unsigned long s) { Record(s)->mPixelShader = id; }
void GERasterizer::SetShading(unsigned long v, unsigned long s) { Record(s)->mShading = v; }
void GERasterizer::SetShadingColorSource(unsigned long v, unsigned long s) { Record(s)->mShadingColorSource = v; }
void GERasterizer::SetSpecular(unsigned long v, unsigned long s) { Record(s)->mSpecular = v; }
void GERasterizer::SetStencilBufferCompareState(unsigned long v, unsigned long s)
{
    Record(s)->mStencilBufferCompareState = v;
}
void GERasterizer::SetStencilBufferOperationFail(unsigned long v, unsigned long s)
{
    Record(s)->mStencilBufferOperationFail = v;
}
void GERasterizer::SetStencilBufferOperationPass(unsigned long v, unsigned long s)
{
    Record(s)->mStencilBufferOperationPass = v;
}
void GERasterizer::SetStencilBufferOperationZFail(unsigned long v, unsigned long s)
{
    Record(s)->mStencilBufferOperationZFail = v;
}
void GERasterizer::SetStencilBufferState(unsigned long v, unsigned long s) { Record(s)->mStencilBufferState = v; }
void GERasterizer::SetStencilBufferValueMask(unsigned long v, unsigned long s)
{
    Record(s)->mStencilBufferValueMask = v;
}
void GERasterizer::SetStencilBufferValueReference(unsigned long v, unsigned long s)
{
    Record(s)->mStencilBufferValueReference = v;
}
void GERasterizer::SetStencilBufferValueWriteMask(unsigned long v, unsigned long s)
{
    Record(s)->mStencilBufferValueWriteMask = v;
}
void GERasterizer::SetVertexShader(unsigned long id, unsigned long s) { Record(s)->mVertexShader = id; }
void GERasterizer::SetViewport(const GEViewport& viewport, unsigned long s) { Record(s)->mViewport = viewport; }
void GERasterizer::SetWaitForVSync(bool wait, unsigned long s) { Record(s)->mWaitForVSync = wait; }
void GERasterizer::SetZBuffer(unsigned long v, unsigned long s) { Record(s)->mZBuffer = v; }
void GERasterizer::SetZCompare(unsigned long v, unsigned long s) { Record(s)->mZCompare = v; }

// ---------------------------------------------------------------- constants

void GERasterizer::WidenRange(unsigned long& first, unsigned long& end, unsigned long index, unsigned long n)
{
    // The range is half-open and only grows: first moves down, end moves up. From 4 to 6, a write
    // of 4 rows at 8 gives 4 to 12, which also covers the untouched rows 6 and 7.
    if (index < first) first = index;
    if (index + n > end) end = index + n;
}

namespace {
void Write4(float (*table)[4], unsigned long tableSize, unsigned long index, float x, float y, float z, float w)
{
    // Rows outside the table are dropped without a report. Callers that write several rows
    // therefore lose only the rows that do not fit and keep the earlier ones.
    if (index >= tableSize) return;
    table[index][0] = x;
    table[index][1] = y;
    table[index][2] = z;
    table[index][3] = w;
}
// Row r of the transposed matrix is column r of the stored one.
void WriteMatrix(float (*table)[4], unsigned long tableSize, unsigned long index, const GETransformation& t,
                 bool transposed)
{
    // The matrix is read as 16 floats, four to a row, and fills four consecutive constant rows.
    // For r = 3 the transposed form takes elements 3, 7, 11 and 15, the plain form 12, 13, 14 and
    // 15.
    const float* m = t.GetData();
    for (unsigned long r = 0; r < 4; ++r) {
        if (transposed)
            Write4(table, tableSize, index + r, m[r], m[4 + r], m[8 + r], m[12 + r]);
        else
            Write4(table, tableSize, index + r, m[4 * r], m[4 * r + 1], m[4 * r + 2], m[4 * r + 3]);
    }
}
} // namespace

void GERasterizer::SetPixelShaderConstant(unsigned long index, float* data, unsigned long count, unsigned long s)
{
    Screen* r = Record(s);
    // The data must hold 4 * count floats, as each constant row takes four. With count 0 the data
    // is not read.
    for (unsigned long i = 0; i < count; ++i)
        Write4(r->mPixelShaderConstants, kgeRasterizerPixelShaderConstants, index + i, data[4 * i], data[4 * i + 1],
               data[4 * i + 2], data[4 * i + 3]);
    WidenRange(r->mPixelShaderConstantsFirst, r->mPixelShaderConstantsEnd, index, count);
}
void GERasterizer::SetPixelShaderConstant(unsigned long index, const GEVector& v, unsigned long s)
{
    Screen* r = Record(s);
    // A vector has three components, so the fourth is filled with 1. Colours and 3D points are
    // treated the same way, and a 2D point gets 0 as its third component as well.
    Write4(r->mPixelShaderConstants, kgeRasterizerPixelShaderConstants, index, v.GetX(), v.GetY(), v.GetZ(), 1.0f);
    WidenRange(r->mPixelShaderConstantsFirst, r->mPixelShaderConstantsEnd, index, 1);
}
void GERasterizer::SetPixelShaderConstant(unsigned long index, const GETransformation& t, unsigned long s)
{
    Screen* r = Record(s);
    // Pixel shader matrices are always stored transposed; the vertex shader version lets the
    // caller choose.
    WriteMatrix(r->mPixelShaderConstants, kgeRasterizerPixelShaderConstants, index, t, true);
    WidenRange(r->mPixelShaderConstantsFirst, r->mPixelShaderConstantsEnd, index, 4);
}
void GERasterizer::SetPixelShaderConstant(unsigned long index, const GEColor& c, unsigned long s)
{
    Screen* r = Record(s);
    Write4(r->mPixelShaderConstants, kgeRasterizerPixelShaderConstants, index, c.GetRed(), c.GetGreen(), c.GetBlue(),
           1.0f);
    WidenRange(r->mPixelShaderConstantsFirst, r->mPixelShaderConstantsEnd, index, 1);
}
void GERasterizer::SetPixelShaderConstant(unsigned long index, const GE3DPoint& p, unsigned long s)
{
    Screen* r = Record(s);
    Write4(r->mPixelShaderConstants, kgeRasterizerPixelShaderConstants, index, p.GetX(), p.GetY(), p.GetZ(), 1.0f);
    WidenRange(r->mPixelShaderConstantsFirst, r->mPixelShaderConstantsEnd, index, 1);
}
void GERasterizer::SetPixelShaderConstant(unsigned long index, const GE2DPoint& p, unsigned long s)
{
    Screen* r = Record(s);
    Write4(r->mPixelShaderConstants, kgeRasterizerPixelShaderConstants, index, p.GetX(), p.GetY(), 0.0f, 1.0f);
    WidenRange(r->mPixelShaderConstantsFirst, r->mPixelShaderConstantsEnd, index, 1);
}

void GERasterizer::SetVertexShaderConstant(unsigned long index, float* data, unsigned long count, unsigned long s)
{
    Screen* r = Record(s);
    for (unsigned long i = 0; i < count; ++i)
        Write4(r->mVertexShaderConstants, kgeRasterizerVertexShaderConstants, index + i, data[4 * i],
               data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]);
    WidenRange(r->mVertexShaderConstantsFirst, r->mVertexShaderConstantsEnd, index, count);
}
void GERasterizer::SetVertexShaderConstant(unsigned long index, const GEVector& v, unsigned long s)
{
    Screen* r = Record(s);
    Write4(r->mVertexShaderConstants, kgeRasterizerVertexShaderConstants, index, v.GetX(), v.GetY(), v.GetZ(), 1.0f);
    WidenRange(r->mVertexShaderConstantsFirst, r->mVertexShaderConstantsEnd, index, 1);
}
void GERasterizer::SetVertexShaderConstant(unsigned long index, const GETransformation& t, unsigned long s,
                                           bool untransposed)
{
    Screen* r = Record(s);
    // The flag is negated because WriteMatrix asks whether to transpose while the caller says
    // whether not to. Passing false thus gives the same layout as the pixel shader version.
    WriteMatrix(r->mVertexShaderConstants, kgeRasterizerVertexShaderConstants, index, t, !untransposed);
    WidenRange(r->mVertexShaderConstantsFirst, r->mVertexShaderConstantsEnd, index, 4);
}
void GERasterizer::SetVertexShaderConstant(unsigned long index, const GEColor& c, unsigned long s)
{
    Screen* r = Record(s);
    Write4(r->mVertexShaderConstants, kgeRasterizerVertexShaderConstants, index, c.GetRed(), c.GetGreen(),
           c.GetBlue(), 1.0f);
    WidenRange(r->mVertexShaderConstantsFirst, r->mVertexShaderConstantsEnd, index, 1);
}
void GERasterizer::SetVertexShaderConstant(unsigned long index, const GE3DPoint& p, unsigned long s)
{
    Screen* r = Record(s);
    Write4(r->mVertexShaderConstants, kgeRasterizerVertexShaderConstants, index, p.GetX(), p.GetY(), p.GetZ(), 1.0f);
    WidenRange(r->mVertexShaderConstantsFirst, r->mVertexShaderConstantsEnd, index, 1);
}
void GERasterizer::SetVertexShaderConstant(unsigned long index, const GE2DPoint& p, unsigned long s)
{
    Screen* r = Record(s);
    Write4(r->mVertexShaderConstants, kgeRasterizerVertexShaderConstants, index, p.GetX(), p.GetY(), 0.0f, 1.0f);
    WidenRange(r->mVertexShaderConstantsFirst, r->mVertexShaderConstantsEnd, index, 1);
}

// ---------------------------------------------------------------- registries

unsigned long GERasterizer::RegisterMousePointer(const UWideString& file, unsigned long x, unsigned long y)
{
    sMousePointers.push_back({file, x, y});
    // The returned number is the entry's position, and it is also the pointer style:
    // ActivateScreenMouse selects style 0, the first pointer registered.
    return static_cast<unsigned long>(sMousePointers.size() - 1);
}

unsigned long GERasterizer::RegisterPixelShader(const UWideString& name, unsigned long shaderClass)
{
    // Ids count up from 64 in order of registration, so the first shader gets 64 and the third 66.
    // A name registered twice gets two entries with different ids.
    const unsigned long id = 64 + static_cast<unsigned long>(sPixelShaders.size());
    sPixelShaders.push_back({name, shaderClass, id});
    return id;
}

unsigned long GERasterizer::RegisterVertexShader(const UWideString& name, unsigned long shaderClass)
{
    // Ids start at 128, and GetVertexShaderClass turns an id back into a list position by
    // subtracting the same 128. The two places must change together.
    const unsigned long id = 128 + static_cast<unsigned long>(sVertexShaders.size());
    sVertexShaders.push_back({name, shaderClass, id});
    return id;
}

unsigned long GERasterizer::GetVertexShaderClass(unsigned long id)
{
    // Ids below 53 are answered from the fixed table, ids from 128 to 383 from the registered
    // shaders. Id 130 is position 2, the third one registered. Unregistered ids, the gap from 53
    // to 127 and ids from 384 up all give class 0.
    if (id < 53) return sVertexShaderClasses[id];
    if (id >= 128 && id < 384) {
        const unsigned long i = id - 128;
        return i < sVertexShaders.size() ? sVertexShaders[i].mClass : 0;
    }
    return 0;
}

void GERasterizer::ClearRegistries()
{
    // After this the numbering starts again, so ids and styles handed out earlier must not be used
    // any more: id 128 will mean whichever vertex shader is registered next. The fixed class table
    // is not affected.
    sMousePointers.clear();
    sPixelShaders.clear();
    sVertexShaders.clear();
}

// ---------------------------------------------------------------- mouse

void GERasterizer::MouseLock() { mMouseLock->Enter(); }
void GERasterizer::MouseUnlock() { mMouseLock->Leave(); }

void GERasterizer::SetMouseIsMovementLocked(bool lock)
{
    if (lock != mMouseMovementLocked) {
        // The stored location is applied again while the old lock flag still holds, so the flag
        // must change after this call and not before. A call that does not change the state skips
        // this step.
        SetMouseScreenLocation(mMouseScreenLocation, mMouseScreenIndex);
        // The system cursor itself is the window layer's; only the flag and
        // the software pointer are ours.
        mMouseMovementLocked = lock;
    }
    // Runs on every call, so even a repeated request sets the pointer's visibility again: hidden
    // while locked, shown while free.
    ShowMousePointer(!mMouseMovementLocked);
}

// ---------------------------------------------------------------- helpers

void GERasterizer::CountFrameStatistics(unsigned long screen)
{
    Screen* r = Record(screen);
    ++r->mFramesCounted;
    // Totals gather over 12 frames before the published figures change, which smooths them. Until
    // then the getters keep returning the figures of the last full period.
    if (r->mFramesCounted < 12) return;
    const float perFrame = 1.0f / 12.0f;
    r->mDrawnPolyAreaPerFrame = r->mDrawnPolyArea * perFrame;
    r->mDrawnPolysPerFrame = static_cast<float>(r->mDrawnPolyCount) * perFrame;
    r->mScenePolysPerFrame = static_cast<float>(r->mScenePolys) * perFrame;
    r->mTotalTextureChangesPerFrame = static_cast<float>(r->mTextureChanges) * perFrame;
    const unsigned long now = TMGetTime();
    // The factor 1000 / d turns totals into rates per second from a time in milliseconds. If 12
    // frames take 200 ms and draw 3600 polygons, the factor is 5: 60 frames and 18000 polygons per
    // second, with 300 polygons per frame.
    const unsigned long d = now - r->mPeriodStart;
    if (d > 0) {
        const float k = 1000.0f / static_cast<float>(d);
        r->mDrawnPolyAreaPerSecond = r->mDrawnPolyArea * k;
        r->mDrawnPolysPerSecond = static_cast<float>(r->mDrawnPolyCount) * k;
        r->mFramesPerSecond = static_cast<float>(r->mFramesCounted) * k;
        r->mScenePolysPerSecond = static_cast<float>(r->mScenePolys) * k;
    } else {
        // No measurable time passed, so the rates become 0 rather than the result of a division by
        // zero. The per-frame averages above do not depend on time and stay valid.
        r->mDrawnPolyAreaPerSecond = r->mDrawnPolysPerSecond = r->mFramesPerSecond = r->mScenePolysPerSecond = 0.0f;
    }
    // The next period begins at the moment this one was measured, so no time is lost between them.
    // All running totals are cleared together with the frame count, or the next averages would mix
    // two periods.
    r->mPeriodStart = now;
    r->mDrawnPolyArea = 0.0f;
    r->mDrawnPolyCount = 0;
    r->mScenePolys = 0;
    r->mTextureChanges = 0;
    r->mFramesCounted = 0;
}

void GERasterizer::ResetScreenStates(unsigned long s)
{
    Screen* r = Record(s);
    // Each state is first recorded as something other than its default and then set to the
    // default. A derived setter that skips values equal to the recorded one thus still sees a
    // change and acts on it. A new state needs the same pair of steps.
    r->mVertexShader = 1;
    SetVertexShader(0, s);
    float zero[4] = {0, 0, 0, 0};
    float one[4] = {1, 1, 1, 1};
    // Constant row 0 holds four zeros and row 1 four ones for both kinds of shader; the other rows
    // keep their contents.
    SetVertexShaderConstant(0, zero, 1, s);
    SetVertexShaderConstant(1, one, 1, s);
    SetPixelShaderConstant(0, zero, 1, s);
    SetPixelShaderConstant(1, one, 1, s);
    r->mPixelShader = 1;
    SetPixelShader(0, s);
    r->mAlphaTesting = 1;
    SetAlphaTesting(0, s);
    r->mAlphaTestingCompareState = 1;
    SetAlphaTestingCompareState(0, s);
    r->mAlphaTestingRefValue = 1.0f;
    SetAlphaTestingRefValue(0.0f, s);
    r->mAntiAliasing = 1;
    SetAntiAliasing(0, s);
    r->mBlendingSource = 0;
    r->mBlendingDestination = 1;
    SetBlending(1, 0, s);
    // Culling is shared by all screens, so resetting one screen turns it off for every screen of
    // this rasterizer.
    mCulling = 1;
    SetCulling(0);
    r->mDithering = 1;
    SetDithering(0, s);
    r->mDrawStyle = 1;
    SetDrawStyle(0, s);
    r->mFogState = 1;
    SetFog(0, s);
    r->mLighting = 1;
    SetLighting(0, s);
    r->mShading = 0;
    SetShading(1, s);
    r->mShadingColorSource = 0;
    SetShadingColorSource(1, s);
    r->mSpecular = 1;
    SetSpecular(0, s);
    r->mStencilBufferCompareState = 1;
    SetStencilBufferCompareState(0, s);
    r->mStencilBufferOperationFail = 1;
    SetStencilBufferOperationFail(0, s);
    r->mStencilBufferOperationPass = 1;
    SetStencilBufferOperationPass(0, s);
    r->mStencilBufferOperationZFail = 1;
    SetStencilBufferOperationZFail(0, s);
    r->mStencilBufferState = 1;
    SetStencilBufferState(0, s);
    // The two masks default to all bits set, so the differing value recorded first is 0 here,
    // unlike the states whose default is 0.
    r->mStencilBufferValueMask = 0;
    SetStencilBufferValueMask(0xFFFFFFFF, s);
    r->mStencilBufferValueReference = 1;
    SetStencilBufferValueReference(0, s);
    r->mStencilBufferValueWriteMask = 0;
    SetStencilBufferValueWriteMask(0xFFFFFFFF, s);
    r->mZBuffer = 1;
    SetZBuffer(0, s);
    r->mZCompare = 1;
    SetZCompare(0, s);
}

void GERasterizer::ActivateScreenMouse(unsigned long s)
{
    // The pointers are loaded before a style is chosen. The normalized location (0.5, 0.5) is the
    // centre of the screen.
    LoadMousePointers(s);
    SetMouseNormalizedLocation(GE2DPoint(0.5f, 0.5f), s);
    // Style 0 exists only when a pointer has been registered; without one, no style is set and
    // ShowMousePointer is not called.
    if (!sMousePointers.empty()) {
        SetMousePointerStyle(0);
        ShowMousePointer(true);
    }
}

bool GERasterizer::ComputeSphereVisibility(GEViewport* viewport, GE3DPoint& center, float radius)
{
    GE3DPoint c;
    // The centre is moved into camera space, where the Y axis is depth, so the near and far tests
    // compare Y alone. A sphere at depth -2 with radius 2 reaches 0 and fails against a front
    // distance of 1.
    viewport->GetCameraInverse().Apply(center, c);
    if (viewport->GetFrontClippingDistance() > c.GetY() + radius) return false;
    if (viewport->GetRearClippingDistance() < c.GetY() - radius) return false;
    const GE3DPlane* planes[4] = {&viewport->GetLeftPlane(), &viewport->GetRightPlane(), &viewport->GetTopPlane(),
                                  &viewport->GetBottomPlane()};
    for (const GE3DPlane* plane : planes) {
        const GEVector& n = plane->GetNormal();
        // This is the point of the sphere farthest along the plane's normal, which needs a normal
        // of length 1. If even this point is below the plane, the whole sphere is outside. The
        // test is cautious: a sphere outside near a corner of the view can still pass.
        const GE3DPoint p(c.GetX() + n.GetX() * radius, c.GetY() + n.GetY() * radius, c.GetZ() + n.GetZ() * radius);
        if (!plane->IsPointOnOrAbovePlane(p)) return false;
    }
    return true;
}

// ------------------------------------------------------------ model geometry

void GERasterizer::IsPerspectiveModelVisible(GEModel* model, float scale, GEViewport* viewport,
                                             GETransformation& placement, bool& visible, bool& clipped)
{
    // Both results are set first so that every early return reports an unseen model. In that case
    // the model's clip flags are left as they were.
    visible = false;
    clipped = false;
    GE3DPoint world, c;
    placement.Apply(model->GetCenterPoint(), world);
    viewport->GetCameraInverse().Apply(world, c);
    const float r = model->GetGraphicsBoundingRadius() * scale;
    if (viewport->GetFrontClippingDistance() > c.GetY() + r) return;
    if (viewport->GetRearClippingDistance() < c.GetY() - r) return;
    const GE3DPlane* sides[4] = {&viewport->GetLeftPlane(), &viewport->GetRightPlane(), &viewport->GetTopPlane(),
                                 &viewport->GetBottomPlane()};
    for (const GE3DPlane* plane : sides) {
        const GEVector& n = plane->GetNormal();
        if (!plane->IsPointOnOrAbovePlane(GE3DPoint(c.GetX() + n.GetX() * r, c.GetY() + n.GetY() * r, c.GetZ() + n.GetZ() * r)))
            return;
    }
    visible = true;
    const auto cut = [&c, r](const GE3DPlane& plane) {
        // The opposite test: the sphere's farthest point against the normal. If it is on or below
        // the plane, the sphere reaches across and the model needs clipping there.
        const GEVector& n = plane.GetNormal();
        return plane.IsPointOnOrBelowPlane(GE3DPoint(c.GetX() - n.GetX() * r, c.GetY() - n.GetY() * r, c.GetZ() - n.GetZ() * r));
    };
    // The order fixes which plane each index stands for. With a front distance of 10, a centre at
    // depth 12 and radius 3, the sphere spans 9 to 15: visible, and flag 0 is set because 10 is
    // greater than 9.
    const bool flags[6] = {viewport->GetFrontClippingDistance() > c.GetY() - r,
                           viewport->GetRearClippingDistance() < c.GetY() + r,
                           cut(viewport->GetTopPlane()),
                           cut(viewport->GetBottomPlane()),
                           cut(viewport->GetLeftPlane()),
                           cut(viewport->GetRightPlane())};
    for (unsigned long i = 0; i < 6; ++i) {
        // All six flags are written, false ones too, so no flag from an earlier frame or viewport
        // remains.
        model->SetClipToPlane(i, flags[i]);
        clipped = clipped || flags[i];
    }
}

namespace {

float PixelSize(const GE3DPoint& centre, float radius, const GEViewport& viewport)
{
    GE3DPoint c;
    viewport.GetCameraInverse().Apply(centre, c);
    // The sphere is measured across its centre, by two points one radius to the left and right at
    // the centre's own depth.
    const GE3DPoint left(c.GetX() - radius, c.GetY(), c.GetZ());
    const GE3DPoint right(c.GetX() + radius, c.GetY(), c.GetZ());
    GE3DPoint pl, pr;
    float wl = 0.0f, wr = 0.0f;
    viewport.ConvertCameraToProjected(left, pl, wl);
    viewport.ConvertCameraToProjected(right, pr, wr);
    // Dividing by w gives normalized coordinates; a w of zero gives 0 instead of a division by
    // zero.
    const float l = wl != 0.0f ? pl.GetX() / wl : 0.0f;
    const float rr = wr != 0.0f ? pr.GetX() / wr : 0.0f;
    const float d = rr - l;
    // Normalized coordinates span 2 across the view, so half the width is the scale: from -0.25 to
    // 0.25 on an 800 pixel view gives 0.5 * 400 = 200 pixels. If the right edge lands left of the
    // left one, the full view width is returned.
    return d >= 0.0f ? d * viewport.GetHalfWidth() : 2.0f * viewport.GetHalfWidth();
}

} // namespace

float GERasterizer::GetPixelSize(GEModel* model, GEViewport* viewport, GETransformation& placement, float scale)
{
    GE3DPoint centre;
    placement.Apply(model->GetCenterPoint(), centre);
    // The radius of frame 0 is used whatever frame the model shows; the placement is applied to
    // the centre only, so the scale must be passed separately.
    return PixelSize(centre, model->GetBoundingRadius(0) * scale, *viewport);
}

float GERasterizer::GetPixelSize(const GEPhysicalModel& physical, GEViewport& viewport)
{
    const GEModel* model = physical.GetModel();
    if (model == nullptr) return 0.0f;
    // The physics frame may be beyond the model's last frame, so it is limited to it. A model
    // without frames uses frame 0.
    const unsigned long last = model->GetFrameCount() > 0 ? model->GetFrameCount() - 1 : 0;
    const unsigned long frame = std::min(physical.GetPhysicsFrame(), last);
    const GETransformation& location = physical.GetLocation();
    GETransformation placement(false);
    location.Apply(model->GetInternalTransform(frame), placement);
    const float scale = physical.GetScale();
    if (scale != 1.0f) {
        // Scaling may change the position as well, so the position is set again from the location
        // afterwards. The placement only moves the centre point, which is why the radius is
        // multiplied by the scale separately below.
        placement.Scale(scale, scale, scale);
        placement.SetPosition(location.GetX(), location.GetY(), location.GetZ());
    }
    GE3DPoint centre;
    placement.Apply(model->GetCenterPoint(), centre);
    return PixelSize(centre, model->GetBoundingRadius(frame) * scale, viewport);
}
