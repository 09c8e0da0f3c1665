#pragma once
// The classic PC keyboard scan-code numbering (extended keys have 0x80 added)
// and its mapping from SDL's USB-based scan codes.
#include <cstdint>

namespace platform::input {

// The scan code of an SDL scan code, 0 for a key without one.
uint8_t ScanCodeFromSdl(int sdlScancode);
// The SDL scan code of a scan code, 0 when none maps to it.
int SdlFromScanCode(uint8_t code);
// Number of keys the table knows.
unsigned MappedKeyCount();

} // namespace platform::input
