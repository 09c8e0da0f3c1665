#pragma once
// The toolkit's fonts on the graphics engine's shared fonts: each UIFont
// wraps one GEFont and measures through the font layer.
#include <vector>

#include "corvane/ui/UIFont.h"

class GEFont;

class UIGEFont : public UIFont {
public:
    explicit UIGEFont(GEFont* font);
    long GetHeight() const override;
    float MeasureText(const char* text, unsigned long count) const override;
    GEFont* GetGEFont() const { return mFont; }

protected:
    ~UIGEFont() override;

private:
    GEFont* mFont;
};

class UIGEFontService : public UIFontService {
public:
    UIGEFontService() = default;
    UIGEFontService(const UIGEFontService&) = delete;
    UIGEFontService& operator=(const UIGEFontService&) = delete;
    ~UIGEFontService() override;
    UIFont* FindOrCreateFont(const UWideString& name, unsigned long size, unsigned long style,
                             unsigned long quality) override;
    void ReleaseUnused() override;

private:
    std::vector<UIGEFont*> mFonts; // one reference each
};
