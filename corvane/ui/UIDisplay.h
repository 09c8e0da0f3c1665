#pragma once
// What the toolkit needs of the screen it draws on: the window's size and a
// handful of drawing calls. The program gives the UI manager an object of a
// class derived from it that forwards to its rasterizer; tests record the
// calls instead.
#include <cstdint>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/util/UWideString.h"

class GEBitmap;
class GERasterizer;
class GELine;
class GEModel;
class GERhombus;
class GETexture;
class UIStyledText;

// A textured rectangle to draw: the texture by name, the texels to show and
// where on the screen they go (inclusive edges).
struct UIDisplayQuad {
    UWideString mTexture;
    // Texture pixels, right and bottom exclusive; a side given backwards
    // (right below left, bottom above top) shows the texels mirrored, from
    // the first named down to the one after the end: 3 to -1 is 3, 2, 1, 0.
    GERectangle mSource;
    GERectangle mDestination; // screen pixels, inclusive
    float mOpacity = 1.0f;
};

class UIDisplay {
public:
    virtual ~UIDisplay() = default;
    virtual unsigned long GetWindowWidth() const = 0;
    virtual unsigned long GetWindowHeight() const = 0;
    // The texture's size in pixels; false when it cannot be loaded.
    virtual bool GetTextureSize(const char* name, unsigned long& width, unsigned long& height)
    {
        (void)name;
        width = height = 0;
        return false;
    }
    virtual long DrawQuad(const UIDisplayQuad& quad) { (void)quad; return 0; }
    virtual long DrawFilledRectangle(const GERectangle& rectangle, const GEColor& color, float opacity)
    {
        (void)rectangle;
        (void)color;
        (void)opacity;
        return 0;
    }
    virtual long DrawLine(float x0, float y0, float x1, float y1, const GEColor& color, float opacity)
    {
        (void)x0;
        (void)y0;
        (void)x1;
        (void)y1;
        (void)color;
        (void)opacity;
        return 0;
    }
    // The rasterizer behind this display, or null; a display that draws
    // through one can be moved to another (or to another screen).
    virtual GERasterizer* GetRasterizer() const { return nullptr; }
    virtual void SetRasterizer(GERasterizer* rasterizer, unsigned long screen)
    {
        (void)rasterizer;
        (void)screen;
    }
    // The texture of a name, or null when there is none (not referenced).
    virtual GETexture* GetTexture(const char* name)
    {
        (void)name;
        return nullptr;
    }
    // The engine's screen drawables, drawn as they stand.
    virtual long DrawBitmap(GEBitmap* bitmap)
    {
        (void)bitmap;
        return 0;
    }
    virtual long DrawLines(GELine* lines, unsigned long count)
    {
        (void)lines;
        (void)count;
        return 0;
    }
    virtual long DrawRhombus(GERhombus* rhombus)
    {
        (void)rhombus;
        return 0;
    }
    virtual long DrawModel(GEModel* model)
    {
        (void)model;
        return 0;
    }
    // Called after the toolkit's text pass: a display that queues its texts
    // draws them here.
    virtual void FlushText() {}
    // Text at its location, clipped to the rectangle.
    virtual long DrawText(const UIStyledText& text, const GERectangle& clip, float opacity)
    {
        (void)text;
        (void)clip;
        (void)opacity;
        return 0;
    }
};
