#include <cstdio>
#include <string>

#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The units of the checksum list: the world's units on the map (a unit off
// the map - carried, garrisoned, waiting to be placed - counts through its
// holder), in world-list order.
const ZVUnit* Listed(const RTSUnit* unit)
{
    const auto* game = dynamic_cast<const ZVUnit*>(unit);
    return game != nullptr && unit->GetTileX() != krtsNoTile ? game : nullptr;
}

} // namespace

uint32_t ZVWorldPhysicsServices::GetChecksumListSum(uint32_t mask) const
{
    uint32_t sum = 0;
    for (RTSUnit* unit = mWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
        if (const ZVUnit* game = Listed(unit)) sum += game->ComputeChecksum(mask);
    return sum;
}

void ZVWorldPhysicsServices::DumpChecksumList(std::FILE* file, uint32_t mask) const
{
    for (RTSUnit* unit = mWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld()) {
        const ZVUnit* game = Listed(unit);
        if (game == nullptr) continue;
        if (const ZVComplexUnit* full = game->GetComplexUnit()) {
            full->DumpOutOfSyncInformation(file);
        } else {
            std::fprintf(file, "\nOUT OF SYNCH DUMP:  **************  Unit ID: %08x  *************\n",
                         static_cast<unsigned>(unit->GetID()));
            std::fprintf(file, "OUT OF SYNCH DUMP:  Hit Points:         %d\n", static_cast<int>(game->mHitPoints));
        }
        // The unit's sum by the parts of the mask, so a difference names its part.
        std::string parts;
        for (uint32_t bit = 1; bit != 0 && bit <= mask; bit <<= 1)
            if ((mask & bit) != 0) parts += " " + std::to_string(bit) + ":" + std::to_string(game->ComputeChecksum(bit));
        std::fprintf(file, "OUT OF SYNCH DUMP:  Unit Checksum:%s\n", parts.c_str());
    }
}
