// The attack sub-group's candidate targets and the goals it hands its
// members.

#include <algorithm>
#include <climits>
#include <cmath>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kStateAttack = 2016;
constexpr int32_t kStateConvert = 2004;
constexpr int32_t kStateMove = 8000;
constexpr int32_t kGroundAttackClassID = 797;
constexpr int32_t kMaxScanRadius = 20;
// Compared with a squared distance, which spares a square root; the reach is about 1.34.
constexpr float kNeighbourDistanceSquared = 1.8f;

// Target entries hold unit ids instead of pointers, so the unit is looked up at each use. The
// result is null when the id no longer leads to a complex unit, and callers must check for that.
ZVComplexUnit* UnitOf(const ZVCPASTargetUnit& t) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(t.mUnitID)); }

} // namespace

// Rebuilds the target lists from scratch and sets the time of the next scan, even when no position
// was found. The result is true when at least one primary target remains that some member can
// attack.
bool ZVCPAttackSubGroup::ScanForTargets(int32_t argument)
{
    ClearTargets();
    const uint32_t now = ZVGetComputerPlayerServices().GameTime();
    size_t found = 0;
    U2DPoint<long> p;
    if (GetPosition(p, true, false)) {
        const long grow = std::min<long>(mScanRadius, kMaxScanRadius);
        // Clipped to the map (without one, only at 0).
        const RTSMap* map = gWorld.GetMap();
        const long last = map != nullptr && map->GetWidth() > 0 ? long(map->GetWidth()) - 1 : LONG_MAX;
        // The top is the larger coordinate here, so top and right grow towards the far edge while
        // left and bottom shrink towards 0. A scan radius of 30 grows the bounds by 20, the cap.
        U2DRectangle<long> r(std::min(mBounds.top + grow, last), std::max(0L, mBounds.left - grow),
                             std::min(mBounds.right + grow, last), std::max(0L, mBounds.bottom - grow));
        GatherTargets(r, argument);
        if (mHasSplashAttackers != 0) CountTargetNeighbours();
        RebuildTargetCensus();
        found = mPrimaryTargets.size() + mSecondaryTargets.size();
    }
    const uint32_t players = std::max<uint32_t>(1, gWorld.GetPlayerCount());
    // The wait grows with the number of players: with four players the next scan comes 6000 after
    // now, or 2000 in mode 3000. Mode 2002 adds no wait of its own.
    uint32_t next = mMode == 3000 ? now + 500 * players : mMode == 2002 ? now : now + 1500 * players;
    // Large finds put the next scan off further. With four players in an ordinary mode, 85 targets
    // of which five are primary give 6000 + 4750 = 10750; with four primaries it is 8000.
    if (found >= 80)
        next += mPrimaryTargets.size() >= 5 ? 4750 : 2000;
    else if (found >= 40)
        next += 2000;
    else if (found >= 30)
        next += 1250;
    mNextScanTime = next;
    // Validation comes last, so the census and the delay above still count targets that no member
    // can attack.
    return !mPrimaryTargets.empty() && ValidatePrimaryTargets();
}

void ZVCPAttackSubGroup::RebuildTargetCensus()
{
    mTargetCensus.Reset();
    for (size_t i = mPrimaryTargets.size(); i-- > 0;)
        if (const ZVComplexUnit* unit = UnitOf(mPrimaryTargets[i])) mTargetCensus.AddUnit(*unit);
}

// Drops entries that no longer qualify from both lists. A target stays if it is alive, on the map,
// owned by another player towards whom the stance is not 0, and visible; the hardest difficulty
// waives visibility. Without a player both lists end up empty.
void ZVCPAttackSubGroup::PruneTargets()
{
    const RTSPlayer* own = static_cast<const RTSPlayer*>(mPlayer);
    const bool hardest = mPlayer != nullptr && mPlayer->GetParameters().mDifficultyLevel == 2;
    const auto keep = [&](const ZVCPASTargetUnit& t) {
        const ZVComplexUnit* unit = UnitOf(t);
        if (unit == nullptr || unit->GetOwner() == own || unit->mHitPoints < 1 || unit->GetTileX() == krtsNoTile)
            return false;
        const RTSPlayer* owner = unit->GetOwner();
        if (mPlayer == nullptr || owner == nullptr || mPlayer->GetStance(owner->GetPlayerNumber()) == 0) return false;
        return hardest || ZVUUIsUnitVisibleToPlayer(*unit, own, 1);
    };
    // Walking backwards keeps the indices still to be visited valid after an erase.
    for (auto* list : {&mPrimaryTargets, &mSecondaryTargets})
        for (size_t i = list->size(); i-- > 0;)
            if (!keep((*list)[i])) list->erase(list->begin() + std::ptrdiff_t(i));
}

// Removes the primary targets that no member can attack and leaves the secondary list alone. The
// attacker count serves as a yes or no, since the search stops at the first able member.
bool ZVCPAttackSubGroup::ValidatePrimaryTargets()
{
    for (size_t i = mPrimaryTargets.size(); i-- > 0;) {
        ZVCPASTargetUnit& t = mPrimaryTargets[i];
        t.mAttackerCount = 0;
        const ZVComplexUnit* unit = UnitOf(t);
        // A target whose unit is gone skips this loop, keeps a count of 0 and is erased below.
        for (size_t m = mMembers.size(); unit != nullptr && m-- > 0;)
            if (mMembers[m]->CanAttackTarget(*unit, true, false)) {
                t.mAttackerCount = 1;
                break;
            }
        if (t.mAttackerCount == 0) mPrimaryTargets.erase(mPrimaryTargets.begin() + std::ptrdiff_t(i));
    }
    return !mPrimaryTargets.empty();
}

// Visits each pair once and credits both sides, so three targets close to one another get 2 each.
// The counts are added to and not reset here, so a second pass over the same entries would double
// them.
void ZVCPAttackSubGroup::CountTargetNeighbours()
{
    for (size_t i = 0; i < mPrimaryTargets.size(); ++i) {
        const ZVComplexUnit* a = UnitOf(mPrimaryTargets[i]);
        if (a == nullptr) continue;
        float ax = 0.0f, ay = 0.0f;
        a->GetPosition2D(ax, ay);
        for (size_t j = i + 1; j < mPrimaryTargets.size(); ++j) {
            const ZVComplexUnit* b = UnitOf(mPrimaryTargets[j]);
            if (b == nullptr) continue;
            float bx = 0.0f, by = 0.0f;
            b->GetPosition2D(bx, by);
            const float dx = ax - bx, dy = ay - by;
            if (dx * dx + dy * dy <= kNeighbourDistanceSquared) {
                ++mPrimaryTargets[i].mNeighbourCount;
                ++mPrimaryTargets[j].mNeighbourCount;
            }
        }
    }
}

// Points the member at a target and gives its unit the matching goal, optionally followed by a
// move to the given point. A missing target or a disabled member changes nothing.
void ZVCPAttackSubGroup::AttackTarget(ZVCPAttackSubGroupUnit& member, ZVComplexUnit* target,
                                      const U2DPoint<long>& back, bool convert)
{
    if (target == nullptr) return;
    // A loaded target is replaced by its carrier, which becomes both the member's target and the
    // object of the attack goal.
    ZVComplexUnit* effective = const_cast<ZVComplexUnit*>(&ZVCPICarrierOf(*target));
    if (member.IsDisabled()) return;
    // Clearing first also resets the attack timer, even when the same target is set again.
    member.ClearTarget();
    member.SetTarget(effective);
    int32_t state = kStateAttack;
    if (convert) {
        if (effective->GetClass() == nullptr || effective->GetClass()->mConversionImmune != 0) return;
        state = kStateConvert;
    }
    ZVComplexUnit* unit = member.GetUnit();
    ZVUnitGoal* goal = nullptr;
    // A unit in its super-siege mode (the ground-attack mode) bombards the
    // ground where the target stands, at the terrain's height there.
    if (unit->mCivPowerBonus != 0 || (unit->GetClass() != nullptr && unit->GetClass()->mId == kGroundAttackClassID)) {
        float x = 0.0f, y = 0.0f;
        target->GetPosition2D(x, y);
        // The target's own height is the fallback when the terrain mesh has no valid point there.
        float z = target->GetPosition3D().GetZ();
        if (const ZVMap* map = ZVGetUnitServices().mMap;
            map != nullptr && map->GetTerrainMesh() != nullptr && map->GetTerrainMesh()->GetIsValidMeshZPoint(x, y))
            z = map->GetTerrainMesh()->GetMeshZ(x, y);
        goal = new ZVUGAttackGround(GE3DPoint(x, y, z), false);
    } else {
        // A conversion is the attack goal in the conversion state.
        goal = new ZVUGAttackUnit(unit, effective, false);
    }
    // A refused goal still belongs to this method and must be deleted; an accepted one has been
    // passed to the unit and must not be touched again.
    if (!GiveGoal(unit, goal, 0, state)) delete goal;
    // A default-constructed point means that no return move is wanted.
    if (back == U2DPoint<long>()) return;
    auto* move = new ZVUGLocation(float(back.x), float(back.y), 0.0f, false, false, false, 0.0f, false, 0, false,
                                  false, false);
    if (!GiveGoal(unit, move, 1, kStateMove)) delete move;
}

// Hands the goal to the unit. Queue mode 0 assigns it and other values append it behind the
// existing goals. False means the goal was not passed on, so the caller must free it.
bool ZVCPAttackSubGroup::GiveGoal(ZVComplexUnit* unit, ZVUnitGoal* goal, int32_t queueMode, int32_t state)
{
    if (unit == nullptr || goal == nullptr || unit->mHitPoints < 1 || unit->GetTileX() == krtsNoTile) return false;
    if (mCountOrder) mCountOrder();
    if (queueMode == 0)
        unit->AssignGoal(goal, false, 0);
    else
        unit->AppendGoal(goal, 0);
    // The state must be set before the handler runs, because the handler is called at once instead
    // of waiting for the next update.
    unit->SetState(state);
    unit->RunStateHandler();
    return true;
}

void ZVCPAttackSubGroup::UpdateMembers(uint32_t now)
{
    // A route search saved running is asked again.
    ResumePathRequest();
    for (size_t i = mMembers.size(); i-- > 0;) {
        ZVCPAttackSubGroupUnit* m = mMembers[i];
        // Dead members, held members and those whose think time lies ahead are passed over. A
        // think time equal to now is due.
        if (m->GetUnit() == nullptr || m->GetUnit()->mHitPoints <= 0 || m->mHold != 0 || m->mNextThinkTime > now)
            continue;
        m->Think(now);
    }
}

// Looks only at the unit's current goal, so an attack waiting further back in its queue is not
// noticed.
ZVCPAttackSubGroupUnit* ZVCPAttackSubGroup::FindMemberTargetedBy(const ZVComplexUnit* unit) const
{
    if (unit == nullptr) return nullptr;
    const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(unit->GetCurrentGoal());
    if (attack == nullptr) return nullptr;
    for (size_t i = mMembers.size(); i-- > 0;)
        if (mMembers[i]->GetUnit() == attack->GetTarget()) return mMembers[i];
    return nullptr;
}
