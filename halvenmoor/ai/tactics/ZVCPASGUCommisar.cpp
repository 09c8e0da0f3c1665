/*
 * Adds one skill to the sub-group member's step machine: an attacking commisar now and then picks
 * an ally and casts calamity 43 on it. While it attacks, Think tests condition 201, and that test
 * itself runs the search, stores the ally as the partner and sets the time of the next search;
 * SetAction(203) then casts on the stored partner. Condition 202 ends the inspiring step, after
 * which the commisar searches for targets again. States and codes not handled here go to the base
 * class.
 */
#include "halvenmoor/ai/tactics/ZVCPASGUCommisar.h"

#include <functional>
#include <map>
#include <vector>

#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsHelpers.h"
#include "halvenmoor/calamities/ZVCCAreaOfEffect.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"

using zvcpsg::Draw;
using zvcpsg::DrawBetween;

namespace {

// Action codes, the values mAction holds. The codes given to TestCondition are numbered
// separately: condition 201 leads to action 203, while condition 303 leads to action 303.
constexpr uint32_t kIdle = 0, kFollowPartner = 101, kInspire = 203, kAttack = 300, kDeploy = 303, kOffMap = 700,
                   kSearchTargets = 800, kAvoidContagion = 901, kEvadeAttackers = 905;
constexpr int32_t kMoveState = 8000;
// The node sub-kind of a power that starts a calamity; its item value is
// the calamity's id.
constexpr int32_t kCalamityNodeSubKind = 41;
// The commisar keeps a found ally this often, unless it is itself hurt
// down to its share.
constexpr float kDropAllyChance = 0.15f;
constexpr float kHurtShare = 0.45f;

bool IsAlive(const ZVCPAttackSubGroupUnit* member)
{
    return member != nullptr && member->GetUnit() != nullptr && member->GetUnit()->mHitPoints >= 1;
}

// The calamity id the unit's owner's node starts (0 for none).
uint32_t NodeCalamity(const ZVComplexUnit& unit, int32_t nodeID)
{
    // An owner that is no ZVPlayer, a missing tree, node or node data, another sub-kind or a
    // negative item value all give 0, which can never match kzvcpInspireCalamity.
    auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner());
    ZVTechTree* tree = owner != nullptr ? owner->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(nodeID) : nullptr;
    if (node == nullptr || node->mData == nullptr || node->Data().mSubKind != kCalamityNodeSubKind ||
        node->Data().mItemValue < 0)
        return 0;
    return uint32_t(node->Data().mItemValue);
}

} // namespace

ZVCPASGUCommisar::ZVCPASGUCommisar(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup)
    : ZVCPAttackSubGroupUnit(unit, subGroup)
{
    mBehaviourKind = kzvcpBehaviourCommisar;
}

void ZVCPASGUCommisar::SetAction(uint32_t code, uint32_t now)
{
    if (code == kIdle) {
        SetPartner(nullptr);
        // With 0 here the next test of condition 201 searches at once, since no time lies before
        // it.
        mAllyCheckTime = 0;
        ZVCPAttackSubGroupUnit::SetAction(code, now);
        return;
    }
    // The base's SetAction is not called for this code. The action stays 203 even when CastOnAlly
    // gives no order; with no cast goal running, condition 202 then holds and the next Think moves
    // on to searching for targets.
    if (code == kInspire) {
        mAction = code;
        CastOnAlly();
        return;
    }
    ZVCPAttackSubGroupUnit::SetAction(code, now);
}

bool ZVCPASGUCommisar::TestCondition(int32_t code, uint32_t now)
{
    // Asking this changes state: it may set or drop the partner and moves the next search time.
    // Ask it only where a yes is followed by the cast.
    if (code == 201) return IsTimeToSeekAlly(now);
    if (code == 202) {
        const ZVComplexUnit* unit = GetUnit();
        const ZVUnitGoal* goal = unit != nullptr ? unit->GetCurrentGoal() : nullptr;
        return !(IsAlive(GetPartner()) && goal != nullptr && goal->GetType() == kzvGoalCastCalamity);
    }
    return ZVCPAttackSubGroupUnit::TestCondition(code, now);
}

bool ZVCPASGUCommisar::FindAllyToInspire()
{
    const auto* power = dynamic_cast<const ZVCCOneTimeAreaOfEffect*>(
        ZVCalamityManager::GetSingleton().GetCalamityClass(kzvcpInspireCalamity));
    const int32_t set = power != nullptr ? power->GetAreaEffectID() : -1;
    // A set of 0 or more implies that power is not null, which the radius below relies on. Without
    // a usable set nobody can be scored, so only a living partner counts as found.
    if (set < 0 || gUnitSetManager.GetUnitSet(uint32_t(set)) == nullptr) return IsAlive(GetPartner());
    // A living partner is kept without being scored again, even if it has healed or left the fight
    // since.
    if (IsAlive(GetPartner())) return true;
    ZVComplexUnit* own = GetUnit();
    ZVCPAttackSubGroup* s = GetSubGroup();
    if (own == nullptr || s == nullptr) return false;
    const ZVPlayer* player = s->GetPlayer();
    const long r = long(power->GetAreaRadius());
    // Friends in the fight: alive, in view, of the sub-group's player or
    // one at peace with it, and at an attack.
    const auto fighting = [&](const ZVComplexUnit& u) {
        // Only the commisar itself is left out, so a candidate that is attacking is counted among
        // its own fighting friends.
        if (&u == own || u.mHitPoints <= 0 || u.mScenarioHidden != 0) return false;
        const RTSPlayer* owner = u.GetOwner();
        if (owner == nullptr || player == nullptr) return false;
        if (owner != player && player->GetStance(owner->GetPlayerNumber()) != 0) return false;
        const ZVUnitGoal* goal = u.GetCurrentGoal();
        return goal != nullptr && goal->GetType() == kzvGoalAttackUnit;
    };
    // Best first; equal scores keep the member met first.
    std::multimap<float, ZVCPAttackSubGroupUnit*, std::greater<float>> rated;
    const std::vector<ZVCPAttackSubGroupUnit*>& members = s->GetMembers();
    // The walk runs from the last member to the first, so on equal scores the later member wins.
    for (size_t i = members.size(); i-- > 0;) {
        ZVCPAttackSubGroupUnit* m = members[i];
        const ZVComplexUnit* a = m != nullptr ? m->GetUnit() : nullptr;
        if (m == this || a == nullptr || a->GetTileX() == krtsNoTile || a->mHitPoints < 1 || a->GetClass() == nullptr ||
            !ZVIsUnitInUnitSet(uint32_t(a->GetClass()->mId), uint32_t(set)))
            continue;
        U2DRectangle<long> square;
        square.left = a->GetTileX() - r;
        square.right = a->GetTileX() + r;
        square.bottom = a->GetTileY() - r;
        square.top = a->GetTileY() + r;
        std::vector<ZVComplexUnit*> friends;
        const uint32_t count = ZVCPGatherUnitsInRectangle(square, friends, fighting, true);
        const int32_t most = a->GetMaxHitPoints();
        const float share = most > 0 ? float(a->mHitPoints) / float(most) : 1.0f;
        // A member at 40 % of its hit points with 3 fighters around scores 2 * 0.6 + 3 = 4.2 and
        // passes 3.6. An unhurt one needs 4 fighters, and with a single fighter the score stays
        // below 3 however bad the wounds.
        const float score = 2.0f * (1.0f - share) + float(count);
        if (score > 0.0f) rated.emplace(score, m);
    }
    if (rated.empty() || rated.begin()->first < kzvcpInspireThreshold) return false;
    SetPartner(rated.begin()->second);
    return true;
}

bool ZVCPASGUCommisar::IsTimeToSeekAlly(uint32_t now)
{
    if (now < mAllyCheckTime) return false;
    if (FindAllyToInspire()) {
        const float r = Draw();
        // An ally held from an earlier search goes through this draw too, so a partner can be
        // dropped at a later search.
        if (r >= kDropAllyChance || IsWoundedUnderAttack(kHurtShare)) {
            mAllyCheckTime = now + uint32_t(DrawBetween(30000, 180000));
            return true;
        }
        // Without this the next search would return the same partner instead of scoring the
        // members afresh.
        SetPartner(nullptr);
    }
    mAllyCheckTime = now + uint32_t(DrawBetween(15000, 70000));
    return false;
}

void ZVCPASGUCommisar::CastOnAlly()
{
    ZVComplexUnit* unit = GetUnit();
    ZVCPAttackSubGroup* s = GetSubGroup();
    ZVCPAttackSubGroupUnit* partner = GetPartner();
    ZVComplexUnit* ally = partner != nullptr ? partner->GetUnit() : nullptr;
    if (unit == nullptr || s == nullptr || ally == nullptr || unit->GetClass() == nullptr) return;
    const ZVUnitClass& c = *unit->GetClass();
    int32_t node = 0;
    bool found = false;
    // The loop stops at the first match from the end with node still holding that id. The goal is
    // given the node's id, not the calamity's.
    for (size_t i = c.GetNumberOfTechTreeNodeIDs(); i-- > 0 && !found;) {
        node = c.GetTechTreeNodeID(i);
        found = NodeCalamity(*unit, node) == kzvcpInspireCalamity;
    }
    if (!found) return;
    auto* goal = new ZVUGCastCalamity(unit, ally, ally->GetTileX(), ally->GetTileY(), uint32_t(node), true, 0);
    // A refused goal still belongs to this method and has to be deleted here.
    if (!s->GiveGoal(unit, goal, 0, kMoveState)) {
        delete goal;
        return;
    }
    s->RecountStats();
}

void ZVCPASGUCommisar::Think(uint32_t now)
{
    const auto C = [&](int32_t code) { return TestCondition(code, now); };
    const auto S = [&](uint32_t code) { SetAction(code, now); };
    // Written directly, not through SetAction, so this step leaves the partner and the search time
    // alone. The switch then passes state 700 to the base.
    if (GetUnit() != nullptr && GetUnit()->GetTileX() == krtsNoTile) mAction = kOffMap;
    switch (mAction) {
    case kInspire:
        if (!C(3)) S(kIdle);
        else if (C(202)) S(kSearchTargets);
        break;
    case kAttack:
        // The first condition that holds decides. 201 stands near the end, so the search and its
        // draw run only when neither danger, a lost target nor deploying comes first.
        if (!C(3)) S(kIdle);
        else if (C(105)) S(kFollowPartner);
        else if (C(904)) S(kEvadeAttackers);
        else if (!C(1)) S(kSearchTargets);
        else if (C(6)) S(kSearchTargets);
        else if (C(902)) S(kAvoidContagion);
        else if (C(303)) S(kDeploy);
        else if (C(201)) S(kInspire);
        else if (C(5) || C(6)) S(kAttack);
        break;
    // Returning here keeps the delay below from overwriting the think time the base leaves.
    default: ZVCPAttackSubGroupUnit::Think(now); return;
    }
    mNextThinkTime = now + 1000;
}

void ZVCPASGUCommisar::VisitKindRecordAt(ZVArchive& a, uint32_t major, uint32_t minor)
{
    ZVCPAttackSubGroupUnit::VisitKindRecordAt(a, major, minor);
    // A 2.57 save has no such field, and the time keeps the value it had, 0 in a new member; a
    // 2.58 or 3.0 save has it. It follows the base's record, and that order is part of the save
    // format.
    if (major > 2 || minor >= kzvcpCommisarRecordMinor) a.U32("mAllyCheckTime", mAllyCheckTime);
}
