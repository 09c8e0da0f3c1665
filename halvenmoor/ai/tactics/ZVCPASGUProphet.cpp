/*
 * Runs casters in a computer player's attack subgroup: it picks which calamity to cast and where,
 * and when to keep away from enemies instead. Each caster owns a list of analyzers, one for each
 * tech tree node that yields one; TryCastCalamity lets them score their powers and turns the best
 * into a goal for the subgroup. Think drives this as a state machine, asking TestCondition for
 * facts and SetAction for the change, and leaves states it does not handle to the base class. The
 * hero and military magician variants add ordinary fighting and loosen the test that keeps the
 * casting state going. The analyzers must be built before the list is used, so Think and
 * TryCastCalamity build them when it is empty.
 */
#include "halvenmoor/ai/tactics/ZVCPASGUProphet.h"

#include "halvenmoor/ai/tactics/ZVCPASGUPAnalyzers.h"

#include <cmath>
#include <functional>
#include <map>

#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using zvcpsg::Draw;
using zvcpsg::DrawBetween;
using zvcpsg::TileExists;

constexpr uint32_t kIdle = 0, kCasting = 300, kOffMap = 700, kSearchTargets = 800, kKeepAway = 905;
constexpr int32_t kStateMove = 8000;
constexpr float kReplaceFactor = 2.59f;
constexpr int kScatterTries = 13;
constexpr float kTwoPi = 6.2831855f;

// Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2.
long Round(float v) { return long(std::floor(v + 0.5f)); }

} // namespace

ZVCPASGUProphet::ZVCPASGUProphet(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup)
    : ZVCPAttackSubGroupUnit(unit, subGroup)
{
    mBehaviourKind = kzvcpBehaviourProphet;
}

ZVCPASGUProphet::~ZVCPASGUProphet()
{
    for (ZVCPASGUProphetCalamityAnalyzerBase* a : mAnalyzers) delete a;
    mAnalyzers.clear();
}

void ZVCPASGUProphet::BuildAnalyzers()
{
    // The list is owned: analyzers still held are freed, not dropped.
    for (ZVCPASGUProphetCalamityAnalyzerBase* a : mAnalyzers) delete a;
    mAnalyzers.clear();
    const ZVComplexUnit* unit = GetUnit();
    // Leaving here keeps the loaded records, so a later call, once the unit and its class can be
    // found, can still apply them.
    if (unit == nullptr || unit->GetClass() == nullptr) return;
    const ZVUnitClass& c = *unit->GetClass();
    for (size_t i = c.GetNumberOfTechTreeNodeIDs(); i-- > 0;)
        if (ZVCPASGUProphetCalamityAnalyzerBase* a = CreateCalamityAnalyzer(uint32_t(c.GetTechTreeNodeID(i)), 0))
            mAnalyzers.push_back(a);
    // A loaded caster's analyzers go on where the saved ones were.
    std::vector<AnalyzerRecord> loaded;
    // The swap empties the member, so the loaded state is used for one build at most, whether or
    // not it fits.
    loaded.swap(mLoadedAnalyzers);
    if (loaded.size() != mAnalyzers.size()) return;
    // Every calamity id is compared before anything is copied. One mismatch drops the whole set,
    // so no analyzer ends up with another power's score or target.
    for (size_t i = 0; i < loaded.size(); ++i)
        if (loaded[i].mCalamityID != mAnalyzers[i]->mCalamityID) return;
    for (size_t i = 0; i < loaded.size(); ++i) {
        ZVCPASGUProphetCalamityAnalyzerBase& a = *mAnalyzers[i];
        a.mScore = loaded[i].mScore;
        a.mTargetTileX = loaded[i].mTargetTileX;
        a.mTargetTileY = loaded[i].mTargetTileY;
        a.mTargetUnitID = loaded[i].mTargetUnitID;
        a.mRejected = loaded[i].mRejected;
    }
}

void ZVCPASGUProphet::VisitKindRecord(ZVArchive& a)
{
    // Nothing built yet: what was read is written back unchanged.
    const bool built = !mAnalyzers.empty();
    // When writing, this is the size of whichever list supplies the records below; when reading,
    // Count replaces it with the stored number.
    uint32_t count = uint32_t(built ? mAnalyzers.size() : mLoadedAnalyzers.size());
    if (!a.Count("mAnalyzers-Size", count, kzvcpMaxAnalyzers, 21)) return;
    if (a.IsReading()) mLoadedAnalyzers.clear();
    for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
        AnalyzerRecord r;
        if (!a.IsReading() && built) {
            const ZVCPASGUProphetCalamityAnalyzerBase& from = *mAnalyzers[i];
            r = {from.mCalamityID, from.mScore, from.mTargetTileX, from.mTargetTileY, from.mTargetUnitID,
                 from.mRejected};
        } else if (!a.IsReading()) {
            r = mLoadedAnalyzers[i];
        }
        a.U32("mAnalyzers.mCalamityID", r.mCalamityID);
        a.F32("mAnalyzers.mScore", r.mScore);
        a.I32("mAnalyzers.mTargetTileX", r.mTargetTileX);
        a.I32("mAnalyzers.mTargetTileY", r.mTargetTileY);
        a.U32("mAnalyzers.mTargetUnitID", r.mTargetUnitID);
        a.U8("mAnalyzers.mRejected", r.mRejected);
        // A record cut short by a failed read is not kept. The records wait in mLoadedAnalyzers
        // until BuildAnalyzers has live analyzers to put them on.
        if (a.IsReading() && !a.Failed()) mLoadedAnalyzers.push_back(r);
    }
}

ZVCPASGUProphetCalamityAnalyzerBase* ZVCPASGUProphet::CreateCalamityAnalyzer(uint32_t powerNodeID, uint32_t calamityID)
{
    return ZVCPCreateProphetAnalyzer(this, powerNodeID, calamityID);
}

bool ZVCPASGUProphet::IsCastStillValid(const ZVUGCastCalamity* goal) const
{
    const ZVComplexUnit* unit = GetUnit();
    // A null goal means the unit's current one; if that is not a cast, the answer is false.
    // TestCondition relies on this when it passes null.
    if (goal == nullptr && unit != nullptr) goal = dynamic_cast<const ZVUGCastCalamity*>(unit->GetCurrentGoal());
    if (goal == nullptr) return false;
    const ZVCalamityClass* c = ZVCalamityManager::GetSingleton().GetCalamityClass(goal->GetCalamityType());
    if (c == nullptr) return false;
    GE3DPoint p;
    goal->GetTargetPoint(p);
    // CanCast answers 0 when nothing stands against the cast; any other value makes the goal
    // invalid.
    return c->CanCast(unit, int32_t(Round(p.GetX())), int32_t(Round(p.GetY())), true, true, true, goal->GetTarget(),
                      nullptr) == 0;
}

bool ZVCPASGUProphet::TryCastCalamity(uint32_t now)
{
    ZVComplexUnit* unit = GetUnit();
    ZVCPAttackSubGroup* s = GetSubGroup();
    if (unit == nullptr || s == nullptr || unit->mAbilityPoints < 1) return false;
    if (mAnalyzers.empty()) BuildAnalyzers();
    // Best first; among equal scores the analyzer met first (the later in
    // the list) stays first.
    std::multimap<float, ZVCPASGUProphetCalamityAnalyzerBase*, std::greater<float>> rated;
    for (size_t i = mAnalyzers.size(); i-- > 0;) {
        ZVCPASGUProphetCalamityAnalyzerBase* a = mAnalyzers[i];
        // The yes-or-no tests come before Evaluate, so a power that cannot be used now is not
        // scored, and an old mScore of a skipped analyzer never enters the ranking.
        if (!a->CanCastNow() || !a->IsPowerAvailable() || !a->ShouldEvaluate()) continue;
        a->Evaluate();
        if (a->mScore > 0.0f) rated.emplace(a->mScore, a);
    }
    if (rated.empty()) return false;
    ZVCPASGUProphetCalamityAnalyzerBase* best = rated.begin()->second;
    const auto* running = dynamic_cast<const ZVUGCastCalamity*>(unit->GetCurrentGoal());
    // A valid cast under way is protected from being swapped at every think; a cast that is no
    // longer valid falls through and is replaced by the best one.
    if (running != nullptr && IsCastStillValid(running)) {
        const uint32_t power = running->GetCalamityType();
        if (best->mCalamityID == power) {
            // The same power on the same tile is already being done. On another tile the code goes
            // on and gives a new goal, without asking for a better score.
            if (best->mTargetTileX == running->GetTileX() && best->mTargetTileY == running->GetTileY()) return false;
        } else {
            // The ranking is sorted downwards, so the first match is the running power's best
            // current score. It stays 0 when that power was not rated this time, and then the
            // running cast is kept.
            float same = 0.0f;
            for (const auto& [score, a] : rated)
                if (a->mCalamityID == power) {
                    same = score;
                    break;
                }
            // A different power must beat the running one clearly: with the running power at 10, a
            // best score of 25 changes nothing, while 26 passes the limit of 25.9.
            if (same <= 0.0f || best->mScore <= kReplaceFactor * same) return false;
        }
    }
    if (TileExists(U2DPoint<long>(best->mTargetTileX, best->mTargetTileY))) {
        ZVComplexUnit* target = best->GetTargetUnit();
        auto* goal = new ZVUGCastCalamity(unit, target, best->mTargetTileX, best->mTargetTileY, best->mPowerID, true,
                                          best->mCalamityID);
        // The subgroup takes the goal over only when it accepts it; a refused goal is still owned
        // here and must be deleted. The cooldown starts only for an accepted goal. Slots count
        // from 1, so slot 3 writes mCastTimers[2], and slot 0 has no timer.
        if (!s->GiveGoal(unit, goal, 0, kStateMove)) {
            delete goal;
        } else if (best->mCooldownSlot >= 1 && best->mCooldownSlot <= s->mCastTimers.size()) {
            s->mCastTimers[best->mCooldownSlot - 1] = now + best->mCooldown;
        }
    }
    // True means that a power was chosen, even if its tile does not exist or the goal was refused.
    // Callers then do not go on to fight in the same step.
    return true;
}

void ZVCPASGUProphet::SetAction(uint32_t code, uint32_t now)
{
    // Only casting is handled here. It sets the attack timer whether or not a cast was found: at
    // time 50000 the next value lies between 60000 and 70000.
    if (code != kCasting) {
        ZVCPAttackSubGroupUnit::SetAction(code, now);
        return;
    }
    mAction = code;
    TryCastCalamity(now);
    mAttackTimer = now + uint32_t(DrawBetween(10000, 20000));
}

bool ZVCPASGUProphet::TestCondition(int32_t code, uint32_t now)
{
    // Condition 1 asks whether the present action still makes sense. For a pure caster that is the
    // cast alone, so a unit without a cast goal fails it and leaves the casting state.
    if (code == 1) return IsCastStillValid(nullptr);
    return ZVCPAttackSubGroupUnit::TestCondition(code, now);
}

void ZVCPASGUProphet::Think(uint32_t now)
{
    const auto C = [&](int32_t code) { return TestCondition(code, now); };
    const auto S = [&](uint32_t code) { SetAction(code, now); };
    if (mAnalyzers.empty()) BuildAnalyzers();
    // This runs before the switch, so a unit that has left the map drops casting or keeping away
    // at once and goes to the base class's Think.
    if (GetUnit() != nullptr && GetUnit()->GetTileX() == krtsNoTile) mAction = kOffMap;
    switch (mAction) {
    case kCasting:
        // The first test that holds decides, and at most one action is set for each think. A new
        // cast comes last, after the checks for a lost cast, a new search and danger.
        if (!C(3)) S(kIdle);
        else if (!C(1)) S(kSearchTargets);
        else if (C(6)) S(kSearchTargets);
        else if (C(904)) S(kKeepAway);
        else if (C(5)) S(kCasting);
        break;
    case kKeepAway:
        if (!C(3)) S(kIdle);
        else if (!C(904)) S(kSearchTargets);
        else if (C(900)) S(kKeepAway);
        break;
    default: ZVCPAttackSubGroupUnit::Think(now); return;
    }
    // Reached only from the two states handled above; the default branch returns first and leaves
    // the next think time to the base class.
    mNextThinkTime = now + 1000;
}

bool ZVCPASGUProphet::CanAttackTarget(const ZVComplexUnit& target, bool whenAssigning, bool counterpartOnly) const
{
    // One analyzer that accepts the target is enough. Its own test goes first, then its target
    // set; with neither, it accepts any unit, except for calamities 35 and 101. The two flags
    // matter only to the base answer at the end.
    for (size_t i = mAnalyzers.size(); i-- > 0;) {
        const ZVCPASGUProphetCalamityAnalyzerBase* a = mAnalyzers[i];
        if (a->mNoUnitTarget != 0) continue;
        if (a->mOwnTargetTest != 0) {
            if (a->AcceptsTargetUnit(target)) return true;
            continue;
        }
        if (a->mTargetUnitSet == nullptr) {
            if (a->mCalamityID != 35 && a->mCalamityID != 101) return true;
            continue;
        }
        if (a->IsInTargetSet(target)) return true;
    }
    return ZVCPAttackSubGroupUnit::CanAttackTarget(target, whenAssigning, counterpartOnly);
}

bool ZVCPASGUProphet::IsEnergyUnitUnderAttack()
{
    // A power still usable: no need to keep away.
    bool usable = false;
    for (size_t i = mAnalyzers.size(); i-- > 0;) {
        ZVCPASGUProphetCalamityAnalyzerBase* a = mAnalyzers[i];
        // A rejected power does not count as usable in this call, but its mark is cleared, so the
        // next call considers it again.
        if (a->mRejected != 0) {
            a->mRejected = 0;
            continue;
        }
        if (a->CanCastNow() && a->ShouldEvaluate()) {
            usable = true;
            break;
        }
    }
    if (usable) return false;
    ZVComplexUnit* unit = GetUnit();
    ZVCPAttackSubGroup* s = GetSubGroup();
    if (unit == nullptr || s == nullptr || unit->GetClass() == nullptr) return false;
    const ZVUnitClass& mine = *unit->GetClass();
    const auto hurts = [](const ZVUnitClass& target, const ZVUnitClass& attacker) {
        return ZVUnitClass::GetDamageFactor(target, attacker.mAmmunitionType, attacker.mDamageType) != 0.0f;
    };
    const auto enemyAt = [&](size_t i) {
        return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(s->mPrimaryTargets[i].mUnitID));
    };
    const U2DPoint<long> at(unit->GetTileX(), unit->GetTileY());
    // Enemies near that can hurt it: keep away from those it cannot hurt
    // back (no class has another form to hurt them with).
    bool threatened = false, fightsBack = unit->GetAttack() != 0.0f, canHurtOne = false;
    // Looks for threats until one is found that this unit can damage too. Enemies that cannot
    // damage it are passed over, however near they are.
    for (size_t i = s->mPrimaryTargets.size(); i-- > 0 && !canHurtOne;) {
        const ZVComplexUnit* e = enemyAt(i);
        if (e == nullptr || e->GetClass() == nullptr || !hurts(mine, *e->GetClass())) continue;
        const long d = zvcpsg::DistanceSquared(at, U2DPoint<long>(e->GetTileX(), e->GetTileY()));
        if (d > 36 && float(d) > 2.0f * e->GetRange()) continue;
        threatened = true;
        if (hurts(*e->GetClass(), mine)) canHurtOne = true;
        else fightsBack = false;
    }
    if (!threatened) return false;
    // Each threat counted so far was one the unit cannot damage, and each cleared fightsBack, so
    // the answer here is to keep away.
    if (!canHurtOne) return !fightsBack;
    // It could fight back: only the hardest computer players weigh it.
    const ZVComputerPlayer* player = s->GetPlayer();
    const int32_t level = player != nullptr ? player->GetParameters().mDifficultyLevel : 0;
    if (level < 2) return false;
    // Even at these levels, a draw above 0.5 makes the unit stay, so it does not weigh retreat at
    // every think.
    if (Draw() > 0.5f) return false;
    // With mCourage at 0.5 the limit is 0.44: a unit with 50 of 100 hit points stays, one with 40
    // goes on to the comparison with its attackers.
    const float limit = 0.35f + mCourage * 0.18f;
    if (unit->GetMaxHitPoints() <= 0 || float(unit->mHitPoints) / float(unit->GetMaxHitPoints()) >= limit) return false;
    bool away = false;
    for (size_t i = s->mPrimaryTargets.size(); i-- > 0;) {
        const ZVComplexUnit* e = enemyAt(i);
        if (e == nullptr || e->GetClass() == nullptr || !hurts(*e->GetClass(), mine)) continue;
        const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(e->GetFirstRealGoal());
        // Only enemies whose first real goal is an attack on this very unit are compared; others
        // nearby do not count.
        if (attack == nullptr || attack->GetTarget() != unit) continue;
        away = e->GetAttack() > unit->GetAttack() ||
               (e->GetAttack() == unit->GetAttack() && unit->mHitPoints < e->mHitPoints);
    }
    return away;
}

void ZVCPASGUProphet::Scatter()
{
    ZVComplexUnit* unit = GetUnit();
    ZVCPAttackSubGroup* s = GetSubGroup();
    if (unit == nullptr || s == nullptr) return;
    // The cast goal supplies the point to move away from, so a unit whose first real goal is
    // something else is left alone.
    const auto* cast = dynamic_cast<const ZVUGCastCalamity*>(unit->GetFirstRealGoal());
    if (cast == nullptr) return;
    GE3DPoint c;
    cast->GetTargetPoint(c);
    float ux = 0.0f, uy = 0.0f;
    unit->GetPosition2D(ux, uy);
    // Away from the cast's point, turned by up to a fifth of a turn.
    const float heading = std::atan2(uy - c.GetY(), ux - c.GetX());
    // A draw of 0.5 gives the straight line away from the point; 0 and 1 turn it by 72 degrees to
    // either side.
    const float a = heading + kTwoPi * (-0.2f + 0.4f * Draw());
    const uint16_t group = gAIContinentManager.GetPathAreaGroupAt(unit->GetTileX(), unit->GetTileY(), 2);
    // The direction is fixed before the loop and only the distance, from 4 to 12 tiles, is drawn
    // again, so all tries lie on one line. The cosine of a quarter turn minus the angle is its
    // sine. A spot must exist and share the unit's path area group, which rules out places in
    // another area.
    for (int i = 0; i < kScatterTries; ++i) {
        const float d = 4.0f + 8.0f * Draw();
        const U2DPoint<long> p(Round(ux + d * std::cos(a)), Round(uy + d * std::cos(kTwoPi / 4.0f - a)));
        if (!TileExists(p) || gAIContinentManager.GetPathAreaGroupAt(p.x, p.y, 2) != group) continue;
        auto* goal = new ZVUGLocation(float(p.x), float(p.y), 0.0f, true, true, false, 0.0f, false, 0, false, false,
                                      false);
        if (!s->GiveGoal(unit, goal, 0, kStateMove)) delete goal;
        return;
    }
}

bool ZVCPScatterCaster(ZVComplexUnit& unit)
{
    auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner());
    ZVComputerPlayer* computer = owner != nullptr ? owner->GetComputerPlayer() : nullptr;
    if (computer == nullptr) return false;
    ZVCPAttackSubGroup* s = computer->GetCombatManager().GetAttackCommander().FindSubGroupOfUnit(&unit);
    auto* caster = s != nullptr ? dynamic_cast<ZVCPASGUProphet*>(s->FindMember(&unit)) : nullptr;
    if (caster == nullptr) return false;
    // Scatter reports nothing, so the state code before and after the call shows whether the unit
    // was really set moving.
    const int32_t before = unit.GetStateCode();
    caster->Scatter();
    // A caster boxed in is given nothing: it would stand in the flight for
    // good.
    return unit.GetStateCode() != before;
}

namespace {

constexpr int32_t kAttackStateCode = 2016;

bool CanFight(const ZVComplexUnit* unit)
{
    return unit != nullptr && unit->GetClass() != nullptr && unit->GetClass()->GetStateByCode(kAttackStateCode) != nullptr;
}

} // namespace

ZVCPASGUHero::ZVCPASGUHero(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup) : ZVCPASGUProphet(unit, subGroup)
{
    mBehaviourKind = kzvcpBehaviourHero;
}

bool ZVCPASGUHero::TryCastOrFight(uint32_t now)
{
    // A cast wins over fighting. False is left for a unit that found no cast and whose class lacks
    // the attack state; once the fight is handed to the base class the answer is true.
    if (TryCastCalamity(now)) return true;
    if (!CanFight(GetUnit())) return false;
    ZVCPAttackSubGroupUnit::AttackBestTarget(now);
    return true;
}

bool ZVCPASGUHero::IsWoundedUnderAttack(float threshold) const
{
    return ZVCPASGUProphet::IsWoundedUnderAttack(threshold) || IsThreatenedWhileHurt();
}

bool ZVCPASGUHero::IsThreatenedWhileHurt() const
{
    const ZVComplexUnit* unit = GetUnit();
    const ZVCPAttackSubGroup* s = GetSubGroup();
    if (unit == nullptr || s == nullptr || unit->GetClass() == nullptr) return false;
    // Only below a quarter of full health, worked out without division: 24 of 100 gives 96 and
    // goes on, 25 gives 100 and stops here.
    if (4 * unit->mHitPoints >= unit->GetMaxHitPoints()) return false;
    for (size_t i = s->mPrimaryTargets.size(); i-- > 0;) {
        const auto* e = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(s->mPrimaryTargets[i].mUnitID));
        if (e == nullptr || e->GetClass() == nullptr) continue;
        if (ZVUnitClass::GetDamageFactor(*unit->GetClass(), e->GetClass()->mAmmunitionType, e->GetClass()->mDamageType) ==
            0.0f)
            continue;
        const long d = zvcpsg::DistanceSquared(U2DPoint<long>(unit->GetTileX(), unit->GetTileY()),
                                               U2DPoint<long>(e->GetTileX(), e->GetTileY()));
        if (d <= 49 || float(d) <= 2.0f * e->GetRange()) return true;
    }
    return false;
}

bool ZVCPASGUHero::TestCondition(int32_t code, uint32_t now)
{
    // A hero may be casting or fighting. Without a cast goal the question goes straight to
    // ZVCPAttackSubGroupUnit, since the prophet's version would call every ordinary fight invalid.
    if (code == 1) {
        const ZVComplexUnit* unit = GetUnit();
        if (unit != nullptr && dynamic_cast<const ZVUGCastCalamity*>(unit->GetCurrentGoal()) != nullptr)
            return IsCastStillValid(nullptr);
        return ZVCPAttackSubGroupUnit::TestCondition(code, now);
    }
    return ZVCPASGUProphet::TestCondition(code, now);
}

ZVCPASGUMilitaryMagician::ZVCPASGUMilitaryMagician(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup)
    : ZVCPASGUProphet(unit, subGroup)
{
    mBehaviourKind = kzvcpBehaviourMilitaryMagician;
}

bool ZVCPASGUMilitaryMagician::TryCastOrFight(uint32_t now)
{
    if (TryCastCalamity(now)) return true;
    if (!CanFight(GetUnit())) return false;
    ZVCPAttackSubGroupUnit::AttackBestTarget(now);
    return true;
}

bool ZVCPASGUMilitaryMagician::TestCondition(int32_t code, uint32_t now)
{
    if (code == 1) {
        const ZVComplexUnit* target = GetTarget();
        // Either a valid cast or a target with at least 1 hit point keeps the state going, so a
        // fight started after a failed cast is not broken off for lack of a cast goal.
        return IsCastStillValid(nullptr) || (target != nullptr && target->mHitPoints >= 1);
    }
    return ZVCPASGUProphet::TestCondition(code, now);
}

void ZVCPASGUMilitaryMagician::Think(uint32_t now)
{
    // Both steps repeat what the prophet's Think does, because the casting branch below never
    // calls it. The off-map check must come before mAction is tested, so that such a unit takes
    // the inherited path.
    if (mAnalyzers.empty()) BuildAnalyzers();
    if (GetUnit() != nullptr && GetUnit()->GetTileX() == krtsNoTile) mAction = kOffMap;
    if (mAction != kCasting) {
        ZVCPASGUProphet::Think(now);
        return;
    }
    const auto C = [&](int32_t code) { return TestCondition(code, now); };
    const auto S = [&](uint32_t code) { SetAction(code, now); };
    // The order is the priority. Unlike in the prophet's chain, danger (904) is tested before the
    // validity of the present action, so a threatened unit keeps away even when its cast or target
    // has just become invalid.
    if (!C(3)) S(kIdle);
    else if (C(105)) S(101);
    else if (C(904)) S(kKeepAway);
    else if (C(901) && C(301)) S(301);
    else if (C(303)) S(303);
    else if (!C(1) || C(6)) S(kSearchTargets);
    else if (C(902)) S(901);
    else if (C(5) || C(6)) S(kCasting);
    mNextThinkTime = now + 1000;
}
