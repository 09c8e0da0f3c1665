// The player's bookkeeping as units join and leave it: population and the
// unit-limit count, heroes, flagships, housing, power units and the units
// that keep the player in the game.
//
// Every arrival is noted by unit id and every departure lets go of exactly
// one arrival, whichever way the unit goes (death, deletion, a change of
// owner), so a unit never counts twice nor leaves twice.

#include <algorithm>
#include <cmath>

#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVMergeSort.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVInfluenceTable.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVSpecialAbility.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The user interface's refresh of the main game screen.
constexpr uint32_t kInvalidateMainGame = 1046;

// The role code of heroes.
constexpr int32_t kHeroRole = 27;
constexpr int32_t kGateKind = 25;
// Special-unit kinds of power units: one shows the whole map to its owner's
// allies, one grants technologies from time to time.
constexpr int32_t kSpecialRevealsMap = 20;
// The ability, unit set and power of finding resources around new units.
constexpr uint32_t kResourceFinderFlag = 7;
constexpr uint32_t kResourceFinderSet = uint32_t(ZVCivPowersManager::kResourceFinderSet);
constexpr int32_t kResourceFinderPower = ZVCivPowersManager::kResourceFinderPower;
constexpr int32_t kSpecialGrantsTechnologies = 21;
// The unit set whose members detect camouflaged units.
constexpr uint32_t kDetectorSet = 286;

const ZVUnitClass* ClassOf(const RTSUnit& unit)
{
    const auto* simple = dynamic_cast<const ZVUnit*>(&unit);
    return simple != nullptr ? simple->GetClass() : nullptr;
}

ZVComplexUnit* FullOf(RTSUnit& unit) { return dynamic_cast<ZVComplexUnit*>(&unit); }

// The population a unit takes: its owner's upgraded value of its class, else
// the class's own.
int32_t PopulationCost(const RTSUnit& unit)
{
    const auto* simple = dynamic_cast<const ZVUnit*>(&unit);
    if (simple == nullptr) return 0;
    if (const ZVUnitClassUpgrade* stats = simple->GetStats()) return stats->mPopulation;
    return simple->GetClass() != nullptr ? simple->GetClass()->GetPopulation() : 0;
}

// Classes that take population count against the unit limit; buildings
// count once constructed.
bool CountsAgainstLimit(const ZVUnitClass* unitClass) { return unitClass != nullptr && unitClass->GetPopulation() > 0; }

bool IsCarried(const ZVComplexUnit* full) { return full != nullptr && full->mHolder.Get() != nullptr; }

bool IsHero(const ZVUnitClass* unitClass) { return unitClass != nullptr && unitClass->mCategory == kHeroRole; }

// Whether a node names a hero class.
bool NodeMakesHero(const ZVTechTree* tree, int32_t id)
{
    if (tree == nullptr || id == kzvNoTechnology) return false;
    const ZVTechTreeNode* node = tree->GetNode(id);
    if (node == nullptr || node->mData == nullptr) return false;
    const int32_t classId = node->Data().mUnitClass;
    const ZVUnitClass* unitClass = classId >= 0 ? ZVGetUnitClass(classId) : nullptr;
    return IsHero(unitClass);
}

} // namespace

bool ZVPlayer::KeepsOwnerInGame(const RTSUnit& unit)
{
    const auto* full = dynamic_cast<const ZVComplexUnit*>(&unit);
    if (full == nullptr) return false;
    // A loaded unit holds its saved share of hit points until its class
    // values convert it.
    const bool alive = full->mHitPointsPending ? full->mSavedHitPointFraction > 0.0f : full->mHitPoints >= 1;
    if (!alive) return false;
    const ZVUnitClass* unitClass = full->GetClass();
    if (unitClass == nullptr) return false;
    switch (unitClass->mKind) {
    case 0:  // scenery
    case 1:  // resources
    case 27: // sea animals
    case 28: // air animals
        return false;
    default: return !ZVIsProjectileKind(unitClass->mKind);
    }
}

void ZVPlayer::AddUnit(RTSUnit& unit, bool keepID)
{
    mPopulation += PopulationCost(unit);
    RTSPlayer::AddUnit(unit, keepID);
    // A unit already listed on the map weighs for its new owner.
    if (ZVComplexUnit* full = FullOf(unit); full != nullptr && full->mRegionEntry.map != nullptr)
        ZVEnterInfluence(*full, full->mRegionEntry.x, full->mRegionEntry.y);
    const uint8_t keeps = KeepsOwnerInGame(unit) ? 1 : 0;
    const auto [entry, added] = mArrivedUnits.emplace(unit.GetID(), keeps);
    if (!added) {
        // The same id arriving again without leaving: only the flag moves.
        mUnitsKeepingInGame += int32_t(keeps) - int32_t(entry->second);
        entry->second = keeps;
    } else {
        mUnitsKeepingInGame += keeps;
    }
    OnUnitAdded(unit);
    const ZVUnitClass* unitClass = ClassOf(unit);
    if (unitClass != nullptr && !unitClass->IsBuilding() && CountsAgainstLimit(unitClass) && !IsCarried(FullOf(unit)))
        ++mUnitsAdded;
}

void ZVPlayer::MarkScenarioControlled(ZVComplexUnit& unit) { unit.mScenarioControlled = 1; }

void ZVPlayer::OnUnitAdded(RTSUnit& unit)
{
    if (gWorld.mSaveLoadInProgress != 0) return;
    ZVComplexUnit* full = FullOf(unit);
    if (full == nullptr) return;
    // A building, wall or gate raised during play changes the ways around
    // it; a gate at once.
    if (gWorld.mGameRunning != 0 && ZVAIClassBlocksMovement(full->GetClass()))
        gAIContinentManager.OnBlockingUnitChanged(*full, full->GetClass()->mKind == kGateKind);
    if (IsHero(full->GetClass())) ++mProductionCountA;
    // A unit that comes during play joins the towns or the herds.
    if (gWorld.mGameRunning != 0) {
        AssignUnitToTown(*full);
        AddAnimalToHerd(*full);
    }
    // A player with the resource-finding ability sees the resources around
    // each new unit of the finder set, as far as the power's radius.
    if (gWorld.mGameRunning != 0 && HasAbilityFlag(kResourceFinderFlag) && full->GetClass() != nullptr &&
        full->GetClass()->mId >= 0 && ZVIsUnitInUnitSet(uint32_t(full->GetClass()->mId), kResourceFinderSet)) {
        ZVCivPowerRecord power;
        ZVCivPowersManager::GetPower(kResourceFinderPower, power);
        RevealResourcesAround(1, power.mFactor1, int32_t(full->GetID()));
    }
}

void ZVPlayer::OnUnitRemoving(RTSUnit& unit)
{
    if (mArrivedUnits.count(unit.GetID()) != 0) OnUnitDeparted(unit, 1, 0, krtsNoUnitID);
    // A unit leaving the game takes its sight (a body's footprint, a
    // replaced unit's circle) off the map it stood on; a world being
    // cleared takes the whole map.
    ZVComplexUnit* full = FullOf(unit);
    // Alive or not, it leaves the zones it stands in and lets go of those
    // it carries (a unit taken out alive kept them, and a loaded game,
    // which cannot find it, had none).
    if (full != nullptr && gWorld.mClearing == 0)
        if (ZVZoneManager* zones = ZVGetZoneManager()) zones->DetachUnitFromZones(*full, false);
    // Its weight leaves the influence table wherever it stood.
    if (full != nullptr) ZVLeaveInfluence(*full);
    auto* placed = dynamic_cast<ZVUnit*>(&unit); // a simple or a full unit
    if (placed != nullptr && gWorld.mClearing == 0 && gWorld.mSaveLoadInProgress == 0 && gWorld.GetMap() != nullptr &&
        static_cast<RTSMap*>(ZVGetUnitServices().mMap) == gWorld.GetMap() && unit.GetTileX() != krtsNoTile) {
        // The map analysis lets go of what stood in the way, and of a
        // tree's place in its forest (a simple tree's as well).
        if (full != nullptr) {
            full->ConcealAtOwnTile();
            gAIContinentManager.OnBlockingUnitChanged(*full, true);
        }
        if (gWorld.mGameRunning != 0 && placed->GetClass() != nullptr && placed->GetClass()->mIsWood != 0) {
            placed->mResourceAmount = 0;
            gAIContinentManager.OnTreeRemoved(*placed);
        }
    }
}

void ZVPlayer::OnUnitDeparted(RTSUnit& unit, uint8_t removed, uint8_t replaced, uint32_t killerId)
{
    (void)removed;
    (void)replaced;
    (void)killerId;
    auto arrived = mArrivedUnits.find(unit.GetID());
    if (arrived == mArrivedUnits.end()) return;
    mUnitsKeepingInGame -= arrived->second;
    mArrivedUnits.erase(arrived);

    ZVComplexUnit* full = FullOf(unit);
    const ZVUnitClass* unitClass = ClassOf(unit);
    // 1. Population.
    mPopulation -= PopulationCost(unit);
    // 3. The unit-limit count (a building counted once complete) and the
    // power units.
    if (unitClass != nullptr && (!unitClass->IsBuilding() || (full != nullptr && full->mConstructionComplete != 0))) {
        if (CountsAgainstLimit(unitClass) && !IsCarried(full) && mUnitsAdded > 0) --mUnitsAdded;
        if (std::find(mPowerUnits.begin(), mPowerUnits.end(), &unit) != mPowerUnits.end()) {
            RemovePowerUnit(&unit);
            const int32_t special = ZVSpecialAbility(*unitClass).GetKind();
            if (special == kSpecialRevealsMap) {
                // Its allies, the owner among them, no longer see the whole map.
                for (uint32_t n = 0; n <= krtsMaxPlayerIndex; ++n) {
                    auto* other = dynamic_cast<ZVPlayer*>(gWorld.FindPlayerByNumber(int8_t(n)));
                    if (other != nullptr && IsAlliedWith(other)) other->SetRevealMap(false);
                }
                SetRevealMap(false);
            } else if (special == kSpecialGrantsTechnologies) {
                mGrantTechnologies.clear();
                mPendingGrants.clear();
                mNextGrantTime = -1;
            }
        }
    }
    if (full == nullptr) return;
    // 9. An aircraft's weight leaves its control, and an airport the
    // control (not while the world clears its units).
    if (gWorld.mClearing == 0) {
        CountAircraftWeight(*full, -1);
        LeaveAirTrafficControl(*full);
    }
    // 4-5. The towns (not while the world clears its units) and the herds.
    if (gWorld.mClearing == 0) RemoveFromTowns(*full);
    RemoveFromHerds(*full);
    // 6. Heroes never go below 0.
    if (IsHero(unitClass) && mProductionCountA > 0) --mProductionCountA;
    // 7. An unfinished wall leaves the walls laid.
    if (unitClass != nullptr && unitClass->mClassFlags.Test(26) && full->mConstructionComplete == 0) {
        auto it = std::find(mUnitsB.begin(), mUnitsB.end(), &unit);
        if (it != mUnitsB.end()) {
            mUnitsB.erase(it);
            unit.ReleaseReference();
        }
    }
    // 8. Flagships.
    if (full->mFlags.Test(15) && mFlagshipCount > 0) --mFlagshipCount;
    // 12. The housing a complete unit gave (twice with ability 52).
    if (full->mConstructionComplete != 0 && unitClass != nullptr && unitClass->mPopulationCapacity > 0) {
        uint32_t capacity = uint32_t(unitClass->mPopulationCapacity);
        if (mAbilityFlags.Test(52)) capacity *= 2;
        mPopulationCapacity = mPopulationCapacity > capacity ? mPopulationCapacity - capacity : 0;
    }
}

long ZVPlayer::AddToSharedGarrison(RTSUnit& unit)
{
    // A unit moved between two buildings of the garrison is listed once.
    if (std::find(mUnitsC.begin(), mUnitsC.end(), &unit) != mUnitsC.end()) return 0;
    const int32_t cost = PopulationCost(unit);
    if (int64_t(mValues.mHousedPopulation) - cost < 0) return kzvNoHousingRoom;
    unit.Reference();
    mUnitsC.push_back(&unit);
    mValues.mHousedPopulation -= cost;
    return 0;
}

bool ZVPlayer::RemoveFromSharedGarrison(RTSUnit& unit)
{
    const auto listed = std::find(mUnitsC.begin(), mUnitsC.end(), &unit);
    if (listed == mUnitsC.end()) return false;
    mUnitsC.erase(listed);
    mValues.mHousedPopulation += PopulationCost(unit);
    unit.ReleaseReference();
    return true;
}

bool ZVPlayer::MoveToGarrisonBuilding(ZVComplexUnit& building, ZVComplexUnit& unit,
                                      std::vector<ZVComplexUnit*>& buildings)
{
    constexpr uint32_t kGarrisonBuildings = 223;
    if (buildings.empty()) ZVUUFindPlayerUnitsInUnitSet(kGarrisonBuildings, *this, buildings);
    for (ZVComplexUnit* target : buildings) {
        // The room the unit takes there (a unit of no occupancy still takes
        // a place in the town's own building): a full building takes none.
        if (target == &building || target == &unit || target->mHitPoints < 1 ||
            target->mFreeCapacity < std::max(target->GetCargoSizeIn(unit), 0))
            continue;
        ZVComplexUnit* holder = unit.mHolder.Get();
        if (holder == target) return true;
        if (holder != nullptr ? holder->TransferCargoUnit(target, &unit) : target->LoadUnit(&unit, true, false) == 0)
            return true;
    }
    return false;
}

bool ZVPlayer::ReleaseFromFortress(ZVComplexUnit& fortress, ZVComplexUnit& unit)
{
    // The fortress must be this player's own (an order names it by id) and
    // able to let the unit out where it stands.
    const auto* fortressClass = dynamic_cast<const ZVUCTransport*>(fortress.GetClass());
    if (fortressClass == nullptr || fortress.GetOwner() != this || fortress.mHitPoints <= 0 ||
        fortress.GetTile() == nullptr ||
        !fortressClass->CanUnloadAtTile(fortress, fortress.GetTileX(), fortress.GetTileY()))
        return false;
    // The garrison building that holds the unit now.
    constexpr uint32_t kGarrisonBuildings = 223;
    std::vector<ZVComplexUnit*> buildings;
    ZVUUFindPlayerUnitsInUnitSet(kGarrisonBuildings, *this, buildings);
    ZVComplexUnit* holder = nullptr;
    for (ZVComplexUnit* building : buildings)
        if (std::find(building->mCargo.begin(), building->mCargo.end(), &unit) != building->mCargo.end()) {
            holder = building;
            break;
        }
    if (holder == nullptr || holder->GetTile() == nullptr || holder->mHitPoints <= 0) return false;
    if (holder != &fortress) {
        // The fortress must have room for it: a hand-over it refuses would
        // leave the unit in neither building.
        if (fortress.mFreeCapacity < std::max(fortress.GetCargoSizeIn(unit), 0) ||
            !holder->TransferCargoUnit(&fortress, &unit) ||
            std::find(fortress.mCargo.begin(), fortress.mCargo.end(), &unit) == fortress.mCargo.end())
            return false;
        unit.mCargoEjectTimer = -1;
    }
    // It comes out of this fortress once the way through the garrison is
    // walked, and its room in the garrison is free again from now on; a
    // unit already on its way out stays on it.
    if (unit.mCargoEjectTimer == -1) {
        unit.mCargoEjectTimer = int32_t(GetReentryDelay());
        RemoveFromSharedGarrison(unit);
    }
    if (mLocal) gPlayerServices.PostToUI(kInvalidateMainGame, 0);
    return true;
}

bool ZVPlayer::IsInUnitsB(const RTSUnit* unit) const
{
    return unit != nullptr && std::find(mUnitsB.begin(), mUnitsB.end(), unit) != mUnitsB.end();
}

uint32_t ZVPlayer::GetReentryDelay() const
{
    const RTSMap* map = gWorld.GetMap();
    return map != nullptr ? 100u * map->GetWidth() : 0u;
}

void ZVPlayer::RecomputePopulationCapacity()
{
    mPopulationCapacity = 0;
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        const auto* simple = dynamic_cast<const ZVUnit*>(unit);
        const ZVUnitClass* unitClass = simple != nullptr ? simple->GetClass() : nullptr;
        const ZVComplexUnit* full = simple != nullptr ? simple->GetComplexUnit() : nullptr;
        if (unitClass == nullptr || !unitClass->IsBuilding() || unitClass->mPopulationCapacity < 1) continue;
        if (full == nullptr || full->mConstructionComplete == 0) continue;
        const uint32_t capacity = uint32_t(unitClass->mPopulationCapacity);
        mPopulationCapacity += mAbilityFlags.Test(52) ? 2u * capacity : capacity;
    }
}

RTSUnit* ZVPlayer::FindNearbyUnitB(const RTSUnit& unit) const
{
    const U2DPoint<long> here(unit.GetTileX(), unit.GetTileY());
    RTSUnit* best = nullptr;
    long bestDistance = 100;
    for (RTSUnit* candidate : mUnitsB) {
        const long d = here.DistanceToSquared(U2DPoint<long>(candidate->GetTileX(), candidate->GetTileY()));
        if (d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

void ZVPlayer::OnUnitGoalsFinished(ZVComplexUnit& unit)
{
    ZVGoalQueueContainer* queue = unit.GetGoalQueue(0);
    const size_t queued = queue != nullptr ? queue->GetSize() : 0;
    if (queued > 1 || unit.GetCurrentGoal() != nullptr) return;
    if (ZVGroup* group = unit.GetActiveGroup()) group->RemoveUnit(&unit);
}

int32_t ZVPlayer::CountDetectors() const
{
    int32_t count = 0;
    for (const RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        const auto* full = dynamic_cast<const ZVComplexUnit*>(unit);
        if (full == nullptr || full->mHitPoints <= 0) continue;
        const ZVUnitClass* unitClass = full->GetClass();
        if (unitClass != nullptr && unitClass->IsInUnitSet(kDetectorSet)) ++count;
    }
    return count;
}

std::vector<std::pair<uint32_t, uint8_t>> ZVPlayer::GetArrivalExceptions() const
{
    std::vector<std::pair<uint32_t, uint8_t>> out;
    for (const RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        const auto entry = mArrivedUnits.find(unit->GetID());
        if (entry == mArrivedUnits.end()) {
            out.emplace_back(unit->GetID(), kArrivalDeparted);
            continue;
        }
        const uint8_t keeps = KeepsOwnerInGame(*unit) ? 1 : 0;
        if (entry->second != keeps)
            out.emplace_back(unit->GetID(), entry->second != 0 ? kArrivalKeeping : kArrivalNotKeeping);
    }
    return out;
}

bool ZVPlayer::IsSeenByDetector(const ZVComplexUnit& unit)
{
    const RTSPlayer* owner = unit.GetOwner();
    if (owner == nullptr) return false;
    for (uint32_t i = 1; i < gWorld.GetPlayerCount(); ++i) {
        const auto* other = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(i));
        if (other == nullptr || other == owner) continue;
        if (ZVGetStance(other, owner) == 1 && other->CountDetectors() > 0) return true;
    }
    return false;
}

uint32_t ZVPlayer::RecountPopulation()
{
    int32_t population = 0;
    int32_t limited = 0;
    // A listed unit whose departure has run (a body still in the world)
    // stays out: its removal must not take it from the counts again.
    std::map<uint32_t, uint8_t> arrived;
    mUnitsKeepingInGame = 0;
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        if (mArrivedUnits.count(unit->GetID()) != 0) {
            const uint8_t keeps = KeepsOwnerInGame(*unit) ? 1 : 0;
            arrived.emplace(unit->GetID(), keeps);
            mUnitsKeepingInGame += keeps;
        }
        ZVComplexUnit* full = FullOf(*unit);
        if (full == nullptr || full->mHitPoints <= 0) continue;
        const ZVUnitClass* unitClass = full->GetClass();
        const ZVComplexUnit* holder = full->mHolder.Get();
        const ZVUnitClass* holderClass = holder != nullptr ? holder->GetClass() : nullptr;
        const bool fortress = holderClass != nullptr && holderClass->mKind == 29 &&
                              holderClass->mId != GetCivSpecificUnitClassID(28);
        const bool sheltered = holderClass != nullptr && holderClass->mTypeCode == 22;
        if (!fortress && !sheltered) population += PopulationCost(*full);
        if (CountsAgainstLimit(unitClass) && !IsCarried(full) &&
            (!unitClass->IsBuilding() || full->mConstructionComplete != 0))
            ++limited;
    }
    for (uint32_t i = 0; i < GetPendingUnitCount(); ++i) {
        ZVComplexUnit* full = dynamic_cast<ZVComplexUnit*>(GetPendingUnit(i));
        if (full != nullptr && CountsAgainstLimit(full->GetClass()) && !IsCarried(full)) ++limited;
    }
    mArrivedUnits.swap(arrived);
    // A loaded game's units all arrived as they were read: what the saved
    // game knew of them otherwise comes back.
    for (const auto& [id, mark] : mLoadedArrivals) {
        const auto entry = mArrivedUnits.find(id);
        if (entry == mArrivedUnits.end()) continue;
        mUnitsKeepingInGame -= entry->second;
        if (mark == kArrivalDeparted) {
            mArrivedUnits.erase(entry);
        } else {
            entry->second = mark == kArrivalKeeping ? 1 : 0;
            mUnitsKeepingInGame += entry->second;
        }
    }
    mPopulation = population;
    mUnitsAdded = limited;
    return uint32_t(limited);
}

void ZVPlayer::CountHeroes()
{
    mProductionCountA = 0;
    mProductionCountB = 0;
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        ZVComplexUnit* full = FullOf(*unit);
        if (full == nullptr || full->mHitPoints < 1) continue;
        if (IsHero(full->GetClass())) ++mProductionCountA;
        if (full->mProductionItemId != kzvNoProduction && NodeMakesHero(mTechTree.get(), full->mProductionItemId))
            ++mProductionCountB;
        for (size_t i = full->mProductionQueue.size(); i-- > 0;)
            if (NodeMakesHero(mTechTree.get(), int32_t(full->mProductionQueue[i].mItemId))) ++mProductionCountB;
    }
}

bool ZVPlayer::ReplaceInUnitsC(RTSUnit* unit, RTSUnit* replacement)
{
    auto it = std::find(mUnitsC.begin(), mUnitsC.end(), unit);
    if (unit == nullptr || it == mUnitsC.end()) return false;
    if (replacement != nullptr) {
        replacement->Reference();
        *it = replacement;
    } else {
        mUnitsC.erase(it);
    }
    unit->ReleaseReference();
    return true;
}

bool ZVPlayer::IsDroppedUnitId(uint32_t id) const
{
    return std::find(mDroppedUnitIds.begin(), mDroppedUnitIds.end(), id) != mDroppedUnitIds.end();
}

bool ZVPlayer::IsDisplaceableUnit(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    if (unit.mHitPoints < 1 || c == nullptr) return false;
    switch (c->mKind) {
    case 0: case 2: case 3: case 9: case 10: case 11: case 12: case 19: case 20: case 24: case 25: case 29: case 30:
        return false;
    case 1: return c->mMaxVelocity != 0.0f;
    default: return true;
    }
}

void ZVPlayer::DisplaceUnitsFromFootprint(ZVComplexUnit& building)
{
    // Unit set 76: buildings that leave the units on their ground.
    const ZVUnitClass* buildingClass = building.GetClass();
    if (buildingClass == nullptr || buildingClass->IsInUnitSet(76)) return;
    const int32_t x = building.GetTileX(), y = building.GetTileY(), s = buildingClass->mTileSize;
    if (s <= 0) return;
    ZVUnitList units;
    ZVUUCollectUnitsInArea(float(y + s - 1), float(x), float(x + s - 1), float(y), units);
    auto inside = [&](float px, float py) {
        const int32_t tx = int32_t(std::floor(px + 0.5f)), ty = int32_t(std::floor(py + 0.5f));
        return tx >= x && tx <= x + s - 1 && ty >= y && ty <= y + s - 1;
    };
    const ZVMap* map = ZVGetUnitServices().mMap;
    for (ZVComplexUnit* unit : units) {
        if (unit == &building || !IsDisplaceableUnit(*unit)) continue;
        auto moveTo = [&](float px, float py, float pz) {
            GETransformation t = unit->mLocation;
            t.SetPosition(px, py, pz);
            unit->SetTransformation(t, true);
        };
        // Along its own way first: to the first waypoint off the footprint.
        bool moved = false;
        while (!unit->mWaypoints.empty()) {
            GE3DPoint front;
            if (unit->GetFrontWaypoint(front) != 0) break;
            if (!inside(front.GetX(), front.GetY())) {
                moveTo(front.GetX(), front.GetY(), front.GetZ());
                moved = true;
                break;
            }
            unit->PopWaypoint();
        }
        if (moved) continue;
        // Else to the free tile around the square nearest its first row's far
        // corner (the walk places it on every acceptable tile, the nearest
        // last).
        ZVTileList ring;
        ZVUUAppendTilesAroundRectWithCorners(false, x, y, s, s, ring, false);
        const int32_t fx = x + s - 1, fy = y;
        auto distance = [&](const ZVTilePoint& t) { return (t.x - fx) * (t.x - fx) + (t.y - fy) * (t.y - fy); };
        ZVStableMergeSort(ring, [&](const ZVTilePoint& a, const ZVTilePoint& b) { return distance(a) > distance(b); });
        for (const ZVTilePoint& t : ring) {
            if (map == nullptr || t.x < 0 || t.y < 0 ||
                map->GetTileAt(static_cast<unsigned long>(t.x), static_cast<unsigned long>(t.y)) == nullptr)
                continue;
            ZVUnitList occupants;
            if (ZVUUCollectUnitsOnTile(t.x, t.y, occupants, true) != 0 || !ZVUUCanUnitEnterTile(t.x, t.y, unit)) continue;
            float z = unit->mLocation.GetZ();
            const GETerrainMesh* mesh = map->GetTerrainMesh();
            if (mesh != nullptr && mesh->GetIsValidTile(static_cast<unsigned long>(t.x), static_cast<unsigned long>(t.y)))
                z = mesh->GetMeshZ(float(t.x), float(t.y));
            moveTo(float(t.x), float(t.y), z);
            unit->ClearWaypoints();
            if (auto* owner = dynamic_cast<ZVPlayer*>(unit->GetOwner()))
                owner->AddUnitStateChange(ZVPUnitStateChange(1, unit, 5000));
        }
    }
}

void ZVPlayer::ResearchOwnTechnology(ZVComplexUnit& unit, bool joining)
{
    // The building's own technology is had once one stands finished: what
    // needs it (the barracks' soldiers, the advance that asks for a
    // barracks, the shrine's seer) opens to the owner, a unique building's
    // as well. A second one finds it had already.
    const ZVUnitClass* unitClass = unit.GetClass();
    if (unitClass == nullptr || !unitClass->IsBuilding() || mTechTree == nullptr || unitClass->mTechNodeId <= 0) return;
    ZVTechTreeNode* own = mTechTree->GetNode(unitClass->mTechNodeId);
    if (own == nullptr || own->mData == nullptr || own->mResearched != 0) return;
    // One that joins already standing (a scenario's, a later epoch's) makes
    // its node available first, as any unit of a class does that joins.
    if (joining) mTechTree->MarkAvailableIfFree(unitClass->mTechNodeId, true);
    own->Research(&unit);
}

void ZVPlayer::ResearchStandingBuildingTechnologies()
{
    std::vector<ZVComplexUnit*> standing;
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
        if (ZVComplexUnit* full = FullOf(*unit); full != nullptr && full->mConstructionComplete != 0) standing.push_back(full);
    for (ZVComplexUnit* full : standing) ResearchOwnTechnology(*full, true);
}

void ZVPlayer::OnPowerBuildingCompleted(ZVComplexUnit& unit)
{
    const ZVUnitClass* unitClass = unit.GetClass();
    if (unitClass == nullptr) return;
    OnUnitCompleted(unit);
    // A finished building joins the towns (a foundation could not).
    if (gWorld.mGameRunning != 0) AssignUnitToTown(unit);
    // 1. A building of a power node grants its power; one that reveals the
    // map shows it to the owner and its allies.
    const ZVTechTreeNode* node = mTechTree != nullptr ? mTechTree->GetNode(unitClass->mTechNodeId) : nullptr;
    if (node != nullptr && node->mData != nullptr && node->Data().mKind == kzvTechKindUnique) {
        AddPowerUnit(&unit, false);
        if (ZVSpecialAbility(*unitClass).GetKind() == kSpecialRevealsMap) {
            for (uint32_t n = 0; n <= krtsMaxPlayerIndex; ++n) {
                auto* other = dynamic_cast<ZVPlayer*>(gWorld.FindPlayerByNumber(int8_t(n)));
                if (other != nullptr && IsAlliedWith(other)) other->SetRevealMap(true);
            }
            SetRevealMap(true);
        }
        // Every other player of a running game hears of the finished wonder,
        // in player-number order (a computer player answers it: an enemy's
        // draws an attack, a friend's a support attack).
        if (gWorld.mGameRunning != 0)
            for (uint32_t n = 0; n < gWorld.GetPlayerCount(); ++n)
                if (auto* other = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(n)); other != nullptr && other != this)
                    other->OnWonderEvent(unit);
    }
    ResearchOwnTechnology(unit, false);
    // 2. Buildings count against the unit limit once complete.
    if (unitClass->IsBuilding() && !IsCarried(&unit) && CountsAgainstLimit(unitClass)) ++mUnitsAdded;
    // 4. Nobody stays on the footprint.
    if (unitClass->IsBuilding()) DisplaceUnitsFromFootprint(unit);
    // 8. Its housing (twice with ability 52).
    if (unitClass->mPopulationCapacity > 0) {
        const uint32_t capacity = uint32_t(unitClass->mPopulationCapacity);
        mPopulationCapacity += mAbilityFlags.Test(52) ? 2u * capacity : capacity;
    }
}
