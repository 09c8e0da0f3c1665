/*
 * Drives Direct3D devices, one per screen, for the engine's rasterizer. Each screen's record keeps
 * a copy of what its device was last told (render states, texture stages, streams, indices,
 * shaders), and the setters compare against it to skip repeated calls. The copies must therefore
 * be marked unknown whenever a device is taken up or reset, or needed calls would be skipped.
 * Array geometry goes through ring buffers: LockRing picks the place, the copy helpers write and
 * move the position on, and DrawIndexed draws. ActivateRasterizer makes the records,
 * ActivateScreen takes the device, RestoreScreen rebuilds after a loss and DeactivateScreen gives
 * everything back.
 */
#include "DX8Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DX8OptimizedModelInterface.h"
#include "DX8ShadowVolumeInterface.h"
#include "DX8Surface.h"
#include "corvane/error/ESError.h"
#include "corvane/graphics/GEFont.h"
#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEPolygonArray.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/graphics/GEShadowVolume.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GEVertexArray.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSCriticalSection.h"
#include "platform/d3d/DisplayDriver.h"
#include "platform/d3d/Formats.h"

using d3d::RS;
using d3d::TSS;

namespace {

// Needs a table because the engine's order of comparisons is not the device's: 2 means LessEqual
// here, while the device counts Equal before LessEqual. Values from 8 up give 0, which is no
// Direct3D comparison, so the table is never read out of range.
uint32_t CompareOf(unsigned long v)
{
    static const uint32_t table[8] = {d3d::Cmp::Never,    d3d::Cmp::Less,         d3d::Cmp::LessEqual,
                                      d3d::Cmp::Equal,    d3d::Cmp::NotEqual,     d3d::Cmp::GreaterEqual,
                                      d3d::Cmp::Greater,  d3d::Cmp::Always};
    return v < 8 ? table[v] : 0;
}
// Here the engine's order matches the device's and just starts at 0 instead of 1: 0 becomes 1 and
// 7 becomes 8. Larger values give 0, which names no stencil operation.
uint32_t StencilOpOf(unsigned long v) { return v < 8 ? static_cast<uint32_t>(v) + 1 : 0; }
// Engine factors count from 0 and device factors from 1, in the same order: 0 is Zero, 1 is One, 2
// is source colour and 8 is destination colour. There is no range check, so callers must pass a
// valid factor.
uint32_t BlendOf(unsigned long v) { return static_cast<uint32_t>(v) + 1; }
// Any value outside the 19 known operations turns into Disable. SetTexture ends its walk on such a
// colour operation before it gets here, so in that method the fallback matters for alpha
// operations.
uint32_t TexOpOf(unsigned long v)
{
    using namespace d3d::TexOp;
    static const uint32_t table[19] = {SelectArg1,        SelectArg2,        Modulate,         Modulate2x,
                                       Modulate4x,        Add,               AddSigned,        AddSigned2x,
                                       AddSmooth,         Subtract,          BlendDiffuseAlpha, BlendTextureAlpha,
                                       BlendFactorAlpha,  BlendCurrentAlpha, BumpEnvMap,       BumpEnvMapLuminance,
                                       DotProduct3,       MultiplyAdd,       Lerp};
    return v < 19 ? table[v] : static_cast<uint32_t>(Disable);
}
// The low 30 bits choose the argument and the two top bits modify it. 0x40000005 gives Texture
// with Complement, and 0x80000002 gives Diffuse with AlphaReplicate. An unknown selector falls
// back to Current but still keeps its modifiers.
uint32_t ArgOf(unsigned long v)
{
    static const uint32_t table[6] = {d3d::Arg::Current, d3d::Arg::Temp,     d3d::Arg::Diffuse,
                                      d3d::Arg::TFactor, d3d::Arg::Specular, d3d::Arg::Texture};
    const unsigned long select = v & 0x3FFFFFFFul;
    uint32_t a = select < 6 ? table[select] : static_cast<uint32_t>(d3d::Arg::Current);
    if (v & 0x40000000ul) a |= d3d::Arg::Complement;
    if (v & 0x80000000ul) a |= d3d::Arg::AlphaReplicate;
    return a;
}
// Mirror and Wrap have to be asked for with 1 and 2; every other value, 0 included, clamps.
uint32_t AddressOf(unsigned long v)
{
    return v == 1 ? d3d::Address::Mirror : v == 2 ? d3d::Address::Wrap : d3d::Address::Clamp;
}
// Minifying and magnifying always need a real filter, so 0 gives Point just as 1 does, and
// anything above 2 is Anisotropic.
uint32_t FilterOf(unsigned long v) { return v <= 1 ? d3d::Filter::Point : v == 2 ? d3d::Filter::Linear : d3d::Filter::Anisotropic; }
// Unlike FilterOf this lets 0 through, because for mip levels the device's filter 0 means that no
// mipmaps are used. Values above 3 are held at Anisotropic.
uint32_t MipFilterOf(unsigned long v) { return v > 3 ? d3d::Filter::Anisotropic : static_cast<uint32_t>(v); }

// Rounds to the nearest step: 0.5 gives 128 and 1.0 gives 255. It does not clamp, and the mask
// would wrap 1.01 (258) round to 2, so callers must keep the value between 0 and 1.
uint32_t Byte(float v) { return static_cast<uint32_t>(std::lround(v * 255.0f)) & 0xFF; }
// Clamps first and then cuts off the fraction, so 0.5 gives 127 where Byte gives 128. The fog
// colour and the clear colour use this one, while ambient, debug and texture factor colours use
// Byte.
uint32_t TruncByte(float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f) & 0xFF; }

d3d::Matrix ToMatrix(const GETransformation& t) { return DX8ToMatrix(t); }

// Keeps the device's own error code for later inquiry and hands back the engine's general failure,
// 1. Callers return it directly, so the recorded code belongs to the call that has just failed.
long Native(d3d::Result r)
{
    ESRecordNativeError(static_cast<unsigned long>(r));
    return 1;
}

// Works on a copy, so the caller's rectangle stays as it was. The rounding has to come before the
// casts, which would otherwise just cut off the fractions.
d3d::Rect RectOf(const GERectangle& area)
{
    GERectangle r = area;
    r.RoundToNearest();
    d3d::Rect out;
    out.left = static_cast<int32_t>(std::fabs(r.GetLeft()));
    out.top = static_cast<int32_t>(std::fabs(r.GetTop()));
    out.right = static_cast<int32_t>(std::fabs(r.GetRight()));
    out.bottom = static_cast<int32_t>(std::fabs(r.GetBottom()));
    return out;
}

} // namespace

// ====================================================================== life

DX8Rasterizer::DX8Rasterizer(const UWideString& name) : GERasterizer(name) {}

// A record owns its screen, so both are deleted here. The buffers and stream references go first,
// while the screen they were made for still exists.
DX8Rasterizer::~DX8Rasterizer()
{
    for (DX8RScreen* s : mDXScreens) {
        ReleaseDynamicBuffers(*s);
        ReleaseStreams(*s, true);
        delete s->mScreen;
        delete s;
    }
    mDXScreens.clear();
}

// The test is for equality, not for "at least": a rasterizer that does not require hardware
// transform and lighting turns down adapters that have it, just as one that requires it turns down
// those without.
bool DX8Rasterizer::AcceptsAdapter(const d3d::Caps& caps) const
{
    const bool tnl = (caps.devCaps & d3d::DevCaps::HwTransformAndLight) != 0;
    return tnl == RequiresHardwareTnL();
}

long DX8Rasterizer::Activate() { return GERasterizer::Activate(); }

d3d::MonitorHandle DX8Rasterizer::sPrimaryMonitor = 0;

void DX8Rasterizer::ConvertToD3DMatrix(const GETransformation& transformation, d3d::Matrix& matrix)
{
    matrix = DX8ToMatrix(transformation);
}

// The result is kept for the whole process, so the search runs until it has succeeded once. If no
// monitor carries the primary flag, the handle stays 0 and the next call searches again. The
// callback returns true to go on and false to stop at the first match.
void DX8Rasterizer::FindPrimaryMonitor()
{
    if (sPrimaryMonitor != 0) return;
    d3d::EnumerateMonitors([](d3d::MonitorHandle monitor) {
        d3d::MonitorInfo info;
        if (!d3d::GetMonitorInfo(monitor, info) || (info.flags & d3d::MonitorFlag::Primary) == 0) return true;
        sPrimaryMonitor = monitor;
        return false;
    });
}

// Result 9 stands until one adapter has passed three tests: its capabilities can be read, it has
// all required bits, and AcceptsAdapter takes it. Each adapter that passes becomes a screen, so
// screen numbers count accepted adapters and can differ from adapter numbers: if adapter 0 is
// refused, adapter 1 is screen 0.
long DX8Rasterizer::ActivateRasterizer(unsigned long requiredBits)
{
    long result = 9;
    FindPrimaryMonitor();
    // Hardware rasterisation is demanded whatever the caller asks for, so an adapter that lacks it
    // is never offered.
    const uint32_t required = static_cast<uint32_t>(requiredBits) | d3d::DevCaps::HwRasterization;
    d3d::Display* display = d3d::CreateDisplay(d3d::kSdkVersion);
    if (display == nullptr) return result;
    const uint32_t count = display->GetAdapterCount();
    for (uint32_t adapter = 0; adapter < count; ++adapter) {
        DX8HardwareTweakSettings tweaks;
        d3d::Caps caps;
        if (d3d::Failed(GetAdjustedDeviceCaps(display, adapter, tweaks, caps))) continue;
        if ((caps.devCaps & required) != required) continue;
        if (!AcceptsAdapter(caps)) continue;
        AddValidScreen(MakeScreen(display, adapter));
        result = 0;
    }
    display->Release();
    return result;
}

DX8Screen* DX8Rasterizer::MakeScreen(d3d::Display* display, uint32_t adapter) { return new DX8Screen(display, adapter); }

// Records are added in step with the base's screens, because both lists are addressed by the same
// screen number. The first record becomes current at once and gives way when the chosen one
// arrives: with screen ID 2, record 0 is current until the third is added, as 3 equals 2 + 1.
long DX8Rasterizer::AddValidScreen(GEScreen* screen)
{
    auto* record = new DX8RScreen(static_cast<DX8Screen*>(screen));
    mDXScreens.push_back(record);
    if (mCurrentDXScreen == nullptr || mDXScreens.size() == GetScreenID() + 1) mCurrentDXScreen = record;
    return GERasterizer::AddValidScreen(screen);
}

// The number is read back from the base instead of trusting the argument, so the current record
// follows what the base really kept. A number without a record leaves the current one in place.
void DX8Rasterizer::SetScreenID(unsigned long id)
{
    GERasterizer::SetScreenID(id);
    if (GetScreenID() < mDXScreens.size()) mCurrentDXScreen = mDXScreens[GetScreenID()];
}

// Does the destructor's work while the rasterizer lives on, so it must also clear the current
// record, which would otherwise point at deleted memory. The cull state is shared by all screens
// and is marked unknown so that the next SetCulling reaches the devices made later.
long DX8Rasterizer::Deactivate()
{
    for (DX8RScreen* s : mDXScreens) {
        ReleaseDynamicBuffers(*s);
        ReleaseStreams(*s, true);
        delete s->mScreen;
        delete s;
    }
    mDXScreens.clear();
    mCurrentDXScreen = nullptr;
    mCullState = kDX8Unknown;
    return GERasterizer::Deactivate();
}

// Maps shader numbers to what the device takes: a vertex format code for the fixed pipeline or the
// handle of a loaded shader, with 0 for "not loaded". It wipes the whole table, so it has to run
// before LoadVertexShaders. Vertex types 0 to 5 must each have a layout, as the pointer is used
// unchecked.
void DX8Rasterizer::SetupVertexShaderTable(DX8RScreen& s)
{
    std::fill(std::begin(s.mVertexShaders), std::end(s.mVertexShaders), 0u);
    // Shader 0 is the fixed-function path. Its format code must stay the same as the one
    // CreateDynamicBuffers gives the quad vertex buffer, because array geometry is drawn from that
    // buffer with shader 0.
    s.mVertexShaders[0] = 0x4D2;
    for (unsigned long type = 0; type < 6; ++type) {
        const DX8VertexLayout* layout = DX8GetVertexLayout(type);
        s.mVertexShaders[layout->shaderId] = layout->fvf;
    }
    s.mCurrentDeviceShader = kDX8Unknown;
}

// Runs on activation and again after a device reset, since a reset puts the device's states back
// to their defaults. It needs the device to be in place.
void DX8Rasterizer::ApplyFixedDeviceStates(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    SetRS(s, RS::ZBias, 0);
    SetRS(s, RS::SpecularEnable, 0);
    SetRS(s, RS::Clipping, 0);
    // Normals are brought back to unit length after the world transform; without this a scaled
    // transform would change the brightness of lit surfaces.
    SetRS(s, RS::NormalizeNormals, 1);
    SetRS(s, RS::LocalViewer, 0);
    // Fog is worked out per vertex and linearly between a start and an end, so table fog is
    // switched off. SetFogRange supplies the two distances.
    SetRS(s, RS::FogTableMode, d3d::FogMode::None);
    SetRS(s, RS::RangeFogEnable, 0);
    // Render states take 32-bit integers, so a float is handed over as its bit pattern: 1.0 goes
    // as 0x3F800000, not as 1.
    SetRS(s, RS::FogDensity, d3d::FloatBits(1.0f));
    SetRS(s, RS::FogVertexMode, d3d::FogMode::Linear);
    s.mFogVertexMode = d3d::FogMode::Linear;
    SetRS(s, RS::SpecularMaterialSource, d3d::MaterialSource::Material);
    SetRS(s, RS::EmissiveMaterialSource, d3d::MaterialSource::Material);
    // The kept texture factor has to be sent here. SetTFactor would skip the same values because
    // its record already holds them, and the device would stay at its default.
    SetRS(s, RS::TextureFactor,
          d3d::PackArgb(static_cast<uint32_t>(s.mTFactorAlpha * 255.0f), static_cast<uint32_t>(s.mTFactorColor.GetRed() * 255.0f),
                        static_cast<uint32_t>(s.mTFactorColor.GetGreen() * 255.0f),
                        static_cast<uint32_t>(s.mTFactorColor.GetBlue() * 255.0f)));
}

// Puts values into the copies that no ordinary request equals, so the comparisons in the setters
// fail and the next call reaches the device. Colour parts and fog distances of -1 play the same
// part as the unknown marker.
void DX8Rasterizer::ResetCachedStates(DX8RScreen& s)
{
    s.mZEnable = kDX8Unknown;
    s.mSrcBlend = kDX8Unknown;
    s.mDestBlend = kDX8Unknown;
    s.mAmbientColor = kDX8Unknown;
    s.mZWriteEnable = 1;
    s.mAlphaBlendEnable = 1;
    s.mMaxTexCoordIndex = 0;
    s.mFogColor = GEColor(-1.0f, -1.0f, -1.0f);
    s.mFogStart = s.mFogEnd = -1.0f;
}

// Replaces each stage's copy with a fresh one and sends the states that have a fixed starting
// value. The bump matrix starts as the identity, with luminance scale 1 and offset 0. Coordinate
// index and anisotropy go to both the device and the copy, so those two agree from the start.
// RestoreScreen passes false for unbind, as its earlier SetTexture(nullptr) has already let go of
// the textures.
void DX8Rasterizer::ResetStageCaches(DX8RScreen& s, bool unbind)
{
    for (uint32_t i = 0; i < 8; ++i) {
        s.mStages[i] = StageCache{};
        if (unbind) s.mDevice->SetTexture(i, nullptr);
        s.mDevice->SetTextureStageState(i, TSS::BumpEnvMat00, d3d::FloatBits(1.0f));
        s.mDevice->SetTextureStageState(i, TSS::BumpEnvMat01, d3d::FloatBits(0.0f));
        s.mDevice->SetTextureStageState(i, TSS::BumpEnvMat10, d3d::FloatBits(0.0f));
        s.mDevice->SetTextureStageState(i, TSS::BumpEnvMat11, d3d::FloatBits(1.0f));
        s.mDevice->SetTextureStageState(i, TSS::BumpEnvLScale, d3d::FloatBits(1.0f));
        s.mDevice->SetTextureStageState(i, TSS::BumpEnvLOffset, d3d::FloatBits(0.0f));
        s.mDevice->SetTextureStageState(i, TSS::TexCoordIndex, i);
        s.mDevice->SetTextureStageState(i, TSS::MaxAnisotropy, 1);
        s.mStages[i].coordIndex = i;
        s.mStages[i].maxAnisotropy = 1;
    }
}

void DX8Rasterizer::ApplyDefaultStates(unsigned long screen, bool)
{
    // Every state is first marked different from its default in the base's
    // record, so that each setter reaches the device (after a reset the
    // device holds these values already; sending them again is harmless).
    ResetScreenStates(screen);
}

// The order matters throughout: the device comes first, then the ring buffers, then the
// capabilities, which size the stream table, then the tables and copies, and last the shaders and
// default states. Result 9 means there is no device or a ring buffer could not be made, and 1 that
// the first stream could not be bound.
long DX8Rasterizer::ActivateScreen(unsigned long quality, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    const GEVideoMode& mode = s.mScreen->GetCapturedVideoMode();
    s.mDevice = s.mScreen->GetD3DDevice();
    if (s.mDevice == nullptr) return 9;
    s.mViewport = d3d::Viewport{0, 0, static_cast<uint32_t>(mode.mWidth), static_cast<uint32_t>(mode.mHeight), 0.0f, 1.0f};
    s.mDevice->SetViewport(s.mViewport);
    ApplyFixedDeviceStates(screen);
    SetMouseBoundingRectangle(GERectangle(GE2DPoint(0.0f, 0.0f), GE2DPoint(static_cast<float>(mode.mWidth),
                                                                            static_cast<float>(mode.mHeight))),
                              screen);
    RemoveAllLights(screen);
    ProbeVertexProcessing(screen);
    const long created = CreateDynamicBuffers(screen);
    if (created != 0) return created;
    ReleaseStreams(s, true);

    long result = 0;
    DX8HardwareTweakSettings& tweaks = s.mScreen->GetHardwareTweakSettings();
    if (d3d::Succeeded(GetAdjustedDeviceCaps(s.mScreen->GetD3DObject(), s.mScreen->GetAdapterIndex(), tweaks, s.mCaps))) {
        // SetStreamSource quietly ignores streams beyond this table, so it must have its size
        // before the quad buffer is bound just below.
        s.mStreams.assign(s.mCaps.maxStreams, StreamBinding{nullptr, 0, false});
        SetupVertexShaderTable(s);
        if (SetStreamSource(0, static_cast<d3d::VertexBuffer*>(s.mDynamic[kDX8QuadVB].buffer), 64, screen) != 0)
            return 1;
        // Marked unknown so that the first SetVertexShader is not taken for a repeat of the shader
        // used before this activation.
        Record(screen)->mVertexShader = kDX8Unknown;
        s.mDirtyRectangleSupport = true;
        // The copies must be reset before DetermineGraphicsCaps, which itself calls SetTexture and
        // SetBlending and would otherwise compare with values from an earlier device.
        ResetCachedStates(s);
        ResetStageCaches(s, true);
        DetermineGraphicsCaps(screen);
        LoadVertexShaders(quality, screen);
        StartVertexProcessing(screen);
        LoadPixelShaders(quality, screen);
        Screen* r = Record(screen);
        // The record holds a reference to its current texture. It is given back directly here, as
        // the stages have already been unbound above.
        if (r->mCurrentTexture != nullptr) r->mCurrentTexture->Dereference();
        r->mCurrentTexture = nullptr;
        r->mTextureSet = false;
        r->mScreenActivated = true;
        mCullState = kDX8Unknown;
        ApplyDefaultStates(screen, false);
        // Both flags are set so that Set3DMode cannot return early and really sends its matrices
        // to the new device.
        s.mIn3DMode = false;
        s.mTransformsDirty = true;
        Set3DMode(screen);
        // The fonts, models, terrain and shadow volumes hear of the screen last, when the device,
        // its shaders and its states are ready for them to use.
        NotifyInterfaceManagers(screen, &GERasterizerInterface::OnActivateScreen);
        ActivateScreenMouse(screen);
    }
    if (result == 0) InitializeGammaRamp(screen);
    return result;
}

namespace {

// Uses Find as a plain walk: the callback returns false for each owner, so the search never counts
// as finished. Owners without an interface map are passed over, and VisitInterface picks the
// interfaces that belong to this rasterizer and screen. The event is called through a member
// pointer, so a virtual one reaches the override of the actual interface.
template <typename Manager>
void NotifyManager(Manager* manager, const void* rasterizer, unsigned long screen,
                   void (GERasterizerInterface::*event)())
{
    if (manager == nullptr) return;
    manager->Find([&](auto* owner) {
        if (auto* map = owner->GetInterfaceMap(); map != nullptr)
            map->VisitInterface(rasterizer, screen, [&](GERasterizerInterface* i) { (i->*event)(); });
        return false;
    });
}

} // namespace

// These four kinds of object keep device buffers of their own. Another kind that does so has to be
// added here, or it would never learn that the device was lost or is going away.
void DX8Rasterizer::NotifyInterfaceManagers(unsigned long screen, void (GERasterizerInterface::*event)())
{
    NotifyManager(GEFont::GetInterfaceManager(), this, screen, event);
    NotifyManager(GEModel::GetInterfaceManager(), this, screen, event);
    NotifyManager(GETerrainMesh::GetInterfaceManager(), this, screen, event);
    NotifyManager(GEShadowVolume::GetInterfaceManager(), this, screen, event);
}

// Undoes ActivateScreen while the device is still usable. Interfaces let go of their buffers
// first, and shader 0 is selected before the shaders are unloaded so that none is removed while in
// use. With no device it returns at once, so a second call does nothing.
void DX8Rasterizer::DeactivateScreen(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return;
    // A gamma of 1 sends the ramp the device had at activation, so the display does not keep the
    // game's brightness.
    SetGammaRamp(1.0f, screen);
    RemoveAllLights(screen);
    NotifyInterfaceManagers(screen, &GERasterizerInterface::OnDeactivateScreen);
    SetTexture(nullptr, screen);
    UnloadMousePointers(screen);
    SetVertexShader(0, screen);
    SetPixelShader(0, screen);
    UnloadPixelShaders(screen);
    UnloadVertexShaders(screen);
    ReleaseStreams(s, true);
    SetIndices(nullptr, 0, screen);
    // SetIndices has normally cleared this already. If the device refused the call, the old buffer
    // is still recorded and its reference is given back here.
    if (s.mIndices != nullptr) s.mIndices->Release();
    s.mIndices = nullptr;
    s.mIndicesKnown = false;
    ReleaseDynamicBuffers(s);
    Record(screen)->mScreenActivated = false;
    // This comes last because SetTexture, SetIndices, the shader setters and RemoveLight all test
    // the pointer and would skip their device calls without it.
    s.mDevice = nullptr;
}

// Any failure counts as lost, including the state in which the device could already be reset.
// Result 7 covers that and a screen without a device; 0 means drawing can go on.
long DX8Rasterizer::TestIfScreenIsLost(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return 7;
    return d3d::Failed(s.mDevice->TestCooperativeLevel()) ? 7 : 0;
}

// Meant to be called repeatedly until the device comes back. It returns 2 when nothing is lost, 13
// while the device cannot be reset yet, 7 when a step of the rebuilding fails or there is no
// device, and 0 when all is restored.
long DX8Rasterizer::RestoreScreen(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return 7;
    const d3d::Result level = s.mDevice->TestCooperativeLevel();
    if (d3d::Succeeded(level)) return 2;
    if (level != d3d::kErrDeviceNotReset) return 13;

    // Direct3D will not reset a device while resources in its default memory pool are still held.
    // So interfaces, ring buffers, streams, texture and indices are all let go before
    // RestoreSurfaces is called.
    NotifyInterfaceManagers(screen, &GERasterizerInterface::OnLostDevice);
    ReleaseDynamicBuffers(s);
    // The table keeps its length here, since the capabilities that size it are not read again on
    // this path.
    ReleaseStreams(s, false);
    SetTexture(nullptr, screen);
    SetIndices(nullptr, 0, screen);
    if (s.mIndices != nullptr) s.mIndices->Release();
    s.mIndices = nullptr;
    s.mIndicesKnown = false;

    if (s.mScreen->RestoreSurfaces() != 0) return 7;
    s.mDevice->SetViewport(s.mViewport);
    ApplyFixedDeviceStates(screen);
    const GEVideoMode& mode = s.mScreen->GetCapturedVideoMode();
    SetMouseBoundingRectangle(GERectangle(GE2DPoint(0.0f, 0.0f), GE2DPoint(static_cast<float>(mode.mWidth),
                                                                            static_cast<float>(mode.mHeight))),
                              screen);
    RemoveAllLights(screen);
    if (CreateDynamicBuffers(screen) != 0) return 7;
    for (StreamBinding& b : s.mStreams) b = StreamBinding{nullptr, 0, false};
    if (SetStreamSource(0, static_cast<d3d::VertexBuffer*>(s.mDynamic[kDX8QuadVB].buffer), 64, screen) != 0) return 7;
    // The handles in the shader table stay as they are; what becomes unknown is which one the
    // device has selected, so the next SetVertexShader sends it again.
    s.mCurrentDeviceShader = kDX8Unknown;
    Record(screen)->mVertexShader = kDX8Unknown;
    ResetCachedStates(s);
    ResetStageCaches(s, false);
    mCullState = kDX8Unknown;
    ApplyDefaultStates(screen, true);
    // Works as a resend because ResetCachedStates has just marked the ambient colour unknown;
    // otherwise the unchanged colour would be skipped.
    ComputeAmbient(screen);
    s.mIn3DMode = false;
    s.mTransformsDirty = true;
    Set3DMode(screen);
    NotifyInterfaceManagers(screen, &GERasterizerInterface::OnResetDevice);
    SetMouseNormalizedLocation(GE2DPoint(0.5f, 0.5f), screen);
    // The pointer's style is set to the value it already has, to pass it to the restored device
    // once more. This is left out when no pointers are loaded.
    if (!GetMousePointers().empty()) {
        SetMousePointerStyle(GetMousePointerStyle());
        ShowMousePointer(true);
    }
    return 0;
}

// ====================================================================== capabilities

void DX8Rasterizer::DetermineGraphicsCaps(unsigned long screen)
{
    // Needs a fresh copy of the capabilities in the record. The blend mode and stencil flags are
    // cleared before the device is tested, so a screen without a device does not keep old answers.
    if (screen >= mDXScreens.size()) return;
    DX8RScreen& s = DX(screen);
    s.mModulateBlendMode = 0;
    s.mHas16BitStencil = s.mHas32BitStencil = false;
    if (s.mDevice == nullptr) return;
    d3d::AdapterIdentifier id;
    if (d3d::Succeeded(s.mScreen->GetD3DObject()->GetAdapterIdentifier(s.mScreen->GetAdapterIndex(), 0, id)))
        s.mDeviceID = id.deviceId;
    s.mMaxTextureBlendStages = s.mCaps.maxTextureBlendStages;
    s.mMaxSimultaneousTextures = s.mCaps.maxSimultaneousTextures;
    s.mMaxPrimitiveCount = s.mCaps.maxPrimitiveCount;
    s.mMaxAnisotropy = s.mCaps.maxAnisotropy;
    s.mHas16BitStencil = s.mScreen->GetHasStencilBufferFormat(16);
    s.mHas32BitStencil = s.mScreen->GetHasStencilBufferFormat(32);
    SetTexture(nullptr, screen);
    uint32_t passes = 0;
    // Looks for a way to multiply the picture by what is drawn. Source times destination colour
    // plus nothing (8, 0) is mode 1; nothing plus destination times source colour (0, 2) gives the
    // same product and is mode 2; 0 means neither passes. The test leaves its blending set, and
    // ActivateScreen applies the defaults afterwards.
    SetBlending(8, 0, screen);
    if (d3d::Succeeded(s.mDevice->ValidateDevice(passes))) {
        s.mModulateBlendMode = 1;
    } else {
        SetBlending(0, 2, screen);
        s.mModulateBlendMode = d3d::Succeeded(s.mDevice->ValidateDevice(passes)) ? 2 : 0;
    }
    s.mCanDoHardwareTransformAndLight = (s.mCaps.devCaps & d3d::DevCaps::HwTransformAndLight) != 0;
    // Shader versions are coded as 0xFFFE0000 plus the major version times 256 plus the minor. The
    // limit lets 1.0 (0xFFFE0100) and above pass, and refuses 0, which stands for no support.
    // Hardware transform is needed as well.
    s.mCanDoHardwareVertexShaders = s.mCanDoHardwareTransformAndLight && s.mCaps.vertexShaderVersion > 0xFFFE00FFu;
    if (s.mCanDoHardwareVertexShaders) {
        // A third of the free texture memory is allowed for model buffers. It is measured only
        // while the budget is still 0, so a later activation does not measure again when part of
        // that memory is already taken.
        if (s.mTextureMemoryBudget == 0) s.mTextureMemoryBudget = s.mDevice->GetAvailableTextureMem() / 3;
    } else {
        // Without hardware vertex shaders the budget is a fixed 24 MB (24 x 1048576), whatever the
        // adapter reports.
        s.mTextureMemoryBudget = 25165824;
    }
    const uint32_t ps = s.mCaps.pixelShaderVersion;
    s.mCanDoPixelShaders = ps > 0xFFFF00FFu;
    s.mPixelShaderMajor = s.mPixelShaderMinor = 0;
    // The version is found by exact match with 1.0 to 1.4. Any other leaves 0.0 here, even where
    // mCanDoPixelShaders is true, so the two answer different questions.
    for (uint32_t minor = 0; minor <= 4; ++minor)
        if (ps == d3d::PixelShaderVersion(1, minor)) {
            s.mPixelShaderMajor = 1;
            s.mPixelShaderMinor = minor;
        }
    const uint32_t vs = s.mCaps.vertexShaderVersion;
    s.mVertexShaderMajor = s.mVertexShaderMinor = 0;
    // Matched in the same way, with 1.0 and 1.1 as the versions known here.
    for (uint32_t minor = 0; minor <= 1; ++minor)
        if (vs == d3d::VertexShaderVersion(1, minor)) {
            s.mVertexShaderMajor = 1;
            s.mVertexShaderMinor = minor;
        }
}

// Kinds 1 and 3 are totals over all screens, so the screen argument has no effect on them. Kind 2
// is this screen's budget, a limit and not an amount in use. Unknown kinds give 0.
unsigned long DX8Rasterizer::GetMemoryUsed(unsigned long kind, unsigned long screen) const
{
    switch (kind) {
    case 1: return DX8OptimizedModelInterface::GetMemoryUsed();
    case 2: return DX(screen).mTextureMemoryBudget;
    case 3: return DX8ShadowVolumeInterface::GetMemoryUsed();
    default: return 0;
    }
}

// The device judges the states and textures set at this moment, so the caller must set up the
// combination it wants to ask about first. The number of passes the device reports is not looked
// at.
bool DX8Rasterizer::CanDoCurrentState(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return false;
    uint32_t passes = 0;
    const d3d::Result r = s.mDevice->ValidateDevice(passes);
    if (d3d::Failed(r)) {
        ESRecordNativeError(static_cast<unsigned long>(r));
        return false;
    }
    return true;
}

namespace {
// The smallest total and free memory any of the three queries reports.
void QueryVideoMemory(uint32_t adapter, unsigned long& total, unsigned long& available)
{
    // 16 MB serves both as the answer when nothing can be queried and as the mark for "no reading
    // yet". The first reading replaces it and later ones can only lower the result: readings of
    // 64, 32 and 48 MB give 32 MB.
    total = available = 16777216;
    d3d::DisplayDriver* driver = nullptr;
    if (d3d::Failed(d3d::CreateDisplayDriver(adapter + 1, &driver)) || driver == nullptr) return;
    using namespace d3d::SurfaceCaps;
    const uint32_t masks[3] = {LocalVideoMemory | VideoMemory | Device3D | Texture, LocalVideoMemory | VideoMemory | Texture,
                               LocalVideoMemory | VideoMemory | OffscreenPlain};
    for (uint32_t mask : masks) {
        uint32_t t = 0, f = 0;
        // A kind of memory the driver cannot report on is passed over, and the other queries still
        // count.
        if (d3d::Failed(driver->GetAvailableVidMem(mask, t, f))) continue;
        total = std::min<unsigned long>(total == 16777216 ? t : total, t);
        available = std::min<unsigned long>(available == 16777216 ? f : available, f);
    }
    driver->Release();
}
} // namespace

// Returns 0 even when the driver could not be asked; the caller then gets the 16 MB fallback.
long DX8Rasterizer::GetTotalVideoMemory(unsigned long screen, unsigned long& bytes)
{
    unsigned long available = 0;
    QueryVideoMemory(DX(screen).mScreen->GetAdapterIndex(), bytes, available);
    return 0;
}

long DX8Rasterizer::GetAvailableVideoMemory(unsigned long screen, unsigned long& bytes)
{
    unsigned long total = 0;
    QueryVideoMemory(DX(screen).mScreen->GetAdapterIndex(), total, bytes);
    return 0;
}

// Tests the one bit of the capability mask that belongs to the translated operation. An operation
// outside the engine's range is translated to Disable, so the answer is then about Disable.
bool DX8Rasterizer::GetCanDoTextureOp(unsigned long op, unsigned long screen)
{
    if (screen >= mDXScreens.size()) return false;
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return false;
    return (s.mCaps.textureOpCaps & d3d::TexOp::CapBit(TexOpOf(op))) != 0;
}

// The answer depends on the colour depth of the captured mode: 16-bit modes use the 16-bit stencil
// result, 32-bit modes the 32-bit one, and any other depth counts as having none.
bool DX8Rasterizer::GetCanStencilBuffer(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    const unsigned long bits = s.mScreen->GetCapturedVideoMode().mBitsPerPixel;
    return bits == 16 ? s.mHas16BitStencil : bits == 32 ? s.mHas32BitStencil : false;
}

void DX8Rasterizer::GetPixelShaderSupportVersion(unsigned long screen, unsigned long& major, unsigned long& minor)
{
    major = DX(screen).mPixelShaderMajor;
    minor = DX(screen).mPixelShaderMinor;
}

void DX8Rasterizer::GetVertexShaderSupportVersion(unsigned long screen, unsigned long& major, unsigned long& minor)
{
    major = DX(screen).mVertexShaderMajor;
    minor = DX(screen).mVertexShaderMinor;
}

// ====================================================================== states

#define DX8_SIMPLE_STATE(Setter, Getter, State, Value)                           \
    void DX8Rasterizer::Setter(unsigned long v, unsigned long screen)            \
    {                                                                            \
        if (Getter(screen) == v) return;                                         \
        DX8RScreen& s = DX(screen);                                              \
        if (s.mDevice == nullptr) return;                                        \
        if (d3d::Succeeded(s.mDevice->SetRenderState(State, Value)))             \
            GERasterizer::Setter(v, screen);                                     \
    }

// All setters made from this macro work alike. A value equal to the base's record is skipped, and
// the base is told of a new one only after the device has accepted it. After a failure, or with no
// device, the record keeps the old value, so the same request is tried again next time.
DX8_SIMPLE_STATE(SetAlphaTesting, GetAlphaTesting, RS::AlphaTestEnable, static_cast<uint32_t>(v))
DX8_SIMPLE_STATE(SetAlphaTestingCompareState, GetAlphaTestingCompareState, RS::AlphaFunc, CompareOf(v))
DX8_SIMPLE_STATE(SetDithering, GetDithering, RS::DitherEnable, v == 1 ? 1u : 0u)
DX8_SIMPLE_STATE(SetDrawStyle, GetDrawStyle, RS::FillMode,
                 v == 0 ? d3d::Fill::Solid : v == 1 ? d3d::Fill::Wireframe : v == 2 ? d3d::Fill::Point : 0u)
DX8_SIMPLE_STATE(SetFog, GetFog, RS::FogEnable, v == 1 ? 1u : 0u)
DX8_SIMPLE_STATE(SetShading, GetShading, RS::ShadeMode, v == 1 ? d3d::Shade::Gouraud : d3d::Shade::Flat)
DX8_SIMPLE_STATE(SetSpecular, GetSpecular, RS::SpecularEnable, v == 1 ? 1u : 0u)
DX8_SIMPLE_STATE(SetStencilBufferCompareState, GetStencilBufferCompareState, RS::StencilFunc, CompareOf(v))
DX8_SIMPLE_STATE(SetStencilBufferOperationFail, GetStencilBufferOperationFail, RS::StencilFail, StencilOpOf(v))
DX8_SIMPLE_STATE(SetStencilBufferOperationPass, GetStencilBufferOperationPass, RS::StencilPass, StencilOpOf(v))
DX8_SIMPLE_STATE(SetStencilBufferOperationZFail, GetStencilBufferOperationZFail, RS::StencilZFail, StencilOpOf(v))
DX8_SIMPLE_STATE(SetStencilBufferState, GetStencilBufferState, RS::StencilEnable, v == 1 ? 1u : 0u)
DX8_SIMPLE_STATE(SetStencilBufferValueMask, GetStencilBufferValueMask, RS::StencilMask, static_cast<uint32_t>(v))
DX8_SIMPLE_STATE(SetStencilBufferValueReference, GetStencilBufferValueReference, RS::StencilRef,
                 static_cast<uint32_t>(v))
DX8_SIMPLE_STATE(SetStencilBufferValueWriteMask, GetStencilBufferValueWriteMask, RS::StencilWriteMask,
                 static_cast<uint32_t>(v))
DX8_SIMPLE_STATE(SetZCompare, GetZCompare, RS::ZFunc, CompareOf(v))
#undef DX8_SIMPLE_STATE

void DX8Rasterizer::SetAlphaTestingRefValue(float v, unsigned long screen)
{
    if (GetAlphaTestingRefValue(screen) == v) return;
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return;
    // The device compares alpha in steps of 1/255, so the reference is scaled and cut off: 0.5
    // becomes 127. As with the simple states, the value is recorded only when the device took it.
    if (d3d::Succeeded(s.mDevice->SetRenderState(RS::AlphaRef, static_cast<uint32_t>(v * 255.0f))))
        GERasterizer::SetAlphaTestingRefValue(v, screen);
}

// Unlike the simple states, this one is recorded even without a device or when the device refuses
// it.
void DX8Rasterizer::SetLighting(unsigned long v, unsigned long screen)
{
    if (GetLighting(screen) == v) return;
    DX8RScreen& s = DX(screen);
    if (s.mDevice != nullptr) s.mDevice->SetRenderState(RS::Lighting, v == 1 ? 1u : 0u);
    GERasterizer::SetLighting(v, screen);
}

// One request covers three device states, each compared with its own copy, so a change of one
// factor costs one call. A pair equal to the base's record returns before the copies are looked
// at.
void DX8Rasterizer::SetBlending(unsigned long source, unsigned long destination, unsigned long screen)
{
    unsigned long src = 0, dst = 0;
    GetBlending(src, dst, screen);
    if (src == source && dst == destination) return;
    DX8RScreen& s = DX(screen);
    if (s.mDevice != nullptr) {
        // Source One with destination Zero just overwrites, so blending can be switched off for
        // it. Any other pair, such as 4 and 5 for ordinary transparency, needs it on.
        const uint32_t enable = source == 1 && destination == 0 ? 0u : 1u;
        if (enable != s.mAlphaBlendEnable && d3d::Succeeded(s.mDevice->SetRenderState(RS::AlphaBlendEnable, enable)))
            s.mAlphaBlendEnable = enable;
        // The copies hold the engine's number and not the device's, so the comparison is made
        // before BlendOf adds its 1.
        if (source != s.mSrcBlend && d3d::Succeeded(s.mDevice->SetRenderState(RS::SrcBlend, BlendOf(source))))
            s.mSrcBlend = static_cast<uint32_t>(source);
        if (destination != s.mDestBlend &&
            d3d::Succeeded(s.mDevice->SetRenderState(RS::DestBlend, BlendOf(destination))))
            s.mDestBlend = static_cast<uint32_t>(destination);
    }
    GERasterizer::SetBlending(source, destination, screen);
}

// Culling belongs to the rasterizer and not to a screen, so one call sets it on all devices that
// exist. A screen activated later misses it, which is why ActivateScreen and RestoreScreen mark
// the state unknown.
void DX8Rasterizer::SetCulling(unsigned long v)
{
    if (mCullState != v) {
        const uint32_t mode = v == 1 ? d3d::Cull::CW : v == 2 ? d3d::Cull::CCW : d3d::Cull::None;
        for (DX8RScreen* s : mDXScreens)
            if (s->mDevice != nullptr) s->mDevice->SetRenderState(RS::CullMode, mode);
        mCullState = static_cast<uint32_t>(v);
    }
    GERasterizer::SetCulling(v);
}

void DX8Rasterizer::SetDebugColor(const GEColor& c)
{
    mDebugColor = d3d::PackArgb(255, Byte(c.GetRed()), Byte(c.GetGreen()), Byte(c.GetBlue()));
}

// The comparison is with the last colour the device accepted, but the base gets the new colour in
// any case. A colour set before activation is therefore kept by the base.
void DX8Rasterizer::SetFogColor(const GEColor& c, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (s.mDevice != nullptr && c != s.mFogColor) {
        if (d3d::Succeeded(s.mDevice->SetRenderState(
                RS::FogColor, d3d::PackArgb(255, TruncByte(c.GetRed()), TruncByte(c.GetGreen()), TruncByte(c.GetBlue())))))
            s.mFogColor = c;
    }
    GERasterizer::SetFogColor(c, screen);
}

// Sends the range twice: as render states for the fixed pipeline and as constant 22 for vertex
// shaders. The constant is written only if the device took a new distance.
void DX8Rasterizer::SetFogRange(float start, float end, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    bool changed = false;
    if (s.mDevice != nullptr) {
        if (start != s.mFogStart && d3d::Succeeded(s.mDevice->SetRenderState(RS::FogStart, d3d::FloatBits(start)))) {
            s.mFogStart = start;
            changed = true;
        }
        if (end != s.mFogEnd && d3d::Succeeded(s.mDevice->SetRenderState(RS::FogEnd, d3d::FloatBits(end)))) {
            s.mFogEnd = end;
            changed = true;
        }
    }
    // The base must know the new range before the attributes are read back below, since the scale
    // and value for the constant come from it.
    GERasterizer::SetFogRange(start, end, screen);
    if (changed) {
        GERFogAttributes fog;
        GetFogAttributes(fog, screen);
        float c[4] = {start, end, fog.mScale, fog.mValue};
        GERasterizer::SetVertexShaderConstant(22, c, 1, screen);
    }
}

void DX8Rasterizer::SetFogValue(float value, unsigned long screen)
{
    // The test is written the other way round so that a value that is not a number also fails it
    // and becomes 0; a plain "less than 0" would let it through.
    if (!(value >= 0.0f)) value = 0.0f;
    value = std::min(value, 1.0f);
    GERFogAttributes fog;
    GetFogAttributes(fog, screen);
    // The order start, end, scale, value must stay the same as in SetFogRange, because both write
    // the whole of constant 22.
    float c[4] = {fog.mStart, fog.mEnd, fog.mScale, value};
    GERasterizer::SetVertexShaderConstant(22, c, 1, screen);
    GERasterizer::SetFogValue(value, screen);
}

void DX8Rasterizer::SetPixelShader(unsigned long id, unsigned long screen)
{
    // The unknown marker does not go to the device. It just spoils the record, so the next real
    // number is not mistaken for a repeat.
    if (id == kDX8Unknown) {
        GERasterizer::SetPixelShader(id, screen);
        return;
    }
    // Numbers from 256 up lie outside the table and are ignored without an error.
    if (GetPixelShader(screen) == id || id >= 256) return;
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return;
    if (const d3d::Result r = s.mDevice->SetPixelShader(s.mPixelShaders[id]); d3d::Failed(r)) {
        ESRecordNativeError(static_cast<unsigned long>(r));
        return;
    }
    GERasterizer::SetPixelShader(id, screen);
}

// Two things are tracked: the engine's shader number and the device handle it stands for. If a new
// number leads to the handle already selected, only the record changes. After a failure both keep
// their old values.
void DX8Rasterizer::SetVertexShader(unsigned long id, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (id == kDX8Unknown) {
        GERasterizer::SetVertexShader(id, screen);
        return;
    }
    // A matching number is not enough: after a restore the record may look right while the device
    // has lost its selection, so the handle must be known too.
    if (GetVertexShader(screen) == id && s.mCurrentDeviceShader != kDX8Unknown) return;
    if (s.mDevice == nullptr || id >= 384) return;
    const uint32_t handle = s.mVertexShaders[id];
    // Nothing is changed, so the shader selected before stays active and GetVertexShader still
    // names it.
    if (handle == 0) return; // not loaded
    if (handle != s.mCurrentDeviceShader) {
        if (const d3d::Result r = s.mDevice->SetVertexShader(handle); d3d::Failed(r)) {
            ESRecordNativeError(static_cast<unsigned long>(r));
            return;
        }
        s.mCurrentDeviceShader = handle;
    }
    GERasterizer::SetVertexShader(id, screen);
}

// For a source other than 0, diffuse and ambient light take their colour from the vertices; for 0
// they take it from the material. The value is recorded when the last of the calls, the one for
// diffuse, succeeds.
void DX8Rasterizer::SetShadingColorSource(unsigned long v, unsigned long screen)
{
    if (GetShadingColorSource(screen) == v) return;
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return;
    if (v != 0) {
        d3d::Material m;
        m.diffuse = m.ambient = d3d::ColorValue{1, 1, 1, 1};
        s.mDevice->SetMaterial(m);
        s.mDevice->SetRenderState(RS::ColorVertex, 1);
        s.mDevice->SetRenderState(RS::AmbientMaterialSource, d3d::MaterialSource::Color1);
    } else {
        s.mDevice->SetRenderState(RS::ColorVertex, 0);
        s.mDevice->SetRenderState(RS::AmbientMaterialSource, d3d::MaterialSource::Material);
    }
    if (d3d::Succeeded(s.mDevice->SetRenderState(RS::DiffuseMaterialSource,
                                                 v != 0 ? d3d::MaterialSource::Color1 : d3d::MaterialSource::Material)))
        GERasterizer::SetShadingColorSource(v, screen);
}

void DX8Rasterizer::SetZBuffer(unsigned long v, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (GetZBuffer(screen) != v && s.mDevice != nullptr) {
        // Bit 0 asks for testing and writing, bit 1 for testing alone. So 1 gives test and write,
        // 2 gives test without write, and 0 turns both off. This is how transparent surfaces can
        // be hidden by solid ones without hiding each other.
        const uint32_t enable = (v & 3) != 0 ? 1u : 0u;
        const uint32_t write = (v & 1) != 0 ? 1u : 0u;
        if (enable != s.mZEnable && d3d::Succeeded(s.mDevice->SetRenderState(RS::ZEnable, enable))) s.mZEnable = enable;
        if (write != s.mZWriteEnable && d3d::Succeeded(s.mDevice->SetRenderState(RS::ZWriteEnable, write)))
            s.mZWriteEnable = write;
    }
    GERasterizer::SetZBuffer(v, screen);
}

// Colour and alpha share one device value, so a change of either sends both. They are kept even
// without a device, and ApplyFixedDeviceStates sends them when the screen is activated.
void DX8Rasterizer::SetTFactor(const GEColor& c, float alpha, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (c == s.mTFactorColor && alpha == s.mTFactorAlpha) return;
    if (s.mDevice != nullptr)
        s.mDevice->SetRenderState(RS::TextureFactor,
                                  d3d::PackArgb(Byte(alpha), Byte(c.GetRed()), Byte(c.GetGreen()), Byte(c.GetBlue())));
    s.mTFactorColor = c;
    s.mTFactorAlpha = alpha;
}

void DX8Rasterizer::SetTFactorAlpha(float alpha, unsigned long screen) { SetTFactor(DX(screen).mTFactorColor, alpha, screen); }
void DX8Rasterizer::SetTFactorColor(const GEColor& c, unsigned long screen) { SetTFactor(c, DX(screen).mTFactorAlpha, screen); }

void DX8Rasterizer::ComputeAmbient(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    const GEColor& c = GetComputedAmbientColor();
    const uint32_t packed = d3d::PackArgb(255, Byte(c.GetRed()), Byte(c.GetGreen()), Byte(c.GetBlue()));
    // The second half of the test covers a packed colour whose bits equal the unknown marker:
    // equality would then prove nothing, so the colour is sent again.
    if (s.mDevice == nullptr || (packed == s.mAmbientColor && s.mAmbientColor != kDX8Unknown)) return;
    if (d3d::Failed(s.mDevice->SetRenderState(RS::Ambient, packed))) return;
    s.mAmbientColor = packed;
    // Shaders get the ambient colour and its complement as ready constants, 23 and 24 for vertices
    // and 3 and 4 for pixels. An ambient red of 0.25 gives 0.75 in the second.
    const GEColor inverse(1.0f - c.GetRed(), 1.0f - c.GetGreen(), 1.0f - c.GetBlue());
    GERasterizer::SetVertexShaderConstant(23, c, screen);
    GERasterizer::SetVertexShaderConstant(24, inverse, screen);
    GERasterizer::SetPixelShaderConstant(3, c, screen);
    GERasterizer::SetPixelShaderConstant(4, inverse, screen);
}

// The base goes first here and in the two methods below, because ComputeAmbient reads the combined
// colour back from it.
void DX8Rasterizer::SetAmbientColor(const GEColor& c, unsigned long screen)
{
    GERasterizer::SetAmbientColor(c, screen);
    ComputeAmbient(screen);
}
void DX8Rasterizer::SetAmbientIntensity(float v, unsigned long screen)
{
    GERasterizer::SetAmbientIntensity(v, screen);
    ComputeAmbient(screen);
}
void DX8Rasterizer::SetAmbientIntensityModifier(float v, unsigned long screen)
{
    GERasterizer::SetAmbientIntensityModifier(v, screen);
    ComputeAmbient(screen);
}

void DX8Rasterizer::SetViewport(const GEViewport& viewport, unsigned long screen)
{
    GERasterizer::SetViewport(viewport, screen);
    DX8RScreen& s = DX(screen);
    GERectangle r = viewport.GetViewRectangle();
    r.RoundToNearest();
    float minZ = 0.0f, maxZ = 1.0f;
    viewport.GetDepthRange(minZ, maxZ);
    // A negative float must not be cast to an unsigned number, as the result is undefined, so
    // position and size are held at 0 or above first.
    s.mViewport = d3d::Viewport{static_cast<uint32_t>(std::max(0.0f, r.GetLeft())),
                                static_cast<uint32_t>(std::max(0.0f, r.GetTop())),
                                static_cast<uint32_t>(std::max(0.0f, r.GetRight() - r.GetLeft())),
                                static_cast<uint32_t>(std::max(0.0f, r.GetBottom() - r.GetTop())), minZ, maxZ};
    if (s.mDevice != nullptr) s.mDevice->SetViewport(s.mViewport);
    // Both projections depend on the viewport. The flag makes the next Set3DMode or Set2DMode
    // rebuild its matrices even if that mode is already set.
    s.mTransformsDirty = true;
}

// Needed before drawing in world space. It returns at once when the mode is set and nothing has
// changed, so draw calls can make it each time at little cost. Result 9 means there is no device.
long DX8Rasterizer::Set3DMode(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return 9;
    if (s.mIn3DMode && !s.mTransformsDirty) return 0;
    const GEViewport& vp = Record(screen)->mViewport;
    // The engine's camera space has y forward and z up; the device's view
    // space has z forward and y up.
    GETransformation swap;
    float* m = swap.GetData();
    // These four elements exchange y and z and leave x alone: the camera-space point (1, 2, 3)
    // becomes (1, 3, 2) for the device.
    m[5] = 0.0f;
    m[6] = 1.0f;
    m[9] = 1.0f;
    m[10] = 0.0f;
    // Row vectors: a world point goes through the camera inverse, then the
    // axis swap, then the projection (a.MultiplyFully(b) is b x a).
    GETransformation view;
    swap.MultiplyFully(vp.GetCameraInverse(), view);
    s.mDevice->SetTransform(d3d::TransformType::View, ToMatrix(view));
    // The product is kept as well as sent in parts: vertex shaders do not see the device's
    // transforms, so PrepareVertexBuffer loads this matrix into their constants.
    vp.GetProjection().MultiplyFully(view, s.mViewProjection);
    s.mDevice->SetTransform(d3d::TransformType::Projection, ToMatrix(vp.GetProjection()));
    s.mTransformsDirty = false;
    s.mIn3DMode = true;
    if (GetZBuffer(screen) != 0 && s.mZEnable != 1 && d3d::Succeeded(s.mDevice->SetRenderState(RS::ZEnable, 1)))
        s.mZEnable = 1;
    return 0;
}

// Sets the device up for vertices given in viewport pixels, with y pointing down. The mode stays
// until Set3DMode is called. mViewProjection is left alone and still holds the last 3D matrices.
long DX8Rasterizer::Set2DMode(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return 9;
    if (!s.mIn3DMode && !s.mTransformsDirty) return 0;
    s.mDevice->SetRenderState(RS::Clipping, 1);
    s.mDevice->SetTransform(d3d::TransformType::World, d3d::Matrix::Identity());
    s.mDevice->SetTransform(d3d::TransformType::View, d3d::Matrix::Identity());
    d3d::Matrix p;
    // Maps pixels to the range -1 to 1. With an 800 x 600 viewport, (0, 0) goes to (-1, 1), (400,
    // 300) to (0, 0) and (800, 600) to (1, -1). The lower limit of 1 avoids a division by zero for
    // an empty viewport.
    p.m[0][0] = 2.0f / static_cast<float>(std::max(1u, s.mViewport.width));
    p.m[1][1] = -2.0f / static_cast<float>(std::max(1u, s.mViewport.height));
    p.m[3][0] = -1.0f;
    p.m[3][1] = 1.0f;
    s.mDevice->SetTransform(d3d::TransformType::Projection, p);
    s.mIn3DMode = false;
    s.mTransformsDirty = false;
    if (GetZBuffer(screen) != 0 && s.mZEnable != 1 && d3d::Succeeded(s.mDevice->SetRenderState(RS::ZEnable, 1)))
        s.mZEnable = 1;
    return 0;
}

namespace {
d3d::Texture* D3DTextureOf(GETexture* t)
{
    if (t == nullptr) return nullptr;
    // Gives null for a texture with no frame surface or with one that is not a DX8TextureSurface.
    // SetTexture then binds nothing to that stage.
    auto* surface = dynamic_cast<DX8TextureSurface*>(t->GetFrameSurface());
    return surface != nullptr ? surface->GetD3DTexture() : nullptr;
}
} // namespace

void DX8Rasterizer::SetTexture(GETexture* texture, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    Screen* r = Record(screen);
    // A texture belongs to the device it was made on. One that belongs to another screen is
    // treated as no texture instead of being handed to the wrong device.
    if (texture != nullptr && texture->GetScreen() != s.mScreen) texture = nullptr;
    // With no texture, fall through to the stage walk below even when none was
    // set before: the stages the device starts with still sample a texture,
    // and an untextured first draw would come out black.
    if (texture == r->mCurrentTexture && texture != nullptr && !texture->HasChanged()) return;
    if (texture != r->mCurrentTexture) {
        // The record owns one reference to its current texture, so the old one is given back and
        // the new one taken. The two are known to differ here, so this cannot free the texture
        // that is about to be used.
        if (r->mCurrentTexture != nullptr) r->mCurrentTexture->Dereference();
        r->mCurrentTexture = texture;
        r->mTextureSet = texture != nullptr;
        if (texture != nullptr) {
            texture->Reference();
            texture->Promote();
        }
        ++r->mTextureChanges;
    }
    if (s.mDevice == nullptr) return;
    d3d::Device* d = s.mDevice;
    uint32_t walked = 0;
    if (texture != nullptr) {
        GETexture* frame = texture->GetFrameTexture();
        for (; walked < 8; ++walked) {
            const GETStage& st = frame->GetStage(walked);
            // A colour operation outside the engine's 19 marks the end of the texture's stages.
            // The count reached so far tells the last loop where to start disabling.
            if (st.mColorOp >= 19) break;
            StageCache& c = s.mStages[walked];
            auto set = [&](uint32_t& cache, TSS state, uint32_t value) {
                // The copy changes only when the device accepts the value, so a refused state is
                // sent again on the next walk.
                if (cache != value && d3d::Succeeded(d->SetTextureStageState(walked, state, value))) cache = value;
            };
            set(c.colorOp, TSS::ColorOp, TexOpOf(st.mColorOp));
            set(c.colorArg1, TSS::ColorArg1, ArgOf(st.mColorArg1));
            set(c.colorArg2, TSS::ColorArg2, ArgOf(st.mColorArg2));
            set(c.colorArg0, TSS::ColorArg0, ArgOf(st.mColorArg0));
            set(c.alphaArg1, TSS::AlphaArg1, ArgOf(st.mAlphaArg1));
            set(c.alphaArg2, TSS::AlphaArg2, ArgOf(st.mAlphaArg2));
            set(c.alphaArg0, TSS::AlphaArg0, ArgOf(st.mAlphaArg0));
            set(c.alphaOp, TSS::AlphaOp, TexOpOf(st.mAlphaOp));
            set(c.result, TSS::ResultArg, st.mResult == 1 ? d3d::Arg::Temp : d3d::Arg::Current);
            d3d::Texture* bound = D3DTextureOf(st.mTexture);
            if (bound != c.texture && d3d::Succeeded(d->SetTexture(walked, bound))) c.texture = bound;
            set(c.addressU, TSS::AddressU, AddressOf(st.mAddressU));
            set(c.addressV, TSS::AddressV, AddressOf(st.mAddressV));
            set(c.minFilter, TSS::MinFilter, FilterOf(st.mMinFilter));
            set(c.magFilter, TSS::MagFilter, FilterOf(st.mMagFilter));
            set(c.mipFilter, TSS::MipFilter, MipFilterOf(st.mMipFilter));
            set(c.coordIndex, TSS::TexCoordIndex, static_cast<uint32_t>(st.mCoordIndex));
            set(c.maxAnisotropy, TSS::MaxAnisotropy, static_cast<uint32_t>(st.mMaxAnisotropy));
            if (st.mMipBias != c.mipBias && d3d::Succeeded(d->SetTextureStageState(walked, TSS::MipMapLodBias,
                                                                                   d3d::FloatBits(st.mMipBias))))
                c.mipBias = st.mMipBias;
            // Keeps the highest texture coordinate index met in the stages. It grows from texture
            // to texture and goes back to 0 when the texture is removed.
            s.mMaxTexCoordIndex = std::max(s.mMaxTexCoordIndex, static_cast<uint32_t>(st.mCoordIndex));
        }
        texture->ValidateChanges();
    } else {
        // All eight stages let go of their texture, because the device holds a reference to each
        // bound one and would keep it alive.
        for (uint32_t i = 0; i < 8; ++i) {
            if (s.mStages[i].texture != nullptr) d->SetTexture(i, nullptr);
            s.mStages[i].texture = nullptr;
        }
        s.mMaxTexCoordIndex = 0;
    }
    // Switches off what the texture does not use: with two stages in use, 2 to 7 are disabled, and
    // with no texture all eight are, so the vertex colours come through. Coordinate indices go
    // back to the stage's own number.
    for (uint32_t i = walked; i < 8; ++i) {
        StageCache& c = s.mStages[i];
        if (c.colorOp != d3d::TexOp::Disable && d3d::Succeeded(d->SetTextureStageState(i, TSS::ColorOp, d3d::TexOp::Disable)))
            c.colorOp = d3d::TexOp::Disable;
        if (c.alphaOp != d3d::TexOp::Disable && d3d::Succeeded(d->SetTextureStageState(i, TSS::AlphaOp, d3d::TexOp::Disable)))
            c.alphaOp = d3d::TexOp::Disable;
        if (c.coordIndex != i && d3d::Succeeded(d->SetTextureStageState(i, TSS::TexCoordIndex, i))) c.coordIndex = i;
    }
}

long DX8Rasterizer::SetGammaRamp(float gamma, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    // Each call starts from the ramp read at activation, so gammas do not build up: setting 1.5
    // twice is the same as setting it once.
    s.mGammaRamp = s.mDeviceGammaRamp;
    if (s.mDevice == nullptr) return 0;
    if (gamma != 1.0f) {
        for (uint16_t* channel : {s.mGammaRamp.red, s.mGammaRamp.green, s.mGammaRamp.blue})
            for (int i = 0; i < 256; ++i) {
                // The brightness is scaled in 8 bits, capped at 255 and spread to 16 by the factor
                // 257. An entry of 0x6464 is 100, a gamma of 1.5 makes it 150, and 150 x 257 is
                // 0x9696.
                const float n = std::min(255.0f, static_cast<float>(channel[i] & 0xFF) * gamma);
                channel[i] = static_cast<uint16_t>(static_cast<uint32_t>(std::max(0.0f, n)) * 257);
            }
    }
    s.mDevice->SetGammaRamp(d3d::Gamma::Calibrate, s.mGammaRamp);
    s.mGamma = gamma;
    return 0;
}

void DX8Rasterizer::InitializeGammaRamp(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return;
    // This ramp is what SetGammaRamp starts from and returns to, so it has to be read before any
    // gamma is set on the new device.
    s.mDevice->GetGammaRamp(s.mDeviceGammaRamp);
    s.mGamma = 1.0f;
    bool wide = false;
    for (const uint16_t* channel : {s.mDeviceGammaRamp.red, s.mDeviceGammaRamp.green, s.mDeviceGammaRamp.blue})
        for (int i = 0; i < 256; ++i) wide |= (channel[i] >> 8) != 0;
    // If no entry has anything in its upper byte, the ramp was given in 8-bit values. Multiplying
    // by 257 stretches it to the full range, so that 255 becomes 65535.
    if (!wide)
        for (uint16_t* channel : {s.mDeviceGammaRamp.red, s.mDeviceGammaRamp.green, s.mDeviceGammaRamp.blue})
            for (int i = 0; i < 256; ++i) channel[i] = static_cast<uint16_t>(channel[i] * 257);
    s.mGammaRamp = s.mDeviceGammaRamp;
}

// ====================================================================== mouse

// ====================================================================== scene

long DX8Rasterizer::BeginScene(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    // The first lock of each ring buffer in a scene asks for fresh memory, so it neither waits for
    // the device nor touches vertices it is still drawing from the last scene.
    for (DynamicSlot& slot : s.mDynamic) slot.discardNext = true;
    Screen* r = Record(screen);
    r->mCurrentSceneTime = TMGetTime();
    if (s.mDevice == nullptr || d3d::Failed(s.mDevice->BeginScene())) return 9;
    // The number moves on only when the scene has really begun, so failed attempts do not count as
    // scenes.
    ++r->mCurrentSceneID;
    return 0;
}

long DX8Rasterizer::EndScene(unsigned long screen)
{
    // Queued text and a locked mouse pointer are drawn now because they must lie on top of the
    // scene and the device accepts drawing only until its EndScene.
    DrawQueuedText(screen);
    if (GetMouseIsMovementLocked() && screen == GetMouseScreenIndex()) DrawLockedMousePointer(screen);
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr || d3d::Failed(s.mDevice->EndScene())) return 9;
    return 0;
}

long DX8Rasterizer::ShowScene(unsigned long screen)
{
    CountFrameStatistics(screen);
    DX8RScreen& s = DX(screen);
    long result = 0;
    if (s.mDevice == nullptr) return 7;
    const d3d::Result r = s.mDevice->Present(nullptr, nullptr, 0);
    // A lost device is an expected state and is reported as 7, so the caller can go on to
    // RestoreScreen. Other failures have their code recorded and give 1.
    if (r == d3d::kErrDeviceLost)
        result = 7;
    else if (d3d::Failed(r))
        result = Native(r);
    // Once the picture is shown, nothing stays bound. The device and the record would otherwise
    // hold references to buffers and textures that their owners may want to free between scenes.
    SetTexture(nullptr, screen);
    for (unsigned long i = 0; i < s.mStreams.size(); ++i) SetStreamSource(i, nullptr, 0, screen);
    SetIndices(nullptr, 0, screen);
    return result;
}

long DX8Rasterizer::ShowScene(const GERectangle& source, const GERectangle& destination, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    // Partial copies are for windows; full screen the rectangles are ignored. The test comes
    // before the statistics because the other ShowScene counts the frame itself.
    if (s.mScreen->GetIsFullScreen()) return ShowScene(screen);
    CountFrameStatistics(screen);
    if (s.mDevice == nullptr) return 7;
    auto trunc = [](const GERectangle& a) {
        return d3d::Rect{static_cast<int32_t>(a.GetLeft()), static_cast<int32_t>(a.GetTop()),
                         static_cast<int32_t>(a.GetRight()), static_cast<int32_t>(a.GetBottom())};
    };
    const d3d::Rect src = trunc(source), dst = trunc(destination);
    long result = 0;
    const d3d::Result r = s.mDevice->Present(&src, &dst, 0);
    if (r == d3d::kErrDeviceLost)
        result = 7;
    else if (d3d::Failed(r))
        result = Native(r);
    SetTexture(nullptr, screen);
    for (unsigned long i = 0; i < s.mStreams.size(); ++i) SetStreamSource(i, nullptr, 0, screen);
    SetIndices(nullptr, 0, screen);
    return result;
}

long DX8Rasterizer::Clear(const GEColor& color, const GERectangle* area, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return 1;
    const uint32_t packed = d3d::PackArgb(255, TruncByte(color.GetRed()), TruncByte(color.GetGreen()), TruncByte(color.GetBlue()));
    d3d::Rect rect;
    if (area != nullptr) rect = RectOf(*area);
    // Only the colour target is cleared; the depth and stencil values passed along have no effect
    // without their flags. With no area the count is 0, which for Direct3D means the whole
    // viewport.
    const d3d::Result r = s.mDevice->Clear(area != nullptr ? 1 : 0, area != nullptr ? &rect : nullptr,
                                           d3d::ClearFlag::Target, packed, 1.0f, 0);
    return d3d::Failed(r) ? Native(r) : 0;
}

long DX8Rasterizer::ClearDepthStencilBuffer(float depth, unsigned long stencil, const GERectangle* area,
                                            unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return 1;
    uint32_t flags = d3d::ClearFlag::ZBuffer;
    const d3d::Format f = s.mScreen->GetPresentParameters().autoDepthStencilFormat;
    // Direct3D fails a clear that asks for stencil on a buffer without one. The flag is therefore
    // added only when the depth format is one of the screen's stencil formats and really has
    // stencil bits.
    if (f != d3d::Format::Unknown && (f == s.mScreen->GetStencilFormat(16) || f == s.mScreen->GetStencilFormat(32)) &&
        d3d::GetFormatInfo(f).stencilBits > 0)
        flags |= d3d::ClearFlag::Stencil;
    d3d::Rect rect;
    if (area != nullptr) rect = RectOf(*area);
    const d3d::Result r = s.mDevice->Clear(area != nullptr ? 1 : 0, area != nullptr ? &rect : nullptr, flags, 0, depth,
                                           static_cast<uint32_t>(stencil));
    return d3d::Failed(r) ? Native(r) : 0;
}

namespace {
// The back buffer wrapped as an engine surface; null with the result set.
DX8Surface* WrapBackBuffer(DX8Screen* screen, d3d::Device* device, long& result)
{
    // GetBackBuffer hands over a reference, so each way out below it has to release the surface.
    d3d::Surface* back = nullptr;
    d3d::Result r = device->GetBackBuffer(0, d3d::BackBufferType::Mono, &back);
    if (d3d::Failed(r)) {
        result = Native(r);
        return nullptr;
    }
    d3d::SurfaceDesc desc;
    r = back->GetDesc(desc);
    if (d3d::Failed(r)) {
        back->Release();
        result = Native(r);
        return nullptr;
    }
    const long row = DX8FirstPixelFormatRow(desc.format);
    // A format missing from the engine's table cannot be described to the rest of the engine, so
    // this ends with 9.
    if (row < 0) {
        back->Release();
        result = 9;
        return nullptr;
    }
    GESurfaceDescription d;
    d.mKind = 0;
    d.mPixelFormat = static_cast<unsigned long>(row);
    d.mWidth = desc.width;
    d.mHeight = desc.height;
    d.mPixelDepth = kDX8PixelFormats[row].bits;
    DX8Surface* wrapper = new DX8Surface(back, d, screen);
    // The local reference goes here, and the wrapper keeps the surface alive with its own. Callers
    // finish with Dereference on the wrapper; a back buffer still held would stand in the way of a
    // device reset.
    back->Release();
    result = 0;
    return wrapper;
}
} // namespace

long DX8Rasterizer::CopyFromScene(const GERectangle& area, GESurface* surface, const GE2DPoint& at, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    // When the back buffer cannot be locked, nothing is copied and the result is still 0, so a
    // caller that depends on the pixels must ask GetCanLockBackbuffer itself.
    if (!s.mScreen->GetCanLockBackbuffer()) return 0;
    if (s.mDevice == nullptr) return 1;
    long result = 0;
    DX8Surface* back = WrapBackBuffer(s.mScreen, s.mDevice, result);
    if (back == nullptr) return result;
    // The area and the point are copied so that CopyTo cannot change the caller's values.
    GERectangle a = area;
    GE2DPoint p = at;
    result = back->CopyTo(surface, a, p);
    back->Dereference();
    return result;
}

long DX8Rasterizer::CopyToScene(GESurface* surface, const GERectangle& area, const GE2DPoint& at, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (!s.mScreen->GetCanLockBackbuffer()) return 0;
    // As in CopyFromScene, a back buffer that cannot be locked has already ended the call with 0.
    // The target surface is not checked there, but here a null source gives 1.
    if (s.mDevice == nullptr || surface == nullptr) return 1;
    long result = 0;
    DX8Surface* back = WrapBackBuffer(s.mScreen, s.mDevice, result);
    if (back == nullptr) return result;
    GERectangle a = area;
    GE2DPoint p = at;
    result = surface->CopyTo(back, a, p);
    back->Dereference();
    return result;
}

long DX8Rasterizer::TakeScreenshot(FSFileSpec& file, unsigned char format, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    // Without a lockable back buffer no file can be written: that is a
    // failure, not success.
    if (!s.mScreen->GetCanLockBackbuffer() || s.mDevice == nullptr) return 1;
    long result = 0;
    DX8Surface* back = WrapBackBuffer(s.mScreen, s.mDevice, result);
    if (back == nullptr) return result;
    result = back->Save(file, format);
    back->Dereference();
    return result;
}

long DX8Rasterizer::ReadBackBuffer(unsigned long screen, std::vector<uint8_t>& pixels, unsigned long& width,
                                   unsigned long& height)
{
    DX8RScreen& s = DX(screen);
    // Delivers the picture as rows without gaps, top row first in memory order, four bytes per
    // pixel in the order blue, green, red, alpha. The output arguments are written only after the
    // lock has succeeded.
    if (s.mDevice == nullptr || !s.mScreen->GetCanLockBackbuffer()) return 9;
    long result = 0;
    DX8Surface* back = WrapBackBuffer(s.mScreen, s.mDevice, result);
    if (back == nullptr) return result;
    result = back->Lock();
    if (result == 0) {
        width = back->GetWidth();
        height = back->GetHeight();
        d3d::SurfaceDesc desc;
        back->GetD3DSurface()->GetDesc(desc);
        const uint32_t bpp = d3d::GetFormatInfo(desc.format).bitsPerPixel / 8;
        pixels.assign(width * height * 4, 0);
        for (unsigned long y = 0; y < height; ++y)
            for (unsigned long x = 0; x < width; ++x) {
                // Source and target rows have different lengths: the surface steps by its own row
                // size, which may include padding, and the output by width x 4. In a
                // 640-pixel-wide picture, pixel (2, 1) is written at byte (640 + 2) x 4 = 2568.
                const d3d::Texel8 t =
                    d3d::ReadTexel(desc.format, back->GetMemoryAddress() + y * back->GetBytesPerRow() + x * bpp);
                uint8_t* out = &pixels[(y * width + x) * 4];
                out[0] = t.b;
                out[1] = t.g;
                out[2] = t.r;
                out[3] = t.a;
            }
        result = back->Unlock();
    }
    back->Dereference();
    return result;
}

// ====================================================================== lights

long DX8Rasterizer::AddLight(GELight& light, unsigned long screen, unsigned long& index)
{
    DX8RScreen& s = DX(screen);
    // Takes the lowest free one of the eight light slots. If all are taken the result is 7 and
    // index is not written.
    unsigned long slot = 0;
    while (slot < 8 && s.mLightUsed[slot]) ++slot;
    if (slot == 8) return 7;
    // The slot has to be marked before UpdateLight is called, since that refuses slots that are
    // not in use.
    s.mLightUsed[slot] = true;
    index = slot;
    const long result = UpdateLight(slot, light, screen);
    if (result != 0) return result;
    return s.mDevice != nullptr && d3d::Succeeded(s.mDevice->LightEnable(static_cast<uint32_t>(slot), true)) ? 0 : 1;
}

long DX8Rasterizer::UpdateLight(unsigned long index, GELight& light, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (index > 7 || !s.mLightUsed[index]) return 9;
    // The light is stored even when there is no device to send it to.
    s.mLights[index] = light;
    if (s.mDevice == nullptr) return 1;
    d3d::Light l;
    l.type = light.GetStyle() != 0 ? d3d::LightType::Directional : d3d::LightType::Point;
    l.diffuse = d3d::ColorValue{light.GetColor().GetRed(), light.GetColor().GetGreen(), light.GetColor().GetBlue(), 0.0f};
    l.position = d3d::Vector3{light.GetLocation().GetX(), light.GetLocation().GetY(), light.GetLocation().GetZ()};
    // Direct3D wants the direction in which the light travels, and the engine's vector has the
    // opposite sign: (0, 0, 1) is sent as (0, 0, -1).
    l.direction = d3d::Vector3{-light.GetDirection().GetX(), -light.GetDirection().GetY(), -light.GetDirection().GetZ()};
    l.range = light.GetRange();
    l.falloff = 1.0f;
    l.attenuation0 = light.GetAttenuation0();
    l.attenuation1 = light.GetAttenuation1();
    l.attenuation2 = light.GetAttenuation2();
    const d3d::Result r = s.mDevice->SetLight(static_cast<uint32_t>(index), l);
    return d3d::Failed(r) || light.GetStyle() != 1 ? 1 : 0;
}

long DX8Rasterizer::RemoveLight(unsigned long index, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (index >= 8 || !s.mLightUsed[index]) return 9;
    // The slot is freed before the device is tested, so it can be used again even if there is no
    // device or the device refuses. A slot that is not in use gives 9 and reaches no device.
    s.mLightUsed[index] = false;
    if (s.mDevice == nullptr) return 1;
    return d3d::Failed(s.mDevice->LightEnable(static_cast<uint32_t>(index), false)) ? 1 : 0;
}

long DX8Rasterizer::RemoveAllLights(unsigned long screen)
{
    // The results are dropped on purpose: free slots answer 9, and that is no failure here.
    for (unsigned long i = 0; i < 8; ++i) RemoveLight(i, screen);
    return 0;
}

// ====================================================================== buffers

d3d::IndexBuffer* DX8Rasterizer::CreateD3DIndexBuffer(unsigned long count, bool dynamic, bool, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    // The count is in indices of two bytes each, so 18432 of them take 36864 bytes. Null comes
    // back for an empty request, a missing device or a failed creation; otherwise the caller owns
    // the reference.
    if (s.mDevice == nullptr || count == 0) return nullptr;
    d3d::IndexBuffer* b = nullptr;
    // The buffer is write-only: code that locks it must never read from the memory it gets. The
    // same goes for the vertex buffers below.
    const uint32_t usage = d3d::Usage::WriteOnly | d3d::Usage::SoftwareProcessing | (dynamic ? d3d::Usage::Dynamic : 0u);
    if (d3d::Failed(s.mDevice->CreateIndexBuffer(static_cast<uint32_t>(count * 2), usage, d3d::Format::Index16,
                                                 d3d::Pool::SystemMem, &b)))
        return nullptr;
    return b;
}

d3d::VertexBuffer* DX8Rasterizer::CreateD3DVertexBuffer(unsigned long count, unsigned long stride, uint32_t fvf,
                                                        bool dynamic, bool, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    // The count is in vertices and the stride in bytes. A format code of 0 means the layout is
    // described by a vertex shader instead of the fixed pipeline.
    if (s.mDevice == nullptr || count == 0) return nullptr;
    d3d::VertexBuffer* b = nullptr;
    const uint32_t usage = d3d::Usage::WriteOnly | d3d::Usage::SoftwareProcessing | (dynamic ? d3d::Usage::Dynamic : 0u);
    if (d3d::Failed(s.mDevice->CreateVertexBuffer(static_cast<uint32_t>(count * stride), usage, fvf,
                                                  d3d::Pool::SystemMem, &b)))
        return nullptr;
    return b;
}

GEIndexBuffer* DX8Rasterizer::CreateIndexBuffer(unsigned long size, unsigned long screen)
{
    // The wrapper is made even if the device buffer could not be, so the result is not null in
    // that case. Draw looks inside the wrapper and returns 9 when it finds no buffer.
    return new DX8IndexBuffer(CreateD3DIndexBuffer(size, true, false, screen), size);
}

GEVertexBuffer* DX8Rasterizer::CreateVertexBuffer(unsigned long type, unsigned long count, unsigned long screen)
{
    // Null comes back only for a vertex type without a layout. A failed device buffer still gives
    // a wrapper, as with index buffers.
    const DX8VertexLayout* layout = DX8GetVertexLayout(type);
    if (layout == nullptr) return nullptr;
    return new DX8VertexBuffer(CreateD3DVertexBuffer(count, layout->stride, layout->fvf, true, layout->fvf == 0, screen), type, count);
}

long DX8Rasterizer::CreateDynamicBuffers(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    // Old buffers are released first, so the method can be called again after a reset.
    ReleaseDynamicBuffers(s);
    struct Plan {
        unsigned long slot, capacity, element;
        uint32_t fvf;
        bool index;
    };
    // Capacities count elements, not bytes: the quad buffer holds 9000 vertices of 64 bytes,
    // 576000 bytes in all, and 18432 indices make 6144 triangles. The 64 bytes must match the step
    // in FFCopyVertexArrayToLockedVB and the stride used when the buffer is bound.
    static const Plan kPlan[kDX8DynamicBufferCount] = {
        {kDX8FFIndexBuffer, 18432, 2, 0, true},      {kDX8ShadowIndexBuffer, 32772, 2, 0, true},
        {kDX8VSIndexBuffer, 18432, 2, 0, true},      {kDX8QuadVB, 9000, 64, 0x4D2, false},
        {kDX8ShadowVB, 21848, 12, 0x002, false},     {kDX8ModelVB0, 9000, 24, 0, false},
        {kDX8ModelVB1, 9000, 24, 0, false},          {kDX8ModelVB2, 9000, 12, 0, false},
        {kDX8TerrainVB0, 9000, 36, 0, false},        {kDX8TerrainVB1, 9000, 24, 0, false},
        {kDX8WaterVB, 9000, 44, 0, false},
    };
    long result = 0;
    for (const Plan& p : kPlan) {
        DynamicSlot& slot = s.mDynamic[p.slot];
        if (slot.buffer != nullptr) slot.buffer->Release();
        // The shader index buffer and the vertex buffers without a format
        // code feed vertex shaders.
        const bool shader = p.slot >= kDX8VSIndexBuffer;
        slot.buffer = p.index ? static_cast<d3d::Resource*>(CreateD3DIndexBuffer(p.capacity, true, shader, screen))
                              : static_cast<d3d::Resource*>(
                                    CreateD3DVertexBuffer(p.capacity, p.element, p.fvf, true, shader, screen));
        slot.capacity = p.capacity;
        slot.element = p.element;
        slot.position = 0;
        slot.discardNext = true;
        // The loop goes on after a failure so that each slot gets its sizes; one missing buffer is
        // enough to make the result 9.
        if (slot.buffer == nullptr) result = 9;
    }
    return result;
}

void DX8Rasterizer::ReleaseDynamicBuffers(DX8RScreen& s)
{
    // A shadow buffer may still be locked when the device goes away. It is unlocked before its
    // release, and the kept pointers are cleared because they lead into memory that is about to
    // vanish.
    if (s.mShadowIndexLock != nullptr && s.mDynamic[kDX8ShadowIndexBuffer].buffer != nullptr)
        static_cast<d3d::IndexBuffer*>(s.mDynamic[kDX8ShadowIndexBuffer].buffer)->Unlock();
    if (s.mShadowVertexLock != nullptr && s.mDynamic[kDX8ShadowVB].buffer != nullptr)
        static_cast<d3d::VertexBuffer*>(s.mDynamic[kDX8ShadowVB].buffer)->Unlock();
    s.mShadowIndexLock = nullptr;
    s.mShadowVertexLock = nullptr;
    for (DynamicSlot& slot : s.mDynamic) {
        if (slot.buffer != nullptr) slot.buffer->Release();
        slot.buffer = nullptr;
        slot.position = 0;
    }
}

// Gives back the references the record holds but does not unbind anything on the device. With
// forget the table is emptied, and SetStreamSource then ignores all streams until ActivateScreen
// sizes it again.
void DX8Rasterizer::ReleaseStreams(DX8RScreen& s, bool forget)
{
    for (StreamBinding& b : s.mStreams) {
        if (b.known && b.buffer != nullptr) b.buffer->Release();
        b = StreamBinding{nullptr, 0, false};
    }
    if (forget) s.mStreams.clear();
}

long DX8Rasterizer::SetStreamSource(unsigned long stream, d3d::VertexBuffer* buffer, uint32_t stride,
                                    unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    // A stream the device does not have, or a missing device, is passed over with 0, so callers
    // can set streams without asking first.
    if (stream >= s.mStreams.size() || s.mDevice == nullptr) return 0;
    StreamBinding& b = s.mStreams[stream];
    if (b.known && b.buffer == buffer && b.stride == stride) return 0;
    if (b.known && b.buffer != nullptr) b.buffer->Release();
    // The entry is cleared before the device is asked. If the call fails, the binding counts as
    // unknown and the next request is sent, even for the same buffer.
    b = StreamBinding{nullptr, 0, false};
    const d3d::Result r = s.mDevice->SetStreamSource(static_cast<uint32_t>(stream), buffer, stride);
    if (d3d::Failed(r)) return Native(r);
    b = StreamBinding{buffer, stride, true};
    // The record takes its own reference, so the pointer it compares with stays valid even if the
    // owner releases the buffer.
    if (buffer != nullptr) buffer->AddRef();
    return 0;
}

long DX8Rasterizer::SetIndices(d3d::IndexBuffer* buffer, uint32_t baseVertex, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return 0;
    if (s.mIndicesKnown && s.mIndices == buffer && s.mBaseVertexIndex == baseVertex) return 0;
    const d3d::Result r = s.mDevice->SetIndices(buffer, baseVertex);
    if (d3d::Failed(r)) return Native(r);
    // The new buffer gets its reference before the old one loses its own. Both may be the same
    // buffer with another base vertex, and its count must not drop to zero in between.
    if (buffer != nullptr) buffer->AddRef();
    if (s.mIndicesKnown && s.mIndices != nullptr) s.mIndices->Release();
    s.mIndices = buffer;
    s.mBaseVertexIndex = baseVertex;
    s.mIndicesKnown = true;
    return 0;
}

long DX8Rasterizer::LockRing(DX8RScreen& s, unsigned long slotIndex, unsigned long count, unsigned long screen,
                             void*& data)
{
    // Finds room for count elements in a ring buffer and gives the address to write to. It does
    // not move the position: the caller reads it after the lock as the start of its data, and then
    // adds what it wrote.
    DynamicSlot& slot = s.mDynamic[slotIndex];
    data = nullptr;
    if (slot.buffer == nullptr || count == 0 || count > slot.capacity) return 1;
    // NoOverwrite promises the device that data already in use stays untouched, so it need not
    // wait. That holds because each lock begins behind everything written since the last Discard.
    uint32_t flags = d3d::Lock::NoOverwrite;
    // Data is never split across the end. With 9000 elements and position 8900, a request for 100
    // still fits, while one for 200 would reach 9100 and starts again at 0 with fresh memory.
    if (slot.discardNext || slot.position + count > slot.capacity) {
        slot.discardNext = false;
        slot.position = 0;
        flags = d3d::Lock::Discard;
    }
    // While the rasterizer is restarting the device may be gone, so it is tested before the lock
    // is tried.
    if (GetRestarting() && TestIfScreenIsLost(screen) != 0) return 1;
    uint8_t* p = nullptr;
    const uint32_t offset = static_cast<uint32_t>(slot.position * slot.element);
    const uint32_t size = static_cast<uint32_t>(count * slot.element);
    d3d::Result r;
    // The slot stores only the common base type, and its number tells which kind of buffer it
    // really is. A new index buffer slot must be added to this test and to the one in UnlockRing.
    if (slot.element == 2 && (slotIndex == kDX8FFIndexBuffer || slotIndex == kDX8ShadowIndexBuffer ||
                              slotIndex == kDX8VSIndexBuffer))
        r = static_cast<d3d::IndexBuffer*>(slot.buffer)->Lock(offset, size, &p, flags);
    else
        r = static_cast<d3d::VertexBuffer*>(slot.buffer)->Lock(offset, size, &p, flags);
    if (d3d::Failed(r)) return Native(r);
    data = p;
    return 0;
}

long DX8Rasterizer::FFLockIndexBuffer(unsigned long count, unsigned long screen, uint16_t*& indices)
{
    void* data = nullptr;
    const long r = LockRing(DX(screen), kDX8FFIndexBuffer, count, screen, data);
    // The pointer is null whenever the lock fails, as LockRing clears it before anything else.
    indices = static_cast<uint16_t*>(data);
    return r;
}

long DX8Rasterizer::FFUnlockIndexBuffer(unsigned long screen)
{
    auto* b = static_cast<d3d::IndexBuffer*>(DX(screen).mDynamic[kDX8FFIndexBuffer].buffer);
    if (b == nullptr) return 1;
    const d3d::Result r = b->Unlock();
    return d3d::Failed(r) ? Native(r) : 0;
}

// The count is in vertices of 64 bytes. Neither this nor FFUnlockQuadVB moves the ring's position,
// so the caller has to add its count after writing, as FFCopyVertexArrayToVB does.
long DX8Rasterizer::FFLockQuadVB(unsigned long count, unsigned long screen, unsigned char*& vertices)
{
    void* data = nullptr;
    const long r = LockRing(DX(screen), kDX8QuadVB, count, screen, data);
    vertices = static_cast<unsigned char*>(data);
    return r;
}

long DX8Rasterizer::FFUnlockQuadVB(unsigned long screen)
{
    auto* b = static_cast<d3d::VertexBuffer*>(DX(screen).mDynamic[kDX8QuadVB].buffer);
    if (b == nullptr) return 1;
    const d3d::Result r = b->Unlock();
    return d3d::Failed(r) ? Native(r) : 0;
}

long DX8Rasterizer::UnlockRing(DX8RScreen& s, unsigned long slotIndex)
{
    // Leaves the position where it is, so that the caller can still read where its data began.
    DynamicSlot& slot = s.mDynamic[slotIndex];
    if (slot.buffer == nullptr) return 1;
    const bool index = slotIndex == kDX8FFIndexBuffer || slotIndex == kDX8ShadowIndexBuffer ||
                       slotIndex == kDX8VSIndexBuffer;
    const d3d::Result r = index ? static_cast<d3d::IndexBuffer*>(slot.buffer)->Unlock()
                                : static_cast<d3d::VertexBuffer*>(slot.buffer)->Unlock();
    return d3d::Failed(r) ? Native(r) : 0;
}

unsigned long DX8Rasterizer::CopyPolygonsToRing(unsigned long slotIndex, unsigned long screen,
                                                const GEPolygonArray& polygons, unsigned long first,
                                                unsigned long count, uint32_t baseVertex)
{
    DX8RScreen& s = DX(screen);
    const unsigned long n = 3 * count;
    void* data = nullptr;
    // The arguments count triangles and the ring counts indices, three for each. The range is
    // checked before the lock, so a bad request leaves the ring as it was.
    if (first + count > polygons.GetSize() || LockRing(s, slotIndex, n, screen, data) != 0) return kDX8CopyFailed;
    std::memcpy(data, polygons.GetData() + 3 * first, n * 2);
    UnlockRing(s, slotIndex);
    SetIndices(static_cast<d3d::IndexBuffer*>(s.mDynamic[slotIndex].buffer), baseVertex, screen);
    // Read only after the lock, which may have sent the position back to 0. With the position at
    // 300, 20 triangles return 300 as the first index to draw and leave the position at 360.
    const unsigned long at = s.mDynamic[slotIndex].position;
    s.mDynamic[slotIndex].position += n;
    return at;
}

unsigned long DX8Rasterizer::FFCopyPolygonArrayToIndexBuffer(unsigned long screen, const GEPolygonArray& polygons,
                                                             unsigned long first, unsigned long count,
                                                             uint32_t baseVertex)
{
    return CopyPolygonsToRing(kDX8FFIndexBuffer, screen, polygons, first, count, baseVertex);
}

// The same copy into the ring of the vertex-shader path, which keeps its own position and so does
// not disturb the other one.
unsigned long DX8Rasterizer::VSCopyPolygonArrayToIndexBuffer(unsigned long screen, const GEPolygonArray& polygons,
                                                             unsigned long first, unsigned long count,
                                                             uint32_t baseVertex)
{
    return CopyPolygonsToRing(kDX8VSIndexBuffer, screen, polygons, first, count, baseVertex);
}

// Spreads each vertex over 64 bytes: position and normal in bytes 0 to 23, colour in 24 to 27 and
// the first texture coordinates in 32 to 39. The other bytes are not written. The caller must have
// checked the range and locked room for count vertices.
void DX8Rasterizer::FFCopyVertexArrayToLockedVB(unsigned char* out, const GEVertexArray& vertices, unsigned long first,
                                                unsigned long count) const
{
    const float dx = 0.0f, dy = 0.0f;
    for (unsigned long i = 0; i < count; ++i) {
        const GEVAVertexData& v = vertices.GetData()[first + i];
        unsigned char* o = out + i * 64;
        const float pos[6] = {v.x + dx, v.y + dy, v.z, v.nx, v.ny, v.nz};
        std::memcpy(o, pos, 24);
        std::memcpy(o + 24, &v.color, 4);
        const float uv[2] = {v.u, v.v};
        std::memcpy(o + 32, uv, 8);
    }
}

unsigned long DX8Rasterizer::FFCopyVertexArrayToVB(unsigned long screen, const GEVertexArray& vertices,
                                                   unsigned long first, unsigned long count)
{
    DX8RScreen& s = DX(screen);
    unsigned char* out = nullptr;
    if (first + count > vertices.GetCount() || FFLockQuadVB(count, screen, out) != 0) return kDX8CopyFailed;
    FFCopyVertexArrayToLockedVB(out, vertices, first, count);
    FFUnlockQuadVB(screen);
    // The place of the first vertex is returned for use as the base vertex, so the indices of the
    // array stay valid without being rewritten. kDX8CopyFailed means that nothing was copied.
    const unsigned long at = s.mDynamic[kDX8QuadVB].position;
    s.mDynamic[kDX8QuadVB].position += count;
    return at;
}

// ====================================================================== drawing

void DX8Rasterizer::PrepareVertexBuffer(GEVertexBuffer& buffer, unsigned long screen)
{
    if (buffer.GetType() != 7) return;
    Screen* r = Record(screen);
    // All shader constants are put aside, because the quads overwrite some of them and a model
    // drawn later relies on its own. There is one place to keep them, so calls must not be nested
    // and each needs its UnprepareVertexBuffer.
    std::memcpy(r->mSavedVertexShaderConstants, r->mVertexShaderConstants, sizeof r->mVertexShaderConstants);
    // The quads lie in world space: their shader takes the view-projection
    // in c4 to c7 (whatever a model drawn before left there).
    Set3DMode(screen);
    GERasterizer::SetVertexShaderConstant(4, DX(screen).mViewProjection, screen, false);
    float* data = nullptr;
    unsigned long first = 0, end = 0;
    buffer.GetConstants(data, first, end);
    // The end is exclusive, so it may equal the number of constants. The buffer's own constants
    // come after the matrix and win if they cover c4 to c7.
    if (data != nullptr && end <= kgeRasterizerVertexShaderConstants)
        GERasterizer::SetVertexShaderConstant(first, data, end - first, screen);
    // The setters change the record; this passes the changes on to the device, and must come
    // before the draw call.
    UpdateVertexShaderConstants(screen);
}

void DX8Rasterizer::UnprepareVertexBuffer(GEVertexBuffer& buffer, unsigned long screen)
{
    if (buffer.GetType() != 7) return;
    Screen* r = Record(screen);
    std::memcpy(r->mVertexShaderConstants, r->mSavedVertexShaderConstants, sizeof r->mVertexShaderConstants);
    // The device holds the quad's constants: the kept ones go again with
    // the next update.
    r->mVertexShaderConstantsFirst = 0;
    r->mVertexShaderConstantsEnd = kgeRasterizerVertexShaderConstants;
}

void DX8Rasterizer::ResetDeviceTransforms(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    // The vertices are already in world space, so a world matrix left by a model must not move
    // them again. The device is not tested here; callers have done so.
    s.mDevice->SetTransform(d3d::TransformType::World, d3d::Matrix::Identity());
}

long DX8Rasterizer::Draw(GEVertexBuffer& vertices, GETexture* texture, unsigned long firstVertex,
                         unsigned long triangleCount, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    auto* vb = dynamic_cast<DX8VertexBuffer*>(&vertices);
    if (s.mDevice == nullptr || vb == nullptr || vb->GetVertexBuffer() == nullptr) return 9;
    // More triangles than the device takes in one call are left out without an error.
    if (triangleCount > s.mMaxPrimitiveCount) return 0;
    // Each triangle uses three vertices of its own: 10 triangles from vertex 6 need a buffer of at
    // least 36.
    if (firstVertex + 3 * triangleCount > vb->GetSize()) return 9;
    // The lock covers both the states and the draw call, as another thread could otherwise change
    // a state in between. All early returns lie before it, and below it each path must reach
    // Leave.
    GetDrawingAccess()->Enter();
    PrepareVertexBuffer(vertices, screen);
    Set3DMode(screen);
    ResetDeviceTransforms(screen);
    SetTexture(texture, screen);
    SetVertexShader(vb->GetVertexShader(), screen);
    long result = SetStreamSource(0, vb->GetVertexBuffer(), static_cast<uint32_t>(vb->GetSizeOfVertex()), screen);
    if (result == 0) {
        const d3d::Result r = s.mDevice->DrawPrimitive(d3d::PrimitiveType::TriangleList, static_cast<uint32_t>(firstVertex),
                                                       static_cast<uint32_t>(triangleCount));
        result = d3d::Failed(r) ? Native(r) : 0;
    }
    UnprepareVertexBuffer(vertices, screen);
    Record(screen)->mScenePolys += triangleCount;
    GetDrawingAccess()->Leave();
    return result;
}

// Indices are relative to baseVertex, and vertexCount promises the device that they lie between 0
// and vertexCount - 1. Both are recorded as bound, so repeated draws from the same buffers skip
// the binding.
long DX8Rasterizer::DrawIndexed(DX8RScreen& s, unsigned long screen, d3d::VertexBuffer* vb, uint32_t stride,
                                d3d::IndexBuffer* ib, uint32_t baseVertex, unsigned long vertexCount,
                                unsigned long startIndex, unsigned long triangleCount)
{
    long result = SetStreamSource(0, vb, stride, screen);
    if (result == 0) result = SetIndices(ib, baseVertex, screen);
    if (result != 0) return result;
    const d3d::Result r = s.mDevice->DrawIndexedPrimitive(d3d::PrimitiveType::TriangleList, 0,
                                                          static_cast<uint32_t>(vertexCount),
                                                          static_cast<uint32_t>(startIndex),
                                                          static_cast<uint32_t>(triangleCount));
    return d3d::Failed(r) ? Native(r) : 0;
}

long DX8Rasterizer::Draw(GEIndexBuffer& indices, GEVertexBuffer& vertices, GETexture* texture,
                         unsigned long vertexCount, unsigned long triangleCount, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    auto* vb = dynamic_cast<DX8VertexBuffer*>(&vertices);
    auto* ib = dynamic_cast<DX8IndexBuffer*>(&indices);
    if (s.mDevice == nullptr || vb == nullptr || ib == nullptr || vb->GetVertexBuffer() == nullptr ||
        ib->GetIndexBuffer() == nullptr)
        return 9;
    if (triangleCount > s.mMaxPrimitiveCount) return 0;
    // Only the sizes can be compared here, as the index buffer is write-only. The caller must make
    // sure that each index in it is below vertexCount.
    if (3 * triangleCount > ib->GetSize() || vertexCount > vb->GetSize()) return 9;
    GetDrawingAccess()->Enter();
    PrepareVertexBuffer(vertices, screen);
    Set3DMode(screen);
    ResetDeviceTransforms(screen);
    SetTexture(texture, screen);
    SetVertexShader(vb->GetVertexShader(), screen);
    const long result = DrawIndexed(s, screen, vb->GetVertexBuffer(), static_cast<uint32_t>(vb->GetSizeOfVertex()),
                                    ib->GetIndexBuffer(), 0, vertexCount, 0, triangleCount);
    UnprepareVertexBuffer(vertices, screen);
    Record(screen)->mScenePolys += triangleCount;
    GetDrawingAccess()->Leave();
    return result;
}

long DX8Rasterizer::Draw(GEPolygonArray& polygons, unsigned long triangleCount, GEVertexArray& vertices,
                         unsigned long vertexCount, GETexture* texture, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return 9;
    if (triangleCount > polygons.GetSize() || vertexCount > vertices.GetCount() || triangleCount == 0) return 9;
    // A batch has to fit into the ring buffers in one piece, since LockRing refuses more than the
    // capacity. Testing here avoids copying the vertices when the indices cannot follow.
    if (3 * triangleCount > kDX8FFIndexCapacity || vertexCount > kDX8QuadVertexCapacity) return 9;
    if (triangleCount > s.mMaxPrimitiveCount) return 0;
    // Every index must name one of the vertices handed over.
    const unsigned short* index = polygons.GetData();
    for (unsigned long i = 0; i < 3 * triangleCount; ++i)
        if (index[i] >= vertexCount) return 9;
    // This version does not choose between 2D and 3D but draws in whichever mode is set. That lets
    // the rhombus below use it with pixel coordinates.
    GetDrawingAccess()->Enter();
    SetTexture(texture, screen);
    SetVertexShader(0, screen);
    // The vertices go first because their place is the base vertex of the draw call. If they land
    // at 1200, index 2 reads vertex 1202. The 0 given to the index copy is provisional;
    // DrawIndexed binds the indices again with the real base.
    const unsigned long base = FFCopyVertexArrayToVB(screen, vertices, 0, vertexCount);
    const unsigned long start =
        base == kDX8CopyFailed ? kDX8CopyFailed : FFCopyPolygonArrayToIndexBuffer(screen, polygons, 0, triangleCount, 0);
    if (start == kDX8CopyFailed) {
        // Nothing was written: nothing is drawn.
        GetDrawingAccess()->Leave();
        return 1;
    }
    // In 2D mode the world matrix is already the identity, set by Set2DMode.
    if (s.mIn3DMode) ResetDeviceTransforms(screen);
    const long result = DrawIndexed(s, screen, static_cast<d3d::VertexBuffer*>(s.mDynamic[kDX8QuadVB].buffer), 64,
                                    static_cast<d3d::IndexBuffer*>(s.mDynamic[kDX8FFIndexBuffer].buffer),
                                    static_cast<uint32_t>(base), vertexCount, start, triangleCount);
    Record(screen)->mScenePolys += triangleCount;
    GetDrawingAccess()->Leave();
    return result;
}

long DX8Rasterizer::Draw(GERhombus* rhombus, unsigned long screen)
{
    if (rhombus == nullptr) return 9;
    // The device is left in 2D mode, so a caller that goes on with world geometry has to call
    // Set3DMode.
    Set2DMode(screen);
    GEPolygonArray triangles(2);
    // The two triangles share the edge between vertices 1 and 2 and run through it in opposite
    // directions. Both therefore face the same way, and culling keeps or drops them together.
    triangles.SetVertexIndices(0, 0, 1, 2);
    triangles.SetVertexIndices(1, 2, 1, 3);
    return Draw(triangles, 2, *rhombus->GetVertexArray(), 4, nullptr, screen);
}

long DX8Rasterizer::DrawScreenQuad(const GEColor& color, float opacity, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    GERhombus quad;
    // The rectangle covers the viewport and not the whole screen: 2D coordinates count from the
    // viewport's corner, so it starts at (0, 0) wherever the viewport lies.
    quad.SetRectangle(GERectangle(GE2DPoint(0.0f, 0.0f), GE2DPoint(static_cast<float>(s.mViewport.width),
                                                                    static_cast<float>(s.mViewport.height))));
    quad.SetColor(color);
    // The opacity shows only if the caller has set a blending that uses alpha; no blending is
    // chosen here.
    quad.SetOpacity(opacity);
    // A pixel shader left over from earlier drawing would replace the texture stages and with them
    // the plain colour wanted here.
    SetPixelShader(0, screen);
    const long result = Draw(&quad, screen);
    Set3DMode(screen);
    return result;
}
