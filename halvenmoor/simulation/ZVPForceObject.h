#pragma once
// Forces that move a unit that is thrown, knocked over, falling or sliding
// instead of its movement model's ordinary steering: gravity, drag, terrain
// friction and ground straightening. A force is a small pooled object that
// belongs to one unit, lives for a limited game time and each step adds its
// part to the unit's linear and angular acceleration; the movement model
// integrates the sum. Forces read what they need of their unit through a
// ZVPForceContext that the unit fills, and keep no pointer to it.
//
// A force lists its saved fields once (VisitFields): save, load and the
// checksum's field list come from that one visit.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "corvane/graphics/GEVector.h"

class ZVArchive;

enum ZVPForceKind : uint32_t {
    kzvForceGravity = 1,
    kzvForceDrag = 2,
    kzvForceTerrainFriction = 3,
    kzvForceGroundStraightening = 4,
};

inline constexpr uint32_t kzvForceDefaultLifeTime = 50000;
// A saved force: the base's 17 bytes and at least one float of its kind.
inline constexpr uint32_t kzvForceMinimumRecordBytes = 21;

// What a force reads of its unit in a step.
struct ZVPForceContext {
    float mZ = 0.0f;                // the unit's height
    float mClassHeight = 0.0f;      // below 0 for submerged kinds
    float mTerrainHeight = 0.0f;    // the mesh height at the unit's x, y (0 off the mesh)
    uint32_t mTerrainCollisionCount = 0;
    // Ground straightening: the attitude the ground asks for (0 for an axis
    // the class may not follow, and for submerged units) and the unit's own.
    float mTerrainPitchTarget = 0.0f;
    float mTerrainRollTarget = 0.0f;
    float mPitch = 0.0f;
    float mRoll = 0.0f;
};

class ZVPForceObject {
public:
    virtual ~ZVPForceObject() = default;

    // A force of the kind with its default parameters and lifetime; null for
    // a kind other than 1 to 4.
    static ZVPForceObject* Create(uint32_t kind);
    static void GetDefaultParameters(uint32_t kind, float parameters[4], uint32_t& lifeTime);
    // Every kind's pool: blocks of objectsPerBlock, up to maximumBlocks, then
    // single objects from the heap.
    static void InitializePools(uint32_t objectsPerBlock, uint32_t maximumBlocks);
    static void ReleasePools();
    static uint32_t GetLiveCount(uint32_t kind);
    static uint32_t GetPeakCount(uint32_t kind);

    // Back to its kind's pool.
    virtual void Release() = 0;
    virtual void DumpOOSInformation(std::FILE* file) const;
    // Adds this force's part to the two sums.
    virtual void Apply(const ZVPForceContext& unit, const GEVector& linearVelocity, const GEVector& angularVelocity,
                       GEVector& linearSum, GEVector& angularSum) = 0;
    virtual uint32_t GetChecksum() const;
    long Load(ZVArchive& in);
    long Save(ZVArchive& out);
    // Takes one step of life; true while some is left.
    virtual bool Age(uint32_t stepMilliseconds);
    virtual void Initialize(uint32_t type, uint32_t lifeTime, const float parameters[4]);

    // The base's fields, then the kind's.
    void VisitFields(ZVArchive& a)
    {
        VisitBase(a);
        VisitKind(a);
    }
    void VisitBase(ZVArchive& a);
    virtual void VisitKind(ZVArchive& a) = 0;

    uint32_t GetClass() const { return mClass; }
    uint32_t GetType() const { return mType; }
    uint32_t GetLifeTime() const { return mLifeTime; }
    int32_t GetRemainingLifeTime() const { return mRemainingLifeTime; }
    void Restart() { mRemainingLifeTime = static_cast<int32_t>(mLifeTime); }
    void CopyBaseFrom(const ZVPForceObject& other)
    {
        mClass = other.mClass;
        mType = other.mType;
        mLifeTime = other.mLifeTime;
        mRemainingLifeTime = other.mRemainingLifeTime;
        mHoldsUnitUnderControl = other.mHoldsUnitUnderControl;
    }
    bool GetHoldsUnitUnderControl() const { return mHoldsUnitUnderControl != 0; }

protected:
    std::vector<uint32_t> mList;  // always empty: its size is saved in the dump and checksum
    uint32_t mClass = 0;
    uint32_t mType = 0;
    uint32_t mLifeTime = 0;
    int32_t mRemainingLifeTime = 0;
    uint8_t mHoldsUnitUnderControl = 0;
};

class ZVPFOGravity : public ZVPForceObject {
public:
    void Release() override;
    void DumpOOSInformation(std::FILE* file) const override;
    void Apply(const ZVPForceContext&, const GEVector&, const GEVector&, GEVector& linearSum, GEVector&) override;
    uint32_t GetChecksum() const override;
    void Initialize(uint32_t type, uint32_t lifeTime, const float parameters[4]) override;
    void VisitKind(ZVArchive& a) override;
    float mGravity = 9.81f;
};

class ZVPFODrag : public ZVPForceObject {
public:
    void Release() override;
    void DumpOOSInformation(std::FILE* file) const override;
    void Apply(const ZVPForceContext& unit, const GEVector& v, const GEVector& w, GEVector& linearSum,
               GEVector& angularSum) override;
    uint32_t GetChecksum() const override;
    void Initialize(uint32_t type, uint32_t lifeTime, const float parameters[4]) override;
    void VisitKind(ZVArchive& a) override;
    float mPositionalDrag = 0.02f;
    float mRotationalDrag = 0.02f;
};

class ZVPFOTerrainFriction : public ZVPForceObject {
public:
    void Release() override;
    void DumpOOSInformation(std::FILE* file) const override;
    void Apply(const ZVPForceContext& unit, const GEVector& v, const GEVector& w, GEVector& linearSum,
               GEVector& angularSum) override;
    uint32_t GetChecksum() const override;
    void Initialize(uint32_t type, uint32_t lifeTime, const float parameters[4]) override;
    void VisitKind(ZVArchive& a) override;
    float mFriction = 0.8f;
    uint32_t mLastTerrainCollsionCount = 0;
};

class ZVPFOGroundStraightening : public ZVPForceObject {
public:
    void Release() override;
    void DumpOOSInformation(std::FILE* file) const override;
    void Apply(const ZVPForceContext& unit, const GEVector& v, const GEVector& w, GEVector& linearSum,
               GEVector& angularSum) override;
    uint32_t GetChecksum() const override;
    void Initialize(uint32_t type, uint32_t lifeTime, const float parameters[4]) override;
    void VisitKind(ZVArchive& a) override;
    float mGroundStraighteningMultiplier = 50.0f;
};

// A unit's forces: at most one of each kind, applied from the last to the
// first after each has aged.
class ZVPForceSet {
public:
    ZVPForceSet() = default;
    ZVPForceSet(const ZVPForceSet&) = delete;
    ZVPForceSet& operator=(const ZVPForceSet&) = delete;
    ~ZVPForceSet() { Clear(); }

    // Adds a force of the kind, or restarts the life of the one held. False
    // for an unknown kind.
    bool Add(uint32_t kind);
    // Releases every force, last first.
    void Clear();
    bool IsEmpty() const { return mForces.empty(); }
    size_t GetCount() const { return mForces.size(); }
    const ZVPForceObject* Get(size_t index) const { return mForces[index]; }
    // One step: every force ages, spent ones go without acting, the others act.
    void Apply(uint32_t stepMilliseconds, const ZVPForceContext& unit, const GEVector& linearVelocity,
               const GEVector& angularVelocity, GEVector& linearSum, GEVector& angularSum);
    uint32_t GetChecksum() const;
    void DumpOOSInformation(std::FILE* file) const;
    // u32 count, then each force's record. A load replaces the set; a bad
    // record (unknown kind, a repeated kind, too few bytes) fails with 9 and
    // leaves the set empty.
    long Save(ZVArchive& out);
    long Load(ZVArchive& in);

private:
    std::vector<ZVPForceObject*> mForces;
};
