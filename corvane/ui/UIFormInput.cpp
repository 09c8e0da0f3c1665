// Keyboard, hot-key, tab-stop and mouse routing of a form.
#include <algorithm>

#include "corvane/thread/TMPoll.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIHotKey.h"
#include "corvane/ui/UIManager.h"

namespace {
// Compared with GetType() in IsRadio. Neighbouring slots of this type form one run, which Tab and
// ShiftTab treat as a single stop.
constexpr unsigned long kRadioButton = 6;
// Key codes looked up with GetEntity on the keyboard device in UpdateKeyboard.
constexpr unsigned long kTabKey = 15;
constexpr unsigned long kShiftKey = 225;

// Radio buttons answer whether they are checked through this trigger-free
// query: the button's own state (a control that overrides GetTabable and
// reports itself checked through GetIsChecked).
} // namespace

// Stores a copy of hotKey under key in the given group, replacing an existing entry. Missing
// groups up to that index are created enabled and empty, so adding to group 2 of an empty form
// makes groups 0, 1 and 2. The form owns the copy until it is removed or replaced.
void UIForm::AddHotKey(const UIInputKey& key, const UIHotKey& hotKey, unsigned long group)
{
    // The copy is made before the old entry is removed, so hotKey may refer to the very entry that
    // is being replaced.
    UIHotKey* copy = new UIHotKey(this, hotKey);
    bool rebuild = false;
    while (mHotKeyGroups.size() <= group) {
        mHotKeyGroups.push_back({true, new UIHotKeyMap()});
        rebuild = true;
    }
    UIHotKeyMap* map = mHotKeyGroups[group].mMap;
    if (map->count(key) != 0) RemoveHotKey(key, group);
    // The process list leaves out empty maps, so a map gaining its first entry has to be put in.
    // This test follows the removal because replacing a group's sole hot key empties the map and
    // takes it off the list.
    if (map->empty()) rebuild = true;
    (*map)[key] = copy;
    if (rebuild) UpdateHotKeyProcessList();
}

// Builds the hot key from its parts and passes it to the other overload. One reference is consumed
// for each non-null event argument, so a caller passing the same event twice must own two
// references.
void UIForm::AddHotKey(unsigned long keyCode, unsigned long m1, unsigned long m2, unsigned long m3,
                       UIEvent* justPressed, UIEvent* pressed, UIEvent* justUnpressed, UIEvent* doublePressed,
                       unsigned long group, bool allowedWithKeyboardCapture)
{
    // The three modifier states are OR-ed together, so their order does not matter and naming one
    // twice changes nothing.
    const uint32_t state = UIKeyboardDevice::ComputeModifierState(m1) | UIKeyboardDevice::ComputeModifierState(m2) |
                           UIKeyboardDevice::ComputeModifierState(m3);
    // The key code is kept in 8 bits; 300 would be stored as 44.
    const UIInputKey key(0, state, static_cast<uint8_t>(keyCode));
    UIHotKey temporary;
    temporary.SetAllowedWithKeyboardCapture(allowedWithKeyboardCapture);
    if (justPressed != nullptr) {
        temporary.SetJustPressedEvent(justPressed);
        // The caller's reference is dropped after the temporary has been given the event, not
        // before, since it may be the last one holding the event.
        justPressed->Dereference();
    }
    if (pressed != nullptr) {
        temporary.SetPressedEvent(pressed);
        pressed->Dereference();
    }
    if (justUnpressed != nullptr) {
        temporary.SetJustUnpressedEvent(justUnpressed);
        justUnpressed->Dereference();
    }
    if (doublePressed != nullptr) {
        temporary.SetDoublePressedEvent(doublePressed);
        doublePressed->Dereference();
    }
    AddHotKey(key, temporary, group);
}

// Deletes the hot key as well as its entry, so pointers obtained from GetHotKey for this key are
// dead afterwards. An unknown key or group is ignored.
void UIForm::RemoveHotKey(const UIInputKey& key, unsigned long group)
{
    if (group >= mHotKeyGroups.size() || mHotKeyGroups[group].mMap == nullptr) return;
    UIHotKeyMap* map = mHotKeyGroups[group].mMap;
    auto it = map->find(key);
    if (it == map->end()) return;
    UIHotKey* hotKey = it->second;
    map->erase(it);
    delete hotKey;
    // The process list holds maps, not single hot keys, so it changes here just when an enabled
    // group's map runs empty.
    if (map->empty() && mHotKeyGroups[group].mEnabled) UpdateHotKeyProcessList();
}

// Drops the groups themselves along with their enabled flags; a later AddHotKey starts again from
// group 0. The argument is not used.
void UIForm::RemoveAllHotKeys(bool)
{
    for (HotKeyGroup& group : mHotKeyGroups) {
        if (group.mMap == nullptr) continue;
        for (auto& entry : *group.mMap) delete entry.second;
        delete group.mMap;
    }
    mHotKeyGroups.clear();
    // The list holds raw pointers to the maps deleted above, so it must be emptied with them.
    mHotKeyProcessList.clear();
}

// Empties one group but keeps its map and enabled flag, so indices of other groups stay valid and
// new hot keys can be added to it.
void UIForm::RemoveAllHotKeysForAGroup(unsigned long group)
{
    if (group >= mHotKeyGroups.size()) return;
    if (UIHotKeyMap* map = mHotKeyGroups[group].mMap) {
        for (auto& entry : *map) delete entry.second;
        map->clear();
    }
    UpdateHotKeyProcessList();
}

std::vector<std::string> UIForm::OutputHotKeys() const
{
    std::vector<std::string> lines;
    UIKeyboardDevice* keyboard = UIGetKeyboard();
    for (size_t g = 0; g < mHotKeyGroups.size(); ++g) {
        const UIHotKeyMap* map = mHotKeyGroups[g].mMap;
        if (map == nullptr) continue;
        for (const auto& entry : *map) {
            // A key is marked as missing when the keyboard device has no entity for its code, and
            // also when there is no keyboard at all.
            const bool known = keyboard != nullptr && keyboard->GetEntity(entry.first.mKeyCode) != nullptr;
            lines.push_back("group " + std::to_string(g) + ": key " + std::to_string(entry.first.mKeyCode) +
                            " modifiers " + std::to_string(entry.first.mModifierState) +
                            (known ? "" : " (no such key)"));
        }
    }
    return lines;
}

// The group's hot keys stay stored while it is disabled; its map is left off the process list. An
// index past the last group is ignored and does not create one.
void UIForm::SetHotKeyGroupEnabled(unsigned long group, bool enabled)
{
    if (group >= mHotKeyGroups.size()) return;
    mHotKeyGroups[group].mEnabled = enabled;
    UpdateHotKeyProcessList();
}

UIHotKey* UIForm::GetHotKey(const UIInputKey& key, unsigned long group) const
{
    if (group >= mHotKeyGroups.size() || mHotKeyGroups[group].mMap == nullptr) return nullptr;
    auto it = mHotKeyGroups[group].mMap->find(key);
    return it != mHotKeyGroups[group].mMap->end() ? it->second : nullptr;
}

unsigned long UIForm::GetHotKeyCount(unsigned long group) const
{
    if (group >= mHotKeyGroups.size() || mHotKeyGroups[group].mMap == nullptr) return 0;
    return static_cast<unsigned long>(mHotKeyGroups[group].mMap->size());
}

// Rebuilds the list that UpdateKeyboard hands to the keyboard device, in group order, from enabled
// groups with at least one entry. It must run after a change to an enabled flag and whenever a map
// becomes empty or stops being empty.
void UIForm::UpdateHotKeyProcessList()
{
    mHotKeyProcessList.clear();
    for (const HotKeyGroup& group : mHotKeyGroups)
        if (group.mEnabled && group.mMap != nullptr && !group.mMap->empty()) mHotKeyProcessList.push_back(group.mMap);
}

// Offers the keyboard to hot keys first, then tabbing, then the capturing control, then the
// control at the tab stop. Nothing is processed while mTransitionState is not 0.
long UIForm::UpdateKeyboard()
{
    if (mTransitionState != 0) return 0;
    UIControl* k = mKeyboardCaptured;
    UIKeyboardDevice* keyboard = UIGetKeyboard();
    // A capturing control that has its IME enabled, or that is the popup, gets the keyboard
    // directly: neither hot keys nor Tab are looked at.
    if (!(k != nullptr && (k->GetIMEEnabled() || k == mPopup))) {
        // A result of 0 ends the update here, so a hot key on Tab that gives 0 also keeps the tab
        // stop from moving. The second argument tells the device whether a control holds the
        // capture.
        if (keyboard != nullptr && keyboard->ProcessHotKeyEvents(mHotKeyProcessList, k != nullptr) == 0) return 0;
        if (mTabbingOn && keyboard != nullptr) {
            UIInputEntity* tab = keyboard->GetEntity(kTabKey);
            UIInputEntity* shift = keyboard->GetEntity(kShiftKey);
            if (tab != nullptr && tab->JustPressed()) {
                // Shift is read by its current value while Tab must have just gone down, so
                // holding Tab does not race through the controls.
                if (shift != nullptr && shift->GetValue() != 0)
                    ShiftTab();
                else
                    Tab();
                return 0;
            }
        }
    }
    // With a capture, the tab-stop control gets nothing, even if the capturing control returns
    // without using the input.
    if (k != nullptr) return k->UpdateKeyboard();
    UIControl* focused = GetControl(mTabStop);
    if (mTabbingOn && focused != nullptr && focused->GetEnabled()) return focused->UpdateKeyboard();
    return 0;
}

// Routes typed text like UpdateKeyboard routes keys: the capturing control first, otherwise an
// enabled control at the tab stop while tabbing is on.
long UIForm::UpdateTranslatedKey(const char* text, short count)
{
    if (mTransitionState != 0) return 0;
    if (mKeyboardCaptured != nullptr) return mKeyboardCaptured->UpdateTranslatedKey(text, count);
    UIControl* focused = GetControl(mTabStop);
    UIKeyboardDevice* keyboard = UIGetKeyboard();
    // Text is held back from the tab-stop control when the keyboard reports a fired hot key, so
    // the key press does not also type a character. A capturing control has already returned above
    // and gets its text regardless.
    const bool fired = keyboard != nullptr && keyboard->GetFiredHotKeyEvent();
    if (mTabbingOn && focused != nullptr && focused->GetEnabled() && !fired)
        return focused->UpdateTranslatedKey(text, count);
    return 0;
}

// Switching on restarts at the lowest slot with a tabable control, whatever the previous stop was.
// The previous control is told it lost the stop in both cases. If no control is tabable, or
// tabbing goes off, mTabStop keeps its value.
void UIForm::SetTabbing(bool on)
{
    mTabbingOn = on;
    if (UIControl* current = GetControl(mTabStop)) current->TabbedFrom();
    if (!on) return;
    for (uint32_t i = 0; i < mControlCount; ++i) {
        if (mControls[i] != nullptr && mControls[i]->GetTabable()) {
            mTabStop = i;
            mControls[i]->TabbedTo();
            return;
        }
    }
}

// Moves the tab stop and returns true, or returns false and leaves it where it was when the target
// is empty or not tabable.
bool UIForm::SetTabStop(unsigned long index)
{
    UIControl* current = GetControl(mTabStop);
    // Selecting the current stop again skips TabbedFrom, but TabbedTo is still called on it below.
    if (current != nullptr && mTabStop != index) current->TabbedFrom();
    UIControl* next = GetControl(index);
    if (next != nullptr && next->GetTabable()) {
        // TabbedTo runs before mTabStop changes, so code called from it still sees the old index.
        next->TabbedTo();
        mTabStop = static_cast<uint32_t>(index);
        return true;
    }
    // The old control was already told it lost the stop, so it is given back here.
    if (current != nullptr) current->TabbedTo();
    return false;
}

// An empty slot counts as no radio button and therefore ends a run.
bool UIForm::IsRadio(unsigned long index) const
{
    const UIControl* control = GetControl(index);
    return control != nullptr && control->GetType() == kRadioButton;
}

bool UIForm::IsRadioChecked(unsigned long index) const
{
    const UIControl* control = GetControl(index);
    return control != nullptr && control->GetIsChecked();
}

// Replaces index by the checked button of its radio run, searching down first and then up. With
// radios in slots 3 to 5 and slot 5 checked, index 3 becomes 5. It is left alone if it is no radio
// button, is checked itself, or nothing in the run is checked.
void UIForm::CheckedRadioButton(unsigned long& index) const
{
    if (!IsRadio(index) || IsRadioChecked(index)) return;
    // The test comes before the decrement takes effect, so at index 0 the loop ends before the
    // unsigned counter is used as a slot.
    for (unsigned long i = index; i-- > 0 && IsRadio(i);) {
        if (IsRadioChecked(i)) {
            index = i;
            return;
        }
    }
    for (unsigned long i = index + 1; i < mControlCount && IsRadio(i); ++i) {
        if (IsRadioChecked(i)) {
            index = i;
            return;
        }
    }
}

// Both directions visit every slot at most once: each step tests for the
// start, and a walk that comes round to where it began stops.
void UIForm::Tab()
{
    if (!mTabbingOn || mControlCount == 0) return;
    const unsigned long s = mTabStop;
    const unsigned long count = mControlCount;
    auto wrap = [count](unsigned long i) { return i >= count ? 0 : i; };
    unsigned long i = s + 1;
    // Starting inside a run, the rest of it is skipped so that one press leaves it: with radios in
    // slots 1 to 3 and the stop at 2, the search starts at 4.
    if (IsRadio(s))
        while (i < count && IsRadio(i)) ++i;
    i = wrap(i);
    // The step limit also ends the walk when mTabStop lies outside the slots and i can never equal
    // s.
    for (unsigned long steps = 0; steps <= count; ++steps) {
        if (i == s) return;
        UIControl* control = GetControl(i);
        if (control == nullptr) {
            i = wrap(i + 1);
            continue;
        }
        UIEntityGroup* group = GetEntityGroupById(control->GetId());
        // A stop must have display mode 1 and belong to an enabled entity group; SetTabStop itself
        // checks neither.
        if (control->GetDisplayMode() == 1 && group != nullptr && group->GetIsEnabled()) {
            unsigned long target = i;
            CheckedRadioButton(target);
            UIControl* chosen = GetControl(target);
            // The checked button may sit in another slot than i, so tabability is asked of that
            // one.
            if (chosen != nullptr && chosen->GetTabable()) {
                SetTabStop(target);
                return;
            }
        }
        if (IsRadio(i)) {
            // Past the rest of the run, stopping at the start.
            do {
                i = wrap(i + 1);
                // Steps taken inside the run count towards the same limit, so the two loops
                // together stay bounded.
                ++steps;
            } while (i != s && IsRadio(i) && steps <= count);
        } else {
            i = wrap(i + 1);
        }
    }
}

// Mirror of Tab, walking down and wrapping from slot 0 to the last. A run without a checked button
// is entered from its high end: coming from slot 4 to radios in 1 to 3, the stop becomes 3, where
// Tab would pick 1.
void UIForm::ShiftTab()
{
    if (!mTabbingOn || mControlCount == 0) return;
    // Signed, because walking down from slot 0 gives -1, which wrap turns into count - 1.
    const long s = static_cast<long>(mTabStop);
    const long count = static_cast<long>(mControlCount);
    auto wrap = [count](long i) { return i < 0 ? count - 1 : i; };
    long i = s - 1;
    if (IsRadio(static_cast<unsigned long>(s)))
        while (i >= 0 && IsRadio(static_cast<unsigned long>(i))) --i;
    i = wrap(i);
    for (long steps = 0; steps <= count; ++steps) {
        if (i == s) return;
        UIControl* control = GetControl(static_cast<unsigned long>(i));
        if (control == nullptr) {
            i = wrap(i - 1);
            continue;
        }
        UIEntityGroup* group = GetEntityGroupById(control->GetId());
        if (control->GetDisplayMode() == 1 && group != nullptr && group->GetIsEnabled()) {
            unsigned long target = static_cast<unsigned long>(i);
            CheckedRadioButton(target);
            UIControl* chosen = GetControl(target);
            if (chosen != nullptr && chosen->GetTabable()) {
                SetTabStop(target);
                return;
            }
        }
        if (IsRadio(static_cast<unsigned long>(i))) {
            do {
                i = wrap(i - 1);
                ++steps;
            } while (i != s && IsRadio(static_cast<unsigned long>(i)) && steps <= count);
        } else {
            i = wrap(i - 1);
        }
    }
}

// Gives the mouse to the capturing control, or else to the control under the pointer, and falls
// back to the form's own events when the result is 0 and no capture is in place.
long UIForm::UpdateMouse()
{
    if (mTransitionState != 0) return 0;
    long r = 0;
    UIForm* f = this;
    if (mMouseCaptured != nullptr) {
        if (mMouseCaptured->GetDisplayMode() == 1)
            r = mMouseCaptured->UpdateMouse(mMouseLocation);
        else
            mMouseCaptured->ReleaseCapturedMouse();
    } else {
        UIControl* c = mMouseOverControl;
        if (c != nullptr) {
            // The control under the pointer can belong to a child form, because
            // SetMouseOverControl records it on the outermost form. Its own form then gets the
            // fallback events.
            f = c->GetForm() != nullptr ? c->GetForm() : this;
            if (!c->GetEnabled() || c->GetDisplayMode() == 0) {
                SetMouseOverControl(nullptr);
            } else {
                r = c->UpdateMouse(mMouseLocation);
                if (r == 0) {
                    // The control may have captured the mouse during its update; the wheel and the
                    // form's events are then left out.
                    if (mMouseCaptured != nullptr) return 0;
                    UpdateMouseWheel(c);
                }
            }
        } else {
            UpdateMouseWheel(nullptr);
        }
    }
    if (mMouseCaptured == nullptr && r == 0) r = f->UpdateMouseEvents(nullptr);
    return r;
}

// Fires the form's mouse events in a fixed order: movement, then left, middle and right button.
// The result is that of the last event fired, so a move giving 5 followed by a press giving 0
// returns 0. Events that are not set leave it unchanged.
long UIForm::UpdateMouseEvents(UIControl*)
{
    UIMouseDevice* mouse = UIGetMouse();
    if (mouse == nullptr) return 0;
    long result = 0;
    auto fire = [&](UIEvent* event) {
        if (event != nullptr) result = event->ProcessEvent(this, nullptr);
    };
    UIInputEntity* x = mouse->GetEntity(0);
    UIInputEntity* y = mouse->GetEntity(1);
    if ((x != nullptr && x->GetValue() != 0) || (y != nullptr && y->GetValue() != 0)) fire(mMouseMoveEvent);
    // The three tests are independent, so a press and a double press reported together fire both
    // events, the plain press first.
    auto buttons = [&](UIInputEntity* button, UIEvent* pressed, UIEvent* unpressed, UIEvent* doublePressed) {
        if (button == nullptr) return;
        if (button->JustPressed()) fire(pressed);
        if (button->JustUnpressed()) fire(unpressed);
        if (button->JustDoublePressed()) fire(doublePressed);
    };
    buttons(UIManager::GetLMouseButton(), mLeftPressedEvent, mLeftUnpressedEvent, mLeftDoublePressedEvent);
    buttons(mouse->GetEntity(5), mMiddlePressedEvent, mMiddleUnpressedEvent, mMiddleDoublePressedEvent);
    buttons(UIManager::GetRMouseButton(), mRightPressedEvent, mRightUnpressedEvent, mRightDoublePressedEvent);
    return result;
}

// Offers the wheel to the control first; the form's event follows when the control returns
// non-zero.
void UIForm::UpdateMouseWheel(UIControl* control)
{
    if (UIManager::GetMouseWheel() == nullptr) return;
    const long amount = UIManager::GetMouseWheelScrollAmount();
    if (amount == 0) return;
    // Without a control, any non-zero value does: it lets the form's event through.
    const long r = control != nullptr ? control->MouseWheelTurned(amount) : 9;
    // The capture is tested after the control has run, since the control may have taken it while
    // handling the wheel.
    if (r != 0 && mMouseWheelMoveEvent != nullptr && mMouseCaptured == nullptr)
        mMouseWheelMoveEvent->ProcessEvent(this, control);
}

// Stores the pointer position and works out which control lies under it, going through child forms
// before this form's own groups.
void UIForm::UpdateMouseLocation(const GE2DPoint& p)
{
    // Stored before the transition test, so the position is current when the transition ends.
    mMouseLocation = p;
    if (mTransitionState != 0) return;
    UIControl* candidate = nullptr;
    bool childTook = false;
    // A capturing control wins while the pointer is inside it; outside it, the normal search below
    // applies.
    if (mMouseCaptured != nullptr && mMouseCaptured->GetRectangle().Contains(p)) {
        candidate = mMouseCaptured;
    } else {
        for (size_t i = mChildForms.size(); i-- > 0;) {
            UIForm* child = mChildForms[i];
            if (child->GetRectangle().Contains(p) && !child->GetIsOverlayForm()) {
                // The loop does not stop at the first hit, so overlapping child forms each get the
                // position, the last in the list first. Overlay forms are passed over.
                child->UpdateMouseLocation(p);
                childTook = true;
            }
        }
        if (!childTook) {
            // Later groups win over earlier ones, while inside a group the first matching entity
            // wins.
            for (size_t g = mGroups.size(); g-- > 0 && candidate == nullptr;) {
                if (!mGroups[g]->GetIsEnabled()) continue;
                for (UIEntity* entity : mGroups[g]->mEntities) {
                    // The entity type has to be tested before the static_cast, as a group can hold
                    // entities that are not controls.
                    if (entity == nullptr || entity->GetEntityType() != 1) continue;
                    auto* control = static_cast<UIControl*>(entity);
                    if (control->GetDisplayMode() != 0 && control->GetRectangle().Contains(p) &&
                        control != mHelpTextLabel) {
                        candidate = control;
                        break;
                    }
                }
            }
        }
        // The help label disappears as soon as the pointer reaches it, so it does not cover what
        // lies beneath.
        if (mUseToolTips && mHelpTextLabel != nullptr && mHelpTextLabel == mPopup &&
            mHelpTextLabel->GetRectangle().Contains(mMouseLocation)) {
            mHelpTextTimer->Stop();
            mHelpTextLabel->SetDisplayMode(0);
            SetPopup(nullptr);
        }
    }
    // If a child form took the position, it has already settled the mouse-over control. Comparing
    // with the current one keeps the enter and leave triggers from firing on each move inside the
    // same control.
    if (!childTook && candidate != GetOutermostForm()->mMouseOverControl) {
        // A disabled control never becomes the mouse-over control here; the previous one stays.
        if (candidate != nullptr && !candidate->GetEnabled()) return;
        SetMouseOverControl(candidate);
    }
}

// The mouse-over control is kept on the outermost form, shared by the whole form tree. The old
// control's trigger fires while it is still recorded, the new one's after the switch. Null clears
// it.
void UIForm::SetMouseOverControl(UIControl* control)
{
    UIForm* outer = GetOutermostForm();
    if (outer->mMouseOverControl != nullptr) outer->mMouseOverControl->FireTriggerEvent(1011);
    outer->mMouseOverControl = control;
    if (control != nullptr) control->FireTriggerEvent(1010);
    ResetHelpText();
}

void UIForm::SetMouseCaptured(UIControl* control)
{
    UIForm* outer = GetOutermostForm();
    UIControl* previous = outer->mMouseCaptured;
    outer->mMouseCaptured = control;
    // A popup with right-button control enabled closes when it loses the capture. Capturing again
    // with the same popup leaves it open.
    if (outer->mPopup != nullptr && previous == outer->mPopup && previous != control &&
        previous->GetRightMouseButtonControlEnabled()) {
        previous->SetDisplayMode(0);
        previous->SetRightMouseButtonControlEnabled(false);
        outer->SetPopup(nullptr);
    }
}

// The capture is stored on the root form alone. The call climbs to the parent before firing, so
// the root's event comes first and this form's last.
void UIForm::SetKeyboardCaptured(UIControl* control)
{
    if (mParentForm != nullptr)
        mParentForm->SetKeyboardCaptured(control);
    else
        mKeyboardCaptured = control;
    FireEvent(mKeyboardCapturedEvent);
}
