/*
 * Queues, starts and picks technologies for a computer player, with one waiting list per epoch.
 * RequestResearch admits an id to its list, ordering a producer where none is owned; Update later
 * walks the lists up to the current epoch and hands ids to TryStartResearch until one is settled.
 * AttemptRandomResearch feeds the same lists on a timer that Update keeps, so its pick starts in a
 * later Update at the earliest. The epoch copied from the player's technology tree bounds the
 * walk, and requests for later epochs wait until Update sees the tree advance. Lists, timer, epoch
 * and flags are saved, summed and dumped together.
 */
#include "halvenmoor/ai/strategy/ZVCPResearchManager.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// The id EnablingNode looks up for an unknown class; AttemptRandomResearch does not request it.
constexpr int32_t kNoNode = 100000;
constexpr int32_t kMaxClassId = 2048;
constexpr uint32_t kDefineCitizen = 0;
constexpr uint32_t kDefineTownCenter = 4;
constexpr uint32_t kDefineSettlement = 5;
// A technology that is never worth researching by itself.
constexpr int32_t kNeverResearched = 2027;
constexpr int32_t kKindAdvance = kzvTechKindAdvance;
constexpr int32_t kKindPlain = 0;
constexpr int32_t kKindAbility = 5;
constexpr int32_t kKindCounted = kzvTechKindCounted;
constexpr int32_t kSubKindB = 51;
// Where the player has several producers of one class, only a unit in one of these two states is
// offered the request.
constexpr int32_t kStateIdle = 5000;
constexpr int32_t kStateReady = 12008;
// An exclusive bound: ReplaceDroppedResearch works for civilisation numbers 1 to 11.
constexpr int32_t kCivilisations = 12;

const ZVUnitClass* ClassOf(int32_t type)
{
    // Ids from 1 to kMaxClassId inclusive reach the class table. Anything else gives null, which
    // leaves 0 free to mean "no class" in RequestResearch.
    return type > 0 && type <= kMaxClassId ? ZVGetUnitClass(type) : nullptr;
}

// Flag 0 marks items that make a unit. IsUsefulTech and the random pick refuse them, and
// VisitRecord drops them from loaded lists.
bool MakesUnit(const ZVTechTreeNode& node) { return node.Data().HasFlag(0); }

} // namespace

ZVCPResearchManager::ZVCPResearchManager(ZVComputerPlayer& player) : mPlayer(player) {}

ZVCPResearchManager::~ZVCPResearchManager() = default;

int32_t ZVCPResearchManager::EpochOf(int32_t id)
{
    // Ids 0 to 13 are their own epoch; others carry it in the thousands, counted from 1. So 2027
    // gives 2 - 1 = 1 and 14999 gives 13, while 500 gives -1 and 15000 gives 14, both outside the
    // lists.
    const int32_t e = id >= 0 && id <= 13 ? id : id / 1000 - 1;
    return e >= 0 && e < int32_t(kEpochLists) ? e : -1;
}

ZVTechTree* ZVCPResearchManager::Tree() const { return mPlayer.GetTechTree(); }

const ZVTechTreeNode* ZVCPResearchManager::NodeOf(int32_t id) const
{
    const ZVTechTree* tree = Tree();
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(id) : nullptr;
    // A node without data counts as missing, so callers need only one null check before they use
    // Data().
    return node != nullptr && node->mData != nullptr ? node : nullptr;
}

uint32_t ZVCPResearchManager::CitizenType() const
{
    // A negative class id becomes 0, so the unsigned result cannot turn into a huge class number.
    return uint32_t(std::max(0, mPlayer.GetCivSpecificUnitClassID(kDefineCitizen)));
}

const ZVTechTreeNode* ZVCPResearchManager::EnablingNode(int32_t unitClass) const
{
    const ZVUnitClass* c = ClassOf(unitClass);
    return NodeOf(c != nullptr ? c->mTechNodeId : kNoNode);
}

void ZVCPResearchManager::OrderProducer(int32_t unitClass)
{
    const ZVUnitClass* c = ClassOf(unitClass);
    // An unknown class, 0 included, orders nothing. TryStartResearch relies on this when an
    // enabling node names no unit class.
    if (c == nullptr) return;
    if (c->IsBuilding())
        mPlayer.GetBuildManager().RequestBuilding(uint32_t(unitClass), false, false);
    else
        mPlayer.GetUnitManager().RequestUnits(uint32_t(unitClass), 1, 0, 0);
}

bool ZVCPResearchManager::IsRequested(int32_t id) const
{
    // Looks only in the id's own epoch list, the one RequestResearch files it in. RequestResearch
    // does not look for duplicates itself, so a caller that wants an id listed once has to ask
    // here first.
    const int32_t e = EpochOf(id);
    if (e < 0) return false;
    const auto& list = mResearchRequests[size_t(e)];
    return std::find(list.begin(), list.end(), id) != list.end();
}

// ---------------------------------------------------------------------------
// Timing

void ZVCPResearchManager::SetNextRandomResearchTime(uint32_t time)
{
    const ZVCPParameters& p = mPlayer.GetParameters();
    // The modifiers are percentages and apply to levels 0 and 2; other levels keep the plain
    // frequency. With a frequency of 90 and an easy modifier of 150, the wait is 1.5 * 90 = 135
    // seconds, which adds 135000 to the time.
    const float m = p.mDifficultyLevel == 0   ? float(p.mRandomResearchLevelOfDifficultyEasyModifier) * 0.01f
                    : p.mDifficultyLevel == 2 ? float(p.mRandomResearchLevelOfDifficultyHardModifier) * 0.01f
                                              : 1.0f;
    const float seconds = m * float(p.mRandomResearchFrequency);
    const double rounded = std::floor(double(seconds) + 0.5);
    // The clamp keeps 1000 * n within a signed 32-bit value: 2147483 * 1000 = 2147483000. An
    // infinite or undefined result becomes no wait at all.
    const int32_t n = std::isfinite(rounded) ? int32_t(std::clamp(rounded, -2147483.0, 2147483.0)) : 0;
    mNextRandomTime = time + uint32_t(1000 * n);
}

void ZVCPResearchManager::Update(uint32_t time)
{
    // The first update only sets the timer, so a random pick is not due at once merely because the
    // stored time starts at 0.
    if (mInitializationDone == 0) {
        SetNextRandomResearchTime(time);
        mInitializationDone = 1;
    }
    const ZVTechTree* tree = Tree();
    // The epoch is brought up to date before the lists are walked, so requests for an epoch just
    // reached can start in this same update.
    if (tree != nullptr && tree->mCurrentEpoch != mCurrentEpoch) {
        mCurrentEpoch = tree->mCurrentEpoch;
        RebuildCurrentEpochTechs();
    }
    // Before a tree has been seen the epoch is -1, which makes the loop below run zero times.
    const int32_t last = std::min(mCurrentEpoch, int32_t(kEpochLists) - 1);
    bool settled = false;
    for (int32_t e = 0; e <= last && !settled; ++e) {
        auto& list = mResearchRequests[size_t(e)];
        // Walked by index with the size read afresh, because a failed start can still call out to
        // other managers. Earlier epochs come first, and within a list the order is that of the
        // requests.
        for (size_t i = 0; i < list.size(); ++i) {
            const int32_t id = list[i];
            if (TryStartResearch(id)) {
                // The start may have changed the lists; the request goes by value.
                auto& now = mResearchRequests[size_t(e)];
                auto at = std::find(now.begin(), now.end(), id);
                // One entry is removed even if the id is listed twice. The walk then ends, so at
                // most one request is settled per update.
                if (at != now.end()) now.erase(at);
                settled = true;
                break;
            }
        }
    }
    // The timer is set anew even when the attempt picked nothing, so a blocked attempt waits a
    // full interval before the next.
    if (mNextRandomTime < time) {
        AttemptRandomResearch();
        SetNextRandomResearchTime(time);
    }
}

bool ZVCPResearchManager::HasRequestsBeyondCurrentEpoch() const
{
    // With the epoch still at -1 every list counts as beyond it; at epoch 13 no list is left and
    // the answer is false.
    for (int32_t e = std::max(0, mCurrentEpoch + 1); e < int32_t(kEpochLists); ++e)
        if (!mResearchRequests[size_t(e)].empty()) return true;
    return false;
}

int32_t ZVCPResearchManager::GetWaitingEpochAdvance() const
{
    // The player's epoch, also before the first update has caught up.
    const ZVTechTree* tree = Tree();
    const int32_t last = std::min(tree != nullptr ? tree->mCurrentEpoch : mCurrentEpoch, int32_t(kEpochLists) - 1);
    for (int32_t e = 0; e <= last; ++e)
        for (int32_t id : mResearchRequests[size_t(e)]) {
            const ZVTechTreeNode* node = NodeOf(id);
            if (node != nullptr && node->mData != nullptr && node->Data().mKind == kKindAdvance) return id;
        }
    return 0;
}

void ZVCPResearchManager::OnEpochAdvanced(int32_t epoch)
{
    // The accepted range matches the epoch lists, 0 to kEpochLists - 1.
    if (epoch < 0 || epoch > 13) return;
    if (mPeers.mAbandonEpochAdvance) mPeers.mAbandonEpochAdvance();
}

// ---------------------------------------------------------------------------
// Choices

bool ZVCPResearchManager::IsUsefulTech(int32_t id) const
{
    const ZVTechTreeNode* node = NodeOf(id);
    if (node == nullptr) return false;
    const ZVTechTreeNodeData& d = node->Data();
    if (d.mID < 1 || MakesUnit(*node) || d.mID == kNeverResearched) return false;
    // Epoch advances are useful whoever offers them, so this test has to come before the one on
    // offering classes.
    if (d.mKind == kKindAdvance) return true;
    const uint32_t citizen = CitizenType();
    for (int32_t p : d.mOfferingClasses) {
        // One offering class is enough, provided that it is not the citizen and that its own
        // enabling technology is not an epoch advance. A technology offered only by classes that
        // come with an epoch advance is therefore refused.
        const ZVTechTreeNode* enabling = EnablingNode(p);
        if (enabling != nullptr && enabling->Data().mKind != kKindAdvance && uint32_t(p) != citizen) return true;
    }
    return false;
}

void ZVCPResearchManager::RebuildCurrentEpochTechs()
{
    mCurrentEpochTechs.clear();
    const ZVTechTree* tree = Tree();
    if (tree == nullptr) return;
    for (int32_t e = std::min(mCurrentEpoch, int32_t(kEpochLists) - 1); e >= 0; --e)
        tree->GetEpochNodes(e, mCurrentEpochTechs);
    mCurrentEpochTechs.erase(std::remove_if(mCurrentEpochTechs.begin(), mCurrentEpochTechs.end(),
                                            [this](int32_t id) {
                                                const ZVTechTreeNode* node = NodeOf(id);
                                                // The order of the two tests matters: IsUsefulTech
                                                // is false for a missing node, so the node is read
                                                // only when it exists.
                                                return !IsUsefulTech(id) || node->mResearched != 0;
                                            }),
                             mCurrentEpochTechs.end());
}

// Files a useful technology in its epoch's list. One that is not an epoch advance needs a
// producer: if the player owns none, the first suitable offering class is ordered, and if none is
// suitable the request is dropped without a word to the caller.
void ZVCPResearchManager::RequestResearch(int32_t id)
{
    if (!IsUsefulTech(id)) return;
    const int32_t e = EpochOf(id);
    if (e < 0) return;
    const ZVTechTreeNode& node = *NodeOf(id);
    const ZVTechTreeNodeData& d = node.Data();
    if (d.mKind != kKindAdvance) {
        const ZVCPUnitManager& census = mPlayer.GetUnitManager();
        const bool produced = std::any_of(d.mOfferingClasses.begin(), d.mOfferingClasses.end(),
                                          [&](int32_t p) { return p > 0 && census.GetUnitCount(uint32_t(p)) > 0; });
        if (!produced) {
            const int32_t skipA = mPlayer.GetCivSpecificUnitClassID(kDefineSettlement);
            const int32_t skipB = mPlayer.GetCivSpecificUnitClassID(kDefineTownCenter);
            int32_t chosen = 0;
            for (int32_t p : d.mOfferingClasses) {
                // Settlements and town centers are not ordered merely to research something, and a
                // class whose enabling technology is not available yet could not be ordered now.
                if (p == skipA || p == skipB || ClassOf(p) == nullptr) continue;
                const ZVTechTreeNode* enabling = EnablingNode(p);
                if (enabling == nullptr || !enabling->IsAvailable()) continue;
                chosen = p;
                break;
            }
            if (chosen == 0) return;
            OrderProducer(chosen);
        }
    }
    auto& list = mResearchRequests[size_t(e)];
    // Advances go to the front, so Update tries them before the other requests of that epoch and
    // GetWaitingEpochAdvance meets the newest one first.
    if (d.mKind == kKindAdvance)
        list.insert(list.begin(), id);
    else
        list.push_back(id);
}

// Offers the item to the producer classes in order and returns true once a unit has queued it or a
// building request has taken its place. False leaves the request in its list for the next update,
// though a missing producer may have been ordered on the way.
bool ZVCPResearchManager::TryStartResearch(int32_t id)
{
    const ZVTechTreeNode* node = NodeOf(id);
    if (node == nullptr || !node->IsAvailable()) return false;
    const ZVTechTreeNodeData& d = node->Data();
    const bool advance = d.mKind == kKindAdvance;
    // A copy, since the town center is added for epoch advances and the technology's own data must
    // stay unchanged.
    std::vector<int32_t> producers = d.mOfferingClasses;
    if (advance) producers.push_back(mPlayer.GetCivSpecificUnitClassID(kDefineTownCenter));
    const uint32_t citizen = CitizenType();
    const ZVCPUnitManager& census = mPlayer.GetUnitManager();
    // Queued means taken: a producer that cannot pay for the item now
    // leaves the request waiting.
    const auto queueAt = [&](ZVComplexUnit& unit) {
        const size_t before = unit.mProductionQueue.size();
        unit.QueueProductionItem(id, advance, true);
        return unit.mProductionQueue.size() > before;
    };
    for (int32_t p : producers) {
        const ZVTechTreeNode* enabling = EnablingNode(p);
        if (enabling == nullptr) continue;
        // The units searched are those of the class named by the enabling technology, which need
        // not be the offering class p itself.
        const int32_t b = enabling->Data().mUnitClass;
        if (uint32_t(b) != citizen) {
            const ZVCPUnitList* group = b > 0 ? census.GetUnits(uint32_t(b)) : nullptr;
            // A sole producer is asked whatever its state, as long as it is finished. Among
            // several, only the first finished one in an idle or ready state is asked; if its
            // queue does not grow, the search moves on to the next producer class.
            if (group != nullptr && group->size() == 1) {
                ZVComplexUnit& unit = *group->front();
                if (unit.mConstructionComplete != 0 && queueAt(unit)) return true;
            } else if (group != nullptr && group->size() > 1) {
                for (ZVComplexUnit* unit : *group) {
                    const int32_t state = unit->GetStateCode();
                    if ((state == kStateIdle || state == kStateReady) && unit->mConstructionComplete != 0) {
                        if (queueAt(*unit)) return true;
                        break;
                    }
                }
            } else if (!advance) {
                // Reached when the player has no unit of this class. An unfinished one keeps its
                // group from being empty, so no second is ordered while it is being built.
                OrderProducer(b);
            } else if (mPeers.mAbandonEpochAdvance) {
                // An epoch advance does not order its missing producer; the advance is given up
                // through the peer instead. The loop still goes on to the remaining classes, the
                // town center last.
                mPeers.mAbandonEpochAdvance();
            }
        } else if (MakesUnit(*node)) {
            mPlayer.GetBuildManager().RequestBuilding(uint32_t(std::max(0, d.mUnitClass)), false, false);
            return true;
        }
    }
    return false;
}

// Picks at most one technology and passes it to RequestResearch. Nothing happens while spending is
// not allowed or while either peer reports that requirements are being met, which keeps resources
// for those goals.
void ZVCPResearchManager::AttemptRandomResearch()
{
    if (mCanSpendForRandomTechResearch == 0) return;
    if (mPeers.mMeetingResourceRequirements && mPeers.mMeetingResourceRequirements()) return;
    if (mPeers.mMeetingSOLRequirements && mPeers.mMeetingSOLRequirements()) return;
    const ZVTechTree* tree = Tree();
    if (tree == nullptr) return;
    std::vector<int32_t> candidates;
    for (int32_t e = std::min(mCurrentEpoch, int32_t(kEpochLists) - 1); e >= 0; --e) tree->GetEpochNodes(e, candidates);
    // Plain items, counted items of the one subkind and of the others; each
    // with its preferred part (a producer the player has).
    std::array<std::vector<int32_t>, 3> lists, preferred;
    const ZVCPUnitManager& census = mPlayer.GetUnitManager();
    for (int32_t id : candidates) {
        const ZVTechTreeNode* node = NodeOf(id);
        if (node == nullptr) continue;
        const ZVTechTreeNodeData& d = node->Data();
        // Only the first offering class is considered as the producer, both for the usability test
        // and for the preferred lists.
        const int32_t producer = d.mOfferingClasses.empty() ? 0 : d.mOfferingClasses.front();
        if (producer == 0 || MakesUnit(*node)) continue;
        if (!mPlayer.CanUseTechNode(id, producer, 1, false, 3, false, true, nullptr, nullptr)) continue;
        if (mPlayer.IsTechBeingResearched(id) || IsRequested(id)) continue;
        // 3 means no list: kinds other than plain and counted, such as abilities, are not picked
        // at random.
        size_t list = 3;
        if (d.mKind == kKindPlain)
            list = 0;
        else if (d.mKind == kKindCounted)
            list = d.mSubKind == kSubKindB ? 1 : 2;
        if (list == 3) continue;
        lists[list].push_back(id);
        if (producer > 0 && census.GetUnitCount(uint32_t(producer)) > 0) preferred[list].push_back(id);
    }
    // The player's posture orders the lists; a player without one takes the
    // plain items first.
    static const size_t kOrder[3] = {0, 1, 2};
    for (size_t list : kOrder) {
        // The list order outranks ownership of a producer. If list 0 holds two items without an
        // owned producer and list 1 holds one with it, the pick still comes from list 0.
        const std::vector<int32_t>& from = !preferred[list].empty() ? preferred[list] : lists[list];
        if (from.empty()) continue;
        const int32_t pick = ZVGetComputerPlayerServices().RandomBetween(0, int32_t(from.size()) - 1);
        // The clamp keeps the index inside the list whatever the random service returns.
        const int32_t id = from[size_t(std::clamp(pick, 0, int32_t(from.size()) - 1))];
        if (id != kNoNode) RequestResearch(id);
        // The first list with entries ends the attempt, even if RequestResearch turns the pick
        // down.
        return;
    }
}

// Asks whether the technology could be used if its price were no obstacle. The player's resources
// are raised for the test and lowered again before returning, so nothing may return between the
// two loops. The sum handed back in total is of the costs before AdjustCost.
bool ZVCPResearchManager::CanResearchIgnoringCost(const ZVTechTreeNode& node, int32_t& total)
{
    const int32_t citizen = int32_t(CitizenType());
    std::array<int32_t, 7> lent{};
    total = 0;
    for (int32_t r = 2; r <= 6; ++r) {
        const int32_t cost = node.GetCost(r, citizen, 1.0f);
        // The adjusted amounts are kept by resource number, 2 to 6, so that exactly what was added
        // is taken back.
        lent[size_t(r)] = mPlayer.AdjustCost(cost);
        total += cost;
        mPlayer.SetResource(r, mPlayer.GetResource(r) + lent[size_t(r)]);
    }
    const ZVTechTreeNodeData& d = node.Data();
    const int32_t producer = d.mOfferingClasses.empty() ? 0 : d.mOfferingClasses.front();
    const bool can = mPlayer.CanUseTechNode(d.mID, producer, 1, true, 3, false, true, nullptr, nullptr);
    for (int32_t r = 2; r <= 6; ++r) mPlayer.SetResource(r, mPlayer.GetResource(r) - lent[size_t(r)]);
    return can;
}

void ZVCPResearchManager::Reset()
{
    RebuildCurrentEpochTechs();
    int32_t removed = 0;
    const int32_t last = std::min(mCurrentEpoch, int32_t(kEpochLists) - 1);
    for (int32_t e = 0; e <= last; ++e) {
        auto& list = mResearchRequests[size_t(e)];
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](int32_t id) {
                                      const ZVTechTreeNode* node = NodeOf(id);
                                      int32_t total = 0;
                                      if (node == nullptr || !node->Data().HasFlag(1) || !node->Data().HasFlag(0))
                                          return false;
                                      if (CanResearchIgnoringCost(*node, total)) return false;
                                      ++removed;
                                      return true;
                                  }),
                   list.end());
    }
    if (removed > 0) ReplaceDroppedResearch();
}

// Requests a chain of linked technologies from the current epoch's nodes for the player's
// civilisation. One is drawn at level 1, then at most one at each of levels 2, 4, 8 and 16, each
// having the latest pick among its prerequisites.
void ZVCPResearchManager::ReplaceDroppedResearch()
{
    ZVTechTree* tree = Tree();
    if (tree == nullptr || tree->mCurrentEpoch < 0 || tree->mCurrentEpoch >= kzvttidEpochAll) return;
    const int32_t k = tree->mCivilisation;
    if (k < 1 || k >= kCivilisations) return;
    std::map<int32_t, std::vector<int32_t>> levels;
    for (const ZVTechTreeNode* node : tree->GetEpoch(tree->mCurrentEpoch).mCivilisationNodes[size_t(k)]) {
        if (node == nullptr || node->mData == nullptr || !node->Data().HasFlag(1) || node->mResearched != 0) continue;
        const int32_t kind = node->Data().mKind;
        if (kind != kKindPlain && kind != kKindAbility && kind != kKindCounted) continue;
        const auto& civ = node->Data().mCivPositions;
        // Positions are stored from index 0 for civilisation 1. A technology without an entry for
        // this civilisation gets level 0, which the chain does not visit.
        const int32_t level = size_t(k) <= civ.size() ? civ[size_t(k) - 1].second : 0;
        levels[level].push_back(node->GetID());
    }
    const ZVCPServices& services = ZVGetComputerPlayerServices();
    std::vector<int32_t> collected;
    int32_t previous = 0;
    // Needs a non-empty list, since an empty one would give an upper bound of -1; both callers
    // check first.
    const auto pick = [&](const std::vector<int32_t>& ids) {
        const int32_t j = services.RandomBetween(0, int32_t(ids.size()) - 1);
        previous = ids[size_t(std::clamp(j, 0, int32_t(ids.size()) - 1))];
        collected.push_back(previous);
    };
    if (!levels[1].empty()) pick(levels[1]);
    for (int32_t level : {2, 4, 8, 16}) {
        std::vector<int32_t>& ids = levels[level];
        ids.erase(std::remove_if(ids.begin(), ids.end(),
                                 [&](int32_t id) {
                                     const ZVTechTreeNode* node = NodeOf(id);
                                     const auto& pre = node->Data().mPrerequisites;
                                     // Without a level 1 pick, previous is 0 and every later level
                                     // empties. A level without a match leaves previous as it was:
                                     // after 3101 at level 1 and nothing fitting at level 2, a
                                     // level 4 item that requires 3101 still continues the chain.
                                     return previous == 0 || (pre[0] != previous && pre[1] != previous);
                                 }),
                  ids.end());
        if (!ids.empty()) pick(ids);
    }
    // Requested only once the chain is complete, in chain order, so a prerequisite is filed before
    // the technology that needs it.
    for (int32_t id : collected) RequestResearch(id);
}

// ---------------------------------------------------------------------------
// Saved state

void ZVCPResearchManager::Clear()
{
    mCurrentEpochTechs.clear();
    for (auto& list : mResearchRequests) list.clear();
    mNextRandomTime = 0;
    // With -1 the next update sees a different epoch in the tree and rebuilds the technology list;
    // clearing the initialization flag makes it set the timer too. Spending on random research
    // stays off until it is allowed again.
    mCurrentEpoch = -1;
    mInitializationDone = 0;
    mCanSpendForRandomTechResearch = 0;
}

// One routine both writes and reads, so the order of the calls is the layout of the record. The
// player's tree must be in place before a read, because without it every loaded id is dropped.
void ZVCPResearchManager::VisitRecord(ZVArchive& a)
{
    // A loaded id stays only when the player's tree holds it and it makes
    // no unit.
    const auto keep = [this](int32_t id) {
        const ZVTechTreeNode* node = NodeOf(id);
        return node != nullptr && !MakesUnit(*node);
    };
    const auto visitList = [&](std::vector<int32_t>& ids, const char* size, const char* name) {
        uint32_t count = uint32_t(ids.size());
        if (!a.Count(size, count, kMaxSavedIds, 4)) return false;
        // The list is sized first and then filled in place. Unwanted ids are erased only after all
        // have been read, so dropping one does not shift the reading of the rest.
        if (a.IsReading()) ids.assign(count, 0);
        for (int32_t& id : ids) a.I32(name, id);
        if (a.IsReading())
            ids.erase(std::remove_if(ids.begin(), ids.end(), [&](int32_t id) { return !keep(id); }), ids.end());
        return !a.Failed();
    };
    if (!visitList(mCurrentEpochTechs, "CurrentEpochTechs-Size", "CurrentEpochTechs")) return;
    for (auto& list : mResearchRequests)
        if (!visitList(list, "mResearchRequests-Size", "mResearchRequests")) return;
    a.U32("NextRandomTime", mNextRandomTime);
    a.I32("CurrentEpoch", mCurrentEpoch);
    a.Bool("CanSpendForRandomTechResearch", mCanSpendForRandomTechResearch);
    a.Bool("InitializationDone", mInitializationDone);
    // A loaded epoch may be -1, not yet known, or 0 to 13; any other value fails the load.
    if (a.IsReading() && (mCurrentEpoch < -1 || mCurrentEpoch > 13)) a.Fail();
}

uint32_t ZVCPResearchManager::GetChecksum() const
{
    // Unsigned sums wrap, and the order of the ids does not affect them. After Clear the result is
    // 4294967295, from the epoch of -1 alone.
    uint32_t sum = 0;
    for (int32_t id : mCurrentEpochTechs) sum += uint32_t(id);
    for (const auto& list : mResearchRequests)
        for (int32_t id : list) sum += uint32_t(id);
    sum += mCanSpendForRandomTechResearch == 1 ? 1u : 0u;
    sum += mInitializationDone == 1 ? 1u : 0u;
    return sum + uint32_t(mCurrentEpoch) + mNextRandomTime;
}

void ZVCPResearchManager::WriteOutOfSynchDump(std::FILE* out) const
{
    if (out == nullptr) return;
    for (size_t i = 0; i < mCurrentEpochTechs.size(); ++i)
        std::fprintf(out, "OUT OF SYNCH DUMP: CurrentEpochTechs Loop %d:        %d\n", int(i), mCurrentEpochTechs[i]);
    for (size_t e = 0; e < kEpochLists; ++e)
        for (size_t i = 0; i < mResearchRequests[e].size(); ++i)
            std::fprintf(out, "OUT OF SYNCH DUMP: CurrentEpochTechs Loop %d Inner Loop %d:        %d\n", int(e), int(i),
                         mResearchRequests[e][i]);
    // Printed as a signed number, so times above 2147483647 appear negative.
    std::fprintf(out, "OUT OF SYNCH DUMP: NextRandomTime:        %d\n", int32_t(mNextRandomTime));
    std::fprintf(out, "OUT OF SYNCH DUMP: CurrentEpoch:        %d\n", mCurrentEpoch);
    std::fprintf(out, "OUT OF SYNCH DUMP: InitializationDone:        %d\n", mInitializationDone == 1 ? 1 : 0);
    std::fprintf(out, "OUT OF SYNCH DUMP: CanSpendForRandomTechResearch:        %d\n",
                 mCanSpendForRandomTechResearch == 1 ? 1 : 0);
}
