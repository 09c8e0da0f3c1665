/*
 * Gives controls their common behaviour: inclusive pixel rectangles, background and bevel drawing,
 * mouse and keyboard capture, trigger events and shared key tests. Setters change the live fields
 * and usually mark the control dirty; CopyData then takes a snapshot of most of them, and
 * DrawPolygons paints from that snapshot. UpdateMouse turns button states into the virtual mouse
 * handlers, which take or release captures held by the form. Capture and dirty marks go through
 * the form's control at this index, so a part of a compound control acts on behalf of the whole.
 * The manager is reached through the form, and methods that need either one do nothing or return a
 * neutral value without it.
 */
#include "corvane/ui/UIControl.h"

#include <cmath>

#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIInput.h"
#include "corvane/ui/UILayoutUtility.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/util/UResourceFile.h"
#include "platform/input/Input.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITOParser.h"

// Shared by all controls and read at draw time, so SetBorderColors changes the bevels of existing
// controls too, the next time they are drawn.
GEColor UIControl::sLightBorder(1.0f, 1.0f, 1.0f);
GEColor UIControl::sDarkBorder(0.0f, 0.0f, 0.0f);

UIControl::UIControl(unsigned long type, unsigned long id, const GERectangle& rectangle, UIForm* form,
                     unsigned long index, unsigned long widthBorderThickness, unsigned long heightBorderThickness)
    : UIEntity(1), mRectangle(rectangle), mForm(form), mType(static_cast<uint32_t>(type)),
      mIndex(static_cast<uint32_t>(index)), mId(static_cast<uint32_t>(id)),
      mHeightBorderThickness(static_cast<uint32_t>(heightBorderThickness)),
      mWidthBorderThickness(static_cast<uint32_t>(widthBorderThickness))
{
    // Needs the rectangle and both border thicknesses, so it can run only once the initialisers
    // are done.
    ComputeBgRectangle();
}

UIControl::~UIControl()
{
    // The map holds one reference to each event, taken in SetTriggerEvent. Uninitialize has to
    // come before Dereference, since dropping the reference may end the event's life.
    for (auto& entry : mTriggerEvents) {
        entry.second->Uninitialize();
        entry.second->Dereference();
    }
    mTriggerEvents.clear();
    if (mUIBackground != nullptr) {
        mUIBackground->Close();
        delete mUIBackground;
    }
    delete mHelpTextParser;
}

UIManager* UIControl::GetManager() const { return mForm != nullptr ? mForm->GetManager() : nullptr; }

// The control's rectangle includes its right and bottom pixels, while the background rectangle
// ends one past them. With left 10, right 109 and a width border of 2, the background runs from 12
// to 108 and its last painted column is 107.
void UIControl::ComputeBgRectangle()
{
    mBgRectangle = GERectangle(mRectangle.GetLeft() + static_cast<float>(mWidthBorderThickness),
                               mRectangle.GetTop() + static_cast<float>(mHeightBorderThickness),
                               mRectangle.GetRight() - static_cast<float>(mWidthBorderThickness) + 1.0f,
                               mRectangle.GetBottom() - static_cast<float>(mHeightBorderThickness) + 1.0f);
}

// Takes an inclusive rectangle and stores it with the exclusive right and bottom edges that
// DrawPolygons expects. The value lasts until the next SetLocation or SetRectangle, which derive
// the background from the borders again.
void UIControl::SetBgRectangle(const GERectangle& r)
{
    mBgRectangle = GERectangle(r.GetLeft(), r.GetTop(), r.GetRight() + 1.0f, r.GetBottom() + 1.0f);
}

// Both edges count as part of the control, hence the 1: left 10 and right 109 give 100. A fraction
// is dropped, so right 109.5 gives 100 as well.
unsigned long UIControl::GetWidth() const
{
    return static_cast<unsigned long>(std::floor(mRectangle.GetRight() - mRectangle.GetLeft() + 1.0f));
}

unsigned long UIControl::GetHeight() const
{
    return static_cast<unsigned long>(std::floor(mRectangle.GetBottom() - mRectangle.GetTop() + 1.0f));
}

// The flag is read from the control the form holds at this index, not from this object, so a part
// of a compound reports the compound's button state. Without a form or a registered control the
// answer is false.
bool UIControl::GetLeftMouseButtonDown() const
{
    const UIControl* e = mForm != nullptr ? mForm->GetControl(mIndex) : nullptr;
    return e != nullptr && e->mLeftMouseButtonDown;
}

bool UIControl::GetRightMouseButtonDown() const
{
    const UIControl* e = mForm != nullptr ? mForm->GetControl(mIndex) : nullptr;
    return e != nullptr && e->mRightMouseButtonDown;
}

bool UIControl::GetHasMouseCapture() const
{
    const UIControl* e = mForm != nullptr ? mForm->GetControl(mIndex) : nullptr;
    // The null test on the registered control matters: without it, an empty slot would compare
    // equal to a form where nothing has the capture.
    return e != nullptr && mForm->GetMouseCaptured() == e;
}

bool UIControl::GetHasKeyboardCapture() const
{
    const UIControl* e = mForm != nullptr ? mForm->GetControl(mIndex) : nullptr;
    return e != nullptr && mForm->GetKeyboardCaptured() == e;
}

GE2DPoint UIControl::GetMouseLocation() const { return mForm != nullptr ? mForm->GetMouseLocation() : GE2DPoint(); }

// A part of a compound control (a scroll bar's slider and arrows) shares the
// compound's index without being in the form's array: its captures go to the
// control the form holds at that index.
UIControl* UIControl::GetRegisteredControl()
{
    UIControl* e = mForm != nullptr ? mForm->GetControl(mIndex) : nullptr;
    // Falls back to this object when the form has nothing at the index, so callers always get a
    // usable pointer.
    return e != nullptr ? e : this;
}

void UIControl::CaptureMouse()
{
    if (mForm != nullptr) mForm->SetMouseCaptured(GetRegisteredControl());
}

void UIControl::CaptureKeyboard()
{
    if (mForm != nullptr) mForm->SetKeyboardCaptured(GetRegisteredControl());
}

// Takes the snapshot that the drawing methods use, so later changes to the copied fields don't
// show until the next call. The border thicknesses, the background object and the transition flag
// are not copied; drawing reads them live.
long UIControl::CopyData()
{
    mCopiedIsBgVisible = mIsBgVisible;
    // When the background is hidden the old copies stay as they are, which does no harm because
    // DrawPolygons looks at the copied visibility first.
    if (mIsBgVisible) {
        mCopiedBgColor = mBgColor;
        mCopiedBgOpacity = mBgOpacity;
        mCopiedBgRectangle = mBgRectangle;
    }
    // An always dirty control marks itself again here, so it never leaves this step clean. The
    // mark goes through SetDirty and so reaches the compound when this is a part.
    if (mAlwaysDirty)
        SetDirty(true);
    else
        mIsDirty = false;
    mCopiedBorderOpacity = mBorderOpacity;
    mCopiedBorderType = mBorderType;
    mCopiedDrawRectangle = mRectangle;
    UIManager* manager = GetManager();
    // One draw is owed for each of the manager's surfaces, or a single one without a manager;
    // DrawTextA counts them down.
    mDrawCount = manager != nullptr ? static_cast<uint32_t>(manager->GetNumberOfSurfaces()) : 1u;
    return 0;
}

long UIControl::DrawPolygons()
{
    long result = 0;
    if (mForm == nullptr) return 0;
    if (mCopiedIsBgVisible) {
        // Turns the exclusive right and bottom edges back into inclusive ones for the form's fill
        // call.
        const GERectangle r(mCopiedBgRectangle.GetLeft(), mCopiedBgRectangle.GetTop(),
                            mCopiedBgRectangle.GetRight() - 1.0f, mCopiedBgRectangle.GetBottom() - 1.0f);
        result = mForm->DrawFilledRectangle(r, mCopiedBgColor, mCopiedBgOpacity, !mIsNotAffectedByTransition);
    }
    // A background object replaces the bevel: the method returns here and no border lines are
    // drawn. The plain colour fill above still lies beneath it.
    if (mUIBackground != nullptr) {
        mUIBackground->SetRectangleForControl(mCopiedDrawRectangle);
        return mUIBackground->DrawBackground(mCopiedDrawRectangle);
    }
    result = DrawHeightBorder(mCopiedDrawRectangle, mHeightBorderThickness);
    result = DrawWidthBorder(mCopiedDrawRectangle, mWidthBorderThickness);
    return result;
}

long UIControl::DrawTextA()
{
    // The test keeps the unsigned count from wrapping round when text is drawn more often than
    // CopyData allowed for.
    if (mDrawCount > 0) --mDrawCount;
    return 0;
}

namespace {
// A bevel has at most as many lines as the control has rows (or columns):
// the lines past them would lie outside it, and a thickness from a table may
// be in the millions.
unsigned long BevelLines(unsigned long t, float extent)
{
    const float rows = std::floor(extent) + 1.0f;
    // Written as a negated comparison so that a NaN extent also gives no lines. An extent of 19
    // means 20 rows, so a thickness of 50 is cut to 20 while one of 3 stays 3.
    if (!(rows >= 1.0f)) return 0;
    return rows < static_cast<float>(t) ? static_cast<unsigned long>(rows) : t;
}
} // namespace

long UIControl::DrawHeightBorder(const GERectangle& r, unsigned long t)
{
    t = BevelLines(t, r.GetBottom() - r.GetTop());
    if (t == 0 || mForm == nullptr) return 0;
    // Border type 0 puts the dark colour on the top and left and the light one on the bottom and
    // right, which looks sunken; any other type swaps them and looks raised. DrawWidthBorder must
    // choose the same way or the corners won't match.
    const GEColor& first = mCopiedBorderType == 0 ? sDarkBorder : sLightBorder;
    const GEColor& second = mCopiedBorderType == 0 ? sLightBorder : sDarkBorder;
    const bool apply = !mIsNotAffectedByTransition;
    long result = 0;
    for (unsigned long i = 0; i < t; ++i) {
        const float f = static_cast<float>(i);
        // Each line further in stops one pixel earlier on the right, and the bottom lines below
        // start one pixel later on the left. This cuts the two corners where the colours meet
        // diagonally. For x from 0 to 9 the top lines end at 10, 9, 8 and the bottom lines start
        // at 0, 1, 2.
        result = mForm->DrawLine(r.GetLeft(), r.GetTop() + f, r.GetRight() + 1.0f - f, r.GetTop() + f, first,
                                 mCopiedBorderOpacity, apply);
    }
    for (unsigned long i = 0; i < t; ++i) {
        const float f = static_cast<float>(i);
        result = mForm->DrawLine(r.GetLeft() + f, r.GetBottom() - f, r.GetRight() + 1.0f, r.GetBottom() - f, second,
                                 mCopiedBorderOpacity, apply);
    }
    return result;
}

long UIControl::DrawWidthBorder(const GERectangle& r, unsigned long t)
{
    t = BevelLines(t, r.GetRight() - r.GetLeft());
    if (t == 0 || mForm == nullptr) return 0;
    const GEColor& first = mCopiedBorderType == 0 ? sDarkBorder : sLightBorder;
    const GEColor& second = mCopiedBorderType == 0 ? sLightBorder : sDarkBorder;
    const bool apply = !mIsNotAffectedByTransition;
    long result = 0;
    for (unsigned long i = 0; i < t; ++i) {
        const float f = static_cast<float>(i);
        // The same diagonal cut turned on its side: left lines get shorter at the bottom and right
        // lines start lower at the top, so they meet the lines of DrawHeightBorder.
        result = mForm->DrawLine(r.GetLeft() + f, r.GetTop(), r.GetLeft() + f, r.GetBottom() + 1.0f - f, first,
                                 mCopiedBorderOpacity, apply);
    }
    for (unsigned long i = 0; i < t; ++i) {
        const float f = static_cast<float>(i);
        result = mForm->DrawLine(r.GetRight() - f, r.GetTop() + f, r.GetRight() - f, r.GetBottom() + 1.0f, second,
                                 mCopiedBorderOpacity, apply);
    }
    return result;
}

void UIControl::LoadMedia()
{
    UIManager* manager = GetManager();
    if (manager == nullptr) return;
    // Loads once per trigger kind, so an effect used for two kinds is loaded twice. UnloadMedia
    // walks the same map, and the calls balance only if the map has not changed in between.
    for (const auto& entry : mTriggerGraphicEffects) manager->LoadEffect(static_cast<unsigned long>(entry.second));
}

void UIControl::UnloadMedia()
{
    UIManager* manager = GetManager();
    if (manager == nullptr) return;
    for (const auto& entry : mTriggerGraphicEffects) manager->UnloadEffect(static_cast<unsigned long>(entry.second));
}

// By default a double press counts as an ordinary press. The flag is set here too, so that a
// caller other than UpdateMouse leaves the same state.
long UIControl::MouseLButtonDoublePressed()
{
    mLeftMouseButtonDown = true;
    return MouseLButtonDown();
}

// Opens the right-button menu at the mouse, but only if nothing holds the mouse capture. The menu
// becomes the form's pop-up and takes the capture, then is placed, and only after that is shown,
// so it does not appear at its old position first.
long UIControl::MouseRButtonUp()
{
    UIControl* menu = mMouseRButtonMenuControl;
    if (menu == nullptr || mForm == nullptr || mForm->GetMouseCaptured() != nullptr) return 0;
    mForm->SetPopup(menu);
    menu->CaptureMouse();
    GE2DPoint location;
    UICreateControlLocWithinFormRect(mForm->GetMouseLocation(), mForm->GetRectangle(), menu->GetRectangle(), location);
    menu->SetLocation(location);
    menu->SetDisplayMode(1);
    menu->mRightMouseButtonControlEnabled = true;
    FireTriggerEvent(1017);
    return 0;
}

void UIControl::ReleaseCapturedKeyboard()
{
    // Releases only a capture that belongs to this control or its compound; another control's
    // keyboard capture is left alone.
    if (mForm != nullptr && mForm->GetKeyboardCaptured() == GetRegisteredControl()) mForm->SetKeyboardCaptured(nullptr);
}

void UIControl::ReleaseCapturedMouse()
{
    if (mForm == nullptr || mForm->GetMouseCaptured() != GetRegisteredControl()) return;
    mForm->SetMouseCaptured(nullptr);
    mLeftMouseButtonDown = false;
    mRightMouseButtonDown = false;
    // The hook runs last, when the form's capture and both button flags are already cleared, so an
    // override sees the released state.
    ReleasedMouse();
}

void UIControl::SetBgColor(const GEColor& color)
{
    mBgColor = color;
    SetDirty(true);
}

void UIControl::SetBgOpacity(float opacity)
{
    mBgOpacity = opacity;
    // Visibility follows from the opacity: exactly 0 switches the fill off, any other value
    // switches it on.
    mIsBgVisible = opacity != 0.0f;
}

// Clearing affects this object alone, but marking is passed to the control registered at this
// index, because that is the one the form knows. The registered control finds itself there, which
// ends the forwarding.
void UIControl::SetDirty(bool dirty)
{
    if (!dirty) {
        mIsDirty = false;
        return;
    }
    UIControl* e = mForm != nullptr ? mForm->GetControl(mIndex) : nullptr;
    if (e != nullptr && e != this) {
        e->SetDirty(true);
        return;
    }
    // The help label can lie over other controls, so those it intersects have to be redrawn along
    // with its own area.
    if (mForm != nullptr && mForm->GetHelpTextLabel() == this) {
        // The label itself is left out: marking it here again would recurse.
        mForm->RedrawIntersectControls(mRectangle, this);
        mForm->AddDirtyRectangle(mRectangle, this);
    }
    mIsDirty = true;
}

// Hiding has effects beyond the flag only when the control's group is enabled; any other change of
// mode there just marks the control dirty. Setting the present mode again does nothing.
void UIControl::SetDisplayMode(unsigned long mode)
{
    if (mode == mDisplayMode) return;
    mDrawCount = 0;
    UIEntityGroup* group = mForm != nullptr ? mForm->GetEntityGroupById(mId) : nullptr;
    const bool groupEnabled = group != nullptr && group->GetIsEnabled();
    UIManager* manager = GetManager();
    if (mode == 0 && groupEnabled) {
        if (manager != nullptr && manager->GetCurrentForm() == mForm) {
            // HideControl runs while the old mode is still in place, so an override can tell what
            // the control was before.
            HideControl();
            manager->AddDirtyRectangle(mRectangle, mForm);
            // Set early, ahead of the common assignment at the end, so that the Tab call below
            // already finds this control hidden when the tab stop moves on.
            mDisplayMode = 0;
            if (mForm->GetTabbingOn() && mForm->GetTabStop() == mIndex) mForm->Tab();
        } else if (manager != nullptr && manager->IsFormVisible(mForm)) {
            manager->AddDirtyRectangle(mRectangle, mForm);
        }
    } else if (groupEnabled) {
        SetDirty(true);
    }
    if (manager != nullptr) manager->ForceUIUpdate();
    mDisplayMode = static_cast<uint32_t>(mode);
}

void UIControl::SetEnabled(bool enabled)
{
    if (enabled == mEnabled) return;
    mEnabled = enabled;
    // A disabled control must not keep receiving input. For a part, the captures tested and
    // released are those of its compound.
    if (!enabled) {
        if (GetHasMouseCapture()) ReleaseCapturedMouse();
        if (GetHasKeyboardCapture()) ReleaseCapturedKeyboard();
    }
}

// Reports the area the control is about to leave, so it must be called before mRectangle changes.
// It applies only to a control that the form itself holds, in display mode 1 and in an enabled
// group; parts are left out, since the form's slot holds their compound.
void UIControl::AddOldRectangleDirty()
{
    if (mForm == nullptr || mForm->GetControl(mIndex) != this || mDisplayMode != 1) return;
    UIEntityGroup* group = mForm->GetEntityGroupById(mId);
    UIManager* manager = GetManager();
    if (group != nullptr && group->GetIsEnabled() && manager != nullptr) manager->AddDirtyRectangle(mRectangle, mForm);
}

// Moves the control without changing its size: a left edge going from 10 to 50 gives an offset of
// 40, which takes a right edge of 109 to 149.
void UIControl::SetLocation(const GE2DPoint& p)
{
    AddOldRectangleDirty();
    const float dx = p.GetX() - mRectangle.GetLeft();
    const float dy = p.GetY() - mRectangle.GetTop();
    mRectangle = GERectangle(mRectangle.GetLeft() + dx, mRectangle.GetTop() + dy, mRectangle.GetRight() + dx,
                             mRectangle.GetBottom() + dy);
    ComputeBgRectangle();
    SetDirty(true);
}

void UIControl::SetRectangle(const GERectangle& r)
{
    AddOldRectangleDirty();
    mRectangle = r;
    // The offset is zero here, as the rectangle is already in place. The virtual call still
    // matters: it marks the control dirty and lets a derived class move its parts.
    SetLocation(GE2DPoint(r.GetLeft(), r.GetTop()));
    // Repeated so that the background fits the new size even when an override of SetLocation does
    // not compute it.
    ComputeBgRectangle();
}

// The control owns the background and deletes it when it is replaced or in the destructor. Passing
// the one already set must return early, or it would be deleted and then used.
void UIControl::SetUIBackground(UIBackground* background)
{
    if (background == mUIBackground) return;
    delete mUIBackground;
    mUIBackground = background;
    if (background != nullptr) background->Open();
}

void UIControl::SetHeightBorderThickness(unsigned long v)
{
    mHeightBorderThickness = static_cast<uint32_t>(v);
    SetDirty(true);
}

void UIControl::SetWidthBorderThickness(unsigned long v)
{
    mWidthBorderThickness = static_cast<uint32_t>(v);
    SetDirty(true);
}

// Takes ownership of the parser; the early return keeps the current one from being deleted when it
// is passed again.
void UIControl::SetHelpTextParser(UITOParser* parser)
{
    if (parser == mHelpTextParser) return;
    delete mHelpTextParser;
    mHelpTextParser = parser;
}

void UIControl::SetMouseRButtonMenuControl(UIControl* control)
{
    if (control == mMouseRButtonMenuControl) return;
    delete mMouseRButtonMenuControl;
    mMouseRButtonMenuControl = control;
}

// Replaces the event for this kind; null only removes the old one. A stored event is referenced
// before it is initialised, and the map entry of the old one is gone before that event is shut
// down.
void UIControl::SetTriggerEvent(unsigned long kind, UIEvent* event)
{
    const uint32_t key = static_cast<uint32_t>(kind);
    auto it = mTriggerEvents.find(key);
    if (it != mTriggerEvents.end()) {
        UIEvent* old = it->second;
        mTriggerEvents.erase(it);
        old->Uninitialize();
        old->Dereference();
    }
    if (event != nullptr) {
        event->Reference();
        event->Initialize();
        mTriggerEvents[key] = event;
    }
}

UIEvent* UIControl::GetTriggerEvent(unsigned long kind) const
{
    auto it = mTriggerEvents.find(static_cast<uint32_t>(kind));
    return it != mTriggerEvents.end() ? it->second : nullptr;
}

void UIControl::FireTriggerEvent(unsigned long kind)
{
    UIEvent* event = GetTriggerEvent(kind);
    UIManager* manager = GetManager();
    // The event is held back while the form's transition state is 2, but the graphic effect below
    // is started regardless. A manager is only found through a form, so mForm needs no test of its
    // own.
    if (event != nullptr && manager != nullptr && mForm->GetTransitionState() != 2)
        manager->AddEventToTrigger(event, mForm, this);
    FireTriggerGraphicEffect(kind);
}

// A negative id removes the effect for this kind, while 0 is a valid id. GetTriggerGraphicEffect
// returns -1 where none is set.
void UIControl::SetTriggerGraphicEffect(unsigned long kind, long effectId)
{
    mTriggerGraphicEffects.erase(static_cast<uint32_t>(kind));
    if (effectId >= 0) mTriggerGraphicEffects[static_cast<uint32_t>(kind)] = static_cast<int32_t>(effectId);
}

long UIControl::GetTriggerGraphicEffect(unsigned long kind) const
{
    auto it = mTriggerGraphicEffects.find(static_cast<uint32_t>(kind));
    return it != mTriggerGraphicEffects.end() ? it->second : -1;
}

void UIControl::FireTriggerGraphicEffect(unsigned long kind)
{
    UIManager* manager = GetManager();
    if (manager == nullptr) return;
    auto it = mTriggerGraphicEffects.find(static_cast<uint32_t>(kind));
    if (it != mTriggerGraphicEffects.end()) manager->CreateEffect(this, kind, static_cast<unsigned long>(it->second));
    // Kinds 1010 and 1011 are opposites: firing either stops the other's effect from spawning,
    // even if the fired kind has no effect itself.
    if (kind == 1010) manager->StopSpawningEffect(this, 1011);
    if (kind == 1011) manager->StopSpawningEffect(this, 1010);
}

// Handles at most one change per button, left before right, and the movement last. Each flag is
// set or cleared before its handler runs, so the handler sees the new state. A double press is
// tested first, so it is not also reported as a single press.
long UIControl::UpdateMouse(const GE2DPoint& p)
{
    if (UIInputEntity* left = UIManager::GetLMouseButton()) {
        if (left->JustDoublePressed()) {
            mLeftMouseButtonDown = true;
            MouseLButtonDoublePressed();
        } else if (left->JustUnpressed()) {
            mLeftMouseButtonDown = false;
            MouseLButtonUp();
        } else if (left->JustPressed()) {
            mLeftMouseButtonDown = true;
            MouseLButtonDown();
        }
    }
    if (UIInputEntity* right = UIManager::GetRMouseButton()) {
        if (right->JustUnpressed()) {
            mRightMouseButtonDown = false;
            MouseRButtonUp();
        } else if (right->JustPressed()) {
            mRightMouseButtonDown = true;
            MouseRButtonDown();
        }
    }
    return MouseMove(p);
}

void UIControl::GetBorderColors(GEColor& dark, GEColor& light)
{
    dark = sDarkBorder;
    light = sLightBorder;
}

void UIControl::SetBorderColors(const GEColor& dark, const GEColor& light)
{
    sDarkBorder = dark;
    sLightBorder = light;
}

const UIControlKey UIControl::sSpaceKey(57), UIControl::sEnterKey(28), UIControl::sControlKey(224),
    UIControl::sAltKey(226), UIControl::sEndKey(207), UIControl::sHomeKey(199), UIControl::sLeftKey(203),
    UIControl::sRightKey(205), UIControl::sUpKey(200), UIControl::sDownKey(208), UIControl::sDeleteKey(211),
    UIControl::sBackSpaceKey(14), UIControl::sNumEndKey(79), UIControl::sNumHomeKey(71), UIControl::sNumLeftKey(75),
    UIControl::sNumRightKey(77), UIControl::sNumUpKey(72), UIControl::sNumDownKey(80), UIControl::sNumDeleteKey(83),
    UIControl::sNumEnterKey(156), UIControl::sCutKey(45), UIControl::sCopyKey(46), UIControl::sPasteKey(47),
    UIControl::sInsertKey(210), UIControl::sShiftKey(225);

namespace {
// A keypad key stands in for its main key only while Num Lock is off; with it on, the key types a
// digit.
bool MainOrKeypad(const UIControlKey& main, const UIControlKey& keypad)
{
    return main.GetIsHeld() || (!platform::input::GetNumLockOn() && keypad.GetIsHeld());
}
} // namespace

bool UIControl::AltKeyPressed() { return sAltKey->GetValue() > 0; }
bool UIControl::ControlKeyPressed() { return sControlKey->GetValue() > 0; }
bool UIControl::ShiftKeyPressed() { return sShiftKey->JustPressed() || sShiftKey.GetIsHeld(); }
bool UIControl::CopyKeyPressed() { return sControlKey.GetIsHeld() && sCopyKey.GetIsHeld(); }
// Shift with Delete also cuts. DeleteKeyPressed is true for that combination as well, so a caller
// that handles both has to test for the cut first.
bool UIControl::CutKeyPressed()
{
    return (sControlKey.GetIsHeld() && sCutKey.GetIsHeld()) || (ShiftKeyPressed() && sDeleteKey.GetIsHeld());
}
bool UIControl::PasteKeyPressed()
{
    return (sControlKey.GetIsHeld() && sPasteKey.GetIsHeld()) || (ShiftKeyPressed() && sInsertKey.GetIsHeld());
}
bool UIControl::DeleteKeyPressed() { return MainOrKeypad(sDeleteKey, sNumDeleteKey); }
bool UIControl::DownKeyPressed() { return MainOrKeypad(sDownKey, sNumDownKey); }
bool UIControl::EndKeyPressed() { return MainOrKeypad(sEndKey, sNumEndKey); }
bool UIControl::HomeKeyPressed() { return MainOrKeypad(sHomeKey, sNumHomeKey); }
bool UIControl::LeftKeyPressed() { return MainOrKeypad(sLeftKey, sNumLeftKey); }
bool UIControl::RightKeyPressed() { return MainOrKeypad(sRightKey, sNumRightKey); }
bool UIControl::UpKeyPressed() { return MainOrKeypad(sUpKey, sNumUpKey); }
// Reacts when Enter is let go, not when it goes down, so holding the key does not repeat the
// action.
bool UIControl::EnterKeyPressed() { return sEnterKey->JustUnpressed() || sNumEnterKey->JustUnpressed(); }

bool UIControl::SetHelpString(UITextLabel* label) const
{
    if (label == nullptr) return false;
    UWideString text;
    UIManager* manager = GetManager();
    // A string table id takes precedence over the control's own help string. If the table is
    // absent or the lookup fails, the text becomes empty and the method returns false with the
    // label unchanged; there is no fallback to mHelpString.
    if (mStringTableID != 0) {
        if (manager == nullptr || manager->GetStringTable() == nullptr ||
            manager->GetStringTable()->GetString(static_cast<long>(mStringTableID), text) != 0)
            text = "";
    } else {
        text = mHelpString;
    }
    if (text.GetLength() == 0) return false;
    label->SetText(text, true, true, mHelpTextParser);
    return true;
}

GERasterizer* UIControl::GetRasterizer() const
{
    UIManager* m = GetManager();
    return m != nullptr ? m->GetRasterizer() : nullptr;
}

unsigned long UIControl::GetScreenIndex() const
{
    UIManager* m = GetManager();
    // Without a manager the result is 0, which a caller cannot tell apart from a real screen index
    // of 0.
    return m != nullptr ? m->GetScreen() : 0;
}

UISoundService* UIControl::GetSoundManager() const
{
    UIManager* m = GetManager();
    return m != nullptr ? m->GetSoundManager() : nullptr;
}
