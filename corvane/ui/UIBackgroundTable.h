/*
 * Holds one decoded background record per object and, through static members, the array of all
 * loaded records. Create fills that array, GetUIBackgroundTable looks entries up by index, and
 * DeleteAll frees them. Instances offer getters only, so their values come from the defaults below
 * or from Decode, which as a static member writes the private fields directly.
 */
#pragma once
// The background table ("DB\dbuiback.dat"): one record of 564 bytes per
// background of a form, read into a class-wide array (null where a record's
// name is empty).
#include <cstdint>
#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UILayoutUtility.h"
#include "corvane/util/UWideString.h"

class FSFileSpec;

class UIBackgroundTable {
public:
    // Decode reads fixed offsets up to byte 560, so this size and those offsets must change
    // together.
    static constexpr uint32_t kRecordSize = 564;

    UIBackgroundTable() = default;
    virtual ~UIBackgroundTable() = default;

    // Returns 0 on success, otherwise the reader's nonzero result with the previous table still in
    // place. Success deletes the old entries, so pointers obtained earlier from
    // GetUIBackgroundTable must not be used afterwards.
    static long Create(FSFileSpec& file);
    static void DeleteAll();
    static unsigned long GetArraySize() { return static_cast<unsigned long>(sUIBackgroundArray.size()); }
    // The index is the record's position in the file, not its ID or background ID. Null means
    // either an index past the end or a record that was skipped, so a loop up to GetArraySize must
    // check each result. The array keeps ownership of the entry.
    static UIBackgroundTable* GetUIBackgroundTable(unsigned long index)
    {
        return index < sUIBackgroundArray.size() ? sUIBackgroundArray[index] : nullptr;
    }
    // One record from its bytes; false for an empty name.
    static bool Decode(const uint8_t* record, UIBackgroundTable& out);

    const UILayoutUtility& GetLayout() const { return mLayout; }
    const GERectangle& GetTextureRect() const { return mTextureRect; }
    const GERectangle& GetMiddleTextureRect() const { return mMiddleTextureRect; }
    const GERectangle& GetRightTextureRect() const { return mRightTextureRect; }
    const GEColor& GetColor() const { return mColor; }
    const UWideString& GetTextureFile() const { return mTextureFile; }
    const UWideString& GetMiddleTextureFile() const { return mMiddleTextureFile; }
    const UWideString& GetRightTextureFile() const { return mRightTextureFile; }
    float GetOpacity() const { return mOpacity; }
    float GetYaw() const { return mYaw; }
    float GetScaleModifier() const { return mScaleModifier; }
    long GetID() const { return mID; }
    unsigned long GetBackgroundID() const { return mBackgroundID; }
    unsigned long GetFormID() const { return mFormID; }
    unsigned long GetBackgroundType() const { return mBackgroundType; }
    long GetNumCols() const { return mNumCols; }
    long GetNumRows() const { return mNumRows; }
    unsigned long GetDrawPriority() const { return mDrawPriority; }
    unsigned long GetGraphicObject() const { return mGraphicObject; }
    unsigned long GetWidthBorderThickness() const { return mWidthBorderThickness; }
    unsigned long GetHeightBorderThickness() const { return mHeightBorderThickness; }
    unsigned long GetGenericBackType() const { return mGenericBackType; }
    unsigned long GetStringTableID() const { return mStringTableID; }
    bool GetVisible() const { return mVisible; }
    bool GetHasAlpha() const { return mHasAlpha; }
    bool GetMiddleHasAlpha() const { return mMiddleHasAlpha; }
    bool GetRightHasAlpha() const { return mRightHasAlpha; }
    bool GetAttribute1() const { return mAttribute1; }
    bool GetAttribute2() const { return mAttribute2; }
    bool GetAttribute3() const { return mAttribute3; }
    bool GetIsNotAffectedByTransition() const { return mNotAffectedByTransition; }
    bool GetIncludeInEditor() const { return mIncludeInEditor; }

private:
    // These initial values last only until a successful Decode, which overwrites every field of
    // the entry.
    UILayoutUtility mLayout;
    GERectangle mTextureRect;
    GERectangle mMiddleTextureRect;
    GERectangle mRightTextureRect;
    GEColor mColor{1.0f, 1.0f, 1.0f};
    UWideString mTextureFile;
    UWideString mMiddleTextureFile;
    UWideString mRightTextureFile;
    float mOpacity = 1.0f;
    float mYaw = 0.0f;
    float mScaleModifier = 1.0f;
    int32_t mID = -1;
    uint32_t mBackgroundID = 0xFFFFFFFFu;
    uint32_t mFormID = 0xFFFFFFFFu;
    uint32_t mBackgroundType = 0;
    // Both counts are stored as read, zero and negative values included, so range checks are left
    // to the code that uses them.
    int32_t mNumCols = 0;
    int32_t mNumRows = 0;
    // At least 1 in a decoded entry as well, since Decode raises lower priorities to 1.
    uint32_t mDrawPriority = 1;
    uint32_t mGraphicObject = 0;
    uint32_t mWidthBorderThickness = 0;
    uint32_t mHeightBorderThickness = 0;
    uint32_t mGenericBackType = 0;
    uint32_t mStringTableID = 0;
    bool mVisible = false;
    bool mHasAlpha = false;
    bool mMiddleHasAlpha = false;
    bool mRightHasAlpha = false;
    bool mAttribute1 = false;
    bool mAttribute2 = false;
    bool mAttribute3 = false;
    bool mNotAffectedByTransition = false;
    bool mIncludeInEditor = false;

    // Owns its entries through raw pointers: clearing or shrinking the vector does not free them,
    // which is why DeleteAll deletes each one first.
    static std::vector<UIBackgroundTable*> sUIBackgroundArray;
};
