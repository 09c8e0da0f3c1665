/*
 * Prices and permits the steps of a search over the sub-sector graph. The search's goal supplies
 * the allowed kinds, the start and the continent manager, while the influence surcharge comes from
 * the shared base class. A permission test looks at the sub-sector entered first and at the pair
 * of sub-sectors afterwards. In the land planner's price the surcharges are added before the
 * terrain and continent factors multiply, so those factors scale the surcharges too.
 */
#include "halvenmoor/pathing/ZVAIGPGLandPlanners.h"

#include <cmath>
#include <vector>

#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr std::int32_t kWallKind = 13;
constexpr std::int32_t kGateKind = 14;
// The two bounds meet: a continent of 12 tiles is still tiny, and as water still small, while one
// of 13 is neither.
constexpr std::uint32_t kTinyContinentTiles = 13;
constexpr std::uint32_t kSmallWaterTiles = 12;

bool IsWaterKind(std::int32_t kind) { return kind == 2 || (kind >= 7 && kind <= 11); }

const ZVAIContinentManager& Manager(const ZVAIAStarPathGraphGoal* goal)
{
    return goal != nullptr && goal->GetManager() != nullptr ? *goal->GetManager() : gAIContinentManager;
}

// The centre tile speaks for the whole sub-sector, even one that reaches into another continent.
// Callers test the result for null.
const ZVAIContinent* ContinentOf(const ZVAIContinentManager& m, const ZVAIPathSubSector& s)
{
    return m.GetContinentAt(s.mCentre.x, s.mCentre.y);
}

// The graph goal's corner rule: met across a corner, one of the sub-sectors
// flanking it must be of an allowed kind (no pair: open).
bool CrossingTest(const ZVAIAStarPathGraphGoal& goal, const ZVAIPathSubSector& to, const ZVAIPathSubSector& from)
{
    std::vector<ZVAIPathSubSector::Pair> pairs;
    to.GetLinks(from.mID, pairs);
    if (pairs.empty()) return true;
    // One good flank in one pair is enough. A missing flank does not count as open, so a pair with
    // both sides null opens nothing.
    for (const ZVAIPathSubSector::Pair& p : pairs)
        if ((p.first != nullptr && goal.IsKindAllowed(p.first->mKind)) ||
            (p.second != nullptr && goal.IsKindAllowed(p.second->mKind)))
            return true;
    return false;
}

// Whether the kind is one the goal allows, a gate counting when it lets the
// player through.
bool KindAdmits(const ZVAIAStarPathGraphGoal& goal, const ZVAIPathSubSector& to, std::int32_t player)
{
    // Asked first, so a gate kind the goal allows outright is open whoever the player is.
    // Otherwise the gate is asked, and without a terrain view it stays closed.
    if (goal.IsKindAllowed(to.mKind)) return true;
    if (to.mKind != kGateKind) return false;
    const ZVAITerrainView* map = gPathManager.GetTerrainView();
    return map != nullptr && to.IsPassableFor(*map, player);
}

bool IsOpenGroundTerrain(const ZVAITerrainView* map, const U2DPoint<long>& p)
{
    // The signs are tested before the casts, since -1 as an unsigned number would be 4294967295.
    if (map == nullptr || p.x < 0 || p.y < 0 || !map->HasTile(std::uint32_t(p.x), std::uint32_t(p.y))) return false;
    const std::uint32_t t = map->GetTerrainType(std::uint32_t(p.x), std::uint32_t(p.y));
    return t == 1 || t == 10;
}

} // namespace

ZVAIGPGModifierLandAttackSubGroupRoutePlanner::ZVAIGPGModifierLandAttackSubGroupRoutePlanner(
    std::int32_t player, std::int32_t targetPlayer, std::uint16_t allowedContinentA, std::uint16_t allowedContinentB,
    bool ignoreContinents, const float factors[kFactorCount])
    : ZVAIGPGModiferUseInfluenceCostsBase(player, targetPlayer, factors), mAllowedContinentA(allowedContinentA),
      mAllowedContinentB(allowedContinentB), mIgnoreContinents(ignoreContinents ? 1 : 0)
{
}

std::uint32_t ZVAIGPGModifierLandAttackSubGroupRoutePlanner::StraightOrDiagonal(const ZVAIPathSubSector& from,
                                                                                const ZVAIPathSubSector& to)
{
    const ZVAIPathSector* a = from.mSector;
    const ZVAIPathSector* b = to.mSector;
    // Sectors (2,5) and (2,6) give 10, (2,5) and (3,6) give 14. A sub-sector without a sector
    // counts as straight.
    if (a == nullptr || b == nullptr || a->mXIndex == b->mXIndex || a->mYIndex == b->mYIndex) return 10;
    return 14;
}

std::uint32_t ZVAIGPGModifierLandAttackSubGroupRoutePlanner::CeilOf(double p)
{
    // Going through single precision drops the tiny excess of a float factor: 10 x 1.1f is
    // 11.0000002 in double precision and would be raised to 12, but as a float it is 11 and stays
    // 11.
    const float single = float(p);
    // Written as a negation so that a NaN gives 0 too, along with zero and negative values.
    if (!(single > 0.0f)) return 0;
    if (single >= 4.0e9f) return 4000000000u;
    std::uint32_t n = std::uint32_t(std::lround(single));
    // 12.3 rounds to 12, which is below it, and becomes 13; 12.5 rounds to 13 at once and is left
    // alone.
    if (float(n) < single) ++n;
    return n;
}

// Builds the price in a fixed order: base step, entry surcharge, influence, one corner surcharge,
// then the factor of the kind entered, then the continent penalties. Moving a multiplication
// before an addition would change the routes chosen.
std::uint32_t ZVAIGPGModifierLandAttackSubGroupRoutePlanner::GetEdgeCost(const ZVAIPathSubSector* from,
                                                                          const ZVAIPathSubSector* to)
{
    if (from == nullptr || to == nullptr) return 10;
    const ZVAIContinentManager& manager = Manager(mGoal);
    const ZVAIContinent* c = ContinentOf(manager, *to);
    const std::uint16_t cid = c != nullptr ? c->GetContinentID() : 0;
    const float wall = mCostFactors[3], gate = mCostFactors[2];
    std::uint32_t cost = StraightOrDiagonal(*from, *to);
    if (to->mKind == kWallKind) cost += wall == 1.0f ? kWallCost : CeilOf(double(kWallCost) * double(wall));
    if (to->mKind == kGateKind) cost += gate == 1.0f ? kGateCost : CeilOf(double(gate) * double(kGateCost));
    const std::uint32_t influence = GetInfluenceCost(from, to, false);
    // The influence cost starts at 1, so even ground without influence adds something: 1 x 1.85 at
    // factor 1 rounds up to 2, and a straight step costs 12. Factor 0 switches the surcharge off.
    if (influence != 0) cost += CeilOf(double(influence) * double(kInfluenceFactor) * double(mCostFactors[4]));
    // A diagonal passage by a wall or a gate.
    std::vector<ZVAIPathSubSector::Pair> pairs;
    to->GetLinks(from->mID, pairs);
    // Only one corner surcharge is charged, by the last pair that holds a wall or gate; within a
    // pair the wall goes first. It comes on top of the entry surcharge, so a diagonal step into a
    // wall past another wall pays 14 + 750 + 750 before influence.
    for (std::size_t i = pairs.size(); i-- > 0;) {
        const ZVAIPathSubSector* a = pairs[i].first;
        const ZVAIPathSubSector* b = pairs[i].second;
        const auto is = [](const ZVAIPathSubSector* s, std::int32_t kind) { return s != nullptr && s->mKind == kind; };
        if (is(a, kWallKind) || is(b, kWallKind)) {
            cost += wall == 1.0f ? kWallCost : CeilOf(double(kWallCost) * double(wall));
            break;
        }
        if (is(a, kGateKind) || is(b, kGateKind)) {
            // Rounded to the nearest number, while entering a gate rounds up: a factor of 0.5005
            // makes 400.4, which is 400 here and 401 there.
            cost += gate == 1.0f ? kGateCost : std::uint32_t(std::floor(float(gate * float(kGateCost)) + 0.5f));
            break;
        }
    }
    // A sub-sector with no continent has id 0 and is spared only if one of the two allowed ids is
    // 0.
    const bool spared = cid == mAllowedContinentA || cid == mAllowedContinentB;
    if (IsWaterKind(to->mKind)) {
        // With continents ignored, water outside the two spared continents keeps its plain price
        // unless its continent has more than 12 tiles, so ponds are not scaled.
        if (mCostFactors[1] != 1.0f &&
            (mIgnoreContinents == 0 || spared || (c != nullptr && c->GetTileCount() > kSmallWaterTiles)))
            cost = CeilOf(double(cost) * double(mCostFactors[1]));
    } else if (to->mKind == 3) {
        if (mCostFactors[5] != 1.0f) cost = CeilOf(double(cost) * double(mCostFactors[5]));
    } else if (to->mKind == 4) {
        if (mCostFactors[0] != 1.0f) cost = CeilOf(double(cost) * double(mCostFactors[0]));
    } else if (to->mKind == kWallKind) {
        // Climbing from water onto a wall costs ten times as much, 762 becoming 7620, unless the
        // route begins on that water. Without a goal no start is known and the penalty stands.
        const bool fromStart = mGoal != nullptr && std::int32_t(from->mID) == mGoal->mStartIndex;
        if (!fromStart && IsWaterKind(from->mKind)) cost *= 10;
    }
    if (mIgnoreContinents == 0 && !spared) {
        // The penalties multiply: a tiny continent next to the first allowed one turns 12 into 600
        // and then 1800. Neighbours of the second allowed continent get no such charge.
        if (manager.AreContinentsAdjacent(mAllowedContinentA, cid)) cost *= 50;
        if (c != nullptr && c->GetTileCount() < kTinyContinentTiles) cost *= 3;
    }
    // A factor of 0 brings the cost down to 0; the step is then charged 1.
    return cost < 1 ? 1 : cost;
}

// Refuses in stages: the kind, then walls of the planner's own side, then landings, then corners.
// The last two need the sub-sector left and are skipped without it.
bool ZVAIGPGModifierLandAttackSubGroupRoutePlanner::IsSubSectorAllowed(const ZVAIPathSubSector* to,
                                                                        const ZVAIPathSubSector* from)
{
    if (to == nullptr) return false;
    if (mGoal != nullptr && !KindAdmits(*mGoal, *to, mPlayerNumber)) return false;
    if (to->mKind == kWallKind && mWallsBlock != 0) {
        const ZVAITerrainView* map = gPathManager.GetTerrainView();
        const ZVComplexUnit* piece = map != nullptr ? to->GetBlockingUnit(*map) : nullptr;
        const RTSPlayer* owner = piece != nullptr ? piece->GetOwner() : nullptr;
        const auto* planner = mPlayerNumber >= 0 ? dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(std::uint32_t(mPlayerNumber)))
                                                 : nullptr;
        // Only a wall whose piece belongs to the planner, or to a player it holds stance 0
        // towards, is refused. Other walls, and those with no piece or owner found, may be entered
        // at the wall price.
        if (owner != nullptr && (owner == planner || (planner != nullptr && planner->GetStance(owner->GetPlayerNumber()) == 0)))
            return false;
    }
    if (from == nullptr) return true;
    const ZVAIContinentManager& manager = Manager(mGoal);
    const float water = mCostFactors[1];
    bool answer = true;
    // A water factor of 0 switches off this landing test and the water test at corners below. Only
    // the first allowed continent is exempt from the landing test.
    if (mIgnoreContinents == 0 && water != 0.0f) {
        const ZVAIContinent* ct = ContinentOf(manager, *to);
        const ZVAIContinent* cf = ContinentOf(manager, *from);
        if (ct != nullptr && ct->GetContinentID() != mAllowedContinentA && cf != nullptr && cf != ct &&
            cf->GetContinentKind() == 2 && ct->GetContinentKind() == 1) {
            std::vector<ZVAIContinent::Point> shore;
            ct->GetShorePointsTouchingContinent(manager, cf->GetContinentID(), shore, true);
            answer = !shore.empty();
        }
    }
    if (answer && !to->mLinks.empty() && mGoal != nullptr) {
        answer = CrossingTest(*mGoal, *to, *from);
        const ZVAITerrainView* map = gPathManager.GetTerrainView();
        // Between two centres on terrain 1 or 10, the step passes if no flanking pair is recorded
        // or if some flank is of a water kind; otherwise it is refused.
        if (answer && water != 0.0f && IsOpenGroundTerrain(map, to->mCentre) && IsOpenGroundTerrain(map, from->mCentre)) {
            std::vector<ZVAIPathSubSector::Pair> pairs;
            to->GetLinks(from->mID, pairs);
            bool wet = pairs.empty();
            for (std::size_t i = pairs.size(); i-- > 0 && !wet;)
                wet = (pairs[i].first != nullptr && IsWaterKind(pairs[i].first->mKind)) ||
                      (pairs[i].second != nullptr && IsWaterKind(pairs[i].second->mKind));
            answer = wet;
        }
    }
    return answer;
}

// Uses no influence, factors or continents, only step length and walls. A diagonal step into a
// wall between two walls goes 14, 28, 56; the corner doubles the cost once at most, however many
// pairs match.
std::uint32_t ZVAIGPGModifierLandWallAvoider::GetEdgeCost(const ZVAIPathSubSector* from, const ZVAIPathSubSector* to)
{
    if (from == nullptr || to == nullptr) return 10;
    std::uint32_t cost = StraightOrDiagonal(*from, *to);
    if (to->mKind == kWallKind) cost *= 2;
    std::vector<ZVAIPathSubSector::Pair> pairs;
    to->GetLinks(from->mID, pairs);
    const auto crossable = [this](const ZVAIPathSubSector* s) {
        // A missing flank cannot be crossed, so a wall beside nothing doubles the cost as well.
        // Without a goal, each flank that exists counts as crossable.
        return s != nullptr && (mGoal == nullptr || mGoal->IsKindAllowed(s->mKind));
    };
    for (const ZVAIPathSubSector::Pair& p : pairs) {
        const bool firstWall = p.first != nullptr && p.first->mKind == kWallKind;
        const bool secondWall = p.second != nullptr && p.second->mKind == kWallKind;
        if ((firstWall && (secondWall || !crossable(p.second))) || (secondWall && !crossable(p.first))) {
            cost *= 2;
            break;
        }
    }
    return cost;
}

std::uint32_t ZVAIGPGModifierInfluenceStepPlanner::GetEdgeCost(const ZVAIPathSubSector* from,
                                                                const ZVAIPathSubSector* to)
{
    if (from == nullptr || to == nullptr) return 10;
    std::uint32_t cost = ZVAIGPGModifierLandAttackSubGroupRoutePlanner::StraightOrDiagonal(*from, *to);
    const std::uint32_t influence = GetInfluenceCost(from, to, false);
    // Unlike the land planner, it leaves out kInfluenceFactor: an influence cost of 31 at factor
    // 0.5 is 15.5, raised to 16, so a straight step costs 26.
    if (influence != 0)
        cost += ZVAIGPGModifierLandAttackSubGroupRoutePlanner::CeilOf(double(influence) * double(mCostFactors[4]));
    return cost < 1 ? 1 : cost;
}

// Without a goal every existing sub-sector is open. With one, the kind or gate test comes first,
// and the corner rule only when the step's origin is given and the sub-sector has links; walls and
// continents get no rule of their own.
bool ZVAIGPGModifierInfluenceStepPlanner::IsSubSectorAllowed(const ZVAIPathSubSector* to,
                                                              const ZVAIPathSubSector* from)
{
    if (to == nullptr) return false;
    if (mGoal == nullptr) return true;
    if (!KindAdmits(*mGoal, *to, mPlayerNumber)) return false;
    if (from != nullptr && !to->mLinks.empty()) return CrossingTest(*mGoal, *to, *from);
    return true;
}
