/*
 * Defines the interface through which a rasterizer drives one display adapter: queries about
 * formats and modes, creation of surfaces and windows, and capture. Capture and RestoreAllSurfaces
 * are protected, and GERasterizer reaches them as a friend. Besides the pure virtual functions,
 * each screen carries a texture manager pointer and its rasterizer index, while one untyped
 * instance pointer is shared by all screens.
 */
#pragma once
// One screen (display adapter) of a rasterizer, implemented by the display
// plug-in, with the parameters a screen is captured with and its video modes.

#include "corvane/graphics/GERectangle.h"
#include "corvane/util/UWideString.h"

class FSFileSpec;
class GE2DPoint;
class GERasterizer;
class GESurface;
class GETextureManager;
class GEWindow;
struct GESurfaceDescription;

// A default-constructed mode is all zeros, which describes no usable mode until it is filled in.
struct GEVideoMode {
    unsigned long mWidth = 0;
    unsigned long mHeight = 0;
    unsigned long mRefreshRate = 0;
    unsigned long mBitsPerPixel = 0; // 16 or 32
    unsigned long mPixelFormat = 0;  // engine pixel format of the colour buffer
};

// Settings passed to GEScreen::Capture. The defaults ask for full screen in mode 0 with one back
// buffer, automatic depth and a stencil, without waiting for vertical sync; a windowed capture has
// to clear mFullScreen.
class GEScreenParameters {
public:
    GEScreenParameters() = default;
    GEScreenParameters(const GEScreenParameters&) = default;
    GEScreenParameters& operator=(const GEScreenParameters&) = default;
    virtual ~GEScreenParameters() = default;

    // Engine depth format; 18 the first of 16, 24, 32 bits, 19 the first of
    // 32, 24, 16 bits (only while mAutomaticDepth is set).
    unsigned long mDepthFormat = 19;
    unsigned long mBackBufferCount = 1; // full screen only
    unsigned long mModeIndex = 0;       // full screen: GEScreen::GetMode index
    bool mLockableBackBuffer = false;
    bool mFullScreen = true;
    bool mRequireStencil = true;
    bool mAutomaticDepth = true;
    bool mWaitForVSync = false;
};

class GEScreen {
public:
    virtual long ConvertIntoEMBMSurface(GESurface* source, GESurface*& bumpMap) = 0;
    virtual long CreateSurface(GESurfaceDescription& description, GESurface*& surface) = 0;
    // position, width, height, class name, title, out window, windowed flag, parent.
    virtual long CreateAWindow(const GE2DPoint& position, unsigned long width, unsigned long height,
                               UWideString& className, UWideString& title, GEWindow*& window, unsigned long windowed,
                               GEWindow* parent) = 0;
    // Not const, like several queries below, so an implementation may update its own state while
    // answering; such queries cannot be made through a const GEScreen.
    virtual bool Get32BitDeviceSupport() = 0;
    virtual bool Get32BitTextureSupport() = 0;
    virtual bool GetCanLockBackbuffer() = 0;
    virtual bool GetCanMagFilterSurfaces() const = 0;
    virtual bool GetCanMinFilterSurfaces() const = 0;
    virtual const GEVideoMode& GetCapturedVideoMode() const = 0;
    virtual GEWindow* GetCapturedWindow() const = 0;
    virtual const GERectangle& GetDesktopRectangle() = 0;
    virtual bool GetDesktopVideoMode(GEVideoMode& mode) = 0;
    virtual bool GetHasStencilBufferFormat(unsigned long pixelFormat) const = 0;
    virtual bool GetIsFullScreen() const = 0;
    virtual const GEVideoMode& GetMode(unsigned long index) const = 0;
    virtual unsigned long GetModeCount() const = 0;
    virtual const UWideString& GetName() const = 0;
    virtual bool GetTextureFormatSupport(unsigned long pixelFormat) = 0;
    // The destructor is protected, so ordinary holders of a GEScreen pointer cannot delete it and
    // have this call instead.
    virtual long Release() = 0;

    GETextureManager* GetTextureManager() const { return mTextureManager; }
    // Stores the bare pointer. The base class does not delete the manager, so it must outlive its
    // use through this screen.
    void SetTextureManager(GETextureManager* manager) { mTextureManager = manager; }
    unsigned long GetRasterizerIndex() const { return mRasterizerIndex; }
    void SetRasterizerIndex(unsigned long index) { mRasterizerIndex = index; }

protected:
    // Friendship is not inherited: a class derived from GERasterizer gets no access to the
    // protected members through it.
    friend class GERasterizer;
    GEScreen() = default;
    // Copying is protected so that outside code cannot slice a derived screen into its base part.
    GEScreen(const GEScreen&) = default;
    GEScreen& operator=(const GEScreen&) = default;
    virtual ~GEScreen() = default;

    virtual long Capture(GETextureManager* manager, const GEWindow* window, const GEScreenParameters& parameters) = 0;
    virtual long RestoreAllSurfaces() = 0;

    static void* GetInstance() { return sInstance; }
    static void SetInstance(void* instance) { sInstance = instance; }

private:
    // Gives the start-up function access to SetInstance, which is protected.
    friend long GEInitialize(FSFileSpec& folder, void* instance);
    // Being inline, the variable can be defined in the header without duplicate definitions when
    // several sources include it.
    static inline void* sInstance = nullptr;

    GETextureManager* mTextureManager = nullptr;
    unsigned long mRasterizerIndex = 0;
};
