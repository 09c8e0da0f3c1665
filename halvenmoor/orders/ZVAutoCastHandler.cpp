/*
 * Picks a target for a unit's ability and orders the cast. ZVUUTryAutoCasts walks the unit's
 * handlers; TryAutoCast checks hit points and ability points, then has CollectCandidates gather
 * units, ChooseTarget score and confirm them, and QueueCast pass a new goal on. The subclasses
 * supply just the gathering, a kind number and a reach factor. Questions about tech, relations and
 * permission go through the one hook table of ZVGetAutoCastServices, whose ability lookup must be
 * set before a handler is built, since the constructor resolves the calamity class only once.
 */
#include "halvenmoor/orders/ZVAutoCastHandler.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVMergeSort.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/players/ZVPUnitStateChange.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr int32_t kRelationEnemy = 3;
constexpr uint32_t kEngineerTargetSet = 446;
constexpr uint8_t kWaterMovement = 4;
constexpr uint32_t kUnitFlag7 = 7;
// Tiles per side of the widest unit the rectangle search allows for. A class with a larger
// mTileSize could reach into the rectangle from an anchor that is not scanned.
constexpr int32_t kLargestFootprint = 8;

int32_t ClassValue(const ZVUnitClass* c)
{
    const auto reader = ZVGetAutoCastServices().mClassValue;
    return c != nullptr && reader != nullptr ? reader(*c) : 0;
}

bool Complete(const ZVComplexUnit& u) { return u.mConstructionComplete != 0; }
bool Working(const ZVComplexUnit& u)
{
    const auto working = ZVGetAutoCastServices().mHasWorkFlag;
    return working != nullptr && working(u);
}

// Gathers units whose hit points are 0 or below. The reach factor of 1 lets the nearness score
// fall to 0 at the edge of sight and go negative beyond it.
class BattlefieldSurgeon : public ZVACHUnitTargetedHandlerBase {
public:
    BattlefieldSurgeon(ZVComplexUnit& u, int32_t id) : ZVACHUnitTargetedHandlerBase(u, id, 1, 1.0f) {}
    void CollectCandidates(std::vector<ZVComplexUnit*>& out, const ZVComplexUnit& caster) const override
    {
        const auto applies = ZVGetAutoCastServices().mBehaviourApplies;
        if (applies != nullptr && !applies(caster)) return;
        // Rounding down gives whole tiles: a sight of 7.8 makes r = 7, a square of 15 by 15. Its
        // corners lie outside the sight circle: an offset of (7, 7) is 98 squared against 60.84,
        // which ScoreCandidate turns into a nearness of about -46.
        const int32_t r = int32_t(std::floor(caster.GetLineOfSight()));
        ZVUUCollectUnitsInTileRectangle(caster.GetTileX() - r, caster.GetTileY() - r, caster.GetTileX() + r,
                                        caster.GetTileY() + r, out,
                                        [&](const ZVComplexUnit& u) {
                                            // The bit count is asked first so that Test(7) runs
                                            // only on a set of at least 8 bits; a shorter set
                                            // counts as having the flag clear.
                                            return u.mHitPoints <= 0 &&
                                                   !(u.mFlags.GetBitCount() > kUnitFlag7 && u.mFlags.Test(kUnitFlag7)) &&
                                                   Seen(caster, u) && TargetRelation(caster, u, 0) &&
                                                   u.GetClass() != nullptr && InTargetSet(*u.GetClass());
                                        },
                                        true);
    }
};

// Serves abilities 1815 and 1818, which pass in different kinds. Relation code 0 and InTargetSet
// both defer to the calamity class, so what these abilities may hit depends on that class and not
// on constants here.
class SpecialForces : public ZVACHUnitTargetedHandlerBase {
public:
    SpecialForces(ZVComplexUnit& u, int32_t id, int32_t kind) : ZVACHUnitTargetedHandlerBase(u, id, kind, 2.5f) {}
    void CollectCandidates(std::vector<ZVComplexUnit*>& out, const ZVComplexUnit& caster) const override
    {
        const int32_t r = int32_t(std::floor(caster.GetLineOfSight()));
        ZVUUCollectUnitsInTileRectangle(caster.GetTileX() - r, caster.GetTileY() - r, caster.GetTileX() + r,
                                        caster.GetTileY() + r, out,
                                        [&](const ZVComplexUnit& u) {
                                            return u.mHitPoints > 0 && Complete(u) && !Working(u) &&
                                                   TargetRelation(caster, u, 0) && Seen(caster, u) &&
                                                   u.GetClass() != nullptr && InTargetSet(*u.GetClass());
                                        },
                                        true);
    }
};

// Searches by range instead of line of sight and fixes its targets itself, by the enemy relation
// and one unit set, without asking for the calamity's target set. Scoring still measures against
// line of sight.
class Engineer : public ZVACHUnitTargetedHandlerBase {
public:
    Engineer(ZVComplexUnit& u, int32_t id) : ZVACHUnitTargetedHandlerBase(u, id, 4, 2.5f) {}
    void CollectCandidates(std::vector<ZVComplexUnit*>& out, const ZVComplexUnit& caster) const override
    {
        const int32_t r = int32_t(std::floor(caster.GetRange()));
        ZVUUCollectUnitsInTileRectangle(caster.GetTileX() - r, caster.GetTileY() - r, caster.GetTileX() + r,
                                        caster.GetTileY() + r, out,
                                        [&](const ZVComplexUnit& u) {
                                            return u.mHitPoints > 0 && Complete(u) && !Working(u) &&
                                                   TargetRelation(caster, u, kRelationEnemy) && Seen(caster, u) &&
                                                   u.GetClass() != nullptr &&
                                                   u.GetClass()->IsInUnitSet(kEngineerTargetSet);
                                        },
                                        true);
    }
};

class Barge : public ZVACHUnitTargetedHandlerBase {
public:
    Barge(ZVComplexUnit& u, int32_t id) : ZVACHUnitTargetedHandlerBase(u, id, 5, 2.5f) {}
    void CollectCandidates(std::vector<ZVComplexUnit*>& out, const ZVComplexUnit& caster) const override
    {
        const int32_t r = int32_t(std::floor(caster.GetRange()));
        ZVUUCollectUnitsInTileRectangle(caster.GetTileX() - r, caster.GetTileY() - r, caster.GetTileX() + r,
                                        caster.GetTileY() + r, out,
                                        [&](const ZVComplexUnit& u) {
                                            // mMovementDomain is a bit mask, so a class with
                                            // several domains qualifies when the water bit is
                                            // among them: 6 & 4 passes, 3 & 4 does not.
                                            return u.mHitPoints > 0 && u.GetClass() != nullptr &&
                                                   (u.GetClass()->mMovementDomain & kWaterMovement) != 0 &&
                                                   TargetRelation(caster, u, kRelationEnemy) && Seen(caster, u);
                                        },
                                        true);
    }
};

// Searches a radius around the caster's exact location, not a square of tiles, and chooses by
// class fields: kind 1 and category 1, together with resource type 4 or 5.
class Saboteur : public ZVACHUnitTargetedHandlerBase {
public:
    Saboteur(ZVComplexUnit& u, int32_t id) : ZVACHUnitTargetedHandlerBase(u, id, 3, 2.5f) {}
    void CollectCandidates(std::vector<ZVComplexUnit*>& out, const ZVComplexUnit& caster) const override
    {
        ZVTileList tiles;
        ZVUUCollectTilesInRadius(caster.mLocation.GetX(), caster.mLocation.GetY(), caster.GetRange(), tiles);
        ZVUnitList units;
        ZVUUCollectUnitsOnTiles(tiles, units);
        const auto entry = ZVGetAutoCastServices().mHasWorldEntry;
        for (ZVComplexUnit* u : units) {
            const ZVUnitClass* c = u->GetClass();
            if (c == nullptr || c->mKind != 1 || c->mCategory != 1 || (c->mResourceType != 4 && c->mResourceType != 5))
                continue;
            if (entry != nullptr && entry(*u)) continue;
            out.push_back(u);
        }
    }
};

// Takes over the goal. With the hook set, ownership passes to the hook, since nothing here frees
// the goal afterwards.
void QueueCast(ZVComplexUnit& caster, ZVUnitGoal* goal)
{
    if (const auto order = ZVGetAutoCastServices().mOrderCast) {
        order(caster, goal);
        return;
    }
    // The cast gives null both for a missing owner and for one that is not a ZVPlayer. Neither has
    // the queue used below, so the goal is freed here or it would leak.
    auto* owner = dynamic_cast<ZVPlayer*>(caster.GetOwner());
    if (owner == nullptr) {
        delete goal;
        return;
    }
    owner->AddUnitStateChange(ZVPUnitStateChange(ZVPUnitStateChange::kSetState, &caster,
                                                 int32_t(kzvStatePrepareToMove), 0, goal, 0, 0));
}

} // namespace

// Built on the first call with every hook null, and shared by all handlers. Apart from the ability
// lookup, hooks are read again at each use, so replacing one also affects handlers that already
// exist.
ZVAutoCastServices& ZVGetAutoCastServices()
{
    static ZVAutoCastServices services;
    return services;
}

ZVACHUnitTargetedHandlerBase::ZVACHUnitTargetedHandlerBase(ZVComplexUnit& unit, int32_t techId, int32_t kind,
                                                           float reachFactor)
    : mAbilityTechID(techId), mHandlerKind(kind), mReachFactor(reachFactor)
{
    uint32_t type = 0;
    const auto node = ZVGetAutoCastServices().mAbilityCalamityType;
    mHasNode = node != nullptr && node(unit, techId, type);
    // Without a node the class stays null, and TargetRelation, InTargetSet, ChooseTarget and
    // TryAutoCast then all refuse. The lookup is not repeated, so a node that appears later needs
    // a new handler.
    if (mHasNode) mCalamityClass = ZVCalamityManager::GetSingleton().GetCalamityClass(type);
}

bool ZVACHUnitTargetedHandlerBase::TargetRelation(const ZVComplexUnit& caster, const ZVComplexUnit& unit,
                                                  int32_t code) const
{
    const auto matches = ZVGetAutoCastServices().mMatchesRelation;
    return mCalamityClass != nullptr && matches != nullptr && matches(*mCalamityClass, caster, unit, code);
}

bool ZVACHUnitTargetedHandlerBase::InTargetSet(const ZVUnitClass& unitClass) const
{
    const auto inSet = ZVGetAutoCastServices().mInTargetSet;
    return mCalamityClass != nullptr && inSet != nullptr && inSet(*mCalamityClass, unitClass);
}

// The hook replaces the test of the owner's sight; it does not add to it.
bool ZVACHUnitTargetedHandlerBase::Seen(const ZVComplexUnit& caster, const ZVComplexUnit& unit)
{
    if (const auto visible = ZVGetAutoCastServices().mIsVisible) return visible(caster, unit);
    return ZVUUIsUnitVisibleToPlayer(unit, caster.GetOwner(), 1);
}

// Adds up to 75 points for nearness and, as long as class values are not negative, up to 25 for a
// low class value compared with the caster's. Either part can be negative.
float ZVACHUnitTargetedHandlerBase::ScoreCandidate(const ZVComplexUnit& caster, const ZVComplexUnit& candidate) const
{
    const float dx = candidate.mLocation.GetX() - caster.mLocation.GetX();
    const float dy = candidate.mLocation.GetY() - caster.mLocation.GetY();
    // This is a squared distance, so it is compared with squared sight and squared reach below.
    const float d = std::max(dx * dx + dy * dy, 0.1f);
    const float sight = caster.GetLineOfSight();
    const float reach = mReachFactor * sight;
    float proximity = 75.0f;
    // Within sight nearness is a flat 75; outside, it falls with the squared distance. With sight
    // 10 and factor 2.5 the reach is 25, so a candidate 15 away gets 75 * (1 - 225 / 625) = 48. A
    // reach of 0 would divide by zero and gives 0 instead.
    if (!(sight * sight > d)) proximity = reach * reach > 0.0f ? 75.0f * (1.0f - d / (reach * reach)) : 0.0f;
    // A caster class without a value gives no class term.
    const float own = float(ClassValue(caster.GetClass()));
    const float theirs = float(ClassValue(candidate.GetClass()));
    // With an own value of 100, a candidate worth 0 adds 25, one worth 350 adds nothing, and one
    // worth 700 takes 25 away.
    const float value = own != 0.0f ? 25.0f * (1.0f - theirs / (own * 3.5f)) : 0.0f;
    return proximity + value;
}

const ZVComplexUnit* ZVACHUnitTargetedHandlerBase::ChooseTarget(ZVComplexUnit& caster,
                                                                const std::vector<ZVComplexUnit*>& candidates,
                                                                int32_t tileX, int32_t tileY) const
{
    const auto canCast = ZVGetAutoCastServices().mCanCastAt;
    if (mCalamityClass == nullptr || canCast == nullptr) return nullptr;
    const ZVComplexUnit* best = nullptr;
    float bestScore = 0.0f;
    std::vector<std::pair<const ZVComplexUnit*, float>> scored;
    for (size_t i = candidates.size(); i-- > 0;) {
        const float score = ScoreCandidate(caster, *candidates[i]);
        // Only a score above 0 can become best. As the loop runs backwards and the test is strict,
        // the last listed of equal candidates wins.
        if (score > bestScore) {
            bestScore = score;
            best = candidates[i];
        }
        scored.emplace_back(candidates[i], score);
    }
    // The sort is needed only when the calamity refuses the top choice.
    if (canCast(*mCalamityClass, caster, tileX, tileY, best) == 0) return best;
    // Ascending order read from the back tries high scores first. This pass also offers candidates
    // that scored 0 or less.
    ZVStableMergeSort(scored, [](const auto& a, const auto& b) { return a.second < b.second; });
    for (size_t i = scored.size(); i-- > 0;)
        if (canCast(*mCalamityClass, caster, tileX, tileY, scored[i].first) == 0) return scored[i].first;
    return nullptr;
}

bool ZVACHUnitTargetedHandlerBase::TryAutoCast(ZVComplexUnit& caster, int32_t tileX, int32_t tileY)
{
    if (caster.mHitPoints <= 0 || !mHasNode || mCalamityClass == nullptr) return false;
    // Points equal to the cost are enough. Nothing is deducted here; the check merely saves a
    // search for a cast that could not be paid for.
    if (caster.mAbilityPoints < mCalamityClass->GetManaCost()) return false;
    std::vector<ZVComplexUnit*> candidates;
    CollectCandidates(candidates, caster);
    if (candidates.empty()) return false;
    const ZVComplexUnit* target = ChooseTarget(caster, candidates, tileX, tileY);
    if (target == nullptr) return false;
    // The goal aims at the target's own tile; the tile passed in served the permission check.
    // ChooseTarget returns its pick as const, though it came from a list of mutable units, hence
    // the cast.
    auto* goal = new ZVUGCastCalamity(&caster, const_cast<ZVComplexUnit*>(target), target->GetTileX(),
                                      target->GetTileY(), uint32_t(mAbilityTechID), false, 0);
    QueueCast(caster, goal);
    return true;
}

size_t ZVUUCollectUnitsInTileRectangle(int32_t left, int32_t bottom, int32_t right, int32_t top,
                                       std::vector<ZVComplexUnit*>& out,
                                       const std::function<bool(const ZVComplexUnit&)>& filter,
                                       bool removeDuplicates)
{
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr) return out.size();
    // Entries already in out stay in place and are not compared with new ones. The returned size
    // counts them too.
    const size_t first = out.size();
    bool large = false;
    // A unit stands on its anchor tile; one larger than a tile may reach
    // into the rectangle from below or from the left.
    for (int32_t x = std::max(left - kLargestFootprint + 1, 0); x <= right; ++x)
        for (int32_t y = std::max(bottom - kLargestFootprint + 1, 0); y <= top; ++y) {
            // The loops start no lower than 0 because a negative coordinate would become a huge
            // unsigned one here.
            const RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
            for (const RTSTUnitList* n = tile != nullptr ? tile->GetUnitList() : nullptr; n != nullptr; n = n->mNext) {
                auto* simple = dynamic_cast<ZVUnit*>(n->mUnit);
                ZVComplexUnit* u = simple != nullptr ? simple->GetComplexUnit() : nullptr;
                if (u == nullptr) continue;
                // A unit without a class counts as one tile and still reaches the filter, which
                // must therefore cope with a null class.
                const int32_t s = u->GetClass() != nullptr ? u->GetClass()->mTileSize : 1;
                const bool inside = x >= left && x <= right && y >= bottom && y <= top;
                // The loops end at right and top, so only the near sides need a test. With left =
                // 20, a unit of size 3 at x = 18 covers 18 to 20 and overlaps; at x = 17 it ends
                // at 19 and does not.
                const bool overlaps = s > 1 && x + s - 1 >= left && y + s - 1 >= bottom;
                if (!(inside || overlaps) || !filter(*u)) continue;
                large = large || s > 1;
                out.push_back(u);
            }
        }
    // The search through kept grows with the square of the count, so it is skipped when no
    // accepted unit is larger than a tile. The first occurrence stays, which preserves the scan
    // order.
    if (removeDuplicates && large) {
        std::vector<ZVComplexUnit*> kept;
        for (size_t i = first; i < out.size(); ++i)
            if (std::find(kept.begin(), kept.end(), out[i]) == kept.end()) kept.push_back(out[i]);
        out.resize(first);
        out.insert(out.end(), kept.begin(), kept.end());
    }
    return out.size();
}

// An unlisted ability gives null, which Create passes on. Create also sets the id behind
// GetAbilityId, so a handler made by calling this directly reports 0 there.
std::unique_ptr<ZVAutoCastHandlerBase> ZVMakeAutoCastHandler(int32_t techId, ZVComplexUnit& unit)
{
    switch (techId) {
    case 1815: return std::make_unique<SpecialForces>(unit, techId, 2);
    case 1817: return std::make_unique<Saboteur>(unit, techId);
    case 1818: return std::make_unique<SpecialForces>(unit, techId, 3);
    case 1820: return std::make_unique<Engineer>(unit, techId);
    case 1982: return std::make_unique<BattlefieldSurgeon>(unit, techId);
    case 1984: return std::make_unique<Barge>(unit, techId);
    default: return nullptr;
    }
}

// Must run before units ask Create for handlers, because Create returns null until a factory is
// set.
void ZVInstallAutoCastHandlers() { ZVAutoCastHandlerBase::SetFactory(&ZVMakeAutoCastHandler); }

// Stops at the first handler that orders a cast, so one call orders no more than one, and a later
// entry in the list takes precedence over an earlier one.
bool ZVUUTryAutoCasts(ZVComplexUnit& unit, int32_t tileX, int32_t tileY)
{
    for (size_t i = unit.mAutoCastHandlers.size(); i-- > 0;) {
        ZVAutoCastHandlerBase* handler = unit.mAutoCastHandlers[i].get();
        if (handler != nullptr && handler->IsActive() && handler->TryAutoCast(unit, tileX, tileY)) return true;
    }
    return false;
}
