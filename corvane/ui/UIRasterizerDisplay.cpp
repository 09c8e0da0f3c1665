#include "corvane/ui/UIRasterizerDisplay.h"

#include <cmath>
#include <utility>

#include "corvane/graphics/GEPolygonArray.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GEText.h"
#include "corvane/graphics/GEVertexArray.h"
#include "corvane/ui/UIGEFontService.h"
#include "corvane/ui/UIStyledText.h"

UIRasterizerDisplay::UIRasterizerDisplay(GERasterizer* rasterizer, unsigned long screen, unsigned long width,
                                         unsigned long height, TextureLookup lookup)
    : mRasterizer(rasterizer), mScreen(screen), mWidth(width), mHeight(height), mLookup(std::move(lookup))
{
}

GETexture* UIRasterizerDisplay::Find(const char* name) const
{
    if (!mLookup || name == nullptr || name[0] == '\0') return nullptr;
    return mLookup(name);
}

bool UIRasterizerDisplay::GetTextureSize(const char* name, unsigned long& width, unsigned long& height)
{
    width = height = 0;
    GETexture* texture = Find(name);
    if (texture == nullptr) return false;
    width = texture->GetWidth();
    height = texture->GetHeight();
    return width != 0 && height != 0;
}

// The rasterizer turns to screen coordinates when it draws a rhombus; one of
// no area draws nothing and leaves it there for the textured quads.
long UIRasterizerDisplay::EnterScreenMode()
{
    GERhombus none;
    none.SetRectangle(GERectangle(0.0f, 0.0f, 0.0f, 0.0f));
    none.SetOpacity(0.0f);
    return mRasterizer->Draw(&none, mScreen);
}

long UIRasterizerDisplay::DrawQuad(const UIDisplayQuad& quad)
{
    if (mRasterizer == nullptr) return 9;
    GETexture* texture = Find(static_cast<const char*>(quad.mTexture));
    if (texture == nullptr) return 3;
    const float tw = static_cast<float>(texture->GetWidth());
    const float th = static_cast<float>(texture->GetHeight());
    if (tw <= 0.0f || th <= 0.0f) return 3;
    const long result = EnterScreenMode();
    if (result != 0) return result;

    // The device puts pixel centres on whole coordinates, so the quad's
    // edges go half a pixel out from the pixels it covers: every pixel
    // centre then meets a texel centre when the texture is shown 1:1.
    const GERectangle& d = quad.mDestination;
    const GERectangle& s = quad.mSource;
    const float x[2] = {d.GetLeft() - 0.5f, d.GetRight() + 0.5f};
    const float y[2] = {d.GetTop() - 0.5f, d.GetBottom() + 0.5f};
    // A source running backwards (a mirrored piece) names its first texel
    // and the one past its last, as a forward one does: texels w - 1 down
    // to 0 are "w - 1 to -1", whose texel edges are w and 0.
    const float u0 = s.GetLeft(), u1 = s.GetRight(), v0 = s.GetTop(), v1 = s.GetBottom();
    const float uShift = u1 < u0 ? 1.0f : 0.0f, vShift = v1 < v0 ? 1.0f : 0.0f;
    const float u[2] = {(u0 + uShift) / tw, (u1 + uShift) / tw};
    const float v[2] = {(v0 + vShift) / th, (v1 + vShift) / th};
    const uint32_t color = (GEVertexArray::ChannelToByte(quad.mOpacity) << 24) | 0x00FFFFFFu;
    GEVertexArray vertices(4);
    for (unsigned long i = 0; i < 4; ++i) {
        GEVAVertexData& vertex = vertices.GetData()[i];
        vertex.x = x[i & 1];
        vertex.y = y[i >> 1];
        vertex.z = 0.0f;
        vertex.nx = vertex.ny = 0.0f;
        vertex.nz = -1.0f;
        vertex.color = color;
        vertex.u = u[i & 1];
        vertex.v = v[i >> 1];
    }
    GEPolygonArray triangles(2);
    triangles.SetVertexIndices(0, 0, 1, 2);
    triangles.SetVertexIndices(1, 2, 1, 3);
    return mRasterizer->Draw(triangles, 2, vertices, 4, texture, mScreen);
}

long UIRasterizerDisplay::DrawFilledRectangle(const GERectangle& r, const GEColor& color, float opacity)
{
    if (mRasterizer == nullptr) return 9;
    GERhombus rhombus;
    rhombus.SetRectangle(GERectangle(r.GetLeft(), r.GetTop(), r.GetRight() + 1.0f, r.GetBottom() + 1.0f));
    rhombus.SetColor(color);
    rhombus.SetOpacity(opacity);
    return mRasterizer->Draw(&rhombus, mScreen);
}

long UIRasterizerDisplay::DrawLine(float x0, float y0, float x1, float y1, const GEColor& color, float opacity)
{
    if (mRasterizer == nullptr) return 9;
    GERhombus rhombus;
    if (y0 == y1) {
        rhombus.SetRectangle(GERectangle(std::fmin(x0, x1), y0, std::fmax(x0, x1), y0 + 1.0f));
    } else if (x0 == x1) {
        rhombus.SetRectangle(GERectangle(x0, std::fmin(y0, y1), x0 + 1.0f, std::fmax(y0, y1)));
    } else {
        // A slanted line: a band of its length about its middle, turned.
        const float dx = x1 - x0, dy = y1 - y0;
        const float half = 0.5f * std::sqrt(dx * dx + dy * dy);
        const float cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1);
        rhombus.SetRectangle(GERectangle(cx - half, cy - 0.5f, cx + half, cy + 0.5f));
        rhombus.SetRotation(std::atan2(dy, dx));
    }
    rhombus.SetColor(color);
    rhombus.SetOpacity(opacity);
    return mRasterizer->Draw(&rhombus, mScreen);
}

long UIRasterizerDisplay::DrawBitmap(GEBitmap* bitmap)
{
    if (mRasterizer == nullptr) return 9;
    return mRasterizer->Draw(bitmap, mScreen);
}

long UIRasterizerDisplay::DrawLines(GELine* lines, unsigned long count)
{
    if (mRasterizer == nullptr) return 9;
    return mRasterizer->Draw(lines, count, mScreen);
}

long UIRasterizerDisplay::DrawRhombus(GERhombus* rhombus)
{
    if (mRasterizer == nullptr) return 9;
    return mRasterizer->Draw(rhombus, mScreen);
}

long UIRasterizerDisplay::DrawModel(GEModel* model)
{
    if (mRasterizer == nullptr) return 9;
    return mRasterizer->Draw(model, mScreen, false, nullptr);
}

long UIRasterizerDisplay::DrawText(const UIStyledText& text, const GERectangle& clip, float opacity)
{
    if (mRasterizer == nullptr) return 9;
    auto* font = dynamic_cast<UIGEFont*>(text.GetFont());
    if (font == nullptr || font->GetGEFont() == nullptr) return 0;
    GEText drawn(font->GetGEFont());
    drawn.SetText(text.GetText());
    drawn.SetLocation(text.GetLocation());
    drawn.SetFgColor(text.GetFgColor());
    drawn.SetBgColor(text.GetBgColor());
    drawn.SetOpacity(opacity);
    drawn.SetIsTransparent(text.GetFlag(UIStyledText::kTransparent));
    // The rasterizer's clip rectangle excludes its right and bottom edges.
    const GERectangle area(clip.GetLeft(), clip.GetTop(), clip.GetRight() + 1.0f, clip.GetBottom() + 1.0f);
    return mRasterizer->Draw(&drawn, area, mScreen);
}

void UIRasterizerDisplay::FlushText()
{
    if (mRasterizer != nullptr) mRasterizer->DrawQueuedText(mScreen);
}
