/*
 * Runs a push button as a small state machine whose state picks the bitmap, the text colour and
 * the border. Mouse, keyboard and hot key input all pass through ButtonDown and ButtonUp, which
 * derived kinds override to attach their own action, while the input handlers around them fire the
 * trigger events. Drawing is split in two: CopyData takes a snapshot of the live fields into the
 * mCopied ones, and DrawPolygons and DrawTextA then work from that snapshot, so a change shows
 * after the next CopyData. The derived buttons extend the same pair of steps with blinking, an
 * overlay or three-slice scaling.
 */
#include "corvane/ui/UIButton.h"

#include <cmath>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GESurface.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/thread/TMTime.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITOParser.h"
#include "corvane/ui/UITextObject.h"
#include "corvane/util/UMFastMath.h"

namespace {

// Puts a counted bitmap reference into a slot; passing null just empties the slot. The slot must
// already hold null or a bitmap it has referenced.
void Hold(GEBitmap*& place, GEBitmap* bitmap)
{
    // The new bitmap is referenced before the old one is released, so storing the bitmap a slot
    // already holds cannot drop its last reference in between.
    if (bitmap != nullptr) bitmap->Reference();
    if (place != nullptr) place->Dereference();
    place = bitmap;
}

// A quarter turn in radians: the cosine falls from 1 to 0 over it, which gives the blinking button
// one half of its fade.
constexpr float kHalfPi = 1.5707964f;

} // namespace

// ====================================================================== UIButton

UIButton::UIButton(unsigned long id, GEBitmap* normal, GEBitmap* focused, GEBitmap* pressed,
                   const GERectangle& rectangle, UIForm* form, unsigned long index,
                   unsigned long widthBorderThickness, unsigned long heightBorderThickness, unsigned long parserType,
                   bool isMultiLine)
    : UIControl(1, id, rectangle, form, index, widthBorderThickness, heightBorderThickness),
      mParserType(static_cast<uint32_t>(parserType)), mIsMultiLine(isMultiLine)
{
    mBorderType = 1;
    Hold(mNormalBitmap, normal);
    // The fallback to the normal bitmap happens only here. A later SetPressedBitmap(nullptr)
    // leaves the slot empty, and the pressed state then has no bitmap to copy.
    Hold(mPressedBitmap, pressed != nullptr ? pressed : normal);
    Hold(mFocusedBitmap, focused);
}

UIButton::~UIButton()
{
    // Each slot gives back the reference it took through Hold. Passing 0 to the sound setters
    // unloads the sounds still registered with the manager.
    mTextObject.reset();
    Hold(mNormalBitmap, nullptr);
    Hold(mPressedBitmap, nullptr);
    Hold(mFocusedBitmap, nullptr);
    Hold(mCopiedBitmap, nullptr);
    SetButtonDownSound(0);
    SetButtonUpSound(0);
}

void UIButton::SetNormalBitmap(GEBitmap* bitmap)
{
    Hold(mNormalBitmap, bitmap);
    SetDirty(true);
}

void UIButton::SetPressedBitmap(GEBitmap* bitmap)
{
    Hold(mPressedBitmap, bitmap);
    SetDirty(true);
}

void UIButton::SetFocusedBitmap(GEBitmap* bitmap)
{
    Hold(mFocusedBitmap, bitmap);
    SetDirty(true);
}

// Reports the slot of the current state as it stands. Unlike CopyData it does not replace a
// missing focused bitmap with the normal one, so it can return null while the button draws its
// normal bitmap.
GEBitmap* UIButton::GetCurrentBitmap() const
{
    switch (mButtonState) {
    case kNormal: return mNormalBitmap;
    case kFocused: return mFocusedBitmap;
    case kPressed: return mPressedBitmap;
    default: return nullptr;
    }
}

// Changes state, text colour and dirty flag together. The border is left to the caller.
void UIButton::SetState(uint32_t state, const GEColor& color)
{
    mButtonState = state;
    ChangeTextColor(color);
    SetDirty(true);
}

void UIButton::RestoreLook()
{
    // Focus is worked out afresh from the form's tab stop instead of being remembered, so a press
    // that moved the tab stop here ends in the focused look, not the normal one.
    const bool focused = mForm != nullptr && mForm->GetTabbingOn() && mForm->GetTabStop() == mIndex;
    const uint32_t target = focused ? kFocused : kNormal;
    // Nothing is recoloured or marked dirty if the look is already right, because MouseMove comes
    // here again for each move outside the button during a press.
    if (mButtonState != target) SetState(target, focused ? mFocusedColor : mForegroundColor);
    mBorderType = 1;
}

void UIButton::ButtonDown()
{
    // The tab stop moves before the pressed state is set, so whatever look the focus change leaves
    // on this button is replaced by the pressed one below.
    if (mForm != nullptr && mForm->GetTabStop() != mIndex && GetTabable()) mForm->SetTabStop(mIndex);
    if (mButtonState != kPressed) {
        mButtonState = kPressed;
        ChangeTextColor(mFocusedColor);
        mBorderType = 0;
        SetDirty(true);
    }
    // The sound is outside the state test: a second press source, such as a key during a mouse
    // press, plays it again without redoing the look.
    UIManager* manager = GetManager();
    if (mButtonDownSound != 0 && manager != nullptr) manager->PlayOneShotSoundFromDatabaseIndex(mButtonDownSound);
}

// Plays the release sound and leaves the look alone; restoring it is up to the caller. Check boxes
// and radio buttons override this to change their checked state, so a call here can do more than
// play a sound.
void UIButton::ButtonUp()
{
    UIManager* manager = GetManager();
    if (mButtonUpSound != 0 && manager != nullptr) manager->PlayOneShotSoundFromDatabaseIndex(mButtonUpSound);
}

long UIButton::MouseLButtonDown()
{
    // The flag is set before ButtonDown and the event, so code reached from either already sees
    // GetIsButtonDown() as true.
    mIsMouseDown = true;
    CaptureMouse();
    ButtonDown();
    FireTriggerEvent(1007);
    // A delay of 0 means no auto-repeat. With a delay of 500 and a press at time 1000, the first
    // repeat is due once the clock has passed 1500.
    if (mAutoRepeatDelay > 0) mNextAutoRepeatTime = TMGetTime() + mAutoRepeatDelay;
    return 0;
}

long UIButton::MouseMove(const GE2DPoint& location)
{
    // Moves count only during a left press that began here, or while this button holds the capture
    // with the right button down, which is how the dual button tracks its press. Plain hovering
    // changes nothing.
    if (!mIsMouseDown && !(GetHasMouseCapture() && GetRightMouseButtonDown())) return 0;
    // Leaving the rectangle lifts the pressed look but keeps the capture and mIsMouseDown, so
    // moving back in presses it again. While a key holds the button down, the pointer's position
    // does not matter.
    if (!mRectangle.Contains(location) && !mIsKeyDown) {
        RestoreLook();
        return 0;
    }
    MouseOver();
    return 0;
}

// Puts back the pressed look after the pointer returns, then runs the auto-repeat. Repeats have no
// timer of their own: they are tested only when this method is called.
void UIButton::MouseOver()
{
    if (mButtonState != kPressed) {
        mBorderType = 0;
        mButtonState = kPressed;
        ChangeTextColor(mFocusedColor);
        SetDirty(true);
    }
    if (mAutoRepeatDelay == 0) return;
    const uint32_t t1 = TMGetTime();
    // The comparison is strict: with the next repeat due at 1500, a call at 1500 does nothing and
    // one at 1501 fires.
    if (mNextAutoRepeatTime < t1) {
        FireTriggerEvent(1007);
        const uint32_t t2 = TMGetTime();
        mNextAutoRepeatTime = mAutoRepeatInterval - mNextAutoRepeatTime + t1 + t2;
    }
}

long UIButton::MouseLButtonUp()
{
    const GE2DPoint at = GetMouseLocation();
    // This must come before the flags are cleared, since MouseMove ignores a left press once
    // mIsMouseDown is false. It brings the look up to date for the point of release.
    MouseMove(at);
    mIsMouseDown = false;
    mIsKeyDown = false;
    if (mRectangle.Contains(at)) {
        ButtonUp();
        // The capture is tested before it is given up below. A release inside the button without
        // the capture still runs ButtonUp, but fires no 1008.
        if (GetHasMouseCapture()) FireTriggerEvent(1008);
    }
    RestoreLook();
    ReleaseCapturedMouse();
    ReleaseCapturedKeyboard();
    return 0;
}

long UIButton::UpdateKeyboard()
{
    if (sSpaceKey->JustPressed() || sEnterKey->JustPressed()) {
        mIsKeyDown = true;
        CaptureKeyboard();
        ButtonDown();
        // If the mouse already holds the button down, its press has fired 1007, so the key does
        // not fire it a second time.
        if (!mIsMouseDown) FireTriggerEvent(1007);
        return 0;
    }
    // A Space release counts only if the key press was taken here. The release also ends a mouse
    // press in progress, so the later mouse release finds no capture and fires no second 1008.
    if ((mIsKeyDown && sSpaceKey->JustUnpressed()) || sEnterKey->JustUnpressed()) {
        mIsMouseDown = false;
        ReleaseCapturedMouse();
        ReleaseCapturedKeyboard();
        mIsKeyDown = false;
        ButtonUp();
        FireTriggerEvent(1008);
    }
    return 0;
}

// Sets neither mIsMouseDown nor mIsKeyDown, so GetIsButtonDown() does not report a hot key press;
// the pressed state is its only trace.
void UIButton::HotKeyPressed(bool fireEvent)
{
    ButtonDown();
    if (fireEvent) FireTriggerEvent(1007);
}

void UIButton::HotKeyUnpressed(bool fireEvent)
{
    // If something else has ended the pressed state since the hot key went down, for example
    // TabbedFrom, the release is dropped with no sound and no event.
    if (mButtonState != kPressed) return;
    ButtonUp();
    if (fireEvent) FireTriggerEvent(1008);
}

void UIButton::TabbedTo()
{
    // With tabbing off the look stays as it was, but 1016 is still fired, so listeners learn of
    // the focus either way.
    if (mForm != nullptr && mForm->GetTabbingOn()) {
        mButtonState = kFocused;
        ChangeTextColor(mFocusedColor);
    }
    FireTriggerEvent(1016);
    SetDirty(true);
}

// Losing focus abandons a press: captures and flags are cleared without ButtonUp or 1008, so the
// action behind the button does not run.
void UIButton::TabbedFrom()
{
    if (mButtonState != kNormal) {
        mButtonState = kNormal;
        ChangeTextColor(mForegroundColor);
    }
    ReleaseCapturedMouse();
    ReleaseCapturedKeyboard();
    mIsMouseDown = false;
    mIsKeyDown = false;
    SetDirty(true);
}

// Both times are in TMGetTime units. A new delay applies from the next mouse press on, since the
// time of a pending repeat is already fixed; a delay of 0 stops repeats at once.
void UIButton::SetAutoRepeatTimers(unsigned long delay, unsigned long interval)
{
    mAutoRepeatDelay = static_cast<uint32_t>(delay);
    mAutoRepeatInterval = static_cast<uint32_t>(interval);
}

void UIButton::ComputeTextRectangle(GERectangle& out)
{
    // The text moves one pixel right and down while pressed. With left 10, right 110 and a border
    // of 2, it spans 12 to 108 normally and 13 to 109 pressed.
    const float s = mButtonState == kPressed ? 1.0f : 0.0f;
    const float w = static_cast<float>(mWidthBorderThickness), h = static_cast<float>(mHeightBorderThickness);
    out = GERectangle(mRectangle.GetLeft() + w + s, mRectangle.GetTop() + h + s, mRectangle.GetRight() - w + s,
                      mRectangle.GetBottom() - h + s);
}

void UIButton::SetFallbackTextStyle(const UIStyledText& style)
{
    mFallbackTextStyle = std::make_unique<UIStyledText>(style);
    // Draws a text that was waiting for a style. A text object that already exists keeps its
    // present style; the new fallback does not restyle it.
    if (mTextObject == nullptr && mUnstyledText.GetLength() != 0) SetText(mUnstyledText, nullptr);
}

void UIButton::SetText(const UWideString& text, const UIStyledText* style)
{
    // With no style given there are three outcomes: no fallback, so the text is only stored; an
    // existing text object, which gets the text in the style it has; or no object yet, which is
    // then built in the fallback style.
    if (style == nullptr) {
        if (mFallbackTextStyle == nullptr) {
            mUnstyledText = text;
            return;
        }
        if (mTextObject != nullptr) {
            mTextObject->SetText(text);
            SetDirty(true);
            return;
        }
        style = mFallbackTextStyle.get();
    }
    if (mTextObject == nullptr) {
        GERectangle r;
        ComputeTextRectangle(r);
        UITOPLineParser* lines = mIsMultiLine ? static_cast<UITOPLineParser*>(new UITOPMultiLineParser())
                                              : static_cast<UITOPLineParser*>(new UITOPSingleLineParser());
        auto* parser = new UITOParser(UITextObject::CreateTextParser(mParserType, GetManager()), lines);
        mTextObject = std::make_unique<UITextObject>(r, style, GetManager(), parser, mIsMultiLine ? 2u : 18u);
        // The first text sets both colours from its style, so a focus colour chosen before it is
        // lost. Call SetFocusedTextColor after the first SetText.
        mForegroundColor = style->GetFgColor();
        mFocusedColor = style->GetFgColor();
    } else {
        // Works on a copy so that the alignment already in use outlives the new style. Only the
        // foreground colour follows the style here; the focused colour stays as set.
        UIStyledText kept(*style);
        kept.SetAlignment(mTextObject->GetDefaultAlignment());
        // The style may be this button's own default text, which the call replaces.
        mForegroundColor = kept.GetFgColor();
        mTextObject->SetDefaultText(&kept, false);
    }
    mTextObject->SetText(text);
    mTextObject->SetDrawClippedText(true);
    SetDirty(true);
    // (The text may be the kept one itself.)
    mUnstyledText = UWideString();
}

const UIStyledText* UIButton::GetGEText() const
{
    return mTextObject != nullptr ? mTextObject->GetDefaultText() : nullptr;
}

// Pressed text uses this colour too, but a button that is pressed right now takes it only at its
// next change of look.
void UIButton::SetFocusedTextColor(const GEColor& c)
{
    mFocusedColor = c;
    if (mTextObject != nullptr && mButtonState == kFocused) ChangeTextColor(c);
}

void UIButton::SetForegroundTextColor(const GEColor& c)
{
    mForegroundColor = c;
    if (mTextObject != nullptr && mButtonState == kNormal) ChangeTextColor(c);
}

void UIButton::ChangeTextColor(const GEColor& c)
{
    if (mTextObject != nullptr) mTextObject->ChangeColor(c);
}

void UIButton::ChangeFont(UIFont* font)
{
    if (mTextObject == nullptr) return;
    UIStyledText style(*mTextObject->GetDefaultText());
    style.SetFont(font);
    mTextObject->SetDefaultText(&style, false);
    mTextObject->ChangeGEText(mTextObject->GetDefaultText(), 0, mTextObject->GetLineCount());
}

void UIButton::SetLocation(const GE2DPoint& location)
{
    // The base call goes first because ComputeTextRectangle works from mRectangle.
    UIControl::SetLocation(location);
    if (mTextObject != nullptr) {
        GERectangle r;
        ComputeTextRectangle(r);
        mTextObject->SetTextRectangle(r);
    }
}

// Swaps the loaded sound: the old id is unloaded before the new one is loaded, and 0 only unloads.
// Without a manager the id is merely stored, with no load requested.
void UIButton::SetButtonDownSound(unsigned long id)
{
    UIManager* manager = GetManager();
    if (mButtonDownSound != 0 && manager != nullptr) manager->UnloadSound(mButtonDownSound);
    mButtonDownSound = static_cast<uint32_t>(id);
    if (id != 0 && manager != nullptr) manager->LoadSound(id);
}

void UIButton::SetButtonUpSound(unsigned long id)
{
    UIManager* manager = GetManager();
    if (mButtonUpSound != 0 && manager != nullptr) manager->UnloadSound(mButtonUpSound);
    mButtonUpSound = static_cast<uint32_t>(id);
    if (id != 0 && manager != nullptr) manager->LoadSound(id);
}

// Fixes what the next draw shows. The return value is the text object's result when there is one,
// otherwise the base class's.
long UIButton::CopyData()
{
    const long base = UIControl::CopyData();
    GEBitmap* chosen = nullptr;
    switch (mButtonState) {
    case kNormal: chosen = mNormalBitmap; break;
    // A button without a focused bitmap shows its normal one while focused, so focus is then
    // visible only in the text colour.
    case kFocused: chosen = mFocusedBitmap != nullptr ? mFocusedBitmap : mNormalBitmap; break;
    case kPressed: chosen = mPressedBitmap; break;
    default: break;
    }
    Hold(mCopiedBitmap, chosen);
    mCopiedBitmapLocation =
        GE2DPoint(mRectangle.GetLeft() + static_cast<float>(mWidthBorderThickness) + mBitmapDrawOffset.GetX(),
                  mRectangle.GetTop() + static_cast<float>(mHeightBorderThickness) + mBitmapDrawOffset.GetY());
    if (mTextObject == nullptr) return base;
    GERectangle r;
    ComputeTextRectangle(r);
    // The text rectangle is recomputed at each copy because it depends on the pressed state, which
    // changes without any call to SetLocation.
    mTextObject->SetTextRectangle(r);
    const long result = mTextObject->CopyData();
    // A plain pointer, not a second text object. It stays valid because the text object is created
    // once and kept until the destructor.
    mCopiedTextObject = mTextObject.get();
    return result;
}

long UIButton::DrawPolygons()
{
    long result = UIControl::DrawPolygons();
    if (mForm == nullptr) return result;
    if (mCopiedBitmap != nullptr && mCopiedBitmap->GetTexture() != nullptr) {
        // The location is set right before drawing because a bitmap is held by reference and other
        // buttons may hold the same one at another place.
        mCopiedBitmap->SetLocation(mCopiedBitmapLocation);
        result = mForm->Draw(*mCopiedBitmap, !mIsNotAffectedByTransition);
    }
    if (mCopiedTextObject != nullptr) result = mCopiedTextObject->DrawPolygons(this);
    return result;
}

long UIButton::DrawTextA()
{
    UIControl::DrawTextA();
    return mCopiedTextObject != nullptr ? mCopiedTextObject->DrawTextA(this) : 0;
}

// ====================================================================== UIBlinkingButton

UIBlinkingButton::UIBlinkingButton(unsigned long id, GEBitmap* normal, GEBitmap* focused, GEBitmap* pressed,
                                   const GERectangle& rectangle, UIForm* form, unsigned long index,
                                   unsigned long widthBorderThickness, unsigned long heightBorderThickness,
                                   unsigned long blinkPeriod)
    : UIButton(id, normal, focused, pressed, rectangle, form, index, widthBorderThickness, heightBorderThickness, 0,
               false),
      mBlinkPoll(250), mBlinkPeriod(static_cast<uint32_t>(ClampBlinkPeriod(blinkPeriod)))
{
    mBlinkPoll.SetTimeDelay(mBlinkPeriod);
    mSavedAlwaysDirty = GetAlwaysDirty();
}

unsigned long UIBlinkingButton::ClampBlinkPeriod(unsigned long period)
{
    // Zero asks for the default and has to be tested first, or the next line would turn it into
    // 50.
    if (period == 0) return 250;
    if (period < 50) return 50;
    if (period > 5000) return 5000;
    return period;
}

void UIBlinkingButton::SetIsBlinking(bool blinking)
{
    if (blinking == mIsBlinking) return;
    mIsBlinking = blinking;
    // Stopping first makes each start begin a new interval rather than continue an old one.
    mBlinkPoll.Stop();
    if (blinking) {
        mBlinkPoll.Start();
        // The flag is saved before it is forced on, so that the end of blinking can put back the
        // caller's own setting. Blinking needs it because the opacity changes with time and not
        // through any setter.
        mSavedAlwaysDirty = GetAlwaysDirty();
        SetAlwaysDirty(true);
        SetDirty(true);
        SetDisplayMode(1);
    } else {
        SetAlwaysDirty(mSavedAlwaysDirty);
        // One more redraw is needed here: the next CopyData uses the factor 1 and brings back full
        // opacity.
        SetDirty(true);
    }
}

long UIBlinkingButton::CopyData()
{
    // The base opacities are taken at the first copy, not in the constructor, so values set
    // between the two are respected. Later frames scale these bases and not the current opacities,
    // which would otherwise shrink a little more each frame.
    if (mIsBaseOpacityPending) {
        mIsBaseOpacityPending = false;
        mBasePressedOpacity = 1.0f;
        mBaseNormalOpacity = 1.0f;
        mBaseBgOpacity = mBgOpacity;
        mBaseBorderOpacity = mBorderOpacity;
    }
    // Each elapsed period flips the phase: phase 1 fades in and phase 0 fades out.
    if (mBlinkPoll.Poll() != 0) mBlinkPhase = mBlinkPhase == 1 ? 0 : 1;
    const float f = static_cast<float>(mBlinkPoll.GetTimeLeft()) / static_cast<float>(mBlinkPeriod);
    float c = 1.0f;
    if (mIsBlinking && mButtonState != kPressed) {
        // With a period of 1000 and 250 left, f is 0.25. Phase 1 gives cos(0.25 * pi/2), about
        // 0.92 and nearly opaque; phase 0 gives cos(0.75 * pi/2), about 0.38 and nearly gone. The
        // two phases meet at 0 and at 1, so there is no jump.
        const float angle = (mBlinkPhase == 1 ? f : 1.0f - f) * kHalfPi;
        c = UMCosFullFunction(angle);
    }
    SetBgOpacity(c * mBaseBgOpacity);
    SetBorderOpacity(c * mBaseBorderOpacity);
    if (mPressedBitmap != nullptr) mPressedBitmap->SetOpacity(c * mBasePressedOpacity);
    if (mNormalBitmap != nullptr) mNormalBitmap->SetOpacity(c * mBaseNormalOpacity);
    // Comes last so that the snapshot is taken with this frame's opacities.
    return UIButton::CopyData();
}

long UIBlinkingButton::DrawPolygons()
{
    long result = UIControl::DrawPolygons();
    if (mForm != nullptr && mCopiedBitmap != nullptr) {
        mCopiedBitmap->SetLocation(mCopiedBitmapLocation);
        result = mForm->Draw(*mCopiedBitmap, !mIsNotAffectedByTransition);
    }
    return result;
}

// ====================================================================== UIDualButton

UIDualButton::UIDualButton(unsigned long id, GEBitmap* normal, GEBitmap* focused, GEBitmap* pressed,
                           const GERectangle& rectangle, UIForm* form, unsigned long index,
                           unsigned long widthBorderThickness, unsigned long heightBorderThickness)
    : UIButton(id, normal, focused, pressed, rectangle, form, index, widthBorderThickness, heightBorderThickness, 0,
               false)
{
}

long UIDualButton::MouseRButtonDown()
{
    CaptureMouse();
    ButtonDown();
    FireTriggerEvent(1013);
    return 0;
}

long UIDualButton::MouseRButtonUp()
{
    const GE2DPoint at = GetMouseLocation();
    // Runs while the capture is still held, because MouseMove accepts a right-button press only
    // with it.
    MouseMove(at);
    ReleaseCapturedMouse();
    if (mRectangle.Contains(at)) {
        ButtonUp();
        FireTriggerEvent(1014);
    }
    return 0;
}

// ====================================================================== UIOverlayButton

UIOverlayButton::UIOverlayButton(unsigned long id, GEBitmap* normal, GEBitmap* focused, GEBitmap* pressed,
                                 GEBitmap* overlay, const GERectangle& rectangle, UIForm* form, unsigned long index,
                                 unsigned long widthBorderThickness, unsigned long heightBorderThickness,
                                 unsigned long parserType)
    : UIButton(id, normal, focused, pressed, rectangle, form, index, widthBorderThickness, heightBorderThickness,
               parserType, false)
{
    Hold(mOverlayBitmap, overlay);
    mFgRhombus.SetRectangle(rectangle);
}

UIOverlayButton::~UIOverlayButton()
{
    Hold(mOverlayBitmap, nullptr);
    Hold(mCopiedOverlayBitmap, nullptr);
}

void UIOverlayButton::SetOverlayBitmap(GEBitmap* bitmap) { Hold(mOverlayBitmap, bitmap); }

long UIOverlayButton::CopyData()
{
    // Must come first: it computes mCopiedBitmapLocation, which places the overlay below.
    const long result = UIButton::CopyData();
    if (mDrawOverlay) mCopiedFgRhombus = mFgRhombus;
    mCopiedDrawOverlay = mDrawOverlay;
    Hold(mCopiedOverlayBitmap, mOverlayBitmap);
    if (mCopiedOverlayBitmap != nullptr) mCopiedOverlayBitmap->SetLocation(mCopiedBitmapLocation);
    return result;
}

long UIOverlayButton::DrawPolygons()
{
    long result = UIButton::DrawPolygons();
    // The overlay goes on top, so it is drawn after the button and only if that returned 0. The
    // quad comes last and covers the overlay bitmap.
    if (mCopiedDrawOverlay && result == 0 && mForm != nullptr) {
        const bool apply = !mIsNotAffectedByTransition;
        if (mCopiedOverlayBitmap != nullptr) result = mForm->Draw(*mCopiedOverlayBitmap, apply);
        result = mForm->Draw(mCopiedFgRhombus, apply);
    }
    return result;
}

// ====================================================================== UIScalableButton

UIScalableButton::UIScalableButton(unsigned long id, GEBitmap* normal, GEBitmap* focused, GEBitmap* pressed,
                                   const GERectangle& normalSource, const GERectangle& focusedSource,
                                   const GERectangle& pressedSource, const GERectangle& rectangle, UIForm* form,
                                   unsigned long index, unsigned long parserType, bool isMultiLine)
    : UIButton(id, normal, focused, pressed, rectangle, form, index, 0, 0, parserType, isMultiLine),
      mNormalSourceRect(normalSource), mFocusedSourceRect(focusedSource), mPressedSourceRect(pressedSource)
{
}

long UIScalableButton::CopyData()
{
    // The choice has to match the bitmap UIButton::CopyData picks, including the fall back from
    // focused to normal; otherwise one bitmap would be cut at another's slice edges.
    switch (mButtonState) {
    case kNormal: mCopiedSourceRect = mNormalSourceRect; break;
    case kFocused: mCopiedSourceRect = mFocusedBitmap != nullptr ? mFocusedSourceRect : mNormalSourceRect; break;
    case kPressed: mCopiedSourceRect = mPressedSourceRect; break;
    default: break;
    }
    return UIButton::CopyData();
}

float UIScalableButton::GetScale() const
{
    UIManager* manager = GetManager();
    const unsigned long designed = mForm != nullptr ? mForm->GetDesignedWidth() : 0;
    if (manager == nullptr || designed == 0) return 1.0f;
    // For a form designed 640 wide in a 1280 wide window this gives 2, so the caps are drawn twice
    // as wide.
    return static_cast<float>(manager->GetWindowWidth()) / static_cast<float>(designed);
}

long UIScalableButton::DrawPolygons()
{
    if (mForm == nullptr || mCopiedBitmap == nullptr || mCopiedBitmap->GetTexture() == nullptr) return 0;
    GESurface* surface = mCopiedBitmap->GetTexture()->GetSurface();
    if (surface == nullptr) return 0;
    const float scale = GetScale();
    const GERectangle& s = mCopiedSourceRect;
    const GERectangle& d = mCopiedDrawRectangle;
    const float W = static_cast<float>(surface->GetWidth());
    const bool apply = !mIsNotAffectedByTransition;
    auto slice = [&](float sourceLeft, float sourceRight, float left, float right) {
        const GERectangle destination(left, d.GetTop(), right, d.GetBottom());
        mCopiedBitmap->SetLocation(GE2DPoint(left, d.GetTop()));
        mCopiedBitmap->ComputeStretchedCoordsAndScale(destination, destination,
                                                      GERectangle(sourceLeft, s.GetTop(), sourceRight, s.GetBottom()));
        return mForm->Draw(*mCopiedBitmap, apply);
    };
    // Edges are inclusive pixels. With W = 64, a source middle of 9 to 53, a target of 100 to 299
    // and scale 1, the left cap covers 100 to 109, the right cap 290 to 299 and the middle 110 to
    // 289. The floor keeps the seams on whole pixels, so the slices neither overlap nor leave a
    // gap.
    const float leftCapEnd = std::floor(d.GetLeft() + (s.GetLeft() + 1.0f) * scale) - 1.0f;
    // The right cap ends on d's last pixel: it starts its scaled width before
    // the pixel after it, so that at scale 1 it keeps its texel width.
    const float rightCapStart = std::floor(d.GetRight() + 1.0f - (W - (s.GetRight() + 1.0f)) * scale);
    slice(0.0f, s.GetLeft() + 1.0f, d.GetLeft(), leftCapEnd);
    slice(s.GetRight() + 1.0f, W, rightCapStart, d.GetRight());
    return slice(s.GetLeft(), s.GetRight(), leftCapEnd + 1.0f, rightCapStart - 1.0f);
}
