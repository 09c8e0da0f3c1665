/*
 * Loads font descriptions from a table file and turns them into fonts through the installed font
 * service. Lookups go by table index or by the closest match of face, style and quality, and give
 * null when there is no entry or no service. The static table owns its entries, whereas a returned
 * font carries a reference that the caller must release.
 */
#include "corvane/ui/UIFontTable.h"

#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITableReader.h"
#include "corvane/util/UResourceFile.h"

std::vector<UIFontTable*> UIFontTable::sFontTable;

long UIFontTable::Create(FSFileSpec& file, UIManager* manager)
{
    std::vector<UIFontTable*> loaded;
    UResourceFile* strings = manager != nullptr ? manager->GetStringTable() : nullptr;
    const long result = UIReadTable(
        file, kRecordSize, [&](uint32_t count) { loaded.assign(count, nullptr); },
        [&](uint32_t index, const uint8_t* r) {
            // A record with a zero first byte leaves a null slot, so later entries keep their
            // indices. Loops over the table must therefore expect nulls.
            if (r[0] == 0) return;
            UWideString face;
            if (strings != nullptr) strings->GetString(static_cast<long>(UIReadUInt32(r + 108)), face);
            uint32_t style = 0;
            if (r[120] != 0) style |= 1;
            if (r[121] != 0) style |= 2;
            if (r[122] != 0) style |= 4;
            if (r[123] != 0) style |= 16;
            if (r[124] != 0) style |= 8;
            loaded[index] = new UIFontTable(face, style, UIReadUInt32(r + 116), UIReadUInt32(r + 112));
        });
    // Loading goes into a separate vector, so a failed read discards the partial result and leaves
    // the current table in place.
    if (result != 0) {
        for (UIFontTable* entry : loaded) delete entry;
        return result;
    }
    for (UIFontTable* entry : sFontTable) delete entry;
    sFontTable.swap(loaded);
    return 0;
}

void UIFontTable::DeleteAll()
{
    for (UIFontTable* entry : sFontTable) delete entry;
    sFontTable.clear();
    if (UIFontService* service = UIGetFontService()) service->ReleaseUnused();
}

UIFont* UIFontTable::FindOrCreateFont(UIManager*, const UWideString& name, unsigned long style, unsigned long quality,
                                      unsigned long size)
{
    UIFontService* service = UIGetFontService();
    // The service takes size before style and quality, unlike this function. All three are
    // unsigned long, so the compiler would not catch a swap.
    return service != nullptr ? service->FindOrCreateFont(name, size, style, quality) : nullptr;
}

UIFont* UIFontTable::GetFont(UIManager* manager, unsigned long index)
{
    const UIFontTable* entry = GetFontTable(index);
    if (entry == nullptr) return nullptr;
    return FindOrCreateFont(manager, entry->mFaceName, entry->mStyle, entry->mQuality, entry->mSize);
}

UIFont* UIFontTable::CreateClosestFont(UIManager* manager, unsigned long index, unsigned long size)
{
    const UIFontTable* entry = GetFontTable(index);
    if (entry == nullptr) return nullptr;
    if (size > 1 && (entry->mStyle & 16) != 0) --size;
    // Scales by 72/96 in whole numbers and adds 1, so the result is at least 1. Size 16 gives 13;
    // with style bit 16 set it is first lowered to 15 and gives 12.
    const unsigned long fontSize = size * 72 / 96 + 1;
    return FindOrCreateFont(manager, entry->mFaceName, entry->mStyle, entry->mQuality, fontSize);
}

UIFont* UIFontTable::CreateClosestFont(UIManager* manager, const UWideString& name, unsigned long style,
                                       unsigned long quality, unsigned long size)
{
    long best = -1;
    int bestScore = 0;
    for (size_t i = 0; i < sFontTable.size(); ++i) {
        const UIFontTable* entry = sFontTable[i];
        if (entry == nullptr) continue;
        // Face weighs more than style and quality together: a face-only match scores 4 and beats a
        // style and quality match at 3.
        const int score = (entry->mFaceName == name ? 4 : 0) + (entry->mStyle == style ? 2 : 0) +
                          (entry->mQuality == quality ? 1 : 0);
        if (score == 7) {
            best = static_cast<long>(i);
            break;
        }
        // Ties go to the later entry, and a score of 0 is accepted too, so any non-null entry
        // yields a fallback. The font is then made with that entry's face, style and quality, not
        // the requested ones.
        if (score >= bestScore) {
            bestScore = score;
            best = static_cast<long>(i);
        }
    }
    if (best < 0) return nullptr;
    return CreateClosestFont(manager, static_cast<unsigned long>(best), size);
}
