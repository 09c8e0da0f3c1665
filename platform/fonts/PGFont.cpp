/*
 * Resolves a face name to a font file through fontconfig, opens it with FreeType and turns UTF-8
 * text into widths and coverage bytes. PGCreateFont resolves the face, picks a pixel size and
 * fixes the metrics and line positions, which later calls only read. Measuring and drawing both
 * step through text with NextCharacter and move by PGFont::Advance, so their widths agree. Two
 * locks are in play: gLibraryLock covers setup, resolving, and opening or closing faces, while
 * each font's own lock covers its glyph slot and advance cache.
 */
#include "platform/fonts/PGFont.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

namespace {

// The library and fontconfig are set up once; FreeType's library object is
// used under this lock when faces come and go.
std::mutex gLibraryLock;
FT_Library gLibrary = nullptr;
bool gFontconfigReady = false;

// Each library is started separately: if fontconfig fails, the FreeType object is kept and only
// fontconfig is tried again on the next call.
bool StartLibraries()
{
    // Callers hold gLibraryLock.
    if (gLibrary == nullptr && FT_Init_FreeType(&gLibrary) != 0) {
        gLibrary = nullptr;
        return false;
    }
    if (!gFontconfigReady) gFontconfigReady = FcInit() == FcTrue;
    return gFontconfigReady;
}

std::string Lower(const std::string& text)
{
    std::string out = text;
    // The cast matters because std::tolower is undefined for negative values, which bytes above
    // 0x7F can be as plain char.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Faces the engine's font table names, mapped to free faces of the same
// metrics (or the closest design) shipped with the system.
const char* MapFace(const std::string& face)
{
    // Keys must be lower case, since the lookup lowers the requested name first. An empty name has
    // its own entry and so does not reach fontconfig as an empty family.
    static const std::map<std::string, const char*> aliases = {
        {"arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"ms sans serif", "DejaVu Sans"},
        {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},
        {"courier", "Liberation Mono"},
        {"courier new", "Liberation Mono"},
        {"tahoma", "DejaVu Sans"},
        {"verdana", "DejaVu Sans"},
        {"", "DejaVu Sans"},
    };
    const auto it = aliases.find(Lower(face));
    return it != aliases.end() ? it->second : nullptr;
}

// Weight and slant are wishes, not conditions: fontconfig returns its closest font, which may be
// neither bold nor italic. PGCreateFont checks the opened face for that reason.
bool Match(const char* family, bool bold, bool italic, PGResolvedFace& out)
{
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitution steps have to run before FcFontMatch, which expects a pattern completed by
    // them.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return false;
    FcChar8* file = nullptr;
    FcChar8* matched = nullptr;
    int index = 0;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    if (ok) {
        // The strings belong to the match pattern, so they are copied into out before the pattern
        // is destroyed below.
        out.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch)
            out.family = reinterpret_cast<const char*>(matched);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
    }
    FcPatternDestroy(match);
    return ok;
}

// The caller must hold gLibraryLock. PGCreateFont calls this rather than PGResolveFace because it
// already holds that lock, and std::mutex cannot be taken twice by one thread. An empty file in
// the result means failure.
PGResolvedFace ResolveLocked(const std::string& face, bool bold, bool italic)
{
    PGResolvedFace resolved;
    if (!StartLibraries()) return resolved;
    const char* mapped = MapFace(face);
    if (Match(mapped != nullptr ? mapped : face.c_str(), bold, italic, resolved)) return resolved;
    Match("DejaVu Sans", bold, italic, resolved);
    return resolved;
}

// Converts font units to pixels, rounding halves away from zero. With 1000 units per em at 10
// pixels, -150 units becomes -((1500 + 500) / 1000) = -2; handling the sign separately makes +150
// give 2 in the same way.
int32_t Scale(int64_t units, int64_t ppem, int64_t unitsPerEm)
{
    if (unitsPerEm <= 0) return 0;
    const int64_t scaled = units * ppem;
    return int32_t(scaled >= 0 ? (scaled + unitsPerEm / 2) / unitsPerEm : -((-scaled + unitsPerEm / 2) / unitsPerEm));
}

// Code page 1252 for the bytes 0x80 to 0x9F (0 where the page has no character).
constexpr uint16_t kCP1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// One character at text[at] (at < end): its code point and byte length.
uint32_t NextCharacter(const unsigned char* text, int32_t at, int32_t end, int32_t& length)
{
    const unsigned char lead = text[at];
    length = 1;
    if (lead < 0x80) return lead;
    int32_t need = 0;
    uint32_t code = 0;
    uint32_t minimum = 0;
    // The lead byte's high bits give the number of continuation bytes, and minimum is the smallest
    // code that needs that length. A stray continuation byte matches no case and leaves need at 0.
    if ((lead & 0xE0) == 0xC0) {
        need = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        need = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        need = 3, code = lead & 0x07, minimum = 0x10000;
    }
    // The last continuation byte sits at at + need, so it must be below end; a sequence cut off by
    // the byte count is not read past it.
    if (need > 0 && at + need < end) {
        bool ok = true;
        for (int32_t i = 1; ok && i <= need; ++i) {
            if ((text[at + i] & 0xC0) != 0x80) ok = false;
            else code = code << 6 | (text[at + i] & 0x3F);
        }
        // Rejects overlong forms (C0 80 would decode to 0, below 0x80), surrogates and values
        // beyond Unicode. E2 82 AC passes as 0x20AC with length 3.
        if (ok && code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
            length = need + 1;
            return code;
        }
    }
    // Only the lead byte is consumed here, with length still 1, so decoding resumes at the very
    // next byte. A lone 0x80 becomes 0x20AC, 0x81 has no table entry and stays 0x81, and a lone
    // 0xE9 is returned unchanged.
    if (lead < 0xA0) return kCP1252[lead - 0x80] != 0 ? kCP1252[lead - 0x80] : lead;
    return lead;
}

} // namespace

// The lock guards the face's single glyph slot, which every load overwrites, and the advances map.
// Destroying the object does not close the face; PGDeleteFont does both.
class PGFont {
public:
    FT_Face face = nullptr;
    std::mutex lock;
    PGTextMetrics metrics;
    std::string family;
    int32_t ppem = 12;
    bool antialiased = true;
    bool emboldenGlyphs = false;
    bool slantGlyphs = false;
    bool underline = false;
    bool strikeOut = false;
    int32_t underlineTop = 0;  // from the baseline, positive downwards
    int32_t underlineThickness = 1;
    int32_t strikeOutTop = 0;
    int32_t strikeOutThickness = 1;
    std::map<uint32_t, int32_t> advances;

    // The hinting target has to agree with the render mode chosen in PGDrawText, or glyphs would
    // be hinted for one kind of output and rendered as another.
    FT_Int32 LoadFlags() const { return antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO; }

    // Loads a character's glyph into the slot; false when it cannot be.
    bool LoadGlyph(uint32_t code)
    {
        // A character the face lacks gives index 0, so the face's missing-glyph shape is loaded
        // rather than the call failing.
        const FT_UInt glyph = FT_Get_Char_Index(face, code);
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | LoadFlags()) != 0) return false;
        if (slantGlyphs && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Oblique(face->glyph);
        // Emboldening also widens the slot's advance. Advance loads through this method, so the
        // extra width is counted when measuring.
        if (emboldenGlyphs) FT_GlyphSlot_Embolden(face->glyph);
        return true;
    }

    // The advance of a character in whole pixels: the one number both
    // measuring and drawing use. Callers hold the lock.
    int32_t Advance(uint32_t code)
    {
        const auto it = advances.find(code);
        if (it != advances.end()) return it->second;
        int32_t advance = 0;
        // FreeType advances are in 1/64 pixel, and adding 32 rounds to nearest: 435 gives 467 >> 6
        // = 7. A glyph that fails to load is cached with advance 0 and not tried again for its
        // width.
        if (LoadGlyph(code)) advance = int32_t((face->glyph->advance.x + 32) >> 6);
        advances.emplace(code, advance);
        return advance;
    }
};

PGResolvedFace PGResolveFace(const std::string& face, bool bold, bool italic)
{
    std::lock_guard<std::mutex> hold(gLibraryLock);
    return ResolveLocked(face, bold, italic);
}

PGFontHandle PGCreateFont(const PGFontRequest& request)
{
    const bool bold = request.weight >= 600;
    auto font = std::make_unique<PGFont>();
    {
        std::lock_guard<std::mutex> hold(gLibraryLock);
        const PGResolvedFace resolved = ResolveLocked(request.face, bold, request.italic);
        if (resolved.file.empty()) return nullptr;
        if (FT_New_Face(gLibrary, resolved.file.c_str(), resolved.index, &font->face) != 0) return nullptr;
        font->family = resolved.family;
    }
    FT_Face face = font->face;
    const int64_t upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType's descender is normally negative, below the baseline, so it is negated to give a
    // positive depth.
    int64_t ascentUnits = face->ascender;
    int64_t descentUnits = -face->descender;
    // FreeType marks a missing OS/2 table with version 0xFFFF. When the table is present and its
    // Windows ascent and descent are not both zero, they replace the face's general values.
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascentUnits = os2->usWinAscent;
        descentUnits = os2->usWinDescent;
    }
    // Keeps the cell height positive, since it is the divisor for positive request heights below.
    if (ascentUnits + descentUnits <= 0) {
        ascentUnits = upem * 4 / 5;
        descentUnits = upem / 5;
    }
    int64_t ppem = 12;
    if (request.height < 0) ppem = -int64_t(request.height);
    else if (request.height > 0) ppem = std::max<int64_t>(1, (int64_t(request.height) * upem + (ascentUnits + descentUnits) / 2) / (ascentUnits + descentUnits));
    ppem = std::min<int64_t>(ppem, 2048);
    font->ppem = int32_t(ppem);
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem)) != 0) {
        // The face is open by now and the unique_ptr would free only the object, so ownership
        // passes to PGDeleteFont, which closes the face as well.
        PGDeleteFont(font.release());
        return nullptr;
    }
    font->antialiased = request.quality != kpgQualityNonAntialiased;
    // Bold and slant are synthesised only when the matched face does not have them already;
    // otherwise the effect would be applied twice.
    font->emboldenGlyphs = bold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    font->slantGlyphs = request.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
    font->underline = request.underline;
    font->strikeOut = request.strikeOut;

    PGTextMetrics& m = font->metrics;
    m.ascent = Scale(ascentUnits, ppem, upem);
    m.descent = Scale(descentUnits, ppem, upem);
    // Ascent and descent are rounded separately and can miss the requested height; the descent
    // takes up the difference. In the example above they come to 6 and 3, so the descent becomes 4
    // and the height is exactly 10.
    if (request.height > 0 && m.ascent + m.descent != request.height) m.descent = request.height - m.ascent;
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max(0, m.height - int32_t(ppem));
    m.externalLeading = 0;
    m.maxCharWidth = int32_t((face->size->metrics.max_advance + 32) >> 6);
    m.weight = bold ? 700 : 400;
    m.italic = request.italic;
    {
        std::lock_guard<std::mutex> hold(font->lock);
        m.averageCharWidth = os2 != nullptr && os2->xAvgCharWidth > 0 ? Scale(os2->xAvgCharWidth, ppem, upem)
                                                                      : font->Advance('x');
    }
    // Font units count upwards and the canvas counts downwards, hence the sign change. The minimum
    // of 1 keeps the position below the baseline.
    font->underlineTop = std::max(1, -Scale(face->underline_position, ppem, upem));
    font->underlineThickness = std::max(1, Scale(face->underline_thickness, ppem, upem));
    if (os2 != nullptr && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        font->strikeOutTop = -Scale(os2->yStrikeoutPosition, ppem, upem);
        font->strikeOutThickness = std::max(1, Scale(os2->yStrikeoutSize, ppem, upem));
    } else {
        // Without usable strike-out data the line goes a third of the ascent above the baseline:
        // ascent 12 gives -4.
        font->strikeOutTop = -m.ascent / 3;
        font->strikeOutThickness = font->underlineThickness;
    }
    return font.release();
}

// Null is accepted. The font's own lock is not taken, so no other thread may still be using the
// handle.
void PGDeleteFont(PGFontHandle font)
{
    if (font == nullptr) return;
    {
        std::lock_guard<std::mutex> hold(gLibraryLock);
        if (font->face != nullptr) FT_Done_Face(font->face);
    }
    delete font;
}

// No lock is taken, since the metrics are not changed once PGCreateFont has returned. For a null
// font the output is left as it was.
bool PGGetTextMetrics(PGFontHandle font, PGTextMetrics& metrics)
{
    if (font == nullptr) return false;
    metrics = font->metrics;
    return true;
}

std::string PGGetFontFamily(PGFontHandle font) { return font != nullptr ? font->family : std::string(); }

int32_t PGCharactersToBytes(const char* text, int32_t byteCount, int32_t characters)
{
    if (text == nullptr || byteCount <= 0) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    int32_t at = 0;
    // Steps exactly as measuring and drawing do. For the bytes 61 C3 A9 62, two characters give 3;
    // with byteCount 2 the cut C3 counts as one character and the result is 2.
    for (int32_t n = 0; n < characters && at < byteCount; ++n) {
        int32_t length = 1;
        NextCharacter(bytes, at, byteCount, length);
        at += length;
    }
    return at;
}

bool PGGetTextExtentPoint(PGFontHandle font, const char* text, int32_t byteCount, int32_t& width, int32_t& height)
{
    if (font == nullptr || byteCount < 0 || (text == nullptr && byteCount > 0)) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::lock_guard<std::mutex> hold(font->lock);
    int32_t total = 0;
    // An empty text skips the loop, so a null pointer with count 0 is never read and gives width 0
    // with the full cell height.
    for (int32_t at = 0; at < byteCount;) {
        int32_t length = 1;
        const uint32_t code = NextCharacter(bytes, at, byteCount, length);
        total += font->Advance(code);
        at += length;
    }
    width = total;
    height = font->metrics.height;
    return true;
}

namespace {

// Right and bottom edges are exclusive, and clipping both to the canvas lets the lines start or
// end outside it.
void FillRows(PGCoverage& canvas, int32_t left, int32_t right, int32_t top, int32_t rows)
{
    left = std::max(left, 0);
    right = std::min(right, canvas.width);
    for (int32_t y = std::max(top, 0); y < std::min(top + rows, canvas.height); ++y)
        for (int32_t x = left; x < right; ++x) canvas.alpha[size_t(y) * canvas.width + x] = 255;
}

void Blit(PGCoverage& canvas, const FT_Bitmap& bitmap, int32_t left, int32_t top)
{
    for (uint32_t row = 0; row < bitmap.rows; ++row) {
        const int32_t y = top + int32_t(row);
        if (y < 0 || y >= canvas.height) continue;
        // Rows are stepped by pitch, not width, because bitmap rows can be padded.
        const unsigned char* source = bitmap.buffer + int64_t(row) * bitmap.pitch;
        for (uint32_t column = 0; column < bitmap.width; ++column) {
            const int32_t x = left + int32_t(column);
            if (x < 0 || x >= canvas.width) continue;
            uint8_t value = 0;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                value = (source[column / 8] & (0x80 >> (column % 8))) ? 255 : 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                value = source[column];
            uint8_t& target = canvas.alpha[size_t(y) * canvas.width + x];
            // Keeping the larger value lets neighbouring glyph boxes overlap without the empty
            // part of one erasing the other.
            target = std::max(target, value);
        }
    }
}

} // namespace

bool PGDrawText(PGFontHandle font, const char* text, int32_t byteCount, int32_t x, int32_t y, PGCoverage& canvas)
{
    if (font == nullptr || byteCount < 0 || (text == nullptr && byteCount > 0)) return false;
    // FillRows and Blit index alpha from width and height alone, so a buffer of another size is
    // refused before anything is drawn.
    if (canvas.width < 0 || canvas.height < 0 || canvas.alpha.size() != size_t(canvas.width) * size_t(canvas.height))
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::lock_guard<std::mutex> hold(font->lock);
    const int32_t baseline = y + font->metrics.ascent;
    int32_t pen = x;
    const FT_Render_Mode mode = font->antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
    for (int32_t at = 0; at < byteCount;) {
        int32_t length = 1;
        const uint32_t code = NextCharacter(bytes, at, byteCount, length);
        at += length;
        // This comes before LoadGlyph because an uncached advance loads a glyph into the shared
        // slot; done after rendering, it would replace the bitmap being drawn.
        const int32_t advance = font->Advance(code);
        if (font->LoadGlyph(code) && FT_Render_Glyph(font->face->glyph, mode) == 0) {
            const FT_GlyphSlot slot = font->face->glyph;
            Blit(canvas, slot->bitmap, pen + slot->bitmap_left, baseline - slot->bitmap_top);
        }
        // The pen moves even when a glyph could not be loaded or rendered, so the drawn width
        // still equals what PGGetTextExtentPoint reports.
        pen += advance;
    }
    // FreeType gives the underline position as the centre of the line, so half the thickness is
    // taken off to find its first row: a thickness of 3 starts 1 row higher.
    if (font->underline) FillRows(canvas, x, pen, baseline + font->underlineTop - font->underlineThickness / 2, font->underlineThickness);
    if (font->strikeOut) FillRows(canvas, x, pen, baseline + font->strikeOutTop, font->strikeOutThickness);
    return true;
}
