#pragma once
// A technology button of the civilisation panel: the technology's icon at
// the bottom-left, its name on two lines above, its cost beside the icon,
// green and red progress over the icon while it is researched, dithered
// while it cannot be started, a blue background once researched, and
// nothing at all for an epoch advance after the last epoch. A right click
// takes it out of the research list.

#include <cstdint>
#include <memory>

#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIStyledText.h"

class GERhombus;
class UIControlsTable;
class UIFont;
class ZVButtonObjectMedia;

class ZVUIFMGCivTechButton : public UIButton {
public:
    ZVUIFMGCivTechButton(unsigned long id, const GERectangle& rectangle, UIForm* form, unsigned long index,
                         unsigned long widthBorder, unsigned long heightBorder, UIFont* nameFont, UIFont* queueFont);
    ~ZVUIFMGCivTechButton() override;

    long CopyData() override;
    long DrawPolygons() override;
    long DrawTextA() override;
    long MouseRButtonDown() override;
    long MouseRButtonUp() override;
    void ButtonUp() override;

    // Shows a technology; trigger 1008 becomes its production event.
    void SetTechnology(int32_t technologyId);
    int32_t GetTechnologyID() const { return mTechnologyID; }

    // The icon rectangle for a control rectangle and its borders.
    static GERectangle IconRectangle(const GERectangle& control, unsigned long widthBorder, unsigned long heightBorder);
    // (total - remaining) / total; 0 when the total is not above 0.
    static float Progress(float total, float remaining);
    // The green and red halves of the progress over an icon rectangle.
    static void ProgressSpans(const GERectangle& icon, float progress, GERectangle& green, GERectangle& red);

    float GetProgress() const { return mProgress; }
    bool GetIsAvailable() const { return mIsAvailable; }
    bool GetIsVisible() const { return mIsVisible; }
    bool GetShowQueueText() const { return mShowQueueText; }
    const UIStyledText& GetNameText(int line) const { return line == 0 ? *mNameText1 : *mNameText2; }
    const UIStyledText& GetCostText(int line) const { return line == 0 ? *mCostText1 : *mCostText2; }
    const GERectangle& GetIconRectangle() const { return mIconRectangle; }

private:
    GERectangle mIconRectangle;
    int32_t mTechnologyID = 100000;
    std::unique_ptr<UIStyledText> mNameText1, mNameText2, mCostText1, mCostText2, mQueueText;
    ZVButtonObjectMedia* mButtonObject = nullptr;
    GEBitmap* mIconBitmap = nullptr;
    std::unique_ptr<GERhombus> mGreen, mRed;
    float mProgress = 0.0f;
    bool mIsAvailable = false;
    bool mShowQueueText = false;
    bool mIsVisible = true;
};

// Enters kind 1020 into the catalogue.
void ZVEnterCivTechButtonKind();
