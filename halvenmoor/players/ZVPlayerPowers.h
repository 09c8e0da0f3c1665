#pragma once
// What a power building's class gives its owner: its power kind (1 to 7, 0
// none), the unit set the kind works on, and the kind-dependent data value
// (20 reveals the map to allies, 21 grants technologies periodically). The
// class table's owners install the traits; unset, no class grants a power.

#include <cstdint>
#include <functional>

class ZVUnitClass;

struct ZVPowerTraits {
    int32_t mKind = 0;
    int32_t mUnitSet = -1;
    int32_t mData = 0;
};

struct ZVPowerServices {
    std::function<ZVPowerTraits(const ZVUnitClass&)> mTraits;
    // The world's kind-4 population bonuses withdrawn and applied again.
    std::function<void()> mWithdrawKind4Bonus;
    std::function<void()> mApplyKind4Bonus;
};
ZVPowerServices& ZVGetPowerServices();
ZVPowerTraits ZVGetPowerTraits(const ZVUnitClass* unitClass);

// Statistic 16: the player's power units.
inline constexpr uint32_t kzvStatPowerUnits = 16;
