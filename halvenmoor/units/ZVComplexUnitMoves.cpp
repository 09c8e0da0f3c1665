// The full unit's place on the map: the setters that move and turn it, the
// speed and growth setters, and the list of units it touches.

#include <algorithm>
#include <cmath>
#include <vector>

#include "corvane/util/UMFastMath.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kPi = 3.14159265f;

// Brings an angle into -pi to pi: 4.0 becomes about -2.28, and exactly pi stays. A non-finite
// angle becomes 0. The 64-turn limit ends the loops even for huge values, where taking off one
// turn no longer changes the float.
float WrapAngle(float a)
{
    if (!std::isfinite(a)) return 0.0f;
    for (int i = 0; i < 64 && a > kPi; ++i) a -= 2.0f * kPi;
    for (int i = 0; i < 64 && a < -kPi; ++i) a += 2.0f * kPi;
    return a;
}

// A null tile counts as dry.
bool IsWaterKind(const RTSTile* tile)
{
    return tile != nullptr &&
           (tile->GetTerrainKind() == krtsKindDeepWater || tile->GetTerrainKind() == krtsKindShallowWater);
}

} // namespace

// Tile centres lie on whole coordinates, so tile 5 runs from 4.5 up to but not including 5.5.
// Floor rather than a cast keeps this right below zero: -0.6 gives -1, not 0.
int32_t ZVComplexUnit::TileOf(float v) { return int32_t(std::floor(v + 0.5f)); }

bool ZVComplexUnit::IsSubmerged() const
{
    // Only a class with a negative submerge height can be under water. The height compared is that
    // of mLocation, and reaching the limit exactly counts.
    if (mClass == nullptr) return false;
    const float h = mClass->mSubmergeHeight;
    return h < 0.0f && mLocation.GetZ() <= h;
}

bool ZVComplexUnit::CanAttack(const ZVComplexUnit& target) const
{
    // Written as a negation so that a NaN attack value is refused too.
    if (!(GetAttack() > 0.0f)) return false;
    return mClass == nullptr || mClass->CanAttackUnit(target);
}

bool ZVComplexUnit::CrossesWaterEdge(const RTSTile* oldTile, const RTSTile* newTile) const
{
    // Going from deep to shallow water is no crossing: exactly one of the two tiles must be water,
    // and only a class that can submerge takes notice.
    if (oldTile == nullptr || newTile == nullptr || oldTile == newTile) return false;
    if (IsWaterKind(oldTile) == IsWaterKind(newTile)) return false;
    return mClass != nullptr && mClass->mSubmergeHeight < 0.0f;
}

// ---- the setters of the place ----

void ZVComplexUnit::SetTransformation(const GETransformation& transformation, bool notify)
{
    const float x = transformation.GetX(), y = transformation.GetY(), z = transformation.GetZ();
    const int32_t tx = TileOf(x), ty = TileOf(y);
    // The comparison needs the tile the unit still stands on, so it comes before the map move.
    const bool tileChanges = tx != GetTileX() || ty != GetTileY();
    const bool contactsMove = mWordAG != 0 && tileChanges;
    // Stored before the contacts are searched, because FindContacts centres its search on
    // mLocation.
    mLocation = transformation;
    if (tileChanges) {
        // The pushes a unit took on its old tile are remembered, and the
        // count starts again on the new one.
        mSavedCollisionResolutionCount = mCollisionResolutionCount;
        mCollisionResolutionCount = 0.0f;
    }
    MoveOnMap(tx, ty, x, y, z, notify);
    // A flyer is where it flies: its place keeps the height of its flight
    // (the map move puts the place of every other unit on the ground), so
    // that what asks how high it is (its flight states, its take-off and
    // landing, the ranges measured to it) reads the height it flies at.
    if (mClass != nullptr && (mClass->mMovementDomain & kzvDomainAir) != 0 && std::isfinite(z) && z != -10000.0f &&
        GetTile() != nullptr && mPosition.GetZ() != z)
        mPosition = GE3DPoint(x, y, z);
    // FindContacts only adds, so the partners from the old tile must be released first or they
    // would stay listed.
    if (contactsMove) {
        ReleaseContacts();
        FindContacts();
    }
    mTransformChanged = 1;
}

void ZVComplexUnit::SetPosition(const GE3DPoint& point, bool notify)
{
    // Starting from a copy of the present transformation keeps the unit's rotation.
    GETransformation t = mLocation;
    t.SetPosition(point);
    SetTransformation(t, notify);
}

void ZVComplexUnit::SetPosition2D(float x, float y, bool notify)
{
    const int32_t tx = TileOf(x), ty = TileOf(y);
    const bool tileChanges = tx != GetTileX() || ty != GetTileY();
    const bool contactsMove = mWordAG != 0 && tileChanges;
    // The height in mLocation stays as it was; only the map move is given 0.
    mLocation.SetX(x);
    mLocation.SetY(y);
    if (tileChanges) {
        mSavedCollisionResolutionCount = mCollisionResolutionCount;
        mCollisionResolutionCount = 0.0f;
    }
    MoveOnMap(tx, ty, x, y, 0.0f, notify);
    if (contactsMove) {
        ReleaseContacts();
        FindContacts();
    }
    mTransformChanged = 1;
}

void ZVComplexUnit::SetOrientation(const GEOrientation& orientation, bool quaternion)
{
    // This leaves the rotation inside mLocation alone, so a caller that turns the unit has to
    // write both, as FacePoint and PlaceOnTerrain do.
    mOrientation = orientation;
    if (quaternion && mAffectedByForces != 0) mForceRotation = GEQuaternion(orientation);
    mTransformChanged = 1;
}

void ZVComplexUnit::PlaceOnTerrain(const GE3DPoint& point)
{
    // The result goes straight into mLocation without a map move, so the tile, the contacts and
    // the collision counts are not updated here.
    GETransformation t = mLocation;
    const float z0 = t.GetZ();
    GE3DPoint q = point;
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map != nullptr) map->SnapPointToTerrain(q);
    t.SetPosition(q);
    // A dead unit may sink with the ground but not rise: from height 2, ground at 3 leaves it at
    // 2, while ground at 1 takes it down to 1.
    if (mHitPoints <= 0 && t.GetZ() > z0) t.SetZ(z0);
    const float yaw = mOrientation.GetYaw();
    // While force objects act on the unit it keeps its own tilt instead of taking the slope of the
    // ground. Roll is negated because mOrientation holds it with the opposite sign to the
    // transformation.
    if (!mForceObjects.IsEmpty()) {
        t.SetOrientationYPR(yaw, mOrientation.GetPitch(), -mOrientation.GetRoll());
        mLocation = t;
        return;
    }
    float pitch = 0.0f, roll = 0.0f;
    // The slope is sampled with the heading alone, so an earlier tilt does not affect the reading.
    t.SetOrientationYPR(yaw, 0.0f, 0.0f);
    const bool submerged = IsSubmerged();
    if (map != nullptr && mClass != nullptr && !submerged) {
        if (mClass->mFollowsTerrainPitch != 0) pitch = map->GetTerrainRollAt(t, 0.65f);
        if (mClass->mFollowsTerrainRoll != 0) roll = map->GetTerrainPitchAt(t, 0.65f);
    }
    t.SetOrientationYPR(yaw, pitch, roll);
    // Roll is stored negated: a terrain roll of 0.2 is kept as -0.2, and the force branch above
    // turns it back.
    SetOrientation(GEOrientation(yaw, pitch, WrapAngle(-roll)), true);
    mAppearanceOrientation = mOrientation;
    mLocation = t;
}

// The height argument is ignored and the unit ends level, with pitch and roll at zero. The
// position is unchanged, but the turn still goes through SetTransformation and its map move.
void ZVComplexUnit::FacePoint(float x, float y, float)
{
    const float yaw = UMArcTan2(-(x - mLocation.GetX()), y - mLocation.GetY());
    GETransformation t = mLocation;
    t.SetOrientationYPR(yaw, 0.0f, 0.0f);
    SetTransformation(t, true);
    SetOrientation(GEOrientation(yaw, 0.0f, 0.0f), true);
    mAppearanceOrientation = mOrientation;
}

void ZVComplexUnit::FaceFootprint(int32_t tileX, int32_t tileY, int32_t size)
{
    // The point aimed at is always whole: from tile 10, size 2 gives floor(11.5) = 11 and size 3
    // gives 12.
    const float half = float(size) * 0.5f + 0.5f;
    FacePoint(std::floor(float(tileX) + half), std::floor(float(tileY) + half), 0.0f);
}

void ZVComplexUnit::FaceUnit(const ZVComplexUnit& other)
{
    // A unit two or more tiles wide is faced by its tile and size, a smaller one by its exact
    // location.
    if (other.mClass != nullptr && other.mClass->mTileSize >= 2) {
        FaceFootprint(other.GetTileX(), other.GetTileY(), other.mClass->mTileSize);
        return;
    }
    FacePoint(other.mLocation.GetX(), other.mLocation.GetY(), other.mLocation.GetZ());
}

void ZVComplexUnit::SetVelocity(float velocity)
{
    mVelocity = velocity;
    mEffectiveSpeed = velocity;
}

void ZVComplexUnit::SetGrowthRate(float rate)
{
    // Only a fully grown unit that stays so is skipped; any other rate is worked out again, even
    // if repeated.
    if (rate == 1.0f && mGrowthRate == 1.0f) return;
    mGrowthRate = rate;
    const float scale = mClass != nullptr && mClass->mUnitScale > 0.0f ? mClass->mUnitScale : 1.0f;
    const float radius = mClass != nullptr ? mClass->GetRadius() : 0.0f;
    // Growth only shrinks: with scale 2 and radius 0.4, a rate of 0.5 gives 1.0 and 0.2. At 0.1
    // the radius would be 0.04 and is raised to 0.05. Rates of 1 and above give the full class
    // size, never more.
    if (rate < 1.0f) {
        mModelScale = scale * rate;
        if (radius > 0.0f) mInnerCollisionRadius = std::max(radius * rate, 0.05f);
    } else {
        mModelScale = scale;
        mInnerCollisionRadius = radius;
    }
    mTransformChanged = 1;
}

// ---- contacts ----

void ZVComplexUnit::AddContact(ZVComplexUnit* unit)
{
    // Each entry holds one reference on its unit, so a duplicate must be turned away before
    // Reference. Only this side of the pair is written; the caller adds the other.
    if (unit == nullptr || unit == this) return;
    if (std::find(mContacts.begin(), mContacts.end(), unit) != mContacts.end()) return;
    unit->Reference();
    mContacts.push_front(unit);
}

void ZVComplexUnit::RemoveContact(ZVComplexUnit* unit)
{
    auto it = std::find(mContacts.begin(), mContacts.end(), unit);
    if (it == mContacts.end()) return;
    // The entry goes before its reference does, so the list never holds a unit that this release
    // may have ended.
    mContacts.erase(it);
    unit->ReleaseReference();
}

void ZVComplexUnit::ReleaseContacts()
{
    // The list is emptied into a local first, so nothing done to mContacts during the calls can
    // disturb the loops. The references are dropped in a second pass, which keeps each partner
    // alive until it has forgotten this unit.
    std::deque<ZVComplexUnit*> held;
    held.swap(mContacts);
    for (ZVComplexUnit* partner : held) partner->RemoveContact(this);
    for (ZVComplexUnit* partner : held) partner->ReleaseReference();
}

void ZVComplexUnit::FindContacts()
{
    if (mHitPoints <= 0 || mClass == nullptr) return;
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == nullptr) return;
    float r = mClass->GetRadius();
    if (r >= 1.0f) r *= 2.5f;
    // The half width of the square searched. Radius 0.4 gives 1.25, so a unit at 10 looks at tiles
    // 9 to 11; radius 2 is widened to 5 and gives 3.25, tiles 7 to 13.
    const float w = std::max(r * 0.5f, 0.5f) + 0.75f;
    const float x = mLocation.GetX(), y = mLocation.GetY();
    const int32_t x0 = TileOf(x - w), x1 = TileOf(x + w), y0 = TileOf(y - w), y1 = TileOf(y + w);
    for (int32_t ty = y0; ty <= y1; ++ty)
        for (int32_t tx = x0; tx <= x1; ++tx) {
            // Negative tiles are skipped before the cast, which would turn them into huge unsigned
            // indices.
            if (tx < 0 || ty < 0) continue;
            RTSTile* tile = map->GetTileAt((unsigned long)tx, (unsigned long)ty);
            if (tile == nullptr) continue;
            for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext) {
                auto* unit = dynamic_cast<ZVUnit*>(node->mUnit);
                ZVComplexUnit* other = unit != nullptr ? unit->GetComplexUnit() : nullptr;
                if (other == nullptr || other == this || other->mWordAG == 0 || other->mHitPoints <= 0 ||
                    other->IsDisguised() || other->mClass == nullptr)
                    continue;
                const bool hover = mClass->mKind == 8 || other->mClass->mKind == 8;
                // Both units must share a movement domain, unless either is of kind 8.
                if (mClass->mMovementDomain != other->mClass->mMovementDomain && !hover) continue;
                AddContact(other);
                // A disguised unit lists its neighbours but is not listed by them, so contacts can
                // be one-sided. RemoveContact copes with that by ignoring a unit it does not find.
                if (!IsDisguised()) other->AddContact(this);
            }
        }
}

// ---- impulses ----

namespace {

GEVector Cross(const GEVector& a, const GEVector& b)
{
    GEVector out;
    a.CrossProduct(b, out);
    return out;
}

GEVector Scaled(const GEVector& v, float k) { return GEVector(v.GetX() * k, v.GetY() * k, v.GetZ() * k); }

// Applies any matrix to a vector; ApplyImpulse also uses it with the transposed rotation.
GEVector Diagonal(const GETransformation& m, const GEVector& v)
{
    GEVector out;
    m.Apply(v, out);
    return out;
}

} // namespace

void ZVComplexUnit::ApplyImpulse(const GEVector& velocity, const GEVector&, const GE3DPoint& contact,
                                 const uint32_t kinds[4], bool knockBack, bool movingContact)
{
    // The inertia of a box of the unit's size; a class without a mass
    // counts as the lightest body instead of an infinitely light one.
    const float size = mClass != nullptr && mClass->GetRadius() > 0.0f ? mClass->GetRadius() : 1.0f;
    // All three sides are equal, so every axis gets the same inverse inertia: size 1 and mass 40
    // give 12 / (40 * 2) = 0.15.
    const float a = size * size, b = size * size, c = size * size;
    const float classMass = mClass != nullptr ? mClass->mMass : 0.0f;
    const float m = std::max(classMass, 40.0f);
    // The floor of 40 limits the turning only. A class mass of 10 still gives 1/10 here, and no
    // mass gives 1/40.
    const float inverseMass = classMass > 0.0f ? 1.0f / classMass : 1.0f / m;
    mInverseTransformation.MakeIdentity();
    mInverseTransformation.SetElement(0, 0, 12.0f / (m * (c + b)));
    mInverseTransformation.SetElement(1, 1, 12.0f / (m * (b + a)));
    mInverseTransformation.SetElement(2, 2, 12.0f / (m * (c + a)));

    const GE3DPoint aim = mLocation.GetPosition();
    const GEVector r(contact.GetX() - aim.GetX(), contact.GetY() - aim.GetY(), contact.GetZ() - aim.GetZ());
    // The push acts along the given velocity. A zero vector stays zero and makes the impulse zero,
    // though the force kinds and the knock-back below still apply.
    GEVector n = velocity;
    if (n.DotProduct(n) > 0.0f) n.Normalize();
    GEVector u = -velocity;
    // For a moving contact the unit's own speed at that point, spin included, counts towards the
    // relative velocity; otherwise the unit is taken as at rest.
    if (movingContact) {
        u = Cross(mForceRotationVelocity, r);
        u += mForcePositionVelocity;
        u -= velocity;
    }
    const float denominator = n.DotProduct(Cross(Diagonal(mInverseTransformation, Cross(r, n)), r)) + inverseMass;
    // The factor 2 makes the bounce fully elastic. A push of speed 3 through the centre of a unit
    // of mass 40 gives j = 6 * 40 = 240 and adds a speed of 6.
    const float j = denominator != 0.0f ? -2.0f * u.DotProduct(n) / denominator : 0.0f;
    mForcePositionVelocity += Scaled(n, j * inverseMass);
    // The turn, in the model's own frame (the transpose of its rotation).
    const GEVector turn = Diagonal(mInverseTransformation, Cross(r, Scaled(n, j)));
    GETransformation rotation = mLocation;
    rotation.SetPosition(0.0f, 0.0f, 0.0f);
    GETransformation inverse;
    rotation.MakeFullTranspose(inverse);
    mForceRotationVelocity += Diagonal(inverse, turn);

    for (int i = 0; i < 4; ++i)
        if (kinds[i] != 0) mForceObjects.Add(kinds[i]);
    if (knockBack) {
        mFlags.Set(12);
        mStateEvaluationOn = 0;
        // Only a living unit is halted and given the physics action; a dead one just has its state
        // evaluation turned off.
        if (mHitPoints > 0) {
            mHaltA = 1;
            mCurrentPhysicsAction = 6;
        }
    }
}

void ZVComplexUnit::ApplyTurningImpulse(const GEVector& velocity, const GEVector& ignored, const GE3DPoint& contact,
                                        const uint32_t kinds[4], bool knockBack)
{
    // Such a class takes nothing at all from the call, neither force kinds nor knock-back.
    if (mClass != nullptr && mClass->mClassFlags.Test(2)) return;
    ApplyImpulse(velocity, ignored, contact, kinds, knockBack, false);
    // Clears all linear force velocity, including what the unit had before the call, so only the
    // spin remains.
    mForcePositionVelocity = GEVector(0.0f, 0.0f, 0.0f);
}

void ZVComplexUnit::ApplyDampedImpulse(const GEVector& ignored, const GEVector& velocity, const GE3DPoint& contact,
                                       const uint32_t kinds[4], bool knockBack)
{
    // Here the second vector drives the impulse, while ApplyTurningImpulse uses the first.
    ApplyImpulse(velocity, ignored, contact, kinds, knockBack, false);
    // The damping covers the whole velocity, earlier pushes included, and leaves a hundredth of
    // it.
    mForcePositionVelocity = Scaled(mForcePositionVelocity, 0.01f);
}

int32_t ZVComplexUnit::FindForceObject(uint32_t kind) const
{
    // Searched from the end, so of several of one kind the last index is returned.
    for (size_t i = mForceObjects.GetCount(); i-- > 0;)
        if (mForceObjects.Get(i)->GetClass() == kind) return int32_t(i);
    return -1;
}

// ---- making room ----

bool ZVComplexUnit::MakeRoom(const RTSPlayer* asker, const ZVUnitClass* arriving, int32_t tileX, int32_t tileY,
                             bool force)
{
    const uint32_t state = mStateCode;
    if (state != 5000 && state != 4026 && state != 4004) return false;
    if (asker == nullptr || GetMaxVelocity() == 0.0f) return false;
    // Without force, a hostile owner's unit refuses to move, except one of kind 17 that has no
    // attack.
    if (GetOwner() != asker && !force) {
        const bool unarmed = mClass != nullptr && mClass->mKind == 17 && GetAttack() == 0.0f;
        if (IsOwnerHostile(GetOwner(), asker) && !unarmed) return false;
    }
    // A unit waiting for a free place keeps waiting; its goal lets it go.
    if (state == 4026) return false;
    const int32_t s = arriving != nullptr ? std::max(arriving->mTileSize, 1) : 1;
    // The tiles around the arriving footprint, corners included: 8 for size 1, 12 for size 2.
    std::vector<std::pair<int32_t, int32_t>> ring;
    for (int32_t y = tileY - 1; y <= tileY + s; ++y) {
        ring.emplace_back(tileX - 1, y);
        ring.emplace_back(tileX + s, y);
    }
    for (int32_t x = tileX; x < tileX + s; ++x) {
        ring.emplace_back(x, tileY - 1);
        ring.emplace_back(x, tileY + s);
    }
    // The shuffle draws from the simulation's own generator, once for each tile after the first,
    // so changing the ring's size changes the later random numbers. Without a generator the built
    // order stands.
    if (URandom* random = ZVGetSimulationClock().mRandom)
        for (size_t i = 1; i < ring.size(); ++i)
            std::swap(ring[i], ring[size_t(ZVUURandomIntegerBetween(0, int32_t(i), *random))]);
    for (auto it = ring.rbegin(); it != ring.rend(); ++it) {
        if (!ZVUUCanUnitEnterTile(it->first, it->second, this)) continue;
        const bool gathering = IsGathering();
        AssignGoal(new ZVUGLocation(float(it->first), float(it->second), 0.0f, false, true, false, 0.0f, false, 0,
                                    false, false, false),
                   !gathering, 0);
        // The handler runs at once, so the unit takes up its new goal within this call.
        SetState(8000);
        RunStateHandler();
        return true;
    }
    return false;
}

bool ZVComplexUnit::FindRandomPointInSector(const GE3DPoint& target, GE3DPoint& out, int32_t tries, float minimum,
                                            float maximum, bool (*accept)(const GE3DPoint& point, void* context),
                                            void* context)
{
    URandom* random = ZVGetSimulationClock().mRandom;
    if (random == nullptr || accept == nullptr) return false;
    const float dx = target.GetX() - mLocation.GetX(), dy = target.GetY() - mLocation.GetY();
    const float length = std::sqrt(dx * dx + dy * dy);
    // Every try lies on the line from the unit towards the target; only the distance from the unit
    // is random. For a target at (3, 4) from the origin, distance 10 gives (6, 8). A target on the
    // unit itself gives the +Y direction.
    const float ux = length > 0.0f ? dx / length : 0.0f, uy = length > 0.0f ? dy / length : 1.0f;
    for (int32_t i = tries; i-- > 0;) {
        const float d = float(random->Generate(minimum, maximum));
        const GE3DPoint p(mLocation.GetX() + ux * d, mLocation.GetY() + uy * d, 0.0f);
        if (accept(p, context)) {
            out = p;
            return true;
        }
    }
    // When all tries fail, or there were none, out is left untouched.
    return false;
}

// ---- off the map ----

namespace {

// One hook serves all units; while it is null, leaving the map is not reported.
ZVComplexUnit::OffMapHook gOffMapHook = nullptr;

} // namespace

void ZVComplexUnit::SetOffMapHook(OffMapHook hook) { gOffMapHook = hook; }

void ZVComplexUnit::NotifyOffMap(bool queueRemoval)
{
    if (gOffMapHook != nullptr) gOffMapHook(*this, queueRemoval);
}

void ZVComplexUnit::TakeOffMap(bool queueRemoval)
{
    if (HasEffect(6)) ZVUnitClass::RemoveUnitStatus(6, *this);
    GetPosition(mPointC);
    ClearWaypoints();
    mCollisionState = 0;
    mCollisionTileX = mCollisionTileY = krtsNoTile;
    // Cleared before the move below, since SetTransformation saves this count when the tile
    // changes.
    mCollisionResolutionCount = 0.0f;
    // The link chain may loop in a crafted save: each unit leaves once.
    std::vector<ZVComplexUnit*> chain;
    for (ZVComplexUnit* u = this; u != nullptr && std::find(chain.begin(), chain.end(), u) == chain.end();
         u = u->mLinkedChild.Get())
        chain.push_back(u);
    for (ZVComplexUnit* u : chain) {
        // The hook is called while the unit still has its old place, which is then kept in mPointC
        // before the position is overwritten.
        u->NotifyOffMap(queueRemoval);
        GE3DPoint at;
        u->GetPosition(at);
        u->mPointC = at;
        u->SetPosition(GE3DPoint(float(krtsNoTile), float(krtsNoTile), at.GetZ()), true);
    }
    if (mCurrentGoal != nullptr) {
        SetState(5000);
        RunStateHandler();
    }
    // Comes after the state handler, so the unit ends at rest whatever speed that handler set.
    SetVelocity(0.0f);
    if (HasEffect(90)) ZVUnitClass::RemoveUnitStatus(90, *this);
    if (mClass != nullptr && (mClass->mKind == 6 || mClass->mKind == 22)) ReleaseBuilderQueue();
}
