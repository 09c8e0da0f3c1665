#pragma once
// The cast-calamity goal (type 11): a caster casts a calamity at a unit, at
// a point, or without a target. The unit class's states bring it into range
// and facing; the goal gives the target point, the range test and the cast
// itself, which goes through the calamity manager by the calamity class's
// target kind.
//
// Saved form after the base part: caster id u32 (-1 without), target id
// u32 (-1 without), tile x and y (i32), point x, y, z (f32), technology id
// u32, calamity type u32.

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUnitGoal.h"

enum : uint32_t {
    kzvStateReacquireGoal = 5001,
    kzvStateFaceEnemyUnit = 2012,
    kzvStateCastCalamity = 2017,
    kzvStateCalamityPreCast = 2030,
    kzvStateCastingCalamity = 2033,
    kzvConditionCalamityTargetStillValid = 15007,
};

class ZVUGCastCalamity : public ZVUnitGoal {
public:
    // The restore form: nothing set, technology 100000.
    ZVUGCastCalamity();
    ZVUGCastCalamity(ZVComplexUnit* caster, ZVComplexUnit* target, const GE3DPoint& point, uint32_t techID,
                     bool commanded, uint32_t type);
    // At a tile: the point is the tile at its height (0 on water or off the
    // map).
    ZVUGCastCalamity(ZVComplexUnit* caster, ZVComplexUnit* target, int32_t tileX, int32_t tileY, uint32_t techID,
                     bool commanded, uint32_t type);
    ~ZVUGCastCalamity() override;

    uint32_t GetInitialState() const override { return kzvStateReacquireGoal; }
    // The order's sender sets the unit's state; a goal reached by advancing
    // the queue leaves it.
    void Begin(ZVComplexUnit*) override {}
    void GetTargetPoint(GE3DPoint& point) const override;
    void GetDestination(ZVComplexUnit* unit, GE3DPoint& point) override;
    void SetUnit(ZVComplexUnit* unit) override { SetCaster(unit); }
    void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool flag) override;
    bool CanStart(ZVComplexUnit*) override { return true; }
    bool IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const override;
    ZVUnitGoal* Clone() const override;
    long ResolveUnitReferences(uint32_t major, uint32_t minor) override;
    void PerformState(ZVComplexUnit* unit) override;
    ConditionTest GetConditionTest(uint32_t code) const override;
    uint32_t GetChecksum() const override;
    void DumpOOSInformation(std::FILE* out) const override;
    void AppendShortDescription(UWideString& text) const override;
    long VisitFields(ZVArchive& a, uint32_t major, uint32_t minor) override;

    // Whether the caster stands within the calamity's range of its target
    // (and not inside its own size).
    bool IsInCastingRange(const ZVComplexUnit& unit) const;
    // Casts through the calamity manager; a refused cast, or a class with a
    // special handler, ends the goal and idles the caster. False when
    // nothing was cast.
    bool Cast(ZVComplexUnit& unit);

    ZVComplexUnit* GetCaster() const { return mCaster; }
    ZVComplexUnit* GetTarget() const { return mTarget; }
    uint32_t GetCalamityType() const { return mCalamityType; }
    uint32_t GetTechID() const { return mCalamityTechID; }
    int32_t GetTileX() const { return mTile[0]; }
    int32_t GetTileY() const { return mTile[1]; }
    const GE3DPoint& GetPoint() const { return mPoint; }

    static ZVUnitGoal* MakeDefault() { return new ZVUGCastCalamity(); }
    static void Register();

private:
    void SetCaster(ZVComplexUnit* caster);
    void SetTarget(ZVComplexUnit* target);

    int32_t mTile[2] = {0, 0};
    GE3DPoint mPoint{0, 0, 0};
    ZVComplexUnit* mCaster = nullptr; // one reference
    ZVComplexUnit* mTarget = nullptr; // one reference
    uint32_t mCalamityTechID = 100000;
    uint32_t mCalamityType = 0;
    uint32_t mSavedCasterId = 0xFFFFFFFF, mSavedTargetId = 0xFFFFFFFF;
};
