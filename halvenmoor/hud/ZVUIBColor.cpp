/*
 * Shows one player colour as the button's background and steps through the colours on mouse
 * release. Both clicks go through SetColorIndex, which wraps the index and repaints.
 */
#include "halvenmoor/hud/ZVUIBColor.h"

#include "halvenmoor/tables/ZVGameSetupTables.h"

ZVUIBColor::ZVUIBColor(int32_t colorIndex, unsigned long id, const GE2DPoint& topLeft, UIForm* form,
                       unsigned long index)
    : UIButton(id, nullptr, nullptr, nullptr,
               GERectangle(topLeft.GetX(), topLeft.GetY(), topLeft.GetX() + 24.0f, topLeft.GetY() + 24.0f), form,
               index, 3, 0, 0, false),
      mColorIndex(colorIndex)
{
    UIControl::SetBgColor(ColorOf(mColorIndex));
    SetDirty(true);
    UIControl::SetBgOpacity(1.0f);
}

GEColor ZVUIBColor::ColorOf(int32_t index)
{
    ZVPlayerColors entry;
    // The sign is tested first because the table takes an unsigned index.
    if (index < 0 || !ZVColorTable::GetEntry(static_cast<size_t>(index), entry)) {
        return GEColor(1.0f, 1.0f, 1.0f);
    }
    return GEColor(entry.mColors[0][0], entry.mColors[0][1], entry.mColors[0][2]);
}

void ZVUIBColor::SetColorIndex(int32_t index)
{
    if (index >= kColorCount) {
        index = 0;
    } else if (index < 0) {
        index = kColorCount - 1;
    }
    mColorIndex = index;
    SetBgColor(ColorOf(mColorIndex));
}

long ZVUIBColor::MouseLButtonUp()
{
    SetColorIndex(mColorIndex + 1);
    return UIButton::MouseLButtonUp();
}

long ZVUIBColor::MouseRButtonUp()
{
    SetColorIndex(mColorIndex - 1);
    // Calls the base handler directly: this class's own MouseLButtonUp would step the colour
    // forward again and undo the step back.
    UIButton::MouseLButtonUp();
    return 0;
}
