// The side effects of a hit: the calamity cast on the unit hit, the
// knock-back of a unit killed by a throwing weapon and the recoil of the
// unit that fired, with the launch point and firing direction it recoils
// along.
#include <cmath>
#include <cstdint>

#include "corvane/util/UMFastMath.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

uint32_t PlayerNumberOf(const ZVUnit& unit) { return unit.GetOwner() != nullptr ? unit.GetOwner()->GetPlayerNumber() : 0; }

// A unit vector along v, or false when v has no length to speak of (or is
// not finite).
bool Normalised(GEVector& v)
{
    const float l2 = v.DotProduct(v);
    if (!(l2 > 1e-12f) || !std::isfinite(l2)) return false;
    v.Normalize();
    return true;
}

} // namespace

void ZVUnitClass::CastOnHitCalamity(ZVComplexUnit& attacker, ZVComplexUnit& hit)
{
    const ZVUnitClassUpgrade* stats = attacker.GetStats();
    if (stats == nullptr || stats->mCarriedCalamityId <= 0) return;
    ZVCalamityManager& calamities = ZVCalamityManager::GetSingleton();
    const ZVCalamityClass* calamity = calamities.GetCalamityClass(uint32_t(stats->mCarriedCalamityId));
    // Only unit calamities are cast on a hit; the manager's caster tests
    // and starts it.
    if (calamity == nullptr || calamity->GetTargetType() != 3) return;
    calamities.CastUnitCalamity(uint32_t(stats->mCarriedCalamityId), attacker.GetID(), hit.GetID(),
                                PlayerNumberOf(attacker));
}

void ZVUnitClass::KnockBack(ZVComplexUnit& target, const GE3DPoint& impact, float, bool animate) const
{
    const GE3DPoint at = target.GetPosition3D();
    GEVector d(at.GetX() - impact.GetX(), at.GetY() - impact.GetY(), 0.0f);
    // Straight above the impact the throw goes straight up.
    if (!Normalised(d)) d = GEVector(0.0f, 0.0f, 0.0f);
    d = GEVector(d.GetX(), d.GetY(), 2.0f);
    Normalised(d);
    // Where the force meets the unit: its model's box where the screen
    // knows it, else the unit's position.
    GE3DPoint contact = at;
    const ZVWeaponServices& w = ZVGetWeaponServices();
    if (w.mKnockBackContact != nullptr) w.mKnockBackContact(target, d, contact);
    const GEVector force(d.GetX() * mKnockBackStrength, d.GetY() * mKnockBackStrength, d.GetZ() * mKnockBackStrength);
    const uint32_t kinds[4] = {1, 3, 2, 0};
    target.ApplyImpulse(force, GEVector(0.0f, 0.0f, 0.0f), contact, kinds, true, true);
    if (!animate || target.GetClass() == nullptr || !target.GetClass()->IsInUnitSet(348)) return;
    const auto lookup = w.mGetDescriptor;
    const RTSUnitDescriptor* descriptor = lookup != nullptr ? lookup(target) : nullptr;
    if (descriptor == nullptr || descriptor->mAnimation4Choices.empty()) return;
    const int32_t last = int32_t(descriptor->mAnimation4Choices.size()) - 1;
    const int32_t kind = int32_t(descriptor->mAnimation4Choices[size_t(RandomBetween(0, last))]);
    if (kind != target.mAnimation && kind != target.mAnimationRecordKind) target.SetAnimation(kind, -1, 0, false);
}

void ZVUnitClass::GetModelBoxContact(const ZVComplexUnit& target, const GEVector& direction, GE3DPoint& contact)
{
    const GE3DPoint at = target.GetPosition3D();
    const float height = target.GetVerticalExtent(false);
    const ZVUnitClass* c = target.GetClass();
    // The collision radius is half the diagonal of the look's square.
    const float half = c != nullptr ? c->mOuterRadius * 0.70710678f * target.mModelScale : 0.0f;
    contact = GE3DPoint(at.GetX(), at.GetY(), at.GetZ() + height * 0.5f);
    if (!(height > 0.0f) || !(half > 0.0f) || !std::isfinite(height) || !std::isfinite(half)) return;
    // The direction in the unit's own frame (its turn undone).
    GETransformation inverse = target.mLocation;
    target.mLocation.MakeInverse(inverse);
    GEVector local;
    inverse.Apply(direction, local);
    const float o[3] = {0.0f, 0.0f, height * 0.5f};
    const float lo[3] = {-half, -half, 0.0f}, hi[3] = {half, half, height};
    const float d[3] = {local.GetX(), local.GetY(), local.GetZ()};
    float t = -1.0f;
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(d[i]) > 1e-6f)) continue;
        const float ti = ((d[i] > 0.0f ? hi[i] : lo[i]) - o[i]) / d[i];
        if (t < 0.0f || ti < t) t = ti;
    }
    if (!(t >= 0.0f) || !std::isfinite(t)) return;
    const GE3DPoint point(o[0] + d[0] * t, o[1] + d[1] * t, o[2] + d[2] * t);
    // Back into the world about the unit's origin.
    GE3DPoint turned;
    target.mLocation.ApplyWithoutTranslation(point, turned);
    contact = GE3DPoint(at.GetX() + turned.GetX(), at.GetY() + turned.GetY(), at.GetZ() + turned.GetZ());
}

void ZVUnitClass::ApplyRecoil(ZVComplexUnit& unit, const ZVComplexUnit* projectile, const GE3DPoint& launch,
                              const GEVector& direction) const
{
    (void)projectile;
    if (!IsInUnitSet(333) || (mMovementDomain & kzvDomainWater) != 0) return;
    GEVector d(-direction.GetX(), -direction.GetY(), -direction.GetZ());
    // A shot without a direction pushes nothing.
    if (!Normalised(d)) return;
    const float strength = mRecoilStrength * 0.001f;
    const GEVector force(d.GetX() * strength, d.GetY() * strength, d.GetZ() * strength);
    const uint32_t kinds[4] = {1, 3, 2, 4};
    unit.ApplyTurningImpulse(force, GEVector(0.0f, 0.0f, 0.0f), launch, kinds, false);
}

void ZVUnitClass::GetLaunchPointAndDirection(const ZVComplexUnit& unit, GE3DPoint& point, GEVector& direction)
{
    const ZVWeaponServices& w = ZVGetWeaponServices();
    if (!unit.GetIsValid() || w.mGetWeaponNode == nullptr) return;
    GE3DPoint node(0.0f, 0.0f, 0.0f);
    int32_t turret = -1;
    if (!w.mGetWeaponNode(unit, node, turret)) return;
    point = node;
    const GEVector forward(0.0f, 1.0f, 0.0f);
    const RTSUnitDescriptor* descriptor = w.mGetDescriptor != nullptr ? w.mGetDescriptor(unit) : nullptr;
    const std::vector<RTSTurret>* turrets = descriptor != nullptr ? &descriptor->mTurretLayout : nullptr;
    if (turret >= 0 && turrets != nullptr && size_t(turret) < turrets->size()) {
        GETransformation yaw;
        yaw.SetOrientationYPR(size_t(turret) < unit.mTurretYaws.size() ? unit.mTurretYaws[size_t(turret)] : 0.0f,
                              0.0f, 0.0f);
        GEVector turned(0, 0, 0), inPart(0, 0, 0), world(0, 0, 0);
        yaw.Apply(forward, turned);
        (*turrets)[size_t(turret)].mTransformation.Apply(turned, inPart);
        unit.mLocation.Apply(inPart, world);
        direction = world;
        return;
    }
    const GETransformation& m = unit.mLocation;
    GETransformation heading;
    heading.SetOrientationYPR(UMArcTan2(m.GetElement(1, 0), m.GetElement(0, 0)), 0.0f, 0.0f);
    heading.Apply(forward, direction);
}
