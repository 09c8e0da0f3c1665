#pragma once
// Operating-system fonts: created from a face name, a pixel height, a weight
// and style flags, as the engine's fonts ask for them; their text metrics;
// the extent of a run of text; and the text's glyph coverage for drawing.
//
// Faces are found through fontconfig. The common faces of the engine's font
// table map to metric-compatible free faces first (Arial -> Liberation Sans,
// Times New Roman -> Liberation Serif, Courier and Courier New -> Liberation
// Mono, Tahoma and other sans faces -> DejaVu Sans); any other name goes to
// fontconfig as it is, and DejaVu Sans is the last resort.
//
// Text is UTF-8; a byte that does not start a well-formed sequence is one
// character of code page 1252. Glyph advances are whole pixels (hinted) and
// no kerning is applied, so the width of a text is the sum of its
// characters' advances and the same advances place the glyphs when drawing.
// A font may be used from several threads: each font serialises its own use.

#include <cstdint>
#include <string>
#include <vector>

class PGFont;
// The font handle the engine keeps (null: no font).
using PGFontHandle = PGFont*;

// Font quality codes.
inline constexpr uint32_t kpgQualityDefault = 0;
inline constexpr uint32_t kpgQualityDraft = 1;
inline constexpr uint32_t kpgQualityProof = 2;
inline constexpr uint32_t kpgQualityNonAntialiased = 3;
inline constexpr uint32_t kpgQualityAntialiased = 4;

struct PGFontRequest {
    std::string face;
    // Negative: the character (em) height in pixels; positive: the cell
    // height (ascent + descent); 0: a 12-pixel character height.
    int32_t height = 0;
    int32_t weight = 400;  // 700 and above pick a bold face
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    uint32_t quality = kpgQualityDefault;
};

struct PGTextMetrics {
    int32_t height = 0;  // ascent + descent
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;
    int32_t externalLeading = 0;
    int32_t averageCharWidth = 0;
    int32_t maxCharWidth = 0;
    int32_t weight = 0;
    bool italic = false;
};

// The face file and family that a request resolves to ("" when none).
struct PGResolvedFace {
    std::string family;
    std::string file;
    int index = 0;
};
PGResolvedFace PGResolveFace(const std::string& face, bool bold, bool italic);

// A new font, or null when no face could be loaded. Delete it with PGDeleteFont.
PGFontHandle PGCreateFont(const PGFontRequest& request);
void PGDeleteFont(PGFontHandle font);

bool PGGetTextMetrics(PGFontHandle font, PGTextMetrics& metrics);
// The family actually used by the font.
std::string PGGetFontFamily(PGFontHandle font);

// Width (sum of advances) and height (the metrics' height) of the first
// `byteCount` bytes of `text`. False for a null font or negative count.
bool PGGetTextExtentPoint(PGFontHandle font, const char* text, int32_t byteCount, int32_t& width, int32_t& height);

// The byte length of the first `characters` characters of `text` (at most
// `byteCount`), stepping multi-byte characters whole.
int32_t PGCharactersToBytes(const char* text, int32_t byteCount, int32_t characters);

// Glyph coverage of a text: `width` x `height` bytes, 0 (empty) to 255
// (covered), rows top to bottom, the text's origin (pen start, top of the
// cell) at (originX, originY). Glyphs are clipped to the canvas.
struct PGCoverage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> alpha;
};
// Draws the first `byteCount` bytes of `text` into `canvas` with the pen
// starting at (x, y), y being the top of the text cell (the baseline is
// y + ascent). Underline and strike-out are drawn when the font has them.
bool PGDrawText(PGFontHandle font, const char* text, int32_t byteCount, int32_t x, int32_t y, PGCoverage& canvas);
