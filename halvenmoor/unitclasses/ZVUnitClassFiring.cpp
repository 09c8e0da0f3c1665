// Firing: a ranged unit's shot becomes a projectile unit of the weapon's
// projectile class, launched from a turret's launch node or from the body
// at the aim point, and the facing tests the attack goals ask before they
// fire.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "corvane/util/UMFastMath.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/simulation/ZVProjectileFlight.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVProduction.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kPi = 3.14159265f;
// The facing tolerance of a narrow test: 2.5 degrees.
constexpr float kNarrowFacing = 0.043633234f;
// A firing arc of 0 in the record stands for 20 degrees.
constexpr float kDefaultFiringArc = 0.34906584f;
// Class flag 52: the "projectile" is a launched unit of its own.
constexpr uint32_t kLaunchedUnitFlag = 52;
// The firing classes whose shots always scatter.
bool AlwaysScatters(int32_t id) { return id == 797 || id == 1393 || id == 507 || id == 1074; }

float WrapAngle(float a)
{
    if (!std::isfinite(a)) return 0.0f;
    a = std::fmod(a, 2.0f * kPi);
    if (a > kPi) a -= 2.0f * kPi;
    if (a < -kPi) a += 2.0f * kPi;
    return a;
}

float SizeScale(const ZVComplexUnit& unit)
{
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    return stats != nullptr && stats->mUnitScale > 0.0f ? stats->mUnitScale : 1.0f;
}

// The angle between a unit's weapon direction and the 2-D direction to the
// point, in [0, pi].
float AngleTo(const ZVComplexUnit& unit, float weaponYaw, const GE3DPoint& from, const GE3DPoint& point)
{
    GETransformation yaw;
    yaw.MakeIdentity();
    yaw.SetOrientationYPR(weaponYaw, 0.0f, 0.0f);
    GEVector turned(0, 0, 0), forward(0, 0, 0);
    yaw.Apply(GEVector(0.0f, 1.0f, 0.0f), turned);
    unit.mLocation.Apply(turned, forward);
    forward = GEVector(forward.GetX(), forward.GetY(), 0.0f);
    GEVector to(point.GetX() - from.GetX(), point.GetY() - from.GetY(), 0.0f);
    const float lf = forward.DotProduct(forward), lt = to.DotProduct(to);
    if (!(lf > 0.0f) || !(lt > 0.0f) || !std::isfinite(lf) || !std::isfinite(lt)) return 0.0f;
    forward.Normalize();
    to.Normalize();
    return std::fabs(std::acos(std::clamp(forward.DotProduct(to), -1.0f, 1.0f)));
}

// The unit's launch orientation at the launch point toward the aim point.
GETransformation LaunchTransformation(const ZVUnitClass& firer, const ZVUnitClass& projectile,
                                      const ZVComplexUnit& unit, const GE3DPoint& launch, const GE3DPoint& aim)
{
    GETransformation t = unit.mLocation;
    const float toAim = UMArcTan2(-(aim.GetX() - launch.GetX()), aim.GetY() - launch.GetY());
    if (firer.mKind == 2) {
        t.MakeIdentity();
        t.SetOrientationYPR(toAim, 0.0f, 0.0f);
    } else if (projectile.mKind == 11 && projectile.mClassFlags.Test(kLaunchedUnitFlag)) {
        t.MakeIdentity();
        t.SetOrientationYPR(unit.mLocation.GetYaw() + kPi * 0.5f, 0.0f, 0.0f);
    } else {
        t.Revolve(WrapAngle(toAim - unit.mLocation.GetYaw()), 0.0f, 0.0f);
    }
    t.SetPosition(launch);
    return t;
}

ZVComplexUnit* CreateShot(ZVUnitClass& projectile, const GETransformation& where, ZVComplexUnit& firer)
{
    RTSPlayer* owner = firer.GetOwner();
    if (owner == nullptr) return nullptr;
    // The running game makes its units through its own creation seam; the
    // class's slot serves a world without one.
    if (const auto create = ZVGetEconomyServices().mCreateUnit) {
        // That seam places the unit; the class gives the shot its flight
        // state.
        ZVComplexUnit* shot = create(projectile, where, owner, &firer);
        if (shot != nullptr) projectile.InitializeNewUnit(*shot);
        return shot;
    }
    ZVUnit* made = projectile.CreateUnitAtTransformation(where, owner->GetPlayerIndex(), false, &firer);
    return made != nullptr ? made->GetComplexUnit() : nullptr;
}

// The squared distance from a point to the segment a-b.
float SegmentDistance2(const GE3DPoint& a, const GE3DPoint& b, const GE3DPoint& q)
{
    const float ux = b.GetX() - a.GetX(), uy = b.GetY() - a.GetY(), uz = b.GetZ() - a.GetZ();
    const float wx = q.GetX() - a.GetX(), wy = q.GetY() - a.GetY(), wz = q.GetZ() - a.GetZ();
    const float uu = ux * ux + uy * uy + uz * uz;
    float t = uu > 0.0f && std::isfinite(uu) ? (wx * ux + wy * uy + wz * uz) / uu : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = wx - t * ux, dy = wy - t * uy, dz = wz - t * uz;
    return dx * dx + dy * dy + dz * dz;
}

// A unit's body for a shot: a sphere of its class's outer radius (at least
// half a tile) about its aim point, half its height above its feet.
bool MeetsBody(const ZVComplexUnit& unit, const GE3DPoint& from, const GE3DPoint& to, float shotRadius)
{
    const ZVUnitClass* c = unit.GetClass();
    const float radius = std::max(c != nullptr ? c->mOuterRadius : 0.0f, 0.5f) * SizeScale(unit) + shotRadius;
    GE3DPoint centre = unit.GetPosition3D();
    centre.SetZ(centre.GetZ() + 0.5f * radius);
    return SegmentDistance2(from, to, centre) <= radius * radius;
}

// Where a shot leaves the body.
GE3DPoint BodyLaunchPoint(const ZVComplexUnit& unit)
{
    // The weapon-mount node, else half a unit above the unit's origin, by
    // its size.
    const ZVWeaponServices& w = ZVGetWeaponServices();
    GE3DPoint launch(0.0f, 0.0f, 0.0f);
    int32_t turret = -1;
    if (w.mGetWeaponNode == nullptr || !w.mGetWeaponNode(unit, launch, turret)) {
        const float scale = SizeScale(unit);
        unit.mLocation.Apply(GE3DPoint(0.0f, 0.0f, 0.5f * scale), launch);
    }
    return launch;
}

// Sends a shot that stands at the launch transformation: its launcher,
// recoil, carried calamity, goal (the target, else the ground at the aim),
// its class's launch and the launch effects.
void SendShot(ZVUnitClass& firer, ZVComplexUnit& unit, ZVComplexUnit& shotUnit, ZVUnitClass& shotClass,
              const GETransformation& where, ZVComplexUnit* target, const GE3DPoint& aim, int32_t calamityId)
{
    ZVComplexUnit* shot = &shotUnit;
    shot->SetTransformation(where, true);
    // The shot's launcher is the unit that fired. A launched unit would be
    // its own launcher: a counted reference to itself that nothing ever
    // lets go, so it keeps none.
    const bool launched = shotClass.mClassFlags.Test(kLaunchedUnitFlag) || shotClass.mId == 1544;
    if (!launched) shot->mCreator.Set(&unit);
    GEVector direction(0.0f, 0.0f, 0.0f);
    where.Apply(GEVector(0.0f, 1.0f, 0.0f), direction);
    firer.ApplyRecoil(unit, shot, where.GetPosition(), direction);
    if (calamityId != 0 && calamityId != 58 && calamityId != 79 && calamityId != 81 && calamityId != 83 &&
        calamityId != 103)
        shot->SetCarriedCalamity(uint32_t(calamityId));
    if (target != nullptr && target->GetIsValid())
        shot->AssignGoal(new ZVUGAttackUnit(shot, target, false), false, 0);
    else
        shot->AssignGoal(new ZVUGAttackGround(aim, false), false, 0);
    if (const auto* projectile = dynamic_cast<const ZVUCProjectile*>(&shotClass))
        projectile->Launch(*shot, aim);
    else if (dynamic_cast<const ZVUCMissile*>(&shotClass) != nullptr)
        ZVUCMissile::Launch(*shot);
    shot->CreateEvent(33, 0, nullptr, false, false);
}

// A launcher of carried weapons fires the first of its cargo: the stocked
// unit is used up, the weapon it holds ready (else a new one of the stocked
// class) flies along the launcher's heading at the ground of the aim, and
// the launcher's goals stop. Null when nothing is aboard.
ZVComplexUnit* LaunchCarriedUnit(ZVUnitClass& firer, ZVComplexUnit& unit, const GE3DPoint& aim, int32_t calamityId)
{
    // The first unit of the cargo stands for the next weapon: its class is
    // the shot's. With nothing aboard nothing is fired.
    if (unit.mCargo.empty()) return nullptr;
    ZVComplexUnit* stock = unit.mCargo.front();
    if (stock == nullptr || stock->GetClass() == nullptr) return nullptr;
    ZVUnitClass& stockClass = *stock->GetClass();
    unit.mAttackFlag = 0;
    // The weapon leaves along the launcher's own heading.
    const float heading = unit.mLocation.GetYaw();
    GETransformation where;
    where.MakeIdentity();
    where.SetOrientationYPR(heading, 0.0f, 0.0f);
    where.SetPosition(BodyLaunchPoint(unit));
    // The stocked unit leaves the cargo and is gone; the room it took is
    // free again, or every launch would shrink the launcher's hold for good.
    stock->Reference();
    unit.UnloadDeadCargoUnit(stock);
    if (stock->mHitPoints > 0) stock->Die(false, false, false, false, 0);
    stock->ReleaseReference();
    // The weapon standing on the launcher is the one that flies: it wakes
    // and starts as a new unit. The launcher lets go of it, so it is never
    // launched twice. Without one, a new unit of the stocked class is made.
    ZVComplexUnit* shot = unit.mProducedUnit.Get();
    if (shot != nullptr && (!shot->GetIsValid() || shot->mHitPoints <= 0 || shot->GetClass() == nullptr)) shot = nullptr;
    if (shot != nullptr) {
        shot->Reference();
        unit.mProducedUnit.Set(nullptr);
        shot->SetHeld(false);
        shot->mMounted = 0;
        shot->GetClass()->InitializeNewUnit(*shot);
    } else {
        shot = CreateShot(stockClass, where, unit);
        if (shot == nullptr) return nullptr;
        shot->Reference();
    }
    // It is sent at the ground: a given target is dropped.
    SendShot(firer, unit, *shot, *shot->GetClass(), where, nullptr, aim, calamityId);
    GETransformation t = shot->mLocation;
    const GE3DPoint at = t.GetPosition();
    t.SetOrientationYPR(heading, t.GetPitch(), t.GetRoll());
    t.SetPosition(at);
    shot->SetTransformation(t, true);
    ZVLaunchYaw(*shot) = heading;
    unit.StopAllGoals();
    shot->ReleaseReference();
    return shot;
}

} // namespace

ZVComplexUnit* ZVUnitClass::FindCollidingUnit(const ZVComplexUnit& projectile)
{
    const ZVUnitClass* shotClass = projectile.GetClass();
    if (shotClass == nullptr) return nullptr;
    const GE3DPoint c = projectile.GetPosition3D();
    if (!std::isfinite(c.GetX()) || !std::isfinite(c.GetY()) || !std::isfinite(c.GetZ())) return nullptr;
    // The way the shot came this step, when it moved further than its own
    // size; else the shot where it is.
    const GE3DPoint& p = ZVPreviousPosition(projectile);
    const float shotScale = SizeScale(projectile);
    const float mx = p.GetX() - c.GetX(), my = p.GetY() - c.GetY(), mz = p.GetZ() - c.GetZ();
    const float moved2 = mx * mx + my * my + mz * mz;
    const GE3DPoint from = std::isfinite(moved2) && moved2 > shotScale * shotScale ? p : c;
    const ZVComplexUnit* launcher = ZVLauncher(projectile);
    // The target first: within the two units' sizes of it, the shot is in
    // its body (the simulation keeps no model of its own to test).
    if (ZVComplexUnit* target = ZVGetGoalTargetUnit(projectile.GetCurrentGoal());
        target != nullptr && projectile.GetCurrentGoal()->GetType() == kzvGoalAttackUnit && target->GetClass() != nullptr &&
        target->mHitPoints > 0) {
        const GE3DPoint t = target->GetPosition3D();
        const float reach = shotScale + SizeScale(*target);
        const float dx = t.GetX() - c.GetX(), dy = t.GetY() - c.GetY(), dz = t.GetZ() - c.GetZ();
        if (dx * dx + dy * dy + dz * dz <= reach * reach) return target;
    }
    const bool scatters = launcher != nullptr && launcher->GetClass() != nullptr && AlwaysScatters(launcher->GetClass()->mId);
    ZVUnitList units;
    ZVUUCollectUnitsOnTile(ZVComplexUnit::TileOf(c.GetX()), ZVComplexUnit::TileOf(c.GetY()), units, true);
    for (ZVComplexUnit* unit : units) {
        if (unit == nullptr || unit == &projectile || !CanProjectileHit(*shotClass, launcher, *unit, scatters)) continue;
        if (MeetsBody(*unit, from, c, shotScale * 0.5f)) return unit;
    }
    return nullptr;
}

bool ZVUnitClass::IsFacingPoint(const ZVComplexUnit& unit, const GE3DPoint& point, bool wide) const
{
    if (!unit.mTurretYaws.empty()) return AreTurretsFacingPoint(unit, point, wide);
    const GE3DPoint at = unit.GetPosition3D();
    const float arc = mFiringArc == 0.0f ? kDefaultFiringArc : mFiringArc;
    const float dx = point.GetX() - at.GetX(), dy = point.GetY() - at.GetY();
    if ((dx == 0.0f && dy == 0.0f) || arc == 2.0f * kPi || dx * dx + dy * dy < 0.0001f) return true;
    const float a = AngleTo(unit, mWeaponYawOffset, at, point);
    const float t = wide ? arc * 0.5f : kNarrowFacing;
    return a <= t || (mCanFireBackwards != 0 && std::fabs(a - kPi) <= t);
}

bool ZVUnitClass::IsFacingUnit(const ZVComplexUnit& unit, const ZVUnit& target, bool wide) const
{
    const ZVComplexUnit* full = target.GetComplexUnit();
    const GE3DPoint point = full != nullptr ? full->GetPosition3D()
                                            : GE3DPoint(float(target.GetTileX()), float(target.GetTileY()), 0.0f);
    return IsFacingPoint(unit, point, wide);
}

bool ZVUnitClass::AreTurretsFacingPoint(const ZVComplexUnit& unit, const GE3DPoint& point, bool wide) const
{
    const auto lookup = ZVGetWeaponServices().mGetDescriptor;
    const RTSUnitDescriptor* descriptor = lookup != nullptr ? lookup(unit) : nullptr;
    if (descriptor == nullptr) return true;
    const std::vector<RTSTurret>& turrets = descriptor->mTurretLayout;
    const float arc = mFiringArc == 0.0f ? kDefaultFiringArc : mFiringArc;
    const float t = wide ? arc * 0.5f : kNarrowFacing;
    const float scale = SizeScale(unit);
    for (size_t i = 0; i < turrets.size(); ++i) {
        const GETransformation& part = turrets[i].mTransformation;
        const GE3DPoint local(part.GetElement(0, 3) * scale, part.GetElement(1, 3) * scale, part.GetElement(2, 3) * scale);
        GE3DPoint mount(0, 0, 0);
        unit.mLocation.Apply(local, mount);
        const float yaw = (i < unit.mTurretYaws.size() ? unit.mTurretYaws[i] : 0.0f) + part.GetYaw();
        if (AngleTo(unit, yaw, mount, point) > t) return false;
    }
    return true;
}

bool ZVUnitClass::GetClassWeaponNode(const ZVComplexUnit& unit, GE3DPoint& point, int32_t& turret)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || c->mHasWeaponNode == 0) return false;
    const float scale = SizeScale(unit);
    const GE3DPoint local(c->mWeaponNode[0] * scale, c->mWeaponNode[1] * scale, c->mWeaponNode[2] * scale);
    unit.mLocation.Apply(local, point);
    turret = -1;
    return true;
}

void ZVUnitClass::FireProjectile(ZVComplexUnit& unit, ZVComplexUnit* target, const GE3DPoint& aim, int32_t calamityId,
                                 ZVUnitClass* projectileClass)
{
    const ZVWeaponServices& w = ZVGetWeaponServices();
    GE3DPoint node(0.0f, 0.0f, 0.0f);
    int32_t turret = -1;
    const bool hasNode = w.mGetWeaponNode != nullptr && w.mGetWeaponNode(unit, node, turret);
    // A node on the body (or none) fires from the body, which scatters the
    // aim itself.
    if (!hasNode || turret < 0) {
        FireProjectileFromBody(aim, unit, target, projectileClass, calamityId);
        return;
    }
    GE3DPoint point = aim;
    if (mId == 797) ScatterAimPoint(point, mScatterRadius);
    ZVUnitClass* shotClass = projectileClass != nullptr ? projectileClass : mProjectileClass;
    if (shotClass == nullptr) return;
    GETransformation where;
    where.MakeIdentity();
    const float turretYaw = size_t(turret) < unit.mTurretYaws.size() ? unit.mTurretYaws[size_t(turret)] : 0.0f;
    where.SetOrientationYPR(unit.mLocation.GetYaw() + turretYaw, 0.0f, 0.0f);
    where.SetPosition(node);
    LaunchShot(unit, *shotClass, where, target, point, calamityId);
}

ZVComplexUnit* ZVUnitClass::FireProjectileFromBody(const GE3DPoint& aim, ZVComplexUnit& unit, ZVComplexUnit* target,
                                                   ZVUnitClass* projectileClass, int32_t calamityId)
{
    GE3DPoint point = aim;
    if (AlwaysScatters(mId)) ScatterAimPoint(point, mScatterRadius);
    if (mId == kzvImmediateProducerClassId) return LaunchCarriedUnit(*this, unit, point, calamityId);
    ZVUnitClass* shotClass = projectileClass != nullptr ? projectileClass : mProjectileClass;
    if (shotClass == nullptr) return nullptr;
    const GE3DPoint launch = BodyLaunchPoint(unit);
    return LaunchShot(unit, *shotClass, LaunchTransformation(*this, *shotClass, unit, launch, point), target, point,
                      calamityId);
}

ZVComplexUnit* ZVUnitClass::LaunchShot(ZVComplexUnit& unit, ZVUnitClass& shotClass, const GETransformation& where,
                                       ZVComplexUnit* target, const GE3DPoint& aim, int32_t calamityId)
{
    ZVComplexUnit* shot = CreateShot(shotClass, where, unit);
    if (shot == nullptr) return nullptr;
    SendShot(*this, unit, *shot, shotClass, where, target, aim, calamityId);
    return shot;
}

bool ZVUnitClass::CastCarriedCalamity(ZVComplexUnit& projectile)
{
    const uint32_t id = projectile.mWordBF;
    if (id == 0) return false;
    const ZVUnitGoal* goal = projectile.GetCurrentGoal();
    if (goal == nullptr) return false;
    ZVComplexUnit* target = nullptr;
    GE3DPoint point(0.0f, 0.0f, 0.0f);
    switch (goal->GetType()) {
    case kzvGoalAttackUnit:
    case kzvGoalCastCalamity:
        target = ZVGetGoalTargetUnit(goal);
        if (target == nullptr) return false;
        point = target->GetPosition3D();
        break;
    case kzvGoalAttackGround: goal->GetTargetPoint(point); break;
    default: return false;
    }
    ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();
    const ZVCalamityClass* calamity = manager.GetCalamityClass(id);
    if (calamity == nullptr) return false;
    const ZVComplexUnit* caster = id == 43 ? &projectile : ZVMaker(projectile);
    if (caster == nullptr) return false;
    const uint32_t player = projectile.GetOwner() != nullptr ? projectile.GetOwner()->GetPlayerNumber() : 0;
    if (calamity->GetTargetType() == 2) return manager.CastLocationCalamity(id, caster->GetID(), point, player);
    if (calamity->GetTargetType() == 3 && target != nullptr)
        return manager.CastUnitCalamity(id, caster->GetID(), target->GetID(), player);
    return false;
}
