#pragma once
// The push button: one of three bitmaps by state (normal, focused, pressed),
// an optional text, sounds on press and release, trigger kinds 1007 (pressed
// and each auto-repeat) and 1008 (released over the button), pressed by the
// mouse, by Space or Enter while focused, or by a hot key. Also the small
// kinds derived from it: blinking, dual (right-click), overlay and
// horizontally scalable three-slice buttons.
#include <cstdint>
#include <memory>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/thread/TMPoll.h"
#include "corvane/ui/UIControl.h"

class GEBitmap;
class UIStyledText;
class UITextObject;

class UIButton : public UIControl {
public:
    enum State : uint32_t { kNormal = 0, kFocused = 1, kPressed = 2 };

    // A null pressed bitmap falls back to the normal one.
    UIButton(unsigned long id, GEBitmap* normal, GEBitmap* focused, GEBitmap* pressed, const GERectangle& rectangle,
             UIForm* form, unsigned long index, unsigned long widthBorderThickness,
             unsigned long heightBorderThickness, unsigned long parserType, bool isMultiLine);
    ~UIButton() override;

    // Control slots.
    void ChangeFont(UIFont* font) override;
    long CopyData() override;
    long DrawPolygons() override;
    long DrawTextA() override;
    long MouseLButtonDown() override;
    long MouseLButtonUp() override;
    long MouseMove(const GE2DPoint& location) override;
    long MouseRButtonDown() override { return 0; }
    void ReleasedMouse() override { RestoreLook(); }
    void SetLocation(const GE2DPoint& location) override;
    void TabbedTo() override;
    void TabbedFrom() override;
    long UpdateKeyboard() override;

    // Button slots.
    virtual void ChangeTextColor(const GEColor& color);
    using UIControl::HotKeyPressed;
    using UIControl::HotKeyUnpressed;
    virtual void HotKeyPressed(bool fireEvent);
    virtual void HotKeyUnpressed(bool fireEvent);
    virtual void SetAutoRepeatTimers(unsigned long delay, unsigned long interval);
    virtual void ButtonDown();
    virtual void ButtonUp();
    virtual void ComputeTextRectangle(GERectangle& out);
    virtual void MouseOver();

    void SetNormalBitmap(GEBitmap* bitmap);
    void SetPressedBitmap(GEBitmap* bitmap);
    void SetFocusedBitmap(GEBitmap* bitmap);
    GEBitmap* GetNormalBitmap() const { return mNormalBitmap; }
    GEBitmap* GetPressedBitmap() const { return mPressedBitmap; }
    GEBitmap* GetFocusedBitmap() const { return mFocusedBitmap; }
    GEBitmap* GetCurrentBitmap() const;
    GEBitmap* GetCopiedBitmap() const { return mCopiedBitmap; }
    const GE2DPoint& GetCopiedBitmapLocation() const { return mCopiedBitmapLocation; }
    void SetBitmapDrawOffset(const GE2DPoint& offset) { mBitmapDrawOffset = offset; }

    // The style is required on every call (its colour is read each time),
    // unless the button has a fallback style: a text set with none is then
    // drawn in that one.
    void SetText(const UWideString& text, const UIStyledText* style);
    // The style of texts set with none (the owner's); a text already set
    // with none, and so kept undrawn, takes it now. (A check box's or radio
    // button's is its label's.)
    virtual void SetFallbackTextStyle(const UIStyledText& style);
    const UIStyledText* GetGEText() const;
    UITextObject* GetTextObject() const { return mTextObject.get(); }
    unsigned long GetParserType() const { return mParserType; }
    bool GetIsMultiLine() const { return mIsMultiLine; }
    void SetFocusedTextColor(const GEColor& c);
    void SetForegroundTextColor(const GEColor& c);
    const GEColor& GetFocusedColor() const { return mFocusedColor; }
    const GEColor& GetForegroundColor() const { return mForegroundColor; }

    void SetButtonDownSound(unsigned long id);
    void SetButtonUpSound(unsigned long id);
    unsigned long GetButtonDownSound() const { return mButtonDownSound; }
    unsigned long GetButtonUpSound() const { return mButtonUpSound; }

    unsigned long GetButtonState() const { return mButtonState; }
    bool GetIsButtonDown() const { return mIsMouseDown || mIsKeyDown; }
    unsigned long GetAutoRepeatDelay() const { return mAutoRepeatDelay; }
    unsigned long GetAutoRepeatInterval() const { return mAutoRepeatInterval; }

protected:
    // Focused look when the form's tab stop is this button, else normal;
    // the border raised in both cases.
    void RestoreLook();
    bool GetIsMouseDown() const { return mIsMouseDown; }
    void SetIsMouseDown(bool v) { mIsMouseDown = v; }

    GE2DPoint mCopiedBitmapLocation;
    GEBitmap* mPressedBitmap = nullptr;
    GEBitmap* mNormalBitmap = nullptr;
    GEBitmap* mFocusedBitmap = nullptr;
    GEBitmap* mCopiedBitmap = nullptr;
    std::unique_ptr<UITextObject> mTextObject;
    std::unique_ptr<UIStyledText> mFallbackTextStyle;
    // The last text set with no style while there was none to draw it in.
    UWideString mUnstyledText;
    uint32_t mButtonState = kNormal;
    uint32_t mParserType = 0;
    UITextObject* mCopiedTextObject = nullptr;
    GE2DPoint mBitmapDrawOffset;
    GEColor mFocusedColor{1.0f, 1.0f, 0.0f};
    GEColor mForegroundColor{1.0f, 1.0f, 1.0f};
    uint32_t mButtonDownSound = 0;
    uint32_t mButtonUpSound = 0;
    uint32_t mAutoRepeatInterval = 0;
    uint32_t mAutoRepeatDelay = 0;
    uint32_t mNextAutoRepeatTime = 0;
    bool mIsKeyDown = false;
    bool mIsMouseDown = false;
    bool mIsMultiLine = false;

private:
    void SetState(uint32_t state, const GEColor& color);
};

// Fades out and back in, each half taking one blink period, while blinking
// and not pressed.
class UIBlinkingButton : public UIButton {
public:
    // The period is clamped: 0 gives 250 ms, below 50 gives 50, above 5000 gives 5000.
    UIBlinkingButton(unsigned long id, GEBitmap* normal, GEBitmap* focused, GEBitmap* pressed,
                     const GERectangle& rectangle, UIForm* form, unsigned long index,
                     unsigned long widthBorderThickness, unsigned long heightBorderThickness,
                     unsigned long blinkPeriod);
    long CopyData() override;
    long DrawPolygons() override;

    void SetIsBlinking(bool blinking);
    bool GetIsBlinking() const { return mIsBlinking; }
    unsigned long GetBlinkPeriod() const { return mBlinkPeriod; }
    unsigned long GetBlinkPhase() const { return mBlinkPhase; }
    static unsigned long ClampBlinkPeriod(unsigned long period);

private:
    TMPoll mBlinkPoll;
    uint32_t mBlinkPhase = 1;
    uint32_t mBlinkPeriod = 250;
    float mBasePressedOpacity = 1.0f;
    float mBaseNormalOpacity = 1.0f;
    float mBaseBgOpacity = 0.0f;
    float mBaseBorderOpacity = 1.0f;
    bool mSavedAlwaysDirty = false;
    bool mIsBaseOpacityPending = true;
    bool mIsBlinking = false;
};

// Also pressed by the right mouse button: 1013 at the press, 1014 at a
// release over the button.
class UIDualButton : public UIButton {
public:
    UIDualButton(unsigned long id, GEBitmap* normal, GEBitmap* focused, GEBitmap* pressed,
                 const GERectangle& rectangle, UIForm* form, unsigned long index, unsigned long widthBorderThickness,
                 unsigned long heightBorderThickness);
    long MouseRButtonDown() override;
    long MouseRButtonUp() override;
};

// Draws an overlay bitmap and a tinted quad over the button.
class UIOverlayButton : public UIButton {
public:
    UIOverlayButton(unsigned long id, GEBitmap* normal, GEBitmap* focused, GEBitmap* pressed, GEBitmap* overlay,
                    const GERectangle& rectangle, UIForm* form, unsigned long index,
                    unsigned long widthBorderThickness, unsigned long heightBorderThickness,
                    unsigned long parserType);
    ~UIOverlayButton() override;
    long CopyData() override;
    long DrawPolygons() override;

    void SetOverlayBitmap(GEBitmap* bitmap);
    GEBitmap* GetOverlayBitmap() const { return mOverlayBitmap; }
    void SetDrawOverlay(bool draw) { mDrawOverlay = draw; }
    bool GetDrawOverlay() const { return mDrawOverlay; }
    void SetFgRhombusColor(const GEColor& c) { mFgRhombus.SetColor(c); }
    void SetFgRhombusOpacity(float o) { mFgRhombus.SetOpacity(o); }

private:
    GERhombus mFgRhombus;
    GERhombus mCopiedFgRhombus;
    GEBitmap* mOverlayBitmap = nullptr;
    GEBitmap* mCopiedOverlayBitmap = nullptr;
    bool mCopiedDrawOverlay = false;
    bool mDrawOverlay = false;
};

// The state bitmap drawn as three horizontal slices: the caps keep their
// texture width times the window's scale, the middle stretches between them.
// Each source rectangle's left and right edges mark its stretchable middle.
class UIScalableButton : public UIButton {
public:
    UIScalableButton(unsigned long id, GEBitmap* normal, GEBitmap* focused, GEBitmap* pressed,
                     const GERectangle& normalSource, const GERectangle& focusedSource,
                     const GERectangle& pressedSource, const GERectangle& rectangle, UIForm* form,
                     unsigned long index, unsigned long parserType, bool isMultiLine);
    long CopyData() override;
    long DrawPolygons() override;
    void SetLocation(const GE2DPoint& location) override { UIButton::SetLocation(location); }

    // Window width over the form's designed width; a designed width of 0
    // counts as the ratio 1.
    float GetScale() const;
    const GERectangle& GetCopiedSourceRect() const { return mCopiedSourceRect; }

private:
    GERectangle mNormalSourceRect;
    GERectangle mFocusedSourceRect;
    GERectangle mPressedSourceRect;
    GERectangle mCopiedSourceRect;
};
