/*
 * Keeps the timed forces acting on a unit and adds their effect to its linear and angular sums. A
 * ZVPForceSet owns its forces and holds one per kind; it creates them through
 * ZVPForceObject::Create, ages them on every Apply and hands them back through Release. The
 * objects live in pools shared by all sets, one pool per kind. Checksums and dumps expose the
 * state that must agree between machines, and saving writes a count followed by one record per
 * force.
 */
#include "halvenmoor/simulation/ZVPForceObject.h"

#include <cmath>

#include "corvane/graphics/GEOrientation.h"
#include "corvane/util/UMemoryPool.h"
#include "halvenmoor/units/ZVArchive.h"

namespace {

// Each pool holds one concrete type, so an object has to return to the pool it came from; that is
// why each kind has its own Release.
UMemoryPool<ZVPFOGravity> sGravityPool;
UMemoryPool<ZVPFODrag> sDragPool;
UMemoryPool<ZVPFOTerrainFriction> sFrictionPool;
UMemoryPool<ZVPFOGroundStraightening> sStraighteningPool;

// A parameter truncated toward zero for the checksum (0 when out of range).
uint32_t Truncated(float value)
{
    // Checked before the cast because converting an out-of-range float is undefined; NaN fails the
    // test too. Fractions are lost: 9.81 counts as 9 and 0.02 as 0.
    if (!(std::fabs(value) < 2147483648.0f)) return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

GEVector Scaled(const GEVector& v, float k)
{
    return GEVector(v.GetX() * k, v.GetY() * k, v.GetZ() * k);
}

// Brings an angle into -pi to pi by whole turns: 4.0 becomes about -2.283. Infinity would never
// leave the loops, so non-finite input gives 0.
float WrapAngle(float a)
{
    const float pi = 3.14159265f;
    if (!std::isfinite(a)) return 0.0f;
    while (a > pi) a -= 2.0f * pi;
    while (a < -pi) a += 2.0f * pi;
    return a;
}

}  // namespace

// ---- creation and pools ----

void ZVPForceObject::GetDefaultParameters(uint32_t kind, float parameters[4], uint32_t& lifeTime)
{
    // Cleared first, so a kind that uses fewer than four parameters, or an unknown kind, leaves
    // the rest at 0.
    parameters[0] = parameters[1] = parameters[2] = parameters[3] = 0.0f;
    lifeTime = kzvForceDefaultLifeTime;
    switch (kind) {
    case kzvForceGravity: parameters[0] = 9.81f; break;
    case kzvForceDrag: parameters[0] = parameters[1] = 0.02f; break;
    case kzvForceTerrainFriction: parameters[0] = 0.8f; break;
    case kzvForceGroundStraightening: parameters[0] = 50.0f; break;
    default: break;
    }
}

// Returns null for an unknown kind or when the pool gives no object. The caller owns the result
// and ends its use with Release, not delete.
ZVPForceObject* ZVPForceObject::Create(uint32_t kind)
{
    ZVPForceObject* force = nullptr;
    switch (kind) {
    case kzvForceGravity: force = sGravityPool.Allocate(); break;
    case kzvForceDrag: force = sDragPool.Allocate(); break;
    case kzvForceTerrainFriction: force = sFrictionPool.Allocate(); break;
    case kzvForceGroundStraightening: force = sStraighteningPool.Allocate(); break;
    default: return nullptr;
    }
    if (force == nullptr) return nullptr;
    float parameters[4];
    uint32_t lifeTime;
    GetDefaultParameters(kind, parameters, lifeTime);
    force->Initialize(kind, lifeTime, parameters);
    return force;
}

// The limits hold for each kind separately, not for all forces together.
void ZVPForceObject::InitializePools(uint32_t objectsPerBlock, uint32_t maximumBlocks)
{
    sGravityPool.SetPoolSize(objectsPerBlock, maximumBlocks, 0);
    sDragPool.SetPoolSize(objectsPerBlock, maximumBlocks, 0);
    sFrictionPool.SetPoolSize(objectsPerBlock, maximumBlocks, 0);
    sStraighteningPool.SetPoolSize(objectsPerBlock, maximumBlocks, 0);
}

// Sets that still hold forces must be cleared first, because their pointers refer to objects in
// these pools.
void ZVPForceObject::ReleasePools()
{
    sGravityPool.Destroy();
    sDragPool.Destroy();
    sFrictionPool.Destroy();
    sStraighteningPool.Destroy();
}

uint32_t ZVPForceObject::GetLiveCount(uint32_t kind)
{
    switch (kind) {
    case kzvForceGravity: return sGravityPool.GetLiveCount();
    case kzvForceDrag: return sDragPool.GetLiveCount();
    case kzvForceTerrainFriction: return sFrictionPool.GetLiveCount();
    case kzvForceGroundStraightening: return sStraighteningPool.GetLiveCount();
    default: return 0;
    }
}

uint32_t ZVPForceObject::GetPeakCount(uint32_t kind)
{
    switch (kind) {
    case kzvForceGravity: return sGravityPool.GetHighWaterMark();
    case kzvForceDrag: return sDragPool.GetHighWaterMark();
    case kzvForceTerrainFriction: return sFrictionPool.GetHighWaterMark();
    case kzvForceGroundStraightening: return sStraighteningPool.GetHighWaterMark();
    default: return 0;
    }
}

// After Release the pointer must not be used again; the set therefore drops its entry right after
// the call.
void ZVPFOGravity::Release() { sGravityPool.Free(this); }
void ZVPFODrag::Release() { sDragPool.Free(this); }
void ZVPFOTerrainFriction::Release() { sFrictionPool.Free(this); }
void ZVPFOGroundStraightening::Release() { sStraighteningPool.Free(this); }

// ---- the base ----

void ZVPForceObject::Initialize(uint32_t type, uint32_t lifeTime, const float*)
{
    // The base ignores the parameters and leaves mClass to each kind's own Initialize, which calls
    // this one first.
    mHoldsUnitUnderControl = 0;
    mType = type;
    mLifeTime = lifeTime;
    mRemainingLifeTime = static_cast<int32_t>(lifeTime);
}

// Returns false once the time is used up, and landing exactly on 0 counts as used up. With 100 ms
// left and steps of 40 the force acts at 60 and 20 and ends at -20. The subtraction is done
// unsigned so that it wraps instead of overflowing a signed value.
bool ZVPForceObject::Age(uint32_t stepMilliseconds)
{
    mRemainingLifeTime = static_cast<int32_t>(static_cast<uint32_t>(mRemainingLifeTime) - stepMilliseconds);
    return mRemainingLifeTime > 0;
}

// A wrapping unsigned sum. The remaining lifetime is included, so two machines that aged a force
// differently get different sums.
uint32_t ZVPForceObject::GetChecksum() const
{
    return (mHoldsUnitUnderControl != 0 ? 1u : 0u) + static_cast<uint32_t>(mList.size()) + mClass + mType +
           mLifeTime + static_cast<uint32_t>(mRemainingLifeTime);
}

void ZVPForceObject::DumpOOSInformation(std::FILE* file) const
{
    std::fprintf(file, "OUT OF SYNCH DUMP: ZVPForceObject::mList.size=%d\n", static_cast<int>(mList.size()));
    std::fprintf(file, "OUT OF SYNCH DUMP: ZVPForceObject::mClass=%d\n", static_cast<int>(mClass));
    std::fprintf(file, "OUT OF SYNCH DUMP: ZVPForceObject::mType%d\n", static_cast<int>(mType));
    std::fprintf(file, "OUT OF SYNCH DUMP: ZVPForceObject::mLifeTime%d\n", static_cast<int>(mLifeTime));
    std::fprintf(file, "OUT OF SYNCH DUMP: ZVPForceObject::mHoldsUnitUnderControl%d\n",
                 mHoldsUnitUnderControl != 0 ? 1 : 0);
}

// The order here is the record's layout. ZVPForceSet::Load reads this part on its own to learn the
// kind before it can create the object, so mClass has to stay among these fields.
void ZVPForceObject::VisitBase(ZVArchive& a)
{
    a.U32("mLifeTime", mLifeTime);
    a.I32("mRemainingLifeTime", mRemainingLifeTime);
    a.Bool("mHoldsUnitUnderControl", mHoldsUnitUnderControl);
    a.U32("mType", mType);
    a.U32("mClass", mClass);
}

long ZVPForceObject::Save(ZVArchive& out)
{
    VisitFields(out);
    return out.Result();
}

long ZVPForceObject::Load(ZVArchive& in)
{
    // Remembered before reading, since the record overwrites mClass.
    const uint32_t kind = mClass;
    VisitFields(in);
    if (!in.Failed() && mClass != kind) in.Fail();  // a record of another kind
    return in.Result();
}

// ---- the kinds ----

void ZVPFOGravity::Initialize(uint32_t type, uint32_t lifeTime, const float parameters[4])
{
    ZVPForceObject::Initialize(type, lifeTime, parameters);
    mClass = kzvForceGravity;
    mGravity = parameters[0];
}

void ZVPFOGravity::Apply(const ZVPForceContext&, const GEVector&, const GEVector&, GEVector& linearSum, GEVector&)
{
    // Acts along Z only and ignores velocity: the default takes 9.81 from the sum on each Apply.
    linearSum.SetZ(linearSum.GetZ() - mGravity);
}

uint32_t ZVPFOGravity::GetChecksum() const { return ZVPForceObject::GetChecksum() + Truncated(mGravity); }

void ZVPFOGravity::DumpOOSInformation(std::FILE* file) const
{
    ZVPForceObject::DumpOOSInformation(file);
    std::fprintf(file, "OUT OF SYNCH DUMP: ZVPFOGravity::mGravity%6.6f\n", static_cast<double>(mGravity));
}

void ZVPFOGravity::VisitKind(ZVArchive& a) { a.F32("mGravity", mGravity); }

void ZVPFODrag::Initialize(uint32_t type, uint32_t lifeTime, const float parameters[4])
{
    ZVPForceObject::Initialize(type, lifeTime, parameters);
    mClass = kzvForceDrag;
    mPositionalDrag = parameters[0];
    mRotationalDrag = parameters[1];
}

void ZVPFODrag::Apply(const ZVPForceContext& unit, const GEVector& v, const GEVector& w, GEVector& linearSum,
                      GEVector& angularSum)
{
    // A surface unit on the ground or in the water is slowed hard.
    const bool grounded = unit.mZ <= 0.0f && unit.mClassHeight >= 0.0f;
    // Opposes the motion in proportion to it: at velocity 10 the default 0.02 adds -0.2, and the
    // grounded value adds -5. The grounded value replaces the object's own drag for both motions.
    linearSum += Scaled(-v, grounded ? 0.5f : mPositionalDrag);
    angularSum += Scaled(-w, grounded ? 0.5f : mRotationalDrag);
}

uint32_t ZVPFODrag::GetChecksum() const
{
    return ZVPForceObject::GetChecksum() + Truncated(mPositionalDrag) + Truncated(mRotationalDrag);
}

void ZVPFODrag::DumpOOSInformation(std::FILE* file) const
{
    ZVPForceObject::DumpOOSInformation(file);
    std::fprintf(file, "OUT OF SYNCH DUMP: ZVPFODrag::mPositionalDrag%6.6f\n", static_cast<double>(mPositionalDrag));
    std::fprintf(file, "OUT OF SYNCH DUMP: ZVPFODrag::mRotationalDrag%6.6f\n", static_cast<double>(mRotationalDrag));
}

void ZVPFODrag::VisitKind(ZVArchive& a)
{
    a.F32("mPositionalDrag", mPositionalDrag);
    a.F32("mRotationalDrag", mRotationalDrag);
}

void ZVPFOTerrainFriction::Initialize(uint32_t type, uint32_t lifeTime, const float parameters[4])
{
    ZVPForceObject::Initialize(type, lifeTime, parameters);
    mClass = kzvForceTerrainFriction;
    mFriction = parameters[0];
    // Starting from 0 means a unit that already has terrain collisions gets friction on the first
    // Apply, whatever its height.
    mLastTerrainCollsionCount = 0;
}

void ZVPFOTerrainFriction::Apply(const ZVPForceContext& unit, const GEVector& v, const GEVector& w,
                                 GEVector& linearSum, GEVector& angularSum)
{
    // Friction acts if a collision was counted since it last acted, or else if the unit is at most
    // 0.1 above the terrain: over ground at 5, a height of 5.05 is slowed and 5.2 is not. A unit
    // below the terrain without a new collision is left alone.
    if (unit.mTerrainCollisionCount == mLastTerrainCollsionCount) {
        const float above = unit.mZ - unit.mTerrainHeight;
        if (!(above >= 0.0f && above <= 0.1f)) return;
    }
    // Stored so that one change of the count triggers friction once; after that only the height
    // test can.
    mLastTerrainCollsionCount = unit.mTerrainCollisionCount;
    linearSum += Scaled(-v, mFriction);
    angularSum += Scaled(-w, mFriction);
}

uint32_t ZVPFOTerrainFriction::GetChecksum() const
{
    return ZVPForceObject::GetChecksum() + Truncated(mFriction) + mLastTerrainCollsionCount;
}

void ZVPFOTerrainFriction::DumpOOSInformation(std::FILE* file) const
{
    ZVPForceObject::DumpOOSInformation(file);
    std::fprintf(file, "OUT OF SYNCH DUMP: ZVPFOTerrainFriction::mFriction%6.6f\n", static_cast<double>(mFriction));
    std::fprintf(file, "OUT OF SYNCH DUMP: ZVPFOTerrainFriction::mLastTerrainCollsionCount%d\n",
                 static_cast<int>(mLastTerrainCollsionCount));
}

void ZVPFOTerrainFriction::VisitKind(ZVArchive& a)
{
    a.F32("mFriction", mFriction);
    // Saved because it decides whether the next Apply acts; a loaded game without it could slow a
    // unit on a different step.
    a.U32("mLastTerrainCollsionCount", mLastTerrainCollsionCount);
}

void ZVPFOGroundStraightening::Initialize(uint32_t type, uint32_t lifeTime, const float parameters[4])
{
    ZVPForceObject::Initialize(type, lifeTime, parameters);
    mClass = kzvForceGroundStraightening;
    mGroundStraighteningMultiplier = parameters[0];
}

void ZVPFOGroundStraightening::Apply(const ZVPForceContext& unit, const GEVector&, const GEVector& w, GEVector&,
                                     GEVector& angularSum)
{
    // The slope measured along the body's axis comes negated and wrapped.
    const float pitchTarget = WrapAngle(-unit.mTerrainPitchTarget);
    // The error is target minus current angle, with no yaw error given, so the heading is not a
    // target here. Normalize runs before the error is scaled, so the multiplier works on the
    // normalized angles.
    GEOrientation error(0.0f, unit.mTerrainRollTarget - unit.mPitch, pitchTarget - unit.mRoll);
    error.Normalize();
    // Works like a spring: an error of 0.1 with the default multiplier 50 adds 5 on that axis.
    angularSum += GEVector(error.GetYaw() * mGroundStraighteningMultiplier,
                           error.GetPitch() * mGroundStraighteningMultiplier,
                           error.GetRoll() * mGroundStraighteningMultiplier);
    // Damps the turning so the spring does not keep swinging the body past its target. The factor
    // is fixed and does not follow the multiplier.
    angularSum += Scaled(-w, 5.0f);
}

uint32_t ZVPFOGroundStraightening::GetChecksum() const
{
    return ZVPForceObject::GetChecksum() + Truncated(mGroundStraighteningMultiplier);
}

void ZVPFOGroundStraightening::DumpOOSInformation(std::FILE* file) const
{
    ZVPForceObject::DumpOOSInformation(file);
    std::fprintf(file, "OUT OF SYNCH DUMP: ZVPFOGroundStraightening::mGroundStraighteningMultiplier%6.6f\n",
                 static_cast<double>(mGroundStraighteningMultiplier));
}

void ZVPFOGroundStraightening::VisitKind(ZVArchive& a)
{
    a.F32("mGroundStraighteningMultiplier", mGroundStraighteningMultiplier);
}

// ---- a unit's set ----

bool ZVPForceSet::Add(uint32_t kind)
{
    // A kind already held is restarted instead of added, so forces of one kind do not stack.
    for (ZVPForceObject* force : mForces) {
        if (force->GetClass() == kind) {
            force->Restart();
            return true;
        }
    }
    ZVPForceObject* force = ZVPForceObject::Create(kind);
    // False means that nothing was added: the kind is unknown or its pool gave no object.
    if (force == nullptr) return false;
    mForces.push_back(force);
    return true;
}

void ZVPForceSet::Clear()
{
    // The vector holds plain pointers, so clearing it alone would not return the objects to their
    // pools.
    for (size_t i = mForces.size(); i-- > 0;) mForces[i]->Release();
    mForces.clear();
}

void ZVPForceSet::Apply(uint32_t stepMilliseconds, const ZVPForceContext& unit, const GEVector& linearVelocity,
                        const GEVector& angularVelocity, GEVector& linearSum, GEVector& angularSum)
{
    // Runs from the back so that erasing an entry shifts only those already handled: removing
    // index 1 of three moves the last one to 1, and the loop goes on with 0. Forces add to the
    // sums without resetting them, so the caller sets their starting values.
    for (size_t i = mForces.size(); i-- > 0;) {
        ZVPForceObject* force = mForces[i];
        // Ageing comes first, so a force that runs out in this step adds nothing to it.
        if (!force->Age(stepMilliseconds)) {
            force->Release();
            mForces.erase(mForces.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        force->Apply(unit, linearVelocity, angularVelocity, linearSum, angularSum);
    }
}

uint32_t ZVPForceSet::GetChecksum() const
{
    // Being a plain sum, it does not depend on the order of the forces in the list.
    uint32_t sum = 0;
    for (const ZVPForceObject* force : mForces) sum += force->GetChecksum();
    return sum;
}

void ZVPForceSet::DumpOOSInformation(std::FILE* file) const
{
    for (const ZVPForceObject* force : mForces) force->DumpOOSInformation(file);
}

long ZVPForceSet::Save(ZVArchive& out)
{
    uint32_t count = static_cast<uint32_t>(mForces.size());
    out.U32("count", count);
    // Written in list order, which Load restores. Apply adds floats in that order, and a different
    // order could round differently.
    for (ZVPForceObject* force : mForces) force->Save(out);
    return out.Result();
}

long ZVPForceSet::Load(ZVArchive& in)
{
    // The set's former forces are released before anything is read, so a failed load leaves the
    // set empty, not as it was.
    Clear();
    uint32_t count = 0;
    if (!in.Count("count", count, 4, kzvForceMinimumRecordBytes)) return in.Result();
    for (uint32_t i = 0; i < count && !in.Failed(); ++i) {
        // The base fields name the kind; the kind's own fields follow.
        struct Probe : ZVPForceObject {
            // The probe lives on the stack and belongs to no pool, so its Release does nothing.
            void Release() override {}
            void Apply(const ZVPForceContext&, const GEVector&, const GEVector&, GEVector&, GEVector&) override {}
            void VisitKind(ZVArchive&) override {}
        } probe;
        // Reads only the base fields, because the kind must be known before the right pool can
        // supply an object.
        probe.VisitBase(in);
        if (in.Failed()) break;
        ZVPForceObject* force = ZVPForceObject::Create(probe.GetClass());
        bool repeated = false;
        // Keeps the rule of one force per kind for loaded data as well; Add would otherwise
        // restart only the first of two equal kinds.
        for (const ZVPForceObject* held : mForces) repeated = repeated || held->GetClass() == probe.GetClass();
        if (force == nullptr || repeated) {
            // The new object is not in the list yet, so the Clear below would miss it.
            if (force != nullptr) force->Release();
            in.Fail();
            break;
        }
        force->VisitKind(in);
        // Replaces the default base values set by Create with the saved ones, such as the
        // remaining lifetime.
        force->CopyBaseFrom(probe);
        // Added even if reading its fields has just failed: the loop then stops, and the Clear
        // below releases this object with the rest.
        mForces.push_back(force);
    }
    if (in.Failed()) Clear();
    return in.Result();
}
