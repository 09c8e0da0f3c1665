#pragma once
// A font as the toolkit sees it: a line height and the width of a run of
// characters. Shared and reference-counted; the program's font service
// (UIFontService) finds or creates them by face, size, style and quality.
#include <cstdint>

#include "corvane/util/UReferenceCounter.h"
#include "corvane/util/UWideString.h"

class UIFont : public UReferenceCounter {
public:
    virtual long GetHeight() const = 0;
    // Width in pixels of the first count bytes of the text.
    virtual float MeasureText(const char* text, unsigned long count) const = 0;
    const UWideString& GetName() const { return mName; }
    unsigned long GetSize() const { return mSize; }
    unsigned long GetStyle() const { return mStyle; }
    unsigned long GetQuality() const { return mQuality; }

protected:
    UIFont(const UWideString& name, unsigned long size, unsigned long style, unsigned long quality)
        : mName(name), mSize(static_cast<uint32_t>(size)), mStyle(static_cast<uint32_t>(style)),
          mQuality(static_cast<uint32_t>(quality))
    {
    }
    ~UIFont() override = default;

private:
    UWideString mName;
    uint32_t mSize;
    uint32_t mStyle;
    uint32_t mQuality;
};

// Style bits: 1 bold, 2 italic, 4 underline, 8 and 16 kept, 32 strike-out.
class UIFontService {
public:
    virtual ~UIFontService() = default;
    // The font with one reference for the caller, or null.
    virtual UIFont* FindOrCreateFont(const UWideString& name, unsigned long size, unsigned long style,
                                     unsigned long quality) = 0;
    // Drops every font that nothing but the service references.
    virtual void ReleaseUnused() {}
};

void UISetFontService(UIFontService* service);
UIFontService* UIGetFontService();
