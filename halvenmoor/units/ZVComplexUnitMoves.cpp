// The full unit's place on the map: the setters that move and turn it, the
// speed and growth setters, and the list of units it touches.

#include <algorithm>
#include <cmath>

#include "corvane/util/UMFastMath.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kPi = 3.14159265f;

float WrapAngle(float a)
{
    if (!std::isfinite(a)) return 0.0f;
    for (int i = 0; i < 64 && a > kPi; ++i) a -= 2.0f * kPi;
    for (int i = 0; i < 64 && a < -kPi; ++i) a += 2.0f * kPi;
    return a;
}

bool IsWaterKind(const RTSTile* tile)
{
    return tile != nullptr &&
           (tile->GetTerrainKind() == krtsKindDeepWater || tile->GetTerrainKind() == krtsKindShallowWater);
}

} // namespace

int32_t ZVComplexUnit::TileOf(float v) { return int32_t(std::floor(v + 0.5f)); }

bool ZVComplexUnit::IsSubmerged() const
{
    if (mClass == nullptr) return false;
    const float h = mClass->mSubmergeHeight;
    return h < 0.0f && mLocation.GetZ() <= h;
}

bool ZVComplexUnit::CrossesWaterEdge(const RTSTile* oldTile, const RTSTile* newTile) const
{
    if (oldTile == nullptr || newTile == nullptr || oldTile == newTile) return false;
    if (IsWaterKind(oldTile) == IsWaterKind(newTile)) return false;
    return mClass != nullptr && mClass->mSubmergeHeight < 0.0f;
}

// ---- the setters of the place ----

void ZVComplexUnit::SetTransformation(const GETransformation& transformation, bool notify)
{
    const float x = transformation.GetX(), y = transformation.GetY(), z = transformation.GetZ();
    const int32_t tx = TileOf(x), ty = TileOf(y);
    const bool tileChanges = tx != GetTileX() || ty != GetTileY();
    const bool contactsMove = mWordAG != 0 && tileChanges;
    mLocation = transformation;
    if (tileChanges) {
        // The pushes a unit took on its old tile are remembered, and the
        // count starts again on the new one.
        mSavedCollisionResolutionCount = mCollisionResolutionCount;
        mCollisionResolutionCount = 0.0f;
    }
    MoveOnMap(tx, ty, x, y, z, notify);
    if (contactsMove) {
        ReleaseContacts();
        FindContacts();
    }
    mTransformChanged = 1;
}

void ZVComplexUnit::SetPosition(const GE3DPoint& point, bool notify)
{
    GETransformation t = mLocation;
    t.SetPosition(point);
    SetTransformation(t, notify);
}

void ZVComplexUnit::SetPosition2D(float x, float y, bool notify)
{
    const int32_t tx = TileOf(x), ty = TileOf(y);
    const bool tileChanges = tx != GetTileX() || ty != GetTileY();
    const bool contactsMove = mWordAG != 0 && tileChanges;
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
    mOrientation = orientation;
    if (quaternion && mAffectedByForces != 0) mForceRotation = GEQuaternion(orientation);
    mTransformChanged = 1;
}

void ZVComplexUnit::PlaceOnTerrain(const GE3DPoint& point)
{
    GETransformation t = mLocation;
    const float z0 = t.GetZ();
    GE3DPoint q = point;
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map != nullptr) map->SnapPointToTerrain(q);
    t.SetPosition(q);
    if (mHitPoints <= 0 && t.GetZ() > z0) t.SetZ(z0);
    const float yaw = mOrientation.GetYaw();
    if (!mForceObjects.IsEmpty()) {
        t.SetOrientationYPR(yaw, mOrientation.GetPitch(), -mOrientation.GetRoll());
        mLocation = t;
        return;
    }
    float pitch = 0.0f, roll = 0.0f;
    t.SetOrientationYPR(yaw, 0.0f, 0.0f);
    const bool submerged = IsSubmerged();
    if (map != nullptr && mClass != nullptr && !submerged) {
        if (mClass->mFollowsTerrainPitch != 0) pitch = map->GetTerrainRollAt(t, 0.65f);
        if (mClass->mFollowsTerrainRoll != 0) roll = map->GetTerrainPitchAt(t, 0.65f);
    }
    t.SetOrientationYPR(yaw, pitch, roll);
    SetOrientation(GEOrientation(yaw, pitch, WrapAngle(-roll)), true);
    mAppearanceOrientation = mOrientation;
    mLocation = t;
}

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
    const float half = float(size) * 0.5f + 0.5f;
    FacePoint(std::floor(float(tileX) + half), std::floor(float(tileY) + half), 0.0f);
}

void ZVComplexUnit::FaceUnit(const ZVComplexUnit& other)
{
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
    if (rate == 1.0f && mGrowthRate == 1.0f) return;
    mGrowthRate = rate;
    const float scale = mClass != nullptr && mClass->mUnitScale > 0.0f ? mClass->mUnitScale : 1.0f;
    const float radius = mClass != nullptr ? mClass->GetRadius() : 0.0f;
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
    if (unit == nullptr || unit == this) return;
    if (std::find(mContacts.begin(), mContacts.end(), unit) != mContacts.end()) return;
    unit->Reference();
    mContacts.push_front(unit);
}

void ZVComplexUnit::RemoveContact(ZVComplexUnit* unit)
{
    auto it = std::find(mContacts.begin(), mContacts.end(), unit);
    if (it == mContacts.end()) return;
    mContacts.erase(it);
    unit->ReleaseReference();
}

void ZVComplexUnit::ReleaseContacts()
{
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
    const float w = std::max(r * 0.5f, 0.5f) + 0.75f;
    const float x = mLocation.GetX(), y = mLocation.GetY();
    const int32_t x0 = TileOf(x - w), x1 = TileOf(x + w), y0 = TileOf(y - w), y1 = TileOf(y + w);
    for (int32_t ty = y0; ty <= y1; ++ty)
        for (int32_t tx = x0; tx <= x1; ++tx) {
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
                if (mClass->mMovementDomain != other->mClass->mMovementDomain && !hover) continue;
                AddContact(other);
                if (!IsDisguised()) other->AddContact(this);
            }
        }
}
