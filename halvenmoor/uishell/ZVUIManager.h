#pragma once
// The game's UI manager: the toolkit's manager with the game's factories
// (the form catalogue), hot-key help texts, the screenshot key, the in-game
// and editor forms and the error and confirmation boxes.

#include <atomic>
#include <cstdint>
#include <map>

#include "corvane/ui/UIManager.h"
#include "halvenmoor/uishell/ZVUIPlaneModels.h"

class ZVUIEffects;
class ZVUIFError;
class ZVUIHotKeyManager;

// The screenshot key's code.
inline constexpr unsigned long kzvScreenshotKey = 66;

// Mouse-over picking and the screenshot key are both held off while set.
extern std::atomic<bool> gSuppressMouseOverPicking;

class ZVUIManager : public UIManager {
public:
    // The same arguments as the toolkit's manager; the catalogue's callbacks
    // are registered here.
    ZVUIManager(UIDisplay* display, UISoundService* sound, unsigned long numberOfSurfaces,
                unsigned long uiTextureBitDepth, UResourceFile* stringTable, unsigned long screen);
    ~ZVUIManager() override;

    UIForm* CreateForm(const UIDbDataForms& record) override;
    UIBackground* CreateUserDefinedBackground(const UIBackgroundTable& row, UIForm* form) override;
    UIControl* CreateUserDefinedControl(UIControlsTable& row) override;
    long DrawEffects() override { return 0; }
    // Paints the models the form's controls and backgrounds queued while
    // its polygons were drawn.
    long DrawOverFormPolygons(UIForm* form) override;
    // The models queued for the form being drawn (graphics thread).
    ZVUIPlaneModels& GetPlaneModels() { return mPlaneModels; }
    long CopyData() override;
    long CreateEffect(UIControl* control, unsigned long key, unsigned long index) override;
    void LoadEffect(unsigned long index) override;
    void UnloadEffect(unsigned long index) override;
    void RemoveEffect(UIControl* control, unsigned long key) override;
    void RemoveAllEffectsForControl(UIControl* control) override;
    void RemoveAllEffectsForForm(UIForm* form) override;
    void StopSpawningEffect(UIControl* control, unsigned long key) override;

    // The effects controls show (owned; null: none).
    void SetEffects(ZVUIEffects* effects);
    ZVUIEffects* GetEffects() const { return mEffects; }
    // The effect of a control and key: its instance id, or -1.
    int32_t GetControlEffect(const UIControl* control, unsigned long key) const;
    size_t GetEffectControlCount() const { return mControlEffects.size(); }
    long DrawTextA() override;
    GETexture* FindTexture(const UWideString& name, unsigned long value, const char* text) override;
    void GetHotKeyString(unsigned long group, const UWideString& name, UWideString& out) override;
    long UpdateKeyboard() override;

    // The key text of a command of the local player's civilisation: false
    // (out unchanged) without a local player or a binding in force.
    bool GetHotKeyText(const ZVUIHotKeyManager& keys, uint32_t civilisation, unsigned long group,
                       const UWideString& name, UWideString& out) const;

    // The error and confirmation boxes: made, filled and posted for pushing.
    ZVUIFError* OpenErrorForm(const UWideString& message, unsigned long alignment, void* data,
                              void (*ok)(void*), bool showOk, const UWideString* okText);
    ZVUIFError* OpenErrorFormEx(const UWideString& message, unsigned long alignment, void* data,
                                void (*yes)(void*), void (*no)(void*), const UWideString* yesText,
                                const UWideString* noText);
    ZVUIFError* OpenErrorFormEx2(const UWideString& message, unsigned long alignment, void* data,
                                 void (*yes)(void*), void (*no)(void*), const UWideString* yesText,
                                 const UWideString* noText, const UWideString* cancelText);
    ZVUIFError* OpenErrorFormTextInput(const UWideString& message, unsigned long alignment, void (*ok)(void*),
                                       bool password);
    ZVUIFError* OpenErrorFormCancelOnly(const UWideString& message, unsigned long alignment, void* data,
                                        void (*cancel)(void*), UIForm* popTarget);

    // The scenario editor's form: made once (after the queued start-up
    // tasks) and kept until DeleteEditorForm.
    void CreateEditorForm();
    void DeleteEditorForm();
    // Starts the editor's own game: a local host whose game the loading
    // path shows in the editor form (the program installs it; unset,
    // nothing starts).
    void StartEditorGame();
    static inline void (*sStartEditorGame)(ZVUIManager& manager) = nullptr;
    static inline void (*sRunStartupTasks)() = nullptr;

    // The in-game form (id 11) and the editor's form; the toolkit owns the
    // first, this manager the second.
    UIForm* mInGameForm = nullptr;
    UIForm* mEditorForm = nullptr;
    // While the editor runs its game, loads and saves pick scenario folders.
    bool mInEditor = false;
    // What the editor works on: 1 a scenario file (on entering the editor
    // and after a scenario is loaded), 0 a saved game.
    uint32_t mEditingTarget = 1;
    // The command line asked to host, join or load: kind 12 forms skip their
    // transitions and backgrounds.
    bool mStartedFromCommandLine = false;

private:
    ZVUIPlaneModels mPlaneModels;
    struct ControlEffect {
        int32_t mID = -1;
        void* mClass = nullptr;
    };
    std::map<const UIControl*, std::map<unsigned long, ControlEffect>> mControlEffects;
    ZVUIEffects* mEffects = nullptr;
    uint32_t mLastCopyTime = 0;
    bool mCopiedOnce = false;
};

extern ZVUIManager* gUIManager;

// The capture that the screenshot key asks for, from the modifier state
// (1 Shift, 2 Ctrl, 4 Alt) and whether the in-game or editor form is shown.
struct ZVScreenshotRequest {
    int32_t mMode = -1;
    bool mWithInterface = true;
};
ZVScreenshotRequest ZVChooseScreenshot(uint32_t modifiers, bool gameOrEditorForm);
// The screenshot key: posts the capture unless screenshots are switched off.
void ZVUITakeScreenshot();
// True when the calling thread holds the lock.
bool ZVIsLockOwnedByCallingThread(const class TSCriticalSection* lock);
