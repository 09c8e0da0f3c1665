#pragma once
// The toolkit's screen over a rasterizer: quads, filled rectangles and lines
// go to the rasterizer's immediate drawing in screen pixels. Textures are
// named by the toolkit; the program says which texture a name stands for.
#include <functional>

#include "corvane/ui/UIDisplay.h"

class GERasterizer;
class GETexture;

class UIRasterizerDisplay : public UIDisplay {
public:
    // The texture of a name, or null when there is none.
    using TextureLookup = std::function<GETexture*(const char* name)>;

    UIRasterizerDisplay(GERasterizer* rasterizer, unsigned long screen, unsigned long width, unsigned long height,
                        TextureLookup lookup);

    void SetWindowSize(unsigned long width, unsigned long height)
    {
        mWidth = width;
        mHeight = height;
    }
    unsigned long GetWindowWidth() const override { return mWidth; }
    unsigned long GetWindowHeight() const override { return mHeight; }
    bool GetTextureSize(const char* name, unsigned long& width, unsigned long& height) override;
    // 3 when the texture is unknown, 9 without a rasterizer, else the
    // rasterizer's result.
    long DrawQuad(const UIDisplayQuad& quad) override;
    long DrawFilledRectangle(const GERectangle& rectangle, const GEColor& color, float opacity) override;
    // A one-pixel-wide band from the first point to the second.
    long DrawLine(float x0, float y0, float x1, float y1, const GEColor& color, float opacity) override;
    GETexture* GetTexture(const char* name) override { return Find(name); }
    // Handed to the rasterizer on this display's screen (9 without one).
    long DrawBitmap(GEBitmap* bitmap) override;
    long DrawLines(GELine* lines, unsigned long count) override;
    long DrawRhombus(GERhombus* rhombus) override;
    // A model without cached render data.
    long DrawModel(GEModel* model) override;
    // Queued on the rasterizer as a text of the style's font (fonts of the
    // graphics engine only; others draw nothing) clipped to the rectangle;
    // the queue is drawn by FlushText.
    long DrawText(const UIStyledText& text, const GERectangle& clip, float opacity) override;
    void FlushText() override;

private:
    GETexture* Find(const char* name) const;
    long EnterScreenMode();

    GERasterizer* mRasterizer;
    unsigned long mScreen;
    unsigned long mWidth;
    unsigned long mHeight;
    TextureLookup mLookup;
};
