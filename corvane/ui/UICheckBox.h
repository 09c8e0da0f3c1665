#pragma once
// Buttons that keep a selection: check boxes (1001 when checked, 1002 when
// unchecked), three-state check boxes (1001 at each state) and radio buttons
// (one checked in each run of neighbouring radio buttons). Their box is a
// 20-pixel bitmap of the UI manager's (or the caller's); their text sits in
// a label right of the box.
#include <memory>

#include "corvane/ui/UIButton.h"

class UITextLabel;

// Shared by the three: the box, the label and its placement.
class UISelectionButton : public UIButton {
public:
    UITextLabel* GetLabel() const { return mLabel.get(); }
    bool GetHasLabel() const { return mHasLabel; }
    void SetLocation(const GE2DPoint& p) override;
    // The style (font and colour) the label takes when its text comes with
    // none; a label already made without one takes it at once. Without
    // either the label has no font and its text is never drawn.
    void SetFallbackTextStyle(const UIStyledText& style) override;

protected:
    UISelectionButton(unsigned long id, GEBitmap* normal, GEBitmap* focused, GEBitmap* pressed,
                      const GERectangle& rectangle, UIForm* form, unsigned long index, unsigned long widthBorder,
                      unsigned long heightBorder, unsigned long parserType, bool boxScaled, bool customRectangle);
    ~UISelectionButton() override;
    // The label's text (an empty text drops the label at the next copy).
    void SetLabelText(const UWideString& text, const UIStyledText* style, bool keepStyle, bool alignLabel);
    float LabelLeft() const;
    long CopyLabel(long buttonResult);
    long DrawBox();
    void SwapBitmaps(GEBitmap*& otherNormal, GEBitmap*& otherPressed);
    static GERectangle BoxRectangle(const GERectangle& r);

    std::unique_ptr<UITextLabel> mLabel;
    std::unique_ptr<UIStyledText> mLabelStyle;
    bool mHasLabel = false;
    bool mIsBoxScaled = false;
    bool mIsCustomDrawn = false;
};

class UICheckBox : public UISelectionButton {
public:
    UICheckBox(unsigned long id, const GERectangle& rectangle, UIForm* form, unsigned long index,
               unsigned long widthBorder, unsigned long heightBorder, bool isBoxScaled, unsigned long parserType);
    // With the caller's bitmaps (both checked ones required); the text is the button's own.
    UICheckBox(unsigned long id, const GERectangle& rectangle, UIForm* form, GEBitmap* checkedNormal,
               GEBitmap* checkedPressed, GEBitmap* uncheckedNormal, GEBitmap* uncheckedPressed, GEBitmap* focused,
               unsigned long index, unsigned long widthBorder, unsigned long heightBorder, unsigned long parserType);
    ~UICheckBox() override;

    long CopyData() override;
    long DrawPolygons() override;
    long DrawTextA() override;
    bool GetIsChecked() const override { return mIsChecked; }
    long MouseLButtonDown() override;
    long MouseLButtonUp() override;
    long MouseMove(const GE2DPoint& p) override;
    void ChangeTextColor(const GEColor& c) override;
    void ButtonDown() override;
    void ButtonUp() override;

    bool GetIsDisabled() const { return mIsDisabled; }
    // Fires 1001 or 1002, also when the value stays.
    void SetChecked(bool checked);
    void SetCheckedWithoutEventTrigger(bool checked);
    void SetDisabled(bool disabled);
    void SetDisabledTextColor(const GEColor& c);
    void SetText(const UWideString& text, const UIStyledText* style);
    void ChangeWidth(unsigned long width);
    // The pictures of the other state, swapped in at the next check change.
    GEBitmap* GetOtherNormalBitmap() const { return mOtherNormalBitmap; }
    GEBitmap* GetOtherPressedBitmap() const { return mOtherPressedBitmap; }

protected:
    void ToggleCheck();

private:
    GEBitmap* mOtherNormalBitmap = nullptr;
    GEBitmap* mOtherPressedBitmap = nullptr;
    GEColor mDisabledTextColor{1.0f, 1.0f, 1.0f};
    bool mIsChecked = false;
    bool mIsDisabled = false;
    bool mHasCustomBitmaps = false;
    bool mHasDisabledTextColor = false;
};

class UITriStateCheckBox : public UISelectionButton {
public:
    UITriStateCheckBox(unsigned long id, const GERectangle& rectangle, UIForm* form, unsigned long index,
                       unsigned long widthBorder, unsigned long heightBorder);
    long CopyData() override;
    long DrawPolygons() override;
    long DrawTextA() override;
    void ButtonUp() override;

    unsigned long GetCheckState() const { return mCheckState; }
    // 0 off, 1 on, 2 the third state: each fires 1001; other values are kept silently.
    void SetCheckState(unsigned long state);
    void SetText(const UWideString& text, const UIStyledText* style);
    void ChangeWidth(unsigned long width);

protected:
    void CycleCheck();

private:
    uint32_t mCheckState = 0;
};

class UIRadioButton : public UISelectionButton {
public:
    UIRadioButton(unsigned long id, const GERectangle& rectangle, UIForm* form, unsigned long index,
                  unsigned long widthBorder, unsigned long heightBorder, bool staysPressed, bool isChecked,
                  bool isBoxScaled, unsigned long parserType);
    ~UIRadioButton() override;

    long CopyData() override;
    long DrawPolygons() override;
    long DrawTextA() override;
    bool GetTabable() const override { return !mStaysPressed; }
    bool GetIsChecked() const override { return mIsChecked; }
    long MouseLButtonDown() override;
    void ButtonUp() override;
    // Unchecks the neighbouring checked radio button, then fires 1001.
    virtual void Check();
    virtual void UnCheck();

    bool GetIsCustomDrawn() const { return mIsCustomDrawn; }
    void SetCustomDrawn(bool v) { mIsCustomDrawn = v; }
    bool GetStaysPressed() const { return mStaysPressed; }
    void SetText(const UWideString& text, const UIStyledText* style);
    void SetUpCheckedBitmap(GEBitmap* b);
    void SetUpUncheckedBitmap(GEBitmap* b);
    void SetDownCheckedBitmap(GEBitmap* b);
    void SetDownUncheckedBitmap(GEBitmap* b);
    // The pictures of the other state, swapped in at the next check change.
    GEBitmap* GetOtherNormalBitmap() const { return mOtherNormalBitmap; }
    GEBitmap* GetOtherPressedBitmap() const { return mOtherPressedBitmap; }

private:
    void RemoveOtherChecks();

    GEBitmap* mOtherNormalBitmap = nullptr;
    GEBitmap* mOtherPressedBitmap = nullptr;
    bool mIsChecked = false;
    bool mStaysPressed = false;
};
