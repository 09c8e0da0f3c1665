/*
 * Declares the form class and the small records it works with. The manager and the controls drive
 * a form through its virtual methods, while setters store settings that mostly take effect at the
 * next open or relayout. The class mixes owned and borrowed pointers: backgrounds, groups,
 * transitions, the form manager and controls built from records are deleted by the form, whereas
 * child forms, the UIManager and controls added from outside are not. Input state, help text and
 * drawing bookkeeping share the same members, so a control must be taken out of all of them before
 * it goes away.
 */
#pragma once
// One screen, panel or dialog: a rectangle laid out on the window, a fixed
// table of controls in entity groups, backgrounds in draw-priority order,
// form events, hot-key groups, child forms, and the dirty-rectangle
// bookkeeping of its drawing.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIFTransition.h"
#include "corvane/ui/UIInput.h"
#include "corvane/ui/UILayoutUtility.h"
#include "corvane/util/UWideString.h"

class GEBanner;
class GEBitmap;
class GELine;
class GEModel;
class GERhombus;
// The form holds this type and UIEntityGroup in unique_ptr members while they are incomplete here.
// The constructors and the destructor therefore have to stay in the source file, where both types
// are complete.
class TMPoll;
class TSCriticalSection;
class UIBackground;
class UIControl;
class FSFileSpec;
struct UIDbDataForms;
class UIEntityGroup;
class UIEMouseWheelScroll;
class UIFTransition;
class UIHotKey;
class UIManager;
class UIStyledText;

// A per-screen helper object a form may own.
// The records the last UIForm::Create skipped, each naming the file.
const std::vector<std::string>& UIGetLastFormTableSkips();

// A controls-table record a form builds a control from when it opens, and
// the control it built (null until then). The group is the one the control
// went into.
struct UICDatabase {
    // The key of the controls-table record. It stays after the control is deleted, so the form can
    // build the control again.
    uint32_t mTableId = 0;
    UIControl* mControl = nullptr;
    // Valid only while mControl is set; Close uses it to take the control out of the right group.
    uint32_t mGroup = 0;
};

// The virtual destructor lets the form delete a derived helper through this base.
class UIFormManager {
public:
    virtual ~UIFormManager() = default;
};


class UIForm {
public:
    // One set of hot keys that can be switched on and off as a whole. The map pointer is null
    // until it is given one.
    struct HotKeyGroup {
        bool mEnabled = true;
        UIHotKeyMap* mMap = nullptr;
    };
    // An area to redraw together with a count of frames, since one area may need drawing in more
    // than one frame.
    struct DirtyRectangle {
        GERectangle mRectangle;
        uint32_t mFramesLeft = 0;
    };

    UIForm(unsigned long controlCount, unsigned long controlGroupCount, UIManager* manager, unsigned long formId,
           bool useGDIForText);
    // A fresh copy of a template form (create-new-form-on-open).
    explicit UIForm(UIForm* templateForm);
    // Copying is ruled out because the raw owning pointers would be deleted twice. The constructor
    // that takes a pointer to a template form is the way to get a second form.
    UIForm(const UIForm&) = delete;
    UIForm& operator=(const UIForm&) = delete;
    virtual ~UIForm();

    virtual void Activate();
    virtual void AddIMEResultString(const UWideString& text);
    virtual long ChangeIMECompositionString(const UWideString& a, const UWideString& b, unsigned long n);
    virtual long CloseIMECompositionString();
    virtual void Deactivate();
    virtual long DrawBackground(const GERectangle& area);
    virtual long OpenIMECompositionString();
    // Opens the form ahead of time; the following Open then skips the building and does not fire
    // the open event again.
    virtual void PreOpenForm();
    virtual void RelayoutForm(const GERectangle& screen, bool transitionOnly);
    // Places the tooltip next to the mouse: one pixel inside the form's right
    // edge when it would not fit, above the mouse when there is room, else
    // 32 pixels below it.
    virtual void SetHelpTextPopupLocation();
    virtual void UpdateTransition();
    virtual void UpdateInformation() {}
    virtual long UpdateKeyboard();
    virtual long UpdateMouse();
    virtual long UpdateTranslatedKey(const char* text, short count);
    virtual void Close();
    // Only asks for the closing transition by setting state 2; UpdateTransition runs it and then
    // tells the manager.
    virtual void CloseAfterTransition() { mTransitionState = 2; }
    virtual long CopyData();
    virtual UIFTransition* CreateTransition(unsigned long type);
    virtual long DrawPolygons();
    virtual long DrawTextA();
    virtual void Open();
    virtual void OpenAfterTransition();
    virtual void PreloadMedia();
    // Sets the stored rectangle alone. Controls and backgrounds do not move, and the next opening
    // or full relayout works the rectangle out again from the layout.
    virtual void SetRectangle(const GERectangle& rectangle) { mRectangle = rectangle; }
    virtual void UnloadPreloadedMedia();

    // Controls and groups.
    void AddControl(UIControl* control, unsigned long group);
    void RemoveControl(UIControl* control, unsigned long group);
    void AddDrawControl(unsigned long index);
    // Null means either an index past the table or an empty slot.
    UIControl* GetControl(unsigned long index) const { return index < mControlCount ? mControls[index] : nullptr; }
    UIControl* GetControlById(unsigned long id) const;
    UIEntityGroup* GetEntityGroup(unsigned long index) const
    {
        return index < mControlGroupCount ? mGroups[index].get() : nullptr;
    }
    UIEntityGroup* GetEntityGroupById(unsigned long id) const;
    void SetAllControlsEnabled();
    void SetAllControlsDisabled();
    void SetAllControlsDirty(bool includeChildren);
    bool GetAvailableIndex(unsigned long& index) const;
    unsigned long GetControlCount() const { return mControlCount; }
    unsigned long GetControlGroupCount() const { return mControlGroupCount; }
    // As long as the control table and aligned with it, so entries can be null and a reader has to
    // test each one.
    const std::vector<UIControl*>& GetDrawList() const { return mDrawList; }

    // Controls this form builds itself on open from the controls table and
    // deletes on close.
    using DatabaseControl = UICDatabase;
    // Takes just the table id from the entry; its control pointer and group are not used. The
    // control appears at the next open.
    void AddDatabaseControl(const UICDatabase& entry);
    const std::vector<DatabaseControl>& GetDatabaseControls() const { return mDatabaseControls; }

    // Backgrounds (owned).
    void AddBackground(UIBackground* background);
    // Also deletes the background, so the caller's pointer is dead afterwards if the background
    // belonged to this form.
    void RemoveBackground(UIBackground* background);
    UIBackground* GetBackgroundByID(unsigned long id) const;
    const std::vector<UIBackground*>& GetBackgrounds() const { return mBackgrounds; }
    void LoadBackgrounds();
    void UnloadBackgrounds();

    // Events.
    void SetFormOpenEvent(UIEvent* e) { UISetHeldEvent(mOpenEvent, e); }
    void SetFormCloseEvent(UIEvent* e) { UISetHeldEvent(mCloseEvent, e); }
    // The activate, deactivate, update and keyboard-captured slots have no code in SetFormEvent,
    // so an entry added with AddEvent cannot fill them; they are set through these setters.
    void SetFormActivateEvent(UIEvent* e) { UISetHeldEvent(mActivateEvent, e); }
    void SetFormDeactivateEvent(UIEvent* e) { UISetHeldEvent(mDeactivateEvent, e); }
    void SetFormUpdateEvent(UIEvent* e) { UISetHeldEvent(mUpdateEvent, e); }
    void SetFormKeyboardCapturedEvent(UIEvent* e) { UISetHeldEvent(mKeyboardCapturedEvent, e); }
    void SetMouseLeftButtonPressedEvent(UIEvent* e) { UISetHeldEvent(mLeftPressedEvent, e); }
    void SetMouseLeftButtonUnpressedEvent(UIEvent* e) { UISetHeldEvent(mLeftUnpressedEvent, e); }
    void SetMouseLeftButtonDoublePressedEvent(UIEvent* e) { UISetHeldEvent(mLeftDoublePressedEvent, e); }
    void SetMouseMiddleButtonPressedEvent(UIEvent* e) { UISetHeldEvent(mMiddlePressedEvent, e); }
    void SetMouseMiddleButtonUnpressedEvent(UIEvent* e) { UISetHeldEvent(mMiddleUnpressedEvent, e); }
    void SetMouseMiddleButtonDoublePressedEvent(UIEvent* e) { UISetHeldEvent(mMiddleDoublePressedEvent, e); }
    void SetMouseRightButtonPressedEvent(UIEvent* e) { UISetHeldEvent(mRightPressedEvent, e); }
    void SetMouseRightButtonUnpressedEvent(UIEvent* e) { UISetHeldEvent(mRightUnpressedEvent, e); }
    void SetMouseRightButtonDoublePressedEvent(UIEvent* e) { UISetHeldEvent(mRightDoublePressedEvent, e); }
    void SetMouseMoveEvent(UIEvent* e) { UISetHeldEvent(mMouseMoveEvent, e); }
    void SetMouseWheelMoveEvent(UIEvent* e) { UISetHeldEvent(mMouseWheelMoveEvent, e); }
    // The getters lend the pointer without adding a reference, and give null for an empty slot.
    UIEvent* GetFormOpenEvent() const { return mOpenEvent; }
    UIEvent* GetFormCloseEvent() const { return mCloseEvent; }
    UIEvent* GetFormActivateEvent() const { return mActivateEvent; }
    UIEvent* GetFormDeactivateEvent() const { return mDeactivateEvent; }
    UIEvent* GetFormUpdateEvent() const { return mUpdateEvent; }
    UIEvent* GetMouseLeftButtonPressedEvent() const { return mLeftPressedEvent; }
    UIEvent* GetMouseMoveEvent() const { return mMouseMoveEvent; }
    UIEvent* GetMouseWheelMoveEvent() const { return mMouseWheelMoveEvent; }
    // Stores a description, not an event. The events are made from it when the form opens, so an
    // entry added to an open form waits for the next opening.
    void AddEvent(const UIEventData& data) { mEventList.push_back(data); }
    const std::vector<UIEventData>& GetEventList() const { return mEventList; }

    // Child forms (not owned).
    void AddChildForm(UIForm* child);
    // Deactivates and closes the child before it is unlinked; a form that is not a child of this
    // one is left alone.
    void RemoveChildForm(UIForm* child);
    void RemoveChildForm(unsigned long index);
    UIForm* GetChildForm(unsigned long index) const { return index < mChildForms.size() ? mChildForms[index] : nullptr; }
    unsigned long GetChildFormCount() const { return static_cast<unsigned long>(mChildForms.size()); }
    // Null for an outermost form and again after the form has been removed from its parent.
    UIForm* GetParentForm() const { return mParentForm; }

    // Transitions (owned).
    void SetOpenTransition(UIFTransition* transition);
    void SetClosedTransition(UIFTransition* transition);
    bool GetHasCloseTransition() const;
    // 0 when nothing is running, 1 for opening and 2 for closing.
    unsigned long GetTransitionState() const { return mTransitionState; }

    // Geometry.
    void CalculateRectangle(GERectangle& out) const;
    // Stores the layout only; the rectangle follows at the next opening or full relayout.
    void SetLayout(const UILayoutUtility& layout) { mLayout = layout; }
    const UILayoutUtility& GetLayout() const { return mLayout; }
    // A reference to the live member, so a caller that needs the old place across a close or
    // relayout has to copy it.
    const GERectangle& GetRectangle() const { return mRectangle; }

    // Hot keys and input.
    void AddHotKey(const UIInputKey& key, const UIHotKey& hotKey, unsigned long group);
    void AddHotKey(unsigned long keyCode, unsigned long modifier1, unsigned long modifier2, unsigned long modifier3,
                   UIEvent* justPressed, UIEvent* pressed, UIEvent* justUnpressed, UIEvent* doublePressed,
                   unsigned long group, bool allowedWithKeyboardCapture);
    void RemoveHotKey(const UIInputKey& key, unsigned long group);
    void RemoveAllHotKeys(bool = false);
    void RemoveAllHotKeysForAGroup(unsigned long group);
    void SetHotKeyGroupEnabled(unsigned long group, bool enabled);
    UIHotKey* GetHotKey(const UIInputKey& key, unsigned long group) const;
    unsigned long GetHotKeyCount(unsigned long group) const;
    unsigned long GetHotKeyGroupCount() const { return static_cast<unsigned long>(mHotKeyGroups.size()); }
    // A debugging listing of every hot key of every group (group, key code,
    // modifier state and whether the keyboard knows the key), one line each;
    // the form is not changed.
    std::vector<std::string> OutputHotKeys() const;
    const UIHotKeyMapList& GetHotKeyProcessList() const { return mHotKeyProcessList; }
    void Tab();
    void ShiftTab();
    void SetTabbing(bool on);
    bool SetTabStop(unsigned long index);
    unsigned long GetTabStop() const { return mTabStop; }
    bool GetTabbingOn() const { return mTabbingOn; }
    void UpdateMouseLocation(const GE2DPoint& location);
    void UpdateMouseWheel(UIControl* control);
    const GE2DPoint& GetMouseLocation() const { return mMouseLocation; }

    // Captures, pop-up and help text.
    UIControl* GetKeyboardCaptured() const { return mKeyboardCaptured; }
    bool GetIsKeyboardCaptured() const { return mKeyboardCaptured != nullptr; }
    UIControl* GetMouseCaptured() const { return mMouseCaptured; }
    bool GetIsMouseCaptured() const { return mMouseCaptured != nullptr; }
    UIControl* GetMouseOverControl() const { return mMouseOverControl; }
    UIControl* GetPopup() const { return mPopup; }
    void SetPopup(UIControl* popup);
    UIControl* GetHelpTextLabel() const { return mHelpTextLabel; }
    // Accepts any control, but the help text methods act only on a UITextLabel. Opening may
    // replace it with a label from the controls table, and Close clears it only when the form
    // built that label itself.
    void SetHelpTextLabel(UIControl* label) { mHelpTextLabel = label; }
    // Begins the help text of the control under the mouse.
    void ResetHelpText();
    // After the help string of the control under the mouse may have changed.
    void UpdateHelpString();
    bool GetToolTipShadowEnable() const { return mToolTipShadowEnable; }
    void SetToolTipShadowEnable(bool v) { mToolTipShadowEnable = v; }
    bool GetToolTipShadowVisible() const { return mToolTipShadowVisible; }
    const GERectangle& GetToolTipShadowRectangle() const { return mToolTipShadowRectangle; }

    // Dirty rectangles and drawing.
    void RedrawIntersectControls(const GERectangle& rectangle, UIControl* leaveOut);
    void AddClipRectangle(const GERectangle& rectangle);
    void ClearAllClipRectangles() { mClipRectangles.clear(); }
    const std::vector<GERectangle>& GetClipRectangles() const { return mClipRectangles; }
    const std::deque<DirtyRectangle>& GetDirtyRectangles() const { return mDirtyRectangles; }
    const std::vector<GERectangle>& GetCopyRectangles() const { return mCopyRectangles; }
    long DrawFilledRectangle(const GERectangle& rectangle, const GEColor& color, float opacity, bool applyOpacity);
    long DrawLine(float x0, float y0, float x1, float y1, const GEColor& color, float opacity, bool applyOpacity);
    long DrawQuad(const char* texture, const GERectangle& source, const GERectangle& destination, float opacity,
                  bool applyOpacity);
    // The engine's drawables; with applyOpacity their per-vertex opacities
    // are scaled by the form's opacity modifier for the draw and restored.
    // A banner draws its left side, then (when that succeeded) its middle
    // and right side, and gives the left side's result.
    long Draw(GELine& line, bool applyOpacity);
    long Draw(GEBanner& banner, bool applyOpacity);
    long Draw(GEBitmap& bitmap, bool applyOpacity);
    long Draw(GERhombus& rhombus, bool applyOpacity);
    long Draw(GEModel* model, bool applyOpacity);
    long DrawClippedText(const GERectangle& clip, const UIStyledText& text, UIControl* owner);
    // Writes its result to out and needs no form; SetPopup uses it to include the shadow in the
    // area to redraw.
    static void GetToolTipShadowRectangle(const GERectangle& in, GERectangle& out);
    void LockDrawBackground();
    void UnlockDrawBackground();

    // Plain settings.
    UIManager* GetManager() const { return mManager; }
    unsigned long GetFormID() const { return mFormId; }
    bool GetUseGDIForText() const { return mUseGDIForText; }
    bool GetUseExclusiveCoords() const { return mUseExclusiveCoords; }
    void SetUseExclusiveCoords(bool v) { mUseExclusiveCoords = v; }
    bool GetDeleteOnPop() const { return mDeleteOnPop; }
    // Set to true on a copy made from a template form.
    void SetDeleteOnPop(bool v) { mDeleteOnPop = v; }
    bool GetSkipTransition() const { return mSkipTransition; }
    // Holds until the next Close, which overwrites it with the after-transitioning-once setting.
    void SetSkipTransition(bool v) { mSkipTransition = v; }
    bool GetSkipTransitionAfterTransitioningOnce() const { return mSkipTransitionAfterOnce; }
    void SetSkipTransitionAfterTransitioningOnce(bool v) { mSkipTransitionAfterOnce = v; }
    bool GetShouldSkipBackgrounds() const { return mShouldSkipBackgrounds; }
    // Lasts for one opening: Close sets it back to false.
    void SetShouldSkipBackgrounds(bool v) { mShouldSkipBackgrounds = v; }
    bool GetCreateNewFormOnOpen() const { return mCreateNewFormOnOpen; }
    void SetCreateNewFormOnOpen(bool v) { mCreateNewFormOnOpen = v; }
    bool GetIsOverlayForm() const { return mIsOverlayForm; }
    void SetIsOverlayForm(bool v) { mIsOverlayForm = v; }
    bool GetFormWasPreOpened() const { return mFormWasPreOpened; }
    bool GetUseToolTips() const { return mUseToolTips; }
    void SetUseToolTips(bool v) { mUseToolTips = v; }
    const UWideString& GetMusicFileName() const { return mMusicFileName; }
    void SetMusicFileName(const UWideString& name) { mMusicFileName = name; }
    unsigned long GetDesignedWidth() const { return mDesignedWidth; }
    unsigned long GetDesignedHeight() const { return mDesignedHeight; }
    void SetFormDesignedWidth(unsigned long w) { mDesignedWidth = static_cast<uint32_t>(w); }
    void SetFormDesignedHeight(unsigned long h) { mDesignedHeight = static_cast<uint32_t>(h); }
    long GetDefaultControlID() const { return mDefaultControlId; }
    // Looked up by id when the form opens, also in child forms. Values of 0 and below mean no
    // default control.
    void SetDefaultControlID(long id) { mDefaultControlId = static_cast<int32_t>(id); }
    long GetTabStartIndex() const { return mTabStartIndex; }
    // A negative index leaves the tab stop alone when the form opens.
    void SetTabStartIndex(long i) { mTabStartIndex = static_cast<int32_t>(i); }
    void SetTransitionDuration(unsigned long ms) { mTransitionDuration = static_cast<uint32_t>(ms); }
    unsigned long GetTransitionDuration() const { return mTransitionDuration; }
    // Both are indexes into the sound database, and are loaded only when the matching transition
    // is set.
    void SetSounds(long openSound, long closeSound)
    {
        mOpenSound = static_cast<int32_t>(openSound);
        mCloseSound = static_cast<int32_t>(closeSound);
    }
    // 0 selects the opacity of the form, and any other value that of its text.
    float GetOpacityModifier(unsigned long which = 0) const { return which == 0 ? mOpacity : mTextOpacity; }
    void SetOpacityModifier(float value, unsigned long which = 0)
    {
        (which == 0 ? mOpacity : mTextOpacity) = value;
    }
    UIFormManager* GetFormManager() const { return mFormManager.get(); }
    // Takes ownership; the helper set before is deleted, and null just removes it.
    void SetFormManager(UIFormManager* manager) { mFormManager.reset(manager); }
    void SetHelpTextTimeDelay(unsigned long delay);

    // Builds every form of the forms table through the manager's CreateForm,
    // adds each to the manager's forms and enables its group 0. The result
    // is the table reader's (0 when the file was read whole); records that
    // make no form are listed by UIGetLastFormTableSkips.
    static long Create(FSFileSpec& file, UIManager* manager);
    // Takes the settings of a forms-table record: music (lower-cased),
    // layout, designed size, help delay (0 counts as 1), default control,
    // transitions and their sounds, tab start and the flags.
    void ApplyFormRecord(const UIDbDataForms& record);

private:
    // The capture and mouse-over setters below are private, so among other classes only these two
    // can change who holds the mouse or the keyboard.
    friend class UIManager;
    friend class UIControl;

    // Shared by both constructors and run once per form; a second run would add another set of
    // groups.
    void Init();
    void SetFormEvent(unsigned long code, UIEvent* event);
    void FireCloseEvent();
    void FireEvent(UIEvent* event);
    void AddDirtyRectangle(const GERectangle& rectangle, UIControl* control);
    void AddCopyDirtyRectangle(const GERectangle& rectangle);
    void UpdateHotKeyProcessList();
    void CheckedRadioButton(unsigned long& index) const;
    long UpdateMouseEvents(UIControl* control);
    void SetMouseOverControl(UIControl* control);
    void SetMouseCaptured(UIControl* control);
    void SetKeyboardCaptured(UIControl* control);
    bool IsRadio(unsigned long index) const;
    bool IsRadioChecked(unsigned long index) const;
    // Climbs the parent links; used to read the mouse state that counts for the whole tree of
    // forms.
    UIForm* GetOutermostForm();
    long DrawText(const UIStyledText& text, const GERectangle& clip);
    void UpdateHelpText(bool showNow);
    GEColor mToolTipShadowColor{0.0f, 0.0f, 0.0f};

    // Set by PreOpenForm and used up by the next OpenAfterTransition.
    bool mFormWasPreOpened = false;
    bool mToolTipShadowEnable = false;
    std::vector<UIEventData> mEventList;
    std::vector<HotKeyGroup> mHotKeyGroups;
    UIHotKeyMapList mHotKeyProcessList;
    // Owned and sorted by rising draw priority. AddBackground keeps the order, so nothing should
    // be appended directly.
    std::vector<UIBackground*> mBackgrounds;
    // Outlives a close with its table ids, while the control pointers are set back to null.
    std::vector<DatabaseControl> mDatabaseControls;
    std::deque<DirtyRectangle> mDirtyRectangles;
    std::vector<GERectangle> mCopyRectangles;
    std::vector<GERectangle> mClipRectangles;
    // Borrowed pointers. A child has to be removed before it is deleted, or the next call passed
    // on to the children would reach it.
    std::vector<UIForm*> mChildForms;
    std::unique_ptr<UIFormManager> mFormManager;
    // Set by AddChildForm and cleared by RemoveChildForm; following these links must end at null,
    // so a form must not become its own ancestor.
    UIForm* mParentForm = nullptr;
    UILayoutUtility mLayout;
    GERectangle mPopupSnapshot;
    GERectangle mToolTipShadowRectangle;
    GERectangle mRectangle;
    UWideString mMusicFileName;
    GE2DPoint mMouseLocation;
    // The position is the group number, and there are always mControlGroupCount groups until
    // destruction.
    std::vector<std::unique_ptr<UIEntityGroup>> mGroups;
    // Indexed by the control's own index, with null for a free slot. The length is fixed at
    // construction; the form deletes only those controls that mDatabaseControls lists.
    std::vector<UIControl*> mControls;
    std::vector<UIControl*> mDrawList;
    // Borrowed and possibly null, so it is tested before use.
    UIManager* mManager = nullptr;
    // The captures, pop-up, mouse-over control and help label are plain pointers without
    // ownership. Close clears the ones that point to a control it is about to delete.
    UIControl* mKeyboardCaptured = nullptr;
    UIControl* mMouseCaptured = nullptr;
    UIControl* mPopup = nullptr;
    UIControl* mDrawnPopup = nullptr;
    UIControl* mMouseOverControl = nullptr;
    UIControl* mHelpTextLabel = nullptr;
    UIEvent* mCloseEvent = nullptr;
    UIEvent* mOpenEvent = nullptr;
    UIEvent* mLeftPressedEvent = nullptr;
    UIEvent* mLeftUnpressedEvent = nullptr;
    UIEvent* mLeftDoublePressedEvent = nullptr;
    UIEvent* mMiddlePressedEvent = nullptr;
    UIEvent* mMiddleUnpressedEvent = nullptr;
    UIEvent* mMiddleDoublePressedEvent = nullptr;
    UIEvent* mMouseMoveEvent = nullptr;
    UIEvent* mRightPressedEvent = nullptr;
    UIEvent* mRightUnpressedEvent = nullptr;
    UIEvent* mRightDoublePressedEvent = nullptr;
    UIEvent* mMouseWheelMoveEvent = nullptr;
    // The form's own reference to the default wheel event, kept apart from the slot so that
    // replacing the slot's event does not lose it.
    UIEMouseWheelScroll* mOwnWheelScrollEvent = nullptr;
    UIEvent* mUpdateEvent = nullptr;
    UIEvent* mActivateEvent = nullptr;
    UIEvent* mDeactivateEvent = nullptr;
    UIEvent* mKeyboardCapturedEvent = nullptr;
    std::unique_ptr<TMPoll> mHelpTextTimer;
    // Made by Init and destroyed as the last step of the destructor.
    TSCriticalSection* mDrawBackgroundLock = nullptr;
    std::unique_ptr<UIFTransition> mOpenTransition;
    std::unique_ptr<UIFTransition> mCloseTransition;
    // Points to one of the two transitions above while it runs and is null otherwise; it is never
    // deleted through this pointer.
    UIFTransition* mCurrentTransition = nullptr;
    // A nonzero state with no current transition means that the transition has been asked for but
    // not started yet.
    uint32_t mTransitionState = 0;
    float mOpacity = 1.0f;
    float mTextOpacity = 1.0f;
    uint32_t mTransitionDuration = 0;
    // Equals the length of the control table and the draw list, and is the bound that index checks
    // use instead of asking the vectors.
    uint32_t mControlCount = 0;
    uint32_t mControlGroupCount = 0;
    uint32_t mTabStop = 0;
    uint32_t mPopupRedrawFrames = 0;
    uint32_t mFormId = 0;
    uint32_t mDesignedWidth = 0;
    uint32_t mDesignedHeight = 0;
    // Never 0 once Init has run; 0 is raised to 1.
    uint32_t mHelpTextDelay = 0;
    int32_t mDefaultControlId = -1;
    int32_t mOpenSound = -1;
    int32_t mCloseSound = -1;
    int32_t mTabStartIndex = -1;
    bool mCreateNewFormOnOpen = false;
    bool mUseToolTips = false;
    bool mTabbingOn = false;
    bool mUseGDIForText = false;
    bool mUseExclusiveCoords = false;
    bool mIsOverlayForm = false;
    bool mDeleteOnPop = false;
    bool mSkipTransition = false;
    bool mShouldSkipBackgrounds = false;
    // Copied into mSkipTransition at every Close, so it decides about the next opening and not the
    // current one.
    bool mSkipTransitionAfterOnce = false;
    bool mToolTipShadowVisible = false;
    // Has to run before AttachDatabaseControlEvents, which passes over records that have no
    // control yet.
    void BuildDatabaseControls();
    void AttachDatabaseControlEvents();
};
