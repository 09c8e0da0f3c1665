#pragma once
// The root of the user-interface toolkit: the forms, the stack of open
// forms and the visible ones, the fonts by index, the queue of events to
// trigger and the form operations deferred behind a closing transition.
// The main thread feeds it input and changes screens; the drawing thread
// copies what to draw under the UI lock and draws from the copies.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIInput.h"
#include "corvane/util/UWideString.h"

class FSFileSpec;
class FSPath;
class GERasterizer;
class GEBitmap;
class GETexture;
class TSCriticalSection;
class UIBackground;
class UIBackgroundTable;
class UIControl;
class UIControlsTable;
struct UICDatabase;
class UIDisplay;
class UIEntity;
class UIEvent;
class UIFont;
struct UIDbDataForms;
class UIForm;
class UIInputEntity;
class UResourceFile;

// The sound services the toolkit uses for menu music.
class UISoundService {
public:
    virtual ~UISoundService() = default;
    // A handle, or 0xFFFFFFFF when the sound cannot be loaded.
    virtual uint32_t Load(const UWideString& name) = 0;
    virtual void Unload(uint32_t handle) = 0;
    // An instance id (non-zero) of the sound playing in a loop.
    virtual uint32_t PlayLooping(uint32_t handle, float volume) = 0;
    virtual void Stop(uint32_t instance) = 0;
    virtual void SetVolume(uint32_t instance, float volume) = 0;
};

class UIManager {
public:
    struct UIMEventToTrigger {
        UIEvent* mEvent = nullptr;
        UIForm* mForm = nullptr;
        UIEntity* mEntity = nullptr;
    };
    struct UIMFormToOpen {
        uint32_t mKind = 0; // 1 push, 2 pop, 4 swap
        UIForm* mForm = nullptr;
        bool mAnimate = false;
    };
    using FormEventFactory = UIEvent* (*)(UIManager*, unsigned long);
    using ControlEventFactory = UIEvent* (*)(UIForm*, unsigned long);

    UIManager(UIDisplay* display, UISoundService* sound, unsigned long numberOfSurfaces,
              unsigned long uiTextureBitDepth, UResourceFile* stringTable, unsigned long screen);
    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;
    virtual ~UIManager();

    // Overridable slots.
    virtual long CreateEffect(UIControl*, unsigned long, unsigned long) { return -1; }
    virtual long CopyData();
    virtual UIBackground* CreateUserDefinedBackground(const UIBackgroundTable&, UIForm*) { return nullptr; }
    // Builds a controls-table record of a kind of 1000 or above (the
    // program's own controls); null builds none. During the call the entry's
    // GetFont and border getters give the values chosen for the control.
    virtual UIControl* CreateUserDefinedControl(UIControlsTable&) { return nullptr; }
    // The texture an inline picture of a text names; the toolkit knows none.
    virtual GETexture* FindTexture(const UWideString&, unsigned long, const char*) { return nullptr; }
    virtual long DrawEffects() { return 0; }
    virtual long DrawPolygons();
    // Called by DrawPolygons after each form's polygons, under the draw
    // lock: what the program draws over a form (its 3-D models).
    virtual long DrawOverFormPolygons(UIForm*) { return 0; }
    virtual long DrawTextA();
    virtual void GetHotKeyString(unsigned long, const UWideString&, UWideString&) {}
    virtual void LoadEffect(unsigned long) {}
    virtual void LoadSound(unsigned long) {}
    virtual void RemoveEffect(UIControl*, unsigned long) {}
    virtual void RemoveAllEffectsForControl(UIControl*) {}
    virtual void RemoveAllEffectsForForm(UIForm*) {}
    virtual void StopSpawningEffect(UIControl*, unsigned long) {}
    virtual void PlayOneShotSoundFromDatabaseIndex(long) {}
    virtual void UnloadEffect(unsigned long) {}
    virtual void UnloadSound(unsigned long) {}
    virtual long UpdateUI(const GE2DPoint& mouseLocation);
    virtual long UpdateKeyboard();
    virtual long UpdateMouse(const GE2DPoint& mouseLocation);

    // Media and accessors.
    void ChangeDisplay(UIDisplay* display, unsigned long screen);
    // The display draws through another rasterizer or screen; nothing is reloaded.
    void ChangeRasterizer(GERasterizer* rasterizer, unsigned long screen);
    UIDisplay* GetDisplay() const { return mDisplay; }
    // The rasterizer the display draws through, or null.
    GERasterizer* GetRasterizer() const;
    UISoundService* GetSoundManager() const { return mSound; }
    UResourceFile* GetStringTable() const { return mStringTable; }
    unsigned long GetScreen() const { return mScreen; }
    unsigned long GetNumberOfSurfaces() const { return mNumberOfSurfaces; }
    unsigned long GetUITextureBitDepth() const { return mUITextureBitDepth; }
    bool GetAllowTransition() const { return mAllowTransition; }
    bool GetRedrawAll() const { return mRedrawAll; }
    bool GetForceUIUpdate() const { return mForceUpdate; }
    unsigned long GetWindowWidth() const;
    unsigned long GetWindowHeight() const;
    // Loads the six UI tables found on the path, in this order: fonts,
    // forms, backgrounds, controls, control events, form events. A missing
    // table, or a failed font, form or background table, ends the load with
    // its result; the last three are loaded whatever their readers say.
    long LoadDatabase(FSPath* path, const UWideString& prefix);
    // The same with one folder as the path.
    long LoadDatabase(const FSFileSpec& folder, const UWideString& prefix);
    // Deletes every controls-table, background-table and font-table entry.
    static void RemoveDatabase();
    // Gives the controls-table record to every form of the form id.
    void AddDatabaseControl(const UICDatabase& entry, unsigned long formId);

    void SetNumberOfFonts(unsigned long count);
    void SetFont(unsigned long index, UIFont* font);
    UIFont* GetFont(unsigned long index) const { return index < mFonts.size() ? mFonts[index] : nullptr; }

    // Forms.
    void AddForm(UIForm* form);
    // Builds one form of the forms table; a program's manager may build its
    // own form classes for some ids. Null makes no form.
    virtual UIForm* CreateForm(const UIDbDataForms& record);
    UIForm* GetFormByID(unsigned long id) const;
    UIForm* GetFormObject(unsigned long index) const { return index < mForms.size() ? mForms[index] : nullptr; }
    unsigned long GetFormArraySize() const { return static_cast<unsigned long>(mForms.size()); }
    UIForm* CreateNewFormFromID(unsigned long id) const;
    long Push(UIForm* form, bool animate);
    long Pop(bool animate);
    long PopTo(UIForm* form, bool animate);
    long PopAll();
    long SwapForm(UIForm* form, bool animate);
    // Marks the end of a closing transition; the operations behind it run
    // at the start of the next UpdateUI.
    void FinishedCloseTransition();
    bool GetCloseTransitionEnded() const { return mCloseTransitionEnded; }
    UIForm* GetCurrentForm() const { return mFormStack.empty() ? nullptr : mFormStack.back(); }
    unsigned long GetFormCount() const { return static_cast<unsigned long>(mFormStack.size()); }
    unsigned long GetVisibleFormCount() const { return static_cast<unsigned long>(mVisibleForms.size()); }
    bool IsFormOnStack(const UIForm* form) const;
    bool IsFormVisible(const UIForm* form) const;
    const std::vector<UIForm*>& GetFormStack() const { return mFormStack; }
    const std::vector<UIForm*>& GetVisibleForms() const { return mVisibleForms; }
    const std::vector<UIMFormToOpen>& GetPendingFormOperations() const { return mPending; }
    void RelayoutAllForms();
    void ResetClippedForms();
    void AddDirtyRectangle(const GERectangle& rectangle, UIForm* form);
    void RedrawAll();
    void ForceUIUpdate() { mForceUpdate = true; }

    // Backgrounds of the background table (records of form id 1 belong to
    // no form). A record the toolkit cannot build is reported and skipped.
    UIBackground* CreateBackground(const UIBackgroundTable* record, UIForm* form);
    void CreateBackgroundsForForm(UIForm* form);
    void CreateBackgrounds();

    // Events.
    void RegisterFormEventCallback(FormEventFactory factory) { mFormEventFactories.push_back(factory); }
    void RegisterControlEventCallback(ControlEventFactory factory) { mControlEventFactories.push_back(factory); }
    UIEvent* CreateFormEvent(unsigned long eventId);
    UIEvent* CreateControlEvent(UIForm* form, unsigned long eventId);
    void AddEventToTrigger(UIEvent* event, UIForm* form, UIEntity* entity);
    void ProcessAllEventsForForm(UIForm* form);
    void RemoveAllEventsForForm(UIForm* form);
    size_t GetEventsToTriggerCount() const { return mEventsToTrigger.size(); }

    // Input.
    long UpdateTranslatedKey(const char* text, short value);
    static long GetMouseWheelScrollAmount();
    // The mouse inputs as the controls read them (resolved at each use).
    static const UIMouseInput sLMouseButton, sRMouseButton, sMouseWheel;
    static UIInputEntity* GetLMouseButton();
    static UIInputEntity* GetRMouseButton();
    static UIInputEntity* GetMouseWheel();
    static bool GetMouseLeftHanded() { return sMouseLeftHanded; }
    static void SetMouseLeftHanded(bool leftHanded) { sMouseLeftHanded = leftHanded; }

    // Locks.
    void LockUIForCopyData();
    void UnlockUIForCopyData();
    bool GetDoesMyThreadHaveThisLocked() const;
    // The draw lock (recursive): the drawing thread holds it through a
    // frame's forms, Push and Pop while forms open and close; a background
    // that changes what it draws at another time takes it.
    void LockDraw();
    void UnlockDraw();
    bool GetDoesMyThreadHoldTheDrawLock() const;

    // IME: forwarded to the current form. The candidate window is optional.
    void AddIMEResultString(const UWideString& text);
    long ChangeIMECompositionString(const UWideString& a, const UWideString& b, unsigned long n);
    long CloseIMECompositionString();
    long OpenIMECompositionString();
    // A candidate window is a drawing of the program's; without one the
    // candidate operations only keep the open flag.
    class CandidateWindow {
    public:
        virtual ~CandidateWindow() = default;
        virtual void OpenCandidateWindow(const GERectangle& window, const GERectangle& control) = 0;
        virtual void SetCandidateList(const void* list, float left) = 0;
        virtual void CloseCandidateWindow() = 0;
        virtual long CopyData() { return 0; }
        virtual long DrawPolygons() { return 0; }
        virtual long DrawTextA() { return 0; }
        // Where the copied window lies on the screen, or none.
        virtual const GERectangle* GetCopiedArea() const { return nullptr; }
    };
    void SetCandidateWindow(CandidateWindow* window);
    // Makes the manager's own candidate window on that font (0.2 of the
    // window's height, 0.35 of its width) and puts it in use.
    CandidateWindow* CreateIMECandidateWindow(UIFont* font);
    CandidateWindow* GetCandidateWindow() const { return mCandidateWindow; }
    bool GetDrawCandidateWindow() const { return mDrawCandidateWindow; }
    bool GetCandidateWindowOpen() const { return mCandidateWindowOpen; }
    long OpenIMECandidateWindow();
    // style bit 1 with at most one candidate hides the window.
    long ChangeIMECandidateWindow(uint32_t style, uint32_t count, const void* list);
    long CloseIMECandidateWindow();

    // Music.
    void StartMusic(const UWideString& name);
    void StopMusic();
    void SetMusicVolume(float volume);
    const UWideString& GetMusicName() const { return mMusicName; }
    bool GetMusicPlaying() const { return mMusicInstance != 0; }

    const std::vector<UIForm*>& GetDrawList() const { return mDrawList; }

    // The built-in control pictures: cells of the texture "textures\UIControls"
    // (pixel rectangles; the display cuts them out when it draws them).
    enum ControlBitmap : uint32_t {
        kAlphaSortUp, kAlphaSortDown, kSBDownNormal, kSBDownPressed, kSBLeftNormal, kSBLeftPressed, kSBRightNormal,
        kSBRightPressed, kSBUpNormal, kSBUpPressed, kDragBar, kCheckOff, kCheckDownOff, kCheckOn, kCheckDownOn,
        kCheckNot, kCheckDownNot, kRadioOff, kRadioDownOff, kRadioOn, kRadioDownOn, kControlBitmapCount
    };
    static const char* GetControlTextureName() { return "textures\\UIControls"; }
    static GERectangle GetControlBitmapRect(ControlBitmap which);
    void GetCheckDownOffTextureRect(GERectangle& out) const { out = GetControlBitmapRect(kCheckDownOff); }
    void GetCheckDownOnTextureRect(GERectangle& out) const { out = GetControlBitmapRect(kCheckDownOn); }
    // The bitmaps of those cells on the control texture (one reference each,
    // held by the manager). Without the texture they are made without one.
    GEBitmap* GetControlBitmap(ControlBitmap which) const
    {
        return which < kControlBitmapCount ? mControlBitmaps[which] : nullptr;
    }
    GETexture* GetControlTexture() const { return mControlTexture; }
    GEBitmap* GetAlphaSortUpBitmap() const { return mControlBitmaps[kAlphaSortUp]; }
    GEBitmap* GetAlphaSortDownBitmap() const { return mControlBitmaps[kAlphaSortDown]; }
    GEBitmap* GetSBBitmapDownNormal() const { return mControlBitmaps[kSBDownNormal]; }
    GEBitmap* GetSBBitmapDownPressed() const { return mControlBitmaps[kSBDownPressed]; }
    GEBitmap* GetSBBitmapLeftNormal() const { return mControlBitmaps[kSBLeftNormal]; }
    GEBitmap* GetSBBitmapLeftPressed() const { return mControlBitmaps[kSBLeftPressed]; }
    GEBitmap* GetSBBitmapRightNormal() const { return mControlBitmaps[kSBRightNormal]; }
    GEBitmap* GetSBBitmapRightPressed() const { return mControlBitmaps[kSBRightPressed]; }
    GEBitmap* GetSBBitmapUpNormal() const { return mControlBitmaps[kSBUpNormal]; }
    GEBitmap* GetSBBitmapUpPressed() const { return mControlBitmaps[kSBUpPressed]; }
    GEBitmap* GetDragBarBitmap() const { return mControlBitmaps[kDragBar]; }
    GEBitmap* GetCheckOff() const { return mControlBitmaps[kCheckOff]; }
    GEBitmap* GetCheckDownOff() const { return mControlBitmaps[kCheckDownOff]; }
    GEBitmap* GetCheckOn() const { return mControlBitmaps[kCheckOn]; }
    GEBitmap* GetCheckDownOn() const { return mControlBitmaps[kCheckDownOn]; }
    GEBitmap* GetCheckNot() const { return mControlBitmaps[kCheckNot]; }
    GEBitmap* GetCheckDownNot() const { return mControlBitmaps[kCheckDownNot]; }
    GEBitmap* GetRadioOff() const { return mControlBitmaps[kRadioOff]; }
    GEBitmap* GetRadioDownOff() const { return mControlBitmaps[kRadioDownOff]; }
    GEBitmap* GetRadioOn() const { return mControlBitmaps[kRadioOn]; }
    GEBitmap* GetRadioDownOn() const { return mControlBitmaps[kRadioDownOn]; }
    // A new bitmap (count 1, the caller's) on the source's texture with its
    // texture coordinates, scaled for a control of the rectangle's size.
    static GEBitmap* CreateBitmapForScaledControl(GEBitmap* source, const GERectangle& rectangle);

private:
    void PushAfterTransition(UIForm* form);
    void RunOperationsAfterTransition();
    void PopAfterTransition();
    long SwapFormAfterTransition(UIForm* form);
    bool WillRunCloseTransition(UIForm* form, bool animate) const;
    void RemoveClippedForms(size_t index);
    void AddClippedForms(size_t index);
    size_t AddToVisibleForms(UIForm* form);
    void EnterBoth();
    void LeaveBoth();
    void ReleaseMusicInstance();
    void RefreshInputDevices();
    void CreateControlBitmaps();
    void ReleaseControlBitmaps();

    TSCriticalSection* mCriticalSection = nullptr;
    TSCriticalSection* mDrawCriticalSection = nullptr;
    GEBitmap* mControlBitmaps[kControlBitmapCount] = {};
    GETexture* mControlTexture = nullptr;
    std::vector<FormEventFactory> mFormEventFactories;
    std::vector<ControlEventFactory> mControlEventFactories;
    std::vector<UIForm*> mFormStack;
    std::vector<UIForm*> mForms;
    std::vector<UIForm*> mVisibleForms;
    std::deque<UIMEventToTrigger> mEventsToTrigger;
    std::vector<UIForm*> mDrawList;
    std::vector<UIFont*> mFonts;
    std::vector<UIMFormToOpen> mPending;
    UWideString mMusicName;
    UIDisplay* mDisplay = nullptr;
    UISoundService* mSound = nullptr;
    UResourceFile* mStringTable = nullptr;
    CandidateWindow* mCandidateWindow = nullptr;
    std::unique_ptr<CandidateWindow> mOwnedCandidateWindow;
    uint32_t mMusicHandle = 0xFFFFFFFFu;
    uint32_t mMusicInstance = 0;
    float mMusicVolume = 1.0f;
    uint32_t mNumberOfSurfaces = 0;
    uint32_t mScreen = 0;
    uint32_t mUITextureBitDepth = 0;
    bool mCandidateWindowOpen = false;
    bool mDrawCandidateWindow = false;
    bool mStopMusicRequest = false;
    bool mStartMusicRequest = false;
    bool mForceUpdate = false;
    bool mRedrawAll = false;
    bool mAllowTransition = true;
    bool mRunningPending = false;
    bool mCloseTransitionEnded = false;
    // Views over the input system's keyboard and mouse, made and installed
    // when the program has installed none of its own.
    std::unique_ptr<UIKeyboardDevice> mOwnKeyboard;
    std::unique_ptr<UIMouseDevice> mOwnMouse;
    const void* mOwnKeyboardSource = nullptr;
    const void* mOwnMouseSource = nullptr;

    static bool sMouseLeftHanded;
};
