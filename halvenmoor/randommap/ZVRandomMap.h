#pragma once
// The random-map types the game offers (names and display string ids). The
// generator fills the list when it scans its scripts; until then it is empty.

#include <cstdint>
#include <vector>

#include "corvane/util/UWideString.h"

struct ZVRandomMapType {
    UWideString mName;
    int32_t mStringID = 0;
    bool mSelectable = true;
};

class ZVRandomMap {
public:
    static size_t GetMapTypeCount();
    static bool GetMapType(size_t index, ZVRandomMapType& out);
    static int32_t GetMapTypeStringID(size_t index);
    // 0 with the index when a type of that name exists, non-zero otherwise.
    static long FindMapType(const UWideString& name, size_t& index);
    static void SetMapTypes(std::vector<ZVRandomMapType> types);
};
