/*
 * Wraps the graphics engine's fonts for the toolkit, with one wrapper per GEFont. The service
 * holds a reference to each wrapper, and ReleaseUnused drops those nobody else holds.
 */
#include "corvane/ui/UIGEFontService.h"

#include <algorithm>

#include "corvane/graphics/GEFont.h"
#include "platform/fonts/PGFont.h"

UIGEFont::UIGEFont(GEFont* font)
    : UIFont(font->GetFontName(), font->GetFontSize(), font->GetFontStyle(), font->GetFontQuality()), mFont(font)
{
}

// The wrapper owns the GEFont reference passed to its constructor.
UIGEFont::~UIGEFont() { GEReleaseManagedOwner(mFont); }

long UIGEFont::GetHeight() const { return mFont->GetHeight(); }

float UIGEFont::MeasureText(const char* text, unsigned long count) const
{
    if (count == 0 || mFont->GetOSFont() == nullptr) return 0.0f;
    int32_t width = 0;
    int32_t height = 0;
    if (!PGGetTextExtentPoint(mFont->GetOSFont(), text, static_cast<int32_t>(count), width, height)) return 0.0f;
    return static_cast<float>(width);
}

UIGEFontService::~UIGEFontService()
{
    for (UIGEFont* font : mFonts) font->Dereference();
}

UIFont* UIGEFontService::FindOrCreateFont(const UWideString& name, unsigned long size, unsigned long style,
                                          unsigned long quality)
{
    GEFont* font = GEFont::FindOrCreateFont(name, size, style, quality);
    if (font == nullptr) return nullptr;
    for (UIGEFont* known : mFonts) {
        if (known->GetGEFont() == font) {
            // The known wrapper already owns a reference to this font, so the one just obtained is
            // given back.
            GEReleaseManagedOwner(font);
            known->Reference();
            return known;
        }
    }
    auto* wrapped = new UIGEFont(font);
    mFonts.push_back(wrapped);
    // One reference stays with the list; this one is for the caller.
    wrapped->Reference();
    return wrapped;
}

void UIGEFontService::ReleaseUnused()
{
    // Unlike remove_if, partitioning keeps the unused pointers intact at the end, where they are
    // still needed for Dereference.
    auto unused = std::stable_partition(mFonts.begin(), mFonts.end(),
                                        [](UIGEFont* font) { return font->GetReferenceCount() > 1; });
    for (auto it = unused; it != mFonts.end(); ++it) (*it)->Dereference();
    mFonts.erase(unused, mFonts.end());
}
