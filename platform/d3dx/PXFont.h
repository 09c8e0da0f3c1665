#pragma once
// A font object that draws text with a display-layer device, made from a
// fonts-layer font (which it does not own: the font must outlive it).
//
// DrawText lays out one line: the text's width is the fonts layer's measured
// width and its height the font's cell height, so what is measured is what is
// drawn. The glyph coverage of each distinct text is kept in a texture
// (white, coverage in alpha) and drawn as a screen-space quad modulated by the
// colour, blended over what is there. Between Begin and End the device keeps
// the font's states; End (or the end of a DrawText outside Begin/End) puts
// back the states the font changed.

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "platform/d3d/Device.h"
#include "platform/fonts/PGFont.h"

namespace d3dx {

// DrawText format bits.
namespace DT {
enum : uint32_t {
    Top = 0x0,
    Left = 0x0,
    Center = 0x1,
    Right = 0x2,
    VCenter = 0x4,
    Bottom = 0x8,
    SingleLine = 0x20,
    NoClip = 0x100,
    CalcRect = 0x400,
    NoPrefix = 0x800,
};
}

class Font {
public:
    uint32_t AddRef();
    uint32_t Release();

    d3d::Result Begin();
    d3d::Result End();
    // Draws (or with DT::CalcRect only measures, setting rect's right and
    // bottom) the first `count` bytes of text (-1: up to the terminating
    // zero) in A8R8G8B8 colour. Returns the text's height, 0 on failure.
    int32_t DrawTextA(const char* text, int32_t count, d3d::Rect* rect, uint32_t format, uint32_t color);
    d3d::Result OnLostDevice();
    d3d::Result OnResetDevice();
    d3d::Result GetDevice(d3d::Device** device);
    PGFontHandle GetFont() const { return mFont; }
    // Texts whose coverage is held in textures (for tests).
    size_t GetCachedTextCount() const { return mCache.size(); }

    static constexpr size_t kMaxCachedTexts = 128;

private:
    friend d3d::Result CreateFont(d3d::Device* device, PGFontHandle font, Font** out);
    Font(d3d::Device* device, PGFontHandle font);
    ~Font();

    struct Cached {
        d3d::Texture* texture = nullptr;
        uint32_t width = 0, height = 0;                // the text's
        uint32_t textureWidth = 0, textureHeight = 0;  // the texture's
        std::list<std::string>::iterator use;
    };
    const Cached* Prepare(const std::string& text, int32_t width, int32_t height);
    void ReleaseCache();
    void SaveAndSetStates();
    void RestoreStates();

    uint32_t mReferences = 1;
    d3d::Device* mDevice;
    PGFontHandle mFont;
    int32_t mBegun = 0;
    bool mLost = false;
    std::map<std::string, Cached> mCache;
    std::list<std::string> mUseOrder;  // most recently used first

    struct SavedState {
        uint32_t renderStates[16] = {};
        uint32_t stageStates[16] = {};
        uint32_t stage1ColorOp = 0;
        uint32_t vertexShader = 0;
        uint32_t pixelShader = 0;
        d3d::Texture* texture = nullptr;
    } mSaved;
};

// Makes a font object on a device (with one reference). kErrInvalidCall for a
// null device or font.
d3d::Result CreateFont(d3d::Device* device, PGFontHandle font, Font** out);

}  // namespace d3dx
