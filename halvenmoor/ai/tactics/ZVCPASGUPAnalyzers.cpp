/*
 * Decides whether a spell-casting unit of a computer player should use one of its powers now, and
 * on which unit and tile. A factory turns a calamity id into an analyzer; ShouldEvaluate is the
 * cheap gate, then Evaluate draws a random base, scales it by the situation and picks an aim among
 * the sub-group's primary targets. Screens filter those targets, helpers rank them, and the
 * outcome stays in the analyzer as score, target id, tile and rejected mark. ShouldEvaluate has to
 * come before Evaluate, and Reset clears the former outcome. The analyzers read the sub-group's
 * targets, census, members and cast timers but change none of them.
 */
#include "halvenmoor/ai/tactics/ZVCPASGUPAnalyzers.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/strategy/ZVCPResourceCenter.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsHelpers.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/pathing/ZVAIChokePoint.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using zvcpsg::Draw;

// The node sub-kind of a power that starts a calamity; its item value is
// the calamity's id.
constexpr int32_t kCalamityNodeSubKind = 41;
constexpr int32_t kWonderNodeKind = 4;

// Target records and aims hold ids, not pointers, so a unit is looked up again at each use. Id 0,
// and a world object that is not a ZVComplexUnit, both come back as null, which is why the result
// is tested before it is used.
ZVComplexUnit* UnitOf(uint32_t id) { return id != 0 ? dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)) : nullptr; }

U2DPoint<long> TileOf(const ZVComplexUnit& u) { return U2DPoint<long>(u.GetTileX(), u.GetTileY()); }

// Squared is enough here, because the result is only compared with other squared distances when
// sorting by nearness.
long Dist2(const ZVComplexUnit& a, const ZVComplexUnit& b) { return zvcpsg::DistanceSquared(TileOf(a), TileOf(b)); }

// Returns a node only when it also carries data, so the callers may use Data() without a test of
// their own. Id 0, a missing unit, an owner that is not a ZVPlayer and an owner without a tech
// tree all give null.
const ZVTechTreeNode* NodeOf(const ZVComplexUnit* unit, uint32_t id)
{
    auto* owner = unit != nullptr ? dynamic_cast<ZVPlayer*>(unit->GetOwner()) : nullptr;
    ZVTechTree* tree = owner != nullptr ? owner->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = tree != nullptr && id != 0 ? tree->GetNode(int32_t(id)) : nullptr;
    return node != nullptr && node->mData != nullptr ? node : nullptr;
}

uint32_t NodeCalamity(const ZVComplexUnit* unit, uint32_t powerID)
{
    const ZVTechTreeNode* node = NodeOf(unit, powerID);
    // 0 stands for "no calamity". The negative test must come before the conversion to unsigned:
    // an item value of -1 would otherwise become the id 4294967295.
    if (node == nullptr || node->Data().mSubKind != kCalamityNodeSubKind || node->Data().mItemValue < 0) return 0;
    return uint32_t(node->Data().mItemValue);
}

bool HasClassFlag(const ZVComplexUnit& u, int flag) { return u.GetClass() != nullptr && u.GetClass()->mClassFlags.Test(flag); }

bool IsWonder(const ZVComplexUnit& u)
{
    // The kind is read from the node in the owner's tech tree, not from the class itself, so a
    // unit whose owner has no tree does not count as a wonder.
    const ZVUnitClass* c = u.GetClass();
    auto* owner = dynamic_cast<ZVPlayer*>(u.GetOwner());
    ZVTechTree* tree = owner != nullptr ? owner->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = c != nullptr && tree != nullptr ? tree->GetNode(c->mTechNodeId) : nullptr;
    return node != nullptr && node->mData != nullptr && node->Data().mKind == kWonderNodeKind;
}

// The centroid of the tiles (each mean summed as x / count in single
// precision, truncated), and the index of the tile nearest to it (ties to
// the lower index; the centroid's own tile when one stands on it).
size_t NearestToCentroid(const std::vector<U2DPoint<long>>& tiles)
{
    float sx = 0.0f, sy = 0.0f;
    // Worked example: tiles with x of 0, 1, 6 and 9 (y 0) give the centre (4, 0), on which no tile
    // stands. The squared distances are 16, 9, 4 and 25, so index 2 is returned.
    const float n = float(tiles.size());
    for (const U2DPoint<long>& t : tiles) {
        sx += float(t.x) / n;
        sy += float(t.y) / n;
    }
    const U2DPoint<long> c{long(sx), long(sy)};
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i] == c) return i;
    // The list must not be empty, or size() - 1 would wrap round. The search starts at the last
    // tile and walks down; because the comparison below is "not greater", a lower index at the
    // same distance replaces a higher one.
    size_t best = tiles.size() - 1;
    long bestD = zvcpsg::DistanceSquared(tiles[best], c);
    for (size_t i = tiles.size() - 1; i-- > 0;) {
        const long d = zvcpsg::DistanceSquared(tiles[i], c);
        if (d <= bestD) {
            best = i;
            bestD = d;
        }
    }
    return best;
}

int32_t DifficultyLevel(const ZVCPASGUProphet* caster)
{
    const ZVCPAttackSubGroup* s = caster != nullptr ? caster->GetSubGroup() : nullptr;
    // Without a sub-group or a player the level is 1, so ByDifficulty then gives its middle value.
    return s != nullptr && s->GetPlayer() != nullptr ? s->GetPlayer()->GetParameters().mDifficultyLevel : 1;
}

// A value for each of the three difficulty levels.
uint32_t ByDifficulty(const ZVCPASGUProphet* caster, uint32_t easy, uint32_t medium, uint32_t hard)
{
    const int32_t level = DifficultyLevel(caster);
    // Levels outside 0 to 2 are folded in: a negative one counts as easy, one above 2 as hard.
    return level <= 0 ? easy : level == 1 ? medium : hard;
}


size_t TargetCount(const ZVCPAttackSubGroup& s) { return s.mPrimaryTargets.size(); }
size_t UnitCount(const ZVCPAttackSubGroup& s) { return s.GetMembers().size(); }

bool Hurt(const ZVCPASGUProphet* caster, float fraction)
{
    return caster != nullptr && caster->IsWoundedUnderAttack(fraction);
}

// The rating of one target by the weights (the common shape of the
// per-target ratings).
float Rate(const ZVCPASGUProphet& caster, const ZVComplexUnit& u, int32_t neighbours, const ZVCPASGUPRatingTerms& t)
{
    const ZVUnitClass* c = u.GetClass();
    // A unit without a class rates 0, which RateScreened takes as "leave out". Otherwise the terms
    // simply add up, so a unit may collect several of them.
    if (c == nullptr) return 0.0f;
    float v = 0.0f;
    // Units keep no experience count yet: the experience term is 0.
    const uint32_t family = ZVCPIClassFacts::AIFamily(*c);
    if (family == 3) v += t.mFamily3;
    if (c->mKind == 21) v += t.mKind21;
    if (c->mClassFlags.Test(23)) v += t.mFlag23;
    // The statistics' family field is never set: it reads 0.
    if (family == 0) v += t.mStatsFamily;
    if (c->mClassFlags.Test(0)) v += t.mFlag0;
    if (c->IsBuilding()) v += t.mBuilding;
    if ((c->mMovementDomain & kzvDomainWater) != 0) v += t.mWaterBit;
    if (c->mClassFlags.Test(2) || c->mClassFlags.Test(3)) v += t.mFlag2Or3;
    if (neighbours > 0) v += t.mNeighbour * float(neighbours);
    if (const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(u.GetCurrentGoal())) {
        // The target is tested for null first; otherwise an attack order without a target would
        // equal a caster without a unit and earn the bonus.
        if (attack->GetTarget() != nullptr && attack->GetTarget() == caster.GetUnit()) v += t.mAttacksCaster;
        // No member carries a key-unit mark yet.
    }
    // Attack counts in proportion up to the divisor and is capped there. With the divisor 310 and
    // the weight 0.32 of the morale powers, an attack of 155 adds 0.16, while 310 and 620 both add
    // 0.32.
    v += std::min(u.GetAttack() / t.mStrengthDivisor, 1.0f) * t.mStrengthWeight;
    return v;
}

// The targets a screen admits, each rated by score from the last one on;
// those rated 0 are left out. The best rating comes first.
using RatedTargets = std::multimap<float, uint32_t, std::greater<float>>;
// The screened list runs from the last primary target to the first, and the loop below walks it
// backwards, so the targets are rated in their original order. A multimap keeps equal keys in the
// order of insertion, hence among equal ratings the earlier primary target wins. Exactly 0
// excludes a target; a negative rating would stay in the ranking.
template <class Score>
RatedTargets RateScreened(const ZVCPASGUPCTargetIsUnitSetScreenBase& screen, Score score)
{
    std::vector<ZVCPASTargetUnit> list;
    ZVCPCollectScreenedTargets(screen, list);
    RatedTargets rated;
    for (size_t i = list.size(); i-- > 0;)
        if (const float s = score(list[i]); s != 0.0f) rated.emplace(s, list[i].mUnitID);
    return rated;
}

// The best-rated unit becomes the aim (tile and unit), castable or not.
ZVComplexUnit* TakeTopRated(ZVCPASGUProphetCalamityAnalyzerBase& a, const RatedTargets& rated, float& best)
{
    best = 0.0f;
    // Only the first entry is looked at; there is no walk on to the second best. The scorers used
    // with this helper therefore test castability themselves and give 0 where the cast is
    // impossible. On null the former aim is left as it was, and the callers then pass a total of 0
    // to Settle, which releases it.
    ZVComplexUnit* u = rated.empty() ? nullptr : UnitOf(rated.begin()->second);
    if (u == nullptr) return nullptr;
    best = rated.begin()->first;
    a.mTargetTileX = u->GetTileX();
    a.mTargetTileY = u->GetTileY();
    a.SetTargetUnit(u);
    return u;
}

// The total of a drawn base and the best rating; below the threshold the
// aim goes, the analyzer is marked rejected and the total is 0.
float Settle(ZVCPASGUProphetCalamityAnalyzerBase& a, float total, float threshold)
{
    // A total equal to the threshold passes. Callers hand in 0 when they found no enemy, so with a
    // threshold above 0 "nobody found" and "not worth it" end in the same rejection. A passing
    // total does not clear an earlier rejected mark; Reset does that, as does the Evaluate of the
    // morale powers.
    if (total < threshold) {
        a.ReleaseTargetUnit();
        a.mRejected = 1;
        total = 0.0f;
    }
    a.mScore = total;
    return total;
}

} // namespace

// Keeps several members from spending the same calamity on one unit: the scorers give 0 to a unit
// that some member is already casting it at. The asking caster is not left out of the search. A
// cast order without a target unit cannot match, because it is compared with the address of a real
// unit.
bool ZVCPMemberCastsAt(const ZVCPAttackSubGroup& s, uint32_t calamity, const ZVComplexUnit& unit)
{
    const auto& members = s.GetMembers();
    for (size_t i = members.size(); i-- > 0;) {
        const ZVComplexUnit* m = members[i] != nullptr ? members[i]->GetUnit() : nullptr;
        const auto* cast = m != nullptr ? dynamic_cast<const ZVUGCastCalamity*>(m->GetCurrentGoal()) : nullptr;
        if (cast != nullptr && cast->GetCalamityType() == calamity && cast->GetTarget() == &unit) return true;
    }
    return false;
}

int32_t ZVCPLargestTargetCluster(const ZVCPASGUProphetCalamityAnalyzerBase& a)
{
    const ZVCPAttackSubGroup* s = a.GetSubGroup();
    if (s == nullptr) return 0;
    int32_t n = 0;
    for (const ZVCPASTargetUnit& r : s->mPrimaryTargets) {
        const ZVComplexUnit* u = UnitOf(r.mUnitID);
        // The neighbour count was stored in the record beforehand and is only read here. Records
        // whose unit is gone, or whose class lies outside the power's target set, do not raise the
        // maximum, so 0 means that no usable target has neighbours.
        if (u != nullptr && a.IsInTargetSet(*u) && r.mNeighbourCount > n) n = r.mNeighbourCount;
    }
    return n;
}

uint32_t ZVCPPowerCalamityID(const ZVComplexUnit* unit, uint32_t powerID) { return NodeCalamity(unit, powerID); }

// ---- towns ----
bool ZVCPCasterInOwnTown(const ZVComplexUnit& unit)
{
    auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner());
    return owner != nullptr && owner->FindTownContaining(TileOf(unit)) != nullptr;
}

bool ZVCPCasterInEnemyTown(const ZVComplexUnit& unit)
{
    auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner());
    if (owner == nullptr) return false;
    for (uint32_t i = 1; i < krtsPlayerTableSize; ++i) {
        auto* p = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(i));
        // Slot 0 is left out by the loop's start, and the owner itself and players towards whom
        // its stance is 0 are skipped here, so a town of such a player does not count as an enemy
        // one.
        if (p == nullptr || p == owner || owner->GetStance(i) == 0) continue;
        if (p->FindTownContaining(TileOf(unit)) != nullptr) return true;
    }
    return false;
}

// ---- the base ----
ZVCPASGUProphetCalamityAnalyzerBase::ZVCPASGUProphetCalamityAnalyzerBase(ZVCPASGUProphet* caster, uint32_t powerID,
                                                                         uint32_t calamityID)
    : mCaster(caster), mPowerID(powerID), mCalamityID(calamityID)
{
    // The id has to be settled before the class lookup below, since both the class and the cost
    // depend on it. An id the manager does not know leaves the class null, and IsCastableAtTile
    // then refuses every tile.
    if (mCalamityID == 0) mCalamityID = NodeCalamity(GetCasterUnit(), powerID);
    mCalamityClass = ZVCalamityManager::GetSingleton().GetCalamityClass(mCalamityID);
    if (mCalamityClass != nullptr) mPowerCost = mCalamityClass->GetManaCost();
    // No calamity class names a target set yet: every class is a member.
    mTargetUnitSet = nullptr;
}

ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerBase::GetCasterUnit() const
{
    return mCaster != nullptr ? mCaster->GetUnit() : nullptr;
}

ZVCPAttackSubGroup* ZVCPASGUProphetCalamityAnalyzerBase::GetSubGroup() const
{
    return mCaster != nullptr ? mCaster->GetSubGroup() : nullptr;
}

float ZVCPASGUProphetCalamityAnalyzerBase::ScaleByMana(float value) const
{
    const ZVComplexUnit* u = GetCasterUnit();
    if (mPowerCost == 0 || u == nullptr) return value;
    // The share of the cost that the caster holds, kept between a quarter and double. With a cost
    // of 100, 50 points halve the value, 10 points still leave 0.25 of it and 300 points give no
    // more than twice it. The test above keeps a cost of 0 out of the division.
    return value * std::clamp(float(u->mAbilityPoints) / float(mPowerCost), 0.25f, 2.0f);
}

bool ZVCPASGUProphetCalamityAnalyzerBase::CanCastNow() const
{
    const ZVComplexUnit* u = GetCasterUnit();
    if (u == nullptr || u->mAbilityPoints < mPowerCost) return false;
    if (mCooldownSlot == 0) return true;
    const ZVCPAttackSubGroup* s = GetSubGroup();
    // Slots are numbered from 1 because 0 means "no cooldown", hence the index one lower. The
    // timers belong to the sub-group, so its casters share the wait for a slot. A slot beyond the
    // end of the list reads as 0, and a timer equal to the present time still blocks.
    const uint32_t timer = s != nullptr && mCooldownSlot <= s->mCastTimers.size() ? s->mCastTimers[mCooldownSlot - 1] : 0;
    return timer < zvcpsg::Now();
}

void ZVCPASGUProphetCalamityAnalyzerBase::Reset()
{
    // Drops everything a former rating left behind, so that an old aim or rejected mark cannot
    // pass for a new result. The calamity, its cost and the cooldown settings stay, as they
    // describe the power and not one rating.
    ReleaseTargetUnit();
    mRejected = 0;
    mScore = 0.0f;
    mTargetTileX = 0;
    mTargetTileY = 0;
}

bool ZVCPASGUProphetCalamityAnalyzerBase::IsPowerAvailable() const
{
    if (mPowerID == 0) return true;
    const ZVTechTreeNode* node = NodeOf(GetCasterUnit(), mPowerID);
    // Only a node that exists can refuse. A power without an id, or one whose node is not found or
    // has no data, counts as available.
    return node == nullptr || node->IsAvailable();
}

// The plain pick: the admitted target nearest to the caster by tile distance. It only returns the
// unit; it neither sets the aim nor asks whether the power can be cast there, which the picks of
// the area powers do through TakeFromEnd.
ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerBase::FindTarget()
{
    std::vector<ZVCPASTargetUnit> list;
    ZVCPCollectScreenedTargets(ZVCPASGUPCTargetIsUnitSetScreenBase(mCaster, this, true), list);
    const ZVComplexUnit* me = GetCasterUnit();
    if (list.empty() || me == nullptr) return nullptr;
    std::stable_sort(list.begin(), list.end(), [&](const ZVCPASTargetUnit& a, const ZVCPASTargetUnit& b) {
        const ZVComplexUnit* ua = UnitOf(a.mUnitID);
        const ZVComplexUnit* ub = UnitOf(b.mUnitID);
        return ua != nullptr && ub != nullptr && Dist2(*ua, *me) < Dist2(*ub, *me);
    });
    return UnitOf(list.front().mUnitID);
}

bool ZVCPASGUProphetCalamityAnalyzerBase::IsCastableAtTile(int32_t x, int32_t y, const ZVComplexUnit* target) const
{
    // CanCast answers 0 when nothing stands against the cast, so 0 is the "yes" here. The target
    // may be null, which tests the bare tile.
    return mCalamityClass != nullptr &&
           mCalamityClass->CanCast(GetCasterUnit(), x, y, true, true, true, target, nullptr) == 0;
}

bool ZVCPASGUProphetCalamityAnalyzerBase::IsCastableAt(const ZVComplexUnit& unit) const
{
    return IsCastableAtTile(unit.GetTileX(), unit.GetTileY(), &unit);
}

bool ZVCPASGUProphetCalamityAnalyzerBase::IsInTargetSet(const ZVComplexUnit& unit) const
{
    // No set means no restriction, so even a unit without a class passes. With a set, the class id
    // must be in it and a unit without a class is refused.
    if (mTargetUnitSet == nullptr) return true;
    return unit.GetClass() != nullptr && mTargetUnitSet->ContainsUnitFast(uint32_t(unit.GetClass()->mId));
}

void ZVCPASGUProphetCalamityAnalyzerBase::SetTargetUnit(const ZVComplexUnit* unit)
{
    // Keeping the id instead of the pointer lets the aim outlive the unit: if the world no longer
    // knows the id, GetTargetUnit gives null instead of a dangling pointer.
    mTargetUnitID = unit != nullptr ? unit->GetID() : 0;
}

ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerBase::GetTargetUnit() const { return UnitOf(mTargetUnitID); }

// ---- screens ----
bool ZVCPASGUPCTargetIsUnitSetScreenBase::InSet(const ZVComplexUnit& unit) const
{
    return mAnalyzer == nullptr || mAnalyzer->IsInTargetSet(unit);
}

bool ZVCPASGUPCTargetIsUnitSetScreenBase::Admits(const ZVCPASTargetUnit& r) const
{
    const ZVComplexUnit* u = UnitOf(r.mUnitID);
    return u != nullptr && SetOrNoSet(*u);
}

bool ZVCPASGUPCTargetIsUnitSetScreenOnlySplashUnits::Admits(const ZVCPASTargetUnit& r) const
{
    const ZVComplexUnit* u = UnitOf(r.mUnitID);
    // A target with no neighbours has nothing for a splash to reach beyond itself, so at least one
    // neighbour is required.
    return u != nullptr && r.mNeighbourCount >= 1 && InSet(*u);
}

bool ZVCPASGUPCTargetIsUnitSetScreenRangedUnits::Admits(const ZVCPASTargetUnit& r) const
{
    const ZVComplexUnit* u = UnitOf(r.mUnitID);
    return u != nullptr && u->GetRange() > 1.0f && SetOrNoSet(*u);
}

bool ZVCPASGUPCTargetIsUnitSetScreenRangedOrSpecialUnits::Admits(const ZVCPASTargetUnit& r) const
{
    const ZVComplexUnit* u = UnitOf(r.mUnitID);
    if (u == nullptr || u->GetClass() == nullptr) return false;
    return (ZVCPIClassFacts::AIFamily(*u->GetClass()) == 3 || u->GetRange() > 1.0f) && SetOrNoSet(*u);
}

bool ZVCPASGUPCTargetIsUnitSetScreenOnlyBuildings::Admits(const ZVCPASTargetUnit& r) const
{
    const ZVComplexUnit* u = UnitOf(r.mUnitID);
    return u != nullptr && u->GetClass() != nullptr && u->GetClass()->IsBuilding() && SetOrNoSet(*u);
}

bool ZVCPASGUPCTargetIsUnitSetScreenOnlyWonders::Admits(const ZVCPASTargetUnit& r) const
{
    const ZVComplexUnit* u = UnitOf(r.mUnitID);
    return u != nullptr && IsWonder(*u) && SetOrNoSet(*u);
}

bool ZVCPASGUPCTargetIsAttackGroundable::Admits(const ZVCPASTargetUnit& r) const
{
    const ZVComplexUnit* u = UnitOf(r.mUnitID);
    if (u == nullptr) return false;
    // Each alternative admits by itself: the set was not asked for, there is none, the unit is in
    // it, or the analyzer accepts the unit by its own test. A caller that passes false for the
    // set, as the boiling oil does, gets every target that still exists.
    return !mUseUnitSet || mAnalyzer == nullptr || mAnalyzer->mTargetUnitSet == nullptr || InSet(*u) ||
           mAnalyzer->AcceptsTargetUnit(*u);
}

bool ZVCPASGUPCTargetIsResourceSinkScreen::Admits(const ZVCPASTargetUnit& r) const
{
    const ZVComplexUnit* u = UnitOf(r.mUnitID);
    return u != nullptr && HasClassFlag(*u, 39);
}

void ZVCPCollectScreenedTargets(const ZVCPASGUPCTargetIsUnitSetScreenBase& screen, std::vector<ZVCPASTargetUnit>& out)
{
    out.clear();
    const ZVCPAttackSubGroup* s = screen.mCaster != nullptr ? screen.mCaster->GetSubGroup() : nullptr;
    if (s == nullptr) return;
    // Walks downwards, so the result is in reverse order: front() of the list is the last admitted
    // primary target. RateScreened relies on this for its ties, and the town tests of the
    // earthquake and the Panzerfaust look at that front element. The records are copied, so
    // sorting the list leaves the sub-group's own untouched.
    for (size_t i = s->mPrimaryTargets.size(); i-- > 0;)
        if (screen.Admits(s->mPrimaryTargets[i])) out.push_back(s->mPrimaryTargets[i]);
}

// ---- area powers ----
bool ZVCPASGUProphetAreaAnalyzerBase::ShouldEvaluate()
{
    const ZVCPAttackSubGroup* s = GetSubGroup();
    if (s == nullptr) return false;
    const size_t t = TargetCount(*s), u = UnitCount(*s);
    // Holds an area power back while the enemies are few, unless the caster is hurt. Three targets
    // against six units are declined; five targets against twenty units go on, and so do three
    // against three.
    if (t < u && t < 5 && !Hurt(mCaster, 0.4f)) return false;
    // The sub-group is known to exist at this point. Several overrides of ShouldEvaluateKind use
    // GetSubGroup() without a test, so they must be reached through this method and not called by
    // themselves.
    return ShouldEvaluateKind();
}

int32_t ZVCPASGUProphetAreaAnalyzerBase::LargestCluster() const { return ZVCPLargestTargetCluster(*this); }

ZVComplexUnit* ZVCPASGUProphetAreaAnalyzerBase::TakeFromEnd(std::vector<ZVCPASTargetUnit>& candidates)
{
    // Tries the last candidate first, so callers that sort put their preferred one at the end. The
    // first castable unit becomes the aim. When none is castable the result is null and the former
    // aim stays untouched.
    for (size_t i = candidates.size(); i-- > 0;) {
        ZVComplexUnit* u = UnitOf(candidates[i].mUnitID);
        if (u != nullptr && IsCastableAt(*u)) {
            mTargetTileX = u->GetTileX();
            mTargetTileY = u->GetTileY();
            SetTargetUnit(u);
            return u;
        }
    }
    return nullptr;
}

ZVComplexUnit* ZVCPASGUProphetAreaAnalyzerBase::TakeNearestCentroid(std::vector<ZVCPASTargetUnit>& candidates)
{
    std::vector<U2DPoint<long>> tiles;
    for (const ZVCPASTargetUnit& r : candidates) {
        const ZVComplexUnit* u = UnitOf(r.mUnitID);
        // A missing unit still gets an entry, which keeps tiles[i] and candidates[i] in step; the
        // loop below depends on the same index meaning the same candidate in both.
        tiles.push_back(u != nullptr ? TileOf(*u) : U2DPoint<long>(0, 0));
    }
    if (tiles.empty()) return nullptr;
    const U2DPoint<long> chosen = tiles[NearestToCentroid(tiles)];
    for (size_t i = candidates.size(); i-- > 0;) {
        if (tiles[i] != chosen) continue;
        // Wrapped into a list of one so that the castable test and the setting of the aim stay in
        // TakeFromEnd. If the unit on the chosen tile cannot be aimed at, the search stops here
        // and the whole list is tried from its end instead.
        std::vector<ZVCPASTargetUnit> one{candidates[i]};
        if (ZVComplexUnit* u = TakeFromEnd(one)) return u;
        break;
    }
    return TakeFromEnd(candidates);
}

ZVComplexUnit* ZVCPASGUProphetAreaAnalyzerBase::TakeBySplash(const ZVCPASGUPCTargetIsUnitSetScreenBase& second)
{
    const ZVComplexUnit* me = GetCasterUnit();
    if (me == nullptr) return nullptr;
    std::vector<ZVCPASTargetUnit> list;
    // The first pass looks only at targets with neighbours. The second, over the screen the caller
    // chose, runs only when none of those is castable.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0)
            ZVCPCollectScreenedTargets(ZVCPASGUPCTargetIsUnitSetScreenOnlySplashUnits(mCaster, this, true), list);
        else
            ZVCPCollectScreenedTargets(second, list);
        // Most neighbours first and, among equals, farthest first, because TakeFromEnd begins at
        // the other end: the least crowded target is tried first, and the nearest of those. With
        // counts of 3, 1 and 1 at squared distances of 4, 25 and 9, the unit with count 1 at
        // distance 9 comes up first.
        std::stable_sort(list.begin(), list.end(), [&](const ZVCPASTargetUnit& a, const ZVCPASTargetUnit& b) {
            if (a.mNeighbourCount != b.mNeighbourCount) return a.mNeighbourCount > b.mNeighbourCount;
            const ZVComplexUnit* ua = UnitOf(a.mUnitID);
            const ZVComplexUnit* ub = UnitOf(b.mUnitID);
            return ua != nullptr && ub != nullptr && Dist2(*ua, *me) > Dist2(*ub, *me);
        });
        if (ZVComplexUnit* u = TakeFromEnd(list)) return u;
    }
    return nullptr;
}

bool ZVCPASGUProphetCalamityAnalyzerVolcano::ShouldEvaluateKind()
{
    const ZVCPAttackSubGroup* s = GetSubGroup();
    const ZVComplexUnit* me = GetCasterUnit();
    // One reason is enough: more than four targets, a building among them, the caster standing in
    // a choke point, or the test of the last target below. The order puts the cheap counts before
    // the map lookups.
    if (TargetCount(*s) > 4 || s->mTargetCensus.mBuildingCount > 0) return true;
    if (me != nullptr && gAIContinentManager.GetChokePointAtUnit(*me) != nullptr) return true;
    if (s->mPrimaryTargets.empty()) return false;
    const ZVComplexUnit* last = UnitOf(s->mPrimaryTargets.back().mUnitID);
    // The helper is given the target here, not the caster, so the question is whether the enemy
    // unit stands in a town of its own owner.
    return last != nullptr && ZVCPCasterInOwnTown(*last);
}

float ZVCPASGUProphetCalamityAnalyzerVolcano::Evaluate()
{
    const ZVComplexUnit* me = GetCasterUnit();
    const ZVCPAttackSubGroup* s = GetSubGroup();
    const float w = mCaster != nullptr ? mCaster->mIndependence : 0.0f;
    // The more independent the caster, the higher the base. A draw of 0.5 gives 0.55; an
    // independence of 0 makes that 0.5775 and one of 1 makes it 1.1275, before the factors for the
    // choke point and an enemy town.
    float v = (0.35f + 0.4f * Draw()) * (w + 1.05f);
    if (const ZVAIChokePoint* p = me != nullptr && s != nullptr ? gAIContinentManager.GetChokePointAtUnit(*me) : nullptr) {
        // In a choke point: worth more, when castable inside it.
        v *= 2.55f;
        if (!IsChokePointCastable(*p, *s)) v = 0.0f;
    }
    if (me != nullptr && ZVCPCasterInEnemyTown(*me)) v *= 1.35f;
    // A rating already at 0, as after a choke point that cannot be cast into, skips the search, so
    // no aim is chosen for it.
    if (v != 0.0f) {
        const ZVComplexUnit* t = FindTarget();
        if (t == nullptr) v = 0.0f;
        else if (auto* owner = me != nullptr ? dynamic_cast<ZVPlayer*>(me->GetOwner()) : nullptr;
                 owner != nullptr && owner->FindTownContaining(TileOf(*t)) != nullptr) {
            // FindTarget has already set the aim by now, so it must be taken back when the target
            // stands in a town of the caster's own owner; otherwise the volcano would keep an aim
            // beside the caster's own buildings.
            ReleaseTargetUnit();
            v = 0.0f;
        }
    }
    mScore = v;
    return v;
}

bool ZVCPASGUProphetCalamityAnalyzerVolcano::IsChokePointCastable(const ZVAIChokePoint& p, const ZVCPAttackSubGroup& s)
{
    std::vector<U2DPoint<long>> tiles;
    for (const ZVCPASTargetUnit& r : s.mPrimaryTargets)
        if (const ZVComplexUnit* u = UnitOf(r.mUnitID)) tiles.push_back(TileOf(*u));
    const U2DPoint<long> centre = ZVCPFindCentralPoint(tiles, false);
    // The targets' central point may lie outside the choke point; then the nearest point inside is
    // tested instead. This method only answers whether a cast is possible: neither this tile nor
    // the drawn one is stored as the aim.
    const U2DPoint<long> aim = p.ContainsTile(centre) ? centre : p.NearestPointTo(centre);
    if (IsCastableAtTile(int32_t(aim.x), int32_t(aim.y), nullptr)) return true;
    // One tile of the choke point drawn instead.
    URandom* random = ZVGetSimulationClock().mRandom;
    const U2DPoint<long> drawn = random != nullptr ? p.PickRandomTile(*random) : U2DPoint<long>();
    return IsCastableAtTile(int32_t(drawn.x), int32_t(drawn.y), nullptr);
}

ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerVolcano::FindTarget()
{
    const ZVCPAttackSubGroup* s = GetSubGroup();
    if (s == nullptr) return nullptr;
    std::vector<ZVCPASTargetUnit> list;
    ZVCPCollectScreenedTargets(ZVCPASGUPCTargetIsUnitSetScreenOnlySplashUnits(mCaster, this, true), list);
    for (int pass = 0; pass < 2; ++pass) {
        // The fallback takes the primary targets as they are, past the screens and the power's
        // target set; only the castable test in TakeFromEnd still filters them.
        if (pass == 1) list = s->mPrimaryTargets;
        if (list.empty()) continue;
        // A seed of 0 or 1 reorders the candidates.
        ZVCPShuffleBySeed(list, uint32_t(std::floor(Draw() + 0.5f)));
        if (ZVComplexUnit* u = TakeFromEnd(list)) return u;
    }
    return nullptr;
}

bool ZVCPASGUProphetCalamityAnalyzerEarthquake::ShouldEvaluateKind()
{
    return GetSubGroup()->mTargetCensus.mBuildingCount > 0;
}

float ZVCPASGUProphetCalamityAnalyzerEarthquake::Evaluate()
{
    const ZVComplexUnit* me = GetCasterUnit();
    const ZVCPAttackSubGroup* s = GetSubGroup();
    float v = 0.45f + 0.3f * Draw();
    // Nearly rules out an earthquake from within the caster's own town: a base of 0.6 falls to
    // 0.03.
    if (me != nullptr && ZVCPCasterInOwnTown(*me)) v *= 0.05f;
    std::vector<ZVCPASTargetUnit> list;
    ZVCPCollectScreenedTargets(ZVCPASGUPCTargetIsUnitSetScreenOnlyBuildings(mCaster, this, true), list);
    if (!list.empty()) {
        const ZVComplexUnit* first = UnitOf(list.front().mUnitID);
        auto* owner = first != nullptr ? dynamic_cast<ZVPlayer*>(first->GetOwner()) : nullptr;
        const ZVTown* town = owner != nullptr ? owner->FindTownContaining(TileOf(*first)) : nullptr;
        if (town != nullptr) {
            // The main town is the one that no other town of the same owner exceeds in cost, so
            // towns of equal cost all qualify. The loop ends at the first dearer town.
            bool main = true;
            for (size_t i = 0; i < owner->GetTownCount() && main; ++i)
                if (const ZVTown* other = owner->GetTownAt(i); other != nullptr && other->GetCost() > town->GetCost())
                    main = false;
            if (main) v *= 1.95f;
        }
    }
    if (s != nullptr && s->mTargetCensus.mCategory4BuildingCount > 0) v *= 1.65f;
    // Called last and for its effect as much as its answer: it sets the aim that goes with the
    // score. With a draw of 0.5 the base is 0.6; a building in a main town and a wonder among the
    // targets raise it to 0.6 * 1.95 * 1.65, about 1.93, yet without a castable target it is still
    // 0.
    if (FindTarget() == nullptr) v = 0.0f;
    mScore = v;
    return v;
}

ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerEarthquake::FindTarget()
{
    const ZVComplexUnit* me = GetCasterUnit();
    const ZVCPAttackSubGroup* s = GetSubGroup();
    if (me == nullptr || s == nullptr) return nullptr;
    std::vector<ZVCPASTargetUnit> list;
    if (s->mTargetCensus.mCategory4BuildingCount > 0) {
        ZVCPCollectScreenedTargets(ZVCPASGUPCTargetIsUnitSetScreenOnlyWonders(mCaster, this, true), list);
        std::stable_sort(list.begin(), list.end(), [&](const ZVCPASTargetUnit& a, const ZVCPASTargetUnit& b) {
            const ZVComplexUnit* ua = UnitOf(a.mUnitID);
            const ZVComplexUnit* ub = UnitOf(b.mUnitID);
            return ua != nullptr && ub != nullptr && Dist2(*ua, *me) < Dist2(*ub, *me);
        });
        if (ZVComplexUnit* u = TakeFromEnd(list)) return u;
    }
    // Reached when the census shows no building of the fourth category or no wonder could be aimed
    // at. Among ordinary buildings the one nearest the middle of them all is preferred.
    ZVCPCollectScreenedTargets(ZVCPASGUPCTargetIsUnitSetScreenOnlyBuildings(mCaster, this, true), list);
    return TakeNearestCentroid(list);
}

bool ZVCPASGUProphetCalamityAnalyzerFire::ShouldEvaluateKind()
{
    const ZVCPASGTargetCensus& c = GetSubGroup()->mTargetCensus;
    return c.mBuildingCount >= 1 || c.mNavalCount >= 2;
}

float ZVCPASGUProphetCalamityAnalyzerFire::Evaluate()
{
    const ZVComplexUnit* me = GetCasterUnit();
    float v = 0.8f + 0.15f * Draw();
    if (me != nullptr && ZVCPCasterInOwnTown(*me)) v *= 0.05f;
    const int32_t n = LargestCluster();
    // Crowding dominates this rating: a draw of 0.5 gives 0.875, and a largest cluster of two
    // neighbours multiplies it by 2.9 to about 2.54.
    if (n >= 1) v *= 1.0f + 0.95f * float(n);
    if (FindTarget() == nullptr) v = 0.0f;
    mScore = v;
    return v;
}

ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerFire::FindTarget()
{
    return TakeBySplash(ZVCPASGUPCTargetIsUnitSetScreenBase(mCaster, this, true));
}

namespace {
uint32_t Flag2Or3Targets(const ZVCPAttackSubGroup& s)
{
    uint32_t n = 0;
    for (const ZVCPASTargetUnit& r : s.mPrimaryTargets)
        if (const ZVComplexUnit* u = UnitOf(r.mUnitID); u != nullptr && (HasClassFlag(*u, 2) || HasClassFlag(*u, 3)))
            ++n;
    return n;
}
} // namespace

bool ZVCPASGUProphetCalamityAnalyzerPlague::ShouldEvaluateKind() { return Flag2Or3Targets(*GetSubGroup()) > 0; }

float ZVCPASGUProphetCalamityAnalyzerPlague::Evaluate()
{
    const ZVComplexUnit* me = GetCasterUnit();
    const ZVCPAttackSubGroup* s = GetSubGroup();
    float v = 0.45f + 0.45f * Draw();
    if (me != nullptr && ZVCPCasterInOwnTown(*me)) v *= mTownFactor;
    const uint32_t citizens = s != nullptr ? s->mTargetCensus.mCitizenCount : 0;
    // The factor for citizens and the one for crowding below are multiplied together, so a dense
    // group that contains citizens counts twice over.
    if (citizens > 0) v *= 1.0f + mCitizenWeight * float(citizens);
    const int32_t n = LargestCluster();
    if (n >= 1) v *= 1.0f + mNeighbourWeight * float(n);
    if (FindTarget() == nullptr) v = 0.0f;
    mScore = v;
    return v;
}

ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerPlague::FindTarget()
{
    return TakeBySplash(ZVCPASGUPCTargetIsUnitSetScreenRangedUnits(mCaster, this, true));
}

bool ZVCPASGUProphetCalamityAnalyzerHurricane::ShouldEvaluateKind()
{
    return GetSubGroup()->mTargetCensus.mNavalCount > 0;
}

float ZVCPASGUProphetCalamityAnalyzerHurricane::Evaluate()
{
    const ZVCPAttackSubGroup* s = GetSubGroup();
    float v = 0.6f + 0.4f * Draw();
    const uint32_t sea = s != nullptr ? s->mTargetCensus.mNavalCount : 0;
    // Few ships lower the rating and many raise it: one multiplies by 0.28, three by 0.84 and four
    // by 1.12. A draw of 0.5 with four ships gives 0.8 * 1.12 = 0.896.
    if (sea > 0 && !s->mPrimaryTargets.empty()) v *= 0.28f * float(sea);
    // Units keep no experience count yet: the experience sum adds 0.
    if (FindTarget() == nullptr) v = 0.0f;
    mScore = v;
    return v;
}

ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerHurricane::FindTarget()
{
    std::vector<ZVCPASTargetUnit> list;
    ZVCPCollectScreenedTargets(ZVCPASGUPCTargetIsUnitSetScreenBase(mCaster, this, true), list);
    return TakeNearestCentroid(list);
}

// ---- clustered powers ----
bool ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase::ShouldEvaluate()
{
    const ZVCPAttackSubGroup* s = GetSubGroup();
    if (s == nullptr) return false;
    const size_t t = TargetCount(*s);
    // As many targets as units, or the power's own minimum, opens the gate. With a minimum of 4,
    // four targets against ten units pass, while three do so only when the caster is hurt.
    if (t >= UnitCount(*s) || t >= mMinTargets) return true;
    return Hurt(mCaster, 0.25f);
}

float ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase::Evaluate()
{
    const ZVComplexUnit* me = GetCasterUnit();
    // The draw is spread between the power's two bounds. With 0.25 and 0.7 a draw of 0.5 gives
    // 0.475, and a largest cluster of two at the weight 0.99 multiplies that by 2.98 to about
    // 1.42.
    float factor = mRandomLow + (mRandomHigh - mRandomLow) * Draw();
    // A factor of exactly 1 would change nothing, so it also serves to skip the search through the
    // towns.
    if (mOwnTownFactor != 1.0f && me != nullptr && ZVCPCasterInOwnTown(*me)) factor *= mOwnTownFactor;
    const int32_t n = ZVCPLargestTargetCluster(*this);
    if (n >= 1) factor *= 1.0f + float(n) * mNeighbourWeight;
    // The charge has 0 as its factor here, so in an enemy town its base vanishes and only the
    // rating of the best enemy can lift the total to the threshold.
    if (mEnemyTownFactor != 1.0f && gWorld.GetPlayerCount() >= 2 && me != nullptr && ZVCPCasterInEnemyTown(*me))
        factor *= mEnemyTownFactor;
    float best = 0.0f;
    // The best enemy's rating is added after all the factors, so neither towns nor crowding scale
    // it.
    return Settle(*this, FindBestEnemy(best) != nullptr ? factor + best : 0.0f, mThreshold);
}

ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase::FindBestEnemy(float& best)
{
    const RatedTargets rated = RateScreened(ZVCPASGUPCTargetIsUnitSetScreenBase(mCaster, this, true),
                                            [this](const ZVCPASTargetUnit& r) { return ScoreEnemy(&r); });
    return TakeTopRated(*this, rated, best);
}

float ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase::ScoreEnemy(const ZVCPASTargetUnit* record)
{
    if (record == nullptr) return 0.0f;
    const ZVComplexUnit* u = UnitOf(record->mUnitID);
    const ZVCPAttackSubGroup* s = GetSubGroup();
    if (u == nullptr || s == nullptr || !IsCastableAt(*u)) return 0.0f;
    // A unit already under one of these calamities is left out, so the power is not spent on an
    // effect that is still running.
    for (size_t i = mExcludedCalamities.size(); i-- > 0;)
        if (u->IsAffectedByCalamity(int32_t(mExcludedCalamities[i]))) return 0.0f;
    if (ZVCPMemberCastsAt(*s, mCalamityID, *u)) return 0.0f;
    return RateEnemy(record);
}

float ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase::RateEnemy(const ZVCPASTargetUnit* record)
{
    // Kept apart from ScoreEnemy because the stampede and the charge have admission tests of their
    // own but share this rating.
    const ZVComplexUnit* u = record != nullptr ? UnitOf(record->mUnitID) : nullptr;
    if (u == nullptr || mCaster == nullptr) return 0.0f;
    return Rate(*mCaster, *u, record->mNeighbourCount, mTerms);
}

float ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase::EvaluateAsSelfCast()
{
    // The qualified name bypasses virtual dispatch; an override of Evaluate that calls this method
    // would otherwise call itself without end. The enemies decide whether the cast is worth it,
    // then the caster itself replaces the picked enemy as the aim.
    const float v = ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase::Evaluate();
    ZVComplexUnit* me = GetCasterUnit();
    if (v != 0.0f && me != nullptr && IsCastableAt(*me)) {
        SetTargetUnit(me);
        mTargetTileX = me->GetTileX();
        mTargetTileY = me->GetTileY();
        return v;
    }
    // Evaluate may have stored a passing score and an aim at an enemy. Both are undone here, so
    // that a cast refused on the caster does not leave a valid-looking result.
    ReleaseTargetUnit();
    mRejected = 1;
    mScore = 0.0f;
    return 0.0f;
}

float ZVCPASGUProphetCalamityAnalyzerStampede::ScoreEnemy(const ZVCPASTargetUnit* record)
{
    const ZVComplexUnit* u = record != nullptr ? UnitOf(record->mUnitID) : nullptr;
    const ZVComplexUnit* me = GetCasterUnit();
    const ZVCPAttackSubGroup* s = GetSubGroup();
    if (u == nullptr || me == nullptr || s == nullptr) return 0.0f;
    // The tile is the enemy's but the target unit handed over is the caster, which differs from
    // the test the other clustered powers use.
    if (!IsCastableAtTile(u->GetTileX(), u->GetTileY(), me)) return 0.0f;
    // An enemy in another region than the caster rates 0, however near its tile may be.
    if (gAIContinentManager.GetRegionIDAtUnit(*u) != gAIContinentManager.GetRegionIDAtUnit(*me)) return 0.0f;
    if (ZVCPMemberCastsAt(*s, mCalamityID, *u)) return 0.0f;
    return RateEnemy(record);
}

bool ZVCPASGUProphetCalamityAnalyzerCharge::ShouldEvaluate()
{
    const ZVComplexUnit* me = GetCasterUnit();
    // A caster in a special mode is not considered for another charge, whatever the number of
    // targets.
    if (me != nullptr && me->mModes.mSpecialMode != 0) return false;
    return ZVCPASGUProphetCalamityAnalyzerClusteredUnitBase::ShouldEvaluate();
}

float ZVCPASGUProphetCalamityAnalyzerCharge::ScoreEnemy(const ZVCPASTargetUnit* record)
{
    const ZVComplexUnit* u = record != nullptr ? UnitOf(record->mUnitID) : nullptr;
    const ZVComplexUnit* me = GetCasterUnit();
    const ZVCPAttackSubGroup* s = GetSubGroup();
    if (u == nullptr || me == nullptr || s == nullptr) return 0.0f;
    // The sub-group's targets are the ones its player sees.
    if (!IsCastableAtTile(u->GetTileX(), u->GetTileY(), me)) return 0.0f;
    if (ZVCPMemberCastsAt(*s, mCalamityID, *u)) return 0.0f;
    return RateEnemy(record);
}

// ---- unit-aimed powers ----
bool ZVCPASGUProphetCalamityAnalyzerNegativeMorale::ShouldEvaluate()
{
    const ZVCPAttackSubGroup* s = GetSubGroup();
    if (s == nullptr) return false;
    const size_t t = TargetCount(*s);
    return t >= 2 || t >= UnitCount(*s) || Hurt(mCaster, 0.4f);
}

ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerNegativeMorale::FindTarget()
{
    // Runs the full pick and so sets the aim too, but discards the rating; only Evaluate applies
    // the threshold and stores a score.
    float best = 0.0f;
    return FindBestEnemy(best);
}

float ZVCPASGUProphetCalamityAnalyzerNegativeMorale::Evaluate()
{
    // Settle only ever sets the mark, so it is cleared here; otherwise one rejection would outlast
    // later ratings that pass.
    mRejected = 0;
    const float r = 0.45f + 0.55f * Draw();
    float best = 0.0f;
    // The drawn part alone is at least 0.45 * 0.45 = 0.2025, already above 0.12. With a rating
    // that is not negative, the threshold therefore bites only when no enemy was found.
    return Settle(*this, FindBestEnemy(best) != nullptr ? 0.45f * r + best : 0.0f, 0.12f);
}

ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerNegativeMorale::FindBestEnemy(float& best)
{
    const RatedTargets rated = RateScreened(ZVCPASGUPCTargetIsUnitSetScreenBase(mCaster, this, true),
                                            [this](const ZVCPASTargetUnit& r) { return ScoreEnemy(UnitOf(r.mUnitID)); });
    return TakeTopRated(*this, rated, best);
}

float ZVCPASGUProphetCalamityAnalyzerNegativeMorale::ScoreEnemy(const ZVComplexUnit* unit)
{
    if (unit == nullptr || mCaster == nullptr || !IsCastableAt(*unit)) return 0.0f;
    ZVCPASGUPRatingTerms t;
    t.mExperienceCap = 27.0f;
    t.mExperienceWeight = 0.06f;
    t.mFamily3 = 0.18f;
    t.mKind21 = 0.1f;
    t.mFlag23 = 0.23f;
    t.mStatsFamily = 0.33f;
    t.mAttacksCaster = 0.18f;
    t.mAttacksKeyMember = 0.23f;
    t.mStrengthDivisor = 310.0f;
    t.mStrengthWeight = 0.32f;
    // The neighbour count is given as 0, since these powers aim at one unit and crowding should
    // not count.
    return Rate(*mCaster, *unit, 0, t);
}

bool ZVCPASGUProphetCalamityAnalyzerBoilingOil::ShouldEvaluate()
{
    const ZVCPAttackSubGroup* s = GetSubGroup();
    if (s == nullptr) return false;
    const size_t t = TargetCount(*s);
    return t >= UnitCount(*s) || t >= 3 || Hurt(mCaster, 0.25f);
}

bool ZVCPASGUProphetCalamityAnalyzerBoilingOil::AcceptsTargetUnit(const ZVComplexUnit& unit) const
{
    const ZVComplexUnit* me = GetCasterUnit();
    // A class with the air bit is refused even if it can also move elsewhere. What remains must
    // share the caster's region.
    if (me == nullptr || unit.GetClass() == nullptr || (unit.GetClass()->mMovementDomain & kzvDomainAir) != 0)
        return false;
    return gAIContinentManager.GetRegionIDAtUnit(unit) == gAIContinentManager.GetRegionIDAtUnit(*me);
}

float ZVCPASGUProphetCalamityAnalyzerBoilingOil::Evaluate()
{
    const ZVComplexUnit* me = GetCasterUnit();
    float v = 0.45f + 0.55f * Draw();
    if (me != nullptr && ZVCPCasterInOwnTown(*me)) v *= 0.75f;
    const int32_t n = ZVCPLargestTargetCluster(*this);
    if (n >= 1) v *= 1.0f + 0.99f * float(n);
    if (me != nullptr && ZVCPCasterInEnemyTown(*me)) v *= 1.25f;
    float best = 0.0f;
    // A lone target needs some worth of its own when the draw is low: a draw of 0.2 gives 0.56, so
    // the rating must bring at least 0.04 to reach 0.6.
    return Settle(*this, FindBestEnemy(best) != nullptr ? v + best : 0.0f, 0.6f);
}

ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerBoilingOil::FindBestEnemy(float& best)
{
    const RatedTargets rated = RateScreened(ZVCPASGUPCTargetIsAttackGroundable(mCaster, this, false),
                                            [this](const ZVCPASTargetUnit& r) { return ScoreEnemy(r); });
    return TakeTopRated(*this, rated, best);
}

float ZVCPASGUProphetCalamityAnalyzerBoilingOil::ScoreEnemy(const ZVCPASTargetUnit& record)
{
    const ZVComplexUnit* u = UnitOf(record.mUnitID);
    const ZVCPAttackSubGroup* s = GetSubGroup();
    if (u == nullptr || s == nullptr || mCaster == nullptr || !IsCastableAt(*u)) return 0.0f;
    // 37 is one of the two ids the factory hands to this analyzer and 10 the one it hands to the
    // fire's, so a target already under either is left alone.
    if (u->IsAffectedByCalamity(37) || u->IsAffectedByCalamity(10)) return 0.0f;
    if (ZVCPMemberCastsAt(*s, mCalamityID, *u)) return 0.0f;
    ZVCPASGUPRatingTerms t;
    t.mExperienceWeight = 0.04f;
    t.mFamily3 = 0.1f;
    t.mFlag23 = 0.06f;
    t.mStatsFamily = 0.1f;
    t.mFlag0 = 0.21f;
    t.mBuilding = 0.08f;
    t.mWaterBit = 0.08f;
    t.mNeighbour = 0.99f;
    t.mAttacksCaster = 0.085f;
    t.mAttacksKeyMember = 0.1f;
    t.mStrengthWeight = 0.05f;
    return Rate(*mCaster, *u, record.mNeighbourCount, t);
}

// ---- the resource rubbler ----
namespace {

// The calamities that leave a resource as rubble.
constexpr uint32_t kRubbleCalamities[] = {38, 95, 96, 97};
constexpr uint32_t kRubbleCalamity = 38;

// An enemy citizen that walks on land and not on water.
bool IsLandCitizen(const ZVComplexUnit& u)
{
    const ZVUnitClass* c = u.GetClass();
    // Either the unit's own mark or the class kind is enough to count as a citizen. Ownership is
    // not tested here; the caller passes in primary targets only.
    if (c == nullptr || (u.mIsCitizen == 0 && c->mKind != 6)) return false;
    return (c->mMovementDomain & kzvDomainLand) != 0 && (c->mMovementDomain & kzvDomainWater) == 0;
}

} // namespace

bool ZVCPASGUProphetCalamityAnalyzerResourceRubbler::ShouldEvaluate()
{
    const ZVCPAttackSubGroup* s = GetSubGroup();
    // Without a building among the targets there is no point in going on, not even for a hurt
    // caster.
    if (s == nullptr || s->mTargetCensus.mBuildingCount == 0) return false;
    return TargetCount(*s) >= UnitCount(*s) || Hurt(mCaster, 0.25f);
}

float ZVCPASGUProphetCalamityAnalyzerResourceRubbler::Evaluate()
{
    float best = 0.0f;
    // No draw is made here. The ratings that reach this point are above 0, so any resource found
    // gives more than 1 and passes; the threshold rejects only the case of none found.
    return Settle(*this, FindBestEnemy(best) != nullptr ? 1.0f + best : 0.0f, 0.345f);
}

ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerResourceRubbler::FindBestEnemy(float& best)
{
    best = 0.0f;
    const ZVCPAttackSubGroup* s = GetSubGroup();
    ZVComplexUnit* me = GetCasterUnit();
    if (s == nullptr || me == nullptr || mCaster == nullptr) return nullptr;
    std::vector<ZVCPASTargetUnit> sinks;
    ZVCPCollectScreenedTargets(ZVCPASGUPCTargetIsResourceSinkScreen(mCaster, this, false), sinks);
    // The sinks serve only as a gate: at least one primary target must carry class flag 39. The
    // resource itself is chosen below from the player's resource centres, not from this list.
    if (sinks.empty()) return nullptr;
    std::vector<const ZVComplexUnit*> citizens;
    for (size_t i = s->mPrimaryTargets.size(); i-- > 0;)
        if (const ZVComplexUnit* u = UnitOf(s->mPrimaryTargets[i].mUnitID); u != nullptr && IsLandCitizen(*u))
            citizens.push_back(u);
    const auto* player = dynamic_cast<const ZVComputerPlayer*>(me->GetOwner());
    if (player == nullptr) return nullptr;
    const auto* casting = dynamic_cast<const ZVUGCastCalamity*>(me->GetCurrentGoal());
    std::multimap<float, ZVComplexUnit*, std::greater<float>> rated;
    const auto& sites = player->GetResourceCenters();
    for (size_t i = sites.size(); i-- > 0;) {
        const ZVCPResourceCenter& site = *sites[i];
        const std::vector<ZVUnit*>& units = site.GetUnits();
        // While the caster is already casting this calamity, only the site that holds its present
        // target is considered, which keeps it from switching to another site halfway. A cast
        // without a target unit rules out all the sites.
        if (casting != nullptr && casting->GetCalamityType() == kRubbleCalamity &&
            (casting->GetTarget() == nullptr || !site.ContainsUnit(*casting->GetTarget())))
            continue;
        for (size_t k = units.size(); k-- > 0;) {
            auto* u = dynamic_cast<ZVComplexUnit*>(units[k]);
            if (u == nullptr || !IsInTargetSet(*u) || !IsCastableAt(*u)) continue;
            if (std::any_of(std::begin(kRubbleCalamities), std::end(kRubbleCalamities),
                            [u](uint32_t c) { return u->IsAffectedByCalamity(c); }))
                continue;
            if (ZVCPMemberCastsAt(*s, mCalamityID, *u)) continue;
            const int32_t kind = u->GetClass() != nullptr ? u->GetClass()->mResourceType : 0;
            // Two resource types have a worth of their own; the others start at 0 and can only
            // gain it from the citizens gathering there.
            float v = kind == 5 ? 0.2f : kind == 4 ? 0.1f : 0.0f;
            for (const ZVComplexUnit* c : citizens) {
                const ZVUnitGoal* g = c->GetCurrentGoal();
                const auto* gather = g != nullptr && g->GetType() == kzvGoalGather ? dynamic_cast<const ZVUGGather*>(g) : nullptr;
                if (gather != nullptr && gather->GetResource() == u) v += 0.3f;
            }
            if (site.IsActive()) {
                // At an active site the worth is multiplied by about 16.7, so it outranks nearly
                // everything at the others. One citizen at a resource without a base worth gives
                // 0.3, which becomes about 5; type 4 with two citizens gives 0.7 and then about
                // 11.7.
                if (v == 0.0f) continue;
                v *= 16.666668f;
            }
            if (v != 0.0f) rated.emplace(v, u);
        }
    }
    if (rated.empty()) return nullptr;
    ZVComplexUnit* u = rated.begin()->second;
    best = rated.begin()->first;
    SetTargetUnit(u);
    mTargetTileX = u->GetTileX();
    mTargetTileY = u->GetTileY();
    return u;
}

namespace {

uint32_t OwnersDifficulty(const ZVCPASGUProphet* caster)
{
    const ZVComplexUnit* u = caster != nullptr ? caster->GetUnit() : nullptr;
    const auto* owner = u != nullptr ? dynamic_cast<const ZVComputerPlayer*>(u->GetOwner()) : nullptr;
    // Read from the owner of the unit, whereas DifficultyLevel asks the sub-group's player. An
    // owner that is not a computer player gives 1, so HitsHard stays in use.
    return owner != nullptr ? uint32_t(owner->GetParameters().mDifficultyLevel) : 1u;
}

// The unit-aimed readiness of the anti-tank and torpedo powers.
bool AimedShouldEvaluate(const ZVCPASGUProphetCalamityAnalyzerBase& a)
{
    const ZVCPAttackSubGroup* s = a.GetSubGroup();
    if (s == nullptr) return false;
    const size_t t = TargetCount(*s);
    // A single target is enough. Without targets the gate still opens for a hurt caster or a
    // sub-group without members.
    return t > 0 || t >= UnitCount(*s) || Hurt(a.mCaster, 0.35f);
}

// The power's projectile hits the target's armour at least one and a half
// times (nothing on the lowest level or without a projectile class).
bool HitsHard(const ZVCPASGUProphetCalamityAnalyzerBase& a, uint32_t difficulty, const ZVComplexUnit& target)
{
    if (difficulty == 0 || a.mCalamityClass == nullptr) return false;
    const int32_t id = a.mCalamityClass->mCalamityUnitClassId;
    // The id is checked against the class range before the table is asked, so a calamity without a
    // projectile ends as "does not hit hard".
    const ZVUnitClass* projectile = id >= 1 && id <= 2048 ? ZVGetUnitClass(id) : nullptr;
    const ZVUnitClass* c = target.GetClass();
    if (projectile == nullptr || c == nullptr || projectile->mAmmunitionType < 0 ||
        projectile->mAmmunitionType >= int32_t(ZVFamilyTable::kColumns))
        return false;
    // The row is the target's unit type and the column the projectile's ammunition type. Negative
    // values are kept out beforehand, because the conversion to size_t would turn them into huge
    // indices. A target that cannot be targeted gets 0 and so fails the test below.
    const float m = c->IsTargetable() && c->mUnitType >= 0
                        ? ZVFamilyTable::Get(size_t(c->mUnitType), size_t(projectile->mAmmunitionType))
                        : 0.0f;
    return m >= 1.5f;
}

// A wall segment the caster's land sub-group stands at to break.
bool IsWallBeingBroken(const ZVCPASGUProphetCalamityAnalyzerBase& a, const ZVComplexUnit& target)
{
    const auto* land = dynamic_cast<const ZVCPASGLand*>(a.GetSubGroup());
    return HasClassFlag(target, 26) && land != nullptr && land->mMode == 2002 && land->mAttackPoint == TileOf(target);
}

// The rating both powers share: the extras in order, the wall factor on
// the sum so far, then the attacker and strength terms.
float RateAimed(const ZVCPASGUProphetCalamityAnalyzerBase& a, uint32_t difficulty, const ZVComplexUnit& u,
                float cargo, float hard)
{
    float v = 0.0f;
    // Units keep no experience count yet: the experience term is 0.
    if (cargo != 0.0f && difficulty != 0 && !u.mCargo.empty()) v += cargo;
    if (HitsHard(a, difficulty, u)) v += hard;
    // The factor should make the wall more attractive, and it works on the sum so far: 0.55 for a
    // hard hit becomes 0.9625, while a sum of 0 stays 0. The attacker and strength terms come
    // after it and are not scaled.
    if (IsWallBeingBroken(a, u)) v *= v < 0.0f ? 0.25f : 1.75f;
    if (const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(u.GetCurrentGoal()))
        if (attack->GetTarget() != nullptr && attack->GetTarget() == a.GetCasterUnit()) v += 0.075f;
    v += std::min(u.GetAttack() / 300.0f, 1.0f) * 0.05f;
    // A target with no extras and an attack of 0 ends at 0 and is dropped by RateScreened; an
    // attack of 150 already gives 0.025 and keeps it in the ranking.
    return v;
}

// The walk from the best rating to the first castable unit: its tile and
// unit become the aim.
ZVComplexUnit* TakeBestCastable(ZVCPASGUProphetCalamityAnalyzerBase& a, const RatedTargets& rated, float& best)
{
    best = 0.0f;
    // The ratings run from best to worst, so the first unit that still exists and is castable is
    // the best available one. Unlike TakeTopRated, a failure at the top leads on to the next.
    for (const auto& [score, id] : rated) {
        ZVComplexUnit* u = UnitOf(id);
        if (u == nullptr || !a.IsCastableAt(*u)) continue;
        best = score;
        a.mTargetTileX = u->GetTileX();
        a.mTargetTileY = u->GetTileY();
        a.SetTargetUnit(u);
        return u;
    }
    return nullptr;
}

} // namespace

ZVCPASGUProphetCalamityAnalyzerAimedBase::ZVCPASGUProphetCalamityAnalyzerAimedBase(ZVCPASGUProphet* caster,
                                                                                   uint32_t powerID,
                                                                                   uint32_t calamityID, float threshold)
    : ZVCPASGUProphetCalamityAnalyzerBase(caster, powerID, calamityID), mDifficultyLevel(OwnersDifficulty(caster)),
      mThreshold(threshold)
{
}

bool ZVCPASGUProphetCalamityAnalyzerAimedBase::ShouldEvaluate() { return AimedShouldEvaluate(*this); }

ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerAimedBase::FindBestEnemy(float& best)
{
    const RatedTargets rated = RateScreened(ZVCPASGUPCTargetIsUnitSetScreenBase(mCaster, this, true),
                                            [this](const ZVCPASTargetUnit& r) { return ScoreEnemy(r); });
    return TakeBestCastable(*this, rated, best);
}

float ZVCPASGUProphetCalamityAnalyzerPanzerfaust::Evaluate()
{
    const ZVCPAttackSubGroup* s = GetSubGroup();
    float v = 0.45f + 0.55f * Draw();
    // A building of its owner's main town (no town of that owner costs more).
    std::vector<ZVCPASTargetUnit> list;
    ZVCPCollectScreenedTargets(ZVCPASGUPCTargetIsUnitSetScreenOnlyBuildings(mCaster, this, true), list);
    if (!list.empty()) {
        // The building looked at is the last admitted one among the primary targets. It only
        // influences the base; the target picked further down may be another unit.
        const ZVComplexUnit* first = UnitOf(list.front().mUnitID);
        auto* owner = first != nullptr ? dynamic_cast<ZVPlayer*>(first->GetOwner()) : nullptr;
        const ZVTown* town = owner != nullptr ? owner->FindTownContaining(TileOf(*first)) : nullptr;
        if (town != nullptr) {
            bool main = true;
            for (size_t i = 0; i < owner->GetTownCount() && main; ++i)
                if (const ZVTown* other = owner->GetTownAt(i); other != nullptr && other->GetCost() > town->GetCost())
                    main = false;
            if (main) v *= 1.35f;
        }
    }
    if (s != nullptr && s->mTargetCensus.mCategory4BuildingCount > 0) v *= 1.25f;
    float best = 0.0f;
    // With a draw of 0.5, a building in a main town and a wonder, the base is 0.725 * 1.35 * 1.25,
    // about 1.22, to which the best target's rating is added.
    return Settle(*this, FindBestEnemy(best) != nullptr ? v + best : 0.0f, mThreshold);
}

float ZVCPASGUProphetCalamityAnalyzerPanzerfaust::ScoreEnemy(const ZVCPASTargetUnit& record)
{
    const ZVComplexUnit* u = UnitOf(record.mUnitID);
    const ZVCPAttackSubGroup* s = GetSubGroup();
    if (u == nullptr || s == nullptr || mCaster == nullptr || !IsCastableAt(*u)) return 0.0f;
    // A target already under one of these four calamities is passed over, so the shot goes to one
    // that is not yet affected.
    for (int32_t calamity : {25, 10, 3, 23})
        if (u->IsAffectedByCalamity(calamity)) return 0.0f;
    if (ZVCPMemberCastsAt(*s, mCalamityID, *u)) return 0.0f;
    return RateAimed(*this, mDifficultyLevel, *u, 0.0f, 0.55f);
}

float ZVCPASGUProphetCalamityAnalyzerTorpedoRun::Evaluate()
{
    const float v = 0.45f + 0.55f * Draw();
    float best = 0.0f;
    return Settle(*this, FindBestEnemy(best) != nullptr ? v + best : 0.0f, mThreshold);
}

float ZVCPASGUProphetCalamityAnalyzerTorpedoRun::ScoreEnemy(const ZVCPASTargetUnit& record)
{
    const ZVComplexUnit* u = UnitOf(record.mUnitID);
    const ZVCPAttackSubGroup* s = GetSubGroup();
    if (u == nullptr || s == nullptr || mCaster == nullptr || !IsCastableAt(*u)) return 0.0f;
    if (ZVCPMemberCastsAt(*s, mCalamityID, *u)) return 0.0f;
    // Unlike the Panzerfaust this power gives a value for cargo: on every level but the lowest, a
    // loaded target gains 0.8, more than the 0.45 for a hard hit.
    return RateAimed(*this, mDifficultyLevel, *u, 0.8f, 0.45f);
}

// ---- self-cast powers ----
float ZVCPASGUProphetCalamityAnalyzerSelfCastBase::Evaluate()
{
    ZVComplexUnit* me = GetCasterUnit();
    const ZVCPAttackSubGroup* s = GetSubGroup();
    // The least score is 0.33, so a draw of about 0.125 or more passes without help. A draw of 0.1
    // gives 0.314 and fails by itself, but one target of a favoured family lifts it to 0.364.
    float r = 0.25f + 0.64f * Draw();
    if (me != nullptr && me->GetMaxHitPoints() > 0 &&
        float(me->mHitPoints) / float(me->GetMaxHitPoints()) <= mHurt)
        r += mExtra;
    // Below the least score every target of a favoured family adds a
    // little.
    if (r < 0.33f && s != nullptr && me != nullptr && me->GetClass() != nullptr)
        for (size_t i = s->mPrimaryTargets.size(); i-- > 0;)
            if (const ZVComplexUnit* u = UnitOf(s->mPrimaryTargets[i].mUnitID);
                u != nullptr && u->GetClass() != nullptr && me->GetClass()->IsFavouredAIFamily(u->GetClass()->mId))
                r += 0.05f;
    // The score alone is not enough: a caster that cannot cast on itself ends in the rejection
    // below, where the score is stored as 0.
    if (r >= 0.33f && me != nullptr && IsCastableAt(*me)) {
        SetTargetUnit(me);
        mTargetTileX = me->GetTileX();
        mTargetTileY = me->GetTileY();
        mScore = r;
    } else {
        ReleaseTargetUnit();
        mScore = 0.0f;
        mRejected = 1;
    }
    return mScore;
}

bool ZVCPASGUProphetCalamityAnalyzerBanzai::ShouldEvaluate()
{
    const ZVCPAttackSubGroup* s = GetSubGroup();
    const ZVComplexUnit* me = GetCasterUnit();
    if (s == nullptr || me == nullptr) return false;
    const size_t u = UnitCount(*s), t = TargetCount(*s);
    // An empty sub-group would slip through the next test, since 0 is not greater than the number
    // of targets.
    if (u == 0) return false;
    // The enemies must outnumber the sub-group by a quarter unless the caster is hurt: four units
    // need five targets, and four targets are declined.
    if (float(u) * 1.25f > float(t) && !Hurt(mCaster, 0.65f)) return false;
    if (u > 4) {
        size_t casting = 0;
        for (const ZVCPAttackSubGroupUnit* m : s->GetMembers()) {
            const ZVComplexUnit* mu = m != nullptr ? m->GetUnit() : nullptr;
            if (mu == nullptr) continue;
            const auto* cast = dynamic_cast<const ZVUGCastCalamity*>(mu->GetCurrentGoal());
            if (mu->IsAffectedByCalamity(35) || mu->IsAffectedByCalamity(101) ||
                (cast != nullptr && (cast->GetCalamityType() == 35 || cast->GetCalamityType() == 101)))
                ++casting;
        }
        // In sub-groups of more than four, the power is held back once over 60 percent have it or
        // are casting it. Of five units, three are still acceptable and four are too many.
        if (float(casting) / float(u) > 0.6f) return false;
    }
    return !me->IsAffectedByCalamity(35) && !me->IsAffectedByCalamity(101);
}

bool ZVCPASGUProphetCalamityAnalyzerSonar::ShouldEvaluate()
{
    const ZVComplexUnit* me = GetCasterUnit();
    // A running effect of the same calamity is not renewed, not even for a hurt caster.
    if (me == nullptr || me->IsAffectedByCalamity(75)) return false;
    if (Hurt(mCaster, 0.75f)) return true;
    // Otherwise the last attacker decides: only one whose class can move under water is a reason
    // for the sonar.
    const auto* attacker = ZVLastAttacker(*me);
    return attacker != nullptr && attacker->GetClass() != nullptr &&
           (attacker->GetClass()->mMovementDomain & kzvDomainUnderWater) != 0;
}

bool ZVCPASGUProphetCalamityAnalyzerNobleCharge::PrepareSelfCast()
{
    ZVComplexUnit* me = GetCasterUnit();
    // The caster must be alive, placed on the map and able to cast on itself. The aim is written
    // only after all the tests pass, and no score is touched here.
    if (me == nullptr || me->mHitPoints <= 0 || mCalamityClass == nullptr || me->GetTileX() == krtsNoTile ||
        !IsCastableAt(*me))
        return false;
    mTargetTileX = me->GetTileX();
    mTargetTileY = me->GetTileY();
    SetTargetUnit(me);
    return true;
}

// ---- the factory ----
namespace {

ZVCPASGUPRatingTerms ClusteredTerms(char rule)
{
    ZVCPASGUPRatingTerms t;
    // These three values are common to all the rules and are set first, so that a rule can
    // override them, as D does with the key-member term.
    t.mStrengthWeight = 0.05f;
    t.mAttacksCaster = 0.075f;
    t.mAttacksKeyMember = 0.07f;
    switch (rule) {
    case 'A':
        t.mExperienceWeight = 0.04f, t.mFamily3 = 0.1f, t.mFlag23 = 0.06f, t.mStatsFamily = 0.1f, t.mFlag0 = 0.21f;
        t.mBuilding = 0.19f, t.mWaterBit = 0.1f, t.mNeighbour = 0.95f;
        break;
    case 'B':
        t.mExperienceWeight = 0.05f, t.mFamily3 = 0.12f, t.mFlag23 = 0.08f, t.mStatsFamily = 0.15f, t.mFlag0 = 0.18f;
        t.mBuilding = 0.08f, t.mWaterBit = 0.09f, t.mFlag2Or3 = 0.15f, t.mNeighbour = 0.99f;
        break;
    case 'C':
    case 'D':
        t.mExperienceWeight = 0.05f, t.mFamily3 = 0.12f, t.mFlag23 = 0.08f, t.mStatsFamily = 0.15f;
        t.mFlag2Or3 = 0.25f, t.mNeighbour = 0.35f;
        if (rule == 'D') t.mAttacksKeyMember = 0.09f;
        break;
    default: // E
        t.mExperienceWeight = 0.04f, t.mFamily3 = 0.1f, t.mFlag23 = 0.06f, t.mStatsFamily = 0.1f;
        t.mFlag2Or3 = 0.25f, t.mNeighbour = 0.95f;
        break;
    }
    return t;
}

template <class T>
T* Clustered(ZVCPASGUProphet* caster, uint32_t power, uint32_t id, char rule, std::vector<uint32_t> excluded,
             float weight, float low, float high, float own, float enemy, float threshold, uint32_t minTargets)
{
    // Made with a bare new and handed out through the factory; nothing here keeps or deletes it,
    // so whoever receives the pointer owns it. The tuning values are written after construction,
    // so the analyzer must not be used before they are set.
    auto* a = new T(caster, power, id, ClusteredTerms(rule));
    a->mExcludedCalamities = std::move(excluded);
    a->mNeighbourWeight = weight;
    a->mRandomLow = low;
    a->mRandomHigh = high;
    a->mOwnTownFactor = own;
    a->mEnemyTownFactor = enemy;
    a->mThreshold = threshold;
    a->mMinTargets = minTargets;
    return a;
}

} // namespace

ZVCPASGUProphetCalamityAnalyzerBase* ZVCPCreateProphetAnalyzer(ZVCPASGUProphet* caster, uint32_t power, uint32_t id)
{
    // An id of 0 is resolved from the power's node first. It stays 0 when the node names no
    // calamity, and the next line then returns null, as it does for an id the manager does not
    // know.
    if (id == 0) id = NodeCalamity(caster != nullptr ? caster->GetUnit() : nullptr, power);
    if (id == 0 || ZVCalamityManager::GetSingleton().GetCalamityClass(id) == nullptr) return nullptr;
    const uint32_t longCooldown = ByDifficulty(caster, 360000, 120000, 30000);
    const ZVComplexUnit* unit = caster != nullptr ? caster->GetUnit() : nullptr;
    // -1 stands for a caster without a class, so the comparison with a particular class below
    // cannot match by accident.
    const int32_t classID = unit != nullptr && unit->GetClass() != nullptr ? unit->GetClass()->mId : -1;
    ZVCPASGUProphetCalamityAnalyzerBase* a = nullptr;
    switch (id) {
    case 2: case 27: case 58: case 76: case 79: case 81: case 83: case 103: {
        // The numbers after the excluded ids are, in order: neighbour weight 0.99, random range
        // 0.25 to 0.7, own-town factor 0.45, enemy-town factor 1.45, threshold 0.45 and least
        // number of targets 4. The other clustered powers follow the same order.
        auto* b = Clustered<ZVCPASGUProphetCalamityAnalyzerBarrage>(caster, power, id, 'B', {58}, 0.99f, 0.25f, 0.7f,
                                                                   0.45f, 1.45f, 0.45f, 4);
        if ((id == 27 || id == 79) && classID == 749) b->mCooldownSlot = 1, b->mCooldown = longCooldown;
        a = b;
        break;
    }
    case 3: a = new ZVCPASGUProphetCalamityAnalyzerEarthquake(caster, power, id); break;
    case 4: a = new ZVCPASGUProphetCalamityAnalyzerHurricane(caster, power, id); break;
    case 7: a = new ZVCPASGUProphetCalamityAnalyzerPlague(caster, power, id); break;
    case 8: a = new ZVCPASGUProphetCalamityAnalyzerFamine(caster, power, id); break;
    case 9:
        a = new ZVCPASGUProphetCalamityAnalyzerVolcano(caster, power, id);
        // Each slot is one timer in the sub-group's list. The barrage has 1, the volcano 2 and the
        // paralysis 3, so waiting for one of these powers does not block the others.
        a->mCooldownSlot = 2;
        a->mCooldown = longCooldown;
        break;
    case 10: a = new ZVCPASGUProphetCalamityAnalyzerFire(caster, power, id); break;
    case 14: case 20: case 21: case 22: case 78: case 89:
        a = new ZVCPASGUProphetCalamityAnalyzerNegativeMorale(caster, power, id);
        if (id == 78) a->mOwnTargetTest = 1;
        break;
    case 23: case 74:
        a = Clustered<ZVCPASGUProphetCalamityAnalyzerFlamingArrows>(caster, power, id, 'A', {10, 23}, 0.95f, 0.45f,
                                                                    1.0f, 0.55f, 1.25f, 0.425f, 2);
        break;
    case 35: case 101: a = new ZVCPASGUProphetCalamityAnalyzerBanzai(caster, power, id); break;
    case 36: case 37:
        a = new ZVCPASGUProphetCalamityAnalyzerBoilingOil(caster, power, id);
        a->mOwnTargetTest = 1;
        break;
    case 40:
        a = Clustered<ZVCPASGUProphetCalamityAnalyzerSmokeScreenShot>(caster, power, id, 'C', {40}, 0.99f, 0.25f,
                                                                      0.7f, 1.0f, 1.15f, 0.55f, 4);
        break;
    case 56: case 57: case 107:
        a = Clustered<ZVCPASGUProphetCalamityAnalyzerBioChemicalShot>(caster, power, id, 'C', {57, 56, 107}, 0.99f,
                                                                      0.25f, 0.7f, 1.0f, 1.15f, 0.55f, 4);
        break;
    case 65:
        a = Clustered<ZVCPASGUProphetCalamityAnalyzerWhirlingThunder>(caster, power, id, 'E', {}, 0.95f, 0.45f, 1.0f,
                                                                      1.0f, 1.0f, 0.5f, 3);
        break;
    case 68: case 106:
        a = Clustered<ZVCPASGUProphetCalamityAnalyzerStampede>(caster, power, id, 'C', {}, 0.99f, 0.25f, 0.7f, 1.0f,
                                                               1.45f, 0.45f, 4);
        break;
    case 69: a = new ZVCPASGUProphetCalamityAnalyzerNobleCharge(caster, power, id); break;
    case 70:
        // Both town factors are 1.25, so this power gains inside the caster's own town, where the
        // barrage and the flaming arrows lose.
        a = Clustered<ZVCPASGUProphetCalamityAnalyzerParalysis>(caster, power, id, 'C', {70}, 0.99f, 0.25f, 0.7f,
                                                                1.25f, 1.25f, 0.55f, 4);
        a->mNoUnitTarget = 1;
        a->mCooldownSlot = 3;
        a->mCooldown = longCooldown;
        break;
    case 73:
        a = Clustered<ZVCPASGUProphetCalamityAnalyzerCharge>(caster, power, id, 'D', {}, 0.1f, 0.25f, 0.7f, 1.0f, 0.0f,
                                                             0.35f, 1);
        break;
    case 75: a = new ZVCPASGUProphetCalamityAnalyzerSonar(caster, power, id); break;
    case 80: a = new ZVCPASGUProphetCalamityAnalyzerPanzerfaust(caster, power, id); break;
    case 84: case 108: case 109: a = new ZVCPASGUProphetCalamityAnalyzerTorpedoRun(caster, power, id); break;
    case 38: case 95: case 96: case 97: case 105:
        a = new ZVCPASGUProphetCalamityAnalyzerResourceRubbler(caster, power, id);
        break;
    default: break;
    }
    // Still null for an id that the manager knows but no case above handles, so the caller has to
    // test the result.
    return a;
}
