/*
 * Fills a drop-down with player choices and translates between its line numbers and the stored
 * player values. The mask and count fields decide which lines exist, and building, LineOf and
 * ValueOf all derive the same order from them: set fixed bits ascending, then numbered players.
 * Set both fields before building the list, and rebuild after changing either, or lines and values
 * no longer match.
 */
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"

#include <cstdio>
#include <string>

#include "corvane/ui/UILBString.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"

namespace {
constexpr uint32_t kFixedEntries = 7, kPlayersBit = 7;
uint32_t FixedCount(uint32_t mask)
{
    uint32_t n = 0;
    for (uint32_t b = 0; b < kFixedEntries; ++b) n += (mask >> b) & 1u;
    return n;
}
// Player numbers start at 1, so a count of 3 gives two lines. The count > 1 test also keeps a
// count of 0 from wrapping round.
uint32_t NumberedCount(uint32_t mask, uint32_t count)
{
    return ((mask >> kPlayersBit) & 1u) != 0 && count > 1 ? count - 1 : 0;
}
} // namespace

ZVSETSUICBPlayer::ZVSETSUICBPlayer(unsigned long id, std::vector<UWideString>& lines, const UIStyledText* text,
                                   const GE2DPoint& topLeft, long width, unsigned long listHeight, UIForm* form,
                                   unsigned long index)
    : UIComboBox(id, 1, lines, text,
                 GERectangle(topLeft.GetX(), topLeft.GetY(), topLeft.GetX() + static_cast<float>(width) - 1.0f,
                             topLeft.GetY() + 19.0f),
                 listHeight, form, index, 0, 0, 0, 0)
{
}

UWideString ZVSETSUICBPlayer::PlayerText(uint32_t value)
{
    if (value < kFixedEntries) return ZVSETSText(29050 + static_cast<long>(value));
    const UWideString format = ZVSETSText(29057);
    std::string f = static_cast<const char*>(format);
    // Only an integer conversion is honoured in the format.
    const size_t at = f.find("%d");
    // Value 7 is player 1. The number is substituted by hand, so any other percent sign in the
    // text stays literal; without a "%d" it is appended after a space.
    const std::string number = std::to_string(value - 6);
    if (at == std::string::npos) return UWideString((f + " " + number).c_str());
    f.replace(at, 2, number);
    return UWideString(f.c_str());
}

void ZVSETSUICBPlayer::BuildPlayerList()
{
    // Mutes event 1003 while the list is emptied and refilled.
    ZVSETSMute mute(this, {1003});
    DeleteAllEntries();
    std::vector<UWideString> lines;
    for (uint32_t b = 0; b < kFixedEntries; ++b)
        if ((mPlayerMask >> b) & 1u) lines.push_back(PlayerText(b));
    for (uint32_t k = 1; k <= NumberedCount(mPlayerMask, mPlayerCount); ++k) lines.push_back(PlayerText(6 + k));
    AppendStringArray(lines);
}

std::optional<unsigned long> ZVSETSUICBPlayer::LineOf(uint32_t mask, uint32_t count, uint32_t value)
{
    if (value < kFixedEntries) {
        if (((mask >> value) & 1u) == 0) return std::nullopt;
        unsigned long line = 0;
        for (uint32_t b = 0; b < value; ++b) line += (mask >> b) & 1u;
        return line;
    }
    const uint32_t k = value - 6;
    if (k < 1 || k > NumberedCount(mask, count)) return std::nullopt;
    return FixedCount(mask) + (k - 1);
}

std::optional<uint32_t> ZVSETSUICBPlayer::ValueOf(uint32_t mask, uint32_t count, unsigned long line)
{
    unsigned long n = 0;
    for (uint32_t b = 0; b < kFixedEntries; ++b)
        if ((mask >> b) & 1u) {
            if (n == line) return b;
            ++n;
        }
    // The loop has returned for every line below n, so the subtraction cannot wrap.
    if (line - n < NumberedCount(mask, count)) return static_cast<uint32_t>(7 + (line - n));
    return std::nullopt;
}

std::optional<uint32_t> ZVSETSUICBPlayer::GetSelectedPlayer() const
{
    unsigned long line = 0;
    if (GetCurrentSelection(line) != 0) return std::nullopt;
    return ValueOf(mPlayerMask, mPlayerCount, line);
}

bool ZVSETSUICBPlayer::SetSelectedPlayer(uint32_t value)
{
    ZVSETSMute mute(this, {1003});
    const std::optional<unsigned long> line = LineOf(mPlayerMask, mPlayerCount, value);
    // The list may have been built from an older mask or count, so the computed line is checked
    // against the lines really present.
    if (line && *line < GetListBox()->GetNumLines()) {
        SetCurrentSelection(*line);
        return true;
    }
    unsigned long current = 0;
    // Rebuilding is how an existing selection is cleared.
    if (GetCurrentSelection(current) == 0) BuildPlayerList();
    return false;
}

void ZVSETSUICBPlayer::ChangeSelection()
{
    UIComboBox::ChangeSelection();
    if (ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(GetForm())) screen->UpdateDefaultName();
}
