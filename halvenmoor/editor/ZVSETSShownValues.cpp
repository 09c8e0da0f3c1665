/*
 * Remembers what each editor control showed for a record, so that reading it back changes the
 * field only after an edit. A Show method fills the control and notes its state under the
 * control's address; the matching Read method compares the present state with that note, then
 * writes the field and renews the note. Edit boxes are compared as text in mShownText, the other
 * controls as a number in mShownValue. Show has to come before Read, since a control with no note
 * counts as changed.
 */
#include "halvenmoor/editor/ZVSETSShownValues.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UISlider.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"

void ZVSETSShownValues::ShowChoice(UIComboBox* combo, uint32_t value)
{
    ZVSETSMute mute(combo, {1003});
    if (value < combo->GetListBox()->GetNumLines()) {
        combo->SetCurrentSelection(value);
    } else {
        // Refilling the list with its own lines leaves none selected. Value 7 in a list of five
        // lines is then noted as -1, and ReadChoice keeps the field at 7.
        std::vector<UWideString> lines;
        combo->GetListBox()->GetDataArray(lines);
        combo->DeleteAllEntries();
        combo->AppendStringArray(lines);
    }
    unsigned long line = 0;
    mShownValue[combo] = combo->GetCurrentSelection(line) == 0 ? static_cast<long>(line) : -1;
}

void ZVSETSShownValues::ReadChoice(const UIComboBox* combo, uint32_t& field)
{
    unsigned long line = 0;
    if (combo->GetCurrentSelection(line) != 0 || line >= combo->GetListBox()->GetNumLines()) return;
    const auto shown = mShownValue.find(combo);
    if (shown != mShownValue.end() && shown->second == static_cast<long>(line)) return;
    field = static_cast<uint32_t>(line);
    mShownValue[combo] = static_cast<long>(line);
}

void ZVSETSShownValues::ShowPlayer(ZVSETSUICBPlayer* combo, uint32_t value)
{
    combo->SetSelectedPlayer(value);
    unsigned long line = 0;
    mShownValue[combo] = combo->GetCurrentSelection(line) == 0 ? static_cast<long>(line) : -1;
}

void ZVSETSShownValues::ReadPlayer(const ZVSETSUICBPlayer* combo, uint32_t& field)
{
    // The line decides whether the choice changed, but the field gets the player the combo reports
    // for it, not the line number.
    const std::optional<uint32_t> value = combo->GetSelectedPlayer();
    unsigned long line = 0;
    if (!value || combo->GetCurrentSelection(line) != 0) return;
    const auto shown = mShownValue.find(combo);
    if (shown != mShownValue.end() && shown->second == static_cast<long>(line)) return;
    field = *value;
    mShownValue[combo] = static_cast<long>(line);
}

void ZVSETSShownValues::ShowNumber(UIEditBox* box, uint32_t value)
{
    box->SetText(UWideString(std::to_string(value).c_str()));
    // The note is read back from the box, which may hold fewer characters than the number has.
    // Comparing with the full number would make an untouched box look edited.
    mShownText[box] = ZVSETSEditLine(box);
}

void ZVSETSShownValues::ReadNumber(const UIEditBox* box, uint32_t& field)
{
    const UWideString text = ZVSETSEditLine(box);
    const auto shown = mShownText.find(box);
    if (shown != mShownText.end() && shown->second == text) return;
    // "-5" becomes 0, "12.5" becomes 13 and a text without a number 0. The typed text is noted,
    // not the clamped number, so a second read writes nothing.
    field = ZVSETSClampRound(ZVSETSEditNumber(box), 0.0, 999999.0);
    mShownText[box] = text;
}

void ZVSETSShownValues::ShowCheck(UICheckBox* box, uint8_t value)
{
    box->SetCheckedWithoutEventTrigger(value != 0);
    mShownValue[box] = value != 0 ? 1 : 0;
}

void ZVSETSShownValues::ReadCheck(const UICheckBox* box, uint8_t& field)
{
    // A flag byte of 5 is shown checked and noted as 1, so it stays 5 until the box is switched.
    const long now = box->GetIsChecked() ? 1 : 0;
    const auto shown = mShownValue.find(box);
    if (shown != mShownValue.end() && shown->second == now) return;
    field = static_cast<uint8_t>(now);
    mShownValue[box] = now;
}

void ZVSETSShownValues::ShowSlider(UISlider* slider, uint32_t value)
{
    ZVSETSMute mute(slider, {1000});
    const long top = slider->GetMaxRange();
    // The comparison is unsigned, so 4000000000 goes to the slider's top instead of turning
    // negative where long has 32 bits.
    slider->SetCurrentRangeValue(value > static_cast<uint32_t>(top) ? top : static_cast<long>(value));
    mShownValue[slider] = slider->GetCurrentRangeValue();
}

void ZVSETSShownValues::ReadSlider(const UISlider* slider, uint32_t& field)
{
    const long now = slider->GetCurrentRangeValue();
    const auto shown = mShownValue.find(slider);
    if (shown != mShownValue.end() && shown->second == now) return;
    field = static_cast<uint32_t>(now);
    mShownValue[slider] = now;
}

void ZVSETSShownValues::ShowReal(UIEditBox* box, double value)
{
    char text[32];
    // Six significant digits are shown: 1234567 becomes 1.23457e+06. The caller therefore converts
    // the text only when RealChanged says so, then calls MarkRealShown.
    std::snprintf(text, sizeof text, "%g", std::isfinite(value) ? value : 0.0);
    box->SetText(UWideString(text));
    mShownText[box] = ZVSETSEditLine(box);
}

bool ZVSETSShownValues::RealChanged(const UIEditBox* box) const
{
    const auto shown = mShownText.find(box);
    return shown == mShownText.end() || !(shown->second == ZVSETSEditLine(box));
}

void ZVSETSShownValues::ShowText(UIEditBox* box, const UWideString& text)
{
    box->SetText(text);
    mShownText[box] = ZVSETSEditLine(box);
}

void ZVSETSShownValues::ReadText(const UIEditBox* box, UWideString& field)
{
    if (!RealChanged(box)) return;
    field = ZVSETSEditLine(box);
    mShownText[box] = field;
}

void ZVSETSShownValues::MarkRealShown(const UIEditBox* box) { mShownText[box] = ZVSETSEditLine(box); }

void ZVSETSShownValues::ShowRadio(UIRadioButton* box, bool on)
{
    // Only the state is noted; setting the button is left to the caller. RadioChanged renews no
    // note, so it keeps reporting a change until the next ShowRadio.
    mShownValue[box] = on ? 1 : 0;
}

bool ZVSETSShownValues::RadioChanged(const UIRadioButton* box) const
{
    const auto shown = mShownValue.find(box);
    return shown == mShownValue.end() || shown->second != (box->GetIsChecked() ? 1 : 0);
}

