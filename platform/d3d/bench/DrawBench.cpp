// Speed of the OpenGL backend: draw calls with state changes between them, and
// the fill rate of a full-screen textured quad. Both report the renderer.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "platform/d3d/Display.h"
#include "platform/d3d/TestControl.h"

namespace d3d {
namespace {

// Field order and size must match kFvf: four position floats, one packed colour and one pair of
// texture coordinates, 28 bytes in all. Both benchmarks pass sizeof(Vertex) as the stride, so a
// new field needs a change to kFvf too.
struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
constexpr uint32_t kFvf = Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex(1);

// Make must return true before MakeTexture or Sync is called, since both use the device. Members
// are destroyed in reverse order, so the device reference goes before the display reference.
struct Setup {
    Ref<Display> display;
    Ref<Device> device;
    // A failure marks the benchmark as skipped with a reason and returns false; the caller then
    // only has to return before entering its timed loop.
    bool Make(benchmark::State& state, uint32_t w, uint32_t h)
    {
        if (!std::getenv("DISPLAY")) {
            state.SkipWithError("no display server (run under xvfb-run)");
            return false;
        }
        DisplayOptions o;
        o.useEnvironment = false;
        display = Ref<Display>(CreateDisplay(kSdkVersion, o));
        if (!display) {
            state.SkipWithError("the OpenGL display could not start");
            return false;
        }
        PresentParameters pp;
        pp.windowed = true;
        pp.backBufferWidth = w;
        pp.backBufferHeight = h;
        pp.enableAutoDepthStencil = true;
        pp.autoDepthStencilFormat = Format::D24S8;
        // Sync locks the back buffer to read a pixel, which Direct3D permits only when the buffer
        // was created lockable.
        pp.flags = PresentFlag::LockableBackBuffer;
        if (Failed(display->CreateDevice(0, DeviceType::Hardware, 0, Create::HardwareVertexProcessing, pp,
                                         device.Receive()))) {
            state.SkipWithError("no device");
            return false;
        }
        state.SetLabel(GetTestControl(device.Get())->RendererName());
        return true;
    }
    // The seed shifts only the red channel, so textures with different seeds differ in content.
    // Red and green repeat every 32 texels because 32 * 8 = 256.
    Ref<Texture> MakeTexture(uint32_t size, uint32_t seed)
    {
        Ref<Texture> t;
        device->CreateTexture(size, size, 1, 0, Format::A8R8G8B8, Pool::Managed, t.Receive());
        LockedRect lr;
        t->LockRect(0, lr, nullptr, 0);
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x) {
                uint32_t c = PackArgb(255, (x * 8 + seed) & 0xFF, (y * 8) & 0xFF, (x ^ y) & 0xFF);
                // Rows are lr.pitch bytes apart, which may be more than size * 4, so the row
                // offset must come from the pitch.
                std::memcpy(static_cast<uint8_t*>(lr.bits) + y * uint32_t(lr.pitch) + x * 4, &c, 4);
            }
        t->UnlockRect(0);
        return t;
    }
    // Waits for the GPU by reading one pixel back.
    void Sync()
    {
        Ref<Surface> bb;
        device->GetBackBuffer(0, BackBufferType::Mono, bb.Receive());
        LockedRect lr;
        Rect r{0, 0, 1, 1};
        bb->LockRect(lr, &r, Lock::ReadOnly);
        bb->UnlockRect();
    }
};

// 1,000 indexed batches of two triangles per frame, each after a texture, a
// blend and a depth-function change.
void BM_SmallIndexedBatches(benchmark::State& state)
{
    Setup s;
    if (!s.Make(state, 640, 480)) return;
    Device* d = s.device.Get();
    Ref<Texture> textures[4] = {s.MakeTexture(32, 0), s.MakeTexture(32, 60), s.MakeTexture(32, 120),
                                s.MakeTexture(32, 180)};
    constexpr uint32_t kBatches = 1000;
    Ref<VertexBuffer> vb;
    Ref<IndexBuffer> ib;
    // Holds the corners of all batches: 4,000 vertices of 28 bytes, or 112,000 bytes. It is filled
    // once, so the timed loop uploads no geometry.
    d->CreateVertexBuffer(kBatches * 4 * sizeof(Vertex), Usage::WriteOnly, kFvf, Pool::Managed, vb.Receive());
    d->CreateIndexBuffer(6 * 2, Usage::WriteOnly, Format::Index16, Pool::Managed, ib.Receive());
    uint8_t* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    auto* v = reinterpret_cast<Vertex*>(p);
    for (uint32_t i = 0; i < kBatches; ++i) {
        // Lays the quads out 40 to a row at 16-pixel steps: batch 41 lands at x = 16, y = 16. The
        // 1,000 batches fill 25 rows, 640 x 400 pixels, inside the 640 x 480 target.
        float x = float(i % 40) * 16, y = float(i / 40) * 16;
        uint32_t c = PackArgb(200, i & 0xFF, (i * 3) & 0xFF, 128);
        v[4 * i + 0] = {x, y, 0.5f, 1, c, 0, 0};
        v[4 * i + 1] = {x + 14, y, 0.5f, 1, c, 1, 0};
        v[4 * i + 2] = {x, y + 14, 0.5f, 1, c, 0, 1};
        v[4 * i + 3] = {x + 14, y + 14, 0.5f, 1, c, 1, 1};
    }
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    // The two triangles share the edge between corners 1 and 2. These six indices serve every
    // batch, because the base vertex moves instead.
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(p, idx, sizeof idx);
    ib->Unlock();
    d->SetRenderState(RS::Lighting, 0);
    d->SetRenderState(RS::CullMode, Cull::None);
    d->SetVertexShader(kFvf);
    d->SetStreamSource(0, vb.Get(), sizeof(Vertex));
    d->SetTextureStageState(0, TSS::ColorOp, TexOp::Modulate);
    for (auto _ : state) {
        d->Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1, 0);
        d->BeginScene();
        for (uint32_t i = 0; i < kBatches; ++i) {
            d->SetTexture(0, textures[i % 4].Get());
            d->SetRenderState(RS::AlphaBlendEnable, i & 1);
            // Blending flips on each batch but the depth function only on every second one: Always
            // for batches 0 and 1, LessEqual for 2 and 3. The combination of states repeats every
            // four batches, like the textures.
            d->SetRenderState(RS::ZFunc, i & 2 ? Cmp::LessEqual : Cmp::Always);
            // The base vertex is added to each index, so batch 5 reads vertices 20 to 23 through
            // indices 0 to 3.
            d->SetIndices(ib.Get(), i * 4);
            d->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2);
        }
        d->EndScene();
        d->Present(nullptr, nullptr, 0);
    }
    s.Sync();
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatches);
}
BENCHMARK(BM_SmallIndexedBatches)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1024 x 768 textured quad, bilinear filtered, blended.
void BM_FullScreenTexturedQuad(benchmark::State& state)
{
    Setup s;
    if (!s.Make(state, 1024, 768)) return;
    Device* d = s.device.Get();
    Ref<Texture> t = s.MakeTexture(256, 7);
    d->SetRenderState(RS::Lighting, 0);
    d->SetRenderState(RS::CullMode, Cull::None);
    d->SetRenderState(RS::AlphaBlendEnable, 1);
    d->SetRenderState(RS::SrcBlend, Blend::SrcAlpha);
    d->SetRenderState(RS::DestBlend, Blend::InvSrcAlpha);
    d->SetTexture(0, t.Get());
    d->SetTextureStageState(0, TSS::MagFilter, Filter::Linear);
    d->SetTextureStageState(0, TSS::MinFilter, Filter::Linear);
    d->SetVertexShader(kFvf);
    // The half-pixel shift puts texel centres on pixel centres under Direct3D's rasterization
    // rules. The 256-texel texture repeats 4 times across and 3 times down, 1024 / 256 and 768 /
    // 256, giving one texel per pixel.
    const Vertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xC0FFFFFFu, 0, 0}, {1023.5f, -0.5f, 0.5f, 1, 0xC0FFFFFFu, 4, 0},
                            {-0.5f, 767.5f, 0.5f, 1, 0xC0FFFFFFu, 0, 3}, {1023.5f, 767.5f, 0.5f, 1, 0xC0FFFFFFu, 4, 3}};
    for (auto _ : state) {
        d->BeginScene();
        d->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(Vertex));
        d->EndScene();
        // Waiting inside the loop makes each iteration include the GPU's fill work, not just the
        // time to queue the draw call.
        s.Sync();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024 * 768);
    state.counters["pixels/s"] = benchmark::Counter(double(state.iterations()) * 1024 * 768, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullScreenTexturedQuad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace d3d
