#pragma once
// The unit-set records ("db\dbunitset.dat"), by set number: the lists each
// set is made of. Building the membership bits of the unit classes belongs to
// the unit-set manager.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ZVUnitSetRecord {
    std::string mName;
    int32_t mNumber = 0;
    std::vector<int32_t> mUnitTypes;   // 1 to 80
    std::vector<int32_t> mUnitClasses; // above 0
    std::vector<int32_t> mIncludes;    // above 0
    std::vector<int32_t> mExcludes;    // above 0
    bool mListed = false;
};

class ZVUnitSetTable {
public:
    static size_t GetCount();
    // False when no set has that number.
    static bool GetSet(size_t number, ZVUnitSetRecord& out);
};
