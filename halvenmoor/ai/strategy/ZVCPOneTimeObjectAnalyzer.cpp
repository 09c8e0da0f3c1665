/*
 * Creates, scores and fires a computer player's one-time powers, with one analyzer object per
 * power. The factory at the end turns a kind into a table row, builds the matching family and then
 * applies the kind's difficulty settings. Fight powers are scored against an attack subgroup or an
 * aid package, while the families with an Update act from there and then set their next analysis
 * time. Firing casts a calamity, orders a caster, runs a one-shot hook or gives a medal, and
 * mUsedUp records it. Target units are held by counted reference but saved as IDs, so
 * RepairAfterLoad has to follow a reading Visit before a target can be used.
 */
#include "halvenmoor/ai/strategy/ZVCPOneTimeObjectAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "halvenmoor/ai/strategy/ZVAIFunctionObjects.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/strategy/ZVCPMilitaryAidPackage.h"
#include "halvenmoor/ai/strategy/ZVCPOTOFightAnalyzers.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPSpecialPowersManager.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/calamities/ZVCCDirectUnitClass.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUGCastCalamity.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVUnitImprovement.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// A power cast without a caster: the calamity's target kinds.
constexpr int32_t kTargetGlobal = 1, kTargetLocation = 2, kTargetUnit = 3;
// Passed as the caster's ID when a power has none, and also as the target's ID when a unit
// calamity is cast with no target held.
constexpr uint32_t kNoCaster = 0xFFFFFFFFu;
// The state a caster given a cast order enters.
constexpr int32_t kPrepareToMove = 8000;
// How long a kind of power rests after a use (ms, drawn between the two).
constexpr int32_t kUsedKindRestLow = 15000, kUsedKindRestHigh = 30000;

} // namespace


namespace {

// Marks a medal slot with nothing in it. FindFreeMedalSlot also puts it in the second place when a
// class record has only one slot.
constexpr int32_t kEmptyMedalSlot = 100000;

// The rest times of one map, capped.
void VisitRest(ZVArchive& a, const char* name, std::map<uint32_t, uint32_t>& rest)
{
    uint32_t count = uint32_t(rest.size());
    // A refused count returns before the map is cleared, so the old rest times stay as they were.
    if (!a.Count(name, count, kzvcpOTOMaxRestEntries, 8)) return;
    if (a.IsReading()) {
        rest.clear();
        for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
            uint32_t key = 0, until = 0;
            a.U32("mRest.mKey", key);
            a.U32("mRest.mUntil", until);
            if (a.Failed()) break;
            // Saving walks a std::map, so keys must come back strictly rising. Keys 5, 9, 9 fail
            // at the third entry, and the loop then stops on Failed. The rising order is also what
            // makes the end of the map the right hint for the insertion.
            if (!rest.empty() && rest.rbegin()->first >= key) a.Fail();
            rest.emplace_hint(rest.end(), key, until);
        }
        return;
    }
    for (auto& [key, until] : rest) {
        // Map keys are const and the archive call needs a variable it can write to, so a copy is
        // passed.
        uint32_t k = key;
        a.U32("mRest.mKey", k);
        a.U32("mRest.mUntil", until);
    }
}

} // namespace

// Turns the difficulty slider into a factor, with low reached at 3, mid at 6 and high at 9 and
// straight lines between them. With 1, 2 and 4, a slider of 5 gives 1 + 2/3 * 1, about 1.67, and a
// slider of 10 gives 4 * 1.25 = 5.
float ZVCPOTOInterpolate(uint32_t s, float low, float mid, float high)
{
    const float third = 0.33333334f;
    // One rising step is enough to take this branch. The middle segments come out the same in both
    // branches; the difference lies below 3 and above 9, where this one shrinks low and grows
    // high, and the falling one does the reverse. At slider 1 low is scaled by 0.6 here and by 1.4
    // there.
    if (low < mid || mid < high) {
        if (s == 0) return 0.0f;
        if (s <= 3) return low * (1.0f - float(3 - s) * 0.2f);
        if (s < 6) return low + float(s - 3) * third * (mid - low);
        if (s < 9) return mid + float(s - 6) * third * (high - mid);
        return high * (1.0f + float(s - 9) * 0.25f);
    }
    // Three equal values mean a constant factor, even at slider 0, where the other cases give 0.
    if (low == mid && mid == high) return low;
    if (s == 0) return 0.0f;
    if (s <= 3) return low * (1.0f + float(3 - s) * 0.2f);
    if (s < 6) return low - float(s - 3) * third * (low - mid);
    if (s < 9) return mid - float(s - 6) * third * (mid - high);
    return high * (1.0f - float(s - 9) * 0.25f);
}

// The wrapper leaves the rule to its analyzer, which reads the wrapper's army and distance back.
// Without an analyzer the score is 0.
void ZVCPOTOArmyWrapper::UpdateScore() { mScore = mAnalyzer != nullptr ? mAnalyzer->ScoreArmy(*this) : 0.0f; }

// ---- the base ----

ZVCPOneTimeObjectAnalyzerBase::ZVCPOneTimeObjectAnalyzerBase(ZVComputerPlayer* player, int32_t kind,
                                                             uint32_t powerID)
    : mPlayer(player), mKind(kind), mNodeID(powerID)
{
}

// A package takes precedence: when one is given, the subgroup is not looked at.
float ZVCPOneTimeObjectAnalyzerBase::Score(const ZVCPMilitaryAidPackage* package, uint32_t subGroup,
                                              uint32_t now)
{
    return package != nullptr ? EvaluateAidPackage(package, now) : EvaluateAttackSubGroup(subGroup, now);
}

float ZVCPOneTimeObjectAnalyzerBase::EvaluateAttackSubGroup(uint32_t subGroup, uint32_t now)
{
    // Cleared before the view is built, so a subgroup that can't be viewed leaves 0 behind and not
    // the score of an earlier one.
    mScore = 0.0f;
    ZVCPOTOSubGroupView view;
    if (mPlayer == nullptr || !ZVCPOTOViewSubGroup(*mPlayer, subGroup, view)) return 0.0f;
    return EvaluateSubGroup(view, now);
}

// Base answer for analyzers that don't score fights. It also resets mScore, so the member and the
// returned value agree; the aid package version does the same.
float ZVCPOneTimeObjectAnalyzerBase::EvaluateSubGroup(const ZVCPOTOSubGroupView&, uint32_t)
{
    mScore = 0.0f;
    return 0.0f;
}

float ZVCPOneTimeObjectAnalyzerBase::EvaluateAidPackage(const ZVCPMilitaryAidPackage*, uint32_t)
{
    mScore = 0.0f;
    return 0.0f;
}

// Subgroup 0 means no subgroup. A subgroup missing from the rest map is not resting, and one that
// is there is accepted again from the very millisecond its rest ends.
bool ZVCPOneTimeObjectAnalyzerBase::AcceptsSubGroup(uint32_t subGroup, uint32_t now) const
{
    if (subGroup == 0 || mConsidersAttackSubGroups == 0) return false;
    const auto found = mSubGroupRestUntil.find(subGroup);
    return found == mSubGroupRestUntil.end() || now >= found->second;
}

// Rest is kept by town and not by package, so a new package for the same town still waits out the
// rest of the earlier one.
bool ZVCPOneTimeObjectAnalyzerBase::AcceptsTarget(const ZVCPMilitaryAidPackage* package, uint32_t now) const
{
    if (package == nullptr || mConsidersAidPackages == 0) return false;
    const auto found = mAidPackageRestUntil.find(package->mTownID);
    return found == mAidPackageRestUntil.end() || now >= found->second;
}

// Gives a score from 0 to 1 for non-negative strengths: up to 0.35 for strength, full at 5000, and
// up to 0.65 for nearness, which is gone at a squared distance of 400, that is 20 away. Attack
// 1000 and cost 500 make 2500, worth 0.175; a squared distance of 100 adds 0.75 * 0.65 = 0.4875,
// for 0.6625 in all.
float ZVCPOneTimeObjectAnalyzerBase::ScoreArmy(const ZVCPOTOArmyWrapper& wrapper) const
{
    if (wrapper.mArmy == nullptr) return 0.0f;
    const float strength = 2.0f * wrapper.mArmy->mTotalAttack + float(wrapper.mArmy->mTotalCost);
    const float part1 = strength > 5000.0f ? 0.35f : strength * 0.0002f * 0.35f;
    const float d = wrapper.mDistanceSquared;
    if (d == 0.0f) return part1 + 0.65f;
    return part1 + (1.0f - std::min(d, 400.0f) * 0.0025f) * 0.65f;
}

void ZVCPOneTimeObjectAnalyzerBase::SetParameters(uint32_t minimumSlider, float low, float mid, float high)
{
    mMinimumDifficultySlider = minimumSlider;
    // A missing player counts as slider 0. Negative values are raised to 0 before the cast below,
    // since as unsigned numbers they would become huge and read as the highest difficulty.
    const int32_t slider = mPlayer != nullptr ? mPlayer->GetParameters().mDifficultySlider : 0;
    mDifficultyFactor = ZVCPOTOInterpolate(uint32_t(std::max(0, slider)), low, mid, high);
}

// Reads the minimum that SetParameters stores, so it has to be asked after that call. A slider
// equal to the minimum is enough.
bool ZVCPOneTimeObjectAnalyzerBase::IsAllowedAtDifficulty() const
{
    const int32_t slider = mPlayer != nullptr ? mPlayer->GetParameters().mDifficultySlider : 0;
    return uint32_t(std::max(0, slider)) >= mMinimumDifficultySlider;
}

// The order of the calls is the layout of the saved data, for reading and writing alike. The
// families call this first and add their own fields after it, so moving a line changes the format
// and the checksum.
void ZVCPOneTimeObjectAnalyzerBase::Visit(ZVArchive& a)
{
    VisitRest(a, "mSubGroupRestUntil-Size", mSubGroupRestUntil);
    VisitRest(a, "mAidPackageRestUntil-Size", mAidPackageRestUntil);
    a.U32("mNextAnalysisTime", mNextAnalysisTime);
    a.F32("mScore", mScore);
    a.F32("mDifficultyFactor", mDifficultyFactor);
    a.Bool("mUsedUp", mUsedUp);
}

uint32_t ZVCPOneTimeObjectAnalyzerBase::GetChecksum() const
{
    ESChecksum sum(false);
    ZVArchive summer = ZVArchive::Summer(sum);
    // A checksum visit only reads the fields.
    const_cast<ZVCPOneTimeObjectAnalyzerBase*>(this)->Visit(summer);
    return uint32_t(sum.GetTotalChecksum());
}

// ---- held units ----

void ZVCPOTOHeldUnit::Set(ZVComplexUnit* unit)
{
    // The new unit is referenced before the old one is released. If both are the same unit, the
    // count then never drops to zero in between.
    if (unit != nullptr) unit->Reference();
    if (mUnit != nullptr) mUnit->ReleaseReference();
    mUnit = unit;
    // Setting a unit, or null, also drops an ID still waiting from a load, so a later Repair can't
    // bring the old unit back.
    mStoredID = 0xFFFFFFFFu;
}

// A unit that is no longer valid reads as null, although its reference is kept until the next Set.
ZVComplexUnit* ZVCPOTOHeldUnit::Get() const { return mUnit != nullptr && mUnit->GetIsValid() ? mUnit : nullptr; }

void ZVCPOTOHeldUnit::Visit(ZVArchive& a, const char* name)
{
    // With no unit held, the stored ID is written back, so saving between a load and its Repair
    // loses nothing. A held unit that has become invalid is written as the no-unit ID.
    uint32_t id = mUnit != nullptr ? (Get() != nullptr ? mUnit->GetID() : 0xFFFFFFFFu) : mStoredID;
    a.U32(name, id);
    if (a.IsReading()) {
        // Set clears mStoredID, so the ID just read has to be stored after this call.
        Set(nullptr);
        mStoredID = id;
    }
}

// Second half of loading: looks up the unit for the ID that Visit read. It does nothing when a
// unit is already held or no ID was read. If the world has no such complex unit, Set receives null
// and the ID is forgotten, so a second call does nothing.
void ZVCPOTOHeldUnit::Repair()
{
    if (mUnit != nullptr || mStoredID == 0xFFFFFFFFu) return;
    // A unit still in the game is held again, dead or alive, as the game
    // that was saved held it.
    Set(dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(mStoredID)));
}

// ---- the calamity family ----

ZVCPOTOCalamityBasedAnalyzer::ZVCPOTOCalamityBasedAnalyzer(ZVComputerPlayer* player, int32_t kind, uint32_t powerID,
                                                           uint32_t calamityID, uint32_t recheckInterval)
    : ZVCPOneTimeObjectAnalyzerBase(player, kind, powerID), mCalamityID(calamityID), mRecheckInterval(recheckInterval)
{
}

void ZVCPOTOCalamityBasedAnalyzer::ResetScore()
{
    mScore = 0.0f;
    mTargetUnit.Set(nullptr);
    mTargetX = mTargetY = 0;
}

// The next analysis time moves on whether or not anything was cast, so a failed attempt waits a
// full interval too.
void ZVCPOTOCalamityBasedAnalyzer::Update(uint32_t now)
{
    if (ShouldActNow(now)) mUsedUp = CastCalamity() ? 1 : 0;
    mNextAnalysisTime = now + mRecheckInterval;
}

// Casts on the player's behalf and pays for it only on success. All checks come first, and the
// charge, the statistic, the announcement and the cooldown follow a cast that took, so a refused
// cast costs the player nothing.
bool ZVCPOTOCalamityBasedAnalyzer::CastCalamity()
{
    mUsedUp = 0;
    ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();
    const ZVCalamityClass* c = manager.GetCalamityClass(mCalamityID);
    if (c == nullptr || mPlayer == nullptr) return false;
    ZVComplexUnit* target = mTargetUnit.Get();
    const auto x = int32_t(mTargetX), y = int32_t(mTargetY);
    const uint32_t number = mPlayer->GetPlayerNumber();
    // Zero means the cast is allowed; any other result is a reason against it.
    if (manager.CanCastWithoutCaster(*c, target, x, y, number) != 0) return false;
    if (!mPlayer->HasCountedItem(int32_t(mNodeID))) return false;
    bool cast = false;
    switch (c->GetTargetType()) {
    case kTargetGlobal: cast = manager.CastGlobalCalamity(mCalamityID, kNoCaster, number); break;
    case kTargetLocation:
        cast = manager.CastLocationCalamity(mCalamityID, kNoCaster, GE3DPoint(float(x), float(y), 0.0f), number);
        break;
    case kTargetUnit:
        cast = manager.CastUnitCalamity(mCalamityID, kNoCaster, target != nullptr ? target->GetID() : kNoCaster,
                                        number);
        break;
    default: break;
    }
    mUsedUp = cast ? 1 : 0;
    if (!cast) return false;
    mPlayer->DecrementCountedItem(int32_t(mNodeID));
    mPlayer->mStatistics.IncreaseStatistic(kzvStatPowersUsed, 1);
    AnnounceCast(*c, x, y);
    // Puts this kind of power to rest for the whole player, through the special powers manager,
    // and not just this one analyzer.
    mPlayer->GetSpecialPowersManager().SetCooldowns(mKind, kUsedKindRestLow, kUsedKindRestHigh);
    return true;
}

void ZVCPOTOCalamityBasedAnalyzer::AnnounceCast(const ZVCalamityClass& c, int32_t x, int32_t y) const
{
    // A duration of 0 is passed unless the class asks for a timed announcement. The flag after it
    // says whether the position means anything, which it doesn't for a global calamity.
    mPlayer->AnnounceSpentCharge(int32_t(mNodeID), c.mTimedAnnouncement ? c.mDuration : 0.0f,
                                 c.GetTargetType() != kTargetGlobal, x, y);
}

void ZVCPOTOCalamityBasedAnalyzer::Visit(ZVArchive& a)
{
    ZVCPOneTimeObjectAnalyzerBase::Visit(a);
    a.U32("mTargetX", mTargetX);
    a.U32("mTargetY", mTargetY);
    mTargetUnit.Visit(a, "mTargetUnit");
}

long ZVCPOTOCalamityBasedAnalyzer::RepairAfterLoad()
{
    mTargetUnit.Repair();
    return 0;
}

// Unlike the version without a caster, this one casts nothing itself: it hands the caster a goal.
// mUsedUp therefore means that the order was given, not that the calamity has struck, and no
// charge, statistic or cooldown is touched here.
bool ZVCPOTOCalamityBasedAnalyzerWithCaster::CastCalamity()
{
    mUsedUp = 0;
    const ZVCalamityClass* c = ZVCalamityManager::GetSingleton().GetCalamityClass(mCalamityID);
    ZVComplexUnit* caster = mCaster.Get();
    if (c == nullptr || caster == nullptr) return false;
    ZVComplexUnit* target = mTargetUnit.Get();
    const auto x = int32_t(mTargetX), y = int32_t(mTargetY);
    if (c->CanCast(caster, x, y, true, true, true, target, nullptr) != 0) return false;
    auto* goal = new ZVUGCastCalamity(caster, target, x, y, mNodeID, true, mCalamityID);
    // The goal passes to the unit only when the order is taken. A refusal comes before AssignGoal,
    // so the goal still belongs to this method and has to be deleted here.
    if (GiveOrderToCaster(caster, goal, 0, kPrepareToMove))
        mUsedUp = 1;
    else
        delete goal;
    return mUsedUp != 0;
}

// Asks the tech tree and not mUsedUp, so an order that was given but not carried out doesn't by
// itself use up the power. Without a player, a tree, a node or node data the power counts as used
// up.
bool ZVCPOTOCalamityBasedAnalyzerWithCaster::IsUsedUp() const
{
    ZVTechTree* tree = mPlayer != nullptr ? mPlayer->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(int32_t(mNodeID)) : nullptr;
    return node == nullptr || node->mData == nullptr || !node->IsAvailable();
}

bool ZVCPOTOCalamityBasedAnalyzerWithCaster::GiveOrderToCaster(ZVComplexUnit* unit, ZVUnitGoal* goal, uint32_t queue,
                                                               int32_t state)
{
    // A dead unit, one off the map or one about to be removed can't take an order. Nothing has
    // been changed yet when this returns false, which the caller relies on to delete the goal.
    if (unit == nullptr || goal == nullptr || unit->mHitPoints <= 0 || unit->GetTileX() == krtsNoTile ||
        unit->GetIsQueuedForRemoval())
        return false;
    // The goal goes in first, then the state, and the handler runs last, so that it finds both in
    // place and the unit starts at once.
    unit->AssignGoal(goal, true, queue);
    unit->SetState(state);
    unit->RunStateHandler();
    return true;
}

void ZVCPOTOCalamityBasedAnalyzerWithCaster::ResetScore()
{
    ZVCPOTOCalamityBasedAnalyzer::ResetScore();
    mCaster.Set(nullptr);
}

void ZVCPOTOCalamityBasedAnalyzerWithCaster::Visit(ZVArchive& a)
{
    ZVCPOTOCalamityBasedAnalyzer::Visit(a);
    mCaster.Visit(a, "mCaster");
}

long ZVCPOTOCalamityBasedAnalyzerWithCaster::RepairAfterLoad()
{
    ZVCPOTOCalamityBasedAnalyzer::RepairAfterLoad();
    mCaster.Repair();
    // A caster that is no longer the player's casts nothing.
    if (mCaster.Get() != nullptr && mCaster.Get()->GetOwner() != mPlayer) mCaster.Set(nullptr);
    return 0;
}

// ---- the message family ----

bool ZVCPOTOActionMessageBasedAnalyzer::Execute()
{
    if (mPlayer == nullptr) return false;
    const ZVCPCombatPeers& peers = mPlayer->GetCombatManager().GetPeers();
    // The hook is optional. Without it nothing runs and the power stays unused.
    if (!peers.mRunOneShot) return false;
    // Marked before the hook runs, and no result is taken from it, so a power handed to the hook
    // counts as used whatever comes of it.
    mUsedUp = 1;
    peers.mRunOneShot(mPlayer->GetPlayerIndex(), mNodeID);
    return true;
}

void ZVCPOTOActionMessageBasedAnalyzer::Update(uint32_t now)
{
    if (ShouldActNow(now)) Execute();
    mNextAnalysisTime = now + mRecheckInterval;
}

// ---- the medal family ----

void ZVCPOTOMedalAnalyzerBase::ResetScore()
{
    mScore = 0.0f;
    mTargetUnit.Set(nullptr);
    mMedalSlot = -1;
}

bool ZVCPOTOMedalAnalyzerBase::Execute()
{
    // The medal goes to the target's class as the improvement order gives
    // it: the slot filled, the class's units told, one use fewer.
    ZVComplexUnit* target = mTargetUnit.Get();
    if (mPlayer != nullptr && target != nullptr && mMedalSlot >= 0 && mMedalSlot < 2 &&
        ZVGiveUnitImprovement(*mPlayer, *target, int32_t(mNodeID), mMedalSlot))
        mUsedUp = 1;
    return mUsedUp != 0;
}

int32_t ZVCPOTOMedalAnalyzerBase::FindFreeMedalSlot(int32_t classId) const
{
    const ZVUnitClassUpgrade* record = mPlayer != nullptr ? mPlayer->GetUnitClassUpgrade(classId) : nullptr;
    if (record == nullptr || record->mUpgradeSlots.empty()) return -1;
    // A unit set above 0 limits the medal to the classes in that set; 0 or less sets no limit.
    const int32_t unitSet = ZVImprovementUnitSet(mPlayer->GetTechTree(), int32_t(mNodeID));
    if (unitSet > 0 && !ZVIsUnitInUnitSet(uint32_t(classId), uint32_t(unitSet))) return -1;
    // Works on a copy because the overload below changes the signs of the values it is given, and
    // the class record must keep its own.
    std::array<int32_t, 2> slots{record->mUpgradeSlots[0],
                                 record->mUpgradeSlots.size() > 1 ? record->mUpgradeSlots[1] : kEmptyMedalSlot};
    return FindFreeMedalSlot(slots);
}

namespace {

// The first unit of the player's census entry of the class (null when none).
ZVComplexUnit* FirstCensusUnit(ZVComputerPlayer& player, int32_t classId)
{
    const ZVCPUnitList* units = player.GetUnitManager().GetUnits(uint32_t(classId));
    return units != nullptr && !units->empty() ? units->front() : nullptr;
}

// The favourite classes asked for (air, sea, land), scrambled, tried from
// the last until one takes.
void TryFavouriteClasses(const ZVComputerPlayer& player, bool air, bool sea, bool land,
                         const std::function<bool(int32_t)>& tryClass)
{
    const ZVCPParameters& parameters = player.GetParameters();
    std::vector<int32_t> favorites;
    if (air) favorites.push_back(parameters.mAirFavorite);
    if (sea) favorites.push_back(parameters.mSeaFavorite);
    if (land) favorites.push_back(parameters.mLandFavorite);
    ZVCPOTOScrambleVector(favorites, uint32_t(std::floor(ZVGetComputerPlayerServices().RandomUnit())));
    for (auto it = favorites.rbegin(); it != favorites.rend(); ++it)
        if (tryClass(*it)) return;
}

// The favourite groups: the classes of the player's epoch that the screen
// takes, grouped by AI family in family order; a drawn group's classes are
// scrambled and drawn from until one takes, else the group goes and another
// is drawn.
void TryFamilyGroups(ZVComputerPlayer& player, bool air, bool land, bool sea,
                     const std::function<bool(int32_t)>& tryClass)
{
    const ZVCPServices& services = ZVGetComputerPlayerServices();
    const ZVTechTree* tree = player.GetTechTree();
    // The screener and this function take land before sea, while TryFavouriteClasses takes sea
    // before land. All are plain bools, so a swapped pair would still compile.
    ZVAIFOFavoriteUnitScreener screen(&player, air, land, sea, tree != nullptr ? tree->mCurrentEpoch : 0, 0);
    std::map<int32_t, std::vector<int32_t>> byFamily;
    for (int32_t id = 0; id <= kzvMaxUnitClassId; ++id) {
        const ZVUnitClass* c = ZVGetUnitClass(id);
        if (c == nullptr || !screen.Screen(*c)) continue;
        // Classes with family 0 belong to no group and can't be picked this way.
        const int32_t family = zvcp::Family(*c);
        if (family != 0) byFamily[family].push_back(id);
    }
    std::vector<std::vector<int32_t>> groups;
    for (auto& [family, classes] : byFamily) groups.push_back(std::move(classes));
    bool taken = false;
    while (!groups.empty() && !taken) {
        const int32_t last = int32_t(groups.size()) - 1;
        // The clamp keeps the index inside the vector even if the service draws outside the range
        // asked for. The loop condition guarantees at least one group, so last is never negative.
        const size_t g = size_t(std::clamp(services.RandomBetween(0, last), 0, last));
        std::vector<int32_t>& classes = groups[g];
        ZVCPOTOScrambleVector(classes, uint32_t(std::floor(services.RandomUnit())));
        const int32_t top = int32_t(classes.size()) - 1;
        // Draws are made with replacement, as many as the group has classes. A group of three gets
        // three draws, which may hit one class twice and miss another before the group is dropped.
        for (size_t k = 0; k < classes.size() && !taken; ++k)
            taken = tryClass(classes[size_t(std::clamp(services.RandomBetween(0, top), 0, top))]);
        // Has to come last in the loop, because classes refers into the group being erased.
        // Removing one group per round is also what ends the loop when no class takes.
        groups.erase(groups.begin() + std::ptrdiff_t(g));
    }
}

} // namespace

// Looks for a target in three stages, each tried only if the one before found none: the player's
// favourite classes, the most numerous class, then the family groups. The first two also depend on
// a draw, so with a chance of 0.29 a draw of 0.30 skips the favourites. The last stage has no
// draw.
bool ZVCPOTOMedalAnalyzerBase::FindUnitForMedal(uint32_t)
{
    if (mPlayer == nullptr) return false;
    ZVComputerPlayer& player = *mPlayer;
    const ZVCPServices& services = ZVGetComputerPlayerServices();
    // Serves twice: its screen tests single classes in tryClass, and in the second stage it walks
    // the player's units to find the best entry.
    ZVCPUGatherMostPopularUnitsCount gatherer(&player, true, false);
    gatherer.mAllowAir = mUseAirFavorite;
    gatherer.mAllowLand = mUseLandFavorite;
    gatherer.mAllowSea = mUseSeaFavorite;
    ZVComplexUnit* target = nullptr;
    int32_t slot = -1;
    // A class tested as the favourites and the groups are: its record gives
    // a slot, the gatherer's screen takes it, and it has a unit.
    auto tryClass = [&](int32_t classId) {
        if (classId <= 0 || classId > kzvMaxUnitClassId) return false;
        const ZVUnitClass* unitClass = ZVGetUnitClass(classId);
        if (unitClass == nullptr || player.GetUnitClassUpgrade(classId) == nullptr) return false;
        if (!gatherer.PassesScreen(*unitClass)) return false;
        const int32_t free = FindFreeMedalSlot(classId);
        if (free < 0) return false;
        ZVComplexUnit* unit = FirstCensusUnit(player, classId);
        if (unit == nullptr) return false;
        // Target and slot are set together and only once every test has passed, so a rejected
        // class leaves no half-filled result.
        target = unit;
        slot = free;
        return true;
    };
    if (services.RandomUnit() < double(mFavoriteChance))
        TryFavouriteClasses(player, mUseAirFavorite != 0, mUseSeaFavorite != 0, mUseLandFavorite != 0, tryClass);
    if (target == nullptr && services.RandomUnit() < double(mGathererChance)) {
        player.GetUnitManager().ForEachUnit(gatherer);
        if (gatherer.mBestEntry != nullptr && !gatherer.mBestEntry->empty()) {
            ZVComplexUnit* first = gatherer.mBestEntry->front();
            const ZVUnitClass* unitClass = first != nullptr ? first->GetClass() : nullptr;
            // The gatherer's pick didn't go through tryClass, so its free slot has to be found
            // here. Without one the search goes on to the family groups.
            const int32_t free = unitClass != nullptr ? FindFreeMedalSlot(unitClass->mId) : -1;
            if (free >= 0) {
                target = first;
                slot = free;
            }
        }
    }
    if (target == nullptr) {
        TryFamilyGroups(player, mUseAirFavorite != 0, mUseLandFavorite != 0, mUseSeaFavorite != 0, tryClass);
    }
    // Set even when nothing was found, which releases the target of an earlier search.
    mTargetUnit.Set(target);
    mMedalSlot = target != nullptr ? slot : -1;
    return target != nullptr;
}

// Searches in the same three stages as FindUnitForMedal, but the test is that the class doesn't
// carry the trait yet, not that it has a free slot. On success it aims at the unit found, and the
// cast is left to the caller.
bool ZVCPOTOAddTraitToUnitAnalyzerBase::ShouldActNow(uint32_t)
{
    const auto* trait =
        dynamic_cast<const ZVCCDirectUnitClass*>(ZVCalamityManager::GetSingleton().GetCalamityClass(mCalamityID));
    // The cast also gives null when the calamity exists but isn't a direct unit class, so such a
    // power never acts.
    if (trait == nullptr || mPlayer == nullptr) return false;
    ZVComputerPlayer& player = *mPlayer;
    const ZVCPServices& services = ZVGetComputerPlayerServices();
    // The kind's gatherer: the most numerous ballistics (kind 2), ranged
    // (kind 14) or fighting class.
    std::unique_ptr<ZVCPUGatherMostPopularUnitsCount> gatherer;
    if (mKind == 2)
        gatherer = std::make_unique<ZVCPUGatherMostPopularBallisticsUnit>(&player, true, false);
    else if (mKind == 14)
        gatherer = std::make_unique<ZVCPUGatherMostPopularMarksmanshipUnit>(&player, true, false);
    else
        gatherer = std::make_unique<ZVCPUGatherMostPopularUnitsCount>(&player, true, false);
    gatherer->mAllowAir = mUseAirFavorite;
    gatherer->mAllowLand = mUseLandFavorite;
    gatherer->mAllowSea = mUseSeaFavorite;
    ZVComplexUnit* target = nullptr;
    // A class without the trait whose gatherer screen takes it and which
    // has a unit.
    auto tryClass = [&](int32_t classId) {
        if (classId <= 0 || classId > kzvMaxUnitClassId) return false;
        const ZVUnitClass* unitClass = ZVGetUnitClass(classId);
        const ZVUnitClassUpgrade* record = player.GetUnitClassUpgrade(classId);
        if (unitClass == nullptr || record == nullptr || !gatherer->PassesScreen(*unitClass)) return false;
        if (ZVCCDirectUnitClass::IsAppliedToUpgrade(mCalamityID, record)) return false;
        target = FirstCensusUnit(player, classId);
        return target != nullptr;
    };
    if (services.RandomUnit() < double(mFavoriteChance))
        TryFavouriteClasses(player, mUseAirFavorite != 0, mUseSeaFavorite != 0, mUseLandFavorite != 0, tryClass);
    if (target == nullptr && services.RandomUnit() < double(mGathererChance)) {
        player.GetUnitManager().ForEachUnit(*gatherer);
        if (gatherer->mBestEntry != nullptr && !gatherer->mBestEntry->empty()) target = gatherer->mBestEntry->front();
    }
    if (target == nullptr) {
        TryFamilyGroups(player, mUseAirFavorite != 0, mUseLandFavorite != 0, mUseSeaFavorite != 0, tryClass);
    }
    if (target == nullptr) return false;
    AimAt(*target);
    return true;
}

void ZVCPOTOMedalAnalyzerBase::Update(uint32_t now)
{
    if (FindUnitForMedal(now)) mUsedUp = Execute() ? 1 : 0;
    mNextAnalysisTime = now + mRecheckInterval;
}

// Compares slots by size without the sign, so -7 counts as 7. A filled first slot turns the class
// down, and so does a medal of this power in the second: {100000, 7} gives -1 for power 7 and 0
// for power 9.
int32_t ZVCPOTOMedalAnalyzerBase::FindFreeMedalSlot(std::array<int32_t, 2>& slots) const
{
    for (int32_t& slot : slots)
        if (slot < 0) slot = -slot;
    if (slots[0] != kEmptyMedalSlot) return -1;
    int32_t free = -1;
    // Runs downwards so that the lower of two empty slots is the one returned.
    for (int32_t i = 1; i >= 0; --i) {
        if (slots[std::size_t(i)] == int32_t(mNodeID)) return -1;
        if (slots[std::size_t(i)] == kEmptyMedalSlot) free = i;
    }
    return free;
}

void ZVCPOTOMedalAnalyzerBase::Visit(ZVArchive& a)
{
    ZVCPOneTimeObjectAnalyzerBase::Visit(a);
    mTargetUnit.Visit(a, "mTargetUnit");
    a.I32("mMedalSlot", mMedalSlot);
    // The slot is later used as a position, so a loaded value other than -1, 0 or 1 fails the
    // load.
    if (a.IsReading() && (mMedalSlot < -1 || mMedalSlot > 1)) a.Fail();
}

long ZVCPOTOMedalAnalyzerBase::RepairAfterLoad()
{
    mTargetUnit.Repair();
    // A medal goes only to the player's own unit.
    if (mTargetUnit.Get() != nullptr && mTargetUnit.Get()->GetOwner() != mPlayer) {
        // The slot belongs to the target's class, so both are dropped together.
        mTargetUnit.Set(nullptr);
        mMedalSlot = -1;
    }
    return 0;
}

void ZVCPOTOStealTechnology::Visit(ZVArchive& a)
{
    ZVCPOneTimeObjectAnalyzerBase::Visit(a);
    // Kept as a plain ID and not as a held unit, so there is no reference to release and nothing
    // to repair after loading.
    a.U32("mTargetUnitID", mTargetUnitID);
    a.I32("mImprovementSlot", mImprovementSlot);
}

// ---- the creation table ----

namespace {

// Rows are filled by position, and many neighbouring fields share a type. Reordering them would
// still compile but would change the meaning of each row.
struct CreationRow {
    const char* mName;
    ZVCPOTOFamily mFamily;
    uint32_t mRecheck;
    uint8_t mSubGroups, mPackages, mWaitsForGate;
    uint8_t mLand, mSea, mAir;
    float mFavoriteChance, mGathererChance;
};

using F = ZVCPOTOFamily;
constexpr uint32_t kNever = kzvcpOTONeverRecheck;

// Gives the settings of a kind. A kind without a case, such as 0 or 20, gets the empty row, so
// there is a row for any number; the callers check the range.
CreationRow RowOf(int32_t kind)
{
    const CreationRow empty{"ZVCPOTOEmpty", F::Empty, 0, 0, 0, 1, 1, 1, 1, 0.35f, 0.45f};
    auto fight = [](const char* name, uint8_t subGroups, uint8_t packages) {
        return CreationRow{name, F::Calamity, kNever, subGroups, packages, 0, 1, 1, 1, 0.35f, 0.45f};
    };
    // Takes land, sea, air in that order, so trait(1, 1, 0) looks at land and sea classes and
    // leaves out air.
    auto trait = [](uint8_t land, uint8_t sea, uint8_t air) {
        return CreationRow{"ZVCPOTOAddTraitToUnitAnalyzerBase", F::AddTrait, 45000, 0, 0, 0, land, sea, air, 0.35f, 0.55f};
    };
    auto periodic = [](const char* name, uint32_t recheck, uint8_t gate) {
        return CreationRow{name, F::Calamity, recheck, 0, 0, gate, 1, 1, 1, 0.35f, 0.45f};
    };
    auto message = [](const char* name, uint8_t subGroups, uint8_t packages) {
        return CreationRow{name, F::ActionMessage, kNever, subGroups, packages, 0, 1, 1, 1, 0.35f, 0.45f};
    };
    switch (kind) {
    case 1: return fight("ZVCPOTOArson", 1, 0);
    case 2: return trait(1, 1, 0);
    case 3: return fight("ZVCPOTOBattlecry", 1, 1);
    case 4: return fight("ZVCPOTOBattlefieldConfusion", 1, 1);
    case 5: case 32: return fight("ZVCPOTOBerserker", 1, 0);
    case 6: return periodic("ZVCPOTOBlight", 30000, 0);
    case 7: case 8: case 11: return trait(1, 0, 0);
    case 9: return message("ZVCPOTODiplomaticTies", 0, 1);
    case 10: return fight("ZVCPOTOTheForce", 1, 0);
    case 12: return fight("ZVCPOTOHurricane", 1, 1);
    case 13: return fight("ZVCPOTOInflation", 1, 0);
    case 14: return trait(1, 1, 0);
    case 15: return fight("ZVCPOTONightfall", 1, 1);
    case 16: return fight("ZVCPOTOPanic", 1, 1);
    case 17: return message("ZVCPOTOPayraise", 1, 1);
    case 18: return fight("ZVCPOTORebellion", 1, 1);
    case 19: return message("ZVCPOTOResupply", 1, 1);
    case 22: return fight("ZVCPOTOThunderstorm", 1, 1);
    case 23: case 31: return trait(1, 1, 1);
    case 33: return {"ZVCPOTOMeteorology", F::CalamityWithCaster, kNever, 0, 1, 0, 1, 1, 1, 0.35f, 0.45f};
    case 34: return fight("ZVCPOTOLightningRod", 1, 1);
    case 35: return fight("ZVCPOTOBlackout", 1, 1);
    case 36: return periodic("ZVCPOTOMineCollapse", 35000, 1);
    case 37: return {"ZVCPOTOStealTechnology", F::StealTechnology, kNever, 1, 1, 0, 1, 1, 1, 0.35f, 0.45f};
    case 38: return {"ZVCPOTOMedalAnalyzerBase", F::Medal, 45000, 0, 0, 0, 1, 1, 1, 0.29f, 0.55f};
    case 41: return periodic("ZVCPOTODeepMining", 20000, 1);
    case 42: return periodic("ZVCPOTOProspecting", 25000, 1);
    default: return empty;
    }
}

} // namespace

// The names are string literals, so the pointer stays valid after the row is gone. A kind out of
// range gives null.
const char* ZVCPOTOAnalyzerName(int32_t kind)
{
    return kind >= 0 && kind < kzvcpOTOKindCount ? RowOf(kind).mName : nullptr;
}

// Returns null only for a kind out of range. A power that the difficulty rules out still gets an
// object, so callers can treat it like the others.
std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase> ZVCPCreateOneTimeObjectAnalyzer(ZVComputerPlayer& player, int32_t kind,
                                                                               uint32_t powerID, uint32_t calamityID)
{
    if (kind < 0 || kind >= kzvcpOTOKindCount) return nullptr;
    const CreationRow row = RowOf(kind);
    std::unique_ptr<ZVCPOneTimeObjectAnalyzerBase> made;
    // The kinds that score fights by rules of their own.
    if (row.mFamily == F::Calamity || row.mFamily == F::CalamityWithCaster || row.mFamily == F::ActionMessage)
        made = ZVCPOTOMakeFightAnalyzer(player, kind, powerID, calamityID, row.mRecheck);
    // Runs when no fight analyzer of its own was made for the kind, and falls back on the general
    // class of the family.
    if (!made) switch (row.mFamily) {
    case F::Empty: made = std::make_unique<ZVCPOTOEmpty>(&player, kind, powerID); break;
    case F::Calamity:
        made = std::make_unique<ZVCPOTOCalamityBasedAnalyzer>(&player, kind, powerID, calamityID, row.mRecheck);
        break;
    case F::CalamityWithCaster:
        made = std::make_unique<ZVCPOTOCalamityBasedAnalyzerWithCaster>(&player, kind, powerID, calamityID, row.mRecheck);
        break;
    case F::ActionMessage:
        made = std::make_unique<ZVCPOTOActionMessageBasedAnalyzer>(&player, kind, powerID, row.mRecheck);
        break;
    case F::AddTrait: {
        auto trait = std::make_unique<ZVCPOTOAddTraitToUnitAnalyzerBase>(&player, kind, powerID, calamityID, row.mRecheck);
        // The land, sea and air flags of the row are handed on for this family only; the medal
        // family takes just the two chances.
        trait->mUseLandFavorite = row.mLand;
        trait->mUseSeaFavorite = row.mSea;
        trait->mUseAirFavorite = row.mAir;
        trait->mFavoriteChance = row.mFavoriteChance;
        trait->mGathererChance = row.mGathererChance;
        made = std::move(trait);
        break;
    }
    case F::Medal: {
        auto medal = std::make_unique<ZVCPOTOMedalAnalyzerBase>(&player, kind, powerID, row.mRecheck);
        medal->mFavoriteChance = row.mFavoriteChance;
        medal->mGathererChance = row.mGathererChance;
        made = std::move(medal);
        break;
    }
    case F::StealTechnology: made = std::make_unique<ZVCPOTOStealTechnology>(&player, kind, powerID); break;
    }
    made->mConsidersAttackSubGroups = row.mSubGroups;
    made->mConsidersAidPackages = row.mPackages;
    made->mWaitsForGlobalTimer = row.mWaitsForGate;
    if (kind > 0) {
        // Has to run before the entry is read, since the minimum taken from it decides below
        // whether the power is allowed. Kind 0 has no settings applied and keeps its defaults.
        ZVCPOneTimeKindTable::RaiseMinimumDifficulties();
        const ZVCPOneTimeKindEntry& entry = ZVCPOneTimeKindTable::Entries()[size_t(kind)];
        made->SetParameters(entry.mMinimumDifficulty, entry.mEasy, entry.mMedium, entry.mHard);
    }
    // Comes after SetParameters, which stores the minimum tested here. The analyzer already built
    // is dropped for an empty one with the same kind and power ID that considers neither subgroups
    // nor packages.
    if (!made->IsAllowedAtDifficulty()) {
        auto empty = std::make_unique<ZVCPOTOEmpty>(&player, kind, powerID);
        empty->mConsidersAttackSubGroups = empty->mConsidersAidPackages = 0;
        return empty;
    }
    return made;
}
