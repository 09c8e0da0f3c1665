#pragma once
// The button of one improvement category of a unit class: a left click buys
// the next level (queued as an action), a right click gives one back, and
// its help text shows the current and the next value. Class mode works on
// the first member of the local player's selection; object mode (the
// scenario editor's) on the form's first selected object. Also the action
// it queues and the help-text parser the HUD's technology buttons use.

#include <cstdint>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UITOParser.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVHUDTextParsers.h"
#include "halvenmoor/uishell/ZVAction.h"

class RTSPlayer;
class RTSUnit;
class UIManager;
class UITextLabel;

// The category number that names none.
inline constexpr uint32_t kzvNoImprovementCategory = 16;

class ZVUIBUpgrade : public UIButton {
public:
    // A button of no bitmaps from (x, y) to (x + width - 1, y + height - 1);
    // mode 1 object mode, 0 class mode.
    ZVUIBUpgrade(unsigned long id, const GE2DPoint& topLeft, long width, long height, UIForm* form,
                 unsigned long index, uint8_t mode, unsigned long widthBorderThickness);
    ~ZVUIBUpgrade() override;

    long CopyData() override;
    long DrawTextA() override;
    bool SetHelpString(UITextLabel* label) const override;
    long MouseMove(const GE2DPoint& location) override;
    long MouseRButtonDown() override;
    long MouseRButtonUp() override;
    void SetDirty(bool dirty) override;
    void ButtonDown() override;
    void ButtonUp() override;
    void MouseOver() override;

    // True when the category can be bought now for the target; the unit
    // and the refusal reason are given out.
    virtual bool GetUpgradeTarget(RTSUnit** unit, UWideString* reason) const;
    // True when the category does not exist for the target.
    virtual bool GetIsUnavailable() const;

    // Sets the attached label's text when it differs and applies the
    // available or unavailable look when that changed.
    void UpdateDisplay(const UWideString& text);

    void SetCategory(uint32_t category) { mCategory = category; }
    uint32_t GetCategory() const { return mCategory; }
    void SetAttachedLabel(UITextLabel* label) { mAttachedLabel = label; }
    UITextLabel* GetAttachedLabel() const { return mAttachedLabel; }
    void SetDisplayValue(int32_t value) { mDisplayValue = value; }
    int32_t GetDisplayValue() const { return mDisplayValue; }
    bool GetObjectMode() const { return mObjectMode != 0; }
    uint32_t GetLastMessageTime() const { return mLastMessageTime; }

    // What the services say of the category now (an empty view without them).
    ZVHUDUpgradeView Describe() const;

protected:
    UWideString mText;
    uint32_t mCategory = kzvNoImprovementCategory;
    UITextLabel* mAttachedLabel = nullptr;
    uint32_t mLastMessageTime = 0;
    int32_t mLastLevel = 0;
    int32_t mDisplayValue = 0;
    uint8_t mObjectMode = 0;
    uint8_t mUnavailableLook = 0;

private:
    void QueueImprovement(bool add);
};

// Buys (add 1) or gives back (add 0) one level of a category for a unit's
// class; in class mode (send 1) it sends the game message when it runs.
class ZVAUpgradeImprovement : public ZVAction {
public:
    // Holds a reference to the unit and queues itself on the action queue.
    ZVAUpgradeImprovement(RTSUnit* unit, uint32_t category, uint8_t add, uint8_t send);
    long Execute() override;

    RTSUnit* GetUnit() const { return mUnit; }
    uint32_t GetImprovementID() const { return mImprovementID; }
    bool GetAdd() const { return mAdd != 0; }
    bool GetSend() const { return mSend != 0; }

protected:
    ~ZVAUpgradeImprovement() override;

private:
    RTSUnit* mUnit;
    uint32_t mImprovementID;
    uint8_t mAdd;
    uint8_t mSend;
};

