#include "halvenmoor/randommap/ZVRandomMap.h"

#include <mutex>

namespace {
std::mutex sLock;
std::vector<ZVRandomMapType> sTypes;
} // namespace

size_t ZVRandomMap::GetMapTypeCount()
{
    std::lock_guard lock(sLock);
    return sTypes.size();
}

bool ZVRandomMap::GetMapType(size_t index, ZVRandomMapType& out)
{
    std::lock_guard lock(sLock);
    if (index >= sTypes.size()) return false;
    out = sTypes[index];
    return true;
}

int32_t ZVRandomMap::GetMapTypeStringID(size_t index)
{
    std::lock_guard lock(sLock);
    return index < sTypes.size() ? sTypes[index].mStringID : 0;
}

long ZVRandomMap::FindMapType(const UWideString& name, size_t& index)
{
    std::lock_guard lock(sLock);
    for (size_t i = 0; i < sTypes.size(); ++i) {
        if (sTypes[i].mName == name) {
            index = i;
            return 0;
        }
    }
    return 1;
}

void ZVRandomMap::SetMapTypes(std::vector<ZVRandomMapType> types)
{
    std::lock_guard lock(sLock);
    sTypes = std::move(types);
}
