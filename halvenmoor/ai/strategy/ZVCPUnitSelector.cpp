/*
 * Turns a combat strategy into a force: unit IDs of existing units and class IDs to be filled,
 * written into the selection group. SelectUnits drives the work: it gathers buildable classes and
 * existing units, fixes the force size, splits it over air, sea and land, and then lets the
 * fillers choose. The three domain counts in the strategy are the shared budget, which the fillers
 * lower as they pick, so the order of requirements decides who spends first. The class lists and
 * the references on defending units are set up at the start and given back at the end. The special
 * unit selector is a helper that must be configured for a class before it can select.
 */
#include "halvenmoor/ai/strategy/ZVCPUnitSelector.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/ai/strategy/ZVAIFunctionObjects.h"
#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

extern ZVAIContinentManager gAIContinentManager;

namespace {

// Class flags the selector reads.
constexpr uint32_t kFlagAttackUse = 5, kFlagDefenseUse = 6, kFlagMixSingle = 27, kFlagSingleWeight = 28;
// The continent kind of water bodies.
constexpr uint8_t kWaterContinent = 2;
constexpr uint32_t kFamilySpecialCounter = 3, kFamilyAirA = 33, kFamilyAirB = 14, kFamilySiegeA = 20,
                   kFamilySiegeB = 16, kFamilyNavalCount = 13;

const ZVCPServices& Services() { return ZVGetComputerPlayerServices(); }
// Both ends count as possible results, which is why callers pass size - 1 as the upper end. They
// rule out an empty list first, since the range would otherwise become 0 to -1.
int32_t Between(int32_t lo, int32_t hi) { return Services().RandomBetween(lo, hi); }
float Unit() { return float(Services().RandomUnit()); }
float InRange(float lo, float hi) { return lo + (hi - lo) * Unit(); }

// The length test comes before the bit read, so a class with a short flag set simply reads as not
// having the higher flags.
bool HasFlag(const ZVUnitClass& c, uint32_t flag)
{
    return flag < c.mClassFlags.GetBitCount() && c.mClassFlags.Test(flag);
}
bool HasMove(const ZVUnitClass& c, uint8_t flag) { return (c.mMovementDomain & flag) != 0; }
uint32_t FamilyOf(const ZVUnitClass& c) { return uint32_t(zvcp::Family(c)); }
bool IsTransport(const ZVUnitClass& c) { return zvcp::IsTransport(c); }

// The set number is tested against the number of loaded sets first, so a set that does not exist
// behaves like an empty one.
bool InSet(uint32_t set, uint32_t classID)
{
    return gUnitSetManager.GetUnitSetCount() > set && gUnitSetManager.IsUnitInUnitSet(classID, set);
}

// Fisher-Yates from the front: position i swaps with a draw in [0, i].
void ShuffleBySeed(std::vector<uint32_t>& v)
{
    // The draw may return i itself, which leaves the entry in place; without that case some orders
    // could not occur. A list with fewer than two entries consumes no random number.
    for (size_t i = 1; i < v.size(); ++i) std::swap(v[i], v[size_t(Between(0, int32_t(i)))]);
}

// Returns a reference so that callers can spend the budget in place. None falls through to the
// land count, so a caller that wants None ignored has to filter it out beforehand, as
// DecrementDomain does.
int32_t& DomainCount(ZVCPCombatStrategy& s, ZVCPDomain d)
{
    return d == ZVCPDomain::Air ? s.mAirCount : d == ZVCPDomain::Sea ? s.mSeaCount : s.mLandCount;
}

// The kind-1 filler's domain: air, sea, else land.
ZVCPDomain DomainOrLand(const ZVUnitClass& c)
{
    const ZVCPDomain d = ZVCPUnitSelector::DomainOf(c);
    return d == ZVCPDomain::None ? ZVCPDomain::Land : d;
}

// A class without speed is refused whatever its flags. Transports pass without an attack or
// defence flag, since they carry a force rather than fight in it.
bool UsableForForce(const ZVUnitClass& c)
{
    return c.mMaxVelocity > 0.0f && (HasFlag(c, kFlagAttackUse) || HasFlag(c, kFlagDefenseUse) || IsTransport(c));
}

const ZVTechTreeNode* NodeOf(ZVPlayer& player, int32_t nodeID)
{
    ZVTechTree* tree = player.GetTechTree();
    return tree != nullptr ? tree->GetNode(nodeID) : nullptr;
}

bool NodeAvailable(ZVPlayer& player, const ZVUnitClass* c)
{
    const ZVTechTreeNode* node = NodeOf(player, c != nullptr ? c->mTechNodeId : 100000);
    return node != nullptr && node->IsAvailable();
}

int32_t CivilizationOf(ZVPlayer& player)
{
    const ZVTechTree* tree = player.GetTechTree();
    return tree != nullptr ? tree->mCivilisation : 0;
}

// Gives back the reference taken in GatherUnitsFromDefendingGroups and drops the entry, so
// ReleaseCandidates will not release it again. Read the unit's ID before calling. Later entries
// move down by one, so loops that call this run from back to front.
void RemoveUnitAt(std::vector<ZVComplexUnit*>& units, size_t i)
{
    units[i]->ReleaseReference();
    units.erase(units.begin() + std::ptrdiff_t(i));
}

} // namespace

// ---------------------------------------------------------------------------
// Small services

void ZVByteFlags::Init(uint8_t bitCount, bool value)
{
    // Frees the buffer of an earlier Init, so mBytes must be null or own such a buffer on entry.
    // The byte count rounds up: 8 bits need one byte, 9 bits need two. The sum is computed as int,
    // so it does not wrap for large bit counts.
    delete[] mBytes;
    mBitCount = bitCount;
    mByteCount = uint8_t((bitCount + 7) / 8);
    mBytes = new uint8_t[mByteCount]();
    SetAll(value);
}

void ZVByteFlags::SetAll(bool value)
{
    if (!value) {
        std::fill(mBytes, mBytes + mByteCount, uint8_t(0));
        return;
    }
    // Sets just the bits that are in use, so padding bits in the last byte stay as they were
    // instead of becoming ones.
    for (int32_t n = int32_t(mBitCount) - 1; n >= 0; --n) SetBit(uint32_t(n));
}

void ZVAIFOPAvailablePersonnelGatherer::Add(const ZVComplexUnit& unit)
{
    if (unit.GetClass() != nullptr) Add(uint32_t(unit.GetClass()->mId));
}

void ZVAIFOPAvailablePersonnelGatherer::Add(uint32_t classID, int32_t count) { mCounts[classID] += count; }

// Uses up one unit of the class and returns its ID, or 0 when none is there, so 0 means "nothing"
// to the callers. An entry with count 2 stays with count 1; the next call erases it.
uint32_t ZVAIFOPAvailablePersonnelGatherer::Take(uint32_t classID)
{
    auto it = mCounts.find(classID);
    if (it == mCounts.end()) return 0;
    if (--it->second <= 0) mCounts.erase(it);
    return classID;
}

// Leaves the loop straight after Take, because Take may erase the entry the iterator stands on.
uint32_t ZVAIFOPAvailablePersonnelGatherer::TakeFirst(const std::function<bool(const ZVUnitClass&)>& test)
{
    for (const auto& [id, count] : mCounts) {
        const ZVUnitClass* c = ZVGetUnitClass(int32_t(id));
        if (c != nullptr && test(*c)) return Take(id);
    }
    return 0;
}

uint32_t ZVAIFOPAvailablePersonnelGatherer::TakeByKind(int32_t kind)
{
    return TakeFirst([kind](const ZVUnitClass& c) { return c.mKind == kind; });
}

uint32_t ZVAIFOPAvailablePersonnelGatherer::TakeByFamily(int32_t family)
{
    return TakeFirst([family](const ZVUnitClass& c) { return zvcp::Family(c) == family; });
}

// ---------------------------------------------------------------------------
// Class facts

ZVCPDomain ZVCPUnitSelector::DomainOf(const ZVUnitClass& c)
{
    // The order settles classes that move in several domains. A class with water and land bits
    // counts as sea. A helicopter skips the air test and counts as land unless it also has the
    // water bit.
    if (HasMove(c, kzvDomainAir) && !c.IsHelicopter()) return ZVCPDomain::Air;
    if (HasMove(c, kzvDomainWater)) return ZVCPDomain::Sea;
    if (HasMove(c, kzvDomainLand) || c.IsHelicopter()) return ZVCPDomain::Land;
    return ZVCPDomain::None;
}

// Stops at zero, so picking more units than a domain has room for does not leave a negative
// budget. None is filtered out here because DomainCount would charge it to land.
void ZVCPUnitSelector::DecrementDomain(ZVCPCombatStrategy& s, ZVCPDomain d)
{
    if (d == ZVCPDomain::None) return;
    int32_t& count = DomainCount(s, d);
    count = std::max(count - 1, 0);
}

bool ZVCPUnitSelector::IsNeverSelectedClass(const ZVUnitClass* c)
{
    return c != nullptr && gUnitSetManager.GetUnitSetCount() > 161 && InSet(161, uint32_t(c->mId));
}

// Membership in set 159 decides. With checkTechnology, a member that is also in one of the four
// listed sets takes its answer from the availability of its tech node instead; without a node the
// membership stands. SplitClassesByDomain passes false and so relies on the set alone.
bool ZVCPUnitSelector::IsExcludedClass(const ZVUnitClass* c, bool checkTechnology) const
{
    if (c == nullptr) return false;
    const uint32_t id = uint32_t(c->mId);
    bool r = InSet(159, id);
    if (checkTechnology && r) {
        for (uint32_t set : {153u, 158u, 160u, 150u}) {
            if (!InSet(set, id)) continue;
            const ZVTechTreeNode* node = NodeOf(mPlayer, c->mTechNodeId);
            if (node != nullptr) r = node->IsAvailable();
        }
    }
    return r;
}

bool ZVCPUnitSelector::IsCurrentlyBuildable(const ZVUnitClass& c) const
{
    return NodeAvailable(mPlayer, &c);
}

// An idle unit of the class is as good as an available tech node. The personnel count is only
// looked at here, not used up.
bool ZVCPUnitSelector::IsClassAvailable(uint32_t classID, const ZVCPUnitSelectionGroup& group) const
{
    return NodeAvailable(mPlayer, ZVGetUnitClass(int32_t(classID))) || group.mAvailablePersonnel.Has(classID);
}

// Looks in the prepared lists, not in the tech tree. PrepareCandidates has cut those down to the
// newest epoch plus transports, and RemoveClassesWithoutAIUse may have cut them further, so a
// class can be available in the tree and still fail here.
bool ZVCPUnitSelector::IsClassBuildable(uint32_t classID, const ZVCPUnitSelectionGroup& group)
{
    for (const auto& [family, list] : group.mBuildableClasses)
        if (std::find(list.begin(), list.end(), classID) != list.end()) return true;
    return false;
}

uint32_t ZVCPUnitSelector::PickClassOfFamily(uint32_t family, const ZVCPUnitSelectionGroup& group)
{
    auto it = group.mBuildableClasses.find(family);
    if (it == group.mBuildableClasses.end() || it->second.empty()) return 0;
    return it->second[size_t(Between(0, int32_t(it->second.size()) - 1))];
}

// Collects the matching classes of all families first and then draws once, so each class has the
// same chance however the families are sized. With no match it returns 0 without drawing.
uint32_t ZVCPUnitSelector::PickClassOfKind(int32_t kind, const ZVCPUnitSelectionGroup& group)
{
    std::vector<uint32_t> found;
    for (const auto& [family, list] : group.mBuildableClasses)
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const ZVUnitClass* c = ZVGetUnitClass(int32_t(*it));
            if (c != nullptr && c->mKind == kind) found.push_back(*it);
        }
    if (found.empty()) return 0;
    return found[size_t(Between(0, int32_t(found.size()) - 1))];
}

int32_t ZVCPUnitSelector::GetFreeMilitaryRoom() const { return mPlayer.GetCombatManager().GetMilitaryShortfall(); }

// Parameters are percentages, so 120 becomes 1.2. With the slider at 0 the difficulty level picks
// one value: 0 easy, 2 hard, anything else medium. Otherwise the slider interpolates between the
// three, and the increasing form is used just when easy <= medium <= hard.
float ZVCPUnitSelector::GetAttackGroupSizeMultiplier() const
{
    const ZVCPParameters& p = mPlayer.GetParameters();
    const float e = float(p.mAttackGroupSizeLevelOfDifficultyEasyModifier) * 0.01f;
    const float m = float(p.mAttackGroupSizeLevelOfDifficultyMediumModifier) * 0.01f;
    const float h = float(p.mAttackGroupSizeLevelOfDifficultyHardModifier) * 0.01f;
    if (p.mDifficultySlider == 0) return p.mDifficultyLevel == 0 ? e : p.mDifficultyLevel == 2 ? h : m;
    return e <= m && m <= h ? ZVComputerPlayer::InterpolateIncreasing(p.mDifficultySlider, e, m, h)
                            : ZVComputerPlayer::InterpolateDecreasing(p.mDifficultySlider, e, m, h);
}

// Same unit as the game time. The death match bonus end time it is also compared with is in
// milliseconds, which makes 840000 fourteen minutes. Callers test with <=, so even a result of 0
// still restricts at game time 0.
uint32_t ZVCPUnitSelector::GetEarlySeaRestrictionTime() const
{
    if (mPlayer.IsDeathMatchGame() || Services().GameOptions().mGameVariant == 1) return 0;
    return 840000;
}

uint32_t ZVCPUnitSelector::GetEarlyAirRestrictionTime() const
{
    if (mPlayer.IsDeathMatchGame()) return 0;
    return mPlayer.GetParameters().mDifficultySlider == 10 ? 1080000 : 0;
}

// Adds up tiles of water and other continents over the whole ID range, so one call makes 65536
// lookups. The loop counter must stay wider than 16 bits: a 16-bit one would wrap from 0xFFFF to 0
// and the loop would not end. The outputs are reset first, so callers need not initialise them.
void ZVCPUnitSelector::GetContinentSizes(float& water, float& land, bool& hasWater)
{
    water = land = 0.0f;
    hasWater = false;
    // Continent ids are 16-bit; a missing slot is skipped.
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
        const ZVAIContinent* c = gAIContinentManager.GetContinent(id);
        if (c == nullptr) continue;
        if (c->GetContinentKind() == kWaterContinent) {
            water += float(c->GetTileCount());
            hasWater = true;
        } else {
            land += float(c->GetTileCount());
        }
    }
}

// ---------------------------------------------------------------------------
// SelectUnits

void ZVCPUnitSelector::SelectUnits(ZVCPUnitSelectionGroup& group)
{
    // The order matters. Force size needs the gathered defending units and the target's file. The
    // shares need the size, and rebalancing needs both the shares and the class lists after
    // unusable classes have gone, otherwise a domain could keep a count that no class can fill.
    // Release comes last because the fillers still take from the lists and the units.
    PrepareCandidates(group);
    LookUpPlayerFiles(group);
    ComputeForceSize(group);
    ComputeDomainShares(group);
    RemoveClassesWithoutAIUse(group);
    RebalanceDomains(group);
    FillRequirements(group);
    ReleaseCandidates(group);
}

void ZVCPUnitSelector::PrepareCandidates(ZVCPUnitSelectionGroup& group)
{
    // The peer callbacks are optional; an unset one means there is nothing to add.
    if (mPeers.mIdlePersonnel) {
        std::vector<ZVComplexUnit*> idle;
        mPeers.mIdlePersonnel(idle);
        for (const ZVComplexUnit* u : idle)
            if (u != nullptr) group.mAvailablePersonnel.Add(*u);
    }
    for (int32_t id = 0; id <= kzvMaxUnitClassId; ++id) {
        const ZVUnitClass* c = ZVGetUnitClass(id);
        if (c == nullptr || !IsCurrentlyBuildable(*c)) continue;
        const uint32_t family = FamilyOf(*c);
        // Family 0 means the class belongs to no family, and such a class is not offered to the
        // fillers.
        if (family == 0) continue;
        group.mBuildableClasses[family].push_back(uint32_t(id));
    }
    const int32_t kind = group.mStrategy.mKindCode;
    // For other strategy kinds no defending units are gathered here, so ComputeForceSize has no
    // defenders from this step to fall back on.
    if (kind == 0 || kind == 4) GatherUnitsFromDefendingGroups(group);
    for (auto& [family, list] : group.mBuildableClasses) {
        auto epoch = [](uint32_t id) { return ZVGetUnitClass(int32_t(id))->mEpoch; };
        std::stable_sort(list.begin(), list.end(), [&](uint32_t a, uint32_t b) { return epoch(a) > epoch(b); });
        // Counts the leading entries that share the highest epoch; the sort has put them in front.
        // With epochs 7, 7, 5 and 3 the two classes of epoch 7 stay, and the other two stay only
        // if they are transports. The lookups need no null test because the loop above stored just
        // IDs that resolved.
        size_t newest = 0;
        while (newest < list.size() && epoch(list[newest]) == epoch(list[0])) ++newest;
        std::vector<uint32_t> kept(list.begin(), list.begin() + std::ptrdiff_t(newest));
        for (size_t i = newest; i < list.size(); ++i)
            if (IsTransport(*ZVGetUnitClass(int32_t(list[i])))) kept.push_back(list[i]);
        list = std::move(kept);
    }
}

void ZVCPUnitSelector::GatherUnitsFromDefendingGroups(ZVCPUnitSelectionGroup& group)
{
    if (!mPeers.mDefendingGroupUnits) return;
    // Attack use required, defence use not.
    auto accept = [this](const ZVComplexUnit& unit) {
        const ZVUnitClass* c = unit.GetClass();
        if (c == nullptr || !HasFlag(*c, kFlagAttackUse)) return false;
        ZVCPSubGroupFacts facts;
        // A unit without subgroup facts is free to take, so it is accepted without the state and
        // role tests.
        if (!mPeers.mSubGroupOfUnit || !mPeers.mSubGroupOfUnit(unit, facts)) return true;
        if (facts.mState == 2006 || facts.mState == 8001) return false;
        // Lets roles 0, 1 and 3 through; role 2, negative roles and those above 3 are refused.
        if (facts.mRole < 0 || (facts.mRole > 1 && facts.mRole != 3)) return false;
        return facts.mHomeRegion == 0;
    };
    // Entries that were in the list before this call are left alone: both the filter and the
    // Reference loop start at this index, so they do not get a second reference.
    const size_t first = group.mDefendingUnits.size();
    mPeers.mDefendingGroupUnits(accept, group.mDefendingUnits);
    auto& units = group.mDefendingUnits;
    // Drops units the group has already selected, so no unit is picked twice. Running backwards
    // keeps the indexes still to be visited valid after an erase.
    for (size_t i = units.size(); i-- > first;) {
        const uint32_t id = units[i]->GetID();
        if (std::find(group.mSelectedUnitIDs.begin(), group.mSelectedUnitIDs.end(), id) !=
            group.mSelectedUnitIDs.end())
            units.erase(units.begin() + std::ptrdiff_t(i));
    }
    // Taken after the filter, so a dropped unit never held a reference. Each unit kept here is
    // released once, by RemoveUnitAt when it is picked or by ReleaseCandidates at the end.
    for (size_t i = first; i < units.size(); ++i) units[i]->Reference();
}

void ZVCPUnitSelector::LookUpPlayerFiles(ZVCPUnitSelectionGroup& group)
{
    ZVCPIntelligence& intelligence = mPlayer.GetCombatManager().GetIntelligence();
    // There may be no target player. The later steps then read a target strength of 0 and a target
    // cost share of 0 instead of failing.
    group.mTargetPlayerFile =
        group.mTargetPlayer != nullptr ? intelligence.GetUpdatedPlayerFile(&mPlayer, group.mTargetPlayer) : nullptr;
    group.mPlayerFile = intelligence.GetUpdatedPlayerFile(&mPlayer, &mPlayer);
}

// Fixes how many units the force gets. A total already set in the strategy is kept as the wish;
// otherwise it is a random fraction of the target's strength. The wish is then cut to what the
// population room and the defending units can supply, except for the kinds and requirements that
// are exempt from that limit.
void ZVCPUnitSelector::ComputeForceSize(ZVCPUnitSelectionGroup& group)
{
    ZVCPCombatStrategy& s = group.mStrategy;
    const ZVCPParameters& p = mPlayer.GetParameters();
    const int32_t kind = s.mKindCode;
    // 1. The release budget.
    int32_t excess = std::max(ZVCPCountExcessCitizensOnly(mPlayer), 0);
    ZVComplexUnit* target = group.mTask.GetTargetUnit();
    if (group.mTask.mValid != 0 && target != nullptr) {
        ZVPlayer* owner = dynamic_cast<ZVPlayer*>(target->GetOwner());
        const ZVTechTreeNode* node =
            owner != nullptr && target->GetClass() != nullptr ? NodeOf(*owner, target->GetClass()->mTechNodeId) : nullptr;
        // When the target belongs to an undefeated owner who holds winning wonders, the release
        // budget grows from the excess citizens to all but five. With 30 citizens that is 25; with
        // fewer than five it is 0.
        if (owner != nullptr && !owner->IsDefeated() && node != nullptr && node->mData != nullptr && node->Data().mKind == 4 &&
            mPeers.mHoldsWinningWonders && mPeers.mHoldsWinningWonders(*owner))
            excess = std::max(mPlayer.GetUnitManager().GetCitizenCount() - 5, 0);
    }
    // 2. The room.
    const int32_t room = (mPeers.mReleasableUnits ? mPeers.mReleasableUnits(excess) : 0) + GetFreeMilitaryRoom();
    // 3. The force fraction (one draw).
    const bool defence = kind == 1 || kind == 5;
    const float lo = float(defence ? p.mDefenseForceMin : p.mAttackForceMinimum) * 0.01f;
    const float hi = float(defence ? p.mDefenseForceMax : p.mAttackForceMaximum) * 0.01f;
    // Drawn even when the strategy brings its own total and f goes unused, so the number of random
    // draws does not depend on that case. With limits of 40 and 60 percent, a draw of 0.5 gives
    // 0.5, and a target strength of 30 then asks for 15 units.
    const float f = lo + (hi - lo) * Unit();
    int32_t count = 0;
    bool limitByRoom = true;
    if (s.mUnitTotal <= 0) {
        const float strength = group.mTargetPlayerFile != nullptr ? group.mTargetPlayerFile->mStrength : 0.0f;
        count = int32_t(f * strength);
        // An unknown or weak target still gets a force of one. That single unit skips the
        // difficulty multiplier, which could round it back down to 0.
        if (count <= 0)
            count = 1;
        else if (kind == 0 || kind == 4)
            count = int32_t(GetAttackGroupSizeMultiplier() * float(count));
        if (mPlayer.IsDeathMatchGame() && (kind == 0 || kind == 4) &&
            Services().GameTime() <= uint32_t(p.mDeathMatchAttackForceSizeBonusEndTimeInMilliseconds))
            count = int32_t(std::ceil(p.mDeathMatchAttackForceSizeBonusMultiplier * float(count)));
    } else {
        count = s.mUnitTotal;
        // These cases keep the requested total even when there is no room for it. For the rest, a
        // preset total is limited like a computed one.
        if (kind == 4 || kind == 5 || (!s.mRequirements.empty() && s.mRequirements[0].mRequirementKind == 3))
            limitByRoom = false;
    }
    // Example with room: 20 wanted, room 12 and 5 defenders. Eight are missing, five can be
    // covered, so the count drops to 17 and five come from the defenders. Example without room:
    // the count falls to 5, taken wholly from defenders, and clearing the requirements and mFlag
    // keeps the other fillers from asking for new units.
    if (limitByRoom && count > room) {
        const int32_t available = int32_t(group.mDefendingUnits.size());
        int32_t need = 0;
        if (room > 0) {
            need = count - room;
            if (available < need) {
                count -= need - available;
                need = available;
            }
        } else {
            count = std::min(count, available);
            s.mRequirements.clear();
            s.mFlag = 0;
            need = count;
        }
        if (need > 0) {
            ZVCPUnitRequirement r(1, 0);
            r.mCount = r.mCountCopy = need;
            // Goes to the front so that it is handled before the other requirements and draws on
            // the domain counts while they are still full.
            s.mRequirements.insert(s.mRequirements.begin(), r);
        }
    }
    s.mUnitTotal = s.mUnitTotalUpper = std::max(count, 0);
}

void ZVCPUnitSelector::ComputeDomainShares(ZVCPUnitSelectionGroup& group)
{
    ZVCPCombatStrategy& s = group.mStrategy;
    const ZVCPParameters& p = mPlayer.GetParameters();
    const ZVCPIntelligencePlayerFile* target = group.mTargetPlayerFile;
    const ZVCPIntelligencePlayerFile* own = group.mPlayerFile;
    // Share of one domain in a player's military cost. A missing file or a cost sum of 0 gives 0,
    // which also avoids the division by zero.
    auto shareOf = [](const ZVCPIntelligencePlayerFile* f, int32_t part) {
        if (f == nullptr) return 0.0f;
        const float sum = float(f->mSeaCost) + float(f->mLandCost) + float(f->mAirCost);
        return sum != 0.0f ? float(part) / sum : 0.0f;
    };
    // Weights that add up to exactly 100 were set beforehand and are kept. The weights computed
    // below are fractions of 1 instead. Air is settled first, sea takes its part of what air
    // leaves, and land gets the remainder; before epoch 8 nothing is set aside for air.
    if (s.mAirWeight + s.mSeaWeight + s.mLandWeight != 100.0f) {
        float remaining = 1.0f;
        const ZVTechTree* tree = mPlayer.GetTechTree();
        if (tree != nullptr && tree->mCurrentEpoch >= 8) {
            float a = 0.0f;
            if (p.mMilitaryAirPercent != -1) {
                a = float(p.mMilitaryAirPercent) * 0.01f;
            } else {
                uint16_t targetContinent = 0, ownContinent = 0;
                float targetCost = 0.0f, ownCost = 0.0f;
                const int32_t targetTowns = mPeers.mTowns && group.mTargetPlayer != nullptr
                                                ? mPeers.mTowns(*group.mTargetPlayer, targetContinent, targetCost)
                                                : 0;
                const int32_t ownTowns = mPeers.mTowns ? mPeers.mTowns(mPlayer, ownContinent, ownCost) : 0;
                // Town positions are compared only if both sides have towns. A target on another
                // continent gives 0.1 to 0.3, since ground troops cannot simply walk there. A
                // target with no more towns than this player, but worth over one and a half times
                // as much, adds 0.2 to 0.4.
                if (targetTowns > 0 && ownTowns > 0) {
                    if (targetContinent != ownContinent) a = InRange(0.1f, 0.3f);
                    if (targetTowns <= ownTowns && targetCost > 1.5f * ownCost) a += 0.2f + 0.2f * Unit();
                }
                if (target != nullptr && own != nullptr &&
                    target->GetAIFamilyCount(kFamilyNavalCount) > own->GetAIFamilyCount(kFamilyNavalCount))
                    a += 0.05f + 0.15f * Unit();
                // If none of the reasons above applied, air still gets a base share of 0.2 to
                // 0.35. The next factor, 0.9 to 1.35, varies it. The reasons can add up to 0.9,
                // which may then pass 1; in that case 0.95 is used, so a little stays for the
                // other domains.
                if (a <= 0.0f) a = 0.2f + 0.14999999f * Unit();
                a *= 0.9f + 0.45000005f * Unit();
                if (a > 1.0f) a = 0.95f;
                if (a < 0.001f) a = 0.0f;
                if (a != 0.0f && p.mDifficultySlider == 10) a *= mPlayer.GetRandomFactorA();
                const float t = target != nullptr ? shareOf(target, target->mAirCost) : 0.0f;
                // Moves the share towards the target's own air share. With a at 0.2, the target at
                // 0.5 and a factor of 0.5 the result is 0.35. A factor of 0 leaves the share
                // alone, and 1 copies the target.
                if (t > 0.0f && a > 0.0f)
                    a = std::clamp(a + (t - a) * p.mAIUnitChoosingAirUnitsDifferencePercent, 0.0f, 1.0f);
            }
            s.mAirWeight = a;
            remaining = 1.0f - a;
        }
        float sea = 0.0f;
        float water = 0.0f, land = 0.0f;
        bool hasWater = false;
        GetContinentSizes(water, land, hasWater);
        // Without water, or too early in the game, sea gets nothing even if a sea percentage is
        // configured. After that the sea percentage has priority, then the land percentage, with
        // sea taking what air and land leave over.
        if (!hasWater || Services().GameTime() <= GetEarlySeaRestrictionTime()) {
            sea = 0.0f;
        } else if (p.mMilitarySeaPercent != -1) {
            sea = float(p.mMilitarySeaPercent) * 0.01f;
        } else if (p.mMilitaryLandPercent != -1) {
            sea = remaining - float(p.mMilitaryLandPercent) * 0.01f;
        } else if (water + land <= 0.0f) {
            sea = 0.0f;
        } else {
            const float b = target != nullptr ? shareOf(target, target->mSeaCost) : 0.0f;
            const float ownSea = own != nullptr ? float(own->mSeaCost) : 0.0f;
            const float targetSea = target != nullptr ? float(target->mSeaCost) : 0.0f;
            // Measures how well this player already stands at sea; a higher value means less new
            // sea force. If both sides have sea cost it is their ratio: 300 against 100 gives 3,
            // and the share is divided by 3. 100 against 400 gives 0.25, and the share is
            // multiplied by 0.75. If the target has no sea cost it is at least 2, so the share is
            // at least halved.
            float q = 0.0f;
            if (ownSea > 0.0f && targetSea > 0.0f)
                q = ownSea / targetSea;
            else if (targetSea > 0.0f)
                q = 1.0f - b;
            else
                q = float(own != nullptr ? own->mSeaUnitCount : 0) + 2.0f;
            const float w = 1.0f - land / (water + land);
            if (w > 0.01f) {
                // Starts from the water part of the map, varied by 0.85 to 1.15. With 60 water
                // tiles in 100 that is about 0.51 to 0.69. A value pushed above 1 falls back to
                // the plain water part.
                sea = w * (0.85f + 0.29999995f * Unit());
                if (sea > 1.0f) sea = w;
                if (sea > 0.01f) {
                    if (q > 1.0f)
                        sea /= q;
                    else if (q > 0.01f)
                        sea *= 1.0f - q;
                    else
                        sea *= Unit();
                }
                if (b > 0.0f && sea > 0.0f)
                    sea = std::clamp(sea + (b - sea) * p.mAIUnitChoosingSeaUnitsDifferencePercent, 0.0f, 1.0f);
            }
        }
        // Air was settled first, so sea may not take more than air has left.
        sea = std::max(std::min(sea, remaining), 0.0f);
        s.mSeaWeight = sea;
        const float landShare = remaining - sea;
        // Float subtraction can leave a tiny remainder where land should have nothing. It is
        // flattened to exactly 0 because RebalanceDomains and FillWithStandardUnits test the land
        // weight against 0.
        s.mLandWeight = landShare < 0.0001f ? 0.0f : landShare;
    }
    s.DistributeUnitCounts(mPlayer.GetPopulationLimit(false));
}

// Applies to kinds 0 and 1 only, which ask for the attack or the defence flag. Transports stay
// whatever their flags. A family whose list runs empty is erased as well, because the counter and
// special fillers take the mere presence of a family as proof that it has a class.
void ZVCPUnitSelector::RemoveClassesWithoutAIUse(ZVCPUnitSelectionGroup& group)
{
    const int32_t kind = group.mStrategy.mKindCode;
    if (kind != 0 && kind != 1) return;
    const uint32_t flag = kind == 0 ? kFlagAttackUse : kFlagDefenseUse;
    for (auto it = group.mBuildableClasses.begin(); it != group.mBuildableClasses.end();) {
        auto& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [flag](uint32_t id) {
                                      const ZVUnitClass& c = *ZVGetUnitClass(int32_t(id));
                                      return !IsTransport(c) && !HasFlag(c, flag);
                                  }),
                   list.end());
        it = list.empty() ? group.mBuildableClasses.erase(it) : std::next(it);
    }
}

void ZVCPUnitSelector::SplitClassesByDomain(const ZVCPUnitSelectionGroup& group, std::vector<uint32_t>& air,
                                            std::vector<uint32_t>& sea, std::vector<uint32_t>& land) const
{
    // While the restriction lasts, two families are held back from the air list. They stay in
    // mBuildableClasses, so fillers that pick by family or class ID can still choose them.
    const bool earlyAir = Services().GameTime() <= GetEarlyAirRestrictionTime();
    for (const auto& [family, list] : group.mBuildableClasses)
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const ZVUnitClass* c = ZVGetUnitClass(int32_t(*it));
            if (c == nullptr || IsTransport(*c) || IsNeverSelectedClass(c) || IsExcludedClass(c, false)) continue;
            switch (DomainOf(*c)) {
            case ZVCPDomain::Air:
                if (!(earlyAir && (family == kFamilyAirA || family == kFamilyAirB))) air.push_back(*it);
                break;
            case ZVCPDomain::Sea: sea.push_back(*it); break;
            case ZVCPDomain::Land: land.push_back(*it); break;
            case ZVCPDomain::None: break;
            }
        }
}

void ZVCPUnitSelector::RebalanceDomains(ZVCPUnitSelectionGroup& group)
{
    ZVCPCombatStrategy& s = group.mStrategy;
    std::vector<uint32_t> air, sea, land;
    SplitClassesByDomain(group, air, sea, land);
    // Kept because the loop below sets pooled counts to 0. A domain that becomes a candidate has
    // classes, so its own count was not pooled and the start value is still its current one.
    const int32_t startAir = s.mAirCount, startSea = s.mSeaCount, startLand = s.mLandCount;
    int32_t pool = 0;
    for (auto [count, list] : {std::pair{&s.mLandCount, &land}, {&s.mSeaCount, &sea}, {&s.mAirCount, &air}})
        if (*count > 0 && list->empty()) {
            pool += *count;
            *count = 0;
        }
    if (pool == 0) return;
    float water = 0.0f, landSize = 0.0f;
    bool hasWater = false;
    GetContinentSizes(water, landSize, hasWater);
    std::vector<uint32_t> candidates;
    if (!air.empty() && s.mAirWeight > 0.0f) candidates.push_back(0);
    // Sea must also have more than 100 water tiles, so that a pond does not attract the freed
    // units.
    if (!sea.empty() && s.mSeaWeight > 0.0f && water > 100.0f) candidates.push_back(2);
    if (!land.empty() && s.mLandWeight > 0.0f) candidates.push_back(1);
    ShuffleBySeed(candidates);
    // Without a candidate land takes the pool on top of what it kept (a land
    // count that went into the pool is not counted twice).
    if (candidates.empty()) {
        s.mLandCount = pool + s.mLandCount;
        return;
    }
    // The whole pool goes to one domain, not spread over several. With air 4, sea 3 and land 8 and
    // no sea class, the pool is 3, and if air is drawn it rises to 7.
    switch (candidates.back()) {
    case 0: s.mAirCount = pool + startAir; break;
    case 2: s.mSeaCount = pool + startSea; break;
    default: s.mLandCount = pool + startLand; break;
    }
}

void ZVCPUnitSelector::ReleaseCandidates(ZVCPUnitSelectionGroup& group)
{
    group.mBuildableClasses.clear();
    // Units that were picked have already left the list through RemoveUnitAt, so this releases
    // just the leftovers.
    for (ZVComplexUnit* u : group.mDefendingUnits) u->ReleaseReference();
    group.mDefendingUnits.clear();
}

// ---------------------------------------------------------------------------
// The fillers

void ZVCPUnitSelector::FillRequirements(ZVCPUnitSelectionGroup& group)
{
    auto& requirements = group.mStrategy.mRequirements;
    for (size_t i = 0; i < requirements.size(); ++i) {
        // A copy: a filler may not change the list, but the entry is read
        // by value so that the list may grow behind it.
        ZVCPUnitRequirement r = requirements[i];
        switch (r.mRequirementKind) {
        case 0: SelectCounterUnits(group, r); break;
        case 1: TakeFromDefendingGroups(group, r); break;
        case 2: SelectSpecialUnits(group, r); break;
        case 3: AllocateAlreadyDefinedUnits(group, r); break;
        case 5: SelectCivilizationPowerUnits(group, r); break;
        default: break;
        }
        // Writes the copy back because TakeFromDefendingGroups lowers the count in it as units are
        // found.
        if (i < requirements.size()) requirements[i] = r;
    }
    // Runs after the requirements so that standard units fill just the budget these have left.
    // ComputeForceSize clears mFlag when there is no room, which turns this step off.
    if (group.mStrategy.mFlag != 0) FillWithStandardUnits(group);
}

// Picks units that counter what the target owns. Families are scored from the target's units, then
// each domain draws a few classes, builds a weighted list from the scores and fills part of its
// count from it. Without a target file, or without a buildable counter family, nothing is picked.
void ZVCPUnitSelector::SelectCounterUnits(ZVCPUnitSelectionGroup& group, ZVCPUnitRequirement&)
{
    ZVCPCombatStrategy& s = group.mStrategy;
    const ZVCPParameters& p = mPlayer.GetParameters();
    std::vector<uint32_t> air, sea, land;
    SplitClassesByDomain(group, air, sea, land);
    std::map<uint32_t, int32_t> scores;
    if (group.mTargetPlayerFile != nullptr) {
        const auto& units = group.mTargetPlayerFile->mPlayerUnits;
        for (auto it = units.rbegin(); it != units.rend(); ++it) {
            const ZVUnitClass* c = ZVGetUnitClass(int32_t(it->mUnitType));
            if (c == nullptr) continue;
            for (size_t k = 0; k < 3; ++k) {
                const uint32_t family = uint32_t(c->mCounterFamilies[k]);
                // The first counter family of an entry gets 3 points, the second 2 and the third
                // 1. A family named first by two entries and third by another ends up with 7.
                // Families without a buildable class are left out.
                if (group.mBuildableClasses.count(family) != 0) scores[family] += int32_t(3 - k);
            }
        }
    }
    std::vector<std::pair<uint32_t, int32_t>> pairs(scores.begin(), scores.end());
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    if (pairs.empty()) return;
    const float share = mPlayer.IsIslandMapType() ? p.mAttackGroupPercentageToBeRPSUnitsOnIslands
                                                  : p.mAttackGroupPercentageToBeRPSUnits;
    struct Pass {
        ZVCPDomain domain;
        std::vector<uint32_t>* list;
        int32_t lo, hi;
    };
    for (const Pass& pass : {Pass{ZVCPDomain::Air, &air, 3, 5}, Pass{ZVCPDomain::Sea, &sea, 3, 5},
                             Pass{ZVCPDomain::Land, &land, 2, 6}}) {
        int32_t& count = DomainCount(s, pass.domain);
        if (count <= 0) continue;
        const bool isLand = pass.domain == ZVCPDomain::Land;
        const int32_t siegeCap = isLand ? int32_t(std::ceil(p.mMaxSiegePercentForAttackGroup * float(count))) : 0;
        int32_t siegeSeen = 0;
        const int32_t k = Between(pass.lo, pass.hi);
        ShuffleBySeed(*pass.list);
        std::vector<uint32_t> d, e;
        int32_t chosen = 0;
        for (auto it = pass.list->rbegin(); it != pass.list->rend(); ++it) {
            const ZVUnitClass* c = ZVGetUnitClass(int32_t(*it));
            if (c == nullptr) continue;
            const uint32_t family = FamilyOf(*c);
            if (family == kFamilySpecialCounter) {
                e.push_back(*it);
                continue;
            }
            // Continues instead of breaking: the limit of k applies to ordinary counter classes,
            // while classes of the special counter family further on must still reach e.
            if (chosen >= k) continue;
            auto pair = std::find_if(pairs.rbegin(), pairs.rend(), [family](const auto& pr) { return pr.first == family; });
            if (pair == pairs.rend()) continue;
            // Such a class gets a single ticket whatever its family's score, and it does not use
            // up one of the k places.
            if (isLand && HasFlag(*c, kFlagSingleWeight) && !HasFlag(*c, kFlagMixSingle) && c->mSingleWeightExempt == 0) {
                d.push_back(*it);
            } else {
                // One ticket per point, so a uniform draw from d favours strong counters: a class
                // scoring 7 is seven times as likely as one scoring 1.
                d.insert(d.end(), size_t(pair->second), *it);
                ++chosen;
            }
            // Once the siege cap is reached this family leaves the pairs, so later classes of it
            // find no score and are skipped. The base of a reverse iterator lies one past its
            // element, hence the step with next before the conversion.
            if (isLand && (family == kFamilySiegeA || family == kFamilySiegeB) && ++siegeSeen >= siegeCap)
                pairs.erase(std::next(pair).base());
        }
        if (!d.empty()) {
            // Worked out before the loop because count is a reference that DecrementDomain lowers
            // meanwhile. A count of 10 with a share of 0.35 gives 4. The rest of the count is left
            // for later fillers.
            const int32_t n = int32_t(std::ceil(float(count) * share));
            for (int32_t i = 0; i < n; ++i) {
                uint32_t cls = 0;
                // Special counters are tried first by chance, then an idle unit of the class at
                // the head of d, and finally a random ticket. With e empty no chance is drawn.
                if (!e.empty() && Unit() <= p.mAttackGroupUseSpecialRPSUnitsPercentage)
                    cls = e[size_t(Between(0, int32_t(e.size()) - 1))];
                else if ((cls = group.mAvailablePersonnel.Take(d[0])) == 0)
                    cls = d[size_t(Between(0, int32_t(d.size()) - 1))];
                if (cls != 0) {
                    group.mSelectedClassIDs.push_back(cls);
                    DecrementDomain(s, pass.domain);
                }
            }
        }
    }
}

// Works in two phases. The first plans class by class against a copy of the budget; the second
// finds a real unit for each planned entry and only then charges the real counts. This way a
// planned unit that proves unusable costs no domain budget.
void ZVCPUnitSelector::TakeFromDefendingGroups(ZVCPUnitSelectionGroup& group, ZVCPUnitRequirement& requirement)
{
    ZVCPCombatStrategy& s = group.mStrategy;
    auto& units = group.mDefendingUnits;
    std::map<uint32_t, int32_t> counts;
    for (auto it = units.rbegin(); it != units.rend(); ++it) {
        const ZVUnitClass* c = (*it)->GetClass();
        if (c != nullptr && !IsNeverSelectedClass(c)) ++counts[uint32_t(c->mId)];
    }
    int32_t want = requirement.mCount;
    ZVCPCombatStrategy working = s;
    std::vector<uint32_t> take;
    // Takes the most numerous class first, for at most nine classes. The strict comparison gives
    // ties to the lower class ID. Wanting 5 with 4 of one class and 3 of another plans 4 and 1, as
    // long as their domains still have room.
    for (int32_t round = 0; round < 9 && want > 0 && !counts.empty(); ++round) {
        auto best = counts.begin();
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it->second > best->second) best = it;
        const ZVUnitClass& c = *ZVGetUnitClass(int32_t(best->first));
        const int32_t k = std::min(best->second, want);
        int32_t appended = 0;
        for (int32_t i = 0; i < k; ++i) {
            int32_t& copy = DomainCount(working, DomainOrLand(c));
            // The domain is used up, so the rest of this class is skipped. The class is still
            // erased from counts, which lets the next round try another, perhaps in a different
            // domain.
            if (copy <= 0) break;
            --copy;
            take.push_back(best->first);
            ++appended;
        }
        want = std::max(want - appended, 0);
        counts.erase(best);
    }
    for (auto t = take.rbegin(); t != take.rend(); ++t) {
        for (size_t i = units.size(); i-- > 0;) {
            const ZVUnitClass* c = units[i]->GetClass();
            if (c == nullptr || uint32_t(c->mId) != *t) continue;
            if (UsableForForce(*c)) {
                group.mSelectedUnitIDs.push_back(units[i]->GetID());
                DecrementDomain(s, DomainOrLand(*c));
                --requirement.mCount;
                s.mUnitTotalUpper = std::max(s.mUnitTotalUpper - 1, 0);
                RemoveUnitAt(units, i);
            }
            break;
        }
    }
    // Units that were asked for but not found are taken off the upper total too, so a later
    // requirement that works from that total does not try to replace them.
    if (requirement.mCount > 0) s.mUnitTotalUpper = std::max(s.mUnitTotalUpper - requirement.mCount, 0);
}

void ZVCPUnitSelector::AllocateAlreadyDefinedUnits(ZVCPUnitSelectionGroup& group, ZVCPUnitRequirement& requirement)
{
    ZVCPCombatStrategy& s = group.mStrategy;
    // Copied because the loop lowers mUnitTotalUpper itself; testing against the live value would
    // stop about halfway.
    const int32_t repetitions = s.mUnitTotalUpper;
    for (int32_t rep = 0; rep < repetitions; ++rep) {
        uint32_t c = 0;
        // The most specific filled field is not what counts here: family goes before class ID, and
        // class ID before kind, with kind 32 standing for no kind. Family and kind use an idle
        // unit before they draw a buildable class.
        if (requirement.mFamily != 0) {
            c = group.mAvailablePersonnel.TakeByFamily(requirement.mFamily);
            if (c == 0) c = PickClassOfFamily(uint32_t(requirement.mFamily), group);
        } else if (requirement.mUnitClassID != 0) {
            const uint32_t id = uint32_t(requirement.mUnitClassID);
            const ZVUnitClass* cls = ZVGetUnitClass(requirement.mUnitClassID);
            if (IsClassAvailable(id, group)) {
                c = id;
            } else if (!Services().GameOptions().mPresetFlag && cls != nullptr) {
                const ZVTechTreeNode* node = NodeOf(mPlayer, cls->mTechNodeId);
                const ZVTechTreeNode* first = node != nullptr && node->mData != nullptr
                                                  ? NodeOf(mPlayer, node->Data().mPrerequisites[0])
                                                  : nullptr;
                // Accepts a class that is not available yet but is one step away: open to this
                // civilisation, not obsolete, and with a first prerequisite that can be researched
                // now but has not been.
                if (node != nullptr && node->IsOpenToCivilisation(CivilizationOf(mPlayer)) && !node->IsObsolete() &&
                    first != nullptr && first->mResearched == 0 && first->IsAvailable())
                    c = id;
            }
            if (c == 0 && IsClassBuildable(id, group)) c = id;
        } else if (requirement.mUnitKind != 32) {
            c = group.mAvailablePersonnel.TakeByKind(requirement.mUnitKind);
            if (c == 0) c = PickClassOfKind(requirement.mUnitKind, group);
        }
        // Nothing was found for this round, so the upper total stays as it is and the next round
        // tries again.
        if (c == 0) continue;
        const ZVUnitClass* cls = ZVGetUnitClass(int32_t(c));
        if (cls != nullptr && UsableForForce(*cls)) {
            DecrementDomain(s, DomainOf(*cls));
            group.mSelectedClassIDs.push_back(c);
        } else if (cls != nullptr && cls->IsBuilding()) {
            // A building cannot march, so it goes to the build manager and uses no domain count.
            // It is queued at the group's location if that is a tile on the map, otherwise
            // requested without a position. The signs are tested before the casts because a
            // negative coordinate would turn into a huge unsigned one.
            const RTSMap* map = gWorld.GetMap();
            ZVCPBuildManager& builds = mPlayer.GetBuildManager();
            if (map != nullptr && group.mLocation.mPoint.x >= 0 && group.mLocation.mPoint.y >= 0 &&
                map->GetTileAt((unsigned long)group.mLocation.mPoint.x, (unsigned long)group.mLocation.mPoint.y) != nullptr)
                builds.QueueBuildAt(c, int32_t(group.mLocation.mPoint.x), int32_t(group.mLocation.mPoint.y));
            else
                builds.RequestBuilding(c, true, true);
        }
        s.mUnitTotalUpper = std::max(s.mUnitTotalUpper - 1, 0);
    }
}

void ZVCPUnitSelector::SelectCivilizationPowerUnits(ZVCPUnitSelectionGroup& group, ZVCPUnitRequirement& requirement)
{
    if (!mPeers.mPowerClasses) return;
    ZVCPCombatStrategy& s = group.mStrategy;
    for (int32_t power : {38, 56}) {
        std::vector<uint32_t> classes;
        if (!mPeers.mPowerClasses(mPlayer, power, classes) || classes.empty()) continue;
        const uint32_t chosen =
            power == 38 ? classes[size_t(Between(0, int32_t(classes.size()) - 1))] : classes.back();
        ZVCPUGatherSpecialUnitsCount census(&mPlayer, true, true, chosen, 0);
        mPlayer.GetUnitManager().ForEachUnit(census);
        const int32_t existing = census.GetTotal();
        const ZVCPUnitCategoryLimits& limits = mPlayer.GetUnitCategoryLimits(power == 38 ? 8 : 7);
        // The limit scales with population and rounds up: 0.05 of 150 gives 8. Units counted by
        // the census use it up, so a full category is skipped.
        int32_t cap = int32_t(std::ceil(limits.mValue * float(mPlayer.GetPopulationLimit(false))));
        if (existing >= cap) continue;
        const bool bounded = requirement.mMinimumCount != -1 && requirement.mCount != 0;
        int32_t n = 0;
        if (power == 38) {
            int32_t b = 0;
            if (bounded) {
                b = Between(requirement.mMinimumCount, requirement.mMaximumCount);
                // A requirement that names this very class may raise the cap, so its requested
                // number is not cut to the general limit. The existing units are still subtracted
                // below.
                if (uint32_t(requirement.mUnitClassID) == chosen && b > cap) cap = b;
            } else {
                b = int32_t(std::ceil(InRange(0.01f, limits.mSecondFraction) * float(s.mLandCount - 1)));
            }
            // The inner max keeps the range valid when land has room for one unit or none. One
            // land place is held back for other units where the count allows it.
            n = Between(1, std::max(1, std::min(b, s.mLandCount - 1)));
        } else if (bounded) {
            n = Between(requirement.mMinimumCount, requirement.mMaximumCount);
            if (uint32_t(requirement.mUnitClassID) == chosen && n > cap) cap = n;
        } else {
            n = Between(1, std::max(1, std::min(limits.mCount, s.mLandCount - 1)));
        }
        n = std::min(n, cap - existing);
        if (n <= 0) continue;
        auto append = [&](int32_t times) {
            for (int32_t i = 0; i < times; ++i) {
                group.mSelectedClassIDs.push_back(chosen);
                DecrementDomain(s, ZVCPDomain::Land);
            }
        };
        // Sources in order of preference: idle personnel, then units from defending groups, then
        // new ones. One idle unit is enough to request all n by class. Defenders are recorded by
        // unit ID instead, and what they do not cover is requested only if the class is buildable,
        // otherwise dropped.
        if (group.mAvailablePersonnel.Take(chosen) == chosen) {
            append(n);
            continue;
        }
        auto& units = group.mDefendingUnits;
        for (size_t i = units.size(); i-- > 0 && n > 0;) {
            const ZVUnitClass* c = units[i]->GetClass();
            if (c == nullptr || uint32_t(c->mId) != chosen) continue;
            group.mSelectedUnitIDs.push_back(units[i]->GetID());
            DecrementDomain(s, ZVCPDomain::Land);
            RemoveUnitAt(units, i);
            --n;
        }
        if (n > 0 && IsClassBuildable(chosen, group)) append(n);
    }
}

// Spends what is left of each domain on a single class. The configured favourite wins if it moves
// in that domain and is available; otherwise one usable class is drawn. Land comes last so that it
// can absorb what air and sea could not use.
void ZVCPUnitSelector::FillWithStandardUnits(ZVCPUnitSelectionGroup& group)
{
    ZVCPCombatStrategy& s = group.mStrategy;
    if (s.mFlag == 0) return;
    const ZVCPParameters& p = mPlayer.GetParameters();
    std::vector<uint32_t> air, sea, land;
    SplitClassesByDomain(group, air, sea, land);
    struct Pass {
        ZVCPDomain domain;
        std::vector<uint32_t>* list;
        int32_t favorite;
        uint8_t flag;
    };
    for (const Pass& pass : {Pass{ZVCPDomain::Air, &air, p.mAirFavorite, kzvDomainAir},
                             Pass{ZVCPDomain::Sea, &sea, p.mSeaFavorite, kzvDomainWater},
                             Pass{ZVCPDomain::Land, &land, p.mLandFavorite, kzvDomainLand}}) {
        int32_t& count = DomainCount(s, pass.domain);
        if (count > 0) {
            const ZVUnitClass* fav = ZVGetUnitClass(pass.favorite);
            uint32_t chosen = 0;
            if (fav != nullptr && HasMove(*fav, pass.flag) && NodeAvailable(mPlayer, fav)) {
                chosen = uint32_t(pass.favorite);
            } else {
                std::vector<uint32_t> usable;
                for (uint32_t id : *pass.list) {
                    const ZVUnitClass* c = ZVGetUnitClass(int32_t(id));
                    if (c != nullptr && NodeAvailable(mPlayer, c) &&
                        (!mPeers.mFavoriteScreen || mPeers.mFavoriteScreen(*c, pass.flag)))
                        usable.push_back(id);
                }
                if (!usable.empty()) chosen = usable[size_t(Between(0, int32_t(usable.size()) - 1))];
            }
            if (chosen != 0) {
                group.mSelectedClassIDs.insert(group.mSelectedClassIDs.end(), size_t(count), chosen);
                count = 0;
            }
            if (pass.domain != ZVCPDomain::Land) {
                // After a successful pick count is 0 and nothing moves. If air had 3 and no usable
                // class, land goes from 5 to 8, provided land has a weight or the slider is at
                // least 6; otherwise the 3 are dropped.
                if (s.mLandWeight != 0.0f || p.mDifficultySlider >= 6) s.mLandCount += count;
                count = 0;
            }
        }
    }
    s.mLandCount = 0;
}

// ---------------------------------------------------------------------------
// Special units

namespace {

// Flag bits of a configured category (set: the limit applies).
constexpr uint32_t kBitPopulationCap = 1, kBitFixedCount = 5, kBitDrawFirst = 6, kBitAbsoluteCap = 7;

// The domain of a special class: land, sea, air, else land.
ZVCPDomain SpecialDomain(const ZVUnitClass& c)
{
    // Land wins over water here, the reverse of DomainOf, and helicopters have no rule of their
    // own. A class with land and water bits is therefore charged to land by the special filler but
    // to sea elsewhere.
    if (HasMove(c, kzvDomainLand)) return ZVCPDomain::Land;
    if (HasMove(c, kzvDomainWater)) return ZVCPDomain::Sea;
    if (HasMove(c, kzvDomainAir)) return ZVCPDomain::Air;
    return ZVCPDomain::Land;
}

} // namespace

ZVCPUSSpecialUnitSelector::ZVCPUSSpecialUnitSelector()
{
    // Init must come before Reset, which sets the flags and needs the buffer to exist.
    mFlags.Init(8, true);
    Reset();
}

void ZVCPUSSpecialUnitSelector::Reset()
{
    mLimits = nullptr;
    mRequirement = nullptr;
    mGroup = nullptr;
    mClass = nullptr;
    mClassID = 0;
    mFamilyFilter = 0;
    mPopulationLimit = 0;
    mFlags.SetAll(true);
}

void ZVCPUSSpecialUnitSelector::Configure(ZVCPUnitSelectionGroup& group, const ZVCPUnitCategoryLimits& limits,
                                          ZVCPUnitRequirement& requirement, uint32_t classID)
{
    // Clears everything from the previous class, including mFamilyFilter, so a caller has to set
    // the filter after Configure. The group, limits and requirement are kept as pointers and must
    // live until Select has run.
    Reset();
    mGroup = &group;
    mLimits = &limits;
    mRequirement = &requirement;
    mClassID = classID;
    mClass = ZVGetUnitClass(int32_t(classID));
    mPopulationLimit = group.mPlayer != nullptr ? group.mPlayer->GetPopulationLimit(false) : 0;
    // A limit of 0 means "no limit of this sort", not "none allowed", so its bit is cleared and
    // Select skips that rule.
    if (limits.mValue == 0.0f) mFlags.ClearBit(kBitPopulationCap);
    if (limits.mCount == 0) mFlags.ClearBit(kBitFixedCount);
    if (limits.mSecondFraction == 0.0f) mFlags.ClearBit(kBitDrawFirst);
    if (limits.mRoundedValue == 0) mFlags.ClearBit(kBitAbsoluteCap);
}

// Needs a preceding Configure, as the pointers are used without a test. Returns how many class IDs
// were appended. Units taken from defending groups are not in that number, so 0 can also mean that
// defenders covered the whole demand.
int32_t ZVCPUSSpecialUnitSelector::Select()
{
    ZVCPUnitSelectionGroup& group = *mGroup;
    ZVCPCombatStrategy& s = group.mStrategy;
    if (Unit() > mLimits->mFraction) return 0;
    if (mClass == nullptr) return 0;
    const int32_t kind = s.mKindCode;
    if (!(kind == 4 || kind == 5 || (kind == 0 && HasFlag(*mClass, kFlagAttackUse)) ||
          (kind == 1 && HasFlag(*mClass, kFlagDefenseUse))))
        return 0;
    const ZVCPDomain domain = SpecialDomain(*mClass);
    int32_t& domainCount = DomainCount(s, domain);
    const int32_t max = domainCount - 1;
    int32_t a = 1;
    if (mFlags.TestBit(kBitDrawFirst)) {
        if (mRequirement->mMinimumCount != -1 && mRequirement->mCount != 0)
            a = Between(mRequirement->mMinimumCount, mRequirement->mMaximumCount);
        else
            a = int32_t(std::ceil(InRange(0.01f, mLimits->mSecondFraction) * float(max)));
    }
    const int32_t v = mFlags.TestBit(kBitFixedCount) ? mLimits->mCount : a;
    // Keeps the upper end from falling below a. With a domain count of 9, max is 8; with a = 2 and
    // a fixed count of 3 the draw is 2 or 3.
    const int32_t hi = std::max(a, std::min(v, max));
    int32_t n = Between(a, hi);
    ZVCPUGatherSpecialUnitsCount census(group.mPlayer, true, true, mClassID, mFamilyFilter);
    group.mPlayer->GetUnitManager().ForEachUnit(census);
    const int32_t existing = census.GetTotal();
    const bool popCap = mFlags.TestBit(kBitPopulationCap), absCap = mFlags.TestBit(kBitAbsoluteCap);
    int32_t cap = 0;
    // The population cap has priority; the absolute cap counts only without it. With a cap of 8
    // and 6 existing units, a draw of 4 is cut to 2.
    if (popCap) {
        cap = int32_t(std::ceil(mLimits->mValue * float(mPopulationLimit)));
        n = std::min(n, cap - existing);
    } else if (absCap) {
        cap = mLimits->mRoundedValue;
        n = std::max(std::min(n, cap - existing), 0);
    }
    if ((popCap || absCap) && existing >= cap) return 0;
    if (n <= 0) return 0;
    uint32_t classID = mClassID;
    if (group.mAvailablePersonnel.Take(mClassID) != mClassID) {
        auto& units = group.mDefendingUnits;
        for (size_t i = units.size(); i-- > 0 && n > 0;) {
            const ZVUnitClass* c = units[i]->GetClass();
            if (c == nullptr) continue;
            const bool match = (mFamilyFilter != 0 && FamilyOf(*c) == mFamilyFilter) ||
                               (mClassID != 0 && uint32_t(c->mId) == mClassID);
            if (!match) continue;
            group.mSelectedUnitIDs.push_back(units[i]->GetID());
            ZVCPUnitSelector::DecrementDomain(s, domain);
            RemoveUnitAt(units, i);
            --n;
        }
        if (n == 0) return 0;
        // Defenders did not cover everything, so the rest must be buildable, either as a class of
        // the filter family or as the class itself.
        const bool buildable = (mFamilyFilter != 0 && group.mBuildableClasses.count(mFamilyFilter) != 0) ||
                               ZVCPUnitSelector::IsClassBuildable(mClassID, group);
        if (!buildable) return 0;
    }
    if (mFamilyFilter != 0) {
        // With a family filter the new units may be of another class of that family. All n get the
        // same one, and the configured class stays if the family has none to offer.
        const uint32_t c = ZVCPUnitSelector::PickClassOfFamily(mFamilyFilter, group);
        if (c != 0) classID = c;
    }
    group.mSelectedClassIDs.insert(group.mSelectedClassIDs.end(), size_t(n), classID);
    domainCount -= n;
    return n;
}

void ZVCPUnitSelector::SelectSpecialUnits(ZVCPUnitSelectionGroup& group, ZVCPUnitRequirement& requirement)
{
    ZVCPUSSpecialUnitSelector selector;
    const int32_t civ = CivilizationOf(mPlayer);
    auto classOf = [&](int32_t define, bool groupOnly) -> uint32_t {
        const int32_t id = mPeers.mCivSpecificClass ? mPeers.mCivSpecificClass(define, civ, groupOnly) : 0;
        // A negative answer becomes 0, the value that stands for no class in the rows below.
        return id < 0 ? 0u : uint32_t(id);
    };
    enum Test { kClassSet, kClassExists };
    struct Row {
        int32_t define, record;
        bool useGetClassID;
        uint32_t family;
        int32_t condition; // 0 always, 1 heroes allowed, 2 much water
    };
    // The rows run in this order against the same domain counts, so earlier rows have first claim.
    // The record picks the category limits, and a non-zero family widens the match beyond the one
    // class.
    static const Row rows[] = {{2, 0, false, 0, 0},   {13, 1, false, 0, 0}, {14, 2, true, 27, 1},
                               {15, 3, false, 15, 2}, {22, 9, false, 0, 0}, {24, 12, false, 0, 0},
                               {29, 13, false, 0, 0}, {23, 11, false, 0, 0}, {25, 10, false, 0, 0}};
    for (const Row& row : rows) {
        if (row.condition == 1) {
            ZVCPUGatherHeroesCount heroes(&mPlayer, true, true, false);
            mPlayer.GetUnitManager().ForEachUnit(heroes);
            const int32_t limit = mPeers.mHeroLimit ? mPeers.mHeroLimit(mPlayer) : 0;
            // Counts the heroes the player already has and skips the row once the limit is
            // reached. Without a limit callback the limit is 0, so the row runs only with the
            // preset flag.
            if (!Services().GameOptions().mPresetFlag && heroes.GetTotal() >= limit) continue;
        } else if (row.condition == 2) {
            float water = 0.0f, land = 0.0f;
            bool hasWater = false;
            GetContinentSizes(water, land, hasWater);
            if (water <= 100.0f) continue;
        }
        const uint32_t classID = classOf(row.define, !row.useGetClassID);
        selector.Configure(group, mPlayer.GetUnitCategoryLimits(size_t(row.record)), requirement, classID);
        // Must follow Configure, which resets the filter to 0.
        selector.mFamilyFilter = row.family;
        const bool exists = ZVGetUnitClass(int32_t(classID)) != nullptr;
        const Test test = row.condition == 0 ? kClassSet : kClassExists;
        // Rows without a condition also need a class ID other than 0; the conditional ones just
        // need the class to exist.
        if (test == kClassSet ? (classID != 0 && exists) : exists) selector.Select();
    }
}
