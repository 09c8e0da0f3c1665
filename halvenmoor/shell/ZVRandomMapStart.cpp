#include "halvenmoor/shell/ZVRandomMapStart.h"

#include <cmath>
#include <set>
#include <vector>

#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/util/URandom.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUWalls.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/randommap/ZVRandomMapDriver.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The class a player places for a class of the script: its civilisation's
// own class for the first define that holds it, else the script's class; a
// class that no define holds is every civilisation's own.
int32_t Substitute(RTSPlayer* player, int32_t classId)
{
    const auto* p = dynamic_cast<const ZVPlayer*>(player);
    if (p == nullptr) {
        std::set<int32_t> defines;
        ZVFindCivSpecificUnitDefines(classId, defines, 0, true);
        return defines.empty() ? classId : 0;
    }
    const int32_t substitute = p->GetCivSpecificSubstitute(classId);
    return substitute != 0 ? substitute : classId;
}

// A unit of a class with a movement model is a full unit; any other (a
// resource, a tree, a decoration) a simple one, as the saved game reads
// them back, with what its class gives a new unit.
ZVUnit* CreateUnit(RTSPlayer* player, ZVUnitClass& unitClass, float x, float y, float angle)
{
    if (player == nullptr) return nullptr;
    if (unitClass.mHasMovementModel != 0) {
        ZVComplexUnit* full = ZVUUPlaceNewUnit(unitClass, GE3DPoint(x, y, 0.0f), angle, player);
        // A huntable animal holds the food its class gives.
        if (full != nullptr && unitClass.mResourceType != 0 && full->mResourceAmount == 0) {
            full->mResourceType = unitClass.mResourceType;
            full->mResourceAmount = unitClass.mResourceAmount;
        }
        return full;
    }
    ZVUnit* unit = ZVUnit::CreateSimpleUnit(&unitClass, x, y, player);
    if (unit == nullptr) return nullptr;
    // The class gives it its hit points and, for a resource, what it holds.
    unitClass.InitializeNewSimpleUnit(*unit);
    unit->mHeading = angle;
    player->AddUnit(*unit, false);
    unit->ReleaseReference(); // the owner's reference keeps it
    if (ZVGetUnitServices().mMap != nullptr) unitClass.AddToTile(*unit);
    return unit;
}

ZVRandomMapStartOptions& Options()
{
    static ZVRandomMapStartOptions options;
    return options;
}

UWideString Text(long id)
{
    UWideString found;
    if (Options().mStrings != nullptr) Options().mStrings->GetString(id, found);
    return found;
}

void Trace(const std::string& line)
{
    if (Options().mTrace) Options().mTrace(line);
}

// The pieces of a starting wall, laid on the map being made as a build-wall
// order lays them (heights by wall levels for wall-piece classes), every
// tile counted free: the map's own units come after.
void PlanWall(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, RTSPlayer*, const ZVUnitClass& wallClass,
              std::vector<ZVRandomMapUnitServices::WallPiece>& pieces)
{
    constexpr uint32_t kWallPieceFlag = 26;
    std::vector<ZVWallPiece> laid;
    ZVUUComputeWallPieces(GE3DPoint(float(fromX), float(fromY), 0.0f), GE3DPoint(float(toX), float(toY), 0.0f),
                          ZVUUGetMapWallTerrain(), wallClass.mClassFlags.Test(kWallPieceFlag), false, laid);
    for (const ZVWallPiece& p : laid) {
        ZVRandomMapUnitServices::WallPiece piece;
        piece.mX = p.mX;
        piece.mY = p.mY;
        piece.mZ = p.mZ;
        piece.mYaw = p.mHeading;
        piece.mAnimation = p.mKind;
        piece.mConnections = p.mJoins;
        pieces.push_back(piece);
    }
}

long GenerateRandomMap(ZVGameState& state, const UWideString& mapType, uint32_t seed, GE3DPoint& start)
{
    if (state.mMap == nullptr) return 3;
    const UWideString resolved = ZVResolveMapType(mapType, Text(kzvRandomMapTypeText), Text(kzvTourneyMapTypeText));
    ZVGameOptions options;
    if (Options().mWorldOptionsUnderLock) {
        TSReadWriteLock* lock = gWorld.mGameOptions.GetLock();
        if (lock != nullptr) lock->ReadLock();
        options = gWorld.mGameOptions;
        if (lock != nullptr) lock->ReadUnlock();
    } else {
        options = state.mGameOptions;
    }
    // The units the map places go onto its tiles.
    ZVMap* const before = ZVGetUnitServices().mMap;
    ZVGetUnitServices().mMap = state.mMap;
    float camera[3] = {};
    const long result =
        ZVRandomMapDriver::Create(options, state.mPlayers, state.mLocalPlayer, resolved, seed, *state.mMap, camera);
    ZVGetUnitServices().mMap = before;
    const std::string name = static_cast<const char*>(resolved);
    if (Options().mTrace) {
        uint32_t placed = 0;
        for (RTSPlayer* player : state.mPlayers)
            placed += player != nullptr ? player->GetPendingUnitCount() + player->GetUnitCount() : 0;
        Trace("random map " + name + " with " + std::to_string(placed) + " units");
    }
    if (result == 0)
        start = GE3DPoint(camera[0], camera[1], camera[2]);
    else
        Trace("random map " + name + " failed: " + std::to_string(result) + " of " +
              std::to_string(ZVRandomMap::GetMapTypeCount()) + " types");
    return result;
}

} // namespace

UWideString ZVResolveMapType(const UWideString& name, const UWideString& randomText, const UWideString& tourneyText)
{
    const size_t count = ZVRandomMap::GetMapTypeCount();
    if (count < 2) return name;
    ZVRandomMapType random, tourney;
    ZVRandomMap::GetMapType(count - 2, random);
    ZVRandomMap::GetMapType(count - 1, tourney);
    const bool isRandom = name == random.mName || (randomText.GetLength() != 0 && name == randomText);
    const bool isTourney = name == tourney.mName || (tourneyText.GetLength() != 0 && name == tourneyText);
    if (!isRandom && !isTourney) return name;
    // Every machine draws the same: a generator seeded with 0, each draw
    // over n choices floor(value * n + 0.5), n itself taken as n - 1.
    URandom draws(0);
    auto draw = [&draws](size_t n) {
        size_t k = static_cast<size_t>(std::floor(draws.Generate() * static_cast<double>(n) + 0.5));
        return k >= n ? n - 1 : k;
    };
    std::vector<size_t> choices;
    for (size_t i = 0; i + 2 < count; ++i)
        if (isRandom || ZVRandomMap::IsTourneyMapType(i)) choices.push_back(i);
    if (choices.empty()) return name;
    ZVRandomMapType chosen;
    ZVRandomMap::GetMapType(choices[draw(choices.size())], chosen);
    if (isTourney && chosen.mStringID != kzvPlainMapTypeStringID && draw(choices.size() + 1) == 0)
        for (size_t i = 0; i + 2 < count; ++i) {
            ZVRandomMapType type;
            if (ZVRandomMap::GetMapType(i, type) && type.mStringID == kzvPlainMapTypeStringID) return type.mName;
        }
    return chosen.mName;
}

void ZVInstallRandomMapStart(const ZVRandomMapStartOptions& options)
{
    Options() = options;
    ZVGetGameStartSeams().generateRandomMap = GenerateRandomMap;
    ZVGetRandomMapUnitServices().mSubstitute = Substitute;
    ZVGetRandomMapUnitServices().mCreateUnit = CreateUnit;
    ZVGetRandomMapUnitServices().mPruneWallLine = &ZVUUPruneWallLine;
    ZVGetRandomMapUnitServices().mPlanWall = PlanWall;
}
