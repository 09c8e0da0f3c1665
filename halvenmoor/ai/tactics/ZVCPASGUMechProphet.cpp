/*
 * Decides which of six calamities a mech prophet casts and at what, by giving each one an analyzer
 * that rates it. An analyzer's ShouldEvaluate is a cheap gate on the sub-group's primary targets;
 * its Evaluate mixes a random draw with scores for the enemies, and for some powers a friend, and
 * closes through Settle, which stores the score or rejects the cast. The aim lives in the analyzer
 * as a target unit and a tile, so the enemy has to be picked before a friend can be rated against
 * it. The caster's Think creates the analyzers on demand and handles the casting state itself,
 * leaving the other states to ZVCPASGUProphet.
 */
#include "halvenmoor/ai/tactics/ZVCPASGUMechProphet.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using zvcpsg::Draw;

constexpr uint32_t kCasting = 300, kOffMap = 700, kSearchTargets = 800, kKeepAway = 905;
constexpr int32_t kAttackStateCode = 2016;

// Targets are kept as ids, so a unit that is gone, or is no ZVComplexUnit, comes back as null and
// every caller has to check for it.
ZVComplexUnit* UnitOf(uint32_t id) { return id != 0 ? dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)) : nullptr; }

U2DPoint<long> TileOf(const ZVComplexUnit& u) { return U2DPoint<long>(u.GetTileX(), u.GetTileY()); }

// Squared tiles: compare it with a squared range, not with a range.
long Dist2(const ZVComplexUnit& a, const ZVComplexUnit& b) { return zvcpsg::DistanceSquared(TileOf(a), TileOf(b)); }

uint32_t FamilyOf(const ZVComplexUnit& u) { return u.GetClass() != nullptr ? ZVCPIClassFacts::AIFamily(*u.GetClass()) : 0; }

bool Flag(const ZVComplexUnit& u, int flag) { return u.GetClass() != nullptr && u.GetClass()->mClassFlags.Test(flag); }

// Whether the attacker's weapon hurts the target's armour.
bool CanHurt(const ZVComplexUnit& attacker, const ZVComplexUnit& target)
{
    // A missing class on either side counts as unable to hurt.
    const ZVUnitClass* a = attacker.GetClass();
    const ZVUnitClass* t = target.GetClass();
    return a != nullptr && t != nullptr && ZVUnitClass::GetDamageFactor(*t, a->mAmmunitionType, a->mDamageType) != 0.0f;
}

// The unit's attack goal's target (null when it attacks nothing).
const ZVComplexUnit* AttackedBy(const ZVComplexUnit& u)
{
    const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(u.GetCurrentGoal());
    return attack != nullptr ? attack->GetTarget() : nullptr;
}

// How every rating closes: a total below the threshold
// gives up the aim, is stored as 0 and marks the analyzer rejected.
float Settle(ZVCPASGUProphetCalamityAnalyzerBase& a, float total, float threshold)
{
    // A total equal to the threshold passes: with a threshold of 0.4, 0.4 is stored and 0.39
    // becomes 0. The rejected mark is only ever set here, never cleared, which is why each
    // Evaluate sets it to 0 first.
    if (total < threshold) {
        a.ReleaseTargetUnit();
        // Only the analyzers that pair an enemy with a friend have a friend id to clear; for the
        // others the cast gives null.
        if (auto* f = dynamic_cast<ZVCPASGUProphetCalamityAnalyzerFriendPickBase*>(&a)) f->mFriendUnitID = 0;
        a.mRejected = 1;
        total = 0.0f;
    }
    a.mScore = total;
    return total;
}

// Best first; among equal scores the one inserted first stays first.
template <class T>
using Ranked = std::multimap<float, T, std::greater<float>>;


// The unit is a member of the sub-group or of another sub-group of the
// computer player's attack commander.
bool IsInSomeSubGroup(const ZVCPAttackSubGroup& s, const ZVComplexUnit& unit)
{
    if (s.FindMember(&unit) != nullptr) return true;
    ZVComputerPlayer* player = s.GetPlayer();
    // Asked only when the unit is not in the given sub-group; without a player the answer is no.
    return player != nullptr && player->GetCombatManager().GetAttackCommander().FindSubGroupOfUnit(&unit) != nullptr;
}

bool CasterHurt(const ZVCPASGUProphetCalamityAnalyzerBase& a, float fraction)
{
    return a.mCaster != nullptr && a.mCaster->IsWoundedUnderAttack(fraction);
}

} // namespace

// ---- the caster ----
ZVCPASGUMechProphet::ZVCPASGUMechProphet(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup)
    : ZVCPASGUProphet(unit, subGroup)
{
    mBehaviourKind = kzvcpBehaviourMechProphet;
}

bool ZVCPASGUMechProphet::TryCastOrFight(uint32_t now)
{
    // Casting has the first say. Only when no calamity is cast does the prophet fight, and only if
    // its class has state 2016; otherwise false tells the caller that neither was possible.
    if (TryCastCalamity(now)) return true;
    const ZVComplexUnit* unit = GetUnit();
    if (unit == nullptr || unit->GetClass() == nullptr || unit->GetClass()->GetStateByCode(kAttackStateCode) == nullptr)
        return false;
    // Named explicitly, so the plain member's attack runs even if a class in between overrides it.
    // Its outcome is not looked at: true means the attack was tried.
    ZVCPAttackSubGroupUnit::AttackBestTarget(now);
    return true;
}

void ZVCPASGUMechProphet::Think(uint32_t now)
{
    // Done at the first think, and again at each later one for as long as the list stays empty.
    if (mAnalyzers.empty()) BuildAnalyzers();
    if (GetUnit() != nullptr && GetUnit()->GetTileX() == krtsNoTile) mAction = kOffMap;
    // Any state but casting, being off the map included, is the base prophet's, which also leaves
    // its own next think time because of the return.
    if (mAction != kCasting) {
        ZVCPASGUProphet::Think(now);
        return;
    }
    const auto C = [&](int32_t code) { return TestCondition(code, now); };
    const auto S = [&](uint32_t code) { SetAction(code, now); };
    // Keeping away comes before the cast's validity.
    if (!C(3)) S(0);
    else if (C(904)) S(kKeepAway);
    else if (!C(1)) S(kSearchTargets);
    else if (C(6)) S(kSearchTargets);
    else if (C(5) || C(6)) S(kCasting);
    mNextThinkTime = now + 1000;
}

ZVCPASGUProphetCalamityAnalyzerBase* ZVCPASGUMechProphet::CreateCalamityAnalyzer(uint32_t powerNodeID,
                                                                               uint32_t calamityID)
{
    // The mech powers are tried first; null means the calamity is not one of them, and the base
    // prophet gets its turn.
    if (ZVCPASGUProphetCalamityAnalyzerBase* a = ZVCPCreateMechProphetAnalyzer(this, powerNodeID, calamityID))
        return a;
    return ZVCPASGUProphet::CreateCalamityAnalyzer(powerNodeID, calamityID);
}

ZVCPASGUProphetCalamityAnalyzerBase* ZVCPCreateMechProphetAnalyzer(ZVCPASGUProphet* caster, uint32_t power,
                                                                  uint32_t id)
{
    // An id of 0 asks for the calamity to be looked up from the power node. If that gives none, or
    // the manager does not know its class, no analyzer is made.
    if (id == 0) id = ZVCPPowerCalamityID(caster != nullptr ? caster->GetUnit() : nullptr, power);
    if (id == 0 || ZVCalamityManager::GetSingleton().GetCalamityClass(id) == nullptr) return nullptr;
    // Built with the calamity the node names (the id resolved above).
    switch (id) {
    // The new analyzer is not kept here; it belongs to whoever called.
    case kzvcpShieldBatteryCalamity: return new ZVCPASGUProphetCalamityAnalyzerShieldBattery(caster, power, id);
    case kzvcpTimeWarpCalamity: return new ZVCPASGUProphetCalamityAnalyzerTimeWarp(caster, power, id);
    case kzvcpTeleportCalamity: return new ZVCPASGUProphetCalamityAnalyzerTeleport(caster, power, id);
    case kzvcpInfernoCalamity: return new ZVCPASGUProphetCalamityAnalyzerInferno(caster, power, id);
    case kzvcpAntiMatterStormCalamity: return new ZVCPASGUProphetCalamityAnalyzerAntiMatterStorm(caster, power, id);
    case kzvcpNanoVirusCalamity: return new ZVCPASGUProphetCalamityAnalyzerNanoVirus(caster, power, id);
    default: return nullptr;
    }
}

// ---- the enemy counters ----
ZVCPASGUMPEnemyCounters ZVCPCountMechEnemies(const ZVCPAttackSubGroup& s)
{
    // One target may raise several cells. A citizen on foot with range 1 adds to [0][2], [0][3],
    // [1][0] and [1][4]. Row 0 leaves out whatever can fly, while row 1 looks at every target that
    // has a class.
    ZVCPASGUMPEnemyCounters c;
    for (const ZVCPASTargetUnit& r : s.mPrimaryTargets) {
        const ZVComplexUnit* u = UnitOf(r.mUnitID);
        const ZVUnitClass* k = u != nullptr ? u->GetClass() : nullptr;
        if (k == nullptr) continue;
        const bool air = (k->mMovementDomain & kzvDomainAir) != 0;
        const bool water = (k->mMovementDomain & kzvDomainWater) != 0;
        const bool building = k->IsBuilding();
        const bool citizen = k->mKind == 6 || k->mKind == 22;
        // Anything with the air or water bit, and any building, is not ground, so [0][3] and
        // [1][0] always hold the same number.
        const bool ground = !air && !water && !building;
        if (!air) {
            if (building) ++c.mRows[0][0];
            if (building && ZVCPASGUPCTargetIsUnitSetScreenOnlyWonders(nullptr, nullptr, false).Admits(r)) ++c.mRows[0][1];
            if (citizen || (!building && !k->mClassFlags.Test(27) && (k->mClassFlags.Test(2) || k->mClassFlags.Test(3))))
                ++c.mRows[0][2];
            if (ground) ++c.mRows[0][3];
            if (water) ++c.mRows[0][4];
        }
        if (ground) ++c.mRows[1][0];
        if (u->GetRange() > 1.0f) ++c.mRows[1][1];
        if (k->mClassFlags.Test(27)) ++c.mRows[1][2];
        if (air) ++c.mRows[1][3];
        if (citizen) ++c.mRows[1][4];
    }
    return c;
}

// ---- the enemy pick ----
ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerEnemyPickBase::FindTarget()
{
    // A score of 0 stands for no pick, so the target is read only after a pick made in this very
    // call.
    return FindBestEnemy() != 0.0f ? GetTargetUnit() : nullptr;
}

float ZVCPASGUProphetCalamityAnalyzerEnemyPickBase::FindBestEnemy()
{
    std::vector<ZVCPASTargetUnit> list;
    ZVCPCollectScreenedTargets(ZVCPASGUPCTargetIsUnitSetScreenBase(mCaster, this, mUseUnitSet), list);
    Ranked<ZVComplexUnit*> ranked;
    // Running from the end with a stable ranking makes the enemy listed last win among equals. A
    // score of 0 leaves the enemy out altogether.
    for (size_t i = list.size(); i-- > 0;) {
        ZVComplexUnit* u = UnitOf(list[i].mUnitID);
        if (u == nullptr) continue;
        if (const float s = ScoreEnemy(*u); s != 0.0f) ranked.emplace(s, u);
    }
    // With nobody to pick the old target and tile stay as they were; it is Settle that lets go of
    // the target afterwards.
    if (ranked.empty()) return 0.0f;
    ZVComplexUnit* u = ranked.begin()->second;
    SetTargetUnit(u);
    // The tile is kept apart from the unit because EvaluatePair later swaps the unit for a friend
    // and still needs the enemy's place.
    mTargetTileX = u->GetTileX();
    mTargetTileY = u->GetTileY();
    return ranked.begin()->first;
}

// ---- time warp ----
namespace {
// More than two enemies, or no more units than enemies.
bool ManyEnemies(const ZVCPASGUProphetCalamityAnalyzerBase& a)
{
    const ZVCPAttackSubGroup* s = a.GetSubGroup();
    if (s == nullptr) return false;
    const size_t t = s->mPrimaryTargets.size();
    // Two enemies against three members are not enough; two against two are, and so are three
    // against any number.
    return t > 2 || s->GetMembers().size() <= t;
}
} // namespace

bool ZVCPASGUProphetCalamityAnalyzerTimeWarp::ShouldEvaluate() { return ManyEnemies(*this); }

float ZVCPASGUProphetCalamityAnalyzerTimeWarp::Evaluate()
{
    mRejected = 0;
    const float r = 0.45f + 0.55f * Draw();
    const float s = FindBestEnemy();
    // The draw is worth between about 0.16 and 0.35, but only on top of a found enemy; without one
    // the total is 0 whatever was drawn.
    return Settle(*this, s != 0.0f ? s + 0.35f * r : 0.0f, mThreshold);
}

float ZVCPASGUProphetCalamityAnalyzerTimeWarp::ScoreEnemy(const ZVComplexUnit& u)
{
    // A score of 0 takes the enemy out of the ranking, so one that cannot be cast at is never
    // picked.
    const ZVCPAttackSubGroup* s = GetSubGroup();
    if (s == nullptr || u.GetClass() == nullptr || !IsCastableAt(u)) return 0.0f;
    // Units keep no experience count yet: the experience term is 0.
    float v = 0.0f;
    const uint32_t family = FamilyOf(u);
    if (family == 3) v += 0.18f;
    if (u.GetClass()->mKind == 21) v += 0.1f;
    if (Flag(u, 23)) v += 0.2f;
    // The statistics' family field is never set: it reads 0.
    if (family == 0) v += 0.3f;
    // No member carries a key-unit mark yet: only an attack on the caster
    // counts.
    if (const ZVCPAttackSubGroupUnit* m = s->FindMemberTargetedBy(&u); m != nullptr && m == mCaster) v += 0.13f;
    // Attack strength counts up to 300: 150 adds 0.15, and 300 or 900 add 0.3.
    v += 0.3f * std::min(1.0f, u.GetAttack() / 300.0f);
    return v;
}

// ---- the friend pick ----
void ZVCPASGUProphetCalamityAnalyzerFriendPickBase::Reset()
{
    ZVCPASGUProphetCalamityAnalyzerEnemyPickBase::Reset();
    mFriendUnitID = 0;
}

ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerFriendPickBase::GetFriendUnit() const { return UnitOf(mFriendUnitID); }

float ZVCPASGUProphetCalamityAnalyzerFriendPickBase::FindBestFriend()
{
    const ZVCPAttackSubGroup* s = GetSubGroup();
    // The friend is rated against the chosen enemy, so FindBestEnemy has to have set the target
    // first.
    if (s == nullptr || GetTargetUnit() == nullptr) return 0.0f;
    Ranked<ZVComplexUnit*> ranked;
    const auto& members = s->GetMembers();
    for (size_t i = members.size(); i-- > 0;) {
        ZVComplexUnit* f = members[i] != nullptr ? members[i]->GetUnit() : nullptr;
        // A non-null f also means that members[i] is not null, which the next test relies on. The
        // caster is a member as well and is passed on like the others; the scores decide about it.
        if (f == nullptr || f->mHitPoints <= 0 || f->mScenarioHidden != 0 || f->GetTileX() == krtsNoTile) continue;
        if (!IsFriendCandidate(*f, *members[i])) continue;
        if (const float v = ScoreFriend(*f); v != 0.0f) ranked.emplace(v, f);
    }
    if (ranked.empty()) return 0.0f;
    // Kept as an id, so a friend that disappears later reads as null instead of leaving a stale
    // pointer.
    mFriendUnitID = ranked.begin()->second->GetID();
    return ranked.begin()->first;
}

float ZVCPASGUProphetCalamityAnalyzerFriendPickBase::EvaluatePair(float low, float span, float friendWeight)
{
    mRejected = 0;
    // Clears the friend of an earlier round, so that a round without a friend cannot pick it up.
    mFriendUnitID = 0;
    const float r = low + span * Draw();
    const float s1 = FindBestEnemy();
    float score = 0.0f;
    if (s1 != 0.0f) {
        // For teleport, a draw of 0.5 gives r = 0.825; with an enemy of 0.4 and a friend of 0.6
        // the total is 0.14 + 0.289 + 0.21, about 0.64. Without a friend the score stays 0, so a
        // good enemy alone is never enough.
        const float p = 0.35f * s1 + 0.35f * r;
        const float s2 = FindBestFriend();
        if (s2 != 0.0f) score = p + friendWeight * s2;
    }
    Settle(*this, score, mThreshold);
    // This must come after Settle, which on a rejection releases the target and clears the friend.
    // From here on GetTargetUnit gives the friend, and the friend id is spent.
    if (mScore > 0.0f) {
        // The cast moves (or shields) the friend: it is the target, the
        // aim's tile stays the enemy's.
        SetTargetUnit(GetFriendUnit());
        mFriendUnitID = 0;
    }
    return mScore;
}

// ---- teleport ----
bool ZVCPASGUProphetCalamityAnalyzerTeleport::ShouldEvaluate() { return ManyEnemies(*this); }

float ZVCPASGUProphetCalamityAnalyzerTeleport::Evaluate() { return EvaluatePair(0.65f, 0.35f, 0.35f); }

float ZVCPASGUProphetCalamityAnalyzerTeleport::ScoreEnemy(const ZVComplexUnit& u)
{
    const ZVComplexUnit* me = GetCasterUnit();
    if (me == nullptr || u.GetClass() == nullptr || !IsCastableAt(u)) return 0.0f;
    // Units keep no experience count, classes no special mark and stats no
    // improvement factor yet: those terms add nothing.
    float v = 0.0f;
    // The terms add up independently, and an enemy that earns none of them scores 0 and drops out.
    if (FamilyOf(u) == 3) v += 0.2f;
    if (Flag(u, 23)) v += 0.25f;
    const float d = float(Dist2(*me, u));
    const float reach = 2.0f * me->GetRange();
    if (reach <= d && reach != 0.0f) v += 0.35f * std::clamp(1.0f - reach / d, 0.1f, 1.0f);
    // Both sides are squared: an enemy with range 6 earns the extra while the caster is within 6
    // tiles of it (36 <= 36).
    if (d <= u.GetRange() * u.GetRange()) return v + 0.15f;
    return v;
}

bool ZVCPASGUProphetCalamityAnalyzerTeleport::IsFriendCandidate(const ZVComplexUnit& f,
                                                                const ZVCPAttackSubGroupUnit& member)
{
    const ZVComplexUnit* target = GetTargetUnit();
    // A friend whose weapon cannot hurt the target would gain nothing from being moved to it.
    if (target == nullptr || f.GetClass() == nullptr || !CanHurt(f, *target)) return false;
    // A friend already nearer than its own range needs no teleport; one exactly at its range still
    // qualifies.
    if (float(Dist2(f, *target)) < f.GetRange() * f.GetRange()) return false;
    if (member.mCourage < 0.5f || Flag(f, 23) || FamilyOf(f) == 27 || f.GetClass()->mAttack == 0) return false;
    // Asked last, so the placement search runs only for friends that pass every other test.
    return CanPlaceNear(f);
}

bool ZVCPASGUProphetCalamityAnalyzerTeleport::CanPlaceNear(const ZVComplexUnit& f) const
{
    // The enemy's own tile is tried first; if the friend cannot enter it, a spot around it is
    // looked for, within the calamity's radius but at least 1 tile.
    if (ZVUUCanUnitEnterTile(mTargetTileX, mTargetTileY, &f)) return true;
    const ZVComplexUnit* target = GetTargetUnit();
    const int32_t size = target != nullptr && target->GetClass() != nullptr ? target->GetClass()->mTileSize : 1;
    const int32_t radius = mCalamityClass != nullptr ? int32_t(mCalamityClass->GetAreaRadius()) : 0;
    // Filled in by the search but not used: only whether a spot exists matters here.
    GETransformation where;
    GEOrientation facing;
    return ZVUUFindPlacementForUnit(GE3DPoint(float(mTargetTileX), float(mTargetTileY), 0.0f), &f, f.GetClass(),
                                    mTargetTileX, mTargetTileY, std::max(size, 1), std::max(radius, 1), false, false,
                                    false, false, where, facing, nullptr, nullptr);
}

float ZVCPASGUProphetCalamityAnalyzerTeleport::ScoreFriend(const ZVComplexUnit& f)
{
    const ZVComplexUnit* target = GetTargetUnit();
    // The caster scores 0 and so never teleports itself.
    if (target == nullptr || &f == GetCasterUnit() || f.GetClass() == nullptr) return 0.0f;
    float v = FamilyOf(f) != 3 ? 0.2f : 0.0f;
    if (f.GetClass()->mContactWeapon != 0) v += 0.15f;
    const float d = float(Dist2(f, *target));
    const float reach = 2.0f * f.GetRange();
    if (reach <= d && reach != 0.0f) v += 0.35f * std::clamp(1.0f - reach / d, 0.1f, 1.0f);
    if (target->GetClass() != nullptr && target->GetClass()->IsFavouredAIFamily(f.GetClass()->mId)) v += 0.3f;
    // Strength is capped as for the time warp, but weighs more: 150 adds 0.175, and 300 or more
    // add 0.35.
    v += 0.35f * std::min(1.0f, f.GetAttack() / 300.0f);
    return v;
}

// ---- shield battery ----
float ZVCPASGUProphetCalamityAnalyzerShieldBattery::Evaluate() { return EvaluatePair(0.25f, 0.45f, 0.45f); }

float ZVCPASGUProphetCalamityAnalyzerShieldBattery::ScoreEnemy(const ZVComplexUnit& u)
{
    const ZVComplexUnit* me = GetCasterUnit();
    const ZVCPAttackSubGroup* s = GetSubGroup();
    if (me == nullptr || s == nullptr || !IsCastableAt(u)) return 0.0f;
    // Units keep no experience count yet: the experience term is 0.
    float v = 0.0f;
    const ZVComplexUnit* aimed = u.GetFirstRealGoal() != nullptr ? AttackedBy(u) : nullptr;
    // No member carries a key-unit mark yet: the extra for one is never
    // added.
    if (aimed != nullptr && aimed->GetOwner() == me->GetOwner() && IsInSomeSubGroup(*s, *aimed)) v += 0.05f;
    return v;
}

bool ZVCPASGUProphetCalamityAnalyzerShieldBattery::IsFriendCandidate(const ZVComplexUnit& f,
                                                                     const ZVCPAttackSubGroupUnit&)
{
    // Membership in the power's target set is the whole test, and the caster passes it too if it
    // belongs there; ScoreFriend holds it back unless it is hurt.
    return IsInTargetSet(f);
}

float ZVCPASGUProphetCalamityAnalyzerShieldBattery::ScoreFriend(const ZVComplexUnit& f)
{
    const ZVComplexUnit* target = GetTargetUnit();
    if (target == nullptr) return 0.0f;
    // The caster shields itself only when wounded under attack, with 0.25 as the share.
    if (&f == GetCasterUnit() && !CasterHurt(*this, 0.25f)) return 0.0f;
    float v = FamilyOf(f) == 3 ? 0.1f : 0.0f;
    // Being the chosen enemy's target outweighs the family by five to one. A friend that is
    // neither attacked by that enemy nor of family 3 scores 0 and is left out.
    if (AttackedBy(*target) == &f) v += 0.5f;
    return v;
}

// ---- nano virus and inferno ----
ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerSplashPickBase::FindTarget()
{
    return TakeBySplash(ZVCPASGUPCTargetIsUnitSetScreenRangedOrSpecialUnits(mCaster, this, true));
}

namespace {
uint32_t Counter(const ZVCPASGUProphetCalamityAnalyzerBase& a, int row, int column)
{
    const ZVCPAttackSubGroup* s = a.GetSubGroup();
    // The whole target list is counted afresh on each call; without a sub-group the count is 0,
    // which closes the gate in ShouldEvaluate.
    return s != nullptr ? ZVCPCountMechEnemies(*s).mRows[row][column] : 0;
}

// The caster in its own town: a twentieth; the largest crowd of the
// power's targets: 0.15 more for each neighbour.
float InOwnTown(const ZVCPASGUProphetCalamityAnalyzerBase& a, float v)
{
    // Scaled down rather than forbidden: 0.3 becomes 0.015, which still has to reach the threshold
    // in Settle.
    const ZVComplexUnit* me = a.GetCasterUnit();
    if (me != nullptr && ZVCPCasterInOwnTown(*me)) v *= 0.05f;
    return v;
}
float Cluster(const ZVCPASGUProphetCalamityAnalyzerBase& a, float v)
{
    const int32_t m = ZVCPLargestTargetCluster(a);
    // A count of 4 multiplies the score by 1.6; 0 or less leaves it as it is.
    if (m >= 1) v *= 1.0f + 0.15f * float(m);
    return v;
}
} // namespace

bool ZVCPASGUProphetCalamityAnalyzerNanoVirus::ShouldEvaluate() { return Counter(*this, 0, 3) > 0; }

float ZVCPASGUProphetCalamityAnalyzerNanoVirus::Evaluate()
{
    mRejected = 0;
    const float r = 0.35f + 0.65f * Draw();
    // A draw of 0.5 gives 0.35 * 0.675, about 0.236; a count of 4 lifts that to 0.378, while
    // standing in the own town would cut it to 0.019.
    float v = Cluster(*this, InOwnTown(*this, 0.35f * r));
    // Even the best rating is worth nothing without something to aim at.
    if (FindTarget() == nullptr) v = 0.0f;
    return Settle(*this, v, mThreshold);
}

// The gate also lets through other targets marked by class flag 2 or 3, so Evaluate may well find
// no citizens.
bool ZVCPASGUProphetCalamityAnalyzerInferno::ShouldEvaluate() { return Counter(*this, 0, 2) > 0; }

float ZVCPASGUProphetCalamityAnalyzerInferno::Evaluate()
{
    mRejected = 0;
    const ZVCPAttackSubGroup* s = GetSubGroup();
    const float r = 0.35f + 0.55f * Draw();
    float v = InOwnTown(*this, 0.35f * r);
    uint32_t citizens = 0;
    if (s != nullptr)
        for (const ZVCPASTargetUnit& t : s->mPrimaryTargets)
            if (const ZVComplexUnit* u = UnitOf(t.mUnitID);
                u != nullptr && u->GetClass() != nullptr && (u->GetClass()->mKind == 6 || u->GetClass()->mKind == 22))
                ++citizens;
    // The bonuses multiply. A draw of 0.5 gives about 0.219; 8 citizens make it 0.263, and a
    // cluster of 2 makes it 0.341.
    if (citizens >= 1) v *= 1.0f + 0.025f * float(citizens);
    v = Cluster(*this, v);
    if (FindTarget() == nullptr) v = 0.0f;
    return Settle(*this, v, mThreshold);
}

// ---- anti-matter storm ----
bool ZVCPASGUProphetCalamityAnalyzerAntiMatterStorm::ShouldEvaluate() { return Counter(*this, 1, 0) > 0; }

float ZVCPASGUProphetCalamityAnalyzerAntiMatterStorm::Evaluate()
{
    mRejected = 0;
    // The draw alone is worth 0.0875 to 0.245. Unlike the nano virus and the inferno, this power
    // is neither cut in the own town nor raised by a cluster.
    float v = (0.25f + 0.45f * Draw()) * 0.35f;
    const ZVCPAttackSubGroup* s = GetSubGroup();
    if (s != nullptr) {
        const ZVCPASGUMPEnemyCounters c = ZVCPCountMechEnemies(*s);
        const uint32_t c0 = c.mRows[1][0], c1 = c.mRows[1][1], c2 = c.mRows[1][2];
        // Ranged and flag 27 targets count only when at least one ground target is present, though
        // they need not be ground themselves. With 3 ground, 2 ranged and 1 flagged, 0.15 + 0.2 +
        // 0.3 = 0.65 is added.
        if (c0 > 0) {
            v += 0.05f * float(c0);
            if (c1 > 0) v += 0.1f * float(c1);
            if (c2 > 0) v += 0.3f * float(c2);
            // Units keep no experience count yet: their sum adds nothing.
        }
    }
    if (FindTarget() == nullptr) v = 0.0f;
    return Settle(*this, v, mThreshold);
}

ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerAntiMatterStorm::FindTarget()
{
    // The aim is taken from the screened list as a whole instead of from a ranking of single
    // enemies, so ScoreEnemy plays no part here.
    std::vector<ZVCPASTargetUnit> list;
    ZVCPCollectScreenedTargets(ZVCPASGUPCTargetIsUnitSetScreenBase(mCaster, this, true), list);
    return TakeNearestCentroid(list);
}
