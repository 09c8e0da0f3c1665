// The player's requirement and production tests, its population room, the
// improvement and epoch limits, no-build zones and the civilisation's node,
// unit set and citizen.
#include <algorithm>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// The special requirements and the technology each stands for.
int32_t SpecialRequirementNode(int32_t id) { return id == 10000 ? 6132 : kzvNoTechnology; }

// The civilisations' unit sets by the value of the civilisation node, 1 to 11.
constexpr int32_t kCivilizationUnitSets[12] = {0, 233, 234, 231, 232, 230, 235, 238, 237, 239, 229, 236};

} // namespace

// The id's range picks the kind of test: 0 to 59 read an ability flag, 1000 to 1028 ask for a
// civilisation define, so 1005 asks for define 5, and 10000 needs a granted technology. Ids in the
// gaps are never met. A define counts as soon as it yields a fixed class or a unit set above 0.
bool ZVPlayer::IsRequirementMet(int32_t id) const
{
    if (id >= 0 && id < 60) return mAbilityFlags.Test(uint32_t(id));
    if (id >= 1000 && id <= 1028) {
        int32_t unitSet = 0, fixedClass = -1;
        const int32_t civ = mTechTree ? mTechTree->mCivilisation : 0;
        if (!gPlayerServices.CivDefine(uint32_t(id - 1000), civ, unitSet, fixedClass))
            return false;
        return fixedClass > 0 || unitSet > 0;
    }
    if (id == 10000) {
        const ZVTechTreeNode* node = mTechTree ? mTechTree->GetNode(SpecialRequirementNode(id)) : nullptr;
        return node != nullptr && node->mCivilisationGranted != 0;
    }
    return false;
}

// An unknown class, or one whose base population is 0, always has room, and an upgrade's
// population is not looked at then. Otherwise filling the limit exactly is allowed: with 48 used
// and 50 in all, a cost of 2 passes and a cost of 3 does not.
bool ZVPlayer::HasPopulationRoomFor(int32_t unitClass) const
{
    const ZVUnitClass* c = ZVGetUnitClass(unitClass);
    if (c == nullptr || c->GetPopulation() == 0) return true;
    const ZVUnitClassUpgrade* u = GetUnitClassUpgrade(unitClass);
    const int32_t cost = u != nullptr ? u->mPopulation : c->GetPopulation();
    return mPopulation + cost <= GetPopulationAllowance(unitClass) + GetPopulationLimit(false);
}

// The early return leaves the reason unwritten, so callers that show it should set it beforehand.
bool ZVPlayer::CanProduceUnitClass(int32_t unitClass, int32_t producerClass, int32_t* reason)
{
    const ZVUnitClass* c = ZVGetUnitClass(unitClass);
    if (c == nullptr || mTechTree == nullptr || mTechTree->GetNode(c->mTechNodeId) == nullptr) return false;
    return CanUseTechNode(c->mTechNodeId, producerClass, 1, true, 3, false, true, reason, nullptr);
}

// The total is kept for each number within the table, including the player's own and number 0.
// Those two, and players met with stance 0, do not put the player into combat state 2.
void ZVPlayer::AddDamageFromPlayer(uint32_t number, int32_t amount, int32_t)
{
    if (number >= mDamageFromPlayer.size()) return;
    mDamageFromPlayer[number] += amount;
    if (number != 0 && number != GetPlayerNumber() && GetStance(number) != 0) SetCombatState(2);
}

// Acts only while mStateCode is 0, so a code already set is not replaced by this weaker event.
// Units without an owner or of player number 0 are ignored.
void ZVPlayer::MarkContacted(const RTSUnit& unit)
{
    const RTSPlayer* owner = unit.GetOwner();
    if (mStateCode == 0 && owner != nullptr && owner->GetPlayerNumber() != 0) SetCombatState(1);
}

void ZVPlayer::SpawnFreeCitizen()
{
    if (!mAbilityFlags.Test(1)) return;
    ++mCycleCounter;
    // The counter goes on rising while room, class or producer is missing and is reset only after
    // a success. A citizen that is due is therefore tried again on each later call, without a new
    // wait.
    if (int64_t(mCycleCounter) < int64_t(gPlayerServices.WorldInteger(84, 0))) return;
    // Keeps a margin below the limit: with a limit of 100 and a margin of 5, a population of 94
    // goes on and 95 stops.
    if (mPopulation >= GetPopulationLimit(true) - gPlayerServices.WorldInteger(22, 0)) return;
    ZVUnitClass* citizen = ZVGetUnitClass(GetCivSpecificUnitClassID(0));
    if (citizen == nullptr) return;
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        auto* producer = dynamic_cast<ZVComplexUnit*>(unit);
        if (producer == nullptr || producer->GetClass() == nullptr) continue;
        ZVUnitClass* c = producer->GetClass();
        if (!c->IsInUnitSet(257) || producer->mHitPoints < 1 || producer->mConstructionComplete == 0) continue;
        // A result other than 0 counts as a refusal, and the next producer is tried.
        if (c->ProduceUnit(*producer, *citizen, false, false) != 0) continue;
        mCycleCounter = 0;
        AddPendingUnits(false, true);
        if (gPlayerServices.mProcessUnitRemovals) gPlayerServices.mProcessUnitRemovals();
        // The walk ends with the first success, so it does not step on through a unit list that
        // the pending units and removals may have changed.
        return;
    }
}

bool ZVPlayer::CanAffordImprovement(int32_t nodeId, float factor, int32_t* reason) const
{
    const ZVTechTreeNode* node = mTechTree ? mTechTree->GetNode(nodeId) : nullptr;
    // The null test matters because CanAfford takes a missing node as free. Here a missing node or
    // tree fails with the same reason as a short stock.
    if (node != nullptr && CanAfford(node, 0, factor, 1, nullptr)) return true;
    if (reason != nullptr) *reason = kzvTextCannotAfford;
    return false;
}

// Tests the price of part of a unit, measured in hit points: an amount of 50 on a unit with 200
// gives the factor 0.25. A unit without maximum hit points is refused before the division. The
// early return does not write missing.
bool ZVPlayer::CanAffordShare(const RTSUnit& unit, const RTSUnit* producer, uint32_t amount, int32_t* missing) const
{
    const auto* body = dynamic_cast<const ZVUnit*>(&unit);
    const ZVUnitClass* c = body != nullptr ? body->GetClass() : nullptr;
    const ZVTechTreeNode* node = c != nullptr && mTechTree ? mTechTree->GetNode(c->mTechNodeId) : nullptr;
    const int32_t base = body != nullptr ? body->GetMaxHitPoints() : 0;
    if (node == nullptr || base <= 0) return false;
    const auto* maker = dynamic_cast<const ZVUnit*>(producer);
    const int32_t level = maker != nullptr && maker->GetClass() != nullptr ? maker->GetClass()->mId : 0;
    return CanAfford(node, level, float(amount) / float(base), 1, missing);
}

// True when CanImproveUnitClass refuses for any reason other than the price, so a player who is
// merely poor has not reached a limit.
bool ZVPlayer::IsImprovementLimitReached(int32_t unitClass, int32_t kind) const
{
    int32_t reason = 0;
    if (CanImproveUnitClass(unitClass, kind, &reason)) return false;
    // Short only of the price: the limits pass.
    return reason != kzvTextCannotAfford;
}

void ZVPlayer::MoveImprovementQueue(int32_t fromClass, int32_t toClass)
{
    const auto found = mQueuedImprovements.find(fromClass);
    if (found == mQueuedImprovements.end() || fromClass == toClass) return;
    // Taken out before the erase, which makes the iterator invalid. A queue already standing under
    // the target class is replaced, not merged.
    QueuedImprovements moved = found->second;
    mQueuedImprovements.erase(found);
    mQueuedImprovements[toClass] = std::move(moved);
}

// An empty list closes the area to everything, a filled one only to the objects in it. A value of
// 0 or below therefore empties the list, and an area that is already closed to all ignores further
// objects. Adding 7 and then 0 closes it completely.
void ZVPlayer::AddNoBuildZoneValue(uint32_t area, int32_t value)
{
    const auto found = mNoBuildZones.find(area);
    if (found == mNoBuildZones.end()) {
        mNoBuildZones[area] = value > 0 ? std::vector<uint32_t>{uint32_t(value)} : std::vector<uint32_t>{};
        return;
    }
    std::vector<uint32_t>& objects = found->second;
    if (objects.empty()) return;
    if (value <= 0)
        objects.clear();
    else if (std::find(objects.begin(), objects.end(), uint32_t(value)) == objects.end())
        objects.push_back(uint32_t(value));
}

void ZVPlayer::RemoveNoBuildZoneValue(uint32_t area, int32_t value)
{
    const auto found = mNoBuildZones.find(area);
    if (found == mNoBuildZones.end()) return;
    if (value != 0) {
        std::vector<uint32_t>& objects = found->second;
        const auto listed = std::find(objects.begin(), objects.end(), uint32_t(value));
        if (listed == objects.end()) return;
        objects.erase(listed);
        // When the last object goes, the zone must go with it, since an empty list left behind
        // would close the area to everything. The value 0 skips the search and drops the zone
        // whole.
        if (!objects.empty()) return;
    }
    mNoBuildZones.erase(found);
}

// Zones have no effect until the area callback is set. Without a unit, a filled zone blocks like
// an empty one; with a unit, a filled zone blocks only if the object callback recognises it.
bool ZVPlayer::IsInNoBuildZone(const RTSUnit* unit, int32_t x, int32_t y) const
{
    if (!gPlayerServices.mScenarioAreaHolds) return false;
    for (const auto& [area, objects] : mNoBuildZones) {
        if (!gPlayerServices.mScenarioAreaHolds(area, x, y)) continue;
        if (unit == nullptr || objects.empty()) return true;
        if (gPlayerServices.mScenarioObjectIs)
            for (uint32_t object : objects)
                if (gPlayerServices.mScenarioObjectIs(int32_t(object), unit)) return true;
    }
    return false;
}

// With a start epoch of 2 and an allowance of 3 the limit is reached at epoch 5. Equal start and
// end epochs leave no way up, so that counts as reached from the beginning. Without a tech tree
// there is no limit.
bool ZVPlayer::HasReachedEpochLimit() const
{
    if (mTechTree == nullptr) return false;
    return mTechTree->mCurrentEpoch >= mTechTree->mStartEpoch + gPlayerServices.WorldInteger(95, 0) ||
           mTechTree->mStartEpoch == mTechTree->mEndEpoch;
}

// The same rule as HasReachedEpochLimit, with its allowance read from world integer 96 instead of
// 95.
bool ZVPlayer::HasReachedEpochLimitB() const
{
    if (mTechTree == nullptr) return false;
    return mTechTree->mCurrentEpoch >= mTechTree->mStartEpoch + gPlayerServices.WorldInteger(96, 0) ||
           mTechTree->mStartEpoch == mTechTree->mEndEpoch;
}

ZVTechTreeNode* ZVPlayer::GetCivilizationNode() const
{
    if (mTechTree == nullptr) return nullptr;
    int32_t node = 0;
    std::vector<int32_t> powers;
    if (!gPlayerServices.CivilisationRecord(mTechTree->mCivilisation, node, powers)) return nullptr;
    return mTechTree->GetNode(node);
}

int32_t ZVPlayer::GetCivilizationUnitSetID() const
{
    const ZVTechTreeNode* node = GetCivilizationNode();
    if (node == nullptr || node->mData == nullptr) return 0;
    const int32_t value = node->Data().mCivilisation;
    // The range test guards the table index; its entry 0 is only a filler. The value comes from
    // the node's data, not from the tree's civilisation number: 1 gives set 233 and 4 gives 232.
    return value >= 1 && value <= 11 ? kCivilizationUnitSets[value] : 0;
}

int32_t ZVPlayer::GetCivilizationUnitClass() const
{
    if (mTechTree == nullptr) return 0;
    // The latest epoch among the members that pass, walking each set from
    // its last member; an equal epoch does not replace.
    auto pick = [this](const std::vector<int32_t>& sets, auto passes) {
        // Starting at -1 lets a class of epoch 0 win. With epochs 3, 5, 5 in a set, the last
        // member is met first and stays. A result of 0 means no member passed, which sends the
        // caller on to its next test.
        int32_t best = 0, bestEpoch = -1;
        for (auto set = sets.rbegin(); set != sets.rend(); ++set) {
            const std::vector<int32_t> members = gPlayerServices.UnitSetMembers(*set);
            for (auto m = members.rbegin(); m != members.rend(); ++m) {
                const ZVUnitClass* c = ZVGetUnitClass(*m);
                const ZVTechTreeNode* node = c != nullptr ? mTechTree->GetNode(c->mTechNodeId) : nullptr;
                if (node == nullptr || !passes(*node) || node->mEpoch <= bestEpoch) continue;
                best = *m;
                bestEpoch = node->mEpoch;
            }
        }
        return best;
    };
    const int32_t own = GetCivilizationUnitSetID();
    // Without a set of its own, or with an empty one, the civilisation gets 0 at once; the wider
    // search through all sets below is not reached.
    if (own == 0 || gPlayerServices.UnitSetMembers(own).empty()) return 0;
    if (int32_t c = pick({own}, [](const ZVTechTreeNode& n) { return n.CanResearch(); })) return c;
    if (int32_t c = pick({own}, [](const ZVTechTreeNode& n) { return n.mResearched != 0 && n.mCivilisationGranted != 0; }))
        return c;
    return pick(std::vector<int32_t>(kCivilizationUnitSets + 1, kCivilizationUnitSets + 12),
                [](const ZVTechTreeNode& n) { return n.mAvailable != 0 && n.mCivilisationGranted != 0; });
}

int32_t ZVPlayer::GetCitizenMovementFlags() const
{
    int32_t unitSet = 0, fixedClass = -1;
    const int32_t civ = mTechTree ? mTechTree->mCivilisation : 0;
    int32_t citizen = 0;
    // A fixed class of -1 becomes 0, so the upgrade is then looked up for class 0.
    if (gPlayerServices.CivDefine(0, civ, unitSet, fixedClass))
        citizen = std::max(fixedClass, 0);
    const ZVUnitClassUpgrade* u = GetUnitClassUpgrade(citizen);
    if (u == nullptr) return 0;
    const uint32_t m = u->mMovementMask;
    // Rearranges three mask bits: bit 0 becomes 4, bit 1 becomes 2 and bit 9 becomes 1. A mask of
    // 513, bits 0 and 9, gives 5.
    return ((m & 1u) ? 4 : 0) + ((m & 2u) ? 2 : 0) + ((m & (1u << 9)) ? 1 : 0);
}

// The order of the offering classes decides: the first whose technology is granted is returned and
// later ones are not compared.
ZVTechTreeNode* ZVPlayer::FindGrantedNode(const ZVTechTreeNode& node) const
{
    if (mTechTree == nullptr || node.mData == nullptr) return nullptr;
    for (int32_t unitClass : node.Data().mOfferingClasses) {
        const ZVUnitClass* c = ZVGetUnitClass(unitClass);
        ZVTechTreeNode* found = c != nullptr ? mTechTree->GetNode(c->mTechNodeId) : nullptr;
        if (found != nullptr && found->mCivilisationGranted != 0) return found;
    }
    return nullptr;
}
