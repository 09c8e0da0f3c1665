#include "halvenmoor/uishell/ZVRandomMapTypeForm.h"

#include <cstring>

#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/shell/ZVGameOptions.h"

ZVRandomMapLayout ZVLayOutRandomMapTypes(const std::vector<ZVRandomMapType>& types, const UWideString& currentName)
{
    ZVRandomMapLayout layout;
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].mName == currentName) {
            layout.mCurrent = i;
            break;
        }
    for (size_t i = 0; i < types.size(); ++i) {
        if (types[i].mStringID != 0 && layout.mPictures.size() < kzvRandomMapPictureSlots) {
            if (i == layout.mCurrent) layout.mCurrentPicture = static_cast<long>(layout.mPictures.size());
            layout.mPictures.push_back(i);
        } else {
            if (i == layout.mCurrent) layout.mCurrentLine = static_cast<long>(layout.mFurther.size());
            layout.mFurther.push_back(i);
        }
    }
    return layout;
}

bool ZVChosenRandomMapType(const ZVRandomMapLayout& layout, long checkedPicture, long comboLine, size_t& type)
{
    if (checkedPicture >= 0 && static_cast<size_t>(checkedPicture) < layout.mPictures.size()) {
        type = layout.mPictures[static_cast<size_t>(checkedPicture)];
        return true;
    }
    if (comboLine < 0 || static_cast<size_t>(comboLine) >= layout.mFurther.size()) return false;
    type = layout.mFurther[static_cast<size_t>(comboLine)];
    return true;
}

bool ZVAcceptRandomMapType(ZVGameOptions& options, size_t typeIndex, const ZVRandomMapType& type,
                           const std::function<void(int32_t kind, size_t index, const UWideString& name)>& send)
{
    const size_t length = std::strlen(static_cast<const char*>(type.mName));
    if (length == 0 || length > kzvMapTypeNameLimit) return false;
    TSReadWriteLock* lock = options.GetLock();
    if (lock != nullptr) lock->WriteLock();
    const bool changed = !(type.mName == options.mMapType);
    if (changed) {
        if (send) send(2, typeIndex, type.mName);
        options.SetMapType(type.mName);
    }
    if (lock != nullptr) lock->WriteUnlock();
    return changed;
}
