// The trigger family (an action on a trigger of the scenario), and the
// computer players' behaviour switch, military target and favourite units.

#include "halvenmoor/editor/ZVSETSEffectKinds.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSETSControls.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMTrigger.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

namespace {

using namespace zvsets;

ZVSETSEffect* EffectTab(UIForm* form)
{
    ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(form);
    return screen != nullptr ? dynamic_cast<ZVSETSEffect*>(screen->GetTab(kzvTSEffect)) : nullptr;
}

// A trigger turned on or off, or its firing state changed: the trigger and
// the action, the family's only kind.
class TriggerFamily : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        p.mLabels[2]->SetRectangle(GERectangle(4L, 448L, 210L, 468L));
        p.mLabels[2]->SetText(ZVSETSText(30385));
        Show(p.mLabels[2], true);
        Caption(p.mLabels[0], 30299, 10, 473);
        p.mScenarioCombos[0]->Fill();
        Place(p.mScenarioCombos[0], 10, 498);
        Bind(p.mScenarioCombos[0], {1003}, [](UIForm* form, UIControl*) {
            if (ZVSETSEffect* tab = EffectTab(form)) tab->UpdateDefaultName();
        });
        Caption(p.mLabels[1], 30384, 220, 473);
        Fill(p.mRefreshCombos[1], Texts(29650, 29653));
        Place(p.mRefreshCombos[1], 220, 498);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        Unbind(p.mScenarioCombos[0], {1003});
        HideAll({p.mLabels[2], p.mLabels[0], p.mScenarioCombos[0], p.mLabels[1], p.mRefreshCombos[1]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowChoice(p.mScenarioCombos[0], e.mTrigger);
        p.ShowChoice(p.mRefreshCombos[1], e.mTriggerAction);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ReadChoice(p.mScenarioCombos[0], e.mTrigger);
        p.ReadChoice(p.mRefreshCombos[1], e.mTriggerAction);
    }
    // "<trigger action>": a missing trigger by its own text; an action
    // without a line is left out.
    void UpdateDefaultName(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        UIEditBox* nameBox = p.mScreen->GetNameEditBox();
        const UWideString current = ZVSETSEditLine(nameBox);
        const char* name = static_cast<const char*>(current);
        if (name == nullptr || name[0] != '<') return;
        ZVScenarioManager* m = ZVSETSManager();
        uint32_t line = e.mTrigger;
        p.mScenarioCombos[0]->GetLine(line);
        const ZVSMTrigger* trigger = m != nullptr ? m->GetTrigger(line) : nullptr;
        std::string composed = "<";
        composed += static_cast<const char*>(trigger != nullptr ? trigger->mName : ZVSETSText(13001));
        ZVSETSAppendLineText(composed, p.mRefreshCombos[1], 29650);
        composed += '>';
        e.mName = UWideString(composed.c_str());
        nameBox->SetText(e.mName);
    }
};

// A computer player's behaviour switched on or off.
class ToggleAI : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        Caption(p.mLabels[3], 30460, 405, 473);
        Fill(p.mCombos[1], Texts(29625, 29632));
        Place(p.mCombos[1], 405, 496);
        p.mRadioButtons[0]->SetText(ZVSETSText(30461), nullptr);
        p.mRadioButtons[1]->SetText(ZVSETSText(30462), nullptr);
        Place(p.mRadioButtons[0], 405, 524);
        Place(p.mRadioButtons[1], 405, 545);
        ZVSETSBindPair(p, nullptr);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        ZVSETSUnbindPair(p);
        HideAll({p.mLabels[3], p.mCombos[1], p.mRadioButtons[0], p.mRadioButtons[1]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        ZVSETSShowPair(p, e.mFlag == 1);
        p.ShowChoice(p.mCombos[1], e.mAIToggle);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        ZVSETSReadPair(p, e.mFlag);
        p.ReadChoice(p.mCombos[1], e.mAIToggle);
    }
};

// The target the computer players' armies take up or leave: an area or
// an object, with a second two-way option.
class MilitaryTarget : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        const long texts[] = {30366, 20539, 30382, 30383, 20558, 20559};
        const long spots[][2] = {{220, 448}, {220, 469}, {400, 448}, {400, 469}, {220, 496}, {220, 517}};
        for (size_t i = 0; i < 6; ++i) {
            p.mRadioButtons[i]->SetText(ZVSETSText(texts[i]), nullptr);
            Place(p.mRadioButtons[i], spots[i][0], spots[i][1]);
        }
        p.mLabels[3]->SetRectangle(GERectangle(400L, 490L, 574L, 508L));
        p.mLabels[3]->SetText(UWideString("----"));
        Show(p.mLabels[3], true);
        Place(p.mScenarioCombos[1], 400, 512);
        ZVSETSBindPair(p, nullptr);
        ZVSETSBindChooser(p, 2);
        ZVSETSEffectControls* pool = &p;
        for (size_t i = 4; i < 6; ++i)
            Bind(p.mRadioButtons[i], {1001}, [pool, i](UIForm*, UIControl*) { ZVSETSCheckOnly(*pool, 4, 2, i); });
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        for (size_t i = 0; i < 6; ++i) Unbind(p.mRadioButtons[i], {1001});
        p.mScenarioCombos[1]->mKind = kzvTSObject;
        HideAll({p.mRadioButtons[0], p.mRadioButtons[1], p.mRadioButtons[2], p.mRadioButtons[3], p.mRadioButtons[4],
                 p.mRadioButtons[5], p.mScenarioCombos[1], p.mLabels[3]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        ZVSETSShowPair(p, e.mOption3 != 0);
        const bool area = e.mUseAreaA == 1;
        ZVSETSCheckOnly(p, 2, 2, area ? 2 : 3);
        p.ShowRadio(p.mRadioButtons[2], area);
        ZVSETSChooser(p, area);
        p.ShowChoice(p.mScenarioCombos[1], area ? e.mAreaA : e.mObjectA);
        ZVSETSCheckOnly(p, 4, 2, e.mOption1 == 1 ? 4 : 5);
        p.ShowRadio(p.mRadioButtons[4], e.mOption1 == 1);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        ZVSETSReadPair(p, e.mOption3);
        const bool area = p.mRadioButtons[2]->GetIsChecked();
        if (p.RadioChanged(p.mRadioButtons[2])) e.mUseAreaA = area ? 1 : 0;
        p.ShowRadio(p.mRadioButtons[2], area);
        p.ReadChoice(p.mScenarioCombos[1], area ? e.mAreaA : e.mObjectA);
        const bool second = p.mRadioButtons[4]->GetIsChecked();
        if (p.RadioChanged(p.mRadioButtons[4])) e.mOption1 = second ? 1 : 0;
        p.ShowRadio(p.mRadioButtons[4], second);
    }
};

// The favourite air, land and sea unit classes of the computer players:
// the loaded classes marked for it, each in the list of its element. A
// stored class no list shows stays in the record.
class FavoriteUnit : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        for (std::vector<uint32_t>& ids : mClasses) ids.clear();
        std::array<std::vector<UWideString>, 3> names;
        for (int32_t id = 0; id <= kzvMaxUnitClassId; ++id) {
            const ZVUnitClass* c = ZVGetUnitClass(id);
            if (c == nullptr || !c->mClassFlags.Test(8)) continue;
            // An air class is air whatever else it crosses; land and sea is sea.
            const size_t list = (c->mMovementDomain & kzvDomainAir) != 0     ? 0
                                : (c->mMovementDomain & kzvDomainWater) != 0 ? 2
                                                                             : 1;
            UWideString name;
            c->GetFullName(name);
            mClasses[list].push_back(static_cast<uint32_t>(id));
            names[list].push_back(name);
        }
        const long captions[] = {31862, 31861, 31863};
        for (size_t i = 0; i < 3; ++i) {
            const long x = 220 + long(i) * 210;
            Caption(p.mLabels[3 + i], captions[i], x, 473);
            Fill(p.mCombos[1 + i], names[i]);
            Place(p.mCombos[1 + i], x, 496);
        }
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        HideAll({p.mLabels[3], p.mLabels[4], p.mLabels[5], p.mCombos[1], p.mCombos[2], p.mCombos[3]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        const uint32_t* fields[] = {&e.mTargetObject, &e.mValueA, &e.mValueB};
        for (size_t i = 0; i < 3; ++i) {
            const std::vector<uint32_t>& ids = mClasses[i];
            const auto at = std::find(ids.begin(), ids.end(), *fields[i]);
            p.ShowChoice(p.mCombos[1 + i], static_cast<uint32_t>(at - ids.begin()));
        }
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        uint32_t* fields[] = {&e.mTargetObject, &e.mValueA, &e.mValueB};
        for (size_t i = 0; i < 3; ++i) {
            uint32_t line = static_cast<uint32_t>(mClasses[i].size());
            p.ReadChoice(p.mCombos[1 + i], line);
            if (line < mClasses[i].size()) *fields[i] = mClasses[i][line];
        }
    }

private:
    std::array<std::vector<uint32_t>, 3> mClasses;
};

} // namespace

std::unique_ptr<ZVSETSEffectType> ZVSETSMakeMilitaryTargetKind() { return std::make_unique<MilitaryTarget>(); }

std::unique_ptr<ZVSETSEffectType> ZVSETSMakeTriggerFamily() { return std::make_unique<TriggerFamily>(); }
std::unique_ptr<ZVSETSEffectType> ZVSETSMakeFavoriteUnitKind() { return std::make_unique<FavoriteUnit>(); }
std::unique_ptr<ZVSETSEffectType> ZVSETSMakeToggleAIKind() { return std::make_unique<ToggleAI>(); }
