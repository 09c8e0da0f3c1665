// The fake backend: draws nothing, keeps the back buffer in memory so that
// clears, copies and read-back behave, and counts what it was given.

#include <algorithm>
#include <cstring>

#include "platform/d3d/Formats.h"
#include "platform/d3d/src/Backend.h"

namespace d3d::detail {

namespace {

// Keeps one block of pixels in the back buffer's own format, so rows and bytes match what a device
// reads. Buffers, textures and draws leave no trace, and the work is done on the calling thread.
class FakeBackend final : public Backend {
public:
    Result Start(const BackBufferSetup& setup) override { return Reset(setup); }
    // Starting and resetting are the same step: the old pixels are dropped and the new ones begin
    // as zero bytes.
    Result Reset(const BackBufferSetup& setup) override
    {
        mSetup = setup;
        mPitch = RowPitch(setup.format, setup.width);
        // Widened before multiplying, so that a large pitch times height does not overflow 32
        // bits.
        mPixels.assign(size_t(mPitch) * setup.height, 0);
        return kOk;
    }
    void CreateBuffer(uint32_t, uint32_t, bool) override {}
    void UploadBuffer(uint32_t, uint32_t, std::vector<uint8_t>) override {}
    void DeleteBuffer(uint32_t) override {}
    void CreateTexture(uint32_t, const TextureSetup&) override {}
    void UploadTexture(uint32_t, uint32_t, const Rect&, std::vector<uint8_t>, uint32_t) override {}
    void DeleteTexture(uint32_t) override {}
    void Draw(const DrawCall&) override {}
    void Clear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color, float, uint32_t) override
    {
        // Only the colour has storage here, so a clear without this bit changes nothing.
        if (!(flags & 1)) return;
        const uint32_t bpp = GetFormatInfo(mSetup.format).bitsPerPixel / 8;
        uint8_t pixel[4];
        // The colour comes as ARGB and is packed once; the loop then copies the finished bytes.
        // For a 16-bit format just the first two of the four are used.
        WriteTexel(mSetup.format, pixel,
                   Texel8{uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color), uint8_t(color >> 24)});
        // Rectangles exclude their right and bottom edges and must already lie inside the back
        // buffer, as they are not clipped here.
        for (const Rect& r : rects)
            for (int32_t y = r.top; y < r.bottom; ++y)
                for (int32_t x = r.left; x < r.right; ++x)
                    std::memcpy(&mPixels[size_t(y) * mPitch + size_t(x) * bpp], pixel, bpp);
    }
    Result Present(const Rect*, const Rect*) override { return kOk; }
    void ReadBackBuffer(const Rect& r, uint8_t* dst, uint32_t pitch) override
    {
        const uint32_t bpp = GetFormatInfo(mSetup.format).bitsPerPixel / 8;
        // Rows are copied singly because the two pitches may differ. dst points at the rectangle's
        // first pixel, hence y - r.top on its side.
        for (int32_t y = r.top; y < r.bottom; ++y)
            std::memcpy(dst + size_t(y - r.top) * pitch, &mPixels[size_t(y) * mPitch + size_t(r.left) * bpp],
                        size_t(r.Width()) * bpp);
    }
    void WriteBackBuffer(const Rect& r, std::vector<uint8_t> data, uint32_t pitch) override
    {
        const uint32_t bpp = GetFormatInfo(mSetup.format).bitsPerPixel / 8;
        // The mirror of ReadBackBuffer: data starts at the rectangle's corner, mPixels at the back
        // buffer's.
        for (int32_t y = r.top; y < r.bottom; ++y)
            std::memcpy(&mPixels[size_t(y) * mPitch + size_t(r.left) * bpp], &data[size_t(y - r.top) * pitch],
                        size_t(r.Width()) * bpp);
    }
    void SetGammaRamp(const GammaRamp&) override {}
    void SetCursor(std::shared_ptr<const CursorImage>) override {}
    void SetCursorState(int32_t, int32_t, bool) override {}
    void Finish() override {}
    std::string RendererName() override { return "fake"; }
    uint64_t ProgramCount() override { return 0; }

private:
    BackBufferSetup mSetup;
    uint32_t mPitch = 0;
    std::vector<uint8_t> mPixels;
};

}  // namespace

std::unique_ptr<Backend> CreateFakeBackend() { return std::make_unique<FakeBackend>(); }

}  // namespace d3d::detail
