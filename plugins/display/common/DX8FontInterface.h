#pragma once
// The display plug-in's side of a font on one rasterizer and screen: the
// device font object made from the font's operating-system font, created the
// first time text is drawn with it, followed through device loss and reset,
// and given up when the screen is deactivated or the interface invalidated.

#include <functional>

#include "corvane/graphics/GEFont.h"
#include "platform/d3dx/PXFont.h"

class DX8FontInterface : public GEFontInterface {
public:
    // The device of the interface's screen, or null when the screen is gone;
    // the rasterizer that creates the interface supplies it.
    using DeviceLookup = std::function<d3d::Device*()>;

    DX8FontInterface(GEFont* font, GERasterizer* rasterizer, unsigned long screen, DeviceLookup device);
    // Copies share the device font object (each holding a reference).
    DX8FontInterface(const DX8FontInterface& other);
    DX8FontInterface& operator=(const DX8FontInterface& other);
    ~DX8FontInterface() override;

    // Creates the device font object when the interface is valid, not lost,
    // has none yet and the screen has a device. A failure is silent and tried
    // again at the next call.
    void PrepareFontInterface();
    // The device font object while valid and not lost, else null.
    d3dx::Font* GetD3DXFont() const { return mValid && !mLost ? mFont : nullptr; }
    bool GetIsInLostState() const { return mLost; }
    bool GetIsValid() const { return mValid; }
    GEFont* GetFont() const { return mGEFont; }

    void Invalidate() override;
    void OnActivateScreen() override {}
    void OnDeactivateScreen() override;
    void OnLostDevice() override;
    void OnResetDevice() override;

private:
    void ReleaseFont();

    GEFont* mGEFont;
    DeviceLookup mDevice;
    d3dx::Font* mFont = nullptr;
    bool mLost = false;
    bool mValid = true;
};
