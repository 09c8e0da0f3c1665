// How the combat manager's members reach the attack commander: the defence
// commander's sub-group reads and writes, the attack decisions' and threat
// responses' new groups, and the selection of a task group's units.

#include <algorithm>
#include <cmath>

#include "halvenmoor/ai/strategy/ZVAIFunctionObjects.h"
#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPDefenseCommander.h"
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"
#include "halvenmoor/ai/strategy/ZVCPResourceManager.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPUnitSelector.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Sub-group states the responses read.
constexpr int32_t kStateTransported = 2006;
constexpr int32_t kStateAttacking = 3000;
constexpr int32_t kStateAttackingOnTheWay = 3004;
// The task code of a threat response.
constexpr int32_t kResponseTaskCode = 10;
// The defensive mode the responses leave out.
constexpr uint32_t kExcludedMode = 2;
// A continent of this kind is no place to send responders to.
constexpr uint8_t kUnreachableContinentKind = 5;
constexpr int32_t kWonderNodeKind = 4;

int32_t LiveMembers(const ZVCPAttackSubGroup& s)
{
    int32_t n = 0;
    for (const ZVCPAttackSubGroupUnit* m : s.GetMembers())
        if (m != nullptr && m->GetUnit() != nullptr && m->GetUnit()->mHitPoints > 0) ++n;
    return n;
}

double Distance2(const U2DPoint<long>& a, const U2DPoint<long>& b)
{
    const double dx = double(a.x - b.x), dy = double(a.y - b.y);
    return dx * dx + dy * dy;
}

// The sub-group's position as its query gives it, leaving what the query
// caches as it was: a read (as the defence commander's after a load) must
// not change the sub-group, or a loaded game would drift from the unbroken
// one.
U2DPoint<long> PositionOf(ZVCPAttackSubGroup& s)
{
    const U2DRectangle<long> bounds = s.mBounds;
    const U2DPoint<long> cached = s.mCachedPosition;
    const uint32_t expiry = s.mPositionExpiry;
    U2DPoint<long> out(0, 0);
    s.GetPosition(out, true, false);
    s.mBounds = bounds;
    s.mCachedPosition = cached;
    s.mPositionExpiry = expiry;
    return out;
}

// What the defence commander reads of a sub-group. A sub-group waiting for
// its personnel request covers the population the request covers (the units
// it wants, delivered or not), one without a request its living units'.
ZVCPDefenseSubGroup Describe(ZVCPAttackSubGroup& s, const ZVCPAttackCommander& commander,
                             const ZVCPPersonnel& personnel)
{
    ZVCPDefenseSubGroup out;
    out.mID = s.mSerial;
    out.mKind = s.mKindCode;
    out.mMode = commander.GetSubGroupMode(s.mSerial);
    out.mTaskSubCode = uint32_t(s.mTask.mSubCode);
    out.mTaskFlag = s.mTask.mFlag;
    for (const ZVCPAttackSubGroupUnit* m : s.GetMembers()) {
        const ZVComplexUnit* unit = m != nullptr ? m->GetUnit() : nullptr;
        if (unit == nullptr || unit->mHitPoints <= 0) continue;
        ++out.mUnitCount;
        if (const ZVUnitClass* c = unit->GetClass()) {
            out.mCostValue += ZVCPIClassFacts::CostValue(*c);
            // The player's own record of the class (its upgrades) gives the
            // population, as it does for an open request's class.
            const ZVUnitClassUpgrade* stats = unit->GetStats();
            out.mPopulation += stats != nullptr ? std::max(0, stats->mPopulation) : c->GetPopulation();
        }
    }
    if (s.GetUnitRequestID() != kzvcpNoID)
        if (const ZVCPPersonnelRequest* request = personnel.FindRequest(s.GetUnitRequestID()))
            out.mPopulation = int32_t(request->GetPopulationCost());
    if (out.mUnitCount > 0) out.mPosition = PositionOf(s);
    out.mContinentID = uint16_t(s.GetMostCommonContinent());
    out.mOrderCode = uint32_t(s.mMode);
    out.mLocation = s.mTask.mLocation.mPoint;
    return out;
}

// Whether the sub-group may answer a threat, by the four flags.
bool PassesResponderFilter(const ZVCPAttackSubGroup& s, uint32_t mode, bool coastal, bool land, bool sea, bool air)
{
    const int32_t units = LiveMembers(s);
    const bool busy = units == 0 || s.mMode == kStateTransported || mode == kExcludedMode ||
                      (s.mTask.mFlag != 0 && s.mTask.mSubCode == 3);
    if (busy) {
        if (s.mTask.mSubCode != 3 || units == 0 || mode == kExcludedMode) return false;
        const ZVComplexUnit* target = s.mTask.GetTargetUnit();
        const ZVPlayer* owner = target != nullptr ? dynamic_cast<const ZVPlayer*>(target->GetOwner()) : nullptr;
        ZVTechTree* tree = owner != nullptr ? const_cast<ZVPlayer*>(owner)->GetTechTree() : nullptr;
        const ZVTechTreeNode* node =
            tree != nullptr && target->GetClass() != nullptr ? tree->GetNode(target->GetClass()->mTechNodeId) : nullptr;
        if (node != nullptr && node->mData != nullptr && node->Data().mKind == kWonderNodeKind) return false;
    }
    switch (s.mKindCode) {
    case kzvcpSubGroupLand: return land;
    case kzvcpSubGroupSea:
    case kzvcpSubGroupSubmarine: return coastal && sea;
    case kzvcpSubGroupAir: return air;
    case kzvcpSubGroupHelicopter: return land || air;
    case kzvcpSubGroupSeaTransport:
    case kzvcpSubGroupAirTransport: return false;
    default: return true;
    }
}

// The sub-groups by squared distance from their position to the point,
// nearest first; equal distances keep their order.
void SortByDistance(std::vector<ZVCPAttackSubGroup*>& list, const U2DPoint<long>& at)
{
    std::vector<std::pair<double, ZVCPAttackSubGroup*>> keyed;
    keyed.reserve(list.size());
    for (ZVCPAttackSubGroup* s : list) keyed.emplace_back(Distance2(PositionOf(*s), at), s);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) list[i] = keyed[i].second;
}

} // namespace

int32_t ZVCPCombatManager::ChooseResponders(const ZVCPAGTask& task, int32_t cap, bool land, bool air, bool sea,
                                            bool& moreWanted)
{
    ZVCPAttackCommander& commander = *mAttackCommander;
    std::vector<ZVCPAttackSubGroup*> all;
    commander.CollectTaskSubGroups(all);
    // Those already responding, and whether they stay below the cap.
    std::vector<ZVCPAttackSubGroup*> responding;
    for (ZVCPAttackSubGroup* s : all)
        if (LiveMembers(*s) > 0 && s->mMode != kStateTransported && s->mTask.mCode == kResponseTaskCode)
            responding.push_back(s);
    int32_t sum = 0;
    for (auto it = responding.rbegin(); it != responding.rend() && sum < cap; ++it) sum += LiveMembers(**it);
    moreWanted = responding.empty() || sum < cap;

    const U2DPoint<long>& at = task.mLocation.mPoint;
    const ZVAIContinent* continent = gAIContinentManager.GetContinentAt(at.x, at.y);
    std::vector<ZVCPAttackSubGroup*> chosen;
    if (continent == nullptr || continent->GetContinentKind() == kUnreachableContinentKind) {
        moreWanted = false;
        SortByDistance(responding, at);
        for (ZVCPAttackSubGroup* s : responding) {
            s->mTask.SetTargetUnit(nullptr);
            const int32_t units = LiveMembers(*s);
            if (units == 0 || Distance2(PositionOf(*s), at) < 300.0) {
                chosen.push_back(s);
                break;
            }
        }
    } else {
        moreWanted = true;
        const RTSMap* map = gWorld.GetMap();
        const RTSTile* tile = map != nullptr && at.x >= 0 && at.y >= 0 ? map->GetTileAt(at) : nullptr;
        const bool coastal = tile != nullptr && (tile->GetTerrainKind() == 1 || tile->GetTerrainKind() == 10);
        std::vector<ZVCPAttackSubGroup*> candidates;
        for (ZVCPAttackSubGroup* s : all)
            if (PassesResponderFilter(*s, commander.GetSubGroupMode(s->mSerial), coastal, land, sea, air))
                candidates.push_back(s);
        SortByDistance(candidates, at);
        for (ZVCPAttackSubGroup* s : candidates) {
            chosen.push_back(s);
            if (s->mMode != kStateAttacking && s->mMode != kStateAttackingOnTheWay) break;
        }
    }
    if (chosen.empty()) return -1;
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) (*it)->StartTask(task);
    return chosen.front()->mKindCode;
}

void ZVCPCombatManager::WireAttackCommander()
{
    ZVCPAttackCommander* commander = mAttackCommander.get();
    // A task group's units: the selector's choice of existing units (the
    // classes it would train go with the sub-groups' own requests).
    commander->GetPeers().mSelectUnits = [this](ZVCPUnitSelectionGroup& selection) {
        mUnitSelector->SelectUnits(selection);
    };
    // The record's spare byte is the improvement flag: nothing sets it, so
    // attacks buy no improvements unless a saved game carries it set.
    commander->GetPeers().mImprovementsAllowed = [this] { return mRecord.mReservedByte != 0; };
    commander->GetPeers().mRequestUnits = [this](const std::vector<uint32_t>& classIDs,
                                                 const std::vector<uint32_t>& unitIDs, uint16_t continentID) {
        ZVCPPersonnelRequest* r = mPersonnel->MakeRequest(classIDs, unitIDs, continentID);
        const uint32_t id = r->mRequestID;
        r->Dereference();
        return id;
    };
    // What the selector reads of the personnel and the commander.
    ZVCPUnitSelectorPeers& selector = mUnitSelector->GetPeers();
    selector.mIdlePersonnel = [this](std::vector<ZVComplexUnit*>& out) {
        for (const auto& [classID, entry] : mPersonnel->GetPool())
            if (entry.mUnit != nullptr) out.push_back(entry.mUnit);
    };
    selector.mDefendingGroupUnits = [commander](const std::function<bool(const ZVComplexUnit&)>& accept,
                                                std::vector<ZVComplexUnit*>& out) {
        std::vector<ZVCPAttackSubGroup*> list;
        commander->CollectTaskSubGroups(list);
        for (const ZVCPAttackSubGroup* s : list)
            for (const ZVCPAttackSubGroupUnit* m : s->GetMembers()) {
                ZVComplexUnit* unit = m != nullptr ? m->GetUnit() : nullptr;
                if (unit != nullptr && unit->mHitPoints > 0 && accept(*unit)) out.push_back(unit);
            }
    };
    // The class a civilisation uses for a define (its special units): the
    // group's own class, else (unless only that is asked) the first class
    // of the group's unit set; 0 without either.
    selector.mCivSpecificClass = [](int32_t define, int32_t civilization, bool groupOnly) -> int32_t {
        int32_t unitSet = 0, fixedClass = -1;
        if (define < 0 || !gPlayerServices.CivDefine(uint32_t(define), civilization, unitSet, fixedClass)) return 0;
        if (fixedClass > 0) return fixedClass;
        if (groupOnly || unitSet <= 0) return 0;
        const std::vector<int32_t> members = gPlayerServices.UnitSetMembers(unitSet);
        return members.empty() ? 0 : members.front();
    };
    // The class that fills the rest of a force passes the favourite-units
    // screen's test for its domain: a fighter (no seer, which has no
    // weapon), not kept out by the domain's set.
    selector.mFavoriteScreen = [](const ZVUnitClass& c, int32_t domainFlag) {
        return ZVCPUSFavoriteUnitsScreen::IsStandardClass(c, domainFlag);
    };
    selector.mSubGroupOfUnit = [commander](const ZVComplexUnit& unit, ZVCPSubGroupFacts& out) {
        const ZVCPAttackSubGroup* s = commander->FindSubGroupOfUnit(&unit);
        if (s == nullptr) return false;
        out.mState = s->mMode;
        out.mRole = int32_t(commander->GetSubGroupMode(s->mSerial));
        out.mHomeRegion = s->GetGroup() != nullptr ? s->GetGroup()->mHomeRegion : 0;
        return true;
    };

    ZVCPCombatPeers& combat = mPeers;
    combat.mCreateAttackGroup = [commander](const ZVCPAGTask& task, const ZVCPCombatStrategy& strategy,
                                            int32_t requestKind) {
        if (strategy.mRequirements.empty())
            commander->CreateAttackGroup(task, requestKind);
        else
            commander->CreateAttackGroup(task, strategy, {});
    };
    combat.mChooseResponders = [this](const ZVCPAGTask& task, int32_t cap, bool land, bool air, bool sea,
                                      bool& moreWanted) {
        return ChooseResponders(task, cap, land, air, sea, moreWanted);
    };
    // Where the player started and what its economy still needs, from its
    // build and resource managers.
    combat.mStartingPosition = [this] {
        const ZVCPBuildManager& builds = mPlayer.GetBuildManager();
        if (!builds.HasStartingPosition()) return U2DPoint<long>(krtsNoTile, krtsNoTile);
        const ZVCPSite p = builds.GetStartingPosition();
        return U2DPoint<long>(p.mX, p.mY);
    };
    combat.mResourceNeed = [this](int32_t type) {
        if (type < 2 || type > 6) return 0.0f;
        return float(mPlayer.GetCivilizationManager().GetResourceManager().GetNeed(type));
    };
    combat.mReleaseUnitTargets = [commander](uint32_t unitID) { commander->ReleaseUnitTargets(unitID); };
    combat.mReleaseAreaTargets = [commander](uint32_t regionID) { commander->ReleaseAreaTargets(regionID); };
    combat.mRunOneShot = [this](uint32_t, uint32_t powerID) {
        const ZVCPPowerOrders& orders = ZVGetComputerPlayerPowerOrders();
        return orders.mRunOneShot ? orders.mRunOneShot(mPlayer, powerID) : false;
    };

    ZVCPDefensePeers& defense = mDefenseCommander->GetPeers();
    defense.mListTaskSubGroups = [this, commander](std::vector<ZVCPDefenseSubGroup>& out) {
        std::vector<ZVCPAttackSubGroup*> list;
        commander->CollectTaskSubGroups(list);
        for (ZVCPAttackSubGroup* s : list) out.push_back(Describe(*s, *commander, *mPersonnel));
    };
    defense.mFindSubGroup = [this, commander](uint32_t id, ZVCPDefenseSubGroup& out) {
        ZVCPAttackSubGroup* s = commander->FindSubGroupByID(id);
        if (s == nullptr) return false;
        out = Describe(*s, *commander, *mPersonnel);
        return true;
    };
    defense.mSetSubGroupMode = [commander](uint32_t id, uint32_t mode) { commander->SetSubGroupMode(id, mode); };
    defense.mSetSubGroupTask = [commander](uint32_t id, uint32_t subCode, uint8_t flag) {
        if (ZVCPAttackSubGroup* s = commander->FindSubGroupByID(id)) {
            s->mTask.mSubCode = int32_t(subCode);
            s->mTask.mFlag = flag;
        }
    };
    defense.mSetSubGroupLocation = [commander](uint32_t id, const ZVCPILocation& location) {
        if (ZVCPAttackSubGroup* s = commander->FindSubGroupByID(id)) {
            s->mTask.mLocation = location;
            s->mTask.mSubCode = 2;
        }
    };
    defense.mMoveSubGroup = [commander](uint32_t id, const ZVCPILocation& location) {
        if (ZVCPAttackSubGroup* s = commander->FindSubGroupByID(id)) s->SetStagingLocation(location);
    };
    auto serials = [](const ZVCPAttackGroup* group) {
        std::vector<uint32_t> ids;
        if (group != nullptr)
            for (const ZVCPAttackSubGroup* s : group->GetSubGroups()) ids.push_back(s->mSerial);
        return ids;
    };
    defense.mCreateAttackGroup = [commander, serials](const ZVCPAGTask& task, int32_t requestKind) {
        return serials(commander->CreateAttackGroup(task, requestKind));
    };
    defense.mCreateAttackGroupWithStrategy = [commander, serials](const ZVCPAGTask& task,
                                                                  const ZVCPCombatStrategy& strategy) {
        return serials(commander->CreateAttackGroup(task, strategy, {}));
    };
}
