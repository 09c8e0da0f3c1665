/*
 * Owns one counted reference to a device font, which PrepareFontInterface creates on demand and
 * ReleaseFont gives up. The lost and valid flags decide whether a font may be created or handed
 * out.
 */
#include "plugins/display/common/DX8FontInterface.h"

DX8FontInterface::DX8FontInterface(GEFont* font, GERasterizer* rasterizer, unsigned long screen, DeviceLookup device)
    : GEFontInterface(rasterizer, screen), mGEFont(font), mDevice(std::move(device))
{
}

DX8FontInterface::DX8FontInterface(const DX8FontInterface& other)
    : GEFontInterface(other), mGEFont(other.mGEFont), mDevice(other.mDevice), mFont(other.mFont),
      mLost(other.mLost), mValid(other.mValid)
{
    if (mFont != nullptr) mFont->AddRef();
}

DX8FontInterface& DX8FontInterface::operator=(const DX8FontInterface& other)
{
    if (this == &other) return *this;
    GEFontInterface::operator=(other);
    // The new reference is taken before the old one is released, so a font shared by both objects
    // keeps its count throughout.
    if (other.mFont != nullptr) other.mFont->AddRef();
    ReleaseFont();
    mGEFont = other.mGEFont;
    mDevice = other.mDevice;
    mFont = other.mFont;
    mLost = other.mLost;
    mValid = other.mValid;
    return *this;
}

DX8FontInterface::~DX8FontInterface() { ReleaseFont(); }

void DX8FontInterface::ReleaseFont()
{
    if (mFont != nullptr) mFont->Release();
    mFont = nullptr;
}

void DX8FontInterface::PrepareFontInterface()
{
    if (!mValid || mLost || mFont != nullptr || mGEFont == nullptr) return;
    d3d::Device* device = mDevice ? mDevice() : nullptr;
    if (device == nullptr) return;
    d3dx::Font* font = nullptr;
    if (d3dx::CreateFont(device, mGEFont->GetOSFont(), &font) == d3d::kOk) mFont = font;
}

void DX8FontInterface::Invalidate()
{
    // Unlike deactivation, this also clears mValid, after which PrepareFontInterface creates
    // nothing more.
    ReleaseFont();
    mValid = false;
}

void DX8FontInterface::OnDeactivateScreen() { ReleaseFont(); }

void DX8FontInterface::OnLostDevice()
{
    // The font object is kept through the loss and told of it, so the reset can revive it without
    // a new creation.
    if (mFont != nullptr) mFont->OnLostDevice();
    mLost = true;
}

void DX8FontInterface::OnResetDevice()
{
    if (mFont != nullptr) mFont->OnResetDevice();
    mLost = false;
}
