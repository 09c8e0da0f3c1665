/*
 * Builds a fixed sea and fleet and steps it so that runs can be compared. The constructor floods a
 * square of the walking scene's map, sets up two unit classes with their stats and fills the unit
 * list, ships before shells. UpdateUnits hands the units in that order to their class's movement
 * model, which changes them in place; the checksum and dump walk the same list. A unit whose class
 * has no model yet is skipped.
 */
#include "halvenmoor/simulation/ZVSeaScene.h"

#include <cstring>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

constexpr uint32_t kFirstId = 7000;

} // namespace

ZVSeaScene::ZVSeaScene(uint32_t ships) : mWalk(std::make_unique<ZVWalkScene>(ZVWalkSceneOptions{32, 0, false}))
{
    ZVMap& map = mWalk->GetMap();
    mSeaX0 = mWalk->GetOrigin() + 6;
    mSeaY0 = mWalk->GetOrigin() + 4;
    // Deep water with the sea bed at -2 under the square (and its far
    // corner points), flat ground at 0 elsewhere.
    GETerrainMesh& mesh = *map.GetTerrainMesh();
    const unsigned long rows = mesh.GetNumberOfPointRows();
    for (unsigned long y = 0; y < rows; ++y)
        for (unsigned long x = 0; x < rows; ++x)
            if (mesh.GetIsValidPoint(x, y)) mesh.SetZ(x, y, 0.0f);
    // Both bounds are inclusive, so a side of 20 covers 21 tiles. Their corners need 22 points,
    // which is why the height loop below runs one further.
    for (int32_t y = mSeaY0; y <= mSeaY0 + mSeaSide; ++y)
        for (int32_t x = mSeaX0; x <= mSeaX0 + mSeaSide; ++x)
            map.GetTileAt((unsigned long)x, (unsigned long)y)->SetTerrainKind(krtsKindDeepWater, x, y, &map);
    for (int32_t y = mSeaY0; y <= mSeaY0 + mSeaSide + 1; ++y)
        for (int32_t x = mSeaX0; x <= mSeaX0 + mSeaSide + 1; ++x) mesh.SetZ((unsigned long)x, (unsigned long)y, -2.0f);

    mShip = ZVMakeSceneUnitClass(950, 4, "Frigate");
    mShip->mMaxHitPoints = 100;
    mShip->mMaxVelocity = 2.0f;
    mShip->mAcceleration = 2.0f;
    mShip->mAngularAcceleration = 4.0f;
    mShip->mMaxAngularVelocity = 1.5f;
    mShip->mInnerRadius = 0.8f;
    mShip->mWaypointRadius = 0.8f;
    mShip->mRockingAngle = 0.05f;
    mShip->mBobbingDepth = 0.1f;
    mShip->mMovementDomain = kzvDomainWater;
    mShip->mTerrainPassable.fill(0);
    mShip->mTerrainPassable[krtsKindDeepWater] = 1;
    mShell = ZVMakeSceneUnitClass(951, 9, "Shell");
    mShell->mMaxHitPoints = 1;
    mShell->mAcceleration = 9.8f; // gravity
    mShell->mRange = 8.0f;
    mShipStats = std::make_unique<ZVUnitClassUpgrade>(*mShip);
    mShellStats = std::make_unique<ZVUnitClassUpgrade>(*mShell);
    // The movement models take their motion values from the upgraded stats, so a changed ship
    // speed has to reach these as well as the class.
    mShipStats->mMaxVelocity = mShip->mMaxVelocity;
    mShipStats->mAcceleration = mShip->mAcceleration;
    mShipStats->mAngularAcceleration = mShip->mAngularAcceleration;
    mShipStats->mMaxAngularVelocity = mShip->mMaxAngularVelocity;

    const float x0 = float(mSeaX0), y0 = float(mSeaY0);
    uint32_t id = kFirstId;
    for (uint32_t i = 0; i < ships; ++i) {
        // Six ships to a row, two tiles apart: i = 7 gives fi = 1 and row = 1, a start at (x0 + 5,
        // y0 + 5). Row 8 starts at y0 + 19, still on water, and row 9 would start beyond it, so
        // the layout holds 54 ships.
        const float fi = float(i % 6), row = float(i / 6);
        ZVComplexUnit* s = Add(*mShip, *mShipStats, x0 + 3.0f + 2.0f * fi, y0 + 3.0f + 2.0f * row, 0.0f, 0.3f * fi,
                               0.0f, id++);
        s->mInnerCollisionRadius = mShip->mInnerRadius;
        mShip->AddToTile(*s);
        s->AddWaypoint(GE3DPoint(x0 + 15.0f - fi, y0 + 15.0f - row, 0.0f), true);
        // Integer division pairs the ships: i = 0 and 1 share the goal at y0 + 12, 2 and 3 the one
        // at y0 + 13.
        s->AddWaypoint(GE3DPoint(x0 + 4.0f, y0 + 12.0f + float(i % 6 / 2), 0.0f), true);
        const bool sinking = i + 1 == ships;
        s->mCurrentPhysicsAction = sinking ? kzvPhysicsDying : kzvPhysicsFollowPath;
        s->mHitPoints = sinking ? 0 : mShip->mMaxHitPoints;
    }
    for (uint32_t i = 0; i < ships; ++i) {
        const float fi = float(i % 6);
        ZVComplexUnit* p = Add(*mShell, *mShellStats, x0 + 2.0f + fi, y0 + 2.0f, 1.0f, 0.2f * fi, 0.5f + 0.1f * fi,
                               id++);
        p->mProjectileStart = GE3DPoint(x0 + 2.0f + fi, y0 + 2.0f, 1.0f);
        p->mWordL = 6.0f; // the distance to the target point
        p->mCurrentPhysicsAction = kzvPhysicsFollowPath;
    }
}

ZVSeaScene::~ZVSeaScene()
{
    // All units leave their tiles and drop their unit references before the first is released, so
    // none still refers to a freed one. The classes outlive the units, and the walking scene goes
    // last because it holds their map and player.
    for (ZVComplexUnit* u : mUnits) {
        if (u->GetTile() != nullptr && u->GetClass() != nullptr) u->GetClass()->RemoveFromTile(*u);
        u->ReleaseUnitReferences();
    }
    for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
    mUnits.clear();
    mShipStats.reset();
    mShellStats.reset();
    if (mShip != nullptr) mShip->Dereference();
    if (mShell != nullptr) mShell->Dereference();
    mWalk.reset();
}

ZVComplexUnit* ZVSeaScene::Add(ZVUnitClass& unitClass, ZVUnitClassUpgrade& stats, float x, float y, float z,
                               float yaw, float pitch, uint32_t id)
{
    GETransformation t;
    t.SetOrientationYPR(yaw, pitch, 0.0f);
    t.SetPosition(x, y, z);
    ZVComplexUnit* u = ZVComplexUnit::Create(&unitClass, t, mWalk->GetPlayer(0), 1);
    u->SetID(id);
    // The angles are kept apart from the pose matrix, so both must be given the same yaw and
    // pitch.
    u->SetOrientation(GEOrientation(yaw, pitch, 0.0f), false);
    u->SetStats(&stats);
    mUnits.push_back(u);
    return u;
}

// The passed time is ignored: a call is one 50 ms step however often it is made.
void ZVSeaScene::UpdateUnits(uint32_t)
{
    for (ZVComplexUnit* u : mUnits) {
        // Shells count their time in flight; 50 ms a step.
        if (u->GetClass() == mShell) u->mFlightTime += 50;
        ZVUnitClass* c = u->GetClass();
        if (c == nullptr || c->mMovementModel == nullptr) continue;
        c->mMovementModel->Update(*u);
        // Clearing the flag makes one arrival use up one waypoint; left set, it could drop the
        // next goal too.
        if (u->mReachedWaypoint != 0 && !u->mWaypoints.empty()) {
            u->mReachedWaypoint = 0;
            u->PopWaypoint();
        }
    }
}

// The sinking ship has no hit points and is left out, so a fleet of six counts at most five.
uint32_t ZVSeaScene::CountArrived() const
{
    uint32_t n = 0;
    for (const ZVComplexUnit* u : mUnits)
        if (u->GetClass() == mShip && u->mHitPoints > 0 && u->mWaypoints.empty()) ++n;
    return n;
}

bool ZVSeaScene::AllShipsOnWater() const
{
    for (const ZVComplexUnit* u : mUnits) {
        if (u->GetClass() != mShip) continue;
        const int32_t x = u->GetTileX(), y = u->GetTileY();
        if (x < mSeaX0 || y < mSeaY0 || x > mSeaX0 + mSeaSide || y > mSeaY0 + mSeaSide) return false;
    }
    return true;
}

uint32_t ZVSeaScene::GetWorldChecksum(uint32_t) const
{
    uint32_t sum = 0, k = 1;
    for (const ZVComplexUnit* u : mUnits) {
        const float* m = u->mLocation.GetData();
        // The weights 3, 5, 7 and so on run on from unit to unit, so the sum depends on unit
        // order. Being odd, they keep a change in any single matrix value from vanishing modulo
        // 2^32.
        for (int i = 0; i < 16; ++i) sum += Bits(m[i]) * (k += 2);
        sum += Bits(u->mVelocity) * 5u;
    }
    return sum;
}

void ZVSeaScene::DumpWorld(std::FILE* file, uint32_t) const
{
    for (const ZVComplexUnit* u : mUnits) {
        const GE3DPoint p = u->mLocation.GetPosition();
        std::fprintf(file, "OUT OF SYNCH DUMP: Unit %u class %d at (%6.6f, %6.6f, %6.6f) yaw %6.6f speed %6.6f\n",
                     u->GetID(), u->GetClass() != nullptr ? u->GetClass()->mId : -1, double(p.GetX()),
                     double(p.GetY()), double(p.GetZ()), double(u->mOrientation.GetYaw()), double(u->mVelocity));
    }
}
