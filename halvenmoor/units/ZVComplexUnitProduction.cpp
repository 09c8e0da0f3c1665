// The production queue of a unit and its auto-cast list.

#include <algorithm>
#include <cmath>
#include <utility>

#include "corvane/util/URandom.h"
#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVSpecialAbility.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVProduction.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVUnitSet.h"

// Runs what a unit makes, from paid order to finished item, plus what it gives on death and its
// auto-cast list. Ordering charges the owner, stores the amounts taken with the queued entry and
// closes one-time research; starting takes the front entry that can be started, keeps its costs
// for a later refund and hands its id to SetProductionItem. Cancelling opens the node again and
// pays the stored costs back. Node availability and the special-unit count belong to the owner and
// are shared by its units, so each path that takes an item away must undo them once. Optional
// service hooks are tested for null before they are called.
ZVProductionServices& ZVGetProductionServices()
{
    static ZVProductionServices services;
    return services;
}

namespace {

// Slot i of a cost list stands for resource kind 2 + i, so slot 0 is kind 2 and slot 4 is kind 6.
// Ordering and refunding both count on this mapping and must change together.
constexpr size_t kCostCount = 5; // resource kinds 2 to 6

// Gives null for no owner and for an owner that is not a ZVPlayer, so callers test the result
// before using it.
ZVPlayer* AsPlayer(RTSPlayer* owner) { return dynamic_cast<ZVPlayer*>(owner); }

// The loaded class a node makes, or null for a technology.
ZVUnitClass* NodeClass(const ZVTechTreeNode& node)
{
    // The data is tested before it is read, because a node may carry none; callers then treat the
    // null class as a technology.
    return node.mData ? ZVGetUnitClass(node.Data().mUnitClass) : nullptr;
}

int32_t NodeKind(const ZVTechTreeNode& node) { return node.mData ? node.Data().mKind : 0; }

bool MakesUnit(const ZVTechTreeNode& node) { return node.mData && node.Data().HasFlag(0); }

bool IsSpecial(const ZVTechTreeNode& node)
{
    const ZVUnitClass* c = NodeClass(node);
    return c != nullptr && c->mCategory == kzvSpecialUnitCategory;
}

bool GetPower(ZVProductionPower& power)
{
    const ZVProductionServices& s = ZVGetProductionServices();
    return s.mGetPower != nullptr && s.mGetPower(power);
}

bool SetContains(int32_t set, const ZVUnitClass& c)
{
    const ZVProductionServices& s = ZVGetProductionServices();
    // A set hook decides alone, even for a negative set id. Without one, the class's own sets are
    // asked, and the range test keeps a negative id from turning into a huge unsigned one.
    if (s.mUnitSetContains != nullptr) return s.mUnitSetContains(set, c);
    return set >= 0 && c.IsInUnitSet(uint32_t(set));
}

void InvalidateMainGame()
{
    if (auto invalidate = ZVGetProductionServices().mInvalidateMainGame) invalidate();
}

// The time factor of the owner's one special unit: when its special-unit
// list holds exactly one unit, its primary unit, whose class has a
// special ability of kind 20, that ability's factor; else 1.
float SpecialUnitTimeFactor(const ZVPlayer* owner)
{
    if (owner == nullptr || owner->mPowerUnits.size() != 1) return 1.0f;
    const auto* unit = dynamic_cast<const ZVComplexUnit*>(owner->GetPrimaryUnit());
    if (unit == nullptr || unit->GetClass() == nullptr) return 1.0f;
    const ZVSpecialAbility ability(*unit->GetClass());
    return ability.GetKind() == kzvOneSpecialUnitTimeAbility ? ability.GetFactor() : 1.0f;
}

bool IsGrantItem(int32_t id)
{
    return std::find(std::begin(kzvGrantItemIds), std::end(kzvGrantItemIds), id) != std::end(kzvGrantItemIds);
}

// Gives the owner back what an item cost.
void Refund(RTSPlayer* owner, const std::vector<uint32_t>& costs)
{
    ZVPlayer* player = AsPlayer(owner);
    if (player == nullptr) return;
    // Stops at the shorter of the list and the five kinds, so an empty list, as left by a cleared
    // mProductionCosts, pays nothing.
    for (size_t i = 0; i < costs.size() && i < kCostCount; ++i) player->AddResource(int32_t(2 + i), int32_t(costs[i]));
}

// A queued entry of the unit leaves: its node opens again, a special unit
// no longer counts as queued, and an improvement aim the purchase was made
// for goes with it.
void CancelEntry(ZVComplexUnit& unit, ZVTechTreeNode* node)
{
    if (node == nullptr) return;
    node->SetAvailable(true);
    ZVPlayer* player = AsPlayer(unit.GetOwner());
    if (player == nullptr) return;
    if (IsSpecial(*node) && player->mQueuedSpecialUnits > 0) --player->mQueuedSpecialUnits;
    if (node->mData) player->DropImprovementAim(unit.GetID(), node->Data().mID);
}

} // namespace

// Treats ids 1074 and 1451 as one technology in either order, so cancelling 1074 also matches an
// entry queued as 1451.
bool ZVComplexUnit::IsSameTechnology(int32_t a, int32_t b)
{
    if (a == b) return true;
    return (a == 1074 && b == 1451) || (a == 1451 && b == 1074);
}

// Looks the id up in the owner's own tree, so units of one owner share the node and its
// availability. The result may be null and has to be tested.
ZVTechTreeNode* ZVComplexUnit::FindOwnerNode(int32_t nodeId) const
{
    ZVPlayer* player = AsPlayer(GetOwner());
    if (player == nullptr || player->GetTechTree() == nullptr) return nullptr;
    return player->GetTechTree()->GetNode(nodeId);
}

bool ZVComplexUnit::RefundOnDeath()
{
    constexpr int32_t kRefundPower = 46;
    constexpr uint32_t kRefundFlag = 8;
    constexpr uint32_t kRefundStatus = 59;
    ZVPlayer* player = AsPlayer(GetOwner());
    if (mClass == nullptr || player == nullptr || !player->HasAbilityFlag(kRefundFlag)) return false;
    if (mClass->IsBuilding() && mConstructionComplete == 0) return false;
    ZVCivPowerRecord power;
    // A set id of zero or less ends the refund here, before the cast to unsigned below.
    if (!ZVCivPowersManager::GetPower(kRefundPower, power) || power.mUnitSetID <= 0) return false;
    if (!ZVIsUnitInUnitSet(uint32_t(mClass->mId), uint32_t(power.mUnitSetID))) return false;
    const ZVTechTreeNode* node = FindOwnerNode(mClass->mTechNodeId);
    if (node == nullptr) return false;
    // A factor the table holds as no number pays nothing.
    const float factor = std::isfinite(power.mFactor1) ? power.mFactor1 : 0.0f;
    player->AddObjectCost(node, 0, factor);
    // The event is raised and true returned even when the factor came out as 0, so true means that
    // the refund applied, not that resources were gained.
    CreateEvent(kRefundStatus, 0, nullptr, false, true);
    return true;
}

namespace {

// The lock-step generator's next number in [0, 1); 0 without one.
double DrawShare()
{
    // Each call uses up one number of the shared generator. Adding, dropping or reordering calls
    // changes the later results, which must agree between machines in lock-step.
    URandom* random = ZVGetUnitServices().mRandom;
    return random != nullptr ? random->Generate() : 0.0;
}

// A whole number from low to high, both included (low when high is less).
int32_t DrawBetween(int32_t low, int32_t high)
{
    // An empty or single-value range returns without drawing, so it uses up no number.
    if (high <= low) return low;
    // Doubles keep high - low + 1 from overflowing. For 2 to 4 the span is 3: a share of 0.5 gives
    // floor(1.5) = 1 and so 3, while 0.99 gives 2 and so 4. The min below holds the result at high
    // should rounding overshoot.
    const double span = double(high) - double(low) + 1.0;
    const double step = std::floor(DrawShare() * span);
    return int32_t(std::min(double(low) + step, double(high)));
}

} // namespace

ZVUnitClass* ZVComplexUnit::GetDefaultSpawnClass()
{
    constexpr size_t kDefaultSpawnEntry = 95;
    // Without the table entry there is no default class, and SpawnOnDeath then makes nothing for
    // that draw.
    if (!ZVWorldTable::HasEntry(kDefaultSpawnEntry)) return nullptr;
    return ZVGetUnitClass(ZVWorldTable::GetInteger(kDefaultSpawnEntry));
}

int32_t ZVComplexUnit::SpawnOnDeath()
{
    // The spawning powers in the order they are tried, each with the
    // technology flag its owner needs.
    static constexpr std::pair<int32_t, uint32_t> kSpawnPowers[] = {{52, 14}, {75, 37}, {76, 38}, {54, 16}};
    ZVPlayer* player = AsPlayer(GetOwner());
    const ZVUnitClassUpgrade* stats = GetStats();
    if (mClass == nullptr || player == nullptr || stats == nullptr || stats->mDeathSpawnClass == nullptr) return 0;
    ZVCivPowerRecord power;
    bool found = false;
    // The first power whose flag the owner has, whose record exists and whose unit set holds this
    // class wins. A rejected try still overwrites the record, so only the found flag tells that it
    // may be used.
    for (const auto& [id, flag] : kSpawnPowers) {
        if (!player->HasAbilityFlag(flag) || !ZVCivPowersManager::GetPower(id, power)) continue;
        if (power.mUnitSetID > 0 && mClass->IsInUnitSet(uint32_t(power.mUnitSetID))) {
            found = true;
            break;
        }
    }
    if (!found) return 0;
    // Only from a tile of the map.
    const GE3DPoint at = GetPosition3D();
    // Rounds to the nearest tile: 12.4 gives 12 and 12.5 gives 13. Negative results are turned
    // away below before the casts to unsigned, where -1 would become a very large index.
    const int32_t tileX = int32_t(std::floor(at.GetX() + 0.5f)), tileY = int32_t(std::floor(at.GetY() + 0.5f));
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr || tileX < 0 || tileY < 0 ||
        map->GetTileAt(static_cast<unsigned long>(tileX), static_cast<unsigned long>(tileY)) == nullptr)
        return 0;
    ZVUnitClass& spawn = *stats->mDeathSpawnClass;
    const bool certain = mClass->mClassFlags.Test(52);
    const float probability = std::isfinite(power.mFactor1) ? power.mFactor1 : 0.0f;
    if ((mClass->mOptions & 1) == 0) {
        // The draw comes before the test of certain, so a certain spawn uses up a number here too,
        // unlike in the loop below. Swapping the operands would shift later lock-step draws. With
        // a probability of 0.3, a share of 0.2 spawns and 0.4 does not.
        if (DrawShare() > double(probability) && !certain) return 0;
        return ZVUnitClass::SpawnUnitsAt(*this, spawn, DrawBetween(power.mValue1, power.mValue2));
    }
    const ZVSpecialAbility ability(*mClass);
    // Without a special ability one unit is made; a negative count is raised to 0 so that the loop
    // does not run and the unsigned copy below stays small.
    const int32_t count = ability.IsPresent() ? std::max(ability.GetCount(), 0) : 1;
    mWordBD = uint32_t(count);
    int32_t made = 0;
    for (int32_t i = 0; i < count; ++i) {
        ZVUnitClass* kind = &spawn;
        // A missed draw does not cancel this spawn but swaps in the default class. Each round
        // draws anew, so one death can yield both classes.
        if (!certain && DrawShare() > double(probability)) kind = GetDefaultSpawnClass();
        if (kind != nullptr) made += ZVUnitClass::SpawnUnitsAt(*this, *kind, 1);
    }
    return made;
}

// Gives 1 for the normal price. While the event effect is on, unit classes cost double unless the
// owner's flag 29 and one of the power's two sets give another factor; the first matching set
// wins.
float ZVComplexUnit::GetProductionCostFactor(const ZVTechTreeNode& node) const
{
    ZVProductionPower power;
    if (mEventEffectOn == 0 || !GetPower(power)) return 1.0f;
    if (const ZVUnitClass* made = NodeClass(node)) {
        const ZVPlayer* player = AsPlayer(GetOwner());
        const ZVUnitClass* own = GetClass();
        (void)made;
        if (player == nullptr || !player->HasAbilityFlag(29) || own == nullptr) return 2.0f;
        // The sets are asked about the producer's class, not about the class being made, so the
        // same unit may cost differently from different producers.
        if (SetContains(power.mUnitSets[0], *own)) return power.mCostFactors[0];
        if (SetContains(power.mUnitSets[1], *own)) return power.mCostFactors[1];
        return 2.0f;
    }
    // A factor of 0 makes this one repeatable technology free: QueueProductionItem then skips the
    // payment and stores zero costs.
    if (NodeKind(node) == kzvTechKindRepeatable && node.GetID() == power.mTechnologyId) return 0.0f;
    return 1.0f;
}

int32_t ZVComplexUnit::GetProductionTime(const ZVTechTreeNode& node) const
{
    const float base = float(node.GetResearchTime());
    // The owner's build-time factor of the class made (its upgraded record's).
    float u = 1.0f;
    const ZVUnitClass* made = NodeClass(node);
    if (const ZVPlayer* owner = AsPlayer(GetOwner()); made != nullptr && owner != nullptr)
        if (const ZVUnitClassUpgrade* record = owner->GetUnitClassUpgrade(made->mId)) u = record->mFactorC;
    ZVProductionPower power;
    // The effect multiplies the owner's factor instead of replacing it. A producer in neither set,
    // or an owner without flag 29, gets half the time.
    if (mEventEffectOn != 0 && GetPower(power)) {
        const ZVPlayer* player = AsPlayer(GetOwner());
        const ZVUnitClass* own = GetClass();
        const bool flag = player != nullptr && player->HasAbilityFlag(29) && own != nullptr;
        if (flag && SetContains(power.mUnitSets[0], *own))
            u *= power.mTimeFactors[0];
        else if (flag && SetContains(power.mUnitSets[1], *own))
            u *= power.mTimeFactors[1];
        else
            u *= 0.5f;
    }
    const float a = SpecialUnitTimeFactor(AsPlayer(GetOwner()));
    // Rounds to the nearest whole number, halves upward. A base of 25 with a = 1 and u = 0.5 gives
    // 12.5, and floor(13.0) makes it 13.
    return int32_t(std::floor(base * a * u + 0.5f));
}

void ZVComplexUnit::RestoreQueuedResearch()
{
    // A research queued or under way is not offered again: the item in
    // production left the queue when it started, but holds its node as much.
    auto hold = [this](int32_t id) {
        ZVTechTreeNode* node = FindOwnerNode(id);
        // Units and repeatable technologies are left open, just as when they are queued, because
        // they may be ordered several times.
        if (node != nullptr && node->mData && NodeClass(*node) == nullptr && NodeKind(*node) != kzvTechKindRepeatable)
            node->SetAvailable(false);
    };
    if (mProductionItemId != kzvNoProduction) hold(mProductionItemId);
    for (const ZVProductionItem& item : mProductionQueue) hold(int32_t(item.mItemId));
}

// Refuses silently: an order that cannot be paid, is closed or exceeds the special-unit limit
// leaves queue, resources and node untouched. That holds because every test stands before the
// payment.
void ZVComplexUnit::QueueProductionItem(int32_t nodeId, bool atFront, bool pay)
{
    ZVPlayer* player = AsPlayer(GetOwner());
    ZVTechTreeNode* node = FindOwnerNode(nodeId);
    if (player == nullptr || node == nullptr || !node->mData) return;
    const int32_t classId = GetClass() != nullptr ? GetClass()->mId : 0;
    const float factor = GetProductionCostFactor(*node);
    if (pay && !player->CheckCost(node, classId, factor, 1, nullptr)) return;
    // One-time research is closed when first queued, so this also turns away a second order from
    // another unit of the same owner.
    if (node->mAvailable == 0) return;
    const bool special = IsSpecial(*node);
    // The count covers waiting special units and those in production, since starting one does not
    // lower it. With a limit of 1 and one under way, a second order is refused.
    if (special && !ZVGetProductionServices().mNoSpecialUnitLimit &&
        player->mQueuedSpecialUnits >= player->mTechNodeMode)
        return;

    std::array<int32_t, kCostCount> before{};
    // The stock is noted before paying so that the stored cost is what really left it: 500 before
    // and 420 after store 80. An unpaid or free item stores zeros, and cancelling it gives nothing
    // back.
    for (size_t i = 0; i < kCostCount; ++i) before[i] = player->GetResource(int32_t(2 + i));
    if (pay && factor > 0.0f) player->PayForTechnology(node, classId, factor);
    ZVProductionItem item;
    item.mItemId = uint32_t(nodeId);
    item.mCosts.resize(kCostCount);
    for (size_t i = 0; i < kCostCount; ++i)
        item.mCosts[i] = uint32_t(before[i]) - uint32_t(player->GetResource(int32_t(2 + i)));
    if (atFront)
        mProductionQueue.insert(mProductionQueue.begin(), std::move(item));
    else
        mProductionQueue.push_back(std::move(item));
    if (special) ++player->mQueuedSpecialUnits;
    if (NodeClass(*node) == nullptr && NodeKind(*node) != kzvTechKindRepeatable) {
        node->SetAvailable(false);
        InvalidateMainGame();
    }
}

// Call it with nothing in production: it does not test for that, and SetProductionItem would let a
// running item go without a refund.
void ZVComplexUnit::StartNextProductionItem()
{
    if (mConstructionComplete == 0) return;
    ZVPlayer* player = AsPlayer(GetOwner());
    const ZVProductionServices& s = ZVGetProductionServices();
    while (!mProductionQueue.empty()) {
        // Copied now because the entry is erased once it starts, and CancelCurrentProductionItem
        // needs the amounts afterwards.
        mProductionCosts = mProductionQueue.front().mCosts;
        ZVTechTreeNode* node = FindOwnerNode(int32_t(mProductionQueue.front().mItemId));
        bool dropped = false;
        while (node == nullptr || !node->IsStartable()) {
            Refund(GetOwner(), mProductionQueue.front().mCosts);
            mProductionQueue.erase(mProductionQueue.begin());
            mProductionCosts.clear();
            dropped = true;
            if (mProductionQueue.empty()) return;
            node = FindOwnerNode(int32_t(mProductionQueue.front().mItemId));
            if (node != nullptr && NodeClass(*node) == nullptr) InvalidateMainGame();
        }
        if (dropped) continue; // the front changed: take its costs again

        // May the owner make it now? A unit needs room in the population.
        const int32_t classId = GetClass() != nullptr ? GetClass()->mId : 0;
        bool allowed = true;
        const ZVUnitClass* made = NodeClass(*node);
        // Classes of kinds 21 and 31 skip the room test. The immediate producer measures against
        // its own free capacity instead of the owner's population.
        if (made != nullptr && made->mKind != 21 && made->mKind != 31) {
            const int32_t cost = made->GetPopulation();
            if (classId == kzvImmediateProducerClassId) {
                allowed = mFreeCapacity >= cost;
            } else if (cost > 0 && player != nullptr) {
                // With a limit of 100 and a population of 98, a class costing 3 finds only 2 free
                // and has to wait.
                allowed = player->GetPopulationLimit(false) - player->mPopulation >= cost;
                if (!allowed && player->IsLocalPlayer())
                    player->mEvents.AddEventByTextID(kzvEventNoPopulationRoom, kzvTextNoPopulationRoom, GetID(), false,
                                                     1);
            }
        }
        // An aircraft waits until its control's airports have room for its
        // weight besides the aircraft already flying.
        if (allowed && made != nullptr && player != nullptr && !made->IsBuilding())
            allowed = player->HasAircraftRoomFor(*made);
        // A refused item stays paid at the front and holds up those behind it until a later call
        // finds room.
        if (!allowed) return;

        // A coin-flip item may make the alternative class instead.
        if (MakesUnit(*node) && made != nullptr && made->mId == kzvCoinFlipClassId && s.mAlternativeClass != nullptr) {
            ZVSimulationClock& clock = ZVGetSimulationClock();
            URandom* random = clock.mRandom != nullptr ? clock.mRandom : ZVGetUnitServices().mRandom;
            // The original node stays when no alternative exists or it cannot be started. If the
            // switch happens, the costs already stored for the queued item remain those that a
            // cancel pays back.
            if (random != nullptr && random->Generate() >= 0.5) {
                const ZVUnitClass* alternative = s.mAlternativeClass();
                ZVTechTreeNode* other = alternative != nullptr ? FindOwnerNode(alternative->mTechNodeId) : nullptr;
                if (other != nullptr && other->IsStartable()) node = other;
            }
        }
        SetProductionItem(node->GetID());
        // The time follows the node chosen above, so an alternative class brings its own. It is
        // set here because SetProductionItem leaves the time alone.
        mProductionTimeLeft = player != nullptr && player->mInstantBuild != 0 ? 1 : GetProductionTime(*node);
        if (NodeClass(*node) == nullptr) InvalidateMainGame();
        mProductionQueue.erase(mProductionQueue.begin());
        return;
    }
}

// Switches the item in production and everything tied to it, but neither refunds nor touches costs
// or time left; callers see to those. The old item's ties are undone before the id changes, since
// they are found through it.
void ZVComplexUnit::SetProductionItem(int32_t nodeId)
{
    ZVPlayer* player = AsPlayer(GetOwner());
    const ZVProductionServices& s = ZVGetProductionServices();
    ZVUnitServices& unitServices = ZVGetUnitServices();
    if (mProductionItemId != kzvNoProduction) {
        if (ZVTechTreeNode* node = FindOwnerNode(mProductionItemId)) {
            // This is the one place where a special unit leaving production is taken off the
            // count, whether it was finished or cancelled.
            if (IsSpecial(*node) && player != nullptr && player->mQueuedSpecialUnits > 0)
                --player->mQueuedSpecialUnits;
            if (NodeKind(*node) == kzvTechKindAdvance && player != nullptr && player->IsLocalPlayer() &&
                player->mAdvanceSiteId == GetID()) {
                player->mAdvanceSiteId = 0;
                if (s.mNotifyAdvanceNode != nullptr) s.mNotifyAdvanceNode(*node);
            }
            if (const ZVUnitClass* made = NodeClass(*node); made != nullptr && unitServices.mReleaseClassMedia)
                unitServices.mReleaseClassMedia(GetOwner(), made->mId, true);
        }
        if (nodeId == kzvNoProduction && mConstructionComplete != 0) {
            // On a finished unit, status 54 stands while it makes something and 35 while it is
            // idle. Going straight from one item to another changes neither.
            ZVUnitClass::RemoveUnitStatus(54, *this);
            CreateEvent(35, 0, nullptr, false, true);
        }
    } else if (nodeId != kzvNoProduction) {
        if (mConstructionComplete != 0) {
            ZVUnitClass::RemoveUnitStatus(35, *this);
            CreateEvent(54, 0, nullptr, false, true);
        }
    }
    // Must be read before the id is overwritten, or the creation at the end would take every start
    // for a replacement.
    const bool wasIdle = mProductionItemId == kzvNoProduction;
    mProductionItemId = nodeId;
    if (nodeId == kzvNoProduction) return;
    ZVTechTreeNode* node = FindOwnerNode(nodeId);
    if (node == nullptr) return;
    ZVUnitClass* made = NodeClass(*node);
    // Pairs with the release above: each class taken into production holds its media until the
    // item is let go.
    if (made != nullptr && unitServices.mAcquireClassMedia) unitServices.mAcquireClassMedia(GetOwner(), made->mId, true);
    // The grant happens at the start of production, which is why cancelling has to withdraw it.
    if (IsGrantItem(nodeId) && s.mGrantUnits != nullptr) s.mGrantUnits(GetOwner(), *node);
    if (NodeKind(*node) == kzvTechKindAdvance && player != nullptr && player->IsLocalPlayer()) {
        player->mAdvanceSiteId = GetID();
        if (s.mNotifyAdvanceNode != nullptr) s.mNotifyAdvanceNode(*node);
    }
    // A producer that loads what it makes has it at once, held until let go.
    if (wasIdle && made != nullptr && GetClass() != nullptr && GetClass()->mId == kzvImmediateProducerClassId &&
        s.mCreateUnit != nullptr) {
        // Facing along the producer's own x axis, pitched by its class.
        const float yaw = std::atan2(mLocation.GetElement(1, 0), mLocation.GetElement(0, 0));
        GETransformation where;
        where.MakeIdentity();
        where.SetOrientationYPR(yaw, GetClass()->mMissileLaunchPitch, 0.0f);
        GE3DPoint at;
        mLocation.GetPosition(at);
        where.SetPosition(at);
        if (ZVComplexUnit* unit = s.mCreateUnit(*made, where, GetOwner(), this)) {
            // Producer and product point at each other from here on, and the product starts out
            // held.
            unit->mCreator.Set(this);
            mProducedUnit.Set(unit);
            unit->mHeld = 1;
        }
    }
}

// Makes a class directly on the carrier, without queue, costs or time. A standing unit that is
// dead or no longer valid does not block a new one. Unlike the unit made in SetProductionItem, it
// takes over the carrier's full transformation and is marked as mounted.
ZVComplexUnit* ZVComplexUnit::CreateCarriedUnit(int32_t technologyId)
{
    // One weapon stands on a carrier at a time: another would never leave.
    if (ZVComplexUnit* standing = mProducedUnit.Get();
        standing != nullptr && standing->GetIsValid() && standing->mHitPoints > 0)
        return nullptr;
    const ZVTechTreeNode* node = FindOwnerNode(technologyId);
    ZVUnitClass* made = node != nullptr ? NodeClass(*node) : nullptr;
    const ZVProductionServices& s = ZVGetProductionServices();
    if (made == nullptr || s.mCreateUnit == nullptr || GetOwner() == nullptr) return nullptr;
    ZVComplexUnit* unit = s.mCreateUnit(*made, mLocation, GetOwner(), this);
    if (unit == nullptr) return nullptr;
    unit->mCreator.Set(this);
    mProducedUnit.Set(unit);
    unit->mHeld = 1;
    unit->mMounted = 1;
    return unit;
}

float ZVComplexUnit::GetProductionDoneFraction() const
{
    // The panel shows the local player's view of the item.
    ZVPlayer* local = nullptr;
    if (auto* player = AsPlayer(GetOwner()); player != nullptr && player->IsLocalPlayer()) local = player;
    ZVTechTreeNode* node = local != nullptr && local->GetTechTree() ? local->GetTechTree()->GetNode(mProductionItemId)
                                                                    : FindOwnerNode(mProductionItemId);
    if (node == nullptr) return 0.0f;
    // The full time is worked out afresh with the current factors, so the fraction can jump when a
    // factor changes during production.
    const int32_t t = GetProductionTime(*node);
    // With t = 40 and 10 left this gives 30 / 40 = 0.75. A time left at or above t gives 0, so the
    // result cannot turn negative.
    if (t > 0 && t > mProductionTimeLeft) return float(t - mProductionTimeLeft) / float(t);
    return 0.0f;
}

// Looks only at waiting entries, because an item leaves the queue when it starts. It compares
// exact ids and does not treat the paired technologies as one.
bool ZVComplexUnit::IsInProductionQueue(int32_t nodeId) const
{
    return std::any_of(mProductionQueue.begin(), mProductionQueue.end(),
                       [&](const ZVProductionItem& item) { return int32_t(item.mItemId) == nodeId; });
}

void ZVComplexUnit::CancelProductionQueue()
{
    while (!mProductionQueue.empty()) {
        // Moved out first so that the costs outlive the erased entry. The item in production is
        // not touched.
        ZVProductionItem item = std::move(mProductionQueue.front());
        mProductionQueue.erase(mProductionQueue.begin());
        CancelEntry(*this, FindOwnerNode(int32_t(item.mItemId)));
        Refund(GetOwner(), item.mCosts);
    }
}

void ZVComplexUnit::CancelCurrentProductionItem()
{
    const ZVUnitClass* own = GetClass();
    if (mProductionItemId == kzvNoProduction || own == nullptr) return;
    const ZVProductionServices& s = ZVGetProductionServices();
    // Other classes keep their item, so a caller that needs to know must look at mProductionItemId
    // afterwards.
    if (!own->IsProductionBuilding()) return;
    ZVTechTreeNode* node = FindOwnerNode(mProductionItemId);
    // The special-unit count is lowered once, by the switch below.
    if (node != nullptr) node->SetAvailable(true);
    if (ZVPlayer* player = AsPlayer(GetOwner())) player->DropImprovementAim(GetID(), mProductionItemId);
    if (IsGrantItem(mProductionItemId) && s.mWithdrawGrant != nullptr) s.mWithdrawGrant(GetOwner(), node);
    // A unit that is building itself gets no refund for its own node here.
    const bool selfBuilt = own->mTechNodeId == mProductionItemId && GetStats() != nullptr && GetStats()->mSelfBuild != 0;
    if (!selfBuilt) Refund(GetOwner(), mProductionCosts);
    // Comes after the refund and the withdrawal, which still need the item id and its costs; this
    // call clears the id.
    SetProductionItem(kzvNoProduction);
    mProductionCosts.clear();
    mProductionTimeLeft = 0;
}

// With cancelMore off, one match is enough, and the item in production is tried only if the queue
// held none. Cancelling A in a queue of A, B, A leaves B, A; with cancelMore on, only B stays and
// a running A is stopped too, if the unit is a building.
void ZVComplexUnit::CancelQueuedItemsOfTechnology(int32_t technologyId, bool cancelMore, bool refund)
{
    bool cancelling = true, cancelled = false;
    std::vector<ZVProductionItem> kept;
    std::vector<ZVProductionItem> queue;
    queue.swap(mProductionQueue);
    for (ZVProductionItem& item : queue) {
        if (cancelling && IsSameTechnology(int32_t(item.mItemId), technologyId)) {
            CancelEntry(*this, FindOwnerNode(int32_t(item.mItemId)));
            if (refund) Refund(GetOwner(), item.mCosts);
            cancelled = true;
            cancelling = cancelMore;
            continue;
        }
        kept.push_back(std::move(item));
    }
    mProductionQueue.swap(kept);
    if (cancelled && !cancelMore) return;
    if (GetClass() != nullptr && GetClass()->IsBuilding() && mProductionItemId != kzvNoProduction &&
        IsSameTechnology(mProductionItemId, technologyId))
        CancelCurrentProductionItem();
}

bool ZVComplexUnit::DropUnbuildableProduction()
{
    auto buildable = [this](int32_t id) {
        const ZVTechTreeNode* node = FindOwnerNode(id);
        return node != nullptr && node->IsStartable();
    };
    bool dropped = false;
    // A unit's own construction is kept even when its node can no longer be started.
    const bool ownConstruction = GetClass() != nullptr && GetClass()->mTechNodeId == mProductionItemId;
    if (mProductionItemId != kzvNoProduction && !ownConstruction && !buildable(mProductionItemId)) {
        CancelCurrentProductionItem();
        // Checked through the id because the cancel does nothing for a class that is not a
        // production building.
        dropped = mProductionItemId == kzvNoProduction;
    }
    std::vector<ZVProductionItem> kept;
    std::vector<ZVProductionItem> queue;
    queue.swap(mProductionQueue);
    for (ZVProductionItem& item : queue) {
        if (buildable(int32_t(item.mItemId))) {
            kept.push_back(std::move(item));
            continue;
        }
        CancelEntry(*this, FindOwnerNode(int32_t(item.mItemId)));
        Refund(GetOwner(), item.mCosts);
        dropped = true;
    }
    mProductionQueue.swap(kept);
    return dropped;
}

// Moves the first queued entry that makes no unit to the front, with the stopped item right behind
// it. With A running and U1, T, U2 queued, where only T makes no unit, the queue becomes T, A, U1,
// U2. Nothing is started here, and an item must be in production, since its id is queued as it
// stands.
void ZVComplexUnit::LetQueuedItemGoFirst(int32_t* timeLeft)
{
    auto found = std::find_if(mProductionQueue.begin(), mProductionQueue.end(), [&](const ZVProductionItem& item) {
        const ZVTechTreeNode* node = FindOwnerNode(int32_t(item.mItemId));
        return node != nullptr && !MakesUnit(*node);
    });
    if (found == mProductionQueue.end()) return;
    ZVProductionItem first = std::move(*found);
    mProductionQueue.erase(found);
    const int32_t stoppedId = mProductionItemId;
    ZVProductionItem current;
    current.mItemId = uint32_t(stoppedId);
    // The paid costs travel back with the item, so restarting it charges nothing and cancelling it
    // refunds in full. Its progress is lost, as the time is worked out again at the next start.
    current.mCosts = mProductionCosts;
    mProductionQueue.insert(mProductionQueue.begin(), std::move(current));
    mProductionQueue.insert(mProductionQueue.begin(), std::move(first));
    SetProductionItem(kzvNoProduction);
    if (ZVTechTreeNode* node = FindOwnerNode(stoppedId)) {
        ZVPlayer* player = AsPlayer(GetOwner());
        // SetProductionItem has just lowered the count, but the unit is still on order, so it is
        // counted again.
        if (IsSpecial(*node) && player != nullptr) ++player->mQueuedSpecialUnits;
        if (NodeClass(*node) == nullptr && NodeKind(*node) != kzvTechKindRepeatable) {
            node->SetAvailable(false);
            InvalidateMainGame();
        }
    }
    if (timeLeft != nullptr) *timeLeft = 0;
}

void ZVComplexUnit::ReplaceProductionItemId(int32_t oldId, int32_t newId)
{
    if (mProductionItemId == oldId) {
        SetProductionItem(newId);
        // Only a removal clears the time; a replacement goes on with the time left of the old
        // item. No costs are paid back in either case.
        if (newId == kzvNoProduction) mProductionTimeLeft = 0;
    }
    // Runs from back to front so that erasing an entry does not shift those still to be visited.
    for (size_t i = mProductionQueue.size(); i-- > 0;) {
        if (int32_t(mProductionQueue[i].mItemId) != oldId) continue;
        if (newId == kzvNoProduction)
            mProductionQueue.erase(mProductionQueue.begin() + std::ptrdiff_t(i));
        else
            mProductionQueue[i].mItemId = uint32_t(newId);
    }
}

// ---- auto-cast ----

void ZVComplexUnit::EnableAutoCast(int32_t abilityId)
{
    // Id 37 passes without a lookup. Any other id must be at least 62, have a known kind and not
    // be of a refused kind.
    if (abilityId != 37) {
        static constexpr int32_t kRefused[] = {0, 3, 8, 9, 33, 43, 65, 68, 69, 70, 75, 80, 82, 83, 106, 110};
        int32_t kind = 0;
        auto lookup = ZVGetProductionServices().mAbilityKind;
        if (abilityId <= 61 || lookup == nullptr || !lookup(abilityId, kind)) return;
        if (std::find(std::begin(kRefused), std::end(kRefused), kind) != std::end(kRefused)) return;
    }
    if (!IsAutoCastEnabled(abilityId)) mAutoCastCalamityIds.push_back(abilityId);
    // Tested apart from the id list, so an id that is listed but has no handler still gets one,
    // and repeated calls add no duplicates.
    const bool handled = std::any_of(mAutoCastHandlers.begin(), mAutoCastHandlers.end(), [&](const auto& handler) {
        return handler != nullptr && handler->GetAbilityId() == abilityId;
    });
    if (!handled)
        if (auto handler = ZVAutoCastHandlerBase::Create(abilityId, *this)) mAutoCastHandlers.push_back(std::move(handler));
}

bool ZVComplexUnit::IsAutoCastEnabled(int32_t abilityId) const
{
    return std::find(mAutoCastCalamityIds.begin(), mAutoCastCalamityIds.end(), abilityId) !=
           mAutoCastCalamityIds.end();
}

void ZVComplexUnit::RestoreSurgeonAutoCast()
{
    const ZVUnitClass* own = GetClass();
    if (own == nullptr) return;
    bool found = std::find(own->mAbilityIds.rbegin(), own->mAbilityIds.rend(), kzvSurgeonAbilityId) !=
                 own->mAbilityIds.rend();
    const ZVUnitServices& services = ZVGetUnitServices();
    if (const ZVUnitClassUpgrade* stats =
            services.mGetUpgrade != nullptr ? services.mGetUpgrade(GetOwner(), own->mId) : nullptr)
        found = found || std::find(stats->mAbilityIds.begin(), stats->mAbilityIds.end(), kzvSurgeonAbilityId) !=
                             stats->mAbilityIds.end();
    // Found in the class or in the owner's upgrade record, the ability goes through the usual
    // enabling, so calling this again adds nothing twice.
    if (found) EnableAutoCast(kzvSurgeonAbilityId);
}
