/*
 * Builds and draws a compact improvement button from child controls, and shifts its icon while the
 * button is held. The constructor lays out the icon, bar and labels once from the given rectangle.
 * CopyData then refreshes the children and latches whether the count and the button face are
 * shown, and DrawPolygons and DrawTextA read those latched flags, so a change appears only after
 * the next CopyData. The mouse handlers share mPressed, which records that the icon is shifted and
 * keeps it from being shifted twice, and they pass events on to ZVUIBUpgrade.
 */
#include "halvenmoor/hud/ZVUIFMGStatusBar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/UIFontTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"

namespace {

// A white, transparent label of one line whose font fills its height.
std::unique_ptr<UITextLabel> Label(UIManager* manager, const GERectangle& r, UIForm* form)
{
    // A rectangle that is upside down gives height 0 here, since a negative float must not be cast
    // to an unsigned type.
    const auto height = static_cast<unsigned long>(std::max(0.0f, r.GetBottom() - r.GetTop()));
    UIFont* font = UIFontTable::CreateClosestFont(manager, 1, height);
    auto label = std::make_unique<UITextLabel>(font, 0, r, form, 0, 0, 0, 0, 0);
    // The reference from CreateClosestFont is given up once the label has been built with the
    // font.
    if (font != nullptr) font->Dereference();
    label->SetAlignment(4);
    if (UITextObject* text = label->GetTextObject(); text != nullptr && text->GetDefaultText() != nullptr) {
        UIStyledText style = *text->GetDefaultText();
        style.SetFgColor(GEColor(1.0f, 1.0f, 1.0f));
        text->SetDefaultText(&style, true);
    }
    label->SetBgOpacity(0.0f);
    label->SetText(UWideString("888"));
    return label;
}

} // namespace

ZVUIFMGStatusBar::ZVUIFMGStatusBar(unsigned long id, unsigned long, unsigned long, unsigned long,
                                   unsigned long, const GERectangle& r, UIForm* form, bool layoutFlag,
                                   bool pressEnabled, unsigned long index)
    : ZVUIBUpgrade(id, GE2DPoint(r.GetLeft(), r.GetTop()), static_cast<long>(r.GetRight() - r.GetLeft()),
                   static_cast<long>(r.GetBottom() - r.GetTop()), form, index, layoutFlag ? 1 : 0, 0),
      mPressEnabled(pressEnabled)
{
    const float L = r.GetLeft(), T = r.GetTop(), R = r.GetRight(), B = r.GetBottom();
    const float W = R - L, H = B - T;
    const auto bx = static_cast<float>(GetWidthBorderThickness());
    const auto by = static_cast<float>(GetHeightBorderThickness());
    // The icon is square, sized by the shorter side less both borders and a small margin: 100 x 20
    // with a border of 2 gives 20 - 4.125 = 15.875.
    const float side = std::min(W, H) - (2.0f * by + 0.125f);
    mIcon = std::make_unique<UIBitmap>(0, nullptr, GERectangle(L + bx, T + by, L + bx + side, T + by + side), form, 0);
    // Cutting 46% of the height from the top and from the bottom leaves a bar of 8%: a button 50
    // high gets a bar 4 high, centred vertically. The value label and the caption take the space
    // below and above it.
    const GERectangle bar(L + side, T + 0.46f * H, R - (bx + 2.0f), B - 0.46f * H);
    mBar = std::make_unique<UIStatusBar>(0, bar, form, 0, 0, 0, 0);
    mBar->SetStatusBarColor(GEColor(0.0f, 1.0f, 0.0f));
    mBar->SetBgColor(GEColor(0.5f, 0.5f, 0.5f));
    mBar->SetBgOpacity(1.0f);
    mValue = Label(GetManager(), GERectangle(L + bx, bar.GetBottom() + 2.0f, R - bx, B - by), form);
    mCaption = Label(GetManager(), GERectangle(L + bx, T + by + 2.0f, R - bx, bar.GetTop()), form);
    mBitmaps[0] = new GEBitmap;
    mBitmaps[1] = new GEBitmap;
    // The count's font is chosen for the same height as the caption, the strip between the top
    // border and the bar.
    const auto height = static_cast<unsigned long>(std::max(0.0f, bar.GetTop() - (T + by + 2.0f)));
    UIFont* font = UIFontTable::CreateClosestFont(GetManager(), 1, height);
    mCountText = std::make_unique<UIStyledText>(font);
    if (font != nullptr) font->Dereference();
    mCountText->SetFgColor(GEColor(1.0f, 1.0f, 1.0f));
    mCountText->SetLocation(GE2DPoint(L + 2.0f * bx, T + 2.0f * by));
}

ZVUIFMGStatusBar::~ZVUIFMGStatusBar()
{
    // The bitmaps are reference counted, so the destructor drops its reference rather than
    // deleting them.
    for (GEBitmap* bitmap : mBitmaps)
        if (bitmap != nullptr) bitmap->Dereference();
}

long ZVUIFMGStatusBar::CopyData()
{
    ZVUIBUpgrade::CopyData();
    mBar->CopyData();
    mIcon->CopyData();
    mValue->CopyData();
    const long result = mCaption->CopyData();
    // A count of 0 is not drawn, and the text object then keeps its previous text, which DrawTextA
    // skips because mCountShown is false.
    mCountShown = GetDisplayValue() >= 1;
    if (mCountShown) mCountText->SetText(UWideString(std::to_string(GetDisplayValue()).c_str()));
    mFaceShown = mPressEnabled;
    return result;
}

long ZVUIFMGStatusBar::DrawPolygons()
{
    // The call names UIButton, so a DrawPolygons of ZVUIBUpgrade would not run here. The face goes
    // first because the bar, icon and labels lie on top of it.
    if (mFaceShown) UIButton::DrawPolygons();
    mBar->DrawPolygons();
    mIcon->DrawPolygons();
    mValue->DrawPolygons();
    return mCaption->DrawPolygons();
}

long ZVUIFMGStatusBar::DrawTextA()
{
    const long result = UIButton::DrawTextA();
    mBar->DrawTextA();
    mIcon->DrawTextA();
    mValue->DrawTextA();
    UWideString caption;
    mCaption->GetText(caption, 0);
    if (caption.GetLength() > 0) mCaption->DrawTextA();
    if (mCountShown && GetForm() != nullptr) {
        const GE2DPoint at = mCountText->GetLocation();
        const GERectangle& r = GetRectangle();
        // The clip starts at the count's own location and takes the button's size plus one,
        // rounded down: a width of 40.5 gives 41.
        const GERectangle clip(at.GetX(), at.GetY(), at.GetX() + std::floor(r.GetRight() - r.GetLeft() + 1.0f),
                               at.GetY() + std::floor(r.GetBottom() - r.GetTop() + 1.0f));
        GetForm()->DrawClippedText(clip, *mCountText, this);
    }
    return result;
}

bool ZVUIFMGStatusBar::MouseInside() const
{
    return GetForm() != nullptr && GetRectangle().Contains(GetForm()->GetMouseLocation());
}

void ZVUIFMGStatusBar::Press(bool down)
{
    // The icon moves only for an improvement that can be bought now.
    if (GetUpgradeTarget(nullptr, nullptr)) {
        const float d = down ? 1.0f : -1.0f;
        const GERectangle& r = mIcon->GetRectangle();
        mIcon->SetLocation(GE2DPoint(r.GetLeft() + d, r.GetTop() + d));
    }
    mPressed = down;
}

long ZVUIFMGStatusBar::MouseLButtonDown()
{
    if (!mPressEnabled) return 0;
    // The mPressed test matters when both mouse buttons go down: the second one must not shift the
    // icon again.
    if (MouseInside() && !mPressed) Press(true);
    return ZVUIBUpgrade::MouseLButtonDown();
}

long ZVUIFMGStatusBar::MouseRButtonDown()
{
    if (!mPressEnabled) return 0;
    if (MouseInside() && !mPressed) Press(true);
    return ZVUIBUpgrade::MouseRButtonDown();
}

long ZVUIFMGStatusBar::MouseLButtonUp()
{
    if (!mPressEnabled) return 0;
    // The base's release looks at the mouse once more (a move while the
    // capture is still held): the icon comes back after it.
    const long result = ZVUIBUpgrade::MouseLButtonUp();
    // Only a release inside still has a shifted icon to bring back, as dragging out under capture
    // has already done so in MouseMove.
    if (MouseInside() && mPressed) Press(false);
    return result;
}

long ZVUIFMGStatusBar::MouseRButtonUp()
{
    if (!mPressEnabled) return 0;
    // The base's release looks at the mouse once more (a move while the
    // capture is still held): the icon comes back after it.
    const long result = ZVUIBUpgrade::MouseRButtonUp();
    if (MouseInside() && mPressed) Press(false);
    return result;
}

long ZVUIFMGStatusBar::MouseMove(const GE2DPoint& location)
{
    // Under capture the icon follows the pointer: leaving the rectangle lifts it, coming back
    // presses it again. Without capture a plain hover moves nothing.
    if (GetHasMouseCapture()) {
        const bool inside = GetRectangle().Contains(location);
        if (inside && !mPressed)
            Press(true);
        else if (!inside && mPressed)
            Press(false);
    }
    return ZVUIBUpgrade::MouseMove(location);
}
