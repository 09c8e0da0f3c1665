// Weapon fire and damage of the unit class.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "corvane/graphics/GE3DLine.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVEventEffects.h"
#include "halvenmoor/unitclasses/ZVSpecialAbility.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

// Resolves one attack by a unit, from the trigger to the hit points lost. ResolveAttack starts the
// reload, finds the target and aim point, then either calls ApplyHit at once or hands a projectile
// to a hook; events, ammunition and the launch node index follow. ApplyHit deals splash first,
// then the direct hit with its bonuses, kill credit and after-effects. Both damage paths end in
// TakeDamage and round through ComputeHitDamage. The hooks live in the one static services object
// returned here, and the code tests each for null before calling it, so an unset hook falls back
// to a default or skips its step.
ZVWeaponServices& ZVGetWeaponServices()
{
    static ZVWeaponServices services;
    return services;
}

namespace {

// hp x 10 without overflow.
int32_t SaturatingTimesTen(int32_t hp)
{
    // Widened to 64 bits before multiplying: 300000000 hit points give 3000000000, which is then
    // cut to the 32-bit maximum.
    const int64_t v = int64_t(hp) * 10;
    // The lower bound of 1 means that a bearer already at zero or negative hit points still takes
    // a real hit.
    return v > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(std::max<int64_t>(v, 1));
}

// The target's class is dereferenced without a test, so callers must have ruled out a null class
// first; ApplyHit and ApplySplashDamage both do. With no bonus hook installed the heights and the
// two classes alone decide the factor.
float ElevationFactor(const ZVComplexUnit& attacker, const ZVUnitClass& shooter, const ZVComplexUnit& target)
{
    const ZVWeaponServices& w = ZVGetWeaponServices();
    const float bonus = w.mGetElevationBonus != nullptr ? w.mGetElevationBonus(attacker) : 0.0f;
    return ZVUnitClass::GetElevationDamageFactor(shooter, attacker.GetPosition3D().GetZ(), *target.GetClass(),
                                                 target.GetPosition3D().GetZ(), bonus);
}

// An ownerless unit reports as player number 0.
uint32_t PlayerNumberOf(const ZVUnit& unit) { return unit.GetOwner() != nullptr ? unit.GetOwner()->GetPlayerNumber() : 0; }

// Meant to be asked after TakeDamage, since it reads the hit points as they are now. The target's
// class must not be null. Units of set 176 never count as kills, nor do units of the same owner or
// a friendly one.
bool IsEnemyKill(const ZVComplexUnit& target, const RTSPlayer* by)
{
    return target.mHitPoints <= 0 && target.GetOwner() != by && !ZVIsFriendly(by, target.GetOwner()) &&
           !target.GetClass()->IsInUnitSet(176);
}

// The kill goes to the attacker's total (or its holder's: a garrison's
// shot is the building's), which counts it toward promotion.
void CreditKill(ZVComplexUnit& attacker)
{
    ZVComplexUnit* credited = attacker.mHolder.Get() != nullptr ? attacker.mHolder.Get() : &attacker;
    // The total stops at 65535, because adding one more and casting to 16 bits would bring it back
    // to 0.
    if (credited->mTotalKills < 0xFFFF) credited->SetTotalKills(uint16_t(credited->mTotalKills + 1));
}

// Call it after the damage is dealt: only a target with no hit points left is thrown. The direct
// hit passes the firer's position as the origin of the push, splash passes the centre of the
// blast.
void KnockBackIfThrown(const ZVUnitClass& shooter, ZVComplexUnit& target, const GE3DPoint& from, float strength)
{
    if (shooter.IsInUnitSet(332) && target.mHitPoints <= 0 && target.GetClass()->IsInUnitSet(331) &&
        target.mCombat.mSubmerged == 0)
        shooter.KnockBack(target, from, strength, true);
}

// The class whose weapon does nothing to units under modifier 3.
constexpr int32_t kzvWardedAgainstClassId = 367;

bool HasModifier3(const ZVComplexUnit& unit)
{
    return ZVUnitHasModifier(unit, 3);
}

// The class whose shot pierces a line of units.
constexpr int32_t kzvPiercingClassId = 773;
constexpr int32_t kzvPiercingAbilityKind = 18;

// A piercing shot's line from the attacker towards the aim point, as long
// as the ability's length: the units it passes close enough by, nearest
// first, take the damage (those of the ability's unit set other than the
// target, up to its count) and calamity 23 (those not already under it).
void ApplyPiercingLine(const ZVSpecialAbility& ability, ZVComplexUnit& attacker,
                       const ZVComplexUnit& target, int32_t damage)
{
    const GE3DPoint a = attacker.GetPosition3D(), aim = target.GetPosition3D();
    // Left unnormalised for the moment so that its dot product with itself gives the squared
    // distance to the aim point, which the width formula below needs.
    GEVector dir(aim.GetX() - a.GetX(), aim.GetY() - a.GetY(), aim.GetZ() - a.GetZ());
    const float aimDistance2 = dir.DotProduct(dir);
    // Written as a negated comparison so that NaN is turned away along with zero; a zero vector
    // has no direction to normalise.
    if (!(aimDistance2 > 0.0f) || !std::isfinite(aimDistance2)) return;
    dir.Normalize();
    const float length = ability.GetLength(), outer = ability.GetOuterWidth(), inner = ability.GetInnerWidth();
    if (!(length > 0.0f) || !std::isfinite(length)) return;
    // The end depends on the ability's length and not on how far the target is, so units standing
    // behind the target can be hit too.
    const GE3DPoint end(a.GetX() + dir.GetX() * length, a.GetY() + dir.GetY() * length, a.GetZ() + dir.GetZ() * length);
    const float reach = std::isfinite(outer) ? std::fabs(outer) : 0.0f;
    ZVUnitList units;
    // The search box is flat and spans both ends of the line, widened by the outer width. It only
    // gathers candidates; the line tests below decide.
    ZVUUCollectUnitsInArea(std::max(a.GetY(), end.GetY()) + reach, std::min(a.GetX(), end.GetX()) - reach,
                           std::max(a.GetX(), end.GetX()) + reach, std::min(a.GetY(), end.GetY()) - reach, units);
    const GE3DLine line(a, dir);
    RTSPlayer* owner = attacker.GetOwner();
    std::vector<ZVComplexUnit*> passed;
    for (ZVComplexUnit* u : units) {
        if (u == nullptr || u == &attacker || u->GetClass() == nullptr || ZVIsFriendly(owner, u->GetOwner())) continue;
        const GE3DPoint p = u->GetPosition3D();
        const float r = u->GetClass()->GetRadius();
        float t = 0.0f;
        // Both width tests must pass. This one caps the allowance at the outer width, however far
        // away the unit is.
        if (!line.Intersects(p, r + outer, t)) continue;
        const float dx = p.GetX() - a.GetX(), dy = p.GetY() - a.GetY();
        // The allowance grows with the square of the distance. With outer 2, inner 1 and the aim
        // point 10 away, a unit 5 away gets its radius plus 1 x 25/100 = 0.25, and one at 10 gets
        // its radius plus 1. At 20 the formula gives 4, but the test above has already limited it
        // to 2.
        const float widened = r + (outer - inner) * ((dx * dx + dy * dy) / aimDistance2);
        if (!line.Intersects(p, widened, t)) continue;
        passed.push_back(u);
    }
    std::stable_sort(passed.begin(), passed.end(), ZVCloserToUnit{&attacker});
    const int32_t most = ability.GetCount();
    const int32_t set = ability.GetUnitSet();
    int32_t damaged = 0;
    ZVCalamityManager& calamities = ZVCalamityManager::GetSingleton();
    for (ZVComplexUnit* u : passed) {
        // Only damaged units use up the count, yet reaching it ends the calamity as well. With a
        // count of 2, a unit outside the set gets just the calamity and costs nothing, while those
        // behind the second damaged unit get neither.
        if (damaged >= most) break;
        // The reference keeps the unit valid while it is still used after TakeDamage, which may
        // kill it.
        u->Reference();
        // The target has already taken its direct hit in ApplyHit, so here it can only receive the
        // calamity. The sign test must precede the cast, which would turn a negative set into a
        // huge number.
        if (u != &target && set >= 0 && u->GetClass()->IsInUnitSet(uint32_t(set))) {
            u->TakeDamage(&attacker, damage, PlayerNumberOf(attacker), true, true);
            ++damaged;
        }
        if (!u->HasEffect(23) && calamities.GetCalamityClass(23) != nullptr)
            calamities.CastUnitCalamity(23, attacker.GetID(), u->GetID(), PlayerNumberOf(attacker));
        u->ReleaseReference();
    }
}

// Offsets of 3 and 4 tiles give 25. The sum is built in 64 bits and capped, so a very distant
// object stays distant instead of wrapping to a negative value that would pass a radius test.
int32_t SquaredTileDistance(const ZVUnit& a, const ZVUnit& b)
{
    const int64_t dx = int64_t(a.GetTileX()) - b.GetTileX(), dy = int64_t(a.GetTileY()) - b.GetTileY();
    const int64_t d = dx * dx + dy * dy;
    return d > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(d);
}

} // namespace

// Multiplies two table entries, so 0.5 and 1.5 give 0.75. Negative types are rejected before the
// casts to size_t, which would make them enormous indices. Callers take 0 to mean that the weapon
// cannot hurt this target and deal nothing, not even the minimum of 1.
float ZVUnitClass::GetDamageFactor(const ZVUnitClass& target, int32_t ammunitionType, int32_t attackType)
{
    if (!target.IsTargetable() || target.mUnitType < 0 || ammunitionType < 0 || target.mDamageType < 0 ||
        attackType < 0)
        return 0.0f;
    return ZVFamilyTable::Get(size_t(target.mUnitType), size_t(ammunitionType)) *
           ZVToHitTable::Get(size_t(target.mDamageType), size_t(attackType));
}

// Armour is a flat amount taken off the damage, looked up by attack type. A unit without stats, or
// a type outside the table, has none.
float ZVUnitClass::GetArmour(const ZVUnit& target, int32_t attackType)
{
    const ZVUnitClassUpgrade* stats = target.GetStats();
    if (stats == nullptr || attackType < 0 || attackType >= int32_t(stats->mArmour.size())) return 0.0f;
    return stats->mArmour[size_t(attackType)];
}

// Factor 1.5, attack 10 and armour 3 give 12; elevation 1.25 raises that to 15 and 0.75 lowers it
// to 9. Elevation shifts the value by at least one point before rounding: 2 at 1.25 becomes 3, not
// 2.5. Once the factor is positive the result is never below 1, however thick the armour.
int32_t ZVUnitClass::ComputeHitDamage(float factor, float attack, float armour, float elevation)
{
    if (factor <= 0.0f) return 0;
    float damage = factor * attack - armour;
    if (elevation > 1.0f)
        damage = std::max(elevation * damage, damage + 1.0f);
    else if (elevation < 1.0f)
        damage = std::min(elevation * damage, damage - 1.0f);
    const float rounded = std::floor(damage + 0.5f);
    // The negated form also sends NaN to 1, which keeps it away from the integer cast below.
    if (!(rounded >= 1.0f)) return 1;
    // 2147483520 is the largest float below 2^31; casting anything from 2^31 up to int32_t would
    // be undefined.
    return rounded >= 2147483520.0f ? std::numeric_limits<int32_t>::max() : int32_t(rounded);
}

// Target may be null: the bearer's own damage, the recoil and the splash still happen, and the
// method stops before the direct hit. Steps run in that order, so a weapon whose factor against
// the target is zero has already splashed its surroundings.
void ZVUnitClass::ApplyHit(ZVComplexUnit& attacker, ZVComplexUnit* target)
{
    // A suicide weapon takes its bearer: one saturating hit (the bearer may
    // be one that damage does not reach, which must not keep it looping).
    if (mClassFlags.Test(36)) attacker.TakeDamage(&attacker, SaturatingTimesTen(attacker.mHitPoints), 0, true, true);
    // This weapon cannot touch a target under modifier 3.
    if (mId == kzvWardedAgainstClassId && target != nullptr && HasModifier3(*target)) return;

    // The effective class supplies the upgrade stats, ammunition type, damage type and kind.
    // Flags, unit sets, the id and the ability are still read from this class. An id that finds no
    // class leaves this one in effect.
    const ZVUnitClass* effective = this;
    if (attacker.mCombat.mEffectiveClassId != 0)
        if (ZVUnitClass* c = ZVGetUnitClass(attacker.mCombat.mEffectiveClassId)) effective = c;
    ZVComplexUnit* ownerUnit = attacker.mHolder.Get();
    // Such classes keep the stats and attack of the firing unit itself; others take the owner's
    // upgrade of the effective class and, outside set 313, the attack of the unit holding them.
    const bool ownStats = mTimerDurationMs > 0 || mId == 1594;
    const ZVUnitClassUpgrade* stats = attacker.GetStats();
    if (!ownStats) {
        ZVUnitServices& us = ZVGetUnitServices();
        if (us.mGetUpgrade != nullptr)
            if (ZVUnitClassUpgrade* s = us.mGetUpgrade(attacker.GetOwner(), effective->mId)) stats = s;
    }
    float attack = attacker.GetAttack();
    if (!ownStats && !IsInUnitSet(313) && ownerUnit != nullptr) attack = ownerUnit->GetAttack();
    if (IsInUnitSet(333)) {
        // The shot pushes its firer back along its line of fire.
        GE3DPoint launch(0.0f, 0.0f, 0.0f);
        GEVector direction(0.0f, 0.0f, 0.0f);
        GetLaunchPointAndDirection(attacker, launch, direction);
        ApplyRecoil(attacker, nullptr, launch, direction);
    }

    const float radius = stats != nullptr ? stats->mAreaEffect : 0.0f;
    // Must come before the null test below, as a shot with no target can still splash. The target
    // is handed over so that the splash skips it and it is not damaged twice.
    if (radius != 0.0f && !mClassFlags.Test(52))
        ApplySplashDamage(attacker, radius, attack, effective->mAmmunitionType, effective->mDamageType, target);
    if (target == nullptr || target->GetClass() == nullptr) return;

    // An attack of zero or less is turned into a zero factor here, because ComputeHitDamage would
    // otherwise raise it to 1.
    const float factor = attack <= 0.0f ? 0.0f
                                        : GetDamageFactor(*target->GetClass(), effective->mAmmunitionType,
                                                          effective->mDamageType);
    if (factor <= 0.0f) return;
    int32_t damage = ComputeHitDamage(factor, attack, GetArmour(*target, effective->mDamageType),
                                      ElevationFactor(attacker, *this, *target));

    RTSPlayer* owner = attacker.GetOwner();
    if (ZVIsFriendly(owner, target->GetOwner())) {
        const ZVComplexUnit& alerted = ownerUnit != nullptr ? *ownerUnit : attacker;
        // An alert counter above zero on the firer or its holder leaves friendly damage whole,
        // hence the empty branch. The herd's tenth is rounded up, so 12 becomes 2 and a bite is
        // never reduced to nothing.
        if (alerted.mCombat.mAlertCounter > 0 || attacker.mCombat.mAlertCounter > 0) {
        } else if (attacker.mHerd != nullptr || attacker.mCombat.mInHerd != 0) {
            // An animal of a herd (a wolf biting the nature player's deer)
            // bites a tenth.
            damage = int32_t(std::ceil(float(damage) * 0.1f));
        } else {
            // Zero damage does not end the hit: TakeDamage is still called and the later steps,
            // such as a carried calamity, still run.
            damage = 0;
        }
    }

    const ZVSpecialAbility ability(*this);
    if (ability.IsPresent()) {
        const ZVComplexUnit& bonusHolder = ownerUnit != nullptr ? *ownerUnit : attacker;
        // The adjustments compound in this order, the first rounding up and the next two down.
        // With damage 10, factor 1.5 and all three active for 4 members: 15, then 22, then 22 x
        // 1.5 / 4 = 8.
        if (bonusHolder.mCombat.mDamageBonusA != 0) damage = int32_t(std::ceil(float(damage) * ability.GetFactor()));
        if (attacker.mCombat.mDamageBonusB != 0) damage = int32_t(std::floor(float(damage) * ability.GetFactor()));
        if (attacker.mCombat.mMemberCount > 1)
            damage = int32_t(std::floor(float(damage) * ability.GetFactor() / float(attacker.mCombat.mMemberCount)));
        // Adds a share of the second factor in proportion to the ability points held: 50 of 100
        // with a factor of 20 adds 10. The test on the maximum also guards the division.
        if (ability.GetKind() == 19 && stats != nullptr && stats->mMaxMana > 0)
            damage += int32_t(
                std::floor(float(attacker.mAbilityPoints) / float(stats->mMaxMana) * ability.GetSecondFactor()));
    }

    // Noted before the damage, so that the resource cut further down happens only on the hit that
    // kills.
    const bool wasAlive = target->mHitPoints > 0;
    // Held until the end of the method, since hit points, class and resources are read after a
    // blow that may be fatal.
    target->Reference();
    target->TakeDamage(&attacker, damage, PlayerNumberOf(attacker), true, true);
    KnockBackIfThrown(*this, *target, attacker.GetPosition3D(), std::max(radius, 1.0f));
    attacker.mFlags.Clear(9);
    // A credited kill replaces the carried calamity. A dead target that earns no credit, being
    // friendly or in set 176, still goes to the second branch.
    if (IsEnemyKill(*target, owner))
        CreditKill(attacker);
    else if (stats != nullptr && stats->mCarriedCalamityId > 0)
        CastOnHitCalamity(ownerUnit != nullptr ? *ownerUnit : attacker, *target);

    // A target already stunned is passed over, so repeated hits do not extend its stun.
    if ((ability.GetKind() == 7 || ability.GetKind() == 35) && target->mHitPoints > 0 &&
        ability.GetUnitSet() >= 0 && target->GetClass()->IsInUnitSet(uint32_t(ability.GetUnitSet())) &&
        target->mCombat.mStunned == 0) {
        URandom* random = ZVGetUnitServices().mRandom;
        // The draw has to exceed the factor, so a higher factor makes stuns rarer. Without a
        // random source there are none.
        if (random != nullptr && float(random->Generate()) > ability.GetFactor()) {
            target->mCombat.mStunned = 1;
            target->mCombat.mStunTimeLeft = int32_t(ability.GetLength());
        }
    }
    // The killing hit leaves a quarter of the resource, rounded to nearest: 100 becomes 25 and 29
    // becomes 7. An effective class of kind 6 leaves it whole.
    if (damage > 0 && effective->mKind != 6 && wasAlive && target->mHitPoints <= 0 && target->GetClass()->mKind == 5 &&
        target->mResourceType == 2)
        target->mResourceAmount = int32_t(std::floor(float(target->mResourceAmount) * 0.25f + 0.5f));
    // Passes on the final damage with all the target's adjustments in it; armour and elevation are
    // not worked out again for the units along the line.
    if (mId == kzvPiercingClassId && ability.GetKind() == kzvPiercingAbilityKind)
        ApplyPiercingLine(ability, attacker, *target, damage);
    target->ReleaseReference();
}

// Walks the tiles around the centre and damages each eligible unit once. The primary target is
// only marked as hit, because ApplyHit deals with it separately.
void ZVUnitClass::ApplySplashDamage(ZVComplexUnit& attacker, float radius, float attack, int32_t ammunitionType,
                                    int32_t attackType, ZVComplexUnit* primary)
{
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr) return;
    GE3DPoint centre = attacker.GetPosition3D();
    // The blast normally centres on the firer. Flag 60 moves it to the primary target, and then
    // there is no blast without one, but an effective class id cancels the move.
    if (mClassFlags.Test(60) && attacker.mCombat.mEffectiveClassId == 0) {
        if (primary == nullptr) return;
        centre = primary->GetPosition3D();
    }
    // Stops a second hit on anything met again, whether on another tile or after the scan
    // restarts.
    std::vector<const ZVUnit*> hit;
    if (primary != nullptr) hit.push_back(primary);
    RTSPlayer* owner = attacker.GetOwner();
    const ZVComplexUnit* ownerUnit = attacker.mHolder.Get();
    const float r2 = radius * radius;
    // Rounded up so that the square of tiles covers the whole radius: 2.4 gives a reach of 3, a
    // square of 7 by 7 tiles.
    const int32_t reach = int32_t(std::ceil(radius));
    const int32_t cx = int32_t(std::floor(centre.GetX() + 0.5f)), cy = int32_t(std::floor(centre.GetY() + 0.5f));
    const bool fellsTrees = mId == 500 || mId == 508;

    bool restart = true;
    // Killing a unit that carried others starts the scan over, so that units now on tiles already
    // passed are found. It ends because a restart needs a newly hit unit, and those in the hit
    // list are skipped.
    while (restart) {
        restart = false;
        for (int32_t y = cy - reach; y <= cy + reach && !restart; ++y) {
            for (int32_t x = cx - reach; x <= cx + reach && !restart; ++x) {
                // Negative coordinates must go before the unsigned casts, which would turn them
                // into huge ones.
                if (x < 0 || y < 0) continue;
                RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
                if (tile == nullptr) continue;
                // Snapshot the tile's units: hits may move them.
                std::vector<ZVUnit*> objects;
                for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext)
                    if (node->mUnit != nullptr) objects.push_back(static_cast<ZVUnit*>(node->mUnit));
                for (ZVUnit* object : objects) {
                    if (restart) break;
                    if (std::find(hit.begin(), hit.end(), object) != hit.end()) continue;
                    ZVComplexUnit* unit = object->GetComplexUnit();
                    const ZVUnitClass* uc = object->GetClass();
                    if (uc == nullptr) continue;
                    // Trees are measured in whole tiles from the firer, not from the blast centre
                    // as units are.
                    if (fellsTrees && unit == nullptr && object->mResourceAmount > 0 && uc->mIsWood != 0 &&
                        float(SquaredTileDistance(attacker, *object)) <= r2) {
                        hit.push_back(object);
                        // Adding pi turns the direction round to point from the tree back to the
                        // firer; for a tree straight along +x the heading is 3.14. The loops bring
                        // it into the range from 0 up to 2 pi.
                        float heading = std::atan2(float(object->GetTileY() - attacker.GetTileY()),
                                                   float(object->GetTileX() - attacker.GetTileX())) +
                                        3.1415927f;
                        while (heading >= 6.2831855f) heading -= 6.2831855f;
                        while (heading < 0.0f) heading += 6.2831855f;
                        object->mHeading = heading;
                        object->ConsumeResource(object->mResourceAmount);
                        continue;
                    }
                    if (unit == nullptr || unit->mHitPoints <= 0) continue;
                    const bool friendly = ZVIsFriendly(owner, unit->GetOwner());
                    if (friendly && !(mFriendlyFireFactor > 0.0f)) continue;
                    const GE3DPoint& p = unit->GetPosition3D();
                    // Ordinary units are measured in three dimensions from their position,
                    // buildings on the flat from the centre of their footprint.
                    if (!uc->IsBuilding()) {
                        const float dx = p.GetX() - centre.GetX(), dy = p.GetY() - centre.GetY(),
                                    dz = p.GetZ() - centre.GetZ();
                        if (dx * dx + dy * dy + dz * dz > r2) continue;
                    } else {
                        float bx = 0, by = 0;
                        unit->GetFootprintCentre(bx, by);
                        float dx = bx - centre.GetX(), dy = by - centre.GetY();
                        float d2 = dx * dx + dy * dy;
                        if (ownerUnit != nullptr && ownerUnit->GetClass() != nullptr &&
                            ownerUnit->GetClass()->mClassFlags.Test(9))
                            d2 -= 0.4f;
                        // 0.7071 times the side is the distance from a square's centre to its
                        // corner. A size of 2 with a radius of 1 reaches 2.41.
                        const float reachB = float(uc->mTileSize) * 0.7071f + radius;
                        if (d2 > reachB * reachB) continue;
                        if (mId == 523 && !uc->IsInUnitSet(382)) continue;
                    }
                    if (!unit->IsTargetOf(*this)) continue;
                    // Marked before the modifier and factor checks, so a unit this weapon cannot
                    // hurt is not examined again after a restart.
                    hit.push_back(unit);
                    if (mId == kzvWardedAgainstClassId && HasModifier3(*unit)) continue;
                    const float factor = GetDamageFactor(*uc, ammunitionType, attackType);
                    if (factor <= 0.0f) continue;
                    // The formula is spelled out here because the friendly fire factor has to be
                    // applied before rounding.
                    float damage = factor * attack - GetArmour(*unit, attackType);
                    const float m = ElevationFactor(attacker, *this, *unit);
                    if (m > 1.0f)
                        damage = std::max(m * damage, damage + 1.0f);
                    else if (m < 1.0f)
                        damage = std::min(m * damage, damage - 1.0f);
                    if (friendly) damage *= mFriendlyFireFactor;
                    // Factor 1, no armour and level elevation leave just the rounding and the
                    // minimum: 8 at a friendly factor of 0.25 gives 2, and at 0.05 gives 1.
                    const int32_t amount = ComputeHitDamage(1.0f, damage, 0.0f, 1.0f);
                    // Read before the hit, while the cargo still shows what the unit was carrying.
                    const bool carried = !unit->mCargo.empty();
                    const bool wasAlive = unit->mHitPoints > 0;
                    unit->Reference();
                    unit->TakeDamage(&attacker, amount, PlayerNumberOf(attacker), true, true);
                    KnockBackIfThrown(*this, *unit, centre, radius);
                    if (IsEnemyKill(*unit, owner)) CreditKill(attacker);
                    // The quarter is rounded up here, so 29 leaves 8.
                    if (mKind != 6 && wasAlive && unit->mHitPoints <= 0 && uc->mKind == 5 && unit->mResourceType == 2)
                        unit->mResourceAmount = int32_t(std::ceil(float(unit->mResourceAmount) * 0.25f));
                    if (carried && unit->mHitPoints <= 0) restart = true;
                    unit->ReleaseReference();
                }
            }
        }
    }
}

// Carries out one shot. Reload, events and ammunition are handled even when no projectile is
// launched or the shot is blocked.
void ZVUnitClass::ResolveAttack(ZVComplexUnit& unit, int32_t calamityId)
{
    const ZVWeaponServices& w = ZVGetWeaponServices();
    ZVCombatServices& cs = ZVGetCombatServices();
    const uint32_t nodes = w.mGetLaunchNodeCount != nullptr ? w.mGetLaunchNodeCount(unit) : 0;
    // The index was wrapped by the count of the animation that fired last;
    // the current animation may have fewer launch nodes.
    if (nodes > 0 && uint32_t(unit.mCombat.mLaunchNodeIndex) >= nodes)
        unit.mCombat.mLaunchNodeIndex = int32_t(uint32_t(unit.mCombat.mLaunchNodeIndex) % nodes);
    const int32_t givenCalamity = calamityId;
    ZVUnitClass* projectile = nullptr;
    if (unit.mCombat.mAlternateWeapon != 0) {
        // No calamity classes are loaded: the alternate weapon names no class.
        unit.mCombat.mAlternateWeapon = 0;
        if (cs.mDeferStateChange != nullptr) cs.mDeferStateChange(unit.GetOwner(), unit, 5000, nullptr);
    }
    if (mId == 797) unit.mAbilityPoints = 0;
    // The timer is set only once it has run out, so further shots during a running reload do not
    // prolong it. The penalty makes 1000 into 1500.
    if (unit.mCombat.mReloadTimer <= 0) {
        const ZVUnitClassUpgrade* stats = unit.GetStats();
        unit.mCombat.mReloadTimer = stats != nullptr ? stats->mReloadTime : mReloadTimeMs;
        if (mSpecialFire != 0 && unit.mCombat.mFirePenalty != 0)
            unit.mCombat.mReloadTimer = int32_t(std::floor(float(unit.mCombat.mReloadTimer) * 1.5f + 0.5f));
    }
    if (projectile == nullptr) projectile = mProjectileClass;
    ZVComplexUnit* target = nullptr;
    // An installed hook has the last word: if it returns null, the goal is not consulted.
    if (w.mGetShotTarget != nullptr) {
        target = w.mGetShotTarget(unit);
    } else if (ZVUnitGoal* goal = unit.GetCurrentGoal();
               goal != nullptr && (goal->GetType() == kzvGoalAttackUnit || goal->GetType() == kzvGoalCastCalamity)) {
        target = ZVGetGoalTargetUnit(goal);
    }
    const ZVUnitClass* tc = target != nullptr ? target->GetClass() : nullptr;
    // A class of the water domain shooting at an air target drops its projectile and takes the
    // immediate path below.
    if ((mMovementDomain & kzvDomainWater) != 0 && tc != nullptr && (tc->mMovementDomain & kzvDomainAir) != 0)
        projectile = nullptr;
    GE3DPoint point = target != nullptr ? target->GetPosition3D() : unit.GetPosition3D();
    if (w.mGetAimPoint != nullptr) {
        const ZVComplexUnit* holder = unit.mHolder.Get();
        const bool elevated = projectile != nullptr &&
                              ((tc != nullptr && (tc->mMovementDomain & kzvDomainAir) != 0) ||
                               (unit.GetStats() != nullptr && unit.GetStats()->mSecondAttackHold != 0) ||
                               (holder != nullptr && holder->GetStats() != nullptr && holder->GetStats()->mSecondAttackHold != 0));
        w.mGetAimPoint(unit, target, point, elevated);
    }
    if (projectile == nullptr) {
        ZVComplexUnit* victim = target;
        bool direct = true;
        // Only shots with a range above 1 and no special fire are traced. A blocked shot never
        // reaches the intended victim; the unit met takes the hit if it is an enemy. Target then
        // becomes that unit, possibly null, and the events below follow it.
        if (unit.GetRange() > 1.0f && target != nullptr && mSpecialFire == 0 && w.mTraceLineOfFire != nullptr) {
            ZVComplexUnit* met = nullptr;
            if (w.mTraceLineOfFire(unit, target, met)) {
                direct = false;
                target = met;
                if (met != nullptr && met->GetOwner() != unit.GetOwner() && !ZVIsFriendly(unit.GetOwner(), met->GetOwner()))
                    ApplyHit(unit, met);
            }
        }
        if (direct) ApplyHit(unit, victim);
    } else {
        // Without a target unit the shot goes at the ground goal's point; a
        // shot with neither would be aimed at the firer's own feet and hang
        // there, so none is launched (a bomb falls the way it is dropped).
        bool aimed = target != nullptr || projectile->mKind == 11;
        if (ZVUnitGoal* goal = unit.GetCurrentGoal(); !aimed && goal != nullptr && goal->GetType() == kzvGoalAttackGround) {
            if (w.mGetAimPoint == nullptr) goal->GetTargetPoint(point);
            aimed = true;
        }
        // A calamity passed in by the caller takes precedence over the projectile's own.
        const int32_t carried = calamityId != 0 ? calamityId : projectile->mCarriedCalamityId;
        if (aimed && w.mFireProjectile != nullptr) w.mFireProjectile(unit, *projectile, target, point, carried, nodes > 0);
    }
    if (target != nullptr) {
        unit.CreateEvent(132, 0, target, false, false);
        target->CreateEvent(132, 0, &unit, false, false);
    }
    if (nodes > 0) {
        // The event number comes from the node that has just fired, so this must precede the
        // advance below. Index 0 gives event 1, or 97 when calamity 79 was passed in, and index 2
        // gives 99.
        const int32_t index = unit.mCombat.mLaunchNodeIndex;
        unit.CreateEvent(index == 0 && givenCalamity != 79 ? 1u : uint32_t(97 + index), 0, target, false, false);
    }
    if (mUsesAmmunition != 0) {
        // The count stops at 0 and never goes negative. For kind 3 the last round also ends the
        // flight time.
        unit.mAmmunition = unit.mAmmunition > 1 ? unit.mAmmunition - 1 : 0;
        if (mKind == 3 && unit.mAmmunition == 0) unit.mFlightTime = 0;
    }
    // With 3 nodes the index runs 0, 1, 2, 0. The listed classes return to the first node after
    // each shot, and a count of zero must be caught here because the modulo would divide by it.
    if (nodes == 0 || mId == 749 || mId == 1357 || mId == 1388)
        unit.mCombat.mLaunchNodeIndex = 0;
    else
        unit.mCombat.mLaunchNodeIndex = int32_t((uint32_t(unit.mCombat.mLaunchNodeIndex) + 1) % nodes);
    if (mClassFlags.Test(30) && cs.mDeferStateChange != nullptr) cs.mDeferStateChange(unit.GetOwner(), unit, 3000, nullptr);
}
