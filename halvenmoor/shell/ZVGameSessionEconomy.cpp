#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/shell/ZVGameSessionEconomy.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUUApproach.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUReplace.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerPowers.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVSpecialAbility.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVProduction.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

ZVWorld* gEconomyWorld = nullptr;

// How far from a producer's footprint a new unit may be put down, in rings.
constexpr int32_t kPlacementRings = 8;
// The special set whose enemy units open gates.
constexpr uint32_t kGateOpenerSet = 98;
// The price level a share of a construction is charged at.
constexpr int32_t kConstructionPriceLevel = 32;

ZVPlayer* AsPlayer(RTSPlayer* owner) { return dynamic_cast<ZVPlayer*>(owner); }
const ZVPlayer* AsPlayer(const RTSPlayer* owner) { return dynamic_cast<const ZVPlayer*>(owner); }

const ZVTechTreeNode* NodeOf(const RTSPlayer* owner, int32_t id)
{
    const ZVPlayer* player = AsPlayer(owner);
    if (player == nullptr || player->mTechTree == nullptr) return nullptr;
    const ZVTechTreeNode* node = player->mTechTree->GetNode(id);
    return node != nullptr && node->mData != nullptr ? node : nullptr;
}

bool GetNode(const RTSPlayer* owner, int32_t id, ZVEconomyNode& out)
{
    const ZVTechTreeNode* node = NodeOf(owner, id);
    if (node == nullptr) return false;
    const ZVTechTreeNodeData& d = node->Data();
    out.mKind = d.mKind;
    out.mIsUnitItem = d.HasFlag(0);
    out.mClassId = d.mUnitClass;
    const int32_t time = std::max(node->GetResearchTime(), 0);
    out.mProductionTimeMs = time;
    out.mWorkValue = float(time);
    out.mAvailable = node->IsAvailable() && !node->IsObsolete();
    return true;
}

// A finished item: the node closed while it waited opens for its own
// research, which the tree then carries out (an advance's event moves the
// player to the next epoch).
void Research(RTSPlayer* owner, int32_t id, bool, ZVComplexUnit& researcher)
{
    ZVPlayer* player = AsPlayer(owner);
    if (player == nullptr || player->mTechTree == nullptr) return;
    ZVTechTreeNode* node = player->mTechTree->GetNode(id);
    if (node == nullptr || node->mData == nullptr) return;
    node->mAvailable = 1;
    player->mTechTree->ResearchTechnology(id, &researcher);
}

int32_t Population(const RTSPlayer* owner)
{
    const ZVPlayer* player = AsPlayer(owner);
    return player != nullptr ? player->mPopulation : 0;
}

int32_t ClassAllowance(const RTSPlayer* owner, int32_t classId)
{
    const ZVPlayer* player = AsPlayer(owner);
    return player != nullptr ? player->GetPopulationAllowance(classId) : 0;
}

int32_t PopulationCap(const RTSPlayer* owner, bool grown)
{
    const ZVPlayer* player = AsPlayer(owner);
    return player != nullptr ? player->GetPopulationLimit(grown) : 0;
}

// A new unit joins its owner, its tiles and the world's unit list, so the
// next step updates it.
ZVComplexUnit* CreateUnit(ZVUnitClass& unitClass, const GETransformation& where, RTSPlayer* owner,
                          ZVComplexUnit* hint)
{
    GE3DPoint at;
    where.GetPosition(at);
    ZVPlayer* player = AsPlayer(owner);
    if (player != nullptr) player->mMakingUnit = 1;
    ZVComplexUnit* unit = ZVUUPlaceNewUnit(unitClass, at, where.GetYaw(), owner);
    if (player != nullptr) player->mMakingUnit = 0;
    // It enters the running game: its owner sees from its place, and takes
    // its reference on the class's media (through the pre-loading thread)
    // for as long as the unit lives.
    if (unit != nullptr) {
        unit->RevealAtOwnTile();
        unit->AcquireClassMedia(true);
    }
    if (unit != nullptr && gEconomyWorld != nullptr) {
        gEconomyWorld->QueueNewUnit(*unit, hint);
        gEconomyWorld->ProcessNewUnits();
    }
    if (unit != nullptr && player != nullptr) player->OnUnitCreated(*unit);
    return unit;
}

// What a dead unit or a felled tree leaves (rubble, a stump) is nature's:
// the world's first player, which no population or victory test counts. It
// joins the world as a new unit; nature's sight is not revealed for it.
ZVUnit* CreateRemains(ZVUnitClass& remains, const GE3DPoint& at, float heading)
{
    if (gEconomyWorld == nullptr) return nullptr;
    RTSPlayer* nature = gEconomyWorld->GetPlayer(0);
    if (nature == nullptr) return nullptr;
    ZVComplexUnit* unit = ZVUUPlaceNewUnit(remains, at, heading, nature);
    if (unit != nullptr) {
        gEconomyWorld->QueueNewUnit(*unit, nullptr);
        gEconomyWorld->ProcessNewUnits();
    }
    return unit;
}

// A site made by a builder is a unit of the world like any other.
void UnitCreated(ZVComplexUnit& unit, bool)
{
    if (gEconomyWorld == nullptr || unit.IsInWorldList()) return;
    gEconomyWorld->QueueNewUnit(unit, nullptr);
    gEconomyWorld->ProcessNewUnits();
}

// Beside the producer's footprint, nearest the rally point when it has one.
bool FindPlacement(ZVComplexUnit& producer, ZVUnitClass& produced, const GE3DPoint& rally, bool hasRally,
                   GETransformation& out)
{
    const ZVUnitClass* pc = producer.GetClass();
    const int32_t side = pc != nullptr ? std::max(pc->mTileSize, 1) : 1;
    GE3DPoint reference = rally;
    if (!hasRally) producer.GetPosition(reference);
    GEOrientation angles;
    return ZVUUFindPlacementForUnit(reference, nullptr, &produced, producer.GetTileX(), producer.GetTileY(), side,
                                    kPlacementRings, true, false, hasRally, false, out, angles, &producer, nullptr);
}

RTSPlayer* PlayerOfNumber(uint32_t number)
{
    return gEconomyWorld != nullptr && number < gEconomyWorld->GetPlayerCount() ? gEconomyWorld->GetPlayer(number)
                                                                                 : nullptr;
}

bool BuildsInstantly(const RTSPlayer* player)
{
    const ZVPlayer* p = AsPlayer(player);
    return p != nullptr && p->mInstantBuild != 0;
}

// The unit of an id with a reference for the caller to release.
ZVComplexUnit* UnitOfId(uint32_t id)
{
    if (gEconomyWorld == nullptr) return nullptr;
    auto* unit = dynamic_cast<ZVComplexUnit*>(gEconomyWorld->GetUnit(id));
    if (unit != nullptr) unit->Reference();
    return unit;
}

// A self-building unit complete: the owner learns of its new building as
// when builders finish one.
void CompleteConstruction(ZVComplexUnit& building, ZVComplexUnit&)
{
    if (building.mConstructionComplete != 0) return;
    building.SetConstructionComplete();
    if (ZVPlayer* owner = AsPlayer(building.GetOwner())) owner->OnPowerBuildingCompleted(building);
}

void CollectUnitsInRadius(const GE3DPoint& centre, float radius, std::vector<ZVComplexUnit*>& out)
{
    ZVUnitList units;
    ZVUUCollectUnitsInRadiusByTiles(centre.GetX(), centre.GetY(), radius, units);
    out.insert(out.end(), units.begin(), units.end());
}

int32_t CargoWeight(const RTSPlayer* owner, const ZVUnitClass& unitClass)
{
    const ZVTechTreeNode* node = NodeOf(owner, unitClass.mTechNodeId);
    if (node == nullptr) return 0;
    int64_t total = 0;
    for (int32_t r = 2; r <= 6; ++r) total += node->GetCost(r, 0, 1.0f);
    return int32_t(std::clamp<int64_t>(total, 0, 0x7FFFFFFF));
}

bool InGateOpenerSet(const ZVUnitClass& unitClass) { return unitClass.IsInUnitSet(kGateOpenerSet); }

// The builders' time for a building: its node's time in whole seconds.
int32_t BuildTimeSeconds(const ZVComplexUnit& building)
{
    const ZVUnitClass* c = building.GetClass();
    const ZVTechTreeNode* node = c != nullptr ? NodeOf(building.GetOwner(), c->mTechNodeId) : nullptr;
    if (node == nullptr) return 0;
    return std::max(node->GetResearchTime(), 0) / 1000;
}

bool IsComputer(const RTSPlayer* player)
{
    const ZVPlayer* p = AsPlayer(player);
    return p != nullptr && !p->IsHuman();
}

// The game variant's time factor of a resource type for its gatherers and
// mines: the variant's float at 21 + the type. The variants' records hold
// it for the types 2 to 5 only; any other type, and a game whose variant
// the table lacks, takes 1.
float GatherTimeFactor(int32_t resourceType)
{
    if (resourceType < 2 || resourceType > 5 || gEconomyWorld == nullptr) return 1.0f;
    return ZVDbGetRulesFloat(gEconomyWorld->mGameOptions.mGameVariant, size_t(21 + resourceType), 1.0f);
}

void AddMinedResource(RTSPlayer* owner, int32_t type, int32_t amount)
{
    if (ZVPlayer* player = AsPlayer(owner)) player->AddResource(type, amount);
}

// A unit put down from a transport: a free spot on the tile or around it.
// A building that lets its garrison out at its own ground puts them around
// its walls, never inside them.
bool FindUnloadSpot(ZVComplexUnit& transport, ZVComplexUnit& unit, int32_t tileX, int32_t tileY,
                    GETransformation& out)
{
    GEOrientation angles;
    GE3DPoint reference;
    transport.GetPosition(reference);
    const ZVUnitClass* own = transport.GetClass();
    const int32_t side = own != nullptr && own->IsBuilding() ? std::max(own->mTileSize, 1) : 0;
    const int32_t x0 = transport.GetTileX(), y0 = transport.GetTileY();
    if (side > 0 && tileX >= x0 && tileX < x0 + side && tileY >= y0 && tileY < y0 + side)
        return ZVUUFindPlacementForUnit(reference, &unit, unit.GetClass(), x0, y0, side, kPlacementRings, true, false,
                                        false, false, out, angles, &transport, nullptr);
    return ZVUUFindPlacementForUnit(reference, &unit, unit.GetClass(), tileX, tileY, 1, kPlacementRings, true, true,
                                    false, false, out, angles, nullptr, nullptr);
}

// A located event for the player at the tile (a transport or garrison that
// could not let every unit out, among others).
void AddLocatedEvent(RTSPlayer* owner, int32_t type, int32_t textId, int32_t tileX, int32_t tileY)
{
    if (ZVPlayer* player = AsPlayer(owner))
        player->mEvents.AddLocatedEventByTextID(ZVTilePosition{tileX, tileY}, type, textId, false, 0);
}

// The unit's active byte: a transport takes only active units aboard.
bool IsActiveUnit(const ZVComplexUnit& unit) { return unit.mIsActive != 0; }

// A producer's note for its owner (short of population or room): only the
// local player's event list takes it.
void AddPlayerEvent(RTSPlayer* owner, int32_t type, int32_t textId, ZVComplexUnit& about)
{
    if (ZVPlayer* player = AsPlayer(owner); player != nullptr && player->IsLocalPlayer())
        player->mEvents.AddEventByTextID(type, textId, about.GetID(), false, 1);
}

// The unit a guided weapon runs into: on the nose's tile, the first unit
// (in the tile's order) that a shot of the weapon's owner may hit and whose
// body (its class's outer radius, at least half a tile) holds the nose.
ZVComplexUnit* FindMissileHit(const ZVComplexUnit& missile)
{
    const ZVUnitClass* weapon = missile.GetClass();
    if (weapon == nullptr) return nullptr;
    const GE3DPoint nose = ZVUCMissile::GetNosePoint(missile);
    if (!std::isfinite(nose.GetX()) || !std::isfinite(nose.GetY())) return nullptr;
    ZVUnitList units;
    ZVUUCollectUnitsOnTile(int32_t(std::floor(nose.GetX() + 0.5f)), int32_t(std::floor(nose.GetY() + 0.5f)), units,
                           true);
    for (ZVComplexUnit* unit : units) {
        if (unit == &missile || !ZVUnitClass::CanProjectileHit(*weapon, &missile, *unit, false)) continue;
        const float radius = std::max(unit->GetClass()->mOuterRadius, 0.5f);
        const float dx = unit->mLocation.GetX() - nose.GetX(), dy = unit->mLocation.GetY() - nose.GetY();
        if (dx * dx + dy * dy <= radius * radius) return unit;
    }
    return nullptr;
}

// Air traffic, through the owner's control of the aircraft's category.
ZVAirTrafficControl* ControlOf(const ZVComplexUnit& aircraft)
{
    const ZVPlayer* player = AsPlayer(aircraft.GetOwner());
    const ZVUnitClass* c = aircraft.GetClass();
    return player != nullptr && c != nullptr ? player->GetAirTrafficControl(c->mCategory) : nullptr;
}

// The aircraft's requests at its home airport (at every airport of the
// control when it has none) are withdrawn.
void CancelAirRequests(RTSPlayer* owner, int32_t category, ZVComplexUnit& aircraft)
{
    const ZVPlayer* player = AsPlayer(owner);
    if (ZVAirTrafficControl* control = player != nullptr ? player->GetAirTrafficControl(category) : nullptr)
        control->CancelRequests(ZVHomeAirport(aircraft), &aircraft);
}

// A landing request at the aircraft's home airport: 9 without one.
long RequestLanding(ZVComplexUnit& aircraft)
{
    ZVAirTrafficControl* control = ControlOf(aircraft);
    if (control == nullptr) return kzvAirNoAirport;
    ZVComplexUnit* airport = ZVHomeAirport(aircraft);
    return airport != nullptr ? control->AddRequest(airport, &aircraft, 1) : 9;
}

// A take-off request of an aircraft the airport holds, at the aircraft's
// owner's control of its category (no control: none to ask).
long RequestTakeoff(ZVComplexUnit& airport, ZVComplexUnit& aircraft)
{
    ZVAirTrafficControl* control = ControlOf(aircraft);
    return control != nullptr ? control->AddRequest(&airport, &aircraft, 0) : kzvAirNoAirport;
}

ZVComplexUnit* FindAirportWithRoom(ZVComplexUnit& aircraft)
{
    const ZVAirTrafficControl* control = ControlOf(aircraft);
    return control != nullptr ? control->FindAirportFor(&aircraft) : nullptr;
}

void SetAirport(ZVComplexUnit& aircraft, ZVComplexUnit* airport) { aircraft.SetHomeAirport(airport); }

ZVComplexUnit* ReplaceUnit(ZVComplexUnit& old, ZVUnitClass& by, RTSPlayer* owner)
{
    return owner != nullptr ? ZVUUReplaceUnit(&old, owner->GetPlayerNumber(), &by) : nullptr;
}

// A class's civilisation power: its special ability's kind when that is a
// power kind (1 to 7), with the ability's unit set.
ZVPowerTraits PowerTraits(const ZVUnitClass& unitClass)
{
    const ZVSpecialAbility ability(unitClass);
    const int32_t kind = ability.GetKind();
    if (kind < 1 || kind > 7) return ZVPowerTraits{};
    return ZVPowerTraits{kind, ability.GetUnitSet() > 0 ? ability.GetUnitSet() : -1, 0};
}

ZVComplexUnit* ProductionCreate(ZVUnitClass& unitClass, const GETransformation& where, RTSPlayer* owner,
                                ZVComplexUnit* parent)
{
    return CreateUnit(unitClass, where, owner, parent);
}

// What citizens ask of the map analysis: whether a unit can get to a tile,
// a tile's path area with its kind, a tile's continent (before the first
// analysis every tile answers alike: none).
bool CitizenCanReach(const ZVComplexUnit& unit, int32_t x, int32_t y)
{
    return gAIContinentManager.CanUnitReach(unit, x, y);
}

int32_t CitizenPathArea(int32_t x, int32_t y, int32_t& kind)
{
    const ZVAIPathArea* area = gAIContinentManager.GetPathAreaAt(x, y);
    kind = area != nullptr ? area->mPathKind : 0;
    return area != nullptr ? area->mPathAreaID : 0;
}

int32_t CitizenContinent(int32_t x, int32_t y) { return gAIContinentManager.GetRegionIDAt(x, y); }

// A work step the builder's owner pays its share of: the owner can afford
// the amount's share of the building's price (its hit points the whole).
bool PayConstruction(RTSPlayer* owner, ZVComplexUnit& target, ZVComplexUnit& builder, int32_t amount)
{
    const ZVPlayer* player = AsPlayer(owner);
    return player == nullptr || player->CanAffordShare(target, &builder, uint32_t(std::max(amount, 0)), nullptr);
}

// The owner is charged a share of a node's price.
void ChargeConstruction(RTSPlayer* owner, int32_t nodeId, float fraction)
{
    ZVPlayer* player = AsPlayer(owner);
    if (const ZVTechTreeNode* node = NodeOf(owner, nodeId); player != nullptr && node != nullptr)
        player->PayForTechnology(node, kConstructionPriceLevel, fraction);
}

// The builder's place beside a building it is sent to.
bool FindWorkSpot(ZVComplexUnit& unit, ZVComplexUnit& building, GE3DPoint& out, bool)
{
    return ZVUUFindWorkApproachPoint(unit, building, out);
}

} // namespace

void ZVApplyBasePopulationLimit(ZVWorld& world)
{
    for (uint32_t i = 0; i < world.GetPlayerCount(); ++i)
        if (ZVPlayer* player = AsPlayer(world.GetPlayer(i)))
            if (player->mBasePopulationLimit == 0) player->mBasePopulationLimit = kzvDefaultBasePopulationLimit;
}

void ZVInstallEconomyHooks(ZVWorld& world)
{
    gEconomyWorld = &world;
    ZVEconomyServices& economy = ZVGetEconomyServices();
    economy.mGetNode = &GetNode;
    economy.mResearch = &Research;
    economy.mGetPopulation = &Population;
    economy.mGetPopulationCap = &PopulationCap;
    economy.mGetClassAllowance = &ClassAllowance;
    economy.mCreateUnit = &CreateUnit;
    economy.mAddPlayerEvent = &AddPlayerEvent;
    ZVGetCombatServices().mCreateRemains = &CreateRemains;
    economy.mFindPlacement = &FindPlacement;
    economy.mGetUnit = &UnitOfId;
    economy.mGetPlayer = &PlayerOfNumber;
    economy.mInstantBuild = &BuildsInstantly;
    economy.mPayConstruction = &PayConstruction;
    economy.mChargeConstruction = &ChargeConstruction;
    ZVGetBuildRepairServices().mInstantBuild = &BuildsInstantly;
    economy.mCompleteConstruction = &CompleteConstruction;
    economy.mCollectUnitsInRadius = &CollectUnitsInRadius;
    economy.mCargoWeight = &CargoWeight;
    economy.mCancelRequests = &CancelAirRequests;
    economy.mRequestLanding = &RequestLanding;
    economy.mRequestTakeoff = &RequestTakeoff;
    economy.mFindAirportWithRoom = &FindAirportWithRoom;
    economy.mSetAirport = &SetAirport;
    economy.mInSpecialUnitSet = &InGateOpenerSet;
    economy.mReplaceUnit = &ReplaceUnit;
    ZVGetBuildRepairServices().mBuildTimeSeconds = &BuildTimeSeconds;
    ZVGetCreationHooks().mUnitCreated = &UnitCreated;
    ZVGetProductionServices().mCreateUnit = &ProductionCreate;
    ZVGetCitizenServices().mIsComputer = &IsComputer;
    ZVGetCitizenServices().mFindWorkSpot = &FindWorkSpot;
    ZVGetCitizenServices().mCanReach = &CitizenCanReach;
    ZVGetGatherServices().mCanReach = &CitizenCanReach;
    ZVGetCitizenServices().mPathArea = &CitizenPathArea;
    ZVGetCitizenServices().mContinent = &CitizenContinent;
    ZVGetMiningServices().mAddResource = &AddMinedResource;
    ZVGetMiningServices().mTimeFactor = &GatherTimeFactor;
    ZVGetTransportServices().mFindUnloadSpot = &FindUnloadSpot;
    ZVGetTransportServices().mAddLocatedEvent = &AddLocatedEvent;
    ZVGetTransportServices().mIsActive = &IsActiveUnit;
    ZVGetMissileServices().mFindHitUnit = &FindMissileHit;
    ZVGetMissileServices().mCastCarriedCalamity = &ZVUnitClass::CastCarriedCalamity;
    ZVPowerServices& powers = ZVGetPowerServices();
    powers.mTraits = &PowerTraits;
    powers.mWithdrawKind4Bonus = [&world] { world.RemoveUnitLimitBonuses(); };
    powers.mApplyKind4Bonus = [&world] { world.ApplyUnitLimitBonuses(); };
}

void ZVRemoveEconomyHooks()
{
    ZVEconomyServices& economy = ZVGetEconomyServices();
    economy.mGetNode = nullptr;
    economy.mResearch = nullptr;
    economy.mGetPopulation = nullptr;
    economy.mGetPopulationCap = nullptr;
    economy.mGetClassAllowance = nullptr;
    economy.mCreateUnit = nullptr;
    economy.mAddPlayerEvent = nullptr;
    ZVGetCombatServices().mCreateRemains = nullptr;
    economy.mFindPlacement = nullptr;
    economy.mGetUnit = nullptr;
    economy.mGetPlayer = nullptr;
    economy.mInstantBuild = nullptr;
    economy.mPayConstruction = nullptr;
    economy.mChargeConstruction = nullptr;
    ZVGetBuildRepairServices().mInstantBuild = nullptr;
    economy.mCompleteConstruction = nullptr;
    economy.mCollectUnitsInRadius = nullptr;
    economy.mCargoWeight = nullptr;
    economy.mCancelRequests = nullptr;
    economy.mRequestLanding = nullptr;
    economy.mRequestTakeoff = nullptr;
    economy.mFindAirportWithRoom = nullptr;
    economy.mSetAirport = nullptr;
    economy.mInSpecialUnitSet = nullptr;
    economy.mReplaceUnit = nullptr;
    ZVGetBuildRepairServices().mBuildTimeSeconds = nullptr;
    ZVGetCreationHooks().mUnitCreated = nullptr;
    ZVGetProductionServices().mCreateUnit = nullptr;
    ZVGetCitizenServices().mIsComputer = nullptr;
    ZVGetCitizenServices().mFindWorkSpot = nullptr;
    ZVGetCitizenServices().mCanReach = nullptr;
    ZVGetGatherServices().mCanReach = nullptr;
    ZVGetCitizenServices().mPathArea = nullptr;
    ZVGetCitizenServices().mContinent = nullptr;
    ZVGetMiningServices().mAddResource = nullptr;
    ZVGetMiningServices().mTimeFactor = nullptr;
    ZVGetTransportServices().mFindUnloadSpot = nullptr;
    ZVGetTransportServices().mAddLocatedEvent = nullptr;
    ZVGetTransportServices().mIsActive = nullptr;
    ZVGetMissileServices().mFindHitUnit = nullptr;
    ZVGetMissileServices().mCastCarriedCalamity = nullptr;
    ZVGetPowerServices() = ZVPowerServices();
    gEconomyWorld = nullptr;
}
