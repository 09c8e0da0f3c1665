/*
 * Gives the special-operations unit its hurt threshold and its building bomb.
 * CreateCalamityAnalyzer makes the bomb analyzer for two calamity ids and leaves the others to the
 * military magician. ShouldEvaluate is the cheap filter; Evaluate then adds a random base to the
 * rating from FindBestEnemy, which sets the aim and has ScoreEnemy rate each record. Score, aim
 * and rejected flag end up in the base analyzer's fields. Targets travel as unit ids and are
 * looked up again at each step, so a unit that is gone drops out.
 */
#include "halvenmoor/ai/tactics/ZVCPASGUSpecialOps.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using zvcpsg::Draw;

constexpr uint32_t kBombCalamityA = 1, kBombCalamityB = 25;
constexpr uint32_t kBombTimer = 4;
constexpr int32_t kGateKind = 25;
constexpr int32_t kBreachMode = 2002;

// Id 0 means no unit. An id that is not found, or that belongs to something other than a
// ZVComplexUnit, gives null too, so callers test the result.
ZVComplexUnit* UnitOf(uint32_t id) { return id != 0 ? dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)) : nullptr; }

U2DPoint<long> TileOf(const ZVComplexUnit& u) { return U2DPoint<long>(u.GetTileX(), u.GetTileY()); }

// The owner's long cool-down: 360, 120 or 30 seconds by difficulty.
uint32_t LongCooldown(const ZVCPASGUProphet* caster)
{
    // A caster without a sub-group or player counts as level 1.
    const ZVCPAttackSubGroup* s = caster != nullptr ? caster->GetSubGroup() : nullptr;
    const int32_t level = s != nullptr && s->GetPlayer() != nullptr ? s->GetPlayer()->GetParameters().mDifficultyLevel : 1;
    // In milliseconds. Negative levels wait as long as level 0, and levels above 2 as short as
    // level 2.
    return level <= 0 ? 360000u : level == 1 ? 120000u : 30000u;
}

// The unit stands in a town of its owner that no other town of that owner
// outvalues.
bool InOwnersMainTown(const ZVComplexUnit& u)
{
    // A unit without a ZVPlayer owner, or outside its owner's towns, is in no main town.
    auto* owner = dynamic_cast<ZVPlayer*>(u.GetOwner());
    const ZVTown* town = owner != nullptr ? owner->FindTownContaining(TileOf(u)) : nullptr;
    if (town == nullptr) return false;
    // Only a strictly higher cost beats the town: with towns of 500, 500 and 300, a unit in either
    // 500 town passes.
    for (size_t i = 0; i < owner->GetTownCount(); ++i)
        if (const ZVTown* other = owner->GetTownAt(i); other != nullptr && other->GetCost() > town->GetCost())
            return false;
    return true;
}

} // namespace

// ---- the unit ----
ZVCPASGUSpecialOps::ZVCPASGUSpecialOps(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup)
    : ZVCPASGUMilitaryMagician(unit, subGroup)
{
    // Set after the base constructors have run, so this kind is the one that stays.
    mBehaviourKind = kzvcpBehaviourSpecialOps;
}

bool ZVCPASGUSpecialOps::TestCondition(int32_t code, uint32_t now)
{
    if (code == 6) return IsWoundedUnderAttack(0.5f);
    return ZVCPASGUMilitaryMagician::TestCondition(code, now);
}

ZVCPASGUProphetCalamityAnalyzerBase* ZVCPASGUSpecialOps::CreateCalamityAnalyzer(uint32_t powerNodeID, uint32_t calamityID)
{
    // The id is resolved first, so a bomb power is recognised even when the caller passes 0.
    const uint32_t id = calamityID != 0 ? calamityID : ZVCPPowerCalamityID(GetUnit(), powerNodeID);
    if (id == kBombCalamityA || id == kBombCalamityB) {
        // A bomb without a loaded calamity class gets no analyzer at all; it does not fall back to
        // the magician's.
        if (ZVCalamityManager::GetSingleton().GetCalamityClass(id) == nullptr) return nullptr;
        return new ZVCPASGUProphetCalamityAnalyzerBuildingBomb(this, powerNodeID, id);
    }
    // Passes the caller's id on as it came, 0 included, not the one resolved above.
    return ZVCPASGUMilitaryMagician::CreateCalamityAnalyzer(powerNodeID, calamityID);
}

// ---- the building bomb ----
ZVCPASGUProphetCalamityAnalyzerBuildingBomb::ZVCPASGUProphetCalamityAnalyzerBuildingBomb(ZVCPASGUProphet* caster,
                                                                                       uint32_t powerID,
                                                                                       uint32_t calamityID)
    : ZVCPASGUProphetCalamityAnalyzerBase(caster, powerID, calamityID)
{
    // These two fields tie the bomb to the sub-group's shared timer. The difficulty is read once
    // here, when the analyzer is built.
    mCooldownSlot = kBombTimer;
    mCooldown = LongCooldown(caster);
}

bool ZVCPASGUProphetCalamityAnalyzerBuildingBomb::ShouldEvaluate()
{
    const ZVCPAttackSubGroup* s = GetSubGroup();
    if (s == nullptr) return false;
    // With no primary targets in a sub-group that has members, the bomb is rated only if the
    // caster passes the wounded test at 0.35. One target is enough to skip that test.
    const size_t targets = s->mPrimaryTargets.size();
    if (targets < s->GetMembers().size() && targets == 0 &&
        !(mCaster != nullptr && mCaster->IsWoundedUnderAttack(0.35f)))
        return false;
    return s->mTargetCensus.mBuildingCount > 0;
}

float ZVCPASGUProphetCalamityAnalyzerBuildingBomb::Evaluate()
{
    mRejected = 0;
    const ZVCPAttackSubGroup* s = GetSubGroup();
    // The random base runs from 0.1575 at a draw of 0 to 0.35 at a draw of 1, so equal situations
    // need not give equal scores.
    float v = (0.45f + 0.55f * Draw()) * 0.35f;
    std::vector<ZVCPASTargetUnit> buildings;
    // This list decides just the town bonus. Its first entry stands for the whole list, even when
    // FindBestEnemy later picks another building.
    ZVCPCollectScreenedTargets(ZVCPASGUSOPCTargetIsUnitSetScreenOnlyBuildings(mCaster, this, true), buildings);
    if (!buildings.empty())
        if (const ZVComplexUnit* first = UnitOf(buildings.front().mUnitID); first != nullptr && InOwnersMainTown(*first))
            v *= 1.35f;
    // The bonuses multiply: a base of 0.35 with both becomes 0.35 * 1.35 * 1.45, about 0.685,
    // before the target's rating is added.
    if (s != nullptr && s->mTargetCensus.mCategory4BuildingCount > 0) v *= 1.45f;
    float best = 0.0f;
    // Without a target the base counts for nothing, whatever the bonuses made of it.
    v = FindBestEnemy(best) != nullptr ? v + best : 0.0f;
    // A base of 0.1575 with a target rated 0.19 totals 0.3475 and is rejected at the default
    // threshold; with a target rated 0.4 it totals 0.5575 and stands. A rejection clears the
    // target unit but leaves the aim tile.
    if (v < mThreshold) {
        ReleaseTargetUnit();
        mRejected = 1;
        v = 0.0f;
    }
    mScore = v;
    return v;
}

ZVComplexUnit* ZVCPASGUProphetCalamityAnalyzerBuildingBomb::FindBestEnemy(float& best)
{
    best = 0.0f;
    const ZVCPAttackSubGroup* s = GetSubGroup();
    const ZVComplexUnit* me = GetCasterUnit();
    if (s == nullptr || me == nullptr) return nullptr;
    // Tile, target unit and rating are set together, and only for the unit that is returned.
    const auto aim = [&](ZVComplexUnit* u, float score) {
        mTargetTileX = u->GetTileX();
        mTargetTileY = u->GetTileY();
        SetTargetUnit(u);
        best = score;
        return u;
    };
    std::vector<ZVCPASTargetUnit> list;
    // Any wonder that passes ends the search here, so a better-rated ordinary building is not even
    // looked at.
    if (s->mTargetCensus.mCategory4BuildingCount > 0) {
        ZVCPCollectScreenedTargets(ZVCPASGUSOPCTargetIsUnitSetScreenOnlyWonders(mCaster, this, true), list);
        const U2DPoint<long> at = TileOf(*me);
        const auto d2 = [&](const ZVCPASTargetUnit& r) {
            const ZVComplexUnit* u = UnitOf(r.mUnitID);
            return u != nullptr ? zvcpsg::DistanceSquared(TileOf(*u), at) : 0;
        };
        // Sorted nearest first and walked from the back, which gives the farthest first. Units no
        // longer found count as distance 0 and are skipped by the null test.
        std::stable_sort(list.begin(), list.end(),
                         [&](const ZVCPASTargetUnit& a, const ZVCPASTargetUnit& b) { return d2(a) < d2(b); });
        for (size_t i = list.size(); i-- > 0;) {
            ZVComplexUnit* u = UnitOf(list[i].mUnitID);
            if (u == nullptr) continue;
            if (const float v = ScoreEnemy(&list[i]); v != 0.0f && IsCastableAt(*u)) return aim(u, v);
        }
    }
    ZVCPCollectScreenedTargets(ZVCPASGUSOPCTargetIsUnitSetScreenOnlyBuildings(mCaster, this, true), list);
    // Keyed by rating, highest first. Equal ratings keep the order of insertion, so the one later
    // in the list is tried first.
    std::multimap<float, uint32_t, std::greater<float>> rated;
    for (size_t i = list.size(); i-- > 0;)
        if (const float v = ScoreEnemy(&list[i]); v != 0.0f) rated.emplace(v, list[i].mUnitID);
    for (const auto& [v, id] : rated)
        if (ZVComplexUnit* u = UnitOf(id); u != nullptr && IsCastableAt(*u)) return aim(u, v);
    return nullptr;
}

// Rates one target; 0 means it must not be bombed, and both callers drop it.
float ZVCPASGUProphetCalamityAnalyzerBuildingBomb::ScoreEnemy(const ZVCPASTargetUnit* record)
{
    if (record == nullptr) return 0.0f;
    const ZVComplexUnit* u = UnitOf(record->mUnitID);
    const ZVCPAttackSubGroup* s = GetSubGroup();
    if (u == nullptr || s == nullptr || u->GetClass() == nullptr || !IsCastableAt(*u)) return 0.0f;
    // A unit already under one of these calamities gets no bomb; 25 is one of the bomb's own ids.
    for (int32_t calamity : {25, 10, 3, 23})
        if (u->IsAffectedByCalamity(calamity)) return 0.0f;
    // Keeps the sub-group from spending a second cast of the same calamity on one unit.
    if (ZVCPMemberCastsAt(*s, mCalamityID, *u)) return 0.0f;
    const ZVUnitClass& c = *u->GetClass();
    // Units keep no experience count and classes no bomb mark yet: those
    // terms add nothing.
    float v = 0.0f;
    if (c.mClassFlags.Test(0)) v += 0.21f;
    if (c.IsBuilding()) v += 0.19f;
    if (c.mConversionRate != 0.0f) v += 0.2f;
    if (c.mKind == kGateKind) v += 0.05f;
    // A wall the caster's land sub-group stands at to break.
    const auto* land = dynamic_cast<const ZVCPASGLand*>(s);
    // The factor covers just the class terms above: 0.21 + 0.19 = 0.4 becomes 0.7. The two terms
    // below are added unscaled.
    if (c.mClassFlags.Test(26) && land != nullptr && land->mMode == kBreachMode && land->mAttackPoint == TileOf(*u))
        v *= v < 0.0f ? 0.25f : 1.75f;
    // No member carries a key-unit mark yet: only an attack on the caster
    // counts.
    if (const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(u->GetCurrentGoal()))
        if (attack->GetTarget() != nullptr && attack->GetTarget() == GetCasterUnit()) v += 0.075f;
    // Attack strength adds at most 0.05, reached at 300; an attack of 150 adds 0.025.
    v += std::min(u->GetAttack() / 300.0f, 1.0f) * 0.05f;
    return v;
}
