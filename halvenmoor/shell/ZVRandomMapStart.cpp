#include "halvenmoor/shell/ZVRandomMapStart.h"

#include <set>

#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/randommap/ZVRandomMapDriver.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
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

// A unit of a class with a movement model is a full unit; any other (a
// resource, a tree, a decoration) a simple one, as the saved game reads
// them back.
ZVUnit* CreateUnit(RTSPlayer* player, ZVUnitClass& unitClass, float x, float y, float angle)
{
    if (player == nullptr) return nullptr;
    if (unitClass.mHasMovementModel != 0) return ZVUUPlaceNewUnit(unitClass, GE3DPoint(x, y, 0.0f), angle, player);
    ZVUnit* unit = ZVUnit::CreateSimpleUnit(&unitClass, x, y, player);
    if (unit == nullptr) return nullptr;
    unit->mHeading = angle;
    player->AddUnit(*unit, false);
    unit->ReleaseReference(); // the owner's reference keeps it
    if (ZVGetUnitServices().mMap != nullptr) unitClass.AddToTile(*unit);
    return unit;
}

long GenerateRandomMap(ZVGameState& state, const UWideString& mapType, uint32_t seed, GE3DPoint& start)
{
    if (state.mMap == nullptr) return 3;
    // The units the map places go onto its tiles.
    ZVMap* const before = ZVGetUnitServices().mMap;
    ZVGetUnitServices().mMap = state.mMap;
    float camera[3] = {};
    const long result = ZVRandomMapDriver::Create(state.mGameOptions, state.mPlayers, state.mLocalPlayer, mapType, seed,
                                                  *state.mMap, camera);
    ZVGetUnitServices().mMap = before;
    if (result == 0) start = GE3DPoint(camera[0], camera[1], camera[2]);
    return result;
}

} // namespace

void ZVInstallRandomMapStart()
{
    ZVGetGameStartSeams().generateRandomMap = GenerateRandomMap;
    ZVGetRandomMapUnitServices().mSubstitute = Substitute;
    ZVGetRandomMapUnitServices().mCreateUnit = CreateUnit;
}
