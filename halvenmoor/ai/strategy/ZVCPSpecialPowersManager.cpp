/*
 * Decides when a computer player spends its one-time powers. RefreshAnalyzers brings two lists of
 * analyzers into line with the player's items and its granted weather power, building them with
 * CreateAnalyzer through the two replaceable function pointers. Update refreshes first and then
 * runs the due analyzers of the counted list; UsePower answers a request by scoring both lists and
 * executing the best of each. A use made that way starts cooldowns in SetCooldowns, and these hold
 * back later uses. Visit writes and reads this state, and OnLoaded has to follow a read, because
 * package names are not in the record.
 */
#include "halvenmoor/ai/strategy/ZVCPSpecialPowersManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVArchive.h"

// Both pointers are tested for null before they are called. While either one is null,
// CreateAnalyzer returns nothing and no new analyzer appears.
ZVCPOneTimeAnalyzerFactory gZVCPOneTimeAnalyzerFactory = &ZVCPCreateOneTimeObjectAnalyzer;
ZVCPOneTimeKindOfNode gZVCPOneTimeKindOfNode = &ZVCPOneTimeKindOfCalamityNode;

uint32_t ZVCPCalamityOfNode(ZVComputerPlayer& player, int32_t nodeID)
{
    const ZVTechTree* tree = player.GetTechTree();
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(nodeID) : nullptr;
    // Zero and negative item values both end as 0, the id that stands for no calamity. The test
    // has to come before the cast: -1 would otherwise turn into 4294967295 and pass for an id.
    if (node == nullptr || node->mData == nullptr || node->Data().mItemValue <= 0) return 0;
    return uint32_t(node->Data().mItemValue);
}

int32_t ZVCPOneTimeKindOfCalamityNode(ZVComputerPlayer& player, int32_t nodeID)
{
    // An improvement for one unit class is worn as a medal by a class of
    // the player's own.
    constexpr int32_t kClassImprovementSubKind = 51, kMedalKind = 38;
    const ZVTechTree* tree = player.GetTechTree();
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(nodeID) : nullptr;
    // Tested before the calamity lookup because the sub-kind alone decides: such a node gives kind
    // 38 whatever its item value is, even 0.
    if (node != nullptr && node->mData != nullptr && node->Data().mSubKind == kClassImprovementSubKind)
        return kMedalKind;
    const uint32_t calamity = ZVCPCalamityOfNode(player, nodeID);
    const ZVCalamityClass* c = calamity != 0 ? ZVCalamityManager::GetSingleton().GetCalamityClass(calamity) : nullptr;
    return c != nullptr ? c->mKind : -1;
}

namespace {

uint32_t Now() { return ZVGetComputerPlayerServices().GameTime(); }
int32_t Between(int32_t lo, int32_t hi) { return ZVGetComputerPlayerServices().RandomBetween(lo, hi); }

int32_t CivilizationOf(ZVComputerPlayer& player)
{
    const ZVTechTree* tree = player.GetTechTree();
    // Without a tree the result is 0, so the shorter wait that SetCooldowns gives civilisation 3
    // does not apply.
    return tree != nullptr ? tree->mCivilisation : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// The kind table

std::array<ZVCPOneTimeKindEntry, kzvcpOneTimeKinds>& ZVCPOneTimeKindTable::Entries()
{
    // A local static is built at the first call, so the table can be used whatever the order of
    // static initialisation. All computer players in the program share it.
    static std::array<ZVCPOneTimeKindEntry, kzvcpOneTimeKinds> entries{};
    return entries;
}

void ZVCPOneTimeKindTable::RaiseMinimumDifficulties()
{
    static bool raised = false;
    if (raised) return;
    raised = true;
    // With 3 as the minimum, CreateAnalyzer refuses these kinds at slider 2 and makes them at
    // slider 3. The other kinds keep the default minimum of 0. Because of the flag above, an entry
    // changed later is not overwritten when another manager is constructed.
    for (int32_t kind : {4, 6, 12, 22, 33, 34, 36, 37}) Entries()[size_t(kind)].mMinimumDifficulty = 3;
}

void ZVCPSPMPowersTrackingPackage::RefreshName(ZVComputerPlayer& player)
{
    const ZVTechTree* tree = player.GetTechTree();
    // A node that the tree knows leaves the name as it is; the names below are used when the id
    // leads nowhere, as the default id 100000 does unless the tree has such a node.
    if (tree != nullptr && tree->GetNode(int32_t(mNodeID)) != nullptr) return;
    switch (mSpecializationType) {
    case 0: mName = UWideString("FlamingArrows"); break;
    case 13: mName = UWideString("Bundeswere"); break;
    case 19: mName = UWideString("V2MissileBase"); break;
    case 28: mName = UWideString("Banzai"); break;
    case 45: mName = UWideString("PowderKegs"); break;
    case 1027: mName = UWideString("ParatrooperBombers"); break;
    default:
        // An unlisted type still gets a distinct name: the default type 10001 gives
        // "ZVPCivilizationSpecializationType of 10001". OnLoaded sorts by these names.
        mName = UWideString(("ZVPCivilizationSpecializationType of " + std::to_string(mSpecializationType)).c_str());
        break;
    }
}

// ---------------------------------------------------------------------------
// The manager

ZVCPSpecialPowersManager::ZVCPSpecialPowersManager(ZVComputerPlayer& player) : mPlayer(player)
{
    ZVCPOneTimeKindTable::RaiseMinimumDifficulties();
}

uint32_t ZVCPSpecialPowersManager::GetKindReadyTime(int32_t kind) const
{
    auto it = mKindReadyTimes.find(kind);
    // A kind without an entry reports 0, so it passes the strict comparisons with the current time
    // as soon as the clock is above 0.
    return it != mKindReadyTimes.end() ? it->second : 0;
}

void ZVCPSpecialPowersManager::DropCount(int32_t nodeID)
{
    auto it = mAnalyzerCounts.find(nodeID);
    if (it != mAnalyzerCounts.end()) --it->second;
}

std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase> ZVCPSpecialPowersManager::CreateAnalyzer(int32_t nodeID)
{
    const ZVTechTree* tree = mPlayer.GetTechTree();
    if (tree == nullptr || tree->GetNode(nodeID) == nullptr || gZVCPOneTimeKindOfNode == nullptr) return nullptr;
    const int32_t kind = gZVCPOneTimeKindOfNode(mPlayer, nodeID);
    // The kind indexes a table of 43 entries, so -1 (no kind) and values from 43 up have to be
    // turned away before the lookup.
    if (kind < 0 || kind >= kzvcpOneTimeKinds) return nullptr;
    const ZVCPOneTimeKindEntry& entry = ZVCPOneTimeKindTable::Entries()[size_t(kind)];
    if (uint32_t(mPlayer.GetParameters().mDifficultySlider) < entry.mMinimumDifficulty) return nullptr;
    if (gZVCPOneTimeAnalyzerFactory == nullptr) return nullptr;
    // The factory sets the kind's difficulty parameters and stands an empty
    // analyzer in for one the slider does not allow.
    std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase> analyzer =
        gZVCPOneTimeAnalyzerFactory(mPlayer, kind, uint32_t(nodeID), ZVCPCalamityOfNode(mPlayer, nodeID));
    if (!analyzer) return nullptr;
    // The first analysis: a draw in both cases, and the only one.
    const bool deepMining = kind == 41;
    // Kind 41 waits between 11000 and 220000 before its first analysis; the other kinds draw from
    // 0 to 0 and are due at once. The draw comes after all the refusals, so an item that yields no
    // analyzer takes nothing from the random sequence.
    analyzer->mNextAnalysisTime = Now() + uint32_t(Between(deepMining ? 11000 : 0, deepMining ? 220000 : 0));
    return analyzer;
}

void ZVCPSpecialPowersManager::RefreshAnalyzers()
{
    // 1. One analyzer per use and one more (at most 64 an item).
    const std::vector<ZVPOneTimeUseTech> items = mPlayer.mCountedItems;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        // The first sight of an item creates its count at 0. The reference stays valid throughout
        // the loop body, since std::map does not move its elements.
        int32_t& c = mAnalyzerCounts[it->mTechID];
        // Capped at 63, so that with the one extra an item reaches 64 analyzers at most: 100 uses
        // give a count of 63.
        const int32_t count = int32_t(std::min<uint32_t>(it->mCount, uint32_t(kMaxAnalyzersPerItem - 1)));
        if (c <= count + 1) {
            // Fills up to count + 1. With 2 uses and no analyzer yet, k runs over 0, 1 and 2 and
            // leaves c at 3; the next refresh starts at k = 3 and makes none. A refused creation
            // does not raise c, but k still advances, so the loop ends and the item is tried again
            // at the next refresh.
            for (int32_t k = c; k <= count && c < kMaxAnalyzersPerItem; ++k)
                if (std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase> a = CreateAnalyzer(it->mTechID)) {
                    mCounted.push_back(std::move(a));
                    ++c;
                }
        } else {
            while (c > count) {
                auto found = std::find_if(mCounted.begin(), mCounted.end(),
                                          [&](const auto& a) { return int32_t(a->mNodeID) == it->mTechID; });
                // With no matching analyzer left, c could not fall any further and the loop would
                // not end.
                if (found == mCounted.end()) break;
                mCounted.erase(found);
                --c;
            }
        }
    }
    // 2. Items the player no longer holds.
    for (size_t i = mCounted.size(); i-- > 0;) {
        // Walking from the back keeps the indices still to be visited valid after an erase.
        if (mPlayer.HasCountedItem(int32_t(mCounted[i]->mNodeID))) continue;
        // The node id is read from the analyzer itself, so the count has to drop before the erase
        // destroys it.
        DropCount(int32_t(mCounted[i]->mNodeID));
        mCounted.erase(mCounted.begin() + std::ptrdiff_t(i));
    }
    // 3. The granted weather power.
    if (mMeteorologyGranted == nullptr || !mMeteorologyGranted(mPlayer)) {
        // An unset callback counts as not granted. Entries of other kinds in this list are left
        // alone.
        for (size_t i = mGranted.size(); i-- > 0;)
            if (mGranted[i]->mKind == kGrantedKind) mGranted.erase(mGranted.begin() + std::ptrdiff_t(i));
        return;
    }
    // One analyzer of this kind is enough. Granted analyzers are not entered in mAnalyzerCounts,
    // so the list itself has to be searched.
    if (std::any_of(mGranted.begin(), mGranted.end(), [](const auto& a) { return a->mKind == kGrantedKind; })) return;
    const ZVUnitClass* citizen = ZVGetUnitClass(mPlayer.GetCivSpecificUnitClassID(0));
    ZVTechTree* tree = mPlayer.GetTechTree();
    if (citizen == nullptr || tree == nullptr || gZVCPOneTimeKindOfNode == nullptr) return;
    // Takes the last available command of the kind that yields an analyzer; a refused creation
    // lets the search go on towards the front.
    for (auto id = citizen->mCommandItemIds.rbegin(); id != citizen->mCommandItemIds.rend(); ++id) {
        const ZVTechTreeNode* node = tree->GetNode(*id);
        if (node == nullptr || !node->IsAvailable() || gZVCPOneTimeKindOfNode(mPlayer, *id) != kGrantedKind) continue;
        if (std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase> a = CreateAnalyzer(*id)) {
            mGranted.push_back(std::move(a));
            return;
        }
    }
}

void ZVCPSpecialPowersManager::Update(uint32_t now)
{
    // Has to run first, so that analyzers of items the player has lost are gone before the loop
    // runs them, and new ones can take part in this same update.
    RefreshAnalyzers();
    for (size_t i = mCounted.size(); i-- > 0;) {
        ZVCPOneTimeObjectAnalyzerBase& a = *mCounted[i];
        // Both comparisons are strict: a kind ready at 5000 is passed over at 5000 and considered
        // at 5001. The times are read anew for each analyzer, so a cooldown set while one runs
        // already holds back the ones after it. With mWaitsForGlobalTimer at 0 only the time of
        // its kind matters.
        const bool considered =
            GetKindReadyTime(a.mKind) < now && (a.mWaitsForGlobalTimer == 0 || mGlobalNextPowerTime < now);
        if (!considered) continue;
        if (a.mNextAnalysisTime <= now) a.Update(now);
        // Tested even when no analysis was due. Lowering the count along with the removal lets the
        // next refresh make a replacement if the player still holds the item.
        if (a.IsUsedUp()) {
            DropCount(int32_t(a.mNodeID));
            mCounted.erase(mCounted.begin() + std::ptrdiff_t(i));
        }
    }
}

bool ZVCPSpecialPowersManager::UseFrom(std::vector<std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase>>& list, bool removeUsed,
                                       const ZVCPMilitaryAidPackage* target, uint32_t subGroup, int32_t kindFilter)
{
    const uint32_t now = Now();
    std::vector<ZVCPOneTimeObjectAnalyzerBase*> candidates;
    for (size_t i = list.size(); i-- > 0;) {
        ZVCPOneTimeObjectAnalyzerBase* a = list[i].get();
        // An accepted sub-group is enough, and the target is then not asked about. The global time
        // is not looked at here; it holds back the analyzers that Update runs.
        if ((kindFilter == 0 || kindFilter == a->mKind) && GetKindReadyTime(a->mKind) < now &&
            (a->AcceptsSubGroup(subGroup, now) || a->AcceptsTarget(target, now)))
            candidates.push_back(a);
    }
    std::multimap<float, ZVCPOneTimeObjectAnalyzerBase*, std::greater<float>> scored;
    // The candidates were gathered back to front, so walking them backwards restores the order of
    // the list. A multimap keeps equal keys in insertion order, so the earliest of the equal best
    // scores wins: scores 2, 5, 5 pick the second analyzer.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        const float score = (*it)->Score(target, subGroup, now);
        // A score of 0 takes the analyzer out of the contest. Whatever was scored gets its score
        // reset before the method ends, unless it is removed as used up.
        if (score == 0.0f)
            (*it)->ResetScore();
        else
            scored.emplace(score, *it);
    }
    if (scored.empty()) return false;
    ZVCPOneTimeObjectAnalyzerBase* best = scored.begin()->second;
    const bool result = best->Execute();
    // The cooldowns start even when Execute returned false, so a failed attempt delays the next
    // one too.
    SetCooldowns(best->mKind, 15000, 30000);
    for (auto it = std::next(scored.begin()); it != scored.end(); ++it) it->second->ResetScore();
    if (removeUsed && best->IsUsedUp()) {
        DropCount(int32_t(best->mNodeID));
        auto at = std::find_if(list.begin(), list.end(), [best](const auto& a) { return a.get() == best; });
        if (at != list.end()) {
            // The last analyzer moves into the gap, which spares shifting the others but changes
            // their order: A B C D without B becomes A D C. After pop_back the pointer best leads
            // nowhere and must not be read.
            if (&*at != &list.back()) std::swap(*at, list.back());
            list.pop_back();
        }
    } else {
        best->ResetScore();
    }
    return result;
}

bool ZVCPSpecialPowersManager::UsePower(const ZVCPMilitaryAidPackage* target, uint32_t subGroup, int32_t kindFilter)
{
    // Both lists are tried even when the first succeeds, so one call can use two powers. The kind
    // cooldown started by the counted list keeps the granted list from using the same kind in this
    // call. With false, a granted analyzer stays in its list after use.
    const bool counted = UseFrom(mCounted, true, target, subGroup, kindFilter);
    const bool granted = UseFrom(mGranted, false, target, subGroup, kindFilter);
    return counted || granted;
}

void ZVCPSpecialPowersManager::SetCooldowns(int32_t kind, int32_t low, int32_t high)
{
    const int32_t slider = mPlayer.GetParameters().mDifficultySlider;
    const int32_t d1 = ZVComputerPlayer::InterpolateDecreasing(slider, 90000, 15000, 0);
    const int32_t d2 = ZVComputerPlayer::InterpolateDecreasing(slider, 320000, 90000, 22000);
    // Taking the smaller value as the lower bound keeps the range in order whatever the slider
    // gives. This draw comes before the one for the kind below; swapping them would give both
    // waits other values from the same random sequence.
    int32_t r = Between(std::min(d1, d2), d2);
    // Civilisation 3 waits a quarter of the time, rounded up: 10001 becomes 2500.25 and then 2501.
    if (CivilizationOf(mPlayer) == 3) r = int32_t(std::ceil(float(r) * 0.25f));
    const uint32_t now = Now();
    mGlobalNextPowerTime = now + uint32_t(std::min(r, 320000));
    mKindReadyTimes[kind] = now + uint32_t(Between(low, high));
}

// ---------------------------------------------------------------------------
// Saved state

void ZVCPSpecialPowersManager::Visit(ZVArchive& a)
{
    // The same statements write and read, so their order is the layout of the record; a field
    // moved here no longer matches records already saved.
    const bool reading = a.IsReading();
    uint32_t count = uint32_t(mPackages.size());
    if (!a.Count("TrackingPackages-Size", count, kMaxSaved, 24)) return;
    if (reading) mPackages.assign(count, {});
    for (ZVCPSPMPowersTrackingPackage& p : mPackages) {
        a.U32("Package.NodeID", p.mNodeID);
        a.U32("Package.Type", p.mSpecializationType);
        a.U32("Package.FourthWord", p.mFourthWord);
        a.U32("Package.ThirdWord", p.mThirdWord);
        // The width of long differs between platforms, so the coordinates pass through 32-bit
        // values to keep the record the same size.
        int32_t x = int32_t(p.mLocation.x), y = int32_t(p.mLocation.y);
        a.I32("Package.x", x);
        a.I32("Package.y", y);
        p.mLocation = U2DPoint<long>(x, y);
    }
    a.U32("GlobalNextPowerTime", mGlobalNextPowerTime);
    // Appended: the cooldowns, the counts and the analyzers, so that a loaded
    // game makes and draws nothing its unbroken run would not.
    count = uint32_t(mKindReadyTimes.size());
    if (!a.Count("KindReadyTimes-Size", count, kzvcpOneTimeKinds, 8)) return;
    // The keys of a map are const. The copy with changeable keys lets one loop serve both writing
    // and reading.
    std::vector<std::pair<int32_t, uint32_t>> ready(mKindReadyTimes.begin(), mKindReadyTimes.end());
    if (reading) ready.assign(count, {0, 0});
    for (auto& [kind, time] : ready) {
        a.I32("KindReadyTimes.Kind", kind);
        a.U32("KindReadyTimes.Time", time);
        if (reading && (kind < 0 || kind >= kzvcpOneTimeKinds)) a.Fail();
    }
    count = uint32_t(mAnalyzerCounts.size());
    if (!a.Count("AnalyzerCounts-Size", count, kMaxSaved, 8)) return;
    std::vector<std::pair<int32_t, int32_t>> counts(mAnalyzerCounts.begin(), mAnalyzerCounts.end());
    if (reading) counts.assign(count, {0, 0});
    for (auto& [node, n] : counts) {
        a.I32("AnalyzerCounts.Node", node);
        a.I32("AnalyzerCounts.Count", n);
        if (reading && (n < 0 || n > kMaxAnalyzersPerItem)) a.Fail();
    }
    // The maps are replaced only after both lists have been read and checked, so a bad entry
    // leaves the old maps in place.
    if (a.Failed()) return;
    if (reading) {
        mKindReadyTimes = std::map<int32_t, uint32_t>(ready.begin(), ready.end());
        mAnalyzerCounts = std::map<int32_t, int32_t>(counts.begin(), counts.end());
    }
    for (auto* list : {&mCounted, &mGranted}) {
        count = uint32_t(list->size());
        if (!a.Count("Analyzers-Size", count, kMaxSaved, 8)) return;
        if (reading) list->clear();
        for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
            int32_t node = reading ? 0 : int32_t((*list)[i]->mNodeID);
            int32_t kind = reading ? 0 : (*list)[i]->mKind;
            a.I32("Analyzer.Node", node);
            a.I32("Analyzer.Kind", kind);
            if (reading) {
                // Made again as it was made (no draw): the record then gives
                // back what changed.
                if (a.Failed() || kind < 0 || kind >= kzvcpOneTimeKinds || gZVCPOneTimeAnalyzerFactory == nullptr) {
                    a.Fail();
                    return;
                }
                // CreateAnalyzer would also apply the slider test, and a refusal there would leave
                // the part of the record that follows without an analyzer to read it.
                std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase> made =
                    gZVCPOneTimeAnalyzerFactory(mPlayer, kind, uint32_t(node), ZVCPCalamityOfNode(mPlayer, node));
                if (!made) {
                    a.Fail();
                    return;
                }
                list->push_back(std::move(made));
            }
            ZVCPOneTimeObjectAnalyzerBase& an = *(*list)[i];
            an.Visit(a);
        }
    }
}

void ZVCPSpecialPowersManager::OnLoaded()
{
    // The names have to be renewed before the sort below, which compares them.
    for (auto it = mPackages.rbegin(); it != mPackages.rend(); ++it) it->RefreshName(mPlayer);
    std::stable_sort(mPackages.begin(), mPackages.end(), [](const auto& a, const auto& b) {
        return a.mName < b.mName;
    });
    // The analyzers came with the record: the next update refreshes them,
    // as it would have in the unbroken game (nothing is made or drawn here);
    // their units are found again.
    for (auto* list : {&mCounted, &mGranted})
        for (const auto& an : *list) an->RepairAfterLoad();
}

uint32_t ZVCPSpecialPowersManager::GetChecksum() const
{
    uint32_t sum = mGlobalNextPowerTime;
    for (const auto& [kind, time] : mKindReadyTimes) sum += uint32_t(kind) + time;
    // A count of 0 adds nothing, so an entry that has dropped to 0 sums the same as no entry. The
    // sums wrap around as unsigned numbers and do not depend on the order of the analyzers.
    for (const auto& [node, n] : mAnalyzerCounts) sum += uint32_t(node) * uint32_t(n);
    for (const auto* list : {&mCounted, &mGranted})
        for (const auto& a : *list)
            sum += a->mNodeID + uint32_t(a->mKind) + a->GetChecksum();
    for (const auto& p : mPackages) sum += p.mNodeID + p.mSpecializationType;
    return sum;
}

void ZVCPSpecialPowersManager::Dump(std::FILE* out) const
{
    if (out == nullptr) return;
    const char* p = "OUT OF SYNCH DUMP:  ";
    std::fprintf(out, "%sGlobalNextPowerTime: %u\n", p, mGlobalNextPowerTime);
    for (const auto& [kind, time] : mKindReadyTimes) std::fprintf(out, "%sKindReadyTime %d: %u\n", p, int(kind), time);
    for (const auto& [node, n] : mAnalyzerCounts) std::fprintf(out, "%sAnalyzerCount %d: %d\n", p, int(node), int(n));
    for (size_t i = 0; i < mCounted.size(); ++i)
        std::fprintf(out, "%sCountedAnalyzer %d: Node %d Kind %d Next %u\n", p, int(i), int(mCounted[i]->mNodeID),
                     int(mCounted[i]->mKind), mCounted[i]->mNextAnalysisTime);
    for (size_t i = 0; i < mGranted.size(); ++i)
        std::fprintf(out, "%sGrantedAnalyzer %d: Node %d Kind %d Next %u\n", p, int(i), int(mGranted[i]->mNodeID),
                     int(mGranted[i]->mKind), mGranted[i]->mNextAnalysisTime);
}
