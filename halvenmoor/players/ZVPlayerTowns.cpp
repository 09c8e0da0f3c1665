// The player's towns and herds: founding, joining and merging towns, herding
// animals, the finders the computer players use, and their upkeep when a
// game starts or the map analysis is rebuilt. Lists are walked by index in
// a fixed order; the one random pick draws from the simulation's generator.
#include <algorithm>

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// A town's area serial follows from its id (which saved games keep), above
// every serial the map analysis hands out: a rebuilt analysis, as a loaded
// game's, knows each town by the serial it had before.
constexpr uint32_t kTownSerialBase = 0x40000000u;

uint32_t TownSerial(const ZVTown& town) { return kTownSerialBase + uint32_t(std::max(0, town.GetTownID())); }

int32_t Draw(int32_t low, int32_t high)
{
    return gPlayerServices.mRandomBetween ? gPlayerServices.mRandomBetween(low, high) : low;
}

ZVAIArea::Point TileOfUnit(const ZVComplexUnit& unit)
{
    if (unit.GetTileX() != krtsNoTile) return ZVAIArea::Point(unit.GetTileX(), unit.GetTileY());
    float x = 0.0f, y = 0.0f;
    const GE3DPoint& p = unit.GetPosition3D();
    x = p.GetX();
    y = p.GetY();
    return ZVAIArea::Point(ZVComplexUnit::TileOf(x), ZVComplexUnit::TileOf(y));
}

bool InAnyTown(const std::vector<std::unique_ptr<ZVTown>>& towns, const ZVAIArea::Point& tile)
{
    for (size_t i = towns.size(); i-- > 0;)
        if (towns[i]->ContainsTile(tile)) return true;
    return false;
}

} // namespace

bool ZVPlayer::AssignUnitToTown(ZVComplexUnit& unit)
{
    if (!ZVTown::IsTownBuilding(unit)) return false;
    std::vector<ZVTown*> candidates;
    for (size_t i = mTowns.size(); i-- > 0;)
        if (mTowns[i]->CanBuildingJoin(unit)) candidates.push_back(mTowns[i].get());
    if (candidates.empty()) {
        auto town = std::make_unique<ZVTown>(this, int32_t(gWorld.TakeNextTownId()));
        town->SetSerial(TownSerial(*town));
        gAIContinentManager.RegisterArea(*town);
        if (!town->AddBuilding(unit)) return false; // unregistered as it goes
        mTownIndex[town->GetTownID()] = town.get();
        mTowns.push_back(std::move(town));
        return true;
    }
    // The keeper has the most buildings; from the last candidate (the first
    // town of the list) backward, only a strictly larger one replaces it.
    ZVTown* keeper = candidates.back();
    for (size_t i = candidates.size() - 1; i-- > 0;)
        if (candidates[i]->GetBuildingCount() > keeper->GetBuildingCount()) keeper = candidates[i];
    for (ZVTown* other : candidates) {
        if (other == keeper) continue;
        keeper->MergeTown(*other);
        gAIContinentManager.UnregisterArea(*other);
        mTownIndex.erase(other->GetTownID());
        const auto at = std::find_if(mTowns.begin(), mTowns.end(), [&](const auto& t) { return t.get() == other; });
        if (at != mTowns.end()) mTowns.erase(at);
    }
    // The merged tiles make one region again.
    if (candidates.size() > 1) {
        std::vector<ZVAIArea::Point> points;
        keeper->GetTiles().BuildPointList(points, 1);
        keeper->SetTiles(points);
        keeper->UpdateCoastal();
    }
    return keeper->AddBuilding(unit);
}

void ZVPlayer::AssignBuildingsToTowns()
{
    std::vector<ZVComplexUnit*> outside;
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        auto* full = dynamic_cast<ZVComplexUnit*>(unit);
        if (full == nullptr || full->GetClass() == nullptr || !full->GetClass()->IsBuilding()) continue;
        if (full->mHolder.Get() != nullptr) continue;
        // A fallen building left its town as it fell and lies in the world
        // only until it is taken away: a loaded game must not give it back.
        if (full->mHitPoints < 1) continue;
        const ZVAIArea::Point tile = TileOfUnit(*full);
        if (tile.x == krtsNoTile) continue;
        if (!InAnyTown(mTowns, tile)) outside.push_back(full);
    }
    for (ZVComplexUnit* unit : outside) AssignUnitToTown(*unit);
}

void ZVPlayer::AssignUnherdedAnimals()
{
    std::vector<ZVComplexUnit*> loose;
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        auto* full = dynamic_cast<ZVComplexUnit*>(unit);
        if (full == nullptr || !ZVHerd::IsHerdAnimal(*full)) continue;
        bool herded = false;
        for (size_t i = mHerds.size(); i-- > 0 && !herded;) herded = mHerds[i]->ContainsAnimal(full);
        if (!herded) loose.push_back(full);
    }
    for (size_t i = loose.size(); i-- > 0;) AddAnimalToHerd(*loose[i]);
}

bool ZVPlayer::AddAnimalToHerd(ZVComplexUnit& unit)
{
    if (!ZVHerd::IsHerdAnimal(unit) || unit.mHitPoints < 1) return false;
    std::vector<ZVHerd*> candidates;
    for (size_t i = mHerds.size(); i-- > 0;) {
        if (mHerds[i]->ContainsAnimal(&unit)) return true;
        if (mHerds[i]->CanAnimalJoin(unit, true)) candidates.push_back(mHerds[i].get());
    }
    if (candidates.size() == 1) return candidates.front()->AddAnimal(unit);
    if (candidates.size() > 1) {
        // A young one goes with its mother when she is in one of them.
        if (const ZVComplexUnit* mother = unit.mMother.Get())
            for (ZVHerd* herd : candidates)
                if (herd->ContainsAnimal(mother)) return herd->AddAnimal(unit);
        const int32_t pick = Draw(0, int32_t(candidates.size()) - 1);
        const size_t index = pick >= 0 && size_t(pick) < candidates.size() ? size_t(pick) : 0;
        return candidates[index]->AddAnimal(unit);
    }
    const int32_t type = unit.GetClass() != nullptr ? ZVHerdAnimalTable::FindByClassId(unit.GetClass()->mId) : -1;
    auto herd = std::make_unique<ZVHerd>(this, type, gWorld.TakeNextHerdId());
    herd->SetSerial(gAIContinentManager.TakeNextAreaSerial());
    gAIContinentManager.RegisterArea(*herd);
    if (!herd->AddAnimal(unit)) return false; // unregistered as it goes
    mHerds.push_back(std::move(herd));
    return true;
}

void ZVPlayer::RemoveFromHerds(ZVComplexUnit& unit)
{
    for (size_t i = mHerds.size(); i-- > 0;) {
        if (i >= mHerds.size() || !mHerds[i]->ContainsAnimal(&unit)) continue;
        mHerds[i]->RemoveAnimal(unit);
        if (mHerds[i]->GetAnimals().empty()) mHerds.erase(mHerds.begin() + long(i));
    }
}

void ZVPlayer::RemoveFromTowns(ZVComplexUnit& unit)
{
    // By the building's id: a building taken off the map or no longer a
    // town building still leaves the towns that list it.
    const uint32_t id = unit.GetID();
    for (size_t i = mTowns.size(); i-- > 0;) {
        if (i >= mTowns.size() || !mTowns[i]->HasBuilding(id)) continue;
        mTowns[i]->RemoveBuilding(unit);
        if (mTowns[i]->GetTileCount() == 0) {
            mTownIndex.erase(mTowns[i]->GetTownID());
            mTowns.erase(mTowns.begin() + long(i));
        }
    }
}

ZVTown* ZVPlayer::GetTownByID(int32_t id) const
{
    for (const auto& town : mTowns)
        if (town->GetTownID() == id) return town.get();
    return nullptr;
}

ZVTown* ZVPlayer::FindTownContaining(const ZVAIArea::Point& point) const
{
    for (size_t i = mTowns.size(); i-- > 0;)
        if (mTowns[i]->GetHull().Contains(point)) return mTowns[i].get();
    return nullptr;
}

ZVTown* ZVPlayer::FindTownAtUnit(const ZVComplexUnit& unit) const
{
    return FindTownContaining(ZVAIArea::Point(unit.GetTileX(), unit.GetTileY()));
}

ZVTown* ZVPlayer::FindTownForPoint(const ZVAIArea::Point& point, ZVAIArea::Point& nearest) const
{
    ZVTown* best = nullptr;
    long bestDistance = 0;
    ZVAIArea::Point bestPoint;
    for (size_t i = mTowns.size(); i-- > 0;) {
        ZVTown* town = mTowns[i].get();
        if (town->GetHull().Contains(point)) {
            nearest = point;
            return town;
        }
        const ZVAIArea::Point q = town->GetClosestHullPoint(point);
        const long d = point.DistanceToSquared(q);
        if (best == nullptr || d < bestDistance) {
            best = town;
            bestDistance = d;
            bestPoint = q;
        }
    }
    if (best != nullptr) nearest = bestPoint;
    return best;
}

ZVTown* ZVPlayer::FindNearestTown(const ZVAIArea::Point& point, bool sameRegionOnly) const
{
    const uint16_t region = gAIContinentManager.GetRegionIDAt(point.x, point.y);
    ZVTown* best = nullptr;
    long bestDistance = 0;
    for (size_t i = mTowns.size(); i-- > 0;) {
        ZVTown* town = mTowns[i].get();
        if (sameRegionOnly && town->GetRegionID() != region) continue;
        const long d = point.DistanceToSquared(town->GetClosestHullPoint(point));
        if (best == nullptr || d < bestDistance) {
            best = town;
            bestDistance = d;
        }
    }
    return best;
}

int32_t ZVPlayer::FindTownIDAtTile(int32_t x, int32_t y) const
{
    for (const auto& town : mTowns)
        for (uint32_t id : town->GetBuildings()) {
            const auto* unit = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(id));
            if (unit == nullptr) continue;
            const GE3DPoint& p = unit->GetPosition3D();
            if (ZVComplexUnit::TileOf(p.GetX()) == x && ZVComplexUnit::TileOf(p.GetY()) == y) return town->GetTownID();
        }
    return 0;
}

// An area registered already leaves its old serial first: the list never
// holds one area twice, nor an entry its area's end would not take away.
void ZVPlayer::RegisterTowns()
{
    for (size_t i = mTowns.size(); i-- > 0;) {
        gAIContinentManager.UnregisterArea(*mTowns[i]);
        mTowns[i]->SetSerial(TownSerial(*mTowns[i]));
        gAIContinentManager.RegisterArea(*mTowns[i]);
    }
}

void ZVPlayer::RegisterHerds()
{
    for (size_t i = mHerds.size(); i-- > 0;) {
        gAIContinentManager.UnregisterArea(*mHerds[i]);
        mHerds[i]->SetSerial(gAIContinentManager.TakeNextAreaSerial());
        gAIContinentManager.RegisterArea(*mHerds[i]);
    }
}

uint32_t ZVPlayer::CountHerdAnimals(int32_t herdType) const
{
    uint32_t count = 0;
    for (const auto& herd : mHerds)
        if (herd->GetHerdType() == herdType) count += uint32_t(herd->GetAnimals().size());
    return count;
}

void ZVPlayer::CollectHerdsOfAnimal(std::vector<ZVHerd*>& out, int32_t animalClassId) const
{
    const int32_t type = ZVHerdAnimalTable::FindByClassId(animalClassId);
    if (type < 0) return;
    for (size_t i = mHerds.size(); i-- > 0;)
        if (mHerds[i]->GetHerdType() == type) out.push_back(mHerds[i].get());
}

void ZVPlayer::ClearTowns()
{
    // Each town leaves the map analysis as it is deleted, the last first.
    while (!mTowns.empty()) mTowns.pop_back();
    mTownIndex.clear();
}

void ZVPlayer::ClearHerds()
{
    while (!mHerds.empty()) mHerds.pop_back();
}

void ZVPlayer::RebuildTowns()
{
    ClearTowns();
    if (GetPlayerNumber() == 0) return;
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
        if (auto* full = dynamic_cast<ZVComplexUnit*>(unit)) AssignUnitToTown(*full);
}

void ZVPlayer::PrepareHerds()
{
    for (size_t i = mHerds.size(); i-- > 0;) mHerds[i]->PrepareForGame();
}

void ZVPlayer::AssignTownsAndHerdsAtStart()
{
    PrepareHerds();
    if (GetPlayerNumber() == 0) AssignUnherdedAnimals();
    AssignBuildingsToTowns();
}
