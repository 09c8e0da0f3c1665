#pragma once
// The player choice of the condition and effect editors: up to seven fixed
// entries (bits 0 to 6 of the mask, texts 29050 + bit) and, with bit 7, one
// line per numbered player 1 .. count - 1. A player value is the fixed
// entry's bit for 0 to 6 and 6 + k for player k.
//
// A value the box cannot show (an entry the mask leaves out, a player past
// the count) leaves no line selected, and no line selected reads as "no
// choice": the owner then keeps what the record holds.

#include <cstdint>
#include <optional>
#include <vector>

#include "corvane/ui/UIComboBox.h"

class ZVSETSUICBPlayer : public UIComboBox {
public:
    ZVSETSUICBPlayer(unsigned long id, std::vector<UWideString>& lines, const UIStyledText* text,
                     const GE2DPoint& topLeft, long width, unsigned long listHeight, UIForm* form,
                     unsigned long index);

    // Empties the box and lists the mask's entries; no line is selected.
    void BuildPlayerList();
    // The value of the selected line; none without a selection.
    std::optional<uint32_t> GetSelectedPlayer() const;
    // Selects the value's line without events; false (no line selected)
    // when the box does not list the value.
    bool SetSelectedPlayer(uint32_t value);
    // The line of a value under a mask and count, if listed.
    static std::optional<unsigned long> LineOf(uint32_t mask, uint32_t count, uint32_t value);
    static std::optional<uint32_t> ValueOf(uint32_t mask, uint32_t count, unsigned long line);
    // The text a value shows as (fixed text or the numbered-player format).
    static UWideString PlayerText(uint32_t value);

    // The user picked a line: the current tab's default name follows.
    void ChangeSelection() override;

    uint32_t mPlayerMask = 0;
    uint32_t mPlayerCount = 0;
};
