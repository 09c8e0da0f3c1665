// A display backend that sends every call to OpenGL and to the display
// layer's CPU reference, and reads both back buffers, for the drawing tests
// that compare the two pictures.
#pragma once

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d/Display.h"
#include "platform/d3d/Formats.h"
#include "platform/d3d/src/Backend.h"
#include "platform/d3d/tests/ReferenceBackend.h"

namespace unitgltest {

using d3d::detail::Backend;

// Every call goes to OpenGL and to the CPU reference.
class TeeBackend final : public Backend {
public:
    explicit TeeBackend(std::unique_ptr<Backend> gl) : mGl(std::move(gl)) {}

    d3d::Result Start(const d3d::detail::BackBufferSetup& setup) override
    {
        // ReadBoth and GetFormat take the size and format from this copy, so Reset has to refresh
        // it too.
        mSetup = setup;
        mReference.Start(setup);
        // The display sees OpenGL's result only; what the reference returns is dropped.
        return mGl->Start(setup);
    }
    d3d::Result Reset(const d3d::detail::BackBufferSetup& setup) override
    {
        mSetup = setup;
        mReference.Reset(setup);
        return mGl->Reset(setup);
    }
    void CreateBuffer(uint32_t id, uint32_t bytes, bool index) override
    {
        mReference.CreateBuffer(id, bytes, index);
        mGl->CreateBuffer(id, bytes, index);
    }
    void UploadBuffer(uint32_t id, uint32_t offset, std::vector<uint8_t> data) override
    {
        // The reference goes first with a copy, because the move below empties data; the other way
        // round it would be given no bytes. UploadTexture and WriteBackBuffer keep this order for
        // the same reason.
        mReference.UploadBuffer(id, offset, data);
        mGl->UploadBuffer(id, offset, std::move(data));
    }
    void DeleteBuffer(uint32_t id) override
    {
        mReference.DeleteBuffer(id);
        mGl->DeleteBuffer(id);
    }
    void CreateTexture(uint32_t id, const d3d::detail::TextureSetup& setup) override
    {
        mReference.CreateTexture(id, setup);
        mGl->CreateTexture(id, setup);
    }
    void UploadTexture(uint32_t id, uint32_t level, const d3d::Rect& rect, std::vector<uint8_t> data,
                       uint32_t pitch) override
    {
        mReference.UploadTexture(id, level, rect, data, pitch);
        mGl->UploadTexture(id, level, rect, std::move(data), pitch);
    }
    void DeleteTexture(uint32_t id) override
    {
        mReference.DeleteTexture(id);
        mGl->DeleteTexture(id);
    }
    void Draw(const d3d::detail::DrawCall& draw) override
    {
        mReference.Draw(draw);
        // Runs between the two draws, so the hook sees the reference's target with this draw done
        // and OpenGL's still to come. Calling an empty std::function throws, hence the test.
        if (mAfterReferenceDraw) mAfterReferenceDraw(mReference.Target());
        mGl->Draw(draw);
    }
    void Clear(const std::vector<d3d::Rect>& rects, uint32_t flags, uint32_t color, float z, uint32_t stencil) override
    {
        mReference.Clear(rects, flags, color, z, stencil);
        mGl->Clear(rects, flags, color, z, stencil);
    }
    // Only OpenGL presents; the reference is told nothing. The gamma ramp, the cursor, Finish and
    // the two queries below also go to OpenGL alone.
    d3d::Result Present(const d3d::Rect* source, const d3d::Rect* dest) override { return mGl->Present(source, dest); }
    void ReadBackBuffer(const d3d::Rect& rect, uint8_t* dst, uint32_t pitch) override
    {
        mGl->ReadBackBuffer(rect, dst, pitch);
    }
    void WriteBackBuffer(const d3d::Rect& rect, std::vector<uint8_t> data, uint32_t pitch) override
    {
        mReference.WriteBackBuffer(rect, data, pitch);
        mGl->WriteBackBuffer(rect, std::move(data), pitch);
    }
    void SetGammaRamp(const d3d::GammaRamp& ramp) override { mGl->SetGammaRamp(ramp); }
    void SetCursor(std::shared_ptr<const d3d::detail::CursorImage> image) override { mGl->SetCursor(std::move(image)); }
    void SetCursorState(int32_t x, int32_t y, bool visible) override { mGl->SetCursorState(x, y, visible); }
    void Finish() override { mGl->Finish(); }
    std::string RendererName() override { return mGl->RendererName(); }
    uint64_t ProgramCount() override { return mGl->ProgramCount(); }

    d3d::test::ReferenceBackend& Reference() { return mReference; }
    // Called with the reference's target after each of its draws.
    std::function<void(const d3d::test::RefTarget&)> mAfterReferenceDraw;
    // Both back buffers as B, G, R, X bytes.
    void ReadBoth(std::vector<uint8_t>& gl, std::vector<uint8_t>& reference)
    {
        const uint32_t bytes = d3d::GetFormatInfo(mSetup.format).bitsPerPixel / 8;
        const d3d::Rect all{0, 0, int32_t(mSetup.width), int32_t(mSetup.height)};
        // Rows are packed without padding: 64 x 64 at 4 bytes a pixel gives a pitch of 256 and
        // 16384 bytes. b takes its size from a, so a must be declared first.
        std::vector<uint8_t> a(size_t(mSetup.width) * mSetup.height * bytes), b(a.size());
        mGl->ReadBackBuffer(all, a.data(), mSetup.width * bytes);
        mReference.ReadBackBuffer(all, b.data(), mSetup.width * bytes);
        gl = ToBgrx(a, bytes);
        reference = ToBgrx(b, bytes);
    }
    d3d::Format GetFormat() const { return mSetup.format; }

private:
    std::vector<uint8_t> ToBgrx(const std::vector<uint8_t>& pixels, uint32_t bytes) const
    {
        std::vector<uint8_t> out;
        // A pixel size of 0 would never advance the position, so it ends the loop at once with an
        // empty result. An incomplete pixel at the end is left out.
        for (size_t at = 0; bytes != 0 && at + bytes <= pixels.size(); at += bytes) {
            const d3d::Texel8 t = d3d::ReadTexel(mSetup.format, &pixels[at]);
            // The fourth byte is fixed at 0, so alpha never counts as a difference, and each pixel
            // takes four bytes whatever the format.
            out.insert(out.end(), {t.b, t.g, t.r, 0});
        }
        return out;
    }

    std::unique_ptr<Backend> mGl;
    d3d::test::ReferenceBackend mReference;
    d3d::detail::BackBufferSetup mSetup;
};

// How many steps of a channel of `bits` bits two 8-bit values lie apart.
inline int Steps(uint8_t a, uint8_t b, int bits)
{
    // With 5 bits top is 31: 255 becomes 31 and 247 becomes 30, one step apart though 8 apart as
    // bytes. Adding 127 rounds to the nearest step. With 8 bits the values come back unchanged, so
    // the result is the plain difference.
    const int top = (1 << bits) - 1;
    return std::abs((int(a) * top + 127) / 255 - (int(b) * top + 127) / 255);
}

// The order is red, green, blue, while ReadBoth writes blue first, so byte k of a pixel pairs with
// entry 2 - k.
inline std::array<int, 3> ChannelBits(d3d::Format format)
{
    switch (format) {
    case d3d::Format::R5G6B5: return {5, 6, 5};
    case d3d::Format::X1R5G5B5:
    case d3d::Format::A1R5G5B5: return {5, 5, 5};
    default: return {8, 8, 8};
    }
}

// A display's backend factory that makes a tee over OpenGL and hands it
// to `tee` (which must outlive the display).
inline decltype(d3d::DisplayOptions::backendFactory) MakeTeeFactory(TeeBackend*& tee)
{
    // The caller's pointer is set when the factory runs, not when MakeTeeFactory returns. It does
    // not own the tee, so it is valid only while the display keeps its backend.
    return [&tee](uint32_t adapter) -> std::unique_ptr<Backend> {
        auto made = std::make_unique<TeeBackend>(d3d::detail::CreateGlBackend(adapter));
        tee = made.get();
        return made;
    };
}

} // namespace unitgltest
