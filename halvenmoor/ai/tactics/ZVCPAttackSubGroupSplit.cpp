// The attack sub-group's splits: whether to split, which members leave and
// how the new sub-group takes them over.

#include <algorithm>
#include <array>
#include <map>
#include <memory>

#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"

using namespace zvcpsg;

namespace {

// The behaviour kind whose members always split by movement.
constexpr uint32_t kPartitionBehaviourKind = 12;

// Reads the tile of the carrier, so a loaded unit counts as standing on its carrier's continent. 0
// means that no continent was found at that tile, and callers treat it as a group like the others.
uint16_t ContinentUnder(const ZVComplexUnit& unit)
{
    const ZVComplexUnit& at = ZVCPICarrierOf(unit);
    const ZVAIContinent* c = gAIContinentManager.GetContinentAt(at.GetTileX(), at.GetTileY());
    return c != nullptr ? uint16_t(c->GetContinentID()) : 0;
}

// A movement partition's key: the continent, then the class's 17 flags.
using PartitionKey = std::pair<uint16_t, std::array<uint8_t, 17>>;

} // namespace

// Sorts the members into groups that move alike and returns the number of groups, which is either
// 0 or at least 2. The map orders the groups by continent and then by flags, so the same members
// in the same places give the same order.
size_t ZVCPAttackSubGroup::PartitionMembers(std::vector<std::vector<ZVComplexUnit*>>& out) const
{
    out.clear();
    std::map<PartitionKey, std::vector<ZVComplexUnit*>> groups;
    for (const ZVCPAttackSubGroupUnit* m : mMembers) {
        ZVComplexUnit* unit = m->GetUnit();
        if (unit == nullptr || unit->GetClass() == nullptr) continue;
        // A loaded unit moves as its carrier does.
        ZVComplexUnit* mover = const_cast<ZVComplexUnit*>(&ZVCPICarrierOf(*unit));
        // The key comes from the carrier but the unit itself is listed, so a passenger lands in
        // the same partition as its carrier and a split by partition keeps the two together.
        groups[PartitionKey(ContinentUnder(*mover), PassabilityOf(*mover).mFlags)].push_back(unit);
    }
    if (groups.size() < 2) return 0;
    for (auto& [key, units] : groups) out.push_back(std::move(units));
    return out.size();
}

// Decides on a split and picks its mode, but moves nobody. ChooseSplitUnits later reads the stored
// mode to name the leavers, and SplitInto carries the split out.
bool ZVCPAttackSubGroup::ConsiderSplit()
{
    // SplitInto copies the split count to the new sub-group, so after a counted split neither half
    // passes this test again. Three members are the least that may split.
    if (mSplitCount != 0 || mMembers.size() < 3 || mSplitMode == 10 || (mGroup != nullptr && mGroup->mHomeRegion != 0))
        return false;
    const bool easy = mPlayer == nullptr || mPlayer->GetParameters().mDifficultyLevel == 0;
    std::vector<std::vector<ZVComplexUnit*>> partitions;
    int32_t mode = 0;
    if (PartitionMembers(partitions) > 0) {
        const float r = Draw();
        const bool partitioning = std::any_of(mMembers.begin(), mMembers.end(), [](const ZVCPAttackSubGroupUnit* m) {
            return m->mBehaviourKind == kPartitionBehaviourKind;
        });
        // A draw of 0.5 splits at the higher difficulties but not on the easy one, unless some
        // member has the partitioning behaviour, which forces the split whatever the draw.
        if (!(r <= (easy ? 0.35f : 0.65f) || partitioning)) return false;
        mode = 9;
    } else {
        if (Draw() > (easy ? 0.1f : 0.35f)) return false;
        // If the members don't stand on several continents, up to two more draws choose the mode:
        // 0.2 gives mode 2, 0.4 followed by 0.1 gives mode 4, and 0.4 followed by 0.5 gives mode
        // 3, which ChooseSplitUnits handles in its default case.
        std::map<uint16_t, std::vector<ZVCPAttackSubGroupUnit*>> continents;
        if (GroupMembersByContinent(continents, true) > 1)
            mode = 7;
        else if (Draw() <= 0.25f)
            mode = 2;
        else
            mode = Draw() <= 0.15f ? 4 : 3;
    }
    mSplitMode = mode;
    PostOrder(2, uint32_t(mode));
    PostOrder(7);
    return true;
}

// Fills the list according to the split mode. The list can stay empty, for example when the groups
// have merged since the decision, and SplitInto then returns false.
void ZVCPAttackSubGroup::ChooseSplitUnits(std::vector<ZVComplexUnit*>& out)
{
    out.clear();
    const size_t half = mMembers.size() / 2;
    const bool fastestFirst = DrawBetween(0, 2) != 0;
    if (mMembers.size() <= 1) return;
    // A unit that is its own carrier is not loaded. Passengers are left out of the list, while the
    // carrier itself may be chosen.
    const auto notLoaded = [](const ZVComplexUnit* u) { return u != nullptr && &ZVCPICarrierOf(*u) == u; };
    switch (mSplitMode) {
    case 4: {
        Draw();
        // A draw of 5 gives a fraction of 0.5, so 5 of 10 members are listed before passengers are
        // dropped.
        const float k = float(DrawBetween(3, 7)) / 10.0f;
        std::vector<ZVCPAttackSubGroupUnit*> listed;
        SelectMembersBySpeed(listed, k, fastestFirst);
        if (listed.size() == mMembers.size()) listed.pop_back();
        for (ZVCPAttackSubGroupUnit* m : listed)
            if (notLoaded(m->GetUnit())) out.push_back(m->GetUnit());
        break;
    }
    case 2: {
        std::vector<ZVCPAttackSubGroupUnit*> sorted = mMembers;
        std::stable_sort(sorted.begin(), sorted.end(), [](const ZVCPAttackSubGroupUnit* a, const ZVCPAttackSubGroupUnit* b) {
            return a->mIndependence > b->mIndependence;
        });
        // The list is sorted by falling independence, so the loop can stop at the first value
        // under 0.7. With six members and top values of 0.9, 0.75 and 0.6, half is 3 but only two
        // leave.
        for (size_t i = 0; i < std::min(half, sorted.size()) && sorted[i]->mIndependence >= 0.7f; ++i)
            if (sorted[i]->GetUnit() != nullptr) out.push_back(sorted[i]->GetUnit());
        break;
    }
    case 7: {
        std::map<uint16_t, std::vector<ZVCPAttackSubGroupUnit*>> continents;
        // The continents are worked out again because members may have moved since the decision.
        // The lowest continent number leaves, as the map is sorted by key, and members without a
        // unit were already skipped in the grouping.
        if (GroupMembersByContinent(continents, true) > 1)
            for (ZVCPAttackSubGroupUnit* m : continents.begin()->second) out.push_back(m->GetUnit());
        break;
    }
    case 9: {
        std::vector<std::vector<ZVComplexUnit*>> partitions;
        if (PartitionMembers(partitions) > 1) out = partitions[size_t(DrawBetween(0, int32_t(partitions.size()) - 1))];
        break;
    }
    default:
        // Takes the first half of the member list, walking backwards: seven members give half 3
        // and the indices 2, 1, 0. Skipped passengers are not replaced, so fewer than half may
        // leave.
        for (size_t i = half; i-- > 0;)
            if (notLoaded(mMembers[i]->GetUnit())) out.push_back(mMembers[i]->GetUnit());
        break;
    }
}

void ZVCPAttackSubGroup::SelectMembersBySpeed(std::vector<ZVCPAttackSubGroupUnit*>& out, float fraction,
                                              bool fastestFirst) const
{
    out.clear();
    if (!(fraction > 0.0f) || mMembers.empty()) return;
    std::multimap<float, ZVCPAttackSubGroupUnit*> bySpeed;
    // Sorting by maximum velocity is left to the multimap, which keeps equal keys in the order
    // they were added. Filling it from the back means that, among equally fast members, fastest
    // first prefers the earlier one and slowest first the later one.
    for (size_t i = mMembers.size(); i-- > 0;)
        if (mMembers[i]->GetUnit() != nullptr) bySpeed.emplace(mMembers[i]->GetUnit()->GetMaxVelocity(), mMembers[i]);
    // The share is taken of all members, rounded down, and then capped by those that have a unit:
    // 7 members at 0.5 give 3.
    const size_t n = std::min(bySpeed.size(), size_t(float(mMembers.size()) * fraction));
    if (fastestFirst) {
        auto it = bySpeed.rbegin();
        for (size_t i = 0; i < n; ++i, ++it) out.push_back(it->second);
    } else {
        auto it = bySpeed.begin();
        for (size_t i = 0; i < n; ++i, ++it) out.push_back(it->second);
    }
}

size_t ZVCPAttackSubGroup::GroupMembersByContinent(std::map<uint16_t, std::vector<ZVCPAttackSubGroupUnit*>>& out,
                                                   bool skipLoaded) const
{
    out.clear();
    if (mMembers.size() < 2) return 0;
    for (size_t i = mMembers.size(); i-- > 0;) {
        const ZVComplexUnit* unit = mMembers[i]->GetUnit();
        if (unit == nullptr || (skipLoaded && &ZVCPICarrierOf(*unit) != unit)) continue;
        out[ContinentUnder(*unit)].push_back(mMembers[i]);
    }
    return out.size();
}

// Copies the shared state to the other sub-group, builds new members there for the listed units
// and then removes those units here. The timers start at 0 instead of being inherited.
bool ZVCPAttackSubGroup::SplitInto(ZVCPAttackSubGroup& other, const std::vector<ZVComplexUnit*>& units)
{
    other.mBounds = mBounds;
    other.mStagingLocation = mStagingLocation;
    other.mTask = mTask;
    other.mAssemblyPoint = mAssemblyPoint;
    other.mAggression = mAggression;
    other.mCachedPosition = mCachedPosition;
    other.mScanRadius = mScanRadius;
    other.mRandomDelayEnd = mRandomDelayEnd;
    other.mAssemblyDeadline = mAssemblyDeadline;
    other.mKindState = mKindState;
    other.mSplitMode = mSplitMode;
    other.mKindFlags = mKindFlags;
    other.mHoldMembers = mHoldMembers;
    other.mHasSplashAttackers = mHasSplashAttackers;
    other.mKindFlagE = mKindFlagE;
    other.mNextScanTime = other.mShortDelayEnd = other.mKindTime = other.mLastFollowTime = 0;
    other.mNextTaskRefresh = other.mNextWanderTime = other.mPositionExpiry = other.mSupportBlockedUntil = 0;
    other.mKindCounter = 0;
    other.mMode = 0;
    // A split by continent, mode 7, is not counted, so both halves may still split later. The
    // other modes raise the count before it is copied, which bars both halves.
    if (!units.empty() && mSplitMode != 7) ++mSplitCount;
    other.mSplitCount = mSplitCount;
    for (size_t i = units.size(); i-- > 0;) {
        // The check against the other sub-group's members also catches a unit that is listed
        // twice.
        if (units[i] == nullptr || other.ContainsUnit(units[i])) continue;
        ZVCPAttackSubGroupUnit* member = CreateTacticsObjectFor(units[i], &other, false);
        if (member == nullptr) continue;
        member->OnAttached();
        if (other.mHoldMembers != 0) member->mHold = 1;
        other.mMembers.push_back(member);
    }
    other.RankMembers();
    RemoveUnits(units);
    if (!mMembers.empty()) Refresh();
    if (!other.mMembers.empty()) other.Refresh();
    // The mode is cleared last because the count above depends on it and the other sub-group has
    // received a copy.
    mSplitMode = 0;
    other.mSplitMode = 0;
    return !units.empty();
}
