/*
 * Turns live world units into flat ZVClickUnit records and answers the questions a mouse click
 * raises about them: what lies under the pointer or inside a band, who owns it, and what the
 * selection may do to it. Units come from the picker, from the played execution's selection or
 * from tile lists, and pass through Describe; Find leads from a record back to its unit. Function
 * members such as pick, selection and unitsInBand, when set, replace those sources. A missing
 * picker, execution, map or player gives an empty or negative answer instead of a failure.
 */
#include "halvenmoor/uishell/ZVWorldClickScene.h"

#include <cmath>

#include "corvane/graphics/GERectangle.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/render/ZVUnitPicker.h"
#include "halvenmoor/uishell/ZVUIPicking.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Rounds to the nearest whole tile, halves upward: 2.4 gives 2 and 2.5 gives 3. The floor matters
// below zero: -0.6 becomes -0.1 and then -1, where a bare cast would cut it to 0 and take a point
// off the map for the first tile.
int32_t TileOf(float v) { return static_cast<int32_t>(std::floor(v + 0.5f)); }

// Takes null so that pick results and failed casts can be handed straight in.
std::optional<ZVClickUnit> Described(const ZVComplexUnit* unit)
{
    if (unit == nullptr) return std::nullopt;
    return ZVWorldClickScene::Describe(*unit);
}

// The picker's unit under the mouse by the scheme, its reference given back.
std::optional<ZVClickUnit> PickerPick(const GE2DPoint& mouse, const ZVUPSelectCandidate& scheme)
{
    if (gUnitPicker == nullptr) return std::nullopt;
    ZVUnit* unit = gUnitPicker->GetPickedUnit(mouse, false, false, scheme, true);
    if (unit == nullptr) return std::nullopt;
    // The record is filled while the picker's reference is still held, so this must stay ahead of
    // ReleasePick. A picked unit that is no ZVComplexUnit casts to null and yields nothing, yet
    // its reference is still given back below.
    std::optional<ZVClickUnit> described = Described(dynamic_cast<const ZVComplexUnit*>(unit));
    gUnitPicker->ReleasePick(unit);
    return described;
}

std::optional<ZVClickUnit> PickerPick(const GE2DPoint& mouse, bool target)
{
    static const ZVUPCPSTarget targets;
    static const ZVUPCPSLocal own;
    // The two schemes are different types, so both arms are cast to their shared base to give the
    // conditional one type.
    return PickerPick(mouse, target ? static_cast<const ZVUPSelectCandidate&>(targets)
                                    : static_cast<const ZVUPSelectCandidate&>(own));
}

GERectangle BandRectangle(const float band[4]) { return GERectangle(band[0], band[1], band[2], band[3]); }

} // namespace

namespace {

// Null until ZVUISetPlayedExecution is called, and borrowed: nothing here deletes it. Whoever sets
// it has to set null again before the execution goes away, since the selection lookup dereferences
// it.
ZVWorldExecution* sPlayedExecution = nullptr;

} // namespace

void ZVUISetPlayedExecution(ZVWorldExecution* execution) { sPlayedExecution = execution; }

// Builds a fresh list on each call, empty when no execution is set or the local player has no
// orders. The pointers are borrowed from the group, and callers here test each one for null.
std::vector<ZVComplexUnit*> ZVUIGetLocalSelectionUnits()
{
    std::vector<ZVComplexUnit*> units;
    ZVWorldExecution* execution = sPlayedExecution;
    if (execution == nullptr) return units;
    ZVPlayerOrders* orders = execution->GetPlayerOrders(execution->GetWorld().mLocalPlayer);
    if (orders == nullptr) return units;
    const ZVSelectedGroup& group = orders->GetSelection();
    for (size_t i = 0; i < group.GetUnitCount(); ++i) units.push_back(group.GetUnit(i));
    return units;
}

ZVWorldClickScene::ZVWorldClickScene(ZVWorld& world) : mWorld(world) {}

ZVClickUnit ZVWorldClickScene::Describe(const ZVComplexUnit& unit)
{
    // The cast selects the ZVUnit overload, which fills the common fields; without it this
    // function would call itself without end.
    ZVClickUnit u = Describe(static_cast<const ZVUnit&>(unit));
    // Lets Find skip the lookup by ID. Find casts this back unchecked, so it must come from a
    // ZVComplexUnit pointer, and the record must not be used through Find after that unit is gone.
    u.mSource = &unit;
    u.mCharge = unit.mAbilityPoints;
    return u;
}

ZVClickUnit ZVWorldClickScene::Describe(const ZVUnit& unit)
{
    ZVClickUnit u;
    // A simple unit (a tree, a bush, a mine) has no full record.
    u.mHasFullRecord = dynamic_cast<const ZVComplexUnit*>(&unit) != nullptr;
    u.mID = unit.GetID();
    // A unit without an owner is recorded as player 0.
    u.mOwner = unit.GetOwner() != nullptr ? unit.GetOwner()->GetPlayerNumber() : 0;
    u.mHitPoints = static_cast<float>(unit.mHitPoints);
    u.mMaxHitPoints = static_cast<float>(unit.GetMaxHitPoints());
    u.mX = unit.mPosition.GetX();
    u.mY = unit.mPosition.GetY();
    u.mZ = unit.mPosition.GetZ();
    // A unit standing on no tile gets the off-map mark for both tile coordinates, while mX and mY
    // still carry its position.
    u.mTileX = unit.GetTile() != nullptr ? TileOf(u.mX) : krtsOffMap;
    u.mTileY = unit.GetTile() != nullptr ? TileOf(u.mY) : krtsOffMap;
    u.mResourceType = static_cast<uint32_t>(unit.mResourceType);
    u.mResourceAmount = static_cast<float>(unit.mResourceAmount);
    const ZVUnitClass* c = unit.GetClass();
    // Everything below reads the class, so a unit without one leaves early: it counts as no valid
    // target and lacks a full record, even if it is a ZVComplexUnit. The remaining fields keep
    // their defaults.
    if (c == nullptr) {
        u.mHasFullRecord = false;
        u.mIsValidTargetClass = false;
        return u;
    }
    u.mClassID = static_cast<uint32_t>(c->mId);
    u.mKind = static_cast<uint32_t>(c->mKind);
    // The class's two numbered flag sets: its category flags say which
    // commands it takes, its class flags what it is.
    for (uint32_t bit = 0; bit < 64; ++bit) {
        // The count is tested before the bit because a set may be shorter than 64: with 40 flags,
        // bits 40 to 63 are never asked for and stay clear. Flags numbered 64 or higher are not
        // carried over.
        if (bit < c->mCategoryFlags.GetBitCount() && c->mCategoryFlags.Test(bit)) u.mCommandFlags.set(bit);
        if (bit < c->mClassFlags.GetBitCount() && c->mClassFlags.Test(bit)) u.mAttributeFlags.set(bit);
    }
    u.mIsBuilding = c->IsBuilding();
    u.mIsLandBuilding = c->IsBuildingOfCategory1();
    u.mIsTransport = c->mIsTransportKind != 0;
    // Modes 0 and 1 both count as having no rally point.
    u.mHasRallyPoint = c->GetRallyPointMode() > 1;
    u.mIsGatherable = c->mIsGatherable != 0;
    u.mIsValidTargetClass = c->IsTargetable();
    u.mInteraction = c->CanBeSelected() ? 0 : 1;
    u.mCategory = static_cast<uint32_t>(c->mCategory);
    // 2 is given to classes that move on water and not on land; those with both domains, or
    // neither, get 1.
    u.mDomain = (c->mMovementDomain & kzvDomainWater) != 0 && (c->mMovementDomain & kzvDomainLand) == 0 ? 2 : 1;
    u.mMaxVelocity = c->mMaxVelocity;
    u.mWorkMode = static_cast<uint32_t>(c->mAnimalValue);
    u.mGatherRate = static_cast<float>(c->mWorkRate);
    return u;
}

uint32_t ZVWorldClickScene::GetLocalPlayer() const { return mWorld.mLocalPlayer; }

std::vector<ZVClickUnit> ZVWorldClickScene::GetSelection() const
{
    std::vector<ZVClickUnit> out;
    // A set selection function wins even when it returns an empty list; the played execution is
    // not asked as a second try.
    for (const ZVComplexUnit* unit : selection ? selection() : ZVUIGetLocalSelectionUnits())
        if (unit != nullptr) out.push_back(Describe(*unit));
    return out;
}

std::optional<ZVClickUnit> ZVWorldClickScene::PickTarget(const GE2DPoint& at, bool second) const
{
    // The second flag reaches the pick function alone; the picker path does not use it.
    return pick ? Described(pick(at, true, second)) : PickerPick(at, true);
}

std::optional<ZVClickUnit> ZVWorldClickScene::PickTargetableTarget(const GE2DPoint& at) const
{
    // The pick function can tell a target from an own unit but takes no scheme, so with it set the
    // base class answers instead of the targetable scheme below.
    if (pick) return ZVClickScene::PickTargetableTarget(at);
    static const ZVUPCPSTargetable targetable;
    return PickerPick(at, targetable);
}

std::optional<ZVClickUnit> ZVWorldClickScene::PickOwn(const GE2DPoint& at, bool second) const
{
    return pick ? Described(pick(at, false, second)) : PickerPick(at, false);
}

// Goes by the stored pointer first, then by ID in the world. Simple units fail the cast and give
// null, so the questions that rest on this lookup answer no for them.
const ZVComplexUnit* ZVWorldClickScene::Find(const ZVClickUnit& unit) const
{
    if (unit.mSource != nullptr) return static_cast<const ZVComplexUnit*>(unit.mSource);
    return dynamic_cast<const ZVComplexUnit*>(mWorld.GetUnit(unit.mID));
}

bool ZVWorldClickScene::OffersAbility(const ZVClickUnit& unit, int32_t technologyId) const
{
    const ZVComplexUnit* member = Find(unit);
    return member != nullptr && ZVSelectedGroup::OffersAbility(*member, technologyId);
}

bool ZVWorldClickScene::CanUseTechnology(const ZVClickUnit& unit, int32_t technologyId) const
{
    const ZVComplexUnit* member = Find(unit);
    return member != nullptr && ZVSelectedGroup::CanUseTechnology(*member, technologyId);
}

// Writes to the unit although both the method and the pointer are const. The relaxed store keeps
// the value whole for other threads but promises nothing about the order of other writes.
void ZVWorldClickScene::MarkCommanded(const ZVClickUnit& unit, uint32_t time) const
{
    // 0 means never: a command at clock 0 counts from 1.
    if (const ZVComplexUnit* target = Find(unit))
        target->mLastCommandTime.store(time != 0 ? time : 1, std::memory_order_relaxed);
}

// Player lookups here go through this function, so a set playerByNumber governs visibility, war
// and alliance alike.
RTSPlayer* ZVWorldClickScene::Player(uint32_t number) const
{
    return playerByNumber ? playerByNumber(number) : mWorld.GetPlayer(number);
}

bool ZVWorldClickScene::IsVisibleToLocal(const ZVClickUnit& unit) const
{
    const ZVComplexUnit* found = Find(unit);
    return found != nullptr && ZVUUIsUnitVisibleToPlayer(*found, Player(mWorld.mLocalPlayer), 1);
}

bool ZVWorldClickScene::IsAtWarWith(uint32_t owner) const
{
    const auto* local = dynamic_cast<const ZVPlayer*>(Player(mWorld.mLocalPlayer));
    // With no ZVPlayer to ask for a stance, everyone but the local player counts as an enemy.
    if (local == nullptr) return owner != mWorld.mLocalPlayer;
    return local->GetStance(owner) != 0;
}

bool ZVWorldClickScene::IsAllied(uint32_t ownerA, uint32_t ownerB) const
{
    // Settled before any lookup, so a number is allied with itself even when no player is found
    // for it.
    if (ownerA == ownerB) return true;
    const auto* a = dynamic_cast<const ZVPlayer*>(Player(ownerA));
    const auto* b = dynamic_cast<const ZVPlayer*>(Player(ownerB));
    // Asks the first player about the second, not the other way round, so the argument order
    // matters if the two sides differ.
    return a != nullptr && b != nullptr && a->IsAlliedWith(b);
}

bool ZVWorldClickScene::PickTile(const GE2DPoint& at, bool waterPlane, int32_t& tileX, int32_t& tileY) const
{
    if (tilePick) return tilePick(at, waterPlane, tileX, tileY);
    RTSTile* tile = nullptr;
    // The picker call needs somewhere to put the tile, but callers get just its coordinates and
    // the success flag.
    return ZVUIPickUnitOrTile(at, tile, tileX, tileY, waterPlane);
}

bool ZVWorldClickScene::IsTileExplored(int32_t tileX, int32_t tileY) const
{
    const RTSMap* map = mWorld.GetMap();
    // Negatives are refused before the casts, since -1 as an unsigned long would become a huge
    // index.
    return map != nullptr && tileX >= 0 && tileY >= 0 &&
           map->GetTileAt(static_cast<unsigned long>(tileX), static_cast<unsigned long>(tileY)) != nullptr;
}

bool ZVWorldClickScene::IsTileVisible(int32_t tileX, int32_t tileY) const { return IsTileExplored(tileX, tileY); }

std::optional<ZVClickUnit> ZVWorldClickScene::ResourceOnTile(int32_t tileX, int32_t tileY) const
{
    const RTSMap* map = mWorld.GetMap();
    if (map == nullptr || tileX < 0 || tileY < 0) return std::nullopt;
    const RTSTile* tile = map->GetTileAt(static_cast<unsigned long>(tileX), static_cast<unsigned long>(tileY));
    // Most resources (trees, bushes, mines) are simple units: they count as
    // well as full ones, while they still hold something.
    for (const RTSTUnitList* node = tile != nullptr ? tile->GetUnitList() : nullptr; node != nullptr; node = node->mNext) {
        const auto* unit = dynamic_cast<const ZVUnit*>(node->mUnit);
        if (unit == nullptr || unit->GetClass() == nullptr || unit->GetClass()->mIsGatherable == 0) continue;
        // Tested first so that a full unit goes through the overload that sets mSource. A simple
        // unit that is used up is passed over and the walk goes on: an empty tree followed by a
        // mine holding 50 yields the mine.
        if (const auto* full = dynamic_cast<const ZVComplexUnit*>(unit)) return Describe(*full);
        if (unit->mResourceAmount > 0) return Describe(*unit);
    }
    return std::nullopt;
}

uint32_t ZVWorldClickScene::GetCivUnitClass(uint32_t) const { return 0xFFFFFFFFu; }

bool ZVWorldClickScene::CanWork(const ZVClickUnit& member, const ZVClickUnit& target) const
{
    // A worker of the land works at what it can reach: gatherable resources,
    // and buildings of its own side.
    if (!member.mCommandFlags[1] && !member.mCommandFlags[7]) return false;
    // A resource qualifies whoever owns it, while a building must have the member's own player
    // number; an ally's building does not pass.
    return target.mIsGatherable || (target.mIsBuilding && target.mOwner == member.mOwner);
}

bool ZVWorldClickScene::CanHeal(const ZVClickUnit& healer, const ZVClickUnit& patient) const
{
    return healer.mID != patient.mID && patient.mHitPoints < patient.mMaxHitPoints && !patient.mIsBuilding;
}

bool ZVWorldClickScene::CanRepairByTechnology(const ZVClickUnit& target) const
{
    // Some member builds what the target is: its class is among those its
    // owner's technology of the target's class is offered by (the first
    // one found settles it).
    const ZVComplexUnit* unit = Find(target);
    const ZVUnitClass* c = unit != nullptr ? unit->GetClass() : nullptr;
    auto* owner = unit != nullptr ? dynamic_cast<ZVPlayer*>(unit->GetOwner()) : nullptr;
    // The tree belongs to the target's owner, not to the owner of the selected members.
    ZVTechTree* tree = owner != nullptr ? owner->GetTechTree() : nullptr;
    const ZVTechTreeNode* node = tree != nullptr && c != nullptr ? tree->GetNode(c->mTechNodeId) : nullptr;
    if (node == nullptr || !node->mData) return false;
    for (const ZVComplexUnit* member : selection ? selection() : ZVUIGetLocalSelectionUnits())
        if (member != nullptr && member->GetClass() != nullptr && node->ListsUnitClass(member->GetClass()->mId))
            return true;
    return false;
}

// Gives the elevation of the nearest tile without blending neighbours: x 10.4, y 6.6 reads tile
// 10, 7. Points off the map give 0.
float ZVWorldClickScene::GetTerrainHeight(float x, float y) const
{
    const RTSMap* map = mWorld.GetMap();
    const int32_t tx = TileOf(x), ty = TileOf(y);
    if (map == nullptr || tx < 0 || ty < 0) return 0.0f;
    const RTSTile* tile = map->GetTileAt(static_cast<unsigned long>(tx), static_cast<unsigned long>(ty));
    return tile != nullptr ? tile->GetElevation() : 0.0f;
}

// Returns the IDs of the local player's units in the band. A classFilter below 0x800 keeps that
// one class; 0x800 and above lets every class through, including units with no class.
std::vector<uint32_t> ZVWorldClickScene::UnitsInBand(const float band[4], uint32_t classFilter) const
{
    std::vector<uint32_t> ids;
    if (!unitsInBand) {
        if (gUnitPicker == nullptr) return ids;
        std::vector<uint32_t> found;
        const GERectangle rectangle = BandRectangle(band);
        gUnitPicker->SelectUnitsInRectangle(rectangle, GE2DPoint(band[0], band[1]), Player(mWorld.mLocalPlayer), 0,
                                            found, false);
        for (uint32_t id : found) {
            // The picker returns bare IDs, so each is looked up again; those that no longer
            // resolve, or belong to simple units, drop out.
            const auto* unit = dynamic_cast<const ZVComplexUnit*>(mWorld.GetUnit(id));
            if (unit == nullptr) continue;
            if (classFilter < 0x800 && (unit->GetClass() == nullptr || unit->GetClass()->mId != static_cast<int32_t>(classFilter)))
                continue;
            ids.push_back(id);
        }
        return ids;
    }
    for (const ZVComplexUnit* unit : unitsInBand(band)) {
        // Unlike the picker call above, the unitsInBand function is not told a player, so
        // ownership is checked here.
        if (unit == nullptr || unit->GetOwner() == nullptr || unit->GetOwner()->GetPlayerNumber() != mWorld.mLocalPlayer)
            continue;
        if (classFilter < 0x800 && (unit->GetClass() == nullptr || unit->GetClass()->mId != static_cast<int32_t>(classFilter)))
            continue;
        ids.push_back(unit->GetID());
    }
    return ids;
}

std::vector<uint32_t> ZVWorldClickScene::EnemiesInBand(const float band[4]) const
{
    std::vector<uint32_t> ids;
    if (!unitsInBand) {
        if (gUnitPicker == nullptr) return ids;
        std::vector<uint32_t> found;
        // This picker call takes no player, so the owner is sorted out per unit below.
        gUnitPicker->GetUnitsInRectangle(BandRectangle(band), 0, found, false);
        for (uint32_t id : found) {
            const auto* unit = dynamic_cast<const ZVComplexUnit*>(mWorld.GetUnit(id));
            const uint32_t owner = unit != nullptr && unit->GetOwner() != nullptr ? unit->GetOwner()->GetPlayerNumber() : 0;
            // The local player is ruled out before the stance is asked. Ownerless units go in as
            // player 0 and are kept or dropped by the stance towards that number.
            if (unit != nullptr && owner != mWorld.mLocalPlayer && IsAtWarWith(owner)) ids.push_back(id);
        }
        return ids;
    }
    for (const ZVComplexUnit* unit : unitsInBand(band)) {
        const uint32_t owner = unit != nullptr && unit->GetOwner() != nullptr ? unit->GetOwner()->GetPlayerNumber() : 0;
        if (unit != nullptr && owner != mWorld.mLocalPlayer && IsAtWarWith(owner)) ids.push_back(unit->GetID());
    }
    return ids;
}

// Without a mouse function this is a default-constructed point, not the real pointer position.
GE2DPoint ZVWorldClickScene::GetMousePosition() const { return mouse ? mouse() : GE2DPoint(); }
