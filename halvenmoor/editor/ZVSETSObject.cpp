#include "halvenmoor/editor/ZVSETSObject.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSETSControls.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace zvsets;

namespace {

constexpr uint32_t kGroup = 10;
constexpr uint32_t kOwnerMask = 231;
// The area filter row's controls.
constexpr unsigned long kAreaFilterCheckId = 2118, kAreaComboId = 2119;

ZVSETSObject* ObjectTab(UIForm* form)
{
    ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(form);
    return screen != nullptr ? dynamic_cast<ZVSETSObject*>(screen->GetTab(kzvTSObject)) : nullptr;
}

// The class criterion's fixed lines: 0-95 strings 32001 on, 96-136 strings
// 32500 on.
std::vector<UWideString> FixedClassLines()
{
    std::vector<UWideString> lines;
    for (uint32_t i = 0; i < ZVSETSObject::kFixedClassLines; ++i)
        lines.push_back(ZVSETSText(i < 96 ? 32001 + long(i) : 32500 + long(i - 96)));
    return lines;
}

} // namespace

UWideString ZVSETSObject::CorrectedMaximum(const UWideString& minimum, const UWideString& maximum)
{
    const char* max = static_cast<const char*>(maximum);
    const char* min = static_cast<const char*>(minimum);
    if (max == nullptr || max[0] == '\0' || std::strchr(max, '#') != nullptr || min == nullptr) return maximum;
    if (std::atoi(max) < std::atoi(min)) return UWideString(std::to_string(std::atoi(min)).c_str());
    return maximum;
}

uint32_t ZVSETSObject::ClassValueOf(uint32_t line, const std::vector<uint32_t>& sets)
{
    if (line < kFixedClassLines) return line;
    const uint32_t k = line - kFixedClassLines;
    return k < sets.size() ? kFixedClassLines + sets[k] : 0;
}

bool ZVSETSObject::ClassLineOf(uint32_t value, const std::vector<uint32_t>& sets, uint32_t& line)
{
    if (value < kFixedClassLines) {
        line = value;
        return true;
    }
    for (uint32_t k = 0; k < sets.size(); ++k)
        if (kFixedClassLines + sets[k] == value) {
            line = kFixedClassLines + k;
            return true;
        }
    return false;
}

std::unique_ptr<ZVSETSBaseObject> ZVSETSObject::Create(ZVSETriggerScreen& screen, uint32_t)
{
    return std::make_unique<ZVSETSObject>(screen);
}

ZVSETSObject::ZVSETSObject(ZVSETriggerScreen& screen) : ZVSETSBaseObject(&screen, kzvTSObject)
{
    UIForm* form = screen.GetForm();
    UIFont* font = screen.GetFont();
    const auto own = [&](UIControl* c) {
        c->SetBgOpacity(0.4f);
        screen.Own(c, kGroup);
    };
    const auto label = [&](unsigned long id, long text, const GERectangle& r) {
        auto* l = new UITextLabel(font, id, r, form, 0, screen.NextIndex(), 0, 0, 0);
        l->SetText(ZVSETSText(text));
        own(l);
        return l;
    };
    const auto radio = [&](unsigned long id, long text, long top, bool checked) {
        auto* r = new UIRadioButton(id, GERectangle(329L, top, 528L, top + 19), form, screen.NextIndex(), 0, 0, false,
                                    checked, false, 0);
        r->SetText(ZVSETSText(text), nullptr);
        own(r);
        Bind(r, {1001}, [](UIForm* f, UIControl* c) {
            ZVSETSObject* tab = ObjectTab(f);
            if (tab == nullptr || c == nullptr) return;
            const bool unitList = c->GetId() == 2100;
            ZVSETSMute a(tab->GetUnitListRadio(), {1001});
            ZVSETSMute b(tab->GetCriteriaRadio(), {1001});
            (unitList ? tab->GetCriteriaRadio() : tab->GetUnitListRadio())->UnCheck();
            (unitList ? tab->GetUnitListRadio() : tab->GetCriteriaRadio())->Check();
            tab->ShowModeControls();
        });
        return r;
    };
    mUnitListRadio = radio(2100, 30308, 336, true);
    mCriteriaRadio = radio(2101, 30309, 356, false);
    mMinCountLabel = label(2105, 30313, GERectangle(329L, 398L, 403L, 417L));
    mMinCountEdit = new UIEditBox(2103, font, 8, false, GERectangle(329L, 419L, 403L, 437L), form, screen.NextIndex(),
                                  0, 0, false, false, false);
    own(mMinCountEdit);
    mMaxCountLabel = label(2106, 30314, GERectangle(429L, 398L, 503L, 417L));
    mMaxCountEdit = new UIEditBox(2104, font, 8, false, GERectangle(429L, 419L, 503L, 437L), form, screen.NextIndex(),
                                  0, 0, false, false, false);
    own(mMaxCountEdit);
    mReevaluateCheck = new UICheckBox(2116, GERectangle(379L, 378L, 478L, 397L), form, screen.NextIndex(), 0, 0,
                                      false, 0);
    mReevaluateCheck->SetText(ZVSETSText(30315), nullptr);
    own(mReevaluateCheck);
    mPlayerLabel = label(2110, 30310, GERectangle(589L, 290L, 688L, 309L));
    std::vector<UWideString> none;
    mPlayerCombo = new ZVSETSUICBPlayer(2113, none, screen.GetTextStyle(), GE2DPoint(589.0f, 311.0f), 200, 400, form,
                                        screen.NextIndex());
    own(mPlayerCombo);
    mClassLabel = label(2110, 20538, GERectangle(589L, 334L, 688L, 353L));
    std::vector<UWideString> classes = FixedClassLines();
    mClassCombo = new UIComboBox(2113, 1, classes, screen.GetTextStyle(), GERectangle(589L, 355L, 788L, 374L), 400,
                                 form, screen.NextIndex(), 0, 0, 0, 0);
    own(mClassCombo);

    // The area filter row: a three-state check box and the areas (line n is
    // area n, the built-in ones included).
    mAreaFilterCheck = new UITriStateCheckBox(kAreaFilterCheckId, GERectangle(4L, 448L, 103L, 467L), form,
                                              screen.NextIndex(), 0, 0);
    mAreaFilterCheck->SetText(ZVSETSText(30316), nullptr);
    own(mAreaFilterCheck);
    Bind(mAreaFilterCheck, {1001, 1002}, [](UIForm* f, UIControl* c) {
        if (ZVSETSObject* tab = ObjectTab(f)) tab->FilterCheckChanged(c);
    });
    mAreaCombo = new ZVSETSEScenarioComboBox(kzvTSObject, kzvTSArea, kAreaComboId, none, screen.GetTextStyle(),
                                             GE2DPoint(114.0f, 448.0f), 270.0f, 400, form, screen.NextIndex());
    mAreaCombo->SetListBoxSelectedBgColor(GEColor(0.0f, 0.0f, 1.0f));
    own(mAreaCombo);
    Show(mAreaCombo, false);
}

void ZVSETSObject::FilterCheckChanged(const UIControl* check)
{
    const auto* box = dynamic_cast<const UITriStateCheckBox*>(check);
    if (box == nullptr) return;
    const bool visible = box->GetCheckState() != 0;
    if (box->GetId() == kAreaFilterCheckId) Show(mAreaCombo, visible && mAreaFilterCheck->GetDisplayMode() != 0);
}

ZVSETSObject::~ZVSETSObject() = default;

ZVSMObject* ZVSETSObject::GetRecord() const
{
    ZVScenarioManager* m = ZVSETSManager();
    return m != nullptr ? m->GetObject(GetManagerIndex()) : nullptr;
}

bool ZVSETSObject::IsUnitListMode() const { return mUnitListRadio->GetIsChecked(); }

void ZVSETSObject::ShowModeControls()
{
    const bool criteria = !IsUnitListMode();
    for (UIControl* c : {static_cast<UIControl*>(mMinCountLabel), static_cast<UIControl*>(mMinCountEdit),
                         static_cast<UIControl*>(mMaxCountLabel), static_cast<UIControl*>(mMaxCountEdit),
                         static_cast<UIControl*>(mReevaluateCheck), static_cast<UIControl*>(mPlayerLabel),
                         static_cast<UIControl*>(mPlayerCombo), static_cast<UIControl*>(mClassLabel),
                         static_cast<UIControl*>(mClassCombo)})
        Show(c, criteria);
}

void ZVSETSObject::Activate()
{
    ZVSETSBaseObject::Activate();
    mPlayerCombo->mPlayerMask = kOwnerMask;
    mPlayerCombo->mPlayerCount = sPlayerCount != nullptr ? sPlayerCount() : gWorld.GetPlayerCount();
    mPlayerCombo->BuildPlayerList();
    std::vector<UWideString> lines = FixedClassLines();
    mUnitSetIndices.clear();
    if (sUnitSetChoices != nullptr)
        for (const auto& [index, name] : sUnitSetChoices()) {
            mUnitSetIndices.push_back(index);
            std::string text = static_cast<const char*>(ZVSETSText(30481));
            const size_t at = text.find("%s");
            if (at != std::string::npos)
                text.replace(at, 2, static_cast<const char*>(name));
            else
                text += static_cast<const char*>(name);
            lines.emplace_back(text.c_str());
        }
    Fill(mClassCombo, lines);
    mAreaCombo->Fill();
    ShowControls();
}

void ZVSETSObject::Deactivate()
{
    if (auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mScreen->GetForm())) editor->ZVClearSelectedUnits();
}

void ZVSETSObject::ShowEntry()
{
    ZVSETSBaseObject::ShowEntry();
    ZVSMObject* o = GetRecord();
    if (o == nullptr) return;
    mShownUnitList = o->mResolved != 0;
    {
        ZVSETSMute a(mUnitListRadio, {1001});
        ZVSETSMute b(mCriteriaRadio, {1001});
        (mShownUnitList ? mCriteriaRadio : mUnitListRadio)->UnCheck();
        (mShownUnitList ? mUnitListRadio : mCriteriaRadio)->Check();
    }
    mShown.ShowText(mMinCountEdit, o->mMinimumCount);
    mShown.ShowText(mMaxCountEdit, o->mMaximumCount);
    mShown.ShowCheck(mReevaluateCheck, o->mDynamic);
    mShown.ShowPlayer(mPlayerCombo, o->mOwners);
    uint32_t line = 0;
    mShownClassLine = ClassLineOf(o->mClassGroup, mUnitSetIndices, line);
    mShown.ShowChoice(mClassCombo, mShownClassLine ? line : static_cast<uint32_t>(mClassCombo->GetListBox()->GetNumLines()));
    // The area row: a stored area past the list shows no line and is kept.
    mShownAreaTest = o->mAreaTest;
    mAreaFilterCheck->SetCheckState(o->mAreaTest <= ZVSMObject::kOutside ? o->mAreaTest : 0);
    FilterCheckChanged(mAreaFilterCheck);
    mShown.ShowChoice(mAreaCombo, o->mArea);
    ShowModeControls();
}

void ZVSETSObject::ApplyEntry()
{
    ZVSETSBaseObject::ApplyEntry();
    ZVSMObject* o = GetRecord();
    if (o == nullptr) return;
    // The object's condition takes the name too.
    if (ZVScenarioManager* m = ZVSETSManager()) o->SetName(*m, o->mName);
    if (IsUnitListMode() != mShownUnitList) o->mResolved = IsUnitListMode() ? 1 : 0;
    mShownUnitList = IsUnitListMode();
    // The count range: the maximum follows a larger minimum.
    const UWideString minimum = ZVSETSEditLine(mMinCountEdit);
    const UWideString maximum = CorrectedMaximum(minimum, ZVSETSEditLine(mMaxCountEdit));
    if (!(maximum == ZVSETSEditLine(mMaxCountEdit))) mMaxCountEdit->SetText(maximum);
    mShown.ReadText(mMinCountEdit, o->mMinimumCount);
    mShown.ReadText(mMaxCountEdit, o->mMaximumCount);
    mShown.ReadCheck(mReevaluateCheck, o->mDynamic);
    mShown.ReadPlayer(mPlayerCombo, o->mOwners);
    uint32_t line = 0xFFFFFFFFu;
    mShown.ReadChoice(mClassCombo, line);
    if (line != 0xFFFFFFFFu) o->mClassGroup = ClassValueOf(line, mUnitSetIndices);
    ApplyAreaFilter(*o);
}

void ZVSETSObject::ApplyAreaFilter(ZVSMObject& o)
{
    // The mode is written when the box was clicked; a crafted mode the box
    // cannot show stays until then.
    const uint32_t mode = static_cast<uint32_t>(mAreaFilterCheck->GetCheckState());
    const bool modeChanged = mode != (mShownAreaTest <= ZVSMObject::kOutside ? mShownAreaTest : 0);
    if (modeChanged) {
        o.mAreaTest = mode;
        mShownAreaTest = mode;
    }
    mShown.ReadChoice(mAreaCombo, o.mArea);
    // A filter switched on with no area chosen stays off.
    uint32_t chosen = 0;
    if (modeChanged && mode != ZVSMObject::kNoTest && !mAreaCombo->GetLine(chosen)) {
        o.mAreaTest = ZVSMObject::kNoTest;
        mShownAreaTest = ZVSMObject::kNoTest;
        ZVSETSMute mute(mAreaFilterCheck, {1001, 1002});
        mAreaFilterCheck->SetCheckState(0);
        Show(mAreaCombo, false);
    }
}

void ZVSETSObject::HideControls()
{
    HideAll({mUnitListRadio, mCriteriaRadio, mMinCountLabel, mMinCountEdit, mMaxCountLabel, mMaxCountEdit,
             mReevaluateCheck, mPlayerLabel, mPlayerCombo, mClassLabel, mClassCombo, mAreaFilterCheck, mAreaCombo});
}

void ZVSETSObject::ShowControls()
{
    Show(mUnitListRadio, true);
    Show(mCriteriaRadio, true);
    Show(mAreaFilterCheck, true);
    Show(mAreaCombo, mAreaFilterCheck->GetCheckState() != 0);
    ShowModeControls();
}
