#pragma once
// A modal message box with one OK button.

#include <string_view>

namespace platform::window {

// Shows the text with the caption (empty: no caption) and waits for OK. With
// no display to show it on, the caption and the text go to standard error
// as one line. Returns true when a box was shown.
bool ShowMessageBox(std::string_view caption, std::string_view text);

} // namespace platform::window
