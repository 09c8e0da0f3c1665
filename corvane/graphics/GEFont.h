#pragma once
// Fonts: a shared, reference-counted description of an operating-system font
// (face, size, style, quality) with its handle. Equal requests share one font
// through the class-wide registry (FindOrCreateFont). For every rasterizer
// and screen that draws with a font, the display plug-in keeps a
// GEFontInterface in the font's interface map.
//
// Style bits: 1 bold, 2 italic, 4 underline, 16 shadowed (drawn by the text
// code), 32 strike-out. Quality: 0 default, 1 draft, 2 antialiased.
//
// References: a font made by FindOrCreateFont starts with three (its own,
// the registry's and the caller's). GEFont::Dereference does nothing; fonts
// live until the registry's purge finds one held by the registry alone.

#include "corvane/graphics/GEInterfaceManager.h"
#include "corvane/graphics/GERasterizerInterface.h"
#include "corvane/util/UReferenceCounter.h"
#include "corvane/util/UWideString.h"
#include "platform/fonts/PGFont.h"

class GEFont;
class GERasterizer;

// The device-side glyph resources of a font on one rasterizer and screen,
// made by the display plug-in.
class GEFontInterface : public GERasterizerInterface {
public:
    GEFontInterface(GERasterizer* rasterizer, unsigned long screen) : mRasterizer(rasterizer), mScreenIndex(screen) {}
    ~GEFontInterface() override = default;

    GERasterizer* GetRasterizer() override { return mRasterizer; }
    unsigned long GetScreenIndex() override { return mScreenIndex; }

    // The rasterizer's CreateFontInterface(font, screen).
    template <typename Rasterizer = GERasterizer>
    static GEFontInterface* CreateInterface(GEFont* font, Rasterizer* rasterizer, unsigned long screen)
    {
        return rasterizer->CreateFontInterface(font, screen);
    }

protected:
    GERasterizer* mRasterizer;
    unsigned long mScreenIndex;
};

using GEFontInterfaceMap = GEInterfaceMap<GEFont, GEFontInterface>;
using GEFontInterfaceManager = GEInterfaceManager<GEFont, GEFontInterface>;

inline constexpr unsigned long kgeFontStyleBold = 1;
inline constexpr unsigned long kgeFontStyleItalic = 2;
inline constexpr unsigned long kgeFontStyleUnderline = 4;
inline constexpr unsigned long kgeFontStyleShadowed = 16;
inline constexpr unsigned long kgeFontStyleStrikeOut = 32;

class GEFont : public UReferenceCounter {
public:
    // The registered font equal to the request, or a new one; one reference
    // is added for the caller.
    static GEFont* FindOrCreateFont(const UWideString& face, unsigned long size, unsigned long style,
                                    unsigned long quality);
    static GEFontInterfaceManager* GetInterfaceManager();

    bool CompareFont(const UWideString& face, unsigned long style, unsigned long quality, unsigned long size) const;

    // Both do nothing (fonts are let go by the registry's purge).
    void Dereference(unsigned long, const char*, const char*, unsigned long) {}
    void Dereference() {}

    GEFontInterfaceMap* GetInterfaceMap() const { return mInterfaceMap; }
    const UWideString& GetFontName() const { return mFaceName; }
    PGFontHandle GetOSFont() const { return mOSFont; }
    unsigned long GetFontQuality() const { return mQuality; }
    unsigned long GetFontStyle() const { return mStyle; }
    // The cell height in pixels of the created font; 0 when it could not be measured.
    long GetHeight() const { return mHeight; }
    unsigned long GetFontSize() const { return mSize; }

protected:
    GEFont(const UWideString& face, unsigned long size, unsigned long style, unsigned long quality);
    ~GEFont() override;

private:
    GEFontInterfaceMap* mInterfaceMap = nullptr;
    UWideString mFaceName;
    PGFontHandle mOSFont = nullptr;
    unsigned long mQuality;
    unsigned long mStyle;
    long mHeight = 0;
    unsigned long mSize;
};

// The registry's reference on a font is a real one: releasing it can delete the font.
void GEReleaseManagedOwner(GEFont* font);
