/*
 * Runs the fighting side of a computer player by joining a pool of free units, attack groups,
 * defence and messages, none of which hold pointers to each other here: they meet through
 * callbacks that the manager installs. Update lets the attack groups act first, then fires due
 * casts, then runs the personnel and the defence when their own timers are due. The manager's own
 * state sits in one record, and a single visitor serves saving, loading, checksum and dump, so its
 * field order is binding. After a load the parts and the record are handed over first, and
 * RepairAfterLoad then turns saved unit ids back into counted pointers.
 */
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"

#include <cmath>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVAIFunctionObjects.h"
#include "halvenmoor/ai/strategy/ZVCPDefenseCommander.h"
#include "halvenmoor/ai/strategy/ZVCPPlayerInteractionManager.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVCPUnitSelector.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "corvane/graphics/GE3DPoint.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/pathing/ZVInfluenceTable.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSWorld.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// PassesStructureAttackCheck compares the goal's type with this value before it tries the cast to
// ZVUGAttackUnit.
constexpr int32_t kGoalAttackUnit = 2;

} // namespace

// Runs the caller's visitor over a summing archive and prints an entry for each field summed.
// Because the record passes the same visitor it is saved with, a field added there appears in the
// dump without further work. A null file prints nothing.
void ZVCPDumpFields(std::FILE* out, const std::function<void(ZVArchive&)>& visit)
{
    if (out == nullptr) return;
    ESChecksum fields(true);
    ZVArchive summer = ZVArchive::Summer(fields);
    visit(summer);
    for (const ESChecksumEntry& e : fields.GetEntries())
        std::fprintf(out, "OUT OF SYNCH DUMP: %s: %lu\n", static_cast<const char*>(e.GetDescription()), e.GetChecksum());
}

// ---- the record ----

namespace {

// The tasks from the last to the first; reading fills the same indices.
void VisitTasks(ZVArchive& a, const char* name, std::vector<ZVCPAGTask>& tasks)
{
    // When writing, the count is the list's size; when reading, Count replaces it, and the list is
    // then resized to match before any task is visited. A refused count leaves the list as it was.
    uint32_t count = uint32_t(tasks.size());
    if (!a.Count(name, count, kzvcpMaxTasks, 37)) return;
    if (a.IsReading()) tasks.assign(count, ZVCPAGTask{});
    // The test decrements after comparing, so an unsigned index can reach 0 without wrapping:
    // three tasks are visited as 2, 1, 0, and an empty list is skipped. Writing and reading must
    // keep the same direction, or tasks would swap places on load.
    for (std::size_t i = tasks.size(); i-- > 0 && !a.Failed();) tasks[i].Visit(a);
}

} // namespace

// Reads, writes or sums depending on the archive, so the order of the calls is the layout of the
// saved data. Only containers need separate reading branches, since they must be built first. A
// refused count returns at once and leaves the later fields untouched; a caller should check the
// archive for failure before using the record.
void ZVCPCombatRecord::Visit(ZVArchive& a)
{
    a.U32("mNextGroupID", mNextGroupID);
    a.U32("mNextSubGroupID", mNextSubGroupID);
    a.Bool("mAttackNow", mAttackNow);
    a.U8("mReservedByte", mReservedByte);
    VisitTasks(a, "mDefendTasks-Size", mDefendTasks);
    VisitTasks(a, "mAttackTasks-Size", mAttackTasks);
    a.Bool("mWonderThreat", mWonderThreat);
    uint32_t count = uint32_t(mWonderReattackTimes.size());
    // The last argument is the size of one entry, here 4 for a single 32-bit time; the threat
    // cells and the casts below pass 12 for three 32-bit fields. Change it together with the
    // fields.
    if (!a.Count("mWonderReattackTimes-Size", count, kzvcpMaxWonderTimes, 4)) return;
    if (a.IsReading()) mWonderReattackTimes.assign(count, 0u);
    for (uint32_t& t : mWonderReattackTimes) a.U32("mWonderReattackTimes", t);

    count = uint32_t(mThreatCounts.size());
    if (!a.Count("mThreatCounts-Size", count, kzvcpMaxThreatEntries, 12)) return;
    if (a.IsReading()) {
        mThreatCounts.clear();
        for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
            int32_t x = 0, y = 0, n = 0;
            a.I32("mThreatCounts.x", x);
            a.I32("mThreatCounts.y", y);
            a.I32("mThreatCounts.mCount", n);
            // Saved in the map's order: a cell out of order or repeated is
            // malformed.
            const U2DPoint<long> cell(x, y);
            if (a.Failed()) break;
            // Only a strictly greater cell is accepted, so the same cell twice fails as well as a
            // smaller one. The order also makes the hint at the end of the map right. After a
            // failure the loop condition stops the reading.
            if (!mThreatCounts.empty() && !(mThreatCounts.rbegin()->first < cell)) a.Fail();
            mThreatCounts.emplace_hint(mThreatCounts.end(), cell, n);
        }
    } else {
        for (auto& [cell, n] : mThreatCounts) {
            // Map keys are const and hold longs, while the archive takes 32-bit references, so the
            // coordinates pass through local copies.
            int32_t x = int32_t(cell.x), y = int32_t(cell.y);
            a.I32("mThreatCounts.x", x);
            a.I32("mThreatCounts.y", y);
            a.I32("mThreatCounts.mCount", n);
        }
    }
    a.U32("mNextMissileBaseTime", mNextMissileBaseTime);

    count = uint32_t(mPendingCasts.size());
    if (!a.Count("mPendingCasts-Size", count, kzvcpMaxPendingCasts, 12)) return;
    if (a.IsReading()) mPendingCasts.assign(count, ZVCPPendingCast{});
    for (ZVCPPendingCast& cast : mPendingCasts) {
        a.U32("mPendingCasts.mDueTime", cast.mDueTime);
        // An installed unit supplies its current id; an entry still waiting for RepairAfterLoad
        // supplies the id it was loaded with. The record can therefore be saved or summed in
        // either state. Reading stores just the id and leaves the pointer for the repair.
        uint32_t id = cast.mUnit != nullptr ? cast.mUnit->GetID() : cast.mUnitID;
        a.U32("mPendingCasts.mUnitID", id);
        if (a.IsReading()) cast.mUnitID = id;
        a.I32("mPendingCasts.mPowerID", cast.mPowerID);
    }

    count = uint32_t(mMessageCooldowns.size());
    if (!a.Count("mMessageCooldowns-Size", count, kzvcpMaxCooldownPlayers, 5)) return;
    // A larger count grows the list; entries beyond the saved ones stay.
    if (a.IsReading() && count > mMessageCooldowns.size()) mMessageCooldowns.resize(count);
    for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
        ZVCPMessageCooldowns& entry = mMessageCooldowns[i];
        uint32_t pairs = uint32_t(entry.mTimes.size());
        if (!a.Count("mMessageCooldowns.mTimes-Size", pairs, kzvcpMaxCooldownKinds, 8)) return;
        if (a.IsReading()) {
            entry.mTimes.clear();
            for (uint32_t k = 0; k < pairs && !a.Failed(); ++k) {
                uint32_t kind = 0, time = 0;
                a.U32("mMessageCooldowns.mKind", kind);
                a.U32("mMessageCooldowns.mTime", time);
                if (a.Failed()) break;
                // Kinds must strictly ascend, as the map writes them: 2, 5, 9 is accepted, while
                // 2, 5, 5 fails at the third pair.
                if (!entry.mTimes.empty() && entry.mTimes.rbegin()->first >= kind) a.Fail();
                entry.mTimes.emplace_hint(entry.mTimes.end(), kind, time);
            }
        } else {
            for (auto& [kind, time] : entry.mTimes) {
                uint32_t k = kind;
                a.U32("mMessageCooldowns.mKind", k);
                a.U32("mMessageCooldowns.mTime", time);
            }
        }
        a.Bool("mMessageCooldowns.mMessagesAllowed", entry.mMessagesAllowed);
    }
    a.U32("mNextReservedTimerTime", mNextReservedTimerTime);
}

// ---- the manager ----

ZVCPCombatManager::ZVCPCombatManager(ZVComputerPlayer& player)
    : mPlayer(player),
      mPersonnel(std::make_unique<ZVCPPersonnel>(player)),
      mIntelligence(std::make_unique<ZVCPIntelligence>(&player)),
      mAttackCommander(std::make_unique<ZVCPAttackCommander>(player)),
      mUnitSelector(std::make_unique<ZVCPUnitSelector>(player)),
      mDefenseCommander(std::make_unique<ZVCPDefenseCommander>(player)),
      mInteraction(std::make_unique<ZVCPPlayerInteractionManager>(player, kzvcpCooldownPlayers))
{
    // The wiring comes after the initialiser list because it takes the peers of parts that must
    // already exist.
    WirePersonnelAndCommander();
    WireAttackCommander();
    ZVCPInteractionPeers& voice = mInteraction->GetPeers();
    // The line is shown on the machine of its recipient only (display): the
    // player's own local flag, as the other chat lines of players use it.
    voice.mIsLocalPlayer = [](const ZVPlayer& p) { return p.IsLocalPlayer(); };
    voice.mShowChatLine = [](const ZVComputerPlayer& owner, const UWideString& line, uint32_t duration) {
        ZVPostChatLine(owner.GetName() + UWideString(": ") + line, duration);
    };
    // An active computer player answers its ally's alarm.
    voice.mOnAllyAlert = [](ZVPlayer& ally, ZVPlayer& about, uint32_t kind, const U2DPoint<long>& at) {
        // The ally's own manager answers, with new groups allowed, a chat reply to the player the
        // alarm is about, and land, air and sea units all permitted. The alarm kind is passed on
        // as the mode, so kind 1 leads to no response.
        ZVComputerPlayer* cp = ally.GetComputerPlayer();
        if (cp == nullptr || !cp->IsActive() || cp->IsDefeated()) return;
        cp->GetCombatManager().RespondToThreat(&about, at, int32_t(kind), true, true, true, true, true);
    };
}

void ZVCPCombatManager::SendChat(uint32_t player, uint32_t stringID, uint32_t duration)
{
    // An installed callback replaces the built-in path entirely. Otherwise the index is turned
    // into a player, and one beyond the player count, or one that is no ZVPlayer, becomes a null
    // recipient.
    if (mPeers.mSendChat) {
        mPeers.mSendChat(player, stringID, duration);
        return;
    }
    auto* recipient = player < gWorld.GetPlayerCount() ? dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(player)) : nullptr;
    mInteraction->SendChatMessage(recipient, stringID, duration);
}

// The callbacks capture the manager and look up mPersonnel or mAttackCommander at each call, not
// the objects present now. That is why they go on working after TakeLoadedPersonnel has put
// another personnel in place.
void ZVCPCombatManager::WirePersonnelAndCommander()
{
    // The commander's sub-groups ask the personnel for units and give them
    // back; the personnel asks the commander where its units are.
    ZVCPAttackCommanderPeers& commander = mAttackCommander->GetPeers();
    commander.mRequestExists = [this](uint32_t id) { return mPersonnel->FindRequest(id) != nullptr; };
    // A request that no longer exists counts as filled to 0, so callers that must tell an empty
    // request from a missing one use mRequestExists.
    commander.mRequestFillFraction = [this](uint32_t id) {
        const ZVCPPersonnelRequest* request = mPersonnel->FindRequest(id);
        return request != nullptr ? request->mFillFraction : 0.0f;
    };
    commander.mRemoveRequest = [this](uint32_t id) { mPersonnel->RemoveRequest(id); };
    commander.mReturnUnit = [this](ZVComplexUnit& unit) { mPersonnel->ReturnUnit(unit); };
    // Empties a request from its end, so entries A, B, C come back as C, B, A. Each unit gets a
    // reference before the request lets go of it, which keeps it alive in between; the receiver
    // owns that reference. Entries without a unit are dropped, and an unknown request gives an
    // empty list.
    commander.mTakeRequestedUnits = [this](uint32_t id) {
        std::vector<ZVComplexUnit*> units;
        ZVCPPersonnelRequest* request = mPersonnel->FindRequest(id);
        while (request != nullptr && !request->mEntries.empty()) {
            if (ZVComplexUnit* unit = request->mEntries.back().mUnit) {
                unit->Reference();
                units.push_back(unit);
            }
            request->ReleaseLastUnit();
        }
        return units;
    };
    ZVCPPersonnelPeers& personnel = mPersonnel->GetPeers();
    personnel.mTakeUnitFromAttackGroups = [this](ZVComplexUnit& unit) { mAttackCommander->RemoveUnit(&unit); };
    personnel.mRemoveFromContinentGroups = [this](ZVComplexUnit& unit) {
        mAttackCommander->RemoveUnitFromGatheringGroups(&unit);
    };
    personnel.mIsInContinentGroup = [this](const ZVComplexUnit& unit) {
        return mAttackCommander->IsInGatheringGroup(&unit);
    };
    personnel.mAddUnitToNearbySubGroup = [this](ZVComplexUnit& unit) {
        return mAttackCommander->OfferUnitToNearbySubGroups(&unit);
    };
    personnel.mTakeUnitIntoContinentGroup = [this](ZVComplexUnit& unit) { return mAttackCommander->AddUnit(&unit); };
    personnel.mIsNewUnit = [this](const ZVComplexUnit& unit) { return mPlayer.IsNewUnit(unit); };
    personnel.mIsInSubGroup = [this](const ZVComplexUnit& unit) {
        return mAttackCommander->FindSubGroupOfUnit(&unit) != nullptr;
    };
}

ZVCPCombatManager::~ZVCPCombatManager()
{
    // The attack commander goes first because its callbacks reach into mPersonnel, which must
    // still stand if groups hand back units while they are destroyed. The personnel is therefore
    // reset last.
    mAttackCommander.reset();
    ReleaseCasts();
    mDefenseCommander.reset();
    mIntelligence.reset();
    mPersonnel.reset();
}

void ZVCPCombatManager::TakeLoadedDefenseCommander(std::unique_ptr<ZVCPDefenseCommander> commander)
{
    if (commander == nullptr) return;
    // The callbacks are copied before the exchange, since the assignment destroys the present
    // commander and its peers with it. A null argument keeps the present commander.
    commander->GetPeers() = mDefenseCommander->GetPeers();
    mDefenseCommander = std::move(commander);
}

void ZVCPCombatManager::TakeLoadedPersonnel(std::unique_ptr<ZVCPPersonnel> personnel)
{
    if (personnel == nullptr) return;
    // The copied callbacks point at this manager, not at the old personnel, so they stay valid
    // once that is destroyed.
    personnel->GetPeers() = mPersonnel->GetPeers();
    mPersonnel = std::move(personnel);
}

void ZVCPCombatManager::ReleaseCasts()
{
    // Only installed units hold a reference.
    for (ZVCPPendingCast& cast : mRecord.mPendingCasts)
        if (cast.mUnit != nullptr) cast.mUnit->ReleaseReference();
    mRecord.mPendingCasts.clear();
}

void ZVCPCombatManager::Update(uint32_t now)
{
    mAttackCommander->Update(now);
    // A cast whose unit died or changed hands is dropped.
    for (std::size_t i = mRecord.mPendingCasts.size(); i-- > 0;) {
        const ZVComplexUnit* unit = mRecord.mPendingCasts[i].mUnit;
        if (unit == nullptr || unit->mHitPoints < 1 || unit->GetOwner() != &mPlayer) RemovePendingCast(i);
    }
    ProcessPendingCasts(now);
    if (now >= mPersonnel->GetNextUpdateTime()) mPersonnel->Update(now);
    if (now >= mDefenseCommander->mNextUpdateTime) mDefenseCommander->Update(now);
    UpdateAttackDecision(now);
    if (mRecord.mWonderThreat != 0) UpdateWonderThreat(now);
}

// The number of units the population limit leaves for fighting. With a limit of 200 and a citizen
// share of 0.5 it is 100; a wonder threat ignores the citizen share and raises it to about 190.
// The result is cut to a whole number, and a limit below 1 gives 0.
int32_t ZVCPCombatManager::GetResponseUnitCap() const
{
    const int32_t limit = mPlayer.GetPopulationLimit(false);
    if (limit < 1) return 0;
    const float share = mRecord.mWonderThreat != 0 ? 0.95f
                                                   : 1.0f - mPlayer.GetParameters().mCitizenTargetCountPopLimitPercentage;
    return int32_t(float(limit) * share);
}

int32_t ZVCPCombatManager::GetMilitaryShortfall() const
{
    const int32_t limit = mPlayer.GetPopulationLimit(false);
    if (limit < 1) return 0;
    // The counter is a function object that ForEachUnit fills; it wants a non-const player, hence
    // the cast in this const method.
    ZVCPUGatherMilitaryUnitsCount count(const_cast<ZVComputerPlayer*>(&mPlayer), true, true, true);
    mPlayer.GetUnitManager().ForEachUnit(count);
    const float share = mRecord.mWonderThreat != 0 ? 0.95f
                                                   : 1.0f - mPlayer.GetParameters().mCitizenTargetCountPopLimitPercentage;
    const float l = float(limit);
    // With a limit of 200 and a share of 0.5, 50 fighters give (0.5 - 0.25) * 200 = 50 still
    // wanted. With 150 fighters the result is -50, so callers must expect a negative number when
    // the army is over its share.
    return int32_t(std::ceil((share - float(count.GetTotal()) / l) * l));
}

// Decides by a fixed list of class kinds, unlike IsCombatUnitClass, which defers to
// ZVCPIsCombatUnitClass. The two are separate tests, so a new fighting kind has to be considered
// in both. An id without a class is no combat class.
bool ZVCPCombatManager::IsCombatClassId(int32_t classId)
{
    const ZVUnitClass* c = ZVGetUnitClass(classId);
    if (c == nullptr) return false;
    switch (c->mKind) {
    case 3: case 4: case 5: case 7: case 8: case 10: case 13: case 14: case 15: case 16: case 17: case 18:
    case 21: case 23: case 26: case 27: case 28:
        return true;
    default: return false;
    }
}

bool ZVCPCombatManager::IsCombatUnit(const ZVComplexUnit* unit)
{
    return unit != nullptr && unit->GetClass() != nullptr && IsCombatClassId(unit->GetClass()->mId);
}

bool ZVCPCombatManager::IsCombatUnitClass(const ZVUnitClass* c) { return ZVCPIsCombatUnitClass(c); }

// Tells whether a unit could be put to use, not whether it has a goal: its current goal is not
// looked at. It must be alive, have stats and carry no linked child. A unit with no speed still
// counts if it is no building and its class has a movement model.
bool ZVCPCombatManager::IsIdleCombatUnit(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    if (!IsCombatUnitClass(c) || unit.GetStats() == nullptr || unit.mHitPoints < 1) return false;
    if (unit.mLinkedChild.Get() != nullptr) return false;
    if (unit.GetMaxVelocity() > 0.0f) return true;
    return !c->IsBuilding() && c->mHasMovementModel != 0;
}

void ZVCPCombatManager::OnUnitsReplaced(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs)
{
    mAttackCommander->ReplaceUnits(pairs);
    mPersonnel->OnUnitsReplaced(pairs);
}

void ZVCPCombatManager::OnUnitIdle(ZVComplexUnit& unit)
{
    constexpr uint32_t kKeptOutOfPersonnelSet = 423;
    if (!mPlayer.IsActive() || mPlayer.IsNewUnit(unit) || !IsIdleCombatUnit(unit) || unit.GetOwner() != &mPlayer)
        return;
    // A unit the scenario orders is not the personnel's.
    if (unit.mScenarioControlled != 0) return;
    if (unit.GetClass()->IsInUnitSet(kKeptOutOfPersonnelSet)) return;
    mPersonnel->ReturnUnit(unit);
}

void ZVCPCombatManager::ReleaseUnit(ZVComplexUnit& unit)
{
    if (!IsCombatUnitClass(unit.GetClass())) return;
    // The attack groups are asked only when the personnel did not hold the unit.
    if (!mPersonnel->TakeUnit(unit)) mAttackCommander->RemoveUnit(&unit);
}

void ZVCPCombatManager::OnStanceChanged(const ZVPlayer& other, int32_t stance)
{
    if (stance == 0 && mAttackCommander) mAttackCommander->ReleaseTargetPlayer(&other, true);
}

// Answers true unless one of the player's own buildings, above half its hit points, is attacking a
// living target; only then is a random number drawn. Moving the draw ahead of these tests would
// change how many numbers are used up.
bool ZVCPCombatManager::PassesStructureAttackCheck(const ZVComplexUnit& unit) const
{
    const ZVUnitClass* c = unit.GetClass();
    if (unit.GetOwner() != &mPlayer || c == nullptr || !c->IsBuilding()) return true;
    const ZVUnitGoal* goal = unit.GetCurrentGoal();
    if (goal == nullptr || goal->GetType() != kGoalAttackUnit) return true;
    // The comparison is strict: of 100 hit points, a building at 50 passes without a draw, while
    // one at 51 goes on to it.
    if (!(unit.mHitPoints > unit.GetMaxHitPoints() / 2)) return true;
    const ZVComplexUnit* target = dynamic_cast<const ZVUGAttackUnit*>(goal) != nullptr
                                      ? static_cast<const ZVUGAttackUnit*>(goal)->GetTarget()
                                      : nullptr;
    if (target == nullptr || target->mHitPoints < 1) return true;
    const double r = ZVGetComputerPlayerServices().RandomUnit();
    // The difficulty sets the threshold. A draw of 0.5 fails at level 0 and level 1, but passes at
    // every other level; a draw of 0.8 fails only at level 0.
    switch (mPlayer.GetParameters().mDifficultyLevel) {
    case 0: return r >= 0.95;
    case 1: return r >= 0.75;
    default: return r >= 0.15;
    }
}

// Adds up losses by influence cell and calls for a response when a cell has gathered enough.
// Without an influence table, with reports switched off, for a defeated player or for a unit off
// the map, nothing is counted.
void ZVCPCombatManager::ReportCitizenLoss(const ZVComplexUnit& unit, bool queued)
{
    if (gWorld.GetInfluenceTable() == nullptr || mCitizenLossReportsEnabled != 1 || mPlayer.IsDefeated() ||
        unit.GetTileX() == krtsNoTile)
        return;
    const long c = ZVInfluenceTable::kCellSize;
    U2DPoint<long> cell(unit.GetTileX() / c, unit.GetTileY() / c);
    int32_t weight = 1;
    if (queued && unit.GetCurrentGoal() != nullptr) {
        GE3DPoint target;
        unit.GetCurrentGoal()->GetTargetPoint(target);
        const float x = target.GetX(), y = target.GetY();
        // A target at 0, 0 is taken as no target, and the unit's own cell with weight 1 stands.
        // Otherwise the point is rounded to the nearest tile and then divided: were the cell size
        // 8, x = 20.6 would become tile 21 and cell 2.
        if (x > 0.0f || y > 0.0f) {
            cell = U2DPoint<long>(long(std::floor(x + 0.5f)) / c, long(std::floor(y + 0.5f)) / c);
            weight = 5;
        }
    }
    auto found = mRecord.mThreatCounts.find(cell);
    if (found == mRecord.mThreatCounts.end()) {
        // A full table takes no new cells, though those already in it go on counting. The first
        // report of a cell only stores its weight; the threshold is tested from the second on.
        if (mRecord.mThreatCounts.size() < kzvcpMaxThreatEntries) mRecord.mThreatCounts.emplace(cell, weight);
    } else {
        found->second += weight;
        if (found->second > kzvcpThreatResponseCount) {
            // The cell is forgotten before the response starts, so its count begins anew with the
            // next loss. The iterator is not used after this.
            mRecord.mThreatCounts.erase(found);
            RespondToThreat(&mPlayer, U2DPoint<long>(unit.GetTileX(), unit.GetTileY()), 0, false, false, true, true,
                            true);
        }
    }
    // A citizen that is gone may sound the alarm of the shelters near it.
    if (!queued) mDefenseCommander->OnCitizenLost(unit);
}

void ZVCPCombatManager::RespondToThreat(ZVPlayer* player, const U2DPoint<long>& at, int32_t mode, bool allowNew,
                                        bool announce, bool land, bool air, bool sea)
{
    if (player == nullptr || mode == 1) return;
    // Without an enemy there is nobody to respond to.
    const ZVPlayer* enemy = ZVCPIntelligence::PickRandomEnemyPlayer(mPlayer);
    if (enemy == nullptr) return;
    ZVCPAGTask task;
    task.mTargetPlayer = enemy->GetPlayerIndex();
    task.mLocation.mPoint = at;
    task.mCode = 10;
    task.mSubCode = 2;
    task.mFlag = 1;
    // A task the responders take as it is (an invalid one would make them
    // hold where they stand).
    task.mValid = 1;
    const int32_t level = mPlayer.GetParameters().mDifficultyLevel;
    const float factor = level == 0 ? 1.0f : level == 1 ? 0.75f : 0.5f;
    // The difficulty scales the cap, rounded up. From 75 units, level 0 may send 75, level 1 57
    // (56.25) and higher levels 38 (37.5).
    const int32_t cap = int32_t(std::ceil(float(GetResponseUnitCap()) * factor));
    bool moreWanted = true;
    // Without the callback the kind is -1, which is the answer for nobody found, and moreWanted
    // stays true.
    const int32_t kind = mPeers.mChooseResponders ? mPeers.mChooseResponders(task, cap, land, air, sea, moreWanted) : -1;
    const uint32_t number = player->GetPlayerIndex();
    if (kind >= 0) {
        if (announce)
            SendChat(number, kind == 1 || kind == 6 ? kzvcpSeaResponseString
                             : kind == 2 || kind == 5 ? kzvcpAirResponseString
                                                      : kzvcpLandResponseString,
                     15000);
    } else {
        // Here allowNew alone can rule out a new group. When responders were found it does so only
        // through the slider test below, so a call with allowNew false may still lead to a group
        // if more units are wanted.
        moreWanted = moreWanted && allowNew;
        if (announce) SendChat(number, kzvcpNoResponseString, 15000);
    }
    // A computer player's own call at a low slider makes no new group.
    if (moreWanted && !allowNew && player->GetComputerPlayer() != nullptr &&
        player->GetComputerPlayer()->GetParameters().mDifficultySlider < 5)
        moreWanted = false;
    if (moreWanted && mPeers.mCreateAttackGroup) mPeers.mCreateAttackGroup(task, ZVCPCombatStrategy(), 0);
}

// Sends at most one message of a kind to a player per cooldown. Unknown players, and those whose
// messages are not allowed, are passed over without touching the times.
void ZVCPCombatManager::SendMessageWithCooldown(uint32_t player, const U2DPoint<long>& at, uint32_t kind,
                                                bool toAllies, bool humansOnly)
{
    if (player >= mRecord.mMessageCooldowns.size() || gWorld.GetPlayer(player) == nullptr) return;
    ZVCPMessageCooldowns& entry = mRecord.mMessageCooldowns[player];
    if (entry.mMessagesAllowed != 1) return;
    const ZVCPServices& services = ZVGetComputerPlayerServices();
    const uint32_t now = services.GameTime();
    const auto found = entry.mTimes.find(kind);
    // The stored time is the first moment at which the kind may be sent again, so a message
    // exactly at that time goes out.
    if (found != entry.mTimes.end() && now < found->second) return;
    if (mPeers.mSendAlertMessage)
        mPeers.mSendAlertMessage(player, at, kind, toAllies, humansOnly);
    else
        mInteraction->SendAlertMessage(dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(player)), at, kind, toAllies,
                                       humansOnly, nullptr, true);
    if (found == entry.mTimes.end() && entry.mTimes.size() >= kzvcpMaxCooldownKinds) return;
    // The wait is drawn anew for each message: sent at 1000000 with a draw of 300000, the kind is
    // held back until 1300000.
    entry.mTimes[kind] = now + uint32_t(services.RandomBetween(240000, 1080000));
}

void ZVCPCombatManager::AddPendingCast(ZVComplexUnit& unit, int32_t powerID, uint32_t dueTime)
{
    // A cast beyond the limit is dropped before a reference is taken, so nothing needs releasing.
    if (mRecord.mPendingCasts.size() >= kzvcpMaxPendingCasts) return;
    unit.Reference();
    // The entry now owns the reference taken above; ProcessPendingCasts, RemovePendingCast or
    // ReleaseCasts gives it back. The sort that follows is required, because ProcessPendingCasts
    // looks only at the front.
    mRecord.mPendingCasts.push_back({&unit, unit.GetID(), powerID, dueTime});
    // Earliest due first; casts due together keep their order.
    std::stable_sort(mRecord.mPendingCasts.begin(), mRecord.mPendingCasts.end(),
                     [](const ZVCPPendingCast& a, const ZVCPPendingCast& b) { return a.mDueTime < b.mDueTime; });
}

void ZVCPCombatManager::DropCastsOfUnitsOutOfGame()
{
    for (std::size_t i = mRecord.mPendingCasts.size(); i-- > 0;) {
        const ZVComplexUnit* unit = mRecord.mPendingCasts[i].mUnit;
        // Entries without a unit are kept here, unlike in Update, so casts still waiting for
        // RepairAfterLoad survive this pass.
        if (unit != nullptr && !unit->GetIsValid()) RemovePendingCast(i);
    }
}

void ZVCPCombatManager::ProcessPendingCasts(uint32_t now)
{
    while (!mRecord.mPendingCasts.empty() && mRecord.mPendingCasts.front().mDueTime <= now) {
        // The entry is copied and erased before the power is cast, so a callback that adds casts
        // cannot upset the entry in hand. A cast added with a due time not later than now is
        // handled in this same loop.
        ZVCPPendingCast cast = mRecord.mPendingCasts.front();
        mRecord.mPendingCasts.erase(mRecord.mPendingCasts.begin());
        ZVComplexUnit* unit = cast.mUnit;
        if (unit == nullptr) continue;
        // A unit that died or changed hands casts nothing.
        if (unit->mHitPoints > 0 && unit->GetOwner() == &mPlayer && unit->GetTileX() != krtsNoTile && mPeers.mCastPower)
            mPeers.mCastPower(*unit, cast.mPowerID);
        // The reference is held until the cast is over, as the power may be what ends the unit.
        unit->ReleaseReference();
    }
}

void ZVCPCombatManager::RemovePendingCast(std::size_t index)
{
    if (index >= mRecord.mPendingCasts.size()) return;
    ZVComplexUnit* unit = mRecord.mPendingCasts[index].mUnit;
    // The entry goes before its reference does, so the list holds no pointer to a unit that this
    // release may destroy.
    mRecord.mPendingCasts.erase(mRecord.mPendingCasts.begin() + std::ptrdiff_t(index));
    if (unit != nullptr) unit->ReleaseReference();
}

void ZVCPCombatManager::TakeLoadedRecord(ZVCPCombatRecord&& record)
{
    // The old casts must give up their references before the move overwrites them. The new entries
    // get null pointers since they own none yet; their ids wait for RepairAfterLoad.
    ReleaseCasts();
    mRecord = std::move(record);
    for (ZVCPPendingCast& cast : mRecord.mPendingCasts) cast.mUnit = nullptr;
}

long ZVCPCombatManager::RepairAfterLoad()
{
    for (auto* tasks : {&mRecord.mDefendTasks, &mRecord.mAttackTasks})
        for (auto t = tasks->rbegin(); t != tasks->rend(); ++t) t->mLocation.RepairPointers();
    for (std::size_t i = mRecord.mPendingCasts.size(); i-- > 0;) {
        ZVCPPendingCast& cast = mRecord.mPendingCasts[i];
        // An entry that already has its unit is left alone, so a second call takes no second
        // reference.
        if (cast.mUnit != nullptr) continue;
        ZVComplexUnit* unit = dynamic_cast<ZVComplexUnit*>(mPlayer.FindUnit(cast.mUnitID));
        // A cast whose unit is gone or belongs to another player is erased without a release, as
        // no reference was taken for it.
        if (unit == nullptr || unit->GetOwner() != &mPlayer) {
            mRecord.mPendingCasts.erase(mRecord.mPendingCasts.begin() + std::ptrdiff_t(i));
            continue;
        }
        unit->Reference();
        cast.mUnit = unit;
    }
    mPersonnel->RepairAfterLoad(0, 0);
    mAttackCommander->Relink();
    mDefenseCommander->RepairPointers();
    return 0;
}

void ZVCPCombatManager::GetChecksum(ESChecksum& checksum)
{
    // The record is summed first, then personnel, attack groups and defence. WriteOutOfSynchDump
    // follows the same order, which lets its lines be compared with the sums.
    ZVArchive summer = ZVArchive::Summer(checksum);
    mRecord.Visit(summer);
    mPersonnel->GetChecksum(checksum);
    mAttackCommander->GetChecksum(checksum);
    mDefenseCommander->GetChecksum(checksum);
}

void ZVCPCombatManager::WriteOutOfSynchDump(std::FILE* out)
{
    ZVCPDumpFields(out, [this](ZVArchive& a) { mRecord.Visit(a); });
    mPersonnel->WriteOutOfSynchDump(out);
    mAttackCommander->WriteOutOfSynchDump(out);
    mDefenseCommander->WriteOutOfSynchDump(out);
}

void ZVCPCombatManager::ReleaseUnits()
{
    // The groups go first because they can hand units back to the personnel through mReturnUnit.
    // Clearing the personnel last also empties what arrived that way.
    mAttackCommander->DiscardAllGroups();
    ReleaseCasts();
    mPersonnel->Clear();
}
