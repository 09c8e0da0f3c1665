/*
 * Switches a list of borrowed entity pointers on and off as one unit. Disabling hides displayed
 * controls and releases what they hold on the form, while enabling marks controls dirty and leaves
 * showing them to other code. Hot keys are switched directly both ways.
 */
#include "corvane/ui/UIEntityGroup.h"

#include <algorithm>

#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIHotKey.h"
#include "corvane/ui/UIManager.h"

long UIEntityGroup::AddEntity(UIEntity* entity)
{
    mEntities.push_back(entity);
    return 0;
}

// Erases the first matching pointer and does not delete the entity. An entity added twice stays in
// once; 3 means it was not found.
long UIEntityGroup::RemoveEntity(UIEntity* entity)
{
    auto it = std::find(mEntities.begin(), mEntities.end(), entity);
    if (it == mEntities.end()) return 3;
    mEntities.erase(it);
    return 0;
}

void UIEntityGroup::Disable()
{
    // Set before the loop, so code called from it already sees the group as disabled.
    mDisabled = 1;
    for (size_t n = mEntities.size(); n-- > 0;) {
        UIEntity* entity = mEntities[n];
        if (entity == nullptr) continue;
        if (entity->GetEntityType() == 1) {
            auto* control = static_cast<UIControl*>(entity);
            UIForm* form = control->GetForm();
            if (form == nullptr) continue;
            UIManager* manager = form->GetManager();
            // Screen work is needed only for a displayed control on the manager's current form;
            // the tab stop and keyboard below are handled regardless.
            if (control->GetDisplayMode() == 1 && manager != nullptr && manager->GetCurrentForm() == form) {
                manager->AddDirtyRectangle(control->GetRectangle(), form);
                control->HideControl();
                control->SetDirty(true);
            }
            if (form->GetTabbingOn() && form->GetTabStop() == control->GetIndex()) form->Tab();
            // A hidden control takes no more keys: an edit box that held
            // the keyboard would keep what is typed after its page is left
            // (and the form's hot keys with it).
            if (control->GetHasKeyboardCapture()) control->ReleaseCapturedKeyboard();
        } else {
            static_cast<UIHotKey*>(entity)->SetEnabled(false);
        }
    }
}

void UIEntityGroup::Enable()
{
    mDisabled = 0;
    for (size_t n = mEntities.size(); n-- > 0;) {
        UIEntity* entity = mEntities[n];
        if (entity == nullptr) continue;
        if (entity->GetEntityType() == 1)
            static_cast<UIControl*>(entity)->SetDirty(true);
        else
            static_cast<UIHotKey*>(entity)->SetEnabled(true);
    }
}
