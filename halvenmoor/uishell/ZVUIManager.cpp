#include "halvenmoor/uishell/ZVUIManager.h"

#include "corvane/thread/TSCriticalSection.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIFormRecord.h"
#include "corvane/ui/UIInput.h"
#include "halvenmoor/hud/ZVUIHotKeyManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/shell/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIFError.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

ZVUIManager::ZVUIManager(UIDisplay* display, UISoundService* sound, unsigned long numberOfSurfaces,
                         unsigned long uiTextureBitDepth, UResourceFile* stringTable, unsigned long screen)
    : UIManager(display, sound, numberOfSurfaces, uiTextureBitDepth, stringTable, screen)
{
    ZVEnterCatalogueRows();
    for (size_t t = 0; t < kzvUIEventTableCount; ++t)
        RegisterControlEventCallback(ZVGetControlEventCallback(static_cast<ZVUIEventTable>(t)));
    RegisterFormEventCallback(&ZVCatalogueFormEvent);
}

ZVUIManager::~ZVUIManager()
{
    delete mEditorForm;
    mEditorForm = nullptr;
    mInGameForm = nullptr;
}

UIForm* ZVUIManager::CreateForm(const UIDbDataForms& record)
{
    // The form's id names its kind.
    bool entered = false;
    UIForm* form = ZVCatalogueCreateForm(*this, record.mFormId, record, entered);
    return entered ? form : UIManager::CreateForm(record);
}

UIBackground* ZVUIManager::CreateUserDefinedBackground(const UIBackgroundTable& row, UIForm* form)
{
    return ZVCatalogueCreateBackground(*this, row, form);
}

UIControl* ZVUIManager::CreateUserDefinedControl(UIControlsTable& row) { return ZVCatalogueCreateControl(*this, row); }

long ZVUIManager::DrawTextA()
{
    const long result = UIManager::DrawTextA();
    DrawEffects();
    return result;
}

GETexture* ZVUIManager::FindTexture(const UWideString&, unsigned long, const char*)
{
    // Only the in-game form draws named pictures in its texts.
    return nullptr;
}

bool ZVUIManager::GetHotKeyText(const ZVUIHotKeyManager& keys, uint32_t civilisation, unsigned long group,
                                const UWideString& name, UWideString& out) const
{
    ZVUIHKMHotKeyData key;
    const std::string entry = std::string("Global_") + static_cast<const char*>(name);
    if (!keys.GetEntryKey(civilisation, static_cast<uint32_t>(group), UWideString(entry.c_str()), key)) return false;
    out = keys.GetKeyText(key);
    return true;
}

void ZVUIManager::GetHotKeyString(unsigned long group, const UWideString& name, UWideString& out)
{
    if (gUserInterface == nullptr || gUserInterface->GetHotKeys() == nullptr) return;
    auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
    if (player == nullptr || player->GetTechTree() == nullptr) return;
    const int32_t civilisation = player->GetTechTree()->mCivilisation;
    if (civilisation < 0) return;
    GetHotKeyText(*gUserInterface->GetHotKeys(), static_cast<uint32_t>(civilisation), group, name, out);
}

long ZVUIManager::UpdateKeyboard()
{
    UIForm* current = GetCurrentForm();
    UIKeyboardDevice* keyboard = UIGetKeyboard();
    if (current != nullptr && current->GetKeyboardCaptured() == nullptr && !gSuppressMouseOverPicking &&
        keyboard != nullptr) {
        UIInputEntity* key = keyboard->GetEntity(kzvScreenshotKey);
        if (key != nullptr && key->JustPressed()) {
            ZVUITakeScreenshot();
            return 0;
        }
    }
    return UIManager::UpdateKeyboard();
}

ZVScreenshotRequest ZVChooseScreenshot(uint32_t modifiers, bool gameOrEditorForm)
{
    ZVScreenshotRequest request;
    if (!gameOrEditorForm) return request;
    switch (modifiers) {
    case 4: request = {4096, false}; break;
    case 2: request = {1024, false}; break;
    case 1: request = {-1, false}; break;
    default: break;
    }
    return request;
}

void ZVUITakeScreenshot()
{
    if (!gRegistrySettings.mAllowScreenshots || gUserInterface == nullptr) return;
    uint32_t modifiers = 0;
    if (UIKeyboardDevice* keyboard = UIGetKeyboard()) {
        // Either Shift, either Ctrl, either Alt.
        const unsigned long codes[3] = {225, 224, 226};
        for (uint32_t bit = 0; bit < 3; ++bit) {
            UIInputEntity* key = keyboard->GetEntity(codes[bit]);
            if (key != nullptr && key->GetValue() != 0) modifiers |= 1u << bit;
        }
    }
    UIForm* current = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    const bool gameForm = current != nullptr &&
                          (current == gUIManager->mInGameForm || current == gUIManager->mEditorForm);
    const ZVScreenshotRequest request = ZVChooseScreenshot(modifiers, gameForm);
    gUserInterface->PostCaptureScreen(request.mMode, request.mWithInterface, 0);
}

bool ZVIsLockOwnedByCallingThread(const TSCriticalSection* lock)
{
    return lock != nullptr && lock->GetDoesMyThreadHaveThisLocked();
}

ZVUIFError* ZVUIManager::OpenErrorForm(const UWideString& message, unsigned long alignment, void* data,
                                       void (*ok)(void*), bool showOk, const UWideString* okText)
{
    auto* box = new ZVUIFError(this);
    box->OpenOk(message, alignment, data, ok, showOk, okText);
    return box;
}

ZVUIFError* ZVUIManager::OpenErrorFormEx(const UWideString& message, unsigned long alignment, void* data,
                                         void (*yes)(void*), void (*no)(void*), const UWideString* yesText,
                                         const UWideString* noText)
{
    auto* box = new ZVUIFError(this);
    box->OpenYesNo(message, alignment, data, yes, no, yesText, noText);
    return box;
}

ZVUIFError* ZVUIManager::OpenErrorFormEx2(const UWideString& message, unsigned long alignment, void* data,
                                          void (*yes)(void*), void (*no)(void*), const UWideString* yesText,
                                          const UWideString* noText, const UWideString* cancelText)
{
    auto* box = new ZVUIFError(this);
    box->OpenYesNoCancel(message, alignment, data, yes, no, yesText, noText, cancelText);
    return box;
}

ZVUIFError* ZVUIManager::OpenErrorFormTextInput(const UWideString& message, unsigned long alignment,
                                                void (*ok)(void*), bool password)
{
    auto* box = new ZVUIFError(this);
    box->OpenTextInput(message, alignment, ok, password);
    return box;
}

ZVUIFError* ZVUIManager::OpenErrorFormCancelOnly(const UWideString& message, unsigned long alignment, void* data,
                                                 void (*cancel)(void*), UIForm* popTarget)
{
    auto* box = new ZVUIFError(this);
    box->OpenCancelOnly(message, alignment, data, cancel, popTarget);
    return box;
}
