/*
 * Carries one player through a match: it builds the player's own technology tree and upgraded
 * unit-class values, then advances queues, herds, messages and timed grants once per Update. A
 * tree must exist before research or improvements can be queued. Both are normally paid for on
 * entering their queue and refunded when withdrawn, so an entry in a queue just counts down until
 * it is applied. Finished work changes mTechTree and mUnitClassUpgrades, which later checks,
 * prices and limits read back. gPlayerServices supplies the world values, the random draw and the
 * way to the UI.
 */
#include "halvenmoor/players/ZVPlayer.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/players/ZVClassAttributeEffects.h"
#include "halvenmoor/players/ZVClassZoneEffects.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/players/ZVUnitImprovement.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitFunctors.h"
#include "halvenmoor/units/RTSUnit.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The civilisation-specific define whose class a player may own only one
// of, and the civilisation that may own several.
constexpr uint32_t kSingleInstanceDefine = 4;
constexpr int32_t kSingleInstanceFreeCivilisation = 3;

} // namespace

// The event hooks set here capture this, so the player has to stay at one address for as long as
// mEvents may call them.
ZVPlayer::ZVPlayer(const UWideString& name, uint32_t number) : RTSPlayer(name, number)
{
    // Player 0 starts with stance 0 toward every number and the others with stance 1, the value
    // SeesByVisionMode looks for in an enemy. The player's own number gets the same value.
    for (uint32_t n = 0; n < mStance.size(); ++n) mStance[n] = number != 0 ? 1 : 0;
    // One bit per owner, starting with the player itself: number 3 gives 0x8. The mask keeps the
    // shift below 32, where a shift of a 32-bit value would be undefined.
    mVisibleOwners = 1u << (number & 31u);
    CreateCompanions();
    // The events' sight is this player's own, whoever's machine it is on.
    mEvents.mHooks.mVision = [this](ZVTilePosition tile, bool add) { GiveEventSight(tile, add); };
    mEvents.mHooks.mShownToLocal = [this] { return IsShownToLocalPlayer(); };
}

// Gives the player a tree of its own, filled from the template, so that research by one player
// does not touch the template or another player's tree. Calling it again replaces the tree and the
// class upgrades, and pointers to either become invalid.
void ZVPlayer::Initialise(const ZVTechTree& techTemplate)
{
    mStatistics.Reset();
    mStatistics.SetPlayerName(GetName());
    mTechTree = std::make_unique<ZVTechTree>();
    mTechTree->CopyFrom(techTemplate);
    mTechTree->SetPlayerNumber(GetPlayerNumber());
    mTechTree->SetOwner(this);
    mEvents.Clear();
    mEvents.mHooks.mLocal = mLocal;
    CreateUnitClassUpgrades();
    mWorldValue48 = gPlayerServices.WorldInteger(48, 0);
    mClassTemplates.clear();
}

// Makes the tree ready for play, creating it from the global template when Initialise has not run.
// Without a template it returns and the player stays without a tree, a state the other methods
// test for.
void ZVPlayer::PrepareTechTreeForGame(int32_t civilisation, int32_t startEpoch, int32_t endEpoch)
{
    if (mTechTree == nullptr) {
        const ZVTechTree* source = ZVGetTechTreeTemplate();
        if (source == nullptr) return;
        Initialise(*source);
        // The civilisation argument counts only for a tree made here; an existing tree keeps its
        // own. Values outside 0 to 11 become 0.
        mTechTree->mCivilisation = civilisation >= 0 && civilisation <= 11 ? civilisation : 0;
    }
    ZVTechTree& tree = *mTechTree;
    tree.SetOwner(this);
    // A loaded tree keeps its epochs; its saved states replay now.
    if (tree.mLoaded == 0) {
        const int32_t start = startEpoch >= 0 && startEpoch < kzvttidEpochAll ? startEpoch : kzvDefaultStartingEpoch;
        // The end may not lie before the start. With a start of 5, an end of 3 is replaced by the
        // last epoch, kzvttidEpochAll - 1, while an end of 5 is kept.
        const int32_t end = endEpoch >= start && endEpoch < kzvttidEpochAll ? endEpoch : kzvttidEpochAll - 1;
        tree.SetEpochRange(start, end);
    }
    const bool loading = gPlayerServices.SaveLoadInProgress();
    // The flag is up only while Initialise replays a loaded tree. OnTechnologyResearched reads it
    // and then leaves the power bonus out, because the saved classes already contain it.
    mReplayingLoadedTree = tree.mLoaded != 0;
    tree.Initialise(loading, true, !loading, false);
    mReplayingLoadedTree = false;
}

// Makes the table that GetUnitClassUpgrade indexes by class id. An id without a class leaves a
// null slot, so callers have to expect null even for an id within range.
void ZVPlayer::CreateUnitClassUpgrades()
{
    mUnitClassUpgrades.clear();
    mUnitClassUpgrades.resize(size_t(kzvMaxUnitClassId) + 1);
    for (int32_t id = 0; id <= kzvMaxUnitClassId; ++id)
        if (ZVUnitClass* c = ZVGetUnitClass(id)) mUnitClassUpgrades[size_t(id)] = std::make_unique<ZVUnitClassUpgrade>(*c);
}

// Decides whether a special vision mode alone reveals a unit. Units of the player itself, units
// without an owner and units of owners not at stance 1 are never revealed this way.
bool ZVPlayer::SeesByVisionMode(const RTSUnit& unit) const
{
    if (!HasUnitVisionModes()) return false;
    const RTSPlayer* owner = unit.GetOwner();
    if (owner == nullptr || owner == this || GetStance(owner->GetPlayerNumber()) != 1) return false;
    // This mode shows every unit of such an owner; with any other mode only the buildings show.
    if (HasVisionMode(kEnemyUnitsVision)) return true;
    const auto* simple = dynamic_cast<const ZVUnit*>(&unit);
    return simple != nullptr && simple->GetClass() != nullptr && simple->GetClass()->IsBuilding();
}

ZVUnitClassUpgrade* ZVPlayer::GetUnitClassUpgrade(int32_t unitClass) const
{
    if (unitClass < 0 || size_t(unitClass) >= mUnitClassUpgrades.size()) return nullptr;
    return mUnitClassUpgrades[size_t(unitClass)].get();
}

// Applies or undoes one effect on one class's upgraded values, starting from the unchanged base
// class. Some attributes need work on the units on the map as well, which is done before the value
// changes.
long ZVPlayer::ApplyClassAttribute(const ZVEffectRecord& record, int32_t unitClass, bool undo)
{
    ZVUnitClassUpgrade* values = GetUnitClassUpgrade(unitClass);
    const ZVUnitClass* base = ZVGetUnitClass(unitClass);
    // A class without upgraded values is passed over.
    if (values == nullptr || base == nullptr) return 0;
    // The zone attributes reach the player's units too; they are not undone.
    if (!undo) {
        const int32_t code = record.GetInt(ZVEffectField::kAttribute);
        if (code == 45) return ZVTechnologyEffects::AddClassZone(record, GetPlayerNumber(), this, *base, values);
        if (code == 40) return ZVTechnologyEffects::ReplaceClassAreaEffect(record, GetPlayerNumber(), this, *base, values);
    }
    // A movement kind taken away moves the player's units out of where
    // they could no longer stand first.
    if (record.GetInt(ZVEffectField::kAttribute) == 42 && (undo || record.GetFloat(ZVEffectField::kValue) == 0.0f))
        ClearPathfindingBit(unitClass, record.GetInt(ZVEffectField::kPathBit));
    return ZVTechnologyEffects::ApplyClassValue(record, *base, *values, undo);
}

// Takes one movement kind from a class. For the two kinds that let units stand among trees (14) or
// on cliffs (9), the units are moved off first, and the bit is cleared at the end. Other kinds are
// just cleared.
void ZVPlayer::ClearPathfindingBit(int32_t unitClass, int32_t bit)
{
    ZVUnitClassUpgrade* values = GetUnitClassUpgrade(unitClass);
    // Only bits 0 to 16 are accepted. A bit that is already clear ends the call, so
    // ApplyClassAttribute has to call this before ApplyClassValue changes the mask; otherwise no
    // unit would be moved.
    if (values == nullptr || bit < 0 || bit >= 17 || (values->mMovementMask & (1u << bit)) == 0) return;
    const std::function<void(RTSUnit&)>* unstick = bit == 14  ? &gPlayerServices.mUnstickFromTrees
                                                   : bit == 9 ? &gPlayerServices.mUnstickFromCliffs
                                                              : nullptr;
    if (bit == 14 || bit == 9) {
        // Over a copy of the list: moving a unit may reorder the player's units.
        std::vector<RTSUnit*> units;
        for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) units.push_back(unit);
        // The unit classes' own steps unless another is installed.
        ZVUUFUnstickUnitsFromTrees fromTrees;
        ZVUUFUnstickUnitsFromCliffs fromCliffs;
        ZVUUUnitFunctor& own = bit == 14 ? static_cast<ZVUUUnitFunctor&>(fromTrees) : fromCliffs;
        for (RTSUnit* unit : units) {
            // An installed hook gets each unit of the player, of whatever class; the built-in step
            // takes only those that are a ZVComplexUnit.
            if (*unstick) (*unstick)(*unit);
            else if (auto* full = dynamic_cast<ZVComplexUnit*>(unit)) own.Apply(*full);
        }
    }
    values->ClearMovementType(bit);
}

// The parts go in one fixed order, and optional parts are entered only when they hold something,
// so an empty one adds nothing to the sum. The scalar values are gathered in the unsigned v, where
// negative amounts and overflow wrap in a defined way. A new field that affects play belongs here
// too.
void ZVPlayer::GetChecksum(ESChecksum& checksum)
{
    RTSPlayer::GetChecksum(checksum);
    checksum.AddChecksum("ZVPPlayerEventList", mEvents.GetChecksum());
    uint32_t v = static_cast<uint32_t>(mPopulation);
    for (int32_t amount : mResources) v += static_cast<uint32_t>(amount);
    if (mTechTree) mTechTree->AddChecksum(checksum);
    // The chosen formation (nothing while it is as made).
    if (mSelection != nullptr) v += mSelection->GetFormationChecksum();
    // The special vision modes' counts (nothing while none holds).
    for (uint32_t count : mVisionModes) v += count;
    // The values saved from 2.33 on, by name, before the player's own sum.
    ZVArchive added = ZVArchive::Summer(checksum);
    VisitAddedFields(added);
    checksum.AddChecksum("ZVPlayer", v);
    // The classes' direct-unit-class changes (nothing while none is made).
    bool changed = mPopulationBonusA != 0 || mCivUpgradeOffset != 0.0f;
    for (const auto& upgrade : mUnitClassUpgrades) changed = changed || (upgrade != nullptr && !upgrade->mClassChanges.IsEmpty());
    if (changed) {
        ZVArchive sum = ZVArchive::Summer(checksum);
        VisitClassChanges(sum);
    }
    // The improvements waiting for their items (nothing while none waits).
    if (!mImprovementAims.empty()) {
        ZVArchive sum = ZVArchive::Summer(checksum);
        VisitImprovementAims(sum, kzvSaveVersionMajor, kzvSaveVersionMinor);
    }
    // The unit state changes still waiting (nothing while none waits).
    if (!mUnitStateChanges.empty()) {
        ZVArchive sum = ZVArchive::Summer(checksum);
        VisitUnitStateChanges(sum, kzvSaveVersionMajor, kzvSaveVersionMinor);
    }
    // The arrival exceptions (nothing while every listed unit is as a
    // recount takes it).
    if (!GetArrivalExceptions().empty()) {
        ZVArchive sum = ZVArchive::Summer(checksum);
        VisitArrivals(sum);
    }
    // The herds' and towns' saved fields.
    for (const auto& herd : mHerds) {
        ZVArchive sum = ZVArchive::Summer(checksum);
        herd->Save(2, 30, sum);
    }
    for (const auto& town : mTowns) {
        ZVArchive sum = ZVArchive::Summer(checksum);
        town->Save(2, 30, sum);
    }
}

// One step of the player, run in a fixed order. Lists that may shrink are walked from the back, so
// that removing an entry does not shift those still to be visited.
void ZVPlayer::Update()
{
    const float elapsed = gPlayerServices.TickLength();
    DropUnseenSelectedObjects();
    UpdateHerds(gPlayerServices.GameTime());
    // Sea herds learn their path-area group once the path areas exist.
    for (size_t i = mHerds.size(); i-- > 0;)
        if (mHerds[i] != nullptr) mHerds[i]->UpdateSeaOverlay();
    UpdateTowns();
    UpdateAirTrafficControls();
    UpdateResearchQueue(elapsed);
    DropUnmadeImprovementAims();
    mEvents.Update(elapsed);
    UpdateWatchedUnits(elapsed);
    UpdateImprovements(elapsed);
    // Regeneration counts whole milliseconds: the step's rounded length.
    const float whole = std::isfinite(elapsed) && elapsed > 0.0f ? std::floor(elapsed + 0.5f) : 0.0f;
    UpdateRegeneration(whole);
    // Noted before the expired entries go, so the UI also hears of the step in which the last
    // message disappears.
    const bool messages = !mTimedMessages.empty() || !mMessageHistory.empty();
    for (size_t i = mTimedMessages.size(); i-- > 0;) {
        mTimedMessages[i].mRemaining -= elapsed;
        if (mTimedMessages[i].mRemaining <= 0.0f) mTimedMessages.erase(mTimedMessages.begin() + long(i));
    }
    for (size_t i = mMessageHistory.size(); i-- > 0;) {
        mMessageHistory[i].mRemaining -= elapsed;
        // Dropping the back instead of entry i works because AddOnScreenMessage puts each entry at
        // the front with the same 10000 lifetime: the oldest is at the back and runs out first.
        // History entries with differing lifetimes would break this.
        if (mMessageHistory[i].mRemaining <= 0.0f) mMessageHistory.pop_back();
    }
    if (messages) gPlayerServices.PostToUI(1108, 0);
    UpdateGrants(gPlayerServices.GameTime());
}

void ZVPlayer::UpdateTowns()
{
    // A town's update: the roads that waited for the full map analysis.
    for (size_t i = mTowns.size(); i-- > 0;)
        if (mTowns[i] != nullptr) mTowns[i]->RetryPendingRoads();
}

void ZVPlayer::UpdateHerds(uint32_t gameTime)
{
    // A herd's thought may change the list (a herd splits or ends): the
    // index is checked on every pass.
    for (size_t i = mHerds.size(); i-- > 0;) {
        if (i >= mHerds.size()) continue;
        ZVHerd* herd = mHerds[i].get();
        if (herd == nullptr) continue;
        if (herd->GetNextThinkTime() <= gameTime && herd->GetRoams()) herd->Think(gameTime);
        if (herd->GetState() != kzvHerdStateLeavingMap) continue;
        // A copy of the list, since taking an animal out of the world may change the herd's own.
        const std::vector<ZVComplexUnit*> animals = herd->GetAnimals();
        for (size_t a = animals.size(); a-- > 0;) {
            // The extra reference keeps the unit object alive until RemoveFromWorld has returned.
            animals[a]->Reference();
            animals[a]->RemoveFromWorld(0);
            animals[a]->ReleaseReference();
        }
    }
}

// Heals the player's units of the chosen classes each time the countdown runs out. The amount
// grows with the epoch, and no unit is raised above its maximum.
void ZVPlayer::UpdateRegeneration(float elapsed)
{
    if (mRegenerationEnabled != 1) return;
    // Time beyond zero is not carried over: with 30 left and a step of 50 the healing happens once
    // and the countdown restarts at its full length.
    const float left = mRegenerationCountdown - elapsed;
    if (left > 0.0f) {
        mRegenerationCountdown = left;
        return;
    }
    const int32_t step = gPlayerServices.WorldInteger(52, 0);
    // Integer division makes the amount grow in stages. With a step of 4, epoch 9 gives 9 / 4 = 2;
    // a base of 10 and a factor of 1 then heal 10 * 2 + 10 = 30. A step of 0 or a player without a
    // tree gives 0 stages, which leaves the base alone.
    const int32_t epochs = step != 0 && mTechTree ? mTechTree->mCurrentEpoch / step : 0;
    const int32_t base = gPlayerServices.WorldInteger(37, 0);
    const int32_t amount =
        int32_t(float(base) * float(int64_t(gPlayerServices.WorldInteger(51, 0)) * epochs)) + base;
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        auto* simple = dynamic_cast<ZVUnit*>(unit);
        const ZVUnitClass* c = simple != nullptr ? simple->GetClass() : nullptr;
        if (c == nullptr || mRegeneratingClasses < 0 || !gPlayerServices.UnitSetHas(mRegeneratingClasses, c->mId))
            continue;
        const int32_t maximum = simple->GetMaxHitPoints();
        // Units at 0 hit points or less are passed over, so regeneration does not bring back a
        // dying unit.
        if (simple->mHitPoints <= 0 || simple->mHitPoints >= maximum) continue;
        // The sum is made in 64 bits so that a large amount cannot overflow before it is cut to
        // the maximum.
        simple->SetHitPoints(int32_t(std::min<int64_t>(int64_t(simple->mHitPoints) + amount, maximum)), true);
    }
    mRegenerationCountdown = float(gPlayerServices.WorldInteger(37, 1));
}

// Shuffles in place by swapping each entry with a drawn one at or before it. Without a draw
// function every entry swaps with itself and the order stays as it was.
void ZVShuffle(std::vector<int32_t>& ids, const std::function<int32_t(int32_t, int32_t)>& draw)
{
    for (size_t i = 1; i < ids.size(); ++i) {
        const int32_t j = draw ? draw(0, int32_t(i)) : int32_t(i);
        // A draw outside 0 to i is ignored, which keeps the swap inside the part already visited.
        if (j >= 0 && size_t(j) <= i) std::swap(ids[i], ids[size_t(j)]);
    }
}

// Enters the message in the history in any case, and on the timed list only when its duration is
// above 0. Newest entries go to the front, an order Update relies on when it trims the history.
void ZVPlayer::AddOnScreenMessage(const UWideString& text, int32_t value, float duration)
{
    if (duration > 0.0f) mTimedMessages.push_front({text, value, duration});
    mMessageHistory.push_front({text, value, 10000.0f});
}

// Tells the players that this player has used a power, but only when the power's node carries the
// announce flag. The message carries the user's player number as its value.
void ZVPlayer::AnnounceSpentCharge(int32_t nodeId, float duration, bool aimed, int32_t tileX, int32_t tileY) const
{
    // The node flag that has a power's use told, and the located event's kind.
    constexpr int kAnnounceFlag = 7;
    constexpr int32_t kCastEventType = 19;
    const ZVTechTreeNode* node = mTechTree != nullptr ? mTechTree->GetNode(nodeId) : nullptr;
    if (node == nullptr || node->mData == nullptr || !node->Data().HasFlag(kAnnounceFlag)) return;
    const UWideString name = ZVPlayerText(node->Data().mNameTextID);
    const auto number = int32_t(GetPlayerNumber());
    // Player 0 is skipped, while the player who used the power gets the message like the rest. An
    // aimed power also leaves a located event at the target tile.
    for (uint32_t i = 1; i < gWorld.GetPlayerCount(); ++i) {
        auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(i));
        if (player == nullptr) continue;
        player->AddOnScreenMessage(name, number, duration);
        if (aimed) player->mEvents.AddLocatedEventByTextID(ZVTilePosition{tileX, tileY}, kCastEventType, -1, true, 0);
    }
}

// Only a computer player passes the change on, and only when a handler is installed.
void ZVPlayer::NotifyStanceChange(const ZVPlayer& other, int32_t stance)
{
    if (IsHuman() || !gPlayerServices.mStanceChanged) return;
    gPlayerServices.mStanceChanged(GetPlayerNumber(), other.GetPlayerNumber(), stance);
}

// Tally 0 counts tribute sent and tally 1 tribute received. Resources 2 to 6 fill columns 0 to 4,
// so resource 4 goes to column 2; other tallies or resources are ignored.
void ZVPlayer::AddToTally(uint32_t tally, int32_t resource, uint32_t amount)
{
    if (tally > 1 || resource < 2 || resource > 6) return;
    mMatchTable[tally][size_t(resource - 2)] += amount;
    mStatistics.IncreaseStatistic(tally == 0 ? kzvStatTributeSent : kzvStatTributeReceived, amount);
}

void ZVPlayer::ShiftTimers(uint32_t milliseconds)
{
    // A time of -1 means that no grant is due. Shifting it would turn that mark into a real time
    // and start the grants.
    if (mNextGrantTime != -1) mNextGrantTime = int32_t(uint32_t(mNextGrantTime) + milliseconds);
}

// Hands out the grant technologies on a timer. A time of 0 marks the first round, which gives
// everything at once; later rounds give one item per period from a shuffled list that is refilled
// when it runs empty.
void ZVPlayer::UpdateGrants(uint32_t gameTime)
{
    if (mNextGrantTime == -1 || gameTime < uint32_t(mNextGrantTime)) return;
    if (mPendingGrants.empty()) {
        mPendingGrants = mGrantTechnologies;
        ZVShuffle(mPendingGrants, gPlayerServices.mRandomBetween);
    }
    // Nothing to grant, or no building to time the next grant: the grants stop.
    if (mPendingGrants.empty() || mGrantPeriod == 0) {
        mNextGrantTime = -1;
        return;
    }
    // Later rounds take the item at the back, so each listed technology comes once before the list
    // is shuffled anew.
    if (mNextGrantTime != 0) {
        AddCountedItem(mPendingGrants.back());
        mPendingGrants.pop_back();
    } else {
        // The first round leaves the pending list filled. With three grants, all three come now,
        // and then the same three again, one per period.
        for (int32_t id : mPendingGrants) AddCountedItem(id);
    }
    // Counted from the current game time and not from the time that was due, so a late step delays
    // what follows. A round at 5000 with a period of 60000 sets the next one to 65000.
    mNextGrantTime = static_cast<int32_t>(gameTime + mGrantPeriod);
}

bool ZVPlayer::HoldsPowerKind(int32_t kind) const
{
    for (int32_t held : mActivePowerKinds)
        if (held == kind) return true;
    return false;
}

// Finds the class that the player's civilisation uses for a define, or 0 when it has none. A
// player without a tree is looked up as civilisation 0.
int32_t ZVPlayer::GetOwnCivSpecificUnitClassID(uint32_t define) const
{
    const int32_t c = mTechTree ? mTechTree->mCivilisation : 0;
    int32_t unitSet = 0, fixedClass = -1;
    if (!gPlayerServices.CivDefine(define, c, unitSet, fixedClass)) return 0;
    if (unitSet <= 0) return fixedClass > 0 ? fixedClass : 0;
    // When the define names a set, the first member whose technology can be researched now wins,
    // so the answer can change during the match and should not be stored.
    for (int32_t candidate : gPlayerServices.UnitSetMembers(unitSet)) {
        const ZVUnitClass* unitClass = ZVGetUnitClass(candidate);
        const int32_t tech = unitClass != nullptr ? unitClass->mTechNodeId : kzvNoTechnology;
        const ZVTechTreeNode* node = mTechTree ? mTechTree->GetNode(tech) : nullptr;
        if (node != nullptr && node->CanResearch()) return candidate;
    }
    return 0;
}

// Falls back on a fixed class when the civilisation has none of its own. The result can still be
// 0: for some defines in the table and for those from 29 on.
int32_t ZVPlayer::GetCivSpecificUnitClassID(uint32_t define) const
{
    static const int32_t defaults[29] = {32, 0,   827, 41,  35, 43, 34,   64, 63, 68, 39, 36, 66, 928, 965,
                                         126, 463, 0,  830, 874, 62, 1597, 0, 0,  0,  0,  0,  0,  37};
    if (const int32_t own = GetOwnCivSpecificUnitClassID(define)) return own;
    return define < 29 ? defaults[define] : 0;
}

// Answers 0 when the class belongs to no define, and the class itself when it does but the
// civilisation has no class for it. Callers can therefore tell the two cases apart.
int32_t ZVPlayer::GetCivSpecificSubstitute(int32_t classId) const
{
    std::set<int32_t> defines;
    ZVFindCivSpecificUnitDefines(classId, defines, 0, true);
    if (defines.empty() || *defines.begin() < 0) return 0;
    const int32_t own = GetOwnCivSpecificUnitClassID(uint32_t(*defines.begin()));
    return own != 0 ? own : classId;
}

// Appends to the list without clearing it, and answers whether this call added anything.
bool ZVPlayer::FindCivSpecificUnitDefines(uint32_t unitClass, std::vector<uint32_t>& defines, bool firstOnly)
{
    if (unitClass > uint32_t(kzvMaxUnitClassId)) return false;
    std::set<int32_t> found;
    ZVFindCivSpecificUnitDefines(int32_t(unitClass), found, 0, firstOnly);
    const size_t before = defines.size();
    // The search runs from the last define to the first.
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        if (*it >= 0) defines.push_back(uint32_t(*it));
    return defines.size() > before;
}

// With a base of 100 and bonuses A of 20 and B of 10 the limit is 130, and ability 52 makes it 2 *
// 130 - 1 = 259. A civilisation that houses its people, with a capacity of 60, gets the smaller of
// 259 and 60 + 10, so 70. With ignoreCap it gets 259.
int32_t ZVPlayer::GetPopulationLimit(bool ignoreCap) const
{
    int32_t limit = mPopulationBonusA + mBasePopulationLimit + mValues.mPopulationBonusB;
    if (mAbilityFlags.Test(52)) limit = 2 * limit - 1;
    // A civilisation that houses its people lives within its houses' room.
    if (!ignoreCap && mTechTree != nullptr &&
        ZVTessalineCivilizationTable::HasFlag(size_t(std::max(0, mTechTree->mCivilisation))))
        limit = std::min<int64_t>(limit, int64_t(mPopulationCapacity) + mValues.mPopulationBonusB);
    return limit;
}

// Answers in two ways: a node that can be researched now is tested against uniqueness, population,
// limits and cost; one that cannot may still pass when the research queue will supply what it
// lacks. The reason and the missing value are written only when the caller gives room for them,
// and some refusals set no reason.
bool ZVPlayer::CanUseTechNode(int32_t id, int32_t producerClass, int32_t count, bool checkCost, int32_t limitMode,
                              bool, bool checkPopulation, int32_t* reason, int32_t* missing)
{
    if (missing != nullptr) *missing = 0;
    ZVTechTreeNode* node = mTechTree ? mTechTree->GetNode(id) : nullptr;
    if (node == nullptr) return false;
    const ZVTechTreeNodeData& d = node->Data();
    const bool advance = d.mKind == kzvTechKindAdvance || d.mKind == kzvTechKindCivilisation;
    auto refuse = [&](int32_t text) {
        if (reason != nullptr) *reason = text;
        return false;
    };
    if (node->CanResearch()) {
        const ZVUnitClass* made = d.HasFlag(0) ? ZVGetUnitClass(d.mUnitClass) : nullptr;
        if (made != nullptr && d.mKind == kzvTechKindUnique) {
            ZVUnitList existing;
            if (ZVUUFindPlayerUnitsOfClass(made->mId, *this, existing, false, true) > 0) {
                if (missing != nullptr) *missing = 0;
                return refuse(kzvTextUniqueBuildingExists);
            }
        }
        // The cost is the player's upgraded value of the class.
        if (d.HasFlag(0) && checkPopulation && !HasPopulationRoomFor(d.mUnitClass)) {
            if (missing != nullptr) *missing = 8;
            return refuse(kzvTextPopulationCap);
        }
        // The special units (role 27): what exists and what is being made,
        // as the limit mode counts them, stays below the limit.
        if (made != nullptr && made->mCategory == 27 && limitMode != 0) {
            // Mode 0 skips this test, modes 1 and 2 each leave one of the two counts out, and 3,
            // which QueueResearch passes, includes both.
            const int32_t counted = GetHeroCount(limitMode != 1, limitMode != 2);
            if (counted >= mTechNodeMode) return refuse(kzvTextSpecialUnitLimit);
        }
        // The class of define 4 stands once, except for civilisation 3; the
        // refusal gives no reason.
        if (made != nullptr && mTechTree->mCivilisation != kSingleInstanceFreeCivilisation &&
            made->mId == GetCivSpecificUnitClassID(kSingleInstanceDefine)) {
            ZVUnitList existing;
            if (ZVUUFindPlayerUnitsOfClass(made->mId, *this, existing, false, true) > 0) {
                if (missing != nullptr) *missing = 0;
                return false;
            }
        }
        if (checkCost && !CheckCost(node, producerClass, count, 1.0f, missing))
            return refuse(d.HasFlag(0) ? kzvTextCannotAfford : kzvTextCannotAffordResearch);
        return true;
    }
    // From here on the node lacks prerequisites. Only a node that is content with either of its
    // first two prerequisites can be queued ahead of them.
    if (node->IsAvailable() || d.mAnyOfFirstTwo != 1) return false;
    if (advance && mTechTree->mCurrentEpoch >= mTechTree->mEndEpoch) return false;
    if (node->mResearched || node->mAvailable) return false;
    bool result = false;
    if (!advance) {
        for (const ZVPResearchNode& entry : mResearchQueue)
            if (entry.mTechID == d.mPrerequisites[0] || entry.mTechID == d.mPrerequisites[1]) result = true;
    } else {
        const int32_t next = mTechTree->mCurrentEpoch + 1;
        // An epoch advance needs all five bits of the mask, 0x1F. The bits already earned for the
        // next epoch are joined with those that the queued nodes will bring: 0x13 earned and a
        // queued node with 0x0C make 0x1F, so the advance may be queued behind it.
        int32_t bits = next >= 0 && next < kzvttidEpochAll ? mTechTree->mEpochs[next].mAdvanceMask : 0;
        const int32_t c = mTechTree->mCivilisation;
        for (const ZVPResearchNode& entry : mResearchQueue) {
            const ZVTechTreeNode* queued = mTechTree->GetNode(entry.mTechID);
            if (queued != nullptr && queued->Data().HasFlag(1) && c >= 0 && c < 12)
                bits |= queued->Data().mEpochBits[size_t(c)];
        }
        result = bits == 0x1F;
    }
    if (!result) return refuse(kzvTextPrerequisiteNotQueued);
    if (checkCost && !CheckCost(node, producerClass, count, 1.0f, missing)) return refuse(kzvTextCannotAffordResearch);
    return true;
}

// Tests the node, takes the payment and puts the node at the end of the queue. Nothing is charged
// when it answers false.
bool ZVPlayer::QueueResearch(int32_t id)
{
    ZVTechTreeNode* node = mTechTree ? mTechTree->GetNode(id) : nullptr;
    if (!CanUseTechNode(id, 0, 1, true, 3, false, true, nullptr, nullptr) || node == nullptr || node->mMayQueue != 1)
        return false;
    PayForTechnology(node, 0, 1.0f);
    // The duration is fixed now. A later change of the time factor reaches a waiting entry only
    // through the technologies for which UpdateResearchQueue works the times out again.
    mResearchQueue.push_back({float(node->GetResearchTime()) * mValues.mResearchTimeFactor, id});
    // Cleared so that the same node cannot be queued and paid for twice; RemoveResearch sets it
    // again.
    node->SetMayQueue(false);
    const int32_t kind = node->Data().mKind;
    // Once an advance is queued, the civilisation's nodes of the current epoch are closed to the
    // queue.
    if (kind == kzvTechKindAdvance || kind == kzvTechKindCivilisation)
        mTechTree->SetCivNodesMayQueue(mTechTree->mCurrentEpoch, mTechTree->mCivilisation, false);
    return true;
}

// Takes an entry out, refunds it, and goes on with whatever depended on it. If B needs A and both
// are queued, removing A makes B fail CanUseTechNode, and the next pass removes and refunds B.
void ZVPlayer::RemoveResearch(int32_t id)
{
    // Each pass removes one entry, so the walk ends with the queue.
    for (size_t guard = mResearchQueue.size() + 1; guard > 0; --guard) {
        const auto found = std::find_if(mResearchQueue.begin(), mResearchQueue.end(),
                                        [id](const ZVPResearchNode& entry) { return entry.mTechID == id; });
        if (found == mResearchQueue.end()) return;
        ZVTechTreeNode* node = mTechTree ? mTechTree->GetNode(id) : nullptr;
        AddObjectCost(node, 0, 1.0f);
        mResearchQueue.erase(found);
        if (node == nullptr) return;
        // The node may be queued again, unless an advance is still in the queue; the loop below
        // then closes it once more.
        node->SetMayQueue(true);
        for (const ZVPResearchNode& entry : mResearchQueue) {
            const ZVTechTreeNode* other = mTechTree->GetNode(entry.mTechID);
            if (other != nullptr &&
                (other->Data().mKind == kzvTechKindAdvance || other->Data().mKind == kzvTechKindCivilisation))
                node->SetMayQueue(false);
        }
        // The first entry that can no longer be queued goes as well (and what
        // needs it, in the next pass).
        id = 0;
        for (const ZVPResearchNode& entry : mResearchQueue)
            if (!CanUseTechNode(entry.mTechID, 0, 1, true, 3, false, true, nullptr, nullptr)) {
                id = entry.mTechID;
                break;
            }
        // An id of 0 stands for nothing left to remove, which ends the chain.
        if (id == 0) return;
    }
}

// Removal can leave the rest out of order, so the queue is sorted again afterwards.
void ZVPlayer::RemoveResearchAndReorder(int32_t id)
{
    RemoveResearch(id);
    OrderResearchQueue();
}

// True when b lists a among its prerequisites. The order of the arguments matters: a is the one
// that has to come first.
bool ZVPlayer::ResearchRequires(const ZVPResearchNode& a, const ZVPResearchNode& b) const
{
    const ZVTechTreeNode* node = mTechTree ? mTechTree->GetNode(b.mTechID) : nullptr;
    if (node == nullptr) return false;
    const auto& p = node->Data().mPrerequisites;
    return std::find(p.begin(), p.end(), a.mTechID) != p.end();
}

// Moves each entry behind a later one that it requires, and then looks at the same place again.
// For C, B, A, where C needs B and B needs A, the queue becomes B, C, A, then C, A, B, then A, B,
// C after three moves.
void ZVPlayer::OrderResearchQueue()
{
    // A stable move-after sort. Entries that require each other in a cycle
    // would move for ever: the moves are bounded by the square of the length.
    size_t i = 0;
    size_t moves = mResearchQueue.size() * mResearchQueue.size();
    while (i + 1 < mResearchQueue.size()) {
        size_t j = i + 1;
        while (j < mResearchQueue.size() && !ResearchRequires(mResearchQueue[j], mResearchQueue[i])) ++j;
        if (j == mResearchQueue.size() || moves == 0) {
            ++i;
            continue;
        }
        --moves;
        // The rotation puts entry i directly behind entry j and shifts those between forward by
        // one, so they keep their order.
        std::rotate(mResearchQueue.begin() + long(i), mResearchQueue.begin() + long(i) + 1,
                    mResearchQueue.begin() + long(j) + 1);
    }
}

// Counts down the front entry, or all entries when parallel research is on, and completes those
// that have run out. After a removal the index stays, because the next entry has moved into that
// place.
void ZVPlayer::UpdateResearchQueue(float elapsed)
{
    size_t i = 0;
    while (i < mResearchQueue.size()) {
        ZVPResearchNode& entry = mResearchQueue[i];
        entry.mRemaining -= elapsed;
        // Read before the research takes effect, so a technology that switches parallel research
        // on changes the walk from the next update. Without it, time left over from a finished
        // entry is not passed to the next.
        bool stop = mValues.mParallelResearch == 0;
        if (entry.mRemaining <= 0.0f || mQuickCompletion == 1) {
            const int32_t id = entry.mTechID;
            if (mTechTree) mTechTree->ResearchTechnology(id, nullptr);
            const ZVTechTreeNode* done = mTechTree ? mTechTree->GetNode(id) : nullptr;
            // These technologies change prices, and the entries behind were already paid for. Each
            // gets back, per resource, its listed cost less its present cost: listed 200 and now
            // 150 returns 50.
            if (id == 6445 || id == 10254)
                for (size_t k = i + 1; k < mResearchQueue.size(); ++k)
                    if (const ZVTechTreeNode* node = mTechTree->GetNode(mResearchQueue[k].mTechID))
                        for (int32_t r = 2; r <= 6; ++r)
                            AddResource(r, node->Data().mCosts[size_t(r)] - node->GetCost(r, 0, 1.0f));
            // These technologies change research times, so every entry behind the finished one
            // starts again from its newly computed full time.
            if (id == 6447 || id == 9499 || id == 10237)
                for (size_t k = i + 1; k < mResearchQueue.size(); ++k)
                    if (const ZVTechTreeNode* node = mTechTree->GetNode(mResearchQueue[k].mTechID))
                        mResearchQueue[k].mRemaining = float(node->GetResearchTime()) * mValues.mResearchTimeFactor;
            // A civilisation or an advance grants the civilisation's powers
            // again.
            if (done != nullptr && (done->Data().mKind == kzvTechKindCivilisation ||
                                    done->Data().mKind == kzvTechKindAdvance) &&
                done->Data().mCivilisation >= 1 && done->Data().mCivilisation <= 11)
                ApplyCivilizationPowers();
            if (i < mResearchQueue.size()) mResearchQueue.erase(mResearchQueue.begin() + long(i));
            if (mLocal) gPlayerServices.PostToUI(1046, 0);
        } else {
            ++i;
        }
        if (stop) break;
    }
}

// Gives the time done and the total of a queued technology, both rounded to the nearest whole
// number. A total of 30000 with 12000 remaining reports 18000 done. When the technology is not
// queued, it answers false and leaves both values untouched.
bool ZVPlayer::GetResearchTimes(int32_t id, int32_t& done, int32_t& total) const
{
    for (const ZVPResearchNode& entry : mResearchQueue) {
        if (entry.mTechID != id) continue;
        const ZVTechTreeNode* node = mTechTree ? mTechTree->GetNode(id) : nullptr;
        const float t = node ? float(node->GetResearchTime()) * mValues.mResearchTimeFactor : 0.0f;
        total = static_cast<int32_t>(t + 0.5f);
        done = static_cast<int32_t>(t - entry.mRemaining + 0.5f);
        return true;
    }
    return false;
}

// Runs the player's own follow-up to a finished technology; ids below kzvttidEpochAll are the
// epochs. A human player's rate and research time factor go back to 1 with each epoch.
void ZVPlayer::OnTechnologyResearched(int32_t id)
{
    const bool epoch = id >= 0 && id < kzvttidEpochAll;
    if (mHuman && epoch) {
        mValues.mRateE = 1.0f;
        mValues.mResearchTimeFactor = 1.0f;
        if (mTechTree && mTechTree->mCurrentEpoch > mTechTree->mStartEpoch && gPlayerServices.mEpochMusic)
            gPlayerServices.mEpochMusic(GetPlayerNumber());
    }
    // Epochs up to the starting one do not count, so the statistic holds only what was reached in
    // play.
    if (epoch && mTechTree && mTechTree->mStartEpoch < mTechTree->mCurrentEpoch)
        mStatistics.IncreaseStatistic(kzvStatEpoch, 1);
    // The power technology: its event's one effect adds its value, rounded,
    // to the power of every class of the effect's unit set that has power.
    // A loaded tree's replay adds nothing: the saved classes hold it.
    ZVTechTreeNode* node = id == kzvPowerTechnology && mTechTree ? mTechTree->GetNode(id) : nullptr;
    if (node == nullptr || mReplayingLoadedTree) return;
    const int32_t eventId = node->Data().mResearchEvent;
    // The event is used only when it has exactly one effect and both indexes lie within the
    // tables' limits; anything else leaves the classes as they are.
    ZVEvent event;
    ZVEffectRecord effect;
    if (eventId < 0 || eventId >= kzvPowerTechnologyEvents || !gTechTables.GetEvent(size_t(eventId), event) ||
        event.mEffects.size() != 1 || event.mEffects[0] >= kzvPowerTechnologyEffects ||
        !gTechTables.GetEffect(event.mEffects[0], effect))
        return;
    const float value = effect.GetFloat(ZVEffectField::kValue);
    const int32_t set = effect.GetInt(ZVEffectField::kUnitSet);
    if (!std::isfinite(value) || set < 0) return;
    // The set's classes in ascending order (the unit-set manager's, through
    // the services).
    ZVPMAddPowerForEachUnit add(*this, int32_t(std::floor(value + 0.5f)));
    for (int32_t unitClass : gPlayerServices.UnitSetMembers(set))
        if (unitClass >= 0 && !add(uint32_t(unitClass))) break;
}

// Adds the amount only to a class that already has power, so 100 plus 25 gives 125 while 0 stays
// 0. It answers true for unknown classes too, which keeps the caller's loop going through the
// whole set.
bool ZVPMAddPowerForEachUnit::operator()(uint32_t unitClassNumber)
{
    ZVUnitClassUpgrade* upgrade = mPlayer.GetUnitClassUpgrade(int32_t(unitClassNumber));
    if (upgrade != nullptr && upgrade->mMaxMana >= 1) upgrade->mMaxMana += mAmount;
    return true;
}

namespace {

// Two counted items are the same item when their nodes in the template have
// the same kind, and for sub-kinds 41 and 51 the same value.
bool SameItem(int32_t a, int32_t b)
{
    const ZVTechTree* source = ZVGetTechTreeTemplate();
    const ZVTechTreeNode* na = source ? source->GetNode(a) : nullptr;
    const ZVTechTreeNode* nb = source ? source->GetNode(b) : nullptr;
    // Without both template nodes only equal ids count as the same item.
    if (na == nullptr || nb == nullptr) return a == b;
    const ZVTechTreeNodeData& da = na->Data();
    const ZVTechTreeNodeData& db = nb->Data();
    if (da.mSubKind != db.mSubKind) return false;
    if (da.mSubKind == 41) return da.mItemValue == db.mItemValue;
    if (da.mSubKind == 51) return da.mResearchEvent == db.mResearchEvent;
    return true;
}

} // namespace

// The count holds the copies beyond the first: one held item has 0, a second makes it 1. An entry
// with a count of 0 is therefore still held, and DecrementCountedItem removes it only from there.
void ZVPlayer::AddCountedItem(int32_t id)
{
    for (ZVPOneTimeUseTech& item : mCountedItems)
        if (SameItem(item.mTechID, id)) {
            ++item.mCount;
            return;
        }
    mCountedItems.push_back({id, 0});
}

// Adds the charge and, when the purchase was made for a certain unit, uses it on that unit at
// once. During a save or load the charge is only counted.
void ZVPlayer::AddResearchedCountedItem(int32_t id, RTSUnit* researcher)
{
    AddCountedItem(id);
    // The aim the researching building's purchase was made for takes the
    // charge; a charge of any other origin stays held.
    if (researcher == nullptr || gPlayerServices.SaveLoadInProgress()) return;
    const uint32_t makerId = researcher->GetID();
    auto aim = std::find_if(mImprovementAims.begin(), mImprovementAims.end(), [id, makerId](const ZVPImprovementAim& a) {
        return a.mMakerID == makerId && SameItem(a.mItemID, id);
    });
    if (aim == mImprovementAims.end()) return;
    // Copied before the erase, which makes the iterator invalid.
    const ZVPImprovementAim taken = *aim;
    mImprovementAims.erase(aim);
    // The unit is looked up by its id, as it may be gone since the purchase. In that case the aim
    // is dropped and the charge stays with the player.
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        if (unit->GetID() != taken.mUnitID) continue;
        if (auto* full = dynamic_cast<ZVComplexUnit*>(unit)) ZVGiveUnitImprovement(*this, *full, id, taken.mSlot);
        break;
    }
}

void ZVPlayer::AimImprovementWhenHeld(int32_t itemId, uint32_t unitId, int32_t slot, uint32_t makerId)
{
    mImprovementAims.push_back({itemId, unitId, slot, makerId});
}

// Removes one aim per call, the newest that matches, so of several equal purchases the older ones
// keep theirs.
void ZVPlayer::DropImprovementAim(uint32_t makerId, int32_t itemId)
{
    for (size_t i = mImprovementAims.size(); i-- > 0;)
        if (mImprovementAims[i].mMakerID == makerId && mImprovementAims[i].mItemID == itemId) {
            mImprovementAims.erase(mImprovementAims.begin() + std::ptrdiff_t(i));
            return;
        }
}

// Keeps no more aims per maker and item than the maker still has in production. With three aims
// and one item in making, the two newest go.
void ZVPlayer::DropUnmadeImprovementAims()
{
    if (mImprovementAims.empty()) return;
    // Each maker and item once, in the order of their first aims: the
    // newest aims beyond what the maker still makes of the item go.
    std::vector<std::pair<uint32_t, int32_t>> purchases;
    for (const ZVPImprovementAim& aim : mImprovementAims)
        if (std::find(purchases.begin(), purchases.end(), std::make_pair(aim.mMakerID, aim.mItemID)) == purchases.end())
            purchases.emplace_back(aim.mMakerID, aim.mItemID);
    for (const auto& [makerId, item] : purchases) {
        // Stays 0 when the maker is gone, dead or about to be removed, and then all its aims for
        // the item go.
        size_t making = 0;
        for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            if (unit->GetID() != makerId) continue;
            const auto* full = dynamic_cast<const ZVComplexUnit*>(unit);
            if (full != nullptr && full->mHitPoints > 0 && !full->GetIsQueuedForRemoval())
                making = ZVCountItemInMaking(*full, item);
            break;
        }
        auto ofPurchase = [makerId = makerId, item = item](const ZVPImprovementAim& a) {
            return a.mMakerID == makerId && a.mItemID == item;
        };
        size_t aims = size_t(std::count_if(mImprovementAims.begin(), mImprovementAims.end(), ofPurchase));
        for (size_t i = mImprovementAims.size(); i-- > 0 && aims > making;) {
            if (!ofPurchase(mImprovementAims[i])) continue;
            mImprovementAims.erase(mImprovementAims.begin() + std::ptrdiff_t(i));
            --aims;
        }
    }
}

bool ZVPlayer::HasCountedItem(int32_t id) const
{
    return std::any_of(mCountedItems.begin(), mCountedItems.end(),
                       [id](const ZVPOneTimeUseTech& item) { return SameItem(item.mTechID, id); });
}

// Gives up one copy. Added twice, an item has a count of 1: the first call lowers it to 0 and the
// second erases the entry. An item not held is ignored.
void ZVPlayer::DecrementCountedItem(int32_t id)
{
    for (auto it = mCountedItems.begin(); it != mCountedItems.end(); ++it) {
        if (!SameItem(it->mTechID, id)) continue;
        if (it->mCount > 0)
            --it->mCount;
        else
            mCountedItems.erase(it);
        return;
    }
}

// The list is moved out first, so a grant that adds to mPendingPowers does not disturb this walk;
// what it adds waits for the next call. Without a grant handler the listed powers are dropped.
void ZVPlayer::ApplyPendingPowerGrants()
{
    const std::vector<int32_t> powers = std::move(mPendingPowers);
    mPendingPowers.clear();
    for (int32_t power : powers)
        if (gPlayerServices.mGrantPower) gPlayerServices.mGrantPower(GetPlayerNumber(), power);
}

namespace {

// The weight of an improvement kind toward a class's total.
int32_t KindWeight(int32_t kind) { return kind >= 2 && kind <= 7 ? 1 : 2; }

} // namespace

// Counts how often one kind waits for a class, including the one in progress at the front.
int32_t ZVPlayer::CountQueuedImprovements(int32_t unitClass, int32_t kind) const
{
    if (GetUnitClassUpgrade(unitClass) == nullptr) return 0;
    const auto found = mQueuedImprovements.find(unitClass);
    if (found == mQueuedImprovements.end()) return 0;
    return int32_t(std::count(found->second.mKinds.begin(), found->second.mKinds.end(), kind));
}

// The level the class will have once its queue is done, or -1 for a class without upgrades. Prices
// build on it, so each further step queued costs more than the last.
int32_t ZVPlayer::GetImprovementLevel(int32_t unitClass, int32_t kind) const
{
    const ZVUnitClassUpgrade* u = GetUnitClassUpgrade(unitClass);
    if (u == nullptr) return -1;
    return u->mImprovement.GetLevel(kind) + CountQueuedImprovements(unitClass, kind);
}

// The test made when a queued improvement is about to start. Waiting entries and cost are left
// out, because the improvement itself is still in the queue and has been paid for.
bool ZVPlayer::CanImproveIgnoringQueue(int32_t unitClass, int32_t kind) const
{
    const ZVUnitClass* c = ZVGetUnitClass(unitClass);
    const ZVUnitClassUpgrade* u = GetUnitClassUpgrade(unitClass);
    if (c == nullptr || u == nullptr || !c->mUpgradeTable || kind < 0 || kind >= kzvImprovementCategories) return false;
    if (mTechTree == nullptr || mTechTree->GetNode(c->mTechNodeId) == nullptr) return false;
    if (kind == 12 || c->mUpgradeTable->mPairs[size_t(kind)].mAddend <= 0.0f) return false;
    if (!ZVUnitClassImprovement::AppliesToClass(*c, kind)) return false;
    if (u->mImprovement.GetPoints() + KindWeight(kind) > gPlayerServices.WorldInteger(47, 0)) return false;
    // The level may equal the table's value, so the last improvement allowed takes it one above.
    return u->mImprovement.GetLevel(kind) <= c->mUpgradeTable->mValue;
}

// The test made before an improvement is queued. Unlike CanImproveIgnoringQueue, it adds the
// weights of everything waiting for the class and checks the price.
bool ZVPlayer::CanImproveUnitClass(int32_t unitClass, int32_t kind, int32_t* reason) const
{
    const ZVUnitClass* c = ZVGetUnitClass(unitClass);
    const ZVUnitClassUpgrade* u = GetUnitClassUpgrade(unitClass);
    if (c == nullptr || u == nullptr || !c->mUpgradeTable || kind < 0 || kind >= kzvImprovementCategories) return false;
    const ZVTechTreeNode* node = mTechTree ? mTechTree->GetNode(c->mTechNodeId) : nullptr;
    if (node == nullptr) return false;
    if (kind == 12 || c->mUpgradeTable->mPairs[size_t(kind)].mAddend <= 0.0f) return false;
    if (!ZVUnitClassImprovement::AppliesToClass(*c, kind)) return false;
    // With a limit of 10, 7 points spent and kinds 3 and 9 waiting, the total is 7 + 1 + 2 = 10,
    // so no further improvement fits.
    int32_t total = u->mImprovement.GetPoints();
    const auto found = mQueuedImprovements.find(unitClass);
    if (found != mQueuedImprovements.end())
        for (int32_t queued : found->second.mKinds) total += KindWeight(queued);
    const int32_t level = GetImprovementLevel(unitClass, kind);
    if (total + KindWeight(kind) > gPlayerServices.WorldInteger(47, 0) || level > c->mUpgradeTable->mValue) {
        if (reason != nullptr) *reason = 10060;
        return false;
    }
    const float factor = c->mUpgradeTable->mPairs[size_t(kind)].mFactor * float(level);
    if (!CanAfford(node, 0, factor, 1, nullptr)) {
        if (reason != nullptr) *reason = kzvTextCannotAfford;
        return false;
    }
    return true;
}

// The check has shown that the tree, its node and the upgrade table exist, so they are used below
// without another test.
bool ZVPlayer::QueueImprovement(int32_t unitClass, int32_t kind, bool atFront, bool alreadyPaid)
{
    const ZVUnitClass* c = ZVGetUnitClass(unitClass);
    if (c == nullptr || !CanImproveUnitClass(unitClass, kind, nullptr)) return false;
    // The payment comes before the entry is added: GetImprovementLevel counts the queue, and
    // afterwards it would give a price one level too high.
    if (!alreadyPaid)
        PayForImprovement(mTechTree->GetNode(c->mTechNodeId),
                          c->mUpgradeTable->mPairs[size_t(kind)].mFactor * float(GetImprovementLevel(unitClass, kind)));
    auto& kinds = mQueuedImprovements[unitClass].mKinds;
    if (atFront)
        kinds.insert(kinds.begin(), kind);
    else
        kinds.push_back(kind);
    return true;
}

// Withdraws the first waiting entry of a kind and refunds it. With notTheFirst the entry at the
// front, the one in progress, is left alone.
void ZVPlayer::RemoveQueuedImprovement(int32_t unitClass, int32_t kind, bool notTheFirst)
{
    const auto found = mQueuedImprovements.find(unitClass);
    if (found == mQueuedImprovements.end()) return;
    auto& kinds = found->second.mKinds;
    if (notTheFirst && kinds.size() < 2) return;
    const auto at = std::find(kinds.begin() + (notTheFirst ? 1 : 0), kinds.end(), kind);
    if (at == kinds.end()) return;
    if (at == kinds.begin() && found == mQueuedImprovements.begin()) found->second.mCountdown = 0.0f;
    kinds.erase(at);
    // The refund at the level the payment was made at.
    if (const ZVUnitClass* c = ZVGetUnitClass(unitClass); c != nullptr && c->mUpgradeTable && mTechTree)
        AddImprovementCost(mTechTree->GetNode(c->mTechNodeId),
                           c->mUpgradeTable->mPairs[size_t(kind)].mFactor * float(GetImprovementLevel(unitClass, kind)),
                           1.0f);
    if (kinds.empty()) mQueuedImprovements.erase(found);
}

// Sets the countdown for the front entry of a class. True tells the caller to erase the class's
// record, as nothing in it can be started; the method does not erase it, because the caller holds
// an iterator to it.
bool ZVPlayer::StartNextImprovement(int32_t unitClass)
{
    const auto found = mQueuedImprovements.find(unitClass);
    if (found == mQueuedImprovements.end()) return false;
    const ZVUnitClassUpgrade* u = GetUnitClassUpgrade(unitClass);
    if (ZVGetUnitClass(unitClass) == nullptr || u == nullptr || found->second.mKinds.empty()) return true;
    const int32_t kind = found->second.mKinds.front();
    // A blocked improvement stays queued with its countdown at 0, so UpdateImprovements tries it
    // again at every step.
    if (!CanImproveIgnoringQueue(unitClass, kind)) return false;
    float time = 1.0f;
    if (mQuickCompletion != 1) {
        // Each kind has its own world value at 57 + kind, with one time for the step from level 1
        // and another for all later steps.
        const int which = u->mImprovement.GetLevel(kind) == 1 ? 0 : 1;
        time = float(gPlayerServices.WorldInteger(size_t(57 + kind), which));
    }
    // A time of 0 would read as not started for ever.
    found->second.mCountdown = time >= 1.0f ? time : 1.0f;
    if (mLocal) gPlayerServices.PostToUI(1046, 0);
    return false;
}

// Every class works on its own front entry, so classes advance side by side while the entries of
// one class run one after another. A countdown of 0 means not started.
void ZVPlayer::UpdateImprovements(float elapsed)
{
    for (auto it = mQueuedImprovements.begin(); it != mQueuedImprovements.end();) {
        const int32_t unitClass = it->first;
        QueuedImprovements& entry = it->second;
        if (entry.mCountdown == 0.0f) {
            it = StartNextImprovement(unitClass) ? mQueuedImprovements.erase(it) : std::next(it);
            continue;
        }
        entry.mCountdown -= elapsed;
        // Quick completion also shortens work already under way, so it ends within a step or so.
        if (mQuickCompletion && entry.mCountdown > 1.0f) entry.mCountdown = 1.0f;
        if (entry.mCountdown > 0.0f) {
            ++it;
            continue;
        }
        const int32_t kind = entry.mKinds.empty() ? -1 : entry.mKinds.front();
        // Applied while the entry is still at the front; it is removed afterwards and the next one
        // starts with its full time, without the time by which this one overran.
        if (kind >= 0) ApplyUnitClassImprovement(unitClass, kind, false);
        if (!entry.mKinds.empty()) entry.mKinds.erase(entry.mKinds.begin());
        entry.mCountdown = 0.0f;
        it = StartNextImprovement(unitClass) ? mQueuedImprovements.erase(it) : std::next(it);
    }
}

// Moves the level by one step up or down and has the class's upgraded values changed with it. It
// charges nothing and does not look at limits, which the callers' checks cover.
void ZVPlayer::ApplyUnitClassImprovement(int32_t unitClass, int32_t kind, bool decrease)
{
    const ZVUnitClass* c = ZVGetUnitClass(unitClass);
    ZVUnitClassUpgrade* u = GetUnitClassUpgrade(unitClass);
    if (c == nullptr || u == nullptr) return;
    u->mImprovement.ChangeLevel(*c, *u, kind, decrease ? -1 : 1);
}
