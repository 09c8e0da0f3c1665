/*
 * Owns a computer player's attack groups in one queue and keeps them running. Groups with home
 * region 0 are treated as task groups; AddUnit builds gathering groups under the id of the unit's
 * continent. Update takes groups from the front and returns them to the back within a path-request
 * budget, then prunes finished groups and looks for a flagship when their times come. Defensive
 * modes are stored beside the groups by sub-group id and dropped once the sub-group is gone. Visit
 * is the single walk over this state for saving, loading, checksum and dump.
 */
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"

#include <algorithm>
#include <cstring>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPCombatStrategy.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsHelpers.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// A sub-group in the middle of a transport takes no merge.
constexpr int32_t kModeTransported = 2006;

// Holds the combat manager's ids while a record is read into new objects.
class HeldIDs {
public:
    // The hold lasts as long as this object, so an early exit from the reading scope ends it too.
    explicit HeldIDs(ZVComputerPlayer& player) : mCombat(player.GetCombatManager()) { mCombat.HoldIDs(true); }
    ~HeldIDs() { mCombat.HoldIDs(false); }
    // A copy would end the hold in its own destructor while the first object still needs it.
    HeldIDs(const HeldIDs&) = delete;
    HeldIDs& operator=(const HeldIDs&) = delete;

private:
    ZVCPCombatManager& mCombat;
};

// Major 1 never holds modes, major 2 from the given minor on, major 3 and later always. Reading
// and writing both ask here, so they agree on the layout.
bool HoldsModes(uint32_t major, uint32_t minor) { return major > 2 || (major == 2 && minor >= kzvcpSubGroupModesMinor); }

// The defensive modes by sub-group id, ascending; a mode outside 1 to 3 or
// an id out of order fails the read.
void VisitModes(ZVArchive& a, std::map<uint32_t, uint32_t>& modes)
{
    uint32_t count = uint32_t(modes.size());
    // Each entry takes 8 bytes, an id and a mode.
    if (!a.Count("mSubGroupModes-Size", count, kzvcpMaxAttackGroups, 8)) return;
    if (!a.IsReading()) {
        for (auto& [id, mode] : modes) {
            // Map keys are const and the archive takes a reference, so the id goes through a copy.
            uint32_t key = id;
            a.U32("mSubGroupModes.mID", key);
            a.U32("mSubGroupModes.mMode", mode);
        }
        return;
    }
    modes.clear();
    for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
        uint32_t id = 0, mode = 0;
        a.U32("mSubGroupModes.mID", id);
        a.U32("mSubGroupModes.mMode", mode);
        if (a.Failed()) return;
        // The ids must strictly rise: 4, 9, 9 fails at the third entry, so a duplicate cannot
        // silently replace a mode.
        if (mode < 1 || mode > 3 || (!modes.empty() && modes.rbegin()->first >= id)) {
            a.Fail();
            return;
        }
        // The order test above makes the end the right place for each new id.
        modes.emplace_hint(modes.end(), id, mode);
    }
}

} // namespace

bool ZVCPIsAttackCombatUnitClass(const ZVUnitClass& c)
{
    // Classes are told apart by kind name; any class but the two animals counts.
    return std::strcmp(c.GetKindName(), "ZVUCSeaAnimal") != 0 && std::strcmp(c.GetKindName(), "ZVUCAirAnimal") != 0;
}

ZVCPAttackCommander::ZVCPAttackCommander(ZVComputerPlayer& player) : mPlayer(player) {}

// Discards rather than just deletes, so the groups are detached from their peers before they go.
ZVCPAttackCommander::~ZVCPAttackCommander() { DiscardAllGroups(); }

// Each group updated moves to the back, so the groups left out when the budget ran out are first
// in line next time.
void ZVCPAttackCommander::Update(uint32_t now)
{
    // At least 1, because it divides below.
    const uint32_t players = std::max<uint32_t>(1, gWorld.GetPlayerCount());
    const size_t n = mAttackGroups.size();
    // The number of groups updated even when the budget is spent: 10 groups and 4 players give 2.
    // With fewer groups than players it is 0 and the budget alone decides.
    const size_t share = n / players;
    mPathRequestsThisUpdate = 0;
    // Runs over the count taken before the loop, so a group queued during an update waits for the
    // next one.
    for (size_t i = 0; i < n; ++i) {
        if (mPathRequestsThisUpdate >= mPathRequestBudget && i >= share) break;
        // During its own update a group is out of the queue, so the commander's searches do not
        // find it or its sub-groups.
        std::unique_ptr<ZVCPAttackGroup> group = std::move(mAttackGroups.front());
        mAttackGroups.pop_front();
        group->Update(now);
        mAttackGroups.push_back(std::move(group));
    }
    // A defeated player's groups are pruned at every update, without waiting for the time.
    if (mPlayer.IsDefeated() || mNextPruneTime < now) PruneFinishedGroups(now);
    if (mNextFlagShipCheckTime <= now) {
        // The candidate takes its other form, which makes a flagship of it
        // for a class whose other form is one.
        if (ZVCPAttackSubGroupUnit* candidate = FindFlagShipCandidate()) candidate->SetDeployed(true);
        // The interval grows with the number of players, so the checks of many computer players
        // are spread thinner.
        mNextFlagShipCheckTime = now + kzvcpFlagShipInterval * players;
    }
}

void ZVCPAttackCommander::PruneFinishedGroups(uint32_t now)
{
    // The finished groups leave the queue first: what their deletion hands
    // back may come to the commander again.
    std::vector<std::unique_ptr<ZVCPAttackGroup>> finished;
    // Moves the finished groups out and keeps the order of the rest, on which Update's rotation
    // depends.
    for (auto it = mAttackGroups.begin(); it != mAttackGroups.end();) {
        if ((*it)->IsFinished()) {
            finished.push_back(std::move(*it));
            it = mAttackGroups.erase(it);
        } else {
            ++it;
        }
    }
    finished.clear();
    // Comes after the deletion, so modes of sub-groups that went with their groups are dropped in
    // the same pass.
    for (auto it = mSubGroupModes.begin(); it != mSubGroupModes.end();)
        it = FindSubGroupByID(it->first) == nullptr ? mSubGroupModes.erase(it) : std::next(it);
    mNextPruneTime = now + kzvcpPruneInterval;
}

// Appends to the list without clearing it, the last queued group first. Gathering groups have a
// home region and are left out.
void ZVCPAttackCommander::CollectTaskSubGroups(std::vector<ZVCPAttackSubGroup*>& out) const
{
    for (size_t i = mAttackGroups.size(); i-- > 0;) {
        if (mAttackGroups[i]->mHomeRegion != 0) continue;
        for (ZVCPAttackSubGroup* s : mAttackGroups[i]->GetSubGroups()) out.push_back(s);
    }
}

// Clears the flag of tasks aimed at this unit; the target id itself stays in the task.
void ZVCPAttackCommander::ReleaseUnitTargets(uint32_t unitID)
{
    for (const auto& group : mAttackGroups)
        for (ZVCPAttackSubGroup* s : group->GetSubGroups())
            if (s->mTask.mTargetUnitID == unitID) s->mTask.mFlag = 0;
}

// Does the same for tasks whose location lies in the region.
void ZVCPAttackCommander::ReleaseAreaTargets(uint32_t regionID)
{
    for (const auto& group : mAttackGroups)
        for (ZVCPAttackSubGroup* s : group->GetSubGroups())
            if (s->mTask.mLocation.mRegionID == regionID) s->mTask.mFlag = 0;
}

// 0 stands for no stored mode.
uint32_t ZVCPAttackCommander::GetSubGroupMode(uint32_t subGroupID) const
{
    const auto found = mSubGroupModes.find(subGroupID);
    return found != mSubGroupModes.end() ? found->second : 0;
}

void ZVCPAttackCommander::StoreSubGroupMode(uint32_t subGroupID, uint32_t mode)
{
    // Mode 0 is never stored; it removes the entry. A full table still accepts a change to an id
    // it holds, and the cap is the one VisitModes reads with, so a saved table is not too long to
    // load.
    if (mode == 0)
        mSubGroupModes.erase(subGroupID);
    else if (mSubGroupModes.size() < kzvcpMaxAttackGroups || mSubGroupModes.count(subGroupID) != 0)
        mSubGroupModes[subGroupID] = mode;
}

void ZVCPAttackCommander::SetSubGroupMode(uint32_t subGroupID, uint32_t mode)
{
    // An unknown id is ignored, so no mode is stored for a sub-group that is not in the queue.
    if (FindSubGroupByID(subGroupID) != nullptr) StoreSubGroupMode(subGroupID, mode);
}

void ZVCPAttackCommander::SetSubGroupModeOf(const ZVCPAttackSubGroup& subGroup, uint32_t mode)
{
    // Needs no search of the queue, so it also works for a sub-group whose group is out of the
    // queue for its update. Serial 0 cannot serve as a key.
    if (subGroup.mSerial != 0) StoreSubGroupMode(subGroup.mSerial, mode);
}

// Takes ownership. A finished group is destroyed here and gives null; otherwise the returned
// pointer is valid until the queue deletes the group.
ZVCPAttackGroup* ZVCPAttackCommander::Queue(std::unique_ptr<ZVCPAttackGroup> group)
{
    if (group == nullptr || group->IsFinished()) return nullptr;
    mAttackGroups.push_back(std::move(group));
    return mAttackGroups.back().get();
}

bool ZVCPAttackCommander::AddUnit(ZVComplexUnit* unit)
{
    if (unit == nullptr || mPlayer.IsDefeated()) return false;
    // The tile of the carrier decides the continent; where there is no continent, the unit is
    // refused.
    const ZVComplexUnit& at = ZVCPICarrierOf(*unit);
    const ZVAIContinent* continent = gAIContinentManager.GetContinentAt(at.GetTileX(), at.GetTileY());
    if (continent == nullptr) return false;
    // A unit of a kind whose sub-group class is not in the game makes no
    // group (nor takes a group id).
    if (!ZVCPHasSubGroupMaker(ZVCPAttackGroup::GetSubGroupKind(unit->GetClass()))) return false;
    const uint16_t home = continent->GetContinentID();
    // An existing group of the same continent is tried first, the last queued one leading. Groups
    // without sub-groups are passed over.
    for (size_t i = mAttackGroups.size(); i-- > 0;) {
        ZVCPAttackGroup& g = *mAttackGroups[i];
        if (g.mHomeRegion == home && !g.GetSubGroups().empty() && g.AddUnit(unit)) return true;
    }
    auto group = std::make_unique<ZVCPAttackGroup>(*this);
    group->mHomeRegion = home;
    // A refusal destroys the new group before it reaches the queue.
    if (!group->AddUnit(unit)) return false;
    mAttackGroups.push_back(std::move(group));
    return true;
}

// Asks gathering and task groups alike; the first to accept takes the unit.
bool ZVCPAttackCommander::OfferUnitToNearbySubGroups(ZVComplexUnit* unit)
{
    for (size_t i = mAttackGroups.size(); i-- > 0;)
        if (mAttackGroups[i]->AddUnitToNearbySubGroup(unit)) return true;
    return false;
}

ZVCPAttackGroup* ZVCPAttackCommander::CreateAttackGroup(const ZVCPAGTask& task, int32_t kind)
{
    ZVCPCombatStrategy strategy;
    strategy.mFlag = 1;
    strategy.mKindCode = kind;
    // Kind 3 asks for requirement 3 alone; any other kind asks for 2, 5 and 0 in that order. No
    // units are named, so the choice is left to the selection.
    if (kind == 3) {
        strategy.AddRequirement(ZVCPUnitRequirement(3, 0));
    } else {
        for (int32_t k : {2, 5, 0}) strategy.AddRequirement(ZVCPUnitRequirement(k, 0));
    }
    return CreateAttackGroup(task, strategy, {});
}

ZVCPAttackGroup* ZVCPAttackCommander::CreateAttackGroup(const ZVCPAGTask& task, const ZVCPCombatStrategy& strategy,
                                                        const std::vector<uint32_t>& units)
{
    auto group = std::make_unique<ZVCPAttackGroup>(*this);
    group->mTask = task;
    ZVCPUnitSelectionGroup selection;
    selection.mPlayer = &mPlayer;
    // A player number out of range leaves the target player null.
    selection.mTargetPlayer = task.mTargetPlayer < gWorld.GetPlayerCount()
                                  ? dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(task.mTargetPlayer))
                                  : nullptr;
    selection.mTask = task;
    selection.mLocation = task.mLocation;
    selection.mStrategy = strategy;
    selection.mSelectedUnitIDs = units;
    // The selection is filled in before the improvements and sub-groups are made from it. Without
    // this hook the units passed in are used as they are.
    if (mPeers.mSelectUnits) mPeers.mSelectUnits(selection);
    // Improvements need the world's upgrades switched on, a hook that allows them and a difficulty
    // other than 0.
    if (gWorld.mUpgradesEnabled.load() != 0 && mPeers.mImprovementsAllowed && mPeers.mImprovementsAllowed() &&
        mPlayer.GetParameters().mDifficultyLevel != 0)
        group->ApplyAttackImprovements(selection);
    group->FormSubGroups(selection);
    // The result is null when the group counts as finished right after its sub-groups were formed.
    return Queue(std::move(group));
}

void ZVCPAttackCommander::ReleaseTargetPlayer(const ZVPlayer* player, bool disband)
{
    for (size_t i = mAttackGroups.size(); i-- > 0;) mAttackGroups[i]->Disband(player, disband);
    // There is no clock here, so the planned time is passed on: the next prune moves one interval
    // past its earlier date.
    PruneFinishedGroups(mNextPruneTime);
}

void ZVCPAttackCommander::DeleteAllGroups()
{
    std::deque<std::unique_ptr<ZVCPAttackGroup>> groups;
    // The queue is emptied first, so whatever a group's deletion calls back finds no half-deleted
    // groups in the commander.
    groups.swap(mAttackGroups);
    while (!groups.empty()) groups.pop_back();
}

void ZVCPAttackCommander::DiscardAllGroups()
{
    // Every group is detached before the first one is deleted.
    for (const auto& group : mAttackGroups) group->DetachFromPeers();
    DeleteAllGroups();
}

ZVCPAttackSubGroup* ZVCPAttackCommander::FindSubGroupOfUnit(const ZVComplexUnit* unit) const
{
    for (size_t i = mAttackGroups.size(); i-- > 0;)
        if (ZVCPAttackSubGroup* s = mAttackGroups[i]->FindSubGroupContainingUnit(unit)) return s;
    return nullptr;
}

// Searches each group in turn; null also tells the pruning that a stored mode has lost its
// sub-group.
ZVCPAttackSubGroup* ZVCPAttackCommander::FindSubGroupByID(uint32_t id) const
{
    for (size_t i = mAttackGroups.size(); i-- > 0;)
        if (ZVCPAttackSubGroup* s = mAttackGroups[i]->FindSubGroupByID(id)) return s;
    return nullptr;
}

ZVCPAttackSubGroupUnit* ZVCPAttackCommander::FindFlagShipCandidate() const
{
    // A player who has a flagship gets no second candidate.
    if (mPlayer.mFlagshipCount != 0) return nullptr;
    const ZVTechTree* tree = mPlayer.GetTechTree();
    const int32_t civilisation = tree != nullptr ? tree->mCivilisation : 0;
    if (civilisation != kzvcpFlagShipCivilisationA && civilisation != kzvcpFlagShipCivilisationB) return nullptr;
    // Filled across all groups, so the choice is made over the player's whole sea force.
    ZVCPSeaUnitRanking ranking;
    for (size_t g = mAttackGroups.size(); g-- > 0;) {
        const std::vector<ZVCPAttackSubGroup*>& subGroups = mAttackGroups[g]->GetSubGroups();
        for (size_t i = subGroups.size(); i-- > 0;)
            if (subGroups[i] != nullptr) ZVCPRankSeaUnits(*subGroups[i], ranking);
    }
    // Must return here, as an empty ranking has no last entry. With scores 9, 5 and 5 the last key
    // is 5, and lower_bound goes back to the first of the two.
    if (ranking.empty()) return nullptr;
    // Highest first: the lowest score is the last key, and the first entry
    // with it the first member scored so.
    return ranking.lower_bound(std::prev(ranking.end())->first)->second;
}

bool ZVCPAttackCommander::IsInGatheringGroup(const ZVComplexUnit* unit) const
{
    for (size_t i = mAttackGroups.size(); i-- > 0;)
        if (mAttackGroups[i]->ContainsUnitInGatheringGroup(unit)) return true;
    return false;
}

bool ZVCPAttackCommander::RemoveUnitFromGatheringGroups(ZVComplexUnit* unit)
{
    // Task groups are skipped, so a unit already sent on a task stays there.
    for (size_t i = mAttackGroups.size(); i-- > 0;)
        if (mAttackGroups[i]->mHomeRegion != 0 && mAttackGroups[i]->RemoveUnit(unit)) return true;
    return false;
}

// Stops at the first group that gives the unit up, task group or not.
bool ZVCPAttackCommander::RemoveUnit(ZVComplexUnit* unit)
{
    for (size_t i = mAttackGroups.size(); i-- > 0;)
        if (mAttackGroups[i]->RemoveUnit(unit)) return true;
    return false;
}

// Picks at random among the other task sub-groups of the same kind and most common continent that
// have members.
ZVCPAttackSubGroup* ZVCPAttackCommander::FindMergePartner(const ZVCPAttackSubGroup& subGroup) const
{
    const uint32_t region = subGroup.GetMostCommonContinent();
    std::vector<ZVCPAttackSubGroup*> candidates;
    for (size_t g = mAttackGroups.size(); g-- > 0;) {
        if (mAttackGroups[g]->mHomeRegion != 0) continue;
        const auto& subGroups = mAttackGroups[g]->GetSubGroups();
        for (size_t i = subGroups.size(); i-- > 0;) {
            ZVCPAttackSubGroup* s = subGroups[i];
            // The sub-group itself must be left out, or it could be merged with itself.
            if (s == &subGroup || s->GetMembers().empty() || s->mMode == kModeTransported ||
                s->mKindCode != subGroup.mKindCode || s->GetMostCommonContinent() != region)
                continue;
            candidates.push_back(s);
        }
    }
    if (candidates.empty()) return nullptr;
    const int32_t pick = ZVGetComputerPlayerServices().RandomBetween(0, int32_t(candidates.size()) - 1);
    // The clamp keeps the index valid even if the service returns a number outside the range asked
    // for.
    return candidates[size_t(std::clamp<int32_t>(pick, 0, int32_t(candidates.size()) - 1))];
}

// Within each group the pairs are applied in list order, so a later pair sees the result of an
// earlier one.
void ZVCPAttackCommander::ReplaceUnits(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs)
{
    for (const auto& group : mAttackGroups)
        for (const auto& [oldUnit, newUnit] : pairs) group->ReplaceUnit(oldUnit, newUnit);
}

void ZVCPAttackCommander::RecomputeHomeRegions()
{
    for (size_t i = mAttackGroups.size(); i-- > 0;) mAttackGroups[i]->RecomputeHomeRegion();
}

void ZVCPAttackCommander::Visit(ZVArchive& a, uint32_t major, uint32_t minor)
{
    // The number of groups leads the record; a count over the cap stops the visit before anything
    // is replaced.
    uint32_t count = uint32_t(mAttackGroups.size());
    // A group takes at least its task, two counts and its id words.
    if (!a.Count("mAttackGroups-Size", count, kzvcpMaxAttackGroups, 42 + 8 + 7)) return;
    if (a.IsReading()) {
        // Everything is read into locals first, so a failed read leaves the present queue, times
        // and modes as they were.
        std::deque<std::unique_ptr<ZVCPAttackGroup>> groups;
        {
            // The inner scope ends the hold as soon as the groups are read.
            HeldIDs held(mPlayer);
            for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
                groups.push_back(std::make_unique<ZVCPAttackGroup>(*this));
                groups.back()->Visit(a, major, minor);
            }
        }
        uint32_t saved = 0, flagShip = 0, prune = 0;
        a.U32("mSavedWord", saved);
        a.U32("mNextFlagShipCheckTime", flagShip);
        a.U32("mNextPruneTime", prune);
        std::map<uint32_t, uint32_t> modes;
        // A record without modes leaves this map empty, which also clears the old modes below.
        if (HoldsModes(major, minor)) VisitModes(a, modes);
        if (a.Failed()) return;
        // The old groups go only now that the read has succeeded, and before the new ones take
        // their place.
        DiscardAllGroups();
        mAttackGroups = std::move(groups);
        mSavedWord = saved;
        mNextFlagShipCheckTime = flagShip;
        mNextPruneTime = prune;
        mSubGroupModes = std::move(modes);
        return;
    }
    // Writes in the order the branch above reads: groups, the three words, then modes. A field
    // added to one side must be added at the same place in the other.
    for (const auto& group : mAttackGroups) group->Visit(a, major, minor);
    a.U32("mSavedWord", mSavedWord);
    a.U32("mNextFlagShipCheckTime", mNextFlagShipCheckTime);
    a.U32("mNextPruneTime", mNextPruneTime);
    if (HoldsModes(major, minor)) VisitModes(a, mSubGroupModes);
}

long ZVCPAttackCommander::Relink()
{
    // Stops at the first group that reports a nonzero result and hands it on; the groups behind it
    // are then not relinked.
    for (const auto& group : mAttackGroups)
        if (const long r = group->Relink(); r != 0) return r;
    return 0;
}

void ZVCPAttackCommander::GetChecksum(ESChecksum& checksum)
{
    // Sums the same fields as a save of the current version. The order of the queue counts too, so
    // two machines must rotate their groups alike to agree.
    ZVArchive summer = ZVArchive::Summer(checksum);
    Visit(summer, kzvSaveVersionMajor, kzvSaveVersionMinor);
}

void ZVCPAttackCommander::WriteOutOfSynchDump(std::FILE* out)
{
    // Dumps the same walk as the checksum, so a differing sum can be traced to a field.
    ZVCPDumpFields(out, [this](ZVArchive& a) { Visit(a, kzvSaveVersionMajor, kzvSaveVersionMinor); });
}
