/*
 * Keeps a signed demand for each building type in mBuildingMap and turns it into build requests.
 * Units that arrive or leave pass through UpdateBuildingDemand with +1 or -1, and Recount zeroes
 * the entries and feeds the player's units through the same path. CheckBuildingCounts divides each
 * demand by the type's ratio, caps the result, compares it with the census and asks the build
 * manager for some or all of the shortfall. The map's keys are type defines, which the player
 * translates to its own class ids at each lookup or request. Saving, the checksum and the dump all
 * read this one map.
 */
#include "halvenmoor/ai/strategy/ZVCPBuildingCounts.h"

#include <algorithm>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

enum : uint32_t {
    kCitizen = 0,
    kTownCentre = 4,
    kBarracks = 6,
    kStable = 7,
    kSiegeFactory = 8,
    kTankFactory = 9,
    kTemple = 10,
    kDock = 11,
    kAirport = 12,
    kTower = 16,
    kHospital = 20,
    kFarm = 21,
    kMissileBase = 32,
    kBoobyTrap = 33,
    kFoodCamp = 37,
    kMiningCamp = 38,
    kTownBuilding = 28,
    kFarmBuilding = 39,
    kSecondTower = 40,
};

// The keys of the demand map. The citizen, town centre, town building, farm building and second
// tower have no demand of their own and serve only to look up class ids.
constexpr uint32_t kTypes[] = {kBarracks, kStable,    kSiegeFactory, kTankFactory, kTemple,   kDock,     kAirport,
                               kTower,    kHospital,  kFarm,         kMissileBase, kBoobyTrap, kFoodCamp, kMiningCamp};
constexpr int32_t kNoNode = 100000;
constexpr int32_t kUncountedClass = 260;
constexpr int32_t kMaxClassId = 2048;
constexpr int32_t kTowerCivilisation = 11;

// Ids of 0 or less, or above kMaxClassId, give null without a table lookup, so callers can pass
// the 0 that means no class and test only the result.
const ZVUnitClass* ClassOf(int32_t id) { return id > 0 && id <= kMaxClassId ? ZVGetUnitClass(id) : nullptr; }

// These types follow their own rule in CheckBuildingCounts: with none standing they are ordered by
// the bonus, and in a death match the whole shortfall goes out at once.
bool IsMilitary(uint32_t type)
{
    return type == kBarracks || type == kStable || type == kSiegeFactory || type == kTankFactory || type == kDock ||
           type == kAirport;
}

} // namespace

ZVCPBuildingCounts::ZVCPBuildingCounts(ZVComputerPlayer& player) : mPlayer(player)
{
    // Each type needs its entry from the start: producers found in UpdateBuildingDemand change
    // existing entries only, and CheckBuildingCounts visits only what the map holds, types with a
    // demand of 0 included.
    for (uint32_t type : kTypes) mBuildingMap[type] = 0;
}

int32_t ZVCPBuildingCounts::GetDemand(uint32_t type) const
{
    auto it = mBuildingMap.find(type);
    return it != mBuildingMap.end() ? it->second : 0;
}

// Buildings and units raise different entries. A building moves the booby trap and missile base
// demand; a unit moves the six support types and then the types of the buildings that offer it. A
// false result means that nothing was changed.
bool ZVCPBuildingCounts::UpdateBuildingDemand(uint32_t unitClass, int32_t delta)
{
    const ZVUnitClass* c = ClassOf(int32_t(unitClass));
    const ZVTechTree* tree = mPlayer.GetTechTree();
    const ZVTechTreeNode* node = c != nullptr && tree != nullptr && c->mTechNodeId != kNoNode ? tree->GetNode(c->mTechNodeId)
                                                                                            : nullptr;
    if (node == nullptr || node->mData == nullptr) return false;
    if (c->IsBuilding()) {
        // Booby traps add no demand, otherwise each one built would raise the very count that
        // orders more of them.
        if (c->mClassFlags.Test(53) || int32_t(unitClass) == mPlayer.GetCivSpecificUnitClassID(kBoobyTrap)) return false;
        mBuildingMap[kBoobyTrap] += delta;
        mBuildingMap[kMissileBase] += delta;
        return true;
    }
    for (uint32_t type : {kFarm, kHospital, kTemple, kTower, kFoodCamp, kMiningCamp}) mBuildingMap[type] += delta;
    // A citizen stops here: it counts towards farms, towers and the other support types, but not
    // towards the building that makes it.
    if (int32_t(unitClass) == mPlayer.GetCivSpecificUnitClassID(kCitizen)) return true;
    // The buildings that make the unit, by their types (the first found).
    for (int32_t producer : node->Data().mOfferingClasses) {
        const ZVUnitClass* p = ClassOf(producer);
        const ZVTechTreeNode* pn = p != nullptr && p->mTechNodeId != kNoNode ? tree->GetNode(p->mTechNodeId) : nullptr;
        if (pn == nullptr || pn->mData == nullptr || !pn->Data().HasFlag(0) || !p->IsBuilding()) continue;
        std::vector<uint32_t> defines;
        if (!ZVPlayer::FindCivSpecificUnitDefines(uint32_t(producer), defines, true) || defines.empty()) continue;
        // A lookup with find, not operator[], so a producer whose type is no key of the map, such
        // as a town centre, does not add an entry.
        auto it = mBuildingMap.find(defines.front());
        if (it != mBuildingMap.end()) it->second += delta;
    }
    return true;
}

// The uncounted class is passed over here and in OnUnitRemoved alike; skipping it on one side only
// would shift the demand with each such unit.
void ZVCPBuildingCounts::OnUnitAdded(const ZVComplexUnit& unit)
{
    if (unit.GetClass() != nullptr && unit.GetClass()->mId != kUncountedClass)
        UpdateBuildingDemand(uint32_t(unit.GetClass()->mId), 1);
}

void ZVCPBuildingCounts::OnUnitRemoved(const ZVComplexUnit& unit)
{
    if (unit.GetClass() != nullptr && unit.GetClass()->mId != kUncountedClass)
        UpdateBuildingDemand(uint32_t(unit.GetClass()->mId), -1);
}

void ZVCPBuildingCounts::Recount()
{
    // Only the values are reset; the keys must stay, since the loop in CheckBuildingCounts runs
    // over them.
    for (auto& [type, demand] : mBuildingMap) demand = 0;
    for (RTSUnit* u = mPlayer.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
        if (const auto* unit = dynamic_cast<const ZVComplexUnit*>(u)) OnUnitAdded(*unit);
}

int32_t ZVCPBuildingCounts::WantedCount(int32_t demand, int32_t ratio, int32_t maximum)
{
    // Without a ratio no building serves any number of units.
    if (ratio <= 0) return 0;
    // Rounds up, so a started group of units already wants its building: a demand of 25 at ratio
    // 10 gives 2 + 1 = 3, and a maximum of 2 cuts that to 2.
    int32_t wanted = demand / ratio + (demand % ratio != 0 ? 1 : 0);
    if (maximum > 0 && wanted > maximum) wanted = maximum;
    return wanted;
}

// Despite the parameters' names, WantedCount uses these values as units per building, not as a
// number of buildings. The tower's value comes from the player instead of the parameters.
int32_t ZVCPBuildingCounts::RatioOf(uint32_t type) const
{
    const ZVCPParameters& p = mPlayer.GetParameters();
    switch (type) {
    case kBarracks: return p.mTargetBarracksCount;
    case kStable: return p.mTargetStableCount;
    case kSiegeFactory: return p.mTargetSiegeFactoryCount;
    case kTankFactory: return p.mTargetTankFactoryCount;
    case kTemple: return p.mTargetTempleCount;
    case kDock: return p.mTargetDockCount;
    case kAirport: return p.mTargetAirportCount;
    case kTower: return mPlayer.GetTargetTowerCount();
    case kHospital: return p.mTargetHospitalCount;
    case kFarm: return p.mTargetFarmCount;
    case kMissileBase: return p.mTargetMissileBaseCount;
    case kBoobyTrap: return p.mTargetBoobyTrapCount;
    case kFoodCamp: return p.mTargetFoodCampCount;
    case kMiningCamp: return p.mTargetMiningCampCount;
    default: return 0;
    }
}

int32_t ZVCPBuildingCounts::MaximumOf(uint32_t type) const
{
    // A most set for the kind (a power, a scenario) holds over the
    // behaviour's; 0 leaves the behaviour's.
    const std::map<int32_t, int32_t>& set = mPlayer.GetCivilizationManager().GetMaximumBuildingMap();
    if (const auto it = set.find(int32_t(type)); it != set.end() && it->second > 0) return it->second;
    const ZVCPParameters& p = mPlayer.GetParameters();
    switch (type) {
    case kBarracks: return p.mMaximumBarracksCount;
    case kStable: return p.mMaximumStableCount;
    case kSiegeFactory: return p.mMaximumSiegeFactoryCount;
    case kTankFactory: return p.mMaximumTankFactoryCount;
    case kTemple: return p.mMaximumTempleCount;
    case kDock: return p.mMaximumDockCount;
    case kAirport: return p.mMaximumAirportCount;
    case kTower: return mPlayer.GetMaximumTowerCount();
    case kHospital: return p.mMaximumHospitalCount;
    case kFarm: return p.mMaximumFarmCount;
    case kMissileBase: return p.mMaximumMissileBaseCount;
    case kBoobyTrap: return p.mMaximumBoobyTrapCount;
    case kFoodCamp: return p.mMaximumFoodCampCount;
    case kMiningCamp: return p.mMaximumMiningCampCount;
    default: return 0;
    }
}

// The number of buildings ordered at once when a military type has none standing. Difficulty
// levels other than 0 and 2 take the medium value.
int32_t ZVCPBuildingCounts::MilitaryBuildingBonus() const
{
    const ZVCPParameters& p = mPlayer.GetParameters();
    const bool deathMatch = mPlayer.IsDeathMatchGame();
    switch (p.mDifficultyLevel) {
    case 0: return deathMatch ? p.mMilitaryBuildingBonusDeathMatchEasy : p.mMilitaryBuildingBonusEasy;
    case 2: return deathMatch ? p.mMilitaryBuildingBonusDeathMatchHard : p.mMilitaryBuildingBonusHard;
    default: return deathMatch ? p.mMilitaryBuildingBonusDeathMatchMedium : p.mMilitaryBuildingBonusMedium;
    }
}

void ZVCPBuildingCounts::CheckBuildingCounts()
{
    const ZVCPParameters& p = mPlayer.GetParameters();
    if (p.mBuildRepairEnabled == 0 || !mPlayer.IsSpendingAllowed(kzvcpSpendPopulationBuildings)) return;
    const ZVTechTree* tree = mPlayer.GetTechTree();
    if (tree == nullptr) return;
    ZVCPUnitManager& census = mPlayer.GetUnitManager();
    ZVCPBuildManager& builds = mPlayer.GetBuildManager();
    // A negative answer becomes 0, which ClassOf turns into null; without the clamp the cast would
    // make it a huge unsigned id.
    const auto classOf = [this](uint32_t define) { return uint32_t(std::max(0, mPlayer.GetCivSpecificUnitClassID(define))); };
    const auto count = [&](uint32_t define) { return int32_t(census.GetUnitCount(classOf(define))); };
    const bool deathMatch = mPlayer.IsDeathMatchGame();
    for (const auto& [type, demand] : mBuildingMap) {
        const uint32_t c = classOf(type);
        const ZVUnitClass* unitClass = ClassOf(int32_t(c));
        const ZVTechTreeNode* node =
            unitClass != nullptr && unitClass->mTechNodeId != kNoNode ? tree->GetNode(unitClass->mTechNodeId) : nullptr;
        if (node == nullptr || node->mData == nullptr || !node->IsAvailable()) continue;
        const int32_t wanted = WantedCount(demand, RatioOf(type), MaximumOf(type));
        int32_t have = 0;
        if (type == kFarm) {
            // Favouring fishing sets the count equal to the wanted number, so no shortfall arises
            // and no farm building is ordered.
            have = p.mFavorFishingOverFarming != 0 ? wanted : count(kFarmBuilding);
        } else if (type == kBoobyTrap && unitClass->mCompletedClass != nullptr) {
            // Traps are counted under the completed class, which can differ from the class that is
            // ordered.
            have = int32_t(census.GetUnitCount(uint32_t(unitClass->mCompletedClass->mId)));
        } else {
            have = int32_t(census.GetUnitCount(c));
            if (type == kTower) have += count(kSecondTower);
        }
        int32_t n = 0;
        // With none standing the bonus applies whatever the demand is. Otherwise, with 4 wanted
        // and 1 standing, a death match orders 3 and other games 1 per check.
        if (IsMilitary(type)) {
            if (have == 0)
                n = MilitaryBuildingBonus();
            else if (have < wanted)
                n = deathMatch ? wanted - have : 1;
            if (type == kDock && !mPlayer.MapTypeAllowsDocks()) n = 0;
            if (type == kAirport && p.mFirstAttackComplete == 0) n = 0;
            // Docks and siege factories wait until a barracks or a stable is counted.
            if ((type == kDock || type == kSiegeFactory) && count(kBarracks) == 0 && count(kStable) == 0) n = 0;
        } else {
            n = wanted > 0 && have < wanted ? 1 : 0;
            if (type == kBoobyTrap && census.GetCitizenCount() < 2) n = 0;
        }
        // A class still in the queue is not asked for again, so repeated checks do not pile up
        // requests for the same shortfall.
        if (n <= 0 || builds.IsClassQueued(c)) continue;
        if (type == kMissileBase && p.mDifficultySlider < 5) continue;
        if (type == kFarm) {
            ZVComplexUnit* unfinished = nullptr;
            const uint32_t farm = classOf(kFarmBuilding);
            // A town that grows its farms itself gets no other building for
            // them: the resource manager plants them around it. Where that
            // building is the town's own and none stands (the town centre
            // fell), the farms want it again: it is ordered as any farm
            // building, and a player that lost its town raises a new one.
            // (A second one is never ordered: the town centre stands once.)
            if (farm == 0) continue;
            if ((farm == classOf(kTownCentre) || farm == classOf(kTownBuilding)) && have > 0) continue;
            // The queue test above was made for the farm's class, but the order is for the farm
            // building, so that class needs its own test. One begun but unfinished also holds back
            // the next.
            if (!builds.IsClassQueued(farm) && !census.FindUnfinishedUnit(farm, unfinished))
                builds.RequestBuilding(farm, true, false);
            continue;
        }
        if (type == kTower && tree->mCivilisation == kTowerCivilisation) {
            const uint32_t second = classOf(kSecondTower);
            // This civilisation has two tower classes and a random draw picks one. Both were added
            // into the count above, so either choice reduces the same shortfall.
            const bool useSecond = ClassOf(int32_t(second)) != nullptr && ZVGetComputerPlayerServices().RandomUnit() > 0.5;
            builds.RequestBuilding(useSecond ? second : c, true, false);
            continue;
        }
        for (int32_t i = 0; i < n; ++i) builds.RequestBuilding(c, type != kMiningCamp, false);
    }
}

void ZVCPBuildingCounts::VisitRecord(ZVArchive& a)
{
    constexpr uint32_t kMaxEntries = 64, kMaxType = 1000;
    uint32_t count = uint32_t(mBuildingMap.size());
    if (!a.Count("BuildingMap-Size", count, kMaxEntries, 8)) return;
    if (a.IsReading()) {
        // Entries are replaced, not merged, so types missing from the save do not keep their old
        // demand.
        mBuildingMap.clear();
        for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
            uint32_t type = 0;
            int32_t demand = 0;
            a.U32("BuildingMap.mType", type);
            a.I32("BuildingMap.mDemand", demand);
            if (type > kMaxType) a.Fail();
            // An entry is stored only if its type is in range and both reads succeeded; a failure
            // also ends the loop.
            if (!a.Failed()) mBuildingMap[type] = demand;
        }
        return;
    }
    for (auto& [type, demand] : mBuildingMap) {
        // Map keys are const, while the archive takes its value by reference, so a copy is passed.
        uint32_t t = type;
        a.U32("BuildingMap.mType", t);
        a.I32("BuildingMap.mDemand", demand);
    }
}

uint32_t ZVCPBuildingCounts::GetChecksum() const
{
    uint32_t sum = 0;
    // Unsigned arithmetic wraps, so negative demands are well defined here: type 6 with demand -1
    // adds 5.
    for (const auto& [type, demand] : mBuildingMap) sum += type + uint32_t(demand);
    return sum;
}

void ZVCPBuildingCounts::WriteOutOfSynchDump(std::FILE* out) const
{
    if (out == nullptr) return;
    for (const auto& [type, demand] : mBuildingMap)
        std::fprintf(out, "OUT OF SYNCH DUMP:  Building Map Type %d:        %d\n", int(type), int(demand));
}
