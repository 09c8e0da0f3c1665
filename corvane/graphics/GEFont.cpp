/*
 * Hands out shared fonts: a request with the same face, size, style and quality gets the font
 * already registered. FindOrCreateFont searches the registry under its lock and builds a font on a
 * miss; the constructor makes the platform font and registers the new object itself. The caller
 * receives a reference of its own.
 */
#include "corvane/graphics/GEFont.h"

#include <string>

namespace {

uint32_t OSQuality(unsigned long quality)
{
    switch (quality) {
    case 1: return kpgQualityDraft;
    case 2: return kpgQualityAntialiased;
    default: return kpgQualityDefault;
    }
}

} // namespace

GEFontInterfaceManager* GEFont::GetInterfaceManager()
{
    // Lives for the whole process: fonts still referenced at exit stay reachable.
    static GEFontInterfaceManager* const manager = new GEFontInterfaceManager(true);
    return manager;
}

GEFont::GEFont(const UWideString& face, unsigned long size, unsigned long style, unsigned long quality)
    : mFaceName(face), mQuality(quality), mStyle(style), mSize(size)
{
    // Only the request clamps the size: 40000 asks for a height of -32767, while mSize keeps
    // 40000, so CompareFont still matches a repeat of the same request.
    PGFontRequest request;
    request.face.assign(static_cast<const char*>(face), face.GetTCHARLength());
    // A negative height asks for the character height.
    request.height = -static_cast<int32_t>(size > 0x7FFF ? 0x7FFF : size);
    request.weight = (style & kgeFontStyleBold) ? 700 : 400;
    request.italic = (style & kgeFontStyleItalic) != 0;
    request.underline = (style & kgeFontStyleUnderline) != 0;
    request.strikeOut = (style & kgeFontStyleStrikeOut) != 0;
    request.quality = OSQuality(quality);
    mOSFont = PGCreateFont(request);
    PGTextMetrics metrics;
    // Without a platform font or its metrics, mHeight keeps its initial value and the object is
    // registered all the same.
    if (mOSFont != nullptr && PGGetTextMetrics(mOSFont, metrics)) mHeight = metrics.height;
    mInterfaceMap = new GEFontInterfaceMap(this);
    GetInterfaceManager()->RegisterOwner(this);
}

GEFont::~GEFont()
{
    delete mInterfaceMap;
    PGDeleteFont(mOSFont);
}

void GEReleaseManagedOwner(GEFont* font) { static_cast<UReferenceCounter*>(font)->Dereference(); }

bool GEFont::CompareFont(const UWideString& face, unsigned long style, unsigned long quality,
                         unsigned long size) const
{
    return mStyle == style && mQuality == quality && mSize == size && mFaceName == face;
}

GEFont* GEFont::FindOrCreateFont(const UWideString& face, unsigned long size, unsigned long style,
                                 unsigned long quality)
{
    GEFontInterfaceManager* registry = GetInterfaceManager();
    TSCriticalSection* lock = registry->GetLock();
    lock->Enter();
    GEFont* font = registry->Find(
        [&](GEFont* candidate) { return candidate->CompareFont(face, style, quality, size); });
    // Search, creation and Reference share one hold of the lock, so two threads asking here for
    // the same font cannot both miss and build it twice.
    if (font == nullptr) font = new GEFont(face, size, style, quality);
    font->Reference();
    lock->Leave();
    return font;
}
