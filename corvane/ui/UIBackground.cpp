/*
 * Places a background by its layout, loads and unloads it, and tells the form and manager what to
 * redraw when it moves or changes visibility. Open computes the rectangle before LoadBackground
 * runs, and Close undoes the load. The rectangle and visibility setters work under the form's draw
 * lock, so that drawing does not meet a half-made change. The two free functions do arithmetic for
 * the tiled and grid kinds.
 */
#include "corvane/ui/UIBackground.h"

#include <cmath>

#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"

UIBackground::UIBackground(unsigned long backgroundID, const UILayoutUtility& layout, UIForm* form,
                           unsigned long drawPriority, bool visible)
    : mLayout(layout), mBackgroundID(static_cast<uint32_t>(backgroundID)),
      mDrawPriority(static_cast<uint32_t>(drawPriority)), mForm(form), mVisible(visible)
{
}

void UIBackground::Open()
{
    UIManager* manager = mForm != nullptr ? mForm->GetManager() : nullptr;
    const bool exclusive = mForm != nullptr && mForm->GetUseExclusiveCoords();
    // Inclusive coordinates end on the last pixel, so a window 800 wide gives a right edge of 799;
    // exclusive ones give 800.
    const float e = exclusive ? 0.0f : 1.0f;
    const float width = manager != nullptr ? static_cast<float>(manager->GetWindowWidth()) : 0.0f;
    const float height = manager != nullptr ? static_cast<float>(manager->GetWindowHeight()) : 0.0f;
    mLayout.CalculateRectangle(GERectangle(0.0f, 0.0f, width - e, height - e), mRectangle, exclusive);
    if (!mShouldSkip && !mLoaded) {
        LoadBackground();
        mLoaded = true;
    }
}

void UIBackground::Close()
{
    if (!mShouldSkip && mLoaded) {
        UnloadBackground();
        mLoaded = false;
    }
}

void UIBackground::RelayoutBackground(const GERectangle& parent)
{
    mLayout.CalculateRectangle(parent, mRectangle, mForm != nullptr && mForm->GetUseExclusiveCoords());
}

void UIBackground::MarkDirty(const GERectangle& rectangle)
{
    if (mForm == nullptr) return;
    mForm->RedrawIntersectControls(rectangle, nullptr);
    if (UIManager* manager = mForm->GetManager()) manager->AddDirtyRectangle(rectangle, mForm);
}

void UIBackground::SetRectangle(const GERectangle& r)
{
    if (mForm != nullptr) mForm->LockDrawBackground();
    const bool current =
        mVisible && mForm != nullptr && mForm->GetManager() != nullptr && mForm->GetManager()->GetCurrentForm() == mForm;
    // Both the old and the new place are marked, one to uncover what lay behind and one to paint
    // the picture there.
    if (current) MarkDirty(mRectangle);
    mRectangle = r;
    if (current) MarkDirty(mRectangle);
    if (mForm != nullptr) mForm->UnlockDrawBackground();
}

void UIBackground::SetRectangleForControl(const GERectangle& r)
{
    if (mForm != nullptr) mForm->LockDrawBackground();
    mRectangle = r;
    if (mForm != nullptr) mForm->UnlockDrawBackground();
}

void UIBackground::SetVisibility(bool visible)
{
    if (visible == mVisible) return;
    if (mForm != nullptr) mForm->LockDrawBackground();
    mVisible = visible;
    MarkDirty(mRectangle);
    if (mForm != nullptr) mForm->UnlockDrawBackground();
}

// With origin 10, pitch 20 and a clip from 35 to 75, first is floor(25 / 20) = 1 and last is
// floor(65 / 20) = 3. A clip that starts before the origin begins at tile 0.
bool UITileRange(float origin, float clipNear, float clipFar, float pitch, unsigned long& first, unsigned long& last)
{
    // A tile of one pixel or less would have the loops walk almost without
    // end; such a texture rectangle draws nothing.
    if (!(pitch > 1.0f) || clipFar < origin || clipFar < clipNear) return false;
    const float a = std::floor((std::max(clipNear, origin) - origin) / pitch);
    const float b = std::floor((clipFar - origin) / pitch);
    first = static_cast<unsigned long>(a);
    last = static_cast<unsigned long>(b);
    return first <= last;
}

bool UIValidGridSize(long columns, long rows)
{
    return columns >= 1 && columns <= kuiMaxGridCells && rows >= 1 && rows <= kuiMaxGridCells;
}
