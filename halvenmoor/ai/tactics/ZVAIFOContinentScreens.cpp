/*
 * Finds the ocean that links two continents: the manager's search passes candidate ids to the
 * screen, and the accepted ones are then narrowed to the first that is neither end.
 */
#include "halvenmoor/ai/tactics/ZVAIFOContinentScreens.h"

#include <vector>

#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"

namespace {

constexpr uint8_t kWaterContinent = 2;

} // namespace

bool ZVAIFOContinentScreenContinentsShareAdjacentOceanContinentID::AcceptContinent(uint16_t id) const
{
    if (id == mA || id == mB) return true;
    const ZVAIContinent* c = mContinents.GetContinent(id);
    return c != nullptr && c->GetContinentKind() == kWaterContinent && mContinents.AreContinentsAdjacent(id, mA) &&
           mContinents.AreContinentsAdjacent(id, mB);
}

uint16_t ZVCPFindCrossingOcean(const ZVAIContinentManager& continents, uint16_t a, uint16_t b)
{
    const ZVAIFOContinentScreenContinentsShareAdjacentOceanContinentID screen(continents, a, b);
    std::vector<uint16_t> ids;
    continents.CollectAdjacentContinentIDs(a, b, ids, [&screen](uint16_t id) { return screen.AcceptContinent(id); });
    // The screen lets the two ends through as well, so they are passed over here: for a 3 and b 5,
    // the ids 3, 7, 5 give 7.
    for (uint16_t id : ids)
        if (id != a && id != b) return id;
    return 0;
}
