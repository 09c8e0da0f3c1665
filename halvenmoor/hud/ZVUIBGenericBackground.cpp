/*
 * Draws a resizable panel from small textures: a centre, a frame cut into edges and corners, and
 * optional corner and side ornaments. An object copies its state into a ZVPanelLayout, ZVPlanPanel
 * turns that into clipped pieces without touching a form or texture, and DrawBackground draws them
 * in order. Loading measures the ornaments, and opening or relayout refreshes the scale, so both
 * belong before drawing. Screen rectangles of textured pieces include their last pixel, which
 * explains many of the + 1 and - 1 terms. Helpers for map cells and file names stand at the end.
 */
#include "halvenmoor/hud/ZVUIBGenericBackground.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "corvane/graphics/GERhombus.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/ui/UIBackgroundTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"

namespace {

// Adds the piece when the clip touches it.
void Add(std::vector<ZVPanelPiece>& out, ZVPanelTexture texture, const GERectangle& screen, const GERectangle& source,
         const GERectangle& clip)
{
    // Equal edges still mean one pixel, so only reversed rectangles are dropped, such as a centre
    // squeezed out by its borders. The piece keeps its whole screen rectangle beside the clipped
    // part because DrawPiece needs both to find the matching source.
    if (screen.GetRight() < screen.GetLeft() || screen.GetBottom() < screen.GetTop()) {
        return;
    }
    GERectangle part;
    if (!screen.And(clip, part)) {
        return;
    }
    out.push_back({texture, screen, source, part});
}

// One frame edge along an axis: from a to b on screen (inclusive), the
// source strip from s0 to s1. Vertical edges run along y.
void AddEdge(std::vector<ZVPanelPiece>& out, const ZVPanelLayout& p, const GERectangle& clip, bool vertical,
             float a, float b, float across0, float across1, float s0, float s1, float sourceAcross0,
             float sourceAcross1)
{
    float length = b - a;
    float strip = s1 - s0;
    if (length <= 0.0f) {
        return;
    }
    auto make = [&](float from, float to, float src0, float src1) {
        GERectangle screen = vertical ? GERectangle(across0, from, across1, to) : GERectangle(from, across0, to, across1);
        GERectangle source = vertical ? GERectangle(sourceAcross0, src0, sourceAcross1, src1)
                                      : GERectangle(src0, sourceAcross0, src1, sourceAcross1);
        Add(out, ZVPanelTexture::Frame, screen, source, clip);
    };
    // a to b covers length + 1 pixels: a shorter edge shows as many texels
    // of its strip (cut, not squeezed).
    if (length + 1.0f < strip) {
        // An edge of 20 pixels on a strip of 32 texels takes the first 20. This comes before the
        // repeat test, so short edges are cut whatever the flags say.
        make(a, b, s0, s0 + length + 1.0f);
        return;
    }
    const bool repeat = (p.mFlags & (kzvPanelEdgeRepeatFromTexture | kzvPanelEdgeRepeatFromCount)) != 0;
    float repeatLength = 0.0f;
    if (repeat) {
        // The texture flag wins when both are set. A strip of 32 texels gives 31; a count of 4
        // over a length of 99 gives 24.75 + 1 = 25.75.
        if (p.mFlags & kzvPanelEdgeRepeatFromTexture) {
            repeatLength = strip - 1.0f;
        } else {
            float count = vertical ? p.mFrameTilesY : p.mFrameTilesX;
            repeatLength = count > 0.0f && std::isfinite(count) ? length / count + 1.0f : 0.0f;
        }
    }
    // The negated comparison also catches NaN. A zero count or a strip of one texel ends here too,
    // which keeps the pitch below at 1 or more and so the divisions valid.
    if (!repeat || !(repeatLength >= 1.0f) || !std::isfinite(repeatLength)) {
        make(a, b, s0, s1); // stretched
        return;
    }
    float clipNear = vertical ? clip.GetTop() : clip.GetLeft();
    float clipFar = vertical ? clip.GetBottom() : clip.GetRight();
    // Only repeats that touch the clip are planned: with a at 0, a pitch of 32 and a clip from 40
    // to 70, first is 1 and last is 2. Counting from a and not from the clip keeps the pattern in
    // place when part of the panel is redrawn.
    float from = std::max(clipNear, a);
    float to = std::min(clipFar, b);
    if (to < from) {
        return;
    }
    // Repeats taken from the texture show their strip one texel a pixel:
    // the repeat length (strip - 1) is, as a centre tile's size, the
    // distance from a repeat's first pixel to its last.
    const float pitch = (p.mFlags & kzvPanelEdgeRepeatFromTexture) ? repeatLength + 1.0f : repeatLength;
    auto first = static_cast<long>(std::floor((from - a) / pitch));
    auto last = static_cast<long>(std::floor((to - a) / pitch));
    for (long k = first; k <= last; ++k) {
        float start = a + static_cast<float>(k) * pitch;
        float end = std::min(start + pitch - 1.0f, b);
        // The last repeat is cut together with its source. On an edge of 100 pixels with strip and
        // pitch 32, repeat 3 runs from pixel 96 to 99 and takes 4 texels, so it is not squeezed.
        float cut = std::min(s1, s0 + (end - start + 1.0f) * strip / pitch);
        make(start, end, s0, cut);
    }
}

} // namespace

uint32_t ZVScaledBorder(uint32_t texels, float scale)
{
    // Two texels at scale 0.3 give 0.6, floored to 0 and then raised to 1, so a border that has
    // texels never vanishes. The value is checked before the cast because converting a NaN or an
    // infinity to an integer is undefined.
    float v = std::floor(static_cast<float>(texels) * scale);
    uint32_t scaled = v > 0.0f && std::isfinite(v) ? static_cast<uint32_t>(v) : 0u;
    return scaled == 0 && texels > 0 ? 1u : scaled;
}

// The order of the pieces is the drawing order, from back to front: centre, edges, frame corners,
// corner ornaments, sides. Moving a step changes what covers what.
std::vector<ZVPanelPiece> ZVPlanPanel(const ZVPanelLayout& p, const GERectangle& clip)
{
    std::vector<ZVPanelPiece> out;
    const float L = p.mRectangle.GetLeft(), T = p.mRectangle.GetTop();
    const float R = p.mRectangle.GetRight(), B = p.mRectangle.GetBottom();
    // The sides stand outside the frame and push it and the centre inwards by s at the left and
    // the right. Without the flag s is 0 and the frame reaches the panel's own edges.
    const float s = (p.mFlags & kzvPanelSides) ? std::floor(static_cast<float>(p.mSideWidth) * p.mScaleX) : 0.0f;
    const float bx = std::floor(static_cast<float>(p.mBorderTexelsX) * p.mScaleX);
    const float by = std::floor(static_cast<float>(p.mBorderTexelsY) * p.mScaleY);
    const GERectangle centre(L + s + bx, T + by, R - s - bx, B - by);

    // The centre.
    if (p.mFillOpacity == 0.0f) {
        // An opacity of exactly 0 selects the textured centre; any other value draws the plain
        // colour fill instead.
        const GERectangle& c = p.mCenterRectangle;
        const bool tiled = (p.mFlags & (kzvPanelCentreTileCount | kzvPanelCentreTileSize)) != 0;
        // A tile's size is the distance from its first pixel to its last: a centre rectangle from
        // 16 to 48 gives 31, and the tiles stand tw + 1 = 32 pixels apart.
        float tw = c.GetRight() - c.GetLeft() - 1.0f;
        float th = c.GetBottom() - c.GetTop() - 1.0f;
        if (p.mFlags & kzvPanelCentreTileCount) {
            tw = p.mCenterTilesX > 0.0f ? (centre.GetRight() - centre.GetLeft()) / p.mCenterTilesX : 0.0f;
            th = p.mCenterTilesY > 0.0f ? (centre.GetBottom() - centre.GetTop()) / p.mCenterTilesY : 0.0f;
        }
        GERectangle area;
        // Tile sizes below 1 or not finite fall back to one piece stretched over the centre, so
        // the divisors below are at least 2.
        if (!tiled || !(tw >= 1.0f) || !(th >= 1.0f) || !std::isfinite(tw) || !std::isfinite(th)) {
            Add(out, ZVPanelTexture::Centre, centre, c, clip);
        } else if (centre.And(clip, area)) {
            auto firstColumn = static_cast<long>(std::floor((area.GetLeft() - centre.GetLeft()) / (tw + 1.0f)));
            auto lastColumn = static_cast<long>(std::floor((area.GetRight() - centre.GetLeft()) / (tw + 1.0f)));
            auto firstRow = static_cast<long>(std::floor((area.GetTop() - centre.GetTop()) / (th + 1.0f)));
            auto lastRow = static_cast<long>(std::floor((area.GetBottom() - centre.GetTop()) / (th + 1.0f)));
            for (long r = firstRow; r <= lastRow; ++r) {
                for (long k = firstColumn; k <= lastColumn; ++k) {
                    float left = centre.GetLeft() + static_cast<float>(k) * (tw + 1.0f);
                    float top = centre.GetTop() + static_cast<float>(r) * (th + 1.0f);
                    // Clipped to the area, which lies inside the centre, and not to the caller's
                    // clip: otherwise the last tile of a row could run over the border and beyond.
                    Add(out, ZVPanelTexture::Frame, GERectangle(left, top, left + tw, top + th), c, area);
                }
            }
        }
    } else {
        Add(out, ZVPanelTexture::Fill,
            GERectangle(centre.GetLeft(), centre.GetTop(), centre.GetRight() + 1.0f, centre.GetBottom() + 1.0f),
            GERectangle(), clip);
    }

    // bw and bh are screen pixels, tx and ty texels: at scale 2 a border of 8 texels is drawn 16
    // pixels wide from the same 8 texels.
    const float bw = static_cast<float>(p.mBorderWidth), bh = static_cast<float>(p.mBorderHeight);
    const float tx = static_cast<float>(p.mBorderTexelsX), ty = static_cast<float>(p.mBorderTexelsY);
    const GERectangle& f = p.mFrameRectangle;
    const float SL = f.GetLeft(), ST = f.GetTop(), SR = f.GetRight(), SB = f.GetBottom();
    if (p.mFlags & kzvPanelNinePiece) {
        // Left and right edges run down, top and bottom across.
        AddEdge(out, p, clip, true, T + bh, B - bh, L + s, L + s + bw - 1.0f, ST + ty, SB - ty, SL, SL + tx);
        AddEdge(out, p, clip, true, T + bh, B - bh, R - s - bw + 1.0f, R - s, ST + ty, SB - ty, SR - tx, SR);
        AddEdge(out, p, clip, false, L + s + bw, R - s - bw, T, T + bh - 1.0f, SL + tx, SR - tx, ST, ST + ty);
        AddEdge(out, p, clip, false, L + s + bw, R - s - bw, B - bh + 1.0f, B, SL + tx, SR - tx, SB - ty, SB);
        Add(out, ZVPanelTexture::Frame, GERectangle(L + s, T, L + s + bw - 1.0f, T + bh - 1.0f),
            GERectangle(SL, ST, SL + tx, ST + ty), clip);
        Add(out, ZVPanelTexture::Frame, GERectangle(R - s - bw + 1.0f, T, R - s, T + bh - 1.0f),
            GERectangle(SR - tx, ST, SR, ST + ty), clip);
        Add(out, ZVPanelTexture::Frame, GERectangle(L + s, B - bh + 1.0f, L + s + bw - 1.0f, B),
            GERectangle(SL, SB - ty, SL + tx, SB), clip);
        Add(out, ZVPanelTexture::Frame, GERectangle(R - s - bw + 1.0f, B - bh + 1.0f, R - s, B),
            GERectangle(SR - tx, SB - ty, SR, SB), clip);
    }
    if ((p.mFlags & kzvPanelCorners) && p.mCornerWidth > 0 && p.mCornerHeight > 0) {
        // One picture, drawn as it is at the top left, serves all four corners. The others run the
        // source backwards: for a height of 16 the range 15 to -1 still spans 16 texels, so the
        // picture is mirrored at an unchanged scale.
        const float w = static_cast<float>(p.mCornerWidth), h = static_cast<float>(p.mCornerHeight);
        const float cw = std::floor(w * p.mScaleX), ch = std::floor(h * p.mScaleY);
        Add(out, ZVPanelTexture::Corner, GERectangle(L + s, T, L + s + cw - 1.0f, T + ch - 1.0f),
            GERectangle(0.0f, 0.0f, w, h), clip);
        Add(out, ZVPanelTexture::Corner, GERectangle(L + s, B - ch + 1.0f, L + s + cw - 1.0f, B),
            GERectangle(0.0f, h - 1.0f, w, -1.0f), clip);
        Add(out, ZVPanelTexture::Corner, GERectangle(R - s - cw + 1.0f, B - ch + 1.0f, R - s, B),
            GERectangle(w - 1.0f, h - 1.0f, -1.0f, -1.0f), clip);
        Add(out, ZVPanelTexture::Corner, GERectangle(R - s - cw + 1.0f, T, R - s, T + ch - 1.0f),
            GERectangle(w - 1.0f, 0.0f, -1.0f, h), clip);
    }
    if ((p.mFlags & kzvPanelSides) && p.mSideWidth > 0 && p.mSideHeight > 0) {
        const float w = static_cast<float>(p.mSideWidth), h = static_cast<float>(p.mSideHeight);
        const float sw = std::floor(w * p.mScaleX), sh = std::floor(h * p.mScaleY);
        // Centres the ornament and rounds to the nearest pixel: T 0, B 99 and a height of 20 give
        // 49.5 - 10 + 0.5 = 40, so it covers rows 40 to 59 with 40 rows free above and below.
        const float top = std::floor(T + (B - T) * 0.5f - sh * 0.5f + 0.5f);
        Add(out, ZVPanelTexture::Side, GERectangle(L, top, L + sw - 1.0f, top + sh - 1.0f),
            GERectangle(0.0f, 0.0f, w, h), clip);
        // Both axes are reversed, so the right side is the left picture given half a turn, not a
        // plain mirror image.
        Add(out, ZVPanelTexture::Side, GERectangle(R - sw + 1.0f, top, R, top + sh - 1.0f),
            GERectangle(w - 1.0f, h - 1.0f, -1.0f, -1.0f), clip);
    }
    return out;
}

ZVUIBGenericBackground::ZVUIBGenericBackground(const UIBackgroundTable& row, const GETextureDescription& description,
                                               UIForm* form)
    : UIStretchedTiledBackground(row.GetBackgroundID(), row.GetTextureFile(), row.GetHasAlpha(), row.GetTextureRect(),
                                 row.GetLayout(), form, row.GetDrawPriority(), row.GetVisible())
{
    SetTextureDescription(description);
    mCenterTextureName = static_cast<const char*>(row.GetMiddleTextureFile());
    mCenterRectangle = row.GetMiddleTextureRect();
    mFillOpacity = row.GetOpacity();
    mFillColor = row.GetColor();
    mFlags = (row.GetAttribute1() ? kzvPanelNinePiece : 0u) | (row.GetAttribute2() ? kzvPanelCorners : 0u) |
             (row.GetAttribute3() ? kzvPanelSides : 0u) | (static_cast<uint32_t>(row.GetGenericBackType()) << 4);
    mBorderTexelsX = static_cast<uint32_t>(row.GetWidthBorderThickness());
    mBorderTexelsY = static_cast<uint32_t>(row.GetHeightBorderThickness());
    mBorderWidth = ZVScaledBorder(mBorderTexelsX, 1.0f);
    mBorderHeight = ZVScaledBorder(mBorderTexelsY, 1.0f);
    mCenterDescriptionFlag = row.GetMiddleHasAlpha() ? 1 : 0;
    std::string frame = static_cast<const char*>(row.GetTextureFile());
    mCornerTextureName = frame + "_corner";
    mSideTextureName = frame + "_side";
}

ZVUIBGenericBackground::ZVUIBGenericBackground(unsigned long backgroundID, const UWideString& frameTexture,
                                               const GETextureDescription& description,
                                               const GERectangle& frameRectangle, float centerTilesX,
                                               float centerTilesY, const UILayoutUtility& layout, UIForm* form,
                                               unsigned long drawPriority, const GEColor& fillColor, bool visible,
                                               float fillOpacity, uint32_t flags, uint32_t borderTexelsX,
                                               uint32_t borderTexelsY)
    : UIStretchedTiledBackground(backgroundID, frameTexture, false, frameRectangle, layout, form, drawPriority,
                                 visible),
      mFillOpacity(fillOpacity), mCenterTilesX(centerTilesX), mCenterTilesY(centerTilesY), mFillColor(fillColor),
      mFlags(flags), mBorderWidth(borderTexelsX), mBorderHeight(borderTexelsY), mBorderTexelsX(borderTexelsX),
      mBorderTexelsY(borderTexelsY)
{
    SetTextureDescription(description);
    // The centre is taken two borders in from each side of the frame: a frame from 0 to 64 with a
    // border of 8 gives 16 to 48.
    const float bx = 2.0f * static_cast<float>(borderTexelsX), by = 2.0f * static_cast<float>(borderTexelsY);
    mCenterRectangle = GERectangle(frameRectangle.GetLeft() + bx, frameRectangle.GetTop() + by,
                                   frameRectangle.GetRight() - bx, frameRectangle.GetBottom() - by);
    std::string frame = static_cast<const char*>(frameTexture);
    mCornerTextureName = frame + "_corner";
    mSideTextureName = frame + "_side";
}

void ZVUIBGenericBackground::SetScreenScale(float scaleX, float scaleY)
{
    mScaleX = scaleX;
    mScaleY = scaleY;
    // Worked out from the texels, not from the last scaled width, so repeated changes do not pile
    // up rounding.
    mBorderWidth = ZVScaledBorder(mBorderTexelsX, scaleX);
    mBorderHeight = ZVScaledBorder(mBorderTexelsY, scaleY);
}

// The scale is window size over designed size: 1600 over 800 gives 2. Without a form, a manager or
// a designed size the earlier scale stays, which also avoids dividing by zero.
void ZVUIBGenericBackground::FollowScreenScale()
{
    UIManager* manager = mForm != nullptr ? mForm->GetManager() : nullptr;
    if (manager != nullptr && mForm->GetDesignedWidth() != 0 && mForm->GetDesignedHeight() != 0) {
        SetScreenScale(static_cast<float>(manager->GetWindowWidth()) / static_cast<float>(mForm->GetDesignedWidth()),
                       static_cast<float>(manager->GetWindowHeight()) /
                           static_cast<float>(mForm->GetDesignedHeight()));
    }
}

void ZVUIBGenericBackground::Open()
{
    UIBackground::Open();
    FollowScreenScale();
}

// The scale follows the window, so it is read again here; otherwise a panel laid out anew would
// keep borders of the old thickness.
void ZVUIBGenericBackground::RelayoutBackground(const GERectangle& parent)
{
    UIBackground::RelayoutBackground(parent);
    FollowScreenScale();
}

void ZVUIBGenericBackground::SetOrnamentSizes(uint32_t cornerW, uint32_t cornerH, uint32_t sideW, uint32_t sideH)
{
    mCornerWidth = cornerW;
    mCornerHeight = cornerH;
    mSideWidth = sideW;
    mSideHeight = sideH;
}

long ZVUIBGenericBackground::LoadBackground()
{
    // Loads an ornament just to read its size and gives the reference back at once, so
    // UnloadBackground has none to release. On failure w and h keep their values.
    auto size = [this](const std::string& name, uint32_t& w, uint32_t& h) {
        GETexture* t = LoadTexture(UWideString(name.c_str()));
        if (t == nullptr) {
            return false;
        }
        w = static_cast<uint32_t>(t->GetWidth());
        h = static_cast<uint32_t>(t->GetHeight());
        t->Dereference();
        return true;
    };
    if ((mFlags & kzvPanelCorners) && !size(mCornerTextureName, mCornerWidth, mCornerHeight)) {
        mFlags &= ~kzvPanelCorners; // a missing ornament switches it off
    }
    // Clearing the flag also makes s in ZVPlanPanel 0, so a panel without its side picture widens
    // to the full rectangle. A later load does not set the flag again.
    if ((mFlags & kzvPanelSides) && !size(mSideTextureName, mSideWidth, mSideHeight)) {
        mFlags &= ~kzvPanelSides;
    }
    return UIBitmapBackground::LoadBackground();
}

long ZVUIBGenericBackground::UnloadBackground()
{
    return UIBitmapBackground::UnloadBackground();
}

// Copies all that the plan depends on, so ZVPlanPanel works on plain values. The percent getters
// supply the edges' repeat counts: a 4 divides the edge by four and does not mean four per cent.
ZVPanelLayout ZVUIBGenericBackground::GetPanelLayout() const
{
    ZVPanelLayout p;
    p.mRectangle = mRectangle;
    p.mFrameRectangle = mTextureRectangle;
    p.mCenterRectangle = mCenterRectangle;
    p.mScaleX = mScaleX;
    p.mScaleY = mScaleY;
    p.mCenterTilesX = mCenterTilesX;
    p.mCenterTilesY = mCenterTilesY;
    p.mFrameTilesX = GetTileWidthPercent();
    p.mFrameTilesY = GetTileHeightPercent();
    p.mFillOpacity = mFillOpacity;
    p.mFlags = mFlags;
    p.mBorderWidth = mBorderWidth;
    p.mBorderHeight = mBorderHeight;
    p.mBorderTexelsX = mBorderTexelsX;
    p.mBorderTexelsY = mBorderTexelsY;
    p.mCornerWidth = mCornerWidth;
    p.mCornerHeight = mCornerHeight;
    p.mSideWidth = mSideWidth;
    p.mSideHeight = mSideHeight;
    return p;
}

const char* ZVUIBGenericBackground::TextureName(ZVPanelTexture t) const
{
    switch (t) {
    case ZVPanelTexture::Centre:
        return mCenterTextureName.empty() ? static_cast<const char*>(mTextureFile) : mCenterTextureName.c_str();
    case ZVPanelTexture::Corner:
        return mCornerTextureName.c_str();
    case ZVPanelTexture::Side:
        return mSideTextureName.c_str();
    default:
        return mTextureFile;
    }
}

long ZVUIBGenericBackground::DrawPiece(const ZVPanelPiece& piece)
{
    if (mForm == nullptr) {
        return 0;
    }
    const GERectangle& r = piece.mScreen;
    const GERectangle& c = piece.mClipped;
    const GERectangle& t = piece.mSource;
    // Maps the clipped part back onto the source in proportion. A piece from 0 to 63 with source 0
    // to 64, clipped to 16 to 31, takes 16 to 32. Mirrored pieces need no special case because tw
    // is negative: screen 0 to 15, source 15 to -1 and clip 4 to 7 give 11 to 7. Add has dropped
    // reversed rectangles, so w and h are at least 1.
    const float w = r.GetRight() - r.GetLeft() + 1.0f;
    const float h = r.GetBottom() - r.GetTop() + 1.0f;
    const float tw = t.GetRight() - t.GetLeft();
    const float th = t.GetBottom() - t.GetTop();
    const GERectangle source(t.GetLeft() + (c.GetLeft() - r.GetLeft()) * tw / w,
                             t.GetTop() + (c.GetTop() - r.GetTop()) * th / h,
                             t.GetLeft() + (c.GetRight() + 1.0f - r.GetLeft()) * tw / w,
                             t.GetTop() + (c.GetBottom() + 1.0f - r.GetTop()) * th / h);
    return mForm->DrawQuad(TextureName(piece.mTexture), source, c, 1.0f, !mNotAffectedByTransition);
}

// The plan is made afresh for each draw, so a changed rectangle, scale or flag shows without
// further calls. The answer is that of the last piece drawn, or 0 for an empty plan.
long ZVUIBGenericBackground::DrawBackground(const GERectangle& area)
{
    long result = 0;
    for (const ZVPanelPiece& piece : ZVPlanPanel(GetPanelLayout(), area)) {
        if (piece.mTexture == ZVPanelTexture::Fill) {
            if (mForm != nullptr) {
                GERhombus fill;
                fill.SetRectangle(piece.mClipped);
                fill.SetColor(mFillColor);
                fill.SetOpacity(mFillOpacity);
                result = mForm->Draw(fill, !mNotAffectedByTransition);
            }
            continue;
        }
        result = DrawPiece(piece);
    }
    return result;
}

std::vector<ZVMapCell> ZVMapCells(uint32_t width, uint32_t height, uint32_t& columns, uint32_t& rows)
{
    // Adding 255 rounds up: 600 by 300 gives 3 columns and 2 rows. Cells come column by column,
    // and the last ones are cut to the picture, here ending at 600 and 300. A zero width or height
    // gives no cells.
    columns = (width + 255) / 256;
    rows = (height + 255) / 256;
    std::vector<ZVMapCell> cells;
    for (uint32_t i = 0; i < columns; ++i) {
        for (uint32_t j = 0; j < rows; ++j) {
            cells.push_back({i, j, 256 * i, 256 * j, std::min(256 * i + 256, width), std::min(256 * j + 256, height)});
        }
    }
    return cells;
}

bool ZVIsTgaName(const std::string& name)
{
    if (name.size() < 4) {
        return false;
    }
    std::string tail = name.substr(name.size() - 4);
    for (char& ch : tail) {
        // The inner cast is needed because tolower is undefined for negative values other than
        // EOF, which a signed char can hold.
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return tail == ".tga";
}

// Enters a maker for background kind 101. It captures nothing, so it depends on no object's
// lifetime, and each call returns a new panel with a default texture description.
void ZVEnterPanelCatalogueRows()
{
    ZVEnterBackgroundKind(101, [](ZVUIManager&, const UIBackgroundTable& row, UIForm* form) -> UIBackground* {
        return new ZVUIBGenericBackground(row, GETextureDescription(), form);
    });
}
