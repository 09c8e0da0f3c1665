#include "halvenmoor/editor/ZVSESelectedUnitPanel.h"

#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/ui/UILayoutUtility.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/hud/ZVUICPortrait.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"

namespace {

// The panel's controls' ids, one after another from the first.
constexpr unsigned long kFirstPanelId = 1050;

const GEColor kBlack(0.0f, 0.0f, 0.0f);
const GEColor kWhite(1.0f, 1.0f, 1.0f);

// A bar under the portrait, placed from the form's bottom left.
GERectangle BarRectangle(const UIForm* form, float top, float bottom)
{
    UILayoutUtility layout;
    layout.SetLeft(0, 6.0f);
    layout.SetRight(0, 100.0f);
    layout.SetTop(3, top);
    layout.SetBottom(3, bottom);
    GERectangle out;
    layout.CalculateRectangle(form->GetRectangle(), out, false);
    return out;
}

} // namespace

ZVSESelectedUnitPanel::ZVSESelectedUnitPanel(ZVUIFScenarioEditor* form, uint32_t group, unsigned long& counter,
                                             UIFont* font)
    : mForm(form), mGroup(group), mDisplay(form)
{
    unsigned long id = kFirstPanelId;
    auto add = [&](UIControl* control) {
        form->AddControl(control, group);
        control->SetDisplayMode(0);
    };
    mPortrait = new ZVUICPortrait(form, GERectangle(6L, 451L, 36L, 481L), id++, counter++);
    add(mPortrait);
    mNameLabel = new UITextLabel(font, id++, GERectangle(40L, 451L, 239L, 465L), form, 0, counter++, 0, 0, 0);
    add(mNameLabel);
    // The hit points on dark red, white text; the reserve below in the
    // bar's own colour, black text.
    struct Bar {
        float top, bottom;
        const GEColor* text;
    } const bars[] = {{111.0f, 95.0f, &kWhite}, {93.0f, 77.0f, &kBlack}};
    for (uint32_t i = 0; i < 2; ++i) {
        auto* bar = new UIStatusBar(id++, BarRectangle(form, bars[i].top, bars[i].bottom), form, counter++, 0, 0, 0);
        UIStyledText style;
        style.SetFont(font);
        style.SetFgColor(*bars[i].text);
        style.SetAlignment(1);
        bar->SetText(UWideString("_"), &style);
        if (i == 0) bar->SetStatusBarColor(GEColor(0.5f, 0.0f, 0.0f));
        mBars[i] = bar;
        add(bar);
    }
    // Nine rows: row 0 alone on top, rows 1 to 4 and rows 5 to 8 in the
    // same four places below it; the status box shows the rows it fills.
    for (uint32_t i = 0; i < kzvuifmgsbMaxAttributes; ++i) {
        const long y = i < 5 ? 466 + 20 * static_cast<long>(i) : 486 + 20 * static_cast<long>(i - 5);
        const long w = i < 5 ? 57 : 48;
        mAttributes[i] = new ZVUIFMGAttribute(font, form, GERectangle(110L, y, 129L + w, y + 17), counter++, id++,
                                              kBlack, 0, 0);
        add(mAttributes[i]);
        auto* label = new UITextLabel(font, id++, GERectangle(129L, y, 128L + w, y + 16), form, 0, counter++, 0, 0, 0);
        label->SetAlignment(4);
        mAttributeLabels[i] = label;
        add(label);
    }
    mDisplay.mPortrait = mPortrait;
    mDisplay.mNameLabel = mNameLabel;
    mDisplay.mHitPointBar = mBars[0];
    mDisplay.mReserveBar = mBars[1];
    mDisplay.mAttributeButtons = mAttributes;
    mDisplay.mAttributeLabels = mAttributeLabels;
    mDisplay.mInGameForm = false;
    // The name and the rows' texts in black.
    mDisplay.SetTextColor(kBlack);
}

ZVSESelectedUnitPanel::~ZVSESelectedUnitPanel()
{
    // The portrait lets go of its unit before it goes.
    Show(nullptr);
    std::vector<UIControl*> controls{mPortrait, mNameLabel, mBars[0], mBars[1]};
    for (uint32_t i = 0; i < kzvuifmgsbMaxAttributes; ++i) {
        controls.push_back(mAttributes[i]);
        controls.push_back(mAttributeLabels[i]);
    }
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        mForm->RemoveControl(*it, mGroup);
        delete *it;
    }
}

void ZVSESelectedUnitPanel::Show(RTSUnit* unit)
{
    if (unit != nullptr && unit == mUnit) {
        mDisplay.RefreshValues(unit);
        return;
    }
    mUnit = unit;
    mDisplay.SetUnit(unit);
}

bool ZVSESelectedUnitPanel::GetShown() const { return mNameLabel->GetDisplayMode() != 0; }

std::string ZVSESelectedUnitPanel::GetNameText() const
{
    UWideString text;
    if (mNameLabel->GetLineCount() > 0) mNameLabel->GetText(text, 0);
    const char* raw = static_cast<const char*>(text);
    return raw != nullptr ? raw : "";
}
