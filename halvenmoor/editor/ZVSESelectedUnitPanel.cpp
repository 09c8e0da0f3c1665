#include "halvenmoor/editor/ZVSESelectedUnitPanel.h"

#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"

ZVSESelectedUnitPanel::ZVSESelectedUnitPanel(ZVUIFScenarioEditor* form, uint32_t group, unsigned long& counter,
                                             UIFont* font)
    : mForm(form), mGroup(group)
{
    constexpr unsigned long kNameId = 1050, kHealthId = 1051;
    mName = new UITextLabel(font, kNameId, GERectangle(40L, 451L, 239L, 465L), form, 0, counter++, 0, 0, 0);
    mHealth = new UITextLabel(font, kHealthId, GERectangle(40L, 468L, 239L, 482L), form, 0, counter++, 0, 0, 0);
    for (UITextLabel* label : {mName, mHealth}) {
        form->AddControl(label, group);
        label->SetDisplayMode(0);
    }
}

ZVSESelectedUnitPanel::~ZVSESelectedUnitPanel()
{
    for (UITextLabel* label : {mHealth, mName}) {
        mForm->RemoveControl(label, mGroup);
        delete label;
    }
}

void ZVSESelectedUnitPanel::Show(const RTSUnit* unit)
{
    const auto* simple = dynamic_cast<const ZVUnit*>(unit);
    const ZVUnitClass* c = simple != nullptr ? simple->GetClass() : nullptr;
    mShown = c != nullptr;
    if (!mShown) {
        mNameText = mHealthText = UWideString();
        mName->SetDisplayMode(0);
        mHealth->SetDisplayMode(0);
        return;
    }
    UWideString name;
    c->GetFullName(name);
    const uint32_t owner = unit->GetOwner() != nullptr ? unit->GetOwner()->GetPlayerIndex() : 0;
    sprintf(mNameText, "%s (%u)", static_cast<const char*>(name), owner);
    const ZVComplexUnit* full = simple->GetComplexUnit();
    const int32_t most = full != nullptr ? full->GetMaxHitPoints() : c->mMaxHitPoints;
    sprintf(mHealthText, "%d / %d", simple->mHitPoints, most);
    mName->SetText(mNameText);
    mHealth->SetText(mHealthText);
    mName->SetDisplayMode(1);
    mHealth->SetDisplayMode(1);
}
