#pragma once
// What an editor's controls showed of a record, so that reading them back
// writes a field only when its control changed since: a value no control
// can show (a line past a list, a number longer than its box, a flag byte
// other than 0 and 1) is kept as the record holds it. A combo with no line
// selected never writes. A read that writes makes the control's value the
// shown one, so a later read compares with what the record now holds.

#include <cstdint>
#include <map>

#include "corvane/util/UWideString.h"

class UICheckBox;
class UIComboBox;
class UIEditBox;
class UIRadioButton;
class UISlider;
class ZVSETSUICBPlayer;

class ZVSETSShownValues {
public:
    void ShowChoice(UIComboBox* combo, uint32_t value);
    void ReadChoice(const UIComboBox* combo, uint32_t& field);
    void ShowPlayer(ZVSETSUICBPlayer* combo, uint32_t value);
    void ReadPlayer(const ZVSETSUICBPlayer* combo, uint32_t& field);
    void ShowNumber(UIEditBox* box, uint32_t value);
    void ReadNumber(const UIEditBox* box, uint32_t& field);
    void ShowCheck(UICheckBox* box, uint8_t value);
    void ReadCheck(const UICheckBox* box, uint8_t& field);
    void ShowSlider(UISlider* slider, uint32_t value);
    void ReadSlider(const UISlider* slider, uint32_t& field);
    void ShowReal(UIEditBox* box, double value);
    bool RealChanged(const UIEditBox* box) const;
    // The box's text is what the record now holds.
    void MarkRealShown(const UIEditBox* box);
    void ShowText(UIEditBox* box, const UWideString& text);
    void ReadText(const UIEditBox* box, UWideString& field);
    // A radio pair's shown state; changed when the box differs from it.
    void ShowRadio(UIRadioButton* box, bool on);
    bool RadioChanged(const UIRadioButton* box) const;

protected:
    std::map<const void*, UWideString> mShownText;
    std::map<const void*, long> mShownValue;
};
