/*
 * Gives callers one interface for driving a control of any kind: input comes in through the mouse,
 * keyboard and IME virtuals, and drawing goes out through the Draw virtuals. A derived class must
 * supply the pure virtual handlers and inherits a default body for the rest. State sits in
 * protected fields that derived classes can write directly, but doing so bypasses whatever an
 * overridden setter adds. Border colours and key constants are static, so they are common to all
 * controls rather than set per control.
 */
#pragma once
// The base of every control: its rectangle, background quad, border, trigger
// events and effects, display mode, enabled and dirty state, mouse buttons,
// and mouse and keyboard capture through its form.
#include <cstdint>
#include <map>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIEntity.h"
#include "corvane/ui/UIInput.h"
#include "corvane/util/UWideString.h"

// These are named without their headers because the class holds and passes them by pointer. A
// source file that calls through one of them needs its full header.
class GERasterizer;
class UIBackground;
class UISoundService;
class UIEvent;
class UIForm;
class UIManager;
class UITOParser;
class UIFont;
class UITextLabel;

// Pure virtual members and a protected constructor mean that an object can exist only as a derived
// class, and the virtual destructor lets it be deleted through a UIControl pointer.
class UIControl : public UIEntity {
public:
    ~UIControl() override;
    // Members such as mForm and the trigger events are plain pointers, which a copy would share
    // with its source. Deleting the copy also rules out moves, so controls are handed about by
    // pointer, as the factories return them.
    UIControl(const UIControl&) = delete;
    UIControl& operator=(const UIControl&) = delete;

    virtual void AddIMEResultString(const UWideString&) {}
    // The defaults of the three composition calls and of MouseWheelTurned return 9, while
    // UpdateTranslatedKey returns 0. The two values are not interchangeable, so an override that
    // falls back to the default should return the one used by the method it replaces.
    virtual long ChangeIMECompositionString(const UWideString&, const UWideString&, unsigned long) { return 9; }
    virtual void ChangeFont(UIFont*) {}
    virtual long CloseIMECompositionString() { return 9; }
    virtual long CopyData();
    virtual long DrawPolygons();
    virtual long DrawTextA();
    // Plain difference of the edges, with no one added for the last pixel: edges 10 and 110 give
    // 100 here, where CreateScrollBar would count a length of 101.
    virtual float GetColumnWidthToMultiplyBy() const { return mRectangle.GetRight() - mRectangle.GetLeft(); }
    virtual bool GetIMEEnabled() const { return false; }
    virtual bool GetTabable() const { return true; }
    // Whether the control is one of the parts a composite control is built
    // of (a combo box's text box, button and list), drawn as part of it.
    virtual bool HasPart(const UIControl*) const { return false; }
    // Whether a check box or radio button is checked; other controls are not.
    virtual bool GetIsChecked() const { return false; }
    virtual unsigned long GetType() const { return mType; }
    virtual void HideControl() {}
    virtual void LoadMedia();
    virtual long MouseLButtonDown() = 0;
    virtual long MouseLButtonUp() = 0;
    virtual long MouseLButtonDoublePressed();
    virtual long MouseMove(const GE2DPoint& location) = 0;
    virtual long MouseRButtonDown() = 0;
    virtual long MouseRButtonUp();
    virtual long MouseWheelTurned(long) { return 9; }
    virtual long OpenIMECompositionString() { return 9; }
    virtual void ReleaseCapturedKeyboard();
    virtual void ReleaseCapturedMouse();
    virtual void ReleasedMouse() {}
    virtual void SetBgColor(const GEColor& color);
    virtual void SetBgOpacity(float opacity);
    virtual void SetDirty(bool dirty);
    virtual void SetDisplayMode(unsigned long mode);
    virtual void SetEnabled(bool enabled);
    virtual void SetLocation(const GE2DPoint& location);
    virtual void SetRectangle(const GERectangle& rectangle);
    virtual void SetUIBackground(UIBackground* background);
    virtual void TabbedTo() = 0;
    virtual void TabbedFrom() = 0;
    virtual void UnloadMedia();
    virtual long UpdateKeyboard() = 0;
    virtual long UpdateTranslatedKey(const char*, short) { return 0; }
    virtual long DrawHeightBorder(const GERectangle& rectangle, unsigned long thickness);
    virtual long DrawWidthBorder(const GERectangle& rectangle, unsigned long thickness);
    virtual void HotKeyPressed() {}
    virtual void HotKeyUnpressed() {}

    bool GetAlwaysDirty() const { return mAlwaysDirty; }
    float GetBorderOpacity() const { return mBorderOpacity; }
    const GERectangle& GetCopiedDrawRectangle() const { return mCopiedDrawRectangle; }
    unsigned long GetDisplayMode() const { return mDisplayMode; }
    unsigned long GetDrawCount() const { return mDrawCount; }
    bool GetEnabled() const { return mEnabled; }
    UIForm* GetForm() const { return mForm; }
    unsigned long GetHeightBorderThickness() const { return mHeightBorderThickness; }
    unsigned long GetWidthBorderThickness() const { return mWidthBorderThickness; }
    unsigned long GetId() const { return mId; }
    unsigned long GetIndex() const { return mIndex; }
    bool GetIsDirty() const { return mIsDirty; }
    bool GetIsNotAffectedByTransition() const { return mIsNotAffectedByTransition; }
    UIControl* GetMouseRButtonMenuControl() const { return mMouseRButtonMenuControl; }
    const GERectangle& GetRectangle() const { return mRectangle; }
    bool GetRightMouseButtonControlEnabled() const { return mRightMouseButtonControlEnabled; }
    unsigned long GetStringTableID() const { return mStringTableID; }
    UIBackground* GetUIBackground() const { return mUIBackground; }
    unsigned long GetWidth() const;
    unsigned long GetHeight() const;
    void GetBgColor(GEColor& out) const { out = mBgColor; }
    float GetBgOpacity() const { return mBgOpacity; }
    bool GetIsBgVisible() const { return mIsBgVisible; }
    const GERectangle& GetBgRectangle() const { return mBgRectangle; }
    bool GetLeftMouseButtonDown() const;
    bool GetRightMouseButtonDown() const;
    bool GetHasMouseCapture() const;
    bool GetHasKeyboardCapture() const;
    UIManager* GetManager() const;
    // The UI manager's rasterizer, screen and sound services.
    GERasterizer* GetRasterizer() const;
    unsigned long GetScreenIndex() const;
    UISoundService* GetSoundManager() const;

    void SetAlwaysDirty(bool v) { mAlwaysDirty = v; }
    // Writes the field alone: the value is not clamped and mIsDirty is not touched, unlike a
    // change announced through SetDirty.
    void SetBorderOpacity(float v) { mBorderOpacity = v; }
    // The value is cut to 32 bits. Where unsigned long is wider, 4294967297 would be stored as 1;
    // SetStringTableID narrows in the same way.
    void SetBorderType(unsigned long v) { mBorderType = static_cast<uint32_t>(v); }
    // The overload that takes a label goes the other way and reads the text out. A derived class
    // that overrides that one hides this one by name unless it adds a using declaration.
    void SetHelpString(const UWideString& text) { mHelpString = text; }
    // Writes the help text (the string table's entry when the control has a
    // string table id, else its help string) into the label; false when the
    // control has none.
    virtual bool SetHelpString(UITextLabel* label) const;
    // Returns the stored text without looking at the string table id, which the label overload
    // puts first. The reference is good for as long as the control lives.
    const UWideString& GetHelpString() const { return mHelpString; }
    void SetIsNotAffectedByTransition(bool v) { mIsNotAffectedByTransition = v; }
    void SetRightMouseButtonControlEnabled(bool v) { mRightMouseButtonControlEnabled = v; }
    void SetStringTableID(unsigned long v) { mStringTableID = static_cast<uint32_t>(v); }
    void SetHeightBorderThickness(unsigned long v);
    void SetWidthBorderThickness(unsigned long v);
    void SetHelpTextParser(UITOParser* parser);
    void SetMouseRButtonMenuControl(UIControl* control);

    void SetTriggerEvent(unsigned long kind, UIEvent* event);
    UIEvent* GetTriggerEvent(unsigned long kind) const;
    void FireTriggerEvent(unsigned long kind);
    void SetTriggerGraphicEffect(unsigned long kind, long effectId);
    long GetTriggerGraphicEffect(unsigned long kind) const;
    void FireTriggerGraphicEffect(unsigned long kind);

    long UpdateMouse(const GE2DPoint& location);

    // Dark comes before light here and in SetBorderColors. Both have the same type, so swapped
    // arguments still compile.
    static void GetBorderColors(GEColor& dark, GEColor& light);
    static void SetBorderColors(const GEColor& dark, const GEColor& light);

    // The keys text and list controls query (scan codes; 224 either Control,
    // 225 either Shift, 226 either Alt).
    static const UIControlKey sSpaceKey, sEnterKey, sControlKey, sAltKey, sEndKey, sHomeKey, sLeftKey, sRightKey,
        sUpKey, sDownKey, sDeleteKey, sBackSpaceKey, sNumEndKey, sNumHomeKey, sNumLeftKey, sNumRightKey, sNumUpKey,
        sNumDownKey, sNumDeleteKey, sNumEnterKey, sCutKey, sCopyKey, sPasteKey, sInsertKey, sShiftKey;
    // Being static, the key queries take no control. A caller has to settle for itself whether its
    // control is the one the key is meant for, for example through GetHasKeyboardCapture.
    static bool AltKeyPressed();
    static bool ControlKeyPressed();
    static bool ShiftKeyPressed();
    static bool CopyKeyPressed();
    static bool CutKeyPressed();
    static bool PasteKeyPressed();
    // The main key held, or Num Lock off and the keypad key of that meaning held.
    static bool DeleteKeyPressed();
    static bool DownKeyPressed();
    static bool EndKeyPressed();
    static bool HomeKeyPressed();
    static bool LeftKeyPressed();
    static bool RightKeyPressed();
    static bool UpKeyPressed();
    // Enter or keypad Enter just released.
    static bool EnterKeyPressed();

protected:
    // Lets the table that builds controls reach the protected members, such as SetBgRectangle.
    // Friendship is not inherited, so it does not open the protected members that derived classes
    // add.
    friend class UIControlsTable;
    // The width border comes before the height border, while the fields are declared the other way
    // round. Both are unsigned long, so the compiler will not catch a swap.
    UIControl(unsigned long type, unsigned long id, const GERectangle& rectangle, UIForm* form, unsigned long index,
              unsigned long widthBorderThickness, unsigned long heightBorderThickness);
    void CaptureMouse();
    void CaptureKeyboard();
    UIControl* GetRegisteredControl();
    GE2DPoint GetMouseLocation() const;
    void SetBgRectangle(const GERectangle& rectangle);
    void ComputeBgRectangle();
    void AddOldRectangleDirty();

    uint32_t mDisplayMode = 1;
    // Keyed by trigger kind, so kinds without an event take no room. Look up with find: operator[]
    // would insert a null event for a missing kind. Erasing an entry does not delete the event,
    // since the map holds plain pointers.
    std::map<uint32_t, UIEvent*> mTriggerEvents;
    std::map<uint32_t, int32_t> mTriggerGraphicEffects;
    GERectangle mRectangle;
    // The Copied fields each have a live partner of the same type, with the same default where one
    // is written. The setters defined in this header, such as SetBorderType, write the live field
    // and leave the copy alone, so the two can differ.
    GERectangle mCopiedDrawRectangle;
    GEColor mBgColor{0.0f, 0.0f, 0.0f};
    float mBgOpacity = 0.0f;
    GERectangle mBgRectangle;
    GEColor mCopiedBgColor{0.0f, 0.0f, 0.0f};
    float mCopiedBgOpacity = 0.0f;
    GERectangle mCopiedBgRectangle;
    UWideString mHelpString;
    UIForm* mForm = nullptr;
    UIControl* mMouseRButtonMenuControl = nullptr;
    UIBackground* mUIBackground = nullptr;
    UITOParser* mHelpTextParser = nullptr;
    uint32_t mType = 0;
    uint32_t mBorderType = 0;
    uint32_t mCopiedBorderType = 0;
    uint32_t mIndex = 0;
    uint32_t mId = 0;
    uint32_t mDrawCount = 0;
    uint32_t mHeightBorderThickness = 0;
    uint32_t mWidthBorderThickness = 0;
    uint32_t mStringTableID = 0;
    float mBorderOpacity = 1.0f;
    float mCopiedBorderOpacity = 1.0f;
    // Starts true, so a control counts as changed before anything has been set on it. mAlwaysDirty
    // is a separate flag, and setting it does not alter this one.
    bool mIsDirty = true;
    bool mLeftMouseButtonDown = false;
    bool mRightMouseButtonDown = false;
    bool mCopiedIsBgVisible = false;
    bool mIsBgVisible = false;
    bool mAlwaysDirty = false;
    bool mEnabled = true;
    bool mIsNotAffectedByTransition = false;
    bool mRightMouseButtonControlEnabled = false;

    static GEColor sLightBorder;
    static GEColor sDarkBorder;
};
