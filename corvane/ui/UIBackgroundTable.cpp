/*
 * Turns the records of a background table file into heap-allocated entries held in one class-wide
 * array. Create passes two callbacks to the table reader: one sizes a local array, the other
 * decodes each record into its slot. Only after the whole read succeeds are the old entries
 * deleted and the new array swapped in.
 */
#include "corvane/ui/UIBackgroundTable.h"

#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UITableReader.h"

std::vector<UIBackgroundTable*> UIBackgroundTable::sUIBackgroundArray;

namespace {
GERectangle ReadRectangle(const uint8_t* p)
{
    // top, left, bottom, right
    return GERectangle(static_cast<float>(UIReadInt32(p + 4)), static_cast<float>(UIReadInt32(p)),
                       static_cast<float>(UIReadInt32(p + 12)), static_cast<float>(UIReadInt32(p + 8)));
}
} // namespace

bool UIBackgroundTable::Decode(const uint8_t* r, UIBackgroundTable& out)
{
    // Only the first byte of the name is tested, and the name itself is not stored. Returning here
    // leaves out untouched.
    if (r[0] == 0) return false;
    // About 1/255, so a colour value of 255 becomes roughly 1.0 and 51 roughly 0.2; values outside
    // 0 to 255 are not clamped.
    constexpr float kByte = 0.003921569f;
    out.mTextureFile = UIReadFixedString(r + 100, 100).c_str();
    out.mMiddleTextureFile = UIReadFixedString(r + 200, 100).c_str();
    out.mRightTextureFile = UIReadFixedString(r + 300, 100).c_str();
    // Each edge joins two separate runs of the record: integers from offset 492 and floats from
    // offset 400, both ordered top, bottom, left, right.
    out.mLayout.SetTop(UIReadUInt32(r + 492), UIReadFloat(r + 400));
    out.mLayout.SetBottom(UIReadUInt32(r + 496), UIReadFloat(r + 404));
    out.mLayout.SetLeft(UIReadUInt32(r + 500), UIReadFloat(r + 408));
    out.mLayout.SetRight(UIReadUInt32(r + 504), UIReadFloat(r + 412));
    out.mOpacity = UIReadFloat(r + 416);
    out.mYaw = UIReadFloat(r + 420);
    out.mScaleModifier = UIReadFloat(r + 424);
    out.mID = UIReadInt32(r + 428);
    out.mBackgroundID = UIReadUInt32(r + 432);
    out.mFormID = UIReadUInt32(r + 436);
    out.mTextureRect = ReadRectangle(r + 440);
    out.mMiddleTextureRect = ReadRectangle(r + 456);
    out.mRightTextureRect = ReadRectangle(r + 472);
    out.mBackgroundType = UIReadUInt32(r + 488);
    out.mNumCols = UIReadInt32(r + 508);
    out.mNumRows = UIReadInt32(r + 512);
    const int32_t priority = UIReadInt32(r + 516);
    // Read as signed so that negatives also end up at 1: -5, 0 and 1 give 1, while 7 stays 7.
    out.mDrawPriority = priority < 2 ? 1u : static_cast<uint32_t>(priority);
    out.mColor = GEColor(static_cast<float>(UIReadInt32(r + 520)) * kByte, static_cast<float>(UIReadInt32(r + 524)) * kByte,
                         static_cast<float>(UIReadInt32(r + 528)) * kByte);
    out.mGraphicObject = UIReadUInt32(r + 532);
    out.mWidthBorderThickness = UIReadUInt32(r + 536);
    out.mHeightBorderThickness = UIReadUInt32(r + 540);
    out.mGenericBackType = UIReadUInt32(r + 544);
    out.mStringTableID = UIReadUInt32(r + 548);
    out.mVisible = r[552] != 0;
    out.mHasAlpha = r[553] != 0;
    out.mMiddleHasAlpha = r[554] != 0;
    out.mRightHasAlpha = r[555] != 0;
    out.mAttribute1 = r[556] != 0;
    out.mAttribute2 = r[557] != 0;
    out.mAttribute3 = r[558] != 0;
    out.mNotAffectedByTransition = r[559] != 0;
    out.mIncludeInEditor = r[560] != 0;
    return true;
}

long UIBackgroundTable::Create(FSFileSpec& file)
{
    // Read into a fresh array first: a file that fails leaves the loaded
    // table as it was.
    std::vector<UIBackgroundTable*> loaded;
    // The count callback must run before the first record, because the record callback indexes
    // into the sized array. A rejected record leaves its slot null, so later entries keep their
    // record index.
    const long result = UIReadTable(
        file, kRecordSize, [&](uint32_t count) { loaded.assign(count, nullptr); },
        [&](uint32_t index, const uint8_t* record) {
            auto* entry = new UIBackgroundTable();
            if (Decode(record, *entry))
                loaded[index] = entry;
            else
                delete entry;
        });
    if (result != 0) {
        for (UIBackgroundTable* entry : loaded) delete entry;
        return result;
    }
    // Must come before the swap: the local vector frees only its pointers, so old entries swapped
    // into it would leak.
    DeleteAll();
    sUIBackgroundArray.swap(loaded);
    return 0;
}

void UIBackgroundTable::DeleteAll()
{
    for (UIBackgroundTable* entry : sUIBackgroundArray) delete entry;
    sUIBackgroundArray.clear();
}
