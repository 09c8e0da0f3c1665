// Only the transform-and-lighting build has this rasterizer.
#if defined(DISPLAY_HARDWARE_TL) && DISPLAY_HARDWARE_TL

#include "DX8TnLRasterizer.h"

#include "corvane/error/ESError.h"

namespace {

// Major version of a vertex-shader version word (0xFFFEmmnn).
uint32_t VertexShaderMajor(uint32_t version) { return (version >> 8) & 0xFF; }

} // namespace

// Chooses how a new device processes vertices. A version word of 0xFFFE0101 has major version 1
// and gets hardware processing; a word of 0 has major version 0 and gets mixed processing. The
// rasterizer applies the same test when it probes the caps, and the two have to agree, because
// SetVertexShader switches modes only where the probe found no hardware shaders.
uint32_t DX8TnLScreen::BehaviorFlagsFor(const d3d::Caps& caps)
{
    if (VertexShaderMajor(caps.vertexShaderVersion) >= 1) {
        uint32_t flags = d3d::Create::HardwareVertexProcessing | d3d::Create::Multithreaded;
        if ((caps.devCaps & d3d::DevCaps::PureDevice) != 0) flags |= d3d::Create::PureDevice;
        return flags;
    }
    // A mixed device can change between hardware and software processing through a render state,
    // which SetVertexShader depends on.
    return d3d::Create::MixedVertexProcessing | d3d::Create::Multithreaded;
}

// Makes the base rasterizer work with screens that choose their device flags through
// BehaviorFlagsFor.
DX8Screen* DX8TnLRasterizer::MakeScreen(d3d::Display* display, uint32_t adapter)
{
    return new DX8TnLScreen(display, adapter);
}

void DX8TnLRasterizer::CanWeDoHardwareVertexShaders(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    d3d::Caps caps;
    const bool probed = d3d::Succeeded(GetAdjustedDeviceCaps(s.mScreen->GetD3DObject(), s.mScreen->GetAdapterIndex(),
                                                             s.mScreen->GetHardwareTweakSettings(), caps));
    // A failed probe counts as no hardware shaders, which leads to the software path for shader
    // numbers.
    s.mCanDoHardwareVertexShaders = probed && VertexShaderMajor(caps.vertexShaderVersion) >= 1;
    s.mVertexShaderMajor = VertexShaderMajor(caps.vertexShaderVersion);
    s.mVertexShaderMinor = caps.vertexShaderVersion & 0xFF;
    s.mCanDoHardwareTransformAndLight = true;
}

// Brings the cached mode and the device to the same starting point, hardware processing.
// SetVertexShader compares against the cached flag, so if the two differed it could leave out a
// needed switch.
void DX8TnLRasterizer::StartVertexProcessing(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    s.mSoftwareVertexProcessing = false;
    // The state is touched only where shaders need software processing; elsewhere the device stays
    // in one mode.
    if (!s.mCanDoHardwareVertexShaders && s.mDevice != nullptr)
        s.mDevice->SetRenderState(d3d::RS::SoftwareVertexProcessing, 0);
}

d3d::IndexBuffer* DX8TnLRasterizer::CreateD3DIndexBuffer(unsigned long count, bool dynamic, bool shaderBuffer,
                                                         unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr || count == 0) return nullptr;
    // Buffers meant for shaders that the processor will run are placed in system memory and marked
    // for software processing. CreateD3DVertexBuffer uses the same rule, so the index and vertex
    // buffers of one draw end up on the same side; change both together.
    const bool software = shaderBuffer && !s.mCanDoHardwareVertexShaders;
    const uint32_t usage = d3d::Usage::WriteOnly | (dynamic ? d3d::Usage::Dynamic : 0u) |
                           (software ? d3d::Usage::SoftwareProcessing : 0u);
    d3d::IndexBuffer* b = nullptr;
    // An index takes two bytes, so 300 indices need 600 bytes.
    if (d3d::Failed(s.mDevice->CreateIndexBuffer(static_cast<uint32_t>(count * 2), usage, d3d::Format::Index16,
                                                 software ? d3d::Pool::SystemMem : d3d::Pool::Default, &b)))
        return nullptr;
    return b;
}

d3d::VertexBuffer* DX8TnLRasterizer::CreateD3DVertexBuffer(unsigned long count, unsigned long stride, uint32_t fvf,
                                                           bool dynamic, bool shaderBuffer, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    // Without a device, or for zero vertices, the answer is null, the same as for a failed
    // creation, so callers have one case to test.
    if (s.mDevice == nullptr || count == 0) return nullptr;
    const bool software = shaderBuffer && !s.mCanDoHardwareVertexShaders;
    const uint32_t usage = d3d::Usage::WriteOnly | (dynamic ? d3d::Usage::Dynamic : 0u) |
                           (software ? d3d::Usage::SoftwareProcessing : 0u);
    d3d::VertexBuffer* b = nullptr;
    // The size is in bytes: 100 vertices of 32 bytes make 3200.
    if (d3d::Failed(s.mDevice->CreateVertexBuffer(static_cast<uint32_t>(count * stride), usage, fvf,
                                                  software ? d3d::Pool::SystemMem : d3d::Pool::Default, &b)))
        return nullptr;
    return b;
}

void DX8TnLRasterizer::SetVertexShader(unsigned long id, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    // The unknown number stands for no selection: it is recorded in the base class and the device
    // is left alone.
    if (id == kDX8Unknown) {
        GERasterizer::SetVertexShader(id, screen);
        return;
    }
    // The cached state can be relied on only if both the selected number and the handle on the
    // device are known. Otherwise the steps below set the device again even where the cached
    // values look equal.
    const bool known = GetVertexShader(screen) != kDX8Unknown && s.mCurrentDeviceShader != kDX8Unknown;
    if (GetVertexShader(screen) == id && known) return;
    // The number indexes mVertexShaders, so its range is tested before the lookup.
    if (s.mDevice == nullptr || id >= 384) return;
    const uint32_t handle = s.mVertexShaders[id];
    if (handle == 0) return; // not loaded
    // Only a shader made on the device runs in software; a number whose file
    // failed keeps a fixed-function format.
    const bool shader = !IsFormatCodeHandle(handle);
    d3d::Result last = d3d::kOk;
    // Runs on a mixed device when the kind of handle changes, for example from a fixed-function
    // format to a shader, or when the state is unknown. Going from one shader to another skips it,
    // which saves binding the streams again.
    if (!s.mCanDoHardwareVertexShaders && (shader != s.mSoftwareVertexProcessing || !known)) {
        s.mSoftwareVertexProcessing = shader;
        last = s.mDevice->SetRenderState(d3d::RS::SoftwareVertexProcessing, shader ? 1u : 0u);
        // Bindings are given again in the new mode.
        for (uint32_t k = 0; k < s.mStreams.size(); ++k)
            if (s.mStreams[k].known) last = s.mDevice->SetStreamSource(k, s.mStreams[k].buffer, s.mStreams[k].stride);
        if (s.mIndicesKnown) last = s.mDevice->SetIndices(s.mIndices, s.mBaseVertexIndex);
    }
    last = s.mDevice->SetVertexShader(handle);
    if (d3d::Succeeded(last)) s.mCurrentDeviceShader = handle;
    // A vertex shader supplies its own fog value, while the fixed-function formats have linear fog
    // computed per vertex.
    const uint32_t fog = shader ? d3d::FogMode::None : d3d::FogMode::Linear;
    if (fog != s.mFogVertexMode || !known) {
        last = s.mDevice->SetRenderState(d3d::RS::FogVertexMode, fog);
        s.mFogVertexMode = fog;
    }
    if (d3d::Failed(last)) {
        ESRecordNativeError(static_cast<unsigned long>(last));
        return;
    }
    // Reached only without a recorded failure. After a failed change the base class still has the
    // old number, so asking for the new one again is not mistaken for a repeat.
    GERasterizer::SetVertexShader(id, screen);
}

#endif
