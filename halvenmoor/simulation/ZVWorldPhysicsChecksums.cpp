#include <cstdio>

#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"

uint32_t ZVWorldPhysicsServices::GetChecksumListSum(uint32_t mask) const
{
    uint32_t sum = 0;
    for (RTSUnit* unit = mWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
        if (const auto* game = dynamic_cast<const ZVUnit*>(unit)) sum += game->ComputeChecksum(mask);
    return sum;
}

void ZVWorldPhysicsServices::DumpChecksumList(std::FILE* file, uint32_t mask) const
{
    std::fputs("\nOUT OF SYNCH DUMP:  **************  Units  *************\n", file);
    for (RTSUnit* unit = mWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld()) {
        const auto* game = dynamic_cast<const ZVUnit*>(unit);
        if (game == nullptr) continue;
        float x = 0.0f, y = 0.0f;
        game->GetPosition2D(x, y);
        std::fprintf(file, "OUT OF SYNCH DUMP: Unit %u: hp %d, tile (%d,%d), at (%6.6f, %6.6f), sum %u\n",
                     static_cast<unsigned>(unit->GetID()), static_cast<int>(game->mHitPoints),
                     static_cast<int>(unit->GetTileX()), static_cast<int>(unit->GetTileY()), static_cast<double>(x),
                     static_cast<double>(y), static_cast<unsigned>(game->ComputeChecksum(mask)));
    }
}
