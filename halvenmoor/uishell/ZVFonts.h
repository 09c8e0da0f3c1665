#pragma once
// The table of the 42 interface fonts: four faces (strings 1 to 4 of the
// program's string table: the sans-serif, serif, fixed-width and narrow
// interface faces) at the sizes the screens use. The fonts are owned by the
// font service; the table keeps one reference each.

#include <cstddef>

class UIFont;
class UIManager;

enum class ZVFontFace { Sans = 1, Serif = 2, Fixed = 3, Narrow = 4 };

struct ZVFontEntry {
    ZVFontFace mFace;
    bool mBold;
    unsigned long mPointSize;
};

inline constexpr size_t kzvFontCount = 42;
// The entries in table order.
const ZVFontEntry& ZVGetFontEntry(size_t index);
// The table's font of a face, weight and size; null when the table has no
// such entry or the font could not be made.
UIFont* ZVGetFont(ZVFontFace face, bool bold, unsigned long pointSize);
UIFont* ZVGetFontAt(size_t index);

// Makes every font of the table (releasing those of an earlier call). False
// when a font could not be made (that entry stays null, the rest are made).
bool ZVInitFonts(UIManager* manager);
// Drops the table's references.
void ZVReleaseFonts();
