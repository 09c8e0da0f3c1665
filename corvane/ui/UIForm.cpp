/*
 * Carries a form through its life: construction, open, activation, deactivation, close and
 * destruction, together with the controls, backgrounds, child forms, transitions and help text
 * that hang on it. Opening lays out the rectangle, loads backgrounds, builds controls from table
 * records and only then attaches events and fires the open event; closing undoes this, so the same
 * form can be opened again from the record ids it keeps. Most operations are passed on to the
 * child forms, opening and activating the parent first, deactivating and closing the children
 * first. Raw pointers to controls are kept in several places (slots, draw list, groups, captures,
 * pop-up, help label), and each has to be dropped before the control is deleted.
 */
#include "corvane/ui/UIForm.h"

#include <algorithm>
#include <cmath>

#include "corvane/error/ESError.h"
#include "corvane/thread/TMPoll.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIHotKey.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"

UIForm::UIForm(unsigned long controlCount, unsigned long controlGroupCount, UIManager* manager, unsigned long formId,
               bool useGDIForText)
    : mManager(manager), mControlCount(static_cast<uint32_t>(controlCount)),
      mControlGroupCount(static_cast<uint32_t>(controlGroupCount)), mFormId(static_cast<uint32_t>(formId)),
      mUseGDIForText(useGDIForText)
{
    // Init reads the control count, group count and help delay, so these have to be set in the
    // initialiser list before it runs.
    Init();
}

// Copies settings, not live objects: controls, child forms, captures, hot keys and the transition
// objects are not taken over here, though the transition duration and sounds are. The initialiser
// list holds what Init needs plus members that can be set early; the rest follows in the body.
UIForm::UIForm(UIForm* templateForm)
    : mToolTipShadowEnable(templateForm->mToolTipShadowEnable), mMusicFileName(templateForm->mMusicFileName),
      mManager(templateForm->mManager), mControlCount(templateForm->mControlCount),
      mControlGroupCount(templateForm->mControlGroupCount), mFormId(templateForm->mFormId),
      mHelpTextDelay(templateForm->mHelpTextDelay), mUseToolTips(templateForm->mUseToolTips)
{
    Init();
    mLayout = templateForm->mLayout;
    mDesignedWidth = templateForm->mDesignedWidth;
    mDesignedHeight = templateForm->mDesignedHeight;
    mUseExclusiveCoords = templateForm->mUseExclusiveCoords;
    mDefaultControlId = templateForm->mDefaultControlId;
    // The form has no controls yet at this point; OpenAfterTransition applies the tabbing setting
    // again once they are built.
    SetTabbing(templateForm->mTabbingOn);
    mTransitionDuration = templateForm->mTransitionDuration;
    mOpenSound = templateForm->mOpenSound;
    mCloseSound = templateForm->mCloseSound;
    mTabStartIndex = templateForm->mTabStartIndex;
    mCreateNewFormOnOpen = templateForm->mCreateNewFormOnOpen;
    // A copy is marked for deletion when it is popped, whatever the template's own flag says.
    mDeleteOnPop = true;
    mUseGDIForText = false;
    mEventList = templateForm->mEventList;
    // Just the record id is taken over, with a null control and group 0. Copying the template's
    // control pointer as well would make two forms delete the same control.
    for (const DatabaseControl& control : templateForm->mDatabaseControls) mDatabaseControls.push_back({control.mTableId, nullptr, 0});
    // The backgrounds are owned by pointer, so the manager makes separate ones for this form
    // instead of the template's being shared.
    if (mManager != nullptr) mManager->CreateBackgroundsForForm(this);
    if (!mGroups.empty()) mGroups[0]->Enable();
}

void UIForm::Init()
{
    // The form keeps this pointer beside the mouse-wheel slot. The slot may later be given another
    // event, and the destructor still releases the form's own reference through this pointer.
    mOwnWheelScrollEvent = new UIEMouseWheelScroll();
    SetMouseWheelMoveEvent(mOwnWheelScrollEvent);
    // A delay of 0 counts as 1, the same rule as in SetHelpTextTimeDelay, so the timer is never
    // built with 0.
    if (mHelpTextDelay == 0) mHelpTextDelay = 1;
    mHelpTextTimer = std::make_unique<TMPoll>(mHelpTextDelay, 0, false);
    // Both tables get their full length here and stay index-aligned: slot i of the draw list
    // refers to slot i of the control table. Range checks elsewhere compare with mControlCount, so
    // the vectors must keep that size.
    mControls.assign(mControlCount, nullptr);
    mDrawList.assign(mControlCount, nullptr);
    for (uint32_t i = 0; i < mControlGroupCount; ++i) mGroups.push_back(std::make_unique<UIEntityGroup>());
    if (TSScheduler::CreateCriticalSection(mDrawBackgroundLock) != keseOK)
        ESVerify("Corvane/User Interface/UIForm", 0,
                 "TSScheduler::CreateCriticalSection(this->mDrawBackgroundLock) == keseOK");
}

UIForm::~UIForm()
{
    // The transitions go last, after the controls: they may not touch the form any more.
    if (mOpenTransition) mOpenTransition->ForgetForm();
    // Both transitions are cut loose from the form before anything is torn down, since they
    // outlive the controls and backgrounds below.
    if (mCloseTransition) mCloseTransition->ForgetForm();
    // Setting a slot to null releases the event it held. The list has to name every event slot of
    // the class; a new slot that is left out here would keep its event for good.
    for (UIEvent** place : {&mCloseEvent, &mOpenEvent, &mLeftPressedEvent, &mLeftUnpressedEvent,
                            &mLeftDoublePressedEvent, &mMiddlePressedEvent, &mMiddleUnpressedEvent,
                            &mMiddleDoublePressedEvent, &mMouseMoveEvent, &mRightPressedEvent, &mRightUnpressedEvent,
                            &mRightDoublePressedEvent, &mMouseWheelMoveEvent, &mUpdateEvent, &mActivateEvent,
                            &mDeactivateEvent, &mKeyboardCapturedEvent})
        UISetHeldEvent(*place, nullptr);
    if (mOwnWheelScrollEvent != nullptr) mOwnWheelScrollEvent->Dereference();
    RemoveAllHotKeys();
    // The groups hold pointers to the controls, so they are destroyed before the controls are
    // deleted. That is also why the loop below clears just the table slot and does not call
    // RemoveControl.
    mGroups.clear();
    for (UIBackground* background : mBackgrounds) delete background;
    mBackgrounds.clear();
    // The controls this form built: each is deleted once, by the pointer the
    // form holds, and a slot is cleared only while it holds that control.
    for (auto it = mDatabaseControls.rbegin(); it != mDatabaseControls.rend(); ++it) {
        UIControl* control = it->mControl;
        if (control == nullptr) continue;
        // The entry is cleared before the delete, so that nothing run by the control's destructor
        // finds the dying control through this list.
        it->mControl = nullptr;
        const unsigned long index = control->GetIndex();
        if (index < mControlCount && mControls[index] == control) mControls[index] = nullptr;
        delete control;
    }
    mHelpTextTimer.reset();
    // mControlCount keeps its value while the vectors become empty, so an index lookup after this
    // point would pass the range check and read past the end. The controls are therefore deleted
    // above, while the tables still have their size.
    mControls.clear();
    mDrawList.clear();
    mFormManager.reset();
    mOpenTransition.reset();
    mCloseTransition.reset();
    TSScheduler::DestroyCriticalSection(mDrawBackgroundLock);
}

// Runs the event at once with this form and no control. An empty slot is normal and does nothing.
void UIForm::FireEvent(UIEvent* event)
{
    if (event != nullptr) event->ProcessEvent(this, nullptr);
}

void UIForm::Activate()
{
    // Three cases: no file name leaves the current music as it is, the name "none" stops it, and
    // another name starts that file.
    if (mManager != nullptr && mMusicFileName.GetLength() > 0) {
        if (!(mMusicFileName == "none"))
            mManager->StartMusic(mMusicFileName);
        else
            mManager->StopMusic();
    }
    // Applies the stored tab stop again before the activate event runs, so the handler already
    // sees the focus in place.
    SetTabStop(mTabStop);
    FireEvent(mActivateEvent);
    for (UIForm* child : mChildForms) child->Activate();
}

void UIForm::Deactivate()
{
    // The reverse of Activate: the children are deactivated first, and this form's own event fires
    // while its captures and pop-up are still in place.
    for (UIForm* child : mChildForms) child->Deactivate();
    FireEvent(mDeactivateEvent);
    if (mHelpTextLabel != nullptr && mUseToolTips) mHelpTextLabel->SetDisplayMode(0);
    mHelpTextTimer->Stop();
    if (mMouseCaptured != nullptr) {
        mMouseCaptured->ReleaseCapturedMouse();
        mMouseCaptured = nullptr;
    }
    if (mKeyboardCaptured != nullptr) {
        mKeyboardCaptured->ReleaseCapturedKeyboard();
        mKeyboardCaptured = nullptr;
    }
    // The pop-up goes through SetPopup rather than being set to null, so that the area it covered
    // is marked for redrawing.
    SetPopup(nullptr);
    mMouseOverControl = nullptr;
}

void UIForm::AddIMEResultString(const UWideString& text)
{
    // The control that holds the keyboard capture takes the text and the children are not asked.
    // Without a capture here the text goes to every child, and the one whose control has the
    // capture uses it.
    if (mKeyboardCaptured != nullptr) {
        mKeyboardCaptured->AddIMEResultString(text);
        return;
    }
    for (UIForm* child : mChildForms) child->AddIMEResultString(text);
}

long UIForm::ChangeIMECompositionString(const UWideString& a, const UWideString& b, unsigned long n)
{
    if (mKeyboardCaptured != nullptr) return mKeyboardCaptured->ChangeIMECompositionString(a, b, n);
    long result = 0;
    // Every child is called, but the result of the last one is what remains; with no children it
    // is 0.
    for (UIForm* child : mChildForms) result = child->ChangeIMECompositionString(a, b, n);
    return result;
}

long UIForm::CloseIMECompositionString()
{
    if (mKeyboardCaptured != nullptr) return mKeyboardCaptured->CloseIMECompositionString();
    long result = 0;
    for (UIForm* child : mChildForms) result = child->CloseIMECompositionString();
    return result;
}

long UIForm::OpenIMECompositionString()
{
    if (mKeyboardCaptured != nullptr) return mKeyboardCaptured->OpenIMECompositionString();
    for (UIForm* child : mChildForms) child->OpenIMECompositionString();
    // The children's results are not used: 9 is returned whether or not a child took the call.
    return 9;
}

void UIForm::PreOpenForm()
{
    // Does the whole opening ahead of time and then sets the flag, so that the next
    // OpenAfterTransition skips the opening and just refreshes the keyboard. Calling this twice
    // does not open the form twice: the second call clears the flag and sets it again.
    OpenAfterTransition();
    mFormWasPreOpened = true;
}

void UIForm::Open()
{
    // The form is fully opened before the transition is considered, so a change of mSkipTransition
    // by the open event still counts. State 1 merely requests the transition; UpdateTransition
    // starts it on its next call.
    OpenAfterTransition();
    if (mOpenTransition && !mSkipTransition && mManager != nullptr && mManager->GetAllowTransition())
        mTransitionState = 1;
}

void UIForm::OpenAfterTransition()
{
    if (mFormWasPreOpened) {
        // The flag is good for one open. After this the next call does the full opening again,
        // which needs a Close in between.
        mFormWasPreOpened = false;
    } else {
        // The rectangle comes first, since controls and backgrounds are made for the form's
        // current place on the window.
        CalculateRectangle(mRectangle);
        for (UIBackground* background : mBackgrounds) background->Open();
        LoadBackgrounds();
        BuildDatabaseControls();
        // Tabbing and the start tab stop work on controls, so they wait until these are built. A
        // negative start index leaves the tab stop as it was.
        SetTabbing(mTabbingOn);
        if (mTabStartIndex >= 0) SetTabStop(static_cast<unsigned long>(mTabStartIndex));
        // A second pass over the finished controls, because a right-click menu may be a control
        // that comes later in the list.
        AttachDatabaseControlEvents();
        // The listed events are made before the open event fires because kind 0 is the open event
        // itself: an entry of that kind fills the slot that FireEvent uses just below.
        for (const UIEventData& data : mEventList) {
            if (mManager == nullptr) break;
            UIEvent* event = mManager->CreateFormEvent(data.mEventID);
            if (event != nullptr) {
                SetFormEvent(data.mEventKind, event);
                // The form's slot holds its own reference by now, so the one that came with the
                // creation is given back.
                event->Dereference();
            }
        }
        FireEvent(mOpenEvent);
        // Ids of 0 and below mean that there is no default control. Otherwise the control's
        // trigger event 1008 becomes a hot key in group 0 that also works while a control has the
        // keyboard captured.
        if (mDefaultControlId > 0) {
            UIControl* control = GetControlById(static_cast<unsigned long>(mDefaultControlId));
            UIEvent* event = control != nullptr ? control->GetTriggerEvent(1008) : nullptr;
            if (event != nullptr) {
                // The hot key shares the event with the control, so it gets a reference of its own
                // and does not depend on the control's.
                event->Reference();
                AddHotKey(28, 32767, 32767, 32767, event, nullptr, nullptr, nullptr, 0, true);
            }
        }
        PreloadMedia();
        SetAllControlsDirty(true);
        for (UIForm* child : mChildForms) child->Open();
    }
    // Reached on both paths, so a pre-opened form gets a fresh keyboard state too when it is
    // really shown.
    if (UIKeyboardDevice* keyboard = UIGetKeyboard()) {
        keyboard->Suspend();
        keyboard->Resume();
        keyboard->SetRecomputeCurrentKeyState();
    }
}

// Everything that refers to the controls is emptied or released before the delete loop. The
// entries keep their table ids, so the next open can build the controls again. The close event is
// not fired here; FireCloseEvent does that separately.
void UIForm::Close()
{
    for (UIForm* child : mChildForms) child->Close();
    // Has to run while the controls still exist, as it asks each of them to unload its media.
    UnloadPreloadedMedia();
    SetAllControlsDirty(true);
    std::fill(mDrawList.begin(), mDrawList.end(), nullptr);
    mDrawnPopup = nullptr;
    for (UIBackground* background : mBackgrounds) background->Close();
    UnloadBackgrounds();
    if (mManager != nullptr) {
        // Events still waiting for this form are handled while its controls are alive; after the
        // loop below they could reach deleted ones.
        mManager->ProcessAllEventsForForm(this);
        mManager->RemoveAllEffectsForForm(this);
    }
    if (mMouseCaptured != nullptr) mMouseCaptured->ReleaseCapturedMouse();
    mMouseCaptured = nullptr;
    if (mKeyboardCaptured != nullptr) mKeyboardCaptured->ReleaseCapturedKeyboard();
    mKeyboardCaptured = nullptr;
    for (DatabaseControl& entry : mDatabaseControls) {
        UIControl* control = entry.mControl;
        if (control == nullptr) continue;
        entry.mControl = nullptr;
        // The form's remaining pointers to this control are dropped one by one. A new member that
        // points at a control needs a line here as well.
        if (mMouseOverControl == control) mMouseOverControl = nullptr;
        if (mPopup == control) mPopup = nullptr;
        if (mHelpTextLabel == control) mHelpTextLabel = nullptr;
        // Uses the group noted when the control was built, so that the control leaves the same
        // group it was added to.
        RemoveControl(control, entry.mGroup);
        delete control;
    }
    mShouldSkipBackgrounds = false;
    // The skip flag is set anew at each close: with the after-once setting on, later opens run
    // without a transition; with it off, a skip that was asked for once is over.
    mSkipTransition = mSkipTransitionAfterOnce;
}

// Moves the transition on by one step per call. With a state set, the first call picks and starts
// the transition, later calls copy its data, and the call that finds it finished ends it and
// returns the state to 0.
void UIForm::UpdateTransition()
{
    if (mTransitionState == 0) return;
    if (mCurrentTransition == nullptr) {
        // State 1 takes the open transition and any other nonzero state the close transition. The
        // pointer is borrowed; the form's unique_ptr members own the objects.
        mCurrentTransition = mTransitionState == 1 ? mOpenTransition.get() : mCloseTransition.get();
        if (mCurrentTransition == nullptr) {
            // A state with no transition of this form's own (a child's close
            // transition asked for it): it ends at once.
            mTransitionState = 0;
            if (mManager != nullptr) mManager->FinishedCloseTransition();
            return;
        }
        mCurrentTransition->StartTransition(0);
        mCurrentTransition->CopyData();
        return;
    }
    if (mCurrentTransition->GetIsFinished()) {
        mCurrentTransition->FinishTransition();
        mCurrentTransition = nullptr;
        // State and pointer are reset before the manager is told, so that the manager finds the
        // form with no transition running. It is told at the end of an opening transition as well.
        mTransitionState = 0;
        if (mManager != nullptr) mManager->FinishedCloseTransition();
    } else {
        mCurrentTransition->CopyData();
    }
}

// Gives a new transition for types 1 to 5: a fade to black, or a slide with one of four
// directions. Other types give null. The caller owns the result, for instance by passing it to
// SetOpenTransition.
UIFTransition* UIForm::CreateTransition(unsigned long type)
{
    UIFTransition* made = nullptr;
    switch (type) {
    case 1: made = new UIFTFadingForm(GEColor(0.0f, 0.0f, 0.0f), this, mTransitionDuration); break;
    case 2: made = new UIFTSlidingForm(1, this, mTransitionDuration); break;
    case 3: made = new UIFTSlidingForm(0, this, mTransitionDuration); break;
    case 4: made = new UIFTSlidingForm(3, this, mTransitionDuration); break;
    case 5: made = new UIFTSlidingForm(2, this, mTransitionDuration); break;
    default: break;
    }
    // State 1 picks the open sound, any other state the close sound. It is played even when the
    // type made no transition.
    if (mManager != nullptr) mManager->PlayOneShotSoundFromDatabaseIndex(mTransitionState == 1 ? mOpenSound : mCloseSound);
    return made;
}

void UIForm::CalculateRectangle(GERectangle& out) const
{
    const float width = mManager != nullptr ? static_cast<float>(mManager->GetWindowWidth()) : 0.0f;
    const float height = mManager != nullptr ? static_cast<float>(mManager->GetWindowHeight()) : 0.0f;
    // Right and bottom are the last pixel, not one past it: a window of 800 by 600 gives the
    // rectangle 0, 0, 799, 599 to the layout.
    mLayout.CalculateRectangle(GERectangle(0.0f, 0.0f, width - 1.0f, height - 1.0f), out, false);
}

void UIForm::RelayoutForm(const GERectangle& screen, bool transitionOnly)
{
    GERectangle r = screen;
    // The screen rectangle arrives with exclusive edges, so right 800 becomes 799 unless this form
    // uses exclusive coordinates itself.
    if (!mUseExclusiveCoords) {
        r.SetRight(r.GetRight() - 1.0f);
        r.SetBottom(r.GetBottom() - 1.0f);
    }
    // With transitionOnly the form's own rectangle stays, and just the backgrounds and controls
    // that follow a transition are moved.
    if (!transitionOnly) mLayout.CalculateRectangle(r, mRectangle, mUseExclusiveCoords);
    for (UIBackground* background : mBackgrounds)
        if (!transitionOnly || !background->GetIsNotAffectedByTransition()) background->RelayoutBackground(r);
    for (const DatabaseControl& entry : mDatabaseControls) {
        UIControlsTable* record = UIControlsTable::GetUIControlsTable(entry.mTableId);
        if (record == nullptr || entry.mControl == nullptr) continue;
        if (transitionOnly && record->GetIsNotAffectedByTransition()) continue;
        record->RelayoutControl(r, entry.mControl, this);
    }
    // The children get the rectangle as it came in, not the reduced one, since each takes off its
    // own pixel; passing r would shrink nested forms twice.
    for (UIForm* child : mChildForms) child->RelayoutForm(screen, transitionOnly);
}

void UIForm::BuildDatabaseControls()
{
    for (DatabaseControl& entry : mDatabaseControls) {
        // A control that is already there is kept, so calling this again fills just the gaps.
        if (entry.mControl != nullptr) continue;
        UIControlsTable* record = UIControlsTable::GetUIControlsTable(entry.mTableId);
        if (record == nullptr) continue;
        // A record whose place is outside this form, or already taken, would
        // put a control over another: it builds nothing.
        const long index = record->GetFormIndex();
        const long group = record->GetGroupID();
        const char* problem = nullptr;
        // Negative values are tested before the cast, as -1 would turn into a huge unsigned
        // number. With 2 groups, groups 0 and 1 pass and 2 is refused.
        if (index < 0 || static_cast<unsigned long>(index) >= mControlCount)
            problem = "form index outside the form";
        else if (group < 0 || static_cast<unsigned long>(group) >= mControlGroupCount)
            problem = "group outside the form";
        else if (mControls[static_cast<size_t>(index)] != nullptr)
            problem = "form index already taken";
        if (problem != nullptr) {
            UIControlsTable::Report("form " + std::to_string(mFormId) + ": control record " +
                                    std::to_string(entry.mTableId) + " (index " + std::to_string(index) +
                                    ", group " + std::to_string(group) + "): " + problem);
            continue;
        }
        UIControl* control = record->CreateControl(this);
        if (control == nullptr) continue;
        // The checks above were made for the record's index. A control at another one could
        // overlay a different slot, so it is deleted before the form has stored any pointer to it.
        if (control->GetIndex() != static_cast<unsigned long>(index)) {
            // A program's own factory put it elsewhere.
            UIControlsTable::Report("form " + std::to_string(mFormId) + ": control record " +
                                    std::to_string(entry.mTableId) + " built a control at another index");
            delete control;
            continue;
        }
        entry.mControl = control;
        entry.mGroup = static_cast<uint32_t>(group);
        AddControl(control, entry.mGroup);
        control->SetDisplayMode(record->GetIsVisible() ? 1 : 0);
        const unsigned long kind = record->GetControlType();
        // A visible label of kind 24 or 25 becomes the help text label and is hidden again until
        // there is help to show. If several records qualify, the last one built is used.
        if ((kind == 24 || kind == 25) && record->GetIsVisible()) {
            if (auto* label = dynamic_cast<UITextLabel*>(control)) {
                mHelpTextLabel = label;
                label->SetDisplayMode(0);
                if (label->GetTextObject() != nullptr) label->GetTextObject()->SetScroll(nullptr, label);
            }
        }
    }
}

void UIForm::AttachDatabaseControlEvents()
{
    for (DatabaseControl& entry : mDatabaseControls) {
        UIControlsTable* record = UIControlsTable::GetUIControlsTable(entry.mTableId);
        if (record == nullptr || entry.mControl == nullptr) continue;
        record->CreateControlEvent(this, entry.mControl);
        const unsigned long menu = record->GetRightClickMenuID();
        // A menu id of 0 means none. Otherwise it is a table id looked for among this form's own
        // records, and if no such control was built the menu is simply not set.
        if (menu == 0) continue;
        for (const DatabaseControl& other : mDatabaseControls)
            if (other.mTableId == menu && other.mControl != nullptr) {
                entry.mControl->SetMouseRButtonMenuControl(other.mControl);
                break;
            }
    }
}

void UIForm::PreloadMedia()
{
    if (mManager != nullptr) {
        // A sound is loaded just for a transition that exists. UnloadPreloadedMedia tests the same
        // conditions, so loads and unloads match as long as the transitions are not changed while
        // the form is open.
        if (mOpenTransition) mManager->LoadSound(static_cast<unsigned long>(mOpenSound));
        if (mCloseTransition) mManager->LoadSound(static_cast<unsigned long>(mCloseSound));
    }
    LoadBackgrounds();
    for (UIControl* control : mControls)
        if (control != nullptr) control->LoadMedia();
}

void UIForm::UnloadPreloadedMedia()
{
    if (mManager != nullptr) {
        if (mOpenTransition) mManager->UnloadSound(static_cast<unsigned long>(mOpenSound));
        if (mCloseTransition) mManager->UnloadSound(static_cast<unsigned long>(mCloseSound));
    }
    UnloadBackgrounds();
    for (UIControl* control : mControls)
        if (control != nullptr) control->UnloadMedia();
}

void UIForm::AddControl(UIControl* control, unsigned long group)
{
    if (control == nullptr) return;
    const unsigned long index = control->GetIndex();
    // The first control at an index keeps the slot; a later one with the same index does not
    // replace it, but still joins the group.
    if (index < mControlCount && mControls[index] == nullptr) mControls[index] = control;
    if (group < mControlGroupCount) mGroups[group]->AddEntity(control);
}

void UIForm::RemoveControl(UIControl* control, unsigned long group)
{
    if (control == nullptr) return;
    const unsigned long index = control->GetIndex();
    // Compares the pointer first, so removing a control that never got the slot does not throw out
    // the one that has it. The control is taken out, not deleted.
    if (index < mControlCount && mControls[index] == control) mControls[index] = nullptr;
    if (index < mControlCount && mDrawList[index] == control) mDrawList[index] = nullptr;
    if (group < mControlGroupCount) mGroups[group]->RemoveEntity(control);
}

void UIForm::AddDrawControl(unsigned long index)
{
    // Copies whatever the slot holds, so an empty slot puts null in the draw list.
    if (index < mControlCount) mDrawList[index] = mControls[index];
}

UIControl* UIForm::GetControlById(unsigned long id) const
{
    // Searches from the highest slot down, so with a repeated id the control with the highest
    // index is found. This form's controls come before those of the children, which are searched
    // last to first.
    for (size_t i = mControls.size(); i-- > 0;)
        if (mControls[i] != nullptr && mControls[i]->GetId() == id) return mControls[i];
    for (size_t i = mChildForms.size(); i-- > 0;)
        if (UIControl* found = mChildForms[i]->GetControlById(id)) return found;
    return nullptr;
}

UIEntityGroup* UIForm::GetEntityGroupById(unsigned long id) const
{
    for (size_t g = mGroups.size(); g-- > 0;) {
        const UIEntityGroup& group = *mGroups[g];
        for (size_t e = group.mEntities.size(); e-- > 0;) {
            UIEntity* entity = group.mEntities[e];
            // Entity type 1 marks a control; the static_cast is valid only because this test comes
            // first.
            if (entity != nullptr && entity->GetEntityType() == 1 && static_cast<UIControl*>(entity)->GetId() == id)
                return mGroups[g].get();
        }
    }
    // An unknown id gives group 0, not null, so the result does not show whether the control was
    // found. Null comes back only from a form without groups.
    return mGroups.empty() ? nullptr : mGroups[0].get();
}

void UIForm::SetAllControlsEnabled()
{
    for (size_t i = mControls.size(); i-- > 0;)
        if (mControls[i] != nullptr) mControls[i]->SetEnabled(true);
}

void UIForm::SetAllControlsDisabled()
{
    for (size_t i = mControls.size(); i-- > 0;)
        if (mControls[i] != nullptr) mControls[i]->SetEnabled(false);
}

bool UIForm::GetAvailableIndex(unsigned long& index) const
{
    for (size_t i = 0; i < mControls.size(); ++i) {
        if (mControls[i] == nullptr) {
            // Gives the lowest free slot. When the table is full, index is left untouched, so the
            // caller has to test the result.
            index = static_cast<unsigned long>(i);
            return true;
        }
    }
    return false;
}

void UIForm::AddDatabaseControl(const UICDatabase& entry) { mDatabaseControls.push_back({entry.mTableId, nullptr, 0}); }

void UIForm::AddBackground(UIBackground* background)
{
    if (background == nullptr) return;
    auto at = std::find_if(mBackgrounds.begin(), mBackgrounds.end(), [&](const UIBackground* b) {
        // Keeps the list in rising priority, with a new background placed before those of equal
        // priority: adding 3 to 1, 3, 5 puts it at position 1.
        return b->GetDrawPriority() >= background->GetDrawPriority();
    });
    mBackgrounds.insert(at, background);
}

void UIForm::RemoveBackground(UIBackground* background)
{
    // By the pointer: another background of the same id stays.
    auto at = std::find(mBackgrounds.begin(), mBackgrounds.end(), background);
    // A background that is not in this form's list is neither removed nor deleted.
    if (at == mBackgrounds.end()) return;
    mBackgrounds.erase(at);
    delete background;
}

UIBackground* UIForm::GetBackgroundByID(unsigned long id) const
{
    for (UIBackground* background : mBackgrounds)
        if (background->GetBackgroundID() == id) return background;
    for (UIForm* child : mChildForms)
        if (UIBackground* found = child->GetBackgroundByID(id)) return found;
    return nullptr;
}

void UIForm::LoadBackgrounds()
{
    for (UIBackground* background : mBackgrounds) {
        // The loaded flag makes repeated calls harmless, which the opening relies on: it loads
        // backgrounds directly and again through PreloadMedia.
        if (background->GetShouldSkipBackground() || background->GetIsLoaded()) continue;
        background->LoadBackground();
        background->SetIsLoaded(true);
    }
    for (UIForm* child : mChildForms) child->LoadBackgrounds();
}

void UIForm::UnloadBackgrounds()
{
    for (UIBackground* background : mBackgrounds) {
        // The skip flag is not looked at here, so a background that was loaded before it was set
        // to be skipped is still unloaded.
        if (!background->GetIsLoaded()) continue;
        background->UnloadBackground();
        background->SetIsLoaded(false);
    }
    for (UIForm* child : mChildForms) child->UnloadBackgrounds();
}

void UIForm::SetFormEvent(unsigned long code, UIEvent* event)
{
    // Maps the event kinds of the form's event list to slots. Kinds above 12 are ignored, and 12
    // replaces the built-in wheel scroll event in its slot.
    switch (code) {
    case 0: SetFormOpenEvent(event); break;
    case 1: SetFormCloseEvent(event); break;
    case 2: SetMouseLeftButtonPressedEvent(event); break;
    case 3: SetMouseLeftButtonUnpressedEvent(event); break;
    case 4: SetMouseLeftButtonDoublePressedEvent(event); break;
    case 5: SetMouseMiddleButtonPressedEvent(event); break;
    case 6: SetMouseMiddleButtonUnpressedEvent(event); break;
    case 7: SetMouseMiddleButtonDoublePressedEvent(event); break;
    case 8: SetMouseRightButtonPressedEvent(event); break;
    case 9: SetMouseRightButtonUnpressedEvent(event); break;
    case 10: SetMouseRightButtonDoublePressedEvent(event); break;
    case 11: SetMouseMoveEvent(event); break;
    case 12: SetMouseWheelMoveEvent(event); break;
    default: break;
    }
}

void UIForm::FireCloseEvent()
{
    for (UIForm* child : mChildForms) child->FireCloseEvent();
    FireEvent(mCloseEvent);
}

void UIForm::AddChildForm(UIForm* child)
{
    if (child == nullptr) return;
    mChildForms.push_back(child);
    // A child added to a visible form has missed its parent's opening, so it is opened and
    // activated right away. Otherwise the parent's open and activation reach it later.
    if (mManager != nullptr && mManager->IsFormVisible(this)) {
        child->Open();
        child->Activate();
    }
    child->mParentForm = this;
}

void UIForm::RemoveChildForm(UIForm* child)
{
    auto at = std::find(mChildForms.begin(), mChildForms.end(), child);
    if (at == mChildForms.end()) return;
    // A copy is taken before the child closes, because the area it covered has to be redrawn after
    // it has gone. The child itself is not deleted; it belongs to whoever made it.
    const GERectangle rectangle = child->GetRectangle();
    child->Deactivate();
    child->Close();
    child->mParentForm = nullptr;
    mChildForms.erase(at);
    AddDirtyRectangle(rectangle, nullptr);
}

void UIForm::RemoveChildForm(unsigned long index)
{
    if (index < mChildForms.size()) RemoveChildForm(mChildForms[index]);
}

void UIForm::SetOpenTransition(UIFTransition* transition) { mOpenTransition.reset(transition); }
void UIForm::SetClosedTransition(UIFTransition* transition) { mCloseTransition.reset(transition); }

bool UIForm::GetHasCloseTransition() const
{
    // Looks through the whole tree of children, so a form without a close transition of its own
    // can report true. UpdateTransition handles that case by ending the state at once.
    if (mCloseTransition) return true;
    for (UIForm* child : mChildForms)
        if (child->GetHasCloseTransition()) return true;
    return false;
}

void UIForm::SetPopup(UIControl* c)
{
    // mPopup still holds the old pop-up while the redrawing is arranged, and is replaced after the
    // old one has been hidden.
    if (UIControl* p = mPopup) {
        GERectangle r = p->GetRectangle();
        if (c == nullptr) {
            // The tooltip's shadow lies outside the label, so its rectangle is marked dirty first
            // and then extended by the label; the controls under both are redrawn.
            if (mToolTipShadowEnable && p == mHelpTextLabel) GetToolTipShadowRectangle(p->GetRectangle(), r);
            if (mManager != nullptr) mManager->AddDirtyRectangle(r, this);
            r.Extend(p->GetRectangle());
            RedrawIntersectControls(r, nullptr);
        } else if (c != p && p == mHelpTextLabel) {
            if (mToolTipShadowEnable) {
                GetToolTipShadowRectangle(p->GetRectangle(), r);
                if (mManager != nullptr) mManager->AddDirtyRectangle(r, this);
                r.Extend(p->GetRectangle());
            }
            RedrawIntersectControls(r, nullptr);
            p->SetDisplayMode(0);
        }
        p->HideControl();
    }
    mPopup = c;
    if (c != nullptr) c->SetDirty(true);
    if (mManager != nullptr) mManager->ResetClippedForms();
}

void UIForm::ResetHelpText()
{
    auto* label = dynamic_cast<UITextLabel*>(mHelpTextLabel);
    if (label == nullptr) return;
    // Stopped first, so that the delay starts over for each control the mouse moves to and an old
    // wait cannot show the new text early.
    mHelpTextTimer->Stop();
    if (mUseToolTips) {
        if (mPopup == label) SetPopup(nullptr);
        label->SetDisplayMode(0);
    } else {
        label->SetText(UWideString(""), true, true, nullptr);
    }
    // The control under the mouse is read from the outermost form, so a label on a child form also
    // serves controls elsewhere in the tree.
    UIControl* over = GetOutermostForm()->mMouseOverControl;
    if (over != nullptr && over->SetHelpString(label)) {
        // The wait begins only if the control reports through SetHelpString that it has help to
        // give.
        mHelpTextTimer->Start();
        label->SetDirty(true);
    }
}

void UIForm::UpdateHelpText(bool showNow)
{
    auto* label = dynamic_cast<UITextLabel*>(mHelpTextLabel);
    if (label == nullptr) return;
    const bool captured = GetOutermostForm()->mMouseCaptured != nullptr;
    if (showNow || (mHelpTextTimer->GetIsRunning() && mHelpTextTimer->Poll() > 0)) {
        if (mUseToolTips) {
            // A tooltip uses the single pop-up place, so it gives way to another pop-up and to a
            // captured mouse. In that case the timer is left running and a later call can try
            // again.
            if (mPopup == nullptr && !captured) {
                SetHelpTextPopupLocation();
                mHelpTextTimer->Stop();
                label->SetDisplayMode(1);
                SetPopup(label);
            }
        } else {
            mHelpTextTimer->Stop();
            label->SetDisplayMode(1);
        }
    }
    // A mouse capture that begins while the tooltip is showing, such as a drag, takes the tooltip
    // down.
    if (mUseToolTips && mPopup == label && captured) {
        mHelpTextTimer->Stop();
        label->SetDisplayMode(0);
        SetPopup(nullptr);
    }
}

void UIForm::UpdateHelpString()
{
    auto* label = dynamic_cast<UITextLabel*>(mHelpTextLabel);
    UIControl* over = GetOutermostForm()->mMouseOverControl;
    if (label == nullptr || over == nullptr) return;
    // A label that fits its text changes size with it. It is taken down first, so that the old
    // area is redrawn at its old size, and then shown again at once in a place worked out for the
    // new size.
    if (mUseToolTips && mPopup == label && label->GetFitRectToText()) {
        label->SetDisplayMode(0);
        SetPopup(nullptr);
        over->SetHelpString(label);
        UpdateHelpText(true);
        return;
    }
    over->SetHelpString(label);
}

void UIForm::SetHelpTextPopupLocation()
{
    if (mHelpTextLabel == nullptr) return;
    const GERectangle& L = mHelpTextLabel->GetRectangle();
    const GERectangle& F = mRectangle;
    const GE2DPoint& m = mMouseLocation;
    const float w = L.GetRight() - L.GetLeft();
    float x = m.GetX();
    // With the form's right edge at 799, a label 100 wide and the mouse at 750, 850 is too far, so
    // x becomes 698 and the label ends at 798.
    if (m.GetX() + w > F.GetRight()) x = F.GetRight() - w - 1.0f;
    const float h = L.GetBottom() - L.GetTop() + 1.0f;
    // For a label 20 high on a form with top 0, a mouse at y 300 puts it at 280, while a mouse at
    // y 10 has no room above and puts it at 42.
    float y = m.GetY() - F.GetTop() > h ? std::floor(m.GetY()) - h : std::floor(m.GetY()) + 32.0f;
    x = std::floor(x + 0.5f);
    y = std::floor(y + 0.5f);
    mHelpTextLabel->SetLocation(GE2DPoint(x, y));
}

void UIForm::SetHelpTextTimeDelay(unsigned long delay)
{
    mHelpTextDelay = delay == 0 ? 1 : static_cast<uint32_t>(delay);
    mHelpTextTimer->SetTimeDelay(mHelpTextDelay);
}

// Each call needs a matching UnlockDrawBackground on the same thread.
void UIForm::LockDrawBackground() { mDrawBackgroundLock->Enter(); }
void UIForm::UnlockDrawBackground() { mDrawBackgroundLock->Leave(); }

UIForm* UIForm::GetOutermostForm()
{
    // A form without a parent is its own outermost form, so the result is never null. The state of
    // the mouse for the whole tree is read from there.
    UIForm* form = this;
    while (form->mParentForm != nullptr) form = form->mParentForm;
    return form;
}
