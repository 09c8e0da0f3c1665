/*
 * Builds a fixed table of interface fonts and hands them out by index or by exact face, weight and
 * size. Two arrays run in parallel: an entry describes what to make, and the same index in the
 * other holds the made font or null. The fonts must be made before a lookup can give one, and
 * lookups lend the table's pointer without adding a reference, so releasing or remaking the table
 * ends its hold on pointers given out.
 */
#include "halvenmoor/uishell/ZVFonts.h"

#include <array>

#include "corvane/error/ESError.h"
#include "corvane/graphics/GEFont.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/UIFontTable.h"
#include "corvane/util/UResourceFile.h"
#include "corvane/util/UWideString.h"

extern UResourceFile* gResource;

namespace {

// The position is the index that ZVGetFontAt takes, so inserting an entry shifts those after it.
// Serif bold 12, for instance, is index 23.
constexpr std::array<ZVFontEntry, kzvFontCount> kEntries = {{
    {ZVFontFace::Sans, false, 8},    {ZVFontFace::Sans, false, 9},    {ZVFontFace::Sans, false, 10},
    {ZVFontFace::Sans, false, 12},   {ZVFontFace::Sans, false, 14},   {ZVFontFace::Sans, false, 16},
    {ZVFontFace::Sans, false, 18},   {ZVFontFace::Sans, false, 20},   {ZVFontFace::Sans, false, 24},
    {ZVFontFace::Sans, false, 36},   {ZVFontFace::Sans, false, 48},   {ZVFontFace::Sans, false, 72},
    {ZVFontFace::Sans, true, 8},     {ZVFontFace::Sans, true, 9},     {ZVFontFace::Sans, true, 10},
    {ZVFontFace::Sans, true, 12},    {ZVFontFace::Sans, true, 14},    {ZVFontFace::Sans, true, 16},
    {ZVFontFace::Serif, false, 9},   {ZVFontFace::Serif, false, 10},  {ZVFontFace::Serif, false, 12},
    {ZVFontFace::Serif, false, 14},  {ZVFontFace::Serif, true, 10},   {ZVFontFace::Serif, true, 12},
    {ZVFontFace::Serif, true, 14},   {ZVFontFace::Serif, true, 16},   {ZVFontFace::Fixed, false, 8},
    {ZVFontFace::Fixed, false, 10},  {ZVFontFace::Fixed, false, 12},  {ZVFontFace::Fixed, false, 14},
    {ZVFontFace::Narrow, false, 8},  {ZVFontFace::Narrow, false, 9},  {ZVFontFace::Narrow, false, 10},
    {ZVFontFace::Narrow, false, 12}, {ZVFontFace::Narrow, false, 14}, {ZVFontFace::Narrow, false, 16},
    {ZVFontFace::Narrow, false, 18}, {ZVFontFace::Narrow, false, 20}, {ZVFontFace::Narrow, false, 24},
    {ZVFontFace::Narrow, false, 36}, {ZVFontFace::Narrow, false, 48}, {ZVFontFace::Narrow, false, 72},
}};

std::array<UIFont*, kzvFontCount> sFonts{};

// The faces when the string table lacks them.
const char* FallbackFace(ZVFontFace face)
{
    switch (face) {
    case ZVFontFace::Serif: return "Liberation Serif";
    case ZVFontFace::Fixed: return "Liberation Mono";
    case ZVFontFace::Narrow: return "DejaVu Sans";
    case ZVFontFace::Sans: break;
    }
    return "Liberation Sans";
}

} // namespace

// An index of 42 or more throws std::out_of_range here, while ZVGetFontAt answers it with null.
const ZVFontEntry& ZVGetFontEntry(size_t index) { return kEntries.at(index); }

UIFont* ZVGetFontAt(size_t index) { return index < kzvFontCount ? sFonts[index] : nullptr; }

// There is no nearest match: serif 16 exists only in bold, so asking for it regular gives null.
UIFont* ZVGetFont(ZVFontFace face, bool bold, unsigned long pointSize)
{
    for (size_t i = 0; i < kzvFontCount; ++i)
        if (kEntries[i].mFace == face && kEntries[i].mBold == bold && kEntries[i].mPointSize == pointSize)
            return sFonts[i];
    return nullptr;
}

bool ZVInitFonts(UIManager* manager)
{
    // Without this a second call would overwrite the old pointers and lose their references.
    ZVReleaseFonts();
    bool all = true;
    for (int f = 1; f <= 4; ++f) {
        const auto face = static_cast<ZVFontFace>(f);
        UWideString name;
        // The loop number serves both as face value and as string id; a missing table, a failed
        // lookup and an empty name each lead to the fallback face.
        if (gResource == nullptr || gResource->GetString(f, name) != 0 || name.GetLength() == 0)
            name = UWideString(FallbackFace(face));
        for (size_t i = 0; i < kzvFontCount; ++i) {
            if (kEntries[i].mFace != face) continue;
            sFonts[i] = UIFontTable::FindOrCreateFont(manager, name, kEntries[i].mBold ? kgeFontStyleBold : 0, 2,
                                                      kEntries[i].mPointSize);
            if (sFonts[i] == nullptr) {
                ESReportMessage("the font %s %lu%s could not be made", static_cast<const char*>(name),
                                kEntries[i].mPointSize, kEntries[i].mBold ? " bold" : "");
                all = false;
            }
        }
    }
    return all;
}

void ZVReleaseFonts()
{
    for (UIFont*& font : sFonts) {
        if (font != nullptr) font->Dereference();
        font = nullptr;
    }
}
