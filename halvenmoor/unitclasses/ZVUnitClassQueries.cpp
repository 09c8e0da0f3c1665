/*
 * Answers questions about a unit class and, where needed, about a live unit of it: what a player
 * loads for it, where it may stand, move or rally, and whom it may convert or finish off. The
 * acquire and release pairs walk the same lists, so a change to one half must be made in the
 * other. Path rules are built from the terrain test, and the conversion check draws on the
 * resistance, immunity and cost helpers, two of which give way to a hook in the combat services
 * when one is set. Apart from the media mark on the class, the queries leave the class unchanged
 * and hand results back by value or through reference arguments.
 */
#include <algorithm>
#include <cmath>

#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/unitclasses/ZVSpecialAbility.h"
#include "corvane/util/UResourceFile.h"

extern UResourceFile* gResource;

namespace {

// Classes and effects a category-1 building and the flag-55 classes take.
constexpr int32_t kCategory1Class = 240;
constexpr int32_t kCategory1Effects[] = {212, 213, 214};
constexpr int32_t kFlag55Classes[] = {1601, 1602, 1603, 1604, 1597, 1598, 1599, 1600};
constexpr int32_t kConversionEffect = 94;
constexpr int32_t kStillConversionEffect = 247;
constexpr int32_t kCalamityItem = 5;
// The civilisation power whose unit set holds the detectors.
constexpr int32_t kDetectorPower = 44;

} // namespace

// Ids without a node in the player's tech tree are skipped. Buttons are loaded for human players
// alone, while a calamity item is applied for computer players too.
void ZVUnitClass::AcquireCommandItemsForPlayer(ZVUpgradePlayer& player) const
{
    if (!player.HasTechTree()) return;
    for (int32_t id : mCommandItemIds) {
        int32_t kind = 0;
        int32_t effect = 0;
        if (!player.GetTechNode(id, kind, effect)) continue;
        if (player.IsHuman()) player.LoadNodeButton(id);
        if (player.GetNodeObjectType(id) == kCalamityItem) player.ApplyNodeCalamity(id);
    }
}

// Undoes AcquireCommandItemsForPlayer under the same tests, so the player must still have the
// tree, the nodes and the human status of that call for the two to balance.
void ZVUnitClass::ReleaseCommandItemsForPlayer(ZVUpgradePlayer& player) const
{
    if (!player.HasTechTree()) return;
    for (int32_t id : mCommandItemIds) {
        int32_t kind = 0;
        int32_t effect = 0;
        if (!player.GetTechNode(id, kind, effect)) continue;
        if (player.IsHuman()) player.ReleaseNodeButton(id);
        if (player.GetNodeObjectType(id) == kCalamityItem) player.RemoveNodeCalamity(id);
    }
}

// What is taken depends on the category, flag 55, the class links, the conversion ability and the
// velocity. These must not change before ReleaseMediaForPlayer runs, or it gives back a different
// set.
void ZVUnitClass::AcquireMediaForPlayer(ZVUpgradePlayer& player) const
{
    if (IsBuildingOfCategory1()) {
        player.AcquireUnitClassMedia(kCategory1Class);
        for (int32_t effect : kCategory1Effects) player.AcquireGraphicEffect(effect);
    }
    if (mClassFlags.Test(55))
        for (int32_t id : kFlag55Classes) player.AcquireUnitClassMedia(id);
    for (const ZVUnitClass* link : {mProjectileClass, mCompletedClass, mAuxiliaryClass, mRemainsClass,
                                    mAlternativeClass})
        if (link != nullptr) player.AcquireUnitClassMedia(link->mId);
    // Entries must not be null: unlike the five links above, they are dereferenced without a test.
    for (size_t i = mRelatedClasses.size(); i-- > 0;) player.AcquireUnitClassMedia(mRelatedClasses[i]->mId);
    if (mConversionAbility > 0) {
        player.AcquireGraphicEffect(kConversionEffect);
        if (mMaxVelocity == 0.0f) player.AcquireGraphicEffect(kStillConversionEffect);
    }
    // The mark belongs to the class, not to a player. The cast is needed because the method is
    // const.
    const_cast<ZVUnitClass*>(this)->mMediaAcquired = 1;
}

void ZVUnitClass::ReleaseMediaForPlayer(ZVUpgradePlayer& player) const
{
    if (IsBuildingOfCategory1()) {
        player.ReleaseUnitClassMedia(kCategory1Class);
        for (int32_t effect : kCategory1Effects) player.ReleaseGraphicEffect(effect);
    }
    if (mClassFlags.Test(55))
        for (int32_t id : kFlag55Classes) player.ReleaseUnitClassMedia(id);
    for (const ZVUnitClass* link : {mProjectileClass, mCompletedClass, mAuxiliaryClass, mRemainsClass,
                                    mAlternativeClass})
        if (link != nullptr) player.ReleaseUnitClassMedia(link->mId);
    for (size_t i = mRelatedClasses.size(); i-- > 0;) player.ReleaseUnitClassMedia(mRelatedClasses[i]->mId);
    if (mConversionAbility > 0) {
        player.ReleaseGraphicEffect(kConversionEffect);
        if (mMaxVelocity == 0.0f) player.ReleaseGraphicEffect(kStillConversionEffect);
    }
    const_cast<ZVUnitClass*>(this)->mMediaAcquired = 0;
}

// A unit with stats is judged by bit terrainType of its own movement mask, so upgrades can differ
// from the class table; type 9, for example, tests bit 0x200. Without a unit or its stats the
// class table decides. A type outside that table is impassable in both cases.
bool ZVUnitClass::CanTraverseTerrainType(const ZVUnit* unit, int32_t terrainType) const
{
    if (terrainType < 0 || terrainType >= int32_t(mTerrainPassable.size())) return false;
    if (unit == nullptr || unit->GetStats() == nullptr) return mTerrainPassable[size_t(terrainType)] != 0;
    return (unit->GetStats()->mMovementMask >> terrainType & 1u) != 0;
}

uint32_t ZVUnitClass::GetMovementDomainMask() const
{
    // The three addends are separate bits, so the sum works as an OR: terrain 0 gives 4, terrain 1
    // gives 2 and terrain 9 gives 1, or 7 together. The table must hold at least ten entries, as
    // no size is checked here.
    return (mTerrainPassable[0] != 0 ? 4u : 0u) + (mTerrainPassable[9] != 0 ? 1u : 0u) +
           (mTerrainPassable[1] != 0 ? 2u : 0u);
}

void ZVUnitClass::GetFootprintCenter(int32_t tileX, int32_t tileY, float& x, float& y) const
{
    x = float(tileX);
    y = float(tileY);
    // Sizes of 0 and 1 keep the bare tile coordinate. A class of size 4 at tile 10 gets 10 + 2 =
    // 12.
    if (mTileSize > 1) {
        x += float(mTileSize) * 0.5f;
        y += float(mTileSize) * 0.5f;
    }
}

// Derives a fixed offset and angle from the tile alone, so the same tile looks the same on each
// call without stored state. Tile (5, 7) gives h = 35: x is 5.25 (35 % 3 = 2), y is 7.25 (11 % 3 =
// 2), and the angle is three quarter turns plus eight steps of 10 degrees, 350 in all. With either
// coordinate 0, h is 0 and both offsets are -0.25.
void ZVUnitClass::GetTilePlacementJitter(int32_t tileX, int32_t tileY, float& x, float& y, float& angle)
{
    // The product wraps as 32-bit; the remainders are taken of its value as
    // the unsigned word holds it, so negative tiles give the same pattern on
    // every machine.
    const uint32_t h = uint32_t(tileX) * uint32_t(tileY);
    x = float(tileX) + float(int32_t(h % 3u) - 1) * 0.25f;
    y = float(tileY) + float(int32_t((h / 3u) % 3u) - 1) * 0.25f;
    angle = float(h % 4u) * 1.5707964f + float(h % 9u) * 0.17453294f;
}

int32_t ZVUnitClass::GetRallyPointMode() const
{
    // Tested before the kinds, so a building with a category gets 5 even if its kind is listed
    // below.
    if (mCategory != 0 && IsBuilding()) return 5;
    if (mKind == 2 || mKind == 3 || mKind == 29 || mKind == 30 || mKind == 31 || (mKind == 21 && mCategory == 2))
        return 2;
    return 1;
}

// The first flag group this class carries decides alone. Flags 45 to 48 are interchangeable, so 45
// may rally to 48, but a class with both 45 and 44 is never matched on 44.
bool ZVUnitClass::CanRallyTo(const ZVUnitClass& other) const
{
    const ZVFlagSet& f = mClassFlags;
    const ZVFlagSet& o = other.mClassFlags;
    if (f.Test(45) || f.Test(46) || f.Test(47) || f.Test(48)) return o.Test(45) || o.Test(46) || o.Test(47) || o.Test(48);
    if (f.Test(44)) return o.Test(44);
    if (f.Test(50)) return o.Test(50);
    return false;
}

bool ZVUnitClass::IsSameResearchClass(int32_t classId) const
{
    auto pair = [](int32_t id) { return (id == 32 || id == 480) ? 1 : (id == 35 || id == 41) ? 2 : 0; };
    // Ids 32 and 480 form one pair, 35 and 41 the other. An id outside both maps to 0 and is
    // refused, even when compared with itself.
    return pair(mId) != 0 && pair(mId) == pair(classId);
}

void ZVUnitClass::GetFullName(UWideString& out) const
{
    out = mName;
    if (mNameSuffixTextId <= 0 || gResource == nullptr) return;
    UWideString suffix;
    // A return of 0 from GetString counts as success; otherwise the plain name stands. No
    // separator is added, so the suffix text must bring its own.
    if (gResource->GetString(mNameSuffixTextId, suffix) == 0 && suffix.GetLength() > 0) out += suffix;
}

int32_t ZVUnitClass::GetLaunchKind(const ZVComplexUnit& producer, const ZVUnitClass& produced) const
{
    if (mKind == 3) {
        if (mUnitType == 5) return 1;
        if (mUnitType == 20) return mClassFlags.Test(32) ? 4 : 2;
        return 3;
    }
    const ZVUnitClass* producerClass = producer.GetClass();
    // A producer without a class gets -1, which matches none of the listed ids.
    const int32_t producerId = producerClass != nullptr ? producerClass->mId : -1;
    const bool listed = producerId == 65 || producerId == 856 || producerId == 1029 || producerId == 938;
    if (mUnitType == 16 && !ZVIsProjectileKind(produced.mKind) && !listed) return 2;
    return 1;
}

bool ZVUnitClass::IsWeakenedPreyOf(const ZVComplexUnit& attacker, const ZVComplexUnit& target) const
{
    // Written as a negated comparison so that a NaN threshold is refused along with zero and
    // negative ones.
    if (!(mFinishingThreshold > 0.0f)) return false;
    const int32_t maximum = target.GetMaxHitPoints();
    // The threshold is a share of maximum hit points, limit included: with 0.25 and a maximum of
    // 80, a target at 20 passes and one at 21 does not.
    if (maximum <= 0 || float(target.mHitPoints) / float(maximum) > mFinishingThreshold) return false;
    const ZVUnitClass* attackerClass = attacker.GetClass();
    const ZVUnitClass* targetClass = target.GetClass();
    if (attackerClass == nullptr || targetClass == nullptr || !attackerClass->mSpecialAbility) return false;
    const int32_t set = ZVSpecialAbility(*attackerClass).GetUnitSet();
    return set > 0 && targetClass->IsInUnitSet(uint32_t(set));
}

bool ZVUnitClass::IsDetectorNear(const ZVComplexUnit& unit, float radius, bool countEnemies) const
{
    ZVCivPowerRecord power;
    if (!ZVCivPowersManager::GetPower(kDetectorPower, power) || power.mUnitSetID <= 0) return false;
    // A unit inside a holder is never detected, and a radius that is negative, infinite or NaN is
    // refused before it reaches the search.
    if (unit.mHolder.Get() != nullptr || !std::isfinite(radius) || radius < 0.0f) return false;
    const RTSPlayer* owner = unit.GetOwner();
    const GE3DPoint at = unit.GetPosition3D();
    const float reach = radius + 0.5f;
    ZVUnitList near;
    ZVUUCollectUnitsInRadiusByTiles(at.GetX(), at.GetY(), reach, near);
    for (const ZVComplexUnit* other : near) {
        if (other == nullptr || other == &unit || other->mHitPoints <= 0) continue;
        const RTSPlayer* player = other->GetOwner();
        if (player == nullptr || player == owner || player->GetPlayerNumber() == 0) continue;
        const ZVUnitClass* c = other->GetClass();
        if (c == nullptr || !c->IsInUnitSet(uint32_t(power.mUnitSetID))) continue;
        const GE3DPoint there = other->GetPosition3D();
        const float dx = there.GetX() - at.GetX(), dy = there.GetY() - at.GetY();
        // The tile search is only a first sieve; this is the exact circle. A radius of 4 gives a
        // reach of 4.5 and a limit of 20.25, so an offset of (3, 3), at 18, is in and (4, 3), at
        // 25, is out.
        if (dx * dx + dy * dy > reach * reach) continue;
        // A detector counts if its player has stance 1 toward the owner and the caller asked for
        // enemies, or if the unit is stealthed from that player.
        if ((countEnemies && ZVGetStance(player, owner) == 1) || ZVUUIsUnitStealthedFrom(unit, player)) return true;
    }
    return false;
}

// Lists the ring just outside the footprint, corners included: 8 tiles for size 1, 12 for size 2.
// Nothing is clipped to the map, so a footprint at tile 0 yields coordinates of -1 and callers
// must check them.
void ZVUnitClass::GetFootprintBorderTiles(int32_t tileX, int32_t tileY, std::vector<std::pair<int32_t, int32_t>>& tiles,
                                          bool append) const
{
    if (!append) tiles.clear();
    const int32_t side = mTileSize > 1 ? mTileSize : 1;
    for (int32_t x = tileX - 1; x <= tileX + side; ++x)
        for (int32_t y = tileY - 1; y <= tileY + side; ++y)
            if (x == tileX - 1 || x == tileX + side || y == tileY - 1 || y == tileY + side) tiles.emplace_back(x, y);
}

// Goes by unit set membership, in table order, skipping empty slots.
std::vector<ZVUnitClass*> ZVUnitClass::CollectClassesWithFlag(uint32_t unitSet)
{
    std::vector<ZVUnitClass*> found;
    for (ZVUnitClass* c : gUnitClassTable)
        if (c != nullptr && c->IsInUnitSet(unitSet)) found.push_back(c);
    return found;
}

// The slots of mFlags are numbered differently from terrain types: terrain 0 fills slot 1 and
// terrain 9 fills slot 3. Air classes may go everywhere and leave early.
void ZVUnitClass::GetPathTerrainRules(const ZVUnit* unit, ZVPathTerrainRules& rules) const
{
    rules.mFlags.fill(0);
    if ((mMovementDomain & kzvDomainAir) != 0) {
        rules.mFlags.fill(1);
        return;
    }
    auto t = [&](int32_t n) -> uint8_t { return CanTraverseTerrainType(unit, n) ? 1 : 0; };
    rules.mFlags[1] = t(0);
    rules.mFlags[2] = t(1);
    rules.mFlags[3] = t(9);
    rules.mFlags[7] = rules.mFlags[8] = rules.mFlags[9] = t(10);
    // Must follow the lines above, since it overwrites slots 8 and 9. Where terrain 1 is passable,
    // travel mode 2 closes slots 8 to 11, mode 1 closes just 8 and 10, and other modes close none
    // by themselves. Slot 7 keeps the plain answer for terrain 10.
    if (t(1) != 0) {
        rules.mFlags[10] = (mWaterTravelMode != 1 && mWaterTravelMode != 2) ? 1 : 0;
        rules.mFlags[8] = (t(10) != 0 && mWaterTravelMode != 1 && mWaterTravelMode != 2) ? 1 : 0;
        rules.mFlags[11] = mWaterTravelMode != 2 ? 1 : 0;
        rules.mFlags[9] = (t(10) != 0 && mWaterTravelMode != 2) ? 1 : 0;
    }
    rules.mFlags[4] = t(14);
    rules.mFlags[14] = IsInUnitSet(98) ? 1 : 0;
}

// The unit's tile is the low corner and the far edges are excluded: size 3 at tile 10 covers 10 to
// 12. The size comes from this class, so call it on the unit's own class.
bool ZVUnitClass::IsPointOnFootprint(int32_t tileX, int32_t tileY, const ZVUnit& unit) const
{
    const int32_t side = mTileSize > 1 ? mTileSize : 1;
    return tileX >= unit.GetTileX() && tileX < unit.GetTileX() + side && tileY >= unit.GetTileY() &&
           tileY < unit.GetTileY() + side;
}

float ZVUnitClass::GetElevationDamageFactor(const ZVUnitClass& shooter, float shooterHeight, const ZVUnitClass& target,
                                            float targetHeight, float ownerBonus)
{
    if ((shooter.mKind != 5 && shooter.mKind != 6) || !target.mClassFlags.Test(12)) return 1.0f;
    constexpr float k = 0.40824828f;
    const float d = shooterHeight - targetHeight;
    // The owner's bonus is added only for a shooter that is high enough above; the factor for
    // shooting from below and the neutral 1 ignore it.
    if (d >= ZVWorldTable::GetFloat(53) * k) return ZVWorldTable::GetFloat(55) + ownerBonus;
    if (d <= -ZVWorldTable::GetFloat(54) * k) return ZVWorldTable::GetFloat(56);
    return 1.0f;
}

// Compares squared distances, which order the same as real ones without a root. The 64-bit
// differences keep large tile gaps from overflowing, and the strict comparison treats equal
// distances as ties, as sorting needs. mFrom must be set.
bool ZVCloserToUnit::operator()(const ZVUnit* a, const ZVUnit* b) const
{
    auto d2 = [this](const ZVUnit* u) {
        const int64_t dx = int64_t(u->GetTileX()) - mFrom->GetTileX();
        const int64_t dy = int64_t(u->GetTileY()) - mFrom->GetTileY();
        return dx * dx + dy * dy;
    };
    return d2(a) < d2(b);
}

// Gives the ability points a conversion costs: the unit's maximum mana, but no more than the world
// value. With a cap of 50, a maximum of 80 costs 50 and one of 30 costs 30. Missing stats or a
// result below 1 cost nothing.
int32_t ZVUnitClass::GetCappedUpgradeValue(const ZVUnit& unit)
{
    constexpr size_t kConversionCostCap = 46;
    const int32_t current = unit.GetStats() != nullptr ? unit.GetStats()->mMaxMana : 0;
    const float cap = ZVWorldTable::GetFloat(kConversionCostCap);
    const float capped = std::min(float(current), cap);
    return capped >= 1.0f ? int32_t(capped) : 0;
}

float ZVUnitClass::GetConversionResistance(const ZVComplexUnit& target)
{
    const ZVCombatServices& cs = ZVGetCombatServices();
    if (cs.mConversionResistance != nullptr) return cs.mConversionResistance(target);
    const ZVUnitClassUpgrade* stats = target.GetStats();
    return stats != nullptr ? stats->mConversionResistance : 0.0f;
}

bool ZVUnitClass::IsConvertible(const ZVComplexUnit& target)
{
    const ZVCombatServices& cs = ZVGetCombatServices();
    if (cs.mConvertible != nullptr) return cs.mConvertible(target);
    const ZVUnitClassUpgrade* stats = target.GetStats();
    // A target without stats counts as convertible, just as it has zero resistance above.
    return stats == nullptr || stats->mConversionImmune == 0;
}

// busy is written only by the last test. Earlier returns leave the caller's value alone, so set it
// to false first to tell a refusal from a target that is merely occupied.
bool ZVUnitClass::CanConvertUnit(const ZVComplexUnit& converter, const ZVComplexUnit& target, bool& busy) const
{
    constexpr uint32_t kAlwaysConvertsFlag = 27;
    constexpr int32_t kBusyModifier = 4;
    const ZVCombatServices& cs = ZVGetCombatServices();
    const RTSPlayer* owner = target.GetOwner();
    if (owner == nullptr || owner->GetPlayerNumber() == 0 || owner == converter.GetOwner()) return false;
    if (ZVGetStance(converter.GetOwner(), owner) == 0) return false;
    const ZVUnitClassUpgrade* stats = converter.GetStats();
    if (stats == nullptr || !(stats->mConversionRate > 0.0f)) return false;
    if (!IsConvertible(target)) return false;
    if (cs.mConversionAbilityAvailable != nullptr && !cs.mConversionAbilityAvailable(converter)) return false;
    // Resistance of 1 or more bars conversion outright, and the negated form also turns away NaN.
    if (!(GetConversionResistance(target) < 1.0f) || target.mHitPoints <= 0) return false;
    const ZVUnitClass* targetClass = target.GetClass();
    if (targetClass == nullptr || !targetClass->IsTargetable()) return false;
    // The signs are tested before the casts, since a negative type would become a huge table
    // index.
    if (targetClass->mUnitType < 0 || mAmmunitionType < 0 ||
        ZVToHitTable::Get(size_t(targetClass->mUnitType), size_t(mAmmunitionType)) == 0.0f)
        return false;
    // A target whose class can itself convert needs a converter whose stats allow it.
    if (targetClass->mConversionRate != 0.0f && stats->mConvertPriests == 0) return false;
    if (converter.mAbilityPoints < GetCappedUpgradeValue(converter)) return false;
    if (targetClass->IsBuilding() && stats->mConvertBuildings == 0) return false;
    // Flag 27 on either side skips the busy test, so such a conversion may start on a target that
    // carries the modifier.
    if (mClassFlags.Test(kAlwaysConvertsFlag) || targetClass->mClassFlags.Test(kAlwaysConvertsFlag)) return true;
    busy = ZVUnitHasModifier(target, kBusyModifier);
    return !busy;
}
