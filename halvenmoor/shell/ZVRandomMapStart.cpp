#include "halvenmoor/shell/ZVRandomMapStart.h"

#include <set>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/randommap/ZVRandomMapDriver.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// The class a player places for a class of the script: its civilisation's
// class for the first define that holds it; a class that no define holds
// is every civilisation's own.
int32_t Substitute(RTSPlayer* player, int32_t classId)
{
    std::set<int32_t> defines;
    ZVFindCivSpecificUnitDefines(classId, defines, 0, true);
    if (defines.empty()) return classId;
    const auto* p = dynamic_cast<const ZVPlayer*>(player);
    if (p == nullptr || *defines.begin() < 0) return 0;
    return p->GetCivSpecificUnitClassID(uint32_t(*defines.begin()));
}

long GenerateRandomMap(ZVGameState& state, const UWideString& mapType, uint32_t seed, GE3DPoint& start)
{
    if (state.mMap == nullptr) return 3;
    float camera[3] = {};
    const long result = ZVRandomMapDriver::Create(state.mGameOptions, state.mPlayers, state.mLocalPlayer, mapType, seed,
                                                  *state.mMap, camera);
    if (result == 0) start = GE3DPoint(camera[0], camera[1], camera[2]);
    return result;
}

} // namespace

void ZVInstallRandomMapStart()
{
    ZVGetGameStartSeams().generateRandomMap = GenerateRandomMap;
    ZVGetRandomMapUnitServices().mSubstitute = Substitute;
}
