/*
 * Scores single-use powers for a computer player in a fight, either against the targets of one of
 * its attack sub-groups or against hostile armies near a town it has promised to defend. The
 * factory at the end picks an analyzer and its weights by kind, while a sub-group is first copied
 * into a flat view. An evaluation then gathers candidate units, filters them, adds weighted and
 * partly random terms, applies the difficulty factor and turns a score that is too low into 0.
 * Along the way it writes the analyzer's score, its target where the kind needs one, and a rest
 * time under the sub-group or town id. The analyzer holds one score and one aim at a time, so a
 * result has to be used before the same object evaluates something else.
 */
#include "halvenmoor/ai/strategy/ZVCPOTOFightAnalyzers.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "halvenmoor/ai/strategy/ZVAIFunctionObjects.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/strategy/ZVCPIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPMilitaryAidPackage.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsHelpers.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUUClassValues.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// A score below this counts as no use at all and is replaced by exactly 0, which the army and
// target loops test for in order to go on to the next candidate. A score equal to it is kept.
constexpr float kMinimumUse = kzvcpOTOMinimumScore;
constexpr uint32_t kMaxPlayers = 16;
// Index handed to the class flag test. A class with the flag set gains a flat 0.45 in the loops
// that score targets one by one.
constexpr uint32_t kPriorityClassFlag = 0;
// The weather caster: the farthest squared distance it is found at.
constexpr long kCasterReachSquared = 1101;

const ZVCPServices& Services() { return ZVGetComputerPlayerServices(); }
float Draw() { return float(Services().RandomUnit()); }
// Scales one draw linearly into a range: for 0.15 to 0.75, a draw of 0.5 gives 0.45.
float DrawBetween(float low, float high) { return low + (high - low) * Draw(); }

// A missing player or a negative setting reads as 0, so the unsigned result cannot wrap to a huge
// value.
uint32_t Slider(const ZVComputerPlayer* player)
{
    return player != nullptr ? uint32_t(std::max(0, player->GetParameters().mDifficultySlider)) : 0;
}

ZVPlayer* OwnerOf(const ZVComplexUnit& unit) { return dynamic_cast<ZVPlayer*>(unit.GetOwner()); }

// Returns the square of the distance, so the limits it is compared with must be squares too: 3025
// stands for 55 tiles, 900 for 30 and 225 for 15.
long Distance2(const U2DPoint<long>& a, const U2DPoint<long>& b)
{
    const long dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The units of the target records (records visited from the last).
std::vector<ZVComplexUnit*> TargetUnits(const std::vector<ZVCPOTOSubGroupView::Target>& records)
{
    std::vector<ZVComplexUnit*> units;
    // Walking from the back reverses the list. GatherTargets has already reversed it once, so
    // records A, B, C come out of the pair as units A, B, C again, and FilterUnits then turns them
    // into C, B, A. Changing the direction of one of these walks changes which unit wins when
    // several would do. Records whose unit is gone are dropped here.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (it->mUnit != nullptr) units.push_back(it->mUnit);
    return units;
}

// The sub-group's target records (from the last), only those whose unit's
// class is in the set when one is given.
std::vector<ZVCPOTOSubGroupView::Target> GatherTargets(const ZVCPOTOSubGroupView& s, const ZVUnitSet* set)
{
    std::vector<ZVCPOTOSubGroupView::Target> out;
    out.reserve(s.mTargets.size());
    for (auto it = s.mTargets.rbegin(); it != s.mTargets.rend(); ++it) {
        // With a set, a record lacking a unit or a class is dropped because it cannot be matched.
        // Without a set the record stays, even when its unit is null, and TargetUnits removes it
        // later.
        if (set != nullptr) {
            const ZVUnitClass* c = it->mUnit != nullptr ? it->mUnit->GetClass() : nullptr;
            if (c == nullptr || !set->ContainsUnit(uint32_t(c->mId))) continue;
        }
        out.push_back(*it);
    }
    return out;
}

// Counts target records, including those whose unit no longer exists. Seven records against five
// members give 1.4, which passes a required 1.39. An empty sub-group gives 0 and so avoids the
// division.
float TargetsPerMember(const ZVCPOTOSubGroupView& s)
{
    return s.mMemberCount > 0 ? float(s.mTargets.size()) / float(s.mMemberCount) : 0.0f;
}

// The strength term's ratio: the enemy's military count over the player's
// own (0 without either file).
float StrengthRatio(ZVComputerPlayer& player, const std::vector<ZVComplexUnit*>& filtered, bool seaOnly)
{
    if (filtered.empty()) return 0.0f;
    // The owner of the last filtered unit stands for the whole enemy side, even when the units
    // belong to several players.
    ZVPlayer* enemy = OwnerOf(*filtered.back());
    ZVCPIntelligence& intelligence = player.GetCombatManager().GetIntelligence();
    // The negative result is a marker, not a ratio. Callers test for it and leave the strength
    // term out, so it must not be added to a score.
    if (enemy == nullptr || intelligence.GetPlayerFile(enemy) == nullptr || intelligence.GetPlayerFile(&player) == nullptr)
        return -1.0f;
    const float e = ZVCPOTOMilitaryCount(player, enemy, seaOnly);
    const float o = ZVCPOTOMilitaryCount(player, &player, seaOnly);
    // The added 1 keeps the division valid for a player without military units. Twelve enemy units
    // against fifteen own ones give 12 / 16 = 0.75, and twenty against nine give 2, which is cut
    // to 1.
    return std::min(e / (o + 1.0f), 1.0f);
}

// The unit set a calamity strikes: the calamity table names none, so every
// class may be struck.
const ZVUnitSet* AffectedSetOf(const ZVCalamityClass*) { return nullptr; }

// How many of the armies near an aided town are looked at: one a player
// short of the most.
uint32_t ArmiesToExamine()
{
    const uint32_t players = gWorld.GetPlayerCount();
    // With 5 players up to 11 armies are looked at. From 16 players on the limit is 0, so the army
    // loops do not run and the evaluation scores 0. The comparison also stops the unsigned
    // subtraction from wrapping.
    return players < kMaxPlayers ? kMaxPlayers - players : 0;
}

// The least count of units an army must hold, by the player's slider.
size_t ArmyMinimum(const ZVComputerPlayer* player, float low, float mid, float high)
{
    // The fraction is cut off, and callers ask for more units than the result: 4.5 becomes 4, so
    // five units are needed. Negative values are raised to 0 first, because converting a negative
    // float to an unsigned type is undefined.
    return size_t(std::max(0.0f, ZVCPOTOInterpolate(Slider(player), low, mid, high)));
}

bool IsVisible(const ZVComputerPlayer* player, const ZVComplexUnit& unit)
{
    return ZVUUIsUnitVisibleToPlayer(unit, static_cast<const RTSPlayer*>(player), 1);
}

} // namespace

// ---------------------------------------------------------------------------
// Shared reading

bool ZVCPOTOViewSubGroup(ZVComputerPlayer& player, uint32_t id, ZVCPOTOSubGroupView& out)
{
    // On an id of 0 or an id that names no sub-group the function returns false and leaves the
    // caller's view as it was, so the view may be read only after a true result.
    if (id == 0) return false;
    const ZVCPAttackSubGroup* s = player.GetCombatManager().GetAttackCommander().FindSubGroupByID(id);
    if (s == nullptr) return false;
    // Starts from an empty view so that members and targets of a sub-group read earlier into the
    // same object do not remain.
    out = ZVCPOTOSubGroupView{};
    out.mID = id;
    // Counts every member entry, while the unit list below holds just the members that still have
    // a unit. The two sizes can differ, and the ratios use this count.
    out.mMemberCount = int32_t(s->GetMembers().size());
    for (const ZVCPAttackSubGroupUnit* m : s->GetMembers())
        if (m != nullptr && m->GetUnit() != nullptr) out.mMemberUnits.push_back(m->GetUnit());
    for (const ZVCPASTargetUnit& t : s->mPrimaryTargets) {
        // Targets are stored by id and looked up now. One that no longer exists gives a null unit,
        // yet its record is kept and still counts towards the number of targets, so users of the
        // view must test the pointer.
        auto* unit = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(t.mUnitID));
        out.mTargets.push_back({unit, t.mAttackerCount});
    }
    out.mNavalTargets = s->mTargetCensus.mNavalCount;
    out.mMemberCombat = s->mStats.mAttackTotal;
    out.mTargetCombat = s->mTargetCensus.mTotalAttack;
    out.mOrderCode = s->mMode;
    out.mOrderWord = s->mTask.mSubCode;
    out.mOrderLocation = s->mTask.mLocation.mPoint;
    // The first member that has a unit gives the family for the whole sub-group. 0 means no family
    // could be read, and the family comparison in the berserker kind then matches nothing.
    const ZVUnitClass* first = out.mMemberUnits.empty() ? nullptr : out.mMemberUnits.front()->GetClass();
    out.mAIFamily = first != nullptr ? ZVCPIClassFacts::AIFamily(*first) : 0;
    return true;
}

// Hostility is judged from the given player's side: a nonzero stance towards the owner. Units
// without an owner, the player's own units and those of player number 0 or below are not hostile,
// whatever the stance table holds, and the number is checked before it is made unsigned.
bool ZVCPOTOIsHostileUnit(const ZVComputerPlayer& player, const ZVComplexUnit& unit)
{
    const RTSPlayer* owner = unit.GetOwner();
    if (owner == nullptr || owner == static_cast<const RTSPlayer*>(&player) || owner->GetPlayerNumber() <= 0)
        return false;
    return player.GetStance(uint32_t(owner->GetPlayerNumber())) != 0;
}

// Reads the counts from the intelligence file without asking for an update, so they describe the
// observed player at the file's last refresh rather than at this moment. A null player or a
// missing file gives 0.
float ZVCPOTOMilitaryCount(ZVComputerPlayer& player, ZVPlayer* observed, bool seaOnly)
{
    ZVCPIntelligencePlayerFile* file =
        observed != nullptr ? player.GetCombatManager().GetIntelligence().GetPlayerFile(observed) : nullptr;
    if (file == nullptr) return 0.0f;
    return seaOnly ? float(file->mSeaUnitCount)
                   : float(file->mSeaUnitCount) + float(file->mAirUnitCount) + float(file->mLandUnitCount);
}

// Collects by area, not by membership: a living, mobile or immobile non-building unit inside the
// army's bounds is taken if its owner is hostile to the player. Units of another hostile player
// standing there are counted too, so the result can differ from the army's own list.
std::vector<ZVComplexUnit*> ZVCPOTOHostileUnitsOfArmy(const ZVComputerPlayer& player, const ZVCPIArmy& army)
{
    std::vector<ZVComplexUnit*> units;
    ZVCPGatherUnitsInRectangle(
        army.GetBounds(), units,
        [&player](const ZVComplexUnit& unit) {
            const ZVUnitClass* c = unit.GetClass();
            return c != nullptr && !c->IsBuilding() && unit.mHitPoints > 0 && ZVCPOTOIsHostileUnit(player, unit);
        },
        true);
    return units;
}

// Lists the armies near the aided town, sorted by rising score. Callers take them from the back,
// so the highest score is examined first and, among equal scores, the one found last. The list is
// emptied first and stays empty when a player or the town is missing, which callers treat as
// nothing to strike.
void ZVCPOTOGatherArmiesNearAidPackage(const ZVCPMilitaryAidPackage& package, std::vector<ZVCPOTOArmyWrapper>& out,
                                       const ZVCPOneTimeObjectAnalyzerBase* analyzer)
{
    out.clear();
    ZVComputerPlayer* helping = package.mHelpingPlayer;
    ZVPlayer* aided = package.mAidedPlayer;
    if (helping == nullptr || aided == nullptr) return;
    float radius2 = 3025.0f;
    // Squared reach around the town: 55 tiles by default, 30 at level 1, and at level 0 either 55
    // for a helper that is a computer player or 15 for one that is not.
    switch (helping->GetParameters().mDifficultyLevel) {
    case 0: radius2 = helping->IsComputerPlayer() ? 3025.0f : 225.0f; break;
    case 1: radius2 = 900.0f; break;
    default: break;
    }
    const ZVTown* town = aided->GetTownByID(int32_t(package.mTownID));
    if (town == nullptr) return;
    std::vector<ZVPlayer*> hostile;
    // Runs from the highest player number down to 1, so player 0 is left out. The stance tested is
    // the aided player's. The later unit filter uses the analyzer's own player, so an army hostile
    // only to the aided side yields no units there.
    for (uint32_t p = gWorld.GetPlayerCount(); p-- > 1;) {
        auto* other = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(p));
        if (other != nullptr && other != aided && aided->GetStance(p) != 0) hostile.push_back(other);
    }
    ZVCPIntelligence& intelligence = helping->GetCombatManager().GetIntelligence();
    for (auto h = hostile.rbegin(); h != hostile.rend(); ++h) {
        ZVCPIntelligencePlayerFile* file = intelligence.GetPlayerFile(*h);
        if (file == nullptr) continue;
        for (auto a = file->mArmies.rbegin(); a != file->mArmies.rend(); ++a) {
            const ZVCPIArmy* army = a->get();
            if (army == nullptr) continue;
            // The centre of the army's hull stands for the whole army. Inside the town it becomes
            // the position itself with distance 0. Outside, the position is the nearest point of
            // the town's hull, so the distance is measured from the town's edge and not from its
            // middle.
            const U2DPoint<long> at = army->GetHull().GetCenter();
            ZVCPOTOArmyWrapper w;
            w.mPackage = &package;
            w.mAnalyzer = analyzer;
            w.mArmy = army;
            if (town->GetHull().Contains(at)) {
                w.mX = int32_t(at.x);
                w.mY = int32_t(at.y);
                w.mDistanceSquared = 0.0f;
            } else {
                const U2DPoint<long> q = town->GetClosestHullPoint(at);
                const float d = float(Distance2(at, q));
                // The limit itself is outside: at level 1 an army exactly 30 tiles away has 900,
                // which is not below 900, and is skipped.
                if (!(d < radius2)) continue;
                w.mX = int32_t(q.x);
                w.mY = int32_t(q.y);
                w.mDistanceSquared = d;
            }
            // Called once the army, position and distance are filled in. The sort below depends on
            // the score it leaves.
            w.UpdateScore();
            out.push_back(w);
        }
    }
    // Equal scores keep the order they were found in.
    std::stable_sort(out.begin(), out.end(),
                     [](const ZVCPOTOArmyWrapper& a, const ZVCPOTOArmyWrapper& b) { return a.mScore < b.mScore; });
}

// Adds up to four terms, with the count, kill and strength shares cut to 1 before they are
// weighted, so none of these adds more than its weight. A weight of 0 switches such a term off.
// The random number is drawn even when its weight is 0. The units that supply kills are passed
// separately, because sub-group scoring counts kills of all targets while army scoring uses just
// the filtered ones.
float ZVCPOTOSumFightTerms(ZVComputerPlayer& player, const ZVCPOTOFightTerms& t,
                           const std::vector<ZVComplexUnit*>& filtered, const std::vector<ZVComplexUnit*>& killers)
{
    float score = DrawBetween(t.mRandomLow, t.mRandomHigh) * t.mRandomWeight;
    if (t.mCountWeight > 0.0f && t.mCountDivisor > 0.0f)
        score += std::min(float(filtered.size()) / t.mCountDivisor, 1.0f) * t.mCountWeight;
    if (t.mKillWeight > 0.0f) {
        uint32_t kills = 0;
        for (const ZVComplexUnit* unit : killers)
            if (unit != nullptr) kills += unit->mKillCount;
        // With a factor of 0.025, ten kills in all give 0.25 and forty or more give the full
        // weight.
        score += std::min(float(kills) * t.mKillFactor, 1.0f) * t.mKillWeight;
    }
    if (t.mStrengthWeight > 0.0f) {
        const float ratio = StrengthRatio(player, filtered, t.mSeaStrength);
        if (ratio >= 0.0f) score += ratio * t.mStrengthWeight;
    }
    return score;
}

// ---------------------------------------------------------------------------
// The calamity family's shared steps

void ZVCPOTOCalamityBasedAnalyzer::FilterUnits(const std::vector<ZVComplexUnit*>& units,
                                               std::vector<ZVComplexUnit*>& out, uint32_t& visible,
                                               bool requireVisible, bool countVisible, bool stopCountingAtFirst)
{
    // The output is emptied before the input is read, so the two must not be the same vector.
    out.clear();
    visible = 0;
    const ZVCalamityClass* c = ZVCalamityManager::GetSingleton().GetCalamityClass(mCalamityID);
    const ZVUnitSet* set = AffectedSetOf(c);
    for (auto it = units.rbegin(); it != units.rend(); ++it) {
        ZVComplexUnit* unit = *it;
        if (unit == nullptr) continue;
        // Decides whether this unit's visibility is tested at all. The usual flags (false, true,
        // true) keep unseen units and stop testing after the first visible one, so the counter
        // ends as 0 or 1 and only answers whether something is seen. With all flags false nothing
        // is tested and the counter stays 0, which is why callers that filter their own members
        // ignore it. When visibility is required, the counter equals the number of units kept.
        const bool check = requireVisible || (countVisible && (!stopCountingAtFirst || visible == 0));
        if (set != nullptr && (unit->GetClass() == nullptr || !set->ContainsUnit(uint32_t(unit->GetClass()->mId))))
            continue;
        if (check) {
            if (IsVisible(mPlayer, *unit))
                ++visible;
            else if (requireVisible)
                continue;
        }
        out.push_back(unit);
    }
}

// Refuses when the calamity class or player is missing or when the unit is already under this
// calamity. Otherwise the manager decides for the unit's present tile.
bool ZVCPOTOCalamityBasedAnalyzer::MayStrike(const ZVComplexUnit& unit) const
{
    ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();
    const ZVCalamityClass* c = manager.GetCalamityClass(mCalamityID);
    if (c == nullptr || mPlayer == nullptr || unit.IsAffectedByCalamity(int32_t(mCalamityID))) return false;
    // The answer is a code in which 0 means allowed, so it must not be read as a plain true or
    // false.
    return manager.CanCastWithoutCaster(*c, &unit, unit.GetTileX(), unit.GetTileY(), mPlayer->GetPlayerNumber()) == 0;
}

// Sets the unit and its tile together. The tile is the one the unit stands on now and does not
// follow it afterwards. The weather kind reads this tile to find its caster, so aiming has to come
// first.
void ZVCPOTOCalamityBasedAnalyzer::AimAt(ZVComplexUnit& unit)
{
    SetTargetUnit(&unit);
    mTargetX = uint32_t(unit.GetTileX());
    mTargetY = uint32_t(unit.GetTileY());
}

// Prefers the unit in the middle of the group, where an area effect should find the most
// neighbours, and falls back to another unit that may be struck. The visibility flag chooses which
// tiles shape the centre, and without such a tile there is no target. On a null result the
// previous aim is left as it was, so callers must drop the score.
ZVComplexUnit* ZVCPOTOCalamityBasedAnalyzer::ChooseTargetUnit(const std::vector<ZVComplexUnit*>& units,
                                                              bool requireVisible)
{
    std::vector<U2DPoint<long>> tiles;
    for (auto it = units.rbegin(); it != units.rend(); ++it)
        if (*it != nullptr && (!requireVisible || IsVisible(mPlayer, **it)))
            tiles.emplace_back((*it)->GetTileX(), (*it)->GetTileY());
    if (tiles.empty()) return nullptr;
    const U2DPoint<long> centre = ZVCPFindCentralPoint(tiles, true);
    ZVComplexUnit* target = nullptr;
    // Only the first unit found on the central tile is tried in this step. Others on the same tile
    // get their chance in the loop after it.
    for (auto it = units.rbegin(); it != units.rend(); ++it)
        if (*it != nullptr && (*it)->GetTileX() == centre.x && (*it)->GetTileY() == centre.y) {
            if (MayStrike(**it)) target = *it;
            break;
        }
    for (auto it = units.rbegin(); it != units.rend() && target == nullptr; ++it)
        if (*it != nullptr && MayStrike(**it)) target = *it;
    if (target != nullptr) AimAt(*target);
    return target;
}

// The difficulty factor comes first and the threshold is tested on its result. A score that is too
// low ends the test before a target is searched. A result above 0 therefore means that a target
// has been aimed at.
float ZVCPOTOCalamityBasedAnalyzer::AimedScore(float score, const std::vector<ZVComplexUnit*>& units,
                                               bool requireVisible)
{
    score = ApplyDifficultyFactor(score);
    return score < kMinimumUse || ChooseTargetUnit(units, requireVisible) == nullptr ? 0.0f : score;
}

// ---------------------------------------------------------------------------
// The fight templates

float ZVCPOTOFightAnalyzer::EvaluateSubGroup(const ZVCPOTOSubGroupView& s, uint32_t now)
{
    // Cleared before the checks so that an early return does not leave the score of an earlier
    // evaluation. Those early returns also store no rest time.
    mScore = 0.0f;
    const ZVCPOTOFightTerms& t = mSubGroupTerms;
    // At least three naval targets are needed where the terms ask for naval ones.
    if (mPlayer == nullptr || s.mMemberCount < t.mMinMembers || int32_t(s.mTargets.size()) < t.mMinTargets ||
        (t.mNeedsNaval && s.mNavalTargets <= 2))
        return 0.0f;
    uint32_t rest = now + 15000;
    const ZVCalamityClass* c = ZVCalamityManager::GetSingleton().GetCalamityClass(mCalamityID);
    const std::vector<ZVCPOTOSubGroupView::Target> records =
        GatherTargets(s, AffectedSetOf(c));
    const std::vector<ZVComplexUnit*> units = TargetUnits(records);
    std::vector<ZVComplexUnit*> filtered;
    uint32_t visible = 0;
    FilterUnits(units, filtered, visible, false, true, true);
    float score = 0.0f;
    if (!filtered.empty() && visible > 0) {
        // A ratio of 0 or less in the terms switches this test off. When it fails, the score stays
        // 0 and the shorter rest is kept. When it passes, the longer rest applies even if the
        // score is later rejected.
        if (t.mRatio <= 0.0f || TargetsPerMember(s) >= t.mRatio) {
            rest = now + 35000;
            score = ZVCPOTOSumFightTerms(*mPlayer, t, filtered, units);
        }
        score = AimedScore(score, filtered, true);
    }
    mSubGroupRestUntil[s.mID] = rest;
    mScore = score;
    return score;
}

// The step that kinds with their own army scoring replace. The package loop calls it with at least
// one unit and a player already checked. It must return exactly 0 for a rejected army, since the
// loop goes on only then.
float ZVCPOTOFightAnalyzer::ScoreArmyUnits(const std::vector<ZVComplexUnit*>& filtered)
{
    return AimedScore(ZVCPOTOSumFightTerms(*mPlayer, mPackageTerms, filtered, filtered), filtered, true);
}

// Examines the armies near the town from the best score down and stops at the first that gives a
// usable score. It needs a threat level of at least 0.5, and the rest is stored under the town id.
float ZVCPOTOFightAnalyzer::EvaluateAidPackage(const ZVCPMilitaryAidPackage* package, uint32_t now)
{
    mScore = 0.0f;
    if (package == nullptr || mPlayer == nullptr || package->mThreatLevel < 0.5f) return 0.0f;
    // Two rest schemes. Normally the rest is 15000 and grows to 35000 once an army is looked at.
    // With short rests it is 8000 and grows to 15000 only when an army has enough units and one of
    // them is visible.
    uint32_t rest = now + (mShortRests ? 8000 : 15000);
    std::vector<ZVCPOTOArmyWrapper> armies;
    ZVCPOTOGatherArmiesNearAidPackage(*package, armies, this);
    const ZVCPOTOFightTerms& t = mPackageTerms;
    const size_t minCount =
        armies.empty() ? 0 : ArmyMinimum(mPlayer, t.mCountLow, t.mCountMid, t.mCountHigh);
    const uint32_t limit = ArmiesToExamine();
    float score = 0.0f;
    for (uint32_t examined = 0; !armies.empty() && examined < limit && score == 0.0f; ++examined) {
        const ZVCPIArmy* army = armies.back().mArmy;
        armies.pop_back();
        // A skipped army still uses up one of the examinations, because the loop counter advances
        // on continue, but it does not lengthen the rest.
        if (army == nullptr || SkipsArmy(*army)) continue;
        if (!mShortRests) rest = now + 35000;
        const std::vector<ZVComplexUnit*> units = ZVCPOTOHostileUnitsOfArmy(*mPlayer, *army);
        std::vector<ZVComplexUnit*> filtered;
        uint32_t visible = 0;
        FilterArmyUnits(units, filtered, visible, false, true, true);
        if (filtered.size() > minCount && visible > 0) {
            if (mShortRests) rest = now + 15000;
            score = ScoreArmyUnits(filtered);
        }
    }
    mAidPackageRestUntil[package->mTownID] = rest;
    mScore = score;
    return score;
}

// Land armies are passed over, in line with this kind's naval condition for sub-groups and its
// strength ratio taken from sea units.
bool ZVCPOTOHurricane::SkipsArmy(const ZVCPIArmy& army) const { return army.mIsLandArmy != 0; }

namespace {
// Any level other than 0 counts as running, so a partly dark map already blocks a second use.
// Without a map nothing runs.
bool NightfallRuns()
{
    const ZVMap* map = gWorld.GetGameMap();
    return map != nullptr && map->GetNightFallLevel() != 0.0f;
}
} // namespace

// Looser than the shared evaluation: one target is enough, no ratio is asked for and the rests are
// 8000 and 15000. While night already falls it returns before a rest is stored, so the sub-group
// is not put off by that refusal.
float ZVCPOTONightfall::EvaluateSubGroup(const ZVCPOTOSubGroupView& s, uint32_t now)
{
    mScore = 0.0f;
    if (mPlayer == nullptr || s.mMemberCount < mSubGroupTerms.mMinMembers || s.mTargets.empty() || NightfallRuns())
        return 0.0f;
    uint32_t rest = now + 8000;
    const ZVCalamityClass* c = ZVCalamityManager::GetSingleton().GetCalamityClass(mCalamityID);
    const auto records = GatherTargets(s, AffectedSetOf(c));
    const std::vector<ZVComplexUnit*> units = TargetUnits(records);
    std::vector<ZVComplexUnit*> filtered;
    uint32_t visible = 0;
    FilterUnits(units, filtered, visible, false, true, true);
    float score = 0.0f;
    if (!filtered.empty() && visible > 0) {
        rest = now + 15000;
        score = AimedScore(ZVCPOTOSumFightTerms(*mPlayer, mSubGroupTerms, filtered, units), filtered, true);
    }
    mSubGroupRestUntil[s.mID] = rest;
    mScore = score;
    return score;
}

// Checks for a running night before the shared evaluation, so that no army search is made and no
// rest is stored for the town in that case.
float ZVCPOTONightfall::EvaluateAidPackage(const ZVCPMilitaryAidPackage* package, uint32_t now)
{
    mScore = 0.0f;
    if (NightfallRuns()) return 0.0f;
    return ZVCPOTOFightAnalyzer::EvaluateAidPackage(package, now);
}

namespace {
// The unit's own stats win over its class when they exist, even if they say 0.
int32_t MaxMana(const ZVComplexUnit& unit)
{
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    if (stats != nullptr) return stats->mMaxMana;
    return unit.GetClass() != nullptr ? unit.GetClass()->mMaxMana : 0;
}
} // namespace

// Adds a condition in front of the shared filter: the unit's greatest possible mana must be above
// 0. Its present mana does not matter, so a drained caster still counts. The first pass keeps the
// order, so the shared filter returns units in the same order as for other kinds.
void ZVCPOTOPanic::FilterUnits(const std::vector<ZVComplexUnit*>& units, std::vector<ZVComplexUnit*>& out,
                               uint32_t& visible, bool requireVisible, bool countVisible, bool stopCountingAtFirst)
{
    std::vector<ZVComplexUnit*> withMana;
    for (ZVComplexUnit* unit : units)
        if (unit != nullptr && MaxMana(*unit) > 0) withMana.push_back(unit);
    ZVCPOTOCalamityBasedAnalyzer::FilterUnits(withMana, out, visible, requireVisible, countVisible,
                                              stopCountingAtFirst);
}

void ZVCPOTOPanic::FilterArmyUnits(const std::vector<ZVComplexUnit*>& units, std::vector<ZVComplexUnit*>& out,
                                   uint32_t& visible, bool requireVisible, bool countVisible,
                                   bool stopCountingAtFirst)
{
    out.clear();
    visible = 0;
    const ZVCalamityClass* c = ZVCalamityManager::GetSingleton().GetCalamityClass(mCalamityID);
    if (AffectedSetOf(c) == nullptr) return;
    FilterUnits(units, out, visible, requireVisible, countVisible, stopCountingAtFirst);
}

// The score is random alone: a draw of 0.5 gives 0.675 before the difficulty factor. The kill and
// strength weights of the package terms play no part here, though the count limits do, because the
// package loop has tested them already.
float ZVCPOTOBattlefieldConfusion::ScoreArmyUnits(const std::vector<ZVComplexUnit*>& filtered)
{
    return AimedScore(Draw() * 0.65f + 0.35f, filtered, true);
}

// Counts by class id in an ordered map and replaces the best only on a larger count. Ids 40, 12,
// 12, 40 therefore give class 12 with a count of 2. Without a unit that has a class, the result is
// a count of 0.
std::pair<int32_t, uint32_t> ZVCPOTORebellion::MostCommonClass(const std::vector<ZVComplexUnit*>& units)
{
    std::map<int32_t, uint32_t> counts;
    for (const ZVComplexUnit* unit : units)
        if (unit != nullptr && unit->GetClass() != nullptr) ++counts[unit->GetClass()->mId];
    // The largest count; among equal counts the lowest class id.
    std::pair<int32_t, uint32_t> best{0, 0};
    for (const auto& [id, n] : counts)
        if (n > best.second) best = {id, n};
    return best;
}

// Favours an army made up mostly of one class. Four of ten units is the least share accepted: with
// a draw of 0.5 that gives 0.4 * 0.5 + 0.675 * 0.5 = 0.5375. Below that share no number is drawn
// and the base score is 0. The aim goes to a unit of the common class instead of the central one.
float ZVCPOTORebellion::ScoreArmyUnits(const std::vector<ZVComplexUnit*>& filtered)
{
    if (filtered.empty()) return 0.0f;
    const auto [common, count] = MostCommonClass(filtered);
    const float share = float(count) / float(filtered.size());
    float score = 0.0f;
    if (share >= 0.4f) score = share * 0.5f + (Draw() * 0.65f + 0.35f) * 0.5f;
    score = ApplyDifficultyFactor(score);
    if (score < kMinimumUse) return 0.0f;
    for (auto it = filtered.rbegin(); it != filtered.rend(); ++it)
        if ((*it)->GetClass() != nullptr && (*it)->GetClass()->mId == common) {
            AimAt(**it);
            break;
        }
    return mTargetUnit.Get() != nullptr ? score : 0.0f;
}

// ---------------------------------------------------------------------------
// The weather power's caster

float ZVCPOTOMeteorology::EvaluateAidPackage(const ZVCPMilitaryAidPackage* package, uint32_t now)
{
    // Follows the shared package walk but also needs a unit able to cast. Each step that fails
    // sets the score back to 0, so the next army is tried.
    mScore = 0.0f;
    if (package == nullptr || mPlayer == nullptr || package->mThreatLevel < 0.5f) return 0.0f;
    uint32_t rest = now + 15000;
    std::vector<ZVCPOTOArmyWrapper> armies;
    ZVCPOTOGatherArmiesNearAidPackage(*package, armies, this);
    const ZVCPOTOFightTerms& t = mPackageTerms;
    const size_t minCount =
        armies.empty() ? 0 : ArmyMinimum(mPlayer, t.mCountLow, t.mCountMid, t.mCountHigh);
    const uint32_t limit = ArmiesToExamine();
    float score = 0.0f;
    for (uint32_t examined = 0; !armies.empty() && examined < limit && score == 0.0f; ++examined) {
        const ZVCPIArmy* army = armies.back().mArmy;
        armies.pop_back();
        if (army == nullptr) continue;
        rest = now + 35000;
        const std::vector<ZVComplexUnit*> units = ZVCPOTOHostileUnitsOfArmy(*mPlayer, *army);
        std::vector<ZVComplexUnit*> filtered;
        uint32_t visible = 0;
        FilterArmyUnits(units, filtered, visible, false, true, true);
        if (filtered.size() <= minCount || visible == 0) continue;
        score = ApplyDifficultyFactor(ZVCPOTOSumFightTerms(*mPlayer, t, filtered, filtered));
        if (score < kMinimumUse || ChooseTargetUnit(filtered, true) == nullptr) {
            score = 0.0f;
            continue;
        }
        // Must follow the choice of a target, since the search measures from the tile that choice
        // has set. The caster is stored even when it is null, which clears one kept from an
        // earlier army or evaluation.
        ZVComplexUnit* caster = FindCaster();
        mCaster.Set(caster);
        if (caster == nullptr) score = 0.0f;
    }
    mAidPackageRestUntil[package->mTownID] = rest;
    mScore = score;
    return score;
}

// Finds the nearest living unit of a class that offers this power's tech tree node, standing in
// the same region as the target tile. The result is null when the node, its data, the region or a
// near enough unit is missing.
ZVComplexUnit* ZVCPOTOMeteorology::FindCaster() const
{
    if (mPlayer == nullptr) return nullptr;
    const ZVTechTree* tree = mPlayer->GetTechTree();
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(int32_t(mNodeID)) : nullptr;
    // Region 0 is treated as no region, so a target there finds no caster.
    const uint16_t region = gAIContinentManager.GetRegionIDAt(long(mTargetX), long(mTargetY));
    if (node == nullptr || node->mData == nullptr || region == 0) return nullptr;
    std::map<long, ZVComplexUnit*> byDistance;
    const U2DPoint<long> target{long(mTargetX), long(mTargetY)};
    const ZVCPUnitManager& census = mPlayer->GetUnitManager();
    std::vector<ZVComplexUnit*> gathered;
    for (int32_t classId : node->Data().mOfferingClasses)
        if (const ZVCPUnitList* units = classId > 0 ? census.GetUnits(uint32_t(classId)) : nullptr)
            gathered.insert(gathered.end(), units->begin(), units->end());
    for (auto it = gathered.rbegin(); it != gathered.rend(); ++it) {
        ZVComplexUnit* unit = *it;
        // Units without hit points, off the map or waiting to be removed are still in the lists
        // but cannot cast.
        if (unit == nullptr || unit->mHitPoints <= 0 || unit->GetTileX() == krtsNoTile ||
            unit->GetIsQueuedForRemoval())
            continue;
        if (gAIContinentManager.GetRegionIDAt(unit->GetTileX(), unit->GetTileY()) != region) continue;
        // The map is ordered by squared distance, so its first entry is the nearest. A second unit
        // at an equal distance is ignored, so the one met first in this backward walk stays.
        byDistance.emplace(Distance2(U2DPoint<long>(unit->GetTileX(), unit->GetTileY()), target), unit);
    }
    // A caster 33 tiles away has 1089 and passes, while one 34 tiles away has 1156 and does not.
    // Only the nearest needs testing, as the others are at least as far.
    if (byDistance.empty() || byDistance.begin()->first >= kCasterReachSquared) return nullptr;
    return byDistance.begin()->second;
}

// ---------------------------------------------------------------------------
// The sub-group kinds of their own

float ZVCPOTOArson::EvaluateSubGroup(const ZVCPOTOSubGroupView& s, uint32_t now)
{
    mScore = 0.0f;
    if (mPlayer == nullptr || s.mMemberCount < 3 || s.mTargets.empty()) return 0.0f;
    uint32_t rest = now + 15000;
    const ZVCalamityClass* c = ZVCalamityManager::GetSingleton().GetCalamityClass(mCalamityID);
    const ZVUnitSet* set = AffectedSetOf(c);
    // Without a unit set no record is taken.
    const auto records = set != nullptr ? GatherTargets(s, set) : std::vector<ZVCPOTOSubGroupView::Target>{};
    const bool engaged = std::any_of(records.begin(), records.end(), [](const auto& r) { return r.mEngaged > 0; });
    float score = 0.0f;
    if (records.size() > 2 && engaged) {
        const std::vector<ZVComplexUnit*> units = TargetUnits(records);
        std::vector<ZVComplexUnit*> filtered;
        uint32_t visible = 0;
        FilterUnits(units, filtered, visible, false, true, true);
        if (!filtered.empty() && visible > 0) {
            rest = now + 35000;
            score = DrawBetween(0.15f, 0.75f) * 0.3f;
            const float ratio = StrengthRatio(*mPlayer, filtered, false);
            if (ratio >= 0.0f) score += ratio * 0.4f;
            score += std::min(float(filtered.size()) * 0.1f, 1.0f) * 0.3f;
            score = AimedScore(score, filtered, true);
        }
    }
    mSubGroupRestUntil[s.mID] = rest;
    mScore = score;
    return score;
}

// Needs five members and at least 1.1 targets for each. The score is random alone, 0.45 for a draw
// of 0.5, and the target is a random record from the view rather than a central unit.
float ZVCPOTOInflation::EvaluateSubGroup(const ZVCPOTOSubGroupView& s, uint32_t now)
{
    mScore = 0.0f;
    if (mPlayer == nullptr || s.mMemberCount < 5 || s.mTargets.empty()) return 0.0f;
    uint32_t rest = now + 15000;
    float score = 0.0f;
    if (TargetsPerMember(s) >= 1.1f) {
        rest = now + 35000;
        score = ApplyDifficultyFactor(Draw() * 0.6f + 0.15f);
        if (score >= kMinimumUse) {
            const int32_t last = int32_t(s.mTargets.size()) - 1;
            // The clamp keeps the index inside the list even if the generator returns a number
            // outside the range asked for.
            const int32_t pick = std::clamp(Services().RandomBetween(0, last), 0, last);
            ZVComplexUnit* unit = s.mTargets[size_t(pick)].mUnit;
            // The chosen record may belong to a unit that is gone. The score then falls to 0 with
            // the long rest kept, and no other record is tried.
            if (unit != nullptr)
                AimAt(*unit);
            else
                score = 0.0f;
        } else {
            score = 0.0f;
        }
    }
    mSubGroupRestUntil[s.mID] = rest;
    mScore = score;
    return score;
}

// Judges the enemy but aims at one of the sub-group's own members, so the filter runs on the
// members without a visibility test. The rest grows in three steps: 3000 when no member is left
// after the filter, 15000 when the targets are too few, and 35000 once a score was worked out.
float ZVCPOTOTheForce::EvaluateSubGroup(const ZVCPOTOSubGroupView& s, uint32_t now)
{
    mScore = 0.0f;
    if (mPlayer == nullptr || s.mMemberCount < 7 || s.mTargets.empty()) return 0.0f;
    std::vector<ZVComplexUnit*> filtered;
    uint32_t count = 0;
    FilterUnits(s.mMemberUnits, filtered, count, false, false, false);
    uint32_t rest = now + 3000;
    float score = 0.0f;
    if (!filtered.empty()) {
        rest = now + 15000;
        if (TargetsPerMember(s) >= 1.1f) {
            rest = now + 35000;
            score = DrawBetween(0.15f, 0.75f) * 0.25f;
            uint32_t fighting = 0, immobile = 0;
            for (auto it = s.mTargets.rbegin(); it != s.mTargets.rend(); ++it) {
                const ZVUnitClass* c = it->mUnit != nullptr ? it->mUnit->GetClass() : nullptr;
                // Targets whose class has no threat value do not count at all. One without base
                // speed counts twice, as fighting and as immobile.
                if (c == nullptr || ZVCPIClassFacts::ThreatValue(*c) == 0) continue;
                ++fighting;
                if (!(zvcp::BaseSpeed(*c) > 0.0f)) ++immobile;
            }
            // At least seven, by the check at the top, so the divisions are valid. With 8 members,
            // three fighting targets add 2 * 3 / 8 * 0.85 = 0.6375, and one immobile target among
            // them adds 0.25 * 0.1 = 0.025.
            const float members = float(s.mMemberCount);
            if (immobile > 0) score += std::min(2.0f * float(immobile) / members, 1.0f) * 0.1f;
            if (fighting > 0) score += std::min(2.0f * float(fighting) / members, 1.0f) * 0.85f;
            score = ApplyDifficultyFactor(score);
            if (score >= kMinimumUse) {
                const int32_t last = int32_t(filtered.size()) - 1;
                AimAt(*filtered[size_t(std::clamp(Services().RandomBetween(0, last), 0, last))]);
            } else {
                score = 0.0f;
            }
        }
    }
    mSubGroupRestUntil[s.mID] = rest;
    mScore = score;
    return score;
}

// Counts targets whose class shares the family of the sub-group's first unit. Family 0 means none
// was read, so it returns 0 rather than matching targets that also have family 0.
uint32_t ZVCPOTOBerserker::CountTargetsMatching(const ZVCPOTOSubGroupView& s)
{
    if (s.mAIFamily == 0) return 0;
    uint32_t n = 0;
    for (const auto& t : s.mTargets) {
        const ZVUnitClass* c = t.mUnit != nullptr ? t.mUnit->GetClass() : nullptr;
        if (c != nullptr && ZVCPIClassFacts::AIFamily(*c) == s.mAIFamily) ++n;
    }
    return n;
}

// Strengthens the sub-group's own members when it is outnumbered and outfought. The aim is chosen
// among those members, so visibility is not asked for.
float ZVCPOTOBerserker::EvaluateSubGroup(const ZVCPOTOSubGroupView& s, uint32_t now)
{
    mScore = 0.0f;
    if (mPlayer == nullptr || s.mMemberCount < 7 || s.mTargets.empty()) return 0.0f;
    uint32_t rest = now + 15000;
    std::vector<ZVComplexUnit*> filtered;
    uint32_t count = 0;
    FilterUnits(s.mMemberUnits, filtered, count, false, false, false);
    float score = 0.0f;
    if (!filtered.empty() && TargetsPerMember(s) >= 1.39f) {
        rest = now + 35000;
        // With 8 members, 4 matching targets and a draw of 0.5 the sum is 0.45 * 0.3 + 0.5 * 0.4 =
        // 0.335. The matching share is not cut at 1, so 12 such targets would add 0.6.
        score = (Draw() * 0.6f + 0.15f) * 0.3f + float(CountTargetsMatching(s)) / float(s.mMemberCount) * 0.4f;
        const float m = s.mMemberCombat, t = s.mTargetCombat;
        // Adds more the weaker the members are: an attack of 60 against 100 gives 0.4 * 0.3 =
        // 0.12, while equal or better strength adds nothing. Both sums must be above 0, which also
        // keeps the division valid.
        if (m > 0.0f && t > 0.0f) score += std::min((1.0f - std::min(m / t, 1.0f)) * 0.3f, 0.295f);
        score = AimedScore(score, filtered, false);
    }
    mSubGroupRestUntil[s.mID] = rest;
    mScore = score;
    return score;
}

// Whole-number division makes this a test for full health: 80 of 80 hit points give 1 and 79 of 80
// give 0. The target loops multiply it by 0.45, so a damaged unit gets none of that share.
int32_t ZVCPOTOLightningRod::WholeHealth(const ZVComplexUnit& unit)
{
    // A class without hit points has no share of them.
    const int32_t maximum = unit.GetMaxHitPoints();
    return maximum > 0 ? unit.mHitPoints / maximum : 0;
}

// Scores targets one at a time, from the last, and stops at the first that passes. The filter only
// decides whether the search starts.
float ZVCPOTOLightningRod::EvaluateSubGroup(const ZVCPOTOSubGroupView& s, uint32_t now)
{
    mScore = 0.0f;
    uint32_t rest = now + 3000;
    if (mPlayer == nullptr) return 0.0f;
    float score = 0.0f;
    // Units keep no shield flag: no wall on the order's tile is a candidate
    // of the breaching order (2002), and the rest stays short.
    if (!(s.mOrderCode == 2002 && s.mOrderWord == 0) && s.mMemberCount > 0 && !s.mTargets.empty()) {
        rest = now + 15000;
        const ZVCalamityClass* c = ZVCalamityManager::GetSingleton().GetCalamityClass(mCalamityID);
        const auto records = GatherTargets(s, AffectedSetOf(c));
        const std::vector<ZVComplexUnit*> units = TargetUnits(records);
        std::vector<ZVComplexUnit*> filtered;
        uint32_t visible = 0;
        FilterUnits(units, filtered, visible, false, true, true);
        if (!filtered.empty() && visible > 0) {
            rest = now + 35000;
            for (auto it = units.rbegin(); it != units.rend() && score == 0.0f; ++it) {
                ZVComplexUnit& unit = **it;
                const ZVUnitClass* uc = unit.GetClass();
                if (uc == nullptr) continue;
                // Drawn anew for each target. At a draw of 0.5 this part is 0.4 * 0.15 = 0.06, and
                // a unit at full health whose class has the priority flag reaches 0.06 + 0.45 +
                // 0.45 = 0.96 before the difficulty factor.
                score = DrawBetween(0.25f, 0.55f) * 0.15f;
                if (Slider(mPlayer) > 5 && uc->IsBuilding())
                    score += float(std::min<size_t>(unit.mProductionQueue.size(), 10) / 10) * 0.25f;
                score += float(WholeHealth(unit)) * 0.45f;
                if (uc->mClassFlags.Test(kPriorityClassFlag)) score += 0.45f;
                score = ApplyDifficultyFactor(score);
                // The unit must also be open to the calamity at its own tile. Otherwise the score
                // returns to 0 and the loop moves on to the next target.
                if (score >= kMinimumUse && c != nullptr && MayStrike(unit))
                    AimAt(unit);
                else
                    score = 0.0f;
            }
        }
    }
    mSubGroupRestUntil[s.mID] = rest;
    mScore = score;
    return score;
}

// ---------------------------------------------------------------------------
// The message kinds

float ZVCPOTOResupply::ScoreUnits()
{
    ZVCPUGatherMilitaryUnitsUsingMana gatherer(mPlayer, true, false, false, false);
    mPlayer->GetUnitManager().ForEachUnit(gatherer);
    // At least eight units must have been gathered, and a maximum sum of 0 is refused because it
    // is the divisor below.
    if (gatherer.mUnitCount <= 7 || gatherer.mMaximumValueSum == 0) return 0.0f;
    // The score is the missing share of mana over all gathered units: 300 left of 1000 gives 0.7,
    // and full units give 0.
    const float score = ApplyDifficultyFactor(1.0f - float(gatherer.mCurrentValueSum) /
                                                         float(gatherer.mMaximumValueSum));
    return score < kMinimumUse ? 0.0f : score;
}

// The counterpart of the mana score for health: 600 of 800 hit points left gives 0.25 before the
// difficulty factor. The same minimum of eight units applies.
float ZVCPOTOPayraise::ScoreUnits()
{
    ZVCPUGatherMilitaryUnitsUsingHealth gatherer(mPlayer, true, false, false, false);
    mPlayer->GetUnitManager().ForEachUnit(gatherer);
    if (gatherer.mUnitCount <= 7 || gatherer.mMaximumValueSum == 0) return 0.0f;
    const float score = ApplyDifficultyFactor(1.0f - float(gatherer.mCurrentValueSum) /
                                                         float(gatherer.mMaximumValueSum));
    return score < kMinimumUse ? 0.0f : score;
}

// The sub-group only opens the way, by having enough members and a target. The score itself covers
// the player's units as a whole, so two sub-groups tested at the same moment get the same value.
// No unit is aimed at.
float ZVCPOTOResupply::EvaluateSubGroup(const ZVCPOTOSubGroupView& s, uint32_t now)
{
    mScore = 0.0f;
    if (mPlayer == nullptr || s.mMemberCount < MinimumMembers() || s.mTargets.empty()) return 0.0f;
    mScore = ScoreUnits();
    mSubGroupRestUntil[s.mID] = now + 3000;
    return mScore;
}

// Asks for a threat level of 1.0, twice what the striking kinds need, and then uses the same
// player-wide score. The rest of 3000 is stored whatever the result.
float ZVCPOTOResupply::EvaluateAidPackage(const ZVCPMilitaryAidPackage* package, uint32_t now)
{
    mScore = 0.0f;
    if (mPlayer == nullptr || package == nullptr || package->mThreatLevel < 1.0f) return 0.0f;
    mScore = ScoreUnits();
    mAidPackageRestUntil[package->mTownID] = now + 3000;
    return mScore;
}

// Weighs the size of nearby hostile armies without choosing a target unit. The first army large
// enough whose random score survives ends the walk.
float ZVCPOTODiplomaticTies::EvaluateAidPackage(const ZVCPMilitaryAidPackage* package, uint32_t now)
{
    mScore = 0.0f;
    if (mPlayer == nullptr || package == nullptr || package->mThreatLevel < 1.0f) return 0.0f;
    uint32_t rest = now + 15000;
    std::vector<ZVCPOTOArmyWrapper> armies;
    ZVCPOTOGatherArmiesNearAidPackage(*package, armies, this);
    const uint32_t limit = ArmiesToExamine();
    float score = 0.0f;
    for (uint32_t examined = 0; !armies.empty() && examined < limit && score == 0.0f; ++examined) {
        const ZVCPIArmy* army = armies.back().mArmy;
        armies.pop_back();
        rest = now + 35000;
        if (army == nullptr) continue;
        const size_t units = ZVCPOTOHostileUnitsOfArmy(*mPlayer, *army).size();
        // Ranges from 9 to 18 with the slider. A value of 13.5 is cut to 13, so fourteen units are
        // needed. The random score then starts at 0.35, so a low draw can still miss the 0.45
        // asked for below.
        const size_t minCount = ArmyMinimum(mPlayer, 9.0f, 13.5f, 18.0f);
        if (units > minCount) score = Draw() * 0.65f + 0.35f;
        score = ApplyDifficultyFactor(score);
        // The ties need a surer case than the other powers.
        if (score < 0.45f) score = 0.0f;
    }
    mAidPackageRestUntil[package->mTownID] = rest;
    mScore = score;
    return score;
}

// ---------------------------------------------------------------------------
// Technology theft

int32_t ZVCPOTOStealTechnology::FindImprovementIndex(const ZVUnitClassUpgrade* record, bool filled)
{
    constexpr int32_t kEmptySlot = 100000;
    if (record == nullptr) return -1;
    // Searches from the highest slot down. A slot is filled when its value is at least 1 and not
    // the empty marker: for slots 5, 0, 100000 the filled search returns index 0 and the empty
    // search returns index 2. A missing record or no match gives -1.
    for (size_t i = record->mUpgradeSlots.size(); i-- > 0;) {
        const int32_t v = record->mUpgradeSlots[i];
        if ((v != kEmptySlot && v >= 1) == filled) return int32_t(i);
    }
    return -1;
}

int32_t ZVCPOTOStealTechnology::FindImprovementIndex(const ZVComplexUnit& unit, bool filled)
{
    return FindImprovementIndex(unit.GetStats(), filled);
}

// Uses the same visibility flags and backward walk as the calamity filter, but keeps only units
// with at least one filled improvement slot, since the others have nothing to take.
void ZVCPOTOStealTechnology::FilterUnits(const std::vector<ZVComplexUnit*>& units, std::vector<ZVComplexUnit*>& out,
                                         uint32_t& visible, bool requireVisible, bool countVisible,
                                         bool stopCountingAtFirst) const
{
    out.clear();
    visible = 0;
    for (auto it = units.rbegin(); it != units.rend(); ++it) {
        ZVComplexUnit* unit = *it;
        if (unit == nullptr || FindImprovementIndex(*unit, true) < 0) continue;
        const bool check = requireVisible || (countVisible && (!stopCountingAtFirst || visible == 0));
        if (check) {
            if (IsVisible(mPlayer, *unit))
                ++visible;
            else if (requireVisible)
                continue;
        }
        out.push_back(unit);
    }
}

// Shuffles a copy, so the caller's order is untouched, then takes from the back. When visibility
// is required, unseen units are dropped from the back until a visible one appears. The result is
// null if none does.
ZVComplexUnit* ZVCPOTOStealTechnology::PickRandomUnit(const std::vector<ZVComplexUnit*>& units,
                                                      bool requireVisible) const
{
    if (units.empty()) return nullptr;
    std::vector<ZVComplexUnit*> copy = units;
    // Rounds the draw to 0 or 1: 0.3 gives 0 and 0.7 gives 1.
    ZVCPOTOScrambleVector(copy, uint32_t(std::floor(Draw() + 0.5f)));
    if (requireVisible)
        while (!copy.empty() && (copy.back() == nullptr || !IsVisible(mPlayer, *copy.back()))) copy.pop_back();
    return copy.empty() ? nullptr : copy.back();
}

// Scores targets one by one like the lightning rod, but records a unit id and an improvement slot
// in place of an aim. The filter has shown that some target has a filled slot, yet the loop visits
// all targets, so each chosen one is checked again.
float ZVCPOTOStealTechnology::EvaluateSubGroup(const ZVCPOTOSubGroupView& s, uint32_t now)
{
    mScore = 0.0f;
    if (mPlayer == nullptr) return 0.0f;
    uint32_t rest = now + 3000;
    float score = 0.0f;
    if (s.mMemberCount > 0 && !s.mTargets.empty()) {
        rest = now + 15000;
        const std::vector<ZVComplexUnit*> units = TargetUnits(GatherTargets(s, nullptr));
        std::vector<ZVComplexUnit*> filtered;
        uint32_t visible = 0;
        FilterUnits(units, filtered, visible, false, true, true);
        if (!filtered.empty() && visible > 0) {
            rest = now + 35000;
            for (auto it = units.rbegin(); it != units.rend() && score == 0.0f; ++it) {
                ZVComplexUnit& unit = **it;
                const ZVUnitClass* uc = unit.GetClass();
                if (uc == nullptr) continue;
                score = DrawBetween(0.15f, 0.65f) * 0.15f;
                if (Slider(mPlayer) > 5 && uc->IsBuilding())
                    score += float(std::min<size_t>(unit.mProductionQueue.size(), 10) / 10) * 0.25f;
                score += float(ZVCPOTOLightningRod::WholeHealth(unit)) * 0.45f;
                if (uc->mClassFlags.Test(kPriorityClassFlag)) score += 0.45f;
                score = ApplyDifficultyFactor(score);
                if (score < kMinimumUse) {
                    score = 0.0f;
                    continue;
                }
                mTargetUnitID = unit.GetID();
                mImprovementSlot = FindImprovementIndex(unit, true);
                // The id and the slot are valid together or reset together. Without a filled slot
                // both go back to their empty values and the search continues.
                if (mImprovementSlot < 0) {
                    mTargetUnitID = 0xFFFFFFFFu;
                    mImprovementSlot = -1;
                    score = 0.0f;
                }
            }
        }
    }
    mSubGroupRestUntil[s.mID] = rest;
    mScore = score;
    return score;
}

float ZVCPOTOStealTechnology::EvaluateAidPackage(const ZVCPMilitaryAidPackage* package, uint32_t now)
{
    mScore = 0.0f;
    if (package == nullptr || mPlayer == nullptr || package->mThreatLevel < 0.5f) return 0.0f;
    // This kind keeps its package weights here instead of receiving them from the factory. Count
    // reaches its full 0.2 at 15 units and kills their full 0.15 at 40. With a draw of 1 and all
    // other terms full, the sum is 0.0975 + 0.2 + 0.15 + 0.3 = 0.7475.
    ZVCPOTOFightTerms t;
    t.mRandomLow = 0.15f;
    t.mRandomHigh = 0.65f;
    t.mRandomWeight = 0.15f;
    t.mCountDivisor = 15.0f;
    t.mCountWeight = 0.2f;
    t.mKillFactor = 0.025f;
    t.mKillWeight = 0.15f;
    t.mStrengthWeight = 0.3f;
    uint32_t rest = now + 15000;
    std::vector<ZVCPOTOArmyWrapper> armies;
    ZVCPOTOGatherArmiesNearAidPackage(*package, armies, this);
    const size_t minCount =
        armies.empty() ? 0 : ArmyMinimum(mPlayer, 1.0f, 1.5f, 2.0f);
    const uint32_t limit = ArmiesToExamine();
    float score = 0.0f;
    for (uint32_t examined = 0; !armies.empty() && examined < limit && score == 0.0f; ++examined) {
        const ZVCPIArmy* army = armies.back().mArmy;
        armies.pop_back();
        if (army == nullptr) continue;
        rest = now + 35000;
        std::vector<ZVComplexUnit*> filtered;
        uint32_t visible = 0;
        FilterUnits(ZVCPOTOHostileUnitsOfArmy(*mPlayer, *army), filtered, visible, false, true, true);
        if (filtered.size() <= minCount || visible == 0) continue;
        score = ApplyDifficultyFactor(ZVCPOTOSumFightTerms(*mPlayer, t, filtered, filtered));
        if (score < kMinimumUse) {
            score = 0.0f;
            continue;
        }
        // Picks at random among the visible units of the army rather than the central one. The
        // filter has already required a filled slot, and the slot is looked up again to get its
        // index.
        const ZVComplexUnit* unit = PickRandomUnit(filtered, true);
        mTargetUnitID = unit != nullptr ? unit->GetID() : 0xFFFFFFFFu;
        mImprovementSlot = unit != nullptr ? FindImprovementIndex(*unit, true) : -1;
        if (unit == nullptr || mImprovementSlot < 0) {
            mTargetUnitID = 0xFFFFFFFFu;
            mImprovementSlot = -1;
            score = 0.0f;
        }
    }
    mAidPackageRestUntil[package->mTownID] = rest;
    mScore = score;
    return score;
}

// Uses the id and slot left by the last evaluation. The unit is looked up again by id because it
// may have died since then, and the result tells whether the theft took place.
bool ZVCPOTOStealTechnology::Execute()
{
    if (mPlayer == nullptr || mTargetUnitID == 0xFFFFFFFFu) return false;
    const auto* unit = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(mTargetUnitID));
    // Only from a player still hostile when the theft comes.
    if (unit == nullptr || !ZVCPOTOIsHostileUnit(*mPlayer, *unit)) return false;
    return ZVUUStealImprovement(mTargetUnitID, mImprovementSlot, *mPlayer, true);
}

// ---------------------------------------------------------------------------
// The kinds' own analyzers

std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase> ZVCPOTOMakeFightAnalyzer(ZVComputerPlayer& player, int32_t kind,
                                                                        uint32_t powerID, uint32_t calamityID,
                                                                        uint32_t recheck)
{
    // Sub-group rows: least members and targets, ratio, naval; then the
    // random, count, veteran and strength terms.
    auto row = [](int32_t targets, float ratio, float lo, float hi, float rw, float c, float cw, float k, float kw,
                  float sw) {
        // The least number of members is 3 for each row. The naval and sea strength flags are not
        // arguments, so a kind that needs them sets them afterwards.
        ZVCPOTOFightTerms t;
        t.mMinMembers = 3;
        t.mMinTargets = targets;
        t.mRatio = ratio;
        t.mRandomLow = lo;
        t.mRandomHigh = hi;
        t.mRandomWeight = rw;
        t.mCountDivisor = c;
        t.mCountWeight = cw;
        t.mKillFactor = k;
        t.mKillWeight = kw;
        t.mStrengthWeight = sw;
        return t;
    };
    // Works on a copy, so the sub-group terms passed in stay as they were. The three numbers are
    // the army sizes for the low, middle and high slider settings, which the package walks read.
    auto counted = [](ZVCPOTOFightTerms t, float low, float mid, float high) {
        t.mCountLow = low;
        t.mCountMid = mid;
        t.mCountHigh = high;
        return t;
    };
    ZVComputerPlayer* p = &player;
    // The caller owns the new analyzer. A kind without a case gives null, so the result must be
    // tested before use.
    switch (kind) {
    case 1: return std::make_unique<ZVCPOTOArson>(p, kind, powerID, calamityID, recheck);
    case 3: {
        // The two zeros switch the count term off. The rest can reach 0.75 * 0.2 + 0.3 + 0.3 =
        // 0.75 before the difficulty factor.
        const ZVCPOTOFightTerms t = row(6, 1.39f, 0.15f, 0.75f, 0.2f, 0, 0, 0.025f, 0.3f, 0.3f);
        return std::make_unique<ZVCPOTOFightAnalyzer>(p, kind, powerID, calamityID, recheck, t,
                                                      counted(t, 6, 9, 12));
    }
    case 4: {
        // For packages only the three army sizes take effect, as this kind scores armies by a
        // random number. The weights serve its sub-group evaluation.
        const ZVCPOTOFightTerms t = row(5, 1.39f, 0.35f, 1.0f, 0.4f, 0, 0, 0.05f, 0.3f, 0.3f);
        return std::make_unique<ZVCPOTOBattlefieldConfusion>(p, kind, powerID, calamityID, recheck, t,
                                                             counted(t, 5, 7.5f, 10));
    }
    case 5: case 32: return std::make_unique<ZVCPOTOBerserker>(p, kind, powerID, calamityID, recheck);
    case 10: return std::make_unique<ZVCPOTOTheForce>(p, kind, powerID, calamityID, recheck);
    case 12: {
        ZVCPOTOFightTerms t = row(3, 1.39f, 0.15f, 0.75f, 0.2f, 15, 0.3f, 0.05f, 0.3f, 0.2f);
        t.mNeedsNaval = true;
        t.mSeaStrength = true;
        return std::make_unique<ZVCPOTOHurricane>(p, kind, powerID, calamityID, recheck, t, counted(t, 3, 4.5f, 6));
    }
    case 13: return std::make_unique<ZVCPOTOInflation>(p, kind, powerID, calamityID, recheck);
    case 15: {
        const ZVCPOTOFightTerms t = row(1, 0, 0.15f, 0.75f, 0.4f, 0, 0, 0.025f, 0.3f, 0.3f);
        auto night = std::make_unique<ZVCPOTONightfall>(p, kind, powerID, calamityID, recheck, t, counted(t, 1, 1.5f, 2));
        // Gives packages the 8000 and 15000 rests, matching those this kind uses for sub-groups.
        night->mShortRests = true;
        return night;
    }
    case 16: {
        const ZVCPOTOFightTerms t = row(6, 1.39f, 0.15f, 0.75f, 0.2f, 9, 0.2f, 0.025f, 0.3f, 0.3f);
        return std::make_unique<ZVCPOTOPanic>(p, kind, powerID, calamityID, recheck, t, counted(t, 6, 9, 12));
    }
    case 18: {
        const ZVCPOTOFightTerms t = row(7, 1.39f, 0.35f, 1.0f, 0.4f, 0, 0, 0.05f, 0.3f, 0.3f);
        return std::make_unique<ZVCPOTORebellion>(p, kind, powerID, calamityID, recheck, t,
                                                  counted(t, 7, 10.5f, 14));
    }
    case 22: {
        const ZVCPOTOFightTerms t = row(8, 1.39f, 0.15f, 0.75f, 0.2f, 15, 0.2f, 0.025f, 0.3f, 0.3f);
        return std::make_unique<ZVCPOTOFightAnalyzer>(p, kind, powerID, calamityID, recheck, t,
                                                      counted(t, 8, 12, 16));
    }
    case 33: {
        const ZVCPOTOFightTerms t =
            counted(row(1, 0, 0.15f, 0.85f, 0.2f, 15, 0.2f, 0.025f, 0.3f, 0.3f), 3, 4.5f, 6);
        return std::make_unique<ZVCPOTOMeteorology>(p, kind, powerID, calamityID, recheck, t);
    }
    case 34: {
        const ZVCPOTOFightTerms t =
            counted(row(1, 0, 0.25f, 0.55f, 0.15f, 15, 0.2f, 0.025f, 0.15f, 0.3f), 1, 1.5f, 2);
        return std::make_unique<ZVCPOTOLightningRod>(p, kind, powerID, calamityID, recheck, t, t);
    }
    case 35: {
        const ZVCPOTOFightTerms t = row(8, 1.39f, 0.15f, 0.75f, 0.4f, 0, 0, 0.025f, 0.3f, 0.3f);
        return std::make_unique<ZVCPOTOFightAnalyzer>(p, kind, powerID, calamityID, recheck, t,
                                                      counted(t, 8, 12, 16));
    }
    // These last three kinds take no calamity id: they score the size of armies or the state of
    // the player's own units and strike no tile.
    case 9: return std::make_unique<ZVCPOTODiplomaticTies>(p, kind, powerID, recheck);
    case 17: return std::make_unique<ZVCPOTOPayraise>(p, kind, powerID, recheck);
    case 19: return std::make_unique<ZVCPOTOResupply>(p, kind, powerID, recheck);
    default: return nullptr;
    }
}
