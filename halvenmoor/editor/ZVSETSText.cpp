/*
 * Looks up texts by id and turns edit box contents into strings and numbers, with a defined result
 * for a null box, an empty box or a text that is no number.
 */
#include "halvenmoor/editor/ZVSETSText.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "corvane/ui/UIEditBox.h"
#include "halvenmoor/screens/ZVScreenEvents.h"

UWideString ZVSETSText(long id)
{
    bool found = false;
    UWideString text = ZVScreenText(id, &found);
    return found ? text : UWideString(std::to_string(id).c_str());
}

UWideString ZVSETSEditLine(const UIEditBox* box)
{
    if (box == nullptr || box->GetLineCount() == 0) return UWideString();
    const char* text = box->GetText(0);
    return UWideString(text != nullptr ? text : "");
}

// The box's lines keep the breaks the writer typed; a long line is wrapped
// without one. The whole text is theirs joined as they stand.
UWideString ZVSETSEditText(const UIEditBox* box)
{
    UWideString text;
    if (box != nullptr && box->GetLineCount() != 0) box->GetAllText(text);
    return text;
}

double ZVSETSEditNumber(const UIEditBox* box)
{
    const UWideString line = ZVSETSEditLine(box);
    const char* text = static_cast<const char*>(line);
    if (text == nullptr) return 0.0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // strtod reads a leading number and ignores the rest, so "12abc" gives 12; end stays at the
    // start when nothing could be read.
    return end == text || !std::isfinite(value) ? 0.0 : value;
}

uint32_t ZVSETSClampRound(double value, double low, double high)
{
    if (!std::isfinite(value)) value = 0.0;
    // Clamping before rounding keeps the cast in range, provided the caller's bounds fit a
    // uint32_t: 2.5 gives 3, and -7 with a low of 0 gives 0.
    value = std::fmin(std::fmax(value, low), high);
    return static_cast<uint32_t>(std::floor(value + 0.5));
}
