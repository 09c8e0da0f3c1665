// The civilization manager's settlement pass: one of the player's
// settlements at a time is filled with citizens who garrison inside it, so
// that it grows into a town; more citizens are trained when too few are at
// hand, and a citizen made meanwhile walks there at once. The settlement is
// let go once it is replaced (it became a town) or found destroyed.
#include <cmath>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVCPResourceCenter.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// These are defines, not class ids; GetCivSpecificUnitClassID turns them into the class of the
// player's civilization, and a result of 0 or less is treated as no such class.
constexpr uint32_t kDefineTownCentre = 4, kDefineSettlement = 5;
constexpr int32_t kUnknownTile = -10000;
// A settlement standing in such an area effect's zone is not filled.
constexpr int32_t kBlockingAreaEffect = 7;
constexpr int32_t kStateIdle = 5000, kStateWaitForOpenPosition = 4026, kStatePrepareToMove = 8000;
constexpr int32_t kKindLandCitizen = 6;

uint16_t ContinentAt(int32_t x, int32_t y) { return gAIContinentManager.GetRegionIDAt(x, y); }

// Whether the continents are joined for the movement flags; a map without
// an analysis (no continents) joins everything, as for the gatherers.
bool Connected(uint16_t a, uint16_t b, uint32_t mask)
{
    if (a == 0 || b == 0) return true;
    return gAIContinentManager.AreContinentsConnected(a, b, mask);
}

uint16_t ContinentOf(const ZVComplexUnit& unit) { return ContinentAt(unit.GetTileX(), unit.GetTileY()); }

// The garrison points still missing: a capacity of 20 with 5 points inside leaves 15.
int32_t Need(const ZVComplexUnit& s)
{
    const ZVUnitClass* c = s.GetClass();
    return (c != nullptr ? c->mGarrisonCapacity : 0) - s.mGarrisonPoints;
}

// The goal's type is tested before the static cast. It serves both sides, as the settlement and
// each citizen sent to it carry a goal of this type.
ZVUGLoadGarrison* GarrisonGoalOf(const ZVComplexUnit& unit)
{
    ZVUnitGoal* goal = unit.GetCurrentGoal();
    return goal != nullptr && goal->GetType() == kzvGoalLoadGarrison ? static_cast<ZVUGLoadGarrison*>(goal) : nullptr;
}

} // namespace

// Picks at random one settlement that citizens can reach and starts to fill it. It does nothing
// without a start position, while another settlement is being filled, or while citizens are still
// on request.
void ZVCPCivilizationManager::ChooseSettlementToUpgrade()
{
    ZVComputerPlayer& player = mOwner;
    const ZVCPSite base = player.GetBuildManager().GetStartingPosition();
    if (base.mX == kUnknownTile || base.mY == kUnknownTile) return;
    const uint16_t home = ContinentAt(base.mX, base.mY);
    const uint32_t mask = uint32_t(player.GetCitizenMovementFlags());

    // One settlement at a time; a destroyed one is let go first.
    if (mSettlementUpgrading != nullptr && mSettlementUpgrading->mHitPoints <= 0) AbandonSettlementUpgrade();
    if (mSettlementUpgrading != nullptr) return;

    ZVCPUnitManager& census = player.GetUnitManager();
    const uint32_t citizen = census.GetCitizenType();
    // An open request for citizens holds back any new choice until its count is down to 0.
    for (const auto& queue : census.GetRequests().mStorageUnitTypes)
        for (const ZVCPStorageUnitType& request : queue)
            if (request.mObjectType == citizen && request.mCount > 0) return;
    const int32_t settlementClass = player.GetCivSpecificUnitClassID(kDefineSettlement);
    if (settlementClass <= 0 || census.GetUnitCount(uint32_t(settlementClass)) == 0) return;

    const bool island = player.IsIslandMapType();
    std::vector<ZVComplexUnit*> available;
    if (island) census.GetAvailableCitizens(available);
    std::vector<ZVComplexUnit*> candidates;
    for (const auto& center : player.GetResourceCenters()) {
        ZVComplexUnit* u = center->GetBuilding();
        if (u == nullptr || u->GetClass() == nullptr || u->GetClass()->mId != settlementClass ||
            u->HasAreaEffectOfKind(kBlockingAreaEffect, false))
            continue;
        // On island maps the start's continent says little, so enough available citizens must be
        // connected to the settlement itself: with 15 points missing, 14 such citizens are too
        // few. Elsewhere a connection to the start is enough.
        if (island) {
            uint32_t reachable = 0;
            for (const ZVComplexUnit* c : available)
                if (Connected(ContinentOf(*c), ContinentOf(*u), mask)) ++reachable;
            if (reachable >= uint32_t(Need(*u))) candidates.push_back(u);
        } else if (Connected(ContinentOf(*u), home, mask)) {
            candidates.push_back(u);
        }
    }
    if (candidates.empty()) return;
    const int32_t last = int32_t(candidates.size()) - 1;
    const int32_t index = ZVGetComputerPlayerServices().RandomBetween(0, last);
    // The index is held within the list whatever the generator returns.
    ZVComplexUnit* s = candidates[size_t(index < 0 ? 0 : index > last ? last : index)];
    // The need also sets how many citizens the player should own: 15 times 2.5 is 37.5, rounded to
    // 38. With 38 citizens the settlement is taken at once; with 37 the player must be able to pay
    // for 15 more.
    const uint32_t need = uint32_t(Need(*s));

    // Too few citizens at hand: the settlement is taken only when the
    // player could train them all.
    const double q = std::floor(std::fabs(double(need) * 2.5) + 0.5);
    // The census's citizens count its fishing boats too.
    if (double(census.GetCitizenCount()) < q) {
        const ZVUnitClass* c = ZVGetUnitClass(int32_t(citizen));
        ZVTechTree* tree = player.GetTechTree();
        const ZVTechTreeNode* node = c != nullptr && tree != nullptr ? tree->GetNode(c->mTechNodeId) : nullptr;
        if (node == nullptr ||
            !player.CanAfford(node, player.GetCivSpecificUnitClassID(kDefineTownCentre), 1.0f, int32_t(need), nullptr))
            return;
    }
    // The choice is recorded before any citizen is sent, so that AbandonUpgrade can find those
    // heading for it.
    SetSettlementUpgrading(s);
    FillSettlement(*s);
}

// Ties a citizen and the settlement together with a garrison goal on each side. The settlement has
// a single goal that gathers all its citizens: the first one creates it, later ones are added to
// it.
void ZVCPCivilizationManager::SendToSettlement(ZVComplexUnit& c, ZVComplexUnit& s)
{
    ZVUGLoadGarrison* goal = GarrisonGoalOf(s);
    if (goal == nullptr) {
        s.AssignGoal(new ZVUGLoadGarrison(&s, {&c}, true), false, 0);
        s.SetState(kzvStateWaitForGarrisonCost);
        s.RunStateHandler();
        // The state handler has just run and may have changed the current goal, so it is read
        // again. Null is allowed for below, where the citizen then gets a new goal of its own.
        goal = GarrisonGoalOf(s);
    } else {
        goal->AddUnit(&c);
    }
    // The old work is stopped before the new goal is given; the other way round the new goal would
    // be stopped too.
    c.StopAllGoals();
    // The citizen carries its own copy of the settlement's goal.
    c.AssignGoal(goal != nullptr ? goal->Clone() : new ZVUGLoadGarrison(&s, {&c}, true), false, 0);
    c.SetState(kStatePrepareToMove);
    c.RunStateHandler();
}

// Covers the need in stages, each taking what the one before left: idle citizens, then on island
// maps points without citizens, then gatherers, then training, and last a request for the rest.
void ZVCPCivilizationManager::FillSettlement(ZVComplexUnit& s)
{
    ZVComputerPlayer& player = mOwner;
    ZVCPUnitManager& census = player.GetUnitManager();
    const uint32_t mask = uint32_t(player.GetCitizenMovementFlags());
    const uint16_t cs = ContinentOf(s);
    // Counted down by one for each citizen sent, not read again from the settlement, because those
    // sent are still on their way. A need of 15 with 9 idle citizens leaves 6.
    int32_t need = Need(s);
    const int32_t townCentre = player.GetCivSpecificUnitClassID(kDefineTownCentre);
    const uint32_t towns = townCentre > 0 ? census.GetUnitCount(uint32_t(townCentre)) : 0;
    const bool island = player.IsIslandMapType();
    const uint32_t citizen = census.GetCitizenType();

    // A town centre on an island map gets no citizens sent and no points added here; its need goes
    // straight to training.
    if (!(island && s.GetClass() != nullptr && s.GetClass()->mId == townCentre)) {
        std::vector<ZVComplexUnit*> citizens;
        census.GetCitizens(citizens);
        // With working set only citizens on a gather goal pass; otherwise idle ones and those
        // waiting for an open position, and on island maps any the census calls available.
        const auto qualifies = [&](const ZVComplexUnit& c, bool working) {
            if (working) {
                const ZVUnitGoal* goal = c.GetCurrentGoal();
                if (goal == nullptr || goal->GetType() != kzvGoalGather) return false;
            } else {
                const int32_t state = c.GetStateCode();
                if (state != kStateIdle && state != kStateWaitForOpenPosition &&
                    !(island && ZVCPUnitManager::IsUnitAvailable(c)))
                    return false;
            }
            // A citizen that has not left the building that made it stays.
            return Connected(ContinentOf(c), cs, mask) && !player.IsNewUnit(c);
        };
        for (ZVComplexUnit* c : citizens) {
            if (need < 1) break;
            if (!qualifies(*c, false)) continue;
            SendToSettlement(*c, s);
            --need;
        }
        if (need >= 1 && island) {
            // Citizens that cannot walk there are counted in at once.
            s.AddGarrisonPoints(need, s.mWordS);
            // With the need at 0 the later stages are all skipped, so on island maps no gatherer
            // is taken off its work and nobody is trained for a settlement.
            need = 0;
        }
        // Gatherers are called away only when training cannot help: there is no town centre, or
        // the population limit is in the way. With 10 in training, a population of 85 and a need
        // of 6, the sum of 101 exceeds a limit of 100.
        if (need >= 1 &&
            (towns == 0 || census.GetTotalUnitsInTraining() + player.mPopulation + need >
                               player.GetPopulationLimit(false))) {
            census.GetCitizens(citizens);
            for (ZVComplexUnit* c : citizens) {
                if (need < 1) break;
                // Citizens sent in the first pass now carry a garrison goal, not a gather goal, so
                // they are not picked twice.
                if (!qualifies(*c, true)) continue;
                SendToSettlement(*c, s);
                --need;
            }
        }
    }
    if (need > 0) {
        const ZVUnitClass* c = ZVGetUnitClass(int32_t(citizen));
        ZVTechTree* tree = player.GetTechTree();
        const ZVTechTreeNode* node = c != nullptr && tree != nullptr ? tree->GetNode(c->mTechNodeId) : nullptr;
        // Training starts only if the whole remaining need can be paid for; otherwise all of it
        // goes to the request.
        if (node != nullptr && player.CanAfford(node, townCentre, 1.0f, need, nullptr)) {
            uint32_t trained = 0;
            census.TrainStorageUnitType({citizen, uint32_t(need), 0, cs}, trained);
            // Fewer may be trained than asked: with a need of 6 and 4 trained, 2 are left to
            // request.
            need -= int32_t(trained);
        }
    }
    if (need > 0) census.RequestUnits(citizen, uint32_t(need), 0, cs);
}

// Stops the citizens bound for the target, gives back the reference and clears the caller's
// pointer, which is passed by reference for that. A null target is left alone, so a second call
// does nothing.
void ZVCPCivilizationManager::AbandonUpgrade(ZVComplexUnit*& target)
{
    if (target == nullptr) return;
    std::vector<ZVComplexUnit*> citizens;
    mOwner.GetUnitManager().GetCitizens(citizens);
    for (ZVComplexUnit* c : citizens) {
        const ZVUGLoadGarrison* goal = GarrisonGoalOf(*c);
        // Only citizens whose garrison goal names this building are stopped; those bound for the
        // other upgrade walk on.
        if (goal == nullptr || goal->GetContainer() != target) continue;
        c->StopAllGoals();
        c->SetState(kStateIdle);
        c->RunStateHandler();
    }
    // The reference goes last, since the loop still compares against the target and the building
    // may not outlive the release.
    target->ReleaseReference();
    target = nullptr;
}

void ZVCPCivilizationManager::AbandonSettlementUpgrade() { AbandonUpgrade(mSettlementUpgrading); }

void ZVCPCivilizationManager::AbandonTownCenterUpgrade() { AbandonUpgrade(mTownCenterUpgrading); }

void ZVCPCivilizationManager::SendNewCitizenToUpgrade(ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || c->mKind != kKindLandCitizen || unit.mHitPoints <= 0 || unit.GetIsQueuedForRemoval()) return;
    if (mSettlementUpgrading == nullptr && mTownCenterUpgrading == nullptr) return;
    // With one upgrade running, that one is the target and no random number is drawn. With both, a
    // draw above 0.5 means the town centre; without a generator the draw is 0.0 and the settlement
    // is chosen.
    ZVComplexUnit* target = mSettlementUpgrading != nullptr ? mSettlementUpgrading : mTownCenterUpgrading;
    if (mSettlementUpgrading != nullptr && mTownCenterUpgrading != nullptr)
        target = ZVGetComputerPlayerServices().RandomUnit() > 0.5 ? mTownCenterUpgrading : mSettlementUpgrading;
    SendToSettlement(unit, *target);
}

// Lets go of an upgrade whose building appears as the old unit of a pair. The new unit is not
// looked at, so it does not matter what the building became.
void ZVCPCivilizationManager::ReleaseReplacedUpgrade(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs)
{
    if (mSettlementUpgrading == nullptr && mTownCenterUpgrading == nullptr) return;
    for (const auto& [old, replacement] : pairs) {
        if (old == nullptr) continue;
        if (old == mSettlementUpgrading) {
            // Capacity and continent are read before the upgrade is abandoned, because that
            // releases the reference and the old building may be gone afterwards.
            const ZVUnitClass* c = old->GetClass();
            const int32_t capacity = c != nullptr ? c->mGarrisonCapacity : 0;
            const uint16_t continent = ContinentOf(*old);
            AbandonSettlementUpgrade();
            // On island maps the full capacity is asked for as new citizens on the old building's
            // continent: a capacity of 20 requests 20, however many had walked in.
            if (mOwner.IsIslandMapType() && capacity > 0)
                mOwner.GetUnitManager().RequestUnits(mOwner.GetUnitManager().GetCitizenType(), uint32_t(capacity), 0,
                                                     continent);
            return;
        }
        if (old == mTownCenterUpgrading) {
            AbandonTownCenterUpgrade();
            return;
        }
    }
}
