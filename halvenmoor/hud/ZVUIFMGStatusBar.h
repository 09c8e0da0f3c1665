#pragma once
// An improvement button drawn as a small status line: a square icon at the
// left, a thin bar, a value label under the bar, a caption above it and, in
// the top-left corner, how many improvements of the category were bought.
// Its owner fills the bar and the labels. While the mouse is down on it and
// the improvement can be bought now, the icon sits one pixel right and down.

#include <memory>

#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/hud/ZVUIBUpgrade.h"

class GEBitmap;
class UIBitmap;
class UIStatusBar;
class UITextLabel;

class ZVUIFMGStatusBar : public ZVUIBUpgrade {
public:
    // The style, the value and the reference screen size are not used.
    ZVUIFMGStatusBar(unsigned long id, unsigned long style, unsigned long value, unsigned long screenWidth,
                     unsigned long screenHeight, const GERectangle& rectangle, UIForm* form, bool layoutFlag,
                     bool pressEnabled, unsigned long index = 0);
    ~ZVUIFMGStatusBar() override;
    ZVUIFMGStatusBar(const ZVUIFMGStatusBar&) = delete;
    ZVUIFMGStatusBar& operator=(const ZVUIFMGStatusBar&) = delete;

    long CopyData() override;
    long DrawPolygons() override;
    long DrawTextA() override;
    long MouseLButtonDown() override;
    long MouseLButtonUp() override;
    long MouseMove(const GE2DPoint& location) override;
    long MouseRButtonDown() override;
    long MouseRButtonUp() override;

    UIBitmap* GetIcon() const { return mIcon.get(); }
    UITextLabel* GetValueLabel() const { return mValue.get(); }
    UITextLabel* GetCaption() const { return mCaption.get(); }
    UIStatusBar* GetBar() const { return mBar.get(); }
    GEBitmap* GetSpareBitmap(int which) const { return mBitmaps[which != 0 ? 1 : 0]; }
    const UIStyledText& GetCountText() const { return *mCountText; }
    bool GetPressed() const { return mPressed; }
    bool GetCountShown() const { return mCountShown; }
    bool GetFaceShown() const { return mFaceShown; }

private:
    bool MouseInside() const;
    void Press(bool down);

    std::unique_ptr<UIBitmap> mIcon;
    std::unique_ptr<UITextLabel> mValue;
    std::unique_ptr<UITextLabel> mCaption;
    std::unique_ptr<UIStatusBar> mBar;
    GEBitmap* mBitmaps[2] = {nullptr, nullptr};
    std::unique_ptr<UIStyledText> mCountText;
    bool mPressed = false;
    bool mCountShown = false;
    bool mFaceShown = false;
    bool mPressEnabled = true;
};
