// The combat manager's attack decisions: when and whom the computer player
// attacks, the attacks its friends and enemies make on a named player, and
// the all-out and support attacks on a unit.

#include <algorithm>
#include <cmath>

#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/pathing/ZVAIChokePoint.h"
#include "halvenmoor/pathing/ZVInfluenceTable.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVTeam.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr uint32_t kWonderFlag = 0;
constexpr uint32_t kWallFlag = 26;
constexpr uint32_t kChatDuration = 15000;
constexpr int32_t kTaskTargetPlayer = 0;
constexpr int32_t kTaskWonder = 7;
constexpr int32_t kTaskSupport = 11;
constexpr int32_t kTaskAllOut = 12;

// Null for a number outside the table, an empty slot or a player of another type, so callers test
// the result.
ZVPlayer* PlayerAt(uint32_t n) { return n < krtsPlayerTableSize ? dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(n)) : nullptr; }

// While the hook is unset no unit matches, and the wonder searches below then find nothing.
bool IsNodeKind4(const ZVComplexUnit& unit) { return ZVTown::sNodeKind4 ? ZVTown::sNodeKind4(unit) : false; }

// The vertical axis grows upwards, so the overlap takes the lower top and the higher bottom: spans
// 10 to 40 and 30 to 60 share 30 to 40. Without an overlap the edges cross and the answer is
// false, but out is overwritten all the same.
bool Intersect(const U2DRectangle<long>& a, const U2DRectangle<long>& b, U2DRectangle<long>& out)
{
    out = U2DRectangle<long>(std::min(a.top, b.top), std::max(a.left, b.left), std::min(a.right, b.right),
                             std::max(a.bottom, b.bottom));
    return out.IsProper();
}

// Whether a living unit of the player stands inside the rectangle.
bool HasUnitIn(const ZVPlayer* player, const U2DRectangle<long>& box)
{
    if (player == nullptr) return false;
    for (RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        const auto* unit = dynamic_cast<const ZVComplexUnit*>(u);
        if (unit != nullptr && unit->mHitPoints > 0 && box.Contains(long(unit->GetTileX()), long(unit->GetTileY())))
            return true;
    }
    return false;
}

// Left squared because the caller only compares distances. Halves are kept as doubles, so boxes
// with odd edge sums are not rounded.
double CentreDistanceSquared(const U2DRectangle<long>& a, const U2DRectangle<long>& b)
{
    const double dx = (double(a.left) + double(a.right)) * 0.5 - (double(b.left) + double(b.right)) * 0.5;
    const double dy = (double(a.top) + double(a.bottom)) * 0.5 - (double(b.top) + double(b.bottom)) * 0.5;
    return dx * dx + dy * dy;
}

} // namespace

ZVCPIntelligencePlayerFile* ZVCPCombatManager::OwnFile()
{
    // The intelligence is not saved: the own file is filled afresh for each
    // decision, so that a reloaded game decides as the unbroken one.
    ZVCPIntelligencePlayerFile* own = mIntelligence->GetUpdatedPlayerFile(&mPlayer, &mPlayer);
    own->Update(&mPlayer, true, false);
    return own;
}

// Reads only this player's stance towards the other, not the reverse. Any stance but 0 counts as
// hostile.
bool ZVCPCombatManager::IsEnemy(const ZVPlayer& other) const { return mPlayer.GetStance(other.GetPlayerIndex()) != 0; }

// Decides on one attack and asks the peers for a group to carry it out. A raised mAttackNow looks
// for the opponent furthest in its wonder countdown; otherwise the combat timer leads to
// ChooseTimedTarget. Both ways first settle whether humans or computer players are the opponents
// considered.
void ZVCPCombatManager::UpdateAttackDecision(uint32_t now)
{
    const U2DPoint<long> start = mPeers.mStartingPosition ? mPeers.mStartingPosition() : U2DPoint<long>(krtsNoTile, krtsNoTile);
    // Leaves before the combat time is moved, so the decision stays due until a starting position
    // is known.
    if (start.x == krtsNoTile || start.y == krtsNoTile) return;
    // A raised mAttackNow passes the timer, so a wonder event is answered without waiting for the
    // next due time.
    if (!mPlayer.IsCombatDue(now) && mRecord.mAttackNow == 0) return;
    const ZVCPServices& services = ZVGetComputerPlayerServices();
    std::vector<ZVPlayer*> humans, computers;
    for (uint32_t n = 1; n < gWorld.GetPlayerCount(); ++n) {
        ZVPlayer* p = PlayerAt(n);
        // An observer (a human slot that only watches) is no target.
        if (p == nullptr || p == &mPlayer || p->GetIsObserver() || !IsEnemy(*p) || p->IsDefeated()) continue;
        (p->IsHuman() ? humans : computers).push_back(p);
    }
    const std::vector<ZVPlayer*>* chosen = nullptr;
    // The random draw happens only when both groups have members; with one group there is nothing
    // to choose. At a percentage of 30, draws below 0.30 pick the computer players.
    if (!humans.empty() && !computers.empty())
        chosen = services.RandomUnit() < double(mPlayer.GetParameters().mAIvsAIPercentage) * 0.01 ? &computers : &humans;
    else if (!humans.empty())
        chosen = &humans;
    else if (!computers.empty())
        chosen = &computers;
    if (chosen != nullptr) {
        std::vector<ZVCPIntelligencePlayerFile*> files;
        for (ZVPlayer* p : *chosen) {
            // Refreshed before any comparison, since the wonder countdown, unit rectangles and
            // gathering counts used below are read from these files.
            ZVCPIntelligencePlayerFile* file = mIntelligence->GetPlayerFile(p);
            file->Update(&mPlayer, true, false);
            files.push_back(file);
        }
        ZVCPCombatStrategy strategy;
        strategy.mFlag = 1;
        ZVCPAGTask task;
        task.mFlag = 1;
        if (mRecord.mAttackNow != 0) {
            // Called for its refresh alone; this path does not read the returned file.
            OwnFile();
            // Strictly greater, so among equal countdowns the player with the lowest number stays.
            ZVCPIntelligencePlayerFile* most = nullptr;
            for (ZVCPIntelligencePlayerFile* f : files)
                if (most == nullptr || f->mWonderCountdownPercent > most->mWonderCountdownPercent) most = f;
            if (most != nullptr && most->mWonderCountdownPercent > 0 && !most->mObservedPlayer->IsDefeated()) {
                const ZVComplexUnit* best = nullptr;
                long bestDistance = 0;
                for (RTSUnit* u = most->mObservedPlayer->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
                    const auto* unit = dynamic_cast<const ZVComplexUnit*>(u);
                    if (unit == nullptr || !IsNodeKind4(*unit)) continue;
                    // The wonder nearest to our start wins, and the first in the unit list among
                    // equals. Squared tile distance is enough for the comparison.
                    const long d = U2DPoint<long>(unit->GetTileX(), unit->GetTileY()).DistanceToSquared(start);
                    if (best == nullptr || d < bestDistance) {
                        best = unit;
                        bestDistance = d;
                    }
                }
                if (best != nullptr) {
                    task.mTargetPlayer = most->mObservedPlayer->GetPlayerIndex();
                    task.mTargetUnitID = best->GetID();
                    task.mLocation.SetFromUnit(best);
                    task.mCode = kTaskWonder;
                    task.mSubCode = 3;
                    if (mPeers.mCreateAttackGroup) mPeers.mCreateAttackGroup(task, strategy, 0);
                }
            }
            // Lowered whether or not a wonder was found, so the request is used up by this one
            // decision and the next one follows the timer again.
            mRecord.mAttackNow = 0;
        } else {
            const ZVPlayer* target = ChooseTimedTarget(files);
            // ChooseTimedTarget returns a player for any non-empty list, and the chosen group is
            // never empty here, so the 0 is only a guard.
            task.mTargetPlayer = target != nullptr ? target->GetPlayerIndex() : 0;
            task.mCode = kTaskTargetPlayer;
            if (mPeers.mCreateAttackGroup) mPeers.mCreateAttackGroup(task, strategy, 0);
        }
    }
    // Runs after a forced decision too, and when no opponent was left, so both move the next timed
    // decision.
    mPlayer.SetNextCombatTime(now);
}

// Finds up to three candidates (close, resource, revenge) and lets one random draw choose among
// those that exist. Expects files refreshed by the caller; the own file is refreshed here.
ZVPlayer* ZVCPCombatManager::ChooseTimedTarget(const std::vector<ZVCPIntelligencePlayerFile*>& files)
{
    const ZVCPIntelligencePlayerFile* own = OwnFile();
    // Close: the largest opponent whose units meet ours where both stand.
    const ZVCPIntelligencePlayerFile* close = nullptr;
    long closeArea = 0;
    for (const ZVCPIntelligencePlayerFile* f : files) {
        U2DRectangle<long> both;
        if (!Intersect(f->mUnitRectangle, own->mUnitRectangle, both)) continue;
        // Overlapping rectangles alone prove little, because one far-off unit stretches a
        // rectangle across the map. Both sides need a living unit inside the shared part.
        if (!HasUnitIn(f->mObservedPlayer, both) || !HasUnitIn(&mPlayer, both)) continue;
        const U2DRectangle<long>& r = f->mUnitRectangle;
        // Measures the opponent's whole rectangle, not the overlap. Top minus bottom is positive
        // because top is the larger coordinate.
        const long area = (r.top - r.bottom) * (r.right - r.left);
        if (close == nullptr || area > closeArea) {
            close = f;
            closeArea = area;
        }
    }
    // Nobody meets us, so the opponent with the nearest rectangle centre stands in. A non-empty
    // list therefore always yields a close candidate.
    if (close == nullptr) {
        double nearest = 0.0;
        for (const ZVCPIntelligencePlayerFile* f : files) {
            const double d = CentreDistanceSquared(f->mUnitRectangle, own->mUnitRectangle);
            if (close == nullptr || d < nearest) {
                close = f;
                nearest = d;
            }
        }
    }
    // Resource: one who gathers what we need and gather nowhere.
    const ZVCPIntelligencePlayerFile* resource = nullptr;
    int32_t resourceCount = 0;
    float resourceNeed = 0.0f;
    for (int32_t type = 2; type <= 6; ++type) {
        const float need = mPeers.mResourceNeed ? mPeers.mResourceNeed(type) : 0.0f;
        // Written as a negated comparison so that a NaN need is skipped as well. A resource we
        // already gather somewhere does not count, however great the need.
        if (!(need > 0.0f) || own->mGatheredResourceCounts[type] != 0) continue;
        for (const ZVCPIntelligencePlayerFile* f : files) {
            const int32_t c = f->mGatheredResourceCounts[type];
            if (c <= 0) continue;
            // A later candidate must have both a smaller count and a greater need. Within one
            // resource type the need is the same, so the first gatherer found stays. If type 2
            // with need 10 gave a count of 4, type 3 with need 20 replaces it at a count of 3 but
            // not at 6.
            if (resource == nullptr || (c < resourceCount && need > resourceNeed)) {
                resource = f;
                resourceCount = c;
                resourceNeed = need;
            }
        }
    }
    // Revenge: the one we hold most against.
    const ZVCPIntelligencePlayerFile* revenge = nullptr;
    // Starting from 0 means an opponent without a positive grievance is no revenge candidate;
    // among equals the earlier one stays.
    int32_t grievance = 0;
    for (const ZVCPIntelligencePlayerFile* f : files) {
        const int32_t g = mPeers.mGrievance ? mPeers.mGrievance(f->mObservedPlayer->GetPlayerIndex()) : 0;
        if (g > grievance) {
            revenge = f;
            grievance = g;
        }
    }
    const ZVCPParameters& p = mPlayer.GetParameters();
    const double closeShare = double(p.mAttackChoiceProbabilityClose) * 0.01;
    const double resourceShare = double(p.mAttackChoiceProbabilityResource) * 0.01;
    // Drawn once before the cases, so the number of random values used does not depend on which
    // candidates exist. With shares of 50 and 30 and all three present, 0.4 picks close, 0.7
    // resource and 0.9 revenge. Without a resource candidate close takes both shares, up to 0.8;
    // without revenge, resource takes everything above 0.5.
    const double r = ZVGetComputerPlayerServices().RandomUnit();
    const ZVCPIntelligencePlayerFile* pick = nullptr;
    if (resource != nullptr && close != nullptr && revenge != nullptr)
        pick = r <= closeShare ? close : r <= closeShare + resourceShare ? resource : revenge;
    else if (resource != nullptr && close != nullptr)
        pick = r <= closeShare ? close : resource;
    else if (resource != nullptr)
        pick = resource;
    else if (close != nullptr && revenge != nullptr)
        pick = r <= closeShare + resourceShare ? close : revenge;
    else
        pick = close != nullptr ? close : revenge;
    return pick != nullptr ? pick->mObservedPlayer : nullptr;
}

// Returns the unit with the lowest key, the first in list order among equals, or null when nothing
// qualifies. Units of node kind 4 are passed over, as are units without a class. Hit points are
// not tested.
ZVComplexUnit* ZVCPCombatManager::FindAttackTargetOfPlayer(const ZVPlayer& player)
{
    const ZVInfluenceTable* influence = gWorld.GetInfluenceTable();
    ZVComplexUnit* best = nullptr;
    long bestKey = 0;
    for (RTSUnit* u = player.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        auto* unit = dynamic_cast<ZVComplexUnit*>(u);
        if (unit == nullptr || unit->GetClass() == nullptr || IsNodeKind4(*unit)) continue;
        const ZVUnitClass& c = *unit->GetClass();
        // Unarmed buildings other than walls get 5000 instead of 10, which puts them behind most
        // other targets: with a threat value of 40 such a building scores 5040 and any other unit
        // 50, before influence is added.
        const bool harmless = c.IsBuilding() && !c.mClassFlags.Test(kWallFlag) && unit->GetAttack() == 0.0f;
        long key = long(ZVCPIClassFacts::ThreatValue(c)) + (harmless ? 5000 : 10);
        // The table is kept in cells, so tile coordinates are divided down first. The target
        // player's own influence raises the key, which favours units standing where that player is
        // weakly present.
        if (influence != nullptr)
            key += influence->GetInfluence(player.GetPlayerIndex(), unit->GetTileX() / ZVInfluenceTable::kCellSize,
                                           unit->GetTileY() / ZVInfluenceTable::kCellSize);
        if (best == nullptr || key < bestKey) {
            best = unit;
            bestKey = key;
        }
    }
    return best;
}

// Asks for one attack group on a random enemy when epoch 9 is reached by advancing. A game that
// started in epoch 9 or later gets none, and neither does a player without a technology tree.
void ZVCPCombatManager::RequestInitialEpochRush(int32_t epoch)
{
    constexpr int32_t kRushEpoch = 9;
    const ZVTechTree* tree = mPlayer.GetTechTree();
    if (epoch != kRushEpoch || tree == nullptr || tree->mStartEpoch >= kRushEpoch) return;
    const ZVPlayer* enemy = ZVCPIntelligence::PickRandomEnemyPlayer(mPlayer);
    if (enemy == nullptr) return;
    ZVCPCombatStrategy strategy;
    strategy.mKindCode = 1;
    strategy.mFlag = 1;
    for (int32_t kind : {2, 5, 0}) strategy.AddRequirement(ZVCPUnitRequirement(kind, 0));
    ZVCPAGTask task;
    task.mTargetPlayer = enemy->GetPlayerIndex();
    task.mCode = kTaskTargetPlayer;
    task.mFlag = 1;
    if (mPeers.mCreateAttackGroup) mPeers.mCreateAttackGroup(task, strategy, 0);
}

void ZVCPCombatManager::LaunchAllOutAttack(ZVComplexUnit& unit) { LaunchAttack(unit, false); }

void ZVCPCombatManager::LaunchSupportAttack(ZVComplexUnit& unit) { LaunchAttack(unit, true); }

// Builds one task for both kinds of attack, hands it to sub-groups already gathered and then
// requests new groups. The mark, target player and codes differ by kind; unit id and location
// always come from the given unit.
void ZVCPCombatManager::LaunchAttack(ZVComplexUnit& unit, bool support)
{
    ZVCPAGTask task;
    if (support) {
        // Support goes against an enemy of ours; with none there is nothing to do.
        const ZVPlayer* enemy = ZVCPIntelligence::PickRandomEnemyPlayer(mPlayer);
        if (enemy == nullptr) return;
        // The target player is the enemy, while the id and location set below are those of the
        // supported unit. One task thus names whom to fight and where to gather.
        task.mTargetPlayer = enemy->GetPlayerIndex();
    } else {
        task.mTargetPlayer = unit.GetOwner() != nullptr ? unit.GetOwner()->GetPlayerIndex() : 0;
    }
    task.mCode = support ? kTaskSupport : kTaskAllOut;
    task.mSubCode = support ? 2 : 3;
    task.mTargetUnitID = unit.GetID();
    task.mLocation.SetFromUnit(&unit);
    task.mFlag = 1;
    // A missing hook or a negative answer counts as no sub-groups, so the assignment below is then
    // skipped.
    const int32_t gathered = mPeers.mCountAttackSubGroups ? std::max(0, mPeers.mCountAttackSubGroups(unit)) : 0;
    const bool wonder = unit.GetClass() != nullptr && unit.GetClass()->mClassFlags.Test(kWonderFlag);
    // A unit of no wonder draws every sub-group; a wonder's share waits for
    // the wonder records of the teams.
    const bool allOut = !wonder;
    if (allOut && !support) mRecord.mWonderThreat = 1;
    const int32_t committed = allOut ? gathered : 0;
    if (committed > 0 && mPeers.mAssignTaskToSubGroups) mPeers.mAssignTaskToSubGroups(committed, task);
    ZVCPCombatStrategy strategy;
    strategy.mFlag = 1;
    const int requests = support ? 1 : (allOut && wonder ? 5 : 1);
    if (mPeers.mCreateAttackGroup)
        for (int i = 0; i < requests; ++i) mPeers.mCreateAttackGroup(task, strategy, support ? 1 : 0);
    // Only help for a wonder is announced, and to its owner; a unit without an owner leaves nobody
    // to tell.
    if (support && wonder && unit.GetOwner() != nullptr)
        SendChat(unit.GetOwner()->GetPlayerIndex(), kzvcpSupportAttackString, kChatDuration);
}

// Every refusal comes before the launch, so a rejected call sends no attack, chat or sound.
// Refused are a missing or defeated target, ourselves, a player who is no enemy, and a target
// without a suitable unit.
void ZVCPCombatManager::AttackPlayerAnnounced(ZVPlayer* target)
{
    if (target == nullptr || target->IsDefeated() || mPlayer.IsDefeated() || target == &mPlayer || !IsEnemy(*target))
        return;
    ZVComplexUnit* unit = FindAttackTargetOfPlayer(*target);
    const auto* owner = unit != nullptr ? dynamic_cast<const ZVPlayer*>(unit->GetOwner()) : nullptr;
    if (owner == nullptr || owner->IsDefeated()) return;
    LaunchAllOutAttack(*unit);
    SendChat(target->GetPlayerIndex(), kzvcpAnnouncedAttackString, kChatDuration);
    if (mPeers.mPlaySound) mPeers.mPlaySound(kzvcpAnnouncedAttackSound);
}

void ZVCPCombatManager::AttackPlayerSilently(ZVPlayer* target)
{
    if (target == nullptr || target->IsDefeated()) return;
    if (ZVComplexUnit* unit = FindAttackTargetOfPlayer(*target)) LaunchSupportAttack(*unit);
}

// Works in two passes: it collects the enemies' teams, then looks for a standing wonder in each.
// Players without a team are not counted. The caller's threat pointer is written only for the
// first team that counts, so it must be set to null beforehand.
uint8_t ZVCPCombatManager::CountWonderThreats(const ZVTeam** threat) const
{
    // The distinct teams of the enemies still playing, in player order; a
    // team counts once one of its players holds a standing wonder.
    std::vector<const ZVTeam*> teams;
    for (uint32_t n = 1; n < gWorld.GetPlayerCount(); ++n) {
        const ZVPlayer* p = PlayerAt(n);
        if (p == nullptr || p == &mPlayer || p->IsDefeated() || !IsEnemy(*p)) continue;
        const ZVTeam* team = p->GetTeam();
        // The linear search keeps the teams distinct without sorting them, so the team reported
        // first follows player order and not pointer values.
        if (team != nullptr && std::find(teams.begin(), teams.end(), team) == teams.end()) teams.push_back(team);
    }
    uint8_t count = 0;
    for (const ZVTeam* team : teams) {
        bool standing = false;
        // Looks at all players of the team, whatever our stance towards them, and stops at the
        // first who is undefeated and has a power unit.
        for (uint32_t n = 1; n < gWorld.GetPlayerCount() && !standing; ++n) {
            const ZVPlayer* p = PlayerAt(n);
            standing = p != nullptr && p->GetTeam() == team && !p->IsDefeated() && !p->mPowerUnits.empty();
        }
        // Stops at 255 so the byte cannot wrap to 0 and read as no threat.
        if (standing && count < 255) ++count;
        if (standing && threat != nullptr && count == 1) *threat = team;
    }
    return count;
}

// Renews the threat mark and repeats the attack on a wonder once the waiting time has passed. It
// only continues a series: the first time is entered by OnWonderEvent, and an empty list means
// nothing is scheduled.
void ZVCPCombatManager::UpdateWonderThreat(uint32_t now)
{
    const ZVTeam* team = nullptr;
    mRecord.mWonderThreat = CountWonderThreats(&team) != 0 ? 1 : 0;
    if (mRecord.mWonderThreat == 0) {
        // With the threat gone the waiting attack is dropped, so a later wonder starts its own
        // delay and does not inherit an old time.
        mRecord.mWonderReattackTimes.clear();
        return;
    }
    // A time equal to now is already due. Only the last entry is looked at.
    if (team == nullptr || mRecord.mWonderReattackTimes.empty() || mRecord.mWonderReattackTimes.back() > now) return;
    // The team's wonders, its players in member order, each player's units
    // in list order; one is drawn.
    std::vector<ZVComplexUnit*> wonders;
    for (uint32_t number : team->GetMembers()) {
        const ZVPlayer* p = PlayerAt(number);
        if (p == nullptr) continue;
        for (RTSUnit* u = p->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (auto* unit = dynamic_cast<ZVComplexUnit*>(u); unit != nullptr && unit->GetClass() != nullptr &&
                                                                unit->GetClass()->IsBuilding() && IsNodeKind4(*unit))
                wonders.push_back(unit);
    }
    // The due time is left as it was, so the search is repeated on the next call.
    if (wonders.empty()) return;
    // Each step swaps entry i with one of the entries 0 to i, which gives every wonder the same
    // chance of the front place. With three, the first stays in front with 1/2 times 2/3, a third.
    // A single wonder uses no random number.
    for (size_t i = 1; i < wonders.size(); ++i) std::swap(wonders[i], wonders[size_t(ZVRandomIndexBelow(long(i + 1)))]);
    LaunchAllOutAttack(*wonders.front());
    // Replaces the time just used, so the list does not grow. The new delay runs from now, not
    // from the missed due time.
    mRecord.mWonderReattackTimes.pop_back();
    mRecord.mWonderReattackTimes.push_back(now + kzvcpWonderReattackDelay);
}

// Answers an enemy's wonder with an all-out attack and any other owner's, our own included, with
// support. Nothing happens when either player is defeated or the unit has no owner.
void ZVCPCombatManager::OnWonderEvent(ZVComplexUnit& unit)
{
    const auto* owner = dynamic_cast<const ZVPlayer*>(unit.GetOwner());
    if (owner == nullptr || mPlayer.IsDefeated() || owner->IsDefeated()) return;
    if (owner != &mPlayer && IsEnemy(*owner)) {
        // The easiest players answer only while one team alone threatens.
        if (CountWonderThreats() != 1 && mPlayer.GetParameters().mDifficultyLevel == 0) return;
        // Lets the next UpdateAttackDecision pass its timer, in addition to the attack launched
        // right here.
        mRecord.mAttackNow = 1;
        LaunchAllOutAttack(unit);
        // Tested after the launch, which may itself raise the threat mark. A time already waiting
        // is kept, so repeated events do not push the next attack back.
        if (mRecord.mWonderThreat != 0 && mRecord.mWonderReattackTimes.empty())
            mRecord.mWonderReattackTimes.push_back(ZVGetComputerPlayerServices().GameTime() + kzvcpWonderReattackDelay);
        return;
    }
    LaunchSupportAttack(unit);
}
