/*
 * Ties the toolkit's UI manager to the game: the factory overrides look kinds up in the form
 * catalogue, and the constructor registers the catalogue's event callbacks. Effects on controls
 * sit in a map from control to key to instance id and class, where an entry stands for one
 * reference and one media load of its class that removal gives back. CopyData advances the effects
 * by the elapsed time before the toolkit's own copy. UpdateKeyboard looks for the screenshot key
 * before the toolkit handles the keyboard.
 */
#include "halvenmoor/uishell/ZVUIManager.h"

#include <algorithm>

#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIFormRecord.h"
#include "corvane/ui/UIInput.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/hud/ZVUIHotKeyManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIEffects.h"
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
    // A table added to ZVUIEventTable is registered only if kzvUIEventTableCount grows with it.
    for (size_t t = 0; t < kzvUIEventTableCount; ++t)
        RegisterControlEventCallback(ZVGetControlEventCallback(static_cast<ZVUIEventTable>(t)));
    RegisterFormEventCallback(&ZVCatalogueFormEvent);
}

void ZVUIManager::CreateEditorForm()
{
    // The start-up tasks run on every call, even when the form already exists; only the form is
    // made once.
    if (sRunStartupTasks != nullptr) sRunStartupTasks();
    if (mEditorForm == nullptr) mEditorForm = new ZVUIFScenarioEditor(this);
}

void ZVUIManager::DeleteEditorForm()
{
    delete mEditorForm;
    // Cleared so that a later CreateEditorForm builds a new form.
    mEditorForm = nullptr;
}

void ZVUIManager::StartEditorGame()
{
    // Both members are set before the hook runs, so the installed function already finds the
    // manager in editor mode.
    mInEditor = true;
    mEditingTarget = 1;
    if (sStartEditorGame != nullptr) sStartEditorGame(*this);
}

// The control effects go first, because giving back their classes and media needs mEffects, which
// is deleted next. Each pass of the loop erases the first control's entry, so it ends with an
// empty map. mInGameForm is only cleared, as it is not owned here.
ZVUIManager::~ZVUIManager()
{
    while (!mControlEffects.empty()) RemoveAllEffectsForControl(const_cast<UIControl*>(mControlEffects.begin()->first));
    delete mEffects;
    delete mEditorForm;
    mEditorForm = nullptr;
    mInGameForm = nullptr;
}

UIForm* ZVUIManager::CreateForm(const UIDbDataForms& record)
{
    // The form's id names its kind.
    bool entered = false;
    UIForm* form = ZVCatalogueCreateForm(*this, record.mFormId, record, entered);
    // With entered set the catalogue's result stands, even a null one; otherwise the toolkit makes
    // the form.
    return entered ? form : UIManager::CreateForm(record);
}

UIBackground* ZVUIManager::CreateUserDefinedBackground(const UIBackgroundTable& row, UIForm* form)
{
    return ZVCatalogueCreateBackground(*this, row, form);
}

UIControl* ZVUIManager::CreateUserDefinedControl(UIControlsTable& row) { return ZVCatalogueCreateControl(*this, row); }

long ZVUIManager::DrawOverFormPolygons(UIForm*)
{
    mPlaneModels.Draw(GetRasterizer(), GetScreen(), static_cast<float>(GetWindowWidth()),
                      static_cast<float>(GetWindowHeight()));
    return 0;
}

long ZVUIManager::DrawTextA()
{
    // DrawEffects does nothing in this class; an override in a derived class runs after the texts.
    // The result returned is that of the text pass alone.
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
    // Entries are looked up under a prefixed name: the name "Stop" asks for "Global_Stop".
    const std::string entry = std::string("Global_") + static_cast<const char*>(name);
    if (!keys.GetEntryKey(civilisation, static_cast<uint32_t>(group), UWideString(entry.c_str()), key)) return false;
    out = keys.GetKeyText(key);
    return true;
}

// Finds the hot keys and the local player's civilisation, then leaves the lookup to GetHotKeyText.
// Nothing reports a failure: every early return, and a failed lookup, leaves out as the caller
// passed it.
void ZVUIManager::GetHotKeyString(unsigned long group, const UWideString& name, UWideString& out)
{
    if (gUserInterface == nullptr || gUserInterface->GetHotKeys() == nullptr) return;
    auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
    if (player == nullptr || player->GetTechTree() == nullptr) return;
    const int32_t civilisation = player->GetTechTree()->mCivilisation;
    // A negative civilisation must stop here: cast to uint32_t below, -1 would become 4294967295.
    if (civilisation < 0) return;
    GetHotKeyText(*gUserInterface->GetHotKeys(), static_cast<uint32_t>(civilisation), group, name, out);
}

long ZVUIManager::UpdateKeyboard()
{
    UIForm* current = GetCurrentForm();
    UIKeyboardDevice* keyboard = UIGetKeyboard();
    // The key is looked at only while a form is current and nothing in it has captured the
    // keyboard; otherwise the press goes to the toolkit like any other.
    if (current != nullptr && current->GetKeyboardCaptured() == nullptr && !gSuppressMouseOverPicking &&
        keyboard != nullptr) {
        UIInputEntity* key = keyboard->GetEntity(kzvScreenshotKey);
        if (key != nullptr && key->JustPressed()) {
            ZVUITakeScreenshot();
            // Returning here skips the toolkit's keyboard pass for this update, so the press does
            // not also act as form input.
            return 0;
        }
    }
    return UIManager::UpdateKeyboard();
}

ZVScreenshotRequest ZVChooseScreenshot(uint32_t modifiers, bool gameOrEditorForm)
{
    ZVScreenshotRequest request;
    if (!gameOrEditorForm) return request;
    // The match is exact, so combinations fall to the default: 1 gives {-1, false}, while 3 (Shift
    // and Ctrl) matches no case and keeps {-1, true}, the same request as no modifier at all.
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
        // The position in codes is the bit number: 225 sets 1, 224 sets 2 and 226 sets 4, the
        // values ZVChooseScreenshot switches on.
        for (uint32_t bit = 0; bit < 3; ++bit) {
            UIInputEntity* key = keyboard->GetEntity(codes[bit]);
            if (key != nullptr && key->GetValue() != 0) modifiers |= 1u << bit;
        }
    }
    UIForm* current = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    // The test for null also covers a missing manager, since current is null then and gUIManager
    // is not read.
    const bool gameForm = current != nullptr &&
                          (current == gUIManager->mInGameForm || current == gUIManager->mEditorForm);
    const ZVScreenshotRequest request = ZVChooseScreenshot(modifiers, gameForm);
    gUserInterface->PostCaptureScreen(request.mMode, request.mWithInterface, 0);
}

bool ZVIsLockOwnedByCallingThread(const TSCriticalSection* lock)
{
    return lock != nullptr && lock->GetDoesMyThreadHaveThisLocked();
}

// Like the other box openers below, this makes a new box on each call and keeps no pointer to it
// in the manager, so two calls give two boxes.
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

// ---- effects on controls ------------------------------------------------------

void ZVUIManager::SetEffects(ZVUIEffects* effects)
{
    // Setting the same object again must end here: going on would delete it and then keep its
    // pointer.
    if (effects == mEffects) return;
    while (!mControlEffects.empty()) RemoveAllEffectsForControl(const_cast<UIControl*>(mControlEffects.begin()->first));
    // The ids and classes in the map came from the old object, so the loop above has to empty the
    // map while that object still exists.
    delete mEffects;
    mEffects = effects;
}

int32_t ZVUIManager::GetControlEffect(const UIControl* control, unsigned long key) const
{
    auto found = mControlEffects.find(control);
    if (found == mControlEffects.end()) return -1;
    auto entry = found->second.find(key);
    return entry == found->second.end() ? -1 : entry->second.mID;
}

long ZVUIManager::CopyData()
{
    const uint32_t now = TMGetTime();
    // The first pass has no earlier time and advances by 0. The unsigned difference stays right
    // when the clock wraps: 5 - 4294967290 gives 11.
    const uint32_t elapsed = mCopiedOnce ? now - mLastCopyTime : 0;
    mCopiedOnce = true;
    // The time is kept even without an effects object, so one that is set later does not begin
    // with a long jump.
    mLastCopyTime = now;
    if (mEffects != nullptr) {
        mEffects->Update(elapsed);
        if (mEffects->CopyData()) RedrawAll();
    }
    return UIManager::CopyData();
}

// Shows the effect with this index on the control under key. A key already in use keeps its
// instance id and only changes class. The result is the id, -1 when the effects object, the
// control or the class is missing, or the value below 1 that CreateOwnedEffect gave.
long ZVUIManager::CreateEffect(UIControl* control, unsigned long key, unsigned long index)
{
    if (mEffects == nullptr || control == nullptr) return -1;
    ZVUIEffects::Class effect = mEffects->FindEffect(static_cast<uint32_t>(index));
    if (effect == nullptr) return -1;
    // The new class is referenced and loaded before an old one is given back further down, so
    // restarting with the same class never lets go of it in between.
    mEffects->Reference(effect);
    mEffects->LoadMedia(effect);
    // The control's middle, from the screen's middle, y upwards.
    const GERectangle& r = control->GetRectangle();
    const float width = static_cast<float>(GetWindowWidth());
    const float height = static_cast<float>(GetWindowHeight());
    const float left = static_cast<float>(r.GetLeft()), right = static_cast<float>(r.GetRight());
    const float top = static_cast<float>(r.GetTop()), bottom = static_cast<float>(r.GetBottom());
    // In a window of 800 by 600, a control from 100 to 200 across and 50 to 90 down gives the
    // point (-250, 230) and, from its shorter side, the radius 20.
    const GE3DPoint at((left + right) / 2.0f - width / 2.0f, height / 2.0f - (top + bottom) / 2.0f, 0.0f);
    const float radius = std::min(right - left, bottom - top) / 2.0f;
    // This makes an empty inner map for a control seen for the first time; the failure path below
    // erases it again, so that GetEffectControlCount counts only controls that have an effect.
    auto& effects = mControlEffects[control];
    auto existing = effects.find(key);
    if (existing != effects.end()) {
        mEffects->UnloadMedia(existing->second.mClass);
        mEffects->Release(existing->second.mClass);
        mEffects->RestartEffect(existing->second.mID, effect, at, radius, 1.0f, control->GetForm());
        existing->second.mClass = effect;
        return existing->second.mID;
    }
    const int32_t id = mEffects->CreateOwnedEffect(effect, at, radius, 1.0f, control->GetForm());
    if (id < 1) {
        // Nothing was made: the class and its media are not kept.
        mEffects->UnloadMedia(effect);
        mEffects->Release(effect);
        if (effects.empty()) mControlEffects.erase(control);
        return id;
    }
    effects[key] = {id, effect};
    return id;
}

// Takes a reference and a media load that belong to no control, so nothing in the map gives them
// back: each call needs its own UnloadEffect with the same index.
void ZVUIManager::LoadEffect(unsigned long index)
{
    if (mEffects == nullptr) return;
    if (ZVUIEffects::Class effect = mEffects->FindEffect(static_cast<uint32_t>(index))) {
        mEffects->Reference(effect);
        mEffects->LoadMedia(effect);
    }
}

void ZVUIManager::UnloadEffect(unsigned long index)
{
    if (mEffects == nullptr) return;
    if (ZVUIEffects::Class effect = mEffects->FindEffect(static_cast<uint32_t>(index))) {
        // The media go before the reference, so the class is still held while they are unloaded.
        mEffects->UnloadMedia(effect);
        mEffects->Release(effect);
    }
}

void ZVUIManager::RemoveEffect(UIControl* control, unsigned long key)
{
    auto found = mControlEffects.find(control);
    if (found == mControlEffects.end() || mEffects == nullptr) return;
    auto entry = found->second.find(key);
    if (entry == found->second.end()) return;
    // The instance is removed first, while its class and media are still held for it.
    mEffects->RemoveEffect(entry->second.mID);
    mEffects->UnloadMedia(entry->second.mClass);
    mEffects->Release(entry->second.mClass);
    found->second.erase(entry);
    // A control without effects keeps no entry, and RemoveAllEffectsForControl relies on this to
    // end its loop.
    if (found->second.empty()) mControlEffects.erase(found);
}

void ZVUIManager::RemoveAllEffectsForControl(UIControl* control)
{
    for (;;) {
        // The entry is looked up again on every pass, because RemoveEffect erases it together with
        // the last effect and an iterator kept across that call would dangle.
        auto found = mControlEffects.find(control);
        if (found == mControlEffects.end()) return;
        // Without an effects object RemoveEffect returns before it erases anything, so the entry
        // is dropped here; otherwise the loop would not end.
        if (found->second.empty() || mEffects == nullptr) {
            mControlEffects.erase(found);
            return;
        }
        RemoveEffect(control, found->second.begin()->first);
    }
}

void ZVUIManager::RemoveAllEffectsForForm(UIForm* form)
{
    if (form == nullptr) return;
    for (unsigned long i = 0; i < form->GetControlCount(); ++i)
        if (UIControl* control = form->GetControl(i)) RemoveAllEffectsForControl(control);
}

void ZVUIManager::StopSpawningEffect(UIControl* control, unsigned long key)
{
    const int32_t id = GetControlEffect(control, key);
    // The entry stays in the map with its class and media held until the effect is removed.
    if (id != -1 && mEffects != nullptr) mEffects->StopSpawning(id);
}
