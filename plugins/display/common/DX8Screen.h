#pragma once
// One display adapter as a screen of the rasterizer: its name, the video
// modes it can show, the pixel formats it takes for textures, depth-stencil
// buffers and bump maps, and its device once captured.

#include <cstdint>
#include <vector>

#include "DX8HardwareTweak.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/graphics/GESurface.h"
#include "platform/d3d/Device.h"
#include "platform/d3d/Display.h"

class GETexture;

// Engine pixel format (0 to 19) to the layer's format and bit depth.
struct DX8PixelFormatRow {
    d3d::Format format;
    unsigned long bits;
};
extern const DX8PixelFormatRow kDX8PixelFormats[20];
// First and last table row holding the format; -1 when none.
long DX8FirstPixelFormatRow(d3d::Format format);
long DX8LastPixelFormatRow(d3d::Format format);

class DX8Screen : public GEScreen {
public:
    // Takes a reference on the display.
    DX8Screen(d3d::Display* display, uint32_t adapter);
    ~DX8Screen() override;

    long ConvertIntoEMBMSurface(GESurface* source, GESurface*& bumpMap) override;
    long CreateSurface(GESurfaceDescription& description, GESurface*& surface) override;
    long CreateAWindow(const GE2DPoint& position, unsigned long width, unsigned long height, UWideString& className,
                       UWideString& title, GEWindow*& window, unsigned long mode, GEWindow* parent) override;
    bool Get32BitDeviceSupport() override { return m32BitDevice; }
    bool Get32BitTextureSupport() override { return m32BitTexture; }
    bool GetCanLockBackbuffer() override { return mCanLockBackBuffer; }
    bool GetCanMagFilterSurfaces() const override { return false; }
    bool GetCanMinFilterSurfaces() const override { return false; }
    const GEVideoMode& GetCapturedVideoMode() const override;
    GEWindow* GetCapturedWindow() const override { return mWindow; }
    const GERectangle& GetDesktopRectangle() override;
    bool GetDesktopVideoMode(GEVideoMode& mode) override;
    bool GetHasStencilBufferFormat(unsigned long bits) const override
    {
        return bits == 32 ? mHas32BitStencil : bits == 16 ? mHas16BitStencil : false;
    }
    bool GetIsFullScreen() const override { return mFullScreen; }
    const GEVideoMode& GetMode(unsigned long index) const override { return mModes[index]; }
    unsigned long GetModeCount() const override { return static_cast<unsigned long>(mModes.size()); }
    const UWideString& GetName() const override { return mName; }
    bool GetTextureFormatSupport(unsigned long format) override { return format < 20 && mTextureSupport[format]; }
    long Release() override;

    // Every living screen in creation order (the constructor appends, the
    // destructor removes); an index past the end gives null.
    static DX8Screen* GetScreen(unsigned long index) { return index < sScreens.size() ? sScreens[index] : nullptr; }
    static unsigned long GetScreenCount() { return static_cast<unsigned long>(sScreens.size()); }

    // Whether the adapter takes the format as a texture, or as a depth-stencil
    // buffer that matches the adapter format, on a display of that format.
    bool GetIsValidTextureFormat(d3d::Format format, d3d::Format adapterFormat) const;
    bool GetIsValidStencilBufferFormat(d3d::Format format, d3d::Format adapterFormat) const;

    uint32_t GetAdapterIndex() const { return mAdapter; }
    d3d::Device* GetD3DDevice() const { return mDevice; }
    d3d::Display* GetD3DObject() const { return mDisplay; }
    DX8HardwareTweakSettings& GetHardwareTweakSettings() { return mTweaks; }
    bool GetHasEMBMPixelFormat() const { return mHasBumpFormat; }
    const d3d::PresentParameters& GetPresentParameters() const { return mPresent; }
    d3d::Format GetStencilFormat(unsigned long bits) const { return bits == 32 ? m32BitStencil : m16BitStencil; }

    // Called by the rasterizer (the engine's friend access goes to the base).
    long CaptureScreen(GETextureManager* manager, const GEWindow* window, const GEScreenParameters& parameters)
    {
        return Capture(manager, window, parameters);
    }
    long RestoreSurfaces() { return RestoreAllSurfaces(); }

protected:
    long Capture(GETextureManager* manager, const GEWindow* window, const GEScreenParameters& parameters) override;
    // Device creation flags for the adapter's probed caps: software vertex
    // processing in this build.
    virtual uint32_t GetBehaviorFlags(const d3d::Caps& caps) const;
    long RestoreAllSurfaces() override;

private:
    static std::vector<DX8Screen*> sScreens;

    void VerifyPixelFormatSupport();
    void CheckStencilBufferFormat(d3d::Format candidate);
    void CheckEMBMFormat(d3d::Format candidate);
    void CheckSupportedTextureFormats();
    // After a new device was made: every texture of the manager (each frame
    // of it) still on a device that is gone is made again on the new one,
    // its pixels copied over where the old texture can be read.
    void MoveTexturesOntoTheDevice(GETextureManager* manager);
    bool MoveTextureOntoTheDevice(GETexture* texture);

    DX8HardwareTweakSettings mTweaks;
    GEWindow* mWindow = nullptr;
    UWideString mName;
    d3d::Display* mDisplay;
    d3d::Device* mDevice = nullptr;
    d3d::Format mBumpFormat = d3d::Format::Unknown;
    d3d::Format m16BitStencil = d3d::Format::Unknown;
    d3d::Format m32BitStencil = d3d::Format::Unknown;
    d3d::PresentParameters mPresent;
    uint32_t mAdapter;
    unsigned long mBumpBits = 16;
    bool mTextureSupport[20] = {};
    bool mFullScreen = false;
    bool mCanLockBackBuffer = false;
    bool m32BitDevice = false;
    bool m32BitTexture = false;
    bool mHasBumpFormat = false;
    bool mHas16BitStencil = false;
    bool mHas32BitStencil = false;

    std::vector<GEVideoMode> mModes;
    mutable GEVideoMode mCapturedMode;
    GERectangle mDesktop;
};
