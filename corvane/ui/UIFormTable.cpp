// Forms built from the forms table.
#include <cctype>

#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIFormRecord.h"
#include "corvane/ui/UILayoutUtility.h"
#include "corvane/ui/UIManager.h"

namespace {
// Skip messages of the latest table read; UIGetLastFormTableSkips hands out a reference, so its
// contents change with the next Create.
std::vector<std::string> gFormTableSkips;
}

const std::vector<std::string>& UIGetLastFormTableSkips() { return gFormTableSkips; }

void UIForm::ApplyFormRecord(const UIDbDataForms& r)
{
    std::string music = r.mMusic;
    // std::tolower is undefined for negative values other than EOF, hence the cast through
    // unsigned char.
    for (char& c : music) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    SetMusicFileName(UWideString(music.c_str()));
    UILayoutUtility layout;
    layout.SetLeft(r.mLeftType, r.mLayoutLeft);
    layout.SetRight(r.mRightType, r.mLayoutRight);
    layout.SetTop(r.mTopType, r.mLayoutTop);
    layout.SetBottom(r.mBottomType, r.mLayoutBottom);
    SetLayout(layout);
    SetFormDesignedWidth(r.mDesignedWidth);
    SetFormDesignedHeight(r.mDesignedHeight);
    // A stored delay of 0 becomes 1.
    SetHelpTextTimeDelay(r.mHelpDelay == 0 ? 1 : r.mHelpDelay);
    SetDefaultControlID(r.mDefaultControl);
    SetTransitionDuration(r.mTransitionDuration);
    // The transitions are made before the sounds are set, so making them
    // plays nothing.
    SetSounds(-1, -1);
    SetOpenTransition(CreateTransition(r.mOpenTransition));
    SetClosedTransition(CreateTransition(r.mCloseTransition));
    SetSounds(r.mOpenSound, r.mCloseSound);
    SetTabStartIndex(r.mTabStart);
    SetCreateNewFormOnOpen(r.mCreateNewForm);
    SetTabbing(r.mTabbing);
    SetUseToolTips(r.mUseToolTips);
    SetToolTipShadowEnable(r.mUseToolTips);
    SetUseExclusiveCoords(r.mExclusiveCoordinates);
}

// Builds a form for each usable record and adds it to the manager. When reading fails part-way,
// the records before the failure still become forms and the failure is returned.
long UIForm::Create(FSFileSpec& file, UIManager* manager)
{
    std::vector<UIDbDataForms> records;
    gFormTableSkips.clear();
    const long r = UIReadFormsTable(file, records, gFormTableSkips);
    // Without a manager the table is still read and its skips recorded, but no form is built.
    if (manager == nullptr) return r;
    for (const UIDbDataForms& record : records) {
        UIForm* form = manager->CreateForm(record);
        if (form == nullptr) continue;
        manager->AddForm(form);
        if (UIEntityGroup* group = form->GetEntityGroup(0)) group->Enable();
    }
    return r;
}

UIForm* UIManager::CreateForm(const UIDbDataForms& record)
{
    // The effective count is at least 1, which gives Create a group 0 to enable.
    auto* form = new UIForm(record.mControlCount, record.GetEffectiveGroupCount(), this, record.mFormId, false);
    form->ApplyFormRecord(record);
    return form;
}
