#pragma once
// A display backend that draws on the CPU reference instead of OpenGL, so a
// program drawing through the display layer (a plug-in rasterizer, the UI
// toolkit) can be compared pixel by pixel with the same calls on OpenGL.
// It draws fixed-function and shader draws of untransformed or transformed
// vertices (lit only by the ambient light), triangles and lines, sampling
// textures with all their levels. Anything else (render-target textures,
// vertices lit by lights, points) is counted and left undrawn.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d/src/Backend.h"
#include "platform/d3d/tests/Reference.h"

namespace d3d::test {

class ReferenceBackend final : public detail::Backend {
public:
    struct Counts {
        uint32_t draws = 0;      // drawn
        uint32_t skipped = 0;    // not drawn: outside what the reference covers
        uint32_t lines = 0;      // line primitives drawn
        std::string firstSkip;   // why the first skipped call was not drawn
    };

    Result Start(const detail::BackBufferSetup& setup) override;
    Result Reset(const detail::BackBufferSetup& setup) override;
    void CreateBuffer(uint32_t id, uint32_t bytes, bool index) override;
    void UploadBuffer(uint32_t id, uint32_t offset, std::vector<uint8_t> data) override;
    void DeleteBuffer(uint32_t id) override;
    void CreateTexture(uint32_t id, const detail::TextureSetup& setup) override;
    void UploadTexture(uint32_t id, uint32_t level, const Rect& rect, std::vector<uint8_t> data,
                       uint32_t pitch) override;
    void DeleteTexture(uint32_t id) override;
    void Draw(const detail::DrawCall& draw) override;
    void Clear(const std::vector<Rect>& rects, uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    Result Present(const Rect*, const Rect*) override { return kOk; }
    void ReadBackBuffer(const Rect& rect, uint8_t* dst, uint32_t pitch) override;
    void WriteBackBuffer(const Rect& rect, std::vector<uint8_t> data, uint32_t pitch) override;
    void SetGammaRamp(const GammaRamp&) override {}
    void SetCursor(std::shared_ptr<const detail::CursorImage>) override {}
    void SetCursorState(int32_t, int32_t, bool) override {}
    void Finish() override {}
    std::string RendererName() override { return "CPU reference"; }
    uint64_t ProgramCount() override { return 0; }

    // The last backend made by a factory of MakeFactory (tests draw through
    // one device at a time).
    static ReferenceBackend* Last();
    static std::function<std::unique_ptr<detail::Backend>(uint32_t)> MakeFactory();

    const RefTarget& Target() const { return *mTarget; }
    // Pixels a line touched: line rules differ between rasterisers, so
    // comparisons treat these pixels apart.
    const std::vector<uint8_t>& LinePixels() const { return mLinePixels; }
    Counts GetCounts() const { return mCounts; }

private:
    struct Texture {
        detail::TextureSetup setup;
        std::vector<std::vector<uint8_t>> levels;  // each in rows of its level's pitch, largest first
        RefTexture reference;
        bool dirty = true;
        bool usable = true;
    };
    const RefTexture* Sampled(uint32_t id);
    void Skip(const std::string& why);
    void DrawLine(const RefVertex& a, const RefVertex& b, const RefState& state);

    std::unique_ptr<RefTarget> mTarget;
    Format mFormat = Format::X8R8G8B8;
    std::map<uint32_t, std::vector<uint8_t>> mBuffers;
    std::map<uint32_t, Texture> mTextures;
    std::vector<uint8_t> mLinePixels;
    Counts mCounts;
};

}  // namespace d3d::test
