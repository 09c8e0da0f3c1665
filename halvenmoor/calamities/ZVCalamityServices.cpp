#include "halvenmoor/calamities/ZVCalamityServices.h"

ZVCalamityServices& ZVGetCalamityServices()
{
    static ZVCalamityServices services;
    return services;
}

void ZVRecountSubGroupOfUnit(ZVComplexUnit& unit)
{
    if (ZVGetCalamityServices().mRecountSubGroupOfUnit != nullptr) ZVGetCalamityServices().mRecountSubGroupOfUnit(unit);
}
