#pragma once
// The font table ("DB\dbuifonts.dat"): one 128-byte record per font, naming
// its face by a string-table entry, with size, style and quality.
#include <cstdint>
#include <vector>

#include "corvane/util/UWideString.h"

class FSFileSpec;
class UIFont;
class UIManager;

class UIFontTable {
public:
    static constexpr uint32_t kRecordSize = 128;

    UIFontTable(const UWideString& faceName, unsigned long style, unsigned long quality, unsigned long size)
        : mFaceName(faceName), mStyle(static_cast<uint32_t>(style)), mQuality(static_cast<uint32_t>(quality)),
          mSize(static_cast<uint32_t>(size))
    {
    }
    virtual ~UIFontTable() = default;

    static long Create(FSFileSpec& file, UIManager* manager);
    static void DeleteAll();
    static unsigned long GetArraySize() { return static_cast<unsigned long>(sFontTable.size()); }
    static UIFontTable* GetFontTable(unsigned long index) { return index < sFontTable.size() ? sFontTable[index] : nullptr; }

    // Fonts come back with one reference for the caller, or null (an empty
    // or missing record, no font service).
    static UIFont* GetFont(UIManager* manager, unsigned long index);
    static UIFont* CreateClosestFont(UIManager* manager, unsigned long index, unsigned long size);
    static UIFont* CreateClosestFont(UIManager* manager, const UWideString& name, unsigned long style,
                                     unsigned long quality, unsigned long size);
    static UIFont* FindOrCreateFont(UIManager* manager, const UWideString& name, unsigned long style,
                                    unsigned long quality, unsigned long size);

    const UWideString& GetFaceName() const { return mFaceName; }
    unsigned long GetStyle() const { return mStyle; }
    unsigned long GetQuality() const { return mQuality; }
    unsigned long GetSize() const { return mSize; }

private:
    UWideString mFaceName;
    uint32_t mStyle;
    uint32_t mQuality;
    uint32_t mSize;

    static std::vector<UIFontTable*> sFontTable;
};
