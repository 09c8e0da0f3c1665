#pragma once
// The civilisation powers 38 to 97 ("db\dbcivpowers.dat"): record i holds
// power 38 + i; a record counts only when its id is above 0 and equals that.

#include <cstddef>
#include <cstdint>

struct ZVCivPowerRecord {
    uint32_t mUnused = 0;
    int32_t mPowerID = 0;
    int32_t mNameStringID = 0;
    int32_t mUnitSetID = 0;
    int32_t mSecondUnitSetID = 0;
    int32_t mTechnologyID = 0;
    int32_t mValue1 = 0;
    int32_t mValue2 = 0;
    int32_t mValue3 = 0;
    float mFactor1 = 0.0f;
    float mFactor2 = 0.0f;
};

class ZVCivPowersManager {
public:
    static constexpr int32_t kFirstPower = 38;
    static constexpr int32_t kLastPower = 97;
    // True with the record for a power that the table holds; false with a
    // record of zeros otherwise.
    static bool GetPower(int32_t powerId, ZVCivPowerRecord& out);
};
