/*
 * Draws a list box whose rows show a texture swatch in front of each name. The lines' textures
 * live in one array; CopyData takes those in view into a second array, which drawing then reads
 * together with the copied lines. Each non-null pointer in either array stands for one reference,
 * given back when it is replaced, cleared or the control is destroyed. Text and swatches are
 * placed through the same row rectangle, so they stay aligned.
 */
#include "halvenmoor/editor/ZVSEUITerrainTypeLB.h"

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/uishell/ZVFonts.h"

namespace {

// The page's style (its colour) in the list's 12-point font, when the
// program has fonts.
std::unique_ptr<UIStyledText> ListStyle(const UIStyledText* page)
{
    // A copy, so setting the font leaves the page's own style as it was.
    auto style = std::make_unique<UIStyledText>(page != nullptr ? *page : UIStyledText());
    if (UIFont* font = ZVGetFont(ZVFontFace::Sans, false, 12)) style->SetFont(font);
    return style;
}

} // namespace

ZVSEUITerrainTypeLB::ZVSEUITerrainTypeLB(unsigned long id, std::vector<UWideString>& names, const UIStyledText* text,
                                         const GERectangle& rectangle, UIForm* form, unsigned long index,
                                         unsigned long margin)
    : UILBString(id, names, ListStyle(text).get(), true, rectangle, form, index, margin, margin, 0), mTextures(names.size(), nullptr),
      mSwatch(std::make_unique<GEBitmap>())
{
    // The rows keep their height whatever the font's: the lines are laid
    // out (and hit by the mouse) again at that height.
    mLineHeight = kRowHeight;
    SetLocation(GE2DPoint(rectangle.GetLeft(), rectangle.GetTop()));
    // Comes after the new layout, so the drawing copy gets one slot for each line displayed at the
    // 16-pixel height.
    mCopyLineArray.resize(mNumberLinesDisplayed);
}

ZVSEUITerrainTypeLB::~ZVSEUITerrainTypeLB()
{
    ClearEntryTextures();
    DropShownTextures();
    mSwatch->SetTexture(nullptr);
}

void ZVSEUITerrainTypeLB::SetEntryTexture(GETexture* texture, unsigned long line)
{
    if (line >= mTextures.size()) return;
    // The new texture is referenced before the old one is dropped, so setting the same texture
    // again cannot free it in between.
    if (texture != nullptr) texture->Reference();
    if (mTextures[line] != nullptr) mTextures[line]->Dereference();
    mTextures[line] = texture;
}

GETexture* ZVSEUITerrainTypeLB::GetEntryTexture(unsigned long line) const
{
    return line < mTextures.size() ? mTextures[line] : nullptr;
}

void ZVSEUITerrainTypeLB::ClearEntryTextures()
{
    for (unsigned long i = 0; i < mTextures.size(); ++i) SetEntryTexture(nullptr, i);
}

bool ZVSEUITerrainTypeLB::TakeKeys()
{
    if (mForm == nullptr || mForm->GetTabStop() != mIndex || GetDisplayMode() != 1 || !GetEnabled()) return false;
    UpdateKeyboard();
    return UpKeyPressed() || DownKeyPressed();
}

void ZVSEUITerrainTypeLB::DropShownTextures()
{
    for (GETexture* texture : mShownTextures)
        if (texture != nullptr) texture->Dereference();
    mShownTextures.clear();
}

long ZVSEUITerrainTypeLB::CopyData()
{
    const long result = UILBString::CopyData();
    // Textures still in the list survive this, since mTextures holds a reference of its own.
    DropShownTextures();
    const unsigned long first = GetDisplayLine();
    for (size_t i = 0; i < mCopyLineArray.size(); ++i) {
        GETexture* texture = first + i < mTextures.size() ? mTextures[first + i] : nullptr;
        if (texture != nullptr) texture->Reference();
        mShownTextures.push_back(texture);
    }
    return result;
}

GERectangle ZVSEUITerrainTypeLB::RowRectangle(size_t shownLine) const
{
    const GERectangle& inner = mCopyTextRectangle;
    // With an inner top of 100, row 2 spans 132 to 148.
    const float top = inner.GetTop() + float(shownLine) * float(kRowHeight);
    return GERectangle(inner.GetLeft(), top, inner.GetRight(), top + float(kRowHeight));
}

long ZVSEUITerrainTypeLB::DrawPolygons()
{
    // The background, selection and scroll bar, then each row's text
    // polygons and its swatch.
    long result = UIListBox<UITOLine>::DrawPolygons();
    for (size_t i = 0; i < mCopyLineArray.size(); ++i) {
        const GERectangle row = RowRectangle(i);
        UITOLineArray line{mCopyLineArray[i]};
        UITextObject::DrawPolygonLineArray(
            line, this, GERectangle(row.GetLeft() + float(kRowHeight), row.GetTop(), row.GetRight() + 1.0f, row.GetBottom()), 0, 0);
    }
    if (mForm == nullptr) return result;
    for (size_t i = 0; i < mShownTextures.size(); ++i) {
        GETexture* texture = mShownTextures[i];
        if (texture == nullptr) continue;
        const GERectangle row = RowRectangle(i);
        const GERectangle square(row.GetLeft(), row.GetTop(), row.GetLeft() + float(kRowHeight),
                                 row.GetTop() + float(kRowHeight));
        GERectangle shown;
        if (!square.And(mCopyTextRectangle, shown)) continue;
        const float w = float(texture->GetWidth()), h = float(texture->GetHeight());
        if (w <= 0.0f || h <= 0.0f) continue;
        mSwatch->SetTexture(texture);
        // The whole square is mapped to the whole texture and only the visible part is drawn, so a
        // row cut off by the list's lower edge shows the top of its swatch at the usual scale, not
        // a squeezed picture.
        mSwatch->ComputeStretchedCoordsAndScale(square, shown, GERectangle(0.0f, 0.0f, w, h));
        mSwatch->SetLocation(GE2DPoint(shown.GetLeft(), shown.GetTop()));
        mSwatch->ComputeRotation();
        result = mForm->Draw(*mSwatch, !mIsNotAffectedByTransition);
    }
    mSwatch->SetTexture(nullptr);
    return result;
}

long ZVSEUITerrainTypeLB::DrawTextA()
{
    DrawScrollBarText();
    // Calls the plain control's text pass and passes over the list box's own, because the loop
    // below places the names beside the swatches.
    UIControl::DrawTextA();
    long result = 0;
    // Each name in its row, after the swatch, clipped to the list.
    for (size_t i = 0; i < mCopyLineArray.size(); ++i) {
        const GERectangle row = RowRectangle(i);
        UITOLineArray line{mCopyLineArray[i]};
        result = UITextObject::DrawTextLineArray(
            line, this, GERectangle(row.GetLeft() + float(kRowHeight), row.GetTop(), row.GetRight() + 1.0f, row.GetBottom()), 0, 0);
    }
    return result;
}
